// The desktop's command line: the one-shot verbs, the switches of the registry value "Flags"
// and of the arguments, and the hand-over of documents to a desktop that already runs.
#pragma once
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "win32/types.h"
#include "deskproto/messages.h"

#ifndef WM_IDENTIFY
#endif

namespace deskrun {

constexpr int kMaxDocuments = 10;
// A verb's files: one start carries a whole selection of the file manager.
constexpr int kMaxVerbDocuments = 256;
constexpr size_t kMaxDocumentName = 255;  // what the hand-over block carries
constexpr size_t kMaxText = 259;          // directories and file names of the switches

// The parsed command line; it travels with the desktop window for its whole life.
struct StartupOptions {
  std::string workingDirectory;
  std::string privateDirectory;
  std::string engineConfigFile;
  std::string windowsSettingsFile;
  std::string desktopSettingsFile;
  INT showCommand = 0;
  bool quiet = false;
  bool cleanDesktop = false;
  bool keepDirectories = false;
  bool fixedFrame = false;
  bool started = true;
  bool useRunningDesktop = false;
  // "-verb:<dispatch id>": the documents are not opened but each given to that method of the
  // automation server, in order (0: none).
  LONG verbId = 0;
  std::vector<std::string> documents;  // at most kMaxDocuments (kMaxVerbDocuments with a verb)
  // Texts that were too long to take: refused whole, each named here for the user.
  std::vector<std::string> refused;
};

// The one-shot verb a command line asks for, in the order they are tested.
enum class Verb { None, RegisterControl, Register, Unregister, TransferIni };

struct CommandLine {
  std::vector<std::string> arguments;  // after the program name
  bool embedding = false;              // "-Embedding", exact case
  bool automation = false;             // "-Automation" or "/Automation", any case
  bool cleanRegistry = false;          // "/CLEANREG"
  bool frameworkMode = false;          // "$FW"
  Verb verb = Verb::None;
  std::string controlPath;  // "/OCX:" followed by a quoted path
  // "-verb:<dispatch id>" (or "/verb:"): the id, a positive number; -1 when the text after the
  // colon is no such number.
  LONG verbId = 0;
};

// Finds the verbs. Each is a whole argument (compared without case), not a part of one, so a
// document whose path holds the word "automation" starts the desktop as usual.
CommandLine ClassifyArguments(const std::vector<std::string>& arguments);

// Applies the registry value "Flags" (its text; null when absent), then the arguments.
void ParseSwitches(const char* flags, const CommandLine& line, StartupOptions& options);

// The arguments with every host path that names an existing file or folder in its DOS form
// (Z:\...), so that "/home/me/app/orders.ssl" opens that document instead of being read as
// switches. Other arguments are kept as given.
std::vector<std::string> DosFormOfHostPaths(const std::vector<std::string>& arguments);

// Reads "Flags" of the desktop's Configuration key (at most 519 bytes); false when absent.
bool ReadFlagsValue(std::string& flags);

// Whether a letter is a switch that takes a value (from the switch table).
bool SwitchTakesValue(char letter);

// ---- single instance ----
// Protocol constants that prove a peer is the desktop's own.
constexpr LRESULT kIdentifyAnswer = 0x56524457;  // the identify answer
constexpr LPARAM kHandOverMarker = 0x48414E44;   // WM_DODEFAULT: the name is in the block
constexpr LPARAM kHandOverVerbMarker = 0x48415642;  // WM_DODEFAULT: w is a dispatch id, the name in the block
constexpr char kSharedBlockName[] = "DriftalVarevur";
constexpr DWORD kSharedBlockSize = 256;
constexpr char kDesktopClass[] = "VNDLRUNDESKTOP";
// Channel request of a starting desktop: come forward (restore unless maximised, activate).
constexpr UINT kComeForward = 0x001C;  // WM_ACTIVATEAPP

// The starting side: creates the shared block (its handle is kept in *mapping until exit) and,
// with B set and a desktop running that identifies itself, hands every document over (with a
// verb, each document to the verb). True when the documents were handed over (the program then
// ends); *failedVerbs, when given, counts the documents whose verb the desktop did not carry
// out, each of them named on the standard error.
bool HandOverToRunningDesktop(const StartupOptions& options, HANDLE* mapping, int* failedVerbs = nullptr);

// The receiving side: copies the name in the shared block (at most 260 characters).
bool ReadHandedOverName(std::string& name);

}  // namespace deskrun
