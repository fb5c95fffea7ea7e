// The status bar: items in regions on one or two lines, docked at the bottom or the top of
// its frame, and its layout file.
#include <algorithm>

#include "tlvui_internal.h"

using namespace tlvui;

namespace {
// Runs a status bar whose items stand in regions, split by the SB_REGIONBREAK entries of m_layout.
// Create makes the window first; LoadTolvoStatusBar then fills the bar from its saved file or,
// failing that, from the caller's list. The entries of m_layout that are not breaks stand for the
// items one to one and in order, and LayoutItems relies on this to find each item's region. Mode,
// dock position and size changes reach the screen through the frame's RecalcLayout and
// LayoutItems.
constexpr UINT kStatusBarId = 0xE801;
constexpr int kRegionGap = 4;
constexpr int kStatusSpacer = 2;
}  // namespace

IMPLEMENT_DYNAMIC(WTolvoStatusBar, WTolvoToolBar)

WTolvoStatusBar::WTolvoStatusBar() {
  // Stays hidden until LoadTolvoStatusBar has put items on it and calls ShowBar(TRUE).
  m_bVisible = FALSE;
  m_nSide = TBD_BOTTOM;
}

WTolvoStatusBar::~WTolvoStatusBar() {
  // The frame keeps a plain pointer to its status bar, so it is cleared here, but only if it still
  // points to this one.
  if (auto* frame = dynamic_cast<WTolvoMDIFrameWnd*>(m_pFrame))
    if (frame->m_pStatusBar == this) frame->m_pStatusBar = nullptr;
}

BOOL WTolvoStatusBar::Create(CFrameWnd* frame) {
  m_bVisible = FALSE;
  if (!CreateBar(frame, "Status Bar", kStatusBarId, 0, TBD_BOTTOM)) return FALSE;
  if (auto* tolvo = dynamic_cast<WTolvoMDIFrameWnd*>(frame)) tolvo->m_pStatusBar = this;
  return TRUE;
}

// Half the bar's size, but at least the text plus 8 pixels: a size of 60 with text 13 high gives
// max(30, 21) = 30, a size of 30 gives 21.
int WTolvoStatusBar::GetLineHeight() const { return std::max(m_nSize / 2, TextHeight() + 8); }
int WTolvoStatusBar::GetBarHeight() const { return GetLineHeight() * ((m_dwMode & SBM_TWOLINES) ? 2 : 1); }

// The width is that of the window as it stands; only the height is worked out from the mode.
SIZE WTolvoStatusBar::CalcSize() const {
  RECT client{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  return SIZE{client.right - client.left, GetBarHeight()};
}

void WTolvoStatusBar::SetBarMode(DWORD mode) {
  if (mode == m_dwMode) return;
  m_dwMode = mode;
  if (m_pFrame && m_pFrame->m_hWnd) m_pFrame->RecalcLayout();
  // Laid out here as well, because a frame layout that leaves the bar's size alone sends no
  // WM_SIZE.
  LayoutItems();
}

void WTolvoStatusBar::SetDockPosition(int position) {
  if (position != SBD_TOP && position != SBD_BOTTOM) return;
  if (position == m_nDock) return;
  // Remembering the side just left makes RestorePreviousDockState a swap: calling it twice brings
  // the bar back to where it was.
  m_nPrevDock = m_nDock;
  m_nDock = position;
  if (m_pFrame && m_pFrame->m_hWnd) m_pFrame->RecalcLayout();
}

void WTolvoStatusBar::RestorePreviousDockState() { SetDockPosition(m_nPrevDock); }

int WTolvoStatusBar::GetRegionCount() const {
  if (m_layout.GetSize() == 0) return 0;
  int regions = 1;
  // A break counts only between entries: item, break, item is two regions, while item, break is
  // one.
  for (INT_PTR i = 0; i < m_layout.GetSize(); ++i)
    if (m_layout[i] == SB_REGIONBREAK && i > 0 && i + 1 < m_layout.GetSize()) ++regions;
  return regions;
}

void WTolvoStatusBar::LayoutItems() {
  if (!m_hWnd) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int lineHeight = GetLineHeight();
  bool twoLines = (m_dwMode & SBM_TWOLINES) != 0;
  // The region of each item, in order, from the layout in force.
  std::vector<int> region;
  int current = 0;
  for (INT_PTR i = 0; i < m_layout.GetSize(); ++i) {
    if (m_layout[i] == SB_REGIONBREAK) {
      // Breaks before the first item open no region, so numbering starts at 0 with the first item.
      if (!region.empty()) ++current;
      continue;
    }
    region.push_back(current);
  }
  int regions = region.empty() ? 0 : region.back() + 1;
  // Two lines: the last region takes the second line.
  auto lineOf = [&](int r) { return twoLines && regions > 1 && r == regions - 1 ? 1 : 0; };
  // Cleared first, so that hidden items and items beyond the layout's entries end with an empty
  // rectangle, which Paint skips.
  for (int i = 0; i < GetItemCount(); ++i) m_items[i]->m_rect = RECT{0, 0, 0, 0};
  // Two passes for each line: the first adds up fixed widths, stretching items and region gaps,
  // the second places the items with what is left.
  for (int line = 0; line < (twoLines ? 2 : 1); ++line) {
    int fixed = 0, stretch = 0, gaps = 0, lastRegion = -1;
    for (int i = 0; i < GetItemCount() && i < static_cast<int>(region.size()); ++i) {
      if (lineOf(region[static_cast<size_t>(i)]) != line || !m_items[i]->IsItemVisible()) continue;
      if (region[static_cast<size_t>(i)] != lastRegion) {
        if (lastRegion >= 0) ++gaps;
        lastRegion = region[static_cast<size_t>(i)];
      }
      if (m_items[i]->m_dwStyle2 & TBIS2_STRETCH)
        ++stretch;
      else
        fixed += m_items[i]->GetItemSize(FALSE).cx;
    }
    // The 4 is the 2-pixel margin at both ends. With a client width of 400, fixed items of 160,
    // one gap and one stretching item, room is 400 - 4 - 160 - 4 = 232, all of it for that item.
    // When the fixed items overflow, the share is 0 instead of negative.
    int room = client.right - client.left - 4 - fixed - gaps * kRegionGap;
    int share = stretch ? std::max(0, room / stretch) : 0;
    int x = client.left + 2;
    int top = line * lineHeight + 2;
    lastRegion = -1;
    for (int i = 0; i < GetItemCount(); ++i) {
      WTolvoToolBarItem* item = m_items[i];
      if (i >= static_cast<int>(region.size()) || lineOf(region[static_cast<size_t>(i)]) != line ||
          !item->IsItemVisible())
        continue;
      if (region[static_cast<size_t>(i)] != lastRegion) {
        if (lastRegion >= 0) x += kRegionGap;
        lastRegion = region[static_cast<size_t>(i)];
      }
      int width = (item->m_dwStyle2 & TBIS2_STRETCH) ? share : item->GetItemSize(FALSE).cx;
      // The right edge is cut at the margin. An item that would start beyond it gets a right edge
      // not greater than its left one, which counts as empty when painting.
      item->m_rect = RECT{x, top, std::min<int>(x + width, client.right - 2), top + lineHeight - 4};
      x += width;
    }
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Replaces both the items and m_layout, adding an entry to the layout only once its item exists,
// so that the two stay in step.
void WTolvoStatusBar::FillFromList(const DWORD* layout, int count) {
  RemoveAllItems();
  m_layout.RemoveAll();
  for (int i = 0; i < count; ++i) {
    DWORD entry = layout[i];
    if (entry == SB_REGIONBREAK) {
      m_layout.Add(entry);
      continue;
    }
    int index = InsertItem(entry);
    if (index < 0) continue;  // an id without a row of the item table takes no place
    // An entry of 0 is a spacer, narrowed to this bar's own length.
    if (entry == 0) GetItem(index)->SetItemLength(kStatusSpacer);
    m_layout.Add(entry);
  }
}

BOOL WTolvoStatusBar::LoadTolvoStatusBar(const DWORD* layout, int count, int fromSaved, int size, LPCSTR storage) {
  if (!m_hWnd || count < 0 || (count > 0 && !layout)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller's size is set before the file is read, so a positive saved size wins over it.
  if (size > 0) m_nSize = size;
  bool loaded = false;
  if (fromSaved) {
    CFile file;
    if (file.Open(StoragePath(storage, true), CFile::modeRead | CFile::shareDenyWrite)) {
      // ArchiveBar appends the items it reads, so the present ones have to go first.
      RemoveAllItems();
      try {
        CArchive ar(&file, CArchive::load);
        ArchiveStatusBar(ar, kLayoutVersion);
        loaded = true;
      } catch (CException* e) {
        e->Delete();
        RemoveAllItems();
      }
      file.Abort();
    }
    if (loaded) {
      // The items read so far have no windows yet. Those that cannot be created are dropped here,
      // which is why the count is compared only afterwards.
      CreatePendingItems();
      // The items must match the layout they were saved with.
      int entries = 0;
      for (INT_PTR i = 0; i < m_layout.GetSize(); ++i)
        if (m_layout[i] != SB_REGIONBREAK) ++entries;
      // With one item missing, every later item would take its neighbour's region, so the whole
      // saved layout gives way to the caller's list.
      if (entries != GetItemCount()) loaded = false;
    }
  }
  if (!loaded) {
    m_dwMode = SBM_ONELINE;
    m_nDock = SBD_BOTTOM;
    m_nPrevDock = SBD_TOP;
    FillFromList(layout, count);
  }
  ShowBar(TRUE);
  if (m_pFrame) m_pFrame->RecalcLayout();
  // Needed after FillFromList, which adds each layout entry after its item: only now is m_layout
  // complete.
  LayoutItems();
  return TRUE;
}

BOOL WTolvoStatusBar::SaveTolvoStatusBar(CWnd*, LPCSTR storage) {
  CFile file;
  CFileException error;
  if (!file.Open(StoragePath(storage, true), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
    return FALSE;
  try {
    CArchive ar(&file, CArchive::store);
    ArchiveStatusBar(ar, kLayoutVersion);
    // Closing the archive writes its buffer to the file, so it must come before the file is
    // closed.
    ar.Close();
    file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    return FALSE;
  }
  return TRUE;
}

// Stores the status bar's own fields and layout ahead of the common bar record. Reading takes only
// the exact version asked for, and keeps its values in locals until ArchiveBar has succeeded.
void WTolvoStatusBar::ArchiveStatusBar(CArchive& ar, int version) {
  if (ar.IsStoring()) {
    ar << kStatusSignature << static_cast<DWORD>(version) << m_dwMode << static_cast<LONG>(m_nDock)
       << static_cast<LONG>(m_nPrevDock) << static_cast<LONG>(m_nSize) << static_cast<DWORD>(m_layout.GetSize());
    for (INT_PTR i = 0; i < m_layout.GetSize(); ++i) ar << m_layout[i];
    ArchiveBar(ar, version);
    return;
  }
  DWORD signature = 0, stored = 0, mode = 0, count = 0;
  LONG dock = 0, previous = 0, size = 0;
  ar >> signature >> stored;
  if (signature != kStatusSignature || stored != static_cast<DWORD>(version))
    AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> mode >> dock >> previous >> size >> count;
  // Checked before anything is assigned: both sides must be top or bottom, the layout is limited
  // to 4096 entries, and the line bits must equal one of the two modes. Other mode bits pass
  // through.
  if ((dock != SBD_TOP && dock != SBD_BOTTOM) || (previous != SBD_TOP && previous != SBD_BOTTOM) || count > 4096 ||
      ((mode & (SBM_ONELINE | SBM_TWOLINES)) != SBM_ONELINE && (mode & (SBM_ONELINE | SBM_TWOLINES)) != SBM_TWOLINES))
    AfxThrowArchiveException(CArchiveException::badIndex);
  CDWordArray layout;
  for (DWORD i = 0; i < count; ++i) {
    DWORD entry = 0;
    ar >> entry;
    layout.Add(entry);
  }
  CString name = m_strName;
  UINT id = m_nId;
  ArchiveBar(ar, version);
  m_strName = name;  // the bar keeps its own name and id
  m_nId = id;
  // ArchiveBar has just set the side from the file; a status bar keeps this fixed value and has
  // its real place in m_nDock.
  m_nSide = TBD_BOTTOM;
  m_dwMode = mode;
  m_nDock = dock;
  m_nPrevDock = previous;
  if (size > 0) m_nSize = size;
  m_layout.Copy(layout);
}

LRESULT WTolvoStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) {
    // The frame's message text (a prompt, or the idle text) goes to the message pane: the
    // item that stretches.
    for (int i = 0; i < GetItemCount(); ++i) {
      // Only the first stretching item takes the text. The message still goes on to the base class
      // afterwards.
      WTolvoToolBarItem* item = GetItem(i);
      if (item && (item->m_dwStyle2 & TBIS2_STRETCH)) {
        item->SetItemText(reinterpret_cast<LPCSTR>(lParam));
        break;
      }
    }
  }
  if (message == WM_SIZE) {
    // The base class handles the new size first; then the stretching items are given their share
    // of the new width.
    LRESULT result = WTolvoToolBar::WindowProc(message, wParam, lParam);
    LayoutItems();
    return result;
  }
  return WTolvoToolBar::WindowProc(message, wParam, lParam);
}
