// The Crosstab and its three Cells: the column cell (column headings), the categories cell (row
// headings) and the summaries cell (summary values). The Crosstab's records in documents, its
// copies, its notices, and the properties and actions it takes, refuses or hands to its cells.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "fasttext.h"
#include "kelrun/ui/events.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/field.h"
#include "layoutrt/data.h"
#include "layoutrt/records.h"
#include "layoutrt/runcodes.h"
#include "layoutrt/summary.h"
#include "designcalls.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "recordsint.h"
#include "shapeops.h"
#include "crosstabint.h"

namespace layoutrt {
namespace lrcross {
// ---- Crosstab -------------------------------------------------------------------------------
UIObject* crossCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormCrosstab* x = asCross(o);
  x->formFlags = (x->formFlags & ~(kFOContainObjects | kFONewBit)) | kFOFocusable;
  x->scrollFlags = (x->scrollFlags | kUICScrollsH | kUICRecordScope | kUICDeferV | kUICClassScrollsV) & ~kUICExtentIsInner;
  o->layoutFlags |= kFOFitHeight | kFOBreakable;
  x->colour = 0xFFFFFFFFu;
  x->gridStyle = kCrossGridDouble;
  x->gridColour = 0;
  x->recordDivider = 1;
  // The focus passes through the crosstab and its summaries copies to their fields.
  o->modeBits |= kFDMAcceptsFocus;
  return o;
}

int crossLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  const int version = FMgetLoadVersion(kTypeCrosstab);
  if (version == 0) return kFMContinueRead;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  FormCrosstab* x = asCross(o);
  const LONG size = version <= 3 ? kOldBlockBytes : kBlockBytes;
  std::uint8_t raw[kBlockBytes]{};
  // A block cut short loses the crosstab, not the document.
  if (recordBytesLeft(s) < size || readBytes(s, raw, size)) return kFMContinueRead;
  const std::span<const std::uint8_t> b(raw, std::size_t(size));
  x->cellIds[kCellCategories] = rcGet16(b, 0);
  x->cellIds[kCellSummaries] = rcGet16(b, 2);
  x->cellIds[kCellColumn] = rcGet16(b, 4);
  x->colour = rcGet32(b, 6);
  x->gridStyle = rcGet16(b, 10);
  x->gridColour = rcGet32(b, 12);
  x->recordDivider = version <= 3 ? 1 : (rcGet16(b, 16) ? 1 : 0);
  x->tableNumber = raw[size - 1];
  if (version < 5) x->scrollFlags |= kUICExtentFromChildren;
  if (version < 6) x->scrollFlags |= (kUICDeferV | kUICClassScrollsV);
  x->scrollFlags = ((x->scrollFlags | kUICRecordScope) & ~kUICExtentIsInner) & kUICStoredScrollBits;
  x->formFlags |= kFOFocusable;
  return keepRecordRest(o, s);
}
// The cells by their stored ids; a cell the ids do not name (an id of another object, or 0) is
// the first cell of its kind read into the crosstab, so that a crosstab read keeps the cells it
// holds. The children are reached through the objects read: their links may still be numbers.
int crossResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  FormCrosstab* x = asCross(o);
  FormCell** cells[3] = {&x->summariesCell, &x->categoriesCell, &x->columnCell};
  for (std::int32_t kind = 0; kind < 3; ++kind) {
    UIObject* c = x->cellIds[kind] ? rcObjectFromId(table, count, x->cellIds[kind], kTypeCell) : nullptr;
    x->cellIds[kind] = 0;
    const bool named = c && rcInFileUnder(c, o, table, count) && asCell(c)->kind == kind;
    *cells[kind] = nullptr;
    if (named) *cells[kind] = asCell(c);
    for (std::uint32_t i = 0; !*cells[kind] && i < count; ++i)
      if (isCell(table[i]) && asCell(table[i])->kind == kind && rcInFileUnder(table[i], o, table, count))
        *cells[kind] = asCell(table[i]);
  }
  const int bound = rcBindLinkId(o, &x->tableNumber, &x->table);
  return rc ? rc : bound;
}
int crossSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormCrosstab* x = asCross(o);
  std::uint8_t b[kBlockBytes]{};
  rcPut16(b, 0, x->categoriesCell ? UIOid(x->categoriesCell, 0) : 0);
  rcPut16(b, 2, x->summariesCell ? UIOid(x->summariesCell, 0) : 0);
  rcPut16(b, 4, x->columnCell ? UIOid(x->columnCell, 0) : 0);
  rcPut32(b, 6, x->colour);
  rcPut16(b, 10, x->gridStyle);
  rcPut32(b, 12, x->gridColour);
  rcPut16(b, 16, x->recordDivider ? 1 : 0);
  b[18] = x->table ? std::uint8_t(x->table->linkId) : x->tableNumber;
  if (int rc = writeStream(s, b, sizeof b)) return rc;
  return writeRecordRest(o, s);
}
UIObject* crossClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormCrosstab* from = asCross(o);
  FormCrosstab* to = asCross(copy);
  to->colour = from->colour;
  to->gridStyle = from->gridStyle;
  to->gridColour = from->gridColour;
  to->recordDivider = from->recordDivider;
  to->table = (flags & 0x20) ? nullptr : from->table;
  to->tableNumber = (flags & 0x20) ? 0 : from->tableNumber;
  // The copy's own run state starts afresh; its cells are its own children.
  to->state = 0;
  to->rememberedRecord = 0;
  to->answer = nullptr;
  to->bindings = nullptr;
  findCells(to);
  // A copy of a page's copy prints the same.
  to->ownPrint = nullptr;
  to->printedFrom = nullptr;
  if (from->ownPrint) {
    try {
      to->ownPrint = new CrosstabPrint(*from->ownPrint);
    } catch (const std::bad_alloc&) {
      to->shownPrint = nullptr;
      UIOdestroy(copy);
      return nullptr;
    }
    to->shownPrint = to->ownPrint;
    to->printedFrom = from->printedFrom;
  }
  return copy;
}
// A crosstab that goes releases its answer first.
int crossDestroy(UIObject* o) {
  FMcrosstabStop(o, false);
  FLremoveDependent(o, nullptr);
  // The object's record may be gone once the base destroyed it.
  CrosstabPrint* own = asCross(o)->ownPrint;
  const int rc = baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  if (rc) delete own;
  return rc;
}
// Nothing but its three cells may stand in a crosstab.
int crossCanContain(UIObject*, UIObject*, int) { return kRCNoEmbed; }

int crossModeChange(UIObject* o, int phase) {
  const int rc = baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase);
  FormCrosstab* x = asCross(o);
  const FormMgr* f = formOf(o);
  if (!f || !x->table) return rc;
  if (f->documentFlags & kFMDocDesign) {
    FMcrosstabStop(o, true);
    // A report back in design: nothing depends on its tables any more.
    if (f->documentFlags & kFMDocReport) FLfreeDependents(x->table);
    FMdesignCallsOf().computeExtent(o);
  } else if (f->runState & kFMRunMode) {
    FMcrosstabStop(o, true);
    if (!(f->documentFlags & kFMDocReport)) x->rememberedRecord = 0;
  }
  return rc;
}

// ---- Notices --------------------------------------------------------------------------------
constexpr std::int32_t kGap = 75, kStrip = 37, kExtraLineRoom = 150;
void refreshWanted(UIObject* o) {
  asCross(o)->state |= kCrossRefreshWanted;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
std::uint32_t crossNotify(UIObject* o, FOnotice* n) {
  FormCrosstab* x = asCross(o);
  const auto base = [&] { return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n); };
  TableLink* source = sourceOf(x);
  const int level = source && n->link ? FMdependsOnTable(source, n->link) : 0;
  const FormMgr* f = formOf(o);
  switch (n->code) {
    case 1:  // whether the object uses the link
      return base() | (x->table && n->link == x->table ? 2u : 0u);
    case 3:  // the link that governs the crosstab
      n->link = x->table;
      n->field = 0;
      n->value = 0;
      return 0;
    case 4:  // bound again into the data model
    case 11: {
      std::uint32_t answer = 0;
      if (n->code == 4 && x->table && !(f && f->dataModel && FMtableInDataModel(f->dataModel, x->table))) answer = 32;
      if (x->table) answer |= std::uint32_t(FOBlinkChange(o, x->table, 4096, n->code == 4 ? 1 : 0));
      return base() | answer;
    }
    case 5:  // the crosstab is no bound object a search finds
      if (n->object == o) n->object = nullptr;
      return 0;
    case 13:  // the crosstab is the scope its objects bind in
      n->object = o;
      n->link = source;
      return source ? 4096u : 6144u;
    case 6:
      if (!(x->state & kCrossRunning) && x->table && f && f->dataModel)
        if (TableLink* in = FMtableInDataModel(f->dataModel, x->table)) x->table = in;
      return base();
    case 9:
      if (level == 2) x->rememberedRecord = n->value;
      return base();
    case 12:  // the crosstab's table is dropped
      if (n->object != o) return base();
      x->table = nullptr;
      UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
      return 1;
    case 16:  // the crosstab takes the link given
    case 29:
      if (n->object != o) return base();
      x->table = n->link;
      return 1;
    case 24:
    case 25:
    case 36:
      if (level >= 2) refreshWanted(o);
      return base();
    case 26:
    case 28:
    case 37:
    case 40:
    case 41:
    case 42:
      if (level) refreshWanted(o);
      return base();
    case 31:
    case 38:
      if (level) x->state |= kCrossTouched;
      return base();
    case 30:  // the running form's tables are open: a form's crosstab shows its answer
      // (One without a table has nothing to summarise and stays as designed.)
      if (x->table && running(o) && !runningReport(o) && !(x->state & kCrossRunning)) FMcrosstabRun(o);
      // The form's deferred updates tell it when to refresh; a running report's crosstab
      // depends on its table (its pages print what the table held when they were composed).
      if (running(o) && !runningReport(o)) FLaddDependent(o, sourceOf(x));
      else if (runningReport(o) && x->table) FLaddDependent(o, x->table);
      return base();
    case 33:  // the form leaves run mode while its tables are still open
      if (TableLink* from = sourceOf(x)) {
        FMcrosstabStop(o, true);
        FLfreeDependents(from);
      }
      FLremoveDependent(o, nullptr);
      return base();
    case 32:  // the data it summarises changed: a refresh asked for runs it again
      if (!running(o) || runningReport(o)) return 0;
      return std::uint32_t(FMcrosstabRefresh(o));
    default: return base();
  }
}

// Ids a crosstab refuses whatever compound they are addressed in; RecordDivider only as a plain
// property (the Grid component is its own).
const std::uint16_t kCrossRefused[] = {55, 97, 127, 139, 141, 144, 181, 187};
bool crossRefuses(std::uint32_t code) {
  const std::uint32_t id = code & 0xFFFF;
  if (id == kIdRecordDivider) return compoundOf(code) != kIdGrid;
  return refusedId(code, kCrossRefused, int(std::size(kCrossRefused)));
}

// The direct child of the crosstab (a cell or a cell's copy) that holds the document's active
// object, or null when the focus lies outside it.
FormCell* focusedCell(UIObject* o) {
  const FormMgr* f = formOf(o);
  UIObject* at = f ? f->activeObject : nullptr;
  while (at && at->container != o) at = at->container;
  return isCell(at) ? asCell(at) : nullptr;
}

int cellDefineField(UIObject* o, void* value);
UIObject* firstField(UIObject* o, bool unboundOnly);
constexpr int kIncomplete = 33807;

// The default definition of a table: its first usable field gives the column, the next the
// category and the next the summary (Sum where the field's type takes one, else Count). The
// category is left out when fewer than two fields would remain after it.
struct Defaults {
  FieldBinding column{}, category{}, summary{};
  bool hasColumn = false, hasCategory = false, hasSummary = false;
};
FieldBinding bindingOf(TableLink* link, std::uint16_t n) {
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = n;
  b.valueType = FMfieldType(link, n);
  return b;
}
Defaults defaultFields(TableLink* link) {
  Defaults d;
  std::vector<std::uint16_t> usable;
  for (std::uint16_t n = 1; n <= link->cursorProps.fields; ++n)
    if (FMfieldRights(link, n) != 2) usable.push_back(n);
  std::size_t i = 0;
  const auto nextHeading = [&](FieldBinding* b) {
    while (i < usable.size() && VNMfieldIsBlob(link, usable[i])) ++i;
    if (i >= usable.size()) return false;
    *b = bindingOf(link, usable[i++]);
    return true;
  };
  d.hasColumn = nextHeading(&d.column);
  const bool details = link->firstOneToMany != nullptr;
  if (i < usable.size() && (usable.size() - i - 1 >= 2 || details)) d.hasCategory = nextHeading(&d.category);
  if (i < usable.size()) {
    const std::uint16_t n = usable[i];
    d.summary = bindingOf(link, n);
    const std::uint16_t type = d.summary.valueType;
    d.summary.summaryOp = FFaggAllowsType(type, kFBSum) ? kFBSum : kFBCount;
    d.summary.valueType = FFsummaryType(d.summary.summaryOp, type, FMfieldSubType(link, n));
    d.hasSummary = true;
  }
  return d;
}
// Every Field inside the object drops its binding.
void dropBindings(UIObject* o) {
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) {
    if (c->cls && c->cls->key == kFMTypeField) {
      FieldBinding none{};
      FFdefineField(static_cast<FormField*>(c), &none);
    }
    if (c->objectFlags & kUIOContainer) dropBindings(c);
  }
}
// The crosstab over another table: its cells are filled with the table's default fields.
int rebindTable(UIObject* o, const char* name);
// A running crosstab stops first (the focus kept by its place among the copies) and runs again
// over the new table, the focus back at the same place.
int tableChange(UIObject* o, const char* name) {
  FormCrosstab* x = asCross(o);
  UIManager* d = shapeForm(o);
  if (runningReport(o) || !d) return kPRCannotAccess;
  const bool wasRunning = (x->state & kCrossRunning) != 0;
  std::int32_t row = -1, column = -1;
  if (wasRunning) {
    const FormCell* at = FMcrosstabFocusedCopy(o);
    row = at ? at->row : 0;
    column = at ? at->column : 0;
    FMcrosstabStop(o, true);
  }
  const int rc = rebindTable(o, name);
  // A running form's crosstab depends on its new table alone.
  if (running(o)) {
    FLremoveDependent(o, nullptr);
    if (x->table) FLaddDependent(o, x->table);
  }
  if (wasRunning && x->table && FMcrosstabRun(o) == 0 && row >= 0) FMcrosstabMoveTo(o, row, column);
  return rc;
}
int rebindTable(UIObject* o, const char* name) {
  FormCrosstab* x = asCross(o);
  UIManager* d = shapeForm(o);
  if (runningReport(o) || !d) return kPRCannotAccess;
  if (!name || !*name) {
    dropBindings(o);
    x->table = nullptr;
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
    return 0;
  }
  TableLink* link = nullptr;
  if (int rc = FMaddTableToDataModel(d, name, &link)) return rc;
  while (link->source) link = link->source;
  if (link == x->table) return 0;
  if (link->cursorProps.fields == 0) FMopenAllTables(d);
  Defaults def = defaultFields(link);
  if (!def.hasSummary) return kIncomplete;
  x->table = link;
  o->modeBits |= kBusyMark;
  int rc = 0;
  if (x->columnCell) {
    if (def.hasColumn) {
      FieldBinding* b = &def.column;
      rc = cellDefineField(x->columnCell, &b);
    } else if (UIObject* f = firstField(x->columnCell, false)) {
      UICinsertChild(x->columnCell, f, 0, nullptr, 0);
      UIOdestroy(f);
    }
  }
  const std::pair<FormCell*, FieldBinding*> fills[2] = {{x->categoriesCell, def.hasCategory ? &def.category : nullptr},
                                                       {x->summariesCell, &def.summary}};
  for (const auto& [cell, binding] : fills) {
    if (!cell || rc) continue;
    UICemptyContainer(cell);
    if (binding) {
      FieldBinding* b = binding;
      rc = cellDefineField(cell, &b);
    }
  }
  o->modeBits &= ~kBusyMark;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return rc;
}

int crossPut(UIObject* o, std::uint32_t code, void* value) {
  if (crossRefuses(code)) return kPRNotValid;
  FormCrosstab* x = asCross(o);
  const std::uint32_t id = code & 0xFFFF;
  if (compoundOf(code) == kIdGrid) {
    if (!value) return kPRIllegalValue;
    switch (id) {
      case kIdGridStyle: {
        const std::int16_t v = value16(value);
        if (v < 0 || v > std::int16_t(kCrossGridNone)) return kPRIllegalValue;
        x->gridStyle = std::uint32_t(v);
        break;
      }
      case kIdColor: x->gridColour = value32(value); break;
      case kIdRecordDivider: x->recordDivider = value16(value) ? 1 : 0; break;
      default: return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
    }
    changed(o, code);
    return 0;
  }
  switch (id) {
    case kIdTouched: {
      if (!value) return kPRIllegalValue;
      x->state = value16(value) ? (x->state | kCrossTouched) : (x->state & ~kCrossTouched);
      FMnotifyObjectChange(o, code);
      return 0;
    }
    case kIdTableName: {
      const int rc = tableChange(o, static_cast<const char*>(value));
      FMnotifyObjectChange(o, code);
      return rc;
    }
    case kIdCurrentRow:
    case kIdCurrentColumn:
      if (!running(o)) return kPRCannotAccess;
      if (!value) return kPRIllegalValue;
      FMnotifyObjectChange(o, code);
      return FMcrosstabSetCurrent(o, id == kIdCurrentRow, value16(value));
    default: return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  }
}
int crossGet(UIObject* o, std::uint32_t code, void* value) {
  if (crossRefuses(code)) return kPRNotValid;
  FormCrosstab* x = asCross(o);
  const std::uint32_t id = code & 0xFFFF;
  std::int16_t v = 0;
  if (compoundOf(code) == kIdGrid) {
    switch (id) {
      case kIdGridStyle: v = std::int16_t(x->gridStyle); break;
      case kIdColor: std::memcpy(value, &x->gridColour, 4); return 0;
      case kIdRecordDivider: v = x->recordDivider ? 1 : 0; break;
      default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
    }
    std::memcpy(value, &v, sizeof v);
    return 0;
  }
  switch (id) {
    case kIdTouched: v = (x->state & kCrossTouched) ? 1 : 0; break;
    case kIdTableName: {
      const char* name = x->table && x->table->tableName ? x->table->tableName : "";
      std::strcpy(static_cast<char*>(value), name);
      return 0;
    }
    case kIdCurrentRow:
    case kIdCurrentColumn: {
      const FormCell* c = running(o) ? focusedCell(o) : nullptr;
      if (!c) return kPRCannotAccess;
      v = std::int16_t((id == kIdCurrentRow ? c->row : c->column) + 1);
      break;
    }
    default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
  std::memcpy(value, &v, sizeof v);
  return 0;
}

// ---- The built-in action method -------------------------------------------------------------
constexpr int kNotInCrosstab = 33872, kNotRunning = 33890;
// Editing and record actions a crosstab's answer does not take.
bool unsupportedAction(int a) {
  switch (a) {
    case 2574:  // EditCommitField
    case 2575:  // EditUndoField
    case 2578:
    case 2580:  // EditPasteFromFile
    case 3078:  // DataBeginEdit
    case 3108:  // DataUnDeleteRecord
    case 3109: return true;  // DataToggleDeleteRecord
    default: break;
  }
  return (a >= 3081 && a <= 3085) || (a >= 3089 && a <= 3092) || (a >= 3094 && a <= 3099);
}
// The answer copied into a table of a name as the user or the session gives it (aliases and
// relative names made full): 0, 33890 before a run, or the copy's code.
int saveAnswerAs(UIObject* o, const char* name) {
  TableLink* source = FMcrosstabSource(o);
  char path[VNM_PATH_MAX + 1] = "";
  if (!source || !source->session || VNMfullPathname(source->session, const_cast<char*>(name), path) != 0 || !path[0])
    lstrcpynA(path, name, sizeof path);
  return FMcrosstabSave(o, path);
}
// EditSaveCrossTab: the user names the table the running crosstab's answer is copied to; a
// failed copy is reported on the error stack. 0 also when the user cancels.
int saveWithDialog(UIObject* o) {
  if (!(asCross(o)->state & kCrossRunning)) return kNotRunning;
  UIManager* d = shapeForm(o);
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  HWND owner = d && d->window ? d->window : desktop;
  FSINFO* fs = FScreateFSinfo(desktop ? desktop : owner, FSF_DATABASES | FSF_NOSERVERS, 1, 0, 0);
  if (!fs) return kFMOutOfMemory;
  fs->types[0] = 1;  // tables
  fs->curKind = 1;
  fs->ofnFlags = 1166;
  char title[128] = "";
  if (loadText(28232, title, sizeof title) <= 0) std::strcpy(title, "Save Crosstab Table As:");
  fs->title = title;
  const int answer = FSfileSave(owner, fs);
  char name[FS_NAME_MAX] = "";
  if (answer > 0) lstrcpynA(name, fs->fileName, sizeof name);
  fs->title = nullptr;
  FSdestroyFSinfo(fs);
  if (answer <= 0 || !name[0]) return 0;
  if (const int rc = saveAnswerAs(o, name); rc && app) {
    OpenErrorStack(app);
    LogErrorStack(app, DWORD(rc), 1);
    CloseErrorStack(app);
  }
  return 0;
}

void crossAction(UIObject* o, void* event) {
  auto* e = static_cast<kelActionEvent*>(event);
  if (FMeventFailed(nullptr, e)) return;
  FormCrosstab* x = asCross(o);
  const int action = int(e->actionId & 0xFFFF);
  if (!x->table && (action >> 8) == 12) {
    dsvtPass(o, e);
    return;
  }
  if (unsupportedAction(action)) {
    e->errorCode = kNotInCrosstab;
    return;
  }
  if (action == 2594) {  // EditSaveCrossTab: the user names the new table
    e->errorCode = saveWithDialog(o);
    return;
  }
  if (action == 3107) {  // DataSaveCrosstab: the answer kept in the private folder
    // Saving copies the answer of a run; before one there is nothing to save.
    char name[64] = "";
    if (loadText(28142, name, sizeof name) <= 0) std::strcpy(name, ":PRIV:CROSSTAB.DB");
    e->errorCode = (x->state & kCrossRunning) ? saveAnswerAs(o, name) : kNotRunning;
    return;
  }
  // The scroll actions: the columns by a line or a page of the scroll bar; the answer under the
  // rows by a record or a set of rows.
  switch (action) {
    case kActMoveScrollLeft:
    case kActMoveScrollRight:
    case kActMoveScrollScreenLeft:
    case kActMoveScrollPageLeft:
    case kActMoveScrollScreenRight:
    case kActMoveScrollPageRight: {
      const bool left = action == kActMoveScrollLeft || action == kActMoveScrollScreenLeft || action == kActMoveScrollPageLeft;
      const bool line = action == kActMoveScrollLeft || action == kActMoveScrollRight;
      crossScrollBar(o, kSBHorizontal | (line ? 0u : 2u) | (left ? 0u : 1u), 0, 0, nullptr);
      e->errorCode = 0;
      return;
    }
    case kActMoveScrollUp:
    case kActMoveScrollDown:
    case kActMoveScrollScreenUp:
    case kActMoveScrollPageUp:
    case kActMoveScrollScreenDown:
    case kActMoveScrollPageDown: {
      if (!(x->state & kCrossRunning) || !x->table) break;
      const bool up = action == kActMoveScrollUp || action == kActMoveScrollScreenUp || action == kActMoveScrollPageUp;
      const bool one = action == kActMoveScrollUp || action == kActMoveScrollDown;
      const std::int32_t rows = one ? 1 : std::max<std::int32_t>(1, std::int32_t(x->table->windowSize));
      const int rc = FMcrosstabScrollRecords(o, up ? -rows : rows);
      e->errorCode = rc;
      return;
    }
    default: break;
  }
  if (action == 3110) {  // DataRecalc: the crosstab is refreshed with the data
    const FormMgr* f = formOf(o);
    const FormCell* in = focusedCell(o);
    if (f && in && in->kind == kCellSummaries) {
      refreshWanted(o);
      if (int rc = FMcrosstabRefresh(o)) e->errorCode = rc;
      return;
    }
  }
  if (x->state & kCrossRunning) {
    const int rc = FMcrosstabMove(o, action);
    if (rc >= 0) {
      e->errorCode = rc;
      return;
    }
  }
  dsvtPass(o, e);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PRpropEntry gCrossProperties[] = {
    {kIdTableName, 0, nullptr, 0x387},
    {kIdColor, std::uint32_t(offsetof(FormCrosstab, colour)), nullptr, 0xB07},
    {36, std::uint32_t(offsetof(FormCrosstab, colour) + 3), nullptr, 0xB03},
    {kIdGrid, 0, nullptr, 0xB07},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {181, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {kIdHScroll, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x707},
    {kIdVScroll, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x707},
    {kIdTouched, 0, nullptr, 0xB03},
    {kIdCurrentColumn, 0, nullptr, 0x303},
    {kIdCurrentRow, 0, nullptr, 0x303},
    {265, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0xF07},
};
#pragma GCC diagnostic pop

constexpr std::uint32_t kCellOption = 0x100000;
void setupCrosstab(UIClassInfo* c) {
  c->objectSize = sizeof(FormCrosstab);
  c->flags = 0x801;
  c->version = kCrosstabVersion;
  c->oldestVersion = kCrosstabOldest;
  c->minReader = kCrosstabMinReader;
  gCrossProperties[1].choices = PRchoiceTable("PRcolorValue");
  c->properties = gCrossProperties;
  c->propertyCount = int(std::size(gCrossProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(crossCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(crossLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(crossResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(crossSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(crossClone);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(crossDestroy);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(crossCanContain);
  c->ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(crossModeChange);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(crossPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(crossGet);
  c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(crossNotify);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(crossDraw);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(crossInnerRect);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(crossSetChildBounds);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(crossBoundsChanged);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(crossChildMoveRequest);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(crossHitTest);
  c->ops[kFOSlotChildAt] = reinterpret_cast<UIOpSlot>(crossChildAt);
  c->ops[kSlotScrollBar] = reinterpret_cast<UIOpSlot>(crossScrollBar);
  c->ops[kSlotChildOrigin] = reinterpret_cast<UIOpSlot>(crossChildOrigin);
  c->ops[kSlotScrollIntoView] = reinterpret_cast<UIOpSlot>(crossScrollIntoView);
  c->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(FMcrosstabCompose);
  c->ops[kFOSlotFreeContinuation] = reinterpret_cast<UIOpSlot>(FMcrosstabFreeContinuation);
  c->ops[kFOSlotCopyContinuation] = reinterpret_cast<UIOpSlot>(FMcrosstabCopyContinuation);
  FMsetOwnHandler(kTypeCrosstab, kEvAction, crossAction);
  FMsetClassEventHandler(kTypeCrosstab, [](UIObject* o, kelBasicEvent* e) { dsvtPass(o, e); });
}
}  // namespace lrcross

int FMcrosstabDefaultLayout(UIObject* crosstab) {
  using namespace lrcross;
  if (!isCrosstab(crosstab)) return kPRIllegalValue;
  FormCrosstab* x = asCross(crosstab);
  findCells(x);
  if (x->columnCell || x->categoriesCell || x->summariesCell) return kRCNoEmbed;
  constexpr std::int32_t kWidth = 1590, kHeight = 390, kColumnLeft = 1740;
  struct Place {
    std::int32_t kind, left, top;
    const char* name;
  };
  const Place places[] = {{kCellColumn, kColumnLeft, kGap, "Column"},
                          {kCellCategories, kGap, kGap + kHeight + kGap, "Categories"},
                          {kCellSummaries, kColumnLeft, kGap + kHeight + kGap, "Summaries"}};
  UIClassInfo* cellClass = FindUIClassInfo("Cell");
  UIClassInfo* fieldClass = FindUIClassInfo("Field");
  std::vector<UIObject*> made;
  for (const Place& p : places) {
    UIObject* c = cellClass ? CreateObjectOfClass(0, cellClass) : nullptr;
    UIObject* f = c && fieldClass ? CreateObjectOfClass(0, fieldClass) : nullptr;
    if (!f) {
      if (c) UIOdestroy(c);
      for (UIObject* m : made) {
        UICinsertChild(crosstab, m, 0, nullptr, 0);
        UIOdestroy(m);
      }
      findCells(x);
      return kFMOutOfMemory;
    }
    asCell(c)->kind = p.kind;
    c->left = p.left;
    c->top = p.top;
    c->width = kWidth;
    c->height = kHeight;
    UIOputName(c, p.name);
    f->left = f->top = kGap;
    f->objectFlags |= kUIOVisible;
    UICinsertChild(c, f, 1, nullptr, 0);
    UICinsertChild(crosstab, c, 1, nullptr, 0);
    made.push_back(c);
  }
  findCells(x);
  UIop<UIOinvalidateOp>(crosstab, kSlotInvalidate)(crosstab, nullptr, 0);
  return 0;
}

bool FMcrosstabLacksCells(UIObject* object) {
  if (!lrcross::isCrosstab(object)) return false;
  for (std::int32_t kind : {kCellColumn, kCellCategories, kCellSummaries})
    if (!lrcross::firstCellOfKind(object, kind)) return true;
  return false;
}

void FMcrosstabShowPrint(UIObject* crosstab, const CrosstabPrint* print) {
  if (lrcross::isCrosstab(crosstab)) lrcross::asCross(crosstab)->shownPrint = print;
}
std::int32_t FMcrosstabRowStep(const FormCrosstab* x) {
  const FormCell* cats = x->categoriesCell;
  return std::max(x->summariesCell ? x->summariesCell->height : 0, cats ? cats->height : 0) + 1;
}
std::int32_t FMcrosstabColumnStep(const FormCrosstab* x) {
  const FormCell* c = x->columnCell ? x->columnCell : x->summariesCell;
  return (c ? c->width : 0) + 1;
}

UIObject* FMcorrespondingObject(UIObject* source, UIObject* copy, const UIObject* object) {
  return lrcross::correspondingObject(source, copy, object);
}

void FMsetupCrosstabClass(UIClassInfo* cls) {
  if (!cls) return;
  if (cls->key == lrcross::kTypeCrosstab) lrcross::setupCrosstab(cls);
  if (cls->key == lrcross::kTypeCell) lrcross::setupCell(cls);
}
}  // namespace layoutrt
