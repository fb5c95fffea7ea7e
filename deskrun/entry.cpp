// The desktop program's entry, and the watcher a program over the desktop's code may register.
#include <cstdio>
#include <string>
#include <vector>

#include "app.h"
#include "deskrun/startopts.h"
#include "deskrun/watcher.h"
#include "vrplat/presenter.h"

namespace deskrun {
namespace {

const DesktopWatcher* gWatcher = nullptr;

}  // namespace

void SetDesktopWatcher(const DesktopWatcher* watcher) { gWatcher = watcher; }
const DesktopWatcher* Watcher() { return gWatcher; }

int DesktopMain(int argc, char** argv) {
  // A display that was asked for and cannot be reached ends the program at once: without it
  // the desktop would run on with nothing to show it.
  if (vrplat::presenter::Requested() && !vrplat::presenter::Start()) {
    std::fprintf(stderr,
                 "vandrel: the desktop cannot show its windows: the X display is not reachable (check DISPLAY); "
                 "nothing is started.\n");
    return 1;
  }
  const std::vector<std::string> arguments = DosFormOfHostPaths({argv + 1, argv + argc});
  return RunDesktopProgram(arguments, SW_SHOWNORMAL);
}

}  // namespace deskrun
