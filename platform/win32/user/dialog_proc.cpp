// The dialog's default procedure, keyboard navigation between its controls
// (IsDialogMessageA), dialog units and the dialog-item helpers.
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>
#include "ctl_common.h"
#include "dialog_internal.h"
#include "win32/gditext.h"

namespace vrdlg {
namespace {

UINT DlgCode(HWND control, const MSG* msg) {
  return static_cast<UINT>(
      SendMessageA(control, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

bool HasStyle(HWND window, DWORD bits) { return (vrctl::StyleOf(window) & bits) == bits; }

bool Usable(HWND window) {
  DWORD style = vrctl::StyleOf(window);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool IsContainer(HWND window) { return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(window); }

// The dialog's controls in order, descending into visible, enabled containers
// (WS_EX_CONTROLPARENT children such as DS_CONTROL dialogs).
void CollectControls(HWND parent, std::vector<HWND>& out) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsContainer(child)) {
      CollectControls(child, out);
    } else {
      out.push_back(child);
    }
  }
}

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> list;
  CollectControls(dialog, list);
  return list;
}

int IndexOf(const std::vector<HWND>& list, HWND window) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == window || IsChild(list[i], window)) return static_cast<int>(i);
  }
  return -1;
}

bool IsPushButton(UINT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The default button as the dialog reports it (DM_GETDEFID): asked when Enter presses it.
int DefaultId(HWND dialog) {
  LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : 0;
}

// The default button the dialog manager keeps (DM_SETDEFID's, else the first default push
// button), without a message: DM_GETDEFID is WM_USER, which dialog procedures use for their
// own messages, so the look of the buttons is kept without asking.
int StoredDefaultId(HWND dialog) {
  DialogState* state = StateOf(dialog);
  if (state != nullptr && state->defId != 0) return state->defId;
  for (HWND control : Controls(dialog)) {
    if (DlgCode(control, nullptr) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(control);
  }
  return 0;
}

void SetPushStyle(HWND button, bool isDefault) {
  UINT code = DlgCode(button, nullptr);
  if (!IsPushButton(code)) return;
  bool now = (code & DLGC_DEFPUSHBUTTON) != 0;
  if (now == isDefault) return;
  SendMessageA(button, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The default look follows the focus: a push button with the focus is the default; when
// the focus leaves the push buttons, the dialog's default button has it again.
void FollowDefault(HWND dialog, HWND newFocus) {
  UINT code = newFocus != nullptr ? DlgCode(newFocus, nullptr) : 0;
  HWND defButton = nullptr;
  if (int id = StoredDefaultId(dialog)) defButton = GetDlgItem(dialog, id);
  for (HWND control : Controls(dialog)) {
    if (!IsPushButton(DlgCode(control, nullptr))) continue;
    bool shouldBeDefault = IsPushButton(code) ? control == newFocus : control == defButton;
    SetPushStyle(control, shouldBeDefault);
  }
}

// The control that a mnemonic names: the first after the focus (wrapping) whose text has
// '&c'. A static's or group box's mnemonic goes to the next control that takes focus.
HWND FindMnemonic(HWND dialog, HWND focus, char ch) {
  std::vector<HWND> list = Controls(dialog);
  if (list.empty()) return nullptr;
  int start = IndexOf(list, focus);
  char wanted = vrctl::FoldChar(ch);
  int count = static_cast<int>(list.size());
  for (int step = 1; step <= count; ++step) {
    HWND control = list[static_cast<size_t>((start + step + count) % count)];
    if (!Usable(control)) continue;
    UINT code = DlgCode(control, nullptr);
    bool isStaticText = (code & DLGC_STATIC) != 0;
    if (isStaticText && (vrctl::StyleOf(control) & SS_NOPREFIX)) continue;
    char mnemonic = vrctl::MnemonicOf(vrctl::TextOf(control));
    if (mnemonic == 0 || vrctl::FoldChar(mnemonic) != wanted) continue;
    if (!isStaticText) return control;
    // The next control after the static that is not a static itself.
    int at = IndexOf(list, control);
    for (int next = 1; next < count; ++next) {
      HWND candidate = list[static_cast<size_t>((at + next) % count)];
      if (Usable(candidate) && !(DlgCode(candidate, nullptr) & DLGC_STATIC)) return candidate;
    }
    return nullptr;
  }
  return nullptr;
}

void PressMnemonic(HWND dialog, HWND control) {
  UINT code = DlgCode(control, nullptr);
  if (IsPushButton(code)) {
    SetDialogFocus(dialog, control);
    SendMessageA(control, BM_CLICK, 0, 0);
  } else if (code & DLGC_BUTTON) {
    SetDialogFocus(dialog, control);
    SendMessageA(control, BM_CLICK, 0, 0);
  } else {
    SetDialogFocus(dialog, control);
  }
}

void PressButtonId(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button != nullptr && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The dialogs of this thread that are handing the focus on to one of their controls.
thread_local std::vector<HWND> restoringFocus;

// The dialog got the focus (or was activated): it goes on to the control that has it or
// last had it, else to the first tab stop, as SetDialogFocus gives it (the control is
// asked for its dialog code first). A control that sends the focus straight back to the
// dialog keeps it there: the dialog does not hand it on again while it is doing so.
void RestoreFocus(HWND dialog) {
  for (HWND busy : restoringFocus) {
    if (busy == dialog) return;
  }
  HWND target = nullptr;
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(dialog, focus)) {
    target = focus;
  } else if (DialogState* state = StateOf(dialog)) {
    if (state->savedFocus != nullptr && IsWindow(state->savedFocus) && IsChild(dialog, state->savedFocus))
      target = state->savedFocus;
  }
  if (target == nullptr) target = FocusInGroup(dialog, GetNextDlgTabItem(dialog, nullptr, FALSE));
  if (target == nullptr || target == dialog) return;
  restoringFocus.push_back(dialog);
  SetDialogFocus(dialog, target);
  for (auto it = restoringFocus.end(); it != restoringFocus.begin();) {
    if (*--it == dialog) {
      restoringFocus.erase(it);
      break;
    }
  }
}

}  // namespace

HWND FocusInGroup(HWND dialog, HWND control) {
  // Only buttons are asked: other controls hear no extra WM_GETDLGCODE.
  char name[16] = {};
  if (control == nullptr || !GetClassNameA(control, name, sizeof name) || lstrcmpiA(name, "Button") != 0 ||
      !(DlgCode(control, nullptr) & DLGC_RADIOBUTTON))
    return control;
  if (SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) return control;
  for (HWND at = GetNextDlgGroupItem(dialog, control, FALSE); at != nullptr && at != control;
       at = GetNextDlgGroupItem(dialog, at, FALSE)) {
    if ((DlgCode(at, nullptr) & DLGC_RADIOBUTTON) && SendMessageA(at, BM_GETCHECK, 0, 0) == BST_CHECKED) return at;
  }
  return control;
}

void SetDialogFocus(HWND dialog, HWND control) {
  if (control == nullptr) return;
  if (DlgCode(control, nullptr) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  FollowDefault(dialog, control);
}

void ControlFocused(HWND control) {
  HWND dialog = nullptr;
  for (HWND at = GetParent(control); at != nullptr; at = GetParent(at)) {
    if (StateOf(at) != nullptr) dialog = at;
    if (!(vrctl::StyleOf(at) & WS_CHILD)) break;
  }
  if (dialog != nullptr && GetFocus() == control) FollowDefault(dialog, control);
}

// The dialog font: the template's face and size in points at the display's resolution.
HFONT CreateDialogFont(const std::string& face, int pointSize, int weight, int italic, int charset) {
  LOGFONTA font{};
  font.lfHeight = -MulDivRound(pointSize, vrplat::gdi::Display().dpiY, 72);
  font.lfWeight = weight;
  font.lfItalic = static_cast<BYTE>(italic != 0);
  font.lfCharSet = static_cast<BYTE>(charset);
  std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectA(&font);
}

}  // namespace vrdlg

using namespace vrdlg;

namespace vrplat::ui {

// As Windows computes them: the width is the average of the letters A-Z and a-z, rounded,
// the height the font's cell height.
SIZE DialogBaseUnitsOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return SIZE{8, 16};
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA metrics{};
  SIZE letters{};
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  bool ok = GetTextMetricsA(dc, &metrics) && GetTextExtentPoint32A(dc, kLetters, 52, &letters);
  SelectObject(dc, old);
  DeleteDC(dc);
  if (!ok || metrics.tmHeight <= 0) return SIZE{8, 16};
  return SIZE{(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

}  // namespace vrplat::ui

// The units of the system font.
WINBASEAPI LONG WINAPI GetDialogBaseUnits(void) {
  SIZE units = vrplat::ui::DialogBaseUnitsOf(nullptr);
  return MAKELONG(units.cx, units.cy);
}

WINBASEAPI BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  DialogState* state = StateOf(dialog);
  if (state == nullptr || rect == nullptr) {
    SetLastError(state == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  rect->left = MulDivRound(rect->left, state->units.cx, 4);
  rect->right = MulDivRound(rect->right, state->units.cx, 4);
  rect->top = MulDivRound(rect->top, state->units.cy, 8);
  rect->bottom = MulDivRound(rect->bottom, state->units.cy, 8);
  return TRUE;
}

// A dialog procedure's nonzero answer means "handled": the message's result is then
// DWLP_MSGRESULT, except for the messages whose answer is the procedure's own.
WINBASEAPI LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
  if (proc != nullptr) {
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(dialog, message, wParam, lParam);
    if (!IsWindow(dialog)) return handled;
    if (handled) {
      switch (message) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_INITDIALOG:
        case 0x0037:  // WM_QUERYDRAGICON
          return handled;
        default: return GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
      }
    }
  }
  switch (message) {
    case WM_INITDIALOG: return 0;
    case WM_SETFONT:
      if (DialogState* state = StateOf(dialog)) state->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      if (DialogState* state = StateOf(dialog)) return reinterpret_cast<LRESULT>(state->font);
      return 0;
    case DM_GETDEFID: {
      const int id = StoredDefaultId(dialog);
      return id != 0 ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      DialogState* state = StateOf(dialog);
      if (state == nullptr) return FALSE;
      int old = StoredDefaultId(dialog);
      state->defId = static_cast<int>(wParam);
      // The look of the buttons, unless a push button has the focus.
      HWND focus = GetFocus();
      bool pushFocus = focus != nullptr && IsChild(dialog, focus) && IsPushButton(DlgCode(focus, nullptr));
      if (!pushFocus) {
        if (old != 0 && old != static_cast<int>(wParam)) {
          if (HWND button = GetDlgItem(dialog, old)) SetPushStyle(button, false);
        }
        if (HWND button = GetDlgItem(dialog, static_cast<int>(wParam))) SetPushStyle(button, true);
      }
      return TRUE;
    }
    case DM_REPOSITION: return 0;
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
      }
      if (target != nullptr) SetDialogFocus(dialog, target);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (DialogState* state = StateOf(dialog)) {
          if (focus != nullptr && IsChild(dialog, focus)) state->savedFocus = focus;
        }
        return 0;
      }
      // Activated with the focus already inside: it stays where it is. A dialog whose
      // WM_INITDIALOG left the focus alone gives it to no control until one has had it.
      if (HWND focus = GetFocus(); focus != nullptr && IsChild(dialog, focus)) return 0;
      if (DialogState* state = StateOf(dialog); state && state->focusLeftAlone && state->savedFocus == nullptr)
        return 0;
      RestoreFocus(dialog);
      return 0;
    case WM_SETFOCUS: RestoreFocus(dialog); return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel != nullptr && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
    }
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      auto brush =
          reinterpret_cast<HBRUSH>(SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      RECT client;
      GetClientRect(dialog, &client);
      FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_3DFACE));
      return 1;
    }
    case WM_NCDESTROY: {
      LRESULT result = DefWindowProcA(dialog, message, wParam, lParam);
      ForgetDialog(dialog);
      return result;
    }
    default: return DefWindowProcA(dialog, message, wParam, lParam);
  }
}

WINBASEAPI BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (msg == nullptr || dialog == nullptr || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  // A dialog inside another (DS_CONTROL) navigates with the outer one.
  while ((GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD) &&
         (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && GetParent(dialog) != nullptr) {
    dialog = GetParent(dialog);
  }
  HWND target = msg->hwnd;
  UINT code = DlgCode(target, msg);
  HWND focus = GetFocus();
  switch (msg->message) {
    case WM_KEYDOWN:
      if (code & DLGC_WANTALLKEYS) break;
      switch (msg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
          SendMessageA(dialog, WM_NEXTDLGCTL, back ? 1 : 0, 0);
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, focus, back ? TRUE : FALSE);
          if (next != nullptr && next != focus) {
            UINT nextCode = DlgCode(next, nullptr);
            SetDialogFocus(dialog, next);
            // Arrows select among auto radio buttons.
            if ((nextCode & DLGC_RADIOBUTTON) && (vrctl::StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
              SendMessageA(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          int id = 0;
          HWND button = nullptr;
          if (focus != nullptr && IsChild(dialog, focus) && IsPushButton(DlgCode(focus, nullptr))) {
            button = focus;
            id = GetDlgCtrlID(focus);
          } else {
            id = DefaultId(dialog);
            if (id == 0) id = IDOK;
            button = GetDlgItem(dialog, id);
          }
          if (button != nullptr && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: PressButtonId(dialog, IDCANCEL); return TRUE;
        default: break;
      }
      break;
    case WM_CHAR: {
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      if (msg->wParam == '\t' && !(code & DLGC_WANTTAB)) return TRUE;
      char ch = static_cast<char>(msg->wParam);
      if (static_cast<unsigned char>(ch) <= ' ') break;
      if (HWND control = FindMnemonic(dialog, focus, ch)) {
        PressMnemonic(dialog, control);
        return TRUE;
      }
      break;
    }
    case WM_SYSCHAR: {
      char ch = static_cast<char>(msg->wParam);
      if (HWND control = FindMnemonic(dialog, focus, ch)) {
        PressMnemonic(dialog, control);
        return TRUE;
      }
      MessageBeep(0);
      return TRUE;
    }
    default: break;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

// Tab stops in order; from null the first (or, backwards, the last). The control itself
// when no other takes the focus.
WINBASEAPI HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  std::vector<HWND> list = Controls(dialog);
  int count = static_cast<int>(list.size());
  if (count == 0) return nullptr;
  int start = control != nullptr ? IndexOf(list, control) : -1;
  if (start < 0) start = previous ? 0 : count - 1;  // so the first step lands on an end
  for (int step = 1; step <= count; ++step) {
    int at = previous ? (start - step + count * 2) % count : (start + step) % count;
    HWND candidate = list[static_cast<size_t>(at)];
    if (HasStyle(candidate, WS_TABSTOP) && Usable(candidate)) return candidate;
  }
  return control;
}

// Within the group (from a WS_GROUP control up to the next), wrapping at its ends.
WINBASEAPI HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  std::vector<HWND> list = Controls(dialog);
  int count = static_cast<int>(list.size());
  if (count == 0) return nullptr;
  int at = control != nullptr ? IndexOf(list, control) : 0;
  if (at < 0) at = 0;
  int first = at;
  while (first > 0 && !HasStyle(list[static_cast<size_t>(first)], WS_GROUP)) --first;
  int last = at;
  while (last + 1 < count && !HasStyle(list[static_cast<size_t>(last + 1)], WS_GROUP)) ++last;
  int size = last - first + 1;
  for (int step = 1; step <= size; ++step) {
    int offset = previous ? (at - first - step + size * 2) % size : (at - first + step) % size;
    HWND candidate = list[static_cast<size_t>(first + offset)];
    if (Usable(candidate)) return candidate;
  }
  return control != nullptr ? control : list[static_cast<size_t>(at)];
}

// The first child of that id, then the children's children.
WINBASEAPI HWND WINAPI GetDlgItem(HWND dialog, int id) {
  if (!IsWindow(dialog)) return nullptr;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (static_cast<WORD>(GetWindowLongA(child, GWL_ID)) == static_cast<WORD>(id)) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

WINBASEAPI int WINAPI GetDlgCtrlID(HWND window) {
  if (!IsWindow(window)) return 0;
  if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) return 0;
  return static_cast<int>(GetWindowLongA(window, GWL_ID));
}

WINBASEAPI BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item != nullptr ? SetWindowTextA(item, text) : FALSE;
}

WINBASEAPI UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return 0;
  return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

WINBASEAPI BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  } else {
    std::snprintf(text, sizeof text, "%u", value);
  }
  return SetDlgItemTextA(dialog, id, text);
}

// Leading and trailing blanks are allowed; a sign only when signed; anything else, or a
// value out of range, is not translated.
WINBASEAPI UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated != nullptr) *translated = FALSE;
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return 0;
  std::string text = vrctl::TextOf(item);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t digits = 0;
  unsigned long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    if (value > 0xFFFFFFFFull) return 0;
    ++i;
    ++digits;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (digits == 0 || i != text.size()) return 0;
  if (isSigned) {
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return 0;
    if (translated != nullptr) *translated = TRUE;
    long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    return static_cast<UINT>(static_cast<int>(signedValue));
  }
  if (translated != nullptr) *translated = TRUE;
  return static_cast<UINT>(value);
}

WINBASEAPI BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

WINBASEAPI UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return 0;
  return static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0));
}

// Every button whose id lies in [first, last] is unchecked but the one named.
WINBASEAPI BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) return FALSE;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(child);
    if (id < first || id > last) continue;
    SendMessageA(child, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

WINBASEAPI LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item != nullptr ? SendMessageA(item, message, wParam, lParam) : 0;
}
