// The editing tests' fixture: a view over the real engine on the test desktop, its status
// line, the stored records and a second process that holds a lock.
#pragma once
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "coresvc/dberrtext.h"
#include "coresvc/fmtcat.h"
#include "layoutrt/data.h"
#include "layoutrt/layoutrt.h"
#include "testsupport/child.h"
#include "tgedit.h"
#include "tgfixture.h"
#include "tgselect.h"
#include "win32/testhooks.h"

namespace edit_test {

using namespace tablegrid;
namespace ui = vrplat::uidriver;

constexpr const char* kChildDir = "VR_TGEDIT_CHILD_DIR";

class EditTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ZqeSetRetryPeriod(0);
    VNMregisterEngineErr(desk->window());  // the desktop's texts of the engine's codes
  }
  void TearDown() override {
    if (child > 0) testsupport::StopChild(child, SIGKILL);
    ViewTest::TearDown();
  }

  // A desktop table window: the view fills an active MDI child, so that it writes the status line.
  TVWindow* OpenOnDesk(const char* table) {
    HWND frame = desk->addChild("table");
    desk->setActiveChild(frame);
    TVWindow* v = BindChild(frame, table);
    SetFocus(v->window);
    return v;
  }

  std::vector<std::string> StatusTexts() {
    std::vector<std::string> out;
    for (const auto& m : desk->take(WM_SETSTATUS))
      if (m.wParam == 1) out.push_back(m.text);
    return out;
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }


  // The stored Name of the record whose Id is id, "?" when there is none.
  std::string StoredName(const char* table, LONG id) {
    hZqeCur c = 0;
    EXPECT_EQ(ZQE_OK, ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p;
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    std::string name = "?";
    while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
      LONG v = 0;
      WORD blank = 0;
      ZqeGetField(c, 1, rec.data(), &v, &blank);
      if (!blank && v == id) {
        char text[64] = "";
        ZqeGetField(c, 2, rec.data(), text, &blank);
        name = blank ? "" : text;
      }
    }
    ZqeCloseCursor(&c);
    return name;
  }

  LONG NameColumn(TVWindow* v) {
    for (LONG i = 0; i < v->columnCount; ++i)
      if (v->columns[i].fieldNumber == 2) return i;
    return -1;
  }

  // Runs this test binary's child test in a second process.
  void StartChild(const char* test) {
    child = testsupport::StartSelf(std::string("EditChild.") + test, {std::string(kChildDir) + "=" + hostRoot + "/work"});
    ASSERT_GT(child, 0);
  }
  bool WaitForFile(const std::string& name) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (access((hostRoot + "/work/" + name).c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  pid_t child = 0;
};

}  // namespace edit_test
