// The format definition dialogs. One frame for the five kinds: the list of the kind's
// formats, the name, Create, Change, Delete and Accept, the Permanent box, the message
// line with an example or an error, help and the right-click menu that switches a single
// setting between the Windows settings and a setting of the format's own. The working
// format keeps which settings follow Windows; the controls show its resolved copy.
#include "fmtdlg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmttyped.h"
#include "coresvc/fmtvalue.h"
#include "coresvc/resload.h"

namespace csfmtdlg {

// The mode is also an offset: SetMode adds it to kModeWord to load the title's first word, so the
// numbering has to follow the resource order. The dialog starts in kSelect; StartCreate and
// StartChange leave it, and SelectHandle returns to it after a store or when another list entry is
// picked.
enum { kSelect = 0, kChange = 1, kCreate = 2 };

const char kSection[] = "Formats";
// Window property under which Open hangs the FormatDialogData pointer on the dialog; DataOf reads
// it and WM_DESTROY removes it.
const char kProperty[] = "l";
// Window property on a subclassed control that holds its previous window procedure. Its presence
// also tells Subclass that the control is already done.
const char kOldProc[] = "VrFmtOldProc";
const UINT kRightClick = WM_USER + 0x310;  // wParam control id, lParam its window

const UINT kModeWord = 24284;  // + kSelect, kChange, kCreate
const UINT kPermanentText = 24292, kCreateText = 24293, kChangeText = 24294, kDeleteText = 24295;
const UINT kAddText = 24296, kAcceptText = 24297;
const UINT kErrorLabel = 24298, kExampleLabel = 24299, kWarningLabel = 24300;
const UINT kDateLetters = 24301, kTimeLetters = 24302, kEraAD = 24303, kEraBC = 24304;
// First ids of consecutive texts, indexed by adding the list position. The case texts take 24270
// to 24272 and kMenuShortDate follows directly at 24273, so a fourth case text would not fit
// there.
const UINT kCaseTexts = 24270, kSpacingTexts = 24279, kSymbolTexts = 24341;
const UINT kNameExists = 24382, kCannotUseName = 24384, kNameMissing = 24385;
const UINT kMenuShortDate = 24273, kMenuLongDate = 24274, kMenuCurrency = 24275, kMenuNumber = 24276;
const UINT kMenuTime = 24277, kMenuCustom = 24278;
// Characters in a name, without a terminator. The edit box is limited to it, Store cuts to it, and
// NameOf reads no further.
const int kNameLength = 14;

// Resource ids for one kind: dialog template, title text and help topic. FmtRunFormatDialog
// indexes the table with the kind itself, so the rows have to stay in the order of the FMT_KIND_
// values; the title ids do not run in that order.
struct KindInfo {
  UINT templ, title, help;
};
// By kind: number, date, timestamp, logical, time.
const KindInfo kKinds[5] = {{IDD_FMT_NUMBER, 24287, 234},
                            {IDD_FMT_DATE, 24288, 235},
                            {IDD_FMT_TIMESTAMP, 24290, 237},
                            {IDD_FMT_LOGICAL, 24291, 238},
                            {IDD_FMT_TIME, 24289, 236}};

// The control lists drive both EnableControls and SubclassControls. A new setting control that is
// left out of its list is neither switched with the mode nor given the right-click menu.
const int kNumberControls[] = {IDC_FMT_SCALE,   IDC_FMT_SYMBOL,     IDC_FMT_POSITIVE, IDC_FMT_NEGATIVE,
                               IDC_FMT_LEADING, IDC_FMT_DECIMALS,   IDC_FMT_THOUSAND, IDC_FMT_POINT,
                               IDC_FMT_SPACING, IDC_FMT_SCIENTIFIC, IDC_FMT_TRAILING};
const int kDateControls[] = {IDC_FMT_WEEKDAY, IDC_FMT_DAY,   IDC_FMT_MONTH, IDC_FMT_YEAR,     IDC_FMT_CASE,
                             IDC_FMT_ERA,     IDC_FMT_ERAAD, IDC_FMT_ERABC, IDC_FMT_DATEORDER};
const int kTimeControls[] = {IDC_FMT_HOURZERO, IDC_FMT_MINUTEZERO, IDC_FMT_SECONDZERO, IDC_FMT_12HOUR,
                             IDC_FMT_24HOUR,   IDC_FMT_AMTEXT,     IDC_FMT_PMTEXT,     IDC_FMT_TIMEORDER};
const int kLogicalControls[] = {IDC_FMT_TRUE, IDC_FMT_FALSE};

// State of one run of the dialog. It lives on the stack of FmtRunFormatDialog, and the dialog
// reaches it by pointer, so the dialog procedure frees nothing.
struct FormatDialogData {
  FormatDef work{};      // the format being shown or edited
  FormatDef resolved{};  // the working format with its Windows settings applied
  // The caller's handle variable. It is written as soon as a format is selected or stored, and set
  // back from initial when the dialog is cancelled or fails.
  WORD* caller = nullptr;
  // The changing handle is that of the format being edited in change mode. It is 0 in the other
  // modes, and that 0 is how Store tells an insert from a replace.
  WORD initial = 0, selected = 0, changing = 0;
  int kind = 0;
  UINT title = 0, help = 0;
  int mode = kSelect;
  // While editing is set, a combo or edit box has the focus and its text may not be in the working
  // format yet. newName records that the caller's own format was renamed, which counts as a result
  // even though the handle stays the same.
  bool editing = false, permanent = false, builtIn = false, newName = false;
  bool noSymbol = false;
  double sample = 1234, negSample = -1234;
  // False for a time stamp whose order has no date code. Resolve sets it, and the date controls
  // are then emptied and disabled.
  bool datePart = true;
  double stamp = 0;
  LONG sampleDate = 0, sampleTime = 0;
  int focusLength = 0;
  int menuControl = 0;
  HWND menuWindow = nullptr;
  int lastFocus = 0;         // the setting or edit control that last had the focus
  bool filling = false;      // the controls are being filled: their notices change nothing
  bool editRefused = false;  // the last typed order was refused; storing waits for a good one
  bool failed = false;       // a list could not be filled
};

bool HasDate(int kind) { return kind == FMT_KIND_DATE || kind == FMT_KIND_TIMESTAMP; }
bool HasTime(int kind) { return kind == FMT_KIND_TIME || kind == FMT_KIND_TIMESTAMP; }

// Loads a resource text of at most max characters, or "" if there is none. The loader gets max + 1
// to leave room for the terminator, capped at the buffer: 12 passes 13, and the default 255 passes
// 256.
std::string Load(UINT id, int max = 255) {
  char text[256] = "";
  int length = APloadStringA(nullptr, id, text, max + 1 < int(sizeof text) ? max + 1 : int(sizeof text));
  return std::string(text, length > 0 ? size_t(length) : 0);
}

// The bounded length lets a name fill its 14 characters without a terminator behind them.
std::string NameOf(const char* name) { return std::string(name, strnlen(name, kNameLength)); }

// Cuts the text to capacity - 1 and clears the whole field first, so no bytes of a longer old text
// stay behind the terminator: with capacity 13, a text of 20 characters leaves 12. The text is a
// std::string with its own storage, so it may have been built from the field's old contents, as
// ApplyEra does.
void CopyField(char* field, size_t capacity, const std::string& text) {
  memset(field, 0, capacity);
  memcpy(field, text.data(), text.size() < capacity - 1 ? text.size() : capacity - 1);
}

std::string TextOf(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Sets a control's text only when it differs, so that a caret inside it stays where it is.
void ShowText(HWND dialog, int id, const std::string& text) {
  if (TextOf(dialog, id) != text) SetDlgItemTextA(dialog, id, text.c_str());
}

// The window that keeps the settings and receives the notices: the application's desktop, or the
// given window when there is none. It is null only if both are, which the setting functions test
// before they send.
HWND Desktop(HWND window) {
  HWND desktop = AppGetDesktop();
  return desktop ? desktop : window;
}

// Null for messages that arrive before WM_INITDIALOG has set the property or after WM_DESTROY has
// removed it, so the dialog procedure tests it before use.
FormatDialogData* DataOf(HWND dialog) { return static_cast<FormatDialogData*>(GetPropA(dialog, kProperty)); }

// Runs the check that belongs to the format's kind. 0 means accepted; another value is a code that
// ErrorText can turn into a message.
DWORD CheckOfKind(const FormatDef& def) {
  switch (FmtKindOf(def)) {
    case FMT_KIND_NUMBER: return FmtCheckNumber(&def);
    case FMT_KIND_DATE: return FmtCheckDate(&def);
    case FMT_KIND_TIMESTAMP: return FmtCheckTimeStamp(&def);
    case FMT_KIND_LOGICAL: return FmtCheckLogical(&def);
    case FMT_KIND_TIME: return FmtCheckTime(&def);
  }
  return FMTERR_INVALID_FORMAT;
}

// ---- Desktop settings -------------------------------------------------------------------

bool SettingExists(HWND window, const std::string& key, std::string* value = nullptr) {
  HWND desktop = Desktop(window);
  if (!desktop || key.empty()) return false;
  // The receiver fills val.value with a string that belongs to this function afterwards. It is
  // copied to the caller's string and released with fastfree, whatever the answer was.
  ProjVal val{kSection, key.c_str(), nullptr, 1};
  LRESULT found = SendMessageA(desktop, WM_GETPROJVAL, 0, (LPARAM)&val);
  // On a miss the caller's string is emptied, so it cannot keep an older value.
  if (value) *value = found && val.value ? val.value : "";
  if (val.value) fastfree(val.value);
  return found != 0;
}

// Store passes a null value for the old entry of a changed format and the specification for the
// new one. The cast is needed because the same structure also carries strings back to the sender.
void WriteSetting(HWND window, const std::string& key, const char* value) {
  HWND desktop = Desktop(window);
  if (!desktop) return;
  ProjVal val{kSection, key.c_str(), const_cast<LPSTR>(value), 1};
  SendMessageA(desktop, WM_SETPROJVAL, 1, (LPARAM)&val);
}

// Whether a stored specification compiles to a format equal to the given one.
bool SpecEquals(const std::string& spec, const FormatDef& def) {
  // Cleared first, so that fields the compiler does not set have a known value in the comparison.
  // A nonzero answer from FmtCompile means the text does not compile, which counts as not equal.
  FormatDef other;
  memset(&other, 0, sizeof other);
  if (FmtCompile(spec.c_str(), FmtKindOf(def), &other, nullptr, FMT_OPT_ACCEPT_UNKNOWN_NAMES)) return false;
  // Only the compiled side is normalized here; def is compared as it was passed. Store normalizes
  // its copy before it calls.
  FmtNormalizeOfKind(other);
  return FmtEqualOfKind(other, def) != 0;
}

// The key of the settings whose specification equals the format's, or "".
std::string KeyOfFormat(HWND window, const FormatDef& def) {
  HWND desktop = Desktop(window);
  if (!desktop) return std::string();
  std::string key;
  // Searches by content, not by name, so an entry kept under a different key is found too. The
  // loop ends when the receiver answers 0 or at the first match; later entries with the same
  // specification are not looked at.
  for (WPARAM index = 0; key.empty(); ++index) {
    // The message carries a plain pointer to this layout, so the order of the three members is
    // part of the contract with the receiver.
    struct {
      LPCSTR section;
      LPSTR key;
      LPSTR value;
    } e{kSection, nullptr, nullptr};
    if (!SendMessageA(desktop, WM_ENUMPROJVAL, index, (LPARAM)&e)) break;
    if (e.key && e.value && SpecEquals(e.value, def)) key = e.key;
    // Both strings are released on each pass, the matching one included, because the loop
    // condition sees the key only after the body has run.
    if (e.key) fastfree(e.key);
    if (e.value) fastfree(e.value);
  }
  return key;
}

// ---- Order letters ----------------------------------------------------------------------

// Shows an order string with the code letters of the resource library, or reads one back
// (toInternal). No translation when the resource's letters do not match the internal set.
std::string TranslateOrder(const std::string& order, const char* internal, UINT lettersId, bool toInternal) {
  // Maps by position between two letter sets of equal length. If the resource held WTMJE for the
  // internal WDMYE, "%D.%M.%Y" would be shown as "%T.%M.%J", and a typed "%t" would be raised to
  // T, found at position 1 and read back as "%D".
  std::string shown = Load(lettersId, 16);
  if (shown.size() != strlen(internal)) return order;
  const char* from = toInternal ? shown.c_str() : internal;
  const char* to = toInternal ? internal : shown.c_str();
  std::string out = order;
  // The bound i + 1 leaves a lone '%' at the end untouched, as there is no letter behind it to
  // translate.
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] != '%') continue;
    char c = out[i + 1];
    // "%%" is passed over as a pair. Otherwise its second '%' would be taken for the start of a
    // code, and the plain letter after it would be translated.
    if (c == '%') {
      ++i;
      continue;
    }
    if (toInternal) c = char(toupper((unsigned char)c));
    // A letter outside the set stays as it was typed, so that the order check can refuse it.
    if (const char* at = strchr(from, c)) out[i + 1] = to[at - from];
    ++i;
  }
  return out;
}

// ---- The resolved copy and the example -----------------------------------------------------

void Resolve(FormatDialogData& d) {
  // Everything shown is read from this copy, so Resolve has to run after a change to the working
  // format and before the controls are filled or enabled. The working format itself is not touched
  // and keeps its links to the Windows settings.
  FormatDef r = d.work;
  switch (d.kind) {
    case FMT_KIND_NUMBER: {
      FmtResolveNumber(&r.number, &d.work);
      FmtNumberBody& n = r.number;
      // The values are now fixed, so the modes are marked as the format's own; otherwise
      // formatting a list entry from this copy would fetch the Windows values again. The signs and
      // the spacing have no separate mode, since the values 0 and 1 in those bytes stand for the
      // Windows settings.
      n.leadMode = n.decMode = n.pointMode = n.thousandMode = n.symbolMode = FMT_MODE_OWN;
      break;
    }
    case FMT_KIND_DATE:
      FmtResolveDate(&r.date, &d.work);
      // Source 2 is the format's own order; 0 and 1 are the two Windows date orders.
      r.date.dateFlags = WORD((r.date.dateFlags & ~FMT_DATE_SOURCE_MASK) | (2 << FMT_DATE_SOURCE_SHIFT));
      break;
    case FMT_KIND_TIMESTAMP:
    case FMT_KIND_TIME:
      FmtResolveTime(&r, &d.work);
      if (d.kind == FMT_KIND_TIMESTAMP)
        r.date.dateFlags = WORD((r.date.dateFlags & ~FMT_DATE_SOURCE_MASK) | (2 << FMT_DATE_SOURCE_SHIFT));
      break;
  }
  d.resolved = r;
  d.noSymbol = d.kind == FMT_KIND_NUMBER && !r.number.symbol[0];
  // A time stamp shows its date where its time order has the D code. Without that code the date
  // settings have no effect.
  d.datePart = d.kind == FMT_KIND_DATE || (d.kind == FMT_KIND_TIMESTAMP && FmtOrderHas(r.time.timeOrder, 'D'));
}

void ShowMessage(HWND dialog, UINT label, const std::string& text, bool beep) {
  std::string line = Load(label) + " " + text;
  SetDlgItemTextA(dialog, IDC_FMT_MESSAGE, line.c_str());
  if (beep) MessageBeep(MB_OK);
}

// The message text comes as memory that is released here with fastfree. If there is no text for
// the code, a general one is loaded, so the message line does not end after its label.
std::string ErrorText(DWORD code) {
  char* text = FmtGetErrorMessage(code);
  std::string out = text ? text : "";
  if (text) fastfree(text);
  if (out.empty()) out = Load(24351);
  return out;
}

void ShowError(HWND dialog, DWORD code) { ShowMessage(dialog, kErrorLabel, ErrorText(code), true); }

void ShowExample(HWND dialog, FormatDialogData& d) {
  // Logical formats have no example. Clearing the line also takes away an earlier error.
  if (d.kind == FMT_KIND_LOGICAL) {
    SetDlgItemTextA(dialog, IDC_FMT_MESSAGE, "");
    return;
  }
  char out[300] = "";
  DWORD flag = 0, code = 0;
  switch (d.kind) {
    case FMT_KIND_NUMBER: {
      // With a positive scale the sample is 0.3, otherwise 1234.
      double value = d.work.number.scale > 0 ? 0.3 : 1234;
      code = FmtFormatNumber(out, &flag, 0, &value, &d.work, FMT_VALUE_DOUBLE);
      break;
    }
    case FMT_KIND_DATE: code = FmtFormatDate(out, 0, d.sampleDate, &d.work); break;
    case FMT_KIND_TIME: code = FmtFormatTime(out, 0, d.sampleTime, &d.work); break;
    case FMT_KIND_TIMESTAMP: code = FmtFormatTimeStamp(out, 0, d.stamp, &d.work); break;
  }
  // A format that cannot be used yet shows its error in place of the example, without a beep,
  // because this runs on each refresh and not only after a wrong entry.
  if (code)
    ShowMessage(dialog, kErrorLabel, ErrorText(code), false);
  else
    ShowMessage(dialog, kExampleLabel, out, false);
}

// ---- Filling the controls -----------------------------------------------------------------

bool AddEntry(HWND dialog, int id, const std::string& text, LPARAM data) {
  // The list may sort, so the value is attached at the position the list reports, not at the end.
  // A negative answer is an error or lack of space.
  LRESULT at = SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)text.c_str());
  if (at < 0) return false;
  SendDlgItemMessageA(dialog, id, CB_SETITEMDATA, WPARAM(at), data);
  return true;
}

// Selects the entry that carries the value, or shows the text (typed combos) or nothing.
void ShowChoice(HWND dialog, int id, LPARAM data, const std::string& text) {
  LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, WPARAM(i), 0) == data) {
      SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(i), 0);
      return;
    }
  }
  // Removing the selection also clears the edit part of a combo, so the text has to be set
  // afterwards. A scale of 2, for example, is not among the entries -9, -6, -3, 0, 3, 6 and 9 and
  // appears as the typed text "2".
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(-1), 0);
  ShowText(dialog, id, text);
}

// Finds the entry by its text. The symbol entries carry the same value 0 and could not be told
// apart by ShowChoice.
void ShowTextChoice(HWND dialog, int id, const std::string& text) {
  LRESULT at = SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text.c_str());
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(at >= 0 ? at : -1), 0);
  if (at < 0) ShowText(dialog, id, text);
}

// The return code is not used: the text starts empty, and the result simply becomes a list entry.
std::string Formatted(const FormatDef& def, double value) {
  char out[300] = "";
  DWORD flag = 0;
  FmtFormatNumber(out, &flag, 0, &value, &def, FMT_VALUE_DOUBLE);
  return out;
}

// Formats the sample date with an order of just one code and the given style, which gives the
// entry text for that style. The kind is set to date so that a time stamp's copy can go through
// the date formatter too, and the era is switched off so that it cannot appear in the entry.
std::string DatePartText(const FormatDialogData& d, const char* order, WORD mask, int shift, int style) {
  FormatDef def = d.resolved;
  def.kindFlags = FMT_KIND_DATE;
  def.date.dateFlags = WORD((def.date.dateFlags & ~(mask | FMT_DATE_ERA)) | (style << shift));
  CopyField(def.date.dateOrder, sizeof def.date.dateOrder, order);
  char out[300] = "";
  FmtFormatDate(out, 0, d.sampleDate, &def);
  return out;
}

// The fixed lists of the number dialog and the case list.
bool FillStaticLists(HWND dialog, FormatDialogData& d) {
  // Once an entry fails, ok stays false and the && stops further additions. Open then gives up the
  // whole dialog rather than show incomplete lists.
  bool ok = true;
  if (d.kind == FMT_KIND_NUMBER) {
    WORD integer = 0;
    FmtGetDefFormat(FMT_SLOT_INTEGER, &integer);
    for (int v : {-9, -6, -3, 0, 3, 6, 9}) {
      char text[64] = "";
      DWORD flag = 0;
      // A nonzero answer means the integer format could not be used, and plain digits take its
      // place.
      if (FormatLongInt(text, &flag, v, integer)) snprintf(text, sizeof text, "%d", v);
      ok = ok && AddEntry(dialog, IDC_FMT_SCALE, text, v);
    }
    // Takes at most 16 symbols and ends at the first empty text, so a gap in the resources hides
    // the symbols after it.
    for (UINT id = kSymbolTexts; id < kSymbolTexts + 16; ++id) {
      std::string s = Load(id, 12);
      if (s.empty()) break;
      ok = ok && AddEntry(dialog, IDC_FMT_SYMBOL, s, 0);
    }
    const char* zeros[6] = {".7", "0.7", "00.7", "000.7", "0000.7", "00000.7"};
    // The entry's position is the number of leading digits: i = 2 is "00.7". ShowNumber builds the
    // same text for a count that is not in the list.
    for (int i = 0; i < 6; ++i) ok = ok && AddEntry(dialog, IDC_FMT_LEADING, zeros[i], i);
    for (int i = 0; i <= 15; ++i) ok = ok && AddEntry(dialog, IDC_FMT_DECIMALS, std::to_string(i), i);
    ok = ok && AddEntry(dialog, IDC_FMT_THOUSAND, " ", ' ') && AddEntry(dialog, IDC_FMT_THOUSAND, ".", '.') &&
         AddEntry(dialog, IDC_FMT_THOUSAND, ",", ',');
    ok = ok && AddEntry(dialog, IDC_FMT_POINT, ".", '.') && AddEntry(dialog, IDC_FMT_POINT, ",", ',');
    // The spacing values run from 2 to 5, because 0 and 1 in that byte mean that the setting
    // follows Windows.
    for (int i = 0; i < 4; ++i) ok = ok && AddEntry(dialog, IDC_FMT_SPACING, Load(kSpacingTexts + UINT(i)), 2 + i);
  }
  if (HasDate(d.kind))
    for (int i = 0; i < 3; ++i) ok = ok && AddEntry(dialog, IDC_FMT_CASE, Load(kCaseTexts + UINT(i)), i);
  return ok;
}

void ShowNumber(HWND dialog, FormatDialogData& d) {
  const FmtNumberBody& n = d.resolved.number;
  ShowChoice(dialog, IDC_FMT_SCALE, n.scale, std::to_string(int(n.scale)));
  ShowTextChoice(dialog, IDC_FMT_SYMBOL, n.symbol);
  // The sign lists show the sample in each style the symbol allows.
  for (int id : {IDC_FMT_POSITIVE, IDC_FMT_NEGATIVE}) {
    bool positive = id == IDC_FMT_POSITIVE;
    // The sign lists are rebuilt on each refresh because their texts are formatted samples that
    // change with the symbol, decimals, separators and other settings.
    SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
    // Styles start at 2; 0 and 1 in a sign byte select a Windows setting and are not styles of
    // their own.
    for (int style = 2; style <= 10; ++style) {
      if (d.noSymbol && style != 2 && style != 3 && style != 9 && style != 10) continue;
      FormatDef def = d.resolved;
      (positive ? def.number.posSign : def.number.negSign) = BYTE(style);
      double value = positive ? d.sample : d.negSample;
      // Refresh returns nothing, so a failed entry is noted in the data. Open and
      // FmtRunFormatDialog look at the note.
      if (!AddEntry(dialog, id, Formatted(def, value), style)) d.failed = true;
    }
    ShowChoice(dialog, id, positive ? n.posSign : n.negSign, "");
  }
  ShowChoice(dialog, IDC_FMT_LEADING, n.leadDigits, std::string(n.leadDigits, '0') + ".7");
  ShowChoice(dialog, IDC_FMT_DECIMALS, n.decimals, std::to_string(int(n.decimals)));
  // A zero character means no separator. It is handled apart because a string of one zero byte is
  // not the same as an empty one when texts are compared.
  if (n.thousandChar)
    ShowTextChoice(dialog, IDC_FMT_THOUSAND, std::string(1, n.thousandChar));
  else {
    SendDlgItemMessageA(dialog, IDC_FMT_THOUSAND, CB_SETCURSEL, WPARAM(-1), 0);
    ShowText(dialog, IDC_FMT_THOUSAND, "");
  }
  ShowTextChoice(dialog, IDC_FMT_POINT, n.pointChar ? std::string(1, n.pointChar) : std::string());
  // Without a symbol the spacing shows its first entry, value 2, whatever is stored. The working
  // format keeps its spacing for when a symbol is entered again.
  ShowChoice(dialog, IDC_FMT_SPACING, d.noSymbol ? 2 : n.spacing, "");
  CheckDlgButton(dialog, IDC_FMT_SCIENTIFIC, n.scientific ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FMT_TRAILING, n.trailingZeros ? BST_CHECKED : BST_UNCHECKED);
}

void ShowDate(HWND dialog, FormatDialogData& d) {
  static const int lists[] = {IDC_FMT_WEEKDAY, IDC_FMT_DAY, IDC_FMT_MONTH, IDC_FMT_YEAR};
  // The lists are emptied before the test below, so that both outcomes start from empty lists; the
  // styles are then added again as formatted samples.
  for (int id : lists) SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
  if (!d.datePart) {
    // The part is not in use: its lists and texts are emptied.
    SendDlgItemMessageA(dialog, IDC_FMT_CASE, CB_SETCURSEL, WPARAM(-1), 0);
    CheckDlgButton(dialog, IDC_FMT_ERA, BST_UNCHECKED);
    for (int id : {IDC_FMT_ERAAD, IDC_FMT_ERABC, IDC_FMT_DATEORDER}) ShowText(dialog, id, "");
    ShowWindow(GetDlgItem(dialog, IDC_FMT_ERAAD), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_FMT_ERABC), SW_HIDE);
    return;
  }
  const FmtDateBody& b = d.resolved.date;
  // One row for each list: the code to format, the bits that hold its style, and the range of
  // styles offered. The month, for example, runs from 2 to 5 and gets four entries. The ranges
  // start at 2 because 0 and 1 mean the Windows date settings.
  struct Part {
    int id;
    const char* order;
    WORD mask;
    int shift, first, last;
  } parts[] = {{IDC_FMT_WEEKDAY, "%W", FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT, 2, 3},
               {IDC_FMT_DAY, "%D", FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT, 2, 3},
               {IDC_FMT_MONTH, "%M", FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT, 2, 5},
               {IDC_FMT_YEAR, "%Y", FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT, 2, 4}};
  for (const Part& p : parts) {
    for (int style = p.first; style <= p.last; ++style)
      if (!AddEntry(dialog, p.id, DatePartText(d, p.order, p.mask, p.shift, style), style)) d.failed = true;
    ShowChoice(dialog, p.id, (b.dateFlags & p.mask) >> p.shift, "");
  }
  ShowChoice(dialog, IDC_FMT_CASE, (b.dateFlags & FMT_DATE_CASE_MASK) >> FMT_DATE_CASE_SHIFT, "");
  bool era = (b.dateFlags & FMT_DATE_ERA) != 0;
  CheckDlgButton(dialog, IDC_FMT_ERA, era ? BST_CHECKED : BST_UNCHECKED);
  ShowText(dialog, IDC_FMT_ERAAD, b.eraAD);
  ShowText(dialog, IDC_FMT_ERABC, b.eraBC);
  ShowWindow(GetDlgItem(dialog, IDC_FMT_ERAAD), era ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_FMT_ERABC), era ? SW_SHOW : SW_HIDE);
  ShowText(dialog, IDC_FMT_DATEORDER, TranslateOrder(b.dateOrder, "WDMYE", kDateLetters, false));
}

// Counts as 12-hour only when the order has the N code and at least one of the two texts is not
// empty. ApplyButton relies on this when it switches to 24 hours by clearing both texts.
bool TwelveHour(const FormatDialogData& d) {
  const FmtTimeBody& t = d.resolved.time;
  return FmtOrderHas(t.timeOrder, 'N') && (t.amText[0] || t.pmText[0]);
}

void ShowTime(HWND dialog, FormatDialogData& d) {
  const FmtTimeBody& t = d.resolved.time;
  int ids[3] = {IDC_FMT_HOURZERO, IDC_FMT_MINUTEZERO, IDC_FMT_SECONDZERO};
  int shifts[3] = {FMT_TIME_HOUR_SHIFT, FMT_TIME_MINUTE_SHIFT, FMT_TIME_SECOND_SHIFT};
  // Style 2 is the checked state. ApplyButton writes 2 for on and 1 for off, and the working
  // format holds 0 while the setting follows Windows.
  for (int i = 0; i < 3; ++i)
    CheckDlgButton(dialog, ids[i],
                   ((t.timeFlags >> shifts[i]) & FMT_TIME_STYLE_MASK) == 2 ? BST_CHECKED : BST_UNCHECKED);
  bool twelve = TwelveHour(d);
  CheckDlgButton(dialog, IDC_FMT_12HOUR, twelve ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FMT_24HOUR, twelve ? BST_UNCHECKED : BST_CHECKED);
  ShowText(dialog, IDC_FMT_AMTEXT, t.amText);
  ShowText(dialog, IDC_FMT_PMTEXT, t.pmText);
  ShowWindow(GetDlgItem(dialog, IDC_FMT_AMTEXT), twelve ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_FMT_PMTEXT), twelve ? SW_SHOW : SW_HIDE);
  ShowText(dialog, IDC_FMT_TIMEORDER, TranslateOrder(t.timeOrder, "HMSND", kTimeLetters, false));
}

void Enable(HWND dialog, int id, bool on) {
  // The templates differ by kind, so an id the current dialog does not have is passed over.
  if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, on ? TRUE : FALSE);
}

void EnableControls(HWND dialog, FormatDialogData& d) {
  bool select = d.mode == kSelect;
  bool listed = SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_GETCURSEL, 0, 0) >= 0;
  Enable(dialog, IDC_FMT_CREATE, select);
  // Built-in formats can be selected for use but not changed or deleted. OnCommand tests the same
  // again, because the '-' and '.' keys in the list reach it without a button.
  Enable(dialog, IDC_FMT_CHANGE, select && listed && !d.builtIn);
  Enable(dialog, IDC_FMT_DELETE, select && listed && !d.builtIn);
  Enable(dialog, IDC_FMT_NAME, !select);
  Enable(dialog, IDC_FMT_PERMANENT, !select);
  Enable(dialog, IDC_FMT_ACCEPT, !select);
  bool edit = !select;
  switch (d.kind) {
    case FMT_KIND_NUMBER:
      for (int id : kNumberControls) Enable(dialog, id, edit);
      if (d.noSymbol) Enable(dialog, IDC_FMT_SPACING, false);
      break;
    case FMT_KIND_LOGICAL:
      for (int id : kLogicalControls) Enable(dialog, id, edit);
      break;
  }
  if (HasDate(d.kind)) {
    const char* order = d.resolved.date.dateOrder;
    bool on = edit && d.datePart;
    // First the whole date group is switched, then the four style lists are narrowed to those
    // whose code occurs in the order. Swapping these steps would enable lists that have nothing to
    // show.
    for (int id : kDateControls) Enable(dialog, id, on);
    Enable(dialog, IDC_FMT_WEEKDAY, on && FmtOrderHas(order, 'W'));
    Enable(dialog, IDC_FMT_DAY, on && FmtOrderHas(order, 'D'));
    Enable(dialog, IDC_FMT_MONTH, on && FmtOrderHas(order, 'M'));
    Enable(dialog, IDC_FMT_YEAR, on && FmtOrderHas(order, 'Y'));
  }
  if (HasTime(d.kind))
    for (int id : kTimeControls) Enable(dialog, id, edit);
}

// Shows the resolved copy in every control, then the example.
void Refresh(HWND dialog, FormatDialogData& d, bool example = true) {
  // Resolving comes first, since the functions below read the resolved copy and the flags derived
  // from it.
  Resolve(d);
  // Setting texts makes the controls send change notices at once, from inside these calls.
  // OnCommand drops commands while the flag is set; otherwise a half-filled dialog would be read
  // back into the working format.
  d.filling = true;
  switch (d.kind) {
    case FMT_KIND_NUMBER: ShowNumber(dialog, d); break;
    case FMT_KIND_LOGICAL:
      ShowText(dialog, IDC_FMT_TRUE, d.work.logical.trueText);
      ShowText(dialog, IDC_FMT_FALSE, d.work.logical.falseText);
      break;
  }
  if (HasDate(d.kind)) ShowDate(dialog, d);
  if (HasTime(d.kind)) ShowTime(dialog, d);
  CheckDlgButton(dialog, IDC_FMT_PERMANENT, d.permanent ? BST_CHECKED : BST_UNCHECKED);
  d.filling = false;
  EnableControls(dialog, d);
  if (example) ShowExample(dialog, d);
}

void SetMode(HWND dialog, FormatDialogData& d, int mode) {
  d.mode = mode;
  std::string title = Load(kModeWord + UINT(mode)) + " " + Load(d.title);
  SetWindowTextA(dialog, title.c_str());
  SetDlgItemTextA(dialog, IDC_FMT_ACCEPT, Load(mode == kChange ? kAcceptText : kAddText).c_str());
}

// Makes a handle the selection and the caller's handle, in select mode.
void SelectHandle(HWND dialog, FormatDialogData& d, WORD handle) {
  // An unknown handle leaves the selection, the caller's handle and the mode as they are.
  const FormatDef* def = FmtLookupHandle(handle);
  if (!def) return;
  d.selected = handle;
  *d.caller = handle;
  // A fresh copy of the stored definition, so edits that were not accepted are dropped here. That
  // also covers a click on another format in the middle of an edit.
  d.work = *def;
  d.work.kindFlags &= FMT_KIND_MASK;
  d.changing = 0;
  d.editRefused = false;
  // A format counts as permanent when the settings have an entry under its name; the contents are
  // not compared here.
  d.permanent = SettingExists(dialog, NameOf(def->name));
  // Built-in formats take the lowest handles, up to and including FmtLastBuiltIn.
  d.builtIn = handle <= FmtLastBuiltIn();
  LRESULT count = SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_GETCOUNT, 0, 0), at = -1;
  // The entry is found by its handle rather than its name. If it is not listed, at stays -1, which
  // removes the selection.
  for (LRESULT i = 0; i < count && at < 0; ++i)
    if (SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_GETITEMDATA, WPARAM(i), 0) == LPARAM(handle)) at = i;
  SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_SETCURSEL, WPARAM(at), 0);
  SetDlgItemTextA(dialog, IDC_FMT_NAME, NameOf(def->name).c_str());
  SetMode(dialog, d, kSelect);
  Refresh(dialog, d);
}

bool FillFormatList(HWND dialog, FormatDialogData& d) {
  SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_RESETCONTENT, 0, 0);
  LONG position = 0;
  for (;;) {
    char name[32] = "";
    FmtEnumFormat(&position, d.kind, name);
    // The enumeration moves position to the next format of the kind and sets it to 0 after the
    // last. A nonzero position is also the format's handle, which is why it is stored as the
    // entry's value and later read back as a handle.
    if (!position) return true;
    LRESULT at = SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_ADDSTRING, 0, (LPARAM)name);
    if (at < 0) return false;
    SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_SETITEMDATA, WPARAM(at), LPARAM(position));
  }
}

// ---- Modes and storing --------------------------------------------------------------------

void StartCreate(HWND dialog, FormatDialogData& d) {
  // A new format starts as a copy of the selected one as it looks at this moment. Since the
  // resolved copy is taken, a later change of the Windows settings does not reach it unless the
  // menu links a setting again.
  Resolve(d);
  d.work = d.resolved;  // every setting explicit
  memset(d.work.name, 0, sizeof d.work.name);
  d.work.kindFlags = BYTE(d.kind);
  d.changing = 0;
  d.permanent = false;
  SetDlgItemTextA(dialog, IDC_FMT_NAME, "");
  // SetMode goes before Refresh because enabling depends on the mode, and the focus is moved last
  // because the name box is disabled until Refresh has enabled it.
  SetMode(dialog, d, kCreate);
  Refresh(dialog, d);
  SetFocus(GetDlgItem(dialog, IDC_FMT_NAME));
}

// Unlike StartCreate this keeps the working format as stored, so settings that follow Windows
// still do after the change unless they are edited.
void StartChange(HWND dialog, FormatDialogData& d) {
  d.changing = d.selected;
  SetMode(dialog, d, kChange);
  Refresh(dialog, d);
  SetFocus(GetDlgItem(dialog, IDC_FMT_NAME));
}

void DeleteSelected(HWND dialog, FormatDialogData& d) {
  LRESULT at = SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_GETCURSEL, 0, 0);
  if (at < 0 || d.builtIn) return;
  const FormatDef* def = FmtLookupHandle(d.selected);
  if (!def) return;
  DWORD rc = FmtDelFormat(dialog, NameOf(def->name).c_str());
  if (rc) {
    ShowError(dialog, rc);
    return;
  }
  SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_DELETESTRING, WPARAM(at), 0);
  LRESULT count = SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_GETCOUNT, 0, 0);
  if (count <= 0) return;
  // Selects the entry above the deleted one, or the new first entry: after deleting position 3 it
  // takes 2, after 0 it takes 0. SelectHandle also hands the new selection to the caller's
  // variable.
  LRESULT next = at > 0 ? at - 1 : 0;
  SelectHandle(dialog, d, WORD(SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_GETITEMDATA, WPARAM(next), 0)));
}

void Refuse(HWND dialog, UINT textId) {
  ShowMessage(dialog, kErrorLabel, Load(textId), true);
  SetFocus(GetDlgItem(dialog, IDC_FMT_NAME));
}

// Stores the edited format (Accept, or OK in an edit mode); false when it was refused.
bool Store(HWND dialog, FormatDialogData& d, bool closing) {
  // The box shows an order that was not taken into the working format. Storing now would save the
  // earlier order instead of what the user sees.
  if (d.editRefused) {
    MessageBeep(MB_OK);
    return false;
  }
  std::string name = TextOf(dialog, IDC_FMT_NAME).substr(0, kNameLength);
  if (name.empty()) {
    Refuse(dialog, kNameMissing);
    return false;
  }
  // Works on a copy, so a refusal leaves the edit state as it was and the user can go on from
  // there.
  FormatDef def = d.work;
  def.kindFlags = BYTE(d.kind);
  CopyField(def.name, sizeof def.name, name);
  if (DWORD code = CheckOfKind(def)) {
    ShowError(dialog, code);
    SetFocus(GetDlgItem(dialog, IDC_FMT_NAME));
    return false;
  }
  // Stays 0 if no format of the kind has the name. In change mode the name may belong to the
  // format itself, so only a different holder is refused.
  WORD holder = 0;
  FmtGetFormatOfName(name.c_str(), d.kind, &holder);
  if (holder && holder != d.changing) {
    Refuse(dialog, kNameExists);
    return false;
  }
  FmtNormalizeOfKind(def);
  WORD handle = d.changing;
  std::string oldKey;
  if (d.changing) {
    const FormatDef* old = FmtLookupHandle(d.changing);
    if (!old) return false;
    // The settings entry is looked up by the old definition and therefore has to be found before
    // FmtReplaceFormat overwrites it. It is also what lets a renamed format find the entry under
    // its former name.
    oldKey = KeyOfFormat(dialog, *old);
    if (NameOf(old->name) != name) {
      LRESULT count = SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        if (SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_GETITEMDATA, WPARAM(i), 0) != LPARAM(d.changing)) continue;
        // A list box cannot change the text of an entry, so it is taken out and inserted again at
        // the same position. LB_INSERTSTRING does not sort, and the handle is attached anew
        // because it went with the old entry.
        SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_DELETESTRING, WPARAM(i), 0);
        LRESULT at = SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_INSERTSTRING, WPARAM(i), (LPARAM)name.c_str());
        if (at >= 0) SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_SETITEMDATA, WPARAM(at), LPARAM(d.changing));
        break;
      }
      // The handle does not change with a rename, so this flag is what lets FmtRunFormatDialog
      // report a result to the caller.
      if (*d.caller == d.changing) d.newName = true;
    }
    if (DWORD rc = FmtReplaceFormat(d.changing, &def)) {
      ShowError(dialog, rc);
      return false;
    }
  } else {
    if (DWORD rc = FmtInsertFormat(&def, &handle)) {
      ShowError(dialog, rc);
      return false;
    }
    LRESULT at = SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    if (at >= 0) SendDlgItemMessageA(dialog, IDC_FMT_LIST, LB_SETITEMDATA, WPARAM(at), LPARAM(handle));
  }
  bool warned = false;
  d.permanent = IsDlgButtonChecked(dialog, IDC_FMT_PERMANENT) == BST_CHECKED;
  if (d.permanent) {
    std::string stored;
    // An entry of this name that is not the format's own and says something else is not
    // overwritten: the format is stored, but only for now, and a warning is shown. An entry with
    // an equal specification is no conflict.
    if (SettingExists(dialog, name, &stored) && name != oldKey && !SpecEquals(stored, def)) {
      ShowMessage(dialog, kWarningLabel, Load(kCannotUseName), true);
      d.permanent = false;
      warned = true;
    }
  }
  // The old entry is cleared before the new one is written. With an unchanged name both use the
  // same key, and the reverse order would wipe what was just stored. Clearing the Permanent box
  // ends here with the entry gone.
  if (!oldKey.empty()) WriteSetting(dialog, oldKey, nullptr);
  if (d.permanent) {
    char spec[FMT_SPEC_CAPACITY];
    // Zero from FmtWriteSpec is success; without a specification nothing is written.
    if (!FmtWriteSpec(&def, spec, FALSE)) WriteSetting(dialog, name, spec);
  }
  *d.caller = handle;
  PostMessageA(Desktop(dialog), WM_DESKSETTINGCHANGE, WPARAM(handle), 0);
  // On OK the dialog is about to end, so there is no need to load and show the stored format
  // again.
  if (closing) return true;
  SelectHandle(dialog, d, handle);
  // SelectHandle has just replaced the message line with the example, so the warning is put back,
  // this time without the beep.
  if (warned) ShowMessage(dialog, kWarningLabel, Load(kCannotUseName), false);
  return true;
}

// ---- Applying edits -----------------------------------------------------------------------

// The chosen entry's value: by selection, or by the typed text when it names an entry.
bool ComboChoice(HWND dialog, int id, bool typed, LPARAM* data, std::string* text) {
  HWND combo = GetDlgItem(dialog, id);
  LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // For a typed combo the edit text decides, because the list's selection may not match what was
  // typed. The text is handed back even if no entry matches, so that ApplyNumber can interpret it.
  if (typed) {
    *text = TextOf(dialog, id);
    at = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), (LPARAM)text->c_str());
    if (at >= 0) {
      char entry[256] = "";
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), (LPARAM)entry);
      // CB_FINDSTRINGEXACT ignores case, so the entry is compared again: "usd" must not pass for
      // an entry "USD".
      if (*text != entry) at = -1;
    }
  } else if (at >= 0) {
    char entry[256] = "";
    // Read from the list, not from the edit part, which does not show the new choice yet when the
    // selection notice arrives.
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), (LPARAM)entry);
    *text = entry;
  }
  if (at < 0) return false;
  *data = SendMessageA(combo, CB_GETITEMDATA, WPARAM(at), 0);
  return true;
}

bool ParseInt(const std::string& text, long* value) {
  char* end = nullptr;
  // Accepts blanks around the number but nothing else after it: " 12 " gives 12, while "12a" and
  // an empty text are refused. The value is written only on success.
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t start = t.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  long v = strtol(t.c_str() + start, &end, 10);
  if (end == t.c_str() + start || *end) return false;
  *value = v;
  return true;
}

void SetDateStyle(FormatDef& def, WORD mask, int shift, int style) {
  // The shifted style is masked once more, so a value too large for its bits cannot spill into the
  // neighbouring settings.
  def.date.dateFlags = WORD((def.date.dateFlags & ~mask) | ((style << shift) & mask));
}

// A number combo's choice (or typed text); answers whether the working format changed.
bool ApplyNumber(HWND dialog, FormatDialogData& d, int id, bool typed) {
  // Setting a value here also makes it the format's own. For settings with a mode, a value equal
  // to the one shown is still a change as long as the setting followed Windows.
  FmtNumberBody& n = d.work.number;
  LPARAM data = 0;
  std::string text;
  bool listed = ComboChoice(dialog, id, typed, &data, &text);
  if (!listed && !typed) return false;
  switch (id) {
    case IDC_FMT_SCALE: {
      long v = data;
      // The field is a signed char, so typed numbers outside -128 to 127 are refused. The refresh
      // that follows the loss of focus puts the stored value back into the box.
      if (!listed && (!ParseInt(text, &v) || v < -128 || v > 127)) return false;
      if (n.scale == v) return false;
      n.scale = (signed char)v;
      return true;
    }
    case IDC_FMT_SYMBOL: {
      text = text.substr(0, 12);
      if (n.symbolMode == FMT_MODE_OWN && text == n.symbol) return false;
      n.symbolMode = FMT_MODE_OWN;
      CopyField(n.symbol, sizeof n.symbol, text);
      return true;
    }
    case IDC_FMT_POSITIVE:
    case IDC_FMT_NEGATIVE: {
      if (!listed) return false;
      // Source and style share one byte, and the listed styles start at 2, so storing a choice
      // ends the link to Windows without a separate mode.
      BYTE& sign = id == IDC_FMT_POSITIVE ? n.posSign : n.negSign;
      if (sign == BYTE(data)) return false;
      sign = BYTE(data);
      return true;
    }
    case IDC_FMT_LEADING:
      if (!listed || (n.leadMode == FMT_MODE_OWN && n.leadDigits == BYTE(data))) return false;
      n.leadMode = FMT_MODE_OWN;
      n.leadDigits = BYTE(data);
      return true;
    case IDC_FMT_DECIMALS: {
      long v = data;
      if (!listed && !ParseInt(text, &v)) return false;
      // Typed numbers are pulled into the range of the list instead of being refused: 20 becomes
      // 15 and -3 becomes 0.
      v = v < 0 ? 0 : v > 15 ? 15 : v;
      if (n.decMode == FMT_MODE_OWN && n.decimals == BYTE(v)) return false;
      n.decMode = FMT_MODE_OWN;
      n.decimals = BYTE(v);
      return true;
    }
    case IDC_FMT_THOUSAND: {
      // An empty text is valid here and stores 0, no separator. The decimal point below refuses an
      // empty text.
      char c = listed ? char(data) : text.empty() ? 0 : text[0];
      if (n.thousandMode == FMT_MODE_OWN && n.thousandChar == c) return false;
      n.thousandMode = FMT_MODE_OWN;
      n.thousandChar = c;
      return true;
    }
    case IDC_FMT_POINT: {
      if (!listed && text.empty()) return false;
      char c = listed ? char(data) : text[0];
      if (n.pointMode == FMT_MODE_OWN && n.pointChar == c) return false;
      n.pointMode = FMT_MODE_OWN;
      n.pointChar = c;
      return true;
    }
    case IDC_FMT_SPACING:
      if (!listed || n.spacing == BYTE(data)) return false;
      n.spacing = BYTE(data);
      return true;
  }
  return false;
}

bool ApplyDateList(HWND dialog, FormatDialogData& d, int id) {
  LPARAM data = 0;
  std::string text;
  if (!ComboChoice(dialog, id, false, &data, &text)) return false;
  FmtDateBody& b = d.work.date;
  // The flags are compared before and after, so choosing the style already stored counts as no
  // change.
  WORD before = b.dateFlags;
  switch (id) {
    case IDC_FMT_WEEKDAY: SetDateStyle(d.work, FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT, int(data)); break;
    case IDC_FMT_DAY: SetDateStyle(d.work, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT, int(data)); break;
    case IDC_FMT_MONTH: SetDateStyle(d.work, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT, int(data)); break;
    case IDC_FMT_YEAR: SetDateStyle(d.work, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT, int(data)); break;
    case IDC_FMT_CASE: SetDateStyle(d.work, FMT_DATE_CASE_MASK, FMT_DATE_CASE_SHIFT, int(data)); break;
  }
  return b.dateFlags != before;
}

// The date order is the resolved one made the format's own.
void OwnDateOrder(FormatDialogData& d) {
  // Relies on a current resolved copy. The order is copied before the source is set to 2, so the
  // format goes on with the order that was shown.
  memcpy(d.work.date.dateOrder, d.resolved.date.dateOrder, sizeof d.work.date.dateOrder);
  SetDateStyle(d.work, FMT_DATE_SOURCE_MASK, FMT_DATE_SOURCE_SHIFT, 2);
}

void ApplyEra(HWND dialog, FormatDialogData& d) {
  FmtDateBody& b = d.work.date;
  // Switching off clears only the flag. The two texts and the %E in the order stay and are used
  // again when the box is checked the next time.
  if (IsDlgButtonChecked(dialog, IDC_FMT_ERA) != BST_CHECKED) {
    b.dateFlags &= WORD(~FMT_DATE_ERA);
    return;
  }
  b.dateFlags |= FMT_DATE_ERA;
  // Default texts go only into empty fields, so texts entered earlier are kept.
  if (!b.eraAD[0]) CopyField(b.eraAD, sizeof b.eraAD, Load(kEraAD, 16));
  if (!b.eraBC[0]) CopyField(b.eraBC, sizeof b.eraBC, Load(kEraBC, 16));
  if (!FmtOrderHas(d.resolved.date.dateOrder, 'E')) {
    OwnDateOrder(d);
    // The shown order gets the era code at its end, "%D.%M.%Y" becoming "%D.%M.%Y %E". The order
    // had to be made the format's own first, as a Windows order cannot be added to. If the longer
    // order does not fit with its terminator, it stays without the code.
    std::string order = std::string(b.dateOrder) + " %E";
    if (order.size() < sizeof b.dateOrder) CopyField(b.dateOrder, sizeof b.dateOrder, order);
  }
}

// A typed order: the shown letters read back, upper-cased after each '%', and checked.
// Answers 0 with the order, or the check's code.
DWORD ReadOrder(HWND dialog, int id, const char* internal, UINT lettersId, const char* allowed, size_t capacity,
                std::string* order) {
  // Translation comes before the check, because the allowed letters are the internal ones. The cut
  // keeps the text within the field it is meant for, and the output is written only when the check
  // passes.
  std::string text = TranslateOrder(TextOf(dialog, id), internal, lettersId, true);
  if (text.size() >= capacity) text.resize(capacity - 1);
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  FmtUpperOrderLetters(buffer.data());
  if (DWORD code = FmtCheckOrder(buffer.data(), allowed)) return code;
  *order = buffer.data();
  return 0;
}

// An edit box lost the focus (or, for the logical texts, changed): its text is applied.
bool ApplyEdit(HWND dialog, FormatDialogData& d, int id) {
  std::string text = TextOf(dialog, id);
  switch (id) {
    case IDC_FMT_TRUE:
    case IDC_FMT_FALSE: {
      char* field = id == IDC_FMT_TRUE ? d.work.logical.trueText : d.work.logical.falseText;
      text = text.substr(0, 12);
      if (text == field) return false;
      // The capacities in this function are written out because field is a pointer, and sizeof
      // would give the pointer's size. 13 is the 12 characters plus the terminator.
      CopyField(field, 13, text);
      return true;
    }
    case IDC_FMT_ERAAD:
    case IDC_FMT_ERABC: {
      char* field = id == IDC_FMT_ERAAD ? d.work.date.eraAD : d.work.date.eraBC;
      text = text.substr(0, 16);
      if (text == field) return false;
      CopyField(field, 17, text);
      return true;
    }
    case IDC_FMT_DATEORDER: {
      std::string order;
      if (DWORD code = ReadOrder(dialog, id, "WDMYE", kDateLetters, "WDMYE", sizeof d.work.date.dateOrder, &order)) {
        ShowError(dialog, code);
        d.editRefused = true;
        // Posted, not called, because the focus is still moving while this notice is handled and
        // setting it here would interfere. With TRUE, WM_NEXTDLGCTL takes the window handle in
        // wParam.
        PostMessageA(dialog, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dialog, id)), TRUE);
        return false;
      }
      d.editRefused = false;
      // Leaving the box without an edit counts as no change only if the order is already the
      // format's own. An order that followed Windows becomes its own here even with the same text.
      if (order == d.resolved.date.dateOrder &&
          ((d.work.date.dateFlags & FMT_DATE_SOURCE_MASK) >> FMT_DATE_SOURCE_SHIFT) == 2)
        return false;
      CopyField(d.work.date.dateOrder, sizeof d.work.date.dateOrder, order);
      SetDateStyle(d.work, FMT_DATE_SOURCE_MASK, FMT_DATE_SOURCE_SHIFT, 2);
      // Keeps the flag in step with the order: without an E code there is no place for the era.
      // This is the counterpart of ApplyEra, which adds the code when the box is checked.
      if (!FmtOrderHas(order.c_str(), 'E')) d.work.date.dateFlags &= WORD(~FMT_DATE_ERA);
      return true;
    }
    case IDC_FMT_TIMEORDER: {
      // In a time stamp D marks the place of the date. A plain time has none, so the letter is
      // refused there.
      const char* allowed = d.kind == FMT_KIND_TIMESTAMP ? "HMSND" : "HMSN";
      std::string order;
      if (DWORD code = ReadOrder(dialog, id, "HMSND", kTimeLetters, allowed, sizeof d.work.time.timeOrder, &order)) {
        ShowError(dialog, code);
        d.editRefused = true;
        PostMessageA(dialog, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dialog, id)), TRUE);
        return false;
      }
      d.editRefused = false;
      if (order == d.resolved.time.timeOrder && (d.work.time.timeFlags & FMT_TIME_OWN_ORDER)) return false;
      CopyField(d.work.time.timeOrder, sizeof d.work.time.timeOrder, order);
      d.work.time.timeFlags |= FMT_TIME_OWN_ORDER;
      return true;
    }
    case IDC_FMT_AMTEXT:
    case IDC_FMT_PMTEXT: {
      FmtTimeBody& t = d.work.time;
      text = text.substr(0, 8);
      // One flag covers both texts, so both are taken over from the shown ones before one is
      // replaced. Otherwise editing one text would lose the other, which had come from Windows
      // until then.
      if (!(t.timeFlags & FMT_TIME_OWN_AMPM)) {
        memcpy(t.amText, d.resolved.time.amText, sizeof t.amText);
        memcpy(t.pmText, d.resolved.time.pmText, sizeof t.pmText);
        t.timeFlags |= FMT_TIME_OWN_AMPM;
      }
      char* field = id == IDC_FMT_AMTEXT ? t.amText : t.pmText;
      if (text == field) return false;
      CopyField(field, 9, text);
      return true;
    }
  }
  return false;
}

bool ApplyButton(HWND dialog, FormatDialogData& d, int id) {
  bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
  switch (id) {
    case IDC_FMT_SCIENTIFIC: d.work.number.scientific = on ? 1 : 0; return true;
    case IDC_FMT_TRAILING: d.work.number.trailingZeros = on ? 1 : 0; return true;
    case IDC_FMT_ERA: ApplyEra(dialog, d); return true;
    case IDC_FMT_HOURZERO:
    case IDC_FMT_MINUTEZERO:
    case IDC_FMT_SECONDZERO: {
      int shift = id == IDC_FMT_HOURZERO     ? FMT_TIME_HOUR_SHIFT
                  : id == IDC_FMT_MINUTEZERO ? FMT_TIME_MINUTE_SHIFT
                                             : FMT_TIME_SECOND_SHIFT;
      BYTE& f = d.work.time.timeFlags;
      // Writes 2 for checked and 1 for unchecked. 0 is not used for unchecked because it means
      // that the style follows Windows.
      f = BYTE((f & ~(FMT_TIME_STYLE_MASK << shift)) | ((on ? 2 : 1) << shift));
      return true;
    }
    case IDC_FMT_12HOUR:
    case IDC_FMT_24HOUR: {
      if (!on) return false;
      FmtTimeBody& t = d.work.time;
      t.timeFlags |= FMT_TIME_OWN_AMPM;
      // There is no flag for 12 or 24 hours: the format's own empty texts mean 24 hours, as
      // TwelveHour reads it. Switching back therefore starts from the plain AM and PM.
      CopyField(t.amText, sizeof t.amText, id == IDC_FMT_12HOUR ? "AM" : "");
      CopyField(t.pmText, sizeof t.pmText, id == IDC_FMT_12HOUR ? "PM" : "");
      return true;
    }
  }
  return false;
}

// ---- The right-click menu -----------------------------------------------------------------

enum { kGroupNone, kGroupNumber, kGroupDate, kGroupTime };

// Decides which controls have a right-click menu and which Windows settings it offers. Controls
// not named here, such as the scale, the case and the era, have no Windows setting to follow.
int GroupOf(int id) {
  switch (id) {
    case IDC_FMT_SYMBOL:
    case IDC_FMT_POSITIVE:
    case IDC_FMT_NEGATIVE:
    case IDC_FMT_LEADING:
    case IDC_FMT_DECIMALS:
    case IDC_FMT_THOUSAND:
    case IDC_FMT_POINT:
    case IDC_FMT_SPACING: return kGroupNumber;
    case IDC_FMT_WEEKDAY:
    case IDC_FMT_DAY:
    case IDC_FMT_MONTH:
    case IDC_FMT_YEAR:
    case IDC_FMT_DATEORDER: return kGroupDate;
    case IDC_FMT_HOURZERO:
    case IDC_FMT_MINUTEZERO:
    case IDC_FMT_SECONDZERO:
    case IDC_FMT_12HOUR:
    case IDC_FMT_24HOUR:
    case IDC_FMT_TIMEORDER: return kGroupTime;
  }
  return kGroupNone;
}

// Ties a date control to its bits in dateFlags. The order is included with its source bits, so
// SourceOf can read it like a style.
struct DatePartField {
  int id;
  WORD mask;
  int shift;
};
const DatePartField kDateFields[] = {{IDC_FMT_WEEKDAY, FMT_DATE_WEEKDAY_MASK, FMT_DATE_WEEKDAY_SHIFT},
                                     {IDC_FMT_DAY, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT},
                                     {IDC_FMT_MONTH, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT},
                                     {IDC_FMT_YEAR, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT},
                                     {IDC_FMT_DATEORDER, FMT_DATE_SOURCE_MASK, FMT_DATE_SOURCE_SHIFT}};

int TimeShift(int id) {
  return id == IDC_FMT_HOURZERO     ? FMT_TIME_HOUR_SHIFT
         : id == IDC_FMT_MINUTEZERO ? FMT_TIME_MINUTE_SHIFT
                                    : FMT_TIME_SECOND_SHIFT;
}

// The source of a setting: 0 and 1 the Windows settings, 2 its own.
int SourceOf(const FormatDialogData& d, int id) {
  const FmtNumberBody& n = d.work.number;
  // Values from 2 up are styles of the format's own and are folded to 2: a sign byte of 7 answers
  // 2, one of 1 stays 1. For number settings 0 is the currency and 1 the number setting; for dates
  // 0 is the short and 1 the long date.
  auto mode = [](int m) { return m < 2 ? m : 2; };
  switch (id) {
    case IDC_FMT_SYMBOL: return mode(n.symbolMode);
    case IDC_FMT_POSITIVE: return mode(n.posSign);
    case IDC_FMT_NEGATIVE: return mode(n.negSign);
    case IDC_FMT_LEADING: return mode(n.leadMode);
    case IDC_FMT_DECIMALS: return mode(n.decMode);
    case IDC_FMT_THOUSAND: return mode(n.thousandMode);
    case IDC_FMT_POINT: return mode(n.pointMode);
    case IDC_FMT_SPACING: return mode(n.spacing);
    case IDC_FMT_HOURZERO:
    case IDC_FMT_MINUTEZERO:
    case IDC_FMT_SECONDZERO: return ((d.work.time.timeFlags >> TimeShift(id)) & FMT_TIME_STYLE_MASK) ? 2 : 0;
    case IDC_FMT_12HOUR:
    case IDC_FMT_24HOUR: return (d.work.time.timeFlags & FMT_TIME_OWN_AMPM) ? 2 : 0;
    case IDC_FMT_TIMEORDER: return (d.work.time.timeFlags & FMT_TIME_OWN_ORDER) ? 2 : 0;
  }
  for (const DatePartField& f : kDateFields)
    if (f.id == id) return mode((d.work.date.dateFlags & f.mask) >> f.shift);
  return 2;
}

// Sets the source of a setting; a setting made the format's own keeps the value it shows.
void SetSource(FormatDialogData& d, int id, int source) {
  // Own values are taken from the resolved copy, so that copy has to match the working format at
  // this point; the Refresh after the previous change sees to that.
  FmtNumberBody& n = d.work.number;
  const FmtNumberBody& r = d.resolved.number;
  bool own = source == 2;
  BYTE m = BYTE(source);
  switch (id) {
    case IDC_FMT_SYMBOL:
      n.symbolMode = m;
      if (own) memcpy(n.symbol, r.symbol, sizeof n.symbol);
      return;
    // The byte holds either the source or the style, so there is no separate mode to set, unlike
    // the symbol above.
    case IDC_FMT_POSITIVE: n.posSign = own ? r.posSign : m; return;
    case IDC_FMT_NEGATIVE: n.negSign = own ? r.negSign : m; return;
    case IDC_FMT_SPACING: n.spacing = own ? r.spacing : m; return;
    case IDC_FMT_LEADING:
      n.leadMode = m;
      if (own) n.leadDigits = r.leadDigits;
      return;
    case IDC_FMT_DECIMALS:
      n.decMode = m;
      if (own) n.decimals = r.decimals;
      return;
    case IDC_FMT_THOUSAND:
      n.thousandMode = m;
      if (own) n.thousandChar = r.thousandChar;
      return;
    case IDC_FMT_POINT:
      n.pointMode = m;
      if (own) n.pointChar = r.pointChar;
      return;
  }
  FmtTimeBody& t = d.work.time;
  const FmtTimeBody& rt = d.resolved.time;
  switch (id) {
    case IDC_FMT_HOURZERO:
    case IDC_FMT_MINUTEZERO:
    case IDC_FMT_SECONDZERO: {
      int shift = TimeShift(id);
      int style = own ? (rt.timeFlags >> shift) & FMT_TIME_STYLE_MASK : 0;
      // A resolved style of 0 would read as following Windows again, so the format's own setting
      // starts at 1, the unchecked style.
      if (own && !style) style = 1;
      t.timeFlags = BYTE((t.timeFlags & ~(FMT_TIME_STYLE_MASK << shift)) | (style << shift));
      return;
    }
    case IDC_FMT_12HOUR:
    case IDC_FMT_24HOUR:
      if (own) {
        memcpy(t.amText, rt.amText, sizeof t.amText);
        memcpy(t.pmText, rt.pmText, sizeof t.pmText);
        t.timeFlags |= FMT_TIME_OWN_AMPM;
      } else {
        // Back to Windows: the own texts are cleared together with the flag, so no old text stays
        // in the definition.
        memset(t.amText, 0, sizeof t.amText);
        memset(t.pmText, 0, sizeof t.pmText);
        t.timeFlags &= BYTE(~FMT_TIME_OWN_AMPM);
      }
      return;
    case IDC_FMT_TIMEORDER:
      if (own) {
        memcpy(t.timeOrder, rt.timeOrder, sizeof t.timeOrder);
        t.timeFlags |= FMT_TIME_OWN_ORDER;
      } else {
        memset(t.timeOrder, 0, sizeof t.timeOrder);
        t.timeFlags &= BYTE(~FMT_TIME_OWN_ORDER);
      }
      return;
  }
  for (const DatePartField& f : kDateFields) {
    if (f.id != id) continue;
    if (id == IDC_FMT_DATEORDER) {
      if (own)
        OwnDateOrder(d);
      else
        SetDateStyle(d.work, f.mask, f.shift, source);
      return;
    }
    int style = own ? (d.resolved.date.dateFlags & f.mask) >> f.shift : source;
    // Values below 2 would name a Windows source, so the lowest style of its own is used instead.
    if (own && style < 2) style = 2;
    SetDateStyle(d.work, f.mask, f.shift, style);
    return;
  }
}

void RunSettingMenu(HWND dialog, FormatDialogData& d, int id, HWND control) {
  int group = GroupOf(id);
  // The controls report right clicks in every mode, so the test is made here: there is no menu in
  // select mode, for controls without a Windows setting, or for disabled ones.
  if (group == kGroupNone || d.mode == kSelect || !IsWindowEnabled(GetDlgItem(dialog, id))) return;
  d.menuControl = id;
  d.menuWindow = control;
  int source = SourceOf(d, id);
  struct Entry {
    UINT command, text;
    int source;
  };
  // The source numbers are what gets stored, and the order is only that of the menu: the number
  // entry comes first with 1 and the currency second with 0, while the dates start with 0.
  std::vector<Entry> entries;
  if (group == kGroupNumber)
    entries = {{IDM_FMT_WINNUMBER, kMenuNumber, 1}, {IDM_FMT_WINCURRENCY, kMenuCurrency, 0}};
  else if (group == kGroupDate)
    entries = {{IDM_FMT_WINSHORTDATE, kMenuShortDate, 0}, {IDM_FMT_WINLONGDATE, kMenuLongDate, 1}};
  else
    entries = {{IDM_FMT_WINTIME, kMenuTime, 0}};
  entries.push_back({IDM_FMT_CUSTOM, kMenuCustom, 2});
  int marked = group == kGroupTime ? (source == 0 ? 0 : 2) : source;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (const Entry& e : entries)
    AppendMenuA(menu, MF_STRING | (e.source == marked ? MF_CHECKED : 0), e.command, Load(e.text).c_str());
  POINT at;
  GetCursorPos(&at);
  // With TPM_RETURNCMD the choice comes back as the result and no WM_COMMAND is sent. If the menu
  // is dismissed the answer is 0, which matches no entry, and nothing changes.
  UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, dialog, nullptr));
  DestroyMenu(menu);
  for (const Entry& e : entries) {
    if (e.command != chosen) continue;
    SetSource(d, id, group == kGroupTime && e.source == 2 ? 2 : e.source);
    Refresh(dialog, d);
  }
}

// Setting controls report a release of the right button (without Ctrl or Shift) to the
// dialog with their window; the list takes '-' for Create and '.' for Delete.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(window, kOldProc));
  if (message == WM_RBUTTONUP && !(wParam & (MK_CONTROL | MK_SHIFT))) {
    HWND control = window, dialog = GetParent(window);
    // A click into the text of a combo arrives at its inner edit control, whose parent is the
    // combo and not the dialog. The message then carries the combo's id and window, since the
    // settings go by that id.
    if (dialog && GetDlgCtrlID(window) == 1001 && GetParent(dialog)) {  // the edit inside a combo box
      control = dialog;
      dialog = GetParent(dialog);
    }
    if (dialog) SendMessageA(dialog, kRightClick, WPARAM(GetDlgCtrlID(control)), LPARAM(control));
  }
  if (message == WM_CHAR && GetDlgCtrlID(window) == IDC_FMT_LIST) {
    HWND dialog = GetParent(window);
    // Both keys are passed on as button clicks and go through the mode and built-in tests in
    // OnCommand. Returning 0 keeps the list from also using the character to search its entries.
    if (wParam == '-') {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FMT_CREATE, BN_CLICKED), 0);
      return 0;
    }
    if (wParam == '.') {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FMT_DELETE, BN_CLICKED), 0);
      return 0;
    }
  }
  // The last message a window receives. The previous procedure was read at the top, so the call
  // below still reaches it after the property is gone.
  if (message == WM_NCDESTROY) {
    RemovePropA(window, kOldProc);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

void Subclass(HWND control) {
  // Subclassing twice would store ControlProc as its own predecessor, and the call to the old
  // procedure would never end.
  if (!control || GetPropA(control, kOldProc)) return;
  LONG_PTR old = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
  SetPropA(control, kOldProc, reinterpret_cast<HANDLE>(old));
}

void SubclassControls(HWND dialog, const FormatDialogData& d) {
  std::vector<int> ids = {IDC_FMT_LIST};
  if (d.kind == FMT_KIND_NUMBER) ids.insert(ids.end(), std::begin(kNumberControls), std::end(kNumberControls));
  if (HasDate(d.kind)) ids.insert(ids.end(), std::begin(kDateControls), std::end(kDateControls));
  if (HasTime(d.kind)) ids.insert(ids.end(), std::begin(kTimeControls), std::end(kTimeControls));
  for (int id : ids) {
    HWND c = GetDlgItem(dialog, id);
    Subclass(c);
    // Only combos with an edit part have a child 1001; for the others GetDlgItem finds nothing.
    if (c && GroupOf(id) != kGroupNone)
      if (HWND edit = GetDlgItem(c, 1001)) Subclass(edit);
  }
}

// ---- The dialog procedure -----------------------------------------------------------------

bool IsCombo(int id) {
  switch (id) {
    case IDC_FMT_SCALE:
    case IDC_FMT_SYMBOL:
    case IDC_FMT_POSITIVE:
    case IDC_FMT_NEGATIVE:
    case IDC_FMT_LEADING:
    case IDC_FMT_DECIMALS:
    case IDC_FMT_THOUSAND:
    case IDC_FMT_POINT:
    case IDC_FMT_SPACING:
    case IDC_FMT_WEEKDAY:
    case IDC_FMT_DAY:
    case IDC_FMT_MONTH:
    case IDC_FMT_YEAR:
    case IDC_FMT_CASE: return true;
  }
  return false;
}

void Help(HWND dialog, FormatDialogData& d, bool byMouse) {
  PostMessageA(Desktop(dialog), WM_DOHELP, 0, LPARAM(d.help));
  // A mouse click has moved the focus to the help button, so it is given back to the setting that
  // had it. With the keyboard the focus stays.
  if (byMouse && d.lastFocus)
    if (HWND back = GetDlgItem(dialog, d.lastFocus)) SetFocus(back);
}

// The click notice is the same for mouse and keyboard, so the pointer's position decides, unless
// the space bar is held down, which presses the button from the keyboard.
bool HelpClickedWithMouse(HWND dialog) {
  HWND button = GetDlgItem(dialog, IDC_FMT_HELP);
  POINT at;
  RECT r;
  if (!button || !GetCursorPos(&at) || !GetWindowRect(button, &r)) return false;
  return PtInRect(&r, at) && !(GetKeyState(VK_SPACE) & 0x8000);
}

void Finish(HWND dialog, FormatDialogData& d, bool ok) {
  // Cancel sets back only the caller's handle. Formats already stored with Accept or deleted stay
  // that way.
  if (!ok) *d.caller = d.initial;
  EndDialog(dialog, ok ? IDOK : IDCANCEL);
}

INT_PTR OnCommand(HWND dialog, FormatDialogData& d, int id, int code) {
  if (d.filling) return TRUE;
  switch (id) {
    case IDOK:
      // Enter gives OK while the focus is still in a box whose text has not been applied. Moving
      // the focus sends the loss-of-focus notice at once, which applies the text and clears
      // editing, and the dialog stays open so that the result can be seen; the next OK stores and
      // closes.
      if (d.editing) {
        SetFocus(GetDlgItem(dialog, IDOK));  // applies the edit first
        return TRUE;
      }
      if (d.mode == kSelect || Store(dialog, d, true)) Finish(dialog, d, true);
      return TRUE;
    case IDCANCEL: Finish(dialog, d, false); return TRUE;
    case IDC_FMT_HELP:
      if (code == BN_CLICKED) Help(dialog, d, HelpClickedWithMouse(dialog));
      return TRUE;
    case IDC_FMT_CREATE:
      if (d.mode == kSelect) StartCreate(dialog, d);
      return TRUE;
    case IDC_FMT_CHANGE:
      if (d.mode == kSelect && !d.builtIn) StartChange(dialog, d);
      return TRUE;
    case IDC_FMT_DELETE:
      if (d.mode == kSelect && !d.builtIn) DeleteSelected(dialog, d);
      return TRUE;
    case IDC_FMT_ACCEPT:
      if (d.mode != kSelect) Store(dialog, d, false);
      return TRUE;
    // Remembered so that a Refresh does not undo the tick. Store reads the box itself.
    case IDC_FMT_PERMANENT: d.permanent = IsDlgButtonChecked(dialog, id) == BST_CHECKED; return TRUE;
    case IDC_FMT_LIST:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
        LRESULT at = SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0);
        // Works in the edit modes too: picking another entry ends the edit without storing it.
        if (at >= 0) SelectHandle(dialog, d, WORD(SendDlgItemMessageA(dialog, id, LB_GETITEMDATA, WPARAM(at), 0)));
      }
      return TRUE;
  }
  // Combos are told apart by id before the codes are looked at, because the notice numbers of the
  // control classes are separate sets and may overlap.
  if (IsCombo(id)) {
    if (code == CBN_SETFOCUS) {
      d.editing = true;
      d.lastFocus = id;
    } else if (code == CBN_KILLFOCUS) {
      d.editing = false;
    }
    if (d.mode == kSelect) return TRUE;
    bool changed = false;
    if (code == CBN_SELCHANGE || code == CBN_DBLCLK || code == CBN_KILLFOCUS) {
      // The low two style bits give the combo type, and only CBS_DROPDOWN counts as typed here.
      // Its text is read when the focus leaves, not at each key.
      bool typed = code == CBN_KILLFOCUS && (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & 3) == CBS_DROPDOWN;
      changed = d.kind == FMT_KIND_NUMBER ? ApplyNumber(dialog, d, id, typed) : ApplyDateList(dialog, d, id);
      // On loss of focus the controls are filled again even without a change, which replaces a
      // text that was refused or adjusted by the stored value.
      if (code == CBN_KILLFOCUS || changed) Refresh(dialog, d);
    }
    return TRUE;
  }
  switch (code) {
    case EN_SETFOCUS:
      d.editing = true;
      d.lastFocus = id;
      d.focusLength = GetWindowTextLengthA(GetDlgItem(dialog, id));
      return TRUE;
    case EN_KILLFOCUS:
      d.editing = false;
      // The name is read only by Store, and the logical texts have been applied with each change
      // already.
      if (d.mode == kSelect || id == IDC_FMT_NAME || id == IDC_FMT_TRUE || id == IDC_FMT_FALSE) return TRUE;
      if (ApplyEdit(dialog, d, id)) Refresh(dialog, d);
      return TRUE;
    case EN_CHANGE:
      if (d.mode != kSelect && (id == IDC_FMT_TRUE || id == IDC_FMT_FALSE) && ApplyEdit(dialog, d, id))
        Refresh(dialog, d);
      return TRUE;
    case BN_CLICKED:
      if (d.mode != kSelect && ApplyButton(dialog, d, id)) Refresh(dialog, d);
      return TRUE;
  }
  return FALSE;
}

void LimitTexts(HWND dialog) {
  // The limits leave room for the terminator in the fields: 12 characters for a field of 13, 16
  // for 17 and 8 for 9. The scale gets 4 so that "-128" can be typed.
  struct {
    int id, limit;
    bool combo;
  } limits[] = {{IDC_FMT_NAME, kNameLength, false}, {IDC_FMT_SYMBOL, 12, true},  {IDC_FMT_TRUE, 12, false},
                {IDC_FMT_FALSE, 12, false},         {IDC_FMT_ERAAD, 16, false},  {IDC_FMT_ERABC, 16, false},
                {IDC_FMT_DATEORDER, 23, false},     {IDC_FMT_AMTEXT, 8, false},  {IDC_FMT_PMTEXT, 8, false},
                {IDC_FMT_TIMEORDER, 28, false},     {IDC_FMT_THOUSAND, 1, true}, {IDC_FMT_POINT, 1, true},
                {IDC_FMT_SCALE, 4, true},           {IDC_FMT_DECIMALS, 3, true}};
  for (const auto& l : limits)
    if (HWND c = GetDlgItem(dialog, l.id)) SendMessageA(c, l.combo ? CB_LIMITTEXT : EM_LIMITTEXT, WPARAM(l.limit), 0);
}

bool Open(HWND dialog, FormatDialogData& d) {
  // Set before the controls are touched, so that notices they send while being filled already find
  // the data.
  SetPropA(dialog, kProperty, &d);
  if (d.kind == FMT_KIND_NUMBER) CenterWindow(dialog);
  SetDlgItemTextA(dialog, IDC_FMT_PERMANENT, Load(kPermanentText).c_str());
  SetDlgItemTextA(dialog, IDC_FMT_CREATE, Load(kCreateText).c_str());
  SetDlgItemTextA(dialog, IDC_FMT_CHANGE, Load(kChangeText).c_str());
  SetDlgItemTextA(dialog, IDC_FMT_DELETE, Load(kDeleteText).c_str());
  LimitTexts(dialog);
  if (!FillFormatList(dialog, d) || !FillStaticLists(dialog, d)) return false;
  SubclassControls(dialog, d);
  // Needs the filled lists, because it looks up the handle's entry and the choices to show. It
  // also fills the sign and style lists, so d.failed is tested only after it.
  SelectHandle(dialog, d, *d.caller);
  return !d.failed;
}

INT_PTR CALLBACK FormatDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  FormatDialogData* d = DataOf(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      // The property is not set yet at this message, so the data comes from the parameter given to
      // the dialog call.
      FormatDialogData* data = reinterpret_cast<FormatDialogData*>(lParam);
      if (!Open(dialog, *data)) {
        // Marks the run as failed for FmtRunFormatDialog, which then gives the caller its old
        // handle back.
        data->failed = true;
        EndDialog(dialog, IDABORT);
      }
      return FALSE;  // the focus stays where Open put it
    }
    case WM_COMMAND:
      if (!d) return FALSE;
      return OnCommand(dialog, *d, LOWORD(wParam), HIWORD(wParam));
    case WM_HELPKEY:
      if (d) Help(dialog, *d, false);
      return TRUE;
    case WM_DESTROY: RemovePropA(dialog, kProperty); return FALSE;
  }
  if (message == kRightClick && d) {
    RunSettingMenu(dialog, *d, int(wParam), reinterpret_cast<HWND>(lParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace csfmtdlg

DWORD FmtRunFormatDialog(HWND owner, int kind, WORD* handle) {
  // The handle is both input and output: it has to name an existing format of the requested kind,
  // which is selected first. The range test also protects the index into kKinds.
  if (!handle || kind < 0 || kind > FMT_KIND_TIME) return SRVERR_INTERNAL_ERROR;
  const FormatDef* def = FmtLookupHandle(*handle);
  if (!def || FmtKindOf(*def) != kind) return SRVERR_INTERNAL_ERROR;
  csfmtdlg::FormatDialogData d;
  d.caller = handle;
  d.initial = d.selected = *handle;
  d.kind = kind;
  d.title = csfmtdlg::kKinds[kind].title;
  d.help = csfmtdlg::kKinds[kind].help;
  FmtSampleTimeStamp(&d.stamp);
  // Date and time examples come from the same moment as the time stamp example, split once here
  // and kept for the whole run.
  FmtSplitTimeStamp(&d.sampleDate, &d.sampleTime, d.stamp);
  INT_PTR answer = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(csfmtdlg::kKinds[kind].templ), owner, csfmtdlg::FormatDialogProc,
                                    reinterpret_cast<LPARAM>(&d));
  if (answer != IDOK || d.failed) {
    *handle = d.initial;
    return SRVERR_INTERNAL_ERROR;
  }
  // 0 means that the caller has something new: another handle, or its own format under a new name.
  // Starting with 12, OK on 30 gives 0, while OK on 12 without a rename gives the same code as
  // Cancel, even if the definition of 12 was changed.
  return *handle != d.initial || d.newName ? 0 : SRVERR_INTERNAL_ERROR;
}
