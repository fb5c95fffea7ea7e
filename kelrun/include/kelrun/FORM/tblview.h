// TableView values and the table dialogs of System: this edition runs applications without the
// interactive table window, so these stay in the vocabulary (applications that use them still
// compile and load) and refuse at run time with 35062.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>

#include "kelrun/RTL/routines.h"

struct kelDatum;

// Builds a TableView value in caller storage (room for a display value, 126 bytes): nothing is
// raised, so a variable that is declared and never used costs nothing.
KELCPPAPI void kelInitTableView(kelDatum* storage);
// The TableView of a UI object: built, then refused.
[[noreturn]] void kelInitTableViewFrom(kelDatum* storage, std::uint32_t object);

// The registry's bindings of the TableView methods and the System table dialogs.
KELCPPAPI const kelRoutineBinding* kelTableViewBindings(int* count);
// Installs the TableView class's constructors into the class records (done at start-up).
void kelInstallTableViewClass();
