// The test automation server: one object kind, its member table, and its items' enumerator.
#include "testsupport/autoserver.h"

#include "win32/ocidl.h"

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

// Fires an event of the event interface to the process's sink and to the object's advised
// sinks: the last answer.
HRESULT fire(const std::vector<IDispatch*>& advised, DISPID event, VARIANT* args, UINT count) {
  DISPPARAMS p{args, nullptr, count, 0};
  HRESULT hr = S_OK;
  if (gSink) hr = gSink->Invoke(event, IID_NULL, 0x0800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
  for (IDispatch* d : std::vector<IDispatch*>(advised))
    if (d) hr = d->Invoke(event, IID_NULL, 0x0800, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
  return hr;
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
    "bindable defaultbind 2 Title get BSTR\n"
    "bindable defaultbind 2 Title put VOID Title:BSTR\n"
    "3 Add func BOOL Text:BSTR\n"
    "4 Item func BSTR Index:I4\n"
    "5 Shout func VOID Text:BSTR*\n"
    "6 Clear func VOID\n"
    "7 Fail func VOID\n"
    "8 Crash func VOID\n"
    "9 Void func VOID\n"
    "-4 _NewEnum func UNKNOWN\n"
    "dispatch ITestServerEvents {6B0C1F44-2D3E-4F50-8192-A3B4C5D6E7F8}\n"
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

struct Server;
// The object's connection point for the event interface, and its container: parts of the
// object, counted on it.
struct EventPoint final : IConnectionPoint {
  Server* outer;
  std::vector<IDispatch*> sinks;  // by cookie - 1; a released one is null
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID want, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (want != IID_IUnknown && want != IID_IConnectionPoint) return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = kTestServerEvents;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** c) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    void* d = nullptr;
    if (FAILED(sink->QueryInterface(IID_IDispatch, &d)) || !d) return CONNECT_E_CANNOTCONNECT;
    sinks.push_back(static_cast<IDispatch*>(d));
    *cookie = DWORD(sinks.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    if (cookie == 0 || cookie > sinks.size() || !sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
    IDispatch* d = sinks[cookie - 1];
    sinks[cookie - 1] = nullptr;
    d->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  void releaseAll() {
    for (IDispatch*& d : sinks)
      if (d) d->Release(), d = nullptr;
  }
};
struct EventPoints final : IConnectionPointContainer {
  Server* outer;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID want, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
};

struct Server : Counted<IDispatch> {
  std::vector<std::u16string> items;
  std::u16string title = u"Untitled";
  EventPoint point;
  EventPoints points;
  Server() : Counted(IID_IDispatch) {
    ++gObjects;
    point.outer = this;
    points.outer = this;
  }
  ~Server() override {
    point.releaseAll();
    --gObjects;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID want, void** out) override {
    if (out && want == IID_IProvideClassInfo) {
      *out = static_cast<IProvideClassInfo*>(new ClassInfo);
      return S_OK;
    }
    if (out && want == IID_IConnectionPointContainer) {
      *out = static_cast<IConnectionPointContainer*>(&points);
      AddRef();
      return S_OK;
    }
    return Counted::QueryInterface(want, out);
  }
  HRESULT fire(DISPID event, VARIANT* args, UINT count) { return vrtest::fire(point.sinks, event, args, count); }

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

ULONG EventPoint::AddRef() { return outer->AddRef(); }
ULONG EventPoint::Release() { return outer->Release(); }
HRESULT EventPoint::GetConnectionPointContainer(IConnectionPointContainer** c) {
  if (!c) return E_POINTER;
  *c = &outer->points;
  outer->AddRef();
  return S_OK;
}
HRESULT EventPoints::QueryInterface(REFIID want, void** out) {
  if (want == IID_IConnectionPointContainer) {
    if (!out) return E_POINTER;
    *out = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  return outer->QueryInterface(want, out);
}
ULONG EventPoints::AddRef() { return outer->AddRef(); }
ULONG EventPoints::Release() { return outer->Release(); }
HRESULT EventPoints::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (iid != kTestServerEvents) return CONNECT_E_NOCONNECTION;
  *point = &outer->point;
  outer->AddRef();
  return S_OK;
}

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
