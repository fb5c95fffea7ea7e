// Class identifiers and their text form, program ids over HKEY_CLASSES_ROOT, and the creation
// of objects of the in-process servers that this process has registered. No other server is
// reachable: every class outside the table is not registered here. The type information of
// our own servers is built from a text description of their members.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// ---- type information from a text description -------------------------------------------
namespace {

struct TextMember {
  std::u16string name;
  FUNCDESC desc{};
  std::vector<ELEMDESC> params;
  std::vector<TYPEDESC> pointees;  // what each by-reference parameter points at
};

bool typeNamed(const std::string& word, VARTYPE& vt) {
  static const std::pair<const char*, VARTYPE> kTypes[] = {
      {"EMPTY", VT_EMPTY}, {"NULL", VT_NULL},       {"I2", VT_I2},         {"I4", VT_I4},
      {"R4", VT_R4},       {"R8", VT_R8},           {"CY", VT_CY},         {"DATE", VT_DATE},
      {"BSTR", VT_BSTR},   {"DISPATCH", VT_DISPATCH}, {"ERROR", VT_ERROR}, {"BOOL", VT_BOOL},
      {"VARIANT", VT_VARIANT}, {"UNKNOWN", VT_UNKNOWN}, {"UI1", VT_UI1},   {"VOID", VT_VOID},
      {"HRESULT", VT_HRESULT}};
  for (const auto& [n, t] : kTypes)
    if (word == n) {
      vt = t;
      return true;
    }
  return false;
}

struct TextTypeInfo : ITypeInfo {
  std::atomic<ULONG> refs{1};
  std::vector<TextMember> members;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID want, void** out) override {
    if (!out) return E_POINTER;
    if (want == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    auto* a = new TYPEATTR{};
    a->typekind = TKIND_DISPATCH;
    a->cFuncs = WORD(members.size());
    a->memidConstructor = a->memidDestructor = DISPID_UNKNOWN;
    a->wMajorVerNum = 1;
    *attr = a;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    if (index >= members.size()) return TYPE_E_ELEMENTNOTFOUND;
    // The description lives as long as this object; the caller holds a reference while using it.
    AddRef();
    *desc = &members[index].desc;
    return S_OK;
  }
  const TextMember* byId(MEMBERID id) const {
    for (const TextMember& m : members)
      if (m.desc.memid == id) return &m;
    return nullptr;
  }
  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID member, BSTR* names, UINT size, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const TextMember* m = byId(member);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    if (size == 0) return S_OK;
    names[0] = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(m->name.data()), UINT(m->name.size()));
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    for (const TextMember& m : members) {
      const char16_t* a = reinterpret_cast<const char16_t*>(names[0]);
      const char16_t* b = m.name.c_str();
      auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
      while (a && *a && *b && up(*a) == up(*b)) ++a, ++b;
      if (a && !*a && !*b) {
        ids[0] = m.desc.memid;
        break;
      }
    }
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID member, BSTR* name, BSTR* doc, DWORD* context,
                                             BSTR* helpFile) override {
    const TextMember* m = byId(member);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    if (name) *name = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(m->name.data()), UINT(m->name.size()));
    if (doc) *doc = nullptr;
    if (context) *context = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override {
    if (desc) Release();
  }
  void STDMETHODCALLTYPE ReleaseVarDesc(tagVARDESC*) override {}

  // Not built yet in this layer: nothing here asks for them.
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** c) override { return notBuilt(c); }
  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT, tagVARDESC** d) override { return notBuilt(d); }
  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(DWORD, ITypeInfo** i) override { return notBuilt(i); }
  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, void** a) override { return notBuilt(a); }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** o) override { return notBuilt(o); }
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR* m) override { return notBuilt(m); }
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** l, UINT*) override { return notBuilt(l); }
  template <class T>
  static HRESULT notBuilt(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
};

// One line of the description into a member; false when it is malformed.
bool memberOf(const std::string& line, TextMember& m) {
  std::vector<std::string> words;
  for (size_t at = 0; at < line.size();) {
    const size_t end = line.find_first_of(" \t", at);
    const size_t stop = end == std::string::npos ? line.size() : end;
    if (stop > at) words.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  if (words.size() < 4 || words.size() - 4 > 32) return false;
  char* rest = nullptr;
  const long id = std::strtol(words[0].c_str(), &rest, 10);
  if (!rest || *rest) return false;
  m.desc.memid = MEMBERID(id);
  for (const char c : words[1]) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    m.name.push_back(char16_t(c));
  }
  if (words[2] == "func")
    m.desc.invkind = INVOKE_FUNC;
  else if (words[2] == "get")
    m.desc.invkind = INVOKE_PROPERTYGET;
  else if (words[2] == "put")
    m.desc.invkind = INVOKE_PROPERTYPUT;
  else
    return false;
  m.desc.funckind = FUNC_DISPATCH;
  if (!typeNamed(words[3], m.desc.elemdescFunc.tdesc.vt)) return false;
  const size_t n = words.size() - 4;
  m.params.assign(n, ELEMDESC{});
  m.pointees.assign(n, TYPEDESC{});
  for (size_t i = 0; i < n; ++i) {
    std::string w = words[4 + i];
    ELEMDESC& e = m.params[i];
    e.paramdesc.wParamFlags = PARAMFLAG_FIN;
    if (w.size() > 2 && w.front() == '[' && w.back() == ']') {
      w = w.substr(1, w.size() - 2);
      e.paramdesc.wParamFlags |= PARAMFLAG_FOPT;
      ++m.desc.cParamsOpt;
    } else if (m.desc.cParamsOpt) {
      return false;  // an optional parameter is followed only by optional ones
    }
    const bool reference = !w.empty() && w.back() == '*';
    if (reference) w.pop_back();
    VARTYPE vt = VT_EMPTY;
    if (!typeNamed(w, vt)) return false;
    if (reference) {
      m.pointees[i].vt = vt;
      e.tdesc.vt = VT_PTR;
      e.tdesc.lptdesc = &m.pointees[i];
      e.paramdesc.wParamFlags |= PARAMFLAG_FOUT;
    } else {
      e.tdesc.vt = vt;
    }
  }
  m.desc.cParams = SHORT(n);
  m.desc.lprgelemdescParam = n ? m.params.data() : nullptr;
  return true;
}

}  // namespace

namespace vrplat::ole {
VRPLATAPI HRESULT TypeInfoFromText(const char* text, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (!text) return E_INVALIDARG;
  auto* t = new TextTypeInfo;
  std::string all(text);
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    t->members.emplace_back();
    if (!memberOf(line, t->members.back())) {
      t->Release();
      return E_INVALIDARG;
    }
  }
  // The members no longer move: point each description at its own parameters.
  for (TextMember& m : t->members) {
    m.desc.lprgelemdescParam = m.params.empty() ? nullptr : m.params.data();
    for (size_t i = 0; i < m.params.size(); ++i)
      if (m.params[i].tdesc.vt == VT_PTR) m.params[i].tdesc.lptdesc = &m.pointees[i];
  }
  *info = t;
  return S_OK;
}
}  // namespace vrplat::ole
