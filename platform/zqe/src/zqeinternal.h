// Shared inside the engine: the error state and the names its table files carry.
#pragma once
#include <string>
#include "zqe/zqe.h"

namespace zqe {

// The format tag a table file carries in its description.
inline constexpr const char* kFormat = "ZQE native 1";
inline constexpr const char* kAnsiDriver = "ANSI1252";

// Records the result of the operation that runs (with a context such as the table name)
// and answers it.
ZqeResult Report(ZqeResult code, const std::string& context);
WORD LastErrorCode();
const std::string& LastErrorContext();

// The name of the user running the process (UTF-8), "user" when the host gives none.
std::string HostUserName();

}  // namespace zqe
