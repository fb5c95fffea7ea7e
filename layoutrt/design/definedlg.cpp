// The Define dialog of a design's objects: the tables of the data model and, for a field, the
// table's fields and the summaries; a field is bound to the chosen table field (or to the chosen
// summary of it: Sum, Count ... Prev, as a group footer totals its group), a table frame, a multi-record or a
// crosstab to the chosen table (their columns, rows and cells from its fields), a graph to the
// table with the chosen category and value fields. What the object refuses is shown and changes
// nothing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "graphrecords.h"
#include "designundo.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/summary.h"
#include "objsvc/props.h"
#include "objsvc/propids.h"

namespace layoutrt {
namespace lrdefine {
constexpr int kDialog = 7331;
constexpr int kTables = 101, kFields = 102, kValues = 103, kFieldsLabel = 104, kValuesLabel = 105, kSummaries = 106,
              kSummariesLabel = 107;
constexpr unsigned kNoTables = 7340, kChooseField = 7344;
// The summary list: "(None)", then the operators 1 to 10 by their names (Sum ... Prev).
constexpr unsigned kNoSummary = 28287, kFirstSummaryName = 28351;
// Row 0 is "(None)", so the row number is also the operator. Operator 3 sits in row 3 and takes
// its name from string 28351 + 3 - 1 = 28353.
constexpr int kSummaryCount = 10;
constexpr char kRecordProp[] = "df";

enum class Kind { None, Field, Table, Graph, Crosstab };
// None covers a null object, one without a class and the classes not listed. FMcanDefineObject and
// the menu text both rest on this answer, so a new class has to be added here first.
Kind kindOf(const UIObject* o) {
  if (!o || !o->cls) return Kind::None;
  switch (o->cls->key) {
    case kFMTypeField: return Kind::Field;
    case kFMTypeTableFrame:
    case kFMTypeRecord: return Kind::Table;
    case kFMTypeGraph: return Kind::Graph;
    case kFMTypeCrosstab: return Kind::Crosstab;
    default: return Kind::None;
  }
}
// The caption and the menu item of each kind.
unsigned captionOf(Kind k) { return k == Kind::Field ? 7335 : k == Kind::Graph ? 7337 : k == Kind::Crosstab ? 7342 : 7336; }

std::string text(unsigned id) {
  char buffer[300] = {};
  loadText(id, buffer, sizeof buffer);
  return buffer;
}

// Lives on FMdefineObjectDialog's stack while the modal dialog runs. The links in tables are
// borrowed from the data model and stand in the same order as the rows of the table combo.
struct Define {
  UIManager* document;
  UIObject* object;
  Kind kind;
  std::vector<TableLink*> tables;
};

TableLink* chosenTable(HWND dialog, const Define& d) {
  const LRESULT at = SendDlgItemMessageA(dialog, kTables, CB_GETCURSEL, 0, 0);
  // The row indexes tables directly, so the combo has to keep the order in which init adds the
  // names.
  return at >= 0 && std::size_t(at) < d.tables.size() ? d.tables[std::size_t(at)] : nullptr;
}
std::string chosenText(HWND dialog, int list) {
  const LRESULT at = SendDlgItemMessageA(dialog, list, LB_GETCURSEL, 0, 0);
  // An empty string means that nothing is selected; bind turns that into kFDMInvalidField for a
  // field.
  if (at < 0) return std::string();
  char name[300] = {};
  SendDlgItemMessageA(dialog, list, LB_GETTEXT, WPARAM(at), LPARAM(name));
  return name;
}
// The field lists of the chosen table; the object's own field chosen when it has one.
void fillFields(HWND dialog, const Define& d) {
  TableLink* link = chosenTable(dialog, d);
  // Both lists are emptied before the test for a table, so no names of a previous table remain.
  for (int list : {kFields, kValues}) SendDlgItemMessageA(dialog, list, LB_RESETCONTENT, 0, 0);
  if (!link) return;
  const std::vector<std::string> names = DMlinkFields(link);
  for (const std::string& n : names)
    for (int list : {kFields, kValues}) SendDlgItemMessageA(dialog, list, LB_ADDSTRING, 0, LPARAM(n.c_str()));
  // A graph starts with the first field as category and the second as value. With a single field
  // both lists start on that one.
  LRESULT field = 0, value = names.size() > 1 ? 1 : 0;
  if (d.kind == Kind::Field) {
    const FormField* f = FFfield(d.object);
    if (f && f->binding.kind == kFBTable && f->binding.tableLink == link && f->binding.fieldNumber >= 1)
      field = f->binding.fieldNumber - 1;
  }
  SendDlgItemMessageA(dialog, kFields, LB_SETCURSEL, WPARAM(field), 0);
  SendDlgItemMessageA(dialog, kValues, LB_SETCURSEL, WPARAM(value), 0);
}
void show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }

// The object's current table, to be chosen first.
TableLink* currentTable(const Define& d) {
  if (d.kind == Kind::Field) {
    const FormField* f = FFfield(d.object);
    return f && f->binding.kind == kFBTable ? f->binding.tableLink : nullptr;
  }
  char name[300] = {};
  // The other kinds are asked for their table by name. A failed read or an empty name gives null,
  // and init then leaves the first table selected.
  if (UIOgetProperty(d.object, kPRidTableName, name) != 0 || !name[0]) return nullptr;
  return FMtableFromName(d.document, name, 0);
}

// The summary the field shows: its binding's operator, 0 for none.
std::uint32_t currentSummary(const Define& d) {
  const FormField* f = d.kind == Kind::Field ? FFfield(d.object) : nullptr;
  // The mask drops the other bits of summaryOp, so the result can be compared with the row numbers
  // of the list.
  return f && f->binding.kind == kFBTable ? f->binding.summaryOp & kFBSummaryMask : 0;
}
std::uint32_t chosenSummary(HWND dialog) {
  const LRESULT at = SendDlgItemMessageA(dialog, kSummaries, CB_GETCURSEL, 0, 0);
  // Row 0 and CB_ERR, which is negative, both come out as 0, meaning no summary.
  return at > 0 && at <= kSummaryCount ? std::uint32_t(at) : 0;
}

void init(HWND dialog, const Define& d) {
  SetWindowTextA(dialog, text(captionOf(d.kind)).c_str());
  HWND combo = GetDlgItem(dialog, kTables);
  TableLink* current = currentTable(d);
  LRESULT chosen = 0;
  for (std::size_t i = 0; i < d.tables.size(); ++i) {
    char name[300] = {};
    FMfmtTable(d.tables[i], name, sizeof name, 0xA0);
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(name));
    if (d.tables[i] == current) chosen = LRESULT(i);
  }
  SendMessageA(combo, CB_SETCURSEL, WPARAM(chosen), 0);
  const bool fields = d.kind == Kind::Field || d.kind == Kind::Graph;
  show(dialog, kFields, fields);
  show(dialog, kFieldsLabel, fields);
  show(dialog, kValues, d.kind == Kind::Graph);
  show(dialog, kValuesLabel, d.kind == Kind::Graph);
  show(dialog, kSummaries, d.kind == Kind::Field);
  show(dialog, kSummariesLabel, d.kind == Kind::Field);
  if (d.kind == Kind::Field) {
    HWND summaries = GetDlgItem(dialog, kSummaries);
    SendMessageA(summaries, CB_ADDSTRING, 0, LPARAM(text(kNoSummary).c_str()));
    for (int op = 1; op <= kSummaryCount; ++op)
      SendMessageA(summaries, CB_ADDSTRING, 0, LPARAM(text(kFirstSummaryName + unsigned(op) - 1).c_str()));
    const std::uint32_t op = currentSummary(d);
    // An operator beyond the ten in the list is shown as "(None)".
    SendMessageA(summaries, CB_SETCURSEL, WPARAM(op <= std::uint32_t(kSummaryCount) ? op : 0), 0);
  }
  // Comes last because it reads the table combo's selection made above.
  fillFields(dialog, d);
}

// Binds the object as chosen: 0, or the object's refusal.
int bind(HWND dialog, Define& d) {
  TableLink* link = chosenTable(dialog, d);
  if (!link) return kFDMInvalidTable;
  char table[300] = {};
  FMfullTableName(link, table, 0);
  switch (d.kind) {
    case Kind::Field: {
      const std::string field = chosenText(dialog, kFields);
      if (field.empty()) return kFDMInvalidField;
      FormField* f = FFfield(d.object);
      if (!f) return kFDMInvalidField;
      // The list gives a name and the binding needs a number; 0 means that the table has no such
      // field.
      const WORD number = FMfieldNumber(link, field.c_str(), 0);
      if (!number) return kFDMInvalidField;
      // Zeroed at the start, so summaryOp stays 0 when no summary is chosen and an earlier one
      // does not carry over.
      FieldBinding b{};
      b.kind = kFBTable;
      b.tableLink = link;
      b.fieldNumber = number;
      const std::uint16_t type = FMfieldType(link, number);
      // A summary the field's type does not take (the Sum of a text) is refused.
      if (const std::uint32_t op = chosenSummary(dialog)) {
        if (!FFaggAllowsType(type, op)) return kFDMInvalidField;
        b.summaryOp = op;
        // The value takes the type the summary yields, which can differ from the type of the field
        // it is computed on.
        b.valueType = FFsummaryType(op, type, FMfieldSubType(link, number));
      } else {
        b.valueType = type;
      }
      return layoutrt::lrdesignundo::defineField(d.document, f, b);
    }
    case Kind::Graph:
      return FGdefineChart(d.object, table, chosenText(dialog, kFields).c_str(), chosenText(dialog, kValues).c_str());
    case Kind::Table:
    // Table frames, records and crosstabs take just the table's name through this property, and
    // its result code becomes the refusal.
    case Kind::Crosstab: return UIOputProperty(d.object, kPRidTableName, table);
    case Kind::None: break;
  }
  return kFDMInvalidTable;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = static_cast<Define*>(GetPropA(dialog, kRecordProp));
  switch (message) {
    case WM_INITDIALOG:
      d = reinterpret_cast<Define*>(lParam);
      SetPropA(dialog, kRecordProp, d);
      CenterWindow(dialog);
      init(dialog, *d);
      SetFocus(GetDlgItem(dialog, (d->kind == Kind::Field || d->kind == Kind::Graph) ? kFields : kTables));
      return FALSE;
    case WM_COMMAND: {
      if (!d) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kTables && code == CBN_SELCHANGE) fillFields(dialog, *d);
      // A double click on a field counts as OK. The command is posted, so it is handled after the
      // list box has finished with the click.
      if ((id == kFields || id == kValues) && code == LBN_DBLCLK) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      if (id == IDOK) {
        // Caught ahead of bind, so the user is asked to choose a field instead of seeing the
        // object's general error.
        if ((d->kind == Kind::Field) && chosenText(dialog, kFields).empty()) {
          MessageBoxA(dialog, text(kChooseField).c_str(), text(captionOf(d->kind)).c_str(), MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        if (const int rc = bind(dialog, *d)) {
          // The object's own error text; the object is as it was.
          FMerror(d->document, d->object, rc, 1);
          return TRUE;
        }
        // Reached only after a successful bind; on a refusal the dialog stays open for another
        // choice.
        RemovePropA(dialog, kRecordProp);
        EndDialog(dialog, 1);
      }
      if (id == IDCANCEL) {
        RemovePropA(dialog, kRecordProp);
        EndDialog(dialog, 0);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}
}  // namespace lrdefine
}  // namespace layoutrt

using namespace layoutrt;

bool FMcanDefineObject(const UIObject* object) { return lrdefine::kindOf(object) != lrdefine::Kind::None; }

unsigned FMdefineItemText(const UIObject* object) {
  switch (lrdefine::kindOf(object)) {
    case lrdefine::Kind::Field: return 7332;
    case lrdefine::Kind::Table: return 7333;
    case lrdefine::Kind::Graph: return 7334;
    case lrdefine::Kind::Crosstab: return 7343;
    case lrdefine::Kind::None: break;
  }
  return 0;
}

int FMdefineObjectDialog(UIManager* document, UIObject* object) {
  FormMgr* f = FMrecord(document);
  // Unsuitable objects and running documents are turned away without a message.
  if (!f || (f->runState & kFMRunMode) || !FMcanDefineObject(object)) return 0;
  lrdefine::Define d{document, object, lrdefine::kindOf(object), {}};
  auto walk = [&](auto&& self, TableLink* l) -> void {
    for (; l; l = l->next) {
      // A link with this bit is not offered, but the walk still goes on into its details, so those
      // can be chosen.
      if (!(l->linkState & 0x4000)) d.tables.push_back(l);
      self(self, l->firstOneToOne);
      self(self, l->firstOneToMany);
    }
  };
  walk(walk, f->dataModel);
  // Without a table there is nothing to bind to, so a message takes the place of the dialog.
  if (d.tables.empty()) {
    MessageBoxA(document->window, lrdefine::text(lrdefine::kNoTables).c_str(),
                lrdefine::text(lrdefine::captionOf(d.kind)).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  const INT_PTR answer = APdialogBoxParam(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(lrdefine::kDialog),
                                          document->window, lrdefine::dialogProc, reinterpret_cast<LPARAM>(&d));
  // Cancel gives 0 and a dialog that could not be created gives another value than 1. Neither
  // marks the document modified nor repaints the object.
  if (answer != 1) return 0;
  FMsetModified(document, 1);
  UIop<UIOinvalidateOp>(object, kSlotInvalidate)(object, nullptr, 0);
  return 1;
}
