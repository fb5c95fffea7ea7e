// The interfaces between the desktop and its add-ins: IVandrel, which the desktop hands every
// add-in, and the command interface by which an add-in object puts entries into the desktop's
// module menus, runs their commands and gives help for them. An add-in library exports
// VandrelRegisterAddin(IVandrel*), answering its add-in object (or null to decline).
#pragma once
#include <windows.h>

#include "win32/combase.h"

struct IVandrel : IUnknown {
  virtual HWND STDMETHODCALLTYPE GetDesktopWindow() = 0;
  virtual HWND STDMETHODCALLTYPE GetMDIClient() = 0;
  // The menu replaces the desktop's menu; its owner word travels with it.
  virtual LRESULT STDMETHODCALLTYPE SetMenu(void* owner, HMENU menu) = 0;
  virtual LRESULT STDMETHODCALLTYPE RestoreMenu() = 0;
  virtual LRESULT STDMETHODCALLTYPE RefreshMenu() = 0;
  virtual LRESULT STDMETHODCALLTYPE RedrawMenu() = 0;
  // Panes 0 to 255 only.
  virtual void STDMETHODCALLTYPE SetStatusFormat(int panes, const int* widths) = 0;
  virtual void STDMETHODCALLTYPE SetStatusText(int pane, LPCSTR text) = 0;
  virtual BOOL STDMETHODCALLTYPE ShowHelp(DWORD context) = 0;
  virtual LRESULT STDMETHODCALLTYPE DoCommand(UINT command) = 0;
  // Logs the error and does not return: the desktop's guard around the add-in's command or help
  // request takes over.
  virtual void STDMETHODCALLTYPE RaiseError(DWORD code, LPCSTR text) = 0;
  virtual HINSTANCE STDMETHODCALLTYPE GetResourceInstance() = 0;
  virtual IUnknown* STDMETHODCALLTYPE GetAutomationObject() = 0;
};

// The menu kinds of ItemBelongsTo: the module menu slots in order.
enum VandrelMenuKind { kAddinNew, kAddinOpen, kAddinUtilities, kAddinNetwork, kAddinSettings, kAddinFile,
                       kAddinProp, kAddinTool, kAddinHelp };

struct IVandrelAddinCommands : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual int STDMETHODCALLTYPE GetItemCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
  // Called before the item's menu is taken.
  virtual void STDMETHODCALLTYPE PrepareItem(int item) = 0;
  // Nonzero in the low byte when the item belongs to the menu kind.
  virtual int STDMETHODCALLTYPE ItemBelongsTo(int item, int menuKind) = 0;
  virtual HMENU STDMETHODCALLTYPE GetItemMenu(int item) = 0;
  virtual void STDMETHODCALLTYPE RunCommand(WORD command) = 0;
  virtual void STDMETHODCALLTYPE CommandHelp(WORD command) = 0;
};

// {656905B2-A8F6-11CF-8859-0020AF329469}
inline constexpr IID IID_IVandrelAddinCommands = {
    0x656905B2, 0xA8F6, 0x11CF, {0x88, 0x59, 0x00, 0x20, 0xAF, 0x32, 0x94, 0x69}};

typedef IUnknown* (WINAPI* VandrelRegisterAddinProc)(IVandrel* desktop);
