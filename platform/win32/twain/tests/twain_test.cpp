// The scanner sources over the scanner library's test backend (a scratch set-up naming it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/memory.h"
#include "win32/gdi.h"
#include "win32/twain.h"

WINBASEAPI LONG WINAPI TwainOpenSession(HWND window, LPCSTR applicationName);
WINBASEAPI LONG WINAPI TwainCloseSession(LONG session);
WINBASEAPI LONG WINAPI TwainGetSourceCount(LONG session);
WINBASEAPI LONG WINAPI TwainGetSourceByIndex(LONG session, LPSTR buffer, int size, int index);
WINBASEAPI LONG WINAPI TwainGetSource(LONG session, LPSTR buffer, int size);
WINBASEAPI LONG WINAPI TwainSelectSource(LONG session);
WINBASEAPI LONG WINAPI TwainAcquire(LONG session, int mode, BOOL showUI, LPCSTR fileName, TwainDoneProc done,
                                    void* user);

namespace twain_test {

// A set-up of the scanner library with its test backend alone, at 50 dots an inch.
void UseTestBackend() {
  const std::string dir = vrplat::VandrelHome() + "/sane";
  mkdir(dir.c_str(), 0700);
  std::ofstream(dir + "/dll.conf") << "test\n";
  std::ofstream(dir + "/test.conf") << "resolution 50.0\n";
  setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
}

TEST(ScannerSources, TheTestBackendsDevicesAndAPageFromOne) {
  UseTestBackend();
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  ASSERT_EQ(2, TwainGetSourceCount(s));
  char name[kTwainNameSize] = {};
  EXPECT_EQ(1, TwainGetSourceByIndex(s, name, sizeof name, 2));
  EXPECT_STREQ("test:1", name);
  EXPECT_EQ(0, TwainGetSourceByIndex(s, name, sizeof name, 3));
  EXPECT_EQ(0, TwainGetSourceCount(s + 1));  // no such session
  static TwainResult got;
  ASSERT_EQ(1, TwainAcquire(s, TWAIN_TO_MEMORY, FALSE, nullptr, [](TwainResult* r) { got = *r; }, nullptr));
  ASSERT_EQ(1, got.success);
  const auto* dib = static_cast<const BITMAPINFOHEADER*>(GlobalLock(got.dib));
  EXPECT_EQ(157, dib->biWidth);
  EXPECT_EQ(196, dib->biHeight);
  EXPECT_EQ(8, dib->biBitCount);
  GlobalUnlock(got.dib);
  GlobalFree(got.dib);
  EXPECT_EQ(1, TwainCloseSession(s));
  EXPECT_EQ(0, TwainCloseSession(s));
  unsetenv("SANE_CONFIG_DIR");
}

// The user picks a source in the selection dialog, or cancels it and the session keeps its own.
TEST(ScannerSources, TheSelectionDialogSetsTheSourceChosen) {
  namespace ui = vrplat::uidriver;
  ui::Install();
  UseTestBackend();
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  std::vector<std::string> listed;
  auto pick = [&](int index) {
    return ui::Run([&listed, index](HWND d) {
      HWND list = GetDlgItem(d, 1000);
      listed.clear();
      for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
        char text[kTwainNameSize] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        listed.push_back(text);
      }
      SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
    });
  };
  char name[kTwainNameSize] = {};
  ui::AddDialogRule({"Select Source", 0}, {pick(1), ui::PressButton(IDOK)}, true);
  EXPECT_EQ(1, TwainSelectSource(s));
  EXPECT_EQ((std::vector<std::string>{"test:0", "test:1"}), listed);
  ASSERT_EQ(1, TwainGetSource(s, name, sizeof name));
  EXPECT_STREQ("test:1", name);
  ui::AddDialogRule({"Select Source", 0}, {pick(0), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, TwainSelectSource(s));
  ASSERT_EQ(1, TwainGetSource(s, name, sizeof name));
  EXPECT_STREQ("test:1", name);
  EXPECT_EQ(0, TwainSelectSource(s + 1));  // no such session: nothing to choose from
  TwainCloseSession(s);
  ui::ClearDialogRules();
  unsetenv("SANE_CONFIG_DIR");
}

}  // namespace twain_test

namespace twain_test {

// A frame's bytes become the page's DIB, rows bottom first; a frame whose lines are shorter than
// their pixels (a backend's hostile parameters) is refused rather than read past its bytes.
TEST(ScannerFrames, APageFromAFrameAndTheFramesRefused) {
  using vrplat::ScanFrame;
  std::vector<std::uint8_t> dib;
  const std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6, 0, 10, 20, 30, 40, 50, 60, 0};  // 2 lines, 7 bytes
  ASSERT_TRUE(vrplat::PageFromFrame(ScanFrame{vrplat::kScanRgb, true, 7, 2, 8}, rgb.data(), rgb.size(), &dib));
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  EXPECT_EQ(2, h->biWidth);
  EXPECT_EQ(2, h->biHeight);
  EXPECT_EQ(24, h->biBitCount);
  const std::uint8_t* bits = dib.data() + sizeof(BITMAPINFOHEADER);
  EXPECT_EQ((std::vector<std::uint8_t>{30, 20, 10, 60, 50, 40}), std::vector<std::uint8_t>(bits, bits + 6))
      << "the last line first, blue green red";
  const std::vector<std::uint8_t> ones = {0xA0, 0x50};  // 1 is black
  ASSERT_TRUE(vrplat::PageFromFrame(ScanFrame{vrplat::kScanGrey, true, 1, 4, 1}, ones.data(), ones.size(), &dib));
  const std::uint8_t* grey = dib.data() + sizeof(BITMAPINFOHEADER) + 256 * 4;
  EXPECT_EQ((std::vector<std::uint8_t>{255, 0, 255, 0, 0, 255, 0, 255}), std::vector<std::uint8_t>(grey, grey + 8));

  struct Case {
    const char* what;
    ScanFrame frame;
    std::size_t size;
  };
  const Case refused[] = {
      {"colour lines shorter than their pixels", {vrplat::kScanRgb, true, 4, 2, 8}, 8},
      {"grey lines shorter than their pixels", {vrplat::kScanGrey, true, 3, 4, 8}, 9},
      {"bit lines shorter than their pixels", {vrplat::kScanGrey, true, 1, 9, 1}, 4},
      {"no whole line", {vrplat::kScanGrey, true, 8, 8, 8}, 7},
      {"not the last frame", {vrplat::kScanGrey, false, 2, 2, 8}, 4},
      {"16-bit samples", {vrplat::kScanGrey, true, 4, 2, 16}, 8},
      {"another format", {3, true, 2, 2, 8}, 4},
      {"no pixels", {vrplat::kScanGrey, true, 2, 0, 8}, 4},
  };
  for (const Case& c : refused) {
    std::vector<std::uint8_t> raw(c.size, 0x55);
    EXPECT_FALSE(vrplat::PageFromFrame(c.frame, raw.data(), raw.size(), &dib)) << c.what;
  }
}

}  // namespace twain_test
