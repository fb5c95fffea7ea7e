// The application record over the test desktop, the notification registry, document
// actions and the resource-loading wrappers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coresvc/appauto.h"
#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "notify.h"
#include "coresvc/pathutil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskfixture.h"

namespace appinfo_test {

using AppRecord = DeskTest;

TEST_F(AppRecord, RecordIsReachableAndReleased) {
  EXPECT_EQ(desk->window(), AppGetDesktop());
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(app), GetWindowLongPtrA(desk->window(), DESKTOP_WORD_APINFO));
  EXPECT_EQ(0x1A00u, app->runFlags);
  EXPECT_EQ(3, app->measureUnit);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(i, app->styleSheetSlots[i]);
  EXPECT_NE(nullptr, AppGetCPPInfo());
  EXPECT_EQ(desk->mdiClient(), AppGetDesktopClient());
  EXPECT_EQ(app, HWNDtoAPInfo(nullptr));

  APfini(desk->window());
  EXPECT_EQ(nullptr, AppGetInfo());
  EXPECT_EQ(0, GetWindowLongPtrA(desk->window(), DESKTOP_WORD_APINFO));
  APinit(desk->window());  // for TearDown
  app = AppGetInfo();
}

TEST_F(AppRecord, DefaultSessionIsAskedAfresh) {
  int first = 0, second = 0;
  desk->setSession(&first);
  EXPECT_EQ((VNMSession*)&first, AppGetDefaultSession());
  desk->setSession(&second);
  EXPECT_EQ((VNMSession*)&second, AppGetDefaultSession());
  EXPECT_EQ((VNMSession*)&second, app->session);
}

TEST_F(AppRecord, DirectoriesComeFromTheDesktop) {
  desk->setPrivateDir("C:\\PRIVATE\\USER\\ABCDEFGHIJKLMN");  // 30 characters
  desk->setStartUpDir("C:\\START");
  char buffer[MAX_PATH] = "stale";
  AppGetPrivDir(buffer, sizeof buffer);
  EXPECT_STREQ("C:\\PRIVATE\\USER\\ABCDEFGHIJKLMN", buffer);
  EXPECT_EQ(30, AppGetPrivDirLen());
  char small[10];
  AppGetPrivDir(small, sizeof small);
  EXPECT_STREQ("C:\\PRIVAT", small);
  AppGetStartUpDir(buffer, sizeof buffer);
  EXPECT_STREQ("C:\\START", buffer);
  EXPECT_EQ(8, AppGetStartUpDirLen());

  AppGetWorkingDir(buffer, sizeof buffer);  // the desktop has none
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(0, AppSetWorkingDir("C:\\WORK"));
  AppGetWorkingDir(buffer, sizeof buffer);
  EXPECT_STREQ("C:\\WORK", buffer);
  EXPECT_EQ(7, AppGetWorkingDirLen());

  EXPECT_EQ(9, AppSetPrivDir("C:\\PRIV2"));
  EXPECT_EQ("C:\\PRIV2", desk->privateDir());
}

TEST_F(AppRecord, PropertyMap) {
  EXPECT_EQ(0, AppGetProp(7));
  EXPECT_EQ(0, AppSetProp(7, 100));
  EXPECT_EQ(100, AppSetProp(7, 200));
  EXPECT_EQ(200, AppGetProp(7));
  EXPECT_EQ(200, AppRemoveProp(7));
  EXPECT_EQ(0, AppGetProp(7));
  EXPECT_EQ(0, AppRemoveProp(7));
}

TEST_F(AppRecord, DesktopOfAWindow) {
  HWND child = desk->addChild("Doc");
  EXPECT_EQ(desk->window(), APgetDesktop(child));
  EXPECT_EQ(desk->window(), APgetDesktop(desk->window()));
  HWND other = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND inner = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, other, nullptr, nullptr, nullptr);
  EXPECT_EQ(nullptr, APgetDesktop(inner));
  DestroyWindow(other);
  EXPECT_EQ(nullptr, APgetDesktop(inner));
}

TEST_F(AppRecord, SettingsAndCatalogueOfTheTestDesktop) {
  desk->setSetting("Properties", "ConfirmRecordDelete", "True");
  LPSTR value = coresvc::ReadDesktopSetting(desk->window(), "properties", "confirmrecorddelete");
  ASSERT_NE(nullptr, value);
  EXPECT_STREQ("True", value);
  fastfree(value);
  EXPECT_EQ(nullptr, coresvc::ReadDesktopSetting(desk->window(), "Properties", "Missing"));
  coresvc::WriteDesktopSetting(desk->window(), "Designer", "ProtoFile", "A.FT");
  EXPECT_EQ("A.FT", desk->setting("Designer", "ProtoFile"));
  coresvc::WriteDesktopSetting(desk->window(), "Designer", "ProtoFile", nullptr);
  EXPECT_FALSE(desk->hasSetting("Designer", "ProtoFile"));

  desk->addCatalogueEntry("ORDERS.DB", 1);
  desk->addCatalogueEntry("orders.db", 1);  // listed once
  std::vector<std::string> names;
  for (LRESULT item = SendMessageA(desk->window(), WM_ENUMPROJCAT, 0, 0); item;
       item = SendMessageA(desk->window(), WM_ENUMPROJCAT, 0, item))
    names.push_back(reinterpret_cast<ProjCatItem*>(item)->name);
  EXPECT_EQ(std::vector<std::string>{"ORDERS.DB"}, names);
}

// ---- Notifications ----

struct Heard {
  HWND listener;
  APNotifyInfo info;
};
std::vector<Heard> heard;
APInfo* notifyApp = nullptr;
HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(0x1000);

void Listener(APNotifyInfo* info, HWND listener) { heard.push_back({listener, *info}); }
void SelfRemover(APNotifyInfo* info, HWND listener) {
  heard.push_back({listener, *info});
  APNunregister(notifyApp, kInstance, listener, 11);
}

class Notifications : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    heard.clear();
    notifyApp = app;
  }
};

TEST_F(Notifications, CallbackThatUnregistersItselfIsCalledOnce) {
  HWND a = desk->addChild("A"), b = desk->addChild("B");
  APNregisterFct(app, kInstance, a, 11, SelfRemover);
  APNregisterFct(app, kInstance, b, 11, Listener);
  APNnotifyEx(app, 11, 1, 0x4002F, 3, 0);
  ASSERT_EQ(2u, heard.size());
  EXPECT_EQ(a, heard[0].listener);
  EXPECT_EQ(0x4002F, heard[1].info.detail);
  EXPECT_EQ(0, heard[1].info.extra);
  heard.clear();
  APNnotifyEx(app, 11, 1, 2, 3, 4);
  ASSERT_EQ(1u, heard.size());
  EXPECT_EQ(b, heard[0].listener);
  EXPECT_EQ(4, heard[0].info.extra);
}

TEST_F(Notifications, DuplicatesDeadListenersAndNullRecords) {
  HWND a = desk->addChild("A");
  APNregisterFct(app, kInstance, a, 4, Listener);
  APNregisterFct(app, kInstance, a, 4, Listener);
  APNunregister(app, kInstance, a, 4);  // removes the first only
  APNnotifyEx(app, 4, 0, 0, 0, 0);
  EXPECT_EQ(1u, heard.size());
  APNunregister(nullptr, kInstance, a, 4);
  heard.clear();
  DestroyWindow(a);
  APNnotifyEx(app, 4, 0, 0, 0, 0);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(1, app->notifyRegistries[4]->count());  // the dead registration stays
  APNnotifyEx(app, 9, 0, 0, 0, 0);                  // nobody registered: nothing happens
  APNnotifyEx(app, 99, 0, 0, 0, 0);                 // not a kind: nothing happens
}

TEST_F(Notifications, ShutDownRaisesKindSix) {
  HWND a = desk->addChild("A");
  APNregisterFct(app, kInstance, a, APN_KIND_SHUTDOWN, Listener);
  APfini(desk->window());
  ASSERT_EQ(1u, heard.size());
  EXPECT_EQ(0, heard[0].info.source);
  APinit(desk->window());
  app = AppGetInfo();
}

// ---- Document actions ----

class CopyingHandler : public AppAuto {
 public:
  explicit CopyingHandler(int* destroyed) : destroyed_(destroyed) {}
  ~CopyingHandler() override { ++*destroyed_; }
  DWORD Copy(APInfo*, LPCSTR, HWND*) override { return 7; }

 private:
  int* destroyed_;
};

using DocumentActions = DeskTest;

TEST_F(DocumentActions, PlainHandlerAnswersNotSupported) {
  EXPECT_EQ(33276u, AppAuto_Design(app, 3, "F.FSL", nullptr));  // no handler
  AppAutoRegister(app, 3, nullptr);
  AppAutoRegister(app, 0, nullptr);
  HWND window = nullptr;
  EXPECT_EQ(33276u, AppAuto_Design(app, 3, "F.FSL", &window));
  EXPECT_EQ(33276u, AppAuto_Sort(app, 3, "T.DB", &window));
  // A plain handler in slot 0 does not pass copy, rename and delete to itself.
  EXPECT_EQ(33276u, AppAuto_Copy(app, 3, "F.FSL", &window));
  EXPECT_EQ(33276u, AppAuto_Rename(app, 0, "F.FSL", &window));
  EXPECT_EQ(33276u, AppAuto_Delete(app, 3, "F.FSL", &window));

  int destroyed = 0;
  AppAutoRegister(app, 0, new CopyingHandler(&destroyed));
  EXPECT_EQ(7u, AppAuto_Copy(app, 3, "F.FSL", &window));
  AppAutoRegister(app, 0, new CopyingHandler(&destroyed));  // the first is destroyed
  EXPECT_EQ(1, destroyed);

  HWND doc = desk->addChild("Doc");
  EXPECT_EQ(0u, AppAuto_Close(app, 3, doc));
  EXPECT_FALSE(IsWindow(doc));  // closed by WM_CLOSE
}

TEST_F(DocumentActions, OpenGoesThroughTheDesktop) {
  AppAutoRegister(app, 0, nullptr);
  AppAutoRegister(app, 3, nullptr);  // the forms' kind, which the names give
  HWND doc = desk->addChild("Doc");
  desk->openDocument = [&](const char* name) { return std::string(name) == "A.FSL" ? doc : nullptr; };
  HWND window = nullptr;
  EXPECT_EQ(0u, AppAuto_Open(app, 0, "A.FSL", &window));
  EXPECT_EQ(doc, window);
  EXPECT_EQ(33276u, AppAuto_Open(app, 0, "B.FSL", &window));
  auto opens = desk->take(WM_DODEFAULT);
  ASSERT_EQ(2u, opens.size());
  EXPECT_EQ("B.FSL", opens[1].text);
}

// A kind-0 request that names a document goes to the handler of the kind the name gives; one
// without a name argument (Close) and a name of no known kind stay with slot 0.
class KindHandler : public AppAuto {
 public:
  explicit KindHandler(DWORD answer) : answer_(answer) {}
  DWORD Open(APInfo*, LPCSTR, HWND*) override { return answer_; }
  DWORD Design(APInfo*, LPCSTR, HWND*) override { return answer_; }
  DWORD Close(APInfo*, HWND) override { return answer_; }

 private:
  DWORD answer_;
};
TEST_F(DocumentActions, TheNameOfAKindZeroRequestChoosesTheHandler) {
  AppAutoRegister(app, 0, new KindHandler(100));
  AppAutoRegister(app, 3, new KindHandler(103));
  AppAutoRegister(app, 6, new KindHandler(106));
  const struct {
    const char* name;
    DWORD answer;
  } cases[] = {{"ORDERS.FSL", 103}, {"orders.fsl", 103}, {"TOTALS.SSL", 106}, {"NOTES.XYZ", 100}, {"PLAIN", 100}};
  HWND window = nullptr;
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer, AppAuto_Open(app, 0, c.name, &window)) << c.name;
    EXPECT_EQ(c.answer, AppAuto_Design(app, 0, c.name, &window)) << c.name;
  }
  EXPECT_EQ(100u, AppAuto_Open(app, 0, nullptr, &window)) << "no name: slot 0";
  EXPECT_EQ(106u, AppAuto_Open(app, 6, "ORDERS.FSL", &window)) << "a kind given is not looked up";
  EXPECT_EQ(100u, AppAuto_Close(app, 0, desk->window())) << "Close looks at no name";
}

TEST_F(DocumentActions, MinimisedDesktopIsPutBack) {
  AppAutoRegister(app, 3, nullptr);
  ShowWindow(desk->window(), SW_SHOWMINIMIZED);
  EXPECT_EQ(33276u, AppAuto_Print(app, 3, "R.RSL", nullptr));
  EXPECT_TRUE(IsIconic(desk->window()));
}

// ---- Resources and modal dialogs ----

TEST(ResourceLoading, TheResourceLibraryIsAlwaysTheSource) {
  char text[64];
  HINSTANCE own = coresvc::LibraryInstance();
  ASSERT_GT(APloadStringA(own, 25206, text, sizeof text), 0);
  EXPECT_STREQ("New", text);
  WCHAR wide[64];
  ASSERT_EQ(3, APloadStringW(own, 25206, wide, 64));
  EXPECT_EQ(u'N', wide[0]);
  EXPECT_EQ(coresvc::ResourceLibrary(), GetResourceInst());
  HRSRC info = APfindResource(own, MAKEINTRESOURCEA(24900), MAKEINTRESOURCEA(5));
  ASSERT_NE(nullptr, info);
  EXPECT_GT(APsizeofResource(own, info), 0u);
  EXPECT_NE(nullptr, APloadResource(own, info));
  // Flag 0 asks the system's own icons.
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(32512)), APloadIcon(0, MAKEINTRESOURCEA(32512)));
}

}  // namespace appinfo_test

namespace appinfo_test {

struct FsCall {
  WORD code, kind;
  std::string name;
  LONG_PTR user;
};
std::vector<FsCall> fsCalls;
void WINAPI FsListener(HWND, WORD code, WORD kind, LPCSTR name, LONG_PTR user) {
  fsCalls.push_back({code, kind, name ? name : "", user});
}

using FileChanges = DeskTest;

TEST_F(FileChanges, RegistrationsHearChangesInOrder) {
  fsCalls.clear();
  ASSERT_EQ(1, FileSystemNotifyRegister(nullptr, FsListener, 1));
  ASSERT_EQ(1, FileSystemNotifyRegister(nullptr, FsListener, 2));
  FileSystemNotifyChange(desk->window(), 1, 3, "A.FSL");
  ASSERT_EQ(2u, fsCalls.size());
  EXPECT_EQ(1, fsCalls[0].user);
  EXPECT_EQ("A.FSL", fsCalls[1].name);
  EXPECT_EQ(3, fsCalls[1].kind);
  EXPECT_EQ(1, FileSystemNotifyUnRegister(nullptr, FsListener, 1));
  EXPECT_EQ(0, FileSystemNotifyUnRegister(nullptr, FsListener, 1));
  fsCalls.clear();
  FileSystemNotifyChange(desk->window(), 0, 0, nullptr);
  ASSERT_EQ(1u, fsCalls.size());
  EXPECT_EQ(2, fsCalls[0].user);
  EXPECT_EQ(1, FileSystemNotifyUnRegister(nullptr, FsListener, 2));
  EXPECT_EQ(nullptr, app->fsNotify);  // freed when empty
}

}  // namespace appinfo_test
