// A test desktop with the application record made for it, for the tests of the
// application services.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "coresvc/appinfo.h"
#include "testsupport/testdesk.h"

class DeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<vrtest::TestDesktop>();
    APinit(desk->window());
    app = AppGetInfo();
    ASSERT_NE(nullptr, app);
  }
  void TearDown() override {
    APfini(desk->window());
    desk.reset();
  }
  std::unique_ptr<vrtest::TestDesktop> desk;
  APInfo* app = nullptr;
};
