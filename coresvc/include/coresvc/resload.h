// Resource loading through the resource library: every wrapper uses the resource
// library's module whatever instance the caller passes, and the modal-dialog wrapper
// keeps the application's modal bookkeeping.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

// Thin wrappers over the Win32 resource calls for strings, images, menus and dialogs. Raw
// resources go through a chain: APfindResource yields the HRSRC that APloadResource and
// APsizeofResource then take.
SRVAPI HINSTANCE GetResourceInst(void);
SRVAPI int APloadStringA(HINSTANCE ignored, UINT id, LPSTR buffer, int size);
SRVAPI int APloadStringW(HINSTANCE ignored, UINT id, LPWSTR buffer, int size);
SRVAPI HANDLE APloadBitmap(HINSTANCE instance, LPCSTR name);
SRVAPI HICON APloadIcon(LONG fromLibrary, LPCSTR name);
SRVAPI HCURSOR APloadCursor(LONG fromLibrary, LPCSTR name);
SRVAPI HANDLE APloadImage(LONG fromLibrary, LPCSTR name, UINT type, int width, int height, UINT options);
SRVAPI HANDLE APloadMenu(HINSTANCE ignored, LPCSTR name);
SRVAPI HRSRC APfindResource(HINSTANCE ignored, LPCSTR name, LPCSTR type);
// The HRSRC should come from APfindResource: such a handle has meaning only with the module it was
// found in, and the ignored instance cannot name another one.
SRVAPI HGLOBAL APloadResource(HINSTANCE ignored, HRSRC info);
SRVAPI DWORD APsizeofResource(HINSTANCE ignored, HRSRC info);
SRVAPI HANDLE APimageList_LoadImage(HINSTANCE instance, LPCSTR name, int width, int grow, COLORREF mask, UINT type,
                                    UINT options);
SRVAPI HWND APcreateDialogParamA(HINSTANCE ignored, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM param);
SRVAPI INT_PTR APdialogBoxParam(HINSTANCE ignored, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM param);
// Takes a dialog template already in memory, so unlike APdialogBoxParam it needs no resource name.
SRVAPI INT_PTR APdialogBoxIndirectParam(HINSTANCE ignored, const void* dialogTemplate, HWND parent, DLGPROC procedure,
                                        LPARAM param);
