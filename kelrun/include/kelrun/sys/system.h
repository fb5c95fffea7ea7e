// The system services of the class library: the FileSystem, TextStream and StringList values,
// and what the interpreter above hands them.
#pragma once
#include "kelrun/kelrunapi.h"

// What lets a pending Ctrl+Break through while a stream reads or writes (the interpreter's
// check); null withdraws it.
KELCPPAPI void kelSetBreakCheck(void (*check)());

// The desktop's user level for the vocabulary listings (0 Undocumented, 1 Advanced,
// 2 Intermediate, 3 Beginner), process-wide; setUserLevel writes it.
KELCPPAPI int kelGetUserLevel();
KELCPPAPI void kelSetUserLevel(int level);
