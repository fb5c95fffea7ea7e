// Method lookup by id and by name through the two method caches, the logical test of the
// conditional jump, switch menus, the Ctrl+Break prompt.
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/forms.h"
#include "coresvc/resload.h"
#include "EXECUTE/interp.h"
#include "kelenv.h"
#include "kelrun/RTL/slots.h"

namespace kelexec {

namespace {
constexpr int kCacheEntries = 32;
constexpr int kCachedNameChars = 31;
constexpr int kLibraryDocument = 42;

struct IdEntry {
  std::uint32_t object;
  int methodId;
  std::uint32_t target;
  const kelCompiledMethod* entry;
  bool valid;
};
struct NameEntry {
  std::uint32_t object;
  char name[32];
  std::uint32_t target;
  const kelCompiledMethod* entry;
  bool valid;
};
IdEntry gIdCache[kCacheEntries];
NameEntry gNameCache[kCacheEntries];

inline std::uint32_t rotl5(std::uint32_t h) { return (h << 5) | (h >> 27); }
inline int foldIndex(std::uint32_t x) {
  x &= 0xFFFFu;
  return int(((x & 0xFF) ^ (x >> 8)) & 31);
}

const kelFormServices* services() { return kelGetFormServices(); }
std::uint32_t managerOf(std::uint32_t o) {
  const kelFormServices* fs = services();
  return fs && fs->managerOf && o ? fs->managerOf(o) : 0;
}
bool isLibrary(std::uint32_t o) {
  const kelFormServices* fs = services();
  return fs && fs->classType && fs->classType(o) == kLibraryDocument;
}
bool inRunMode(std::uint32_t form) {
  const kelFormServices* fs = services();
  const std::uint32_t* mode = fs->modeWord ? fs->modeWord(form) : nullptr;
  return !(mode && (*mode & 0x400));
}

// The answer of the Ctrl+Break question: the error-stack dialog.
int showBreakDialog(APInfo* app, const char* caption) {
  return int(ShowErrorStackDialog(app, 48, caption, nullptr, nullptr, nullptr));
}
int (*gBreakPrompt)(APInfo*, const char*) = showBreakDialog;
kelMenuPresenter gMenuPresenter = nullptr;
}  // namespace

int kelMethodCacheIndex(std::uint32_t object, int methodId) {
  return foldIndex((object & 0xFFFF) ^ (object >> 16) ^ std::uint32_t(methodId));
}

int kelNameCacheIndex(std::uint32_t object, const char* name) {
  std::size_t len = std::strlen(name);
  if (len > kCachedNameChars) len = kCachedNameChars;
  std::uint32_t h = 0;
  std::size_t i = 0;
  for (; i + 4 <= len; i += 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(name + i);
    const std::uint32_t w = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
    h = rotl5(h) ^ w;
  }
  for (; i < len; ++i) {
    h = (h & ~0xFFu) | ((h ^ static_cast<unsigned char>(name[i])) & 0xFFu);
    h = rotl5(h);
  }
  return foldIndex(h ^ (object & 0xFFFF) ^ (object >> 16));
}

void ResetMethodCache() {
  for (IdEntry& e : gIdCache) e = IdEntry{};
  for (NameEntry& e : gNameCache) e = NameEntry{};
}

const kelCompiledMethod* kelGetMethodPtr(std::uint32_t* slot, int methodId) {
  if (!slot || !*slot) return nullptr;
  const std::uint32_t object = *slot;
  const std::uint32_t form = managerOf(object);
  if (!form) return nullptr;
  const kelFormServices* fs = services();
  if (!inRunMode(form)) kelTFError(136, kErrNotRunMode);
  if (!isLibrary(object)) _get_gEnv()->subject = object;
  IdEntry& c = gIdCache[kelMethodCacheIndex(object, methodId)];
  if (c.object == object && c.methodId == methodId) {
    if (c.valid) {
      *slot = c.target;
      return c.entry;
    }
  } else {
    c = IdEntry{object, methodId, 0, nullptr, false};
  }
  std::uint32_t o = object;
  for (;;) {
    const kelCompiledMethod* m = fs->methodOf ? fs->methodOf(o, methodId) : nullptr;
    if (m) {
      c.target = o, c.entry = m, c.valid = true;
      *slot = o;
      return m;
    }
    if ((fs->objectFlags ? fs->objectFlags(o) : 2) & 0x02) break;
    const std::uint32_t up = fs->containerOf ? fs->containerOf(o) : 0;
    if (!up) break;
    o = up;
  }
  const std::uint32_t doc = managerOf(o);
  if (const kelCompiledMethod* m = doc && fs->methodOf ? fs->methodOf(doc, methodId) : nullptr) {
    c.target = o, c.entry = m, c.valid = true;
    *slot = o;
    return m;
  }
  const char* name = fs->methodName ? fs->methodName(form, methodId) : nullptr;
  kelTFError(136, kErrMethodNotVisible, name ? name : "", object);
}

const kelCompiledMethod* kelGetMethodPtrByName(std::uint32_t* slot, const char* mangledName) {
  if (!slot || !*slot || !mangledName) return nullptr;
  auto* value = static_cast<kelDatum*>(kelCellPointer(*slot, sizeof(kelDatum)));
  const std::uint32_t object = value ? kelGetSelf(value) : 0;
  if (!object) return nullptr;
  if (!isLibrary(object)) _get_gEnv()->subject = object;
  const std::uint32_t form = managerOf(object);
  if (!form) return nullptr;
  if (!inRunMode(form)) kelTFError(136, kErrNotRunMode);
  const kelFormServices* fs = services();
  NameEntry& c = gNameCache[kelNameCacheIndex(object, mangledName)];
  if (c.object == object && std::strncmp(c.name, mangledName, kCachedNameChars) == 0) {
    if (c.valid) {
      if (isLibrary(object)) *slot = c.target;
      return c.entry;
    }
  } else {
    c = NameEntry{};
    c.object = object;
    std::strncpy(c.name, mangledName, kCachedNameChars);
  }
  const kelCompiledMethod* m = fs->methodByName ? fs->methodByName(object, mangledName) : nullptr;
  if (!m) kelTFError(136, kErrMethodNotVisible, mangledName, object);
  if (isLibrary(object)) *slot = object;
  c.target = *slot, c.entry = m, c.valid = true;
  return m;
}

int kelTestLogicalZero(kelDatum* value) {
  if (gBreakFlag.load(std::memory_order_relaxed)) kelCheckBreak();
  if (!(value->flags & kelFlagAssigned)) kelTFError1(kErrUnassigned, ".\\EXECUTE\\rtlcmds", 892);
  if (value->classId == kelClassLogical) return static_cast<kelLogical*>(value)->value == 0;
  alignas(8) unsigned char storage[sizeof(kelLogical)] = {};
  auto* temp = reinterpret_cast<kelDatum*>(storage);
  kelInitLogical(temp);
  const int ok = kelAssign(temp, value, 0);
  const int answer = ok && (temp->flags & kelFlagAssigned) ? static_cast<kelLogical*>(temp)->value == 0 : 0;
  kelDestroy(temp);
  return answer;
}

void kelSetMenuPresenter(kelMenuPresenter presenter) { gMenuPresenter = presenter; }

int kelSwitchMenu(int n, kelDatum* const* values) {
  if (n <= 0) return 0;
  if (!gMenuPresenter) {
    kelScriptError e{136, kErrNotBuilt};
    e.text = "The switch menu";
    kelRaise(e);
  }
  const char* items[64];
  char texts[64][256];
  for (int i = 0; i < n && i < 64; ++i) {
    texts[i][0] = 0;
    if (values[i] && kelIsAssigned(values[i]) && (values[i]->classId == kelClassString))
      std::snprintf(texts[i], sizeof texts[i], "%s", kelTextOf(values[i]));
    items[i] = texts[i];
  }
  kelSavedEnv saved;
  kelSaveEnv(&saved);
  const int k = gMenuPresenter(items, n);
  kelRestoreEnv(&saved);
  return k < 0 || k > n ? n : k;
}

int kelInvoke(int, int, const void*) {
  kelScriptError e{136, kErrNotBuilt};
  e.text = "Automation";
  kelRaise(e);
}

void kelQuery(const std::uint8_t*, const char*, kelDatum* const*, int, kelDatum*) {
  kelScriptError e{136, kErrNotBuilt};
  e.text = "The embedded query";
  kelRaise(e);
}

void kelCallDebugger(int, const void*, std::uint32_t, std::uint32_t, std::uint32_t, int, int) {}
void IdePopDebugLevel(std::uint32_t) {}

void kelSetBreakPrompt(int (*prompt)(APInfo*, const char*)) { gBreakPrompt = prompt ? prompt : showBreakDialog; }

void kelCheckBreak() {
  if (!gBreakFlag.load(std::memory_order_relaxed)) return;
  gBreakFlag.store(0, std::memory_order_relaxed);
  if (stk_MIN && CheckStack()) return;
  kelSavedEnv saved;
  kelSaveEnv(&saved);
  kelRunEnv* env = _get_gEnv();
  if (!env->self || !env->form || !env->appInfo) return;
  APInfo* app = env->appInfo;
  app->flags &= ~kAppBreakSeen;
  if (!(app->flags & kAppWatcherActive)) return;
  const kelFormServices* fs = kelGetFormServices();
  std::uint32_t* di = fs->designInfoFlags ? fs->designInfoFlags(env->form) : nullptr;
  if (di && (*di & 0x02)) {
    app->flags |= kAppDeferredStop;
    return;
  }
  HWND window = env->window;
  MSG msg;
  while (window && PeekMessageA(&msg, window, WM_KEYFIRST, WM_KEYFIRST + 8, PM_REMOVE | PM_NOYIELD)) {
  }
  kelRestoreEnv(&saved);
  const int timers = fs->timerEnable && window ? fs->timerEnable(window, 0) : 0;
  char caption[128], question[256];
  APloadStringA(nullptr, 27549, caption, sizeof caption);
  APloadStringA(nullptr, 27550, question, sizeof question);
  ClearErrorStack(app);
  {
    if (app->errorStack.nesting == 0) OpenErrorStack(app);
    OpenErrorStack(app);
    LogErrorStackString(app, 1, 1, question);
    CloseErrorStack(app);
  }
  const int answer = gBreakPrompt(app, caption);
  gBreakFlag.store(0, std::memory_order_relaxed);
  if (fs->timerEnable && window) fs->timerEnable(window, timers);
  kelRestoreEnv(&saved);
  if (answer == IDYES) {
    ClearErrorStack(app);
    if (fs->timerRelease) fs->timerRelease(env->form);
    kelTFError(136, kErrStopped);
  }
  ClearErrorStack(app);
  if (window) APupdateWindow(window);
}

int checkBreak() {
  if (!gBreakFlag.load(std::memory_order_relaxed)) return 0;
  gBreakFlag.store(0, std::memory_order_relaxed);
  APInfo* app = AppGetInfo();
  if (!app) return 0;
  char caption[128], question[256];
  APloadStringA(nullptr, 27549, caption, sizeof caption);
  APloadStringA(nullptr, 27550, question, sizeof question);
  ClearErrorStack(app);
  OpenErrorStack(app);
  LogErrorStackString(app, 1, 1, question);
  CloseErrorStack(app);
  return gBreakPrompt(app, caption) == IDYES;
}

}  // namespace kelexec
