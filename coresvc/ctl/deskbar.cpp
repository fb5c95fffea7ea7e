// The desk bar: the list of toolbars of one frame window, its five dock areas, the definition
// cache, the button images of ActiveX controls and the toolbar font.
#include <cstring>
#include "deskbarint.h"
#include "coresvc/appinfo.h"
#include "coresvc/bmpcache.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"

using namespace coresvc::desk;

namespace coresvc::desk {

// The owner window's property that names its desk bar.
constexpr char kDeskBarProperty[] = "VrDeskBar";

Toolbar* FindToolbar(DeskBar* bar, LONG id) {
  if (!bar || !bar->toolbars) return nullptr;
  for (int i = 0; i < bar->toolbarCount; ++i)
    if (bar->toolbars[i] && bar->toolbars[i]->id == id) return bar->toolbars[i];
  return nullptr;
}

Toolbar* FindToolbarByName(DeskBar* bar, LPCSTR name) {
  if (!bar || !name) return nullptr;
  for (int i = 0; i < bar->toolbarCount; ++i) {
    Toolbar* t = bar->toolbars[i];
    if (t && t->name && lstrcmpiA(t->name, name) == 0) return t;
  }
  return nullptr;
}

BOOL ForgetToolbar(DeskBar* bar, LONG id) {
  BOOL found = 0;
  for (int i = 0; bar && i < bar->toolbarCount; ++i)
    if (bar->toolbars[i] && bar->toolbars[i]->id == id) {
      bar->toolbars[i] = nullptr;
      found = 1;
    }
  return found;
}

void NotifyDeskBarLayout(DeskBar* bar) {
  SendMessageA(bar->commandWindow, WM_DOCTABCHANGED, 0, 0);
  RedrawWindow(bar->commandWindow, nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void ToolbarContextMenu(DeskBar*, LONG, HWND, POINT) {}

int OcxImageIndex(DeskBar* bar, DWORD key) {
  for (const OcxImageSlot& slot : bar->ocxImages) {
    if (slot.key == 0) break;
    if (slot.key == key) return slot.index;
  }
  return -1;
}

void RepositionEdgeDocks(DeskBar* bar) {
  bar->topDock->Reposition();
  bar->leftDock->Reposition();
  bar->rightDock->Reposition();
  bar->bottomDock->Reposition();
}

void ShowToolbarProperties(DeskBar* bar, LONG id) {
  struct PageRequest {
    DeskBar* bar;
    LONG one;
    HPROPSHEETPAGE page;
  } request = {bar, 1, nullptr};
  HWND active = reinterpret_cast<HWND>(SendMessageA(bar->clientWindow, WM_MDIGETACTIVE, 0, 0));
  if (active) SendMessageA(active, WM_TOOLBARCONTEXT, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&request));
  char title[256] = {};
  APloadStringA(nullptr, 14148, title, sizeof title);
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPTITLE | PSH_NOAPPLYNOW | PSH_HASHELP;
  header.hwndParent = VNMgetFocusWindow(bar->ownerWindow);
  header.hInstance = GetResourceInst();
  header.pszCaption = title;
  header.nPages = request.page ? 1 : 0;
  header.phpage = request.page ? &request.page : nullptr;
  PropertySheetA(&header);
}

}  // namespace coresvc::desk

SRVAPI DeskBar* CreateDeskBar(HWND owner, HWND commandWindow, HWND client, DWORD flags) {
  if (!IsWindow(owner) || !IsWindow(commandWindow) || !IsWindow(client)) return nullptr;
  InitCommonControls();  // the tooltips, tab strips and up-down controls of the toolbars
  auto* bar = static_cast<DeskBar*>(fastmalloc(sizeof(DeskBar)));
  if (!bar) return nullptr;
  std::memset(bar, 0, sizeof *bar);
  bar->ownerWindow = owner;
  bar->commandWindow = commandWindow;
  bar->clientWindow = client;
  bar->flags = flags;
  LOGFONTA font = {};
  bar->font = GetFont(&font, FALSE);
  bar->topDock = new (std::nothrow) TopDockArea(bar);
  bar->leftDock = new (std::nothrow) LeftDockArea(bar);
  bar->rightDock = new (std::nothrow) RightDockArea(bar);
  bar->bottomDock = new (std::nothrow) BottomDockArea(bar);
  bar->floatDock = new (std::nothrow) FloatDockArea(bar);
  if (!bar->topDock || !bar->leftDock || !bar->rightDock || !bar->bottomDock || !bar->floatDock) {
    DestroyDeskBar(bar);
    return nullptr;
  }
  SetPropA(owner, kDeskBarProperty, bar);
  return bar;
}

SRVAPI DeskBar* DeskBarOfWindow(HWND owner) {
  return owner ? static_cast<DeskBar*>(GetPropA(owner, kDeskBarProperty)) : nullptr;
}

SRVAPI void DestroyDeskBar(DeskBar* bar) {
  if (!bar) return;
  if (bar->ownerWindow && GetPropA(bar->ownerWindow, kDeskBarProperty) == bar)
    RemovePropA(bar->ownerWindow, kDeskBarProperty);
  // A toolbar with a window goes with its window; one that never had a window (every toolbar
  // but the tracer's) is deleted here, so that none outlives its desk bar.
  for (int i = 0; i < bar->toolbarCount; ++i) {
    Toolbar* t = bar->toolbars[i];
    if (!t) continue;
    if (t->window && IsWindow(t->window))
      DestroyWindow(t->window);
    else
      delete t;
    if (bar->toolbars[i] == t) bar->toolbars[i] = nullptr;
  }
  fastfree(bar->toolbars);
  bar->toolbars = nullptr;
  bar->toolbarCount = 0;
  if (bar->font) DeleteObject(bar->font);
  for (DefinitionSlot& slot : bar->definitions) FreeToolbarDefinition(slot.list);
  delete bar->topDock;
  delete bar->leftDock;
  delete bar->rightDock;
  delete bar->bottomDock;
  delete bar->floatDock;
  fastfree(bar);
}

SRVAPI DeskBar* SBcreateOLEdeskBar(HWND owner, HWND commandWindow, HWND client) {
  DeskBar* bar = CreateDeskBar(owner, commandWindow, client, 2);
  if (!bar) return nullptr;
  char name[256] = {};
  APloadStringA(nullptr, 14140, name, sizeof name);
  AddToolbar(bar, 0, name, 0, 0, nullptr);
  return bar;
}

SRVAPI BOOL RegisterDeskBar(HINSTANCE module) {
  ATOM toolbar = RegisterToolbarWindowClass(module);
  ATOM dock = RegisterDockbarWindowClass(module);
  return toolbar && dock;
}

SRVAPI BOOL AddToolbar(DeskBar* bar, LONG id, LPCSTR name, DWORD flags, LONG parentId, ToolbarCallback callback) {
  if (!bar) return 0;
  bool sumId = id < 0;
  if (sumId) {
    id = 0;
    for (const char* c = name ? name : ""; *c; ++c) id += static_cast<signed char>(*c);
  }
  if (!(flags & TBF_IGNORESTATE)) {
    DWORD stateFlags = 0;
    BOOL known = ReadBarState(id, nullptr, &stateFlags, nullptr);
    if (id != 0 && (!known || (stateFlags & TBF_HIDDEN))) return 0;
  }
  int freeSlot = -1;
  for (int i = 0; i < bar->toolbarCount; ++i) {
    Toolbar* t = bar->toolbars[i];
    if (!t) {
      freeSlot = i;
      continue;
    }
    if (t->id != id) continue;
    // An id made from a name belongs to that name: another toolbar's id is not taken over.
    if (sumId && !(t->name && name && lstrcmpiA(t->name, name) == 0)) return 0;
    return 1;
  }
  if (freeSlot < 0) {
    auto* grown = static_cast<Toolbar**>(fastmalloc(sizeof(Toolbar*) * (bar->toolbarCount + 1)));
    if (!grown) return 0;
    for (int i = 0; i < bar->toolbarCount; ++i) grown[i] = bar->toolbars[i];
    grown[bar->toolbarCount] = nullptr;
    fastfree(bar->toolbars);
    bar->toolbars = grown;
    freeSlot = bar->toolbarCount++;
  }
  Toolbar* made;
  if (flags & TBF_TABGROUP)
    made = new (std::nothrow) TabGroupToolbar(bar, id, name, flags, parentId);
  else
    made = new (std::nothrow) ButtonToolbar(bar, id, name, flags, parentId, callback);
  bar->toolbars[freeSlot] = made;
  return made != nullptr;
}

SRVAPI BOOL RemoveToolbar(DeskBar* bar, LONG id) {
  Toolbar* t = FindToolbar(bar, id);
  if (!t) return 1;
  bool floatingGroup = (t->flags & TBF_FLOATING) && t->IsTabGroup();
  HWND window = floatingGroup ? (t->dockArea ? t->dockArea->window : nullptr) : t->window;
  if (window && IsWindow(window)) {
    DestroyWindow(window);
  } else {
    // A docked tab group has no window of its own: it leaves its dock area's rows first.
    t->ReleaseFromDock();
    delete t;
  }
  return 1;
}

SRVAPI void EnumToolbars(DeskBar* bar, ToolbarEnumProc callback, LPARAM user) {
  if (!bar || !callback) return;
  for (int i = 0; i < bar->toolbarCount; ++i) {
    Toolbar* t = bar->toolbars[i];
    if (!t) continue;
    ToolbarInfo info = {};
    info.window = t->window;
    if (t->name) lstrcpynA(info.name, t->name, sizeof info.name);
    info.id = static_cast<DWORD>(t->id);
    info.position = static_cast<DWORD>(t->position);
    info.flags = t->flags;
    if (callback(&info, user)) break;
  }
}

SRVAPI HWND GetToolbarHwnd(DeskBar* bar, LONG id) {
  Toolbar* t = FindToolbar(bar, id);
  return t && t->dockArea ? t->dockArea->window : nullptr;
}

SRVAPI BOOL GetToolbarId(DeskBar* bar, LPCSTR name, LONG* id) {
  Toolbar* t = FindToolbarByName(bar, name);
  if (!t) return 0;
  if (id) *id = t->id;
  return 1;
}

SRVAPI BOOL GetToolbarSelected(DeskBar* bar, LPCSTR name, LONG* id) {
  Toolbar* t = FindToolbarByName(bar, name);
  if (!t) return 0;
  LONG result = t->id;
  if (t->IsTabGroup() && t->dockArea) {
    auto* group = static_cast<TabGroupToolbar*>(t);
    if (group->pageDock)
      if (Toolbar* page = group->pageDock->GetSelectedTabPage()) result = page->id;
  }
  if (id) *id = result;
  return 1;
}

SRVAPI void EnableToolbar(DeskBar* bar, BOOL enable) {
  for (int i = 0; bar && i < bar->toolbarCount; ++i)
    if (Toolbar* t = bar->toolbars[i]) {
      if (enable)
        t->flags &= ~TBF_DISABLED;
      else
        t->flags |= TBF_DISABLED;
    }
}

SRVAPI void ShowToolbar(DeskBar* bar, BOOL show) {
  for (int i = 0; bar && i < bar->toolbarCount; ++i) {
    Toolbar* t = bar->toolbars[i];
    if (!t || !(t->flags & TBF_FLOATING)) continue;
    if (!show)
      t->ShowBar(false);
    else if (!(t->flags & TBF_HIDDEN))
      t->ShowBar(true);
  }
}

SRVAPI LONG SizeToolbar(DeskBar* bar, const RECT* frame) {
  if (!bar || !frame) return 0;
  int w = frame->right - frame->left, h = frame->bottom - frame->top;
  bar->topDock->FrameResized(w, h);
  bar->leftDock->FrameResized(w, h);
  bar->rightDock->FrameResized(w, h);
  bar->bottomDock->FrameResized(w, h);
  return 1;
}

SRVAPI BOOL GetDeskBarSpace(DeskBar* bar, RECT* space) {
  if (!bar || !space) return 0;
  *space = {};
  BOOL any = 0;
  RECT r;
  if (bar->topDock->window && GetWindowRect(bar->topDock->window, &r) && r.bottom - r.top) {
    space->top = r.bottom - r.top;
    any = 1;
  }
  if (bar->leftDock->window && GetWindowRect(bar->leftDock->window, &r) && r.right - r.left) {
    space->left = r.right - r.left;
    any = 1;
  }
  if (bar->rightDock->window && GetWindowRect(bar->rightDock->window, &r) && r.right - r.left) {
    space->right = -(r.right - r.left);
    any = 1;
  }
  if (bar->bottomDock->window && GetWindowRect(bar->bottomDock->window, &r) && r.bottom - r.top) {
    space->bottom = -(r.bottom - r.top);
    any = 1;
  }
  return any;
}

SRVAPI void SetDeskBarArea(DeskBar* bar, const RECT* area) {
  if (!bar) return;
  bar->edgeAreaSet = area != nullptr;
  bar->edgeArea = area ? *area : RECT{};
  // The side docks stand between the top and bottom ones, so those go first.
  bar->topDock->Reposition();
  bar->bottomDock->Reposition();
  bar->leftDock->Reposition();
  bar->rightDock->Reposition();
}

SRVAPI BOOL GetOcxButtonImage(DeskBar* bar, DWORD key, HIMAGELIST* list, int* index, HWND* window) {
  if (list) *list = static_cast<HIMAGELIST>(GetImageList(kOcxImageKey));
  if (index) *index = bar ? OcxImageIndex(bar, key) : -1;
  if (window) *window = bar ? bar->ownerWindow : nullptr;
  return 1;
}

SRVAPI BOOL AddButtonImageInList(DeskBar* bar, HBITMAP bitmap, DWORD key) {
  if (!bar) return 0;
  auto list = static_cast<HIMAGELIST>(GetImageList(kOcxImageKey));
  if (!list) {
    list = ImageList_Create(16, 15, ILC_MASK, 50, 0);
    if (!list) return 0;
    SetImageList(kOcxImageKey, list);
  }
  for (OcxImageSlot& slot : bar->ocxImages) {
    if (slot.key == key) return 1;
    if (slot.key != 0) continue;
    int index = ImageList_AddMasked(list, bitmap, RGB(192, 192, 192));
    if (index < 0) return 0;
    slot.key = key;
    slot.index = index;
    DeleteObject(bitmap);
    return 1;
  }
  return 0;
}

SRVAPI LONG RemoveToolBarButtonDlg(DeskBar* bar) {
  if (bar) ShowToolbarProperties(bar, 7100);
  return 0;
}

SRVAPI void DeskBarInitMenu(DeskBar*, HMENU) {}
