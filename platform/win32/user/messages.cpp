// Message queues: posted and thread messages, the quit request, timers on the process
// clock, translation of key messages to characters and dispatching.
//
// Each thread has a queue, made when first used. A posted message goes to the queue of
// the thread that created its window. Retrieval order: posted messages (oldest first),
// then WM_QUIT, then WM_PAINT of a window with something to paint, then WM_TIMER of a due
// timer.
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include "userinternal.h"
#include "win32/sysinfo.h"
#include "win32/time.h"
#include "heldlock.h"

namespace vruser {
namespace {

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
  DWORD thread;
};

struct Posted {
  MSG msg;
  unsigned long long serial;  // tells a message apart from an equal later one
  bool input = false;         // mouse and keyboard input: after the other posted messages
  DWORD sender = 0;           // the process that posted it, when another
};

// The last posted message the thread took from its queue and its sender, so that its
// dispatch tells the window procedure who posted it.
thread_local MSG takenMessage{};
thread_local DWORD takenSender = 0;

struct Queue {
  std::deque<Posted> posted;
  bool quit = false;
  int quitCode = 0;
  DWORD lastTime = 0;
  POINT lastPoint{0, 0};
};

// Thread timers (no window) take ids 1..kThreadTimerIds, unique in the process.
constexpr UINT_PTR kThreadTimerIds = 0x7FFF;

struct Queues {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<DWORD, Queue> byThread;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 1;
  std::bitset<kThreadTimerIds + 1> threadTimerIds;  // the ids thread timers hold
  unsigned long long nextSerial = 1;
};

Queues& State() {
  static Queues* state = new Queues;  // lives as long as the process
  return *state;
}

thread_local int crossThreadSends = 0;

DWORD WindowThread(HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  return record ? record->thread : 0;
}

bool Due(DWORD now, DWORD due) { return static_cast<LONG>(now - due) >= 0; }

bool InRange(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  if (first <= last) return message >= first && message <= last;
  return message >= first || message <= last;  // a reversed range is the outside of it
}

// Whether a message for `target` passes the window filter: null takes all, -1 only
// thread messages, a window takes its own and its descendants' messages.
bool WindowMatches(HWND target, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
  if (target == filter) return true;
  return target != nullptr && IsChild(filter, target);
}

POINT& LastInputPoint() {
  static POINT point{0, 0};
  return point;
}

}  // namespace
void NoteKeyOfThreadImpl(UINT key, bool down);
bool PresenterIdle(bool settled);  // presenter.cpp
bool PresenterOverdue();  // presenter.cpp
namespace {

void NoteInputOfThread(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: NoteKeyOfThreadImpl(static_cast<UINT>(msg.wParam & 0xFF), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: NoteKeyOfThreadImpl(static_cast<UINT>(msg.wParam & 0xFF), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: NoteKeyOfThreadImpl(VK_LBUTTON, true); break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: NoteKeyOfThreadImpl(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK: NoteKeyOfThreadImpl(VK_RBUTTON, true); break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: NoteKeyOfThreadImpl(VK_RBUTTON, false); break;
    default: break;
  }
}

BOOL Post(DWORD thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool input = false,
          DWORD sender = 0) {
  Queues& state = State();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  MSG msg{};
  msg.pt = LastInputPoint();
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();
  state.byThread[thread].posted.push_back(Posted{msg, state.nextSerial++, input, sender});
  state.changed.notify_all();
  return TRUE;
}

// One pass over the queue of the calling thread; `waiting` when the caller waits for a message
// when there is none (GetMessageA, WaitMessage).
bool Peek(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool waiting = false) {
  DWORD thread = GetCurrentThreadId();
  // A loop taking every message gives the display its turn now and then though the queue is
  // never empty (its input is then among the candidates).
  if (first == 0 && last == 0) PresenterOverdue();
  // The filter checks call into the window tables; take a copy of the candidates first so
  // that the queue lock is never held under the user lock.
  std::vector<Posted> posted;
  std::vector<Timer> timers;
  bool quit;
  int quitCode;
  // Keyboard input goes to the window that has the focus when it is taken from the queue, not
  // when it came: keys typed ahead of a focus change (a field editor opened by the first of
  // them) reach the new focus window.
  HWND focus = GetFocus();
  if (focus != nullptr && WindowThread(focus) != thread) focus = nullptr;
  {
    Queues& state = State();
    vruser::HeldLock<std::mutex> guard(state.mutex);
    Queue& queue = state.byThread[thread];
    posted.assign(queue.posted.begin(), queue.posted.end());
    quit = queue.quit;
    quitCode = queue.quitCode;
    for (const Timer& timer : state.timers) {
      if (timer.thread == thread) timers.push_back(timer);
    }
  }
  for (int pass = 0; pass < 2; ++pass)
    for (const Posted& entry : posted) {
      MSG msg = entry.msg;
      if (entry.input != (pass == 1)) continue;
      if (entry.input && focus != nullptr && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) msg.hwnd = focus;
      if (!InRange(msg.message, first, last) || !WindowMatches(msg.hwnd, filter)) continue;
      Queues& state = State();
      vruser::HeldLock<std::mutex> guard(state.mutex);
      Queue& queue = state.byThread[thread];
      // Another thread may have removed it since the copy (its window destroyed, its timer
      // killed): then it is not delivered.
      auto it = queue.posted.begin();
      while (it != queue.posted.end() && it->serial != entry.serial) ++it;
      if (it == queue.posted.end()) continue;
      *out = msg;
      takenMessage = msg;
      takenSender = entry.sender;
      queue.lastTime = msg.time;
      queue.lastPoint = msg.pt;
      if (remove) {
        queue.posted.erase(it);
        // The thread's key state follows the input it takes.
        if (entry.input) NoteInputOfThread(msg);
      }
      return true;
    }
  if (quit && InRange(WM_QUIT, first, last)) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = static_cast<WPARAM>(quitCode);
    out->time = GetTickCount();
    if (remove) {
      Queues& state = State();
      vruser::HeldLock<std::mutex> guard(state.mutex);
      state.byThread[thread].quit = false;
    }
    return true;
  }
  if (InRange(WM_PAINT, first, last)) {
    if (HWND paint = TakePaintWindow(thread, filter)) {
      *out = MSG{};
      out->hwnd = paint;
      out->message = WM_PAINT;
      out->time = GetTickCount();
      if (remove) PaintRetrieved(paint);
      return true;
    }
  }
  DWORD now = GetTickCount();
  for (const Timer& timer : timers) {
    if (!Due(now, timer.due) || !InRange(WM_TIMER, first, last) || !WindowMatches(timer.window, filter)) continue;
    *out = MSG{};
    out->hwnd = timer.window;
    out->message = WM_TIMER;
    out->wParam = timer.id;
    out->lParam = reinterpret_cast<LPARAM>(timer.proc);
    out->time = now;
    Queues& state = State();
    vruser::HeldLock<std::mutex> guard(state.mutex);
    state.byThread[thread].lastTime = now;
    if (remove) {
      for (Timer& live : state.timers) {
        if (live.window == timer.window && live.id == timer.id && live.thread == thread) live.due = now + live.elapse;
      }
    }
    return true;
  }
  // Other processes may be waiting for this one to render clipboard data.
  ServeClipboardRequests();
  // ... or for answers to the messages they sent it.
  ServeRemoteRequests();
  // Nothing to do: the display presenter (when there is one) shows what changed and may
  // post its input, which is then looked at once more. A wait for any message of any window
  // means the thread has settled: its queue is empty and its paints are done.
  const bool settled = waiting && filter == nullptr && first == 0 && last == 0;
  if (PresenterIdle(settled)) return Peek(out, filter, first, last, remove, waiting);
  return false;
}

// Waits for a change of any queue, or a short while so that timers on a clock that is
// advanced by another thread are seen.
void WaitForChange() {
  Queues& state = State();
  std::unique_lock<std::mutex> lock(state.mutex);
  state.changed.wait_for(lock, std::chrono::milliseconds(10));
}

// The character of a key on the US layout: unshifted and shifted; 0 for none.
struct KeyChars {
  BYTE key;
  char plain;
  char shifted;
};
constexpr KeyChars kKeyChars[] = {
    {'0', '0', ')'},         {'1', '1', '!'},          {'2', '2', '@'},          {'3', '3', '#'},
    {'4', '4', '$'},         {'5', '5', '%'},          {'6', '6', '^'},          {'7', '7', '&'},
    {'8', '8', '*'},         {'9', '9', '('},          {VK_SPACE, ' ', ' '},     {VK_OEM_1, ';', ':'},
    {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'},
    {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},    {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},
    {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},   {VK_DIVIDE, '/', '/'},    {VK_TAB, '\t', '\t'},
    {VK_ESCAPE, 27, 27},     {VK_BACK, 8, 8},          {VK_RETURN, '\r', '\r'},
};

thread_local BYTE keyboard[256];

}  // namespace

// The character a key makes with a keyboard state, or -1 for none.
int CharOfKeyWith(UINT key, const BYTE* state) {
  bool shift = (state[VK_SHIFT] & 0x80) != 0;
  bool control = (state[VK_CONTROL] & 0x80) != 0;
  bool alt = (state[VK_MENU] & 0x80) != 0;
  bool caps = (state[VK_CAPITAL] & 0x01) != 0;
  if (control && alt) return -1;  // the US layout has no AltGr characters
  if (key >= 'A' && key <= 'Z') {
    if (control) return static_cast<int>(key - 'A' + 1);
    return (shift != caps) ? static_cast<int>(key) : static_cast<int>(key - 'A' + 'a');
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return control ? -1 : static_cast<int>('0' + key - VK_NUMPAD0);
  if (control) {
    switch (key) {
      case VK_OEM_4: return 27;
      case VK_OEM_5: return 28;
      case VK_OEM_6: return 29;
      case VK_RETURN: return 10;
      case VK_BACK: return 127;
      case VK_SPACE: return ' ';
      case VK_ESCAPE: return 27;
      default: return -1;
    }
  }
  for (const KeyChars& entry : kKeyChars) {
    if (entry.key == key) return static_cast<BYTE>(shift ? entry.shifted : entry.plain);
  }
  return -1;
}

void NoteKeyOfThread(UINT key, bool down) { NoteKeyOfThreadImpl(key, down); }

void NoteKeyOfThreadImpl(UINT key, bool down) {
  if (key > 255) return;
  if (down) {
    if (!(keyboard[key] & 0x80)) keyboard[key] ^= 0x01;  // toggled on each press
    keyboard[key] |= 0x80;
  } else {
    keyboard[key] &= static_cast<BYTE>(~0x80);
  }
  // The generic modifier keys follow their left and right keys and the other way round.
  auto generic = [](UINT l, UINT r, UINT g) {
    keyboard[g] = static_cast<BYTE>((keyboard[g] & 0x01) | ((keyboard[l] | keyboard[r]) & 0x80));
  };
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
    UINT left = key == VK_SHIFT ? 0xA0 : key == VK_CONTROL ? 0xA2 : 0xA4;
    keyboard[left] = keyboard[key];
  }
  if (key >= 0xA0 && key <= 0xA5) {
    generic(0xA0, 0xA1, VK_SHIFT);
    generic(0xA2, 0xA3, VK_CONTROL);
    generic(0xA4, 0xA5, VK_MENU);
  }
}

namespace {
int CharOfKey(UINT key) { return CharOfKeyWith(key, keyboard); }

}  // namespace

// Hands an input event to the process's journal-record hooks (msgfilter.cpp).
void RecordInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point);

void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point) {
  {
    Queues& state = State();
    vruser::HeldLock<std::mutex> guard(state.mutex);
    LastInputPoint() = point;
  }
  RecordInput(window, message, wParam, lParam, point);
  DWORD thread = window ? WindowThread(window) : GetCurrentThreadId();
  Post(thread ? thread : GetCurrentThreadId(), window, message, wParam, lParam, true);
}

BOOL PostFromProcess(DWORD sender, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD thread = WindowThread(window);
  if (thread == 0) return FALSE;
  return Post(thread, window, message, wParam, lParam, false, sender);
}

void WakeQueues() {
  Queues& state = State();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  state.changed.notify_all();
}

void ForgetWindowQueue(HWND handle) {
  Queues& state = State();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  DWORD self = GetCurrentThreadId();
  for (auto& entry : state.byThread) {
    auto& posted = entry.second.posted;
    for (auto it = posted.begin(); it != posted.end();) {
      if (it->msg.hwnd != handle) {
        ++it;
        continue;
      }
      // Keys that went down or up for the window still count in the thread's key state.
      if (it->input && entry.first == self) NoteInputOfThread(it->msg);
      it = posted.erase(it);
    }
  }
  auto& timers = state.timers;
  for (auto it = timers.begin(); it != timers.end();) {
    it = it->window == handle ? timers.erase(it) : it + 1;
  }
}

}  // namespace vruser

using namespace vruser;

// HWND_BROADCAST posts to every top-level window.
WINBASEAPI BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    for (HWND top : ChildList(GetDesktopWindow())) Post(WindowThread(top), top, message, wParam, lParam);
    RemoteBroadcast(message, wParam, lParam, nullptr, 0, true);
    return TRUE;
  }
  if (window == nullptr) return Post(GetCurrentThreadId(), nullptr, message, wParam, lParam);
  if (IsRemoteWindow(window)) return RemotePost(window, message, wParam, lParam);
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record) return FALSE;
  return Post(record->thread, window, message, wParam, lParam);
}

WINBASEAPI BOOL WINAPI PostThreadMessageA(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
  if (thread == 0) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return Post(thread, nullptr, message, wParam, lParam);
}

WINBASEAPI BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (window != nullptr && window != reinterpret_cast<HWND>(-1) && !FindWindowRecord(window)) return FALSE;
  return Peek(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  for (;;) {
    if (window != nullptr && window != reinterpret_cast<HWND>(-1) && !FindWindowRecord(window)) return -1;
    if (Peek(msg, window, first, last, true, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    WaitForChange();
  }
}

WINBASEAPI BOOL WINAPI WaitMessage(void) {
  MSG msg;
  while (!Peek(&msg, nullptr, 0, 0, false, true)) WaitForChange();
  return TRUE;
}

WINBASEAPI DWORD WINAPI GetMessageTime(void) {
  Queues& state = State();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  return state.byThread[GetCurrentThreadId()].lastTime;
}

WINBASEAPI DWORD WINAPI GetMessagePos(void) {
  Queues& state = State();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  POINT p = state.byThread[GetCurrentThreadId()].lastPoint;
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

WINBASEAPI VOID WINAPI PostQuitMessage(int exitCode) {
  Queues& state = State();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  Queue& queue = state.byThread[GetCurrentThreadId()];
  queue.quit = true;
  queue.quitCode = exitCode;
  state.changed.notify_all();
}

// WM_CHAR (WM_SYSCHAR for WM_SYSKEYDOWN) is posted with the key message's lParam.
WINBASEAPI BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      int ch = CharOfKey(static_cast<UINT>(msg->wParam & 0xFF));
      if (ch >= 0) {
        UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        if (msg->hwnd != nullptr) {
          PostMessageA(msg->hwnd, charMessage, static_cast<WPARAM>(ch), msg->lParam);
        } else {
          Post(GetCurrentThreadId(), nullptr, charMessage, static_cast<WPARAM>(ch), msg->lParam);
        }
      }
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: return TRUE;
    default: return FALSE;
  }
}

// A WM_TIMER with a timer procedure calls it (only for a live timer of that procedure);
// everything else goes to the window's procedure.
WINBASEAPI LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    TIMERPROC proc = nullptr;
    {
      Queues& state = State();
      vruser::HeldLock<std::mutex> guard(state.mutex);
      for (const Timer& timer : state.timers) {
        if (timer.window == msg->hwnd && timer.id == msg->wParam && reinterpret_cast<LPARAM>(timer.proc) == msg->lParam)
          proc = timer.proc;
      }
    }
    if (proc == nullptr) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  const MSG& t = takenMessage;
  if (takenSender != 0 && t.hwnd == msg->hwnd && t.message == msg->message && t.wParam == msg->wParam &&
      t.lParam == msg->lParam && t.time == msg->time) {
    DWORD before = SwapMessageSender(takenSender);
    LRESULT result = SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    RestoreMessageSender(before);
    return result;
  }
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Message names share the window manager's atom table with class names, so the numbers
// are 0xC000 to 0xFFFF and the same name always gets the same number.
WINBASEAPI UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
  if (name == nullptr || IS_INTRESOURCE(name) || name[0] == 0 || name[0] == '#') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return ClassAtomTable().Add(name);
}

WINBASEAPI BOOL WINAPI InSendMessage(void) { return crossThreadSends > 0 ? TRUE : FALSE; }

namespace vruser {
// Direct sending; the window procedure runs on the calling thread.
LRESULT SendDirect(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> record;
  WNDPROC proc;
  DWORD thread;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    record = FindWindowRecord(window);
    if (!record) return 0;
    proc = record->proc;
    thread = record->thread;
  }
  bool cross = thread != 0 && thread != GetCurrentThreadId();
  if (cross) ++crossThreadSends;
  const SenderState sender = BeginOwnSend();
  LRESULT result = CallWindowProcA(proc, window, message, wParam, lParam);
  EndOwnSend(sender);
  if (cross) --crossThreadSends;
  return result;
}

bool WindowHasTimers(HWND window) {
  std::vector<HWND> timed;
  {
    Queues& state = State();
    vruser::HeldLock<std::mutex> guard(state.mutex);
    for (const Timer& timer : state.timers)
      if (timer.window != nullptr) timed.push_back(timer.window);
  }
  // The window tables are asked without the queue lock held.
  for (HWND w : timed)
    if (w == window || IsChild(window, w)) return true;
  return false;
}
}  // namespace vruser

// A window's timer of the same id is replaced; a thread timer (no window) gets a new id
// unless `id` names an existing thread timer of this thread.
WINBASEAPI UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (window != nullptr) {
    std::shared_ptr<Window> record = FindWindowRecord(window);
    if (!record) return 0;
    if (record->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
  if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
  DWORD thread = GetCurrentThreadId();
  DWORD now = GetTickCount();
  Queues& state = State();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  if (window != nullptr || id != 0) {
    for (Timer& timer : state.timers) {
      if (timer.window == window && timer.thread == thread && timer.id == id) {
        timer.elapse = elapse;
        timer.proc = proc;
        timer.due = now + elapse;
        return window != nullptr && id == 0 ? 1 : id;
      }
    }
  }
  if (window == nullptr) {
    // A fresh id that no thread timer uses; when every id is taken the call fails.
    id = 0;
    for (UINT_PTR tried = 0; tried < kThreadTimerIds && id == 0; ++tried) {
      UINT_PTR candidate = state.nextThreadTimer++;
      if (state.nextThreadTimer > kThreadTimerIds) state.nextThreadTimer = 1;
      if (!state.threadTimerIds[candidate]) id = candidate;
    }
    if (id == 0) {
      SetLastError(ERROR_NO_SYSTEM_RESOURCES);
      return 0;
    }
    state.threadTimerIds[id] = true;
  }
  state.timers.push_back(Timer{window, id, elapse, proc, now + elapse, thread});
  state.changed.notify_all();
  return window != nullptr && id == 0 ? 1 : id;
}

// The timer's WM_TIMER messages already in the queue are removed too.
WINBASEAPI BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
  DWORD thread = GetCurrentThreadId();
  Queues& state = State();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  auto& timers = state.timers;
  for (auto back = timers.rbegin(); back != timers.rend(); ++back) {  // the newest first
    if (back->window == window && back->id == id && (window != nullptr || back->thread == thread)) {
      if (window == nullptr && id <= kThreadTimerIds) state.threadTimerIds[id] = false;
      timers.erase(std::next(back).base());
      for (auto& entry : state.byThread) {
        auto& posted = entry.second.posted;
        for (auto m = posted.begin(); m != posted.end();) {
          m = (m->msg.message == WM_TIMER && m->msg.hwnd == window && m->msg.wParam == id) ? posted.erase(m) : m + 1;
        }
      }
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

WINBASEAPI SHORT WINAPI GetKeyState(int key) {
  if (key < 0 || key > 255) return 0;
  BYTE state = keyboard[key];
  return static_cast<SHORT>(((state & 0x80) ? 0xFF80 : 0) | (state & 0x01));
}

WINBASEAPI BOOL WINAPI GetKeyboardState(PBYTE state) {
  if (state == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memcpy(state, keyboard, sizeof keyboard);
  return TRUE;
}

WINBASEAPI BOOL WINAPI SetKeyboardState(PBYTE state) {
  if (state == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memcpy(keyboard, state, sizeof keyboard);
  return TRUE;
}

namespace vruser {
namespace {

DWORD KindOf(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
  if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) return QS_MOUSEMOVE;
  if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
      (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK)) {
    return QS_MOUSEBUTTON;
  }
  return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

// What the calling thread's queue holds now, as QS_* bits.
DWORD QueueKinds() {
  DWORD thread = GetCurrentThreadId();
  DWORD kinds = 0;
  {
    Queues& state = State();
    vruser::HeldLock<std::mutex> guard(state.mutex);
    Queue& queue = state.byThread[thread];
    for (const Posted& p : queue.posted) kinds |= KindOf(p.msg.message);
    if (queue.quit) kinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    DWORD now = GetTickCount();
    for (const Timer& t : state.timers) {
      if (t.thread == thread && Due(now, t.due)) kinds |= QS_TIMER;
    }
  }
  if (FindPaintWindow(thread, nullptr) != nullptr) kinds |= QS_PAINT;
  return kinds;
}

thread_local DWORD seenKinds = 0;  // the kinds there were at the last GetQueueStatus

}  // namespace
}  // namespace vruser

// High word: the kinds of message in the queue; low word: the kinds that came since the
// last call (of those asked for).
WINBASEAPI DWORD WINAPI GetQueueStatus(UINT flags) {
  DWORD kinds = QueueKinds() & flags;
  DWORD fresh = kinds & ~seenKinds;
  seenKinds = (seenKinds & ~flags) | kinds;
  return (kinds << 16) | fresh;
}

WINBASEAPI BOOL WINAPI GetInputState(void) { return (QueueKinds() & (QS_KEY | QS_MOUSEBUTTON)) != 0 ? TRUE : FALSE; }

// There are no wait objects to wait for yet: only the queue (count 0) and the time-out,
// which runs on the process clock. Returns as soon as the queue holds a message of the
// kinds in `wakeMask`, whether it was seen before or not.
WINBASEAPI DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD ms, DWORD wakeMask,
                                                    DWORD flags) {
  if (count != 0) {
    // Not built: kernel wait objects.
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  DWORD start = GetTickCount();
  for (;;) {
    if (QueueKinds() & wakeMask) return WAIT_OBJECT_0 + count;
    if (ms != INFINITE && GetTickCount() - start >= ms) return WAIT_TIMEOUT;
    WaitForChange();
  }
}

WINBASEAPI DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                                  DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, ms, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
