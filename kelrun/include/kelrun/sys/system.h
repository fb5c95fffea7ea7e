// The system services of the class library: the FileSystem, TextStream and StringList values,
// and what the interpreter above hands them.
#pragma once

// What lets a pending Ctrl+Break through while a stream reads or writes (the interpreter's
// check); null withdraws it.
void kelSetBreakCheck(void (*check)());
