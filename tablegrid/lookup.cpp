// Lookups: a field tied to a lookup table is filled from the lookup table's row whose first
// field holds the typed value; lookup help offers the table in a dialog.
#include <cstring>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "tglookup.h"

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

// A value in FPgetField's form, compared by type.
bool SameValue(const ZqeFieldDesc& d, const BYTE* a, const BYTE* b) {
  switch (d.type) {
    case ZQE_FLD_ALPHA: return std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
    case 4:
    case 5:
    case 12: return std::memcmp(a, b, 2) == 0;
    case 2:
    case 6:
    case 10:
    case 13: return std::memcmp(a, b, 4) == 0;
    case 7:
    case 8:
    case 11: return std::memcmp(a, b, 8) == 0;
    default: return false;
  }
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

int LookupHelp(TVWindow* v) {
  if (!InEditMode(v)) return ReportViewError(v, TV_NOT_IN_EDIT);
  if (!ColumnEditable(v, v->currentColumn)) return TV_CANNOT_EDIT_FIELD;
  if (!HasLookupHelp(v, v->currentColumn)) return TV_NO_LOOKUP;
  int r = LockRecord(v);
  if (r) return r;
  // Not built: the lookup-help dialog (10218) with its grid; the command ends with the lock
  // taken, as after a cancelled dialog.
  return 0;
}

namespace {

int Fill(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const BYTE* wanted, LookupCallback callback,
         void* data) {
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
  // Not built: the forms engine's search (its pattern and case options); the first field is
  // matched by value, record by record.
  std::vector<BYTE> record(link->cursorProps.recBufSize ? link->cursorProps.recBufSize : 1);
  BYTE value[512];
  r = TV_LOOKUP_NOT_FOUND;
  Engine().setToBegin(link->cursor);
  while (Engine().nextRecord(link->cursor, 0, record.data(), nullptr) == ZQE_OK) {
    std::memset(value, 0, sizeof value);
    WORD blank = 0;
    if (FPgetField(link, 1, record.data(), value, &blank) == 0 && !(blank & 1) && SameValue(*desc, value, wanted)) {
      r = callback ? callback(link, data) : 0;
      break;
    }
  }
  FMcloseTable(link);
  FMdestroyTableLink(link);
  return r;
}

}  // namespace

int FillService(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const char* text, WORD format,
                LookupCallback callback, void* data) {
  if (!desc) return TV_LOOKUP_FIELD_TYPE;
  BYTE value[512] = {};
  if (int r = ParseFieldText(*desc, format, text ? text : "", value, nullptr)) return r;
  return Fill(session, table, desc, value, callback, data);
}

int FillServiceBinary(VNMSession* session, const char* table, const ZqeFieldDesc* desc, const void* raw,
                      LookupCallback callback, void* data) {
  BYTE value[512] = {};
  if (raw && desc) std::memcpy(value, raw, desc->type == ZQE_FLD_ALPHA ? std::strlen(static_cast<const char*>(raw)) : 8);
  return Fill(session, table, desc, value, callback, data);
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

}  // namespace tablegrid

// The forms engine fills fields through the table view's fill services; they are handed over
// when the library loads and withdrawn when it unloads.
namespace {
const FMtableViewServices kFillServices{tablegrid::FillService, tablegrid::FillServiceBinary};
struct FillServicesRegistration {
  FillServicesRegistration() { FMsetTableViewServices(&kFillServices); }
  ~FillServicesRegistration() { FMsetTableViewServices(nullptr); }
} gFillServicesRegistration;
}  // namespace
