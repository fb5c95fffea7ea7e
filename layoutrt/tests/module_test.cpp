// Documents in compiled modules: a form saved as its saved module reopens by name with its
// methods bound and running; the delivered module alone opens without design; a module changed
// by someone else is not overwritten unless forced; the module's Open menu asks for a document of
// a kind.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "coresvc/errstack.h"
#include "docfixture.h"
#include "kelexec/module.h"
#include "objsvc/methods.h"
#include "testsupport/scripttest.h"
#include "uidriver/uidriver.h"

namespace module_test {
constexpr const char* kSource = "method open(var eventInfo Event) disableDefault endMethod";
int gBaseOpens = 0;
void baseOpen(UIObject*, void*) { ++gBaseOpens; }

class Modules : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir = std::string(temp) + "layoutrt_modules\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    // The boxes' built-in open handler counts its runs while the test lasts.
    boxClass = FindUIClassInfo("Box");
    saved = boxClass->baseMethods;
    for (int i = 0; i < kDsvtBuiltIns; ++i) handlers[i] = saved ? saved[i] : DsvtHandler{};
    handlers[0] = DsvtNativeHandlerOf(baseOpen);
    boxClass->baseMethods = handlers;
  }
  void TearDown() override {
    boxClass->baseMethods = saved;
    for (const char* f : {"Orders.fsl", "Solo.fdl"}) DeleteFileA((dir + f).c_str());
    RemoveDirectoryA(dir.c_str());
    DocFileBase::TearDown();
  }
  // A form whose box's open method keeps the class's built-in handler from running.
  UIManager* scripted() {
    UIManager* d = newDocument();
    UIObject* page = add(d, "Page", "Page1");
    UIObject* box = add(page, "Box", "Box1");
    EXPECT_EQ(0, dsvtNewSource(box, 0, "open", kSource));
    auto* f = reinterpret_cast<FormDocument*>(d);
    f->documentType = 1;
    FMsetDocumentPath(d, (dir + "Orders").c_str(), (dir + "Orders").c_str());
    return d;
  }
  static UIObject* boxOf(UIManager* d) {
    UIObject* page = FormPageNth(d, 1);
    return page ? static_cast<UIContainer*>(page)->first : nullptr;
  }
  // How often the class's built-in handler ran for the object's open event: 0 when the
  // object's compiled method ran and held it back.
  static int baseRuns(UIObject* o) {
    kelModuleOutput none;
    kctest::Module scratch(none);
    std::uint32_t cell = 0;
    auto* event = reinterpret_cast<kelBasicEvent*>(scratch.scratch(kelClassEvent, &cell));
    gBaseOpens = 0;
    dsvtCallMethod(o, 0, event);
    const int code = event->errorCode;
    EXPECT_EQ(0, code);
    return gBaseOpens;
  }
  static bool copyFile(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE); }
  std::string dir;
  UIClassInfo* boxClass = nullptr;
  DsvtHandler* saved = nullptr;
  DsvtHandler handlers[kDsvtBuiltIns] = {};
};

TEST_F(Modules, ASavedModuleReopensAndBinds) {
  UIManager* d = scripted();
  ASSERT_EQ(1, SaveDesign(d, 0)) << lastMessage();
  auto* f = reinterpret_cast<FormDocument*>(d);
  EXPECT_EQ(dir + "Orders.fsl", f->fileName);  // the saved-module extension added
  EXPECT_EQ(0, baseRuns(boxOf(d)));  // the compile bound the methods of the open document

  UIManager* r = LoadForm(desk->window(), (dir + "Orders").c_str(), kFMDetect, 1, nullptr);
  ASSERT_TRUE(r) << lastMessage();
  docs.push_back(r);
  auto* g = reinterpret_cast<FormDocument*>(r);
  EXPECT_EQ(0u, g->documentFlags & kFMDelivered);
  ASSERT_TRUE(boxOf(r));
  EXPECT_STREQ(kSource, boxOf(r)->sources->source(0));
  EXPECT_EQ(0, baseRuns(boxOf(r)));  // bound from the module file, without a compile
  EXPECT_EQ(1, baseRuns(add(FormPageNth(r, 1), "Box", "Plain")));  // a box without a method
  EXPECT_EQ(0u, DsvtDocumentOf(r)->state & kDocNeedsCompile);
  EXPECT_NE(0u, g->record->moduleStamp);

  // The delivered module alone opens delivered: design is not allowed.
  ASSERT_TRUE(copyFile(dir + "Orders.fsl", dir + "Solo.fdl"));
  UIManager* s = LoadForm(desk->window(), (dir + "Solo").c_str(), kFMDetect, 1, nullptr);
  ASSERT_TRUE(s) << lastMessage();
  docs.push_back(s);
  EXPECT_EQ(kFMDelivered, reinterpret_cast<FormDocument*>(s)->documentFlags & kFMDelivered);
  EXPECT_EQ(0, baseRuns(boxOf(s)));
}

TEST_F(Modules, AModuleChangedByAnotherIsNotOverwrittenUnlessForced) {
  UIManager* d = scripted();
  ASSERT_EQ(1, SaveDesign(d, 0)) << lastMessage();
  UIManager* r = LoadForm(desk->window(), (dir + "Orders").c_str(), kFMDetect, 1, nullptr);
  ASSERT_TRUE(r);
  docs.push_back(r);
  // Someone else writes the file: its time is no longer the one this document read.
  const std::string path = dir + "Orders.fsl";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  FILETIME t{};
  GetFileTime(h, nullptr, nullptr, &t);
  t.dwLowDateTime += 10000000;  // a second later
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
  const auto bytesOf = [&] {
    std::vector<char> b(1 << 16);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD n = 0;
    ReadFile(file, b.data(), DWORD(b.size()), &n, nullptr);
    CloseHandle(file);
    b.resize(n);
    return b;
  };
  const std::vector<char> before = bytesOf();
  EXPECT_EQ(33888, FMwriteModule(r, ".fsl", 0));
  // Saving asks "Save anyway?"; No leaves the file as it is, with no second message.
  namespace ui = vrplat::uidriver;
  std::string asked;
  ui::TakeDialogLog();
  ui::AddDialogRule({"", 24900},
                    {ui::Run([&](HWND dialog) {
                       char text[256] = {};
                       for (int id = 24901; id <= 24907; ++id) {
                         GetDlgItemTextA(dialog, id, text, sizeof text);
                         asked += text;
                         asked += '|';
                       }
                     }),
                     ui::PressButton(IDNO)},
                    true);
  EXPECT_EQ(0, SaveDesign(r, 0));
  EXPECT_NE(std::string::npos, asked.find("Save anyway?")) << asked;
  EXPECT_EQ(1u, ui::TakeDialogLog().size());
  EXPECT_EQ(before, bytesOf());
  EXPECT_EQ(0, app->errorStack.count);
  // Yes writes it.
  ui::AddDialogRule({"", 24900}, {ui::PressButton(IDYES)}, true);
  EXPECT_EQ(1, SaveDesign(r, 0));
  ui::ClearDialogRules();
  EXPECT_EQ(0, FMwriteModule(r, ".fsl", 0)) << "the new time is this document's";
  EXPECT_EQ(0, FMwriteModule(r, ".fsl", 1));
  // A module file that is not one: the disk error, no document.
  HANDLE bad = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(bad, "not a module", 12, &written, nullptr);
  CloseHandle(bad);
  ClearErrorStack(app);
  EXPECT_EQ(nullptr, LoadForm(desk->window(), (dir + "Orders").c_str(), kFMDetect, 1, nullptr));
  DWORD code = 0;
  EXPECT_EQ("Disk error occurred while reading file.", lastMessage(&code));
  EXPECT_EQ(33042u, code);
  // A document without a name is not saved.
  UIManager* unnamed = newDocument();
  EXPECT_EQ(0, SaveDesign(unnamed, 0));
}

}  // namespace module_test

namespace module_test {

// The module's Open menu offers the kinds; each of its commands asks with the open-document
// dialog of its kind, and a cancelled dialog opens nothing. Whether the module serves a file
// kind goes by the form kind and the extension.
// A file with a document's extension that holds no such document (a plain text named .ssl)
// opens nothing and says why, instead of leaving the desktop idle in silence.
TEST_F(Modules, AFileThatIsNotADocumentOfItsKindSaysWhy) {
  namespace ui = vrplat::uidriver;
  const std::string file = dir + "Notes.ssl";
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  const char text[] = "method run(var eventInfo Event)\r\n  msgInfo(\"x\", \"y\")\r\nendMethod\r\n";
  DWORD written = 0;
  WriteFile(h, text, sizeof text - 1, &written, nullptr);
  CloseHandle(h);
  std::string shown;
  ui::ClearDialogRules();
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char t[512] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), t, sizeof t);
                                    shown = t;
                                  }),
                                  ui::PressButton(IDOK)});
  EXPECT_EQ(0, DriftalEntry(desk->window(), 2, 7802, reinterpret_cast<LPARAM>(file.c_str())));
  ui::ClearDialogRules();
  EXPECT_FALSE(shown.empty()) << "no error was shown";
  EXPECT_EQ(0, app->errorStack.count);
  DeleteFileA(file.c_str());
}

TEST_F(Modules, TheOpenMenuAsksForADocumentOfItsKind) {
  namespace ui = vrplat::uidriver;
  auto* menu = reinterpret_cast<HMENU>(DriftalEntry(desk->window(), 9, 0, 0));
  ASSERT_NE(nullptr, menu);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  EXPECT_EQ((std::vector<UINT>{7851, 7852, 7854}), ids);
  DestroyMenu(menu);
  (void)ui::TakeDialogLog();
  for (const auto& [command, title] : {std::pair<WPARAM, const char*>{7851, "Open Form"}, {7854, "Open Script"}}) {
    ui::AddDialogRule({title, 0}, {ui::PressButton(IDCANCEL)}, true);
    EXPECT_EQ(0, DriftalEntry(desk->window(), 9, command, 0)) << title;
    const std::vector<ui::DialogRecord> shown = ui::TakeDialogLog();
    ASSERT_EQ(1u, shown.size()) << title;
    EXPECT_EQ(title, shown[0].title);
  }
  EXPECT_EQ(0, DriftalEntry(desk->window(), 9, 7853, 0)) << "no kind of its own: no dialog";
  EXPECT_TRUE(ui::TakeDialogLog().empty());

  const struct {
    std::uint16_t kind;
    const char* extension;
    LRESULT serves;
  } cases[] = {{1, "lsl", 1}, {1, "FDL", 1}, {2, "fsl", 0}, {1, "dm", 0}, {1, nullptr, 0}};
  for (const auto& c : cases) {
    unsigned char request[2 + sizeof(const char*)];
    std::memcpy(request, &c.kind, 2);
    std::memcpy(request + 2, &c.extension, sizeof c.extension);
    EXPECT_EQ(c.serves, DriftalEntry(desk->window(), 14, 0, reinterpret_cast<LPARAM>(request)))
        << c.kind << " " << (c.extension ? c.extension : "none");
  }
}

}  // namespace module_test
