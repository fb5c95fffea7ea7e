// A test desktop with working and private folders of its own, for the tests of the
// database services; Start runs the engine start-up over them. The engine's call table
// is put back after every test, so a test may replace entries to play an engine answer.
// Like every test program of the test desktop, these run under the test guard
// (testsupport/testguard.h): a dialog that no rule answers is cancelled, and a test still
// running when its watch expires fails the run.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dbengine.h"
#include "coresvc/dbsvc.h"
#include "deskfixture.h"
#include "testsupport/hostfiles.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"
#include "vrplat/hostpath.h"

class DbTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    saved = coresvc::db::Engine();
    hostRoot = vrtest::MakeScratchFolder("vrdb", {"work", "priv", "other"});
    ASSERT_FALSE(hostRoot.empty());
    work = vrplat::DosPathOf(hostRoot + "/work");
    priv = vrplat::DosPathOf(hostRoot + "/priv");
    other = vrplat::DosPathOf(hostRoot + "/other");
    desk->setWorkingDir(work);
    desk->setPrivateDir(priv);
    vrplat::uidriver::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    vrplat::headless::TakeMessageBoxLog();
  }
  void TearDown() override {
    if (session) VNMexit(session);
    session = nullptr;
    desk->setSession(nullptr);
    coresvc::db::Engine() = saved;
    vrplat::uidriver::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    vrtest::RemoveScratchFolder(hostRoot);
    DeskTest::TearDown();
  }
  // Starts the engine with the desktop's folders and gives the desktop its session.
  WORD Start() {
    WORD r = VNMinit(&session, desk->window(), nullptr, nullptr, nullptr);
    desk->setSession(session);
    return r;
  }
  void StartOrFail() { ASSERT_EQ(0, Start()); }
  // Writes an empty file into a folder given by host path.
  void Touch(const std::string& hostFolder, const std::string& name) {
    ASSERT_EQ(0, system(("touch '" + hostFolder + "/" + name + "'").c_str()));
  }

  coresvc::db::EngineCalls saved;
  std::string hostRoot, work, priv, other;
  VNMSession* session = nullptr;
};
