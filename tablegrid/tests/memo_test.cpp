// Memo cells over a table with a formatted and a plain memo: the formatted memo paints with its
// own fonts and colours, the plain one in the grid's font and colour.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "objsvc/props.h"
#include "richtext/richtext.h"
#include "tgedit.h"
#include "tgfixture.h"
#include "tgviewers.h"
#include "tgviewer.h"
#include "win32/testhooks.h"

namespace memo_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

// A memo store of the text given; the ranges [from, to) of `red` are red and bold.
struct RedRun {
  int from, to;
};
RichTextStore* MakeStore(int kind, const std::string& text, const std::vector<RedRun>& red) {
  RichTextStore* s = nullptr;
  if (PRmemoCallsOf()->load(nullptr, kind, 0, 0, &s, nullptr) != 0) return nullptr;
  esInsertText(s, text.data(), std::int32_t(text.size()), 0);
  esSetSelecting(s, 0);
  const FontId bold = fonPutAttributes(esFontAt(s, 0), FONATTR_BOLD | FONATTR_ADD);
  for (const RedRun& r : red) {
    esMoveCaretTo(s, 0, r.from);
    esMoveCaretTo(s, 1, r.to);
    esSetFont(s, bold, 0);
    esSetColour(s, RGB(255, 0, 0));
  }
  esSetSelecting(s, 0);
  return s;
}

// The bytes a store is kept as in a memo field of the kind.
std::string StoredBytes(RichTextStore* s, int kind) {
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY);
  EXPECT_EQ(0, PRmemoCallsOf()->save(s, st, kind, 0, nullptr));
  const LONG size = bioGetPosition(st);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  std::string out(std::size_t(size), '\0');
  if (memory) {
    std::memcpy(out.data(), GlobalLock(memory), std::size_t(size));
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return out;
}

class MemoTest : public ViewTest {
 protected:
  // MEMOS.DB: Id, Styled (formatted memo), Notes (plain memo); record 1 has "plain bold" with
  // "bold" red and bold in both memos.
  void SetUp() override {
    ViewTest::SetUp();
    using testsupport::ZqeField;
    std::vector<ZqeFieldDesc> fields = {ZqeField("Id", ZQE_FLD_LONG), ZqeField("Styled", ZQE_FLD_BLOB, 10, 24),
                                        ZqeField("Notes", ZQE_FLD_BLOB, 10, 22)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "MEMOS.DB", fields, {{"", {1}}}, {{"1", "", ""}, {"2", "", ""}}));
    PutMemo(2, 8, kText, {{6, 10}});
    PutMemo(3, 7, kText, {});
  }
  // Writes a memo of the kind into a field of the first record of MEMOS.DB.
  void PutMemo(WORD field, int kind, const std::string& text, const std::vector<RedRun>& red) {
    RichTextStore* store = MakeStore(kind, text, red);
    ASSERT_NE(nullptr, store);
    const std::string bytes = StoredBytes(store, kind);
    PRmemoCallsOf()->close(store);
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "MEMOS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr));
    ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), field, ZQE_BLOB_READWRITE));
    ASSERT_EQ(ZQE_OK, ZqeTruncateBlob(c, rec.data(), field, 0));
    ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), field, 0, DWORD(bytes.size()), bytes.data()));
    ASSERT_EQ(ZQE_OK, ZqeModifyRecord(c, rec.data(), 1));
    ZqeCloseCursor(&c);
  }
  static constexpr const char* kText = "plain bold words";

  // The pixels of a cell of the window that have the colour.
  int CountPixels(HWND w, const RECT& cell, COLORREF colour) {
    int n = 0;
    for (int x = cell.left + 1; x < cell.right - 1; ++x)
      for (int y = cell.top + 1; y < cell.bottom - 1; ++y) n += vrplat::ui::ReadPixel(w, x, y) == colour;
    return n;
  }
  // The view with wide memo columns: in a window of the test's own (mouse clicks reach it), or
  // in a frame of the desktop (its status line is written).
  TVWindow* OpenWide(const char* table, bool onDesk = false) {
    TVWindow* v = nullptr;
    if (onDesk) {
      HWND frame = desk->addChild("table");
      desk->setActiveChild(frame);
      v = BindChild(frame, table);
    } else {
      v = Open(table, TV_STYLE_WINDOW, 600, 200);
    }
    SendMessageA(v->window, TVM_SET_WIDTH, 2, MAKELPARAM(180, 0));
    SendMessageA(v->window, TVM_SET_WIDTH, 3, MAKELPARAM(180, 0));
    SetFocus(v->window);
    return v;
  }
  // The memo of the first record as stored: its text and the colour at a position.
  struct Stored {
    std::string text;
    std::string red;  // 'r' where a character is red, '.' elsewhere
  };
  Stored StoredMemo(WORD field, int kind) {
    Stored out;
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, "MEMOS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    EXPECT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
    DWORD size = 0, got = 0;
    ZqeOpenBlob(c, rec.data(), field, ZQE_BLOB_READONLY);
    ZqeGetBlobSize(c, rec.data(), field, &size);
    std::string bytes(size, '\0');
    if (size) ZqeGetBlob(c, rec.data(), field, 0, size, bytes.data(), &got);
    ZqeFreeBlob(c, rec.data(), field);
    ZqeCloseCursor(&c);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    BIOMEMSOURCE src{memory};
    BIOSTRUCT* st = nullptr;
    RichTextStore* s = nullptr;
    if (bioOpen(0, &src, &st, BIO_READ | BIO_SRC_MEMORY) == 0) {
      EXPECT_EQ(0, PRmemoCallsOf()->load(st, kind, LONG(bytes.size()), 0, &s, nullptr));
      bioClose(st, nullptr);
    }
    GlobalFree(memory);
    if (s) {
      out.text = MemoPlainText(s);
      for (std::int32_t i = 0; i < std::int32_t(out.text.size()); ++i)
        out.red += (esColourAt(s, i) & 0xFFFFFF) == RGB(255, 0, 0) ? 'r' : '.';
      PRmemoCallsOf()->close(s);
    }
    return out;
  }
  std::vector<std::string> StatusTexts() {
    std::vector<std::string> out;
    for (const auto& m : desk->take(WM_SETSTATUS))
      if (m.wParam == 1) out.push_back(m.text);
    return out;
  }
};

// Shown in full (the current cell), the formatted memo keeps its red bold word and the plain
// memo is drawn in the grid's text colour only; off the current cell both show placeholders.
TEST_F(MemoTest, AFormattedMemoCellPaintsItsColoursAndAPlainOneTheGridsColour) {
  TVWindow* v = Open("MEMOS.DB", TV_STYLE_WINDOW, 600, 200);
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(4, v->columnCount);
  const COLORREF red = RGB(255, 0, 0), ink = GetSysColor(COLOR_WINDOWTEXT);
  for (LONG column = 2; column <= 3; ++column) {
    SendMessageA(v->window, TVM_SET_WIDTH, WPARAM(column), MAKELPARAM(180, 0));
  }
  ASSERT_EQ(0, GoToColumn(v, 2, false));
  UpdateWindow(v->window);
  const RECT styled = CellRect(v, 0, 2, true), plain = CellRect(v, 0, 3, true);
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(v->window, Picture("memo-formatted.png").c_str()));
  EXPECT_GT(CountPixels(v->window, styled, red), 10);
  EXPECT_GT(CountPixels(v->window, styled, ink), 10);
  ASSERT_EQ(0, GoToColumn(v, 3, false));
  UpdateWindow(v->window);
  EXPECT_EQ(0, CountPixels(v->window, plain, red));
  EXPECT_GT(CountPixels(v->window, plain, ink), 10);
  // The formatted memo off the current cell: its placeholder, no red.
  EXPECT_EQ(0, CountPixels(v->window, styled, red));
}

// The painter itself: a bold run is wider than the same letters plain, and the layout wraps at
// the rectangle's width, so a narrow rectangle takes more lines (more rows of ink).
TEST_F(MemoTest, TheMemoPainterWrapsAtTheRectanglesWidthAndKeepsRuns) {
  RichTextStore* s = MakeStore(8, "aaaa aaaa aaaa aaaa aaaa aaaa", {{0, 4}});
  ASSERT_NE(nullptr, s);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 200);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto paint = [&](int width) {
    RECT all{0, 0, 400, 200};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT r{0, 0, width, 200};
    EXPECT_EQ(0, TVpaintMemo(nullptr, &r, dc, s, nullptr, nullptr));
    int rows = 0, redRight = -1;
    for (int y = 0; y < 200; ++y) {
      bool ink = false;
      for (int x = 0; x < 400; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c != RGB(255, 255, 255)) ink = true;
        if (c == RGB(255, 0, 0) && x > redRight) redRight = x;
        if (c != RGB(255, 255, 255)) EXPECT_LT(x, width) << "drawn outside the rectangle";
      }
      rows += ink;
    }
    return std::make_pair(rows, redRight);
  };
  const auto wide = paint(400), narrow = paint(60);
  EXPECT_GT(wide.second, 0);  // the first word is red
  EXPECT_GT(narrow.first, 2 * wide.first);
  EXPECT_EQ(33026, TVpaintMemo(nullptr, nullptr, dc, s, nullptr, nullptr));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  PRmemoCallsOf()->close(s);
}

// The fonts a memo is drawn in are kept for the memos after it: a memo in more sizes than are
// kept, drawn again after another memo in other sizes, shows the same pixels as at first, and so
// does a memo whose sizes are all kept.
TEST_F(MemoTest, AMemoDrawsTheSameInTheFontsKeptFromTheMemosBefore) {
  // A word in each size from `from` on.
  const auto sized = [](int from, int words) {
    std::string text;
    for (int i = 0; i < words; ++i) text += "Wg" + std::to_string(i) + " ";
    RichTextStore* s = MakeStore(8, text, {});
    if (!s) return s;
    for (int i = 0; i < words; ++i) {
      const std::int32_t at = std::int32_t(text.find("Wg" + std::to_string(i) + " "));
      esMoveCaretTo(s, 0, at);
      esMoveCaretTo(s, 1, at + 3);
      esSetFont(s, fonPutSize(esFontAt(s, at), WORD(from + i)), 0);
    }
    esSetSelecting(s, 0);
    return s;
  };
  RichTextStore* many = sized(8, 20);
  RichTextStore* others = sized(30, 20);
  RichTextStore* few = sized(9, 3);
  ASSERT_TRUE(many && others && few);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 500, 300);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const auto paint = [&](RichTextStore* s) {
    RECT all{0, 0, 500, 300};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(0, TVpaintMemo(nullptr, &all, dc, s, nullptr, nullptr));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 500; ++x) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
  };
  const auto first = paint(many), fewFirst = paint(few);
  EXPECT_NE(first, fewFirst);
  paint(others);
  EXPECT_EQ(first, paint(many)) << "after a memo in other sizes";
  EXPECT_EQ(fewFirst, paint(few));
  EXPECT_EQ(fewFirst, paint(few)) << "in the fonts kept from the paint before";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  for (RichTextStore* s : {many, others, few}) PRmemoCallsOf()->close(s);
}

}  // namespace memo_test

namespace memo_test {

// Through the grid: F9, a double click on the formatted memo (memo view), typing and F9 again
// post the memo; read back from the table it has the typed text and keeps its red word.
TEST_F(MemoTest, AFormattedMemoEditedInMemoViewIsPostedWithItsFormatting) {
  TVWindow* v = OpenWide("MEMOS.DB");
  ASSERT_NE(nullptr, v);
  ui::PressKey(VK_F9);
  ASSERT_TRUE(InEditMode(v));
  const RECT cell = CellRect(v, 0, 2, true);
  ui::Click(v->window, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  ASSERT_EQ(2, v->currentColumn);
  // A double click on the current cell opens its viewer and memo view in it.
  ui::DoubleClick(v->window, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  ASSERT_NE(nullptr, v->child);
  char cls[64] = "";
  GetClassNameA(v->child, cls, sizeof cls);
  EXPECT_STREQ(MEMO_VIEWER_CLASS, cls);
  ASSERT_TRUE(v->editorFlags & ES_FIELD_VIEW);
  HWND editor = ui::FindControl(v->child, 1882);
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(editor, GetFocus());
  ui::PressKey(VK_HOME, ui::kControl);  // the click put the caret where it landed
  ui::TypeText("New ");
  ui::PressKey(VK_F9);  // the grid's key, from the editor: leaves edit mode and posts
  EXPECT_FALSE(InEditMode(v));
  const Stored after = StoredMemo(2, 8);
  EXPECT_EQ("New plain bold words", after.text);
  EXPECT_EQ("..........rrrr......", after.red);
  // A second double click closes memo view; the cell paints the red word again.
  ASSERT_TRUE(IsWindow(editor));
  ui::DoubleClick(editor);
  EXPECT_FALSE(v->editorFlags & ES_FIELD_VIEW);
  EXPECT_FALSE(IsWindow(editor));
  UpdateWindow(v->window);
  EXPECT_GT(CountPixels(v->window, CellRect(v, 0, 2, true), RGB(255, 0, 0)), 10);
}

// F9 posting a memo edited in memo view leaves memo view over the grid: the grid repaints the
// record's row underneath, not over the editor, whose pixels stay as they were.
TEST_F(MemoTest, PostingInMemoViewPaintsNoRowOverTheEditor) {
  // The caret keeps its state while the two pictures are taken: a blink between them on a
  // slow machine is not a row painted over the editor.
  const UINT blink = GetCaretBlinkTime();
  SetCaretBlinkTime(600000);
  struct Restore {
    UINT ms;
    ~Restore() { SetCaretBlinkTime(ms); }
  } restore{blink};
  TVWindow* v = OpenWide("MEMOS.DB");
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, 2, false));
  ASSERT_EQ(0, EnterFieldView(v));
  ASSERT_TRUE(v->editorFlags & ES_COVERS);
  HWND editor = v->child ? ui::FindControl(v->child, 1882) : nullptr;
  ASSERT_NE(nullptr, editor);
  SetFocus(editor);
  ui::PressKey(VK_HOME, ui::kControl);
  ui::TypeText("New ");
  UpdateWindow(v->window);
  // The rows the grid shows the record in, across the whole view (the editor covers it).
  RECT band{0, 0, v->clientWidth, CellRect(v, 1, 1, true).bottom};
  auto picture = [&] {
    std::vector<COLORREF> out;
    for (int y = band.top; y < band.bottom; ++y)
      for (int x = band.left; x < band.right; x += 2) out.push_back(vrplat::ui::ReadPixel(v->window, x, y));
    return out;
  };
  const std::vector<COLORREF> before = picture();
  ui::PressKey(VK_F9);  // from the editor: the grid's key, posts and leaves edit mode
  ASSERT_FALSE(InEditMode(v));
  ASSERT_TRUE(v->editorFlags & ES_COVERS);
  EXPECT_EQ("New plain bold words", StoredMemo(2, 8).text);
  UpdateWindow(v->window);
  const std::vector<COLORREF> after = picture();
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_EQ(0u, changed) << "of " << before.size() << " pixels";
}

// In memo view: F9 is the grid's, 1488 is refused and keeps the memo; Ctrl+C typed in the
// editor goes to the grid, which copies the editor's selection; Cut is dropped while the
// editor is read-only; the properties action is a formatted memo's alone.
TEST_F(MemoTest, TheMemoViewersAnswersInAndOutOfMemoView) {
  TVWindow* v = OpenWide("MEMOS.DB", true);
  ASSERT_NE(nullptr, v);
  SetFocus(v->window);
  // Read-only (view mode): typing outside memo view changes nothing and says how to edit.
  ASSERT_EQ(0, GoToColumn(v, 2, false));
  ASSERT_TRUE(OpenEditor(v));
  HWND viewer = v->child;
  SetFocus(viewer);
  EXPECT_EQ(TV_ACTION_DOES_NOT_APPLY, SendMessageA(viewer, FVM_ACTION, 2577, 0));  // not in memo view
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_TRUE(OpenEditor(v));
  viewer = v->child;
  SetFocus(viewer);
  StatusTexts();
  ui::TypeText("z");
  EXPECT_FALSE(v->editorFlags & ES_CHANGED);
  const std::vector<std::string> shown = StatusTexts();
  EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "Press Shift+F2 for Memo View to edit this field."));
  // An embedded (in-place) view opens no memo view.
  v->embedFlags |= TV_EMBEDDED;
  SendMessageA(viewer, FVM_FIELD_VIEW, 1, 0);
  EXPECT_EQ(nullptr, ui::FindControl(viewer, 1882));
  v->embedFlags &= ~TV_EMBEDDED;
  // Memo view; the memo shown in full, then 1488 refused.
  ASSERT_EQ(0, EnterFieldView(v));
  HWND editor = ui::FindControl(viewer, 1882);
  ASSERT_NE(nullptr, editor);
  EXPECT_EQ(0, SendMessageA(viewer, FVM_TAKE_VALUE, 0, 0));
  EXPECT_EQ(0, SendMessageA(viewer, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ(0, SendMessageA(viewer, FVM_ACTION, 2577, 0));  // a formatted memo's properties
  // Ctrl+C from the editor: the grid's key, the editor's selection on the clipboard.
  SendMessageA(viewer, TV_MENU_COMMAND, 30658, 0);
  SetFocus(editor);
  ui::PressKey('C', ui::kControl);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  const char* copied = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
  EXPECT_STREQ(kText, copied ? copied : "");
  if (copied) GlobalUnlock(data);
  CloseClipboard();
  LeaveFieldView(v);
  EXPECT_FALSE(v->editorFlags & ES_FIELD_VIEW);
  // A plain memo has no properties; Cut in its read-only editor is dropped.
  ASSERT_EQ(0, EndEdit(v));
  ASSERT_EQ(0, GoToColumn(v, 3, false));
  ASSERT_EQ(0, EnterFieldView(v));
  ASSERT_NE(nullptr, v->child);
  EXPECT_EQ(TV_ACTION_DOES_NOT_APPLY, SendMessageA(v->child, FVM_ACTION, 2577, 0));
  editor = ui::FindControl(v->child, 1882);
  ASSERT_NE(nullptr, editor);
  SendMessageA(v->child, TV_MENU_COMMAND, 30658, 0);
  SendMessageA(editor, WM_COMMAND, 30651, 0);
  char left[64] = "";
  GetWindowTextA(editor, left, sizeof left);
  EXPECT_STREQ(kText, left);
}

// A plain memo of several lines and one longer than a field's text are edited whole in memo
// view and posted with nothing lost (they no longer pass through the one-line editor).
TEST_F(MemoTest, APlainMemoOfSeveralLinesIsPostedWhole) {
  const std::string text = "first line\r\nsecond line " + std::string(300, 'm');
  PutMemo(3, 7, text, {});
  TVWindow* v = OpenWide("MEMOS.DB");
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(0, BeginEdit(v));
  ASSERT_EQ(0, GoToColumn(v, 3, false));
  ASSERT_EQ(0, EnterFieldView(v));
  HWND editor = v->child ? ui::FindControl(v->child, 1882) : nullptr;
  ASSERT_NE(nullptr, editor);
  SetFocus(editor);
  ui::PressKey(VK_END, ui::kControl);
  ui::TypeText("!");
  ASSERT_EQ(0, CommitFieldEdit(v));
  ASSERT_EQ(0, CommitRecord(v, 0));
  EXPECT_EQ(text + "!", StoredMemo(3, 7).text);
}

// The editor takes another store with its caret kept where it was when asked, else at the
// start; an action on no editor is refused.
TEST_F(MemoTest, AnotherMemoInTheEditorKeepsTheCaretWhenAsked) {
  HWND w = MakeView(0, 300, 100);
  RECT r{0, 0, 300, 100};
  MemoEditor* e = TVbeginEditMemo(w, &r, MakeStore(8, "abcdefgh", {}), 1, RGB(255, 255, 255), "Notes", 24, nullptr,
                                  nullptr);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(0, TVactionMemo(e, 0x81F, 0, 3));  // the caret to position 3
  EXPECT_EQ(3, esCaretPos(TVmemoEditorStore(e)));
  TVsetMemo(e, MakeStore(8, "another text", {}), 1);
  EXPECT_EQ(3, esCaretPos(TVmemoEditorStore(e)));
  TVsetMemo(e, MakeStore(8, "x", {}), 1);
  EXPECT_EQ(1, esCaretPos(TVmemoEditorStore(e)));  // no further than the text
  TVsetMemo(e, MakeStore(8, "third text", {}), 0);
  EXPECT_EQ(0, esCaretPos(TVmemoEditorStore(e)));
  EXPECT_EQ(1, TVendEditMemo(e));
  EXPECT_EQ(TV_ACTION_DOES_NOT_APPLY, TVactionMemo(nullptr, 0x920, 0, 0));
}

// Enter in the memo editor of a minimised table window asks the MDI client to restore the
// window and types nothing.
WNDPROC gClientProc = nullptr;
HWND gRestored = nullptr;
LRESULT CALLBACK RestoringClient(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_MDIRESTORE) {
    gRestored = HWND(wp);
    ShowWindow(HWND(wp), SW_RESTORE);
    return 0;
  }
  return CallWindowProcA(gClientProc, w, m, wp, lp);
}

TEST_F(MemoTest, EnterRestoresAMinimisedTableWindow) {
  HWND frame = desk->addChild("table");
  desk->setActiveChild(frame);
  HWND client = desk->mdiClient();
  gClientProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(client, GWLP_WNDPROC, LONG_PTR(&RestoringClient)));
  ASSERT_NE(nullptr, gClientProc);
  HWND host = CreateWindowExA(0, "TGTESTPARENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, frame, nullptr, nullptr,
                              nullptr);
  windows.push_back(host);
  RECT r{0, 0, 300, 100};
  MemoEditor* e = TVbeginEditMemo(host, &r, MakeStore(8, "abc", {}), 1, RGB(255, 255, 255), "Notes", 24, nullptr,
                                  nullptr);
  ASSERT_NE(nullptr, e);
  ShowWindow(frame, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(frame));
  SendMessageA(TVmemoEditorWindow(e), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(frame, gRestored);
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ("abc", MemoPlainText(TVmemoEditorStore(e)));
  // Restored, Enter starts a new line.
  SendMessageA(TVmemoEditorWindow(e), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_NE("abc", MemoPlainText(TVmemoEditorStore(e)));
  TVendEditMemo(e);
  SetWindowLongPtrA(client, GWLP_WNDPROC, LONG_PTR(gClientProc));
}

// Complete display shows a formatted memo in full off the current cell; it and magnification
// are BLOB columns' (magnification of the graphic and OLE kinds alone), set for one column or
// all of them.
TEST_F(MemoTest, CompleteDisplayAndMagnificationAreSetOnTheColumnsThatTakeThem) {
  TVWindow* v = OpenWide("MEMOS.DB");
  ASSERT_NE(nullptr, v);
  ASSERT_EQ(0, GoToColumn(v, 1, false));
  UpdateWindow(v->window);
  const RECT styled = CellRect(v, 0, 2, true);
  EXPECT_EQ(0, CountPixels(v->window, styled, RGB(255, 0, 0)));  // the placeholder
  EXPECT_EQ(0, TVSetCompleteDisplay(v->window, 2, TRUE));
  UpdateWindow(v->window);
  EXPECT_GT(CountPixels(v->window, styled, RGB(255, 0, 0)), 10);
  const struct {
    LONG column, value;
    bool magnification;
    int answer;
  } cases[] = {{1, 1, false, TV_BAD_FIELD_TYPE},     {9, 1, false, TV_BAD_COLUMN},
               {-1, 0, false, 0},                    {2, 150, true, TV_NOT_MAGNIFIABLE},
               {1, 150, true, TV_BAD_FIELD_TYPE},    {-1, 0, true, TV_BAD_MAGNIFICATION},
               {-1, -2, true, TV_BAD_MAGNIFICATION}, {-1, -1, true, 0}};
  for (const auto& c : cases) {
    const int r = c.magnification ? TVSetMagnification(v->window, c.column, c.value)
                                  : TVSetCompleteDisplay(v->window, c.column, c.value);
    EXPECT_EQ(c.answer, r) << c.column << " " << c.value << " " << c.magnification;
  }
  // All columns off: only the memo columns took it; the others were never BLOB columns.
  EXPECT_EQ(0, v->columns[2].props.completeDisplay);
  EXPECT_EQ(0, v->columns[3].props.completeDisplay);
  // -1 for all columns touched no memo's magnification.
  EXPECT_NE(-1, v->columns[2].props.magnification);
}

}  // namespace memo_test
