// The project viewer procedures over the application record's viewer fields, with a viewer
// module that opens a plain child window of the desktop.
#include <string>

#include "sysscript.h"
#include "win32/user.h"

namespace kelsystest {
namespace viewer_test {

HWND gOpened = nullptr;
int gCalls = 0;
void OpenViewer(HWND desktop) {
  ++gCalls;
  gOpened = CreateWindowExA(0, "STATIC", "Project", WS_VISIBLE | WS_CHILD, 0, 0, 50, 50, desktop, nullptr, nullptr,
                            nullptr);
}

class ViewerScript : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    saved = {app()->projectViewerPresent, app()->hwndProjectViewer, app()->projectViewerProc};
    gCalls = 0;
  }
  void TearDown() override {
    if (gOpened && IsWindow(gOpened)) DestroyWindow(gOpened);
    gOpened = nullptr;
    app()->projectViewerPresent = saved.present;
    app()->hwndProjectViewer = saved.window;
    app()->projectViewerProc = saved.proc;
    DbObjectTest::TearDown();
  }
  struct {
    LONG present;
    HWND window;
    void* proc;
  } saved{};
};

TEST_F(ViewerScript, OpenCloseAndRestrict) {
  Script s(
      "proc call(w String) String\r\n"
      "  switch\r\n"
      "    case w = \"open\" : return String(projectViewerOpen())\r\n"
      "    case w = \"close\" : return String(projectViewerClose())\r\n"
      "    case w = \"isOpen\" : return String(projectViewerIsOpen())\r\n"
      "    case w = \"restricted\" : return String(projectViewerIsRestricted())\r\n"
      "    case w = \"restrict\" : return String(projectViewerRestrict())\r\n"
      "    case w = \"unrestrict\" : return String(projectViewerUnRestrict())\r\n"
      "  endSwitch\r\n"
      "  return \"?\"\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  app()->hwndProjectViewer = nullptr;
  // Without a viewer module nothing opens.
  app()->projectViewerProc = nullptr;
  app()->projectViewerPresent = 1;
  EXPECT_EQ("False", s.text("call", "open"));
  app()->projectViewerProc = reinterpret_cast<void*>(&OpenViewer);
  EXPECT_EQ("False", s.text("call", "close"));
  // Restricted: False, the module is not called and nothing is stored.
  EXPECT_EQ("True", s.text("call", "restrict"));
  EXPECT_EQ("True", s.text("call", "restricted"));
  EXPECT_EQ("False", s.text("call", "open"));
  EXPECT_EQ(0, gCalls);
  EXPECT_EQ(nullptr, app()->hwndProjectViewer);
  EXPECT_EQ("True", s.text("call", "unrestrict"));
  EXPECT_EQ("False", s.text("call", "restricted"));
  // A hidden viewer is shown again without the module.
  HWND hidden = CreateWindowExA(0, "STATIC", "Project", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  app()->hwndProjectViewer = hidden;
  EXPECT_EQ("False", s.text("call", "isOpen"));
  EXPECT_EQ("True", s.text("call", "open"));
  EXPECT_EQ(0, gCalls);
  EXPECT_EQ("True", s.text("call", "isOpen"));
  // Restrict closes it.
  EXPECT_EQ("True", s.text("call", "restrict"));
  EXPECT_EQ("False", s.text("call", "isOpen"));
  EXPECT_EQ(nullptr, app()->hwndProjectViewer);
  if (IsWindow(hidden)) DestroyWindow(hidden);
}

}  // namespace viewer_test
}  // namespace kelsystest
