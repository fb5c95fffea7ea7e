// The transfer record and the file types: defaults, copies, the cell range, the dispatch
// by type and the classification of types and names.
#include <cstring>

#include "deskrun/modules.h"
#include "xferfixture.h"

namespace record_test {

TEST(FileTypes, NamesExtensionsAndClasses) {
  struct {
    const char* name;
    LONG type;
  } names[] = {{"a.CSV", 15}, {"a.txt", 14}, {"a.db", 10}, {"a.dbf", 4}, {"a.XLS", 41}, {"a", 0}, {"a.xlw", 46}};
  // Letter case in the extension does not matter: "a.CSV" gives 15. A name with no extension gives
  // 0.
  for (auto& c : names) EXPECT_EQ(c.type, BdtFileTypeFromName(c.name)) << c.name;
  // Type and extension do not map one to one. A .dbf name gives 4, yet 3 also answers "dbf"; .xls
  // gives 41, yet 42 also answers "xls". A type without an extension answers an empty string,
  // never null, as the string check would fail on null.
  EXPECT_STREQ("dbf", BdtFileExtFromType(3));
  EXPECT_STREQ("xls", BdtFileExtFromType(42));
  EXPECT_STREQ("", BdtFileExtFromType(33));
  EXPECT_STREQ("", BdtFileExtFromType(47));
  EXPECT_EQ(1, BdtIsFileExtValid("a.csv", 15));
  EXPECT_EQ(0, BdtIsFileExtValid("a.xlw", 41));
  EXPECT_EQ(1, BdtIsFileExtValid("a.XLS", 41));
  // Readable does not mean writable: 42 has the extension "xls" but is no destination. -1 counts
  // as a destination, 0 does not.
  for (LONG yes : {41, 44, 2, 10, 15, 17, 51, -1}) EXPECT_EQ(1, BdtIsDestType(yes)) << yes;
  for (LONG no : {42, 43, 5, 6, 11, 14, 0, 47, 50}) EXPECT_EQ(0, BdtIsDestType(no)) << no;
  EXPECT_TRUE(BdtIsTableType(13) && !BdtIsTableType(14));
  EXPECT_TRUE(BdtIsVandrelType(11) && !BdtIsVandrelType(6) && BdtIsdBaseType(6) && !BdtIsdBaseType(7));
}

TEST(FileTypes, DriverNameFillsTheType) {
  // The type goes in and comes out. 0 asks for it to be worked out from the name, and a name
  // without an extension then becomes 10, where BdtFileTypeFromName gives 0.
  LONG type = 0;
  EXPECT_STREQ("VANDREL", xfer::DriverNameOfType(&type, "C:\\data\\orders"));
  EXPECT_EQ(10, type);
  type = 0;
  // The driver name is empty for a text file, but the type is still filled in.
  EXPECT_STREQ("", xfer::DriverNameOfType(&type, "C:\\data\\orders.txt"));
  EXPECT_EQ(14, type);
  // A type already set wins over the name: "x" alone would not lead to dBASE.
  type = 3;
  EXPECT_STREQ("DBASE", xfer::DriverNameOfType(&type, "x"));
  EXPECT_EQ(10, xfer::MaxFieldNameLength(2));
  EXPECT_EQ(25, xfer::MaxFieldNameLength(10));
}

TEST(Record, SignsFromLocaleAndEngine) {
  struct {
    const char* list;
    char decimal, thousands;
    char separator, expectDecimal, expectThousands;
  } cases[] = {
      {",", ',', '.', ';', ',', '.'},  // a list separator equal to the decimal comma
      {";", ';', 0, ',', ';', ','},    // both ';'
      {",", '.', ',', ',', '.', ','},  // the usual
      {"", 0, 0, ',', '.', ','},       // nothing known
      {",", ',', 0, ';', ',', '.'},    // no thousands separator beside a decimal comma
  };
  for (auto& c : cases) {
    TRANSINFO t{};
    // Only a clash with the decimal sign moves the separator: list and decimal both ',' give ';',
    // both ';' give ','. In the third case the list and thousands signs are both ',' and stay so.
    xfer::SetDefaultSigns(&t, c.list, "", c.decimal, c.thousands, 1);
    // The unary plus passes a copy of the value, so the macro binds no reference to the record's
    // own field.
    EXPECT_EQ(c.separator, +t.Separator) << c.list << c.decimal;
    EXPECT_EQ(c.expectDecimal, +t.Decimal);
    EXPECT_EQ(c.expectThousands, +t.Thousands);
    EXPECT_EQ('$', +t.Currency);
    EXPECT_EQ('"', +t.Delimiter);
    EXPECT_EQ(1, +t.LongDate);
  }
}

using RecordTest = XferTest;

TEST_F(RecordTest, ScriptRecordShowsNothingOthersAll) {
  TRANSINFO* other = nullptr;
  ASSERT_EQ(1, BdtInitializeStructure(desk->window(), &other, 0));
  EXPECT_EQ(255, +other->ShowUI);
  EXPECT_EQ(0, +other->KelEnvoked);
  BdtFreeStructure(&other);
  EXPECT_EQ(nullptr, other);
  Record();
  EXPECT_EQ(0, +t->ShowUI);
  EXPECT_EQ(1, +t->KelEnvoked);
  EXPECT_EQ(0, +t->Append);
  // The engine's decimal comma makes the locale's comma list separator a semicolon.
  ZqeNumberFormat keep{}, comma{};
  // The number format belongs to the engine, not to the record, so it is saved here and put back
  // for later tests.
  ZqeGetNumberFormat(&keep);
  comma = keep;
  comma.decimalSeparator = ',';
  comma.thousandSeparator = '.';
  ZqeSetNumberFormat(&comma);
  // The signs are read while the record is set up, so the format must be changed before this call
  // and can be restored right after it.
  Record();
  ZqeSetNumberFormat(&keep);
  EXPECT_EQ(';', +t->Separator);
  EXPECT_EQ(',', +t->Decimal);
}

TEST_F(RecordTest, CopyOwnsItsDescriptorsAndNoRanges) {
  Record();
  t->FieldCount = 2;
  t->FieldDescs = static_cast<ZqeFieldDesc*>(fastmalloc(2 * sizeof(ZqeFieldDesc)));
  std::strcpy(t->FieldDescs[1].name, "City");
  auto* node = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
  std::strcpy(node->label, "Sales");
  t->RangeList = node;
  t->StyleCodes = static_cast<WORD*>(fastmalloc(4096 * 2));
  TRANSINFO* copy = nullptr;
  ASSERT_EQ(1, BdtCopyStructure(nullptr, &copy, t));
  EXPECT_EQ(nullptr, +copy->RangeList);
  EXPECT_EQ(nullptr, +copy->StyleCodes);
  ASSERT_NE(nullptr, +copy->FieldDescs);
  // Different addresses with equal contents show a deep copy; a shared block would be freed twice
  // below.
  EXPECT_NE(+t->FieldDescs, +copy->FieldDescs);
  EXPECT_STREQ("City", +copy->FieldDescs[1].name);
  EXPECT_EQ(2, +copy->FieldCount);
  BdtFreeStructure(&copy);  // both free their own blocks (the sanitizer sees a double free)
  BdtFreeStructure(&t);
}

TEST_F(RecordTest, RangeTextSetAndRead) {
  Record();
  EXPECT_EQ(1, BdtSetRangeText(t, "a1..c20"));
  EXPECT_STREQ("A1", +t->SSFromCell);
  EXPECT_STREQ("C20", +t->SSToCell);
  EXPECT_EQ(1, BdtSetRangeText(t, "A1:C20"));
  EXPECT_STREQ("C20", +t->SSToCell);
  EXPECT_EQ(0, BdtSetRangeText(t, "A1"));
  EXPECT_STREQ("A1", +t->SSFromCell);  // a refused text leaves the range
  EXPECT_EQ(0, BdtSetRangeText(t, std::string(163, 'A').c_str()));
  char buf[16];
  // "A1..C20" takes 7 characters and a terminator, so 8 bytes are the least that will do.
  EXPECT_EQ(0, BdtGetRangeText(buf, 7, t));
  EXPECT_EQ(1, BdtGetRangeText(buf, 8, t));
  EXPECT_STREQ("A1..C20", buf);
  t->SSToCell[0] = 0;
  // Room for the ".." is asked for even when only "A1" is written: 2 + 2 + 0 + 1 = 5, so 4 is
  // refused.
  EXPECT_EQ(0, BdtGetRangeText(buf, 4, t));
  EXPECT_EQ(1, BdtGetRangeText(buf, 5, t));
  EXPECT_STREQ("A1", buf);
  // A listed range's name is matched exactly, before any parsing.
  auto* node = static_cast<RangeNode*>(fastmalloc(sizeof(RangeNode)));
  std::strcpy(node->label, "Q1..Q2");
  std::strcpy(node->fromCell, "B2");
  std::strcpy(node->toCell, "D9");
  t->RangeList = node;
  EXPECT_EQ(1, BdtSetRangeText(t, "Q1..Q2"));
  EXPECT_STREQ("B2", +t->SSFromCell);
  // In lower case the label no longer matches, so the text is parsed as cells and raised to "Q1".
  EXPECT_EQ(1, BdtSetRangeText(t, "q1..q2"));
  EXPECT_STREQ("Q1", +t->SSFromCell);
  // An empty text is accepted and clears the range, while a lone "A1" is refused.
  EXPECT_EQ(1, BdtSetRangeText(t, ""));
  EXPECT_STREQ("", +t->SSFromCell);
}

TEST_F(RecordTest, DispatchRefusesTypesWithoutAnEngine) {
  Record();
  SetFile("old.db", 8);
  SetTable("new.db", 10);
  EXPECT_EQ(BDTERR_NOIMPORT, BdtDoImportEngine(t));
  EXPECT_EQ(std::vector<DWORD>{BDTERR_NOIMPORT}, Errors());
  for (LONG access : {47, 50}) {
    SetFile("x.mdb", access);
    EXPECT_EQ(BDTERR_NOIMPORT, BdtDoImportEngine(t)) << access;
    // The dispatch can rewrite the record's type, as the plain text case below shows, so the file
    // is set again before the second call.
    SetFile("x.mdb", access);
    EXPECT_EQ(BDTERR_NOEXPORT, BdtDoExportEngine(t)) << access;
  }
  SetFile("x.rtf", 16);
  EXPECT_EQ(BDTERR_NOEXPORT, BdtDoExportEngine(t));
  // Drops the errors logged by the refusals above; otherwise the check for an empty log after the
  // scan would fail.
  Errors();
  SetFile("sheet.txt", 15);
  EXPECT_EQ(BDTERR_NOTSHEET, BdtScanForRanges(t));
  EXPECT_TRUE(Errors().empty());  // not logged
  // Plain text exports as fixed-length text.
  SetFile("out.txt", 14);
  // The result is not checked, as only the change of type from 14 to 17 matters here.
  BdtDoExportEngine(t);
  EXPECT_EQ(17, +t->FileType);
  Errors();
}

TEST_F(RecordTest, ModuleEntryRegistersTheTexts) {
  EXPECT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  EXPECT_EQ(26288, LONG(DriftalEntry(desk->window(), 8, 0, 0) & 0xFFFF));
  EXPECT_EQ(0, DriftalEntry(desk->window(), 5, 0, 0));
  char text[256] = "";
  // The entry calls must come first, since they register the text that is looked up here.
  APloadStringA(nullptr, BDTERR_CANCELED, text, sizeof text);
  EXPECT_STREQ("Operation canceled by user.", text);
}

TEST_F(RecordTest, TheDesktopsModuleScanLoadsTheLibrary) {
  char self[MAX_PATH] = "";
  // Must stop the test on failure: with no backslash in the path, rfind gives npos and the resize
  // below throws.
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  std::string folder = self;
  folder.resize(folder.rfind('\\'));
  deskrun::ModuleTable table;
  deskrun::LoadModules(desk->window(), folder, nullptr, table);
  bool found = false;
  for (const auto& r : table.records)
    if (r.name.size() >= 12 && r.name.compare(r.name.size() - 12, 12, "VNRXFR32.DLL") == 0) found = true;
  EXPECT_TRUE(found) << "the program folder's import and export module answers the handshake";
  // Reached even when the module was not found, because EXPECT_TRUE does not end the test, so the
  // loaded modules are still released.
  deskrun::FreeModules(desk->window(), table);
}

}  // namespace record_test
