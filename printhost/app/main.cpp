// The print server program: one server per user, started by a client or by hand.
#include <string>
#include <vector>

#include "printhost/app.h"
#include "win32/sysinfo.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  printhost::CPrintHostApp app;
  if (!app.InitInstance(arguments)) return app.ExitInstance();
  return app.Run();
}
