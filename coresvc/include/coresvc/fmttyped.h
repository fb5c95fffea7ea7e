// The typed formatting and parsing entry points: each value type formats and parses by a
// format handle of the catalogue (0: the default format of the type), by a specification
// string that a script wrote, and in place in an edit text while the user types.
#pragma once
#include "coresvc/fmtdef.h"

// Broken-down time of day.
struct TimeStruct {
  BYTE minute;
  BYTE hour;
  BYTE hundredths;
  BYTE seconds;
};
static_assert(sizeof(TimeStruct) == 4, "TimeStruct layout");

// Formatting by handle. buffer has room for 256 bytes; *flag (may be null) on entry nonzero
// asks for the format's own decimals and 0 for all significant digits, and on return is 1
// when digits were rounded away. Answers 0 or a category-131 code (the buffer then holds
// asterisks).
SRVAPI DWORD FormatDouble(char* buffer, DWORD* flag, double value, WORD handle);
SRVAPI DWORD FormatLongDouble(char* buffer, DWORD* flag, double value, WORD handle);
SRVAPI DWORD FormatLongInt(char* buffer, DWORD* flag, LONG value, WORD handle);
SRVAPI DWORD FormatShortInt(char* buffer, DWORD* flag, SHORT value, WORD handle);
SRVAPI DWORD FormatDate(char* buffer, DWORD* flag, LONG date, WORD handle);
SRVAPI DWORD FormatTime(char* buffer, DWORD* flag, LONG time, WORD handle);
SRVAPI DWORD FormatTimeStamp(char* buffer, DWORD* flag, double stamp, WORD handle);
SRVAPI DWORD FormatBool(char* buffer, WORD value, WORD handle);
SRVAPI DWORD FormatLongPoint(char* buffer, DWORD* flag, POINT point);

// Formatting by a script's specification string (its display attributes applied).
SRVAPI DWORD kelFmtDouble(char* buffer, DWORD* flag, double value, const char* spec);
SRVAPI DWORD kelFmtLongDouble(char* buffer, DWORD* flag, double value, const char* spec);
SRVAPI DWORD kelFmtLongInt(char* buffer, DWORD* flag, LONG value, const char* spec);
SRVAPI DWORD kelFmtShortInt(char* buffer, DWORD* flag, SHORT value, const char* spec);
SRVAPI DWORD kelFmtDate(char* buffer, DWORD* flag, LONG date, const char* spec);
SRVAPI DWORD kelFmtTime(char* buffer, DWORD* flag, LONG time, const char* spec);
SRVAPI DWORD kelFmtTimeStamp(char* buffer, DWORD* flag, double stamp, const char* spec);
SRVAPI DWORD kelFmtBool(char* buffer, WORD value, const char* spec);
SRVAPI DWORD kelFmtText(char* buffer, const char* spec);

// Rewriting an edit text in place (room for 256 bytes): a missing or partly typed part is
// completed; other results come back with the text unchanged.
SRVAPI DWORD FormatDateItem(char* buffer, WORD handle);
SRVAPI DWORD FormatTimeItem(char* buffer, WORD handle);
SRVAPI DWORD FormatTimeStampItem(char* buffer, WORD handle);
SRVAPI DWORD FormatBoolItem(char* buffer, WORD handle);
SRVAPI DWORD kelFmtTimeItem(char* buffer, const char* spec);
SRVAPI DWORD kelFmtTimeStampItem(char* buffer, const char* spec);
SRVAPI DWORD kelFmtBoolItem(char* buffer, const char* spec);

// Parsing. The window (may be null) names the application whose error stack receives the
// detailed "Invalid character." message. A value is stored only when it was read; the number
// readers also store a complete number that other text follows (answer 0x8306).
SRVAPI DWORD ParseDouble(double* value, HWND window, const char* text, WORD handle);
SRVAPI DWORD ParseDouble2(double* value, HWND window, const char* text, WORD handle, int* count);
SRVAPI DWORD ParseLongDouble(double* value, HWND window, const char* text, WORD handle);
SRVAPI DWORD ParseLongInt(LONG* value, HWND window, const char* text, WORD handle);
SRVAPI DWORD ParseShortInt(SHORT* value, HWND window, const char* text, WORD handle);
SRVAPI DWORD ParseDate(LONG* date, HWND window, const char* text, WORD handle);
SRVAPI DWORD ParseDate2(LONG* date, HWND window, const char* text, WORD handle, int* count);
SRVAPI DWORD ParseTime(LONG* time, HWND window, const char* text, WORD handle);
SRVAPI DWORD ParseTime2(LONG* time, HWND window, const char* text, WORD handle, int* count);
SRVAPI DWORD ParseTimeStamp(double* stamp, HWND window, const char* text, WORD handle);
SRVAPI DWORD ParseTimeStamp2(double* stamp, HWND window, const char* text, WORD handle, int* count);
SRVAPI DWORD ParseBool(WORD* value, HWND window, const char* text, WORD handle);
SRVAPI DWORD ParseLongPoint(POINT* point, HWND unused, const char* text);

SRVAPI DWORD kelPrsDouble(double* value, HWND window, const char* text, const char* spec);
SRVAPI DWORD kelPrsLongDouble(double* value, HWND window, const char* text, const char* spec);
SRVAPI DWORD kelPrsLongInt(LONG* value, HWND window, const char* text, const char* spec);
SRVAPI DWORD kelPrsShortInt(SHORT* value, HWND window, const char* text, const char* spec);
SRVAPI DWORD kelPrsDate(LONG* date, HWND window, const char* text, const char* spec);
SRVAPI DWORD kelPrsTime(LONG* time, HWND window, const char* text, const char* spec);
SRVAPI DWORD kelPrsTimeStamp(double* stamp, HWND window, const char* text, const char* spec);
SRVAPI DWORD kelPrsBool(WORD* value, HWND window, const char* text, const char* spec);

// 1 when the character may be typed into a field of that format and engine field type.
SRVAPI int AcceptedFormatChar(WORD handle, int fieldType, int character);

SRVAPI DWORD TimeStructToLongTime(LONG* time, TimeStruct parts);
SRVAPI DWORD LongTimeToTimeStruct(TimeStruct* parts, LONG time);
SRVAPI DWORD TimeDateToTimeStamp(double* stamp, LONG date, LONG time);
SRVAPI DWORD TimeStampToTimeDate(LONG* date, LONG* time, double stamp);
