// The docking windows that carry one content window (the task-help pane) beside a frame's
// MDI client: a strip docked at the left or right edge of the document area, or a small
// floating tool window. The controller CDock owns the current carrier window object.
#pragma once
#include "win32/gdi.h"
#include "win32/user.h"

namespace deskrun {

// Sent by the frame to a docked strip after it laid itself out: wParam points to the
// rectangle of the whole area, lParam to the new document-client rectangle (both in the
// frame's client coordinates).
constexpr UINT WM_DOCKLAYOUT = 5468;
constexpr int kDockSideLeft = 3, kDockSideRight = 4;
constexpr int kDockKindDocked = 1, kDockKindFloating = 2;

class CDock;

class CMainDockWnd {
 public:
  CMainDockWnd(HWND parent, HINSTANCE instance, CDock* owner);
  virtual ~CMainDockWnd();
  CMainDockWnd(const CMainDockWnd&) = delete;
  CMainDockWnd& operator=(const CMainDockWnd&) = delete;

  virtual BOOL PlaceAt(int left, int top, int right, int bottom);
  virtual BOOL CreatePanelWindow(int x, int y, int width, int height) = 0;
  virtual LRESULT OnSize();
  virtual void OnLButtonDown(POINT) {}
  virtual void OnLButtonUp(POINT client);
  virtual void OnMouseMove(POINT screen, bool leftDown);
  virtual BOOL OnNcLButtonDown(int hit, POINT screen) = 0;
  virtual void OnNcLButtonDblClk(int, POINT) {}
  virtual BOOL OnNcLButtonUp(int hit, POINT screen) = 0;
  virtual BOOL OnNcMouseMove(int hit, POINT screen) = 0;
  virtual void OnNcPaint() {}
  virtual void OnPaint() {}
  virtual BOOL LayoutContent();
  virtual BOOL RequestSwitch(const RECT& rect, int kind, int side);
  virtual void FollowClient(const RECT&, const RECT&) {}

  HWND Window() const { return m_hWnd; }
  int Kind() const { return m_kind; }
  int Side() const { return m_side; }
  // Sets the side; a docking side is saved in the panel's settings with the current width.
  void SetSide(int side);
  const RECT& PlacedRect() const { return m_placed; }
  void StorePlaced(const RECT& r) { m_placed = r; }
  int DragMode() const { return m_dragMode; }

 protected:
  friend LRESULT CALLBACK DockWindowProc(HWND, UINT, WPARAM, LPARAM);
  // The document client beside which the panel sits (null when the parent has none).
  HWND DocumentClient() const;
  RECT ScreenRect() const;
  RECT ClientRectInParent(HWND window) const;
  void ShowDragCursor();
  void RestoreCursor();
  void BeginTracking(int mode);
  void EndTracking();
  // Escape pressed since the drag began (the key goes to the window that has the focus, not to
  // the one holding the mouse): the drag ends with the panel where it was.
  bool EscapePressed() const;
  // Ends the drag without moving or sizing anything: the frame or bar drawn last is erased.
  virtual void CancelTracking();
  // The moving frame for a mouse position (snapped to an edge of the document area).
  void TrackFrame(POINT screen);
  void DrawFrame(const RECT& r);
  void DrawBar(int x);
  HBRUSH PatternBrush(const BYTE rows[4]);
  void DeletePattern();
  // A release that ends a move: docks, re-docks or floats the panel. May delete this object.
  void FinishMove();

  HWND m_hWnd = nullptr;
  HWND m_parent = nullptr;
  HINSTANCE m_instance = nullptr;
  CDock* m_owner = nullptr;
  int m_side = 0;
  HCURSOR m_dragCursor = nullptr;
  HCURSOR m_oldCursor = nullptr;
  bool m_cursorShown = false;
  POINT m_grab{0, 0};
  RECT m_placed{0, 0, 0, 0};
  int m_dragMode = 0;
  bool m_capture = false, m_sizing = false, m_moving = false;
  RECT m_drag{0, 0, 0, 0};
  bool m_dockPending = false;
  int m_targetSide = 0;
  HBITMAP m_patternBitmap = nullptr;
  HBRUSH m_patternBrush = nullptr;
  int m_kind = 0;
};

class CDockWnd : public CMainDockWnd {
 public:
  using CMainDockWnd::CMainDockWnd;
  BOOL PlaceAt(int left, int top, int right, int bottom) override;
  BOOL CreatePanelWindow(int x, int y, int width, int height) override;
  LRESULT OnSize() override { return 0; }
  void OnLButtonUp(POINT client) override;
  void OnMouseMove(POINT screen, bool leftDown) override;
  BOOL OnNcLButtonDown(int hit, POINT screen) override;
  BOOL OnNcLButtonUp(int hit, POINT screen) override;
  BOOL OnNcMouseMove(int hit, POINT screen) override;
  void FollowClient(const RECT& client, const RECT& area) override;
  void CancelTracking() override;
  // Places the strip beside the document client, taking `width` (0: the current width) from it.
  BOOL SetDockedWidth(int width);
  // After the side changed: the strip moves to the other edge of the document client.
  void SwapDockedSide();

 private:
  void FinishSizing();
  int m_barX = 0, m_barTop = 0, m_barRight = 0, m_barHeight = 0;
  RECT m_area{0, 0, 0, 0};  // the document client's screen rectangle while sizing
};

class CFloatWnd : public CMainDockWnd {
 public:
  using CMainDockWnd::CMainDockWnd;
  BOOL PlaceAt(int left, int top, int right, int bottom) override;
  BOOL CreatePanelWindow(int x, int y, int width, int height) override;
  LRESULT OnSize() override;
  BOOL OnNcLButtonDown(int hit, POINT screen) override;
  void OnNcLButtonDblClk(int hit, POINT screen) override;
  BOOL OnNcLButtonUp(int hit, POINT screen) override;
  BOOL OnNcMouseMove(int hit, POINT screen) override;
};

class CDock {
 public:
  CDock(HWND parent, HINSTANCE instance);
  virtual ~CDock();
  CDock(const CDock&) = delete;
  CDock& operator=(const CDock&) = delete;

  virtual void Cleanup() {}
  // The carrier's client rectangle changed: the content follows.
  virtual BOOL LayoutContent(int, int, int, int) { return 0; }

  BOOL CreateDocked(int x, int y, int width, int height, int side);
  BOOL CreateFloating(int x, int y, int width, int height);
  BOOL Switch(int left, int top, int right, int bottom, int kind, int side);
  BOOL PlaceFloating(const RECT& rect);
  BOOL NotifyLayout(const RECT& client);
  BOOL SetPanelRect(int flag, const RECT& rect);

  CMainDockWnd* Current() const { return m_current; }
  bool Ready() const { return m_ready; }
  HWND Parent() const { return m_parent; }

 protected:
  void Replace(CMainDockWnd* next);
  HWND m_parent;
  HINSTANCE m_instance;
  bool m_ready = false;
  CMainDockWnd* m_current = nullptr;
};

LRESULT CALLBACK DockWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace deskrun
