// The create statement's clauses (LIKE, STRUCT, VERSIONLEVEL, LANGUAGEDRIVER) from Kelscript source,
// compiled and run.
#include <unistd.h>

#include <algorithm>

#include "dbscript.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace {

class CreateScriptTest : public DbObjectTest {
 protected:
  // SRC: Id (the key), Name A20, Amount N. FSTRUCT: a field-structure table (name, type, size,
  // decimals, key mark) of Code A8 (key), Qty S and Price N. BADSTRUCT: a row whose type is
  // no type.
  void SetUp() override {
    DbObjectTest::SetUp();
    Create("SRC", 2);
    using testsupport::ZqeField;
    const std::vector<ZqeFieldDesc> structure{ZqeField("Field Name", ZQE_FLD_ALPHA, 31), ZqeField("Type", ZQE_FLD_ALPHA, 31),
                                              ZqeField("Size", ZQE_FLD_SHORT), ZqeField("Dec", ZQE_FLD_SHORT),
                                              ZqeField("Key", ZQE_FLD_ALPHA, 1)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "FSTRUCT", structure, {},
                                                {{"Code", "A", "8", "", "*"}, {"Qty", "S", "", "", ""},
                                                 {"Price", "N", "", "", ""}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "BADSTRUCT", structure, {},
                                                {{"Code", "A", "8", "", ""}, {"Odd", "NoSuchType", "", "", ""}}));
  }
};

// LIKE copies the source's fields in order, from a table name, a Table or an open TCursor;
// clauses after it change the copy. A closed TCursor fails the create with 35095.
TEST_F(CreateScriptTest, LikeCopiesTheFieldsOfAnotherTable) {
  DbScript s(
      "proc byName(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create name like \"SRC\" with \"Extra\" : \"A5\" key \"Id\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  if tc.nFields() <> 4 or tc.nKeyFields() <> 1 then return -2 endIf\r\n"
      "  if tc.fieldName(2) <> \"Name\" or tc.fieldType(3) <> \"Numeric\" then return -3 endIf\r\n"
      "  if tc.fieldName(4) <> \"Extra\" then return -4 endIf\r\n"
      "  return tc.nRecords()\r\n"
      "endProc\r\n"
      "proc byTable(name String) LongInt\r\n"
      "  var t Table src Table tc TCursor endVar\r\n"
      "  src.attach(\"SRC\")\r\n"
      "  t = create name like src without \"Amount\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  return tc.nFields()\r\n"
      "endProc\r\n"
      "proc byCursor(name String) LongInt\r\n"
      "  var t Table src TCursor tc TCursor endVar\r\n"
      "  src.open(\"SRC\")\r\n"
      "  t = create name like src where \"Name\" is \"Label\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  if tc.fieldName(2) <> \"Label\" then return -2 endIf\r\n"
      "  return tc.nFields()\r\n"
      "endProc\r\n"
      "proc closed(name String) LongInt\r\n"
      "  var t Table src TCursor endVar\r\n"
      "  t = create name like src endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_COMPILE_OR_SKIP(s);
  EXPECT_EQ(0, s.run("BYNAME", "COPY1"));
  EXPECT_EQ(2, s.run("BYTABLE", "COPY2"));
  EXPECT_EQ(3, s.run("BYCURSOR", "COPY3"));
  DWORD failure = 0;
  s.run("CLOSED", "COPY4", &failure);  // the failed create may end the procedure
  const std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(keldb::kCursorNotOpen)));
  EXPECT_NE(0, access((hostRoot + "/work/COPY4.DB").c_str(), F_OK));
}

// STRUCT adds one field per record of a field-structure table, its key marks making the
// primary key; a record that gives no field fails the create with 35113 and creates nothing.
TEST_F(CreateScriptTest, StructBuildsTheFieldsFromAStructureTable) {
  DbScript s(
      "proc good(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create name struct \"FSTRUCT\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  if tc.nFields() <> 3 or tc.nKeyFields() <> 1 then return -2 endIf\r\n"
      "  if tc.fieldName(1) <> \"Code\" or tc.fieldType(1) <> \"Alpha\" then return -3 endIf\r\n"
      "  if tc.fieldType(2) <> \"Short\" or tc.fieldType(3) <> \"Numeric\" then return -4 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc viaCursor(name String) LongInt\r\n"
      "  var t Table st TCursor tc TCursor endVar\r\n"
      "  st.open(\"FSTRUCT\")\r\n"
      "  t = create name struct st with \"More\" : \"A3\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  return tc.nFields()\r\n"
      "endProc\r\n"
      "proc bad(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name struct \"BADSTRUCT\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_COMPILE_OR_SKIP(s);
  EXPECT_EQ(1, s.run("GOOD", "FROMS1"));
  EXPECT_EQ(4, s.run("VIACURSOR", "FROMS2"));
  DWORD failure = 0;
  s.run("BAD", "FROMS3", &failure);  // the failed create may end the procedure
  const std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(keldb::kBadFieldType)));
  EXPECT_NE(0, access((hostRoot + "/work/FROMS3.DB").c_str(), F_OK));
}

// fieldSize and fieldUnits2 give a field's size and decimals: texts, bytes and memos keep their
// size, the fixed-size types of a native table (Number, Short, Date) have none, and a native table
// has no decimals. A name that is no field answers 0 with 35156.
TEST_F(CreateScriptTest, FieldSizeAndDecimalsOfTheCreatedFields) {
  DbScript s(
      "proc make(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"Name\" : \"A20\", \"Qty\" : \"S\", \"Amount\" : \"N\", \"Born\" : \"D\",\r\n"
      "    \"Notes\" : \"M10\", \"Raw\" : \"Y6\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc units(field String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SIZES\") then return -1 endIf\r\n"
      "  return tc.fieldSize(field) * 100 + tc.fieldUnits2(field)\r\n"
      "endProc\r\n"
      "proc byNumber(field String) LongInt\r\n"
      "  var tc TCursor n SmallInt endVar\r\n"
      "  if not tc.open(\"SIZES\") then return -1 endIf\r\n"
      "  n = SmallInt(field)\r\n"
      "  return tc.fieldSize(n)\r\n"
      "endProc\r\n");
  DBSCRIPT_COMPILE_OR_SKIP(s);
  ASSERT_EQ(1, s.run("MAKE", "SIZES"));
  const struct {
    const char* field;
    long sizeAndDecimals;
  } cases[] = {{"Name", 2000}, {"Qty", 0}, {"Amount", 0}, {"Born", 0}, {"Notes", 1000}, {"Raw", 600}};
  for (const auto& c : cases) EXPECT_EQ(c.sizeAndDecimals, s.run("UNITS", c.field)) << c.field;
  EXPECT_EQ(20, s.run("BYNUMBER", "1"));
  EXPECT_EQ(6, s.run("BYNUMBER", "6"));
  EXPECT_EQ(0, s.run("UNITS", "Nope"));
  const std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(35156)));
}

// LANGUAGEDRIVER gives the new table its language driver; an unknown driver fails the create
// and makes no table.
TEST_F(CreateScriptTest, LanguageDriverChoosesTheTablesDriver) {
  DbScript s(
      "proc make(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name languagedriver \"ascii\" with \"Name\" : \"A10\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc unknown(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name languagedriver \"NoSuchDriver\" with \"Name\" : \"A10\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_COMPILE_OR_SKIP(s);
  ASSERT_EQ(1, s.run("MAKE", "LD1"));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "LD1", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
  ZqeCloseCursor(&c);
  EXPECT_STRCASEEQ("ascii", p.langDriver);
  clearStack();
  DWORD failure = 0;
  s.run("UNKNOWN", "LD2", &failure);  // the failed create may end the procedure
  const std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(ZQE_LDNOTFOUND)));
  EXPECT_NE(0, access((hostRoot + "/work/LD2.DB").c_str(), F_OK));
}

}  // namespace
}  // namespace keldbtest
