// Class identifiers and their text form, program ids over HKEY_CLASSES_ROOT, and the creation
// of objects of the in-process servers that this process has registered. No other server is
// reachable: every class outside the table is not registered here.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "win32/oleauto.h"

WINBASEAPI const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
WINBASEAPI const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
WINBASEAPI const IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
// `count` hex digits from text[at]; false when any is missing.
bool hexAt(LPCOLESTR text, int at, int count, unsigned long long& out) {
  out = 0;
  for (int i = 0; i < count; ++i) {
    const int d = hexDigit(text[at + i]);
    if (d < 0) return false;
    out = out * 16 + unsigned(d);
  }
  return true;
}

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};
struct ServerTable {
  std::mutex lock;
  std::map<GUID, IClassFactory*, GuidLess> factories;
};
ServerTable& servers() {
  static ServerTable* table = new ServerTable;  // lives as long as the process
  return *table;
}

// The default value of HKEY_CLASSES_ROOT\<key>\<sub> as a class id.
bool classIdUnder(const char* key, const char* sub, CLSID& out) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  char text[64];
  LONG size = sizeof text;
  const LONG rc = RegQueryValueA(k, sub, text, &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || size <= 0 || size > LONG(sizeof text)) return false;
  text[sizeof text - 1] = 0;
  WCHAR wide[64];
  int n = 0;
  for (; text[n] && n < 63; ++n) wide[n] = WCHAR(static_cast<unsigned char>(text[n]));
  wide[n] = 0;
  return CLSIDFromString(wide, &out) == S_OK;
}

}  // namespace

WINBASEAPI HRESULT WINAPI CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!text || !clsid) return CO_E_CLASSSTRING;
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  static constexpr int kDashes[] = {9, 14, 19, 24};
  for (int i = 0; i < 38; ++i)
    if (!text[i]) return CO_E_CLASSSTRING;
  if (text[0] != u'{' || text[37] != u'}' || text[38]) return CO_E_CLASSSTRING;
  for (int at : kDashes)
    if (text[at] != u'-') return CO_E_CLASSSTRING;
  GUID g{};
  unsigned long long part = 0;
  if (!hexAt(text, 1, 8, part)) return CO_E_CLASSSTRING;
  g.Data1 = DWORD(part);
  if (!hexAt(text, 10, 4, part)) return CO_E_CLASSSTRING;
  g.Data2 = WORD(part);
  if (!hexAt(text, 15, 4, part)) return CO_E_CLASSSTRING;
  g.Data3 = WORD(part);
  static constexpr int kBytes[] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hexAt(text, kBytes[i], 2, part)) return CO_E_CLASSSTRING;
    g.Data4[i] = BYTE(part);
  }
  *clsid = g;
  return S_OK;
}

WINBASEAPI int WINAPI StringFromGUID2(REFIID guid, LPOLESTR text, int size) {
  if (!text || size < 39) return 0;
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
                unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  for (int i = 0; i < 39; ++i) text[i] = WCHAR(narrow[i]);
  return 39;
}

WINBASEAPI HRESULT WINAPI CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  // Program ids are at most 39 characters; a registry key name at most 255. The text is
  // measured within that bound before it is narrowed.
  int length = 0;
  while (length <= 255 && progId[length]) ++length;
  if (length == 0 || length > 255) return CO_E_CLASSSTRING;
  char name[256 * 2 + 1];
  const int n = WideCharToMultiByte(CP_ACP, 0, progId, length, name, int(sizeof name) - 1, nullptr, nullptr);
  if (n <= 0) return CO_E_CLASSSTRING;
  name[n] = 0;
  if (classIdUnder(name, "CLSID", *clsid)) return S_OK;
  // A program id without its own class id may name its current version.
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &k) != ERROR_SUCCESS) return CO_E_CLASSSTRING;
  char current[256];
  LONG size = sizeof current;
  const LONG rc = RegQueryValueA(k, "CurVer", current, &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || size <= 1) return CO_E_CLASSSTRING;
  current[sizeof current - 1] = 0;
  return classIdUnder(current, "CLSID", *clsid) ? S_OK : CO_E_CLASSSTRING;
}

WINBASEAPI HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                           void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  IClassFactory* factory = nullptr;
  {
    ServerTable& table = servers();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.factories.find(clsid);
    if (it == table.factories.end()) return REGDB_E_CLASSNOTREG;
    factory = it->second;
    factory->AddRef();
  }
  const HRESULT hr = outer ? CLASS_E_NOAGGREGATION : factory->CreateInstance(nullptr, iid, object);
  factory->Release();
  return hr;
}

WINBASEAPI void WINAPI CoFreeUnusedLibraries() {}

namespace vrplat::ole {
VRPLATAPI void RegisterInProcServer(REFCLSID clsid, IClassFactory* factory) {
  if (!factory) return;
  factory->AddRef();
  IClassFactory* old = nullptr;
  {
    ServerTable& table = servers();
    std::lock_guard<std::mutex> hold(table.lock);
    IClassFactory*& slot = table.factories[clsid];
    old = std::exchange(slot, factory);
  }
  if (old) old->Release();
}
VRPLATAPI bool RevokeInProcServer(REFCLSID clsid) {
  IClassFactory* old = nullptr;
  {
    ServerTable& table = servers();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.factories.find(clsid);
    if (it == table.factories.end()) return false;
    old = it->second;
    table.factories.erase(it);
  }
  old->Release();
  return true;
}
}  // namespace vrplat::ole
