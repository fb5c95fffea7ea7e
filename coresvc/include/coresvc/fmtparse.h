// Reading typed text back into values: numbers, dates, times and timestamps by their format
// definitions, the logical reader, the element codes through which the readers report a
// bad, missing or unfinished part, and the completion of partly typed dates and times.
#pragma once
#include "coresvc/fmtdef.h"

// Result codes of the readers (category 131), besides those in fmtdef.h.
#define FMTERR_ONE_SIGN 0x8304           // 33540 Only one sign is allowed.
#define FMTERR_BRACKETS 0x8305           // 33541 Mismatched brackets.
#define FMTERR_ONE_POINT 0x8307          // 33543 Only one decimal point is allowed.
#define FMTERR_INCOMPLETE_SYMBOL 0x8308  // 33544 Incomplete symbol.
#define FMTERR_MISSING_NUMBER 0x8309     // 33545 Missing number.
#define FMTERR_INCOMPLETE_EXP 0x830A     // 33546 Incomplete exponent.
#define FMTERR_NEED_HOUR 0x830C          // 33548 Format is display only. Need hour.
#define FMTERR_NEED_DAY_MONTH 0x830D     // 33549 Format is display only. Need day or month.
#define FMTERR_DATE_ENDED 0x83FF         // 33791 internal: the date ended and more text follows

// Element codes: base + element.
#define FMTERR_BAD_ELEMENT 0x8310         // 33552
#define FMTERR_MISSING_ELEMENT 0x8330     // 33584
#define FMTERR_INCOMPLETE_ELEMENT 0x8350  // 33616
enum {
  FMT_ELEM_MONTH = 0,
  FMT_ELEM_DAY = 1,
  FMT_ELEM_WEEKDAY = 2,
  FMT_ELEM_YEAR = 3,
  FMT_ELEM_ERA = 4,
  FMT_ELEM_DATESEP = 4,  // + k, k = 1 to 5
  FMT_ELEM_LOGICAL = 10,
  FMT_ELEM_HOUR = 11,
  FMT_ELEM_MINUTE = 12,
  FMT_ELEM_SECONDS = 13,
  FMT_ELEM_AMPM = 14,
  FMT_ELEM_TIMESEP = 14,  // + k, k = 1 to 6
};

// The number reader's output: the significant digits (at most 30) with the position of the
// decimal point counted from the first of them.
struct FmtParsedNumber {
  LONG exponent;
  BYTE negative;
  BYTE count;
  BYTE hasDigits;  // a digit (a zero included) or the decimal point was read
  char digits[31];
};

// Every reader answers 0 or a code; *count (may be null) receives the number of characters
// of text read, which for an error is the start of the part at fault. The window (may be
// null) names the application whose error stack receives the detailed "Invalid character."
// message.
SRVAPI DWORD FmtParseNumber(const FormatDef* def, const char* text, FmtParsedNumber* out, HWND window, int* count);
SRVAPI DWORD FmtReadDouble(double* value, HWND window, int* count, const char* text, const FormatDef* def);
// Long doubles are held as 8-byte floating values; they are read with 18 significant digits.
SRVAPI DWORD FmtReadLongDouble(double* value, HWND window, int* count, const char* text, const FormatDef* def);
SRVAPI DWORD FmtReadLong(LONG* value, HWND window, int* count, const char* text, const FormatDef* def);
SRVAPI DWORD FmtReadShort(SHORT* value, HWND window, int* count, const char* text, const FormatDef* def);

// mayEndEarly: a date followed by more text answers FMTERR_DATE_ENDED with the count of the
// date (the reader of timestamps uses it).
SRVAPI DWORD FmtParseDate(LONG* date, HWND window, int* count, const char* text, BOOL mayEndEarly,
                          const FormatDef* def);
SRVAPI DWORD FmtParseTimeStamp(double* stamp, HWND window, int* count, const char* text, const FormatDef* def);
SRVAPI DWORD FmtParseTime(LONG* time, HWND window, int* count, const char* text, const FormatDef* def);

// Logical texts: *value 1 true, 0 false.
SRVAPI DWORD FmtParseLogical(LONG* value, HWND window, int* position, const char* text, const FormatDef* def);
// Completion of what the user typed, in place. text has room for FMT_EDIT_CAPACITY bytes.
#define FMT_EDIT_CAPACITY 256
SRVAPI DWORD FmtCompleteLogical(char* text, const FormatDef* def);
SRVAPI DWORD FmtCompleteDate(char* text, int position, DWORD code, const FormatDef* def);
SRVAPI DWORD FmtCompleteTime(char* text, int position, DWORD code, const FormatDef* def);
SRVAPI DWORD FmtCompleteTimeStamp(char* text, int position, DWORD code, const FormatDef* def);

// Inside the library: pushes the detailed message of an invalid character at position on the
// error stack of the window's application while a bracket is open.
void FmtLogInvalidCharacter(HWND window, const char* text, int position);
