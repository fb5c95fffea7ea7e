// Class objects registered for a local server, reached from other processes of this user: a
// client's CoCreateInstance connects to the class's endpoint and gets an IDispatch whose calls
// travel over that connection. On the server's side a reader thread for each connection hands
// every call to the registering thread through a message-only window, so the object lives and
// is called on that thread alone, from its message loop.
//
// The wire: a frame is a header of kind and body length (32 bits each, little-endian) and the
// body. Values cross as VARIANTs of the scalar types and BSTR; references, arrays and interfaces
// do not cross (DISP_E_TYPEMISMATCH).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/oleauto.h"
#include "win32/sync.h"
#include "win32/user.h"

namespace vrlocalserver {
namespace {

// Lets one process create and call an IDispatch object that lives in another, over a Unix socket
// named after the class. RegisterObject opens the endpoint, a message-only window and an acceptor
// thread; a connection's reader queues a Request, posts its id to the window and sleeps until
// ServerWindowProc has run Serve. On the client's side CreateRemote wraps a connected socket in a
// RemoteDispatch, which writes one frame and reads one answer per call. A registration's lock
// guards its queue and links, g_lock the table of registrations. RevokeObject joins the threads
// before it frees what they use.
enum Kind : uint32_t { kCreate = 1, kNames = 2, kInvoke = 3, kAnswer = 100 };
// Checked before the body's buffer is allocated, so a header can make the reader ask for at most
// 16,777,216 bytes.
constexpr uint32_t kMostBody = 16u << 20;
constexpr UINT kServeMessage = WM_USER + 1;
const char* const kWindowClass = "VrComLocalServer";

// Server and client both derive the name here, which is how they meet. The braces are dropped:
// {00000122-0000-0000-C000-000000000046} becomes com00000122-0000-0000-C000-000000000046. The text
// form is 38 characters and a terminator, so 40 holds it.
std::string EndpointOf(REFCLSID clsid) {
  OLECHAR text[40] = {};
  StringFromGUID2(clsid, text, 40);
  std::string name = "com";
  for (int i = 0; text[i]; ++i)
    if (text[i] != u'{' && text[i] != u'}') name += char(text[i]);
  return name;
}

// ---- values on the wire ----------------------------------------------------------------

struct Writer {
  std::string out;
  void u16(uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
  void u32(uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
  void bytes(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
  void wide(const OLECHAR* s, uint32_t n) {
    u32(n);
    bytes(s, size_t(n) * sizeof(OLECHAR));
  }
};

// The first read that does not fit clears ok, and from then on each read yields 0 or null and
// moves nothing, so a caller may read several fields and test ok once. p points into the caller's
// buffer, which must outlive the reader.
struct Reader {
  const char* p;
  size_t left;
  bool ok = true;
  bool take(void* to, size_t n) {
    if (!ok || n > left) return ok = false;
    std::memcpy(to, p, n);
    p += n;
    left -= n;
    return true;
  }
  uint16_t u16() {
    uint16_t v = 0;
    take(&v, 2);
    return v;
  }
  uint32_t u32() {
    uint32_t v = 0;
    take(&v, 4);
    return v;
  }
  // A counted wide text as a new BSTR (null when it runs past the end).
  BSTR wide() {
    const uint32_t n = u32();
    // The length is compared in bytes before anything is allocated: a count of 10 needs 20 bytes,
    // so with 12 left the read fails.
    if (!ok || size_t(n) * sizeof(OLECHAR) > left) {
      ok = false;
      return nullptr;
    }
    BSTR s = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(p), n);
    p += size_t(n) * sizeof(OLECHAR);
    left -= size_t(n) * sizeof(OLECHAR);
    return s;
  }
};

// The bytes of a scalar type's value, 0 for EMPTY and NULL, -1 for a type that does not cross.
int ScalarSize(VARTYPE vt) {
  // A type with the VT_BYREF or VT_ARRAY flag matches no case: VT_I4 | VT_BYREF is 0x4003 and ends
  // at -1, so a pointer is not copied as if it were a value.
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return 0;
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8:
    case VT_UI8: return 8;
    default: return -1;
  }
}

bool Crosses(const VARIANT& v) { return v.vt == VT_BSTR || ScalarSize(v.vt) >= 0; }

// Writes the type, then the value's bytes from the start of the union that llVal shares with the
// smaller members. A null BSTR goes out as length 0 and comes back as an empty string that is not
// null.
void PutVariant(Writer& w, const VARIANT& v) {
  w.u16(v.vt);
  if (v.vt == VT_BSTR) {
    w.wide(v.bstrVal, v.bstrVal ? SysStringLen(v.bstrVal) : 0);
    return;
  }
  const int n = ScalarSize(v.vt);
  if (n > 0) w.bytes(&v.llVal, size_t(n));
}

// On success the caller owns the value and clears it. It is initialised before the first read, so
// it can be cleared after a failure too.
bool GetVariant(Reader& r, VARIANT* v) {
  VariantInit(v);
  const VARTYPE vt = r.u16();
  if (!r.ok) return false;
  if (vt == VT_BSTR) {
    BSTR s = r.wide();
    if (!r.ok) return false;
    v->vt = VT_BSTR;
    v->bstrVal = s;
    return true;
  }
  const int n = ScalarSize(vt);
  if (n < 0) return r.ok = false;
  v->vt = vt;
  if (n > 0) r.take(&v->llVal, size_t(n));
  return r.ok;
}

bool WriteFrame(int fd, uint32_t kind, const std::string& body) {
  Writer h;
  h.u32(kind);
  h.u32(uint32_t(body.size()));
  return vrplat::WriteSocket(fd, h.out.data(), h.out.size()) &&
         (body.empty() || vrplat::WriteSocket(fd, body.data(), body.size()));
}

bool ReadFrame(int fd, uint32_t* kind, std::string* body) {
  uint32_t head[2];
  if (!vrplat::ReadSocket(fd, head, sizeof head, -1)) return false;
  if (head[1] > kMostBody) return false;
  *kind = head[0];
  body->assign(head[1], '\0');
  return head[1] == 0 || vrplat::ReadSocket(fd, body->data(), head[1], -1);
}

// ---- the server's side -----------------------------------------------------------------

struct Registration;

// A call waiting for the registering thread, and its answer.
struct Request {
  uint32_t kind = 0;
  std::string body, answer;
  IDispatch** object = nullptr;  // the connection's object (made by kCreate)
  // Set under the registration's lock once the answer is complete; only then does the reader send
  // it.
  bool done = false;
};

struct Registration {
  CLSID clsid{};
  // Holds the reference that RegisterObject got from QueryInterface; RevokeObject releases it.
  IClassFactory* factory = nullptr;
  // local stays true even when another process holds the endpoint; listener is then -1, and there
  // is no window or thread.
  bool inProc = false, local = false;
  HWND window = nullptr;
  int listener = -1;
  std::thread acceptor;
  std::mutex lock;
  std::condition_variable answered;
  bool revoked = false;
  // Requests by id, shared with the reader that made them, so whichever side lets go last frees
  // the request.
  std::map<uint64_t, std::shared_ptr<Request>> waiting;
  // Starts at 1 because an lParam of 0 announces an ended connection.
  uint64_t nextRequest = 1;
  struct Link {
    int fd;
    IDispatch* object = nullptr;  // touched on the registering thread only
    std::thread reader;
    bool ended = false;
  };
  // Readers keep raw pointers to their Link, so each is allocated on its own and stays put when
  // the vector grows or shrinks.
  std::vector<std::unique_ptr<Link>> links;
};

// Released before a factory creates or an object is called, since that code may itself register or
// create a class and the mutex is not recursive.
std::mutex g_lock;
std::map<DWORD, std::unique_ptr<Registration>> g_registrations;
DWORD g_nextCookie = 1;

// Carries out one call on the registering thread.
void Serve(Registration& reg, Request& q) {
  Reader r{q.body.data(), q.body.size()};
  Writer w;
  HRESULT hr = S_OK;
  switch (q.kind) {
    case kCreate: {
      IID iid{};
      r.take(&iid, sizeof iid);
      void* made = nullptr;
      // A connection has one object: a second create gets E_FAIL, as it would otherwise overwrite
      // the first pointer and lose its reference.
      hr = !r.ok ? E_INVALIDARG : *q.object ? E_FAIL : reg.factory->CreateInstance(nullptr, IID_IDispatch, &made);
      if (SUCCEEDED(hr)) *q.object = static_cast<IDispatch*>(made);
      w.u32(uint32_t(hr));
      break;
    }
    case kNames: {
      const uint32_t count = r.u32();
      const LCID lcid = r.u32();
      std::vector<BSTR> names;
      // At most 64 names are read whatever the count claims. A count of 100, with a body that
      // holds them, stops after 64 and is then refused.
      for (uint32_t i = 0; r.ok && i < count && i < 64; ++i) names.push_back(r.wide());
      std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
      if (!r.ok || count > 64 || names.empty() || !*q.object)
        hr = E_INVALIDARG;
      else
        hr = (*q.object)->GetIDsOfNames(IID_NULL, names.data(), UINT(names.size()), lcid, ids.data());
      for (BSTR s : names) SysFreeString(s);
      w.u32(uint32_t(hr));
      w.u32(uint32_t(ids.size()));
      for (DISPID id : ids) w.u32(uint32_t(id));
      break;
    }
    case kInvoke: {
      const DISPID id = DISPID(r.u32());
      const LCID lcid = r.u32();
      const WORD flags = r.u16();
      const uint32_t argc = r.u32(), named = r.u32(), wantResult = r.u32();
      // A count above 64 sizes the vector to 0, so a huge number from the wire allocates nothing;
      // ok then turns false and the call is refused.
      std::vector<VARIANT> args(argc <= 64 ? argc : 0);
      std::vector<DISPID> namedIds;
      bool ok = r.ok && argc <= 64 && named <= argc;
      for (VARIANT& a : args) VariantInit(&a);
      for (size_t i = 0; ok && i < args.size(); ++i) ok = GetVariant(r, &args[i]);
      for (uint32_t i = 0; ok && i < named; ++i) namedIds.push_back(DISPID(r.u32()));
      ok = ok && r.ok;
      VARIANT result;
      VariantInit(&result);
      EXCEPINFO info{};
      UINT argErr = 0;
      if (!ok || !*q.object) {
        hr = E_INVALIDARG;
      } else {
        DISPPARAMS params{args.empty() ? nullptr : args.data(), namedIds.empty() ? nullptr : namedIds.data(),
                          UINT(args.size()), UINT(namedIds.size())};
        // When no result is wanted the object gets a null pointer and result stays VT_EMPTY, which
        // PutVariant writes as a bare type.
        hr = (*q.object)->Invoke(id, IID_NULL, lcid, flags, &params, wantResult ? &result : nullptr, &info, &argErr);
      }
      for (VARIANT& a : args) VariantClear(&a);
      if (SUCCEEDED(hr) && !Crosses(result)) {
        // Clearing leaves VT_EMPTY, so the PutVariant below still writes something the client can
        // read.
        VariantClear(&result);
        hr = DISP_E_TYPEMISMATCH;  // an answer that cannot cross to the caller
      }
      w.u32(uint32_t(hr));
      PutVariant(w, result);
      VariantClear(&result);
      w.u32(uint32_t(info.scode));
      w.u16(info.wCode);
      w.wide(info.bstrSource, info.bstrSource ? SysStringLen(info.bstrSource) : 0);
      w.wide(info.bstrDescription, info.bstrDescription ? SysStringLen(info.bstrDescription) : 0);
      // Invoke leaves the EXCEPINFO strings to its caller, so they are freed once copied; the help
      // file is freed without being sent.
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
      w.u32(argErr);
      break;
    }
    default: w.u32(uint32_t(E_INVALIDARG)); break;
  }
  q.answer = w.out;
}

void DropEnded(Registration& reg);

LRESULT CALLBACK ServerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kServeMessage) return DefWindowProcA(window, message, wParam, lParam);
  const DWORD cookie = DWORD(wParam);
  std::shared_ptr<Request> q;
  Registration* reg = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_registrations.find(cookie);
    // A message still queued when its registration was revoked finds no cookie here and is
    // dropped.
    if (it == g_registrations.end()) return 0;
    reg = it->second.get();
  }
  // 0: a connection ended, and its object is let go here.
  if (lParam == 0) {
    DropEnded(*reg);
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(reg->lock);
    auto at = reg->waiting.find(uint64_t(lParam));
    if (at == reg->waiting.end()) return 0;
    q = at->second;
  }
  // Runs with no lock held, so readers of other connections can go on queuing while the object
  // works.
  Serve(*reg, *q);
  {
    std::lock_guard<std::mutex> hold(reg->lock);
    q->done = true;
    reg->waiting.erase(uint64_t(lParam));
  }
  // The readers of a registration share one condition variable and each tests its own request, so
  // all are woken.
  reg->answered.notify_all();
  return 0;
}

// One connection: its calls handed to the registering thread in turn, each answered.
void ReadLink(Registration* reg, DWORD cookie, Registration::Link* link) {
  for (;;) {
    uint32_t kind;
    std::string body;
    if (!ReadFrame(link->fd, &kind, &body)) break;
    auto q = std::make_shared<Request>();
    q->kind = kind;
    q->body.swap(body);
    q->object = &link->object;
    uint64_t id;
    {
      std::lock_guard<std::mutex> hold(reg->lock);
      if (reg->revoked) break;
      id = reg->nextRequest++;
      // Queued before the post, since the window may take the message at once and looks the id up.
      reg->waiting[id] = q;
    }
    PostMessageA(reg->window, kServeMessage, WPARAM(cookie), LPARAM(id));
    {
      std::unique_lock<std::mutex> hold(reg->lock);
      // A revoke has to end the wait as well: RevokeObject joins this thread, perhaps from the
      // very thread that would have served the request.
      reg->answered.wait(hold, [&] { return q->done || reg->revoked; });
      if (!q->done) {
        reg->waiting.erase(id);
        break;
      }
    }
    if (!WriteFrame(link->fd, kAnswer, q->answer)) break;
  }
  {
    std::lock_guard<std::mutex> hold(reg->lock);
    link->ended = true;
    // After a revoke, RevokeObject joins this thread and releases the object itself, so no message
    // is needed.
    if (reg->revoked) return;
  }
  PostMessageA(reg->window, kServeMessage, WPARAM(cookie), 0);
}

void Accept(Registration* reg, DWORD cookie) {
  for (;;) {
    const int fd = accept4(reg->listener, nullptr, nullptr, SOCK_CLOEXEC);
    {
      std::lock_guard<std::mutex> hold(reg->lock);
      // RevokeObject shuts the listener down to wake accept4, so the flag is tested before the
      // result is looked at.
      if (reg->revoked) {
        if (fd >= 0) close(fd);
        return;
      }
    }
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!vrplat::PeerIsSameUser(fd)) {
      close(fd);
      continue;
    }
    auto link = std::make_unique<Registration::Link>();
    link->fd = fd;
    Registration::Link* raw = link.get();
    // Held until reader is assigned, so whoever finds this link ended under the same lock also
    // finds a thread to join.
    std::lock_guard<std::mutex> hold(reg->lock);
    reg->links.push_back(std::move(link));
    raw->reader = std::thread(ReadLink, reg, cookie, raw);
  }
}

// Lets go of the objects of connections that ended (on the registering thread).
void DropEnded(Registration& reg) {
  std::vector<std::unique_ptr<Registration::Link>> ended;
  {
    std::lock_guard<std::mutex> hold(reg.lock);
    for (auto it = reg.links.begin(); it != reg.links.end();) {
      if ((*it)->ended) {
        ended.push_back(std::move(*it));
        it = reg.links.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Done with the lock free, since Release runs the object's own code. The join comes before the
  // close, so the reader has finished with the descriptor before its number can be reused.
  for (auto& l : ended) {
    if (l->reader.joinable()) l->reader.join();
    close(l->fd);
    if (l->object) l->object->Release();
  }
}

// Returns the listening socket, -2 when a live server already answers at the endpoint, or -1 on
// any other failure.
int Listen(const std::string& name) {
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (!vrplat::EndpointAddress(name.c_str(), addr, length, path)) return -1;
  // A live server of the class answers; an endpoint left by an ended one is taken over.
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe >= 0) {
    const int r = connect(probe, reinterpret_cast<const sockaddr*>(&addr), length);
    close(probe);
    if (r == 0) return -2;
  }
  // bind fails on a path that exists, even when nobody listens there any more.
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// ---- the client's side -----------------------------------------------------------------

class RemoteDispatch : public IDispatch {
 public:
  // Takes over the connected socket, which the last Release closes. The count starts at 1, the
  // creator's reference.
  explicit RemoteDispatch(int fd) : fd_(fd) {}
  virtual ~RemoteDispatch() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++count_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long n = --count_;
    if (n == 0) {
      close(fd_);  // the server lets go of its object when the connection ends
      delete this;
    }
    return ULONG(n);
  }
  // The type information stays with the server.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    if (!names || !ids || count == 0 || count > 64) return E_INVALIDARG;
    Writer w;
    w.u32(count);
    w.u32(lcid);
    for (UINT i = 0; i < count; ++i) {
      uint32_t n = 0;
      while (names[i] && names[i][n]) ++n;
      w.wide(names[i], n);
    }
    std::string answer;
    if (!Call(kNames, w.out, &answer)) return RPC_E_DISCONNECTED;
    Reader r{answer.data(), answer.size()};
    const HRESULT hr = HRESULT(r.u32());
    const uint32_t n = r.u32();
    // Bounded by the caller's count as well, so a longer answer cannot write past ids.
    for (uint32_t i = 0; i < n && i < count; ++i) ids[i] = DISPID(r.u32());
    return r.ok ? hr : RPC_E_INVALID_DATA;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT* argErr) override {
    const UINT argc = params ? params->cArgs : 0, named = params ? params->cNamedArgs : 0;
    if (argc > 64 || named > argc || (argc && !params->rgvarg) || (named && !params->rgdispidNamedArgs))
      return E_INVALIDARG;
    Writer w;
    w.u32(uint32_t(id));
    w.u32(lcid);
    w.u16(flags);
    w.u32(argc);
    w.u32(named);
    w.u32(result ? 1 : 0);
    for (UINT i = 0; i < argc; ++i) {
      // Arguments are checked before any byte is sent, so a refused call leaves the connection in
      // step.
      if (!Crosses(params->rgvarg[i])) {
        if (argErr) *argErr = i;
        return DISP_E_TYPEMISMATCH;  // a reference, an array or an interface stays here
      }
      PutVariant(w, params->rgvarg[i]);
    }
    for (UINT i = 0; i < named; ++i) w.u32(uint32_t(params->rgdispidNamedArgs[i]));
    std::string answer;
    if (!Call(kInvoke, w.out, &answer)) return RPC_E_DISCONNECTED;
    Reader r{answer.data(), answer.size()};
    const HRESULT hr = HRESULT(r.u32());
    VARIANT value;
    // From here the fields follow the order in which Serve writes them: value, scode, code,
    // source, description, argument index.
    if (!GetVariant(r, &value)) return RPC_E_INVALID_DATA;
    const SCODE scode = SCODE(r.u32());
    const WORD code = r.u16();
    BSTR source = r.wide(), description = r.wide();
    const UINT err = r.u32();
    if (!r.ok) {
      VariantClear(&value);
      SysFreeString(source);
      SysFreeString(description);
      return RPC_E_INVALID_DATA;
    }
    // A BSTR inside value passes to the caller without a copy, as do the exception's strings
    // below; whatever the caller does not take is freed here.
    if (result) {
      VariantClear(result);
      *result = value;
    } else {
      VariantClear(&value);
    }
    if (info && hr == DISP_E_EXCEPTION) {
      *info = EXCEPINFO{};
      info->wCode = code;
      info->scode = scode;
      info->bstrSource = source;
      info->bstrDescription = description;
    } else {
      SysFreeString(source);
      SysFreeString(description);
    }
    if (argErr && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)) *argErr = err;
    return hr;
  }

  // Sends a call and reads its answer; false when the server has gone.
  bool Call(uint32_t kind, const std::string& body, std::string* answer) {
    // Held across the write and the read because answers carry no id: two threads sharing the
    // proxy could otherwise take each other's answer.
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t got = 0;
    return WriteFrame(fd_, kind, body) && ReadFrame(fd_, &got, answer) && got == kAnswer;
  }

 private:
  int fd_;
  std::atomic<long> count_{1};
  std::mutex lock_;
};

}  // namespace

HRESULT RegisterObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags, LPDWORD cookie) {
  if (!cookie) return E_INVALIDARG;
  *cookie = 0;
  if (!object) return E_INVALIDARG;
  (void)flags;  // every registration serves many clients, each with the factory's object
  IClassFactory* factory = nullptr;
  if (FAILED(object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory))) || !factory)
    return E_NOINTERFACE;
  auto reg = std::make_unique<Registration>();
  reg->clsid = clsid;
  reg->factory = factory;
  reg->inProc = (context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) != 0;
  if (context & CLSCTX_LOCAL_SERVER) {
    // A static local is initialised once, so the window class is registered on the first local
    // registration and later ones reuse the outcome.
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = ServerWindowProc;
      wc.lpszClassName = kWindowClass;
      return RegisterClassA(&wc) != 0;
    }();
    {
      // This process serves a class once.
      std::lock_guard<std::mutex> hold(g_lock);
      for (auto& [c, other] : g_registrations)
        if (other->local && IsEqualIID(other->clsid, clsid)) {
          factory->Release();
          return CO_E_OBJISREG;
        }
    }
    reg->local = true;
    reg->listener = registered ? Listen(EndpointOf(clsid)) : -1;
    if (reg->listener == -1) {
      factory->Release();
      return E_FAIL;
    }
    // Another live process serves the class to the others already: this registration serves
    // this process's own clients.
    if (reg->listener == -2) reg->listener = -1;
  }
  if (reg->listener >= 0) {
    // The window belongs to the calling thread, so clients get answers only while that thread
    // pumps messages.
    reg->window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!reg->window) {
      close(reg->listener);
      factory->Release();
      return E_OUTOFMEMORY;
    }
  }
  // Placed after the last early return, so no failure path has to undo it.
  if (reg->inProc) vrplat::ole::RegisterInProcServer(clsid, factory);
  Registration* raw = reg.get();
  DWORD made;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    made = g_nextCookie++;
    g_registrations[made] = std::move(reg);
  }
  // Started only when the table holds the registration; a call arriving sooner would post a cookie
  // that ServerWindowProc cannot find, and its reader would go on waiting.
  if (raw->listener >= 0) raw->acceptor = std::thread(Accept, raw, made);
  *cookie = made;
  return S_OK;
}

HRESULT RevokeObject(DWORD cookie) {
  std::unique_ptr<Registration> reg;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_registrations.find(cookie);
    if (it == g_registrations.end()) return E_INVALIDARG;
    // Taken out of the table first, so messages already queued no longer find it and a second
    // revoke with the same cookie returns E_INVALIDARG.
    reg = std::move(it->second);
    g_registrations.erase(it);
  }
  if (reg->inProc) vrplat::ole::RevokeInProcServer(reg->clsid);
  {
    std::lock_guard<std::mutex> hold(reg->lock);
    reg->revoked = true;
    // shutdown makes a blocked accept4 or read return, while the notify below wakes readers that
    // wait for an answer.
    if (reg->listener >= 0) shutdown(reg->listener, SHUT_RDWR);
    for (auto& l : reg->links) shutdown(l->fd, SHUT_RDWR);
  }
  reg->answered.notify_all();
  // The acceptor is joined first: once it has ended nothing adds to links, and the list is walked
  // without the lock, which the readers need on their way out.
  if (reg->acceptor.joinable()) reg->acceptor.join();
  for (auto& l : reg->links) {
    if (l->reader.joinable()) l->reader.join();
    close(l->fd);
    if (l->object) l->object->Release();
  }
  // Only a registration that listened removes the path; otherwise the endpoint belongs to another
  // process's server.
  if (reg->listener >= 0) {
    sockaddr_un addr{};
    socklen_t length = 0;
    std::string path;
    close(reg->listener);
    if (vrplat::EndpointAddress(EndpointOf(reg->clsid).c_str(), addr, length, path)) unlink(path.c_str());
  }
  // The threads that post to the window have been joined by now. DestroyWindow works only on the
  // thread that created the window, so the revoke belongs on the registering thread.
  if (reg->window) DestroyWindow(reg->window);
  reg->factory->Release();
  return S_OK;
}

HRESULT CreateRemote(REFCLSID clsid, REFIID iid, void** object) {
  *object = nullptr;
  // A class this process serves itself is made here, as another process would have it made.
  IClassFactory* own = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    for (auto& [cookie, reg] : g_registrations)
      if (reg->local && IsEqualIID(reg->clsid, clsid)) {
        own = reg->factory;
        // Referenced under the lock, so a revoke on another thread cannot drop the last reference
        // before CreateInstance runs.
        own->AddRef();
        break;
      }
  }
  // Going through the socket could hang instead: on the registering thread, Call would block the
  // very message loop that has to answer it.
  if (own) {
    const HRESULT hr = own->CreateInstance(nullptr, iid, object);
    own->Release();
    return hr;
  }
  if (!IsEqualIID(iid, IID_IDispatch) && !IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (!vrplat::EndpointAddress(EndpointOf(clsid).c_str(), addr, length, path)) return REGDB_E_CLASSNOTREG;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return E_OUTOFMEMORY;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || !vrplat::PeerIsSameUser(fd)) {
    close(fd);
    return REGDB_E_CLASSNOTREG;
  }
  // The proxy owns fd from here on, so later failures release the proxy rather than close the
  // socket.
  auto* proxy = new (std::nothrow) RemoteDispatch(fd);
  if (!proxy) {
    close(fd);
    return E_OUTOFMEMORY;
  }
  Writer w;
  w.bytes(&IID_IDispatch, sizeof(IID));
  std::string answer;
  if (!proxy->Call(kCreate, w.out, &answer)) {
    proxy->Release();
    return CO_E_SERVER_EXEC_FAILURE;
  }
  Reader r{answer.data(), answer.size()};
  const HRESULT hr = HRESULT(r.u32());
  if (!r.ok || FAILED(hr)) {
    proxy->Release();
    return r.ok ? hr : CO_E_SERVER_EXEC_FAILURE;
  }
  *object = static_cast<IDispatch*>(proxy);
  return S_OK;
}

}  // namespace vrlocalserver

WINBASEAPI HRESULT WINAPI CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags,
                                                LPDWORD cookie) {
  return vrlocalserver::RegisterObject(clsid, object, context, flags, cookie);
}

WINBASEAPI HRESULT WINAPI CoRevokeClassObject(DWORD cookie) { return vrlocalserver::RevokeObject(cookie); }

namespace vrplat::ole {
HRESULT CreateLocalInstance(REFCLSID clsid, REFIID iid, void** object) {
  // CreateRemote writes through object at once, so null has to be caught here.
  if (!object) return E_POINTER;
  return vrlocalserver::CreateRemote(clsid, iid, object);
}
}  // namespace vrplat::ole
