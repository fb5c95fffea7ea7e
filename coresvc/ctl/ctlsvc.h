// The window classes and dialog templates of the service library's own controls that
// library start-up registers and checks: the bitmap push-button, the drive-and-alias
// tree, the splash window and the progress thermometer, and the file-selection template.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

SRVAPI ATOM WINAPI BtnRegisterControlClass(HINSTANCE module, HINSTANCE fallbackModule);
SRVAPI LRESULT CALLBACK BtnWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
SRVAPI BOOL FSfindSelectFileTemplate(HINSTANCE module);
SRVAPI BOOL RegisterDrvTreeClass(HINSTANCE module);
SRVAPI ATOM RegisterSplashClasses(HINSTANCE module);

namespace coresvc {

// The control-drawing code's image cache: a bitmap with its cell size per entry.
struct ControlImage {
  HBITMAP bitmap;
  int cellWidth;
  int cellHeight;
};
ControlImage* ControlImageCache();  // four entries
// Deletes the bitmaps of entries 0, 1 and 3 and clears their handles.
void DeleteControlImages();
// The module that bitmap buttons load their pictures from when the creating module lacks them.
HINSTANCE ButtonFallbackModule();
// The file-selection template found at start-up (null until then).
HRSRC SelectFileTemplate();
// Registers the edit and button classes the dialog templates name (VandrelEdit, VandrelButton).
void RegisterTemplateClasses();
// The file-selection dialogs' own procedure (fsdialog.cpp): a dialog that adds controls of its
// own hands it every message it does not take.
INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The drive tree's window procedure (drvtree.cpp).
WNDPROC DriveTreeProc();
// The splash window's and the thermometer's procedures (splash.cpp).
WNDPROC SplashProc();
WNDPROC ThermoProc();

}  // namespace coresvc
