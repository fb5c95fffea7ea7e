// The one-shot verbs of the command line, which do their work and end the program, and the
// whole handling of the command line before the desktop window exists.
#pragma once
#include <string>
#include <vector>

#include "deskrun/startopts.h"

namespace deskrun {

// What the handling of the command line leaves for the application object.
struct CommandLineOutcome {
  bool earlyFailure = false;  // the memory or bridge check failed (a message was shown)
  bool verbRan = false;       // a one-shot verb ran; the program ends
  bool handedOver = false;    // the documents went to a running desktop; the program ends
  bool frameworkMode = false;
  bool cleanRegistryCopy = false;
  int exitCode = 0;  // the program's exit code when it ends here (a verb refused or not carried out)
  DWORD startTicks = 0;
};

// True: go on with start-up (options filled, the shared block's handle in *mapping).
bool HandleCommandLine(const std::vector<std::string>& arguments, INT processShowCommand, StartupOptions& options,
                       HANDLE* mapping, CommandLineOutcome& outcome);

// "/TRANSFERINI": the old settings file VNWWIN.INI of the Windows folder into the registry.
void TransferOldSettings();

// "-ADDIN library": 0 registered, 1 already listed, 3 no registration export, 4 does not load.
int RegisterAddInVerb(const std::string& library);

// "-ALIAS name parameters type" and "-ADDIN": answers whether the argument list holds the verb
// (first argument, without case); the verb has run.
bool RunDatabaseVerbs(const std::vector<std::string>& arguments);

}  // namespace deskrun
