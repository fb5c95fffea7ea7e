// The dialog manager's own records: parsed templates and the state of each dialog.
#pragma once
#include <string>
#include <vector>
#include "win32/dialogs.h"
#include "win32/module.h"
#include "win32/errors.h"

namespace vrdlg {

struct NameOrOrdinal {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::string text;  // Windows-1252
};

struct DialogItem {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal cls;
  NameOrOrdinal text;
  std::vector<BYTE> data;  // the creation data behind its 16-bit size word; empty for none
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal cls;
  NameOrOrdinal caption;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 1;
  std::string face;
  std::vector<DialogItem> items;
};

// False for a template that ends before its fields do.
bool ParseTemplate(const void* data, size_t size, DialogTemplate& out);

struct DialogState {
  HFONT font = nullptr;
  bool ownFont = false;
  SIZE units{};
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND ownerToEnable = nullptr;
  HWND savedFocus = nullptr;
  UINT templateId = 0;
  HMODULE module = nullptr;
  int defId = 0;  // 0: none set, the first DLGC_DEFPUSHBUTTON counts
  // WM_INITDIALOG answered FALSE: activation gives no control the focus until one has had it.
  bool focusLeftAlone = false;
};

// The state of a dialog made by the dialog manager; null for other windows. The pointer
// stays valid until the dialog's WM_NCDESTROY.
DialogState* StateOf(HWND dialog);
void ForgetDialog(HWND dialog);

HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& tmpl, UINT templateId, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal);
INT_PTR RunModal(HWND dialog, HWND owner);

// Moves the focus to a control as the dialog manager does: an edit's text is selected,
// and the default push button follows the focus.
void SetDialogFocus(HWND dialog, HWND control);
// Where the focus lands when it enters a control's group: the checked button of a group of
// radio buttons, else the control itself.
HWND FocusInGroup(HWND dialog, HWND control);

// A control has the focus, by whatever path (a click too): the default push button's
// look follows, in the outermost dialog around the control. Nothing outside dialogs.
void ControlFocused(HWND control);

// The dialog font (null when the font layer cannot make it).
HFONT CreateDialogFont(const std::string& face, int pointSize, int weight, int italic, int charset);

int MulDivRound(int value, int numerator, int denominator);

}  // namespace vrdlg
