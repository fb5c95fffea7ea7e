// The desktop's insert-object dialog, which Ole values ask for the object to insert.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "kelrun/RTL/olevalue.h"

namespace deskrun {

// A class that objects can be inserted of: its description and class id.
struct InsertableClass {
  std::string name;
  CLSID id;
};
// Every class under HKEY_CLASSES_ROOT\CLSID marked Insertable (and not NotInsertable) that
// has a description, ordered by its description.
std::vector<InsertableClass> InsertableClasses();

// The dialog: 0 with a new object of the chosen class in the creation record, 1 when the user
// cancelled, -1 when the dialog could not be shown.
int RunOleInsertDialog(kelOleCreation* creation);
// Makes the dialog the one that Ole values ask.
void RegisterOleInsertDialog();

}  // namespace deskrun
