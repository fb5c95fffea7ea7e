// The desktop's add-ins: the registry's list loaded in order with gaps skipped, a library loaded
// once, the interface object that gives no interface and is never deleted, the add-ins' entries
// in the module menu of their kind, their commands and help, and the add-in guard around them.
#include "addins.h"
#include "autoserver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "deskproto/messages.h"
#include "deskrun/modules.h"
#include "regkeys.h"
#include "vrplat/hostpath.h"
#include "win32/headless.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "coresvc/fsselect.h"
#include "selfreg.h"
#include "uidriver/uidriver.h"

namespace addins_test {

using namespace deskrun;

std::string addinFolder() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  std::string host = self;
  return vrplat::DosPathOf(host.substr(0, host.rfind('/')) + "/deskrun_addins");
}
std::string logOf(const std::string& path) {
  HMODULE library = GetModuleHandleA(path.c_str());
  auto log = library ? reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "AddinLog")))
                     : nullptr;
  return log ? log() : "<not loaded>";
}

std::vector<std::string> gStatus;
int gMenuChanges = 0;
LRESULT CALLBACK deskProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_SETSTATUS) gStatus.push_back(std::to_string(wp >> 8) + ":" + reinterpret_cast<const char*>(lp));
  if (message == WM_CHANGEMENU && lp == 0x10000005) ++gMenuChanges;
  return DefWindowProcA(w, message, wp, lp);
}

class Addins : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &deskProc;
    wc.lpszClassName = "DeskrunAddinsDesk";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "DeskrunAddinsDesk", "desk", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    APinit(window);
    gStatus.clear();
    a = addinFolder() + "\\ADDINA.DLL";
    b = addinFolder() + "\\ADDINB.DLL";
    RegDeleteKeyA(HKEY_CURRENT_USER, key().c_str());
  }
  void TearDown() override {
    UnloadAddins();
    RegDeleteKeyA(HKEY_CURRENT_USER, key().c_str());
    vrplat::headless::TakeMessageBoxLog();
    APfini(window);
    DestroyWindow(window);
  }
  static std::string key() { return std::string(kProductKey) + "\\AddIns"; }
  static void writeList(DWORD count, const std::vector<std::pair<std::string, std::string>>& values) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &k, nullptr));
    RegSetValueExA(k, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    for (const auto& [name, path] : values)
      RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
    RegCloseKey(k);
  }
  // The Tool slot's menu as the desktop builds it.
  MenuEntry toolTree() {
    MenuEntry tree;
    ModuleTable none;
    if (HMENU built = BuildModuleMenu(window, none, tree, kModuleSlotCodes[kAddinTool], LONG(ModuleSlotFirstId(7)),
                                      false))
      DestroyMenu(built);
    return tree;
  }
  static MenuEntry* entryNamed(MenuEntry& tree, const std::string& text) {
    if (tree.hasText && tree.text == text) return &tree;
    for (MenuEntry& c : tree.children)
      if (MenuEntry* found = entryNamed(c, text)) return found;
    return nullptr;
  }
  HWND window = nullptr;
  std::string a, b;
};

// A Count of 3 without "2" loads the first and the third; a library loads once.
TEST_F(Addins, TheRegistrysListLoadsInOrderSkippingGapsAndEachLibraryOnce) {
  writeList(3, {{"1", a}, {"3", b}});
  StartAddins();
  EXPECT_EQ(2, AddinLibraryCount());
  EXPECT_EQ(2, AddinObjectCount());
  EXPECT_EQ(2, AddinCommandCount());
  // (A library may stay loaded from an earlier test: its log goes on.)
  const auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(endsWith(logOf(a), "register")) << logOf(a);
  EXPECT_TRUE(endsWith(logOf(b), "register")) << logOf(b);
  EXPECT_EQ(1, LoadAddin(a));
  EXPECT_EQ(2, AddinLibraryCount());
  EXPECT_EQ(2, LoadAddin(addinFolder() + "\\NOSUCH.DLL"));
  EXPECT_EQ(0, LoadAddinsFromRegistry()) << "both are loaded already";

  // Registered again: the objects are released and made anew, the libraries stay.
  ReregisterAddins();
  EXPECT_EQ(2, AddinObjectCount());
  EXPECT_TRUE(endsWith(logOf(a), "register gone register")) << logOf(a);
}

// The interface object gives no interface, IUnknown included, and outlives its count; it hands
// out the desktop's automation object while the automation server runs.
TEST_F(Addins, TheDesktopsInterfaceGivesNoInterfaceAndIsNeverDeleted) {
  IVandrel* v = VandrelInterface();
  void* out = reinterpret_cast<void*>(1);
  const IID unknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  EXPECT_EQ(E_NOINTERFACE, v->QueryInterface(unknown, &out));
  EXPECT_EQ(reinterpret_cast<void*>(1), out) << "the out pointer is not written";
  const LONG before = VandrelInterfaceCount();
  for (LONG i = 0; i <= before; ++i) v->Release();
  EXPECT_EQ(-1, VandrelInterfaceCount());
  for (LONG i = 0; i <= before; ++i) v->AddRef();
  EXPECT_EQ(before, VandrelInterfaceCount());
  EXPECT_EQ(window, v->GetDesktopWindow());
  v->SetStatusText(256, "not shown");
  v->SetStatusText(2, "shown");
  EXPECT_EQ(std::vector<std::string>{"2:shown"}, gStatus);
  EXPECT_EQ(nullptr, v->GetAutomationObject()) << "no automation server";
  // With the server: the desktop's one object, by its custom interface.
  ASSERT_EQ(S_OK, deskrun::RegisterAutomationServer(window));
  auto* custom = static_cast<deskrun::IVndlAuto*>(v->GetAutomationObject());
  ASSERT_NE(nullptr, custom);
  EXPECT_EQ(0, custom->get_ErrorCount());
  IUnknown* shared = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(deskrun::kAutomationClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&shared)));
  void* again = nullptr;
  ASSERT_EQ(S_OK, shared->QueryInterface(deskrun::kAutomationInterfaceId, &again));
  EXPECT_EQ(static_cast<void*>(custom), again) << "every client shares the object";
  static_cast<IUnknown*>(again)->Release();
  shared->Release();
  EXPECT_TRUE(deskrun::AutomationClientHoldsDesktop()) << "the add-in owns its reference";
  custom->Release();
  EXPECT_FALSE(deskrun::AutomationClientHoldsDesktop());
  deskrun::RevokeAutomationServer();
  EXPECT_EQ(nullptr, v->GetAutomationObject());
}

// The add-in's item joins the Tool slot; its command runs, its help is asked, and an error it
// raises or an exception that escapes it ends at the guard, which shows the error stack.
TEST_F(Addins, AnAddinsMenuEntryRunsItsCommandUnderTheGuard) {
  writeList(1, {{"1", a}});
  StartAddins();
  const std::size_t before = logOf(a).size();  // the library may stay loaded from an earlier test
  MenuEntry tree = toolTree();
  MenuEntry* run = entryNamed(tree, "Run ADDINA");
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->addIn);
  EXPECT_EQ(100u, run->ownId);
  EXPECT_EQ(1, RunSlotCommand(window, run->number, tree, kModuleSlotCodes[kAddinTool]));
  EXPECT_EQ(std::vector<std::string>{"0:ADDINA ran"}, gStatus);
  EXPECT_TRUE(RunAddinHelp(*run));

  MenuEntry* fail = entryNamed(tree, "Fail ADDINA");
  MenuEntry* escape = entryNamed(tree, "Throw ADDINA");
  ASSERT_TRUE(fail && escape);
  APInfo* app = AppGetInfo();
  // What the guard shows goes on to the previous error stack.
  const auto shown = [app](DWORD code) {
    for (LONG i = 0; i < app->prevErrorStack.count; ++i)
      if (app->prevErrorStack.entries[i].code == code) return true;
    return false;
  };
  EXPECT_TRUE(RunAddinCommand(*fail));
  EXPECT_TRUE(shown(5001)) << "the add-in's error";
  EXPECT_TRUE(RunAddinCommand(*escape));
  EXPECT_TRUE(shown(33026)) << "the escaped exception";
  EXPECT_EQ(" run 100 done 100 help 100 run 101 run 102", logOf(a).substr(before));
  FreeTree(tree);

  // After the add-ins go, an entry left over runs nothing.
  UnloadAddins();
  EXPECT_FALSE(RunAddinCommand(MenuEntry{}));
}

namespace ui = vrplat::uidriver;
// The file the file dialog "chooses" next.
std::string gChosen;
int chooseFile(HWND, FSINFO* record) {
  EXPECT_EQ(14, record->types[0]);
  EXPECT_STREQ("Register Vandrel Add-In.", record->title);
  std::snprintf(record->fileName, sizeof record->fileName, "%s", gChosen.c_str());
  return 1;
}
std::vector<std::string> registryList() {
  std::vector<std::string> out;
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kProductKey) + "\\AddIns").c_str(), 0, KEY_READ, &k) !=
      ERROR_SUCCESS)
    return out;
  DWORD count = 0, size = sizeof count, type = 0;
  RegQueryValueExA(k, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size);
  for (DWORD i = 1; i <= count; ++i) {
    char path[300] = {};
    DWORD length = sizeof path - 1;
    if (RegQueryValueExA(k, std::to_string(i).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(path), &length) ==
        ERROR_SUCCESS)
      out.push_back(path);
  }
  RegCloseKey(k);
  return out;
}

// The add-in manager registers libraries through the file dialog (each answer in a message
// box: registered, already registered, not an add-in) and shows them; an entry taken out and
// left with OK rewrites the list from the dialog's entries, last first; Cancel writes nothing.
TEST_F(Addins, TheAddinManagerRegistersAddinsAndWritesItsListBack) {
  StartAddins();
  FSsetSelectSeam(&chooseFile);
  const std::string notAddin = addinFolder() + "\\NOSUCH.DLL";
  std::vector<std::string> shown;
  const auto register_ = [&](const std::string& path) {
    return ui::Run([&, path](HWND dialog) {
      gChosen = path;
      SendMessageA(dialog, WM_COMMAND, 101, 0);
    });
  };
  const auto readBox = ui::Run([&](HWND dialog) {
    shown.clear();
    HWND box = GetDlgItem(dialog, 100);
    for (LRESULT i = 0; i < SendMessageA(box, LB_GETCOUNT, 0, 0); ++i) {
      char text[300] = {};
      SendMessageA(box, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      shown.push_back(text);
    }
  });
  gMenuChanges = 0;
  ui::AddDialogRule({"Add-In Manager", 0},
                    {register_(a), register_(b), register_(a), register_(notAddin), readBox, ui::PressButton(IDOK)},
                    true);
  RunAddinManager();
  EXPECT_EQ((std::vector<std::string>{a, b}), shown);
  EXPECT_EQ((std::vector<std::string>{a, b}), registryList());
  EXPECT_EQ(2, gMenuChanges);
  std::vector<std::string> answers;
  for (const auto& box : vrplat::headless::TakeMessageBoxLog()) answers.push_back(box.caption + "|" + box.text);
  EXPECT_EQ((std::vector<std::string>{"Register Vandrel Add-In.|Vandrel Add-In successfully registered.",
                                      "Register Vandrel Add-In.|Vandrel Add-In successfully registered.",
                                      "Register Vandrel Add-In.|Vandrel Add-In already registered.",
                                      "Register Vandrel Add-In.|This DLL is not a Vandrel Add-In."}),
            answers);

  // Taken out and cancelled: nothing is written.
  const auto removeFirst = ui::Run([](HWND dialog) {
    SendDlgItemMessageA(dialog, 100, LB_SETCURSEL, 0, 0);
    SendMessageA(dialog, WM_COMMAND, 102, 0);
  });
  ui::AddDialogRule({"Add-In Manager", 0}, {removeFirst, ui::PressButton(IDCANCEL)}, true);
  RunAddinManager();
  EXPECT_EQ((std::vector<std::string>{a, b}), registryList());

  // Both taken out and left with OK: the list is empty. Then one taken out and registered again
  // while the dialog is up: it stays out, and the list holds the other alone.
  ui::AddDialogRule({"Add-In Manager", 0}, {removeFirst, removeFirst, readBox, ui::PressButton(IDOK)}, true);
  RunAddinManager();
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(registryList().empty());
  EXPECT_EQ(3, gMenuChanges);
  writeList(2, {{"1", a}, {"2", b}});
  ui::AddDialogRule({"Add-In Manager", 0}, {readBox, removeFirst, register_(a), readBox, ui::PressButton(IDOK)}, true);
  RunAddinManager();
  EXPECT_EQ((std::vector<std::string>{b}), shown) << "a library taken out stays out of the dialog's list";
  EXPECT_EQ((std::vector<std::string>{b}), registryList());
  vrplat::headless::TakeMessageBoxLog();
  FSsetSelectSeam(nullptr);
  ui::ClearDialogRules();
}

}  // namespace addins_test
