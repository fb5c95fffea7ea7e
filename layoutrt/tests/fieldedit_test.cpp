// Editing permission of fields in a running form over a real table: the order of the refusals
// (the field's option, computed values, the column's rights before the edit mode), unbound
// fields without edit mode, the modified mark, and the required-field rule when a field is left.
#include <algorithm>
#include <cstring>
#include <vector>

#include "coresvc/fastmem.h"
#include "datafixture.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runmode.h"

namespace fieldedit_test {
using namespace data_test;

class FieldEditing : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Orders("ORDERS.DB", 3);
    d = Form("ORDERS.DB");
    page = add(d, "Page", "Page1");
    Run(d);
    // Bound once the table is open: the binding takes the column's rights then.
    name = field("Name", kFBTable, 2);
    loose = field("Loose", kFBUnbound, 0);
    ASSERT_EQ(0u, name->fieldFlags & kFFReadOnly);
    ClearErrorStack(app);
  }
  FormField* field(const char* objectName, std::uint8_t kind, std::uint16_t number) {
    auto* f = FFfield(add(page, "Field", objectName));
    f->left = 0, f->top = 0, f->width = 2000, f->height = 300;
    if (kind == kFBTable) {
      FieldBinding b{};
      b.kind = kFBTable;
      b.tableLink = FMrecord(d)->dataModel;
      b.fieldNumber = number;
      b.valueType = number == 1 ? kFTLong : kFTAlpha;
      EXPECT_EQ(0, FFdefineField(f, &b));
    }
    return f;
  }
  TableLink* link() { return FMrecord(d)->dataModel; }
  // The column's rights as the engine gives them out.
  void setRights(std::uint16_t column, DWORD rights) {
    ZqeFieldDesc* desc = FMfldDesc(link(), column);
    ASSERT_NE(nullptr, desc);
    std::memcpy(desc->reserved + 4, &rights, sizeof rights);
  }
  // The column required by the table's validity checks.
  void makeRequired(std::uint16_t column) {
    TableLink* l = link();
    if (!l->validityChecks) {
      l->validityCheckCount = l->cursorProps.fields;
      l->validityChecks = static_cast<ZqeValCheckDesc**>(fastmalloc(sizeof(ZqeValCheckDesc*) * l->validityCheckCount));
      std::memset(l->validityChecks, 0, sizeof(ZqeValCheckDesc*) * l->validityCheckCount);
    }
    auto* check = static_cast<ZqeValCheckDesc*>(fastmalloc(sizeof(ZqeValCheckDesc)));
    std::memset(check, 0, sizeof *check);
    check->fieldNum = column;
    check->required = 1;
    l->validityChecks[column - 1] = check;
  }
  UIManager* d = nullptr;
  UIObject* page = nullptr;
  FormField* name = nullptr;
  FormField* loose = nullptr;
};

TEST_F(FieldEditing, TheRefusalsComeInTheirOrderAndAReadOnlyColumnRefusesBeforeTheEditMode) {
  struct Case {
    const char* what;
    std::uint32_t fieldFlags;
    DWORD rights;
    bool editMode;
    bool readOnlyTable;
    int expected;
  };
  const Case cases[] = {
      {"the field's read-only option first", kFFReadOnly, 0, true, false, kFFCannotModify},
      {"a read-only column outside edit mode", 0, 1, false, false, kFFCannotModify},
      {"a column without rights", 0, 2, false, false, kFFCannotModify},
      {"a writable column outside edit mode", 0, 0, false, false, kFDMNotEditMode},
      {"a read-only table", 0, 0, true, true, kFDMReadOnly},
      {"a writable column in edit mode", 0, 0, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    name->fieldFlags = (name->fieldFlags & ~kFFReadOnly) | c.fieldFlags;
    setRights(2, c.rights);
    link()->linkOptions &= ~DWORD(TLO_READ_ONLY);
    if (c.editMode)
      ASSERT_EQ(0, FDMbeginEdit(d));
    else
      FDMendEdit(d, 1);
    if (c.readOnlyTable) link()->linkOptions |= TLO_READ_ONLY;
    name->state &= ~kFFStateModified;
    // The check without reporting does not ask for the edit mode.
    EXPECT_EQ(c.expected == kFDMNotEditMode ? 0 : c.expected, FFcheckWritable(name));
    ClearErrorStack(app);
    EXPECT_EQ(c.expected, FFcanEdit(name, 1));
    if (c.expected) {
      EXPECT_EQ(0u, name->state & kFFStateModified) << "a refusal marks nothing";
    } else {
      EXPECT_NE(0u, name->state & kFFStateModified);
    }
  }
}

// The form's permission to edit a field's data asks the field's own first when told to: a
// read-only field locks nothing.
TEST_F(FieldEditing, TheFormsEditPermissionAsksTheFieldFirstWhenTold) {
  ASSERT_EQ(0, FDMbeginEdit(d));
  name->fieldFlags |= kFFReadOnly;
  EXPECT_EQ(kFFCannotModify, FDMcanEditData(name, 1));
  EXPECT_EQ(0u, link()->recordState & kRecEdit) << "nothing locked";
  ClearErrorStack(app);
  EXPECT_EQ(0, FDMcanEditData(name, 0)) << "the record alone";
  EXPECT_EQ(kRecEdit, link()->recordState & kRecEdit);
}

TEST_F(FieldEditing, AModifiedFieldStaysEditableAndAnUnboundFieldNeedsNoEditMode) {
  FDMendEdit(d, 1);
  EXPECT_EQ(0, FDMinEditMode(d));
  EXPECT_EQ(0, FFcanEdit(loose, 1)) << "an unbound field";
  EXPECT_EQ(1, FFisModified(loose));
  // A field already modified passes though its table became read-only meanwhile.
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FFcanEdit(name, 1));
  link()->linkOptions |= TLO_READ_ONLY;
  EXPECT_EQ(0, FFcanEdit(name, 0));
  FFsetModified(name, 0);
  EXPECT_EQ(kFDMReadOnly, FFcanEdit(name, 0));
  link()->linkOptions &= ~DWORD(TLO_READ_ONLY);
  // A calculated field is never edited.
  FormField* calc = field("Calc", kFBUnbound, 0);
  calc->binding.kind = kFBCalculated;
  EXPECT_EQ(kFFCannotModify, FFcheckWritable(calc));
  calc->binding.kind = kFBUnbound;
}

TEST_F(FieldEditing, ARequiredBlankFieldCannotBeLeftWhileInsertingInEditMode) {
  makeRequired(2);
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FMinsertRecord(d, link()));
  ASSERT_TRUE(link()->recordState & TLR_NEW);
  ASSERT_EQ(1, FMfieldIsBlank(link(), 2));
  name->state |= kFFStateEdited;
  EXPECT_EQ(kFFCannotBeBlank, FFrequiredCheck(name));
  EXPECT_EQ(kFFCannotBeBlank, FFcanDepartCheck(name, 0));
  // A value in the column, or a column that is not required, may be left.
  ValueProp v{};
  NewValueProp(&v);
  v.type = kVTText;
  VPset(&v, strdup("Ann"));
  v.flags = kVPOwns;
  ASSERT_EQ(0, FMfieldPutValueProp(link(), 2, &v));
  FreeValueProp(&v);
  EXPECT_EQ(0, FFrequiredCheck(name));
  // Outside edit mode the rule does not apply.
  FDMendEdit(d, 1);
  name->state |= kFFStateEdited;
  EXPECT_EQ(0, FFrequiredCheck(name));
}
}  // namespace fieldedit_test

namespace fieldedit_test {
TEST_F(FieldEditing, NotificationsAnswerTheFieldsTableAndRefreshOnlyWhatDependsOnTheChange) {
  auto notify = [&](FormField* f, std::uint32_t code, TableLink* l, std::uint16_t column = 0, UIObject* from = nullptr) {
    FOnotice n{};
    n.code = code;
    n.link = l;
    n.field = column;
    n.object = from;
    const std::uint32_t answer = FOnotify(f, &n);
    return std::make_pair(answer, n);
  };
  auto [uses, unused] = notify(name, 1, link());
  EXPECT_EQ(2u, uses) << "the field uses its table";
  EXPECT_EQ(0u, notify(loose, 1, link()).first);
  auto [none, which] = notify(name, 3, nullptr);
  EXPECT_EQ(link(), which.link);
  EXPECT_EQ(2, +which.field);
  // Record changes refresh a plain field, never a summary of its own.
  FormField* sum = field("Total", kFBTable, 1);
  sum->binding.summaryOp = kFBSum;
  for (std::uint32_t code : {24u, 25u, 26u, 28u, 41u}) {
    name->editorFlags &= ~kFERefreshPending;
    sum->editorFlags &= ~kFERefreshPending;
    notify(name, code, link());
    notify(sum, code, link());
    EXPECT_TRUE(name->editorFlags & kFERefreshPending) << code;
    EXPECT_FALSE(sum->editorFlags & kFERefreshPending) << code;
  }
  // Another object changed this column of this record: the field shows it and counts as changed;
  // a change of another column leaves it alone.
  FFsetModified(name, 0);
  name->editorFlags &= ~kFERefreshPending;
  notify(name, 21, link(), 1, loose);
  EXPECT_FALSE(name->editorFlags & kFERefreshPending);
  notify(name, 21, link(), 2, loose);
  EXPECT_TRUE(name->editorFlags & kFERefreshPending);
  EXPECT_EQ(1, FFisModified(name));
}
}  // namespace fieldedit_test

namespace fieldedit_test {
// What the running form tells its fields: a refresh of a link that was put off (31) shows the
// link's record again except in a modified field, the active field outside field view and a
// field of another table; the clock's tick (35) redraws only a field that shows a clock; a
// column whose type changed (20) gives the claimant its new type, and a summary that no longer
// suits it gives up its binding.
TEST_F(FieldEditing, NoticesOfAPutOffRefreshTheClockAndAChangedColumnType) {
  auto notify = [&](FormField* f, std::uint32_t code, TableLink* l, UIObject* claimant = nullptr) {
    f->editorFlags &= ~kFERefreshPending;
    FOnotice n{l, 0, 0, claimant, code};
    return FOnotify(f, &n);
  };
  auto refreshed = [](FormField* f) { return (f->editorFlags & kFERefreshPending) != 0; };
  FormField* clock = field("Clock", kFBUnbound, 0);
  FieldBinding now{};
  now.kind = kFBSpecial;
  now.specialCode = kFSNow;
  ASSERT_EQ(0, FFdefineField(clock, &now));
  Orders("OTHER.DB", 1);
  TableLink* other = FMcreateTableLink(session, Path("OTHER.DB").c_str());
  FormMgr* m = FMrecord(d);
  struct Case {
    const char* what;
    std::uint32_t code;
    FormField* field;
    TableLink* link;
    bool modified, active, fieldView, refreshes;
  } cases[] = {
      {"a put-off refresh", 31, name, link(), false, false, false, true},
      {"a modified field keeps its text", 31, name, link(), true, false, false, false},
      {"the active field outside field view", 31, name, link(), false, true, false, false},
      {"the active field in field view", 31, name, link(), false, true, true, true},
      {"another table", 31, name, other, false, false, false, false},
      {"the clock ticks", 35, clock, link(), false, false, false, true},
      {"a field without a clock", 35, name, link(), false, false, false, false},
  };
  for (const Case& c : cases) {
    FFsetModified(c.field, c.modified ? 1 : 0);
    m->activeObject = c.active ? static_cast<UIObject*>(c.field) : nullptr;
    m->runState = c.fieldView ? m->runState | kFMRunFieldView : m->runState & ~kFMRunFieldView;
    notify(c.field, c.code, c.link);
    EXPECT_EQ(c.refreshes, refreshed(c.field)) << c.what;
  }
  m->activeObject = nullptr;
  m->runState &= ~kFMRunFieldView;
  FFsetModified(name, 0);
  FMdestroyTableLink(other);

  // The first column becomes a text column.
  FormField* id = field("Id", kFBTable, 1);
  FormField* total = field("Total", kFBTable, 1);
  total->binding.summaryOp = kFBSum;
  ZqeFieldDesc* desc = FMfldDesc(link(), 1);
  ASSERT_NE(nullptr, desc);
  const std::uint16_t kept = desc->type;
  desc->type = kFTAlpha;
  EXPECT_EQ(0u, notify(id, 20, link(), name)) << "only the claimant hears it";
  EXPECT_EQ(kFTLong, id->binding.valueType);
  EXPECT_EQ(0u, notify(id, 20, link(), id));
  EXPECT_EQ(kFTAlpha, id->binding.valueType);
  EXPECT_EQ(kFBTable, id->binding.kind);
  EXPECT_EQ(1u, notify(total, 20, link(), total)) << "a Sum over text";
  EXPECT_EQ(kFBUnbound, total->binding.kind);
  EXPECT_TRUE(refreshed(total));
  desc->type = kept;
}
}  // namespace fieldedit_test

namespace fieldedit_test {
std::vector<std::uint32_t> gCodes;
std::uint32_t recordCode(UIObject*, FOnotice* n) {
  gCodes.push_back(n->code);
  return 0;
}

TEST_F(FieldEditing, AChangedKeyFieldSends42OthersSend21AndDetailsFollowOnlyTheirLinkingFields) {
  // The form hears the notices through a box of its page.
  UIObject* box = add(page, "Box", "Listener");
  UIClassInfo* boxClass = box->cls;
  const UIOpSlot kept = boxClass->ops[kFOSlotNotify];
  boxClass->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(recordCode);
  FormField* id = field("Id", kFBTable, 1);
  struct Case {
    FormField* field;
    int changed;
    std::uint32_t code;
  };
  for (const Case c : {Case{id, 1, 42}, Case{name, 1, 21}, Case{name, 0, 39}}) {
    gCodes.clear();
    FFnotifyFieldChange(c.field, c.changed);
    EXPECT_EQ(1, std::count(gCodes.begin(), gCodes.end(), c.code)) << c.code;
  }
  boxClass->ops[kFOSlotNotify] = kept;
  // A detail linked on the master's first field: only that field is its linking field.
  Lines("LINES.DB", 3, 2);
  TableLink* lines = Detail(d, link(), "LINES.DB");
  EXPECT_EQ(1, FMisLinkField(link(), lines, 1));
  EXPECT_EQ(0, FMisLinkField(link(), lines, 2));
  EXPECT_EQ(0, FMisLinkField(lines, link(), 1)) << "the master is no detail of its detail";
}
}  // namespace fieldedit_test

namespace fieldedit_test {
// Fields bound while the form's tables are still closed take their columns' rights when the
// tables open: a plain column stays editable, an auto-incrementing one turns read-only.
TEST_F(FieldEditing, FieldsBoundBeforeTheTablesOpenTakeTheRightsOfTheirColumnsWhenTheyOpen) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "TICKETS.DB",
                                              {testsupport::ZqeField("No", ZQE_FLD_LONG, 0, ZQE_SUB_AUTOINC),
                                               testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"1", "T1"}, {"2", "T2"}}));
  UIManager* t = Form("TICKETS.DB");
  UIObject* p = add(t, "Page", "Page1");
  auto bound = [&](const char* objectName, std::uint16_t number) {
    auto* f = FFfield(add(p, "Field", objectName));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = FMrecord(t)->dataModel;
    b.fieldNumber = number;
    b.valueType = number == 1 ? kFTLong : kFTAlpha;
    EXPECT_EQ(0, FFdefineField(f, &b));
    return f;
  };
  ASSERT_FALSE(FMrecord(t)->dataModel->cursor) << "the tables are closed";
  FormField* text = bound("Text", 2);
  FormField* number = bound("No", 1);
  EXPECT_EQ(0u, text->fieldFlags & kFFReadOnly) << "no rights are known yet";
  Run(t);
  EXPECT_EQ(0u, text->fieldFlags & kFFReadOnly);
  EXPECT_NE(0u, number->fieldFlags & kFFReadOnly);
  ASSERT_EQ(0, FDMbeginEdit(t));
  ClearErrorStack(app);
  EXPECT_EQ(0, FFcanEdit(text, 1));
  EXPECT_EQ(kFFCannotModify, FFcanEdit(number, 1));
  FDMendEdit(t, 1);
}

// Arriving at a field makes its record current in full; a field on the link's own record leaves
// the link there, so a typed value posts into that record.
TEST_F(FieldEditing, ArrivingLeavesTheLinkOnItsRecordAndAFieldWithoutRecordIsMarked) {
  ASSERT_EQ(0, FFmakeRecordCurrent(name, 1));
  EXPECT_EQ(1, LongOf(link(), 1));
  EXPECT_EQ(0u, link()->recordState & (TLR_NEW | TLR_EOF | TLR_BOF));
  EXPECT_EQ(0u, name->state & 0x400) << "the field has its record";
  name->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  EXPECT_EQ(0u, link()->recordState & TLR_NEW);
  ValueProp v{};
  NewValueProp(&v);
  v.type = kVTText;
  VPset(&v, strdup("Zed"));
  v.flags = kVPOwns;
  ASSERT_EQ(0, FMfieldPutValueProp(link(), 2, &v));
  FreeValueProp(&v);
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  EXPECT_EQ((std::vector<LONG>{1, 2, 3}), Ids("ORDERS.DB")) << "no record was added";
  EXPECT_EQ("Zed", TextOf(link(), 2));
  // A field over an empty table has no record there.
  Orders("EMPTY.DB", 0);
  UIManager* e = Form("EMPTY.DB");
  UIObject* p = add(e, "Page", "Page1");
  Run(e);
  auto* none = FFfield(add(p, "Field", "Name"));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = FMrecord(e)->dataModel;
  b.fieldNumber = 2;
  b.valueType = kFTAlpha;
  ASSERT_EQ(0, FFdefineField(none, &b));
  EXPECT_EQ(0, FFmakeRecordCurrent(none, 1));
  EXPECT_NE(0u, none->state & 0x400);
}
}  // namespace fieldedit_test

namespace fieldedit_test {
// DataLookup applies to a column whose validity checks name a lookup table of the help kinds
// (3 and 4) and to no other; other actions and unbound fields have no lookup.
TEST_F(FieldEditing, DataLookupAppliesToAColumnWithAHelpLookupTable) {
  makeRequired(2);
  ZqeValCheckDesc* check = link()->validityChecks[1];
  struct Case {
    DWORD kind;
    int answer;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}}) {
    check->lookupType = c.kind;
    EXPECT_EQ(c.answer, FFcanDoCommand(name, 3086)) << "lookup kind " << c.kind;
  }
  EXPECT_EQ(0, FFcanDoCommand(name, 3087)) << "not a lookup action";
  EXPECT_EQ(0, FFcanDoCommand(loose, 3086));
  EXPECT_EQ(0, FFcanDoCommand(field("Id", kFBTable, 1), 3086)) << "a column without checks";
  // No master table and no link: nothing to move to.
  EXPECT_EQ(0, FFcanDoCommand(name, 3099));
}
}  // namespace fieldedit_test

namespace fieldedit_test {
// Text another program put on the clipboard as Unicode, pasted into a form's field: a text with
// letters the form's characters lack (Cyrillic) is refused with "Invalid character(s) in this
// field." and the field keeps its value; one whose letters they all hold is taken.
TEST_F(FieldEditing, PastedLettersTheFieldCannotHoldAreRefused) {
  namespace ui = vrplat::uidriver;
  std::vector<std::string> reported;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND dialog) {
                                    char said[512] = "";
                                    GetWindowTextA(ui::FindControl(dialog, 24901), said, sizeof said);
                                    reported.push_back(said);
                                  }),
                                  ui::PressButton(IDOK)});
  auto putUnicode = [&](const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(d->window));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
  };
  name->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  const std::string before = TextOf(link(), 2);
  putUnicode(u"Zo\u00EB \u041F\u0440\u0438\u0432\u0435\u0442 \u0152\u20AC");
  EXPECT_EQ(kFFBadChars, FDMpasteIntoObject(d));
  ASSERT_EQ(1u, reported.size());
  EXPECT_EQ("Invalid character(s) in this field.", reported[0]);
  ASSERT_EQ(0, FFcanDepartCheck(name, 0));
  EXPECT_EQ(before, TextOf(link(), 2));
  putUnicode(u"Zo\u00EB \u0152\u20AC");
  EXPECT_EQ(0, FDMpasteIntoObject(d));
  EXPECT_EQ(1u, reported.size()) << "nothing more reported";
}
}  // namespace fieldedit_test
