// Operations of the root of every script value: header copy, failure state, debug dump and
// the pointer to the executor's run-time variables block.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstddef>
#include "kelrun/RTL/datum.h"

// Copies the table pointer, class id and state byte of the source onto the target.
KELCPPAPI kelDatum* kelCopyHeader(const kelDatum* source, kelDatum* target);
// Clears the value, drops assigned and sets the failed bit.
void kelMarkFailed(kelDatum* v);
// kelMarkFailed, then raises the error of the given code in category 136.
[[noreturn]] KELCPPAPI void kelFailWith(kelDatum* v, int messageId);
inline bool kelIsReadOnly(const kelDatum* v) { return (v->flags & 0x20) != 0; }
// The state part of the debug dump: "[none]\r\n", or "[UBEF,Name] " with blanks for clear bits.
KELCPPAPI void kelFormatStateDump(const kelDatum* v, const char* className, char* buffer, std::size_t size);
// Stores a flag byte through assignLong (how built-in methods return Logical results).
KELCPPAPI int kelAssignBool(kelDatum* v, std::uint8_t flag);
// Re-types the value to Logical and stores false.
KELCPPAPI int kelAssignFalse(kelDatum* v);

extern "C" KELCPPAPI void* setRTLVars(void* block);
void* kelRTLVars();
