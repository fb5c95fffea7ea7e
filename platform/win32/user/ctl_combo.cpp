// The combo box: an edit field (CBS_SIMPLE, CBS_DROPDOWN) or a selection field
// (CBS_DROPDOWNLIST) over a list box, which for the drop-down kinds is a popup
// (ComboLBox) shown below the field. The CB_* messages work the list and the field; the
// CBN_* notifications go to the parent.
#include <algorithm>
#include <string>
#include <vector>
#include "ctl_common.h"
#include "dialog_internal.h"
#include "ctl_combo.h"
#include "ctl_edit.h"
#include "ctl_listbox.h"
#include "ctl_paint.h"

namespace vrctl {
namespace {

// ComboCommand picks out the list's notifications by this ID; the edit field is told apart by its
// window handle instead.
constexpr int kListId = 1000;
constexpr int kEditId = 1001;

// The low two bits are one number, not flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST
// 3. Compare the whole value, since 3 contains the bits of both other kinds.
DWORD Kind(const ComboState& c) { return c.style & 3; }

void NotifyCombo(HWND window, int code) { Notify(window, code); }

// CB_ERR and LB_ERR are both -1, so a caller can test for either, whether the list refused the
// request or there is no list (before ComboCreate makes it and after WM_DESTROY clears it).
LRESULT ToList(const ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  return c.list != nullptr ? SendMessageA(c.list, message, wParam, lParam) : CB_ERR;
}

std::string ItemText(const ComboState& c, int index) {
  LRESULT length = ToList(c, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR || length < 0) return std::string();
  // One byte is for the terminator. The rest is room for LB_GETTEXT on a list without strings,
  // which writes the item's pointer-sized data instead of text.
  std::vector<char> buffer(static_cast<size_t>(length) + 1 + sizeof(ULONG_PTR));
  ToList(c, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data());
}

// An owner-drawn list without CBS_HASSTRINGS holds only item data, so there is no text to put in
// the field. CBS_OWNERDRAWFIXED alone gives false; together with CBS_HASSTRINGS it gives true.
bool HasStrings(const ComboState& c) {
  return !(c.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (c.style & CBS_HASSTRINGS);
}

// The field shows the selected item: the edit gets its text, selected.
void SelectionToField(HWND window, ComboState& c) {
  // With nothing selected this is -1, and the edit is emptied below.
  int selected = static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0));
  if (c.edit != nullptr) {
    std::string text = selected >= 0 && HasStrings(c) ? ItemText(c, selected) : std::string();
    // Setting the text can make the edit send EN_UPDATE and EN_CHANGE back to ComboCommand before
    // the call returns. The flag keeps them from reaching the parent as if the user had typed, so
    // it has to surround the call exactly.
    c.quietEdit = true;
    SetWindowTextA(c.edit, text.c_str());
    c.quietEdit = false;
    SendMessageA(c.edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(window, nullptr, FALSE);
}

// Three pixels above and three below the line: an itemHeight of 16 gives a field of 22. Layout
// takes the same 6 off again for the edit, so the two must change together.
int FieldHeight(const ComboState& c) { return c.itemHeight + 6; }

// Worked example for a drop-down box 120 wide with a 17-pixel scroll bar width and itemHeight 16:
// the field is 22 high, the button spans x 101 to 118 and y 2 to 20, and the edit sits at 3,3 with
// a size of 97 by 16.
void Layout(HWND window, ComboState& c) {
  RECT client;
  GetClientRect(window, &client);
  int field = FieldHeight(c);
  int button = Kind(c) == CBS_SIMPLE ? 0 : GetSystemMetrics(SM_CXVSCROLL);
  c.buttonRect = RECT{client.right - button - 2, 2, client.right - 2, field - 2};
  if (c.edit != nullptr) {
    // The clamp keeps the width from going negative in a box narrower than its button and frame.
    MoveWindow(c.edit, 3, 3, std::max(0, static_cast<int>(client.right - button - 6)), field - 6, FALSE);
  }
  // Only the simple kind has its list inside the box, filling what is left under the field. The
  // popup of the other kinds is placed by PlaceDropList.
  if (Kind(c) == CBS_SIMPLE && c.list != nullptr) {
    MoveWindow(c.list, 0, field, client.right, std::max(0, static_cast<int>(client.bottom - field)), FALSE);
  }
}

// The drop-down kinds are as tall as their field (with whatever frame the window has).
void FitToField(HWND window, const ComboState& c) {
  // The simple kind keeps its height, because its list takes up part of it.
  if (Kind(c) == CBS_SIMPLE) return;
  RECT rect, client;
  GetWindowRect(window, &rect);
  GetClientRect(window, &client);
  // The frame is what the window has beyond its client area. A window 24 high with a client height
  // of 20 has a frame of 4, so with itemHeight 16 it becomes 22 + 4 = 26 high.
  int frame = static_cast<int>((rect.bottom - rect.top) - (client.bottom - client.top));
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, FieldHeight(c) + std::max(frame, 0),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The list is a popup and is positioned in screen coordinates, hence the window rectangle and not
// the client one. The caller must have made sure that the list exists.
void PlaceDropList(HWND window, ComboState& c) {
  RECT rect;
  GetWindowRect(window, &rect);
  int width = std::max(static_cast<int>(rect.right - rect.left), c.droppedWidth);
  // dropHeight covers field and list together, so the field's part comes off, but at least one
  // item stays visible. With itemHeight 16, a dropHeight of 100 gives 78, while 20 would give -2
  // and is raised to 18.
  int height = std::max(c.dropHeight - FieldHeight(c), c.itemHeight + 2);
  SetWindowPos(c.list, HWND_TOP, rect.left, rect.bottom, width, height, SWP_NOACTIVATE);
}

void Drop(HWND window, ComboState& c) {
  // An open list is left as it is, so asking twice sends only one CBN_DROPDOWN.
  if (Kind(c) == CBS_SIMPLE || c.dropped || c.list == nullptr) return;
  // The parent is told before the list is measured and shown, so it can still fill the list or
  // change its width in its handler.
  NotifyCombo(window, CBN_DROPDOWN);
  // The handler may have destroyed the box, and WM_NCDESTROY deletes the state that c refers to.
  // Nothing may touch c before this check.
  if (!IsWindow(window)) return;
  c.selectionAtDrop = static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0));
  PlaceDropList(window, c);
  c.dropped = true;
  // Shown without being activated, so the focus stays where it is; losing it would close the list
  // again.
  ShowWindow(c.list, SW_SHOWNA);
  InvalidateRect(window, nullptr, FALSE);
}

// endCode is CBN_SELENDOK, CBN_SELENDCANCEL, or 0 to send neither. The parent hears endCode while
// the list is still visible and CBN_CLOSEUP once it is hidden.
void CloseUp(HWND window, ComboState& c, int endCode) {
  if (!c.dropped) return;
  // Cleared before the parent is told: a handler that closes the list again or moves the focus
  // then finds it closed, and no notification is sent twice.
  c.dropped = false;
  if (endCode != 0) NotifyCombo(window, endCode);
  if (!IsWindow(window)) return;
  ShowWindow(c.list, SW_HIDE);
  InvalidateRect(window, nullptr, FALSE);
  NotifyCombo(window, CBN_CLOSEUP);
}

// The selection moves by the keys while the list is closed.
void Step(HWND window, ComboState& c, int delta, bool toEnd) {
  int count = static_cast<int>(ToList(c, LB_GETCOUNT, 0, 0));
  // Covers both an empty list and the CB_ERR of a missing one.
  if (count <= 0) return;
  int current = static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0));
  int next;
  if (toEnd) {
    // Here only the sign of delta counts: negative goes to the first item, otherwise to the last.
    next = delta < 0 ? 0 : count - 1;
  } else if (current < 0) {
    // With nothing selected, either direction starts at the first item.
    next = 0;
  } else {
    // Held inside the list: with 10 items, a step of 5 from item 8 stops at 9, and a step of -5
    // from item 2 stops at 0.
    next = std::max(0, std::min(count - 1, current + delta));
  }
  // At either end of the list nothing moves, and the parent gets no CBN_SELCHANGE.
  if (next == current) return;
  ToList(c, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
  // The field is updated before the parent is told, so a handler that reads the text gets the new
  // item's.
  SelectionToField(window, c);
  NotifyCombo(window, CBN_SELCHANGE);
}

// The keys the combo box takes, from itself or from its edit field. True when used.
bool ComboKey(HWND window, ComboState& c, UINT message, WPARAM key) {
  bool alt = message == WM_SYSKEYDOWN;
  // F4 and Alt with Up or Down toggle the list. With the extended interface a plain Down opens it
  // too, but once it is open Down must fall through to move the selection.
  if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP)) || (c.extendedUI && key == VK_DOWN && !c.dropped)) {
    if (Kind(c) == CBS_SIMPLE) return false;
    if (c.dropped) {
      CloseUp(window, c, CBN_SELENDOK);
    } else {
      Drop(window, c);
    }
    return true;
  }
  // Other Alt combinations are left to the default handling, such as menu keys.
  if (alt) return false;
  if (c.dropped) {
    switch (key) {
      case VK_RETURN: CloseUp(window, c, CBN_SELENDOK); return true;
      case VK_ESCAPE: CloseUp(window, c, CBN_SELENDCANCEL); return true;
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT:
      case VK_HOME:
      // The open list moves its own selection; the LBN_SELCHANGE it sends comes back through
      // ComboCommand, which updates the field.
      case VK_END: SendMessageA(c.list, WM_KEYDOWN, key, 0); return true;
      default: return false;
    }
  }
  switch (key) {
    // Counted as used even when Step has nowhere to go, so a plain Up on the first item does not
    // turn into a caret key in the edit.
    case VK_UP: Step(window, c, -1, false); return true;
    case VK_DOWN: Step(window, c, 1, false); return true;
    // A page is the number of items that fit in dropHeight: 100 / 16 gives 6. The inner max
    // prevents a division by zero, the outer one makes a page at least one item.
    case VK_PRIOR: Step(window, c, -std::max(1, c.dropHeight / std::max(1, c.itemHeight)), false); return true;
    case VK_NEXT: Step(window, c, std::max(1, c.dropHeight / std::max(1, c.itemHeight)), false); return true;
    case VK_HOME:
    case VK_END:
      if (c.edit != nullptr) return false;  // the edit's own caret keys
      Step(window, c, key == VK_HOME ? -1 : 1, true);
      return true;
    default: return false;
  }
}

// The edit field's procedure: the combo box sees its navigation keys first.
LRESULT CALLBACK ComboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(edit);
  // Without a combo state to be found, the field behaves as a plain edit.
  ComboState* c = combo != nullptr ? ComboOf(combo) : nullptr;
  if (c != nullptr) {
    switch (message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (ComboKey(combo, *c, message, wParam)) return 0;
        break;
      case WM_GETDLGCODE: {
        LRESULT code = EditProc(edit, message, wParam, lParam);
        // While the list is open, a dialog must hand over Return and Escape instead of using them
        // for its default and cancel buttons.
        if (c->dropped) code |= DLGC_WANTMESSAGE;
        return code;
      }
      case WM_CHAR:
        if (c->dropped && (wParam == '\r' || wParam == 27)) return 0;
        break;
      default: break;
    }
  }
  return EditProc(edit, message, wParam, lParam);
}

DWORD ListStyleOf(DWORD combo) {
  // LBS_NOTIFY is required: ComboCommand follows the selection through the LBN_* codes.
  DWORD style = LBS_COMBOBOX | LBS_NOTIFY | WS_VSCROLL;
  if (combo & CBS_SORT) style |= LBS_SORT;
  if (combo & CBS_OWNERDRAWFIXED) style |= LBS_OWNERDRAWFIXED;
  if (combo & CBS_OWNERDRAWVARIABLE) style |= LBS_OWNERDRAWVARIABLE;
  if (combo & CBS_HASSTRINGS) style |= LBS_HASSTRINGS;
  if (combo & CBS_DISABLENOSCROLL) style |= LBS_DISABLENOSCROLL;
  // The list keeps exactly the height that Layout or PlaceDropList gives it, instead of rounding
  // it to whole items.
  style |= LBS_NOINTEGRALHEIGHT;
  return style;
}

}  // namespace

// Null once WM_NCDESTROY has cleared the state, so callers have to check.
ComboState* ComboOf(HWND window) { return StateOf<ComboState>(window); }

// The longer messages of the control, one routine each.
static LRESULT ComboCreate(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
  const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
  DWORD listStyle = ListStyleOf(c.style);
  if (Kind(c) == CBS_SIMPLE) {
    c.list = CreateWindowExA(WS_EX_CLIENTEDGE, "ComboLBox", "", listStyle | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                             window, reinterpret_cast<HMENU>(kListId), instance, window);
  } else {
    c.list = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", listStyle | WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                             window, nullptr, instance, window);
    // For a popup the HMENU argument of CreateWindowExA means a menu, not a child ID, so the ID
    // that ComboCommand looks for is set afterwards.
    if (c.list != nullptr) SetWindowLongA(c.list, GWL_ID, kListId);
  }
  // Returning -1 from WM_CREATE makes the creation of the box fail; the destroy messages that
  // follow release the state.
  if (c.list == nullptr) return -1;
  // A drop-down list gets no edit. The null c.edit is what the rest of the code tests to tell that
  // it draws its own field and keeps the focus itself.
  if (Kind(c) != CBS_DROPDOWNLIST) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
    if (c.style & CBS_AUTOHSCROLL) editStyle |= ES_AUTOHSCROLL;
    if (c.style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (c.style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    c.edit = CreateWindowExA(
        0, "Edit", create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName) ? create->lpszName : "",
        editStyle, 0, 0, 0, 0, window, reinterpret_cast<HMENU>(kEditId), instance, nullptr);
    if (c.edit == nullptr) return -1;
    // The former procedure need not be saved, because ComboEditProc passes everything it does not
    // use straight to EditProc.
    SetWindowLongPtrA(c.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc));
  }
  // Only the fixed kind has one height for all items to ask for. With variable heights the field
  // keeps the line height set in WM_NCCREATE.
  if (c.style & CBS_OWNERDRAWFIXED) c.itemHeight = static_cast<int>(ToList(c, LB_GETITEMHEIGHT, 0, 0));
  // The drop-down kinds are as tall as their field; the template's height is the list's.
  if (Kind(c) != CBS_SIMPLE) {
    RECT rect;
    GetWindowRect(window, &rect);
    // The height being given up here was saved as dropHeight in WM_NCCREATE, so the list can still
    // use it.
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, FieldHeight(c),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Called directly because the simple kind was not resized above, and its list and edit were
  // created with no size.
  Layout(window, c);
  return 0;
}

static LRESULT ComboGetDlgCode(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  // lParam is null when the dialog asks in general and not about a particular message.
  if (c.dropped && msg != nullptr && msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
    code |= DLGC_WANTMESSAGE;
  return code;
}

static LRESULT ComboSetText(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  if (c.edit != nullptr) {
    c.quietEdit = true;
    LRESULT result = SendMessageA(c.edit, WM_SETTEXT, wParam, lParam);
    c.quietEdit = false;
    return result;
  }
  // A drop-down list shows only its items: the text selects the item it names.
  LRESULT found = ToList(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
  // When no item matches, found is -1, which clears the selection: the field goes blank and the
  // caller gets CB_ERR.
  ToList(c, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
  InvalidateRect(window, nullptr, FALSE);
  return found == LB_ERR ? CB_ERR : TRUE;
}

static LRESULT ComboGetText(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  if (c.edit != nullptr) return SendMessageA(c.edit, message, wParam, lParam);
  int selected = static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0));
  std::string text = selected >= 0 ? ItemText(c, selected) : std::string();
  if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
  char* buffer = reinterpret_cast<char*>(lParam);
  if (buffer == nullptr || wParam == 0) return 0;
  // wParam counts the terminator. Ten characters read into a buffer of 5 give 4 characters, a zero
  // at index 4 and a result of 4.
  size_t count = std::min<size_t>(text.size(), wParam - 1);
  std::copy(text.begin(), text.begin() + static_cast<long>(count), buffer);
  buffer[count] = 0;
  return static_cast<LRESULT>(count);
}

static LRESULT ComboResetContent(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  ToList(c, LB_RESETCONTENT, 0, 0);
  if (c.edit != nullptr) {
    c.quietEdit = true;
    SetWindowTextA(c.edit, "");
    c.quietEdit = false;
  }
  InvalidateRect(window, nullptr, FALSE);
  return CB_OKAY;
}

static LRESULT ComboSetItemHeight(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  // -1 means the field; other values are item indexes and go to the list.
  if (static_cast<int>(wParam) == -1) {
    // The field's height: a drop-down combo box takes the new height of its field.
    int height = static_cast<int>(lParam);
    if (height <= 0 || height > 0x7FFF) return CB_ERR;
    c.itemHeight = height;
    FitToField(window, c);
    // Needed besides FitToField, which leaves the simple kind alone and causes no WM_SIZE when the
    // height stays the same.
    Layout(window, c);
    InvalidateRect(window, nullptr, TRUE);
    return CB_OKAY;
  }
  return ToList(c, LB_SETITEMHEIGHT, wParam, lParam) == LB_ERR ? CB_ERR : CB_OKAY;
}

static LRESULT ComboCommand(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND from = reinterpret_cast<HWND>(lParam);
  int code = HIWORD(wParam);
  if (from != nullptr && from == c.edit) {
    switch (code) {
      case EN_CHANGE:
        if (!c.quietEdit) NotifyCombo(window, CBN_EDITCHANGE);
        break;
      case EN_UPDATE:
        if (!c.quietEdit) NotifyCombo(window, CBN_EDITUPDATE);
        break;
      case EN_SETFOCUS: NotifyCombo(window, CBN_SETFOCUS); break;
      case EN_KILLFOCUS:
        // The list closes first, so the parent hears CBN_SELENDCANCEL and CBN_CLOSEUP before
        // CBN_KILLFOCUS.
        if (c.dropped) CloseUp(window, c, CBN_SELENDCANCEL);
        NotifyCombo(window, CBN_KILLFOCUS);
        break;
      case EN_MAXTEXT: break;
      default: break;
    }
    return 0;
  }
  if (LOWORD(wParam) == kListId) {
    if (code == LBN_SELCHANGE) {
      SelectionToField(window, c);
      NotifyCombo(window, CBN_SELCHANGE);
    } else if (code == LBN_DBLCLK) {
      NotifyCombo(window, CBN_DBLCLK);
    } else if (code == kListButtonUp && c.dropped) {
      // Never reached by the simple kind, whose list is always visible but for which Drop never
      // sets dropped.
      CloseUp(window, c, CBN_SELENDOK);
    }
  }
  return 0;
}

static LRESULT ComboOwnerDraw(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list's owner-draw messages go to the combo box's parent in its name.
  HWND parent = GetParent(window);
  if (message == WM_DRAWITEM) {
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    draw->hwndItem = window;
  }
  if (message == WM_DELETEITEM) reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem = window;
  if (message == WM_COMPAREITEM) reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem = window;
  // The structure is passed on in place, so a height the parent writes for WM_MEASUREITEM reaches
  // the list, and the result of WM_COMPAREITEM goes back to it as well.
  return parent != nullptr ? SendMessageA(parent, message, static_cast<WPARAM>(IdOf(window)), lParam) : 0;
}

static LRESULT ComboSetFocus(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  vrdlg::ControlFocused(window);
  if (c.edit != nullptr) {
    // CBN_SETFOCUS is not sent here: the edit's EN_SETFOCUS brings it through ComboCommand.
    // c.focused also stays false, as it serves only a box without an edit.
    SetFocus(c.edit);
    SendMessageA(c.edit, EM_SETSEL, 0, -1);
    return 0;
  }
  c.focused = true;
  InvalidateRect(window, nullptr, FALSE);
  NotifyCombo(window, CBN_SETFOCUS);
  return 0;
}

static LRESULT ComboButtonDown(HWND window, ComboState& c, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND focusTarget = c.edit != nullptr ? c.edit : window;
  // A field that already has the focus is left alone, since ComboSetFocus would select all its
  // text on every click.
  if (GetFocus() != focusTarget) SetFocus(window);
  // Moving the focus runs the parent's handlers, which may have destroyed the box.
  if (!IsWindow(window) || Kind(c) == CBS_SIMPLE) return 0;
  int x = static_cast<short>(LOWORD(lParam));
  bool onButton = x >= c.buttonRect.left;
  // A drop-down list opens from a click anywhere on it, a box with an edit only from its button.
  if (Kind(c) == CBS_DROPDOWNLIST || onButton) {
    if (c.dropped) {
      CloseUp(window, c, CBN_SELENDCANCEL);
    } else {
      Drop(window, c);
    }
  }
  return 0;
}

LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState* state = ComboOf(window);
  switch (message) {
    case WM_NCCREATE: {
      // Owned by the window: created with its first messages and deleted in WM_NCDESTROY, the last
      // one it gets.
      auto* c = new ComboState;
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      c->style = static_cast<DWORD>(create->style);
      // The height asked for at creation is that of field and open list together; ComboCreate then
      // shrinks the window to the field.
      c->dropHeight = create->cy;
      c->itemHeight = LineHeight(nullptr);
      SetState(window, c);
      // The scroll bars asked for belong to the list: the box itself has none.
      if (create->style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(create->style & ~(WS_VSCROLL | WS_HSCROLL)));
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_NCDESTROY:
      delete state;
      // Cleared so that ComboOf no longer returns the deleted state.
      SetState<ComboState>(window, nullptr);
      return DefWindowProcA(window, message, wParam, lParam);
    default: break;
  }
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  ComboState& c = *state;
  // Read afresh for each message, so style changes made after creation take effect.
  c.style = StyleOf(window);
  switch (message) {
    case WM_CREATE: return ComboCreate(window, c, message, wParam, lParam);
    case WM_DESTROY:
      // The popup is not a child, so it is destroyed here; the simple kind's list goes with the
      // box.
      if (c.list != nullptr && Kind(c) != CBS_SIMPLE) DestroyWindow(c.list);
      c.list = nullptr;
      return 0;
    case WM_SIZE: Layout(window, c); return 0;
    case WM_GETDLGCODE: return ComboGetDlgCode(window, c, message, wParam, lParam);
    case WM_SETFONT:
      c.font = reinterpret_cast<HFONT>(wParam);
      if (c.edit != nullptr) SendMessageA(c.edit, WM_SETFONT, wParam, lParam);
      if (c.list != nullptr) SendMessageA(c.list, WM_SETFONT, wParam, lParam);
      // Owner-drawn items keep their height, which the parent decides and not the font.
      if (!(c.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) c.itemHeight = LineHeight(c.font);
      Layout(window, c);
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case WM_SETTEXT: return ComboSetText(window, c, message, wParam, lParam);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return ComboGetText(window, c, message, wParam, lParam);
    // The list's results can go back unchanged, because LB_ERR and LB_ERRSPACE have the same
    // values as CB_ERR and CB_ERRSPACE.
    case CB_ADDSTRING: return ToList(c, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(c, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return ToList(c, LB_DELETESTRING, wParam, lParam);
    case CB_GETCOUNT: return ToList(c, LB_GETCOUNT, wParam, lParam);
    case CB_GETCURSEL: return ToList(c, LB_GETCURSEL, wParam, lParam);
    case CB_GETLBTEXT: return ToList(c, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(c, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING: return ToList(c, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(c, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETITEMDATA: return ToList(c, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return ToList(c, LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX: return ToList(c, LB_GETTOPINDEX, wParam, lParam);
    case CB_SETTOPINDEX: return ToList(c, LB_SETTOPINDEX, wParam, lParam) == LB_ERR ? CB_ERR : 0;
    case CB_INITSTORAGE: return ToList(c, LB_INITSTORAGE, wParam, lParam);
    case CB_SETLOCALE: return ToList(c, LB_SETLOCALE, wParam, lParam);
    case CB_GETLOCALE: return ToList(c, LB_GETLOCALE, wParam, lParam);
    case CB_DIR: return ToList(c, LB_DIR, wParam, lParam);
    case CB_RESETCONTENT: return ComboResetContent(window, c, message, wParam, lParam);
    case CB_SETCURSEL: {
      LRESULT result = ToList(c, LB_SETCURSEL, wParam, lParam);
      // Also run for -1, which empties the field. No CBN_SELCHANGE is sent, since the selection
      // was set by message and not by the user.
      SelectionToField(window, c);
      return result;
    }
    case CB_SELECTSTRING: {
      LRESULT found = ToList(c, LB_SELECTSTRING, wParam, lParam);
      if (found != LB_ERR) SelectionToField(window, c);
      return found;
    }
    case CB_GETITEMHEIGHT:
      // -1: the selection field's height, inside its 3-pixel frame; else the list's items.
      if (static_cast<int>(wParam) == -1) return c.itemHeight;
      return ToList(c, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETITEMHEIGHT: return ComboSetItemHeight(window, c, message, wParam, lParam);
    case CB_GETEDITSEL:
      if (c.edit == nullptr) return CB_ERR;
      return SendMessageA(c.edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
      if (c.edit == nullptr) return CB_ERR;
      // The start is in the low word and the end in the high word. The casts through short turn
      // 0xFFFF back into -1, so 0 and -1 still select the whole text.
      SendMessageA(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                   static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
      return TRUE;
    case CB_LIMITTEXT:
      if (c.edit != nullptr) SendMessageA(c.edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SHOWDROPDOWN:
      if (wParam) {
        Drop(window, c);
      } else {
        CloseUp(window, c, 0);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return CB_ERR;
      GetWindowRect(window, rect);
      // Measured from the top of the box and including the field: a top of 200 and a dropHeight of
      // 100 give a bottom of 300.
      if (Kind(c) != CBS_SIMPLE) rect->bottom = rect->top + std::max(c.dropHeight, FieldHeight(c));
      return CB_OKAY;
    }
    case CB_SETEXTENDEDUI:
      if (Kind(c) == CBS_SIMPLE) return CB_ERR;
      c.extendedUI = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI: return c.extendedUI ? TRUE : FALSE;
    case CB_GETDROPPEDWIDTH: {
      // The list is at least as wide as the combo box.
      RECT rect;
      GetWindowRect(window, &rect);
      return std::max(static_cast<int>(rect.right - rect.left), c.droppedWidth);
    }
    case CB_SETDROPPEDWIDTH: {
      // An open list takes the new width at once.
      c.droppedWidth = static_cast<int>(wParam);
      if (c.dropped) PlaceDropList(window, c);
      // Returns the width in effect, not the one asked for: 50 on a box 120 wide gives 120.
      return ComboBoxProc(window, CB_GETDROPPEDWIDTH, 0, 0);
    }
    case WM_COMMAND: return ComboCommand(window, c, message, wParam, lParam);
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM: return ComboOwnerDraw(window, c, message, wParam, lParam);
    case WM_SETFOCUS: return ComboSetFocus(window, c, message, wParam, lParam);
    case WM_KILLFOCUS:
      // With an edit, its EN_KILLFOCUS closes the list and tells the parent.
      if (c.edit != nullptr) return 0;
      // Focus that moves to the box's own list does not cancel the drop.
      if (c.dropped && reinterpret_cast<HWND>(wParam) != c.list) CloseUp(window, c, CBN_SELENDCANCEL);
      c.focused = false;
      InvalidateRect(window, nullptr, FALSE);
      NotifyCombo(window, CBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (ComboKey(window, c, message, wParam)) return 0;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_CHAR:
      if (c.edit != nullptr) return SendMessageA(c.edit, message, wParam, lParam);
      // Printable characters go to the list; control characters such as Return and Escape are
      // dropped.
      if (c.list != nullptr && wParam >= ' ') SendMessageA(c.list, WM_CHAR, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN: return ComboButtonDown(window, c, message, wParam, lParam);
    case WM_ENABLE:
      if (c.edit != nullptr) EnableWindow(c.edit, static_cast<BOOL>(wParam));
      // The popup is not a child of the box, so it has to be disabled separately.
      if (c.list != nullptr) EnableWindow(c.list, static_cast<BOOL>(wParam));
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    // Reported as erased, which leaves the background to the painting below.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintControlMessage(window, message, wParam, [&](HDC dc) { PaintComboBox(window, dc); });
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace vrctl
