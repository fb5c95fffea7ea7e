// The headless UI driver: finding windows, input through the message queue, rules that
// answer modal dialogs and popup menus, and pictures.
#include "uidriver/uidriver.h"

#include <cstring>
#include <map>
#include <mutex>
#include "win32/controls.h"
#include "win32/dialogs.h"
#include "win32/headless.h"
#include "win32/menus.h"
#include "win32/string.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"
#include "win32/user.h"

namespace vrplat::uidriver {
namespace {

// ---------------------------------------------------------------------------------------
// Finding.

std::string ClassOf(HWND window) {
  char name[256];
  int length = GetClassNameA(window, name, sizeof name);
  // A failed call gives an empty string, which can never equal the non-empty class name that
  // Matches compares it with.
  return std::string(name, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string TitleOf(HWND window) {
  int length = GetWindowTextLengthA(window);
  // One byte more than the length, because GetWindowTextA counts the terminator in the buffer
  // size. A title of 4 characters needs 5 bytes; the resize below then cuts the string to what was
  // really copied, so no terminator stays inside it.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  int got = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// An empty class name, an empty title and an id of -1 each mean "no condition", and the conditions
// that are set must all hold. Class names are compared without regard to case, as window classes
// are; titles must be equal to the letter.
bool Matches(HWND window, const WindowQuery& query) {
  if (query.visibleOnly && !IsWindowVisible(window)) return false;
  if (!query.className.empty() && lstrcmpiA(ClassOf(window).c_str(), query.className.c_str()) != 0) return false;
  if (!query.title.empty() && TitleOf(window) != query.title) return false;
  if (query.id != -1) {
    // Only a child window keeps a control id in this slot, so a top-level window never matches a
    // query by id.
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) return false;
    if (GetWindowLongA(window, GWL_ID) != query.id) return false;
  }
  return true;
}

// Depth first, in z-order: a window comes before its own descendants, and those before its next
// sibling. Descendants are searched even when their parent does not match. FindFirst relies on
// this order for what "first" means.
void Walk(HWND parent, const WindowQuery& query, std::vector<HWND>& out) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (Matches(child, query)) out.push_back(child);
    Walk(child, query, out);
  }
}

// ---------------------------------------------------------------------------------------
// Input.

// The dialog whose navigation a message goes through: the nearest ancestor (or the
// window itself) of the dialog class.
HWND DialogFor(HWND window) {
  HWND found = nullptr;
  for (HWND at = window; at != nullptr && at != GetDesktopWindow(); at = GetParent(at)) {
    // The walk goes on after a match, so a dialog further out replaces one found inside it. It
    // ends with the first window that is not a child, which keeps an owner window from being taken
    // for a parent.
    if (lstrcmpiA(ClassOf(at).c_str(), "#32770") == 0) found = at;
    if (!(GetWindowLongA(at, GWL_STYLE) & WS_CHILD)) break;
  }
  return found;
}

// Modifier keys held down through the input path for the length of one input.
class HeldKeys {
 public:
  explicit HeldKeys(unsigned modifiers) : modifiers_(modifiers) {
    if (modifiers_ & kShift) vrplat::ui::Key(VK_SHIFT, true);
    if (modifiers_ & kControl) vrplat::ui::Key(VK_CONTROL, true);
    if (modifiers_ & kAlt) vrplat::ui::Key(VK_MENU, true);
    // The key-down messages are handled here, so the modifiers are already in effect when the
    // input that follows is sent.
    Pump();
  }
  // Releases in the reverse order of the presses. Since this runs at the end of the scope, a
  // caller has to declare the object before its input and keep it alive until that input has been
  // pumped.
  ~HeldKeys() {
    if (modifiers_ & kAlt) vrplat::ui::Key(VK_MENU, false);
    if (modifiers_ & kControl) vrplat::ui::Key(VK_CONTROL, false);
    if (modifiers_ & kShift) vrplat::ui::Key(VK_SHIFT, false);
    Pump();
  }

 private:
  unsigned modifiers_;
};

// A client point of a window on the screen (the middle by default).
POINT ScreenPoint(HWND window, int x, int y) {
  RECT client{};
  GetClientRect(window, &client);
  // Each axis is decided on its own: in a client area of 80 by 20, x = -1 and y = 5 give the point
  // (40, 5). A negative coordinate therefore always means the middle and cannot name a point
  // outside the client area.
  POINT at{x >= 0 ? x : client.right / 2, y >= 0 ? y : client.bottom / 2};
  ClientToScreen(window, &at);
  return at;
}

// Pumps after each change of the button, so that the window has handled the press before the
// release is sent.
void Button(POINT at, int button, bool down) {
  vrplat::ui::MouseButton(at.x, at.y, button, down);
  Pump();
}

// ---------------------------------------------------------------------------------------
// Dialog rules.

struct Rule {
  DialogMatch match;
  std::vector<DialogStep> steps;
  bool once;
};

struct MenuRule {
  MenuAnswer answer;
  bool once;
};

// The mutex guards the rules, the logs and the setting for unanswered dialogs. The idle hooks copy
// what they need and let go of it before they send any input, because a step may itself add a rule
// or open another dialog, and the mutex is not recursive.
struct DriverState {
  std::mutex mutex;
  std::vector<Rule> rules;
  std::vector<DialogRecord> log;
  std::vector<MenuRule> menuRules;
  std::vector<MenuRecord> menuLog;
  Unanswered unanswered = Unanswered::Cancel;
  bool installed = false;
};

DriverState& State() {
  // Never deleted, so the hooks and the tests can still reach it while static objects are being
  // destroyed.
  static auto* state = new DriverState;
  return *state;
}

// An empty title and a template id of 0 match every dialog, so a rule with neither answers
// whatever comes up. A dialog without a title is compared as if its title were empty.
bool RuleMatches(const Rule& rule, const vrplat::ui::ModalDialogInfo& info) {
  if (!rule.match.title.empty() && rule.match.title != (info.title != nullptr ? info.title : "")) return false;
  if (rule.match.templateId != 0 && rule.match.templateId != info.templateId) return false;
  return true;
}

// A dialog that is hidden but not yet destroyed counts as closed, so no more steps are sent to it.
bool StillOpen(HWND dialog) { return IsWindow(dialog) && IsWindowVisible(dialog); }

// Carries out one step through the same input functions that tests call directly. A step that
// names a control the dialog does not have does nothing and reports nothing.
void RunStep(HWND dialog, const DialogStep& step) {
  switch (step.kind) {
    case DialogStep::PressButton:
      if (HWND button = GetDlgItem(dialog, step.id)) Click(button);
      break;
    case DialogStep::TypeInto:
      if (HWND control = GetDlgItem(dialog, step.id)) {
        // As tabbing to it would: the focus, and its text selected so typing replaces it.
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
        Pump();
        TypeText(step.text);
      }
      break;
    case DialogStep::SetCheck:
      if (HWND button = GetDlgItem(dialog, step.id)) {
        // Clicks until the button shows the wanted state, as a user would, so the dialog gets its
        // usual notifications. An automatic three-state box going from 0 to 2 takes two clicks,
        // and the third pass finds the state reached. The limit ends the loop for a button that
        // never gets there, and the check for an open dialog covers a click that closes it.
        for (int i = 0; i < 3 && StillOpen(dialog); ++i) {
          if (static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0)) == step.value) break;
          Click(button);
        }
      }
      break;
    case DialogStep::Key: PressKey(step.value, step.modifiers); break;
    case DialogStep::Close:
      // Posted, not sent, so the close request arrives through the queue like other input; Pump
      // then delivers it.
      PostMessageA(dialog, WM_CLOSE, 0, 0);
      Pump();
      break;
    case DialogStep::Run:
      if (step.run) step.run(dialog);
      Pump();
      break;
  }
}

// The modal loop's idle call: the newest matching rule's steps run one after the other,
// each with its messages handled before the next.
bool OnModalIdle(const vrplat::ui::ModalDialogInfo& info, void*) {
  // Holds a copy of the rule's steps, since they run after the lock is released and after a
  // one-time rule has been erased.
  std::vector<DialogStep> steps;
  bool matched = false;
  Unanswered unanswered;
  {
    DriverState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    // Counts down with an unsigned index: with three rules it visits 2, 1, 0 and stops. The last
    // rule added is tried first, so a test can override a general rule by adding a narrower one
    // later.
    for (size_t i = state.rules.size(); i-- > 0;) {
      if (!RuleMatches(state.rules[i], info)) continue;
      steps = state.rules[i].steps;
      matched = true;
      // Removed before its steps run, so a second dialog opened by one of those steps cannot use
      // the same one-time rule again.
      if (state.rules[i].once) state.rules.erase(state.rules.begin() + static_cast<long>(i));
      break;
    }
    // Recorded before any step runs, and for unmatched dialogs too. The entry of an outer dialog
    // thus comes before those of dialogs that its steps open.
    state.log.push_back(DialogRecord{info.title != nullptr ? info.title : "", info.templateId, matched});
    unanswered = state.unanswered;
  }
  HWND dialog = info.dialog;
  if (!matched) {
    // With any other setting the unmatched dialog is only logged and stays open.
    if (unanswered == Unanswered::Cancel) {
      // Sent even when the dialog has no Cancel button; the control handle in the message is then
      // null.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      Pump();
      // A dialog that Cancel does not end (it has none) is closed as closing it would; one
      // that has ended is left alone.
      vrplat::ui::EndAsClosed(dialog, false);
      Pump();
    }
    return false;
  }
  for (const DialogStep& step : steps) {
    // An earlier step, such as pressing OK, may have ended the dialog; the steps left over are
    // dropped.
    if (!StillOpen(dialog)) break;
    RunStep(dialog, step);
  }
  return false;
}

// A menu item's text as a person reads it: the '&' marks gone ("&&" is one '&') and
// nothing from the tab on.
std::string ShownText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
    if (text[i] == '&') {
      // "&Save &&Go\tCtrl+S" becomes "Save &Go": the first mark is dropped, the pair gives one
      // '&', and the tab ends the text. A single mark at the very end is dropped as well.
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

// The command of the first item with this text in the menu or its submenus; 0 when
// none has it (or it names a submenu).
UINT CommandOfText(HMENU menu, const std::string& wanted, int depth = 0) {
  // GetSubMenu gives null for an item without a submenu, so the recursion below may pass its
  // result on unchecked. The depth limit stops the search in a menu that contains itself.
  if (menu == nullptr || depth > 16) return 0;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char buffer[512] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), buffer, sizeof buffer, MF_BYPOSITION);
    UINT id = GetMenuItemID(menu, i);
    // GetMenuItemID gives -1 for an item that opens a submenu, and 0 is the value for "not found",
    // so neither can be chosen. The wanted text is compared with the shown form: a rule says
    // "Save", not "&Save".
    if (id != static_cast<UINT>(-1) && id != 0 && ShownText(buffer) == wanted) return id;
  }
  // Submenus are searched only after all items of this level, so an item here wins over one with
  // the same text deeper down.
  for (int i = 0; i < count; ++i) {
    if (UINT id = CommandOfText(GetSubMenu(menu, i), wanted, depth + 1)) return id;
  }
  return 0;
}

// The command of the first owner-drawn item with this item data in the menu or its submenus;
// 0 when none has it.
UINT CommandOfDrawn(HMENU menu, ULONG_PTR data, int depth = 0) {
  if (menu == nullptr || depth > 16) return 0;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_SUBMENU;
    // An item that cannot be queried is passed over, and the search goes on with the next.
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    // An owner-drawn item need not have any text, so its item data is what identifies it. Items
    // that open a submenu are left out, as they stand for no command.
    if ((info.fType & MFT_OWNERDRAW) && !info.hSubMenu && info.wID != 0 && info.dwItemData == data) return info.wID;
  }
  for (int i = 0; i < count; ++i) {
    if (UINT id = CommandOfDrawn(GetSubMenu(menu, i), data, depth + 1)) return id;
  }
  return 0;
}

// The menu loop's idle call: the oldest rule answers; without one the menu is cancelled.
bool OnMenuIdle(const vrplat::ui::PopupMenuInfo& info, void*) {
  MenuAnswer answer;
  bool matched = false;
  {
    DriverState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    if (!state.menuRules.empty()) {
      // Copied, because the rule may be erased just below and the menu is answered after the lock
      // is released.
      answer = state.menuRules.front().answer;
      matched = true;
      // One-time rules are used up in the order they were added, one for each call. A rule that is
      // not one-time stays in front and keeps answering, so rules added after it are not reached
      // until the list is cleared.
      if (state.menuRules.front().once) state.menuRules.erase(state.menuRules.begin());
    }
  }
  UINT command = 0;
  bool chosen = false;
  if (matched && answer.kind != MenuAnswer::Cancel) {
    command = answer.kind == MenuAnswer::Command ? answer.command
              : answer.kind == MenuAnswer::Drawn ? CommandOfDrawn(info.menu, answer.data)
                                                 : CommandOfText(info.menu, answer.text);
    // A command of 0 means that the text or item data was not found, and is never offered to the
    // menu.
    chosen = command != 0 && vrplat::ui::ChooseMenuItem(command);
  }
  // Reached for a cancel rule, for no rule at all, for an item that was not found and for a choice
  // that was refused, so the menu does not stay open waiting for input.
  if (!chosen) EndMenu();
  {
    DriverState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    // A cancel that a rule asked for counts as answered, with command 0. A rule whose item was not
    // found or could not be chosen is logged as unanswered, which lets a test tell the two apart.
    bool answered = matched && (answer.kind == MenuAnswer::Cancel || chosen);
    state.menuLog.push_back(MenuRecord{info.menu, answered, chosen ? command : 0});
  }
  return false;
}

}  // namespace

std::vector<HWND> FindWindows(const WindowQuery& query) {
  std::vector<HWND> found;
  // The root is only where the search starts and is never part of the result.
  HWND root = query.within != nullptr ? query.within : GetDesktopWindow();
  Walk(root, query, found);
  return found;
}

HWND FindFirst(const WindowQuery& query) {
  std::vector<HWND> found = FindWindows(query);
  return found.empty() ? nullptr : found.front();
}

HWND FindByTitle(const std::string& title) {
  WindowQuery query;
  query.title = title;
  return FindFirst(query);
}

HWND FindByClass(const std::string& className) {
  WindowQuery query;
  query.className = className;
  return FindFirst(query);
}

// Searches all descendants, where GetDlgItem looks at direct children only, so a control on a page
// inside the dialog is found too. A null parent widens the search to the whole desktop.
HWND FindControl(HWND parent, int id) {
  WindowQuery query;
  query.id = id;
  query.within = parent;
  return FindFirst(query);
}

void Pump() {
  MSG msg;
  // A bound, so that a window that keeps posting to itself cannot hold the test forever.
  for (int handled = 0; handled < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++handled) {
    // The quit message belongs to the program's own loop, so it is posted again with its exit
    // code. Returning at once matters: the next PeekMessageA would only fetch the same message
    // again.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    HWND dialog = msg.hwnd != nullptr ? DialogFor(msg.hwnd) : nullptr;
    // IsDialogMessageA handles Tab, Enter, Escape and the like, and has already dispatched the
    // message when it returns true; dispatching it again would deliver it twice. Messages without
    // a window skip this step.
    if (dialog == nullptr || !IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void Click(HWND window, int x, int y, unsigned modifiers) {
  if (!IsWindow(window)) return;
  POINT at = ScreenPoint(window, x, y);
  // Held until the function returns, so both the press and the release of the button see the
  // modifiers.
  HeldKeys held(modifiers);
  vrplat::ui::MouseMove(at.x, at.y);
  Pump();
  Button(at, vrplat::ui::kLeftButton, true);
  Button(at, vrplat::ui::kLeftButton, false);
}

void DoubleClick(HWND window, int x, int y) {
  if (!IsWindow(window)) return;
  POINT at = ScreenPoint(window, x, y);
  vrplat::ui::MouseMove(at.x, at.y);
  Pump();
  // Sends two full clicks at one point and no double-click message of its own; the input path has
  // to recognise the pair.
  for (int i = 0; i < 2; ++i) {
    Button(at, vrplat::ui::kLeftButton, true);
    Button(at, vrplat::ui::kLeftButton, false);
  }
}

void RightClick(HWND window, int x, int y) {
  if (!IsWindow(window)) return;
  POINT at = ScreenPoint(window, x, y);
  vrplat::ui::MouseMove(at.x, at.y);
  Pump();
  Button(at, vrplat::ui::kRightButton, true);
  Button(at, vrplat::ui::kRightButton, false);
}

void Drag(HWND window, POINT from, POINT to, int steps) {
  if (!IsWindow(window)) return;
  // Also keeps the division below from dividing by zero.
  if (steps < 1) steps = 1;
  POINT start = ScreenPoint(window, from.x, from.y);
  POINT end = ScreenPoint(window, to.x, to.y);
  vrplat::ui::MouseMove(start.x, start.y);
  Pump();
  Button(start, vrplat::ui::kLeftButton, true);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing keeps the rounding from adding up: 10 pixels in 4 steps give
    // offsets 2, 5, 7 and 10. The last move lands exactly on the end point, where the button is
    // released.
    vrplat::ui::MouseMove(start.x + (end.x - start.x) * i / steps, start.y + (end.y - start.y) * i / steps);
    Pump();
  }
  Button(end, vrplat::ui::kLeftButton, false);
}

void PressKey(UINT virtualKey, unsigned modifiers) {
  // Outlives both key messages, so the key goes up before its modifiers do.
  HeldKeys held(modifiers);
  vrplat::ui::Key(virtualKey, true);
  Pump();
  vrplat::ui::Key(virtualKey, false);
  Pump();
}

// One character at a time, each handled before the next, as separate key strokes are.
void TypeText(const std::string& text) {
  for (char ch : text) {
    char one[2] = {ch, 0};
    vrplat::ui::Type(one);
    Pump();
  }
}

// This and the builders below only describe a step. Nothing is sent until a dialog matches the
// rule that holds it.
DialogStep PressButton(int id) {
  DialogStep step;
  step.kind = DialogStep::PressButton;
  step.id = id;
  return step;
}
DialogStep TypeInto(int id, const std::string& text) {
  DialogStep step;
  step.kind = DialogStep::TypeInto;
  step.id = id;
  step.text = text;
  return step;
}
// The state is a value that BM_GETCHECK returns: 0 for unchecked, 1 for checked, 2 for
// indeterminate.
DialogStep SetCheck(int id, UINT state) {
  DialogStep step;
  step.kind = DialogStep::SetCheck;
  step.id = id;
  step.value = state;
  return step;
}
DialogStep Key(UINT virtualKey, unsigned modifiers) {
  DialogStep step;
  step.kind = DialogStep::Key;
  step.value = virtualKey;
  step.modifiers = modifiers;
  return step;
}
DialogStep CloseDialog() {
  DialogStep step;
  step.kind = DialogStep::Close;
  return step;
}
DialogStep Run(std::function<void(HWND dialog)> action) {
  DialogStep step;
  step.kind = DialogStep::Run;
  step.run = std::move(action);
  return step;
}

void Install() {
  DriverState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  // The hooks are set again each time: a test that put a hook of its own in their place gets
  // the driver back.
  state.installed = true;
  vrplat::ui::SetModalDialogHook(OnModalIdle, nullptr);
  vrplat::ui::SetPopupMenuHook(OnMenuIdle, nullptr);
}

MenuAnswer ChooseCommand(UINT command) {
  MenuAnswer answer;
  answer.kind = MenuAnswer::Command;
  answer.command = command;
  return answer;
}
MenuAnswer ChooseText(const std::string& text) {
  MenuAnswer answer;
  answer.kind = MenuAnswer::Text;
  answer.text = text;
  return answer;
}
MenuAnswer ChooseDrawn(ULONG_PTR data) {
  MenuAnswer answer;
  answer.kind = MenuAnswer::Drawn;
  answer.data = data;
  return answer;
}
MenuAnswer CancelMenu() { return MenuAnswer{}; }

void AddPopupMenuRule(const MenuAnswer& answer, bool once) {
  // Called before the lock is taken, because Install locks the same non-recursive mutex. The other
  // functions that install the hooks keep this order too.
  Install();
  DriverState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.menuRules.push_back(MenuRule{answer, once});
}

void ClearPopupMenuRules() {
  DriverState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.menuRules.clear();
}

std::vector<MenuRecord> TakeMenuLog() {
  DriverState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  std::vector<MenuRecord> log;
  // The swap hands over the records and leaves the log empty, so each record is returned once and
  // a test sees only what came after the previous call.
  log.swap(state.menuLog);
  return log;
}

void AddDialogRule(const DialogMatch& match, std::vector<DialogStep> steps, bool once) {
  Install();
  DriverState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Added at the back, where OnModalIdle starts its search. Menu rules are also added at the back
  // but are used from the front.
  state.rules.push_back(Rule{match, std::move(steps), once});
}

// Clears the rules only; the log and the setting for unanswered dialogs stay as they are.
void ClearDialogRules() {
  DriverState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.rules.clear();
}

void SetUnansweredDialogs(Unanswered what) {
  Install();
  DriverState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.unanswered = what;
}

std::vector<DialogRecord> TakeDialogLog() {
  DriverState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  std::vector<DialogRecord> log;
  log.swap(state.log);
  return log;
}

void AnswerMessageBox(const std::string& textPart, const std::string& captionPart, int answer) {
  // Goes to the message box rules of the headless layer and not to the list kept here, so
  // ClearDialogRules does not remove it.
  vrplat::headless::AddMessageBoxRule(textPart, captionPart, answer);
}

bool SavePng(HWND window, const std::string& path) { return vrplat::ui::CaptureWindowPng(window, path.c_str()); }

COLORREF PixelAt(HWND window, int x, int y) { return vrplat::ui::ReadPixel(window, x, y); }

}  // namespace vrplat::uidriver
