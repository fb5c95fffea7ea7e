// Table operations: rename, copy, empty, temporary tables, the table list, batches and
// failed writes, damaged data, sessions, databases and change callbacks; field descriptors in
// the driver's own types when the cursor does not translate.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zqe_fixture.h"

using namespace zqetest;

namespace table_ops_test {

// Drives the ZQE calls against tables in the directory dir and checks result codes, record counts
// and the files left on disk. MakeTable fills a keyed table and Count opens a table by name once
// more, so a count is read through a fresh cursor and not through the one that made the change.
// Renaming or deleting a table needs its cursors closed first, which sets the order of many steps.
// Within a test the tables carry over from step to step, so a count depends on the calls before
// it.
class TableOps : public ZqeDir {
 protected:
  // Id is the key, through the one index on field 1, and runs from 1 to rows: a test that adds
  // records starts at rows + 1, and a lower Id is a key violation. A failing ASSERT leaves only
  // this method, so the calling test goes on and its later checks fail too.
  void MakeTable(const char* name, LONG rows) {
    ASSERT_EQ(Create(name, {Fld("Id", ZQE_FLD_LONG), Fld("Text", ZQE_FLD_ALPHA, 0, 40)}, {Idx(nullptr, {1})}), ZQE_OK);
    hZqeCur c = Open(name);
    Rec r(c);
    for (LONG i = 1; i <= rows; i++) {
      // One buffer serves for all the rows, so it is cleared to carry nothing over from the row
      // before.
      r.Clear();
      r.Put<LONG>(1, i);
      r.PutText(2, "row text that fills the pages a little");
      ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    }
    ZqeCloseCursor(&c);
  }
  // Uses EXPECT because an ASSERT returns without a value and so cannot stand in a method that
  // returns one. n starts at 0 for the case that the call fails without writing it.
  DWORD Count(const char* name) {
    hZqeCur c = Open(name);
    DWORD n = 0;
    EXPECT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
    ZqeCloseCursor(&c);
    return n;
  }
};

TEST_F(TableOps, RenameCopyEmptyAndInUse) {
  MakeTable("A", 50);
  hZqeCur c = Open("A");
  // The open cursor c is what blocks the rename and the delete. The same two calls succeed further
  // down on tables that no cursor holds.
  EXPECT_EQ(ZqeRenameTable(db, "A", nullptr, "B"), ZQE_TABLEINUSE);
  EXPECT_EQ(ZqeDeleteTable(db, "A", nullptr), ZQE_TABLEINUSE);
  ASSERT_EQ(ZqeCopyTable(db, 0, "A", nullptr, "COPY"), ZQE_OK);  // an open table can be copied
  EXPECT_EQ(ZqeCopyTable(db, 0, "A", nullptr, "COPY"), ZQE_FILEEXISTS);
  // The second argument decides about a target that exists: with 0 the copy stops at COPY, with 1
  // it replaces it. COPY then has its own 50 records, which emptying A must not touch.
  ASSERT_EQ(ZqeCopyTable(db, 1, "A", nullptr, "COPY"), ZQE_OK);
  // Emptied through the open cursor, without a name; B is emptied further down by name, with 0 for
  // the cursor. The cursor stays usable and meets the end of the table at once.
  ASSERT_EQ(ZqeEmptyTable(db, c, nullptr, nullptr), ZQE_OK);
  Rec r(c);
  EXPECT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_EOF);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Count("COPY"), 50u);
  EXPECT_EQ(Count("A"), 0u);
  ASSERT_EQ(ZqeRenameTable(db, "COPY", nullptr, "B"), ZQE_OK);
  EXPECT_FALSE(Exists("COPY.DB"));
  EXPECT_EQ(Count("B"), 50u);
  // At this point A is empty and B is the former COPY. A rename does not replace a table that
  // exists, not even one without records.
  EXPECT_EQ(ZqeRenameTable(db, "B", nullptr, "A"), ZQE_FILEEXISTS);
  EXPECT_EQ(ZqeRenameTable(db, "NONE", nullptr, "C"), ZQE_NOSUCHTABLE);
  ASSERT_EQ(ZqeEmptyTable(db, 0, "B", nullptr), ZQE_OK);
  EXPECT_EQ(Count("B"), 0u);
  ASSERT_EQ(ZqeDeleteTable(db, "B", nullptr), ZQE_OK);
  EXPECT_FALSE(Exists("B.DB"));
  // A file that is not a table is neither copied over nor renamed.
  FILE* f = std::fopen((dir + "/NOTES.DB").c_str(), "wb");
  std::fputs("private notes", f);
  std::fclose(f);
  // The 1 matters here: with 0 the existing name alone would be a reason to refuse, so only the
  // replacing form shows that the content of the target is looked at.
  EXPECT_EQ(ZqeCopyTable(db, 1, "A", nullptr, "NOTES"), ZQE_NOTATABLE);
  EXPECT_EQ(ZqeRenameTable(db, "NOTES", nullptr, "X"), ZQE_NOTATABLE);
  EXPECT_TRUE(Exists("NOTES.DB"));

  // The table list holds the tables only.
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenTableList(db, 0, 0, nullptr, &list), ZQE_OK);
  ZqeTableListRec rec;
  std::vector<std::string> names;
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&rec), nullptr) == ZQE_OK) {
    names.push_back(rec.name);
    EXPECT_STREQ(rec.type, "VANDREL");
    EXPECT_GT(LONG(rec.date), 700000);
  }
  // B was deleted above and NOTES.DB is in the folder but is no table, which leaves A. The list
  // gives names with their extension, although the calls take them without it.
  EXPECT_EQ(names, (std::vector<std::string>{"A.DB"}));
  ZqeCloseCursor(&list);
}

TEST_F(TableOps, TemporaryTablesLiveInThePrivateDirectory) {
  std::string priv = dir + "/private";
  ASSERT_EQ(mkdir(priv.c_str(), 0700), 0);
  ASSERT_EQ(ZqeSetPrivateDir(vrplat::DosPathOf(priv).c_str()), ZQE_OK);
  // A refused folder must leave the earlier setting in place, since the temporary table made next
  // is looked for in priv.
  EXPECT_EQ(ZqeSetPrivateDir("Z:\\no\\such\\folder"), ZQE_OPENFAILED);
  std::vector<ZqeFieldDesc> fields = {Fld("N", ZQE_FLD_LONG)};
  ZqeCreateBlock b;
  // Zeroed so that the counts and pointers not set below read as none. No index is described,
  // which is why the cursor's indexed property is expected to be 0.
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "ANSWER");
  b.fieldCount = 1;
  b.fields = fields.data();
  hZqeCur t = 0;
  ASSERT_EQ(ZqeCreateTempTable(db, &b, &t), ZQE_OK);
  Rec r(t);
  r.Put<LONG>(1, 5);
  ASSERT_EQ(ZqeInsertRecord(t, 0, r.data()), ZQE_OK);
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(t, &p), ZQE_OK);
  // EXPECT_EQ takes its arguments by reference. The unary plus hands it a promoted copy, so no
  // reference binds to the struct member itself and a narrow type is printed as a number.
  EXPECT_EQ(+p.tempTable, 1);
  EXPECT_EQ(+p.indexed, 0);
  // The table and its log files are the user's alone.
  {
    DIR* d = opendir(priv.c_str());
    ASSERT_NE(d, nullptr);
    int tables = 0;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // Searching backwards from position 0 can match only at the start, so this keeps the names
      // that begin with _zqe. Lock files are left out of the check of the access bits.
      if (name.rfind("_zqe", 0) != 0 || name.find(".LCK") != std::string::npos) continue;
      struct stat st;
      ASSERT_EQ(stat((priv + "/" + name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
      // The length is tested first because size() - 3 would wrap round on a shorter name and
      // compare throws when its start lies past the end. The result adds 0 or 1, so side files do
      // not count as tables.
      tables += name.size() > 3 && name.compare(name.size() - 3, 3, ".DB") == 0;
    }
    closedir(d);
    EXPECT_EQ(tables, 1);
  }
  // Every file of the table (its lock file too); the folder's user file is the session's.
  std::string cmd = "ls '" + priv + "' | grep -vc ZQEUSERS > '" + dir + "/count'";
  (void)system(cmd.c_str());
  // The count is written to dir and not to priv, or the result file would be counted as well. The
  // same command runs again after the cursor is closed and overwrites the number.
  FILE* f = std::fopen((dir + "/count").c_str(), "r");
  int files = 0;
  ASSERT_EQ(std::fscanf(f, "%d", &files), 1);
  std::fclose(f);
  EXPECT_GE(files, 1);
  // Nothing deletes the table by name: closing its cursor has to take the number of files from at
  // least 1 to 0, lock file included.
  ASSERT_EQ(ZqeCloseCursor(&t), ZQE_OK);
  (void)system(cmd.c_str());
  f = std::fopen((dir + "/count").c_str(), "r");
  ASSERT_EQ(std::fscanf(f, "%d", &files), 1);
  std::fclose(f);
  EXPECT_EQ(files, 0) << "the temporary table goes with its cursor";
}

TEST_F(TableOps, FailedWritesLoseNoCommittedRecord) {
  MakeTable("KEEP", 10);
  hZqeCur c = Open("KEEP");
  Rec r(c);
  ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
  // Ids 1 to 10 exist, so 11 and 12 go in and 5 is refused. The refusal neither ends the batch nor
  // undoes the insert before it: 10 + 2 = 12 records after the end of the batch.
  for (LONG id : {11, 5, 12}) {  // 5 is taken
    r.Clear();
    r.Put<LONG>(1, id);
    ZqeResult res = ZqeInsertRecord(c, 0, r.data());
    EXPECT_EQ(res, id == 5 ? ZQE_KEYVIOL : ZQE_OK) << id;
  }
  ASSERT_EQ(ZqeEndBatch(c), ZQE_OK);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Count("KEEP"), 12u);

  // A cursor closed inside a batch commits it.
  c = Open("KEEP");
  ASSERT_EQ(ZqeBeginBatch(c), ZQE_OK);
  // The buffer was made for the cursor closed above. It is given the new handle before it is used
  // again.
  r.cur = c;
  r.Clear();
  r.Put<LONG>(1, 13);
  ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  ZqeCloseCursor(&c);
  EXPECT_EQ(Count("KEEP"), 13u);

  // A write the file refuses answers a code and keeps what was there.
  ASSERT_EQ(chmod((dir + "/KEEP.DB").c_str(), 0444), 0);
  if (access((dir + "/KEEP.DB").c_str(), W_OK) != 0) {  // not when the tests run as root
    c = Open("KEEP");
    Rec w(c);
    w.Put<LONG>(1, 14);
    // A file without write permission can still be opened and counted; the insert is where the
    // refusal is reported, and the 13 records stay.
    EXPECT_EQ(ZqeInsertRecord(c, 0, w.data()), ZQE_READONLYFIELD);
    ZqeCloseCursor(&c);
    EXPECT_EQ(Count("KEEP"), 13u);
  }
  chmod((dir + "/KEEP.DB").c_str(), 0644);
}

TEST_F(TableOps, DamagedDataGivesCodesNotCrashes) {
  MakeTable("HURT", 3000);
  // Overwrite the file after its first pages (the description stays readable).
  std::string path = dir + "/HURT.DB";
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The 3000 rows must reach well past the part that is kept. Above 40000 bytes more than 23616
  // are left to overwrite, and the subtraction below cannot wrap round.
  ASSERT_GT(st.st_size, 40000);
  FILE* f = std::fopen(path.c_str(), "r+b");
  std::string junk(size_t(st.st_size) - 16384, '\x5A');
  std::fseek(f, 16384, SEEK_SET);
  std::fwrite(junk.data(), 1, junk.size(), f);
  std::fclose(f);
  hZqeCur c = 0;
  // The result is kept and not required to be ZQE_OK, as both courses are allowed: the open
  // notices the damage itself, or it succeeds and reading runs into it. Either way the code has to
  // be ZQE_NOTATABLE.
  ZqeResult r = ZqeOpenTable(db, "HURT", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c);
  if (r == ZQE_OK) {
    Rec rec(c);
    ZqeResult last = ZQE_OK;
    // The limit lies above the 3000 rows, so a read that never stops still ends the loop. It would
    // leave ZQE_OK in last, and a read that missed the damage would leave ZQE_EOF; both fail the
    // check that follows.
    for (int i = 0; i < 5000 && last == ZQE_OK; i++) last = ZqeGetNextRecord(c, 0, rec.data(), nullptr);
    EXPECT_EQ(last, ZQE_NOTATABLE);
    DWORD n;
    EXPECT_NE(ZqeGetRecordCount(c, &n), ZQE_OK);
    ZqeCloseCursor(&c);
  } else {
    EXPECT_EQ(r, ZQE_NOTATABLE);
  }
}

TEST_F(TableOps, AliasesOpenTheirFolderAndAreListed) {
  MakeTable("SHOP", 3);
  // An alias in the configuration: DATABASES\<name>\DB INFO with TYPE and PATH.
  std::vector<ZqeFieldDesc> descs(2);
  std::vector<BYTE> block(256, 0);
  const char* names[] = {"TYPE", "PATH"};
  std::string values[] = {"STANDARD", dosDir};
  for (int i = 0; i < 2; i++) {
    std::memset(&descs[size_t(i)], 0, sizeof(ZqeFieldDesc));
    descs[size_t(i)].fieldNum = WORD(i + 1);
    std::strcpy(descs[size_t(i)].name, names[i]);
    descs[size_t(i)].type = ZQE_FLD_ALPHA;
    descs[size_t(i)].units1 = 127;
    // Each value has a slot of 128 bytes, 127 characters and the closing zero that the zeroed
    // block supplies. TYPE lies at 0 and PATH at 128, which fills the 256 bytes, so a value may
    // have at most 127 characters.
    descs[size_t(i)].offset = WORD(i * 128);
    descs[size_t(i)].length = 128;
    std::memcpy(block.data() + i * 128, values[i].data(), values[i].size());
  }
  ASSERT_EQ(ZqeCfgAddNode(0, "DATABASES\\SHOPDATA\\DB INFO", 2, descs.data(), block.data()), ZQE_OK);
  hZqeDb adb = 0;
  // Only the alias is given here. The folder has to come from the node's PATH, and finding SHOP
  // with its 3 records through adb shows that it did.
  ASSERT_EQ(ZqeOpenDatabase("SHOPDATA", nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &adb), ZQE_OK);
  hZqeCur c = 0;
  ASSERT_EQ(ZqeOpenTable(adb, "SHOP", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_OK);
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(c, &n), ZQE_OK);
  EXPECT_EQ(n, 3u);
  ZqeCloseCursor(&c);
  hZqeCur list = 0;
  ASSERT_EQ(ZqeOpenDatabaseList(&list), ZQE_OK);
  ZqeDbDesc d;
  // The checks inside the loop run only for a matching entry. Without this flag a list that lacks
  // the alias would pass unnoticed.
  bool found = false;
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr) == ZQE_OK)
    if (std::strcmp(d.name, "SHOPDATA") == 0) {
      found = true;
      EXPECT_STREQ(d.dbType, "STANDARD");
      EXPECT_EQ(std::string(d.phyName), dosDir);
    }
  EXPECT_TRUE(found);
  ZqeCloseCursor(&list);
  ZqeCloseDatabase(&adb);
}

// The client value is the number given at registration. Here it carries the address of the test's
// int, so calls are counted without a global, and the int must live as long as the registration
// does.
DWORD WINAPI CountCall(DWORD kind, ULONG_PTR client, void* data) {
  reinterpret_cast<int*>(client)[0]++;
  (void)kind;
  (void)data;
  return 0;
}

TEST_F(TableOps, ChangeCallbacksSessionsAndDatabases) {
  MakeTable("LIVE", 2);
  // Two cursors on one table: a makes the changes and b holds the callback. One insert and one
  // delete through a bring the counter to 1 and then 2.
  hZqeCur a = Open("LIVE"), b = Open("LIVE");
  int calls = 0;
  ASSERT_EQ(ZqeRegisterCallback(b, ZQE_CB_RECORDSCHANGED, ULONG_PTR(&calls), 0, nullptr, CountCall), ZQE_OK);
  Rec r(a);
  r.Put<LONG>(1, 3);
  ASSERT_EQ(ZqeInsertRecord(a, 0, r.data()), ZQE_OK);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(ZqeDeleteRecord(a, r.data()), ZQE_OK);
  EXPECT_EQ(calls, 2);
  r.Put<LONG>(1, 4);
  ASSERT_EQ(ZqeInsertRecord(b, 0, r.data()), ZQE_OK);  // its own writes do not call it
  EXPECT_EQ(calls, 2);
  // b sees what a wrote at once: one connection per file.
  DWORD n = 0;
  ASSERT_EQ(ZqeGetRecordCount(b, &n), ZQE_OK);
  // 2 records from MakeTable, Id 3 inserted and deleted again, and Id 4 inserted through b: 2 + 1
  // - 1 + 1 = 3.
  EXPECT_EQ(n, 3u);
  ASSERT_EQ(ZqeRegisterCallback(b, ZQE_CB_RECORDSCHANGED, 0, 0, nullptr, nullptr), ZQE_OK);  // cleared
  r.Put<LONG>(1, 5);
  ASSERT_EQ(ZqeInsertRecord(a, 0, r.data()), ZQE_OK);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ZqeRegisterCallback(0x7777, 18, 0, 0, nullptr, CountCall), ZQE_INVALIDHNDL);

  // A session's cursors and databases close with it.
  hZqeSes first = 0, second = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&first), ZQE_OK);
  // The new session becomes the current one, so db2 and c2 opened below belong to it, while db, a
  // and b stay with the first.
  ASSERT_EQ(ZqeNewSession("Other", &second), ZQE_OK);
  hZqeDb db2 = 0;
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db2), ZQE_OK);
  hZqeCur c2 = 0;
  // The 1 and the 2 among the arguments are read back below from the cursor's properties, as
  // openMode and translateMode.
  ASSERT_EQ(ZqeOpenTable(db2, "LIVE", nullptr, nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c2), ZQE_OK);
  ZqeCursorProps p;
  ASSERT_EQ(ZqeGetCursorProps(c2, &p), ZQE_OK);
  EXPECT_EQ(+p.translateMode, 2);  // the word at byte 331
  EXPECT_EQ(DWORD(p.openMode), 1u);
  char dirName[261];
  ASSERT_EQ(ZqeGetDirectory(db2, 0, dirName), ZQE_OK);
  EXPECT_EQ(std::string(dirName), dosDir);
  EXPECT_EQ(ZqeSetDirectory(db2, "Z:\\no\\such\\folder"), ZQE_OPENFAILED);
  // Neither c2 nor db2 is closed by hand. Closing their session has to end both, after which their
  // handles are refused and not silently accepted.
  ASSERT_EQ(ZqeCloseSession(second), ZQE_OK);
  EXPECT_EQ(ZqeGetCursorProps(c2, &p), ZQE_INVALIDHNDL);
  EXPECT_EQ(ZqeGetDirectory(db2, 0, dirName), ZQE_INVALIDHNDL);
  ASSERT_EQ(ZqeSelectSession(first), ZQE_OK);
  ASSERT_EQ(ZqeGetRecordCount(a, &n), ZQE_OK);  // the first session's cursor is still open
  // The 3 records counted before and Id 5, which a inserted after the callback was cleared. The
  // first session is selected again before its cursor is used.
  EXPECT_EQ(n, 4u);
  hZqeDb none = 0;
  EXPECT_EQ(ZqeOpenDatabase("Z:\\no\\such\\folder", nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &none),
            ZQE_OPENFAILED);
  EXPECT_EQ(ZqeOpenDatabase(nullptr, "SERVERX", 0, 0, nullptr, 0, nullptr, nullptr, &none), ZQE_NOTBUILT);
  char user[32];
  ASSERT_EQ(ZqeGetNetUserName(user), ZQE_OK);
  EXPECT_GT(std::strlen(user), 0u);
  hZqeCur types = 0;
  ASSERT_EQ(ZqeOpenFieldTypesList("STANDARD", nullptr, &types), ZQE_OK);
  ZqeFieldTypeRec ft;
  bool sawBcd = false;
  while (ZqeGetNextRecord(types, 0, reinterpret_cast<BYTE*>(&ft), nullptr) == ZQE_OK)
    sawBcd = sawBcd || ft.type == ZQE_FLD_BCD;
  EXPECT_TRUE(sawBcd);
  ZqeCloseCursor(&types);
  EXPECT_EQ(ZqeIdle(), ZQE_OK);
  ZqeCloseCursor(&a);
  ZqeCloseCursor(&b);
}

// A temporary name is the prefix and five hexadecimal digits that no table of the database has
// (a copy made under it is a new table); a callback of a cursor or the session is read back as it
// was registered, and nothing registered reads as a null function.
TEST_F(TableOps, TemporaryNamesAndTheCurrentCallback) {
  MakeTable("SRC", 3);
  char name[261];
  ASSERT_EQ(ZqeMakeTempName(db, "C__", name), ZQE_OK);
  // Required and not merely expected, because the next lines read from name + 3. Three characters
  // of the prefix and five digits make 8.
  ASSERT_EQ(std::strlen(name), 8u);
  EXPECT_EQ(std::string(name, 3), "C__");
  EXPECT_EQ(std::string(name + 3).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_FALSE(Exists(std::string(name) + ".DB"));
  ASSERT_EQ(ZqeCopyTable(db, 0, "SRC", nullptr, name), ZQE_OK);
  char second[261];
  ASSERT_EQ(ZqeMakeTempName(db, "C__", second), ZQE_OK);
  // Making a name creates no file; it was the copy that took the first name. The second call must
  // therefore find a different one, again without a table behind it.
  EXPECT_STRNE(name, second);
  EXPECT_FALSE(Exists(std::string(second) + ".DB"));
  EXPECT_EQ(Count(name), 3u);
  // TOOLONGNAME has 11 characters and cannot begin a name of eight; A\B holds a path separator. An
  // unknown database has a code of its own, ZQE_OPENDBFIRST, where the callback calls answer
  // ZQE_INVALIDHNDL.
  EXPECT_EQ(ZqeMakeTempName(db, "TOOLONGNAME", second), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeMakeTempName(db, "A\\B", second), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeMakeTempName(db, "C__", nullptr), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeMakeTempName(0x7777, "C__", second), ZQE_OPENDBFIRST);

  hZqeCur c = Open("SRC");
  int calls = 0;
  char buffer[8];
  // The outputs start with values other than the zeros and nulls expected, so the checks show that
  // the call wrote them and did not just leave them alone.
  ULONG_PTR client = 1;
  WORD length = 1;
  void* buf = &client;
  ZqeCallbackFn fn = CountCall;
  ASSERT_EQ(ZqeGetCallback(c, ZQE_CB_RECORDSCHANGED, &client, &length, &buf, &fn), ZQE_OK);
  EXPECT_EQ(client, 0u);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(fn, nullptr);
  ASSERT_EQ(ZqeRegisterCallback(c, ZQE_CB_RECORDSCHANGED, ULONG_PTR(&calls), sizeof buffer, buffer, CountCall),
            ZQE_OK);
  ASSERT_EQ(ZqeGetCallback(c, ZQE_CB_RECORDSCHANGED, &client, &length, &buf, &fn), ZQE_OK);
  EXPECT_EQ(client, ULONG_PTR(&calls));
  EXPECT_EQ(length, sizeof buffer);
  EXPECT_EQ(buf, static_cast<void*>(buffer));
  EXPECT_EQ(fn, CountCall);
  // The session's registration of a kind is its own.
  ASSERT_EQ(ZqeGetCallback(0, ZQE_CB_RECORDSCHANGED, &client, &length, &buf, &fn), ZQE_OK);
  // Handle 0 means the session. fn still held CountCall from the cursor's answer, so a null here
  // was written by this call and the cursor's registration does not show through.
  EXPECT_EQ(fn, nullptr);
  ASSERT_EQ(ZqeRegisterCallback(0, 7, 42, 0, nullptr, CountCall), ZQE_OK);
  // Outputs that the caller does not want may be null, as the length and the buffer are here.
  ASSERT_EQ(ZqeGetCallback(0, 7, &client, nullptr, nullptr, &fn), ZQE_OK);
  EXPECT_EQ(client, 42u);
  EXPECT_EQ(fn, CountCall);
  ASSERT_EQ(ZqeRegisterCallback(0, 7, 0, 0, nullptr, nullptr), ZQE_OK);
  ASSERT_EQ(ZqeGetCallback(0, 7, &client, nullptr, nullptr, &fn), ZQE_OK);
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(ZqeGetCallback(0x7777, 7, &client, nullptr, nullptr, &fn), ZQE_INVALIDHNDL);
  // The registration holds the addresses of the local calls and buffer, so it is taken back before
  // they go out of scope.
  ASSERT_EQ(ZqeRegisterCallback(c, ZQE_CB_RECORDSCHANGED, 0, 0, nullptr, nullptr), ZQE_OK);
  ZqeCloseCursor(&c);
}

TEST_F(TableOps, TableAndIndexTypesOfTheDriversAndTheEnginesVersion) {
  struct Case {
    const char* driver;
    std::vector<std::string> tableTypes;
    std::size_t indexTypes;
  };
  // The small letters of vandrel show that a driver is found whatever its case. STANDARD covers
  // both table types, and its 4 index types match the 2 of each of the other two drivers.
  for (const Case& c : {Case{"STANDARD", {"VANDREL", "DBASE"}, 4}, Case{"vandrel", {"VANDREL"}, 2},
                        Case{"DBASE", {"DBASE"}, 2}}) {
    hZqeCur list = 0;
    ASSERT_EQ(ZqeOpenTableTypesList(c.driver, &list), ZQE_OK) << c.driver;
    ZqeTableTypeRec t;
    std::vector<std::string> names;
    while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&t), nullptr) == ZQE_OK) {
      names.emplace_back(t.name);
      hZqeCur fields = 0;
      DWORD n = 0;
      ASSERT_EQ(ZqeOpenFieldTypesList(c.driver, t.name, &fields), ZQE_OK);
      ZqeGetRecordCount(fields, &n);
      ZqeCloseCursor(&fields);
      EXPECT_EQ(n, t.fieldTypes) << c.driver << " " << t.name << ": the count of the types listed for it";
      // The primary key goes with the table type and not with the driver asked: DBASE must report
      // 0 under STANDARD as well as under its own name.
      EXPECT_EQ(t.primaryKey, std::string(t.name) == "VANDREL" ? 1 : 0);
    }
    ZqeCloseCursor(&list);
    EXPECT_EQ(names, c.tableTypes) << c.driver;
    ASSERT_EQ(ZqeOpenIndexTypesList(c.driver, &list), ZQE_OK);
    DWORD n = 0;
    ZqeGetRecordCount(list, &n);
    ZqeCloseCursor(&list);
    EXPECT_EQ(n, c.indexTypes) << c.driver;
  }
  hZqeCur list = 0;
  EXPECT_EQ(ZqeOpenTableTypesList("ODBC_X", &list), ZQE_NOTBUILT);
  EXPECT_EQ(ZqeOpenIndexTypesList(nullptr, &list), ZQE_INVALIDPARAM);
  EXPECT_EQ(ZqeOpenTableTypesList("DBASE", nullptr), ZQE_INVALIDPARAM);
  // None of the refused calls may leave a handle behind; list still has the 0 it started with.
  EXPECT_EQ(list, hZqeCur(0));

  ZqeSysVersion v;
  ASSERT_EQ(ZqeGetSysVersion(&v), ZQE_OK);
  EXPECT_EQ(v.engineVersion, 451);
  WORD month = 0, day = 0;
  SHORT year = 0;
  ASSERT_EQ(ZqeDateDecode(v.date, &month, &day, &year), ZQE_OK);
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 2024) << month << "/" << day << "/" << year;
  EXPECT_STREQ(v.languageId, "0009");
  EXPECT_EQ(ZqeGetSysVersion(nullptr), ZQE_INVALIDPARAM);
}

TEST_F(TableOps, FieldDescriptorsAreNativeTypesWithoutTranslation) {
  ASSERT_EQ(Create("KINDS",
                   {Fld("Id", ZQE_FLD_LONG, ZQE_SUB_AUTOINC), Fld("Price", ZQE_FLD_NUMBER, ZQE_SUB_MONEY),
                    Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("Memo", ZQE_FLD_BLOB, ZQE_SUB_MEMO, 10),
                    Fld("Amount", ZQE_FLD_BCD, 0, 32, 4), Fld("Count", ZQE_FLD_LONG)},
                   {}),
            ZQE_OK);
  hZqeCur c = 0;
  ASSERT_EQ(ZqeOpenTable(db, "KINDS", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c), ZQE_OK);
  std::vector<ZqeFieldDesc> fd(6);
  ASSERT_EQ(ZqeGetFieldDescs(c, fd.data()), ZQE_OK);
  // One row for each field in the order of creation. The native type takes in the logical subtype,
  // so sub is 0 throughout: the two LONG fields differ as 15 for the auto-increment Id and 11 for
  // Count. Sizes stay, such as 20 for Name and 32 with 4 for Amount.
  struct Want {
    WORD type, sub;
    SHORT units1, units2;
  } phys[] = {{15, 0, 0, 0}, {3, 0, 0, 0}, {1, 0, 20, 0}, {6, 0, 10, 0}, {16, 0, 32, 4}, {11, 0, 0, 0}};
  for (size_t i = 0; i < fd.size(); i++) {
    SCOPED_TRACE(fd[i].name);
    EXPECT_EQ(+fd[i].type, phys[i].type);
    EXPECT_EQ(+fd[i].subType, phys[i].sub);
    EXPECT_EQ(+fd[i].units1, phys[i].units1);
    EXPECT_EQ(+fd[i].units2, phys[i].units2);
  }
  // The places in the record buffer do not depend on the mode.
  std::vector<ZqeFieldDesc> logical(6);
  ASSERT_EQ(ZqeSetProp(c, ZQE_PROP_CURXLTMODE, 2), ZQE_OK);
  ASSERT_EQ(ZqeGetFieldDescs(c, logical.data()), ZQE_OK);
  EXPECT_EQ(+logical[1].type, ZQE_FLD_NUMBER);
  EXPECT_EQ(+logical[1].subType, ZQE_SUB_MONEY);
  EXPECT_EQ(+logical[0].subType, ZQE_SUB_AUTOINC);
  // The mode was switched on the open cursor. If an offset or a length moved with it, a record
  // buffer laid out under one mode would be misread under the other.
  for (size_t i = 0; i < fd.size(); i++) {
    EXPECT_EQ(fd[i].offset, logical[i].offset);
    EXPECT_EQ(fd[i].length, logical[i].length);
  }
  ZqeCloseCursor(&c);
}
TEST_F(TableOps, BatchMoveKeepsRecordsThatLostValuesInTheProblemTable) {
  ASSERT_EQ(Create("SRC",
                   {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 12), Fld("NOTE", ZQE_FLD_ALPHA, 0, 12)}, {}),
            ZQE_OK);
  // 2 loses one value, 3 loses two: two problem records.
  Sql("SRC.DB", "INSERT INTO records VALUES (1, 'ab', 'x'), (2, 'abcdef', 'y'), (3, 'abcdefgh', 'longnote')");
  // The text fields shrink from 12 to 3 characters. 'ab' and 'x' of record 1 fit, 'abcdef' of
  // record 2 does not, and record 3 fits in neither field.
  ASSERT_EQ(
      Create("DST", {Fld("ID", ZQE_FLD_LONG), Fld("NAME", ZQE_FLD_ALPHA, 0, 3), Fld("NOTE", ZQE_FLD_ALPHA, 0, 3)}, {}),
      ZQE_OK);
  ZqeBatTblDesc src, dst;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  std::strcpy(src.tableName, "SRC");
  std::strcpy(dst.tableName, "DST");
  src.db = dst.db = db;
  // problems starts at 9 and changed at 0, neither of them the expected count, so a number that
  // the move fails to write shows up.
  DWORD problems = 9, changed = 0;
  ASSERT_EQ(ZqeBatchMove(&src, 0, &dst, 0, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr, "PROBS", nullptr,
                         &problems, nullptr, &changed, 0, 0, nullptr, 1),
            ZQE_OK);
  EXPECT_EQ(problems, 2u);
  EXPECT_EQ(changed, 3u);  // the records still move, in the destination's forms
  EXPECT_EQ(Sql("DST.DB", "SELECT count(*) FROM records WHERE length(NAME) <= 3"), 3);
  // The problem table holds them whole, as they came.
  ASSERT_TRUE(Exists("PROBS.DB"));
  EXPECT_EQ(Sql("PROBS.DB", "SELECT count(*) FROM records"), 2);
  EXPECT_EQ(Sql("PROBS.DB",
                "SELECT count(*) FROM records WHERE (ID, NAME, NOTE) IN (VALUES (2, 'abcdef', 'y'), "
                "(3, 'abcdefgh', 'longnote'))"),
            2);
  // Without losses no problem table is made; without a name none is either.
  ASSERT_EQ(ZqeDeleteTable(db, "PROBS", nullptr), ZQE_OK);
  Sql("SRC.DB", "DELETE FROM records WHERE ID > 1");
  // Only record 1 is left in SRC, and it fits. DST has no index, so appending the same Id a second
  // time is no key violation and causes no problem record.
  ASSERT_EQ(ZqeBatchMove(&src, 0, &dst, 0, ZQE_BAT_APPEND, 0, nullptr, nullptr, nullptr, 0, nullptr, "PROBS", nullptr,
                         &problems, nullptr, nullptr, 0, 0, nullptr, 1),
            ZQE_OK);
  EXPECT_EQ(problems, 0u);
  EXPECT_FALSE(Exists("PROBS.DB"));
}

// Table names find their file whatever the case of its letters, the code page's letters too,
// in every operation that names a table, as DOS names do.
TEST_F(TableOps, TableNamesMatchTheirFileWithoutCase) {
  MakeTable("Plain", 3);
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
  // follows, and b and e are such digits. The other names with an escape are split for the same
  // reason.
  MakeTable(
      "\xDC"
      "ber",
      2);  // "Über" in code page 1252
  struct Case {
    const char* name;
    DWORD count;
  } cases[] = {{"PLAIN", 3},
               {"plain.db", 3},
               {"pLaIn.Db", 3},
               {"\xFC"
                "BER",
                2},
               {"\xFC"
                "ber.db",
                2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Count(c.name), c.count);
    // The quotes keep a name such as plain.db in one piece; without them SQL would read the period
    // as a separator.
    std::string sql = std::string("SELECT count(*) AS n FROM \"") + c.name + "\"";
    hZqeCur answer = 0;
    ASSERT_EQ(ZqeSqlExecDirect(db, ZQE_LANG_SQL, sql.c_str(), &answer), ZQE_OK);
    Rec r(answer);
    ASSERT_EQ(ZqeGetNextRecord(answer, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Get<LONG>(1), LONG(c.count));
    ZqeCloseCursor(&answer);
    // No second table beside it under the other case.
    EXPECT_EQ(Create(c.name, {Fld("Id", ZQE_FLD_LONG)}, {}, 0), ZQE_FILEEXISTS);
  }
  ASSERT_EQ(ZqeCopyTable(db, 0, "PLAIN", nullptr,
                         "\xFC"
                         "BER"),
            ZQE_FILEEXISTS);
  ASSERT_EQ(ZqeCopyTable(db, 1, "PLAIN", nullptr,
                         "\xFC"
                         "BER"),
            ZQE_OK);
  // Über had 2 records and Plain has 3. Reading 3 under the old spelling shows that the copy
  // replaced the existing table and did not put a second file beside it.
  EXPECT_EQ(Count("\xDC"
                  "ber"),
            3u);
  ASSERT_EQ(ZqeRenameTable(db, "plain", nullptr, "Other"), ZQE_OK);
  EXPECT_FALSE(Exists("Plain.DB"));
  EXPECT_TRUE(Exists("Other.DB"));
  ASSERT_EQ(ZqeDeleteTable(db,
                           "\xFC"
                           "BER.DB",
                           nullptr),
            ZQE_OK);
  // The name is given in UTF-8, where the letter is the two bytes C3 9C, while the table calls
  // take it as the single byte DC of code page 1252.
  EXPECT_FALSE(
      Exists("\xC3\x9C"
             "ber.DB"));
}
}  // namespace table_ops_test
