// The in-place label editor of the tree and list views: the start of an edit, its placement
// and the parent's say in it, Enter, Esc and focus loss, and the end that keeps the text;
// and what both do alike: the drag image of an item, the drag threshold,
// the sideways scroll steps.
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "comctl_internal.h"

namespace vrcomctl {
namespace {

constexpr int kEditId = 1;
constexpr int kHorizontalLine = 8;  // pixels a line step scrolls sideways

WNDPROC editBase = nullptr;  // the edit class's own procedure, under the label editor's

// The editor finds its owner's record through a property of the edit control: GWLP_USERDATA
// belongs to whoever subclasses the editor.
constexpr const char* kLookupProperty = "VrLabelEditorLookup";

}  // namespace

// Enter commits, Esc cancels; the keys are the editor's own, not the dialog's.
LRESULT CALLBACK LabelEditor::EditLabelProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        HWND window = GetParent(edit);
        auto lookup = reinterpret_cast<LabelEditorOf>(GetPropA(edit, kLookupProperty));
        LabelEditor* editor = window && lookup ? lookup(window) : nullptr;
        if (editor && editor->edit == edit) editor->EndLabelEdit(window, wParam == VK_ESCAPE);
        return 0;
      }
      break;
    case WM_NCDESTROY: RemovePropA(edit, kLookupProperty); break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == 0x1B) return 0;
      break;
  }
  return editBase ? CallWindowProcA(editBase, edit, message, wParam, lParam)
                  : DefWindowProcA(edit, message, wParam, lParam);
}

// Ends the edit: the parent decides with the end notice (TRUE keeps the new text; a
// cancelled edit offers no text).
bool LabelEditor::EndLabelEdit(HWND window, bool cancel) {
  if (!edit || ending_) return false;
  // Whoever is told may destroy the owner, and this editor with it: from then on only the
  // lookup, copied here, may be used to ask.
  LabelEditorOf lookup = lookup_;
  auto alive = [&] { return lookup(window) == this; };
  ending_ = true;
  HWND control = edit;
  KillTimer(window, editTimer_);
  int length = std::max(GetWindowTextLengthA(control), 0);
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(control, text.data(), length + 1);
  if (GetFocus() == control) SetFocus(window);
  if (!alive()) return true;
  ShowWindow(control, SW_HIDE);
  LPARAM item = EditedItem();
  bool accepted = false;
  if (LabelItemValid(item)) {
    accepted =
        NotifyLabel(window, LabelNotice::End, item, cancel ? nullptr : text.data(), cancel ? 0 : length + 1) != 0;
    if (!alive()) return true;  // the parent destroyed the owner
    item = EditedItem();        // the parent may have moved it
  }
  if (accepted && !cancel && LabelItemValid(item) && !StoreLabel(window, item, text.data(), length + 1)) return true;
  edit = nullptr;
  SetEditedItem(NoLabelItem());
  ending_ = false;
  if (IsWindow(control)) DestroyWindow(control);
  LabelChanged(window);
  return true;
}

// Starts editing an item's label: the edit control is made where the owner places it, and
// the parent may refuse with the begin notice (it can reach the edit control then).
HWND LabelEditor::StartLabelEdit(HWND window, LPARAM item) {
  LabelEditorOf lookup = lookup_;  // as in EndLabelEdit: the owner may go while it is asked
  auto alive = [&] { return lookup(window) == this; };
  if (!alive()) return nullptr;
  if (edit) EndLabelEdit(window, false);
  if (!alive() || !LabelItemValid(item) || edit) return nullptr;
  if (!MayEditLabels(window)) return nullptr;
  KillTimer(window, editTimer_);
  ForgetClickEdit();
  if (GetFocus() != window) SetFocus(window);
  if (!alive() || !LabelItemValid(item)) return nullptr;
  std::string text;
  RECT place{};
  bool placed = PlaceLabelEdit(window, item, text, place);
  if (!alive() || !placed || !LabelItemValid(item) || edit) return nullptr;
  HWND control = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, place.left,
                                 place.top, place.right - place.left, place.bottom - place.top, window,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), nullptr, nullptr);
  if (!control) return nullptr;
  if (!alive() || edit) {
    DestroyWindow(control);
    return nullptr;
  }
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(LabelFont())), FALSE);
  auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC));
  if (!editBase) editBase = base;
  SetPropA(control, kLookupProperty, reinterpret_cast<HANDLE>(lookup_));
  SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditLabelProc));
  edit = control;
  SetEditedItem(item);
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  bool refused = NotifyLabel(window, LabelNotice::Begin, item, copy.data(), static_cast<int>(copy.size())) != 0;
  if (!alive()) return nullptr;
  if (refused || edit != control || !LabelItemValid(EditedItem())) {
    if (edit == control) {
      DropLabelEdit();
    }
    return nullptr;
  }
  SendMessageA(control, EM_SETSEL, 0, -1);
  ShowWindow(control, SW_SHOW);
  SetFocus(control);
  return control;
}

void LabelEditor::DropLabelEdit() {
  if (!edit) return;
  HWND control = edit;
  edit = nullptr;
  SetEditedItem(NoLabelItem());
  DestroyWindow(control);
}

void LabelEditor::LabelCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == EN_KILLFOCUS && edit && reinterpret_cast<HWND>(lParam) == edit) EndLabelEdit(window, false);
}

HIMAGELIST ItemDragImage(HIMAGELIST images, int image, int imageWidth, int height, HFONT font, const char* text) {
  int cx = 0, cy = 0;
  if (images) ImageList_GetIconSize(images, &cx, &cy);
  int width = imageWidth + TextWidth(font, text) + 4;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all = {0, 0, width, height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  if (images) ImageList_Draw(images, image, dc, 0, (height - cy) / 2, ILD_TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  RECT label = {imageWidth + 2, 0, width, height};
  DrawTextA(dc, text, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  HIMAGELIST list = ImageList_Create(width, height, ILC_MASK | ILC_COLOR32, 1, 1);
  if (list && ImageList_AddMasked(list, bitmap, GetSysColor(COLOR_WINDOW)) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  DeleteObject(bitmap);
  return list;
}

bool HorizontalScrollTarget(HWND window, WPARAM wParam, int current, int& x) {
  RECT client;
  GetClientRect(window, &client);
  x = current;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: x -= kHorizontalLine; break;
    case SB_LINERIGHT: x += kHorizontalLine; break;
    case SB_PAGELEFT: x -= std::max<int>(client.right, 1); break;
    case SB_PAGERIGHT: x += std::max<int>(client.right, 1); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = HIWORD(wParam); break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = 0x7FFF; break;
    default: return false;
  }
  return true;
}

bool PastDragThreshold(POINT from, LPARAM lParam) {
  POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  return std::abs(at.x - from.x) > GetSystemMetrics(SM_CXDRAG) || std::abs(at.y - from.y) > GetSystemMetrics(SM_CYDRAG);
}

}  // namespace vrcomctl
