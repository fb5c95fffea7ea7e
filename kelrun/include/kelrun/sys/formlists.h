// The string lists of forms, as the forms engine holds them: a table the engine registers when
// it loads (it stands above the class library). StringList's attach and the getString procedure
// read through it; without it no form has a string list.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>

#include "maker/txtlist.h"

struct kelFormStringLists {
  // The string list of the form an object belongs to: 0 with the file name the form gives for
  // its list (at most `size` - 1 characters) and the list the form has loaded; 34818 when the
  // object belongs to no form; 34832 when the form has no list loaded.
  int (*listOf)(std::uint32_t object, char* fileName, int size, HTXTLIST* list);
};
// Registers the table (null withdraws it).
KELCPPAPI void kelSetFormStringLists(const kelFormStringLists* lists);
KELCPPAPI const kelFormStringLists* kelFormStringListEntries();
