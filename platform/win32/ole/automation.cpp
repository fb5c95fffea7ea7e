// Class identifiers and their text form, program ids over HKEY_CLASSES_ROOT, and the creation
// of objects of the in-process servers that this process has registered. No other server is
// reachable: every class outside the table is not registered here. The type information of
// our own servers is built from a text description of their members.
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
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
WINBASEAPI const IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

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

// Orders ids by their raw bytes, not by numeric value. The map needs nothing but a consistent
// order in which equal ids compare equal, so the entries must not be expected in any readable
// sequence.
struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};
// A table of interfaces by id, each holding a reference; it lives as long as the process.
template <class I>
struct Table {
  std::mutex lock;
  std::map<GUID, I*, GuidLess> entries;
  // The entry with a reference of the caller's own, or null.
  I* find(const GUID& id) {
    // The reference is added while the lock is held. Otherwise a concurrent remove or put could
    // drop the table's reference, and with it perhaps the last one, between the lookup and the
    // AddRef.
    std::lock_guard<std::mutex> hold(lock);
    auto it = entries.find(id);
    if (it == entries.end()) return nullptr;
    it->second->AddRef();
    return it->second;
  }
  void put(const GUID& id, I* p) {
    // The new reference is taken before the old one is dropped, so putting the same object under
    // the same id again cannot bring its count to zero in between.
    p->AddRef();
    I* old = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock);
      old = std::exchange(entries[id], p);
    }
    // Released after the lock is gone: a last Release runs foreign destructor code, which could
    // call back into this table, and std::mutex is not recursive.
    if (old) old->Release();
  }
  // Returns false when nothing is registered under the id. As in put, the table's reference is
  // dropped outside the lock; a caller that got the object from find keeps it alive through its
  // own reference.
  bool remove(const GUID& id) {
    I* old = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock);
      auto it = entries.find(id);
      if (it == entries.end()) return false;
      old = it->second;
      entries.erase(it);
    }
    old->Release();
    return true;
  }
};
Table<IClassFactory>& servers() {
  // Allocated once on first use and not destroyed, so no registered factory is released during
  // static destruction at process exit.
  static auto* table = new Table<IClassFactory>;
  return *table;
}

// The default value of HKEY_CLASSES_ROOT\<key>\<sub> as a class id.
bool classIdUnder(const char* key, const char* sub, CLSID& out) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  // A class id in text takes 38 characters and a terminator, so 64 bytes hold any valid value; a
  // longer one makes the query fail and is treated as no class id.
  char text[64];
  LONG size = sizeof text;
  const LONG rc = RegQueryValueA(k, sub, text, &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || size <= 0 || size > LONG(sizeof text)) return false;
  // Registry strings need not be stored with a terminator, so one is forced before the loop below
  // looks for it.
  text[sizeof text - 1] = 0;
  WCHAR wide[64];
  int n = 0;
  // Each byte is widened on its own, without a code page. That is enough here because
  // CLSIDFromString accepts nothing but hex digits, dashes and braces, and so rejects any other
  // character.
  for (; text[n] && n < 63; ++n) wide[n] = WCHAR(static_cast<unsigned char>(text[n]));
  wide[n] = 0;
  return CLSIDFromString(wide, &out) == S_OK;
}

}  // namespace

WINBASEAPI HRESULT WINAPI CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!text || !clsid) return CO_E_CLASSSTRING;
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  static constexpr int kDashes[] = {9, 14, 19, 24};
  // Establishes that 38 characters are present before the fixed offsets below are read. After this
  // loop text[38] is at worst the terminator, and the next test demands that it is exactly that.
  for (int i = 0; i < 38; ++i)
    if (!text[i]) return CO_E_CLASSSTRING;
  if (text[0] != u'{' || text[37] != u'}' || text[38]) return CO_E_CLASSSTRING;
  for (int at : kDashes)
    if (text[at] != u'-') return CO_E_CLASSSTRING;
  // Parsed into a local, so *clsid keeps its old value on every failure return.
  GUID g{};
  unsigned long long part = 0;
  // For {00020400-0000-0000-C000-000000000046} the eight digits from offset 1 give Data1 =
  // 0x00020400, and offsets 10 and 15 give the two 16-bit parts, both 0.
  if (!hexAt(text, 1, 8, part)) return CO_E_CLASSSTRING;
  g.Data1 = DWORD(part);
  if (!hexAt(text, 10, 4, part)) return CO_E_CLASSSTRING;
  g.Data2 = WORD(part);
  if (!hexAt(text, 15, 4, part)) return CO_E_CLASSSTRING;
  g.Data3 = WORD(part);
  // Where each byte's two digits start. The step from 22 to 25 skips the dash at 24; in the
  // example above, offset 20 gives 0xC0 and offset 35 gives 0x46.
  static constexpr int kBytes[] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hexAt(text, kBytes[i], 2, part)) return CO_E_CLASSSTRING;
    g.Data4[i] = BYTE(part);
  }
  *clsid = g;
  return S_OK;
}

WINBASEAPI int WINAPI StringFromGUID2(REFIID guid, LPOLESTR text, int size) {
  // The text form is 38 characters plus the terminator. A smaller buffer gets nothing written and
  // the result 0; on success the returned 39 counts the terminator.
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
  // Room for two bytes for each of up to 255 characters, plus a terminator. WideCharToMultiByte is
  // given an explicit length and so writes no terminator itself; a name that does not fit yields 0
  // and is refused.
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
  // A size of 1 is the terminator alone, an empty value that names no version.
  if (rc != ERROR_SUCCESS || size <= 1) return CO_E_CLASSSTRING;
  current[sizeof current - 1] = 0;
  // One step only: the class id must stand under the key that CurVer names, and a CurVer of that
  // key is not followed.
  return classIdUnder(current, "CLSID", *clsid) ? S_OK : CO_E_CLASSSTRING;
}

// Looks in the table of in-process factories first, if the context allows it, and turns to a local
// server only when no factory was found. A factory that was found but fails is final: its error is
// returned and no local server is tried. *object is null on each early failure.
WINBASEAPI HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                           void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = (context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) ? servers().find(clsid) : nullptr;
  if (!factory) {
    if (!(context & CLSCTX_LOCAL_SERVER)) return REGDB_E_CLASSNOTREG;
    // Aggregation is refused on both paths, whatever the class, so a non-null outer cannot
    // succeed.
    return outer ? CLASS_E_NOAGGREGATION : vrplat::ole::CreateLocalInstance(clsid, iid, object);
  }
  const HRESULT hr = outer ? CLASS_E_NOAGGREGATION : factory->CreateInstance(nullptr, iid, object);
  // Gives back the reference that find added. It kept the factory alive during CreateInstance even
  // if another thread revoked the class meanwhile.
  factory->Release();
  return hr;
}

WINBASEAPI void WINAPI CoFreeUnusedLibraries() {}

namespace vrplat::ole {
// Registering a class id again replaces the earlier factory. The table takes its own reference, so
// the caller still has to release the one it holds; a null factory is ignored.
VRPLATAPI void RegisterInProcServer(REFCLSID clsid, IClassFactory* factory) {
  if (factory) servers().put(clsid, factory);
}
VRPLATAPI bool RevokeInProcServer(REFCLSID clsid) { return servers().remove(clsid); }
}  // namespace vrplat::ole

// ---- type information from a text description -------------------------------------------
namespace {

// Folds a to z only. Other letters compare by their exact code, which is enough for described
// names because wideOf admits nothing beyond ASCII.
char16_t upperOf(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
// Compares without regard to ASCII case. A null name matches nothing, not even another null, so
// the name lookups below can pass a caller's pointer on unchecked.
bool sameName(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  while (*a && *b && upperOf(*a) == upperOf(*b)) ++a, ++b;
  // Both must have ended: "Item" and "Items" agree for four characters but differ here.
  return !*a && !*b;
}
// The length is passed explicitly, so an empty string gives an allocated empty BSTR. The caller
// receives the BSTR and has to free it.
BSTR bstrOf(const std::u16string& s) { return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), UINT(s.size())); }
// Doubles as the validity test for names: false for a word with a byte outside ASCII and for an
// empty one. `out` may hold the start of the word after a failure.
bool wideOf(const std::string& word, std::u16string& out) {
  out.clear();
  for (const char c : word) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    out.push_back(char16_t(c));
  }
  return !out.empty();
}
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  for (size_t at = 0; at < line.size();) {
    const size_t end = line.find_first_of(" \t", at);
    const size_t stop = end == std::string::npos ? line.size() : end;
    // Runs of blanks produce no empty words. For "a  b" the second round starts at 2, finds a
    // blank at once, adds nothing and goes on at 3.
    if (stop > at) words.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}

// One function or property accessor. paramNames, params, pointees and typeRefs run in parallel,
// one element per parameter. The pointers inside desc and params refer into this same object and
// are valid only after settle has run on the finished type.
struct TextMember {
  std::u16string name;
  std::vector<std::u16string> paramNames;  // empty for an unnamed parameter
  FUNCDESC desc{};
  std::vector<ELEMDESC> params;
  std::vector<TYPEDESC> pointees;  // what each by-reference parameter points at
  std::vector<std::string> typeRefs;  // the library type each "@name" parameter names
  // The name after '@' when the result is a library type, otherwise empty. parseLibrary turns it
  // into an index.
  std::string resultRef;
};
struct TextVar {
  std::u16string name;
  // For a constant, desc points at `value` beside it once settle has run, so a TextVar must not
  // move afterwards.
  VARDESC desc{};
  VARIANT value{};
};
struct TextImpl {
  std::string name;
  // Index of the named type in the library, filled in when all types are parsed. It is the number
  // that GetRefTypeInfo takes.
  DWORD href = 0;
  INT flags = 0;
};

// Type words are matched exactly, capitals included. "@Name" stands for a type of the library:
// only the kind is reported here, and the caller has to keep the name for later resolution. `vt`
// is unchanged when the word is unknown.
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
  if (word.size() > 1 && word[0] == '@') {
    vt = VT_USERDEFINED;
    return true;
  }
  return false;
}

// The IUnknown of the layer's type objects: they answer only IUnknown besides their own
// interface, and count their references (the last Release deletes the object).
template <class Derived, class I>
struct Unknown : I {
  // Starts at one: whoever creates the object owns the first reference and hands it to the caller
  // or releases it.
  std::atomic<ULONG> refs{1};
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID want, void** out) override {
    if (!out) return E_POINTER;
    if (want == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      // A virtual call, so a TextTypeInfo inside a library counts on the library and not on the
      // counter here.
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the object, with its counter, may be gone by the
    // time it is returned.
    const ULONG n = --refs;
    // Deleted as the derived type so that its destructor runs and drops whatever it holds.
    if (n == 0) delete static_cast<Derived*>(this);
    return n;
  }
};

struct TextTypeLib;

// One described type. On its own it counts its own references; inside a library it has no separate
// lifetime and AddRef and Release go to the library. Descriptions are handed out as pointers into
// `members` and `vars`, so neither vector may change once the object has been given to a caller.
struct TextTypeInfo final : Unknown<TextTypeInfo, ITypeInfo> {
  TextTypeLib* lib = nullptr;  // a type of a library lives as long as its library
  // Position in the library's `types`, equal to the reference number by which other types name
  // this one.
  UINT index = 0;
  std::u16string name;
  TYPEKIND kind = TKIND_DISPATCH;
  WORD typeFlags = 0;
  GUID guid{};  // null unless the description gives one
  std::vector<TextMember> members;
  std::vector<TextVar> vars;
  std::vector<TextImpl> impls;

  ~TextTypeInfo() {
    for (TextVar& v : vars) VariantClear(&v.value);
  }
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    // A fresh copy for each call, which ReleaseTypeAttr deletes. Unlike the function and variable
    // descriptions it does not refer into this object, so no reference is added.
    auto* a = new TYPEATTR{};
    a->guid = guid;
    a->typekind = kind;
    a->cFuncs = WORD(members.size());
    a->cVars = WORD(vars.size());
    a->cImplTypes = WORD(impls.size());
    a->wTypeFlags = typeFlags;
    a->memidConstructor = a->memidDestructor = DISPID_UNKNOWN;
    a->wMajorVerNum = 1;
    *attr = a;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT at, FUNCDESC** desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    if (at >= members.size()) return TYPE_E_ELEMENTNOTFOUND;
    // The description lives as long as this object; the caller holds a reference while using it.
    AddRef();
    *desc = &members[at].desc;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT at, VARDESC** desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    if (at >= vars.size()) return TYPE_E_ELEMENTNOTFOUND;
    // As with functions, the caller gets a pointer into this object and a reference with it, which
    // ReleaseVarDesc gives back.
    AddRef();
    *desc = &vars[at].desc;
    return S_OK;
  }
  // Fills in the member's name and then its parameter names, up to `size` or the first unnamed
  // parameter. With parameters named a, none and c and room for four, the result is two names.
  // When a get and a put share an id, the one described first answers.
  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID member, BSTR* names, UINT size, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    for (const TextMember& m : members)
      if (m.desc.memid == member) {
        if (size == 0) return S_OK;
        names[(*count)++] = bstrOf(m.name);
        for (size_t p = 0; p < m.paramNames.size() && *count < size && !m.paramNames[p].empty(); ++p)
          names[(*count)++] = bstrOf(m.paramNames[p]);
        return S_OK;
      }
    for (const TextVar& v : vars)
      if (v.desc.memid == member) {
        if (size) names[(*count)++] = bstrOf(v.name);
        return S_OK;
      }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Parameter names are not resolved: the ids after the first stay DISPID_UNKNOWN. A call with
    // more than one name therefore returns DISP_E_UNKNOWNNAME even when ids[0] was found.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const char16_t* wanted = reinterpret_cast<const char16_t*>(names[0]);
    // Functions are searched before variables, so a function wins if both have the same name.
    for (const TextMember& m : members)
      if (sameName(wanted, m.name.c_str())) {
        ids[0] = m.desc.memid;
        break;
      }
    if (ids[0] == DISPID_UNKNOWN)
      for (const TextVar& v : vars)
        if (sameName(wanted, v.name.c_str())) {
          ids[0] = v.desc.memid;
          break;
        }
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID member, BSTR* doc, BSTR* text, DWORD* context,
                                             BSTR* helpFile) override {
    // MEMBERID_NIL asks for the type itself. Since `found` is then already set, the loops below
    // leave it alone; otherwise they stop taking matches after the first.
    const std::u16string* found = member == MEMBERID_NIL ? &name : nullptr;
    for (const TextMember& m : members)
      if (!found && m.desc.memid == member) found = &m.name;
    for (const TextVar& v : vars)
      if (!found && v.desc.memid == member) found = &v.name;
    if (!found) return TYPE_E_ELEMENTNOTFOUND;
    if (doc) *doc = bstrOf(*found);
    // Descriptions carry no help text or help file, so these results are cleared instead of being
    // left unset.
    if (text) *text = nullptr;
    if (context) *context = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT at, DWORD* ref) override {
    if (!ref) return E_INVALIDARG;
    if (at >= impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ref = impls[at].href;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT at, INT* flags) override {
    if (!flags) return E_INVALIDARG;
    if (at >= impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = impls[at].flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(DWORD ref, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** l, UINT* at) override;
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override;
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  // The description is part of this object and is not freed. What is returned is the reference
  // that GetFuncDesc added, and if it was the last one, the object goes with it.
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override {
    if (desc) Release();
  }
  void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) override {
    if (desc) Release();
  }

  // Calls through the type information and entry points of modules: none of our servers is
  // reached that way.
  HRESULT STDMETHODCALLTYPE Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, void** a) override { return none(a); }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** o) override { return none(o); }
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR* m) override { return none(m); }
  // Clears the result before refusing, so a caller that ignores the error does not go on to use an
  // unset pointer.
  template <class T>
  static HRESULT none(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
};

// A function (of an invoke kind in `flags`, any for 0) or a variable of the type by its name;
// constants only: only the constants of an enumeration. False when the type has none.
bool bindMember(TextTypeInfo* info, const char16_t* wanted, WORD flags, bool constantsOnly, ITypeInfo** out,
                DESCKIND* kind, BINDPTR* bound) {
  // With constantsOnly set the loop ends before its first round, so functions are skipped
  // altogether.
  for (size_t f = 0; f < info->members.size() && !constantsOnly; ++f) {
    const TextMember& m = info->members[f];
    // `flags` is a mask of invoke kinds. For a property described by a get (2) and a put (4) of
    // one name, flags of 4 pass over the get and bind the put; flags of 0 take whichever comes
    // first.
    if (!sameName(wanted, m.name.c_str()) || (flags && !(flags & m.desc.invkind))) continue;
    // Two references are handed out: GetFuncDesc adds one that goes with the description, and the
    // AddRef below adds one for *out. The caller has to give back both.
    info->GetFuncDesc(UINT(f), &bound->lpfuncdesc);
    *kind = DESCKIND_FUNCDESC;
    info->AddRef();
    *out = info;
    return true;
  }
  // The invoke flags are not applied to variables: the name alone decides, together with the
  // constant test.
  for (size_t v = 0; v < info->vars.size(); ++v) {
    if (!sameName(wanted, info->vars[v].name.c_str()) || (constantsOnly && info->vars[v].desc.varkind != VAR_CONST))
      continue;
    info->GetVarDesc(UINT(v), &bound->lpvardesc);
    *kind = DESCKIND_VARDESC;
    info->AddRef();
    *out = info;
    return true;
  }
  return false;
}

// Binds the names of one type.
struct TextTypeComp final : Unknown<TextTypeComp, ITypeComp> {
  TextTypeInfo* info;
  // Holds the type, and through it its library, for as long as the binder exists.
  explicit TextTypeComp(TextTypeInfo* i) : info(i) { info->AddRef(); }
  ~TextTypeComp() { info->Release(); }
  HRESULT STDMETHODCALLTYPE Bind(LPOLESTR name, ULONG, WORD flags, ITypeInfo** out, DESCKIND* kind,
                                 BINDPTR* bound) override {
    if (!out || !kind || !bound) return E_INVALIDARG;
    *out = nullptr;
    *kind = DESCKIND_NONE;
    // BINDPTR is a union of pointers, so clearing one member clears the result whatever kind it
    // would have been.
    bound->lpfuncdesc = nullptr;
    bindMember(info, reinterpret_cast<const char16_t*>(name), flags, false, out, kind, bound);
    return S_OK;  // nothing of that name: DESCKIND_NONE
  }
  HRESULT STDMETHODCALLTYPE BindType(LPOLESTR, ULONG, ITypeInfo** out, ITypeComp** comp) override {
    if (out) *out = nullptr;
    if (comp) *comp = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;  // a type holds no types of its own
  }
};

// Owns its types outright through plain pointers. Since the types pass their reference counts on
// to the library, there is no cycle: one counter decides when the library and all its types go,
// and a caller holding a single type keeps the whole library alive.
struct TextTypeLib final : Unknown<TextTypeLib, ITypeLib> {
  // Null until RegisterTypeLib fills it in; the description has no place for it.
  GUID guid{};
  std::u16string name;
  WORD major = 1, minor = 0;
  std::vector<TextTypeInfo*> types;

  ~TextTypeLib() {
    // Deleted directly, not released: Release on a library's type would count down on the library
    // that is being destroyed.
    for (TextTypeInfo* t : types) delete t;
  }
  UINT STDMETHODCALLTYPE GetTypeInfoCount() override { return UINT(types.size()); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT at, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (at >= types.size()) return TYPE_E_ELEMENTNOTFOUND;
    // This counts on the library. The caller's Release on the type gives it back there.
    types[at]->AddRef();
    *info = types[at];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT at, TYPEKIND* kind) override {
    if (!kind) return E_INVALIDARG;
    if (at >= types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = types[at]->kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFIID id, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    // Only the types the description gave an id are found.
    if (id == GUID{}) return TYPE_E_ELEMENTNOTFOUND;
    for (TextTypeInfo* t : types)
      if (t->guid == id) return GetTypeInfo(t->index, info);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    auto* a = new TLIBATTR{};
    a->guid = guid;
    a->syskind = SYS_WIN32;
    a->wMajorVerNum = major;
    a->wMinorVerNum = minor;
    *attr = a;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override;
  HRESULT STDMETHODCALLTYPE GetDocumentation(INT at, BSTR* doc, BSTR* text, DWORD* context, BSTR* helpFile) override {
    // A negative index asks for the library itself, and anything from zero up must be an existing
    // type.
    if (at >= 0 && size_t(at) >= types.size()) return TYPE_E_ELEMENTNOTFOUND;
    if (doc) *doc = bstrOf(at < 0 ? name : types[size_t(at)]->name);
    if (text) *text = nullptr;
    if (context) *context = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsName(LPOLESTR wanted, ULONG, BOOL* found) override {
    if (!found) return E_INVALIDARG;
    *found = FALSE;
    const char16_t* w = reinterpret_cast<const char16_t*>(wanted);
    // A hit is the name of a type, a function or a variable or constant. Parameter names and the
    // library's own name are not looked at.
    for (const TextTypeInfo* t : types) {
      bool hit = sameName(w, t->name.c_str());
      for (const TextMember& m : t->members) hit = hit || sameName(w, m.name.c_str());
      for (const TextVar& v : t->vars) hit = hit || sameName(w, v.name.c_str());
      if (hit) {
        *found = TRUE;
        break;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FindName(LPOLESTR wanted, ULONG, ITypeInfo** infos, MEMBERID* ids, USHORT* found) override {
    if (!infos || !ids || !found) return E_INVALIDARG;
    // *found is read as the room in the two arrays and is overwritten with the number filled in,
    // so the caller must set it before the call.
    const USHORT room = *found;
    USHORT n = 0;
    const char16_t* w = reinterpret_cast<const char16_t*>(wanted);
    for (TextTypeInfo* t : types) {
      if (n >= room) break;
      MEMBERID id = DISPID_UNKNOWN;
      bool hit = false;
      // One entry at most per type, its first match, with functions ahead of variables. The type's
      // own name is not compared here, in contrast to IsName.
      for (const TextMember& m : t->members)
        if (!hit && sameName(w, m.name.c_str())) hit = true, id = m.desc.memid;
      for (const TextVar& v : t->vars)
        if (!hit && sameName(w, v.name.c_str())) hit = true, id = v.desc.memid;
      if (!hit) continue;
      // Each type returned carries a reference that the caller has to release.
      t->AddRef();
      infos[n] = t;
      ids[n] = id;
      ++n;
    }
    *found = n;
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }
};

// Binds the names a library makes known: the constants of its enumerations, and its types.
struct TextLibComp final : Unknown<TextLibComp, ITypeComp> {
  TextTypeLib* lib;
  // Keeps the library alive, since the loops below walk its types directly.
  explicit TextLibComp(TextTypeLib* l) : lib(l) { lib->AddRef(); }
  ~TextLibComp() { lib->Release(); }
  HRESULT STDMETHODCALLTYPE Bind(LPOLESTR name, ULONG, WORD, ITypeInfo** out, DESCKIND* kind,
                                 BINDPTR* bound) override {
    if (!out || !kind || !bound) return E_INVALIDARG;
    *out = nullptr;
    *kind = DESCKIND_NONE;
    bound->lpfuncdesc = nullptr;
    // Members of dispatch types are not visible at library level. If several enumerations have a
    // constant of the name, the one described first is bound.
    for (TextTypeInfo* t : lib->types)
      if (t->kind == TKIND_ENUM && bindMember(t, reinterpret_cast<const char16_t*>(name), 0, true, out, kind, bound))
        break;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BindType(LPOLESTR name, ULONG, ITypeInfo** out, ITypeComp** comp) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // No binder is handed out with the type. A caller that needs one can ask the type for it
    // through GetTypeComp.
    if (comp) *comp = nullptr;
    for (TextTypeInfo* t : lib->types)
      if (sameName(reinterpret_cast<const char16_t*>(name), t->name.c_str())) {
        t->AddRef();
        *out = t;
        break;
      }
    return S_OK;  // no type of that name: none bound
  }
};
HRESULT STDMETHODCALLTYPE TextTypeLib::GetTypeComp(ITypeComp** comp) {
  if (!comp) return E_INVALIDARG;
  *comp = new TextLibComp(this);
  return S_OK;
}

// `lib` is set by parseLibrary straight after construction, before any reference is counted, so
// the counts of one object are not split between the two counters.
ULONG STDMETHODCALLTYPE TextTypeInfo::AddRef() { return lib ? lib->AddRef() : ++refs; }
ULONG STDMETHODCALLTYPE TextTypeInfo::Release() {
  if (lib) return lib->Release();
  const ULONG n = --refs;
  if (n == 0) delete this;
  return n;
}
HRESULT STDMETHODCALLTYPE TextTypeInfo::GetRefTypeInfo(DWORD ref, ITypeInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  // The reference is an index into the library's types. A type described on its own has nothing to
  // refer to, so every reference fails there.
  if (!lib || ref >= lib->types.size()) return TYPE_E_ELEMENTNOTFOUND;
  return lib->GetTypeInfo(ref, info);
}
HRESULT STDMETHODCALLTYPE TextTypeInfo::GetContainingTypeLib(ITypeLib** l, UINT* at) {
  if (!l) return E_INVALIDARG;
  *l = nullptr;
  if (!lib) return E_NOTIMPL;  // a type described on its own belongs to no library
  lib->AddRef();
  *l = lib;
  if (at) *at = index;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TextTypeInfo::GetTypeComp(ITypeComp** comp) {
  if (!comp) return E_INVALIDARG;
  *comp = new TextTypeComp(this);
  return S_OK;
}

// A parameter word: [optional], ...variable list (the last), =return value, Name:, a trailing
// '*' for a reference.
bool parameterOf(std::string w, TextMember& m, size_t i) {
  ELEMDESC& e = m.params[i];
  e.paramdesc.wParamFlags = PARAMFLAG_FIN;
  if (w.size() > 3 && w.compare(0, 3, "...") == 0) {
    // A variable list must be the last parameter and cannot be combined with optional ones. The
    // count of -1 is how a FUNCDESC marks such a list.
    if (i + 1 != m.params.size() || m.desc.cParamsOpt) return false;
    w.erase(0, 3);
    m.desc.cParamsOpt = -1;
  } else if (w.size() > 2 && w.front() == '[' && w.back() == ']') {
    w = w.substr(1, w.size() - 2);
    e.paramdesc.wParamFlags |= PARAMFLAG_FOPT;
    ++m.desc.cParamsOpt;
  } else if (m.desc.cParamsOpt) {
    return false;  // an optional parameter is followed only by optional ones
  }
  if (!w.empty() && w.front() == '=') {
    w.erase(0, 1);
    // Replaces the flags instead of adding to them: a return value is not an input.
    e.paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
  }
  const size_t colon = w.find(':');
  if (colon != std::string::npos) {
    if (!wideOf(w.substr(0, colon), m.paramNames[i])) return false;
    w.erase(0, colon + 1);
  }
  // One level of reference only: of "I4**" the word "I4*" is left, which names no type.
  const bool reference = !w.empty() && w.back() == '*';
  if (reference) w.pop_back();
  VARTYPE vt = VT_EMPTY;
  if (!typeNamed(w, vt)) return false;
  // The index is not known yet, because the type may be described further down. parseLibrary
  // resolves the name later.
  if (vt == VT_USERDEFINED) m.typeRefs[i] = w.substr(1);
  if (reference) {
    // The parameter itself becomes VT_PTR and its target type goes into the parallel array; settle
    // links the two. As the input flag stays, a plain "x:I4*" is both in and out.
    m.pointees[i].vt = vt;
    e.tdesc.vt = VT_PTR;
    e.paramdesc.wParamFlags |= PARAMFLAG_FOUT;
  } else {
    e.tdesc.vt = vt;
  }
  return true;
}

// One member line of a dispatch interface; false when it is malformed.
bool memberOf(std::vector<std::string> words, TextMember& m) {
  for (;;) {
    if (words.empty()) break;
    if (words[0] == "restricted")
      m.desc.wFuncFlags |= FUNCFLAG_FRESTRICTED;
    else if (words[0] == "bindable")
      m.desc.wFuncFlags |= FUNCFLAG_FBINDABLE;
    else if (words[0] == "defaultbind")
      m.desc.wFuncFlags |= FUNCFLAG_FDEFAULTBIND;
    else
      break;
    words.erase(words.begin());
  }
  // The lower bound is tested first; with fewer than four words the unsigned subtraction would
  // wrap. At most 32 parameters are accepted.
  if (words.size() < 4 || words.size() - 4 > 32) return false;
  char* rest = nullptr;
  const long id = std::strtol(words[0].c_str(), &rest, 10);
  // The whole word has to be a number: for "12x" strtol stops at the x and the line is refused.
  if (!rest || *rest) return false;
  m.desc.memid = MEMBERID(id);
  if (!wideOf(words[1], m.name)) return false;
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
  if (m.desc.elemdescFunc.tdesc.vt == VT_USERDEFINED) m.resultRef = words[3].substr(1);
  const size_t n = words.size() - 4;
  // All four arrays get their final length before any parameter is read: parameterOf indexes them
  // and uses the length to tell whether it is at the last one.
  m.params.assign(n, ELEMDESC{});
  m.pointees.assign(n, TYPEDESC{});
  m.paramNames.assign(n, std::u16string());
  m.typeRefs.assign(n, std::string());
  for (size_t i = 0; i < n; ++i)
    if (!parameterOf(words[4 + i], m, i)) return false;
  // Counts every parameter word, including a return value and a variable list.
  m.desc.cParams = SHORT(n);
  return true;
}

// "var [hidden] [bindable] [defaultbind] <dispid> <name> <type>" of a dispatch interface.
bool variableOf(std::vector<std::string> words, TextVar& v) {
  // Drops the leading "var", which the caller has already checked; the list must not be empty.
  words.erase(words.begin());
  for (;;) {
    if (words.empty()) break;
    if (words[0] == "hidden")
      v.desc.wVarFlags |= VARFLAG_FHIDDEN;
    else if (words[0] == "bindable")
      v.desc.wVarFlags |= VARFLAG_FBINDABLE;
    else if (words[0] == "defaultbind")
      v.desc.wVarFlags |= VARFLAG_FDEFAULTBIND;
    else
      break;
    words.erase(words.begin());
  }
  if (words.size() != 3) return false;
  char* rest = nullptr;
  v.desc.memid = MEMBERID(std::strtol(words[0].c_str(), &rest, 10));
  if (!rest || *rest || !wideOf(words[1], v.name)) return false;
  v.desc.varkind = VAR_DISPATCH;
  // A library type is refused here because parseLibrary resolves names for implemented interfaces,
  // results and parameters, but not for variables.
  return typeNamed(words[2], v.desc.elemdescVar.tdesc.vt) && v.desc.elemdescVar.tdesc.vt != VT_USERDEFINED;
}

// "<name> <integer>" of an enumeration.
bool constantOf(const std::vector<std::string>& words, TextVar& v, MEMBERID id) {
  if (words.size() != 2 || !wideOf(words[0], v.name)) return false;
  char* rest = nullptr;
  // strtoll signals overflow through errno and does not clear it on success, so an old value would
  // make a good number look bad.
  errno = 0;
  const long long value = std::strtoll(words[1].c_str(), &rest, 10);
  // The value is stored as a 32-bit VT_I4: -2147483648 is accepted and 2147483648 is refused.
  if (!rest || *rest || errno || value < INT32_MIN || value > INT32_MAX) return false;
  v.desc.memid = id;
  v.desc.varkind = VAR_CONST;
  v.desc.elemdescVar.tdesc.vt = VT_I4;
  v.value.vt = VT_I4;
  v.value.lVal = LONG(value);
  return true;
}

// The members no longer move: point each description at its own parameters and value.
void settle(TextTypeInfo& t) {
  for (TextMember& m : t.members) {
    m.desc.lprgelemdescParam = m.params.empty() ? nullptr : m.params.data();
    // lptdesc shares its storage with hreftype in the TYPEDESC union. Only VT_PTR parameters get
    // the pointer, so an index stored in a direct library type survives.
    for (size_t i = 0; i < m.params.size(); ++i)
      if (m.params[i].tdesc.vt == VT_PTR) m.params[i].tdesc.lptdesc = &m.pointees[i];
  }
  // Other variables have no stored value, and their pointer stays null.
  for (TextVar& v : t.vars)
    if (v.desc.varkind == VAR_CONST) v.desc.lpvarValue = &v.value;
}

// The description's lines without blank ones; a carriage return before a line feed is dropped.
std::vector<std::string> linesOf(const char* text) {
  std::vector<std::string> lines;
  const std::string all(text);
  // Running up to and including the text's size takes in a last line without a line feed. The
  // empty remainder after a final line feed is dropped by the blank test.
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The index of the library's type of the name, or -1.
int typeIndex(const TextTypeLib& lib, const std::string& name) {
  std::u16string w;
  if (!wideOf(name, w)) return -1;
  for (size_t i = 0; i < lib.types.size(); ++i)
    if (sameName(w.c_str(), lib.types[i]->name.c_str())) return int(i);
  return -1;
}

// Reads the header "library <name> <major>.<minor>", then type headers with their member lines,
// and resolves type names in a second pass. On failure the library is left partly built; each type
// is already in lib.types by then, so releasing the library frees them too.
bool parseLibrary(const std::vector<std::string>& lines, TextTypeLib& lib) {
  if (lines.empty()) return false;
  const std::vector<std::string> head = wordsOf(lines[0]);
  unsigned major = 0, minor = 0;
  // Catches anything after the version: "1.2" converts two fields and passes, "1.2x" converts
  // three and "1" only one, and both are refused.
  char tail = 0;
  if (head.size() != 3 || head[0] != "library" || !wideOf(head[1], lib.name) ||
      std::sscanf(head[2].c_str(), "%u.%u%c", &major, &minor, &tail) != 2 || major > 0xFFFF || minor > 0xFFFF)
    return false;
  lib.major = WORD(major);
  lib.minor = WORD(minor);
  // The type whose header was read last; member lines are added to it.
  TextTypeInfo* t = nullptr;
  for (size_t l = 1; l < lines.size(); ++l) {
    // linesOf drops blank lines, so there is at least one word and w[0] exists.
    const std::vector<std::string> w = wordsOf(lines[l]);
    // These words open a new type wherever they begin a line, so an enumeration constant cannot
    // have one of them, in lower case, as its name.
    if (w[0] == "dispatch" || w[0] == "enum" || w[0] == "coclass") {
      // The header's last word may be the type's id in braces.
      std::vector<std::string> hw = w;
      GUID id{};
      // The id is taken off a copy of the words, so the shape test below sees only the name and an
      // optional "dual".
      if (hw.size() > 2 && !hw.back().empty() && hw.back().front() == '{') {
        std::u16string text;
        if (!wideOf(hw.back(), text) ||
            CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.c_str()), &id) != S_OK)
          return false;
        hw.pop_back();
      }
      const bool dual = hw.size() == 3 && hw[0] == "dispatch" && hw[2] == "dual";
      if (hw.size() != 2 && !dual) return false;
      t = new TextTypeInfo;
      t->lib = &lib;
      t->index = UINT(lib.types.size());
      t->guid = id;
      // Handed to the library before the remaining checks, so a failure below does not leak the
      // type.
      lib.types.push_back(t);
      t->kind = w[0] == "dispatch" ? TKIND_DISPATCH : w[0] == "enum" ? TKIND_ENUM : TKIND_COCLASS;
      if (dual) t->typeFlags = TYPEFLAG_FDUAL;
      // typeIndex finds the first type of the name. If an earlier one has it already, in whatever
      // case, that lower index comes back instead of this type's own and the duplicate is refused.
      if (!wideOf(w[1], t->name) || typeIndex(lib, w[1]) != int(t->index)) return false;
      continue;
    }
    // A member line before the first type header has nothing to belong to.
    if (!t) return false;
    if (t->kind == TKIND_DISPATCH) {
      bool ok = false;
      if (w[0] == "var") {
        t->vars.emplace_back();
        ok = variableOf(w, t->vars.back());
      } else {
        t->members.emplace_back();
        ok = memberOf(w, t->members.back());
      }
      if (!ok) return false;
    } else if (t->kind == TKIND_ENUM) {
      t->vars.emplace_back();
      // The size is taken after the new element was added, so the constants get the ids 1, 2, 3 in
      // the order of their lines.
      if (!constantOf(w, t->vars.back(), MEMBERID(t->vars.size()))) return false;
    } else {
      // The line is "implements <name>", followed by at most two words, each of which must be
      // "default" or "source".
      if (w.size() < 2 || w.size() > 4 || w[0] != "implements") return false;
      TextImpl impl;
      impl.name = w[1];
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "default")
          impl.flags |= IMPLTYPEFLAG_FDEFAULT;
        else if (w[i] == "source")
          impl.flags |= IMPLTYPEFLAG_FSOURCE;
        else
          return false;
      }
      t->impls.push_back(impl);
    }
  }
  // Names of types resolve once every type is known.
  for (TextTypeInfo* type : lib.types) {
    for (TextImpl& impl : type->impls) {
      const int at = typeIndex(lib, impl.name);
      // A coclass can implement only dispatch interfaces, whereas a result or parameter may name a
      // type of any kind.
      if (at < 0 || lib.types[size_t(at)]->kind != TKIND_DISPATCH) return false;
      impl.href = DWORD(at);
    }
    for (TextMember& m : type->members) {
      if (!m.resultRef.empty()) {
        const int at = typeIndex(lib, m.resultRef);
        if (at < 0) return false;
        m.desc.elemdescFunc.tdesc.hreftype = DWORD(at);
      }
      // For a by-reference parameter the index goes into the pointee, since the parameter's own
      // union has to hold the pointer that settle sets.
      for (size_t i = 0; i < m.params.size(); ++i) {
        if (m.typeRefs[i].empty()) continue;
        const int at = typeIndex(lib, m.typeRefs[i]);
        if (at < 0) return false;
        (m.params[i].tdesc.vt == VT_PTR ? m.pointees[i] : m.params[i].tdesc).hreftype = DWORD(at);
      }
    }
    settle(*type);
  }
  return true;
}

Table<ITypeLib>& libraries() {
  static auto* table = new Table<ITypeLib>;
  return *table;
}

}  // namespace

// Finds libraries registered by this process. The major version must be equal and the minor at
// least the one asked for: a library of version 1.3 serves requests for 1.0 to 1.3, but not for
// 1.4 or 2.0.
WINBASEAPI HRESULT WINAPI LoadRegTypeLib(REFIID guid, WORD major, WORD minor, LCID, ITypeLib** lib) {
  if (!lib) return E_INVALIDARG;
  *lib = nullptr;
  // find adds a reference. On success it passes to the caller with *lib; when the version does not
  // fit it is released here.
  ITypeLib* found = libraries().find(guid);
  if (!found) return TYPE_E_LIBNOTREGISTERED;
  TLIBATTR* attr = nullptr;
  bool fits = false;
  if (SUCCEEDED(found->GetLibAttr(&attr)) && attr) {
    fits = attr->wMajorVerNum == major && attr->wMinorVerNum >= minor;
    found->ReleaseTLibAttr(attr);
  }
  if (!fits) {
    found->Release();
    return TYPE_E_LIBNOTREGISTERED;
  }
  *lib = found;
  return S_OK;
}

WINBASEAPI ULONG WINAPI LHashValOfNameSys(SYSKIND kind, LCID locale, LPCOLESTR name) {
  // FNV-1a over the name in capitals; the locale's language in the high word as the hint of
  // where the name was hashed.
  std::uint32_t h = 2166136261u;
  for (const char16_t* c = reinterpret_cast<const char16_t*>(name); c && *c; ++c) {
    // Folding the case first gives names that sameName treats as equal the same hash.
    const char16_t u = upperOf(*c);
    // Each character goes in as two bytes, the low one first.
    h = (h ^ (u & 0xFF)) * 16777619u;
    h = (h ^ (u >> 8)) * 16777619u;
  }
  // Only the low 16 bits of the hash are kept. With kind 1 and locale 0x0409 the high word is
  // 0x0109; a null or empty name leaves the starting value, whose low word is 0x9DC5.
  return (ULONG(std::uint32_t(kind) << 24) ^ (ULONG(locale & 0xFF) << 16)) | (h & 0xFFFF);
}

namespace vrplat::ole {
// Every non-blank line must be a member in the form memberOf reads; "var" lines and type headers
// are refused. Text without any lines gives a dispatch type without members. The caller owns the
// one reference of the result.
VRPLATAPI HRESULT TypeInfoFromText(const char* text, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (!text) return E_INVALIDARG;
  auto* t = new TextTypeInfo;
  for (const std::string& line : linesOf(text)) {
    t->members.emplace_back();
    if (!memberOf(wordsOf(line), t->members.back()) || !t->members.back().resultRef.empty()) {
      // The count is still one and there is no library, so this deletes the type with the members
      // read so far.
      t->Release();
      return E_INVALIDARG;
    }
    for (const std::string& r : t->members.back().typeRefs)
      if (!r.empty()) {
        t->Release();
        return E_INVALIDARG;  // a type on its own has no library to name a type of
      }
  }
  // All members have been added, so their addresses are final and can be linked.
  settle(*t);
  *info = t;
  return S_OK;
}

// In contrast to TypeInfoFromText, text without any lines is an error, because the library header
// is required.
VRPLATAPI HRESULT TypeLibFromText(const char* text, ITypeLib** lib) {
  if (!lib) return E_POINTER;
  *lib = nullptr;
  if (!text) return E_INVALIDARG;
  auto* l = new TextTypeLib;
  if (!parseLibrary(linesOf(text), *l)) {
    // Drops the only reference, which deletes the library and the types parsed so far.
    l->Release();
    return E_INVALIDARG;
  }
  *lib = l;
  return S_OK;
}

VRPLATAPI void RegisterTypeLib(REFIID guid, ITypeLib* lib) {
  if (!lib) return;
  // Set before the library enters the table, so whoever finds it there reads the registered id
  // from GetLibAttr. Another implementation of ITypeLib is registered unchanged. A library
  // registered under two ids reports the later one.
  if (auto* ours = dynamic_cast<TextTypeLib*>(lib)) ours->guid = guid;
  libraries().put(guid, lib);
}
// Ends the lookup by this id only. Callers that already loaded the library keep it through their
// own references.
VRPLATAPI bool RevokeTypeLib(REFIID guid) { return libraries().remove(guid); }
}  // namespace vrplat::ole
