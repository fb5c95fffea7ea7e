// The desktop's automation server: the application object "Vandrel.Application" through which
// other programs (and the file manager's verbs, handed over on the single-instance channel) open,
// design, create, print and manage documents and tables by name, run a script text and read the
// last error report; and the allocator over the block allocator that embedded objects may ask for.
#pragma once
#include <string>

#include "win32/oleauto.h"

struct APInfo;

namespace deskrun {

// The identifiers of the server, in their registry text form.
constexpr char kAutomationClassText[] = "{421CBA24-18D4-101B-8D01-04021C007002}";
constexpr char kAutomationTypeLibText[] = "{421CBA23-18D4-101B-8D01-04021C007002}";
constexpr char kAutomationDispatchText[] = "{F10CC361-C5CD-11CE-976C-0020AF3EFF2D}";
constexpr char kAutomationInterfaceText[] = "{F10CC360-C5CD-11CE-976C-0020AF3EFF2D}";
constexpr char kAutomationProgId[] = "Vandrel.Application";
extern const CLSID kAutomationClassId;
extern const IID kAutomationDispatchId;
extern const IID kAutomationInterfaceId;

// The custom interface of the application object, in slot order after IUnknown. Names arrive
// as wide strings and are used as ANSI texts (a null string is an empty text); each verb answers
// an error code of the system (0 success, 33276 when no document kind takes it).
struct IVndlAuto : IUnknown {
  virtual LONG STDMETHODCALLTYPE get_Visible() = 0;
  virtual LONG STDMETHODCALLTYPE put_Visible(LONG visible) = 0;
  virtual LONG STDMETHODCALLTYPE OpenForm(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE OpenReport(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE OpenScript(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE OpenLibrary(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE OpenTable(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE DesignForm(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE DesignReport(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE DesignScript(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE DesignLibrary(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE NewForm() = 0;
  virtual LONG STDMETHODCALLTYPE NewReport() = 0;
  virtual LONG STDMETHODCALLTYPE NewScript() = 0;
  virtual LONG STDMETHODCALLTYPE NewLibrary() = 0;
  virtual LONG STDMETHODCALLTYPE PrintReport(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE TableInfoStructure(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE TableRestructure(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE TableAdd(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE TableEmpty(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE TableSubtract(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE FileCopy(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE FileRename(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE FileDelete(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE OpenQuery(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE DesignQuery(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE NewQuery() = 0;
  virtual LONG STDMETHODCALLTYPE TableExport(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE TableSort(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE OpenSQL(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE DesignSQL(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE NewSQL() = 0;
  virtual LONG STDMETHODCALLTYPE DesignDataModel(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE DesignScreenStyleSheet(BSTR name) = 0;
  virtual LONG STDMETHODCALLTYPE DesignPrinterStyleSheet(BSTR name) = 0;
  virtual BSTR STDMETHODCALLTYPE PlayString(BSTR script, BSTR declarations) = 0;
  virtual LONG STDMETHODCALLTYPE get_LastErrorCode() = 0;
  virtual BSTR STDMETHODCALLTYPE get_LastErrorText() = 0;
  virtual void STDMETHODCALLTYPE ShowErrors() = 0;
  virtual LONG STDMETHODCALLTYPE get_ErrorCount() = 0;
  virtual LONG STDMETHODCALLTYPE ErrorCode(LONG index) = 0;
  virtual BSTR STDMETHODCALLTYPE ErrorText(LONG index) = 0;
  virtual LONG STDMETHODCALLTYPE ConfirmBox(BSTR caption, BSTR text) = 0;
  virtual LONG STDMETHODCALLTYPE Quit() = 0;
};

// Makes the single application object over the desktop window and the process's application
// record and registers its class. S_OK; E_OUTOFMEMORY when the object could not be made;
// E_NOINTERFACE without a class factory. On a failure nothing stays registered.
//
// The platform's OLE layer serves classes to this process only: other programs reach the object
// through the single-instance channel (`deskrun -b -verb:<dispatch id> files`), which the desktop
// answers by calling the dispatch id here.
HRESULT RegisterAutomationServer(HWND desktop);
// Revokes the class and lets go of the object (the desktop's last close-down step).
void RevokeAutomationServer();
// Whether an automation client holds the application object (a reference besides the
// desktop's own): the desktop then stays open, minimised, when asked to close.
bool AutomationClientHoldsDesktop();

// Calls a dispatch id of the application object with one file name, as the verbs of the file
// manager do. Answers the verb's code; 33276 when the server is not registered, the dispatch id
// names no method that takes a name, or the call fails.
LONG CallAutomationVerb(DISPID id, const std::string& name);

// The number of members of the dispatch interface's type information (what its registration
// names as the interface's methods); 0 when the type information cannot be made.
int AutomationMethodCount();

// The allocator of embedded objects: blocks of at most 65535 bytes from the block allocator,
// zero-filled. A new object with one reference; it lives until its last release.
struct IMalloc : IUnknown {
  virtual void* STDMETHODCALLTYPE Alloc(SIZE_T size) = 0;
  virtual void* STDMETHODCALLTYPE Realloc(void* block, SIZE_T size) = 0;
  virtual void STDMETHODCALLTYPE Free(void* block) = 0;
  virtual SIZE_T STDMETHODCALLTYPE GetSize(void* block) = 0;  // -1 for null
  virtual int STDMETHODCALLTYPE DidAlloc(void* block) = 0;     // -1: not known
  virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};
IMalloc* NewDesktopAllocator();

}  // namespace deskrun
