// The registry keys of experts: a kind name ("Document", "Object", "CoreUI") or a whole key,
// with its language part "??" filled in from the program's language setting.
#pragma once
#include <string>

#include "kelrun/kelrunapi.h"

namespace kelsys {
// The full key of an expert kind or of a key template: its first "??" replaced by the program's
// language code (the LANGUAGE value of the INIT key as two upper-case hexadecimal digits,
// "09" when it cannot be read).
KELCPPAPI std::string kelExpertKey(const std::string& kindOrKey);
// The "File Name" value of an expert key (normalised as above); empty when there is none.
KELCPPAPI std::string kelExpertFile(const std::string& kindOrKey);
}  // namespace kelsys
