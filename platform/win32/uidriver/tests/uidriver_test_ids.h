// Ids of the test dialogs of UIDRVTST.DLL, shared by the resource source and the tests.
#pragma once

#define IDD_NAME 100
#define IDC_NAME_LABEL 101
#define IDC_NAME 102
#define IDC_BOLD 103
#define IDC_ITALIC 104
#define IDC_LEFT 105
#define IDC_RIGHT 106

#define IDD_ALL 200
#define IDC_ALL_TEXT 201
#define IDC_ALL_EDIT 202
#define IDC_ALL_CHECK 203
#define IDC_ALL_RADIO1 204
#define IDC_ALL_RADIO2 205
#define IDC_ALL_GROUP 206
#define IDC_ALL_LIST 207
#define IDC_ALL_COMBO 208
#define IDC_ALL_SCROLL 209
#define IDC_ALL_ETCHED 210
#define IDC_ALL_FRAME 211
#define IDC_ALL_3STATE 212
#define IDC_ALL_DROPDOWN 213
#define IDC_ALL_MULTI 214
