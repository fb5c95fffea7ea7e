// shellhook: registers the document types for the user (--register), removes them
// (--unregister), and runs a verb of the document menu on files (--verb <command id> files),
// which the verb sets' desktop entries call.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "shellhook.h"

extern char** environ;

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

// The desktop program beside this one.
std::string DesktopProgram() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "deskrun";
  std::string path(self, std::size_t(n));
  return path.substr(0, path.rfind('/') + 1) + "deskrun";
}

// Runs the desktop program with the arguments (no shell between) and waits for it: true when it
// ended with 0.
bool RunDesktop(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What one start of the desktop takes: the dispatch id and a whole selection. One start, because
// when no desktop runs that start becomes the desktop, and ends only when the user closes it.
constexpr std::size_t kFilesPerStart = shellhook::kMaxSelection;

// The verb chosen for the files: each file with an action goes, in selection order, to the
// running desktop (`deskrun -b -verb:<dispatch id> files`), which calls that method of its
// automation server; the desktop starts when none runs. Files with the same action in a row
// travel together.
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
  std::vector<std::pair<int, std::string>> calls;
  shellhook::InvokeMenu(menu, nullptr, unsigned(offset), [&](int dispatch, const std::string& file) {
    calls.emplace_back(dispatch, file);
    return true;
  });
  const std::string program = DesktopProgram();
  int failed = 0;
  for (std::size_t at = 0; at < calls.size();) {
    std::vector<std::string> arguments = {"-b", "-verb:" + std::to_string(calls[at].first)};
    std::size_t next = at;
    while (next < calls.size() && calls[next].first == calls[at].first && next - at < kFilesPerStart)
      arguments.push_back(calls[next++].second);
    if (!RunDesktop(program, arguments)) {
      ++failed;
      std::fprintf(stderr, "shellhook: %s (action %d) was not carried out by the desktop (%s) for %zu file(s)\n",
                   menu.items[offset].text.c_str(), calls[at].first, program.c_str(), next - at);
    }
    at = next;
  }
  return failed ? 3 : 0;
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
