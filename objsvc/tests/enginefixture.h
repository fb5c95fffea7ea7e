// Tests over tables of the engine: a test desktop with an engine session whose working and
// private folders are the test's own, and tables made for the test opened through links.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqetables.h"
#include "vrplat/hostpath.h"

namespace objtest {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<vrtest::TestDesktop>();
    APinit(desk->window());
    hostRoot = vrtest::MakeScratchFolder("vrrpt", {"work", "priv"});
    ASSERT_FALSE(hostRoot.empty());
    work = vrplat::DosPathOf(hostRoot + "/work");
    desk->setWorkingDir(work);
    desk->setPrivateDir(vrplat::DosPathOf(hostRoot + "/priv"));
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  }
  void TearDown() override {
    for (TableLink* l : links) FMdestroyTableLink(l);
    if (db) ZqeCloseDatabase(&db);
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    APfini(desk->window());
    desk.reset();
    vrtest::RemoveScratchFolder(hostRoot);
  }
  // A table of the fields and rows (texts as testsupport::MakeZqeTable takes them), keyed on its
  // first field, opened through a link that stands before its first record.
  TableLink* Table(const char* name, const std::vector<ZqeFieldDesc>& fields,
                   const std::vector<std::vector<std::string>>& rows) {
    EXPECT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, name, fields, {{"", {1}}}, rows));
    TableLink* l = FMcreateTableLink(session, (work + "\\" + name).c_str());
    EXPECT_NE(nullptr, l);
    if (!l) return nullptr;
    links.push_back(l);
    EXPECT_EQ(0, FMopenTable(l, TLOPEN_DATA));
    EXPECT_EQ(ZQE_OK, ZqeSetToBegin(l->cursor));
    return l;
  }
  static bool Next(TableLink* l) { return ZqeGetNextRecord(l->cursor, 0, l->recordBuffer, nullptr) == ZQE_OK; }
  // The record buffers of every record of the link, in order.
  static std::vector<std::vector<BYTE>> Records(TableLink* l) {
    std::vector<std::vector<BYTE>> out;
    EXPECT_EQ(ZQE_OK, ZqeSetToBegin(l->cursor));
    while (Next(l)) out.emplace_back(l->recordBuffer, l->recordBuffer + l->cursorProps.recBufSize);
    return out;
  }
  // Tables in the private folder.
  int PrivateFiles() {
    int n = 0;
    if (DIR* d = opendir((hostRoot + "/priv").c_str())) {
      while (dirent* e = readdir(d))
        if (std::string name = e->d_name; name.size() > 3 && name.substr(name.size() - 3) == ".DB") ++n;
      closedir(d);
    }
    return n;
  }

  std::unique_ptr<vrtest::TestDesktop> desk;
  std::string hostRoot, work;
  VNMSession* session = nullptr;
  hZqeDb db = 0;
  std::vector<TableLink*> links;
};

}  // namespace objtest
