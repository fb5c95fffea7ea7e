// The desktop's application object of the OLE bridge over a desktop window with its workspace,
// its record and its task-help panel, the bridge loaded from the program folder: the frame's
// operations in slot order, the service it aggregates, border space that hides the panel and
// gives it back, the menus merged and restored, and a bridge part reaching it as its frame.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskproto/messages.h"
#include "deskrun/deskmsg.h"
#include "desktop.h"
#include "oleapp.h"
#include "taskhelp.h"
#include "maker/tlvui90.h"
#include "win32/menus.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "uidriver/uidriver.h"
#include "coresvc/resload.h"

namespace oleapp_test {

using deskrun::appVndl;

struct Received {
  UINT message;
  WPARAM w;
  LPARAM l;
  std::string text;
};

// A desktop window of the desktop's class: its record in the user data, a real workspace, the
// task-help panel on it, and the bridge's class manager.
struct Desk {
  static Desk* current;
  HWND window = nullptr, client = nullptr;
  deskrun::StartupOptions options;
  deskrun::DesktopRecord d;
  deskrun::TaskHelp help;
  WTolvoDockingManager docking;
  std::vector<Received> got;
  HMENU desktopMenu = nullptr, desktopWindowMenu = nullptr;
  HMODULE bridgeLibrary = nullptr;
  IUnknown* bridge = nullptr;
  IKClassMgr* manager = nullptr;

  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    Desk* f = current;
    if (!f || w != f->window) return DefWindowProcA(w, m, wp, lp);
    switch (m) {
      case WM_GETMDICLIENT: return reinterpret_cast<LRESULT>(f->client);
      case WM_SIZE:
        if (f->client) {
          RECT c;
          GetClientRect(w, &c);
          f->d.clientWidth = c.right;
          f->d.clientHeight = c.bottom;
          MoveWindow(f->client, 0, 0, c.right, c.bottom - f->d.statusHeight, TRUE);
          f->help.FrameLaidOut(w, f->client);
        }
        return 0;
      case WM_SETSTATUS2:
        f->got.push_back({m, wp, lp, lp ? reinterpret_cast<const char*>(lp) : ""});
        return 0;
      case WM_DOHELP:
      case WM_INITMENU: f->got.push_back({m, wp, lp, ""}); return 0;
      default: return DefWindowProcA(w, m, wp, lp);
    }
  }

  Desk() {
    RegDeleteKeyA(HKEY_CURRENT_USER, deskrun::kPanelSettingsKey);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = DESKTOP_CLASS_NAME;
    RegisterClassA(&wc);
    current = this;
    d.statusHeight = 20;
    window = CreateWindowExA(0, DESKTOP_CLASS_NAME, "desk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 600, nullptr,
                             nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));
    desktopMenu = CreateMenu();
    desktopWindowMenu = CreatePopupMenu();
    AppendMenuA(desktopMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(desktopWindowMenu), "&Window");
    SetMenu(window, desktopMenu);
    CLIENTCREATESTRUCT ccs{desktopWindowMenu, 0x7F00};
    RECT c;
    GetClientRect(window, &c);
    client = CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, c.right,
                             c.bottom - d.statusHeight, window, nullptr, nullptr, &ccs);
    d.window = window;
    d.mdiClient = client;
    d.options = &options;
    d.clientWidth = c.right;
    d.clientHeight = c.bottom;
    bridgeLibrary = LoadLibraryA("VNKOLE32.DLL");
    using Root = IUnknown* (*)();
    if (auto first = bridgeLibrary ? reinterpret_cast<Root>(reinterpret_cast<void*>(
                                         GetProcAddress(bridgeLibrary, MAKEINTRESOURCEA(1))))
                                   : nullptr) {
      bridge = first();
      void* m = nullptr;
      if (bridge && SUCCEEDED(bridge->QueryInterface(IID_IKClassMgr, &m))) manager = static_cast<IKClassMgr*>(m);
    }
  }
  ~Desk() {
    help.Stop();
    if (manager) manager->Release();
    if (bridge) bridge->Release();
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    Pump();
    current = nullptr;
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  std::vector<Received> take(UINT message) {
    std::vector<Received> out;
    for (const Received& r : got)
      if (r.message == message) out.push_back(r);
    got.clear();
    return out;
  }
  RECT clientInFrame() const {
    RECT r;
    GetWindowRect(client, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};
Desk* Desk::current = nullptr;

std::string textOf(HMENU menu, int position) {
  char text[64] = "";
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

TEST(OleApplication, AggregatesTheBridgesServiceAndAnswersItsOwnInterfaces) {
  Desk f;
  ASSERT_NE(nullptr, f.manager) << "VNKOLE32.DLL is built into the program folder";
  auto* app = new appVndl(f.window, f.manager);
  ASSERT_NE(nullptr, app->Service());
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), app->ResolutionX());
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), app->ResolutionY());
  ReleaseDC(nullptr, screen);
  // The service's answer counts the outer object; its own reference was given back.
  EXPECT_EQ(2u, app->AddRef());
  EXPECT_EQ(1u, app->Release());
  void* out = nullptr;
  struct {
    const IID& iid;
    HRESULT want;
    bool self;
  } cases[] = {{IID_IUnknown, S_OK, true},
               {IID_IKApplication, S_OK, true},
               {IID_IKService, S_OK, false},  // the inner object's
               {IID_IKClassMgr, E_NOINTERFACE, false},
               {IID_IKWindow, E_NOINTERFACE, false}};
  for (const auto& c : cases) {
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.want, app->QueryInterface(c.iid, &out));
    if (c.want != S_OK) {
      EXPECT_EQ(nullptr, out);
      continue;
    }
    if (c.self) EXPECT_EQ(static_cast<IKApplication*>(app), out);
    if (!c.self) EXPECT_EQ(app->Service(), out);
    EXPECT_EQ(3u, app->AddRef()) << "the answer counted the application object";
    app->Release();
    EXPECT_EQ(1u, static_cast<IUnknown*>(out)->Release());
  }
  // The service was told its application: a part of the bridge finds it as its frame.
  IUnknown* inner = nullptr;
  ASSERT_EQ(S_OK, f.manager->CreateObject(kVnkPart, nullptr, &inner));
  void* part = nullptr;
  ASSERT_EQ(S_OK, inner->QueryInterface(IID_IKPart, &part));
  IKApplication* frame = nullptr;
  EXPECT_EQ(S_OK, static_cast<IKPart*>(part)->Frame(&frame));
  EXPECT_EQ(static_cast<IKApplication*>(app), frame);
  frame->Release();
  // Modal state and pre-translation go to the service (no in-place object takes a message).
  app->ModalState(1);
  EXPECT_EQ(1, app->Service()->Modal());
  app->ModalState(0);
  EXPECT_EQ(0, app->Service()->Modal());
  MSG key{f.window, WM_KEYDOWN, 'A', 0, 0, {}};
  EXPECT_EQ(0, app->PreTranslate(&key));
  // Without the service nothing is passed on and the part has no frame any more.
  app->ReleaseService();
  EXPECT_EQ(nullptr, app->Service());
  EXPECT_EQ(E_NOINTERFACE, app->QueryInterface(IID_IKService, &out));
  EXPECT_EQ(0, app->PreTranslate(&key));
  EXPECT_EQ(S_OK, app->ModalState(1));
  EXPECT_EQ(E_FAIL, static_cast<IKPart*>(part)->Frame(&frame));
  static_cast<IUnknown*>(part)->Release();
  inner->Release();
  EXPECT_EQ(0u, app->Release());
  // Without a class manager it is the frame alone.
  auto* alone = new appVndl(f.window, nullptr);
  EXPECT_EQ(nullptr, alone->Service());
  EXPECT_EQ(E_NOINTERFACE, alone->QueryInterface(IID_IKService, &out));
  EXPECT_EQ(0u, alone->Release());
}

TEST(OleApplication, TheFrameOperationsInSlotOrder) {
  Desk f;
  auto* app = new appVndl(f.window, f.manager);
  IKApplication* a = app;
  EXPECT_EQ(f.window, a->GetWindow());
  // The client rectangle less the status line.
  RECT r{-1, -1, -1, -1}, c;
  GetClientRect(f.window, &c);
  EXPECT_EQ(S_OK, a->GetWindowRect(&r));
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(0, r.top);
  EXPECT_EQ(c.right, r.right);
  EXPECT_EQ(c.bottom - 20, r.bottom);
  EXPECT_EQ(E_POINTER, a->GetWindowRect(nullptr));
  EXPECT_EQ(std::u16string(), std::u16string(reinterpret_cast<const char16_t*>(a->GetWindowTitle())));
  EXPECT_EQ(S_OK, a->AppendWindowTitle(reinterpret_cast<LPCOLESTR>(u"x")));
  // The status text, in ANSI, to the second status message with w 1; null shows an empty text.
  EXPECT_EQ(S_OK, a->SetStatusText(reinterpret_cast<LPCOLESTR>(u"Editing \u00e9t\u00e9")));
  EXPECT_EQ(S_OK, a->SetStatusText(nullptr));
  auto status = f.take(WM_SETSTATUS2);
  ASSERT_EQ(2u, status.size());
  EXPECT_EQ(1u, status[0].w);
  EXPECT_EQ("Editing \xe9t\xe9", status[0].text);
  EXPECT_EQ("", status[1].text);
  EXPECT_EQ(S_OK, a->RequestBorderSpace(nullptr));
  EXPECT_EQ(E_FAIL, a->Accelerator(nullptr));
  MSG plain{f.window, WM_CHAR, 'a', 0, 0, {}};
  EXPECT_EQ(E_FAIL, a->Accelerator(&plain));
  HACCEL table = reinterpret_cast<HACCEL>(1);
  EXPECT_EQ(E_FAIL, a->GetAccelerators(&table));
  EXPECT_EQ(nullptr, table);
  // The program's base name, at most eleven characters.
  char name[MAX_PATH] = "";
  ::GetAppName(f.window, name);
  std::u16string want;
  for (const char* p = name; *p && want.size() < 11; ++p) want += char16_t(static_cast<unsigned char>(*p));
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(want, std::u16string(reinterpret_cast<const char16_t*>(a->GetAppName())));
  EXPECT_EQ(S_OK, a->AllowInPlace());
  EXPECT_EQ(0, a->Reserved17());
  EXPECT_EQ(0, a->Reserved18());
  EXPECT_EQ(0, a->Reserved19());
  EXPECT_EQ(0, a->Reserved20());
  EXPECT_EQ(S_OK, a->Reserved22());
  // Help by kind: the topic each sends, and the kinds that send nothing.
  struct {
    DWORD kind;
    LPARAM topic;  // -1: nothing sent
  } help[] = {{0, 285}, {1, -1}, {2, -1}, {3, 47}, {4, 73}, {5, 15}, {6, 74}, {7, 15}, {8, -1}, {0xFFFFFFFFu, -1}};
  for (const auto& h : help) {
    EXPECT_EQ(S_OK, a->Help(h.kind));
    auto sent = f.take(WM_DOHELP);
    if (h.topic < 0) {
      EXPECT_TRUE(sent.empty()) << h.kind;
    } else {
      ASSERT_EQ(1u, sent.size()) << h.kind;
      EXPECT_EQ(h.topic, sent[0].l) << h.kind;
    }
  }
  EXPECT_EQ(0u, app->Release());
}

TEST(OleApplication, UnitConversionsTruncateTowardZero) {
  Desk f;
  auto* app = new appVndl(f.window, nullptr);
  struct {
    LONG a, b, toHimetric, toDevice;
  } cases[] = {
      {96, 96, 2540, 3},        // 96 x 96 / 2540 = 3.63
      {2540, 96, 67204, 96},     // 67204.17
      {1, 96, 26, 0},           // 26.46 and 0.04
      {-1, 96, -26, 0},         // toward zero, not down: -26.46 and -0.04
      {-96, 96, -2540, -3},
      {-2540, 96, -67204, -96},
      {-27, 96, -714, -1},      // -714.4 and -1.02
      {0, 96, 0, 0},
      {96, -96, -2540, -3},
      {254, 10, 64516, 1},      // 254 x 10 / 2540 = 1 exactly
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.toHimetric, app->DeviceToHimetric(c.a, c.b)) << c.a << "," << c.b;
    EXPECT_EQ(c.toDevice, app->HimetricToDevice(c.a, c.b)) << c.a << "," << c.b;
  }
  // No resolution and results beyond 32 bits do not trap.
  EXPECT_EQ(0, app->DeviceToHimetric(96, 0));
  EXPECT_EQ(0, app->HimetricToDevice(96, 0));
  EXPECT_EQ(INT_MAX, app->HimetricToDevice(INT_MAX, INT_MAX));
  EXPECT_EQ(INT_MIN, app->HimetricToDevice(INT_MIN, INT_MAX));
  EXPECT_EQ(0u, app->Release());
}

TEST(OleApplication, BorderSpaceHidesTheTaskHelpPanelAndGivesItBack) {
  Desk f;
  ASSERT_NE(nullptr, f.manager);
  ASSERT_TRUE(f.help.Start(f.window, &f.docking));
  ASSERT_EQ(S_OK, UAPShowUA(1));
  Desk::Pump();
  ASSERT_TRUE(f.help.Manager().IsOldUAVisible());
  auto* app = new appVndl(f.window, f.manager);
  // An in-place part reaches the frame through the bridge and reserves a band at the top.
  IUnknown* inner = nullptr;
  ASSERT_EQ(S_OK, f.manager->CreateObject(kVnkPart, nullptr, &inner));
  void* part = nullptr;
  ASSERT_EQ(S_OK, inner->QueryInterface(IID_IKPart, &part));
  IKApplication* frame = nullptr;
  ASSERT_EQ(S_OK, static_cast<IKPart*>(part)->Frame(&frame));
  const RECT band{0, 30, 0, 0};
  EXPECT_EQ(S_OK, frame->SetBorderSpace(&band));
  Desk::Pump();
  EXPECT_TRUE(f.d.inset);
  EXPECT_TRUE(EqualRect(&band, &f.d.insetMargins));
  EXPECT_FALSE(f.help.Manager().IsOldUAVisible()) << "the panel left the area";
  RECT c;
  GetClientRect(f.window, &c);
  const RECT inside = f.clientInFrame(), want{0, 30, c.right, c.bottom - 20};
  EXPECT_TRUE(EqualRect(&want, &inside)) << inside.left << "," << inside.top << "," << inside.right << ","
                                         << inside.bottom;
  EXPECT_EQ(E_INVALIDARG, frame->SetBorderSpace(nullptr));
  EXPECT_TRUE(f.d.inset) << "a missing reservation changes nothing";
  // Given back: no inset, the panel shown again where it was.
  EXPECT_EQ(S_OK, frame->RestoreUI());
  Desk::Pump();
  EXPECT_FALSE(f.d.inset);
  const RECT none{};
  EXPECT_TRUE(EqualRect(&none, &f.d.insetMargins));
  EXPECT_TRUE(f.help.Manager().IsOldUAVisible());
  // A panel hidden before the host came stays hidden after it.
  ASSERT_EQ(S_OK, UAPShowUA(0));
  EXPECT_EQ(S_OK, frame->SetBorderSpace(&band));
  EXPECT_EQ(S_OK, frame->RestoreUI());
  EXPECT_FALSE(f.help.Manager().IsOldUAVisible());
  frame->Release();
  static_cast<IUnknown*>(part)->Release();
  inner->Release();
  app->ReleaseService();
  EXPECT_EQ(0u, app->Release());
}

TEST(OleApplication, MenusMergeAndTheDesktopMenuComesBack) {
  ASSERT_NE(nullptr, GetResourceInst());
  Desk f;
  auto* app = new appVndl(f.window, f.manager);
  // The frame's pop-ups into the shared menu, loaded once, the desktop told of them.
  HMENU shared = CreateMenu();
  LONG widths[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(S_OK, app->InsertMenus(shared, widths));
  EXPECT_EQ((std::vector<LONG>{1, 9, 0, 9, 1, 9}), std::vector<LONG>(widths, widths + 6));
  ASSERT_EQ(2, GetMenuItemCount(shared));
  EXPECT_EQ("&File", textOf(shared, 0));
  EXPECT_EQ("&Window", textOf(shared, 1));
  HMENU file = GetSubMenu(shared, 0), windows = GetSubMenu(shared, 1);
  ASSERT_NE(nullptr, file);
  std::vector<std::string> fileItems, windowItems;
  for (int i = 0; i < GetMenuItemCount(file); i++) fileItems.push_back(textOf(file, i));
  for (int i = 0; i < GetMenuItemCount(windows); i++) windowItems.push_back(textOf(windows, i));
  EXPECT_EQ((std::vector<std::string>{"&New...", "New From &Project...", "&Open", "&Working Directory...", "",
                                      "E&xit"}),
            fileItems);
  EXPECT_EQ((std::vector<std::string>{"&Cascade", "&Tile Top and Bottom", "Tile &Side-by-Side", "Arrange &Icons",
                                      "Close &All"}),
            windowItems);
  auto init = f.take(WM_INITMENU);
  ASSERT_EQ(1u, init.size());
  HMENU merge = reinterpret_cast<HMENU>(init[0].w);
  EXPECT_EQ(file, GetSubMenu(merge, 0));
  HMENU again = CreateMenu();
  EXPECT_EQ(S_OK, app->InsertMenus(again, nullptr));
  EXPECT_EQ(file, GetSubMenu(again, 0)) << "menu 14002 is loaded once";
  EXPECT_EQ(merge, reinterpret_cast<HMENU>(f.take(WM_INITMENU).at(0).w));
  // Nothing saved yet: restoring changes nothing.
  EXPECT_EQ(S_OK, app->SetMenu(nullptr, nullptr));
  EXPECT_EQ(f.desktopMenu, GetMenu(f.window));
  // An object's menu replaces the desktop's, its window menu found by text whatever the case;
  // a second object menu keeps the first saved desktop menu.
  HMENU object = CreateMenu(), objectWindows = CreatePopupMenu();
  AppendMenuA(object, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Edit");
  AppendMenuA(object, MF_POPUP, reinterpret_cast<UINT_PTR>(objectWindows), "&WINDOW");
  EXPECT_EQ(S_OK, app->SetMenu(object, nullptr));
  EXPECT_EQ(object, GetMenu(f.window));
  WNDCLASSA childClass{};
  childClass.lpfnWndProc = &DefMDIChildProcA;
  childClass.lpszClassName = "OleAppTestDocument";
  RegisterClassA(&childClass);
  MDICREATESTRUCTA mc{"OleAppTestDocument", "child one", nullptr, 0, 0, 100, 100, 0, 0};
  HWND child = reinterpret_cast<HWND>(SendMessageA(f.client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
  ASSERT_NE(nullptr, child);
  Desk::Pump();
  bool listed = false;
  for (int i = 0; i < GetMenuItemCount(objectWindows); i++) listed = listed || textOf(objectWindows, i).find("child one") != std::string::npos;
  EXPECT_TRUE(listed) << "the document windows are listed in the object's window menu";
  HMENU second = CreateMenu();
  AppendMenuA(second, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Window");
  EXPECT_EQ(S_OK, app->SetMenu(second, nullptr));
  EXPECT_EQ(second, GetMenu(f.window));
  // Given back: the desktop menu that the first object menu replaced.
  EXPECT_EQ(S_OK, app->RestoreUI());
  EXPECT_EQ(f.desktopMenu, GetMenu(f.window));
  EXPECT_EQ(S_OK, app->SetMenu(object, nullptr));
  EXPECT_EQ(S_OK, app->SetMenu(nullptr, nullptr));
  EXPECT_EQ(f.desktopMenu, GetMenu(f.window));
  SendMessageA(f.client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
  // The shared menus hold the frame's pop-ups, which go with the application object.
  while (GetMenuItemCount(shared)) RemoveMenu(shared, 0, MF_BYPOSITION);
  while (GetMenuItemCount(again)) RemoveMenu(again, 0, MF_BYPOSITION);
  DestroyMenu(shared);
  DestroyMenu(again);
  DestroyMenu(object);
  DestroyMenu(second);
  app->ReleaseService();
  EXPECT_EQ(0u, app->Release());
}

INT_PTR CALLBACK endsOnButton(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Made over the application record's class manager and kept there: a desktop dialog reaches
// the service through the record's operation 24 while it is up, and the shut-down lets go of
// the service, the object and the class manager.
TEST(OleApplication, KeptInTheApplicationRecordItHearsOfModalDialogs) {
  namespace ui = vrplat::uidriver;
  Desk f;
  ASSERT_NE(nullptr, f.manager);
  APinit(f.window);
  APInfo* info = AppGetInfo();
  ASSERT_NE(nullptr, info);
  f.manager->AddRef();  // the record's own reference
  info->oleClassManager = f.manager;
  info->oleBridge = nullptr;
  deskrun::CreateOleApplication(info, f.window);
  appVndl* app = deskrun::OleApplicationOf(info);
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(static_cast<void*>(app), info->oleApplication);
  ASSERT_NE(nullptr, app->Service());
  LONG during = -1;
  ui::AddDialogRule({"", 14007}, {ui::Run([&](HWND) { during = app->Service()->Modal(); }), ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(IDCANCEL, APdialogBoxParam(nullptr, MAKEINTRESOURCEA(14007), f.window, &endsOnButton, 0));
  EXPECT_EQ(1, during) << "the dialog's begin reached the service";
  EXPECT_EQ(0, app->Service()->Modal()) << "and its end";
  deskrun::ReleaseOleApplication(info);
  EXPECT_EQ(nullptr, info->oleApplication);
  EXPECT_EQ(nullptr, info->oleClassManager);
  EXPECT_EQ(nullptr, deskrun::OleApplicationOf(info));
  deskrun::ReleaseOleApplication(info);  // nothing left to release
  APfini(f.window);
}

}  // namespace oleapp_test
