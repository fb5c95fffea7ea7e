// The storage records of the script's Ole values, and their forms in table fields: a native
// table's OLE BLOB and a dBASE table's OLE layout, read from and written to the field's bytes
// through memory streams with the BLOB fields' own readers and writers.
#include <windows.h>

#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "kelrun/RTL/olevalue.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "objsvc/ole2store.h"

namespace layoutrt {
namespace lrolefields {

void setExtent(void* record, std::int32_t kind, std::int32_t x, std::int32_t y) {
  auto* r = static_cast<OLE2STORAGE*>(record);
  r->kind = DWORD(kind);
  r->extentX = x;
  r->extentY = y;
}

void getExtent(void* record, std::int32_t* kind, std::int32_t* x, std::int32_t* y) {
  const auto* r = static_cast<const OLE2STORAGE*>(record);
  *kind = std::int32_t(r->kind);
  *x = r->extentX;
  *y = r->extentY;
}

void* load(const void* bytes, std::size_t size, int form, int* error) {
  *error = kFDMBadBlobHeader;
  if (!size || size > 0x7FFFFFFFu) return nullptr;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) {
    *error = kUIOutOfMemory;
    return nullptr;
  }
  std::memcpy(GlobalLock(memory), bytes, size);
  GlobalUnlock(memory);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  OLE2STORAGE* r = nullptr;
  if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
    s->sourceSize = LONG(size);  // the block may be larger than the field's bytes
    if (form == kelOleFieldDbase) {
      r = LoadDbaseOLE(s);
    } else if (const int rc = OLE2readBlob(s, std::int32_t(size), &r)) {
      *error = rc;
    }
    bioClose(s, nullptr);
  }
  GlobalFree(memory);
  if (r) *error = 0;
  return r;
}

int save(void* record, int form, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  BIOMEMSOURCE none{nullptr};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(0, &none, &s, BIO_WRITE | BIO_SRC_MEMORY)) return kFMCannotWrite;
  auto* r = static_cast<OLE2STORAGE*>(record);
  int rc = form == kelOleFieldDbase ? (SaveDbaseOLE(r, s) ? 0 : kFMCannotWrite) : OLE2writeBlob(r, s);
  const LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  if (bioClose(s, &memory) && !rc) rc = kFMCannotWrite;
  if (!rc && memory && size > 0) {
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(memory));
    if (p) bytes->assign(p, p + size);
    GlobalUnlock(memory);
    if (!p) rc = kUIOutOfMemory;
  }
  if (memory) GlobalFree(memory);
  return rc;
}

const kelOleStorageService kService{
    [] { return static_cast<void*>(CreateOLE2Storage()); },
    [](void* r) { return static_cast<void*>(CloneOLE2(static_cast<OLE2STORAGE*>(r))); },
    [](void* r) { KillOLE2(static_cast<OLE2STORAGE*>(r)); },
    &setExtent,
    &load,
    &save,
    &getExtent};
[[gnu::constructor]] void serveOleValues() { kelSetOleStorageService(&kService); }

}  // namespace lrolefields
}  // namespace layoutrt
