// The object tree of a document file, shared by the document file and the clipboard file.
#pragma once
#include <vector>

#include "coresvc/biostream.h"
#include "layoutrt/layoutrt.h"

namespace layoutrt {
// Numbers the objects of the root's tree in walk order (transient ones left out and unnumbered),
// gathering their classes and method totals into the table: 0, or 33043 for fifty classes or more.
int numberTree(UIObject* root, FMclassTable* t);
// One object record per numbered object of the root's tree: 0 or 33026.
int writeTreeRecords(UIObject* root, FMclassTable* t);
// Reads objects.size() object records; the objects made are left in the vector (ids unresolved).
int readTreeRecords(BIOSTRUCT* s, FMclassTable* t, std::vector<UIObject*>& objects);
// Destroys the objects of a failed read one by one, whatever their links say.
void dismantleObjects(std::vector<UIObject*>& objects);
// Whether the tree under the root holds no object more than kUIMaxNesting containers below it,
// walking at most `count` objects (more: a ring, refused too).
bool nestsWithinBound(UIObject* root, std::size_t count);

// Little-endian words into a stream, and an exact read.
inline int put16(BIOSTRUCT* s, std::uint32_t v) {
  const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
  return bioWrite(s, b, 2);
}
inline int put32(BIOSTRUCT* s, std::uint32_t v) {
  const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  return bioWrite(s, b, 4);
}
inline int readExact(BIOSTRUCT* s, void* to, LONG n) {
  if (int rc = bioRead(s, to, n)) return rc;
  return s->transferCount == n ? 0 : BIOERR_READ;
}
// The font catalogue's writer and reader over a stream.
inline int fontWriter(void* user, const void* bytes, DWORD count) {
  return bioWrite(static_cast<BIOSTRUCT*>(user), bytes, LONG(count));
}
inline int fontReader(void* user, void* buffer, DWORD count) {
  return readExact(static_cast<BIOSTRUCT*>(user), buffer, LONG(count));
}
// A section record around a writer.
template <typename F>
int section(BIOSTRUCT* s, std::uint16_t tag, F body) {
  BIORECORD r{};
  r.tag = SHORT(tag);
  if (int rc = bioOpenRecord(s, &r)) return rc;
  if (int rc = body()) return rc;
  return bioCloseRecord(s, &r);
}
}  // namespace layoutrt
