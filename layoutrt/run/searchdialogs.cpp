// The search dialogs of forms and table views: a field of the table, a value with its field and
// match options, a value with its replacement, a record number, and the choice for each match of
// a replace run.
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "dataint.h"
#include "internal.h"
#include "deskproto/messages.h"

using namespace layoutrt;

namespace lrsearchdialogs {
constexpr int kRecordNumberDialog = 28301;
constexpr int kNumberEdit = 511, kCountText = 510, kCountLabel = 248, kHelpButton = 9;
constexpr int kFiltered = 33894, kNoSequence = 33833, kEmptyTable = 33832, kCancelled = 33091;
constexpr UINT kHelpRequest = WM_HELPKEY, kHelpMessage = WM_DOHELP;
constexpr WPARAM kRecordNumberHelp = 150;
constexpr int kDefLongFormat = 7;
// One property name serves all the dialog procedures here, since a property belongs to its window.
// Each stores a different pointer type under it, so a procedure may cast back only to the type its
// own WM_INITDIALOG stored.
const char kRecordProp[] = "l";

// In and out record of the record number dialog. It lives on SearchSeq's stack while the modal
// dialog runs; current is the number shown first and is overwritten only when OK accepts a valid
// one.
struct RecordNumber {
  LONG current;
  LONG count;  // -1 when unknown
  WORD format;
  HWND desktop;
};

// Ends a search dialog with its answer; its record property goes first.
INT_PTR finish(HWND dialog, INT_PTR answer) {
  // EndDialog only marks the dialog for closing, so messages can still arrive afterwards. With the
  // property gone they find a null record instead of a pointer into the caller's frame.
  RemovePropA(dialog, kRecordProp);
  EndDialog(dialog, answer);
  return TRUE;
}
// Sends the desktop the help message with the dialog's context.
void sendHelp(HWND dialog, HWND known, WPARAM context) {
  HWND desktop = known ? known : GetDesktop(dialog);
  if (desktop) SendMessageA(desktop, kHelpMessage, context, 0);
}

// The number typed, when it is one the table has.
bool typedNumber(HWND dialog, const RecordNumber* r, LONG* n) {
  // Room for the 20 characters the edit control is limited to, plus the terminator.
  char text[22] = {};
  GetDlgItemTextA(dialog, kNumberEdit, text, sizeof text);
  LONG value = 0;
  // A nonzero result means the text is no number. Every false return leaves *n untouched.
  if (ParseLongInt(&value, nullptr, text, r->format)) return false;
  // Record numbers start at 1. With a count of 50, 50 passes while 0, -3 and 51 are refused; a
  // negative count drops the upper bound only.
  if (value <= 0 || (r->count >= 0 && value > r->count)) return false;
  *n = value;
  return true;
}

void help(HWND dialog, const RecordNumber* r) { sendHelp(dialog, r ? r->desktop : nullptr, kRecordNumberHelp); }

// The record comes from the window property, so it is null for messages sent before WM_INITDIALOG
// and after finish. The OK button follows typedNumber at each edit, and OK itself runs the same
// test again.
INT_PTR CALLBACK recordNumberProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* r = static_cast<RecordNumber*>(GetPropA(dialog, kRecordProp));
  switch (message) {
    case WM_INITDIALOG: {
      r = reinterpret_cast<RecordNumber*>(lParam);
      // Stored before the controls are filled: setting the edit's text can send EN_CHANGE back
      // into this procedure at once, and that branch needs the record.
      SetPropA(dialog, kRecordProp, r);
      CenterWindow(dialog);
      char text[64] = {};
      DWORD flag = 0;
      if (r->count == -1) {
        ShowWindow(GetDlgItem(dialog, kCountLabel), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, kCountText), SW_HIDE);
      } else {
        FormatLongInt(text, &flag, r->count, r->format);
        SetDlgItemTextA(dialog, kCountText, text);
      }
      text[0] = 0;
      FormatLongInt(text, &flag, r->current, r->format);
      SendDlgItemMessageA(dialog, kNumberEdit, EM_LIMITTEXT, 20, 0);
      SetDlgItemTextA(dialog, kNumberEdit, text);
      LONG n = 0;
      // The starting number goes through the same test as typed ones, so a current record of 0 or
      // one past the count opens the dialog with OK disabled.
      EnableWindow(GetDlgItem(dialog, IDOK), typedNumber(dialog, r, &n));
      return TRUE;
    }
    case WM_COMMAND:
      if (!r) return FALSE;
      switch (LOWORD(wParam)) {
        case kNumberEdit:
          if (HIWORD(wParam) == EN_CHANGE) {
            LONG n = 0;
            EnableWindow(GetDlgItem(dialog, IDOK), typedNumber(dialog, r, &n));
          }
          return TRUE;
        case IDOK: {
          LONG n = 0;
          // The text is parsed afresh here, because the enabling code keeps no value. A bad number
          // beeps and leaves the dialog open with the record unchanged.
          if (!typedNumber(dialog, r, &n)) {
            MessageBeep(0);
            return TRUE;
          }
          r->current = n;
          return finish(dialog, 1);
        }
        case IDCANCEL: return finish(dialog, 0);
        case kHelpButton: help(dialog, r); return TRUE;
        default: return FALSE;
      }
    default:
      if (message == kHelpRequest) {
        help(dialog, r);
        return TRUE;
      }
      return FALSE;
  }
}

// An owner that was passed in wins; otherwise the desktop's focus window is asked for, and the
// calling window serves when no desktop is found.
HWND ownerFor(HWND caller, HWND owner) {
  if (owner) return owner;
  HWND desktop = GetDesktop(caller);
  return desktop ? VNMgetFocusWindow(desktop) : caller;
}

// ---- The field, value and replace dialogs ------------------------------------------------------
constexpr int kFieldDialog = 28302, kValueDialog = 28303, kReplaceDialog = 28304, kMatchDialog = 28120;
// The radio ids must stay consecutive, exact first and advanced last: setMatchOptions gives the
// two ends to CheckRadioButton, which clears every button in that range but the chosen one.
constexpr int kFieldList = 512, kFieldCombo = 513, kValueEdit = 514, kReplaceEdit = 515, kCaseBox = 516,
              kExactRadio = 517, kWildRadio = 518, kAdvancedRadio = 519;
// These must stay consecutive too, as matchProc passes the first and last as a CheckRadioButton
// range.
constexpr int kSkipRadio = 321, kChangeRadio = 322, kChangeAllRadio = 323;
constexpr WPARAM kFieldHelp = 149, kValueHelp = 152, kReplaceHelp = 151, kMatchHelp = 146;

// State shared by the field, value and replace dialogs. The dialog id decides which target is
// used: field for the field dialog, record for the other two, the unused one staying null. Entry n
// of the list or combo box stands for the table field number fields[n].
struct FieldChoice {
  int dialog = 0;
  TableLink* link = nullptr;  // the record's link
  TableLink* top = nullptr;   // whose fields are listed
  std::vector<std::uint16_t> fields;
  FMsearchRecord* record = nullptr;  // the value dialogs
  std::int32_t* field = nullptr;     // the field dialog
  HWND desktop = nullptr;
};

// The table's name as the field names qualify it: no folder, no extension.
std::string shortTableName(const TableLink* link) {
  std::string name = link && link->tableName ? link->tableName : "";
  // The folder goes first, so that a dot in a folder name is never taken for the extension:
  // "C:\my.data\orders.db" becomes "orders.db" and then "orders".
  const std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  // Only the last extension is cut, "a.b.db" giving "a.b", and a name that merely begins with a
  // dot is kept whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Adds one entry per field and pushes its number to c->fields in the same step. The pairing is by
// position, so the control has to keep entries in the order they are added; a sorted one would
// make selectedEntry point at the wrong field.
void fillFields(HWND dialog, FieldChoice* c, std::uint16_t selected) {
  const bool list = c->dialog == kFieldDialog;
  const int control = list ? kFieldList : kFieldCombo;
  const UINT add = list ? LB_ADDSTRING : CB_ADDSTRING, select = list ? LB_SETCURSEL : CB_SETCURSEL;
  // A link with a master gets its field names qualified by the table name.
  const bool qualified = c->link && c->link->master;
  const std::string table = shortTableName(c->top);
  const WORD count = c->top ? c->top->cursorProps.fields : 0;
  int chosen = -1;
  for (WORD f = 1; f <= count; ++f) {
    // The field dialog lists every described field, the combo box only searchable ones, so
    // positions and field numbers drift apart. If fields 1, 3 and 4 are searchable, they become
    // entries 0, 1 and 2, and a selected field 3 gives chosen 1.
    if (!list && !FMsearchableField(c->top, f)) continue;
    const ZqeFieldDesc* d = FMfldDesc(c->top, f);
    if (!d) continue;
    char name[kFMRefTextMax] = {};
    if (qualified)
      FMformatFieldName(table.c_str(), d->name, name, 0x8A0);
    else
      std::snprintf(name, sizeof name, "%s", d->name);
    SendDlgItemMessageA(dialog, control, add, 0, reinterpret_cast<LPARAM>(name));
    if (f == selected) chosen = int(c->fields.size());
    c->fields.push_back(f);
  }
  // A preset field that is not listed, 0 included, falls back to the first entry. An empty list
  // keeps no selection, which leaves OK disabled.
  if (chosen < 0 && !c->fields.empty()) chosen = 0;
  if (chosen >= 0) SendDlgItemMessageA(dialog, control, select, WPARAM(chosen), 0);
}

// Returns an index that is valid for c->fields, or -1. The controls report no selection as a
// negative number, which the range test also catches.
int selectedEntry(HWND dialog, const FieldChoice* c) {
  const bool list = c->dialog == kFieldDialog;
  const LRESULT n =
      SendDlgItemMessageA(dialog, list ? kFieldList : kFieldCombo, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
  return n >= 0 && std::size_t(n) < c->fields.size() ? int(n) : -1;
}

// Only the field selection counts; the value and replacement texts play no part.
void enableOk(HWND dialog, const FieldChoice* c) { EnableWindow(GetDlgItem(dialog, IDOK), selectedEntry(dialog, c) >= 0); }

WPARAM helpContext(int dialog) {
  return dialog == kFieldDialog ? kFieldHelp : dialog == kValueDialog ? kValueHelp : kReplaceHelp;
}
void setMatchOptions(HWND dialog, std::uint32_t options) {
  // Exact takes precedence if both flags are set, and wildcard matching is the case with neither.
  const int radio = (options & kFMSearchExact) ? kExactRadio : (options & kFMSearchAdvanced) ? kAdvancedRadio : kWildRadio;
  CheckRadioButton(dialog, kExactRadio, kAdvancedRadio, radio);
  CheckDlgButton(dialog, kCaseBox, (options & kFMSearchCase) ? BST_CHECKED : BST_UNCHECKED);
}

// Serves three dialogs, told apart by c->dialog. A match radio writes its option to the caller's
// record when clicked; the field, the texts and the case box are read only at OK.
INT_PTR CALLBACK fieldChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* c = static_cast<FieldChoice*>(GetPropA(dialog, kRecordProp));
  switch (message) {
    case WM_INITDIALOG: {
      c = reinterpret_cast<FieldChoice*>(lParam);
      SetPropA(dialog, kRecordProp, c);
      CenterWindow(dialog);
      if (c->dialog == kFieldDialog) {
        fillFields(dialog, c, std::uint16_t(*c->field));
        SetFocus(GetDlgItem(dialog, kFieldList));
      } else {
        FMsearchRecord* r = c->record;
        fillFields(dialog, c, std::uint16_t(r->field));
        SendDlgItemMessageA(dialog, kValueEdit, EM_LIMITTEXT, 255, 0);
        // The caller's text may fill the whole array, and SetDlgItemTextA reads up to a
        // terminator, so one is forced into the last byte.
        r->text[sizeof r->text - 1] = '\0';
        SetDlgItemTextA(dialog, kValueEdit, r->text);
        SendDlgItemMessageA(dialog, kValueEdit, EM_SETSEL, 0, -1);
        setMatchOptions(dialog, r->options);
        if (c->dialog == kReplaceDialog) {
          SendDlgItemMessageA(dialog, kReplaceEdit, EM_LIMITTEXT, 255, 0);
          r->replacement[sizeof r->replacement - 1] = '\0';
          SetDlgItemTextA(dialog, kReplaceEdit, r->replacement);
          SendDlgItemMessageA(dialog, kReplaceEdit, EM_SETSEL, 0, -1);
        }
        SetFocus(GetDlgItem(dialog, kValueEdit));
      }
      enableOk(dialog, c);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Null in the field dialog, which has no search record; the radio branches test for it.
      std::uint32_t* options = c->record ? &c->record->options : nullptr;
      switch (id) {
        case kFieldList:
          if (code == LBN_DBLCLK) {
            // Posted, not handled here, so the list box finishes its double-click notification
            // first and the choice then takes the ordinary OK path.
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
          }
          if (code == LBN_SELCHANGE) enableOk(dialog, c);
          return TRUE;
        case kFieldCombo:
          if (code == CBN_SELCHANGE) enableOk(dialog, c);
          return TRUE;
        case kValueEdit:
        case kReplaceEdit:
          if (code == EN_CHANGE) enableOk(dialog, c);
          return TRUE;
        case kExactRadio:
          // The modes exclude each other, so each radio clears the others' flags. The anchored
          // flag is cleared by all three and set by none.
          if (options) *options = (*options | kFMSearchExact) & ~(kFMSearchAdvanced | kFMSearchAnchored);
          return TRUE;
        case kAdvancedRadio:
          if (options) *options = (*options | kFMSearchAdvanced) & ~(kFMSearchExact | kFMSearchAnchored);
          return TRUE;
        case kWildRadio:
          if (options) *options &= ~(kFMSearchExact | kFMSearchAdvanced | kFMSearchAnchored);
          return TRUE;
        case IDOK: {
          const int n = selectedEntry(dialog, c);
          if (n < 0) {
            MessageBeep(0);
            return TRUE;
          }
          if (c->dialog == kFieldDialog) {
            *c->field = c->fields[std::size_t(n)];
          } else {
            FMsearchRecord* r = c->record;
            // The field number counts within the top link's fields, so the link is stored together
            // with it.
            r->link = c->top;
            r->field = c->fields[std::size_t(n)];
            GetDlgItemTextA(dialog, kValueEdit, r->text, sizeof r->text);
            if (IsDlgButtonChecked(dialog, kCaseBox) == BST_CHECKED)
              r->options |= kFMSearchCase;
            else
              r->options &= ~kFMSearchCase;
            if (c->dialog == kReplaceDialog) GetDlgItemTextA(dialog, kReplaceEdit, r->replacement, sizeof r->replacement);
          }
          return finish(dialog, 1);
        }
        case IDCANCEL: return finish(dialog, 0);
        case kHelpButton: sendHelp(dialog, c->desktop, helpContext(c->dialog)); return TRUE;
        default: return FALSE;
      }
    }
    default:
      if (message == kHelpRequest && c) {
        sendHelp(dialog, c->desktop, helpContext(c->dialog));
        return TRUE;
      }
      return FALSE;
  }
}

// Runs the modal dialog and turns its answer into a result code: 1 becomes 0 for success, and
// anything else, a dialog that could not open included, becomes kCancelled.
int runFieldChoice(HWND caller, HWND owner, FieldChoice* c) {
  c->desktop = GetDesktop(caller);
  const INT_PTR answer = APdialogBoxParam(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(c->dialog),
                                          ownerFor(caller, owner), fieldChoiceProc, reinterpret_cast<LPARAM>(c));
  return answer == 1 ? 0 : kCancelled;
}

int valueDialog(int dialog, HWND caller, HWND owner, TableLink* link, FMsearchRecord* r) {
  if (!r) return kCancelled;
  FieldChoice c;
  c.dialog = dialog;
  // A link already kept in the record takes precedence over the caller's, so a repeated search
  // stays on its table.
  c.link = r->link ? r->link : link;
  c.top = tupleTop(c.link);
  c.record = r;
  if (!c.top) return kFDMInvalidTable;
  // No field yet: the first one that can be searched.
  if (r->field == 0)
    for (WORD f = 1; f <= c.top->cursorProps.fields && !r->field; ++f)
      if (FMsearchableField(c.top, f)) r->field = f;
  // If no field is searchable, the record's field is still 0 here; the combo box then comes up
  // empty and OK stays disabled.
  return runFieldChoice(caller, owner, &c);
}

// "Found a Match": the choice as radio buttons, preset to change this occurrence.
INT_PTR CALLBACK matchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* choice = static_cast<int*>(GetPropA(dialog, kRecordProp));
  switch (message) {
    case WM_INITDIALOG:
      choice = reinterpret_cast<int*>(lParam);
      SetPropA(dialog, kRecordProp, choice);
      CenterWindow(dialog);
      *choice = kFMReplaceThis;
      // The checked button must agree with the value just stored in *choice. OK does not read the
      // buttons, so a user who accepts at once gets that preset.
      CheckRadioButton(dialog, kSkipRadio, kChangeAllRadio, kChangeRadio);
      return TRUE;
    case WM_COMMAND:
      if (!choice) return FALSE;
      switch (LOWORD(wParam)) {
        case kSkipRadio: *choice = kFMReplaceSkip; return TRUE;
        case kChangeRadio: *choice = kFMReplaceThis; return TRUE;
        case kChangeAllRadio: *choice = kFMReplaceAll; return TRUE;
        case IDOK: return finish(dialog, 1);
        case IDCANCEL: return finish(dialog, 0);
        case kHelpButton: sendHelp(dialog, nullptr, kMatchHelp); return TRUE;
        default: return FALSE;
      }
    default:
      if (message == kHelpRequest) {
        sendHelp(dialog, nullptr, kMatchHelp);
        return TRUE;
      }
      return FALSE;
  }
}
}  // namespace lrsearchdialogs

// Returns 0 with the chosen field number, counted from 1, in *field. On cancelling, *field keeps
// its value.
int SearchField(HWND caller, HWND owner, TableLink* link, std::int32_t* field) {
  if (!link || !field) return lrsearchdialogs::kCancelled;
  lrsearchdialogs::FieldChoice c;
  c.dialog = lrsearchdialogs::kFieldDialog;
  c.link = link;
  c.top = tupleTop(link);
  c.field = field;
  return lrsearchdialogs::runFieldChoice(caller, owner, &c);
}

int SearchValue(HWND caller, HWND owner, TableLink* link, FMsearchRecord* record) {
  return lrsearchdialogs::valueDialog(lrsearchdialogs::kValueDialog, caller, owner, link, record);
}

int SearchReplace(HWND caller, HWND owner, TableLink* link, FMsearchRecord* record) {
  return lrsearchdialogs::valueDialog(lrsearchdialogs::kReplaceDialog, caller, owner, link, record);
}

// Returns 1 when a choice was confirmed and 0 otherwise, unlike the other search functions here,
// where 0 means success.
int ReplaceThis(HWND owner, int* choice) {
  if (!choice) return 0;
  const INT_PTR answer = APdialogBoxParam(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(lrsearchdialogs::kMatchDialog),
                                          owner, lrsearchdialogs::matchProc, reinterpret_cast<LPARAM>(choice));
  return answer == 1 ? 1 : 0;
}

// The link must not be null. A filter on the link or its cursor, the range flag, or a single
// nonzero element in the range values is enough.
bool layoutrt::FMlinkFiltered(const TableLink* link) {
  if (link->filter || link->cursorProps.filters || (link->linkState & TLL_RANGE_VALUES)) return true;
  for (DWORD i = 0; link->rangeValues && i < link->rangeValuesSize; ++i)
    if (link->rangeValues[i]) return true;
  return false;
}

// The checks run from table to filter to sequence support to count, so the dialog opens only when
// there is a record to go to. Each refusal has its own code, and an engine error is passed on
// unchanged.
int SearchSeq(HWND caller, HWND owner, TableLink* link) {
  if (!link || !link->cursor) return kFDMInvalidTable;
  // A filtered or ranged record set has no record numbers of its own.
  if (FMlinkFiltered(link)) return lrsearchdialogs::kFiltered;
  if (link->cursorProps.seqNums < 0) return lrsearchdialogs::kNoSequence;
  lrsearchdialogs::RecordNumber r{};
  r.current = FMrecNo(link);
  DWORD count = 0;
  if (int e = fmEngine().recordCount(link->cursor, &count)) return e;
  // With no records typedNumber could accept nothing, so the dialog is not shown.
  if (count == 0) return lrsearchdialogs::kEmptyTable;
  r.count = LONG(count);
  FmtGetDefFormat(lrsearchdialogs::kDefLongFormat, &r.format);
  r.desktop = GetDesktop(caller);
  const INT_PTR answer = APdialogBoxParam(
      coresvc::ResourceLibrary(), MAKEINTRESOURCEA(lrsearchdialogs::kRecordNumberDialog),
      lrsearchdialogs::ownerFor(caller, owner), lrsearchdialogs::recordNumberProc, reinterpret_cast<LPARAM>(&r));
  if (answer != 1) return lrsearchdialogs::kCancelled;
  // After OK, current has passed typedNumber, so it lies between 1 and the count read above.
  return FMmoveRecNo(link, r.current);
}
