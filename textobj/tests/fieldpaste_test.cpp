// Text pasted into a running form's fields, and the edit actions in field view and outside it.
#include <cstring>

#include "fieldeditorfixture.h"

namespace fieldeditor_test {
// A text pasted from the clipboard into a field of a table: it replaces the selection when the
// result fits in the field, and is refused whole, with the field's text kept and the text
// object's message on the error stack, when it does not.
class FieldPaste : public FieldEditor {
 protected:
  static void clip(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
  }
  // The text pasted with the form's Paste command; its errors stay on the stack to be read.
  int paste(const std::string& text) {
    clip(text);
    ClearErrorStack(app);
    FMopenErrors(d);
    return FDMpasteIntoObject(d);
  }
  void closeErrors() {
    ClearErrorStack(app);
    FMcloseErrors(d);
  }
};

TEST_F(FieldPaste, ATextTooLongForTheFieldIsRefusedWholeAndTheFieldKeepsItsText) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  ASSERT_EQ(0, FFcanEdit(name, 0));
  ASSERT_TRUE(FFhasTextEditor(name));
  constexpr int kEnterFieldView = 2583;
  ASSERT_EQ(0, FDMdoAction(d, name, kEnterFieldView));
  RichTextStore* s = &static_cast<TEXTOBJ*>(static_cast<FormObj*>(name->editor))->store;
  // The field holds 20 characters; "Ann" with its middle "n" selected leaves room for 18.
  struct Case {
    const char* pasted;
    int rc;
    const char* after;
  };
  const std::string fits(18, 'x'), over(19, 'y');
  for (const Case& c : {Case{over.c_str(), kTxtCharLimit, "Ann"},
                        Case{"A text far longer than any name the field can hold", kTxtCharLimit, "Ann"},
                        Case{fits.c_str(), 0, "Axxxxxxxxxxxxxxxxxxn"}}) {
    esMoveCaretTo(s, 0, 1);
    esMoveCaretTo(s, 1, 2);
    EXPECT_EQ(c.rc, paste(c.pasted)) << c.pasted;
    EXPECT_EQ(c.after, editorText(name)) << c.pasted;
    if (c.rc) {
      // Nothing changed: the selection stands where it stood.
      EXPECT_EQ(1, std::min(esAnchorPos(s), esCaretPos(s))) << c.pasted;
      EXPECT_EQ(2, std::max(esAnchorPos(s), esCaretPos(s))) << c.pasted;
      DWORD code = 0;
      LONG isError = 0, native = 0;
      LPSTR text = nullptr;
      EXPECT_EQ(1, app->errorStack.count) << c.pasted;
      GetErrorStack(app, 0, &code, &isError, &text, &native);
      EXPECT_EQ(DWORD(kTxtCharLimit), code);
      LPSTR message = ErrorToString(app, code);
      EXPECT_STREQ("Character limit in field exeeded.", message ? message : "");
      if (message) fastfree(message);
    } else {
      EXPECT_EQ(19, esCaretPos(s)) << "after the pasted text";
      EXPECT_EQ(0, app->errorStack.count);
    }
    closeErrors();
  }
  // The whole value selected: a text of exactly the field's size replaces it.
  const std::string whole(20, 'z');
  esMoveCaretTo(s, 0, 0);
  esMoveCaretTo(s, 1, esTextSize(s));
  EXPECT_EQ(0, paste(whole));
  closeErrors();
  EXPECT_EQ(whole, editorText(name));
  EXPECT_EQ(1, FFisModified(name)) << "the paste changed the value";
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// The form's Paste action on a field in field view, as the user gives it (Ctrl+V), the first
// change of the record: the record is locked and read again, and the text still goes in at the
// caret, or in place of the selection only. Letters pasted into a number field are refused as a
// typed letter is, with "Invalid character(s) in this field.", the text, caret and selection kept.
TEST_F(FieldPaste, ThePasteActionInFieldViewKeepsTheCaretAndANumberFieldRefusesLetters) {
  FormField* id = field(1, 1200);
  for (FormField* f : {name, id}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  constexpr int kEnterFieldView = 2583, kExitFieldView = 2584, kPaste = 2573, kCancelRecord = 3082;
  auto pasteAction = [&](FormField* f, const std::string& text) {
    clip(text);
    ClearErrorStack(app);
    FMopenErrors(d);
    return FDMdoAction(d, f, kPaste);
  };
  auto store = [](FormField* f) { return &static_cast<TEXTOBJ*>(static_cast<FormObj*>(f->editor))->store; };
  struct Place {
    int anchor, caret;
    const char* after;
  };
  for (const Place& p : {Place{2, 2, "AnXYn"}, Place{0, 1, "XYnn"}}) {
    ASSERT_EQ(0, KELmoveTo(d, name, 1));
    ASSERT_EQ(0, FDMdoAction(d, name, kExitFieldView));
    ASSERT_EQ(0, FDMdoAction(d, name, kEnterFieldView));
    ASSERT_TRUE(FFhasTextEditor(name));
    esMoveCaretTo(store(name), 0, p.anchor);
    esMoveCaretTo(store(name), 1, p.caret);
    EXPECT_EQ(0, pasteAction(name, "XY")) << p.after;
    EXPECT_EQ(p.after, editorText(name));
    EXPECT_EQ(0, app->errorStack.count);
    closeErrors();
    // Undone: the record is unlocked, and the next paste is its first change again.
    ASSERT_EQ(0, FDMdoAction(d, nullptr, kCancelRecord));
    FFrefreshDisplay(name);
    ASSERT_EQ("Ann", editorText(name));
  }

  ASSERT_EQ(0, KELmoveTo(d, id, 1));
  ASSERT_EQ(0, FDMdoAction(d, id, kEnterFieldView));
  ASSERT_TRUE(FFhasTextEditor(id));
  const std::string before = editorText(id);
  ASSERT_EQ("1", before);
  struct Case {
    const char* pasted;
    int rc;
    const char* after;
  };
  for (const Case& c : {Case{"2x", kFFBadChars, "1"}, Case{"abc", kFFBadChars, "1"}, Case{"25", 0, "125"}}) {
    RichTextStore* s = store(id);
    esMoveCaretTo(s, 0, 1);
    EXPECT_EQ(c.rc, pasteAction(id, c.pasted)) << c.pasted;
    EXPECT_EQ(c.after, editorText(id)) << c.pasted;
    if (c.rc) {
      EXPECT_EQ(1, esCaretPos(store(id))) << "the caret stands where it stood: " << c.pasted;
      ASSERT_EQ(1, app->errorStack.count) << c.pasted;
      DWORD code = 0;
      LONG isError = 0, native = 0;
      LPSTR text = nullptr;
      GetErrorStack(app, 0, &code, &isError, &text, &native);
      EXPECT_EQ(DWORD(kFFBadChars), code) << c.pasted;
    }
    closeErrors();
  }
}
}  // namespace fieldeditor_test

namespace fieldeditor_test {
// The field's edit actions in field view change the value where the caret and the selection
// stand; a field showing its value takes them on the whole of it. A letter typed after a
// Backspace in field view goes in where the caret stands, and the record posts with it.
class FieldViewEdits : public FieldPaste {
 protected:
  static std::string clipped() {
    std::string text = "<none>";
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }
  RichTextStore* store() { return &static_cast<TEXTOBJ*>(static_cast<FormObj*>(name->editor))->store; }
  bool formInFieldView() { return FMrecord(d)->runState & kFMRunFieldView; }
  // The focus on Name, in field view with the anchor and caret given, or showing its value.
  void focus(bool fieldView, int anchor, int caret) {
    ASSERT_EQ(0, KELmoveTo(d, name, 1));
    ASSERT_EQ(0, FDMdoAction(d, name, kExitFieldView));
    if (!fieldView) return;
    ASSERT_EQ(0, FDMdoAction(d, name, kEnterFieldView));
    ASSERT_TRUE(FFhasTextEditor(name));
    esMoveCaretTo(store(), 0, anchor);
    esMoveCaretTo(store(), 1, caret);
  }
  // What was typed is dropped: the record is unlocked and shows "Ann" again.
  void cancel() {
    ASSERT_EQ(0, FDMdoAction(d, nullptr, kCancelRecord));
    FFrefreshDisplay(name);
    ASSERT_EQ("Ann", editorText(name));
  }
  static constexpr int kEnterFieldView = 2583, kExitFieldView = 2584, kEnterPersist = 2591, kExitPersist = 2592,
                       kCancelRecord = 3082, kPostRecord = 3094, kUndoField = 2575, kMoveEndLine = 2055;
};

TEST_F(FieldViewEdits, EditActionsKeepTheCaretInFieldViewAndTakeTheWholeValueOutsideIt) {
  for (FormField* f : {name, due}) f->modeBits |= kFDMAcceptsFocus;
  ASSERT_EQ(0, FDMbeginEdit(d));
  constexpr int kDeleteLeft = 2560, kDeleteRight = 2561, kDeleteSelection = 2568, kCut = 2569, kCopy = 2570;
  struct Case {
    bool fieldView;
    int action, anchor, caret;
    const char* after;
    int caretAfter;       // -1: not asked
    const char* clipped;  // nullptr: the clipboard is not touched
  };
  const Case cases[] = {
      {true, kDeleteLeft, 3, 3, "An", 2, nullptr},
      {true, kDeleteLeft, 1, 1, "nn", 0, nullptr},
      {true, kDeleteRight, 0, 0, "nn", 0, nullptr},
      {true, kDeleteSelection, 1, 2, "An", 1, nullptr},
      {true, kCut, 0, 2, "n", 0, "An"},
      {true, kCopy, 1, 3, "Ann", 3, "nn"},
      {false, kDeleteLeft, 0, 0, "", -1, nullptr},
      {false, kDeleteRight, 0, 0, "", -1, nullptr},
      {false, kDeleteSelection, 0, 0, "", -1, nullptr},
      {false, kCut, 0, 0, "", -1, "Ann"},
      {false, kCopy, 0, 0, "Ann", -1, "Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fieldView ? "field view, " : "whole value, ") << c.action << " at "
                                    << c.anchor << ".." << c.caret);
    clip("<before>");
    focus(c.fieldView, c.anchor, c.caret);
    EXPECT_EQ(0, FDMdoAction(d, name, c.action));
    EXPECT_EQ(c.after, editorText(name));
    EXPECT_EQ(c.fieldView, formInFieldView()) << "the action does not switch the form's view";
    if (c.caretAfter >= 0) EXPECT_EQ(c.caretAfter, esCaretPos(store()));
    EXPECT_EQ(c.clipped ? c.clipped : "<before>", clipped());
    closeErrors();
    cancel();
  }

  // End, Backspace and a typed letter in field view; and in persistent field view, which a record
  // post does not end.
  for (const int persist : {0, 1}) {
    SCOPED_TRACE(persist ? "persistent field view" : "field view");
    focus(true, 0, 0);
    if (persist) ASSERT_EQ(0, FDMdoAction(d, name, kEnterPersist));
    ASSERT_EQ(0, FDMdoAction(d, name, kMoveEndLine));
    ASSERT_EQ(0, FDMdoAction(d, name, kDeleteLeft));
    FDMkeyEvent(d, 0, persist ? 'y' : 'x', 0, 0);
    EXPECT_EQ(persist ? "Any" : "Anx", editorText(name));
    EXPECT_EQ(3, esCaretPos(store()));
    ASSERT_EQ(0, FDMdoAction(d, nullptr, kPostRecord));
    EXPECT_EQ(persist ? "Any" : "Anx", engineName(1));
    EXPECT_EQ(bool(persist), formInFieldView());
    if (persist) ASSERT_EQ(0, FDMdoAction(d, name, kExitPersist));
    EXPECT_FALSE(formInFieldView());
  }
  ASSERT_EQ(0, KELmoveTo(d, name, 1));
  FFrefreshDisplay(name);
  ASSERT_EQ("Any", editorText(name));
  // Outside field view the letter after a Backspace is the whole value.
  focus(false, 0, 0);
  ASSERT_EQ(0, FDMdoAction(d, name, kDeleteLeft));
  FDMkeyEvent(d, 0, 'z', 0, 0);
  EXPECT_EQ("z", editorText(name));
  ASSERT_EQ(0, FDMdoAction(d, nullptr, kCancelRecord));
  FFrefreshDisplay(name);
  ASSERT_EQ("Any", editorText(name));

  // Undoing the field in field view gives the record's value back and ends field view, so that
  // the next deletion takes the whole value.
  focus(true, 3, 3);
  ASSERT_EQ(0, FDMdoAction(d, name, kDeleteLeft));
  ASSERT_EQ("An", editorText(name));
  ASSERT_EQ(0, FDMdoAction(d, name, kUndoField));
  FFrefreshDisplay(name);
  EXPECT_EQ("Any", editorText(name));
  EXPECT_FALSE(formInFieldView());
  EXPECT_TRUE(name->editorFlags & kFEWholeValue);
  EXPECT_FALSE(FFisModified(name));
  ASSERT_EQ(0, FDMdoAction(d, name, kDeleteLeft));
  EXPECT_EQ("", editorText(name));
}
}  // namespace fieldeditor_test
