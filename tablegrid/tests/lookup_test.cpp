// Lookups over real lookup tables: which fields offer help, filling from the typed value, and
// the fields the fill may and may not use.
#include <cstring>

#include "tgfixture.h"
#include "tglookup.h"

namespace lookup_test {

using namespace tablegrid;

// The fixture builds a one-record ORDERS table and two lookup tables, then attaches a validity
// check by hand: OpenWithLookup points the open view's link at an array held here, and TearDown
// puts the saved pointer and count back before the base class cleans up. Tests type through the
// cell editor, post, and read the record back through a separate cursor, so they judge what was
// stored, not what the grid shows.
class LookupTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    std::vector<ZqeFieldDesc> orders = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                        testsupport::ZqeField("Cust", ZQE_FLD_ALPHA, 15),
                                        testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)};
    // Cust and City start blank, so a value found in them later can only come from typing or from
    // the fill.
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB", orders, {{"", {1}}}, {{"1", "", ""}}));
    std::vector<ZqeFieldDesc> cust = {testsupport::ZqeField("Cust", ZQE_FLD_ALPHA, 15),
                                      testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)};
    // The first field has the type and size of ORDERS' Cust, as a lookup needs; City has the same
    // name in both tables, which makes it a corresponding field.
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST.DB", cust, {{"", {1}}}, {{"Acme", "Oslo"}, {"Brix", "Rome"}}));
    std::vector<ZqeFieldDesc> wide = {testsupport::ZqeField("Cust", ZQE_FLD_ALPHA, 20)};
    // The only field is 20 characters against 15 for ORDERS' Cust, so this table fails the
    // first-field comparison even though it holds "Acme".
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "WIDE.DB", wide, {{"", {1}}}, {{"Acme"}}));
  }

  // The view of ORDERS with a lookup of the given type on Cust.
  TVWindow* OpenWithLookup(DWORD type, const char* table = "CUST.DB") {
    TVWindow* v = Open("ORDERS.DB");
    std::memset(&check, 0, sizeof check);
    // A field number counted from 1, here Cust; it is not a column index.
    check.fieldNum = 2;
    check.lookupType = type;
    std::strcpy(check.lookupTable, Path(table).c_str());
    checks[0] = &check;
    // There is one saved pair for the whole fixture. A test that opens several views must restore
    // each link before the next call, or the first pair is lost.
    savedChecks = v->link->validityChecks;
    savedCount = v->link->validityCheckCount;
    v->link->validityChecks = checks;
    v->link->validityCheckCount = 1;
    view = v;
    return v;
  }
  void TearDown() override {
    // Null when no lookup was attached, or when the test has restored the link and destroyed the
    // window itself; the view must not be touched then.
    if (view) {
      view->link->validityChecks = savedChecks;
      view->link->validityCheckCount = savedCount;
    }
    ViewTest::TearDown();
  }

  // Column indexes and field numbers need not agree, so the column is searched for by its field
  // number; -1 when no column shows the field.
  LONG Column(TVWindow* v, WORD field) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == field) return i;
    return -1;
  }
  // Reads a field of the first ORDERS record from the table itself. It suits the alpha fields
  // only, since the value lands in a text buffer. A blank field gives an empty string, and so does
  // a record that cannot be read.
  std::string Stored(WORD field) {
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, "ORDERS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    char text[64] = "";
    WORD blank = 0;
    if (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) ZqeGetField(c, field, rec.data(), text, &blank);
    ZqeCloseCursor(&c);
    return blank ? "" : text;
  }
  // The view must be in edit mode with the wanted column current, because the characters go to
  // whichever editor OpenEditor puts in v->child. The unsigned char cast keeps characters above
  // 127 from being sign-extended.
  void Type(TVWindow* v, const char* text) {
    ASSERT_TRUE(OpenEditor(v));
    for (const char* p = text; *p; ++p) SendMessageA(v->child, FVM_CHAR, WPARAM((unsigned char)*p), 0);
  }

  ZqeValCheckDesc check{};
  ZqeValCheckDesc* checks[1] = {};
  ZqeValCheckDesc** savedChecks = nullptr;
  DWORD savedCount = 0;
  TVWindow* view = nullptr;
};

TEST_F(LookupTest, OnlyHelpTypesOfferLookupHelp) {
  struct Case {
    DWORD type;
    // 0 marks the types that do offer help; LookupHelp is not called for them in edit mode, as it
    // would wait in a dialog.
    int answer;
  } cases[] = {{1, TV_NO_LOOKUP}, {2, TV_NO_LOOKUP}, {3, 0}, {4, 0}};
  for (const Case& c : cases) {
    TVWindow* v = OpenWithLookup(c.type);
    // Types 1 and 2 also answer "not in edit" here rather than "no lookup", so the edit mode test
    // comes before the type test.
    EXPECT_EQ(TV_NOT_IN_EDIT, LookupHelp(v)) << c.type;
    ASSERT_EQ(0, BeginEdit(v));
    GoToColumn(v, Column(v, 2), false);
    EXPECT_EQ(c.type >= 3, HasLookupHelp(v, v->currentColumn)) << c.type;
    if (c.answer) {
      EXPECT_EQ(c.answer, LookupHelp(v)) << c.type;
    }
    GoToColumn(v, Column(v, 1), false);
    EXPECT_FALSE(HasLookupHelp(v, v->currentColumn));
    CancelRecord(v);
    EndEdit(v);
    // Restored inside the loop because the next pass saves another link's values. Clearing view
    // before the window goes keeps TearDown from reaching through a destroyed view.
    v->link->validityChecks = savedChecks;
    v->link->validityCheckCount = savedCount;
    view = nullptr;
    DestroyWindow(v->window);
  }
}

TEST_F(LookupTest, ATypedValueFillsTheFieldAndItsCorrespondingFields) {
  TVWindow* v = OpenWithLookup(2);
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, Column(v, 2), false);
  Type(v, "Brix");
  // The editor is still open: posting commits its text first, and that commit runs the lookup
  // fill.
  ASSERT_EQ(0, PostAndUnlock(v));
  EXPECT_EQ("Brix", Stored(2));
  EXPECT_EQ("Rome", Stored(3));  // the lookup table's City, by name
}

TEST_F(LookupTest, APrivateLookupFillsOnlyTheField) {
  TVWindow* v = OpenWithLookup(1);
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, Column(v, 2), false);
  Type(v, "Acme");
  ASSERT_EQ(0, PostAndUnlock(v));
  EXPECT_EQ("Acme", Stored(2));
  // CUST has "Oslo" beside "Acme", yet type 1 leaves City blank, where type 2 would have copied
  // it.
  EXPECT_EQ("", Stored(3));
}

TEST_F(LookupTest, AValueMissingFromTheLookupTableIsRefusedOnLeavingTheField) {
  TVWindow* v = OpenWithLookup(3);
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, Column(v, 2), false);
  Type(v, "Zork");
  EXPECT_EQ(TV_LOOKUP_NOT_FOUND, CommitFieldEdit(v));
  EXPECT_TRUE(v->editorFlags & ES_COMMIT_FAILED);
  ASSERT_NE(nullptr, v->child);  // the editor keeps the text
  char text[32] = "";
  GetWindowTextA(v->child, text, sizeof text);
  EXPECT_STREQ("Zork", text);
  // Leaving the field commits it again, so the same refusal keeps the current column where it is.
  EXPECT_NE(0, NextField(v, 2, false, false));  // the move stops
  CancelRecord(v);
  EXPECT_EQ("", Stored(2));
}

TEST_F(LookupTest, ALookupTableWhoseFirstFieldHasAnotherSizeCannotBeUsed) {
  TVWindow* v = OpenWithLookup(3, "WIDE.DB");
  // The view is opened only for this description of Cust (alpha, 15). It is a reference into the
  // view's columns, so the view has to stay open while it is used.
  const ZqeFieldDesc& desc = v->columns[Column(v, 2)].desc;
  EXPECT_EQ(TV_LOOKUP_FIELD_TYPE, FillService(session, Path("WIDE.DB").c_str(), &desc, "Acme", 0, nullptr, nullptr));
  EXPECT_EQ(0, FillService(session, Path("CUST.DB").c_str(), &desc, "Acme", 0, nullptr, nullptr));
  // The search respects case: "acme" does not match the stored "Acme".
  EXPECT_EQ(TV_LOOKUP_NOT_FOUND, FillService(session, Path("CUST.DB").c_str(), &desc, "acme", 0, nullptr, nullptr));
}

TEST_F(LookupTest, LookupHelpShowsTheTableOnTheTypedValueAndOkFillsTheField) {
  namespace ui = vrplat::uidriver;
  TVWindow* v = OpenWithLookup(4);
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, Column(v, 2), false);
  Type(v, "Brix");
  std::string shown;
  // The rule has to be in place before LookupHelp is called, since that call does not return until
  // the dialog closes.
  ui::AddDialogRule({"", 10218},
                    {ui::Run([&](HWND d) {
                       char caption[64] = "";
                       GetWindowTextA(d, caption, sizeof caption);
                       EXPECT_STREQ("Lookup Help", caption);
                       HWND grid = GetDlgItem(d, 10401);
                       ASSERT_NE(nullptr, grid);
                       char text[64] = "";
                       // Read before the grid is moved, so it shows the row the dialog opened on.
                       SendMessageA(grid, TVM_GET_FIELD_TEXT, sizeof text, (LPARAM)text);
                       shown = text;
                       const char* home = getenv("VANDREL_HOME");
                       EXPECT_TRUE(ui::SavePng(d, std::string(home ? home : "/tmp") + "/lookup_help.png"));
                       // The user moves to the first row and chooses it.
                       SendMessageA(grid, TVM_FIRST_RECORD, 0, 0);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, LookupHelp(v));
  EXPECT_EQ("Brix", shown);  // the list started on the value typed
  ASSERT_EQ(0, PostAndUnlock(v));
  // The typed "Brix" is replaced by the row chosen in the dialog, "Acme".
  EXPECT_EQ("Acme", Stored(2));
  EXPECT_EQ("Oslo", Stored(3));  // and its corresponding field, for type 4

  // Cancel changes nothing; the answer is reported and returned.
  ui::AddDialogRule({"", 10218}, {ui::PressButton(IDCANCEL)}, true);
  // The view is still in edit mode after the post, or this would answer TV_NOT_IN_EDIT; 33091 is
  // the answer for Cancel.
  EXPECT_EQ(33091, LookupHelp(v));
  CancelRecord(v);
  EXPECT_EQ("Acme", Stored(2));
}

// OK hands the chosen row to the call-back; when that fails the dialog stays open for another
// choice or Cancel.
TEST_F(LookupTest, OkWhileTheCallBackFailsKeepsTheDialogOpen) {
  namespace ui = vrplat::uidriver;
  TVWindow* v = OpenWithLookup(3);
  const ZqeFieldDesc& desc = v->columns[Column(v, 2)].desc;
  int calls = 0;
  bool stillOpen = false;
  // The steps run in order: OK calls the failing call-back, the window is then checked, and Cancel
  // ends the dialog, which would otherwise stay open.
  ui::AddDialogRule({"", 10218},
                    {ui::PressButton(IDOK), ui::Run([&](HWND d) { stillOpen = IsWindow(d) && IsWindowVisible(d); }),
                     ui::PressButton(IDCANCEL)},
                    true);
  // Without captures the lambda converts to a plain function pointer, so the counter travels
  // through the data argument.
  LookupCallback failing = [](TableLink*, void* data) {
    ++*static_cast<int*>(data);
    return int(TV_LOOKUP_NOT_FOUND);
  };
  // The result is Cancel's answer, not the call-back's error, and the count of 1 shows that Cancel
  // does not call it.
  EXPECT_EQ(33091, LookupService(desk->window(), Path("CUST.DB").c_str(), &desc, nullptr, 0, failing, &calls,
                                 kLookupHelpContext));
  EXPECT_EQ(1, calls);
  EXPECT_TRUE(stillOpen);
}

TEST_F(LookupTest, LookupHelpRefusesALookupTableOfAnotherFirstFieldAndMoveHelpHasItsCaption) {
  namespace ui = vrplat::uidriver;
  TVWindow* v = OpenWithLookup(3, "WIDE.DB");
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, Column(v, 2), false);
  Type(v, "Acme");
  ui::TakeDialogLog();
  // "Acme" is in WIDE.DB, so the refusal comes from the field size and not from a missing value.
  EXPECT_EQ(TV_LOOKUP_FIELD_TYPE, LookupHelp(v));
  CancelRecord(v);
  // The master lookup's help context names the dialog "Move Help"; without a start text the
  // list opens on its first row.
  std::string caption, first;
  ui::AddDialogRule({"", 10218}, {ui::Run([&](HWND d) {
                                    char text[64] = "";
                                    GetWindowTextA(d, text, sizeof text);
                                    caption = text;
                                    SendMessageA(GetDlgItem(d, 10401), TVM_GET_FIELD_TEXT, sizeof text, (LPARAM)text);
                                    first = text;
                                  }),
                                  ui::PressButton(IDCANCEL)},
                    true);
  const ZqeFieldDesc& desc = v->columns[Column(v, 2)].desc;
  EXPECT_EQ(33091, LookupService(desk->window(), Path("CUST.DB").c_str(), &desc, nullptr, 0, nullptr, nullptr,
                                 kMoveHelpContext));
  EXPECT_EQ("Move Help", caption);
  EXPECT_EQ("Acme", first);
  EXPECT_EQ(TV_LOOKUP_CANNOT_OPEN,
            LookupService(desk->window(), Path("NOSUCH.DB").c_str(), nullptr, nullptr, 0, nullptr, nullptr, 260));
}

// Uses the base fixture, as no validity check is involved: the link to the master comes from the
// referential rule stored with DETAIL.DB.
TEST_F(ViewTest, MoveHelpFillsTheLinkedFieldFromTheMastersChosenRow) {
  namespace ui = vrplat::uidriver;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "MASTER.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 10)},
                                              {{"", {1}}}, {{"1", "One"}, {"2", "Two"}, {"3", "Three"}}));
  ZqeRefIntDesc rule{};
  std::strcpy(rule.name, "ToMaster");
  rule.kind = 1;
  std::strcpy(rule.otherTable, "MASTER.DB");
  rule.fieldCount = 1;
  // Field 2 of DETAIL (MasterId) refers to field 1 of MASTER (Id).
  rule.thisFields[0] = 2;
  rule.otherFields[0] = 1;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "DETAIL.DB",
                                              {testsupport::ZqeField("No", ZQE_FLD_LONG),
                                               testsupport::ZqeField("MasterId", ZQE_FLD_LONG)},
                                              {{"", {1}}}, {{"1", "1"}}, {rule}));
  TVWindow* v = Open("DETAIL.DB");
  ASSERT_NE(nullptr, v);
  LONG linked = -1, other = -1;
  for (LONG i = 0; i < v->columnCount; ++i) {
    if (v->columns[i].fieldNumber == 2) linked = i;
    if (v->columns[i].fieldNumber == 1) other = i;
  }
  ASSERT_GE(linked, 0);
  ASSERT_NE(nullptr, v->columns[linked].master);
  EXPECT_NE(std::string::npos, std::string(v->columns[linked].master->table).find("MASTER.DB"));
  EXPECT_EQ(nullptr, v->columns[other].master);
  // As with LookupHelp, edit mode is tested first; only in edit mode does a column without a
  // master get its own answer.
  EXPECT_EQ(TV_NOT_IN_EDIT, MasterLookup(v));
  ASSERT_EQ(0, BeginEdit(v));
  GoToColumn(v, other, false);
  EXPECT_EQ(TV_NO_MASTER_LOOKUP, MasterLookup(v));
  GoToColumn(v, linked, false);
  std::string caption;
  ui::AddDialogRule({"", 10218}, {ui::Run([&](HWND d) {
                                    char text[64] = "";
                                    GetWindowTextA(d, text, sizeof text);
                                    caption = text;
                                    HWND grid = GetDlgItem(d, 10401);
                                    // The record starts with MasterId 1, so moving to the last row
                                    // (Id 3) makes the stored 3 proof that the choice was written.
                                    SendMessageA(grid, TVM_LAST_RECORD, 0, 0);
                                  }),
                                  ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, MasterLookup(v));
  EXPECT_EQ("Move Help", caption);
  ASSERT_EQ(0, PostAndUnlock(v));
  hZqeCur c = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "DETAIL.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
  std::vector<BYTE> rec(64);
  LONG id = 0;
  WORD blank = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
  // A long field is read in binary straight into a LONG, not as text.
  ZqeGetField(c, 2, rec.data(), &id, &blank);
  ZqeCloseCursor(&c);
  EXPECT_EQ(3, id);  // the master's last row, chosen in the dialog
}

}  // namespace lookup_test
