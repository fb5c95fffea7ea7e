// Method lookup by id and by name through the two method caches, the logical test of the
// conditional jump, switch menus, the Ctrl+Break prompt.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/forms.h"
#include "coresvc/resload.h"
#include "EXECUTE/interp.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelenv.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/oledispatch.h"
#include "kelrun/RTL/slots.h"
#include "vrplat/lebytes.h"

namespace kelexec {

namespace {
constexpr int kCacheEntries = 32;
constexpr int kCachedNameChars = 31;

struct IdEntry {
  std::uint32_t object;
  int methodId;
  std::uint32_t target;
  const kelCompiledMethod* entry;
  bool valid;
};
// The first 31 bytes of a name choose its entry; the key keeps the whole name, so that two names
// alike in their first 31 bytes (or up to the zero byte of a by-value argument) never share a
// result.
constexpr std::size_t kMaxNameBytes = 255;
struct NameEntry {
  std::uint32_t object;
  std::uint8_t length;
  char name[kMaxNameBytes];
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
std::uint32_t documentOf(std::uint32_t o) {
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

int kelNameCacheIndex(std::uint32_t object, const char* name, std::size_t length) {
  std::size_t len = length;
  if (len > kCachedNameChars) len = kCachedNameChars;
  std::uint32_t h = 0;
  std::size_t i = 0;
  for (; i + 4 <= len; i += 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(name + i);
    const std::uint32_t w = vrplat::le::Get32(p);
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
  const std::uint32_t form = documentOf(object);
  if (!form) return nullptr;
  const kelFormServices* fs = services();
  if (!inRunMode(form)) kelTFError(kelMsgClass, kErrNotRunMode);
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
  const std::uint32_t doc = documentOf(o);
  if (const kelCompiledMethod* m = doc && fs->methodOf ? fs->methodOf(doc, methodId) : nullptr) {
    c.target = o, c.entry = m, c.valid = true;
    *slot = o;
    return m;
  }
  const char* name = fs->methodName ? fs->methodName(form, methodId) : nullptr;
  kelTFError(kelMsgClass, kErrMethodNotVisible, name ? name : "", object);
}

// The display form of a mangled name: the name, "(", each argument's mode and class, ")", then
// the result class when there is one.
std::string displayName(const char* mangled, std::size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(mangled);
  auto className = [](unsigned c) -> const char* {
    const char* n = c < 256 && kelHasClassName(std::uint8_t(c)) ? kelGetClassNameOf(c) : nullptr;
    return n ? n : "?";
  };
  std::size_t i = 0;
  while (i < length && p[i] > 32) ++i;
  std::string r(mangled, i);
  if (i >= length) return r;
  r += "(";
  const unsigned count = p[i++];
  for (unsigned a = 1; a < count && i + 1 < length; ++a, i += 2) {
    if (a > 1) r += ",";
    if (p[i] == 1) r += "var ";
    if (p[i] == 2) r += "const ";
    r += className(p[i + 1]);
  }
  r += ")";
  if (i < length && p[i]) r += std::string(" ") + className(p[i]);
  return r;
}

namespace {
// Whether a method found by its name takes the arguments that the name gives: a method's code
// begins by addressing its self beyond its arguments, one cell each, so a call with another
// count would leave the stack unbalanced.
bool takesArguments(const kelCompiledMethod* m, const char* mangled, std::size_t length) {
  std::size_t n = 0;
  while (n < length && static_cast<unsigned char>(mangled[n]) > 32) ++n;
  if (n >= length || !mangled[n]) return true;
  const std::uint32_t words = static_cast<unsigned char>(mangled[n]);  // the arguments and self
  const auto* code = static_cast<const std::uint8_t*>(kelCellPointer(m->nativeEntry + 5, 5));
  if (!code || code[0] != opPushRefStack) return true;
  std::uint32_t offset = 0;
  std::memcpy(&offset, code + 1, 4);
  return offset == 4 * words + 4;
}
}  // namespace

const kelCompiledMethod* kelGetMethodPtrByName(std::uint32_t* slot, const char* mangledName, std::size_t length) {
  if (!slot || !*slot || !mangledName) return nullptr;
  auto* value = static_cast<kelDatum*>(kelCellPointer(*slot, sizeof(kelDatum)));
  const std::uint32_t object = value ? kelGetSelf(value) : 0;
  if (!object && value && value->classId == kelClassLibrary) {
    // A Library value without an open library: the method is not visible from anything.
    kelTFError(kelMsgClass, kErrMethodNotVisible, displayName(mangledName, length).c_str(), std::uint32_t(0));
  }
  if (!object) return nullptr;
  if (!isLibrary(object)) _get_gEnv()->subject = object;
  const std::uint32_t form = documentOf(object);
  if (!form) return nullptr;
  if (!inRunMode(form)) kelTFError(kelMsgClass, kErrNotRunMode);
  const kelFormServices* fs = services();
  // A name too long for a key is looked up every time.
  NameEntry scratch{};
  NameEntry& c = length <= kMaxNameBytes ? gNameCache[kelNameCacheIndex(object, mangledName, length)] : scratch;
  if (c.object == object && c.length == length && std::memcmp(c.name, mangledName, length) == 0) {
    if (c.valid) {
      *slot = c.target;
      return c.entry;
    }
  } else {
    c = NameEntry{};
    c.object = object;
    c.length = std::uint8_t(length);
    std::memcpy(c.name, mangledName, length <= kMaxNameBytes ? length : 0);
  }
  const kelCompiledMethod* m = fs->methodByName ? fs->methodByName(object, mangledName, length) : nullptr;
  if (!m || !takesArguments(m, mangledName, length))
    kelTFError(kelMsgClass, kErrMethodNotVisible, displayName(mangledName, length).c_str(), object);
  // The method runs for the object the value designates: its self is that object.
  *slot = object;
  c.target = object, c.entry = m, c.valid = true;
  return m;
}

int kelTestLogicalZero(kelDatum* value) {
  if (gBreakFlag.load(std::memory_order_relaxed)) kelCheckBreak();
  if (!(value->flags & kelFlagAssigned)) kelTFInternalError(kErrUnassigned, ".\\EXECUTE\\rtlcmds", 892);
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

namespace {
constexpr UINT kFirstMenuCommand = 20000;  // items take command ids from here in order

// The pop-up menu of a switch menu at the mouse, owned by the running form's window (else the
// active one); answers the chosen item's index, or n when nothing was chosen.
int showSwitchMenu(const char* const* items, int n) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return n;
  for (int i = 0; i < n; ++i) AppendMenuA(menu, MF_STRING, kFirstMenuCommand + UINT(i), items[i]);
  HWND owner = kelRunWindow();
  if (!owner) owner = GetActiveWindow();
  POINT at{};
  GetCursorPos(&at);
  kelEnvironment* env = kelRunEnvironment();
  HMENU previous = env ? env->popUpMenu : nullptr;
  if (env) env->setPopUpMenuPointer(menu);
  const UINT command =
      owner ? UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, at.x, at.y, owner, nullptr))
            : 0;
  if (env) env->setPopUpMenuPointer(previous);
  DestroyMenu(menu);
  return command >= kFirstMenuCommand && command < kFirstMenuCommand + UINT(n) ? int(command - kFirstMenuCommand) : n;
}
}  // namespace

int kelSwitchMenu(int n, kelDatum* const* values) {
  if (n <= 0) return 0;
  if (n > 64) n = 64;
  // Each item is its value as a String; a value without a text gives an empty item.
  std::string texts[64];
  const char* items[64];
  for (int i = 0; i < n; ++i) {
    if (values[i] && kelIsAssigned(values[i])) {
      if (values[i]->classId == kelClassString) {
        texts[i] = kelTextOf(values[i]);
      } else {
        alignas(8) unsigned char storage[sizeof(kelAnnn)] = {};
        auto* temp = reinterpret_cast<kelDatum*>(storage);
        kelInitString(temp);
        struct Temp {
          kelDatum* v;
          ~Temp() { kelDestroy(v); }
        } keep{temp};
        if (kelAssign(temp, values[i], 0) && kelIsAssigned(temp)) texts[i] = kelTextOf(temp);
      }
    }
    items[i] = texts[i].c_str();
  }
  kelSavedEnv saved;
  kelSaveEnv(&saved);
  int k;
  try {
    k = gMenuPresenter ? gMenuPresenter(items, n) : showSwitchMenu(items, n);
  } catch (...) {
    kelRestoreEnv(&saved);
    throw;
  }
  kelRestoreEnv(&saved);
  return k < 0 || k > n ? n : k;
}

// The member name comes whole from the running module's names (a name is at most 255
// characters; it is not cut). The call site's mask word lies in compiled code,
// which stays read-only: the by-reference bits a call learns are kept here, by the site's address
// (with the member and the argument count, so that a site of other code at a reused address does
// not take them).
int kelInvoke(int nameId, int argCount, const void* flags, kelDatum* const* values) {
  struct Learned {
    int nameId;
    int argCount;
    std::uint32_t mask;
  };
  static std::unordered_map<const void*, Learned> learned;
  // The name is read in place; a failure carries its own copy.
  const char* name = kelStringConstText(std::uint32_t(nameId));
  const std::uint32_t word = vrplat::le::Get32(flags);
  kelOleCall call;
  call.object = values[argCount];
  call.kind = 1;
  call.name = name;
  call.argCount = argCount;
  call.args = values;
  call.result = (word & 0x80000000u) ? values[argCount + 1] : nullptr;
  call.mask = word;
  const auto at = learned.find(flags);
  if (at != learned.end() && at->second.nameId == nameId && at->second.argCount == argCount)
    call.mask |= at->second.mask;
  call.mayLearn = true;
  kelSavedEnv saved;
  kelSaveEnv(&saved);
  try {
    kelOleInvoke(call);
  } catch (...) {
    kelRestoreEnv(&saved);
    throw;
  }
  kelRestoreEnv(&saved);
  const std::uint32_t bits = call.mask & ~word & 0x7FFFFFFFu;
  if (bits) learned[flags] = Learned{nameId, argCount, bits};
  return 0;
}

std::string kelQueryText(const char* text, const std::uint16_t* positions, int n, const std::string* texts) {
  const std::size_t length = text ? std::strlen(text) : 0;
  std::string out;
  std::size_t from = 0;
  for (int i = 0; i < n; ++i) {
    // Positions count in the inline text and ascend; one past the text or before the last one
    // places its value there instead.
    std::size_t at = positions[i];
    if (at > length) at = length;
    if (at < from) at = from;
    out.append(text + from, at - from);
    out += texts[i];
    from = at;
  }
  if (length > from) out.append(text + from, length - from);
  return out;
}

std::string kelQueryLiteral(const std::string& text, bool sql) {
  // A number stays a number; every other value becomes one quoted constant, so that what a
  // script substitutes never adds a column, a row or a clause to the statement.
  bool number = !text.empty();
  bool digit = false;
  for (std::size_t i = 0; i < text.size() && number; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9')
      digit = true;
    else if (!((c == '-' || c == '+') && i == 0) && c != '.')
      number = false;
  }
  if (number && digit) return text;
  std::string out(1, sql ? '\'' : '"');
  for (const char c : text) {
    if (sql && c == '\'') out += '\'';
    if (!sql && (c == '"' || c == '\\')) out += '\\';
    if (!sql && (c == '\r' || c == '\n')) continue;
    out += c;
  }
  out += sql ? '\'' : '"';
  return out;
}

void kelQuery(const std::uint8_t* operands, const char* text, kelDatum* const* values, int n, kelDatum* query) {
  if (n < 0 || n > 64 || !operands || !text || !query) kelTFInternalError(34818, ".\\EXECUTE\\rtlcmds", __LINE__);
  // Query mode while the values are turned into text; restored on every way out.
  struct Mode {
    int previous = fmtSetQueryMode(1);
    ~Mode() { fmtSetQueryMode(previous); }
  } mode;
  std::string texts[64];
  for (int i = 0; i < n; ++i) {
    alignas(8) unsigned char storage[sizeof(kelAnnn)] = {};
    auto* temp = reinterpret_cast<kelDatum*>(storage);
    kelInitString(temp);
    struct Temp {
      kelDatum* v;
      ~Temp() { kelDestroy(v); }
    } keep{temp};
    if (kelAssign(temp, values[i], 0x12) && (temp->flags & kelFlagAssigned)) texts[i] = kelTextOf(temp);
    texts[i] = kelQueryLiteral(texts[i], query->classId == kelClassSQL);
  }
  const std::uint16_t* positions = reinterpret_cast<const std::uint16_t*>(operands + 2);
  std::uint16_t at[64];
  std::memcpy(at, positions, 2 * std::size_t(n));
  const std::string whole = kelQueryText(text, at, n, texts);
  // The Query value's own slot takes the text and drops the query model it had.
  constexpr unsigned kSetQueryText = 364;
  kelSlot set = nullptr;
  if ((query->classId == kelClassQuery || query->classId == kelClassSQL) && kSetQueryText < kSlotExtent)
    set = query->table->slot[kSetQueryText];
  if (!set) {
    kelScriptError e{kelMsgClass, kErrNotBuilt};
    e.text = "The embedded query";
    kelRaise(e);
  }
  reinterpret_cast<int (*)(kelDatum*, const char*, int)>(set)(query, whole.c_str(), 1);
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
  app->flags &= ~APF_BREAK_SEEN;
  if (!(app->flags & APF_BREAK_WATCHER)) return;
  const kelFormServices* fs = kelGetFormServices();
  std::uint32_t* di = fs->designInfoFlags ? fs->designInfoFlags(env->form) : nullptr;
  if (di && (*di & 0x02)) {
    app->flags |= APF_DEFERRED_STOP;
    return;
  }
  HWND window = env->window;
  MSG msg;
  while (window && PeekMessageA(&msg, window, WM_KEYFIRST, WM_KEYFIRST + 8, PM_REMOVE | PM_NOYIELD)) {}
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
    kelTFError(kelMsgClass, kErrStopped);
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
