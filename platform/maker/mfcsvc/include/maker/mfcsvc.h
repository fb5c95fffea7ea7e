// mfcsvc, the maker's framework service library: the flag words of menu commands and of
// the text-format toolbar's buttons that windows share, the update flag of the idle-time
// menu refresh, and the two hidden font lists (0 the sizes, 1 the font names).
#pragma once
#include "maker/menuflags.h"
#include "mfc/mfc.h"

#ifndef MFCSVCAPI
// What the library exports; everything else in it is its own.
#define MFCSVCAPI __attribute__((visibility("default")))
#endif

// One word per button of the text-format toolbar. The service library binds the first two by
// name, so they keep their plain names.
extern "C" {
MFCSVCAPI void SetToolBarButtonFlag(UINT buttonId, DWORD flags);
MFCSVCAPI DWORD GetToolBarButtonFlag(UINT buttonId);
}
MFCSVCAPI void CleanupToolBarButtonFlags();

// 1 while the desktop sends its idle-time WM_INITMENU, else 0.
extern "C" MFCSVCAPI int b_gInOnUpdateMenus;

// The font lists. A list number other than 0 or 1 answers CB_ERR (-1) or does nothing.
enum { OFC_SIZES = 0, OFC_FONTS = 1 };
MFCSVCAPI int OldFontComboBox_GetCount(int list);
MFCSVCAPI int OldFontComboBox_GetLBText(int list, int index, LPSTR text);  // its length, CB_ERR outside
MFCSVCAPI int OldFontComboBox_GetLBTextLen(int list, int index);
MFCSVCAPI DWORD_PTR OldFontComboBox_GetItemData(int list, int index);  // 0 outside
MFCSVCAPI int OldFontComboBox_GetCurSel(int list);                     // -1: none
MFCSVCAPI int OldFontComboBox_SetCurSel(int list, int index);          // CB_ERR outside (then none)
MFCSVCAPI void OldFontComboBox_ResetContent(int list);
// The writer side (the font page): appends an entry, answers its index.
MFCSVCAPI int OldFontComboBox_AddString(int list, LPCSTR text, DWORD_PTR data);

// Entry 12 (ordinal 12): ends the library's part in the desktop window's life: the update
// flag is cleared and both font lists are emptied.
MFCSVCAPI void MFCSVCWindowDestroyed();

// The directory chooser: a modal tree of the aliases handed over (as "WORK:" and its
// directory) and of the drives, whose chosen directory the caller reads back. The calls are
// bound by name, so they keep their plain names.
extern "C" {
MFCSVCAPI HANDLE WINAPI InitAliasPath(void);
MFCSVCAPI void WINAPI AddAliasPath(HANDLE chooser, const LPCSTR* pair);  // {shown name, directory}
MFCSVCAPI void WINAPI SetDirectoryBrowserTitle(HANDLE chooser, LPCSTR title);
MFCSVCAPI void WINAPI SetDirBrowserStartingDirectory(HANDLE chooser, LPCSTR start);
MFCSVCAPI void WINAPI SetHelpInfo(HANDLE chooser, HWND helpWindow, DWORD helpContext);
// Nonzero when the user chose a directory.
MFCSVCAPI BOOL WINAPI CreateDirectoryChooserDialog(HWND parent, HANDLE chooser);
MFCSVCAPI void WINAPI GetReturnString(HANDLE chooser, LPSTR buffer);  // 260 characters
MFCSVCAPI void WINAPI FreeAliasPath(HANDLE chooser);
}
