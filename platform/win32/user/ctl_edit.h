// The edit control's state, shared with its painting and with the combo box, which
// works its edit field through it.
#pragma once
#include <string>
#include <vector>
#include "win32/controls.h"
#include "win32/gdi.h"

namespace vrctl {

struct EditLine {
  size_t start;
  size_t length;         // without the line break
  unsigned breakLength;  // 2 after a hard break ("\r\n"), 0 after a soft one or at the end
};

struct EditState {
  DWORD style = 0;
  std::string text;
  size_t anchor = 0;  // the fixed end of the selection
  size_t caret = 0;   // the moving end, where the caret is
  size_t limit = 0;
  bool modified = false;
  bool canUndo = false;
  std::string undoText;
  size_t undoAnchor = 0, undoCaret = 0;
  char password = 0;
  int leftMargin = 0;
  int rightMargin = 0;
  long firstLine = 0;
  int scrollX = 0;             // pixels scrolled to the left (a single line, or lines that do not wrap)
  bool ownBorder = false;      // WS_BORDER without a sunken edge: the control draws it in its client area
  bool hasFormatRect = false;  // EM_SETRECT gave the formatting rectangle
  RECT formatRect{};
  std::vector<int> tabStops;  // EM_SETTABSTOPS, in dialog units; empty: every 32
  HFONT font = nullptr;
  bool focused = false;
  bool selecting = false;
  bool caretShown = false;
  std::vector<EditLine> lines;
  // The local memory object that holds the text (with its terminator) between messages,
  // once EM_GETHANDLE asked for it or EM_SETHANDLE gave it; null until then.
  HLOCAL buffer = nullptr;
  bool Multi() const;
  // Multi-line text that wraps at the formatting rectangle's width.
  bool Wraps() const;
};

EditState* EditOf(HWND window);
void Relayout(HWND window, EditState& e);
size_t LineOfChar(const EditState& e, size_t ch);
// The text as shown: the password character in place of each character when set.
std::string DisplayText(const EditState& e, size_t start, size_t count);

// The formatting rectangle: where the text is laid out and drawn, in client coordinates.
RECT FormatRectOf(HWND window, const EditState& e);
// The width of edit text with the control's tab stops, from the start of a line.
int EditTextWidth(const EditState& e, const char* text, int count);
// The tab stops in pixels for the control's font.
std::vector<int> EditTabPixels(const EditState& e);

// Measures of the control's font.
int TextWidth(HFONT font, const char* text, int count);
int LineHeight(HFONT font);
int DefaultMargin(HFONT font);
int AverageCharWidth(HFONT font);

// The caret of a focused edit.
void CreateEditCaret(HWND window, EditState& e);
void DestroyEditCaret(HWND window, EditState& e);
void UpdateEditCaret(HWND window, EditState& e);

// CF_TEXT on the clipboard, opened for the window; false when it could not be reached.
bool PutClipboardText(HWND window, const std::string& text);
bool GetClipboardText(HWND window, std::string& text);

}  // namespace vrctl
