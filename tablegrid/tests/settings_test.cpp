// The view's settings file: its name, what the writer stores, the readers of the table's
// own file and their refusal of damaged files.
#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "tgfixture.h"
#include "vrplat/lebytes.h"

namespace settings_test {

using namespace tablegrid;

// A file that cannot be opened gives an empty vector, because the iterators of a failed stream are
// at their end at once. Callers therefore assert the size before they index into the bytes.
std::vector<BYTE> HostBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The payloads of the records with the tag, after the header (long records too).
std::vector<std::vector<BYTE>> RecordsOf(const std::vector<BYTE>& file, WORD tag) {
  // Records start at offset 179, right behind the header. Each begins with a tag word and a length
  // word, and the length counts this head as well as the payload, so adding it to the offset
  // reaches the next record.
  std::vector<std::vector<BYTE>> out;
  for (size_t at = 179; at + 4 <= file.size();) {
    WORD t = vrplat::le::Get16(&file[at]);
    size_t length = vrplat::le::Get16(&file[at + 2]), head = 4;
    // A set top bit marks a long record: the other 15 bits are the upper half of the length and a
    // third word is the lower half. Words 0x8001 and 0x0010 give 0x10010, or 65552 bytes, of which
    // 6 are the head.
    if (length & 0x8000) {
      length = ((length & 0x7FFF) << 16) + vrplat::le::Get16(&file[at + 4]);
      head = 6;
    }
    // A length smaller than its own head would put the payload's end before its start, and a
    // length of 0 would keep the loop on the same record for good. A record that runs past the
    // file's end also stops the walk; the records found before it are still returned.
    if (length < head || at + length > file.size()) break;
    if (t == tag) out.emplace_back(file.begin() + long(at + head), file.begin() + long(at + length));
    at += length;
  }
  return out;
}

// The first record with the tag. A missing tag and a record with an empty payload both give an
// empty vector, so a caller checks the size it expects.
std::vector<BYTE> RecordOf(const std::vector<BYTE>& file, WORD tag) {
  auto all = RecordsOf(file, tag);
  return all.empty() ? std::vector<BYTE>{} : all.front();
}

// The question mark keeps the character that the old extension has in that place. "TXT" has a
// third letter, so the result is "TVT"; "DB" and a name without an extension have none, which
// leaves "TV". The last case has a dot in a directory name only, and that dot must not be taken
// for the start of an extension.
TEST(SettingsName, TheExtensionIsMergedWithThePattern) {
  struct Case {
    const char* path;
    const char* merged;
  } cases[] = {{"C:\\DATA\\CUSTOMER.DB", "C:\\DATA\\CUSTOMER.TV"},
               {"C:\\DATA\\ORDERS", "C:\\DATA\\ORDERS.TV"},
               {"C:\\DATA\\NOTES.TXT", "C:\\DATA\\NOTES.TVT"},
               {"C:\\D.X\\PLAIN", "C:\\D.X\\PLAIN.TV"}};
  for (const Case& c : cases) {
    char path[261];
    // The name is changed in place, so each case works on a writable copy instead of the literal.
    std::strcpy(path, c.path);
    MergeExtension(path, "TV?");
    EXPECT_STREQ(c.merged, path);
  }
}

// The files are created through the host's path and looked up through the view's path of the same
// directory. With 00 to 97 taken the next name is number 98; once that exists too, the search
// fails and does not go on to 99.
TEST_F(ViewTest, AServerViewFindsNoFreeNameAmongNinetyNineFiles) {
  std::string base = priv + "\\CUSTOM";
  for (int i = 0; i < 99; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/priv/CUSTOM%02d.TVS", i);
    std::ofstream(hostRoot + name) << "x";
    if (i == 97) {
      char out[261] = "";
      EXPECT_TRUE(NumberedSettingsName(base.c_str(), out));
      EXPECT_EQ(base + "98.TVS", out);
    }
  }
  char out[261] = "";
  EXPECT_FALSE(NumberedSettingsName(base.c_str(), out));
}

TEST_F(ViewTest, SavingWritesTheTablesOwnFileAndReadsItBack) {
  Create("CUSTOMER.DB", 3);
  TVWindow* v = Open("CUSTOMER.DB");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(1u, v->layoutState);  // the default layout
  // A spacing of -1 checks the sign on the way through the file: it is stored as the word 0xFFFF
  // and must come back as -1, not as 65535.
  SendMessageA(v->window, TVM_SET_SPACING, WPARAM(-1), 0);
  SendMessageA(v->window, TVM_SET_WIDTH, 2, MAKELPARAM(77, 0));
  SendMessageA(v->window, TVM_SET_LINE_COLOR, 0, 0x123456);
  EXPECT_EQ(1, SendMessageA(v->window, TVM_SETTINGS_CHANGED, 0, 0));
  EXPECT_EQ(0, SendMessageA(v->window, TVM_SAVE_SETTINGS, 0, 0));
  // Saving also clears the mark for changed settings, which the same message reported as 1 just
  // before.
  EXPECT_EQ(0, SendMessageA(v->window, TVM_SETTINGS_CHANGED, 0, 0));
  std::vector<BYTE> file = HostBytes(hostRoot + "/work/CUSTOMER.TV");
  // The checks below read at fixed offsets in the header, so a missing or short file has to end
  // the test here.
  ASSERT_GT(file.size(), 179u);
  EXPECT_STREQ("Kaldorn Standard File", reinterpret_cast<const char*>(file.data()));
  EXPECT_EQ(0xDEF0, vrplat::le::Get16(&file[32]));
  std::vector<BYTE> spacing = RecordOf(file, 65);
  ASSERT_EQ(2u, spacing.size());
  EXPECT_EQ(0xFFFF, vrplat::le::Get16(spacing.data()));
  // A second view of the table reads the file.
  TVWindow* w = Open("CUSTOMER.DB");
  ASSERT_NE(nullptr, w);
  // A state of 0 instead of 1 shows that the layout came from the file and not from the defaults.
  EXPECT_EQ(0u, w->layoutState);
  EXPECT_EQ(-1, w->gridLines.spacing);
  EXPECT_EQ(0x123456u, w->gridLines.color);
  // The width may differ by one after the round trip, so 76 to 78 pass.
  EXPECT_NEAR(77, LONG(w->columns[2].props.width), 1);
}

// The comparison is exact, including case, and the first match wins; -1 means that no column has
// the heading.
LONG ColumnOf(TVWindow* v, const char* heading) {
  for (LONG i = 0; i < v->columnCount; ++i)
    if (!std::strcmp(v->columns[i].heading, heading)) return i;
  return -1;
}

// Builds a range record by hand: the fixed head, then the low value, then the high one, each
// taking the field's value size. Bytes not set here stay zero, the save id among them. Both values
// are written as 32 bits.
std::vector<BYTE> DateRange(const ZqeFieldDesc& d, LONG low, LONG high, DWORD back, WORD font) {
  std::vector<BYTE> r(size_t(RangeRecordSize(d)), 0);
  vrplat::le::Put32(&r[RANGE_COLOR], back);
  vrplat::le::Put16(&r[RANGE_FONT], font);
  // Both ends belong to the range, so 730000 to 730005 covers the two end dates themselves.
  r[RANGE_FLAGS] = RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED;
  LONG n = RangeValueSize(d);
  vrplat::le::Put32(&r[RANGE_HEAD_SIZE], DWORD(low));
  vrplat::le::Put32(&r[size_t(RANGE_HEAD_SIZE + n)], DWORD(high));
  return r;
}

TEST_F(ViewTest, RangesAndFormatsTravelInTheFileWithTheirCatalogues) {
  using testsupport::ZqeField;
  std::vector<ZqeFieldDesc> fields = {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Born", ZQE_FLD_DATE),
                                      ZqeField("Price", ZQE_FLD_NUMBER)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "STOCK.DB", fields, {{"", {1}}}, {{"1", "730001", "2.5"}}));
  TVWindow* v = Open("STOCK.DB");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(1u, v->layoutState);  // a default layout: the file joins the table's family
  LONG born = ColumnOf(v, "Born"), price = ColumnOf(v, "Price");
  // Index 0 is refused as well as -1, because the table's own fields start at column 1.
  ASSERT_GT(born, 0);
  ASSERT_GT(price, 0);
  FontId big = fonPutSize(fonGetDefaultFont(FON_SCREEN), 14);
  ASSERT_NE(0, big);
  auto early = DateRange(v->columns[born].desc, 730000, 730005, RGB(0, 0, 255), big);
  auto late = DateRange(v->columns[born].desc, 730100, 730200, RGB(0, 255, 0), 0);
  // The later range is added first on purpose. The checks below find the early one in front, so
  // the list is ordered by the ranges' values and not by the order of adding.
  ASSERT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(born), (LPARAM)late.data()));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_ADD_RANGE, WPARAM(born), (LPARAM)early.data()));
  WORD kronor = 0;
  ASSERT_EQ(0u, FmtStr2Hdl(v->window, "W.3,E(kr)", "Kronor", &kronor, FALSE));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_FORMAT, WPARAM(price), kronor));
  FontId courier = fonPutFaceName(fonGetDefaultFont(FON_SCREEN), "Courier New");
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_DATA_FONT, WPARAM(price), courier));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SAVE_SETTINGS, 0, 0));

  std::vector<BYTE> file = HostBytes(hostRoot + "/work/STOCK.TV");
  for (WORD tag : {46, 42, 49, 48}) EXPECT_EQ(1u, RecordsOf(file, tag).size()) << tag;
  auto ranges = RecordsOf(file, 52);
  // The file keeps the order of the list: ranges[0] is the early range with the big font,
  // ranges[1] the late one made with font 0.
  ASSERT_EQ(2u, ranges.size());
  ASSERT_EQ(size_t(2 + 25 + 2), ranges[0].size());
  // The payload opens with the column's index, so the range record itself starts two bytes in and
  // its field offsets are used with 2 added.
  EXPECT_EQ(WORD(born), vrplat::le::Get16(ranges[0].data()));
  // The big font has a save id of its own beside the columns' fonts; the default font none.
  WORD bigSaved = vrplat::le::Get16(&ranges[0][2 + RANGE_SAVE_ID]);
  EXPECT_TRUE(bigSaved & 0x8000);
  for (auto& font : RecordsOf(file, 50)) EXPECT_NE(bigSaved, vrplat::le::Get16(&font[2]));
  EXPECT_EQ(0u, vrplat::le::Get16(&ranges[1][2 + RANGE_SAVE_ID]));
  auto formats = RecordsOf(file, 43);
  ASSERT_FALSE(formats.empty());
  bool priced = false;
  // More than one format record may be in the file, so the loop looks for one that belongs to the
  // price column and whose id has the top bit set.
  for (auto& f : formats) priced |= vrplat::le::Get16(f.data()) == WORD(price) && (vrplat::le::Get16(&f[2]) & 0x8000);
  EXPECT_TRUE(priced);
  // The file is a member of the table's family now.
  hZqeCur list = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenFamilyList(db, Path("STOCK.DB").c_str(), nullptr, &list));
  ZqeFamilyRec member;
  bool listed = false;
  // The loop ends at the first result other than success, which includes the end of the list.
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&member), nullptr) == ZQE_OK)
    listed |= lstrcmpiA(member.fileName, "STOCK.TV") == 0;
  ZqeCloseCursor(&list);
  EXPECT_TRUE(listed);

  // The next view has the same ranges in the same order, the same font and the same format.
  TVWindow* w = Open("STOCK.DB");
  ASSERT_NE(nullptr, w);
  const RangeNode* first = w->columns[born].props.ranges;
  // These two assertions come before the nodes are followed; a missing range ends the test instead
  // of reading through a null pointer.
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, first->next);
  EXPECT_EQ(nullptr, first->next->next);
  hZqeLd ld = w->link->languageDriver;
  EXPECT_TRUE(RangeEqual(first->range, early.data(), w->columns[born].desc, ld));
  EXPECT_TRUE(RangeEqual(first->next->range, late.data(), w->columns[born].desc, ld));
  // Fonts are compared by the height held in the range, read as a signed word: the early range has
  // the 14 point font and the late one the default.
  EXPECT_GT(SHORT(vrplat::le::Get16(first->range + RANGE_FONT_HEIGHT)),
            SHORT(vrplat::le::Get16(first->next->range + RANGE_FONT_HEIGHT)));
  // The handle and the font id must be the very ones this session already uses, not merely ones
  // that look the same.
  EXPECT_EQ(DWORD(kronor), w->columns[price].props.format);
  EXPECT_EQ(courier, w->columns[price].props.dataFontId);
  EXPECT_EQ(v->columns[born].props.headingFontId, w->columns[born].props.headingFontId);
  // Reading the file again anew gives the list once, not twice.
  ASSERT_EQ(0, SendMessageA(w->window, TVM_LOAD_SETTINGS, 0, 0));
  // Had the second load appended to the list instead of replacing it, there would be four nodes
  // and this pointer would not be null.
  EXPECT_EQ(nullptr, w->columns[born].props.ranges->next->next);
  // Both views close first, so neither still has the table open when it is deleted and built
  // again.
  DestroyWindow(v->window);
  DestroyWindow(w->window);

  // A date range is restored only while the field is still a date.
  ASSERT_EQ(ZQE_OK, ZqeDeleteTable(db, Path("STOCK.DB").c_str(), "VANDREL"));
  fields[1] = ZqeField("Born", ZQE_FLD_LONG);
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "STOCK.DB", fields, {{"", {1}}}, {}));
  // The bytes kept from the first save are written beside the new table. The stream is a
  // temporary, so it is flushed and closed at the end of this statement, before the next view
  // opens the file.
  std::ofstream(hostRoot + "/work/STOCK.TV", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  TVWindow* changed = Open("STOCK.DB");
  ASSERT_NE(nullptr, changed);
  // The file as a whole is still accepted. Only the ranges of the field whose type changed are
  // left out, while the price column keeps its format.
  EXPECT_EQ(0u, changed->layoutState);
  EXPECT_EQ(nullptr, changed->columns[ColumnOf(changed, "Born")].props.ranges);
  EXPECT_EQ(DWORD(kronor), changed->columns[ColumnOf(changed, "Price")].props.format);
}

// The names come in the engine's order. The result is empty both for a table without members and
// when the list cannot be opened.
std::vector<std::string> Family(hZqeDb db, const std::string& table) {
  std::vector<std::string> out;
  hZqeCur list = 0;
  if (ZqeOpenFamilyList(db, table.c_str(), nullptr, &list) != ZQE_OK) return out;
  ZqeFamilyRec member;
  while (ZqeGetNextRecord(list, 0, reinterpret_cast<BYTE*>(&member), nullptr) == ZQE_OK) out.emplace_back(member.fileName);
  ZqeCloseCursor(&list);
  return out;
}

TEST_F(ViewTest, ClosingOffersAChangedLookForSavingAndTheFileCanBeDeleted) {
  Create("CLOSE.DB", 2);
  TVWindow* v = Open("CLOSE.DB");
  ASSERT_NE(nullptr, v);
  std::string file = hostRoot + "/work/CLOSE.TV";
  EXPECT_TRUE(QuerySaveOnClose(v));  // nothing changed: no question
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_SPACING, 3, 0));
  std::string asked;
  // Adds a rule for the question's dialog that copies its text into asked and then presses the
  // given button. It must be added before QuerySaveOnClose runs, since that call returns only
  // after the dialog is answered.
  auto answer = [&](int button) {
    vrplat::uidriver::AddDialogRule({"Vandrel", 24951},
                                    {vrplat::uidriver::Run([&](HWND dialog) {
                                       char text[256] = {};
                                       GetDlgItemTextA(dialog, 7102, text, sizeof text);
                                       asked = text;
                                     }),
                                     vrplat::uidriver::PressButton(button)},
                                    true);
  };
  answer(IDCANCEL);
  EXPECT_FALSE(QuerySaveOnClose(v));
  EXPECT_EQ("The view properties for this table have changed.", asked);
  // Cancel keeps the view open and the look still counts as changed, so the next close asks again.
  EXPECT_TRUE(v->layoutState & TV_LAYOUT_CHANGED);
  answer(IDNO);
  EXPECT_TRUE(QuerySaveOnClose(v));
  // No lets the view close without writing a file. It does not drop the change either: the Yes
  // that follows still has something to save.
  EXPECT_FALSE(std::ifstream(file).good());
  answer(IDYES);
  EXPECT_TRUE(QuerySaveOnClose(v));
  EXPECT_TRUE(std::ifstream(file).good());
  EXPECT_EQ(0u, v->layoutState);
  auto family = Family(db, Path("CLOSE.DB"));
  EXPECT_EQ(1, std::count(family.begin(), family.end(), "CLOSE.TV"));

  // Deleting asks first; Cancel keeps the file.
  vrplat::headless::AddMessageBoxRule("delete this property file", "", IDCANCEL);
  EXPECT_EQ(0, DeleteViewProperties(v));
  EXPECT_TRUE(std::ifstream(file).good());
  // The rule that answers Cancel has to go before one that answers OK to the same question is
  // added.
  vrplat::headless::ClearMessageBoxRules();
  vrplat::headless::AddMessageBoxRule("delete this property file", "", IDOK);
  EXPECT_EQ(1, DeleteViewProperties(v));
  EXPECT_FALSE(std::ifstream(file).good());
  // The view forgets the file's name together with the file, which is why the last call below
  // returns 0 without a question.
  EXPECT_STREQ("", v->propertyFile);
  family = Family(db, Path("CLOSE.DB"));
  EXPECT_EQ(0, std::count(family.begin(), family.end(), "CLOSE.TV"));
  // With no file there is nothing to ask about.
  vrplat::headless::ClearMessageBoxRules();
  EXPECT_EQ(0, DeleteViewProperties(v));
}

// A dBASE table's settings file is named after it (".TVF"), joins its family as it is written
// and leaves it as it is deleted, with no error on the way.
TEST_F(ViewTest, ADbaseTablesSettingsFileJoinsItsFamily) {
  ZqeCreateBlock b{};
  std::strcpy(b.tableName, "PEOPLE.DBF");
  std::strcpy(b.tableType, "DBASE");
  ZqeFieldDesc field = testsupport::ZqeField("N", ZQE_FLD_NUMBER, 4);
  b.fieldCount = 1;
  // The block only points at the field description, so field has to live until the table is
  // created.
  b.fields = &field;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  TVWindow* v = Open("PEOPLE.DBF");
  ASSERT_NE(nullptr, v);
  ASSERT_NE(nullptr, v->app);
  EXPECT_EQ(1u, v->layoutState);
  // Runs a step with a fresh error stack and returns how many errors it left. Clearing first keeps
  // earlier errors out of the count, and the start value of -1 makes the check for 0 fail if no
  // count is delivered.
  auto logged = [&](auto step) {
    ClearErrorStack(v->app);
    OpenErrorStack(v->app);
    step();
    LONG count = -1;
    CloseErrorStackNoShow(v->app, &count);
    ClearErrorStack(v->app);
    return count;
  };
  EXPECT_EQ(0, logged([&] { EXPECT_EQ(0, SendMessageA(v->window, TVM_SAVE_SETTINGS, 0, 0)); }));
  // The third letter of "DBF" fills the open place of the pattern, which gives "TVF".
  std::string file = hostRoot + "/work/PEOPLE.TVF";
  EXPECT_TRUE(std::ifstream(file).good());
  auto family = Family(db, Path("PEOPLE.DBF"));
  EXPECT_EQ(1, std::count(family.begin(), family.end(), "PEOPLE.TVF")) << ::testing::PrintToString(family);
  vrplat::headless::AddMessageBoxRule("delete this property file", "", IDOK);
  EXPECT_EQ(0, logged([&] { EXPECT_EQ(1, DeleteViewProperties(v)); }));
  vrplat::headless::ClearMessageBoxRules();
  EXPECT_FALSE(std::ifstream(file).good());
  family = Family(db, Path("PEOPLE.DBF"));
  EXPECT_EQ(0, std::count(family.begin(), family.end(), "PEOPLE.TVF"));
}

TEST_F(ViewTest, AShorterSavedColumnListRestoresTheTablesOrder) {
  Create("ORDERS.DB", 2);
  TVWindow* v = Open("ORDERS.DB");
  ASSERT_NE(nullptr, v);
  // Moves Name in front of Id, so the saved order differs from the table's own and a restored list
  // can be told from a default one.
  ASSERT_EQ(0, SendMessageA(v->window, TVM_MOVE_COLUMN, 2, MAKELPARAM(1, 0)));
  EXPECT_STREQ("Name", v->columns[1].heading);
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SAVE_SETTINGS, 0, 0));
  // The same list reorders the next view.
  TVWindow* same = Open("ORDERS.DB");
  ASSERT_NE(nullptr, same);
  EXPECT_STREQ("Name", same->columns[1].heading);
  // A field added to the table: the saved list is shorter than the columns.
  DestroyWindow(v->window);
  DestroyWindow(same->window);
  ASSERT_EQ(ZQE_OK, ZqeDeleteTable(db, Path("ORDERS.DB").c_str(), "VANDREL"));
  std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                      testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                      testsupport::ZqeField("Code", ZQE_FLD_ALPHA, 4)};
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB", fields, {{"", {1}}}, {{"1", "a", "b"}}));
  TVWindow* grown = Open("ORDERS.DB");
  ASSERT_NE(nullptr, grown);
  // Had the saved list been applied, Name would come first here. With one more column than the
  // list knows, the table's own field order is used, the new field included.
  EXPECT_STREQ("Id", grown->columns[1].heading);
  EXPECT_STREQ("Name", grown->columns[2].heading);
  EXPECT_STREQ("Code", grown->columns[3].heading);
}

TEST_F(ViewTest, ADamagedFileIsRefusedAndTheViewOpensWithDefaults) {
  Create("DAMAGE.DB", 2);
  TVWindow* v = Open("DAMAGE.DB");
  ASSERT_NE(nullptr, v);
  // The colour differs from the default 0x808080, so the checks below can tell whether any of the
  // damaged file was applied.
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SET_LINE_COLOR, 0, 0x00ABCDEF));
  ASSERT_EQ(0, SendMessageA(v->window, TVM_SAVE_SETTINGS, 0, 0));
  std::vector<BYTE> good = HostBytes(hostRoot + "/work/DAMAGE.TV");
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    int code;
  } cases[] = {
      {"bad heading", std::vector<BYTE>(good.begin(), good.end()), TV_BAD_PROPERTY_HEADING},
      {"cut in a record", std::vector<BYTE>(good.begin(), good.end() - 7), TV_CANNOT_OPEN_PROPERTIES},
      {"header only", std::vector<BYTE>(good.begin(), good.begin() + 20), TV_BAD_PROPERTY_HEADING},
  };
  // One wrong letter in the heading text is enough for the refusal; the records behind it are
  // untouched.
  cases[0].bytes[0] = 'X';
  for (Case& c : cases) {
    // Read from memory, the damage has its own code: a wrong or incomplete header is a bad
    // heading, while a last record cut short by 7 bytes is a file that cannot be opened. Through
    // the window message below, all three cases give the second code.
    EXPECT_EQ(c.code, ReadViewSettings(v, c.bytes.data(), c.bytes.size(), false, nullptr)) << c.what;
    std::ofstream(hostRoot + "/work/DAMAGE.TV", std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    TVWindow* w = Open("DAMAGE.DB");
    ASSERT_NE(nullptr, w) << c.what;
    EXPECT_EQ(0x808080u, w->gridLines.color) << c.what;
    EXPECT_EQ(1u, w->layoutState) << c.what;
    EXPECT_EQ(TV_CANNOT_OPEN_PROPERTIES, SendMessageA(w->window, TVM_LOAD_SETTINGS, 0, 0)) << c.what;
    DestroyWindow(w->window);
  }
  // A file of the older header code keeps its name as stored.
  std::vector<BYTE> older = good;
  // The code word is at offset 32, where a newly saved file has 0xDEF0. The table's name follows
  // at offset 34 and is compared with the name passed in: the same name is accepted, another one
  // is refused.
  vrplat::le::Put16(&older[32], 0xCDEF);
  std::strcpy(reinterpret_cast<char*>(&older[34]), "C:\\STORED.DB");
  EXPECT_EQ(0, ReadViewSettings(v, older.data(), older.size(), false, "C:\\STORED.DB"));
  EXPECT_EQ(0x00ABCDEFu, v->gridLines.color);
  EXPECT_EQ(TV_CANNOT_OPEN_PROPERTIES, ReadViewSettings(v, older.data(), older.size(), false, "C:\\OTHER.DB"));
}

}  // namespace settings_test
