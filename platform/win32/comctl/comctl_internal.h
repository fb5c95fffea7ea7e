// Shared helpers of the common controls: per-window state, notifications and fonts.
#pragma once
#include <string>
#include <windows.h>
#include "win32/gditext.h"
#include "vrplat/ctlstate.h"

namespace vrcomctl {

// Each control keeps a C++ state object behind window word 0, as the standard controls do.
using vrctl::KeepState;
using vrctl::SetState;
using vrctl::StateOf;

// WM_PAINT: paints into the context that wParam gives, else between BeginPaint and EndPaint.
template <typename PaintFn>
LRESULT PaintMessage(HWND window, WPARAM wParam, PaintFn paint) {
  PAINTSTRUCT ps;
  HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(window, &ps);
  paint(dc);
  if (!wParam) EndPaint(window, &ps);
  return 0;
}

// A control's window style.
inline DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

// WM_SETFONT (redrawing when lParam asks) and WM_GETFONT of a control that keeps its font.
inline LRESULT FontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font) {
  if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(font);
  font = reinterpret_cast<HFONT>(wParam);
  if (lParam) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

// Sends WM_NOTIFY with the header filled in from `from` to its parent; the parent's answer.
LRESULT SendNotify(HWND from, UINT code, NMHDR* header);
LRESULT SendNotify(HWND from, UINT code);  // a bare NMHDR

// The font a control draws with: the one given by WM_SETFONT, else the GUI font.
HFONT ControlFont(HFONT set);
// Height of one text line of the font.
int FontHeight(HFONT font);
int TextWidth(HFONT font, const char* text);

// Registers a control class (global, one pointer-sized window word for the state).
void RegisterControlClass(const char* name, WNDPROC proc, UINT style, int backgroundColor);

// The in-place editor of an item's label, shared by the tree and list views: an edit control
// over the label in which Enter commits, Esc cancels and losing the focus commits; the
// parent may refuse the start and decides whether the new text is kept. The owner's state
// derives from it and says what differs between the owners. Items are named by an LPARAM
// (the owner's own handle or index).
class LabelEditor;
// Finds the label editor of an owner window, kept with the editor control.
using LabelEditorOf = LabelEditor* (*)(HWND owner);

class LabelEditor {
 public:
  enum class LabelNotice { Begin, End, SetText };  // the owner's ...BEGINLABELEDIT, ...ENDLABELEDIT, ...SETDISPINFO

  LabelEditor(UINT_PTR editTimer, LabelEditorOf lookup) : editTimer_(editTimer), lookup_(lookup) {}
  virtual ~LabelEditor() = default;

  HWND edit = nullptr;  // the editor while an edit runs

  // Starts editing `item`: the editor, or null when refused or not possible.
  HWND StartLabelEdit(HWND window, LPARAM item);
  // Ends the edit (`cancel` drops the text). True when an edit was ended.
  bool EndLabelEdit(HWND window, bool cancel);
  // Drops a running edit without asking the parent (the owner is going away).
  void DropLabelEdit();
  // WM_COMMAND from the editor: losing the focus commits.
  void LabelCommand(HWND window, WPARAM wParam, LPARAM lParam);

 protected:
  virtual bool MayEditLabels(HWND window) {
    (void)window;
    return true;
  }
  virtual bool LabelItemValid(LPARAM item) = 0;
  virtual LPARAM EditedItem() = 0;
  virtual void SetEditedItem(LPARAM item) = 0;  // NoLabelItem() clears it
  virtual LPARAM NoLabelItem() = 0;
  virtual void ForgetClickEdit() = 0;
  virtual HFONT LabelFont() = 0;
  // Makes the item ready to edit and says where the editor stands and what it starts with.
  virtual bool PlaceLabelEdit(HWND window, LPARAM item, std::string& text, RECT& place) = 0;
  // Fills the owner's display-info record and sends the notice; the parent's answer.
  virtual LRESULT NotifyLabel(HWND window, LabelNotice notice, LPARAM item, char* text, int size) = 0;
  // Keeps an accepted text; false when the owner went away meanwhile.
  virtual bool StoreLabel(HWND window, LPARAM item, char* text, int size) = 0;
  virtual void LabelChanged(HWND window) = 0;

 private:
  static LRESULT CALLBACK EditLabelProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
  UINT_PTR editTimer_;
  LabelEditorOf lookup_;
  bool ending_ = false;
};

// A drag image of an item: its image (from `images`, if any) and its label on the window
// colour, which is the mask; `imageWidth` pixels are kept for the image. Null on failure.
HIMAGELIST ItemDragImage(HIMAGELIST images, int image, int imageWidth, int height, HFONT font, const char* text);

// The horizontal offset a WM_HSCROLL asks for, from `current`, in a client area of `window`;
// false for a request that moves nothing.
bool HorizontalScrollTarget(HWND window, WPARAM wParam, int current, int& x);

// True when the mouse at lParam (client coordinates) has left the drag rectangle around `from`.
bool PastDragThreshold(POINT from, LPARAM lParam);

void EnsureRegistered();

LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StatusProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace vrcomctl
