// Window objects: creation and destruction with their messages, the window words and
// extra bytes, text, properties, direct message sending and the default procedure.
//
// A handle is index | reuse count << 16, so a handle of a destroyed window is recognised
// and refused. The reuse count runs from 1 to 0x7FFF, so every handle is below 2^31 and
// survives a trip through a 32-bit field (truncated, then sign-extended back). Records are shared pointers: a window procedure may destroy its own window
// while a call on it is still running.
#include <algorithm>
#include <atomic>
#include <cstring>
#include "userinternal.h"
#include "menubar.h"
#include "windowdc.h"
#include "win32/gdi.h"
#include "win32/sysinfo.h"
#include "heldlock.h"

namespace vruser {
namespace {

constexpr size_t kMaxWindows = 0xFFFE;

struct Slot {
  std::shared_ptr<Window> window;
  WORD reuse = 0;
};

// The handle of the live window in each slot (0: none), written under the user lock beside the
// slot's record and read without it: the check that a handle names a live window, which runs
// on every use of a held window, takes no lock.
std::atomic<DWORD> gLiveHandles[kMaxWindows + 1];

struct WindowTable {
  std::vector<Slot> slots;
  std::vector<size_t> free;
  HWND desktop = nullptr;
  HWND messageRoot = nullptr;  // the parent of message-only windows (HWND_MESSAGE)
  int cascade = 0;             // the next default position of a top-level window
};

HWND AddRecord(WindowTable& table, std::shared_ptr<Window> window) {
  size_t index;
  if (!table.free.empty()) {
    index = table.free.back();
    table.free.pop_back();
  } else {
    if (table.slots.empty()) table.slots.emplace_back();  // index 0 is never a handle
    if (table.slots.size() > kMaxWindows) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    index = table.slots.size();
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  slot.reuse = static_cast<WORD>(slot.reuse >= 0x7FFF ? 1 : slot.reuse + 1);
  DWORD value = static_cast<DWORD>(index) | (DWORD(slot.reuse) << 16);
  window->handle = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
  slot.window = std::move(window);
  gLiveHandles[index].store(value, std::memory_order_release);
  return slot.window->handle;
}

WindowTable* MakeTable() {
  auto* table = new WindowTable;  // lives as long as the process
  MeasureDisplay();  // the desktop window is the screen's size
  RegisterSystemClasses();
  auto desktop = std::make_shared<Window>();
  desktop->cls = FindClass(nullptr, "#32769", ERROR_CANNOT_FIND_WND_CLASS);
  desktop->proc = desktop->cls ? desktop->cls->proc : nullptr;
  desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  const vrplat::gdi::DisplayFormat& display = vrplat::gdi::Display();
  desktop->rect = RECT{0, 0, display.width, display.height};
  desktop->client = desktop->rect;
  desktop->state = WindowState::Alive;
  if (desktop->cls) ++desktop->cls->windows;
  table->desktop = AddRecord(*table, std::move(desktop));
  // Message-only windows live under a window of their own, never shown or enumerated.
  auto messageRoot = std::make_shared<Window>();
  messageRoot->cls = FindClass(nullptr, "#32769", ERROR_CANNOT_FIND_WND_CLASS);
  messageRoot->proc = messageRoot->cls ? messageRoot->cls->proc : nullptr;
  messageRoot->style = WS_POPUP | WS_CLIPCHILDREN;
  messageRoot->state = WindowState::Alive;
  if (messageRoot->cls) ++messageRoot->cls->windows;
  table->messageRoot = AddRecord(*table, std::move(messageRoot));
  return table;
}

WindowTable& Windows() {
  static WindowTable* table = MakeTable();
  return *table;
}

// The top-level window at the root of a window's parent chain.
HWND RootOf(HWND handle) {
  HWND desktop = Windows().desktop;
  HWND messageRoot = Windows().messageRoot;
  std::shared_ptr<Window> window = FindWindowRecord(handle);
  while (window && window->parent != nullptr && window->parent != desktop && window->parent != messageRoot) {
    window = FindWindowRecord(window->parent);
  }
  return window ? window->handle : nullptr;
}

bool Exists(HWND handle) {
  const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(handle);
  if (value == 0 || value > 0xFFFFFFFFu) return false;
  const size_t index = value & 0xFFFF;
  return index <= kMaxWindows && gLiveHandles[index].load(std::memory_order_acquire) == DWORD(value);
}

std::vector<HWND> ChildrenOf(HWND handle) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> window = FindWindowRecord(handle);
  return window ? window->children : std::vector<HWND>();
}

std::vector<HWND> OwnedBy(HWND owner) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::vector<HWND> owned;
  for (HWND top : ChildrenOf(Windows().desktop)) {
    std::shared_ptr<Window> window = FindWindowRecord(top);
    if (window && window->owner == owner) owned.push_back(top);
  }
  return owned;
}

// WM_DESTROY goes to the window first, then to its children, top of the z-order first.
void SendDestroy(HWND handle) {
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    std::shared_ptr<Window> window = FindWindowRecord(handle);
    if (!window || window->state == WindowState::Destroying) return;
    window->state = WindowState::Destroying;
  }
  SendMessageA(handle, WM_DESTROY, 0, 0);
  for (HWND child : ChildrenOf(handle)) SendDestroy(child);
}

// WM_NCDESTROY goes to the children first, then to the window, which is then freed.
void FreeTree(HWND handle) {
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    std::shared_ptr<Window> window = FindWindowRecord(handle);
    if (!window) return;
    window->state = WindowState::Destroying;
  }
  for (HWND child : ChildrenOf(handle)) FreeTree(child);
  SendMessageA(handle, WM_NCDESTROY, 0, 0);
  DestroyWindowMenus(handle);
  ForgetOwnDC(handle);
  ForgetCaretOf(handle);
  ForgetWindowQueue(handle);
  ForgetWindowFocus(handle);

  std::vector<Property> properties;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    std::shared_ptr<Window> window = FindWindowRecord(handle);
    if (!window) return;
    WindowTable& table = Windows();
    if (std::shared_ptr<Window> parent = FindWindowRecord(window->parent)) {
      auto& siblings = parent->children;
      for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (*it == handle) {
          siblings.erase(it);
          break;
        }
      }
    }
    // Windows it owned lose their owner rather than keep a stale handle.
    for (HWND top : ChildrenOf(table.desktop)) {
      if (std::shared_ptr<Window> other = FindWindowRecord(top)) {
        if (other->owner == handle) other->owner = nullptr;
      }
    }
    properties.swap(window->properties);
    if (window->cls) --window->cls->windows;
    size_t index = reinterpret_cast<ULONG_PTR>(handle) & 0xFFFF;
    gLiveHandles[index].store(0, std::memory_order_release);
    table.slots[index].window.reset();
    table.free.push_back(index);
  }
  for (const Property& property : properties) {
    if (property.ownsAtom) GlobalDeleteAtom(property.atom);
  }
}

// Default positions of top-level windows step down and right from the corner; the default
// size is three quarters of the screen.
void DefaultPlacement(bool overlapped, bool isChild, int& x, int& y, int& width, int& height) {
  if (x == CW_USEDEFAULT) {
    if (overlapped && !isChild) {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      int step = Windows().cascade++ % 8;
      x = y = step * 26;
    } else {
      x = y = 0;
    }
  }
  if (width == CW_USEDEFAULT) {
    if (overlapped && !isChild) {
      const vrplat::gdi::DisplayFormat& display = vrplat::gdi::Display();
      width = display.width * 3 / 4;
      height = display.height * 3 / 4;
    } else {
      width = height = 0;
    }
  }
  if (width < 0) width = 0;
  if (height < 0) height = 0;
}

bool ExtraInBounds(int offset, int bytes, size_t size) {
  if (offset < 0 || static_cast<size_t>(offset) + bytes > size) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  return true;
}

// A property name as an atom: the atom itself, or the global atom of a string (added
// when `add`). 0 when the name has none.
ATOM PropertyAtom(LPCSTR name, bool add) {
  if (IS_INTRESOURCE(name)) return LOWORD(reinterpret_cast<ULONG_PTR>(name));
  if (add) return GlobalAddAtomA(name);
  DWORD saved = GetLastError();
  ATOM atom = GlobalFindAtomA(name);
  SetLastError(saved);
  return atom;
}

}  // namespace

std::vector<HWND> ChildList(HWND handle) { return ChildrenOf(handle); }

HWND MessageRoot() { return Windows().messageRoot; }

std::shared_ptr<Window> FindWindowRecord(HWND handle) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  DWORD value = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(handle));
  size_t index = value & 0xFFFF;
  const auto& slots = Windows().slots;
  if (handle == nullptr || index >= slots.size() || !slots[index].window || slots[index].window->handle != handle) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return slots[index].window;
}

}  // namespace vruser

using namespace vruser;

WINBASEAPI HWND WINAPI GetDesktopWindow(void) { return Windows().desktop; }

WINBASEAPI BOOL WINAPI IsWindow(HWND window) {
  if (IsRemoteWindow(window)) return RemoteWindowExists(window) ? TRUE : FALSE;
  return Exists(window) ? TRUE : FALSE;
}

// A child window's parent, a pop-up window's owner, null for other top-level windows.
WINBASEAPI HWND WINAPI GetParent(HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record) return nullptr;
  if (record->style & WS_CHILD) return record->parent;
  if (record->style & WS_POPUP) return record->owner;
  return nullptr;
}

// The window gets WM_NCCREATE and WM_CREATE with the creation parameters; it is destroyed
// again, and null returned, when WM_NCCREATE answers FALSE or WM_CREATE answers -1. For a
// window that is not a child, `parent` names its owner; the owner is always the top-level
// window of that window.
WINBASEAPI HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                       int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                       LPVOID param) {
  bool isChild = (style & WS_CHILD) != 0;
  bool overlapped = (style & (WS_CHILD | WS_POPUP)) == 0;
  DefaultPlacement(overlapped, isChild, x, y, width, height);
  HWND handle;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    std::shared_ptr<WindowClass> cls = FindClass(instance, className, ERROR_CANNOT_FIND_WND_CLASS);
    if (!cls) return nullptr;
    HWND desktop = Windows().desktop;
    std::shared_ptr<Window> parentRecord;
    HWND owner = nullptr;
    if (isChild) {
      if (parent == nullptr) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      parentRecord = FindWindowRecord(parent == HWND_MESSAGE ? Windows().messageRoot : parent);
    } else if (parent == HWND_MESSAGE) {
      parentRecord = FindWindowRecord(Windows().messageRoot);
    } else {
      if (parent != nullptr && parent != desktop) {
        owner = RootOf(parent);
        if (owner == nullptr) return nullptr;
      }
      parentRecord = FindWindowRecord(desktop);
    }
    if (!parentRecord) return nullptr;
    if (parentRecord->state == WindowState::Destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Overlapped windows always have a caption; every top-level window clips its siblings.
    if (overlapped) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // The raised window edge belongs to a modal frame, and to a dialog or thick frame that
    // has no static edge; no other window has it, whatever the caller asked.
    if ((exStyle & WS_EX_DLGMODALFRAME) || (!(exStyle & WS_EX_STATICEDGE) && (style & (WS_DLGFRAME | WS_THICKFRAME))))
      exStyle |= WS_EX_WINDOWEDGE;
    else
      exStyle &= ~DWORD(WS_EX_WINDOWEDGE);
    auto window = std::make_shared<Window>();
    window->thread = GetCurrentThreadId();
    window->cls = cls;
    window->proc = cls->proc;
    window->instance = instance;
    // A WS_VISIBLE window is shown once its creation is complete.
    window->style = (style & ~DWORD(WS_VISIBLE)) | (isChild ? 0 : DWORD(WS_CLIPSIBLINGS));
    window->pendingVisible = (style & WS_VISIBLE) != 0;
    window->exStyle = exStyle;
    window->idOrMenu = reinterpret_cast<UINT_PTR>(menu);
    window->parent = parentRecord->handle;
    window->owner = owner;
    // Positions and sizes from outside (layouts read from files) may be anything: the far edges
    // stop at the coordinate range instead of overflowing it.
    auto edge = [](int from, int extent) {
      return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(from) + extent, INT32_MIN, INT32_MAX));
    };
    window->rect = RECT{x, y, edge(x, width), edge(y, height)};
    window->client = window->rect;
    window->normal = window->rect;
    window->extra.assign(static_cast<size_t>(cls->windowExtraBytes), 0);
    handle = AddRecord(Windows(), window);
    if (handle == nullptr) return nullptr;
    ++cls->windows;
    // Children are added below their older siblings, so creation order is z-order;
    // top-level windows come to the top.
    if (isChild) {
      parentRecord->children.push_back(handle);
    } else {
      parentRecord->children.insert(parentRecord->children.begin(), handle);
    }
  }

  if (!isChild) menu = WindowMenuAtCreation(handle, menu);
  CREATESTRUCTA create{};
  create.lpCreateParams = param;
  create.hInstance = instance;
  create.hMenu = menu;
  create.hwndParent = parent;
  create.cy = height;
  create.cx = width;
  create.y = y;
  create.x = x;
  create.style = static_cast<LONG>(style);
  create.lpszName = windowName;
  create.lpszClass = className;
  create.dwExStyle = exStyle;

  // Overlapped and sizable windows are told their limits first; the size is held to them.
  if (overlapped || (style & WS_THICKFRAME)) {
    MINMAXINFO info{};
    SendGetMinMaxInfo(handle, info);
    if (!Exists(handle)) return nullptr;
    int cx = width, cy = height;
    if (cx > info.ptMaxTrackSize.x) cx = info.ptMaxTrackSize.x;
    if (cy > info.ptMaxTrackSize.y) cy = info.ptMaxTrackSize.y;
    if (cx < info.ptMinTrackSize.x) cx = info.ptMinTrackSize.x;
    if (cy < info.ptMinTrackSize.y) cy = info.ptMinTrackSize.y;
    if (cx != width || cy != height) {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      if (std::shared_ptr<Window> record = FindWindowRecord(handle)) {
        record->rect.right = record->rect.left + cx;
        record->rect.bottom = record->rect.top + cy;
        record->client = record->normal = record->rect;
      }
      create.cx = cx;
      create.cy = cy;
    }
  }
  LRESULT accepted = SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
  if (!Exists(handle)) return nullptr;
  if (!accepted) {
    FreeTree(handle);
    return nullptr;
  }
  CalcClientAtCreation(handle);
  if (!Exists(handle)) return nullptr;
  LRESULT created = SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
  if (!Exists(handle)) return nullptr;
  if (created == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    if (std::shared_ptr<Window> record = FindWindowRecord(handle)) {
      if (record->state == WindowState::Creating) record->state = WindowState::Alive;
    }
  }
  FinishCreation(handle);
  // Other processes can reach a top-level window from now on; what they send waits for the
  // window's thread to look at its queue.
  if (!isChild && parent != HWND_MESSAGE) OpenProcessEndpoint();
  return Exists(handle) ? handle : nullptr;
}

// The windows it owns are destroyed first; then the window and its children get
// WM_DESTROY (parent first) and WM_NCDESTROY (children first).
WINBASEAPI BOOL WINAPI DestroyWindow(HWND window) {
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    std::shared_ptr<Window> record = FindWindowRecord(window);
    if (!record) return FALSE;
    if (window == Windows().desktop || window == Windows().messageRoot) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (record->state == WindowState::Destroying) return TRUE;  // already on its way
  }
  BeforeDestroy(window);
  for (HWND owned : OwnedBy(window)) DestroyWindow(owned);
  ClipboardOwnerDestroying(window);
  SendDestroy(window);
  FreeTree(window);
  return TRUE;
}

WINBASEAPI LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}

// HWND_BROADCAST sends to every top-level window in z-order and answers 0; the windows of
// other processes get it without being waited for.
WINBASEAPI LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    for (HWND top : ChildrenOf(Windows().desktop)) SendDirect(top, message, wParam, lParam);
    RemoteBroadcast(message, wParam, lParam, nullptr, 0, false);
    return 0;
  }
  if (IsRemoteWindow(window)) return RemoteSend(window, message, wParam, lParam);
  return SendDirect(window, message, wParam, lParam);
}

// The default behaviour: non-client size, limits, WM_MOVE and WM_SIZE after a position
// change, focus on activation (winpos.cpp); the window text, and WM_CLOSE destroying the
// window; a child passes the wheel to its parent; the session's end and a restore from
// an icon are agreed to. Every other message is answered 0.
WINBASEAPI LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT positionResult = 0;
  if (DefaultPositionMessage(window, message, wParam, lParam, positionResult)) return positionResult;
  if (DefaultPaintMessage(window, message, wParam, lParam, positionResult)) return positionResult;
  if (DefaultNonClientMessage(window, message, wParam, lParam, positionResult)) return positionResult;
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      std::shared_ptr<Window> record = FindWindowRecord(window);
      if (!record) return FALSE;
      if (create != nullptr && create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName)) {
        record->text = create->lpszName;
      }
      return TRUE;
    }
    case WM_SETTEXT: {
      {
        vruser::HeldLock<std::recursive_mutex> guard(UserLock());
        std::shared_ptr<Window> record = FindWindowRecord(window);
        if (!record) return FALSE;
        const char* text = reinterpret_cast<const char*>(lParam);
        record->text = text != nullptr ? text : "";
      }
      // A caption shows the new text at once.
      if ((static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_CAPTION) == WS_CAPTION) PaintNonClient(window);
      return TRUE;
    }
    case WM_GETTEXT: {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      std::shared_ptr<Window> record = FindWindowRecord(window);
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!record || buffer == nullptr || wParam == 0) return 0;
      size_t count = record->text.size() < wParam - 1 ? record->text.size() : wParam - 1;
      std::memcpy(buffer, record->text.data(), count);
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      std::shared_ptr<Window> record = FindWindowRecord(window);
      return record ? static_cast<LRESULT>(record->text.size()) : 0;
    }
    case WM_SETICON:
    case WM_GETICON: {
      // The window's large and small icons; a window without a small one answers its large
      // one for ICON_SMALL2.
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      std::shared_ptr<Window> record = FindWindowRecord(window);
      if (!record || wParam > ICON_SMALL2 || (message == WM_SETICON && wParam == ICON_SMALL2)) return 0;
      HICON& slot = wParam == ICON_BIG ? record->bigIcon : record->smallIcon;
      HICON previous = slot;
      if (message == WM_SETICON)
        slot = reinterpret_cast<HICON>(lParam);
      else if (wParam == ICON_SMALL2 && previous == nullptr)
        previous = record->bigIcon;
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      // A window that does not answer agrees (to end the session, to be restored).
      return TRUE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // A child that does not scroll by the wheel passes it to its parent, so that the
      // wheel reaches the window that scrolls (or the frame) wherever the focus is.
      HWND parent = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ? GetAncestor(window, GA_PARENT) : nullptr;
      return parent != nullptr ? SendMessageA(parent, message, wParam, lParam) : 0;
    }
    default: return 0;
  }
}

WINBASEAPI BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  if (!FindWindowRecord(window)) return FALSE;
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

WINBASEAPI int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (IsRemoteWindow(window)) return RemoteWindowText(window, buffer, size);
  if (!FindWindowRecord(window)) return 0;
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

WINBASEAPI int WINAPI GetWindowTextLengthA(HWND window) {
  if (IsRemoteWindow(window)) {
    char text[1025];
    return RemoteWindowText(window, text, sizeof text);
  }
  if (!FindWindowRecord(window)) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

namespace {

// The window words that hold pointers or handles: only the pointer-sized calls reach them.
bool IsPointerWord(int index) { return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT; }

// Reads a window word; `bytes` is the width of the caller's word (4 or 8) at offsets into
// the extra bytes. GWLP_HWNDPARENT reads a child's parent and a top-level window's owner.
bool ReadWindowWord(HWND window, int index, int bytes, LONG_PTR& value) {
  value = 0;
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record) return false;
  if (index >= 0) {
    if (!ExtraInBounds(index, bytes, record->extra.size())) return false;
    if (bytes == 4) {
      LONG word;
      std::memcpy(&word, record->extra.data() + index, 4);
      value = word;
    } else {
      std::memcpy(&value, record->extra.data() + index, sizeof value);
    }
    return true;
  }
  switch (index) {
    case GWLP_WNDPROC: value = reinterpret_cast<LONG_PTR>(record->proc); return true;
    case GWLP_HINSTANCE: value = reinterpret_cast<LONG_PTR>(record->instance); return true;
    case GWLP_HWNDPARENT:
      value = reinterpret_cast<LONG_PTR>((record->style & WS_CHILD) ? record->parent : record->owner);
      return true;
    case GWL_ID: value = static_cast<LONG_PTR>(record->idOrMenu); return true;
    case GWL_STYLE: value = static_cast<LONG>(record->style); return true;
    case GWL_EXSTYLE: value = static_cast<LONG>(record->exStyle); return true;
    case GWLP_USERDATA: value = record->userData; return true;
    default: SetLastError(ERROR_INVALID_INDEX); return false;
  }
}

// Changes a window word and answers the previous value. GWLP_HWNDPARENT changes a top-level
// window's owner (a child changes parent with SetParent); an owner that would own itself
// through the chain is refused.
LONG_PTR WriteWindowWord(HWND window, int index, int bytes, LONG_PTR value) {
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record) return 0;
  LONG_PTR previous = 0;
  if (index >= 0) {
    if (!ExtraInBounds(index, bytes, record->extra.size())) return 0;
    if (bytes == 4) {
      LONG word = static_cast<LONG>(value);
      LONG old;
      std::memcpy(&old, record->extra.data() + index, 4);
      std::memcpy(record->extra.data() + index, &word, 4);
      previous = old;
    } else {
      std::memcpy(&previous, record->extra.data() + index, sizeof previous);
      std::memcpy(record->extra.data() + index, &value, sizeof value);
    }
    return previous;
  }
  switch (index) {
    case GWLP_WNDPROC:
      if (value == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      previous = reinterpret_cast<LONG_PTR>(record->proc);
      record->proc = reinterpret_cast<WNDPROC>(value);
      return previous;
    case GWLP_HINSTANCE:
      previous = reinterpret_cast<LONG_PTR>(record->instance);
      record->instance = reinterpret_cast<HINSTANCE>(value);
      return previous;
    case GWLP_HWNDPARENT: {
      if (record->style & WS_CHILD || window == Windows().desktop) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      HWND owner = nullptr;
      HWND given = reinterpret_cast<HWND>(value);
      if (given != nullptr && given != Windows().desktop) {
        owner = RootOf(given);
        if (owner == nullptr) return 0;
        for (HWND link = owner; link != nullptr;) {
          if (link == window) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
          }
          std::shared_ptr<Window> next = FindWindowRecord(link);
          link = next ? next->owner : nullptr;
        }
      }
      previous = reinterpret_cast<LONG_PTR>(record->owner);
      record->owner = owner;
      return previous;
    }
    case GWL_ID:
      previous = static_cast<LONG_PTR>(record->idOrMenu);
      record->idOrMenu = static_cast<UINT_PTR>(value);
      return previous;
    case GWL_STYLE:
      previous = static_cast<LONG>(record->style);
      record->style = static_cast<DWORD>(value);
      return previous;
    case GWL_EXSTYLE:
      previous = static_cast<LONG>(record->exStyle);
      record->exStyle = static_cast<DWORD>(value);
      return previous;
    case GWLP_USERDATA:
      previous = record->userData;
      record->userData = bytes == 4 ? static_cast<LONG>(value) : value;
      return previous;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

}  // namespace

// The 32-bit forms reach the extra bytes four at a time and the words that are not pointers;
// as on 64-bit Windows, the pointer words answer ERROR_INVALID_INDEX there.
WINBASEAPI LONG WINAPI GetWindowLongA(HWND window, int index) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  if (IsPointerWord(index)) {
    if (FindWindowRecord(window)) SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR value;
  ReadWindowWord(window, index, 4, value);
  return static_cast<LONG>(value);
}

WINBASEAPI LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  if (IsPointerWord(index)) {
    if (FindWindowRecord(window)) SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(WriteWindowWord(window, index, 4, value));
}

WINBASEAPI LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  LONG_PTR value;
  ReadWindowWord(window, index, sizeof(LONG_PTR), value);
  return value;
}

WINBASEAPI LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  return WriteWindowWord(window, index, sizeof(LONG_PTR), value);
}

// Words at offsets into the extra bytes; GWW_ID, GWW_HINSTANCE and GWW_HWNDPARENT read
// the low word of the matching window long.
WINBASEAPI WORD WINAPI GetWindowWord(HWND window, int index) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record) return 0;
  if (index == GWW_ID || index == GWW_HINSTANCE || index == GWW_HWNDPARENT) {
    return LOWORD(GetWindowLongPtrA(window, index));
  }
  if (!ExtraInBounds(index, 2, record->extra.size())) return 0;
  WORD value;
  std::memcpy(&value, record->extra.data() + index, 2);
  return value;
}

WINBASEAPI WORD WINAPI SetWindowWord(HWND window, int index, WORD value) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record) return 0;
  if (!ExtraInBounds(index, 2, record->extra.size())) return 0;
  WORD previous;
  std::memcpy(&previous, record->extra.data() + index, 2);
  std::memcpy(record->extra.data() + index, &value, 2);
  return previous;
}

WINBASEAPI BOOL WINAPI SetPropA(HWND window, LPCSTR name, HANDLE data) {
  if (!FindWindowRecord(window)) return FALSE;
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool isString = !IS_INTRESOURCE(name);
  ATOM atom = PropertyAtom(name, true);
  if (atom == 0) return FALSE;
  bool releaseAtom = false;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    std::shared_ptr<Window> record = FindWindowRecord(window);
    if (!record) {
      releaseAtom = isString;
    } else {
      Property* existing = nullptr;
      for (Property& property : record->properties) {
        if (property.atom == atom) existing = &property;
      }
      if (existing == nullptr) {
        record->properties.push_back(Property{atom, isString, data});
      } else {
        existing->data = data;
        if (isString && existing->ownsAtom) releaseAtom = true;  // one reference is enough
        if (isString && !existing->ownsAtom) existing->ownsAtom = true;
      }
    }
  }
  if (releaseAtom) GlobalDeleteAtom(atom);
  return TRUE;
}

WINBASEAPI HANDLE WINAPI GetPropA(HWND window, LPCSTR name) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  if (!record || name == nullptr) return nullptr;
  ATOM atom = PropertyAtom(name, false);
  for (const Property& property : record->properties) {
    if (atom != 0 && property.atom == atom) return property.data;
  }
  return nullptr;
}

WINBASEAPI HANDLE WINAPI RemovePropA(HWND window, LPCSTR name) {
  Property removed{0, false, nullptr};
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    std::shared_ptr<Window> record = FindWindowRecord(window);
    if (!record || name == nullptr) return nullptr;
    ATOM atom = PropertyAtom(name, false);
    auto& properties = record->properties;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
      if (atom != 0 && it->atom == atom) {
        removed = *it;
        properties.erase(it);
        break;
      }
    }
  }
  if (removed.ownsAtom) GlobalDeleteAtom(removed.atom);
  return removed.data;
}
