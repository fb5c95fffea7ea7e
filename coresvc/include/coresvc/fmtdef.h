// Format definitions: the record a format specification string compiles into, the
// compiler, the checks, the canonical writer, normalising and equality; and the date and
// time values in the engine's encodings.
#pragma once
#include <stddef.h>

#include "coresvc/coresvcapi.h"
#include "win32/types.h"

// Kinds (bits 0-2 of kindFlags).
enum : BYTE {
  FMT_KIND_NUMBER = 0,
  FMT_KIND_DATE = 1,
  FMT_KIND_TIMESTAMP = 2,
  FMT_KIND_LOGICAL = 3,
  FMT_KIND_TIME = 4,
  FMT_KIND_TEXT = 5,
  FMT_KIND_NONE = 8,  // preset of FmtCompile: no kind given
};
#define FMT_KIND_MASK 0x07
#define FMT_KIND_DELETED 0x80

// Error codes (category 131).
#define FMTERR_INVALID_FORMAT 0x8301
#define FMTERR_BUFFER_SMALL 0x8302
#define FMTERR_OUT_OF_RANGE 0x8303
#define FMTERR_INVALID_CHAR 0x8306
#define FMTERR_NAN 0x830B
#define FMTERR_BAD_DATE 0x830E
#define FMTERR_BAD_TIME 0x830F
#define FMTERR_BAD_POINT 0x8365
#define FMTERR_BAD_THOUSAND 0x8366
#define FMTERR_POINT_IS_THOUSAND 0x8367
#define FMTERR_REMOVE_N 0x8368
#define FMTERR_ADD_N 0x8369
#define FMTERR_ORDER_TWICE 0x836A
#define FMTERR_ORDER_BAD_SYMBOL 0x836B
#define FMTERR_ORDER_NO_SYMBOL 0x836C
#define FMTERR_LOGICAL_MISSING 0x836D
#define FMTERR_LOGICAL_EQUAL 0x836E
#define FMTERR_INTERNAL 0x8102

// Options of FmtCompile.
#define FMT_OPT_ACCEPT_UNKNOWN_NAMES 0x1
#define FMT_OPT_LOOKUP_NAMES 0x2
#define FMT_OPT_DISPLAY 0x4

// Display word.
#define FMT_DISP_WIDTH_MASK 0x000000FFu
#define FMT_DISP_FILL_SHIFT 8
#define FMT_DISP_FILL_MASK 0x00000300u
#define FMT_DISP_NONFIXED 0x00000400u
#define FMT_DISP_ALIGN_SHIFT 12
#define FMT_DISP_ALIGN_MASK 0x00003000u
#define FMT_DISP_CASE_SHIFT 14
#define FMT_DISP_CASE_MASK 0x0000C000u
enum { FMT_FILL_NONE = 0, FMT_FILL_ZEROS = 1, FMT_FILL_ASTERISKS = 2, FMT_FILL_BLANKS = 3 };
enum { FMT_ALIGN_LEFT = 1, FMT_ALIGN_RIGHT = 2, FMT_ALIGN_CENTRE = 3 };
enum { FMT_CASE_CAPITALISE = 1, FMT_CASE_UPPER = 2, FMT_CASE_LOWER = 3 };

// Mode bytes of a number body: the value is taken from the Windows currency (0) or number (1)
// settings, or given in the definition (2).
enum : BYTE { FMT_MODE_CURRENCY = 0, FMT_MODE_NUMBER = 1, FMT_MODE_OWN = 2 };

// dateFlags fields.
#define FMT_DATE_WEEKDAY_SHIFT 0
#define FMT_DATE_WEEKDAY_MASK 0x0003
#define FMT_DATE_MONTH_SHIFT 2
#define FMT_DATE_MONTH_MASK 0x001C
#define FMT_DATE_DAY_SHIFT 5
#define FMT_DATE_DAY_MASK 0x0060
#define FMT_DATE_YEAR_SHIFT 7
#define FMT_DATE_YEAR_MASK 0x0380
#define FMT_DATE_CASE_SHIFT 10
#define FMT_DATE_CASE_MASK 0x0C00
#define FMT_DATE_SOURCE_SHIFT 12
#define FMT_DATE_SOURCE_MASK 0x3000
#define FMT_DATE_ERA 0x4000
#define FMT_DATE_RESERVED 0x8000

// timeFlags fields.
#define FMT_TIME_HOUR_SHIFT 0
#define FMT_TIME_MINUTE_SHIFT 2
#define FMT_TIME_SECOND_SHIFT 4
#define FMT_TIME_STYLE_MASK 0x03
#define FMT_TIME_OWN_AMPM 0x40
#define FMT_TIME_OWN_ORDER 0x80

#pragma pack(push, 1)
struct FmtNumberBody {
  BYTE posSign;
  BYTE negSign;
  BYTE spacing;
  BYTE leadMode;
  BYTE leadDigits;
  BYTE decMode;
  BYTE decimals;
  BYTE symbolMode;
  BYTE pointMode;
  BYTE thousandMode;
  BYTE trailingZeros;
  BYTE scientific;
  char thousandChar;
  char pointChar;
  signed char scale;
  char symbol[13];
};
struct FmtDateBody {
  WORD dateFlags;
  char eraAD[17];
  char eraBC[17];
  char dateOrder[24];
};
struct FmtTimeBody {
  BYTE timeFlags;
  char amText[9];
  char pmText[9];
  char timeOrder[29];
};
struct FmtLogicalBody {
  char trueText[13];
  char falseText[13];
};
struct FormatDef {
  char name[15];
  BYTE kindFlags;
  union {
    FmtNumberBody number;
    struct {
      FmtDateBody date;
      FmtTimeBody time;
    };
    FmtLogicalBody logical;
  };
};
#pragma pack(pop)
static_assert(sizeof(FmtNumberBody) == 28 && sizeof(FmtDateBody) == 60 && sizeof(FmtTimeBody) == 48 &&
                  sizeof(FormatDef) == 124 && offsetof(FormatDef, date) == 16 &&
                  offsetof(FormatDef, date.dateOrder) == 52 && offsetof(FormatDef, time) == 76,
              "FormatDef has the stored layout");

inline BYTE FmtKindOf(const FormatDef& def) { return def.kindFlags & FMT_KIND_MASK; }
inline int FmtDateField(const FormatDef& def, WORD mask, int shift) { return (def.date.dateFlags & mask) >> shift; }

// The catalogue's search by name, which FmtCompile calls when names are looked up: copies the
// format of that name (without regard to case, deleted formats excepted) into *out and answers
// 1, or answers 0. The format catalogue registers it; while none is registered, no name is
// found.
typedef int (*FmtNameLookup)(const char* name, FormatDef* out);
SRVAPI void FmtSetNameLookup(FmtNameLookup lookup);

SRVAPI DWORD FmtCompile(const char* spec, int presetKind, FormatDef* out, DWORD* display, DWORD options);
// Writes the canonical specification string; buffer has room for FMT_SPEC_CAPACITY bytes.
#define FMT_SPEC_CAPACITY 256
SRVAPI DWORD FmtWriteSpec(const FormatDef* def, char* buffer, BOOL withName);

SRVAPI void FmtNormalizeNumber(FormatDef* def);
SRVAPI void FmtNormalizeDate(FormatDef* def);
SRVAPI void FmtNormalizeTime(FormatDef* def);
SRVAPI void FmtNormalizeLogical(FormatDef* def);

SRVAPI DWORD FmtCheckNumber(const FormatDef* def);
SRVAPI DWORD FmtCheckDate(const FormatDef* def);
SRVAPI DWORD FmtCheckTimeStamp(const FormatDef* def);
SRVAPI DWORD FmtCheckTime(const FormatDef* def);
SRVAPI DWORD FmtCheckLogical(const FormatDef* def);

SRVAPI int FmtEqualNumber(const FormatDef* a, const FormatDef* b);
SRVAPI int FmtEqualDate(const FormatDef* a, const FormatDef* b);
SRVAPI int FmtEqualTimeStamp(const FormatDef* a, const FormatDef* b);
SRVAPI int FmtEqualTime(const FormatDef* a, const FormatDef* b);
SRVAPI int FmtEqualLogical(const FormatDef* a, const FormatDef* b);

// The routines above, chosen by the format's kind.
inline int FmtEqualOfKind(const FormatDef& a, const FormatDef& b) {
  if (FmtKindOf(a) != FmtKindOf(b)) return 0;
  switch (FmtKindOf(a)) {
    case FMT_KIND_NUMBER: return FmtEqualNumber(&a, &b);
    case FMT_KIND_DATE: return FmtEqualDate(&a, &b);
    case FMT_KIND_TIMESTAMP: return FmtEqualTimeStamp(&a, &b);
    case FMT_KIND_LOGICAL: return FmtEqualLogical(&a, &b);
    case FMT_KIND_TIME: return FmtEqualTime(&a, &b);
  }
  return 0;
}
inline void FmtNormalizeOfKind(FormatDef& def) {
  switch (FmtKindOf(def)) {
    case FMT_KIND_NUMBER: FmtNormalizeNumber(&def); break;
    case FMT_KIND_DATE: FmtNormalizeDate(&def); break;
    case FMT_KIND_TIMESTAMP:
      FmtNormalizeDate(&def);
      FmtNormalizeTime(&def);
      break;
    case FMT_KIND_TIME: FmtNormalizeTime(&def); break;
    case FMT_KIND_LOGICAL: FmtNormalizeLogical(&def); break;
  }
}

SRVAPI DWORD FmtCheckOrder(const char* order, const char* letters);
SRVAPI int FmtOrderHas(const char* order, char letter);
SRVAPI void FmtUpperOrderLetters(char* order);
SRVAPI void FmtOrderFromLetters(char* text, const char* letters, int capacity);

// Date and time values. A day number is the engine's date encoding (modulo 7 the weekday,
// 0 Sunday), a time value milliseconds since midnight, a timestamp the engine's 8 bytes.
struct DateStruct {
  LONG year;  // 0 and below: the era before year 1
  BYTE day;
  BYTE month;
};
SRVAPI DWORD DateStructToLongDate(LONG* date, DateStruct parts);
SRVAPI DWORD LongDateToDateStruct(DateStruct* parts, LONG date);
SRVAPI LONG FmtGetToday(void);
SRVAPI LONG FmtGetNow(void);
// The time value of a clock reading of hour, minute, second and hundredths.
SRVCPPAPI LONG FmtTimeOfClock(int hour, int minute, int second, int hundredths);
// 1 January 1901 and 1 January 1901, 13:20:00.000: the example values of the format dialogs.
SRVCPPAPI LONG FmtSampleDate(void);
SRVCPPAPI void FmtSampleTimeStamp(double* stamp);
