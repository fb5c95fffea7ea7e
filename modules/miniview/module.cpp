// The module entry of the Project Viewer: the start arms the application record's viewer
// fields, so that View|Project Viewer opens it; code 10 restores a saved viewer.
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/forms.h"
#include "viewer.h"
#include "deskproto/modules.h"

extern "C" MINIVIEWAPI LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM lParam) {
  switch (code) {
    case DRIFTAL_START:
      if (APInfo* app = AppGetInfo()) {
        app->projectViewerPresent = 1;
        app->hwndProjectViewer = nullptr;
        app->projectViewerProc = reinterpret_cast<void*>(&OpenViewer);
      }
      return DRIFTAL_HANDSHAKE;
    case DRIFTAL_MEMORY: return 26288;
    case DRIFTAL_RESTORE_WINDOW: {
      const auto* reference = reinterpret_cast<const ViewerReference*>(lParam);
      if (!reference || !reference->name || std::strcmp(reference->name, "ProjectViewer") != 0) return 0;
      APInfo* app = AppGetInfo();
      if (app && app->hwndProjectViewer && IsWindow(app->hwndProjectViewer)) {
        APactivateWindow(app->hwndProjectViewer);
        return 0;
      }
      return reinterpret_cast<LRESULT>(CreateViewer(desktop, reference));
    }
    default: return 0;
  }
}
