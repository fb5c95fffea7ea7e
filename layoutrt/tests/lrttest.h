// What the forms engine's tests share: the design-object runtime started as the desktop starts
// its module (which starts the engine), over a test desktop.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "coresvc/appinfo.h"
#include "layoutrt/layoutrt.h"
#include "testsupport/testdesk.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace lrttest {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = new vrtest::TestDesktop();
    APinit(desk->window());
    app = AppGetInfo();
    ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  }
  void TearDown() override {
    DriftalEntry(desk->window(), 3, 0, 0);
    APfini(desk->window());
    delete desk;
  }
  vrtest::TestDesktop* desk = nullptr;
  APInfo* app = nullptr;
};

}  // namespace lrttest
