// OleAuto values: a handle on an automation object (its IUnknown and IDispatch), the
// collection enumerator it walks, and the type library and type information it was bound to.
// The image keeps 32-bit handles into a table of interfaces; each interface held counts one
// reference, given back when the value is cleared. Opening a server by its program id, closing
// it, copies that share the server, and the VARIANT forms of the value.
#include <windows.h>

#include <cstring>

#include "RTL/olevariant.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "win32/oleauto.h"

namespace kroleauto {
using D = kelDatum;

constexpr int kCategory = 152;
// The interfaces a value holds, in the order they are released.
enum Held { kEnumerator, kTypeLib, kTypeInfo, kDispatch, kObject, kHeldCount };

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

// Releases every interface and drops the assigned, blank and failed bits.
void clear(D* v) {
  for (int which = 0; which < kHeldCount; ++which) {
    const std::uint32_t h = handleAt(v, which);
    if (!h) continue;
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
      kelScriptError e{136, 34837};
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

// ---- procedures ---------------------------------------------------------------------------
// The value of a procedure's OleAuto argument, which must be an OleAuto.
D* oleAutoArgument(D* a) {
  D* v = kelResolveOperand(a);
  if (v->classId != kelClassOleAuto) {
    if (kelIsFixedClass(v)) kelTFError1(34832, __FILE__, __LINE__);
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

const kelRoutineBinding kBindings[] = {
    {kelClassOleAuto, 0, "open", &open},
    {kelClassOleAuto, 1, "close", &close},
};
[[gnu::constructor]] void bind() { kelAddRoutineBindings(kBindings, int(sizeof kBindings / sizeof kBindings[0])); }

}  // namespace kroleauto

void kelFillOleAutoSlots(kelSlotTable& t) {
  namespace k = kroleauto;
  t.slot[kelSlotDestructor] = kelAsSlot(&k::destructor);
  t.slot[kelSlotClear] = kelAsSlot(&k::clear);
  t.slot[kelSlotCopyImageTo] = kelAsSlot(&k::copyImageTo);
  t.slot[kelSlotSetToBlankValue] = kelAsSlot(&k::setToBlank);
  t.slot[kelSlotSetToNullValue] = kelAsSlot(&k::setToNull);
  t.slot[kelSlotAssign] = kelAsSlot(&k::assign);
  t.slot[kelSlotConvertInto] = kelAsSlot(&k::convertInto);
  t.slot[360] = kelAsSlot(&k::copyInto);
  t.slot[362] = kelAsSlot(&k::first);
  t.slot[363] = kelAsSlot(&k::next);
  t.slot[kelSlotToVariant] = kelAsSlot(&k::toVariant);
  t.slot[kelSlotToVariantRef] = kelAsSlot(&k::toVariantRef);
  t.slot[kelSlotUpdateVariantRef] = kelAsSlot(&k::storeIntoRef);
  t.slot[kelSlotStoreFromVariant] = kelAsSlot(&k::rawStore);
  t.slot[kelSlotReleaseVariant] = kelAsSlot(&k::releaseRef);
}

IDispatch* kelOleAutoDispatch(kelDatum* v) {
  return v && v->classId == kelClassOleAuto ? static_cast<IDispatch*>(kroleauto::held(v, kroleauto::kDispatch))
                                            : nullptr;
}
