// The engine's configuration tree (DATABASES, DRIVERS, SYSTEM ...) kept in a text file,
// the aliases defined in it, and the per-session state of the configuration operations.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "zqe/zqe.h"

namespace zqe {

// Called when the engine starts: reads the configuration file named in the start record
// (a DOS path), or $VANDREL_HOME/zqe.cfg when none is named. A missing file gives the
// built-in default tree; a damaged one gives ZQE_NOCONFIGFILE and keeps the defaults.
// Until this is called the default file is read on first use.
ZQETESTAPI ZqeResult StartConfiguration(const char* configFile);
// Called when the engine stops: forgets the active tree, opened files and session aliases.
ZQETESTAPI void StopConfiguration();
// Called when a session closes: drops its project aliases and its format settings.
ZQETESTAPI void DropSessionState(hZqeSes session);

// The host path of the configuration file in use.
ZQETESTAPI std::string ConfigFilePath();
// A value of the active configuration ("SYSTEM\INIT", "LANGDRIVER"); empty when missing.
ZQETESTAPI std::string ConfigValue(const char* path, const char* name);
// The system language driver (SYSTEM\INIT LANGDRIVER) and the native tables' driver
// (DRIVERS\VANDREL\INIT LANGDRIVER), with the ANSI driver when not configured.
ZQETESTAPI std::string SystemLangDriverName();
std::string NativeLangDriverName();

// The aliases the configuration operations act on (ZQE_CFGMODE_...).
WORD ConfigMode();
void SetConfigMode(WORD mode);

// Resolves an alias of the current session's project aliases, then of the persistent
// configuration: DATABASES\<name>\DB INFO, values TYPE and PATH (PATH as a DOS path in
// the ANSI code page). False when there is no such alias.
ZQETESTAPI bool ResolveAlias(const char* name, std::string& type, std::string& path);

// The names of the aliases: the current session's project aliases, then the persistent
// ones not hidden by them.
ZQETESTAPI std::vector<std::string> AliasNames();
// The values of a node (OEM texts), whatever the configuration mode: a DATABASES path is
// looked up among the session's aliases first. False when there is no such node.
ZQETESTAPI bool NodeValues(const char* path, std::vector<std::pair<std::string, std::string>>& values);

// The current session as the engine reports it, 0 when the engine is not started.
ZQETESTAPI hZqeSes CurrentSession();

// The text of the codes these operations answer, null for others.
const char* ConfigErrorText(WORD code);

}  // namespace zqe

namespace zqe {

// The engine object that stands for the system (operation 1073, kind 2).
inline constexpr hZqeObj kSystemObject = 0x53590002;

// Properties of objects other than the system and sessions (databases, cursors,
// statements) are answered by the engine core through this hook: 'set' false reads
// into buffer/size/length, true sets 'value'. Without a hook they answer ZQE_NOTBUILT.
using ObjectPropertyHook = ZqeResult (*)(hZqeObj obj, DWORD prop, void* buffer, WORD size, WORD* length, bool set,
                                         ULONG_PTR value);
void SetObjectPropertyHook(ObjectPropertyHook hook);

}  // namespace zqe
