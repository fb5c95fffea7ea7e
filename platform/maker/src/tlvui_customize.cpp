// The customisation sheet with its toolbar page, and the toolbar list.
#include <vector>

#include "tlvui_internal.h"

using namespace tlvui;

namespace {

// Shows and hides the toolbars of one frame, either from a modal sheet of check boxes or from a
// pop-up menu. Both take a list of the bars from FrameBars, and the position in that list ties a
// control to its bar: check boxes count from kFirstCheck, menu items from 1. DoModal builds the
// dialog in memory and hands its SheetState to SheetProc as the init parameter. A click takes
// effect at once, so closing the sheet has nothing left to apply.
constexpr WORD kFirstCheck = 1000;
constexpr int kMaxListed = 24;

struct SheetState {
  CFrameWnd* frame;
  std::vector<WTolvoToolBar*> bars;
};

CFrameWnd* OwnerFrame(CWnd* owner) {
  if (!owner) return nullptr;
  if (owner->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(owner);
  return owner->GetParentFrame();
}

std::vector<WTolvoToolBar*> FrameBars(CFrameWnd* frame) {
  std::vector<WTolvoToolBar*> bars;
  for (WTolvoToolBar* bar : Set().bars)
    if (bar->GetFrame() == frame && !bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) bars.push_back(bar);
  // The limit bounds both the ids (1000 to 1023) and the sheet, whose height is at most 36 + 24 *
  // 12 + 24 = 348 dialog units.
  if (bars.size() > static_cast<size_t>(kMaxListed)) bars.resize(kMaxListed);
  return bars;
}

INT_PTR CALLBACK SheetProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it; messages can arrive before that, so the command branch
  // tests it.
  auto* state = reinterpret_cast<SheetState*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      state = reinterpret_cast<SheetState*>(lParam);
      for (size_t i = 0; i < state->bars.size(); ++i)
        ::CheckDlgButton(dialog, kFirstCheck + static_cast<int>(i), state->bars[i]->IsBarVisible() ? 1 : 0);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        ::EndDialog(dialog, id);
        return TRUE;
      }
      if (state && id >= kFirstCheck && id < kFirstCheck + state->bars.size()) {
        WTolvoToolBar* bar = state->bars[id - kFirstCheck];
        // An automatic check box has already changed its mark when the command arrives, so the
        // state read here is the new one.
        bar->ShowBar(::IsDlgButtonChecked(dialog, id) ? TRUE : FALSE);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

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
  // The state can live on the stack because the modal call below returns only after the dialog has
  // ended.
  SheetState state{frame, FrameBars(frame)};
  // The toolbar page: one check box per toolbar, shown or hidden at once.
  int rows = static_cast<int>(state.bars.size());
  int height = 36 + rows * 12 + 24;
  WDialogTemplate dialog(m_strTitle, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200,
                         height);
  dialog.AddItem(0x0082, "Toolbars:", 0, 8, 8, 120, 10, 0xFFFF);
  for (int i = 0; i < rows; ++i) {
    // The third bar (i = 2) gets its box at y = 22 + 24 = 46 with id 1002.
    dialog.AddItem(0x0080, state.bars[static_cast<size_t>(i)]->GetName(), BS_AUTOCHECKBOX | WS_TABSTOP, 12,
                   22 + i * 12, 176, 10, static_cast<WORD>(kFirstCheck + i));
  }
  dialog.AddItem(0x0080, "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 142, height - 20, 50, 14, IDOK);
  WCustomizeMgr* manager = TLVUIGetCustomizeMgr();
  if (manager) manager->SetCustomizing(TRUE);
  Notify(frame, CZN_BEGINCUSTOMIZE, nullptr);
  INT_PTR result = ::DialogBoxIndirectParamA(AfxGetInstanceHandle(), dialog.Get(), frame->m_hWnd, SheetProc,
                                             reinterpret_cast<LPARAM>(&state));
  m_hWnd = nullptr;
  // The dialog ran its own message loop, during which the manager may have gone or been replaced,
  // so the old pointer is used only if it is still the current one.
  if (manager && TLVUIGetCustomizeMgr() == manager) manager->SetCustomizing(FALSE);
  Notify(frame, CZN_ENDCUSTOMIZE, nullptr);
  (void)m_nStartPage;
  return result;
}

UINT TLVUIToolBarListDialog(CWnd* owner) {
  CFrameWnd* frame = OwnerFrame(owner);
  if (!frame || !frame->m_hWnd) return 0;
  std::vector<WTolvoToolBar*> bars = FrameBars(frame);
  if (bars.empty()) return 0;
  HMENU menu = ::CreatePopupMenu();
  for (size_t i = 0; i < bars.size(); ++i)
    ::AppendMenuA(menu, MF_STRING | (bars[i]->IsBarVisible() ? MF_CHECKED : 0), 1 + i, bars[i]->GetName());
  POINT at;
  ::GetCursorPos(&at);
  UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, frame->m_hWnd, nullptr));
  ::DestroyMenu(menu);
  // TPM_RETURNCMD gives 0 when the menu is dismissed, which is why the items are numbered from 1.
  if (!chosen || chosen > bars.size()) return 0;
  WTolvoToolBar* bar = bars[chosen - 1];
  bar->ShowBar(!bar->IsBarVisible());
  return bar->GetId();
}
