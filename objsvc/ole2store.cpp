// OLE objects held as compound storages: the storage record, and its forms in document streams
// and dBASE OLE fields. An object is read through an OLE 1 stream over the record stream into
// its storage; the bytes of that OLE 1 form are kept and written back unchanged, so that an
// object whose server is not here is saved as it was read. Only an object made here is written
// from its storage.
#include "objsvc/ole2store.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "internal.h"
#include "kelrun/RTL/olevalue.h"
#include "vrplat/lebytes.h"
#include "win32/textconv.h"

namespace {
constexpr DWORD kChunk = 32768;
constexpr DWORD kCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x1012
constexpr std::size_t kHeaderField = 80;
constexpr std::size_t kDbaseHeader = 20;

// The OLE 1 stream over a record stream: its Get reads from the stream and keeps what it read,
// its Put writes to it; both move at most 32768 bytes a call.
struct BioOle1 {
  OLESTREAM base;
  BIOSTRUCT* bio;
  std::vector<std::uint8_t>* kept;
};
DWORD bioGet(OLESTREAM* s, void* to, DWORD n) {
  auto* a = reinterpret_cast<BioOle1*>(s);
  DWORD moved = 0;
  while (moved < n) {
    const DWORD piece = std::min(kChunk, n - moved);
    if (bioRead(a->bio, static_cast<std::uint8_t*>(to) + moved, LONG(piece)) != 0) break;
    const DWORD got = DWORD(std::max<LONG>(a->bio->transferCount, 0));
    if (a->kept) {
      const auto* p = static_cast<const std::uint8_t*>(to) + moved;
      a->kept->insert(a->kept->end(), p, p + got);
    }
    moved += got;
    if (got != piece) break;
  }
  return moved;
}
DWORD bioPut(OLESTREAM* s, const void* from, DWORD n) {
  auto* a = reinterpret_cast<BioOle1*>(s);
  DWORD moved = 0;
  while (moved < n) {
    const DWORD piece = std::min(kChunk, n - moved);
    if (bioWrite(a->bio, static_cast<const std::uint8_t*>(from) + moved, LONG(piece)) != 0) break;
    moved += piece;
  }
  return moved;
}
OLESTREAMVTBL gBioOle1 = {bioGet, bioPut};

bool readAll(BIOSTRUCT* s, void* to, LONG n) { return bioRead(s, to, n) == 0 && s->transferCount == n; }
bool writeAll(BIOSTRUCT* s, const void* from, LONG n) { return bioWrite(s, from, n) == 0; }

// Reads the object's OLE 1 form into the record's storage, keeping its bytes.
void readObject(OLE2STORAGE* r, BIOSTRUCT* s) {
  auto* kept = new (std::nothrow) std::vector<std::uint8_t>;
  BioOle1 a{{&gBioOle1}, s, kept};
  // A conversion that fails leaves what it read in the storage; the bytes read are kept all the
  // same, so that they are written back as they came.
  if (r->storage) OleConvertOLESTREAMToIStorage(&a.base, r->storage, nullptr);
  r->ole1 = kept;
}
// Writes the object's OLE 1 form: as it was read, else converted from its storage.
bool writeObject(OLE2STORAGE* r, BIOSTRUCT* s) {
  if (r->ole1) return r->ole1->empty() || writeAll(s, r->ole1->data(), LONG(r->ole1->size()));
  BioOle1 a{{&gBioOle1}, s, nullptr};
  return SUCCEEDED(OleConvertIStorageToOLESTREAM(r->storage, &a.base));
}
char* copyText(const char* t) {
  if (!t) return nullptr;
  const std::size_t n = std::strlen(t) + 1;
  auto* out = static_cast<char*>(std::malloc(n));
  if (out) std::memcpy(out, t, n);
  return out;
}
}  // namespace

OLE2STORAGE* CreateOLE2Storage() {
  auto* r = static_cast<OLE2STORAGE*>(std::calloc(1, sizeof(OLE2STORAGE)));
  if (!r) return nullptr;
  r->kind = 2;
  if (SUCCEEDED(CreateILockBytesOnHGlobal(nullptr, TRUE, &r->lockBytes))) {
    if (FAILED(StgCreateDocfileOnILockBytes(r->lockBytes, kCreateMode, 0, &r->storage))) r->storage = nullptr;
  } else {
    r->lockBytes = nullptr;
  }
  return r;
}

OLE2STORAGE* LoadOLE2(BIOSTRUCT* s) {
  std::uint8_t present[2];
  if (!s || !readAll(s, present, 2) || vrplat::le::Get16(present) == 0) return nullptr;
  std::uint8_t header[3 * kHeaderField];
  if (!readAll(s, header, sizeof header)) return nullptr;
  OLE2STORAGE* r = CreateOLE2Storage();
  if (!r) return nullptr;
  readObject(r, s);
  return r;
}

int SaveOLE2(OLE2STORAGE* r, BIOSTRUCT* s) {
  std::uint8_t present[2] = {0, 0};
  const bool has = r && r->storage;
  if (has) present[0] = 1;
  if (!writeAll(s, present, 2)) return 0;
  if (!has) return 1;
  std::uint8_t header[3 * kHeaderField] = {};
  const char* texts[3] = {"Vandrel Document", "VndlOle", "Vandrel Object"};
  for (unsigned i = 0; i < 3; ++i) {
    char* field = reinterpret_cast<char*>(header + i * kHeaderField);
    if (objsvc::loadString(7600 + i, field, int(kHeaderField)) <= 0) std::snprintf(field, kHeaderField, "%s", texts[i]);
  }
  if (!writeAll(s, header, sizeof header)) return 0;
  return writeObject(r, s) ? 1 : 0;
}

void KillOLE2(OLE2STORAGE* r) {
  if (!r) return;
  if (r->storage) {
    if (const ULONG left = r->storage->Release()) {
      char text[64];
      std::snprintf(text, sizeof text, "pStorage->Release returned %lu\r\n", static_cast<unsigned long>(left));
      OutputDebugStringA(text);
    }
  }
  if (r->lockBytes) {
    if (const ULONG left = r->lockBytes->Release()) {
      char text[64];
      std::snprintf(text, sizeof text, "pILB->Release returned %lu\r\n", static_cast<unsigned long>(left));
      OutputDebugStringA(text);
    }
  }
  std::free(r->className);
  delete r->ole1;
  std::free(r);
}

OLE2STORAGE* CloneOLE2(OLE2STORAGE* from) {
  if (!from || !from->storage) return nullptr;
  OLE2STORAGE* r = CreateOLE2Storage();
  if (!r) return nullptr;
  if (!r->storage || FAILED(from->storage->CopyTo(0, nullptr, nullptr, r->storage))) {
    KillOLE2(r);
    return nullptr;
  }
  r->kind = from->kind;
  r->extentX = from->extentX;
  r->extentY = from->extentY;
  r->className = copyText(from->className);
  if (from->ole1) r->ole1 = new (std::nothrow) std::vector<std::uint8_t>(*from->ole1);
  return r;
}

OLE2STORAGE* LoadDbaseOLE(BIOSTRUCT* s) {
  std::uint8_t h[kDbaseHeader];
  if (!s || !readAll(s, h, sizeof h)) return nullptr;
  using vrplat::le::Get16;
  const std::uint16_t length1 = Get16(h + 8), length2 = Get16(h + 10);
  if (Get16(h) != kDbaseOleTag || Get16(h + 2) != kDbaseHeader + length1 + length2) return nullptr;
  std::string text1(length1, '\0'), text2(length2, '\0');
  if ((length1 && !readAll(s, text1.data(), length1)) || (length2 && !readAll(s, text2.data(), length2))) return nullptr;
  OLE2STORAGE* r = CreateOLE2Storage();
  if (!r) return nullptr;
  r->kind = vrplat::le::Get32(h + 4);
  r->extentX = std::int16_t(Get16(h + 16));
  r->extentY = std::int16_t(Get16(h + 18));
  r->className = copyText(text2.c_str());
  readObject(r, s);
  // The end mark closes the object: a field without it where the object ends is damaged.
  std::uint8_t end[4];
  if (!readAll(s, end, 4) || vrplat::le::Get32(end) != kDbaseOleEnd) {
    KillOLE2(r);
    return nullptr;
  }
  return r;
}

int SaveDbaseOLE(OLE2STORAGE* r, BIOSTRUCT* s) {
  if (!r || !r->storage || !s) return 0;
  // The class name from the class id the storage holds, when it has a program id.
  CLSID clsid{};
  LPOLESTR prog = nullptr;
  if (SUCCEEDED(ReadClassStg(r->storage, &clsid)) && SUCCEEDED(ProgIDFromCLSID(clsid, &prog)) && prog) {
    const std::string ansi = vrplat::Utf8ToAnsi(vrplat::Utf16ToUtf8(prog).c_str());
    if (char* name = copyText(ansi.c_str())) {
      std::free(r->className);
      r->className = name;
    }
  }
  FreeOLEMemory(prog, 1);
  static constexpr char kText1[] = "dBASEObj";
  const char* text2 = r->className && *r->className ? r->className : "Unknown";
  const std::size_t length1 = sizeof kText1, length2 = std::strlen(text2) + 1;
  if (kDbaseHeader + length1 + length2 > 0xFFFF) return 0;
  std::uint8_t h[kDbaseHeader];
  using vrplat::le::Put16;
  Put16(h, kDbaseOleTag);
  Put16(h + 2, std::uint16_t(kDbaseHeader + length1 + length2));
  vrplat::le::Put32(h + 4, r->kind);
  Put16(h + 8, std::uint16_t(length1));
  Put16(h + 10, std::uint16_t(length2));
  Put16(h + 12, std::uint16_t(kDbaseHeader));
  Put16(h + 14, std::uint16_t(kDbaseHeader + length1));
  Put16(h + 16, std::uint16_t(std::int16_t(r->extentX)));
  Put16(h + 18, std::uint16_t(std::int16_t(r->extentY)));
  if (!writeAll(s, h, sizeof h) || !writeAll(s, kText1, LONG(length1)) || !writeAll(s, text2, LONG(length2))) return 0;
  if (!writeObject(r, s)) return 0;
  std::uint8_t end[4];
  vrplat::le::Put32(end, kDbaseOleEnd);
  return writeAll(s, end, 4) ? 1 : 0;
}

int CanPasteOLE2(HWND window, int link, char* className, void* site) {
  if (!site) return 0;
  // Pasting makes the object in the desktop's OLE bridge: without one nothing can be pasted.
  APInfo* app = window ? AppGetInfo() : nullptr;
  if (!app || !app->oleBridge || !kelOleClipboardHolds(link ? 1 : 0)) return 0;
  // The clipboard's objects travel as their storages, which keep no OLE 1 class name.
  if (className) *className = 0;
  return 1;
}

void FreeOLEMemory(void* block, DWORD context) {
  if (block && context == 1) CoTaskMemFree(block);
}
