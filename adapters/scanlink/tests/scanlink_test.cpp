// The scanner link over the manager of the program folder: the scanner library's test backend
// (a scratch set-up naming it), and stand-in scanner libraries for the pages and the lies a
// backend could give.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/scannerstandin.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/twain.h"
#include "win32/twaindsm.h"

extern "C" {
LONG WINAPI TwainInit();
LONG WINAPI TwainExit();
LONG WINAPI TwainOpenSession(HWND window, LPCSTR name);
LONG WINAPI TwainCloseSession(LONG session);
LONG WINAPI TwainGetSourceCount(LONG session);
LONG WINAPI TwainGetSourceByIndex(LONG session, LPSTR buffer, int size, int index);
LONG WINAPI TwainGetSourceIndex(LONG session, LPCSTR name);
LONG WINAPI TwainGetSource(LONG session, LPSTR buffer, int size);
LONG WINAPI TwainGetDefaultSource(LONG session, LPSTR buffer, int size);
LONG WINAPI TwainSetSessionSource(LONG session, LPCSTR name);
LONG WINAPI TwainSelectSource(LONG session);
LONG WINAPI TwainAcquire(LONG session, int mode, BOOL showUI, LPCSTR fileName, TwainDoneProc done, void* user);
LONG WINAPI TwainProcessMessage(const MSG* message, HWND window);
}

namespace scanlink_test {

// The test backend alone, at 50 dots an inch (the scanner library reads its set-up once).
void UseTestBackend() {
  const std::string dir = vrplat::VandrelHome() + "/sane";
  mkdir(dir.c_str(), 0700);
  std::ofstream(dir + "/dll.conf") << "test\n";
  std::ofstream(dir + "/test.conf") << "resolution 50.0\n";
  std::remove((dir + "/dll.aliases").c_str());  // the devices under their own names
  setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
  vrplat::UseScannerLibrary(nullptr);
}

// The stand-in scanner library's state, and a page for it.
testsupport::ScannerStandIn& gStandIn = testsupport::StandInScanner();
void UseStandIn(SANE_Frame format, int depth, int bytesPerLine, int pixels, int lines,
                std::vector<std::uint8_t> page) {
  testsupport::UseStandInScanner(format, depth, bytesPerLine, pixels, lines, std::move(page));
}

// What the completion routine was told, each image's DIB copied out and freed.
struct Told {
  std::vector<LONG> kinds;
  std::vector<std::vector<std::uint8_t>> dibs;
  std::string file;
  void* user = nullptr;
} gTold;

void WINAPI Keep(TwainNotice* n) {
  gTold.kinds.push_back(n->kind);
  gTold.user = n->user;
  gTold.file = n->fileName;
  if (n->dib) {
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(n->dib));
    gTold.dibs.emplace_back(p, p + GlobalSize(n->dib));
    GlobalUnlock(n->dib);
    GlobalFree(n->dib);
  }
}

// Acquires one page: the messages of the thread go to the link until none is left.
bool Acquire(LONG s, int mode, const char* file = nullptr) {
  gTold = Told{};
  if (!TwainAcquire(s, mode, FALSE, file, Keep, &gTold)) return false;
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    if (!TwainProcessMessage(&m, nullptr)) DispatchMessageA(&m);
  return true;
}

const BITMAPINFOHEADER& Header(const std::vector<std::uint8_t>& dib) {
  return *reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
}
// The rows of a DIB's pixels, bottom first, without their padding.
std::vector<std::uint8_t> Pixels(const std::vector<std::uint8_t>& dib) {
  const BITMAPINFOHEADER& h = Header(dib);
  const std::size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
  const std::size_t stride = (std::size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  const std::size_t used = (std::size_t(h.biWidth) * h.biBitCount + 7) / 8;
  const std::uint8_t* bits = dib.data() + h.biSize + colours * 4;
  std::vector<std::uint8_t> out;
  for (LONG y = 0; y < h.biHeight; ++y) out.insert(out.end(), bits + y * stride, bits + y * stride + used);
  return out;
}

class ScanLink : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, TwainInit()); }
  void TearDown() override {
    TwainExit();
    vrplat::UseScannerLibrary(nullptr);
    unsetenv("SANE_CONFIG_DIR");
  }
};

TEST_F(ScanLink, TheSourcesListedNamedAndSet) {
  UseTestBackend();
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  ASSERT_NE(0, s);
  ASSERT_EQ(2, TwainGetSourceCount(s));
  char name[kTwainNameSize] = {};
  EXPECT_EQ(1, TwainGetSourceByIndex(s, name, sizeof name, 2));
  EXPECT_STREQ("test:1", name);
  EXPECT_EQ(0, TwainGetSourceByIndex(s, name, sizeof name, 0));
  EXPECT_EQ(0, TwainGetSourceByIndex(s, name, sizeof name, 3));
  EXPECT_EQ(0, TwainGetSourceByIndex(s, name, 16, 1)) << "a buffer too small";
  EXPECT_EQ(2, TwainGetSourceIndex(s, "TEST:1"));
  EXPECT_EQ(0, TwainGetSourceIndex(s, "test:9"));
  ASSERT_EQ(1, TwainGetDefaultSource(s, name, sizeof name));
  EXPECT_STREQ("test:0", name);
  EXPECT_EQ(0, TwainSetSessionSource(s, "test:9"));
  ASSERT_EQ(1, TwainSetSessionSource(s, "test:1"));
  ASSERT_EQ(1, TwainGetSource(s, name, sizeof name));
  EXPECT_STREQ("test:1", name);
  EXPECT_EQ(1, TwainCloseSession(s));
}

// A value that is no session of the list makes every session call answer 0.
TEST_F(ScanLink, ASessionNotInTheListAnswersZero) {
  UseTestBackend();
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  char name[kTwainNameSize] = {};
  for (const LONG other : {LONG(0), s + 1, LONG(-1)}) {
    EXPECT_EQ(0, TwainGetSourceCount(other));
    EXPECT_EQ(0, TwainGetSourceByIndex(other, name, sizeof name, 1));
    EXPECT_EQ(0, TwainGetSourceIndex(other, "test:0"));
    EXPECT_EQ(0, TwainGetSource(other, name, sizeof name));
    EXPECT_EQ(0, TwainGetDefaultSource(other, name, sizeof name));
    EXPECT_EQ(0, TwainSetSessionSource(other, "test:0"));
    EXPECT_EQ(0, TwainSelectSource(other));
    EXPECT_EQ(0, TwainAcquire(other, TWAIN_TO_MEMORY, FALSE, nullptr, Keep, nullptr));
    EXPECT_EQ(0, TwainCloseSession(other));
  }
  EXPECT_EQ(1, TwainCloseSession(s));
  EXPECT_EQ(0, TwainCloseSession(s));
}

TEST_F(ScanLink, NoSourcesCountsZero) {
  UseStandIn(SANE_FRAME_GRAY, 8, 1, 1, 1, {0});
  gStandIn.devices = false;
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  EXPECT_EQ(0, TwainGetSourceCount(s));
  char name[kTwainNameSize] = {};
  EXPECT_EQ(0, TwainGetSourceByIndex(s, name, sizeof name, 1));
  EXPECT_EQ(0, TwainGetDefaultSource(s, name, sizeof name));
  EXPECT_EQ(0, TwainAcquire(s, TWAIN_TO_MEMORY, FALSE, nullptr, Keep, nullptr));
  EXPECT_EQ(1, TwainCloseSession(s));
}

// While an acquisition waits its source is open: the session stays until the image came.
TEST_F(ScanLink, ASessionWithItsSourceOpenStays) {
  UseStandIn(SANE_FRAME_GRAY, 8, 2, 2, 1, {7, 9});
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  gTold = Told{};
  ASSERT_EQ(1, TwainAcquire(s, TWAIN_TO_NATIVE, FALSE, nullptr, Keep, nullptr));
  EXPECT_EQ(0, TwainCloseSession(s));
  EXPECT_EQ(0, TwainGetSourceCount(s)) << "the source calls wait for the source to close";
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) TwainProcessMessage(&m, nullptr);
  EXPECT_EQ(std::vector<LONG>{TWAIN_DELIVERED}, gTold.kinds);
  EXPECT_EQ(1, TwainGetSourceCount(s));
  EXPECT_EQ(1, TwainCloseSession(s));
}

// Memory transfer puts the source's rows bottom first and its red and blue in DIB order, and
// gives the resolution in pixels a metre.
TEST_F(ScanLink, AMemoryTransferReversesRowsAndSwapsRedAndBlue) {
  UseStandIn(SANE_FRAME_RGB, 8, 9, 3, 2,
             {1, 2, 3, 4, 5, 6, 7, 8, 9,  //
              11, 12, 13, 14, 15, 16, 17, 18, 19});
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  ASSERT_TRUE(Acquire(s, TWAIN_TO_MEMORY));
  ASSERT_EQ(std::vector<LONG>{TWAIN_DELIVERED}, gTold.kinds);
  EXPECT_EQ(&gTold, gTold.user);
  const BITMAPINFOHEADER& h = Header(gTold.dibs[0]);
  EXPECT_EQ(3, h.biWidth);
  EXPECT_EQ(2, h.biHeight);
  EXPECT_EQ(24, h.biBitCount);
  EXPECT_EQ(11811, h.biXPelsPerMeter);
  EXPECT_EQ(11811, h.biYPelsPerMeter);
  EXPECT_EQ((std::vector<std::uint8_t>{13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7}),
            Pixels(gTold.dibs[0]));
  EXPECT_EQ(1, TwainCloseSession(s));
}

// The three transfers of one test backend page give the same pixels: native and file as 8-bit
// grey, memory at the scanner's own depth.
TEST_F(ScanLink, NativeFileAndMemoryGiveThePage) {
  UseTestBackend();
  const LONG s = TwainOpenSession(nullptr, "Vandrel");
  ASSERT_TRUE(Acquire(s, TWAIN_TO_NATIVE));
  ASSERT_EQ(std::vector<LONG>{TWAIN_DELIVERED}, gTold.kinds);
  const std::vector<std::uint8_t> native = gTold.dibs[0];
  EXPECT_EQ(157, Header(native).biWidth);
  EXPECT_EQ(196, Header(native).biHeight);
  EXPECT_EQ(8, Header(native).biBitCount);

  ASSERT_TRUE(Acquire(s, TWAIN_TO_MEMORY));
  ASSERT_EQ(std::vector<LONG>{TWAIN_DELIVERED}, gTold.kinds);
  EXPECT_EQ(Pixels(native), Pixels(gTold.dibs[0]));
  EXPECT_EQ(1968, Header(gTold.dibs[0]).biXPelsPerMeter) << "50 dots an inch";

  const std::string file = vrplat::DosPathOf(vrplat::VandrelHome() + "/scan.bmp");
  ASSERT_TRUE(Acquire(s, TWAIN_TO_FILE, file.c_str()));
  ASSERT_EQ(std::vector<LONG>{TWAIN_DELIVERED}, gTold.kinds);
  EXPECT_EQ(file, gTold.file);
  EXPECT_EQ(native, std::vector<std::uint8_t>(gTold.dibs[0].begin(), gTold.dibs[0].begin() + native.size()));
  EXPECT_EQ(0, TwainAcquire(s, TWAIN_TO_FILE, FALSE, nullptr, Keep, nullptr)) << "a file transfer without a file";
  EXPECT_EQ(0, TwainAcquire(s, 3, FALSE, nullptr, Keep, nullptr));
  EXPECT_EQ(1, TwainCloseSession(s));
}

// Scanners whose frames lie fail the acquisition, in every transfer, within the page's cap.
TEST_F(ScanLink, LyingScannersFailTheAcquisition) {
  struct Case {
    const char* what;
    SANE_Frame format;
    int bytesPerLine, pixels, lines;
    bool endless, stalled;
  };
  const Case cases[] = {
      {"4096 RGB pixels in 4-byte lines", SANE_FRAME_RGB, 4, 4096, 2, false, false},
      {"a page that never ends", SANE_FRAME_GRAY, 4096, 4096, -1, true, false},
      {"fewer lines than promised", SANE_FRAME_GRAY, 4, 4, 9, false, false},
      {"lines padded past any device's", SANE_FRAME_GRAY, 4 + 4097, 4, 2, true, false},
      {"lines of 2 GiB", SANE_FRAME_RGB, 0x7FFFFFFF, 4, 2, true, false},
      {"a scanner that gives nothing, lines known", SANE_FRAME_GRAY, 4, 4, 2, false, true},
      {"a scanner that gives nothing, lines unknown", SANE_FRAME_GRAY, 4, 4, -1, false, true},
  };
  for (const Case& c : cases)
    for (const int mode : {TWAIN_TO_NATIVE, TWAIN_TO_MEMORY}) {
      UseStandIn(c.format, 8, c.bytesPerLine, c.pixels, c.lines, std::vector<std::uint8_t>(8, 1));
      gStandIn.endless = c.endless;
      gStandIn.stalled = c.stalled;
      const LONG s = TwainOpenSession(nullptr, "Vandrel");
      ASSERT_TRUE(Acquire(s, mode)) << c.what;
      EXPECT_EQ(std::vector<LONG>{TWAIN_FAILED}, gTold.kinds) << c.what << " mode " << mode;
      EXPECT_TRUE(gTold.dibs.empty());
      if (c.endless) {
        EXPECT_LE(gStandIn.reads, int(vrplat::kScanPageCap / 32768) + 2);
      }
      if (c.stalled) EXPECT_LE(gStandIn.reads, vrplat::kScanIdleReads + 2) << c.what;
      EXPECT_EQ(1, TwainCloseSession(s)) << c.what;
      TwainExit();
      TwainInit();
    }
}

// Lines wider than their pixels (a device's padding, or a library whose lines are wider than
// its frame says) are read a line at a time: a memory transfer whose buffer holds thousands of
// rows gives the same pixels as the native one, and a scanner with more data after its lines
// is read no further than them.
TEST_F(ScanLink, WideLinesGiveTheirPixelsAlone) {
  const int pixels = 3, line = 64, lines = 16384;
  std::vector<std::uint8_t> page(std::size_t(line) * lines, 0xEE);  // the padding
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < pixels; ++x) page[std::size_t(y) * line + x] = std::uint8_t(y * 3 + x);
  page.resize(page.size() + 4096, 0x77);  // more than the frame says, never asked for
  std::vector<std::uint8_t> want;
  for (int y = lines; y-- > 0;)
    for (int x = 0; x < pixels; ++x) want.push_back(std::uint8_t(y * 3 + x));
  for (const int mode : {TWAIN_TO_MEMORY, TWAIN_TO_NATIVE}) {
    UseStandIn(SANE_FRAME_GRAY, 8, line, pixels, lines, page);
    const LONG s = TwainOpenSession(nullptr, "Vandrel");
    ASSERT_TRUE(Acquire(s, mode)) << mode;
    ASSERT_EQ(std::vector<LONG>{TWAIN_DELIVERED}, gTold.kinds) << mode;
    EXPECT_EQ(lines, Header(gTold.dibs[0]).biHeight) << mode;
    EXPECT_EQ(want, Pixels(gTold.dibs[0])) << mode;
    EXPECT_EQ(std::size_t(line) * lines, gStandIn.at) << "read to the frame's end, no further; mode " << mode;
    EXPECT_EQ(1, TwainCloseSession(s));
  }
}

// The user picks a source in the manager's dialog, or cancels it and the session keeps its own.
TEST_F(ScanLink, TheSelectionDialogSetsTheSourceChosen) {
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
  TwainCloseSession(s);
  ui::ClearDialogRules();
}

}  // namespace scanlink_test
