// The argument and answer helpers the OleAuto and Ole routines share.
#pragma once

#include <string>

#include "kelrun/RTL/cells.h"

namespace kroleauto {
// The dynamic array an argument names (an internal error when it is not one).
kelDatum* dynArgument(kelDatum* a);
// A routine's logical answer; always 1 (the routine answered).
int storeLogical(kelDatum* result, bool answer);
// key -> text into a dynamic array.
void storeText(kelDatum* dyn, const std::string& key, const std::string& text);
}  // namespace kroleauto
