// Window classes: registration, look-up, class words, and the system's classes; and the note
// of the window layer's locks that each thread holds.
//
// A class is found by its atom in the class-name table. A window of an instance gets the
// instance's own (local) class first, then a global class (CS_GLOBALCLASS) of any
// instance, then a system class, so a program may register its own "Button". A new local
// class clashes only with a local class of the same name and instance, a new global class
// with a global class of the same name.
#include <cstring>
#include "userinternal.h"
#include "windowdc.h"
#include "heldlock.h"

namespace vruser {
namespace {

constexpr int kMaxExtraBytes = 0x10000;

struct ClassRegistry {
  std::vector<std::shared_ptr<WindowClass>> classes;
};

ClassRegistry& Registry();

// The atom of a class name without adding it; 0 when no class can have that name.
ATOM ClassAtomOf(LPCSTR name) {
  ATOM integer;
  switch (ParseAtomName(name, integer)) {
    case NameKind::Invalid: return 0;
    case NameKind::Integer: return integer;
    case NameKind::String: break;
  }
  return ClassAtomTable().Find(name);
}

// A null instance stands for the program's own module, in a registration as in a look-up
// (CreateWindowExA with a null instance finds the classes the program registered).
bool SameInstance(HINSTANCE a, HINSTANCE b) {
  if (a == b) return true;
  HINSTANCE program = GetModuleHandleA(nullptr);
  return (a == nullptr ? program : a) == (b == nullptr ? program : b);
}

std::shared_ptr<WindowClass> Lookup(HINSTANCE instance, ATOM atom) {
  if (atom == 0) return nullptr;
  std::shared_ptr<WindowClass> global, system;
  for (const auto& cls : Registry().classes) {
    if (cls->atom != atom) continue;
    if (cls->system) {
      system = cls;
    } else if (cls->global) {
      global = cls;
    } else if (SameInstance(cls->instance, instance)) {
      return cls;
    }
  }
  return global ? global : system;
}

void SetMenuName(WindowClass& cls, LPCSTR menuName) {
  if (IS_INTRESOURCE(menuName)) {
    cls.menuIsNumber = true;
    cls.menuNumber = reinterpret_cast<ULONG_PTR>(menuName);
  } else {
    cls.menuIsNumber = false;
    cls.menuNames.push_back(std::make_unique<std::string>(menuName));
  }
}

ATOM Register(const WNDCLASSEXA& info, bool system) {
  if (info.lpszClassName == nullptr || info.cbClsExtra < 0 || info.cbWndExtra < 0 || info.cbClsExtra > kMaxExtraBytes ||
      info.cbWndExtra > kMaxExtraBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ATOM integer;
  if (ParseAtomName(info.lpszClassName, integer) == NameKind::Invalid) return 0;
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  bool global = (info.style & CS_GLOBALCLASS) != 0 || system;
  if (ATOM existing = ClassAtomOf(info.lpszClassName)) {
    for (const auto& cls : Registry().classes) {
      if (cls->atom != existing || cls->system != system) continue;
      if (global ? cls->global : (!cls->global && SameInstance(cls->instance, info.hInstance))) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
      }
    }
  }
  ATOM atom = ClassAtomTable().Add(info.lpszClassName);
  if (atom == 0) return 0;
  auto cls = std::make_shared<WindowClass>();
  cls->atom = atom;
  cls->style = info.style;
  cls->proc = info.lpfnWndProc;
  cls->classExtraBytes = info.cbClsExtra;
  cls->windowExtraBytes = info.cbWndExtra;
  cls->instance = info.hInstance;
  cls->icon = info.hIcon;
  cls->smallIcon = info.hIconSm;
  cls->cursor = info.hCursor;
  cls->background = info.hbrBackground;
  SetMenuName(*cls, info.lpszMenuName);
  cls->extra.assign(static_cast<size_t>(info.cbClsExtra), 0);
  cls->global = global;
  cls->system = system;
  Registry().classes.push_back(std::move(cls));
  return atom;
}

WNDCLASSEXA ExFromPlain(const WNDCLASSA& plain) {
  WNDCLASSEXA info{};
  info.cbSize = sizeof info;
  info.style = plain.style;
  info.lpfnWndProc = plain.lpfnWndProc;
  info.cbClsExtra = plain.cbClsExtra;
  info.cbWndExtra = plain.cbWndExtra;
  info.hInstance = plain.hInstance;
  info.hIcon = plain.hIcon;
  info.hCursor = plain.hCursor;
  info.hbrBackground = plain.hbrBackground;
  info.lpszMenuName = plain.lpszMenuName;
  info.lpszClassName = plain.lpszClassName;
  return info;
}

// Not built: some of the standard controls; until they are, the system's control and dialog
// classes run the default window procedure, which each control replaces with its own.
void RegisterSystemClassesInto() {
  struct SystemClass {
    const char* name;
    UINT style;
    int windowExtraBytes;
  };
  static const SystemClass table[] = {
      {"#32769", CS_DBLCLKS, 0},  // the desktop window
      {"Button", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, sizeof(LONG_PTR)},
      {"Edit", CS_DBLCLKS | CS_PARENTDC, sizeof(LONG_PTR)},
      {"Static", CS_DBLCLKS | CS_PARENTDC, sizeof(LONG_PTR)},
      {"ListBox", CS_DBLCLKS | CS_PARENTDC, sizeof(LONG_PTR)},
      {"ComboBox", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, sizeof(LONG_PTR)},
      {"ScrollBar", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, sizeof(LONG_PTR)},
      {"MDIClient", 0, sizeof(LONG_PTR)},
      {"#32770", CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA},  // dialogs
  };
  for (const SystemClass& entry : table) {
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    info.style = entry.style | CS_GLOBALCLASS;
    info.lpfnWndProc = DefWindowProcA;
    info.cbWndExtra = entry.windowExtraBytes;
    info.lpszClassName = entry.name;
    Register(info, true);
  }
}

ClassRegistry& Registry() {
  static ClassRegistry* registry = new ClassRegistry;  // lives as long as the process
  return *registry;
}

// The system's classes exist from the moment the library is loaded.
[[maybe_unused]] const bool systemClassesRegistered = (RegisterSystemClasses(), true);

std::shared_ptr<WindowClass> ClassOfWindow(HWND window) {
  std::shared_ptr<Window> record = FindWindowRecord(window);
  return record ? record->cls : nullptr;
}

bool ExtraInBounds(int offset, int bytes, int size) {
  if (offset < 0 || offset > size - bytes) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  return true;
}

}  // namespace

std::recursive_mutex& UserLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

void RegisterSystemClasses() {
  static std::once_flag once;
  std::call_once(once, RegisterSystemClassesInto);
}

std::shared_ptr<WindowClass> FindClass(HINSTANCE instance, LPCSTR name, DWORD error) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<WindowClass> cls = Lookup(instance, ClassAtomOf(name));
  if (!cls) SetLastError(error);
  return cls;
}

}  // namespace vruser

using namespace vruser;

WINBASEAPI ATOM WINAPI RegisterClassA(const WNDCLASSA* wndClass) {
  if (wndClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(ExFromPlain(*wndClass), false);
}

WINBASEAPI ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wndClass) {
  if (wndClass == nullptr || wndClass->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*wndClass, false);
}

// Only the instance that registered a class may unregister it; system classes stay.
WINBASEAPI BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  ATOM atom = ClassAtomOf(className);
  auto& classes = Registry().classes;
  auto chosen = classes.end();
  for (auto it = classes.begin(); atom != 0 && it != classes.end(); ++it) {
    const WindowClass& cls = **it;
    if (cls.atom != atom || cls.system || !SameInstance(cls.instance, instance)) continue;
    if (!cls.global) {
      chosen = it;
      break;
    }
    if (chosen == classes.end()) chosen = it;
  }
  if (chosen == classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if ((*chosen)->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  ClassAtomTable().Delete((*chosen)->atom);
  ForgetClassDC(chosen->get());
  classes.erase(chosen);
  return TRUE;
}

WINBASEAPI BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wndClass) {
  if (wndClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<WindowClass> cls = FindClass(instance, className, ERROR_CLASS_DOES_NOT_EXIST);
  if (!cls) return FALSE;
  wndClass->cbSize = sizeof(WNDCLASSEXA);
  wndClass->style = cls->style;
  wndClass->lpfnWndProc = cls->proc;
  wndClass->cbClsExtra = cls->classExtraBytes;
  wndClass->cbWndExtra = cls->windowExtraBytes;
  wndClass->hInstance = cls->system ? instance : cls->instance;
  wndClass->hIcon = cls->icon;
  wndClass->hCursor = cls->cursor;
  wndClass->hbrBackground = cls->background;
  wndClass->lpszMenuName = cls->MenuName();
  wndClass->lpszClassName = className;
  wndClass->hIconSm = cls->smallIcon;
  return cls->atom;
}

WINBASEAPI BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass) {
  if (wndClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WNDCLASSEXA info{};
  BOOL atom = GetClassInfoExA(instance, className, &info);
  if (!atom) return FALSE;
  wndClass->style = info.style;
  wndClass->lpfnWndProc = info.lpfnWndProc;
  wndClass->cbClsExtra = info.cbClsExtra;
  wndClass->cbWndExtra = info.cbWndExtra;
  wndClass->hInstance = info.hInstance;
  wndClass->hIcon = info.hIcon;
  wndClass->hCursor = info.hCursor;
  wndClass->hbrBackground = info.hbrBackground;
  wndClass->lpszMenuName = info.lpszMenuName;
  wndClass->lpszClassName = info.lpszClassName;
  return atom;
}

WINBASEAPI int WINAPI GetClassNameA(HWND window, LPSTR buffer, int size) {
  if (IsRemoteWindow(window)) return RemoteClassName(window, buffer, size);
  std::shared_ptr<WindowClass> cls = ClassOfWindow(window);
  if (!cls) return 0;
  if (buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string name;
  if (!ClassAtomTable().NameOf(cls->atom, name)) name.clear();
  size_t count = name.size() < static_cast<size_t>(size - 1) ? name.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, name.data(), count);
  buffer[count] = 0;
  return static_cast<int>(count);
}

namespace {

// The class words that hold pointers or handles: only the pointer-sized calls reach them.
bool IsPointerClassWord(int index) {
  return index == GCLP_MENUNAME || index == GCLP_HBRBACKGROUND || index == GCLP_HCURSOR || index == GCLP_HICON ||
         index == GCLP_HICONSM || index == GCLP_HMODULE || index == GCLP_WNDPROC;
}

// Reads a class word; `bytes` is the width of the caller's word (4 or 8) at offsets into the
// class's extra bytes.
ULONG_PTR ReadClassWord(HWND window, int index, int bytes) {
  std::shared_ptr<WindowClass> cls = ClassOfWindow(window);
  if (!cls) return 0;
  if (index >= 0) {
    if (!ExtraInBounds(index, bytes, cls->classExtraBytes)) return 0;
    if (bytes == 4) {
      DWORD word;
      std::memcpy(&word, cls->extra.data() + index, 4);
      return word;
    }
    ULONG_PTR value;
    std::memcpy(&value, cls->extra.data() + index, sizeof value);
    return value;
  }
  switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(cls->MenuName());
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(cls->background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(cls->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(cls->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(cls->smallIcon);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(cls->instance);
    case GCL_CBWNDEXTRA: return static_cast<DWORD>(cls->windowExtraBytes);
    case GCL_CBCLSEXTRA: return static_cast<DWORD>(cls->classExtraBytes);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(cls->proc);
    case GCL_STYLE: return cls->style;
    case GCW_ATOM: return cls->atom;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

// Changes apply to the class and so to every window of it; a new window-extra size applies
// to windows created afterwards. The class-extra size and the atom cannot change.
ULONG_PTR WriteClassWord(HWND window, int index, int bytes, LONG_PTR value) {
  std::shared_ptr<WindowClass> cls = ClassOfWindow(window);
  if (!cls) return 0;
  ULONG_PTR previous = 0;
  if (index >= 0) {
    if (!ExtraInBounds(index, bytes, cls->classExtraBytes)) return 0;
    if (bytes == 4) {
      DWORD word = static_cast<DWORD>(value);
      DWORD old;
      std::memcpy(&old, cls->extra.data() + index, 4);
      std::memcpy(cls->extra.data() + index, &word, 4);
      return old;
    }
    std::memcpy(&previous, cls->extra.data() + index, sizeof previous);
    std::memcpy(cls->extra.data() + index, &value, sizeof value);
    return previous;
  }
  switch (index) {
    case GCLP_MENUNAME:
      previous = reinterpret_cast<ULONG_PTR>(cls->MenuName());
      SetMenuName(*cls, reinterpret_cast<LPCSTR>(value));
      return previous;
    case GCLP_HBRBACKGROUND:
      previous = reinterpret_cast<ULONG_PTR>(cls->background);
      cls->background = reinterpret_cast<HBRUSH>(value);
      return previous;
    case GCLP_HCURSOR:
      previous = reinterpret_cast<ULONG_PTR>(cls->cursor);
      cls->cursor = reinterpret_cast<HCURSOR>(value);
      return previous;
    case GCLP_HICON:
      previous = reinterpret_cast<ULONG_PTR>(cls->icon);
      cls->icon = reinterpret_cast<HICON>(value);
      return previous;
    case GCLP_HICONSM:
      previous = reinterpret_cast<ULONG_PTR>(cls->smallIcon);
      cls->smallIcon = reinterpret_cast<HICON>(value);
      return previous;
    case GCLP_HMODULE:
      previous = reinterpret_cast<ULONG_PTR>(cls->instance);
      cls->instance = reinterpret_cast<HINSTANCE>(value);
      return previous;
    case GCL_CBWNDEXTRA:
      if (value < 0 || value > kMaxExtraBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      previous = static_cast<DWORD>(cls->windowExtraBytes);
      cls->windowExtraBytes = static_cast<int>(value);
      return previous;
    case GCLP_WNDPROC:
      previous = reinterpret_cast<ULONG_PTR>(cls->proc);
      cls->proc = reinterpret_cast<WNDPROC>(value);
      return previous;
    case GCL_STYLE:
      previous = cls->style;
      cls->style = static_cast<UINT>(value);
      return previous;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

}  // namespace

// The 32-bit forms reach the extra bytes four at a time and the words that are not pointers;
// as on 64-bit Windows, the pointer words answer ERROR_INVALID_INDEX there.
WINBASEAPI DWORD WINAPI GetClassLongA(HWND window, int index) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  if (IsPointerClassWord(index)) {
    if (ClassOfWindow(window)) SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<DWORD>(ReadClassWord(window, index, 4));
}

WINBASEAPI DWORD WINAPI SetClassLongA(HWND window, int index, LONG value) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  if (IsPointerClassWord(index)) {
    if (ClassOfWindow(window)) SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<DWORD>(WriteClassWord(window, index, 4, value));
}

WINBASEAPI ULONG_PTR WINAPI GetClassLongPtrA(HWND window, int index) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  return ReadClassWord(window, index, sizeof(ULONG_PTR));
}

WINBASEAPI ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  return WriteClassWord(window, index, sizeof(LONG_PTR), value);
}

WINBASEAPI WORD WINAPI GetClassWord(HWND window, int index) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<WindowClass> cls = ClassOfWindow(window);
  if (!cls) return 0;
  if (index == GCW_ATOM) return cls->atom;
  if (!ExtraInBounds(index, 2, cls->classExtraBytes)) return 0;
  WORD value;
  std::memcpy(&value, cls->extra.data() + index, 2);
  return value;
}

WINBASEAPI WORD WINAPI SetClassWord(HWND window, int index, WORD value) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<WindowClass> cls = ClassOfWindow(window);
  if (!cls) return 0;
  if (!ExtraInBounds(index, 2, cls->classExtraBytes)) return 0;
  WORD previous;
  std::memcpy(&previous, cls->extra.data() + index, 2);
  std::memcpy(cls->extra.data() + index, &value, 2);
  return previous;
}

// ---- The note of the window-layer locks each thread holds, newest last ----------------------

namespace vruser {
namespace {

// Fixed room, so that noting a lock never allocates (a fault may be the stack or the heap
// running out). Locks nested deeper than the room are counted but not noted.
constexpr size_t kHeldLockRoom = 64;

struct HeldLockNote {
  void* lock[kHeldLockRoom];
  UnlockProc unlock[kHeldLockRoom];
  size_t count;
};
thread_local HeldLockNote heldLocks;

}  // namespace

void NoteLockTaken(void* lock, UnlockProc unlock) {
  if (heldLocks.count < kHeldLockRoom) {
    heldLocks.lock[heldLocks.count] = lock;
    heldLocks.unlock[heldLocks.count] = unlock;
  }
  ++heldLocks.count;
}

void NoteLockGiven(void* lock) {
  if (heldLocks.count == 0) return;
  if (heldLocks.count > kHeldLockRoom) {  // one of those counted only
    --heldLocks.count;
    return;
  }
  // Scoped locks end newest first; the search is only for one given back out of turn.
  const size_t top = heldLocks.count;
  for (size_t i = top; i-- > 0;)
    if (heldLocks.lock[i] == lock) {
      for (size_t j = i + 1; j < top; ++j) {
        heldLocks.lock[j - 1] = heldLocks.lock[j];
        heldLocks.unlock[j - 1] = heldLocks.unlock[j];
      }
      --heldLocks.count;
      return;
    }
}

}  // namespace vruser

namespace vrplat {

size_t HeldWindowLayerLocks() { return vruser::heldLocks.count; }

void ReleaseWindowLayerLocks(size_t mark) {
  auto& held = vruser::heldLocks;
  while (held.count > mark) {
    --held.count;
    if (held.count < vruser::kHeldLockRoom) held.unlock[held.count](held.lock[held.count]);
  }
}

}  // namespace vrplat
