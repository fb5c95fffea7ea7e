// The desktop program: the framework's entry with the application object.
#include <string>
#include <vector>

#include "app.h"

// The libraries that export an ordinal table each define the table's symbol, and the desktop
// loads several of them; under AddressSanitizer that counts as one global defined twice.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return deskrun::RunDesktopProgram(arguments, SW_SHOWNORMAL);
}
