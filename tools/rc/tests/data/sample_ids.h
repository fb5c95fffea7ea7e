// Identifiers of the sample resources.
#pragma once
// Plain macros with literal values and no C++ declarations, which a C++ compiler and a resource
// preprocessor can both read.
#define IDS_FIRST 1
#define IDS_SECOND 2
// String tables hold 16 ids per block, so 17 falls into block 2: 17 / 16 + 1.
#define IDS_BLOCK2 17
#define IDD_SAMPLE 100
#define IDD_SAMPLEEX 101
#define IDM_MAIN 200
#define IDM_MAINEX 201
#define IDA_MAIN 300
#define IDB_SAMPLE 400
#define IDI_SAMPLE 500
#define IDC_SAMPLE 600
#define IDC_NAME 1001
#define IDC_LIST 1002
#define IDC_CHECK 1003
#define CMD_OPEN 2001
#define CMD_SAVE 2002
#define CMD_EXIT 2003
#define CMD_HELP 2004
