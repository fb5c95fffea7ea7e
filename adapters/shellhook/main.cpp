// shellhook: registers the document types for the user (--register), removes them
// (--unregister), and runs a verb of the document menu on files (--verb <command id> files),
// which the verb sets' desktop entries call.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shellhook.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: shellhook --register | --unregister | --verb <command id> <file>...\n");
  return 2;
}

std::string Absolute(const std::string& file) {
  if (!file.empty() && file[0] == '/') return file;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + file : file;
}

// The verb chosen for the files: the desktop performs it through its automation server, which
// is not built yet, so every file with an action is answered so and the command fails.
int Verb(const char* command, int count, char** names) {
  char* end = nullptr;
  const long id = std::strtol(command, &end, 10);
  if (!*command || *end) return Usage();
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) files.push_back(Absolute(names[i]));
  shellhook::DocumentMenu menu;
  shellhook::QueryMenu(&menu, files);
  std::size_t offset = 0;
  while (offset < menu.items.size() && menu.items[offset].commandId != id) ++offset;
  if (offset == menu.items.size()) {
    std::fprintf(stderr, "shellhook: the verb %ld is not offered for these files\n", id);
    return 2;
  }
  int unreached = 0;
  shellhook::InvokeMenu(menu, nullptr, unsigned(offset), [&](int dispatch, const std::string& file) {
    std::fprintf(stderr,
                 "shellhook: %s (action %d) on %s was not performed: the desktop's automation server is not built "
                 "yet\n",
                 menu.items[offset].text.c_str(), dispatch, file.c_str());
    ++unreached;
    return false;
  });
  return unreached ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--register") == 0) {
    const HRESULT hr = DllRegisterServer();
    if (hr == S_OK) return 0;
    std::fprintf(stderr, hr == E_UNEXPECTED ? "shellhook: the program's path cannot be registered (too long, or "
                                              "characters a desktop entry cannot carry)\n"
                                            : "shellhook: a registration file could not be written under %s\n",
                 shellhook::DataHome().c_str());
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--unregister") == 0) {
    if (DllUnregisterServer() == S_OK) return 0;
    std::fprintf(stderr, "shellhook: a registration file could not be removed under %s\n",
                 shellhook::DataHome().c_str());
    return 1;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--verb") == 0) return Verb(argv[2], argc - 3, argv + 3);
  return Usage();
}
