// Design windows: the form's design reached from the module's Open command, its window and
// title, the mouse and keys of design mode (selecting, dragging and the arrow keys move, the hit
// test that prefers a nib, the right button only in the active window), the saved record of
// each mode, scripts that run without a frame and a design that cannot be edited; experts.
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
HWND gTestDesktop = nullptr, gClient = nullptr;
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
ui::DialogStep choose(int id) {
  return ui::Run([id](HWND dialog) {
    HWND control = ui::FindControl(dialog, id);
    ASSERT_NE(nullptr, control) << id;
    SendMessageA(control, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  });
}

TEST_F(DesignWindows, EditingTheFormDesignOpensADesignWindow) {
  const std::string path = savedForm("Orders.fsl");
  ui::AddDialogRule({"Open Form", 0}, {choose(7004), ui::TypeInto(1152, path.c_str()), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, DriftalEntry(frameWindow, 9, 7851, 0));
  HWND frame = reinterpret_cast<HWND>(SendMessageA(gClient, WM_MDIGETACTIVE, 0, 0));
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(27, QueryClass(frame)) << "the form's design window";
  EXPECT_EQ(1, DSGNisFormOrEdit(frame));
  EXPECT_EQ(0x4D4F4455L, SendMessageA(frame, WM_ACCEPTTEAROFF, 0, 0)) << "it answers the handshake";
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  EXPECT_NE(0u, FMrecord(d)->documentFlags & kFMDocDesign);
  EXPECT_EQ(d->window, workOf(frame));
  char title[300] = {};
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_EQ(0, std::strncmp(title, "Form Design : ", 14)) << title;
  EXPECT_NE(nullptr, std::strstr(title, "Orders.fsl")) << title;
  EXPECT_EQ(1, DSGNwindowCount(1));
  EXPECT_EQ(0, IsAsReport());
  SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
  EXPECT_EQ(0, DSGNwindowCount(1));
}

// A form embeds OLE objects through its own window: while its window is still the design
// window that holds it (before its view is made) it gets no form container.
TEST_F(DesignWindows, OnlyTheFormsViewEmbeds) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  APInfo* app = AppGetInfo();
  IUnknown* bridge = VnkApplication();
  void* manager = nullptr;
  ASSERT_EQ(S_OK, bridge->QueryInterface(IID_IKClassMgr, &manager));
  app->oleBridge = bridge;
  app->oleClassManager = manager;
  HWND view = d->window;
  d->window = frame;
  EXPECT_EQ(nullptr, layoutrt::olesite::ContainerOf(d, true)) << "the design window does not embed";
  d->window = view;
  layoutrt::olesite::FormContainer* c = layoutrt::olesite::ContainerOf(d, true);
  ASSERT_NE(nullptr, c) << "the form's view does";
  EXPECT_EQ(view, c->window());
  c->Release();
  static_cast<IUnknown*>(manager)->Release();
  bridge->Release();
  app->oleBridge = app->oleClassManager = nullptr;
  SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
}

TEST_F(DesignWindows, AClickSelectsADragAndAnArrowKeyMove) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  HWND work = d->window;
  UIObject* box = boxOf(d);
  auto* placed = reinterpret_cast<FormObj*>(box);
  const LongRect before = bounds(box);
  const LPARAM inside = pixelOf(d, LongPoint{before.left + 200, before.top + 200});
  SendMessageA(work, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  EXPECT_NE(0u, placed->selectState & 0x1) << "the click selects the box";
  SendMessageA(work, WM_LBUTTONUP, 0, inside);
  EXPECT_EQ(before.left, bounds(box).left) << "a click alone does not move";

  // A drag of 30 pixels right and 15 down lands on the release.
  SendMessageA(work, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  const LPARAM to = MAKELPARAM(LOWORD(inside) + 30, HIWORD(inside) + 15);
  SendMessageA(work, WM_MOUSEMOVE, MK_LBUTTON, to);
  EXPECT_EQ(before.left, bounds(box).left) << "only its outline follows the mouse";
  SendMessageA(work, WM_LBUTTONUP, 0, to);
  const LongPoint moved = twipsOf(d, 30, 15), origin = twipsOf(d, 0, 0);
  const LongRect after = bounds(box);
  EXPECT_EQ(before.left + (moved.x - origin.x), after.left);
  EXPECT_EQ(before.top + (moved.y - origin.y), after.top);
  EXPECT_EQ(before.right - before.left, after.right - after.left);

  // The arrow key moves the selection by a pixel.
  SendMessageA(work, WM_KEYDOWN, VK_RIGHT, 0);
  const LongPoint pixel = twipsOf(d, 1, 1);
  EXPECT_EQ(after.left + (pixel.x - origin.x), bounds(box).left);
  EXPECT_NE(0u, FMrecord(d)->state & kFMStModified) << "the design changed";
  char title[300] = {};
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_EQ(" *", std::string(title).substr(std::strlen(title) - 2)) << title;

  // A click on the page's free area takes the selection away.
  SendMessageA(work, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(work, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(0u, placed->selectState & 0x1);

  // Saved with the desktop's Save command and opened again, the box stays where it went.
  const LongRect last = bounds(box);
  ASSERT_EQ(1, SendMessageA(frame, WM_WANTMENUEVENT, 30620, 0)) << "the design window takes the desktop's commands";
  SendMessageA(frame, WM_MENUEVENT, 30620, 0);
  EXPECT_EQ(0u, FMrecord(d)->state & kFMStModified) << lastMessage();
  GetWindowTextA(frame, title, sizeof title);
  EXPECT_NE(" *", std::string(title).substr(std::strlen(title) - 2)) << title;
  SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
  frame = openDesign(dir + "Orders.fsl");
  ASSERT_NE(nullptr, frame);
  d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(last.left, bounds(boxOf(d)).left);
  EXPECT_EQ(last.top, bounds(boxOf(d)).top);
}

// A value sent as a one-item property menu lands on the design window's selected object, as the
// chosen item of its menu would; the caller's entry is left alone.
TEST_F(DesignWindows, AValueSentAsAMenuCommandChangesTheSelectedObject) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  const LPARAM inside = pixelOf(d, LongPoint{bounds(box).left + 200, bounds(box).top + 200});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(d->window, WM_LBUTTONUP, 0, inside);
  ASSERT_NE(0u, reinterpret_cast<FormObj*>(box)->selectState & 0x1);
  constexpr std::uint32_t kName = 35;
  char value[256] = "Renamed";
  const FMmenuInfo entry{kName, kFMInfoValue | kFMInfoPointer | kFMInfoOwnedText,
                         reinterpret_cast<std::uintptr_t>(value), 0};
  CTRLsendMenuCommand(AppGetInfo(), 0, frame, &entry);
  char now[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(box, kSlotGetProperty)(box, kName, now));
  EXPECT_STREQ("Renamed", now);
  EXPECT_STREQ("Renamed", value) << "the caller's value is not freed with the table";
  FMmenuInfo none{};
  EXPECT_NE(0, CTRLgetMenuInfo(AppGetInfo()->hwndDesktop, 10240, &none)) << "the one-item table is gone";
}

// The pages steps of boxes, counted.
int gPageLists = 0;
std::map<UIClassInfo*, UIOpSlot> gClassSteps;
// A bare page dialog in memory, standing in for the pages' own dialogs.
#pragma pack(push, 2)
struct TestPage {
  DLGTEMPLATE dialog{WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 200, 120};
  WORD menu = 0, cls = 0, title = 0;
} gTestPage;
#pragma pack(pop)
int countingSteps(UIObject* o, int n, void* request) {
  if (n == 8) ++gPageLists;
  const int rc = reinterpret_cast<UIOpropertyMenuOp>(gClassSteps[o->cls])(o, n, request);
  auto* r = static_cast<FMsheetRequest*>(request);
  if (n == 9 && rc == 0 && r->header.ppsp && r->page >= 0) {
    auto& page = const_cast<PROPSHEETPAGEA*>(r->header.ppsp)[r->page];
    page.dwFlags |= PSP_DLGINDIRECT;
    page.pResource = &gTestPage.dialog;
  }
  return rc;
}

// Properties opens the modeless sheet beside the design window; asked again for the same object
// it stays as it is; a modal sheet is not opened beside it; closing it destroys its window.
TEST_F(DesignWindows, PropertiesOpensTheModelessSheetOnce) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  const LPARAM inside = pixelOf(d, LongPoint{bounds(box).left + 200, bounds(box).top + 200});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(d->window, WM_LBUTTONUP, 0, inside);
  APInfo* app = AppGetInfo();
  EXPECT_EQ(nullptr, PRSHTmodelessWindow(app));
  // The steps of boxes and buttons, counted and given pages of their own.
  UIObject* button = add(FormPageNth(d, 1), "Button", "Button1");
  for (UIClassInfo* cls : {box->cls, button->cls}) {
    gClassSteps[cls] = cls->ops[kSlotPropertyMenu];
    cls->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(countingSteps);
  }
  struct Restore {
    ~Restore() {
      for (auto [cls, steps] : gClassSteps) cls->ops[kSlotPropertyMenu] = steps;
      gClassSteps.clear();
    }
  } restore;
  gPageLists = 0;
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  EXPECT_EQ(1, gPageLists);
  HWND sheet = PRSHTmodelessWindow(app);
  ASSERT_NE(nullptr, sheet) << "Properties opens the sheet";
  EXPECT_TRUE(IsWindowVisible(sheet));
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  EXPECT_EQ(5, tabs ? TabCtrl_GetItemCount(tabs) : 0) << "one page for each page dialog of a box";
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_TRUE(IsWindow(sheet)) << "the sheet stays open beside the design window";
  char cancel[32] = {};
  GetDlgItemTextA(sheet, IDCANCEL, cancel, sizeof cancel);
  EXPECT_STREQ("&Reset", cancel);
  EXPECT_EQ(0, GetWindowLongA(sheet, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
  EXPECT_EQ(0, GetWindowLongA(tabs, GWL_STYLE) & TCS_MULTILINE);
  char title[256] = {};
  GetWindowTextA(sheet, title, sizeof title);
  EXPECT_NE(nullptr, std::strstr(title, "Box")) << title;
  EXPECT_EQ(1, PRSHTcreateModeless(app, box));
  EXPECT_EQ(sheet, PRSHTmodelessWindow(app)) << "a second create shows nothing new";
  EXPECT_EQ(1, PRSHTcreate(app, box)) << "no modal sheet beside the modeless one";
  EXPECT_EQ(1, gPageLists) << "the same object is not built again";
  EXPECT_EQ(1, PRSHTupdateModeless(app, box));
  EXPECT_EQ(2, gPageLists) << "an update rebuilds";
  EXPECT_EQ(1, PRSHTupdateModeless(app, d)) << "the document itself";
  GetWindowTextA(sheet, title, sizeof title);
  EXPECT_EQ(nullptr, std::strstr(title, "Box")) << title;
  EXPECT_EQ(0, PRSHTupdateModeless(app, nullptr)) << "no object";
  EXPECT_FALSE(IsWindowEnabled(sheet)) << "a sheet that shows nothing is disabled";
  EXPECT_EQ(1, PRSHTdestroyModeless(app));
  EXPECT_FALSE(IsWindow(sheet));

  // Around the desktop's font commands the sheet opens on its fourth page; with three pages
  // there is none, and it opens on its last.
  struct Start {
    UIObject* object;
    int page;
  };
  b_gotofontpage = 1;
  for (const Start& c : {Start{box, 3}, Start{button, 2}}) {
    ASSERT_EQ(1, PRSHTcreateModeless(app, c.object));
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(PRSHTmodelessWindow(app), PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(nullptr, tabs);
    EXPECT_EQ(c.page, TabCtrl_GetCurSel(tabs)) << c.object->cls->className;
    PRSHTdestroyModeless(app);
  }
  b_gotofontpage = 0;
  EXPECT_EQ(0, PRSHTdestroyModeless(app));
  EXPECT_EQ(0, PRSHTupdateModeless(app, box));
  EXPECT_EQ(0, PRSHTcreate(nullptr, box));
  EXPECT_EQ(0, PRSHTcreateModeless(nullptr, box));
}

// The sheet's window and its current page, once the messages posted to it have been handled.
HWND pumpSheet(APInfo* app) {
  HWND sheet = PRSHTmodelessWindow(app);
  for (MSG m; sheet && PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  return PRSHTmodelessWindow(app);
}
HWND pageOfSheet(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
std::string textOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}
std::string nameOf(UIObject* o) {
  char name[256] = {};
  UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, 35, name);
  return name;
}
void pressSheetButton(HWND sheet, int id) {
  SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
}
// Types a text into an edit as the user would: the edit has the focus while it changes.
void typeText(HWND edit, const char* text) {
  SetFocus(edit);
  SetWindowTextA(edit, text);
}

// Properties on a box: its General page shows the name. A new name typed there enables Apply and
// Reset together; an illegal one is refused when the page is applied, and the page stays; Apply
// renames the box and leaves both buttons disabled. Reset reloads the page from the object and
// keeps the sheet open on its page; Help asks for the page's topic; OK on a field's page renames
// the field and closes the sheet.
TEST_F(DesignWindows, TheGeneralPageRenamesTheObjectAndResetReloadsIt) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  const LPARAM inside = pixelOf(d, LongPoint{bounds(box).left + 200, bounds(box).top + 200});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(d->window, WM_LBUTTONUP, 0, inside);
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  APInfo* app = AppGetInfo();
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND page = pageOfSheet(sheet);
  ASSERT_NE(nullptr, page);
  EXPECT_EQ("General", textOf(page));
  HWND name = GetDlgItem(page, 3102), apply = GetDlgItem(sheet, 12321), reset = GetDlgItem(sheet, IDCANCEL);
  ASSERT_NE(nullptr, name);
  EXPECT_EQ("Box1", textOf(name));
  EXPECT_FALSE(IsWindowEnabled(apply));
  EXPECT_FALSE(IsWindowEnabled(reset)) << "Reset goes with Apply";

  typeText(name, "Renamed");
  EXPECT_TRUE(IsWindowEnabled(apply));
  EXPECT_TRUE(IsWindowEnabled(reset));
  EXPECT_EQ("Box1", nameOf(box)) << "nothing is written before Apply";

  vrplat::headless::TakeMessageBoxLog();
  typeText(name, "Bad name!");
  pressSheetButton(sheet, 12321);
  EXPECT_EQ("Box1", nameOf(box)) << "an illegal name is not applied";
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Name contains invalid characters.", boxes[0].text);
  EXPECT_EQ(page, pageOfSheet(sheet));

  typeText(name, "Renamed");
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ("Renamed", nameOf(box));
  EXPECT_FALSE(IsWindowEnabled(apply));
  EXPECT_FALSE(IsWindowEnabled(reset));
  EXPECT_EQ(sheet, PRSHTmodelessWindow(app)) << "Apply leaves the sheet open";

  typeText(name, "Unwanted");
  ASSERT_TRUE(IsWindowEnabled(reset));
  pressSheetButton(sheet, IDCANCEL);
  pumpSheet(app);
  EXPECT_EQ("Renamed", textOf(name)) << "Reset reloads the page";
  EXPECT_EQ("Renamed", nameOf(box));
  EXPECT_EQ(page, pageOfSheet(sheet)) << "the sheet stays on the page Reset was pressed on";

  // Help on the page asks the desktop for the General page's topic.
  static WNDPROC gDesktopProc = nullptr;
  static std::vector<LPARAM> gTopics;
  gTopics.clear();
  HWND desktop = app->hwndDesktop;
  gDesktopProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_DOHELP) gTopics.push_back(lp);
        return CallWindowProcA(gDesktopProc, w, m, wp, lp);
      })));
  pressSheetButton(sheet, IDHELP);
  SetWindowLongPtrA(desktop, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gDesktopProc));
  EXPECT_EQ(std::vector<LPARAM>{177}, gTopics);

  // A field clicked shows its own General page; a name typed there and OK rename it, and the
  // sheet closes: the desktop is asked to destroy its window.
  UIObject* field = add(FormPageNth(d, 1), "Field", "Field1");
  field->left = 4320, field->top = 2880, field->width = 1440, field->height = 360;
  const LPARAM onField = pixelOf(d, LongPoint{bounds(field).left + 100, bounds(field).top + 100});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, onField);
  SendMessageA(d->window, WM_LBUTTONUP, 0, onField);
  pumpSheet(app);
  page = pageOfSheet(sheet);
  name = GetDlgItem(page, 3102);
  EXPECT_EQ("Field1", textOf(name));
  typeText(name, "Amount");
  pressSheetButton(sheet, IDOK);
  EXPECT_EQ("Amount", nameOf(field));
  EXPECT_EQ(nullptr, PRSHTmodelessWindow(app)) << "OK closes the sheet";
  bool asked = false;
  for (MSG m; PeekMessageA(&m, desktop, WM_DESTROYLATER, WM_DESTROYLATER, PM_REMOVE);)
    asked = asked || reinterpret_cast<HWND>(m.wParam) == sheet;
  EXPECT_TRUE(asked);
  DestroyWindow(sheet);
}

// A name that another object of the form has already is refused with the conflict message,
// and neither object changes; the case of the letters makes no other name.
TEST_F(DesignWindows, TheGeneralPageRefusesANameAnotherObjectHas) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  UIObject* field = add(FormPageNth(d, 1), "Field", "Amount");
  field->left = 4320, field->top = 2880, field->width = 1440, field->height = 360;
  clickOn(d, field, 100);
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  APInfo* app = AppGetInfo();
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND page = pageOfSheet(sheet);
  HWND name = GetDlgItem(page, 3102);
  ASSERT_NE(nullptr, name);
  ASSERT_EQ("Amount", textOf(name));
  for (const char* taken : {"Box1", "BOX1"}) {
    vrplat::headless::TakeMessageBoxLog();
    typeText(name, taken);
    pressSheetButton(sheet, 12321);
    const auto boxes = vrplat::headless::TakeMessageBoxLog();
    ASSERT_EQ(1u, boxes.size()) << taken;
    EXPECT_EQ("The name specified conflicts with an existing one.\nChoose a different name.", boxes[0].text);
    EXPECT_EQ("Amount", nameOf(field)) << taken;
    EXPECT_EQ("Box1", nameOf(box));
    EXPECT_EQ(page, pageOfSheet(sheet)) << "the page stays";
  }
  typeText(name, "Total");
  pressSheetButton(sheet, 12321);
  EXPECT_EQ("Total", nameOf(field)) << "a free name is taken";
  PRSHTdestroyModeless(app);
}

// Escape and the close box close the modeless sheet while nothing waits to be applied (Reset is
// disabled then); with a change typed, Escape is Reset and the sheet stays. The application
// record holds the sheet's window while it is open, for the desktop's key routing.
TEST_F(DesignWindows, EscapeAndTheCloseBoxCloseTheSheet) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  clickOn(d, box);
  APInfo* app = AppGetInfo();
  HWND desktop = app->hwndDesktop;
  auto open = [&] {
    SendMessageA(frame, WM_COMMAND, 7225, 0);
    return pumpSheet(app);
  };
  auto escape = [](HWND sheet) {
    HWND page = pageOfSheet(sheet);
    MSG m{GetDlgItem(page, 3102), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    return SendMessageA(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m));
  };
  auto destroyAsked = [&](HWND sheet) {
    bool asked = false;
    for (MSG m; PeekMessageA(&m, desktop, WM_DESTROYLATER, WM_DESTROYLATER, PM_REMOVE);)
      asked = asked || reinterpret_cast<HWND>(m.wParam) == sheet;
    return asked;
  };
  struct Case {
    const char* what;
    bool closeBox;
  } cases[] = {{"Escape", false}, {"the close box", true}};
  for (const Case& c : cases) {
    HWND sheet = open();
    ASSERT_NE(nullptr, sheet) << c.what;
    EXPECT_EQ(DWORD(reinterpret_cast<std::uintptr_t>(sheet)), app->modelessSheets[1]);
    HWND name = GetDlgItem(pageOfSheet(sheet), 3102), reset = GetDlgItem(sheet, IDCANCEL);
    ASSERT_NE(nullptr, name);
    if (!c.closeBox) {
      // A change typed: Escape takes it back and the sheet stays.
      typeText(name, "Unwanted");
      ASSERT_TRUE(IsWindowEnabled(reset));
      EXPECT_TRUE(escape(sheet));
      pumpSheet(app);
      EXPECT_EQ("Box1", textOf(name)) << "Escape pressed Reset";
      EXPECT_EQ(sheet, PRSHTmodelessWindow(app));
      EXPECT_EQ("Box1", nameOf(box));
    }
    ASSERT_FALSE(IsWindowEnabled(reset)) << c.what;
    if (c.closeBox)
      SendMessageA(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
      EXPECT_TRUE(escape(sheet)) << "the sheet takes the key";
    pumpSheet(app);
    EXPECT_EQ(nullptr, PRSHTmodelessWindow(app)) << c.what << " closes the sheet";
    EXPECT_EQ(0u, app->modelessSheets[1]);
    EXPECT_TRUE(destroyAsked(sheet)) << c.what;
    EXPECT_EQ("Box1", nameOf(box)) << "nothing applied";
    DestroyWindow(sheet);
  }
}

// The modeless sheet follows the document: a click on another object shows that object; a name
// changed elsewhere reaches the page of the object shown, and one of another object does not; a
// selection made while the sheet applies is shown once the apply is over. When a window that is
// no document becomes active the sheet waits 500 ms for a document and then asks the desktop to
// destroy it; a document activated meanwhile keeps it open, showing that document.
TEST_F(DesignWindows, TheSheetFollowsTheSelectionAndClosesAfterItsDocument) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  UIObject* button = add(FormPageNth(d, 1), "Button", "Button1");
  button->left = 4320, button->top = 2880, button->width = 1440, button->height = 720;
  auto click = [&](UIObject* o) {
    const LPARAM at = pixelOf(d, LongPoint{bounds(o).left + 200, bounds(o).top + 200});
    SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(d->window, WM_LBUTTONUP, 0, at);
  };
  click(box);
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  APInfo* app = AppGetInfo();
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  auto shownName = [&] { return textOf(GetDlgItem(pageOfSheet(sheet), 3102)); };
  EXPECT_EQ("Box1", shownName());

  click(button);
  pumpSheet(app);
  EXPECT_EQ("Button1", shownName()) << "the sheet shows the object clicked";
  EXPECT_TRUE(IsWindowEnabled(sheet));

  char other[256] = "Elsewhere";
  UIop<UIOpropertyOp>(box, kSlotPutProperty)(box, 35, other);
  EXPECT_EQ("Button1", shownName()) << "another object's change is not shown";
  char renamed[256] = "Pressed";
  UIop<UIOpropertyOp>(button, kSlotPutProperty)(button, 35, renamed);
  EXPECT_EQ("Pressed", shownName()) << "the shown object's change reaches its page";

  // A write of the sheet that selects another object: the selection waits for the apply.
  static UIObject* gSelectOnWrite = nullptr;
  static UIOpSlot gPut = nullptr;
  gSelectOnWrite = box;
  gPut = button->cls->ops[kSlotPutProperty];
  button->cls->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(+[](UIObject* o, std::uint32_t code, void* value) {
    const int rc = reinterpret_cast<UIOpropertyOp>(gPut)(o, code, value);
    if (gSelectOnWrite) FOBSelect(std::exchange(gSelectOnWrite, nullptr), 1);
    return rc;
  });
  struct Restore {
    UIClassInfo* cls;
    ~Restore() { cls->ops[kSlotPutProperty] = gPut; }
  } restore{button->cls};
  typeText(GetDlgItem(pageOfSheet(sheet), 3102), "Applied");
  pressSheetButton(sheet, 12321);
  EXPECT_EQ("Applied", nameOf(button));
  pumpSheet(app);
  EXPECT_EQ("Elsewhere", shownName()) << "the selection made during the apply is shown after it";

  vrplat::SetClock(SYSTEMTIME{2026, 12, 0, 20, 10, 0, 0, 0});
  struct Clock {
    ~Clock() { vrplat::UseRealClock(); }
  } clock;
  auto activate = [&](LONG type, UIObject* o) { APNnotifyEx(app, 2, type, 0, LONG(UIOhandle(o)), 0); };
  auto destroyAsked = [&] {
    MSG m;
    bool asked = false;
    while (PeekMessageA(&m, desk->window(), WM_DESTROYLATER, WM_DESTROYLATER, PM_REMOVE))
      asked = asked || reinterpret_cast<HWND>(m.wParam) == sheet;
    return asked;
  };
  activate(kFMTypeBox, box);
  pumpSheet(app);
  EXPECT_FALSE(IsWindowEnabled(sheet)) << "without a document the sheet is disabled";
  vrplat::AdvanceClock(499);
  EXPECT_EQ(sheet, pumpSheet(app));
  activate(kFMTypeForm, d);
  pumpSheet(app);
  EXPECT_TRUE(IsWindowEnabled(sheet)) << "the sheet shows the document activated";
  vrplat::AdvanceClock(1000);
  EXPECT_EQ(sheet, pumpSheet(app)) << "a document activated in time keeps the sheet";
  EXPECT_FALSE(destroyAsked());

  activate(kFMTypeBox, box);
  pumpSheet(app);
  vrplat::AdvanceClock(500);
  EXPECT_EQ(nullptr, pumpSheet(app)) << "500 ms without a document close the sheet";
  for (MSG m; PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_TRUE(destroyAsked());
  EXPECT_EQ(0, PRSHTdestroyModeless(app));
  DestroyWindow(sheet);
}

// What the sheet shows may go: a box cut from the design leaves the sheet showing the document;
// the last design window closed takes its document and the sheet along.
TEST_F(DesignWindows, TheSheetLetsGoOfObjectsAndDocumentsThatGo) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* box = boxOf(d);
  const LPARAM inside = pixelOf(d, LongPoint{bounds(box).left + 200, bounds(box).top + 200});
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  SendMessageA(d->window, WM_LBUTTONUP, 0, inside);
  SendMessageA(frame, WM_COMMAND, 7225, 0);
  APInfo* app = AppGetInfo();
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  char title[256] = {};
  GetWindowTextA(sheet, title, sizeof title);
  ASSERT_NE(nullptr, std::strstr(title, "Box")) << title;
  SendMessageA(frame, WM_COMMAND, 30651, 0);
  ASSERT_EQ(nullptr, boxOf(d)) << "the box was cut";
  pumpSheet(app);
  GetWindowTextA(sheet, title, sizeof title);
  EXPECT_EQ(nullptr, std::strstr(title, "Box")) << title;
  EXPECT_TRUE(IsWindowEnabled(sheet)) << "the sheet shows the document";

  // The last design window takes the floating tools along, the sheet among them.
  SendMessageA(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(frame), 0);
  EXPECT_EQ(nullptr, pumpSheet(app)) << "the sheet closes with the last design window";
  for (MSG m; PeekMessageA(&m, sheet, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  if (IsWindow(sheet)) DestroyWindow(sheet);
}

TEST_F(DesignWindows, ANibOfASelectedObjectWinsOverABodyUnderIt) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  UIObject* page = FormPageNth(d, 1);
  UIObject* under = boxOf(d);
  UIObject* over = add(page, "Box", "Over");
  over->left = under->left + 300, over->top = under->top + 300, over->width = 720, over->height = 360;
  // The box made later lies over the first; its corner nib inside the first's body wins once it
  // is selected.
  const LongPoint corner{bounds(over).left, bounds(over).top};
  int part = 0;
  EXPECT_EQ(over, FMhitTest(d, corner, &part));
  EXPECT_EQ(1, part);
  FOBSelect(under, 1);
  FOBSelect(over, 1);
  EXPECT_EQ(over, FMhitTest(d, corner, &part));
  EXPECT_EQ(2, part) << "the top left nib";
  FOBSelect(over, 0);
  const LongPoint underCorner{bounds(under).right, bounds(under).bottom};
  EXPECT_EQ(under, FMhitTest(d, underCorner, &part));
  EXPECT_EQ(6, part) << "the bottom right nib";
  EXPECT_EQ(nullptr, FMhitTest(d, LongPoint{-5000, -5000}, &part));
}

TEST_F(DesignWindows, TheRightButtonActsOnlyInTheActiveWindow) {
  HWND first = openDesign(savedForm("Orders.fsl"));
  HWND second = openDesign(savedForm("Other.fsl"));
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(second, reinterpret_cast<HWND>(SendMessageA(gClient, WM_MDIGETACTIVE, 0, 0)));
  UIManager* d = DSGNgetFormMgr(first);
  ASSERT_NE(nullptr, d);
  const LPARAM at = pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100});
  (void)ui::TakeMenuLog();
  ui::AddPopupMenuRule(ui::CancelMenu(), false);
  SendMessageA(d->window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageA(d->window, WM_RBUTTONUP, 0, at);
  EXPECT_EQ(nullptr, FMrecord(d)->pressObject);
  EXPECT_EQ(0u, reinterpret_cast<FormObj*>(boxOf(d))->selectState & 0x1);
  EXPECT_TRUE(ui::TakeMenuLog().empty()) << "no menu";
  // Active, the same click opens the box's property menu, with its colours and formats.
  SendMessageA(gClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
  SendMessageA(d->window, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageA(d->window, WM_RBUTTONUP, 0, at);
  EXPECT_EQ(boxOf(d), FMrecord(d)->pressObject);
  EXPECT_EQ(1u, ui::TakeMenuLog().size());
  EXPECT_NE(0u, reinterpret_cast<FormObj*>(boxOf(d))->selectState & 0x1);
}

// The right button on an object that was not selected selects it, and its menu offers Cut and
// Copy for it, whatever the states were before (worked out when nothing was selected); a box,
// which has no clipboard formats of its own, goes to the clipboard as a form object.
TEST_F(DesignWindows, AnObjectsMenuOffersCutAndCopyOfTheObject) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  FMupdateMenus(d, nullptr);
  ASSERT_NE(0u, GetMenuFlag(30652) & MFLAG_GRAYED) << "nothing selected: nothing to copy";
  const LPARAM at = pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100});
  (void)ui::TakeMenuLog();
  for (UINT command : {30652u, 30651u}) {
    ui::AddPopupMenuRule(ui::ChooseCommand(command));
    SendMessageA(d->window, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageA(d->window, WM_RBUTTONUP, 0, at);
    const auto menus = ui::TakeMenuLog();
    ASSERT_EQ(1u, menus.size()) << command;
    EXPECT_TRUE(menus[0].answered) << command << " is offered";
    EXPECT_EQ(command, menus[0].command);
    EXPECT_TRUE(IsClipboardFormatAvailable(FMclipboardFormat(1))) << command << ": the box is on the clipboard";
    if (command == 30652) OpenClipboard(nullptr), EmptyClipboard(), CloseClipboard();
  }
  EXPECT_EQ(nullptr, boxOf(d)) << "the cut took the box";
}

TEST_F(DesignWindows, SavedRecordsCarryTheMode) {
  const std::string path = savedForm("Orders.fsl");
  HWND design = openDesign(path);
  ASSERT_NE(nullptr, design);
  DSGNsavedDocument* saved = reinterpret_cast<DSGNsavedDocument*>(SendMessageA(design, WM_SAVESTATE, 0, 0));
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(2, saved->openMode);
  EXPECT_NE(nullptr, std::strstr(saved->modulePath, "VNROBJ32.DLL")) << saved->modulePath;
  EXPECT_NE(nullptr, std::strstr(saved->fileName, "Orders")) << saved->fileName;
  DSGNfreeSavedRecord(saved);
  // A document saved in design mode is not reopened by name.
  DSGNsavedDocument record{};
  record.fileName = const_cast<char*>(path.c_str());
  record.openMode = 2;
  EXPECT_EQ(0, DriftalEntry(frameWindow, 10, 0, reinterpret_cast<LPARAM>(&record)));

  UIManager* viewing = CreateDesignManager(desk->window(), path.c_str(), 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, viewing);
  // Opened to run, the document marks the desktop's run command 7410 and clears 7394.
  SetMenuFlag(7410, 0);
  SetMenuFlag(7394, MFLAG_GRAYED);
  HWND run = CreateDsgnCtn(frameWindow, viewing, 1, nullptr);
  ASSERT_NE(nullptr, run);
  EXPECT_EQ(DWORD(MFLAG_GROUPCHECKED), GetMenuFlag(7410));
  EXPECT_EQ(0u, GetMenuFlag(7394));
  EXPECT_EQ(1, DSGNwindowCount(0));
  saved = DSGNsavedRecord(run);
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(8, saved->openMode) << "viewing";
  DSGNfreeSavedRecord(saved);
  FMrecord(viewing)->runState |= kFMRunEditing;
  saved = DSGNsavedRecord(run);
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(1, saved->openMode) << "editing data";
  DSGNfreeSavedRecord(saved);
  FMrecord(viewing)->runState &= ~kFMRunEditing;
}

TEST_F(DesignWindows, ALibraryRunsWithoutAFrame) {
  UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 5, 5, nullptr, nullptr);
  ASSERT_NE(nullptr, script);
  HWND engine = CreateDsgnCtn(frameWindow, script, 1, nullptr);
  ASSERT_NE(nullptr, engine);
  EXPECT_EQ(nullptr, GetWindow(gClient, GW_CHILD)) << "no frame";
  RECT r{};
  GetWindowRect(engine, &r);
  EXPECT_EQ(1, r.right - r.left);
  EXPECT_EQ(1, r.bottom - r.top);
  EXPECT_FALSE(IsWindowEnabled(engine));
  EXPECT_FALSE(IsWindowVisible(engine));
  SendMessageA(engine, WM_COMMAND, 7522, 0);
  EXPECT_FALSE(IsWindow(engine)) << "the document closes with its window";
}

TEST_F(DesignWindows, ADesignThatCannotBeEditedSaysSo) {
  const std::string path = savedForm("Orders.fsl");
  desk->setDesignAllowed(0);
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(nullptr, openDesign(path));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("The design for this Form cannot be edited.", boxes[0].text);
  EXPECT_EQ(nullptr, GetWindow(gClient, GW_CHILD));
}

// Closing a design with unsaved changes asks first: Cancel keeps the window, No closes without
// saving, Yes saves and closes.
TEST_F(DesignWindows, ClosingAChangedDesignAsksToSaveIt) {
  const std::string path = savedForm("Orders.fsl");
  HWND frame = openDesign(path);
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100}));
  SendMessageA(d->window, WM_LBUTTONUP, 0, 0);
  SendMessageA(d->window, WM_KEYDOWN, VK_DOWN, 0);
  const LongRect moved = bounds(boxOf(d));
  ASSERT_NE(0u, FMrecord(d)->state & kFMStModified);
  (void)ui::TakeDialogLog();
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDCANCEL)}, true);
  SendMessageA(frame, WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(frame)) << "Cancel keeps the design";
  EXPECT_EQ(1u, ui::TakeDialogLog().size());
  EXPECT_EQ(0, SendMessageA(frame, WM_CLOSEALL, 0, 0)) << "and refuses the desktop's close as well";
  ui::ClearDialogRules();
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDYES)}, true);
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame)) << "saved and closed";
  frame = openDesign(path);
  ASSERT_NE(nullptr, frame);
  d = DSGNgetFormMgr(frame);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(moved.top, bounds(boxOf(d)).top) << "the move was saved";
  SendMessageA(d->window, WM_LBUTTONDOWN, MK_LBUTTON, pixelOf(d, LongPoint{bounds(boxOf(d)).left + 100, bounds(boxOf(d)).top + 100}));
  SendMessageA(d->window, WM_LBUTTONUP, 0, 0);
  SendMessageA(d->window, WM_KEYDOWN, VK_DOWN, 0);
  ui::ClearDialogRules();
  ui::AddDialogRule({"", 24951}, {ui::PressButton(IDNO)}, true);
  SendMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(frame)) << "closed without saving";
  frame = openDesign(path);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(moved.top, bounds(boxOf(DSGNgetFormMgr(frame))).top) << "the second move was not saved";
}

// A running form's Design command, from the desktop's menus or buttons, turns its window to the
// form's design.
TEST_F(DesignWindows, ARunningFormTurnsToItsDesign) {
  const std::string path = savedForm("Orders.fsl");
  ASSERT_NE(0, DriftalEntry(frameWindow, 2, 7802, reinterpret_cast<LPARAM>(path.c_str())));
  HWND container = reinterpret_cast<HWND>(SendMessageA(gClient, WM_MDIGETACTIVE, 0, 0));
  ASSERT_NE(nullptr, container);
  HWND work = GetDlgItem(container, 1);
  ASSERT_NE(nullptr, work) << "the design window's work area";
  auto* d = reinterpret_cast<UIManager*>(GetWindowLongPtrA(work, FORM_WORD_RECORD));
  ASSERT_TRUE(d && FMrecord(d));
  EXPECT_EQ(0u, FMrecord(d)->documentFlags & kFMDocDesign);
  ASSERT_NE(0, SendMessageA(container, WM_WANTMENUEVENT, 7400, 0));
  SendMessageA(container, WM_MENUEVENT, 7400, 0);
  for (MSG m{}; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  EXPECT_NE(0u, FMrecord(d)->documentFlags & kFMDocDesign) << "in design now";
}

// The window's system commands (its caption's buttons, its system menu) act on the document
// window itself, running and in design.
TEST_F(DesignWindows, MinimiseMaximiseAndRestoreActOnTheDocumentWindow) {
  const std::string path = savedForm("Orders.fsl");
  ASSERT_NE(0, DriftalEntry(frameWindow, 2, 7802, reinterpret_cast<LPARAM>(path.c_str())));
  HWND container = reinterpret_cast<HWND>(SendMessageA(gClient, WM_MDIGETACTIVE, 0, 0));
  ASSERT_NE(nullptr, container);
  auto pump = [] {
    for (MSG m{}; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  };
  struct Step {
    WPARAM command;
    bool iconic, zoomed;
  };
  const Step steps[] = {{SC_MINIMIZE, true, false}, {SC_RESTORE, false, false}, {SC_MAXIMIZE, false, true},
                        {SC_RESTORE, false, false}};
  for (const char* mode : {"running", "design"}) {
    for (const Step& step : steps) {
      SendMessageA(container, WM_SYSCOMMAND, step.command, 0);
      pump();
      EXPECT_EQ(step.iconic, bool(IsIconic(container))) << mode << " " << std::hex << step.command;
      EXPECT_EQ(step.zoomed, bool(IsZoomed(container))) << mode << " " << std::hex << step.command;
    }
    SendMessageA(container, WM_MENUEVENT, 7400, 0);
    pump();
  }
}

// The document actions of the design kinds, as the automation layer applies them to files.
TEST_F(DesignWindows, DocumentActionsOpenDesignSaveAndIdentify) {
  const std::string path = savedForm("Orders.fsl");
  // The test desktop has no document area: the document's window stands in it.
  HWND opened = nullptr;
  ASSERT_EQ(0u, AppAuto_Design(app, 3, path.c_str(), &opened));
  ASSERT_NE(nullptr, opened);
  UIManager* d = reinterpret_cast<UIManager*>(GetWindowLongPtrA(opened, FORM_WORD_RECORD));
  ASSERT_TRUE(d && FMrecord(d));
  EXPECT_NE(0u, FMrecord(d)->documentFlags & kFMDocDesign);
  LONG kind = 0;
  EXPECT_EQ(0u, AppAuto_Identify(app, 3, opened, &kind));
  EXPECT_EQ(3, kind);
  EXPECT_EQ(33276u, AppAuto_Identify(app, 3, gClient, &kind)) << "not a document's window";
  // Save without a name: under the document's own.
  FMsetModified(d, 1);
  EXPECT_EQ(0u, AppAuto_Save(app, 3, opened, nullptr));
  EXPECT_EQ(0u, FMrecord(d)->state & kFMStModified) << lastMessage();
  EXPECT_EQ(33276u, AppAuto_Save(app, 3, gClient, nullptr));
  const std::uint32_t handle = UIOhandle(d);
  KelDestroyDisplay(opened, 0);
  for (MSG m{}; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  if (UIObject* still = UIOfromHandle(handle)) UIOdestroy(still);
  if (IsWindow(opened)) DestroyWindow(opened);
  EXPECT_EQ(33276u, AppAuto_Open(app, 3, (dir + "Missing.fsl").c_str(), &opened));
  // A desktop that only runs: the design cannot be edited.
  desk->setDesignAllowed(0);
  vrplat::headless::TakeMessageBoxLog();
  EXPECT_EQ(33276u, AppAuto_Design(app, 3, path.c_str(), &opened));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("The design for this Form cannot be edited.", boxes[0].text);
  // Designing a style sheet borrows the settings and puts them back.
  desk->setSetting("Designer", "ProtoFile", "OLD.FT");
  desk->setSetting("Properties", "ExpertDefault", "7");
  EXPECT_EQ(0u, AppAuto_Design(app, 26, "NEW.FT", &opened));
  EXPECT_EQ("OLD.FT", desk->setting("Designer", "ProtoFile"));
  EXPECT_EQ("7", desk->setting("Properties", "ExpertDefault"));
}

// An expert registered for the kind of documents runs through its feature's check, its file name
// under the program's language, and the script's run.
TEST_F(DesignWindows, ARegisteredExpertRuns) {
  UIManager* s = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_NE(nullptr, s);
  const char* source = "method run(var eventInfo Event)\r\n  msgInfo(\"Expert\", \"ran\")\r\nendMethod\r\n";
  ASSERT_EQ(0, dsvtNewSource(s, kEvRun, "run", source));
  const std::string bare = dir + "Tool";
  FMsetDocumentPath(s, bare.c_str(), bare.c_str());
  ASSERT_EQ(1, SaveDesign(s, 1)) << lastMessage();
  UIOdestroy(s);
  const char* key = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\09\\Document";
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  const std::string file = bare + ".ssl";
  RegSetValueExA(k, "File Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()), DWORD(file.size() + 1));
  RegCloseKey(k);
  vrplat::headless::TakeMessageBoxLog();
  RunExpert(frameWindow, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Document", nullptr);
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("ran", boxes[0].text);
  EXPECT_EQ("Expert", boxes[0].caption);
  // A key of no expert runs nothing.
  EXPECT_EQ(nullptr, RunExpert(frameWindow, "Software\\Tolvo\\Vandrel Varevur\\11.0\\Experts\\??\\Nothing", nullptr));
  EXPECT_TRUE(vrplat::headless::TakeMessageBoxLog().empty());
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

// The pages of a sheet, by caption, and a page shown by its caption.
std::vector<std::string> pageCaptions(HWND sheet) {
  std::vector<std::string> out;
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  const int n = int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
    out.push_back(textOf(pageOfSheet(sheet)));
  }
  SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
  return out;
}
HWND showPage(HWND sheet, const std::string& caption) {
  const std::vector<std::string> captions = pageCaptions(sheet);
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (captions[i] == caption) {
      SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
      return pageOfSheet(sheet);
    }
  return nullptr;
}
std::size_t catalogBytes(std::uint32_t key) {
  const std::uint32_t size = PRgetPropertyCatalog()[key & 0xFFFF].size;
  return size == 0 || size > 4 ? 4 : size;
}
std::int32_t propertyOf(UIObject* o, std::uint32_t key) {
  alignas(8) std::uint8_t value[256] = {};
  EXPECT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, key, value)) << std::hex << key;
  std::int32_t v = 0;
  std::memcpy(&v, value, catalogBytes(key));
  return v;
}
void choose(HWND list, int index) {
  SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Each kind of object gets the pages of the properties its class shows on the sheet, General
// first, each page once, every page from its own dialog; the title names the object's class.
TEST_F(DesignWindows, EachKindOfObjectGetsThePagesOfItsProperties) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  APInfo* app = AppGetInfo();
  struct Case {
    const char* cls;
    std::vector<std::string> pages;
  } cases[] = {
      {"Box", {"General", "Pattern", "Frame", "Design", "Run Time"}},
      {"Field",
       {"General", "Pattern", "Frame", "Font", "Text", "Magnification", "Raster Operation", "Format", "Picture", "Design",
        "Run Time"}},
      {"Line", {"General", "Style", "Design", "Run Time"}},
      {"Ellipse", {"General", "Line Style", "Pattern", "Design", "Run Time"}},
      {"Bitmap", {"General", "Magnification", "Raster Operation", "Frame", "Design", "Run Time"}},
      {"Form", {"General", "Pattern"}},
  };
  for (const Case& c : cases) {
    UIObject* o = std::string(c.cls) == "Form" ? static_cast<UIObject*>(d) : add(FormPageNth(d, 1), c.cls, nullptr);
    if (PRSHTmodelessWindow(app)) PRSHTupdateModeless(app, o);
    else ASSERT_EQ(1, PRSHTcreateModeless(app, o));
    HWND sheet = pumpSheet(app);
    ASSERT_NE(nullptr, sheet) << c.cls;
    EXPECT_EQ(c.pages, pageCaptions(sheet)) << c.cls;
    const char* shown = o->cls->displayName && o->cls->displayName[0] ? o->cls->displayName : o->cls->className;
    EXPECT_EQ(std::string("Properties for ") + shown, textOf(sheet)) << "the title follows the object";
  }
  PRSHTdestroyModeless(app);
}

// The controls of the pages show the properties of the shown object and write what the user
// changes: check boxes, a choice list that locks the thickness of dotted frames and gives it
// back for solid ones, and radio buttons of which Curved turns the arrows off.
TEST_F(DesignWindows, PageControlsShowAndApplyTheirProperties) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  APInfo* app = AppGetInfo();
  ASSERT_EQ(1, PRSHTcreateModeless(app, box));
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND apply = GetDlgItem(sheet, 12321);

  // General: the check box shows the property; a click enables Apply, a click back disables it
  // again, and Apply writes the box's state.
  HWND general = showPage(sheet, "General");
  ASSERT_NE(nullptr, general);
  const bool transparent = propertyOf(box, 0x24) != 0;
  EXPECT_EQ(transparent, SendDlgItemMessageA(general, 3114, BM_GETCHECK, 0, 0) == BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(apply));
  SendDlgItemMessageA(general, 3114, BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(apply));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(!transparent, propertyOf(box, 0x24) != 0);
  EXPECT_FALSE(IsWindowEnabled(apply));
  // Design: a property the box does not give leaves its item disabled.
  HWND design = showPage(sheet, "Design");
  ASSERT_NE(nullptr, design);
  alignas(8) std::uint8_t unread[256] = {};
  ASSERT_NE(0, UIop<UIOpropertyOp>(box, kSlotGetProperty)(box, 0x90081, unread));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(design, 3151)));

  // Frame: a dotted style locks the thickness at its first width; Apply writes the style, and
  // a solid one frees the thickness again.
  HWND framePage = showPage(sheet, "Frame");
  ASSERT_NE(nullptr, framePage);
  HWND styles = GetDlgItem(framePage, 3121), thickness = GetDlgItem(framePage, 3122);
  ASSERT_EQ(14, SendMessageA(styles, LB_GETCOUNT, 0, 0)) << "the special row is not listed";
  EXPECT_EQ(7, SendMessageA(thickness, CB_GETCOUNT, 0, 0));
  SendMessageA(thickness, CB_SETCURSEL, 3, 0);
  const std::int32_t width = propertyOf(box, 0x50028);
  choose(styles, 3);  // Dot
  EXPECT_FALSE(IsWindowEnabled(thickness));
  EXPECT_EQ(0, SendMessageA(thickness, CB_GETCURSEL, 0, 0));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(2, propertyOf(box, 0x50026));
  EXPECT_EQ(width, propertyOf(box, 0x50028)) << "the locked width is not written";
  EXPECT_EQ(3, SendMessageA(thickness, CB_GETCURSEL, 0, 0)) << "the width shown before is given back";
  EXPECT_TRUE(IsWindowEnabled(thickness));
  choose(styles, 1);  // Solid
  EXPECT_TRUE(IsWindowEnabled(thickness));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(0, propertyOf(box, 0x50026));

  // A line's Style page: Curved checks "No arrow" and turns the ends off; Straight turns them on.
  UIObject* line = add(FormPageNth(d, 1), "Line", "Line1");
  PRSHTupdateModeless(app, line);
  pumpSheet(app);
  HWND style = showPage(sheet, "Style");
  ASSERT_NE(nullptr, style);
  SendDlgItemMessageA(style, 3287, BM_CLICK, 0, 0);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(1, propertyOf(line, 0x2E)) << "an arrow on one end";
  SendDlgItemMessageA(style, 3285, BM_CLICK, 0, 0);
  for (int id : {3286, 3287, 3298}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(style, id))) << id;
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(style, 3286, BM_GETCHECK, 0, 0));
  EXPECT_EQ(BST_UNCHECKED, SendDlgItemMessageA(style, 3287, BM_GETCHECK, 0, 0));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(2, propertyOf(line, 0x2D)) << "curved";
  EXPECT_EQ(0, propertyOf(line, 0x2E)) << "no arrows";
  for (int id : {3286, 3287, 3298}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(style, id))) << "reloaded curved: " << id;
  SendDlgItemMessageA(style, 3284, BM_CLICK, 0, 0);
  for (int id : {3286, 3287, 3298}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(style, id))) << id;
  PRSHTdestroyModeless(app);
}

// A field's Format page chooses the first data type the field has and lists that type's
// formats; another format chosen is written by Apply. Its Text page writes the alignment.
TEST_F(DesignWindows, TheFormatAndTextPagesOfAFieldApplyTheirChoices) {
  UIObject* field = nullptr;
  HWND sheet = sheetOfNewField(&field);
  ASSERT_NE(nullptr, sheet);
  APInfo* app = AppGetInfo();
  HWND format = showPage(sheet, "Format");
  ASSERT_NE(nullptr, format);
  const int kinds[] = {3251, 3252, 3253, 3254, 3255};
  int chosen = 0;
  for (int id : kinds)
    if (SendDlgItemMessageA(format, id, BM_GETCHECK, 0, 0) == BST_CHECKED) ++chosen;
  ASSERT_EQ(1, chosen) << "one data type is chosen";
  ASSERT_EQ(BST_CHECKED, SendDlgItemMessageA(format, 3251, BM_GETCHECK, 0, 0)) << "dates come first";
  HWND list = GetDlgItem(format, 3256);
  LONG at = 0, next = 0;
  int dates = 0;
  for (char name[256]; FmtEnumPickList(&at, 1, name, &next), name[0]; at = next) ++dates;
  ASSERT_EQ(dates, SendMessageA(list, LB_GETCOUNT, 0, 0));
  ASSERT_GE(dates, 2);
  const std::int32_t before = propertyOf(field, 0x60055);
  int other = 0;
  for (; other < dates; ++other) {
    char name[256] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(other), LPARAM(name));
    WORD handle = 0;
    if (FmtGetFormatOfName(name, 1, &handle) && handle != WORD(before)) break;
  }
  ASSERT_LT(other, dates);
  choose(list, other);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 12321)));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  char name[256] = {};
  SendMessageA(list, LB_GETTEXT, WPARAM(other), LPARAM(name));
  WORD expected = 0;
  FmtGetFormatOfName(name, 1, &expected);
  EXPECT_EQ(expected, WORD(propertyOf(field, 0x60055)));

  HWND text = showPage(sheet, "Text");
  ASSERT_NE(nullptr, text);
  SendDlgItemMessageA(text, 3194, BM_CLICK, 0, 0);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(2, propertyOf(field, 0x54)) << "right aligned";
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(text, 3194, BM_GETCHECK, 0, 0));
  EXPECT_EQ(BST_UNCHECKED, SendDlgItemMessageA(text, 3192, BM_GETCHECK, 0, 0));
  PRSHTdestroyModeless(app);
}

// A page of a row of the page table for an object, made as the object's class fills it and
// activated as the sheet would.
struct RowPage {
  layoutrt::PropSheet sheet;
  PROPSHEETPAGEA description{};
  HWND window = nullptr;
  RowPage(UIObject* o, std::uint32_t row, HWND parent) {
    sheet.app = AppGetInfo();
    sheet.object = o;
    FMsheetRequest r{};
    r.object = o;
    r.row = row;
    r.page = 0;
    r.parameter = reinterpret_cast<std::uintptr_t>(&sheet);
    r.header.ppsp = &description;
    r.header.nPages = 0;
    EXPECT_EQ(0, FMbaseMenuStep(o, 9, reinterpret_cast<FMmenuRequest*>(&r)));
    sheet.header.ppsp = &description;
    sheet.header.nPages = 1;
    window = CreateDialogParamA(description.hInstance, description.pszTemplate, parent, description.pfnDlgProc,
                                reinterpret_cast<LPARAM>(&description));
    EXPECT_NE(nullptr, window) << row;
    PSHNOTIFY note{};
    note.hdr.hwndFrom = parent;
    note.hdr.code = PSN_SETACTIVE;
    if (window) SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
  }
  ~RowPage() {
    if (window) DestroyWindow(window);
  }
  bool visible(int id) const { return IsWindowVisible(GetDlgItem(window, id)) != FALSE; }
};

// A design changed through the sheet is marked changed, so that closing it asks to save it.
TEST_F(DesignWindows, AnApplyOfTheSheetMarksTheDesignChanged) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  ASSERT_FALSE(FMrecord(d)->state & kFMStModified);
  APInfo* app = AppGetInfo();
  ASSERT_EQ(1, PRSHTcreateModeless(app, box));
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND general = showPage(sheet, "General");
  ASSERT_NE(nullptr, general);
  choose(GetDlgItem(general, 3111), 10);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(0x0000FF, propertyOf(box, 0x25) & 0xFFFFFF);
  EXPECT_TRUE(FMrecord(d)->state & kFMStModified);
  PRSHTdestroyModeless(app);
}

// What one Apply of the sheet puts is one step of the design's undo: a colour chosen for a
// transparent box (the page clears Transparent with it) is taken back whole, Transparent and
// colour together, and done again whole; so is Transparent checked with another colour.
TEST_F(DesignWindows, UndoTakesBackAWholeApplyOfTheSheet) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  std::int32_t on = 1;
  alignas(8) std::uint8_t v[256] = {};
  std::memcpy(v, &on, sizeof on);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(box, kSlotPutProperty)(box, 0x24, v));
  const std::int32_t transparentColour = propertyOf(box, 0x25);
  // The box selected: the design window puts what the sheet applies on the selection too.
  clickOn(d, box);
  const std::int32_t formColour = propertyOf(d, 0x25);
  APInfo* app = AppGetInfo();
  ASSERT_EQ(1, PRSHTcreateModeless(app, box));
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND general = pageOfSheet(sheet);
  HWND colours = GetDlgItem(general, 3111), transparent = GetDlgItem(general, 3114);
  auto state = [&] { return std::pair{propertyOf(box, 0x24), propertyOf(box, 0x25)}; };
  const auto before = state();
  ASSERT_EQ(1, before.first);

  choose(colours, 10);  // Red
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  const auto red = state();
  ASSERT_EQ(0, red.first);
  ASSERT_EQ(0x0000FF, red.second & 0xFFFFFF);
  EXPECT_EQ(0, FMformCommand(d, DESKCMD_EDIT_UNDO, 0));
  EXPECT_EQ(before, state()) << "transparent again, with its colour";
  EXPECT_EQ(transparentColour, propertyOf(box, 0x25));
  EXPECT_FALSE(FMundoAvailable(d, 0)) << "one step";
  EXPECT_EQ(0, FMformCommand(d, DESKCMD_EDIT_REDO, 0));
  EXPECT_EQ(red, state());

  pumpSheet(app);
  choose(colours, 12);  // Blue, and Transparent checked again
  SendMessageA(transparent, BM_CLICK, 0, 0);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(1, propertyOf(box, 0x24));
  EXPECT_EQ(0, FMformCommand(d, DESKCMD_EDIT_UNDO, 0));
  EXPECT_EQ(red, state()) << "red and not transparent, as before that Apply";
  EXPECT_EQ(formColour, propertyOf(d, 0x25)) << "the form keeps its own colour";
  PRSHTdestroyModeless(app);
}

// The pages of single rows add their own behaviour: the General page with scroll bars shows no
// colour for a bitmap, the Run Time page with the tab order lists the other tab stops, the
// Record Layout page shows the counts and turns "Variable height" off for left-right filling,
// and the button's page shows the label centring for push buttons and the styles for the others.
TEST_F(DesignWindows, RowPagesAddTheirOwnBehaviour) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* bitmap = add(FormPageNth(d, 1), "Bitmap", nullptr);
  UIObject* box = boxOf(d);
  for (UIObject* o : {bitmap, box}) {
    RowPage page(o, 9, frameWindow);
    ASSERT_NE(nullptr, page.window);
    ShowWindow(page.window, SW_SHOW);
    EXPECT_EQ("General", textOf(page.window));
    for (int id : {3111, 3116, 3114, 3112}) EXPECT_EQ(o != bitmap, page.visible(id)) << id;
  }
  // The Run Time page with the tab order lists the other tab stops by their paths.
  UIObject* first = add(FormPageNth(d, 1), "Field", "First");
  add(FormPageNth(d, 1), "Field", "Second");
  {
    RowPage runTime(first, 6, frameWindow);
    ASSERT_NE(nullptr, runTime.window);
    HWND next = GetDlgItem(runTime.window, 3346);
    ASSERT_EQ(1, SendMessageA(next, LB_GETCOUNT, 0, 0));
    char path[256] = {};
    SendMessageA(next, LB_GETTEXT, 0, LPARAM(path));
    EXPECT_NE(nullptr, std::strstr(path, "Second")) << path;
  }
  // The field's General page: "Define Values..." goes with the display types that list values.
  {
    RowPage fieldGeneral(first, 13, frameWindow);
    ASSERT_NE(nullptr, fieldGeneral.window);
    const std::int32_t type = propertyOf(first, 70);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(fieldGeneral.window, 3232)));
    EXPECT_EQ(type >= 1 && type <= 4, IsWindowEnabled(GetDlgItem(fieldGeneral.window, 3233)) != FALSE) << type;
    // Define Values gives the field the display type chosen in the list: a drop-down field
    // gets its list.
    const PRchoiceRow* rows = nullptr;
    for (int i = 0; i < first->cls->propertyCount && !rows; ++i)
      if (first->cls->properties[i].id == 70) rows = first->cls->properties[i].choices;
    ASSERT_NE(nullptr, rows);
    if (rows->textId >= 0 && (rows->flags & kPRRowHidden)) ++rows;  // the list's special head row
    int dropDown = -1;
    for (int i = 0; rows[i].textId >= 0 && dropDown < 0; ++i)
      if (rows[i].value == 1) dropDown = i;
    ASSERT_GE(dropDown, 0);
    HWND kinds = GetDlgItem(fieldGeneral.window, 3232);
    SendMessageA(kinds, CB_SETCURSEL, WPARAM(dropDown), 0);
    SendMessageA(fieldGeneral.window, WM_COMMAND, MAKEWPARAM(3232, CBN_SELCHANGE), LPARAM(kinds));
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(fieldGeneral.window, 3233)));
    SendMessageA(fieldGeneral.window, WM_COMMAND, MAKEWPARAM(3233, BN_CLICKED), LPARAM(GetDlgItem(fieldGeneral.window, 3233)));
    EXPECT_EQ(1, propertyOf(first, 70)) << "the field is a drop-down field";
    EXPECT_NE(nullptr, static_cast<UIContainer*>(first)->first) << "with its list";
  }
  // The Record Layout page of a multi-record object: its counts and separations, and the fill
  // order gating "Variable height" (only top-down filling can vary the height).
  UIObject* multi = add(FormPageNth(d, 1), "Multirecord", "Multi");
  {
    RowPage layout(multi, 27, frameWindow);
    ASSERT_NE(nullptr, layout.window);
    char text[64] = {};
    GetDlgItemTextA(layout.window, 3330, text, sizeof text);
    EXPECT_EQ(propertyOf(multi, 211), std::atoi(text)) << "rows";
    GetDlgItemTextA(layout.window, 3331, text, sizeof text);
    EXPECT_EQ(propertyOf(multi, 210), std::atoi(text)) << "columns";
    // Left-right filling turns "Variable height" off; this object has no such property, so
    // top-down filling, which would enable it, leaves it disabled as well.
    HWND variable = GetDlgItem(layout.window, 3340);
    EnableWindow(variable, TRUE);
    SendMessageA(variable, BM_SETCHECK, BST_CHECKED, 0);
    SendDlgItemMessageA(layout.window, 3335, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(variable)) << "left-right filling";
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(variable, BM_GETCHECK, 0, 0));
    SendDlgItemMessageA(layout.window, 3334, BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(variable)) << "a property the object does not have";
  }
  UIObject* button = add(FormPageNth(d, 1), "Button", nullptr);
  RowPage page(button, 21, frameWindow);
  ASSERT_NE(nullptr, page.window);
  ShowWindow(page.window, SW_SHOW);
  alignas(8) std::uint8_t type[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(button, kSlotGetProperty)(button, 39, type));
  EXPECT_EQ(BST_CHECKED, SendDlgItemMessageA(page.window, 3145 + type[0], BM_GETCHECK, 0, 0));
  SendDlgItemMessageA(page.window, 3146, BM_CLICK, 0, 0);
  EXPECT_FALSE(page.visible(3150));
  EXPECT_TRUE(page.visible(3148));
  EXPECT_TRUE(page.visible(3149));
  SendDlgItemMessageA(page.window, 3145, BM_CLICK, 0, 0);
  EXPECT_TRUE(page.visible(3150));
  EXPECT_FALSE(page.visible(3148));
  EXPECT_FALSE(page.visible(3149));
}

// The General page's colour grid: 24 swatches with the shown colour selected; a colour chosen
// clears "Transparent", and applied with "Transparent" checked again it carries 0xFF in its
// high byte; "Add Custom Color..." goes with the custom slots only.
TEST_F(DesignWindows, TheColourGridChoosesAColourAndClearsTransparent) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  std::int32_t on = 1;
  alignas(8) std::uint8_t v[256] = {};
  std::memcpy(v, &on, sizeof on);
  ASSERT_EQ(0, UIop<UIOpropertyOp>(box, kSlotPutProperty)(box, 0x24, v));
  APInfo* app = AppGetInfo();
  ASSERT_EQ(1, PRSHTcreateModeless(app, box));
  HWND sheet = pumpSheet(app);
  ASSERT_NE(nullptr, sheet);
  HWND general = pageOfSheet(sheet);
  HWND colours = GetDlgItem(general, 3111), transparent = GetDlgItem(general, 3114), custom = GetDlgItem(general, 3112);
  ASSERT_EQ(24, SendMessageA(colours, LB_GETCOUNT, 0, 0));
  EXPECT_EQ(0x0000FF, SendMessageA(colours, LB_GETITEMDATA, 10, 0)) << "Red";
  // The colours stand in a grid of eight rows and three whole columns.
  RECT client{}, first{}, ninth{}, last{};
  GetClientRect(colours, &client);
  SendMessageA(colours, LB_GETITEMRECT, 0, LPARAM(&first));
  SendMessageA(colours, LB_GETITEMRECT, 8, LPARAM(&ninth));
  SendMessageA(colours, LB_GETITEMRECT, 23, LPARAM(&last));
  EXPECT_EQ(first.right, ninth.left);
  EXPECT_EQ(first.top, ninth.top);
  EXPECT_EQ(client.right, 3 * (first.right - first.left));
  EXPECT_EQ(client.right, last.right);
  EXPECT_EQ(client.bottom, last.bottom);
  EXPECT_EQ(16, SendMessageA(colours, LB_ITEMFROMPOINT, 0, MAKELPARAM(last.left + 2, first.top + 2)));
  const std::uint32_t shown = std::uint32_t(propertyOf(box, 0x25));
  const LRESULT at = SendMessageA(colours, LB_GETCURSEL, 0, 0);
  ASSERT_GE(at, 0);
  EXPECT_EQ(shown & 0xFFFFFF, std::uint32_t(SendMessageA(colours, LB_GETITEMDATA, WPARAM(at), 0)) & 0xFFFFFF);
  EXPECT_EQ(BST_CHECKED, SendMessageA(transparent, BM_GETCHECK, 0, 0));

  choose(colours, 10);
  EXPECT_EQ(BST_UNCHECKED, SendMessageA(transparent, BM_GETCHECK, 0, 0)) << "a colour is not transparent";
  EXPECT_FALSE(IsWindowEnabled(custom));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(0x0000FF, propertyOf(box, 0x25) & 0xFFFFFF);
  EXPECT_EQ(0, propertyOf(box, 0x24));

  choose(colours, 12);  // Blue
  SendMessageA(transparent, BM_CLICK, 0, 0);
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  alignas(8) std::uint8_t written[256] = {};
  ASSERT_EQ(0, UIop<UIOpropertyOp>(box, kSlotGetProperty)(box, 0x25, written));
  std::uint32_t colour = 0;
  std::memcpy(&colour, written, sizeof colour);
  EXPECT_EQ(0xFFFF0000u, colour) << "blue, marked transparent";

  choose(colours, 16);
  EXPECT_TRUE(IsWindowEnabled(custom));
  choose(colours, 15);
  EXPECT_FALSE(IsWindowEnabled(custom));
  PRSHTdestroyModeless(app);
}

std::string comboChoice(HWND combo) {
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char text[256] = {};
  if (at >= 0) SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
  return text;
}
std::string textProperty(UIObject* o, std::uint32_t key) {
  alignas(8) char text[256] = {};
  EXPECT_EQ(0, UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, key, text)) << std::hex << key;
  return text;
}

// A field's Font page shows its typeface, style and size; another face and a typed size (two
// digits at most) are written by Apply, and the size list follows the face chosen.
TEST_F(DesignWindows, TheFontPageShowsAndAppliesTheFieldsFont) {
  UIObject* field = nullptr;
  HWND sheet = sheetOfNewField(&field);
  ASSERT_NE(nullptr, sheet);
  APInfo* app = AppGetInfo();
  HWND font = showPage(sheet, "Font");
  ASSERT_NE(nullptr, font);
  HWND faces = GetDlgItem(font, 3131), styles = GetDlgItem(font, 3132), sizes = GetDlgItem(font, 3133);
  const std::string face = textProperty(field, 0x3002A);
  ASSERT_FALSE(face.empty());
  ASSERT_GE(SendMessageA(faces, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(face, comboChoice(faces));
  EXPECT_GE(SendMessageA(styles, CB_GETCURSEL, 0, 0), 0);
  const int size = propertyOf(field, 0x3002B);
  EXPECT_EQ(std::to_string(size), comboChoice(sizes));

  // Another face: Apply writes it.
  LRESULT other = 0;
  for (; other < SendMessageA(faces, CB_GETCOUNT, 0, 0); ++other) {
    char text[256] = {};
    SendMessageA(faces, CB_GETLBTEXT, WPARAM(other), LPARAM(text));
    if (face != text) break;
  }
  char chosen[256] = {};
  SendMessageA(faces, CB_GETLBTEXT, WPARAM(other), LPARAM(chosen));
  SendMessageA(faces, CB_SETCURSEL, WPARAM(other), 0);
  SendMessageA(font, WM_COMMAND, MAKEWPARAM(3131, CBN_SELCHANGE), reinterpret_cast<LPARAM>(faces));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 12321)));
  EXPECT_GT(SendMessageA(sizes, CB_GETCOUNT, 0, 0), 0) << "the sizes of the face chosen";
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(std::string(chosen), textProperty(field, 0x3002A));

  // A size typed in the size box is written when the box loses the focus and the page applies.
  // The largest size of the face.
  ASSERT_GE(SendMessageA(sizes, CB_GETCOUNT, 0, 0), 2);
  char largest[16] = {};
  SendMessageA(sizes, CB_GETLBTEXT, WPARAM(SendMessageA(sizes, CB_GETCOUNT, 0, 0) - 1), LPARAM(largest));
  const int typed = std::atoi(largest);
  ASSERT_NE(propertyOf(field, 0x3002B), typed);
  SetWindowTextA(sizes, std::to_string(typed).c_str());
  SendMessageA(font, WM_COMMAND, MAKEWPARAM(3133, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(sizes));
  pressSheetButton(sheet, 12321);
  pumpSheet(app);
  EXPECT_EQ(typed, propertyOf(field, 0x3002B));
  PRSHTdestroyModeless(app);
}

// An object seen through other property values: reads of the keys given answer those values
// (or fail, for the unreadable ones) and everything else is the object's own. The object keeps
// a copy of its class with the property read replaced while the record lives.
class SeenAs {
 public:
  SeenAs(UIObject* o, std::map<std::uint32_t, std::int32_t> values, std::vector<std::uint32_t> unreadable = {})
      : object(o), own(o->cls), copy(*o->cls) {
    current() = this;
    shown = std::move(values);
    hidden = std::move(unreadable);
    copy.ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(+[](UIObject* x, std::uint32_t key, void* value) -> int {
      SeenAs* s = current();
      for (std::uint32_t k : s->hidden)
        if (k == key) return 33859;
      if (auto it = s->shown.find(key); it != s->shown.end()) {
        std::memset(value, 0, 256);
        std::memcpy(value, &it->second, sizeof it->second);
        return 0;
      }
      return reinterpret_cast<UIOpropertyOp>(s->own->ops[kSlotGetProperty])(x, key, value);
    });
    o->cls = &copy;
  }
  ~SeenAs() {
    object->cls = own;
    current() = nullptr;
  }
  static SeenAs*& current() {
    static SeenAs* s = nullptr;
    return s;
  }
  UIObject* object;
  UIClassInfo* own;
  UIClassInfo copy;
  std::map<std::uint32_t, std::int32_t> shown;
  std::vector<std::uint32_t> hidden;
};

// A control's state after the user acted on it: whether it holds a change, and the value its
// Apply writes.
layoutrt::PropControl* controlOf(HWND page, int id) {
  layoutrt::PropPage* p = layoutrt::pageOf(page);
  return p ? p->control(id) : nullptr;
}
bool changed(HWND page, int id) {
  layoutrt::PropControl* c = controlOf(page, id);
  return c && (c->flags & layoutrt::PropControl::kChanged);
}
std::int32_t pending(HWND page, int id) {
  layoutrt::PropControl* c = controlOf(page, id);
  std::int32_t v = 0;
  if (c) std::memcpy(&v, c->value, sizeof v);
  return v;
}
void comboChoose(HWND page, int id, int index) {
  HWND combo = GetDlgItem(page, id);
  SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}
// The list index of an owner-drawn list's item with the value.
int itemWithValue(HWND list, std::int32_t v) {
  for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
    if (std::int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0)) == v) return i;
  return -1;
}
bool checkedItem(HWND page, int id) { return SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The Text page is one page however many of its properties a class shows, and a property
// without a page asks for the row past the table.
TEST_F(DesignWindows, TheTextPropertiesShareOnePageAndAnUnknownPropertyHasNone) {
  const FMpageRow* rows = FMpageTable();
  for (std::uint32_t property : {84u, 89u, 131u}) {
    const std::uint32_t row = FMpageRowOf(property);
    ASSERT_LT(row, std::uint32_t(kFMNoPageRow)) << property;
    EXPECT_EQ(3190u, rows[row].dialog) << property;
  }
  EXPECT_EQ(std::uint32_t(kFMNoPageRow), FMpageRowOf(42));
  EXPECT_EQ(42, kFMNoPageRow);
  UIObject* field = nullptr;
  HWND sheet = sheetOfNewField(&field);
  ASSERT_NE(nullptr, sheet);
  int on = 0, text = 0;
  for (int i = 0; i < field->cls->propertyCount; ++i) {
    const PRpropEntry& e = field->cls->properties[i];
    if (e.id == 84 || e.id == 89 || e.id == 131) on += (e.flags & 0x1) != 0;
  }
  for (const std::string& caption : pageCaptions(sheet)) text += caption == "Text";
  EXPECT_GE(on, 2) << "the field shows several of the Text page's properties";
  EXPECT_EQ(1, text);
  PRSHTdestroyModeless(AppGetInfo());
}

// What the pages' controls show for a property value: alignments of both axes, font styles,
// lengths in inches and centimetres.
TEST_F(DesignWindows, PageControlsShowTheValuesOfTheirProperties) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* field = add(FormPageNth(d, 1), "Field", "Shown");
  UIObject* multi = add(FormPageNth(d, 1), "Multirecord", "Multi");
  // Alignment: a combined value checks one button of each group.
  struct Align {
    std::int32_t value;
    std::vector<int> checked;
  } aligns[] = {{12, {3193, 3311}}, {7, {3192, 3312}}, {15, {3193, 3313}}, {8, {3194, 3312}}, {2, {}}};
  for (const Align& a : aligns) {
    SeenAs seen(field, {{0x51, a.value}});
    RowPage page(field, 29, frameWindow);
    ASSERT_NE(nullptr, page.window);
    for (int id : {3192, 3193, 3194, 3311, 3312, 3313}) {
      const bool expected = std::find(a.checked.begin(), a.checked.end(), id) != a.checked.end();
      EXPECT_EQ(expected, checkedItem(page.window, id)) << a.value << " " << id;
    }
  }
  // Font styles: bold with italic, or 0x80, show the fourth entry.
  struct Style {
    std::int32_t value;
    int shown;
  } styles[] = {{0x1, 0}, {0x2, 1}, {0x4, 2}, {0x6, 3}, {0x80, 3}, {0x82, 3}, {0x12, 1}};
  for (const Style& s : styles) {
    SeenAs seen(field, {{0x30080, s.value}});
    RowPage page(field, 4, frameWindow);
    ASSERT_NE(nullptr, page.window);
    EXPECT_EQ(s.shown, SendDlgItemMessageA(page.window, 3132, CB_GETCURSEL, 0, 0)) << std::hex << s.value;
    EXPECT_EQ((s.value & 0x10) != 0, checkedItem(page.window, 3135)) << "underline " << s.value;
  }
  // A length in twips: inches, or centimetres in a document that measures in them.
  FormMgr* form = FMrecord(d);
  ASSERT_NE(nullptr, form);
  const auto units = form->gridUnits;
  // The numbers as the default number format writes them.
  auto number = [](double v) {
    WORD handle = 0;
    FmtGetDefFormat(FMT_SLOT_NUMBER, &handle);
    char text[64] = {};
    FormatDouble(text, nullptr, v, handle);
    return std::string(text);
  };
  struct Length {
    std::uint16_t units;
    std::int32_t twips;
    double shown;
  } lengths[] = {{1, 1440, 1.0}, {2, 1440, 2.54}, {1, 720, 0.5}, {2, 0, 0.0}};
  EXPECT_EQ("2.54", number(2.54));
  for (const Length& l : lengths) {
    form->gridUnits = l.units;
    SeenAs seen(multi, {{0xDB, l.twips}});
    RowPage page(multi, 27, frameWindow);
    ASSERT_NE(nullptr, page.window);
    EXPECT_EQ(number(l.shown), textOf(GetDlgItem(page.window, 3332))) << l.twips << " in units " << l.units;
  }
  form->gridUnits = units;
}

// What a user's action on a control leaves: whether the control holds a change (Apply enabled)
// and the value it writes.
TEST_F(DesignWindows, APageControlActedOnHoldsTheValueItWrites) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* field = add(FormPageNth(d, 1), "Field", "Acted");
  UIObject* multi = add(FormPageNth(d, 1), "Multirecord", "Multi");
  FormMgr* form = FMrecord(d);
  const auto units = form->gridUnits;
  enum Act { kClick, kCombo, kTyped, kTypedSize };
  struct Case {
    const char* what;
    UIObject* object;
    std::uint32_t row;
    std::map<std::uint32_t, std::int32_t> seen;
    std::uint16_t units;
    int id;
    Act act;
    int index;
    const char* text;
    bool changed;
    std::int32_t written;
  } cases[] = {
      {"Underline checked", field, 4, {{0x30080, 0x1}}, 1, 3135, kClick, 0, nullptr, true, 0x110},
      {"Underline unchecked", field, 4, {{0x30080, 0x11}}, 1, 3135, kClick, 0, nullptr, true, 0x210},
      {"Strikeout checked", field, 4, {{0x30080, 0x2}}, 1, 3134, kClick, 0, nullptr, true, 0x108},
      {"bold italic chosen", field, 4, {{0x30080, 0x1}}, 1, 3132, kCombo, 3, nullptr, true, 0x106},
      {"bold chosen over italic", field, 4, {{0x30080, 0x4}}, 1, 3132, kCombo, 1, nullptr, true, 0x2},
      {"italic chosen over bold underlined", field, 4, {{0x30080, 0x12}}, 1, 3132, kCombo, 2, nullptr, true, 0x14},
      {"size typed, three digits", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "123", true, 12},
      {"size typed, the size it has", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "10", false, 10},
      {"size typed, the size it has and letters", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "10abc", false, 10},
      {"size typed, a digit and a letter", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "1x", false, 10},
      {"size typed, letters", field, 4, {{0x3002B, 10}}, 1, 3133, kTypedSize, 0, "ab", false, 10},
      {"separation typed in inches", multi, 27, {{0xDB, 1440}}, 1, 3332, kTyped, 0, "2", true, 2880},
      {"separation typed in centimetres", multi, 27, {{0xDB, 0}}, 2, 3332, kTyped, 0, "2.54", true, 1440},
      {"separation retyped", multi, 27, {{0xDB, 1440}}, 1, 3332, kTyped, 0, "1", false, 1440},
      {"separation not a number", multi, 27, {{0xDB, 1440}}, 1, 3332, kTyped, 0, "wide", false, 1440},
  };
  for (const Case& c : cases) {
    form->gridUnits = c.units;
    SeenAs seen(c.object, c.seen);
    RowPage page(c.object, c.row, frameWindow);
    ASSERT_NE(nullptr, page.window) << c.what;
    HWND item = GetDlgItem(page.window, c.id);
    switch (c.act) {
      case kClick: SendMessageA(item, BM_CLICK, 0, 0); break;
      case kCombo: comboChoose(page.window, c.id, c.index); break;
      case kTyped: typeText(item, c.text); break;
      case kTypedSize:
        SetWindowTextA(item, c.text);
        SendMessageA(page.window, WM_COMMAND, MAKEWPARAM(c.id, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(item));
        break;
    }
    EXPECT_EQ(c.changed, changed(page.window, c.id)) << c.what;
    if (c.changed) EXPECT_EQ(c.written, pending(page.window, c.id)) << c.what;
  }
  form->gridUnits = units;
}

// The frame styles drawn in dashes or dots (1-4) lock the thickness at its thinnest until
// Apply; the others leave it free.
TEST_F(DesignWindows, DashedAndDottedFramesLockTheThicknessUntilApply) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* box = boxOf(DSGNgetFormMgr(frame));
  for (std::int32_t style : {0, 1, 2, 3, 4, 6, 9, 13}) {
    RowPage page(box, 3, frameWindow);
    ASSERT_NE(nullptr, page.window);
    HWND styles = GetDlgItem(page.window, 3121), thickness = GetDlgItem(page.window, 3122);
    SendMessageA(thickness, CB_SETCURSEL, 4, 0);
    const int at = itemWithValue(styles, style);
    ASSERT_GE(at, 0) << style;
    if (SendMessageA(styles, LB_GETCURSEL, 0, 0) == at) continue;  // the style the box has
    choose(styles, at);
    const bool locked = style >= 1 && style <= 4;
    EXPECT_EQ(!locked, IsWindowEnabled(thickness) != FALSE) << style;
    EXPECT_EQ(locked ? 0 : 4, SendMessageA(thickness, CB_GETCURSEL, 0, 0)) << style;
    layoutrt::pageOf(page.window)->OnApply(false);
    EXPECT_TRUE(IsWindowEnabled(thickness)) << "Apply frees the thickness: " << style;
    EXPECT_EQ(4, SendMessageA(thickness, CB_GETCURSEL, 0, 0)) << "and gives back its width: " << style;
    EXPECT_EQ(style, propertyOf(box, 0x50026));
  }
}

// The thickness list offers seven widths: on the screen whole pixels, on a printer the fixed
// widths in twips of the named sizes.
TEST_F(DesignWindows, ThicknessesAreWholePixelsOnTheScreenAndPointsOnAPrinter) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  FormMgr* form = FMrecord(d);
  const auto display = form->displayFlags;
  const int ppi = ScreenLogPixelsX ? ScreenLogPixelsX : 96;
  for (bool printer : {false, true}) {
    form->displayFlags = printer ? display & ~kFMDispScreen : display | kFMDispScreen;
    RowPage page(box, 3, frameWindow);
    ASSERT_NE(nullptr, page.window);
    HWND thickness = GetDlgItem(page.window, 3122);
    ASSERT_EQ(7, SendMessageA(thickness, CB_GETCOUNT, 0, 0));
    const std::int32_t kPrinter[] = {5, 10, 20, 40, 60, 120, 200};
    for (int i = 0; i < 7; ++i) {
      const std::int32_t width = printer ? kPrinter[i] : (i + 1) * 1440 / ppi;
      EXPECT_EQ(printer ? 4320 + i : width, SendMessageA(thickness, CB_GETITEMDATA, WPARAM(i), 0)) << i;
      comboChoose(page.window, 3122, i);
      EXPECT_EQ(width, std::int16_t(pending(page.window, 3122))) << printer << " " << i;
    }
  }
  form->displayFlags = display;
}

// The ink an item of an owner-drawn list or combo box of a page leaves on a 48 x 20 picture.
long inkOfItem(HWND page, int id, int index, bool combo) {
  HWND list = GetDlgItem(page, id);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 48, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  item.CtlID = UINT(id);
  item.itemID = UINT(index);
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = list;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 48, 20};
  item.itemData = ULONG_PTR(SendMessageA(list, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(index), 0));
  SendMessageA(page, WM_DRAWITEM, WPARAM(id), LPARAM(&item));
  const COLORREF back = GetSysColor(COLOR_WINDOW);
  long ink = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 48; ++x) ink += GetPixel(dc, x, y) != back;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ink;
}

// The style lists show their styles: every frame style and pattern leaves ink, dashes less
// than a solid line, and the screen's widths grow a pixel at a time.
TEST_F(DesignWindows, TheStyleListsDrawTheirStyles) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  RowPage framePage(box, 3, frameWindow);
  ASSERT_NE(nullptr, framePage.window);
  HWND styles = GetDlgItem(framePage.window, 3121);
  for (int i = 0; i < SendMessageA(styles, LB_GETCOUNT, 0, 0); ++i)
    if (SendMessageA(styles, LB_GETITEMDATA, WPARAM(i), 0) != 5)  // the style without a frame
      EXPECT_GT(inkOfItem(framePage.window, 3121, i, false), 20) << "frame style item " << i;
  EXPECT_GT(inkOfItem(framePage.window, 3121, itemWithValue(styles, 0), false),
            inkOfItem(framePage.window, 3121, itemWithValue(styles, 2), false))
      << "a solid frame inks more than a dotted one";
  FormMgr* form = FMrecord(d);
  const auto display = form->displayFlags;
  form->displayFlags |= kFMDispScreen;
  {
    RowPage widths(box, 3, frameWindow);
    long before = 0;
    for (int i = 0; i < 7; ++i) {
      const long ink = inkOfItem(widths.window, 3122, i, true);
      EXPECT_GT(ink, before) << "width " << i;
      before = ink;
    }
  }
  form->displayFlags = display;
  RowPage patterns(box, 2, frameWindow);
  ASSERT_NE(nullptr, patterns.window);
  const LRESULT n = SendDlgItemMessageA(patterns.window, 3113, LB_GETCOUNT, 0, 0);
  ASSERT_EQ(24, n);
  for (int i = 0; i < n; ++i) EXPECT_GT(inkOfItem(patterns.window, 3113, i, false), 20) << "pattern " << i;
  EXPECT_NE(inkOfItem(patterns.window, 3113, 1, false), inkOfItem(patterns.window, 3113, 4, false))
      << "light and maximum dots differ";
}

// A field whose date format cannot be read has no Date radio: the first readable kind is chosen.
TEST_F(DesignWindows, AnUnreadableFormatKindHidesItsRadio) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* field = add(FormPageNth(DSGNgetFormMgr(frame), 1), "Field", "Number");
  SeenAs seen(field, {}, {0x60055});
  RowPage page(field, 15, frameWindow);
  ASSERT_NE(nullptr, page.window);
  ShowWindow(page.window, SW_SHOW);
  EXPECT_FALSE(page.visible(3251));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.window, 3251)));
  EXPECT_FALSE(checkedItem(page.window, 3251));
  EXPECT_TRUE(checkedItem(page.window, 3252)) << "numbers, the next kind the field reads";
  LONG at = 0, next = 0;
  int numbers = 0;
  for (char name[256]; FmtEnumPickList(&at, 0, name, &next), name[0]; at = next) ++numbers;
  EXPECT_EQ(numbers, SendDlgItemMessageA(page.window, 3256, LB_GETCOUNT, 0, 0)) << "the list holds number formats";
}

// Radio buttons need values: a field that has none, chosen to show as radio buttons, keeps the
// page with the message that says so.
TEST_F(DesignWindows, RadioButtonsWithoutValuesKeepThePage) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* field = add(FormPageNth(DSGNgetFormMgr(frame), 1), "Field", "NoValues");
  RowPage page(field, 13, frameWindow);
  ASSERT_NE(nullptr, page.window);
  const PRchoiceRow* rows = nullptr;
  for (int i = 0; i < field->cls->propertyCount && !rows; ++i)
    if (field->cls->properties[i].id == 70) rows = field->cls->properties[i].choices;
  ASSERT_NE(nullptr, rows);
  if (rows->textId >= 0 && (rows->flags & kPRRowHidden)) ++rows;
  int radios = -1;
  for (int i = 0; rows[i].textId >= 0 && radios < 0; ++i)
    if (rows[i].value == 3) radios = i;
  ASSERT_GE(radios, 0);
  vrplat::headless::TakeMessageBoxLog();
  comboChoose(page.window, 3232, radios);
  ASSERT_TRUE(changed(page.window, 3232));
  EXPECT_FALSE(layoutrt::pageOf(page.window)->OnKillActive(frameWindow));
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].text.find("A field object with Display Type Radio Buttons needs at least one value defined."))
      << boxes[0].text;
  EXPECT_EQ(page.window, boxes[0].owner);
}

// A click on a colour page's "Add Custom Color..." whose colour dialog is given a colour of its
// own (its red, green and blue boxes typed, then OK) by a timer of the frame.
void addCustomColour(HWND frame, HWND page, COLORREF colour) {
  static int gTicks = 0;
  static COLORREF gColour = 0;
  gTicks = 0;
  gColour = colour;
  SetTimer(frame, 77, 1, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = FindWindowA(nullptr, "Custom Color");
    if (!dialog) return;
    HWND boxes = reinterpret_cast<HWND>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (++gTicks == 2) {
      const UINT parts[3] = {GetRValue(gColour), GetGValue(gColour), GetBValue(gColour)};
      for (int k = 0; k < 3; ++k) SetDlgItemInt(boxes, 105 + k, parts[k], FALSE);
    } else if (gTicks == 3) {
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
  });
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(3112, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 3112)));
  KillTimer(frame, 77);
}

// The colour lists: a system colour selects the custom slot that holds it and leaves the
// selection alone when none does; a custom colour chosen in one list shows in another open list
// when it next draws the slot.
TEST_F(DesignWindows, ColourListsShareTheirCustomColours) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  UIObject* box = boxOf(d);
  UIObject* other = add(FormPageNth(d, 1), "Box", "Other");
  std::vector<std::uint32_t> kept;
  for (int i = 0; i < kPRCustomColors; ++i) kept.push_back(PRcustomColor(i));
  PRsetCustomColor(3, 0x80000005u);
  {
    SeenAs seen(box, {{0x25, std::int32_t(0x80000005u)}});
    RowPage page(box, 1, frameWindow);
    ASSERT_NE(nullptr, page.window);
    EXPECT_EQ(19, SendDlgItemMessageA(page.window, 3111, LB_GETCURSEL, 0, 0)) << "the slot holding the system colour";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page.window, 3112)));
  }
  PRsetCustomColor(3, 0xFFFFFF);
  {
    SeenAs seen(box, {{0x25, 0x0000FF}});
    RowPage page(box, 1, frameWindow);
    ASSERT_NE(nullptr, page.window);
    ASSERT_EQ(10, SendDlgItemMessageA(page.window, 3111, LB_GETCURSEL, 0, 0));
    layoutrt::PropControl* colours = controlOf(page.window, 3111);
    std::int32_t system = std::int32_t(0x80000005u);
    alignas(8) std::uint8_t v[256] = {};
    std::memcpy(v, &system, sizeof system);
    seen.shown[0x25] = system;
    colours->SetChanged(true);
    colours->Refresh();
    EXPECT_EQ(10, SendDlgItemMessageA(page.window, 3111, LB_GETCURSEL, 0, 0)) << "no slot holds it: the selection stays";
  }

  RowPage first(box, 1, frameWindow), second(other, 1, frameWindow);
  ASSERT_NE(nullptr, first.window);
  ASSERT_NE(nullptr, second.window);
  ShowWindow(first.window, SW_SHOW);
  ShowWindow(second.window, SW_SHOW);
  HWND mine = GetDlgItem(first.window, 3111), theirs = GetDlgItem(second.window, 3111);
  choose(mine, 17);
  addCustomColour(frameWindow, first.window, RGB(0, 100, 100));
  const std::uint32_t made = std::uint32_t(SendMessageA(mine, LB_GETITEMDATA, 17, 0));
  EXPECT_EQ(RGB(0, 100, 100), made);
  EXPECT_EQ(made, PRcustomColor(1));
  // The other list draws the slot.
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = 3111;
  item.itemID = 17;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = theirs;
  item.hDC = GetDC(theirs);
  item.itemData = ULONG_PTR(SendMessageA(theirs, LB_GETITEMDATA, 17, 0));
  SendMessageA(theirs, LB_GETITEMRECT, 17, LPARAM(&item.rcItem));
  SendMessageA(second.window, WM_DRAWITEM, 3111, LPARAM(&item));
  ReleaseDC(theirs, item.hDC);
  EXPECT_EQ(made, std::uint32_t(SendMessageA(theirs, LB_GETITEMDATA, 17, 0))) << "drawn with the new colour";
  for (int i = 0; i < kPRCustomColors; ++i) PRsetCustomColor(i, kept[std::size_t(i)]);
}

// A custom colour chosen in the colour dialog of one colour list is the colour table's: the
// property menus offer its swatch, a colour list opened afterwards shows it, the desktop settings
// keep it, and a desktop started again over those settings gives it back once its form objects
// register.
TEST_F(DesignWindows, ACustomColourFromTheColourDialogReachesTheMenusTheListsAndTheSettings) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* box = boxOf(DSGNgetFormMgr(frame));
  std::vector<std::uint32_t> kept;
  for (int i = 0; i < kPRCustomColors; ++i) kept.push_back(PRcustomColor(i)), PRsetCustomColor(i, 0xFFFFFF);
  const COLORREF made = RGB(10, 200, 30);
  {
    RowPage page(box, 1, frameWindow);
    ASSERT_NE(nullptr, page.window);
    ShowWindow(page.window, SW_SHOW);
    choose(GetDlgItem(page.window, 3111), 18);  // the third custom slot
    addCustomColour(frameWindow, page.window, made);
  }
  ASSERT_EQ(made, PRcustomColor(2)) << "the colour table's third custom row";
  EXPECT_EQ("001ec80a", desk->setting("Properties", "CustomColor3"));
  EXPECT_FALSE(desk->hasSetting("Properties", "CustomColor1")) << "white slots are not written";

  // The box's Color menu: the custom swatch carries the colour and applies it.
  FMmenuRequest r{};
  r.window = frameWindow;
  ASSERT_EQ(0, FMbaseMenuStep(box, 0, &r));
  FMmenuRequest item = r;
  item.entryFlags = 0;
  item.property = 37;
  item.choices = PRchoiceTable("PRcolorValue");
  std::strcpy(item.text, "Color");
  ASSERT_EQ(0, FMbaseMenuStep(box, 2, &item));
  HMENU colours = GetSubMenu(r.menu, GetMenuItemCount(r.menu) - 1);
  ASSERT_NE(nullptr, colours);
  int found = 0;
  for (int i = 0; i < GetMenuItemCount(colours); ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(colours, UINT(i), TRUE, &info));
    FMmenuInfo entry{};
    if (info.dwItemData != made || CTRLgetMenuInfo(AppGetInfo()->hwndDesktop, info.wID, &entry) != 0) continue;
    ++found;
    EXPECT_NE(0u, info.fType & MFT_OWNERDRAW);
    EXPECT_EQ(std::uintptr_t(made), entry.value);
  }
  FMbaseMenuStep(box, 5, &r);
  EXPECT_EQ(1, found) << "one swatch of the custom colour in the Color menu";

  {
    RowPage later(box, 1, frameWindow);
    ASSERT_NE(nullptr, later.window);
    EXPECT_EQ(LRESULT(made), SendDlgItemMessageA(later.window, 3111, LB_GETITEMDATA, 18, 0))
        << "a colour list opened later";
  }

  // A new start: the table white again, a desktop over the same settings.
  for (int i = 0; i < kPRCustomColors; ++i) PRsetCustomColor(i, 0xFFFFFF);
  {
    vrtest::TestDesktop again;
    again.setSetting("Properties", "CustomColor3", desk->setting("Properties", "CustomColor3"));
    ASSERT_NE(nullptr, FOBregister(again.window()));
    EXPECT_EQ(made, PRcustomColor(2)) << "loaded from the settings when the form objects register";
    PRsetCustomColor(2, 0x123456);
    FOBregister(again.window());
    EXPECT_EQ(0x123456u, PRcustomColor(2)) << "loaded once for the application";
  }
  for (int i = 0; i < kPRCustomColors; ++i) PRsetCustomColor(i, kept[std::size_t(i)]);
}

// The Picture page: "(None)" and the pictures of the input-picture library, each one the
// picture service accepts; a chosen picture is written with its description shown; a picture
// the library lacks joins it under its own text; the assistant's picture is chosen, and a
// cancelled assistant changes nothing.
TEST_F(DesignWindows, ThePicturePageChoosesAndAddsInputPictures) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIObject* field = add(FormPageNth(DSGNgetFormMgr(frame), 1), "Field", "Coded");
  hZqeLd driver = 0;
  ASSERT_EQ(ZQE_OK, ZqeGetDefaultLangDriver(&driver));
  auto putPicture = [&](const char* picture) {
    alignas(8) char v[256] = {};
    std::snprintf(v, sizeof v, "%s", picture);
    return UIop<UIOpropertyOp>(field, kSlotPutProperty)(field, 0xAC, v);
  };
  {
    RowPage page(field, 14, frameWindow);
    ASSERT_NE(nullptr, page.window);
    HWND chooser = GetDlgItem(page.window, 3241);
    ASSERT_TRUE(IsWindowEnabled(chooser)) << "the library is in the program folder";
    const LRESULT n = SendMessageA(chooser, CB_GETCOUNT, 0, 0);
    ASSERT_GE(n, 5);
    EXPECT_EQ("(None)", comboChoice(chooser)) << "the field has no picture";
    // Every picture offered is one the picture service accepts.
    std::vector<std::string> offered;
    for (LRESULT i = 1; i < n; ++i) {
      comboChoose(page.window, 3241, int(i));
      const std::string picture(reinterpret_cast<const char*>(controlOf(page.window, 3241)->value));
      EXPECT_EQ(0, pixCheckPicture(driver, picture.c_str())) << picture;
      EXPECT_FALSE(textOf(GetDlgItem(page.window, 3242)).empty()) << "its description: " << picture;
      offered.push_back(picture);
    }
    comboChoose(page.window, 3241, 1);
    EXPECT_TRUE(changed(page.window, 3241));
    layoutrt::pageOf(page.window)->OnApply(false);
    EXPECT_EQ(offered[0], textProperty(field, 0xAC));
    comboChoose(page.window, 3241, 0);
    EXPECT_EQ("", textOf(GetDlgItem(page.window, 3242)));
    EXPECT_TRUE(changed(page.window, 3241));
  }
  // A picture the library lacks is added under its own text and chosen.
  ASSERT_EQ(0, putPicture("&&-##"));
  {
    RowPage page(field, 14, frameWindow);
    ASSERT_NE(nullptr, page.window);
    HWND chooser = GetDlgItem(page.window, 3241);
    EXPECT_EQ("&&-##", comboChoice(chooser));
    EXPECT_FALSE(changed(page.window, 3241));
    // The assistant: cancelled, nothing changes; its picture is chosen and written.
    ui::AddDialogRule({"Input Picture Assistant", 0}, {ui::TypeInto(101, "###"), ui::PressButton(IDCANCEL)}, true);
    SendMessageA(page.window, WM_COMMAND, MAKEWPARAM(3243, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page.window, 3243)));
    EXPECT_EQ("&&-##", comboChoice(chooser));
    EXPECT_FALSE(changed(page.window, 3241));
    ui::AddDialogRule({"Input Picture Assistant", 0},
                      {ui::Run([](HWND dialog) { EXPECT_EQ("&&-##", textOf(GetDlgItem(dialog, 101))); }),
                       ui::TypeInto(101, "##-&&&"), ui::TypeInto(102, "Batch"), ui::PressButton(IDOK)},
                      true);
    SendMessageA(page.window, WM_COMMAND, MAKEWPARAM(3243, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page.window, 3243)));
    EXPECT_EQ("Batch", comboChoice(chooser));
    EXPECT_TRUE(changed(page.window, 3241));
    layoutrt::pageOf(page.window)->OnApply(false);
    EXPECT_EQ("##-&&&", textProperty(field, 0xAC));
  }
}

// The setup sheet of a design window (command 7227): "Design Setup" in design mode shows the
// document's options, grid and rulers of its mode; OK writes them back and lays the window out,
// with the rulers' unit told of a new unit; Cancel changes nothing. In run mode ("Form Setup")
// only the drawing option and the horizontal and expanded rulers of the run-mode byte change.
TEST_F(DesignWindows, TheSetupSheetShowsAndChangesTheDocumentsOptionsGridAndRulers) {
  HWND frame = openDesign(savedForm("Orders.fsl"));
  ASSERT_NE(nullptr, frame);
  UIManager* d = DSGNgetFormMgr(frame);
  FormMgr* f = FMrecord(d);
  ASSERT_NE(nullptr, f);
  f->displayFlags = (f->displayFlags & ~0x800Eu) | 0x2 | 0x8;  // frame objects; outlined move off
  f->gridUnits = 2, f->gridMajor = 2, f->gridSubdivisions = 20;
  FMgridCalculateInterval(d);
  f->rulerFlags = 0x183D;
  struct Seen {
    std::string caption;
    bool boxes[4] = {};
    std::string unit, major, minor;
    int minorPosition = -1;
    bool rulers[3] = {};
    bool enabled[5] = {};
  } seen;
  auto look = ui::Run([&seen](HWND sheet) {
    seen.caption = textOf(sheet);
    HWND page = pageOfSheet(sheet);
    ASSERT_NE(nullptr, page);
    for (int i = 0; i < 4; ++i) seen.boxes[i] = checkedItem(page, 100 + i);
    seen.unit = textOf(GetDlgItem(page, 251));
    seen.major = textOf(GetDlgItem(page, 252));
    seen.minor = textOf(GetDlgItem(page, 254));
    seen.minorPosition = LOWORD(SendDlgItemMessageA(page, 255, UDM_GETPOS, 0, 0));
    for (int i = 0; i < 3; ++i) seen.rulers[i] = checkedItem(page, 120 + i);
    const int ids[5] = {100, 102, 120, 121, 251};
    for (int i = 0; i < 5; ++i) seen.enabled[i] = IsWindowEnabled(GetDlgItem(page, ids[i])) != 0;
  });
  ui::AddDialogRule({"Design Setup", 0}, {look, ui::PressButton(IDCANCEL)}, true);
  SendMessageA(frame, WM_COMMAND, 7227, 0);
  EXPECT_EQ("Design Setup", seen.caption);
  const bool boxes[4] = {true, true, true, false};  // from inside, frame, flicker-free, outlined
  for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes[i], seen.boxes[i]) << 100 + i;
  EXPECT_EQ("Centimeters", seen.unit);
  EXPECT_EQ("2", seen.major);
  EXPECT_EQ("20", seen.minor);
  EXPECT_EQ(3, seen.minorPosition);
  const bool rulers[3] = {true, true, false};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rulers[i], seen.rulers[i]) << 120 + i;
  EXPECT_EQ(0x183Du, f->rulerFlags) << "Cancel changes nothing";

  // OK: inches, the minor division moved by its up-down, the vertical ruler off and the
  // expanded one on, frame objects off and outlined move on.
  HWND horizontal = f->rulers[0];
  ASSERT_NE(nullptr, horizontal);
  auto change = ui::Run([](HWND sheet) {
    HWND page = pageOfSheet(sheet);
    HWND units = GetDlgItem(page, 251);
    SendMessageA(units, CB_SETCURSEL, 0, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(251, CBN_SELCHANGE), reinterpret_cast<LPARAM>(units));
    EXPECT_EQ("16", textOf(GetDlgItem(page, 254))) << "the new unit's division at the same position";
    // The arrow of the minor up-down while its edit has the focus: the typed 8 is position 1,
    // one up is position 2, ten to the inch.
    HWND minor = GetDlgItem(page, 254);
    typeText(minor, "8");
    designpages::pressArrow(page, 255, 1);
    EXPECT_EQ("10", textOf(minor));
    for (int id : {101, 103, 120, 122}) SendDlgItemMessageA(page, id, BM_CLICK, 0, 0);
  });
  ui::AddDialogRule({"Design Setup", 0}, {change, ui::PressButton(IDOK)}, true);
  for (MSG m; PeekMessageA(&m, horizontal, 1030, 1030, PM_REMOVE);) {}
  f->displayFlags &= ~kFMDispRulers;
  SendMessageA(frame, WM_COMMAND, 7227, 0);
  EXPECT_EQ(0u, f->displayFlags & 0x2) << "frame objects off";
  EXPECT_EQ(0u, f->displayFlags & 0x8) << "outlined move on clears the bit";
  EXPECT_EQ(1, f->gridUnits);
  EXPECT_EQ(10, f->gridSubdivisions);
  EXPECT_EQ(2, f->gridMajor);
  std::int32_t interval[2] = {};
  FMgridSetInterval(interval, 1, 2, 10);
  EXPECT_EQ(interval[0], f->gridX) << "the grid is worked out again";
  EXPECT_EQ((0x183Du & ~0x4u) | 0x40u, f->rulerFlags);
  MSG told{};
  EXPECT_TRUE(PeekMessageA(&told, horizontal, 1030, 1030, PM_REMOVE)) << "the ruler hears of the new unit";
  EXPECT_EQ(1u, told.wParam);
  EXPECT_NE(0u, f->displayFlags & kFMDispRulers) << "rulers changed and on: the frame shows them";
  EXPECT_TRUE(IsWindowVisible(f->formatBar)) << "the window is laid out for the expanded ruler";

  // Run mode: the run byte, and the design-only controls disabled.
  f->documentFlags &= ~kFMDocDesign;
  seen = Seen{};
  auto runChange = ui::Run([](HWND sheet) {
    HWND page = pageOfSheet(sheet);
    SendDlgItemMessageA(page, 121, BM_CLICK, 0, 0);
    SendDlgItemMessageA(page, 102, BM_CLICK, 0, 0);
  });
  ui::AddDialogRule({"Form Setup", 0}, {look, runChange, ui::PressButton(IDOK)}, true);
  const std::uint32_t before = f->rulerFlags;
  const std::uint16_t unit = f->gridUnits;
  EXPECT_EQ(1, DSGNdocumentSetup(frame, d));
  f->documentFlags |= kFMDocDesign;
  EXPECT_EQ("Form Setup", seen.caption);
  const bool enabled[5] = {false, true, false, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(enabled[i], seen.enabled[i]) << i;
  EXPECT_EQ(before & 0xFFu, f->rulerFlags & 0xFFu) << "the design byte stays";
  EXPECT_EQ(((before >> 8) ^ 0x20u) & 0xFFu, (f->rulerFlags >> 8) & 0xFFu) << "the run byte's horizontal ruler";
  EXPECT_NE(0u, f->displayFlags & 0x4) << "flicker-free off sets the bit";
  EXPECT_EQ(unit, f->gridUnits);
  EXPECT_EQ(0, DSGNdocumentSetup(frame, nullptr));
}

}  // namespace designwindow_test
