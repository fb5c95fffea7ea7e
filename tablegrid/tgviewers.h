// The binary and graphic field viewers, and blob values read and written through the engine.
#pragma once
#include <vector>

#include "coresvc/bitmap.h"
#include "tgviewer.h"

namespace tablegrid {

#define BINARY_VIEWER_CLASS "VWRVIEW Binary32"
#define GRAPHIC_VIEWER_CLASS "VWRVIEW Graphic32"
#define MEMO_VIEWER_CLASS "VWRVIEW Memo32"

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

}  // namespace tablegrid
