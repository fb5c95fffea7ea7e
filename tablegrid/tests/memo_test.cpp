// Memo cells over a table with a formatted and a plain memo: the formatted memo paints with its
// own fonts and colours, the plain one in the grid's font and colour.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "objsvc/props.h"
#include "richtext/richtext.h"
#include "tgfixture.h"
#include "tgviewer.h"
#include "win32/testhooks.h"

namespace memo_test {

using namespace tablegrid;

// A memo store of the text given; the ranges [from, to) of `red` are red and bold.
struct Run {
  int from, to;
};
RichTextStore* MakeStore(int kind, const std::string& text, const std::vector<Run>& red) {
  RichTextStore* s = nullptr;
  if (PRmemoCallsOf()->load(nullptr, kind, 0, 0, &s, nullptr) != 0) return nullptr;
  esInsertText(s, text.data(), std::int32_t(text.size()), 0);
  esSetSelecting(s, 0);
  const FontId bold = fonPutAttributes(esFontAt(s, 0), FONATTR_BOLD | FONATTR_ADD);
  for (const Run& r : red) {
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
    RichTextStore* styled = MakeStore(8, kText, {{6, 10}});
    RichTextStore* plain = MakeStore(7, kText, {});
    ASSERT_TRUE(styled && plain);
    const std::string bytes[2] = {StoredBytes(styled, 8), StoredBytes(plain, 7)};
    PRmemoCallsOf()->close(styled);
    PRmemoCallsOf()->close(plain);
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "MEMOS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr));
    for (WORD f = 2; f <= 3; ++f) {
      ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), f, ZQE_BLOB_READWRITE));
      ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), f, 0, DWORD(bytes[f - 2].size()), bytes[f - 2].data()));
    }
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
  std::string Picture(const char* name) {
    const char* home = std::getenv("VANDREL_HOME");
    return std::string(home ? home : "/tmp") + "/" + name;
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

}  // namespace memo_test
