// Run-time error reporting of the value layer.
#include "kelrun/RTL/datum.h"

namespace {
bool gBlankAsZero = false;
int gLastWarning = 0;
}  // namespace

// Least form: the interpreter's error stack and message formatting are not built yet; a raised
// error unwinds as kelScriptError and a logged warning only keeps its code.
void kelTFError(int category, int messageId) { throw kelScriptError{category, messageId}; }

void kelTFError1(int messageId, const char*, int) { throw kelScriptError{136, messageId}; }

void kelTFWarning(int, int messageId) { gLastWarning = messageId; }

void kelReport(int messageId, int flags) {
    if (flags & 4)
        kelTFWarning(136, messageId);
    else
        kelTFError(136, messageId);
}

void kelConversionErrorClasses(kelDatum* v, unsigned, unsigned, int flags) {
    if (v) kelClear(v);
    kelReport(34835, flags);
}

// Least form: the application record that carries this setting is not built yet.
void kelSetBlankAsZero(bool on) { gBlankAsZero = on; }
bool kelIsBlankZero() { return gBlankAsZero; }
