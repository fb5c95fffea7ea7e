// Methods and procedures that every value answers: the AnyType rows of the vocabulary. Each
// takes its script arguments first to last, then the result value.
#pragma once
#include <cstdint>
#include "kelrun/RTL/datum.h"

// Type tests: the result becomes a Logical (34835 when a fixed result cannot).
int kelProcIsAssigned(kelDatum* value, kelDatum* result);
int kelProcIsBlank(kelDatum* value, kelDatum* result);
int kelProcIsFixedType(kelDatum* value, kelDatum* result);
// The name of the class of the value held ("AnyType" when none) into a String result.
int kelProcDataType(kelDatum* value, kelDatum* result);
// blank(var) and unAssign(var).
int kelProcBlank(kelDatum* variable);
int kelProcUnAssign(kelDatum* variable);
// "0x%08lx" of a SmallInt (sign-extended), a LongInt, or any value converted to LongInt.
int kelProcToHex(kelDatum* value, kelDatum* result);
// The LongInt that a hexadecimal text gives; all ones logs "Value is too large.".
int kelProcFromHex(kelDatum* text, kelDatum* result);
// The FOR loop test: non-zero to run the next iteration; step null for the two-argument forms.
int kelForCompare(kelDatum* counter, kelDatum* end, kelDatum* step);
// Outside-call conversions of script values to C values and back.
std::uint16_t kelConvertToCWord(kelDatum* v);
std::int32_t kelConvertToCLong(kelDatum* v);
double kelConvertToCDouble(kelDatum* v);
int kelConvertFromCWord(std::uint16_t word, kelDatum* result, unsigned classId);
int kelConvertFromCLong(std::int32_t n, kelDatum* result, unsigned classId);
int kelConvertFromCDouble(double d, kelDatum* result);
