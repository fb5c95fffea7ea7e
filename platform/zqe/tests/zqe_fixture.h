// A database folder for engine tests and helpers to build tables and records.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/hostpath.h"
#include "zqe/zqe.h"

namespace zqetest {

inline ZqeFieldDesc Fld(const char* name, WORD type, WORD sub = 0, SHORT size = 0, SHORT units2 = 0) {
  ZqeFieldDesc d;
  std::memset(&d, 0, sizeof d);
  std::strncpy(d.name, name, 31);
  d.type = type;
  d.subType = sub;
  d.units1 = size;
  d.units2 = units2;
  return d;
}

// An index over 1-based fields; a primary index when name is null.
inline ZqeIndexDesc Idx(const char* name, std::vector<WORD> fields, bool unique = false, bool caseIns = false,
                        bool descending = false, bool maintained = true) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  if (name) std::strncpy(d.name, name, 260);
  d.primary = name ? 0 : 1;
  d.unique = unique || !name;
  d.caseInsensitive = caseIns;
  d.descending = descending;
  d.maintained = maintained;
  d.keyFieldCount = WORD(fields.size());
  for (size_t k = 0; k < fields.size(); k++) d.keyFields[k] = fields[k];
  return d;
}

class ZqeDir : public ::testing::Test {
 protected:
  std::string dir, dosDir;
  hZqeDb db = 0;

  void SetUp() override {
    char tmpl[] = "/tmp/zqeXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    dosDir = vrplat::DosPathOf(dir);
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  }
  void TearDown() override {
    ZqeExit();
    std::string cmd = "rm -rf '" + dir + "'";
    (void)system(cmd.c_str());
  }

  ZqeResult Create(const char* name, std::vector<ZqeFieldDesc> fields, std::vector<ZqeIndexDesc> indexes,
                   WORD overwrite = 1) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "VANDREL");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.indexCount = WORD(indexes.size());
    b.indexes = indexes.empty() ? nullptr : indexes.data();
    return ZqeCreateTable(db, overwrite, &b);
  }

  hZqeCur Open(const char* name, const char* index = nullptr, WORD mode = 0) {
    hZqeCur c = 0;
    // Translation mode 2, as the application opens its tables: field types in logical form.
    EXPECT_EQ(ZqeOpenTable(db, name, "VANDREL", index, nullptr, 0, mode, 0, 2, 0, nullptr, &c), ZQE_OK) << name;
    return c;
  }
};

// A record buffer of a cursor.
struct Rec {
  hZqeCur cur;
  std::vector<BYTE> buf;
  explicit Rec(hZqeCur c) : cur(c) {
    ZqeCursorProps p;
    EXPECT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
    buf.assign(p.recBufSize, 0xCC);
    EXPECT_EQ(ZqeInitRecord(c, buf.data()), ZQE_OK);
  }
  BYTE* data() { return buf.data(); }
  void Clear() { EXPECT_EQ(ZqeInitRecord(cur, buf.data()), ZQE_OK); }
  template <class T>
  void Put(WORD f, T v) {
    ASSERT_EQ(ZqePutField(cur, f, buf.data(), &v), ZQE_OK);
  }
  void PutText(WORD f, const char* s) { ASSERT_EQ(ZqePutField(cur, f, buf.data(), s), ZQE_OK); }
  void Blank(WORD f) { ASSERT_EQ(ZqePutField(cur, f, buf.data(), nullptr), ZQE_OK); }
  template <class T>
  T Get(WORD f, WORD* blank = nullptr) {
    BYTE out[300] = {};
    WORD bl = 9;
    EXPECT_EQ(ZqeGetField(cur, f, buf.data(), out, &bl), ZQE_OK);
    if (blank) *blank = bl;
    T v;
    std::memcpy(&v, out, sizeof v);
    return v;
  }
  bool IsBlank(WORD f) {
    WORD bl = 9;
    EXPECT_EQ(ZqeGetField(cur, f, buf.data(), nullptr, &bl), ZQE_OK);
    return bl != 0;
  }
  std::string Text(WORD f) {
    char out[300] = {};
    EXPECT_EQ(ZqeGetField(cur, f, buf.data(), out, nullptr), ZQE_OK);
    return out;
  }
};

}  // namespace zqetest
