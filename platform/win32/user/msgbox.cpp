// Message boxes and beeps. On the headless display nobody is at the screen: a message box
// is answered at once, by the newest rule that matches it or else by its default button,
// and kept in a log that tests read.
#include <deque>
#include <mutex>
#include "platform/win32/user/userinternal.h"
#include "win32/headless.h"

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
};

HeadlessState& State() {
  static HeadlessState* state = new HeadlessState;  // lives as long as the process
  return *state;
}

// The buttons of each box type, left to right.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return {IDOK};
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
      return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
      return {};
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

}  // namespace

namespace vrplat::headless {

// No presenter exists yet, so every display is headless.
bool IsHeadless() { return true; }

void AddMessageBoxRule(const std::string& textPart, const std::string& captionPart, int answer) {
  std::lock_guard<std::mutex> guard(State().mutex);
  State().rules.push_back(Rule{textPart, captionPart, answer});
}

void ClearMessageBoxRules() {
  std::lock_guard<std::mutex> guard(State().mutex);
  State().rules.clear();
}

std::vector<MessageBoxRecord> TakeMessageBoxLog() {
  std::lock_guard<std::mutex> guard(State().mutex);
  std::vector<MessageBoxRecord> log(State().boxes.begin(), State().boxes.end());
  State().boxes.clear();
  return log;
}

std::vector<UINT> TakeBeepLog() {
  std::lock_guard<std::mutex> guard(State().mutex);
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

  // The headless answer; a presenter would show the box and wait for a button instead.
  std::lock_guard<std::mutex> guard(State().mutex);
  const auto& rules = State().rules;
  for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
    bool isButton = false;
    for (int button : buttons) isButton = isButton || button == rule->answer;
    if (isButton && Contains(record.text, rule->textPart) && Contains(record.caption, rule->captionPart)) {
      record.answer = rule->answer;
      break;
    }
  }
  auto& boxes = State().boxes;
  boxes.push_back(record);
  if (boxes.size() > kMaxLogged) boxes.pop_front();
  return record.answer;
}

// There is no sound device: the beep is only recorded.
WINBASEAPI BOOL WINAPI MessageBeep(UINT type) {
  std::lock_guard<std::mutex> guard(State().mutex);
  auto& beeps = State().beeps;
  beeps.push_back(type);
  if (beeps.size() > kMaxLogged) beeps.pop_front();
  return TRUE;
}
