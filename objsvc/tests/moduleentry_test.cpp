// The module entry as the desktop calls it: the codes without a meaning, the icon table and how
// long it lives, a start that fails, the memory report; the experts' features and their
// installation through the application manager's library; document types by extension.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "kelexec/kelexec.h"
#include "objtest.h"
#include "win32/headless.h"
#include "win32/registry.h"

namespace moduleentry_test {

// The module's answer is cast to a pointer to this struct, so the order and size of the members
// must match the module's own table.
struct IconEntry {
  HICON icon;
  const char* extension;
};

// Code 4 answers the number of entries when its third argument is 0 and the address of the table
// when it is 1. With a count of 0 the address is not read through.
std::vector<std::string> iconNames(HWND desktop) {
  std::vector<std::string> names;
  const LRESULT count = DriftalEntry(desktop, 4, 0, 0);
  const auto* table = reinterpret_cast<const IconEntry*>(DriftalEntry(desktop, 4, 1, 0));
  for (LRESULT i = 0; i < count; ++i) {
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. A missing extension becomes a visible text, since a std::string must not be
    // built from a null pointer.
    EXPECT_NE(nullptr, table[i].icon) << i;
    names.push_back(table[i].extension ? table[i].extension : "(null)");
  }
  return names;
}

// This fixture makes a desktop and an application record but does not start the runtime. Each test
// starts it itself with code 0, so the state before a start can be tested too.
class ModuleEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    desk = new vrtest::TestDesktop();
    APinit(desk->window());
  }
  // Code 3 undoes one start, so it is repeated until the count is 0, however many starts a test
  // left behind. The application record goes next and the desktop last, because both earlier steps
  // still use its window. The manager folder and the message box log and rules are reset because
  // they are not part of the desktop object.
  void TearDown() override {
    while (ObjsvcStartCount() > 0) DriftalEntry(desk->window(), 3, 0, 0);
    APfini(desk->window());
    delete desk;
    ObjSetInstallManagerFolder(nullptr);
    vrplat::headless::TakeMessageBoxLog();
    vrplat::headless::ClearMessageBoxRules();
  }
  vrtest::TestDesktop* desk = nullptr;
};

TEST_F(ModuleEntry, CodesWithoutAMeaningAnswerZero) {
  ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  // Code 20 belongs in this list for its answer only. It can start the break watcher, as the next
  // test shows, but it answers 0 either way.
  for (UINT code : {5u, 6u, 7u, 11u, 12u, 13u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 100u})
    EXPECT_EQ(0, DriftalEntry(desk->window(), code, 7851, 0)) << code;
  EXPECT_EQ(1, ObjsvcStartCount()) << "nothing started or stopped";
  // The memory report: the module's fixed share in the low half.
  EXPECT_EQ(26288, DriftalEntry(desk->window(), 8, 0, 0) & 0xFFFF);
}

TEST_F(ModuleEntry, TheStartedCodeStartsTheBreakWatcherWhenTheApplicationAsks) {
  ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  APInfo* app = AppGetInfo();
  ASSERT_NE(nullptr, app);
  // The watcher is stopped and the option cleared first, so that a watcher already running cannot
  // be mistaken for the work of code 20.
  kelexec::DeactivateCtrlBreak(app);
  app->desktopOptions &= ~DWORD(APO_BREAK_WATCH);
  EXPECT_EQ(0, DriftalEntry(desk->window(), 20, 0, 0));
  EXPECT_FALSE(kelexec::kelWatcherRunning());
  app->desktopOptions |= APO_BREAK_WATCH;
  EXPECT_EQ(0, DriftalEntry(desk->window(), 20, 0, 0));
  EXPECT_TRUE(kelexec::kelWatcherRunning());
  // TearDown touches neither the watcher nor this option, so the test takes both back itself.
  kelexec::DeactivateCtrlBreak(app);
  app->desktopOptions &= ~DWORD(APO_BREAK_WATCH);
}

TEST_F(ModuleEntry, TheIconTableLivesFromTheFirstStartToTheLastStop) {
  EXPECT_EQ(0, DriftalEntry(desk->window(), 4, 0, 0)) << "no entries before a start";
  ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  const std::vector<std::string> shipped{"fsl", "fdl", "rsl", "rdl", "msl", "mdl", "ssl", "sdl", "lsl", "ldl"};
  // The vectors are compared element by element, so the order of the table counts as well as its
  // contents.
  EXPECT_EQ(shipped, iconNames(desk->window()));
  const LRESULT table = DriftalEntry(desk->window(), 4, 1, 0);
  // A second start keeps the table as it is; so does the first of the two stops.
  ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  // The same address shows that the second start did not build a new table, so a pointer obtained
  // after the first start still holds.
  EXPECT_EQ(table, DriftalEntry(desk->window(), 4, 1, 0));
  EXPECT_EQ(shipped, iconNames(desk->window()));
  DriftalEntry(desk->window(), 3, 0, 0);
  EXPECT_EQ(shipped, iconNames(desk->window()));
  // The count goes from 2 to 1 at the first stop and from 1 to 0 here. Only this stop drops the
  // table, and pointers into it end with it.
  DriftalEntry(desk->window(), 3, 0, 0);
  EXPECT_EQ(0, DriftalEntry(desk->window(), 4, 0, 0));
}

// A forms engine whose start fails.
int refuse(HINSTANCE, APInfo*, int) { return 0; }

TEST_F(ModuleEntry, AStartThatFailsAnswersZeroAndUndoesItsPart) {
  // The real engine first, so that it is the one put back.
  ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  // The engine in use is read while the runtime is started, and the pointer is kept across the
  // stop to be set again later.
  const ObjFormsEngine* real = ObjFormsEngineInUse();
  DriftalEntry(desk->window(), 3, 0, 0);
  // All other members are zero, so nothing but start may be called on this engine.
  ObjFormsEngine failing{};
  failing.start = refuse;
  ObjSetFormsEngine(&failing);
  EXPECT_EQ(0, DriftalEntry(desk->window(), 0, 0, 0));
  // The real engine is put back before the checks because the last start in this test needs it and
  // because failing is a local that ends with the test.
  ObjSetFormsEngine(real);
  EXPECT_EQ(0, ObjsvcStartCount());
  EXPECT_EQ(nullptr, dsvtBuiltinName(0)) << "the method catalog's start is undone";
  EXPECT_EQ(0, DriftalEntry(desk->window(), 4, 0, 0));
  // Without an application record nothing starts.
  APfini(desk->window());
  EXPECT_EQ(0, DriftalEntry(desk->window(), 0, 0, 0));
  EXPECT_EQ(0, ObjsvcStartCount());
  // The application record is made again for the last start and for the APfini in TearDown.
  APinit(desk->window());
  // And a later start works as ever.
  EXPECT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  EXPECT_NE(nullptr, dsvtBuiltinName(0));
}

constexpr const char* kPrefix = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\";

TEST_F(ModuleEntry, ExpertsAreInstalledThroughTheApplicationManager) {
  const std::string chart = std::string(kPrefix) + "Document\\Graph";
  EXPECT_STREQ("VN_Exp_Chart", ExpertFeatureByKey(chart.c_str()));
  std::string shouted = chart;
  // The cast keeps a negative char away from toupper, for which such a value is undefined.
  for (char& c : shouted) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_STREQ("VN_Exp_Chart", ExpertFeatureByKey(shouted.c_str())) << "keys compare without case";
  EXPECT_EQ(nullptr, ExpertFeatureByKey((std::string(kPrefix) + "Document\\Nothing").c_str()));
  EXPECT_EQ(nullptr, ExpertFeatureByKey(""));
  EXPECT_EQ(nullptr, ExpertFeatureByKey(nullptr));
  EXPECT_EQ(0, EnsureExpertInstalled((std::string(kPrefix) + "Document\\Nothing").c_str()));

  // A manager that is not there: the kind's own key needs none, an expert's feature fails with
  // the message.
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  // The folder exists but holds no manager library, so the search finds the folder and fails on
  // the library.
  const std::string empty = std::string(temp) + "no_manager_here";
  CreateDirectoryA(empty.c_str(), nullptr);
  ObjSetInstallManagerFolder(empty.c_str());
  // The log is emptied first, so the checks below see only the boxes of the calls between them.
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(1, EnsureExpertInstalled("Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document"));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  EXPECT_EQ(0, EnsureExpertInstalled(chart.c_str()));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("AppMgr Dll not found or wrong language version, please re-install Vandrel.", boxes[0].text);
  EXPECT_EQ("Error", boxes[0].caption);
  unsigned char request[572] = {};
  EXPECT_EQ(19, InstallManagerCall(0, 0, request, 128));
  RemoveDirectoryA(empty.c_str());

  // The program folder's manager has every feature of this installation.
  ObjSetInstallManagerFolder(nullptr);
  EXPECT_EQ(1, EnsureExpertInstalled(chart.c_str()));
  // A feature can also be asked for by its own name, without going through an expert's key.
  EXPECT_EQ(1, EnsureFeatureInstalled("VN_Exp_Report"));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
}

TEST_F(ModuleEntry, DocumentTypesCompareWholeExtensions) {
  ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  // The table mixes upper and lower case and has near misses on both sides of fsl: fs is too short
  // and fslx too long, and both answer 0, as a comparison of whole extensions requires.
  struct Case {
    const char* extension;
    int type;
  } cases[] = {{"fsl", 1}, {"FDL", 1}, {"rdl", 2}, {"msl", 3}, {"SDL", 4}, {"ldl", 5}, {"dm", 6}, {"ft", 7},
               {"fp", 8},  {"vnr", 9}, {"f", 0},   {"fs", 0},  {"fslx", 0}, {"xyz", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.type, DSGNobjTypeFromExtension(c.extension)) << c.extension;
  EXPECT_EQ(0, DSGNobjTypeFromExtension(nullptr));
}

// The experts of a kind under a key template: each expert key's path is handed on in the
// registry's order; a nonzero answer stops the walk; a kind without a key walks nothing.
TEST_F(ModuleEntry, TheExpertsOfAKindAreWalkedUntilTheCallbackStops) {
  // The process id keeps test runs that go on at the same time out of each other's keys.
  const std::string kinds = "Software\\VandrelTests\\ExpertWalk" + std::to_string(GetCurrentProcessId());
  const std::string kind = kinds + "\\??\\Mine", key = kinds + "\\09\\Mine";
  for (const char* name : {"One", "Two", "Three"}) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, (key + "\\" + name).c_str(), &k));
    RegCloseKey(k);
  }
  struct Walk {
    std::vector<std::string> seen;
    // 99 is more than any walk here visits, so by default the callback does not stop it.
    std::size_t stopAt = 99;
  } walk;
  const ExpertNameProc visit = [](const char* path, void* data) {
    auto* w = static_cast<Walk*>(data);
    w->seen.push_back(path);
    return w->seen.size() == w->stopAt ? 1 : 0;
  };
  // A walk that reaches the end answers 1. A stopped walk and a kind without a key both answer 0,
  // so the answer alone does not tell those two apart.
  EXPECT_EQ(1, EnumExpertNames(visit, kind.c_str(), &walk));
  ASSERT_EQ(3u, walk.seen.size());
  for (const std::string& path : walk.seen) EXPECT_EQ(key + "\\", path.substr(0, key.size() + 1)) << path;

  walk = Walk{{}, 2};
  EXPECT_EQ(0, EnumExpertNames(visit, kind.c_str(), &walk)) << "stopped by the callback";
  EXPECT_EQ(2u, walk.seen.size());

  walk = Walk{};
  EXPECT_EQ(0, EnumExpertNames(visit, (kinds + "\\??\\Nothing").c_str(), &walk));
  EXPECT_TRUE(walk.seen.empty());
  // The experts' keys go first because RegDeleteKeyA does not delete a key that still has subkeys.
  for (const char* name : {"One", "Two", "Three"}) RegDeleteKeyA(HKEY_CURRENT_USER, (key + "\\" + name).c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

// The catalogue's entries by the patterns of their file-name parts; a callback that answers
// nonzero stops the walk with its answer; the names handed on without extension or folder.
TEST_F(ModuleEntry, TheCatalogueIsWalkedByPatternsAndNamesAreTrimmedAsAsked) {
  const std::string folder = "Z:\\nowhere" + std::to_string(GetCurrentProcessId());
  // Working and private folder are the same here, so Sales.rsl lies in a folder the desktop knows
  // and Kept.fsl in one it does not. The flags below depend on that difference.
  desk->setWorkingDir(folder);
  desk->setPrivateDir(folder);
  for (const std::string& name : {std::string("ORDERS.FSL"), folder + "\\Sales.rsl", std::string("ORDERS.DB"),
                                  std::string("Lib.lsl"), std::string(".fsl"), std::string("C:\\other\\Kept.fsl")})
    desk->addCatalogueEntry(name, 0);
  struct Walk {
    std::vector<std::string> seen;
    std::size_t stopAt = 99;
  } walk;
  const DSGNcatalogProc entry = [](void* data, ProjCatItem* item) {
    auto* w = static_cast<Walk*>(data);
    w->seen.push_back(item->name);
    return w->seen.size() == w->stopAt ? 7 : 0;
  };
  EXPECT_EQ(0, DSGNenumCatalog(desk->window(), "*.fsl;*.rsl", entry, &walk));
  // Patterns match without regard to case, and the star may stand for nothing, so .fsl matches
  // too. ORDERS.DB and Lib.lsl fit neither pattern.
  EXPECT_EQ((std::vector<std::string>{"ORDERS.FSL", folder + "\\Sales.rsl", ".fsl", "C:\\other\\Kept.fsl"}), walk.seen);
  walk = Walk{{}, 2};
  // A space separates patterns as well as a semicolon does. The entries come in catalogue order,
  // not pattern order: Sales.rsl is visited before Lib.lsl although *.lsl is named first.
  EXPECT_EQ(7, DSGNenumCatalog(desk->window(), "*.lsl *.rsl", entry, &walk)) << "the callback's answer";
  EXPECT_EQ((std::vector<std::string>{folder + "\\Sales.rsl", "Lib.lsl"}), walk.seen);
  walk = Walk{};
  EXPECT_EQ(0, DSGNenumCatalog(desk->window(), "", entry, &walk));
  EXPECT_TRUE(walk.seen.empty()) << "no pattern matches nothing";

  const DSGNfileNameProc name = [](void* data, const char* text) {
    static_cast<Walk*>(data)->seen.push_back(text);
    return 0;
  };
  // Flag 1 drops the extension and flag 2 the folder, and 3 does both. A folder is dropped only
  // when it is the desktop's own, so C:\other stays. The name .fsl stays whole, since nothing
  // would be left of it without its extension.
  struct Case {
    int flags;
    std::vector<std::string> names;
  } cases[] = {
      {0, {"ORDERS.FSL", folder + "\\Sales.rsl", ".fsl", "C:\\other\\Kept.fsl"}},
      {1, {"ORDERS", folder + "\\Sales", ".fsl", "C:\\other\\Kept"}},
      {2, {"ORDERS.FSL", "Sales.rsl", ".fsl", "C:\\other\\Kept.fsl"}},
      {3, {"ORDERS", "Sales", ".fsl", "C:\\other\\Kept"}},
  };
  for (const Case& c : cases) {
    walk = Walk{};
    EXPECT_EQ(0, DSGNenumFilenames(desk->window(), "*.fsl;*.rsl", name, &walk, c.flags));
    EXPECT_EQ(c.names, walk.seen) << "flags " << c.flags;
  }
}

TEST_F(ModuleEntry, ExtensionListsAndExpertFilesAreReadByTypeAndKind) {
  char list[300];
  // The buffer is filled with x so that a list written without its terminator would fail the
  // comparison.
  std::memset(list, 'x', sizeof list);
  EXPECT_GT(DSGNextensions(1, list), 0);
  EXPECT_STREQ("fsl fdl", list);
  DSGNextensions(6, list);
  EXPECT_STREQ("dm", list);
  EXPECT_EQ(0, DSGNextensions(11, list));
  EXPECT_STREQ("", list) << "type 11 has no list";

  char key[MAX_PATH];
  const std::string experts = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\";
  // The short kind name is completed with the prefix and the locale, and object comes back spelled
  // Object.
  EXPECT_EQ(experts + "09\\Object", std::string(NormalizeKeyToLocale("object", key)));
  const std::string mine = "Software\\VandrelTests\\Expert" + std::to_string(GetCurrentProcessId());
  // A null file makes the key without a File Name value, which is a different case from an empty
  // value. The size given for the text includes its terminator, as REG_SZ data needs.
  auto put = [&](const std::string& sub, const char* file) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, (mine + "\\09\\" + sub).c_str(), &k));
    if (file) RegSetValueExA(k, "File Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(file), DWORD(std::strlen(file) + 1));
    RegCloseKey(k);
  };
  put("Full", "C:\\experts\\form.fsl");
  put("Empty", "");
  put("Bare", nullptr);
  struct Case {
    const char* sub;
    int found;
    const char* file;
  } cases[] = {{"Full", 1, "C:\\experts\\form.fsl"}, {"Empty", 0, ""}, {"Bare", 0, ""}, {"Missing", 0, ""}};
  for (const Case& c : cases) {
    const std::string kind = mine + "\\??\\" + c.sub;
    // The buffer starts with other text, so the empty string expected for a failed lookup must be
    // written by GetExpert. An empty value, a missing value and a missing key all count as no
    // expert.
    char file[MAX_PATH] = "junk";
    EXPECT_EQ(c.found, GetExpert(kind.c_str(), file, sizeof file)) << c.sub;
    EXPECT_STREQ(c.file, file) << c.sub;
    EXPECT_EQ(c.found, IsExpert(kind.c_str())) << c.sub;
  }
  // The keys are deleted from the innermost outwards, since a key with subkeys cannot be removed
  // this way.
  for (const char* sub : {"Full", "Empty", "Bare"}) RegDeleteKeyA(HKEY_CURRENT_USER, (mine + "\\09\\" + sub).c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, (mine + "\\09").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, mine.c_str());
}

}  // namespace moduleentry_test
