// The structure check of a form after its tables were restructured.
#pragma once
#include <cstdint>

#include "layoutrt/layoutrt.h"

struct TableLink;

// Remembers the descriptors of the link's fields that the form uses: 0 (also when it uses none).
LRTAPI int FMbuildSRInfo(UIManager* form, TableLink* link);
LRTAPI int FMbuildAllSRInfo(UIManager* form);
// The present number of a remembered field (0 when it is gone); *index its entry, -1 when the
// field was not remembered.
LRTAPI std::uint16_t FMsrMapField(TableLink* link, std::uint16_t old, int* index);
// Checks the form's objects against the tables' present structure: 0, or 33091 when the user
// cancelled at a message.
LRTAPI int FMsoftRestructure(UIManager* form, void* data);
// The same check without asking anyone (a field gone makes its objects undefined), then all the
// form's tables opened again: what opening them answers.
LRTAPI int FMreloadDataModel(UIManager* form, UIObject* object);
