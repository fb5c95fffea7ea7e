// The type information of OleAuto values: names and types of members read from a type library
// or an object's own information, method prototypes and property entries as the value's
// dynamic arrays list them, and the interfaces a coclass implements.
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
#include "RTL/oleautoimpl.h"

namespace kroleauto {

// A wide text in the ANSI code page; the buffer is sized from the converter's own answer.
std::string ansiOf(const OLECHAR* w) {
  if (!w) return std::string();
  const int need = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return std::string();
  std::string text(std::size_t(need), '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, w, -1, text.data(), need, nullptr, nullptr);
  text.resize(n > 0 ? std::size_t(n - 1) : 0);
  return text;
}
// Takes over a BSTR: its text, the BSTR freed.
std::string takeText(BSTR b) {
  std::string t = ansiOf(b);
  SysFreeString(b);
  return t;
}
std::string typeName(ITypeInfo* t) {
  BSTR name = nullptr;
  if (FAILED(t->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr))) return std::string();
  return takeText(name);
}

// The class a type description stands for (0: not supported); flags gets kByReference for a
// pointer to the class's own type, the name the name of a type of the library.
unsigned classOfTypeDesc(ITypeInfo* ti, const TYPEDESC& td, int& flags, std::string* name) {
  flags = 0;
  if (td.vt < 32)
    if (const unsigned c = kelOleClassOfVarType(td.vt)) return c;
  if (td.vt == VT_PTR) {
    if (!td.lptdesc) return 0;
    const unsigned c = classOfTypeDesc(ti, *td.lptdesc, flags, name);
    if (c && kelOleVarTypeOfClass(c) == td.lptdesc->vt) {
      flags = kByReference;
      return c;
    }
    return 0;
  }
  if (td.vt != VT_USERDEFINED) return 0;
  Ref<ITypeInfo> ref;
  if (FAILED(ti->GetRefTypeInfo(td.hreftype, ref.out())) || !ref.p) return 0;
  Attr attr(ref.p);
  if (!attr.a) return 0;
  unsigned c = 0;
  switch (attr.a->typekind) {
    case TKIND_ENUM: {
      c = kelClassLongInt;
      VARDESC* v = nullptr;
      if (SUCCEEDED(ref.p->GetVarDesc(0, &v)) && v) {
        if (v->varkind == VAR_CONST && v->lpvarValue) c = kelOleClassOfVarType(v->lpvarValue->vt);
        ref.p->ReleaseVarDesc(v);
      }
      flags = 0;
      break;
    }
    case TKIND_INTERFACE:
    case TKIND_DISPATCH:
    case TKIND_COCLASS: c = kelClassOleAuto; break;
    case TKIND_ALIAS: c = classOfTypeDesc(ti, attr.a->tdescAlias, flags, nullptr); break;
    default: break;
  }
  if (c && name) *name = typeName(ref.p);
  return c;
}
// The class's built-in name, and " {type}" after it when the type has a name of its own.
void appendTypeName(std::string& text, unsigned c, const std::string& type) {
  if (!c) return;
  const char* n = kelGetClassNameOf(c);
  text += n ? n : "";
  if (!type.empty()) text += " {" + type + "}";
}
// A parameter's text ("var Name Class" at position >= 1) or a result's type (position 0).
bool appendParamText(std::string& text, ITypeInfo* ti, const ELEMDESC& e, const std::string* name, int position) {
  int flags = 0;
  std::string type;
  const unsigned c = classOfTypeDesc(ti, e.tdesc, flags, &type);
  if (!c) {
    text += "*** Unsupported Type ***";
    return false;
  }
  if (position) {
    if ((e.paramdesc.wParamFlags & PARAMFLAG_FOUT) || flags == kByReference) text += "var ";
    text += name && !name->empty() ? *name + " " : "p" + std::to_string(position) + " ";
  }
  appendTypeName(text, c, type);
  return true;
}
// A function's names: its own first, then its parameters' (empty for those without a name).
bool namesOf(ITypeInfo* ti, const FUNCDESC* fd, std::vector<std::string>& names) {
  std::vector<BSTR> got(std::size_t(fd->cParams) + 1, nullptr);
  UINT count = 0;
  if (FAILED(ti->GetNames(fd->memid, got.data(), UINT(got.size()), &count)) || count == 0) return false;
  names.assign(got.size(), std::string());
  for (UINT i = 0; i < count && i < got.size(); ++i) names[i] = takeText(got[i]);
  return true;
}

// The script prototype of a function: "Name(Count LongInt, [Title String]) Logical"; the key
// is the name, with a blank after it for a property put. False, with the text written up to
// there, when a type is not supported.
bool methodPrototype(ITypeInfo* ti, const FUNCDESC* fd, std::string& proto, std::string* key) {
  bool dual = false;
  {
    Attr attr(ti);
    if (!attr.a) return false;
    dual = attr.a->wTypeFlags & TYPEFLAG_FDUAL;
  }
  proto.clear();
  if (key) key->clear();
  std::vector<std::string> names;
  if (!namesOf(ti, fd, names)) return false;
  proto = names[0];
  if (key) *key = names[0] + (fd->invkind == INVOKE_PROPERTYPUT ? " " : "");
  proto += "(";
  const int n = fd->cParams;
  const int optionalFrom = fd->cParamsOpt == 0 ? -1 : fd->cParamsOpt > 0 ? n - fd->cParamsOpt : n - 1;
  bool ok = true, skip = false;
  int returned = -1;
  for (int i = 0; i < n && ok; ++i) {
    if (i > 0) {
      if (skip)
        skip = false;
      else
        proto += ", ";
    }
    if (i == optionalFrom) {
      if (fd->cParamsOpt > 0) {
        proto += "[";
      } else {
        proto += "...";
        break;
      }
    }
    const ELEMDESC& e = fd->lprgelemdescParam[i];
    if (e.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) {
      returned = i;
      skip = true;
      continue;
    }
    ok = appendParamText(proto, ti, e, &names[std::size_t(i) + 1], i + 1);
  }
  if (!ok) return false;
  if (fd->cParamsOpt > 0) proto += "]";
  const VARTYPE result = fd->elemdescFunc.tdesc.vt;
  if (result == VT_VOID || result == VT_EMPTY || (dual && n == 0 && result == VT_HRESULT)) {
    proto += ")";
    return true;
  }
  proto += ") ";
  if (dual && result == VT_HRESULT) {
    if (returned < 0) return false;
    return appendParamText(proto, ti, fd->lprgelemdescParam[returned], nullptr, 0);
  }
  return appendParamText(proto, ti, fd->elemdescFunc, nullptr, 0);
}

// A String value held for one store into a DynArray.
struct TextValue {
  alignas(8) unsigned char storage[72] = {};
  D* v() { return reinterpret_cast<D*>(storage); }
  explicit TextValue(const std::string& t) {
    kelInitString(v());
    kelStringAssignText(v(), t.data(), t.size());
  }
  ~TextValue() { kelDestroy(v()); }
};
void storeText(D* dyn, const std::string& key, const std::string& text) {
  TextValue t(text);
  kelDynSetItem(dyn, key.c_str(), t.v());
}
bool hidden(const std::string& name) { return !name.empty() && name[0] == '_'; }

// The coclass of the value: the object's own answer, else the library's first coclass.
ITypeInfo* classInfo(IUnknown* object, ITypeLib* lib) {
  if (object) {
    void* p = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo, &p)) && p) {
      Ref<IProvideClassInfo> provider(static_cast<IProvideClassInfo*>(p));
      ITypeInfo* info = nullptr;
      if (SUCCEEDED(provider.p->GetClassInfo(&info)) && info) return info;
    }
  }
  if (!lib) return nullptr;
  const UINT n = lib->GetTypeInfoCount();
  for (UINT i = 0; i < n; ++i) {
    TYPEKIND k = TKIND_MODULE;
    if (FAILED(lib->GetTypeInfoType(i, &k)) || k != TKIND_COCLASS) continue;
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(lib->GetTypeInfo(i, &info)) && info) return info;
  }
  return nullptr;
}
// The implemented interface of a coclass at an index, or the first with all the flags wanted.
ITypeInfo* implemented(ITypeInfo* coclass, int wantFlags) {
  Attr attr(coclass);
  if (!attr.a) return nullptr;
  for (UINT i = 0; i < attr.a->cImplTypes; ++i) {
    INT flags = 0;
    if (wantFlags && (FAILED(coclass->GetImplTypeFlags(i, &flags)) || (flags & wantFlags) != wantFlags)) continue;
    DWORD ref = 0;
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(coclass->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(coclass->GetRefTypeInfo(ref, &info)) && info)
      return info;
    if (!wantFlags) return nullptr;  // interface 0 only
  }
  return nullptr;
}
ITypeInfo* defaultInterface(IUnknown* object, ITypeLib* lib) {
  Ref<ITypeInfo> coclass(classInfo(object, lib));
  return coclass.p ? implemented(coclass.p, 0) : nullptr;
}
ITypeInfo* sourceInterface(D* v) {
  Ref<ITypeInfo> coclass(classInfo(held(v, kObject), static_cast<ITypeLib*>(held(v, kTypeLib))));
  return coclass.p ? implemented(coclass.p, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) : nullptr;
}

// A property accessor's entry: its type, the parameters after it in brackets; the put of a
// read-write property replaces the get's entry.
void propertyEntry(ITypeInfo* ti, const FUNCDESC* fd, D* dyn, bool dual) {
  std::vector<std::string> names;
  if (!namesOf(ti, fd, names)) return;
  std::string text;
  int firstListed = 0;
  const bool get = fd->invkind == INVOKE_PROPERTYGET;
  const VARTYPE result = fd->elemdescFunc.tdesc.vt;
  const ELEMDESC* typeOf = nullptr;
  if (!dual) {
    if (get) {
      typeOf = &fd->elemdescFunc;
    } else if (fd->cParams > 0) {
      typeOf = &fd->lprgelemdescParam[0];
      firstListed = 1;
    }
  } else if (get && result != VT_HRESULT) {
    typeOf = &fd->elemdescFunc;
  } else {
    for (int i = 0; i < fd->cParams && !typeOf; ++i)
      if (fd->lprgelemdescParam[i].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) typeOf = &fd->lprgelemdescParam[i];
  }
  // An accessor without a type to show (a dual put without a return-value parameter) shows none.
  if (typeOf && !appendParamText(text, ti, *typeOf, nullptr, 0)) return;
  if (firstListed < fd->cParams) {
    text += " [";
    for (int i = firstListed; i < fd->cParams; ++i) {
      if (i > firstListed) text += ", ";
      if (!appendParamText(text, ti, fd->lprgelemdescParam[i], &names[std::size_t(i) + 1], i - firstListed + 1))
        return;
    }
    text += "]";
  }
  if (!hidden(names[0])) storeText(dyn, names[0], text);
}

// The methods (properties clear) or the property accessors and dispatch variables (set) of a
// type, through the interfaces of a coclass.
void collectMembers(bool properties, D* dyn, ITypeInfo* ti) {
  bool dual = false;
  UINT functions = 0, variables = 0, impls = 0;
  TYPEKIND kind = TKIND_DISPATCH;
  {
    Attr attr(ti);
    if (!attr.a) return;
    kind = attr.a->typekind;
    dual = attr.a->wTypeFlags & TYPEFLAG_FDUAL;
    functions = attr.a->cFuncs;
    variables = attr.a->cVars;
    impls = attr.a->cImplTypes;
  }
  if (kind == TKIND_COCLASS) {
    for (UINT i = 0; i < impls; ++i) {
      DWORD ref = 0;
      Ref<ITypeInfo> info;
      if (SUCCEEDED(ti->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(ti->GetRefTypeInfo(ref, info.out())) && info.p)
        collectMembers(properties, dyn, info.p);
    }
    return;
  }
  for (UINT f = 0; f < functions; ++f) {
    FUNCDESC* fd = nullptr;
    if (FAILED(ti->GetFuncDesc(f, &fd)) || !fd) break;
    struct Hold {
      ITypeInfo* t;
      FUNCDESC* d;
      ~Hold() { t->ReleaseFuncDesc(d); }
    } keep{ti, fd};
    if (fd->wFuncFlags & FUNCFLAG_FRESTRICTED) continue;
    bool method = fd->invkind == INVOKE_FUNC;
    if (!method && !dual) {
      const VARTYPE r = fd->elemdescFunc.tdesc.vt;
      method = (r == VT_VOID || r == VT_EMPTY) ? fd->cParams != 1 : fd->cParams != 0;
    }
    try {
      if (method && !properties) {
        std::string proto, key;
        const bool made = methodPrototype(ti, fd, proto, &key);
        if (!hidden(key)) storeText(dyn, key, made ? proto : "*");
      } else if (!method && properties) {
        propertyEntry(ti, fd, dyn, dual);
      }
    } catch (const kelScriptError&) {
      kelClearErrorStack();  // that entry is left out; the walk goes on
    }
  }
  if (!properties) return;
  for (UINT i = 0; i < variables; ++i) {
    VARDESC* vd = nullptr;
    if (FAILED(ti->GetVarDesc(i, &vd)) || !vd) continue;
    if (vd->varkind == VAR_DISPATCH && !(vd->wVarFlags & VARFLAG_FHIDDEN)) {
      BSTR name = nullptr;
      UINT count = 0;
      std::string text;
      if (SUCCEEDED(ti->GetNames(vd->memid, &name, 1, &count)) && count == 1) {
        const std::string n = takeText(name);
        if (appendParamText(text, ti, vd->elemdescVar, nullptr, 0)) storeText(dyn, n, text);
      }
    }
    ti->ReleaseVarDesc(vd);
  }
}

}  // namespace kroleauto
