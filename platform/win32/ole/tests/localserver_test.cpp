// A class object registered for a local server, reached from a second process: names and calls
// cross with their values, exceptions and refusals, every call runs on the registering thread,
// each client's object is let go when its connection ends, and a client of a revoked server is
// told that it has gone.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <string>
#include <thread>

#include "testsupport/child.h"
#include "win32/oleauto.h"

namespace localserver_test {

constexpr CLSID kClass = {0x6C1F0A52, 0x3B7E, 0x4D21, {0x9A, 0x11, 0x5E, 0x0C, 0x42, 0x7B, 0x93, 0xD6}};

std::thread::id g_serverThread;
int g_calls = 0, g_otherThread = 0, g_live = 0;

enum : DISPID { kAdd = 1, kEcho = 2, kFail = 3, kCalls = 4 };

// A dispatch object of four members, counting the calls it serves and where they run.
struct Served : IDispatch {
  ULONG refs = 1;
  Served() { ++g_live; }
  virtual ~Served() { --g_live; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!(iid == IID_IUnknown || iid == IID_IDispatch)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs;
    if (!n) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    static const char16_t* const known[] = {u"Add", u"Echo", u"Fail", u"Calls"};
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (int k = 0; k < 4; ++k)
        if (std::u16string(reinterpret_cast<const char16_t*>(names[i])) == known[k]) ids[i] = k + 1;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info,
                                   UINT* argErr) override {
    ++g_calls;
    if (std::this_thread::get_id() != g_serverThread) ++g_otherThread;
    switch (id) {
      case kAdd:
        if (p->cArgs != 2 || p->rgvarg[0].vt != VT_I4 || p->rgvarg[1].vt != VT_I4) {
          *argErr = 0;
          return DISP_E_TYPEMISMATCH;
        }
        result->vt = VT_I4;
        result->lVal = p->rgvarg[1].lVal + p->rgvarg[0].lVal;  // arguments arrive last first
        return S_OK;
      case kEcho:
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(p->rgvarg[0].bstrVal);
        return S_OK;
      case kFail:
        info->scode = static_cast<SCODE>(0x80040201L);
        info->bstrSource = SysAllocString(u"Served");
        info->bstrDescription = SysAllocString(u"It failed.");
        return DISP_E_EXCEPTION;
      case kCalls:
        result->vt = VT_I4;
        result->lVal = g_calls;
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
};

struct Factory : IClassFactory {
  ULONG refs = 1;
  int made = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override {
    ++made;
    auto* o = new Served;
    const HRESULT hr = o->QueryInterface(iid, out);
    o->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// What the client process checks, by its exit code: 0 when all held.
int Client(int fromParent, int toParent) {
  char go = 0;
  if (read(fromParent, &go, 1) != 1) return 90;
  IDispatch* d = nullptr;
  if (CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)) != S_OK)
    return 1;
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Echo"), const_cast<LPOLESTR>(u"Nothing")};
  DISPID ids[2] = {0, 0};
  if (d->GetIDsOfNames(IID_NULL, names, 2, 1033, ids) != DISP_E_UNKNOWNNAME || ids[0] != kEcho ||
      ids[1] != DISPID_UNKNOWN)
    return 2;
  VARIANT args[2], result;
  VariantInit(&result);
  args[0].vt = VT_I4;
  args[0].lVal = 40;
  args[1].vt = VT_I4;
  args[1].lVal = 2;
  DISPPARAMS p{args, nullptr, 2, 0};
  if (d->Invoke(kAdd, IID_NULL, 1033, DISPATCH_METHOD, &p, &result, nullptr, nullptr) != S_OK || result.vt != VT_I4 ||
      result.lVal != 42)
    return 3;
  const std::u16string text = u"h\u00e9llo, \u4e16\u754c";
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(text.c_str()));
  DISPPARAMS one{args, nullptr, 1, 0};
  if (d->Invoke(kEcho, IID_NULL, 1033, DISPATCH_METHOD, &one, &result, nullptr, nullptr) != S_OK ||
      result.vt != VT_BSTR || std::u16string(reinterpret_cast<const char16_t*>(result.bstrVal)) != text)
    return 4;
  VariantClear(&result);
  VariantClear(&args[0]);
  EXCEPINFO info{};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (d->Invoke(kFail, IID_NULL, 1033, DISPATCH_METHOD, &none, &result, &info, nullptr) != DISP_E_EXCEPTION ||
      info.scode != static_cast<SCODE>(0x80040201L) || !info.bstrDescription ||
      std::u16string(reinterpret_cast<const char16_t*>(info.bstrDescription)) != u"It failed.")
    return 5;
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  // An interface does not cross: the call is refused here, naming the argument.
  args[0].vt = VT_DISPATCH;
  args[0].pdispVal = d;
  UINT bad = 99;
  if (d->Invoke(kEcho, IID_NULL, 1033, DISPATCH_METHOD, &one, &result, nullptr, &bad) != DISP_E_TYPEMISMATCH || bad != 0)
    return 6;
  // A second client object of the same server; it sees the calls the first one made.
  IDispatch* second = nullptr;
  if (CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&second)) != S_OK)
    return 7;
  if (second->Invoke(kCalls, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr) != S_OK ||
      result.vt != VT_I4 || result.lVal != 4)
    return 8;
  second->Release();
  // The server is revoked while the first object is held: its next call is told so.
  if (write(toParent, "R", 1) != 1 || read(fromParent, &go, 1) != 1) return 91;
  if (d->Invoke(kCalls, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr) != RPC_E_DISCONNECTED)
    return 9;
  d->Release();
  return 0;
}

TEST(LocalServer, AnotherProcessCallsTheRegisteredClassOnTheRegisteringThread) {
  int down[2], up[2];
  ASSERT_EQ(0, pipe(down));
  ASSERT_EQ(0, pipe(up));
  const pid_t child = testsupport::ForkChild([&] { return Client(down[0], up[1]); });
  ASSERT_GT(child, 0);
  g_serverThread = std::this_thread::get_id();
  Factory factory;
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie));
  EXPECT_NE(0u, cookie);
  DWORD again = 0;
  EXPECT_EQ(CO_E_OBJISREG, CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &again))
      << "a class served already";
  // This process reaches its own class as a local server too, and directly.
  IDispatch* own = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&own)));
  own->Release();
  ASSERT_EQ(1, write(down[1], "G", 1));
  // Serve the child's calls until it asks for the revocation.
  bool asked = false;
  for (int turns = 0; !asked && turns < 20000; ++turns) {
    Pump();
    pollfd f{up[0], POLLIN, 0};
    if (poll(&f, 1, 1) == 1) {
      char c = 0;
      asked = read(up[0], &c, 1) == 1 && c == 'R';
      if (!asked) break;
    }
  }
  ASSERT_TRUE(asked) << "the child ended early";
  // The second client's connection has ended: its object is let go on this thread.
  for (int turns = 0; g_live > 1 && turns < 20000; ++turns) {
    Pump();
    poll(nullptr, 0, 1);
  }
  EXPECT_EQ(1, g_live) << "the first client's object alone is held";
  EXPECT_EQ(3, factory.made);
  EXPECT_EQ(4, g_calls) << "the refused argument never left the client";
  EXPECT_EQ(0, g_otherThread) << "every call ran on the registering thread";
  ASSERT_EQ(S_OK, CoRevokeClassObject(cookie));
  EXPECT_EQ(0, g_live);
  EXPECT_EQ(1u, factory.refs) << "the registration let go of the factory";
  EXPECT_EQ(E_INVALIDARG, CoRevokeClassObject(cookie));
  void* gone = nullptr;
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, &gone));
  ASSERT_EQ(1, write(down[1], "G", 1));
  EXPECT_EQ(0, testsupport::WaitChild(child));
  for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
}

// A class another live process serves already: a registration here succeeds and serves this
// process's own clients, while other processes keep reaching the first server.
TEST(LocalServer, AClassServedElsewhereIsServedHereToThisProcessOnly) {
  int down[2], up[2];
  ASSERT_EQ(0, pipe(down));
  ASSERT_EQ(0, pipe(up));
  const pid_t child = testsupport::ForkChild([&] {
    Factory theirs;
    DWORD cookie = 0;
    if (CoRegisterClassObject(kClass, &theirs, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie) != S_OK) return 1;
    if (write(up[1], "R", 1) != 1) return 2;
    char c = 0;
    if (read(down[0], &c, 1) != 1) return 3;
    return CoRevokeClassObject(cookie) == S_OK ? 0 : 4;
  });
  ASSERT_GT(child, 0);
  char c = 0;
  ASSERT_EQ(1, read(up[0], &c, 1));
  Factory mine;
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, CoRegisterClassObject(kClass, &mine, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie));
  IDispatch* d = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)));
  EXPECT_EQ(1, mine.made) << "made here, not in the other process";
  d->Release();
  ASSERT_EQ(S_OK, CoRevokeClassObject(cookie));
  ASSERT_EQ(1, write(down[1], "G", 1));
  EXPECT_EQ(0, testsupport::WaitChild(child));
  for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
}

}  // namespace localserver_test
