// The scanner sources over the scanner library's test backend (a scratch set-up naming it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "vrplat/hostpath.h"
#include "win32/memory.h"
#include "win32/gdi.h"
#include "win32/twain.h"

WINBASEAPI LONG WINAPI TwainOpenSession(HWND window, LPCSTR applicationName);
WINBASEAPI LONG WINAPI TwainCloseSession(LONG session);
WINBASEAPI LONG WINAPI TwainGetSourceCount(LONG session);
WINBASEAPI LONG WINAPI TwainGetSourceByIndex(LONG session, LPSTR buffer, int size, int index);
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

}  // namespace twain_test
