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

// The generation of the formats and of the settings they read: every change of the format
// catalogue (a format added, replaced, deleted, renamed, loaded, the catalogue made or ended) and
// every new reading of the Windows settings moves it on. A caller that keeps something made from a
// format keeps the generation with it and makes it again when the generation has moved. Never 0.
SRVAPI DWORD FmtGeneration(void);
// Moves the generation on (the catalogue and the settings' readers).
void FmtChanged(void);

// A number format made ready for many values: the catalogue's format of a handle (0 the default
// of the slot) resolved against the settings, with the text before and after the digits of a
// positive and of a negative value laid out once. Values that the plan's own layout writes
// (fixed decimals, leading zeros, thousands marks, sign and currency, no display word) go
// straight into the caller's buffer; any other goes through the general layout, with the same
// text either way.
struct FmtNumberPlan {
  DWORD generation;  // FmtGeneration() when made; 0 for a plan never made
  WORD handle;       // as asked
  short slot;        // as asked
  DWORD code;        // 0, or the failure every value answers (no such number format)
  FmtNumberBody body;
  BYTE direct;           // 1 when the plan's own layout serves
  BYTE plain;            // 1 when a positive whole number is its digits alone
  BYTE affixLength[4];   // before and after the digits of a positive value, then of a negative one
  char affix[4][20];
};
// The plan is current when its generation is FmtGeneration() and it was made for the handle and
// slot: a caller keeps a plan and checks it so, without looking at the catalogue or the settings.
inline bool FmtPlanCurrent(const FmtNumberPlan* plan, WORD handle, int slot) {
  return plan->generation == FmtGeneration() && plan->handle == handle && plan->slot == slot;
}
SRVAPI void FmtPlanNumber(FmtNumberPlan* plan, WORD handle, int slot);
// As FmtFormatNumber with display word 0, by a plan.
SRVAPI DWORD FmtPlanFormat(char* out, DWORD* flag, const FmtNumberPlan* plan, const void* value, int valueType);
// Values that the integer path can't show by their size go through the double path.
inline bool FmtLongAsDouble(LONG value) { return value == 0 || value > 32767 || value < -32767; }
// A 32-bit integer as FormatLongInt formats it, by a plan.
SRVAPI DWORD FmtPlanLongInt(char* out, DWORD* flag, const FmtNumberPlan* plan, LONG value);
// The general layout alone, without the plans' own (for comparing the two).
SRVCPPAPI DWORD FmtFormatNumberLaidOut(char* out, DWORD* flag, DWORD display, const void* value,
                                       const FormatDef* def, int valueType);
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
