// The customisation sheet (a property sheet: the toolbar pages that the application adds,
// then the commands page, from whose list commands are dragged onto the toolbars), and the
// toolbar list dialog.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tlvui_internal.h"
#include "win32/commctrl.h"

using namespace tlvui;

namespace {

constexpr WORD kFirstCheck = 1000;
constexpr WORD kCommandList = 1100;
constexpr int kMaxListed = 24;
const char kListProcProp[] = "TlvCommandListProc";
const char kListStateProp[] = "TlvCommandListState";

CFrameWnd* OwnerFrame(CWnd* owner) {
  if (!owner) return nullptr;
  if (owner->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(owner);
  return owner->GetParentFrame();
}

std::vector<WTolvoToolBar*> FrameBars(CFrameWnd* frame) {
  std::vector<WTolvoToolBar*> bars;
  for (WTolvoToolBar* bar : Set().bars)
    if (bar->GetFrame() == frame && !bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) bars.push_back(bar);
  if (bars.size() > static_cast<size_t>(kMaxListed)) bars.resize(kMaxListed);
  return bars;
}

struct SheetState {
  CFrameWnd* frame;
  std::vector<WTolvoToolBar*> bars;
};

// One check box per toolbar: checked while it is shown; a click shows or hides it at once.
void FillChecks(HWND page, const SheetState& state) {
  for (size_t i = 0; i < state.bars.size(); ++i)
    ::CheckDlgButton(page, kFirstCheck + static_cast<int>(i), state.bars[i]->IsBarVisible() ? 1 : 0);
}

bool ToggleFromCheck(HWND page, WORD id, const SheetState& state) {
  if (id < kFirstCheck || id >= kFirstCheck + state.bars.size()) return false;
  WTolvoToolBar* bar = state.bars[id - kFirstCheck];
  // A bar deleted while the dialog is open is not touched.
  if (std::find(Set().bars.begin(), Set().bars.end(), bar) == Set().bars.end()) return true;
  bar->ShowBar(::IsDlgButtonChecked(page, id) ? TRUE : FALSE);
  return true;
}

void AddChecks(WDialogTemplate& dialog, const SheetState& state, int top) {
  for (size_t i = 0; i < state.bars.size(); ++i) {
    dialog.AddItem(0x0080, state.bars[i]->GetName(), BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE | WS_CHILD, 12,
                   top + static_cast<int>(i) * 12, 176, 10, static_cast<WORD>(kFirstCheck + i));
  }
}

INT_PTR CALLBACK ToolbarsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<SheetState*>(::GetWindowLongPtrA(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<SheetState*>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
      ::SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      FillChecks(page, *state);
      return TRUE;
    case WM_NOTIFY:
      if (state && reinterpret_cast<NMHDR*>(lParam)->code == PSN_SETACTIVE) FillChecks(page, *state);
      return FALSE;
    case WM_COMMAND: return state && ToggleFromCheck(page, LOWORD(wParam), *state) ? TRUE : FALSE;
    default: return FALSE;
  }
}

// The commands page: every command of the item table, by its button text.
struct ListDrag {
  CFrameWnd* frame = nullptr;
  int index = -1;  // the entry taken
  POINT start{};
  bool moving = false;  // moved far enough to be a drag
};

LRESULT CALLBACK CommandListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(::GetPropA(list, kListProcProp));
  auto* drag = static_cast<ListDrag*>(::GetPropA(list, kListStateProp));
  if (!old) return ::DefWindowProcA(list, message, wParam, lParam);
  POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_LBUTTONDOWN: {
      LRESULT result = ::CallWindowProcA(old, list, message, wParam, lParam);
      if (drag) {
        LRESULT hit = ::SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam);
        drag->index = HIWORD(hit) ? -1 : static_cast<int>(LOWORD(hit));
        drag->start = pt;
        drag->moving = false;
        if (drag->index >= 0 && ::GetCapture() != list) ::SetCapture(list);
      }
      return result;
    }
    case WM_MOUSEMOVE:
      if (drag && drag->index >= 0 && (wParam & MK_LBUTTON)) {
        if (std::abs(pt.x - drag->start.x) > 3 || std::abs(pt.y - drag->start.y) > 3) drag->moving = true;
        if (drag->moving) return 0;  // the list does not follow the mouse while dragging
      }
      break;
    case WM_LBUTTONUP: {
      ListDrag taken = drag ? *drag : ListDrag{};
      if (drag) {
        drag->index = -1;
        drag->moving = false;
      }
      LRESULT result = ::CallWindowProcA(old, list, message, wParam, lParam);
      if (::GetCapture() == list) ::ReleaseCapture();
      if (taken.index >= 0 && taken.moving) {
        POINT screen = pt;
        ::ClientToScreen(list, &screen);
        UINT command = static_cast<UINT>(::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(taken.index), 0));
        DropCommand(taken.frame, command, screen);
      }
      return result;
    }
    case WM_CAPTURECHANGED:
      if (drag && reinterpret_cast<HWND>(lParam) != list) {
        drag->index = -1;
        drag->moving = false;
      }
      break;
    case WM_NCDESTROY:
      ::RemovePropA(list, kListProcProp);
      ::RemovePropA(list, kListStateProp);
      ::SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      delete drag;
      return ::CallWindowProcA(old, list, message, wParam, lParam);
    default: break;
  }
  return ::CallWindowProcA(old, list, message, wParam, lParam);
}

void FillCommands(HWND list) {
  ToolBarSet& s = Set();
  std::vector<UINT> seen;
  std::vector<CString> names;
  for (int i = 0; i < s.itemCount; ++i) {
    const ItemData& row = s.items[i];
    if (row.nCommandId == 0 || !row.pfnConstruct) continue;
    if (std::find(seen.begin(), seen.end(), row.nCommandId) != seen.end()) continue;  // listed once
    seen.push_back(row.nCommandId);
    CString text;
    WCmdStringParser* parser = TLVUIGetParser();
    if (!parser->GetButtonText(row.nCommandId, text) || text.IsEmpty())
      parser->GetToolTipText(row.nCommandId, text, CSP_STRIPMNEMONIC);
    // The button text is shown as a menu shows it: without its mnemonic marks.
    CString shown;
    for (int k = 0; k < text.GetLength(); ++k) {
      if (text[k] == '&' && k + 1 < text.GetLength()) ++k;
      shown += text[k];
    }
    text = shown;
    // A user picks a command by its name: an item without one (a status pane, a command whose
    // texts are missing) is not offered, and commands that share a name are offered once.
    if (text.IsEmpty() || std::find(names.begin(), names.end(), text) != names.end()) continue;
    names.push_back(text);
    LRESULT index = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
    if (index >= 0) ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), row.nCommandId);
  }
}

INT_PTR CALLBACK CommandsPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* state = reinterpret_cast<SheetState*>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
  ::SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  HWND list = ::GetDlgItem(page, kCommandList);
  if (!list) return TRUE;
  FillCommands(list);
  auto* drag = new ListDrag;
  drag->frame = state->frame;
  ::SetPropA(list, kListStateProp, drag);
  ::SetPropA(
      list, kListProcProp,
      reinterpret_cast<HANDLE>(::SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CommandListProc))));
  return TRUE;
}

constexpr DWORD kPageStyle = DS_CONTROL | WS_CHILD | DS_SETFONT;
constexpr int kPageWidth = 212, kPageHeight = 180;

}  // namespace

namespace tlvui {

WTolvoToolBar* BarAtScreenPoint(CFrameWnd* frame, POINT screen) {
  // By the bars' own rectangles: a bar of a frame that a modal dialog disabled still takes
  // what is dropped on it.
  // Floating bars lie above the docked ones: they are looked at first.
  std::vector<WTolvoToolBar*> bars = Set().bars;
  for (bool floating : {true, false}) {
    for (WTolvoToolBar* bar : bars) {
      if ((frame && bar->GetFrame() != frame) || bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) continue;
      if (!bar->m_hWnd || !::IsWindowVisible(bar->m_hWnd) || (bar->IsFloating() != floating)) continue;
      RECT r;
      ::GetWindowRect(bar->m_hWnd, &r);
      if (::PtInRect(&r, screen)) return bar;
    }
  }
  return nullptr;
}

int DropPosition(WTolvoToolBar* bar, POINT screen) {
  POINT at = screen;
  ::ScreenToClient(bar->m_hWnd, &at);
  for (int i = 0; i < bar->GetItemCount(); ++i) {
    const RECT& r = bar->GetItem(i)->GetItemRect();
    if (bar->IsVertical() ? at.y < (r.top + r.bottom) / 2 : at.x < (r.left + r.right) / 2) return i;
  }
  return bar->GetItemCount();
}

BOOL DropCommand(CFrameWnd* frame, UINT command, POINT screen) {
  WTolvoToolBar* bar = BarAtScreenPoint(frame, screen);
  if (!bar) return FALSE;
  int index = bar->InsertItem(command, DropPosition(bar, screen));
  if (index < 0) return FALSE;
  UINT id = command;
  WCZNButton added{bar->GetId(), index, &id, bar->GetItem(index)};
  Notify(bar->GetFrame(), CZN_BUTTONADDED, &added);
  return TRUE;
}

}  // namespace tlvui

WCustomizeSheet::WCustomizeSheet(LPCSTR title, CWnd* owner, int startPage)
    : m_strTitle(title ? title : ""), m_pOwner(owner), m_nStartPage(startPage) {}

WCustomizeSheet::~WCustomizeSheet() = default;

void WCustomizeSheet::AddPage(WToolPage* page) {
  if (page) m_pages.Add(page);
}

INT_PTR WCustomizeSheet::DoModal() {
  CFrameWnd* frame = OwnerFrame(m_pOwner);
  if (!frame || !frame->m_hWnd || m_pages.GetSize() == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  SheetState state{frame, FrameBars(frame)};
  // The toolbar page (one per page added), then the commands page.
  WDialogTemplate toolbars("Toolbars", kPageStyle, 0, 0, kPageWidth, kPageHeight);
  toolbars.AddItem(0x0082, "Toolbars:", WS_CHILD | WS_VISIBLE, 8, 8, 120, 10, 0xFFFF);
  AddChecks(toolbars, state, 22);
  WDialogTemplate commands("Commands", kPageStyle, 0, 0, kPageWidth, kPageHeight);
  commands.AddItem(0x0082, "Drag a command onto a toolbar:", WS_CHILD | WS_VISIBLE, 8, 8, 196, 10, 0xFFFF);
  commands.AddItem(0x0083, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 8, 22, 196,
                   150, kCommandList);
  std::vector<PROPSHEETPAGEA> pages;
  for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    page.hInstance = AfxGetInstanceHandle();
    page.pResource = reinterpret_cast<LPCDLGTEMPLATE>(toolbars.Get());
    page.pszTitle = "Toolbars";
    page.pfnDlgProc = ToolbarsPageProc;
    page.lParam = reinterpret_cast<LPARAM>(&state);
    pages.push_back(page);
  }
  PROPSHEETPAGEA list{};
  list.dwSize = sizeof list;
  list.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
  list.hInstance = AfxGetInstanceHandle();
  list.pResource = reinterpret_cast<LPCDLGTEMPLATE>(commands.Get());
  list.pszTitle = "Commands";
  list.pfnDlgProc = CommandsPageProc;
  list.lParam = reinterpret_cast<LPARAM>(&state);
  pages.push_back(list);

  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = frame->m_hWnd;
  header.hInstance = AfxGetInstanceHandle();
  header.pszCaption = m_strTitle;
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = static_cast<UINT>(std::clamp(m_nStartPage, 0, static_cast<int>(pages.size()) - 1));
  header.ppsp = pages.data();

  WCustomizeMgr* manager = TLVUIGetCustomizeMgr();
  if (manager) manager->SetCustomizing(TRUE);
  WTolvoToolBar::CancelToolTips();
  Notify(frame, CZN_BEGINCUSTOMIZE, nullptr);
  INT_PTR result = ::PropertySheetA(&header);
  m_hWnd = nullptr;
  if (manager && TLVUIGetCustomizeMgr() == manager) manager->SetCustomizing(FALSE);
  Notify(frame, CZN_ENDCUSTOMIZE, nullptr);
  // The sheet's own answer: 1 closed with OK, 0 cancelled.
  return result > 0 ? IDOK : (result == 0 ? IDCANCEL : -1);
}

// ---------------------------------------------------------------------------------------
namespace {

struct ListState {
  SheetState sheet;
  UINT lastChanged = 0;
};

INT_PTR CALLBACK ToolBarListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<ListState*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      FillChecks(dialog, reinterpret_cast<ListState*>(lParam)->sheet);
      return TRUE;
    case WM_COMMAND: {
      WORD id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        ::EndDialog(dialog, id);
        return TRUE;
      }
      if (state && ToggleFromCheck(dialog, id, state->sheet)) {
        state->lastChanged = state->sheet.bars[id - kFirstCheck]->GetId();
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE: ::EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

UINT TLVUIToolBarListDialog(CWnd* owner) {
  CFrameWnd* frame = OwnerFrame(owner);
  if (!frame || !frame->m_hWnd) return 0;
  ListState state{{frame, FrameBars(frame)}, 0};
  if (state.sheet.bars.empty()) return 0;
  int rows = static_cast<int>(state.sheet.bars.size());
  int height = 36 + rows * 12 + 24;
  WDialogTemplate dialog("Toolbars", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, height);
  dialog.AddItem(0x0082, "Show the toolbars:", WS_CHILD | WS_VISIBLE, 8, 8, 120, 10, 0xFFFF);
  AddChecks(dialog, state.sheet, 22);
  dialog.AddItem(0x0080, "Close", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 142, height - 20, 50, 14,
                 IDOK);
  ::DialogBoxIndirectParamA(AfxGetInstanceHandle(), dialog.Get(), frame->m_hWnd, ToolBarListProc,
                            reinterpret_cast<LPARAM>(&state));
  return state.lastChanged;
}
