// The structure enumerations of TCursor and Table: the field and index structures of a table
// written into result tables, and read back by the create statement into an equal table.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "dbscript.h"
#include "testsupport/zqetables.h"

namespace keldbtest {
namespace enumstruct_test {

using testsupport::ZqeField;

// A table of the working folder opened through the engine for reading, with its properties and
// field descriptors; closed with the scope (c is 0 when it did not open).
struct Opened {
  hZqeCur c = 0;
  ZqeCursorProps p{};
  std::vector<ZqeFieldDesc> d;
  Opened(hZqeDb db, const char* name) {
    if (ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c)) return;
    ZqeGetCursorProps(c, &p);
    d.resize(p.fields);
    ZqeGetFieldDescs(c, d.data());
  }
  ~Opened() {
    if (c) ZqeCloseCursor(&c);
  }
};

// The create block of a native table over the fields (numbered here), nothing else set.
ZqeCreateBlock BlockOf(const char* name, std::vector<ZqeFieldDesc>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i].fieldNum = WORD(i + 1);
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::snprintf(b.tableName, sizeof b.tableName, "%s", name);
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = WORD(fields.size());
  b.fields = fields.data();
  return b;
}

class EnumStructTest : public DbObjectTest {
 protected:
  // SRC: Code A8 (the key), Name A20, Qty S, Price N; the unique case-insensitive index ByName
  // on Name, the descending index ByQtyPrice on Qty and Price, the ascending ByAll on Name, Qty
  // and Price; two records.
  void SetUp() override {
    DbObjectTest::SetUp();
    std::vector<ZqeIndexDesc> ix(4);
    for (ZqeIndexDesc& d : ix) std::memset(&d, 0, sizeof d);
    ix[0].primary = ix[0].unique = ix[0].maintained = 1;
    ix[0].keyFieldCount = 1;
    ix[0].keyFields[0] = 1;
    auto named = [](ZqeIndexDesc& d, const char* name, std::vector<WORD> keys, std::vector<WORD> desc) {
      std::strcpy(d.name, name);
      d.maintained = 1;
      d.keyFieldCount = WORD(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        d.keyFields[i] = keys[i];
        d.descFields[i] = desc[i];
      }
    };
    named(ix[1], "ByName", {2}, {0});
    ix[1].unique = ix[1].caseInsensitive = 1;
    named(ix[2], "ByQtyPrice", {3, 4}, {1, 0});
    ix[2].descending = 1;
    named(ix[3], "ByAll", {2, 3, 4}, {0, 0, 0});
    std::vector<ZqeFieldDesc> f{ZqeField("Code", ZQE_FLD_ALPHA, 8), ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                ZqeField("Qty", ZQE_FLD_SHORT), ZqeField("Price", ZQE_FLD_NUMBER)};
    ZqeCreateBlock b = BlockOf("SRC", f);
    b.indexCount = WORD(ix.size());
    b.indexes = ix.data();
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  }

  // The records of a table of the working folder, as "a|b;c|d;" (numbers as integers).
  std::string Rows(const char* name) {
    Opened t(db, name);
    if (!t.c) return "<none>";
    hZqeCur c = t.c;
    const std::vector<ZqeFieldDesc>& d = t.d;
    std::vector<BYTE> rec(t.p.recBufSize);
    std::string out;
    ZqeSetToBegin(c);
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      for (std::size_t i = 0; i < d.size(); i++) {
        BYTE v[300] = {};
        WORD blank = 0;
        ZqeGetField(c, WORD(i + 1), rec.data(), v, &blank);
        if (i) out += "|";
        if (blank) continue;
        if (d[i].type == ZQE_FLD_ALPHA) out += reinterpret_cast<char*>(v);
        if (d[i].type == ZQE_FLD_SHORT) out += std::to_string(*reinterpret_cast<SHORT*>(v));
        if (d[i].type == ZQE_FLD_NUMBER) out += std::to_string(long(*reinterpret_cast<double*>(v)));
      }
      out += ";";
    }
    return out;
  }

  // The field names of a table, as "a|b|".
  std::string Columns(const char* name) {
    Opened t(db, name);
    if (!t.c) return "<none>";
    std::string out;
    for (const ZqeFieldDesc& f : t.d) out += std::string(f.name) + "|";
    return out;
  }

  // The fields and indexes of a table as the engine keeps them, for comparing two tables.
  std::string Shape(const char* name) {
    Opened t(db, name);
    if (!t.c) return "<none>";
    std::string out;
    for (const ZqeFieldDesc& f : t.d)
      out += std::string(f.name) + ":" + std::to_string(f.type) + "/" + std::to_string(f.subType) + "/" +
             std::to_string(f.units1) + "/" + std::to_string(f.units2) + " ";
    std::map<std::string, std::string> indexes;
    for (WORD i = 1; i <= t.p.indexes; ++i) {
      ZqeIndexDesc x;
      if (ZqeGetIndexDesc(t.c, i, &x) != ZQE_OK) continue;
      std::string k = std::string(x.primary ? "P" : "") + (x.unique ? "U" : "") + (x.descending ? "D" : "") +
                      (x.caseInsensitive ? "I" : "") + (x.maintained ? "M" : "") + ":";
      for (WORD f = 0; f < x.keyFieldCount && f < 16; ++f)
        k += std::to_string(x.keyFields[f]) + (x.descFields[f] ? "d" : "") + ",";
      indexes[x.name] = k;
    }
    for (const auto& [n, keys] : indexes) out += "[" + n + " " + keys + "]";
    return out;
  }
};

const char* const kScript =
    "proc cursorForm(name String) LongInt\r\n"
    "  var tc TCursor endVar\r\n"
    "  if not tc.open(\"SRC\") then return -1 endIf\r\n"
    "  if not tc.enumFieldStruct(name + \"F\") then return -2 endIf\r\n"
    "  if not tc.enumIndexStruct(name + \"I\") then return -3 endIf\r\n"
    "  return 1\r\n"
    "endProc\r\n"
    "proc tableForm(name String) LongInt\r\n"
    "  var t Table endVar\r\n"
    "  t.attach(\"SRC\")\r\n"
    "  if not t.enumFieldStruct(name + \"F\") then return -2 endIf\r\n"
    "  if not t.enumIndexStruct(name + \"I\") then return -3 endIf\r\n"
    "  return 1\r\n"
    "endProc\r\n"
    "proc readBack(name String) LongInt\r\n"
    "  var t Table tc TCursor endVar\r\n"
    "  t = create name struct \"TF\" indexstruct \"TI\" endCreate\r\n"
    "  if not tc.open(t) then return -1 endIf\r\n"
    "  return tc.nRecords()\r\n"
    "endProc\r\n"
    "proc intoDbase(name String) LongInt\r\n"
    "  var tc TCursor endVar\r\n"
    "  tc.open(\"SRC\")\r\n"
    "  if tc.enumFieldStruct(name) then return 1 endIf\r\n"
    "  return 0\r\n"
    "endProc\r\n"
    "proc detached(name String) LongInt\r\n"
    "  var t Table endVar\r\n"
    "  t.enumFieldStruct(name)\r\n"
    "  return 1\r\n"
    "endProc\r\n"
    "proc closed(name String) LongInt\r\n"
    "  var tc TCursor endVar\r\n"
    "  tc.enumIndexStruct(name)\r\n"
    "  return 1\r\n"
    "endProc\r\n";

// The field structure has the result table's columns in order and one row per field: the key
// mark on the primary key's field, the field number last. The index structure leaves out the
// primary index without a name, writes a continuation row per further key field, and the
// descending mark per field only for a descending index over more than one field. The TCursor
// and Table forms write the same rows, and a second enumeration replaces the table.
TEST_F(EnumStructTest, FieldsAndIndexesAreWrittenAsStructureRows) {
  DbScript s(kScript);
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("CURSORFORM", "C"));
  EXPECT_EQ(
      "Field Name|Type|Size|Dec|Key|_Required Value|_Min Value|_Max Value|_Default Value|_Picture Value|"
      "_Table Lookup|_Table Lookup Type|_Invariant Field ID|",
      Columns("CF"));
  EXPECT_EQ("Code|Alpha|8|0|*||||||||1;Name|Alpha|20|0|||||||||2;Qty|Short|0|0|||||||||3;"
            "Price|Numeric|0|0|||||||||4;",
            Rows("CF"));
  EXPECT_EQ("infoHeader|szName|szTagName|szFormat|bPrimary|bUnique|bDescending|bMaintained|bCaseInsensitive|"
            "bSubset|bExpIdx|iKeyExpType|szKeyExp|szKeyCond|FieldNo|FieldName|bDescendingField|iIndexId|",
            Columns("CI"));
  EXPECT_EQ("Y|ByName||||Y||Y|Y|||0|||2|Name||1;"
            "Y|ByQtyPrice|||||Y|Y||||0|||3|Qty|Y|1;"
            "N|ByQtyPrice|||||||||||||4|Price|N|;"
            "Y|ByAll||||||Y||||0|||2|Name||1;"
            "N|ByAll|||||||||||||3|Qty||;"
            "N|ByAll|||||||||||||4|Price||;",
            Rows("CI"));
  ASSERT_EQ(1, s.run("TABLEFORM", "T"));
  EXPECT_EQ(Rows("CF"), Rows("TF"));
  EXPECT_EQ(Rows("CI"), Rows("TI"));
  ASSERT_EQ(1, s.run("TABLEFORM", "T"));
  EXPECT_EQ(Rows("CI"), Rows("TI"));
}

// The two structures read back by the create statement make a table equal to the described one.
TEST_F(EnumStructTest, TheStructuresReadBackMakeAnEqualTable) {
  DbScript s(kScript);
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("TABLEFORM", "T"));
  ASSERT_EQ(0, s.run("READBACK", "COPY"));
  EXPECT_EQ(Shape("SRC"), Shape("COPY"));
  EXPECT_NE(std::string::npos, Shape("COPY").find("[ByQtyPrice DM:3d,4,]"));
}

// A result name that would make a dBASE table logs 35137, answers false and makes nothing; a
// detached Table and a closed TCursor fail the method with their checks' codes.
TEST_F(EnumStructTest, ResultsThatCannotBeMadeFailTheEnumeration) {
  DbScript s(kScript);
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(0, s.run("INTODBASE", "FS.DBF"));
  std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), 35137u));
  EXPECT_NE(0, access((hostRoot + "/work/FS.DBF").c_str(), F_OK));
  EXPECT_NE(0, access((hostRoot + "/work/FS.dbf").c_str(), F_OK));

  const struct {
    const char* proc;
    DWORD check, context;
  } cases[] = {{"DETACHED", keldb::kTableNotAttached, keldb::kMethodFailed},
               {"CLOSED", keldb::kCursorNotOpen, keldb::kCtxTCursor}};
  for (const auto& c : cases) {
    DWORD failure = 0;
    EXPECT_EQ(-1000, s.run(c.proc, "NEVER", &failure)) << c.proc;
    codes = Codes();
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), c.check)) << c.proc;
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), c.context)) << c.proc;
    EXPECT_NE(0, access((hostRoot + "/work/NEVER.DB").c_str(), F_OK)) << c.proc;
  }
}

// The referential-integrity structure of a detail names its rule, the master table, the flags
// and each field pair with the names on both sides; the master lists the same rule without the
// detail's mark. Read back by the create statement, it links a new detail to the same master the
// same way.
TEST_F(EnumStructTest, RulesAreWrittenAndReadBack) {
  const std::vector<ZqeFieldDesc> columns{
      ZqeField("infoHeader", ZQE_FLD_ALPHA, 1),   ZqeField("RefName", ZQE_FLD_ALPHA, 31),
      ZqeField("OtherTable", ZQE_FLD_ALPHA, 255), ZqeField("Slave", ZQE_FLD_ALPHA, 1),
      ZqeField("Modify", ZQE_FLD_ALPHA, 1),       ZqeField("Delete", ZQE_FLD_ALPHA, 1),
      ZqeField("FieldNo", ZQE_FLD_NUMBER),        ZqeField("aiThisTabField", ZQE_FLD_ALPHA, 31),
      ZqeField("OtherFieldNo", ZQE_FLD_NUMBER),   ZqeField("aiOthTabField", ZQE_FLD_ALPHA, 31)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RSTRUCT", columns, {},
                                              {{"Y", "ToSrc", "SRC", "Y", "", "Y", "2", "SrcCode", "1", "Code"}}));
  DbScript s(
      "proc make(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"OrdNo\" : \"I\", \"SrcCode\" : \"A8\" key \"OrdNo\" refintstruct \"RSTRUCT\"\r\n"
      "    endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc rules(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(name) then return -1 endIf\r\n"
      "  if not tc.enumRefIntStruct(name + \"R\") then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc again(name String) LongInt\r\n"
      "  var t Table endVar\r\n"
      "  t = create name with \"OrdNo\" : \"I\", \"SrcCode\" : \"A8\" key \"OrdNo\" refintstruct \"DETR\"\r\n"
      "    endCreate\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("MAKE", "DET"));
  ASSERT_EQ(1, s.run("RULES", "DET"));
  ASSERT_EQ(1, s.run("RULES", "SRC"));
  // The other table is written as the engine names it (its path, with or without extension):
  // compared on its name.
  auto otherTableOut = [](std::string rows, const char* named) {
    const std::size_t from = rows.find('|', rows.find('|') + 1) + 1, to = rows.find('|', from);
    const std::string other = rows.substr(from, to - from);
    EXPECT_EQ(0u, other.compare(other.rfind('\\') + 1, std::strlen(named), named)) << rows;
    return rows.erase(from, to - from);
  };
  EXPECT_EQ("Y|ToSrc||Y||Y|2|SrcCode|1|Code|1;", otherTableOut(Rows("DETR"), "SRC"));
  EXPECT_EQ("Y|ToSrc||||Y|1|Code|2|SrcCode|1;", otherTableOut(Rows("SRCR"), "DET"));
  ASSERT_EQ(1, s.run("AGAIN", "DET2"));
  hZqeCur list = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenRintList(db, "DET2", nullptr, &list));
  ZqeRefIntDesc q;
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&q), nullptr));
  ZqeCloseCursor(&list);
  EXPECT_STREQ("ToSrc", q.name);
  EXPECT_EQ(1u, DWORD(q.kind));
  EXPECT_EQ(1u, DWORD(q.deleteRule));
  EXPECT_EQ(0u, DWORD(q.modifyRule));
  EXPECT_EQ(1, WORD(q.fieldCount));
  EXPECT_EQ(2, WORD(q.thisFields[0]));
  EXPECT_EQ(1, WORD(q.otherFields[0]));
}

// The properties of an open table: sixteen rows, each with the table's name, in the order of
// the list; the open and share modes as words. The open databases: one row per open alias.
TEST_F(EnumStructTest, PropertiesAndOpenDatabasesAreListed) {
  DbScript s(
      "proc props(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SRC\") then return -1 endIf\r\n"
      "  if not tc.enumTableProperties(name) then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc open(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SRC\") then return -1 endIf\r\n"
      "  if not enumOpenDatabases(name) then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("PROPS", "PR"));
  std::string rows = Rows("PR");
  const std::string table = rows.substr(0, rows.find('|'));
  EXPECT_NE(std::string::npos, table.find("SRC")) << rows;
  std::string properties;
  for (std::size_t at = 0; (at = rows.find(table + "|", at)) != std::string::npos; at += table.size())
    properties += rows.substr(at + table.size() + 1, rows.find(';', at) - at - table.size() - 1) + ";";
  const std::string head = "Name|" + table + ";Type|VANDREL;FieldCount|4;LogicalRecordSize|";
  EXPECT_EQ(head, properties.substr(0, head.size()));
  for (const char* row : {"IndexCount|4;", "ValCheckCount|0;", "ReferentialCheckCount|0;", "StableBookMarks|",
                          "TableLevel|", "FilterCount|0;", "OpenMode|ReadWrite;", "ShareMode|Shared;"})
    EXPECT_NE(std::string::npos, properties.find(row)) << row << " in " << properties;
  EXPECT_EQ(16, std::count(properties.begin(), properties.end(), ';'));
  EXPECT_EQ(0u, properties.rfind("ShareMode|Shared;") + 17 - properties.size());

  ASSERT_EQ(1, s.run("OPEN", "OD"));
  EXPECT_EQ("DBName|DBType|ShareMode|OpenMode|", Columns("OD"));
  EXPECT_EQ("WORK|STANDARD|Shared|ReadWrite;", Rows("OD"));
}

// The family of a table into a DynArray, emptied first: its file as "Table", and for a dBASE
// table its index and memo files. A Database that is not open warns 35098 and answers false.
TEST_F(EnumStructTest, FamiliesAreListedIntoADynArray) {
  DbScript s(
      "proc family(name String) LongInt\r\n"
      "  var d DynArray[] String endVar\r\n"
      "  d[\"stale\"] = \"x\"\r\n"
      "  if not enumFamily(d, name) then return -1 endIf\r\n"
      "  if d.contains(\"stale\") then return -2 endIf\r\n"
      "  if not d.contains(\"SRC.DB\") then return -3 endIf\r\n"
      "  if d[\"SRC.DB\"] <> \"Table\" then return -4 endIf\r\n"
      "  return d.size()\r\n"
      "endProc\r\n"
      "proc dbase(name String) LongInt\r\n"
      "  var d DynArray[] String t Table endVar\r\n"
      "  t = create \"FAM.DBF\" with \"NAME\" : \"A10\", \"NOTE\" : \"M10\" key \"NAME\" endCreate\r\n"
      "  if not enumFamily(d, name) then return -1 endIf\r\n"
      "  if d[\"FAM.DBF\"] <> \"Table\" then return -2 endIf\r\n"
      "  if d[\"FAM.MDX\"] <> \"Index\" then return -3 endIf\r\n"
      "  if d[\"FAM.DBT\"] <> \"Blobfile\" then return -4 endIf\r\n"
      "  return d.size()\r\n"
      "endProc\r\n"
      "proc closed(name String) LongInt\r\n"
      "  var d DynArray[] String db Database endVar\r\n"
      "  if db.enumFamily(d, name) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(1, s.run("FAMILY", "SRC"));
  // A dBASE table's family: the table, its production index and its memo file.
  EXPECT_EQ(3, s.run("DBASE", "FAM.DBF"));
  EXPECT_EQ(0, s.run("CLOSED", "SRC"));
  const std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(keldb::kDbNotOpen)));
}

// The lists of the engine and the session into result tables with their columns: the users of
// the engine (also into an Array, the same number), the locks on a table (its open and a record
// lock), the session's aliases with their parameters, and the tables of a database
// (the table form and the Array form). An unknown alias leaves an empty parameter table and
// warns 37376 then 35083; a database name with a colon that names no alias answers false and
// makes nothing.
TEST_F(EnumStructTest, UsersLocksAliasesAndTablesAreListed) {
  DbScript s(
      "proc users(name String) LongInt\r\n"
      "  var a Array[] String n LongInt endVar\r\n"
      "  a.addLast(\"stale\")\r\n"
      "  n = enumUsers(name)\r\n"
      "  if enumUsers(a) <> n then return -1 endIf\r\n"
      "  if a.size() <> n then return -2 endIf\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc locks(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"ITEMS\") then return -1 endIf\r\n"
      "  tc.home()\r\n"
      "  tc.nextRecord()\r\n"
      "  tc.edit()\r\n"
      "  if not tc.lockRecord() then return -3 endIf\r\n"
      "  return tc.enumLocks(name)\r\n"
      "endProc\r\n"
      "proc aliases(name String) LongInt\r\n"
      "  var a Array[] String endVar\r\n"
      "  if not enumAliasNames(name) then return -1 endIf\r\n"
      "  if not enumAliasNames(name + \"2\", name + \"P\") then return -2 endIf\r\n"
      "  if not enumAliasNames(a) then return -3 endIf\r\n"
      "  if a.indexOf(\"WORK\") = 0 then return -4 endIf\r\n"
      "  return a.size()\r\n"
      "endProc\r\n"
      "proc login(name String) LongInt\r\n"
      "  if enumAliasLoginInfo(name, \"NOSUCH\") then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc tables(name String) LongInt\r\n"
      "  var a Array[] String n LongInt endVar\r\n"
      "  if not enumDatabaseTables(name, \":WORK:\", \"*.db\") then return -1 endIf\r\n"
      "  if not enumDatabaseTables(a, \":WORK:\", \"*.db\") then return -2 endIf\r\n"
      "  if a.indexOf(\"SRC.DB\") = 0 then return -3 endIf\r\n"
      "  n = a.size()\r\n"
      "  if enumDatabaseTables(name + \"X\", \":NOSUCH:\", \"*.db\") then return -4 endIf\r\n"
      "  if enumDatabaseTables(a, \":NOSUCH:\", \"*.db\") then return -5 endIf\r\n"
      "  if a.size() <> 0 then return -6 endIf\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  Create("ITEMS", 3);
  const int users = s.run("USERS", "US");
  EXPECT_GE(users, 1);
  EXPECT_EQ("UserName|NetSession|ProductClass|SerialNumber|", Columns("US"));
  const std::string userRows = Rows("US");
  EXPECT_EQ(users, std::count(userRows.begin(), userRows.end(), ';')) << userRows;

  clearStack();
  DWORD failure = 0;
  const int locks = s.run("LOCKS", "LK", &failure);
  EXPECT_EQ(0u, failure) << ::testing::PrintToString(Codes());
  EXPECT_EQ("UserName|LockType|NetSession|Session|RecordNumber|", Columns("LK"));
  const std::string lockRows = Rows("LK");
  EXPECT_EQ(locks, std::count(lockRows.begin(), lockRows.end(), ';')) << lockRows << ::testing::PrintToString(Codes());
  for (const char* kind : {"|Table Open No Lock|", "|Record Lock|"})
    EXPECT_NE(std::string::npos, lockRows.find(kind)) << kind << " in " << lockRows;
  EXPECT_NE(std::string::npos, lockRows.find("|2;")) << lockRows;

  const int aliases = s.run("ALIASES", "AL");
  EXPECT_GE(aliases, 1);
  EXPECT_EQ("DBName|DBType|DBPath|Local|", Columns("AL"));
  EXPECT_EQ(Rows("AL"), Rows("AL2"));
  const std::string aliasRows = Rows("AL");
  EXPECT_EQ(aliases, std::count(aliasRows.begin(), aliasRows.end(), ';')) << aliasRows;
  EXPECT_NE(std::string::npos, aliasRows.find("WORK|")) << aliasRows;
  EXPECT_EQ("DBName|Property|PropertyValue|", Columns("ALP"));

  clearStack();
  EXPECT_EQ(0, s.run("LOGIN", "AI"));
  EXPECT_EQ("", Rows("AI"));
  const std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(37376)));
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(35083)));

  clearStack();
  const int tables = s.run("TABLES", "DT", &failure);
  EXPECT_EQ(0u, failure) << ::testing::PrintToString(Codes());
  EXPECT_GE(tables, 5);  // SRC, US, LK, AL, AL2, ALP, AI and DT itself
  EXPECT_EQ("DBName|TableName|", Columns("DT"));
  EXPECT_NE(std::string::npos, Rows("DT").find(":WORK:|SRC.DB;")) << Rows("DT");
  EXPECT_EQ("<none>", Rows("DTX"));
  EXPECT_TRUE(Codes().empty());
}

// Into a target TCursor: the structure goes into a temporary table opened into the target, left
// open out of edit mode (on its first record after the field structure); a second enumeration
// into the same target replaces its table; the Table form does the same. The temporary tables
// are gone once the target is closed.
TEST_F(EnumStructTest, StructuresGoIntoATargetCursor) {
  DbScript s(
      "proc named(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"SRC\") then return -1 endIf\r\n"
      "  if not tc.enumIndexStruct(name) then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc target(name String) LongInt\r\n"
      "  var tc, st TCursor t Table n LongInt endVar\r\n"
      "  if not tc.open(\"SRC\") then return -1 endIf\r\n"
      "  if not tc.enumFieldStruct(st) then return -2 endIf\r\n"
      "  if st.isEdit() then return -3 endIf\r\n"
      "  if st.nRecords() <> 4 then return -4 endIf\r\n"
      "  if st.\"Field Name\" <> \"Code\" then return -50 - st.recNo() endIf\r\n"
      "  if st.\"Key\" <> \"*\" then return -5 endIf\r\n"
      "  if not tc.enumIndexStruct(st) then return -6 endIf\r\n"
      "  n = st.nRecords()\r\n"
      "  if st.isEdit() then return -7 endIf\r\n"
      "  t.attach(\"SRC\")\r\n"
      "  if not t.enumFieldStruct(st) then return -8 endIf\r\n"
      "  if st.nRecords() <> 4 then return -9 endIf\r\n"
      "  st.close()\r\n"
      "  return n\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("NAMED", "NI"));
  const std::string rows = Rows("NI");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), ';'), s.run("TARGET", ""));
  EXPECT_EQ(0, system(("! ls '" + hostRoot + "/priv' '" + hostRoot + "/work' | grep '_zqe.*[.]DB'").c_str()));
}

// The field structure of a Query's answer: the answer's fields in order with their types and
// sizes, no key mark and no validity checks, through the standard Database, a given one and
// into a target cursor. A statement that does not prepare answers false and leaves the structure
// table empty. A structure written into a target cursor leaves the standard Database open for the
// named results that follow (the target's table goes with the target alone).
TEST_F(EnumStructTest, AQuerysAnswerFieldsAreWrittenAsStructureRows) {
  DbScript s(
      "proc fields(x String) LongInt\r\n"
      "  var q Query d Database endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  if not q.enumFieldStruct(\"QS\") then return -1 endIf\r\n"
      "  d.open()\r\n"
      "  if not q.enumFieldStruct(d, \"QD\") then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc target(x String) LongInt\r\n"
      "  var q Query d Database st TCursor endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  if not q.enumFieldStruct(st) then return -1 endIf\r\n"
      "  if st.\"Field Name\" <> \"Code\" then return -2 endIf\r\n"
      "  d.open()\r\n"
      "  if not q.enumFieldStruct(d, st) then return -3 endIf\r\n"
      "  return st.nRecords()\r\n"
      "endProc\r\n"
      "proc cursorTarget(x String) LongInt\r\n"
      "  var tc, st TCursor endVar\r\n"
      "  tc.open(\"SRC\")\r\n"
      "  if not tc.enumFieldStruct(st) then return -1 endIf\r\n"
      "  return st.nRecords()\r\n"
      "endProc\r\n"
      "proc bad(x String) LongInt\r\n"
      "  var q Query endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  if q.enumFieldStruct(\"QBAD\") then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc closedDb(x String) LongInt\r\n"
      "  var q Query d Database endVar\r\n"
      "  q.readFromString(x)\r\n"
      "  q.enumFieldStruct(d, \"QC\")\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const char* query = "Query\r\n\r\nSRC | Code  | Name  | Qty   |\r\n    | Check | Check | Check |\r\n\r\nEndQuery\r\n";
  EXPECT_EQ(0, s.run("BAD", "Query\r\n\r\nNOSUCH | X     |\r\n       | Check |\r\n\r\nEndQuery\r\n"));
  std::vector<DWORD> codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), 35083u));
  EXPECT_EQ("", Rows("QBAD"));
  ASSERT_EQ(1, s.run("FIELDS", query));
  EXPECT_EQ(
      "Field Name|Type|Size|Dec|Key|_Required Value|_Min Value|_Max Value|_Default Value|_Picture Value|"
      "_Table Lookup|_Table Lookup Type|_Invariant Field ID|",
      Columns("QS"));
  EXPECT_EQ("Code|Alpha|8|0|||||||||1;Name|Alpha|20|0|||||||||2;Qty|Short|0|0|||||||||3;", Rows("QS"));
  EXPECT_EQ(Rows("QS"), Rows("QD"));
  EXPECT_EQ(4, s.run("CURSORTARGET", query));
  ASSERT_EQ(1, s.run("FIELDS", query));
  EXPECT_EQ(3, s.run("TARGET", query));
  ASSERT_EQ(1, s.run("FIELDS", query));

  DWORD failure = 0;
  EXPECT_EQ(-1000, s.run("CLOSEDDB", query, &failure));
  codes = Codes();
  EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(keldb::kDbNotOpen)));
  EXPECT_NE(0, access((hostRoot + "/work/QC.DB").c_str(), F_OK));
}

// The validity-check columns of the field structure: required as "T" (else "N" on a field with
// a check), the minimum and maximum in the field's type as text, a default of the day as
// "TODAY" and of the moment as "NOW", the picture and the lookup table with its type; a field
// without a check has none. Read back by the create statement they make the same checks.
TEST_F(EnumStructTest, TheFieldStructureShowsTheValidityChecks) {
  std::vector<ZqeFieldDesc> f{ZqeField("Code", ZQE_FLD_ALPHA, 8), ZqeField("Qty", ZQE_FLD_SHORT),
                              ZqeField("Price", ZQE_FLD_NUMBER), ZqeField("Born", ZQE_FLD_DATE),
                              ZqeField("At", ZQE_FLD_TIME)};
  std::vector<ZqeValCheckDesc> v(4);
  for (ZqeValCheckDesc& d : v) std::memset(&d, 0, sizeof d);
  v[0].fieldNum = 1;
  v[0].required = 1;
  std::strcpy(v[0].picture, "&&&");
  std::strcpy(v[0].lookupTable, "SRC.DB");
  v[0].lookupType = 1;
  v[1].fieldNum = 3;
  v[1].hasMin = v[1].hasMax = ZQE_VCHK_VALUE;
  const double low = 1.5, high = 99;
  std::memcpy(v[1].minValue, &low, sizeof low);
  std::memcpy(v[1].maxValue, &high, sizeof high);
  v[2].fieldNum = 4;
  v[2].hasDefault = ZQE_VCHK_TODAY;
  v[3].fieldNum = 5;
  v[3].hasDefault = ZQE_VCHK_NOW;
  ZqeCreateBlock b = BlockOf("CHK", f);
  b.valCheckCount = WORD(v.size());
  b.valChecks = v.data();
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  DbScript s(
      "proc fields(name String) LongInt\r\n"
      "  var tc TCursor endVar\r\n"
      "  if not tc.open(\"CHK\") then return -1 endIf\r\n"
      "  if not tc.enumFieldStruct(name) then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ(1, s.run("FIELDS", "CF"));
  EXPECT_EQ("Code|Alpha|8|0||T||||&&&|SRC.DB|1|1;"
            "Qty|Short|0|0|||||||||2;"
            "Price|Numeric|0|0||N|1.50|99.00||||0|3;"
            "Born|Date|0|0||N|||TODAY|||0|4;"
            "At|Time|0|0||N|||NOW|||0|5;",
            Rows("CF"));
  // Read back, the rows make a table with the same checks.
  DbScript back(
      "proc make(name String) LongInt\r\n"
      "  var t Table tc TCursor endVar\r\n"
      "  t = create \"CHK2\" struct name endCreate\r\n"
      "  if not tc.open(\"CHK2\") then return -1 endIf\r\n"
      "  if not tc.enumFieldStruct(name + \"2\") then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(back);
  ASSERT_EQ(1, back.run("MAKE", "CF"));
  EXPECT_EQ(Rows("CF"), Rows("CF2"));
}

}  // namespace enumstruct_test
}  // namespace keldbtest
