// The window manager's side of the X11 presenter: loading it when the environment asks for
// it, running it when a message loop is idle (or has been busy for a while), and what it needs
// to know of the windows.
// Without VANDREL_DISPLAY=x11 nothing here does anything and the display stays headless.
#include <dlfcn.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "userinternal.h"
#include "screenlayer.h"
#include "vrplat/presenter.h"
#include "win32/sysinfo.h"
#include "win32/textconv.h"
#include "heldlock.h"

namespace vruser {

bool PresenterIdle(bool settled);
bool PresenterOverdue();

namespace {

struct PresenterState {
  std::mutex mutex;
  const VrPresenterOps* ops = nullptr;  // loaded once, kept for the process
  bool triedAutomatically = false;
  bool measureFailed = false;  // the display could not be opened to measure it: Start says so once
};

PresenterState& Presenter() {
  static PresenterState* state = new PresenterState;  // lives as long as the process
  return *state;
}

std::atomic<const VrPresenterOps*> runningOps{nullptr};
thread_local bool presenting = false;  // the presenter runs window procedures: no re-entry
thread_local std::chrono::steady_clock::time_point lastPresented{};

// The least time between two presentations from idle loops: a loop that spins on
// PeekMessageA does not spend its time copying surfaces.
constexpr auto kIdleInterval = std::chrono::milliseconds(10);
// The longest time a queue that never empties keeps the display waiting: the mouse and keys a
// person uses meanwhile and the pictures painted meanwhile are taken and shown at least this
// often.
constexpr auto kBusyInterval = std::chrono::milliseconds(50);

bool Asked() {
  const char* headless = std::getenv("VANDREL_HEADLESS");
  if (headless != nullptr && *headless != '\0') return false;
  const char* display = std::getenv("VANDREL_DISPLAY");
  return display != nullptr && std::strcmp(display, "x11") == 0;
}

// libwinx11.so from the folder of this library. Call with the presenter lock held.
const VrPresenterOps* LoadPresenter() {
  PresenterState& state = Presenter();
  if (state.ops != nullptr) return state.ops;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&PresenterIdle), &info) == 0 || info.dli_fname == nullptr) return nullptr;
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libwinx11.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    std::fprintf(stderr, "vandrel: the X11 display cannot be used: %s\n", why != nullptr ? why : path.c_str());
    return nullptr;
  }
  using Entry = const VrPresenterOps* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(library, "VrX11Presenter"));
  const VrPresenterOps* ops = entry != nullptr ? entry() : nullptr;
  if (ops == nullptr || ops->version != kVrPresenterVersion) {
    std::fprintf(stderr, "vandrel: %s is not a presenter of this version\n", path.c_str());
    return nullptr;
  }
  state.ops = ops;
  return ops;
}

void Run(const VrPresenterOps* ops, bool settled) {
  presenting = true;
  DWORD error = GetLastError();  // the caller's last error is not the presenter's business
  ops->sync(settled);
  SetLastError(error);
  presenting = false;
  lastPresented = std::chrono::steady_clock::now();
}

}  // namespace

// Before the screen is first measured: a display that is asked for is opened, so that the screen
// takes its size (the presenter's connection is kept for Start).
void MeasureDisplay() {
  if (!Asked()) return;
  PresenterState& state = Presenter();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  DWORD error = GetLastError();
  const VrPresenterOps* ops = LoadPresenter();
  if (ops != nullptr && !ops->open(nullptr)) state.measureFailed = true;
  SetLastError(error);
}

// The running presenter, or null while the display is headless.
const VrPresenterOps* RunningPresenter() { return runningOps.load(std::memory_order_acquire); }

// Called by a message loop that found nothing to do; `settled` when it is about to wait for
// more (GetMessageA, WaitMessage), not merely looking. True when the presenter ran (it may
// have posted input, so the loop looks again).
bool PresenterIdle(bool settled) {
  const VrPresenterOps* ops = runningOps.load(std::memory_order_acquire);
  if (ops == nullptr) {
    if (!Asked()) return false;
    {
      PresenterState& state = Presenter();
      vruser::HeldLock<std::mutex> guard(state.mutex);
      if (state.triedAutomatically) return false;
      state.triedAutomatically = true;
    }
    if (!vrplat::presenter::Start()) return false;
    ops = runningOps.load(std::memory_order_acquire);
    if (ops == nullptr) return false;
  }
  if (presenting) return false;
  if (std::chrono::steady_clock::now() - lastPresented < kIdleInterval) return false;
  Run(ops, settled);
  return true;
}

// Called by a message loop that has messages waiting. A command that posts itself again while
// the mouse holds a part of a scroll bar keeps the queue from ever being idle; the display's
// input (the button let go) and the pictures must still come and go. True when the presenter ran.
bool PresenterOverdue() {
  const VrPresenterOps* ops = runningOps.load(std::memory_order_acquire);
  if (ops == nullptr || presenting) return false;
  if (std::chrono::steady_clock::now() - lastPresented < kBusyInterval) return false;
  Run(ops, false);
  return true;
}

}  // namespace vruser

using namespace vruser;

namespace vrplat::presenter {

bool Requested() { return Asked(); }

bool Start() {
  if (runningOps.load(std::memory_order_acquire) != nullptr) return true;
  if (!Asked()) return false;
  PresenterState& state = Presenter();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  if (runningOps.load(std::memory_order_acquire) != nullptr) return true;
  if (state.measureFailed) {  // said already when the screen was measured
    state.measureFailed = false;
    return false;
  }
  DWORD error = GetLastError();
  const VrPresenterOps* ops = LoadPresenter();
  bool opened = ops != nullptr && ops->open(nullptr);
  SetLastError(error);
  if (!opened) return false;
  runningOps.store(ops, std::memory_order_release);
  WakeQueues();
  return true;
}

bool Active() { return runningOps.load(std::memory_order_acquire) != nullptr; }

void Present() {
  const VrPresenterOps* ops = runningOps.load(std::memory_order_acquire);
  if (ops == nullptr || presenting) return;
  Run(ops, false);
}

void Stop() {
  PresenterState& state = Presenter();
  vruser::HeldLock<std::mutex> guard(state.mutex);
  const VrPresenterOps* ops = runningOps.exchange(nullptr, std::memory_order_acq_rel);
  if (ops != nullptr) ops->close();
}

std::vector<TopLevel> TopLevelWindows() {
  std::vector<TopLevel> list;
  DWORD self = GetCurrentThreadId();
  for (HWND handle : ChildList(GetDesktopWindow())) {
    TopLevel top{};
    {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      std::shared_ptr<Window> record = FindWindowRecord(handle);
      if (!record || record->thread != self || record->state == WindowState::Destroying) continue;
      top.handle = handle;
      top.owner = record->owner;
      top.rect = record->rect;
      top.style = record->style;
      top.exStyle = record->exStyle;
    }
    bool visible = IsWindowVisible(handle) != 0, iconic = IsIconic(handle) != 0;
    top.shown = visible && !iconic;
    top.minimized = visible && iconic;
    list.push_back(top);
  }
  return list;
}

bool UpdateSurfaceCopy(HWND window, std::vector<uint32_t>& copy, int& width, int& height, int& firstRow, int& lastRow) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record || !record->surface.pixels) return false;
  const Surface& surface = record->surface;
  const size_t count = static_cast<size_t>(surface.width) * surface.height;
  if (surface.pixels->size() < count) return false;
  const uint32_t* pixels = surface.pixels->data();
  // What the screen's contexts draw shows over the window.
  std::vector<uint32_t> layered;
  if (ScreenLayerActive()) {
    layered.assign(pixels, pixels + count);
    if (ScreenLayerOverlay(record->rect, layered.data(), surface.width)) pixels = layered.data();
  }
  firstRow = surface.height;
  lastRow = -1;
  if (width != surface.width || height != surface.height || copy.size() != count) {
    width = surface.width;
    height = surface.height;
    copy.assign(pixels, pixels + count);
    firstRow = 0;
    lastRow = height - 1;
    return true;
  }
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
  for (int y = 0; y < height; ++y) {
    const size_t at = static_cast<size_t>(y) * width;
    if (std::memcmp(copy.data() + at, pixels + at, rowBytes) == 0) continue;
    std::memcpy(copy.data() + at, pixels + at, rowBytes);
    if (firstRow > y) firstRow = y;
    lastRow = y;
  }
  return true;
}

std::string TitleOf(HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  return record ? vrplat::AnsiToUtf8(record->text.c_str()) : std::string();
}

void Wheel(int x, int y, int delta) {
  HWND target = GetFocus();
  if (target == nullptr) target = GetActiveWindow();
  if (target == nullptr) return;
  WORD keys = 0;
  const struct {
    int vk;
    WORD flag;
  } flags[] = {{VK_LBUTTON, MK_LBUTTON},
               {VK_RBUTTON, MK_RBUTTON},
               {VK_MBUTTON, MK_MBUTTON},
               {VK_SHIFT, MK_SHIFT},
               {VK_CONTROL, MK_CONTROL}};
  for (const auto& f : flags) {
    if (GetAsyncKeyState(f.vk) & 0x8000) keys |= f.flag;
  }
  PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<SHORT>(delta))),
            MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), POINT{x, y});
}

void CloseRequest(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }
void RestoreRequest(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0); }
void MinimizeRequest(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); }

}  // namespace vrplat::presenter
