// The toolbar record and its two classes, the button toolbar and the tab group: construction,
// the window and dock area, filling and changing the items, button states, the dock place,
// tooltips, status help, the hot item, sizing and painting.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include "deskbarint.h"
#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/startup.h"
#include "coresvc/fastmem.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "deskproto/messages.h"

using namespace coresvc::desk;



namespace coresvc::desk {

// Keeps a toolbar's items, place and window in step. Items lie in one array ordered by group, and
// each group record points at its own stretch of it, so code that adds or removes items recomputes
// those pointers here. A change of content goes through LayoutToolbar, which measures, sizes the
// window and rebuilds the tooltips. A change of dock goes through ChangeDock, which drops the old
// window and calls the virtual CreateBarWindow to attach and build anew. A tab group makes no
// toolbar window for itself; it carries its pages, themselves toolbars, into a new page dock.
void AssignGroupItems(GroupRecord* groups, ToolbarItem** items) {
  int at = 0;
  for (int g = 0; g < kGroups; ++g) {
    // Counts of 2, 0 and 3 give items, null and items + 2.
    groups[g].items = groups[g].count ? items + at : nullptr;
    at += groups[g].count;
  }
}

int GetToolbarCaptionHeight() {
  if (IsNewShell()) return GetSystemMetrics(SM_CYSMCAPTION) + 2 * GetSystemMetrics(SM_CYEDGE);
  return GetSystemMetrics(SM_CYCAPTION);
}

// ---- the base ----

Toolbar::Toolbar(DeskBar* bar, LONG toolbarId, LPCSTR text, DWORD given)
    : id(toolbarId), deskBar(bar), flags(given & (TBF_TABGROUP | TBF_HORZONLY)) {
  name = text ? P_Strdup(text) : nullptr;
  if (!(given & TBF_IGNORESTATE)) {
    DWORD stateFlags = 0;
    POINT at = {-1, -1};
    BOOL known = ReadBarState(id, nullptr, &stateFlags, &at);
    flags |= stateFlags;
    floatX = at.x;
    floatY = at.y;
    // A toolbar without saved state starts hidden, except toolbar 0.
    if (!known && id != 0) flags |= TBF_HIDDEN;
  }
  parentId = -1;
  position = 0;
}

// Runs after the derived destructor, so the items or the page dock are already gone. A toolbar
// with a parent does not save the state.
Toolbar::~Toolbar() {
  if (parentId < 0) SaveBarState();
  fastfree(name);
  delete childDock;
  childDock = nullptr;
  ForgetToolbar(deskBar, id);
}

void Toolbar::ReleaseFromDock() {
  if (dockArea) dockArea->Release(this);
}

// DestroyWindow sends WM_DESTROY before it returns, and WindowGone deletes the toolbar unless
// rebuilding is set. Without the flag the lines after the call would write to a deleted object.
void Toolbar::DestroyWindowForRebuild() {
  rebuilding = 1;
  if (window) DestroyWindow(window);
  window = nullptr;
  rebuilding = 0;
}

// The new flags and position must be stored before CreateBarWindow, which picks the dock, the
// window style and the size from them.
void Toolbar::ChangeDock(DWORD newFlags, LONG newPosition, POINT point) {
  DestroyWindowForRebuild();
  if (newFlags & TBF_FLOATING)
    flags |= TBF_FLOATING;
  else
    flags &= ~TBF_FLOATING;
  position = newPosition;
  CreateBarWindow(point.x, point.y);
}

void Toolbar::MoveTo(int x, int y) {
  if (window) SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Some values are special: position 8 closes, flags of 0xFFFF leave the flags alone, and -1 in
// either coordinate keeps a floating window where it is. Position 0 means no new position, unless
// the call switches between docked and floating.
void Toolbar::ChangePlacement(DWORD newFlags, LONG newPosition, POINT point) {
  if (newPosition == 8) {
    position = 8;
    bool floatingGroup = (flags & TBF_FLOATING) && IsTabGroup();
    HWND w = floatingGroup ? (dockArea ? dockArea->window : nullptr) : window;
    // The request is posted, not carried out, so a caller inside the toolbar's own window
    // procedure can return first. A floating tab group is named by the window of its frame.
    PostMessageA(deskBar->ownerWindow, WM_DESTROYLATER, reinterpret_cast<WPARAM>(w), 0);
    return;
  }
  if (newFlags != 0xFFFF) {
    DWORD differs = (newFlags ^ flags) & (TBF_NOSTATUS | TBF_HIDDEN);
    flags ^= differs;
    // Docked and floating windows differ in style and parent, so this change needs a new window.
    if ((newFlags ^ flags) & TBF_FLOATING) {
      ChangeDock(newFlags, newPosition, point);
      return;
    }
  }
  bool takes = !(flags & TBF_HORZONLY) || IsHorizontalPosition(newPosition);
  if (!(flags & TBF_HIDDEN)) {
    if (flags & TBF_FLOATING) {
      // A floating toolbar given another position changes shape where it stands; the point counts
      // only if the position stays the same or is 0.
      if (newPosition != position && newPosition != 0) {
        if (takes) {
          position = newPosition;
          SIZE size;
          GetSize(position, flags, &size, true);
          ApplyToolbarSize(this, size);
        }
      } else if (point.x != -1 && point.y != -1) {
        MoveTo(point.x, point.y);
      }
    } else if (newPosition != 0 && takes) {
      ChangeDock(0, newPosition, point);
    }
  }
  if (dockArea)
    dockArea->ShowToolbar(this, !(flags & TBF_HIDDEN));
  else
    ShowBar(!(flags & TBF_HIDDEN));
}

// Toolbars 0, 3015 and 7103 are hidden whatever the caller asks. SW_SHOWNOACTIVATE leaves the
// activation where it is.
void Toolbar::ShowBar(bool show) {
  if (id == 0 || id == 3015 || id == 7103) show = false;
  if (!window) return;
  ShowWindow(window, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  if ((flags & TBF_FLOATING) && IsTabGroup())
    if (HWND parent = GetParent(window)) ShowWindow(parent, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void Toolbar::ContextMenu(UINT message, POINT point) {
  auto* buttons = IsTabGroup() ? nullptr : static_cast<ButtonToolbar*>(this);
  if ((buttons && buttons->HitTest(point.x, point.y)) || (flags & (TBF_DISABLED | TBF_CAPTURE))) return;
  if (message == WM_RBUTTONUP && window) ClientToScreen(window, &point);
  ToolbarContextMenu(deskBar, id, window, point);
}

// ---- the button toolbar ----

ButtonToolbar::ButtonToolbar(DeskBar* bar, LONG toolbarId, LPCSTR text, DWORD given, LONG parent,
                             ToolbarCallback procedure)
    : Toolbar(bar, toolbarId, text, given), callback(procedure) {
  if (static_cast<DWORD>(parent) > 0) {
    Toolbar* p = FindToolbar(bar, parent);
    if (p && p->IsTabGroup()) parentId = parent;
  }
}

ButtonToolbar::~ButtonToolbar() { ClearItems(); }

// The hot item and the tooltips are dropped before the items they refer to. The toolbar is left
// with no items and zeroed groups, ready for a refill.
void ButtonToolbar::ClearItems() {
  ClearStatusHelp();
  hotItem = nullptr;
  if (tooltip) DestroyWindow(tooltip);
  tooltip = nullptr;
  for (int i = 0; i < itemCount; ++i) delete items[i];
  fastfree(items);
  items = nullptr;
  itemCount = 0;
  std::memset(groups, 0, sizeof groups);
}

// Bits 16 to 23 of the style choose the class, so 0x00020000 gives 2, a combo item. An unknown
// kind and a failed allocation both return null, so callers have to check.
ToolbarItem* ButtonToolbar::MakeItem(const ToolbarItemDef& record) {
  switch ((record.style >> 16) & 0xFF) {
    case 1: return new (std::nothrow) ButtonItem(record, this);
    case 2: return new (std::nothrow) ComboItem(record, this);
    case 3: return new (std::nothrow) EditItem(record, this);
    case 4: return new (std::nothrow) StaticItem(record, this);
    case 5: return new (std::nothrow) TabItem(record, this);
    case 6: return new (std::nothrow) UpDownItem(record, this);
  }
  return nullptr;
}

// Replaces the whole content from a null-terminated list of records; a null list just empties the
// toolbar. The result is the window, so a toolbar that gets none returns null even when filled.
HWND ButtonToolbar::FillToolbar(ToolbarItemDef** list, HWND target) {
  if (!list) {
    ClearItems();
    if (id == 15120 && window) {
      InvalidateRect(window, nullptr, TRUE);
      if (dockArea && dockArea->window) InvalidateRect(dockArea->window, nullptr, TRUE);
    }
    return nullptr;
  }
  int total = 0;
  GroupRecord made[kGroups] = {};
  for (ToolbarItemDef** p = list; *p; ++p, ++total)
    if ((*p)->group < kGroups) made[(*p)->group].count++;
  auto** array = total ? static_cast<ToolbarItem**>(fastmalloc(sizeof(ToolbarItem*) * total)) : nullptr;
  int count = 0;
  if (total && !array) {
    Error("No memory for Speed Bar...");
  } else if (array) {
    AssignGroupItems(made, array);
    int filled[kGroups] = {};
    for (ToolbarItemDef** p = list; *p; ++p) {
      ToolbarItemDef& record = **p;
      if (record.group >= kGroups) continue;
      if (target) record.target = target;
      ToolbarItem* item = MakeItem(record);
      if (!item) continue;
      GroupRecord& g = made[record.group];
      g.items[filled[record.group]++] = item;
      // paged keeps the highest page number in the group; 0 means the group has no pages.
      if (record.page > 0 && static_cast<DWORD>(record.page) > static_cast<DWORD>(g.paged)) g.paged = record.page;
    }
    // Close the gaps of records that made no item.
    for (int g = 0; g < kGroups; ++g) {
      // Copying in place works because the write index never passes the read index. With two
      // records in each of groups 0 and 1, and the second making no item, slots 0, 2 and 3 move to
      // 0, 1 and 2, and the counts become 1 and 2.
      for (int i = 0; i < filled[g]; ++i) array[count++] = made[g].items[i];
      made[g].count = filled[g];
    }
    AssignGroupItems(made, array);
  }
  // ClearItems zeroes items, itemCount and groups, so the new values are stored after it.
  ClearItems();
  items = array;
  itemCount = count;
  std::memcpy(groups, made, sizeof groups);
  for (GroupRecord& g : groups) g.currentPage = 0;
  return LayoutToolbar() ? window : nullptr;
}

BOOL ButtonToolbar::LayoutToolbar() {
  // CreateBarWindow does the whole layout itself; for a toolbar that gets no window its null
  // result becomes 0 here.
  if (!window) return CreateBarWindow(floatX, floatY) != nullptr;
  if (childDock && childDock->count > 0) {
    int g = childDock->group;
    childDock->ShowDocked(g < kGroups && groups[g].count == 0);
  }
  SIZE size;
  // The item rectangles are set here, and for most floating toolbars again by Arrange through
  // ApplyToolbarSize. RebuildTooltips reads them, so it comes last.
  GetSize(position, flags, &size, true);
  ApplyToolbarSize(this, size);
  for (int i = 0; i < itemCount; ++i) items[i]->CreateItemWindow(window);
  RebuildTooltips();
  return 1;
}

// Adds one item at the end of its group. The new array, group records and item are prepared aside,
// so a failure to make them leaves the present content untouched.
BOOL ButtonToolbar::AddItem(const ToolbarItemDef* record) {
  if (!record || record->group >= kGroups) return 0;
  auto** array = static_cast<ToolbarItem**>(fastmalloc(sizeof(ToolbarItem*) * (itemCount + 1)));
  if (!array) return 0;
  int gap = itemCount;
  for (int i = 0; i < itemCount; ++i)
    if (items[i]->definition.group > record->group) {
      // The gap lies before the first item of a higher group. Groups 0, 0, 2 and a new item for
      // group 1 give a gap at 2, and the next loop copies slots 0, 1, 2 to 0, 1, 3.
      gap = i;
      break;
    }
  for (int i = 0, k = 0; i < itemCount; ++i, ++k) {
    if (k == gap) ++k;
    array[k] = items[i];
  }
  GroupRecord made[kGroups];
  std::memcpy(made, groups, sizeof made);
  made[record->group].count++;
  AssignGroupItems(made, array);
  ToolbarItem* item = MakeItem(*record);
  if (!item) {
    fastfree(array);
    return 0;
  }
  array[gap] = item;
  if (record->page > 0 && record->page > made[record->group].paged) made[record->group].paged = record->page;
  ClearStatusHelp();
  fastfree(items);
  items = array;
  itemCount++;
  std::memcpy(groups, made, sizeof groups);
  return LayoutToolbar();
}

// Finds the item by group and index if bit 0 of mode is set, otherwise by command if bit 1 is.
// Returns the number of items left, or -1 for no match or when the layout yields no window.
LONG ButtonToolbar::RemoveItem(const ToolbarItemDef* record, DWORD mode) {
  if (!record || record->group > 12) return -1;
  int at = -1;
  if (mode & 0x1) {
    const GroupRecord& g = groups[record->group];
    if (record->index < g.count) at = static_cast<int>(g.items - items) + record->index;
  } else if (mode & 0x2) {
    for (int i = 0; i < itemCount; ++i)
      if (items[i]->definition.commandId == record->commandId) {
        at = i;
        break;
      }
  }
  if (at < 0) return -1;
  ToolbarItem* item = items[at];
  // SetHotItem writes to the previous hot item, so that must not be one already deleted.
  if (hotItem == item) hotItem = nullptr;
  for (int i = at; i + 1 < itemCount; ++i) items[i] = items[i + 1];
  itemCount--;
  groups[item->definition.group].count--;
  AssignGroupItems(groups, items);
  delete item;
  return LayoutToolbar() ? itemCount : -1;
}

// Has an effect for toolbar 15120 only; for others the call does nothing.
void ButtonToolbar::InvalidateItem(ToolbarItem* item) {
  if (id == 15120 && window) InvalidateRect(window, &item->rect, FALSE);
}

// Unpacks one value: state in the low word, group in bits 16 to 23, index in bits 24 to 31. So
// 0x02010004 sets state 4 on index 2 of group 1. Index 255 addresses the whole group.
LRESULT ButtonToolbar::SetItemState(DWORD message) {
  DWORD state = LOWORD(message);
  int group = (message >> 16) & 0xFF, index = (message >> 24) & 0xFF;
  if (group > 12) return 0;
  if (index < 255) {
    if (ToolbarItem* item = ItemAt(group, index)) {
      if ((item->definition.style & 0xFF) == 2 && (state & kStateChecked)) UncheckOthers(item);
      item->definition.state = state;
      InvalidateItem(item);
    }
    return 0;
  }
  GroupRecord& g = groups[group];
  for (int i = 0; i < g.count; ++i)
    if (g.items[i]->definition.state != state) {
      g.items[i]->definition.state = state;
      InvalidateItem(g.items[i]);
    }
  return 0;
}

void ButtonToolbar::UncheckOthers(ToolbarItem* item) {
  GroupRecord& g = groups[item->definition.group];
  for (int i = 0; i < g.count; ++i)
    if (g.items[i] != item && (g.items[i]->definition.state & kStateChecked)) {
      g.items[i]->definition.state &= ~kStateChecked;
      InvalidateItem(g.items[i]);
      return;
    }
}

ToolbarItem* ButtonToolbar::ItemAt(int group, int index) {
  if (group < 0 || group >= kGroups) return nullptr;
  GroupRecord& g = groups[group];
  for (int i = 0; i < g.count; ++i)
    if (g.items[i]->InGroupIndex(index)) return g.items[i];
  return nullptr;
}

ToolbarItem* ButtonToolbar::ItemByCommand(DWORD command) {
  for (int i = 0; i < itemCount; ++i)
    if (items[i]->definition.commandId == command) return items[i];
  return nullptr;
}

ToolbarItem* ButtonToolbar::ItemByIds(DWORD command, DWORD tip, DWORD status) {
  for (int i = 0; i < itemCount; ++i) {
    const ToolbarItemDef& d = items[i]->definition;
    if (d.commandId == command && d.tooltipText == tip && d.statusText == status) return items[i];
  }
  return nullptr;
}

bool ButtonToolbar::OnCurrentPage(const ToolbarItem* item) const {
  const GroupRecord& g = groups[item->definition.group];
  return !g.paged || item->definition.page == g.currentPage;
}

// Pages share the same area, so the page test decides which of several overlapping items is hit.
// Child window items match on any page, and where two items share a border pixel the earlier one
// wins.
ToolbarItem* ButtonToolbar::HitTest(int x, int y) {
  POINT p = {x, y};
  for (int i = 0; i < itemCount; ++i) {
    ToolbarItem* item = items[i];
    if (PtInRect(&item->rect, p) && (OnCurrentPage(item) || item->IsChildWindow())) return item;
  }
  return nullptr;
}

LRESULT ButtonToolbar::PassMouseToItem(UINT message, WPARAM wParam, int x, int y) {
  ToolbarItem* item = HitTest(x, y);
  if (item && !(flags & (TBF_DISABLED | TBF_CAPTURE))) item->Mouse(message, wParam);
  return 1;
}

void ButtonToolbar::BeginCapture() {
  if (window) SetCapture(window);
  flags |= TBF_CAPTURE;
}

void ButtonToolbar::EndCapture() {
  // ReleaseCapture sends WM_CAPTURECHANGED at once, so the flag is already clear when that
  // arrives.
  flags &= ~TBF_CAPTURE;
  ReleaseCapture();
}

// Makes a new tooltip control, as rectangles, handles and the page may have changed. Its owner is
// the command window, so it outlives the toolbar window and has to be destroyed explicitly.
BOOL ButtonToolbar::RebuildTooltips() {
  if (tooltip) DestroyWindow(tooltip);
  tooltip = CreateWindowExA(0, "tooltips_class32", nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, deskBar->commandWindow, nullptr,
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(deskBar->commandWindow, GWLP_HINSTANCE)),
                            nullptr);
  if (!tooltip) return 0;
  for (int i = 0; i < itemCount; ++i) {
    ToolbarItem* item = items[i];
    const GroupRecord& g = groups[item->definition.group];
    // Bit 17 of the style is set for kinds 2, 3 and 6, the combo, edit and up-down items. Their
    // tips are tied to a window handle, not to a rectangle.
    bool child = (item->definition.style & 0x20000) != 0 || item->IsChildWindow();
    if (g.paged && !child && item->definition.page != g.currentPage) continue;
    TOOLINFOA info = {};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.hinst = GetResourceInst();
    info.lpszText = item->definition.style & kStyleOwnTexts ? reinterpret_cast<LPSTR>(item->definition.tooltipText)
                                                            : MAKEINTRESOURCEA(LOWORD(item->definition.tooltipText));
    if (child) {
      if (!item->handle) continue;
      info.uFlags = TTF_IDISHWND;
      info.uId = reinterpret_cast<UINT_PTR>(item->handle);
    } else {
      info.uId = item->definition.image;
      info.rect = item->rect;
    }
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
  }
  return 1;
}

void ButtonToolbar::ShowItemHelp(ToolbarItem* item) {
  if (flags & TBF_NOSTATUS) return;
  // statusId remembers the item last shown by its image number, so moving within one button does
  // not send the text again.
  if (static_cast<LONG>(item->definition.image) != statusId) {
    ShowStatusText(item->StatusText());
    statusId = static_cast<LONG>(item->definition.image);
  }
}

void ButtonToolbar::ClearStatusHelp() {
  if (statusId == -1) return;
  statusId = -1;
  ShowStatusText("");
}

void ButtonToolbar::ShowStatusText(LPCSTR text) {
  if (!text) return;
  // The main toolbar offers the text to the client window, another toolbar to the active MDI
  // child. If WM_BUTTONHELP returns 0, the owner or command window gets it by WM_SETSTATUS.
  bool main = (flags & TBF_MAINBAR) != 0;
  HWND to = main ? deskBar->clientWindow
                 : reinterpret_cast<HWND>(SendMessageA(deskBar->clientWindow, WM_MDIGETACTIVE, 0, 0));
  if (to && IsWindow(to) && SendMessageA(to, WM_BUTTONHELP, 0, reinterpret_cast<LPARAM>(text))) return;
  SendMessageA(main ? deskBar->ownerWindow : deskBar->commandWindow, WM_SETSTATUS, 1, reinterpret_cast<LPARAM>(text));
}

LRESULT ButtonToolbar::MouseMove(int x, int y) {
  if (flags & TBF_DISABLED) return 1;
  ToolbarItem* item = HitTest(x, y);
  if (item)
    ShowItemHelp(item);
  else
    ClearStatusHelp();
  SetHotItem(item);
  return 1;
}

void ButtonToolbar::SetHotItem(ToolbarItem* item) {
  // The timer comes here ten times a second, so an unchanged item must not cause a repaint.
  if (item == hotItem) return;
  if (hotItem) {
    hotItem->hot = 0;
    InvalidateItem(hotItem);
  }
  if (item) {
    item->hot = 1;
    InvalidateItem(item);
  }
  hotItem = item;
  if (window) UpdateWindow(window);
}

HWND ButtonToolbar::ButtonCoords(DWORD command, RECT* rect) {
  ToolbarItem* item = ItemByCommand(command);
  if (!item) return nullptr;
  if (rect) *rect = item->rect;
  return window;
}

void ButtonToolbar::RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window || !tooltip) return;
  HWND foreground = GetForegroundWindow();
  if (!foreground || GetWindowLongPtrA(foreground, GWLP_HINSTANCE) != GetWindowLongPtrA(window, GWLP_HINSTANCE))
    return;
  MSG msg = {window, message, wParam, lParam, 0, {0, 0}};
  SendMessageA(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

// With child toolbars docked, a tab change is matched by window handle to the group whose strip
// sent it, and nothing else is handled; TTN_POP counts only without them.
void ButtonToolbar::Notify(NMHDR* header) {
  if (childDock && childDock->count > 0) {
    if (header && header->code == TCN_SELCHANGE)
      for (DockNode* n = childDock->head; n; n = n->next) {
        auto* group = static_cast<TabGroupToolbar*>(n->toolbar);
        if (group->IsTabGroup() && group->pageDock && group->pageDock->window == header->hwndFrom)
          group->pageDock->SelectTabPage(static_cast<int>(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
      }
    return;
  }
  if (header && header->code == TTN_POP) ClearStatusHelp();
}

void ButtonToolbar::SelectPage(int code, int pos) {
  if (code != SB_ENDSCROLL) return;
  // Searches from the last group down and turns the page of the first paged group it meets.
  for (int g = kGroups - 1; g >= 0; --g)
    if (groups[g].paged) {
      groups[g].currentPage = static_cast<SHORT>(pos);
      RebuildTooltips();
      if (id == 15120 && window) InvalidateRect(window, nullptr, TRUE);
      return;
    }
}

// Chooses the dock from flags, parent and position, attaches to it and creates the window inside
// it. A toolbar that IsTracerToolbar turns down ends with a null window.
HWND ButtonToolbar::CreateBarWindow(int x, int y) {
  if (dockArea && id != 7101) {
    dockArea->Release(this);
    dockArea = nullptr;
  }
  DWORD style, exStyle;
  if (flags & TBF_FLOATING) {
    dockArea = deskBar->floatDock;
    exStyle = WS_EX_CONTROLPARENT | WS_EX_TOOLWINDOW;
    style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  } else {
    exStyle = WS_EX_CONTROLPARENT;
    style = WS_CHILD;
    if (parentId > 0) {
      Toolbar* p = FindToolbar(deskBar, parentId);
      if (p && p->IsTabGroup()) dockArea = static_cast<TabGroupToolbar*>(p)->pageDock;
    } else if (IsHorizontalPosition(position)) {
      dockArea = position == 6 ? deskBar->bottomDock : deskBar->topDock;
    } else {
      dockArea = position == 7 ? deskBar->rightDock : deskBar->leftDock;
    }
  }
  SIZE size;
  GetSize(position, flags, &size, true);
  POINT at = {x, y};
  // Attach needs the size, and it gets the point by address, so it may change where the window
  // goes.
  if (id != 7101 && dockArea) dockArea->Attach(this, &at, size.cx, size.cy);
  if (IsTracerToolbar(id) && dockArea) {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(deskBar->clientWindow, GWLP_HINSTANCE));
    window = CreateWindowExA(exStyle, kToolbarClass, name ? name : "", style, at.x, at.y, size.cx, size.cy,
                             dockArea->window, nullptr, instance, this);
  } else {
    window = nullptr;
  }
  for (int i = 0; i < itemCount; ++i) items[i]->CreateItemWindow(window);
  if (window)
    SendMessageA(window, WM_INITDIALOG, 0, 0);
  else if (id == 3015)
    fonNotifyExpertFontDialog(nullptr, WM_INITDIALOG, 0, 0);
  if (parentId > 0) {
    Toolbar* p = FindToolbar(deskBar, parentId);
    if (p && p->IsTabGroup() && static_cast<TabGroupToolbar*>(p)->pageDock)
      static_cast<TabGroupToolbar*>(p)->pageDock->SelectTabPageById(id);
  } else {
    if (!(flags & TBF_HIDDEN)) ShowBar(true);
    RepositionEdgeDocks(deskBar);
  }
  NotifyDeskBarLayout(deskBar);
  ClearStatusHelp();
  RebuildTooltips();
  return window;
}

// Walks the items once: along runs forward, cross stays fixed. With apply the rectangles are
// stored; without it this only measures, as the drag code needs. In a docked horizontal toolbar
// without parent or child dock, two items 24 wide in group 0 end at 27 and 51, giving a size of 55
// by 32.
void ButtonToolbar::GetSize(LONG pos, DWORD sizeFlags, SIZE* size, bool apply) {
  bool horizontal = IsHorizontalPosition(pos);
  int along, cross, thickness;
  if (parentId >= 0) {
    along = 0;
    cross = 3;
    thickness = 25;
  } else {
    along = 3;
    cross = 5;
    thickness = 32;
    if (childDock && childDock->count > 0 && childDock->group < kGroups && groups[childDock->group].count == 0) {
      cross = 0;
      for (DockNode* n = childDock->head; n; n = n->next)
        if (n->toolbar->IsTabGroup()) {
          auto* group = static_cast<TabGroupToolbar*>(n->toolbar);
          if (group->pageDock && group->pageDock->head && group->pageDock->head->toolbar->window) {
            RECT r = group->pageDock->NodeRect(group->pageDock->head);
            cross = r.top;
          }
          break;
        }
      thickness = childDock->RowsHeight();
    }
  }
  int g = 0, currentPage = 0, widestEnd = 0;
  bool rowMarkSet = false;
  int rowMark = 0;
  for (int i = 0; i < itemCount; ++i) {
    ToolbarItem* item = items[i];
    const ToolbarItemDef& d = item->definition;
    if (groups[g].paged) {
      if (!rowMarkSet) {
        rowMark = along;
        rowMarkSet = true;
      }
      // Pages lie over one another, so a new page starts again at rowMark, while widestEnd keeps
      // the furthest end of the pages left behind. With a mark of 30, page 0 ending at 100 and
      // page 1 at 80, the next group starts at 110.
      if (d.page > currentPage) {
        if (along > widestEnd) widestEnd = along;
        along = rowMark;
        currentPage = d.page;
      }
    }
    SIZE s;
    if (item->IsChildWindow())
      s = horizontal ? SIZE{d.width, 22} : SIZE{22, d.width};
    else
      s = item->GetItemSize();
    if (d.group != g) {
      g = d.group;
      rowMarkSet = false;
      currentPage = 0;
      if (widestEnd) {
        along = widestEnd + 10;
        widestEnd = 0;
      } else if (i > 0) {
        along += 10;
      }
      // The test at the top of the loop ran with the old group, so the mark for a new paged group
      // is set here.
      if (groups[g].paged) {
        rowMark = along;
        rowMarkSet = true;
      }
    }
    RECT r;
    if (horizontal)
      r = {along, cross, along + s.cx, cross + s.cy};
    else
      r = {cross, along, cross + s.cx, along + s.cy};
    if (apply) item->rect = r;
    along = horizontal ? r.right : r.bottom;
  }
  if (horizontal)
    *size = {along + 4, thickness};
  else
    *size = {thickness, along + 6};
  if (sizeFlags & TBF_FLOATING) {
    size->cx += 2 * GetSystemMetrics(SM_CYEDGE);
    size->cy += GetToolbarCaptionHeight();
  }
}

// Places the items again for a floating toolbar without TBF_MAINBAR; others keep the rectangles
// from GetSize.
void ButtonToolbar::Arrange() {
  if (!(flags & TBF_FLOATING) || (flags & TBF_MAINBAR)) return;
  int x = 3, y = 3;
  for (int gi = 0; gi < kGroups; ++gi) {
    GroupRecord& g = groups[gi];
    if (!g.count) continue;
    int columns;
    bool columnShaped;
    switch (position) {
      case 2: case 7: columns = 1; columnShaped = true; break;
      case 3: columns = 2; columnShaped = true; break;
      case 4: case 6: columns = g.count; columnShaped = false; break;
      // Two rows, rounded up: 5 items give 3 columns, so rows of 3 and 2.
      case 5: columns = (g.count + 1) / 2; columnShaped = false; break;
      default: continue;
    }
    int ox = x, oy = y, right = x, bottom = y;
    int first = 0;
    // The first item of a paged group is treated as its up-down control. It goes in front, and the
    // pages start beside it in a horizontal layout or below it in a vertical one.
    if (g.paged) {
      ToolbarItem* updown = g.items[0];
      SIZE s = updown->GetItemSize();
      updown->rect = {ox, oy, ox + s.cx, oy + s.cy};
      right = updown->rect.right;
      bottom = updown->rect.bottom;
      if (IsHorizontalPosition(position))
        ox = updown->rect.right;
      else
        oy = updown->rect.bottom;
      first = 1;
    }
    int number = 0, page = -1;
    for (int i = first; i < g.count; ++i) {
      ToolbarItem* item = g.items[i];
      // Numbering restarts with each page, so pages use the same cells, while right and bottom
      // grow to hold the largest.
      if (g.paged && item->definition.page != page) {
        page = item->definition.page;
        number = 0;
      }
      SIZE s = item->GetItemSize();
      int c = columns > 0 ? columns : 1;
      // Neighbours overlap by one pixel to share a border: three items 24 wide in a row from 3
      // start at 3, 26 and 49.
      int left = ox + (number % c) * (s.cx - 1), top = oy + (number / c) * (s.cy - 1);
      item->rect = {left, top, left + s.cx, top + s.cy};
      if (item->rect.right > right) right = item->rect.right;
      if (item->rect.bottom > bottom) bottom = item->rect.bottom;
      ++number;
    }
    if (columnShaped) {
      y = bottom + 10;
      x = 3;
    } else {
      x = right + 10;
      y = 3;
    }
  }
  if (id == 15120 && window) InvalidateRect(window, nullptr, FALSE);
}

// Draws the items first and the background last. Each finished area is cut out of the clip region,
// so the final fill does not cover it.
void ButtonToolbar::Paint(HDC dc, const RECT& paint) {
  ToolbarItem* previous = nullptr;
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW), light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
  for (int i = 0; i < itemCount; ++i) {
    ToolbarItem* item = items[i];
    if (!OnCurrentPage(item)) continue;
    RECT r = item->rect, scratch;
    bool separated = false;
    if (previous && previous->definition.group != item->definition.group) {
      RECT sep = {};
      const RECT& p = previous->rect;
      // A two-pixel line, dark then light, sits in the gap between groups: with the previous item
      // ending at 51 and this one starting at 61, it covers 55 and 56. Items not in one row or
      // column get none.
      if (p.top == r.top && p.right < r.left)
        sep = {r.left - 6, p.top, r.left - 4, p.bottom};
      else if (p.left == r.left && p.bottom < r.top)
        sep = {p.left, r.top - 6, p.right, r.top - 4};
      if (!IsRectEmpty(&sep)) {
        separated = true;
        if (IntersectRect(&scratch, &sep, &paint)) {
          FillRect(dc, &sep, shadow);
          RECT second = sep;
          if (sep.right - sep.left < sep.bottom - sep.top)
            second.left++;
          else
            second.top++;
          FillRect(dc, &second, light);
          ExcludeClipRect(dc, sep.left, sep.top, sep.right, sep.bottom);
        }
      }
    }
    if (IntersectRect(&scratch, &r, &paint)) {
      bool shift = (flags & TBF_FLOATING) && !IsPage() && previous && !separated;
      RECT saved = item->rect;
      if (shift) {
        if (position == 2)
          item->rect.top++;
        else
          item->rect.left++;
      }
      item->Draw(dc);
      // The shift is for drawing alone; hit tests and tooltips use the stored rectangle.
      item->rect = saved;
      ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    previous = item;
  }
  RECT client = {};
  if (window) GetClientRect(window, &client);
  if ((flags & TBF_FLOATING) || IsPage())
    DrawEdge(dc, &client, 0, BF_MIDDLE);
  else
    DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT | BF_MIDDLE);
}

// ---- the tab group ----

TabGroupToolbar::TabGroupToolbar(DeskBar* bar, LONG toolbarId, LPCSTR text, DWORD given, LONG parent)
    : Toolbar(bar, toolbarId, text, given) {
  // With this flag ChooseDragFrame offers the group no place at the left or right.
  flags |= TBF_HORZONLY;
  if (parent >= 0 && FindToolbar(bar, parent)) parentId = parent;
  pageDock = new (std::nothrow) TabDockArea(bar, floatX, floatY);
}

TabGroupToolbar::~TabGroupToolbar() {
  delete pageDock;
  pageDock = nullptr;
}

// Returns null on success and failure alike, because the group creates no toolbar window here, so
// callers cannot take null as an error.
HWND TabGroupToolbar::CreateBarWindow(int x, int y) {
  if (dockArea) {
    dockArea->Release(this);
    dockArea = nullptr;
  }
  if (parentId >= 0) {
    Toolbar* p = FindToolbar(deskBar, parentId);
    if (!p) return nullptr;
    // The child dock is made on first need and belongs to the parent toolbar, whose destructor
    // deletes it.
    if (!p->childDock) p->childDock = new (std::nothrow) PageDockArea(deskBar, p->id, 3);
    dockArea = p->childDock;
  } else if (flags & TBF_FLOATING) {
    dockArea = new (std::nothrow) FloatFrameDockArea(deskBar);
  } else if (IsHorizontalPosition(position)) {
    dockArea = position == 6 ? deskBar->bottomDock : deskBar->topDock;
  } else {
    dockArea = position == 7 ? deskBar->rightDock : deskBar->leftDock;
  }
  if (!dockArea) return nullptr;
  SIZE size;
  GetSize(position, flags, &size, true);
  POINT at = {x, y};
  dockArea->Attach(this, &at, size.cx, size.cy);
  return nullptr;
}

// Takes the largest width and height of the pages, since they share one area. The width then grows
// to take in the tabs and is cut last to the room in the dock, so the dock's limit wins.
void TabGroupToolbar::GetSize(LONG pos, DWORD sizeFlags, SIZE* size, bool apply) {
  int w = 0, h = 0;
  if (pageDock)
    for (DockNode* n = pageDock->head; n; n = n->next) {
      SIZE s;
      n->toolbar->GetSize(pos, n->toolbar->flags, &s, apply);
      if (s.cx > w) w = s.cx;
      if (s.cy > h) h = s.cy;
    }
  if (sizeFlags & TBF_FLOATING) {
    if (pos == 2 || pos == 7) h -= 4;
    if (pos == 4 || pos == 6) w -= 4;
    h += GetToolbarCaptionHeight() + 1;
    if (w < 2 * GetSystemMetrics(SM_CXSIZE)) w = 2 * GetSystemMetrics(SM_CXSIZE);
  }
  if (pageDock && pageDock->window) {
    int tabs = static_cast<int>(SendMessageA(pageDock->window, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < tabs; ++i) {
      RECT r;
      if (SendMessageA(pageDock->window, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) && r.right > w) w = r.right;
    }
  }
  if (dockArea) {
    SIZE room = dockArea->AvailableSize();
    if (room.cx > 0 && w > room.cx) w = room.cx;
  }
  if (h == 0) h = 52;
  *size = {w, h};
}

void TabGroupToolbar::ChangeDock(DWORD newFlags, LONG newPosition, POINT point) {
  // The pages are made again in a new page dock at the new place: the selected one is
  // remembered, and the pages are those the dock holds and every toolbar that names the group as
  // its parent (a group without a window has no tab strip for its pages to join).
  Toolbar* selectedPage = pageDock ? pageDock->GetSelectedTabPage() : nullptr;
  LONG selectedId = selectedPage ? selectedPage->id : -1;
  std::vector<Toolbar*> pages;
  if (pageDock)
    for (DockNode* n = pageDock->head; n; n = n->next) pages.push_back(n->toolbar);
  for (int i = 0; i < deskBar->toolbarCount; ++i) {
    Toolbar* t = deskBar->toolbars[i];
    if (t && t != this && t->parentId == id && std::find(pages.begin(), pages.end(), t) == pages.end())
      pages.push_back(t);
  }
  rebuilding = 1;
  if (newFlags & TBF_FLOATING)
    flags |= TBF_FLOATING;
  else
    flags &= ~TBF_FLOATING;
  position = newPosition;
  // The old dock must outlive the loops below, because a page may still point at it and release
  // itself from it.
  TabDockArea* old = pageDock;
  pageDock = new (std::nothrow) TabDockArea(deskBar, point.x, point.y);
  for (Toolbar* page : pages) page->DestroyWindowForRebuild();
  if (dockArea) {
    dockArea->Release(this);
    dockArea = nullptr;
  }
  // Each page released from the old dock and attached to the new one, which places the group
  // itself at the new place.
  for (Toolbar* page : pages) page->ChangeDock(0, page->position, POINT{-1, -1});
  // Each page selects itself as it is made, so the earlier selection is put back after the last
  // one.
  if (pageDock && selectedId >= 0) pageDock->SelectTabPageById(selectedId);
  for (Toolbar* page : pages)
    if (page->dockArea == old) page->dockArea = nullptr;
  delete old;
  rebuilding = 0;
}

void TabGroupToolbar::MoveTo(int x, int y) {
  // The window to move is the frame around the group; a docked group stays where it is.
  if ((flags & TBF_FLOATING) && dockArea && dockArea->window)
    SetWindowPos(dockArea->window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace coresvc::desk
