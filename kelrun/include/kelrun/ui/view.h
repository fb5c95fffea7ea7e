// A script's View of a value: the modal dialog of the value's class (an edit, a point, a list
// of a container's elements, an event's fields), or the message that the class cannot be viewed.
#pragma once
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/routines.h"

// The three view operations of every value class: without a title, with a title text, and with
// a title value (converted to text first; an error of that conversion is raised).
enum kelViewKind { kelViewPlain = 0, kelViewTitle = 1, kelViewTitleValue = 2 };
// The dialog's answer: 1 after OK, 0 after Cancel; for a class without a dialog, the answer of
// its message box.
KELCPPAPI int kelViewValue(kelDatum* v, int kind, const char* title, kelDatum* titleValue);

// The View methods' routines (of AnyType, Array, DynArray and Record).
const kelRoutineBinding* kelViewBindings(int* count);
