// The small services of library start-up: shared drawing objects, resource strings, the
// standard message boxes, decimal conversion, file dates and optional module libraries.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "coresvc/fastmem.h"
#include "ctlsvc.h"
#include "coresvc/startup.h"
#include "win32/headless.h"
#include "vrplat/hostpath.h"

namespace startup_test {

TEST(Startup, AttachRecordedTheScreenAndTheResourceLibrary) {
  EXPECT_EQ(96, ScreenLogPixelsX);
  EXPECT_EQ(96, ScreenLogPixelsY);
  ASSERT_NE(nullptr, coresvc::ResourceLibrary());
  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(coresvc::ResourceLibrary(), name, sizeof(name)), 0u);
  EXPECT_NE(nullptr, strstr(name, "VRRES09.DLL"));
  EXPECT_EQ(1u, coresvc::NewShellFlag());
  EXPECT_EQ(0, g_CurrentAlias.aliasGeneration);
  // The classes that attach registers exist.
  WNDCLASSA wc;
  for (const char* cls : {"RunBtnII32", "CORESVCDrvTreeClass32", "CORESVCSplashClass32", "CORESVCThermoClass32"})
    EXPECT_TRUE(GetClassInfoA(coresvc::LibraryInstance(), cls, &wc)) << cls;
  EXPECT_NE(0, GlobalFindAtomA("CKalBtnCtlHF"));
  EXPECT_NE(0, GlobalFindAtomA("CKalBtnCtlLF"));
}

TEST(Startup, ButtonClassRegistersOnceForTheModule) {
  EXPECT_EQ(1, BtnRegisterControlClass(coresvc::LibraryInstance(), nullptr));
}

TEST(Startup, DrawingObjectsLiveWhileStarted) {
  EXPECT_EQ(nullptr, hBmpOutline);
  EXPECT_EQ(1, ExitSRV());  // more ends than starts are ignored
  EXPECT_EQ(0, InitSRV());
  EXPECT_EQ(0, InitSRV());
  ASSERT_NE(nullptr, hBmpOutline);
  BITMAP bm;
  ASSERT_EQ((int)sizeof(bm), GetObjectA(hBmpOutline, sizeof(bm), &bm));
  EXPECT_EQ(8, bm.bmWidth);
  EXPECT_EQ(8, bm.bmHeight);
  EXPECT_EQ(1, bm.bmBitsPixel);
  BYTE bits[16];
  ASSERT_EQ(16, GetBitmapBits(hBmpOutline, sizeof(bits), bits));
  for (int row = 0; row < 8; ++row) EXPECT_EQ(row % 2 ? 0xAA : 0x55, bits[row * 2]) << row;
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), coresvc::SystemColour(COLOR_BTNFACE));

  EXPECT_EQ(1, ExitSRV());
  EXPECT_NE(nullptr, hBmpOutline);
  HBITMAP outline = hBmpOutline;
  EXPECT_EQ(1, ExitSRV());
  EXPECT_EQ(nullptr, hBmpOutline);
  EXPECT_EQ(0u, GetObjectType(outline));
}

TEST(Startup, ResourceStringsShareOneBuffer) {
  char* first = GetRCString(nullptr, 26330);
  EXPECT_STREQ("Confirmation", first);
  char* second = GetRCString(nullptr, 25251);
  EXPECT_EQ(first, second);
  EXPECT_STRNE("Confirmation", first);

  char* copy = CopyRCString(nullptr, 26330);
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("Confirmation", copy);
  EXPECT_NE(GetRCString(nullptr, 26330), copy);
  fastfree(copy);
}

TEST(Startup, StandardMessageBoxes) {
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(IDOK, Error("Disk is full"));
  vrplat::headless::AddMessageBoxRule("Delete", "", IDNO);
  EXPECT_EQ(IDNO, Confirm(nullptr, "Delete the table?"));
  vrplat::headless::ClearMessageBoxRules();
  EXPECT_EQ(IDYES, Confirm(nullptr, "Keep it?"));

  auto log = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(3u, log.size());
  EXPECT_EQ("Disk is full", log[0].text);
  EXPECT_EQ("Error", log[0].caption);
  EXPECT_EQ((UINT)(MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK), log[0].type);
  EXPECT_EQ("Confirmation", log[1].caption);
  EXPECT_EQ((UINT)(MB_TASKMODAL | MB_ICONEXCLAMATION | MB_YESNO), log[1].type);
  EXPECT_EQ(IDNO, log[1].answer);
}

TEST(Startup, DecimalConversion) {
  struct Case {
    LONG value;
    const char* text;
  };
  for (const Case& c : {Case{-305, "-305"}, Case{0, "0"}, Case{7, "7"}, Case{2147483647, "2147483647"},
                        Case{(LONG)0x80000000, "-2147483648"}}) {
    char buffer[16];
    memset(buffer, 'x', sizeof(buffer));
    char* end = lltoa(buffer, c.value);
    EXPECT_STREQ(c.text, buffer);
    EXPECT_EQ(buffer + strlen(c.text), end);
    EXPECT_EQ(0, *end);
  }

  struct Parse {
    const char* text;
    LONG value;
  };
  for (const Parse& p : {Parse{"  \t-42abc", -42}, Parse{"+7", 0}, Parse{"", 0}, Parse{"123", 123}, Parse{"- 5", 0},
                         Parse{"4294967297", 1}, Parse{"2147483648", (LONG)0x80000000}})
    EXPECT_EQ(p.value, latol(p.text)) << p.text;
}

TEST(Startup, FileDates) {
  char dir[] = "/tmp/vr-fdate-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string host = std::string(dir) + "/dated.txt";
  FILE* f = fopen(host.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  std::string dos = vrplat::DosPathOf(host);

  // 15 June 2001, 10:20:30 UTC.
  SYSTEMTIME st = {2001, 6, 5, 15, 10, 20, 30, 0};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  HANDLE h = CreateFileA(dos.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);

  WORD date = 1, time = 1;
  EXPECT_EQ(1, DosGetFDate(dos.c_str(), &date, &time));
  EXPECT_EQ(((2001 - 1980) << 9) | (6 << 5) | 15, date);
  EXPECT_EQ((10 << 11) | (20 << 5) | 15, time);
  // A pattern reports its first match.
  std::string pattern = vrplat::DosPathOf(std::string(dir) + "/DATED.*");
  EXPECT_EQ(1, DosGetFDate(pattern.c_str(), &date, &time));

  FILETIME got = {1, 1};
  EXPECT_EQ(1, DosGetFILETIME(dos.c_str(), &got));
  EXPECT_EQ(ft.dwLowDateTime, got.dwLowDateTime);
  EXPECT_EQ(ft.dwHighDateTime, got.dwHighDateTime);

  std::string missing = vrplat::DosPathOf(std::string(dir) + "/missing.txt");
  EXPECT_EQ(0, DosGetFDate(missing.c_str(), &date, &time));
  EXPECT_EQ(0, date);
  EXPECT_EQ(0, time);
  EXPECT_EQ(0, DosGetFILETIME(missing.c_str(), &got));
  EXPECT_EQ(0u, got.dwLowDateTime);
  EXPECT_EQ(0u, got.dwHighDateTime);
  remove(host.c_str());
  rmdir(dir);
}

TEST(Startup, InstanceOfAWindow) {
  HWND window =
      CreateWindowExA(0, "Static", "", 0, 0, 0, 10, 10, nullptr, nullptr, coresvc::LibraryInstance(), nullptr);
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(coresvc::LibraryInstance(), GetInst(window));
  DestroyWindow(window);
  EXPECT_EQ(nullptr, GetInst(window));
}

TEST(Startup, OptionalModuleLibraries) {
  EXPECT_EQ(nullptr, UseLib(nullptr, 1));  // vnddsgn.dll is not there
  EXPECT_EQ(nullptr, UseLib(nullptr, 2));  // no such slot

  // The optional library is found by its bare name in the system folder (never the current one).
  std::string system;
  ASSERT_TRUE(vrplat::HostPathOf("C:\\WINDOWS\\SYSTEM32", system));
  std::filesystem::create_directories(system);
  const std::string placed = system + "/vnkelexe.dll";
  std::filesystem::copy_file(std::string(VR_FIXTURE_DIR) + "/vnkelexe.dll", placed,
                             std::filesystem::copy_options::overwrite_existing);
  int calls = 0;
  UseLibEntries* entries = UseLib(&calls, 0);
  std::filesystem::remove(placed);
  ASSERT_NE(nullptr, entries);
  EXPECT_EQ(1, calls);
  EXPECT_EQ(entries, UseLib(&calls, 0));  // loaded once, started once
  EXPECT_EQ(1, calls);
  EXPECT_NE(nullptr, GetModuleHandleA("vnkelexe.dll"));

  DeleteUseLibs(&calls);
  EXPECT_EQ(101, calls);
  EXPECT_EQ(nullptr, GetModuleHandleA("vnkelexe.dll"));
  DeleteUseLibs(&calls);  // nothing left to stop
  EXPECT_EQ(101, calls);
}

}  // namespace startup_test
