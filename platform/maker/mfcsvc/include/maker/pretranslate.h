// The framework's pre-translation for message loops of others (a script's wait on a form): the
// windows of the desktop's frame see a message before it is dispatched, as in the framework's
// own loop. Apart from the library's other header, so its callers do not see the framework.
#pragma once
#include "win32/types.h"

#ifndef MFCSVCAPI
// What the library exports; everything else in it is its own.
#define MFCSVCAPI __attribute__((visibility("default")))
#endif

struct tagMSG;
// Nonzero when a window of the frame took the message (it must not be dispatched then); 0 when
// it did not, or no application of the framework runs in the process.
extern "C" MFCSVCAPI int CallPreTranslateMessage(tagMSG* message);
