// The server driver tests' fixture: a private PostgreSQL server started once for the run, a
// database opened on it for each test, and the records and answers read back as text.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "testsupport/pgserver.h"
#include "pgsql.h"
#include "param_slots.h"
#include "zqe_fixture.h"

namespace pgsql_test {

using namespace zqetest;

inline pgtest::Server* gServer = nullptr;
inline bool gStarted = false;

// Parameters as the engine takes them: descriptors and 128-byte value slots.
using Params = zqetest::ParamSlots;

class PgDriver : public ::testing::Test {
 protected:
  hZqeDb db = 0;

  static void SetUpTestSuite() {
    gServer = new pgtest::Server;
    gStarted = gServer->Start();
  }
  static void TearDownTestSuite() {
    delete gServer;  // stops the server, also after failed tests
    gServer = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(gStarted) << "the tests of the server driver need a PostgreSQL server: " << gServer->error;
    // The engine's user of this program, whose name its connections carry to other users.
    const char* was = std::getenv("USER");
    savedUser = was ? was : "";
    hadUser = was != nullptr;
    setenv("USER", kTester, 1);
    ASSERT_EQ(ZqeInit(nullptr), ZQE_OK);
    ASSERT_EQ(Open(gServer->password, &db), ZQE_OK) << Context();
  }
  void TearDown() override {
    ZqeExit();
    if (hadUser)
      setenv("USER", savedUser.c_str(), 1);
    else
      unsetenv("USER");
  }
  static constexpr const char* kTester = "Vr Tester";
  std::string savedUser;
  bool hadUser = false;

  static Params ServerParams() {
    Params p;
    p.Add("SERVER NAME", gServer->socketDir);
    p.Add("PORT", std::to_string(gServer->port));
    p.Add("DATABASE NAME", "vrtest");
    p.Add("USER NAME", gServer->user);
    return p;
  }
  static ZqeResult Open(const char* password, hZqeDb* out) {
    Params p = ServerParams();
    return ZqeOpenDatabase("SRV", "PGSQL", 0, 0, password, WORD(p.descs.size()), p.descs.data(), p.block.data(), out);
  }
  // Opens the server with one parameter more than the fixture's.
  static ZqeResult OpenWith(const char* param, const char* value, hZqeDb* out) {
    Params p = ServerParams();
    p.Add(param, value);
    return ZqeOpenDatabase("SRV", "PGSQL", 0, 0, gServer->password, WORD(p.descs.size()), p.descs.data(),
                           p.block.data(), out);
  }
  static std::string Context() {
    char ctx[256] = {};
    ZqeGetErrorContext(1, ctx);
    return ctx;
  }

  ZqeResult Create(const char* name, std::vector<ZqeFieldDesc> fields, std::vector<ZqeIndexDesc> indexes = {}) {
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, name);
    std::strcpy(b.tableType, "PGSQL");
    b.fieldCount = WORD(fields.size());
    b.fields = fields.data();
    b.indexCount = WORD(indexes.size());
    b.indexes = indexes.empty() ? nullptr : indexes.data();
    return ZqeCreateTable(db, 1, &b);
  }
  hZqeCur OpenTable(const char* name, hZqeDb in = 0) {
    hZqeCur c = 0;
    EXPECT_EQ(ZqeOpenTable(in ? in : db, name, "PGSQL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), ZQE_OK)
        << name << " " << Context();
    return c;
  }
};

// The decimal text of a BCD value as the engine gives a field ("" blank or malformed), and a
// BCD of a whole number's text at the precision given: the exact digits, never a double's.
inline std::string BcdText(const ZqeBcd& b) {
  int places = b.signPlaces & 0x3F;
  std::string digits;
  for (int i = 0; i < b.precision; i++)
    digits += char('0' + ((i % 2 ? b.fraction[i / 2] : b.fraction[i / 2] >> 4) & 15));
  std::string ip = digits.substr(0, size_t(b.precision - places));
  ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size() - 1));
  std::string fp = digits.substr(size_t(b.precision - places));
  return (b.signPlaces & 0x80 ? "-" : "") + ip + (fp.empty() ? "" : "." + fp);
}
inline ZqeBcd WholeBcd(const std::string& text, int precision = 19) {
  ZqeBcd b{};
  b.precision = BYTE(precision);
  bool neg = text[0] == '-';
  std::string digits = text.substr(neg ? 1 : 0);
  digits.insert(0, size_t(precision) - digits.size(), '0');
  b.signPlaces = neg ? 0x80 : 0;
  for (int i = 0; i < precision; i++) b.fraction[i / 2] |= BYTE((digits[size_t(i)] - '0') << (i % 2 ? 0 : 4));
  return b;
}

// Every record a cursor gives, fields as text joined with "|" (blank "-"), in its order.
inline std::vector<std::string> Records(hZqeCur c) {
  std::vector<std::string> out;
  ZqeCursorProps p;
  EXPECT_EQ(ZqeGetCursorProps(c, &p), ZQE_OK);
  std::vector<ZqeFieldDesc> f(p.fields);
  EXPECT_EQ(ZqeGetFieldDescs(c, f.data()), ZQE_OK);
  Rec r(c);
  ZqeSetToBegin(c);
  while (ZqeGetNextRecord(c, 0, r.data(), nullptr) == ZQE_OK) {
    std::string line;
    for (const ZqeFieldDesc& d : f) {
      std::string v = "-";
      if (!r.IsBlank(d.fieldNum)) {
        if (d.type == ZQE_FLD_ALPHA)
          v = r.Text(d.fieldNum);
        else if (d.type == ZQE_FLD_NUMBER)
          v = std::to_string(r.Get<double>(d.fieldNum));
        else if (d.type == ZQE_FLD_SHORT)
          v = std::to_string(r.Get<SHORT>(d.fieldNum));
        else if (d.type == ZQE_FLD_BCD)
          v = BcdText(r.Get<ZqeBcd>(d.fieldNum));
        else
          v = std::to_string(r.Get<LONG>(d.fieldNum));
      }
      line += v + "|";
    }
    out.push_back(line);
  }
  return out;
}

// The answer of a statement in the database, as Records gives it; `code` what it answers.
inline std::vector<std::string> Answer(hZqeDb in, WORD lang, const std::string& text, ZqeResult code = ZQE_OK) {
  hZqeStmt s = 0;
  hZqeCur c = 0;
  std::vector<std::string> rows;
  ZqeResult r = ZQE_OK;
  if (lang == ZQE_LANG_QBE) {
    r = ZqeQryPrepare(in, ZQE_LANG_QBE, text.c_str(), 0, &s);
    if (!r) r = ZqeQryExecute(s, &c);
    ZqeQryFree(&s);
  } else {
    EXPECT_EQ(ZqeSqlAllocStmt(in, ZQE_LANG_SQL, &s), ZQE_OK);
    r = ZqeSqlPrepare(s, text.c_str());
    if (!r) r = ZqeSqlExecute(s, &c);
    ZqeSqlFreeStmt(s);
  }
  std::string ctx;
  for (WORD k : {1, 3, 4}) {
    char part[256] = {};
    ZqeGetErrorContext(k, part);
    ctx += std::string(" ") + part;
  }
  EXPECT_EQ(r, code) << text << ctx;
  if (c) {
    rows = Records(c);
    ZqeCloseCursor(&c);
  }
  return rows;
}

}  // namespace pgsql_test
