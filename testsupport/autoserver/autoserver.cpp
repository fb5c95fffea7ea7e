// The test automation server: one object kind, its member table, and its items' enumerator.
#include "testsupport/autoserver.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vrtest {
namespace {

std::atomic<int> gObjects{0};
TestServerCall gLastCall;
IDispatch* gSink = nullptr;

// Fires an event of the event interface to the sink, when there is one.
HRESULT fire(DISPID event, VARIANT* args, UINT count) {
  if (!gSink) return S_OK;
  DISPPARAMS p{args, nullptr, count, 0};
  return gSink->Invoke(event, IID_NULL, 0x0800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
}

enum : DISPID { kCount = 1, kTitle, kAdd, kItem, kShout, kClear, kFail, kCrash, kVoid };
struct Member {
  const char16_t* name;
  DISPID id;
};
constexpr Member kMembers[] = {{u"Count", kCount}, {u"Title", kTitle}, {u"Add", kAdd},     {u"Item", kItem},
                               {u"Shout", kShout}, {u"Clear", kClear}, {u"Fail", kFail},
                               {u"Crash", kCrash}, {u"Void", kVoid},   {u"_NewEnum", DISPID_NEWENUM}};

// The server's type library: its dispatch interface, its event interface, and the coclass
// that joins them.
constexpr char kLibraryText[] =
    "library VandrelTestServer 1.0\n"
    "dispatch ITestServer\n"
    "1 Count get I4\n"
    "2 Title get BSTR\n"
    "2 Title put VOID Title:BSTR\n"
    "3 Add func BOOL Text:BSTR\n"
    "4 Item func BSTR Index:I4\n"
    "5 Shout func VOID Text:BSTR*\n"
    "6 Clear func VOID\n"
    "7 Fail func VOID\n"
    "8 Crash func VOID\n"
    "9 Void func VOID\n"
    "-4 _NewEnum func UNKNOWN\n"
    "dispatch ITestServerEvents\n"
    "1 Renamed func VOID Title:BSTR*\n"
    "2 Counted func VOID Count:I4\n"
    "3 Picked func VOID Item:VARIANT*\n"
    "coclass TestServer\n"
    "implements ITestServer default\n"
    "implements ITestServerEvents default source\n";
ITypeLib* library() {
  static ITypeLib* lib = [] {
    ITypeLib* l = nullptr;
    vrplat::ole::TypeLibFromText(kLibraryText, &l);
    return l;
  }();
  return lib;
}


char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
bool sameName(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b)
    if (upper(*a) != upper(*b)) return false;
  return *a == *b;
}
std::u16string textOf(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }
BSTR bstrOf(const std::u16string& s) { return SysAllocStringLen(s.data(), UINT(s.size())); }

// A counted object of one interface I.
template <class I>
struct Counted : I {
  std::atomic<ULONG> refs{1};
  const IID& iid;
  explicit Counted(const IID& i) : iid(i) {}
  virtual ~Counted() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID want, void** out) override {
    if (!out) return E_POINTER;
    if (want == IID_IUnknown || want == iid) {
      *out = static_cast<I*>(this);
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
};

struct Items : Counted<IEnumVARIANT> {
  std::vector<std::u16string> items;
  size_t at = 0;
  explicit Items(std::vector<std::u16string> i) : Counted(IID_IEnumVARIANT), items(std::move(i)) {}
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    ULONG n = 0;
    for (; n < count && at < items.size(); ++n, ++at) {
      VariantInit(&out[n]);
      out[n].vt = VT_BSTR;
      out[n].bstrVal = bstrOf(items[at]);
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    at = std::min(items.size(), at + count);
    return at < items.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    at = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
    auto* c = new Items(items);
    c->at = at;
    *copy = c;
    return S_OK;
  }
};

// The coclass of the server, handed out apart from the server object.
struct ClassInfo : Counted<IProvideClassInfo> {
  ClassInfo() : Counted(IID_IProvideClassInfo) {}
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    if (!info) return E_POINTER;
    return library() ? library()->GetTypeInfo(2, info) : E_OUTOFMEMORY;
  }
};

struct Server : Counted<IDispatch> {
  std::vector<std::u16string> items;
  std::u16string title = u"Untitled";
  Server() : Counted(IID_IDispatch) { ++gObjects; }
  ~Server() override { --gObjects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID want, void** out) override {
    if (out && want == IID_IProvideClassInfo) {
      *out = static_cast<IProvideClassInfo*>(new ClassInfo);
      return S_OK;
    }
    return Counted::QueryInterface(want, out);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_INVALIDARG;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return library() ? library()->GetTypeInfo(0, info) : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    for (const Member& m : kMembers)
      if (names[0] && sameName(names[0], m.name)) ids[0] = m.id;
    if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    if (count > 1) hr = DISP_E_UNKNOWNNAME;  // no member has named parameters
    return hr;
  }

  // The positional argument i (0 = first) of a call, read where a reference points.
  static bool textArgument(DISPPARAMS* p, UINT i, std::u16string& out) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, &p->rgvarg[p->cArgs - 1 - i], 0, VT_BSTR))) return false;
    out = textOf(v.bstrVal);
    VariantClear(&v);
    return true;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argumentError) override {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!p) p = &none;
    ++gLastCall.calls;
    gLastCall.namedCount = p->cNamedArgs;
    gLastCall.firstNamed = p->cNamedArgs ? p->rgdispidNamedArgs[0] : 0;
    gLastCall.flags = flags;
    gLastCall.firstType = p->cArgs ? p->rgvarg[p->cArgs - 1].vt : VARTYPE(VT_EMPTY);
    VARIANT scratch;
    VariantInit(&scratch);
    if (!result) result = &scratch;
    const bool get = flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD);
    const bool put = flags & DISPATCH_PROPERTYPUT;
    auto wantArgs = [&](UINT n) { return p->cArgs == n ? S_OK : DISP_E_BADPARAMCOUNT; };
    HRESULT hr = S_OK;
    switch (member) {
      case kCount:
        if (!get || p->cArgs) return p->cArgs ? DISP_E_BADPARAMCOUNT : DISP_E_MEMBERNOTFOUND;
        result->vt = VT_I4;
        result->lVal = LONG(items.size());
        break;
      case kTitle:
        if (put) {
          if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
          if (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
          if (!textArgument(p, 0, title)) {
            if (argumentError) *argumentError = 0;
            return DISP_E_TYPEMISMATCH;
          }
          // Renamed(BSTR*): the handler may change the new title.
          BSTR text = bstrOf(title);
          VARIANT a;
          a.vt = VT_BYREF | VT_BSTR;
          a.pbstrVal = &text;
          gLastCall.eventOutcome = fire(1, &a, 1);
          title = textOf(text);
          SysFreeString(text);
          break;
        }
        if (FAILED(hr = wantArgs(0))) return hr;
        result->vt = VT_BSTR;
        result->bstrVal = bstrOf(title);
        break;
      case kAdd: {
        if (FAILED(hr = wantArgs(1))) return hr;
        std::u16string item;
        if (!textArgument(p, 0, item)) {
          if (argumentError) *argumentError = 0;
          return DISP_E_TYPEMISMATCH;
        }
        items.push_back(item);
        {
          VARIANT n;
          n.vt = VT_I4;
          n.lVal = LONG(items.size());
          gLastCall.eventOutcome = fire(2, &n, 1);  // Counted(I4)
        }
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        break;
      }
      case kItem: {
        if (FAILED(hr = wantArgs(1))) return hr;
        VARIANT index;
        VariantInit(&index);
        if (FAILED(VariantChangeType(&index, &p->rgvarg[0], 0, VT_I4))) {
          if (argumentError) *argumentError = 0;
          return DISP_E_TYPEMISMATCH;
        }
        if (index.lVal < 1 || size_t(index.lVal) > items.size()) return DISP_E_BADINDEX;
        result->vt = VT_BSTR;
        result->bstrVal = bstrOf(items[size_t(index.lVal) - 1]);
        break;
      }
      case kShout: {
        if (FAILED(hr = wantArgs(1))) return hr;
        VARIANT& a = p->rgvarg[0];
        if (a.vt != (VT_BYREF | VT_BSTR) || !a.pbstrVal) {
          if (argumentError) *argumentError = 0;
          return DISP_E_TYPEMISMATCH;
        }
        std::u16string t = textOf(*a.pbstrVal);
        for (char16_t& c : t) c = upper(c);
        SysFreeString(*a.pbstrVal);
        *a.pbstrVal = bstrOf(t);
        break;
      }
      case kClear:
        if (FAILED(hr = wantArgs(0))) return hr;
        items.clear();
        break;
      case kFail:
        if (exception) {
          std::memset(exception, 0, sizeof *exception);
          exception->wCode = 1001;
          exception->bstrSource = SysAllocString(u"Vandrel.TestServer");
          const std::string d = kTestServerFailure;
          exception->bstrDescription = bstrOf(std::u16string(d.begin(), d.end()));
        }
        return DISP_E_EXCEPTION;
      case kCrash: throw std::runtime_error("the test server faulted on purpose");
      case kVoid:
        if (FAILED(hr = wantArgs(0))) return hr;
        result->vt = VT_VOID;
        break;
      case DISPID_NEWENUM:
        if (FAILED(hr = wantArgs(0))) return hr;
        result->vt = VT_UNKNOWN;
        result->punkVal = new Items(items);
        break;
      default: return DISP_E_MEMBERNOTFOUND;
    }
    VariantClear(&scratch);
    return S_OK;
  }
};

struct Factory : IClassFactory {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the process.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* s = new Server;
    const HRESULT hr = s->QueryInterface(iid, out);
    s->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
Factory gFactory;

}  // namespace

void RegisterTestServer() {
  WCHAR id[39];
  StringFromGUID2(kTestServerClass, id, 39);
  char narrow[39];
  for (int i = 0; i < 39; ++i) narrow[i] = char(id[i]);
  const std::string key = std::string(kTestServerProgId) + "\\CLSID";
  RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, narrow, 38);
  vrplat::ole::RegisterInProcServer(kTestServerClass, &gFactory);
  // The class's type library, without a version: it is 1.0.
  WCHAR lib[39];
  StringFromGUID2(kTestServerLibrary, lib, 39);
  char libNarrow[39];
  for (int i = 0; i < 39; ++i) libNarrow[i] = char(lib[i]);
  const std::string typeLib = std::string("CLSID\\") + narrow + "\\TypeLib";
  RegSetValueA(HKEY_CLASSES_ROOT, typeLib.c_str(), REG_SZ, libNarrow, 38);
  if (library()) vrplat::ole::RegisterTypeLib(kTestServerLibrary, library());
}

void RevokeTestServer() {
  vrplat::ole::RevokeInProcServer(kTestServerClass);
  vrplat::ole::RevokeTypeLib(kTestServerLibrary);
  WCHAR id[39];
  StringFromGUID2(kTestServerClass, id, 39);
  std::string classKey = "CLSID\\";
  for (int i = 0; i < 38; ++i) classKey += char(id[i]);
  HKEY c = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, classKey.c_str(), &c) == ERROR_SUCCESS) {
    RegDeleteKeyA(c, "TypeLib");
    RegCloseKey(c);
  }
  RegDeleteKeyA(HKEY_CLASSES_ROOT, classKey.c_str());
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, kTestServerProgId, &k) == ERROR_SUCCESS) {
    RegDeleteKeyA(k, "CLSID");
    RegCloseKey(k);
  }
  RegDeleteKeyA(HKEY_CLASSES_ROOT, kTestServerProgId);
}

int TestServerObjects() { return gObjects.load(); }
void SetTestServerEventSink(IDispatch* sink) {
  if (sink) sink->AddRef();
  if (gSink) gSink->Release();
  gSink = sink;
}
TestServerCall LastTestServerCall() { return gLastCall; }

}  // namespace vrtest
