// The Text object as the in-place editor of fields in a running form over a real table: the
// fill-in of a space in a date field, typed values committed and posted to the table, a commit
// the table refuses, and the editing state a field keeps over a refresh of its record.
#include <fstream>
#include <iterator>

#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fsselect.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmttyped.h"
#include "kelrun/ui/events.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/commands.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/records.h"
#include "layoutrt/status.h"
#include "objsvc/scroll_forms.h"
#include "runningform.h"
#include "fieldeditorfixture.h"
#include "uidriver/uidriver.h"

namespace fieldeditor_test {
using namespace textfixture;

TEST_F(FieldEditor, ASpaceInAnEmptyDateFieldGivesTodayAndWithShiftItIsACharacter) {
  ASSERT_EQ(0, FDMbeginEdit(d));
  activate(due);
  ASSERT_EQ(0, type(due, ' '));
  ASSERT_TRUE(FFhasTextEditor(due)) << "the key opened the editor";
  char today[64] = {};
  DWORD flag = 1;
  WORD format = 0;
  FmtGetDefFormat(8, &format);
  ASSERT_EQ(0u, FormatDate(today, &flag, FmtGetToday(), FFgetFormat(due) ? FFgetFormat(due) : format));
  EXPECT_EQ(today, editorText(due));
  EXPECT_EQ(1, FFisModified(due));
  // With Shift the space is typed as it is.
  KELcloseEdit(due);
  ASSERT_EQ(0, type(due, ' ', kelStateShift));
  EXPECT_EQ(" ", editorText(due));
}

TEST_F(FieldEditor, ATypedValuePostsToTheTableAndAReadOnlyTableKeepsTheEditorOpenWithItsError) {
  ASSERT_EQ(0, FDMbeginEdit(d));
  activate(name);
  ASSERT_EQ(0, FFcanEdit(name, 0));
  ASSERT_TRUE(FFhasTextEditor(name));
  EXPECT_EQ("Ann", editorText(name)) << "the editor shows the field's value";
  KELeditSelect(name, 1, 0);
  for (char c : std::string("Zed")) ASSERT_EQ(0, type(name, c));
  EXPECT_EQ("Zed", editorText(name));
  // The table turned read-only: the commit is refused with its error, the editor stays open
  // with the text typed and the field modified.
  link()->linkOptions |= TLO_READ_ONLY;
  EXPECT_EQ(kFDMReadOnly, KELcanCloseEdit(name, 0, 0));
  EXPECT_TRUE(FFhasTextEditor(name));
  EXPECT_EQ("Zed", editorText(name));
  EXPECT_EQ(1, FFisModified(name));
  // Writable again: the commit writes the record, the post reaches the engine.
  link()->linkOptions &= ~DWORD(TLO_READ_ONLY);
  EXPECT_EQ(0, KELcanCloseEdit(name, 0, 0));
  EXPECT_EQ(0, FFisModified(name));
  EXPECT_EQ(0, FDMpostRecord(d, link(), 0));
  EXPECT_EQ("Zed", engineName(1));
  EXPECT_EQ("Bob", engineName(2));
}

TEST_F(FieldEditor, AfterARefreshAnEditedFieldKeepsItsValueCaretScrollAndModifiedMark) {
  ASSERT_EQ(0, FDMbeginEdit(d));
  activate(name);
  ASSERT_EQ(0, FFcanEdit(name, 0));
  KELeditSelect(name, 1, 0);
  for (char c : std::string("Carla")) ASSERT_EQ(0, type(name, c));
  std::int32_t caret = 2;
  ASSERT_EQ(0, UIOputProperty(name->editor, 155, &caret));
  ASSERT_EQ(0, UIOputProperty(name->editor, 154, &caret));
  static_cast<UIContainer*>(name->editor)->scrollX = 45;
  FFeditSnapshot snapshot;
  ASSERT_EQ(1, FFsaveEditState(name, &snapshot, 1));
  // The refresh: the editor is closed and the record's value shown again.
  KELcloseEdit(name);
  ASSERT_FALSE(FFhasTextEditor(name));
  name->editorFlags |= kFERefreshPending;
  FFrestoreEditState(name, &snapshot);
  ASSERT_TRUE(FFhasTextEditor(name));
  EXPECT_EQ("Carla", editorText(name));
  std::int32_t cursor = -1;
  ASSERT_EQ(0, UIOgetProperty(name->editor, 154, &cursor));
  EXPECT_EQ(2, cursor);
  EXPECT_EQ(45, static_cast<UIContainer*>(name->editor)->scrollX);
  EXPECT_EQ(1, FFisModified(name));
  // A snapshot of another column does not restore onto this field.
  FFeditSnapshot other;
  ASSERT_EQ(1, FFsaveEditState(name, &other, 1));
  other.fieldNumber = 3;
  KELcloseEdit(name);
  FFrestoreEditState(name, &other);
  EXPECT_FALSE(FFhasTextEditor(name));
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// The whole way of the running form: the focus moved into the field, keys typed through the
// form's key events, F12 moving to the next record (which posts the edited one), and a required
// blank field that keeps the focus.
TEST_F(FieldEditor, KeysTypedIntoTheFocusedFieldPostWhenF12MovesOn) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  ASSERT_EQ(static_cast<UIObject*>(name), FMrecord(d)->activeObject);
  for (char c : std::string("Eve")) FDMkeyEvent(d, 0, c, 0, 0);
  EXPECT_TRUE(FFhasTextEditor(name));
  EXPECT_EQ("Eve", editorText(name)) << "typed over the whole value";
  EXPECT_EQ(0, FDMkeyEvent(d, VK_F12, 0, 0, 0));
  LONG id = 0;
  std::uint32_t flags = 0;
  ASSERT_EQ(0, FMfieldGet(link(), 1, nullptr, &id, &flags));
  EXPECT_EQ(2, id) << "F12 moved to the next record";
  EXPECT_EQ("Eve", engineName(1)) << "the move posted the record";
  EXPECT_EQ("Bob", engineName(2));
}

TEST_F(FieldEditor, TheFieldsDepartureTestCommitsAndKeepsARequiredBlankFieldFocused) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  ASSERT_EQ(0, FFcanEdit(name, 0));
  KELeditSelect(name, 1, 0);
  for (char c : std::string("Max")) FDMkeyEvent(d, 0, c, 0, 0);
  ASSERT_EQ("Max", editorText(name));
  // Leaving commits the edit into the record buffer and closes the editor.
  ASSERT_EQ(0, KELmoveTo(d, due, 1));
  EXPECT_FALSE(FFhasTextEditor(name));
  char text[64] = {};
  std::uint32_t flags = 0;
  ASSERT_EQ(0, FMfieldGet(link(), 2, nullptr, text, &flags));
  EXPECT_STREQ("Max", text);
  // Now Name is required and blanked while a record is inserted: leaving it is refused.
  TableLink* l = link();
  l->validityCheckCount = l->cursorProps.fields;
  l->validityChecks = static_cast<ZqeValCheckDesc**>(fastmalloc(sizeof(ZqeValCheckDesc*) * l->validityCheckCount));
  std::memset(l->validityChecks, 0, sizeof(ZqeValCheckDesc*) * l->validityCheckCount);
  auto* check = static_cast<ZqeValCheckDesc*>(fastmalloc(sizeof(ZqeValCheckDesc)));
  std::memset(check, 0, sizeof *check);
  check->fieldNum = 2;
  check->required = 1;
  l->validityChecks[1] = check;
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  ASSERT_EQ(0, FMinsertRecord(d, l));
  ASSERT_EQ(0, FFcanEdit(name, 1));
  EXPECT_EQ(kFFCannotBeBlank, KELmoveTo(d, due, 1));
  EXPECT_EQ(static_cast<UIObject*>(name), FMrecord(d)->activeObject) << "the focus stays";
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// A field with a vertical scroll bar on a form shown in a window, holding more lines than it
// shows, and the mouse on its bar through the form's window.
class MemoBars : public FieldEditor {
 protected:
  void SetUp() override {
    shownWidth = 500;
    shownHeight = 400;
    FieldEditor::SetUp();
    memo = field(2, 1200);
    memo->modeBits |= kFDMAcceptsFocus;
    name->modeBits |= kFDMAcceptsFocus;
    std::int32_t on = 1;
    ASSERT_EQ(0, UIOputProperty(memo, 58, &on));
    LongRect r{0, 1200, 2880, 1200 + 900};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, memo, &r);
    ASSERT_EQ(0x28u, static_cast<UIContainer*>(memo)->scrollFlags & 0x28) << "it has and shows the bar";
    ASSERT_EQ(0, KELmoveTo(d, name, 1));
  }
  void TearDown() override {
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    paint(window, false);
    FieldEditor::TearDown();
  }
  // The record's Name made long, as seven lines the field shows three of.
  void longName() {
    ASSERT_EQ(0, FDMbeginEdit(d));
    ASSERT_EQ(0, FMfieldPut(link(), 2, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"));
    FFrefreshDisplay(memo);
  }
  // A window point on the vertical bar of an object: pixels from its top, or from its end when
  // negative.
  LPARAM onBar(UIObject* o, int along) {
    UIScrollBarRecord g{};
    UICscrollBarGeometry(o, kSBVertical, &g);
    return MAKELPARAM((g.left + g.right) / 2, along >= 0 ? g.top + along : g.bottom + along);
  }
  LPARAM onThumb(UIObject* o, int by = 0) {
    UIScrollBarRecord g{};
    UICscrollBarGeometry(o, kSBVertical, &g);
    return MAKELPARAM((g.left + g.right) / 2, g.top + g.arrow - 1 + g.thumbPosition + g.thumbLength / 2 + by);
  }
  void press(LPARAM where) {
    SetCursorPos(700, 700);  // away from the windows of the test
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    SendMessageA(window, WM_MOUSEMOVE, 0, where);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
  }
  void move(LPARAM where) { SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, where); }
  void release(LPARAM where) {
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    SendMessageA(window, WM_LBUTTONUP, 0, where);
  }
  FormField* memo = nullptr;
};

TEST_F(MemoBars, APressOnTheBarFocusesTheFieldAndItsEditorScrollsTheDragAndTheRelease) {
  longName();
  paint(window, true);
  // The lower arrow of the field's own bar, while another field has the focus: the focus moves
  // to the field, its editor takes the bar and the press scrolls the editor a line.
  press(onBar(memo, -2));
  ASSERT_EQ(static_cast<UIObject*>(memo), FMrecord(d)->activeObject) << "the field has the focus";
  ASSERT_TRUE(FFhasTextEditor(memo));
  auto* editor = static_cast<UIContainer*>(memo->editor);
  const std::int32_t line = editor->scrollY;
  EXPECT_GT(line, 0) << "a line down";
  release(onBar(memo->editor, -2));
  EXPECT_EQ(nullptr, FMrecord(d)->mouseObject);
  EXPECT_EQ(line, editor->scrollY);
  // The thumb dragged to the end and back to the top.
  LongRect inner{0, 0, editor->width, editor->height};
  UIop<UICinnerRectOp>(editor, kSlotInnerRect)(editor, &inner);
  const std::int32_t last = editor->extentH - (inner.bottom - inner.top);
  ASSERT_GT(last, line) << "more than a line to scroll";
  press(onThumb(memo->editor));
  move(onThumb(memo->editor, 400));
  EXPECT_EQ(last, editor->scrollY) << "at the end";
  move(onThumb(memo->editor, -400));
  EXPECT_EQ(0, editor->scrollY) << "back at the top";
  move(onThumb(memo->editor, 400));
  release(onThumb(memo->editor));
  EXPECT_EQ(nullptr, FMrecord(d)->mouseObject);
  EXPECT_EQ(last, editor->scrollY) << "released at the end";
  // The editor's pixels after the drag (its last lines, its bar) are what a whole paint shows.
  paint(window, false);
  LongRect b{};
  GlobalObjectBounds(memo, &b);
  LongPoint corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, corners, corners, 2);
  auto pixels = [&] {
    std::vector<COLORREF> out;
    for (int y = corners[0].y; y < corners[1].y; ++y)
      for (int x = corners[0].x; x < corners[1].x; ++x) out.push_back(vrplat::uidriver::PixelAt(window, x, y));
    return out;
  };
  const std::vector<COLORREF> dragged = pixels();
  EXPECT_GT(std::count(dragged.begin(), dragged.end(), RGB(0, 0, 0)), 20) << "the lines are drawn";
  paint(window, true);
  EXPECT_EQ(pixels(), dragged);
}
// A labeled display made while the form runs: its edit region has the field's bar, which the
// editor takes in the region.
TEST_F(MemoBars, ALabeledFieldsRegionHandsItsBarToTheEditorAndThePressScrollsIt) {
  longName();
  ASSERT_EQ(0, FFsetDisplayType(memo, kFDLabeled));
  UIObject* region = FFgetEditRegion(memo);
  ASSERT_NE(nullptr, region);
  LongRect r{0, 0, region->width, 900};
  UIop<UICsetChildBoundsOp>(memo, kSlotSetChildBounds)(memo, region, &r);
  ASSERT_EQ(0x28u, static_cast<UIContainer*>(region)->scrollFlags & 0x28) << "the region has the field's bar";
  FFrefreshDisplay(memo);
  paint(window, true);
  press(onBar(region, -2));
  ASSERT_EQ(static_cast<UIObject*>(memo), FMrecord(d)->activeObject) << "the field has the focus";
  ASSERT_TRUE(FFhasTextEditor(memo));
  EXPECT_EQ(region, memo->editor->container) << "the editor stands in the region";
  EXPECT_GT(static_cast<UIContainer*>(memo->editor)->scrollY, 0) << "a line down";
  release(onBar(memo->editor, -2));
  EXPECT_EQ(nullptr, FMrecord(d)->mouseObject);
}

}  // namespace fieldeditor_test

namespace fieldeditor_test {
// Alt and a label's hot key: a button's label names the button (also after the button is
// renamed), which takes the focus and is pushed; a label naming a field moves the focus there.
TEST_F(FieldEditor, AHotKeyPushesTheButtonItsLabelNamesAndMovesTheFocusToAField) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  UIOputName(due, "Due");
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Button"));
  UIOputName(box, "Agree");
  UICinsertChild(page, box, 1, nullptr, 0);
  LongRect r{0, 1500, 2000, 1900};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, box, &r);
  auto* b = static_cast<FormButton*>(box);
  b->buttonType = kBtnCheckBox;
  box->modeBits |= kFDMAcceptsFocus;
  box->objectFlags |= kUIOVisible;
  TEXTOBJ* label = text(box, "I &agree", {300, 0, 1900, 400});
  char target[257] = {};
  ASSERT_EQ(0, UIOgetProperty(label, 297, target));
  EXPECT_STREQ("Agree", target) << "the label names its button";
  TEXTOBJ* dueLabel = text(page, "&Due", {3000, 600, 4000, 1000});
  ASSERT_EQ(0, UIOputProperty(dueLabel, 297, const_cast<char*>("Due")));
  FDMcollectHotKeys(d);
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  auto alt = [&](char key) { return FDMkeyEvent(d, std::toupper(key), key, kelStateAlt, LPARAM(1) << 29); };
  alt('a');
  EXPECT_EQ(box, FMrecord(d)->activeObject) << "the button has the focus";
  EXPECT_TRUE(b->buttonState & kBtnOn) << "and is pushed: the check box is checked";
  alt('d');
  EXPECT_EQ(static_cast<UIObject*>(due), FMrecord(d)->activeObject) << "the field has the focus";
  // Renamed, the button is still its label's.
  ASSERT_EQ(0, UIOputProperty(box, 35, const_cast<char*>("Consent")));
  ASSERT_EQ(0, UIOgetProperty(label, 297, target));
  EXPECT_STREQ("Consent", target);
  alt('a');
  EXPECT_EQ(box, FMrecord(d)->activeObject);
  EXPECT_FALSE(b->buttonState & kBtnOn) << "pushed again: unchecked";

  // A labeled field's label names the field's edit region: its hot key moves the focus to the
  // field.
  ASSERT_EQ(0, FFsetDisplayType(name, kFDLabeled));
  UIObject* region = FFgetEditRegion(name);
  ASSERT_NE(nullptr, region);
  UIObject* own = name->linked;
  ASSERT_NE(nullptr, own);
  char regionName[257] = {};
  UIOgetName(region, regionName);
  ASSERT_NE('\0', regionName[0]);
  ASSERT_EQ(0, UIOgetProperty(own, 297, target));
  EXPECT_STREQ(regionName, target);
  ASSERT_EQ(0, UIOputProperty(own, 65, const_cast<char*>("&Name:")));
  FDMcollectHotKeys(d);
  alt('n');
  EXPECT_EQ(static_cast<UIObject*>(name), FMrecord(d)->activeObject) << "the labeled field has the focus";
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// Typing into a drop-down field selects the first item of its list that begins with the text,
// without choosing it: the field keeps what was typed.
TEST_F(FieldEditor, TypingIntoADropDownFieldSelectsTheItemThatBeginsWithTheText) {
  name->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FFsetDisplayType(name, kFDCombo));
  UIObject* list = FFlistOf(name);
  ASSERT_NE(nullptr, list);
  PRlistValue v{};
  const char* items[] = {"Ann", "Bob", "Bobby", "Carol"};
  v.count = 4;
  v.items = static_cast<ValueProp*>(std::calloc(v.count + 1, sizeof(ValueProp)));
  for (std::uint32_t i = 0; i < v.count; ++i) {
    NewValueProp(&v.items[i]);
    v.items[i].type = kVTText;
    VPset(&v.items[i], strdup(items[i]));
    v.items[i].flags = kVPOwns;
  }
  NewValueProp(&v.currentCopy);
  ASSERT_EQ(0, UIOputProperty(list, 4, &v));
  PRfreeListProp(&v);
  auto* l = static_cast<FormList*>(list);
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  struct Step {
    char typed;
    const char* text;
    std::uint32_t selected;
  } steps[] = {{'b', "b", 2}, {'o', "bo", 2}, {'b', "bob", 2}, {'b', "bobb", 3}, {'x', "bobbx", 3}};
  for (const Step& s : steps) {
    FDMkeyEvent(d, 0, s.typed, 0, 0);
    EXPECT_EQ(s.text, editorText(name));
    EXPECT_EQ(s.selected, l->items.current) << s.text << ": no item begins with it, the last stays";
  }
  // What the field shows while it is edited is the editor's text.
  char shown[256] = {};
  EXPECT_EQ(0, FFgetValueText(name, shown));
  EXPECT_STREQ("bobbx", shown);
  // The field's actions go to its List first: what the List does not take reaches the editor
  // (outside field view a deletion takes the whole value), a step down the List chooses the
  // next item as the field's value.
  ASSERT_EQ(0, FDMdoAction(d, name, 2560));  // EditDeleteLeft
  EXPECT_EQ("", editorText(name));
  ASSERT_EQ(0, FDMdoAction(d, name, kActMoveDown));
  EXPECT_EQ(4u, l->items.current);
  EXPECT_EQ(0, FFgetValueText(name, shown));
  EXPECT_STREQ("Carol", shown);
}
// A value written to a field whose editor is open is an edit: the field raises newValue once,
// with the edit as its reason.
std::vector<int>& newValues() {
  static std::vector<int> v;
  return v;
}
TEST_F(FieldEditor, AValueWrittenWhileTheEditorIsOpenRaisesNewValue) {
  newValues().clear();
  // The Field's newValue does nothing of its own: a recorder stands in for it.
  UIClassInfo* cls = FindUIClassInfo("Field");
  DsvtHandler* saved = cls->baseMethods;
  DsvtHandler handlers[kDsvtBuiltIns] = {};
  for (int i = 0; i < kDsvtBuiltIns; ++i) handlers[i] = saved ? saved[i] : DsvtHandler{};
  handlers[26] = DsvtNativeHandlerOf([](UIObject*, void* e) {
    const int reason = static_cast<kelBasicEvent*>(e)->reason;
    newValues().push_back(reason);
  });
  cls->baseMethods = handlers;
  name->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  FDMkeyEvent(d, 0, 'x', 0, 0);
  ASSERT_TRUE(FFhasTextEditor(name));
  char text[] = "Written";
  ValueProp v{};
  v.type = kVTText;
  VPset(&v, text);
  EXPECT_EQ(0, UIOputProperty(name, 88, &v));
  cls->baseMethods = saved;
  EXPECT_EQ(std::vector<int>{1}, newValues());
  EXPECT_EQ("Written", editorText(name));
}

// A list-box field that has the focus hands the keys typed at it to its List, whose type-ahead
// chooses the item.
TEST_F(FieldEditor, AListFieldHandsTypedKeysToItsList) {
  name->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FFsetDisplayType(name, kFDList));
  UIObject* list = FFlistOf(name);
  ASSERT_NE(nullptr, list);
  PRlistValue v{};
  const char* items[] = {"Ann", "Bob", "Carol"};
  v.count = 3;
  v.items = static_cast<ValueProp*>(std::calloc(v.count + 1, sizeof(ValueProp)));
  for (std::uint32_t i = 0; i < v.count; ++i) {
    NewValueProp(&v.items[i]);
    v.items[i].type = kVTText;
    VPset(&v.items[i], strdup(items[i]));
    v.items[i].flags = kVPOwns;
  }
  NewValueProp(&v.currentCopy);
  ASSERT_EQ(0, UIOputProperty(list, 4, &v));
  PRfreeListProp(&v);
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  FDMkeyEvent(d, 0, 'c', 0, 0);
  EXPECT_EQ(3u, static_cast<FormList*>(list)->items.current);
  FDMkeyEvent(d, 0, 'a', 0, 0);
  EXPECT_EQ(1u, static_cast<FormList*>(list)->items.current);
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// The inverted cursor of a field that holds its whole value, on a form shown in a window.
class FieldCursor : public FieldEditor {
 protected:
  void SetUp() override {
    shownWidth = 400;
    shownHeight = 300;
    FieldEditor::SetUp();
    for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
    SetFocus(window);
  }
  // A window pixel inside the field's box, clear of its text (near its right edge).
  COLORREF clearOfText(FormField* f) {
    LongRect b{};
    GlobalObjectBounds(f, &b);
    LongPoint p{b.right - 150, (b.top + b.bottom) / 2};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &p, &p, 1);
    return vrplat::uidriver::PixelAt(window, p.x, p.y);
  }
};

TEST_F(FieldCursor, TheFocusedFieldsCursorSurvivesARepaintAndGoesWithTheFocus) {
  paint(window, true);
  const COLORREF plain = clearOfText(name);
  ASSERT_EQ(plain, clearOfText(due)) << "both fields look alike without the focus";
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  paint(window, false);
  EXPECT_TRUE(name->modeBits & kUIMFocus);
  EXPECT_TRUE(name->editorFlags & kFEWholeValue);
  EXPECT_TRUE(name->editorFlags & kFECursorShown);
  const COLORREF inverted = plain ^ 0xFFFFFF;
  EXPECT_EQ(inverted, clearOfText(name)) << "the whole value is inverted";
  // A repaint of the whole window draws the cursor again.
  paint(window, true);
  EXPECT_EQ(inverted, clearOfText(name)) << "a repaint keeps the cursor";
  // Field view takes it away; leaving field view shows it again.
  constexpr int kEnterFieldView = 2583, kExitFieldView = 2584;
  ASSERT_EQ(0, FDMdoAction(d, name, kEnterFieldView));
  paint(window, false);
  EXPECT_FALSE(name->editorFlags & kFECursorShown);
  EXPECT_EQ(plain, clearOfText(name)) << "in field view";
  ASSERT_EQ(0, FDMdoAction(d, name, kExitFieldView));
  paint(window, false);
  EXPECT_EQ(inverted, clearOfText(name)) << "back to the whole value";
  // The cursor goes with the focus.
  ASSERT_EQ(0, KELmoveTo(d, due, 1));
  paint(window, false);
  EXPECT_FALSE(name->editorFlags & kFECursorShown);
  EXPECT_EQ(plain, clearOfText(name)) << "the field left";
  EXPECT_EQ(inverted, clearOfText(due)) << "the field arrived at";
  paint(window, true);
  EXPECT_EQ(plain, clearOfText(name));
  EXPECT_EQ(inverted, clearOfText(due));
}

// Each character typed into a field shows as it is typed: the editor's lines laid out again are
// drawn again, not only the first key that replaced the whole value.
TEST_F(FieldCursor, EveryCharacterTypedIsDrawnAsItIsTyped) {
  paint(window, true);
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  paint(window, false);
  LongRect b{};
  GlobalObjectBounds(name, &b);
  LongPoint p[2] = {{b.left, b.top}, {b.right, b.bottom}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
  auto ink = [&] {
    int n = 0;
    for (int y = p[0].y + 1; y < p[1].y - 1; ++y)
      for (int x = p[0].x + 1; x < p[1].x - 1; ++x)
        if (vrplat::uidriver::PixelAt(window, x, y) == RGB(0, 0, 0)) ++n;
    return n;
  };
  std::vector<int> drawn;
  for (char c : std::string("WWW")) {
    FDMkeyEvent(d, 0, c, 0, 0);
    paint(window, false);  // only what the typing invalidated
    drawn.push_back(ink());
  }
  EXPECT_EQ("WWW", editorText(name));
  ASSERT_EQ(3u, drawn.size());
  EXPECT_GT(drawn[0], 0) << "the first character";
  EXPECT_GT(drawn[1], drawn[0]) << "the second character is drawn beside the first";
  EXPECT_GT(drawn[2], drawn[1]) << "and the third";
}

// The pointer left over a field whose editor is open: the form keeps the editor as the object
// under the mouse. Leaving the field closes (destroys) the editor while the pointer stays where
// it is; the idle timer's check whether the mouse has left must find the field under it then,
// and later, with the pointer moved off the form, the field is left.
TEST_F(FieldCursor, ThePointerLeftOverAFieldWhoseEditorClosesStaysWithinTheFieldForTheIdleTimer) {
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  FDMkeyEvent(d, 0, 'Z', 0, 0);
  ASSERT_TRUE(FFhasTextEditor(name));
  UIObject* editor = name->editor;
  ASSERT_TRUE(editor);
  LongRect b{};
  GlobalObjectBounds(name, &b);
  LongPoint at{b.left + 200, (b.top + b.bottom) / 2};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &at, &at, 1);
  POINT screen{at.x, at.y};
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  FormMgr* f = FMrecord(d);
  ASSERT_EQ(editor, f->run.mouseWithinObject) << "the mouse is over the open editor";
  // The focus moves on (the edit is kept in the record); the editor of Name goes.
  ASSERT_EQ(0, KELmoveTo(d, due, 1));
  ASSERT_NE(editor, name->editor);
  EXPECT_EQ(static_cast<UIObject*>(name), f->run.mouseWithinObject) << "the pointer is still over the field";
  FDMidleTick(d);
  EXPECT_TRUE(KELmouseWithin(name)) << "nothing left: the pointer did not move";
  // Off the form: the next tick tells the field it was left.
  RECT client{};
  GetClientRect(window, &client);
  POINT away{client.right + 40, client.bottom + 40};
  ClientToScreen(window, &away);
  SetCursorPos(away.x, away.y);
  FDMidleTick(d);
  EXPECT_FALSE(KELmouseWithin(name));
  EXPECT_EQ(nullptr, f->run.mouseWithinObject);
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// The property pop-up of a field's value: a right click on a table field opens it (after giving
// the field the focus), an undefined field's comes from its editor, computed values have none.
TEST_F(FieldCursor, ARightClickOpensTheValuesPropertyMenuAndComputedValuesHaveNone) {
  paint(window, true);
  vrplat::uidriver::TakeMenuLog();
  LongRect b{};
  GlobalObjectBounds(name, &b);
  LongPoint p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &p, &p, 1);
  SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(static_cast<UIObject*>(name), FMrecord(d)->activeObject) << "the click gave it the focus";
  EXPECT_EQ(1u, vrplat::uidriver::TakeMenuLog().size()) << "the menu opened (and was cancelled)";
  EXPECT_EQ(0, FDMdoAction(d, name, 2577)) << "EditProperties";
  EXPECT_EQ(1u, vrplat::uidriver::TakeMenuLog().size());
  EXPECT_EQ(0u, FMrecord(d)->interactionFlags & 0x80) << "the menu ended";
  EXPECT_EQ(nullptr, FMrecord(d)->menuObject);

  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  UICinsertChild(page, o, 1, nullptr, 0);
  FormField* own = FFfield(o);
  own->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, KELmoveTo(d, own, 1));
  EXPECT_EQ(0, FFinspect(own, nullptr));
  EXPECT_EQ(1u, vrplat::uidriver::TakeMenuLog().size()) << "the editor's menu";
  EXPECT_TRUE(FFhasTextEditor(own));

  FieldBinding today{};
  today.kind = kFBSpecial;
  today.specialCode = kFSToday;
  ASSERT_EQ(0, FFdefineField(own, &today));
  EXPECT_EQ(kFFNoProperties, FFinspect(own, nullptr));
  EXPECT_EQ(0u, vrplat::uidriver::TakeMenuLog().size()) << "no menu for a computed value";
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// Menu commands at a field: the menu update opens an undefined field's editor, a property item
// its editor added reaches the editor, the editing commands need a field that may be edited.
std::vector<std::uint32_t> gEditorCommands;
UIOmenuCommandOp gTextMenuCommand = nullptr;
int recordEditorCommand(UIObject* o, std::uint32_t command, std::uint32_t data) {
  gEditorCommands.push_back(command);
  return gTextMenuCommand(o, command, data);
}

TEST_F(FieldCursor, MenuCommandsReachTheEditorOfTheField) {
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  UICinsertChild(page, o, 1, nullptr, 0);
  FormField* own = FFfield(o);
  own->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, KELmoveTo(d, own, 1));
  ASSERT_FALSE(FFhasTextEditor(own));
  EXPECT_EQ(0, FDMmenuEvent(d, WM_COMMAND, 7462, 0));
  ASSERT_TRUE(FFhasTextEditor(own)) << "the menu update opened the editor";

  UIClassInfo* text = FindUIClassInfo("Text");
  gTextMenuCommand = reinterpret_cast<UIOmenuCommandOp>(text->ops[kSlotMenuCommand]);
  text->ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(recordEditorCommand);
  gEditorCommands.clear();
  HWND desktop = AppGetInfo()->hwndDesktop;
  ASSERT_EQ(0, CTRLpushMenuInfo(desktop));
  const FMmenuInfo forEditor{0, kFMInfoNothing, 0, 0}, forForm{0, kFMInfoValue, 0, 0};
  ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &forEditor));
  ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &forForm));
  FDMmenuEvent(d, WM_COMMAND, 10240, 0);
  FDMmenuEvent(d, WM_COMMAND, 10241, 0);
  CTRLpopMenuInfo(desktop);
  EXPECT_EQ(0, FDMmenuEvent(d, WM_COMMAND, 2000, 0)) << "an undefined field may be edited";
  own->fieldFlags |= kFFReadOnly;
  EXPECT_EQ(33026, FDMmenuEvent(d, WM_COMMAND, 2002, 0)) << "read-only";
  text->ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(gTextMenuCommand);
  EXPECT_EQ((std::vector<std::uint32_t>{10240, 2000}), gEditorCommands) << "the editor's item and the edit command";
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// Cancelling the record drops what was typed into the focused field, which shows the record's
// value again; deleting the record does not write what was typed.
TEST_F(FieldEditor, CancellingOrDeletingTheRecordDropsWhatWasTypedInTheFocusedField) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  for (char c : std::string("Max")) FDMkeyEvent(d, 0, c, 0, 0);
  ASSERT_EQ("Max", editorText(name));
  ASSERT_TRUE(FFisModified(name));
  EXPECT_EQ(0, FDMdoAction(d, nullptr, 3082)) << "DataCancelRecord";
  EXPECT_FALSE(FFisModified(name));
  FFrefreshDisplay(name);
  EXPECT_EQ("Ann", editorText(name)) << "the record's value again";
  EXPECT_EQ("Ann", engineName(1));
  for (char c : std::string("Max")) FDMkeyEvent(d, 0, c, 0, 0);
  ASSERT_EQ("Max", editorText(name));
  EXPECT_EQ(0, FDMdoAction(d, nullptr, 3085)) << "DataDeleteRecord";
  EXPECT_EQ("<none>", engineName(1)) << "deleted";
  EXPECT_EQ("Bob", engineName(2)) << "nothing typed was written";
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// DataDitto: the field takes the same column's value of the previous record, as typed; on the
// first record there is nothing to take.
TEST_F(FieldEditor, DittoTypesThePreviousRecordsValueIntoTheField) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  constexpr int kDataDitto = 3098, kDataNextRecord = 3072;
  EXPECT_EQ(0, FDMdoAction(d, name, kDataDitto)) << "nothing before the first record";
  EXPECT_FALSE(FFisModified(name));
  ASSERT_EQ(0, FDMdoAction(d, nullptr, kDataNextRecord));
  ASSERT_EQ(0, FDMdoAction(d, name, kDataDitto));
  EXPECT_EQ("Ann", editorText(name));
  EXPECT_TRUE(FFisModified(name));
  EXPECT_EQ(0, FDMdoAction(d, nullptr, 3081)) << "DataUnlockRecord posts it";
  EXPECT_EQ("Ann", engineName(2));
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// EditUndoField reads the record again: a change another user made meanwhile shows, and what was
// typed is gone.
TEST_F(FieldEditor, UndoingTheFieldReadsTheRecordAgainFromTheTable) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  FFrefreshDisplay(name);
  ASSERT_TRUE(FFopenEditor(name));
  ASSERT_EQ("Ann", editorText(name));
  // Another cursor of the engine's own changes the record.
  hZqeCur cur = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, (work + "\\ORDERS.DB").c_str(), "", "", "", 0, 0, 0, 0, 0, nullptr, &cur));
  ZqeCursorProps props{};
  ZqeGetCursorProps(cur, &props);
  std::vector<BYTE> rec(props.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(cur, 0, rec.data(), nullptr));
  ASSERT_EQ(ZQE_OK, ZqePutField(cur, 2, rec.data(), const_cast<char*>("Anne")));
  ASSERT_EQ(ZQE_OK, ZqeModifyRecord(cur, rec.data(), 1));
  ZqeCloseCursor(&cur);
  constexpr int kEditUndoField = 2575;
  ASSERT_EQ(0, FDMdoAction(d, name, kEditUndoField));
  FFrefreshDisplay(name);
  EXPECT_EQ("Anne", editorText(name)) << "read again";
  EXPECT_FALSE(FFisModified(name));
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// The text-file actions of a field: copy to a file (a text-object file), cut to a file (the value
// is then deleted), paste from a text-object, RTF or plain file; the user's cancel; a file whose
// record was cut short; a field that may not be edited is asked before any file is chosen.
const char* gChosen = nullptr;
int gAsked = 0;
int chooseFile(HWND, FSINFO* record) {
  ++gAsked;
  if (!gChosen) return 0;
  std::strcpy(record->fileName, gChosen);
  return 1;
}
class FieldTextFiles : public FieldEditor {
 protected:
  void SetUp() override {
    FieldEditor::SetUp();
    FSsetSelectSeam(chooseFile);
    gAsked = 0;
    for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  }
  void TearDown() override {
    FSsetSelectSeam(nullptr);
    gChosen = nullptr;
    FieldEditor::TearDown();
  }
  std::string dosName(const char* file) { return work + "\\" + file; }
  std::string bytes(const char* file) {
    std::ifstream in(hostRoot + "/work/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void put(const char* file, const std::string& text) {
    std::ofstream(hostRoot + "/work/" + file, std::ios::binary) << text;
  }
  int act(int action, const std::string& file) {
    gChosen = file.c_str();
    const int rc = FDMdoAction(d, name, action);
    gChosen = nullptr;
    return rc;
  }
  static constexpr int kCutToFile = 2578, kCopyToFile = 2579, kPasteFromFile = 2580;
};

TEST_F(FieldTextFiles, AValueIsCopiedCutAndPastedThroughTextObjectRtfAndPlainFiles) {
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  const std::string copy = dosName("copy.vtx");
  ASSERT_EQ(0, act(kCopyToFile, copy));
  EXPECT_EQ("Ann", editorText(name)) << "a copy leaves the value";
  // The file: the 64-byte header and one long record that closes the file.
  const std::string file = bytes("copy.vtx");
  ASSERT_GT(file.size(), 70u);
  EXPECT_EQ(std::string("Kaldorn Standard File") + std::string(11, '\0'), file.substr(0, 32));
  auto word = [&](std::size_t at) { return unsigned(std::uint8_t(file[at])) | unsigned(std::uint8_t(file[at + 1])) << 8; };
  EXPECT_EQ(0xFE81u, word(32));
  EXPECT_EQ(1u, word(42));
  EXPECT_EQ(64u, word(44));
  EXPECT_EQ(24u, word(48));
  EXPECT_EQ(0xFE82u, word(64));
  EXPECT_EQ(file.size() - 64, ((word(66) & 0x7FFF) << 16 | word(68))) << "the record's length is patched in";
  EXPECT_NE(std::string::npos, file.find("Ann", 70));

  // Cut: the same file, then the value is gone, as deleted by the user.
  ASSERT_EQ(0, act(kCutToFile, dosName("cut.vtx")));
  EXPECT_EQ("", editorText(name));
  EXPECT_TRUE(FFisModified(name));
  EXPECT_EQ(file, bytes("cut.vtx"));

  // Paste: each kind of file replaces the whole value.
  put("plain.txt", "Zoe");
  put("rich.rtf", "{\\rtf1\\ansi Bea}");
  const struct {
    const char* file;
    const char* shown;
  } cases[] = {{"plain.txt", "Zoe"}, {"copy.vtx", "Ann"}, {"rich.rtf", "Bea"}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, act(kPasteFromFile, dosName(c.file))) << c.file;
    EXPECT_EQ(c.shown, editorText(name)) << c.file;
    EXPECT_TRUE(FFisModified(name)) << c.file;
  }
  // The pasted value posts to the table.
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3081));
  EXPECT_EQ("Bea", engineName(1));
}

TEST_F(FieldTextFiles, ACancelTouchesNothingAndABrokenFileIsRefusedWithTheValueKept) {
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  // Cancelled: no file, no error, the value stays.
  EXPECT_EQ(0, FDMdoAction(d, name, kCutToFile));
  EXPECT_EQ(0, FDMdoAction(d, name, kPasteFromFile));
  EXPECT_EQ(2, gAsked);
  EXPECT_EQ("Ann", editorText(name));
  EXPECT_EQ(0, ExistErrorStack(app));
  // A text-object file cut short after its record's head, and one whose record was never closed.
  ASSERT_EQ(0, act(kCopyToFile, dosName("whole.vtx")));
  const std::string whole = bytes("whole.vtx");
  std::string unclosed = whole;
  unclosed[66] = 0, unclosed[67] = char(0x80), unclosed[68] = unclosed[69] = 0;  // as opened
  put("short.vtx", whole.substr(0, whole.size() - 2));
  put("unclosed.vtx", unclosed);
  for (const char* broken : {"short.vtx", "unclosed.vtx"}) {
    ClearErrorStack(app);
    EXPECT_EQ(BIOERR_RECLEN, act(kPasteFromFile, dosName(broken))) << broken;
    EXPECT_EQ("Ann", editorText(name)) << broken;
  }
  // A file that cannot be written is reported, and a cut then deletes nothing.
  ClearErrorStack(app);
  EXPECT_EQ(BIOERR_WRITE, act(kCutToFile, dosName("missing\\folder\\x.vtx")));
  EXPECT_EQ("Ann", editorText(name));
}

TEST_F(FieldTextFiles, AFieldThatMayNotBeEditedRefusesCutAndPasteBeforeAnyFileIsChosenButCopies) {
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  link()->linkOptions |= TLO_READ_ONLY;
  EXPECT_NE(0, act(kCutToFile, dosName("cut.vtx")));
  EXPECT_NE(0, act(kPasteFromFile, dosName("copy.vtx")));
  EXPECT_EQ(0, gAsked) << "the permission is asked first";
  EXPECT_EQ(0, act(kCopyToFile, dosName("copy.vtx")));
  EXPECT_EQ(1, gAsked);
  EXPECT_EQ("Ann", editorText(name));
  link()->linkOptions &= ~DWORD(TLO_READ_ONLY);
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// Leaving a field reads its record again: a record another user deleted meanwhile keeps the focus
// with the engine's error and marks the link for a later check; while the link's refresh is
// already posted nothing is read, and a move without checks leaves at once.
TEST_F(FieldEditor, LeavingAFieldReadsItsRecordAgainAndARecordDeletedMeanwhileKeepsTheFocus) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  // Another cursor of the engine's own deletes the record shown.
  hZqeCur cur = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, (work + "\\ORDERS.DB").c_str(), "", "", "", 0, 0, 0, 0, 0, nullptr, &cur));
  ZqeCursorProps props{};
  ZqeGetCursorProps(cur, &props);
  std::vector<BYTE> rec(props.recBufSize);
  ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(cur, 0, rec.data(), nullptr));
  ASSERT_EQ(ZQE_OK, ZqeDeleteRecord(cur, rec.data()));
  ZqeCloseCursor(&cur);
  // The refresh already posted: nothing is read, the focus moves.
  link()->openState |= TLS_RECORDS_PENDING;
  EXPECT_EQ(0, FFresyncRecord(name, 0));
  EXPECT_FALSE(link()->openState & TLS_SYNC_FAILED);
  link()->openState &= ~DWORD(TLS_RECORDS_PENDING);
  // Read again: the engine's answer refuses the move.
  EXPECT_EQ(ZQE_DELETED, KELmoveTo(d, due, 1));
  EXPECT_EQ(static_cast<UIObject*>(name), FMrecord(d)->activeObject) << "the focus stays";
  EXPECT_TRUE(link()->openState & TLS_SYNC_FAILED) << "marked for a later check";
  // Once resynchronised the move goes through; a move without checks needs no reading.
  EXPECT_EQ(0, KELmoveTo(d, due, 1));
  EXPECT_EQ(0, KELmoveTo(d, name, 5));
  EXPECT_EQ(0, KELmoveTo(d, due, 5));
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// The object menu of a field in a running form: Filter for a column that is not a BLOB and Spell
// Checker for a text column come before the editing items, each with its text; the page,
// explorer and toolbar items are left out. The checker is offered only while the field's text is
// edited in field view and a dictionary is installed.
struct FieldMenuItem {
  UINT command;  // 0 for a separator
  std::string text;
  bool greyed;
  bool operator==(const FieldMenuItem& o) const { return command == o.command && text == o.text && greyed == o.greyed; }
  friend void PrintTo(const FieldMenuItem& i, std::ostream* os) {
    *os << i.command << " \"" << i.text << "\"" << (i.greyed ? " greyed" : "");
  }
};
TEST_F(FieldEditor, ARunningFieldsObjectMenuOffersFilterAndSpellCheckingWithoutTheDesignItems) {
  auto items = [&](FormField* f) {
    FMmenuRequest r{};
    r.window = d->window;
    std::vector<FieldMenuItem> out;
    auto step = [&](int n) { return UIop<UIOpropertyMenuOp>(f, kSlotPropertyMenu)(f, n, &r); };
    EXPECT_EQ(0, step(0));
    EXPECT_EQ(0, step(1));
    for (int i = 0; r.menu && i < GetMenuItemCount(r.menu); ++i) {
      char text[64] = {};
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STATE | MIIM_STRING;
      info.dwTypeData = text;
      info.cch = sizeof text;
      GetMenuItemInfoA(r.menu, UINT(i), TRUE, &info);
      if (info.hSubMenu) continue;
      if (info.fType & MFT_SEPARATOR)
        out.push_back({0, "", false});
      else
        out.push_back({info.wID, text, (info.fState & MFS_GRAYED) != 0});
    }
    step(5);
    return out;
  };
  auto commandsOf = [](const std::vector<FieldMenuItem>& all) {
    std::vector<UINT> ids;
    for (const FieldMenuItem& i : all) ids.push_back(i.command);
    return ids;
  };
  const std::vector<UINT> editing{0, 30651, 30652, 30653};
  const bool dictionary = IsSpellCheckerAvailable() != 0;
  struct Case {
    const char* what;
    FormField* field;
    std::uint32_t runState;  // added to the form's while the menu is built
    std::vector<FieldMenuItem> lead;  // the items before the editing items
  };
  const Case cases[] = {
      {"a text field", name, 0, {{7470, "Filter...", false}, {30766, "Spell Chec&ker...", true}}},
      {"a text field edited in field view", name, kFMRunMemoView | kFMRunEditing,
       {{7470, "Filter...", false}, {30766, "Spell Chec&ker...", !dictionary}}},
      {"a date field", due, 0, {{7470, "Filter...", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t before = FMrecord(d)->runState;
    FMrecord(d)->runState |= c.runState;
    const std::vector<FieldMenuItem> all = items(c.field);
    FMrecord(d)->runState = before;
    const std::size_t tail = c.lead.size() + editing.size();
    ASSERT_GE(all.size(), tail);
    const std::vector<FieldMenuItem> lead(all.end() - std::ptrdiff_t(tail), all.end() - std::ptrdiff_t(editing.size()));
    EXPECT_EQ(c.lead, lead);
    const std::vector<UINT> ids = commandsOf(all);
    EXPECT_EQ(editing, std::vector<UINT>(ids.end() - std::ptrdiff_t(editing.size()), ids.end()));
    for (const FieldMenuItem& i : all)
      if (i.command) EXPECT_NE("", i.text) << "item " << i.command << " has a text";
    for (UINT left : {7225u, 7213u, 7342u}) EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), left)) << left;
  }
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// Entering field view after untranslatable characters were typed warns on the status line and
// holds it there; a list display's List carries the field's modified mark both ways.
class ShownFieldEditor : public FieldEditor {
 protected:
  void SetUp() override {
    shownWidth = 500;
    shownHeight = 400;
    FieldEditor::SetUp();
  }
};
TEST_F(ShownFieldEditor, FieldViewWarnsOfUntranslatableCharactersAndTheListCarriesTheModifiedMark) {
  name->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  FFopenEditor(name);
  ASSERT_TRUE(FFhasTextEditor(name));
  FFsetFormFieldView(name, 0);
  name->editorFlags |= kFEBadChars;
  desk->clearLog();
  FFsetFormFieldView(name, 1);
  std::vector<std::string> shown;
  for (const auto& m : desk->take(WM_SETSTATUS)) shown.push_back(std::to_string(m.wParam >> 8) + ":" + m.text);
  EXPECT_EQ(std::vector<std::string>{"0:Warning: Untranslatable characters in field will be lost when posted."}, shown);
  EXPECT_TRUE(FMrecord(d)->run.deferFlags & kFDMStatusHeld) << "the record status does not overwrite it";
  FDMclearErrors(d);
  EXPECT_FALSE(FMrecord(d)->run.deferFlags & kFDMStatusHeld);
  // Without such characters nothing is shown.
  FFsetFormFieldView(name, 0);
  name->editorFlags &= ~kFEBadChars;
  desk->clearLog();
  FFsetFormFieldView(name, 1);
  for (const auto& m : desk->take(WM_SETSTATUS)) EXPECT_EQ(std::string::npos, m.text.find("Untranslatable"));

  FormField* listed = field(2, 1200);
  ASSERT_EQ(0, FFsetDisplayType(listed, kFDList));
  auto* list = static_cast<FormList*>(static_cast<FormObj*>(FFlistOf(listed)));
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(static_cast<UIObject*>(list), listed->linked);
  FFsetModified(listed, 0);
  EXPECT_EQ(0, FFisModified(listed));
  list->partState |= kFPModified;
  EXPECT_EQ(1, FFisModified(listed)) << "the List's mark is the field's";
  EXPECT_TRUE(listed->state & kFFStateModified);
  FFsetModified(listed, 0);
  EXPECT_FALSE(list->partState & kFPModified) << "cleared with the field's";
  FFsetModified(listed, 1);
  EXPECT_TRUE(list->partState & kFPModified);
}

// A number column without a picture of its own takes the format service's picture for its type
// while the field shows it in the type's default format: letters are refused in integers and
// numbers, a minus in unsigned numbers; money and text columns take what is typed.
class NumberColumns : public runningform::RunningForm {
 protected:
  void makeTable() override {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                                 testsupport::ZqeField("Amount", ZQE_FLD_NUMBER),
                                                 testsupport::ZqeField("Price", ZQE_FLD_NUMBER, 0, ZQE_SUB_MONEY),
                                                 testsupport::ZqeField("Units", ZQE_FLD_USHORT)},
                                                {{"", {1}}}, {{"1", "Ann", "2.5", "3", "4"}}));
  }
};

TEST_F(NumberColumns, TypedKeysFollowThePictureOfTheColumnsType) {
  struct Case {
    std::uint16_t column;
    char key;
    bool refused;
  };
  const Case cases[] = {{1, 'x', true},  {1, '7', false}, {1, '-', false}, {3, 'x', true},  {3, '.', false},
                        {4, 'x', false}, {5, '-', true},  {5, '7', false}, {2, 'x', false}};
  ASSERT_EQ(0, FDMbeginEdit(d));
  std::int32_t top = 0;
  for (const Case& c : cases) {
    FormField* f = field(c.column, top += 500);
    f->modeBits |= kFDMAcceptsFocus;
    ASSERT_EQ(0, KELmoveTo(d, f, 1)) << c.column;
    kelKeyEvent e{};
    e.methodId = kEvKeyChar;
    e.target = UIOhandle(f);
    e.charCode = c.key;
    EXPECT_EQ(c.refused ? 33912 : 0, KELkeyEdit(f, &e)) << "column " << c.column << " key " << c.key;
    // What was typed is dropped before the next field takes the focus.
    FDMdoAction(d, f, 2575);
  }
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// An undefined field that holds a picture takes a text as its own value with the text editor.
TEST_F(FieldEditor, AnUndefinedFieldHoldingAPictureTakesATextWithTheTextEditor) {
  UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  UICinsertChild(page, o, 1, nullptr, 0);
  LongRect r{0, 1200, 2880, 1600};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, o, &r);
  FormField* loose = FFfield(o);
  loose->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, KELmoveTo(d, loose, 1));
  // A picture of 2 by 2 dots.
  std::vector<BYTE> packed(40 + 8 * 2, 0x40);
  BITMAPINFOHEADER head{};
  head.biSize = 40, head.biWidth = 2, head.biHeight = 2, head.biPlanes = 1, head.biBitCount = 24;
  std::memcpy(packed.data(), &head, 40);
  BitmapRec* dots = Bitmap_new();
  ASSERT_NE(0, Bitmap_fromPacked(dots, packed.data(), packed.size()));
  ValueProp picture{};
  NewValueProp(&picture);
  picture.type = kVTGraphic;
  VPset(&picture, dots);
  picture.flags = kVPOwns | kVPShared;
  ASSERT_EQ(0, UIOputProperty(loose, 88, &picture));
  FreeValueProp(&picture);
  ASSERT_EQ(kFDGraphic, FFrealDisplayType(loose));

  ValueProp text{};
  NewValueProp(&text);
  text.type = kVTText;
  VPset(&text, strdup("plain"));
  text.flags = kVPOwns;
  ASSERT_EQ(0, UIOputProperty(loose, 88, &text));
  FreeValueProp(&text);
  EXPECT_FALSE(loose->editorFlags & kFEGraphicEditor);
  EXPECT_TRUE(FFhasTextEditor(loose));
  EXPECT_EQ(kFDEdit, FFrealDisplayType(loose));
  EXPECT_EQ(kVTText, loose->binding.value.type) << "the text is the field's own value now";
  EXPECT_EQ("plain", editorText(loose));
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// A frame of rows over the orders, its fields made by the frame's layout builder.
class RowEditor : public runningform::RunningForm {
 protected:
  void makeTable() override {
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "ORDERS.DB",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}, {{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}, {"4", "Di"}}));
  }
};

// A refresh of the table keeps what is being typed into a field of a row: the text, its caret
// and the modified mark come back in the field that has the focus afterwards.
TEST_F(RowEditor, ARefreshKeepsWhatIsTypedIntoAFieldOfARow) {
  UIObject* t = CreateObjectOfClass(0, FindUIClassInfo("TableFrame"));
  UICinsertChild(page, t, 1, nullptr, 0);
  LongRect r{300, 300, 6300, 1800};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, t, &r);
  const std::string table = work + "\\ORDERS.DB";
  ASSERT_EQ(0, UIOputProperty(t, 134, const_cast<char*>(table.c_str())));
  FormRecord* row = static_cast<FormTable*>(t)->rowRecord;
  ASSERT_NE(nullptr, row);
  ASSERT_NE(nullptr, row->nextCopy) << "the rows of the running form";
  UIObject* first = nullptr;
  for (UIObject* c = row->first; c && !first; c = c->next)
    if (FFisField(c) && FFfield(c)->binding.fieldNumber == 2) first = c;
  ASSERT_NE(nullptr, first);
  FormField* name = FFfield(FRobjectInRecord(first, 1));
  ASSERT_NE(nullptr, name);
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FFcanEdit(name, 0));
  KELeditSelect(name, 1, 0);
  for (char c : std::string("Carla")) {
    kelKeyEvent e{};
    e.methodId = kEvKeyChar;
    e.target = UIOhandle(name);
    e.charCode = c;
    ASSERT_EQ(0, KELkeyEdit(name, &e));
  }
  std::int32_t caret = 3;
  ASSERT_EQ(0, UIOputProperty(name->editor, 155, &caret));
  ASSERT_EQ(0, UIOputProperty(name->editor, 154, &caret));
  ASSERT_EQ(0, FDMdoAction(d, name, 3104)) << "DataRefresh";
  FormField* now = FFfield(FMfocusField(d));
  ASSERT_NE(nullptr, now);
  EXPECT_EQ(FRobjectInRecord(first, 1), static_cast<UIObject*>(now)) << "the same field of the same row";
  ASSERT_TRUE(FFhasTextEditor(now));
  EXPECT_EQ("Carla", all(&static_cast<TEXTOBJ*>(static_cast<FormObj*>(now->editor))->store));
  std::int32_t cursor = -1;
  ASSERT_EQ(0, UIOgetProperty(now->editor, 154, &cursor));
  EXPECT_EQ(3, cursor);
  EXPECT_EQ(1, FFisModified(now));
}
}  // namespace fieldeditor_test


namespace fieldeditor_test {
// A number field shows its value at the side its alignment names: before it is edited, while
// its editor is open, and after the record is posted, with the editor still open and after the
// focus left.
class NumberFieldShown : public FieldCursor {
 protected:
  void SetUp() override {
    FieldCursor::SetUp();
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Field"));
    UICinsertChild(page, o, 1, nullptr, 0);
    LongRect r{0, 1200, 2880, 1600};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, o, &r);
    id = FFfield(o);
    id->formFlags &= ~kFOSizeToFit;
    ASSERT_EQ(0, FFsetDisplayType(id, kFDEdit));
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link();
    b.fieldNumber = 1;
    b.valueType = kFTLong;
    ASSERT_EQ(0, FFdefineField(id, &b));
    id->modeBits |= kFDMAcceptsFocus;
  }
  // The first and the last column of the field's box that hold ink of the text, in pixels from
  // the box's left and right edge.
  std::pair<int, int> inkFromEdges(FormField* f) {
    LongRect b{};
    GlobalObjectBounds(f, &b);
    LongPoint p[2] = {{b.left, b.top}, {b.right, b.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    int first = -1, last = -1;
    for (int x = p[0].x + 2; x < p[1].x - 2; ++x)
      for (int y = p[0].y + 2; y < p[1].y - 2; ++y)
        if (vrplat::uidriver::PixelAt(window, x, y) == RGB(0, 0, 0)) {
          if (first < 0) first = x;
          last = x;
        }
    if (first < 0) return {-1, -1};
    return {first - p[0].x, p[1].x - last};
  }
  FormField* id = nullptr;
};

TEST_F(NumberFieldShown, TheValueStaysRightAlignedThroughTheEditAndThePost) {
  ASSERT_EQ(2, id->alignment) << "a number field is right-aligned";
  paint(window, true);
  const auto before = inkFromEdges(id);
  ASSERT_GE(before.first, 0) << "the value is drawn";
  EXPECT_LT(before.second, before.first) << "nearer the right edge than the left";
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, id, 1));
  for (char c : std::string("42")) FDMkeyEvent(d, 0, c, 0, 0);
  paint(window, true);
  EXPECT_EQ("42", editorText(id));
  struct Step {
    const char* when;
    std::pair<int, int> ink;
  };
  std::vector<Step> steps;
  steps.push_back({"while edited", inkFromEdges(id)});
  ASSERT_EQ(0, FDMpostRecord(d, link(), 0));
  paint(window, true);
  steps.push_back({"posted", inkFromEdges(id)});
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  paint(window, true);
  steps.push_back({"left", inkFromEdges(id)});
  for (const Step& s : steps) {
    ASSERT_GE(s.ink.first, 0) << s.when;
    EXPECT_LT(s.ink.second, s.ink.first) << s.when;
    EXPECT_NEAR(before.second, s.ink.second, 3) << s.when << ": the text ends where it ended before the edit";
  }
}

// The caret of the right-aligned field stands where its text ends, at the field's right side,
// while the value is typed and after a key the field refuses.
TEST_F(NumberFieldShown, TheCaretStandsAtTheEndOfTheRightAlignedText) {
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, id, 1));
  LongRect b{};
  GlobalObjectBounds(id, &b);
  LongPoint p[2] = {{b.left, b.top}, {b.right, b.bottom}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
  for (const char* typed : {"42", "x"}) {
    for (const char* c = typed; *c; ++c) FDMkeyEvent(d, 0, *c, 0, 0);
    paint(window, true);
    EXPECT_EQ("42", editorText(id)) << typed;
    POINT caret{-1, -1};
    ASSERT_TRUE(GetCaretPos(&caret)) << typed;
    const auto ink = inkFromEdges(id);
    EXPECT_GT(caret.x, p[1].x - 12) << typed << ": the caret at the right side (box " << p[0].x << ".." << p[1].x << ")";
    EXPECT_LE(caret.x, p[1].x) << typed;
    EXPECT_NEAR(p[1].x - ink.second, caret.x, 4) << typed << ": next to the text's last ink";
  }
}
}  // namespace fieldeditor_test
