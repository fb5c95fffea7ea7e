// Key sending: the key-script compiler, and the playback of its queue into this program's own
// input queue (never into another program's); the recorder of this program's input.
#include "sys/keys.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "coresvc/forms.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "RTL/strprocs.h"
#include "sys/sysvalues.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "win32/gdi.h"
#include "win32/journal.h"
#include "win32/user.h"

namespace kelsys {

namespace krkeys {

struct KeyName {
  const char* name;
  int code;
};
const KeyName kKeyNames[] = {
#include "sys/keynames.inc"
};

constexpr int kBeginExact = 250, kEndExact = 251, kComment = 255;

int lookup(const std::string& name) {
  if (name.size() > 15) return -1;
  for (const KeyName& k : kKeyNames)
    if (strcasecmp(k.name, name.c_str()) == 0) return k.code;
  return -1;
}

void put32(std::vector<std::uint8_t>* q, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) q->push_back(std::uint8_t(v >> (8 * i)));
}

// The key that types a character, with Shift around it when the layout needs it.
void typeChar(char c, std::vector<std::uint8_t>* q) {
  const SHORT scan = VkKeyScanA(c);
  if (scan == -1) return;
  const bool shift = (scan & 0x100) != 0;
  if (shift) q->push_back(16);
  q->push_back(std::uint8_t(scan & 0xFF));
  if (shift) q->push_back(16);
}

int screenDpi(int index) {
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, index) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}
std::int32_t pixelsOf(std::int32_t twips, int index) {
  return std::int32_t(std::int64_t(twips) * screenDpi(index) / 1440);
}
std::int32_t twipsOf(std::int32_t pixels, int index) {
  return std::int32_t(std::int64_t(pixels) * 1440 / screenDpi(index));
}

class Compiler {
 public:
  Compiler(const std::string& text, std::vector<std::uint8_t>* q, bool* exact)
      : p_(text.c_str()), end_(text.c_str() + text.size()), q_(q), exact_(exact) {}
  int run() {
    while (p_ < end_)
      if (int rc = token()) return rc;
    return 0;
  }

 private:
  int token() {
    if (p_ >= end_) return 0;
    const char c = *p_;
    if (c == '\r' || c == '\n') {
      ++p_;
      if (c == '\r' && p_ < end_ && *p_ == '\n') ++p_;
      if (*exact_) q_->push_back(13);
      return 0;
    }
    if (!*exact_) {
      if (c == '+' || c == '^' || c == '%') {
        const std::uint8_t modifier = c == '+' ? 16 : c == '^' ? 17 : 18;
        ++p_;
        q_->push_back(modifier);
        const int rc = token();
        q_->push_back(modifier);
        return rc;
      }
      if (c == '(') {
        ++p_;
        for (;;) {
          if (p_ >= end_) return 34901;
          if (*p_ == ')') {
            ++p_;
            return 0;
          }
          if (int rc = token()) return rc;
        }
      }
      if (c == '~') {
        ++p_;
        q_->push_back(13);
        return 0;
      }
    }
    if (c == '{' && (!*exact_ || (end_ - p_ >= 9 && strncasecmp(p_ + 1, "ENDEXACT", 8) == 0))) {
      ++p_;
      return group();
    }
    ++p_;
    typeChar(c, q_);
    return 0;
  }

  // Skips through the group's closing brace.
  int close() {
    while (p_ < end_ && *p_ != '}') ++p_;
    if (p_ >= end_) return 34899;
    ++p_;
    return 0;
  }

  int group() {
    int code = -1;
    bool shift = false;
    if (p_ < end_ && *p_ == '}') {
      const SHORT scan = VkKeyScanA('}');
      code = scan & 0xFF;
      shift = (scan & 0x100) != 0;
      ++p_;
    } else if (end_ - p_ >= 2 && p_[0] == ' ' && p_[1] == '}') {
      q_->push_back(std::uint8_t(VkKeyScanA(' ') & 0xFF));
      p_ += 2;
      return 0;
    } else {
      const char* start = p_;
      while (p_ < end_ && *p_ != ' ' && *p_ != '}') ++p_;
      if (p_ >= end_) return 34899;
      code = lookup(std::string(start, p_));
      if (code < 0) return 34900;
    }
    if (code == kComment) return close();
    if (code == kKeyMessage) return message();
    std::int32_t count = 1;
    if (p_ < end_ && *p_ != '}') count = std::int32_t(std::strtol(p_, nullptr, 10));
    if (count == 0 && code != kKeyDelay) return 34902;
    if (shift) q_->push_back(16);
    switch (code) {
      case kKeyDelay:
        q_->push_back(kKeyDelay);
        put32(q_, std::uint32_t(count / 2));
        break;
      case kKeyAction:
      case kKeyMenu:
        q_->push_back(std::uint8_t(code));
        put32(q_, std::uint32_t(count));
        break;
      case kBeginExact: *exact_ = true; break;
      case kEndExact: *exact_ = false; break;
      case kKeyBreak: q_->push_back(kKeyBreak); break;
      default:
        for (std::int32_t i = 0; i < count; ++i) q_->push_back(std::uint8_t(code));
        break;
    }
    if (shift) q_->push_back(16);
    return close();
  }

  // {MSG name first second delay}: the parameters in hexadecimal, the delay in decimal; the
  // mouse messages' points are in twips.
  int message() {
    char name[36] = {};
    const char* stop = p_;
    while (stop < end_ && *stop != '}') ++stop;
    if (stop >= end_) return 34899;
    const std::string words(p_, stop);
    unsigned long first = 0, second = 0;
    long delay = 0;
    std::sscanf(words.c_str(), " %35s %lx %lx %ld", name, &first, &second, &delay);
    std::uint32_t id = TraceFindMsgId(name);
    if (id >= 512 && id <= 521) {
      first = std::uint32_t(pixelsOf(std::int32_t(first), LOGPIXELSX));
      second = std::uint32_t(pixelsOf(std::int32_t(second), LOGPIXELSY));
    }
    q_->push_back(kKeyMessage);
    put32(q_, id);
    put32(q_, std::uint32_t(first));
    put32(q_, std::uint32_t(second));
    put32(q_, std::uint32_t(delay));
    return close();
  }

  const char* p_;
  const char* end_;
  std::vector<std::uint8_t>* q_;
  bool* exact_;
};

}  // namespace krkeys

int compileKeyScript(const std::string& text, std::vector<std::uint8_t>* queue, bool* exact) {
  return krkeys::Compiler(text, queue, exact).run();
}

double clampKeySpeed(double speed) { return speed <= 0 ? 1.0 : speed > 200 ? 200.0 : speed; }

std::string recordedLine(const KeyEvent& e) {
  if (!e.message) return "";
  std::uint32_t first = e.first, second = e.second;
  if (e.message >= 512 && e.message <= 521) {
    first = std::uint32_t(krkeys::twipsOf(std::int32_t(first), LOGPIXELSX));
    second = std::uint32_t(krkeys::twipsOf(std::int32_t(second), LOGPIXELSY));
  }
  char line[160];
  std::snprintf(line, sizeof line, "{MSG %s 0x%lx 0x%lx %ld}\r\n", TraceFindName(e.message, 0),
                static_cast<unsigned long>(first), static_cast<unsigned long>(second), static_cast<long>(e.delay));
  return line;
}

namespace krkeys {

using D = kelDatum;
using A = kelDatum* const*;

// The player: one queue at a time, its key delay and message speed kept between playbacks. A
// playback that the caller does not wait for runs from a timer of this thread, so that its
// events are taken by whatever loop runs meanwhile (a dialog's, say).
struct Step {
  enum Kind { Down, Up, Post } kind = Down;
  std::uint8_t key = 0;
  std::uint32_t message = 0, first = 0, second = 0;
  std::uint32_t delay = 0;  // milliseconds before the event
};
struct Player {
  std::vector<std::uint8_t> queue;
  std::size_t read = 0;
  bool playing = false;
  bool exact = false;
  std::uint32_t keyDelay = 0;
  double speed = 1.0;
  std::int16_t endAction = 0;
  bool shift = false, control = false, alt = false;
  bool upPending = false;  // a non-modifier key is down
  std::uint8_t upKey = 0;
  UINT_PTR timer = 0;  // the timer of a playback nobody waits for
  bool held = false;   // the timer's event, due when it fires
  Step next;
  // The running form when the playback started, which its actions and menu commands reach.
  std::uint32_t form = 0;
  HWND formWindow = nullptr;
};
Player gPlayer;

// The running form of the script that starts a playback: the document of its current self.
void captureForm() {
  Player& p = gPlayer;
  p.form = 0;
  p.formWindow = nullptr;
  const kelDisplayServices* forms = kelGetDisplayServices();
  const std::uint32_t self = kelHostCurrentSelf();
  if (!forms || !forms->documentOf || !forms->formWindowOf || !self) return;
  p.form = forms->documentOf(self);
  p.formWindow = p.form ? forms->formWindowOf(p.form) : nullptr;
}
// The captured form while its window is still the one it had; 0 once it has gone.
std::uint32_t liveForm() {
  const Player& p = gPlayer;
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (!p.form || !p.formWindow || !forms || !IsWindow(p.formWindow)) return 0;
  return forms->formWindowOf(p.form) == p.formWindow ? p.form : 0;
}
// Whom the form's commands go to: its active object, else the form itself.
std::uint32_t commandTarget(std::uint32_t form) {
  const kelDisplayServices* forms = kelGetDisplayServices();
  const std::uint32_t active = forms && forms->activeObjectOf ? forms->activeObjectOf(form) : 0;
  return active ? active : form;
}
// The end action of a playback, posted to the form window for its command target to perform.
void postEndAction() {
  const Player& p = gPlayer;
  const std::uint32_t form = p.endAction ? liveForm() : 0;
  const kelDisplayServices* forms = kelGetDisplayServices();
  if (form && forms->postAction) forms->postAction(commandTarget(form), p.endAction);
}

// The dialog whose navigation a message goes through: the outermost dialog of the window's
// chain of child windows, or null.
HWND dialogOf(HWND window) {
  HWND found = nullptr;
  for (HWND at = window; at; at = GetParent(at)) {
    char name[16] = {};
    if (GetClassNameA(at, name, sizeof name) && std::strcmp(name, "#32770") == 0) found = at;
    if (!(GetWindowLongA(at, GWL_STYLE) & WS_CHILD)) break;
  }
  return found;
}
// The waiting playback's loop: runs what is queued as the loop that would have taken it (a key
// for a dialog's control goes through the dialog's navigation: Tab, Enter, Esc), except the
// program's exit command, which is held back (the last one kept) until the playback ends.
struct HeldExit {
  MSG message{};
  bool held = false;
};
void pump(HeldExit* exit) {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {  // the program's end goes back to its own loop
      PostQuitMessage(int(m.wParam));
      return;
    }
    if (m.message == WM_COMMAND && APhasExitMsg(nullptr, &m, 0) == DESKCMD_FILE_EXIT) {
      exit->message = m;
      exit->held = true;
      continue;
    }
    HWND dialog = m.hwnd ? dialogOf(m.hwnd) : nullptr;
    if (dialog && IsDialogMessageA(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}
bool closing() {
  const APInfo* app = AppGetInfo();
  return app && (app->flags & APF_CLOSING);
}
// Waits the milliseconds running the loop; false when the program began to close meanwhile.
bool wait(std::uint32_t ms, HeldExit* exit) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (closing()) return false;
    pump(exit);
    if (GetTickCount() - start >= ms) return !closing();
    Sleep(1);
  }
}
void press(std::uint8_t key, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.wScan = WORD(MapVirtualKeyA(key, 0));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}
std::uint32_t get32(const std::vector<std::uint8_t>& q, std::size_t* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4 && *at < q.size(); ++i, ++*at) v |= std::uint32_t(q[*at]) << (8 * i);
  return v;
}

// The next event of the queue, or false at its end: a key held down comes up first (after the
// key delay), the modifiers toggle, a message event waits its own delay divided by the speed.
bool nextStep(Step* s) {
  Player& p = gPlayer;
  if (p.upPending) {
    p.upPending = false;
    *s = Step{Step::Up, p.upKey, 0, 0, 0, p.keyDelay};
    return true;
  }
  while (p.read < p.queue.size()) {
    const std::uint8_t code = p.queue[p.read++];
    switch (code) {
      case kKeyDelay: p.keyDelay = get32(p.queue, &p.read); break;
      case kKeyBreak: break;
      case kKeyAction:
      case kKeyMenu: {
        const std::uint32_t id = get32(p.queue, &p.read);
        if (const std::uint32_t form = liveForm()) {
          const std::uint32_t target = commandTarget(form);
          if (code == kKeyAction)
            UI_ddt_action(target, id);
          else
            UI_ddt_menu_action(target, id);
          if (!p.playing) return false;  // the command ended the playback
        }
        break;
      }
      case kKeyMessage: {
        const std::uint32_t msg = get32(p.queue, &p.read), first = get32(p.queue, &p.read);
        const std::uint32_t second = get32(p.queue, &p.read), delay = get32(p.queue, &p.read);
        *s = Step{Step::Post, 0, msg, first, second, std::uint32_t(delay / p.speed)};
        return true;
      }
      case 16:
      case 17:
      case 18: {
        bool& state = code == 16 ? p.shift : code == 17 ? p.control : p.alt;
        state = !state;
        *s = Step{state ? Step::Down : Step::Up, code, 0, 0, 0, p.keyDelay};
        return true;
      }
      default:
        p.upPending = true;
        p.upKey = code;
        *s = Step{Step::Down, code, 0, 0, 0, p.keyDelay};
        return true;
    }
  }
  return false;
}
// A mouse event of a recording: the pointer goes to its point (screen pixels) and the button
// goes down or up there, through this program's own input, so that the window under the point
// (or the one that holds the capture) receives it as the user's.
void playMouse(const Step& s) {
  SetCursorPos(int(std::int32_t(s.first)), int(std::int32_t(s.second)));
  DWORD button = 0;
  switch (s.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: button = MOUSEEVENTF_LEFTDOWN; break;
    case WM_LBUTTONUP: button = MOUSEEVENTF_LEFTUP; break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: button = MOUSEEVENTF_RIGHTDOWN; break;
    case WM_RBUTTONUP: button = MOUSEEVENTF_RIGHTUP; break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: button = MOUSEEVENTF_MIDDLEDOWN; break;
    case WM_MBUTTONUP: button = MOUSEEVENTF_MIDDLEUP; break;
    default: return;  // a move: the pointer has moved
  }
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = button;
  SendInput(1, &in, sizeof in);
}
void perform(const Step& s) {
  if (s.kind == Step::Post && s.message >= WM_MOUSEMOVE && s.message <= WM_MBUTTONDBLCLK)
    playMouse(s);
  else if (s.kind == Step::Post)
    PostMessageA(GetFocus(), s.message, WPARAM(s.first), LPARAM(s.second));
  else
    press(s.key, s.kind == Step::Up);
}
// The end of a playback: the modifiers still down come up and the queue goes.
void finish() {
  Player& p = gPlayer;
  for (std::uint8_t m : {16, 17, 18}) {
    bool& state = m == 16 ? p.shift : m == 17 ? p.control : p.alt;
    if (state) press(m, true);
    state = false;
  }
  if (p.timer) KillTimer(nullptr, p.timer);
  p.timer = 0;
  p.held = false;
  p.upPending = false;
  p.queue.clear();
  p.read = 0;
  p.playing = false;
  p.exact = false;
  APSetPeeks(1);
}

// Plays the queue into this program's input queue and waits for its end, running the messages
// meanwhile; the program's close ends it. Codes added while it plays join the queue. A held-back
// exit command is posted again at the end. A script failure that an action or menu command
// raises ends the playback and goes on to the caller.
void play() {
  gPlayer.playing = true;
  HeldExit exit;
  Step s;
  bool going = true;
  try {
    while (going && nextStep(&s)) {
      going = wait(s.delay, &exit);
      if (going) perform(s);
    }
  } catch (...) {
    finish();
    throw;
  }
  if (going && gPlayer.playing) postEndAction();
  if (going) pump(&exit);
  finish();
  if (exit.held) PostMessageA(exit.message.hwnd, exit.message.message, exit.message.wParam, exit.message.lParam);
}

// The timer's turn: the event it waited for, then every event due at once, until one has to
// wait (the timer is set for it) or the queue ends.
// No script waits for it, so a script failure that a command raises only ends the playback.
void CALLBACK playTimed(HWND, UINT, UINT_PTR, DWORD) {
  Player& p = gPlayer;
  if (p.timer) KillTimer(nullptr, p.timer);
  p.timer = 0;
  if (p.held) {
    p.held = false;
    perform(p.next);
  }
  Step s;
  try {
    while (nextStep(&s)) {
      if (s.delay) {
        p.next = s;
        p.held = true;
        p.timer = SetTimer(nullptr, 0, s.delay, playTimed);
        if (p.timer) return;
        p.held = false;  // without a timer the event goes now
      }
      perform(s);
    }
  } catch (...) {
    finish();
    return;
  }
  if (p.playing) postEndAction();
  finish();
}

// Compiles onto the running playback's queue, or starts one: played to its end before the
// answer when waiting, else from the timer while the caller goes on.
int sendText(const std::string& text, bool waiting) {
  Player& p = gPlayer;
  if (p.playing) {
    const std::size_t read = p.read;
    const int rc = compileKeyScript(text, &p.queue, &p.exact);
    p.read = read;
    return rc;
  }
  p.queue.clear();
  p.read = 0;
  p.exact = false;
  if (int rc = compileKeyScript(text, &p.queue, &p.exact)) {
    p.queue.clear();
    return rc;
  }
  APSetPeeks(0);  // the library's own message peeking stays off while the keys play
  captureForm();
  if (waiting) {
    play();
    return 0;
  }
  p.playing = true;
  p.timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, playTimed);
  if (!p.timer) {
    finish();
    return 34904;
  }
  return 0;
}

// The wait flag of the two-argument forms; an unreadable flag plays nothing and answers True.
bool waitArg(D* arg, bool* waiting) {
  try {
    *waiting = keldb::truthArg(arg, "sendKeys");
    return true;
  } catch (const kelScriptError&) {
    return false;
  }
}

// The text of a key file (none when it cannot be read: a missing file plays nothing).
std::string keyFileText(const std::string& full) {
  std::string text;
  if (!kelReadWholeFile(full.c_str(), &text)) text.clear();
  return text;
}

// A Memo's keys: its plain text written to sendkeys.tmp in the private folder (kept there
// afterwards) and played from that file. False when the file cannot be written.
bool memoKeys(D* memo, std::string* text) {
  char name[VNM_PATH_MAX + 1] = {};
  std::string full;
  if (VNMcombineAlias(VNMprivateString(), "sendkeys.tmp", name) || expandName(name, &full)) return false;
  BIOSTRUCT* stream = nullptr;
  if (bioOpen(0, full.c_str(), &stream, BIO_WRITE) || !stream) return false;
  const char* content = kelMemoTextOf(static_cast<kelMemo*>(memo));
  const LONG length = content ? LONG(std::strlen(content)) : 0;
  const int wrote = length ? bioWrite(stream, content, length) : 0;
  if (bioClose(stream, nullptr) || wrote) return false;
  *text = keyFileText(full);
  return true;
}

template <bool WithWait>
int sendKeys(int, A a, D* r) {
  std::string text;
  D* keys = WithWait ? kelResolveOperand(a[0]) : nullptr;
  if (keys && keys->classId == kelClassMemo) {
    if (!kelIsAssigned(keys) || !memoKeys(keys, &text)) return setLogical(r, false);
  } else if (!tryTextArg(a[0], &text)) {
    return setLogical(r, false);
  }
  bool waiting = true;
  if (WithWait && !waitArg(a[1], &waiting)) return setLogical(r, true);
  return setLogical(r, sendText(text, waiting) == 0);
}

int addKeys(int, A a, D* r) {
  std::string text;
  if (!tryTextArg(a[0], &text) || !gPlayer.playing) return setLogical(r, false);
  const std::size_t read = gPlayer.read;
  const int rc = compileKeyScript(text, &gPlayer.queue, &gPlayer.exact);
  gPlayer.read = read;
  return setLogical(r, rc == 0);
}

int sendKeysFromFile(int, A a, D* r) {
  std::string name;
  if (!tryTextArg(a[0], &name)) return 1;
  if (name.size() > 260) name.resize(260);
  std::string full, text;
  if (expandName(name, &full) == 0) text = keyFileText(full);
  bool waiting = true;
  if (!waitArg(a[1], &waiting)) return setLogical(r, true);
  return setLogical(r, sendText(text, waiting) == 0);
}

int sendKeysSpeed(int, A a, D*) {
  gPlayer.speed = clampKeySpeed(numberArg(a[0]));
  return 1;
}
int sendKeysActionId(int, A a, D*) {
  gPlayer.endAction = std::int16_t(smallArg(a[0]));
  return 1;
}

// The recorder: this program's input only, through the window layer's journal-record hook (it
// never sees another program's keys). What it writes holds everything typed, field contents
// included, so the file is made readable by its owner alone (mode 0600).
struct Recorder {
  std::mutex lock;  // the hook runs on the thread that takes the input
  HHOOK hook = nullptr;
  FILE* file = nullptr;
  bool recording = false, paused = false;
  bool everyEvent = false;
  std::uint32_t lastTime = 0;  // 0: no event written yet
  EVENTMSG held{};             // message 0: none
};
Recorder gRecorder;

// Writes one event with its delay since the last one written (the lock is held).
void writeEvent(Recorder& rec, const EVENTMSG& e) {
  if (!e.message || !rec.file) return;
  if (!rec.lastTime) rec.lastTime = e.time;
  const std::uint32_t delay = e.time >= rec.lastTime ? e.time - rec.lastTime : e.time - rec.lastTime - 1;
  rec.lastTime = e.time;
  const std::string line = recordedLine(KeyEvent{e.message, e.paramL, e.paramH, delay});
  std::fwrite(line.data(), 1, line.size(), rec.file);
}

// A key-down is held until the next event; a mouse move replaces a held move; any other event
// writes what is held, then itself. With every event asked for, each is written at once.
void recordEvent(Recorder& rec, const EVENTMSG& e) {
  if (rec.everyEvent) return writeEvent(rec, e);
  if (e.message == WM_KEYDOWN) {
    writeEvent(rec, rec.held);
    rec.held = e;
  } else if (e.message == WM_MOUSEMOVE) {
    if (rec.held.message != WM_MOUSEMOVE) writeEvent(rec, rec.held);
    rec.held = e;
  } else {
    writeEvent(rec, rec.held);
    rec.held = EVENTMSG{};
    writeEvent(rec, e);
  }
}

LRESULT CALLBACK journalRecordHook(int code, WPARAM wParam, LPARAM lParam) {
  Recorder& rec = gRecorder;
  if (code == HC_ACTION && lParam && !gPlayer.playing) {
    std::lock_guard<std::mutex> g(rec.lock);
    if (rec.recording && !rec.paused && rec.file) recordEvent(rec, *reinterpret_cast<const EVENTMSG*>(lParam));
  }
  return CallNextHookEx(rec.hook, code, wParam, lParam);
}

// A new file of the owner alone, replacing one of that name; null when it cannot be made.
FILE* createPrivateFile(const std::string& dosName) {
  std::string host;
  if (!vrplat::HostPathOf(dosName.c_str(), host)) return nullptr;
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (fchmod(fd, 0600) != 0) {  // a file that was there keeps its mode through the truncation
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

// RecorderStart (fileName [, everyEvent]). A hook that cannot be installed records nothing, so
// the start answers False (with the beep), and the file is left as it was.
template <bool WithMode>
int recorderStart(int, A a, D* r) {
  Recorder& rec = gRecorder;
  std::string name;
  if (!tryTextArg(a[0], &name)) return setLogical(r, false);
  const bool every = WithMode ? keldb::truthArg(a[1], "RecorderStart") : true;
  if (rec.recording) return setLogical(r, false);
  if (name.size() > 127) name.resize(127);
  std::string full;
  if (expandName(name, &full) != 0) return setLogical(r, false);
  // Installed before anything is recording: until then the hook passes every event on.
  HHOOK hook = SetWindowsHookExA(WH_JOURNALRECORD, journalRecordHook, nullptr, 0);
  if (!hook) {
    MessageBeep(0);
    return setLogical(r, false);
  }
  FILE* f = createPrivateFile(full);
  if (!f) {
    UnhookWindowsHookEx(hook);
    return setLogical(r, false);
  }
  std::lock_guard<std::mutex> g(rec.lock);
  rec.hook = hook;
  rec.file = f;
  rec.everyEvent = every;
  rec.lastTime = 0;
  rec.held = EVENTMSG{};
  rec.paused = false;
  rec.recording = true;
  return setLogical(r, true);
}

int recorderStop(int, A, D* r) {
  Recorder& rec = gRecorder;
  if (rec.hook) UnhookWindowsHookEx(rec.hook);
  rec.hook = nullptr;
  std::lock_guard<std::mutex> g(rec.lock);
  if (rec.file) std::fclose(rec.file);
  rec.file = nullptr;
  rec.recording = rec.paused = rec.everyEvent = false;
  rec.lastTime = 0;
  rec.held = EVENTMSG{};
  return setLogical(r, true);
}
template <bool Paused>
int recorderPause(int, A, D*) {
  std::lock_guard<std::mutex> g(gRecorder.lock);
  gRecorder.paused = Paused;
  return 1;
}
int recorderFlush(int, A, D*) {
  std::lock_guard<std::mutex> g(gRecorder.lock);
  if (gRecorder.file) std::fflush(gRecorder.file);
  return 1;
}

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 183, "sendKeys", sendKeys<false>},
    {Sys, 184, "sendKeys", sendKeys<true>},
    {Sys, 185, "sendKeysActionId", sendKeysActionId},
    {Sys, 186, "addKeys", addKeys},
    {Sys, 187, "sendKeysFromFile", sendKeysFromFile},
    {Sys, 188, "sendKeysSpeed", sendKeysSpeed},
    {Sys, 189, "RecorderStart", recorderStart<true>},
    {Sys, 190, "RecorderStart", recorderStart<false>},
    {Sys, 191, "RecorderStop", recorderStop},
    {Sys, 192, "RecorderPause", recorderPause<true>},
    {Sys, 193, "RecorderContinue", recorderPause<false>},
    {Sys, 194, "RecorderFlush", recorderFlush},
};

}  // namespace krkeys

double kelKeySpeed() { return krkeys::gPlayer.speed; }
bool kelKeysPlaying() { return krkeys::gPlayer.playing; }
std::uint32_t kelKeyDelay() { return krkeys::gPlayer.keyDelay; }

const kelRoutineBinding* kelKeyBindings(int* count) {
  *count = int(sizeof krkeys::kBindings / sizeof krkeys::kBindings[0]);
  return krkeys::kBindings;
}

}  // namespace kelsys
