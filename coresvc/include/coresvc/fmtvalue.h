// The value formatting engine: numbers, dates, times, timestamps and logicals to text by a
// format definition and its display word, with the Windows regional settings resolved.
#pragma once
#include "coresvc/fmtdef.h"

// Number value types and the most significant digits each shows.
enum {
  FMT_VALUE_FLOAT = 0,       // 4-byte floating value, 6 digits
  FMT_VALUE_DOUBLE = 1,      // 15 digits
  FMT_VALUE_LONGDOUBLE = 2,  // an 8-byte floating value shown with 18 digits
  FMT_VALUE_DOUBLE10 = 3,    // an 8-byte floating value shown with 10 digits
  FMT_VALUE_LONG = 4,        // 32-bit integer, 10 digits
  FMT_VALUE_SHORT = 5,       // 16-bit integer, 5 digits
};

// Formatters write into room for the display word's width plus one, or 256 characters when
// the width is 0. On failure the output is a row of asterisks.
SRVAPI DWORD FmtFormatNumber(char* out, DWORD* flag, DWORD display, const void* value, const FormatDef* def,
                             int valueType);
SRVAPI DWORD FmtFormatDate(char* out, DWORD display, LONG date, const FormatDef* def);
SRVAPI DWORD FmtFormatTimeStamp(char* out, DWORD display, double stamp, const FormatDef* def);
SRVAPI DWORD FmtFormatTime(char* out, DWORD display, LONG time, const FormatDef* def);
SRVAPI DWORD FmtFormatLogical(char* out, DWORD display, LONG value, const FormatDef* def);
SRVAPI void FmtApplyDisplay(char* text, DWORD display, BOOL failed);

SRVAPI DWORD FmtResolveNumber(FmtNumberBody* out, const FormatDef* def);
SRVAPI void FmtResolveDate(FmtDateBody* out, const FormatDef* def);
// out receives the whole definition with its date body (timestamps) and time body resolved.
SRVAPI void FmtResolveTime(FormatDef* out, const FormatDef* def);
SRVAPI DWORD FmtGetSeparators(const FormatDef* def, char* point, char* thousand);
SRVAPI int FmtGetExponent(double value);

// Locale services of the formats: the Windows settings are read on first use and again
// after GetSystemFormats; GetDateString copies a month (kinds 0, 1 abbreviated) or day
// (kinds 2, 3 abbreviated; index 0 Sunday) name and answers its length.
SRVAPI void GetSystemFormats(void);
SRVAPI int GetDateString(int index, int kind, char* buffer, int size);

// Engine time and timestamp conversions used by the formatters: 0 or 0x830F.
DWORD FmtJoinTimeStamp(double* stamp, LONG date, LONG time);
DWORD FmtSplitTimeStamp(LONG* date, LONG* time, double stamp);
