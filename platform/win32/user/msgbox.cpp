// Message boxes and beeps. On the headless display nobody is at the screen: a message box
// is answered at once, by the newest rule that matches it or else by its default button,
// and kept in a log that tests read. While the presenter shows the windows, a box that no
// rule answers is a real modal dialog that waits for a person.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include "userinternal.h"
#include "vrplat/presenter.h"
#include "win32/controls.h"
#include "win32/dialogs.h"
#include "win32/gditext.h"
#include "win32/headless.h"
#include "heldlock.h"

namespace {

// The log keeps the newest boxes and beeps only, so a long headless run cannot grow it
// without bound.
constexpr size_t kMaxLogged = 4096;

struct Rule {
  std::string textPart;
  std::string captionPart;
  int answer;
};

struct HeadlessState {
  std::mutex mutex;
  std::vector<Rule> rules;
  std::deque<vrplat::headless::MessageBoxRecord> boxes;
  std::deque<UINT> beeps;
  std::function<void()> whileOpen;
};

HeadlessState& State() {
  static HeadlessState* state = new HeadlessState;  // lives as long as the process
  return *state;
}

// The buttons of each box type, left to right.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

// The default button; one past the buttons of the type falls back to the first.
int DefaultAnswer(UINT type, const std::vector<int>& buttons) {
  size_t chosen = (type & MB_DEFMASK) >> 8;
  return chosen < buttons.size() ? buttons[chosen] : buttons.front();
}

bool Contains(const std::string& whole, const std::string& part) {
  return part.empty() || whole.find(part) != std::string::npos;
}

const char* LabelOf(int button) {
  switch (button) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDTRYAGAIN: return "&Try Again";
    case IDCONTINUE: return "&Continue";
    default: return "";
  }
}

LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

struct BoxSpec {
  const char* text;
  const char* caption;
  UINT type;
  std::vector<int> buttons;
  bool focused = false;  // the default button had the focus when the box first came up
};

// The box's controls, laid out round the text: the icon at the top left, the text beside
// it, the buttons centred in a row below; the box is centred on its owner or the screen.
void BuildBox(HWND box, const BoxSpec& spec) {
  constexpr int kMargin = 12, kIcon = 32, kButtonW = 75, kButtonH = 23, kGap = 6, kMaxText = 420;
  SetWindowTextA(box, spec.caption);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0));
  HDC dc = GetDC(box);
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT textRect{0, 0, kMaxText, 0};
  DrawTextA(dc, spec.text, -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  ReleaseDC(box, dc);
  int textW = std::max<int>(textRect.right - textRect.left, 1), textH = std::max<int>(textRect.bottom, 8);

  LPCSTR iconName = IconOf(spec.type);
  HICON icon = iconName != nullptr ? LoadIconA(nullptr, iconName) : nullptr;
  int textX = kMargin + (icon != nullptr ? kIcon + kMargin : 0);
  int topH = std::max(textH, icon != nullptr ? kIcon : 0);
  int count = static_cast<int>(spec.buttons.size());
  int rowW = count * kButtonW + (count - 1) * kGap;
  int clientW = std::max(textX + textW + kMargin, rowW + 2 * kMargin);
  int clientH = kMargin + topH + kMargin + kButtonH + kMargin;
  HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(box, GWLP_HINSTANCE));

  if (icon != nullptr) {
    HWND picture = CreateWindowExA(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin, kIcon,
                                   kIcon, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(20)), module, nullptr);
    if (picture != nullptr) SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  HWND label = CreateWindowExA(0, "STATIC", spec.text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textX,
                               kMargin + (topH - textH) / 2, textW, textH, box,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), module, nullptr);
  if (label != nullptr && font != nullptr) SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  int chosen = DefaultAnswer(spec.type, spec.buttons);
  int x = (clientW - rowW) / 2, y = clientH - kMargin - kButtonH;
  for (int id : spec.buttons) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND button = CreateWindowExA(0, "BUTTON", LabelOf(id), style, x, y, kButtonW, kButtonH, box,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module, nullptr);
    if (button != nullptr && font != nullptr) SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    x += kButtonW + kGap;
  }

  DWORD style = static_cast<DWORD>(GetWindowLongA(box, GWL_STYLE));
  DWORD exStyle = static_cast<DWORD>(GetWindowLongA(box, GWL_EXSTYLE));
  RECT frame{0, 0, clientW, clientH};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND owner = GetWindow(box, GW_OWNER);
  if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
  int left = std::max<int>(0, around.left + (around.right - around.left - w) / 2);
  int top = std::max<int>(0, around.top + (around.bottom - around.top - h) / 2);
  SetWindowPos(box, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* spec = reinterpret_cast<const BoxSpec*>(lParam);
      SetWindowLongPtrA(box, GWLP_USERDATA, lParam);
      BuildBox(box, *spec);
      return FALSE;  // the default button takes the focus when the box is first active
    }
    case WM_ACTIVATE: {
      auto* spec = reinterpret_cast<BoxSpec*>(GetWindowLongPtrA(box, GWLP_USERDATA));
      if (spec == nullptr || spec->focused || LOWORD(wParam) == WA_INACTIVE) return FALSE;
      spec->focused = true;
      HWND button = GetDlgItem(box, DefaultAnswer(spec->type, spec->buttons));
      SendMessageA(box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
      return TRUE;
    }
    case WM_COMMAND: {
      const auto* spec = reinterpret_cast<const BoxSpec*>(GetWindowLongPtrA(box, GWLP_USERDATA));
      if (spec == nullptr) return FALSE;
      int id = LOWORD(wParam);
      const auto& buttons = spec->buttons;
      if (std::find(buttons.begin(), buttons.end(), id) != buttons.end()) {
        EndDialog(box, id);
      } else if (id == IDCANCEL && buttons.size() == 1 && buttons.front() == IDOK) {
        EndDialog(box, IDOK);  // Escape or the close box answers a box with only OK
      }
      // Otherwise a box without Cancel cannot be escaped: it waits for one of its buttons.
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

namespace vruser {

int RunMessageBoxWindow(HWND owner, const char* text, const char* caption, UINT type) {
  BoxSpec spec{text != nullptr ? text : "", caption != nullptr ? caption : "Error", type, ButtonsOf(type)};
  if (spec.buttons.empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  // An empty template: the controls are made when the box knows its text. It takes the
  // dialogs' font (8-point MS Sans Serif), not the system font.
  alignas(4) WORD tmpl[32] = {};
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  header.cdit = 0;
  header.cx = 100;
  header.cy = 40;
  std::memcpy(tmpl, &header, sizeof header);  // then no menu, the default class, no title
  size_t at = sizeof header / sizeof(WORD) + 3;
  tmpl[at++] = 8;
  for (const char* c = "MS Sans Serif"; *c; ++c) tmpl[at++] = static_cast<WORD>(*c);
  tmpl[at] = 0;
  MessageBeep(type & MB_ICONMASK);
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(tmpl), owner, BoxProc,
                                           reinterpret_cast<LPARAM>(&spec));
  return answer > 0 ? static_cast<int>(answer) : 0;
}

}  // namespace vruser

namespace vrplat::headless {

bool IsHeadless() { return !vrplat::presenter::Active(); }

void AddMessageBoxRule(const std::string& textPart, const std::string& captionPart, int answer) {
  vruser::HeldLock<std::mutex> guard(State().mutex);
  State().rules.push_back(Rule{textPart, captionPart, answer});
}

void WhileMessageBoxOpen(std::function<void()> action) {
  vruser::HeldLock<std::mutex> guard(State().mutex);
  State().whileOpen = std::move(action);
}

void ClearMessageBoxRules() {
  vruser::HeldLock<std::mutex> guard(State().mutex);
  State().rules.clear();
}

std::vector<MessageBoxRecord> TakeMessageBoxLog() {
  vruser::HeldLock<std::mutex> guard(State().mutex);
  std::vector<MessageBoxRecord> log(State().boxes.begin(), State().boxes.end());
  State().boxes.clear();
  return log;
}

std::vector<UINT> TakeBeepLog() {
  vruser::HeldLock<std::mutex> guard(State().mutex);
  std::vector<UINT> log(State().beeps.begin(), State().beeps.end());
  State().beeps.clear();
  return log;
}

}  // namespace vrplat::headless

// A rule answers a box only with one of the box's own buttons; a rule whose answer the
// box cannot give does not match it.
WINBASEAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (owner != nullptr && !vruser::FindWindowRecord(owner)) return 0;
  std::vector<int> buttons = ButtonsOf(type);
  if (buttons.empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  vrplat::headless::MessageBoxRecord record;
  record.owner = owner;
  record.caption = caption != nullptr ? caption : "Error";
  record.text = text != nullptr ? text : "";
  record.type = type;
  record.answer = DefaultAnswer(type, buttons);

  // What the box's loop would do meanwhile (repaint its owner, run the idle timer).
  std::function<void()> meanwhile;
  {
    vruser::HeldLock<std::mutex> guard(State().mutex);
    meanwhile = State().whileOpen;
  }
  if (meanwhile) meanwhile();
  bool ruled = false;
  {
    vruser::HeldLock<std::mutex> guard(State().mutex);
    const auto& rules = State().rules;
    for (auto rule = rules.rbegin(); rule != rules.rend() && !ruled; ++rule) {
      bool isButton = false;
      for (int button : buttons) isButton = isButton || button == rule->answer;
      if (isButton && Contains(record.text, rule->textPart) && Contains(record.caption, rule->captionPart)) {
        record.answer = rule->answer;
        ruled = true;
      }
    }
  }
  // With a person at the screen, a box no rule answers waits for a button; the lock is not
  // held meanwhile, as the box's loop may show other boxes.
  // A box that names no owner belongs to the active window, which it holds still while it is up.
  if (!ruled && !vrplat::headless::IsHeadless()) {
    HWND shownOwner = owner != nullptr ? owner : GetActiveWindow();
    record.answer = vruser::RunMessageBoxWindow(shownOwner, record.text.c_str(), record.caption.c_str(), type);
    if (record.answer == 0) return 0;
  }
  vruser::HeldLock<std::mutex> guard(State().mutex);
  auto& boxes = State().boxes;
  boxes.push_back(record);
  if (boxes.size() > kMaxLogged) boxes.pop_front();
  return record.answer;
}

// There is no sound device: a tone is not played.
WINBASEAPI BOOL WINAPI Beep(DWORD, DWORD) { return TRUE; }

// There is no sound device: the beep is only recorded.
WINBASEAPI BOOL WINAPI MessageBeep(UINT type) {
  vruser::HeldLock<std::mutex> guard(State().mutex);
  auto& beeps = State().beeps;
  beeps.push_back(type);
  if (beeps.size() > kMaxLogged) beeps.pop_front();
  return TRUE;
}
