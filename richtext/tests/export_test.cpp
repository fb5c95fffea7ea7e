// Exports of formatted text to HTML, RTF and XML, compared with their fixtures, and a picture of
// laid-out text drawn through the drawing layer.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "richtext/richtext.h"
#include "testsupport/hostfiles.h"
#include "uidriver/uidriver.h"

namespace export_test {

// Binary mode keeps CR LF pairs as they are, so the tests compare byte for byte. A file that can't
// be opened gives an empty string, which then fails the comparison with any real output.
std::string Fixture(const char* name) {
  std::ifstream in(std::string(RT_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

// Writes what a test produced next to the test output, for renewing a fixture by hand.
void Keep(const char* name, const std::string& bytes) {
  const char* dir = std::getenv("VR_TEST_OUTPUT");
  if (!dir) return;
  std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << bytes;
}

// Tells the two fonts of SetUp apart by point size alone: 10 gives 0, any other size gives 1.
int FontIndex(void*, FontId f) { return fonGetPointSize(f) == 10 ? 0 : 1; }
// Black is 0 and any other colour 2, so the green set in SetUp is written with index 2.
int ColourIndex(void*, COLORREF c) { return c == 0 ? 0 : 2; }

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, fonInitFonts(nullptr));
    ASSERT_EQ(0, esStartup());
    ASSERT_EQ(0, esInitStore(&s, nullptr));
    FontRec r{};
    r.size = 200;
    r.weight = 400;
    r.attributes = FONATTR_REGULAR;
    r.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynA(r.faceName, "Arial", 32);
    arial = fonPutCatFont(nullptr, &r);
    // The same record is reused for the second font, so every field that differs from Arial has to
    // be set again before the put.
    r.size = 280;
    r.weight = 700;
    r.attributes = FONATTR_BOLD;
    r.pitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    lstrcpynA(r.faceName, "Times New Roman", 32);
    times = fonPutCatFont(nullptr, &r);
    // Two fonts, a colour, a tab and a justified paragraph, with characters that need escapes.
    std::string text =
        "Price <list> & \"more\":\t12\r\nA justified paragraph that runs over more than one line "
        "of the box so that it wraps.\r\nPage ";
    ASSERT_EQ(0, esInsertText(&s, text.data(), int32_t(text.size()), 0));
    // Ends the selection, so that the next insert adds to the text instead of replacing what is
    // selected.
    esSetSelecting(&s, 0);
    ASSERT_EQ(0, esInsertText(&s, "\x07", 1, 1));  // the page-number byte goes in raw
    esSelect(&s, 0);
    esSetFont(&s, arial, 0);
    // Positions 0 to 5 cover "Price"; 6 to 12 below cover "<list>", so the green run also holds
    // characters that need escapes.
    esMoveCaretTo(&s, 0, 0);
    esMoveCaretTo(&s, 1, 5);
    esSetFont(&s, times, 0);
    esMoveCaretTo(&s, 0, 6);
    esMoveCaretTo(&s, 1, 12);
    esSetColour(&s, RGB(0, 128, 0));
    RulerRecord j{};
    j.para.tabInterval = 720;
    j.para.alignment = 3;
    uint32_t h = 0;
    ASSERT_EQ(0, ruInsert(&j, &h));
    esSetSelecting(&s, 0);
    // The first paragraph takes 27 characters with its tab and CR LF, so 30 lies in the second
    // one. Only that paragraph is justified; the first keeps the default ruler.
    esMoveCaretTo(&s, 0, 30);
    ASSERT_EQ(0, esSetRuler(&s, h, 0));
    esSetSelecting(&s, 0);
    props.alignment = 3;
    props.lineSpacing = 0;
    props.backColour = RGB(255, 255, 255);
    props.boxWidth = 4320;
    props.boxHeight = 2880;
    props.wordWrap = 1;
    s.mode |= ES_MODE_WRAP;
    // Same width as props.boxWidth, so the lines break where the exported box ends.
    esSetWrapWidth(&s, 4320);
  }
  // Reverse order of SetUp: the store goes while the engine and the fonts it uses are still up.
  void TearDown() override {
    esFreeStore(&s);
    esShutdown();
    fonDeinitFonts(nullptr);
  }
  RichTextStore s{};
  FontId arial = 0, times = 0;
  ExportProps props{};
};

TEST_F(Export, HtmlEscapesTextAndBreaksOnlyAtLineEnds) {
  // The null buffer asks for the size. The string then gets exactly that many bytes, and the
  // second call must return the same number.
  int32_t need = esExportHtml(&s, nullptr, 0, "<P>", "</P>");
  std::string html(need, '\0');
  EXPECT_EQ(need, esExportHtml(&s, html.data(), need, "<P>", "</P>"));
  Keep("export.html", html);
  EXPECT_EQ(Fixture("export.html"), html);
  // An empty text writes nothing; its size query still counts head and tail.
  RichTextStore e{};
  ASSERT_EQ(0, esInitStore(&e, nullptr));
  char buf[16];
  EXPECT_EQ(0, esExportHtml(&e, buf, sizeof buf, "<P>", "</P>"));
  // 3 bytes for "<P>" and 4 for "</P>".
  EXPECT_EQ(7, esExportHtml(&e, nullptr, 0, "<P>", "</P>"));
  esFreeStore(&e);
}

TEST_F(Export, RtfOfTheLaidOutLines) {
  BIOSTRUCT* st = nullptr;
  BIOMEMSOURCE src{nullptr};
  ASSERT_EQ(0, bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY));
  RtfDocTables doc{FontIndex, ColourIndex, nullptr};
  ASSERT_EQ(0, esExportRtf(&s, st, &doc, &props, 0x10));
  // Has to be read before the close, which ends the stream and hands over its memory block. The
  // block may be larger than what was written, so this position gives the length of the text.
  LONG size = bioGetPosition(st);
  HGLOBAL memory = nullptr;
  bioClose(st, &memory);
  std::string rtf(static_cast<char*>(GlobalLock(memory)), size);
  GlobalUnlock(memory);
  GlobalFree(memory);
  Keep("export.rtf", rtf);
  EXPECT_EQ(Fixture("export.rtf"), rtf);
  // Found at 0, so the output opens with the paragraph's alignment and has no document header
  // before it.
  EXPECT_EQ(0u, rtf.find("\\qj"));
  // The raw 0x07 byte from SetUp comes out as a PAGE field.
  EXPECT_NE(std::string::npos, rtf.find("{\\field{\\*\\fldinst { PAGE  \\\\* MERGEFORMAT }}{\\fldrslt{1}}}"));
  EXPECT_EQ(0, esExportRtf(&s, nullptr, &doc, &props, 0x40));  // more than one line
}

TEST_F(Export, XmlLinesWithTheAlignment) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + "rt_export_test.xml";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  EXPECT_EQ(1, esExportXml(&s, f, &props, 0, 0));
  // Opened with share mode 0, so the file can't be opened for reading until this handle is closed.
  CloseHandle(f);
  std::stringstream b;
  f = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  char chunk[4096];
  // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop.
  DWORD got = 0;
  while (ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got) b.write(chunk, got);
  CloseHandle(f);
  DeleteFileA(path.c_str());
  Keep("export.xml", b.str());
  EXPECT_EQ(Fixture("export.xml"), b.str());
  // The first paragraph is left-aligned by its own ruler although props.alignment is 3.
  EXPECT_NE(std::string::npos, b.str().find("Align=\"LEFT\""));
}

// Paints the store's line images: fonts and colours from the items, tabs at their stops, each
// line on its baseline (twips to pixels at 96 per inch).
RichTextStore* gPainted = nullptr;

void PaintStore(HDC dc, RichTextStore* s) {
  RECT all{0, 0, 400, 200};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  if (esBeginLineImages(s, 0, 0)) return;
  LineImage* im = nullptr;
  while (esNextLineImage(s, &im) == 0) {
    int32_t x = im->left;
    // 1440 twips per inch over 96 pixels gives 15; the 4 is a margin in pixels. A left edge of 360
    // twips lands on pixel 360 / 15 + 4 = 28.
    int y = (im->top + im->ascent) / 15 + 4;
    HFONT font = nullptr;
    for (int i = 0; i < im->itemCount; ++i) {
      const LineItem& it = im->items[i];
      int32_t from = it.offset;
      if (it.kind == 0) {
        // Selecting the stock font returns the old one, which may be deleted only once it is out
        // of the DC.
        if (font) DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
        font = fonOpenFont(FontId(it.value), FON_SCREEN, 1024);
        SelectObject(dc, font);
      } else if (it.kind == 3) {
        SetTextColor(dc, COLORREF(it.value));
      } else if (it.kind == 1) {
        // A tab item carries the place where the text after it starts; its own character is
        // skipped, not drawn.
        x = it.x;
        ++from;
      }
      // An item's text runs up to the next item's offset, the last one's to the end of the line. A
      // font item directly followed by a colour item has no text and draws nothing.
      int32_t to = i + 1 < im->itemCount ? im->items[i + 1].offset : im->textLength;
      if (to > from) TextOutA(dc, x / 15 + 4, y, im->text + from, to - from);
      // Advances in twips by the laid-out width, so pixel rounding doesn't add up along the line.
      x += it.width;
    }
    if (font) DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
    esFreeLineImage(im);
  }
  esEndLineImages(s);
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // Without a store nothing is drawn, but BeginPaint and EndPaint still validate the window;
    // otherwise WM_PAINT would keep coming.
    if (gPainted) PaintStore(dc, gPainted);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Export, PictureOfLaidOutParagraphsWithTabsAndTwoFonts) {
  RulerRecord r{};
  r.para.tabInterval = 720;
  r.para.leftIndent = 360;
  r.para.firstLine = 0;
  TabSet* t = ruNewTabSet(2);
  t->stops[0] = {TAB_RIGHT | (2 << 5), '.', 3600};
  t->stops[1] = {TAB_DECIMAL, '.', 4800};
  r.tabs = t;
  uint32_t h = 0;
  ASSERT_EQ(0, ruInsert(&r, &h));
  ruFreeTabSet(t);
  // With the caret at 0 and no selection the tab ruler goes to the first paragraph; the second
  // stays justified.
  esMoveCaretTo(&s, 0, 0);
  ASSERT_EQ(0, esSetRuler(&s, h, 0));
  s.mode |= ES_MODE_WRAP;
  // 5400 twips are 360 pixels, which with the margin fits the 400-pixel window.
  esSetWrapWidth(&s, 5400);
  WNDCLASSA wc{};
  wc.lpfnWndProc = PictureProc;
  wc.lpszClassName = "RichTextPictureTest";
  wc.hInstance = GetModuleHandleA(nullptr);
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "RichTextPictureTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(nullptr, window);
  gPainted = &s;
  const char* out = std::getenv("VR_TEST_OUTPUT");
  std::string made = std::string(out ? out : ".") + "/richtext_lines.png";
  ASSERT_TRUE(vrplat::uidriver::SavePng(window, made));
  // Cleared before the window goes, so a late WM_PAINT can't reach the store.
  gPainted = nullptr;
  DestroyWindow(window);
  UnregisterClassA("RichTextPictureTest", wc.hInstance);
  std::string reference = vrtest::ReadHostFile(std::string(RT_TEST_DATA) + "/richtext_lines.png");
  ASSERT_FALSE(reference.empty()) << "no reference picture";
  // Compares the PNG files' bytes, so a single changed pixel fails. EXPECT_TRUE keeps the binary
  // data out of the test log.
  EXPECT_TRUE(vrtest::ReadHostFile(made) == reference) << "the picture differs from the reference: " << made;
}

}  // namespace export_test
