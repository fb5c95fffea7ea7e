// OleAuto values: a handle on an automation object (its IUnknown and IDispatch), the
// collection enumerator it walks, and the type library and type information it was bound to.
// The image keeps 32-bit handles into a table of interfaces; each interface held counts one
// reference, given back when the value is cleared. Opening a server by its program id, closing
// it, copies that share the server, and the VARIANT forms of the value.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <strings.h>

#include "DB/keldb.h"
#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "coresvc/resload.h"
#include "RTL/oleautoargs.h"
#include "RTL/oleautoimpl.h"
#include "RTL/olevariant.h"
#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/oledispatch.h"
#include "kelrun/RTL/oleevents.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "win32/oleauto.h"

namespace kroleauto {

constexpr int kCategory = 152;

kelHandleTable<IUnknown>& interfaces() {
  static kelHandleTable<IUnknown> table;
  return table;
}
std::uint32_t handleAt(D* v, int which) {
  std::uint32_t h;
  std::memcpy(&h, static_cast<kelOleAuto*>(v)->state + 4 * which, 4);
  return h;
}
void setHandle(D* v, int which, std::uint32_t h) { std::memcpy(static_cast<kelOleAuto*>(v)->state + 4 * which, &h, 4); }
IUnknown* held(D* v, int which) {
  const std::uint32_t h = handleAt(v, which);
  return h ? interfaces().get(h) : nullptr;
}
// Takes over one reference of the interface.
void hold(D* v, int which, IUnknown* p) { setHandle(v, which, p ? interfaces().add(p) : 0); }

[[noreturn]] void raiseNamed(int id, const char* text = nullptr) {
  kelScriptError e{kCategory, id};
  e.text = text;
  kelRaise(e);
}

// Member ids the servers answered, by the value's handle of its dispatch interface and the
// name as written. A server keeps an object's ids while the object lives; letting go of any
// dispatch interface turns the epoch, which empties the cache, so an id is never used for an
// object other than the one that gave it. An entry is found by the handle and the place of the
// name's text (a compiled access hands the same text of its module every time) and holds the
// name in place, so text at that place that now reads otherwise misses; the per-thread cache
// needs neither construction nor destruction; a longer name is looked up on every call.
std::atomic<std::uint32_t> gDispatchEpoch{1};
struct MemberId {
  const char* text;
  std::uint32_t handle;
  std::uint32_t epoch;  // 0: never filled (the epoch starts at 1)
  DISPID id;
  std::uint32_t length;
  char name[48];

  static constexpr std::size_t kLongest = sizeof name;
  bool holds(std::uint32_t h, std::uint32_t e, const char* n) const {
    if (text != n || handle != h || epoch != e) return false;
    // The kept name has no NUL in it, so the walk stops at the first byte that differs and
    // never reads past the end of a shorter text.
    for (std::size_t i = 0; i < length; ++i)
      if (name[i] != n[i]) return false;
    return n[length] == 0;
  }
  void keep(std::uint32_t h, std::uint32_t e, DISPID member, const char* n, std::size_t l) {
    if (l > kLongest) return;
    text = n, handle = h, epoch = e, id = member, length = std::uint32_t(l);
    std::memcpy(name, n, l);
  }
};
static_assert(std::is_trivially_default_constructible_v<MemberId> && std::is_trivially_destructible_v<MemberId>);
constexpr std::size_t kMemberIds = 64;
// Each thread's cache, reached through one word of the thread's static block (the library is
// loaded with the program, so its thread-local words need no lookup); the cache itself is made
// on a thread's first call and let go when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local MemberId* tMemberIds = nullptr;
[[gnu::noinline]] MemberId* newMemberIds() {
  thread_local std::unique_ptr<MemberId[]> own(new MemberId[kMemberIds]());
  return tMemberIds = own.get();
}
inline MemberId& memberSlot(std::uint32_t handle, const char* name) {
  MemberId* cache = tMemberIds ? tMemberIds : newMemberIds();
  const std::uint64_t key =
      (std::uint64_t(reinterpret_cast<std::uintptr_t>(name)) ^ (std::uint64_t(handle) << 40)) * 0x9E3779B97F4A7C15ull;
  return cache[key >> 58];
}
static_assert(kMemberIds == 64, "the slot is the key's top six bits");

// Releases every interface and drops the assigned, blank and failed bits.
void clear(D* v) {
  for (int which = 0; which < kHeldCount; ++which) {
    const std::uint32_t h = handleAt(v, which);
    if (!h) continue;
    if (which == kDispatch) gDispatchEpoch.fetch_add(1, std::memory_order_relaxed);
    setHandle(v, which, 0);
    if (IUnknown* p = interfaces().release(h)) p->Release();
  }
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}
void destructor(D* v, int flags) {
  clear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void setToNull(D* v) {
  clear(v);
  kelSetPlainAssigned(v);
}
void setToBlank(D* v) {
  setToNull(v);
  v->flags |= kelFlagBlank;
}

// The receiver shares the source's server: each interface gains a reference.
int copyInto(D* s, D* t) {
  if (kelIsBlank(s)) {
    setToBlank(t);
    return 1;
  }
  if (s == t) return 1;
  clear(t);
  for (int which : {kObject, kDispatch, kEnumerator, kTypeInfo, kTypeLib}) {
    IUnknown* p = held(s, which);
    if (p) p->AddRef();
    hold(t, which, p);
  }
  t->flags |= kelFlagAssigned;
  if (held(t, kDispatch) || held(t, kTypeLib)) t->flags = std::uint8_t(t->flags & ~(kelFlagBlank | kelFlagError));
  return 1;
}
D* copyImageTo(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  kelInitOleAuto(t);
  copyInto(v, t);
  return t;
}
int assign(D* t, D* s, int flags) {
  D* source = kelResolveOperand(s);
  if (!kelCheckAssigned(source)) {
    kelClearAssigned(t);
    return 0;
  }
  if (source->classId == kelClassOleAuto) return copyInto(source, t);
  return reinterpret_cast<int (*)(D*, D*, int)>(kelDatumTable()->slot[kelSlotAssign])(t, s, flags);
}
void convertInto(D* s, D* t) {
  if (t->classId != kelClassOleAuto) {
    if (kelIsFixedClass(t)) {
      kelMarkFailed(t);
      kelScriptError e{kelMsgClass, 34837};
      e.classA = s->classId;
      e.classB = t->classId;
      kelRaise(e);
    }
    kelRetype(t, kelClassOleAuto);
  }
  copyInto(s, t);
}


// Binds the value to an object, taking over the references given (either may be null).
void attach(D* v, IUnknown* object, IDispatch* dispatch) {
  clear(v);
  if (!object && !dispatch) return;
  if (!object) {
    void* p = nullptr;
    if (FAILED(dispatch->QueryInterface(IID_IUnknown, &p))) {
      dispatch->Release();
      return;
    }
    object = static_cast<IUnknown*>(p);
  }
  if (!dispatch) {
    void* p = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IDispatch, &p))) dispatch = static_cast<IDispatch*>(p);
  }
  hold(v, kObject, object);
  hold(v, kDispatch, dispatch);
  if (dispatch) {
    ITypeInfo* info = nullptr;
    if (FAILED(dispatch->GetTypeInfo(0, 0x0800, &info)) || !info) info = defaultInterface(object, nullptr);
    if (info) {
      ITypeLib* lib = nullptr;
      UINT index = 0;
      if (FAILED(info->GetContainingTypeLib(&lib, &index))) lib = nullptr;
      hold(v, kTypeInfo, info);
      hold(v, kTypeLib, lib);
    }
  }
  kelSetPlainAssigned(v);
}

// ---- VARIANT forms ------------------------------------------------------------------------
// The interface a VARIANT carries of the value: the dispatch when there is one.
IUnknown* outgoing(D* v, VARTYPE& vt) {
  if (IUnknown* d = held(v, kDispatch)) {
    vt = VT_DISPATCH;
    return d;
  }
  vt = VT_UNKNOWN;
  return held(v, kObject);
}
int toVariant(D* v, void* p) {
  VARIANT& x = *static_cast<VARIANT*>(p);
  IUnknown* i = outgoing(v, x.vt);
  if (i) i->AddRef();
  x.punkVal = i;
  return 0;
}
int toVariantRef(D* v, void* p) {
  VARIANT& x = *static_cast<VARIANT*>(p);
  VARTYPE vt = VT_EMPTY;
  IUnknown* i = outgoing(v, vt);
  auto** cell = static_cast<IUnknown**>(std::malloc(sizeof(IUnknown*)));
  if (!cell) raiseNamed(33025);
  if (i) i->AddRef();
  *cell = i;
  x.vt = VARTYPE(vt | VT_BYREF);
  x.ppunkVal = cell;
  return 0;
}
int storeIntoRef(D* v, void* p) {
  VARIANT& x = *static_cast<VARIANT*>(p);
  if (!(x.vt & VT_BYREF) || !x.byref) return 0;
  const unsigned base = x.vt & VT_TYPEMASK;
  if (base != VT_UNKNOWN && base != VT_DISPATCH) return 0;
  IUnknown* i = held(v, base == VT_UNKNOWN ? kObject : kDispatch);
  if (i) i->AddRef();
  *x.ppunkVal = i;
  return 0;
}
int rawStore(D* v, void* p) {
  const VARIANT& x = *static_cast<const VARIANT*>(p);
  const unsigned base = x.vt & VT_TYPEMASK;
  if (base != VT_UNKNOWN && base != VT_DISPATCH) {
    kelScriptError e{129, 33026};
    kelRaise(e);
  }
  IUnknown* i = (x.vt & VT_BYREF) ? (x.byref ? *x.ppunkVal : nullptr) : x.punkVal;
  if (i) i->AddRef();
  if (base == VT_DISPATCH)
    attach(v, nullptr, static_cast<IDispatch*>(i));
  else
    attach(v, i, nullptr);
  return 0;
}
int releaseRef(D*, void* p) {
  VARIANT& x = *static_cast<VARIANT*>(p);
  if (x.vt & VT_BYREF) {
    if (x.byref && *x.ppunkVal) (*x.ppunkVal)->Release();
    std::free(x.byref);
    VariantInit(&x);
    return 0;
  }
  return VariantClear(&x);
}

// ---- the walk of a collection -----------------------------------------------------------
// The enumerator of the object's collection, obtained once through its "_NewEnum" member.
IEnumVARIANT* enumerator(D* v) {
  if (IUnknown* e = held(v, kEnumerator)) return static_cast<IEnumVARIANT*>(e);
  auto* d = static_cast<IDispatch*>(held(v, kDispatch));
  if (!d) raiseNamed(38933);
  LPOLESTR names[1] = {const_cast<LPOLESTR>(u"_NewEnum")};
  DISPID id = DISPID_UNKNOWN;
  VARIANT r;
  VariantInit(&r);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  void* p = nullptr;
  if (SUCCEEDED(d->GetIDsOfNames(IID_NULL, names, 1, 0x0800, &id)) &&
      SUCCEEDED(d->Invoke(id, IID_NULL, 0x0800, DISPATCH_METHOD, &none, &r, nullptr, nullptr)) &&
      (r.vt == VT_UNKNOWN || r.vt == VT_DISPATCH) && r.punkVal &&
      SUCCEEDED(r.punkVal->QueryInterface(IID_IEnumVARIANT, &p))) {
    VariantClear(&r);
    hold(v, kEnumerator, static_cast<IUnknown*>(p));
    return static_cast<IEnumVARIANT*>(p);
  }
  VariantClear(&r);
  raiseNamed(38930);
}
// The next element into the variable; an exhausted collection gives the empty VARIANT.
int next(D* v, D* target) {
  IEnumVARIANT* e = enumerator(v);
  VARIANT x;
  VariantInit(&x);
  ULONG fetched = 0;
  if (FAILED(e->Next(1, &x, &fetched)) || fetched != 1) {
    VariantClear(&x);
    VariantInit(&x);
  }
  D* t = kelResolveOperand(target);
  try {
    reinterpret_cast<int (*)(D*, void*)>(t->table->slot[kelSlotFromVariant])(t, &x);
  } catch (...) {
    VariantClear(&x);
    throw;
  }
  VariantClear(&x);
  return 1;
}
int first(D* v, D* target) {
  enumerator(v)->Reset();
  return next(v, target);
}

// ---- the late-bound call ---------------------------------------------------------------
using Slot2 = int (*)(D*, void*);
int callSlot(D* v, int slot, VARIANT* x) { return reinterpret_cast<Slot2>(v->table->slot[slot])(v, x); }

// The member's name travels with a failure; it may stand in the running module's constants,
// so the failure carries a copy that outlives the module.
const char* lasting(const char* name) {
  static thread_local char text[256];
  const std::size_t n = std::min(std::strlen(name), sizeof text - 1);
  std::memmove(text, name, n);
  text[n] = 0;
  return text;
}
[[noreturn]] void raiseMember(int id, const char* name, int number = 0) {
  kelScriptError e{kCategory, id};
  e.text = lasting(name);
  e.number = number;
  kelRaise(e);
}
[[noreturn]] void outOfMemory() {
  kelScriptError e{129, 33025};
  kelRaise(e);
}
[[noreturn]] void raiseGeneral(HRESULT hr, int kind, const char* name) {
  if (hr == E_NOTIMPL) raiseNamed(38931);
  if (hr == E_OUTOFMEMORY) outOfMemory();
  raiseMember(kind == DISPATCH_METHOD ? 38937 : 38938, name);
}

// A VARIANT of these types owns nothing: letting it go needs no clearing.
bool holdsNothing(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
  }
}

// The argument VARIANTs of one call and what each of them holds.
struct Arguments {
  kelOleCall& call;
  VARIANT* v = nullptr;
  int built = 0;  // positions n-built .. n-1 are built
  explicit Arguments(kelOleCall& c) : call(c) {}
  ~Arguments() { release(); }
  void build(std::uint32_t mask) {
    const int n = call.argCount;
    if (n > 0) {
      v = static_cast<VARIANT*>(std::calloc(std::size_t(n), sizeof(VARIANT)));
      if (!v) outOfMemory();
    }
    std::uint32_t bit = 1;
    for (int p = n - 1; p >= 0; --p, bit <<= 1) {
      D* a = call.args[p];
      VARIANT& x = v[p];
      VariantInit(&x);
      const bool byRef = (mask & bit) && !(a->flags & kelFlagReadOnly);
      if (byRef && !kelIsFixedClass(a))
        kelOleVariantHolder(a, &x);
      else if (!kelIsAssigned(a))
        x.vt = VT_EMPTY;
      else if (kelIsBlank(a) && a->classId != kelClassString)
        x.vt = VT_NULL;
      else
        callSlot(a, byRef ? kelSlotToVariantRef : kelSlotToVariant, &x);
      ++built;
    }
  }
  void release() {
    if (v) releaseBuilt();  // else nothing was built, or it is let go already
  }
  void releaseBuilt() {
    const int n = call.argCount;
    for (int p = n - built; p < n; ++p) {
      VARIANT& x = v[p];
      if (!(x.vt & VT_BYREF)) {
        VariantClear(&x);
      } else if (x.vt == (VT_BYREF | VT_VARIANT)) {
        if (x.pvarVal) VariantClear(x.pvarVal);
        std::free(x.pvarVal);
        VariantInit(&x);
      } else {
        callSlot(call.args[p], kelSlotReleaseVariant, &x);
      }
    }
    built = 0;
    std::free(v);
    v = nullptr;
  }
  // The server's answers into the by-reference arguments.
  void writeBack() {
    for (int p = call.argCount - 1; p >= 0; --p) {
      VARIANT& x = v[p];
      if (!(x.vt & VT_BYREF)) continue;
      D* a = call.args[p];
      const unsigned base = x.vt & VT_TYPEMASK;
      if (base == VT_VARIANT || base == VT_EMPTY || base == VT_NULL)
        callSlot(a, kelSlotFromVariant, &x);
      else
        callSlot(a, kelSlotStoreFromVariant, &x);
    }
  }
};

// The by-reference parameters of a method as the object's type information describes them,
// as a mask in the order Arguments::build reads it (bit 0 the last argument). 0 when the
// object describes no such method or none of its parameters is a reference.
std::uint32_t learnByReference(IDispatch* d, const char* name, int argCount) {
  ITypeComp* comp = nullptr;
  {
    ITypeInfo* info = nullptr;
    if (FAILED(d->GetTypeInfo(0, 0x0800, &info)) || !info) return 0;
    if (FAILED(info->GetTypeComp(&comp))) comp = nullptr;
    info->Release();
  }
  if (!comp) return 0;
  const int need = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  std::u16string wide(need > 0 ? std::size_t(need) : 1u, u'\0');
  if (need <= 0 || MultiByteToWideChar(CP_ACP, 0, name, -1, reinterpret_cast<LPWSTR>(wide.data()), need) <= 0)
    wide[0] = 0;
  auto* text = reinterpret_cast<LPOLESTR>(wide.data());
  ITypeInfo* bound = nullptr;
  DESCKIND kind = DESCKIND_NONE;
  BINDPTR ptr{};
  std::uint32_t mask = 0;
  if (SUCCEEDED(comp->Bind(text, LHashValOfNameSys(SYS_WIN32, LOCALE_SYSTEM_DEFAULT, text), INVOKE_FUNC, &bound,
                           &kind, &ptr)) &&
      bound) {
    if (kind == DESCKIND_FUNCDESC && ptr.lpfuncdesc) {
      const FUNCDESC* fd = ptr.lpfuncdesc;
      for (int p = 0; p < fd->cParams && p < argCount && argCount - 1 - p < 32; ++p) {
        const ELEMDESC& e = fd->lprgelemdescParam[p];
        int flags = 0;
        if ((e.paramdesc.wParamFlags & PARAMFLAG_FOUT) ||
            (classOfTypeDesc(bound, e.tdesc, flags, nullptr) && flags == kByReference))
          mask |= 1u << (argCount - 1 - p);
      }
      bound->ReleaseFuncDesc(ptr.lpfuncdesc);
    } else if (kind == DESCKIND_VARDESC && ptr.lpvardesc) {
      bound->ReleaseVarDesc(ptr.lpvardesc);
    }
    bound->Release();
  }
  comp->Release();
  return mask;
}

void fromVariant(D* target, VARIANT& result, int kind, const char* name);

// Whether an answer of this type goes into a variable of this class as its own FromVariant
// slot takes it, with the value a scratch AnyType would hand on: the plain scalars only.
bool answersInPlace(VARTYPE vt, unsigned cls) {
  switch (vt) {
    case VT_I2: return cls == kelClassSmallInt;
    case VT_I4: return cls == kelClassLongInt;
    case VT_R8: return cls == kelClassNumber;
    case VT_BSTR: return cls == kelClassString;
    case VT_BOOL: return cls == kelClassLogical;
    default: return false;
  }
}

// Whether a plain scalar answer is stored straight into a variable of a fixed class that is
// its own: the FromVariant slot would check the same and convert nothing.
inline bool answersScalarInPlace(VARTYPE vt, const D* target) {
  return vt != VT_BSTR && answersInPlace(vt, target->classId) && kelIsFixedClass(target);
}

// The bit of a compiled property id that makes the result cell an assignment's variable (of a
// scalar class), which takes the answer as the assignment from an AnyType would.
constexpr std::uint32_t kReadIntoTarget = 0x80000000u;

IDispatch* (*gControlDispatch)(kelDatum*) = nullptr;

void invoke(kelOleCall& c, bool intoTarget = false) {
  // An OLE control's own member (the UIObject value itself, not its Value): called through a
  // value bound to the control's automation object for this call.
  if (c.object && c.object->classId == kelClassUIObject && gControlDispatch) {
    if (IDispatch* d = gControlDispatch(c.object)) {
      alignas(8) unsigned char storage[sizeof(kelOleAuto)] = {};
      D* control = reinterpret_cast<D*>(storage);
      kelInitOleAuto(control);
      struct Release {
        D* v;
        ~Release() { kelDestroy(v); }
      } release{control};
      kelOleAutoAttach(control, d);
      kelOleCall through = c;
      through.object = control;
      invoke(through, intoTarget);
      c.mask = through.mask;
      return;
    }
  }
  D* object = kelResolveOperand(c.object);
  if (object->classId != kelClassOleAuto) {
    kelScriptError e{129, 33026};
    kelRaise(e);
  }
  if (!kelIsAssigned(object)) {
    kelScriptError e{kelMsgClass, 34832};
    kelRaise(e);
  }
  auto* d = static_cast<IDispatch*>(held(object, kDispatch));
  if (!d) raiseNamed(38933);
  const char* name = c.name ? c.name : "";
  const int kind = c.kind;

  const std::uint32_t handle = handleAt(object, kDispatch);
  const std::uint32_t epoch = gDispatchEpoch.load(std::memory_order_relaxed);
  MemberId& known = memberSlot(handle, name);
  DISPID member = DISPID_UNKNOWN;
  HRESULT hr = S_OK;
  if (known.holds(handle, epoch, name)) {
    member = known.id;
  } else {
    const std::size_t length = std::strlen(name);
    std::u16string wide(length + 1, u'\0');
    const int w = MultiByteToWideChar(CP_ACP, 0, name, int(length) + 1, reinterpret_cast<LPWSTR>(wide.data()),
                                      int(length) + 1);
    if (w <= 0) wide[0] = 0;
    LPOLESTR names[1] = {reinterpret_cast<LPOLESTR>(wide.data())};
    hr = d->GetIDsOfNames(IID_NULL, names, 1, 0x0800, &member);
    if (SUCCEEDED(hr)) known.keep(handle, epoch, member, name, length);
  }
  if (FAILED(hr)) {
    if (hr == RPC_E_FAULT || hr == HRESULT(0x800706BA)) raiseNamed(38912);
    if (hr == E_OUTOFMEMORY) outOfMemory();
    if (hr == DISP_E_UNKNOWNNAME) raiseMember(kind == DISPATCH_METHOD ? 38916 : 38917, name);
    raiseGeneral(hr, kind, name);
  }

  Arguments args(c);
  args.build(c.mask);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{args.v, kind == DISPATCH_PROPERTYPUT ? &named : nullptr, UINT(c.argCount),
                    kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception;
  std::memset(&exception, 0, sizeof exception);
  UINT argumentError = 0;
  try {
    hr = d->Invoke(member, IID_NULL, 0x0800, WORD(kind), &params, c.result ? &result : nullptr, &exception,
                   &argumentError);
  } catch (...) {
    // A server that faulted inside a call is not called again: the value lets it go.
    setToNull(object);
    kelClearErrorStack();
    raiseNamed(38923);
  }
  struct Result {
    VARIANT& v;
    ~Result() {
      if (!holdsNothing(v.vt)) VariantClear(&v);
    }
  } keep{result};
  if (FAILED(hr)) {
    args.release();
    if (hr == DISP_E_EXCEPTION) {
      // The server's own description is the message of the failure.
      static thread_local char text[512];
      text[0] = 0;
      if (exception.bstrDescription)
        WideCharToMultiByte(CP_ACP, 0, exception.bstrDescription, -1, text, int(sizeof text), nullptr, nullptr);
      text[sizeof text - 1] = 0;
      SysFreeString(exception.bstrSource);
      SysFreeString(exception.bstrDescription);
      SysFreeString(exception.bstrHelpFile);
      raiseNamed(38923, text[0] ? text : nullptr);
    }
    if (hr == DISP_E_TYPEMISMATCH && kind == DISPATCH_METHOD && c.argCount > 0 && c.mayLearn &&
        (c.mask & 0x7FFFFFFFu) == 0) {
      if (const std::uint32_t learned = learnByReference(d, name, c.argCount)) {
        c.mask |= learned;
        invoke(c, intoTarget);
        return;
      }
    }
    const int index = int(argumentError) + 1;
    if (hr == RPC_E_SERVERFAULT) raiseNamed(38923);
    if (hr == DISP_E_BADINDEX) raiseMember(38922, name);
    if (hr == DISP_E_BADPARAMCOUNT) raiseNamed(38913);
    if (hr == DISP_E_TYPEMISMATCH) {
      if (kind == DISPATCH_METHOD) raiseMember(38914, name, index);
      raiseMember(38915, name);
    }
    if (hr == DISP_E_OVERFLOW) {
      if (kind == DISPATCH_METHOD) raiseMember(38919, name, index);
      raiseMember(38921, name);
    }
    raiseGeneral(hr, kind, name);
  }
  args.writeBack();
  args.release();
  if (!c.result) return;
  if (result.vt == VT_VOID) {
    if (c.noResultNeeded) return;
    raiseMember(38918, name);
  }
  D* target = kelResolveOperand(c.result);
  if (intoTarget && answersScalarInPlace(result.vt, target)) {
    // What the FromVariant slot ends in for a variable of the answer's own class.
    reinterpret_cast<int (*)(D*, void*)>(target->table->slot[kelSlotStoreFromVariant])(target, &result);
    return;
  }
  if (intoTarget && !answersInPlace(result.vt, target->classId)) {
    // The answer of another class goes through a scratch AnyType into the variable, with the
    // assignment's conversion and its errors.
    kelAnyType any;
    D* scratch = &any;
    kelInitAnyType(scratch);
    struct Scratch {
      D* v;
      ~Scratch() { kelDestroy(v); }
    } hold{scratch};
    fromVariant(scratch, result, kind, name);
    kelConvertInto(scratch, target);
    return;
  }
  fromVariant(target, result, kind, name);
}

// A property read's answer into the result cell, as that cell's class takes a VARIANT.
void fromVariant(D* target, VARIANT& result, int kind, const char* name) {
  const VARTYPE answered = result.vt;  // the slot may change the VARIANT's type in place
  const HRESULT hr = HRESULT(callSlot(target, kelSlotFromVariant, &result));
  if (FAILED(hr)) {
    if (hr == DISP_E_OVERFLOW) raiseMember(kind == DISPATCH_METHOD ? 38920 : 38921, name);
    if (hr == E_OUTOFMEMORY) outOfMemory();
    // A result that the receiver's class cannot take is a conversion error naming both classes.
    kelMarkFailed(target);
    kelScriptError e{kelMsgClass, 34837};
    e.classA = kelOleClassOfVarType(answered);
    e.classB = target->classId;
    kelRaise(e);
  }
}

// ---- property access --------------------------------------------------------------------
// The member a compiled property access names: a late-bound id carries the number of the
// program's string constant that holds the name as written (whole: names are not cut).
const char* propertyName(std::int32_t id) {
  const std::uint32_t u = std::uint32_t(id);
  if (((u >> 26) & 0x1F) != 1 || ((u >> 21) & 0x1F) != 1) return "";
  return kelStringConstText(u & 0x1FFFFF);
}
int putProperty(D* v, std::int32_t id, D* value) {
  kelDatum* args[] = {value};
  kelOleCall c;
  c.object = v;
  c.kind = DISPATCH_PROPERTYPUT;
  c.name = propertyName(id);
  c.argCount = 1;
  c.args = args;
  invoke(c);
  return 1;
}
int getProperty(D* v, std::int32_t id, D* result) {
  kelOleCall c;
  c.object = v;
  c.kind = DISPATCH_PROPERTYGET;
  c.name = propertyName(id);
  c.result = result;
  // Compiled code may hand an assignment's variable itself as the result cell.
  invoke(c, (std::uint32_t(id) & kReadIntoTarget) != 0);
  return 1;
}

// The check of what a method needs: 1 a server, 2 a type library, 4 type information.
void require(D* v, int flags) {
  if (!kelIsAssigned(v)) {
    kelScriptError e{kelMsgClass, 34832};
    kelRaise(e);
  }
  if ((flags & 1) && !held(v, kDispatch)) raiseNamed(38933);
  if ((flags & 2) && !held(v, kTypeLib)) raiseNamed(38929);
  if ((flags & 4) && !held(v, kTypeInfo)) raiseNamed(38932);
}
D* dynArgument(D* a) {
  D* d = kelResolveOperand(a);
  if (d->classId != kelClassDynArray) kelValueInternalError(34818, __FILE__, __LINE__);
  return d;
}
// Binds the value to type information only: its library and one of its types.
void bindTypes(D* v, ITypeLib* lib, ITypeInfo* info) {
  clear(v);
  hold(v, kTypeLib, lib);
  hold(v, kTypeInfo, info);
  kelSetPlainAssigned(v);
}

// ---- control events -----------------------------------------------------------------------
bool eventEntry(ITypeInfo* ti, const FUNCDESC* fd, std::string& entry) {
  entry.clear();
  std::vector<std::string> names;
  if (!namesOf(ti, fd, names) || names[0].empty() || fd->cParams < 0) return false;
  entry = names[0];
  entry += char(fd->cParams + 1);
  for (int i = 0; i < fd->cParams; ++i) {
    const ELEMDESC& e = fd->lprgelemdescParam[i];
    int flags = 0;
    const unsigned c = classOfTypeDesc(ti, e.tdesc, flags, nullptr);
    if (!c) return false;
    const bool reference = (e.paramdesc.wParamFlags & PARAMFLAG_FOUT) || flags == kByReference;
    entry += char(reference ? 1 : 3);
    entry += char(c);
  }
  const VARTYPE r = fd->elemdescFunc.tdesc.vt;
  if (r != VT_VOID && r != VT_EMPTY) {
    int flags = 0;
    const unsigned c = classOfTypeDesc(ti, fd->elemdescFunc.tdesc, flags, nullptr);
    if (!c) return false;
    entry += char(c);
  }
  return true;  // the terminating 0 is the string's own
}
int eventEntryCount(const char* entry) {
  const auto* p = reinterpret_cast<const unsigned char*>(entry);
  while (*p > 32) ++p;
  return int(*p) - 1;
}

// The values of one delivery: count arguments and the result, each an untyped value.
struct EventValues {
  std::vector<std::array<unsigned char, 72>> storage;
  int built = 0;
  bool resultBuilt = false;
  explicit EventValues(int count) : storage(std::size_t(count) + 1) {
    for (auto& s : storage) s.fill(0);
  }
  D* at(int i) { return reinterpret_cast<D*>(storage[std::size_t(i)].data()); }
  D* result() { return at(int(storage.size()) - 1); }
  ~EventValues() {
    for (int i = 0; i < built; ++i) kelDestroy(at(i));
    if (resultBuilt) kelDestroy(result());
  }
};

long deliverEvent(kelOleEvent& ev) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  DISPPARAMS* p = ev.params ? ev.params : &none;
  const int count = eventEntryCount(ev.entry);
  if (count < 0 || UINT(count) != p->cArgs) return DISP_E_BADPARAMCOUNT;
  ev.failure = kelScriptError{0, 0};
  HRESULT outcome = S_OK;
  EventValues values(count);
  try {
    kelInitAnyType(values.result());
    values.resultBuilt = true;
    for (int i = 0; i < count; ++i) {
      D* v = values.at(i);
      kelInitAnyType(v);
      ++values.built;
      VARIANT& x = p->rgvarg[i];
      outcome = HRESULT(callSlot(v, kelSlotFromVariant, &x));
      // The handler cannot change the class of an argument whose type the event fixes.
      if ((x.vt & VT_TYPEMASK) != VT_VARIANT) kelSetFixedClass(v);
    }
    std::vector<D*> args(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args[std::size_t(i)] = values.at(count - 1 - i);
    if (ev.run) ev.run(ev.context, args.data(), count, values.result());
    if (ev.result) {
      VariantInit(ev.result);
      D* r = values.result();
      if (!kelIsAssigned(r))
        ev.result->vt = VT_EMPTY;
      else if (kelIsBlank(r))
        ev.result->vt = VT_NULL;
      else
        callSlot(r, kelSlotToVariant, ev.result);
    }
    for (int i = 0; i < count; ++i) {
      VARIANT& x = p->rgvarg[i];
      if (!(x.vt & VT_BYREF)) continue;
      D* v = values.at(i);
      if ((x.vt & VT_TYPEMASK) == VT_VARIANT) {
        if (!x.pvarVal) continue;
        VariantClear(x.pvarVal);
        if (kelIsAssigned(v) && !kelIsBlank(v)) callSlot(v, kelSlotToVariant, x.pvarVal);
      } else {
        callSlot(v, kelSlotUpdateVariantRef, &x);
      }
    }
  } catch (const kelScriptError& e) {
    if (ev.argumentError) *ev.argumentError = unsigned(values.built);
    ev.failure = e;
    if (SUCCEEDED(outcome)) {
      if (e.messageId == 33025) outcome = E_OUTOFMEMORY;
      if (e.messageId == 34834) outcome = DISP_E_OVERFLOW;
      if (e.messageId == 38925) outcome = DISP_E_TYPEMISMATCH;
    }
  }
  return outcome;
}

// ---- procedures ---------------------------------------------------------------------------
// The value of a procedure's OleAuto argument, which must be an OleAuto.
D* oleAutoArgument(D* a) {
  D* v = kelResolveOperand(a);
  if (v->classId != kelClassOleAuto) {
    if (kelIsFixedClass(v)) kelValueInternalError(34832, __FILE__, __LINE__);
    kelRetype(v, kelClassOleAuto);
  }
  return v;
}
int storeLogical(D* result, bool answer) {
  if (result) {
    if (!kelIsFixedClass(result) || result->classId != kelClassLogical) kelRetype(result, kelClassLogical);
    kelAssignLong(result, answer ? 1 : 0);
  }
  return 1;
}

// open(serverName): the program id's object, created by its in-process server.
int open(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* v = oleAutoArgument(a[0]);
  // The name as the user wrote it travels with a failure, so it outlives the call.
  static thread_local char name[260];
  name[0] = 0;
  kelArgToString(a[1], name, sizeof name);
  WCHAR wide[260];
  const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 260);
  if (n <= 0) wide[0] = 0;
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(wide, &clsid);
  IUnknown* object = nullptr;
  IDispatch* dispatch = nullptr;
  if (SUCCEEDED(hr)) {
    for (DWORD context : {DWORD(CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER),
                          DWORD(CLSCTX_LOCAL_SERVER)}) {
      void* p = nullptr;
      hr = CoCreateInstance(clsid, nullptr, context, IID_IUnknown, &p);
      if (FAILED(hr)) continue;
      object = static_cast<IUnknown*>(p);
      hr = object->QueryInterface(IID_IDispatch, &p);
      if (SUCCEEDED(hr)) {
        dispatch = static_cast<IDispatch*>(p);
        break;
      }
      object->Release();
      object = nullptr;
    }
  }
  if (FAILED(hr)) {
    if (hr == E_NOINTERFACE) raiseNamed(38927, name);
    if (hr == CO_E_CLASSSTRING) raiseNamed(38926, name);
    raiseNamed(38936, name);
  }
  attach(v, object, dispatch);
  return storeLogical(result, true);
}
int close(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  clear(oleAutoArgument(a[0]));
  return storeLogical(result, true);
}

// version(): "major.minor" of the type library, else of the type information.
int version(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* v = oleAutoArgument(a[0]);
  require(v, 4);
  char text[16] = "1.0";
  if (auto* lib = static_cast<ITypeLib*>(held(v, kTypeLib))) {
    TLIBATTR* attr = nullptr;
    const HRESULT hr = lib->GetLibAttr(&attr);
    if (FAILED(hr) || !attr) raiseNamed(hr == E_NOTIMPL ? 38929 : 38928);
    std::snprintf(text, sizeof text, "%hu.%hu", attr->wMajorVerNum, attr->wMinorVerNum);
    lib->ReleaseTLibAttr(attr);
  } else {
    // Attributes that cannot be read leave 1.0.
    Attr attr(static_cast<ITypeInfo*>(held(v, kTypeInfo)));
    if (attr.a) std::snprintf(text, sizeof text, "%hu.%hu", attr.a->wMajorVerNum, attr.a->wMinorVerNum);
  }
  if (result) {
    if (!kelIsFixedClass(result) || result->classId != kelClassString) kelRetype(result, kelClassString);
    kelStringAssignText(result, text, std::strlen(text));
  }
  return 1;
}

// The default value of a key, bounded; false when the key or its value is missing.
bool keyText(HKEY under, const char* sub, char* out, LONG size) {
  out[0] = 0;
  LONG n = size;
  if (RegQueryValueA(under, sub, out, &n) != ERROR_SUCCESS || n <= 0) return false;
  out[size - 1] = 0;
  return true;
}

// openTypeInfo(serverName): the server's registered type library and its first dispatch
// interface, without starting the server. Failures are warnings and answer False.
int openTypeInfo(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* v = oleAutoArgument(a[0]);
  static thread_local char buffer[260];
  buffer[0] = 0;
  kelArgToString(a[1], buffer, sizeof buffer);
  const LCID locale = GetUserDefaultLCID();
  int code = 0;
  WCHAR wide[260];
  if (MultiByteToWideChar(CP_ACP, 0, buffer, -1, wide, 260) <= 0) wide[0] = 0;
  CLSID clsid{};
  HKEY classes = nullptr, key = nullptr;
  if (SUCCEEDED(CLSIDFromProgID(wide, &clsid))) {
    WCHAR id[39];
    StringFromGUID2(clsid, id, 39);
    for (int i = 0; i < 39; ++i) buffer[i] = char(id[i]);
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) == ERROR_SUCCESS &&
        RegOpenKeyExA(classes, buffer, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      char library[260];
      if (!keyText(key, "TypeLib", library, sizeof library)) {
        code = 38934;
      } else {
        std::memcpy(buffer, library, sizeof library);
        unsigned major = 1, minor = 0;
        char versionText[260];
        if (keyText(key, "Version", versionText, sizeof versionText)) {
          unsigned ma = 0, mi = 0;
          if (std::sscanf(versionText, "%u.%u", &ma, &mi) == 2 && ma <= 0xFFFF && mi <= 0xFFFF) major = ma, minor = mi;
        }
        WCHAR libraryWide[260];
        if (MultiByteToWideChar(CP_ACP, 0, library, -1, libraryWide, 260) <= 0) libraryWide[0] = 0;
        GUID libraryId{};
        ITypeLib* lib = nullptr;
        if (SUCCEEDED(CLSIDFromString(libraryWide, &libraryId)) &&
            SUCCEEDED(LoadRegTypeLib(libraryId, WORD(major), WORD(minor), locale, &lib)) && lib) {
          const UINT n = lib->GetTypeInfoCount();
          ITypeInfo* info = nullptr;
          for (UINT i = 0; i < n && !info; ++i) {
            TYPEKIND k = TKIND_MODULE;
            if (SUCCEEDED(lib->GetTypeInfoType(i, &k)) && k == TKIND_DISPATCH && FAILED(lib->GetTypeInfo(i, &info)))
              info = nullptr;
          }
          if (info) {
            RegCloseKey(key);
            RegCloseKey(classes);
            bindTypes(v, lib, info);
            return storeLogical(result, true);
          }
          lib->Release();
          code = 38927;
        } else {
          code = 38935;
        }
      }
    }
  }
  if (key) RegCloseKey(key);
  if (classes) RegCloseKey(classes);
  if (!code) code = 38926;
  keldb::kelWarnCode(kCategory, code, buffer);
  return storeLogical(result, false);
}

// openObjectTypeInfo(library, typeName): one dispatch interface or coclass of another value's
// library, by name.
int openObjectTypeInfo(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* v = oleAutoArgument(a[0]);
  D* from = oleAutoArgument(a[1]);
  char wanted[260];
  wanted[0] = 0;
  kelArgToString(a[2], wanted, sizeof wanted);
  auto* lib = static_cast<ITypeLib*>(held(from, kTypeLib));
  if (!lib) return storeLogical(result, false);
  const UINT n = lib->GetTypeInfoCount();
  for (UINT i = 0; i < n; ++i) {
    TYPEKIND k = TKIND_MODULE;
    if (FAILED(lib->GetTypeInfoType(i, &k)) || (k != TKIND_DISPATCH && k != TKIND_COCLASS)) continue;
    BSTR name = nullptr;
    if (FAILED(lib->GetDocumentation(INT(i), &name, nullptr, nullptr, nullptr))) continue;
    if (strcasecmp(takeText(name).c_str(), wanted) != 0) continue;
    Ref<ITypeInfo> info;
    if (FAILED(lib->GetTypeInfo(i, info.out())) || !info.p) continue;
    ITypeInfo* found = k == TKIND_DISPATCH ? info.take() : implemented(info.p, 0);
    if (!found) continue;
    lib->AddRef();
    bindTypes(v, lib, found);
    return storeLogical(result, true);
  }
  return storeLogical(result, false);
}

int enumMembers(bool properties, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* v = oleAutoArgument(a[0]);
  require(v, 4);
  D* dyn = dynArgument(a[1]);
  kelDynEmpty(dyn);
  collectMembers(properties, dyn, static_cast<ITypeInfo*>(held(v, kTypeInfo)));
  return storeLogical(result, true);
}
int enumMethods(int, kelDatum* const* a, kelDatum* result) { return enumMembers(false, a, result); }
int enumProperties(int, kelDatum* const* a, kelDatum* result) { return enumMembers(true, a, result); }
int enumEvents(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* v = oleAutoArgument(a[0]);
  require(v, 4);
  D* dyn = dynArgument(a[1]);
  kelDynEmpty(dyn);
  Ref<ITypeInfo> source(sourceInterface(v));
  if (!source.p) return storeLogical(result, false);
  collectMembers(false, dyn, source.p);
  return storeLogical(result, true);
}

// The enumerations (objects clear) or the dispatch interfaces (set) of the library, with its
// coclasses: each type's name with the class of its values.
int enumTypes(bool objects, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* v = oleAutoArgument(a[0]);
  require(v, 2);
  D* dyn = dynArgument(a[1]);
  kelDynEmpty(dyn);
  auto* lib = static_cast<ITypeLib*>(held(v, kTypeLib));
  const UINT n = lib->GetTypeInfoCount();
  for (UINT i = 0; i < n; ++i) {
    TYPEKIND k = TKIND_MODULE;
    if (FAILED(lib->GetTypeInfoType(i, &k))) k = TKIND_MODULE;
    if (k != TKIND_COCLASS && k != (objects ? TKIND_DISPATCH : TKIND_ENUM)) continue;
    Ref<ITypeInfo> info;
    if (FAILED(lib->GetTypeInfo(i, info.out())) || !info.p) break;
    Attr attr(info.p);
    if (!attr.a) continue;
    BSTR nameText = nullptr;
    if (FAILED(info.p->GetDocumentation(MEMBERID_NIL, &nameText, nullptr, nullptr, nullptr))) continue;
    const std::string name = takeText(nameText);
    if (hidden(name)) continue;
    std::string className = "OleAuto";
    if (!objects) {
      unsigned c = 0;
      VARDESC* vd = nullptr;
      if (SUCCEEDED(info.p->GetVarDesc(0, &vd)) && vd) {
        if (vd->varkind == VAR_CONST && vd->lpvarValue) c = kelOleClassOfVarType(vd->lpvarValue->vt);
        info.p->ReleaseVarDesc(vd);
      }
      const char* n2 = c ? kelGetClassNameOf(c) : nullptr;
      className = n2 ? n2 : "LongInt";
    }
    storeText(dyn, name, className);
  }
  return storeLogical(result, true);
}
int enumConstants(int, kelDatum* const* a, kelDatum* result) { return enumTypes(false, a, result); }
int enumObjects(int, kelDatum* const* a, kelDatum* result) { return enumTypes(true, a, result); }

// enumConstantValues(enumeration, values): every constant of the enumerations of that name.
int enumConstantValues(int, kelDatum* const* a, kelDatum* result) {
  kelClearErrorStack();
  D* v = oleAutoArgument(a[0]);
  require(v, 2);
  char wanted[260];
  wanted[0] = 0;
  kelArgToString(a[1], wanted, sizeof wanted);
  D* dyn = dynArgument(a[2]);
  kelDynEmpty(dyn);
  auto* lib = static_cast<ITypeLib*>(held(v, kTypeLib));
  const UINT n = lib->GetTypeInfoCount();
  for (UINT i = 0; i < n; ++i) {
    TYPEKIND k = TKIND_MODULE;
    if (FAILED(lib->GetTypeInfoType(i, &k)) || k != TKIND_ENUM) continue;
    Ref<ITypeInfo> info;
    if (FAILED(lib->GetTypeInfo(i, info.out())) || !info.p) continue;
    if (strcasecmp(typeName(info.p).c_str(), wanted) != 0) continue;
    Attr attr(info.p);
    if (!attr.a) continue;
    for (UINT c = 0; c < attr.a->cVars; ++c) {
      VARDESC* vd = nullptr;
      if (FAILED(info.p->GetVarDesc(c, &vd)) || !vd) continue;
      BSTR name = nullptr;
      UINT count = 0;
      if (vd->varkind == VAR_CONST && vd->lpvarValue &&
          SUCCEEDED(info.p->GetNames(vd->memid, &name, 1, &count)) && count == 1) {
        const std::string key = takeText(name);
        alignas(8) unsigned char storage[72] = {};
        D* value = reinterpret_cast<D*>(storage);
        kelInitAnyType(value);
        try {
          if (SUCCEEDED(HRESULT(callSlot(value, kelSlotFromVariant, vd->lpvarValue)))) kelDynSetItem(dyn, key.c_str(), value);
        } catch (const kelScriptError&) {
          kelClearErrorStack();
        }
        kelDestroy(value);
      }
      info.p->ReleaseVarDesc(vd);
    }
  }
  return storeLogical(result, true);
}

// invoke(object, methodName, arguments ...): the method called by its name as a text; a
// method without a result answers nothing and is no error.
int invokeByName(int n, kelDatum* const* a, kelDatum* result) {
  if (n < 2) raiseNamed(38913);
  static thread_local char name[256];
  name[0] = 0;
  kelArgToString(a[1], name, sizeof name);
  std::vector<kelDatum*> args;
  for (int i = n - 1; i >= 2; --i) args.push_back(a[i]);
  kelOleCall c;
  c.object = a[0];
  c.name = name;
  c.argCount = n - 2;
  c.args = args.data();
  c.result = result;
  c.noResultNeeded = true;
  invoke(c);
  return 1;
}

const kelRoutineBinding kBindings[] = {
    {kelClassOleAuto, 17, "invoke", &invokeByName},
    {kelClassOleAuto, 0, "open", &open},
    {kelClassOleAuto, 1, "close", &close},
    {kelClassOleAuto, 2, "version", &version},
    {kelClassOleAuto, 3, "openTypeInfo", &openTypeInfo},
    {kelClassOleAuto, 4, "openObjectTypeInfo", &openObjectTypeInfo},
    {kelClassOleAuto, 8, "enumMethods", &enumMethods},
    {kelClassOleAuto, 9, "enumEvents", &enumEvents},
    {kelClassOleAuto, 10, "enumProperties", &enumProperties},
    {kelClassOleAuto, 11, "enumConstants", &enumConstants},
    {kelClassOleAuto, 12, "enumConstantValues", &enumConstantValues},
    {kelClassOleAuto, 13, "enumObjects", &enumObjects},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace kroleauto

void kelOleAutoAttach(kelDatum* value, IDispatch* dispatch) { kroleauto::attach(value, nullptr, dispatch); }
void kelSetControlDispatch(IDispatch* (*controlDispatch)(kelDatum*)) { kroleauto::gControlDispatch = controlDispatch; }

void kelFillOleAutoSlots(kelSlotTable& t) {
  namespace k = kroleauto;
  t.slot[kelSlotDestructor] = kelAsSlot(&k::destructor);
  t.slot[kelSlotClear] = kelAsSlot(&k::clear);
  t.slot[kelSlotCopyImageTo] = kelAsSlot(&k::copyImageTo);
  t.slot[kelSlotSetToBlankValue] = kelAsSlot(&k::setToBlank);
  t.slot[kelSlotSetToNullValue] = kelAsSlot(&k::setToNull);
  t.slot[kelSlotAssign] = kelAsSlot(&k::assign);
  t.slot[kelSlotConvertInto] = kelAsSlot(&k::convertInto);
  t.slot[kelSlotPutPropertyAny] = kelAsSlot(&k::putProperty);
  t.slot[kelSlotGetPropertyAny] = kelAsSlot(&k::getProperty);
  t.slot[360] = kelAsSlot(&k::copyInto);
  t.slot[362] = kelAsSlot(&k::first);
  t.slot[363] = kelAsSlot(&k::next);
  t.slot[kelSlotToVariant] = kelAsSlot(&k::toVariant);
  t.slot[kelSlotToVariantRef] = kelAsSlot(&k::toVariantRef);
  t.slot[kelSlotUpdateVariantRef] = kelAsSlot(&k::storeIntoRef);
  t.slot[kelSlotStoreFromVariant] = kelAsSlot(&k::rawStore);
  t.slot[kelSlotReleaseVariant] = kelAsSlot(&k::releaseRef);
}

void kelOleInvoke(kelOleCall& call) { kroleauto::invoke(call); }

bool kelOleEventEntry(ITypeInfo* info, const FUNCDESC* function, std::string& entry) {
  return info && function && kroleauto::eventEntry(info, function, entry);
}
int kelOleEventEntryCount(const char* entry) { return entry ? kroleauto::eventEntryCount(entry) : -1; }
long kelOleDeliverEvent(kelOleEvent& event) { return kroleauto::deliverEvent(event); }

IDispatch* kelOleAutoDispatch(kelDatum* v) {
  return v && v->classId == kelClassOleAuto ? static_cast<IDispatch*>(kroleauto::held(v, kroleauto::kDispatch))
                                            : nullptr;
}
