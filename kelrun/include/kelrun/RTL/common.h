// Methods and procedures that every value answers: the AnyType rows of the vocabulary. Each
// takes its script arguments first to last, then the result value.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>
#include "kelrun/RTL/datum.h"

// Type tests: the result becomes a Logical (34835 when a fixed result cannot).
KELCPPAPI int kelProcIsAssigned(kelDatum* value, kelDatum* result);
// isAssigned of a UIObject value: whether it designates an object.
KELCPPAPI int kelProcIsObjectAssigned(kelDatum* value, kelDatum* result);
KELCPPAPI int kelProcIsBlank(kelDatum* value, kelDatum* result);
KELCPPAPI int kelProcIsFixedType(kelDatum* value, kelDatum* result);
// The name of the class of the value held ("AnyType" when none) into a String result.
KELCPPAPI int kelProcDataType(kelDatum* value, kelDatum* result);
// blank(var) and unAssign(var).
KELCPPAPI int kelProcBlank(kelDatum* variable);
KELCPPAPI int kelProcUnAssign(kelDatum* variable);
// "0x%08lx" of a SmallInt (sign-extended), a LongInt, or any value converted to LongInt.
KELCPPAPI int kelProcToHex(kelDatum* value, kelDatum* result);
// The LongInt that a hexadecimal text gives; all ones logs "Value is too large.".
KELCPPAPI int kelProcFromHex(kelDatum* text, kelDatum* result);
// The FOR loop test: non-zero to run the next iteration; step null for the two-argument forms.
KELCPPAPI int kelForCompare(kelDatum* counter, kelDatum* end, kelDatum* step);
// Outside-call conversions of script values to C values and back.
KELCPPAPI std::uint16_t kelConvertToCWord(kelDatum* v);
KELCPPAPI std::int32_t kelConvertToCLong(kelDatum* v);
KELCPPAPI double kelConvertToCDouble(kelDatum* v);
KELCPPAPI int kelConvertFromCWord(std::uint16_t word, kelDatum* result, unsigned classId);
KELCPPAPI int kelConvertFromCLong(std::int32_t n, kelDatum* result, unsigned classId);
KELCPPAPI int kelConvertFromCDouble(double d, kelDatum* result);
