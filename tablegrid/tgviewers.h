// The binary, graphic and OLE field viewers, and blob values read and written through the engine.
#pragma once
#include <vector>

#include "coresvc/bitmap.h"
#include "tgviewer.h"

struct OLE2STORAGE;

namespace tablegrid {

#define BINARY_VIEWER_CLASS "VWRVIEW Binary32"
#define GRAPHIC_VIEWER_CLASS "VWRVIEW Graphic32"
#define MEMO_VIEWER_CLASS "VWRVIEW Memo32"
#define OLE_VIEWER_CLASS "VWRVIEW Ole32"

TGTESTAPI bool RegisterBlobViewerClasses(HINSTANCE instance);
bool RegisterMemoViewerClass(HINSTANCE instance);
// The viewer class of a field, null for fields without one.
TGTESTAPI const char* ViewerClassFor(const ZqeFieldDesc& d);
// A blob field's bytes of a record buffer; a read-only read gives the blob back at once.
TGTESTAPI int ReadBlobBytes(TableLink* link, BYTE* record, WORD field, bool readOnly, std::vector<BYTE>& out);
TGTESTAPI int WriteBlobBytes(TableLink* link, BYTE* record, WORD field, const void* data, DWORD size);
// Draws a picture into an area at a magnification (percent, -1 the best fit for the area),
// placed by the alignment flags (VIEWER_CENTRE, VIEWER_RIGHT, VIEWER_VCENTRE, VIEWER_BOTTOM).
void DrawPictureIn(BitmapRec* picture, HDC dc, const RECT& area, LONG magnification, DWORD alignment);
// Where a picture of a size lies in an area by the alignment flags, from the area's corner.
POINT PlaceIn(const RECT& area, LONG width, LONG height, DWORD alignment);
// Draws the picture cached with a stored OLE object through the desktop's OLE bridge, as
// DrawPictureIn does; false when there is no bridge or the object brings no picture.
TGTESTAPI bool DrawOleObjectIn(OLE2STORAGE* object, HDC dc, const RECT& area, LONG magnification, DWORD alignment);
// A stored object's size in pixels at a resolution, as the bridge or the object gives it; 0 on
// an axis where it is not known.
SIZE OleObjectSize(OLE2STORAGE* object, LONG dpiX, LONG dpiY);

}  // namespace tablegrid
