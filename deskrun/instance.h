// The running desktop's end of the single-instance hand-over: the per-user channel through
// which a later start identifies the desktop, brings it forward and hands over its documents.
#pragma once
#include <memory>

#include "win32/sync.h"
#include "win32/types.h"

namespace deskrun {

class DesktopEndpoint {
 public:
  // Opens the endpoint; false when another desktop of this user already listens.
  bool Open();
  void Close() { listener_.reset(); }
  bool isOpen() const { return listener_ != nullptr; }
  // Serves the requests waiting (within `milliseconds`) for the desktop window. Only the
  // identify request, the come-forward request and WM_DODEFAULT with the hand-over marker
  // are taken; a request of any other form carries nothing this process can read and is
  // answered 0.
  bool Serve(HWND desktop, DWORD milliseconds = 0);

 private:
  std::unique_ptr<vrplat::InstanceListener> listener_;
};

}  // namespace deskrun
