// The desktop module's file actions: running a program, with parameters the user types or
// without, and opening a document with the program of its extension, always from an argument
// vector.
#include "runfile.h"
#include "textcase.h"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "coresvc/dbsvc.h"
#include "coresvc/dosfile.h"
#include "coresvc/pathutil.h"
#include "coresvc/startup.h"
#include "dialogs.h"
#include "win32/file.h"
#include "vrplat/hostpath.h"
#include "vrplat/spawn.h"
#include "win32/menus.h"
#include "win32/registry.h"
#include "win32/string.h"
#include "win32/user.h"


namespace deskrun {

namespace {

std::string extensionOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

std::string fileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A candidate program: it exists, or the search path finds it.
bool findProgram(const std::string& candidate, std::string& found) {
  if (candidate.empty()) return false;
  if (FileExists(candidate.c_str())) {
    found = candidate;
    return true;
  }
  char buffer[MAX_PATH];
  LPSTR part = nullptr;
  DWORD n = SearchPathA(nullptr, candidate.c_str(), nullptr, MAX_PATH, buffer, &part);
  if (n == 0 || n >= MAX_PATH) return false;
  found = buffer;
  return true;
}

std::string readClassesValue(const std::string& subKey) {
  if (subKey.size() >= MAX_PATH) return "";
  char data[MAX_PATH] = {};
  LONG size = MAX_PATH - 1;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, subKey.c_str(), data, &size) != ERROR_SUCCESS) return "";
  data[MAX_PATH - 1] = '\0';
  return data;
}

}  // namespace

bool IsProgramFile(const std::string& path) {
  std::string ext = upper(extensionOf(path));
  return ext == "EXE" || ext == "COM" || ext == "BAT";
}

std::vector<std::string> OpenCommandCandidates(const std::string& command) {
  std::vector<std::string> out;
  if (!command.empty() && command[0] == '"') {
    size_t close = command.find('"', 1);
    if (close != std::string::npos) out.push_back(command.substr(1, close - 1));
  }
  for (size_t i = 0; i < command.size(); i++) {
    if (command[i] == ' ' && i > 0) out.push_back(command.substr(0, i));
    if (i + 1 == command.size()) out.push_back(command);
  }
  return out;
}

std::string FindAssociatedProgram(const std::string& fullPath) {
  if (IsProgramFile(fullPath)) return fullPath;
  std::string ext = extensionOf(fullPath);
  if (ext.empty()) return "";
  std::string documentClass = readClassesValue("." + ext);
  if (documentClass.empty() || documentClass.size() + std::strlen("\\Shell\\Open\\Command") >= MAX_PATH) return "";
  std::string command = readClassesValue(documentClass + "\\Shell\\Open\\Command");
  for (const std::string& candidate : OpenCommandCandidates(command)) {
    std::string found;
    if (findProgram(candidate, found)) return found;
  }
  return "";
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false, any = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) out.push_back(current);
  return out;
}

// Each program started is reaped when it ends, so none lingers.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::string host;
  if (!vrplat::HostPathOf(program.c_str(), host)) return 0;
  std::vector<std::string> argv = {host};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return vrplat::SpawnReaped(argv, false);
}

std::string FullPathOf(HWND desktop, const char* name) {
  char in[MAX_PATH + 2] = {}, out[MAX_PATH + 2] = {};
  std::strncpy(in, name ? name : "", MAX_PATH);
  VNMSession* session = desktop ? VNMgetSession(desktop) : nullptr;
  VNMfullPathname(session, in, out);
  return out[0] ? out : in;
}

void RunWithProgram(HWND desktop, const char* name) {
  std::string full = FullPathOf(desktop, name);
  std::string program = FindAssociatedProgram(full);
  if (program.empty()) return;
  if (program == full) {
    StartProgram(full, {});
    return;
  }
  // A host program takes the document by its host path.
  std::string host;
  if (!vrplat::HostPathOf(full.c_str(), host)) return;
  StartProgram(program, {host});
}

int RunWithParametersText(HWND desktop, const char* name, const std::string& parameters) {
  std::string full = FullPathOf(desktop, name);
  return StartProgram(full, SplitParameters(parameters)) != 0;
}

int RunWithParameters(HWND desktop, const char* name) {
  std::string parameters;
  if (!AskRunParameters(desktop, fileNameOf(name ? name : ""), parameters)) return 0;
  return RunWithParametersText(desktop, name, parameters);
}

HMENU DesktopModuleMenu(HWND desktop, const char* name) {
  std::string full = FullPathOf(desktop, name);
  std::string program = FindAssociatedProgram(full);
  if (program.empty()) return nullptr;
  bool isProgram = program == full;
  std::string programUpper = upper(program);
  if (!isProgram &&
      (programUpper.find("VDLWIN32") != std::string::npos || programUpper.find("DESKRUN") != std::string::npos))
    return nullptr;  // the system's own modules open these
  std::string programName = fileNameOf(program);
  HMENU menu = CreatePopupMenu();
  char text[512];
  wsprintfA(text, GetRCString(nullptr, 14117), programName.c_str());
  AppendMenuA(menu, MF_STRING, kCmdRun, text);
  if (isProgram) {
    wsprintfA(text, GetRCString(nullptr, 14118), programName.c_str());
    AppendMenuA(menu, MF_STRING, kCmdRunWithParameters, text);
  }
  return menu;
}

LRESULT DesktopModuleCommand(HWND desktop, UINT command, const char* name) {
  if (command == kCmdRun) RunWithProgram(desktop, name);
  if (command == kCmdRunWithParameters) RunWithParameters(desktop, name);
  return 0;
}

}  // namespace deskrun
