// Script documents: entering run mode runs the script's run method, leaves run mode at once and
// closes the window; a script refuses the form's window and data properties; a text file
// becomes a saved script document up to 65500 bytes, named by the user.
#include <cstring>
#include <string>

#include "coresvc/fsselect.h"
#include "docfixture.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runmode.h"
#include "objsvc/methods.h"

namespace scriptdoc_test {
int gRuns = 0;
void countRun(UIObject*, void*) { ++gRuns; }

class ScriptDocs : public docfile_test::DocFileBase {};

TEST_F(ScriptDocs, AScriptRunsItsRunMethodAndClosesItsWindow) {
  UIClassInfo* script = FindUIClassInfo("Script");
  DsvtHandler* saved = script->baseMethods;
  DsvtHandler handlers[kDsvtBuiltIns] = {};
  for (int i = 0; i < kDsvtBuiltIns; ++i) handlers[i] = saved ? saved[i] : DsvtHandler{};
  handlers[kEvRun] = DsvtNativeHandlerOf(countRun);
  script->baseMethods = handlers;
  gRuns = 0;
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(kFMTypeScript, d->cls->key);
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0, nullptr);
  ASSERT_TRUE(window);
  EXPECT_EQ(1, gRuns);
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign) << "run mode is left at once";
  EXPECT_FALSE(IsWindowVisible(window)) << "a script's window is never shown";
  MSG m{};
  bool closing = false;
  while (PeekMessageA(&m, window, 0, 0, PM_REMOVE)) {
    if (m.message == WM_COMMAND && LOWORD(m.wParam) == 7521) closing = true;
    DispatchMessageA(&m);
  }
  EXPECT_TRUE(closing);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_FALSE(IsWindow(window));
  script->baseMethods = saved;
}

TEST_F(ScriptDocs, AScriptRefusesTheFormsWindowAndDataProperties) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  std::uint8_t value[512] = {};
  for (std::uint32_t id : {32u, 222u, 134u, 278u})
    EXPECT_EQ(33859, UIop<UIOpropertyOp>(d, kSlotGetProperty)(d, id, value)) << id;
  EXPECT_EQ(33859, UIop<UIOpropertyOp>(d, kSlotPutProperty)(d, 32, value));
}

// The user names the new script in the save-as dialog, which proposes its title.
std::string gProposed;
const char* gNamed = nullptr;  // null: the user cancels
int nameScript(HWND, FSINFO* record) {
  gProposed = record->fileName;
  if (!gNamed) return 0;
  std::strcpy(record->fileName, gNamed);
  return 1;
}

TEST_F(ScriptDocs, MakeScriptTakesATextUpTo65500BytesUnderTheNameTheUserGives) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string body = "method run(var eventInfo Event)\r\nendMethod\r\n";
  auto source = [&](std::size_t size) {
    std::string text = body;
    while (text.size() + 8 < size) text += ";" + std::string(std::min<std::size_t>(60, size - text.size() - 3), 'x') + "\r\n";
    text.resize(size, ' ');
    return writeScratch("mkscript", ".txt", text.c_str());
  };
  const std::string target = std::string(dir) + "madescript" + std::to_string(GetCurrentProcessId());
  const std::string other = target + "b";
  scratch.push_back(target + ".ssl");
  scratch.push_back(other + ".ssl");
  FSsetSelectSeam(nameScript);
  gNamed = target.c_str();
  EXPECT_EQ(0, FMmakeScript(desk->window(), "Fill the orders", source(65500).c_str())) << lastMessage();
  EXPECT_EQ("Fill the orders", gProposed) << "the title is proposed";
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((target + ".ssl").c_str()));
  EXPECT_EQ(kFMInternal, FMmakeScript(desk->window(), nullptr, source(65501).c_str()));
  EXPECT_EQ(kFMInternal, FMmakeScript(desk->window(), nullptr, (target + ".missing").c_str()));
  gNamed = other.c_str();
  EXPECT_EQ(0, FMmakeScript(desk->window(), nullptr, source(100).c_str())) << lastMessage();
  EXPECT_EQ("", gProposed);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((other + ".ssl").c_str()));
  gNamed = nullptr;
  EXPECT_EQ(kFMInternal, FMmakeScript(desk->window(), "Untitled", source(100).c_str())) << "no name given";
  FSsetSelectSeam(nullptr);
  ClearErrorStack(app);
}

}  // namespace scriptdoc_test
