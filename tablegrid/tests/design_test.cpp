// The view's design objects: their names, property access by id on the grid, the headings and
// the data of one or all columns, the steps of their property menus and sheets, the property
// menu at a point and a chosen item applied.
#include <algorithm>
#include <cstring>
#include <string>

#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "coresvc/blob.h"
#include "coresvc/fltstruct.h"
#include "objsvc/props.h"
#include "tgdatadep.h"
#include "tgdesign.h"
#include "tgedit.h"
#include "tgspell.h"
#include "tgfixture.h"

namespace design_test {

using namespace tablegrid;

// Columns of the fixture (the record-number column is 0).
constexpr LONG kId = 1, kName = 2, kBorn = 3, kNotes = 4, kPic = 5, kObj = 6, kBin = 7;

// Every test starts from a bound view of one small table, with the helpers below reaching its
// design objects through the same property slots the property menu and sheet use. The tests also
// read and write view fields directly, to force a state without going through the window.
class Design : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // The order here must match the column constants above: column 0 is the record number, so
    // field n of this list is shown in column n, for example Born as the third field in column 3.
    std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                        testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                        testsupport::ZqeField("Born", ZQE_FLD_DATE),
                                        testsupport::ZqeField("Notes", ZQE_FLD_BLOB, 10, 22),
                                        testsupport::ZqeField("Pic", ZQE_FLD_BLOB, 0, 26),
                                        testsupport::ZqeField("Obj", ZQE_FLD_BLOB, 0, 25),
                                        testsupport::ZqeField("Bin", ZQE_FLD_BLOB, 0, 23)};
    // Two records are enough to tell rows apart, and their empty last five values give the tests
    // blank date and blob fields to read.
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LOOK.DB", fields, {{"", {1}}},
                                                {{"1", "Ann", "", "", "", "", ""}, {"2", "Bob", "", "", "", "", ""}}));
    HWND frame = desk->addChild("table");
    desk->setActiveChild(frame);
    v = BindChild(frame, "LOOK.DB");
    ASSERT_NE(nullptr, v);
    // Seven fields plus the record-number column make eight, so valid column numbers run from 0 to
    // 7.
    ASSERT_EQ(8, v->columnCount);
    // An inactive view opens no property menu on a right click, so the flag is set here for the
    // tests that click.
    v->active = 1;
  }
  // Column -1 asks for the object that stands for all columns together; a number past the last
  // column gives null, which tests must check before using the result.
  UIObject* Data(LONG c) { return TVDesignObject(v, kTVDataKey, c); }
  UIObject* Heading(LONG c) { return TVDesignObject(v, kTVHeadingKey, c); }
  UIObject* Grid() { return TVDesignObject(v, kTVTableViewKey, -1); }
  // Looks up the operation in the object's put slot and calls it, so the code that runs is that of
  // the object's own class. It returns 0 or a TV_ error. The cast is needed because get and put
  // share one signature with a plain void pointer.
  static int Put(UIObject* o, std::uint32_t code, const void* value) {
    return UIop<UIOpropertyOp>(o, kSlotPutProperty)(o, code, const_cast<void*>(value));
  }
  static int Get(UIObject* o, std::uint32_t code, void* value) {
    return UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, code, value);
  }
  // Hands over the address of a copy, so the size of T has to be the size the property reads. That
  // is why callers write the type out: PutValue(o, 85, 1) would deduce int, where PutValue<WORD>
  // passes two bytes.
  template <typename T>
  static int PutValue(UIObject* o, std::uint32_t code, T value) {
    return Put(o, code, &value);
  }
  // The result of the get is ignored on purpose: the buffer starts zeroed, so a failed read that
  // stores nothing gives an empty name and the comparison in the test fails.
  static std::string Name(UIObject* o) {
    char name[256] = "";
    Get(o, 35, name);
    return name;
  }
  // Works on the status messages the desktop window has recorded. A test calls it once before the
  // step it watches, ignoring the result, so that older texts do not count, and again afterwards.
  std::vector<std::string> Pane0Texts() {
    std::vector<std::string> out;
    for (const auto& m : desk->take(WM_SETSTATUS))
      if (m.wParam == 1) out.push_back(m.text);
    return out;
  }
  // The modeless sheet may still be showing an object of the view, so it has to go before the base
  // fixture takes the view and its windows down.
  void TearDown() override {
    if (app) PRSHTdestroyModeless(app);
    ViewTest::TearDown();
  }
  // The view belongs to its window, not to the fixture. A test that destroys the window must set
  // this to null, as the pointer would dangle.
  TVWindow* v = nullptr;
};

TEST_F(Design, TheObjectsOfTheGridAndOfEveryColumnAreMadeAtBindingAndNamedAfterTheirHeadings) {
  ASSERT_NE(nullptr, Grid());
  EXPECT_EQ(kTVTableViewKey, Grid()->cls->key);
  EXPECT_EQ("Grid", Name(Grid()));
  EXPECT_EQ("All", Name(Data(-1)));
  // The runtime keeps names legal: the heading suffix's dot becomes an underscore.
  EXPECT_EQ("All_Heading", Name(Heading(-1)));
  EXPECT_EQ("Name", Name(Data(kName)));
  EXPECT_EQ("Name_Heading", Name(Heading(kName)));
  EXPECT_EQ(kName, DesignObjectColumn(Data(kName)));
  EXPECT_EQ(-1, DesignObjectColumn(Data(-1)));
  // A kind that is none of the view's own gives null, and so does column 8 in the next check, one
  // past the last valid number.
  EXPECT_EQ(nullptr, TVDesignObject(v, 32, 0));
  EXPECT_EQ(nullptr, Data(8));
  // A moved column keeps its objects, which follow it.
  UIObject* name = Data(kName);
  // Name goes from position 2 to 3. The object pointer stays the same while its column number is
  // now 3, so callers may keep the pointer across a move but not the number.
  ASSERT_EQ(0, MoveColumn(v, kName, kBorn, 0));
  EXPECT_EQ(name, Data(kBorn));
  EXPECT_EQ(kBorn, DesignObjectColumn(name));
  // A second registration finds the classes registered.
  EXPECT_EQ(0, RegisterTableViewClasses(desk->window()));
}

TEST_F(Design, PropertiesOfTheDataObjectsByFieldType) {
  // One get per row, with the exact answer expected. The two refusals of Magnification differ: an
  // alpha field is of the wrong type altogether, while a memo is a blob that cannot be magnified.
  // The object of all columns has no single field name or width to give.
  struct Case {
    const char* what;
    LONG column;
    std::uint32_t code;
    int expected;
  } cases[] = {
      {"FieldName of All", -1, 184, TV_BAD_COLUMN},
      {"Width of All", -1, 198, TV_BAD_COLUMN},
      {"Magnification of an alpha column", kName, 138, TV_BAD_FIELD_TYPE},
      {"Magnification of a memo", kNotes, 138, TV_NOT_MAGNIFIABLE},
      {"Magnification of a graphic", kPic, 138, 0},
      {"Magnification of an OLE column", kObj, 138, 0},
      {"CompleteDisplay of an alpha column", kName, 187, TV_BAD_FIELD_TYPE},
      {"CompleteDisplay of a memo", kNotes, 187, 0},
      {"DateFormat of an alpha column", kName, 0x60055, TV_BAD_FIELD_TYPE},
      {"DateFormat of a date column", kBorn, 0x60055, 0},
      {"NumberFormat of a long column", kId, 87, 0},
      {"an unknown property", kName, 5, TV_BAD_PROPERTY},
  };
  for (const Case& c : cases) {
    // The properties read here answer with texts, words or longer values, so one generous zeroed
    // buffer serves them all.
    BYTE value[256] = {};
    EXPECT_EQ(c.expected, Get(Data(c.column), c.code, value)) << c.what;
  }
  char text[256] = "";
  ASSERT_EQ(0, Get(Data(kName), 184, text));
  EXPECT_STREQ("Name", text);
  // Field numbers count from 1 and are read as a WORD. Born is the third field of the table, so
  // the answer is 3.
  WORD number = 0;
  ASSERT_EQ(0, Get(Data(kBorn), 185, &number));
  EXPECT_EQ(3, number);
  // Setting: a format that does not suit the type, Touched off the current column.
  EXPECT_EQ(TV_BAD_FIELD_TYPE, PutValue<WORD>(Data(kName), 85, 1));
  // Set directly so that Name is surely not the current column. The object of all columns is
  // refused in the same way, since it is never the current field.
  v->currentColumn = kId;
  EXPECT_EQ(TV_NOT_CURRENT_FIELD, PutValue<WORD>(Data(kName), 151, 1));
  EXPECT_EQ(TV_NOT_CURRENT_FIELD, PutValue<WORD>(Data(-1), 151, 1));
  // The field name can be read from a data object but not set on it; on the grid object the same
  // code can be set and moves to the named column.
  EXPECT_EQ(TV_BAD_PROPERTY, PutValue<WORD>(Data(kName), 184, 1));
}

TEST_F(Design, WidthIsGivenInTwipsAndSetBackUnchanged) {
  LONG twips = 0;
  ASSERT_EQ(0, Get(Data(kName), 198, &twips));
  // There are 1440 twips to an inch. At 96 dots per inch a width of 100 pixels reads as 100 * 1440
  // / 96 = 1500 twips, and setting 1500 gives 1500 * 96 / 1440 = 100 pixels again.
  const DWORD pixels = v->columns[kName].props.width;
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(LONG(pixels) * 1440 / dpi, twips);
  // Cleared so that a change mark found afterwards can come from the next put alone. Writing back
  // the width just read must not mark the layout, or the user would be asked to save a change that
  // was never made.
  v->layoutState = 0;
  ASSERT_EQ(0, PutValue<LONG>(Data(kName), 198, twips));
  EXPECT_EQ(pixels, v->columns[kName].props.width);
  EXPECT_EQ(0u, v->layoutState & TV_LAYOUT_CHANGED);
  ASSERT_EQ(0, PutValue<LONG>(Data(kName), 198, 1440));  // an inch
  // One inch is as many pixels as the screen has dots per inch, for example 96, and this time the
  // width really changes, so the mark must appear.
  EXPECT_EQ(DWORD(dpi), v->columns[kName].props.width);
  EXPECT_NE(0u, v->layoutState & TV_LAYOUT_CHANGED);
}

TEST_F(Design, LookPropertiesReachTheColumnsAndTheGrid) {
  ASSERT_EQ(0, PutValue<DWORD>(Data(kName), 37, RGB(255, 0, 0)));
  EXPECT_EQ(DWORD(RGB(255, 0, 0)), v->columns[kName].props.dataColor);
  // The neighbouring column is checked too, because a put on one column's object must not spill
  // over to the others.
  EXPECT_NE(DWORD(RGB(255, 0, 0)), v->columns[kBorn].props.dataColor);
  // The low part of this code, 0x25, is 37, the colour property set above; the high part picks the
  // font as the thing it belongs to. So the text colour changes here and the data colour stays as
  // it was.
  ASSERT_EQ(0, PutValue<DWORD>(Data(-1), 0x30025, RGB(0, 0, 255)));  // Font.Color of all
  for (LONG i = 0; i < v->columnCount; ++i) EXPECT_EQ(DWORD(RGB(0, 0, 255)), v->columns[i].props.dataTextColor) << i;
  // The whole font property fills eight bytes, with the colour in the last four. It is copied out
  // with memcpy because a byte array promises no alignment for a DWORD.
  BYTE font[8] = {};
  ASSERT_EQ(0, Get(Data(kName), 3, font));
  DWORD color = 0;
  std::memcpy(&color, font + 4, 4);
  EXPECT_EQ(DWORD(RGB(0, 0, 255)), color);
  ASSERT_EQ(0, PutValue<DWORD>(Heading(kBorn), 37, RGB(0, 128, 0)));
  DWORD got = 0;
  ASSERT_EQ(0, Get(Heading(kBorn), 37, &got));
  EXPECT_EQ(DWORD(RGB(0, 128, 0)), got);
  // Headings share the colour property with the data objects but not the width, which is offered
  // on the data object.
  EXPECT_EQ(TV_BAD_PROPERTY, PutValue<DWORD>(Heading(kBorn), 198, 1));

  // The grid: its colour sets the grid, background and highlight colours.
  ASSERT_EQ(0, PutValue<DWORD>(Grid(), 37, RGB(1, 2, 3)));
  EXPECT_EQ(DWORD(RGB(1, 2, 3)), v->gridColor);
  EXPECT_EQ(DWORD(RGB(1, 2, 3)), v->backgroundColor);
  EXPECT_EQ(DWORD(RGB(1, 2, 3)), v->highlightColor);
  // Two different line properties refuse a style out of range, and the refusal comes before
  // anything is stored. Style 3, set next, is valid and reaches the view's grid lines.
  EXPECT_EQ(TV_BAD_LINE_STYLE, PutValue<WORD>(Grid(), 0xB002C, 5));
  EXPECT_EQ(TV_BAD_LINE_STYLE, PutValue<WORD>(Grid(), 0xA002C, 9));
  ASSERT_EQ(0, PutValue<WORD>(Grid(), 0xB002C, 3));
  EXPECT_EQ(3, v->gridLines.lineStyle);
  WORD count = 0;
  ASSERT_EQ(0, Get(Grid(), 210, &count));
  // The count includes the record-number column: seven fields and one more make 8.
  EXPECT_EQ(8, count);
  char name[256] = "";
  ASSERT_EQ(0, Get(Grid(), 134, name));
  // Searched for rather than compared, so that the test does not depend on a path or extension
  // around the table's name.
  EXPECT_NE(nullptr, std::strstr(name, "LOOK"));
}

TEST_F(Design, GridLineSwitchesTakeTheValueGivenRatherThanToggling) {
  for (std::uint32_t code : {0xB004Du, 0xB004Eu, 0xB004Fu}) {
    // Repeated values are the point of this sequence. A put that toggled would turn the second 1
    // into 0 and the second 0 into 1, and the read after it would show the difference.
    for (WORD value : {1, 1, 0, 0, 1}) {
      ASSERT_EQ(0, PutValue<WORD>(Grid(), code, value)) << std::hex << code;
      // Starts at 9, which is neither on nor off, so a get that succeeds without storing anything
      // is noticed.
      WORD got = 9;
      ASSERT_EQ(0, Get(Grid(), code, &got));
      EXPECT_EQ(value, got) << std::hex << code;
    }
  }
}

TEST_F(Design, AHeadingFontComponentOnAllColumnsChangesOnlyTheColumnsThatDiffer) {
  // Builds the bold variant of the heading font as a font id of its own. It has to differ from the
  // default font, which the assertion below makes sure of; with equal ids no column would ever
  // differ and the test would show nothing.
  const WORD bold = WORD(fonPutAttributes(v->columns[kName].props.headingFontId, FONATTR_BOLD | FONATTR_ADD));
  const WORD base = WORD(fonGetDefaultFont(FON_SCREEN));
  ASSERT_NE(bold, base);
  // Brings all headings to one known font first, whatever they were bound with, so that the repeat
  // below is a true no-op.
  ASSERT_EQ(0, PutValue<DWORD>(Heading(-1), 0x30029, base));
  v->layoutState = 0;
  ASSERT_EQ(0, PutValue<DWORD>(Heading(-1), 0x30029, base));  // all already have it
  EXPECT_EQ(0u, v->layoutState & TV_LAYOUT_CHANGED);
  // Now one heading out of eight differs. Setting all columns again must find it and mark the
  // layout, where the same call a moment ago left the mark clear.
  ASSERT_EQ(0, PutValue<DWORD>(Heading(kBorn), 0x30029, bold));
  v->layoutState = 0;
  ASSERT_EQ(0, PutValue<DWORD>(Heading(-1), 0x30029, base));
  EXPECT_NE(0u, v->layoutState & TV_LAYOUT_CHANGED);
  for (LONG i = 0; i < v->columnCount; ++i) EXPECT_EQ(base, v->columns[i].props.headingFontId) << i;
  // The data fonts were not touched.
  EXPECT_EQ(base == v->columns[kBorn].props.dataFontId || v->columns[kBorn].props.dataFontId == 0, true);
}

TEST_F(Design, FieldNameAndFieldNoOfTheGridMoveToTheColumn) {
  // Setting the field name on the grid renames nothing: it looks for the column showing that field
  // and makes it current. An unknown name or a number past the last field is refused with its own
  // error.
  ASSERT_EQ(0, Put(Grid(), 184, "Born"));
  EXPECT_EQ(kBorn, v->currentColumn);
  char name[256] = "";
  ASSERT_EQ(0, Get(Grid(), 184, name));
  EXPECT_STREQ("Born", name);
  EXPECT_EQ(TV_BAD_FIELD_NAME, Put(Grid(), 184, "Nope"));
  EXPECT_EQ(TV_BAD_FIELD_NUMBER, PutValue<WORD>(Grid(), 185, 99));
  // Field 2 is shown in column 2 because the record-number column takes position 0.
  ASSERT_EQ(0, PutValue<WORD>(Grid(), 185, 2));
  EXPECT_EQ(kName, v->currentColumn);
  WORD row = 0;
  ASSERT_EQ(0, Get(Grid(), 150, &row));
  EXPECT_EQ(1, row);
  // Scroll: nothing scrolled at the top; one row further down after the first record leaves.
  LONG scroll[2] = {-1, -1};
  ASSERT_EQ(0, Get(Grid(), 33, scroll));
  EXPECT_EQ(0, scroll[0]);
  EXPECT_EQ(0, scroll[1]);
  // Moving to the next record alone would put the cursor in the second row. Setting the row back
  // to 0 by hand makes the second record the top one, which is the state after scrolling down by
  // one row.
  ASSERT_EQ(0, NextRecord(v, 0, true, false));
  v->currentRow = 0;  // the second record shown as the top row
  ASSERT_EQ(0, Get(Grid(), 33, scroll));
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // The second part is the vertical distance, one row height turned into twips with the vertical
  // resolution. A row of 20 pixels at 96 dots per inch would give 20 * 1440 / 96 = 300.
  EXPECT_EQ(Pitch(v) * 1440 / dpi, scroll[1]);
}

TEST_F(Design, ValueReadsAndWritesTheCurrentRecordsField) {
  ValueProp value{};
  // A value must be prepared with NewValueProp before its first use and freed after a successful
  // read, since what the get hands out may hold memory. The refused read on all columns leaves it
  // fit for the next one.
  NewValueProp(&value);
  EXPECT_EQ(TV_BAD_COLUMN, Get(Data(-1), 88, &value));
  ASSERT_EQ(0, Get(Data(kName), 88, &value));
  EXPECT_EQ(kVTText, value.type);
  ASSERT_NE(nullptr, VPtext(&value));
  EXPECT_STREQ("Ann", VPtext(&value));
  FreeValueProp(&value);
  // Outside edit mode the record cannot be locked.
  ValueProp text{};
  NewValueProp(&text);
  text.type = kVTText;
  // The text stays in this local array and the value merely points to it, without the owning flag,
  // so it is not freed here. The array has to outlive all the puts below.
  char zed[] = "Zed";
  VPset(&text, static_cast<char*>(zed));
  EXPECT_EQ(TV_NOT_IN_EDIT, Put(Data(kName), 88, &text));
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, Put(Data(kName), 88, &text));
  // The put by itself changes the record held by the view and locks it, which the lock property
  // below confirms. The table is written when the record is posted.
  EXPECT_NE(0u, v->viewFlags & RS_CHANGED);
  WORD locked = 0;
  ASSERT_EQ(0, Get(Grid(), 163, &locked));
  EXPECT_EQ(1, locked);
  ASSERT_EQ(0, PostAndUnlock(v));
  // Read from the table itself and not through the view, so it proves that the post stored the
  // text. Field 2 is Name and index 0 the first record.
  EXPECT_EQ("Zed", StoredTexts("LOOK.DB", 2)[0]);
  // A number given for a date is converted; the record-number column is not written.
  EXPECT_EQ(TV_CANNOT_EDIT_FIELD, Put(Data(0), 88, &text));
}

TEST_F(Design, BlobValuesGoThroughTheFieldsReadersAndWriters) {
  ValueProp value{};
  NewValueProp(&value);
  // A blank binary field reads as a blank binary value; a memo as a store.
  ASSERT_EQ(0, Get(Data(kBin), 88, &value));
  EXPECT_EQ(kVTBinary, value.type);
  EXPECT_NE(0u, value.flags & kVPBlank);
  FreeValueProp(&value);
  ASSERT_EQ(0, Get(Data(kNotes), 88, &value));
  EXPECT_EQ(kVTMemo, value.type);
  FreeValueProp(&value);
  ASSERT_EQ(0, Get(Data(kPic), 88, &value));
  EXPECT_EQ(kVTGraphic, value.type);
  FreeValueProp(&value);

  // Four bytes written through the binary writer come back.
  Blob* blob = Blob_newOfSize(4);
  ASSERT_NE(nullptr, blob);
  auto* bytes = static_cast<BYTE*>(GlobalLock(blob->memory));
  std::memcpy(bytes, "\x01\x02\x03\x04", 4);
  GlobalUnlock(blob->memory);
  ValueProp given{};
  NewValueProp(&given);
  given.type = kVTBinary;
  VPset(&given, blob);
  // With this flag the value owns the blob, and FreeValueProp releases both. It is freed after the
  // post, so the bytes stay valid as long as the write may need them; the blob must not be freed
  // separately.
  given.flags = kVPOwns;
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, Put(Data(kBin), 88, &given));
  ASSERT_EQ(0, PostAndUnlock(v));
  FreeValueProp(&given);
  ASSERT_EQ(0, Get(Data(kBin), 88, &value));
  ASSERT_EQ(kVTBinary, value.type);
  EXPECT_EQ(0u, value.flags & kVPBlank);
  // The size is asserted before the bytes are compared, since comparing four bytes of a shorter
  // blob would read past its end.
  Blob* read = VPget<Blob*>(&value);
  ASSERT_NE(nullptr, read);
  ASSERT_EQ(4u, read->size);
  auto* got = static_cast<BYTE*>(GlobalLock(read->memory));
  EXPECT_EQ(0, std::memcmp(got, "\x01\x02\x03\x04", 4));
  GlobalUnlock(read->memory);
  FreeValueProp(&value);
}

TEST_F(Design, FieldStructureAndValidityItemsOfAColumn) {
  // One check for field 1 with a minimum, a picture and no maximum. The items of Id must show
  // these, while Name, which has no entry in the list, must answer with empty texts and zero.
  ZqeValCheckDesc check{};
  check.fieldNum = 1;
  check.required = 1;
  check.hasMin = ZQE_VCHK_VALUE;
  const LONG least = 5;
  // The limit is kept in the field's own binary form, four bytes for a long, and the property
  // turns it into text: 5 reads as "5".
  std::memcpy(check.minValue, &least, sizeof least);
  check.hasMax = ZQE_VCHK_NONE;
  std::strcpy(check.picture, "###");
  ZqeValCheckDesc* checks[1] = {&check};
  // The link is made to point at a local array for this test. Its own list and count are put back
  // at the end, as the local one is gone when the test returns but the link lives on until
  // teardown.
  ZqeValCheckDesc** savedChecks = v->link->validityChecks;
  const DWORD savedCount = v->link->validityCheckCount;
  v->link->validityChecks = checks;
  v->link->validityCheckCount = 1;
  struct Case {
    LONG column;
    std::uint32_t code;
    const char* text;
  } texts[] = {
      {kId, 169, "5"}, {kId, 170, ""}, {kId, 172, "###"}, {kId, 173, ""}, {kName, 169, ""}, {kName, 172, ""},
      // FieldType: the driver's name of the type and subtype; none for the record number.
      {kId, 164, "LONG"}, {kName, 164, "ALPHA"}, {kNotes, 164, "MEMO"}, {kObj, 164, "OLE"}, {kBin, 164, "BINARY"},
      {0, 164, ""},
  };
  for (const Case& c : texts) {
    // Starts as "?" so that an expected empty text must really have been written.
    char text[256] = "?";
    ASSERT_EQ(0, Get(Data(c.column), c.code, text)) << c.code;
    EXPECT_STREQ(c.text, text) << c.column << " " << c.code;
  }
  WORD on = 9;
  ASSERT_EQ(0, Get(Data(kId), 168, &on));
  EXPECT_EQ(1, on);
  ASSERT_EQ(0, Get(Data(kName), 168, &on));
  EXPECT_EQ(0, on);
  ASSERT_EQ(0, Get(Data(kId), 201, &on));  // Id is the key
  EXPECT_EQ(1, on);
  ASSERT_EQ(0, Get(Data(kName), 201, &on));
  EXPECT_EQ(0, on);
  char rights[256] = "";
  ASSERT_EQ(0, Get(Data(kName), 165, rights));
  // Rights depend on how the table was opened, so the test asks for some text rather than a
  // certain one.
  EXPECT_STRNE("", rights);
  v->link->validityChecks = savedChecks;
  v->link->validityCheckCount = savedCount;
}

TEST_F(Design, MenuStepsLeaveOutItemsAndRefuseProperties) {
  // Kind 6: the grid and the headings keep only their Properties item.
  for (UIObject* o : {Grid(), Heading(kName)}) {
    for (UINT command : {30651u, 7225u, 7342u}) {
      FMmenuRequest r{};
      // In this kind of request the field holds the command id of the item about to be added, not
      // a number of items.
      r.itemCount = command;
      r.entryFlags = kFMEntryLeftOut;  // so that the base step adds nothing
      UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, 6, &r);
      EXPECT_NE(0u, r.entryFlags & kFMEntryLeftOut) << command;
      // The second pass clears the mark and gives a real menu, so the step decides by itself: it
      // must mark 30651 and 7342 as left out and leave 7225 unmarked.
      r.entryFlags = 0;
      r.menu = CreatePopupMenu();
      UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, 6, &r);
      EXPECT_EQ(command != 7225, (r.entryFlags & kFMEntryLeftOut) != 0) << command;
      DestroyMenu(r.menu);
    }
  }
  // Kind 6 of a column's Properties item in a table window: Filter first, then Data Dependent
  // and the speller after it.
  FMmenuRequest r{};
  r.menu = CreatePopupMenu();
  r.itemCount = 7225;
  ASSERT_EQ(0, UIop<UIOpropertyMenuOp>(Data(kName), kSlotPropertyMenu)(Data(kName), 6, &r));
  // One request for the Properties item yields four entries, because the column adds three of its
  // own around it.
  ASSERT_EQ(4, GetMenuItemCount(r.menu));
  const UINT order[4] = {7470, 7225, 2521, 30767};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(order[i], GetMenuItemID(r.menu, i)) << i;
  // The three items the column adds carry their texts.
  const std::pair<UINT, const char*> texts[] = {
      {7470, "&Filter..."}, {2521, "&Data Dependent..."}, {30767, "Spell Chec&ker..."}};
  for (const auto& [command, text] : texts) {
    char shown[64] = {};
    GetMenuStringA(r.menu, command, shown, sizeof shown, MF_BYCOMMAND);
    EXPECT_STREQ(text, shown) << command;
  }
  EXPECT_NE(0u, GetMenuState(r.menu, 30767, MF_BYCOMMAND) & MF_GRAYED);  // not in edit mode
  DestroyMenu(r.menu);
  // In edit mode the speller's item is offered on an alpha column when the speller is there.
  ASSERT_EQ(0, BeginEdit(v));
  for (LONG column : {kName, kBorn}) {
    r = FMmenuRequest{};
    r.menu = CreatePopupMenu();
    r.itemCount = 7225;
    ASSERT_EQ(0, UIop<UIOpropertyMenuOp>(Data(column), kSlotPropertyMenu)(Data(column), 6, &r));
    const bool offered = !(GetMenuState(r.menu, 30767, MF_BYCOMMAND) & MF_GRAYED);
    // The answer depends on the machine: without a speller the item is grey on both columns. With
    // one it is offered on Name, and still grey on Born because a date has no words to check.
    EXPECT_EQ(column == kName && IsSpellCheckerAvailable(), offered) << column;
    DestroyMenu(r.menu);
  }
  ASSERT_EQ(0, EndEdit(v));
  r = FMmenuRequest{};
  r.menu = CreatePopupMenu();
  r.itemCount = 7225;
  ASSERT_EQ(0, UIop<UIOpropertyMenuOp>(Data(kNotes), kSlotPropertyMenu)(Data(kNotes), 6, &r));
  EXPECT_NE(0u, GetMenuState(r.menu, 7470, MF_BYCOMMAND) & MF_GRAYED);  // no filters on memos
  EXPECT_NE(0u, GetMenuState(r.menu, 2521, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(r.menu);

  // Kind 9: the properties a column offers on its sheet.
  struct Case {
    UIObject* object;
    std::uint32_t property;
    bool offered;
  } cases[] = {
      {Data(kName), 138, false}, {Data(kPic), 138, true},     {Data(kObj), 138, true},
      {Data(kNotes), 81, false}, {Data(kName), 81, true},     {Data(kName), 6, false},
      {Data(kBorn), 6, true},    {Data(0), 3, true},          {Grid(), 44, false},
      {Grid(), 37, true},
  };
  for (const Case& c : cases) {
    FMsheetRequest sheet{};
    sheet.property = c.property;
    sheet.page = -1;
    sheet.row = 0;  // a page the base step accepts
    const int rc = UIop<UIOpropertyMenuOp>(c.object, kSlotPropertyMenu)(c.object, 9, &sheet);
    // 33859 is the answer for a property the object does not offer. Any other result counts as
    // offered, since the base step may return different codes for the pages it accepts.
    EXPECT_EQ(c.offered, rc != 33859) << c.object->cls->className << " " << c.property;
  }
}

// The chooser is passed as a plain function address and cannot carry state, so its calls are
// counted here.
int gChooserCalls = 0;
// Stands in for a colour dialog: it writes red over the value it is given and returns 1 for a
// choice made, which is what lets the caller apply the value.
int Chooser(HWND, void* value, std::uint32_t, UIObject*) {
  ++gChooserCalls;
  const DWORD red = RGB(255, 0, 0);
  std::memcpy(value, &red, 4);
  return 1;
}

// The column's Filter item opens the filter of its field alone; columns whose fields take no
// filter, and the object of all columns, open nothing.
TEST_F(Design, TheFilterItemOfAColumnFiltersByItsFieldAlone) {
  namespace ui = vrplat::uidriver;
  constexpr UINT kFieldFilterDialog = 25001;
  constexpr int kCondition = 7220;
  // Sends the Filter command straight to the column's object. The dialog is modal, so the rule
  // that answers it has to be in place before this is called.
  auto filter = [&](LONG c) { return UIop<UIOmenuCommandOp>(Data(c), kSlotMenuCommand)(Data(c), 7470, 0); };
  ui::TakeDialogLog();
  ui::AddDialogRule({"", kFieldFilterDialog}, {ui::TypeInto(kCondition, "Bob"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, filter(kName));
  const auto log = ui::TakeDialogLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(kFieldFilterDialog, log[0].templateId);
  EXPECT_TRUE(log[0].answered);
  ASSERT_NE(nullptr, v->link->filter);
  // The condition is stored under the field number, 2 for Name. One of the two records matches
  // Bob, so the view counts 1.
  EXPECT_STREQ("Bob", FLgetFldFilterExpr(v->link->filter, 2));
  EXPECT_EQ(1, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  // Cancelled, the filter stays and the answer is still 0.
  ui::AddDialogRule({"", kFieldFilterDialog}, {ui::TypeInto(kCondition, "Ann"), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, filter(kName));
  EXPECT_STREQ("Bob", FLgetFldFilterExpr(v->link->filter, 2));
  EXPECT_EQ(1, SendMessageA(v->window, TVM_RECORD_COUNT, 0, 0));
  // Empties the log so that the last check covers just the three calls that must not open a
  // dialog.
  ui::TakeDialogLog();
  EXPECT_EQ(0, filter(kNotes));
  EXPECT_EQ(0, filter(-1));
  EXPECT_EQ(0, filter(0));
  EXPECT_TRUE(ui::TakeDialogLog().empty());
}

TEST_F(Design, AChosenMenuItemSetsItsValueButTheNoPropertyEntryOnlyRunsItsChooser) {
  HWND desktop = app->hwndDesktop;
  ASSERT_EQ(0, CTRLpushMenuInfo(desktop));
  // A chosen command is 10240 plus the position in this list: 10240 sets green, 10241 runs the
  // chooser without a property, 10242 runs it for the colour and 10243 does nothing. Adding an
  // entry in the middle would shift the commands used below.
  const FMmenuInfo entries[] = {{37, kFMInfoValue, RGB(0, 255, 0), 0},
                                {kPRCount, kFMInfoChooser, std::uintptr_t(&Chooser), 0},
                                {37, kFMInfoChooser, std::uintptr_t(&Chooser), 0},
                                {37, kFMInfoNothing, RGB(9, 9, 9), 0}};
  for (const FMmenuInfo& e : entries) ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &e));
  const DWORD before = v->columns[kName].props.dataColor;
  EXPECT_EQ(0, TVApplyMenuProperty(v->window, Data(kName), 10241));
  EXPECT_EQ(1, gChooserCalls);
  // The chooser did run and did write red to its value, yet the column keeps its colour, because
  // kPRCount names no property to set.
  EXPECT_EQ(before, v->columns[kName].props.dataColor);
  EXPECT_EQ(0, TVApplyMenuProperty(v->window, Data(kName), 10243));
  EXPECT_EQ(before, v->columns[kName].props.dataColor);
  EXPECT_EQ(0, TVApplyMenuProperty(v->window, Data(kName), 10240));
  EXPECT_EQ(DWORD(RGB(0, 255, 0)), v->columns[kName].props.dataColor);
  EXPECT_EQ(0, TVApplyMenuProperty(v->window, Data(kName), 10242));
  EXPECT_EQ(2, gChooserCalls);
  EXPECT_EQ(DWORD(RGB(255, 0, 0)), v->columns[kName].props.dataColor);
  CTRLpopMenuInfo(desktop);
}

TEST_F(Design, AMenuAtPointMinusOneOpensAtTheCurrentCellsRightEdge) {
  const RECT cell = CellRect(v, v->currentRow, kBorn, true);
  // A position of -1 is what Windows passes for a menu opened from the keyboard, where there is no
  // mouse point. Other values are unpacked as x in the low word and y in the high word.
  const POINT at = PropertyMenuPoint(v, -1, kBorn);
  EXPECT_EQ(cell.right, at.x);
  EXPECT_EQ(cell.top, at.y);
  const POINT given = PropertyMenuPoint(v, MAKELPARAM(30, 40), kBorn);
  EXPECT_EQ(30, given.x);
  EXPECT_EQ(40, given.y);
}

TEST_F(Design, AnEmbeddedViewShowsTheInPlaceMessageAndOpensNoSheetOrMenu) {
  // The quiet flag marks the view as embedded. Both calls then answer 0, where opening a sheet
  // normally answers 1, and the site is not set either.
  v->quietFlags |= TV_QUIET;
  Pane0Texts();
  vrplat::uidriver::TakeMenuLog();
  EXPECT_EQ(0, TVOpenPropertySheet(v, kTVDataKey, kName));
  EXPECT_EQ(0, TVPropertyMenu(v, -1, kTVDataKey, kName));
  EXPECT_TRUE(vrplat::uidriver::TakeMenuLog().empty());
  EXPECT_EQ(nullptr, v->sheetSite);
  const auto texts = Pane0Texts();
  EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "This operation is not allowed while in place."));
  EXPECT_EQ(nullptr, PRSHTmodelessWindow(app));
}

TEST_F(Design, TheRightButtonMenuOfAColumnSetsTheColourChosenAndMarksTheLook) {
  vrplat::uidriver::ClearPopupMenuRules();
  vrplat::uidriver::TakeMenuLog();
  // A click on the Born cell of the second row: the cell becomes current, its menu opens there.
  const RECT cell = CellRect(v, 1, kBorn, true);
  const LPARAM at = MAKELPARAM(cell.left + 3, cell.top + 2);
  // The menu runs inside the handling of the button message, so the rule choosing an item must be
  // added before the message is sent.
  vrplat::uidriver::AddPopupMenuRule(vrplat::uidriver::ChooseDrawn(RGB(255, 0, 0)));  // the red swatch
  v->layoutState = 0;
  SendMessageA(v->window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  // The menu opens on the release, and SendMessage returns after it has closed, so all results can
  // be checked at once.
  SendMessageA(v->window, WM_RBUTTONUP, 0, at);
  auto log = vrplat::uidriver::TakeMenuLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_TRUE(log[0].answered);
  EXPECT_EQ(1, v->currentRow);
  EXPECT_EQ(kBorn, v->currentColumn);
  EXPECT_EQ(Data(kBorn), v->sheetSite);
  EXPECT_EQ(DWORD(RGB(255, 0, 0)), v->columns[kBorn].props.dataColor);
  EXPECT_NE(DWORD(RGB(255, 0, 0)), v->columns[kName].props.dataColor);
  EXPECT_NE(0u, v->layoutState & TV_LAYOUT_CHANGED);  // offered for saving at close
  // The view must leave its menu state when the menu closes and give the mouse back; otherwise
  // later clicks would be taken as part of the menu.
  EXPECT_EQ(0, v->propertyMenuActive);
  EXPECT_EQ(nullptr, GetCapture());

  // On a heading the heading's object; a cancelled menu changes nothing.
  const RECT heading = HeadingRect(v, kName, true);
  vrplat::uidriver::AddPopupMenuRule(vrplat::uidriver::CancelMenu());
  SendMessageA(v->window, WM_RBUTTONUP, 0, MAKELPARAM(heading.left + 2, heading.top + 2));
  EXPECT_EQ(Heading(kName), v->sheetSite);
  EXPECT_EQ(1u, vrplat::uidriver::TakeMenuLog().size());
  // While the view is not active no menu opens.
  v->active = 0;
  SendMessageA(v->window, WM_RBUTTONUP, 0, at);
  EXPECT_TRUE(vrplat::uidriver::TakeMenuLog().empty());
}

TEST_F(Design, AColourChosenOnTheMenuIsOfferedForSavingAndComesBackFromTheSettingsFile) {
  vrplat::uidriver::ClearPopupMenuRules();
  vrplat::uidriver::AddPopupMenuRule(vrplat::uidriver::ChooseDrawn(RGB(0, 255, 0)));  // the green swatch
  const RECT cell = CellRect(v, 0, kName, true);
  const LPARAM at = MAKELPARAM(cell.left + 3, cell.top + 2);
  SendMessageA(v->window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageA(v->window, WM_RBUTTONUP, 0, at);
  ASSERT_EQ(DWORD(RGB(0, 255, 0)), v->columns[kName].props.dataColor);
  bool asked = false;
  // The rule answers Yes and records that the question was really asked. Without the flag a view
  // that closes without asking would pass as well.
  vrplat::uidriver::AddDialogRule({"Vandrel", 24951},
                                  {vrplat::uidriver::Run([&](HWND) { asked = true; }),
                                   vrplat::uidriver::PressButton(IDYES)},
                                  true);
  EXPECT_TRUE(QuerySaveOnClose(v));
  EXPECT_TRUE(asked);
  HWND frame = desk->addChild("again");
  desk->setActiveChild(frame);
  // A second view on the same table reads the saved settings while it binds, so a green Name
  // column here has come through the file and not from the first view's memory.
  TVWindow* again = BindChild(frame, "LOOK.DB");
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(DWORD(RGB(0, 255, 0)), again->columns[kName].props.dataColor);
  EXPECT_NE(DWORD(RGB(0, 255, 0)), again->columns[kBorn].props.dataColor);
}

TEST_F(Design, CommandsPointThePropertyUserInterfaceAtTheCurrentColumnsObjects) {
  v->currentColumn = kName;
  // 6013 and 6012 point it at the current column's heading and data objects, 6011 at the grid.
  SendMessageA(v->window, TV_MENU_COMMAND, 6013, 0);
  EXPECT_EQ(Heading(kName), v->sheetSite);
  SendMessageA(v->window, TV_MENU_COMMAND, 6011, 0);
  EXPECT_EQ(Grid(), v->sheetSite);
  SendMessageA(v->window, TV_MENU_COMMAND, 6012, 0);
  EXPECT_EQ(Data(kName), v->sheetSite);
  // Writing the field directly does not move the site; message 1413 then makes the view point it
  // at the data of the column that is now current.
  v->currentColumn = kBorn;
  SendMessageA(v->window, 1413, 0, 0);
  EXPECT_EQ(Data(kBorn), v->sheetSite);
  // 1432: the font style of that object.
  ASSERT_EQ(0, PutValue<BYTE>(Data(kBorn), 0x30080, FONATTR_ITALIC));
  // Masked because the answer may hold other style bits of the font besides italic.
  EXPECT_EQ(FONATTR_ITALIC, SendMessageA(v->window, 1432, 0, 0) & FONATTR_ITALIC);
  // A move points it at the new current column's data.
  ASSERT_EQ(0, GoToColumn(v, kNotes, true));
  EXPECT_EQ(Data(kNotes), v->sheetSite);
  // An embedded view is not pointed.
  v->quietFlags |= TV_QUIET;
  SendMessageA(v->window, TV_MENU_COMMAND, 6011, 0);
  EXPECT_EQ(Data(kNotes), v->sheetSite);
}

TEST_F(Design, TheFontSamplesObjectTakesTheChosenColourAndFontColourAndRepaints) {
  HWND host = CreateWindowExA(0, "TGTESTPARENT", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                              nullptr, nullptr, nullptr);
  windows.push_back(host);
  HWND sample = CreateWindowExA(0, FONT_SAMPLE_CLASS, "Sample", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, host, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(nullptr, sample);
  windows.push_back(sample);
  // The sample window answers with a pointer to its own design object, which lives and dies with
  // the window.
  auto* o = reinterpret_cast<DataDependent*>(SendMessageA(sample, FSM_GET_OBJECT, 0, 0));
  ASSERT_NE(nullptr, o);
  EXPECT_EQ(kTVDataDependentKey, o->cls->key);
  HWND desktop = app->hwndDesktop;
  ASSERT_EQ(0, CTRLpushMenuInfo(desktop));
  const FMmenuInfo entries[] = {{37, kFMInfoValue, RGB(255, 255, 0), 0}, {0x30025, kFMInfoValue, RGB(0, 0, 255), 0}};
  for (const FMmenuInfo& e : entries) ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &e));
  // Paints whatever is still pending from the creation. UpdateWindow paints just an invalid
  // window, so the yellow pixel after the second call shows that the command itself asked for a
  // repaint.
  UpdateWindow(sample);
  SendMessageA(sample, WM_COMMAND, 10240, 0);
  EXPECT_EQ(DWORD(RGB(255, 255, 0)), DWORD(SendMessageA(sample, FSM_GET_COLOR, 0, 0)));
  UpdateWindow(sample);
  EXPECT_EQ(RGB(255, 255, 0), vrplat::uidriver::PixelAt(sample, 2, 2));  // repainted
  SendMessageA(sample, WM_COMMAND, 10241, 0);
  EXPECT_EQ(DWORD(RGB(0, 0, 255)), DWORD(SendMessageA(sample, FSM_GET_TEXT_COLOR, 0, 0)));
  CTRLpopMenuInfo(desktop);
}


// The modeless property sheet of the view's objects.
HWND PumpSheet(APInfo* app) {
  // Work for the sheet waits in the message queue, so tests must pump before looking at it. The
  // window is asked for again at the end because a dispatched message may have destroyed it; null
  // means no sheet is open.
  HWND sheet = PRSHTmodelessWindow(app);
  for (MSG m; sheet && PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  return PRSHTmodelessWindow(app);
}
std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
std::vector<std::string> PageCaptions(HWND sheet) {
  std::vector<std::string> out;
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  const int n = int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // A page's window is asked for once its tab is selected, so the captions are gathered by
    // walking through all tabs. The walk ends on the first page, whichever was shown before.
    SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
    out.push_back(TextOf(CurrentPage(sheet)));
  }
  SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
  return out;
}
HWND ShowPage(HWND sheet, const std::string& caption) {
  // Gathering the captions moves the selection to the first page, so the wanted page is selected
  // after it. Null means the sheet does not offer a page of that name.
  const std::vector<std::string> captions = PageCaptions(sheet);
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (captions[i] == caption) {
      SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
      return CurrentPage(sheet);
    }
  return nullptr;
}

void PressSheetButton(HWND sheet, int id) {
  // Sent and not posted, so the button's work is done on return; what the sheet posts in turn
  // still needs PumpSheet.
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
}
constexpr int kApplyButton = 12321;

// Each object of the view opens the modeless sheet with the pages of the properties it offers:
// the heading and data of a column, the data of all columns and the grid. Its title names the
// object's class; a graphic column adds Magnification, the data of all columns Format.
TEST_F(Design, ThePropertySheetShowsEachObjectWithThePagesItOffers) {
  struct Case {
    int kind;
    LONG column;
    const char* title;
    std::vector<std::string> pages;
  } cases[] = {
      {int(kTVDataKey), kName, "TVData", {"General", "Alignment", "Font", "Design", "Run Time"}},
      {int(kTVDataKey), kPic, "TVData", {"General", "Magnification", "Alignment", "Font", "Design", "Run Time"}},
      {int(kTVDataKey), -1, "TVData", {"General", "Format", "Magnification", "Alignment", "Font", "Design", "Run Time"}},
      {int(kTVHeadingKey), kName, "TVHeading", {"General", "Alignment", "Font", "Design", "Run Time"}},
      {int(kTVTableViewKey), -1, "TableView", {"General", "Grid Lines", "Record Marker", "Design", "Run Time"}},
  };
  for (const Case& c : cases) {
    // The sheet of the case before is still open here, so from the second case on this also tests
    // that an open sheet changes its object, title and pages.
    ASSERT_EQ(1, TVOpenPropertySheet(v, c.kind, c.column)) << c.title << " " << c.column;
    HWND sheet = PumpSheet(app);
    ASSERT_NE(nullptr, sheet);
    EXPECT_EQ(TVDesignObject(v, c.kind, c.column), v->sheetSite);
    EXPECT_EQ(std::string("Properties for ") + c.title, TextOf(sheet));
    EXPECT_EQ(c.pages, PageCaptions(sheet)) << c.title << " " << c.column;
    EXPECT_TRUE(IsWindowEnabled(sheet));
  }
  // Properties (7225) opens it on the object of the last menu.
  PRSHTdestroyModeless(app);
  // Set by hand in place of a right click on the heading, which would leave the same site behind.
  v->sheetSite = Heading(kBorn);
  SendMessageA(v->window, WM_COMMAND, 7225, 0);
  HWND sheet = PumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  EXPECT_EQ("Properties for TVHeading", TextOf(sheet));
  // A move points the open sheet at the new current column's data: a formatted memo has no
  // Alignment page.
  ASSERT_EQ(0, GoToColumn(v, kNotes, true));
  PumpSheet(app);
  EXPECT_EQ("Properties for TVData", TextOf(sheet));
  // Compared with the pages of Name above, Alignment is the one missing. The same sheet window is
  // used, so its pages were rebuilt in place.
  EXPECT_EQ((std::vector<std::string>{"General", "Font", "Design", "Run Time"}), PageCaptions(sheet));
}

// What a page applies reaches the column or the grid it shows, and only that one.
TEST_F(Design, ThePagesOfTheSheetApplyTheirValuesToTheGrid) {
  WORD before = 0;
  ASSERT_EQ(0, Get(Data(kBorn), kPRidAlignment, &before));
  ASSERT_EQ(1, TVOpenPropertySheet(v, kTVDataKey, kName));
  HWND sheet = PumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND page = ShowPage(sheet, "Alignment");
  ASSERT_NE(nullptr, page);
  // The click goes to the radio button itself, so the page notices the change and the Apply button
  // becomes enabled. Nothing reaches the column until Apply is pressed.
  SendDlgItemMessageA(page, 3194, BM_CLICK, 0, 0);  // Right
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, kApplyButton)));
  PressSheetButton(sheet, kApplyButton);
  PumpSheet(app);
  WORD align = 0;
  ASSERT_EQ(0, Get(Data(kName), kPRidAlignment, &align));
  EXPECT_EQ(2, align) << "right aligned";
  WORD other = 0;
  ASSERT_EQ(0, Get(Data(kBorn), kPRidAlignment, &other));
  EXPECT_EQ(before, other) << "the other columns keep theirs";
  // Once applied, nothing is left to apply, and the button goes grey again.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, kApplyButton)));

  // The grid's row lines, from its Grid Lines page.
  WORD rows = 0;
  ASSERT_EQ(0, Get(Grid(), 0xB004F, &rows));
  ASSERT_EQ(1, TVOpenPropertySheet(v, kTVTableViewKey, -1));
  PumpSheet(app);
  page = ShowPage(sheet, "Grid Lines");
  ASSERT_NE(nullptr, page);
  // The box has to show the grid's present state before it is clicked. The click then flips it, so
  // the test works whether the row lines start on or off.
  EXPECT_EQ(rows != 0, SendDlgItemMessageA(page, 3317, BM_GETCHECK, 0, 0) == BST_CHECKED);
  SendDlgItemMessageA(page, 3317, BM_CLICK, 0, 0);
  PressSheetButton(sheet, kApplyButton);
  PumpSheet(app);
  WORD now = 0;
  ASSERT_EQ(0, Get(Grid(), 0xB004F, &now));
  EXPECT_EQ(rows == 0, now != 0);
}

// A page hands the value it set on to the active window as a menu command; the view does not
// set it again on its own site, which may be another object than the page's.
TEST_F(Design, AValueHandedOnByAPageIsNotSetAgainOnTheViewsSite) {
  HWND desktop = app->hwndDesktop;
  ASSERT_EQ(0, CTRLpushMenuInfo(desktop));
  const FMmenuInfo red{kPRidColor, kFMInfoValue, RGB(255, 0, 0), 0};
  ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &red));
  v->sheetSite = Data(kBorn);
  HWND page = CreateWindowExA(0, "TGTESTPARENT", "page", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
  windows.push_back(page);
  // The window in lParam tells the view that a page sent the command and has already set the
  // value. With 0 there, as in the next call, the view sets it on its site, so Born turns red at
  // that point and not before.
  SendMessageA(v->window, WM_COMMAND, 10240, reinterpret_cast<LPARAM>(page));
  EXPECT_NE(DWORD(RGB(255, 0, 0)), v->columns[kBorn].props.dataColor);
  SendMessageA(v->window, WM_COMMAND, 10240, 0);  // the item chosen from the view's own menu
  EXPECT_EQ(DWORD(RGB(255, 0, 0)), v->columns[kBorn].props.dataColor);
  CTRLpopMenuInfo(desktop);
}

// The sheet lets go of a column's object that goes with the view: it shows nothing any more
// and is disabled until it closes.
TEST_F(Design, TheSheetLetsGoOfTheObjectsOfAViewThatCloses) {
  ASSERT_EQ(1, TVOpenPropertySheet(v, kTVDataKey, kName));
  HWND sheet = PumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  ASSERT_TRUE(IsWindowEnabled(sheet));
  DestroyWindow(v->window);
  // Destroying the window has freed the view, so the fixture must not keep the pointer.
  v = nullptr;
  EXPECT_FALSE(IsWindowEnabled(sheet));
  // Messages still queued could make the sheet show the freed object again, so the state is
  // checked once more after they have been dispatched.
  PumpSheet(app);
  EXPECT_FALSE(IsWindowEnabled(sheet)) << "nothing is shown again";
}

// The font sample's Properties (1831) run the modal sheet on its object: a face chosen on the
// Font page and OK give the sample that font, and the sheet goes without a fault.
TEST_F(Design, TheFontSamplesSheetSetsTheFontChosenOnItsFontPage) {
  HWND host = CreateWindowExA(0, "TGTESTPARENT", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                              nullptr, nullptr, nullptr);
  windows.push_back(host);
  HWND sample = CreateWindowExA(0, FONT_SAMPLE_CLASS, "Sample", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, host, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(nullptr, sample);
  windows.push_back(sample);
  const LRESULT before = SendMessageA(sample, FSM_GET_FONT, 0, 0);
  std::vector<std::string> pages;
  vrplat::uidriver::TakeDialogLog();
  // Opened from the right button and closed with OK from its first page: nothing changes.
  vrplat::uidriver::AddDialogRule(
      {"", 0}, {vrplat::uidriver::Run([&](HWND sheet) { pages = PageCaptions(sheet); }), vrplat::uidriver::PressButton(IDOK)},
      true);
  // The sheet is modal, so this returns after the rule has pressed OK.
  SendMessageA(sample, WM_RBUTTONUP, 0, 0);
  ASSERT_EQ(1u, vrplat::uidriver::TakeDialogLog().size());
  EXPECT_EQ((std::vector<std::string>{"General", "Font"}), pages);
  EXPECT_EQ(before, SendMessageA(sample, FSM_GET_FONT, 0, 0));
  std::string chosen;
  vrplat::uidriver::AddDialogRule({"", 0},
                                  {vrplat::uidriver::Run([&](HWND sheet) {
                                     pages = PageCaptions(sheet);
                                     HWND font = ShowPage(sheet, "Font");
                                     HWND faces = font ? GetDlgItem(font, 3131) : nullptr;
                                     // Leaving early keeps the chosen name empty, and the
                                     // assertion after the sheet reports it, since a fatal check
                                     // inside the callback would not end the test.
                                     if (!faces) return;
                                     char shown[256] = {};
                                     GetWindowTextA(faces, shown, sizeof shown);
                                     for (LRESULT k = 0; k < SendMessageA(faces, CB_GETCOUNT, 0, 0); ++k) {
                                       char text[256] = {};
                                       SendMessageA(faces, CB_GETLBTEXT, WPARAM(k), LPARAM(text));
                                       // Takes the first face that is not the one shown now;
                                       // choosing the current one again would leave the font
                                       // unchanged.
                                       if (std::strcmp(text, shown) == 0) continue;
                                       chosen = text;
                                       SendMessageA(faces, CB_SETCURSEL, WPARAM(k), 0);
                                       // CB_SETCURSEL does not notify the parent, so the selection
                                       // message a user's choice would cause is sent by hand.
                                       // Without it the page would not know that the face changed.
                                       SendMessageA(font, WM_COMMAND, MAKEWPARAM(3131, CBN_SELCHANGE), LPARAM(faces));
                                       break;
                                     }
                                   }),
                                   vrplat::uidriver::PressButton(IDOK)},
                                  true);
  SendMessageA(sample, FSM_PROPERTIES, 0, 0);
  const auto log = vrplat::uidriver::TakeDialogLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_TRUE(log[0].answered);
  EXPECT_EQ((std::vector<std::string>{"General", "Font"}), pages);
  ASSERT_FALSE(chosen.empty());
  const LRESULT after = SendMessageA(sample, FSM_GET_FONT, 0, 0);
  EXPECT_NE(before, after);
  const char* face = fonGetFaceName(FontId(after));
  // A missing face name is compared as an empty text, which fails cleanly because the chosen name
  // is known not to be empty.
  EXPECT_EQ(chosen, face ? face : "");
}
}  // namespace design_test
