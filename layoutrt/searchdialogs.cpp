// The search dialogs of forms and table views. Not built: the field, value and replace dialogs
// (28302 to 28304), which need the table search by value or pattern.
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "dataint.h"
#include "internal.h"

using namespace layoutrt;

namespace {
// Asks for a record number in a modal dialog and moves a table link to that record. SearchSeq
// refuses links without usable numbering, then fills a RecordNumber on its stack and passes its
// address to the dialog. The dialog procedure keeps that pointer as a window property, enables OK
// only while the typed text is acceptable, and writes the choice back into the same structure
// before closing. The link is moved only when the dialog answers 1.
constexpr int kRecordNumberDialog = 28301;
constexpr int kNumberEdit = 511, kCountText = 510, kCountLabel = 248, kHelpButton = 9;
constexpr int kFiltered = 33894, kNoSequence = 33833, kEmptyTable = 33832, kCancelled = 33091;
constexpr UINT kHelpRequest = 30022, kHelpMessage = 30027;
constexpr WPARAM kRecordNumberHelp = 150;
constexpr int kDefLongFormat = 7;
const char kRecordProp[] = "l";

struct RecordNumber {
  LONG current;
  LONG count;  // -1 when unknown
  WORD format;
  HWND desktop;
};

// The number typed, when it is one the table has.
bool typedNumber(HWND dialog, const RecordNumber* r, LONG* n) {
  // Room for the 20 characters the edit control is limited to, and the terminator.
  char text[22] = {};
  GetDlgItemTextA(dialog, kNumberEdit, text, sizeof text);
  LONG value = 0;
  if (ParseLongInt(&value, nullptr, text, r->format)) return false;
  // With a count of 50 the numbers 1 to 50 pass, while 0 and 51 fail. A negative count leaves only
  // the lower bound. On failure *n is not touched.
  if (value <= 0 || (r->count >= 0 && value > r->count)) return false;
  *n = value;
  return true;
}

void help(HWND dialog, const RecordNumber* r) {
  HWND desktop = r && r->desktop ? r->desktop : GetDesktop(dialog);
  if (desktop) SendMessageA(desktop, kHelpMessage, kRecordNumberHelp, 0);
}

INT_PTR CALLBACK recordNumberProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* r = static_cast<RecordNumber*>(GetPropA(dialog, kRecordProp));
  switch (message) {
    case WM_INITDIALOG: {
      // The property does not exist yet when this message arrives, so the pointer has to come from
      // lParam.
      r = reinterpret_cast<RecordNumber*>(lParam);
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
      // OK starts in the state that fits the prefilled number: a current of 0 fails the range
      // check and leaves it disabled.
      EnableWindow(GetDlgItem(dialog, IDOK), typedNumber(dialog, r, &n));
      return TRUE;
    }
    case WM_COMMAND:
      // Before WM_INITDIALOG, and after the property is removed, there is no structure to check
      // against.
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
          // The text is parsed afresh, and a bad number keeps the dialog open. The current number
          // changes only on success.
          if (!typedNumber(dialog, r, &n)) {
            MessageBeep(0);
            return TRUE;
          }
          r->current = n;
          // The property points into SearchSeq's stack frame, so it goes before the dialog ends.
          RemovePropA(dialog, kRecordProp);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          RemovePropA(dialog, kRecordProp);
          EndDialog(dialog, 0);
          return TRUE;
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

HWND ownerFor(HWND caller, HWND owner) {
  if (owner) return owner;
  HWND desktop = GetDesktop(caller);
  return desktop ? VNMgetFocusWindow(desktop) : caller;
}
}  // namespace

int SearchSeq(HWND caller, HWND owner, TableLink* link) {
  if (!link || !link->cursor) return kFDMInvalidTable;
  // A filtered or ranged record set has no record numbers of its own.
  if (link->filter || link->cursorProps.filters || (link->linkState & TLL_RANGE_VALUES)) return kFiltered;
  if (link->cursorProps.seqNums < 0) return kNoSequence;
  RecordNumber r{};
  r.current = FMrecNo(link);
  DWORD count = 0;
  if (int e = fmEngine().recordCount(link->cursor, &count)) return e;
  if (count == 0) return kEmptyTable;
  r.count = LONG(count);
  FmtGetDefFormat(kDefLongFormat, &r.format);
  r.desktop = GetDesktop(caller);
  // The structure stays valid because this call returns only after the dialog has closed. Cancel
  // answers 0, and anything other than 1 is reported as cancelled.
  const INT_PTR answer = APdialogBoxParam(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kRecordNumberDialog),
                                          ownerFor(caller, owner), recordNumberProc, reinterpret_cast<LPARAM>(&r));
  if (answer != 1) return kCancelled;
  return FMmoveRecNo(link, r.current);
}
