// The format definition dialogs: pick a format of one kind, look at its settings, create,
// change or delete a user format and keep it in the desktop settings. FmtAddFormat runs
// them; their templates and texts are in the resource library.
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"

// Templates, by kind.
#define IDD_FMT_NUMBER 24200
#define IDD_FMT_LOGICAL 24250
#define IDD_FMT_DATE 24300
#define IDD_FMT_TIME 24350
#define IDD_FMT_TIMESTAMP 24351

// Common controls.
#define IDC_FMT_NAME 201
#define IDC_FMT_MESSAGE 227
#define IDC_FMT_PERMANENT 228
#define IDC_FMT_CREATE 229
#define IDC_FMT_CHANGE 230
#define IDC_FMT_DELETE 231
#define IDC_FMT_ACCEPT 232
#define IDC_FMT_LIST 311
#define IDC_FMT_HELP 9

// Number dialog.
#define IDC_FMT_SCALE 203
#define IDC_FMT_SYMBOL 205
#define IDC_FMT_POSITIVE 207
#define IDC_FMT_NEGATIVE 209
#define IDC_FMT_LEADING 211
#define IDC_FMT_DECIMALS 213
#define IDC_FMT_THOUSAND 215
#define IDC_FMT_POINT 217
#define IDC_FMT_SPACING 219
#define IDC_FMT_SCIENTIFIC 224
#define IDC_FMT_TRAILING 225

// Logical dialog.
#define IDC_FMT_TRUE 251
#define IDC_FMT_FALSE 252

// Date controls (dates and timestamps).
#define IDC_FMT_WEEKDAY 301
#define IDC_FMT_DAY 303
#define IDC_FMT_MONTH 305
#define IDC_FMT_YEAR 307
#define IDC_FMT_DATEORDER 309
#define IDC_FMT_CASE 313
#define IDC_FMT_ERA 315
#define IDC_FMT_ERAAD 318
#define IDC_FMT_ERABC 319

// Time controls (times and timestamps).
#define IDC_FMT_AMTEXT 355
#define IDC_FMT_PMTEXT 356
#define IDC_FMT_TIMEORDER 357
#define IDC_FMT_HOURZERO 359
#define IDC_FMT_MINUTEZERO 360
#define IDC_FMT_SECONDZERO 361
#define IDC_FMT_12HOUR 362
#define IDC_FMT_24HOUR 363

// Commands of the right-click menu of a setting.
#define IDM_FMT_WINNUMBER 233
#define IDM_FMT_WINCURRENCY 234
#define IDM_FMT_WINSHORTDATE 235
#define IDM_FMT_WINLONGDATE 236
#define IDM_FMT_WINTIME 237
#define IDM_FMT_CUSTOM 238

// Runs the dialog of a kind (0 number, 1 date, 2 timestamp, 3 logical, 4 time) over the
// caller's handle: 0 when the handle now names another format than at the start, or the
// format it names got a new name; 33026 when nothing was chosen (the handle is put back).
DWORD FmtRunFormatDialog(HWND owner, int kind, WORD* handle);
