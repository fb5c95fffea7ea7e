// The headless display: whether a person sees the windows, and its test API: how modal
// message boxes are answered when no person is at the screen, and what they showed.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "win32/types.h"

namespace vrplat::headless {

// True unless an X11 presenter shows the windows (the default, and whenever
// VANDREL_HEADLESS is set).
VRPLATAPI bool IsHeadless();

struct MessageBoxRecord {
  HWND owner;
  std::string caption;  // as shown: the default caption "Error" when none was given
  std::string text;
  UINT type;   // MB_* flags as passed
  int answer;  // IDOK, IDYES, ...
};

// When a message box opens whose text contains textPart and whose caption contains
// captionPart (an empty part matches anything), it is answered with `answer`. The newest
// matching rule wins. Without a matching rule the box is answered with its default button.
VRPLATAPI void AddMessageBoxRule(const std::string& textPart, const std::string& captionPart, int answer);
VRPLATAPI void ClearMessageBoxRules();
// An action run whenever a message box opens, before it is answered, as the box's loop runs
// the program's timers and repaints meanwhile; empty for none.
VRPLATAPI void WhileMessageBoxOpen(std::function<void()> action);

// Every message box shown since the last call, oldest first; the log is emptied.
VRPLATAPI std::vector<MessageBoxRecord> TakeMessageBoxLog();

}  // namespace vrplat::headless
