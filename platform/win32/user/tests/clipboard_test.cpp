// The clipboard: text with its synthesized forms, a DIB and the bitmap made from it,
// delayed rendering, registered formats, owners and errors, and the clipboard shared with
// another process (this test program run again as a child with an environment flag).
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

#include "testsupport/child.h"
#include "testsupport/topwindow.h"


namespace clipboard_test {

const char* const kClass = "VrClipTestWindow";
// Both test windows append here and the entries don't say which window heard the message. A test
// therefore clears the list just before the step it checks, then compares the whole list, so an
// extra message fails as surely as a missing one.
std::vector<UINT> seen;

// Makes a movable global block holding the text and its final zero, the form CF_TEXT needs: "mine"
// takes 5 bytes. Once SetClipboardData accepts the handle the system owns it, so callers don't
// free it.
HGLOBAL Text(const char* text) {
  size_t n = std::strlen(text) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), text, n);
  GlobalUnlock(h);
  return h;
}

// Copies the text out and leaves the handle alone, as it belongs to the clipboard. The block's
// size bounds the search for the final zero, so a block without one is not read past its end. A
// missing format gives "<null>", which fails a comparison readably.
std::string TextOf(HANDLE h) {
  if (h == nullptr) return "<null>";
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string s(p, strnlen(p, GlobalSize(h)));
  GlobalUnlock(h);
  return s;
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROYCLIPBOARD || message == WM_RENDERFORMAT || message == WM_DRAWCLIPBOARD) {
    seen.push_back(message);
  }
  // The window asking for the data has the clipboard open while this message is handled, so the
  // promised text is set without an OpenClipboard here.
  if (message == WM_RENDERFORMAT && wParam == CF_TEXT) SetClipboardData(CF_TEXT, Text("rendered late"));
  return DefWindowProcA(window, message, wParam, lParam);
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.registered());
    a_ = windows_.Make("", WS_POPUP, 0, 0, 10, 10);
    b_ = windows_.Make("", WS_POPUP, 0, 0, 10, 10);
    // The list is global and outlives each fixture, so entries from an earlier test must go.
    seen.clear();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test with the clipboard still open, which would make OpenClipboard
    // fail in the tests after it.
    if (GetOpenClipboardWindow() != nullptr) CloseClipboard();
    EXPECT_TRUE(windows_.Close());
  }
  testsupport::TopWindows windows_{kClass, Proc};
  HWND a_ = nullptr, b_ = nullptr;
};

TEST_F(ClipboardTest, TextRoundTripWithSynthesizedForms) {
  ASSERT_TRUE(OpenClipboard(a_));
  EXPECT_FALSE(OpenClipboard(b_));  // open by another window
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), a_);
  EXPECT_EQ(GetOpenClipboardWindow(), a_);
  ASSERT_NE(SetClipboardData(CF_TEXT, Text("Caf\xE9 \xBD")), nullptr);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  // One format was set; the count includes the two synthesized from it.
  EXPECT_EQ(CountClipboardFormats(), 3);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
  // Opening does not change the owner: a_ keeps the clipboard until b_ empties it below, which is
  // why a_ is then the one told.
  ASSERT_TRUE(OpenClipboard(b_));
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "Caf\xE9 \xBD");
  // In code page 437: e acute is 0x82, one half 0xAB.
  EXPECT_EQ(TextOf(GetClipboardData(CF_OEMTEXT)), "Caf\x82 \xAB");
  HANDLE wide = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(wide, nullptr);
  const char16_t* w = static_cast<const char16_t*>(GlobalLock(wide));
  EXPECT_EQ(std::u16string(w), u"Caf\u00E9 \u00BD");
  GlobalUnlock(wide);
  std::vector<UINT> order;
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) order.push_back(f);
  EXPECT_EQ(order, (std::vector<UINT>{CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}));
  // Zero from EnumClipboardFormats means the end or a failure; only the last error tells them
  // apart.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  // Emptying tells the old owner.
  seen.clear();
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(seen, (std::vector<UINT>{WM_DESTROYCLIPBOARD}));
  EXPECT_EQ(GetClipboardOwner(), b_);
  EXPECT_EQ(CountClipboardFormats(), 0);
  CloseClipboard();
  EXPECT_EQ(SetClipboardData(CF_TEXT, Text("x")), nullptr);  // the handle stays the caller's
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
}

TEST_F(ClipboardTest, DibAndTheBitmapMadeFromIt) {
  // A 2x2 DIB, 32 bits, bottom-up: red, green / blue, white.
  struct {
    BITMAPINFOHEADER h;
    // At 32 bits with BI_RGB no colour table comes between header and pixels, so the struct is the
    // whole DIB: 40 + 4 * 4 = 56 bytes.
    DWORD pixels[4];
  } dib{};
  dib.h.biSize = sizeof(BITMAPINFOHEADER);
  dib.h.biWidth = 2;
  dib.h.biHeight = 2;
  dib.h.biPlanes = 1;
  dib.h.biBitCount = 32;
  dib.h.biCompression = BI_RGB;
  dib.pixels[0] = 0x000000FF;  // bottom left: blue
  dib.pixels[1] = 0x00FFFFFF;
  // DIB pixels read 0x00RRGGBB, while RGB() puts red in the low byte. With the bottom row first,
  // this third value is the pixel at (0, 0), expected below as RGB(255, 0, 0).
  dib.pixels[2] = 0x00FF0000;  // top left: red
  dib.pixels[3] = 0x0000FF00;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof dib);
  std::memcpy(GlobalLock(h), &dib, sizeof dib);
  GlobalUnlock(h);
  ASSERT_TRUE(OpenClipboard(a_));
  EmptyClipboard();
  SetClipboardData(CF_DIB, h);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  ASSERT_TRUE(OpenClipboard(a_));
  HANDLE back = GetClipboardData(CF_DIB);
  ASSERT_EQ(GlobalSize(back), sizeof dib);
  EXPECT_EQ(std::memcmp(GlobalLock(back), &dib, sizeof dib), 0);
  GlobalUnlock(back);
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
  // The bitmap is the clipboard's, so it is not deleted here, but it must leave the context before
  // EmptyClipboard frees it.
  SelectObject(dc, old);
  DeleteDC(dc);
  // And the other way: a bitmap gives a DIB.
  EmptyClipboard();
  HBITMAP made = CreateBitmap(3, 1, 1, 32, nullptr);
  SetClipboardData(CF_BITMAP, made);
  HANDLE fromBitmap = GetClipboardData(CF_DIB);
  ASSERT_NE(fromBitmap, nullptr);
  BITMAPINFOHEADER header;
  std::memcpy(&header, GlobalLock(fromBitmap), sizeof header);
  GlobalUnlock(fromBitmap);
  EXPECT_EQ(header.biWidth, 3);
  EXPECT_EQ(header.biHeight, 1);
  // A damaged DIB gives no bitmap and no crash.
  EmptyClipboard();
  // Twenty bytes are fewer than the 40 of a header, and the size field itself reads 0x7F7F7F7F, so
  // neither the block nor its fields can be taken at their word.
  HGLOBAL bad = GlobalAlloc(GMEM_MOVEABLE, 20);
  std::memset(GlobalLock(bad), 0x7F, 20);
  GlobalUnlock(bad);
  SetClipboardData(CF_DIB, bad);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  CloseClipboard();
}

TEST_F(ClipboardTest, DelayedRenderingAndRegisteredFormats) {
  UINT mine = RegisterClipboardFormatA("Vandrel Test Format");
  ASSERT_GE(mine, 0xC000u);
  // Names match without regard to case, and the first spelling is the one kept, as the name read
  // back shows.
  EXPECT_EQ(RegisterClipboardFormatA("vandrel test format"), mine);
  char name[64];
  EXPECT_EQ(GetClipboardFormatNameA(mine, name, sizeof name), 19);
  EXPECT_STREQ(name, "Vandrel Test Format");
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);

  ASSERT_TRUE(OpenClipboard(a_));
  EmptyClipboard();
  // A null handle promises the format for later. Null is also the answer on failure, so the
  // availability check after closing is what shows that the promise was taken.
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);  // promised
  SetClipboardData(mine, Text("mine"));
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(mine));
  ASSERT_TRUE(OpenClipboard(b_));
  seen.clear();
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "rendered late");
  EXPECT_EQ(seen, (std::vector<UINT>{WM_RENDERFORMAT}));
  EXPECT_EQ(TextOf(GetClipboardData(mine)), "mine");
  EXPECT_EQ(GetClipboardData(CF_WAVE), nullptr);
  CloseClipboard();
  // A viewer hears of changes.
  EXPECT_EQ(SetClipboardViewer(b_), nullptr);
  seen.clear();
  OpenClipboard(a_);
  EmptyClipboard();
  CloseClipboard();
  // a_ still owns the clipboard, since b_ only read from it. Emptying tells a_ at once; the viewer
  // b_ hears when the clipboard closes.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_DESTROYCLIPBOARD, WM_DRAWCLIPBOARD}));
  EXPECT_TRUE(ChangeClipboardChain(b_, nullptr));
  EXPECT_EQ(GetClipboardViewer(), nullptr);
}

// The child's half of the test between processes: it finds the parent's text and puts
// its own in a registered format and as text.
TEST(ClipboardChild, ReadsAndWrites) {
  // In an ordinary run of the whole program no parent has put its text on the clipboard, so the
  // checks below would fail.
  if (std::getenv("VR_CLIPBOARD_CHILD") == nullptr) GTEST_SKIP() << "run by ClipboardTest.SharedWithAnotherProcess";
  // With no window given here, emptying leaves the clipboard without an owner window, and the
  // parent later gets null from GetClipboardOwner.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "from the parent");
  EXPECT_EQ(TextOf(GetClipboardData(CF_OEMTEXT)), "from the parent");
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(RegisterClipboardFormatA("Vandrel Child Format"), Text("child data"));
  SetClipboardData(CF_TEXT, Text("from the child"));
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, SharedWithAnotherProcess) {
  ASSERT_TRUE(OpenClipboard(a_));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Text("from the parent"));
  ASSERT_TRUE(CloseClipboard());
  // Taken after closing, so the parent's own changes are already counted and a higher number later
  // must come from the child.
  DWORD before = GetClipboardSequenceNumber();

  pid_t child = testsupport::StartSelf("ClipboardChild.ReadsAndWrites", {"VR_CLIPBOARD_CHILD=1"});
  ASSERT_GT(child, 0);
  // A failed check in the child gives a nonzero exit code. Waiting also ensures that its writes
  // are finished before they are read.
  ASSERT_EQ(testsupport::WaitChild(child), 0);

  // The old owner hears that it lost the clipboard once this process sees the change.
  seen.clear();
  // This call is where the process notices the child's change and a_ gets its message, so the list
  // is cleared before it and compared after it.
  EXPECT_GT(GetClipboardSequenceNumber(), before);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_DESTROYCLIPBOARD}));
  EXPECT_EQ(GetClipboardOwner(), nullptr);  // a window of the other process
  // The processes share only the name; registering it again gives the number under which the child
  // stored its data.
  UINT childFormat = RegisterClipboardFormatA("Vandrel Child Format");
  EXPECT_TRUE(IsClipboardFormatAvailable(childFormat));
  ASSERT_TRUE(OpenClipboard(b_));
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "from the child");
  EXPECT_EQ(TextOf(GetClipboardData(childFormat)), "child data");
  CloseClipboard();
}

}  // namespace clipboard_test
