// The binary and graphic field viewers, and blob values read and written through the engine.
#pragma once
#include <vector>

#include "tgviewer.h"

namespace tablegrid {

#define BINARY_VIEWER_CLASS "VWRVIEW Binary32"
#define GRAPHIC_VIEWER_CLASS "VWRVIEW Graphic32"

TGTESTAPI bool RegisterBlobViewerClasses(HINSTANCE instance);
// The viewer class of a field, null for fields without one.
TGTESTAPI const char* ViewerClassFor(const ZqeFieldDesc& d);
// A blob field's bytes of a record buffer; a read-only read gives the blob back at once.
TGTESTAPI int ReadBlobBytes(TableLink* link, BYTE* record, WORD field, bool readOnly, std::vector<BYTE>& out);
TGTESTAPI int WriteBlobBytes(TableLink* link, BYTE* record, WORD field, const void* data, DWORD size);

}  // namespace tablegrid
