// The Data Dependent Properties dialog: the user edits a working copy of a column's range
// list, range by range, and OK gives the column the edited list.
#include <cstdlib>
#include <cstring>

#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/resload.h"
#include "tgdatadep.h"
#include "tgedit.h"
#include "vrplat/lebytes.h"
#include "deskproto/messages.h"

namespace tablegrid {

namespace le = vrplat::le;

namespace {

// The first five name the relation put before a bound. kBlankText stands for a blank value in both
// directions: BoundText shows it, and ReadBound takes the same text typed into an edit as a blank
// bound.
constexpr UINT kEqualText = 10060, kFromText = 10061, kAboveText = 10062, kUpToText = 10063, kBelowText = 10064,
               kBlankText = 10065;
constexpr UINT kDeskHelpAsked = WM_HELPKEY, kDeskHelpRequest = WM_DOHELP;
const char kStateProperty[] = "l";

// BuildRange returns these codes when it refuses the controls' contents, and ApplyChanges passes
// them to ReportViewError. Zero is kept for success, so no code here may be 0.
enum : int {
  TV_LOW_INVALID = 34375,
  TV_LOW_NEEDS_CHECK = 34376,
  TV_HIGH_INVALID = 34377,
  TV_HIGH_NEEDS_CHECK = 34378,
  TV_LOW_ABOVE_HIGH = 34379,
  TV_EMPTY_RANGE = 34380,
};

// A bound's value, aligned for the value layer's formatting and parsing.
union Value {
  // Bounds are copied here before formatting because they lie at byte offsets inside a range
  // record, where a double or LONG need not be aligned. RangeValueSize must not exceed these 512
  // bytes, since the copies do not check it.
  BYTE raw[512];
  double real;
  LONG number;
};

// Lives on the stack of RunDataDependentDialog for as long as the modal dialog runs; the window
// holds a pointer to it as a property. New, Remove and Apply change list alone, so the column
// keeps its own ranges until the dialog has ended with OK.
struct DialogState {
  TVWindow* v;
  const TVColumn* column;
  hZqeLd ld;
  RangeNode* list;  // the working copy
  HWND dialog;
};

void LoadText(UINT id, char* out, int size) {
  out[0] = 0;
  APloadStringA(nullptr, id, out, size);
}

// The text of a bound (null for blank) in the column's format; "<blank>" when it is empty.
void BoundText(const BYTE* bound, const ZqeFieldDesc& d, WORD format, char* out, LONG size) {
  out[0] = 0;
  if (bound) {
    Value value;
    std::memset(&value, 0, sizeof value);
    std::memcpy(value.raw, bound, size_t(RangeValueSize(d)));
    FormatFieldValue(d, format, value.raw, out, size, nullptr);
  }
  // Also covers a bound that is present but formats to nothing, so an entry in the list never
  // shows a relation without a value because of an empty format result.
  if (!out[0]) LoadText(kBlankText, out, int(size));
}

// The bound as the edits show it: empty for a blank bound.
void EditText(const BYTE* bound, const ZqeFieldDesc& d, WORD format, char* out, LONG size) {
  out[0] = 0;
  if (!bound) return;
  Value value;
  std::memset(&value, 0, sizeof value);
  std::memcpy(value.raw, bound, size_t(RangeValueSize(d)));
  FormatFieldValue(d, format, value.raw, out, size, nullptr);
}

// Decides whether a range is shown as a single value. The flag test comes first because a range
// without an upper limit has no high value to compare. The included flags are not looked at: low 5
// and high 5 count as equal here, and BuildRange refuses such a pair unless both ends are
// included.
bool BoundsEqual(const BYTE* r, const ZqeFieldDesc& d, hZqeLd ld) {
  if (r[RANGE_FLAGS] & RANGE_NO_HIGH) return false;
  return RangeCompareValues(RangeLowBound(r), RangeHighBound(r, d), d, ld) == 0;
}

DialogState* StateOf(HWND dialog) { return static_cast<DialogState*>(GetPropA(dialog, kStateProperty)); }
HWND Item(DialogState* s, int id) { return GetDlgItem(s->dialog, id); }

// The pointer returned is the list box's item data and points into the working copy. It is good
// only until that range is removed from the list, and it is null when nothing is selected.
const BYTE* SelectedRange(DialogState* s) {
  LRESULT i = SendMessageA(Item(s, DDC_LIST), LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return nullptr;
  LRESULT data = SendMessageA(Item(s, DDC_LIST), LB_GETITEMDATA, WPARAM(i), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<const BYTE*>(data);
}

// ---- Showing the ranges ------------------------------------------------------------------------------

void EnableUpperGroup(DialogState* s, bool on) {
  for (int id : {int(DDC_AND), int(DDC_BELOW), int(DDC_UP_TO), int(DDC_HIGH)}) EnableWindow(Item(s, id), on);
  // Switching off also clears the upper choice and its text, so a click on Equal discards them.
  // Going back to Above or From enables the group with neither button checked, and the user must
  // choose one again if a high value is typed.
  if (!on) {
    CheckDlgButton(s->dialog, DDC_BELOW, BST_UNCHECKED);
    CheckDlgButton(s->dialog, DDC_UP_TO, BST_UNCHECKED);
    SetDlgItemTextA(s->dialog, DDC_HIGH, "");
  }
}

// Loads the controls from the selected range, overwriting whatever was typed but not applied. It
// runs on a selection change and at the end of every FillList. With no selection the editing
// controls are disabled and emptied, and the sample is hidden.
void ShowSelectedRange(DialogState* s) {
  const BYTE* r = SelectedRange(s);
  bool any = r != nullptr;
  for (int id : {int(DDC_VALUES_GROUP), int(DDC_EQUAL), int(DDC_ABOVE), int(DDC_FROM), int(DDC_LOW), int(DDC_AND),
                 int(DDC_BELOW), int(DDC_UP_TO), int(DDC_HIGH), int(DDC_REMOVE), int(DDC_PROPERTIES), int(DDC_APPLY)})
    EnableWindow(Item(s, id), any);
  // The buttons are cleared first because the code below only checks the ones that fit; a choice
  // left from the previously shown range would otherwise be read back by BuildRange.
  for (int id : {int(DDC_EQUAL), int(DDC_ABOVE), int(DDC_FROM), int(DDC_BELOW), int(DDC_UP_TO)})
    CheckDlgButton(s->dialog, id, BST_UNCHECKED);
  HWND sample = Item(s, DDC_SAMPLE);
  if (!any) {
    SetDlgItemTextA(s->dialog, DDC_LOW, "");
    SetDlgItemTextA(s->dialog, DDC_HIGH, "");
    ShowWindow(sample, SW_HIDE);
    // The control that had the focus, such as Remove after the last range went, may just have been
    // disabled, and a disabled window gets no keyboard input.
    SetFocus(Item(s, DDC_NEW));
    return;
  }
  const ZqeFieldDesc& d = s->column->desc;
  WORD format = WORD(s->column->props.format);
  BYTE f = r[RANGE_FLAGS];
  char text[300];
  EditText(RangeLowBound(r), d, format, text, sizeof text);
  SetDlgItemTextA(s->dialog, DDC_LOW, text);
  if (BoundsEqual(r, d, s->ld)) {
    CheckDlgButton(s->dialog, DDC_EQUAL, BST_CHECKED);
    EnableUpperGroup(s, false);
  } else {
    CheckDlgButton(s->dialog, f & RANGE_LOW_INCLUDED ? DDC_FROM : DDC_ABOVE, BST_CHECKED);
    EnableUpperGroup(s, true);
    // The buffer still holds the low bound's text. Without this, a range with no upper limit would
    // show its low value in the high edit as well.
    text[0] = 0;
    if (!(f & RANGE_NO_HIGH)) {
      CheckDlgButton(s->dialog, f & RANGE_HIGH_INCLUDED ? DDC_UP_TO : DDC_BELOW, BST_CHECKED);
      EditText(RangeHighBound(r, d), d, format, text, sizeof text);
    }
    SetDlgItemTextA(s->dialog, DDC_HIGH, text);
  }
  SendMessageA(sample, FSM_SET_COLOR, 0, LPARAM(le::Get32(r + RANGE_COLOR)));
  SendMessageA(sample, FSM_SET_TEXT_COLOR, 0, LPARAM(le::Get32(r + RANGE_TEXT_COLOR)));
  SendMessageA(sample, FSM_SET_FONT, WPARAM(le::Get16(r + RANGE_FONT)), 0);
  ShowWindow(sample, SW_SHOW);
}

// Refills the list from the working copy and selects an entry (-1: none).
void FillList(DialogState* s, LONG select) {
  // The entries are pointers to the ranges themselves, not strings, so the list box must be
  // refilled after each change to the working copy, or it would keep pointers to freed or missing
  // ranges.
  HWND list = Item(s, DDC_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  LONG count = 0;
  for (RangeNode* n = s->list; n; n = n->next, ++count) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(n->range));
  // Removing the last of three entries asks for position 2 with two left, which becomes 1. With an
  // empty list the result is -1, which clears the selection and makes ShowSelectedRange disable
  // the controls.
  if (select >= count) select = count - 1;
  SendMessageA(list, LB_SETCURSEL, WPARAM(select), 0);
  ShowSelectedRange(s);
}

// The position of the first entry equal to the range, -1 when none is.
LONG PositionOf(DialogState* s, const BYTE* range) {
  LONG i = 0;
  for (RangeNode* n = s->list; n; n = n->next, ++i)
    if (RangeEqual(n->range, range, s->column->desc, s->ld)) return i;
  return -1;
}

LONG ListLength(const RangeNode* list) {
  LONG n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

void MeasureItem(DialogState* s, MEASUREITEMSTRUCT* m) {
  const BYTE* r = reinterpret_cast<const BYTE*>(m->itemData);
  LONG height = r ? SHORT(le::Get16(r + RANGE_FONT_HEIGHT)) : s->column->props.dataFontHeight;
  // The six pixels are the three that DrawItem takes off at the top and at the bottom before it
  // draws the text: a font height of 16 gives an item of 22 and leaves 16 for the text. The two
  // must change together.
  m->itemHeight = UINT(height + 6);
}

// A frame three pixels wide.
void Frame3(HDC dc, RECT r, HBRUSH brush) {
  for (int i = 0; i < 3; ++i) {
    FrameRect(dc, &r, brush);
    InflateRect(&r, -1, -1);
  }
}

void DrawItem(DialogState* s, const DRAWITEMSTRUCT* di) {
  HDC dc = di->hDC;
  const BYTE* r = reinterpret_cast<const BYTE*>(di->itemData);
  // A list box asks for item -1 when it is empty but has the focus; there is no range to read
  // then, just a focus rectangle to draw.
  if (int(di->itemID) < 0 || !r) {
    if (di->itemState & ODS_FOCUS) DrawFocusRect(dc, &di->rcItem);
    return;
  }
  DWORD back = le::Get32(r + RANGE_COLOR);
  RECT cell = di->rcItem;
  FillRect(dc, &cell, GetCachedBrush(back));
  RECT frame = cell;
  InflateRect(&frame, -2, -2);
  if (di->itemState & ODS_SELECTED) {
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), shown = ResolveColor(back);
    // The colours are compared as the device can show them. If the highlight would look the same
    // as the range's background, the selection frame would vanish, so it is drawn in black
    // instead, or in white on a black background.
    if (GetNearestColor(dc, highlight) != GetNearestColor(dc, shown)) {
      HBRUSH b = CreateSolidBrush(highlight);
      Frame3(dc, frame, b);
      DeleteObject(b);
    } else {
      Frame3(dc, frame, static_cast<HBRUSH>(GetStockObject(shown == RGB(0, 0, 0) ? WHITE_BRUSH : BLACK_BRUSH)));
    }
  } else {
    Frame3(dc, frame, GetCachedBrush(back));
  }
  RangeItemTexts texts;
  DescribeRange(r, s->column->desc, s->ld, WORD(s->column->props.format), &texts);
  RECT inner = cell;
  InflateRect(&inner, -3, -3);
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF color = SetTextColor(dc, ResolveColor(le::Get32(r + RANGE_TEXT_COLOR)));
  HGDIOBJ font = SelectObject(dc, ScreenFont(le::Get16(r + RANGE_FONT)));
  const UINT how = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  if (texts.right[0]) {
    RECT left = inner, right = inner;
    left.right = right.left = inner.left + (inner.right - inner.left) / 2;
    DrawTextA(dc, texts.left, -1, &left, how);
    DrawTextA(dc, texts.right, -1, &right, how);
  } else {
    DrawTextA(dc, texts.left, -1, &inner, how);
  }
  SelectObject(dc, font);
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
  if (di->itemState & ODS_FOCUS) DrawFocusRect(dc, &cell);
}

// ---- Editing ------------------------------------------------------------------------------------------

void NewRange(DialogState* s) {
  // With a range selected, the new one starts as a copy of it, to be altered and applied;
  // otherwise it starts as a blank record in the column's look. The insertion keeps its own copy,
  // which is why the record made here is freed right after it.
  const ZqeFieldDesc& d = s->column->desc;
  const BYTE* selected = SelectedRange(s);
  BYTE* made = nullptr;
  const BYTE* source = selected;
  if (!selected) {
    // A range of blank values in the column's own look.
    made = static_cast<BYTE*>(std::calloc(1, size_t(RangeRecordSize(d))));
    if (!made) {
      ReportViewError(s->v, TV_OUT_OF_MEMORY);
      return;
    }
    const TVColumnProps& p = s->column->props;
    le::Put32(made + RANGE_TEXT_COLOR, p.dataTextColor);
    le::Put32(made + RANGE_COLOR, p.dataColor);
    le::Put16(made + RANGE_FONT, p.dataFontId);
    made[RANGE_FLAGS] = RANGE_LOW_BLANK | RANGE_NO_HIGH;
    le::Put16(made + RANGE_FONT_HEIGHT, WORD(p.dataFontHeight));
    le::Put16(made + RANGE_SOLID, p.dataColorSolid ? 1 : 0);
    source = made;
  }
  LONG before = ListLength(s->list), at = 0;
  s->list = RangeListInsert(s->list, source, d, s->ld, &at);
  std::free(made);
  // The insertion gives no error code, so a length that has not grown is the sign that it failed.
  // Its returned head is stored before the test because a new range may become the first node.
  if (ListLength(s->list) == before) {
    ReportViewError(s->v, TV_OUT_OF_MEMORY);
    return;
  }
  FillList(s, at);
}

void RemoveRange(DialogState* s) {
  // The position is read before the removal so that FillList can select the entry that moves into
  // the gap, or the new last one.
  LRESULT at = SendMessageA(Item(s, DDC_LIST), LB_GETCURSEL, 0, 0);
  const BYTE* selected = SelectedRange(s);
  if (!selected) return;
  s->list = RangeListRemove(s->list, selected, s->column->desc, s->ld);
  FillList(s, LONG(at));
}

bool IsChecked(DialogState* s, int id) { return IsDlgButtonChecked(s->dialog, id) == BST_CHECKED; }

// Reads a bound's edit: true for a blank bound (empty or "<blank>" in any case), else the
// text is parsed into value; *error gets the code of a text that does not parse.
bool ReadBound(DialogState* s, int edit, BYTE* value, int invalid, int* error) {
  char text[300] = "";
  GetDlgItemTextA(s->dialog, edit, text, sizeof text);
  char blank[32];
  LoadText(kBlankText, blank, sizeof blank);
  if (!text[0] || lstrcmpiA(text, blank) == 0) return true;
  // Parsing goes into a local value so that a text that fails leaves the caller's bound untouched,
  // and so that just the bytes belonging to the field reach the record. Callers must set the error
  // code to 0 beforehand, since success does not reset it.
  Value parsed;
  std::memset(&parsed, 0, sizeof parsed);
  if (ParseFieldText(s->column->desc, WORD(s->column->props.format), text, parsed.raw, s->v->desktop) != 0)
    *error = invalid;
  else
    std::memcpy(value, parsed.raw, size_t(RangeValueSize(s->column->desc)));
  return false;
}

// Builds a range from the controls into out (a record of the field's range size): 0, or the
// code that refuses it.
int BuildRange(DialogState* s, BYTE* out) {
  const ZqeFieldDesc& d = s->column->desc;
  LONG n = RangeValueSize(d);
  // Blank bounds are never written below, so their bytes stay zero rather than holding whatever
  // the allocation contained.
  std::memset(out, 0, size_t(RangeRecordSize(d)));
  BYTE* low = out + RANGE_HEAD_SIZE;
  BYTE* high = low + n;
  int error = 0;
  BYTE flags = 0;
  // An equal range stores its value twice, once as each bound, with both ends included;
  // BoundsEqual later recognises it by that. An empty edit here means "equal to blank" and sets
  // both blank flags, unlike an empty high edit below, which means that there is no upper limit.
  if (IsChecked(s, DDC_EQUAL)) {
    if (ReadBound(s, DDC_LOW, low, TV_LOW_INVALID, &error)) {
      flags = RANGE_LOW_BLANK | RANGE_HIGH_BLANK | RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED;
    } else {
      if (error) return error;
      std::memcpy(high, low, size_t(n));
      flags = RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED;
    }
  } else {
    bool lowBlank = ReadBound(s, DDC_LOW, low, TV_LOW_INVALID, &error);
    if (error) return error;
    if (!IsChecked(s, DDC_FROM) && !IsChecked(s, DDC_ABOVE)) return TV_LOW_NEEDS_CHECK;
    if (lowBlank) flags |= RANGE_LOW_BLANK;
    if (IsChecked(s, DDC_FROM)) flags |= RANGE_LOW_INCLUDED;
    bool highBlank = ReadBound(s, DDC_HIGH, high, TV_HIGH_INVALID, &error);
    if (error) return error;
    // The upper buttons are not consulted without a high value, so "from 10" with an empty high
    // edit is accepted even if neither is checked.
    if (highBlank) {
      flags |= RANGE_NO_HIGH;
    } else {
      if (!IsChecked(s, DDC_UP_TO) && !IsChecked(s, DDC_BELOW)) return TV_HIGH_NEEDS_CHECK;
      if (IsChecked(s, DDC_UP_TO)) flags |= RANGE_HIGH_INCLUDED;
      if (!lowBlank) {
        int c = RangeCompareValues(low, high, d, s->ld);
        if (c > 0) return TV_LOW_ABOVE_HIGH;
        // Equal bounds hold one value only if both ends are included: from 10 up to 10 passes,
        // while from 10 below 10 or above 10 up to 10 can match nothing and is refused. A blank
        // low bound skips the comparison because it has no value to compare.
        if (c == 0 &&
            (flags & (RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED)) != (RANGE_LOW_INCLUDED | RANGE_HIGH_INCLUDED))
          return TV_EMPTY_RANGE;
      }
    }
  }
  out[RANGE_FLAGS] = flags;
  // The look comes from the sample; the font's height and whether the screen shows the
  // background colour itself are worked out for it.
  HWND sample = Item(s, DDC_SAMPLE);
  // ShowSelectedRange put the selected range's look into the sample, so the values read here are
  // that look plus whatever was changed through Properties since.
  DWORD back = DWORD(SendMessageA(sample, FSM_GET_COLOR, 0, 0));
  WORD font = WORD(SendMessageA(sample, FSM_GET_FONT, 0, 0));
  le::Put32(out + RANGE_TEXT_COLOR, DWORD(SendMessageA(sample, FSM_GET_TEXT_COLOR, 0, 0)));
  le::Put32(out + RANGE_COLOR, back);
  le::Put16(out + RANGE_FONT, font);
  HDC dc = GetDC(nullptr);
  le::Put16(out + RANGE_FONT_HEIGHT, WORD(FontHeight(dc, ScreenFont(font))));
  ReleaseDC(nullptr, dc);
  le::Put16(out + RANGE_SOLID, ExactColor(back) ? 1 : 0);
  return 0;
}

// Replaces the selected range with the one the controls give: true when it was.
bool ApplyChanges(DialogState* s) {
  const BYTE* selected = SelectedRange(s);
  // Nothing selected counts as success, so OK can close the dialog after the last range has been
  // removed and give the column an empty list.
  if (!selected) return true;
  const ZqeFieldDesc& d = s->column->desc;
  BYTE* made = static_cast<BYTE*>(std::malloc(size_t(RangeRecordSize(d))));
  if (!made) {
    ReportViewError(s->v, TV_OUT_OF_MEMORY);
    return false;
  }
  if (int r = BuildRange(s, made)) {
    std::free(made);
    ReportViewError(s->v, r);
    return false;
  }
  // The new range goes in before the old one leaves, so that a copy that cannot be made
  // leaves the list as it was.
  LONG before = ListLength(s->list);
  s->list = RangeListInsert(s->list, made, d, s->ld, nullptr);
  if (ListLength(s->list) == before) {
    std::free(made);
    ReportViewError(s->v, TV_OUT_OF_MEMORY);
    return false;
  }
  // The selected entry is the first of those equal to it, so removing by equality takes the
  // selected one or one no different from it.
  s->list = RangeListRemove(s->list, selected, d, s->ld);
  // The edited bounds can move the range to another place in the list, so it is looked up again,
  // and before its record is freed. An unchanged range is briefly in the list twice, and the
  // removal takes one of the two.
  LONG at = PositionOf(s, made);
  std::free(made);
  FillList(s, at);
  return true;
}

void AskHelp(DialogState* s) {
  if (s->v->desktop) SendMessageA(s->v->desktop, kDeskHelpRequest, 0, LPARAM(DATA_DEPENDENT_HELP));
}

INT_PTR CALLBACK DataDependentProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state arrives with WM_INITDIALOG and is found through the window property afterwards.
  // Messages sent before that, or after WM_DESTROY has removed the property, find no state and get
  // the default handling.
  DialogState* s = message == WM_INITDIALOG ? reinterpret_cast<DialogState*>(lParam) : StateOf(dialog);
  if (!s) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      s->dialog = dialog;
      SetPropA(dialog, kStateProperty, s);
      CenterWindow(dialog);
      const ZqeFieldDesc& d = s->column->desc;
      if (d.type == 1) {
        // The limit matches the paste check for text fields, one character less than the field's
        // length: a length of 21 allows 20. It is at least 1 because EM_LIMITTEXT takes 0 as the
        // largest size, not as none.
        WPARAM limit = WPARAM(d.length > 1 ? d.length - 1 : 1);
        SendDlgItemMessageA(dialog, DDC_LOW, EM_LIMITTEXT, limit, 0);
        SendDlgItemMessageA(dialog, DDC_HIGH, EM_LIMITTEXT, limit, 0);
      }
      SendDlgItemMessageA(dialog, DDC_SAMPLE, FSM_SET_MENU_WINDOW, WPARAM(s->v->desktop), 0);
      // Not built: the view's property-sheet object is pointed at the sample's object while
      // the dialog runs, when the design objects of the view exist.
      FillList(s, 0);
      SetFocus(Item(s, DDC_NEW));
      // FALSE tells the dialog manager that the focus has been set here; TRUE would make it move
      // the focus to its own default control.
      return FALSE;
    }
    case WM_MEASUREITEM:
      if (wParam == WPARAM(DDC_LIST)) {
        MeasureItem(s, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM:
      if (wParam == WPARAM(DDC_LIST)) {
        DrawItem(s, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case DDC_LIST:
          if (code == LBN_SELCHANGE) ShowSelectedRange(s);
          return TRUE;
        case DDC_NEW: NewRange(s); return TRUE;
        case DDC_REMOVE: RemoveRange(s); return TRUE;
        case DDC_EQUAL:
          if (code == BN_CLICKED) EnableUpperGroup(s, false);
          return TRUE;
        case DDC_ABOVE:
        case DDC_FROM:
          if (code == BN_CLICKED) EnableUpperGroup(s, true);
          return TRUE;
        case DDC_APPLY: ApplyChanges(s); return TRUE;
        case DDC_PROPERTIES: SendDlgItemMessageA(dialog, DDC_SAMPLE, FSM_PROPERTIES, 0, 0); return TRUE;
        case DDC_HELP: AskHelp(s); return TRUE;
        case IDOK:
          // Pending edits of the selected range are applied first. If they are refused, the dialog
          // stays open with the controls as typed, so the user can correct them.
          if (ApplyChanges(s)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    }
    case kDeskHelpAsked:
      if (wParam == 0) AskHelp(s);
      return TRUE;
    case WM_DESTROY: RemovePropA(dialog, kStateProperty); return FALSE;
    default: return FALSE;
  }
}

}  // namespace

// Writes the low relation and value to the left text and the high ones to the right. The right
// text stays empty for an equal range or one without an upper limit, and DrawItem then gives the
// left text the whole width. Nothing is put between relation and value, so any space has to come
// from the loaded relation text.
void DescribeRange(const BYTE* r, const ZqeFieldDesc& d, hZqeLd ld, WORD format, RangeItemTexts* out) {
  out->left[0] = out->right[0] = 0;
  BYTE f = r[RANGE_FLAGS];
  char op[16], value[256];
  BoundText(RangeLowBound(r), d, format, value, sizeof value);
  if (BoundsEqual(r, d, ld)) {
    LoadText(kEqualText, op, sizeof op);
  } else {
    LoadText(f & RANGE_LOW_INCLUDED ? kFromText : kAboveText, op, sizeof op);
    if (!(f & RANGE_NO_HIGH)) {
      char high[256], opHigh[16];
      BoundText(RangeHighBound(r, d), d, format, high, sizeof high);
      LoadText(f & RANGE_HIGH_INCLUDED ? kUpToText : kBelowText, opHigh, sizeof opHigh);
      lstrcpynA(out->right, opHigh, sizeof out->right);
      lstrcatA(out->right, high);
    }
  }
  lstrcpynA(out->left, op, sizeof out->left);
  lstrcatA(out->left, value);
}

// Returns 1 when the column took the edited list, 0 when the dialog ended without OK, or a code
// when it could not start. A bad column or field type is returned without being reported here.
int RunDataDependentDialog(TVWindow* v, LONG column) {
  if (column < 0 || column >= v->columnCount) return TV_BAD_COLUMN;
  TVColumn& c = v->columns[column];
  if (!FieldAllowsRanges(c.desc)) return TV_BAD_FIELD_TYPE;
  DialogState s{};
  s.v = v;
  s.column = &c;
  s.ld = ViewLd(v);
  s.list = RangeListCopy(c.props.ranges, c.desc, s.ld);
  // A copy that ran out of memory is shorter than its source. Going on with it would let OK drop
  // the missing ranges from the column.
  if (ListLength(s.list) != ListLength(c.props.ranges)) {
    RangeListFree(s.list);
    return ReportViewError(v, TV_OUT_OF_MEMORY);
  }
  HWND owner = v->desktop ? VNMgetFocusWindow(v->desktop) : nullptr;
  if (!owner) owner = v->window;
  INT_PTR r = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(DATA_DEPENDENT_DIALOG), owner, DataDependentProc, LPARAM(&s));
  // This covers Cancel as well as a dialog that could not be created, which gives -1; either way
  // the working copy is still owned here and must be freed.
  if (r != 1) {
    RangeListFree(s.list);
    return 0;
  }
  // The old list is freed before its pointer is replaced, and the column then owns the working
  // copy, so that copy must not be freed here.
  RangeListFree(c.props.ranges);
  c.props.ranges = s.list;
  v->layoutState |= TV_LAYOUT_CHANGED;
  InvalidateFromColumn(v, column);
  return 1;
}

}  // namespace tablegrid
