// The dBASE tests' fixture: table and memo files written byte by byte, a directory of tables
// opened as dBASE ones, and the record numbers of a walk.
#pragma once
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dbf.h"
#include "zqe_fixture.h"

namespace dbase_test {

using namespace zqetest;

inline void Put16(std::string& s, size_t at, unsigned v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}
inline void Put32(std::string& s, size_t at, unsigned v) {
  for (int i = 0; i < 4; i++) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

struct F {
  const char* name;
  char type;
  int len, dec;
};

// A table file: header, descriptors, records ('*' first for a deleted one), end mark. At
// level 7 the language driver's name follows the header, the descriptors are 48 bytes with
// names of up to 31 characters, and field properties follow the terminator.
inline std::string DbfFile(BYTE version, const std::vector<F>& fields, const std::vector<std::string>& records,
                           bool level7) {
  int rl = 1;
  for (auto& f : fields) rl += f.len;
  const size_t head = level7 ? 68 : 32, desc = level7 ? 48 : 32, type = level7 ? 32 : 11;
  const std::string props = level7 ? std::string(16, '\x01') : "";
  std::string s(head, '\0');
  s[0] = char(version);
  s[1] = char(126);
  s[2] = 12;
  s[3] = 15;
  Put32(s, 4, unsigned(records.size()));
  Put16(s, 8, unsigned(head + desc * fields.size() + 1 + props.size()));
  Put16(s, 10, unsigned(rl));
  s[29] = 0x03;
  if (level7) std::memcpy(&s[32], "DBWINUS0", 8);
  for (auto& f : fields) {
    std::string d(desc, '\0');
    std::memcpy(&d[0], f.name, std::strlen(f.name));
    d[type] = f.type;
    d[level7 ? type + 1 : 16] = char(f.len);
    d[level7 ? type + 2 : 17] = char(f.dec);
    s += d;
  }
  s += '\x0D';
  s += props;
  for (auto& r : records) {
    EXPECT_EQ(r.size(), size_t(rl)) << r;
    s += r;
  }
  return s + '\x1A';
}
inline std::string Dbf(BYTE version, const std::vector<F>& fields, const std::vector<std::string>& records) {
  return DbfFile(version, fields, records, false);
}

// A dBASE IV memo file of 512-byte blocks with the texts from block 1 on.
inline std::string Dbt(const std::vector<std::string>& memos) {
  std::string s(512, '\0');
  Put16(s, 20, 512);
  for (auto& m : memos) {
    std::string b = std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0') + m;
    Put32(b, 4, unsigned(m.size() + 8));
    b.resize((b.size() + 511) / 512 * 512, '\0');
    s += b;
  }
  Put32(s, 0, unsigned(s.size() / 512));
  return s;
}

const std::vector<F> kEvery = {{"NAME", 'C', 10, 0},  {"QTY", 'N', 5, 0},  {"PRICE", 'N', 8, 2},
                               {"RATE", 'F', 10, 3},  {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0},
                               {"NOTES", 'M', 10, 0}, {"RAW", 'B', 10, 0}, {"PIC", 'G', 10, 0}};

class Dbase : public ZqeDir {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  hZqeCur OpenD(const char* name, const char* index = nullptr, const char* tag = nullptr, ZqeResult want = ZQE_OK) {
    hZqeCur c = 0;
    EXPECT_EQ(ZqeOpenTable(db, name, "DBASE", index, tag, 0, 0, 0, 2, 0, nullptr, &c), want) << name;
    return c;
  }
  ZqeResult OpenAndRead(const char* name) {
    hZqeCur c = 0;
    if (ZqeResult r = ZqeOpenTable(db, name, "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c)) return r;
    std::vector<BYTE> rec(4096);
    ZqeResult r;
    while ((r = ZqeGetNextRecord(c, 0, rec.data(), nullptr)) == ZQE_OK) {}
    ZqeCloseCursor(&c);
    return r;
  }
  std::string Blob(Rec& r, WORD field) {
    EXPECT_EQ(ZqeOpenBlob(r.cur, r.data(), field, ZQE_BLOB_READONLY), ZQE_OK);
    DWORD size = 0;
    EXPECT_EQ(ZqeGetBlobSize(r.cur, r.data(), field, &size), ZQE_OK);
    std::string out(size, '\0');
    DWORD got = 0;
    if (size) {
      EXPECT_EQ(ZqeGetBlob(r.cur, r.data(), field, 0, size, out.data(), &got), ZQE_OK);
    }
    EXPECT_EQ(ZqeFreeBlob(r.cur, r.data(), field), ZQE_OK);
    return out.substr(0, got);
  }
  ZqeResult CreateD(const char* name, std::vector<ZqeFieldDesc> fields, std::vector<ZqeIndexDesc> indexes = {}) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.indexCount = WORD(indexes.size());
    b.indexes = indexes.empty() ? nullptr : indexes.data();
    return ZqeCreateTable(db, 1, &b);
  }
};

inline ZqeIndexDesc ExprIdx(const char* file, const char* tag, const char* expr, bool unique = false,
                            bool desc = false) {
  ZqeIndexDesc d;
  std::memset(&d, 0, sizeof d);
  std::strcpy(d.name, file);
  if (tag) std::strcpy(d.tagName, tag);
  std::strcpy(d.keyExp, expr);
  d.expIdx = 1;
  d.unique = unique;
  d.descending = desc;
  d.maintained = 1;
  return d;
}

// The record numbers a cursor walks from one end to the other.
inline std::vector<DWORD> WalkIds(hZqeCur c, bool forward) {
  Rec w(c);
  std::vector<DWORD> out;
  EXPECT_EQ(forward ? ZqeSetToBegin(c) : ZqeSetToEnd(c), ZQE_OK);
  while ((forward ? ZqeGetNextRecord(c, 0, w.data(), nullptr) : ZqeGetPriorRecord(c, 0, w.data(), nullptr)) == ZQE_OK) {
    sqlite3_int64 id;
    std::memcpy(&id, w.data() + w.buf.size() - 8, 8);
    out.push_back(DWORD(id));
  }
  return out;
}

// The keys of the records in the index's own order, as a sort of the expression gives them.
// The tags of an MDX file and each one's entries in file order.
inline void ReadTags(const std::string& path, std::vector<zqe::dbf::Tag>& tags,
                     std::vector<std::vector<zqe::dbf::IndexEntry>>& entries) {
  std::vector<BYTE> b;
  ASSERT_TRUE(zqe::dbf::ReadWholeFile(path, b));
  ASSERT_EQ(zqe::dbf::ReadMdx(b.data(), b.size(), tags, &entries), ZQE_OK);
}

}  // namespace dbase_test
