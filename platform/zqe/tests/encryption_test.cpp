// Protected tables are confidential: their files are encrypted, read by no tool without a
// password, opened by each of their passwords with its rights; tables protected by an earlier
// build open as they did and are encrypted by their next restructure.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "../src/cryptvfs.h"
#include "testsupport/hostfiles.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace encryption_test {

// The password slots of a file's header, without the rights key's.
std::vector<zqe::KeySlot> PasswordSlots(const std::string& path) {
  std::vector<zqe::KeySlot> slots, out;
  if (zqe::ReadKeySlots(path, slots))
    for (const zqe::KeySlot& k : slots)
      if (k.num != 0xFFFFFFFFu) out.push_back(k);
  return out;
}

class Encryption : public ZqeDir {
 protected:
  // A table of the fields (keyed by the first) with a master password and one auxiliary one.
  void MakeProtected(const char* name, std::vector<ZqeFieldDesc> f, const char* master, const ZqeSecDesc& aux) {
    std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, master);
    b.protect = 1;
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = 1;
    b.indexes = ix.data();
    b.secCount = 1;
    b.secs = &aux;
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  }
  // VAULT.DB: master password "Sesame1", an auxiliary read-only password "Peek22", one record.
  void MakeVault() {
    ZqeSecDesc aux;
    std::memset(&aux, 0, sizeof aux);
    std::strcpy(aux.password, "Peek22");
    aux.tableRights = 1;
    MakeProtected("VAULT.DB", {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 20)}, "Sesame1", aux);
    ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
    AddNote(7, "Confidential42");
    ZqeDropPassword(nullptr);
  }
  // A record in VAULT.DB, with the session's passwords.
  void AddNote(LONG id, const char* note) {
    hZqeCur c = Open("VAULT.DB");
    ASSERT_NE(c, 0u);
    Rec r(c);
    r.Put<LONG>(1, id);
    r.PutText(2, note);
    EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    ZqeCloseCursor(&c);
  }
  // As a new process finds the file: every connection closed and no key known.
  void Restart(const char* table) {
    ZqeExit();
    zqe::ForgetFileKey(dir + "/" + table);
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  }
  DWORD RecordsWith(const char* table, const char* password) {
    ZqeDropPassword(nullptr);
    ZqeAddPassword(password);
    hZqeCur c = Open(table);
    DWORD n = 0;
    if (c) ZqeGetRecordCount(c, &n);
    if (c) ZqeCloseCursor(&c);
    ZqeDropPassword(nullptr);
    return n;
  }
  // The table rights a password alone gives on an open (mode 1 reads only), or its error.
  ZqeResult RightsWith(const char* table, const char* password, WORD mode, DWORD* rights) {
    ZqeDropPassword(nullptr);
    if (password) ZqeAddPassword(password);
    hZqeCur c = 0;
    ZqeResult r = ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, mode, 0, 0, 0, nullptr, &c);
    if (r == ZQE_OK) {
      ZqeCursorProps p;
      ZqeGetCursorProps(c, &p);
      *rights = p.rights & 0x1F;
      ZqeCloseCursor(&c);
    }
    ZqeDropPassword(nullptr);
    return r;
  }
};

TEST_F(Encryption, NoToolReadsAProtectedTableAndEachPasswordOpensIt) {
  MakeVault();
  std::string path = dir + "/VAULT.DB";
  {
    // A record still in the write-ahead log is sealed there too.
    ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
    hZqeCur c = Open("VAULT.DB");
    ASSERT_NE(c, 0u);
    Rec r(c);
    r.Put<LONG>(1, 8);
    r.PutText(2, "LoggedSecret9");
    ASSERT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    std::string log = vrtest::ReadHostFile(path + "-wal");
    EXPECT_GT(log.size(), size_t(zqe::kCryptPageSize));
    EXPECT_EQ(log.find("LoggedSecret9"), std::string::npos);
    ZqeCloseCursor(&c);
    ZqeDropPassword(nullptr);
  }
  ZqeExit();  // every page in the file
  // The stock shell sees no database: no record, no password hash, no description.
  for (const char* sql :
       {"SELECT * FROM records", "SELECT hex(hash), hex(salt) FROM zqe_security", "SELECT name FROM sqlite_master"}) {
    std::string out = RunStockShell(path, sql);
    EXPECT_NE(out.find("not a database"), std::string::npos) << sql << ": " << out;
    EXPECT_EQ(out.find("Confidential42"), std::string::npos);
  }
  for (const std::string& file : {path, path + "-wal"}) {
    std::string bytes = vrtest::ReadHostFile(file);
    for (const char* text : {"Confidential42", "zqe_security", "CREATE TABLE", "Sesame1", "Peek22"})
      EXPECT_EQ(bytes.find(text), std::string::npos) << file << " holds " << text;
  }
  EXPECT_TRUE(zqe::IsEncryptedFile(path));
  std::vector<zqe::KeySlot> slots;
  ASSERT_TRUE(zqe::ReadKeySlots(path, slots));
  EXPECT_EQ(slots.size(), 3u) << "a slot per password and the rights key's";
  EXPECT_EQ(PasswordSlots(path).size(), 2u);

  // A wrong password finds no key; each password opens with its own rights.
  Restart("VAULT.DB");
  DWORD rights = 0;
  EXPECT_EQ(RightsWith("VAULT.DB", nullptr, 0, &rights), ZQE_NOTABLERIGHTS);
  EXPECT_EQ(RightsWith("VAULT.DB", "sesame1", 0, &rights), ZQE_NOTABLERIGHTS);
  zqe::FileKey key;
  EXPECT_FALSE(zqe::FileKeyOf(path, key));
  ASSERT_EQ(RightsWith("VAULT.DB", "Peek22", 1, &rights), ZQE_OK);
  EXPECT_EQ(rights, 1u);
  Restart("VAULT.DB");
  ASSERT_EQ(RightsWith("VAULT.DB", "Sesame1", 0, &rights), ZQE_OK);
  EXPECT_EQ(rights, 31u);
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  hZqeCur c = Open("VAULT.DB");
  Rec r(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  EXPECT_EQ(r.Text(2), "Confidential42");
  ZqeCloseCursor(&c);
  ZqeDropPassword(nullptr);

  // Pages changed on disk are refused, not read as data.
  ZqeExit();
  {
    std::string bytes = vrtest::ReadHostFile(path);
    size_t header = size_t(BYTE(bytes[20])) | size_t(BYTE(bytes[21])) << 8 | size_t(BYTE(bytes[22])) << 16;
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    for (size_t at = header + 200; at < bytes.size(); at += zqe::kCryptPageSize) {
      f.seekp(std::streamoff(at));
      f.put(char(bytes[at] ^ 0x5a));
    }
  }
  Restart("VAULT.DB");
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  c = 0;
  ZqeResult opened = ZqeOpenTable(db, "VAULT.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c);
  ZqeResult read = opened == ZQE_OK ? ZqeGetNextRecord(c, 0, Rec(c).data(), nullptr) : opened;
  EXPECT_NE(read, ZQE_OK);
  if (c) ZqeCloseCursor(&c);
  ZqeDropPassword(nullptr);
  unlink(path.c_str());
}

// The tables made from a protected table (its copy, a sorted copy, a query's answer) are
// encrypted with its passwords and rights; a session whose passwords do not open the table
// makes none of them, even while another cursor of the process has the table open.
// Opening, reading and writing a protected table (which read its file's identity and key
// slots besides its pages) keep the locks this process's connections hold on its file.
TEST_F(Encryption, AProtectedTablesUseLeavesTheLocksOfItsConnectionsInPlace) {
  MakeVault();
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  const std::string path = dir + "/VAULT.DB";
  hZqeCur c = Open("VAULT.DB");
  ASSERT_NE(c, 0u);
  Rec r(c);
  ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
  ASSERT_TRUE(SharedLockHeldElsewhere(path));
  hZqeCur d = Open("VAULT.DB");  // a connection of its own opens the file and its log
  ASSERT_NE(d, 0u);
  Rec r2(d);
  ASSERT_EQ(ZqeGetNextRecord(d, 0, r2.data(), nullptr), ZQE_OK);
  EXPECT_TRUE(SharedLockHeldElsewhere(path)) << "after a second open";
  AddNote(8, "More");
  EXPECT_TRUE(SharedLockHeldElsewhere(path)) << "after a write";
  ZqeCloseCursor(&d);
  EXPECT_TRUE(SharedLockHeldElsewhere(path)) << "after a close";
  ZqeCloseCursor(&c);
}

TEST_F(Encryption, TablesMadeFromAProtectedTableAreProtectedAsItIs) {
  MakeVault();
  const std::vector<std::string> made = {"COPY.DB", "SORTED.DB", "ANSWER.DB", "MOVED.DB"};
  auto batchCopy = [&](const char* to) {
    ZqeBatTblDesc from, dest;
    std::memset(&from, 0, sizeof from);
    from.db = db;
    std::strcpy(from.tableName, "VAULT.DB");
    std::strcpy(from.tableType, "VANDREL");
    dest = from;
    std::strcpy(dest.tableName, to);
    DWORD problems = 0, keyViols = 0, changed = 0;
    return ZqeBatchMove(&from, 0, &dest, 0, ZQE_BAT_COPY, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                        &problems, &keyViols, &changed, 0, 0, nullptr, 1);
  };
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  ASSERT_EQ(ZqeCopyTable(db, 0, "VAULT.DB", "VANDREL", "COPY.DB"), ZQE_OK);
  ASSERT_EQ(batchCopy("MOVED.DB"), ZQE_OK);
  WORD byNote[] = {2};
  DWORD sorted = 0;
  ASSERT_EQ(ZqeSortTable(db, "VAULT.DB", nullptr, 0, "SORTED.DB", 1, byNote, nullptr, nullptr, 0, &sorted), ZQE_OK);
  EXPECT_EQ(sorted, 1u);
  {
    hZqeStmt s = 0;
    ASSERT_EQ(ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &s), ZQE_OK);
    std::string answer = dir + "/ANSWER.DB";
    ASSERT_EQ(ZqeSetProp(s, ZQE_SPROP_ANSWERNAME, reinterpret_cast<ULONG_PTR>(answer.c_str())), ZQE_OK);
    ASSERT_EQ(ZqeSqlPrepare(s, "SELECT Id, Note FROM \"VAULT.DB\""), ZQE_OK);
    hZqeCur c = 0;
    ASSERT_EQ(ZqeSqlExecute(s, &c), ZQE_OK);
    ZqeCloseCursor(&c);
    ZqeSqlFreeStmt(s);
  }
  ZqeDropPassword(nullptr);
  ZqeExit();
  for (const std::string& t : made) {
    std::string path = dir + "/" + t;
    EXPECT_TRUE(zqe::IsEncryptedFile(path)) << t;
    std::string out = RunStockShell(path, "SELECT * FROM records");
    EXPECT_NE(out.find("file is not a database"), std::string::npos) << t << ": " << out;
    EXPECT_EQ(vrtest::ReadHostFile(path).find("Confidential42"), std::string::npos) << t;
    zqe::ForgetFileKey(path);
  }
  Restart("VAULT.DB");
  for (const std::string& t : made) {
    DWORD rights = 0;
    EXPECT_EQ(RightsWith(t.c_str(), nullptr, 0, &rights), ZQE_NOTABLERIGHTS) << t;
    if (t == "ANSWER.DB") {
      // An answer has the passwords of the session that asked: here the master password.
      EXPECT_EQ(RightsWith(t.c_str(), "Peek22", 1, &rights), ZQE_NOTABLERIGHTS);
    } else {
      ASSERT_EQ(RightsWith(t.c_str(), "Peek22", 1, &rights), ZQE_OK) << t;
      EXPECT_EQ(rights, 1u) << t << ": the read-only password reads only";
    }
    EXPECT_EQ(RecordsWith(t.c_str(), "Sesame1"), 1u) << t;
    ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
    hZqeCur c = Open(t.c_str());
    ASSERT_NE(c, 0u);
    Rec r(c);
    ASSERT_EQ(ZqeGetNextRecord(c, 0, r.data(), nullptr), ZQE_OK);
    EXPECT_EQ(r.Text(2), "Confidential42") << t;
    ZqeCloseCursor(&c);
    ZqeDropPassword(nullptr);
  }

  // The master holder's cursor keeps the table's key known to the process; a session without
  // a password still copies and sorts nothing.
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  hZqeCur held = Open("VAULT.DB");
  ASSERT_NE(held, 0u);
  ZqeDropPassword(nullptr);
  EXPECT_EQ(ZqeCopyTable(db, 0, "VAULT.DB", "VANDREL", "LEAK.DB"), ZQE_NOTABLERIGHTS);
  EXPECT_EQ(ZqeSortTable(db, "VAULT.DB", nullptr, 0, "LEAK.DB", 1, byNote, nullptr, nullptr, 0, &sorted),
            ZQE_NOTABLERIGHTS);
  EXPECT_EQ(batchCopy("LEAK.DB"), ZQE_NOTABLERIGHTS);
  for (const char* leak : {"/LEAK.DB", "/LEAK.DB.new", "/LEAK.DB.new.st", "/LEAK.DB.bm"})
    EXPECT_NE(access((dir + leak).c_str(), F_OK), 0) << leak;
  ZqeCloseCursor(&held);
}

// An answer is protected with the passwords of the session that ran the query, each with its
// rights on the table; field rights follow the fields by name, so a field a password may not
// read in the table it may not read in the answer either.
TEST_F(Encryption, AnAnswerKeepsTheRightsOfTheSessionsPasswords) {
  ZqeSecDesc clerk;
  std::memset(&clerk, 0, sizeof clerk);
  std::strcpy(clerk.password, "Clerk7");
  clerk.tableRights = 31;
  clerk.fieldRights[2] = 2;  // Salary: nothing
  MakeProtected("STAFF.DB",
                {Fld("Id", ZQE_FLD_LONG), Fld("Name", ZQE_FLD_ALPHA, 0, 20), Fld("Salary", ZQE_FLD_NUMBER)}, "Owner99",
                clerk);
  auto run = [&](const std::vector<const char*>& passwords, const std::string& sql, const char* answer) {
    ZqeDropPassword(nullptr);
    for (const char* pw : passwords) ZqeAddPassword(pw);
    hZqeStmt s = 0;
    ZqeResult r = ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &s);
    std::string path = dir + "/" + (answer ? answer : "NONE.DB");
    if (!r && answer) r = ZqeSetProp(s, ZQE_SPROP_ANSWERNAME, reinterpret_cast<ULONG_PTR>(path.c_str()));
    if (!r) r = ZqeSqlPrepare(s, sql.c_str());
    hZqeCur c = 0;
    if (!r) r = ZqeSqlExecute(s, answer ? &c : nullptr);
    if (c) ZqeCloseCursor(&c);
    ZqeSqlFreeStmt(s);
    ZqeDropPassword(nullptr);
    return r;
  };
  ASSERT_EQ(run({"Owner99"}, "INSERT INTO STAFF (Id, Name, Salary) VALUES (1, 'Ann', 5000)", nullptr), ZQE_OK);
  ASSERT_EQ(run({"Owner99", "Clerk7"}, "SELECT Id, Salary AS Pay, Name, Salary FROM STAFF", "BOTH.DB"), ZQE_OK);
  ASSERT_EQ(run({"Owner99"}, "SELECT Name, Salary FROM STAFF", "OWNER.DB"), ZQE_OK);
  ASSERT_EQ(run({"Clerk7"}, "SELECT Id, Name, Id * 2 AS Twice FROM STAFF", "CLERK.DB"), ZQE_OK);
  struct Case {
    std::vector<const char*> passwords;
    const char* sql;
    ZqeResult code;
  } cases[] = {
      {{"Owner99"}, "SELECT Salary, Pay FROM BOTH", ZQE_OK},
      {{"Clerk7"}, "SELECT Id, Name FROM BOTH", ZQE_OK},
      {{"Clerk7"}, "SELECT Salary FROM BOTH", ZQE_NOFIELDRIGHTS},
      {{"Clerk7"}, "SELECT Pay FROM BOTH", ZQE_NOFIELDRIGHTS},  // a field of no field of the table
      {{"Owner99"}, "SELECT Name, Salary FROM OWNER", ZQE_OK},
      {{"Clerk7"}, "SELECT Name FROM OWNER", ZQE_NOTABLERIGHTS},  // not a password of the session that asked
      {{"Clerk7"}, "SELECT Id, Name, Twice FROM CLERK", ZQE_OK},
      {{}, "SELECT Id FROM CLERK", ZQE_NOTABLERIGHTS},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.passwords, c.sql, nullptr), c.code) << c.sql;
  for (const char* t : {"/BOTH.DB", "/OWNER.DB", "/CLERK.DB"})
    EXPECT_NE(RunStockShell(dir + t, "SELECT * FROM records").find("file is not a database"), std::string::npos) << t;
}

// The holder of an auxiliary password who has the file unwraps its key and may rewrite any
// page; the password rows are signed with a key only the master password unseals, so a row
// changed that way is refused by every later open, the master's too.
TEST_F(Encryption, RightsRowsChangedOutsideTheEngineAreRefused) {
  MakeVault();
  const std::string path = dir + "/VAULT.DB";
  DWORD rights = 0;
  ZqeExit();
  const std::string original = vrtest::ReadHostFile(path);
  struct Case {
    const char* what;
    const char* sql;  // run on the decrypted table
    ZqeResult master, aux;
  } cases[] = {
      {"all rights for the read-only password", "UPDATE zqe_security SET tablerights = 31 WHERE num = 1",
       ZQE_NOTATABLE, ZQE_NOTATABLE},
      {"its field rights rewritten", "UPDATE zqe_security SET fieldrights = NULL WHERE num = 1", ZQE_NOTATABLE,
       ZQE_NOTATABLE},
      {"the master's row as its own", "UPDATE zqe_security SET rightsmac = (SELECT rightsmac FROM zqe_security WHERE "
                                      "num = 0) WHERE num = 1",
       ZQE_NOTATABLE, ZQE_NOTATABLE},
      {"the signature taken off", "UPDATE zqe_security SET rightsmac = NULL WHERE num = 1", ZQE_NOTATABLE,
       ZQE_NOTATABLE},
      {"a row of its own added", "INSERT INTO zqe_security SELECT 9, salt, hash, iterations, 31, famrights, NULL, kdf, "
                                 "memlimit, rightsmac FROM zqe_security WHERE num = 1",
       ZQE_NOTATABLE, ZQE_NOTATABLE},
      {"nothing changed", "SELECT 1", ZQE_OK, ZQE_OK},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
    zqe::ForgetFileKey(path);
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
    ASSERT_EQ(RightsWith("VAULT.DB", "Peek22", 1, &rights), ZQE_OK) << "its holder unwraps the key";
    ZqeExit();
    {
      sqlite3* raw = nullptr;  // through the engine's layer, which has the key now
      ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(raw, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.what;
      sqlite3_close_v2(raw);
    }
    ZqeExit();
    EXPECT_TRUE(zqe::IsEncryptedFile(path));
    zqe::ForgetFileKey(path);
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
    EXPECT_EQ(RightsWith("VAULT.DB", "Sesame1", 0, &rights), c.master) << c.what;
    EXPECT_EQ(RightsWith("VAULT.DB", "Peek22", 1, &rights), c.aux) << c.what;
    if (c.aux == ZQE_OK) EXPECT_EQ(rights, 1u);
    ZqeExit();
  }

  // A rights key of its own in the header: the slots bind the table's, so no password opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
  std::vector<zqe::KeySlot> slots;
  ASSERT_TRUE(zqe::ReadKeySlots(path, slots));
  for (zqe::KeySlot& k : slots)
    if (k.num == 0xFFFFFFFFu) k.salt[0] ^= 1;
  ASSERT_TRUE(zqe::WriteKeySlots(path, slots));
  zqe::ForgetFileKey(path);
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  EXPECT_EQ(RightsWith("VAULT.DB", "Sesame1", 0, &rights), ZQE_NOTABLERIGHTS);
  EXPECT_EQ(RightsWith("VAULT.DB", "Peek22", 1, &rights), ZQE_NOTABLERIGHTS);
  // Without it, the bound slots say the header is damaged.
  ZqeExit();
  slots.erase(std::remove_if(slots.begin(), slots.end(), [](const zqe::KeySlot& k) { return k.num == 0xFFFFFFFFu; }),
              slots.end());
  ASSERT_TRUE(zqe::WriteKeySlots(path, slots));
  zqe::ForgetFileKey(path);
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  EXPECT_EQ(RightsWith("VAULT.DB", "Sesame1", 0, &rights), ZQE_NOTATABLE);
}

// Each file's pages are sealed with its own identity: the pages of an older copy of the table
// (which has the same key) put in the table's place are refused, not read as the table.
TEST_F(Encryption, PagesOfAnOlderCopyAreNotTheTables) {
  MakeVault();
  const std::string path = dir + "/VAULT.DB", older = dir + "/OLDER.DB";
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  ASSERT_EQ(ZqeCopyTable(db, 0, "VAULT.DB", "VANDREL", "OLDER.DB"), ZQE_OK);
  AddNote(8, "Later");
  ZqeDropPassword(nullptr);
  ZqeExit();
  const std::string now = vrtest::ReadHostFile(path), then = vrtest::ReadHostFile(older);
  auto headerOf = [](const std::string& b) {
    return size_t(BYTE(b[20])) | size_t(BYTE(b[21])) << 8 | size_t(BYTE(b[22])) << 16;
  };
  ASSERT_EQ(headerOf(now), headerOf(then));
  // The table's header (its slots, its identity) before the older copy's pages.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << now.substr(0, headerOf(now)) << then.substr(headerOf(then));
  zqe::ForgetFileKey(path);
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
  ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  hZqeCur c = 0;
  ZqeResult r = ZqeOpenTable(db, "VAULT.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c);
  DWORD n = 0;
  if (r == ZQE_OK) r = ZqeGetRecordCount(c, &n);
  EXPECT_NE(r, ZQE_OK) << n << " records of the older copy read as the table's";
  if (c) ZqeCloseCursor(&c);
  ZqeDropPassword(nullptr);
  // The copy itself is sound.
  EXPECT_EQ(RecordsWith("OLDER.DB", "Sesame1"), 1u);
}

TEST_F(Encryption, ATableOfTheEarlierBuildOpensAndIsEncryptedByItsRestructure) {
  // Protected by the i386 build: a plain SQLite file with PBKDF2 hashes, password "Fixture1".
  std::string path = dir + "/SECRET.DB";
  std::ofstream(path, std::ios::binary) << vrtest::ReadHostFile(std::string(std::getenv("VR_TEST_DATA")) +
                                                                "/SECRET.DB");
  ASSERT_FALSE(zqe::IsEncryptedFile(path));
  DWORD rights = 0;
  EXPECT_EQ(RightsWith("SECRET.DB", nullptr, 0, &rights), ZQE_NOTABLERIGHTS);
  ASSERT_EQ(RightsWith("SECRET.DB", "Fixture1", 0, &rights), ZQE_OK);
  EXPECT_EQ(rights, 31u);
  DWORD before = RecordsWith("SECRET.DB", "Fixture1");

  ASSERT_EQ(ZqeAddPassword("Fixture1"), ZQE_OK);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "SECRET.DB");
  std::strcpy(b.tableType, "VANDREL");
  b.pack = 1;
  b.protect = 1;
  ASSERT_EQ(ZqeDoRestructure(db, 1, &b, nullptr, nullptr, nullptr, 0), ZQE_OK);
  ZqeDropPassword(nullptr);
  ZqeExit();
  EXPECT_TRUE(zqe::IsEncryptedFile(path));
  EXPECT_NE(RunStockShell(path, "SELECT count(*) FROM records").find("not a database"), std::string::npos);
  std::vector<zqe::KeySlot> slots = PasswordSlots(path);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].kdf, 1u) << "the row was hashed again with the password that opened it";

  Restart("SECRET.DB");
  EXPECT_EQ(RightsWith("SECRET.DB", "fixture1", 0, &rights), ZQE_NOTABLERIGHTS);
  ASSERT_EQ(RightsWith("SECRET.DB", "Fixture1", 0, &rights), ZQE_OK);
  EXPECT_EQ(rights, 31u);
  EXPECT_EQ(RecordsWith("SECRET.DB", "Fixture1"), before);
  ZqeExit();
  unlink(path.c_str());
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
}

// A query's answer is protected as the tables it reads are, also when the query's connection
// keeps those files attached between runs: a run over the earlier build's protected table after
// runs over a plain one, and over both.
TEST_F(Encryption, AQuerysAnswerIsProtectedAsTheTablesItReadsAcrossRuns) {
  std::string path = dir + "/SECRET.DB";
  std::ofstream(path, std::ios::binary) << vrtest::ReadHostFile(std::string(std::getenv("VR_TEST_DATA")) +
                                                                "/SECRET.DB");
  ASSERT_EQ(Create("PLAIN.DB", {Fld("Id", ZQE_FLD_LONG), Fld("Word", ZQE_FLD_ALPHA, 0, 20)}, {}), ZQE_OK);
  const std::string answer = dir + "/ANSWER.DB";
  auto run = [&](const std::string& text) {
    hZqeStmt s = 0;
    ZqeResult r = ZqeQryPrepare(db, ZQE_LANG_QBE, text.c_str(), 0, &s);
    if (r == ZQE_OK) r = ZqeSetProp(s, ZQE_SPROP_ANSWERNAME, reinterpret_cast<ULONG_PTR>(answer.c_str()));
    hZqeCur c = 0;
    if (r == ZQE_OK) r = ZqeQryExecute(s, &c);
    if (c) ZqeCloseCursor(&c);
    if (s) ZqeQryFree(&s);
    return r;
  };
  const std::string plain = "Query\n\nPLAIN.DB | Id | Word |\n         | Check | Check |\n\nEndQuery\n";
  const std::string secret = "Query\n\nSECRET.DB | Id | Word |\n          | Check | Check |\n\nEndQuery\n";
  const std::string both =
      "Query\n\nPLAIN.DB | Id | Word |\n         | _x | Check |\n\n"
      "SECRET.DB | Id | Word |\n          | _x | Check |\n\nEndQuery\n";
  struct Step {
    const std::string* text;
    bool protectedAnswer;
  } steps[] = {{&plain, false}, {&plain, false}, {&secret, true}, {&plain, false}, {&both, true}, {&secret, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(*step.text);
    ASSERT_EQ(ZqeAddPassword("Fixture1"), ZQE_OK);
    ASSERT_EQ(run(*step.text), ZQE_OK);
    DWORD rights = 0;
    EXPECT_EQ(RightsWith("ANSWER.DB", nullptr, 0, &rights) == ZQE_NOTABLERIGHTS, step.protectedAnswer);
  }
  ZqeDropPassword(nullptr);
}

TEST_F(Encryption, NewPasswordsAreHashedWithTheStandardWorkFactor) {
  // The test programs ask for the least work; a program without that setting gets Argon2id
  // over 64 MiB with two passes.
  const int least = ZqeTestSetLeastHashWork(0);
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "STRONG.DB");
  std::strcpy(b.tableType, "VANDREL");
  std::strcpy(b.password, "Strong1");
  b.protect = 1;
  b.fieldCount = 1;
  b.fields = f.data();
  ZqeResult made = ZqeCreateTable(db, 1, &b);
  ZqeTestSetLeastHashWork(least);
  ASSERT_EQ(made, ZQE_OK);
  std::vector<zqe::KeySlot> slots = PasswordSlots(dir + "/STRONG.DB");
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].kdf, 1u);
  EXPECT_EQ(slots[0].ops, 2u);
  EXPECT_EQ(slots[0].mem, uint64_t(64) << 20);
  DWORD rights = 0;
  ASSERT_EQ(RightsWith("STRONG.DB", "Strong1", 0, &rights), ZQE_OK);
  EXPECT_EQ(rights, 31u);
}
}  // namespace encryption_test
