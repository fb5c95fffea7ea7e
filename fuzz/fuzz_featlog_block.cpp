// Fuzz target: the feature block read while a document loads. The first four bytes set the
// scene: byte 0 the number of registered objects (bits 0-2) and whether the design-object
// accessors are registered (bit 7 clear) or not; byte 1 which objects are of another class
// (bit i) and byte 2 which are null (bit i); byte 3 the version key the reader knows
// (8 + bits 0-2) and the capacity of the hot-key field (1 + bits 3-7, scaled). The rest is the
// stream after the objects. Each hot-key field is a heap block of exactly its capacity, so a
// write past it is a fault; after reading, every field must still hold a terminated name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "coresvc/biostream.h"
#include "featlog/featlog.h"
#include "featlog/featqueue.h"
#include "win32/file.h"
#include "win32/memory.h"

namespace {

struct FuzzObject {
  LONG classKey = FEAT_TEXT_CLASS_KEY;
  LONG stringId = 0;
  std::unique_ptr<char[]> hotKey;
};

LONG g_capacity = 1;

LONG fuzzClassKey(const void* e) { return static_cast<const FuzzObject*>(e)->classKey; }
void fuzzSetStringId(void* e, LONG v) { static_cast<FuzzObject*>(e)->stringId = v; }
char* fuzzHotKey(void* e) { return static_cast<FuzzObject*>(e)->hotKey.get(); }

// The standard table: version key 10, text objects, features 0 and 1.
const BYTE kTable[] = {'V', 'E', 'R', 'V', 'D', 'L', 'L', 'D', 'V', 'R', 'E', 'V', 1, 0, 0, 0, 10, 0, 0, 0,
                       1,   0,   0,   0,   7,   0,   0,   0,   2,   0,   0,   0,   0, 0, 0, 0, 1,  0, 0, 0};
const char kTablePath[] = "C:\\FUZZFEAT.VRB";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HANDLE h = CreateFileA(kTablePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  WriteFile(h, kTable, sizeof kTable, &written, nullptr);
  CloseHandle(h);
  if (written != sizeof kTable) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t objects = data[0] & 7;
  const bool registered = !(data[0] & 0x80);
  const BYTE otherClass = data[1];
  const BYTE nullObject = data[2];
  const LONG highest = 8 + (data[3] & 7);
  g_capacity = 1 + (data[3] >> 3) * 3;
  data += 4;
  size -= 4;

  featlog::FeatureQueue queue;
  if (queue.LoadTable(kTablePath) != 1) std::abort();
  V10EntityAccess access{fuzzClassKey, fuzzSetStringId, fuzzHotKey, g_capacity};
  SetV10EntityAccess(registered ? &access : nullptr);

  std::vector<FuzzObject> list(objects);
  for (size_t i = 0; i < objects; i++) {
    FuzzObject& o = list[i];
    if (otherClass >> i & 1) o.classKey = 3;
    o.hotKey.reset(new char[static_cast<size_t>(g_capacity)]);
    std::memset(o.hotKey.get(), 'x', static_cast<size_t>(g_capacity));
    o.hotKey[0] = '\0';
    queue.AddEntity((nullObject >> i & 1) ? nullptr : &o);
  }

  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (size) {
    std::memcpy(GlobalLock(memory), data, size);
    GlobalUnlock(memory);
  }
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* stream = nullptr;
  if (bioOpen(0, &src, &stream, BIO_READ | BIO_SRC_MEMORY) == 0) {
    stream->sourceSize = static_cast<LONG>(size);
    queue.GetDisk(stream, highest);
    bioClose(stream, nullptr);
  }
  GlobalFree(memory);
  SetV10EntityAccess(nullptr);

  if (queue.lastEntityIndex() != -1) std::abort();  // the entity list is reset whatever came
  for (const FuzzObject& o : list)
    if (strnlen(o.hotKey.get(), static_cast<size_t>(g_capacity)) >= static_cast<size_t>(g_capacity)) std::abort();
  return 0;
}
