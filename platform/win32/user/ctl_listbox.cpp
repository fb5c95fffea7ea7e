// The list box: single, multiple and extended selection, sorted insertion (without case
// in Windows-1252), owner-drawn fixed and variable items, item data, tab stops, keyboard
// navigation with type-ahead, multicolumn lists (items run down a column, columns left to
// right, scrolling a column at a time), and the LBN_* notifications. ComboLBox, the drop-down list
// of combo boxes, is the same control reporting to its combo box.
#include <algorithm>
#include <cstring>
#include "ctl_common.h"
#include "dialog_internal.h"
#include "ctl_edit.h"
#include "ctl_listbox.h"
#include "ctl_paint.h"
#include "win32/sysinfo.h"

namespace vrctl {
namespace {

// A gap longer than this starts a new type-ahead prefix in CharTyped. The test there is
// greater-than, so a character typed exactly 1000 ms after the last still joins it.
constexpr DWORD kTypeAheadMs = 1000;

// Fills CtlType in the owner-draw structures, so the owner of a combo box sees its list's items as
// combo box items.
UINT OwnerDrawType(const ListState& list) { return list.combo != nullptr ? ODT_COMBOBOX : ODT_LISTBOX; }

// The window that gets the list's notifications and owner-draw messages.
HWND Receiver(HWND window, const ListState& list) { return list.combo != nullptr ? list.combo : GetParent(window); }

// The id that matches Receiver: owner-draw messages for a combo box's list carry the combo box's
// id. NotifyList differs and sends the list's own id to the combo box.
int NotifyId(HWND window, const ListState& list) { return IdOf(list.combo != nullptr ? list.combo : window); }

// A combo box hears each code passed here, whatever the style, because it depends on them to
// follow its list. A list of its own tells its parent only when LBS_NOTIFY is set.
void NotifyList(HWND window, const ListState& list, int code) {
  if (list.combo != nullptr) {
    // The combo box hears of its list by the list's id.
    SendMessageA(list.combo, WM_COMMAND, MAKEWPARAM(IdOf(window), code), reinterpret_cast<LPARAM>(window));
    return;
  }
  if (list.style & LBS_NOTIFY) Notify(window, code);
}

// Floor division: items before the top of a multicolumn list lie in negative columns.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Division rounded up, so a partly filled last column counts: 10 items in rows of 4 give (10 + 3)
// / 4 = 3. An empty list gives 0. The rows must be at least 1, which RowsPerColumn ensures.
int ColumnCount(const ListState& list, int rows) { return (list.Count() + rows - 1) / rows; }

// How many items fit in the client area, counting whole rows and at least 1, so that paging and
// scrolling have a step even in a tiny window. For a multicolumn list it is the capacity of the
// view, not the number of items present.
int VisibleCount(HWND window, const ListState& list) {
  if (list.MultiColumn()) return RowsPerColumn(window, list) * VisibleColumns(window, list);
  RECT client;
  GetClientRect(window, &client);
  if (!list.Variable()) {
    int h = list.itemHeight > 0 ? list.itemHeight : 1;
    // A row cut off at the bottom does not count: a client height of 100 with rows of 16 gives 6.
    int n = (client.bottom - client.top) / h;
    return n > 0 ? n : 1;
  }
  int y = 0, n = 0;
  // With variable heights the count starts at the top item, so the answer changes as the list
  // scrolls. An item that ends exactly on the client edge still counts.
  for (int i = list.top; i < list.Count(); ++i) {
    y += HeightOf(list, i);
    if (y > client.bottom) break;
    ++n;
  }
  return n > 0 ? n : 1;
}

// Passes the count, the page and the top item to the scroll bar, so it has to run after a change
// to any of them or to the item height or window size. It tests the bars recorded at creation, not
// list.style, which is read from the window again on later messages.
void UpdateScrollBar(HWND window, ListState& list) {
  if (list.MultiColumn()) {
    // A multicolumn list scrolls sideways only, one column a step.
    if (!(list.bars & WS_HSCROLL)) return;
    int rows = RowsPerColumn(window, list);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((list.style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
    info.nMin = 0;
    // The range is in columns, not items. With 10 items, 4 rows and 2 visible columns there are 3
    // columns, so nMax is 2 and the page 2, which lets the thumb reach column 1, the same limit
    // that SetTop works out.
    info.nMax = std::max(0, ColumnCount(list, rows) - 1);
    info.nPage = static_cast<UINT>(VisibleColumns(window, list));
    // SetTop leaves the top at the first item of a column, so this division gives the number of
    // the leftmost column.
    info.nPos = list.top / rows;
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    return;
  }
  if (!(list.bars & WS_VSCROLL)) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((list.style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
  info.nMin = 0;
  info.nMax = list.Count() > 0 ? list.Count() - 1 : 0;
  info.nPage = static_cast<UINT>(VisibleCount(window, list));
  info.nPos = list.top;
  SetScrollInfo(window, SB_VERT, &info, TRUE);
}

// Limits the wanted top to what the list can show and repaints if it moved. The scroll handlers
// rely on this limit: they pass values such as top - 1 or Count() without checking them.
void SetTop(HWND window, ListState& list, int top) {
  if (list.MultiColumn()) {
    // The top item starts a column; the last column may show at the right edge, no further.
    int rows = RowsPerColumn(window, list);
    int maxColumn = std::max(0, ColumnCount(list, rows) - VisibleColumns(window, list));
    // Rounds down to the start of a column: with 4 rows, a wanted top of 6 becomes column 1, item
    // 4. A wanted top of -1 falls in column -1 and is raised to 0.
    top = std::max(0, std::min(FloorDiv(top, rows), maxColumn)) * rows;
  } else {
    // With 20 items and 6 visible the top goes no further than 14, so the last item rests at the
    // bottom. A list shorter than its view stays at 0.
    int maxTop = std::max(0, list.Count() - VisibleCount(window, list));
    top = std::max(0, std::min(top, maxTop));
  }
  // When the top does not move, neither a repaint nor a scroll bar update follows. Callers that
  // changed something else, such as the column width, must do both themselves.
  if (top == list.top) return;
  list.top = top;
  InvalidateRect(window, nullptr, TRUE);
  UpdateScrollBar(window, list);
}

// Scrolls by the least amount: an item above the view becomes the top one, an item below it
// becomes the last one shown, and a visible item moves nothing. A negative index means no item.
void EnsureVisible(HWND window, ListState& list, int index) {
  if (index < 0) return;
  if (list.MultiColumn()) {
    int rows = RowsPerColumn(window, list), columns = VisibleColumns(window, list);
    int column = index / rows, topColumn = list.top / rows;
    if (column < topColumn) {
      SetTop(window, list, column * rows);
    } else if (column >= topColumn + columns) {
      // Puts the item's column at the right edge. With 4 rows and 3 columns showing, item 22 is in
      // column 5, so column 3 becomes the leftmost and the top is item 12.
      SetTop(window, list, (column - columns + 1) * rows);
    }
    return;
  }
  int visible = VisibleCount(window, list);
  if (index < list.top) {
    SetTop(window, list, index);
  } else if (index >= list.top + visible) {
    // With 6 items visible, item 10 gives a top of 5, so items 5 to 10 show.
    SetTop(window, list, index - visible + 1);
  }
}

// Marks the whole client area as needing paint. The drawing comes later with WM_PAINT, so several
// calls while one message is handled cost a single repaint.
void Redraw(HWND window) { InvalidateRect(window, nullptr, TRUE); }

// Asks the owner for an item's height. WM_CREATE uses it once for a fixed-height owner-drawn list,
// and Insert uses it for each new item of a variable one.
int Measure(HWND window, ListState& list, int index, ULONG_PTR data) {
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = OwnerDrawType(list);
  measure.CtlID = static_cast<UINT>(NotifyId(window, list));
  measure.itemID = static_cast<UINT>(index);
  RECT client;
  GetClientRect(window, &client);
  measure.itemWidth = static_cast<UINT>(list.MultiColumn() ? list.columnWidth : client.right);
  // The current height goes in as the default, so it comes back unchanged when there is no
  // receiver or the receiver leaves the field alone.
  measure.itemHeight = static_cast<UINT>(list.itemHeight);
  measure.itemData = data;
  HWND receiver = Receiver(window, list);
  if (receiver != nullptr) SendMessageA(receiver, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
  return static_cast<int>(measure.itemHeight);
}

// The order of two items of a sorted list: text without case, or the owner's answer to
// WM_COMPAREITEM for items without strings.
int Compare(HWND window, const ListState& list, const ListItem& a, int indexA, const ListItem& b, int indexB) {
  // Items with strings are ordered here without a message. The owner is asked only about items
  // that are bare data.
  if (list.HasStrings()) return CompareNoCase(a.text, b.text);
  COMPAREITEMSTRUCT compare{};
  compare.CtlType = OwnerDrawType(list);
  compare.CtlID = static_cast<UINT>(NotifyId(window, list));
  compare.hwndItem = window;
  compare.itemID1 = static_cast<UINT>(indexA);
  compare.itemData1 = a.data;
  // An item being added is not in the list yet, so ListBoxAddString passes -1 for it and the owner
  // has to go by the data value.
  compare.itemID2 = static_cast<UINT>(indexB);
  compare.itemData2 = b.data;
  compare.dwLocaleId = list.locale;
  HWND receiver = Receiver(window, list);
  // With nobody to ask, items compare as equal, and the search in ListBoxAddString then places the
  // new one at the end.
  if (receiver == nullptr) return 0;
  return static_cast<int>(SendMessageA(receiver, WM_COMPAREITEM, compare.CtlID, reinterpret_cast<LPARAM>(&compare)));
}

// The same lParam is a text pointer or a plain data value depending on the list's style, so it
// must not be read as a pointer before HasStrings is tested. A null pointer gives an item with
// empty text.
ListItem ItemFromParam(const ListState& list, LPARAM lParam) {
  ListItem item;
  if (list.HasStrings()) {
    const char* text = reinterpret_cast<const char*>(lParam);
    item.text = text != nullptr ? text : "";
  } else {
    item.data = static_cast<ULONG_PTR>(lParam);
  }
  return item;
}

// The common end of LB_ADDSTRING and LB_INSERTSTRING. An index out of range, -1 included, appends.
// The result is the index where the item landed, after limiting.
LRESULT Insert(HWND window, ListState& list, int index, ListItem item) {
  if (index < 0 || index > list.Count()) index = list.Count();
  // The item is measured before it enters the list, so its height is known before the scroll bar
  // update adds up heights. While the owner answers, the list still holds the old items.
  if (list.Variable()) item.height = Measure(window, list, index, item.data);
  list.items.insert(list.items.begin() + index, std::move(item));
  // Selection, focus and anchor stay with their items: with item 3 selected, inserting at 3 moves
  // the selection to 4, while inserting at 4 leaves it. A value of -1 is below any index here and
  // stays -1.
  if (list.selected >= index) ++list.selected;
  if (list.caret >= index) ++list.caret;
  if (list.anchor >= index) ++list.anchor;
  UpdateScrollBar(window, list);
  Redraw(window);
  return index;
}

// Tells the owner that an item is going, so that it can free what the item's data refers to. It
// reads the item from the list, so it must be called before the item is removed, and with a valid
// index.
void SendDelete(HWND window, ListState& list, int index) {
  if (!list.OwnerDraw()) return;
  DELETEITEMSTRUCT del{};
  del.CtlType = OwnerDrawType(list);
  del.CtlID = static_cast<UINT>(NotifyId(window, list));
  del.itemID = static_cast<UINT>(index);
  del.hwndItem = window;
  del.itemData = list.items[static_cast<size_t>(index)].data;
  HWND receiver = Receiver(window, list);
  if (receiver != nullptr) SendMessageA(receiver, WM_DELETEITEM, del.CtlID, reinterpret_cast<LPARAM>(&del));
}

// Compares without case, either the whole text or just its start: "ab" matches the item "abc" as a
// prefix but not exactly. An empty prefix matches any item that has a string.
bool Matches(const ListState& list, const ListItem& item, const std::string& text, bool exact) {
  if (!list.HasStrings()) return false;
  if (exact) return CompareNoCase(item.text, text) == 0;
  // An item shorter than the prefix cannot match, and leaving here keeps the loop from indexing
  // beyond its text.
  if (item.text.size() < text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (FoldChar(item.text[i]) != FoldChar(text[i])) return false;
  }
  return true;
}

// From the item after `start` (the first for -1), wrapping; items without strings match
// by their data.
LRESULT Find(const ListState& list, int start, LPARAM lParam, bool exact) {
  int count = list.Count();
  if (count == 0) return LB_ERR;
  // An unusable start, such as an index past the end, becomes a search of the whole list from the
  // first item.
  if (start < -1 || start >= count) start = -1;
  // Runs one step for each item, so the start item itself is tried last: a start of 2 among 5
  // items tries 3, 4, 0, 1, 2. If nothing else matches, the search can therefore return the item
  // it started from.
  for (int step = 1; step <= count; ++step) {
    int i = (start + step) % count;
    const ListItem& item = list.items[static_cast<size_t>(i)];
    if (list.HasStrings()) {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text matches nothing, so the search ends in LB_ERR.
      if (text != nullptr && Matches(list, item, text, exact)) return i;
    } else if (item.data == static_cast<ULONG_PTR>(lParam)) {
      return i;
    }
  }
  return LB_ERR;
}

// Moves the focus item alone. The selection and the anchor stay as they were, and nobody is
// notified.
void SetCaret(HWND window, ListState& list, int index) {
  if (list.caret == index) return;
  list.caret = index;
  Redraw(window);
}

// Single selection: the item becomes the selection and the focus item.
void SelectSingle(HWND window, ListState& list, int index) {
  // No notification is sent from here. Mouse and keyboard paths send LBN_SELCHANGE themselves,
  // while LB_SETCURSEL and LB_SELECTSTRING change the selection silently.
  list.selected = index;
  list.caret = index;
  Redraw(window);
}

// Both ends are included, may come in either order and are cut to the list: in a list of 10, the
// range 20 to 8 sets items 8 and 9. On an empty list the last index becomes -1 and the loop does
// not run. Repainting is left to the caller.
void SetRange(ListState& list, int first, int last, bool on) {
  if (first > last) std::swap(first, last);
  first = std::max(first, 0);
  last = std::min(last, list.Count() - 1);
  for (int i = first; i <= last; ++i) list.items[static_cast<size_t>(i)].selected = on;
}

// The snapshot must have been taken from this list with the same number of items, since it is
// indexed by the current count.
bool AnySelectionChange(const std::vector<bool>& before, const ListState& list) {
  for (int i = 0; i < list.Count(); ++i) {
    if (before[static_cast<size_t>(i)] != list.items[static_cast<size_t>(i)].selected) return true;
  }
  return false;
}

// The flags are copied because Choose may clear the whole list and set the same items again.
// Comparing before and after shows the net effect, so such a choice causes no notification.
std::vector<bool> Snapshot(const ListState& list) {
  std::vector<bool> out;
  for (const ListItem& item : list.items) out.push_back(item.selected);
  return out;
}

// A choice by mouse or key: what it selects depends on the selection style and on the
// shift and control keys. Returns whether the selection changed.
bool Choose(HWND window, ListState& list, int index, bool shift, bool control, bool toggle) {
  // Answers from the parent to WM_VKEYTOITEM and WM_CHARTOITEM reach this point without a range
  // check, so an index outside the list has to be turned away here.
  if (index < 0 || index >= list.Count()) return false;
  // A list without selection still moves its focus item, but reports no change, so no
  // LBN_SELCHANGE follows.
  if (list.style & LBS_NOSEL) {
    SetCaret(window, list, index);
    return false;
  }
  if (!list.MultiSel()) {
    // The comparison has to come before SelectSingle, which overwrites the old selection.
    bool changed = list.selected != index;
    SelectSingle(window, list, index);
    return changed;
  }
  std::vector<bool> before = Snapshot(list);
  if (list.style & LBS_EXTENDEDSEL) {
    if (shift) {
      // The anchor stays put during shift choices. With the anchor at 2, choosing 5 selects 2 to
      // 5, and then choosing 0 selects 0 to 2. Without an anchor the range starts at the chosen
      // item.
      if (list.anchor < 0) list.anchor = index;
      // Shift alone replaces the selection with the range. Shift with control adds the range to
      // what is already selected.
      if (!control) SetRange(list, 0, list.Count() - 1, false);
      SetRange(list, list.anchor, index, true);
    } else if (control) {
      // With control held, a click flips one item and leaves the others. An arrow key arrives with
      // toggle false, so the selection stays and just the focus item moves below.
      if (toggle) {
        list.items[static_cast<size_t>(index)].selected = !list.items[static_cast<size_t>(index)].selected;
        list.anchor = index;
      }
    } else {
      // A plain choice drops the other items, leaves this one selected and makes it the start of
      // later shift ranges.
      SetRange(list, 0, list.Count() - 1, false);
      list.items[static_cast<size_t>(index)].selected = true;
      list.anchor = index;
    }
  } else if (toggle) {  // LBS_MULTIPLESEL: a click or the space bar toggles
    list.items[static_cast<size_t>(index)].selected = !list.items[static_cast<size_t>(index)].selected;
    list.anchor = index;
  }
  list.caret = index;
  Redraw(window);
  return AnySelectionChange(before, list);
}

// The item under a client point; `outside` when the point is off the items (the nearest
// item is given then). A single-column list looks only at the height.
int ItemAt(HWND window, const ListState& list, int x, int y, bool* outside) {
  RECT client;
  GetClientRect(window, &client);
  *outside = y < 0 || y >= client.bottom;
  // An empty list is the one case that gives -1. Callers test for it apart from `outside`, because
  // no nearest item exists.
  if (list.Count() == 0) return -1;
  if (list.MultiColumn()) {
    int rows = RowsPerColumn(window, list);
    int h = list.itemHeight > 0 ? list.itemHeight : 1;
    // Points above the first row or below the last whole row are brought to the nearest row. The
    // next line flags those below it, as well as points beside the client area.
    int row = y < 0 ? 0 : std::min(y / h, rows - 1);
    if (y >= rows * h || x < 0 || x >= client.right) *outside = true;
    // With top 8, 4 rows, columns 100 wide and rows 16 high, the point (150, 20) is column 1, row
    // 1, so item 8 + 4 + 1 = 13. At x = -10 the column is -1 and the item is 5, left of the view.
    int index = list.top + FloorDiv(x, std::max(list.columnWidth, 1)) * rows + row;
    if (index < 0) {
      *outside = true;
      return 0;
    }
    if (index >= list.Count()) {
      *outside = true;
      return list.Count() - 1;
    }
    return index;
  }
  // Above the client area the nearest item is the top one, and `outside` is already set.
  if (y < 0) return list.top;
  int at = list.top, top = 0;
  // Heights may differ from item to item, so the walk adds them up from the top item instead of
  // dividing. Running past the last item means the point lies in the blank space below it.
  while (at < list.Count()) {
    int h = HeightOf(list, at);
    if (y < top + h) return at;
    top += h;
    ++at;
  }
  *outside = true;
  return list.Count() - 1;
}

// The high bit of GetKeyState means the key was down as of the message being handled. The mouse
// handler does not use this and takes the key flags from its wParam.
bool Shift() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool Control() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Works out the target index from the key, limits it to the list and hands it to Choose, which
// applies the selection style. The parent may first take over the key or name another item.
void KeyDown(HWND window, ListState& list, WPARAM key) {
  // A combo box's list does not ask, so its keys go straight to the default handling.
  if ((list.style & LBS_WANTKEYBOARDINPUT) && list.combo == nullptr) {
    HWND parent = GetParent(window);
    LRESULT answer = parent != nullptr ? SendMessageA(parent, WM_VKEYTOITEM, MAKEWPARAM(key, list.caret),
                                                      reinterpret_cast<LPARAM>(window))
                                       : -1;
    // An answer of -2 means the parent dealt with the key entirely. Zero or more names the item to
    // choose, and -1, also used when there is no parent, goes on to the default handling below.
    if (answer == -2) return;
    if (answer >= 0) {
      if (Choose(window, list, static_cast<int>(answer), false, false, false)) NotifyList(window, list, LBN_SELCHANGE);
      EnsureVisible(window, list, static_cast<int>(answer));
      return;
    }
  }
  int count = list.Count();
  // The limiting further down uses count - 1 as its upper end, so the list must have at least one
  // item from here on.
  if (count == 0) return;
  int from = list.caret >= 0 ? list.caret : 0;
  int page = VisibleCount(window, list);
  // A page of a multicolumn list is the columns it shows; of a single column, all but one row.
  int pageStep = list.MultiColumn() ? page : (page > 1 ? page - 1 : 1);
  int rows = list.MultiColumn() ? RowsPerColumn(window, list) : 0;
  int to;
  switch (key) {
    // With no focus item yet, the first arrow key lands on item 0 and does not step away from it.
    case VK_UP: to = list.caret < 0 ? 0 : from - 1; break;
    case VK_DOWN: to = list.caret < 0 ? 0 : from + 1; break;
    case VK_LEFT:
      if (!list.MultiColumn()) return;
      // The neighbour in the column to the left is one column's worth of items back. From item 2
      // with 4 rows this gives -2, which is limited to 0 below.
      to = list.caret < 0 ? 0 : from - rows;
      break;
    case VK_RIGHT:
      if (!list.MultiColumn()) return;
      to = list.caret < 0 ? 0 : from + rows;
      break;
    // With 6 rows showing, pageStep is 5, so Page Up from item 10 goes to item 5 and both fit in
    // one view.
    case VK_PRIOR: to = from - pageStep; break;
    case VK_NEXT: to = from + pageStep; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_SPACE:
      // The space bar toggles in multiple-selection lists. In a single-selection list it does
      // nothing here.
      if (list.MultiSel()) {
        bool extended = (list.style & LBS_EXTENDEDSEL) != 0;
        // In an extended list control is passed as held, so the space bar flips the focus item
        // without clearing the others, and with shift it adds the range from the anchor.
        if (Choose(window, list, from, extended && Shift(), extended ? true : Control(), true))
          NotifyList(window, list, LBN_SELCHANGE);
      }
      return;
    default: return;
  }
  // A single-selection list with nothing selected selects its focus item first.
  if (!list.MultiSel() && list.selected < 0 && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT))
    to = list.caret >= 0 ? list.caret : 0;
  // Targets beyond either end stop at the first or last item, so Up on item 0 stays there and the
  // list does not wrap around.
  to = std::max(0, std::min(to, count - 1));
  bool changed;
  if (list.style & LBS_MULTIPLESEL) {
    SetCaret(window, list, to);  // the arrows move the focus only
    changed = false;
  } else {
    // With toggle false an arrow key flips nothing: in an extended list a plain arrow selects the
    // new item alone, shift stretches the range from the anchor, and control moves just the focus.
    changed = Choose(window, list, to, Shift(), Control(), false);
    if (Control() && (list.style & LBS_EXTENDEDSEL) && !Shift()) SetCaret(window, list, to);
  }
  // Scrolling comes before the notification because the handler of LBN_SELCHANGE may change the
  // list, after which the index might no longer fit.
  EnsureVisible(window, list, to);
  if (changed) NotifyList(window, list, LBN_SELCHANGE);
}

// Type-ahead: letters typed close together search by prefix; a letter alone moves to the
// next item that starts with it.
void CharTyped(HWND window, ListState& list, WPARAM code) {
  // Without strings there is no text to match, so the parent is asked to turn the character into
  // an item. A negative answer does nothing.
  if (!list.HasStrings()) {
    if ((list.style & LBS_WANTKEYBOARDINPUT) && list.combo == nullptr) {
      HWND parent = GetParent(window);
      LRESULT answer = parent != nullptr ? SendMessageA(parent, WM_CHARTOITEM, MAKEWPARAM(code, list.caret),
                                                        reinterpret_cast<LPARAM>(window))
                                         : -1;
      if (answer >= 0 && Choose(window, list, static_cast<int>(answer), false, false, false)) {
        EnsureVisible(window, list, static_cast<int>(answer));
        NotifyList(window, list, LBN_SELCHANGE);
      }
    }
    return;
  }
  // Control characters such as Tab, Enter or Backspace neither join the prefix nor renew its time.
  if (code < ' ') return;
  DWORD now = GetTickCount();
  // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // it gives 0x200, or 512 ms.
  if (now - list.typedTime > kTypeAheadMs) list.typed.clear();
  list.typedTime = now;
  list.typed.push_back(static_cast<char>(code));
  int start = list.caret;
  // A repeated single letter steps on; a growing prefix may stay on the current item.
  bool single = list.typed.size() == 1 || std::all_of(list.typed.begin(), list.typed.end(),
                                                      [&](char c) { return FoldChar(c) == FoldChar(list.typed[0]); });
  // Typing "bbb" searches for "b" three times and so steps through the items that start with it,
  // while "ba" searches for the full prefix.
  std::string prefix = single ? std::string(1, list.typed[0]) : list.typed;
  // Find begins with the item after its start. With the focus on item 4, a single letter starts at
  // 5, while a longer prefix passes 3 so that item 4 is tried first. A result below -1 is treated
  // by Find as -1.
  int from = single ? start : start - 1;
  LRESULT found = Find(list, from, reinterpret_cast<LPARAM>(prefix.c_str()), false);
  if (found == LB_ERR) return;
  int index = static_cast<int>(found);
  // In an LBS_MULTIPLESEL list typing moves just the focus item. The comma expression then yields
  // false, so no change is reported.
  bool changed = (list.style & LBS_MULTIPLESEL) ? (SetCaret(window, list, index), false)
                                                : Choose(window, list, index, false, false, false);
  EnsureVisible(window, list, index);
  if (changed) NotifyList(window, list, LBN_SELCHANGE);
}

// Shrinks the window so that no row is cut off at the bottom. It needs the final item height, so
// WM_CREATE calls it after measuring. Variable items have no common height to fit, and a combo
// box's list is left at the size it was given.
void IntegralHeight(HWND window, ListState& list) {
  if ((list.style & LBS_NOINTEGRALHEIGHT) || list.Variable() || list.combo != nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  int h = list.itemHeight;
  if (h <= 0) return;
  int extra = client.bottom % h;
  // A window lower than one row is left alone: with a client height of 10 and rows of 16 the
  // remainder is 10, and removing it would leave nothing.
  if (extra == 0 || client.bottom < h) return;
  RECT rect;
  GetWindowRect(window, &rect);
  // The remainder comes from the client area but is taken off the outer height, which leaves the
  // frame as it is. A client height of 100 with rows of 16 loses 4 and shows exactly 6 rows.
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top - extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// ListBoxProc owns the state: it is made in WM_NCCREATE and deleted in WM_NCDESTROY, so a pointer
// from here must not be kept beyond the window's life.
ListState* ListOf(HWND window) { return StateOf<ListState>(window); }

// An index outside the list gets the common height even when items vary, which lets ItemRect give
// a row for item 0 of an empty list.
int HeightOf(const ListState& list, int index) {
  if (list.Variable() && index >= 0 && index < list.Count()) return list.items[static_cast<size_t>(index)].height;
  return list.itemHeight;
}

// The result is at least 1, also when the item height is 0 or the window is lower than a row, so
// callers can divide by it.
int RowsPerColumn(HWND window, const ListState& list) {
  RECT client;
  GetClientRect(window, &client);
  int h = list.itemHeight > 0 ? list.itemHeight : 1;
  return std::max(1, static_cast<int>(client.bottom) / h);
}

// Counts whole columns: a client width of 250 with columns of 100 gives 2. At least one is
// reported, however narrow the window.
int VisibleColumns(HWND window, const ListState& list) {
  RECT client;
  GetClientRect(window, &client);
  return std::max(1, static_cast<int>(client.right) / std::max(list.columnWidth, 1));
}

bool ItemRect(HWND window, const ListState& list, int index, RECT& rect) {
  // Item 0 is accepted in an empty list, so there is a place to show where the first item would
  // be. The rectangle of an item scrolled out of view is still given and lies outside the client
  // area.
  if (index < 0 || (index >= list.Count() && !(index == 0 && list.Count() == 0))) return false;
  RECT client;
  GetClientRect(window, &client);
  if (list.MultiColumn()) {
    int rows = RowsPerColumn(window, list);
    // With 4 rows and a top of 8, item 5 is 3 before the top: the column is -1 and the row -3 + 4
    // = 1. Plain division would give column 0 and a negative row.
    int column = FloorDiv(index - list.top, rows), row = index - list.top - column * rows;
    rect = RECT{column * list.columnWidth, row * list.itemHeight, (column + 1) * list.columnWidth,
                (row + 1) * list.itemHeight};
    return true;
  }
  int y = 0;
  if (index >= list.top) {
    for (int i = list.top; i < index; ++i) y += HeightOf(list, i);
  } else {
    // Items above the top get negative positions: with a top of 5 and heights of 16, item 3 starts
    // at -32.
    for (int i = index; i < list.top; ++i) y -= HeightOf(list, i);
  }
  rect = RECT{0, y, client.right, y + HeightOf(list, index)};
  return true;
}

// The longer messages of the control, one routine each.
static LRESULT ListBoxAddString(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  ListItem item = ItemFromParam(list, lParam);
  int index = list.Count();
  if (list.style & LBS_SORT) {
    // After the items that sort before it or equal to it.
    int low = 0, high = list.Count();
    // The binary search relies on the items already being in Compare's order. LB_INSERTSTRING
    // places items without looking at that order, so mixing the two makes the position found here
    // arbitrary.
    while (low < high) {
      int mid = (low + high) / 2;
      // Equal items keep the order in which they were added. Adding "c" to a, c, c, e tries index
      // 2, then 3, and ends at 3, behind both existing ones.
      if (Compare(window, list, list.items[static_cast<size_t>(mid)], mid, item, -1) <= 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    index = low;
  }
  return Insert(window, list, index, std::move(item));
}

static LRESULT ListBoxDeleteString(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  int index = static_cast<int>(wParam);
  if (index < 0 || index >= list.Count()) return LB_ERR;
  // The owner must hear of the deletion while the item and its data are still in the list.
  SendDelete(window, list, index);
  // The owner's handler for WM_DELETEITEM may destroy this window, and the state behind `list`
  // would go with it. Nothing in the state may be touched before this test.
  if (!IsWindow(window) || ListOf(window) != &list) return LB_ERR;
  list.items.erase(list.items.begin() + index);
  // Keeps an index on its item after the removal. When item 3 goes, 5 becomes 4, 1 stays 1, and 3
  // itself becomes -1 because its item no longer exists.
  auto shift = [&](int& value) {
    if (value == index) {
      value = -1;
    } else if (value > index) {
      --value;
    }
  };
  shift(list.selected);
  // Unlike the selection, the focus is not lost with its item: it stays at the same index, now the
  // following item. If the last item was removed it steps back one, which gives -1 once the list
  // is empty.
  if (list.caret > index || (list.caret == index && list.caret >= list.Count())) --list.caret;
  shift(list.anchor);
  // Keeps the top on an existing item when the removal shortened the list past it.
  if (list.top > 0 && list.top >= list.Count()) list.top = std::max(0, list.Count() - 1);
  UpdateScrollBar(window, list);
  Redraw(window);
  return list.Count();
}

static LRESULT ListBoxGetText(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  int index = static_cast<int>(wParam);
  if (index < 0 || index >= list.Count()) return LB_ERR;
  const ListItem& item = list.items[static_cast<size_t>(index)];
  if (lParam == 0) return LB_ERR;
  // For items without strings the caller's buffer receives the data value itself, and the result
  // is its size in bytes.
  if (!list.HasStrings()) {
    std::memcpy(reinterpret_cast<void*>(lParam), &item.data, sizeof item.data);
    return sizeof item.data;
  }
  // The copy includes the terminator, but the returned length does not. The buffer must hold one
  // byte more than LB_GETTEXTLEN reports, as no size comes with this message.
  std::memcpy(reinterpret_cast<char*>(lParam), item.text.c_str(), item.text.size() + 1);
  return static_cast<LRESULT>(item.text.size());
}

static LRESULT ListBoxSelectString(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT found = Find(list, static_cast<int>(wParam), lParam, false);
  if (found == LB_ERR) return LB_ERR;
  // In a multiple-selection list the match becomes just the focus item, and no selection flag
  // changes.
  if (list.MultiSel()) {
    SetCaret(window, list, static_cast<int>(found));
  } else {
    SelectSingle(window, list, static_cast<int>(found));
  }
  EnsureVisible(window, list, static_cast<int>(found));
  return found;
}

static LRESULT ListBoxSetCurSel(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (list.MultiSel()) return LB_ERR;
  int index = static_cast<int>(wParam);
  // An index of -1 is the usual way to clear the selection, and it returns LB_ERR like any other
  // index out of range. The focus item stays where it was.
  if (index < 0 || index >= list.Count()) {
    list.selected = -1;
    Redraw(window);
    return LB_ERR;
  }
  SelectSingle(window, list, index);
  EnsureVisible(window, list, index);
  return index;
}

static LRESULT ListBoxSetSel(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!list.MultiSel()) return LB_ERR;
  int index = static_cast<int>(lParam);
  // In this message lParam holds the index and wParam the new state. An index of -1 applies the
  // state to the whole list and leaves focus and anchor alone.
  if (index == -1) {
    SetRange(list, 0, list.Count() - 1, wParam != 0);
  } else {
    if (index < 0 || index >= list.Count()) return LB_ERR;
    list.items[static_cast<size_t>(index)].selected = wParam != 0;
    list.caret = index;
    // Selecting an item makes it the start of later shift ranges. Deselecting leaves the anchor.
    if (wParam) list.anchor = index;
  }
  Redraw(window);
  return 0;
}

static LRESULT ListBoxGetSelItems(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!list.MultiSel()) return LB_ERR;
  int* out = reinterpret_cast<int*>(lParam);
  int max = static_cast<int>(wParam), n = 0;
  // Stops when the caller's array is full: with items 1, 4 and 6 selected and room for two, it
  // stores 1 and 4 and returns 2. A null array gives 0.
  for (int i = 0; i < list.Count() && n < max && out != nullptr; ++i) {
    if (list.items[static_cast<size_t>(i)].selected) out[n++] = i;
  }
  return n;
}

static LRESULT ListBoxSelItemRange(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!list.MultiSel()) return LB_ERR;
  // Both ends share one lParam as 16-bit values, so this message cannot name items above 65535.
  // SetRange cuts a last index beyond the end.
  int first = LOWORD(lParam), last = HIWORD(lParam);
  if (list.Count() == 0) return 0;
  SetRange(list, first, last, wParam != 0);
  Redraw(window);
  return 0;
}

static LRESULT ListBoxSelItemRangeEx(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!list.MultiSel()) return LB_ERR;
  int first = static_cast<int>(wParam), last = static_cast<int>(lParam);
  if (list.Count() == 0) return 0;
  // The order of the ends decides what happens: 2 and 5 select items 2 to 5, while 5 and 2
  // deselect the same items.
  if (first <= last) {
    SetRange(list, first, last, true);
  } else {
    SetRange(list, last, first, false);
  }
  Redraw(window);
  return 0;
}

static LRESULT ListBoxSetItemHeight(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  int height = LOWORD(lParam);
  if (height > 255) return LB_ERR;
  int index = static_cast<int>(wParam);
  // With variable heights the index must name an existing item. Otherwise the height applies to
  // the whole list and the index is ignored.
  if (list.Variable()) {
    if (index < 0 || index >= list.Count()) return LB_ERR;
    list.items[static_cast<size_t>(index)].height = height;
  } else {
    list.itemHeight = height;
  }
  UpdateScrollBar(window, list);
  Redraw(window);
  return 0;
}

static LRESULT ListBoxItemFromPoint(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  bool outside = false;
  // The coordinates are signed 16-bit values. Without the cast a point just left of the window
  // would read as one far to the right.
  int x = static_cast<short>(LOWORD(lParam));
  int index = ItemAt(window, list, x, static_cast<short>(HIWORD(lParam)), &outside);
  RECT client;
  GetClientRect(window, &client);
  // ItemAt ignores the horizontal position in a single-column list, so points beside it are caught
  // here.
  if (x < 0 || x >= client.right) outside = true;
  if (index < 0) return MAKELRESULT(0, 1);
  return MAKELRESULT(index, outside ? 1 : 0);
}

static LRESULT ListBoxSetTabStops(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!(list.style & LBS_USETABSTOPS)) return FALSE;
  // The old stops go first, so a count of 0 or a null array leaves the list with no stops of its
  // own.
  list.tabStops.clear();
  const int* stops = reinterpret_cast<const int*>(lParam);
  if (wParam == 1 && stops != nullptr) {
    list.tabStops.push_back(stops[0]);
  } else {
    for (WPARAM i = 0; i < wParam && stops != nullptr; ++i) list.tabStops.push_back(stops[i]);
  }
  Redraw(window);
  return TRUE;
}

static LRESULT ListBoxScroll(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  int page = VisibleCount(window, list);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: SetTop(window, list, list.top - 1); break;
    case SB_LINEDOWN: SetTop(window, list, list.top + 1); break;
    case SB_PAGEUP: SetTop(window, list, list.top - page); break;
    case SB_PAGEDOWN: SetTop(window, list, list.top + page); break;
    case SB_TOP: SetTop(window, list, 0); break;
    // Count() lies past the last possible top, and SetTop brings it back to the last full view.
    case SB_BOTTOM: SetTop(window, list, list.Count()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetTop(window, list, static_cast<short>(HIWORD(wParam))); break;
    default: break;
  }
  return 0;
}

// WM_HSCROLL: a multicolumn list moves by columns; a single column has nothing to scroll.
static LRESULT ListBoxScrollColumns(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!list.MultiColumn()) return 0;
  // A page is a whole number of columns expressed in items, so moving by it keeps the top at the
  // start of a column.
  int rows = RowsPerColumn(window, list), page = VisibleColumns(window, list) * rows;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: SetTop(window, list, list.top - rows); break;
    case SB_LINERIGHT: SetTop(window, list, list.top + rows); break;
    case SB_PAGELEFT: SetTop(window, list, list.top - page); break;
    case SB_PAGERIGHT: SetTop(window, list, list.top + page); break;
    case SB_LEFT: SetTop(window, list, 0); break;
    case SB_RIGHT: SetTop(window, list, list.Count()); break;
    case SB_THUMBPOSITION:
    // The thumb position is a column number, as set in UpdateScrollBar, and must be turned back
    // into an item index.
    case SB_THUMBTRACK: SetTop(window, list, static_cast<short>(HIWORD(wParam)) * rows); break;
    default: break;
  }
  return 0;
}

static LRESULT ListBoxButtonDown(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (list.combo == nullptr && GetFocus() != window) SetFocus(window);
  // SetFocus runs the focus handlers of both windows before it returns, and one of them may
  // destroy this list.
  if (!IsWindow(window)) return 0;
  bool outside = false;
  int index = ItemAt(window, list, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), &outside);
  // A click on blank space chooses nothing, but tracking still starts below, so a drag from there
  // onto an item can select in a single-selection list.
  if (index >= 0 && !outside) {
    bool extended = (list.style & LBS_EXTENDEDSEL) != 0;
    // Shift and control count only in an extended list. Toggle is true, so a click flips the item
    // in an LBS_MULTIPLESEL list.
    if (Choose(window, list, index, extended && (wParam & MK_SHIFT), extended && (wParam & MK_CONTROL), true))
      NotifyList(window, list, LBN_SELCHANGE);
  }
  list.tracking = true;
  // The capture brings the button-up message here even if the mouse has left the list, and that
  // message ends the tracking.
  SetCapture(window);
  return 0;
}

static LRESULT ListBoxMouseMove(HWND window, ListState& list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!list.tracking || list.MultiSel()) return 0;
  bool outside = false;
  int index = ItemAt(window, list, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), &outside);
  // Mouse moves arrive many times over the same item. Leaving out the item already selected avoids
  // repeating the choice.
  if (index >= 0 && !outside && index != list.selected) {
    if (Choose(window, list, index, false, false, false)) NotifyList(window, list, LBN_SELCHANGE);
  }
  return 0;
}

// Works in two stages: the first switch creates and destroys the state, and the second runs with a
// state known to exist. Messages that arrive before creation or after destruction go to the
// default procedure.
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState* state = ListOf(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* list = new ListState;
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      list->style = static_cast<DWORD>(create->style);
      // Remembers which scroll bars were asked for at creation, as list.style is replaced from the
      // window on later messages.
      list->bars = list->style & (WS_VSCROLL | WS_HSCROLL);
      list->itemHeight = LineHeight(nullptr);
      // A combo box makes its list with itself as the creation parameter.
      if (create->lpCreateParams != nullptr && (list->style & LBS_COMBOBOX) &&
          IsWindow(reinterpret_cast<HWND>(create->lpCreateParams))) {
        list->combo = reinterpret_cast<HWND>(create->lpCreateParams);
      }
      SetState(window, list);
      return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_NCDESTROY:
      if (state != nullptr) {
        // The owner still has to be told of the remaining items, so this must happen before the
        // state is deleted. Going from the last to the first matches LB_RESETCONTENT.
        for (int i = state->Count() - 1; i >= 0; --i) SendDelete(window, *state, i);
      }
      delete state;
      // Clearing the pointer makes any later message see no state and take the default path.
      SetState<ListState>(window, nullptr);
      return DefWindowProcA(window, message, wParam, lParam);
    default: break;
  }
  if (state == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  ListState& list = *state;
  // Read again for each message, so a style changed while the window exists takes effect with the
  // next one.
  list.style = StyleOf(window);
  switch (message) {
    case WM_CREATE:
      // The owner sets one height for all items here, with index 0 and data 0 as no item exists
      // yet. It has to come before IntegralHeight, which fits the window to that height.
      if (list.style & LBS_OWNERDRAWFIXED) list.itemHeight = Measure(window, list, 0, 0);
      IntegralHeight(window, list);
      UpdateScrollBar(window, list);
      return 0;
    // Inside a dialog the arrow keys would otherwise move the focus between controls and letters
    // would be taken as mnemonics.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      list.font = reinterpret_cast<HFONT>(wParam);
      // In an owner-drawn list the height belongs to the owner, so a new font does not change it.
      if (!list.OwnerDraw()) list.itemHeight = LineHeight(list.font);
      if (LOWORD(lParam)) Redraw(window);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(list.font);
    case WM_SIZE:
      // A new height changes the rows per column, so the old top may fall in the middle of a
      // column. SetTop with the same value realigns it. The scroll bar needs its own update, since
      // SetTop returns early if the top did not move.
      if (list.MultiColumn()) SetTop(window, list, list.top);
      UpdateScrollBar(window, list);
      return 0;
    case LB_ADDSTRING: return ListBoxAddString(window, list, message, wParam, lParam);
    case LB_INSERTSTRING: {
      int index = static_cast<int>(wParam);
      // Here -1 means append, and other indexes outside the list are refused, although Insert
      // alone would have appended them. LBS_SORT plays no part.
      if (index > list.Count() || index < -1) return LB_ERR;
      return Insert(window, list, index, ItemFromParam(list, lParam));
    }
    case LB_DELETESTRING: return ListBoxDeleteString(window, list, message, wParam, lParam);
    case LB_RESETCONTENT:
      // The owner is told of all items while they are still in the list, and only then is the list
      // cleared.
      for (int i = list.Count() - 1; i >= 0; --i) SendDelete(window, list, i);
      list.items.clear();
      list.selected = list.caret = list.anchor = -1;
      list.top = 0;
      UpdateScrollBar(window, list);
      Redraw(window);
      return 0;
    case LB_GETCOUNT: return list.Count();
    case LB_GETTEXT: return ListBoxGetText(window, list, message, wParam, lParam);
    case LB_GETTEXTLEN: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= list.Count()) return LB_ERR;
      return list.HasStrings() ? static_cast<LRESULT>(list.items[static_cast<size_t>(index)].text.size())
                               : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_FINDSTRING: return Find(list, static_cast<int>(wParam), lParam, false);
    case LB_FINDSTRINGEXACT: return Find(list, static_cast<int>(wParam), lParam, true);
    case LB_SELECTSTRING: return ListBoxSelectString(window, list, message, wParam, lParam);
    case LB_GETCURSEL:
      // Multiple-selection lists keep their selection in the items' flags, so the answer here is
      // the focus item.
      if (list.MultiSel()) return list.caret >= 0 ? list.caret : LB_ERR;
      return list.selected >= 0 ? list.selected : LB_ERR;
    case LB_SETCURSEL: return ListBoxSetCurSel(window, list, message, wParam, lParam);
    case LB_GETSEL: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= list.Count()) return LB_ERR;
      if (!list.MultiSel()) return index == list.selected ? 1 : 0;
      return list.items[static_cast<size_t>(index)].selected ? 1 : 0;
    }
    case LB_SETSEL: return ListBoxSetSel(window, list, message, wParam, lParam);
    case LB_GETSELCOUNT: {
      if (!list.MultiSel()) return LB_ERR;
      return std::count_if(list.items.begin(), list.items.end(), [](const ListItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: return ListBoxGetSelItems(window, list, message, wParam, lParam);
    case LB_SELITEMRANGE: return ListBoxSelItemRange(window, list, message, wParam, lParam);
    case LB_SELITEMRANGEEX: return ListBoxSelItemRangeEx(window, list, message, wParam, lParam);
    case LB_GETITEMDATA: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= list.Count()) return LB_ERR;
      return static_cast<LRESULT>(list.items[static_cast<size_t>(index)].data);
    }
    case LB_SETITEMDATA: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= list.Count()) return LB_ERR;
      list.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    }
    case LB_GETTOPINDEX: return list.top;
    case LB_SETTOPINDEX: {
      int index = static_cast<int>(wParam);
      if (index < 0 || (index >= list.Count() && list.Count() > 0)) return LB_ERR;
      SetTop(window, list, index);
      return 0;
    }
    case LB_GETITEMRECT: {
      RECT rect;
      if (lParam == 0 || !ItemRect(window, list, static_cast<int>(wParam), rect)) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = rect;
      return 1;
    }
    case LB_GETITEMHEIGHT: {
      int index = static_cast<int>(wParam);
      if (list.Variable() && (index < 0 || index >= list.Count())) return list.Count() == 0 ? list.itemHeight : LB_ERR;
      return HeightOf(list, index);
    }
    case LB_SETITEMHEIGHT: return ListBoxSetItemHeight(window, list, message, wParam, lParam);
    case LB_ITEMFROMPOINT: return ListBoxItemFromPoint(window, list, message, wParam, lParam);
    case LB_SETTABSTOPS: return ListBoxSetTabStops(window, list, message, wParam, lParam);
    // A list that has items but no focus item yet reports item 0.
    case LB_GETCARETINDEX: return list.caret >= 0 ? list.caret : (list.Count() > 0 ? 0 : LB_ERR);
    case LB_SETCARETINDEX: {
      int index = static_cast<int>(wParam);
      if (index < 0 || index >= list.Count()) return LB_ERR;
      SetCaret(window, list, index);
      // A nonzero low word in lParam moves the focus item without scrolling to it.
      if (!LOWORD(lParam)) EnsureVisible(window, list, index);
      return 0;
    }
    case LB_GETANCHORINDEX: return list.anchor;
    case LB_SETANCHORINDEX: {
      int index = static_cast<int>(wParam);
      if (index < -1 || index >= list.Count()) return LB_ERR;
      list.anchor = index;
      return 0;
    }
    case LB_GETHORIZONTALEXTENT: return list.horizontalExtent;
    case LB_SETHORIZONTALEXTENT: list.horizontalExtent = static_cast<int>(wParam); return 0;
    case LB_SETLOCALE: {
      LCID old = list.locale;
      list.locale = static_cast<LCID>(wParam);
      return static_cast<LRESULT>(old);
    }
    case LB_GETLOCALE: return static_cast<LRESULT>(list.locale);
    case LB_INITSTORAGE:
      // Reserving room in advance saves moving the items while many are added. The result is the
      // capacity in items, and the byte count in lParam is not used.
      list.items.reserve(list.items.size() + wParam);
      return static_cast<LRESULT>(list.items.capacity());
    case LB_DIR: return ListDirectory(window, static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam));
    case WM_VSCROLL: return ListBoxScroll(window, list, message, wParam, lParam);
    case WM_HSCROLL: return ListBoxScrollColumns(window, list, message, wParam, lParam);
    case LB_SETCOLUMNWIDTH:
      list.columnWidth = std::max(1, static_cast<int>(LOWORD(wParam)));
      SetTop(window, list, list.top);
      UpdateScrollBar(window, list);
      Redraw(window);
      return LB_OKAY;
    case WM_SETFOCUS:
      vrdlg::ControlFocused(window);
      list.focused = true;
      // A list entered by keyboard needs a focus item to show, so it takes the selected item or
      // the first. Nothing gets selected by this.
      if (list.caret < 0 && list.Count() > 0 && list.combo == nullptr)
        list.caret = list.selected >= 0 ? list.selected : 0;
      Redraw(window);
      NotifyList(window, list, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      list.focused = false;
      Redraw(window);
      NotifyList(window, list, LBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: KeyDown(window, list, wParam); return 0;
    case WM_CHAR: CharTyped(window, list, wParam); return 0;
    // A combo box's dropped list is chosen from without being activated: the window that holds
    // the combo box stays active and the combo box keeps the focus.
    case WM_MOUSEACTIVATE:
      // Without this answer a click on the dropped list would activate it and take the focus from
      // the combo box.
      if (list.combo != nullptr) return MA_NOACTIVATE;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_LBUTTONDOWN: return ListBoxButtonDown(window, list, message, wParam, lParam);
    case WM_MOUSEMOVE: return ListBoxMouseMove(window, list, message, wParam, lParam);
    case WM_LBUTTONUP:
      if (list.tracking) {
        // Tracking ends before the capture is released and the combo box is told, so mouse moves
        // handled meanwhile no longer select.
        list.tracking = false;
        if (GetCapture() == window) ReleaseCapture();
        // The combo box closes its list when the button comes up on it.
        if (list.combo != nullptr) SendMessageA(list.combo, WM_COMMAND, MAKEWPARAM(IdOf(window), kListButtonUp), 0);
      }
      return 0;
    case WM_LBUTTONDBLCLK: NotifyList(window, list, LBN_DBLCLK); return 0;
    // A nonzero answer keeps Windows from erasing the background first, which would flicker, and
    // leaves the whole surface to the painting below.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintControlMessage(window, message, wParam, [&](HDC dc) { PaintListBox(window, dc); });
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace vrctl
