// The library's toolbar items: the base, spacers, buttons (plain, radio, toggle, with a
// drop-down list), status texts and indicators, the document tabs and the combo box.
#include <ctime>
#include <new>

#include "tlvui_internal.h"

using namespace tlvui;

namespace {

// Room around a button's image, and the width of a separator.
constexpr int kButtonPadX = 7;
constexpr int kButtonPadY = 6;
constexpr int kSeparator = 8;
constexpr int kDropArrow = 11;

void Edge(HDC dc, RECT rect, UINT edge) { ::DrawEdge(dc, &rect, edge, BF_RECT); }

// The command window of an item's toolbar.
HWND CommandWindowOf(const WTolvoToolBarItem* item) {
  // An item that is not on a toolbar has no command window; callers test for null before they
  // send.
  return item->GetToolBar() ? item->GetToolBar()->GetCommandWindow() : nullptr;
}

template <class T>
WTolvoToolBarItem* Make() {
  // Gives null when memory runs out instead of throwing, so callers of ConstructItem have to
  // expect null.
  return new (std::nothrow) T;
}

}  // namespace

// ---------------------------------------------------------------------------------------
WTolvoToolBarItem::WTolvoToolBarItem() = default;
WTolvoToolBarItem::~WTolvoToolBarItem() = default;

// Stores only the hidden and checked bits and the text. Both branches must keep the same order and
// types, or saved layouts can no longer be read.
BOOL WTolvoToolBarItem::Archive(CArchive& ar, int) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_dwStyle & (TBIS_HIDDEN | TBIS_CHECKED)) << m_strText;
  } else {
    DWORD style = 0;
    ar >> style >> m_strText;
    // Replaces just the two stored bits; the others, such as TBIS_STATIC, keep what the
    // constructor set.
    m_dwStyle = (m_dwStyle & ~(TBIS_HIDDEN | TBIS_CHECKED)) | (style & (TBIS_HIDDEN | TBIS_CHECKED));
  }
  return TRUE;
}

BOOL WTolvoToolBarItem::CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data) {
  if (!bar) return FALSE;
  m_pToolBar = bar;
  if (data) {
    if (data->pRow) {
      // An id the item already has beats the table row's, but the id in the creation data beats
      // both. With 5 in the item, 7 in the row and 9 in the data the item ends with 9; with 0 in
      // the data it keeps 5.
      if (!m_nCommandId) m_nCommandId = data->pRow->nCommandId;
      m_nImageRow = data->pRow->nImageRow;
      m_nImageColumn = data->pRow->nImageColumn;
    }
    if (data->nCommandId) m_nCommandId = data->nCommandId;
    if (data->pInstanceData) m_pInstanceData = data->pInstanceData;
  }
  return TRUE;
}

void WTolvoToolBarItem::GetHelpText(CString& text) { TLVUIGetParser()->GetStatusBarText(m_nCommandId, text, 0); }
void WTolvoToolBarItem::GetToolTipText(CString& text, int flag) {
  TLVUIGetParser()->GetToolTipText(m_nCommandId, text, flag);
}
UINT WTolvoToolBarItem::GetUpdateUIID() { return m_nCommandId; }
// Two items count as copies when they have the same dynamic type and the same command; text and
// state play no part.
BOOL WTolvoToolBarItem::IsCopy(WTolvoToolBarItem* other) {
  return other && typeid(*other) == typeid(*this) && other->m_nCommandId == m_nCommandId;
}
void WTolvoToolBarItem::EnableItem(BOOL enable) {
  DWORD style = enable ? (m_dwStyle & ~TBIS_DISABLED) : (m_dwStyle | TBIS_DISABLED);
  // Repaints only on a real change, so repeated updates with the same state cause no flicker.
  if (style != m_dwStyle) {
    m_dwStyle = style;
    Invalidate();
  }
}
void WTolvoToolBarItem::OnTBContextMenu(POINT screen) {
  if (m_pToolBar) m_pToolBar->ShowContextMenu(screen);
}
void WTolvoToolBarItem::Draw(HDC) {}
void WTolvoToolBarItem::UpdateItem() {}
SIZE WTolvoToolBarItem::GetItemSize(BOOL) { return SIZE{m_nLength, 22}; }
void WTolvoToolBarItem::ShowItem(BOOL show) {
  DWORD style = show ? (m_dwStyle & ~TBIS_HIDDEN) : (m_dwStyle | TBIS_HIDDEN);
  if (style != m_dwStyle) {
    m_dwStyle = style;
    // Showing or hiding an item can move its neighbours, so the whole bar is laid out again
    // instead of one rectangle being repainted.
    if (m_pToolBar) m_pToolBar->LayoutItems();
  }
}
BOOL WTolvoToolBarItem::IsItemEnabled() { return (m_dwStyle & TBIS_DISABLED) == 0; }
BOOL WTolvoToolBarItem::IsItemVisible() { return (m_dwStyle & TBIS_HIDDEN) == 0; }
void WTolvoToolBarItem::SetCheck(int check) {
  DWORD style = check ? (m_dwStyle | TBIS_CHECKED) : (m_dwStyle & ~TBIS_CHECKED);
  if (style != m_dwStyle) {
    m_dwStyle = style;
    Invalidate();
  }
}
int WTolvoToolBarItem::GetCheck() { return (m_dwStyle & TBIS_CHECKED) ? 1 : 0; }
void WTolvoToolBarItem::OnTBMouseMove(UINT, POINT) {}
void WTolvoToolBarItem::OnTBLButtonDown(UINT, POINT) {}
void WTolvoToolBarItem::OnTBLButtonUp(UINT, POINT) {}
void WTolvoToolBarItem::OnTBRButtonDown(UINT, POINT) {}
HWND WTolvoToolBarItem::GetItemWindow() { return nullptr; }

void WTolvoToolBarItem::SetItemText(LPCSTR text) {
  CString value(text ? text : "");
  // Items that set their text on every update, such as the clock, repaint only when the text
  // differs.
  if (value == m_strText) return;
  m_strText = value;
  Invalidate();
}
void WTolvoToolBarItem::SetItemLength(int length) {
  // A negative length counts as 0. A real change lays out the bar, since the items after this one
  // may shift.
  if (length < 0) length = 0;
  if (length == m_nLength) return;
  m_nLength = length;
  if (m_pToolBar) m_pToolBar->LayoutItems();
}
void WTolvoToolBarItem::SetImageCell(int row, int column) {
  m_nImageRow = row;
  m_nImageColumn = column;
  Invalidate();
}
// m_rect is in the toolbar's client coordinates. Without a toolbar window this does nothing, so
// setters can be called early.
void WTolvoToolBarItem::Invalidate() {
  if (m_pToolBar && m_pToolBar->m_hWnd) ::InvalidateRect(m_pToolBar->m_hWnd, &m_rect, TRUE);
}

// ---------------------------------------------------------------------------------------
WTolvoToolBarSpacer::WTolvoToolBarSpacer() { m_dwStyle = TBIS_STATIC; }
WTolvoToolBarItem* WTolvoToolBarSpacer::ConstructItem() { return Make<WTolvoToolBarSpacer>(); }
// A length of 0 means the default separator of 8 pixels. The size across the bar is reported as 0:
// a vertical bar gets {0, 8}, a horizontal one {8, 0}.
SIZE WTolvoToolBarSpacer::GetItemSize(BOOL vertical) {
  int size = m_nLength > 0 ? m_nLength : kSeparator;
  return vertical ? SIZE{0, size} : SIZE{size, 0};
}
void WTolvoToolBarSpacer::Draw(HDC dc) {
  if (m_pToolBar && m_pToolBar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) return;
  RECT r = m_rect;
  // The direction is judged from the rectangle's shape, not from the bar. A rectangle from 100 to
  // 108 that is taller than wide gets a line from 103 to 105.
  if (r.right - r.left >= r.bottom - r.top) {  // in a vertical bar: a horizontal line
    int y = (r.top + r.bottom) / 2 - 1;
    RECT line = {r.left + 2, y, r.right - 2, y + 2};
    ::DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
  } else {
    int x = (r.left + r.right) / 2 - 1;
    RECT line = {x, r.top + 2, x + 2, r.bottom - 2};
    ::DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
  }
}

// ---------------------------------------------------------------------------------------
WTolvoToolBarButton::WTolvoToolBarButton() = default;
WTolvoToolBarItem* WTolvoToolBarButton::ConstructItem() { return Make<WTolvoToolBarButton>(); }

HWND WTolvoToolBarButton::GetCommandWindow() const { return CommandWindowOf(this); }

void WTolvoToolBarButton::OnTBButtonClicked() {
  // Sent, not posted, so the handler has finished when this returns. It may have changed the
  // toolbar by then, so nothing of the item is touched afterwards.
  if (HWND target = GetCommandWindow()) ::SendMessageA(target, WM_COMMAND, MAKEWPARAM(m_nCommandId, 0), 0);
}
void WTolvoToolBarButton::GetButtonText(CString& text) { TLVUIGetParser()->GetButtonText(m_nCommandId, text); }
HBITMAP WTolvoToolBarButton::GetButtonBitmap(int) { return nullptr; }

SIZE WTolvoToolBarButton::GetItemSize(BOOL) {
  int cell = CellSize(m_pToolBar ? m_pToolBar->GetButtonSize() : TBS_SMALL);
  // A 16-pixel cell gives a button of 23 by 22, a 24-pixel cell one of 31 by 30.
  return SIZE{cell + kButtonPadX, cell + kButtonPadY};
}

void WTolvoToolBarButton::Draw(HDC dc) {
  RECT r = m_rect;
  BOOL enabled = IsItemEnabled();
  BOOL checked = GetCheck();
  // While the mouse holds the button down, the lighter face is left out and only the sunken edge
  // shows.
  if (checked && !m_bPressed) {
    // A pressed-in button shows a lighter face, as the layer's check boxes do.
    RECT inner = r;
    ::InflateRect(&inner, -1, -1);
    ::FillRect(dc, &inner, ::GetSysColorBrush(COLOR_3DHILIGHT));
  }
  if (m_bPressed || checked) {
    Edge(dc, r, BDR_SUNKENOUTER);
  } else if (m_bHot && enabled) {
    Edge(dc, r, BDR_RAISEDINNER);
  }
  int size = m_pToolBar ? m_pToolBar->GetButtonSize() : TBS_SMALL;
  int cell = CellSize(size);
  // Centres the cell and shifts it by one pixel when pressed or checked: in a button 23 wide a
  // 16-pixel cell starts 3 pixels in, or 4 when pressed.
  int x = r.left + (r.right - r.left - cell) / 2 + ((m_bPressed || checked) ? 1 : 0);
  int y = r.top + (r.bottom - r.top - cell) / 2 + ((m_bPressed || checked) ? 1 : 0);
  // A bitmap supplied by a derived class takes precedence over the grid cell; this class supplies
  // none. Vertical bars ask for their own size value.
  HBITMAP own = GetButtonBitmap(m_pToolBar && m_pToolBar->IsVertical() ? TBS_SMALLVERTICAL : size);
  if (own) {
    BITMAP info{};
    ::GetObjectA(own, sizeof info, &info);
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, own);
    // Cut to leave one pixel on each side for the edge. The bitmap is only selected and put back
    // here; it is not deleted.
    int w = std::min<int>(info.bmWidth, r.right - r.left - 2);
    int h = std::min<int>(info.bmHeight, r.bottom - r.top - 2);
    ::BitBlt(dc, r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - h) / 2, w, h, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
  } else if (m_pToolBar) {
    m_pToolBar->DrawImageCell(dc, m_nImageRow, m_nImageColumn, x, y, !enabled);
  }
}

void WTolvoToolBarButton::OnTBLButtonDown(UINT, POINT) {
  if (!IsItemEnabled()) return;
  m_bPressed = TRUE;
  Invalidate();
}
void WTolvoToolBarButton::OnTBMouseMove(UINT keys, POINT point) {
  BOOL inside = ::PtInRect(&m_rect, point);
  if (inside != m_bHot) {
    m_bHot = inside;
    Invalidate();
  }
  // Dragging out with the button held cancels the press. Coming back does not restore it, so a
  // release then sends no command.
  if (m_bPressed && !inside && (keys & MK_LBUTTON)) {
    m_bPressed = FALSE;
    Invalidate();
  }
}
void WTolvoToolBarButton::OnTBLButtonUp(UINT, POINT point) {
  // The pressed state is saved and cleared before the click, because the command handler runs
  // inside OnTBButtonClicked and would otherwise find the button still down. The click comes last,
  // since it may change the bar.
  BOOL was = m_bPressed;
  m_bPressed = FALSE;
  Invalidate();
  if (was && IsItemEnabled() && ::PtInRect(&m_rect, point)) OnTBButtonClicked();
}

WTolvoToolBarRadio::WTolvoToolBarRadio() = default;
WTolvoToolBarItem* WTolvoToolBarRadio::ConstructItem() { return Make<WTolvoToolBarRadio>(); }
void WTolvoToolBarRadio::OnTBButtonClicked() {
  // The group: the run of radios this one stands in.
  if (WTolvoToolBar* bar = m_pToolBar) {
    // The group is the unbroken run of radios around this one. On a bar with a spacer, radios A
    // and B, a spacer and radio C, a click on B gives first 1 and last 2: A is cleared, B is
    // checked and C is left alone.
    int index = bar->IndexOf(this);
    int first = index, last = index;
    while (first > 0 && dynamic_cast<WTolvoToolBarRadio*>(bar->GetItem(first - 1))) --first;
    while (last + 1 < bar->GetItemCount() && dynamic_cast<WTolvoToolBarRadio*>(bar->GetItem(last + 1))) ++last;
    for (int i = first; i <= last; ++i) bar->GetItem(i)->SetCheck(i == index);
  }
  // The command goes out after the checks have changed, so its handler sees the new state.
  WTolvoToolBarButton::OnTBButtonClicked();
}

WTolvoToolBarAutoCheck::WTolvoToolBarAutoCheck() = default;
WTolvoToolBarItem* WTolvoToolBarAutoCheck::ConstructItem() { return Make<WTolvoToolBarAutoCheck>(); }
void WTolvoToolBarAutoCheck::OnTBButtonClicked() {
  // Toggled before the command is sent, so the handler reads the new value from GetCheck.
  SetCheck(!GetCheck());
  WTolvoToolBarButton::OnTBButtonClicked();
}

// ---------------------------------------------------------------------------------------
struct WTBImagedMenuButton::Entry {
  CString text;
  UINT command;
  // The image row is in the low word and the column in the high word: 0x00020005 is row 5, column
  // 2.
  DWORD cell;
};

WTBImagedMenuButton::WTBImagedMenuButton() = default;
WTBImagedMenuButton::~WTBImagedMenuButton() {
  // The array holds untyped pointers; the cast is needed for the entry's text to be destroyed with
  // it.
  for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) delete static_cast<Entry*>(m_entries[i]);
}
// The text is copied, so the caller's record need not outlive the call. The result is the index of
// the new entry.
int WTBImagedMenuButton::AddItem(const TIMBData& data) {
  auto* entry = new Entry{CString(data.pszText ? data.pszText : ""), data.nCommandId, data.dwImageCell};
  return static_cast<int>(m_entries.Add(entry));
}
int WTBImagedMenuButton::GetEntryCount() const { return static_cast<int>(m_entries.GetSize()); }
const TIMBData* WTBImagedMenuButton::GetEntry(int index) const {
  // One record per thread, shared by all these buttons: the next GetEntry call on the thread
  // overwrites it, and its text points into the entry. Copy what has to last.
  static thread_local TIMBData view;
  if (index < 0 || index >= GetEntryCount()) return nullptr;
  const Entry* entry = static_cast<const Entry*>(m_entries[index]);
  view = {entry->text, entry->command, entry->cell};
  return &view;
}
void WTBImagedMenuButton::SetSelectedItem(int index) {
  // An invalid index leaves the selection as it was; it does not clear it.
  if (index < 0 || index >= GetEntryCount() || index == m_nSelected) return;
  m_nSelected = index;
  Invalidate();
}
SIZE WTBImagedMenuButton::GetItemSize(BOOL vertical) {
  SIZE size = WTolvoToolBarButton::GetItemSize(vertical);
  if (m_bDropDown) size.cx += kDropArrow;
  return size;
}
void WTBImagedMenuButton::OnTBButtonClicked() {
  const TIMBData* entry = GetEntry(m_nSelected);
  HWND target = GetCommandWindow();
  // Sends the selected entry's command, or the button's own id when nothing valid is selected.
  if (target) ::SendMessageA(target, WM_COMMAND, MAKEWPARAM(entry ? entry->nCommandId : m_nCommandId, 0), 0);
}
void WTBImagedMenuButton::OnTBLButtonDown(UINT keys, POINT point) {
  if (!IsItemEnabled()) return;
  // The arrow zone is the last 11 pixels: with m_rect.right at 134 it starts at 123. With no
  // entries a click there acts as a normal press.
  if (m_bDropDown && point.x >= m_rect.right - kDropArrow && GetEntryCount() > 0 && m_pToolBar) {
    HMENU menu = ::CreatePopupMenu();
    for (int i = 0; i < GetEntryCount(); ++i) {
      const Entry* entry = static_cast<const Entry*>(m_entries[i]);
      ::AppendMenuA(menu, MF_STRING | (i == m_nSelected ? MF_CHECKED : 0), entry->command, entry->text);
    }
    POINT at = {m_rect.left, m_rect.bottom};
    ::ClientToScreen(m_pToolBar->m_hWnd, &at);
    // With TPM_RETURNCMD the menu returns the chosen id instead of sending it, and 0 when it is
    // cancelled. The command is sent further down, after the selection has been updated.
    UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0,
                                                     m_pToolBar->m_hWnd, nullptr));
    ::DestroyMenu(menu);
    for (int i = 0; i < GetEntryCount(); ++i) {
      // The id is matched back to an entry; where several entries share an id, the first one
      // becomes the selection.
      if (chosen && static_cast<const Entry*>(m_entries[i])->command == chosen) {
        SetSelectedItem(i);
        OnTBButtonClicked();
        break;
      }
    }
    return;
  }
  WTolvoToolBarButton::OnTBLButtonDown(keys, point);
}
void WTBImagedMenuButton::Draw(HDC dc) {
  // The base class draws from the members, so the rectangle and the image cell are changed for the
  // length of its call and then put back. Hit testing relies on the full m_rect.
  RECT whole = m_rect;
  int row = m_nImageRow, column = m_nImageColumn;
  // In this mode the face shows the selected entry's image; without a valid selection the button's
  // own cell remains.
  if (m_nFaceMode == 3) {
    if (const TIMBData* entry = GetEntry(m_nSelected)) {
      m_nImageRow = LOWORD(entry->dwImageCell);
      m_nImageColumn = HIWORD(entry->dwImageCell);
    }
  }
  if (m_bDropDown) m_rect.right -= kDropArrow;
  WTolvoToolBarButton::Draw(dc);
  m_rect = whole;
  m_nImageRow = row;
  m_nImageColumn = column;
  if (m_bDropDown) {
    // The arrow: a small triangle in the button-text colour.
    int cx = whole.right - kDropArrow / 2 - 1;
    int cy = (whole.top + whole.bottom) / 2;
    HBRUSH brush = ::GetSysColorBrush(IsItemEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // Three rows of 5, 3 and 1 pixels, each one lower than the last, form the triangle.
    for (int i = 0; i < 3; ++i) {
      RECT line = {cx - 2 + i, cy - 1 + i, cx + 3 - i, cy + i};
      ::FillRect(dc, &line, brush);
    }
  }
}

// ---------------------------------------------------------------------------------------
WTBIStatusText::WTBIStatusText() {
  m_dwStyle = TBIS_STATIC | TBIS_TEXT;
  m_nLength = 100;
}
WTolvoToolBarItem* WTBIStatusText::ConstructItem() { return Make<WTBIStatusText>(); }
// The width is the set length and does not depend on the text, so a new text never moves the
// neighbouring items.
SIZE WTBIStatusText::GetItemSize(BOOL) { return SIZE{m_nLength, TextHeight() + 4}; }
void WTBIStatusText::Draw(HDC dc) {
  RECT r = m_rect;
  r.left += 4;
  r.right -= 2;
  tlvui::DrawText(dc, m_strText, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                  ::GetSysColor(IsItemEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

WTBITime::WTBITime() { m_nLength = 50; }
WTolvoToolBarItem* WTBITime::ConstructItem() { return Make<WTBITime>(); }
// Can be called at any rate: SetItemText ignores an unchanged text, so the repaint comes once a
// minute.
void WTBITime::UpdateItem() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char text[16];
  wsprintfA(text, "%02d:%02d", now.wHour, now.wMinute);
  SetItemText(text);
}
WTBIDate::WTBIDate() { m_nLength = 76; }
WTolvoToolBarItem* WTBIDate::ConstructItem() { return Make<WTBIDate>(); }
void WTBIDate::UpdateItem() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char text[16];
  wsprintfA(text, "%02d.%02d.%04d", now.wDay, now.wMonth, now.wYear);
  SetItemText(text);
}

WTBIKeyStateStatus::WTBIKeyStateStatus(int virtualKey, LPCSTR text) : m_nKey(virtualKey) {
  m_nLength = 36;
  m_strText = text;
}
void WTBIKeyStateStatus::UpdateItem() {
  // The low bit of GetKeyState is the toggle state, that is, whether the lock is on; the high bit
  // would tell whether the key is held down.
  BOOL on = (::GetKeyState(m_nKey) & 1) != 0;
  if (on != m_bOn) {
    m_bOn = on;
    Invalidate();
  }
}
void WTBIKeyStateStatus::Draw(HDC dc) {
  Edge(dc, m_rect, BDR_SUNKENOUTER);
  // The frame is always drawn and the text only while the lock is on, so the item keeps its place
  // either way.
  if (!m_bOn) return;
  tlvui::DrawText(dc, m_strText, m_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                  ::GetSysColor(COLOR_BTNTEXT));
}
WTBICapsLockStatus::WTBICapsLockStatus() : WTBIKeyStateStatus(VK_CAPITAL, "CAP") {}
WTolvoToolBarItem* WTBICapsLockStatus::ConstructItem() { return Make<WTBICapsLockStatus>(); }
WTBINumLockStatus::WTBINumLockStatus() : WTBIKeyStateStatus(VK_NUMLOCK, "NUM") {}
WTolvoToolBarItem* WTBINumLockStatus::ConstructItem() { return Make<WTBINumLockStatus>(); }
WTBIScrollLockStatus::WTBIScrollLockStatus() : WTBIKeyStateStatus(VK_SCROLL, "SCRL") {}
WTolvoToolBarItem* WTBIScrollLockStatus::ConstructItem() { return Make<WTBIScrollLockStatus>(); }

// ---------------------------------------------------------------------------------------
WLinkedTabCtrl::~WLinkedTabCtrl() { SetDataSource(nullptr); }
// Keeps both sides of the link in step: the view leaves the old source's list before it joins the
// new one's. The destructor passes null, so that no source is left with a pointer to a dead view.
void WLinkedTabCtrl::SetDataSource(WDocTabCtrlDataSrc* source) {
  if (source == m_pSource) return;
  if (m_pSource) m_pSource->RemoveView(this);
  m_pSource = source;
  if (m_pSource) m_pSource->AddView(this);
  OnDataSourceChanged();
}

WDocTabCtrlDataSrc::~WDocTabCtrlDataSrc() {
  RemoveAll();
  CPtrArray views;
  // A copy is needed because each SetDataSource(nullptr) calls RemoveView, which shrinks m_views
  // during the loop. The views let go here, so a source may be deleted before them.
  views.Copy(m_views);
  for (INT_PTR i = 0; i < views.GetSize(); ++i) static_cast<WLinkedTabCtrl*>(views[i])->SetDataSource(nullptr);
}
int WDocTabCtrlDataSrc::Find(HWND window) const {
  for (INT_PTR i = 0; i < m_tabs.GetSize(); ++i)
    if (m_tabs[i]->window == window) return static_cast<int>(i);
  return -1;
}
// The window is the key. A window already listed gets the new title and the selection instead of a
// second tab; a null window is refused with -1.
int WDocTabCtrlDataSrc::Add(HWND window, LPCSTR title) {
  if (!window) return -1;
  int index = Find(window);
  if (index < 0) index = static_cast<int>(m_tabs.Add(new Tab{window, CString()}));
  m_tabs[index]->title = title ? title : "";
  m_nSelected = index;
  Changed();
  return index;
}
BOOL WDocTabCtrlDataSrc::Remove(HWND window) {
  int index = Find(window);
  if (index < 0) return FALSE;
  delete m_tabs[index];
  m_tabs.RemoveAt(index);
  // Keeps the selection on the same tab. With tab 3 selected, removing tab 1 makes it 2; removing
  // tab 3 itself leaves -1, no selection.
  if (m_nSelected == index)
    m_nSelected = -1;
  else if (m_nSelected > index)
    --m_nSelected;
  // The views are told last, when the tabs and the selection agree again, because they read both
  // during the call.
  Changed();
  return TRUE;
}
BOOL WDocTabCtrlDataSrc::SetTitle(HWND window, LPCSTR title) {
  int index = Find(window);
  if (index < 0) return FALSE;
  m_tabs[index]->title = title ? title : "";
  Changed();
  return TRUE;
}
BOOL WDocTabCtrlDataSrc::Select(HWND window) {
  int index = Find(window);
  if (index < 0) return FALSE;
  m_nSelected = index;
  Changed();
  return TRUE;
}
int WDocTabCtrlDataSrc::GetCount() const { return static_cast<int>(m_tabs.GetSize()); }
HWND WDocTabCtrlDataSrc::GetWindowAt(int index) const {
  return index >= 0 && index < GetCount() ? m_tabs[index]->window : nullptr;
}
CString WDocTabCtrlDataSrc::GetTitleAt(int index) const {
  return index >= 0 && index < GetCount() ? m_tabs[index]->title : CString();
}
// Views are told even if there were no tabs; they find a count of 0 and no selection.
void WDocTabCtrlDataSrc::RemoveAll() {
  for (INT_PTR i = 0; i < m_tabs.GetSize(); ++i) delete m_tabs[i];
  m_tabs.RemoveAll();
  m_nSelected = -1;
  Changed();
}
void WDocTabCtrlDataSrc::AddView(WLinkedTabCtrl* view) {
  // A view is listed once, so each change reaches it once and a single RemoveView is enough to
  // detach it.
  for (INT_PTR i = 0; i < m_views.GetSize(); ++i)
    if (m_views[i] == view) return;
  m_views.Add(view);
}
void WDocTabCtrlDataSrc::RemoveView(WLinkedTabCtrl* view) {
  for (INT_PTR i = 0; i < m_views.GetSize(); ++i) {
    if (m_views[i] == view) {
      m_views.RemoveAt(i);
      return;
    }
  }
}
void WDocTabCtrlDataSrc::Changed() {
  for (INT_PTR i = 0; i < m_views.GetSize(); ++i) static_cast<WLinkedTabCtrl*>(m_views[i])->OnDataSourceChanged();
}

namespace {
constexpr int kTabPad = 8;
constexpr int kTabMin = 40;
// Sizing, drawing and hit testing all use this width, which keeps clicks on the tab that is seen.
// A title 20 pixels wide gives the minimum of 40, one of 30 gives 46.
int TabWidth(const CString& title) { return std::max(kTabMin, TextWidth(title) + 2 * kTabPad); }
}  // namespace

WTBITabCtrl::WTBITabCtrl() { m_dwStyle = TBIS_STATIC; }
WTolvoToolBarItem* WTBITabCtrl::ConstructItem() { return Make<WTBITabCtrl>(); }
SIZE WTBITabCtrl::GetItemSize(BOOL) {
  int width = 0;
  if (WDocTabCtrlDataSrc* source = GetDataSource())
    for (int i = 0; i < source->GetCount(); ++i) width += TabWidth(source->GetTitleAt(i));
  // The set length is a minimum; more or longer tabs make the item wider.
  return SIZE{std::max(width, m_nLength), TextHeight() + 6};
}
int WTBITabCtrl::TabFromPoint(POINT point) const {
  WDocTabCtrlDataSrc* source = GetDataSource();
  if (!source || !::PtInRect(&m_rect, point)) return -1;
  int x = m_rect.left;
  for (int i = 0; i < source->GetCount(); ++i) {
    int w = TabWidth(source->GetTitleAt(i));
    // The left edge belongs to the tab and the right edge to the next one, so neighbours never
    // both match. A point past the last tab gives -1.
    if (point.x >= x && point.x < x + w) return i;
    x += w;
  }
  return -1;
}
void WTBITabCtrl::Draw(HDC dc) {
  WDocTabCtrlDataSrc* source = GetDataSource();
  if (!source) return;
  int x = m_rect.left;
  for (int i = 0; i < source->GetCount(); ++i) {
    int w = TabWidth(source->GetTitleAt(i));
    // A tab that crosses the item's right edge is cut there, and the loop stops at the first one
    // that would start beyond it.
    RECT tab = {x, m_rect.top + 1, std::min<int>(x + w, m_rect.right), m_rect.bottom - 1};
    if (tab.left >= m_rect.right) break;
    BOOL selected = i == source->GetSelected();
    if (selected) ::FillRect(dc, &tab, ::GetSysColorBrush(COLOR_3DHILIGHT));
    ::DrawEdge(dc, &tab, selected ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    tlvui::DrawText(dc, source->GetTitleAt(i), tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                    ::GetSysColor(COLOR_BTNTEXT));
    x += w;
  }
}
void WTBITabCtrl::OnTBLButtonDown(UINT, POINT point) {
  int index = TabFromPoint(point);
  WDocTabCtrlDataSrc* source = GetDataSource();
  HWND target = CommandWindowOf(this);
  // A command window implies a toolbar, so m_pToolBar can be used below without a test of its own.
  if (index < 0 || !source || !target) return;
  NMDOCTAB notice{};
  notice.hdr.hwndFrom = m_pToolBar->m_hWnd;
  notice.hdr.idFrom = m_nCommandId;
  notice.hdr.code = TCN_DOCTABCLICK;
  notice.nIndex = index;
  // The click only reports the tab; the selection changes when Select is called on the source. The
  // record is on the stack and lasts just for this synchronous send.
  notice.hWindow = source->GetWindowAt(index);
  ::SendMessageA(target, WM_NOTIFY, m_nCommandId, reinterpret_cast<LPARAM>(&notice));
}
void WTBITabCtrl::OnDataSourceChanged() {
  // Titles and the number of tabs determine the item's width, so each change lays out the bar
  // again.
  if (m_pToolBar) m_pToolBar->LayoutItems();
}

// ---------------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(WTolvoToolBarCombo, WTolvoComboBox)

WTolvoToolBarCombo::WTolvoToolBarCombo() { m_dwStyle = TBIS_STATIC; }
WTolvoToolBarCombo::~WTolvoToolBarCombo() = default;

int WTolvoToolBarCombo::GetDefaultHeight() { return TextHeight() + 200; }
// A label that is null or empty takes no room; Draw uses the 0 to skip it. Otherwise 6 pixels
// separate the text from the control.
int WTolvoToolBarCombo::GetLabelWidth() const { return m_pszLabel && *m_pszLabel ? TextWidth(m_pszLabel) + 6 : 0; }
BOOL WTolvoToolBarCombo::CreateTolvoToolBarItem(WTolvoToolBar* bar, const TBItemCreateData* data) {
  // The base class refuses a null bar, which is why bar can be used below without a check.
  if (!WTolvoToolBarItem::CreateTolvoToolBarItem(bar, data)) return FALSE;
  if (m_hWnd) {
    // Messages of the control's font and notifications go through the toolbar.
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  }
  bar->LayoutItems();
  return TRUE;
}
void WTolvoToolBarCombo::Ok() {}
BOOL WTolvoToolBarCombo::OnCBNSelChange() { return FALSE; }
SIZE WTolvoToolBarCombo::GetItemSize(BOOL vertical) {
  if (vertical) return SIZE{0, 0};  // a combo takes no place in a vertical bar
  return SIZE{GetLabelWidth() + m_nWidth, TextHeight() + 9};
}
// Paints only the label; the combo box is a window of its own.
void WTolvoToolBarCombo::Draw(HDC dc) {
  if (!GetLabelWidth()) return;
  RECT label = m_rect;
  label.right = label.left + GetLabelWidth();
  tlvui::DrawText(dc, m_pszLabel, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                  ::GetSysColor(IsItemEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}
void WTolvoToolBarCombo::EnableItem(BOOL enable) {
  WTolvoToolBarItem::EnableItem(enable);
  // IsWindowEnabled may return any non-zero value, so both sides are reduced to TRUE or FALSE
  // before they are compared. The window is touched only on a difference.
  if (m_hWnd && (::IsWindowEnabled(m_hWnd) ? TRUE : FALSE) != (enable ? TRUE : FALSE)) ::EnableWindow(m_hWnd, enable);
}
void WTolvoToolBarCombo::ShowItem(BOOL show) {
  WTolvoToolBarItem::ShowItem(show);
  // The control is a separate window, so the item's hidden bit alone would leave it on screen.
  // SW_SHOWNA shows it without activating it.
  if (m_hWnd) ::ShowWindow(m_hWnd, show ? SW_SHOWNA : SW_HIDE);
}
