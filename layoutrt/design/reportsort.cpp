// The "Sort Record Band" dialog: the fields a report may be sorted on, and the record band's
// sort list with each field's direction and place. The dialog works on copies; OK stores them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dlgutil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/data.h"
#include "layoutrt/fieldedit.h"

namespace layoutrt {
namespace lrreportsort {
// Runs a modal dialog that moves fields between an available list and a sorted list and orders the
// latter. RMsortDialog collects the entries into a SortDialog on its own stack, and sortProc finds
// that record again through a window property. Each list box mirrors one vector line for line, so
// a selected line number is used directly as a vector index. The editing functions therefore
// change the vectors first, rebuild the boxes with fill, and then set selection and buttons again.
// The record band is written only after the dialog has answered 1.
constexpr int kSortDialog = 28010, kHelpContext = 161;
constexpr int kAvailable = 258, kAdd = 207, kRemove = 211, kClear = 212, kSorted = 213, kDirection = 214, kUp = 216,
              kDown = 217;
constexpr char kRecordProp[] = "l";

// The order of sorted is the order of the sort keys. A field stands in one of the two vectors, and
// moving it takes it out of the other.
struct SortDialog {
  UIManager* document;
  std::vector<BandSortEntry> sorted, available;
};

// A link fed by a query answers ascending only.
bool queryFed(const TableLink* l) { return l && (l->linkOptions & 0x4008); }

std::string entryName(const BandSortEntry& e) {
  char table[260] = {}, field[260] = {}, text[600] = {};
  if (e.link) {
    FMgetTableMonicker(e.link, table);
    FMfieldName(e.link, e.fieldNumber, field);
  }
  FMformatFieldName(table, field, text, 0x8A0);
  return text;
}
// Direction 0 is ascending and shown as "+"; another value is descending and shown as "-".
std::string sortedLine(const BandSortEntry& e) { return std::string(e.direction ? "- " : "+ ") + entryName(e); }

// Returns the selected line numbers. The callers depend on their ascending order: add takes the
// last as its insertion point, move and remove walk them from one end. The count can be negative
// on an error, which gives an empty vector.
std::vector<int> selected(HWND dialog, int list) {
  const LRESULT n = SendDlgItemMessageA(dialog, list, LB_GETSELCOUNT, 0, 0);
  std::vector<int> out(n > 0 ? std::size_t(n) : 0);
  if (n > 0) SendDlgItemMessageA(dialog, list, LB_GETSELITEMS, WPARAM(n), LPARAM(out.data()));
  return out;
}
// A list box does not work out its own horizontal scroll range, so the widest line is measured
// here, with 4 pixels to spare.
void setExtent(HWND dialog, int list) {
  HWND box = GetDlgItem(dialog, list);
  HDC dc = GetDC(box);
  int widest = 0;
  const LRESULT n = SendMessageA(box, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[600] = {};
    SendMessageA(box, LB_GETTEXT, WPARAM(i), LPARAM(text));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    widest = std::max(widest, int(size.cx));
  }
  ReleaseDC(box, dc);
  SendMessageA(box, LB_SETHORIZONTALEXTENT, WPARAM(widest + 4), 0);
}
// Rebuilds both boxes from the vectors, which also loses their selections; callers set them again.
// The boxes must not sort their lines themselves, or line numbers would stop matching vector
// indices.
void fill(HWND dialog, SortDialog* d) {
  SendDlgItemMessageA(dialog, kAvailable, LB_RESETCONTENT, 0, 0);
  for (const BandSortEntry& e : d->available)
    SendDlgItemMessageA(dialog, kAvailable, LB_ADDSTRING, 0, LPARAM(entryName(e).c_str()));
  SendDlgItemMessageA(dialog, kSorted, LB_RESETCONTENT, 0, 0);
  for (BandSortEntry& e : d->sorted) {
    // The direction is corrected in the vector, not just on screen, so a descending entry over a
    // query-fed link is stored as ascending on OK.
    if (queryFed(e.link)) e.direction = 0;
    SendDlgItemMessageA(dialog, kSorted, LB_ADDSTRING, 0, LPARAM(sortedLine(e).c_str()));
  }
  setExtent(dialog, kAvailable);
  setExtent(dialog, kSorted);
}
void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
// The buttons of the sort list after its selection changed.
void sortButtons(HWND dialog, SortDialog* d) {
  const std::vector<int> s = selected(dialog, kSorted);
  const int count = int(d->sorted.size());
  const bool any = !s.empty();
  enable(dialog, kRemove, any);
  enable(dialog, kClear, count > 0);
  enable(dialog, kUp, any && count > 1 && std::find(s.begin(), s.end(), 0) == s.end());
  enable(dialog, kDown, any && count > 1 && std::find(s.begin(), s.end(), count - 1) == s.end());
  enable(dialog, kDirection, s.size() == 1 && !queryFed(d->sorted[std::size_t(s[0])].link));
}
// Selecting by message sends no LBN_SELCHANGE, so callers that need the buttons updated call
// sortButtons or enable themselves.
void selectLines(HWND dialog, int list, const std::vector<int>& lines) {
  SendDlgItemMessageA(dialog, list, LB_SETSEL, FALSE, -1);
  for (int i : lines) SendDlgItemMessageA(dialog, list, LB_SETSEL, TRUE, i);
}
void toggleDirection(HWND dialog, SortDialog* d) {
  const std::vector<int> s = selected(dialog, kSorted);
  if (s.size() != 1) return;
  BandSortEntry& e = d->sorted[std::size_t(s[0])];
  if (queryFed(e.link)) return;
  e.direction = e.direction ? 0 : 1;
  SendDlgItemMessageA(dialog, kSorted, LB_DELETESTRING, WPARAM(s[0]), 0);
  SendDlgItemMessageA(dialog, kSorted, LB_INSERTSTRING, WPARAM(s[0]), LPARAM(sortedLine(e).c_str()));
  selectLines(dialog, kSorted, s);
}
// Moves the selected lines by one place, by being -1 or 1. Downwards they are taken from the
// bottom: with A B C D and B, C selected, C swaps with D and then B with D, giving A D B C. From
// the top, B would be carried along twice.
void move(HWND dialog, SortDialog* d, int by) {
  std::vector<int> s = selected(dialog, kSorted);
  if (s.empty()) return;
  if (by > 0) std::reverse(s.begin(), s.end());
  std::vector<int> now;
  for (int i : s) {
    const int to = i + by;
    // Just the first line handled can hit the edge, so this return comes before a swap has been
    // made.
    if (to < 0 || to >= int(d->sorted.size())) return;
    std::swap(d->sorted[std::size_t(i)], d->sorted[std::size_t(to)]);
    now.push_back(to);
  }
  fill(dialog, d);
  if (now.empty()) now.push_back(int(d->sorted.size()) - 1);
  selectLines(dialog, kSorted, now);
  sortButtons(dialog, d);
  SetFocus(GetDlgItem(dialog, kSorted));
}
void add(HWND dialog, SortDialog* d) {
  const std::vector<int> picked = selected(dialog, kAvailable);
  if (picked.empty()) return;
  const std::vector<int> s = selected(dialog, kSorted);
  std::size_t at = s.empty() ? d->sorted.size() : std::size_t(s.back()) + 1;
  std::vector<int> lines;
  for (int i : picked) {
    BandSortEntry e = d->available[std::size_t(i)];
    // An entry that was sorted before may still carry its old direction; added again, it starts as
    // ascending.
    e.direction = 0;
    d->sorted.insert(d->sorted.begin() + std::ptrdiff_t(at), e);
    lines.push_back(int(at++));
  }
  // Erased from the back so that the remaining picked indices stay valid.
  for (auto it = picked.rbegin(); it != picked.rend(); ++it) d->available.erase(d->available.begin() + *it);
  fill(dialog, d);
  selectLines(dialog, kSorted, lines);
  enable(dialog, kAdd, false);
  sortButtons(dialog, d);
  SetFocus(GetDlgItem(dialog, kAvailable));
}
void clearAll(HWND dialog, SortDialog* d) {
  d->available.insert(d->available.end(), d->sorted.begin(), d->sorted.end());
  d->sorted.clear();
  fill(dialog, d);
  for (int id : {kClear, kAdd, kRemove, kUp, kDown, kDirection}) enable(dialog, id, false);
  SetFocus(GetDlgItem(dialog, kAvailable));
}
void remove(HWND dialog, SortDialog* d) {
  const std::vector<int> s = selected(dialog, kSorted);
  if (s.empty()) return;
  // Removing everything goes through clearAll, which also switches off the buttons that have
  // nothing left to act on.
  if (s.size() == d->sorted.size()) return clearAll(dialog, d);
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    d->available.push_back(d->sorted[std::size_t(*it)]);
    d->sorted.erase(d->sorted.begin() + *it);
  }
  fill(dialog, d);
  const int line = std::min(s.front(), int(d->sorted.size()) - 1);
  if (line >= 0) selectLines(dialog, kSorted, {line});
  sortButtons(dialog, d);
}
// The property has to be taken off before the window is destroyed, so both ways of closing pass
// through here.
void finish(HWND dialog, int answer) {
  RemovePropA(dialog, kRecordProp);
  EndDialog(dialog, answer);
}

INT_PTR CALLBACK sortProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has set the property.
  auto* d = static_cast<SortDialog*>(GetPropA(dialog, kRecordProp));
  switch (message) {
    case WM_INITDIALOG:
      d = reinterpret_cast<SortDialog*>(lParam);
      SetPropA(dialog, kRecordProp, d);
      CenterWindow(dialog);
      fill(dialog, d);
      enable(dialog, kClear, !d->sorted.empty());
      for (int id : {kAdd, kRemove, kDirection, kUp, kDown}) enable(dialog, id, false);
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE tells the dialog manager to leave the focus on OK, where it was just set.
      return FALSE;
    case WM_DRAWITEM:
      return DLGdrawButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) == 0 ? TRUE : FALSE;
    case WM_HELPKEY:
      SendMessageA(GetDesktop(dialog), WM_DOHELP, kHelpContext, 0);
      return TRUE;
    case WM_COMMAND: {
      if (!d) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case kSorted:
          if (code == LBN_SELCHANGE) sortButtons(dialog, d);
          if (code == LBN_DBLCLK) toggleDirection(dialog, d);
          return TRUE;
        case kAvailable:
          if (code == LBN_SELCHANGE) enable(dialog, kAdd, !selected(dialog, kAvailable).empty());
          if (code == LBN_DBLCLK) add(dialog, d);
          return TRUE;
        case kDirection: toggleDirection(dialog, d); return TRUE;
        case kUp: move(dialog, d, -1); return TRUE;
        case kDown: move(dialog, d, 1); return TRUE;
        case kAdd: add(dialog, d); return TRUE;
        case kRemove: remove(dialog, d); return TRUE;
        case kClear: clearAll(dialog, d); return TRUE;
        case IDOK: finish(dialog, 1); return TRUE;
        case IDCANCEL: finish(dialog, 0); return TRUE;
        case 9: SendMessageA(GetDesktop(dialog), WM_DOHELP, kHelpContext, 0); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

// Every link of the data model, leaving out the links below one fed by a query.
template <typename F>
void eachSortableLink(TableLink* l, F&& f) {
  // A query-fed link is still visited itself; only its details are skipped, and the walk goes on
  // with its siblings.
  for (; l; l = l->next) {
    f(l);
    if (queryFed(l)) continue;
    eachSortableLink(l->firstOneToOne, f);
    eachSortableLink(l->firstOneToMany, f);
  }
}
}  // namespace lrreportsort

using namespace lrreportsort;

// Returns 0 when the list was stored and also when the dialog was cancelled; other values are the
// codes of a refusal or failure.
int RMsortDialog(ReportBand* record) {
  UIManager* report = record ? static_cast<UIContainer*>(static_cast<UIObject*>(record))->manager : nullptr;
  FormMgr* f = FMrecord(report);
  if (!f) return kFDMInvalidTable;
  if (int rc = RMsortPrecheck(report)) return rc;
  SortDialog d{report, {}, {}};
  if (record->sortList) d.sorted = record->sortList->entries;
  eachSortableLink(f->dataModel, [&](TableLink* l) {
    const WORD count = l->cursorProps.fields;
    // Field numbers count from 1. Fields already in the sort list are left out of the available
    // ones, so a field cannot be picked twice.
    for (WORD n = 1; n <= count; ++n) {
      const WORD type = FMfieldType(l, n);
      if (type == 3 || !RMfieldIsSortable(report, l, n)) continue;
      const bool listed = std::any_of(d.sorted.begin(), d.sorted.end(),
                                      [&](const BandSortEntry& e) { return e.link == l && e.fieldNumber == n; });
      if (!listed) d.available.push_back(BandSortEntry{1, 0, type, l, n, 0});
    }
  });
  const INT_PTR answer = APdialogBoxParam(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kSortDialog), report->window,
                                          sortProc, reinterpret_cast<LPARAM>(&d));
  if (answer != 1) return 0;
  if (d.sorted.empty()) {
    delete record->sortList;
    record->sortList = nullptr;
  } else {
    // The list is allocated only when there is something to store. If that fails, the report is
    // not marked as modified.
    if (!record->sortList) record->sortList = new (std::nothrow) BandSortList;
    if (!record->sortList) return 33025;
    record->sortList->entries = d.sorted;
  }
  FMsetModified(report, 1);
  return 0;
}
}  // namespace layoutrt
