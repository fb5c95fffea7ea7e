// The filter dialogs: "Filter Tables" (order, range and field filters of every table of a
// data model), "Field Filter" (one field) and "Set Range for Index" (the key range of one
// filter structure).
#pragma once
#include <windows.h>

#include "coresvc/coresvcapi.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
#include "deskproto/messages.h"

// Templates.
#define IDD_FLT_TABLES 25000
#define IDD_FLT_FIELD 25001
#define IDD_FLT_RANGE 25002

// "Filter Tables".
#define IDC_FLT_SCROLL 7220
#define IDC_FLT_TABLES 7221
#define IDC_FLT_ROW_LABEL 7224  // row i (0-9): label 7224 + 2i, edit 7225 + 2i
#define IDC_FLT_ROW_EDIT 7225
#define IDC_FLT_INDEXES 7244
#define IDC_FLT_RANGE 7248
#define IDC_FLT_ORDERBY 7247
#define IDC_FLT_XBASE_EDIT 7249
#define IDC_FLT_XBASE_LABEL 7250
#define FLT_DLG_ROWS 10

// "Field Filter".
#define IDC_FLT_FIELD_LABEL 7219
#define IDC_FLT_FIELD_EDIT 7220

// "Set Range for Index".
#define IDC_RNG_INDEX 7701
#define IDC_RNG_SETRANGE 7702
#define IDC_RNG_START 7703
#define IDC_RNG_END 7704
#define IDC_RNG_END_LABEL 7705
#define IDC_RNG_PARTIAL 7706
#define IDC_RNG_STATUS 7708
#define IDC_RNG_EXACT 7721  // exact value of key field i (0-4): 7721 + i
#define IDC_RNG_LABEL 7731  // its label: 7731 + i
#define RNG_DLG_ROWS 5

// Posted to "Filter Tables" after a field's expression was refused (wParam: the error).
#define WM_FLT_SHOWERROR 1724
// Posted to the filter dialogs when F1 was pressed.
#define WM_FLT_HELP WM_HELPKEY

// The entry of the owner's operation table that the table filter dialog calls afterwards.
#define TL_OWNER_OP_FILTERS_CHANGED 51

