// The create statement's clauses (LIKE, STRUCT, INDEXSTRUCT, REFINTSTRUCT, SECSTRUCT, VERSIONLEVEL,
// LANGUAGEDRIVER) from Kelscript source, compiled and run.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "dbscript.h"
#include "testsupport/zqetables.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "win32/registry.h"

namespace keldbtest {
namespace createscript_test {

class CreateScriptTest : public DbObjectTest {
 protected:
  // SRC: Id (the key), Name A20, Amount N. FSTRUCT: a field-structure table (name, type, size,
  // decimals, key mark) of Code A8 (key), Qty S and Price N. BADSTRUCT: a row whose type is
  // no type.
  void SetUp() override {
    DbObjectTest::SetUp();
    Create("SRC", 2);
    using testsupport::ZqeField;
    const std::vector<ZqeFieldDesc> structure{ZqeField("Field Name", ZQE_FLD_ALPHA, 31),
                                              ZqeField("Type", ZQE_FLD_ALPHA, 31), ZqeField("Size", ZQE_FLD_SHORT),
                                              ZqeField("Dec", ZQE_FLD_SHORT), ZqeField("Key", ZQE_FLD_ALPHA, 1)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                          db, "FSTRUCT", structure, {},
                          {{"Code", "A", "8", "", "*"}, {"Qty", "S", "", "", ""}, {"Price", "N", "", "", ""}}));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "BADSTRUCT", structure, {},
                                                {{"Code", "A", "8", "", ""}, {"Odd", "NoSuchType", "", "", ""}}));
  }
  // The run time's master-password setting for protected tables ("" when it is not set).
  static constexpr const char* kSettingKey = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Configuration";
  std::string MasterSetting() {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
    char text[64] = {};
    DWORD type = 0, length = sizeof text - 1;
    LONG rc = RegQueryValueExA(k, "defaultTablePassword", nullptr, &type, reinterpret_cast<BYTE*>(text), &length);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? std::string(text) : std::string();
  }
  // Sets the setting (nullptr: removes it).
  bool SetMasterSetting(const char* value) {
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
      return false;
    if (value)
      RegSetValueExA(k, "defaultTablePassword", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     DWORD(std::strlen(value) + 1));
    else
      RegDeleteValueA(k, "defaultTablePassword");
    RegCloseKey(k);
    return true;
  }
  // Whether the table opens with every table right with the password alone.
  bool opensWithAllRights(const char* table, const std::string& password) {
    ZqeDropPassword(nullptr);
    EXPECT_EQ(ZQE_OK, ZqeAddPassword(password.c_str()));
    hZqeCur cur = 0;
    ZqeResult r = ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &cur);
    ZqeCursorProps p{};
    if (r == ZQE_OK) EXPECT_EQ(ZQE_OK, ZqeGetCursorProps(cur, &p));
    if (cur) ZqeCloseCursor(&cur);
    ZqeDropPassword(nullptr);
    return r == ZQE_OK && (p.rights & 0x1F) == 31;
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
  DBSCRIPT_ASSERT_COMPILED(s);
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
  DBSCRIPT_ASSERT_COMPILED(s);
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
  DBSCRIPT_ASSERT_COMPILED(s);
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
  DBSCRIPT_ASSERT_COMPILED(s);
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

// ---- The index, referential-integrity and security structures ----------------------------------

using testsupport::ZqeField;

// A member of a packed engine record, by value (a reference to it would be misaligned).
template <class T>
T V(T value) {
  return value;
}

// The columns of the structure tables, as the structure enumerations write them.
std::vector<ZqeFieldDesc> IndexColumns() {
  return {ZqeField("infoHeader", ZQE_FLD_ALPHA, 1),
          ZqeField("szName", ZQE_FLD_ALPHA, 255),
          ZqeField("szTagName", ZQE_FLD_ALPHA, 31),
          ZqeField("szFormat", ZQE_FLD_ALPHA, 31),
          ZqeField("bPrimary", ZQE_FLD_ALPHA, 1),
          ZqeField("bUnique", ZQE_FLD_ALPHA, 1),
          ZqeField("bDescending", ZQE_FLD_ALPHA, 1),
          ZqeField("bMaintained", ZQE_FLD_ALPHA, 1),
          ZqeField("bCaseInsensitive", ZQE_FLD_ALPHA, 1),
          ZqeField("bSubset", ZQE_FLD_ALPHA, 1),
          ZqeField("bExpIdx", ZQE_FLD_ALPHA, 1),
          ZqeField("iKeyExpType", ZQE_FLD_NUMBER),
          ZqeField("szKeyExp", ZQE_FLD_ALPHA, 220),
          ZqeField("szKeyCond", ZQE_FLD_ALPHA, 220),
          ZqeField("FieldNo", ZQE_FLD_NUMBER),
          ZqeField("FieldName", ZQE_FLD_ALPHA, 31),
          ZqeField("bDescendingField", ZQE_FLD_ALPHA, 1),
          ZqeField("iIndexId", ZQE_FLD_NUMBER)};
}
std::vector<ZqeFieldDesc> RefIntColumns() {
  return {ZqeField("infoHeader", ZQE_FLD_ALPHA, 1),   ZqeField("RefName", ZQE_FLD_ALPHA, 31),
          ZqeField("OtherTable", ZQE_FLD_ALPHA, 255), ZqeField("Slave", ZQE_FLD_ALPHA, 1),
          ZqeField("Modify", ZQE_FLD_ALPHA, 1),       ZqeField("Delete", ZQE_FLD_ALPHA, 1),
          ZqeField("FieldNo", ZQE_FLD_NUMBER),        ZqeField("aiThisTabField", ZQE_FLD_ALPHA, 31),
          ZqeField("OtherFieldNo", ZQE_FLD_NUMBER),   ZqeField("aiOthTabField", ZQE_FLD_ALPHA, 31),
          ZqeField("iRintNum", ZQE_FLD_NUMBER)};
}
std::vector<ZqeFieldDesc> SecColumns() {
  return {ZqeField("infoHeader", ZQE_FLD_ALPHA, 1),  ZqeField("iSecNum", ZQE_FLD_NUMBER),
          ZqeField("eprvTable", ZQE_FLD_NUMBER),     ZqeField("eprvTableSym", ZQE_FLD_ALPHA, 10),
          ZqeField("iFamRights", ZQE_FLD_NUMBER),    ZqeField("iFamRightsSym", ZQE_FLD_ALPHA, 10),
          ZqeField("szPassword", ZQE_FLD_ALPHA, 31), ZqeField("fldNum", ZQE_FLD_NUMBER),
          ZqeField("aprvFld", ZQE_FLD_NUMBER),       ZqeField("aprvFldSym", ZQE_FLD_ALPHA, 10)};
}

// An index-structure row: header mark, name, the flags primary, unique, descending and
// case-insensitive ("Y" or ""), the key field's number and name and its descending mark.
std::vector<std::string> IndexRow(const char* header, const char* name, const char* primary, const char* unique,
                                  const char* descending, const char* noCase, const char* fieldNo,
                                  const char* fieldName, const char* descField) {
  const bool head = std::strcmp(header, "Y") == 0;
  return {header, name, "", "", primary, unique,  descending, head ? "Y" : "", noCase,
          "",     "",   "", "", "",      fieldNo, fieldName,  descField,       head ? "1" : ""};
}

// The records of an engine list (indexes, rules or passwords) of a table.
template <class T>
std::vector<T> EngineList(hZqeDb db, ZqeResult (*open)(hZqeDb, const char*, const char*, hZqeCur*), const char* table) {
  std::vector<T> out;
  hZqeCur list = 0;
  EXPECT_EQ(ZQE_OK, open(db, table, nullptr, &list)) << table;
  if (!list) return out;
  T rec;
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&rec), nullptr) == ZQE_OK) out.push_back(rec);
  ZqeCloseCursor(&list);
  return out;
}

bool Contains(const std::vector<DWORD>& codes, DWORD code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// INDEXSTRUCT builds the indexes of an index-structure table: the primary index, a unique
// case-insensitive one and a composite one with a descending field; KEY joins the fields it names
// to the primary index; WITHOUT after it renumbers the keys and drops an index left without a
// field; an empty structure table adds nothing.
TEST_F(CreateScriptTest, IndexStructBuildsTheIndexes) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ISTRUCT", IndexColumns(), {},
                                              {IndexRow("Y", "", "Y", "Y", "", "", "1", "Code", ""),
                                               IndexRow("Y", "ByName", "", "Y", "", "Y", "2", "Name", ""),
                                               IndexRow("Y", "ByQtyPrice", "", "", "Y", "", "3", "Qty", "Y"),
                                               IndexRow("N", "ByQtyPrice", "", "", "", "", "4", "Price", "N")}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ISECOND", IndexColumns(), {},
                                              {IndexRow("Y", "ByName", "", "", "", "", "2", "Name", "")}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "IEMPTY", IndexColumns(), {}));
  DbScript s(
      "proc all(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create name with \"Code\" : \"A8\", \"Name\" : \"A20\", \"Qty\" : \"S\", \"Price\" : \"N\"\r\n"
      "    indexstruct \"ISTRUCT\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  return tc.nKeyFields()\r\n"
      "endProc\r\n"
      "proc withKey(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"Code\" : \"A8\", \"Name\" : \"A20\" key \"Code\" indexstruct \"ISECOND\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc dropped(name String) LongInt\r\n"
      "  var t Table st TCursor endVar\r\n"
      "  st.open(\"ISTRUCT\")\r\n"
      "  t = create name with \"Code\" : \"A8\", \"Name\" : \"A20\", \"Qty\" : \"S\", \"Price\" : \"N\"\r\n"
      "    indexstruct st without \"Name\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc empty(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create name with \"Code\" : \"A8\" key \"Code\" indexstruct \"IEMPTY\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  return tc.nKeyFields()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("ALL", "IX1"));
  // The indexes as the engine keeps them, by name (the primary index has none).
  auto byName = [&](const char* table) {
    std::vector<ZqeIndexDesc> list = EngineList<ZqeIndexDesc>(db, ZqeOpenIndexList, table);
    std::map<std::string, ZqeIndexDesc> out;
    for (const ZqeIndexDesc& d : list) out[d.name] = d;
    EXPECT_EQ(list.size(), out.size()) << table;
    return out;
  };
  auto keys = [](const ZqeIndexDesc& d) {
    std::string out;
    for (WORD i = 0; i < d.keyFieldCount && i < 16; ++i)
      out += std::to_string(d.keyFields[i]) + (d.descFields[i] ? "d" : "") + " ";
    return out;
  };
  std::map<std::string, ZqeIndexDesc> ix = byName("IX1");
  ASSERT_EQ(3u, ix.size());
  EXPECT_EQ(1, V(ix[""].primary));
  EXPECT_EQ("1 ", keys(ix[""]));
  EXPECT_EQ(0, V(ix["ByName"].primary));
  EXPECT_EQ(1, V(ix["ByName"].unique));
  EXPECT_EQ(1, V(ix["ByName"].caseInsensitive));
  EXPECT_EQ("2 ", keys(ix["ByName"]));
  EXPECT_EQ(0, V(ix["ByQtyPrice"].unique));
  EXPECT_EQ(0, V(ix["ByQtyPrice"].caseInsensitive));
  EXPECT_EQ("3d 4 ", keys(ix["ByQtyPrice"]));

  ASSERT_EQ(1, s.run("WITHKEY", "IX2"));
  ix = byName("IX2");
  ASSERT_EQ(2u, ix.size());
  EXPECT_EQ("1 ", keys(ix[""]));
  EXPECT_EQ("2 ", keys(ix["ByName"]));

  ASSERT_EQ(1, s.run("DROPPED", "IX3"));
  ix = byName("IX3");
  ASSERT_EQ(2u, ix.size());
  EXPECT_EQ(0u, ix.count("ByName"));
  EXPECT_EQ("2d 3 ", keys(ix["ByQtyPrice"]));

  EXPECT_EQ(1, s.run("EMPTY", "IX4"));
  EXPECT_EQ(1u, byName("IX4").size());
}

// A structure that cannot be read fails the create with the message of its fault and 35081, and
// no table is made: a key field that the new table lacks (35090), an entry that does not begin
// with a header row (34833), an expression index (36001), a rule's master table that does not
// exist (its open code), a master field that the master lacks (35090), a rule that would make
// the new table a master (the engine's 9986), unknown rights (34833), a
// password longer than 31 characters (35066), rights of a field that the new table lacks (35091).
TEST_F(CreateScriptTest, BadStructureRowsFailTheCreate) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "IXNOFIELD", IndexColumns(), {},
                                              {IndexRow("Y", "ByWhat", "", "", "", "", "9", "Nope", "")}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "IXNOHEAD", IndexColumns(), {},
                                              {IndexRow("N", "ByName", "", "", "", "", "2", "Name", "")}));
  std::vector<std::string> expression = IndexRow("Y", "ByExp", "", "", "", "", "2", "Name", "");
  expression[10] = "Y";
  expression[12] = "Name + Code";
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "IXEXPR", IndexColumns(), {}, {expression}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RNOTABLE", RefIntColumns(), {},
                                              {{"Y", "R", "NOSUCH", "Y", "", "", "1", "Code", "1", "Id", "1"}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RNOFIELD", RefIntColumns(), {},
                                              {{"Y", "R", "SRC", "Y", "", "", "1", "Code", "9", "Nope", "1"}}));
  // A rule from the master's side: this table would be the master of SRC.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RMASTER", RefIntColumns(), {},
                                              {{"Y", "R", "SRC", "", "", "", "1", "Code", "1", "Id", "1"}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SBADRIGHTS", SecColumns(), {},
                                              {{"Y", "1", "", "Boss", "0", "", "reader", "1", "", "Full"}}));
  ASSERT_EQ(ZQE_OK,
            testsupport::MakeZqeTable(db, "SLONGPW", SecColumns(), {},
                                      {{"Y", "1", "", "ReadOnly", "0", "", std::string(31, 'p'), "1", "", "Full"}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SBADFIELD", SecColumns(), {},
                                              {{"Y", "1", "", "ReadOnly", "0", "", "reader", "9", "", "ReadOnly"}}));
  // The password column of SLONGPW holds 31 characters; a longer text needs a wider column.
  std::vector<ZqeFieldDesc> wide = SecColumns();
  wide[6].units1 = 40;
  ASSERT_EQ(ZQE_OK,
            testsupport::MakeZqeTable(db, "SLONGERPW", wide, {},
                                      {{"Y", "1", "", "ReadOnly", "0", "", std::string(32, 'p'), "1", "", "Full"}}));
  DbScript s(
      "proc ixBad(st String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"NEWBAD\" with \"Code\" : \"A8\", \"Name\" : \"A20\" indexstruct st endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc riBad(st String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"NEWBAD\" with \"Code\" : \"I\" refintstruct st endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc secBad(st String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"NEWBAD\" with \"Code\" : \"A8\" secstruct st endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const struct {
    const char* proc;
    const char* structure;
    DWORD code;
  } cases[] = {{"IXBAD", "IXNOFIELD", 35090},   {"IXBAD", "IXNOHEAD", 34833},
               {"IXBAD", "IXEXPR", 36001},      {"RIBAD", "RNOTABLE", ZQE_NOSUCHTABLE},
               {"RIBAD", "RNOFIELD", 35090},    {"RIBAD", "RMASTER", ZQE_INVALIDPARAM},
               {"SECBAD", "SBADRIGHTS", 34833}, {"SECBAD", "SLONGERPW", keldb::kStringTooLong},
               {"SECBAD", "SBADFIELD", 35091}};
  for (const auto& c : cases) {
    clearStack();
    DWORD failure = 0;
    s.run(c.proc, c.structure, &failure);  // the failed create may end the procedure
    const std::vector<DWORD> codes = Codes();
    EXPECT_TRUE(Contains(codes, c.code)) << c.structure;
    EXPECT_TRUE(Contains(codes, keldb::kCreateFailed)) << c.structure;
    EXPECT_NE(0, access((hostRoot + "/work/NEWBAD.DB").c_str(), F_OK)) << c.structure;
  }
  // A password of exactly 31 characters is taken.
  clearStack();
  EXPECT_EQ(1, s.run("SECBAD", "SLONGPW"));
  ZqeDropPassword(nullptr);
  // A password column of another type: the value's text as a String is the password.
  std::vector<ZqeFieldDesc> numeric = SecColumns();
  numeric[6] = ZqeField("szPassword", ZQE_FLD_NUMBER);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SNUMPW", numeric, {},
                                              {{"Y", "1", "", "ReadOnly", "0", "", "4711", "1", "", "Full"}}));
  clearStack();
  EXPECT_EQ(1, s.run("SECBAD", "SNUMPW"));
  EXPECT_EQ(std::vector<DWORD>{}, Codes());
  ZqeDropPassword(nullptr);
  ASSERT_EQ(ZQE_OK, ZqeAddPassword("4,711.00"));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "NEWBAD", "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
  EXPECT_EQ(1u, p.rights & 0x1F);
  ZqeCloseCursor(&c);
  ZqeDropPassword(nullptr);
}

// REFINTSTRUCT makes the new table a detail of a master table: the engine keeps the rule with its
// field pair, and a record whose master does not exist is refused while one whose master exists
// is written.
TEST_F(CreateScriptTest, RefIntStructLinksTheDetailToItsMaster) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RSTRUCT", RefIntColumns(), {},
                                              {{"Y", "ToSrc", "SRC", "Y", "", "", "2", "SrcId", "1", "Id", "1"}}));
  DbScript s(
      "proc make(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"OrdNo\" : \"I\", \"SrcId\" : \"I\" key \"OrdNo\" refintstruct \"RSTRUCT\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc order(src String) LongInt\r\n"
      "  var tc TCursor ok Logical endVar\r\n"
      "  if not tc.open(\"ORD1\") then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  tc.insertRecord()\r\n"
      "  tc.OrdNo = tc.nRecords() + 1\r\n"
      "  tc.SrcId = LongInt(src)\r\n"
      "  ok = tc.postRecord()\r\n"
      "  if ok then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", "ORD1"));
  const std::vector<ZqeRefIntDesc> rules = EngineList<ZqeRefIntDesc>(db, ZqeOpenRintList, "ORD1");
  ASSERT_EQ(1u, rules.size());
  EXPECT_STREQ("ToSrc", rules[0].name);
  EXPECT_EQ(1u, V(rules[0].kind));
  EXPECT_EQ(0u, V(rules[0].modifyRule));
  ASSERT_EQ(1, V(rules[0].fieldCount));
  EXPECT_EQ(2, V(rules[0].thisFields[0]));
  EXPECT_EQ(1, V(rules[0].otherFields[0]));
  EXPECT_EQ(1u, EngineList<ZqeRefIntDesc>(db, ZqeOpenRintList, "SRC").size());  // the master knows its detail
  EXPECT_EQ(1, s.run("ORDER", "2"));
  clearStack();
  DWORD failure = 0;
  EXPECT_EQ(0, s.run("ORDER", "99", &failure));
  const std::vector<DWORD> codes = Codes();
  EXPECT_TRUE(Contains(codes, ZQE_FOREIGNKEYERR)) << failure << " " << ::testing::PrintToString(codes);
}

// SECSTRUCT protects the new table with the run time's master password and gives it the
// auxiliary passwords with their table, family and field rights. No password is written in
// clear into the table's files.
TEST_F(CreateScriptTest, SecStructGivesPasswordsAndRights) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SSTRUCT", SecColumns(), {},
                                              {{"Y", "1", "1", "ReadOnly", "0", "None", "reader", "1", "1", "ReadOnly"},
                                               {"N", "", "", "", "", "", "", "2", "0", "None"},
                                               {"Y", "2", "31", "Full", "15", "Full", "clerk", "1", "31", "Full"}}));
  DbScript s(
      "proc make(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create name with \"Code\" : \"A8\", \"Salary\" : \"N\" key \"Code\" secstruct \"SSTRUCT\" endCreate\r\n"
      "  if not tc.open(t) then return -1 endIf\r\n"
      "  return tc.nFields()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(2, s.run("MAKE", "SEC1"));
  const std::vector<ZqeSecDesc> secs = EngineList<ZqeSecDesc>(db, ZqeOpenSecurityList, "SEC1");
  ASSERT_EQ(2u, secs.size());
  EXPECT_EQ(1u, V(secs[0].tableRights));
  EXPECT_EQ(0, V(secs[0].familyRights));
  EXPECT_EQ(1u, V(secs[0].fieldRights[0]));  // read only
  EXPECT_EQ(2u, V(secs[0].fieldRights[1]));  // none
  EXPECT_EQ(31u, V(secs[1].tableRights));
  EXPECT_EQ(15, V(secs[1].familyRights));
  EXPECT_EQ(0u, V(secs[1].fieldRights[0]));  // read and write
  // Without a password the table does not open; the reader's password opens it read only.
  ZqeDropPassword(nullptr);
  hZqeCur c = 0;
  EXPECT_EQ(ZQE_NOTABLERIGHTS, ZqeOpenTable(db, "SEC1", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
  ASSERT_EQ(ZQE_OK, ZqeAddPassword("reader"));
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "SEC1", "VANDREL", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &c));
  ZqeCursorProps p;
  ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
  EXPECT_EQ(1u, p.rights & 0x1F);
  ZqeCloseCursor(&c);
  ZqeDropPassword(nullptr);
  // The table's files hold no password in clear.
  DIR* dir = opendir((hostRoot + "/work").c_str());
  ASSERT_NE(nullptr, dir);
  int files = 0;
  while (dirent* e = readdir(dir)) {
    if (std::strncmp(e->d_name, "SEC1", 4) != 0) continue;
    ++files;
    std::ifstream in(hostRoot + "/work/" + e->d_name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    for (const char* pw : {"reader", "clerk", "walnut"})
      EXPECT_EQ(std::string::npos, bytes.str().find(pw)) << e->d_name << " holds " << pw;
  }
  closedir(dir);
  EXPECT_GT(files, 0);
}

// The security structure lists each auxiliary password's rights (a header row with field 1, a
// row per further field) and never the password: the column stays blank. A script that fills in
// the passwords makes from it a table with the same passwords and rights. Without every table
// right the enumeration warns 35142 and 35083 and answers false.
TEST_F(CreateScriptTest, TheSecurityStructureIsListedWithoutPasswordsAndReadsBack) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SSTRUCT", SecColumns(), {},
                                              {{"Y", "1", "1", "ReadOnly", "0", "None", "reader", "1", "1", "ReadOnly"},
                                               {"N", "", "", "", "", "", "", "2", "0", "None"},
                                               {"Y", "2", "31", "Full", "15", "Full", "clerk", "1", "31", "Full"}}));
  DbScript s(
      "proc make(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"Code\" : \"A8\", \"Salary\" : \"N\" key \"Code\" secstruct \"SSTRUCT\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc list(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SEC1\") then return -1 endIf\r\n"
      "  if not tc.enumSecStruct(name) then return 0 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc listTable(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"SEC1\")\r\n"
      "  if not t.enumSecStruct(name) then return 0 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc fill(name String) LongInt\r\n"
      "  var tc TCursor n LongInt endVar\r\n"
      "  n = 0\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  tc.edit()\r\n"
      "  scan tc :\r\n"
      "    if tc.\"infoHeader\" = \"Y\" then\r\n"
      "      if not tc.\"szPassword\".isBlank() then return -2 endIf\r\n"
      "      if tc.\"iSecNum\" = 1 then tc.\"szPassword\" = \"reader\" else tc.\"szPassword\" = \"clerk\" endIf\r\n"
      "    endIf\r\n"
      "    n = n + 1\r\n"
      "  endScan\r\n"
      "  tc.endEdit()\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc again(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"Code\" : \"A8\", \"Salary\" : \"N\" key \"Code\" secstruct \"SL\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", "SEC1"));
  ASSERT_EQ(1, s.run("LIST", "SL"));
  // Two descriptors over two fields: a header and a field row each, nothing of the passwords.
  ASSERT_EQ(1, s.run("LISTTABLE", "SLT"));
  EXPECT_EQ(4, s.run("FILL", "SLT"));
  std::vector<std::string> texts;
  for (const char* file : {"SL.DB", "SLT.DB"}) {
    std::ifstream in(hostRoot + "/work/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    texts.push_back(bytes.str());
  }
  EXPECT_EQ(std::string::npos, texts[0].find("reader"));
  EXPECT_EQ(std::string::npos, texts[0].find("clerk"));
  EXPECT_NE(std::string::npos, texts[0].find("ReadOnly"));
  ASSERT_EQ(4, s.run("FILL", "SL"));
  ASSERT_EQ(1, s.run("AGAIN", "SEC2"));
  const std::vector<ZqeSecDesc> before = EngineList<ZqeSecDesc>(db, ZqeOpenSecurityList, "SEC1");
  const std::vector<ZqeSecDesc> after = EngineList<ZqeSecDesc>(db, ZqeOpenSecurityList, "SEC2");
  ASSERT_EQ(2u, before.size());
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(V(before[i].number), V(after[i].number)) << i;
    EXPECT_EQ(V(before[i].tableRights), V(after[i].tableRights)) << i;
    EXPECT_EQ(V(before[i].familyRights), V(after[i].familyRights)) << i;
    EXPECT_STREQ(before[i].password, after[i].password) << i;
    for (int f = 0; f < 2; ++f) EXPECT_EQ(V(before[i].fieldRights[f]), V(after[i].fieldRights[f])) << i << " " << f;
  }
  // The reader's rights are not every right.
  ZqeDropPassword(nullptr);
  ASSERT_EQ(ZQE_OK, ZqeAddPassword("reader"));
  clearStack();
  EXPECT_EQ(0, s.run("LIST", "SL3"));
  const std::vector<DWORD> codes = Codes();
  EXPECT_TRUE(Contains(codes, keldb::kNoRights)) << ::testing::PrintToString(codes);
  EXPECT_TRUE(Contains(codes, 35083)) << ::testing::PrintToString(codes);
  EXPECT_NE(0, access((hostRoot + "/work/SL3.DB").c_str(), F_OK));
  ZqeDropPassword(nullptr);
}

// The master password of a protected table is the run time's setting "defaultTablePassword":
// a usable setting is taken; without one a random password is made, kept in the setting and
// the user told once where. No built-in password opens a new table.
TEST_F(CreateScriptTest, TheMasterPasswordIsTheRunTimesSetting) {
  ASSERT_EQ(ZQE_OK,
            testsupport::MakeZqeTable(db, "SSTRUCT", SecColumns(), {},
                                      {{"Y", "1", "1", "ReadOnly", "0", "None", "reader", "1", "1", "ReadOnly"}}));
  DbScript s(
      "proc make(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"Code\" : \"A8\" key \"Code\" secstruct \"SSTRUCT\" endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* table;
    const char* setting;  // nullptr: not set
    bool generated;       // a new password is made, kept and told
  } cases[] = {{"MP1", nullptr, true},
               {"MP2", "chestnut", false},
               {"MP3", "a password of more than thirty-one characters", true},
               {"MP4", "walnut", false}};  // a table of the former built-in password
  vrplat::headless::TakeMessageBoxLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    ASSERT_TRUE(SetMasterSetting(c.setting));
    ASSERT_EQ(1, s.run("MAKE", c.table));
    std::string master = MasterSetting();
    std::vector<vrplat::headless::MessageBoxRecord> told = vrplat::headless::TakeMessageBoxLog();
    if (c.generated) {
      EXPECT_EQ(24u, master.size());
      EXPECT_NE(master, "walnut");
      ASSERT_EQ(1u, told.size());
      EXPECT_NE(std::string::npos, told[0].text.find("defaultTablePassword"));
      EXPECT_EQ(std::string::npos, told[0].text.find(master)) << "the password itself is not shown";
      EXPECT_FALSE(opensWithAllRights(c.table, "walnut"));
    } else {
      EXPECT_EQ(c.setting, master);
      EXPECT_TRUE(told.empty());
    }
    EXPECT_TRUE(opensWithAllRights(c.table, master));
  }
  // The next create takes the password made before, without telling again.
  ASSERT_TRUE(SetMasterSetting(nullptr));
  ASSERT_EQ(1, s.run("MAKE", "MP5"));
  std::string first = MasterSetting();
  vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1, s.run("MAKE", "MP6"));
  EXPECT_EQ(first, MasterSetting());
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  EXPECT_TRUE(opensWithAllRights("MP6", first));
  // The registry file that keeps it is the user's alone.
  struct stat st {};
  ASSERT_EQ(0, stat((vrplat::VandrelHome() + "/registry.txt").c_str(), &st));
  EXPECT_EQ(mode_t(0600), st.st_mode & 0777);
  SetMasterSetting(nullptr);
}

// A restructure that gives a table a security structure protects it with the same master
// password as the create statement: the setting, or one made once and kept there; the
// records stay and the auxiliary password opens the table with its rights only.
TEST_F(CreateScriptTest, ARestructureWithASecurityStructureTakesTheSettingsMasterPassword) {
  ASSERT_EQ(ZQE_OK,
            testsupport::MakeZqeTable(db, "SSTRUCT", SecColumns(), {},
                                      {{"Y", "1", "1", "ReadOnly", "0", "None", "reader", "1", "1", "ReadOnly"}}));
  DbScript s(
      "proc secure(name String) LongInt\r\n"
      "  var t Table d DynArray[] AnyType endVar\r\n"
      "  if not t.attach(name) then return -1 endIf\r\n"
      "  d[\"SECSTRUCT\"] = \"SSTRUCT\"\r\n"
      "  if not t.restructure(d) then return 0 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* table;
    const char* setting;  // nullptr: not set
  } cases[] = {{"RS1", "chestnut"}, {"RS2", nullptr}};
  vrplat::headless::TakeMessageBoxLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Create(c.table, 5);
    ASSERT_TRUE(SetMasterSetting(c.setting));
    ASSERT_EQ(1, s.run("SECURE", c.table));
    const std::string master = MasterSetting();
    const std::vector<vrplat::headless::MessageBoxRecord> told = vrplat::headless::TakeMessageBoxLog();
    if (c.setting) {
      EXPECT_EQ(c.setting, master);
      EXPECT_TRUE(told.empty());
    } else {
      EXPECT_EQ(24u, master.size());
      EXPECT_EQ(1u, told.size());
    }
    EXPECT_TRUE(opensWithAllRights(c.table, master));
    EXPECT_FALSE(opensWithAllRights(c.table, "walnut"));
    EXPECT_FALSE(opensWithAllRights(c.table, "reader"));
    // Without a password the table does not open; with the master password every record is there.
    ZqeDropPassword(nullptr);
    hZqeCur cur = 0;
    EXPECT_NE(ZQE_OK, ZqeOpenTable(db, c.table, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &cur));
    if (cur) ZqeCloseCursor(&cur);
    ASSERT_EQ(ZQE_OK, ZqeAddPassword(master.c_str()));
    EXPECT_EQ(5u, Count(c.table));
    ZqeDropPassword(nullptr);
  }
  SetMasterSetting(nullptr);
}

// A request made without a name takes the first free temporary name, "$$tm0$" and then
// "$$tm1$" ... in turn, and its table goes when the request goes; a request released without a
// create deletes nothing.
TEST_F(CreateScriptTest, ARequestWithoutANameMakesATemporaryTable) {
  auto request = [](keldb::TableObj* t) {
    t->pending = new keldb::CreateRequest;
    keldb::CreateRequest::Field f;
    std::memset(&f.desc, 0, sizeof f.desc);
    ASSERT_TRUE(keldb::kelMakeFieldDesc("VANDREL", nullptr, "A", false, &f.desc, 10, 0));
    f.name = "Name";
    std::snprintf(f.desc.name, sizeof f.desc.name, "Name");
    t->pending->fields.push_back(f);
  };
  auto exists = [&](const char* file) { return access((hostRoot + "/work/" + file).c_str(), F_OK) == 0; };
  std::string name;
  ASSERT_EQ(0, keldb::kelMakeTempName(nullptr, &name));
  EXPECT_EQ("$$tm0$", name);
  auto first = std::make_unique<keldb::TableObj>(), second = std::make_unique<keldb::TableObj>(),
       third = std::make_unique<keldb::TableObj>();
  for (auto* t : {first.get(), second.get(), third.get()}) {
    ASSERT_NO_FATAL_FAILURE(request(t));
    ASSERT_EQ(0, keldb::kelCreatePending(t));
  }
  EXPECT_EQ("$$tm0$", first->pending->name);
  EXPECT_EQ("$$tm1$", second->pending->name);
  EXPECT_EQ("$$tm2$", third->pending->name);
  EXPECT_TRUE(exists("$$tm2$.DB"));
  second.reset();
  EXPECT_FALSE(exists("$$tm1$.DB"));
  EXPECT_TRUE(exists("$$tm0$.DB"));
  ASSERT_EQ(0, keldb::kelMakeTempName(nullptr, &name));
  EXPECT_EQ("$$tm1$", name);  // the first free name again
  // Released without a create: nothing is made, nothing deleted.
  auto idle = std::make_unique<keldb::TableObj>();
  ASSERT_NO_FATAL_FAILURE(request(idle.get()));
  idle.reset();
  EXPECT_TRUE(exists("$$tm0$.DB"));
  EXPECT_TRUE(exists("$$tm2$.DB"));
  first.reset();
  third.reset();
  EXPECT_FALSE(exists("$$tm0$.DB"));
  EXPECT_FALSE(exists("$$tm2$.DB"));
  EXPECT_TRUE(Codes().empty());
}

// A validity check's value texts in the record form of the field's type: the words of the day
// and of the moment, whole numbers for long integers, and the failures.
TEST_F(CreateScriptTest, CheckValuesAreReadInTheFieldsType) {
  auto bytes = [](const auto& v) {
    std::vector<BYTE> out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
  };
  const struct {
    WORD type;
    const char* text;
    int code;
    WORD present;
    std::vector<BYTE> value;
  } cases[] = {
      {ZQE_FLD_NUMBER, "1.5", 0, ZQE_VCHK_VALUE, bytes(1.5)},
      {ZQE_FLD_LONG, "12", 0, ZQE_VCHK_VALUE, bytes(LONG(12))},
      {ZQE_FLD_LONG, "12.5", 37930, ZQE_VCHK_NONE, {}},
      {ZQE_FLD_SHORT, "7", 0, ZQE_VCHK_VALUE, bytes(SHORT(7))},
      {ZQE_FLD_LOGICAL, "True", 0, ZQE_VCHK_VALUE, bytes(WORD(1))},
      {ZQE_FLD_ALPHA, "abc", 0, ZQE_VCHK_VALUE, {'a', 'b', 'c', 0}},
      {ZQE_FLD_DATE, "today", 0, ZQE_VCHK_TODAY, {}},
      {ZQE_FLD_TIME, "Now", 0, ZQE_VCHK_NOW, {}},
      {ZQE_FLD_TIMESTAMP, "TIMESTAMP", 0, ZQE_VCHK_TIMESTAMP, {}},
      {ZQE_FLD_NUMBER, "", 0, ZQE_VCHK_NONE, {}},
      {ZQE_FLD_NUMBER, "abc", 34833, ZQE_VCHK_NONE, {}},
      {ZQE_FLD_DATE, "nonsense", 34833, ZQE_VCHK_NONE, {}},
      {ZQE_FLD_BLOB, "x", 33026, ZQE_VCHK_NONE, {}},
  };
  for (const auto& c : cases) {
    WORD present = 99;
    BYTE out[256];
    std::memset(out, 0xAB, sizeof out);
    EXPECT_EQ(c.code, keldb::kelParseCheckValue(c.type, c.text, &present, out)) << c.text;
    EXPECT_EQ(c.present, present) << c.text;
    std::vector<BYTE> expected = c.value;
    expected.resize(8, 0);
    EXPECT_EQ(expected, std::vector<BYTE>(out, out + 8)) << c.text;
  }
}

// The validity columns of a field structure become the new table's checks, which the engine then
// keeps; a row whose check cannot be made fails the create and makes no table.
TEST_F(CreateScriptTest, StructGivesTheValidityChecks) {
  using testsupport::ZqeField;
  const std::vector<ZqeFieldDesc> columns{
      ZqeField("Field Name", ZQE_FLD_ALPHA, 31),    ZqeField("Type", ZQE_FLD_ALPHA, 31),
      ZqeField("Size", ZQE_FLD_SHORT),              ZqeField("Dec", ZQE_FLD_SHORT),
      ZqeField("Key", ZQE_FLD_ALPHA, 1),            ZqeField("_Required Value", ZQE_FLD_ALPHA, 1),
      ZqeField("_Min Value", ZQE_FLD_ALPHA, 255),   ZqeField("_Max Value", ZQE_FLD_ALPHA, 255),
      ZqeField("_Default Value", ZQE_FLD_ALPHA, 255), ZqeField("_Picture Value", ZQE_FLD_ALPHA, 175),
      ZqeField("_Table Lookup", ZQE_FLD_ALPHA, 255), ZqeField("_Table Lookup Type", ZQE_FLD_ALPHA, 1)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "VSTRUCT", columns, {},
                                              {{"Code", "A", "8", "", "*", "N", "", "", "", "&&&", "", ""},
                                               {"Qty", "S", "", "", "", "T", "1", "10", "", "", "", "0"},
                                               {"Born", "D", "", "", "", "", "", "", "TODAY", "", "", ""},
                                               {"Note", "A", "20", "", "", "", "", "", "", "", "", ""}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "VBADLOOKUP", columns, {},
                                              {{"Code", "A", "8", "", "", "", "", "", "", "", "SRC", "5"}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "VBADMIN", columns, {},
                                              {{"Qty", "S", "", "", "", "", "abc", "", "", "", "", ""}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "VBADLONG", columns, {},
                                              {{"Id", "I", "", "", "", "", "1.5", "", "", "", "", ""}}));
  DbScript s(
      "proc make(st String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create \"CHK\" struct st endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      );
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", "VSTRUCT"));
  const std::vector<ZqeValCheckDesc> checks = EngineList<ZqeValCheckDesc>(db, ZqeOpenVchkList, "CHK");
  ASSERT_EQ(3u, checks.size());
  EXPECT_EQ(1, V(checks[0].fieldNum));
  EXPECT_EQ(0, V(checks[0].required));
  EXPECT_STREQ("&&&", checks[0].picture);
  EXPECT_EQ(2, V(checks[1].fieldNum));
  EXPECT_EQ(1, V(checks[1].required));
  EXPECT_EQ(ZQE_VCHK_VALUE, V(checks[1].hasMin));
  EXPECT_EQ(ZQE_VCHK_VALUE, V(checks[1].hasMax));
  SHORT low = 0, high = 0;
  std::memcpy(&low, checks[1].minValue, 2);
  std::memcpy(&high, checks[1].maxValue, 2);
  EXPECT_EQ(1, low);
  EXPECT_EQ(10, high);
  EXPECT_EQ(3, V(checks[2].fieldNum));
  EXPECT_EQ(ZQE_VCHK_TODAY, V(checks[2].hasDefault));
  // The engine keeps them: a quantity above the maximum is refused.
  for (SHORT q : {SHORT(5), SHORT(20)}) {
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "CHK", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ZqeInitRecord(c, rec.data());
    const char* code = q == 5 ? "ABC" : "ABD";
    ZqePutField(c, 1, rec.data(), code);
    ZqePutField(c, 2, rec.data(), &q);
    EXPECT_EQ(q == 5 ? ZQE_OK : ZQE_MAXVALERR, ZqeInsertRecord(c, 0, rec.data())) << q;
    ZqeCloseCursor(&c);
  }
  EXPECT_EQ(1u, Count("CHK"));
  DWORD failure = 0;
  const struct {
    const char* structure;
    DWORD code;
  } bad[] = {{"VBADLOOKUP", 34833}, {"VBADMIN", 34833}, {"VBADLONG", 37930}};
  ASSERT_EQ(0, unlink((hostRoot + "/work/CHK.DB").c_str()));
  for (const auto& c : bad) {
    clearStack();
    s.run("MAKE", c.structure, &failure);
    const std::vector<DWORD> codes = Codes();
    EXPECT_TRUE(Contains(codes, c.code)) << c.structure << ::testing::PrintToString(codes);
    EXPECT_TRUE(Contains(codes, keldb::kCreateFailed)) << c.structure;
    EXPECT_NE(0, access((hostRoot + "/work/CHK.DB").c_str(), F_OK)) << c.structure;
  }
}

// addValCheck and addRefInt restructure a table that holds records with the checks or rules of a
// structure table (by name or through a TCursor); a structure table of another shape, a first
// row that starts no rule or a field that is not in the table change nothing.
TEST_F(CreateScriptTest, AddValCheckAndAddRefIntRestructureTheTable) {
  using testsupport::ZqeField;
  std::vector<ZqeFieldDesc> checkColumns, ruleColumns;
  for (int i = 1; i <= 13; ++i) checkColumns.push_back(ZqeField(("F" + std::to_string(i)).c_str(), ZQE_FLD_ALPHA, 40));
  ruleColumns.assign(checkColumns.begin(), checkColumns.begin() + 10);
  auto checkRow = [](const char* field, const char* required, const char* min, const char* max) {
    return std::vector<std::string>{field, "", "", "", "", required, min, max, "", "", "", "", ""};
  };
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "VCS", checkColumns, {},
                                              {checkRow("Amount", "Y", "0", "1000"), checkRow("Name", "", "", "")}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "VCS2", checkColumns, {}, {checkRow("Id", "Y", "", "")}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "VNOFIELD", checkColumns, {}, {checkRow("Nope", "Y", "", "")}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "DET", {ZqeField("OrdNo", ZQE_FLD_LONG), ZqeField("SrcId", ZQE_FLD_LONG)},
                                              {{"", {1}}}, {{"1", "1"}, {"2", "2"}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RCS", ruleColumns, {},
                                              {{"Y", "ToSrc", "SRC", "Y", "", "", "2", "", "1", ""}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RNOSTART", ruleColumns, {},
                                              {{"", "ToSrc", "SRC", "Y", "", "", "2", "", "1", ""}}));
  DbScript s(
      "proc checks(st String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"SRC\")\r\n"
      "  if t.addValCheck(st) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc checksByCursor(st String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t.attach(\"SRC\")\r\n"
      "  if not tc.open(st) then return -1 endIf\r\n"
      "  if t.addValCheck(tc) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc rules(st String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t.attach(\"DET\")\r\n"
      "  if t.addRefInt(st) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("CHECKS", "VCS"));
  std::vector<ZqeValCheckDesc> checks = EngineList<ZqeValCheckDesc>(db, ZqeOpenVchkList, "SRC");
  ASSERT_EQ(2u, checks.size());  // a row without values gives an empty check
  EXPECT_EQ(2, V(checks[0].fieldNum));
  EXPECT_EQ(0, V(checks[0].required));
  EXPECT_EQ(3, V(checks[1].fieldNum));
  EXPECT_EQ(1, V(checks[1].required));
  double high = 0;
  std::memcpy(&high, checks[1].maxValue, sizeof high);
  EXPECT_EQ(1000.0, high);
  EXPECT_EQ(2u, Count("SRC"));
  ASSERT_EQ(1, s.run("CHECKSBYCURSOR", "VCS2"));
  EXPECT_EQ(3u, EngineList<ZqeValCheckDesc>(db, ZqeOpenVchkList, "SRC").size());
  // Given again, a field's check is replaced.
  EXPECT_EQ(1, s.run("CHECKS", "VCS"));
  EXPECT_EQ(3u, EngineList<ZqeValCheckDesc>(db, ZqeOpenVchkList, "SRC").size());

  const struct {
    const char* proc;
    const char* args;
    DWORD code;
  } refused[] = {{"CHECKS", "RCS", 34833}, {"CHECKS", "VNOFIELD", 35090}, {"RULES", "RNOSTART", 34833},
                 {"RULES", "VCS", 34833}};
  for (const auto& c : refused) {
    clearStack();
    EXPECT_EQ(0, s.run(c.proc, c.args)) << c.args;
    const std::vector<DWORD> codes = Codes();
    EXPECT_TRUE(Contains(codes, c.code)) << c.args << ::testing::PrintToString(codes);
    EXPECT_TRUE(Contains(codes, 35074)) << c.args;
  }
  EXPECT_EQ(3u, EngineList<ZqeValCheckDesc>(db, ZqeOpenVchkList, "SRC").size());
  EXPECT_TRUE(EngineList<ZqeRefIntDesc>(db, ZqeOpenRintList, "DET").empty());

  ASSERT_EQ(1, s.run("RULES", "RCS"));
  const std::vector<ZqeRefIntDesc> rules = EngineList<ZqeRefIntDesc>(db, ZqeOpenRintList, "DET");
  ASSERT_EQ(1u, rules.size());
  EXPECT_STREQ("ToSrc", rules[0].name);
  EXPECT_EQ(1u, V(rules[0].kind));
  ASSERT_EQ(1, V(rules[0].fieldCount));
  EXPECT_EQ(2, V(rules[0].thisFields[0]));
  EXPECT_EQ(1, V(rules[0].otherFields[0]));
  EXPECT_EQ(2u, Count("DET"));
}

}  // namespace createscript_test
}  // namespace keldbtest
