// Toolbars: the bar window with its items, docking and floating, the operations by name
// and id, and the process's item table and default toolbars.
#include <algorithm>
#include <cstring>
#include <new>

#include "tlvui_internal.h"
#include "win32/commctrl.h"

using namespace tlvui;

namespace {

// Runs the toolbars of a frame from creation to deletion. A bar enters the list in Set() when
// constructed and leaves it when destroyed; the lookups by name and id walk that list. A bar owns
// its items, and inserting, detaching, docking or floating leads to LayoutItems, which sets the
// item rectangles, renews the tool tips and fits the floating window or the frame around the bar.
// Mouse messages pass from WindowProc through OnMouse to an item, or to EndButtonDrag and
// EndBarDrag after a drag. ArchiveBar reads items without windows, which CreatePendingItems must
// then create.
constexpr int kGripper = 8;  // the handle at the start of a docked bar
constexpr int kPad = 2;
// Lower limit of CalcSize across the bar, so that an empty bar still has a body to grab and drop
// on.
constexpr int kMinThickness = 26;
const char kBarClass[] = "TlvToolBar";
const char kFloatClass[] = "TlvFloatFrame";
// Ids of the library's own entries in a toolbar's context menu.
constexpr UINT kMenuToolBarFirst = 0xEE00;
// ShowContextMenu lists at most 255 bars, so the last id it hands out is 0xEEFE, just below this
// one.
constexpr UINT kMenuToolBarList = 0xEEFF;

// The item that a command update changes.
class ItemCmdUI : public CCmdUI {
 public:
  explicit ItemCmdUI(WTolvoToolBarItem* item) : m_item(item) {}
  // Setting m_bEnableChanged tells DoUpdate that a handler has decided the state; without it
  // DoUpdate would go on to enable or disable the item by whether a command handler exists.
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    m_item->EnableItem(on);
  }
  // An item is either checked or not, so the undetermined state 2 shows as checked.
  void SetCheck(int check) override { m_item->SetCheck(check ? 1 : 0); }
  void SetRadio(BOOL on) override { m_item->SetCheck(on ? 1 : 0); }
  // Ignored, so that an update handler written for menu text does not change the item's own text.
  void SetText(LPCSTR) override {}

 private:
  WTolvoToolBarItem* m_item;
};

// Names compare without regard to case, and a null name matches nothing.
bool SameName(LPCSTR a, LPCSTR b) { return a && b && ::lstrcmpiA(a, b) == 0; }

CFrameWnd* FrameOf(CWnd* owner) {
  if (!owner) return nullptr;
  if (owner->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(owner);
  return owner->GetParentFrame();
}

// The toolbars of a frame (status bars are not toolbars here), in creation order.
std::vector<WTolvoToolBar*> BarsOf(CWnd* owner) {
  std::vector<WTolvoToolBar*> bars;
  // An owner that is null or has no parent frame gives no frame, and then the bars of all frames
  // match.
  CFrameWnd* frame = FrameOf(owner);
  for (WTolvoToolBar* bar : Set().bars)
    if ((!frame || bar->GetFrame() == frame) && !bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) bars.push_back(bar);
  return bars;
}

LRESULT CALLBACK FloatFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null while the window is being created: Float stores the pointer only after CreateWindowExA
  // returns, and messages arrive before that.
  auto* bar = reinterpret_cast<WTolvoToolBar*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;  // a click on the bar leaves its frame active
    case WM_NCACTIVATE: {
      // The caption shows its frame's activation: the frame tells it (lParam kFromFrame) as its
      // own changes; the bar's own activation shows as active as well.
      BOOL active = wParam || (lParam != kCaptionFromFrame && ::GetActiveWindow() == ::GetWindow(window, GW_OWNER));
      // The marker in lParam is not passed on, since DefWindowProc gives that parameter a meaning
      // of its own.
      return ::DefWindowProcA(window, WM_NCACTIVATE, active, 0);
    }
    case WM_CLOSE:
      // Closing only hides the bar: the window and its items stay, ready for the next
      // ShowBar(TRUE).
      if (bar) bar->ShowBar(FALSE);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (bar && wParam == HTCAPTION) {
        // A successful Dock destroys this very window, so the message must end here and not reach
        // DefWindowProc with a dead handle.
        bar->Dock(TBD_TOP);
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      RECT client;
      ::GetClientRect(window, &client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    default: break;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterFloatClass() {
  WNDCLASSA info{};
  // Float calls this each time; a class registered earlier is simply used again.
  if (::GetClassInfoA(AfxGetInstanceHandle(), kFloatClass, &info)) return true;
  info.lpfnWndProc = FloatFrameProc;
  info.hInstance = AfxGetInstanceHandle();
  info.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  info.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  info.lpszClassName = kFloatClass;
  return ::RegisterClassA(&info) != 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(WTolvoToolBar, CWnd)

BEGIN_MESSAGE_MAP(WTolvoToolBar, CWnd)
END_MESSAGE_MAP()

WTolvoToolBar::WTolvoToolBar() { Set().bars.push_back(this); }

WTolvoToolBar::~WTolvoToolBar() {
  auto& bars = Set().bars;
  // Leaves the list first, so that code run by the window destruction below no longer finds a bar
  // that is half gone.
  bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
  if (m_hToolTip && ::IsWindow(m_hToolTip)) ::DestroyWindow(m_hToolTip);
  m_hToolTip = nullptr;
  if (m_hWnd) DestroyWindow();
  if (m_hFloat) ::DestroyWindow(m_hFloat);
  m_hFloat = nullptr;
  // Items go after the windows, because messages sent during destruction are handled by walking
  // m_items and following m_pCapture.
  for (INT_PTR i = 0; i < m_items.GetSize(); ++i) delete m_items[i];
  m_items.RemoveAll();
}

void WTolvoToolBar::PostNcDestroy() {}  // the object is the frame's or the library's

BOOL WTolvoToolBar::CreateBar(CFrameWnd* frame, LPCSTR name, UINT id, DWORD flags, int side) {
  // A bar gets one window at a time: calling this again while m_hWnd exists is refused.
  if (!frame || !frame->m_hWnd || m_hWnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
  if (!cls) return FALSE;
  m_pFrame = frame;
  m_strName = name ? name : "";
  m_nId = id;
  m_dwFlags = flags;
  // A floating bar starts as a child of the frame at the top; Float below moves it into its own
  // window once the items exist.
  m_nSide = side == TBD_FLOAT ? TBD_TOP : side;
  // Created without WS_VISIBLE, so nothing shows before the items are made; m_bVisible decides
  // further down.
  if (!CreateEx(0, cls, m_strName, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 100, kMinThickness,
                frame->m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
    return FALSE;
  }
  if (!IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) {
    InitCommonControls();
    m_hToolTip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                                   m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
  }
  // Makes the windows of items that ArchiveBar read before the bar had one. A new bar has none,
  // and this does nothing.
  CreatePendingItems();
  if (m_bVisible) ::ShowWindow(m_hWnd, SW_SHOWNA);
  if (side == TBD_FLOAT) Float(m_ptFloat.x, m_ptFloat.y, m_bFloatVertical);
  LayoutItems();
  return TRUE;
}

void WTolvoToolBar::CreatePendingItems() {
  // The index moves on only past an item that stays. If the second of three fails, it is removed,
  // the third slides to index 1 and is tried next.
  for (int i = 0; i < GetItemCount();) {
    WTolvoToolBarItem* item = m_items[i];
    if (item->IsCreated()) {
      ++i;
      continue;
    }
    UINT command = item->GetCommandId();
    TBItemCreateData data{FindTolvoToolBarItemData(command), command, item->GetItemInstanceData(), GetButtonSize()};
    BOOL created = FALSE;
    // An exception counts like a FALSE result: this item is dropped and the others still get their
    // turn.
    try {
      created = item->CreateTolvoToolBarItem(this, &data);
    } catch (CException* e) {
      e->Delete();
    }
    if (created) {
      ++i;
    } else {
      m_items.RemoveAt(i);
      delete item;
    }
  }
}

// Prefers the frame; a bar without a frame window falls back to its own window's owner, then to
// its parent.
HWND WTolvoToolBar::GetCommandWindow() const {
  if (m_pFrame && m_pFrame->m_hWnd) return m_pFrame->m_hWnd;
  HWND owner = m_hWnd ? ::GetWindow(m_hWnd, GW_OWNER) : nullptr;
  return owner ? owner : (m_hWnd ? ::GetParent(m_hWnd) : nullptr);
}

int WTolvoToolBar::GetButtonSize() const { return IsVertical() ? TBS_SMALLVERTICAL : TBS_SMALL; }

// ---------------------------------------------------------------------------------------
int WTolvoToolBar::GetItemCount() const { return static_cast<int>(m_items.GetSize()); }
WTolvoToolBarItem* WTolvoToolBar::GetItem(int index) const {
  // Any index outside the list gives null, so callers may pass an unchecked one, such as the -1
  // that WM_NOTIFY derives from a tip id of 0.
  return index >= 0 && index < GetItemCount() ? m_items[index] : nullptr;
}
// With the same command on the bar twice, the first one is found.
int WTolvoToolBar::FindItem(UINT commandId) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items[i]->GetCommandId() == commandId) return i;
  return -1;
}
int WTolvoToolBar::IndexOf(const WTolvoToolBarItem* item) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items[i] == item) return i;
  return -1;
}

// The table row's constructor makes the item. Command 0 without such a row becomes a spacer, and
// any other unknown command gives -1 with the bar unchanged.
int WTolvoToolBar::InsertItem(UINT commandId, int position, void* instanceData) {
  const ItemData* row = FindTolvoToolBarItemData(commandId);
  WTolvoToolBarItem* item = nullptr;
  if (row && row->pfnConstruct)
    item = row->pfnConstruct();
  else if (commandId == 0)
    item = WTolvoToolBarSpacer::ConstructItem();
  if (!item) return -1;
  TBItemCreateData data{row, commandId, instanceData, GetButtonSize()};
  return InsertItemObject(item, &data, position);
}

// Takes over the item in every case: it ends up on the bar or, if it cannot be created, is
// deleted, so the caller must not use the pointer after -1. A position outside the list means the
// end.
int WTolvoToolBar::InsertItemObject(WTolvoToolBarItem* item, const TBItemCreateData* data, int position) {
  if (!item) return -1;
  if (position < 0 || position > GetItemCount()) position = GetItemCount();
  // Inserted before it is created, so that the item already has its place on the bar while its
  // creation code runs.
  m_items.InsertAt(position, item);
  BOOL created = FALSE;
  try {
    created = item->CreateTolvoToolBarItem(this, data);
  } catch (CException* e) {
    e->Delete();
  }
  if (!created) {
    // The place is looked up again instead of trusting the position from before the creation code
    // ran.
    m_items.RemoveAt(IndexOf(item));
    delete item;
    LayoutItems();
    return -1;
  }
  LayoutItems();
  return IndexOf(item);
}

// Takes the item off without deleting it; from here on the caller owns it. RemoveItem deletes it,
// while EndButtonDrag hands it to another bar.
WTolvoToolBarItem* WTolvoToolBar::DetachItem(int index) {
  WTolvoToolBarItem* item = GetItem(index);
  if (!item) return nullptr;
  m_items.RemoveAt(index);
  // Both pointers must be dropped with the item, or the next mouse message or hover timer would
  // call an item that is no longer here.
  if (m_pCapture == item) m_pCapture = nullptr;
  if (m_pHot == item) m_pHot = nullptr;
  // The item's window is still a child of this bar and would otherwise stay visible on it.
  if (HWND window = item->GetItemWindow()) ::ShowWindow(window, SW_HIDE);
  item->m_pToolBar = nullptr;
  LayoutItems();
  return item;
}

BOOL WTolvoToolBar::RemoveItem(int index) {
  WTolvoToolBarItem* item = DetachItem(index);
  if (!item) return FALSE;
  delete item;
  return TRUE;
}

// Removes from the end, so no remaining item changes its index; each removal lays the bar out
// again.
void WTolvoToolBar::RemoveAllItems() {
  while (GetItemCount()) RemoveItem(GetItemCount() - 1);
}

namespace {

// An item's own data as the layout keeps it.
std::vector<BYTE> ItemDataOf(WTolvoToolBarItem* item) {
  CMemFile block;
  {
    CArchive sub(&block, CArchive::store);
    item->Archive(sub, kItemDataVersion);
    // The archive holds bytes back in its buffer; they are in the block only after Close, and the
    // copy below needs them all.
    sub.Close();
  }
  return std::vector<BYTE>(block.Data().begin(), block.Data().begin() + static_cast<std::ptrdiff_t>(block.GetLength()));
}

// An item made from its command's table row and its kept data, not yet on a bar; null when
// the table no longer has the command or the data does not read back.
WTolvoToolBarItem* ItemFromData(UINT command, const BYTE* bytes, DWORD length) {
  const ItemData* rowData = FindTolvoToolBarItemData(command);
  WTolvoToolBarItem* item = nullptr;
  if (rowData && rowData->pfnConstruct)
    item = rowData->pfnConstruct();
  else if (command == 0)
    item = WTolvoToolBarSpacer::ConstructItem();
  if (!item) return nullptr;
  // The later creation in CreatePendingItems looks up the table row by this id, so it must be set
  // even when there is no data to read.
  item->SetCommandId(command);
  // Without kept data the item stays as its constructor made it.
  if (length) {
    // The cast only satisfies the constructor: the archive is opened for loading and does not
    // write to the bytes.
    CMemFile block(const_cast<BYTE*>(bytes), length);
    CArchive sub(&block, CArchive::load);
    try {
      item->Archive(sub, kItemDataVersion);
    } catch (CException* e) {
      e->Delete();
      delete item;
      return nullptr;
    }
  }
  return item;
}

// The list of a mode: its place among the registered modes; an unregistered mode shares the
// first mode's list.
int ModeList(WCustomizeMgr* manager, UINT mode) {
  // With modes 10 and 20 registered, mode 20 gives list 1, while an unknown mode 30 or a missing
  // manager gives list 0.
  const int index = manager ? manager->FindMode(mode) : -1;
  return index < 0 ? 0 : index;
}

}  // namespace

// Finds the items kept for a list. Null means none were kept, which ApplyMode takes as the sign to
// use the default list; with make set an empty entry is added instead.
std::vector<WTolvoToolBar::KeptItem>* WTolvoToolBar::KeptList(int list, bool make) {
  for (auto& [place, items] : m_keptLists)
    if (place == list) return &items;
  if (!make) return nullptr;
  m_keptLists.emplace_back(list, std::vector<KeptItem>{});
  return &m_keptLists.back().second;
}

// Switches a per-mode bar to another mode's list: keeps the items shown now, then brings back that
// list's kept items or, the first time, those of the bar's definition. Mode 0 stands for the
// manager's current mode; bars without TBF_PERMODE are left alone.
void WTolvoToolBar::ApplyMode(UINT mode) {
  if (!(m_dwFlags & TBF_PERMODE)) return;
  WCustomizeMgr* manager = TLVUIGetCustomizeMgr();
  if (!mode && manager) mode = manager->GetCurrentCustomizeMode();
  const int index = ModeList(manager, mode);
  const DefaultBar* def = nullptr;
  for (const DefaultBar& d : Set().defaults)
    if (d.id == m_nId) def = &d;
  // The list shown until now (none before the first mode was applied).
  const int shown = m_nMode ? ModeList(manager, m_nMode) : -1;
  // Set before the early returns, since UpdateItems calls again whenever m_nMode differs from the
  // current mode.
  m_nMode = mode;
  if (shown == index) return;  // the same list: the content stays as the user left it
  if (shown >= 0) {
    // Kept before the items are removed below, each as its command id and archived data, because
    // the item objects themselves are deleted.
    std::vector<KeptItem>& kept = *KeptList(shown, true);
    kept.clear();
    for (int i = 0; i < GetItemCount(); ++i) kept.push_back(KeptItem{m_items[i]->GetCommandId(), ItemDataOf(m_items[i])});
  }
  if (std::vector<KeptItem>* kept = KeptList(index, false)) {
    RemoveAllItems();
    for (const KeptItem& k : *kept)
      if (WTolvoToolBarItem* item = ItemFromData(k.command, k.data.data(), static_cast<DWORD>(k.data.size())))
        m_items.Add(item);
    // Items from kept data are only objects so far; this gives them their windows and drops those
    // that fail.
    CreatePendingItems();
    LayoutItems();
    return;
  }
  // No kept list and no definition to build one from: the present items stay.
  if (!def) return;
  RemoveAllItems();
  int list = 0;
  for (UINT id : def->list) {
    // The definition holds the lists one after another. From 1, 2, break, 3 index 0 takes commands
    // 1 and 2 and index 1 takes command 3; an index past the last break leaves the bar empty.
    if (id == TB_MODELIST_BREAK) {
      ++list;
      continue;
    }
    if (list == index) InsertItem(id);
  }
}

// ---------------------------------------------------------------------------------------
SIZE WTolvoToolBar::CalcSize() const {
  // Adds the visible items along the bar and takes the largest across it. Three items of 24 by 22
  // on a floating horizontal bar give 4 + 72 = 76 by max(22 + 4, 26) = 26; docked, the gripper
  // makes it 84 long.
  BOOL vertical = IsVertical();
  int along = kPad * 2 + (IsFloating() ? 0 : kGripper);
  int across = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    WTolvoToolBarItem* item = m_items[i];
    if (!item->IsItemVisible()) continue;
    SIZE size = item->GetItemSize(vertical);
    along += vertical ? size.cy : size.cx;
    across = std::max<int>(across, vertical ? size.cx : size.cy);
  }
  across = std::max(across + kPad * 2, kMinThickness);
  return vertical ? SIZE{across, along} : SIZE{along, across};
}

// Gives every item its rectangle, moves the item windows there and then fits the surroundings to
// the bar. Call it after any change to the items, their sizes or the bar's orientation; without a
// bar window it stops after the item rectangles.
void WTolvoToolBar::LayoutItems() {
  BOOL vertical = IsVertical();
  int pos = kPad + (IsFloating() ? 0 : kGripper);
  SIZE whole = CalcSize();
  for (int i = 0; i < GetItemCount(); ++i) {
    WTolvoToolBarItem* item = m_items[i];
    HWND window = item->GetItemWindow();
    if (!item->IsItemVisible()) {
      // An empty rectangle keeps a hidden item out of painting and tool tips.
      item->m_rect = RECT{0, 0, 0, 0};
      if (window) ::ShowWindow(window, SW_HIDE);
      continue;
    }
    SIZE size = item->GetItemSize(vertical);
    RECT r;
    if (vertical) {
      int width = size.cx ? size.cx : whole.cx - 2 * kPad;
      r = {(whole.cx - width) / 2, pos, (whole.cx - width) / 2 + width, pos + size.cy};
      pos += size.cy;
    } else {
      // An item with no height of its own fills the bar between the paddings; others are centred.
      // On a bar 26 high an item of 22 runs from 2 to 24.
      int height = size.cy ? size.cy : whole.cy - 2 * kPad;
      r = {pos, (whole.cy - height) / 2, pos + size.cx, (whole.cy - height) / 2 + height};
      pos += size.cx;
    }
    item->m_rect = r;
    if (window) {
      auto* combo = dynamic_cast<WTolvoToolBarCombo*>(item);
      // Item windows show only on horizontal bars; on a vertical one the item keeps its rectangle
      // but its window is hidden.
      if (vertical || (r.right - r.left) <= 0) {
        ::ShowWindow(window, SW_HIDE);
      } else {
        // A combo box's window begins after its label. The height given to it includes the list
        // that drops down, which is why it is not the rectangle's height.
        int left = r.left + (combo ? combo->GetLabelWidth() : 0);
        int drop = combo ? combo->m_nDropHeight : 200;
        ::MoveWindow(window, left, r.top, r.right - left, drop, TRUE);
        ::ShowWindow(window, SW_SHOWNA);
      }
    }
  }
  if (!m_hWnd) return;
  // Tips copy the item rectangles, so they are renewed only now that all are set.
  UpdateToolTips();
  if (IsFloating() && m_hFloat) {
    // The window grows or shrinks around the bar: the size is that of the contents plus caption
    // and borders, and the position is kept.
    RECT frame = {0, 0, whole.cx, whole.cy};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongA(m_hFloat, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongA(m_hFloat, GWL_EXSTYLE)));
    ::SetWindowPos(m_hFloat, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::MoveWindow(m_hWnd, 0, 0, whole.cx, whole.cy, TRUE);
  } else if (m_pFrame && m_pFrame->m_hWnd) {
    // A docked bar does not place itself; the frame works out all its rows again.
    m_pFrame->RecalcLayout();
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL WTolvoToolBar::ShowBar(BOOL show) {
  // Reduced to TRUE or FALSE, so that the comparison with the old state below holds for any
  // nonzero argument.
  show = show ? TRUE : FALSE;
  BOOL was = m_bVisible;
  m_bVisible = show;
  // Before the window exists only the wish is recorded; CreateBar acts on it.
  if (!m_hWnd) return TRUE;
  HWND top = m_hFloat ? m_hFloat : m_hWnd;
  ::ShowWindow(m_hWnd, show ? SW_SHOWNA : SW_HIDE);
  if (m_hFloat) ::ShowWindow(m_hFloat, show ? SW_SHOWNA : SW_HIDE);
  (void)top;
  if (m_pFrame && m_pFrame->m_hWnd) m_pFrame->RecalcLayout();
  // Only a real change is announced, so showing a visible bar again sends nothing.
  if (was != show && !IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) {
    WCZNToolBar record{m_nId};
    Notify(m_pFrame, show ? CZN_TOOLBARSHOWN : CZN_TOOLBARHIDDEN, &record);
  }
  return TRUE;
}

// Starts over each time: all tools are removed, then one is added for each visible item with a
// command. Spacers get none.
void WTolvoToolBar::UpdateToolTips() {
  if (!m_hToolTip || !m_hWnd) return;
  for (;;) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    // Always asks for tool 0, because deleting it moves the next one into its place; the loop ends
    // when none is left.
    if (!::SendMessageA(m_hToolTip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&info))) break;
    ::SendMessageA(m_hToolTip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    WTolvoToolBarItem* item = m_items[i];
    if (!item->IsItemVisible() || ::IsRectEmpty(&item->m_rect) || item->GetCommandId() == 0) continue;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hWnd;
    // The id is the index plus 1, and WM_NOTIFY subtracts it again. Inserting or removing an item
    // shifts the indexes, so the tools have to be rebuilt by LayoutItems.
    tool.uId = static_cast<UINT_PTR>(i) + 1;
    tool.rect = item->m_rect;
    // The text is asked for when the tip is about to show, through TTN_GETDISPINFO, so it need not
    // be kept up to date here.
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// Destroys the windows only. The object stays in Set().bars with its items and state, unlike with
// the destructor.
void WTolvoToolBar::DestroyBar() {
  if (m_hToolTip && ::IsWindow(m_hToolTip)) ::DestroyWindow(m_hToolTip);
  m_hToolTip = nullptr;
  if (m_hFloat) ::DestroyWindow(m_hFloat);  // takes the bar's window with it
  m_hFloat = nullptr;
  // Reached with a live window only when the bar was docked.
  if (m_hWnd) DestroyWindow();
}

// A row number after every row of `side` (the bar's own aside); the side's rows are
// numbered 0, 1, ... again when the numbers run out.
static int NextRow(WTolvoToolBar* self, CFrameWnd* frame, int side) {
  std::vector<WTolvoToolBar*> others;
  for (WTolvoToolBar* bar : Set().bars)
    if (bar != self && bar->GetFrame() == frame && !bar->IsFloating() && bar->GetDockSide() == side &&
        !bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar)))
      others.push_back(bar);
  if (others.empty()) return 0;
  int highest = 0;
  for (WTolvoToolBar* bar : others) highest = std::max(highest, bar->GetRow());
  // The usual case: rows 0, 2 and 5 give 6. Near the largest int, adding 1 would come to overflow,
  // so the rows are numbered afresh instead.
  if (highest < 0x7FFFFFFE) return highest + 1;
  std::vector<int> rows;
  for (WTolvoToolBar* bar : others) rows.push_back(bar->GetRow());
  std::sort(rows.begin(), rows.end());
  // Doubles are dropped so that bars sharing a row still share it afterwards: rows 3, 3 and
  // 0x7FFFFFFE become 0, 0 and 1, and the new row is 2.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (WTolvoToolBar* bar : others)
    bar->SetRow(static_cast<int>(std::lower_bound(rows.begin(), rows.end(), bar->GetRow()) - rows.begin()));
  return static_cast<int>(rows.size());
}

BOOL WTolvoToolBar::Dock(int side) {
  if (side != TBD_TOP && side != TBD_BOTTOM && side != TBD_LEFT && side != TBD_RIGHT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Docking where the bar already is keeps its row and offset; coming from another side or from
  // floating gives it a new row after the others.
  if (side == m_nSide && !m_hFloat) return DockAt(side, m_nRow, m_nRowOffset);
  return DockAt(side, -1, 0);
}

BOOL WTolvoToolBar::DockAt(int side, int row, int offset) {
  if (side != TBD_TOP && side != TBD_BOTTOM && side != TBD_LEFT && side != TBD_RIGHT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!m_hWnd || !m_pFrame || !m_pFrame->m_hWnd) return FALSE;
  if (auto* frame = dynamic_cast<WTolvoMDIFrameWnd*>(m_pFrame)) {
    // Indexed by the side's value. The check at the top lets only the four real sides through, so
    // the index stays within the table.
    static const DWORD kAlign[] = {0, 0, CBRS_ALIGN_TOP, CBRS_ALIGN_LEFT, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_RIGHT};
    if (!(frame->GetDockingSides() & kAlign[side])) {
      SetLastError(ERROR_INVALID_FUNCTION);  // the frame does not take bars at that side
      return FALSE;
    }
  }
  int was = m_nSide;
  // A row of its own (-1) comes after the side's rows.
  m_nRow = row < 0 ? NextRow(this, m_pFrame, side) : row;
  // A bar dropped with its start before the row's start is placed at the row's start.
  m_nRowOffset = std::max(offset, 0);
  m_nSide = side;
  ::SetParent(m_hWnd, m_pFrame->m_hWnd);
  // Only after the bar has been given back to the frame: destroying the floating window earlier
  // would destroy the bar's window as its child.
  if (m_hFloat) {
    ::DestroyWindow(m_hFloat);
    m_hFloat = nullptr;
  }
  ::ShowWindow(m_hWnd, m_bVisible ? SW_SHOWNA : SW_HIDE);
  LayoutItems();
  m_pFrame->RecalcLayout();
  // Moving to another row or along the same side is not announced; coming from floating is, since
  // the side changes.
  if (was != side) {
    WCZNToolBar record{m_nId};
    Notify(m_pFrame, CZN_TOOLBARDOCKED, &record);
  }
  return TRUE;
}

BOOL WTolvoToolBar::Float(int x, int y, BOOL vertical) {
  if (!m_hWnd || !m_pFrame || !m_pFrame->m_hWnd || !RegisterFloatClass()) return FALSE;
  // A place from a saved layout may lie off every screen (or be damaged): the bar floats on the
  // screen's nearest edge instead.
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  // On a screen from 0 to 1919 an x of 5000 becomes 1919 and -300 becomes 0. The inner max keeps
  // the upper limit from falling below the lower one, as clamp requires.
  x = std::clamp(x, left, left + std::max(0, ::GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1));
  y = std::clamp(y, top, top + std::max(0, ::GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1));
  m_ptFloat = POINT{x, y};
  m_bFloatVertical = vertical ? TRUE : FALSE;
  // Kept for two uses: going back if the window cannot be made, and telling below whether the bar
  // was docked until now.
  int was = m_nSide;
  m_nSide = TBD_FLOAT;
  if (!m_hFloat) {
    // Owned by the frame, so it stays above it and hides when it is minimised. The 100 by 40 is
    // only a start; LayoutItems sets the real size.
    m_hFloat = ::CreateWindowExA(WS_EX_TOOLWINDOW, kFloatClass, m_strName,
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, x, y, 100, 40, m_pFrame->m_hWnd,
                                 nullptr, AfxGetInstanceHandle(), nullptr);
    if (!m_hFloat) {
      m_nSide = was;
      return FALSE;
    }
    ::SetWindowLongPtrA(m_hFloat, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetParent(m_hWnd, m_hFloat);
  } else {
    ::SetWindowPos(m_hFloat, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  LayoutItems();
  ::ShowWindow(m_hWnd, m_bVisible ? SW_SHOWNA : SW_HIDE);
  ::ShowWindow(m_hFloat, m_bVisible ? SW_SHOWNA : SW_HIDE);
  ::SendMessageA(m_hFloat, WM_NCACTIVATE, ::GetActiveWindow() == m_pFrame->m_hWnd, kCaptionFromFrame);
  m_pFrame->RecalcLayout();
  // Moving a bar that already floats sends no notification.
  if (was != TBD_FLOAT) {
    WCZNToolBar record{m_nId};
    Notify(m_pFrame, CZN_TOOLBARDOCKED, &record);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------
void WTolvoToolBar::UpdateItems(BOOL commandUpdate) {
  // Per-mode bars notice a change of the customise mode here, before their items are updated, so
  // the loop already runs over the new list.
  if (m_dwFlags & TBF_PERMODE) {
    WCustomizeMgr* manager = TLVUIGetCustomizeMgr();
    UINT mode = manager ? manager->GetCurrentCustomizeMode() : 0;
    if (mode != m_nMode) ApplyMode(mode);
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    WTolvoToolBarItem* item = m_items[i];
    item->UpdateItem();
    // Without a command update the items only refresh themselves, and no handler is asked.
    if (!commandUpdate || !m_pFrame) continue;
    UINT id = item->GetUpdateUIID();
    // An item without an update id takes no part in command routing.
    if (!id) continue;
    ItemCmdUI state(item);
    state.m_nID = id;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nIndexMax = static_cast<UINT>(GetItemCount());
    state.m_pOther = this;
    // Buttons without a handler are disabled, as menu items are; other items keep their
    // state unless a handler sets it.
    state.DoUpdate(m_pFrame, dynamic_cast<WTolvoToolBarButton*>(item) != nullptr);
  }
}

WTolvoToolBarItem* WTolvoToolBar::ItemFromPoint(POINT point) const {
  for (int i = 0; i < GetItemCount(); ++i) {
    WTolvoToolBarItem* item = m_items[i];
    // The right and bottom edges do not belong to a rectangle, so neighbouring items never both
    // claim a point.
    if (item->IsItemVisible() && ::PtInRect(&item->m_rect, point)) return item;
  }
  return nullptr;
}

void WTolvoToolBar::DrawImageCell(HDC dc, int row, int column, int x, int y, BOOL disabled) const {
  int size = GetButtonSize();
  int cell = CellSize(size);
  // Vertical bars share the small grid; only the large size has one of its own.
  HBITMAP grid = Grid(size == TBS_LARGE ? TBS_LARGE : TBS_SMALL);
  if (!grid || row < 0 || column < 0 || row >= 8 || column >= 33) return;  // nothing outside the grid
  HDC memory = ::CreateCompatibleDC(dc);
  // The grid is shared by the bars and must be selected out again before the memory DC goes, as a
  // bitmap can be in only one DC at a time.
  HGDIOBJ old = ::SelectObject(memory, grid);
  // The grid's background (its top-left pixel, light grey) stays transparent.
  COLORREF background = ::GetPixel(memory, 0, 0);
  // Greyed as the framework's toolbar greys disabled images.
  CToolBar::DrawImage(dc, x, y, memory, column * cell, row * cell, cell, cell, background, ::GetSysColor(COLOR_BTNFACE),
                      disabled);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

// Draws a thin raised bar across the top of a vertical toolbar or down the left of a horizontal
// one, from 3 to 6 pixels and so within the kGripper strip where OnMouse starts a bar drag.
void WTolvoToolBar::DrawGripper(HDC dc) const {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  if (IsVertical()) {
    RECT line = {client.left + 3, client.top + 3, client.right - 3, client.top + 6};
    ::DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
  } else {
    RECT line = {client.left + 3, client.top + 3, client.left + 6, client.bottom - 3};
    ::DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
  }
}

// Fills the background itself, since WM_ERASEBKGND is answered without erasing.
void WTolvoToolBar::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  if (!IsFloating()) {
    // A docked row: the layer's raised border around it.
    ::DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
    if (!IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) DrawGripper(dc);
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    WTolvoToolBarItem* item = m_items[i];
    if (!item->IsItemVisible() || ::IsRectEmpty(&item->m_rect)) continue;
    item->Draw(dc);
  }
}

// The status-bar prompt of the item under the pointer, or the frame's idle text when none.
void WTolvoToolBar::ShowItemPrompt(WTolvoToolBarItem* item) {
  if (!m_pFrame || !m_pFrame->m_hWnd) return;
  CString text;
  if (item && item->GetUpdateUIID()) TLVUIGetParser()->GetStatusBarText(item->GetUpdateUIID(), text, CSP_STRIPMNEMONIC);
  // Covers three cases alike: no item, an item without an update id, and a command without a
  // prompt.
  if (text.IsEmpty())
    m_pFrame->SetMessageText(m_pFrame->GetIdleMessage());
  else
    m_pFrame->SetMessageText(text);
}

// ---------------------------------------------------------------------------------------
LRESULT WTolvoToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The tool tip window does not watch the bar by itself, so each mouse message is passed to it
  // before the bar handles it.
  if (m_hToolTip && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    MSG relay{};
    relay.hwnd = m_hWnd;
    relay.message = message;
    relay.wParam = wParam;
    relay.lParam = lParam;
    ::SendMessageA(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
  }
  switch (message) {
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (!header || header->hwndFrom != m_hToolTip || header->code != TTN_GETDISPINFOA) break;
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
      // Set up empty first, so that the early return below leaves no text and no tip appears.
      info->szText[0] = '\0';
      info->lpszText = info->szText;
      WCustomizeMgr* manager = TLVUIGetCustomizeMgr();
      // Undoes the plus 1 of UpdateToolTips; an id that matches no item gives null.
      WTolvoToolBarItem* item = GetItem(static_cast<int>(header->idFrom) - 1);
      // While customising the bars answer the mouse with drags, not tips.
      if (!item || (manager && manager->IsCustomizing())) return 0;
      CString text;
      item->GetToolTipText(text, CSP_STRIPMNEMONIC);
      ::lstrcpynA(info->szText, text, static_cast<int>(sizeof info->szText));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      if (wParam != kHoverTimer) break;
      {
        POINT cursor;
        // Still over the bar: the timer keeps running and looks again at the next tick.
        if (m_pHot && ::GetCursorPos(&cursor) && ::WindowFromPoint(cursor) == m_hWnd) return 0;
        ::KillTimer(m_hWnd, kHoverTimer);
        if (m_pHot && !m_pCapture) {
          WTolvoToolBarItem* left = m_pHot;
          // Cleared before the item hears of it. The item is then sent a point outside the bar,
          // which tells it that the pointer has gone.
          m_pHot = nullptr;
          left->OnTBMouseMove(0, POINT{-1, -1});
          ShowItemPrompt(nullptr);
        }
      }
      return 0;
    case WM_IDLEUPDATECMDUI: return 0;  // the frame updates its bars
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      // Read as signed, because a captured mouse can lie left of or above the bar: a low word of
      // 0xFFFE means -2, not 65534.
      POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      OnMouse(message, static_cast<UINT>(wParam), point);
      return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // Losing the capture cancels a press or a drag. ReleaseCapture sends this message too, so
      // OnMouse clears or saves its state before calling it.
      if (m_pCapture) {
        m_pCapture->m_bPressed = FALSE;
        m_pCapture->Invalidate();
        m_pCapture = nullptr;
      }
      m_nDragIndex = -1;
      m_bDragBar = FALSE;
      break;
    case WM_DRAWITEM: {
      // An owner-drawn window item (a combo box's field) draws itself: the request goes back to
      // the item's window once; an item that does not draw sends it here again and it ends.
      static thread_local bool reflecting = false;
      auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (reflecting || !draw || !draw->hwndItem) break;
      for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[i]->GetItemWindow() != draw->hwndItem) continue;
        reflecting = true;
        const LRESULT drawn = ::SendMessageA(draw->hwndItem, WM_DRAWITEM, wParam, lParam);
        reflecting = false;
        return drawn;
      }
      break;
    }
    case WM_COMMAND: {
      // Notifications of the window items (combo boxes).
      HWND from = reinterpret_cast<HWND>(lParam);
      for (int i = 0; i < GetItemCount(); ++i) {
        WTolvoToolBarItem* item = m_items[i];
        // Commands from menus and accelerators carry no window; the test keeps them from matching
        // items that have none either.
        if (!from || item->GetItemWindow() != from) continue;
        if (auto* combo = dynamic_cast<WTolvoToolBarCombo*>(item)) {
          if (HIWORD(wParam) == CBN_SELCHANGE) combo->OnCBNSelChange();
          if (HIWORD(wParam) == CBN_SELENDOK) combo->Ok();
        }
        return 0;
      }
      break;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void WTolvoToolBar::OnMouse(UINT message, UINT keys, POINT point) {
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  WCustomizeMgr* manager = TLVUIGetCustomizeMgr();
  // Holding Alt allows items to be dragged outside customisation as well.
  BOOL customizing = (manager && manager->IsCustomizing()) || (::GetKeyState(VK_MENU) & 0x8000);
  switch (message) {
    case WM_LBUTTONDOWN: {
      // Tested before the items, and only for docked toolbars: floating bars are moved by their
      // caption, and status bars stay put.
      BOOL onGripper = !IsFloating() && !IsKindOf(RUNTIME_CLASS(WTolvoStatusBar)) &&
                       (IsVertical() ? point.y < kGripper : point.x < kGripper);
      if (onGripper) {
        m_bDragBar = TRUE;
        // The place within the bar where it was taken; EndBarDrag subtracts it to find where the
        // bar's start was let go.
        m_ptGrab = point;
        ::SetCapture(m_hWnd);
        return;
      }
      WTolvoToolBarItem* item = ItemFromPoint(point);
      if (!item) return;
      if (customizing && !IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) {
        // In a drag the item hears nothing of the press, so its command does not run when the
        // button comes up.
        m_nDragIndex = IndexOf(item);
        ::SetCapture(m_hWnd);
        return;
      }
      // From here on moves and the release go to this item wherever the pointer is, until the
      // button comes up or the capture is lost.
      m_pCapture = item;
      ::SetCapture(m_hWnd);
      item->OnTBLButtonDown(keys, point);
      return;
    }
    case WM_LBUTTONDBLCLK:
      if (WTolvoToolBarItem* item = ItemFromPoint(point)) item->OnTBLButtonDown(keys, point);
      return;
    case WM_MOUSEMOVE: {
      if (m_pCapture) {
        m_pCapture->OnTBMouseMove(keys, point);
        return;
      }
      WTolvoToolBarItem* item = ItemFromPoint(point);
      // The item just left is given the point too, now outside its rectangle, so that it can drop
      // its highlight.
      if (m_pHot && m_pHot != item) m_pHot->OnTBMouseMove(keys, point);
      if (item != m_pHot) ShowItemPrompt(item);
      m_pHot = item;
      if (item) {
        item->OnTBMouseMove(keys, point);
        // The bar hears no more moves once the pointer has left it: a timer looks for that.
        ::SetTimer(m_hWnd, kHoverTimer, kHoverInterval, nullptr);
      }
      return;
    }
    case WM_LBUTTONUP: {
      if (m_bDragBar) {
        // Cleared before the release, as losing the capture resets the drag state.
        m_bDragBar = FALSE;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        EndBarDrag(screen);
        return;
      }
      if (m_nDragIndex >= 0) {
        // The state is taken before the capture goes: losing it cancels a drag.
        int index = m_nDragIndex;
        m_nDragIndex = -1;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        EndButtonDrag(index, screen);
        return;
      }
      WTolvoToolBarItem* item = m_pCapture;
      // Taken out before the capture is released: otherwise WM_CAPTURECHANGED would clear the
      // item's m_bPressed before OnTBLButtonUp runs.
      m_pCapture = nullptr;
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      if (item) item->OnTBLButtonUp(keys, point);
      return;
    }
    case WM_RBUTTONDOWN:
      if (WTolvoToolBarItem* item = ItemFromPoint(point)) item->OnTBRButtonDown(keys, point);
      return;
    case WM_RBUTTONUP:
      // An item shows its own menu; the bar's list of toolbars appears only beside the items.
      if (WTolvoToolBarItem* item = ItemFromPoint(point))
        item->OnTBContextMenu(screen);
      else
        ShowContextMenu(screen);
      return;
    default: return;
  }
}

// A button dragged in customisation: onto another place of a toolbar (a move), or off
// the toolbars (taken off).
void WTolvoToolBar::EndButtonDrag(int index, POINT screen) {
  WTolvoToolBarItem* item = GetItem(index);
  if (!item) return;
  WTolvoToolBar* target = BarAtScreenPoint(nullptr, screen);
  UINT command = item->GetCommandId();
  if (target) {
    int position = DropPosition(target, screen);
    // Position is the place to insert before, so for item 2 both 2 and 3 mean its present place,
    // and nothing is sent.
    if (target == this && (position == index || position == index + 1)) return;  // put back where it was
    WCZNButton begin{m_nId, index, &command, item};
    Notify(m_pFrame, CZN_BEGINBUTTONMOVE, &begin);
    DetachItem(index);
    WCZNButton removed{m_nId, index, &command, item};
    Notify(m_pFrame, CZN_BUTTONREMOVED, &removed);
    // Taking the item out moved everything behind it down by one. In A B C D E, dropping B before
    // E gives position 4; with B gone, 3 is the place before E.
    if (target == this && position > index) --position;
    // Created anew for the target, whose button size may differ, but with the item's own instance
    // data.
    TBItemCreateData data{FindTolvoToolBarItemData(command), command, item->GetItemInstanceData(),
                          target->GetButtonSize()};
    // The target owns the item now. If it cannot be created there it has been deleted, so it is
    // used below only when the result is an index.
    int placed = target->InsertItemObject(item, &data, position);
    if (placed >= 0) {
      WCZNButton added{target->m_nId, placed, &command, item};
      Notify(m_pFrame, CZN_BUTTONADDED, &added);
    }
    return;
  }
  // Dropped on no bar: the item outlives the notification, which carries its pointer, and is
  // deleted afterwards.
  DetachItem(index);
  WCZNButton removed{m_nId, index, &command, item};
  Notify(m_pFrame, CZN_BUTTONREMOVED, &removed);
  delete item;
}

// The bar dragged by its gripper: dropped near a side of the frame's client area it docks
// there, elsewhere it floats.
void WTolvoToolBar::EndBarDrag(POINT screen) {
  if (!m_pFrame || !m_pFrame->m_hWnd) return;
  RECT client;
  ::GetClientRect(m_pFrame->m_hWnd, &client);
  POINT at = screen;
  ::ScreenToClient(m_pFrame->m_hWnd, &at);
  // Dropped on a docked row: the bar joins it where its start was let go.
  if (auto* frame = dynamic_cast<WTolvoMDIFrameWnd*>(m_pFrame)) {
    if (const WTolvoMDIFrameWnd::DockRow* row = frame->DockRowFromPoint(at)) {
      bool horizontal = row->side == TBD_TOP || row->side == TBD_BOTTOM;
      // With the bar taken 5 pixels from its start and let go at x 310 over a row starting at 0,
      // the offset is 305. On the vertical sides the same is done with y.
      int offset = horizontal ? at.x - m_ptGrab.x - row->rect.left : at.y - m_ptGrab.y - row->rect.top;
      int side = row->side, number = row->row;
      if (DockAt(side, number, offset)) return;
    }
  }
  constexpr int kSnap = 24;
  int side = -1;
  // In a client area of 800 by 600 a drop at y 10 means top, y 576 bottom, and x 10 at mid-height
  // left. Top and bottom are tested first and so win in the corners; outside the client area no
  // side is chosen.
  if (::PtInRect(&client, at)) {
    if (at.y < client.top + kSnap)
      side = TBD_TOP;
    else if (at.y >= client.bottom - kSnap)
      side = TBD_BOTTOM;
    else if (at.x < client.left + kSnap)
      side = TBD_LEFT;
    else if (at.x >= client.right - kSnap)
      side = TBD_RIGHT;
  }
  // When the frame does not take bars at that side Dock fails, and the bar floats where it was
  // dropped.
  if (side > 0 && Dock(side)) return;
  Float(screen.x, screen.y, FALSE);
}

void WTolvoToolBar::ShowContextMenu(POINT screen) {
  if (!m_hWnd) return;
  HMENU menu = ::CreatePopupMenu();
  std::vector<WTolvoToolBar*> bars = BarsOf(m_pFrame);
  for (size_t i = 0; i < bars.size() && i < 0xFF; ++i) {
    ::AppendMenuA(menu, MF_STRING | (bars[i]->IsBarVisible() ? MF_CHECKED : 0), kMenuToolBarFirst + i,
                  bars[i]->GetName());
  }
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(menu, MF_STRING, kMenuToolBarList, "&Toolbars...");
  // Sent before the menu opens, with its handle, so that the receiver can add entries of its own;
  // their choice comes back as CZN_CONTEXTCOMMAND.
  WCZNContextMenu building{m_nId, menu};
  Notify(m_pFrame, CZN_CONTEXTMENU, &building);
  UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0, m_hWnd, nullptr));
  ::DestroyMenu(menu);
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means the
  // menu was dismissed.
  if (!chosen) return;
  if (chosen >= kMenuToolBarFirst && chosen < kMenuToolBarFirst + bars.size()) {
    WTolvoToolBar* bar = bars[chosen - kMenuToolBarFirst];
    bar->ShowBar(!bar->IsBarVisible());
  } else if (chosen == kMenuToolBarList) {
    Notify(m_pFrame, CZN_TOOLBARLIST, nullptr);
  } else {
    WCZNContextCommand command{m_nId, chosen};
    Notify(m_pFrame, CZN_CONTEXTCOMMAND, &command);
  }
}

// ---------------------------------------------------------------------------------------
void WTolvoToolBar::ArchiveBar(CArchive& ar, int version) {
  // Writing and reading must keep the same field order. Version 2 added the row offset and version
  // 3 the kept lists; both halves test the version at the same places.
  if (ar.IsStoring()) {
    if (m_hFloat) {
      RECT where;
      ::GetWindowRect(m_hFloat, &where);
      // The user may have moved the floating window since Float stored its place, so the present
      // one is read first.
      m_ptFloat = POINT{where.left, where.top};
    }
    ar << m_strName << static_cast<DWORD>(m_nId) << m_dwFlags << static_cast<DWORD>(m_bVisible)
       << static_cast<LONG>(m_nSide) << static_cast<LONG>(m_nRow) << static_cast<LONG>(m_ptFloat.x)
       << static_cast<LONG>(m_ptFloat.y) << static_cast<DWORD>(m_bFloatVertical) << static_cast<DWORD>(m_nMode);
    if (version >= 2) ar << static_cast<LONG>(m_nRowOffset);
    ar << static_cast<DWORD>(GetItemCount());
    for (int i = 0; i < GetItemCount(); ++i) {
      WTolvoToolBarItem* item = m_items[i];
      // Each item's data in a block of its own, so that an item that reads back less or
      // more than it wrote cannot take its neighbours with it.
      CMemFile block;
      {
        CArchive sub(&block, CArchive::store);
        item->Archive(sub, kItemDataVersion);
        sub.Close();
      }
      ar << static_cast<DWORD>(item->GetCommandId()) << static_cast<DWORD>(block.GetLength());
      if (block.GetLength()) ar.Write(block.Data().data(), static_cast<UINT>(block.GetLength()));
    }
    if (version >= 3) {
      // The lists of modes not shown now; the shown list is saved above as the bar's items.
      ar << static_cast<DWORD>(m_keptLists.size());
      for (const auto& [list, items] : m_keptLists) {
        ar << static_cast<LONG>(list) << static_cast<DWORD>(items.size());
        for (const KeptItem& k : items) {
          ar << static_cast<DWORD>(k.command) << static_cast<DWORD>(k.data.size());
          if (!k.data.empty()) ar.Write(k.data.data(), static_cast<UINT>(k.data.size()));
        }
      }
    }
    return;
  }
  DWORD id = 0, flags = 0, visible = 0, vertical = 0, mode = 0, count = 0;
  LONG side = 0, row = 0, x = 0, y = 0;
  LONG offset = 0;
  ar >> m_strName >> id >> flags >> visible >> side >> row >> x >> y >> vertical >> mode;
  if (version >= 2) ar >> offset;
  // The side is checked before the numbers read here are assigned to the bar. The exception ends
  // the whole load, and the caller deals with it.
  if (side != TBD_FLOAT && side != TBD_TOP && side != TBD_BOTTOM && side != TBD_LEFT && side != TBD_RIGHT)
    AfxThrowArchiveException(CArchiveException::badIndex);
  m_nId = id;
  m_dwFlags = flags;
  m_bVisible = visible ? TRUE : FALSE;
  m_nSide = side;
  m_nRow = row;
  m_ptFloat = POINT{x, y};
  m_bFloatVertical = vertical ? TRUE : FALSE;
  m_nMode = mode;
  // Files of version 1 have no offset, so their bars start at 0.
  m_nRowOffset = std::max<LONG>(offset, 0);
  // One item's record: its command id and its own data.
  auto readRecord = [&ar](DWORD& command, std::vector<BYTE>& bytes) {
    DWORD length = 0;
    ar >> command >> length;
    bytes.clear();
    if (length) {
      if (length > 0x100000) AfxThrowArchiveException(CArchiveException::badIndex);  // no item is that big
      bytes.resize(length);
      // A short read means that the file ends inside the record.
      if (ar.Read(bytes.data(), length) != length) AfxThrowArchiveException(CArchiveException::endOfFile);
    }
  };
  ar >> count;
  for (DWORD i = 0; i < count; ++i) {
    DWORD command = 0;
    std::vector<BYTE> bytes;
    readRecord(command, bytes);
    // A command the table no longer has, or data that does not read back, is left out.
    if (WTolvoToolBarItem* item = ItemFromData(command, bytes.data(), static_cast<DWORD>(bytes.size())))
      m_items.Add(item);  // put on the bar when its window is made (CreateBar)
  }
  m_keptLists.clear();
  // Older files end here, and their bars begin without kept lists.
  if (version < 3) return;
  DWORD lists = 0;
  ar >> lists;
  if (lists > 64) AfxThrowArchiveException(CArchiveException::badIndex);
  for (DWORD l = 0; l < lists; ++l) {
    LONG list = 0;
    DWORD items = 0;
    ar >> list >> items;
    if (list < 0 || items > 1024) AfxThrowArchiveException(CArchiveException::badIndex);
    std::vector<KeptItem>& kept = *KeptList(static_cast<int>(list), true);
    // Should a list number come twice, the later one replaces the earlier.
    kept.clear();
    for (DWORD i = 0; i < items; ++i) {
      DWORD command = 0;
      std::vector<BYTE> bytes;
      readRecord(command, bytes);
      // Kept as raw bytes; ApplyMode turns them into items when their mode is next shown.
      kept.push_back(KeptItem{command, std::move(bytes)});
    }
  }
}

// ---------------------------------------------------------------------------------------
// Operations by name and id.
WTolvoToolBar* WTolvoToolBar::FindToolBar(LPCSTR name, CWnd* owner) {
  // Goes in creation order, so the first of several bars with the same name is taken.
  for (WTolvoToolBar* bar : BarsOf(owner))
    if (SameName(bar->GetName(), name)) return bar;
  return nullptr;
}
WTolvoToolBar* WTolvoToolBar::FindToolBarById(UINT id, CWnd* owner) {
  for (WTolvoToolBar* bar : BarsOf(owner))
    if (bar->GetId() == id) return bar;
  return nullptr;
}
BOOL WTolvoToolBar::IsToolBarVisible(LPCSTR name, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  return bar && bar->IsBarVisible();
}
BOOL WTolvoToolBar::ShowToolBar(LPCSTR name, BOOL show, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  return bar ? bar->ShowBar(show) : FALSE;
}
BOOL WTolvoToolBar::ToggleToolBar(LPCSTR name, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  return bar ? bar->ShowBar(!bar->IsBarVisible()) : FALSE;
}
BOOL WTolvoToolBar::CreateToolBar(LPCSTR name, CWnd* owner) {
  CFrameWnd* frame = FrameOf(owner);
  // Names serve as keys for the calls below, so an empty one, or one the frame already has in any
  // letter case, is refused.
  if (!name || !*name || !frame || FindToolBar(name, frame)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The id: above every id in use (and above the registered defaults').
  UINT id = 100;
  // With bars 100 and 105 and a default of 120 the new id is 121. Bars of all frames count; status
  // bars are left out.
  for (WTolvoToolBar* bar : Set().bars)
    if (!bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) id = std::max(id, bar->GetId() + 1);
  for (const DefaultBar& def : Set().defaults) id = std::max(id, def.id + 1);
  auto* bar = new (std::nothrow) WTolvoToolBar;
  if (!bar) return FALSE;
  // Set before CreateBar, whose layout of the frame already uses the row.
  bar->SetRow(NextRow(bar, frame, TBD_TOP));  // a row of its own, after the others
  if (!bar->CreateBar(frame, name, id, TBF_VISIBLE, TBD_TOP)) {
    delete bar;
    return FALSE;
  }
  WCZNToolBar record{id};
  Notify(frame, CZN_TOOLBARCREATED, &record);
  return TRUE;
}
BOOL WTolvoToolBar::DeleteToolBar(LPCSTR name, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  if (!bar) return FALSE;
  CFrameWnd* frame = bar->GetFrame();
  // The frame and the id are copied out first, because the notification goes out after the bar is
  // deleted.
  WCZNToolBar record{bar->GetId()};
  delete bar;
  if (frame && frame->m_hWnd) {
    frame->RecalcLayout();
    Notify(frame, CZN_TOOLBARDELETED, &record);
  }
  return TRUE;
}
BOOL WTolvoToolBar::RemoveAllToolBarItems(LPCSTR name, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  if (!bar) return FALSE;
  bar->RemoveAllItems();
  return TRUE;
}
BOOL WTolvoToolBar::FloatToolBar(LPCSTR name, int x, int y, BOOL vertical, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  return bar ? bar->Float(x, y, vertical) : FALSE;
}
BOOL WTolvoToolBar::DockToolBar(LPCSTR name, int side, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  return bar ? bar->Dock(side) : FALSE;
}
int WTolvoToolBar::GetToolBarDockSide(LPCSTR name, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  // A floating bar answers TBD_FLOAT; -1 means there is no such bar.
  return bar ? bar->GetDockSide() : -1;
}
BOOL WTolvoToolBar::GetToolBarRect(LPCSTR name, RECT* rect, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  if (!bar || !rect || !bar->m_hWnd) return FALSE;
  // In screen coordinates; for a floating bar the rectangle includes the caption and borders.
  return ::GetWindowRect(bar->m_hFloat ? bar->m_hFloat : bar->m_hWnd, rect);
}
BOOL WTolvoToolBar::AddToolBarItem(LPCSTR name, UINT itemType, void* instanceData, int position, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  if (!bar) return FALSE;
  int index = bar->InsertItem(itemType, position, instanceData);
  if (index < 0) return FALSE;
  // A copy in a local, since the record carries a pointer to it; that pointer holds only during
  // the notification.
  UINT command = bar->GetItem(index)->GetCommandId();
  WCZNButton added{bar->GetId(), index, &command, bar->GetItem(index)};
  Notify(bar->GetFrame(), CZN_BUTTONADDED, &added);
  return TRUE;
}
BOOL WTolvoToolBar::RemoveToolBarItem(LPCSTR name, int index, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  return bar ? bar->RemoveItem(index) : FALSE;
}
BOOL WTolvoToolBar::RemoveToolBarItemByData(LPCSTR name, void* instanceData, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  // Null is refused, as it would match the first item that carries no instance data.
  if (!bar || !instanceData) return FALSE;
  for (int i = 0; i < bar->GetItemCount(); ++i)
    if (bar->GetItem(i)->GetItemInstanceData() == instanceData) return bar->RemoveItem(i);
  return FALSE;
}
BOOL WTolvoToolBar::GetToolBarName(UINT id, CString& name, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBarById(id, owner);
  if (!bar) return FALSE;
  name = bar->GetName();
  return TRUE;
}
UINT WTolvoToolBar::GetToolBarId(LPCSTR name, CWnd* owner) {
  WTolvoToolBar* bar = FindToolBar(name, owner);
  // 0 stands for no bar with that name.
  return bar ? bar->GetId() : 0;
}
int WTolvoToolBar::GetToolBarCount(CWnd* owner) { return static_cast<int>(BarsOf(owner).size()); }
// The index counts the owner's bars in creation order, so deleting a bar moves the later ones
// down.
BOOL WTolvoToolBar::GetToolBarNameAt(int index, CString& name, CWnd* owner) {
  std::vector<WTolvoToolBar*> bars = BarsOf(owner);
  if (index < 0 || index >= static_cast<int>(bars.size())) return FALSE;
  name = bars[static_cast<size_t>(index)]->GetName();
  return TRUE;
}
BOOL WTolvoToolBar::IsToolBarVisibleAt(int index, CWnd* owner) {
  std::vector<WTolvoToolBar*> bars = BarsOf(owner);
  if (index < 0 || index >= static_cast<int>(bars.size())) return FALSE;
  return bars[static_cast<size_t>(index)]->IsBarVisible();
}
void WTolvoToolBar::ForceUpdate(UINT flags, CWnd* frame) {
  CFrameWnd* target = FrameOf(frame);
  std::vector<WTolvoToolBar*> bars = Set().bars;  // a bar may change the list while it updates
  for (WTolvoToolBar* bar : bars) {
    if (target && bar->GetFrame() != target) continue;
    if (std::find(Set().bars.begin(), Set().bars.end(), bar) == Set().bars.end() || !bar->m_hWnd) continue;
    // TBU_TEXTS limits the pass to the items' own refresh and leaves the command handlers alone.
    bar->UpdateItems((flags & TBU_TEXTS) ? FALSE : TRUE);
    ::InvalidateRect(bar->m_hWnd, nullptr, TRUE);
  }
}
void WTolvoToolBar::CancelToolTips() {
  for (WTolvoToolBar* bar : Set().bars)
    if (bar->m_hToolTip && ::IsWindow(bar->m_hToolTip)) ::SendMessageA(bar->m_hToolTip, TTM_POP, 0, 0);
}

// ---------------------------------------------------------------------------------------
// The process's item table and default toolbars.
BOOL InitTolvoToolBars(const ItemData* items, int count, UINT largeBitmapId, UINT smallBitmapId, int, int,
                       LPCSTR storageName, void*, int, void*, int, int) {
  if (count < 0 || (count > 0 && !items)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToolBarSet& s = Set();
  // Only the pointer is kept, so the caller's table must live as long as the toolbars are used.
  s.items = items;
  s.itemCount = count;
  // The image grids are thrown away only when a bitmap id changes; setting the same ids again
  // keeps them.
  if (s.largeId != largeBitmapId || s.smallId != smallBitmapId) {
    for (int i = 0; i < 2; ++i) {
      if (s.grids[i]) ::DeleteObject(s.grids[i]);
      s.grids[i] = nullptr;
      s.gridsTried[i] = false;
    }
  }
  s.largeId = largeBitmapId;
  s.smallId = smallBitmapId;
  s.storage = storageName ? storageName : "";
  return TRUE;
}

// Returns a pointer into the caller's table, or null. If a command stands there twice, the first
// row counts.
const ItemData* FindTolvoToolBarItemData(UINT commandId) {
  ToolBarSet& s = Set();
  for (int i = 0; i < s.itemCount; ++i)
    if (s.items[i].nCommandId == commandId) return &s.items[i];
  return nullptr;
}

BOOL AddDefaultTolvoToolBar(LPCSTR name, UINT id, const UINT* list, int count, DWORD flags, const POINT* position,
                            int order) {
  if (!name || !*name || count < 0 || (count > 0 && !list)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DefaultBar def;
  def.name = name;
  def.id = id;
  def.list.assign(list, list + count);
  def.flags = flags;
  def.hasPosition = position != nullptr;
  if (position) def.position = *position;
  def.order = order;
  auto& defaults = Set().defaults;
  // A definition with a known id takes the old one's place in the list, so ids stay unique and
  // ApplyMode finds one definition for a bar.
  for (DefaultBar& d : defaults) {
    if (d.id == id) {
      d = def;
      return TRUE;
    }
  }
  defaults.push_back(def);
  return TRUE;
}

// Without a frame this covers all bars, status bars included. The list is not changed by
// DestroyBar, so it can be walked directly.
void DestroyTolvoToolBars(CFrameWnd* frame) {
  for (WTolvoToolBar* bar : Set().bars)
    if (!frame || bar->GetFrame() == frame) bar->DestroyBar();
}

void DeleteTolvoToolBars() {
  // Status bars belong to their frames; the library deletes only its toolbars.
  std::vector<WTolvoToolBar*> bars = Set().bars;
  // Walks a copy, because each destructor takes its bar out of Set().bars.
  for (WTolvoToolBar* bar : bars)
    if (!bar->IsKindOf(RUNTIME_CLASS(WTolvoStatusBar))) delete bar;
}

BOOL IsTolvoToolBarVisible(UINT id, CWnd* frame) {
  WTolvoToolBar* bar = WTolvoToolBar::FindToolBarById(id, frame);
  return bar && bar->IsBarVisible();
}

BOOL ShowTolvoToolBar(UINT id, BOOL show, CWnd* frame) {
  WTolvoToolBar* bar = WTolvoToolBar::FindToolBarById(id, frame);
  // An unknown id is an error here, whereas IsTolvoToolBarVisible simply answers FALSE for it.
  if (!bar) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return bar->ShowBar(show);
}
