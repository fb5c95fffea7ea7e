// The engine's questions to its client through the callbacks of the current session.
#pragma once
#include <string>

#include "zqe/zqe.h"

namespace zqe {

// A table that an operation needs was not found: asks the session's input request (kind 3)
// whether to look again. False without a callback, when the client gives up, or when it
// keeps the first choice.
bool AskRetryTableNotFound(const std::string& name);

// Opens the database of an alias through the session's database login (kind 28); 0 when
// there is no callback or the client could not open it. LoginClose gives it back.
hZqeDb LoginOpen(const char* alias, WORD openMode, WORD shareMode, const char* password);
void LoginClose(hZqeDb db);

}  // namespace zqe
