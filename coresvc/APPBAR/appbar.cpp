// The application bar's entries: placing the window that holds the document tab bar, taking
// its height off a rectangle, and the notifications that keep the tabs in step with the form
// and report documents of a document manager.
#include "coresvc/doctab.h"
#include "doctabint.h"

using namespace coresvc::appbar;

namespace {

bool FormOrReport(const AppBarNotice* notice) {
  return notice && notice->document && (notice->document->kind == 1 || notice->document->kind == 2);
}

}  // namespace

SRVAPI BOOL PositionAppBarWindow(HWND window, RECT rect, DWORD unused, int extra) {
  int height = rect.bottom - rect.top;
  int y = rect.top - height - extra + (extra > 0 ? 1 : 0);
  return SetWindowPos(window, nullptr, 0, y, rect.right - rect.left, height, SWP_SHOWWINDOW | SWP_NOZORDER);
}

SRVAPI void AddAppBarHeight(RECT* rect) {
  DocTabBar* bar = CurrentDocTabBar();
  if (!bar || !rect) return;
  RECT client = {};
  GetClientRect(bar->barWindow, &client);
  rect->bottom -= client.bottom - client.top;
}

SRVAPI void pfnAppBarNotifyNameChangeMgr(AppBarNotice* notice) {
  if (CurrentDocTabBar() && FormOrReport(notice)) RenameDocTab(notice->document->title, notice->document->window);
}

SRVAPI void pfnAppBarNotifyCreateMgr(AppBarNotice* notice) {
  if (!CurrentDocTabBar() || !FormOrReport(notice)) return;
  const AppBarDocument* d = notice->document;
  char text[260];
  lstrcpynA(text, d->title ? d->title : (d->kind == 1 ? "New Form" : "New Report"), sizeof text);
  AddDocTab(text, d->window);
}

SRVAPI void pfnAppBarNotifyDestroyMgr(AppBarNotice* notice) {
  if (CurrentDocTabBar() && FormOrReport(notice)) RemoveDocTab(notice->document->window);
}

SRVAPI LONG pfnAppBarNotifySelectMgr(AppBarNotice* notice) {
  if (!CurrentDocTabBar() || !FormOrReport(notice)) return 0;
  return SelectDocTab(notice->code == 3 ? nullptr : notice->document->window);
}
