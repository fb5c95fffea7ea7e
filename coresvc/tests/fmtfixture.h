// A test desktop with the format catalogue started for it, the clock fixed at 1 June 2026,
// 12:00 UTC and the locale at its defaults.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "coresvc/fmtcat.h"
#include "coresvc/fmtvalue.h"
#include "deskfixture.h"
#include "win32/testhooks.h"

class FmtCatalogTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    vrplat::SetTimeZoneBias(0);
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 6;
    now.wDay = 1;
    now.wDayOfWeek = 1;
    now.wHour = 12;
    vrplat::SetClock(now);
    vrplat::ResetLocaleValues();
    GetSystemFormats();
    BeforeInit();
    ASSERT_EQ(FmtInit(desk->window()), 0u);
  }
  void TearDown() override {
    FmtExit();
    vrplat::ResetLocaleValues();
    GetSystemFormats();
    vrplat::UseRealClock();
    DeskTest::TearDown();
  }
  virtual void BeforeInit() {}

  WORD Slot(int slot) {
    WORD handle = 0;
    FmtGetDefFormat(slot, &handle);
    return handle;
  }
  WORD Store(const char* spec, const char* name = nullptr, BOOL permanent = FALSE) {
    WORD handle = 0;
    EXPECT_EQ(FmtStr2Hdl(desk->window(), spec, name, &handle, permanent), 0u) << spec;
    return handle;
  }
  std::string Name(WORD handle) {
    char name[16] = {};
    FmtGetName(handle, name);
    return name;
  }
  std::string Spec(WORD handle) {
    char spec[FMT_SPEC_CAPACITY] = {};
    FmtHdl2Str(handle, spec);
    return spec;
  }
  static LONG Day(int year, int month, int day) {
    LONG date = 0;
    DateStructToLongDate(&date, DateStruct{year, BYTE(day), BYTE(month)});
    return date;
  }
};
