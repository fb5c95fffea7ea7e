// A watcher of the desktop: what a program built over the desktop's code is told of the desktop
// that runs in it. The desktop program registers none; the tests' self-test program
// (testsupport/deskselftest/) registers one that writes what it is told to files a test outside
// the program reads.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "win32/types.h"

namespace deskrun {

struct DesktopWatcher {
  // The frame has settled after its first paint (the idle pass run and the frame drawn): the
  // milliseconds since the program's entry of its first paint and of now.
  void (*settled)(HWND frame, double firstPaintMs, double nowMs);
  // A pane of the status line shows a text.
  void (*statusShown)(std::size_t pane, const char* text);
  // Another desktop serves the conversations: this one's server name was taken.
  void (*notServing)(HWND desktop);
};
void SetDesktopWatcher(const DesktopWatcher* watcher);
const DesktopWatcher* Watcher();

// Whether the frame's menus offer the command now, as they would show it: its update rule
// enables it and something carries it out.
bool CommandOffered(HWND frame, UINT id);
// Whether the main frame's task-help panel is shown.
bool TaskHelpShown();

// The desktop program's entry: main's arguments, the exit code.
int DesktopMain(int argc, char** argv);

}  // namespace deskrun
