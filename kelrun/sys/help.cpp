// Help files for scripts: a help file opened at a context, its index, a topic by key or by a
// keyword table, and closed; the system's own help files are shown only when the help component
// is installed.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "sys/sysvalues.h"
#include "win32/module.h"
#include "win32/registry.h"

namespace kelsys {

namespace krhelp {

using D = kelDatum;
using A = kelDatum* const*;

// The system's own help files, which belong to the help component.
constexpr const char* kOwnHelpFiles[] = {"vnexper11.hlp", "vndl11en.hlp", "okel11.hlp",   "localsql.hlp",
                                         "vnrerror.hlp",  "zqesql11.hlp", "techsupp.hlp", "frame11.hlp",
                                         "KELTUT11.HLP",  "VDLTUT11.HLP", "uavn11en.hlp"};
constexpr char kHelpFolderKey[] = "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN";

HWND desktop() {
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}

// The help file argument as a full path; false when it cannot be read or resolved.
bool helpFile(D* arg, std::string* path) {
  std::string name;
  if (!tryTextArg(arg, &name) || name.size() > MAX_PATH) return false;
  return expandName(name, path) == 0;
}

// The folder the system's help files were installed in, or "".
std::string helpFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHelpFolderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char folder[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH, type = 0;
  const LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) ? std::string(folder) : std::string();
}

bool containsNoCase(const std::string& text, const std::string& part) {
  if (part.empty() || part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
    if (strncasecmp(text.c_str() + i, part.c_str(), part.size()) == 0) return true;
  return false;
}

// A file of the system's own may be shown only when the help component says it is installed;
// any other file is shown at once.
bool mayShow(const std::string& path) {
  const std::string folder = helpFolder();
  if (folder.empty() || !containsNoCase(path, folder)) return true;
  const std::size_t slash = path.find_last_of('\\');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  bool own = false;
  for (const char* f : kOwnHelpFiles)
    if (strcasecmp(file.c_str(), f) == 0) own = true;
  if (!own) return true;
  HMODULE services = LoadLibraryA("vndsrv32.dll");
  if (!services) return false;
  using Installed = BOOL (*)(const char*);
  auto installed = reinterpret_cast<Installed>(GetProcAddress(services, "isComponentInstalled"));
  const bool yes = installed && installed("VN_Help");
  FreeLibrary(services);
  return yes;
}

int showHelp(D* r, const std::string& path, UINT command, ULONG_PTR data) {
  return setLogical(r, DoCallHelp(desktop(), path.c_str(), command, data) != 0);
}

// helpShowContext(helpFileName, helpId) and helpShowIndex(helpFileName): checked for the help
// component; helpSetIndex(helpFileName, indexId) is not.
template <UINT Command, bool Checked>
int helpAt(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  std::string path;
  if (!helpFile(a[0], &path)) return 1;
  const ULONG_PTR id = Command == HELP_FINDER ? 0 : ULONG_PTR(DWORD(longArg(a[1])));
  if (Checked && !mayShow(path)) return 1;
  return showHelp(r, path, Command, id);
}

// helpShowTopic(helpFileName, topicKey): the topic of a key.
int helpShowTopic(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  std::string path, key;
  if (!helpFile(a[0], &path) || !tryTextArg(a[1], &key)) return 1;
  if (key.size() > MAX_PATH) key.resize(MAX_PATH);
  return showHelp(r, path, HELP_KEY, reinterpret_cast<ULONG_PTR>(key.c_str()));
}

// helpShowTopicInKeywordTable(helpFileName, keyTableLetter, topicKey): the multi-key record, its
// size, the table's letter (0 for none) and the key with its zero.
int helpShowTopicInKeywordTable(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  std::string path, letter, key;
  if (!helpFile(a[0], &path) || !tryTextArg(a[1], &letter) || !tryTextArg(a[2], &key)) return 1;
  const DWORD size = DWORD(key.size() + 6);
  std::vector<BYTE> record(size + 1, 0);
  std::memcpy(record.data(), &size, sizeof size);
  record[4] = letter.empty() ? 0 : BYTE(letter[0]);
  std::memcpy(record.data() + 5, key.c_str(), key.size() + 1);
  return showHelp(r, path, HELP_MULTIKEY, reinterpret_cast<ULONG_PTR>(record.data()));
}

// helpQuit(helpFileName): closes the file's help.
int helpQuit(int, A a, D* r) {
  clearStack();
  setLogical(r, false);
  std::string path;
  if (!helpFile(a[0], &path)) return 1;
  return showHelp(r, path, HELP_QUIT, 0);
}

// helpOnHelp(): how to use help, for the desktop window.
int helpOnHelp(int, A, D* r) { return setLogical(r, DoCallHelp(desktop(), "", HELP_HELPONHELP, 0) != 0); }

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kBindings[] = {
    {Sys, 90, "helpOnHelp", helpOnHelp},
    {Sys, 91, "helpShowContext", helpAt<HELP_CONTEXT, true>},
    {Sys, 92, "helpSetIndex", helpAt<HELP_CONTEXT, false>},
    {Sys, 93, "helpShowIndex", helpAt<HELP_FINDER, true>},
    {Sys, 94, "helpShowTopic", helpShowTopic},
    {Sys, 95, "helpShowTopicInKeywordTable", helpShowTopicInKeywordTable},
    {Sys, 96, "helpQuit", helpQuit},
};

}  // namespace krhelp

const kelRoutineBinding* kelHelpBindings(int* count) {
  *count = int(sizeof krhelp::kBindings / sizeof krhelp::kBindings[0]);
  return krhelp::kBindings;
}

}  // namespace kelsys
