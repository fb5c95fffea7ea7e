// A script's View: the modal dialog that shows a value to the user. Scalars and Strings show in
// an edit whose text is stored back on OK, a Point in two edits, Arrays, DynArrays, Records and
// cursors in a list that can be sorted by a click on a heading, events in their fields; an
// untyped value is asked for as a String, a property holder and an object's value are shown as
// what they hold, a cursor as its current record and a Table as its description. The classes without a dialog answer with a message that they cannot be viewed.
#include "kelrun/ui/view.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DB/keldb.h"
#include "RTL/numprocs.h"
#include "RTL/record.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/forms.h"
#include "coresvc/resload.h"
#include "kelrun/DB/interpreter.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/events.h"
#include "sys/envsave.h"
#include "win32/commctrl.h"

namespace kelview {

using D = kelDatum;

constexpr int kEditId = 1000, kListId = 1002, kPointX = 1008, kPointY = 1007, kSelfId = 1009, kTargetId = 1010,
              kValueId = 1011;
constexpr int kScalarDialog = 1013, kStringDialog = 1014, kArrayDialog = 1015, kDynArrayDialog = 1016,
              kRecordDialog = 1017, kPointDialog = 1019;
constexpr UINT kKeyHeading = 20028, kValueHeading = 20029, kIndexHeading = 20030, kFieldHeading = 20031;
constexpr UINT kCannotView = 27032, kCannotViewCaption = 27033;
constexpr const char* kProperty = "l";
constexpr const char* kNotAvailable = "N/A";
constexpr int kEditLimit = 511;

// What a view hands its dialog; attached to the dialog window while it is open.
struct ViewParam {
  D* value;
  const char* title;
  std::uint32_t reserved;
  int sortColumn;
  int sortDirect;
};
// A row of a list dialog.
struct ViewItem {
  std::int32_t index;
  const char* name;
  D* value;
};

ViewParam* paramOf(HWND dialog) { return static_cast<ViewParam*>(GetPropA(dialog, kProperty)); }
void finish(HWND dialog, INT_PTR result) {
  EndDialog(dialog, result);
  RemovePropA(dialog, kProperty);
}

// A scratch String for texts of values.
struct Scratch {
  alignas(8) unsigned char storage[64] = {};
  D* v() { return reinterpret_cast<D*>(storage); }
  explicit Scratch(void (*init)(D*) = kelInitString) { init(v()); }
  ~Scratch() { kelDestroy(v()); }
};

// The newest value-layer fault logged since `before`, shown to the user on the error stack.
void showLoggedSince(int before) {
  if (kelWarningCount() <= before) return;
  const int last = kelWarningCount() - 1;
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  // A running script's warning stands on the error stack already.
  if (!kelWarningOnStack(last)) {
    if (!h || !h->valueError) return;
    h->valueError(kelWarningAt(last));
  }
  ShowErrorStack(kelHostApp(), 5);
  kelClearErrorStack();
}
void showRaised(const kelScriptError& e) {
  const kelInterpreterHooks* h = keldb::kelInterpreter();
  if (h && h->valueError) h->valueError(e);
  ShowErrorStack(kelHostApp(), 5);
  kelClearErrorStack();
}

// The text of a value for an edit: empty for blank, "N/A" for unassigned or not convertible.
std::string textOf(D* v) {
  if (!kelIsAssigned(v)) return kNotAvailable;
  if (kelIsBlank(v)) return "";
  Scratch s;
  try {
    if (kelAssign(s.v(), v, 0x14) && kelIsAssigned(s.v())) return kelTextOf(s.v());
  } catch (const kelScriptError&) {
  }
  return kNotAvailable;
}

// Stores a typed text into the value: as the class takes a text, else through a String; a fault
// is shown and the value put back as it was. 0 when the text was refused.
int storeText(D* v, const char* text) {
  Scratch kept(kelInitAnyType);
  const bool wasAssigned = kelIsAssigned(v);
  if (wasAssigned) kelAssign(kept.v(), v, 0);
  const int before = kelWarningCount();
  Scratch s;
  kelAssignString(s.v(), text);
  int result = 0;
  try {
    result = kelAssign(v, s.v(), 4);
  } catch (const kelScriptError& e) {
    showRaised(e);
    if (wasAssigned) kelAssign(v, kept.v(), 4);
    return 1;
  }
  if (!result) {
    // A refused text leaves the value as it was (the failed store cleared it).
    if (wasAssigned) kelAssign(v, kept.v(), 4);
    else kelSetUnassigned(v);
    showLoggedSince(before);
  }
  return result;
}

int applyEdit(HWND edit, ViewParam* p) {
  char text[kEditLimit + 1] = {};
  GetWindowTextA(edit, text, sizeof text);
  if (!text[0]) {
    kelSetToBlankValue(p->value);
    return 1;
  }
  if (lstrcmpiA(text, kNotAvailable) == 0) return 1;
  return storeText(p->value, text);
}

void commonStart(HWND dialog, ViewParam* p) {
  SetPropA(dialog, kProperty, p);
  CenterWindow(dialog);
  if (p->title) SetWindowTextA(dialog, p->title);
}

INT_PTR CALLBACK editProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* p = reinterpret_cast<ViewParam*>(lParam);
    commonStart(dialog, p);
    HWND edit = GetDlgItem(dialog, kEditId);
    if (kelIsReadOnly(p->value)) SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    SetWindowTextA(edit, textOf(p->value).c_str());
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  ViewParam* p = paramOf(dialog);
  if (!p) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    HWND edit = GetDlgItem(dialog, kEditId);
    if (!kelIsReadOnly(p->value) && SendMessageA(edit, EM_GETMODIFY, 0, 0) && !applyEdit(edit, p)) {
      MessageBeep(MB_OK);
      return 0;
    }
    finish(dialog, 1);
  } else if (LOWORD(wParam) == IDCANCEL) {
    finish(dialog, 0);
  }
  return 0;
}

// The leading decimal number of a text (blanks and a sign first); no digits: 0.
std::int32_t leadingNumber(const char* text) { return std::int32_t(std::strtol(text, nullptr, 10)); }

INT_PTR CALLBACK pointProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* p = reinterpret_cast<ViewParam*>(lParam);
    commonStart(dialog, p);
    auto* pt = static_cast<kelPoint*>(p->value);
    for (int id : {kPointX, kPointY}) {
      if (kelIsReadOnly(p->value)) SendDlgItemMessageA(dialog, id, EM_SETREADONLY, TRUE, 0);
      Scratch s;
      kelAssignLong(s.v(), id == kPointX ? pt->x : pt->y);
      SetDlgItemTextA(dialog, id, kelTextOf(s.v()));
    }
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  ViewParam* p = paramOf(dialog);
  if (!p) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    char x[64] = {}, y[64] = {};
    GetDlgItemTextA(dialog, kPointX, x, sizeof x);
    if (x[0]) GetDlgItemTextA(dialog, kPointY, y, sizeof y);
    if (x[0] && y[0] && !kelIsReadOnly(p->value))
      kelSlotOf<int (*)(D*, std::int32_t, std::int32_t)>(p->value, kelSlotAssignLongPair)(p->value, leadingNumber(x),
                                                                                        leadingNumber(y));
    finish(dialog, 1);
  } else if (LOWORD(wParam) == IDCANCEL) {
    finish(dialog, 0);
  }
  return 0;
}

INT_PTR CALLBACK eventProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* p = reinterpret_cast<ViewParam*>(lParam);
    try {
      commonStart(dialog, p);
      auto* e = static_cast<kelBasicEvent*>(p->value);
      const kelEventRuntime* rt = kelCurrentEventRuntime();
      char path[260] = {};
      for (auto [id, object] : {std::pair<int, std::uint32_t>{kSelfId, e->handler}, {kTargetId, e->target}}) {
        path[0] = 0;
        if (object && rt && rt->fullName) rt->fullName(object, path, int(sizeof path));
        SetDlgItemTextA(dialog, id, path);
        EnableWindow(GetDlgItem(dialog, id), FALSE);
      }
      char code[16];
      std::snprintf(code, sizeof code, "%ld", long(e->errorCode));
      SetDlgItemTextA(dialog, kValueId, code);
    } catch (const kelScriptError& e) {
      showRaised(e);
      return FALSE;
    }
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) finish(dialog, 1);
  else if (LOWORD(wParam) == IDCANCEL) finish(dialog, 0);
  return 0;
}

// ---- lists ----------------------------------------------------------------------------------
// The text of a container's element: "N/A" for none, a container or an unassigned value, " "
// for blank.
void cellText(D* v, char* buffer, int size) {
  std::snprintf(buffer, std::size_t(size), "%s", kNotAvailable);
  if (!v || v->classId > 20 || !kelIsAssigned(v)) return;
  try {
    D* r = kelResolve(v);
    if (!r) return;
    if (kelIsBlank(r)) {
      std::snprintf(buffer, std::size_t(size), " ");
      return;
    }
    Scratch s;
    if (kelAssign(s.v(), r, 4) && kelIsAssigned(s.v())) std::snprintf(buffer, std::size_t(size), "%s", kelTextOf(s.v()));
  } catch (const kelScriptError&) {
    kelClearErrorStack();
  }
}

bool compareGreater(D* a, D* b, int slot) {
  Scratch result(kelInitLogical);
  kelCallBinary(slot, a, b, result.v());
  return kelIsAssigned(result.v()) && kelLongIntValue(result.v()) != 0;
}

int CALLBACK compareRows(LPARAM first, LPARAM second, LPARAM column) {
  const auto* a = reinterpret_cast<const ViewItem*>(first);
  const auto* b = reinterpret_cast<const ViewItem*>(second);
  if (column != 0) {
    try {
      if (compareGreater(a->value, b->value, kelSlotOpGreater)) return 1;
      if (compareGreater(a->value, b->value, kelSlotOpLess)) return -1;
    } catch (const kelScriptError&) {
      char x[21], y[21];
      cellText(a->value, x, sizeof x);
      cellText(b->value, y, sizeof y);
      if (const int c = lstrcmpiA(x, y)) return c;
    }
  }
  if (a->name && b->name) return lstrcmpiA(a->name, b->name);
  return a->index < b->index ? 1 : a->index > b->index ? -1 : 0;
}
int CALLBACK compareRowsReversed(LPARAM first, LPARAM second, LPARAM column) {
  return compareRows(second, first, column);
}

void addRow(HWND list, std::int32_t index, const char* name, D* value) {
  auto* item = static_cast<ViewItem*>(fastmalloc(sizeof(ViewItem)));
  if (!item) return;
  *item = ViewItem{index, name, value};
  LVITEMA row{};
  row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
  row.iItem = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  row.pszText = LPSTR_TEXTCALLBACKA;
  row.lParam = reinterpret_cast<LPARAM>(item);
  const LRESULT at = SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
  if (at < 0) {
    fastfree(item);
    return;
  }
  // The value column asks for its text too.
  LVITEMA cell{};
  cell.iSubItem = 1;
  cell.pszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(at), reinterpret_cast<LPARAM>(&cell));
}

bool addColumn(HWND list, int at, UINT heading, int width) {
  char text[41] = {};
  APloadStringA(nullptr, heading, text, sizeof text);
  LVCOLUMNA c{};
  c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  c.fmt = LVCFMT_LEFT;
  c.cx = width;
  c.pszText = text;
  c.iSubItem = at;
  return SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(at), reinterpret_cast<LPARAM>(&c)) >= 0;
}

int columnWidth(HWND list, int column) { return int(SendMessageA(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0)); }
int fitColumn(HWND list, int column, int how) {
  SendMessageA(list, LVM_SETCOLUMNWIDTH, WPARAM(column), how);
  return columnWidth(list, column);
}

template <int Kind>
INT_PTR CALLBACK listProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(dialog, kListId);
  if (message == WM_INITDIALOG) {
    auto* p = reinterpret_cast<ViewParam*>(lParam);
    RECT client{};
    GetClientRect(list, &client);
    const int width = client.right - client.left;
    const int first = Kind == kArrayDialog ? width / 6 : width / 4;
    const UINT heading = Kind == kArrayDialog ? kIndexHeading : Kind == kDynArrayDialog ? kKeyHeading : kFieldHeading;
    if (!addColumn(list, 0, heading, first) || !addColumn(list, 1, kValueHeading, width - first)) EndDialog(dialog, 0);
    commonStart(dialog, p);
    D* v = p->value;
    if (v && Kind == kArrayDialog) {
      for (std::uint32_t i = 0; i < kelArrayCount(v); ++i) addRow(list, std::int32_t(i + 1), nullptr, kelArrayElementAt(v, i, 0));
    } else if (v && Kind == kDynArrayDialog) {
      Scratch it(kelInitDynIterator);
      kelDynIteratorAttach(it.v(), v);
      const char* key = nullptr;
      D* item = nullptr;
      while (kelDynIteratorNext(it.v(), &key, &item)) addRow(list, 0, key, item);
    } else if (v && Kind == kRecordDialog) {
      for (std::uint32_t i = 0; i < kelRecordFieldCount(v); ++i)
        addRow(list, 0, kelRecordFieldName(v, i), kelRecordFieldAt(v, i));
    }
    const int half = width / 2;
    const int h = fitColumn(list, 0, LVSCW_AUTOSIZE_USEHEADER), c = fitColumn(list, 0, LVSCW_AUTOSIZE);
    const int w = std::min(half, std::max(h, c));
    if (w != c) SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, w);
    const int c1 = fitColumn(list, 1, LVSCW_AUTOSIZE);
    const int w1 = std::max(c1, width - w);
    if (w1 != c1) SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, w1);
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const auto* n = reinterpret_cast<const NMHDR*>(lParam);
    if (!n || n->idFrom != UINT_PTR(kListId)) return 0;
    if (n->code == LVN_GETDISPINFOA) {
      auto* d = reinterpret_cast<NMLVDISPINFOA*>(lParam);
      const auto* item = reinterpret_cast<const ViewItem*>(d->item.lParam);
      if (!(d->item.mask & LVIF_TEXT) || !item || !d->item.pszText || d->item.cchTextMax <= 0) return 0;
      if (d->item.iSubItem == 0) {
        if (item->name) std::snprintf(d->item.pszText, std::size_t(d->item.cchTextMax), "%s", item->name);
        else std::snprintf(d->item.pszText, std::size_t(d->item.cchTextMax), "%d", int(item->index));
      } else {
        cellText(item->value, d->item.pszText, d->item.cchTextMax);
      }
    } else if (n->code == LVN_COLUMNCLICK) {
      ViewParam* p = paramOf(dialog);
      if (!p) return 0;
      const int column = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
      p->sortDirect = column != p->sortColumn ? 1 : !p->sortDirect;
      p->sortColumn = column;
      APInfo* app = HWNDtoAPInfo(dialog);
      DWORD saved[6] = {};
      PushErrorStackInfo(app, saved);
      SendMessageA(list, LVM_SORTITEMS, WPARAM(column),
                   reinterpret_cast<LPARAM>(p->sortDirect ? compareRows : compareRowsReversed));
      PopErrorStackInfo(app, saved);
    } else if (n->code == LVN_DELETEITEM) {
      fastfree(reinterpret_cast<ViewItem*>(reinterpret_cast<const NMLISTVIEW*>(lParam)->lParam));
    }
    return 0;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) finish(dialog, 1);
  else if (LOWORD(wParam) == IDCANCEL) finish(dialog, 0);
  return 0;
}

// ---- running a dialog -----------------------------------------------------------------------
int runDialog(int templateId, DLGPROC procedure, D* value, const char* title) {
  std::string caption;
  if (title) {
    for (const char* c = title; *c; ++c)
      if (static_cast<unsigned char>(*c) >= 32) caption += *c;
  }
  ViewParam p{value, title ? caption.c_str() : nullptr, 0, 0, 0};
  HWND desktop = kelHostDesktop();
  kelsys::SavedEnv saved;
  APregisterDialogClasses();
  HWND owner = desktop ? VNMgetFocusWindow(desktop) : nullptr;
  const INT_PTR result = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(templateId), owner, procedure,
                                          reinterpret_cast<LPARAM>(&p));
  if (desktop) APupdateWindow(desktop);
  return int(result);
}

// The message of a class that cannot be viewed; the message box's answer.
int refuse(D* v) {
  const kelClassDescription* d = kelClassDescriptionOf(v);
  char format[128] = {}, text[192] = {}, caption[30] = {};
  APloadStringA(nullptr, kCannotView, format, sizeof format);
  APloadStringA(nullptr, kCannotViewCaption, caption, sizeof caption);
  std::string f = format;
  const std::size_t at = f.find("%s");
  std::snprintf(text, sizeof text, "%s", at == std::string::npos ? f.c_str() : (f.substr(0, at) + (d && d->name ? d->name : "") + f.substr(at + 2)).c_str());
  HWND desktop = kelHostDesktop();
  return MessageBoxA(desktop ? VNMgetFocusWindow(desktop) : nullptr, text, caption, MB_OK | MB_ICONWARNING);
}

// The dialog and default title of a class; 0 when it has none.
struct Shown {
  int templateId;
  DLGPROC procedure;
  const char* title;  // null: the template's caption
};
Shown shownFor(int classId) {
  switch (classId) {
    case kelClassLogical: return {kScalarDialog, editProc, "Logical"};
    case kelClassSmallInt: return {kScalarDialog, editProc, "SmallInt"};
    case kelClassLongInt: return {kScalarDialog, editProc, "LongInt"};
    case kelClassCurrency: return {kScalarDialog, editProc, "Currency"};
    case kelClassNumber: return {kScalarDialog, editProc, "Number"};
    case kelClassDate: return {kScalarDialog, editProc, "Date"};
    case kelClassTime: return {kScalarDialog, editProc, "Time"};
    case kelClassDateTime: return {kScalarDialog, editProc, "DateTime"};
    case kelClassString: return {kStringDialog, editProc, "String"};
    case kelClassPoint: return {kPointDialog, pointProc, nullptr};
    case kelClassArray: return {kArrayDialog, listProc<kArrayDialog>, "Array"};
    case kelClassDynArray: return {kDynArrayDialog, listProc<kDynArrayDialog>, "DynArray"};
    case kelClassRecord: return {kRecordDialog, listProc<kRecordDialog>, nullptr};
    case kelClassEvent:
    case kelClassMoveEvent:
    case kelClassErrorEvent:
    case kelClassStatusEvent:
    case kelClassTimerEvent: return {1020, eventProc, nullptr};
    case kelClassValueEvent: return {1021, eventProc, nullptr};
    case kelClassMenuEvent: return {1022, eventProc, nullptr};
    case kelClassActionEvent: return {1023, eventProc, nullptr};
    case kelClassKeyEvent: return {1024, eventProc, nullptr};
    case kelClassMouseEvent: return {1025, eventProc, nullptr};
    default: return {0, nullptr, nullptr};
  }
}

// The text of a title value; its store raises when it has none.
std::string titleText(D* titleValue) {
  Scratch s;
  kelAssign(s.v(), titleValue, 0);
  return kelTextOf(s.v());
}

int view(D* v, const char* title, bool titled);

// An untyped value is asked for as a String: a text makes it a String, none leaves it blank
// (when it was assigned) or unassigned.
int viewUntyped(D* v, const char* title, bool titled) {
  const bool assigned = kelIsAssigned(v);
  Scratch s;
  kelAssignString(s.v(), "");
  kelSetToBlankValue(s.v());
  const int result = view(s.v(), title, titled);
  if (kelIsBlank(s.v()) || !kelIsAssigned(s.v())) {
    if (assigned) kelSetToBlankValue(v);
    else kelSetUnassigned(v);
  } else {
    kelRetype(v, kelClassString);
    kelAssignString(v, kelTextOf(s.v()));
  }
  return result;
}

// A property holder is shown through a copy resolved to the class it stands for (a blank one, or
// one that does not resolve, asked for as a String); what the user leaves in the dialog is
// stored back, so that the holder becomes a value of that class, or blank.
int viewHolder(D* h, const char* title, bool titled) {
  Scratch s(kelInitAnyType);
  try {
    kelAssign(s.v(), h, 0);
    if (!kelIsBlank(h) && s.v()->classId == kelClassValueProp && !kelValuePropResolve(s.v())) return 0;
  } catch (const kelScriptError& e) {
    showRaised(e);
    return 0;
  }
  const bool asText = kelIsBlank(s.v()) || s.v()->classId == kelClassValueProp;
  // The resolved copy keeps its class while the dialog stores what is typed into it.
  if (!asText) kelSetFixedClass(s.v());
  const int result = asText ? viewUntyped(s.v(), title, titled) : view(s.v(), title, titled);
  if (kelIsBlank(s.v()) || !kelIsAssigned(s.v())) {
    kelSetToBlankValue(h);
  } else {
    kelRetype(h, s.v()->classId);
    kelAssign(h, s.v(), 0);
  }
  return result;
}

// A cursor shows its current record as a list, one item a field under the field's name; a
// cursor on no open table, and a Table its description (an empty list when it names no table).
// Neither is written.
int viewTable(D* v, const char* title, bool titled) {
  Scratch list(+[](D* d) { kelInitDynArrayOf(d, kelClassAnyType); });
  if (v->classId == kelClassTCursor) {
    keldb::CursorObj* c = keldb::cursorOf(v);
    if (c && c->isOpen() && c->hasRecordForRead())
      for (WORD i = 1; i <= c->fieldCount(); ++i) {
        const char* name = FMnameOfField(c->link, i);
        Scratch value(kelInitAnyType);
        if (name && c->readField(i, value.v()) == 0) kelDynSetItem(list.v(), name, value.v());
      }
  } else if (const keldb::TableObj* t = keldb::tableOf(v)) {
    t->describe(list.v());
  }
  return view(list.v(), titled ? title : v->classId == kelClassTCursor ? "TCursor" : "Table", true);
}

int view(D* v, const char* title, bool titled) {
  if (!v) return 0;
  switch (v->classId) {
    case kelClassAnyType: return viewUntyped(v, title, titled);
    case kelClassTCursor:
    case kelClassTable: return viewTable(v, title, titled);
    case kelClassValueProp: return viewHolder(v, title, titled);
    case kelClassUIObject: {
      // What the holder or the object's value holds, shown as its own class; a field or
      // property itself is not written.
      try {
        D* r = kelResolve(v);
        if (!r || r == v) return viewUntyped(v, title, titled);
        if (r->classId == kelClassValueProp || r->classId == kelClassAnyType || kelIsBlank(r))
          return viewUntyped(r, title, titled);
        return view(r, title, titled);
      } catch (const kelScriptError& e) {
        showRaised(e);
        return 0;
      }
    }
    default: break;
  }
  const Shown s = shownFor(v->classId);
  if (!s.templateId) return refuse(v);
  return runDialog(s.templateId, s.procedure, v, titled ? title : s.title);
}

}  // namespace kelview

int kelViewValue(kelDatum* v, int kind, const char* title, kelDatum* titleValue) {
  using namespace kelview;
  if (!v) return 0;
  if (kind == kelViewTitleValue) {
    // A class with no dialog refuses without reading its title.
    if (!shownFor(v->classId).templateId && v->classId != kelClassAnyType && v->classId != kelClassValueProp &&
        v->classId != kelClassUIObject && v->classId != kelClassTCursor && v->classId != kelClassTable)
      return refuse(v);
    if (v->classId == kelClassUIObject) {
      try {
        const std::string t = titleText(titleValue);
        return view(v, t.c_str(), true);
      } catch (const kelScriptError& e) {
        showRaised(e);
        return 0;
      }
    }
    const std::string t = titleText(titleValue);
    return view(v, t.c_str(), true);
  }
  return view(v, title, kind == kelViewTitle);
}

namespace {
using A = kelDatum* const*;
// View(title) and View() of every value class: the receiver is the variable itself.
int viewTitled(int, A a, kelDatum*) {
  kelClearErrorStack();
  kelViewValue(a[0], kelViewTitleValue, nullptr, a[1]);
  return 1;
}
int viewPlain(int, A a, kelDatum*) {
  kelClearErrorStack();
  kelViewValue(a[0], kelViewPlain, nullptr, nullptr);
  return 1;
}
const kelRoutineBinding kBindings[] = {
    {kelClassAnyType, 0, "View", viewTitled},  {kelClassAnyType, 1, "View", viewPlain},
    {kelClassArray, 0, "View", viewTitled},    {kelClassArray, 1, "View", viewPlain},
    {kelClassDynArray, 0, "View", viewTitled}, {kelClassDynArray, 1, "View", viewPlain},
    {kelClassRecord, 0, "View", viewTitled},   {kelClassRecord, 1, "View", viewPlain},
};
}  // namespace

const kelRoutineBinding* kelViewBindings(int* count) {
  *count = int(sizeof kBindings / sizeof kBindings[0]);
  return kBindings;
}
