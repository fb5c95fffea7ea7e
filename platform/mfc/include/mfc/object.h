// The framework's object root: run-time class records (dynamic creation and serialisation
// by class name and schema), the exceptions the framework throws, and the module state
// (instance and resource handles, the application object) that a library switches to while
// it runs on behalf of another module.
#pragma once
#include <windows.h>

// The framework's export list: its classes and functions; everything else in the library is
// its own.
#define VRMFCAPI __attribute__((visibility("default")))

class CArchive;
class CWinApp;
class CWnd;
class CObject;

typedef void* POSITION;

// A class's run-time record. Classes register theirs when the program or library that
// holds them is loaded, so a stored object's class is found again by its name.
struct VRMFCAPI CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                   // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();  // null: not dynamically creatable
  CRuntimeClass* (*m_pfnGetBaseClass)();
  CRuntimeClass* m_pNextClass;  // the registry's chain

  CObject* CreateObject();  // null when the class cannot be created
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  static CRuntimeClass* FromName(LPCSTR className);
  static CObject* CreateObject(LPCSTR className);
};

// Registers a run-time class in the process-wide registry (done by the IMPLEMENT macros).
struct VRMFCAPI VrClassRegistration {
  explicit VrClassRegistration(CRuntimeClass* cls);
};

class VRMFCAPI CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual void Serialize(CArchive& ar);
  virtual BOOL IsSerializable() const;
  BOOL IsKindOf(const CRuntimeClass* cls) const;
  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass();

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (name::GetThisClass())

#define DECLARE_DYNAMIC(name)           \
 public:                                \
  static CRuntimeClass class##name;     \
  static CRuntimeClass* GetThisClass(); \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
  DECLARE_DYNAMIC(name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(name) \
  DECLARE_DYNCREATE(name)    \
  friend CArchive& operator>>(CArchive& ar, name*& object);

#define VR_IMPLEMENT_RUNTIME(name, base, schema, create)                                                 \
  CRuntimeClass name::class##name = {#name, sizeof(name), schema, create, &base::GetThisClass, nullptr}; \
  static VrClassRegistration vrRegister##name(&name::class##name);                                       \
  CRuntimeClass* name::GetThisClass() { return &name::class##name; }                                     \
  CRuntimeClass* name::GetRuntimeClass() const { return &name::class##name; }

#define IMPLEMENT_DYNAMIC(name, base) VR_IMPLEMENT_RUNTIME(name, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(name, base)              \
  CObject* name::CreateObject() { return new name; } \
  VR_IMPLEMENT_RUNTIME(name, base, 0xFFFF, &name::CreateObject)

#define IMPLEMENT_SERIAL(name, base, schema)                         \
  CObject* name::CreateObject() { return new name; }                 \
  VR_IMPLEMENT_RUNTIME(name, base, schema, &name::CreateObject)      \
  CArchive& operator>>(CArchive& ar, name*& object) {                \
    object = static_cast<name*>(ar.ReadObject(RUNTIME_CLASS(name))); \
    return ar;                                                       \
  }

// ---------------------------------------------------------------------------------------
// Exceptions. The framework throws them by pointer; the catcher calls Delete() when done.
class VRMFCAPI CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
  void Delete();  // frees an exception that was made on the heap; a static one stays
  virtual BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const;
  virtual int ReportError(UINT type = 0x10 /* MB_ICONERROR */, UINT messageId = 0) const;

 protected:
  BOOL m_bAutoDelete;
};

// Out of memory. One static instance is thrown, so raising it needs no memory.
class VRMFCAPI CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() : CException(FALSE) {}
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};

class VRMFCAPI CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  CNotSupportedException() : CException(TRUE) {}
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};

class VRMFCAPI CInvalidArgException : public CException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  CInvalidArgException() : CException(TRUE) {}
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};

class VRMFCAPI CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);
  ~CFileException() override;
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
  static int OsErrorToException(LONG osError);
  int m_cause;
  LONG m_lOsError;
  char* m_strFileName;  // owned copy, may be null
};

class VRMFCAPI CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
  explicit CArchiveException(int cause = none, LPCSTR fileName = nullptr);
  ~CArchiveException() override;
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
  int m_cause;
  char* m_strFileName;
};

[[noreturn]] VRMFCAPI void AfxThrowMemoryException();
[[noreturn]] VRMFCAPI void AfxThrowNotSupportedException();
[[noreturn]] VRMFCAPI void AfxThrowInvalidArgException();
[[noreturn]] VRMFCAPI void AfxThrowFileException(int cause, LONG osError = -1, LPCSTR fileName = nullptr);
[[noreturn]] VRMFCAPI void AfxThrowArchiveException(int cause, LPCSTR fileName = nullptr);

// ---------------------------------------------------------------------------------------
// Module state. Each module that uses the framework (the program, a library with windows or
// resources of its own) has one; the current one says where resources are loaded from and
// which application object serves. AFX_MANAGE_STATE switches for the rest of a scope.
struct VRMFCAPI AFX_MODULE_STATE {
  explicit AFX_MODULE_STATE(HINSTANCE instance = nullptr, LPCSTR moduleName = nullptr);
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
  LPCSTR m_lpszCurrentAppName;
  CWinApp* m_pCurrentWinApp;
  LPCSTR m_lpszModuleName;
};

VRMFCAPI AFX_MODULE_STATE* AfxGetModuleState();                         // the current module state
VRMFCAPI AFX_MODULE_STATE* AfxGetAppModuleState();                      // the program's own
VRMFCAPI AFX_MODULE_STATE* AfxGetStaticModuleState();                   // the framework library's own is the program's
VRMFCAPI AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);  // returns the previous one

struct VRMFCAPI AFX_MAINTAIN_STATE2 {
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_pPrevModuleState(AfxSetModuleState(state)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevModuleState); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MODULE_STATE* m_pPrevModuleState;
};
#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 vrStateGuard_(state)

VRMFCAPI HINSTANCE AfxGetInstanceHandle();
VRMFCAPI HINSTANCE AfxGetResourceHandle();
VRMFCAPI void AfxSetResourceHandle(HINSTANCE resources);
VRMFCAPI CWinApp* AfxGetApp();
VRMFCAPI CWnd* AfxGetMainWnd();
// The window that owns a modal dialog of `parent` (null: none named): the top-level window of
// the parent, else this thread's active window, else the main window.
VRMFCAPI HWND AfxGetSafeOwner(CWnd* parent);
VRMFCAPI LPCSTR AfxGetAppName();
