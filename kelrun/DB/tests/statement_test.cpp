// The index and sort statements as the compiler calls them (start, clauses, end), and the dBASE
// rules of index names and key expressions on the names alone.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "dbfixture.h"
#include "dbscript.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace statement_test {

using namespace keldb;

constexpr unsigned B = kelClassDatabase;
enum : int {
  ixStart = 57,
  ixEnd = 58,
  ixTable = 60,
  ixName = 63,
  ixField = 66,
  ixCaseInsensitive = 74,
  soStart = 75,
  soEnd = 76,
  soSource = 79,
  soDest = 80,
  soAscending = 84,
  soDescending = 85,
};

class StatementTest : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    CreateNamed();  // ORD: Id 1..3 with Name C, B, A
  }
  // A clause with one text value (or none).
  void Clause(int number, const char* text = nullptr) {
    Val v(kelClassString), r(kelClassAnyType);
    if (text) SetText(v, text);
    std::vector<kelDatum*> args;
    if (text) args.push_back(v);
    Call(B, number, args, r);
  }
  std::string Ids(const char* table) {
    hZqeCur c = 0;
    std::string out;
    if (ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return "none";
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG id = 0;
      WORD blank = 0;
      ZqeGetField(c, 1, rec.data(), &id, &blank);
      out += (out.empty() ? "" : " ") + std::to_string(id);
    }
    ZqeCloseCursor(&c);
    return out;
  }
  // Whether ORD has an index of the name (any case).
  bool HasIndex(const char* name) {
    hZqeCur c = 0;
    if (ZqeOpenTable(db, "ORD", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return false;
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    bool found = false;
    for (WORD i = 1; i <= p.indexes; ++i) {
      ZqeIndexDesc d;
      if (ZqeGetIndexDesc(c, i, &d) == ZQE_OK && strcasecmp(d.name, name) == 0) found = true;
    }
    ZqeCloseCursor(&c);
    return found;
  }
};

// dBASE names and keys: a single unmaintained key names an .NDX file after the table; two keys
// with a tag join into NAME+DTOS(BORN); a primary index without a tag takes "KM1"; two keys
// without a tag cannot be made; a tagged single key goes into the table's own .MDX, maintained.
TEST_F(StatementTest, DbaseIndexNamesAndKeys) {
  struct Case {
    std::vector<std::pair<std::string, WORD>> fields;
    const char* name;
    const char* tag;
    bool primary;
    int result;
    const char* file;
    const char* key;
    const char* tagOut;
    int maintained;
  };
  const std::pair<std::string, WORD> name{"NAME", ZQE_FLD_ALPHA}, born{"BORN", ZQE_FLD_DATE},
      qty{"QTY", ZQE_FLD_NUMBER};
  for (const Case& k : {Case{{name}, "", "", false, 0, "orders.ndx", "NAME", "", 0},
                        Case{{name}, "BYNAME", "", false, 0, "BYNAME.ndx", "NAME", "", 0},
                        Case{{name}, "", "NT", false, 0, "orders.mdx", "NAME", "NT", 1},
                        Case{{name, born}, "", "NB", false, 0, "", "NAME+DTOS(BORN)", "NB", 0},
                        Case{{name, qty}, "", "", true, 0, "", "NAME+STR(QTY)", "KM1", 0},
                        Case{{name, born}, "", "", false, 35115, "", "", "", 0}}) {
    ZqeIndexDesc d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.name, k.name);
    std::strcpy(d.tagName, k.tag);
    d.primary = k.primary;
    EXPECT_EQ(k.result, kelPlanDbaseIndex("orders.dbf", k.fields, &d)) << k.key;
    if (k.result) continue;
    if (*k.file) EXPECT_STREQ(k.file, d.name);
    EXPECT_STREQ(k.key, d.keyExp);
    EXPECT_STREQ(k.tagOut, d.tagName);
    if (*k.file) EXPECT_EQ(k.maintained, int(d.maintained)) << k.file;
  }
  // The type a batch move or a create gives a name without one.
  char type[32] = {};
  kelDefaultTableType("orders.dbf", type, sizeof type);
  EXPECT_STREQ("DBASE", type);
  type[0] = 0;
  kelDefaultTableType("orders", type, sizeof type);
  EXPECT_STREQ("VANDREL", type);
}

// The native index statement: a case-sensitive index on one field is named after it; a
// case-insensitive one named like its field is refused (35193, then the statement's 35079).
TEST_F(StatementTest, NativeIndexStatementNamesItsIndex) {
  Clause(ixStart);
  Clause(ixTable, "ORD");
  Clause(ixField, "Name");
  Clause(ixEnd);
  EXPECT_TRUE(Codes().empty());
  EXPECT_TRUE(HasIndex("Name"));
  Clause(ixStart);
  Clause(ixTable, "ORD");
  Clause(ixName, "Id");
  Clause(ixField, "Id");
  Clause(ixCaseInsensitive);
  Clause(ixEnd);
  EXPECT_EQ((std::vector<DWORD>{35193, 35079}), Codes());
}

// The sort statement: without fields it sorts on every field ascending; with a field in either
// order; a field that is not there fails the sort with 35090 and 35114.
TEST_F(StatementTest, SortStatement) {
  Clause(soStart);
  Clause(soSource, "ORD");
  Clause(soDest, "ALL");
  Clause(soEnd);
  EXPECT_EQ("1 2 3", Ids("ALL"));
  Clause(soStart);
  Clause(soSource, "ORD");
  Clause(soDest, "BYNAME");
  Clause(soAscending, "Name");
  Clause(soEnd);
  EXPECT_EQ("3 2 1", Ids("BYNAME"));
  Clause(soStart);
  Clause(soSource, "ORD");
  Clause(soDest, "DOWN");
  Clause(soDescending, "Name");
  Clause(soEnd);
  EXPECT_EQ("1 2 3", Ids("DOWN"));
  EXPECT_TRUE(Codes().empty());
  Clause(soStart);
  Clause(soSource, "ORD");
  Clause(soDest, "NEVER");
  Clause(soAscending, "NoSuch");
  Clause(soEnd);
  const auto codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), 35090u));
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), 35114u));
  EXPECT_EQ("none", Ids("NEVER"));
}

// The index statement on a dBASE table, compiled and run over the engine: a single key names
// ORDERS.ndx beside the table; a tag over NAME and BORN goes into ORDERS.mdx as
// NAME+DTOS(BORN); a primary index without a tag is "KM1"; two keys without a tag cannot be made
// (35079) and change nothing; the same single index again warns 35206 and is made anew.
TEST_F(StatementTest, DbaseIndexStatementWritesTheIndexFiles) {
  DbScript s(
      "proc make(x String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"ORDERS.DBF\" with \"NAME\" : \"A20\", \"BORN\" : \"D\", \"QTY\" : \"N10\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc single(x String) LongInt\r\n"
      "  index \"ORDERS.DBF\" on \"NAME\" endIndex\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc tagged(x String) LongInt\r\n"
      "  index \"ORDERS.DBF\" on \"NAME\", \"BORN\" tag \"NB\" endIndex\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc keyed(x String) LongInt\r\n"
      "  index \"ORDERS.DBF\" primary on \"NAME\", \"QTY\" endIndex\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc untagged(x String) LongInt\r\n"
      "  index \"ORDERS.DBF\" on \"NAME\", \"BORN\" endIndex\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", ""));
  ASSERT_TRUE(Codes().empty());
  auto exists = [&](const char* file) { return access((hostRoot + "/work/" + file).c_str(), F_OK) == 0; };
  // The tags and keys the engine reports for ORDERS.DBF, "tag=key" joined by "; " (a key of one
  // field by its name is reported as that field's number).
  auto indexes = [&]() {
    hZqeCur c = 0;
    std::string out = "none";
    if (ZqeOpenTable(db, "ORDERS.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return out;
    out.clear();
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    for (WORD i = 1; i <= p.indexes; ++i) {
      ZqeIndexDesc d;
      std::memset(&d, 0, sizeof d);
      if (ZqeGetIndexDesc(c, i, &d) == ZQE_OK)
        out += std::string(out.empty() ? "" : "; ") + (d.tagName[0] ? d.tagName : "-") + "=" +
               (d.keyExp[0] ? std::string(d.keyExp) : "#" + std::to_string(d.keyFields[0]));
    }
    ZqeCloseCursor(&c);
    return out;
  };
  EXPECT_EQ(1, s.run("SINGLE", ""));
  EXPECT_TRUE(Codes().empty());
  EXPECT_TRUE(exists("ORDERS.ndx"));
  EXPECT_EQ("-=#1", indexes());
  EXPECT_EQ(1, s.run("TAGGED", ""));
  EXPECT_EQ(1, s.run("KEYED", ""));
  EXPECT_TRUE(Codes().empty());
  EXPECT_TRUE(exists("ORDERS.MDX"));
  const std::string all = indexes();
  EXPECT_NE(std::string::npos, all.find("NB=NAME+DTOS(BORN)")) << all;
  EXPECT_NE(std::string::npos, all.find("KM1=NAME+STR(QTY)")) << all;
  EXPECT_EQ(1, s.run("UNTAGGED", ""));
  EXPECT_EQ((std::vector<DWORD>{35079}), Codes());
  clearStack();
  EXPECT_EQ(all, indexes());
  EXPECT_EQ(1, s.run("SINGLE", ""));
  EXPECT_EQ((std::vector<DWORD>{35206}), Codes());
  EXPECT_EQ(all, indexes());
}

}  // namespace statement_test
}  // namespace keldbtest
