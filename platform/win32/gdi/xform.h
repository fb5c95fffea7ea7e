// The logical-to-device transform of a context: window origin and extent onto viewport
// origin and extent, as the mapping mode sets them. Every primitive turns its logical
// coordinates into device pixels through these before it draws. Drawing layer only.
#pragma once
#include "gdiobj.h"

namespace vrgdi {

// A logical point to device pixels and back (rounded to the nearest pixel / unit). The
// device pixels are those the context draws into: for a printer, its page picture's.
void LogicalToDevice(const DcObject* dc, int& x, int& y);
void DeviceToLogical(const DcObject* dc, int& x, int& y);
POINT ToDevice(const DcObject* dc, POINT point);
// A logical rectangle to device pixels, ordered so that left <= right and top <= bottom
// (the y axis of the metric modes points up).
RECT ToDeviceRect(const DcObject* dc, const RECT& logical);

// A logical length along x or y in device pixels, and back; signed: an axis that points
// the other way on the device gives the opposite sign. Take the magnitude for sizes.
int ScaleX(const DcObject* dc, int length);
int ScaleY(const DcObject* dc, int length);
int UnscaleX(const DcObject* dc, int length);
int UnscaleY(const DcObject* dc, int length);

// Device-pixel regions (clip regions handed in and out) to the page picture's pixels of
// a printer context and back; nothing changes for other contexts.
void DeviceRegionToPicture(const DcObject* dc, std::vector<RECT>& rects);
void PictureRegionToDevice(const DcObject* dc, std::vector<RECT>& rects);

// A logical point in the pixels the device reports (a printer's, not its page picture's),
// and the number of those pixels to a picture pixel along each axis (1 but for printers).
void LogicalToReported(const DcObject* dc, int& x, int& y);
int PictureDivisor(const DcObject* dc);
// Reported device pixels to the pixels the context draws into (floored).
int ReportedToPicture(const DcObject* dc, long long v);

// True when the mapping is the identity (MM_TEXT without origins), so callers may skip it.
bool IsIdentity(const DcObject* dc);

}  // namespace vrgdi
