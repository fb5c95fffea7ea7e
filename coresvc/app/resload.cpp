// Resource loading through the resource library, and the modal-dialog bookkeeping.
#include "coresvc/resload.h"

#include "coresvc/appinfo.h"
#include "coresvc/startup.h"
#include "win32/commctrl.h"

namespace {

const int kModalStateOperation = 24;

void TellOleApplication(APInfo* app, LONG begins) {
  OleApplicationObject* ole = static_cast<OleApplicationObject*>(app->oleApplication);
  if (!ole || !ole->operations) return;
  OleModalStateProc proc = reinterpret_cast<OleModalStateProc>(ole->operations[kModalStateOperation]);
  if (proc) proc(ole, begins);
}

}  // namespace

SRVAPI HINSTANCE GetResourceInst(void) { return coresvc::ResourceLibrary(); }

SRVAPI int APloadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
  return LoadStringA(GetResourceInst(), id, buffer, size);
}

SRVAPI int APloadStringW(HINSTANCE, UINT id, LPWSTR buffer, int size) {
  return LoadStringW(GetResourceInst(), id, buffer, size);
}

SRVAPI HANDLE APloadBitmap(HINSTANCE instance, LPCSTR name) {
  return LoadBitmapA(instance ? GetResourceInst() : nullptr, name);
}

SRVAPI HICON APloadIcon(LONG fromLibrary, LPCSTR name) {
  return LoadIconA(fromLibrary ? GetResourceInst() : nullptr, name);
}

SRVAPI HCURSOR APloadCursor(LONG fromLibrary, LPCSTR name) {
  return LoadCursorA(fromLibrary ? GetResourceInst() : nullptr, name);
}

SRVAPI HANDLE APloadImage(LONG fromLibrary, LPCSTR name, UINT type, int width, int height, UINT options) {
  return LoadImageA(fromLibrary ? GetResourceInst() : nullptr, name, type, width, height, options);
}

SRVAPI HANDLE APloadMenu(HINSTANCE, LPCSTR name) { return LoadMenuA(GetResourceInst(), name); }

SRVAPI HRSRC APfindResource(HINSTANCE, LPCSTR name, LPCSTR type) {
  return FindResourceA(GetResourceInst(), name, type);
}

SRVAPI HGLOBAL APloadResource(HINSTANCE, HRSRC info) { return LoadResource(GetResourceInst(), info); }

SRVAPI DWORD APsizeofResource(HINSTANCE, HRSRC info) { return SizeofResource(GetResourceInst(), info); }

SRVAPI HANDLE APimageList_LoadImage(HINSTANCE instance, LPCSTR name, int width, int grow, COLORREF mask, UINT type,
                                    UINT options) {
  return ImageList_LoadImageA(instance ? GetResourceInst() : nullptr, name, width, grow, mask, type, options);
}

SRVAPI HWND APcreateDialogParamA(HINSTANCE, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM param) {
  return CreateDialogParamA(GetResourceInst(), name, parent, procedure, param);
}

SRVAPI INT_PTR APdialogBoxParam(HINSTANCE, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM param) {
  HWND desktop = parent ? APgetDesktop(parent) : nullptr;
  APInfo* app = desktop ? AppGetInfo() : nullptr;
  DWORD flagsBefore = 0;
  LONG nesting = 0;
  if (app) {
    ++app->modalDepth;
    flagsBefore = app->flags;
    app->flags |= APF_MODAL;
    nesting = ResetErrorStackCount(app, 0);
    if (!(flagsBefore & APF_MODAL)) TellOleApplication(app, 1);
  }

  INT_PTR result = DialogBoxParamA(GetResourceInst(), name, parent, procedure, param);

  if (app && IsWindow(desktop)) {
    app = AppGetInfo();
    if (app) {
      --app->modalDepth;
      ResetErrorStackCount(app, nesting);
      app->flags = (app->flags & ~APF_MODAL) | (flagsBefore & APF_MODAL);
      if (!(flagsBefore & APF_MODAL)) TellOleApplication(app, 0);
      if (app->flags & APF_CLOSE_PENDING) {
        app->flags &= ~APF_CLOSE_PENDING;
        PostMessageA(desktop, WM_CLOSE, 0, 0);
      }
    }
  }
  return result;
}

SRVAPI INT_PTR APdialogBoxIndirectParam(HINSTANCE, const void* dialogTemplate, HWND parent, DLGPROC procedure,
                                        LPARAM param) {
  APInfo* app = (parent && APgetDesktop(parent)) ? AppGetInfo() : nullptr;
  LONG nesting = app ? ResetErrorStackCount(app, 0) : 0;
  INT_PTR result = DialogBoxIndirectParamA(GetResourceInst(), static_cast<LPCDLGTEMPLATEA>(dialogTemplate), parent,
                                           procedure, param);
  if (app && AppGetInfo() == app) ResetErrorStackCount(app, nesting);
  return result;
}
