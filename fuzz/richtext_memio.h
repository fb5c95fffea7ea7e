// Rich-text stores read from and written to memory streams, for the fuzz targets of the readers.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "richtext/richtext.h"

namespace richtextfuzz {
// Returns the code of esLoad unchanged. The block is one byte longer than the data, so an empty
// input still gets a real block; sourceSize therefore has to carry the true length. The stream is
// closed before its memory is freed.
inline int load(RichTextStore* s, const uint8_t* data, size_t size, int code) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size + 1);
  if (size) std::memcpy(GlobalLock(memory), data, size), GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* st = nullptr;
  if (bioOpen(0, &src, &st, BIO_READ | BIO_SRC_MEMORY)) std::abort();
  st->sourceSize = LONG(size);
  int rc = esLoad(s, st, code, -1, 0, nullptr);
  bioClose(st, nullptr);
  GlobalFree(memory);
  return rc;
}

inline std::string save(RichTextStore* s, int code) {
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  if (bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY)) std::abort();
  esSave(s, st, code, 0, nullptr);
  // The length has to be read while the stream is open, as bioClose ends it and hands over the
  // memory block, which is freed here after the copy.
  LONG size = bioGetPosition(st);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  std::string out(size, '\0');
  if (memory) {
    std::memcpy(out.data(), GlobalLock(memory), size);
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return out;
}
}  // namespace richtextfuzz
