// The desktop module's own file actions: running a program, running it with parameters the
// user types, and opening a document with the program associated with its extension.
// Programs start from an argument vector, never through a shell.
#pragma once
#include <string>
#include <vector>

#include "win32/types.h"

namespace deskrun {

constexpr UINT kCmdRun = 14001;
constexpr UINT kCmdRunWithParameters = 14002;

bool IsProgramFile(const std::string& path);
// The full path itself for a program; else the associated program, or an empty text.
std::string FindAssociatedProgram(const std::string& fullPath);
// The candidates of an open command, tried in order: at every blank the text before it, then
// the whole command (a quoted program path is taken up to its closing quote).
std::vector<std::string> OpenCommandCandidates(const std::string& command);
// Splits typed parameters into arguments: blanks separate, double quotes group.
std::vector<std::string> SplitParameters(const std::string& parameters);

// Starts a program (a DOS path) with the arguments, in the normal window state. Answers the
// process id, or 0 when it could not be started.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments);

std::string FullPathOf(HWND desktop, const char* name);
void RunWithProgram(HWND desktop, const char* name);
// Nonzero when the program started. The parameters come from the run-with-parameters dialog.
int RunWithParameters(HWND desktop, const char* name);
int RunWithParametersText(HWND desktop, const char* name, const std::string& parameters);
HMENU DesktopModuleMenu(HWND desktop, const char* name);
LRESULT DesktopModuleCommand(HWND desktop, UINT command, const char* name);

}  // namespace deskrun
