// Protected tables: salted password hashes, opening with the session's passwords, rights.
#include <fstream>
#include <iterator>

#include "../src/valid.h"
#include "zqe_fixture.h"

using namespace zqetest;

namespace security_test {

// Checks the hash functions against known digests, then works on a protected table through the
// engine's calls. MakeProtected creates PRIV.DB with a master and an auxiliary password and has to
// run before TryOpen, which opens that same table. An open takes no password of its own: the
// current session's passwords decide, so the order of adding, dropping and switching sessions
// determines what each TryOpen returns. Hex turns digests into lowercase text to compare with the
// literals.
std::string Hex(const BYTE* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    // High half first: 0xba gives 11, 'b', then 10, 'a'.
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// One PBKDF2 case. len counts derived bytes, so hex has twice as many characters: 80 for a len of
// 40.
struct Vector {
  const char* pw;
  const char* salt;
  unsigned iterations;
  size_t len;
  const char* hex;
};

TEST(SecurityHash, Sha256AndPbkdf2MatchTheStandardVectors) {
  BYTE h[32];
  zqe::Sha256(reinterpret_cast<const BYTE*>("abc"), 3, h);
  EXPECT_EQ(Hex(h, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // SHA-256 appends a 0x80 byte and an 8-byte length: 56 + 9 = 65, one more than a 64-byte block
  // holds.
  std::string longMsg(56, 'a');  // the padding needs a block of its own
  zqe::Sha256(reinterpret_cast<const BYTE*>(longMsg.data()), 56, h);
  EXPECT_EQ(Hex(h, 32), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  // Lengths 64 and 40 exceed one 32-byte digest, so blocks must be joined; 40 also cuts the second
  // block to 8 bytes.
  const Vector vs[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e3"
       "0bd509112041d3a19783"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
  };
  for (auto& v : vs) {
    std::vector<BYTE> out(v.len);
    zqe::Pbkdf2Sha256(reinterpret_cast<const BYTE*>(v.pw), std::strlen(v.pw), reinterpret_cast<const BYTE*>(v.salt),
                      std::strlen(v.salt), v.iterations, out.data(), out.size());
    EXPECT_EQ(Hex(out.data(), out.size()), v.hex) << v.pw << " " << v.iterations;
  }
}

class SecurityTest : public ZqeDir {
 protected:
  // PRIV.DB: master password "Sesame1", an auxiliary read-only password "Peek22".
  void MakeProtected() {
    std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG), Fld("Note", ZQE_FLD_ALPHA, 0, 20)};
    std::vector<ZqeIndexDesc> ix = {Idx(nullptr, {1})};
    ZqeSecDesc aux;
    std::memset(&aux, 0, sizeof aux);
    std::strcpy(aux.password, "Peek22");
    // These values are read back through the security list. The second field's right stays 0 from
    // the memset.
    aux.tableRights = 1;
    aux.familyRights = 1;
    aux.fieldRights[0] = 1;
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "PRIV.DB");
    std::strcpy(b.tableType, "VANDREL");
    std::strcpy(b.password, "Sesame1");
    b.protect = 1;
    b.fieldCount = WORD(f.size());
    // The block only points at f, ix and aux, so these locals must live until ZqeCreateTable
    // returns.
    b.fields = f.data();
    b.indexCount = 1;
    b.indexes = ix.data();
    b.secCount = 1;
    b.secs = &aux;
    ASSERT_EQ(ZqeCreateTable(db, 1, &b), ZQE_OK);
  }
  // Mode 0 asks for read-write, 1 for read-only. The result is returned unasserted because
  // refusals are expected too.
  ZqeResult TryOpen(WORD mode, hZqeCur* c) {
    return ZqeOpenTable(db, "PRIV.DB", "VANDREL", nullptr, nullptr, 0, mode, 0, 0, 0, nullptr, c);
  }
};

TEST_F(SecurityTest, ProtectedTableOpensOnlyWithAPasswordOfIt) {
  MakeProtected();
  hZqeCur c = 0;
  EXPECT_EQ(TryOpen(0, &c), ZQE_NOTABLERIGHTS);
  EXPECT_EQ(c, 0u);
  // Adding succeeds even though the password fits no table; the mismatch only shows at the open.
  EXPECT_EQ(ZqeAddPassword("sesame1"), ZQE_OK);  // passwords tell case apart
  EXPECT_EQ(TryOpen(0, &c), ZQE_NOTABLERIGHTS);
  hZqeCur list = 0;
  EXPECT_EQ(ZqeOpenSecurityList(db, "PRIV.DB", nullptr, &list), ZQE_NOTABLERIGHTS);

  // The auxiliary password reads only: a read-write open is refused with the read-only code.
  EXPECT_EQ(ZqeAddPassword("Peek22"), ZQE_OK);
  EXPECT_EQ(TryOpen(0, &c), ZQE_READONLYFIELD);
  ASSERT_EQ(TryOpen(1, &c), ZQE_OK);
  EXPECT_EQ(ZqeCloseCursor(&c), ZQE_OK);

  EXPECT_EQ(ZqeAddPassword("Sesame1"), ZQE_OK);
  // The session now holds the auxiliary password as well; its read-only rights must not limit what
  // the master password grants.
  ASSERT_EQ(TryOpen(0, &c), ZQE_OK);
  Rec r(c);
  r.Put<LONG>(1, 7);
  r.PutText(2, "hidden");
  EXPECT_EQ(ZqeInsertRecord(c, 0, r.data()), ZQE_OK);
  EXPECT_EQ(ZqeCloseCursor(&c), ZQE_OK);

  // The list shows the auxiliary password's rights but no password.
  ASSERT_EQ(ZqeOpenSecurityList(db, "PRIV.DB", nullptr, &list), ZQE_OK);
  ZqeSecDesc d;
  ASSERT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr), ZQE_OK);
  DWORD tableRights = d.tableRights, field1 = d.fieldRights[0];
  char pw0 = d.password[0];
  EXPECT_EQ(tableRights, 1u);
  EXPECT_EQ(field1, 1u);
  EXPECT_EQ(pw0, 0);
  // One entry is the whole list: the master password has no row.
  EXPECT_EQ(ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&d), nullptr), ZQE_EOF);
  ZqeCloseCursor(&list);

  // Dropping the passwords closes the table again; another session has none of them.
  EXPECT_EQ(ZqeDropPassword("Nope"), ZQE_INVALIDPASSWORD);
  hZqeSes ses = 0, first = 0;
  ASSERT_EQ(ZqeGetCurrentSession(&first), ZQE_OK);
  ASSERT_EQ(ZqeNewSession("other", &ses), ZQE_OK);
  ASSERT_EQ(ZqeSelectSession(ses), ZQE_OK);
  // Same db handle as before, but the check follows the session that is current now.
  EXPECT_EQ(TryOpen(1, &c), ZQE_NOTABLERIGHTS);
  ASSERT_EQ(ZqeSelectSession(first), ZQE_OK);
  // Null drops all the session's passwords. The open below asks for read-only, which Peek22 alone
  // would have allowed.
  EXPECT_EQ(ZqeDropPassword(nullptr), ZQE_OK);
  EXPECT_EQ(TryOpen(1, &c), ZQE_NOTABLERIGHTS);
}

TEST_F(SecurityTest, TheFileHoldsNoPasswordInClear) {
  MakeProtected();
  ZqeExit();  // every connection closed, so all the file's bytes are in place
  std::ifstream in(dir + "/PRIV.DB", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An unreadable file would give an empty string, and the searches below would pass without
  // having looked at anything.
  ASSERT_GT(bytes.size(), 0u);
  // The other spellings catch a password stored after its case was changed.
  for (const char* pw : {"Sesame1", "Peek22", "SESAME1", "sesame1"}) EXPECT_EQ(bytes.find(pw), std::string::npos) << pw;
  // Nor does any file beside it.
  std::ifstream wal(dir + "/PRIV.DB-wal", std::ios::binary);
  // A missing file reads as empty and passes, so there is no size check here.
  std::string w((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
  EXPECT_EQ(w.find("Sesame1"), std::string::npos);
  // ZqeExit ended the engine, so it is started again and db gets a new handle.
  ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
  ASSERT_EQ(ZqeOpenDatabase(dosDir.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db), ZQE_OK);
}

TEST_F(SecurityTest, BadPasswordsAreRefused) {
  EXPECT_EQ(ZqeAddPassword(""), ZQE_INVALIDPASSWORD);
  EXPECT_EQ(ZqeAddPassword(nullptr), ZQE_INVALIDPASSWORD);
  EXPECT_EQ(ZqeAddPassword(std::string(40, 'x').c_str()), ZQE_INVALIDPASSWORD);
  // Protection without a master password makes no table.
  std::vector<ZqeFieldDesc> f = {Fld("Id", ZQE_FLD_LONG)};
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "NOPW.DB");
  // The memset left b.password empty, which is what makes this request invalid.
  b.protect = 1;
  b.fieldCount = 1;
  b.fields = f.data();
  EXPECT_EQ(ZqeCreateTable(db, 1, &b), ZQE_INVALIDPASSWORD);
  // The refusal must leave no file behind, not just return an error.
  EXPECT_FALSE(zqe::FileExists(dir + "/NOPW.DB"));
}

}  // namespace security_test
