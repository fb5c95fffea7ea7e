// The framework's control bars: the toolbar (buttons with images from one bitmap strip,
// a command id each) and the status bar (panes with texts, the first one stretched), the
// base they share, and what the frame does with them: it lays them out along its edges
// (RecalcLayout), keeps their buttons and panes in step with the commands' update handlers
// while idle, and shows command prompts in the status bar's first pane.
#pragma once
#include <vector>

#include "mfc/window.h"

// Bar styles (the low bits: borders; the alignment bits: where the frame docks the bar).
#define CBRS_BORDER_LEFT 0x0100
#define CBRS_BORDER_TOP 0x0200
#define CBRS_BORDER_RIGHT 0x0400
#define CBRS_BORDER_BOTTOM 0x0800
#define CBRS_BORDER_ANY 0x0F00
#define CBRS_ALIGN_TOP 0x1000
#define CBRS_ALIGN_BOTTOM 0x8000
#define CBRS_ALIGN_LEFT 0x2000
#define CBRS_ALIGN_RIGHT 0x4000
#define CBRS_ALIGN_ANY 0xF000
#define CBRS_TOOLTIPS 0x0010
#define CBRS_FLYBY 0x0020
#define CBRS_GRIPPER 0x00400000
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)

// Default ids of the frame's bars.
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
// The id of a separator in a button or pane list.
#define ID_SEPARATOR 0
// The resource text shown in the first pane when no prompt is (the text "Ready" when the
// resource library has none).
#define AFX_IDS_IDLEMESSAGE 0xE001
// The resource type of a toolbar's button list: version 1, image width, image height,
// count, then the command ids (0 a separator), all 16-bit words.
#define RT_TOOLBAR_RESOURCE 241

// Button styles and states of CToolBar.
#define TBBS_BUTTON 0x0000
#define TBBS_SEPARATOR 0x0001
#define TBBS_CHECKBOX 0x0002
#define TBBS_GROUP 0x0004
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_CHECKED 0x0100
#define TBBS_PRESSED 0x0200
#define TBBS_DISABLED 0x0400
#define TBBS_INDETERMINATE 0x0800
#define TBBS_HIDDEN 0x1000

// Pane styles of CStatusBar.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class VRMFCAPI CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  CControlBar() = default;
  ~CControlBar() override;  // leaves its frame's list
  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD style);
  // The room the bar takes across its side: its height when docked at the top or the
  // bottom, its width at the left or the right. `stretch`: the bar fills its side.
  virtual SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal);
  // Brings the bar's buttons or panes in step with the update handlers of `target`.
  virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
  CFrameWnd* GetDockingFrame() const { return m_pDockSite; }
  BOOL IsVisible() const;
  BOOL IsHorizontal() const { return (m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0; }
  // Counts of items (buttons, panes).
  virtual int GetCount() const = 0;
  // The window that receives the bar's commands: its owner when it has one, else its frame.
  HWND GetCommandWindow() const;
  void SetOwner(CWnd* owner) { m_pOwner = owner; }

 protected:
  friend class CFrameWnd;
  // Makes the bar's window as a child of the frame and puts it in the frame's list.
  BOOL CreateBarWindow(LPCSTR className, CWnd* parent, DWORD style, UINT id, DWORD windowExStyle = 0);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  DWORD m_dwStyle = 0;
  CFrameWnd* m_pDockSite = nullptr;
  CWnd* m_pOwner = nullptr;
  int m_cxLeftBorder = 6, m_cxRightBorder = 2, m_cyTopBorder = 2, m_cyBottomBorder = 2;
};

// A toolbar. Its buttons carry command ids; a click sends WM_COMMAND (the id, code 0) to
// the command window. While idle each button follows its command's update handler: a
// button whose command has no handler is disabled.
class VRMFCAPI CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  CToolBar();
  ~CToolBar() override;
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, RECT borders = {},
                UINT id = AFX_IDW_TOOLBAR);
  // The bitmap resource `id` and the button list of the toolbar resource of the same id.
  BOOL LoadToolBar(UINT id);
  BOOL LoadToolBar(LPCSTR name);
  // The image strip: one image after the other, each m_sizeImage wide, from a resource.
  BOOL LoadBitmap(UINT id);
  BOOL LoadBitmap(LPCSTR name);
  // Takes the bitmap (the toolbar deletes it).
  BOOL SetBitmap(HBITMAP bitmap);
  // The buttons: ids in order, ID_SEPARATOR for a separator; button i (not counting
  // separators) shows image i. Null ids: `count` empty buttons, set by SetButtonInfo.
  BOOL SetButtons(const UINT* ids, int count);
  // Image and button sizes; the button must be larger than the image by 7 by 6 at least.
  void SetSizes(SIZE button, SIZE image);
  void SetHeight(int height);

  int CommandToIndex(UINT id) const;  // -1 when no button has it
  UINT GetItemID(int index) const;    // ID_SEPARATOR outside the list
  void GetItemRect(int index, LPRECT rect) const;
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
  void SetButtonInfo(int index, UINT id, UINT style, int image);
  int GetCount() const override { return static_cast<int>(m_buttons.size()); }
  // The button under a client point, -1 when none (separators never).
  int HitTest(POINT point) const;

  SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  HBITMAP GetBitmap() const { return m_hBitmap; }

  // Draws the cx by cy image at (sx, sy) of the bitmap selected into `source` at (x, y) of dc,
  // leaving the pixels of the two transparent colours (they may be the same) untouched.
  // Greyed, the image is drawn as every toolbar draws a disabled image: a light copy one pixel
  // down and right, then the shape in shadow.
  static void DrawImage(HDC dc, int x, int y, HDC source, int sx, int sy, int cx, int cy, COLORREF transparent,
                        COLORREF alsoTransparent, BOOL greyed);

  SIZE m_sizeButton{23, 22};
  SIZE m_sizeImage{16, 15};

 protected:
  struct Button {
    UINT id = 0;
    UINT style = 0;  // TBBS_* style and state bits
    int image = -1;
  };
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc);
  void DrawButton(HDC dc, int index);
  void InvalidateButton(int index);
  int SeparatorWidth() const { return 8; }
  void Layout();
  void UpdateToolTips();

  std::vector<Button> m_buttons;
  std::vector<RECT> m_rects;
  HBITMAP m_hBitmap = nullptr;
  HWND m_hToolTip = nullptr;
  int m_nPressed = -1;  // the button held down with the mouse
  int m_nHot = -1;
  int m_nHeight = 0;  // 0: from the button size
};

// The status bar: panes along the frame's bottom edge, each with a command id whose text
// (the resource text of that id) sets its width. While idle each pane with an id follows
// its command's update handler: SetText sets its text, Enable(FALSE) hides it, SetCheck
// shows it raised. The first pane of id ID_SEPARATOR shows the frame's prompts.
class VRMFCAPI CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar();
  ~CStatusBar() override;
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR);
  // The panes: their ids; each id but ID_SEPARATOR takes its resource text as its text
  // and width. False (and no panes) when an id has no text. The first ID_SEPARATOR pane
  // stretches.
  BOOL SetIndicators(const UINT* ids, int count);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  UINT GetPaneStyle(int index) const;
  void SetPaneStyle(int index, UINT style);
  CString GetPaneText(int index) const;
  void GetPaneText(int index, CString& text) const;
  BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
  int GetCount() const override { return static_cast<int>(m_panes.size()); }

  SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

 protected:
  struct Pane {
    UINT id = 0;
    UINT style = 0;
    int width = 0;  // of the text room, in pixels
    CString text;
  };
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Hands the panes' rights and texts to the status control.
  void ApplyParts();
  void ApplyText(int index);
  int TextWidth(LPCSTR text) const;
  std::vector<Pane> m_panes;
  HFONT m_hFont = nullptr;
};
