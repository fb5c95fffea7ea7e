// What the files of OleAuto values share: the interfaces a value holds and the reading of
// type information (oletypeinfo.cpp).
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "kelrun/RTL/cells.h"
#include "win32/oleauto.h"

namespace kroleauto {
using D = kelDatum;

// The interfaces a value holds, in the order they are released.
enum Held { kEnumerator, kTypeLib, kTypeInfo, kDispatch, kObject, kHeldCount };
IUnknown* held(D* v, int which);
// Takes over one reference of the interface.
void hold(D* v, int which, IUnknown* p);

template <class I>
struct Ref {  // one reference, given back with the scope
  I* p = nullptr;
  Ref() = default;
  explicit Ref(I* i) : p(i) {}
  ~Ref() {
    if (p) p->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  I** out() { return &p; }
  I* take() { return std::exchange(p, nullptr); }
};
struct Attr {
  ITypeInfo* info;
  TYPEATTR* a = nullptr;
  explicit Attr(ITypeInfo* i) : info(i) {
    if (FAILED(info->GetTypeAttr(&a))) a = nullptr;
  }
  ~Attr() {
    if (a) info->ReleaseTypeAttr(a);
  }
  Attr(const Attr&) = delete;
  Attr& operator=(const Attr&) = delete;
};
// The flag classOfTypeDesc gives a pointer to the class's own type.
constexpr int kByReference = 2;

// Takes over a BSTR: its text, the BSTR freed.
std::string takeText(BSTR b);
std::string typeName(ITypeInfo* t);
// The class a type description stands for (0: not supported); flags gets kByReference for a
// pointer to the class's own type, the name the name of a type of the library.
unsigned classOfTypeDesc(ITypeInfo* ti, const TYPEDESC& td, int& flags, std::string* name);
// A function's names: its own first, then its parameters' (empty for those without a name).
bool namesOf(ITypeInfo* ti, const FUNCDESC* fd, std::vector<std::string>& names);
void storeText(D* dyn, const std::string& key, const std::string& text);
bool hidden(const std::string& name);
// The implemented interface of a coclass at an index, or the first with all the flags wanted.
ITypeInfo* implemented(ITypeInfo* coclass, int wantFlags);
ITypeInfo* defaultInterface(IUnknown* object, ITypeLib* lib);
ITypeInfo* sourceInterface(D* v);
// The methods (properties clear) or the property accessors and dispatch variables (set) of a
// type, through the interfaces of a coclass.
void collectMembers(bool properties, D* dyn, ITypeInfo* ti);

}  // namespace kroleauto
