// The desktop program: the framework's entry with the application object.
#include <cstdio>
#include <string>
#include <vector>

#include "app.h"
#include "deskrun/startopts.h"
#include "vrplat/presenter.h"

int main(int argc, char** argv) {
  // A display that was asked for and cannot be reached ends the program at once: without it
  // the desktop would run on with nothing to show it.
  if (vrplat::presenter::Requested() && !vrplat::presenter::Start()) {
    std::fprintf(stderr,
                 "vandrel: the desktop cannot show its windows: the X display is not reachable (check DISPLAY); "
                 "nothing is started.\n");
    return 1;
  }
  const std::vector<std::string> arguments = deskrun::DosFormOfHostPaths({argv + 1, argv + argc});
  return deskrun::RunDesktopProgram(arguments, SW_SHOWNORMAL);
}
