// The sample documents of the stored-format test: a tagged-record stream file with short,
// long, nested and empty records (one long enough to be flushed before its header is
// patched), and a document holding a catalogue section with the save identifiers of the
// items its records use. The fixture-writing program of an older build and the test share
// this file; the writers are deterministic, so every build writes the same bytes.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "catalog.h"

namespace streamsample {

// One record of the records file; children are written inside it, after its bytes.
struct SampleRecord {
  SHORT tag;
  bool shortForm;
  std::vector<BYTE> bytes;
  std::vector<SampleRecord> children;
};

inline std::vector<BYTE> Pattern(size_t count, unsigned seed) {
  std::vector<BYTE> b(count);
  uint32_t x = seed;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<BYTE>(x >> 16);
  }
  return b;
}

inline std::vector<BYTE> Text(const char* text) { return std::vector<BYTE>(text, text + std::strlen(text)); }

inline const std::vector<SampleRecord>& Records() {
  static const std::vector<SampleRecord> records = {
      {1, true, Text("short record \xE9"), {}},
      {2, false, Pattern(300, 2), {}},
      {-256,
       false,
       Text("outer"),
       {{3, true, {0x01, 0x00, 0xFF, 0x7F}, {}},
        {4, false, Pattern(25000, 4), {}},  // crosses two buffer flushes
        {-503, false, {}, {}}}},
      {77, false, {}, {}},
      {-1, true, Text("last"), {}},
  };
  return records;
}

// A catalogue item: a name and a number, 16 bytes.
struct Item {
  char name[12];
  int32_t number;
};
static_assert(sizeof(Item) == 16, "catalogue item of the sample");

inline Item MakeItem(const char* name, int32_t number) {
  Item it{};
  std::strncpy(it.name, name, sizeof it.name - 1);
  it.number = number;
  return it;
}

// The items put into the catalogue, in order (an equal item is shared), and the items the
// document's records use, in order: their save identifiers follow the first use.
inline std::vector<Item> CatalogItems() {
  return {MakeItem("alpha", 1), MakeItem("beta", -2), MakeItem("gamma", 300000), MakeItem("beta", -2),
          MakeItem("delta \xE9", 0x7FFFFFFF)};
}
inline std::vector<int> UsedItems() { return {2, 0, 2, 4, 1}; }  // indexes into CatalogItems()
// Save identifiers of the used items: first use gives 0x8001, 0x8002 ...
inline std::vector<WORD> SavedIds() { return {0x8001, 0x8002, 0x8001, 0x8003, 0x8004}; }

inline int StreamWrite(void* user, void* buffer, DWORD count) {
  return bioWrite(static_cast<BIOSTRUCT*>(user), buffer, static_cast<LONG>(count));
}

inline int WriteRecord(BIOSTRUCT* s, const SampleRecord& r) {
  BIORECORD rec{};
  rec.tag = r.tag;
  if (r.shortForm) rec.shortLength = static_cast<SHORT>(4 + r.bytes.size());
  int rc = bioOpenRecord(s, &rec);
  if (!rc && !r.bytes.empty()) rc = bioWrite(s, r.bytes.data(), static_cast<LONG>(r.bytes.size()));
  for (const SampleRecord& child : r.children)
    if (!rc) rc = WriteRecord(s, child);
  return rc ? rc : bioCloseRecord(s, &rec);
}

// Writes the records file at a DOS path; 0 or the failing result.
inline int WriteRecords(const char* path) {
  BIOSTRUCT* s = nullptr;
  int rc = bioOpen(0, path, &s, BIO_WRITE);
  if (rc) return rc;
  for (const SampleRecord& r : Records())
    if (!rc) rc = WriteRecord(s, r);
  int closed = bioClose(s, nullptr);
  return rc ? rc : closed;
}

// Writes the catalogue document at a DOS path: record 10 holds the catalogue section, record
// 11 the save identifiers of the used items (16-bit words); 0 or the failing result.
inline int WriteCatalog(const char* path) {
  Catalog cat{}, saveMap{};
  int rc = catCreate(&cat, sizeof(Item), 0, nullptr);
  if (rc) return rc;
  std::vector<WORD> ids;
  for (const Item& it : CatalogItems()) {
    WORD id = 0;
    if (!rc) rc = catInsert(&cat, &it, &id);
    ids.push_back(id);
  }
  if (!rc) rc = catPreSave(&cat, &saveMap);
  std::vector<WORD> saved;
  for (int used : UsedItems()) {
    WORD id = ids[used];
    if (!rc) rc = catGetSaveID(&cat, &saveMap, &id);
    saved.push_back(id);
  }
  BIOSTRUCT* s = nullptr;
  if (!rc) rc = bioOpen(0, path, &s, BIO_WRITE);
  if (!rc) {
    BIORECORD section{};
    section.tag = 10;
    rc = bioOpenRecord(s, &section);
    if (!rc) rc = catSave(&cat, &saveMap, StreamWrite, s);
    if (!rc) rc = bioCloseRecord(s, &section);
    BIORECORD uses{};
    uses.tag = 11;
    uses.shortLength = static_cast<SHORT>(4 + 2 * saved.size());
    if (!rc) rc = bioOpenRecord(s, &uses);
    for (WORD id : saved) {
      BYTE le[2] = {static_cast<BYTE>(id & 0xFF), static_cast<BYTE>(id >> 8)};
      if (!rc) rc = bioWrite(s, le, 2);
    }
    if (!rc) rc = bioCloseRecord(s, &uses);
    int closed = bioClose(s, nullptr);
    if (!rc) rc = closed;
  }
  catDestroy(&saveMap);
  catDestroy(&cat);
  return rc;
}

}  // namespace streamsample
