// Message filter hooks (WH_MSGFILTER): how a modal loop lets others see the messages it
// takes before it acts on them, as a property sheet needs for its page keys.
#include <algorithm>
#include <mutex>
#include <vector>
#include "userinternal.h"
#include "win32/journal.h"
#include "win32/time.h"
#include "win32/sysinfo.h"
#include "heldlock.h"

namespace {

struct FilterHook {
  HHOOK handle;
  HOOKPROC proc;
  DWORD thread;  // 0: every thread
  int kind;      // WH_MSGFILTER or WH_JOURNALRECORD
};

struct FilterHooks {
  std::mutex mutex;
  std::vector<FilterHook> chain;  // oldest first
  ULONG_PTR next = 0x00300000;
};

FilterHooks& FilterState() {
  static FilterHooks* hooks = new FilterHooks;  // lives as long as the process
  return *hooks;
}

// The calling thread's hooks, newest first; a copy, so that a hook may unhook itself or
// others while the chain runs.
std::vector<FilterHook> ChainOfThread(int kind = WH_MSGFILTER) {
  DWORD thread = GetCurrentThreadId();
  vruser::HeldLock<std::mutex> guard(FilterState().mutex);
  std::vector<FilterHook> chain;
  for (auto it = FilterState().chain.rbegin(); it != FilterState().chain.rend(); ++it) {
    if (it->kind == kind && (kind == WH_JOURNALRECORD || it->thread == 0 || it->thread == thread))
      chain.push_back(*it);
  }
  return chain;
}

}  // namespace

WINBASEAPI HHOOK WINAPI SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (id != WH_MSGFILTER && id != WH_JOURNALRECORD) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  vruser::HeldLock<std::mutex> guard(FilterState().mutex);
  HHOOK handle = reinterpret_cast<HHOOK>(FilterState().next);
  FilterState().next += 4;
  FilterState().chain.push_back(FilterHook{handle, proc, id == WH_JOURNALRECORD ? 0 : threadId, id});
  return handle;
}

WINBASEAPI BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
  vruser::HeldLock<std::mutex> guard(FilterState().mutex);
  auto& chain = FilterState().chain;
  auto it = std::find_if(chain.begin(), chain.end(), [&](const FilterHook& h) { return h.handle == hook; });
  if (it == chain.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  chain.erase(it);
  return TRUE;
}

namespace {

// The chain that runs on this thread and the hook of it that runs now, so that
// CallNextHookEx goes on from there whatever handle it is given.
struct RunningChain {
  const std::vector<FilterHook>* chain = nullptr;
  size_t at = 0;
};
thread_local RunningChain runningChain;

LRESULT RunFrom(const std::vector<FilterHook>& chain, size_t at, int code, WPARAM wParam, LPARAM lParam) {
  if (at >= chain.size()) return 0;
  RunningChain saved = runningChain;
  runningChain = RunningChain{&chain, at};
  LRESULT result = chain[at].proc(code, wParam, lParam);
  runningChain = saved;
  return result;
}

}  // namespace

WINBASEAPI LRESULT WINAPI CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  if (runningChain.chain == nullptr) return 0;
  return RunFrom(*runningChain.chain, runningChain.at + 1, code, wParam, lParam);
}

WINBASEAPI BOOL WINAPI CallMsgFilterA(LPMSG msg, int code) {
  if (msg == nullptr) return FALSE;
  std::vector<FilterHook> chain = ChainOfThread();
  if (chain.empty()) return FALSE;
  return RunFrom(chain, 0, code, 0, reinterpret_cast<LPARAM>(msg)) != 0 ? TRUE : FALSE;
}

namespace vruser {

// Called as the window layer puts an input event into a queue (messages.cpp PostInput).
void RecordInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point) {
  std::vector<FilterHook> chain = ChainOfThread(WH_JOURNALRECORD);
  if (chain.empty()) return;
  const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
  EVENTMSG event{message, UINT(mouse ? point.x : LONG(wParam)), UINT(mouse ? point.y : LONG(lParam)), GetTickCount(),
                 window};
  RunFrom(chain, 0, HC_ACTION, 0, reinterpret_cast<LPARAM>(&event));
}

}  // namespace vruser
