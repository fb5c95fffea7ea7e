// The design windows' test fixture: a desktop frame with a real document area, saved forms and
// the design windows opened over them.
#pragma once

#include <algorithm>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "maker/menuflags.h"
#include "maker/vnkole32.h"
#include "oleobjsite.h"
#include "coresvc/appauto.h"
#include "coresvc/apputil.h"
#include "designpages.h"
#include "docfixture.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/commands.h"
#include "maker/menuflags.h"
#include "layoutrt/designwin.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/pix.h"
#include "coresvc/startup.h"
#include "objsvc/props.h"
#include "layoutrt/display.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "propint.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "layoutrt/shapes.h"
#include "layoutrt/status.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"
#include "win32/locale.h"
#include "win32/testhooks.h"
#include "deskproto/messages.h"

SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);

namespace designwindow_test {
namespace ui = vrplat::uidriver;

// A desktop frame with a real document area: its private messages are the test desktop's.
inline HWND gTestDesktop = nullptr, gClient = nullptr;
inline LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMDICLIENT) return reinterpret_cast<LRESULT>(gClient);
  if (message >= WM_USER && gTestDesktop) return SendMessageA(gTestDesktop, message, wParam, lParam);
  return DefFrameProcA(window, gClient, message, wParam, lParam);
}

class DesignWindows : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = frameProc;
      wc.lpszClassName = "VrDesignTestFrame";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    gTestDesktop = desk->window();
    frameWindow = CreateWindowExA(0, "VrDesignTestFrame", "Vandrel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, frameWindow);
    CLIENTCREATESTRUCT ccs{};
    gClient = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 660,
                              frameWindow, nullptr, nullptr, &ccs);
    ASSERT_NE(nullptr, gClient);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir = std::string(temp) + "layoutrt_designwindows\\";
    CreateDirectoryA(dir.c_str(), nullptr);
  }
  void TearDown() override {
    // A sheet a failed test left open goes before the desktop it belongs to.
    if (APInfo* app = AppGetInfo()) PRSHTdestroyModeless(app);
    if (gClient)
      for (HWND w = GetWindow(gClient, GW_CHILD); w; w = GetWindow(gClient, GW_CHILD))
        SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    if (frameWindow) DestroyWindow(frameWindow);
    gClient = nullptr;
    gTestDesktop = nullptr;
    ui::ClearDialogRules();
    ui::ClearPopupMenuRules();
    vrplat::headless::ClearMessageBoxRules();
    vrplat::headless::TakeMessageBoxLog();
    for (const char* f : {"Orders.fsl", "Other.fsl", "Tool.ssl", "Tool.sdl"}) DeleteFileA((dir + f).c_str());
    RemoveDirectoryA(dir.c_str());
    desk->setDesignAllowed(1);
    DocFileBase::TearDown();
  }
  // A saved form with a box on its page; the document itself is gone again.
  std::string savedForm(const char* file) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    EXPECT_NE(nullptr, d);
    UIObject* page = FormPageNth(d, 1);
    UIObject* box = add(page, "Box", "Box1");
    box->left = 1440, box->top = 1440, box->width = 1440, box->height = 720;
    const std::string path = dir + file;
    std::string bare = path.substr(0, path.size() - 4);
    FMsetDocumentPath(d, bare.c_str(), bare.c_str());
    EXPECT_EQ(1, SaveDesign(d, 0)) << lastMessage();
    UIOdestroy(d);
    return path;
  }
  // The document of a design window, opened in design from its file.
  HWND openDesign(const std::string& path) {
    UIManager* d = CreateDesignManager(desk->window(), path.c_str(), 0, 1, 1, nullptr, nullptr);
    EXPECT_NE(nullptr, d);
    return d ? DSGNopenDesign(frameWindow, d, nullptr) : nullptr;
  }
  static HWND workOf(HWND frame) { return reinterpret_cast<HWND>(SendMessageA(frame, 7008, 0, 0)); }
  static UIObject* boxOf(UIManager* d) { return static_cast<UIContainer*>(FormPageNth(d, 1))->first; }
  // A document point as the window's pixel point.
  static LPARAM pixelOf(UIManager* d, LongPoint twips) {
    LongPoint in{twips.x - d->scrollX, twips.y - d->scrollY}, out{};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &out, &in, 1);
    return MAKELPARAM(out.x, out.y);
  }
  static LongPoint twipsOf(UIManager* d, int px, int py) {
    LongPoint in{px, py}, out{};
    UIop<UIMpointsOp>(d, kSlotPix2Pos)(d, &out, &in, 1);
    return out;
  }
  static LongRect bounds(UIObject* o) {
    LongRect r{};
    GlobalObjectBounds(o, &r);
    return r;
  }
  // A click inside an object of the design window (a little in from its top left corner).
  static void clickOn(UIManager* d, UIObject* o, std::int32_t in = 200) {
    const LPARAM at = pixelOf(d, LongPoint{bounds(o).left + in, bounds(o).top + in});
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(d->window, WM_LBUTTONUP, 0, at);
  }
  // A field put on the form of a new design window, shown in the modeless sheet.
  HWND sheetOfNewField(UIObject** field) {
    HWND frame = openDesign(savedForm("Orders.fsl"));
    UIManager* d = frame ? DSGNgetFormMgr(frame) : nullptr;
    if (!d) return nullptr;
    *field = add(FormPageNth(d, 1), "Field", "Field1");
    APInfo* app = AppGetInfo();
    if (PRSHTcreateModeless(app, *field) != 1) return nullptr;
    HWND sheet = PRSHTmodelessWindow(app);
    for (MSG m; sheet && PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
    return PRSHTmodelessWindow(app);
  }
  std::string dir;
  HWND frameWindow = nullptr;
};

// Clicks a radio button of the open-document dialog's own part.
inline ui::DialogStep choose(int id) {
  return ui::Run([id](HWND dialog) {
    HWND control = ui::FindControl(dialog, id);
    ASSERT_NE(nullptr, control) << id;
    SendMessageA(control, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  });
}

// The sheet's window and its current page, once the messages posted to it have been handled.
inline HWND pumpSheet(APInfo* app) {
  HWND sheet = PRSHTmodelessWindow(app);
  for (MSG m; sheet && PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  return PRSHTmodelessWindow(app);
}
inline HWND pageOfSheet(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
inline std::string textOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}
inline std::string nameOf(UIObject* o) {
  char name[256] = {};
  UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, 35, name);
  return name;
}
inline void pressSheetButton(HWND sheet, int id) {
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
}
// Types a text into an edit as the user would: the edit has the focus while it changes.
inline void typeText(HWND edit, const char* text) {
  SetFocus(edit);
  SetWindowTextA(edit, text);
}

}  // namespace designwindow_test
