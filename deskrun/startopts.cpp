// The desktop's command line and the single-instance hand-over.
#include "deskrun/startopts.h"
#include "textcase.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regkeys.h"
#include "vrplat/hostpath.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/user.h"

namespace deskrun {

namespace {

struct SwitchEntry {
  char letter;
  bool takesValue;
};
const SwitchEntry kSwitches[] = {
#include "deskrun_switches.inc"
};

bool blank(char c) { return c == ' ' || c == '\t'; }

void addDocument(StartupOptions& o, const std::string& name) {
  if (o.documents.size() >= static_cast<size_t>(o.verbId > 0 ? kMaxVerbDocuments : kMaxDocuments)) return;
  if (name.size() > kMaxDocumentName) {
    o.refused.push_back(name);
    return;
  }
  o.documents.push_back(name);
}

void applyFlag(StartupOptions& o, char letter) {
  switch (letter) {
    case 'B': o.useRunningDesktop = true; break;
    case 'C': o.cleanDesktop = true; break;
    case 'M': o.showCommand = SW_SHOWMINNOACTIVE; break;
    case 'N': o.keepDirectories = true; break;
    case 'Y': o.keepDirectories = false; break;
    case 'Q': o.quiet = true; break;
    case 'S': o.fixedFrame = true; break;
    case 'T': o.fixedFrame = false; break;
    default: break;  // E, F and unknown letters are accepted and ignored
  }
}

void applyValue(StartupOptions& o, char letter, const std::string& value) {
  std::string* target = nullptr;
  switch (letter) {
    case 'D': target = &o.desktopSettingsFile; break;
    case 'I': target = &o.windowsSettingsFile; break;
    case 'O': target = &o.engineConfigFile; break;
    case 'P': target = &o.privateDirectory; break;
    case 'W': target = &o.workingDirectory; break;
    default: return;
  }
  if (value.size() > kMaxText) {
    o.refused.push_back(value);
    return;
  }
  *target = value;  // given twice, the last one counts
}

// The state machine over the text of "Flags".
void parseFlags(const std::string& flags, StartupOptions& o) {
  enum { Between, Letter, RestOfSwitch, ValuePending, InToken } state = Between;
  std::string token;
  char valueLetter = 0;  // 0 while the token is a document name
  auto endToken = [&]() {
    if (valueLetter)
      applyValue(o, valueLetter, token);
    else
      addDocument(o, token);
    token.clear();
    valueLetter = 0;
  };
  for (size_t i = 0; i < flags.size(); i++) {
    char c = flags[i];
    switch (state) {
      case Between:
        if (blank(c)) break;
        if (c == '-' || c == '/') {
          state = Letter;
        } else if (o.documents.size() < static_cast<size_t>(kMaxDocuments)) {
          token.assign(1, c);
          valueLetter = 0;
          state = InToken;
        }
        break;
      case Letter: {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!SwitchTakesValue(letter)) {
          applyFlag(o, letter);
          state = RestOfSwitch;
        } else if (i + 1 < flags.size() && !blank(flags[i + 1])) {
          size_t end = i + 1;
          while (end < flags.size() && (o.useRunningDesktop || !blank(flags[end]))) end++;
          applyValue(o, letter, flags.substr(i + 1, end - i - 1));
          i = end - 1;
          state = Between;
        } else {
          valueLetter = letter;
          state = ValuePending;
        }
        break;
      }
      case RestOfSwitch:
        if (blank(c)) state = Between;
        break;
      case ValuePending:
        if (blank(c)) break;
        token.assign(1, c);
        state = InToken;
        break;
      case InToken:
        if (blank(c) && !o.useRunningDesktop) {
          endToken();
          state = Between;
        } else {
          token += c;
        }
        break;
    }
  }
  if (state == InToken) endToken();
}

bool equalsNoCase(const std::string& a, const char* b) { return upper(a) == upper(b); }

}  // namespace

std::vector<std::string> DosFormOfHostPaths(const std::vector<std::string>& arguments) {
  std::vector<std::string> out;
  out.reserve(arguments.size());
  // Only a name with a host separator can be a host path; a switch such as "/B" is one
  // only when no such file exists.
  auto hostPath = [](const std::string& a) {
    struct stat st {};
    return a.find('/') != std::string::npos && a.find('\\') == std::string::npos && ::stat(a.c_str(), &st) == 0;
  };
  for (const std::string& a : arguments) {
    // A folder or file given with its switch ("-W/home/me/app") is the switch with its DOS form.
    const bool withSwitch = a.size() > 2 && a[0] == '-' &&
                            SwitchTakesValue(static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])))) &&
                            hostPath(a.substr(2));
    out.push_back(withSwitch ? a.substr(0, 2) + vrplat::DosPathOf(a.substr(2)) : hostPath(a) ? vrplat::DosPathOf(a) : a);
  }
  return out;
}

bool SwitchTakesValue(char letter) {
  for (const SwitchEntry& s : kSwitches)
    if (s.letter == letter) return s.takesValue;
  return false;
}

CommandLine ClassifyArguments(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.arguments = arguments;
  bool registerSystem = false, unregisterSystem = false, transfer = false, control = false;
  for (const std::string& a : arguments) {
    if (a == "-Embedding") line.embedding = true;
    if (a == "$FW") line.frameworkMode = true;
    bool switchForm = !a.empty() && (a[0] == '-' || a[0] == '/');
    if (switchForm && equalsNoCase(a.substr(1), "AUTOMATION")) line.automation = true;
    if (equalsNoCase(a, "/CLEANREG")) line.cleanRegistry = true;
    if (equalsNoCase(a, "/REGISTER")) registerSystem = true;
    if (equalsNoCase(a, "/UNREGISTER")) unregisterSystem = true;
    if (equalsNoCase(a, "/TRANSFERINI")) transfer = true;
    if (switchForm && a.size() > 6 && equalsNoCase(a.substr(1, 5), "VERB:")) {
      const std::string id = a.substr(6);
      char* end = nullptr;
      long value = std::strtol(id.c_str(), &end, 10);
      bool number = !id.empty() && std::isdigit(static_cast<unsigned char>(id[0])) && *end == '\0';
      line.verbId = number && value > 0 && value < 0x10000 ? static_cast<LONG>(value) : -1;
    }
    if (!control && a.size() > 5 && upper(a.substr(0, 5)) == "/OCX:") {
      control = true;
      std::string rest = a.substr(5);
      if (!rest.empty() && rest[0] == '"') {
        size_t close = rest.find('"', 1);
        rest = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      }
      line.controlPath = upper(rest);
    }
  }
  if (control)
    line.verb = Verb::RegisterControl;
  else if (registerSystem)
    line.verb = Verb::Register;
  else if (unregisterSystem)
    line.verb = Verb::Unregister;
  else if (transfer)
    line.verb = Verb::TransferIni;
  return line;
}

void ParseSwitches(const char* flags, const CommandLine& line, StartupOptions& o) {
  if (flags) parseFlags(flags, o);
  if (line.embedding) {
    o.cleanDesktop = true;
    o.quiet = true;
    o.showCommand = SW_SHOWMINNOACTIVE;
  }
  if (line.verbId > 0) o.verbId = line.verbId;
  char pending = 0;
  for (const std::string& a : line.arguments) {
    if (pending) {
      applyValue(o, pending, a);
      pending = 0;
    } else if (a == "$FW") {
      // framework mode: noted by ClassifyArguments
    } else if (!a.empty() && (a[0] == '-' || a[0] == '/')) {
      if (a.size() < 2) continue;
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])));
      if (!SwitchTakesValue(letter))
        applyFlag(o, letter);
      else if (a.size() > 2 && a[2] != ' ')
        applyValue(o, letter, a.substr(2));
      else
        pending = letter;
    } else {
      addDocument(o, a);
    }
  }
  if (line.automation) {
    o.showCommand = SW_MINIMIZE;
    o.quiet = true;
  }
}

bool ReadFlagsValue(std::string& flags) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kConfigurationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char buffer[520] = {};
  DWORD size = 519, type = 0;
  LONG rc = RegQueryValueExA(key, "Flags", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  buffer[size < 520 ? size : 519] = '\0';
  flags = buffer;
  return true;
}

bool HandOverToRunningDesktop(const StartupOptions& options, HANDLE* mapping, int* failedVerbs) {
  if (failedVerbs) *failedVerbs = 0;
  *mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSharedBlockSize, kSharedBlockName);
  bool existed = *mapping && GetLastError() == ERROR_ALREADY_EXISTS;
  if (!*mapping || !existed || !options.useRunningDesktop) return false;
  LRESULT answer = 0;
  if (!vrplat::SendInstanceMessage(kDesktopClass, WM_IDENTIFY, 0, 0, &answer) || answer != kIdentifyAnswer)
    return false;
  vrplat::SendInstanceMessage(kDesktopClass, kComeForward, TRUE, 0, &answer);
  char* block = static_cast<char*>(MapViewOfFile(*mapping, FILE_MAP_WRITE, 0, 0, kSharedBlockSize));
  if (!block) return true;  // no name can be passed; the documents count as handed over
  for (const std::string& name : options.documents) {
    size_t n = name.size() < kMaxDocumentName ? name.size() : kMaxDocumentName;
    std::memcpy(block, name.data(), n);
    block[n] = '\0';
    if (options.verbId <= 0) {
      vrplat::SendInstanceMessage(kDesktopClass, WM_DODEFAULT, 0, kHandOverMarker, &answer);
      continue;
    }
    answer = -1;
    bool reached = vrplat::SendInstanceMessage(kDesktopClass, WM_DODEFAULT, static_cast<WPARAM>(options.verbId),
                                               kHandOverVerbMarker, &answer);
    if (reached && answer == 0) continue;
    if (failedVerbs) ++*failedVerbs;
    if (reached)
      std::fprintf(stderr, "deskrun: the desktop could not carry out verb %ld on %s (error %ld)\n",
                   static_cast<long>(options.verbId), name.c_str(), static_cast<long>(answer));
    else
      std::fprintf(stderr, "deskrun: the desktop could not be reached for verb %ld on %s\n",
                   static_cast<long>(options.verbId), name.c_str());
  }
  UnmapViewOfFile(block);
  return true;
}

bool ReadHandedOverName(std::string& name) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kSharedBlockName);
  if (!mapping) return false;
  const char* block = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kSharedBlockSize));
  if (block) {
    name.assign(block, strnlen(block, kSharedBlockSize < 260 ? kSharedBlockSize : 260));
    UnmapViewOfFile(block);
  }
  CloseHandle(mapping);
  return block != nullptr;
}

}  // namespace deskrun
