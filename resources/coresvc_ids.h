// Ids of the runtime service library's resources in the resource library, shared by the
// resource sources and the code.
#pragma once

// Strings.
#define IDS_NEWER_WINDOWS_TEXT 25250
#define IDS_NEWER_WINDOWS_CAPTION 25251
#define IDS_CONFIRMATION 26330

// File-selection dialogs.
#define IDD_SELECTFILE 24700
#define IDD_SAVEFILE 24701
#define IDD_DIRBROWSER 24705

// Controls of the file-selection dialogs.
#define IDC_FS_TYPELABEL 4000
#define IDC_FS_TYPE 4001
#define IDC_FS_FILELIST 4002
#define IDC_FS_DIRLABEL 4003
#define IDC_FS_PATHS 4004
#define IDC_FS_BROWSE 4005
#define IDC_FS_NAMELABEL 4006
#define IDC_FS_NAME 4007
#define IDC_FS_DATAMODEL 4008
#define IDC_FS_PATHLABEL 4009
#define IDC_FS_NEWNAMELABEL 4010
#define IDC_FS_NEWNAME 4012
#define IDC_FS_TREE 4013
#define IDC_FS_TREEPATH 4015
#define IDC_FS_ALIASES 4017
#define IDC_FS_OPTIONS 4018
#define IDC_FS_VIEWDATA 4019
#define IDC_FS_DESIGN 4020
#define IDC_FS_TREELABEL 4021
#define IDC_FS_DIRECTORY 4022

// The error-report dialog and its controls.
#define IDD_ERRORREPORT 24900
#define IDC_ER_TEXT 24901
#define IDC_ER_OWNBUTTON 24902
#define IDC_ER_NEXT 24903
#define IDC_ER_PREVIOUS 24904
#define IDC_ER_DESIGN 24905
#define IDC_ER_FIRSTEXTRA 24906
#define IDC_ER_SECONDEXTRA 24907
#define IDC_ER_ABORT 24908
#define IDC_ER_PICTURE 24806

// The record-delete confirmation.
#define IDD_CONFIRMDELETE 24952
#define IDC_CD_TEXT 7101
