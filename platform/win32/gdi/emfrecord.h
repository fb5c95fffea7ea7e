// Enhanced metafile recording: what the drawing calls hand over when their context is a
// metafile context (CreateEnhMetaFileA). The records hold device pixels of the reference
// device: each call's logical coordinates pass through the context's mapping as it stands at
// the call, so the picture needs no mapping records to play back. Drawing layer only; every
// function runs under the table lock.
#pragma once
#include <cstdint>
#include <vector>

#include "gdiobj.h"
#include "win32/metafile.h"

namespace vrgdi {

// The metafile context behind a handle; null, and no error set, for every other handle.
DcObject* MetafileDc(HDC dc);

// State records: a 32-bit value (EMR_SETBKMODE, EMR_SETROP2 ...), or none (EMR_SAVEDC).
void EmfValue(DcObject* dc, DWORD type, DWORD value);
void EmfPlain(DcObject* dc, DWORD type);
// A pen or brush just selected: its creation record the first time the picture meets it,
// then the selection. Other objects are not recorded.
void EmfSelected(DcObject* dc, HGDIOBJ object);
// An object about to leave the table: every picture that holds it records its deletion.
void EmfObjectDeleted(HGDIOBJ object);
// A metafile's device context capability, when the context is one (false otherwise).
bool EmfDeviceCaps(DcObject* dc, int index, int& value);

// The drawing calls; each answers as the call itself would.
BOOL EmfMoveTo(DcObject* dc, int x, int y);
BOOL EmfLineTo(DcObject* dc, int x, int y);
BOOL EmfPoly(DcObject* dc, DWORD type, const POINT* points, int count);
BOOL EmfBox(DcObject* dc, DWORD type, int left, int top, int right, int bottom);
BOOL EmfArc(DcObject* dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL EmfPatBlt(DcObject* dc, int x, int y, int width, int height, DWORD rop);
int EmfFillRect(DcObject* dc, const RECT* rect, HBRUSH brush);
int EmfStretchDIBits(DcObject* dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// An enhanced metafile's bytes as a Windows metafile in the anisotropic mapping mode: the
// picture's frame as the window, in the reference device's pixels. False when a coordinate
// does not fit the 16-bit records or the bytes are not a picture.
bool EmfToWmf(const std::vector<BYTE>& emf, std::vector<BYTE>& wmf);

}  // namespace vrgdi
