// Reading and writing the 32-bit little-endian numbers of the feature block through a stream.
#pragma once

#include "coresvc/biostream.h"
#include "vrplat/lebytes.h"

namespace featlog {

inline int writeStreamLong(BIOSTRUCT* stream, LONG value) {
  BYTE b[4];
  vrplat::le::Put32(b, static_cast<DWORD>(value));
  return bioWrite(stream, b, 4);
}

// Reads the next four bytes; the end of the data before them is a read error.
inline int readStreamLong(BIOSTRUCT* stream, LONG* value) {
  BYTE b[4];
  int rc = bioRead(stream, b, 4);
  if (rc) return rc;
  if (stream->transferCount != 4) return BIOERR_READ;
  *value = static_cast<LONG>(vrplat::le::Get32(b));
  return 0;
}

}  // namespace featlog
