// Tree view: a hierarchy of items with text, images, state and a parameter, expanded and
// collapsed, one of them selected. Selection and expansion ask the parent first
// (TVN_SELCHANGING, TVN_ITEMEXPANDING) and tell it afterwards. Labels are edited in place
// in an edit control, items are dragged out (TVN_BEGINDRAG), and the rows scroll.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "comctl_internal.h"

// One item of the tree, whose address is also the handle the parent program holds. Messages reach
// TreeViewProc, which passes them to a routine that changes the items and then calls Changed to
// repaint and refit the scroll bars. Row positions are not stored: Visible lists the displayed
// items afresh, and TopIndex and RowOf derive places from that list for drawing and hit testing
// alike. Notifications run the parent's code in the middle of an operation, where it may delete
// items, so many routines check the handle with Valid again before going on.
struct _TREEITEM {
  // Null for the hidden root alone, which is how the loops that climb the tree know where to stop.
  _TREEITEM* parent = nullptr;
  // In display order. Destroying an item does not free its children; Remove does that one by one.
  std::vector<_TREEITEM*> children;
  std::string text;
  // The text is fetched from the parent through TextOf each time it is needed, and text stays
  // empty.
  bool textCallback = false;
  int image = 0;
  int selectedImage = 0;
  int cChildren = -2;  // -2: from the children; else as set (I_CHILDRENCALLBACK, 0, 1)
  UINT state = 0;
  LPARAM lParam = 0;
  // Reset to -1 whenever the text or the font changes.
  int labelWidth = -1;  // the label's width when last measured (-1: not yet)
};

namespace vrcomctl {
namespace {

using Item = _TREEITEM;

constexpr UINT_PTR kTreeEditTimer = 0x7645;

// Declared ahead because the constructor of Tree passes it to its base.
LabelEditor* TreeEditorOf(HWND window);

struct Tree : LabelEditor {
  Tree() : LabelEditor(kTreeEditTimer, TreeEditorOf) {}
  Item root;  // holds the top-level items
  // The items that exist, the hidden root excluded. Valid looks a handle up here without reading
  // through it, so a stale one can be tested.
  std::set<Item*> live;
  // The same item carries TVIS_SELECTED in its state; Select changes the two together.
  Item* selected = nullptr;
  Item* dropHilite = nullptr;
  // Held as an item and not as a row number, so rows inserted above it do not shift the view.
  Item* topItem = nullptr;  // the first row shown (null: the first one)
  int xOffset = 0;          // pixels scrolled to the left
  // Set while UpdateBars runs. A bar that appears or vanishes resizes the client area, and the
  // WM_SIZE that follows would enter it again.
  bool updatingBars = false;
  HIMAGELIST images = nullptr;
  HIMAGELIST stateImages = nullptr;
  int indent = 19;
  int itemHeight = 0;  // 0: from the font
  HFONT font = nullptr;
  bool focused = false;
  // Label editing.
  Item* editItem = nullptr;
  Item* clickEdit = nullptr;  // an edit to start when the double-click time passes
  // A button held down on an item, until it goes up or a drag begins.
  Item* pressItem = nullptr;
  POINT pressAt{};
  bool pressRight = false;
  bool dragged = false;  // a drag began since the button went down: its release is no click

 protected:
  // The label editor in the base class knows items as plain LPARAM values; these overrides turn
  // them into item pointers and back.
  bool LabelItemValid(LPARAM item) override;
  LPARAM EditedItem() override { return reinterpret_cast<LPARAM>(editItem); }
  void SetEditedItem(LPARAM item) override { editItem = reinterpret_cast<Item*>(item); }
  LPARAM NoLabelItem() override { return 0; }
  void ForgetClickEdit() override { clickEdit = nullptr; }
  HFONT LabelFont() override { return font; }
  bool PlaceLabelEdit(HWND window, LPARAM item, std::string& text, RECT& place) override;
  LRESULT NotifyLabel(HWND window, LabelNotice notice, LPARAM item, char* text, int size) override;
  bool StoreLabel(HWND window, LPARAM item, char* text, int size) override;
  void LabelChanged(HWND window) override;
};

LabelEditor* TreeEditorOf(HWND window) { return StateOf<Tree>(window); }


// To be called on a handle from outside, and again after any notification, before the item is
// read.
bool Valid(const Tree& t, HTREEITEM item) { return item && t.live.count(item) != 0; }

// A count set by the parent wins over the real children. An item with cChildren 1 and none
// inserted still shows a button, which lets the parent add them during TVN_ITEMEXPANDING.
// I_CHILDRENCALLBACK counts as yes without asking.
bool HasChildren(HWND window, const Item* item) {
  if (item->cChildren >= 0) return item->cChildren > 0;
  if (item->cChildren == I_CHILDRENCALLBACK) return true;
  return !item->children.empty();
}

bool Expanded(const Item* item) { return (item->state & TVIS_EXPANDED) != 0; }

// Needs an item with a parent, so the hidden root must not be passed. An item absent from the list
// yields the list's size.
int IndexIn(const Item* item) {
  const auto& siblings = item->parent->children;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), item) - siblings.begin());
}

Item* Sibling(Item* item, int delta) {
  const auto& siblings = item->parent->children;
  int at = IndexIn(item) + delta;
  return at >= 0 && at < static_cast<int>(siblings.size()) ? siblings[at] : nullptr;
}

// Items in display order: the top-level ones and the children of expanded items.
void Visible(Tree& t, std::vector<Item*>& out) {
  std::function<void(Item*)> walk = [&](Item* parent) {
    for (Item* child : parent->children) {
      out.push_back(child);
      if (Expanded(child)) walk(child);
    }
  };
  walk(&t.root);
}

int Level(const Item* item) {
  int level = 0;
  // The root has no parent and ends the climb uncounted, so top-level items are at level 0.
  for (const Item* p = item->parent; p && p->parent; p = p->parent) ++level;
  return level;
}

bool IsVisible(const Item* item) {
  for (const Item* p = item->parent; p && p->parent; p = p->parent)
    if (!Expanded(p)) return false;
  return true;
}

// A height set by the program wins. Otherwise it is the largest of the font height plus 3, the
// image height and 16. The result is above zero in every case, which the divisions by it rely on.
int RowHeight(const Tree& t) {
  if (t.itemHeight > 0) return t.itemHeight;
  int height = FontHeight(t.font) + 3;
  int cx = 0, cy = 0;
  if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) height = std::max(height, cy);
  return std::max(height, 16);
}

// Rows wholly inside the client area.
int PageRows(HWND window, const Tree& t) {
  RECT client;
  GetClientRect(window, &client);
  return std::max(0, static_cast<int>(client.bottom) / RowHeight(t));
}

int IndexOf(const std::vector<Item*>& visible, const Item* item) {
  auto at = std::find(visible.begin(), visible.end(), item);
  return at == visible.end() ? -1 : static_cast<int>(at - visible.begin());
}

// The first row shown: the top item, or its nearest shown ancestor when it was collapsed
// away, never so far down that empty rows stand below the last item.
int TopIndex(HWND window, Tree& t, const std::vector<Item*>& visible) {
  // If the top item is not displayed, the climb finds the ancestor that now stands for it. With 30
  // rows and a page of 10 the top is at most 20, so a top item in row 25 gives 20.
  int top = 0;
  for (Item* p = t.topItem; p && p != &t.root; p = p->parent) {
    int at = IndexOf(visible, p);
    if (at >= 0) {
      top = at;
      break;
    }
  }
  // A page counts as one row at least, so a window lower than a row can still scroll to the last
  // item.
  int maxTop = std::max(0, static_cast<int>(visible.size()) - std::max(1, PageRows(window, t)));
  return std::min(top, maxTop);
}

void Changed(HWND window, Tree& t);
bool EndEdit(HWND window, Tree& t, bool cancel);

void Describe(HWND window, Tree& t, Item* item, TVITEMA& out) {
  std::memset(&out, 0, sizeof out);
  // A null item leaves the structure zeroed, as when nothing was selected before.
  if (!item) return;
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  out.hItem = item;
  out.state = item->state;
  out.stateMask = 0xFFFF;
  out.lParam = item->lParam;
}

// Returns the parent's answer. For TVN_SELCHANGING and TVN_ITEMEXPANDING a nonzero answer forbids
// the change.
LRESULT NotifyTree(HWND window, Tree& t, UINT code, UINT action, Item* oldItem, Item* newItem) {
  NMTREEVIEWA note{};
  note.action = action;
  Describe(window, t, oldItem, note.itemOld);
  Describe(window, t, newItem, note.itemNew);
  return SendNotify(window, code, &note.hdr);
}

bool Select(HWND window, Tree& t, Item* item, UINT cause);

// The steps are: ask the parent, change the state, tell the parent, rescue the selection, refresh.
// The result says whether the item changed, except that expanding an item already expanded also
// returns true.
bool Expand(HWND window, Tree& t, Item* item, UINT code, bool byUser) {
  // The low two bits hold the action; TVE_COLLAPSERESET is a flag above them and is looked at
  // further down.
  UINT action = code & 3;
  if (action == TVE_TOGGLE) action = Expanded(item) ? TVE_COLLAPSE : TVE_EXPAND;
  if (action == TVE_EXPAND && (Expanded(item) || !HasChildren(window, item))) return Expanded(item);
  if (action == TVE_COLLAPSE && !Expanded(item)) return FALSE;
  // Rows move: an edit in progress is committed first.
  if (t.edit) {
    EndEdit(window, t, false);
    // Committing the label notifies the parent, which may have deleted this item.
    if (!Valid(t, item)) return FALSE;
  }
  // An item that was expanded before is only notified about when the user acts.
  bool notify = byUser || !(item->state & TVIS_EXPANDEDONCE);
  if (notify && NotifyTree(window, t, TVN_ITEMEXPANDINGA, action, nullptr, item)) return FALSE;
  // The handler may have removed the item. It may also have added children just now, which is the
  // usual way to fill a branch on demand.
  if (!Valid(t, item)) return FALSE;
  if (action == TVE_EXPAND) {
    item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    item->state &= ~TVIS_EXPANDED;
    // With the bit gone, the next expansion by message notifies the parent as if it were the
    // first.
    if (code & TVE_COLLAPSERESET) item->state &= ~TVIS_EXPANDEDONCE;
  }
  if (notify) NotifyTree(window, t, TVN_ITEMEXPANDEDA, action, nullptr, item);
  if (action == TVE_COLLAPSE && t.selected && t.selected != item) {
    // The selection cannot stay hidden inside a collapsed item.
    for (Item* p = t.selected->parent; p; p = p->parent)
      if (p == item) {
        Select(window, t, item, TVC_UNKNOWN);
        break;
      }
  }
  Changed(window, t);
  return TRUE;
}

// Makes row `top` the first one shown (kept within the rows).
void ScrollTo(HWND window, Tree& t, int top) {
  std::vector<Item*> visible;
  Visible(t, visible);
  int maxTop = std::max(0, static_cast<int>(visible.size()) - std::max(1, PageRows(window, t)));
  top = std::max(0, std::min(top, maxTop));
  // The view stays where it is, so nothing is repainted. The top item is still stored, since the
  // present row may have come from an ancestor or from the limit at the end.
  if (top == TopIndex(window, t, visible)) {
    t.topItem = visible.empty() ? nullptr : visible[top];
    return;
  }
  // An edit in progress is committed before its row moves.
  if (t.edit) {
    EndEdit(window, t, false);
    // The commit may have changed the rows, so the list is built again and the target kept inside
    // it.
    visible.clear();
    Visible(t, visible);
    if (visible.empty()) return;
    top = std::min(top, static_cast<int>(visible.size()) - 1);
  }
  t.topItem = visible.empty() ? nullptr : visible[top];
  Changed(window, t);
}

void ScrollHorizontally(HWND window, Tree& t, int offset) {
  int old = t.xOffset;
  // Only the lower limit is applied here; the upper one needs the widths that UpdateBars collects.
  t.xOffset = std::max(0, offset);
  Changed(window, t);  // clamps to the content's width
  if (t.xOffset == old) return;
}

// Expands the item's ancestors and scrolls the item into view.
void EnsureVisible(HWND window, Tree& t, Item* item) {
  std::vector<Item*> chain;
  // Collected from the inside out and walked in reverse, so the outermost ancestor opens first.
  for (Item* p = item->parent; p && p->parent; p = p->parent) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!Expanded(*it)) Expand(window, t, *it, TVE_EXPAND, false);
  if (!Valid(t, item)) return;
  std::vector<Item*> visible;
  Visible(t, visible);
  int at = IndexOf(visible, item);
  // The parent may have refused to expand an ancestor, and the item then has no row to scroll to.
  if (at < 0) return;
  int top = TopIndex(window, t, visible);
  int page = std::max(1, PageRows(window, t));
  if (at < top)
    ScrollTo(window, t, at);
  else if (at >= top + page)
    ScrollTo(window, t, at - page + 1);
}

// A null item clears the selection. Choosing the selected item again succeeds without any
// notification. The parent can refuse, and then nothing has changed.
bool Select(HWND window, Tree& t, Item* item, UINT cause) {
  if (item == t.selected) return TRUE;
  Item* old = t.selected;
  if (NotifyTree(window, t, TVN_SELCHANGINGA, cause, old, item)) return FALSE;
  if (item && !Valid(t, item)) return FALSE;
  // The handler may have deleted the old item as well, so its state is touched only if it still
  // exists.
  if (old && Valid(t, old)) old->state &= ~TVIS_SELECTED;
  t.selected = item;
  if (item) {
    item->state |= TVIS_SELECTED;
    // Comes after the selection is set, so the parent already sees the new selection in expansions
    // that this causes.
    EnsureVisible(window, t, item);
  }
  Changed(window, t);
  // The old item is looked up again because expanding the ancestors also ran the parent's code.
  NotifyTree(window, t, TVN_SELCHANGEDA, cause, old && Valid(t, old) ? old : nullptr, item);
  return TRUE;
}

// The result is a copy, so it stays good after the buffer or the parent's own string has gone.
std::string TextOf(HWND window, Tree& t, Item* item) {
  if (!item->textCallback) return item->text;
  NMTVDISPINFOA info{};
  char buffer[260] = {};
  info.item.mask = TVIF_TEXT;
  info.item.hItem = item;
  info.item.state = item->state;
  info.item.lParam = item->lParam;
  info.item.pszText = buffer;
  info.item.cchTextMax = sizeof buffer;
  SendNotify(window, TVN_GETDISPINFOA, &info.hdr);
  // A handler may fill the buffer to its last byte without a terminator.
  buffer[sizeof buffer - 1] = '\0';
  // The parent may write into the buffer or point pszText at a string of its own; both are read
  // through the pointer. A null pointer or the callback marker gives an empty label.
  return info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACKA ? info.item.pszText : "";
}

// Copies only the fields named in the mask, so an update leaves the others as they were.
void Store(Item* item, const TVITEMA& from) {
  if (from.mask & TVIF_TEXT) {
    // LPSTR_TEXTCALLBACKA is a marker and not an address; it has to be recognised before the text
    // is read.
    item->textCallback = from.pszText == LPSTR_TEXTCALLBACKA;
    item->text = item->textCallback || !from.pszText ? "" : from.pszText;
    item->labelWidth = -1;
  }
  if (from.mask & TVIF_IMAGE) item->image = from.iImage;
  if (from.mask & TVIF_SELECTEDIMAGE) item->selectedImage = from.iSelectedImage;
  if (from.mask & TVIF_CHILDREN) item->cChildren = from.cChildren;
  if (from.mask & TVIF_PARAM) item->lParam = from.lParam;
  if (from.mask & TVIF_STATE) {
    // The selection and expansion bits are the control's own to change.
    UINT mask = from.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    // Bits outside the mask keep their old value. A caller passing a state mask of 0xFFFF
    // therefore still cannot select or expand an item this way.
    item->state = (item->state & ~mask) | (from.state & mask);
  }
}

// Works from the leaves up. Each call takes its item out of the parent's list, so the caller's
// loop over the last child comes to an end.
void Remove(HWND window, Tree& t, Item* item) {
  // Children go first; each item is announced before it is freed.
  while (!item->children.empty()) Remove(window, t, item->children.back());
  // The item going away is named by its handle and its parameter only.
  NMTREEVIEWA note{};
  note.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  note.itemOld.hItem = item;
  note.itemOld.lParam = item->lParam;
  // Sent while the item is still linked and valid, so the parent can free what the parameter
  // refers to and still query the item.
  SendNotify(window, TVN_DELETEITEMA, &note.hdr);
  auto& siblings = item->parent->children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), item));
  // These pointers must not outlive the item they name.
  if (t.selected == item) t.selected = nullptr;
  if (t.dropHilite == item) t.dropHilite = nullptr;
  if (t.topItem == item) {
    // The row after it takes its place at the top, else the row before it.
    Item* next = Sibling(item, 1);
    if (!next) next = Sibling(item, -1);
    if (!next && item->parent != &t.root) next = item->parent;
    t.topItem = next;
  }
  if (t.pressItem == item) t.pressItem = nullptr;
  if (t.clickEdit == item) t.clickEdit = nullptr;
  // Leaves the set before the memory is freed, so Valid refuses the handle from here on.
  t.live.erase(item);
  delete item;
}

// Deletes an item with everything below it; the hidden root stands for the whole tree and itself
// stays. The edit and the selection are dealt with first, while the item still has its place among
// its siblings.
void Delete(HWND window, Tree& t, Item* item) {
  // An edit of an item that goes is cancelled first.
  if (t.edit && t.editItem) {
    // Climbs from the edited item, so an edit anywhere inside the deleted branch is found.
    for (Item* p = t.editItem; p; p = p->parent)
      if (p == item) {
        EndEdit(window, t, true);
        break;
      }
    // Ending the edit notifies the parent, which may already have deleted the item.
    if (item != &t.root && !Valid(t, item)) return;
  }
  // A deleted selection passes to the next sibling, else the previous one, else the parent.
  if (t.selected) {
    bool inside = false;
    for (Item* p = t.selected; p; p = p->parent)
      if (p == item) inside = true;
    // The selection is moved when it lies anywhere in the branch. If the parent refuses the move,
    // Remove clears it. Deleting the whole tree skips this, as no item is left to take it.
    if (inside && item != &t.root) {
      Item* next = Sibling(item, 1);
      if (!next) next = Sibling(item, -1);
      if (!next && item->parent != &t.root) next = item->parent;
      Select(window, t, next, TVC_UNKNOWN);
    }
  }
  if (item == &t.root) {
    while (!t.root.children.empty()) Remove(window, t, t.root.children.back());
    t.selected = nullptr;
  } else {
    Remove(window, t, item);
  }
  Changed(window, t);
}

// Sorts by text without regard to case, or by the caller's function on the items' parameters.
// Equal items keep their order.
void SortChildren(HWND window, Tree& t, Item* parent, bool recurse, PFNTVCOMPARE compare, LPARAM data) {
  std::vector<std::pair<std::string, Item*>> keyed;
  // Texts are fetched once before sorting; otherwise a callback label would be asked for at every
  // comparison. With a caller's function they are not needed.
  for (Item* child : parent->children) keyed.push_back({compare ? "" : TextOf(window, t, child), child});
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (compare) return compare(a.second->lParam, b.second->lParam, data) < 0;
    return lstrcmpiA(a.first.c_str(), b.first.c_str()) < 0;
  });
  // The same items are written back in the new order, so handles and the top item stay valid.
  for (size_t n = 0; n < keyed.size(); ++n) parent->children[n] = keyed[n].second;
  if (recurse)
    for (Item* child : parent->children) SortChildren(window, t, child, true, compare, data);
  Changed(window, t);
}

// Includes a gap of 3 pixels before the label, so 16-pixel images take 19. Without images it is 0
// and the label starts where the image would.
int ImageWidth(const Tree& t) {
  int cx = 0, cy = 0;
  return t.images && ImageList_GetIconSize(t.images, &cx, &cy) ? cx + 3 : 0;
}

// The row's parts: where the button, the image and the label lie.
struct Row {
  int top;
  int buttonLeft;
  int imageLeft;
  RECT label;
};

// Measured from the left of the content, before scrolling, because UpdateBars needs the unscrolled
// width. With an indent of 19, an item at level 1 starts at 2 * 19 + 2 = 40 if TVS_LINESATROOT is
// set, else at 21.
int ImageLeft(HWND window, const Tree& t, const Item* item) {
  int levels = Level(item) + ((Style(window) & TVS_LINESATROOT) ? 1 : 0);
  return levels * t.indent + 2;
}

// Fails when a collapsed ancestor hides the item. A row scrolled out of view still gets a place,
// with a negative top when it is above.
bool RowOf(HWND window, Tree& t, Item* item, Row& row) {
  std::vector<Item*> visible;
  Visible(t, visible);
  int at = IndexOf(visible, item);
  if (at < 0) return false;
  int height = RowHeight(t);
  int levels = Level(item) + ((Style(window) & TVS_LINESATROOT) ? 1 : 0);
  row.top = (at - TopIndex(window, t, visible)) * height;
  // The button column lies one indent before the image. Top-level items without TVS_LINESATROOT
  // have no such column, and theirs is put left of the content.
  row.buttonLeft = (levels > 0 ? (levels - 1) * t.indent : -t.indent) - t.xOffset;
  row.imageLeft = ImageLeft(window, t, item) - t.xOffset;
  int left = row.imageLeft + ImageWidth(t);
  // The 4 extra pixels leave a margin around the text; Paint uses 2 of them on the left.
  int width = TextWidth(t.font, TextOf(window, t, item).c_str()) + 4;
  // This is where a callback label gets the width that UpdateBars counts with.
  item->labelWidth = width;
  row.label = {left, row.top, left + width, row.top + height};
  return true;
}

// The scroll bars follow the rows and the widest label; a label given by callback counts
// with the width it had when last drawn.
void UpdateBars(HWND window, Tree& t) {
  // A tree with TVS_NOSCROLL has no bars to keep.
  if (t.updatingBars || !IsWindow(window) || (Style(window) & TVS_NOSCROLL)) return;
  t.updatingBars = true;
  for (int pass = 0; pass < 2; ++pass) {  // a bar that comes or goes changes the client area
    std::vector<Item*> visible;
    Visible(t, visible);
    RECT client;
    GetClientRect(window, &client);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive, so 10 rows run from 0 to 9. A page of 10 then covers it all and
    // Windows hides the bar.
    info.nMax = std::max(static_cast<int>(visible.size()) - 1, 0);
    info.nPage = static_cast<UINT>(PageRows(window, t));
    info.nPos = TopIndex(window, t, visible);
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    int width = 0;
    for (Item* item : visible) {
      // Measured once and kept, so later calls need not measure each label again. Callback labels
      // are left out, since asking for their text here would notify the parent at every change.
      if (item->labelWidth < 0 && !item->textCallback) item->labelWidth = TextWidth(t.font, item->text.c_str()) + 4;
      width = std::max(width, ImageLeft(window, t, item) + ImageWidth(t) + std::max(item->labelWidth, 0));
    }
    // With content 300 wide in a client area of 200 the offset is at most 100; content that fits
    // brings it back to 0.
    t.xOffset = std::max(0, std::min(t.xOffset, width - static_cast<int>(client.right)));
    info.nMax = std::max(width - 1, 0);
    info.nPage = static_cast<UINT>(std::max(0, static_cast<int>(client.right)));
    info.nPos = t.xOffset;
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
  }
  t.updatingBars = false;
}

// To be called after anything that alters rows, widths or the client area.
void Changed(HWND window, Tree& t) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateBars(window, t);
}

// Fills in the flags and the item, and also returns the item. Below the last row the flag is
// TVHT_NOWHERE and there is no item.
HTREEITEM HitTest(HWND window, Tree& t, TVHITTESTINFO& hit) {
  RECT client;
  GetClientRect(window, &client);
  hit.hItem = nullptr;
  // Outside the client area the flags tell on which sides.
  UINT outside = (hit.pt.y < 0 ? TVHT_ABOVE : 0) | (hit.pt.y >= client.bottom ? TVHT_BELOW : 0) |
                 (hit.pt.x < 0 ? TVHT_TOLEFT : 0) | (hit.pt.x >= client.right ? TVHT_TORIGHT : 0);
  if (outside) return hit.flags = outside, nullptr;
  std::vector<Item*> visible;
  Visible(t, visible);
  // With the first row at 3 and rows 16 high, a point at y 40 is in row 3 + 2 = 5.
  int index = TopIndex(window, t, visible) + hit.pt.y / RowHeight(t);
  if (index >= static_cast<int>(visible.size())) return hit.flags = TVHT_NOWHERE, nullptr;
  Item* item = visible[index];
  Row row;
  RowOf(window, t, item, row);
  hit.hItem = item;
  // The tests run from right to left, so reaching one means the point lies left of all the parts
  // before it.
  if (hit.pt.x >= row.label.right)
    hit.flags = TVHT_ONITEMRIGHT;
  else if (hit.pt.x >= row.label.left)
    hit.flags = TVHT_ONITEMLABEL;
  else if (hit.pt.x >= row.imageLeft && ImageWidth(t))
    hit.flags = TVHT_ONITEMICON;
  else if (hit.pt.x >= row.buttonLeft && hit.pt.x < row.buttonLeft + t.indent && HasChildren(window, item) &&
           (Style(window) & TVS_HASBUTTONS))
    hit.flags = TVHT_ONITEMBUTTON;
  else
    hit.flags = TVHT_ONITEMINDENT;
  return item;
}

// Draws horizontal or vertical lines only, from the smaller coordinate to the larger; reversed
// ends draw nothing.
void DottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  for (int x = x1, y = y1; x <= x2 && y <= y2; x += (x1 == x2 ? 0 : 1), y += (y1 == y2 ? 0 : 1)) {
    // The dots depend on the sum of the coordinates and not on the start of the line, so pieces
    // drawn row by row join into one pattern.
    if (((x + y) & 1) == 0) SetPixel(dc, x, y, colour);
    // With both ends equal neither coordinate advances, and the loop would not finish.
    if (x1 == x2 && y1 == y2) break;
  }
}

// Starts at the top row and stops once a row begins below the client area. Places come from RowOf,
// so what is drawn is what HitTest finds.
void Paint(HWND window, Tree& t, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(t.font));
  SetBkMode(dc, TRANSPARENT);
  DWORD style = Style(window);
  std::vector<Item*> visible;
  Visible(t, visible);
  int height = RowHeight(t);
  COLORREF lines = GetSysColor(COLOR_GRAYTEXT);
  int first = TopIndex(window, t, visible);
  for (size_t n = static_cast<size_t>(first); n < visible.size(); ++n) {
    Item* item = visible[n];
    Row row;
    RowOf(window, t, item, row);
    if (row.top > client.bottom) break;
    int middle = row.top + height / 2;
    int centre = row.buttonLeft + t.indent / 2;
    if ((style & TVS_HASLINES) && (Level(item) > 0 || (style & TVS_LINESATROOT))) {
      DottedLine(dc, centre, middle, row.imageLeft - 2, middle, lines);
      // The first top-level item has nothing above it to connect to, so its line starts at the
      // middle.
      int top = Sibling(item, -1) || item->parent != &t.root ? row.top : middle;
      // The last sibling's line stops at the middle, which makes the corner that closes the
      // branch.
      int bottom = Sibling(item, 1) ? row.top + height : middle;
      DottedLine(dc, centre, top, centre, bottom, lines);
      // Lines of the ancestors that have later siblings pass this row.
      int x = centre;
      for (Item* p = item->parent; p && p->parent; p = p->parent) {
        // Each ancestor's column lies one indent further left.
        x -= t.indent;
        if (Sibling(p, 1)) DottedLine(dc, x, row.top, x, row.top + height, lines);
      }
    }
    if ((style & TVS_HASBUTTONS) && HasChildren(window, item) && row.buttonLeft >= 0) {
      // A box 9 pixels square around the crossing of the lines, filled first so that the dots do
      // not show through it.
      RECT box = {centre - 4, middle - 4, centre + 5, middle + 5};
      FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
      HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
      FrameRect(dc, &box, frame);
      DeleteObject(frame);
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
      HGDIOBJ oldPen = SelectObject(dc, pen);
      MoveToEx(dc, centre - 2, middle, nullptr);
      LineTo(dc, centre + 3, middle);
      // The upright stroke turns the minus of an expanded item into the plus of a collapsed one.
      if (!Expanded(item)) {
        MoveToEx(dc, centre, middle - 2, nullptr);
        LineTo(dc, centre, middle + 3);
      }
      // The pen is taken out of the device context before it is deleted.
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
    if (t.images) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(t.images, &cx, &cy);
      int index = item == t.selected ? item->selectedImage : item->image;
      ImageList_Draw(t.images, index, dc, row.imageLeft, row.top + (height - cy) / 2,
                     ILD_TRANSPARENT | (item->state & TVIS_OVERLAYMASK));
    }
    bool selected = item == t.selected || item == t.dropHilite;
    // A drop target, or the selection while the tree has the focus, gets the highlight colours. A
    // selection without the focus turns grey, and shows at all only with TVS_SHOWSELALWAYS.
    bool strong = item == t.dropHilite || (selected && t.focused);
    if (selected && (strong || (style & TVS_SHOWSELALWAYS))) {
      FillRect(dc, &row.label, GetSysColorBrush(strong ? COLOR_HIGHLIGHT : COLOR_3DFACE));
      SetTextColor(dc, GetSysColor(strong ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    RECT text = row.label;
    text.left += 2;
    std::string label = TextOf(window, t, item);
    DrawTextA(dc, label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item == t.selected && t.focused) DrawFocusRect(dc, &row.label);
  }
  SelectObject(dc, oldFont);
}

// The first switch answers the codes that do not depend on an item. The second needs one, and
// answers null at either end of a list.
Item* Next(HWND window, Tree& t, Item* item, UINT code) {
  std::vector<Item*> visible;
  switch (code) {
    case TVGN_ROOT: return t.root.children.empty() ? nullptr : t.root.children.front();
    case TVGN_CARET: return t.selected;
    case TVGN_DROPHILITE: return t.dropHilite;
    case TVGN_FIRSTVISIBLE:
      Visible(t, visible);
      return visible.empty() ? nullptr : visible[TopIndex(window, t, visible)];
    // The last item displayed in the expanded tree, which may be scrolled out of view.
    case TVGN_LASTVISIBLE: Visible(t, visible); return visible.empty() ? nullptr : visible.back();
  }
  // Asking for the child of nothing means the first top-level item.
  if (code == TVGN_CHILD && !item) item = &t.root;
  if (!item) return nullptr;
  switch (code) {
    case TVGN_NEXT: return item == &t.root ? nullptr : Sibling(item, 1);
    case TVGN_PREVIOUS: return item == &t.root ? nullptr : Sibling(item, -1);
    // The hidden root is not handed out; a top-level item reports no parent.
    case TVGN_PARENT: return item->parent == &t.root ? nullptr : item->parent;
    case TVGN_CHILD: return item->children.empty() ? nullptr : item->children.front();
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      // An item inside a collapsed branch has no neighbours in display order.
      if (!IsVisible(item)) return nullptr;
      Visible(t, visible);
      auto at = std::find(visible.begin(), visible.end(), item);
      if (at == visible.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return at + 1 == visible.end() ? nullptr : *(at + 1);
      return at == visible.begin() ? nullptr : *(at - 1);
    }
  }
  return nullptr;
}

// Each key either expands or collapses the selected item or picks a target to select. Both count
// as acts of the user, so the parent is notified of them.
void Key(HWND window, Tree& t, WPARAM key) {
  Item* sel = t.selected;
  Item* target = nullptr;
  switch (key) {
    // With nothing selected, up and down both start at the first item.
    case VK_UP: target = sel ? Next(window, t, sel, TVGN_PREVIOUSVISIBLE) : Next(window, t, nullptr, TVGN_ROOT); break;
    case VK_DOWN: target = sel ? Next(window, t, sel, TVGN_NEXTVISIBLE) : Next(window, t, nullptr, TVGN_ROOT); break;
    case VK_HOME: target = Next(window, t, nullptr, TVGN_ROOT); break;
    case VK_PRIOR:
    case VK_NEXT: {
      std::vector<Item*> visible;
      Visible(t, visible);
      if (visible.empty()) return;
      int at = sel ? std::max(IndexOf(visible, sel), 0) : 0;
      // One row less than a page, so a row of the old view stays in sight: a page of 10 steps by
      // 9.
      int step = std::max(1, PageRows(window, t) - 1);
      at = key == VK_NEXT ? std::min(at + step, static_cast<int>(visible.size()) - 1) : std::max(at - step, 0);
      target = visible[at];
      break;
    }
    case VK_END: target = Next(window, t, nullptr, TVGN_LASTVISIBLE); break;
    case VK_LEFT:
      if (!sel) return;
      // The first press collapses the item; once it is collapsed, the next goes to its parent.
      if (Expanded(sel)) {
        Expand(window, t, sel, TVE_COLLAPSE, true);
        return;
      }
      target = Next(window, t, sel, TVGN_PARENT);
      break;
    case VK_RIGHT:
      // The first press expands the item; the next moves into its first child.
      if (!sel || !HasChildren(window, sel)) return;
      if (!Expanded(sel)) {
        Expand(window, t, sel, TVE_EXPAND, true);
        return;
      }
      target = Next(window, t, sel, TVGN_CHILD);
      break;
    case VK_ADD:
      if (sel) Expand(window, t, sel, TVE_EXPAND, true);
      return;
    case VK_SUBTRACT:
      if (sel) Expand(window, t, sel, TVE_COLLAPSE, true);
      return;
    default: return;
  }
  if (target) Select(window, t, target, TVC_BYKEYBOARD);
}

// ---- Label editing ----

void FillDispInfo(Item* item, NMTVDISPINFOA& info, char* text, int size) {
  info.item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  info.item.hItem = item;
  info.item.state = item->state;
  info.item.stateMask = 0xFFFF;
  info.item.lParam = item->lParam;
  info.item.iImage = item->image;
  info.item.iSelectedImage = item->selectedImage;
  info.item.pszText = text;
  info.item.cchTextMax = size;
}

bool Tree::LabelItemValid(LPARAM item) { return Valid(*this, reinterpret_cast<Item*>(item)); }

// The item is selected and shown; the editor covers its label and reaches to the right.
bool Tree::PlaceLabelEdit(HWND window, LPARAM handle, std::string& text, RECT& place) {
  auto* item = reinterpret_cast<Item*>(handle);
  if (selected != item) Select(window, *this, item, TVC_UNKNOWN);
  // Selecting ran the parent's code. Whether this tree still belongs to the window has to be
  // tested first, since the other check reads its members.
  if (StateOf<Tree>(window) != this || !Valid(*this, item)) return false;
  EnsureVisible(window, *this, item);  // may expand its parents, which the parent is told
  Row row;
  if (StateOf<Tree>(window) != this || !Valid(*this, item) || !RowOf(window, *this, item, row)) return false;
  text = TextOf(window, *this, item);
  RECT client;
  GetClientRect(window, &client);
  // Room for typing beyond the present text, within the client area. A label 50 wide asks for 66;
  // if it starts at 59 in a client area 100 wide, it gets 41. At least 20 remain in any case.
  int width = std::max<int>(row.label.right - row.label.left + 16, 48);
  width = std::max(20, std::min<int>(width, client.right - row.label.left));
  place = {row.label.left, row.top, row.label.left + width, row.top + (row.label.bottom - row.label.top)};
  return true;
}

// One routine for the three notices; the code starts out as the begin notice and the two tests
// replace it.
LRESULT Tree::NotifyLabel(HWND window, LabelNotice notice, LPARAM item, char* text, int size) {
  NMTVDISPINFOA info{};
  FillDispInfo(reinterpret_cast<Item*>(item), info, text, size);
  UINT code = TVN_BEGINLABELEDITA;
  if (notice == LabelNotice::End) code = TVN_ENDLABELEDITA;
  if (notice == LabelNotice::SetText) {
    code = TVN_SETDISPINFOA;
    // Here only the handle and the text carry meaning, so the mask is cut down to them.
    info.item.mask = TVIF_HANDLE | TVIF_TEXT;
  }
  return SendNotify(window, code, &info.hdr);
}

// A label given by callback is the parent's to store (TVN_SETDISPINFO).
bool Tree::StoreLabel(HWND window, LPARAM handle, char* text, int size) {
  auto* item = reinterpret_cast<Item*>(handle);
  if (item->textCallback) {
    NotifyLabel(window, LabelNotice::SetText, handle, text, size);
    // The parent may have destroyed the window while storing the text; the item must not be
    // touched then.
    if (StateOf<Tree>(window) != this) return false;
  } else {
    item->text = text;
  }
  // The new text has another width, which is measured when next needed.
  item->labelWidth = -1;
  return true;
}

void Tree::LabelChanged(HWND window) { Changed(window, *this); }

bool EndEdit(HWND window, Tree& t, bool cancel) { return t.EndLabelEdit(window, cancel); }

HWND EditLabel(HWND window, Tree& t, Item* item) { return t.StartLabelEdit(window, reinterpret_cast<LPARAM>(item)); }

// ---- Dragging ----

void CancelPress(HWND window, Tree& t) {
  t.pressItem = nullptr;
  if (GetCapture() == window) ReleaseCapture();
}

// The item's image and label on the window colour, which is the mask.
HIMAGELIST DragImageOf(HWND window, Tree& t, Item* item) {
  // Callback labels are asked for again here, so the image shows the current text.
  std::string text = TextOf(window, t, item);
  return ItemDragImage(t.images, item == t.selected ? item->selectedImage : item->image, ImageWidth(t), RowHeight(t),
                       t.font, text.c_str());
}

// TVI_ROOT ... TVI_SORT also in their zero-extended form, as a caller that kept one in a
// 32-bit word hands it back; every other value as it is.
HTREEITEM Special(HTREEITEM handle) {
  auto value = reinterpret_cast<ULONG_PTR>(handle);
  // In a 64-bit process the constants are sign-extended: 0x00000000FFFF0002 becomes
  // 0xFFFFFFFFFFFF0002, which is TVI_LAST. In a 32-bit one the value does not change.
  if (value >= 0xFFFF0000u && value <= 0xFFFF0003u)
    return reinterpret_cast<HTREEITEM>(static_cast<LONG_PTR>(static_cast<int32_t>(static_cast<uint32_t>(value))));
  return handle;
}

// Null and TVI_ROOT both mean the hidden root. A null result therefore means an unknown handle,
// and the callers take it as failure.
Item* Resolve(Tree& t, HTREEITEM handle) {
  handle = Special(handle);
  if (!handle || handle == TVI_ROOT) return &t.root;
  return Valid(t, handle) ? handle : nullptr;
}

// The longer messages of the control, one routine each.
LRESULT TreeViewInsertItem(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* insert = reinterpret_cast<const TVINSERTSTRUCTA*>(lParam);
  if (!insert) return 0;
  Item* parent = Resolve(*t, insert->hParent);
  if (!parent) return 0;
  auto* item = new Item;
  item->parent = parent;
  Store(item, insert->item);
  auto& siblings = parent->children;
  HTREEITEM after = Special(insert->hInsertAfter);
  // The end of the list is the default, also for a handle to insert after that is unknown or has
  // another parent.
  size_t at = siblings.size();
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    // A callback label is requested here, before the item has joined the live set.
    std::string key = TextOf(window, *t, item);
    // Goes past all items that sort before or equal to the new one, so equal labels stay in order
    // of insertion. Between Apple and Cherry, Banana gets index 1. The siblings are taken to be in
    // order already.
    at = 0;
    while (at < siblings.size() && lstrcmpiA(TextOf(window, *t, siblings[at]).c_str(), key.c_str()) <= 0) ++at;
  } else if (after != TVI_LAST && Valid(*t, after) && after->parent == parent) {
    at = static_cast<size_t>(IndexIn(after)) + 1;
  }
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), item);
  t->live.insert(item);
  Changed(window, *t);
  return reinterpret_cast<LRESULT>(item);
}

LRESULT TreeViewDeleteItem(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null or TVI_ROOT resolves to the root, which empties the whole tree.
  Item* item = Resolve(*t, reinterpret_cast<HTREEITEM>(lParam));
  if (!item) return FALSE;
  Delete(window, *t, item);
  return TRUE;
}

LRESULT TreeViewSetItemHeight(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  // The height in effect is returned, even if it came from the font.
  int old = RowHeight(*t);
  // Zero or a negative value such as -1 brings back the height computed by RowHeight.
  t->itemHeight = static_cast<int>(static_cast<SHORT>(wParam));
  Changed(window, *t);
  return old;
}

// Serves both the set and the get message. The control keeps the handle and does not destroy the
// list, neither on replacing it nor at the end.
LRESULT TreeViewImageList(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  HIMAGELIST& slot = wParam == TVSIL_STATE ? t->stateImages : t->images;
  HIMAGELIST old = slot;
  if (message == TVM_SETIMAGELIST) {
    slot = reinterpret_cast<HIMAGELIST>(lParam);
    Changed(window, *t);
  }
  return reinterpret_cast<LRESULT>(old);
}

LRESULT TreeViewGetNextItem(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  auto handle = Special(reinterpret_cast<HTREEITEM>(lParam));
  // An unknown handle is refused before Next would read it.
  if (handle && handle != TVI_ROOT && !Valid(*t, handle)) return 0;
  return reinterpret_cast<LRESULT>(
      Next(window, *t, handle == TVI_ROOT ? nullptr : handle, static_cast<UINT>(wParam)));
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT TreeViewSelectItem(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  auto handle = reinterpret_cast<HTREEITEM>(lParam);
  if (handle && !Valid(*t, handle)) return FALSE;
  switch (wParam) {
    // A null handle takes the selection away.
    case TVGN_CARET: return Select(window, *t, handle, TVC_UNKNOWN);
    case TVGN_DROPHILITE:
      // One item at most carries the drop highlight, so the old one loses its bit first; a null
      // handle just removes it.
      if (t->dropHilite) t->dropHilite->state &= ~TVIS_DROPHILITED;
      t->dropHilite = handle;
      if (handle) handle->state |= TVIS_DROPHILITED;
      Changed(window, *t);
      return TRUE;
    case TVGN_FIRSTVISIBLE: {
      // The item becomes the top row, as far as the rows allow.
      if (!handle) return FALSE;
      EnsureVisible(window, *t, handle);
      // Expanding the ancestors may have led the parent to delete the item.
      if (!Valid(*t, handle)) return FALSE;
      std::vector<Item*> visible;
      Visible(*t, visible);
      int at = IndexOf(visible, handle);
      if (at >= 0) ScrollTo(window, *t, at);
      return TRUE;
    }
  }
  return FALSE;
}

// Set copies the caller's fields in, get copies the requested ones out into the caller's
// structure.
LRESULT TreeViewItem(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* item = reinterpret_cast<TVITEMA*>(lParam);
  if (!item || !Valid(*t, item->hItem)) return FALSE;
  Item* own = item->hItem;
  if (message == TVM_SETITEMA) {
    Store(own, *item);
    Changed(window, *t);
    return TRUE;
  }
  // lstrcpynA copies at most cchTextMax - 1 characters and adds the terminator, so long text is
  // cut.
  if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0)
    lstrcpynA(item->pszText, TextOf(window, *t, own).c_str(), item->cchTextMax);
  if (item->mask & TVIF_IMAGE) item->iImage = own->image;
  if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = own->selectedImage;
  if (item->mask & TVIF_PARAM) item->lParam = own->lParam;
  if (item->mask & TVIF_STATE) item->state = own->state & item->stateMask;
  // For -2 the answer comes from the real children; a value the parent has set is returned as
  // stored.
  if (item->mask & TVIF_CHILDREN)
    item->cChildren = own->cChildren == -2 ? (own->children.empty() ? 0 : 1) : own->cChildren;
  return TRUE;
}

LRESULT TreeViewGetItemRect(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* rect = reinterpret_cast<RECT*>(lParam);
  if (!rect) return FALSE;
  HTREEITEM handle;
  // The message passes the handle in the first bytes of the rectangle that receives the answer. It
  // is read before the rectangle is overwritten, and by memcpy because a RECT need not be aligned
  // for a pointer.
  std::memcpy(&handle, rect, sizeof handle);
  Row row;
  if (!Valid(*t, handle) || !RowOf(window, *t, handle, row)) return FALSE;
  // Nonzero asks for the label alone, zero for the row across the whole client width.
  if (wParam) {
    *rect = row.label;
  } else {
    RECT client;
    GetClientRect(window, &client);
    *rect = {0, row.top, client.right, row.top + RowHeight(*t)};
  }
  return TRUE;
}

LRESULT TreeViewEnsureVisible(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  auto handle = reinterpret_cast<HTREEITEM>(lParam);
  // Refuses unknown handles; for a valid one the result is TRUE even if the parent kept an
  // ancestor collapsed.
  if (!Valid(*t, handle)) return FALSE;
  EnsureVisible(window, *t, handle);
  return TRUE;
}

LRESULT TreeViewSortChildren(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null or TVI_ROOT sorts the top level; a nonzero wParam sorts every level below as well.
  Item* parent = Resolve(*t, reinterpret_cast<HTREEITEM>(lParam));
  if (!parent) return FALSE;
  SortChildren(window, *t, parent, wParam != 0, nullptr, 0);
  return TRUE;
}

LRESULT TreeViewSortChildrenBy(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
  if (!sort || !sort->lpfnCompare) return FALSE;
  Item* parent = Resolve(*t, sort->hParent);
  if (!parent) return FALSE;
  // The caller's function receives the parameters of two items and the value passed along with it.
  SortChildren(window, *t, parent, wParam != 0, sort->lpfnCompare, sort->lParam);
  return TRUE;
}

LRESULT TreeViewTimer(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  if (wParam != kTreeEditTimer) return DefWindowProcA(window, message, wParam, lParam);
  // A window timer repeats until it is killed, and this one is meant to fire once.
  KillTimer(window, kTreeEditTimer);
  // The item may have been deleted, or another one selected, while the double-click time ran.
  if (t->clickEdit && Valid(*t, t->clickEdit) && t->clickEdit == t->selected) {
    Item* item = t->clickEdit;
    // Cleared before the edit starts, as starting it notifies the parent.
    t->clickEdit = nullptr;
    EditLabel(window, *t, item);
  }
  t->clickEdit = nullptr;
  return 0;
}

LRESULT TreeViewScroll(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  std::vector<Item*> visible;
  Visible(*t, visible);
  int top = TopIndex(window, *t, visible);
  int page = std::max(1, PageRows(window, *t));
  if (message == WM_MOUSEWHEEL) {
    // Three rows a notch (120).
    int delta = static_cast<SHORT>(HIWORD(wParam));
    // A full notch of 120 moves up three rows, -120 moves down three, and a partial turn of 40
    // moves one.
    ScrollTo(window, *t, top - delta * 3 / 120);
    return 0;
  }
  switch (LOWORD(wParam)) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = HIWORD(wParam); break;
    case SB_TOP: top = 0; break;
    // One past the last row; ScrollTo brings it back to the furthest top allowed.
    case SB_BOTTOM: top = static_cast<int>(visible.size()); break;
    default: return 0;
  }
  ScrollTo(window, *t, top);
  return 0;
}

LRESULT TreeViewScrollAcross(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  int x = 0;
  if (!HorizontalScrollTarget(window, wParam, t->xOffset, x)) return 0;
  // The edit is committed before its label moves away from under it.
  if (t->edit) EndEdit(window, *t, false);
  ScrollHorizontally(window, *t, x);
  return 0;
}

LRESULT TreeViewKeyDown(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  // The notification is built in bytes and filled through offsetof, because the flags need not lie
  // at an aligned address in this structure.
  alignas(4) unsigned char note[sizeof(NMTVKEYDOWN)] = {};
  WORD vkey = static_cast<WORD>(wParam);
  UINT flags = static_cast<UINT>(lParam);
  std::memcpy(note + offsetof(NMTVKEYDOWN, wVKey), &vkey, sizeof vkey);
  std::memcpy(note + offsetof(NMTVKEYDOWN, flags), &flags, sizeof flags);
  SendNotify(window, TVN_KEYDOWN, reinterpret_cast<NMHDR*>(note));
  // The parent may have destroyed the tree on hearing of the key, so the state is fetched again.
  if (Tree* still = StateOf<Tree>(window)) Key(window, *still, wParam);
  return 0;
}

// Handles left, right and double clicks in one order: drop a pending edit, take the focus, find
// the item, then toggle, select or prepare a drag.
LRESULT TreeViewButtonDown(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read before SetFocus changes it. The click that brings the focus to the tree must not start an
  // edit.
  bool hadFocus = t->focused;
  t->dragged = false;
  KillTimer(window, kTreeEditTimer);
  t->clickEdit = nullptr;
  SetFocus(window);  // an edit in progress loses the focus and commits
  if (StateOf<Tree>(window) != t) return 0;
  TVHITTESTINFO hit{{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}, 0, nullptr};
  Item* item = HitTest(window, *t, hit);
  if (!item) return 0;
  if (message == WM_LBUTTONDBLCLK) {
    // A nonzero answer means that the parent dealt with the double click itself, and the item is
    // not toggled.
    if (SendNotify(window, NM_DBLCLK)) return 0;
    if (Valid(*t, item)) Expand(window, *t, item, TVE_TOGGLE, true);
    return 0;
  }
  bool right = message == WM_RBUTTONDOWN;
  // A click on the button expands or collapses without selecting.
  if (!right && (hit.flags & TVHT_ONITEMBUTTON)) {
    Expand(window, *t, item, TVE_TOGGLE, true);
    return 0;
  }
  // Noted before Select, after which the clicked item would pass as selected already.
  bool wasSelected = hadFocus && item == t->selected;
  // The left button also selects from the space right of the label, but a drag has to start on the
  // item itself. The right button leaves the selection alone.
  if (!right && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) Select(window, *t, item, TVC_BYMOUSE);
  if (StateOf<Tree>(window) != t || !Valid(*t, item)) return 0;
  if (hit.flags & TVHT_ONITEM) {
    // Held down on the item: a drag begins when the mouse leaves the drag rectangle.
    t->pressItem = item;
    t->pressAt = hit.pt;
    t->pressRight = right;
    if (!right && wasSelected && (hit.flags & TVHT_ONITEMLABEL) && (Style(window) & TVS_EDITLABELS))
      t->clickEdit = item;
    // With the capture, the release is seen even if the mouse has left the window.
    SetCapture(window);
  }
  return 0;
}

LRESULT TreeViewMouseMove(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!t->pressItem) return DefWindowProcA(window, message, wParam, lParam);
  UINT button = t->pressRight ? MK_RBUTTON : MK_LBUTTON;
  // The button went up without a message reaching the tree, so the press is over.
  if (!(wParam & button)) {
    CancelPress(window, *t);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (!PastDragThreshold(t->pressAt, lParam)) return DefWindowProcA(window, message, wParam, lParam);
  // Copied first, because CancelPress clears the press.
  Item* item = t->pressItem;
  bool right = t->pressRight;
  POINT start = t->pressAt;
  t->clickEdit = nullptr;
  CancelPress(window, *t);
  if ((Style(window) & TVS_DISABLEDRAGDROP) || !Valid(*t, item)) return 0;
  // Set before the parent is told, so a release that arrives during its handling is not taken for
  // a click.
  t->dragged = true;
  NMTREEVIEWA note{};
  Describe(window, *t, item, note.itemNew);
  // Reports where the button went down, not where the mouse is after passing the threshold.
  note.ptDrag = start;
  SendNotify(window, right ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, &note.hdr);
  return 0;
}

LRESULT TreeViewButtonUp(HWND window, Tree* t, UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken before the two calls below clear the press and the candidate. Only a left button that
  // was pressed on an item qualifies.
  Item* edit = message == WM_LBUTTONUP && t->pressItem && !t->pressRight ? t->clickEdit : nullptr;
  CancelPress(window, *t);
  t->clickEdit = nullptr;
  // The release that ends a drag sends no click.
  if (t->dragged) {
    t->dragged = false;
    return 0;
  }
  SendNotify(window, message == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK);
  // The click handler may have destroyed the tree, so the state is compared before it is used.
  Tree* still = StateOf<Tree>(window);
  // A click on the selected item's label edits it, unless a double click follows.
  if (still == t && edit && Valid(*t, edit) && edit == t->selected) {
    t->clickEdit = edit;
    // A second press within this time kills the timer in TreeViewButtonDown, so a double click
    // does not open the editor.
    SetTimer(window, kTreeEditTimer, GetDoubleClickTime(), nullptr);
  }
  return 0;
}

}  // namespace

// The state is created at WM_NCCREATE and freed at WM_NCDESTROY. Windows sends some messages
// outside that span, and those go to the default procedure.
LRESULT CALLBACK TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Tree* t = StateOf<Tree>(window);
  if (!t && message != WM_NCCREATE) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE: SetState(window, new Tree); return DefWindowProcA(window, message, wParam, lParam);
    case WM_DESTROY:
      KillTimer(window, kTreeEditTimer);
      t->DropLabelEdit();  // going away with the tree: no answer is asked for
      CancelPress(window, *t);
      // Sends TVN_DELETEITEM for every item while the window still exists, so the parent can free
      // its data.
      Delete(window, *t, &t->root);
      return 0;
    case WM_NCDESTROY:
      // Detached before it is deleted, so a later message finds no state.
      SetState<Tree>(window, nullptr);
      // WM_DESTROY has normally emptied the set; whatever is left is freed here without
      // notifications.
      for (Item* item : t->live) delete item;
      delete t;
      return DefWindowProcA(window, message, wParam, lParam);
    // Paint fills the whole background.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(window, wParam, [&](HDC dc) { Paint(window, *t, dc); });
    case WM_SETFONT: {
      for (Item* item : t->live) item->labelWidth = -1;  // measured again in the new font
      LRESULT result = FontMessage(window, message, wParam, lParam, t->font);
      UpdateBars(window, *t);
      return result;
    }
    case WM_GETFONT: return FontMessage(window, message, wParam, lParam, t->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t->focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, TRUE);
      SendNotify(window, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case TVM_INSERTITEMA: return TreeViewInsertItem(window, t, message, wParam, lParam);
    case TVM_DELETEITEM: return TreeViewDeleteItem(window, t, message, wParam, lParam);
    case TVM_EXPAND: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      if (!Valid(*t, handle)) return FALSE;
      return Expand(window, *t, handle, static_cast<UINT>(wParam), false);
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->live.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      // A smaller indent would leave too little room for the button, which is 9 pixels wide and
      // centred in it.
      t->indent = std::max(static_cast<int>(wParam), 8);
      Changed(window, *t);
      return 0;
    case TVM_GETITEMHEIGHT: return RowHeight(*t);
    case TVM_SETITEMHEIGHT: return TreeViewSetItemHeight(window, t, message, wParam, lParam);
    case TVM_SETIMAGELIST:
    case TVM_GETIMAGELIST: return TreeViewImageList(window, t, message, wParam, lParam);
    case TVM_GETNEXTITEM: return TreeViewGetNextItem(window, t, message, wParam, lParam);
    case TVM_SELECTITEM: return TreeViewSelectItem(window, t, message, wParam, lParam);
    case TVM_GETITEMA:
    case TVM_SETITEMA: return TreeViewItem(window, t, message, wParam, lParam);
    case TVM_GETITEMRECT: return TreeViewGetItemRect(window, t, message, wParam, lParam);
    case TVM_GETVISIBLECOUNT: {
      RECT client;
      GetClientRect(window, &client);
      return client.bottom / RowHeight(*t);
    }
    case TVM_HITTEST: {
      auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!hit) return 0;
      return reinterpret_cast<LRESULT>(HitTest(window, *t, *hit));
    }
    case TVM_ENSUREVISIBLE: return TreeViewEnsureVisible(window, t, message, wParam, lParam);
    case TVM_SORTCHILDREN: return TreeViewSortChildren(window, t, message, wParam, lParam);
    case TVM_SORTCHILDRENCB: return TreeViewSortChildrenBy(window, t, message, wParam, lParam);
    case TVM_EDITLABELA: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      if (!Valid(*t, handle)) return 0;
      return reinterpret_cast<LRESULT>(EditLabel(window, *t, handle));
    }
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t->edit);
    // A nonzero wParam cancels the edit; zero commits it.
    case TVM_ENDEDITLABELNOW: return EndEdit(window, *t, wParam != 0) ? TRUE : FALSE;
    case TVM_CREATEDRAGIMAGE: {
      auto handle = reinterpret_cast<HTREEITEM>(lParam);
      if (!Valid(*t, handle)) return 0;
      return reinterpret_cast<LRESULT>(DragImageOf(window, *t, handle));
    }
    case WM_COMMAND: t->LabelCommand(window, wParam, lParam); return 0;
    case WM_TIMER: return TreeViewTimer(window, t, message, wParam, lParam);
    // A new size changes how many rows fit and with it the furthest scroll position.
    case WM_SIZE: Changed(window, *t); return 0;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: return TreeViewScroll(window, t, message, wParam, lParam);
    case WM_HSCROLL: return TreeViewScrollAcross(window, t, message, wParam, lParam);
    case WM_KEYDOWN: return TreeViewKeyDown(window, t, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: return TreeViewButtonDown(window, t, message, wParam, lParam);
    case WM_MOUSEMOVE: return TreeViewMouseMove(window, t, message, wParam, lParam);
    case WM_CAPTURECHANGED:
      // The capture went to another window or was released, so no release of the button is
      // expected here any more.
      if (reinterpret_cast<HWND>(lParam) != window) t->pressItem = nullptr;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return TreeViewButtonUp(window, t, message, wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vrcomctl
