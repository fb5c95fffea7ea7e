// Fill and lookup in a running form: a write into a field whose validity check names a lookup
// table fills it (and the corresponding fields) from that table, and DataLookup and
// DataLookupMove show the lookup table, or the master a field depends on, through the table
// view's services, and fill the field from the record chosen.
#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "dataint.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "objsvc/props.h"

using namespace layoutrt;

namespace {

const FMtableViewServices* gTableView = nullptr;
constexpr int kMapCapacity = 16;
constexpr std::uint32_t kMapReportErrors = 0x4;

// What a fill hands the table view and gets back with the chosen record.
struct FillContext {
  FormMgr* form = nullptr;
  void* requester = nullptr;  // the target link for a fill on write
  std::uint16_t field = 0;
  TableLink* link = nullptr;
  TableLink* top = nullptr;
  const ZqeValCheckDesc* check = nullptr;
  std::uint32_t filled = 0;
  char table[260] = {};
  std::uint16_t targets[kMapCapacity] = {};
  std::uint16_t sources[kMapCapacity] = {};
  std::uint32_t count = 0;  // at most kMapCapacity
  std::uint32_t mapFlags = 0;
};

const ZqeValCheckDesc* validityCheck(const TableLink* link, std::uint16_t field) {
  if (!link || !link->validityChecks || field < 1 || field > link->validityCheckCount) return nullptr;
  return link->validityChecks[field - 1];
}

// Fills one target field from a lookup field; a target before its first record gets a new
// record first.
int fillPair(FillContext* c, TableLink* lookup, std::uint16_t source, std::uint16_t target) {
  ValueProp v{};
  if (int r = FMfieldGetValueProp(lookup, source, &v)) return r;
  TableLink* link = c->link;
  UIManager* d = c->form ? documentOf(c->form) : nullptr;
  int r = 0;
  if (d && (link->recordState & kRecBof) && !(link->recordState & kRecOn)) r = FMaddRecord(d, link);
  if (r == 0) {
    FDMlinkRun& run = linkRun(link);
    const DWORD kept = run.runState & kRunFilling;
    run.runState |= kRunFilling;  // the write starts no fill of its own
    r = FMfieldPutValueProp(link, target, &v);
    run.runState = (run.runState & ~kRunFilling) | kept;
    if (r == 0 && target == c->field) {
      c->filled = 1;
      run.dataWord |= kDmLookupWrote;
    }
  }
  FreeValueProp(&v);
  return r;
}

// A table name taken from the link's table (a check's lookup table, a rule's master) completed
// relative to that table.
// A server table keeps the name in its own character set: it is read through the link's
// language driver first.
void completeName(TableLink* link, const char* name, char* out) {
  char ansi[260] = {};
  if (link->session && link->database && VNMisServer(link->session, link->database) &&
      std::strlen(name) < sizeof ansi && VNMoemToAnsiLd(name, ansi, link->languageDriver) == 0)
    name = ansi;
  const char* base = link->fullName ? link->fullName : link->tableName;
  out[0] = 0;
  if (!link->session || !base || VNMfullNameOf2nd(link->session, base, name, out) || !out[0])
    std::snprintf(out, 260, "%s", name);
}

}  // namespace

const FMtableViewServices* FMsetTableViewServices(const FMtableViewServices* services) {
  const FMtableViewServices* before = gTableView;
  gTableView = services;
  return before;
}

int FDMfill(TableLink* lookup, void* context) {
  auto* c = static_cast<FillContext*>(context);
  if (!lookup || !c || !c->link) return kFDMNoLookup;
  if (lookup->recordBuffer) {
    if (int r = fmEngine().getRecord(lookup->cursor, 0, lookup->recordBuffer, nullptr)) return r;
    lookup->recordState |= kRecOn;
    lookup->recordState &= ~DWORD(kRecBof | kRecEof);
  }
  int r = 0;
  if (c->count) {
    for (std::uint32_t i = 0; i < c->count && r == 0; ++i) r = fillPair(c, lookup, c->sources[i], c->targets[i]);
    if (r == 0 && c->form) {
      int posted = 0;
      r = FDMcommitObjectRecord(documentOf(c->form), c->top, 0, &posted);
    }
  } else {
    const ZqeFieldDesc* target = FMfldDesc(c->link, c->field);
    const ZqeFieldDesc* first = FMfldDesc(lookup, 1);
    if (target && first && target->type == first->type) r = fillPair(c, lookup, 1, c->field);
    const DWORD type = c->check ? c->check->lookupType : 0;
    if (r == 0 && (type == kLookupAllCorresponding || type == kLookupHelpAll)) {
      // Every field of the lookup table fills the target's field of the same name and type.
      for (WORD i = 1; i <= lookup->cursorProps.fields && r == 0; ++i) {
        const ZqeFieldDesc* from = FMfldDesc(lookup, i);
        for (WORD t = 1; from && t <= c->link->cursorProps.fields; ++t) {
          const ZqeFieldDesc* to = FMfldDesc(c->link, t);
          if (!to || t == c->field || to->type != from->type || lstrcmpiA(to->name, from->name) != 0) continue;
          r = fillPair(c, lookup, i, t);
          break;
        }
      }
    }
  }
  if (r && (c->mapFlags & kMapReportErrors)) {
    if (APInfo* app = AppGetInfo()) {
      UIManager* d = c->form ? documentOf(c->form) : nullptr;
      FMopenErrors(d);
      LogErrorStack(app, DWORD(r), 1);
      FMcloseErrors(d);
    }
  }
  return r;
}

int FMlookupFill(TableLink* link, std::uint16_t field, const void* value) {
  if (!link) return kFDMNoLookup;
  if (link->cursorProps.openMode == 1) return kFDMReadOnly;
  FillContext c;
  c.form = link->owner;
  c.requester = link;
  c.field = field;
  c.link = link;
  c.top = tupleTop(link);
  c.check = validityCheck(link, field);
  if (!c.check || !c.check->lookupTable[0]) return kFDMNoLookup;
  completeName(link, c.check->lookupTable, c.table);
  // Without the table view loaded there is no fill service.
  if (!gTableView || !gTableView->fillBinary) return kFDMNoLookup;
  return gTableView->fillBinary(link->session, c.table, FMfldDesc(link, field), value, FDMfill, &c);
}

namespace {

constexpr int kNoFieldNumber = 33026;
constexpr std::uint32_t kMapFromRefIntegrity = 0x1, kMapFromLink = 0x2;
constexpr DWORD kRuleOfDetail = 1;
constexpr DWORD kLookupTitle = 260, kMoveTitle = 251;
constexpr int kDataCancelRecord = 3082;

// The mapping from the first referential-integrity rule by which the link's table depends on a
// master: a rule holding the target field, its first field preferred; 1 when one was found.
int mapFromRefIntegrity(FillContext* c, std::uint16_t target) {
  TableLink* link = c->link;
  FMengineCalls& e = fmEngine();
  const char* name = link->fullName ? link->fullName : link->tableName;
  hZqeCur list = 0;
  if (!link->database || !name || e.openRintList(link->database, name, link->tableType, &list) != 0 || !list)
    return 0;
  ZqeCursorProps props{};
  std::vector<BYTE> record;
  if (e.cursorProps(list, &props) == 0)
    record.resize(props.recBufSize > sizeof(ZqeRefIntDesc) ? props.recBufSize : sizeof(ZqeRefIntDesc));
  int found = 0;
  while (!record.empty() && e.nextRecord(list, 0, record.data(), nullptr) == 0) {
    ZqeRefIntDesc rule;
    std::memcpy(&rule, record.data(), sizeof rule);
    if (rule.kind != kRuleOfDetail || rule.fieldCount == 0 || rule.fieldCount > kMapCapacity) continue;
    int at = -1;
    for (int i = 0; i < rule.fieldCount && at < 0; ++i)
      if (!target || rule.thisFields[i] == target) at = i;
    if (at < 0) continue;
    c->count = rule.fieldCount;
    for (int i = 0; i < rule.fieldCount; ++i) c->targets[i] = rule.thisFields[i], c->sources[i] = rule.otherFields[i];
    char master[261] = {};
    std::memcpy(master, rule.otherTable, sizeof rule.otherTable);
    master[260] = 0;
    completeName(link, master, c->table);
    c->mapFlags |= kMapFromRefIntegrity;
    found = 1;
    if (at == 0) break;  // the rule begins with the target: none is better
  }
  e.closeCursor(&list);
  return found;
}

// The mapping from the form's link of the target to its master; 1 when the link has a master.
int mapFromLink(FillContext* c) {
  TableLink* link = c->link;
  if (!link->master || !link->linkFieldCount || !link->masterFields || !link->detailFields) return 0;
  c->count = link->linkFieldCount > kMapCapacity ? kMapCapacity : link->linkFieldCount;
  for (std::uint32_t i = 0; i < c->count; ++i) c->targets[i] = link->detailFields[i], c->sources[i] = link->masterFields[i];
  if (FMfullTableNameWithAlias(link->master, c->table, 0) != 0) std::snprintf(c->table, sizeof c->table, "%s", "");
  c->mapFlags |= kMapFromLink;
  return 1;
}

// The field a lookup runs on: a Field bound to a table field without a summary.
FormField* lookupField(UIObject* object) {
  FormField* field = object ? FFfield(object) : nullptr;
  if (!field || field->binding.kind != kFBTable || (field->binding.summaryOp & kFBSummaryMask)) return nullptr;
  return field;
}

}  // namespace

int FDMfieldHasLookup(UIObject* object) {
  FormField* field = lookupField(object);
  TableLink* link = field ? FMgetObjectTable(object) : nullptr;
  if (!link) return 0;
  FillContext c;
  c.link = link;
  return mapFromRefIntegrity(&c, field->binding.fieldNumber) || mapFromLink(&c);
}

int FDMlookup(UIManager* document, UIObject* object, int mode) {
  FormMgr* f = FMrecord(document);
  if (f && !object) object = f->activeObject;
  FormField* field = f ? lookupField(object) : nullptr;
  // A disabled field takes no value from a lookup list.
  if (field && (field->modeBits & kUIMDisabled)) field = nullptr;
  TableLink* link = field ? FMgetObjectTable(object) : nullptr;
  if (!link) return kFDMNoLookup;
  if (link->cursorProps.openMode == 1) return kFDMReadOnly;
  const bool changedBefore = (link->recordState & kRecEdit) && (link->recordState & kRecChanged);
  if (int r = FFcanEdit(field, 0)) return r;
  const std::uint16_t number = field->binding.fieldNumber;
  char text[256] = {};
  std::uint16_t format = 0;
  if (mode == 1) {
    if (!number) return kNoFieldNumber;
    FFgetValueText(field, text);
    format = FFgetFormat(field);
  }
  FillContext c;
  c.form = f;
  c.requester = object;
  c.field = number;
  c.link = link;
  c.top = tupleTop(link);
  c.check = validityCheck(link, number);
  if (mode == 1 && c.check && c.check->lookupTable[0]) completeName(link, c.check->lookupTable, c.table);
  if (mode == 2 && !mapFromRefIntegrity(&c, number) && !mapFromLink(&c)) return kFDMNoLookup;
  if (!c.table[0]) return kFDMNoLookup;
  const DWORD type = c.check ? c.check->lookupType : 0;
  const ZqeFieldDesc* desc = FMfldDesc(link, number);
  int r;
  if (mode && (c.count || type == kLookupHelp || type == kLookupHelpAll)) {
    c.mapFlags |= kMapReportErrors;
    if (!gTableView || !gTableView->lookup) return kFDMNoLookup;  // the table view is not loaded
    HWND window = f->frame ? f->frame : document->window;
    r = gTableView->lookup(window, c.table, mode == 1 ? desc : nullptr, text, format, FDMfill, &c,
                           mode == 1 ? kLookupTitle : kMoveTitle);
    // A lookup that ends without a record leaves no edit it began.
    if (r && !changedBefore && (link->recordState & kRecEdit)) FDMdoAction(document, object, kDataCancelRecord);
  } else {
    if (!gTableView || !gTableView->fill) return kFDMNoLookup;
    r = gTableView->fill(link->session, c.table, desc, text, format, FDMfill, &c);
  }
  // The field shows the value the lookup wrote.
  if (c.filled) FFrefreshDisplay(field);
  return r;
}
