// The desktop's server of conversations.
#include "ddeserve.h"

#include "app.h"
#include "coresvc/dde.h"
#include "deskrun/watcher.h"

namespace deskrun {

// Opens the conversation server under kDdeService and closes conversations at the end; when
// InitServer answers zero, the watcher's notServing callback, if set, is told.
bool StartDdeServer(HWND desktop) {
  const bool serving = InitServer(desktop, kDdeService) != 0;
  TraceStep(serving ? "conversation server" : "conversation server: taken");
  if (!serving)
    if (const DesktopWatcher* watcher = Watcher(); watcher && watcher->notServing) watcher->notServing(desktop);
  return serving;
}

void StopDdeServer() {
  KillClient();
  KillServer();
}

}  // namespace deskrun
