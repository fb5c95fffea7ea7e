// The command line: the one-shot verbs that do their work and end the program, and everything
// handled before the desktop window exists.
#include "verbs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "coresvc/apputil.h"
#include "coresvc/dbconfig.h"
#include "coresvc/startup.h"
#include "provision.h"
#include "regkeys.h"
#include "selfreg.h"
#include "deskrun/settings.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/profile.h"
#include "win32/registry.h"
#include "win32/time.h"
#include "win32/user.h"

namespace deskrun {

namespace {

// The text of this resource is read as a number: how many bytes HandleCommandLine tries to
// allocate at the start.
constexpr UINT kMemoryProbeText = 14119;
constexpr UINT kNoMemoryText = 14069;

// Splits a double-NUL list of names.
std::vector<std::string> nameList(const char* buffer, size_t limit) {
  std::vector<std::string> out;
  // Stops at an empty name, which is the second NUL, or at the limit: "A", NUL, "BC", NUL, NUL
  // gives A and BC.
  for (const char* p = buffer; *p && out.size() < limit; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

}  // namespace

// Removes the old Vndlwin key first, then copies each section of the settings file to a subkey of
// the desktop key with its entries as string values. A section whose subkey cannot be made is
// passed over and the rest still go across.
void TransferOldSettings() {
  HKEY product = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_ALL_ACCESS, &product) == ERROR_SUCCESS) {
    RegDeepDeleteKey(product, "Vndlwin", 2, 10);  // with all its subkeys
    RegCloseKey(product);
  }
  HKEY desk = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &desk, nullptr) !=
      ERROR_SUCCESS)
    return;
  char sections[1024] = {};
  // The size given is one less than the zeroed buffer, so the list ends in NULs even if the file
  // holds more sections than fit.
  GetPrivateProfileSectionNamesA(sections, 1023, "VNWWIN.INI");
  for (const std::string& section : nameList(sections, 255)) {
    char keys[1024] = {};
    // A null key name makes Windows return the names of the section's keys as a double-NUL list
    // instead of one value.
    GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, 1023, "VNWWIN.INI");
    HKEY sub = nullptr;
    if (RegCreateKeyExA(desk, section.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) != ERROR_SUCCESS)
      continue;
    for (const std::string& key : nameList(keys, 255)) {
      // These four entries are deliberately not carried over; the comparison ignores case.
      if (EqualNoCase(key, "Title") || EqualNoCase(key, "ProtoFile") || EqualNoCase(key, "ProtoFilePrt") ||
          EqualNoCase(key, "BitmapButtons"))
        continue;
      char value[512] = {};
      GetPrivateProfileStringA(section.c_str(), key.c_str(), "NotFound", value, 511, "VNWWIN.INI");
      // The size counts the terminating NUL, as a REG_SZ value requires.
      RegSetValueExA(sub, key.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     static_cast<DWORD>(std::strlen(value) + 1));
    }
    RegCloseKey(sub);
  }
  RegCloseKey(desk);
}

// Loads the library to see whether it has the registration export; the export is not called here.
// Besides the answers named in the header, 2 means that the AddIns key could not be opened or the
// library could not be added to the list.
int RegisterAddInVerb(const std::string& library) {
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) return 4;
  int outcome = 0;
  if (!GetProcAddress(module, "VandrelRegisterAddin")) {
    outcome = 3;
  } else {
    HKEY key = nullptr;
    std::string path = std::string(kProductKey) + "\\AddIns";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      outcome = 2;
    } else {
      DWORD count = 0, size = sizeof count, type = 0;
      // A missing Count, or one that is not a DWORD, is taken as an empty list.
      if (RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
          type != REG_DWORD)
        count = 0;
      // The entries are values named "1" up to Count. The comparison is exact, so the same path in
      // other case counts as a different library.
      for (DWORD i = 1; i <= count && outcome == 0; i++) {
        char name[MAX_PATH + 1] = {};
        // Reset for each entry because the query overwrites it with the size of the value it
        // found.
        DWORD n = MAX_PATH;
        if (RegQueryValueExA(key, std::to_string(i).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(name), &n) ==
                ERROR_SUCCESS &&
            library == name)
          outcome = 1;
      }
      RegCloseKey(key);
      if (outcome == 0 && !AddAddinToList(library)) outcome = 2;
    }
  }
  FreeLibrary(module);
  return outcome;
}

// True means that the verb was recognised, not that it succeeded: missing arguments or a refused
// alias also answer true, with a line on stderr for -ALIAS.
bool RunDatabaseVerbs(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  if (EqualNoCase(arguments[0], "-ADDIN")) {
    if (arguments.size() > 1) RegisterAddInVerb(arguments[1]);  // the outcome is not shown
    return true;
  }
  if (EqualNoCase(arguments[0], "-ALIAS")) {
    if (arguments.size() < 4) {
      std::fprintf(stderr, "deskrun: -ALIAS needs the alias's name, its parameters and its driver type\n");
      return true;
    }
    WORD r = VNMaddConfiguredAlias(arguments[1].c_str(), arguments[2].c_str(), arguments[3].c_str());
    if (r) std::fprintf(stderr, "deskrun: the alias %s was not added (error %u)\n", arguments[1].c_str(), unsigned(r));
    return true;
  }
  return false;
}

// Works in a fixed order: memory probe, one-shot verbs, provisioning of the user, start options,
// then the hand-over to a running desktop. Each false return has set a field of outcome that tells
// why the program ends.
bool HandleCommandLine(const std::vector<std::string>& arguments, INT processShowCommand, StartupOptions& options,
                       HANDLE* mapping, CommandLineOutcome& outcome) {
  outcome = CommandLineOutcome();
  outcome.startTicks = GetTickCount();
  *mapping = nullptr;
  CommandLine line = ClassifyArguments(arguments);

  // Enough memory to run at all.
  long probe = std::strtol(GetRCString(nullptr, kMemoryProbeText), nullptr, 10);
  // With nothrow a shortage shows up as null and can be reported. If the resource text is not a
  // positive number, the probe is skipped.
  void* block = probe > 0 ? ::operator new(static_cast<size_t>(probe), std::nothrow) : nullptr;
  if (probe > 0 && !block) {
    MessageBoxA(nullptr, GetRCString(nullptr, kNoMemoryText), nullptr, MB_OK);
    outcome.earlyFailure = true;
    return false;
  }
  ::operator delete(block);
  // The OLE bridge library carries no version information in this build: it passes.

  switch (line.verb) {
    case Verb::RegisterControl:
      outcome.exitCode = RegisterControlFile(line.controlPath) ? 0 : 1;
      outcome.verbRan = true;
      return false;
    case Verb::Register:
      outcome.exitCode = RegisterSystem();
      outcome.verbRan = true;
      return false;
    case Verb::Unregister:
      UnregisterSystem();
      outcome.verbRan = true;
      return false;
    case Verb::TransferIni:
      TransferOldSettings();
      outcome.verbRan = true;
      return false;
    case Verb::None: break;
  }
  // Reached only when no one-shot verb was given; a negative id ends the program with exit code 2
  // before provisioning touches the user's settings.
  if (line.verbId < 0) {
    std::fprintf(stderr, "deskrun: -verb: needs the dispatch id of a verb, a positive number\n");
    outcome.verbRan = true;
    outcome.exitCode = 2;
    return false;
  }
  outcome.cleanRegistryCopy = line.cleanRegistry;
  outcome.frameworkMode = line.frameworkMode;

  // Comes after the one-shot verbs, which therefore end without provisioning, and before the
  // stored flags are read.
  ProvisionUser(line.cleanRegistry);
  std::string flags;
  bool haveFlags = ReadFlagsValue(flags);
  options = StartupOptions();
  ParseSwitches(haveFlags ? flags.c_str() : nullptr, line, options);
  // A show command of 0 after parsing counts as not chosen, and the one the process was started
  // with is used.
  if (options.showCommand == 0) options.showCommand = processShowCommand;
  int failedVerbs = 0;
  // When a running desktop takes over, this process ends; the exit code is 1 if at least one
  // handed-over verb failed.
  if (HandOverToRunningDesktop(options, mapping, &failedVerbs)) {
    outcome.handedOver = true;
    outcome.exitCode = failedVerbs ? 1 : 0;
    return false;
  }
  return true;
}

}  // namespace deskrun
