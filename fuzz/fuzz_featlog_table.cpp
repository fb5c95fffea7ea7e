// Fuzz target: the feature table file. The input is the file, put in the system drive and read
// into a new queue. Whatever the table made, three objects (two text objects around one of
// another class) are then recorded under the version keys 9 to 11, the block is written to
// memory and read back into fresh objects: a block written whole must read back whole, with
// the values that were recorded.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "coresvc/biostream.h"
#include "featlog/featlog.h"
#include "featlog/featqueue.h"
#include "win32/file.h"
#include "win32/memory.h"

namespace {

const char kTablePath[] = "C:\\FUZZFEAT.VRB";

struct FuzzObject {
  LONG classKey;
  LONG stringId;
  char hotKey[24];
};

LONG fuzzClassKey(const void* e) { return static_cast<const FuzzObject*>(e)->classKey; }
void fuzzSetStringId(void* e, LONG v) { static_cast<FuzzObject*>(e)->stringId = v; }
char* fuzzHotKey(void* e) { return static_cast<FuzzObject*>(e)->hotKey; }

FeatureValue g_value;

const FeatureValue* intValue(LONG value) {
  std::memset(&g_value, 0, sizeof g_value);
  g_value.kind = FEAT_VALUE_INT;
  for (int i = 0; i < 4; i++) g_value.value[i] = static_cast<char>(static_cast<DWORD>(value) >> (8 * i));
  return &g_value;
}

const FeatureValue* textValue(const char* text) {
  std::memset(&g_value, 0, sizeof g_value);
  g_value.kind = FEAT_VALUE_TEXT;
  std::strncpy(g_value.value, text, sizeof g_value.value - 1);
  return &g_value;
}

bool writeTable(const uint8_t* data, size_t size) {
  HANDLE h = CreateFileA(kTablePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = size == 0 || WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(h);
  return ok && written == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536 || !writeTable(data, size)) return 0;
  featlog::FeatureQueue queue;
  queue.LoadTable(kTablePath);

  V10EntityAccess access{fuzzClassKey, fuzzSetStringId, fuzzHotKey, sizeof(FuzzObject::hotKey)};
  SetV10EntityAccess(&access);
  FuzzObject saved[3] = {{FEAT_TEXT_CLASS_KEY, 41, "First"}, {3, 0, ""}, {FEAT_TEXT_CLASS_KEY, 43, "Third"}};
  bool recorded[3][2] = {};
  for (int i = 0; i < 3; i++) {
    queue.AddEntity(&saved[i]);
    for (LONG key = 9; key <= 11; key++) {
      queue.PutFeature(key, FEAT_ID_HOTKEYTARGET, 1, textValue(saved[i].hotKey));
      queue.PutFeature(key, FEAT_ID_STRINGID, 1, intValue(saved[i].stringId));
    }
    for (int id = 0; id < 2; id++) recorded[i][id] = queue.openBatch().HasFeature(10, i, id);
  }

  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* out = nullptr;
  if (bioOpen(0, &src, &out, BIO_WRITE | BIO_SRC_MEMORY) != 0) std::abort();
  LONG written = queue.PutDisk(out);
  const BYTE end[4] = {0x06, 0xFE, 4, 0};
  bioWrite(out, end, 4);
  LONG length = bioGetPosition(out);
  HGLOBAL memory = nullptr;
  bioClose(out, &memory);

  if (written == 0 && memory) {
    FuzzObject loaded[3] = {{FEAT_TEXT_CLASS_KEY, 0, ""}, {3, 0, ""}, {FEAT_TEXT_CLASS_KEY, 0, ""}};
    for (FuzzObject& o : loaded) queue.AddEntity(&o);
    BIOMEMSOURCE in_src{memory};
    BIOSTRUCT* in = nullptr;
    if (bioOpen(0, &in_src, &in, BIO_READ | BIO_SRC_MEMORY) != 0) std::abort();
    in->sourceSize = length;
    LONG read = queue.GetDisk(in, 0x7FFFFFFF);
    bioClose(in, nullptr);
    if (read != 0) std::abort();  // what was written whole reads back
    for (int i = 0; i < 3; i++) {
      if (recorded[i][0] && loaded[i].stringId != saved[i].stringId) std::abort();
      if (recorded[i][1] && std::strcmp(loaded[i].hotKey, saved[i].hotKey) != 0) std::abort();
    }
  }
  if (memory) GlobalFree(memory);
  SetV10EntityAccess(nullptr);
  return 0;
}
