// A database folder for engine tests and helpers to build tables and records.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "vrplat/hostpath.h"
#include "zqe/zqe.h"
#include "zqe_fields.h"

namespace zqetest {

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

// The stock SQLite shell, which knows nothing of the engine.
inline const char* StockShell() { return "/usr/bin/sqlite3"; }

// What the stock shell prints (output and errors) for one statement over a file.
inline std::string RunStockShell(const std::string& path, const std::string& sql) {
  std::string out = testsupport::RunProgram({StockShell(), path, sql}).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Every table file left in a folder (an SQLite file with the engine's table description,
// not damaged on purpose) passes the stock shell's integrity check.
inline void CheckTablesWithStockShell(const std::string& folder) {
  if (access(StockShell(), X_OK) != 0) {
    static bool told = false;
    if (!told)
      std::printf(
          "note: %s is missing (tools/install-deps.sh installs it); the integrity checks in the stock shell are "
          "skipped\n",
          StockShell());
    told = true;
    return;
  }
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> files;
  while (dirent* e = readdir(d)) files.push_back(folder + "/" + e->d_name);
  closedir(d);
  for (const std::string& f : files) {
    char head[16] = {};
    FILE* in = std::fopen(f.c_str(), "rb");
    if (!in) continue;
    size_t n = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    if (n != 16 || std::memcmp(head, "SQLite format 3", 16) != 0) continue;
    sqlite3* s = nullptr;
    bool table = false;
    if (sqlite3_open_v2(f.c_str(), &s, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* q = nullptr;
      table = sqlite3_prepare_v2(s, "SELECT 1 FROM zqe_fields, records LIMIT 0", -1, &q, nullptr) == SQLITE_OK;
      sqlite3_finalize(q);
      // A file whose pages a test damaged on purpose fails the structural check as it runs
      // (one that the check cannot even start on, for want of a collation, is checked).
      q = nullptr;
      if (table && sqlite3_prepare_v2(s, "PRAGMA quick_check", -1, &q, nullptr) == SQLITE_OK) {
        const unsigned char* answer = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_text(q, 0) : nullptr;
        table = answer && std::strcmp(reinterpret_cast<const char*>(answer), "ok") == 0;
      }
      sqlite3_finalize(q);
    }
    sqlite3_close(s);
    if (table) {
      EXPECT_EQ(RunStockShell(f, "PRAGMA integrity_check"), "ok") << f;
    }
  }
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
    CheckTablesWithStockShell(dir);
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

  // Files of the folder, looked at from outside the engine.
  bool Exists(const std::string& name) { return access((dir + "/" + name).c_str(), F_OK) == 0; }
  // Runs a statement on a table file directly; the first column of its last row, -1 for none.
  sqlite3_int64 Sql(const std::string& file, const std::string& sql) {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open((dir + "/" + file).c_str(), &h), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_int64 v = -1;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &q, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(q)) == SQLITE_ROW) v = sqlite3_column_int64(q, 0);
      EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(h);
    } else {
      ADD_FAILURE() << sqlite3_errmsg(h) << " in " << sql;
    }
    sqlite3_finalize(q);
    sqlite3_close(h);
    return v;
  }
  // The first column of the first row as text ("(null)", "(no row)").
  std::string SqlText(const std::string& file, const std::string& sql) {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open((dir + "/" + file).c_str(), &h), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    std::string v = "(no row)";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
      v = sqlite3_column_text(q, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) : "(null)";
    else
      ADD_FAILURE() << sqlite3_errmsg(h) << " in " << sql;
    sqlite3_finalize(q);
    sqlite3_close(h);
    return v;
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

// Whether another process finds a lock held on the bytes of a file where a connection in
// write-ahead mode holds its shared lock for as long as it is open (the check of a closing
// connection that it is the file's last). Asked from a child: a process never sees its own.
inline bool SharedLockHeldElsewhere(const std::string& path) {
  return testsupport::RunInChild([&] {
           int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
           struct flock fl = {};
           fl.l_type = F_WRLCK;
           fl.l_whence = SEEK_SET;
           fl.l_start = 0x40000000 + 2;  // the shared bytes after the pending and reserved bytes
           fl.l_len = 510;
           return fd >= 0 && fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK ? 0 : 1;
         }) == 0;
}

}  // namespace zqetest
