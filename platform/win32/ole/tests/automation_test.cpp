// Class ids and program ids over the registry, and the creation of objects of the registered
// in-process servers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win32/oleauto.h"
#include "win32/oledrag.h"

namespace automation_test {

// Written out in registry form this is {1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}. The tests below
// share the id, so each one has to take back what it registers under it.
constexpr CLSID kClass = {0x1A2B3C4D, 0x5E6F, 0x7081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};

TEST(ClassIds, TextFormBothWaysAndItsRefusals) {
  WCHAR text[39];
  // The text is 38 characters with its braces, and the 39th place is for the terminating null. The
  // count returned includes that null, and a buffer of 38 gives 0 instead of a cut text.
  ASSERT_EQ(39, StringFromGUID2(kClass, text, 39));
  EXPECT_EQ(std::u16string(u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}"), std::u16string(text));
  EXPECT_EQ(0, StringFromGUID2(kClass, text, 38));
  CLSID back{};
  // Parsing takes lower-case hex digits too, although the text made above is in upper case.
  ASSERT_EQ(S_OK, CLSIDFromString(u"{1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809}", &back));
  EXPECT_TRUE(back == kClass);
  // In order: empty, no braces, one digit short, one digit too many, a plus where a hyphen
  // belongs, and a letter that is no hex digit.
  for (const char16_t* bad : {u"", u"1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809", u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F80}",
                              u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F8099}", u"{1A2B3C4D+5E6F-7081-92A3-B4C5D6E7F809}",
                              u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F8G9}"})
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(bad, &back)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
}

// Writes the unnamed value of a key under the classes root, creating the key when it is missing. A
// failed ASSERT here returns from this helper only, so the calling test still runs on.
void setDefault(const char* key, const char* value) {
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, value, DWORD(strlen(value))));
}

TEST(ClassIds, ProgramIdsOverTheClassesRoot) {
  // Three ways a program id can stand in the registry: with its own class id, with only a CurVer
  // naming another program id, and with a class id text that cannot be parsed.
  setDefault("Vandrel.TestThing\\CLSID", "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}");
  setDefault("Vandrel.Versioned\\CurVer", "Vandrel.TestThing");
  setDefault("Vandrel.Broken\\CLSID", "not a class id");
  CLSID id{};
  EXPECT_EQ(S_OK, CLSIDFromProgID(u"Vandrel.TestThing", &id));
  EXPECT_TRUE(id == kClass);
  // Cleared so that the next comparison cannot pass on the id left by the first lookup.
  id = CLSID{};
  EXPECT_EQ(S_OK, CLSIDFromProgID(u"vandrel.versioned", &id)) << "names are found in any case, through CurVer";
  EXPECT_TRUE(id == kClass);
  // A malformed class id, an unknown name and an empty name all end in the same error.
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"Vandrel.Broken", &id));
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"Vandrel.Nowhere", &id));
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"", &id));
  // 300 characters is more than a registry key name can hold (255), so the lookup has to fail
  // cleanly on length as well.
  std::u16string longName(300, u'x');
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(longName.c_str(), &id));
  for (const char* key : {"Vandrel.TestThing", "Vandrel.Versioned", "Vandrel.Broken"}) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CLASSES_ROOT, key, &k));
    // The subkey goes first because RegDeleteKey refuses a key that still has subkeys. "Vandrel."
    // takes indexes 0 to 7, so key[8] is the first letter after the dot: V for Versioned, which
    // has CurVer, and T or B for the two with CLSID.
    RegDeleteKeyA(k, key[8] == 'V' ? "CurVer" : "CLSID");
    RegCloseKey(k);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
  }
}

// A factory that makes counted objects and counts its own references.
struct Object : ComObject<IUnknown> {
  Object() : ComObject<IUnknown>(IID_IUnknown) {}
};
// Lives on the test's stack, so Release only counts down and deletes nothing. The count starts at
// 1 for the test's own hold, which makes any reference taken by the registration table visible as
// a difference.
struct Factory : IClassFactory {
  ULONG refs = 1;
  // Counts objects constructed, including those deleted again because the requested interface was
  // refused.
  int made = 0;
  // Refuses every interface, so creation can succeed only through the IClassFactory pointer that
  // was registered.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    // Checked before anything is counted or allocated, so a refused aggregation leaves the made
    // count unchanged.
    if (outer) return CLASS_E_NOAGGREGATION;
    ++made;
    auto* o = new Object;
    const HRESULT hr = o->QueryInterface(iid, out);
    // When the query fails no caller has received a pointer to the object, so it has to be deleted
    // here.
    if (FAILED(hr)) delete o;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TEST(InProcServers, OnlyRegisteredClassesAreCreated) {
  // A non-null start value, so that the null check below proves the failed call cleared the
  // pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
  EXPECT_EQ(nullptr, object);

  Factory factory;
  vrplat::ole::RegisterInProcServer(kClass, &factory);
  EXPECT_EQ(2u, factory.refs) << "the table holds the factory";
  // The context is a mask: asking for in-process or local is satisfied by the in-process entry
  // alone.
  ASSERT_EQ(S_OK, CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown, &object));
  ASSERT_NE(nullptr, object);
  static_cast<IUnknown*>(object)->Release();
  // The class is found and an object is made, but it lacks IDispatch; the factory's error comes
  // back unchanged.
  EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object));
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object))
      << "an in-process server is no local server";
  // Only its non-null address matters: it makes the factory refuse aggregation.
  Object outer;
  EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(kClass, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
  // The first creation and the one refused for IDispatch. The local-server request did not reach
  // the factory, and the aggregated one stopped before the count.
  EXPECT_EQ(2, factory.made);
  // Has to happen before the factory goes out of scope, since the table holds a pointer to a stack
  // object. The second call finds nothing to remove, and the count is back to the test's own 1.
  EXPECT_TRUE(vrplat::ole::RevokeInProcServer(kClass));
  EXPECT_FALSE(vrplat::ole::RevokeInProcServer(kClass));
  EXPECT_EQ(1u, factory.refs);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
}

// A type described in text: its members, property kinds, by-reference and optional parameters
// as a reader of type information sees them, and the malformed descriptions refused.
TEST(TypeInfo, FromTextDescription) {
  ITypeInfo* info = nullptr;
  // Each line gives member id, name, kind, result type and then parameters; a star marks
  // by-reference and brackets mark optional. The blank line and the CRLF ending are there to be
  // tolerated.
  ASSERT_EQ(S_OK, vrplat::ole::TypeInfoFromText("1 Count get I4\n"
                                                "\n"
                                                "5 Shout func VOID BSTR* [I4]\r\n"
                                                "2 Title put VOID BSTR\n",
                                                &info));
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
  EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
  EXPECT_EQ(3, attr->cFuncs);
  info->ReleaseTypeAttr(attr);

  FUNCDESC* f = nullptr;
  // Functions are indexed by their place in the text, not by member id: index 1 is Shout, whose id
  // is 5.
  ASSERT_EQ(S_OK, info->GetFuncDesc(1, &f));
  EXPECT_EQ(5, f->memid);
  EXPECT_EQ(INVOKE_FUNC, f->invkind);
  EXPECT_EQ(VT_VOID, f->elemdescFunc.tdesc.vt);
  // The total includes the optional parameter, so BSTR* and [I4] give 2 parameters of which 1 is
  // optional.
  ASSERT_EQ(2, f->cParams);
  EXPECT_EQ(1, f->cParamsOpt);
  // By-reference shows as a pointer whose target type is one step further, in lptdesc.
  EXPECT_EQ(VT_PTR, f->lprgelemdescParam[0].tdesc.vt);
  EXPECT_EQ(VT_BSTR, f->lprgelemdescParam[0].tdesc.lptdesc->vt);
  EXPECT_EQ(VT_I4, f->lprgelemdescParam[1].tdesc.vt);
  EXPECT_TRUE(f->lprgelemdescParam[1].paramdesc.wParamFlags & PARAMFLAG_FOPT);
  info->ReleaseFuncDesc(f);
  ASSERT_EQ(S_OK, info->GetFuncDesc(2, &f));
  EXPECT_EQ(INVOKE_PROPERTYPUT, f->invkind);
  info->ReleaseFuncDesc(f);
  // The three functions have indexes 0 to 2. f still holds the old released pointer here, so the
  // null check shows that the failing call resets it.
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, info->GetFuncDesc(3, &f));
  EXPECT_EQ(nullptr, f);

  BSTR name = nullptr;
  UINT count = 0;
  // Names are asked for by member id, unlike the descriptions above. There is room for one, the
  // member's own name.
  ASSERT_EQ(S_OK, info->GetNames(5, &name, 1, &count));
  EXPECT_EQ(std::u16string(u"Shout"), std::u16string(name, SysStringLen(name)));
  SysFreeString(name);
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, info->GetNames(99, &name, 1, &count));
  // The interface takes non-const strings, hence the cast; the lower-case spelling must still find
  // Shout.
  LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<LPCOLESTR>(u"shout"))};
  MEMBERID id = 0;
  EXPECT_EQ(S_OK, info->GetIDsOfNames(names, 1, &id));
  EXPECT_EQ(5, id);
  info->Release();

  // In order: an id that is no number, an unknown kind, an unknown type, a missing type, a
  // required parameter after an optional one, and an unknown type behind a star.
  for (const char* bad : {"x Count get I4", "1 Count fetch I4", "1 Count get LONG", "1 Count get",
                          "1 A func VOID [I4] I4", "1 A func VOID STRING*"}) {
    info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(E_INVALIDARG, vrplat::ole::TypeInfoFromText(bad, &info)) << bad;
    EXPECT_EQ(nullptr, info) << bad;
  }
}

// Takes the length stored with the BSTR rather than searching for a null, and turns a null BSTR
// into an empty string.
std::u16string textOf(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }
LPOLESTR wide(const char16_t* s) { return const_cast<LPOLESTR>(reinterpret_cast<LPCOLESTR>(s)); }

// A heading line opens a type and the member lines after it belong to that type. Paint refers to
// Shades before that enumeration appears, so references can be resolved only once the whole text
// has been read.
constexpr char kLibrary[] =
    "library Shop 2.3\n"
    "dispatch IBasket dual\n"
    "bindable defaultbind 1 Count get I4\n"
    "3 Add func BOOL Count:I4 [Title:BSTR]\n"
    "restricted 4 Secret func VOID\n"
    "5 Paint func VOID Shade:@Shades\n"
    "var bindable 9 Owner BSTR\n"
    "var hidden 10 Hidden I2\n"
    "dispatch IBasketEvents {0A1B2C3D-0001-0002-0304-05060708090A}\n"
    "1 Changed func VOID Text:BSTR*\n"
    "enum Shades\n"
    "Light 1\n"
    "Dark -2147483648\n"
    "coclass Basket\n"
    "implements IBasket default\n"
    "implements IBasketEvents default source\n";
// The description has no id for the library itself; this one is attached when the library is
// registered.
constexpr GUID kShopId = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

// A library of a text description: its types and their kinds, names and members, the links of
// a coclass and of a user-defined parameter, and the lifetime the types share with it.
TEST(TypeLib, FromTextDescription) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(S_OK, vrplat::ole::TypeLibFromText(kLibrary, &lib));
  ASSERT_EQ(4u, lib->GetTypeInfoCount());
  const TYPEKIND kinds[] = {TKIND_DISPATCH, TKIND_DISPATCH, TKIND_ENUM, TKIND_COCLASS};
  for (UINT i = 0; i < 4; ++i) {
    // Starts as a kind the library does not contain, so a call that succeeds without writing would
    // be noticed.
    TYPEKIND k = TKIND_MODULE;
    EXPECT_EQ(S_OK, lib->GetTypeInfoType(i, &k));
    EXPECT_EQ(kinds[i], k);
  }
  BSTR name = nullptr;
  // Index -1 asks about the library itself instead of one of its types.
  ASSERT_EQ(S_OK, lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr));
  EXPECT_EQ(u"Shop", textOf(name));
  SysFreeString(name);
  TLIBATTR* la = nullptr;
  ASSERT_EQ(S_OK, lib->GetLibAttr(&la));
  EXPECT_EQ(2, la->wMajorVerNum);
  EXPECT_EQ(3, la->wMinorVerNum);
  lib->ReleaseTLibAttr(la);

  // A type given an id is found by it and answers it.
  constexpr GUID kEvents = {0x0A1B2C3D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  ITypeInfo* events = nullptr;
  ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(kEvents, &events));
  TYPEATTR* ea = nullptr;
  ASSERT_EQ(S_OK, events->GetTypeAttr(&ea));
  EXPECT_TRUE(ea->guid == kEvents);
  events->ReleaseTypeAttr(ea);
  events->Release();
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, lib->GetTypeInfoOfGuid(GUID{}, &events)) << "types without an id";
  EXPECT_EQ(nullptr, events);

  ITypeInfo* basket = nullptr;
  ASSERT_EQ(S_OK, lib->GetTypeInfo(0, &basket));
  lib->Release();  // the type keeps its library
  TYPEATTR* a = nullptr;
  ASSERT_EQ(S_OK, basket->GetTypeAttr(&a));
  EXPECT_EQ(TYPEFLAG_FDUAL, a->wTypeFlags);
  // Functions and variables are counted apart: Count, Add, Secret and Paint against Owner and
  // Hidden.
  EXPECT_EQ(4, a->cFuncs);
  EXPECT_EQ(2, a->cVars);
  basket->ReleaseTypeAttr(a);
  BSTR names[4] = {};
  UINT count = 0;
  // The member's name comes first, then its parameters: Add, Count, Title. Three are filled
  // although there is room for four, so only count entries are freed.
  ASSERT_EQ(S_OK, basket->GetNames(3, names, 4, &count));
  ASSERT_EQ(3u, count);
  EXPECT_EQ(u"Add", textOf(names[0]));
  EXPECT_EQ(u"Title", textOf(names[2]));
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  FUNCDESC* f = nullptr;
  ASSERT_EQ(S_OK, basket->GetFuncDesc(0, &f));
  EXPECT_EQ(FUNCFLAG_FBINDABLE | FUNCFLAG_FDEFAULTBIND, f->wFuncFlags);
  basket->ReleaseFuncDesc(f);
  ASSERT_EQ(S_OK, basket->GetFuncDesc(2, &f));
  EXPECT_EQ(FUNCFLAG_FRESTRICTED, f->wFuncFlags);
  basket->ReleaseFuncDesc(f);
  ASSERT_EQ(S_OK, basket->GetFuncDesc(3, &f));
  ASSERT_EQ(VT_USERDEFINED, f->lprgelemdescParam[0].tdesc.vt);
  ITypeInfo* shades = nullptr;
  // The reference handle means something only to the type that gave it, and it must be read before
  // the function description holding it is released.
  ASSERT_EQ(S_OK, basket->GetRefTypeInfo(f->lprgelemdescParam[0].tdesc.hreftype, &shades));
  basket->ReleaseFuncDesc(f);
  VARDESC* v = nullptr;
  // Index 1 is Dark, whose value -2147483648 is the lowest a 32-bit integer can hold.
  ASSERT_EQ(S_OK, shades->GetVarDesc(1, &v));
  EXPECT_EQ(VAR_CONST, v->varkind);
  EXPECT_EQ(VT_I4, v->lpvarValue->vt);
  EXPECT_EQ(INT32_MIN, v->lpvarValue->lVal);
  shades->ReleaseVarDesc(v);
  ASSERT_EQ(S_OK, shades->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
  EXPECT_EQ(u"Shades", textOf(name));
  SysFreeString(name);
  shades->Release();
  // Variables have their own indexes from 0, so this is Owner and not the function Count.
  ASSERT_EQ(S_OK, basket->GetVarDesc(0, &v));
  EXPECT_EQ(VARFLAG_FBINDABLE, v->wVarFlags);
  basket->ReleaseVarDesc(v);
  ASSERT_EQ(S_OK, basket->GetVarDesc(1, &v));
  EXPECT_EQ(VAR_DISPATCH, v->varkind);
  EXPECT_EQ(VARFLAG_FHIDDEN, v->wVarFlags);
  basket->ReleaseVarDesc(v);

  ITypeLib* back = nullptr;
  // Starts away from the expected 0, so the call must really write it.
  UINT index = 9;
  ASSERT_EQ(S_OK, basket->GetContainingTypeLib(&back, &index));
  EXPECT_EQ(0u, index);
  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(S_OK, back->GetTypeInfo(3, &coclass));
  back->Release();
  INT flags = 0;
  DWORD ref = 0;
  // Entry 1 of the coclass is IBasketEvents, marked both default and source.
  ASSERT_EQ(S_OK, coclass->GetImplTypeFlags(1, &flags));
  EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, flags);
  ASSERT_EQ(S_OK, coclass->GetRefTypeOfImplType(1, &ref));
  EXPECT_EQ(1u, ref);
  EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, coclass->GetRefTypeOfImplType(2, &ref));
  coclass->Release();
  basket->Release();

  // In order: empty text, no library line, a version that is no number, a member before any type,
  // a constant that is no number, one past 32 bits (4294967296 is 2 to the 32nd), two references
  // to types that do not exist, a type name used twice, a parameter after the one marked with
  // dots, and a malformed id.
  for (const char* bad : {"", "dispatch I\n", "library Shop two\ndispatch I\n", "library Shop 1.0\n1 A get I4\n",
                          "library Shop 1.0\nenum E\nA x\n", "library Shop 1.0\nenum E\nA 4294967296\n",
                          "library Shop 1.0\ncoclass C\nimplements Missing\n",
                          "library Shop 1.0\ndispatch I\n1 A func VOID @Missing\n",
                          "library Shop 1.0\ndispatch I\ndispatch I\n",
                          "library Shop 1.0\ndispatch I\n1 A func VOID ...R:VARIANT I4\n",
                          "library Shop 1.0\ndispatch I {not-an-id}\n"}) {
    lib = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(E_INVALIDARG, vrplat::ole::TypeLibFromText(bad, &lib)) << bad;
    EXPECT_EQ(nullptr, lib) << bad;
  }
}

// A registered library loads by its id with its major version and at most its minor one; a
// type's binder finds functions by invoke kind and variables, the library's its enumerations'
// constants and its types, whatever the case of the name.
TEST(TypeLib, LoadedByIdAndBoundByName) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(S_OK, vrplat::ole::TypeLibFromText(kLibrary, &lib));
  vrplat::ole::RegisterTypeLib(kShopId, lib);
  // The registration holds its own reference, so the library outlives the test's release and can
  // still be loaded.
  lib->Release();
  ITypeLib* loaded = nullptr;
  // The library is 2.3: major 1 does not match, minor 4 is more than it offers, and the 2.1 asked
  // for further down is within reach.
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(kShopId, 1, 0, 0, &loaded));
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(kShopId, 2, 4, 0, &loaded));
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(IID_NULL, 2, 0, 0, &loaded));
  EXPECT_EQ(nullptr, loaded);
  ASSERT_EQ(S_OK, LoadRegTypeLib(kShopId, 2, 1, 0, &loaded));
  TLIBATTR* la = nullptr;
  ASSERT_EQ(S_OK, loaded->GetLibAttr(&la));
  EXPECT_TRUE(la->guid == kShopId);
  loaded->ReleaseTLibAttr(la);

  ITypeInfo* basket = nullptr;
  ASSERT_EQ(S_OK, loaded->GetTypeInfo(0, &basket));
  ITypeComp* comp = nullptr;
  ASSERT_EQ(S_OK, basket->GetTypeComp(&comp));
  // The binder must keep its type alive by itself, as it is used after this release.
  basket->Release();
  // The hash ignores case. The loop passes this hash of "add" with every name, so Count and owner
  // are found only if matching rests on the name itself.
  const ULONG hash = LHashValOfNameSys(SYS_WIN32, LOCALE_SYSTEM_DEFAULT, reinterpret_cast<LPCOLESTR>(u"add"));
  EXPECT_EQ(hash, LHashValOfNameSys(SYS_WIN32, LOCALE_SYSTEM_DEFAULT, reinterpret_cast<LPCOLESTR>(u"ADD")));
  struct Case {
    const char16_t* name;
    WORD flags;
    DESCKIND kind;
  };
  // Count is a property read, so it is not found as a plain function, while flags of 0 accept any
  // invoke kind.
  const Case cases[] = {{u"add", INVOKE_FUNC, DESCKIND_FUNCDESC},
                        {u"Count", INVOKE_FUNC, DESCKIND_NONE},
                        {u"Count", 0, DESCKIND_FUNCDESC},
                        {u"owner", 0, DESCKIND_VARDESC},
                        {u"Nothing", 0, DESCKIND_NONE}};
  for (const Case& c : cases) {
    ITypeInfo* bound = nullptr;
    DESCKIND kind = DESCKIND_IMPLICITAPPOBJ;
    BINDPTR ptr{};
    // A name that is not found still gives S_OK; the answer lies in the kind, which is then
    // DESCKIND_NONE with a null type.
    ASSERT_EQ(S_OK, comp->Bind(wide(c.name), hash, c.flags, &bound, &kind, &ptr));
    EXPECT_EQ(c.kind, kind);
    if (kind == DESCKIND_FUNCDESC) {
      // Among the cases bound to a function, the one with flags is Add, id 3, and the one without
      // is Count, id 1.
      EXPECT_EQ(c.flags ? 3 : 1, ptr.lpfuncdesc->memid);
      // The description goes back through the type that gave it, so this must come before the
      // type's own release.
      bound->ReleaseFuncDesc(ptr.lpfuncdesc);
    } else if (kind == DESCKIND_VARDESC) {
      EXPECT_EQ(9, ptr.lpvardesc->memid);
      bound->ReleaseVarDesc(ptr.lpvardesc);
    } else {
      EXPECT_EQ(nullptr, bound);
    }
    if (bound) bound->Release();
  }
  comp->Release();

  // The library's binder: the constants of its enumerations and its types.
  ASSERT_EQ(S_OK, loaded->GetTypeComp(&comp));
  ITypeInfo* bound = nullptr;
  DESCKIND kind = DESCKIND_NONE;
  BINDPTR ptr{};
  ASSERT_EQ(S_OK, comp->Bind(wide(u"dark"), 0, 0, &bound, &kind, &ptr));
  ASSERT_EQ(DESCKIND_VARDESC, kind);
  EXPECT_EQ(INT32_MIN, ptr.lpvardesc->lpvarValue->lVal);
  bound->ReleaseVarDesc(ptr.lpvardesc);
  bound->Release();
  // Count belongs to a dispatch type and is no enumeration constant, so the library's binder does
  // not report it.
  ASSERT_EQ(S_OK, comp->Bind(wide(u"Count"), 0, 0, &bound, &kind, &ptr));
  EXPECT_EQ(DESCKIND_NONE, kind);
  ASSERT_EQ(S_OK, comp->BindType(wide(u"shades"), 0, &bound, nullptr));
  ASSERT_NE(nullptr, bound);
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(S_OK, bound->GetTypeAttr(&ta));
  EXPECT_EQ(TKIND_ENUM, ta->typekind);
  bound->ReleaseTypeAttr(ta);
  bound->Release();
  // As with Bind, an unknown type name is a success with a null result, not an error.
  ASSERT_EQ(S_OK, comp->BindType(wide(u"Nothing"), 0, &bound, nullptr));
  EXPECT_EQ(nullptr, bound);
  comp->Release();
  loaded->Release();
  // The first call removes the entry and the second finds none; afterwards even the version that
  // loaded before is refused.
  EXPECT_TRUE(vrplat::ole::RevokeTypeLib(kShopId));
  EXPECT_FALSE(vrplat::ole::RevokeTypeLib(kShopId));
  EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(kShopId, 2, 1, 0, &loaded));
}

}  // namespace automation_test
