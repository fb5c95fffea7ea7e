// Window-message names of the trace tools, both ways.
#include <gtest/gtest.h>

#include <string>

#include "coresvc/appstate.h"
#include "deskproto/messages.h"

namespace msgtrace_test {

TEST(MessageNames, NumberToName) {
  struct Case {
    UINT number;
    const char* name;
  } cases[] = {
      {0x0220, "WM_MDICREATE"},
      {256, "WM_KEYFIRST"},
      {512, "WM_MOUSEFIRST"},
      {26, "WM_SETTINGCHANGE"},
      {271, "WM_IME_COMPOSITION"},
      {521, "WM_MBUTTONDBLCLK"},
      {0, "WM_NULL"},
      {0x400, "WM_USER"},
      {0x0111, "WM_COMMAND"},
      {WM_GETDESKINFO, "WM_UNKNOWN=0x7540"},
      {0x0401, "WM_UNKNOWN=0x0401"},
      {0x0ABC, "WM_UNKNOWN=0x0abc"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.name, TraceFindName(c.number, 0)) << c.number;
}

TEST(MessageNames, UnknownNumbersShareOneBuffer) {
  LPCSTR first = TraceFindName(WM_GETDESKINFO, 0);
  LPCSTR second = TraceFindName(WM_GETDESKINFOLEN, 0);
  EXPECT_EQ(first, second);
  EXPECT_STREQ("WM_UNKNOWN=0x7541", second);
}

TEST(MessageNames, NameToNumber) {
  struct Case {
    const char* name;
    UINT number;
  } cases[] = {
      {"wm_getdeskinfo", WM_GETDESKINFO},
      {"WM_SHOWTEAROFF", WM_SETSTATUS2},
      {"WM_SETSTATUS2", WM_SETSTATUS2},
      {"WM_CLOSEALL", WM_CLOSEALL},
      {"WM_GETPROJVAL2", WM_GETPROJVAL2},
      {"WM_KEYDOWN", 256},
      {"wm_mouselast", 521},
      {"WM_WININICHANGE", 26},
      {"WM_PENWINFIRST_X", 0},
      {"WM_NULL", 0},
      {"", 0},
      {"WM_USE", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.number, TraceFindMsgId(c.name)) << c.name;
  EXPECT_EQ(0u, TraceFindMsgId(nullptr));
}

TEST(MessageNames, EveryStandardNameComesBackToItsNumber) {
  // Walking all numbers up to WM_USER: each name found maps back to a number with that name.
  int named = 0;
  for (UINT n = 0; n <= 0x400; n++) {
    std::string name = TraceFindName(n, 0);
    if (name.rfind("WM_UNKNOWN", 0) == 0) continue;
    ++named;
    EXPECT_EQ(n, TraceFindMsgId(name.c_str())) << name;
  }
  EXPECT_GT(named, 100);
}

}  // namespace msgtrace_test
