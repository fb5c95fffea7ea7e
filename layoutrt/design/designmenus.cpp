// The design window's menus and floating tools: the menu of its document installed on the
// desktop while it is active, the run toolbar's button states, the text formatting toolbar and
// the modeless property sheet shown or closed with the design windows, and the desktop's
// Object and Align toolbars turned on and off from the Properties menu.
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/deskbar.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskproto/messages.h"
#include "deskproto/scripttoolbar.h"
#include "designmenus.h"
#include "internal.h"
#include "layoutrt/designtools.h"
#include "layoutrt/designwin.h"
#include "layoutrt/objtools.h"
#include "layoutrt/propsheet.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/selection.h"
#include "layoutrt/textfmt.h"
#include "maker/menuflags.h"
#include "layoutrt/docwindow.h"

namespace layoutrt::lrdesignmenus {
namespace {
constexpr UINT kFormMenu = 7003, kReportMenu = 7004, kRunFormMenu = 7005, kLibraryMenu = 7006;
constexpr WPARAM kReplaceMenu = 3;
constexpr int kFirstDesignClass = 27, kLastDesignClass = 30, kTableWindowClass = 7;
constexpr UINT kObjectToolbarName = 2141, kAlignToolbarName = 2142;
constexpr char kTableViewClass[] = "TABLEGRID TV32";

struct MenuChange {
  void* owner;
  HMENU menu;
};

FormDocument* docOf(UIManager* d) { return static_cast<FormDocument*>(static_cast<UIObject*>(d)); }
HWND desktopOf(UIManager* d) {
  const FormDocument* doc = docOf(d);
  if (doc->owner) return doc->owner;
  return d->window ? GetDesktop(d->window) : AppGetDesktop();
}
HWND mdiClientOf(HWND window) { return window ? GetParent(window) : nullptr; }
bool activeChild(HWND window) {
  HWND client = mdiClientOf(window);
  return client && reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == window;
}

// The position of the first item of a menu with the command, or -1.
int positionOf(HMENU menu, UINT command) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i)
    if (GetMenuItemID(menu, i) == command) return i;
  return -1;
}
// A desktop that only runs documents offers neither saving a design nor switching to it.
void dropDesignCommands(HMENU menu) {
  if (HMENU file = GetSubMenu(menu, 0)) {
    const int from = positionOf(file, 30620), to = positionOf(file, 30621);
    if (from >= 0 && to >= from)
      for (int i = to; i >= from; --i) DeleteMenu(file, UINT(i), MF_BYPOSITION);
  }
  if (HMENU third = GetSubMenu(menu, 2))
    for (UINT command : {7520u, 7416u})
      if (const int at = positionOf(third, command); at >= 0) DeleteMenu(third, UINT(at), MF_BYPOSITION);
}

// A running report's View menu offers the way back to its design: its mode switch takes the
// name of the switch the running report offers ("Design Report").
void nameRunningReportSwitch(HMENU menu) {
  constexpr UINT kModeSwitch = 7520, kDesignReportText = 7517;
  HMENU view = GetSubMenu(menu, 2);
  const int at = view ? positionOf(view, kModeSwitch) : -1;
  char text[128] = "&";
  if (at < 0 || loadText(kDesignReportText, text + 1, sizeof text - 1) <= 0) return;
  if (char* end = std::strchr(text, '\n')) *end = 0;
  ModifyMenuA(view, UINT(at), MF_BYPOSITION | MF_STRING, kModeSwitch, text);
}

// Whether the desktop's toolbar of the name shows; showing it or hiding it.
bool toolbarShown(HWND desktop, const char* name) {
  std::int32_t shown = 0;
  deskproto::ToolbarQuery q{&shown, name};
  SendMessageA(desktop, WM_SCRIPTTOOLBAR, deskproto::kToolbarIsVisible, reinterpret_cast<LPARAM>(&q));
  return shown != 0;
}
void showToolbar(HWND desktop, const char* name, bool show) {
  SendMessageA(desktop, WM_SCRIPTTOOLBAR, show ? deskproto::kToolbarShow : deskproto::kToolbarHide,
               reinterpret_cast<LPARAM>(name));
}
}  // namespace

int toggleDesktopToolbar(UIManager* d, std::uint32_t command) {
  char name[64] = {};
  loadText(command == 7902 ? kObjectToolbarName : kAlignToolbarName, name, sizeof name);
  HWND desktop = desktopOf(d);
  if (!desktop || !name[0]) return 0;
  showToolbar(desktop, name, !toolbarShown(desktop, name));
  return 1;
}

LRESULT toolbarContext(UIManager* d, WPARAM context, LPARAM record) {
  struct Request {
    void* object;
    LONG kind;
    HPROPSHEETPAGE page;
  };
  auto* request = reinterpret_cast<Request*>(record);
  const FormMgr* f = FMrecord(d);
  if (!request || !f || !FMinDesignMode(d) || docOf(d)->documentType == DOCKIND_LIBRARY) return 0;
  // The toolbar sheet's page for the object toolbars of the design.
  if (request->kind != 1 || (context != 0 && context != 7100 && context != 7101)) return 0;
  PROPSHEETPAGEA page;
  std::memset(&page, 0, sizeof page);
  InitObjectToolPage(&page, d);
  page.dwSize = sizeof page;  // the whole record of this build, lParam included
  request->page = CreatePropertySheetPageA(&page);
  return request->page ? 1 : 0;
}

void markToolbarEntries(UIManager* d) {
  HWND desktop = desktopOf(d);
  for (auto [command, text] : {std::pair{7902u, kObjectToolbarName}, std::pair{7901u, kAlignToolbarName}}) {
    char name[64] = {};
    loadText(text, name, sizeof name);
    SetMenuFlag(command, desktop && name[0] && toolbarShown(desktop, name) ? MFLAG_CHECKED : 0);
  }
}
}  // namespace layoutrt::lrdesignmenus

using namespace layoutrt;

HMENU DSGNbuildMenu(UIManager* document, HWND window) {
  using namespace lrdesignmenus;
  FormMgr* f = FMrecord(document);
  if (!f || !window || !f->frame) return nullptr;
  if (!activeChild(window)) {
    OutputDebugStringA("DSGNbuildMenu NOT ACTIVE!!!\r\n");
    return nullptr;
  }
  FormDocument* doc = docOf(document);
  // A script's menu is the script's: it installs it itself.
  if (const DsvtDocumentInfo* info = DsvtDocumentOf(document); info && kelexec::kelGetMenu(info->environment))
    return nullptr;
  const bool running = (f->runState & kFMRunMode) != 0;
  // A running form whose menus its data views keep, or without the standard menu, sets up the
  // desktop's menu itself.
  if (running && ((f->commandFlags & kFMCmdMenusKept) || (f->documentFlags & kFMDocNoStandardMenu))) return nullptr;
  UINT id = 0;
  switch (int(doc->documentType)) {
    case DOCKIND_FORM: id = running ? kRunFormMenu : kFormMenu; break;
    case DOCKIND_REPORT: id = kReportMenu; break;
    case DOCKIND_LIBRARY: id = kLibraryMenu; break;
    default: return nullptr;
  }
  HMENU menu = LoadMenuA(GetResourceInst(), MAKEINTRESOURCEA(id));
  if (!menu) return nullptr;
  CleanupMenuFlags();
  HWND desktop = desktopOf(document);
  // A report runs in its page document, which is not in design.
  if (doc->documentType == DOCKIND_REPORT && !(f->documentFlags & kFMDocDesign)) nameRunningReportSwitch(menu);
  if (DSGNisRunOnly(desktop)) dropDesignCommands(menu);
  // The desktop copies the menu into its tree, its commands this window's, and destroys it.
  MenuChange change{window, menu};
  SendMessageA(desktop, WM_CHANGEMENU, kReplaceMenu, reinterpret_cast<LPARAM>(&change));
  return menu;
}

void DSGNformRunToolBar(UIManager* document) {
  FormMgr* f = FMrecord(document);
  // A hidden document, or one whose window is not on top of the desktop's, leaves it alone.
  if (!f || !document->window || (f->windowState & kFMWinHidden)) return;
  if (!lrdesignmenus::activeChild(f->frame ? f->frame : document->window)) return;
  DeskBar* bar = DeskBarOfWindow(AppGetDesktop());
  if (!bar) return;
  SetToolbarMsg(bar, 0, 2, LPARAM((f->runState & kFMRunEditing) ? 0x01070008 : 0x01070000), 0);
  SetToolbarMsg(bar, 0, 2, LPARAM((f->runState & kFMRunFieldView) ? 0x00070008 : 0x00070000), 0);
  FOBrefreshTearOff(document, 0, 1);
}

void DSGNshowPopup(HWND, int show) {
  if (TextToolbarContext()) ExpFontDlgProc(nullptr, WM_SHOWTEAROFF, 0, show ? 1 : 0);
  if (!show) PRSHTdestroyModeless(AppGetInfo());
}

int DSGNremovePopup(HWND window) {
  // The window that goes is still among them.
  HWND client = AppGetDesktopClient();
  int count = 0;
  for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int c = QueryClass(child);
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if ((c >= lrdesignmenus::kFirstDesignClass && c <= lrdesignmenus::kLastDesignClass) ||
        c == lrdesignmenus::kTableWindowClass || std::strcmp(name, lrdesignmenus::kTableViewClass) == 0)
      ++count;
  }
  if (count < 2) {
    DSGNshowPopup(window, 0);
    return 0;
  }
  return count;
}
