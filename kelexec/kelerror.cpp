// The run-time error stack: messages of the script categories are formatted with their typed
// placeholders and logged on the running form's error stack; errors and trapped warnings make
// the script fail.
#include <cstdio>
#include <cstring>
#include <utility>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/resload.h"
#include "kelenv.h"
#include "kelexec/kelexec.h"
#include "kelrun/Grammar/kellibry.h"

namespace kelexec {

namespace {
constexpr int kMessageBytes = 4096;
constexpr int kResourceBytes = 512;
constexpr int kArgumentBytes = 512;
constexpr int kMaxLoggedEntries = 10;  // a message is logged while the stack holds at most this

bool active() {
  const kelRunEnv* e = _get_gEnv();
  return e->self && e->form && e->appInfo;
}
bool trapping() {
  kelEnvironment* env = kelRunEnvironment();
  return env && (env->scriptOptions & 1);
}
bool scriptCategory(int code) {
  const int c = (code >> 8) & 0xFF;
  return c == kelMsgClass || c == 137 || c == 152;
}

// Appends text to the output within its bounds.
struct Out {
  char* buffer;
  int size;
  int length = 0;
  void put(char c) {
    if (length < size - 1) buffer[length++] = c;
  }
  void put(const char* s) {
    while (s && *s) put(*s++);
  }
};

// The argument of a placeholder, converted to text; false abandons the message.
typedef bool (*ArgumentProc)(void* source, const char type[2], char* out, int size, bool* consumed);

struct VaSource {
  va_list* args;
};

bool vaArgument(void* source, const char t[2], char* out, int size, bool* consumed) {
  va_list& ap = *static_cast<VaSource*>(source)->args;
  *consumed = true;
  out[0] = 0;
  auto is = [&](const char* x) { return t[0] == x[0] && t[1] == x[1]; };
  if (is("ds")) {
    const char* s = va_arg(ap, const char*);
    std::snprintf(out, std::size_t(size), "%s", s ? s : "<<null error string>>");
  } else if (is("di") || is("dl")) {
    const std::int32_t* p = va_arg(ap, const std::int32_t*);
    if (p) std::snprintf(out, std::size_t(size), "%d", *p);
  } else if (is("dm")) {
    const std::int16_t* p = va_arg(ap, const std::int16_t*);
    if (p) std::snprintf(out, std::size_t(size), "%d", int(*p));
  } else if (is("dx")) {
    const std::uint32_t* p = va_arg(ap, const std::uint32_t*);
    if (p) std::snprintf(out, std::size_t(size), "%x", *p);
  } else if (is("df")) {
    const double* p = va_arg(ap, const double*);
    if (p) std::snprintf(out, std::size_t(size), "%f", *p);
  } else if (is("da")) {
    kelDatum* v = va_arg(ap, kelDatum*);
    // The value converted to a String; a value that does not convert is named so.
    alignas(8) unsigned char storage[sizeof(kelAnnn)] = {};
    auto* text = reinterpret_cast<kelDatum*>(storage);
    kelInitString(text);
    bool converted = false;
    try {
      converted = v && kelIsAssigned(v) && kelAssign(text, v, 0x12) && kelIsAssigned(text);
    } catch (const kelScriptError&) {
      converted = false;
    }
    std::snprintf(out, std::size_t(size < 512 ? size : 512), "%s", converted ? kelTextOf(text) : "<<Illegal Datum>>");
    kelDestroy(text);
  } else if (is("cc")) {
    const int id = va_arg(ap, int);
    const char* name = id >= 0 && id < 256 && kelHasClassName(id) ? kelGetClassNameOf(id) : nullptr;
    std::snprintf(out, std::size_t(size), "%s", name ? name : "");
  } else if (is("cn")) {
    kelDatum* v = va_arg(ap, kelDatum*);
    const char* name = v && kelHasClassName(v->classId) ? kelGetClassNameOf(v->classId) : nullptr;
    std::snprintf(out, std::size_t(size), "%s", name ? name : "");
  } else if (is("mi")) {
    const int id = va_arg(ap, int);
    const kelFormServices* fs = kelGetFormServices();
    const char* name = fs && fs->methodName ? fs->methodName(_get_gEnv()->form, id) : nullptr;
    std::snprintf(out, std::size_t(size), "%s", name ? name : "");
  } else if (is("mn")) {
    // Not built: the compiler's display form of a mangled name; the name as it stands.
    const char* s = va_arg(ap, const char*);
    std::snprintf(out, std::size_t(size), "%s", s ? s : "");
  } else if (is("rs")) {
    const std::uint32_t ref = va_arg(ap, std::uint32_t);
    char text[kResourceBytes];
    if (APloadStringA(nullptr, ref & 0xFFFF, text, sizeof text) <= 0) return false;
    std::snprintf(out, std::size_t(size), "%s", text);
  } else if (is("tn")) {
    (void)va_arg(ap, kelDatum*);  // table names come with the Table and TCursor classes
  } else if (is("uc")) {
    const char* const* p = va_arg(ap, const char* const*);
    std::snprintf(out, std::size_t(size), "%s", p && *p ? *p : "<<null class string>>");
  } else if (is("un")) {
    const std::uint32_t object = va_arg(ap, std::uint32_t);
    const kelFormServices* fs = kelGetFormServices();
    const char* name = fs && fs->objectName && object ? fs->objectName(object) : nullptr;
    std::snprintf(out, std::size_t(size), "%s", name ? name : "");
  } else if (is("up")) {
    const std::int32_t id = va_arg(ap, std::int32_t);
    // Not built: the property names, with which property paths come.
    std::snprintf(out, std::size_t(size), "%s", id ? "" : "<unknown>");
  } else {
    *consumed = false;
    std::snprintf(out, std::size_t(size), "Illegal format");
  }
  return true;
}

// Copies the text, replacing each placeholder ("%", digits, two letters) by its argument.
int formatWith(const char* text, char* buffer, int size, ArgumentProc argument, void* source) {
  if (!buffer || size <= 0) return -1;
  Out out{buffer, size};
  for (const char* p = text; *p;) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    ++p;
    while (*p >= '0' && *p <= '9') ++p;
    char type[2] = {p[0], p[0] ? p[1] : '\0'};
    if (type[0]) p += type[1] ? 2 : 1;
    char arg[kArgumentBytes];
    bool consumed = false;
    if (!argument(source, type, arg, sizeof arg, &consumed)) return -1;
    out.put(arg);
  }
  // The finished text always ends with CR LF: room is kept for them.
  if (out.length > size - 3) out.length = size - 3 < 0 ? 0 : size - 3;
  out.put('\r');
  out.put('\n');
  buffer[out.length] = 0;
  return out.length;
}

bool hasPlaceholder(const char* text) { return std::strchr(text, '%') != nullptr; }

APInfo* app() { return kelAPInfo(); }
// Where a failure's error goes: the running form's stack, or outside a form's method (a script
// run on its own) the application's, so that a failure always carries its error.
APInfo* errorTarget() { return active() ? app() : AppGetInfo(); }

// Logs a message on the environment's error stack. The bracket it opens stays open when none
// was, so the entry is kept until an outer close shows the stack.
void logEntry(APInfo* a, int code, int severity, const char* text) {
  if (!a || a->errorStack.count > kMaxLoggedEntries) return;
  if (a->errorStack.nesting == 0) OpenErrorStack(a);
  OpenErrorStack(a);
  if (text)
    LogErrorStackString(a, DWORD(code), severity, text);
  else
    LogErrorStack(a, DWORD(code), severity);
  CloseErrorStack(a);
}

// Formats and logs; false when nothing was logged.
bool logMessage(APInfo* a, int code, int severity, va_list args) {
  if (!a) return false;
  const int category = (code >> 8) & 0xFF;
  if (category <= 7) {
    const char* ready = va_arg(args, const char*);
    if (!ready) return false;
    logEntry(a, code, severity, ready);
    return true;
  }
  if (!scriptCategory(code)) {
    logEntry(a, code, severity, nullptr);
    return true;
  }
  char resource[kResourceBytes];
  if (APloadStringA(nullptr, UINT(code), resource, sizeof resource) <= 0) return false;
  static char message[kMessageBytes];
  if (hasPlaceholder(resource)) {
    // A missing first argument abandons the message.
    va_list probe;
    va_copy(probe, args);
    const void* first = va_arg(probe, const void*);
    va_end(probe);
    if (!first) return false;
  }
  va_list copy;
  va_copy(copy, args);
  VaSource source{&copy};
  const int n = formatWith(resource, message, sizeof message, vaArgument, &source);
  va_end(copy);
  if (n < 0) return false;
  logEntry(a, code, severity, message);
  return true;
}

[[noreturn]] void raiseFailure() { throw kelScriptFailure{}; }

const char* gInternalFile = nullptr;
int gInternalLine = 0;
}  // namespace

int kelFormatMessage(const char* text, char* buffer, int size, va_list args) {
  if (!text) return -1;
  va_list copy;
  va_copy(copy, args);
  VaSource source{&copy};
  const int n = formatWith(text, buffer, size, vaArgument, &source);
  va_end(copy);
  return n;
}

void kelTFError(int, int code, ...) {
  va_list ap;
  va_start(ap, code);
  logMessage(errorTarget(), code, 1, ap);
  va_end(ap);
  if (!kelTFFail()) raiseFailure();  // a failing call never returns
  raiseFailure();
}

void kelTFWarning(int, int code, ...) {
  if (!active()) return;
  va_list ap;
  va_start(ap, code);
  const bool trap = trapping();
  logMessage(app(), code, trap ? 1 : 0, ap);
  va_end(ap);
  if (trap) kelTFFail();
}

void kelTFLog(int, int code, ...) {
  if (!active()) return;
  va_list ap;
  va_start(ap, code);
  const bool trap = trapping();
  logMessage(app(), code, trap ? 1 : 0, ap);
  va_end(ap);
  if (trap) kelTFFail();
}

void kelTFRecordError(int, int code, ...) {
  if (!active()) return;
  va_list ap;
  va_start(ap, code);
  logMessage(app(), code, 1, ap);
  va_end(ap);
}

void kelTFRecordWarning(int, int code, ...) {
  if (!active()) return;
  va_list ap;
  va_start(ap, code);
  logMessage(app(), code, trapping() ? 1 : 0, ap);
  va_end(ap);
}

void kelTFRecordLog(int, int code, ...) {
  if (!active()) return;
  va_list ap;
  va_start(ap, code);
  logMessage(app(), code, trapping() ? 1 : 0, ap);
  va_end(ap);
}

void kelSysWarn(int code) {
  if (!active()) return;
  const bool trap = trapping();
  logEntry(app(), code, trap ? 1 : 0, nullptr);
  if (trap || code == kErrStopped) kelTFFail();
}

void kelTFInternalError(int code, const char* file, int line) {
  gInternalFile = file;
  gInternalLine = line;
  if (APInfo* a = errorTarget()) {
    char text[kResourceBytes];
    if (APloadStringA(nullptr, UINT(code), text, sizeof text) <= 0) std::snprintf(text, sizeof text, "<<>>");
    char templ[kResourceBytes];
    if (APloadStringA(nullptr, 27548, templ, sizeof templ) <= 0) std::snprintf(templ, sizeof templ, "%%s");
    static char message[kMessageBytes];
    // The template names the message text; the source position and code follow it when the
    // template asks for them.
    std::snprintf(message, sizeof message, templ, text, file ? file : "", line, code);
    logEntry(a, code, 1, message);
  }
  raiseFailure();
}

void kelTFLastInternalError(const char** file, int* line) {
  if (file) *file = gInternalFile;
  if (line) *line = gInternalLine;
}

void ErrorVLogNoFormat(std::uint32_t object, int severity, int code, const char* text) {
  const kelFormServices* fs = kelGetFormServices();
  const std::uint32_t form = fs && fs->managerOf && object ? fs->managerOf(object) : 0;
  APInfo* a = form && fs->appOf ? fs->appOf(form) : nullptr;
  if (a) logEntry(a, code, severity, text);
}

void kelTFObjectLog(std::uint32_t object, int code, ...) {
  const kelFormServices* fs = kelGetFormServices();
  const std::uint32_t form = fs && fs->managerOf && object ? fs->managerOf(object) : 0;
  APInfo* a = form && fs->appOf ? fs->appOf(form) : nullptr;
  if (!a) return;
  va_list ap;
  va_start(ap, code);
  logMessage(a, code, 1, ap);
  va_end(ap);
}

int kelTFFail() {
  DWORD code = 0;
  GetErrorStack(app(), 0, &code, nullptr, nullptr, nullptr);
  if (code) raiseFailure();
  return 0;
}

void kelTFFailOrTrap() {
  APInfo* a = app();
  if (!active() || !a || a->errorStack.count == 0) return;
  bool anyError = trapping();
  for (LONG i = 0; i < a->errorStack.count && !anyError; ++i) anyError = a->errorStack.entries[i].isError != 0;
  if (!anyError) return;
  a->errorStack.entries[a->errorStack.count - 1].isError = 1;
  raiseFailure();
}

void kelTFPass() {
  if (trapping()) kelTFFail();
}

void kelTFClear() {
  if (app()) ClearErrorStack(app());
}

void kelTFClearStack() {
  if (app() && app()->errorStack.count) ClearErrorStack(app());
}

const char* kelTFErrorMsg() {
  LPSTR text = nullptr;
  GetErrorStack(app(), 0, nullptr, nullptr, &text, nullptr);
  return text ? text : "";
}
int kelTFErrorCode() {
  DWORD code = 0;
  GetErrorStack(app(), 0, &code, nullptr, nullptr, nullptr);
  return int(code);
}
int kelTFNativeCode() {
  LONG native = 0;
  GetErrorStack(app(), 0, nullptr, nullptr, nullptr, &native);
  return native;
}
int kelTFErrorMod() { return kelTFErrorCode() & 0xFF00; }

void kelTFTrapOnWarnings(int on) {
  kelEnvironment* env = kelRunEnvironment();
  if (!env) return;
  env->scriptOptions = on ? (env->scriptOptions | 1u) : (env->scriptOptions & ~1u);
}

std::uint32_t kelTFResId(int stringId) {
  // The executor's module handle: the resource strings all come from the resource library.
  return (std::uint32_t(0x4000) << 16) | std::uint32_t(stringId & 0xFFFF);
}

void kelTFStackOvr() { kelTFError(kelMsgClass, kErrStackOverflow); }

void kelTFNoteWhere(std::uint32_t codeCell) {
  const kelFormServices* fs = kelGetFormServices();
  char text[kArgumentBytes];
  if (!fs || !fs->describeCode || !fs->describeCode(codeCell, text, sizeof text)) return;
  APInfo* a = errorTarget();
  if (!a) return;
  ErrorStackRecord& s = a->errorStack;
  if (s.count <= 0 || s.count > kMaxLoggedEntries) return;
  // The newest entry is placed once (a failure answered and then raised is noted twice).
  if (s.count >= 2 && s.entries[s.count - 2].text && std::strcmp(s.entries[s.count - 2].text, text) == 0) return;
  const DWORD code = s.entries[s.count - 1].code;
  const LONG severity = s.entries[s.count - 1].isError;
  const LONG before = s.count;
  LogErrorStackString(a, code, severity, text);
  if (s.count == before + 1) std::swap(s.entries[s.count - 1], s.entries[s.count - 2]);
}

void kelTFUIFail() {
  static std::uint32_t delivering = 0;  // the object whose error event is being delivered
  kelRunEnv* env = _get_gEnv();
  const std::uint32_t real = env->realSelf, form = env->form;
  APInfo* a = env->appInfo;
  if (!real || !form || !a) return;
  DWORD code = 0;
  LONG isError = 0;
  GetErrorStack(a, 0, &code, &isError, nullptr, nullptr);
  const kelFormServices* fs = kelGetFormServices();
  std::uint32_t* flags = fs->documentFlags ? fs->documentFlags(form) : nullptr;
  const std::uint32_t oldFlags = flags ? *flags : 0;
  if (flags) *flags |= 0x20;
  std::uint32_t target = real;
  if (delivering == real) target = fs->containerOf ? fs->containerOf(real) : 0;
  const std::uint32_t previous = delivering;
  if (target && fs->deliverErrorEvent) {
    delivering = target;
    try {
      fs->deliverErrorEvent(target, isError ? 1 : 2, int(code));
    } catch (...) {
      delivering = previous;
      if (flags) *flags = (*flags & ~0x20u) | (oldFlags & 0x20u);
      throw;
    }
  }
  if (flags) *flags = (*flags & ~0x20u) | (oldFlags & 0x20u);
  delivering = previous;
  ClearErrorStack(a);
  env->pendingFailure = code;
}

int LoadFromKelResource(int stringId, char* buffer, int size) {
  return APloadStringA(nullptr, UINT(stringId), buffer, size);
}

LONG WINAPI kelMessageCallback(ErrorCallbackInfo* info) {
  if (!info || info->code < 2048) return 0;
  char text[kResourceBytes];
  info->textModule = 1;
  info->stringId = LONG(info->code);
  if (APloadStringA(nullptr, UINT(info->code), text, sizeof text) > 0 && std::strchr(text, '%')) {
    info->composed = 1;
    info->code = 0;
  }
  info->mergeByCode = 0;
  info->extraCount = 0;
  return 1;
}

namespace {
// The arguments of a value-layer fault, in the order its message's placeholders take them:
// texts, classes (a class id, or the class of the value the fault names) and numbers each in
// their own order.
struct ValueErrorSource {
  const kelScriptError* e;
  int texts = 0, classes = 0, numbers = 0;
};
bool valueArgument(void* source, const char t[2], char* out, int size, bool* consumed) {
  auto* s = static_cast<ValueErrorSource*>(source);
  const kelScriptError& e = *s->e;
  *consumed = true;
  out[0] = 0;
  auto is = [&](const char* x) { return t[0] == x[0] && t[1] == x[1]; };
  auto nextNumber = [&] {
    const int k = s->numbers++;
    return k == 0 ? e.number : k == 1 ? e.number2 : e.number3;
  };
  if (is("ds") || is("mn") || is("uc") || is("un") || is("up")) {
    const int k = s->texts++;
    const char* text = e.texts[0] ? (k < 4 ? e.texts[k] : nullptr) : (k == 0 ? e.text : nullptr);
    std::snprintf(out, std::size_t(size), "%s", text ? text : "");
  } else if (is("cc") || is("cn")) {
    const unsigned id = s->classes++ == 0 ? e.classA : e.classB;
    const char* name = id < 256 && kelHasClassName(int(id)) ? kelGetClassNameOf(int(id)) : nullptr;
    std::snprintf(out, std::size_t(size), "%s", name ? name : "");
  } else if (is("rs")) {
    // A reason: the resource text of the next number.
    char text[kResourceBytes];
    const int id = nextNumber();
    if (id <= 0 || APloadStringA(nullptr, UINT(id), text, sizeof text) <= 0) text[0] = 0;
    std::snprintf(out, std::size_t(size), "%s", text);
  } else if (t[0] == 'd') {
    std::snprintf(out, std::size_t(size), "%d", nextNumber());
  } else {
    *consumed = false;
  }
  return true;
}
}  // namespace

namespace {
// A value-layer message on the error stack with the given severity (1 an error, 0 a warning).
void logValueEntry(APInfo* a, const kelScriptError& e, int severity);
}  // namespace

void kelLogValueError(const kelScriptError& e) {
  if (APInfo* a = errorTarget()) logValueEntry(a, e, 1);
}

bool kelLogValueWarning(const kelScriptError& e) {
  // Only a running script's warnings go to its form's error stack; the value layer keeps the
  // others.
  if (!active()) return false;
  logValueEntry(app(), e, trapping() ? 1 : 0);
  return true;
}

namespace {
void logValueEntry(APInfo* a, const kelScriptError& e, int severity) {
  if (!a) return;
  // An automation server's own description of its failure is the message of 38923.
  if (e.category == 152 && e.messageId == 38923 && e.text) {
    static char message[kMessageBytes];
    std::snprintf(message, sizeof message, "%s", e.text);
    logEntry(a, e.messageId, severity, message);
    return;
  }
  char resource[kResourceBytes];
  if (APloadStringA(nullptr, UINT(e.messageId), resource, sizeof resource) <= 0) {
    // A code of the value formats (an integer out of range) has the format catalogue's text.
    if (char* text = FmtGetErrorMessage(DWORD(e.messageId))) {
      static char message[kMessageBytes];
      std::snprintf(message, sizeof message, "%s\r\n", text);
      fastfree(text);
      logEntry(a, e.messageId, severity, message);
      return;
    }
    logEntry(a, e.messageId, severity, nullptr);
    return;
  }
  static char message[kMessageBytes];
  ValueErrorSource source{&e};
  if (formatWith(resource, message, sizeof message, valueArgument, &source) < 0) return;
  logEntry(a, e.messageId, severity, message);
}
}  // namespace

}  // namespace kelexec
