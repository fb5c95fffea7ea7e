// The Text object as the in-place editor of fields in a running form over a real table: the
// fill-in of a space in a date field, typed values committed and posted to the table, a commit
// the table refuses, and the editing state a field keeps over a refresh of its record.
#include "coresvc/fmtcat.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmttyped.h"
#include "kelrun/ui/events.h"
#include "runningform.h"

namespace fieldeditor_test {
using namespace textfixture;

class FieldEditor : public runningform::RunningForm {
 protected:
  void SetUp() override {
    RunningForm::SetUp();
    name = field(2, 0);
    due = field(3, 600);
  }
  void activate(FormField* f) { FMrecord(d)->activeObject = f; }
  int type(FormField* f, int character, std::uint32_t state = 0) {
    kelKeyEvent e{};
    e.methodId = kEvKeyChar;
    e.target = UIOhandle(f);
    e.charCode = character;
    e.keyState = state;
    return KELkeyEdit(f, &e);
  }
  std::string editorText(FormField* f) {
    if (!f->editor) return "<no editor>";
    return all(&static_cast<TEXTOBJ*>(static_cast<FormObj*>(f->editor))->store);
  }
  // The Name of the record with the Id, read through a cursor of the engine's own.
  std::string engineName(LONG id) {
    hZqeCur cur = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, (work + "\\ORDERS.DB").c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur));
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    std::string found = "<none>";
    while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG v = 0;
      WORD blank = 0;
      ZqeGetField(cur, 1, rec.data(), &v, &blank);
      char text[64] = {};
      if (v == id) ZqeGetField(cur, 2, rec.data(), text, &blank), found = text;
    }
    ZqeCloseCursor(&cur);
    return found;
  }
  FormField* name = nullptr;
  FormField* due = nullptr;
};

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
