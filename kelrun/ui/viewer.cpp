// The project viewer for scripts: opened, closed, refreshed and queried through the viewer's
// fields of the application record, and forbidden or allowed.
#include "coresvc/appinfo.h"
#include "coresvc/forms.h"
#include "coresvc/pathutil.h"
#include "sys/sysvalues.h"
#include "win32/user.h"

namespace kelsys {

namespace krviewer {

using D = kelDatum;
using A = kelDatum* const*;

bool viewerShown(const APInfo* app) {
  return app && app->hwndProjectViewer && IsWindow(app->hwndProjectViewer) && IsWindowVisible(app->hwndProjectViewer);
}
bool closeViewer(APInfo* app) {
  if (!viewerShown(app)) return false;
  SendMessageA(app->hwndProjectViewer, WM_CLOSE, 0, 0);
  app->hwndProjectViewer = nullptr;
  if (app->hwndDesktop) APactivateNextWindow(APgetActiveChild(app->hwndDesktop));
  return true;
}

// While the viewer is restricted nothing is opened and nothing stored: the active desktop child
// would otherwise be kept as the viewer, and a later close would close it.
int open(int, A, D* r) {
  APInfo* app = AppGetInfo();
  if (!app) return setLogical(r, false);
  HWND w = app->hwndProjectViewer;
  if (w && IsWindow(w)) {
    if (!IsWindowVisible(w)) ShowWindow(w, SW_SHOW);
    return setLogical(r, true);
  }
  if (!app->projectViewerPresent || !app->projectViewerProc || !app->hwndDesktop) return setLogical(r, false);
  reinterpret_cast<void (*)(HWND)>(app->projectViewerProc)(app->hwndDesktop);
  app->hwndProjectViewer = reinterpret_cast<HWND>(SendMessageA(app->hwndDesktop, WM_MDIGETACTIVE, 0, 0));
  return setLogical(r, true);
}
int close(int, A, D* r) { return setLogical(r, closeViewer(AppGetInfo())); }
int isOpen(int, A, D* r) { return setLogical(r, viewerShown(AppGetInfo())); }
int isRestricted(int, A, D* r) {
  const APInfo* app = AppGetInfo();
  return setLogical(r, app && app->projectViewerPresent == 0);
}
int refresh(int, A, D* r) {
  const APInfo* app = AppGetInfo();
  FileSystemNotifyChange(app ? app->hwndDesktop : nullptr, 0, 0, nullptr);
  return setLogical(r, true);
}
int restrict(int, A, D* r) {
  APInfo* app = AppGetInfo();
  if (!app) return setLogical(r, false);
  closeViewer(app);
  app->projectViewerPresent = 0;
  return setLogical(r, true);
}
int unRestrict(int, A, D* r) {
  APInfo* app = AppGetInfo();
  if (!app) return setLogical(r, false);
  app->projectViewerPresent = 1;
  return setLogical(r, true);
}

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 213, "projectViewerClose", close},
    {Sys, 214, "projectViewerIsOpen", isOpen},
    {Sys, 215, "projectViewerIsRestricted", isRestricted},
    {Sys, 216, "projectViewerOpen", open},
    {Sys, 217, "projectViewerRefresh", refresh},
    {Sys, 218, "projectViewerRestrict", restrict},
    {Sys, 219, "projectViewerUnRestrict", unRestrict},
};

}  // namespace krviewer

const kelRoutineBinding* kelProjectViewerBindings(int* count) {
  *count = int(sizeof krviewer::kBindings / sizeof krviewer::kBindings[0]);
  return krviewer::kBindings;
}

}  // namespace kelsys
