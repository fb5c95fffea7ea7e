// The base of the COM interfaces: identifiers, result codes, IUnknown and the class factory.
#pragma once
#include <cstring>
#include "win32/types.h"

#ifndef VR_COM_BASE_DEFINED
#define VR_COM_BASE_DEFINED
#include "win32/guid.h"
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }

#define STDMETHODCALLTYPE
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// Where long is 64 bits, 0x80004001L is positive; the cast to a 32-bit signed HRESULT makes it
// negative, which is what FAILED tests.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
// Looks at the sign alone, so S_FALSE (1) counts as success too.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Callers reach these three by their place in the virtual table, so their order must stay. A
// derived interface adds its own after them, as IClassFactory does.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
#endif

WINBASEAPI const IID IID_IUnknown;
WINBASEAPI const IID IID_IClassFactory;

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
