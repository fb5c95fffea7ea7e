// Engine properties, the composed texts of engine errors for the error stack, and the
// texts of the database services' own category 146.
#include "coresvc/dberrtext.h"

#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "dbengine.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"

using coresvc::db::CopyText;
using coresvc::db::Engine;

namespace {

const WORD kExtraEntries = 13059;
const UINT kLockedBy = 24650, kLocked = 24651, kInUse = 24652, kInUseBy = 24653, kOutOfRange = 24654;
const UINT kSharedDatabase = 2146;
const WORD kCategoryFirst = 37376, kCategoryLast = 37394;

std::string Load(UINT id) {
  char text[512] = "";
  APloadStringA(nullptr, id, text, sizeof text);
  return text;
}

// The context kind a placeholder letter stands for; 0 for an unknown letter.
WORD ContextKind(char letter) {
  switch (letter) {
    case 'A': return 11;
    case 'D': return 9;
    case 'F': return 4;
    case 'I': return 8;
    case 'K': return 10;
    case 'N': return 7;
    case 'Q': return 1;
    case 'R': return 5;
    case 'T': return 3;
    case 'U': return 6;
    case 'V': return 12;
  }
  return 0;
}

// Fills a template with the engine's context texts; false when one is unknown or empty.
bool Fill(UINT id, std::string& out) {
  std::string templ = Load(id);
  if (templ.empty()) return false;
  out.clear();
  for (size_t i = 0; i < templ.size(); i++) {
    if (templ[i] != '%' || i + 1 >= templ.size()) {
      out += templ[i];
      continue;
    }
    WORD kind = ContextKind(templ[++i]);
    if (!kind) return false;
    char context[262] = "";
    if (Engine().errorContext(kind, context) != ZQE_OK || !context[0]) return false;
    context[128] = 0;
    if (kind == 3) VNMabrevPathName(AppGetDesktop(), context, 20);
    out += context;
  }
  return true;
}

// The composed message of an engine code; empty when the code has none.
std::string Composed(WORD code) {
  if (code == 8456 || code == 8457) return "";
  UINT first = 0, second = 0;
  if (code == ZQE_LOCKED) first = kLockedBy, second = kLocked;
  if (code == ZQE_TABLEINUSE) first = kInUseBy, second = kInUse;
  if (code == 10258) first = kOutOfRange;
  std::string text;
  if (first && Fill(first, text)) return text;
  if (second && Fill(second, text)) return text;
  ZqeErrInfo info;
  std::memset(&info, 0, sizeof info);
  Engine().errorInfo(1, &info);
  char message[262] = "";
  Engine().errorString(code, message);
  CopyText(info.message, message, 127);
  char* texts[5] = {info.message, info.context[0], info.context[1], info.context[2], info.context[3]};
  for (char* t : texts) t[127] = 0;
  for (int i = 4; i >= 1; i--)
    if (std::strcmp(texts[i], texts[i - 1]) == 0) texts[i][0] = 0;
  if (code == 11270) return Load(kSharedDatabase);
  for (char* t : texts)
    if (t[0]) text += std::string(t) + "\r\n";
  return text;
}

LPSTR Copy(const std::string& s) {
  LPSTR t = static_cast<LPSTR>(fastmalloc(DWORD(s.size() + 1)));
  if (t) std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

void ExtraEntries(ErrorCallbackInfo* info) {
  APInfo* app = info->app;
  LONG at = 0;
  if (app && HasStackedError(app, kExtraEntries, &at)) return;
  WORD codes[100];
  WORD natives[100];
  std::string texts[100];
  int n = 0;
  for (WORD entry = 1; entry <= 100; entry++) {
    WORD native = 0;
    char message[262] = "";
    WORD c = Engine().errorEntry(entry, &native, message);
    if (!c) break;
    message[128] = 0;
    codes[n] = c;
    natives[n] = native;
    texts[n++] = message;
  }
  bool own = false;
  for (int i = 0; i < n; i++) own = own || codes[i] == WORD(info->code);
  int count = n + (own ? 0 : 1);
  ErrorEntry* extra = static_cast<ErrorEntry*>(fastmalloc(DWORD(count * sizeof(ErrorEntry))));
  if (!extra) return;
  std::memset(extra, 0, count * sizeof(ErrorEntry));
  for (int i = 0; i < n; i++) {
    ErrorEntry& e = extra[i];
    const int from = n - 1 - i;
    e.code = codes[from];
    e.nativeCode = natives[from];
    e.text = texts[from].empty() ? nullptr : Copy(texts[from]);
  }
  if (!own) {
    char message[262] = "";
    Engine().errorString(WORD(info->code), message);
    message[128] = 0;
    extra[n].code = info->code;
    extra[n].text = message[0] ? Copy(message) : nullptr;
  }
  info->extra = extra;
  info->extraCount = count;
}

LONG WINAPI EngineCallback(ErrorCallbackInfo* info) {
  for (WORD entry = 1; entry <= 100; entry++) {
    WORD native = 0;
    char message[262] = "";
    WORD c = Engine().errorEntry(entry, &native, message);
    if (!c) break;
    if (c == kExtraEntries) {
      ExtraEntries(info);
      return 0;
    }
  }
  std::string text = Composed(WORD(info->code));
  info->text = text.empty() ? nullptr : Copy(text);
  info->composed = 1;
  info->mergeByCode = 1;
  return 0;
}

LONG WINAPI CategoryCallback(ErrorCallbackInfo* info) {
  if (info->code >= kCategoryFirst && info->code <= kCategoryLast) {
    info->textModule = LONG(reinterpret_cast<LONG_PTR>(GetResourceInst()));
    if (!info->textModule) info->textModule = 1;
    info->stringId = LONG(info->code) - 12776;
  }
  return 0;
}

}  // namespace

SRVAPI LPSTR VNMengineErrorToString(WORD code) {
  std::string text = Composed(code);
  return text.empty() ? nullptr : Copy(text);
}

SRVAPI void VNMregisterEngineErr(HWND) {
  APInfo* app = AppGetInfo();
  if (!app) return;
  for (WORD c = 33; c <= 44; c++) RegisterErrorCallback(app, c, EngineCallback);
  RegisterErrorCallback(app, 62, EngineCallback);
  for (WORD c = 46; c <= 52; c++) RegisterErrorCallback(app, c, EngineCallback);
  RegisterErrorCallback(app, 45, EngineCallback);
  RegisterErrorCallback(app, 63, EngineCallback);
  RegisterErrorCallback(app, 146, CategoryCallback);
}

SRVAPI LONG VNMgetPropLogical(DWORD object, DWORD property) { return VNMgetPropLong(object, property); }

SRVAPI LONG VNMgetPropLong(DWORD object, DWORD property) {
  LONG value = 0;
  WORD length = 0;
  return Engine().getProp(object, property, &value, sizeof value, &length) == ZQE_OK ? value : 0;
}

SRVAPI WORD VNMgetPropWord(DWORD object, DWORD property) {
  WORD value = 0, length = 0;
  return Engine().getProp(object, property, &value, sizeof value, &length) == ZQE_OK ? value : WORD(0);
}

SRVAPI WORD VNMgetPropString(DWORD object, DWORD property, LPSTR out) {
  if (!out) return VNM_INVALID_ARGUMENT;
  out[0] = 0;
  char text[262] = "";
  WORD length = 0;
  WORD r = Engine().getProp(object, property, text, 260, &length);
  text[260] = 0;
  if (r == ZQE_OK) std::strcpy(out, text);
  return r;
}
