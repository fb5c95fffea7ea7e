// Lookups: a field tied to a lookup table is filled from the lookup table's row whose first
// field holds the typed value; lookup help offers the table in a dialog.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/resload.h"
#include "coresvc/tablelink.h"
#include "kelrun/DB/tablesearch.h"
#include "layoutrt/data.h"
#include "tglookup.h"
#include "tgsearch.h"
#include "vrplat/lebytes.h"
#include "deskproto/messages.h"

namespace tablegrid {

namespace {

const ZqeValCheckDesc* CheckOf(TVWindow* v, LONG column) {
  if (!v->link || !v->link->validityChecks || column < 0 || column >= v->columnCount) return nullptr;
  WORD field = v->columns[column].fieldNumber;
  for (DWORD i = 0; i < v->link->validityCheckCount; ++i)
    if (v->link->validityChecks[i] && v->link->validityChecks[i]->fieldNum == field) return v->link->validityChecks[i];
  return nullptr;
}

bool SameShape(const ZqeFieldDesc& a, const ZqeFieldDesc& b) {
  return a.type == b.type && a.units1 == b.units1 && a.units2 == b.units2;
}

}  // namespace

LONG LookupTypeOf(TVWindow* v, LONG column) {
  const ZqeValCheckDesc* c = CheckOf(v, column);
  return c && c->lookupTable[0] ? LONG(c->lookupType) : 0;
}

bool HasLookupHelp(TVWindow* v, LONG column) {
  LONG type = LookupTypeOf(v, column);
  return (v->style & TV_STYLE_WINDOW) && InEditMode(v) && ColumnEditable(v, column) && (type == 3 || type == 4);
}

namespace {
// The lookup table's name made whole against the view's table, so a bare name means the
// table's own folder or alias.
void LookupTableName(TVWindow* v, const char* name, char* out, size_t size) {
  char full[261] = "";
  if (VNMfullNameOf2nd(v->session, v->logicalName, name, full) == 0)
    lstrcpynA(out, full, int(size));
  else
    lstrcpynA(out, name, int(size));
}
}  // namespace

int LookupHelp(TVWindow* v) {
  if (!InEditMode(v)) return ReportViewError(v, TV_NOT_IN_EDIT);
  if (!ColumnEditable(v, v->currentColumn)) return TV_CANNOT_EDIT_FIELD;
  if (!HasLookupHelp(v, v->currentColumn)) return TV_NO_LOOKUP;
  int r = LockRecord(v);
  if (r) return r;
  // The value typed so far is where the list starts.
  char start[256] = "";
  if (OpenEditor(v) && v->child) GetWindowTextA(v->child, start, sizeof start);
  const TVColumn& c = v->columns[v->currentColumn];
  char table[261];
  LookupTableName(v, CheckOf(v, v->currentColumn)->lookupTable, table, sizeof table);
  r = LookupService(v->desktop ? v->desktop : v->window, table, &c.desc, start, WORD(c.props.format), LookupCB, v,
                    kLookupHelpContext);
  return r ? ReportViewError(v, r) : 0;
}

int MasterLookup(TVWindow* v) {
  if (!InEditMode(v)) return ReportViewError(v, TV_NOT_IN_EDIT);
  LONG column = v->currentColumn;
  if (column < 0 || column >= v->columnCount || !v->columns[column].master) return TV_NO_MASTER_LOOKUP;
  if (!ColumnEditable(v, column)) return TV_CANNOT_EDIT_FIELD;
  int r = LockRecord(v);
  if (r) return ReportViewError(v, r);
  const TVColumn& c = v->columns[column];
  r = LookupService(v->desktop ? v->desktop : v->window, c.master->table, &c.desc, nullptr, 0, RefIntCB, v,
                    kMoveHelpContext);
  return r ? ReportViewError(v, r) : 0;
}

// ---- Master links -------------------------------------------------------------------------------

void BuildMasterLinks(TVWindow* v) {
  if (!(v->style & TV_STYLE_WINDOW) || !v->database || !v->logicalName || !v->link ||
      !v->link->cursorProps.refIntChecks)
    return;
  EngineCalls& e = Engine();
  hZqeCur list = 0;
  // The database is the alias's own; the engine knows the table by the name within it.
  const char* name = v->logicalName;
  if (name[0] == ':')
    if (const char* end = std::strchr(name + 1, ':')) name = end + 1;
  if (e.openRintList(v->database, name, v->link->tableType, &list) != 0 || !list) return;
  ZqeCursorProps props{};
  std::vector<BYTE> record;
  if (e.cursorProps(list, &props) == 0) record.resize(props.recBufSize > sizeof(ZqeRefIntDesc) ? props.recBufSize
                                                                                               : sizeof(ZqeRefIntDesc));
  bool failed = record.empty();
  while (!failed && e.nextRecord(list, 0, record.data(), nullptr) == 0) {
    ZqeRefIntDesc d;
    std::memcpy(&d, record.data(), sizeof d);
    if (d.kind != 1 || d.fieldCount == 0 || d.fieldCount > 16) continue;
    LONG column = -1;
    for (LONG i = 0; i < v->columnCount && column < 0; ++i)
      if (v->columns[i].fieldNumber == d.thisFields[0]) column = i;
    if (column < 0 || v->columns[column].master) continue;
    auto* m = static_cast<MasterLink*>(std::calloc(1, sizeof(MasterLink)));
    if (!m) {
      failed = true;
      break;
    }
    char name[261] = "";
    std::memcpy(name, d.otherTable, sizeof d.otherTable);
    name[260] = 0;
    LookupTableName(v, name, m->table, sizeof m->table);
    m->count = d.fieldCount;
    for (WORD i = 0; i < d.fieldCount; ++i) {
      m->viewFields[i] = d.thisFields[i];
      m->masterFields[i] = d.otherFields[i];
    }
    v->columns[column].master = m;
  }
  e.closeCursor(&list);
  if (failed) FreeMasterLinks(v);
}

void FreeMasterLinks(TVWindow* v) {
  for (LONG i = 0; v->columns && i < v->columnCapacity; ++i) {
    std::free(v->columns[i].master);
    v->columns[i].master = nullptr;
  }
}

// ---- The lookup-help dialog ----------------------------------------------------------------------

namespace {

constexpr UINT kLookupDialog = 10218, kMoveHelpCaption = 10220;
constexpr int kLookupGrid = 10401, kHelpButton = 9;
constexpr UINT kDeskHelpAsked = WM_HELPKEY, kDeskHelpRequest = WM_DOHELP;
constexpr DWORD kExactAndCase = 3;
const char kRequestProperty[] = "l";

struct LookupRequest {
  HWND desktop;
  char table[260];
  const ZqeFieldDesc* desc;
  const char* start;
  WORD format;
  LookupCallback callback;
  void* data;
  DWORD helpContext;
};

// Binds the dialog's list to the lookup table and puts it on the value typed so far; 0, or
// the code the dialog ends with.
int PrepareLookupList(HWND dialog, LookupRequest* request) {
  HWND grid = GetDlgItem(dialog, kLookupGrid);
  if (!grid) return TV_LOOKUP_CANNOT_OPEN;
  TableViewBind bind{};
  bind.kind = 0;
  bind.tableName = request->table;
  bind.askPassword = 1;
  if (SendMessageA(grid, TVM_BIND, (WPARAM)request->desktop, (LPARAM)&bind) != 0) return TV_LOOKUP_CANNOT_OPEN;
  SendMessageA(grid, 1345, 0, 0);  // deleted records shown, where the table keeps them
  SendMessageA(grid, TVM_REORDER_COLUMNS, 0, 0);
  SendMessageA(grid, TVM_SET_FROZEN, 2, 0);
  SendMessageA(grid, TVM_SET_MARKER, 1, 0);
  if (request->start && request->start[0] && request->desc) {
    ZqeFieldDesc first{};
    SendMessageA(grid, TVM_GET_FIELD_DESC, 1, (LPARAM)&first);
    if (!SameShape(first, *request->desc)) return TV_LOOKUP_FIELD_TYPE;
    TVSearchRequest search{1, 0, request->format, request->start, nullptr, kExactAndCase};
    if (SendMessageA(grid, 1339, 0, (LPARAM)&search) == 0) SendMessageA(grid, 1340, 1, 0);
    SendMessageA(grid, 1339, 0, 0);
  } else {
    SendMessageA(grid, TVM_FIRST_RECORD, 0, 0);
  }
  return 0;
}

void AskHelp(HWND dialog) {
  auto* request = static_cast<LookupRequest*>(GetPropA(dialog, kRequestProperty));
  if (request && request->desktop) SendMessageA(request->desktop, kDeskHelpRequest, 0, LPARAM(request->helpContext));
}

INT_PTR CALLBACK LookupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* request = reinterpret_cast<LookupRequest*>(lParam);
      if (request->helpContext == kMoveHelpContext) {
        char caption[64] = "";
        if (APloadStringA(nullptr, kMoveHelpCaption, caption, sizeof caption)) SetWindowTextA(dialog, caption);
      }
      SetPropA(dialog, kRequestProperty, request);
      if (int r = PrepareLookupList(dialog, request)) {
        EndDialog(dialog, r);
        return TRUE;
      }
      CenterWindow(dialog);
      SetFocus(GetDlgItem(dialog, kLookupGrid));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          auto* request = static_cast<LookupRequest*>(GetPropA(dialog, kRequestProperty));
          if (request && request->callback) {
            auto* chosen = reinterpret_cast<TableLink*>(SendMessageA(GetDlgItem(dialog, kLookupGrid), TVM_GET_TABLE_LINK, 0, 0));
            // A call-back that fails keeps the dialog open; it reported its own error.
            if (!chosen || request->callback(chosen, request->data) != 0) return TRUE;
          }
          EndDialog(dialog, 0);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, TV_USER_CANCELLED); return TRUE;
        case kHelpButton: AskHelp(dialog); return TRUE;
      }
      return FALSE;
    case kDeskHelpAsked:
      if (wParam == 0) AskHelp(dialog);
      return TRUE;
    case WM_DESTROY: RemovePropA(dialog, kRequestProperty); return FALSE;
  }
  return FALSE;
}

}  // namespace

int LookupService(HWND window, const char* table, const ZqeFieldDesc* desc, const char* start, WORD format,
                  LookupCallback callback, void* data, DWORD helpContext) {
  LookupRequest request{};
  request.desktop = APgetDesktop(window);
  if (!request.desktop) request.desktop = window;
  // Not built: the long form of the table name (the names here are the long names already).
  lstrcpynA(request.table, table ? table : "", sizeof request.table);
  request.desc = desc;
  request.start = start;
  request.format = format;
  request.callback = callback;
  request.data = data;
  request.helpContext = helpContext;
  APInfo* app = AppGetInfo();
  if (app) OpenErrorStack(app);
  HWND owner = VNMgetFocusWindow(request.desktop);
  bool disabled = false;
  if (IsIconic(request.desktop)) {
    // A minimised desktop: the focus window is held off and the dialog stands alone.
    if (owner) disabled = !EnableWindow(owner, FALSE);
    owner = nullptr;
  }
  INT_PTR r = APdialogBoxParam(nullptr, MAKEINTRESOURCEA(kLookupDialog), owner, LookupDialogProc, LPARAM(&request));
  if (disabled) EnableWindow(VNMgetFocusWindow(request.desktop), TRUE);
  if (app) CloseErrorStack(app);
  return r < 0 ? TV_LOOKUP_CANNOT_OPEN : int(r);
}

namespace {

int Fill(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const char* text, WORD format,
         const void* raw, bool binary, LookupCallback callback, void* data) {
  TableLink* link = FMcreateTableLink(session, table);
  if (!link) return TV_OUT_OF_MEMORY;
  int r = FMopenTable(link, TLOPEN_DETAILS | TLOPEN_DATA);
  if (r) {
    FMdestroyTableLink(link);
    return r;
  }
  if (!link->fieldDescs || link->cursorProps.fields < 1 || !desc || !SameShape(link->fieldDescs[0], *desc)) {
    FMcloseTable(link);
    FMdestroyTableLink(link);
    return TV_LOOKUP_FIELD_TYPE;
  }
  // The value is looked for in the first field, exactly and with its case; the search leaves
  // the link on the row it found.
  FMsearch* search = nullptr;
  if (binary)
    search = srchPrepareBinary(link, 1, raw);
  else if (srchPrepare(link, 1, format, text ? text : "", nullptr, kExactAndCase, &search) != 0)
    search = nullptr;
  if (!search) {
    r = TV_LOOKUP_NOT_FOUND;
  } else {
    r = srchFind(search, 0);
    if (r == 1) r = TV_LOOKUP_NOT_FOUND;
    // The lookup link stands where the search's own cursor found the value.
    TableLink* found = r == 0 ? getpTableOfLocate(link) : nullptr;
    if (found && found != link && found->cursor && Engine().setToCursor(link->cursor, found->cursor) != 0)
      r = TV_LOOKUP_NOT_FOUND;
    if (r == 0) r = callback ? callback(link, data) : 0;
    srchEnd(search);
  }
  FMcloseTable(link);
  FMdestroyTableLink(link);
  return r;
}

}  // namespace

int FillService(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const char* text, WORD format,
                LookupCallback callback, void* data) {
  if (!desc) return TV_LOOKUP_FIELD_TYPE;
  return Fill(session, table, desc, text, format, nullptr, false, callback, data);
}

int FillServiceBinary(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const void* raw,
                      LookupCallback callback, void* data) {
  return Fill(session, table, desc, nullptr, 0, raw, true, callback, data);
}

int LookupCB(TableLink* lookup, void* data) {
  TVWindow* v = static_cast<TVWindow*>(data);
  LONG column = v->currentColumn;
  auto fail = [&](int code) {
    ReportViewError(v, code);
    ReportViewError(v, TV_LOOKUP_FILL_FAILED);
    return code;
  };
  if (!ColumnEditable(v, column)) return fail(TV_CANNOT_EDIT_FIELD);
  std::vector<BYTE> record(lookup->cursorProps.recBufSize ? lookup->cursorProps.recBufSize : 1);
  int r = Engine().getRecord(lookup->cursor, 0, record.data(), nullptr);
  if (!r) r = LockRecord(v);
  if (r) return fail(r);
  v->viewFlags |= RS_CHANGED;
  v->editorFlags &= ~DWORD(ES_CHANGED | ES_COMMIT_FAILED);
  BYTE value[512] = {};
  WORD blank = 0;
  r = FPgetField(lookup, 1, record.data(), value, &blank);
  if (!r) r = FPputField(v->link, v->columns[column].fieldNumber, v->pendingRecord, (blank & 1) ? nullptr : value);
  if (r) return fail(r);
  LONG type = LookupTypeOf(v, column);
  int last = 0;
  if (type == 2 || type == 4) {
    for (WORD i = 1; i <= lookup->cursorProps.fields; ++i) {
      const ZqeFieldDesc& from = lookup->fieldDescs[i - 1];
      for (LONG c = 0; c < v->columnCount; ++c) {
        const TVColumn& to = v->columns[c];
        if (c == column || !to.fieldNumber || lstrcmpiA(to.desc.name, from.name) != 0) continue;
        if (to.desc.type != from.type || !to.selectable) continue;
        if (to.desc.type == ZQE_FLD_BLOB) continue;  // Not built: blob values go through the blob viewers
        std::memset(value, 0, sizeof value);
        int f = FPgetField(lookup, i, record.data(), value, &blank);
        if (!f) f = FPputField(v->link, to.fieldNumber, v->pendingRecord, (blank & 1) ? nullptr : value);
        if (f) {
          ReportViewError(v, f);
          ReportViewError(v, TV_LOOKUP_CORRESPONDING_FAILED);
          last = f;
        }
      }
    }
  }
  ReloadEditor(v);
  InvalidateCell(v, v->currentRow, column);
  RepaintRows(v);
  return last;
}

int RefIntCB(TableLink* master, void* data) {
  TVWindow* v = static_cast<TVWindow*>(data);
  LONG column = v->currentColumn;
  const MasterLink* m = column >= 0 && column < v->columnCount ? v->columns[column].master : nullptr;
  if (!m) return TV_NO_MASTER_LOOKUP;
  std::vector<BYTE> record(master->cursorProps.recBufSize ? master->cursorProps.recBufSize : 1);
  int r = Engine().getRecord(master->cursor, 0, record.data(), nullptr);
  if (!r) r = LockRecord(v);
  if (!r) {
    v->viewFlags |= RS_CHANGED;
    v->editorFlags &= ~DWORD(ES_CHANGED | ES_COMMIT_FAILED);
    for (WORD i = 0; i < m->count && !r; ++i) {
      WORD field = WORD(m->viewFields[i]);
      if (field == 0 || field > v->fieldCount) {
        r = TV_CANNOT_EDIT_FIELD;
        break;
      }
      DWORD rights = vrplat::le::Get32(v->fields[field - 1].reserved + 4);
      if (rights == 1 || rights == 2) {
        r = TV_CANNOT_EDIT_FIELD;
        break;
      }
      BYTE value[512] = {};
      WORD blank = 0;
      r = FPgetField(master, WORD(m->masterFields[i]), record.data(), value, &blank);
      if (!r) r = FPputField(v->link, field, v->pendingRecord, (blank & 1) ? nullptr : value);
    }
    ReloadEditor(v);
    RepaintRows(v);
  }
  if (r) {
    ReportViewError(v, r);
    ReportViewError(v, TV_MASTER_FILL_FAILED);
  }
  return r;
}

}  // namespace tablegrid

// The forms engine fills fields and shows lookup lists through the table view's services; they
// are handed over when the library loads and withdrawn when it unloads.
namespace {
const FMtableViewServices kFillServices{tablegrid::FillService, tablegrid::FillServiceBinary,
                                        tablegrid::LookupService};
struct FillServicesRegistration {
  FillServicesRegistration() { FMsetTableViewServices(&kFillServices); }
  ~FillServicesRegistration() { FMsetTableViewServices(nullptr); }
} gFillServicesRegistration;
}  // namespace
