// The single-instance channel of the running desktop: through it a later start identifies the
// desktop, brings it forward and hands over its documents.
#include "instance.h"

#include "deskrun/startopts.h"
#include "win32/user.h"

namespace deskrun {

bool DesktopEndpoint::Open() {
  listener_ = vrplat::ListenInstanceChannel(kDesktopClass);
  return listener_ != nullptr;
}

bool DesktopEndpoint::Serve(HWND desktop, DWORD milliseconds) {
  if (!listener_) return false;
  return listener_->Serve(milliseconds, [desktop](UINT message, WPARAM w, LPARAM l) -> LRESULT {
    if (!IsWindow(desktop)) return 0;
    if (message == WM_IDENTIFY) return SendMessageA(desktop, WM_IDENTIFY, 0, 0);
    if (message == kComeForward) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof placement;
      if (!GetWindowPlacement(desktop, &placement) || placement.showCmd != SW_SHOWMAXIMIZED)
        ShowWindow(desktop, SW_SHOWNORMAL);
      SetForegroundWindow(desktop);
      return 1;
    }
    if (message == WM_DODEFAULT && w == 0 && l == kHandOverMarker)
      return SendMessageA(desktop, WM_DODEFAULT, 0, kHandOverMarker);
    return 0;
  });
}

}  // namespace deskrun
