// The search dialogs' templates in the resource library (their captions and the controls their
// procedures address), the fields they offer and the record-number dialog over a real table.
#include <string>
#include <vector>

#include "coresvc/fmtcat.h"
#include "coresvc/startup.h"
#include "datafixture.h"
#include "layoutrt/commands.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "kelrun/RTL/regexp.h"
#include "objsvc/props.h"
#include "uidriver/uidriver.h"

namespace {
namespace ui = vrplat::uidriver;

class SearchDialogs : public lrttest::EngineTest {};

// Returning FALSE for every message leaves the handling to the dialog manager, so nothing fills or
// changes the controls and the test reads texts just as the template holds them.
INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(SearchDialogs, EachTemplateHasItsCaptionAndControls) {
  struct Case {
    int id;
    const char* caption;
    std::vector<int> controls;
  };
  const Case cases[] = {
      {28301, "Locate Record Number", {511, 510, 248, 1, 2, 9}},
      {28302, "Locate Field", {512, 1, 2, 9}},
      {28303, "Locate Value", {514, 516, 517, 518, 519, 513, 1, 2, 9}},
      {28304, "Locate and Replace", {514, 515, 516, 517, 518, 519, 513, 1, 2, 9}},
      {28120, "Found a Match", {321, 322, 323, 1, 2, 9}},
  };
  for (const Case& c : cases) {
    // The call creates a modeless dialog and returns at once, with no message loop needed. A null
    // window ends the test here, since all the checks below need one.
    HWND w = CreateDialogParamA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(c.id), desk->window(), Quiet, 0);
    ASSERT_NE(nullptr, w) << c.id;
    char caption[64] = {};
    GetWindowTextA(w, caption, sizeof caption);
    EXPECT_EQ(std::string(c.caption), caption);
    // GetDlgItem answers null for an id that the template does not have. EXPECT rather than ASSERT
    // lets one run report every missing control of every template.
    for (int id : c.controls) EXPECT_NE(nullptr, GetDlgItem(w, id)) << c.id << " control " << id;
    char text[64] = {};
    // The ampersand is part of the stored text: it marks the letter after it as the mnemonic, and
    // GetDlgItemTextA returns it unprocessed.
    if (c.id == 28303) {
      GetDlgItemTextA(w, 518, text, sizeof text);
      EXPECT_EQ(std::string("@ &and .."), text);
    }
    // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
    DestroyWindow(w);
  }
}

class SearchFields : public data_test::DataTest {};

TEST_F(SearchFields, PicturesOleBinaryAndBytesAreNotOffered) {
  // One field of each kind in question, so that a field's position in this list is the number
  // asked about below. The blob fields differ only in their subtype, and of these only the memo
  // can be searched.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "KINDS",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                               testsupport::ZqeField("Pic", ZQE_FLD_BLOB, 0, ZQE_SUB_GRAPHIC),
                                               testsupport::ZqeField("Ole", ZQE_FLD_BLOB, 0, ZQE_SUB_OLE),
                                               testsupport::ZqeField("Bin", ZQE_FLD_BLOB, 0, ZQE_SUB_BINARY),
                                               testsupport::ZqeField("Note", ZQE_FLD_BLOB, 0, ZQE_SUB_MEMO),
                                               testsupport::ZqeField("Raw", ZQE_FLD_BYTES, 16)},
                                              {{"", {1}}}));
  UIManager* d = Form("KINDS");
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* l = FMrecord(d)->dataModel;
  // Field numbers start at 1 and the array at 0, hence f - 1. The ones stand for Id, Name and
  // Note: for example, field 6 reads expected[5], which is 1.
  const int expected[] = {1, 1, 0, 0, 0, 1, 0};
  for (std::uint16_t f = 1; f <= 7; ++f) EXPECT_EQ(expected[f - 1], FMsearchableField(l, f)) << "field " << f;
  // The function takes a number outside the table and a null link and answers 0 for both, so a
  // caller need not check either first.
  EXPECT_EQ(0, FMsearchableField(l, 8)) << "beyond the last field";
  EXPECT_EQ(0, FMsearchableField(nullptr, 1));
}

TEST_F(SearchFields, TheRecordNumberDialogTakesOnlyANumberTheTableHas) {
  Orders("ORDERS", 20);
  Orders("NONE", 0);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  // 3076 goes to the first record and each 3072 one further, so the Id read is 1, then 2, then 3.
  // In this table the Id equals the record number, which lets LongOf show where a record number
  // has led.
  ASSERT_EQ(0, Action(d, 3076));
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(3, LongOf(l, 1));
  std::string shown, count;
  std::vector<bool> okEnabled;
  // Called after each typed text, this adds one entry, so the order of okEnabled is the order of
  // the texts in the rule.
  auto ok = [&](HWND dialog) { okEnabled.push_back(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0); };
  // The rule has to be in place before SearchSeq is called, because that call returns only with
  // the dialog's outcome. The steps run in the order given: the preset number and the count are
  // read before the first typing overwrites them, and 17 comes last so that OK is enabled when it
  // is pressed.
  ui::AddDialogRule({"", 28301},
                    {ui::Run([&](HWND dialog) {
                       char text[32] = {};
                       GetDlgItemTextA(dialog, 511, text, sizeof text);
                       shown = text;
                       GetDlgItemTextA(dialog, 510, text, sizeof text);
                       count = text;
                     }),
                     ui::TypeInto(511, "0"), ui::Run(ok), ui::TypeInto(511, "21"), ui::Run(ok),
                     ui::TypeInto(511, "abc"), ui::Run(ok), ui::TypeInto(511, "17"), ui::Run(ok),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, SearchSeq(desk->window(), desk->window(), l));
  EXPECT_EQ("3", shown) << "the current record number";
  EXPECT_EQ("20", count);
  EXPECT_EQ((std::vector<bool>{false, false, false, true}), okEnabled) << "0, above the count, not a number, 17";
  EXPECT_EQ(17, LongOf(l, 1));
  // Cancel leaves the record.
  ui::AddDialogRule({"", 28301}, {ui::TypeInto(511, "5"), ui::PressButton(IDCANCEL)}, true);
  // 5 is a number the table has and OK would have gone there, so staying on 17 is due to the
  // cancel alone. The cancel reaches the caller as 33091, not as 0.
  EXPECT_EQ(33091, SearchSeq(desk->window(), desk->window(), l));
  EXPECT_EQ(17, LongOf(l, 1));
  // An empty table has no numbers to offer.
  UIManager* empty = Form("NONE");
  Run(empty);
  EXPECT_EQ(33832, SearchSeq(desk->window(), desk->window(), FMrecord(empty)->dataModel));
}

// The filter action opens the filter dialog over the data model; what it lets through is where
// the form goes on; a cancelled dialog leaves the record.
TEST_F(SearchFields, TheFilterActionFiltersTheDataModelAndStartsOnItsFirstRecord) {
  Orders("ORDERS", 20);
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(3, LongOf(l, 1));
  constexpr int kTablesDialog = 25000, kFirstRowEdit = 7225;
  // Clears what earlier dialogs have logged, so that the count at the end of the test covers the
  // filter dialogs only.
  ui::TakeDialogLog();
  ui::AddDialogRule({"", kTablesDialog}, {ui::TypeInto(kFirstRowEdit, "7"), ui::PressButton(IDCANCEL)}, true);
  // A cancelled filter still makes the action answer 0, unlike the cancelled record-number dialog,
  // which answers 33091. Only the position and the record count show that nothing was filtered.
  EXPECT_EQ(0, Action(d, 3093));
  EXPECT_EQ(3, LongOf(l, 1)) << "cancelled: the record stays";
  EXPECT_EQ(20, FMnumberRecords(l));
  // A locked record is posted before the filter moves the cursor.
  ASSERT_EQ(0, Action(d, 3078));
  ASSERT_EQ(0, Action(d, 3080));
  // Makes sure that a lock exists before the filter runs; without this the 0 expected afterwards
  // would prove nothing.
  ASSERT_EQ(1, FDManyLocked(d));
  ui::AddDialogRule({"", kTablesDialog}, {ui::TypeInto(kFirstRowEdit, ">= 15"), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, Action(d, 3093)) << lastMessage();
  EXPECT_EQ(0, FDManyLocked(d));
  EXPECT_EQ(15, LongOf(l, 1)) << "the first record the filter lets through";
  // Ids 15 to 20 pass the filter, which is 20 - 15 + 1 = 6 records. The count is that of the
  // filtered view, not of the table.
  EXPECT_EQ(6, FMnumberRecords(l));
  // One dialog for the cancelled action and one for the accepted one; a further dialog, such as a
  // question about the locked record, would raise the count.
  EXPECT_EQ(2u, ui::TakeDialogLog().size());
}

// ---- The field, value and replace dialogs ----------------------------------------------------------

std::vector<std::string> ComboTexts(HWND dialog, int id, UINT count, UINT get) {
  std::vector<std::string> out;
  // The caller passes the messages, so the same loop reads a combo box (CB_GETCOUNT, CB_GETLBTEXT)
  // and a list box (LB_GETCOUNT, LB_GETTEXT). If the control is of the wrong kind or empty, the
  // count is 0 or negative and the result is an empty vector.
  const LRESULT n = SendDlgItemMessageA(dialog, id, count, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    // The message carries no buffer size, so an entry has to fit in 127 characters and the
    // terminator.
    char text[128] = {};
    SendDlgItemMessageA(dialog, id, get, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

TEST_F(SearchFields, TheValueDialogOffersSearchableFieldsAndItsChoicesSetTheOptions) {
  // The only field that can be searched is the last one.
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ONLY",
                                              {testsupport::ZqeField("Raw", ZQE_FLD_BYTES, 16),
                                               testsupport::ZqeField("Pic", ZQE_FLD_BLOB, 0, ZQE_SUB_GRAPHIC),
                                               testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                              {}));
  UIManager* d = Form("ONLY");
  // The dialogs need the table's fields, not a running form, so opening the tables is enough here.
  ASSERT_EQ(0, FMopenAllTables(d));
  TableLink* l = FMrecord(d)->dataModel;
  FMsearchRecord r{};
  r.link = l;
  std::snprintf(r.text, sizeof r.text, "%s", "Ann");
  // The record is both input and output: its text and options preset the dialog, and the choices
  // made there are written back to it. Its field is still 0, which names no field, so the dialog
  // has to pick one.
  r.options = kFMSearchExact | kFMSearchAnchored;
  std::vector<std::string> entries;
  std::string shown;
  bool okAtStart = false;
  ui::AddDialogRule({"", 28303},
                    {ui::Run([&](HWND dialog) {
                       entries = ComboTexts(dialog, 513, CB_GETCOUNT, CB_GETLBTEXT);
                       char text[64] = {};
                       GetDlgItemTextA(dialog, 514, text, sizeof text);
                       shown = text;
                       okAtStart = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0;
                       // 517 is the button for exact matching, checked here because the record
                       // came in with that option.
                       EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, 517));
                     }),
                     ui::TypeInto(514, "A.."), ui::PressButton(518), ui::SetCheck(516, BST_CHECKED),
                     ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, SearchValue(desk->window(), desk->window(), l, &r));
  EXPECT_EQ((std::vector<std::string>{"Name"}), entries);
  EXPECT_EQ("Ann", shown);
  EXPECT_TRUE(okAtStart);
  // The position in the combo box is not the field number: Name is entry 0 of the list but field 3
  // of the table, because Raw and Pic are left out. The dialog has to map one to the other.
  EXPECT_EQ(3, r.field) << "the last field, the only one offered, is preselected";
  EXPECT_STREQ("A..", r.text);
  // "@ and .." clears exact and advanced matching (and the anchored option); the box adds case.
  EXPECT_EQ(kFMSearchCase, r.options);
  EXPECT_EQ(l, r.link);
  // Advanced matching clears exact matching; Cancel answers 33091.
  ui::AddDialogRule({"", 28303}, {ui::PressButton(517), ui::PressButton(519), ui::PressButton(IDCANCEL)}, true);
  // The options change although the dialog is cancelled. 517 sets exact matching, 519 replaces it
  // with advanced matching, and the case option stays from the first call. A caller that wants the
  // old options back after a cancel has to keep them itself.
  EXPECT_EQ(33091, SearchValue(desk->window(), desk->window(), l, &r));
  EXPECT_EQ(kFMSearchCase | kFMSearchAdvanced, r.options);
  // The field dialog lists every field; a double click on one chooses it.
  std::int32_t field = 3;
  std::vector<std::string> all;
  ui::AddDialogRule({"", 28302},
                    {ui::Run([&](HWND dialog) {
                       all = ComboTexts(dialog, 512, LB_GETCOUNT, LB_GETTEXT);
                       // LB_SETCURSEL sends no notification, so the double click is sent by hand
                       // as the list box would send it, with the control id in the low word and
                       // the code in the high word. Entry 1 is field 2, since this list leaves no
                       // field out.
                       SendDlgItemMessageA(dialog, 512, LB_SETCURSEL, 1, 0);
                       SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(512, LBN_DBLCLK),
                                    reinterpret_cast<LPARAM>(GetDlgItem(dialog, 512)));
                     })},
                    true);
  EXPECT_EQ(0, SearchField(desk->window(), desk->window(), l, &field));
  EXPECT_EQ((std::vector<std::string>{"Raw", "Pic", "Name"}), all);
  EXPECT_EQ(2, field);
}

TEST_F(SearchFields, ADetailsFieldsAreQualifiedWithItsTableAndTheReplacementIsKept) {
  Orders("ORDERS", 3);
  Lines("LINES", 3, 2);
  UIManager* d = Form("ORDERS");
  TableLink* lines = Detail(d, FMrecord(d)->dataModel, "LINES");
  ASSERT_EQ(0, FMopenAllTables(d));
  FMsearchRecord r{};
  r.link = lines;
  // Field 3 is to come up preselected. All three fields of the lines are offered, so its entry is
  // 3 - 1 = 2.
  r.field = 3;
  std::vector<std::string> entries;
  std::string selected;
  ui::AddDialogRule({"", 28304},
                    {ui::Run([&](HWND dialog) {
                       entries = ComboTexts(dialog, 513, CB_GETCOUNT, CB_GETLBTEXT);
                       // Kept as text; with nothing selected CB_GETCURSEL gives CB_ERR and this
                       // would read "-1".
                       selected = std::to_string(SendDlgItemMessageA(dialog, 513, CB_GETCURSEL, 0, 0));
                     }),
                     ui::TypeInto(514, "L1.1"), ui::TypeInto(515, "new"), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, SearchReplace(desk->window(), desk->window(), lines, &r));
  ASSERT_EQ(3u, entries.size());
  // A find position of 0 means that the entry starts with the table's name; what separates it from
  // the field's name is left open.
  for (const std::string& e : entries) EXPECT_EQ(0u, e.find("LINES")) << e;
  EXPECT_NE(std::string::npos, entries[2].find("Text"));
  EXPECT_EQ("2", selected) << "the record's field";
  EXPECT_STREQ("new", r.replacement);
  EXPECT_EQ(3, r.field);
}

TEST_F(SearchFields, FoundAMatchOffersTheChoiceAndPresetsChangingThisOne) {
  // A value that is none of the choices, so that the first check shows that the dialog wrote one.
  int choice = -1;
  // Only OK is pressed, so the answer is the choice the dialog comes up with.
  ui::AddDialogRule({"", 28120}, {ui::PressButton(IDOK)}, true);
  EXPECT_EQ(1, ReplaceThis(desk->window(), &choice));
  EXPECT_EQ(kFMReplaceThis, choice);
  ui::AddDialogRule({"", 28120}, {ui::PressButton(323), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(1, ReplaceThis(desk->window(), &choice));
  EXPECT_EQ(kFMReplaceAll, choice);
  ui::AddDialogRule({"", 28120}, {ui::PressButton(321), ui::PressButton(IDCANCEL)}, true);
  // The choice is written on Cancel too: 321 was pressed, so it reads kFMReplaceSkip. The return
  // value is what tells a cancel from a skip confirmed with OK.
  EXPECT_EQ(0, ReplaceThis(desk->window(), &choice));
  EXPECT_EQ(kFMReplaceSkip, choice);
}

// ---- Prepared searches ----------------------------------------------------------------------------

extern "C" void kelFiniKelDatabase(HWND window);

// The searches run through the class library's TCursors, whose defaults (session, database)
// are released once the tables are closed.
class Searches : public data_test::DataTest {
 protected:
  // A Field on the form's first page bound to a field of the link (or, with `special`, showing
  // that special value of it).
  UIObject* FieldOn(UIManager* d, TableLink* link, std::uint16_t number, bool special = false) {
    // The first page is reused if the form has one, so several calls on one form put their Fields
    // on the same page.
    UIObject* page = FormPageNth(d, 1);
    if (!page) page = add(d, "Page", "Page1");
    UIObject* o = add(page, "Field");
    // The number goes into one of two members, and the kind says which one counts: a special code
    // such as kFSRecordNumber, or the field's number in the table.
    FieldBinding b{};
    b.kind = special ? kFBSpecial : kFBTable;
    b.tableLink = link;
    if (special)
      b.specialCode = number;
    else
      b.fieldNumber = number;
    // ASSERT cannot be used here, because it returns without a value and this function has to
    // return the object.
    EXPECT_EQ(0, FFdefineField(FFfield(o), &b));
    return o;
  }
  // The running form with the focus on the object.
  static void Focus(UIManager* d, UIObject* o) { FMrecord(d)->activeObject = o; }
  // The order matters: the tables are closed first, then the class library's defaults go, and the
  // base class comes last because the first two steps still use docs and the desk window.
  void TearDown() override {
    for (UIManager* d : docs) FMcloseAllTables(d);
    kelFiniKelDatabase(desk->window());
    DataTest::TearDown();
  }
};

TEST_F(Searches, ADateTypedInTheFieldsDisplayFormatIsFoundWhateverTheStoredForm) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                        db, "BORN", {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Born", ZQE_FLD_DATE)},
                        {{"", {1}}}, {{"1", "738000"}, {"2", "738957"}, {"3", "739100"}}));
  UIManager* d = Form("BORN");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(2, LongOf(l, 1));
  WORD dotted = 0, usual = 0;
  ASSERT_EQ(0u, FmtStr2Hdl(desk->window(), "DD2M2Y3O(%D.%M.%Y)", "dd.mm.yyyy", &dotted, FALSE));
  ASSERT_EQ(0u, FmtGetVdlDef(ZQE_FLD_DATE, 0, &usual));
  // The second record's date as the user sees it in each format.
  ValueProp stored{}, text{};
  // The texts to type are made from the stored value itself, so the test holds whatever the usual
  // date format is. The std::string copies are taken before FreeValueProp, which ends the life of
  // the text they come from.
  ASSERT_EQ(0, FMrecBufGetValuePropRPOnly(l, nullptr, 2, &stored));
  ASSERT_EQ(0, ConvertValueProp(&stored, &text, kVTText, dotted, nullptr));
  const std::string typedDotted = VPtext(&text);
  FreeValueProp(&text);
  ASSERT_EQ(0, ConvertValueProp(&stored, &text, kVTText, usual, nullptr));
  const std::string typedUsual = VPtext(&text);
  FreeValueProp(&text);
  // If both formats gave the same text, the loop below would run the same case twice and prove
  // nothing about the format passed to srchPrepare.
  ASSERT_NE(typedDotted, typedUsual);
  ASSERT_EQ(0, Action(d, 3076));
  for (auto [typed, format] : {std::pair{typedDotted, dotted}, std::pair{typedUsual, usual}}) {
    // Each pass starts on the first record; otherwise the second pass would already stand on
    // record 2 and could not show that the search moved there.
    ASSERT_EQ(0, Action(d, 3076));
    FMsearch* h = nullptr;
    ASSERT_EQ(0, srchPrepare(l, 2, format, typed.c_str(), nullptr, kFMSearchExact, &h)) << typed;
    EXPECT_EQ(0, srchFind(h, 0)) << typed;
    EXPECT_EQ(2, LongOf(l, 1)) << typed;
    srchEnd(h);
  }
  // A text that is no date in the format is the conversion's failure; an empty one searches blank.
  FMsearch* h = nullptr;
  // There is no month 31. The failure shows in srchPrepare, before a search exists, and leaves the
  // handle null, so there is nothing to end.
  EXPECT_NE(0, srchPrepare(l, 2, dotted, "31.31.2020", nullptr, kFMSearchExact, &h));
  EXPECT_EQ(nullptr, h);
  ASSERT_EQ(0, srchPrepare(l, 2, dotted, "", nullptr, kFMSearchExact, &h));
  // All three records have a date, so the search for a blank one is valid but finds nothing.
  // srchFind answers that with 1, and the handle still has to be ended.
  EXPECT_EQ(1, srchFind(h, 0));
  srchEnd(h);
}

TEST_F(Searches, AnExactSearchOfAMemoIsAnchoredWithPeriodsAndAtSignsEscaped) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NOTES",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Note", ZQE_FLD_BLOB, 0, ZQE_SUB_MEMO)},
                                              {{"", {1}}}));
  {
    // The records are written through a cursor of their own, in a block that closes it before the
    // form opens the table.
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("NOTES").c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeCursorProps props;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &props));
    std::vector<BYTE> rec(props.recBufSize);
    const char* memos[] = {"axb", "a.b", "a@b", "xa.by", "A.B"};
    for (LONG id = 1; id <= 5; ++id) {
      ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
      ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), &id));
      const char* m = memos[id - 1];
      // The blob is opened on the record buffer and filled before the insert, and freed only after
      // it, so that the memo goes into the table with its record. The length leaves out the
      // terminator.
      ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), 2, ZQE_BLOB_READWRITE));
      ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), 2, 0, DWORD(std::strlen(m)), m));
      ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
      ZqeFreeBlob(c, rec.data(), 0);
    }
    ZqeCloseCursor(&c);
  }
  UIManager* d = Form("NOTES");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  // The ids are positions in memos plus one. For example, "a@b" as a pattern takes any single
  // character for "@" and so finds "axb", "a.b" and "a@b"; "xa.by" is out because the pattern has
  // to cover the whole memo, and "A.B" because the case counts.
  struct Case {
    const char* text;
    std::uint32_t options;
    std::vector<LONG> found;  // in order, from the first record on
  } cases[] = {
      {"a.b", kFMSearchExact | kFMSearchCase, {2}},           // not "axb", not inside "xa.by"
      {"a@b", kFMSearchExact | kFMSearchCase, {3}},           // "@" is itself
      {"a.b", kFMSearchExact, {2, 5}},                        // ignoring case
      {"a@b", kFMSearchCase, {1, 2, 3}},                      // a pattern when not exact
      {"a.b", kFMSearchAdvanced | kFMSearchCase, {2, 4}},     // advanced: anywhere, "." itself
  };
  for (const Case& c : cases) {
    FMsearch* h = nullptr;
    ASSERT_EQ(0, srchPrepare(l, 2, 0, c.text, nullptr, c.options, &h)) << c.text;
    std::vector<LONG> found;
    // 0 starts the search at the first record and 1 goes on after the last match. There are five
    // records, so the limit of six ends a search that keeps finding the same one and lets the
    // comparison fail instead of looping forever.
    for (int r = srchFind(h, 0); r == 0 && found.size() < 6; r = srchFind(h, 1)) found.push_back(LongOf(l, 1));
    EXPECT_EQ(c.found, found) << c.text << " options " << c.options;
    srchEnd(h);
  }
}

// A memo of a megabyte is searched whole: the form's search finds a word in its last line, with
// its case ignored (also for letters beyond ASCII, as the language driver folds them). The memo
// search itself answers where the match starts, refuses a field that holds no memo and a blank
// memo; the part of the memo kept with the record is its first characters.
TEST_F(Searches, AMegabyteMemoIsSearchedToItsLastLine) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LONGNOTES",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Note", ZQE_FLD_BLOB, 12, ZQE_SUB_MEMO)},
                                              {{"", {1}}}));
  // A line has 33 characters with its line end. 31775 lines make 1048575, one short of 1 << 20, so
  // the loop adds one more and the filler ends at 1048608.
  std::string big;
  while (big.size() < (1u << 20)) big += "an ordinary line of filler text\r\n";
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "ed" of the word would become part of \xE9. The other spellings below are split for the same
  // reason.
  const std::string last = "the last line holds the N\xE9" "edle";
  const std::vector<std::string> memos = {"short and plain", big + last, ""};
  {
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("LONGNOTES").c_str(), "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeCursorProps props;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &props));
    std::vector<BYTE> rec(props.recBufSize);
    for (LONG id = 1; id <= LONG(memos.size()); ++id) {
      ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
      ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), &id));
      const std::string& m = memos[std::size_t(id - 1)];
      // The blank memo is made by not opening a blob at all, so the field stays as ZqeInitRecord
      // left it; the free after the insert is skipped on the same condition.
      if (!m.empty()) {
        ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), 2, ZQE_BLOB_READWRITE));
        ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), 2, 0, DWORD(m.size()), m.data()));
      }
      ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
      if (!m.empty()) ZqeFreeBlob(c, rec.data(), 0);
    }
    ZqeCloseCursor(&c);
  }
  UIManager* d = Form("LONGNOTES");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  // ".." stands for any run of text, so the pattern covers the whole megabyte and has to end on
  // the memo's last word. Options of 0 mean a pattern with case ignored, and both spellings must
  // find the same record.
  for (const char* text : {"..N\xE9" "edle", "..n\xC9" "EDLE"}) {
    FMsearch* h = nullptr;
    ASSERT_EQ(0, srchPrepare(l, 2, 0, text, nullptr, 0, &h)) << text;
    EXPECT_EQ(0, srchFind(h, 0)) << text;
    EXPECT_EQ(2, LongOf(l, 1)) << text;
    srchEnd(h);
  }
  FMsearch* exact = nullptr;
  ASSERT_EQ(0, srchPrepare(l, 2, 0, "..n\xC9" "EDLE", nullptr, kFMSearchCase, &exact));
  EXPECT_NE(0, srchFind(exact, 0)) << "with its case kept the word is not there";
  srchEnd(exact);

  // The memo search over the records themselves.
  RegHandle* needle = regNew();
  ASSERT_EQ(0, regSetStyle(needle, 1));
  regSetWhole(needle, 0);
  ASSERT_EQ(0, regCompile(needle, "n\xC9" "EDLE"));
  regIgnoreCase(needle, 1);
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3076));  // DataBegin
  // Starts at 0, which would be a valid position, so that the -1 after a search without a match is
  // seen to be written.
  std::int32_t at = 0;
  EXPECT_EQ(1, FPmemoSearch(l, 2, l->recordBuffer, needle, &at));
  EXPECT_EQ(-1, at);
  // Room for the 12 characters that the field's size allows, plus the terminator.
  char tuple[13] = {};
  EXPECT_EQ(0, FPgetMemoTuple(l, 2, l->recordBuffer, tuple));
  EXPECT_STREQ("short and pl", tuple) << "as many characters as the field's size";
  // The memo search reads the record in recordBuffer, so the form has to move to the next record
  // before each memo is searched.
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3072));
  EXPECT_EQ(0, FPmemoSearch(l, 2, l->recordBuffer, needle, &at));
  // Positions count from 0 and the word is the last six characters: 1048608 + 30 - 6 = 1048632.
  EXPECT_EQ(std::int32_t(big.size() + last.size() - 6), at);
  // Field 1 is the Id, a number and no memo. This error, the plain "not found" of 1 and the 34833
  // for the blank memo are three different answers that a caller can tell apart.
  EXPECT_EQ(kFDMInvalidField, FPmemoSearch(l, 1, l->recordBuffer, needle, &at));
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3072));
  EXPECT_EQ(34833, FPmemoSearch(l, 2, l->recordBuffer, needle, &at));
  regDelete(needle);
}

// ---- The form's Locate, Locate Next, Locate and Replace and Locate Record Number ------------------------

TEST_F(Searches, TheFormLocatesAValueAndTheNextOnesAndSaysWhenThereIsNone) {
  Orders("ORDERS", 20);
  UIManager* d = Form("ORDERS");
  TableLink* l = FMrecord(d)->dataModel;
  UIObject* id = FieldOn(d, l, 1);
  Run(d);
  Focus(d, id);
  // Entry 1 is the name field, although the focus is on the Id: the field chosen in the dialog is
  // the one searched, not the one it came up with. CB_SETCURSEL sends no notification, so the
  // dialog has to go by the selection it finds at OK.
  auto nameField = [](HWND dialog) { SendDlgItemMessageA(dialog, 513, CB_SETCURSEL, 1, 0); };
  // Among the names O1 to O20 the pattern first fits O1, then O10 and O11, which are the three
  // stops checked below.
  ui::AddDialogRule({"", 28303}, {ui::Run(nameField), ui::TypeInto(514, "O1.."), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, Action(d, 3089));  // DataSearch
  EXPECT_EQ(1, LongOf(l, 1));
  EXPECT_EQ(0, Action(d, 3090));  // DataSearchNext goes on from the record
  EXPECT_EQ(10, LongOf(l, 1));
  EXPECT_EQ(0, Action(d, 3090));
  EXPECT_EQ(11, LongOf(l, 1));
  // A value not there: the record stays, the search text is named in the warning.
  std::string preset;
  ui::AddDialogRule({"", 28303},
                    {ui::Run([&](HWND dialog) {
                       char text[64] = {};
                       GetDlgItemTextA(dialog, 514, text, sizeof text);
                       preset = text;
                     }),
                     ui::TypeInto(514, "Q7"), ui::PressButton(517), ui::PressButton(IDOK)},
                    true);
  EXPECT_NE(0, Action(d, 3089));
  EXPECT_EQ("O1..", preset) << "the prepared search comes back into the dialog";
  EXPECT_EQ(11, LongOf(l, 1));
  // Cancel changes nothing.
  ui::AddDialogRule({"", 28303}, {ui::PressButton(IDCANCEL)}, true);
  Action(d, 3089);
  EXPECT_EQ(11, LongOf(l, 1));
}

// Locate Next goes on with the prepared search while the focus field shows its table; a field of
// another table asks for a new search.
TEST_F(Searches, LocateNextInAFieldOfAnotherTableAsksAgain) {
  Orders("ORDERS", 12);
  Lines("LINES", 12, 2);
  UIManager* d = Form("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  UIObject* name = FieldOn(d, orders, 2);
  UIObject* text = FieldOn(d, lines, 3);
  Run(d);
  Focus(d, name);
  // Counts the dialogs shown, because a search that goes on silently and one that asks again could
  // end on the same record.
  int asked = 0;
  ui::AddDialogRule({"", 28303},
                    {ui::Run([&](HWND dialog) {
                       ++asked;
                       SendDlgItemMessageA(dialog, 513, CB_SETCURSEL, 1, 0);
                     }),
                     ui::TypeInto(514, "O1.."), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, Action(d, 3089));
  EXPECT_EQ(1, asked);
  EXPECT_EQ(1, LongOf(orders, 1));
  EXPECT_EQ(0, Action(d, 3090));
  EXPECT_EQ(1, asked) << "the prepared search goes on";
  EXPECT_EQ(10, LongOf(orders, 1));
  Focus(d, text);
  ui::AddDialogRule({"", 28303}, {ui::Run([&](HWND) { ++asked; }), ui::PressButton(IDCANCEL)}, true);
  // The cancel comes back through the Locate Next action as 33091, and the orders stay on the
  // record of the earlier search.
  EXPECT_EQ(33091, Action(d, 3090));
  EXPECT_EQ(2, asked) << "a field of the lines asks for a new search";
  EXPECT_EQ(10, LongOf(orders, 1));
}

TEST_F(Searches, ChangingAllOccurrencesReplacesEachMatchAndEndsWithoutAMessage) {
  Orders("ORDERS", 12);
  UIManager* d = Form("ORDERS");
  TableLink* l = FMrecord(d)->dataModel;
  UIObject* name = FieldOn(d, l, 2);
  Run(d);
  Focus(d, name);
  ASSERT_EQ(0, Action(d, 3078));  // DataBeginEdit
  // The replacement goes into the field the focus is in: another field chosen is refused.
  ui::AddDialogRule({"", 28304},
                    {ui::Run([](HWND dialog) { SendDlgItemMessageA(dialog, 513, CB_SETCURSEL, 0, 0); }),
                     ui::TypeInto(514, "1"), ui::TypeInto(515, "2"), ui::PressButton(IDOK)},
                    true);
  // The focus is in the name field but entry 0 is the Id, so the action answers 33094 and the
  // record is still the first.
  EXPECT_EQ(33094, Action(d, 3091));
  EXPECT_EQ(1, LongOf(l, 1));
  // "@" stands for exactly one character, so "O1@" fits O10, O11 and O12 but not O1.
  ui::AddDialogRule({"", 28304},
                    {ui::Run([](HWND dialog) { SendDlgItemMessageA(dialog, 513, CB_SETCURSEL, 1, 0); }),
                     ui::TypeInto(514, "O1@"), ui::TypeInto(515, "Ten-up"), ui::PressButton(IDOK)},
                    true);
  // The first match is skipped, the second changed, then all the others (the newest rule
  // answers first).
  ui::AddDialogRule({"", 28120}, {ui::PressButton(323), ui::PressButton(IDOK)}, true);
  ui::AddDialogRule({"", 28120}, {ui::PressButton(IDOK)}, true);
  // Added last, so it answers for O10 and skips it. The rule before it changes O11 with the preset
  // choice, and the first one presses 323 at O12, after which no further question is expected.
  ui::AddDialogRule({"", 28120}, {ui::PressButton(321), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(0, Action(d, 3091));  // DataSearchReplace
  ASSERT_EQ(0, Action(d, 3079));  // DataEndEdit posts the last change
  std::vector<std::string> names;
  hZqeCur cur = 0;
  // A separate cursor reads the table itself, so only changes that have been posted show up here.
  // The records come in Id order, which puts order n at names[n - 1].
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("ORDERS").c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur));
  ZqeCursorProps props{};
  ZqeGetCursorProps(cur, &props);
  std::vector<BYTE> rec(props.recBufSize);
  while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
    char name[32] = {};
    WORD blank = 0;
    ZqeGetField(cur, 2, rec.data(), name, &blank);
    names.push_back(name);
  }
  ZqeCloseCursor(&cur);
  ASSERT_EQ(12u, names.size());
  EXPECT_EQ("O9", names[8]);
  EXPECT_EQ("O10", names[9]) << "skipped";
  EXPECT_EQ("Ten-up", names[10]);
  EXPECT_EQ("Ten-up", names[11]) << "changed with all the others";
  (void)l;
}

TEST_F(Searches, ARecordNumberOnARangedTableIsRefused) {
  Orders("ORDERS", 12);
  UIManager* d = Form("ORDERS");
  TableLink* root = FMrecord(d)->dataModel;
  // The range holds two terminated values, "5" and "10", in five bytes. The length is given
  // because the string would otherwise end at the first terminator, and the literal is split
  // because \0 followed by 10 would read as the single octal escape \010.
  const std::string range("5\0" "10\0", 5);
  root->rangeValues = static_cast<BYTE*>(fastmalloc(DWORD(range.size())));
  std::memcpy(root->rangeValues, range.data(), range.size());
  root->rangeValuesSize = DWORD(range.size());
  UIObject* number = FieldOn(d, root, kFSRecordNumber, true);
  Run(d);
  Focus(d, number);
  // The range takes effect when the form runs: its first record is Id 5, not 1. The refused action
  // must leave the form there.
  EXPECT_EQ(5, LongOf(root, 1));
  EXPECT_EQ(33894, Action(d, 3092));  // DataSearchRecord
  EXPECT_EQ(5, LongOf(root, 1));
}

// The search runs on the Field the focus is in: a form without one, or with only a field that
// shows the record number, has nothing to search (33821) and shows no dialog; the Field's own
// display format reads the typed value, and the dialog offers its field first.
TEST_F(Searches, TheSearchRunsOnTheFocusFieldAndReadsTheValueInItsFormat) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(
                        db, "BORN", {testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Born", ZQE_FLD_DATE)},
                        {{"", {1}}}, {{"1", "738000"}, {"2", "738957"}, {"3", "739100"}}));
  UIManager* d = Form("BORN");
  TableLink* l = FMrecord(d)->dataModel;
  int shown = 0;
  // This rule stands ready for a dialog that must not appear: if one did, it would be cancelled
  // and counted instead of blocking the test.
  ui::AddDialogRule({"", 28303}, {ui::Run([&](HWND) { ++shown; }), ui::PressButton(IDCANCEL)}, true);
  UIObject* number = FieldOn(d, l, kFSRecordNumber, true);
  Run(d);
  EXPECT_EQ(33821, Action(d, 3089)) << "no Field";
  Focus(d, number);
  EXPECT_EQ(33821, Action(d, 3089)) << "a record number is no value to search";
  EXPECT_EQ(0, shown);
  // A Field of the date in the dotted format: the date typed so is found.
  UIObject* born = FieldOn(d, l, 2);
  WORD dotted = 0;
  ASSERT_EQ(0u, FmtStr2Hdl(desk->window(), "DD2M2Y3O(%D.%M.%Y)", "dd.mm.yyyy", &dotted, FALSE));
  // The action passes no format of its own, so the dotted date can only be read if the search
  // takes the format from the Field that has the focus.
  FFfield(born)->formats.date = dotted;
  ValueProp stored{}, text{};
  ASSERT_EQ(0, Action(d, 3072));
  ASSERT_EQ(0, FMrecBufGetValuePropRPOnly(l, nullptr, 2, &stored));
  ASSERT_EQ(0, ConvertValueProp(&stored, &text, kVTText, dotted, nullptr));
  const std::string typed = VPtext(&text);
  FreeValueProp(&text);
  // Back to the first record, since the date was read from the second and a search starting there
  // could not show that it moved.
  ASSERT_EQ(0, Action(d, 3076));
  ASSERT_EQ(1, LongOf(l, 1));
  Focus(d, born);
  int offered = -1;
  // The cancelling rule from above was not used and is still there; this newer one answers first.
  ui::AddDialogRule({"", 28303},
                    {ui::Run([&](HWND dialog) { offered = int(SendDlgItemMessageA(dialog, 513, CB_GETCURSEL, 0, 0)); }),
                     ui::TypeInto(514, typed), ui::PressButton(IDOK)},
                    true);
  EXPECT_EQ(0, Action(d, 3089)) << typed;
  EXPECT_EQ(2, LongOf(l, 1));
  EXPECT_EQ(1, offered) << "the Born field is preset";
  EXPECT_EQ(born, FMfocusField(d));
}

// ---- Fill on write ----------------------------------------------------------------------------------

TEST_F(Searches, AWriteIntoALookupFieldFillsItFromTheLookupTableThroughTheTableView) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Cust", ZQE_FLD_ALPHA, 15),
                                               testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"1", "", ""}}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST",
                                              {testsupport::ZqeField("Cust", ZQE_FLD_ALPHA, 15),
                                               testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"Acme", "Oslo"}, {"Brix", "Rome"}}));
  UIManager* d = Form("ORDERS");
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  ZqeValCheckDesc check{};
  check.fieldNum = 2;
  check.lookupType = 2;  // all corresponding
  std::snprintf(check.lookupTable, sizeof check.lookupTable, "%s", Path("CUST").c_str());
  // The array goes by field number less one: Id has no check at index 0 and Cust has its check at
  // index 1. The count of 2 ends before City, which has none either.
  ZqeValCheckDesc* checks[2] = {nullptr, &check};
  // The check and the array live on this function's stack while the link lives on until TearDown,
  // so its own pointer and count are kept here and put back at the end.
  ZqeValCheckDesc** kept = l->validityChecks;
  const DWORD keptCount = l->validityCheckCount;
  l->validityChecks = checks;
  l->validityCheckCount = 2;
  ASSERT_EQ(0, Action(d, 3078));  // DataBeginEdit
  EXPECT_EQ(0, FMfieldPut(l, 2, "Brix"));
  EXPECT_EQ("Brix", TextOf(l, 2));
  EXPECT_EQ("Rome", TextOf(l, 3)) << "the same-named field of the lookup table";
  // A value the lookup table does not have is refused and nothing is written.
  EXPECT_EQ(34335, FMfieldPut(l, 2, "Zed"));
  EXPECT_EQ("Brix", TextOf(l, 2));
  // Help and fill fills the field alone.
  check.lookupType = 3;
  // The link points at this same check, so changing it in place is enough. Acme's city is Oslo, so
  // the "Rome" still in City shows that only the field itself was filled.
  EXPECT_EQ(0, FMlookupFill(l, 2, "Acme"));
  EXPECT_EQ("Acme", TextOf(l, 2));
  EXPECT_EQ("Rome", TextOf(l, 3));
  // A check that names no lookup table has no lookup.
  check.lookupTable[0] = '\0';
  EXPECT_EQ(33803, FMlookupFill(l, 2, "Acme"));
  // A null link gets the same answer as a check without a lookup table.
  EXPECT_EQ(33803, FMlookupFill(nullptr, 2, "Acme"));
  l->validityChecks = kept;
  l->validityCheckCount = keptCount;
}
}  // namespace
