// Protected tables are confidential: their files are encrypted, read by no tool without a
// password, opened by each of their passwords with its rights; tables protected by an earlier
// build open as they did and are encrypted by their next restructure.
#include <fstream>
#include <iterator>

#include "../src/cryptvfs.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace encryption_test {

std::string FileBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Encryption : public ZqeDir {
 protected:
  // VAULT.DB: master password "Sesame1", an auxiliary read-only password "Peek22", one record.
  void MakeVault() {
    std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 20)};
    std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
    ZqeSecDesc aux;
    std::memset(&aux, 0, sizeof aux);
    std::strcpy(aux.password, "Peek22");
    aux.tableRights = 1;
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "VAULT.DB");
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Sesame1");
    b.protect = 1;
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = 1;
    b.indexes = ix.data();
    b.secCount = 1;
    b.secs = &aux;
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
    ASSERT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
    hZqeCur c = Open("VAULT.DB");
    ASSERT_NE(c, 0u);
    Rec r(c);
    r.Put<LONG>(1, 7);
    r.PutText(2, "Confidential42");
    EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
    ZqeCloseCursor(&c);
    ZqeDropPassword(nullptr);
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
    std::string log = FileBytesOf(path + "-wal");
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
    std::string bytes = FileBytesOf(file);
    for (const char* text : {"Confidential42", "zqe_security", "CREATE TABLE", "Sesame1", "Peek22"})
      EXPECT_EQ(bytes.find(text), std::string::npos) << file << " holds " << text;
  }
  EXPECT_TRUE(zqe::IsEncryptedFile(path));
  std::vector<zqe::KeySlot> slots;
  ASSERT_TRUE(zqe::ReadKeySlots(path, slots));
  EXPECT_EQ(slots.size(), 2u) << "a slot per password";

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
    std::string bytes = FileBytesOf(path);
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

TEST_F(Encryption, ATableOfTheEarlierBuildOpensAndIsEncryptedByItsRestructure) {
  // Protected by the i386 build: a plain SQLite file with PBKDF2 hashes, password "Fixture1".
  std::string path = dir + "/SECRET.DB";
  std::ofstream(path, std::ios::binary) << FileBytesOf(std::string(std::getenv("VR_TEST_DATA")) + "/SECRET.DB");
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
  std::vector<zqe::KeySlot> slots;
  ASSERT_TRUE(zqe::ReadKeySlots(path, slots));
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

TEST_F(Encryption, NewPasswordsAreHashedWithTheStandardWorkFactor) {
  // The test suites ask for the least work; a program without that setting gets Argon2id
  // over 64 MiB with two passes.
  std::string weak =
      std::getenv("VANDREL_TEST_WEAK_TABLE_PASSWORDS") ? std::getenv("VANDREL_TEST_WEAK_TABLE_PASSWORDS") : "";
  unsetenv("VANDREL_TEST_WEAK_TABLE_PASSWORDS");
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
  if (!weak.empty()) setenv("VANDREL_TEST_WEAK_TABLE_PASSWORDS", weak.c_str(), 1);
  ASSERT_EQ(made, ZQE_OK);
  std::vector<zqe::KeySlot> slots;
  ASSERT_TRUE(zqe::ReadKeySlots(dir + "/STRONG.DB", slots));
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].kdf, 1u);
  EXPECT_EQ(slots[0].ops, 2u);
  EXPECT_EQ(slots[0].mem, uint64_t(64) << 20);
  DWORD rights = 0;
  ASSERT_EQ(RightsWith("STRONG.DB", "Strong1", 0, &rights), ZQE_OK);
  EXPECT_EQ(rights, 31u);
}
}  // namespace encryption_test
