// The runtime as a desktop module: the desktop's scan of the program folder finds and starts it.
#include <unistd.h>

#include "deskrun/modules.h"
#include "kelexec/kelexec.h"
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

TEST_F(ObjTest, TheExecutorReadsADocumentsDesignInformationFlags) {
  const kelexec::kelFormServices* fs = kelexec::kelGetFormServices();
  ASSERT_NE(nullptr, fs);
  ASSERT_NE(nullptr, fs->designInfoFlags) << "the executor asks for the flags of the running form";
  UIManager* form = manager();
  UIObject* field = CreateObjectOfClass(0, UICregister());
  UICinsertChild(form, field, 1, nullptr, 0);
  std::uint32_t* flags = fs->designInfoFlags(UIOhandle(form));
  ASSERT_NE(nullptr, flags);
  EXPECT_EQ(1u, *flags & 1u) << "set when the record is made";
  *flags |= 0x02;  // script stops deferred
  EXPECT_EQ(0x03u, DsvtDocumentOf(form)->designInfo->flags);
  EXPECT_EQ(flags, fs->designInfoFlags(UIOhandle(field))) << "an object answers its document's record";
  EXPECT_EQ(nullptr, fs->designInfoFlags(0));
  // Each document holds a record of its own, which goes with the document.
  UIManager* other = manager();
  std::uint32_t* otherFlags = fs->designInfoFlags(UIOhandle(other));
  ASSERT_NE(nullptr, otherFlags);
  EXPECT_NE(flags, otherFlags);
  EXPECT_EQ(1u, *otherFlags);
  DsvtForgetDocument(other);
  EXPECT_EQ(0x03u, *flags);
}

// A document's scripting environment switches object timer delivery on when it is made, and
// takes the document's timers with it when it goes; another document's timers stay.
TEST_F(ObjTest, AScriptingEnvironmentDeliversItsDocumentsTimersAndTakesThemAlong) {
  UIManager* form = manager();
  UIManager* other = manager();
  UIObject* ticking = CreateObjectOfClass(0, UICregister());
  UIObject* elsewhere = CreateObjectOfClass(0, UICregister());
  UICinsertChild(form, ticking, 1, nullptr, 0);
  UICinsertChild(other, elsewhere, 1, nullptr, 0);
  UIOtimerSet(ticking, 200, 1);
  UIOtimerSet(elsewhere, 200, 1);
  const auto timed = [](void* owner) {
    UITimerTable* t = UIOtimerTable();
    for (int i = 0; t && i < t->used; ++i)
      if (t->entries[i].owner == owner) return true;
    return false;
  };
  const int previous = UIOtimerEnable(nullptr, 0);
  kelEnvironment* env = kelexec::kelNewEnvironment(UIOhandle(form));
  ASSERT_NE(nullptr, env);
  EXPECT_EQ(1, UIOtimerIsEnabled());
  EXPECT_TRUE(timed(ticking));
  kelexec::kelDeleteEnvironment(env);
  EXPECT_FALSE(timed(ticking));
  EXPECT_TRUE(timed(elsewhere));
  UIOtimerKill(nullptr, elsewhere, 0);
  UIOtimerEnable(nullptr, previous);
}

}  // namespace module_test
