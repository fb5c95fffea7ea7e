// Compound files of any size (the regression pass takes inputs up to 8 MiB) through the three
// readers that give them to libgsf: a storage opened on lock bytes and its tree copied, the
// native data of an OLE 1 object converted into a storage, and a spreadsheet's record stream.
// Whatever the directory check refuses no reader takes; a storage that opens is written again
// and opens again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "maker/sklk110.h"
#include "vrplat/compoundfile.h"
#include "vrplat/lebytes.h"
#include "win32/storage.h"

namespace {

struct MemoryOle1 {
  OLESTREAM base;
  const std::vector<std::uint8_t>* in;
  std::size_t at = 0;
};
DWORD Get(OLESTREAM* s, void* to, DWORD n) {
  auto* m = reinterpret_cast<MemoryOle1*>(s);
  const DWORD k = DWORD(std::min<std::size_t>(n, m->in->size() - m->at));
  std::memcpy(to, m->in->data() + m->at, k);
  m->at += k;
  return k;
}
DWORD Put(OLESTREAM*, const void*, DWORD n) { return n; }
OLESTREAMVTBL gVtbl = {Get, Put};

IStorage* NewStorage(ILockBytes** bytes) {
  if (CreateILockBytesOnHGlobal(nullptr, TRUE, bytes) != S_OK) std::abort();
  IStorage* s = nullptr;
  if (StgCreateDocfileOnILockBytes(*bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s) != S_OK)
    std::abort();
  return s;
}

// Opens a storage on the bytes; null when it does not open.
IStorage* Open(const std::uint8_t* data, std::size_t size, ILockBytes** bytes) {
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (size) std::memcpy(GlobalLock(m), data, size), GlobalUnlock(m);
  if (CreateILockBytesOnHGlobal(m, TRUE, bytes) != S_OK) std::abort();
  IStorage* s = nullptr;
  StgOpenStorageOnILockBytes(*bytes, nullptr, STGM_READ, nullptr, 0, &s);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool fits = vrplat::CompoundDirectoryFits(data, size);

  ILockBytes* bytes = nullptr;
  IStorage* s = Open(data, size, &bytes);
  if (s && !fits) std::abort();
  if (s) {
    // Copied into a storage of its own, written, and opened again.
    ILockBytes* copyBytes = nullptr;
    IStorage* copy = NewStorage(&copyBytes);
    if (s->CopyTo(0, nullptr, nullptr, copy) != S_OK || copy->Commit(0) != S_OK) std::abort();
    HGLOBAL written = nullptr;
    GetHGlobalFromILockBytes(copyBytes, &written);
    const std::size_t n = GlobalSize(written);
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(written));
    const std::vector<std::uint8_t> again(p, p + n);
    GlobalUnlock(written);
    ILockBytes* reopenedBytes = nullptr;
    IStorage* reopened = Open(again.data(), again.size(), &reopenedBytes);
    if (!reopened) std::abort();
    reopened->Release();
    reopenedBytes->Release();
    copy->Release();
    copyBytes->Release();
    s->Release();
  }
  bytes->Release();

  // The bytes as an OLE 1 object's native data: an embedded object of class "X", no topic and
  // no item, without a presentation.
  std::vector<std::uint8_t> object;
  auto text = [&](const char* t) {
    vrplat::le::Append32(object, std::uint32_t(std::strlen(t) + 1));
    object.insert(object.end(), t, t + std::strlen(t) + 1);
  };
  vrplat::le::Append32(object, 0x501);
  vrplat::le::Append32(object, 2);
  text("X");
  text("");
  text("");
  vrplat::le::Append32(object, std::uint32_t(size));
  object.insert(object.end(), data, data + size);
  vrplat::le::Append32(object, 0x501);
  vrplat::le::Append32(object, 0);
  MemoryOle1 in{{&gVtbl}, &object};
  ILockBytes* targetBytes = nullptr;
  IStorage* target = NewStorage(&targetBytes);
  OleConvertOLESTREAMToIStorage(&in.base, target, nullptr);
  target->Release();
  targetBytes->Release();

  // The bytes as a spreadsheet file.
  std::string sheet(reinterpret_cast<const char*>(data), size);
  LONG kind = 0;
  if (sklk::ExcelRecordStream(sheet, &kind) && kind != 0 && !fits) std::abort();
  return 0;
}
