// The desktop program: the framework's entry with the application object.
#include <string>
#include <vector>

#include "app.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return deskrun::RunDesktopProgram(arguments, SW_SHOWNORMAL);
}
