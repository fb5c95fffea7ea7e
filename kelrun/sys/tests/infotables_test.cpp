// The information tables from compiled scripts: the vocabulary's classes, methods and constants,
// the error texts, the formats and the file extensions of the design documents.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "kelrun/Grammar/kellibry.h"
#include "kelrun/sys/system.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"
#include "sysscript.h"
#include "vrplat/hostpath.h"

namespace kelsystest {
namespace infotables_test {

// Has scripts write the information tables, then reads them back with ReadTable and compares them
// as text. A schema is one line of field names and types with the key's field numbers at the end,
// and a row is its fields joined by ";". Tests that use kWriters compile it anew and name the
// table to write, so a table must be written successfully before it is read. A few checks skip the
// script and call the C++ function that makes a single value or row. The user level outlives the
// script that sets it, so TearDown puts it back to Advanced for the tests that follow.
class InfoTables : public DbObjectTest {
 protected:
  void TearDown() override {
    kelSetUserLevel(Advanced);
    DbObjectTest::TearDown();
  }
  // Whole rows are compared, so a row with one different field does not count as found.
  static bool Has(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }
};

// Each writer takes the table's name and answers "ok" or "no", so a test can stop before it reads
// a table that was not made. The last procedure sets the user level and answers the level read
// back, not the text it was given.
const char* const kWriters =
    "proc classes(t String) String\r\n"
    "  if enumRTLClassNames(t) then return \"ok\" endIf return \"no\"\r\n"
    "endProc\r\n"
    "proc methods(t String) String\r\n"
    "  if enumRTLMethods(t) then return \"ok\" endIf return \"no\"\r\n"
    "endProc\r\n"
    "proc constants(t String) String\r\n"
    "  if enumRTLConstants(t) then return \"ok\" endIf return \"no\"\r\n"
    "endProc\r\n"
    "proc errors(t String) String\r\n"
    "  if enumRTLErrors(t) then return \"ok\" endIf return \"no\"\r\n"
    "endProc\r\n"
    "proc fonts(t String) String\r\n"
    "  if enumFonts(t) then return \"ok\" endIf return \"no\"\r\n"
    "endProc\r\n"
    "proc level(l String) String\r\n"
    "  setUserLevel(l) return getUserLevel()\r\n"
    "endProc\r\n";

// The numbers after "key" are field positions. The methods table needs all five fields in its key,
// because methods that share a name can differ in arguments or return type alone; the fonts table
// is expected to have no key.
TEST_F(InfoTables, SchemasOfTheTablesAreExact) {
  Script s(kWriters);
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("ok", s.text("classes", "CLS"));
  ASSERT_EQ("ok", s.text("methods", "MTH"));
  ASSERT_EQ("ok", s.text("constants", "CON"));
  ASSERT_EQ("ok", s.text("errors", "ERR"));
  ASSERT_EQ("ok", s.text("fonts", "FNT"));
  EXPECT_EQ("ClassName A32 key 1", ReadTable(db, "CLS").schema);
  EXPECT_EQ("ClassName A32, MethodType A8, MethodName A64, MethodArgs A255, ReturnType A32 key 1 2 3 4 5",
            ReadTable(db, "MTH").schema);
  EXPECT_EQ("GroupName A32, ConstantName A48, Type A48, Value A64 key 1 2", ReadTable(db, "CON").schema);
  EXPECT_EQ("ErrorNo N, ErrorNoX A8, Name A48, Value M230 key 1", ReadTable(db, "ERR").schema);
  EXPECT_EQ("FaceName A64, FontSize A8, Attribute A64", ReadTable(db, "FNT").schema);
}

TEST_F(InfoTables, ClassesAndMethodsLeaveOutHiddenClassesAndFollowTheUserLevel) {
  Script s(kWriters);
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("ok", s.text("classes", "CLS"));
  const std::vector<std::string> classes = ReadTable(db, "CLS").rows;
  EXPECT_TRUE(Has(classes, "System"));
  EXPECT_TRUE(Has(classes, "TCursor"));
  EXPECT_FALSE(Has(classes, "Kel$DynIterator"));
  EXPECT_FALSE(Has(classes, "MSWindow"));

  ASSERT_EQ("ok", s.text("methods", "MTH"));
  const std::vector<std::string> methods = ReadTable(db, "MTH").rows;
  // The arguments are one field with commas inside, which is why the fields of a row are joined by
  // semicolons.
  EXPECT_TRUE(Has(methods, "System;Proc;getDesktopPreference;(const section String, const key String);AnyType"));
  // enumFontSizes is documented at the undocumented level: listed only there.
  auto sizesRow = [](const std::vector<std::string>& rows) {
    // Only the first three fields are compared, so the arguments and return type of enumFontSizes
    // are left open.
    return std::any_of(rows.begin(), rows.end(),
                       [](const std::string& r) { return r.rfind("System;Proc;enumFontSizes;", 0) == 0; });
  };
  EXPECT_FALSE(sizesRow(methods));
  EXPECT_EQ("Undocumented", s.text("level", "undocumented"));
  // The list is written to a second table at the new level, so the row found there cannot be left
  // over from the first.
  ASSERT_EQ("ok", s.text("methods", "MTH2"));
  EXPECT_TRUE(sizesRow(ReadTable(db, "MTH2").rows));
  EXPECT_EQ("Beginner", s.text("level", "beginner"));
  // The level is read from C++ after the script has finished, which shows that it is not kept in
  // the script.
  EXPECT_EQ(Beginner, kelGetUserLevel());
}

TEST_F(InfoTables, ConstantsWriteTheirValueTexts) {
  Script s(kWriters);
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("ok", s.text("constants", "CON"));
  const std::vector<std::string> rows = ReadTable(db, "CON").rows;
  // The key's value is 80000001 in hexadecimal. A LongInt is signed, so it is written as
  // 2147483649 - 4294967296 = -2147483647.
  EXPECT_TRUE(Has(rows, "RegistryKeyType;RegKeyCurrentUser;LongInt;-2147483647"));
  EXPECT_TRUE(Has(rows, "StatusReasons;ModeWindow2;SmallInt;2"));
  // The Number texts: "%.19f" without its trailing zeros, the point kept.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{2, "2."}, {0.25, "0.25"}, {-1.5, "-1.5"}, {0, "0."}};
  // The values have exact binary forms, so cutting zeros leaves the short text: 0.25 prints as
  // 0.2500000000000000000 and becomes "0.25". A value such as 0.1 would keep stray digits near the
  // 19th place.
  for (const Case& c : cases) {
    // The entry starts zeroed and only borrows the address of the value, which must stay alive
    // until the text is made.
    kelConstantEntry e{};
    e.constantClass = kelClassNumber;
    e.constantValue = &c.value;
    EXPECT_EQ(c.text, kelsys::constantValueText(e)) << c.value;
  }
  // A Logical constant is read through a pointer to a single byte, unlike the double behind a
  // Number.
  const std::uint8_t yes = 1;
  kelConstantEntry logical{};
  logical.constantClass = kelClassLogical;
  logical.constantValue = &yes;
  EXPECT_EQ("True", kelsys::constantValueText(logical));
  // With no value pointer the text is empty; "0." would claim a value that the entry does not
  // have.
  kelConstantEntry none{};
  none.constantClass = kelClassNumber;
  EXPECT_EQ("", kelsys::constantValueText(none));
}

TEST_F(InfoTables, ErrorsListTheirTextsAndNames) {
  Script s(kWriters);
  DBSCRIPT_ASSERT_COMPILED(s);
  // No form runs: the desktop's window owns the texts and the table is filled.
  ASSERT_EQ("ok", s.text("errors", "ERR"));
  const std::vector<std::string> rows = ReadTable(db, "ERR").rows;
  // An empty table would let the loop over the rows pass without checking anything.
  ASSERT_FALSE(rows.empty());
  // The number, its hexadecimal form and the name take 26 characters with their semicolons, so a
  // length above 27 requires an error text of at least two characters after them.
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& r) {
    return r.rfind("34832;0x8810;peUnassigned;", 0) == 0 && r.size() > 27;
  })) << rows.size();
  for (const std::string& r : rows) {
    // stol stops at the first semicolon and so reads the ErrorNo field. The same number is then
    // expected in small hexadecimal letters, padded to four digits: 34832 gives 0x8810 and 9 gives
    // 0x0009.
    const long code = std::stol(r);
    char hex[16];
    std::snprintf(hex, sizeof hex, ";0x%04lx;", code);
    ASSERT_NE(std::string::npos, r.find(hex)) << r;
  }
  // A code without a name still gets a full row of four fields, with a fixed text in place of the
  // name.
  EXPECT_EQ((std::vector<std::string>{"9", "0x0009", "<<Unmapped Error>>", "text"}), kelsys::errorRow(9, "text"));
}

TEST_F(InfoTables, FormatsAndFileExtensions) {
  // The array is given a "stale" entry before the call, so the answers show whether enumFormats
  // empties it. On failure the script reports the size instead of the entries.
  Script s(
      "proc formats(k String) String\r\n"
      "  var d DynArray[] String r String i String endVar\r\n"
      "  d[\"stale\"] = \"x\"\r\n"
      "  if not enumFormats(k, d) then return \"False \" + String(d.size()) endIf\r\n"
      "  r = String(d.size() > 0)\r\n"
      "  forEach i in d r = r + \"|\" + i + \"=\" + d[i] endForEach\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc extensions(k String) String\r\n"
      "  return getValidFileExtensions(k)\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string dates = s.text("formats", "date");
  EXPECT_EQ(0u, dates.find("True|")) << dates;
  EXPECT_EQ(std::string::npos, dates.find("stale"));
  // A kind that is not accepted still empties the array: the size is 0 and not the 1 it had before
  // the call.
  EXPECT_EQ("False 0", s.text("formats", "Currency"));
  const struct {
    const char* type;
    const char* extensions;
  } cases[] = {{"library", "lsl ldl"}, {"FORM", "fsl fdl"}, {"Script", "ssl sdl"}, {"Query", ""}};
  // The document type is taken in any case, and an unknown one gives an empty text, not an error
  // that would stop the script.
  for (const auto& c : cases) EXPECT_EQ(c.extensions, s.text("extensions", c.type)) << c.type;
}

TEST_F(InfoTables, EngineConfigurationTables) {
  Script s(
      "proc info(t String) String if enumEngineInfo(t) then return \"ok\" endIf return \"no\" endProc\r\n"
      "proc names(t String) String if enumDriverNames(t) then return \"ok\" endIf return \"no\" endProc\r\n"
      "proc topics(t String) String if enumDriverTopics(t) then return \"ok\" endIf return \"no\" endProc\r\n"
      "proc values(t String) String if enumDriverInfo(t) then return \"ok\" endIf return \"no\" endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("ok", s.text("info", "ENG"));
  ASSERT_EQ("ok", s.text("names", "DRV"));
  ASSERT_EQ("ok", s.text("topics", "TOP"));
  ASSERT_EQ("ok", s.text("values", "VAL"));
  const TableText info = ReadTable(db, "ENG");
  EXPECT_EQ("Property A32, PropertyValue A68 key 1", info.schema);
  EXPECT_TRUE(Has(info.rows, "LANGDRIVER;ANSI1252")) << info.rows.size();
  EXPECT_TRUE(Has(info.rows, "LOCAL SHARE;FALSE"));
  const TableText names = ReadTable(db, "DRV");
  EXPECT_EQ("DriverType A32 key 1", names.schema);
  // The whole list is compared in order; the table is keyed on its only field, so the names come
  // back sorted.
  EXPECT_EQ((std::vector<std::string>{"DBASE", "VANDREL"}), names.rows);
  const TableText topics = ReadTable(db, "TOP");
  EXPECT_EQ("DriverType A32, Topic A32 key 1 2", topics.schema);
  EXPECT_TRUE(Has(topics.rows, "VANDREL;INIT"));
  const TableText values = ReadTable(db, "VAL");
  EXPECT_EQ("DriverType A32, Topic A32, Property A32, PropertyValue A68 key 1 2 3", values.schema);
  EXPECT_FALSE(values.rows.empty());
  // The semicolon in each prefix makes the whole first field match. The check before the loop is
  // needed because a table without rows would pass it.
  for (const std::string& row : values.rows) EXPECT_TRUE(row.rfind("DBASE;", 0) == 0 || row.rfind("VANDREL;", 0) == 0);
}

TEST_F(InfoTables, FolderListsTheDesktopsCatalogueThroughItsFilter) {
  // Five files go to the working folder and one to the private folder. Their extensions are chosen
  // so that one pattern can pick several types and notes.* finds both a known and an unknown
  // extension.
  for (const char* f : {"work/orders.fsl", "work/orders.rsl", "work/sales.ssl", "work/notes.abc", "work/notes.txt",
                        "priv/mine.fsl"})
    std::ofstream(hostRoot + "/" + f) << "x";
  Script s(
      "proc folderTable(w String) String\r\n"
      "  if w = \"\" then return String(enumFolder(\"FOLDALL\")) endIf\r\n"
      "  return String(enumFolder(\"FOLD\", w))\r\n"
      "endProc\r\n"
      "proc folderNames(w String) String\r\n"
      "  var a Array[] String r String i LongInt endVar\r\n"
      "  a.addLast(\"stale\")\r\n"
      "  if not enumFolder(a, w) then return \"False\" endIf\r\n"
      "  r = \"\"\r\n"
      "  for i from 1 to a.size() r = r + a[i] + \"|\" endFor\r\n"
      "  return r\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("True", s.text("folderTable", "*.fsl;*.rsl"));
  TableText t = ReadTable(db, "FOLD");
  EXPECT_EQ("Name A128, LocalName A68, IsReference A4, IsPrivate A4, IsTemp A4, Position A14", t.schema);
  // The catalogue table has no key, so its rows are sorted here before they are compared.
  std::sort(t.rows.begin(), t.rows.end());
  // A private document is listed under its full path, so the expected text needs the drive-letter
  // form of the host folder.
  const std::string priv = vrplat::DosPathOf(hostRoot + "/priv");
  EXPECT_EQ((std::vector<std::string>{priv + "\\mine.fsl;" + priv + "\\mine;No;Yes;No;(0,0)",
                                      "orders.fsl;orders;No;No;No;(0,0)", "orders.rsl;orders;No;No;No;(0,0)"}),
            t.rows);
  // A known extension is dropped from the local name, any other kept.
  ASSERT_EQ("True", s.text("folderTable", "notes.*"));
  // The same table name is used again, so finding only the two notes rows also shows that the
  // earlier contents were replaced.
  t = ReadTable(db, "FOLD");
  std::sort(t.rows.begin(), t.rows.end());
  EXPECT_EQ((std::vector<std::string>{"notes.abc;notes.abc;No;No;No;(0,0)", "notes.txt;notes;No;No;No;(0,0)"}), t.rows);
  ASSERT_EQ("True", s.text("folderTable", ""));
  // The six files made above are the least that must appear; the catalogue may hold others.
  EXPECT_LE(6u, ReadTable(db, "FOLDALL").rows.size()) << "no filter lists everything";
  // The patterns are separated by a space here and by a semicolon above, and both forms have to
  // work. The missing "stale" entry shows that the array was emptied first.
  const std::string names = s.text("folderNames", "*.ssl notes.*");
  std::vector<std::string> listed;
  for (std::size_t at = 0, bar; (bar = names.find('|', at)) != std::string::npos; at = bar + 1)
    listed.push_back(names.substr(at, bar - at));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ((std::vector<std::string>{"notes.abc", "notes.txt", "sales.ssl"}), listed) << "extensions kept: " << names;
}

// The first fields of each row, joined by ";".
std::vector<std::string> Leading(const std::vector<std::string>& rows, int fields) {
  std::vector<std::string> out;
  for (const std::string& row : rows) {
    // at moves from one semicolon to the next. For "STANDARD;DBASE;DBF;C" and 2 fields it stops at
    // 8 and then 14, and the first 14 characters are "STANDARD;DBASE". A row with too few fields
    // drives at to npos, and the whole row is kept.
    std::size_t at = 0;
    for (int i = 0; i < fields && at != std::string::npos; ++i) at = row.find(';', at + (i ? 1 : 0));
    out.push_back(row.substr(0, at));
  }
  return out;
}

TEST_F(InfoTables, DriverCapabilitiesOfEveryDriverAndOfADatabasesDriver) {
  Script s(
      "proc sessionCaps(w String) String\r\n"
      "  if w = \"three\" then return String(enumDriverCapabilities(\"DRVCAP\", \"TBLCAP\", \"FLDCAP\")) endIf\r\n"
      "  return String(enumDriverCapabilities(\"DRVCAP\", \"TBLCAP\", \"FLDCAP\", \"IDXCAP\"))\r\n"
      "endProc\r\n"
      "proc databaseCaps(w String) String\r\n"
      "  var d Database endVar\r\n"
      "  d.open()\r\n"
      "  return String(d.enumCapabilities(\"DBTBL\", \"DBFLD\", w))\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("True", s.text("sessionCaps", "three"));
  // This has to come before the call with four names, which creates IDXCAP.
  EXPECT_EQ("<no table>", ReadTable(db, "IDXCAP").schema) << "no index table without its name";
  ASSERT_EQ("True", s.text("sessionCaps", "four"));
  const TableText drivers = ReadTable(db, "DRVCAP");
  EXPECT_EQ("DriverType A32, Description A32, Category A32, DB A4, DBType A32, MultiUser A4, ReadWrite A4, "
            "Transactions A4, PassThruSQL A4, Login A4, CreateDb A4, DeleteDb A4, CreateTable A4, DeleteTable A4, "
            "MultiPasswords A4 key 1",
            drivers.schema);
  EXPECT_EQ((std::vector<std::string>{"PGSQL;PostgreSQL server;SQLServer;Yes;PGSQL;Yes;Yes;Yes;No;Yes;No;No;Yes;Yes;No",
                                      "STANDARD;Native tables;File;No;STANDARD;Yes;Yes;Yes;Yes;No;No;No;Yes;Yes;Yes"}),
            drivers.rows);
  const TableText tables = ReadTable(db, "TBLCAP");
  EXPECT_EQ("DriverType A32, TableType A32, Format A32, ReadWrite A4, Create A4, Restructure A4, ValChecks A4, "
            "Security A4, RefInt A4, PrimaryKey A4, Indexing A4, NoFieldType A6, MaxRecSize A6, MaxFlds A6 key 1 2 3",
            tables.schema);
  // The PostgreSQL driver has a row in the drivers table but none here; both table types belong to
  // STANDARD.
  EXPECT_EQ((std::vector<std::string>{"STANDARD;DBASE", "STANDARD;VANDREL"}), Leading(tables.rows, 2));
  const TableText fields = ReadTable(db, "FLDCAP");
  EXPECT_EQ(0u, fields.schema.find("DriverType A32, TableType A32, Format A32, FieldType A32, Description A32, "
                                   "NativeType A6, XType A6, XSubType A6, MaxUnits1 A6"))
      << fields.schema;
  EXPECT_NE(std::string::npos, fields.schema.find("Createable A4 key 1 2 3 4")) << fields.schema;
  const std::vector<std::string> fieldTypes = Leading(fields.rows, 4);
  for (const char* row : {"STANDARD;DBASE;DBF;C", "STANDARD;VANDREL;" "ZQE native 1;ALPHA"})
    EXPECT_TRUE(Has(fieldTypes, row)) << row;
  // Each table type's row counts its field types.
  for (const std::string& t : tables.rows) {
    // "STANDARD;" is 9 characters long, so the search from 9 finds the end of the second field and
    // type becomes, for example, "STANDARD;DBASE".
    const std::string type = t.substr(0, t.find(';', 9));
    std::size_t n = 0;
    // The comparison adds 1 for each field row of this table type. The semicolon after type keeps
    // a longer name with the same beginning from being counted.
    for (const std::string& f : fields.rows) n += f.rfind(type + ";", 0) == 0;
    // The count is looked for between semicolons, so a 1 is not found inside 11.
    EXPECT_NE(std::string::npos, t.find(";" + std::to_string(n) + ";")) << t;
  }
  // The index types of the driver repeat for every table type of it.
  const TableText indexes = ReadTable(db, "IDXCAP");
  EXPECT_EQ(0u, indexes.schema.find("DriverType A32, TableType A32, Format A32, Name A32, Format1 A6, Description A32, "
                                    "Composite A4"))
      << indexes.schema;
  const std::vector<std::string> indexTypes = Leading(indexes.rows, 4);
  for (const char* type : {"DBASE;DBF", "VANDREL;ZQE native 1"})
    for (const char* name : {"PRIMARY", "SECONDARY", "MDX", "NDX"})
      EXPECT_TRUE(Has(indexTypes, std::string("STANDARD;") + type + ";" + name)) << type << " " << name;
  // Two table types with four index names each make 8 rows, so together with the loop above this
  // leaves no room for others.
  EXPECT_EQ(8u, indexes.rows.size());

  // A database's driver: "STANDARD" writes the native and the dBASE types under their own names.
  ASSERT_EQ("True", s.text("databaseCaps", ""));
  // The first field now holds the table type's own name, where the session's tables have STANDARD.
  EXPECT_EQ((std::vector<std::string>{"DBASE;DBASE", "VANDREL;VANDREL"}), Leading(ReadTable(db, "DBTBL").rows, 2));
  EXPECT_TRUE(Has(Leading(ReadTable(db, "DBFLD").rows, 4), "VANDREL;VANDREL;ZQE native 1;MEMO"));
  ASSERT_EQ("True", s.text("databaseCaps", "DBIDX"));
  const std::vector<std::string> dbIndexes = Leading(ReadTable(db, "DBIDX").rows, 4);
  // Here each table type lists only its own two index types, unlike the session's table, which
  // pairs all four with both.
  EXPECT_EQ((std::vector<std::string>{"DBASE;DBASE;DBF;MDX", "DBASE;DBASE;DBF;NDX", "VANDREL;VANDREL;ZQE native 1;PRIMARY",
                                      "VANDREL;VANDREL;ZQE native 1;SECONDARY"}),
            dbIndexes);
  // The driver name is taken without case: "standard" is the native and the dBASE types, and
  // no table type is written under "STANDARD" itself.
  ASSERT_EQ(0, kelsys::kelEnumDriverCapabilities("standard", "LOWTBL", "LOWFLD", ""));
  EXPECT_EQ((std::vector<std::string>{"DBASE;DBASE", "VANDREL;VANDREL"}), Leading(ReadTable(db, "LOWTBL").rows, 2));
}

}  // namespace infotables_test
}  // namespace kelsystest
