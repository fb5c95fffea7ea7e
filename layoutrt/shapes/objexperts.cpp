// Object experts: the registered experts of the kind "Object" in a list per application record,
// sorted by name; an object's expert key, finding and running its expert.
#include "layoutrt/objexperts.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/pathutil.h"
#include "internal.h"
#include "objsvc/objsvc.h"
#include "olerecord.h"
#include "win32/registry.h"
#include "win32/string.h"

namespace layoutrt {
namespace lrobjexp {
constexpr int kKeyNotOpened = 0xFFFE;
// The control kind that also counts as an ActiveX control.
constexpr std::uint32_t kOleKindControlAlt = 2;

struct NameOrder {
  bool operator()(const std::string& a, const std::string& b) const { return lstrcmpA(a.c_str(), b.c_str()) < 0; }
};
// An application record's experts: name (upper case) to file name, and whether it was loaded.
struct ExpertList {
  std::map<std::string, std::string, NameOrder> experts;
  bool loaded = false;
};
std::map<const APInfo*, ExpertList>& lists() {
  static std::map<const APInfo*, ExpertList> all;
  return all;
}
ExpertList* listOf(const APInfo* app) {
  auto it = lists().find(app);
  return it == lists().end() ? nullptr : &it->second;
}

std::string upper(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), DWORD(text.size()));
  return text;
}

std::string expertKey(UIObject* o) {
  if (!o || !o->cls) return std::string();
  if (!isOle(o)) return o->cls->className ? o->cls->className : "";
  const FormOle* x = asOle(o);
  if (x->kind == kOleKindControl || x->kind == kOleKindControlAlt) {
    CLSID clsid{};
    std::memcpy(&clsid, x->identity, sizeof clsid);
    const std::string id = oleClassIdText(clsid);
    return id.empty() ? id : id + " ocx";
  }
  if (x->kind == kOleKindNative) {
    std::string name = FMoleCallsOf().nativeClassName(o);
    if (name.empty()) name.assign(x->identity, strnlen(x->identity, sizeof x->identity));
    return name.empty() ? name : name + " nwc";
  }
  return std::string();
}
}  // namespace lrobjexp
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrobjexp;

int ObjExpLoad(APInfo* app) {
  if (!app) return 0;
  EnumExpertNames(enumObjExpCB, "Object", app);
  lists()[app].loaded = true;
  return 0;
}

extern "C" int enumObjExpCB(const char* keyPath, void* data) {
  auto* app = static_cast<APInfo*>(data);
  if (!keyPath || !app) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return kKeyNotOpened;
  const char* slash = std::strrchr(keyPath, '\\');
  const std::string name = upper(slash ? slash + 1 : keyPath);
  for (DWORD i = 0;; ++i) {
    char valueName[256] = {};
    BYTE value[256] = {};
    DWORD nameSize = sizeof valueName - 1, valueSize = sizeof value - 1, type = 0;
    const LONG rc = RegEnumValueA(key, i, valueName, &nameSize, nullptr, &type, value, &valueSize);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A value too long for its buffers, or one that is no text, is passed over.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    if (lstrcmpiA(valueName, "File Name") != 0) continue;
    const std::string file(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value), valueSize));
    try {
      lists()[app].experts[name] = file;
    } catch (const std::bad_alloc&) {
      // Out of memory: the expert is not added.
    }
    break;
  }
  RegCloseKey(key);
  return 0;
}

extern "C" void ObjExpFini(APInfo* app) { lists().erase(app); }

int ObjExpLoaded(const APInfo* app) {
  const ExpertList* list = listOf(app);
  return list && list->loaded ? 1 : 0;
}

std::vector<std::string> ObjExpNames(const APInfo* app) {
  std::vector<std::string> names;
  if (const ExpertList* list = listOf(app))
    for (const auto& [name, file] : list->experts) names.push_back(name);
  return names;
}

void ObjExpKey(UIObject* o, char* buffer) {
  if (!buffer) return;
  std::string key = upper(expertKey(o));
  if (key.size() > std::size_t(kObjExpKeyMax)) key.resize(kObjExpKeyMax);
  std::memcpy(buffer, key.c_str(), key.size() + 1);
}

const char* ObjExpFind(APInfo* app, UIObject* o) {
  const ExpertList* list = listOf(app);
  if (!list || !o) return nullptr;
  char key[kObjExpKeyMax + 1] = {};
  ObjExpKey(o, key);
  const auto it = list->experts.find(key);
  return it == list->experts.end() ? nullptr : it->second.c_str();
}

int ObjExpInstalled(UIObject* o) {
  // The design services of this system offer no check whether an object's expert is installed
  // (nor a hook for one): no expert counts as installed, as when that check is missing.
  (void)o;
  return 0;
}

UIManager* ObjExpRun(APInfo* app, UIObject* o) {
  const char* found = ObjExpFind(app, o);
  if (!found || !*found) return nullptr;
  // The list may change while the expert runs: its own copy of the file name.
  const std::string file = found;
  int type = DSGNobjTypeFromExtension(GetExtension(file.c_str()));
  if (!type) type = 1;
  return FMrunExpertDocument(app->hwndDesktop, file.c_str(), type, nullptr);
}

int EscapeAmpersands(char* text) {
  if (!text) return 0;
  std::size_t count = 0, length = 0;
  for (; text[length]; ++length)
    if (text[length] == '&') ++count;
  // From the end backwards, so that each character moves once.
  for (std::size_t from = length + 1, to = length + count + 1; count && from > 0;) {
    const char c = text[--from];
    text[--to] = c;
    if (c == '&') text[--to] = '&', --count;
  }
  return 0;
}
