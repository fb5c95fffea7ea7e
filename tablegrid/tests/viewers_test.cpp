// The binary and graphic field viewers over blob fields of real tables.
#include <cstring>

#include "coresvc/bitmap.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "layoutrt/data.h"
#include "maker/vnkole32.h"
#include "objsvc/ole2store.h"
#include "vrplat/lebytes.h"
#include "tgedit.h"
#include "tgfixture.h"
#include "tgole.h"
#include "tgviewers.h"
#include "win32/testhooks.h"

namespace viewers_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

class BlobViewerTest : public ViewTest {
 protected:
  // A table of Id and one blob field of the subtype; the record with Id 2 (or the one given)
  // holds the bytes.
  void MakeBlobTable(const char* name, WORD subType, const std::vector<BYTE>& bytes, int holder = 2) {
    std::vector<ZqeFieldDesc> fields = {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                        testsupport::ZqeField("Data", ZQE_FLD_BLOB, 10, subType)};
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, fields, {{"", {1}}}, {{"1", ""}, {"2", ""}}));
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    if (holder == 2) ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr));
    ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), 2, ZQE_BLOB_READWRITE));
    ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), 2, 0, DWORD(bytes.size()), bytes.data()));
    ASSERT_EQ(ZQE_OK, ZqeModifyRecord(c, rec.data(), 1));
    ZqeCloseCursor(&c);
  }

  // The bytes of the blob field of the record with Id 2 as stored.
  std::vector<BYTE> StoredBlob(const char* name) {
    hZqeCur c = 0;
    std::vector<BYTE> out;
    if (ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c) != ZQE_OK) return out;
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    DWORD size = 0, got = 0;
    if (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK && ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK &&
        ZqeOpenBlob(c, rec.data(), 2, ZQE_BLOB_READONLY) == ZQE_OK && ZqeGetBlobSize(c, rec.data(), 2, &size) == ZQE_OK) {
      out.resize(size);
      if (size && ZqeGetBlob(c, rec.data(), 2, 0, size, out.data(), &got) != ZQE_OK) out.clear();
      ZqeFreeBlob(c, rec.data(), 2);
    }
    ZqeCloseCursor(&c);
    return out;
  }

  // The file dialog's user: each dialog is logged and answered with the next name ("" cancels).
  struct FileDialog {
    std::string title;
    LONG kind;
    LONG option;
  };
  static inline std::vector<FileDialog> dialogs;
  static inline std::vector<std::string> answers;
  static int AnswerFileDialog(HWND, FSINFO* record) {
    dialogs.push_back({record->title ? record->title : "", record->types ? record->types[0] : -1, record->helpId});
    std::string name = answers.empty() ? "" : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    lstrcpynA(record->fileName, name.c_str(), FS_NAME_MAX);
    return name.empty() ? 0 : 1;
  }
  void TearDown() override {
    FSsetSelectSeam(nullptr);
    dialogs.clear();
    answers.clear();
    ViewTest::TearDown();
  }
  static std::vector<BYTE> FileBytes(const std::string& host) {
    std::vector<BYTE> out;
    if (FILE* f = std::fopen(host.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(BYTE(c));
      std::fclose(f);
    }
    return out;
  }

  // The texts of the errors the view reports, each dialog answered with OK.
  static void CaptureReports(std::vector<std::string>& reported) {
    ui::AddDialogRule({"", 24900}, {ui::Run([&reported](HWND d) {
                                      char text[512] = "";
                                      GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                      reported.push_back(text);
                                    }),
                                    ui::PressButton(IDOK)});
  }

  // A 24-bit packed picture of one colour.
  static std::vector<BYTE> Picture(LONG width, LONG height, BYTE r, BYTE g, BYTE b) {
    LONG stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + size_t(stride * height));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = DWORD(stride * height);
    std::memcpy(out.data(), &h, sizeof h);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        BYTE* px = out.data() + sizeof h + y * stride + x * 3;
        px[0] = b;
        px[1] = g;
        px[2] = r;
      }
    return out;
  }

  // The viewer on the Data cell of the record with Id id.
  HWND ViewerOn(TVWindow* v, LONG id) {
    v->currentColumn = v->columnCount - 1;
    if (id == 2) NextRecord(v, 1, false, false);
    EXPECT_TRUE(OpenEditor(v));
    if (v->child) {
      SendMessageA(v->child, WM_SETREDRAW, 1, 0);
      InvalidateRect(v->child, nullptr, TRUE);
      UpdateWindow(v->child);
    }
    return v->child;
  }

  // The leftmost and rightmost columns where the viewer's picture differs from its background.
  static std::pair<LONG, LONG> InkSpan(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    HDC screen = GetDC(w);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ViewerState* s = ViewerOf(w);
    s->cls->paint(s, memory, r);
    COLORREF back = GetPixel(memory, 0, 0);
    LONG first = -1, last = -1;
    for (LONG x = 0; x < r.right; ++x)
      for (LONG y = 0; y < r.bottom; ++y)
        if (GetPixel(memory, x, y) != back) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(w, screen);
    return {first, last};
  }
};

TEST_F(BlobViewerTest, TheBinaryViewerTellsBlankFromValue) {
  MakeBlobTable("BIN.DB", 23, {1, 2, 3, 4});
  TVWindow* v = Open("BIN.DB", TV_STYLE_WINDOW, 500, 200);
  v->columns[v->columnCount - 1].props.width = 300;
  RelayoutColumns(v);
  HWND blank = ViewerOn(v, 1);
  ASSERT_NE(nullptr, blank);
  EXPECT_EQ(1, SendMessageA(blank, FVM_IS_BLANK, 0, 0));
  // Copying a blank value to a file is not offered and does nothing.
  EXPECT_EQ(0, SendMessageA(blank, FVM_COMMAND_AVAILABLE, 30660, 0));
  EXPECT_EQ(0, SendMessageA(blank, TV_MENU_COMMAND, 30660, 0));
  CloseEditor(v);
  HWND value = ViewerOn(v, 2);
  ASSERT_NE(nullptr, value);
  EXPECT_EQ(0, SendMessageA(value, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ(1, SendMessageA(value, FVM_COMMAND_AVAILABLE, 30660, 0));
  // The placeholder follows the alignment: left, centred, right.
  ViewerState* s = ViewerOf(value);
  std::pair<LONG, LONG> spans[3];
  DWORD aligns[3] = {0, VIEWER_CENTRE, VIEWER_RIGHT};
  for (int i = 0; i < 3; ++i) {
    s->info.alignment = aligns[i];
    spans[i] = InkSpan(value);
    ASSERT_GE(spans[i].first, 0) << i;
  }
  RECT r;
  GetClientRect(value, &r);
  EXPECT_LT(spans[0].first, 3);
  EXPECT_GT(spans[2].second, r.right - 4);
  EXPECT_LT(std::abs((spans[1].first + spans[1].second) / 2 - r.right / 2), 3);
}

TEST_F(BlobViewerTest, TheGraphicViewerDrawsABmpFieldAndScrollsByTheExcess) {
  MakeBlobTable("PIC.DB", 26, Picture(300, 200, 255, 0, 0));
  TVWindow* v = Open("PIC.DB", TV_STYLE_WINDOW, 400, 200);
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  // The picture fills the cell from the top left at full size.
  HDC screen = GetDC(w);
  HDC memory = CreateCompatibleDC(screen);
  RECT r;
  GetClientRect(w, &r);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  ViewerOf(w)->cls->paint(ViewerOf(w), memory, r);
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(memory, 1, 1));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(w, screen);
  // Outside field view there are no scroll ranges; in field view they are the excess.
  int low = -1, high = -1;
  GetScrollRange(w, SB_HORZ, &low, &high);
  EXPECT_EQ(0, high);
  // In field view the viewer covers the grid, and the grid's scroll bars are hidden until it
  // leaves field view.
  const LONG bars = GetWindowLongA(v->window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL);
  EXPECT_NE(0, bars);
  SendMessageA(w, FVM_FIELD_VIEW, 1, 0);
  RECT view, viewer;
  GetClientRect(v->window, &view);
  GetWindowRect(w, &viewer);
  EXPECT_EQ(view.right, viewer.right - viewer.left);
  EXPECT_EQ(view.bottom, viewer.bottom - viewer.top);
  EXPECT_EQ(0, GetWindowLongA(v->window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
  // A window narrower than the picture but taller: one bar, whose range is the excess.
  MoveWindow(w, 0, 0, 120, 260, TRUE);
  GetClientRect(w, &r);
  GetScrollRange(w, SB_HORZ, &low, &high);
  EXPECT_EQ(0, low);
  EXPECT_EQ(300 - r.right, high);
  GetScrollRange(w, SB_VERT, &low, &high);
  EXPECT_EQ(0, high);
  SendMessageA(w, WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(300 - r.right, GetScrollPos(w, SB_HORZ));
  // A picture smaller than the window has none.
  MoveWindow(w, 0, 0, 350, 250, TRUE);
  GetScrollRange(w, SB_HORZ, &low, &high);
  EXPECT_EQ(0, high);
  GetScrollRange(w, SB_VERT, &low, &high);
  EXPECT_EQ(0, high);
  // Closing the window while the viewer covers the grid only closes the viewer: the window
  // stays and the grid's bars come back.
  EXPECT_EQ(0, SendMessageA(v->window, TVM_CLOSE_REQUEST, WM_CLOSE, 0));
  EXPECT_FALSE(v->editorFlags & (ES_FIELD_VIEW | ES_COVERS | ES_PERSISTENT));
  EXPECT_EQ(bars, GetWindowLongA(v->window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
  EXPECT_TRUE(IsWindow(v->window));
  EXPECT_EQ(nullptr, v->child);
  EXPECT_EQ(1, SendMessageA(v->window, TVM_CLOSE_REQUEST, WM_CLOSE, 0));  // now it may close
}

// Backspace on a picture the viewer may not change leaves it, and the view says why: outside
// edit mode, that edit mode is needed.
TEST_F(BlobViewerTest, BackspaceOnAReadOnlyPictureLeavesItAndTheViewSaysWhy) {
  MakeBlobTable("PICRO.DB", 26, Picture(20, 10, 0, 255, 0));
  TVWindow* v = Open("PICRO.DB", TV_STYLE_WINDOW, 400, 200);
  std::vector<std::string> reported;
  CaptureReports(reported);
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  SendMessageA(w, FVM_KEY_DOWN, VK_BACK, 0);
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  ASSERT_EQ(1u, reported.size());
  EXPECT_NE(std::string::npos, reported[0].find("Not in Edit mode. Press F9 to edit data.")) << reported[0];
  EXPECT_EQ(nullptr, v->pendingRecord);
}

// Ctrl+D in a blob column copies the prior record's value into the viewer; the post stores it.
TEST_F(BlobViewerTest, DittoCopiesTheBlobOfThePriorRecord) {
  struct Case {
    WORD subType;
    std::vector<BYTE> bytes;
  } cases[] = {{23, {5, 6, 7}}, {26, Picture(8, 4, 0, 0, 255)}, {22, {'m', 'e', 'm', 'o'}}};
  for (const Case& c : cases) {
    const std::string name = "DITTO" + std::to_string(c.subType) + ".DB";
    MakeBlobTable(name.c_str(), c.subType, c.bytes, 1);
    TVWindow* v = Open(name.c_str(), TV_STYLE_WINDOW, 400, 200);
    ASSERT_EQ(0, BeginEdit(v));
    HWND w = ViewerOn(v, 2);
    ASSERT_NE(nullptr, w);
    auto blank = [&] { return SendMessageA(w, FVM_IS_BLANK, 0, 0) == 1; };
    EXPECT_TRUE(blank()) << c.subType;
    ASSERT_EQ(0, DittoField(v)) << c.subType;
    EXPECT_FALSE(blank()) << c.subType;
    EXPECT_TRUE(v->editorFlags & ES_CHANGED);
    ASSERT_EQ(0, CommitFieldEdit(v));
    ASSERT_EQ(0, CommitRecord(v, POST_CLOSE_BLANK));
    const std::vector<BYTE> stored = StoredBlob(name.c_str());
    if (c.subType != 26)
      EXPECT_EQ(c.bytes, stored) << c.subType;
    else
      EXPECT_FALSE(stored.empty());  // the picture as the graphic viewer stores it
    EXPECT_EQ(v->cursor, v->link->cursor);  // the link is back on the view's cursor
  }
}

// The binary viewer's value goes to a file and comes back from one through the file dialog; a
// blank value is never written and opens no dialog, a cancelled dialog changes nothing.
TEST_F(BlobViewerTest, BinaryValuesGoToAndComeFromFilesThroughTheFileDialog) {
  MakeBlobTable("BINF.DB", 23, {1, 2, 3, 4});
  FSsetSelectSeam(AnswerFileDialog);
  TVWindow* v = Open("BINF.DB", TV_STYLE_WINDOW, 500, 200);
  ASSERT_EQ(0, BeginEdit(v));
  HWND blank = ViewerOn(v, 1);
  ASSERT_NE(nullptr, blank);
  EXPECT_EQ(0, SendMessageA(blank, TV_MENU_COMMAND, 30660, 0));
  EXPECT_EQ(0, SendMessageA(blank, FVM_ACTION, 2579, 0));
  EXPECT_EQ(0, SendMessageA(blank, TV_MENU_COMMAND, 30659, 0));
  EXPECT_TRUE(dialogs.empty());
  CloseEditor(v);
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  // Copy to a file, then a cancelled copy.
  const std::string out = hostRoot + "/work/out.bin";
  answers = {work + "\\out.bin", ""};
  EXPECT_EQ(0, SendMessageA(w, TV_MENU_COMMAND, 30660, 0));
  EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4}), FileBytes(out));
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(33091, SendMessageA(w, FVM_ACTION, 2579, 0));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());  // a cancel reports nothing
  ASSERT_EQ(2u, dialogs.size());
  EXPECT_EQ("Copy To File", dialogs[0].title);
  EXPECT_EQ(0, dialogs[0].kind);
  EXPECT_EQ(19, dialogs[0].option);
  EXPECT_EQ(nullptr, v->pendingRecord);  // copying changes nothing
  // Paste from another file; the record is posted with it.
  {
    FILE* f = std::fopen((hostRoot + "/work/in.bin").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite("\x09\x08\x07", 1, 3, f);
    std::fclose(f);
  }
  answers = {work + "\\in.bin"};
  EXPECT_EQ(1, SendMessageA(w, FVM_COMMAND_AVAILABLE, 30662, 0));
  EXPECT_EQ(0, SendMessageA(w, TV_MENU_COMMAND, 30662, 0));
  ASSERT_EQ(3u, dialogs.size());
  EXPECT_EQ("Paste From File", dialogs[2].title);
  EXPECT_EQ(78, dialogs[2].option);
  ASSERT_NE(nullptr, v->pendingRecord);  // the change locked the record
  ASSERT_EQ(0, CommitFieldEdit(v));
  ASSERT_EQ(0, CommitRecord(v, POST_CLOSE_BLANK));
  EXPECT_EQ((std::vector<BYTE>{9, 8, 7}), StoredBlob("BINF.DB"));
  // A file that cannot be read is reported and leaves the value.
  w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  answers = {work + "\\missing.bin"};
  EXPECT_EQ(33042, SendMessageA(w, TV_MENU_COMMAND, 30662, 0));
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  // Cut to a file writes it and empties the value.
  answers = {work + "\\cut.bin"};
  EXPECT_EQ(0, SendMessageA(w, FVM_ACTION, 2578, 0));
  EXPECT_EQ((std::vector<BYTE>{9, 8, 7}), FileBytes(hostRoot + "/work/cut.bin"));
  EXPECT_EQ(1, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ("Cut To File", dialogs.back().title);
  EXPECT_EQ(115, dialogs.back().option);
}

// The graphic viewer writes its picture to a BMP file and reads one back.
TEST_F(BlobViewerTest, TheGraphicViewerWritesAndReadsBmpFiles) {
  MakeBlobTable("PICF.DB", 26, Picture(40, 30, 0, 255, 0));
  FSsetSelectSeam(AnswerFileDialog);
  TVWindow* v = Open("PICF.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, BeginEdit(v));
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  answers = {work + "\\pic.bmp"};
  EXPECT_EQ(0, SendMessageA(w, TV_MENU_COMMAND, 30659, 0));  // cut
  EXPECT_EQ(1, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ("Cut To Graphic File", dialogs[0].title);
  EXPECT_EQ(23, dialogs[0].kind);
  answers = {work + "\\pic.bmp"};
  EXPECT_EQ(0, SendMessageA(w, FVM_ACTION, 2580, 0));  // paste from file
  EXPECT_EQ("Paste From Graphic File", dialogs.back().title);
  EXPECT_EQ(7, dialogs.back().kind);
  auto* picture = static_cast<BitmapRec*>(ViewerOf(w)->value);
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(40, Bitmap_width(picture));
  EXPECT_EQ(30, Bitmap_height(picture));
  // A file that is no picture is reported with the picture functions' code.
  {
    FILE* f = std::fopen((hostRoot + "/work/bad.bmp").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  answers = {work + "\\bad.bmp"};
  EXPECT_NE(0, SendMessageA(w, TV_MENU_COMMAND, 30662, 0));
  EXPECT_EQ(40, Bitmap_width(static_cast<BitmapRec*>(ViewerOf(w)->value)));
}

// A cell of a renderer drawn into a memory picture of 200 x 100 white pixels.
class CellPicture {
 public:
  CellPicture() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 200, 100);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~CellPicture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The renderer over the cell from (10, 10) to (110, 60); the result word it answered.
  DWORD Draw(CellRenderer renderer, const BlobCellContext& blob, WORD textFlags, LONG placeholder) {
    CellPaintRecord cell{};
    cell.dc = dc;
    cell.cell = RECT{10, 10, 110, 60};
    cell.options = 1;
    cell.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    cell.textFlags = textFlags;
    cell.placeholder = placeholder;
    cell.blob = &blob;
    renderer(&cell);
    return cell.result;
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // The lowest row with a pixel of another colour than white, -1 for none.
  int LowestInk() const {
    for (int y = 99; y >= 0; --y)
      for (int x = 0; x < 200; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) return y;
    return -1;
  }
  HDC dc;

 private:
  HBITMAP bitmap;
  HGDIOBJ old;
};

// Graphic cells show their picture at the column's magnification (best fit for -1), placed by
// the alignment; outside complete display a cell shows its placeholder. The grid gives complete
// display to its cells.
TEST_F(BlobViewerTest, GraphicCellsShowThePictureAtTheColumnsMagnification) {
  MakeBlobTable("PICC.DB", 26, Picture(40, 20, 255, 0, 0));
  TVWindow* v = Open("PICC.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, NextRecord(v, 1, false, false));
  ASSERT_EQ(0, Engine().getRecord(v->cursor, 0, v->record, nullptr));
  BlobCellContext blob{v->link, v->record, 2, 26, 10, -1, false};
  {
    CellPicture p;  // best fit: 250 percent fills the 100 x 50 cell
    EXPECT_EQ(0u, p.Draw(GraphicRenderer, blob, 0, 10104));
    EXPECT_EQ(RGB(255, 0, 0), p.At(11, 11));
    EXPECT_EQ(RGB(255, 0, 0), p.At(108, 58));
    EXPECT_EQ(RGB(255, 255, 255), p.At(112, 30));  // nothing outside the cell
  }
  {
    CellPicture p;  // full size, centred both ways: from (40, 25) to (80, 45)
    blob.magnification = 100;
    p.Draw(GraphicRenderer, blob, 1 | 4, 10104);
    EXPECT_EQ(RGB(255, 0, 0), p.At(41, 26));
    EXPECT_EQ(RGB(255, 0, 0), p.At(78, 43));
    EXPECT_EQ(RGB(255, 255, 255), p.At(20, 20));
    EXPECT_EQ(RGB(255, 255, 255), p.At(90, 50));
  }
  {
    CellPicture p;
    blob.placeholder = true;
    p.Draw(GraphicRenderer, blob, 0, 10104);
    for (int x = 10; x < 110; x += 3)
      for (int y = 10; y < 60; y += 3) ASSERT_NE(RGB(255, 0, 0), p.At(x, y)) << x << "," << y;
  }
  // In the grid: a cell with complete display shows the picture, one without its placeholder.
  const LONG data = v->columnCount - 1;
  v->columns[data].props.completeDisplay = 1;
  v->columns[data].props.magnification = -1;
  v->columns[data].props.width = 120;
  RelayoutColumns(v);
  ASSERT_EQ(0, GoToColumn(v, 0, false));  // the picture's cell is not the current one
  InvalidateRect(v->window, nullptr, FALSE);
  UpdateWindow(v->window);
  const RECT cell = CellRect(v, v->currentRow, data, true);
  auto redInCell = [&] {
    for (int x = cell.left; x < cell.right; ++x)
      for (int y = cell.top; y < cell.bottom; ++y)
        if (vrplat::ui::ReadPixel(v->window, x, y) == RGB(255, 0, 0)) return true;
    return false;
  };
  EXPECT_TRUE(redInCell());
  v->columns[data].props.completeDisplay = 0;
  InvalidateRect(v->window, nullptr, FALSE);
  UpdateWindow(v->window);
  EXPECT_FALSE(redInCell());
}

// A binary cell with complete display reads its value and tells a blank one; in placeholder mode
// it reads nothing. A memo cell in placeholder mode shows its first line only.
TEST_F(BlobViewerTest, BinaryAndMemoCellsShowTheirValueOrTheirFirstLine) {
  MakeBlobTable("BINC.DB", 23, {1, 2, 3});
  TVWindow* v = Open("BINC.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, Engine().getRecord(v->cursor, 0, v->record, nullptr));
  BlobCellContext blob{v->link, v->record, 2, 23, 10, 100, false};
  {
    CellPicture p;
    EXPECT_EQ(1u, p.Draw(BinaryRenderer, blob, 0, 10101));  // record 1: blank
    EXPECT_NE(-1, p.LowestInk());
  }
  ASSERT_EQ(0, NextRecord(v, 1, false, false));
  ASSERT_EQ(0, Engine().getRecord(v->cursor, 0, v->record, nullptr));
  {
    CellPicture p;
    EXPECT_EQ(0u, p.Draw(BinaryRenderer, blob, 0, 10101));
  }
  const std::string memo = "first line\r\nsecond line\r\nthird line";
  MakeBlobTable("MEMO.DB", 22, std::vector<BYTE>(memo.begin(), memo.end()));
  TVWindow* m = Open("MEMO.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, NextRecord(m, 1, false, false));
  ASSERT_EQ(0, Engine().getRecord(m->cursor, 0, m->record, nullptr));
  BlobCellContext text{m->link, m->record, 2, 22, 10, 100, true};
  TEXTMETRICA tm{};
  int oneLine, allLines;
  {
    CellPicture p;
    GetTextMetricsA(p.dc, &tm);
    p.Draw(MemoRenderer, text, 0, 10100);
    oneLine = p.LowestInk();
  }
  {
    CellPicture p;
    text.placeholder = false;
    p.Draw(MemoRenderer, text, 0, 10100);
    allLines = p.LowestInk();
  }
  EXPECT_GT(oneLine, 10);
  EXPECT_LT(oneLine, 10 + tm.tmHeight);
  EXPECT_GE(allLines, 10 + 2 * tm.tmHeight);
}

// A click into the current cell opens its editor only where the cell's kind takes clicks: text
// and number cells do, a binary cell never, a graphic cell on a double click (into field view).
TEST_F(BlobViewerTest, ClicksOpenTheEditorOnlyInCellsThatTakeThem) {
  auto clickAt = [](TVWindow* v, LONG column, bool twice) {
    RECT cell = CellRect(v, v->currentRow, column, true);
    const int x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom) / 2;
    if (twice)
      vrplat::uidriver::DoubleClick(v->window, x, y);
    else
      vrplat::uidriver::Click(v->window, x, y);
  };
  MakeBlobTable("CLKB.DB", 23, {1, 2});
  TVWindow* b = Open("CLKB.DB", TV_STYLE_WINDOW, 400, 200);
  const LONG data = b->columnCount - 1;
  ASSERT_EQ(0, GoToColumn(b, data, false));
  clickAt(b, data, false);
  EXPECT_EQ(nullptr, b->child);
  clickAt(b, data, true);
  EXPECT_EQ(nullptr, b->child);
  ASSERT_EQ(0, GoToColumn(b, data - 1, false));  // the Id cell
  clickAt(b, data - 1, false);
  EXPECT_NE(nullptr, b->child);
  CloseEditor(b);
  DestroyWindow(b->window);  // the next view lies where this one did
  MakeBlobTable("CLKG.DB", 26, Picture(20, 10, 0, 0, 255));
  TVWindow* g = Open("CLKG.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, GoToColumn(g, data, false));
  clickAt(g, data, false);
  EXPECT_EQ(nullptr, g->child);
  clickAt(g, data, true);
  ASSERT_NE(nullptr, g->child);
  EXPECT_TRUE(g->editorFlags & ES_FIELD_VIEW);
  // In field view the viewer covers the cell; its double click leaves field view, and the
  // unchanged picture's viewer closes.
  RECT r;
  GetClientRect(g->child, &r);
  vrplat::uidriver::DoubleClick(g->child, r.right / 2, r.bottom / 2);
  EXPECT_EQ(nullptr, g->child);
  EXPECT_FALSE(g->editorFlags & ES_FIELD_VIEW);
}

// A picture stored as forms store it (its entries before the BMP data) shows as one stored bare.
TEST_F(BlobViewerTest, TheGraphicViewerReadsThePictureAFormStored) {
  const std::vector<BYTE> packed = Picture(30, 20, 0, 0, 255);
  BitmapRec* p = Bitmap_new();
  ASSERT_NE(0, Bitmap_fromPacked(p, packed.data(), packed.size()));
  HGLOBAL memory = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(0, FBbitmapToBytes(p, &memory, &size));
  Bitmap_free(p);
  std::vector<BYTE> stored(size);
  std::memcpy(stored.data(), GlobalLock(memory), size);
  GlobalUnlock(memory);
  GlobalFree(memory);
  MakeBlobTable("FORMPIC.DB", 26, stored);
  TVWindow* v = Open("FORMPIC.DB", TV_STYLE_WINDOW, 400, 200);
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  auto* picture = static_cast<BitmapRec*>(ViewerOf(w)->value);
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(30, Bitmap_width(picture));
  EXPECT_EQ(20, Bitmap_height(picture));
}


// ---- OLE cells and the OLE viewer -------------------------------------------------------------------
// A table whose OLE field holds, in the record with Id 2, an object of a class without a server
// here, presented by a picture; the desktop's OLE bridge is loaded as the desktop loads it.
class OleCellTest : public BlobViewerTest {
 protected:
  void SetUp() override {
    BlobViewerTest::SetUp();
    IUnknown* bridge = VnkApplication();
    void* manager = nullptr;
    ASSERT_NE(nullptr, bridge);
    ASSERT_EQ(S_OK, bridge->QueryInterface(IID_IKClassMgr, &manager));
    app->oleBridge = bridge;
    app->oleClassManager = manager;
  }
  void TearDown() override {
    if (app->oleClassManager) static_cast<IUnknown*>(app->oleClassManager)->Release();
    if (app->oleBridge) static_cast<IUnknown*>(app->oleBridge)->Release();
    app->oleBridge = app->oleClassManager = nullptr;
    BlobViewerTest::TearDown();
  }

  // The object as a document stream keeps it: present, the header, then the OLE 1 form with its
  // native data and the picture presenting it, sized (cx, cy) in hundredths of a millimetre.
  static std::vector<BYTE> StoredObject(const std::vector<BYTE>& dib, std::int32_t cx, std::int32_t cy) {
    std::vector<BYTE> b = {1, 0};
    b.resize(242, 0);
    auto text = [&](const char* t) {
      vrplat::le::Append32(b, std::uint32_t(std::strlen(t) + 1));
      b.insert(b.end(), t, t + std::strlen(t) + 1);
    };
    vrplat::le::Append32(b, 0x501);
    vrplat::le::Append32(b, 2);
    text("Gauge.Control.2");
    text("");
    text("");
    vrplat::le::Append32(b, 3);
    b.insert(b.end(), {1, 2, 3});
    vrplat::le::Append32(b, 0x501);
    vrplat::le::Append32(b, 5);
    text("DIB");
    vrplat::le::Append32(b, std::uint32_t(cx));
    vrplat::le::Append32(b, std::uint32_t(cy));
    vrplat::le::Append32(b, std::uint32_t(dib.size()));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
  }
  static OLE2STORAGE* LoadObject(const std::vector<BYTE>& stored) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, stored.size());
    std::memcpy(GlobalLock(memory), stored.data(), stored.size());
    GlobalUnlock(memory);
    BIOMEMSOURCE src{memory};
    BIOSTRUCT* s = nullptr;
    OLE2STORAGE* object = nullptr;
    if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY) == 0) {
      s->sourceSize = LONG(stored.size());
      object = LoadOLE2(s);
      bioClose(s, nullptr);
    }
    GlobalFree(memory);
    return object;
  }
  // An OLE table (subtype 25) whose record 2 holds a red object of 2540 x 2540 (one inch).
  void MakeOleTable(const char* name, std::int32_t cx = 2540, std::int32_t cy = -2540) {
    MakeBlobTable(name, 25, {});
    OLE2STORAGE* object = LoadObject(StoredObject(Picture(4, 4, 255, 0, 0), cx, cy));
    ASSERT_NE(nullptr, object);
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, 0, rec.data(), nullptr));
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr));
    ASSERT_EQ(0, FBwriteOle2ObjBlob(std::uint32_t(c), rec.data(), 2, 25, object));
    ASSERT_EQ(ZQE_OK, ZqeModifyRecord(c, rec.data(), 1));
    ZqeCloseCursor(&c);
    KillOLE2(object);
  }
  static bool AnyPixel(const CellPicture& p, COLORREF colour) {
    for (int x = 10; x < 110; ++x)
      for (int y = 10; y < 60; ++y)
        if (p.At(x, y) == colour) return true;
    return false;
  }
};

// An OLE cell draws the picture cached with its object; an object of a native table keeps no
// size, so its picture fills the cell. Reading it for the cell leaves the field's bytes.
TEST_F(OleCellTest, AnOleCellDrawsItsObjectsPictureAndLeavesTheBytes) {
  MakeOleTable("OLEC.DB");
  const std::vector<BYTE> before = StoredBlob("OLEC.DB");
  ASSERT_FALSE(before.empty());
  TVWindow* v = Open("OLEC.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, NextRecord(v, 1, false, false));
  ASSERT_EQ(0, Engine().getRecord(v->cursor, 0, v->record, nullptr));
  BlobCellContext blob{v->link, v->record, 2, 25, 10, 100, false};
  for (bool placeholder : {false, true}) {  // drawn in placeholder mode too
    CellPicture p;
    blob.placeholder = placeholder;
    EXPECT_EQ(0u, p.Draw(OleRenderer, blob, 0, 10103));
    EXPECT_EQ(RGB(255, 0, 0), p.At(10, 10));
    EXPECT_EQ(RGB(255, 0, 0), p.At(109, 59));
    EXPECT_EQ(RGB(255, 255, 255), p.At(111, 30));  // nothing outside the cell
    EXPECT_EQ(RGB(255, 255, 255), p.At(50, 61));
  }
  EXPECT_EQ(before, StoredBlob("OLEC.DB"));
}

// An object with a stored size (as dBASE OLE fields keep it) is drawn at the magnification,
// best fit for -1, placed by the alignment and clipped to the area.
TEST_F(OleCellTest, AStoredSizeIsDrawnAtTheMagnificationAndAlignment) {
  OLE2STORAGE* object = LoadObject(StoredObject(Picture(4, 4, 255, 0, 0), 2540, -2540));
  ASSERT_NE(nullptr, object);
  object->extentX = 2540, object->extentY = -2540;  // one inch: 96 pixels on the test screen
  const RECT area{10, 10, 110, 60};
  struct Case {
    LONG magnification;
    DWORD alignment;
    POINT red[2], white[2];
  } cases[] = {
      {100, 0, {{10, 10}, {105, 59}}, {{108, 30}, {50, 61}}},           // full size, cut at the bottom
      {-1, 1 | 4, {{37, 12}, {84, 58}}, {{34, 30}, {87, 30}}},          // 52 percent: 49 x 49 centred
      {25, 2 | 8, {{87, 37}, {109, 59}}, {{84, 50}, {100, 34}}},       // 24 x 24 at the bottom right
  };
  for (const Case& c : cases) {
    CellPicture p;
    EXPECT_TRUE(DrawOleObjectIn(object, p.dc, area, c.magnification, c.alignment));
    for (POINT at : c.red) EXPECT_EQ(RGB(255, 0, 0), p.At(at.x, at.y)) << c.magnification << " " << at.x << "," << at.y;
    for (POINT at : c.white)
      EXPECT_EQ(RGB(255, 255, 255), p.At(at.x, at.y)) << c.magnification << " " << at.x << "," << at.y;
  }
  KillOLE2(object);
}

// A blank OLE cell draws nothing (its placeholder outside complete display); bytes that hold no
// object, and an object with no bridge to draw it, show the placeholder rather than a blank.
TEST_F(OleCellTest, BlankCellsBadBytesAndNoBridge) {
  MakeOleTable("OLEB.DB");
  std::vector<BYTE> junk(300, 0x5A);
  MakeBlobTable("OLEJ.DB", 25, junk);
  TVWindow* v = Open("OLEB.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, Engine().getRecord(v->cursor, 0, v->record, nullptr));  // Id 1: blank
  BlobCellContext blob{v->link, v->record, 2, 25, 10, 100, false};
  {
    CellPicture p;
    EXPECT_EQ(1u, p.Draw(OleRenderer, blob, 0, 10103));
    EXPECT_EQ(-1, p.LowestInk());
  }
  {
    CellPicture p;
    blob.placeholder = true;
    EXPECT_EQ(1u, p.Draw(OleRenderer, blob, 0, 10103));
    EXPECT_NE(-1, p.LowestInk());
  }
  TVWindow* bad = Open("OLEJ.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, NextRecord(bad, 1, false, false));
  ASSERT_EQ(0, Engine().getRecord(bad->cursor, 0, bad->record, nullptr));
  BlobCellContext junkCell{bad->link, bad->record, 2, 25, 10, 100, false};
  {
    CellPicture p;
    p.Draw(OleRenderer, junkCell, 0, 10103);
    EXPECT_NE(-1, p.LowestInk());
    EXPECT_FALSE(AnyPixel(p, RGB(255, 0, 0)));
  }
  EXPECT_EQ(junk, StoredBlob("OLEJ.DB"));
  ASSERT_EQ(0, NextRecord(v, 1, false, false));
  ASSERT_EQ(0, Engine().getRecord(v->cursor, 0, v->record, nullptr));
  blob.placeholder = false;
  IUnknown* manager = static_cast<IUnknown*>(app->oleClassManager);
  app->oleClassManager = nullptr;
  {
    CellPicture p;
    p.Draw(OleRenderer, blob, 0, 10103);
    EXPECT_NE(-1, p.LowestInk());
    EXPECT_FALSE(AnyPixel(p, RGB(255, 0, 0)));
  }
  app->oleClassManager = manager;
}

// The grid paints the stored picture in the OLE column, and showing the records and leaving
// them keeps the field's bytes.
TEST_F(OleCellTest, TheGridShowsTheStoredPicture) {
  MakeOleTable("OLEG.DB");
  const std::vector<BYTE> before = StoredBlob("OLEG.DB");
  TVWindow* v = Open("OLEG.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_NE(nullptr, v);
  InvalidateRect(v->window, nullptr, FALSE);
  UpdateWindow(v->window);
  ASSERT_TRUE(vrplat::ui::CaptureWindowPng(v->window, ViewTest::Picture("grid-ole.png").c_str()));
  const RECT blank = CellRect(v, 0, 2, true), held = CellRect(v, 1, 2, true);
  EXPECT_EQ(RGB(255, 0, 0), vrplat::ui::ReadPixel(v->window, held.left + 3, (held.top + held.bottom) / 2));
  EXPECT_NE(RGB(255, 0, 0), vrplat::ui::ReadPixel(v->window, blank.left + 3, (blank.top + blank.bottom) / 2));
  ASSERT_EQ(0, NextRecord(v, 1, false, false));
  UpdateWindow(v->window);
  SendMessageA(v->window, WM_CLOSE, 0, 0);
  EXPECT_EQ(before, StoredBlob("OLEG.DB"));
}


// The OLE viewer reads the field's object and draws its picture; opening it asks for edit mode,
// then says that no server is there; a failed paste keeps the object; posting the record after
// all that writes the field's bytes unchanged.
TEST_F(OleCellTest, TheOleViewerShowsTheObjectAndOpeningItSaysNoServerIsThere) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  MakeOleTable("OLEV.DB");
  const std::vector<BYTE> before = StoredBlob("OLEV.DB");
  TVWindow* v = Open("OLEV.DB", TV_STYLE_WINDOW, 400, 200);
  std::vector<std::string> reported;
  CaptureReports(reported);
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  char name[64] = "";
  GetClassNameA(w, name, sizeof name);
  EXPECT_STREQ(OLE_VIEWER_CLASS, name);
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  {
    CellPicture p;
    RECT r{0, 0, 60, 30};
    ViewerOf(w)->cls->paint(ViewerOf(w), p.dc, r);
    EXPECT_EQ(RGB(255, 0, 0), p.At(1, 1));
    EXPECT_EQ(RGB(255, 0, 0), p.At(58, 28));
  }
  // Outside edit mode the view says that edit mode is needed.
  SendMessageA(w, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  ASSERT_EQ(1u, reported.size());
  EXPECT_NE(std::string::npos, reported[0].find("Not in Edit mode")) << reported[0];
  ASSERT_EQ(0, BeginEdit(v));
  w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  // In edit mode a double click is reported as the server's failure to start (33051, whose
  // text this test's resources lack), as the script's launch action answers.
  SendMessageA(w, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(2u, reported.size());
  EXPECT_EQ(33051, SendMessageA(w, FVM_ACTION, 2586, 0));  // EditLaunchServer
  EXPECT_EQ(3u, reported.size());
  // Nothing can be pasted: reported, and the object stays.
  EXPECT_EQ(0, SendMessageA(w, FVM_COMMAND_AVAILABLE, 30653, 0));
  EXPECT_EQ(33068, SendMessageA(w, TV_MENU_COMMAND, 30653, 0));
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ(1, SendMessageA(w, FVM_COMMAND_AVAILABLE, 30654, 0));
  EXPECT_EQ(34366, SendMessageA(w, FVM_ACTION, 2577, 0));
  ASSERT_EQ(0, CommitFieldEdit(v));
  ASSERT_EQ(0, CommitRecord(v, POST_CLOSE_BLANK));
  EXPECT_EQ(before, StoredBlob("OLEV.DB"));
}

// Backspace in edit mode deletes the object, and the posted record keeps a blank field.
TEST_F(OleCellTest, BackspaceDeletesTheObjectAndThePostBlanksTheField) {
  MakeOleTable("OLED.DB");
  TVWindow* v = Open("OLED.DB", TV_STYLE_WINDOW, 400, 200);
  ASSERT_EQ(0, BeginEdit(v));
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  SendMessageA(w, FVM_KEY_DOWN, VK_BACK, 0);
  EXPECT_EQ(1, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ(0, SendMessageA(w, FVM_COMMAND_AVAILABLE, 30652, 0));  // nothing to copy
  ASSERT_NE(nullptr, v->pendingRecord);
  ASSERT_EQ(0, CommitFieldEdit(v));
  ASSERT_EQ(0, CommitRecord(v, POST_CLOSE_BLANK));
  EXPECT_TRUE(StoredBlob("OLED.DB").empty());
}

// An object cut from its field goes onto the clipboard of OLE objects and pastes back with the
// bytes it had; a paste link of an embedded object fails, keeps the object and puts "Link
// Source" first among the formats a drop takes.
TEST_F(OleCellTest, AnObjectCutAndPastedBackKeepsItsBytesAndAFailedPasteKeepsTheObject) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  MakeOleTable("OLEP.DB");
  const std::vector<BYTE> before = StoredBlob("OLEP.DB");
  TVWindow* v = Open("OLEP.DB", TV_STYLE_WINDOW, 400, 200);
  std::vector<std::string> reported;
  CaptureReports(reported);
  ASSERT_EQ(0, BeginEdit(v));
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, SendMessageA(w, FVM_COMMAND_AVAILABLE, 30653, 0));  // nothing to paste yet
  EXPECT_EQ(0, SendMessageA(w, TV_MENU_COMMAND, 30651, 0));        // cut
  EXPECT_EQ(1, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ(1, SendMessageA(w, FVM_COMMAND_AVAILABLE, 30653, 0));
  EXPECT_EQ(0, SendMessageA(w, FVM_COMMAND_AVAILABLE, 30656, 0));  // an embedded object: no link
  EXPECT_EQ(0, SendMessageA(w, TV_MENU_COMMAND, 30653, 0));        // paste
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  auto firstFormat = [&] {
    BYTE entry[140] = {};
    EXPECT_EQ(1, SendMessageA(w, FVM_DROP_FORMAT, 0, LPARAM(entry)));
    char name[64] = "";
    std::uint32_t format = 0;
    std::memcpy(&format, entry, 4);
    GetClipboardFormatNameA(format, name, sizeof name);
    return std::string(name);
  };
  EXPECT_EQ(2, SendMessageA(w, FVM_DROP_FORMAT_COUNT, 0, 0));
  EXPECT_EQ("Embed Source", firstFormat());
  EXPECT_EQ(33069, SendMessageA(w, TV_MENU_COMMAND, 30656, 0));  // paste link
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ("Link Source", firstFormat());
  ASSERT_EQ(0, CommitFieldEdit(v));
  ASSERT_EQ(0, CommitRecord(v, POST_CLOSE_BLANK));
  EXPECT_EQ(before, StoredBlob("OLEP.DB"));
  EXPECT_EQ(1u, reported.size());  // the failed paste link
}

// The view's container: the server's text beside the window's title and the title back; drops
// only in edit mode and on an editable field, where a dropped storage becomes the object; no
// container for a table frame of a form.
TEST_F(OleCellTest, TheContainerKeepsTheTitleAndChecksDrops) {
  MakeOleTable("OLEK.DB");
  TVWindow* v = Open("OLEK.DB", TV_STYLE_WINDOW, 400, 200);
  IKContainer* c = OleContainerOf(v);
  ASSERT_NE(nullptr, c);
  HWND frame = v->parent;
  SetWindowTextA(frame, "Orders");
  EXPECT_EQ(S_OK, c->AppendWindowTitle(u"Paint"));
  char title[128] = "";
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_STREQ("Orders (Paint)", title);
  EXPECT_EQ(S_OK, c->RestoreUI());
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_STREQ("Orders", title);
  c->AppendWindowTitle(u"Paint - Orders");
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_STREQ("Paint - Orders", title);
  c->AppendWindowTitle(nullptr);

  std::vector<std::string> reported;
  CaptureReports(reported);
  IUnknown* target = nullptr;
  ASSERT_EQ(S_OK, c->FindDropTarget(POINT{}, &target));
  void* p = nullptr;
  ASSERT_EQ(S_OK, target->QueryInterface(IID_IKDropDest, &p));
  auto* drop = static_cast<IKDropDest*>(p);
  v->currentColumn = v->columnCount - 1;
  EXPECT_EQ(0, drop->CountFormats());
  ASSERT_EQ(1u, reported.size());
  EXPECT_NE(std::string::npos, reported[0].find("Not in Edit mode. Press F9 to edit data.")) << reported[0];
  ASSERT_EQ(0, BeginEdit(v));
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  SendMessageA(w, FVM_KEY_DOWN, VK_BACK, 0);
  ASSERT_EQ(1, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ(2, drop->CountFormats());
  OLE2STORAGE* object = LoadObject(StoredObject(Picture(4, 4, 0, 0, 255), 2540, -2540));
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(S_OK, drop->Drop(object->storage));
  EXPECT_EQ(0, SendMessageA(w, FVM_IS_BLANK, 0, 0));
  EXPECT_EQ(E_FAIL, drop->Drop(nullptr));  // no storage: nothing taken
  const LONG keep = v->columns[v->currentColumn].selectable;
  v->columns[v->currentColumn].selectable = 0;
  EXPECT_EQ(E_FAIL, drop->DragFeedback(nullptr));
  v->columns[v->currentColumn].selectable = keep;
  ASSERT_EQ(2u, reported.size());
  EXPECT_NE(std::string::npos, reported[1].find("This field cannot be edited.")) << reported[1];
  drop->Release();
  target->Release();
  KillOLE2(object);

  TVWindow* frameView = Open("OLEK.DB", TV_STYLE_FORM, 400, 200);
  EXPECT_EQ(nullptr, OleContainerOf(frameView));
}

// In field view an object of a known size (one inch here, 96 pixels) is shown at its full size
// with scroll bars over the part that does not fit; End scrolls to its far corner, Home back.
TEST_F(OleCellTest, FieldViewScrollsOverTheObjectAtItsFullSize) {
  MakeOleTable("OLES.DB");
  TVWindow* v = Open("OLES.DB", TV_STYLE_WINDOW, 400, 200);
  HWND w = ViewerOn(v, 2);
  ASSERT_NE(nullptr, w);
  OLE2STORAGE* object = LoadObject(StoredObject(Picture(4, 4, 255, 0, 0), 2540, -2540));
  ASSERT_NE(nullptr, object);
  object->extentX = 2540, object->extentY = -2540;  // as a dBASE field keeps it
  SendMessageA(w, FVM_TAKE_VALUE, 0, LPARAM(object));
  SendMessageA(w, FVM_FIELD_VIEW, 1, 0);
  MoveWindow(w, 0, 0, 50, 40, TRUE);
  RECT client{};
  GetClientRect(w, &client);
  int low = -1, high = -1;
  GetScrollRange(w, SB_HORZ, &low, &high);
  EXPECT_EQ(0, low);
  EXPECT_EQ(96 - client.right, high);
  GetScrollRange(w, SB_VERT, &low, &high);
  EXPECT_EQ(96 - client.bottom, high);
  SendMessageA(w, FVM_KEY_DOWN, VK_END, 0);
  EXPECT_EQ(96 - client.right, GetScrollPos(w, SB_HORZ));
  EXPECT_EQ(96 - client.bottom, GetScrollPos(w, SB_VERT));
  SendMessageA(w, FVM_KEY_DOWN, VK_HOME, 0);
  EXPECT_EQ(0, GetScrollPos(w, SB_HORZ));
  // Out of field view there are none.
  SendMessageA(w, FVM_FIELD_VIEW, 0, 0);
  GetScrollRange(w, SB_HORZ, &low, &high);
  EXPECT_EQ(0, high);
}

}  // namespace viewers_test
