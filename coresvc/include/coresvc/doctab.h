// The document tab bar (one tab per open document window of the desktop's MDI client, in a bar
// window that the desktop owns and whose messages it forwards here) and the application-bar
// entries around it.
#pragma once
#include <windows.h>
#include "coresvc/coresvcapi.h"

SRVAPI BOOL CreateDocTab(HINSTANCE module, HWND mdiClient, HWND barWindow, HFONT font);
SRVAPI void DestroyDocTab(void);
SRVAPI BOOL ShowDocTab(BOOL show);
SRVAPI void SizeDocTab(UINT sizeType, int width);
SRVAPI void RedrawDocTab(void);
SRVAPI void AddDocTab(LPCSTR title, HWND document);
SRVAPI void RenameDocTab(LPCSTR text, HWND document);
SRVAPI void RemoveDocTab(HWND document);
SRVAPI LONG SelectDocTab(HWND document);
SRVAPI void SelChangeDocTab(void);
SRVAPI void DrawBarDocTab(HDC dc);
SRVAPI void MouseMoveDocTab(int x, int y);
SRVAPI void LButtonDownDocTab(int x, int y);
SRVAPI void LButtonUpDocTab(int x, int y);
SRVAPI void RButtonDownDocTab(int x, int y);
SRVAPI void ToolTipMsgToDocTab(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
SRVAPI void TimerDocTab(void);
SRVAPI void DrawItemDocTab(void);

// The application bar.
struct AppBarDocument {
  LONG kind;  // 1 form, 2 report
  LPCSTR title;
  HWND window;
};
struct AppBarNotice {
  DWORD reserved;
  DWORD code;
  AppBarDocument* document;
};
SRVAPI BOOL PositionAppBarWindow(HWND window, RECT rect, DWORD unused, int extra);
SRVAPI void AddAppBarHeight(RECT* rect);
SRVAPI void pfnAppBarNotifyNameChangeMgr(AppBarNotice* notice);
SRVAPI void pfnAppBarNotifyCreateMgr(AppBarNotice* notice);
SRVAPI void pfnAppBarNotifyDestroyMgr(AppBarNotice* notice);
SRVAPI LONG pfnAppBarNotifySelectMgr(AppBarNotice* notice);
