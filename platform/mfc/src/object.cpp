// Run-time classes, the exceptions and the module state.
#include <cstdio>
#include <cstring>

#include "mfc/archive.h"
#include "mfc/string.h"

namespace {

// Links run-time class records into one chain for lookup by name, turns thrown exceptions into
// message text, and finds the module state that applies to a thread. Registrations run during
// static initialisation, so the chain's head is a function-local static: it is ready at the first
// call, whatever order the source files initialise in. Exceptions are thrown as pointers and own a
// copy of their file name. Instance, resource and application lookups go through the thread's
// module state, with the program's own state as the default.
CRuntimeClass*& ClassChain() {
  static CRuntimeClass* head = nullptr;
  return head;
}

// The copy belongs to the caller, who frees it with delete[]. Null stands both for null input and
// for failed memory, so building an exception does not throw a second one from here.
char* CopyText(LPCSTR text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[n];
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Cuts text that is too long and still returns TRUE: "Out of memory." into a buffer of 5 copies
// min(14, 4) characters and leaves "Out " with its terminator. FALSE means that there was no room
// even for the terminator.
BOOL PutMessage(LPSTR buffer, UINT size, const std::string& text) {
  if (!buffer || size == 0) return FALSE;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------
CRuntimeClass* CObject::GetThisClass() { return &CObject::classCObject; }
// The root record is written by hand. Schema 0xFFFF is the mark that IsSerializable tests for, and
// the null base function is where IsDerivedFrom stops climbing.
CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
static VrClassRegistration vrRegisterCObject(&CObject::classCObject);
CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }
void CObject::Serialize(CArchive&) {}
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

VrClassRegistration::VrClassRegistration(CRuntimeClass* cls) {
  // A record met twice (a program that builds in a copy of a library's classes) stays
  // chained once.
  for (CRuntimeClass* c = ClassChain(); c; c = c->m_pNextClass) {
    // Linking a record a second time would overwrite its next pointer; for the record at the head
    // that makes it point to itself, and FromName would loop forever on an unknown name.
    if (c == cls) return;
  }
  // New records go in front, so of two different records with the same name FromName finds the one
  // registered later.
  cls->m_pNextClass = ClassChain();
  ClassChain() = cls;
}

// Null means either that the class has no factory or that memory ran out. Other exceptions from
// the constructor pass through to the caller.
CObject* CRuntimeClass::CreateObject() {
  if (!m_pfnCreateObject) return nullptr;
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  if (!base) return FALSE;
  // The walk starts at this record itself, so a class counts as derived from itself.
  for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr) {
    if (c == base) return TRUE;
  }
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
  if (!className) return nullptr;
  for (CRuntimeClass* c = ClassChain(); c; c = c->m_pNextClass) {
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  }
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
  CRuntimeClass* cls = FromName(className);
  return cls ? cls->CreateObject() : nullptr;
}

// ---------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

// The base class has no text: it empties the buffer and returns FALSE, which sends ReportError to
// its fallback.
BOOL CException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (buffer && size) buffer[0] = '\0';
  return FALSE;
}

// The text comes from the exception first, then from the string resource messageId, then from the
// fixed sentence. The result is that of MessageBoxA: the button chosen, or 0 if the box could not
// be shown.
int CException::ReportError(UINT type, UINT messageId) const {
  char text[512];
  if (!GetErrorMessage(text, sizeof text)) {
    CString fallback;
    if (messageId == 0 || !fallback.LoadString(messageId)) fallback = "An unsupported operation was attempted.";
    PutMessage(text, sizeof text, fallback.str());
  }
  return MessageBoxA(nullptr, text, AfxGetAppName(), type);
}

BOOL CMemoryException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  return PutMessage(buffer, size, "Out of memory.");
}
BOOL CNotSupportedException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  return PutMessage(buffer, size, "An unsupported operation was attempted.");
}
BOOL CInvalidArgException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  return PutMessage(buffer, size, "Encountered an improper argument.");
}

// The name is copied because the exception may outlive the caller's buffer while the stack
// unwinds. If the copy fails, the pointer is null and the message speaks of an unnamed file.
CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(CopyText(fileName)) {}
CFileException::~CFileException() { delete[] m_strFileName; }
// Codes without a case of their own become genericException; m_lOsError is where the exact code
// can still be read.
int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    default: return genericException;
  }
}
BOOL CFileException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  // Indexed by cause, so the order has to follow the cause values from none to endOfFile. A new
  // cause needs its text at the same position.
  static const char* const kTexts[] = {"No error occurred.",
                                       "An unspecified error occurred while accessing %s.",
                                       "%s was not found.",
                                       "%s contains an invalid path.",
                                       "%s could not be opened because there are too many open files.",
                                       "Access to %s was denied.",
                                       "An invalid file handle was associated with %s.",
                                       "%s could not be removed because it is the current directory.",
                                       "%s could not be created because the directory is full.",
                                       "Seek failed on %s.",
                                       "A hardware I/O error was reported while accessing %s.",
                                       "A sharing violation occurred while accessing %s.",
                                       "A locking violation occurred while accessing %s.",
                                       "Disk full while accessing %s.",
                                       "An attempt was made to access %s past its end."};
  if (helpContext) *helpContext = 0;
  // An unknown cause, such as -1, is reported as genericException instead of indexing outside the
  // table.
  int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
  char text[600];
  // The text for none has no %s; snprintf ignores the spare argument. A long name is cut at 599
  // characters.
  std::snprintf(text, sizeof text, kTexts[cause], m_strFileName ? m_strFileName : "an unnamed file");
  return PutMessage(buffer, size, text);
}

CArchiveException::CArchiveException(int cause, LPCSTR fileName) : m_cause(cause), m_strFileName(CopyText(fileName)) {}
CArchiveException::~CArchiveException() { delete[] m_strFileName; }
BOOL CArchiveException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  // The same scheme as for files: one text for each cause in order, up to badSchema.
  static const char* const kTexts[] = {"No error occurred.",
                                       "An unexpected error occurred while reading %s.",
                                       "An attempt was made to write to the reading %s.",
                                       "An unexpected end of file was found while reading %s.",
                                       "An attempt was made to read from the writing %s.",
                                       "%s has an invalid format.",
                                       "%s contained an unexpected object.",
                                       "%s contains an incorrect schema."};
  if (helpContext) *helpContext = 0;
  int cause = (m_cause >= 0 && m_cause <= badSchema) ? m_cause : genericException;
  char text[600];
  std::snprintf(text, sizeof text, kTexts[cause], m_strFileName ? m_strFileName : "an unnamed file");
  return PutMessage(buffer, size, text);
}

void AfxThrowMemoryException() {
  // A static object needs no heap memory at the moment when there is none left. It must not be
  // deleted, so Delete relies on m_bAutoDelete being off for it.
  static CMemoryException instance;
  throw &instance;
}
// The throw hands over a heap object: the handler catches a pointer and releases it with Delete.
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowFileException(int cause, LONG osError, LPCSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, LPCSTR fileName) { throw new CArchiveException(cause, fileName); }

// ---------------------------------------------------------------------------------------
AFX_MODULE_STATE::AFX_MODULE_STATE(HINSTANCE instance, LPCSTR moduleName)
    : m_hCurrentInstanceHandle(instance),
      m_hCurrentResourceHandle(instance),
      m_lpszCurrentAppName(nullptr),
      m_pCurrentWinApp(nullptr),
      m_lpszModuleName(moduleName) {}

namespace {
// Built at the first call. GetModuleHandleA(nullptr) gives the module of the process's executable,
// which serves as both instance and resource handle at first.
AFX_MODULE_STATE& AppState() {
  static AFX_MODULE_STATE state(GetModuleHandleA(nullptr), "program");
  return state;
}
// Null means that the thread has chosen no state and uses the program's. A switch on one thread
// leaves the others as they were.
thread_local AFX_MODULE_STATE* tCurrentState = nullptr;
}  // namespace

AFX_MODULE_STATE* AfxGetAppModuleState() { return &AppState(); }
AFX_MODULE_STATE* AfxGetStaticModuleState() { return &AppState(); }
AFX_MODULE_STATE* AfxGetModuleState() { return tCurrentState ? tCurrentState : &AppState(); }
// Returns the state that was in effect, which is not null even if none had been set, so a caller
// can pass it back to restore it. Passing null returns the thread to the program's state.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  AFX_MODULE_STATE* previous = AfxGetModuleState();
  tCurrentState = state;
  return previous;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
// Changes the current module state alone; a later switch to another state brings that one's
// resource handle into effect.
void AfxSetResourceHandle(HINSTANCE resources) { AfxGetModuleState()->m_hCurrentResourceHandle = resources; }
// A module state without an application object of its own falls back to the program's, which may
// still be null early in startup.
CWinApp* AfxGetApp() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  return state->m_pCurrentWinApp ? state->m_pCurrentWinApp : AppState().m_pCurrentWinApp;
}
// Falls back from the module to the program and then to an empty string, so callers such as
// ReportError can use the result without a null test.
LPCSTR AfxGetAppName() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (state->m_lpszCurrentAppName) return state->m_lpszCurrentAppName;
  return AppState().m_lpszCurrentAppName ? AppState().m_lpszCurrentAppName : "";
}
