// The engine's one quoting of SQL identifiers, shared by the table code and the query and
// SQL translators.
#pragma once

#include <string>

namespace zqe {

// A name as an SQLite quoted identifier ("a""b" for a"b).
std::string Quote(const std::string& id);
// Whether a name holds a control character (below 0x20, or 0x7F): no such name is taken.
bool HasControlChar(const std::string& name);

}  // namespace zqe
