// The control bars: the base, the toolbar drawn by the framework (the platform has no
// toolbar control) with its tooltips through the common tooltip control, and the status
// bar over the common status control.
#include <algorithm>
#include <cstring>

#include "mfc/bars.h"
#include "win32/commctrl.h"

// Provides the toolbar and status bar of a frame window and keeps them laid out, painted and in
// step with the commands' state. The base class creates or adopts the window, enters the bar in
// its frame's list, and asks the frame for a new layout when the bar changes. The toolbar computes
// button rectangles in Layout, which painting, hit testing and tooltips then share; a click ends
// as WM_COMMAND to the command window. The status bar keeps its panes here and pushes widths and
// texts to the common control. Command updates reach both bars through small CCmdUI adapters that
// address an item by index.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

// A style passed to a bar mixes two sets of flags: the low half describes the bar, the high half
// the window. The gripper flag is the exception, a bar flag in the high half, so it is added here
// and masked out of the window styles at creation.
constexpr DWORD kBarStyles = 0x0000FFFF | CBRS_GRIPPER;
// Pixels set aside before the first button. The grip drawn in Paint is 3 pixels thick inside this
// strip.
constexpr int kGripper = 8;
constexpr UINT_PTR kHotTimer = 0xE0F1;  // looks whether the mouse left the hot button

// The frame is the parent itself or the one that contains it. The result can be null, and a bar
// without a frame still works, only without shared layout.
CFrameWnd* FrameOf(CWnd* parent) {
  if (!parent) return nullptr;
  if (parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(parent);
  return parent->GetParentFrame();
}

HFONT BarFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

int FontHeight(HFONT font) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  TEXTMETRICA metrics{};
  // 13 stands in if the font cannot be measured, so the status bar never gets a height without
  // room for text.
  int height = ::GetTextMetricsA(dc, &metrics) ? metrics.tmHeight : 13;
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return height > 0 ? height : 13;
}

// The parts of a command's resource text "prompt\ntip".
bool CommandText(UINT id, int part, CString& text) {
  // Emptied first, so a false return leaves an empty text. For "Save the file\\nSave", part 0
  // gives "Save the file" and part 1 gives "Save". Without a newline there is no tip, and text
  // after a second newline is cut off.
  text.Empty();
  CString whole;
  if (!id || !whole.LoadString(id)) return false;
  int newline = whole.Find('\n');
  if (part == 0) {
    text = newline >= 0 ? whole.Left(newline) : whole;
  } else {
    if (newline < 0) return false;
    text = whole.Mid(newline + 1);
    int next = text.Find('\n');
    if (next >= 0) text = text.Left(next);
  }
  return !text.IsEmpty();
}

}  // namespace

// ---------------------------------------------------------------------------------------
CControlBar::~CControlBar() {
  // Leaving the frame's list and clearing the pointer come before DestroyWindow, so the
  // WM_NCDESTROY handler does not remove the bar a second time.
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  m_pDockSite = nullptr;
  if (m_hWnd) DestroyWindow();
}

void CControlBar::SetBarStyle(DWORD style) {
  DWORD was = m_dwStyle;
  m_dwStyle = style & kBarStyles;
  // Repaints and lays out again after a real change, as the gripper and border flags affect both
  // drawing and size.
  if (m_hWnd && was != m_dwStyle) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    if (m_pDockSite && m_pDockSite->m_hWnd) m_pDockSite->RecalcLayout();
  }
}

// The base has no content and asks for no room; derived bars return their wanted size.
SIZE CControlBar::CalcFixedLayout(BOOL, BOOL) { return SIZE{0, 0}; }

BOOL CControlBar::IsVisible() const {
  // Reads the bar's own visible bit. Unlike IsWindowVisible this stays true while the frame is
  // hidden, so it tells whether the bar is meant to be shown.
  return m_hWnd && (static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)) & WS_VISIBLE) != 0;
}

// Commands go to an explicit owner if it has a window, then to the frame, then to the plain parent
// window. The result is null when the bar has no window and neither of the first two does.
HWND CControlBar::GetCommandWindow() const {
  if (m_pOwner && m_pOwner->m_hWnd) return m_pOwner->m_hWnd;
  if (m_pDockSite && m_pDockSite->m_hWnd) return m_pDockSite->m_hWnd;
  return m_hWnd ? ::GetParent(m_hWnd) : nullptr;
}

// Works in two ways. With a class name it creates the window, and there must be none yet; with
// null it adopts the window that the object already has. Either way the parent must have a window.
// The bar then joins the frame's list, if there is a frame.
BOOL CControlBar::CreateBarWindow(LPCSTR className, CWnd* parent, DWORD style, UINT id, DWORD exStyle) {
  // Without a class name the window exists already (a common control the bar subclassed).
  if ((className && m_hWnd) || (!className && !m_hWnd) || !parent || !parent->m_hWnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Stored before the window is created, because messages sent during creation can already reach
  // handlers that read it, such as the toolbar's Layout.
  m_dwStyle = style & kBarStyles;
  DWORD windowStyle = (style & 0xFFFF0000u & ~static_cast<DWORD>(CBRS_GRIPPER)) | WS_CHILD | WS_CLIPSIBLINGS;
  if (className) {
    if (!CreateEx(exStyle, className, nullptr, windowStyle, 0, 0, 0, 0, parent->m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
      return FALSE;
    }
  }
  m_pDockSite = FrameOf(parent);
  if (m_pDockSite) {
    m_pDockSite->AddControlBar(this);
    if (m_pDockSite->m_hWnd) m_pDockSite->RecalcLayout();
  }
  return TRUE;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_IDLEUPDATECMDUI:
      // A bar in a frame's list is updated by that frame; another follows its parent frame.
      if (!m_pDockSite) {
        // wParam says whether commands without a handler are to be disabled; the idle processing
        // sends TRUE.
        if (CFrameWnd* frame = GetParentFrame()) OnUpdateCmdUI(frame, static_cast<BOOL>(wParam));
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      // The base handles the message first, so a change of size has been passed on before the
      // frame lays out again.
      LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // The frame gives the room of a bar that comes or goes to the others.
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      // Reacts to showing and hiding, not to plain moves or size changes, since a layout itself
      // moves bars and would trigger another one. A bar whose window sits in some other parent
      // leaves the frame's layout alone.
      if (pos && (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) && m_pDockSite && m_pDockSite->m_hWnd &&
          ::GetParent(m_hWnd) == m_pDockSite->m_hWnd)
        m_pDockSite->RecalcLayout();
      return result;
    }
    case WM_NCDESTROY:
      // The last message of the window: the frame must drop its pointer now, as the bar object may
      // be gone soon after.
      if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
      m_pDockSite = nullptr;
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CControlBar::PostNcDestroy() {}  // the bar is its frame's member

// ---------------------------------------------------------------------------------------
namespace {

// A command update that changes a toolbar button.
class ToolCmdUI : public CCmdUI {
 public:
  // Made on the stack for one pass over the buttons. It borrows the bar, and m_nIndex, set by
  // OnUpdateCmdUI, selects the button that the calls below change.
  explicit ToolCmdUI(CToolBar* bar) : m_bar(bar) {}
  void Enable(BOOL on) override {
    UINT style = m_bar->GetButtonStyle(static_cast<int>(m_nIndex));
    UINT next = on ? (style & ~static_cast<UINT>(TBBS_DISABLED)) : (style | TBBS_DISABLED);
    // A button that goes disabled while held lets go.
    if (!on) next &= ~static_cast<UINT>(TBBS_PRESSED);
    // Updates run at every idle period, so unchanged styles are not set again; each call would
    // repaint the button.
    if (next != style) m_bar->SetButtonStyle(static_cast<int>(m_nIndex), next);
    // Tells the update code that a handler has decided about enabling, so the command is not
    // treated as one without a handler.
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override {
    UINT style = m_bar->GetButtonStyle(static_cast<int>(m_nIndex));
    // Both state bits are cleared first, so checked and indeterminate exclude each other: 0 is
    // off, 1 checked, 2 indeterminate.
    UINT next = style & ~static_cast<UINT>(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (check == 1) next |= TBBS_CHECKED;
    if (check == 2) next |= TBBS_INDETERMINATE;
    if (next != style) m_bar->SetButtonStyle(static_cast<int>(m_nIndex), next);
  }
  void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
  void SetText(LPCSTR) override {}  // buttons show images only

 private:
  CToolBar* m_bar;
};

}  // namespace

CToolBar::CToolBar() {
  m_cxLeftBorder = 2;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 2;
}

CToolBar::~CToolBar() {
  // The tooltip goes first and its handle is cleared, as WindowProc tests the handle before
  // relaying mouse messages. The bar's window goes while this is still a CToolBar; in the base
  // destructor the overrides would no longer run. The bitmap goes last because painting uses it.
  if (m_hToolTip && ::IsWindow(m_hToolTip)) ::DestroyWindow(m_hToolTip);
  m_hToolTip = nullptr;
  if (m_hWnd) DestroyWindow();
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
  // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which WindowProc treats as
  // another press.
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
  if (!cls) return FALSE;
  if (!CreateBarWindow(cls, parent, style, id)) return FALSE;
  // The tooltip needs the bar's window as its owner, so it follows CreateBarWindow. It must exist
  // before Layout, which registers the buttons with it.
  if (m_dwStyle & CBRS_TOOLTIPS) {
    InitCommonControls();
    m_hToolTip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_hWnd, nullptr,
                                   AfxGetInstanceHandle(), nullptr);
  }
  Layout();
  return TRUE;
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, RECT borders, UINT id) {
  // Four zeros mean no borders were given and keep the constructor's values. Otherwise all four
  // are taken, zeros among them.
  if (borders.left || borders.top || borders.right || borders.bottom) {
    m_cxLeftBorder = borders.left;
    m_cyTopBorder = borders.top;
    m_cxRightBorder = borders.right;
    m_cyBottomBorder = borders.bottom;
  }
  return Create(parent, style, id);
}

BOOL CToolBar::LoadToolBar(UINT id) { return LoadToolBar(MAKEINTRESOURCEA(id)); }

BOOL CToolBar::LoadToolBar(LPCSTR name) {
  HINSTANCE resources = AfxGetResourceHandle();
  HRSRC found = ::FindResourceA(resources, name, MAKEINTRESOURCEA(RT_TOOLBAR_RESOURCE));
  if (!found) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // The block is read as 16-bit words, and the checks below keep its count within its size: 4
  // entries need at least 8 + 2 * 4 = 16 bytes. Image sides are limited to 1 to 128.
  DWORD size = ::SizeofResource(resources, found);
  const auto* words = static_cast<const WORD*>(::LockResource(::LoadResource(resources, found)));
  // Version 1, the image size, the count, then as many ids.
  if (!words || size < 8 || words[0] != 1 || words[1] == 0 || words[2] == 0 || words[1] > 128 || words[2] > 128 ||
      size < 8u + 2u * words[3]) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  SIZE image{words[1], words[2]};
  std::vector<UINT> ids(words + 4, words + 4 + words[3]);
  // The images come from a bitmap resource of the same name as the toolbar. Without it the load
  // fails, with the previous buttons still in place.
  if (!LoadBitmap(name)) return FALSE;
  // Leaves room around the image for edges and the shift of a pressed button: a 16 by 15 image
  // gives a 23 by 22 button.
  SetSizes(SIZE{image.cx + 7, image.cy + 7}, image);
  return SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CToolBar::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEA(id)); }

BOOL CToolBar::LoadBitmap(LPCSTR name) {
  HBITMAP bitmap = ::LoadBitmapA(AfxGetResourceHandle(), name);
  if (!bitmap) return FALSE;
  return SetBitmap(bitmap);
}

// The bar takes over the bitmap: it deletes the old one here and the last one in its destructor,
// so callers must not delete what they pass. Passing the current handle again keeps it. Null
// removes the images and returns FALSE.
BOOL CToolBar::SetBitmap(HBITMAP bitmap) {
  if (m_hBitmap && m_hBitmap != bitmap) ::DeleteObject(m_hBitmap);
  m_hBitmap = bitmap;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return bitmap != nullptr;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  if (count < 0 || count > 0x7FFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The old buttons are dropped with their states. With null ids the bar gets that many plain
  // buttons, to be filled in through SetButtonInfo.
  m_buttons.assign(static_cast<size_t>(count), Button{});
  int image = 0;
  for (int i = 0; i < count; ++i) {
    Button& b = m_buttons[static_cast<size_t>(i)];
    if (!ids) {
      b.style = TBBS_BUTTON;
      continue;
    }
    b.id = ids[i];
    if (b.id == ID_SEPARATOR) {
      b.style = TBBS_SEPARATOR;
    } else {
      b.style = TBBS_BUTTON;
      // Separators use up no image. For the ids A, separator, B the images are 0 for A and 1 for
      // B, so the strip holds pictures for real buttons only.
      b.image = image++;
    }
  }
  // Both are indexes into the replaced list and would point at unrelated buttons. A running hot
  // timer notices the -1 at its next tick and stops.
  m_nPressed = m_nHot = -1;
  Layout();
  return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
  if (image.cx <= 0 || image.cy <= 0) return;
  m_sizeImage = image;
  // A button never gets smaller than its image plus the edges, whatever the caller asks: an image
  // of 16 by 15 needs at least 23 by 21.
  m_sizeButton = SIZE{std::max(button.cx, image.cx + 7), std::max(button.cy, image.cy + 6)};
  Layout();
}

void CToolBar::SetHeight(int height) {
  // 0 means the height follows from buttons and borders. Any other value replaces that whole sum
  // in CalcFixedLayout; negative input counts as 0.
  m_nHeight = std::max(0, height);
  Layout();
}

int CToolBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i].id == id && !(m_buttons[i].style & TBBS_SEPARATOR)) return static_cast<int>(i);
  return -1;
}

UINT CToolBar::GetItemID(int index) const {
  // An index outside the list looks like a separator to the caller, so loops over items need no
  // separate check.
  if (index < 0 || index >= GetCount()) return ID_SEPARATOR;
  const Button& b = m_buttons[static_cast<size_t>(index)];
  return (b.style & TBBS_SEPARATOR) ? ID_SEPARATOR : b.id;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
  if (!rect) return;
  *rect = RECT{0, 0, 0, 0};
  // A hidden button has the empty rectangle that Layout left for it.
  if (index >= 0 && index < static_cast<int>(m_rects.size())) *rect = m_rects[static_cast<size_t>(index)];
}

UINT CToolBar::GetButtonStyle(int index) const {
  return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].style : 0;
}

void CToolBar::SetButtonStyle(int index, UINT style) {
  if (index < 0 || index >= GetCount()) return;
  Button& b = m_buttons[static_cast<size_t>(index)];
  // XOR leaves the bits that differ. Turning into a separator or hiding moves the buttons after
  // it, so everything is laid out again; a change such as pressed or disabled repaints just this
  // button.
  bool relayout = ((b.style ^ style) & (TBBS_SEPARATOR | TBBS_HIDDEN)) != 0;
  b.style = style;
  if (relayout)
    Layout();
  else
    InvalidateButton(index);
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
  // The outputs get defined values even for a bad index: no id, no style and image -1, which
  // DrawButton takes as no image.
  id = 0;
  style = 0;
  image = -1;
  if (index < 0 || index >= GetCount()) return;
  const Button& b = m_buttons[static_cast<size_t>(index)];
  id = b.id;
  style = b.style;
  image = b.image;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
  if (index < 0 || index >= GetCount()) return;
  Button& b = m_buttons[static_cast<size_t>(index)];
  b.id = id;
  b.style = style;
  b.image = (style & TBBS_SEPARATOR) ? -1 : image;
  Layout();
}

int CToolBar::HitTest(POINT point) const {
  // Separators and hidden buttons cannot be hit, but a disabled button can, so callers check that
  // themselves. Both lists are bounded, as m_rects is rebuilt separately from m_buttons.
  for (size_t i = 0; i < m_rects.size() && i < m_buttons.size(); ++i) {
    if (m_buttons[i].style & (TBBS_SEPARATOR | TBBS_HIDDEN)) continue;
    if (::PtInRect(&m_rects[i], point)) return static_cast<int>(i);
  }
  return -1;
}

// Must add up the same parts as Layout, or buttons would not fit the window. With the default
// borders of 2, a gripper and three 23 by 22 buttons, a vertical bar is 2 + 8 + 66 + 2 = 78 high,
// and a horizontal one 22 + 2 + 2 = 26.
SIZE CToolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  int gripper = (m_dwStyle & CBRS_GRIPPER) ? kGripper : 0;
  int along = 0;
  for (const Button& b : m_buttons) {
    if (b.style & TBBS_HIDDEN) continue;
    along += (b.style & TBBS_SEPARATOR) ? SeparatorWidth() : (horizontal ? m_sizeButton.cx : m_sizeButton.cy);
  }
  if (horizontal) {
    int height = m_nHeight ? m_nHeight : m_sizeButton.cy + m_cyTopBorder + m_cyBottomBorder;
    int width = m_cxLeftBorder + gripper + along + m_cxRightBorder;
    // Stretching widens a horizontal bar to the frame's client area but never makes it narrower
    // than its buttons.
    if (stretch && m_pDockSite && m_pDockSite->m_hWnd) {
      RECT client;
      m_pDockSite->GetClientRect(&client);
      width = std::max(width, static_cast<int>(client.right - client.left));
    }
    return SIZE{width, height};
  }
  int width = m_sizeButton.cx + m_cxLeftBorder + m_cxRightBorder;
  int height = m_cyTopBorder + gripper + along + m_cyBottomBorder;
  return SIZE{width, height};
}

// Rebuilds m_rects to match m_buttons one to one, and must run after any change to buttons, sizes
// or borders. With a left border of 2 and a gripper, horizontal buttons 23 wide lie at 10 to 33,
// 33 to 56 and so on. Hidden ones keep an empty rectangle and take no room.
void CToolBar::Layout() {
  BOOL horizontal = IsHorizontal();
  int gripper = (m_dwStyle & CBRS_GRIPPER) ? kGripper : 0;
  m_rects.assign(m_buttons.size(), RECT{0, 0, 0, 0});
  int x = m_cxLeftBorder + (horizontal ? gripper : 0);
  int y = m_cyTopBorder + (horizontal ? 0 : gripper);
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const Button& b = m_buttons[i];
    if (b.style & TBBS_HIDDEN) continue;
    if (b.style & TBBS_SEPARATOR) {
      m_rects[i] = horizontal ? RECT{x, y, x + SeparatorWidth(), y + m_sizeButton.cy}
                              : RECT{x, y, x + m_sizeButton.cx, y + SeparatorWidth()};
      (horizontal ? x : y) += SeparatorWidth();
      continue;
    }
    m_rects[i] = RECT{x, y, x + m_sizeButton.cx, y + m_sizeButton.cy};
    (horizontal ? x : y) += horizontal ? m_sizeButton.cx : m_sizeButton.cy;
  }
  // The tooltip control holds its own copy of the rectangles, so they are renewed whenever buttons
  // move.
  UpdateToolTips();
  if (m_hWnd) {
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    if (m_pDockSite && m_pDockSite->m_hWnd) m_pDockSite->RecalcLayout();
  }
}

// One tool per button, its text asked for when shown (TTN_NEEDTEXT).
void CToolBar::UpdateToolTips() {
  if (!m_hToolTip || !m_hWnd) return;
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  // Asks for the tool at position 0 each time, since deleting it moves the next one there; the
  // loop ends when none is left. The structure is reset because the enumeration fills it in.
  while (::SendMessageA(m_hToolTip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&info))) {
    ::SendMessageA(m_hToolTip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    info = TOOLINFOA{};
    info.cbSize = sizeof info;
  }
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    if (m_buttons[i].style & (TBBS_SEPARATOR | TBBS_HIDDEN)) continue;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hWnd;
    // Ids start at 1, so the id is the button index plus one. The WM_NOTIFY handler subtracts it
    // again to find the button.
    tool.uId = i + 1;
    tool.rect = m_rects[i];
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void CToolBar::InvalidateButton(int index) {
  // Accepts -1, so callers can pass an old hot or pressed index without checking whether there was
  // one.
  if (!m_hWnd || index < 0 || index >= static_cast<int>(m_rects.size())) return;
  ::InvalidateRect(m_hWnd, &m_rects[static_cast<size_t>(index)], TRUE);
}

void CToolBar::DrawButton(HDC dc, int index) {
  const Button& b = m_buttons[static_cast<size_t>(index)];
  RECT r = m_rects[static_cast<size_t>(index)];
  if (b.style & TBBS_SEPARATOR) {
    // The line is two pixels thick in the middle of the gap. For a gap from 10 to 18 it runs from
    // 13 to 15, shortened by two pixels at both ends.
    RECT line = r;
    if (IsHorizontal()) {
      line.left = (r.left + r.right) / 2 - 1;
      line.right = line.left + 2;
      line.top += 2;
      line.bottom -= 2;
      ::DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    } else {
      line.top = (r.top + r.bottom) / 2 - 1;
      line.bottom = line.top + 2;
      line.left += 2;
      line.right -= 2;
      ::DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    }
    return;
  }
  bool disabled = (b.style & TBBS_DISABLED) != 0;
  bool pressed = (b.style & TBBS_PRESSED) != 0;
  bool checked = (b.style & (TBBS_CHECKED | TBBS_INDETERMINATE)) != 0;
  // A checked button gets a lighter face; while it is held down the sunken edge alone shows the
  // state.
  if (checked && !pressed) {
    RECT inner = r;
    ::InflateRect(&inner, -1, -1);
    ::FillRect(dc, &inner, ::GetSysColorBrush(COLOR_3DLIGHT));
  }
  // The flat look of the layer: a raised edge under the mouse, sunken when held or checked.
  if (pressed || checked)
    ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  else if (index == m_nHot && !disabled)
    ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  if (!m_hBitmap || b.image < 0) return;
  BITMAP info{};
  ::GetObjectA(m_hBitmap, sizeof info, &info);
  // Images lie side by side in one strip: image 3 of width 16 starts at 48.
  int sx = b.image * m_sizeImage.cx;
  if (sx + m_sizeImage.cx > info.bmWidth) return;  // the strip has no such image
  // Centres the image and moves it one pixel right and down while the button looks sunken. For a
  // 23 wide button and a 16 wide image the margin is 3, or 4 when pressed.
  int x = r.left + (r.right - r.left - m_sizeImage.cx) / 2 + (pressed || checked ? 1 : 0);
  int y = r.top + (r.bottom - r.top - m_sizeImage.cy) / 2 + (pressed || checked ? 1 : 0);
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, m_hBitmap);
  // The strip's background (its top-left pixel) shows the button face.
  COLORREF background = ::GetPixel(memory, 0, 0);
  DrawImage(dc, x, y, memory, sx, 0, m_sizeImage.cx, std::min<int>(m_sizeImage.cy, info.bmHeight), background,
            background, disabled);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

void CToolBar::DrawImage(HDC dc, int x, int y, HDC source, int sx, int sy, int cx, int cy, COLORREF transparent,
                         COLORREF alsoTransparent, BOOL greyed) {
  COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
  COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  // Copies pixel by pixel, leaving out the two background colours. A greyed image is drawn as a
  // shadow with a highlight one pixel right and down. A later pixel's shadow overwrites an earlier
  // pixel's highlight, because rows and columns run in the direction of that shift.
  for (int j = 0; j < cy; ++j) {
    for (int i = 0; i < cx; ++i) {
      COLORREF c = ::GetPixel(source, sx + i, sy + j);
      if (c == transparent || c == alsoTransparent) continue;
      if (greyed) {
        ::SetPixel(dc, x + i + 1, y + j + 1, light);
        ::SetPixel(dc, x + i, y + j, shadow);
      } else {
        ::SetPixel(dc, x + i, y + j, c);
      }
    }
  }
}

void CToolBar::Paint(HDC dc) {
  // Fills the whole background itself, since WM_ERASEBKGND reports the work as done. Borders and
  // grip come before the buttons so that buttons lie on top.
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  UINT edges = 0;
  if (m_dwStyle & CBRS_BORDER_LEFT) edges |= BF_LEFT;
  if (m_dwStyle & CBRS_BORDER_TOP) edges |= BF_TOP;
  if (m_dwStyle & CBRS_BORDER_RIGHT) edges |= BF_RIGHT;
  if (m_dwStyle & CBRS_BORDER_BOTTOM) edges |= BF_BOTTOM;
  if (edges) ::DrawEdge(dc, &client, BDR_RAISEDINNER, edges);
  if (m_dwStyle & CBRS_GRIPPER) {
    RECT grip = IsHorizontal() ? RECT{client.left + 2, client.top + 3, client.left + 5, client.bottom - 3}
                               : RECT{client.left + 3, client.top + 2, client.right - 3, client.top + 5};
    ::DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
  }
  for (size_t i = 0; i < m_buttons.size() && i < m_rects.size(); ++i) {
    if (m_buttons[i].style & TBBS_HIDDEN) continue;
    DrawButton(dc, static_cast<int>(i));
  }
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  ToolCmdUI state(this);
  // Lets handlers recognise that the update comes from a bar and not from a menu.
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    // This reference is used up to the call of DoUpdate and not after it, because a handler may
    // replace the list it points into.
    const Button& b = m_buttons[state.m_nIndex];
    if (b.style & TBBS_SEPARATOR) continue;
    state.m_nID = b.id;
    // The window list and system commands are not the program's to disable.
    state.DoUpdate(target, disableIfNoHandler && b.id < 0xF000);
    if (static_cast<UINT>(GetCount()) != state.m_nIndexMax) break;  // a handler changed the buttons
  }
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The tooltip sees no mouse input of the bar by itself. A copy of each mouse message lets it
  // time when to show and hide a tip.
  if (m_hToolTip && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    MSG relay{};
    relay.hwnd = m_hWnd;
    relay.message = message;
    relay.wParam = wParam;
    relay.lParam = lParam;
    ::SendMessageA(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
  }
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    // Reporting the background as erased avoids a flash before Paint fills it.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Layout(); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The casts to short keep the sign: with the mouse captured, positions left of or above the
      // bar are negative, and 0xFFFB must become -5.
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      int index = HitTest(pt);
      if (index < 0 || (m_buttons[static_cast<size_t>(index)].style & TBBS_DISABLED)) return 0;
      // The press is recorded and the mouse captured, so that the release arrives here even if it
      // happens outside the bar. The command is sent on release, not now.
      m_nPressed = index;
      m_buttons[static_cast<size_t>(index)].style |= TBBS_PRESSED;
      InvalidateButton(index);
      ::SetCapture(m_hWnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      int index = HitTest(pt);
      if (m_nPressed >= 0 && m_nPressed < GetCount()) {
        // Held: shown pressed only while the mouse is over it.
        Button& b = m_buttons[static_cast<size_t>(m_nPressed)];
        UINT want = index == m_nPressed ? (b.style | TBBS_PRESSED) : (b.style & ~static_cast<UINT>(TBBS_PRESSED));
        if (want != b.style) {
          b.style = want;
          InvalidateButton(m_nPressed);
        }
        // While a button is held, the hot button and the status prompt stay as they are.
        return 0;
      }
      // Acts when the mouse changes buttons, including to or from no button at all (-1), not at
      // every move.
      if (index != m_nHot) {
        int was = m_nHot;
        m_nHot = index;
        InvalidateButton(was);
        InvalidateButton(index);
        // The prompt of the button under the mouse in the frame's status bar.
        if ((m_dwStyle & CBRS_FLYBY) && m_pDockSite) {
          if (index >= 0)
            m_pDockSite->SetMessageText(m_buttons[static_cast<size_t>(index)].id);
          else
            m_pDockSite->SetMessageText(m_pDockSite->GetIdleMessage());
        }
        // The mouse may leave the bar without a move over it: a timer looks.
        if (index >= 0)
          ::SetTimer(m_hWnd, kHotTimer, 100, nullptr);
        else
          ::KillTimer(m_hWnd, kHotTimer);
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam != kHotTimer) break;
      // Looks every 100 ms whether another window is now under the cursor. If so, the raised edge
      // goes and the frame's idle message returns. During a press the check is skipped, since the
      // capture reports where the mouse goes.
      if (m_nHot >= 0 && m_nPressed < 0) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        if (::WindowFromPoint(cursor) != m_hWnd) {
          int was = m_nHot;
          m_nHot = -1;
          InvalidateButton(was);
          if ((m_dwStyle & CBRS_FLYBY) && m_pDockSite) m_pDockSite->SetMessageText(m_pDockSite->GetIdleMessage());
        }
      }
      // Also stops the timer when the hot button was cleared elsewhere, as SetButtons does.
      if (m_nHot < 0) ::KillTimer(m_hWnd, kHotTimer);
      return 0;
    case WM_LBUTTONUP: {
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      int index = m_nPressed;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window; that handler
      // would otherwise treat the release as a cancelled press.
      m_nPressed = -1;
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      if (index < 0 || index >= GetCount()) return 0;
      Button& b = m_buttons[static_cast<size_t>(index)];
      b.style &= ~static_cast<UINT>(TBBS_PRESSED);
      InvalidateButton(index);
      // Letting go beside the button, or over one disabled meanwhile, cancels the click.
      if (HitTest(pt) != index || (b.style & TBBS_DISABLED)) return 0;
      if (b.style & TBBS_CHECKBOX) {
        // The group style contains the check box bit, so all its bits must match; a plain check
        // box would pass a simple AND.
        if ((b.style & TBBS_CHECKGROUP) == TBBS_CHECKGROUP) {
          // One of a group: the run of check-group buttons it stands in.
          int first = index, last = index;
          while (first > 0 && (m_buttons[static_cast<size_t>(first - 1)].style & TBBS_CHECKGROUP) == TBBS_CHECKGROUP)
            --first;
          while (last + 1 < GetCount() &&
                 (m_buttons[static_cast<size_t>(last + 1)].style & TBBS_CHECKGROUP) == TBBS_CHECKGROUP)
            ++last;
          for (int i = first; i <= last; ++i) {
            m_buttons[static_cast<size_t>(i)].style &= ~static_cast<UINT>(TBBS_CHECKED);
            InvalidateButton(i);
          }
          b.style |= TBBS_CHECKED;
        } else {
          b.style ^= TBBS_CHECKED;
        }
      }
      // Copied before sending, as the command's handler may replace the buttons and leave b
      // pointing at nothing.
      UINT id = b.id;
      if (HWND target = GetCommandWindow()) ::SendMessageA(target, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // Another window took the mouse, or a dialog cancelled the mode: the button is let go
      // without a command. A capture change that leaves this window as the holder does not count.
      if (m_nPressed >= 0 && m_nPressed < GetCount() && !(message == WM_CAPTURECHANGED && ::GetCapture() == m_hWnd)) {
        m_buttons[static_cast<size_t>(m_nPressed)].style &= ~static_cast<UINT>(TBBS_PRESSED);
        InvalidateButton(m_nPressed);
        m_nPressed = -1;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header && header->hwndFrom == m_hToolTip && header->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // An id of 0 wraps around to the largest value and fails the range check below, giving an
        // empty tip.
        size_t index = static_cast<size_t>(header->idFrom) - 1;
        CString tip;
        if (index < m_buttons.size()) CommandText(m_buttons[index].id, 1, tip);
        // A long tip is cut to the buffer in the structure. strncpy adds no terminator when it
        // fills the space, hence the line after it. Pointing lpszText at this buffer keeps the
        // text valid after tip is destroyed.
        std::strncpy(info->szText, tip, sizeof info->szText - 1);
        info->szText[sizeof info->szText - 1] = '\0';
        info->lpszText = info->szText;
        return 0;
      }
      break;
    }
    default: break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
namespace {

// A command update that changes a status pane.
class PaneCmdUI : public CCmdUI {
 public:
  // The counterpart of ToolCmdUI for panes: also made for one pass, borrowing the bar and
  // addressing the pane by m_nIndex.
  explicit PaneCmdUI(CStatusBar* bar) : m_bar(bar) {}
  void Enable(BOOL on) override {
    UINT style = m_bar->GetPaneStyle(static_cast<int>(m_nIndex));
    UINT next = on ? (style & ~static_cast<UINT>(SBPS_DISABLED)) : (style | SBPS_DISABLED);
    if (next != style) m_bar->SetPaneStyle(static_cast<int>(m_nIndex), next);
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override {
    UINT style = m_bar->GetPaneStyle(static_cast<int>(m_nIndex));
    // A pane has no check mark, so any non-zero check shows it popped out instead.
    UINT next = check ? (style | SBPS_POPOUT) : (style & ~static_cast<UINT>(SBPS_POPOUT));
    if (next != style) m_bar->SetPaneStyle(static_cast<int>(m_nIndex), next);
  }
  void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
  void SetText(LPCSTR text) override {
    // Handlers set their text at every idle update; comparing first avoids repainting, and
    // flicker, when it has not changed. Null counts as empty.
    if (m_bar->GetPaneText(static_cast<int>(m_nIndex)) != (text ? text : ""))
      m_bar->SetPaneText(static_cast<int>(m_nIndex), text);
  }

 private:
  CStatusBar* m_bar;
};

constexpr int kPaneGap = 2;     // between parts (the status control's)
constexpr int kPaneMargin = 6;  // around a pane's text

}  // namespace

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() {
  // Destroyed here while the object is still a CStatusBar, before the base destructor runs.
  if (m_hWnd) DestroyWindow();
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (m_hWnd || !parent || !parent->m_hWnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitCommonControls();
  // A stock font, shared by the system, so the bar never deletes it.
  m_hFont = BarFont();
  // The CCS flags stop the common control from placing and sizing itself within its parent, which
  // would compete with the frame's layout.
  DWORD windowStyle = (style & 0xFFFF0000u & ~static_cast<DWORD>(CBRS_GRIPPER)) | WS_CHILD | WS_CLIPSIBLINGS |
                      CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | CCS_BOTTOM;
  CFrameWnd* frame = FrameOf(parent);
  // The size grip makes sense if the frame can be resized by its border, which WS_THICKFRAME
  // shows.
  if (frame && frame->m_hWnd && (frame->GetStyle() & WS_THICKFRAME)) windowStyle |= SBARS_SIZEGRIP;
  // The common control, subclassed so that it is this object.
  HWND window = ::CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, windowStyle, 0, 0, 0, 0, parent->m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), nullptr);
  if (!window) return FALSE;
  if (!SubclassWindow(window)) {
    ::DestroyWindow(window);
    return FALSE;
  }
  ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
  // The null class name says that the window exists already; the call then stores the bar style
  // and enters the bar in the frame's list.
  if (!CreateBarWindow(nullptr, parent, style, id)) return FALSE;
  return TRUE;
}

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id) { return Create(parent, style, id); }

int CStatusBar::TextWidth(LPCSTR text) const {
  // Measures in a memory device context, so it needs no window of the bar. Null text has width 0.
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, m_hFont ? m_hFont : BarFont());
  SIZE size{};
  ::GetTextExtentPoint32A(dc, text ? text : "", text ? ::lstrlenA(text) : 0, &size);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return size.cx;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  if (count < 0 || count > 255 || (count > 0 && !ids)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Builds the new panes aside. Bad arguments leave the bar as it was, but an id without a
  // resource text empties it and returns FALSE.
  std::vector<Pane> panes(static_cast<size_t>(count));
  bool stretched = false;
  for (int i = 0; i < count; ++i) {
    Pane& p = panes[static_cast<size_t>(i)];
    p.id = ids[i];
    if (p.id == ID_SEPARATOR) {
      // The first separator becomes the stretched pane. Later ones keep width -1, which ApplyParts
      // counts as 0, leaving just the margins of 12 pixels.
      if (!stretched) p.style |= SBPS_STRETCH;
      stretched = true;
      p.width = -1;
      continue;
    }
    if (!p.text.LoadString(p.id)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      m_panes.clear();
      ApplyParts();
      return FALSE;
    }
    // The resource text also sets the width, so it should be as long as the longest text the pane
    // will show; SetPaneText does not widen it.
    p.width = TextWidth(p.text);
  }
  m_panes = std::move(panes);
  ApplyParts();
  // Texts follow the parts, because the control must have a part before it can take its text.
  for (int i = 0; i < GetCount(); ++i) ApplyText(i);
  return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].id == id) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].id : 0;
}

// Asks the control, which decides the final rectangles, and not the widths kept here. The
// rectangle is empty without a window or for a bad index.
void CStatusBar::GetItemRect(int index, LPRECT rect) const {
  if (!rect) return;
  *rect = RECT{0, 0, 0, 0};
  if (!m_hWnd || index < 0 || index >= GetCount()) return;
  ::SendMessageA(m_hWnd, SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  id = 0;
  style = 0;
  width = 0;
  if (index < 0 || index >= GetCount()) return;
  const Pane& p = m_panes[static_cast<size_t>(index)];
  id = p.id;
  style = p.style;
  width = p.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= GetCount()) return;
  Pane& p = m_panes[static_cast<size_t>(index)];
  p.id = id;
  p.style = style;
  p.width = width;
  ApplyParts();
  ApplyText(index);
}

UINT CStatusBar::GetPaneStyle(int index) const {
  return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
  if (index < 0 || index >= GetCount()) return;
  Pane& p = m_panes[static_cast<size_t>(index)];
  // Stretching is the one style that changes widths, so the others need just the pane's text set
  // again.
  bool resize = ((p.style ^ style) & SBPS_STRETCH) != 0;
  p.style = style;
  if (resize) ApplyParts();
  ApplyText(index);
}

// Gives the stored text even when the pane is disabled and shows none.
CString CStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : CString();
}
void CStatusBar::GetPaneText(int index, CString& text) const { text = GetPaneText(index); }

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
  if (index < 0 || index >= GetCount()) return FALSE;
  m_panes[static_cast<size_t>(index)].text = text ? text : "";
  // Without update the text is stored but not shown until something applies the pane again.
  if (update) ApplyText(index);
  return TRUE;
}

// Turns widths into the right edges that the control expects. With 400 pixels, no grip, a
// stretched pane and fixed ones of 30 and 20, the fixed part is 44 + 34 = 78. The stretched pane
// gets 400 - 78 - 2 = 320, and the edges are 320, 364 and -1.
void CStatusBar::ApplyParts() {
  if (!m_hWnd) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int total = client.right - client.left;
  // The size grip covers the right end, so its width is kept out of the space shared by the panes.
  if (::GetWindowLongA(m_hWnd, GWL_STYLE) & SBARS_SIZEGRIP) total -= ::GetSystemMetrics(SM_CXVSCROLL);
  // The fixed panes take their widths; the stretched one what is left.
  int fixed = 0;
  for (const Pane& p : m_panes)
    if (!(p.style & SBPS_STRETCH)) fixed += std::max(p.width, 0) + 2 * kPaneMargin + kPaneGap;
  std::vector<int> rights;
  int x = 0;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    const Pane& p = m_panes[i];
    int width =
        (p.style & SBPS_STRETCH) ? std::max(0, total - fixed - kPaneGap) : std::max(p.width, 0) + 2 * kPaneMargin;
    x += width;
    // -1 lets the last part run to the right end of the bar, whatever rounding or spare room
    // remains.
    rights.push_back(i + 1 == m_panes.size() ? -1 : x);
    x += kPaneGap;
  }
  // The control needs at least one part. With no panes it gets a single one, whose text is then
  // cleared of anything left from before.
  if (rights.empty()) rights.push_back(-1);
  ::SendMessageA(m_hWnd, SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
  if (m_panes.empty()) ::SendMessageA(m_hWnd, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
}

void CStatusBar::ApplyText(int index) {
  if (!m_hWnd || index < 0 || index >= GetCount()) return;
  const Pane& p = m_panes[static_cast<size_t>(index)];
  // The message takes the part in the low byte and the drawing flags above it. SetIndicators
  // allows at most 255 panes, so the index stays within that byte.
  WPARAM how = static_cast<WPARAM>(index);
  if (p.style & SBPS_NOBORDERS) how |= SBT_NOBORDERS;
  if (p.style & SBPS_POPOUT) how |= SBT_POPOUT;
  // A disabled pane shows no text.
  LPCSTR text = (p.style & SBPS_DISABLED) ? "" : static_cast<LPCSTR>(p.text);
  ::SendMessageA(m_hWnd, SB_SETTEXTA, how, reinterpret_cast<LPARAM>(text));
}

SIZE CStatusBar::CalcFixedLayout(BOOL stretch, BOOL) {
  // Font height plus room for borders and spacing: a 13 pixel font gives 13 + 4 + 3 = 20.
  int height = FontHeight(m_hFont ? m_hFont : BarFont()) + 2 * 2 + 3;
  int width = 0;
  // Without stretching or a frame the width stays 0, since the bar has no natural width of its
  // own.
  if (stretch && m_pDockSite && m_pDockSite->m_hWnd) {
    RECT client;
    m_pDockSite->GetClientRect(&client);
    width = client.right - client.left;
  }
  return SIZE{width, height};
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
  PaneCmdUI state(this);
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    // Separator panes have no command to ask about; their text is set directly through
    // SetPaneText.
    state.m_nID = m_panes[state.m_nIndex].id;
    if (state.m_nID == ID_SEPARATOR) continue;
    // Panes are never disabled for a lack of handlers: they are not commands.
    state.DoUpdate(target, FALSE);
    // A handler changed the number of panes, so the remaining indexes no longer fit; the next idle
    // update starts afresh.
    if (static_cast<UINT>(GetCount()) != state.m_nIndexMax) break;
  }
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The control handles the message first. After a change of size the parts are computed again,
  // because the stretched pane depends on the new client width.
  LRESULT result = CControlBar::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE) ApplyParts();
  return result;
}
