// Document actions: the base class of the handlers that modules register per file-object
// kind, and the dispatch functions that route each request to the handler of its kind.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

// Gives each kind of file object its own set of document actions behind one common interface. A
// module derives from the class, overrides virtual methods and registers an instance under a kind;
// the flat functions then take that kind beside the arguments of the method with the matching
// name. The handler pointers have their place in the application record, in a table of 53 entries,
// so usable kinds run from 0 to 52.
struct APInfo;

class SRVCLASS AppAuto {
 public:
  // Has to be spelled out, because declaring the copy constructor suppresses the implicit default
  // one.
  AppAuto() = default;
  AppAuto(const AppAuto&) = default;
  AppAuto& operator=(const AppAuto&) = default;
  // These methods are virtual but not pure, so a handler may override just some of them. Their
  // order fixes the vtable slots that separately built modules call through: inserting or moving
  // one means rebuilding them all.
  virtual DWORD Identify(APInfo* app, HWND window, LONG* fileObject);
  virtual DWORD New(APInfo* app, HWND* result);
  virtual DWORD Attach(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Open(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Design(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Print(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Close(APInfo* app, HWND window);
  virtual DWORD Save(APInfo* app, HWND window, LPCSTR name);
  virtual DWORD InfoStructure(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Restructure(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Export(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Sort(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Add(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Empty(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Subtract(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD DropTarget(APInfo* app, HWND window);
  virtual DWORD Copy(APInfo* app, LPCSTR name, HWND* result);
  virtual DWORD Rename(APInfo* app, LPCSTR name, HWND* result);
  // Plain "delete" is a C++ keyword; the exported counterpart is AppAuto_Delete.
  virtual DWORD doDelete(APInfo* app, LPCSTR name, HWND* result);
  // Virtual, so that destroying a handler through an AppAuto pointer runs the derived destructor.
  virtual ~AppAuto();
};

// A registered handler is destroyed by ReleaseAutoObjects, so the registering module must not
// delete it as well.
SRVAPI DWORD AppAutoRegister(APInfo* app, LONG kind, AppAuto* handler);
SRVAPI DWORD AppAuto_Identify(APInfo* app, LONG kind, HWND window, LONG* fileObject);
SRVAPI DWORD AppAuto_New(APInfo* app, LONG kind, HWND* result);
SRVAPI DWORD AppAuto_Attach(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Open(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Design(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Print(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Close(APInfo* app, LONG kind, HWND window);
SRVAPI DWORD AppAuto_Save(APInfo* app, LONG kind, HWND window, LPCSTR name);
SRVAPI DWORD AppAuto_InfoStructure(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Restructure(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Export(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Sort(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Add(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Empty(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Subtract(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_DropTarget(APInfo* app, LONG kind, HWND window);
SRVAPI DWORD AppAuto_Copy(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Rename(APInfo* app, LONG kind, LPCSTR name, HWND* result);
SRVAPI DWORD AppAuto_Delete(APInfo* app, LONG kind, LPCSTR name, HWND* result);

namespace coresvc {
// Destroys every registered handler (application shut-down).
void ReleaseAutoObjects(APInfo* app);
}  // namespace coresvc
