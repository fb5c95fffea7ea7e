// The filter dialogs. "Filter Tables" edits the order, key range and field filters of every
// table of a data model and applies the changed structures together; "Field Filter" edits
// and applies one field's filter; "Set Range for Index" edits the key range of one filter
// structure. They work on working filter structures of the links and hand them to the
// links only when applied.
#include "fltdlg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "dbprompt.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltstruct.h"
#include "idxlist.h"
#include "coresvc/resload.h"
#include "tblengine.h"
#include "tblintern.h"

namespace csfltdlg {

enum : UINT {
  kStrFilterFor = 26008,
  kStrEndHint = 26009,
  kStrStartHint = 26010,
  kStrPartialHint = 26011,
  kStrRangeHint = 26012,
  kStrValueHint = 26013,
  kStrEmptyValue = 26014,
  kStrBadIndex = 26015,
};

// Help contexts.
enum : LPARAM { kHelpTables = 52, kHelpField = 50, kHelpRange = 143 };

// Errors of the range dialog that are its own.
enum : WORD { kRngBadIndex = 100, kRngEmptyValue = 102, kRngNoStart = 103, kRngNoEnd = 104 };

// EM_LIMITTEXT holds the filter and range edits to this length, and TextOf reads into a buffer two
// bytes larger, so a full edit of 255 characters plus its terminator comes back whole. Raise both
// together.
const int kTextMax = 255;

// The buffer starts as an empty string, so a load that writes nothing gives an empty text and not
// stack garbage.
std::string Load(UINT id) {
  char text[512] = "";
  APloadStringA(nullptr, id, text, sizeof text);
  return text;
}

std::string TextOf(HWND dialog, int id) {
  char text[kTextMax + 2] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Strips blanks and tabs at both ends; a text of nothing else becomes empty. For "  >5 " a is 2
// and b is 3, which leaves ">5". Field filters pass through here before they are compared or set,
// while the range dialog takes its values untrimmed, so a single blank counts as a value there.
std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Replaces the first "%s", or the first "%d" when there is no "%s", by plain text substitution. No
// printf is involved, so a percent sign in a field name does no harm, and a format without a
// placeholder comes back unchanged.
std::string Filled(const std::string& format, const std::string& value) {
  std::string t = format;
  size_t at = t.find("%s");
  if (at == std::string::npos) at = t.find("%d");
  if (at != std::string::npos) t.replace(at, 2, value);
  return t;
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
void Show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

APInfo* AppOfWindow(HWND window) { return HWNDtoAPInfo(window); }

// Owner hooks are optional: without an owner or a flags hook the answer is 0, which FieldProc
// reads as "do not defer".
DWORD OwnerFlags(FormMgr* owner) {
  const TableLinkOwnerHooks& h = coresvc::tbl::OwnerHooks();
  return owner && h.flags ? h.flags(owner) : 0;
}

HWND OwnerWindow(FormMgr* owner) {
  const TableLinkOwnerHooks& h = coresvc::tbl::OwnerHooks();
  return owner && h.window ? h.window(owner) : nullptr;
}

bool IsDetail(const TableLink* link) { return link->master != nullptr; }

// Engine types that take no filter: BLOB, bytes, IEEE float, variable bytes, and type 16.
bool Filterable(const ZqeFieldDesc& d) {
  if (d.type == 3 || d.type == 9 || d.type == 15 || d.type == 16) return false;
  DWORD rights;
  // The rights are a DWORD at byte 4 of the reserved area, copied out with memcpy so that no
  // alignment is assumed. The value 2 bars the field from filtering, and FullRights accepts 0
  // alone. Any other value can therefore be filtered in the tables dialog but shows a disabled
  // label in the range dialog.
  std::memcpy(&rights, d.reserved + 4, 4);
  return rights != 2;
}

bool FullRights(const ZqeFieldDesc& d) {
  DWORD rights;
  std::memcpy(&rights, d.reserved + 4, 4);
  return rights == 0;
}

// A field without a name is shown by its number, so labels and titles do not stay blank.
std::string FieldName(TableLink* link, WORD n) {
  LPCSTR name = FMnameOfField(link, n);
  return name ? name : std::to_string(n);
}

std::string IndexName(TableLink* link, const ZqeIndexDesc* d) {
  char name[400] = "";
  if (FMisDbase(link))
    MTDformatXbaseIndexName(link, d, name, sizeof name);
  else
    MTDformatIndexName(link, d, name, sizeof name);
  return name;
}

void Help(HWND window, LPARAM context) {
  if (window) SendMessageA(window, WM_DOHELP, 0, context);
}

// =========================================================================================
// "Set Range for Index"

struct RangeDialog {
  HWND dialog = nullptr;
  HWND parent = nullptr;  // the caller's parent window: help
  HWND window = nullptr;  // errors
  FilterStruct* fs = nullptr;
  IndexList* list = nullptr;
  const ZqeIndexDesc* index = nullptr;  // in the list
  int keys = 0;                         // key fields shown (at most five)
  int rangeRow = -1;                    // 0-based row of the range field, -1 without a range
  // Set by EN_CHANGE. RangeSwitched turns this row into the range row when "Set Range" is checked;
  // while it is -1 the row is worked out from the filled edits.
  int lastEdited = -1;                  // the exact row edited last
  // True while the code itself writes to the edits. SetDlgItemText raises EN_CHANGE just as typing
  // does, and without this guard the code's own writes would overwrite lastEdited.
  bool filling = false;
  WORD result = TL_CANCELLED;  // until OK
};

int ExactId(int row) { return IDC_RNG_EXACT + row; }

TableLink* LinkOf(RangeDialog& d) { return d.fs->link; }

// Decides whether a partial match is offered at all: the key field in that row must be
// alphanumeric. A missing index or a row outside the key gives false, so callers may pass a
// rangeRow of -1.
bool KeyIsAlpha(RangeDialog& d, int row) {
  if (!d.index || row < 0 || row >= d.index->keyFieldCount) return false;
  const ZqeFieldDesc* f = FMfldDesc(LinkOf(d), d.index->keyFields[row]);
  return f && f->type == ZQE_FLD_ALPHA;
}

// GetWindowRect answers in screen coordinates, but MoveWindow places a child in client coordinates
// of its parent, so the rectangle is mapped before MoveTo can use it.
RECT ControlRect(HWND dialog, int id) {
  RECT r = {};
  HWND c = GetDlgItem(dialog, id);
  GetWindowRect(c, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void MoveTo(HWND dialog, int id, const RECT& r) {
  MoveWindow(GetDlgItem(dialog, id), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// Shows the rows for the present range state: exact rows before the range row, the start
// edit in the range row and the end edit below it.
void LayOutRange(RangeDialog& d) {
  HWND w = d.dialog;
  for (int i = 0; i < RNG_DLG_ROWS; i++) {
    // With three key fields and rangeRow 1, the exact edit of row 0 and the labels of rows 0 and 1
    // are shown. The start edit then covers row 1 and the end edit lies one row below. With
    // rangeRow -1 each key row shows its label and exact edit.
    bool key = i < d.keys;
    bool exact = key && (d.rangeRow < 0 || i < d.rangeRow);
    Show(w, ExactId(i), exact);
    bool label = key && (d.rangeRow < 0 || i <= d.rangeRow);
    Show(w, IDC_RNG_LABEL + i, label);
  }
  bool range = d.rangeRow >= 0;
  Show(w, IDC_RNG_START, range);
  Show(w, IDC_RNG_END, range);
  Show(w, IDC_RNG_END_LABEL, range);
  if (range) {
    // The exact edit of the range row is hidden by now, but a hidden window keeps its position, so
    // it still serves as the template for the start edit.
    RECT start = ControlRect(w, ExactId(d.rangeRow));
    MoveTo(w, IDC_RNG_START, start);
    RECT rowLabel = ControlRect(w, IDC_RNG_LABEL + d.rangeRow);
    // The row distance comes from the next exact edit. The last row has none, so its own height
    // plus 4 stands in: an edit from 40 to 54 gives a step of 18.
    int step = d.rangeRow + 1 < RNG_DLG_ROWS ? ControlRect(w, ExactId(d.rangeRow + 1)).top - start.top
                                             : (start.bottom - start.top) + 4;
    RECT end = start;
    OffsetRect(&end, 0, step);
    MoveTo(w, IDC_RNG_END, end);
    OffsetRect(&rowLabel, 0, step);
    MoveTo(w, IDC_RNG_END_LABEL, rowLabel);
  }
  bool partial = range && KeyIsAlpha(d, d.rangeRow);
  Show(w, IDC_RNG_PARTIAL, partial);
}

void RangeStatus(RangeDialog& d, const std::string& text) { SetDlgItemTextA(d.dialog, IDC_RNG_STATUS, text.c_str()); }

// Loads the structure's index and range into the controls. The order matters: the index is found
// first, as the number of key rows and the labels depend on it, and the layout comes last, once
// rangeRow is known. False makes RangeProc close the dialog as cancelled.
bool SetupRange(RangeDialog& d) {
  HWND w = d.dialog;
  TableLink* link = LinkOf(d);
  if (MTDbuildIndexList(link, &d.list) || !d.list) return false;
  // The structure's index is looked up in the link's index list. If no entry matches, index stays
  // null, no key rows are shown, "Set Range" is disabled and BuildRange refuses with kRngBadIndex.
  ZqeIndexDesc* mine = nullptr;
  FLgetFilterIndex(d.fs, nullptr, &mine);
  for (DWORD i = 0; i < d.list->count; i++) {
    if (MTDsameIndex(link, &d.list->entries[i], mine)) {
      d.index = &d.list->entries[i];
      break;
    }
  }
  char* buffer = nullptr;
  unsigned length = 0;
  int partial = 0;
  if (FLgetOrderRange(d.fs, &buffer, &length, &partial)) return false;
  std::vector<std::string> texts;
  // The range is a run of zero-terminated strings: the exact values in key order, then start, then
  // end. "A\0B\0C\0" has length 6 and splits into A, B and C, that is one exact value, start B and
  // end C. Empty strings count as entries, so the last two positions keep their meaning.
  for (unsigned at = 0; buffer && at < length;) {
    std::string t = buffer + at;
    texts.push_back(t);
    at += unsigned(t.size()) + 1;
  }
  fastfree(buffer);
  d.keys = d.index ? std::min<int>(d.index->keyFieldCount, RNG_DLG_ROWS) : 0;
  d.filling = true;
  for (int i = 0; i < RNG_DLG_ROWS; i++) SendDlgItemMessageA(w, ExactId(i), EM_LIMITTEXT, kTextMax, 0);
  SendDlgItemMessageA(w, IDC_RNG_START, EM_LIMITTEXT, kTextMax, 0);
  SendDlgItemMessageA(w, IDC_RNG_END, EM_LIMITTEXT, kTextMax, 0);
  int exactCount = texts.size() >= 2 ? int(texts.size()) - 2 : 0;
  for (int i = 0; i < exactCount && i < RNG_DLG_ROWS; i++) SetDlgItemTextA(w, ExactId(i), texts[size_t(i)].c_str());
  std::string start = texts.size() >= 2 ? texts[texts.size() - 2] : "";
  std::string end = texts.size() >= 2 ? texts[texts.size() - 1] : "";
  // Start and end are stored even when there is no range, both empty. Only a text in one of them
  // turns the range row on; it follows directly after the exact values and is held within the rows
  // of the dialog.
  if (!start.empty() || !end.empty()) {
    d.rangeRow = std::min(exactCount, RNG_DLG_ROWS - 1);
    SetDlgItemTextA(w, IDC_RNG_START, start.c_str());
    SetDlgItemTextA(w, IDC_RNG_END, end.c_str());
    CheckDlgButton(w, IDC_RNG_SETRANGE, BST_CHECKED);
    CheckDlgButton(w, IDC_RNG_PARTIAL, partial ? BST_CHECKED : BST_UNCHECKED);
  }
  SetDlgItemTextA(w, IDC_RNG_INDEX, d.index ? IndexName(link, d.index).c_str() : "");
  for (int i = 0; i < RNG_DLG_ROWS; i++) {
    if (i >= d.keys) continue;
    WORD n = d.index->keyFields[i];
    SetDlgItemTextA(w, IDC_RNG_LABEL + i, FieldName(link, n).c_str());
    const ZqeFieldDesc* f = FMfldDesc(link, n);
    bool full = f && FullRights(*f);
    Enable(w, IDC_RNG_LABEL + i, full);
  }
  Enable(w, IDC_RNG_SETRANGE, d.keys > 0);
  LayOutRange(d);
  d.filling = false;
  // Row 0's exact edit is hidden when the range begins on the first key field, so the focus goes
  // to the start edit in that case. RangeProc returns FALSE from WM_INITDIALOG to keep this
  // choice.
  SetFocus(GetDlgItem(w, exactCount > 0 || d.rangeRow < 0 ? ExactId(0) : IDC_RNG_START));
  return true;
}

// Switches between exact rows and a range without losing the value in the row concerned. Switching
// on moves that row's exact text into the start edit; switching off moves the start text back to
// the same row and drops the end. The filling flag is held over both moves.
void RangeSwitched(RangeDialog& d) {
  HWND w = d.dialog;
  d.filling = true;
  if (Checked(w, IDC_RNG_SETRANGE)) {
    int row = d.lastEdited;
    if (row < 0) {
      int lastFull = -1;
      for (int i = 0; i < d.keys; i++)
        if (!TextOf(w, ExactId(i)).empty()) lastFull = i;
      // Without an edited row the range goes to the row after the last filled one. Values in rows
      // 0 and 1 give row 2; if all three rows of a three-field key are filled, row 3 is cut back
      // to 2 by the clamp below.
      row = lastFull + 1;
    }
    // The inner max keeps the upper bound at 0 when there are no key rows; otherwise it would be
    // -1.
    row = std::max(0, std::min(row, std::max(d.keys, 1) - 1));
    d.rangeRow = row;
    SetDlgItemTextA(w, IDC_RNG_START, TextOf(w, ExactId(row)).c_str());
    // Nothing may follow the range field, so the exact texts from its row on are cleared. The
    // row's own text was copied to the start edit just before, which is why the copy has to come
    // first.
    for (int i = row; i < RNG_DLG_ROWS; i++) SetDlgItemTextA(w, ExactId(i), "");
    CheckDlgButton(w, IDC_RNG_PARTIAL, BST_CHECKED);
    SetDlgItemTextA(w, IDC_RNG_END, "");
    LayOutRange(d);
    d.filling = false;
    SetFocus(GetDlgItem(w, IDC_RNG_START));
  } else {
    // The row is saved before rangeRow is reset, since the text goes back there and the focus
    // follows it.
    int row = std::max(d.rangeRow, 0);
    SetDlgItemTextA(w, ExactId(row), TextOf(w, IDC_RNG_START).c_str());
    SetDlgItemTextA(w, IDC_RNG_START, "");
    SetDlgItemTextA(w, IDC_RNG_END, "");
    d.rangeRow = -1;
    LayOutRange(d);
    d.filling = false;
    SetFocus(GetDlgItem(w, ExactId(row)));
  }
}

void RangeHint(RangeDialog& d, int id) {
  UINT text = kStrValueHint;
  if (id == IDC_RNG_SETRANGE)
    text = kStrRangeHint;
  else if (id == IDC_RNG_START)
    text = kStrStartHint;
  else if (id == IDC_RNG_END)
    text = kStrEndHint;
  else if (id == IDC_RNG_PARTIAL)
    text = kStrPartialHint;
  RangeStatus(d, Load(text));
}

// The text of a refusal: the dialog's own errors, or the error category's text.
std::string RangeErrorText(RangeDialog& d, WORD error, int position) {
  switch (error) {
    case kRngBadIndex: return Load(kStrBadIndex);
    // A missing start counts as an empty value at the position of the range field, hence the
    // shared text. The position is 1-based.
    case kRngEmptyValue:
    case kRngNoStart: return Filled(Load(kStrEmptyValue), std::to_string(position));
    case kRngNoEnd: return Load(kStrEndHint);
    default: break;
  }
  std::string text;
  // ErrorToString hands over a string that the caller releases with fastfree, so it is copied
  // first. With no text the status line is set to an empty string.
  if (LPSTR t = ErrorToString(AppOfWindow(d.window), error)) {
    text = t;
    fastfree(t);
  }
  return text;
}

// Checks one exact value by putting it into a blank record for its key field.
WORD CheckExact(RangeDialog& d, BYTE* record, int row, const std::string& text) {
  TableLink* link = LinkOf(d);
  // The check is done by the link's putField callback. A link without one has its values accepted
  // as typed.
  if (!link->callbacks || !link->callbacks->putField) return 0;
  TLValueRecord value;
  std::memset(&value, 0, sizeof value);
  value.kind = TL_VALUE_TEXT;
  // The value record carries only a pointer to the text, so this writable, zero-terminated copy
  // has to live until putField returns.
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back(0);
  LPSTR p = copy.data();
  std::memcpy(reinterpret_cast<BYTE*>(&value) + offsetof(TLValueRecord, text), &p, sizeof p);
  return WORD(link->callbacks->putField(link, record, d.index->keyFields[row], &value));
}

// Builds the range from the edits and sets it; 0 or the error (with the field position of
// errors 102 and 103 in *position).
WORD BuildRange(RangeDialog& d, int* position) {
  HWND w = d.dialog;
  TableLink* link = LinkOf(d);
  if (!d.index || d.keys == 0) return kRngBadIndex;
  bool range = Checked(w, IDC_RNG_SETRANGE) && d.rangeRow >= 0;
  int exactRows = range ? d.rangeRow : d.keys;
  std::vector<std::string> exact;
  int firstEmpty = -1;
  // Empty rows are allowed only after the last filled one, because a key prefix cannot skip a
  // field. "A", "", "C" is refused with position 2, the first empty row, while "A", "", "" gives
  // one exact value.
  for (int i = 0; i < exactRows; i++) {
    std::string t = TextOf(w, ExactId(i));
    if (t.empty()) {
      if (firstEmpty < 0) firstEmpty = i;
      continue;
    }
    if (firstEmpty >= 0) {
      *position = firstEmpty + 1;
      return kRngEmptyValue;
    }
    exact.push_back(t);
  }
  std::string start, end;
  if (range) {
    start = TextOf(w, IDC_RNG_START);
    end = TextOf(w, IDC_RNG_END);
    // The range field follows the exact fields in the key, so once start or end has a text, every
    // row before it must be filled as well. If both are empty, trailing empty rows stay allowed.
    if ((!start.empty() || !end.empty()) && firstEmpty >= 0) {
      *position = firstEmpty + 1;
      return kRngEmptyValue;
    }
    // Start and end come in pairs. A start alone is refused with kRngNoEnd, an end alone with
    // kRngNoStart and the position of the range field.
    if (!start.empty() && end.empty()) return kRngNoEnd;
    if (start.empty() && !end.empty()) {
      *position = d.rangeRow + 1;
      return kRngNoStart;
    }
  }
  // The exact values can be tested only against an open cursor, which initialises the blank
  // record. Start and end are not tested here. A missing initRecord call refuses the range with
  // ZQE_NOTBUILT.
  if (!exact.empty() && link->cursor) {
    WORD size = link->cursorProps.recBufSize;
    std::vector<BYTE> record(size ? size : 1);
    WORD r = coresvc::tbl::Calls().initRecord ? coresvc::tbl::Calls().initRecord(link->cursor, record.data())
                                              : WORD(ZQE_NOTBUILT);
    if (r) return r;
    // Since gaps were refused above, exact[i] belongs to key row i, and the list position can
    // serve as the row.
    for (size_t i = 0; i < exact.size(); i++)
      if (WORD e = CheckExact(d, record.data(), int(i), exact[i])) return e;
  }
  // With no text at all the range is removed, and the index of the structure stays as it was.
  if (exact.empty() && start.empty() && end.empty()) {
    FLsetOrderRange(d.fs, nullptr, 0, 0);
    return 0;
  }
  // Writes the layout that SetupRange reads. Start and end are appended even when empty, because
  // the reader takes the last two strings for them. Exact values A and B without a range give
  // "A\0B\0\0\0", six bytes.
  std::string bytes;
  for (const std::string& t : exact) bytes += t + '\0';
  bytes += start + '\0';
  bytes += end + '\0';
  char* buffer = static_cast<char*>(fastmalloc(DWORD(bytes.size() + 1)));
  if (!buffer) return SRVERR_OUT_OF_MEMORY;
  std::memcpy(buffer, bytes.data(), bytes.size());
  // One more zero follows the counted bytes; the length handed on does not include it.
  buffer[bytes.size()] = 0;
  // RangeSwitched checks the partial box for any field, also where LayOutRange hides it. The field
  // type therefore has to be asked again, or a hidden check mark would make a numeric range
  // partial.
  int partial = range && KeyIsAlpha(d, d.rangeRow) && Checked(w, IDC_RNG_PARTIAL) ? 1 : 0;
  // The structure takes the index the range was made for.
  FLsetFilterIndex(d.fs, FLT_ORDER_OWN, const_cast<ZqeIndexDesc*>(d.index));
  FLsetOrderRange(d.fs, buffer, unsigned(bytes.size()), partial);
  return 0;
}

INT_PTR CALLBACK RangeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state pointer arrives with WM_INITDIALOG and is null for messages sent before it, so the
  // other cases test it.
  RangeDialog* d = reinterpret_cast<RangeDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<RangeDialog*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      d->dialog = dialog;
      if (!SetupRange(*d)) {
        d->result = TL_CANCELLED;
        EndDialog(dialog, 0);
      }
      return FALSE;
    }
    case WM_FLT_HELP:
      if (d) Help(d->parent, kHelpRange);
      return TRUE;
    case WM_COMMAND: {
      if (!d) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      // Focus notices bring up the hint for the control. For buttons the id is tested too, so that
      // OK, Cancel and Help leave the status line alone.
      if (code == EN_SETFOCUS || (code == BN_SETFOCUS && (id == IDC_RNG_SETRANGE || id == IDC_RNG_PARTIAL))) {
        RangeHint(*d, id);
        return TRUE;
      }
      if (code == EN_CHANGE && !d->filling && id >= IDC_RNG_EXACT && id < IDC_RNG_EXACT + RNG_DLG_ROWS) {
        d->lastEdited = id - IDC_RNG_EXACT;
        return TRUE;
      }
      if (id == IDC_RNG_SETRANGE && code == BN_CLICKED) {
        RangeSwitched(*d);
        return TRUE;
      }
      if (id == IDOK) {
        int position = 0;
        WORD r = BuildRange(*d, &position);
        // A refusal is shown in the status line and the dialog stays open for correction. Running
        // out of memory is different: it closes the dialog with that error as the result, and
        // FMsetRangeDialog reports it.
        if (r && r != SRVERR_OUT_OF_MEMORY) {
          RangeStatus(*d, RangeErrorText(*d, r, position));
          MessageBeep(MB_ICONEXCLAMATION);
          return TRUE;
        }
        d->result = r;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        d->result = TL_CANCELLED;
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (id == IDHELP) {
        SendMessageA(dialog, WM_FLT_HELP, 0, 0);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// =========================================================================================
// "Filter Tables"

enum : DWORD { kModified = 0x1, kIndexOrder = 0x2, kErrorPending = 0x4, kCommitting = 0x8 };

struct TableEntry {
  TableLink* link = nullptr;
  FilterStruct* fs = nullptr;  // null once applied
  // Index key fields come first, then the rest in table order (see BuildFields). An edit's field
  // is fields[top + row].
  std::vector<WORD> fields;    // field numbers of the rows
  DWORD state = 0;
  IndexList* list = nullptr;
  const ZqeIndexDesc* chosen = nullptr;  // in the list
  int filtered = 0;                      // fields with a filter text
};

struct TablesDialog {
  HWND dialog = nullptr;
  HWND window = nullptr;  // help and errors
  FormMgr* owner = nullptr;
  std::vector<TableEntry> entries;
  int selected = 0;
  int top = 0;           // first field shown
  // This is a row on screen, not a field. Anything that scrolls or reorders the rows has to commit
  // or reset it first, or the text would be stored for another field.
  int lastChanged = -1;  // row of the edit last changed, -1 when none
  int errorRow = -1;     // the refused edit and the error position in it
  int errorPosition = 0;
  int defer = 0;
  bool filling = false;
  APInfo* app = nullptr;
};

int RowEdit(int row) { return IDC_FLT_ROW_EDIT + 2 * row; }
int RowLabel(int row) { return IDC_FLT_ROW_LABEL + 2 * row; }
// Inverse of RowEdit. Labels and edits use every second id, so an offset of 4 is row 2, while an
// odd offset or one beyond the last row gives -1.
int RowOfEdit(int id) {
  int k = id - IDC_FLT_ROW_EDIT;
  return k >= 0 && k % 2 == 0 && k / 2 < FLT_DLG_ROWS ? k / 2 : -1;
}

// Walks the link tree depth first: a table, its one-to-one details, its one-to-many details, then
// its next sibling. One-to-one details get no entry of their own, but their subtrees are still
// searched. A closed table is opened here and left out if that fails. A null root adds nothing.
void CollectEntries(TableLink* link, std::vector<TableEntry>& out) {
  for (; link; link = link->next) {
    bool candidate = (!link->master || (link->linkOptions & TLO_ONE_TO_MANY)) && !(link->linkOptions & 0x0020);
    if (candidate && (link->cursor || FMopenTable(link, TLOPEN_DATA) == 0) && link->cursor) {
      TableEntry e;
      e.link = link;
      out.push_back(e);
    }
    CollectEntries(link->firstOneToOne, out);
    CollectEntries(link->firstOneToMany, out);
  }
}

// Field numbers start at 1. An entry whose structure has been applied has a null fs and counts as
// 0.
int CountFiltered(TableEntry& e) {
  int n = 0;
  for (DWORD i = 1; e.fs && i <= e.fs->fieldCount; i++) {
    const char* t = FLgetFldFilterExpr(e.fs, WORD(i));
    if (t && t[0]) n++;
  }
  return n;
}

bool PrepareEntry(TableEntry& e) {
  e.fs = FLgetFilterStruct(e.link, -1);
  if (!e.fs) return false;
  e.fs->flags &= ~DWORD(FLT_UNUSABLE);
  e.filtered = CountFiltered(e);
  unsigned flags = 0;
  ZqeIndexDesc* desc = nullptr;
  FLgetFilterIndex(e.fs, &flags, &desc);
  bool keyed = desc && (desc->keyFieldCount > 0 || desc->name[0]);
  // "Order by" starts checked for a table that is not a detail, has a usable index and is not in
  // natural order. A detail's order is fixed by its link, so the bit stays clear there.
  if (!IsDetail(e.link) && keyed && (flags & FLT_ORDER_MASK) != FLT_ORDER_NATURAL) e.state |= kIndexOrder;
  return true;
}

std::string ListText(TableEntry& e) {
  char name[300] = "";
  FMfmtTable(e.link, name, sizeof name - 1, 0x821);
  std::string shown = e.filtered ? "*" : " ";
  for (const char* p = name; *p; p++) {
    if (*p == '&') shown += '&';
    shown += *p;
  }
  return shown + " ";
}

void FillTableList(TablesDialog& d) {
  HWND box = GetDlgItem(d.dialog, IDC_FLT_TABLES);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  HDC dc = GetDC(box);
  // A DC from GetDC carries the system font, so the list's own font is selected for measuring. A
  // list box does not work out its horizontal extent itself; without the widest width set below,
  // long names could not be scrolled into view.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0)));
  LONG widest = 0;
  for (TableEntry& e : d.entries) {
    std::string t = ListText(e);
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SIZE size = {};
    GetTextExtentPoint32A(dc, t.c_str(), int(t.size()), &size);
    widest = std::max(widest, LONG(size.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  SendMessageA(box, LB_SETHORIZONTALEXTENT, WPARAM(widest + 4), 0);
  SendMessageA(box, LB_SETCURSEL, WPARAM(d.selected), 0);
}

// The table list's first character follows whether the table has field filters.
void MarkTable(TablesDialog& d, int at) {
  TableEntry& e = d.entries[size_t(at)];
  int before = e.filtered;
  e.filtered = CountFiltered(e);
  // The text changes only when the count moves between zero and non-zero, so going from one filter
  // to two leaves the list untouched.
  if ((before > 0) == (e.filtered > 0)) return;
  HWND box = GetDlgItem(d.dialog, IDC_FLT_TABLES);
  LRESULT selected = SendMessageA(box, LB_GETCURSEL, 0, 0);
  std::string t = ListText(e);
  // A list box has no message to change an entry's text, so the entry is deleted and inserted
  // again. That loses the selection, which is put back afterwards; LB_SETCURSEL sends no
  // LBN_SELCHANGE, so this does not switch pages.
  SendMessageA(box, LB_DELETESTRING, WPARAM(at), 0);
  SendMessageA(box, LB_INSERTSTRING, WPARAM(at), reinterpret_cast<LPARAM>(t.c_str()));
  SendMessageA(box, LB_SETCURSEL, WPARAM(selected), 0);
}

const ZqeIndexDesc* OrderIndex(TableEntry& e) {
  if (IsDetail(e.link)) return &e.link->indexDesc;
  return e.chosen;
}

// Lists the fields that can be filtered, those of the order index first. With four filterable
// fields and an index on 3 and 1 the rows are 3, 1, 2, 4. The taken flags, sized for 1-based
// numbers, keep a key field from appearing twice.
void BuildFields(TableEntry& e) {
  e.fields.clear();
  TableLink* link = e.link;
  WORD count = link->cursorProps.fields;
  std::vector<bool> taken(size_t(count) + 1, false);
  auto usable = [&](WORD n) {
    if (n < 1 || n > count || taken[n]) return false;
    const ZqeFieldDesc* f = FMfldDesc(link, n);
    if (!f || !Filterable(*f)) return false;
    // The fields that tie a detail to its master already get their values from the link, so they
    // are not offered for a filter.
    if (IsDetail(link))
      for (DWORD i = 0; link->detailFields && i < link->linkFieldCount; i++)
        if (link->detailFields[i] == n) return false;
    return true;
  };
  if (const ZqeIndexDesc* ix = OrderIndex(e); ix && !ix->expIdx) {
    for (WORD i = 0; i < ix->keyFieldCount && i < 16; i++) {
      WORD n = ix->keyFields[i];
      if (usable(n)) {
        taken[n] = true;
        e.fields.push_back(n);
      }
    }
  }
  for (WORD n = 1; n <= count; n++)
    if (usable(n)) {
      taken[n] = true;
      e.fields.push_back(n);
    }
}

bool IsKeyRow(TableEntry& e, WORD n) {
  if (IsDetail(e.link) || !(e.state & kIndexOrder) || !e.chosen || e.chosen->expIdx) return false;
  for (WORD i = 0; i < e.chosen->keyFieldCount && i < 16; i++)
    if (e.chosen->keyFields[i] == n) return true;
  return false;
}

void ShowRows(TablesDialog& d) {
  TableEntry& e = d.entries[size_t(d.selected)];
  HWND w = d.dialog;
  int count = int(e.fields.size());
  // Keeps the page full where possible: top ends at count minus the rows, or at 0 when all fields
  // fit.
  d.top = std::max(0, std::min(d.top, count - FLT_DLG_ROWS));
  // Filling the edits raises EN_CHANGE; the flag keeps TablesProc from taking that for typing and
  // setting lastChanged.
  d.filling = true;
  for (int row = 0; row < FLT_DLG_ROWS; row++) {
    int at = d.top + row;
    bool shown = at < count;
    Show(w, RowLabel(row), shown);
    Show(w, RowEdit(row), shown);
    if (!shown) continue;
    WORD n = e.fields[size_t(at)];
    std::string label = FieldName(e.link, n);
    if (IsKeyRow(e, n)) label += " *";
    SetDlgItemTextA(w, RowLabel(row), label.c_str());
    const char* text = FLgetFldFilterExpr(e.fs, n);
    SetDlgItemTextA(w, RowEdit(row), text ? text : "");
  }
  d.filling = false;
  HWND bar = GetDlgItem(w, IDC_FLT_SCROLL);
  if (count > FLT_DLG_ROWS) {
    // The scroll bar counts from 1, top from 0. With two fields more than rows the range is 1 to
    // 3, and Scroll subtracts the 1 again.
    SetScrollRange(bar, SB_CTL, 1, count - FLT_DLG_ROWS + 1, FALSE);
    SetScrollPos(bar, SB_CTL, d.top + 1, TRUE);
    ShowWindow(bar, SW_SHOW);
  } else {
    ShowWindow(bar, SW_HIDE);
  }
}

void FillIndexList(TablesDialog& d, TableEntry& e) {
  HWND w = d.dialog;
  HWND box = GetDlgItem(w, IDC_FLT_INDEXES);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  if (IsDetail(e.link)) {
    std::string name = IndexName(e.link, &e.link->indexDesc);
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    return;
  }
  // The list is built once per table and kept, because chosen points into it. Names are added in
  // list order, as ChooseIndex takes the list box position for the entry's position.
  if (!e.list) MTDbuildIndexList(e.link, &e.list);
  if (!e.list) return;
  for (DWORD i = 0; i < e.list->count; i++) {
    std::string name = IndexName(e.link, &e.list->entries[i]);
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

void EnableOrder(TablesDialog& d, TableEntry& e) {
  HWND w = d.dialog;
  bool detail = IsDetail(e.link);
  // The order is left alone when the structure says so and no index of the list was recognised.
  // All three order controls are then disabled, so the unknown order cannot be changed by
  // accident.
  bool leave = e.fs && (e.fs->flags & FLT_ORDER_MASK) == FLT_ORDER_LEAVE && !detail && !e.chosen;
  bool order = (e.state & kIndexOrder) != 0;
  CheckDlgButton(w, IDC_FLT_ORDERBY, order && !detail && !leave ? BST_CHECKED : BST_UNCHECKED);
  Enable(w, IDC_FLT_ORDERBY, !detail && !leave);
  Enable(w, IDC_FLT_INDEXES, !detail && !leave && order);
  Enable(w, IDC_FLT_RANGE, !detail && !leave && order && e.chosen && e.chosen->keyFieldCount > 0 && !e.chosen->expIdx);
}

// Shows the selected table, and each step needs the one before: the index list must exist to find
// chosen, chosen decides the field order in BuildFields, and EnableOrder and ShowRows read both.
// Rows are renumbered, so top and lastChanged start afresh.
void ShowPage(TablesDialog& d) {
  TableEntry& e = d.entries[size_t(d.selected)];
  HWND w = d.dialog;
  bool detail = IsDetail(e.link);
  bool xbase = !detail && FMisDbase(e.link);
  Enable(w, IDC_FLT_XBASE_LABEL, xbase);
  Enable(w, IDC_FLT_XBASE_EDIT, xbase);
  SetDlgItemTextA(w, IDC_FLT_XBASE_EDIT, "");
  FillIndexList(d, e);
  HWND box = GetDlgItem(w, IDC_FLT_INDEXES);
  if (detail) {
    SendMessageA(box, LB_SETCURSEL, 0, 0);
  } else {
    unsigned flags = 0;
    ZqeIndexDesc* desc = nullptr;
    FLgetFilterIndex(e.fs, &flags, &desc);
    LONG found = -1;
    for (DWORD i = 0; e.list && i < e.list->count && found < 0; i++)
      if (MTDsameIndex(e.link, &e.list->entries[i], desc)) found = LONG(i);
    if (found < 0) {
      // An order the list does not know: leave order and range as they are.
      e.chosen = nullptr;
      e.state &= ~DWORD(kIndexOrder);
      FLsetFilterIndex(e.fs, FLT_ORDER_LEAVE, nullptr);
      SendMessageA(box, LB_SETCURSEL, WPARAM(-1), 0);
    } else {
      e.chosen = &e.list->entries[found];
      SendMessageA(box, LB_SETCURSEL, WPARAM(found), 0);
    }
  }
  BuildFields(e);
  d.top = 0;
  d.lastChanged = -1;
  EnableOrder(d, e);
  ShowRows(d);
}

// Commits the edit last changed; false when its text was refused.
bool Commit(TablesDialog& d) {
  TableEntry& e = d.entries[size_t(d.selected)];
  // While a refused text waits for its message, no second commit is tried. WM_FLT_SHOWERROR clears
  // the bit.
  if (e.state & kErrorPending) return false;
  if (d.lastChanged < 0 || !e.fs) return true;
  int row = d.lastChanged;
  int at = d.top + row;
  if (at >= int(e.fields.size())) {
    d.lastChanged = -1;
    return true;
  }
  WORD n = e.fields[size_t(at)];
  std::string text = Trimmed(TextOf(d.dialog, RowEdit(row)));
  const char* now = FLgetFldFilterExpr(e.fs, n);
  // Typing that ends in the stored text is no change; the table is not marked modified and
  // ApplyAll will skip it.
  if (text == (now ? now : "")) {
    d.lastChanged = -1;
    return true;
  }
  // The bit is up while the expression is set, so that a focus change during the call does not
  // start a nested commit from TablesProc.
  e.state |= kCommitting;
  int position = 0;
  WORD r = FLsetFldFilterExpr(e.fs, d.app, n, text.c_str(), &position);
  e.state &= ~DWORD(kCommitting);
  if (r) {
    // This must be set before SetFocus, which sends EN_SETFOCUS at once and may call Commit again;
    // the bit makes that call return. lastChanged is kept, so the text is tried again at the next
    // commit.
    e.state |= kErrorPending;
    d.errorRow = row;
    d.errorPosition = position;
    HWND edit = GetDlgItem(d.dialog, RowEdit(row));
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, WPARAM(position), LPARAM(position));
    // The message is posted, not shown here, so that the notification being handled, often a focus
    // change, finishes before the error takes the focus.
    PostMessageA(d.dialog, WM_FLT_SHOWERROR, r, 0);
    return false;
  }
  d.lastChanged = -1;
  e.state |= kModified;
  MarkTable(d, d.selected);
  return true;
}

// Makes a list entry the table's order. LB_ERR is negative and falls out with the other positions
// outside the list, and choosing the present index changes nothing. A new index reorders the
// fields, hence the rebuilt rows and the reset row state.
void ChooseIndex(TablesDialog& d, TableEntry& e, LRESULT at) {
  if (!e.list || at < 0 || DWORD(at) >= e.list->count) return;
  const ZqeIndexDesc* next = &e.list->entries[at];
  if (next == e.chosen) return;
  e.chosen = next;
  FLsetFilterIndex(e.fs, FLT_ORDER_OWN, const_cast<ZqeIndexDesc*>(next));
  e.state |= kModified;
  BuildFields(e);
  d.top = 0;
  d.lastChanged = -1;
  EnableOrder(d, e);
  ShowRows(d);
}

void OrderToggled(TablesDialog& d) {
  TableEntry& e = d.entries[size_t(d.selected)];
  if (Checked(d.dialog, IDC_FLT_ORDERBY)) {
    e.state |= kIndexOrder;
    FLsetFilterIndex(e.fs, FLT_ORDER_OWN, const_cast<ZqeIndexDesc*>(e.chosen));
  } else {
    e.state &= ~DWORD(kIndexOrder);
    FLsetFilterIndex(e.fs, FLT_ORDER_NATURAL, nullptr);
  }
  e.state |= kModified;
  EnableOrder(d, e);
  // The field order depends on the chosen index and not on the check box, so the rows need no
  // rebuild, only new labels with or without the key mark.
  ShowRows(d);
}

void Scroll(TablesDialog& d, int code, int thumb) {
  TableEntry& e = d.entries[size_t(d.selected)];
  int count = int(e.fields.size());
  int last = std::max(0, count - FLT_DLG_ROWS);
  int top = d.top;
  switch (code) {
    case SB_LINEUP: top--; break;
    case SB_LINEDOWN: top++; break;
    // Pages may run past either end here; the clamp after the switch brings top back. From top 1,
    // a page up ends at 0.
    case SB_PAGEUP: top -= FLT_DLG_ROWS; break;
    case SB_PAGEDOWN: top += FLT_DLG_ROWS; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = last; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = thumb - 1; break;
    default: return;
  }
  top = std::max(0, std::min(top, last));
  if (top == d.top) return;
  d.top = top;
  ShowRows(d);
}

// OK with the focus in the index-file edit opens that index file on the cursor.
void OpenIndexFile(TablesDialog& d) {
  TableEntry& e = d.entries[size_t(d.selected)];
  std::string name = TextOf(d.dialog, IDC_FLT_XBASE_EDIT);
  // VNMansiToOem gets the same buffer as source and target, so it needs a writable,
  // zero-terminated copy of the name.
  std::vector<char> oem(name.begin(), name.end());
  oem.push_back(0);
  VNMansiToOem(oem.data(), oem.data());
  const coresvc::tbl::TableCalls& calls = coresvc::tbl::Calls();
  WORD r = calls.openIndex ? calls.openIndex(e.link->cursor, oem.data(), 0) : WORD(ZQE_NOTBUILT);
  if (r) {
    OpenErrorStack(d.app);
    LogErrorStack(d.app, TL_READ_ERROR, 1);
    CloseErrorStack(d.app);
    return;
  }
  if (calls.cursorProps) calls.cursorProps(e.link->cursor, &e.link->cursorProps);
  fastfree(e.list);
  e.list = nullptr;
  ShowPage(d);
  SetFocus(GetDlgItem(d.dialog, IDC_FLT_INDEXES));
}

// Applies the modified structures in list order and stops at the first failure. Tables applied
// before it stay applied, and with their modified bit cleared a second OK passes over them. False
// keeps the dialog open.
bool ApplyAll(TablesDialog& d) {
  bool ok = true;
  OpenErrorStack(d.app);
  for (TableEntry& e : d.entries) {
    if (!(e.state & kModified) || !e.fs) continue;
    int position = 0;
    const ZqeIndexDesc* chosen = e.chosen;
    WORD r = FLapplyFilterStruct(e.link, e.link->owner, d.defer, e.fs, &position);
    if (r) {
      LogErrorStack(d.app, r, 1);
      ok = false;
      break;
    }
    // The structure belongs to the link; it must not keep pointing into this dialog's list.
    FilterStruct* now = e.link->filter;
    if (now && chosen && now->index == chosen) now->index = &e.link->indexDesc;
    // Ownership has gone to the link, so the entry lets go of the structure and FreeEntries does
    // not release it.
    e.fs = nullptr;
    e.state &= ~DWORD(kModified);
  }
  CloseErrorStack(d.app);
  return ok;
}

void FreeEntries(TablesDialog& d) {
  for (TableEntry& e : d.entries) {
    FLfreeFilterStruct(e.fs);
    e.fs = nullptr;
    fastfree(e.list);
    e.list = nullptr;
  }
}

INT_PTR CALLBACK TablesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TablesDialog* d = reinterpret_cast<TablesDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<TablesDialog*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      d->dialog = dialog;
      for (int row = 0; row < FLT_DLG_ROWS; row++) SendDlgItemMessageA(dialog, RowEdit(row), EM_LIMITTEXT, kTextMax, 0);
      FillTableList(*d);
      ShowPage(*d);
      return TRUE;
    }
    case WM_FLT_SHOWERROR: {
      if (!d) return TRUE;
      OpenErrorStack(d->app);
      LogErrorStack(d->app, DWORD(wParam), 1);
      CloseErrorStack(d->app);
      // Cleared before the focus returns, so the edit can be committed again. The SetFocus below
      // starts no commit, because the edit it enters is the one in lastChanged.
      d->entries[size_t(d->selected)].state &= ~DWORD(kErrorPending);
      // Back to the error, which the shown error stack took the focus from.
      if (d->errorRow >= 0) {
        HWND edit = GetDlgItem(dialog, RowEdit(d->errorRow));
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, WPARAM(d->errorPosition), LPARAM(d->errorPosition));
        d->errorRow = -1;
      }
      return TRUE;
    }
    case WM_FLT_HELP:
      if (d) Help(d->window, kHelpTables);
      return TRUE;
    case WM_VSCROLL:
      if (d && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_FLT_SCROLL)) {
        // The edit is committed while its row still stands for the same field. A refusal cancels
        // the scrolling.
        if (!Commit(*d)) return TRUE;
        Scroll(*d, LOWORD(wParam), SHORT(HIWORD(wParam)));
      }
      return TRUE;
    case WM_COMMAND: {
      if (!d) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      TableEntry& e = d->entries[size_t(d->selected)];
      int row = RowOfEdit(id);
      if (row >= 0) {
        if (code == EN_CHANGE && !d->filling) d->lastChanged = row;
        // Moving to another edit commits the one left behind; returning to the same edit does not.
        if (code == EN_SETFOCUS && d->lastChanged >= 0 && d->lastChanged != row && !(e.state & kCommitting)) Commit(*d);
        return TRUE;
      }
      switch (id) {
        case IDC_FLT_TABLES:
          if (code == LBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessageA(dialog, IDC_FLT_TABLES, LB_GETCURSEL, 0, 0);
            if (at < 0 || at == d->selected) return TRUE;
            if (!Commit(*d)) {
              // The list box has already moved its selection when this arrives, so a refused
              // commit puts it back on the table whose page is still shown.
              SendDlgItemMessageA(dialog, IDC_FLT_TABLES, LB_SETCURSEL, WPARAM(d->selected), 0);
              return TRUE;
            }
            d->selected = int(at);
            ShowPage(*d);
          }
          return TRUE;
        case IDC_FLT_ORDERBY:
          if (code == BN_CLICKED) {
            if (!Commit(*d)) {
              // The click has already changed the box; it is set back to what the state says.
              CheckDlgButton(dialog, IDC_FLT_ORDERBY, (e.state & kIndexOrder) ? BST_CHECKED : BST_UNCHECKED);
              return TRUE;
            }
            OrderToggled(*d);
          }
          return TRUE;
        case IDC_FLT_INDEXES:
          if (code == LBN_SELCHANGE && !IsDetail(e.link)) {
            if (!Commit(*d)) return TRUE;
            ChooseIndex(*d, e, SendDlgItemMessageA(dialog, IDC_FLT_INDEXES, LB_GETCURSEL, 0, 0));
          }
          return TRUE;
        case IDC_FLT_RANGE:
          if (code == BN_CLICKED) {
            if (!Commit(*d)) return TRUE;
            if (e.chosen) FLsetFilterIndex(e.fs, FLT_ORDER_OWN, const_cast<ZqeIndexDesc*>(e.chosen));
            FMsetRangeDialog(&e.fs, dialog, d->window);
            e.state |= kModified;
            ShowPage(*d);
          }
          return TRUE;
        case IDOK: {
          HWND focus = GetFocus();
          if (focus == GetDlgItem(dialog, IDC_FLT_XBASE_EDIT) && !TextOf(dialog, IDC_FLT_XBASE_EDIT).empty()) {
            OpenIndexFile(*d);
            return TRUE;
          }
          if (focus == GetDlgItem(dialog, IDC_FLT_INDEXES) && !IsDetail(e.link) && (e.state & kIndexOrder))
            ChooseIndex(*d, e, SendDlgItemMessageA(dialog, IDC_FLT_INDEXES, LB_GETCURSEL, 0, 0));
          if (!Commit(*d)) return TRUE;
          if (!ApplyAll(*d)) return TRUE;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDHELP: Help(d->window, kHelpTables); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

// Runs "Filter Tables" over the data model: the dialog's answer, -1 when it has no table.
int RunTables(FormMgr* owner, HWND parent, HWND window, TableLink* current, TableLink* root, const WORD* formats,
              int immediate) {
  TablesDialog d;
  d.window = window;
  d.owner = owner;
  // Callers ask for immediate, FLapplyFilterStruct takes the opposite.
  d.defer = immediate ? 0 : 1;
  d.app = AppOfWindow(window);
  CollectEntries(root, d.entries);
  if (d.entries.empty()) return -1;
  // All tables must be prepared before the dialog opens. If one fails, the structures fetched so
  // far are released and the answer is -1, as for a model without tables. If current is not among
  // the entries, the first table is selected.
  for (size_t i = 0; i < d.entries.size(); i++) {
    if (!PrepareEntry(d.entries[i])) {
      FreeEntries(d);
      return -1;
    }
    if (d.entries[i].link == current) d.selected = int(i);
  }
  // Formats are used only when the dialog has a single table; with several they are ignored.
  if (d.entries.size() == 1 && formats) FLsetFilterFldFormats(d.entries[0].fs, formats);
  INT_PTR answer =
      APdialogBoxParam(nullptr, MAKEINTRESOURCEA(IDD_FLT_TABLES), parent, TablesProc, reinterpret_cast<LPARAM>(&d));
  FreeEntries(d);
  return answer == 1 ? 1 : 0;
}

// =========================================================================================
// "Field Filter"

struct FieldDialog {
  HWND dialog = nullptr;
  FormMgr* owner = nullptr;
  TableLink* link = nullptr;
  WORD field = 0;
  FilterStruct* fs = nullptr;
  APInfo* app = nullptr;
};

INT_PTR CALLBACK FieldProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  FieldDialog* d = reinterpret_cast<FieldDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<FieldDialog*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      d->dialog = dialog;
      SetDlgItemTextA(dialog, IDC_FLT_FIELD_LABEL, Filled(Load(kStrFilterFor), FieldName(d->link, d->field)).c_str());
      SendDlgItemMessageA(dialog, IDC_FLT_FIELD_EDIT, EM_LIMITTEXT, kTextMax, 0);
      const char* text = FLgetFldFilterExpr(d->fs, d->field);
      SetDlgItemTextA(dialog, IDC_FLT_FIELD_EDIT, text ? text : "");
      return TRUE;
    }
    case WM_FLT_HELP: {
      HWND to = OwnerWindow(d ? d->owner : nullptr);
      Help(to ? to : GetParent(dialog), kHelpField);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: {
          // A refused expression leaves the dialog open with the caret at the reported position.
          // Only an accepted one goes on to be applied.
          std::string text = Trimmed(TextOf(dialog, IDC_FLT_FIELD_EDIT));
          int position = 0;
          OpenErrorStack(d->app);
          WORD r = FLsetFldFilterExpr(d->fs, d->app, d->field, text.c_str(), &position);
          CloseErrorStack(d->app);
          if (r) {
            HWND edit = GetDlgItem(dialog, IDC_FLT_FIELD_EDIT);
            SetFocus(edit);
            SendMessageA(edit, EM_SETSEL, WPARAM(position), LPARAM(position));
            return TRUE;
          }
          // The owner decides through flag 0x400 whether the change is applied now or deferred.
          // Without an owner it is applied at once.
          int defer = (OwnerFlags(d->owner) & 0x400) ? 1 : 0;
          r = FLapplyFilterStruct(d->link, d->owner, defer, d->fs, &position);
          if (r) {
            OpenErrorStack(d->app);
            LogErrorStack(d->app, r, 1);
            CloseErrorStack(d->app);
            return TRUE;
          }
          d->fs = nullptr;  // the link's now
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDHELP: SendMessageA(dialog, WM_FLT_HELP, 0, 0); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace csfltdlg

// =========================================================================================

SRVAPI int FMsetRangeDialog(FilterStruct** structure, HWND parent, HWND window) {
  // The caller's structure is edited in place and changed only by OK. The result is 0 after OK,
  // TL_CANCELLED, TL_INVALID_TABLE when there is nothing to edit, or the error that closed the
  // dialog.
  if (!structure || !*structure || !(*structure)->link) return TL_INVALID_TABLE;
  csfltdlg::RangeDialog d;
  d.fs = *structure;
  d.parent = parent;
  d.window = window;
  APdialogBoxParam(nullptr, MAKEINTRESOURCEA(IDD_FLT_RANGE), parent, csfltdlg::RangeProc, reinterpret_cast<LPARAM>(&d));
  fastfree(d.list);
  WORD r = d.result;
  if (r && r != TL_CANCELLED) {
    APInfo* app = csfltdlg::AppOfWindow(window);
    OpenErrorStack(app);
    LogErrorStack(app, r, 1);
    CloseErrorStack(app);
  }
  return r;
}

SRVAPI int FMtableFilterDlg(FormMgr* owner, HWND parent, HWND window, TableLink* root, const WORD* formats,
                            int immediate) {
  int answer = csfltdlg::RunTables(owner, parent, window, root, root, formats, immediate);
  // No table to show counts as 0, and the owner's operation hook is not called for it.
  if (answer < 0) return 0;
  const TableLinkOwnerHooks& h = coresvc::tbl::OwnerHooks();
  if (owner && h.operation) h.operation(owner, TL_OWNER_OP_FILTERS_CHANGED, 0, 0, 1);
  return answer;
}

// A one-to-one detail has no page of its own in the dialog, so the selection climbs to the nearest
// link that is not one. Unlike FMtableFilterDlg, 0 means OK here, and closing without OK gives
// TL_CANCELLED.
SRVAPI int FMdataFilterDlg(HWND parent, HWND window, TableLink* current, TableLink* root, int immediate) {
  while (current && current->master && (current->linkOptions & TLO_ONE_TO_ONE)) current = current->master;
  TableLink* any = current ? current : root;
  int answer = csfltdlg::RunTables(any ? any->owner : nullptr, parent, window, current, root, nullptr, immediate);
  if (answer < 0) return TL_INVALID_TABLE;
  return answer == 1 ? 0 : TL_CANCELLED;
}

// Returns 1 only when the filter was applied. A one-to-one detail is turned away with 0, as is a
// link that yields no filter structure.
SRVAPI int FMfieldFilterDialog(FormMgr* owner, TableLink* link, WORD field, HWND window, const WORD* formats) {
  if (!link || (link->master && (link->linkOptions & TLO_ONE_TO_ONE))) return 0;
  csfltdlg::FieldDialog d;
  d.owner = owner;
  d.link = link;
  d.field = field;
  d.app = csfltdlg::AppOfWindow(window);
  d.fs = FLgetFilterStruct(link, -1);
  if (!d.fs) return 0;
  d.fs->flags &= ~DWORD(FLT_UNUSABLE);
  if (formats) FLsetFilterFldFormats(d.fs, formats);
  HWND parent = csfltdlg::OwnerWindow(owner);
  if (!parent) parent = VNMgetFocusWindow(window);
  INT_PTR answer =
      APdialogBoxParam(nullptr, MAKEINTRESOURCEA(IDD_FLT_FIELD), parent, csfltdlg::FieldProc, reinterpret_cast<LPARAM>(&d));
  // After OK the structure belongs to the link and FieldProc has set the pointer to null. In the
  // other cases the working structure is released here.
  FLfreeFilterStruct(d.fs);
  return answer == 1 ? 1 : 0;
}
