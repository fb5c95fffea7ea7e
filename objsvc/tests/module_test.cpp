// The runtime as a desktop module: the desktop's scan of the program folder finds and starts it.
#include <unistd.h>

#include "deskrun/modules.h"
#include "objtest.h"
#include "vrplat/hostpath.h"

namespace module_test {

using namespace objtest;

std::string programFolder() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  const std::string host = self;
  return vrplat::DosPathOf(host.substr(0, host.rfind('/')));
}

TEST_F(ObjTest, TheModuleScanLoadsAndStartsTheRuntime) {
  deskrun::ModuleTable table;
  EXPECT_EQ(1, ObjsvcStartCount());
  deskrun::LoadModules(desk->window(), programFolder(), nullptr, table);
  bool found = false;
  for (const auto& r : table.records)
    if (r.name.size() >= 12 && r.name.compare(r.name.size() - 12, 12, "VNROBJ32.DLL") == 0) found = true;
  EXPECT_TRUE(found);
  EXPECT_EQ(2, ObjsvcStartCount()) << "the scan's start is counted";
  deskrun::FreeModules(desk->window(), table);
  EXPECT_EQ(1, ObjsvcStartCount());
  EXPECT_NE(nullptr, GetUIClassInfo(2)) << "the first start still holds the runtime";
}

TEST_F(ObjTest, TheStartLoadsTheFormsEngineFromTheProgramFolder) {
  // The test program does not link the forms engine: the runtime's start found it beside itself.
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(nullptr, "RT-FormMgr32", &wc)) << "the forms engine's window class";
  EXPECT_NE(nullptr, GetModuleHandleA("liblayoutrt.so"));
}

}  // namespace module_test
