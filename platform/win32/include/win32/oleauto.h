// OLE automation: the dispatch interface that late-bound calls go through, the collection
// enumerator, class identifiers from program ids over HKEY_CLASSES_ROOT, and the creation of
// objects of the in-process servers this process has registered.
#pragma once
#include "win32/combase.h"
#include "win32/variant.h"

typedef LONG DISPID;
typedef DISPID MEMBERID;

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)

// The kinds of IDispatch::Invoke.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#define DISP_E_UNKNOWNINTERFACE static_cast<HRESULT>(0x80020001L)
#define DISP_E_MEMBERNOTFOUND static_cast<HRESULT>(0x80020003L)
#define DISP_E_PARAMNOTFOUND static_cast<HRESULT>(0x80020004L)
#define DISP_E_UNKNOWNNAME static_cast<HRESULT>(0x80020006L)
#define DISP_E_NONAMEDARGS static_cast<HRESULT>(0x80020007L)
#define DISP_E_EXCEPTION static_cast<HRESULT>(0x80020009L)
#define DISP_E_BADINDEX static_cast<HRESULT>(0x8002000BL)
#define DISP_E_BADPARAMCOUNT static_cast<HRESULT>(0x8002000EL)
#define DISP_E_PARAMNOTOPTIONAL static_cast<HRESULT>(0x8002000FL)
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154L)
#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110L)
#define CO_E_OBJISREG static_cast<HRESULT>(0x800401FCL)
#define CO_E_SERVER_EXEC_FAILURE static_cast<HRESULT>(0x80080005L)
#define RPC_E_DISCONNECTED static_cast<HRESULT>(0x80010108L)
#define RPC_E_INVALID_DATA static_cast<HRESULT>(0x8001000FL)
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define CLASS_E_CLASSNOTAVAILABLE static_cast<HRESULT>(0x80040111L)
#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3L)
#define RPC_E_FAULT static_cast<HRESULT>(0x80010104L)
#define RPC_E_SERVERFAULT static_cast<HRESULT>(0x80010105L)

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4

// The arguments of a call, last argument first; the named ones (the first cNamedArgs) carry
// their dispatch ids in rgdispidNamedArgs.
typedef struct tagDISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

// What a server tells of an exception it raised (DISP_E_EXCEPTION); the caller frees the BSTRs.
typedef struct tagEXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
  LONG scode;
} EXCEPINFO;

typedef LONG SCODE;
#define TYPE_E_ELEMENTNOTFOUND static_cast<HRESULT>(0x8002802BL)

// The type of a parameter or result; VT_PTR points at the type lptdesc describes.
typedef struct tagTYPEDESC {
  union {
    struct tagTYPEDESC* lptdesc;
    void* lpadesc;
    DWORD hreftype;
  };
  VARTYPE vt;
} TYPEDESC;
#define PARAMFLAG_NONE 0
#define PARAMFLAG_FIN 0x1
#define PARAMFLAG_FOUT 0x2
#define PARAMFLAG_FLCID 0x4
#define PARAMFLAG_FRETVAL 0x8
#define PARAMFLAG_FOPT 0x10
#define TYPEFLAG_FDUAL 0x40
#define FUNCFLAG_FRESTRICTED 0x1
#define FUNCFLAG_FBINDABLE 0x4
#define FUNCFLAG_FDEFAULTBIND 0x20
#define VARFLAG_FBINDABLE 0x4
#define VARFLAG_FDEFAULTBIND 0x20
#define VARFLAG_FHIDDEN 0x40
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define MEMBERID_NIL DISPID_UNKNOWN
#define TYPE_E_LIBNOTREGISTERED static_cast<HRESULT>(0x8002801DL)
typedef struct tagPARAMDESC {
  void* pparamdescex;
  USHORT wParamFlags;
} PARAMDESC;
typedef struct tagELEMDESC {
  TYPEDESC tdesc;
  PARAMDESC paramdesc;
} ELEMDESC;
typedef enum tagFUNCKIND { FUNC_VIRTUAL, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH } FUNCKIND;
typedef enum tagINVOKEKIND {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;
typedef enum tagTYPEKIND {
  TKIND_ENUM,
  TKIND_RECORD,
  TKIND_MODULE,
  TKIND_INTERFACE,
  TKIND_DISPATCH,
  TKIND_COCLASS,
  TKIND_ALIAS,
  TKIND_UNION
} TYPEKIND;
// One member function of a type: its id, how it is called, its parameters and its result.
typedef struct tagFUNCDESC {
  MEMBERID memid;
  SCODE* lprgscode;
  ELEMDESC* lprgelemdescParam;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  int callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  SHORT oVft;
  SHORT cScodes;
  ELEMDESC elemdescFunc;
  WORD wFuncFlags;
} FUNCDESC;
// What a type is and how many members it has.
typedef struct tagTYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  TYPEDESC tdescAlias;
  void* idldescType;
} TYPEATTR;
typedef enum tagVARKIND { VAR_PERINSTANCE, VAR_STATIC, VAR_CONST, VAR_DISPATCH } VARKIND;
// One variable of a type: a constant of an enumeration (lpvarValue) or a dispatch property.
typedef struct tagVARDESC {
  MEMBERID memid;
  LPOLESTR lpstrSchema;
  union {
    ULONG oInst;
    VARIANT* lpvarValue;
  };
  ELEMDESC elemdescVar;
  WORD wVarFlags;
  VARKIND varkind;
} VARDESC;
typedef enum tagSYSKIND { SYS_WIN16, SYS_WIN32, SYS_MAC, SYS_WIN64 } SYSKIND;
typedef struct tagTLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
} TLIBATTR;
typedef enum tagDESCKIND {
  DESCKIND_NONE,
  DESCKIND_FUNCDESC,
  DESCKIND_VARDESC,
  DESCKIND_TYPECOMP,
  DESCKIND_IMPLICITAPPOBJ
} DESCKIND;
struct ITypeComp;
typedef union tagBINDPTR {
  FUNCDESC* lpfuncdesc;
  VARDESC* lpvardesc;
  ITypeComp* lptcomp;
} BINDPTR;
struct ITypeLib;
struct ITypeInfo;

// Binds a member name of a type: a function (of an invoke kind in `flags`, or any for 0) or a
// variable. The bound description belongs to *info, which the caller releases after the
// description (ReleaseFuncDesc or ReleaseVarDesc).
struct ITypeComp : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Bind(LPOLESTR name, ULONG hash, WORD flags, ITypeInfo** info, DESCKIND* kind,
                                         BINDPTR* bound) = 0;
  virtual HRESULT STDMETHODCALLTYPE BindType(LPOLESTR name, ULONG hash, ITypeInfo** info, ITypeComp** comp) = 0;
};

// The description of one type. The layer answers everything but Invoke, GetDllEntry,
// AddressOfMember, CreateInstance and GetMops (E_NOTIMPL).
struct ITypeInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** desc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID member, BSTR* names, UINT size, UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, DWORD* ref) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(void* object, MEMBERID member, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID member, BSTR* name, BSTR* doc, DWORD* context,
                                                     BSTR* helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID member, INVOKEKIND kind, BSTR* dll, BSTR* name,
                                                WORD* ordinal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRefTypeInfo(DWORD ref, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID member, INVOKEKIND kind, void** address) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMops(MEMBERID member, BSTR* mops) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
  virtual void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) = 0;
  virtual void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) = 0;
  virtual void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) = 0;
};

// A library of types. Its binder binds the constants of its enumerations and its types by name.
struct ITypeLib : IUnknown {
  virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFIID guid, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attr) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) = 0;
  // Index -1 is the library itself.
  virtual HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* context,
                                                     BSTR* helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsName(LPOLESTR name, ULONG hash, BOOL* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindName(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* ids,
                                             USHORT* found) = 0;
  virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) = 0;
};

WINBASEAPI const IID IID_NULL;
WINBASEAPI const IID IID_IDispatch;
WINBASEAPI const IID IID_IEnumVARIANT;
WINBASEAPI const IID IID_IProvideClassInfo;

// The coclass an object is an instance of, asked of the object itself.
struct IProvideClassInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) = 0;
};

struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                                  DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};

// A collection's walk, handed out by its _NewEnum member (DISPID_NEWENUM).
struct IEnumVARIANT : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) = 0;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into a GUID: S_OK or CO_E_CLASSSTRING.
WINBASEAPI HRESULT WINAPI CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// The braced text form into a buffer of `size` characters (39 with the terminator): the
// characters written with the terminator, or 0 when the buffer is too small.
WINBASEAPI int WINAPI StringFromGUID2(REFIID guid, LPOLESTR text, int size);
// The class id registered for a program id: HKEY_CLASSES_ROOT\<progid>\CLSID, or the class id
// of the program id its CurVer names. CO_E_CLASSSTRING when neither is there or is no class id.
WINBASEAPI HRESULT WINAPI CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// An object of a class of an in-process server this process registered (vrplat::ole), asked
// for `iid`; with CLSCTX_LOCAL_SERVER, else one of a class another process serves
// (CreateLocalInstance). REGDB_E_CLASSNOTREG for every other class; CLASS_E_NOAGGREGATION for
// an outer object.
WINBASEAPI HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Makes a class object (an IClassFactory) known: in-process contexts to this process's
// CoCreateInstance, CLSCTX_LOCAL_SERVER to other processes of this user too, whose calls arrive
// through the registering thread's message loop. Every registration serves many clients.
// CO_E_OBJISREG when a live process serves the class already, E_NOINTERFACE for an object that
// is no class factory.
WINBASEAPI HRESULT WINAPI CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags,
                                                LPDWORD cookie);
// Ends a registration on the thread that made it: its clients' connections are closed and the
// objects made for them let go. E_INVALIDARG for an unknown cookie.
WINBASEAPI HRESULT WINAPI CoRevokeClassObject(DWORD cookie);
// Lets go of servers no longer in use: the in-process servers here stay loaded.
WINBASEAPI void WINAPI CoFreeUnusedLibraries();
// A registered type library by its id and version: the library registered here (vrplat::ole)
// with that major version and at least that minor one. TYPE_E_LIBNOTREGISTERED otherwise.
WINBASEAPI HRESULT WINAPI LoadRegTypeLib(REFIID guid, WORD major, WORD minor, LCID locale, ITypeLib** lib);
// The hash that ITypeComp::Bind and ITypeLib::FindName take for a name: the same for names that
// differ only in case. The type libraries of this layer match by name and use it only as a hint.
WINBASEAPI ULONG WINAPI LHashValOfNameSys(SYSKIND kind, LCID locale, LPCOLESTR name);

namespace vrplat::ole {
// Makes a class of an in-process server known to CoCreateInstance; the table holds a
// reference to the factory. Registering a class again replaces its factory.
VRPLATAPI void RegisterInProcServer(REFCLSID clsid, IClassFactory* factory);
// Forgets a class; false when it was not registered.
VRPLATAPI bool RevokeInProcServer(REFCLSID clsid);
// An object of a class another process of this user serves as a local server, reached as an
// IDispatch whose calls cross to it: arguments and results of the scalar types and BSTR
// (DISP_E_TYPEMISMATCH for the others), exceptions with their code, source and description.
// REGDB_E_CLASSNOTREG when no process serves the class; RPC_E_DISCONNECTED from a call once the
// server has gone.
VRPLATAPI HRESULT CreateLocalInstance(REFCLSID clsid, REFIID iid, void** object);
// The type information of a dispatch interface from a text description, one member a line:
//   <dispid> <name> <func|get|put> <result type> [<parameter type>...]
// with types by their VT_ names less the prefix (BSTR, I4, VARIANT, VOID, ...); a trailing '*'
// makes the parameter a reference and "[...]" makes it optional. E_INVALIDARG on a malformed line.
VRPLATAPI HRESULT TypeInfoFromText(const char* text, ITypeInfo** info);
// A type library from a text description: a first line "library <name> <major>.<minor>", then
// sections of types, each begun by a header line (its last word may be the type's id in
// braces, "{...}", which TYPEATTR answers and GetTypeInfoOfGuid finds):
//   dispatch <name> [dual]    members as for TypeInfoFromText; a member line may begin with
//                             the flags "restricted", "bindable", "defaultbind"; "var <dispid>
//                             <name> <type>" is a dispatch variable, after "var" the flags
//                             "hidden", "bindable", "defaultbind"
//   enum <name>               constants "<name> <integer>" (VT_I4)
//   coclass <name>            "implements <type name> [default] [source]"
// A parameter may be named ("Count:I4", "[Title:BSTR]"); "=Name:BSTR*" marks the return-value
// parameter; "...Rest:VARIANT" as the last makes a variable argument list (cParamsOpt -1);
// "@<type name>" is a type of the library (VT_USERDEFINED).
VRPLATAPI HRESULT TypeLibFromText(const char* text, ITypeLib** lib);
// Makes a library known to LoadRegTypeLib under its id; the table holds a reference.
// Registering an id again replaces the library.
VRPLATAPI void RegisterTypeLib(REFIID guid, ITypeLib* lib);
VRPLATAPI bool RevokeTypeLib(REFIID guid);
}  // namespace vrplat::ole
