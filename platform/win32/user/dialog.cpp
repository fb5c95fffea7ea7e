// The dialog manager: templates to windows, the dialog's default procedure, the modal
// loop and EndDialog.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <map>
#include <mutex>
#include <vector>
#include "ctl_common.h"
#include "dialog_internal.h"
#include "win32/headless.h"
#include "win32/resource.h"
#include "win32/testhooks.h"
#include "win32/textconv.h"
#include "heldlock.h"

namespace vrdlg {
namespace {

// Reads a template: little-endian values, bounded by the resource's size (templates in
// memory have no known size and are read as far as their fields say).
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : base_(data), size_(size) {}
  bool Ok() const { return ok_; }
  size_t Offset() const { return pos_; }
  void AlignTo4() { pos_ = (pos_ + 3) & ~size_t(3); }
  WORD Word() {
    WORD value = 0;
    Take(&value, 2);
    return value;
  }
  DWORD Dword() {
    DWORD value = 0;
    Take(&value, 4);
    return value;
  }
  short Short() { return static_cast<short>(Word()); }
  // 0: none; 0xFFFF and an ordinal; else zero-terminated UTF-16.
  NameOrOrdinal Name() {
    NameOrOrdinal name;
    WORD first = Word();
    if (first == 0) return name;
    if (first == 0xFFFF) {
      name.isOrdinal = true;
      name.ordinal = Word();
      return name;
    }
    std::u16string units;
    for (WORD unit = first; ok_ && unit != 0; unit = Word()) units.push_back(static_cast<char16_t>(unit));
    name.text = vrplat::Utf16ToAnsi(units.c_str(), static_cast<int>(units.size()));
    return name;
  }
  std::vector<BYTE> Bytes(size_t count) {
    std::vector<BYTE> bytes(count);
    if (count > 0) Take(bytes.data(), count);
    return bytes;
  }

 private:
  void Take(void* out, size_t count) {
    if (!ok_ || pos_ > size_ || size_ - pos_ < count) {
      ok_ = false;
      std::memset(out, 0, count);
      return;
    }
    std::memcpy(out, base_ + pos_, count);
    pos_ += count;
  }
  const BYTE* base_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

bool ParseTemplate(const void* data, size_t size, DialogTemplate& out) {
  if (data == nullptr) return false;
  Reader in(static_cast<const BYTE*>(data), size);
  WORD first = in.Word();
  WORD second = in.Word();
  out = DialogTemplate{};
  out.extended = first == 1 && second == 0xFFFF;
  WORD count;
  if (out.extended) {
    out.helpId = in.Dword();
    out.exStyle = in.Dword();
    out.style = in.Dword();
  } else {
    out.style = static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
    out.exStyle = in.Dword();
  }
  count = in.Word();
  out.x = in.Short();
  out.y = in.Short();
  out.cx = in.Short();
  out.cy = in.Short();
  out.menu = in.Name();
  out.cls = in.Name();
  out.caption = in.Name();
  if (out.style & DS_SETFONT) {
    out.pointSize = in.Word();
    if (out.extended) {
      out.weight = in.Word();
      WORD italicAndCharset = in.Word();  // a byte each
      out.italic = static_cast<BYTE>(italicAndCharset & 0xFF);
      out.charset = static_cast<BYTE>(italicAndCharset >> 8);
    }
    out.face = in.Name().text;
  }
  for (WORD i = 0; i < count && in.Ok(); ++i) {
    in.AlignTo4();
    DialogItem item;
    if (out.extended) {
      item.helpId = in.Dword();
      item.exStyle = in.Dword();
      item.style = in.Dword();
    } else {
      item.style = in.Dword();
      item.exStyle = in.Dword();
    }
    item.x = in.Short();
    item.y = in.Short();
    item.cx = in.Short();
    item.cy = in.Short();
    item.id = out.extended ? in.Dword() : in.Word();
    item.cls = in.Name();
    item.text = in.Name();
    // The creation data stays behind its size word, as in the template, so that a control
    // can tell how much it was given.
    WORD extra = in.Word();
    std::vector<BYTE> bytes = in.Bytes(extra);
    if (!bytes.empty()) {
      item.data = {static_cast<BYTE>(extra & 0xFF), static_cast<BYTE>(extra >> 8)};
      item.data.insert(item.data.end(), bytes.begin(), bytes.end());
    }
    out.items.push_back(std::move(item));
  }
  return in.Ok();
}

namespace {

std::mutex& StateLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::map<HWND, DialogState>& States() {
  static auto* states = new std::map<HWND, DialogState>;
  return *states;
}

vrplat::ui::ModalDialogHook modalHook = nullptr;
void* modalHookContext = nullptr;

const char* ClassOfOrdinal(WORD ordinal) {
  switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return nullptr;
  }
}

}  // namespace

DialogState* StateOf(HWND dialog) {
  vruser::HeldLock<std::mutex> guard(StateLock());
  auto it = States().find(dialog);
  return it == States().end() ? nullptr : &it->second;
}

HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& tmpl, UINT templateId, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal) {
  HFONT font = nullptr;
  bool ownFont = false;
  if (tmpl.style & DS_SETFONT) {
    font = CreateDialogFont(tmpl.face, tmpl.pointSize, tmpl.weight, tmpl.italic, tmpl.charset);
    ownFont = font != nullptr;
  }
  SIZE units = vrplat::ui::DialogBaseUnitsOf((tmpl.style & DS_SETFONT) ? font : nullptr);
  if (!(tmpl.style & DS_SETFONT)) {
    LONG system = GetDialogBaseUnits();
    units.cx = LOWORD(system);
    units.cy = HIWORD(system);
  }
  auto toX = [&](int v) { return MulDivRound(v, units.cx, 4); };
  auto toY = [&](int v) { return MulDivRound(v, units.cy, 8); };

  // Every dialog of this generation has the 3-D look.
  DWORD style = tmpl.style | DS_3DLOOK;
  DWORD exStyle = tmpl.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (style & DS_CONTROL) {
    // A dialog that is a control of another: a child of its owner, or, without one, a
    // pop-up window of its own.
    style &= ~DWORD(WS_CAPTION | WS_SYSMENU);
    style |= owner != nullptr ? DWORD(WS_CHILD) : DWORD(WS_POPUP);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  if (modal) style &= ~DWORD(WS_CHILD);
  RECT rect{0, 0, toX(tmpl.cx), toY(tmpl.cy)};
  HMENU menu = nullptr;
  AdjustWindowRectEx(&rect, style & ~DWORD(WS_VISIBLE), FALSE, exStyle);
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  int x = toX(tmpl.x) + rect.left;
  int y = toY(tmpl.y) + rect.top;
  if (!(style & WS_CHILD) && owner != nullptr && !(style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    x += origin.x;
    y += origin.y;
  }
  if (style & (DS_CENTER | DS_CENTERMOUSE)) {
    if (style & WS_CHILD) {
      RECT parentClient{};
      GetClientRect(owner, &parentClient);
      x = (parentClient.right - width) / 2;
      y = (parentClient.bottom - height) / 2;
    } else {
      x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
  }
  const char* className = "#32770";
  std::string classText;
  if (tmpl.cls.isOrdinal) {
    className = MAKEINTATOM(tmpl.cls.ordinal);
  } else if (!tmpl.cls.text.empty()) {
    classText = tmpl.cls.text;
    className = classText.c_str();
  }
  HWND dialog = CreateWindowExA(exStyle, className, tmpl.caption.text.c_str(), style & ~DWORD(WS_VISIBLE), x, y, width,
                                height, owner, menu, instance, nullptr);
  if (dialog == nullptr) {
    if (ownFont) DeleteObject(font);
    return nullptr;
  }
  {
    vruser::HeldLock<std::mutex> guard(StateLock());
    DialogState& state = States()[dialog];
    state = DialogState{};
    state.font = font;
    state.ownFont = ownFont;
    state.units = units;
    state.modal = modal;
    state.templateId = templateId;
    state.module = instance;
  }
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font != nullptr) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  for (const DialogItem& item : tmpl.items) {
    const char* itemClass = nullptr;
    if (item.cls.isOrdinal) {
      itemClass = ClassOfOrdinal(item.cls.ordinal);
      if (itemClass == nullptr) itemClass = MAKEINTATOM(item.cls.ordinal);
    } else {
      itemClass = item.cls.text.c_str();
    }
    DWORD itemStyle = item.style | WS_CHILD;
    DWORD itemExStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
    // The 3-D look that every dialog of this generation has: a border becomes a sunken edge.
    if (itemStyle & WS_BORDER) {
      itemStyle &= ~DWORD(WS_BORDER);
      itemExStyle |= WS_EX_CLIENTEDGE;
    }
    HWND control = CreateWindowExA(itemExStyle, itemClass, item.text.isOrdinal ? "" : item.text.text.c_str(), itemStyle,
                                   toX(item.x), toY(item.y), toX(item.cx), toY(item.cy), dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id & 0xFFFF)), instance,
                                   item.data.empty() ? nullptr : const_cast<BYTE*>(item.data.data() + 2));
    if (!IsWindow(dialog)) return nullptr;
    if (control == nullptr) {
      if (tmpl.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dialog);
      return nullptr;
    }
    if (item.text.isOrdinal) {
      // A static's ordinal text names its icon or bitmap.
      DWORD kind = itemStyle & SS_TYPEMASK;
      if (!item.cls.isOrdinal || item.cls.ordinal == 0x82) {
        if (kind == SS_ICON) {
          HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(item.text.ordinal));
          if (icon != nullptr) SendMessageA(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        }
      }
    }
    if (font != nullptr) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }

  // The default button is the template's first default push button, until DM_SETDEFID.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
      if (DialogState* state = StateOf(dialog)) state->defId = GetDlgCtrlID(child);
      break;
    }
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  LRESULT wantsFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dialog)) return nullptr;
  if (wantsFocus) {
    first = FocusInGroup(dialog, GetNextDlgTabItem(dialog, nullptr, FALSE));
    if (first != nullptr) SetDialogFocus(dialog, first);
  } else if (DialogState* state = StateOf(dialog)) {
    state->focusLeftAlone = true;
  }
  // A modal dialog shows from its loop, once the messages posted so far have run.
  if (!modal && (tmpl.style & WS_VISIBLE) && !(GetWindowLongA(dialog, GWL_STYLE) & WS_VISIBLE)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
  }
  return dialog;
}

void ForgetDialog(HWND dialog) {
  HFONT font = nullptr;
  {
    vruser::HeldLock<std::mutex> guard(StateLock());
    auto it = States().find(dialog);
    if (it == States().end()) return;
    if (it->second.ownFont) font = it->second.font;
    States().erase(it);
  }
  if (font != nullptr) DeleteObject(font);
}

int MulDivRound(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// No person and no test driver can answer the dialog: the environment says nobody is at the
// screen, no driver watches the dialogs (the caller looks) and the dialog has set no timer of
// its own that could come to answer it.
bool NobodyCanAnswer(HWND dialog) {
  const char* headless = std::getenv("VANDREL_HEADLESS");
  return headless != nullptr && *headless != '\0' && vrplat::headless::IsHeadless() && !vruser::WindowHasTimers(dialog);
}

bool StillOpen(HWND dialog) {
  DialogState* state = StateOf(dialog);
  return state != nullptr && !state->ended && IsWindow(dialog);
}

void ClickCommand(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

INT_PTR RunModal(HWND dialog, HWND owner) {
  // A modal dialog ends the mouse capture of whichever window holds it, so that its own
  // controls hear the mouse.
  if (GetCapture() != nullptr) ReleaseCapture();
  bool reenable = false;
  if (owner != nullptr && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    reenable = true;
  }
  if (DialogState* state = StateOf(dialog)) state->ownerToEnable = reenable ? owner : nullptr;
  bool shown = false;
  bool hookWanted = true;
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    DialogState* state = StateOf(dialog);
    if (state == nullptr || state->ended || !IsWindow(dialog)) break;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // The queue is empty for the first time: the dialog shows (whatever its template says).
      if (!shown) {
        shown = true;
        if (!(GetWindowLongA(dialog, GWL_STYLE) & WS_VISIBLE)) ShowWindow(dialog, SW_SHOWNORMAL);
        continue;
      }
      if (!(GetWindowLongA(dialog, GWL_STYLE) & DS_NOIDLEMSG) && owner != nullptr) {
        SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
      }
      vrplat::ui::ModalDialogHook hook = modalHook;
      if (hook != nullptr && hookWanted) {
        char title[256];
        GetWindowTextA(dialog, title, sizeof title);
        vrplat::ui::ModalDialogInfo info{dialog, state->module, state->templateId, title};
        hookWanted = hook(info, modalHookContext);
      }
      state = StateOf(dialog);
      if (state == nullptr || state->ended || !IsWindow(dialog)) break;
      if (hook == nullptr && NobodyCanAnswer(dialog)) {
        vrplat::ui::EndAsClosed(dialog, true);
        continue;
      }
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
      continue;
    }
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    // The message filter hooks come first: one that takes the message ends its way here.
    if (CallMsgFilterA(&msg, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  INT_PTR result = 0;
  if (DialogState* state = StateOf(dialog)) {
    result = state->result;
    state->ended = true;
  }
  if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) {
    ShowWindow(dialog, SW_HIDE);
    if (reenable && IsWindow(owner)) SetActiveWindow(owner);
    DestroyWindow(dialog);
  }
  if (quit) PostQuitMessage(quitCode);
  return result;
}

}  // namespace vrdlg

using namespace vrdlg;

namespace {

// The owner of a modal dialog is a top-level window: a child's top-level ancestor.
bool ResolveOwner(HWND& owner) {
  if (owner == nullptr) return true;
  if (!IsWindow(owner)) return false;
  if (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) owner = GetAncestor(owner, GA_ROOT);
  return true;
}

bool LoadTemplate(HINSTANCE instance, LPCSTR name, DialogTemplate& tmpl) {
  HRSRC info = FindResourceA(instance, name, RT_DIALOG);
  if (info == nullptr) return false;
  HGLOBAL data = LoadResource(instance, info);
  const void* bytes = data != nullptr ? LockResource(data) : nullptr;
  if (bytes == nullptr) return false;
  if (!ParseTemplate(bytes, SizeofResource(instance, info), tmpl)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  return true;
}

UINT IdOfName(LPCSTR name) { return IS_INTRESOURCE(name) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)) : 0; }

// Templates in memory carry no size: they are read as far as their fields reach.
constexpr size_t kUnboundedTemplate = 0x7FFFFFFF;

}  // namespace

WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                          LPARAM param) {
  if (!ResolveOwner(owner)) return 0;
  DialogTemplate tmpl;
  if (!LoadTemplate(instance, templateName, tmpl)) return -1;
  HWND dialog = CreateFromTemplate(instance, tmpl, IdOfName(templateName), owner, proc, param, true);
  if (dialog == nullptr) return -1;
  return RunModal(dialog, owner);
}

WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                                  DLGPROC proc, LPARAM param) {
  if (!ResolveOwner(owner)) return 0;
  DialogTemplate tmpl;
  if (!ParseTemplate(dialogTemplate, kUnboundedTemplate, tmpl)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HWND dialog = CreateFromTemplate(instance, tmpl, 0, owner, proc, param, true);
  if (dialog == nullptr) return -1;
  return RunModal(dialog, owner);
}

WINBASEAPI HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                          LPARAM param) {
  if (owner != nullptr && !IsWindow(owner)) return nullptr;
  DialogTemplate tmpl;
  if (!LoadTemplate(instance, templateName, tmpl)) return nullptr;
  return CreateFromTemplate(instance, tmpl, IdOfName(templateName), owner, proc, param, false);
}

WINBASEAPI HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                                  DLGPROC proc, LPARAM param) {
  if (owner != nullptr && !IsWindow(owner)) return nullptr;
  DialogTemplate tmpl;
  if (!ParseTemplate(dialogTemplate, kUnboundedTemplate, tmpl)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateFromTemplate(instance, tmpl, 0, owner, proc, param, false);
}

// A modal dialog is hidden at once and its loop ends; its owner is enabled again before
// the dialog goes, so that activation returns to it.
WINBASEAPI BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  DialogState* state = StateOf(dialog);
  if (state == nullptr) {
    if (!IsWindow(dialog)) return FALSE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->result = result;
  state->ended = true;
  if (state->modal) {
    HWND owner = state->ownerToEnable;
    if (owner != nullptr && IsWindow(owner)) EnableWindow(owner, TRUE);
    state->ownerToEnable = nullptr;
    ShowWindow(dialog, SW_HIDE);
  }
  PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

namespace vrplat::ui {

void EndAsClosed(HWND dialog, bool say) {
  if (!vrdlg::StillOpen(dialog) || vruser::WindowHasTimers(dialog)) return;
  if (say) {
    char caption[256] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    std::string text;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      char name[16] = {}, line[1024] = {};
      GetClassNameA(child, name, sizeof name);
      if (strcasecmp(name, "STATIC") != 0 || GetWindowTextA(child, line, sizeof line) <= 0) continue;
      if (!text.empty()) text += ' ';
      text += line;
    }
    std::fprintf(stderr, "vandrel: %s: %s\n", caption, text.c_str());
  }
  vrdlg::ClickCommand(dialog, IDCANCEL);
  if (!vrdlg::StillOpen(dialog)) return;
  LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(def) == DC_HASDEFID) {
    vrdlg::ClickCommand(dialog, LOWORD(def));
    if (!vrdlg::StillOpen(dialog)) return;
  }
  EndDialog(dialog, IDOK);
}

void SetModalDialogHook(ModalDialogHook hook, void* context) {
  modalHook = hook;
  modalHookContext = context;
}

}  // namespace vrplat::ui
