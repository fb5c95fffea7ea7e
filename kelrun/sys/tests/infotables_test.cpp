// The information tables from compiled scripts: the vocabulary's classes, methods and constants,
// the error texts, the formats and the file extensions of the design documents.
#include <algorithm>
#include <string>
#include <vector>

#include "kelrun/Grammar/kellibry.h"
#include "kelrun/sys/system.h"
#include "sys/resulttable.h"
#include "sysscript.h"

namespace kelsystest {
namespace infotables_test {

class InfoTables : public DbObjectTest {
 protected:
  void TearDown() override {
    kelSetUserLevel(Advanced);
    DbObjectTest::TearDown();
  }
  static bool Has(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }
};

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
  EXPECT_TRUE(Has(methods, "System;Proc;getDesktopPreference;(const section String, const key String);AnyType"));
  // enumFontSizes is documented at the undocumented level: listed only there.
  auto sizesRow = [](const std::vector<std::string>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](const std::string& r) { return r.rfind("System;Proc;enumFontSizes;", 0) == 0; });
  };
  EXPECT_FALSE(sizesRow(methods));
  EXPECT_EQ("Undocumented", s.text("level", "undocumented"));
  ASSERT_EQ("ok", s.text("methods", "MTH2"));
  EXPECT_TRUE(sizesRow(ReadTable(db, "MTH2").rows));
  EXPECT_EQ("Beginner", s.text("level", "beginner"));
  EXPECT_EQ(Beginner, kelGetUserLevel());
}

TEST_F(InfoTables, ConstantsWriteTheirValueTexts) {
  Script s(kWriters);
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("ok", s.text("constants", "CON"));
  const std::vector<std::string> rows = ReadTable(db, "CON").rows;
  EXPECT_TRUE(Has(rows, "RegistryKeyType;RegKeyCurrentUser;LongInt;-2147483647"));
  EXPECT_TRUE(Has(rows, "StatusReasons;ModeWindow2;SmallInt;2"));
  // The Number texts: "%.19f" without its trailing zeros, the point kept.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{2, "2."}, {0.25, "0.25"}, {-1.5, "-1.5"}, {0, "0."}};
  for (const Case& c : cases) {
    kelConstantEntry e{};
    e.constantClass = kelClassNumber;
    e.constantValue = &c.value;
    EXPECT_EQ(c.text, kelsys::constantValueText(e)) << c.value;
  }
  const std::uint8_t yes = 1;
  kelConstantEntry logical{};
  logical.constantClass = kelClassLogical;
  logical.constantValue = &yes;
  EXPECT_EQ("True", kelsys::constantValueText(logical));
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
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& r) {
    return r.rfind("34832;0x8810;peUnassigned;", 0) == 0 && r.size() > 27;
  })) << rows.size();
  for (const std::string& r : rows) {
    const long code = std::stol(r);
    char hex[16];
    std::snprintf(hex, sizeof hex, ";0x%04lx;", code);
    ASSERT_NE(std::string::npos, r.find(hex)) << r;
  }
  EXPECT_EQ((std::vector<std::string>{"9", "0x0009", "<<Unmapped Error>>", "text"}), kelsys::errorRow(9, "text"));
}

TEST_F(InfoTables, FormatsAndFileExtensions) {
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
  EXPECT_EQ("False 0", s.text("formats", "Currency"));
  const struct {
    const char* type;
    const char* extensions;
  } cases[] = {{"library", "lsl ldl"}, {"FORM", "fsl fdl"}, {"Script", "ssl sdl"}, {"Query", ""}};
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
  EXPECT_EQ((std::vector<std::string>{"DBASE", "VANDREL"}), names.rows);
  const TableText topics = ReadTable(db, "TOP");
  EXPECT_EQ("DriverType A32, Topic A32 key 1 2", topics.schema);
  EXPECT_TRUE(Has(topics.rows, "VANDREL;INIT"));
  const TableText values = ReadTable(db, "VAL");
  EXPECT_EQ("DriverType A32, Topic A32, Property A32, PropertyValue A68 key 1 2 3", values.schema);
  EXPECT_FALSE(values.rows.empty());
  for (const std::string& row : values.rows) EXPECT_TRUE(row.rfind("DBASE;", 0) == 0 || row.rfind("VANDREL;", 0) == 0);
}

}  // namespace infotables_test
}  // namespace kelsystest
