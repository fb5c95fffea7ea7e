// The Graph class: its records in form and report documents. A Graph is read through its record
// codec, older versions into the current layout, and held as the records the codec writes back,
// so that a document saved again writes its Graphs in the current layout under the current
// version. A new Graph holds the records of a new chart; its properties change its records.
#include <algorithm>
#include <climits>
#include <iterator>
#include <new>
#include <cstring>
#include <span>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/tablelink.h"
#include "kelrun/kelclass.h"
#include "kelrun/ui/events.h"
#include "fasttext.h"
#include "graphrecords.h"
#include "internal.h"
#include "reportcalls.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "layoutrt/status.h"
#include "maker/txtlist.h"
#include "objsvc/props.h"
#include "shapeops.h"
#include "designcalls.h"

namespace layoutrt {
namespace {

// The Graph's own fields after the placed object's: the offset of its record window from the
// current record of its link (running forms).
// The data a running Graph charts, kept between draws: valid while the records and window start
// they were collected for are the Graph's and no notice of the data layer marked them stale.
struct GraphCache {
  graphrec::Collected data;
  std::vector<std::uint8_t> records;
  std::int32_t windowStart = 0;
  LONG current = 0;  // the source link's current record: the window begins there
};
struct FormGraph : FormObj {
  std::int32_t windowStart;
  graphrec::Selection selection;  // the series and slice the Series and Slice properties address
  std::int32_t touched;           // the Touched property
  std::uint32_t state;            // kGraphDataStale
  GraphCache* cache;              // null until the Graph collects in a running form
  graphrec::PartChoice* part;     // the part last picked from the part menu; null before
  FieldBinding* binding;          // the binding DefineField last read; null before
  const graphrec::Collected* shown;  // a report band's data it draws meanwhile; null: its own
  graphrec::Collected* own;          // a report page's copy: the data of its band instance, shown
  // The binding the data model's notices address while the Graph reports its bindings (notice
  // 10); kNoBinding otherwise.
  std::uint16_t bindingCursor;
};
constexpr std::uint16_t kNoBinding = 0xFFFF;
FormGraph* graphOf(UIObject* o) { return static_cast<FormGraph*>(o); }
int graphReloadTexts(UIObject* o);
// The collected data no longer show the records: collect again before the next draw.
constexpr std::uint32_t kGraphDataStale = 0x0200;
void dropCache(UIObject* o) {
  delete graphOf(o)->cache;
  graphOf(o)->cache = nullptr;
}
void dropPart(UIObject* o) {
  delete graphOf(o)->part;
  graphOf(o)->part = nullptr;
  delete graphOf(o)->binding;
  graphOf(o)->binding = nullptr;
}

constexpr std::uint16_t kTagEnd = 0;
constexpr std::uint16_t kGraphVersion = 11;
constexpr std::uint16_t kOldestGraphVersion = graphrec::kOldestVersion;
constexpr std::uint16_t kGraphMinReader = 9;
// The placed-object flag of a Graph bound to summaries.
constexpr std::uint32_t kFOSummaryObject = 0x800;

// The records as the codec writes them, with the end record, into a memory stream.
int encode(const graphrec::Records& r, std::vector<std::uint8_t>& out) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* s = nullptr;
  if (int rc = bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY)) return rc;
  // The binding records follow the top link once the Graph's data binding holds one; until
  // then the bindings read are kept as they were.
  int rc = graphrec::writeRecords(s, r, true);
  if (!rc) rc = writeClassRecord(s, kTagEnd, nullptr, 0);
  const LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  bioClose(s, &memory);
  if (!rc && size > 0 && memory) {
    out.resize(std::size_t(size));
    std::memcpy(out.data(), GlobalLock(memory), out.size());
    GlobalUnlock(memory);
  }
  if (memory) GlobalFree(memory);
  return rc ? rc : (size > 0 && memory ? 0 : BIOERR_WRITE);
}

int graphLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  const int version = FMgetLoadVersion(kFMTypeGraph);
  if (version == 0) return kFMContinueRead;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  graphrec::Records records;
  std::vector<std::uint8_t> scratch;
  for (;;) {
    const LONG left = recordBytesLeft(s);
    if (left <= 0) break;  // an object record without its end record
    std::uint16_t tag = 0;
    std::span<const std::uint8_t> body;
    // A record the stream cannot frame or the codec refuses loses the object, not the document.
    if (takeRecord(s, left, scratch, &tag, &body)) return kFMContinueRead;
    if (tag == kTagEnd) break;
    const bool summary = (static_cast<FormObj*>(o)->formFlags & kFOSummaryObject) != 0;
    if (graphrec::takeRecord(records, tag, body, version, summary)) return kFMContinueRead;
  }
  std::vector<std::uint8_t> bytes;
  if (int rc = encode(records, bytes)) return rc;
  keepBytes(&static_cast<FormObj*>(o)->kept, bytes.data(), bytes.size());
  return 0;
}

// The Graph's records as it holds them; false when it holds none it can read.
bool recordsOf(UIObject* o, graphrec::Records& r) {
  const std::vector<std::uint8_t>* bytes = keptBytesOf(static_cast<FormObj*>(o)->kept);
  return bytes && !bytes->empty() && graphrec::readRecords(r, *bytes) == 0;
}

// The link the Graph's data come from: that of its first bound column; none for an unbound Graph.
TableLink* sourceOf(UIObject* o, const graphrec::Records& r) {
  UIManager* m = shapeForm(o);
  for (const graphrec::Binding& b : r.bindings)
    if (TableLink* link = m && b.tableId ? FMtableFromID(m, b.tableId) : nullptr) return link;
  return nullptr;
}

// The data a bound Graph of a running form charts: those kept when still valid, else collected
// now (0, kNotBuilt or the collection's error).
int collectedOf(UIObject* o, UIManager* m, const graphrec::Records& r, const graphrec::Collected** out) {
  FormGraph* g = graphOf(o);
  const std::vector<std::uint8_t>* bytes = keptBytesOf(g->kept);
  TableLink* source = sourceOf(o, r);
  const LONG current = source ? FMseqNo(source) : 0;
  if (g->cache && !(g->state & kGraphDataStale) && bytes && g->cache->records == *bytes &&
      g->cache->windowStart == g->windowStart && g->cache->current == current) {
    *out = &g->cache->data;
    return 0;
  }
  dropCache(o);
  auto* made = new (std::nothrow) GraphCache;
  if (!made) return 33025;
  if (int rc = graphrec::collectRecords(m, r, made->data, &g->windowStart)) {
    delete made;
    return rc;
  }
  if (bytes) made->records = *bytes;
  made->windowStart = g->windowStart;
  made->current = current;
  g->cache = made;
  g->state &= ~kGraphDataStale;
  *out = &made->data;
  return 0;
}

// The names the Graph's generated texts are made of, from its bindings' links in its form; none
// for an unbound Graph.
graphrec::Names namesOf(UIObject* o, const graphrec::Records& r) {
  graphrec::Names names;
  UIManager* m = shapeForm(o);
  if (!m || r.bindings.empty()) return names;
  names.fields.assign(r.columnCount(), std::string());
  TableLink* top = nullptr;
  for (const graphrec::Binding& b : r.bindings) {
    TableLink* link = b.tableId ? FMtableFromID(m, b.tableId) : nullptr;
    if (!link) continue;
    if (!top) top = link;
    char name[256];
    if (b.field && b.column < names.fields.size() && FMfieldName(link, b.field, name) == 0) names.fields[b.column] = name;
  }
  if (top) {
    char table[256] = "";
    FMfmtTable(top, table, 40, 160);
    names.table = table;
  }
  return names;
}

// Holds the records as the Graph's own.
int keepRecords(UIObject* o, const graphrec::Records& r) {
  std::vector<std::uint8_t> bytes;
  if (int rc = encode(r, bytes)) return rc;
  keepBytes(&static_cast<FormObj*>(o)->kept, bytes.data(), bytes.size());
  return 0;
}

// The frame of the main settings: style (offset 11), colour, thickness.
FormFrame frameOf(const graphrec::Records& r) {
  FormFrame f{};
  f.style = r.main[11];
  std::memcpy(&f.colour, r.main.data() + 12, 4);
  std::memcpy(&f.thickness, r.main.data() + 16, 2);
  return f;
}

// The rectangle inside the frame, as the box's inner rectangle takes it.
void innerOf(UIObject* o, const FormFrame& frame, LongRect* r) {
  std::uint8_t packed[8]{};
  std::memcpy(packed, &frame, sizeof frame);
  std::uint32_t first, second;
  std::memcpy(&first, packed, 4);
  std::memcpy(&second, packed + 4, 4);
  FOBinnerBox(o, r, first, second);
}

void graphInnerRect(UIObject* o, LongRect* r) {
  graphrec::Records records;
  if (recordsOf(o, records)) innerOf(o, frameOf(records), r);
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
}

// Options.ShowTitle of the main settings.
bool showsTitle(const graphrec::Records& r) { return r.word(70) != 0; }

void graphDraw(UIObject* o, const LongRect* area) {
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  graphrec::Records records;
  const bool readable = recordsOf(o, records);
  if (readable) {
    std::uint32_t colour, patternColour;
    std::memcpy(&colour, records.main.data(), 4);
    std::memcpy(&patternColour, records.main.data() + 4, 4);
    FOBdrawBox(o, area, colour, patternColour, records.main[8], frameOf(records));
  }
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  LongRect inner = *area;
  if (readable) innerOf(o, frameOf(records), &inner);
  RECT px = pixelRectOf(m, inner), saved{};
  if (UIMintersectClipRgn(m, &px, &saved)) {
    // In design, and unbound, the chart shows sample values; a bound Graph in a running form
    // charts the records it collects, and shows its box alone when it collects none.
    const bool design = f && (f->documentFlags & kFMDocDesign);
    const graphrec::Names names = readable ? namesOf(o, records) : graphrec::Names{};
    const bool printing = (m->managerFlags & kUIMgrPrinter) != 0;
    const int device = printing ? 2 : 1;
    const long zoom = f ? f->zoomScale : 1024;
    RECT title{};
    bool drawn = false;
    if (readable && (design || records.bindings.empty())) {
      drawn = graphrec::drawChart(records, nullptr, m->dc, px, &names, device, zoom, &title);
    } else if (readable && graphOf(o)->shown) {
      drawn = graphrec::drawChart(records, graphOf(o)->shown, m->dc, px, &names, device, zoom, &title);
    } else if (readable) {
      const graphrec::Collected* data = nullptr;
      if (collectedOf(o, m, records, &data) == 0)
        drawn = graphrec::drawChart(records, data, m->dc, px, &names, device, zoom, &title);
    }
    // The focus of a running form shows as the chart's title box inverted (when the title shows).
    if (drawn && !design && !printing && (o->modeBits & kUIMArrived) && showsTitle(records)) InvertRect(m->dc, &title);
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  }
  UIMrestoreClipRgn(m, &saved);
}

// The data no longer show the records: collected again before the next draw.
void dataChanged(UIObject* o) {
  graphOf(o)->state |= kGraphDataStale;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}

// canArrive: the focus arrives only on a visible tab stop whose chart has a record window (not
// on types that show all records at once, such as pies and XY charts).
constexpr int kRefusedArrival = 33907;
constexpr std::uint16_t kCapAllRecords = 0x0004;
void graphCanArrive(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  if (FMeventFailed(nullptr, e)) return;
  graphrec::Records records;
  const int type = recordsOf(o, records) ? records.chartType() : 1;  // a new Graph charts bars
  const bool ok = (static_cast<FormObj*>(o)->formFlags & kFOTabStop) && (o->objectFlags & kUIOVisible) &&
                  !(graphrec::chartCapabilities(type) & kCapAllRecords);
  if (!ok) e->errorCode = kRefusedArrival;
}

// Arriving scrolls the Graph into view; arriving and departing draw it again, so that its focus
// shows (the title box inverted while the focus is on it) or goes.
void graphArrive(UIObject* o, void* event) {
  if (FMeventFailed(nullptr, event)) return;
  FOBmakeVisible(o);
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
void graphDepart(UIObject* o, void*) { UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0); }
void graphSetFocus(UIObject* o, void*) {
  if (UIManager* m = shapeForm(o)) FMcallStatus(m, o, nullptr);
}
// Whether a mouse event happened inside the object; an event without a place (a script's
// mouseClick) counts as inside.
bool inside(const void* event) {
  const auto* e = static_cast<const kelMouseEvent*>(event);
  return e->classId != kelClassMouseEvent || e->inside != 0;
}
// A click inside the Graph moves the focus to it (a chart that takes no focus keeps it where
// it was).
void graphMouseClick(UIObject* o, void* event) {
  UIManager* m = shapeForm(o);
  if (!FMeventFailed(nullptr, event) && m && inside(event) && !(o->modeBits & kUIMDisabled)) FMrunCalls().moveTo(m, o, 1);
}
// The right button released inside the Graph: the first time the focus moves to it, once it
// has the focus the property menu of the running form opens (its part menu first).
constexpr int kDisabledObject = 33898, kInspect = 2577;
void graphMouseRightUp(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  UIManager* m = shapeForm(o);
  if (FMeventFailed(nullptr, e) || !m || o->cls->key != kFMTypeGraph) return;
  if (o->modeBits & kUIMDisabled) {
    e->errorCode = kDisabledObject;
    return;
  }
  if (!inside(event)) return;
  e->errorCode = (o->modeBits & kUIMArrived) ? FMrunCalls().doAction(m, o, kInspect) : FMrunCalls().moveTo(m, o, 1);
}

// The form's string list changed: the placed object's handling, then the text items that take
// their texts from the list read them again.
void graphStringListChange(UIObject* o, void* event) {
  auto* e = static_cast<kelBasicEvent*>(event);
  FO_ddt_stringListChange(o, e);
  if (!FMeventFailed(nullptr, e)) e->errorCode = graphReloadTexts(o);
}

// Copied, a Graph goes as the picture of itself.
constexpr std::uint16_t kClipObjectsPicture = 12;
void graphClipboardFormats(UIObject*, std::uint16_t* list, int operation) {
  if (operation == 1) list[0] = kClipObjectsPicture;
}

// Actions: a bound Graph scrolls its record window (an unbound one passes the data actions on);
// the focus moves to it first, and the active link's record is committed.
constexpr int kDataActionClass = 12;
void graphAction(UIObject* o, void* event) {
  auto* e = static_cast<kelActionEvent*>(event);
  if (FMeventFailed(nullptr, e)) return;
  const int action = int(e->actionId & 0xFFFF);
  UIManager* m = shapeForm(o);
  graphrec::Records records;
  const bool bound = recordsOf(o, records) && !records.bindings.empty();
  if (!m || (!bound && (action >> 8) == kDataActionClass)) {
    dsvtPass(o, e);
    return;
  }
  constexpr int kCopy = 2570, kReselect = 3110;
  switch (action) {
    case kInspect:  // the run-mode property menu of the Graph, its part menu first
      e->errorCode = FMdesignCallsOf().inspectObject(m, o, nullptr, 0);
      return;
    case kCopy:
      e->errorCode = FMdesignCallsOf().copyObject(m, o);
      return;
    case kReselect:  // the data are collected again, then the form does the rest
      dataChanged(o);
      dsvtPass(o, e);
      return;
    default: break;
  }
  std::int64_t shift = 0;
  if (!graphrec::windowShift(action, records, graphOf(o)->windowStart, &shift)) {
    dsvtPass(o, e);
    return;
  }
  int rc = FMrunCalls().moveTo(m, o, 1);
  FormMgr* f = FMrecord(m);
  if (!rc && f && f->activeObject != o) rc = kRefusedArrival;
  if (!rc) rc = FDMcommitObjectRecord(m, nullptr, 0, nullptr);
  if (!rc) {
    const std::int64_t start = std::clamp<std::int64_t>(graphOf(o)->windowStart + shift, INT32_MIN, INT32_MAX);
    graphOf(o)->windowStart = std::int32_t(start);
    graphOf(o)->state |= kGraphDataStale;
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  }
  FMcallStatus(m, o, nullptr);
  e->errorCode = rc;
}

// The text of a text item read from the form's string list by its id and set as the item's Text,
// the id held at 0 meanwhile so that the set is not refused. An error of the list that is not
// fatal is logged on the form and leaves the item as it was.
int textFromList(UIObject* o, graphrec::Records& r, const graphrec::Selection& sel, std::uint32_t code) {
  UIManager* m = shapeForm(o);
  FormMgr* f = FMrecord(m);
  const int item = graphrec::textItemOf(r, sel, code);
  if (!f || !f->stringList || item < 0 || std::size_t(item) >= r.stringIds.size() || std::int32_t(r.stringIds[item]) <= 0)
    return 0;
  const HTXTLIST list = HTXTLIST(std::uintptr_t(f->stringList));
  const DWORD id = r.stringIds[std::size_t(item)];
  int fatal = 0;
  const auto failed = [&](int error) {
    const int category = FMcategorizeSLErr(error, &fatal);
    if (fatal) return category;
    FMerror(m, o, category, 1);
    return 0;
  };
  DWORD length = 0;
  if (int rc = SLgetStrLen(list, id, &length)) return failed(rc);
  std::vector<char> text(std::size_t(length) + 1, 0);
  if (int rc = SLgetStr(list, id, text.data(), length + 1)) return failed(rc);
  text.back() = 0;
  r.stringIds[std::size_t(item)] = 0;
  graphrec::Selection at = sel;
  const int rc = graphrec::putProperty(r, at, (code & ~0xFFFFu) | kPRidGraph_TitleText, text.data());
  r.stringIds[std::size_t(item)] = id;
  return rc;
}

// The string-list texts of all text items read again (when the form's list changes): the chart
// title, the subtitle, the Y-axis and X-axis titles, then the series in turn; then the placed
// object's texts.
int graphReloadTexts(UIObject* o) {
  graphrec::Records records;
  if (recordsOf(o, records) && records.anyStringId()) {
    const std::uint32_t text = kPRidGraph_TitleText;
    const std::uint32_t titles[4] = {text | kPRidGraph_Title << 16 | kPRidTitleBox << 21,
                                     text | kPRidSubtitle << 16 | kPRidTitleBox << 21,
                                     text | kPRidGraph_Title << 16 | kPRidYAxis << 21,
                                     text | kPRidGraph_Title << 16 | kPRidXAxis << 21};
    for (const std::uint32_t code : titles)
      if (int rc = textFromList(o, records, graphOf(o)->selection, code)) return rc;
    for (std::uint32_t n = 0; n < graphrec::kSeriesCount; ++n) {
      graphrec::Selection series = graphOf(o)->selection;
      series.series = n;
      if (int rc = textFromList(o, records, series, text | kPRidGraph_Title << 16 | kPRidSeries << 21)) return rc;
    }
    if (int rc = keepRecords(o, records)) return rc;
  }
  return baseOp<int (*)(UIObject*)>(kFOSlotReloadToolTips)(o);
}

// A new Graph holds the records of a new chart.
UIObject* graphCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  graphOf(o)->selection = {};
  graphOf(o)->touched = 0;
  graphOf(o)->state = 0;
  graphOf(o)->cache = nullptr;
  graphOf(o)->part = nullptr;
  graphOf(o)->binding = nullptr;
  graphOf(o)->shown = nullptr;
  graphOf(o)->own = nullptr;
  graphOf(o)->bindingCursor = kNoBinding;
  // A new Graph is a tab stop without the design frame; it may take the focus in a running form.
  FormObj* placed = static_cast<FormObj*>(o);
  placed->formFlags = (placed->formFlags | kFOTabStop) & ~kFODesignFrame;
  o->modeBits |= kFDMAcceptsFocus;
  if (keepRecords(o, graphrec::newRecords())) {
    UIop<UIOdestroyOp>(o, kSlotDestroy)(o);
    return nullptr;
  }
  return o;
}

// Properties: the Graph's own paths change its records (and so what its chart draws); the others
// are the placed object's. A frame must be one the object can take.
// The binding properties: TableName (plain or in the title box), FieldName in a compound and its
// aliases, RemoveField. The compound of a FieldName path, or 0 for a path that is none of them;
// TableName answers kPRidTableName.
std::uint8_t bindingPath(std::uint32_t code, bool* fieldName) {
  const std::uint16_t leaf = std::uint16_t(code & 0xFFFF);
  const std::uint8_t compound = std::uint8_t(code >> 16 & 31);
  *fieldName = true;
  switch (leaf) {
    case kPRidSeriesName: return kPRidSeries;
    case kPRidTitleBoxName: return kPRidTitleBox;
    case kPRidXAxisName: return kPRidXAxis;
    case kPRidYAxisName: return kPRidYAxis;
    case kPRidZAxisName: return kPRidZAxis;
    case kPRidFieldName: return compound ? compound : std::uint8_t(0xFF);
    default: break;
  }
  *fieldName = false;
  if (leaf == kPRidTableName && (compound == 0 || compound == kPRidTitleBox)) return kPRidTableName;
  if (leaf == kPRidRemoveField && compound == 0) return kPRidRemoveField;
  return 0;
}
// A report that runs takes no new bindings.
bool runningReport(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && (f->documentFlags & kFMDocReport) && !(f->documentFlags & kFMDocDesign) && (f->runState & kFMRunMode);
}
// A report out of design: its run reads the links in its table map.
bool reportOutOfDesign(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && (f->documentFlags & kFMDocReport) && !(f->documentFlags & kFMDocDesign);
}
int putBinding(UIObject* o, graphrec::Records& r, std::uint8_t what, bool fieldName, const void* value) {
  if (!value) return kPRIllegalValue;
  UIManager* m = shapeForm(o);
  int rc = 0;
  if (what == kPRidRemoveField) {
    std::int32_t v;
    std::memcpy(&v, value, 4);
    if (v) rc = graphrec::removeSeries(r, graphOf(o)->selection.series);
  } else if (runningReport(o)) {
    return kPRCannotAccess;
  } else if (fieldName) {
    rc = graphrec::defineField(m, r, graphOf(o)->selection.series, what, static_cast<const char*>(value));
  } else {
    rc = graphrec::defineTable(m, r, static_cast<const char*>(value));
  }
  if (rc) return rc;
  if (int kept = keepRecords(o, r)) return kept;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}
int getBinding(UIObject* o, const graphrec::Records& r, std::uint8_t what, bool fieldName, void* value) {
  if (!value) return kPRIllegalValue;
  UIManager* m = shapeForm(o);
  if (what == kPRidRemoveField) {
    std::memset(value, 0, 4);
    return 0;
  }
  std::string text;
  if (fieldName) {
    text = graphrec::fieldNameOf(m, r, graphOf(o)->selection.series, what);
  } else if (TableLink* link = graphrec::boundLink(m, r)) {
    char name[256] = "";
    FMfmtTable(link, name, 256, 0xA0);
    text = name;
  }
  text = text.substr(0, 255);
  std::memcpy(value, text.c_str(), text.size() + 1);
  return 0;
}

int graphPut(UIObject* o, std::uint32_t code, void* value) {
  if (code == kPRidTouched) {
    if (!value) return kPRIllegalValue;
    std::int32_t v;
    std::memcpy(&v, value, 4);
    graphOf(o)->touched = v != 0;
    return 0;
  }
  graphrec::Records records;
  if (!recordsOf(o, records)) return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  bool fieldName = false;
  if (const std::uint8_t what = bindingPath(code, &fieldName)) return putBinding(o, records, what, fieldName, value);
  if ((code & 0xFFFF) == kPRidDefineField) {
    if (!value) return kPRIllegalValue;
    if (runningReport(o)) return kPRCannotAccess;
    const FieldBinding* b = *static_cast<FieldBinding* const*>(value);
    if (int rc = graphrec::defineBinding(shapeForm(o), records, graphOf(o)->selection.series,
                                         std::uint8_t(code >> 16 & 31), b))
      return rc;
    if (int kept = keepRecords(o, records)) return kept;
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
    return 0;
  }
  if (code == kPRidBindType) {
    if (!value) return kPRIllegalValue;
    std::int16_t kind;
    std::memcpy(&kind, value, 2);
    if (int rc = graphrec::changeKind(shapeForm(o), records, kind)) return rc;
    // The summary kinds mark the object as bound to summaries.
    FormObj* placed = static_cast<FormObj*>(o);
    placed->formFlags = kind == 1 ? placed->formFlags & ~kFOSummaryObject : placed->formFlags | kFOSummaryObject;
    if (int kept = keepRecords(o, records)) return kept;
    UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
    return 0;
  }
  if (FOBisFrameProperty(code)) {
    const FormFrame frame = frameOf(records);
    if (!value || !FOBputFrameProperty(o, &frame, code, value, 3)) return kPRIllegalValue;
  }
  const int rc = graphrec::putProperty(records, graphOf(o)->selection, code, value);
  if (rc == graphrec::kNotOwnProperty) return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  if (rc) return rc;
  if ((code & 0xFFFF) == kPRidStringID)
    if (int listed = textFromList(o, records, graphOf(o)->selection, code)) return listed;
  if (int kept = keepRecords(o, records)) return kept;
  if (!(o->objectFlags & kUIOPrototype)) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}
int graphGet(UIObject* o, std::uint32_t code, void* value) {
  if (code == kPRidTouched) {
    if (!value) return kPRIllegalValue;
    std::memcpy(value, &graphOf(o)->touched, 4);
    return 0;
  }
  graphrec::Records records;
  if (!recordsOf(o, records)) return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  bool fieldName = false;
  if (const std::uint8_t what = bindingPath(code, &fieldName)) return getBinding(o, records, what, fieldName, value);
  if ((code & 0xFFFF) == kPRidDefineField) {
    // A pointer to the binding of the path's slot, null when it holds none.
    if (!value) return kPRIllegalValue;
    FormGraph* g = graphOf(o);
    if (!g->binding) g->binding = new (std::nothrow) FieldBinding{};
    FieldBinding* out = g->binding && graphrec::bindingOf(shapeForm(o), records, g->selection.series,
                                                          std::uint8_t(code >> 16 & 31), g->binding)
                            ? g->binding
                            : nullptr;
    std::memcpy(value, &out, sizeof out);
    return 0;
  }
  const graphrec::Names names = namesOf(o, records);
  const int rc = graphrec::getProperty(records, graphOf(o)->selection, &names, code, value);
  return rc == graphrec::kNotOwnProperty ? baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value) : rc;
}

// ---- Data notices -----------------------------------------------------------------------------
// What a Graph answers to its form binding it again into the data model when its bound links do
// not all lie in one tuple there.
constexpr std::uint32_t kLinksApart = 0x20;
bool inOneTuple(UIObject* o, const graphrec::Records& r, TableLink* source) {
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  if (!f || !f->dataModel) return false;
  for (const graphrec::Binding& b : r.bindings) {
    TableLink* link = b.tableId ? FMtableFromID(m, b.tableId) : nullptr;
    if (!link) continue;
    if (!FMtablePointerWalk(f->dataModel, link) || !TLpartOfVtuple(link, source)) return false;
  }
  return true;
}

// The data layer tells every object of the form what changed: a Graph whose records are moved,
// changed, added or removed on its link, or on a master of it, collects them again before it
// draws. A summary Graph's table edited marks it Touched as well; a refresh asked of it
// collects again and clears Touched.
std::uint32_t graphNotify(UIObject* o, FOnotice* n) {
  const auto base = [&] { return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n); };
  graphrec::Records records;
  if (!recordsOf(o, records)) return base();
  FormGraph* g = graphOf(o);
  TableLink* source = sourceOf(o, records);
  const bool related = source && n->link && FMdependsOnTable(source, n->link) != 0;
  const bool summary = records.bindKind() != 1;
  switch (n->code) {
    case 1: {  // whether the object uses the link
      bool uses = false;
      UIManager* m = shapeForm(o);
      for (const graphrec::Binding& b : records.bindings) uses |= m && b.tableId && FMtableFromID(m, b.tableId) == n->link;
      return base() | (uses && n->link ? 2u : 0u);
    }
    case 3:  // the link that governs the Graph: in a running report, the one the run reads
      n->link = reportOutOfDesign(o) ? FMreportCallsOf().remapTable(shapeForm(o), source, 0) : source;
      n->field = 0;
      n->value = 0;
      return 0;
    case 10: {  // each bound binding reported: the fields the Graph uses
      // The cursor names the binding reported, so that the notices the report sends back to
      // the Graph as requester (12, 20, 22, 29) address it.
      UIManager* m = shapeForm(o);
      for (std::size_t i = 0; i < records.bindings.size() && n->report;) {
        const graphrec::Binding b = records.bindings[i];
        TableLink* link = m && b.tableId ? FMtableFromID(m, b.tableId) : nullptr;
        if (!link || !b.field) {
          ++i;
          continue;
        }
        n->link = link;
        n->field = b.field;
        n->value = 0;
        g->bindingCursor = std::uint16_t(i);
        n->report(o, n);
        // The report may have changed the bindings: read them again; the one reported may be
        // gone, and the next stands in its place.
        const std::size_t before = records.bindings.size();
        records = graphrec::Records{};
        if (!recordsOf(o, records)) break;
        if (records.bindings.size() >= before) ++i;
      }
      g->bindingCursor = kNoBinding;
      return base();
    }
    case 5:  // the search for the object bound to data: the Graph claims when nobody has
    case 13:
      if (n->object) {
        if (n->object == o) n->object = nullptr, n->link = nullptr, n->field = 0, n->value = 0;
        return 0;
      }
      n->object = o;
      n->link = source;
      n->field = 0;
      n->value = 0;
      return (summary ? 4112u : 16u) | (source ? 0u : 2048u);
    case 12:  // the requester's bindings are given up
      if (n->object != o) return base();
      records.bindings.clear();
      if (keepRecords(o, records) == 0) dataChanged(o);
      return 1;
    case 20:  // the field under the binding cursor changed its type
    case 22:  // ... its number
    case 29: {  // ... or the binding moves to another link and field
      if (n->object != o) return base();
      const std::size_t at = g->bindingCursor;
      const bool changed = n->code == 20   ? graphrec::retypeBinding(shapeForm(o), records, at)
                           : n->code == 22 ? graphrec::renumberBinding(records, at, n->field)
                                           : graphrec::rebindBinding(records, at, n->link, n->field);
      if (changed && keepRecords(o, records) == 0) dataChanged(o);
      return base();
    }
    case 30:  // the tables of a running form are open: a summary Graph summarises them again,
      // and the form's deferred updates tell it when the master of its link moved on
      if (summary && source) {
        dataChanged(o);
        if (source->master) FLaddDependent(o, source->master);
      }
      return base();
    case 33:  // ... and close: its summaries go
      if (summary && source) dropCache(o);
      FLremoveDependent(o, nullptr);
      return base();
    case 4:  // the Graph is bound again (4: into its form's data model)
    case 11: {
      g->state |= kGraphDataStale;
      std::uint32_t answer = 0;
      if (source) {
        if (n->code == 4 && !inOneTuple(o, records, source)) answer |= kLinksApart;
        answer |= std::uint32_t(FOBlinkChange(o, source, summary ? 4112 : 16, n->code == 4 ? 1 : 0));
      }
      return base() | answer;
    }
    case 6: {  // the data model was read again: the bindings name its links
      g->state |= kGraphDataStale;
      const FormMgr* f = FMrecord(shapeForm(o));
      TableLink* model = f ? f->dataModel : nullptr;
      if (graphrec::remapBindings(shapeForm(o), records, [model](TableLink* l) {
            return model ? FMtableInDataModel(model, l) : nullptr;
          }) &&
          keepRecords(o, records) == 0)
        dataChanged(o);
      return base();
    }
    case 7: {  // a container took a table link of its own: the Graph inside it reads that link
      if (!n->object || !n->link || !FOBreachesContainer(o, n->object, nullptr)) return base();
      TableLink* tree = n->link;
      if (graphrec::remapBindings(shapeForm(o), records, [tree](TableLink* l) { return FMmatchTableLink(tree, l); }) &&
          keepRecords(o, records) == 0)
        dataChanged(o);
      return base();
    }
    case 8: {  // a record that gives its objects links of their own gives the Graph its source's
      if (!source || summary) return base();
      UIObject* at = o->container;
      while (at && at != at->container && !(at->cls && at->cls->key == kFMTypeRecord)) at = at->container;
      auto* record = at && at->cls && at->cls->key == kFMTypeRecord ? static_cast<FormRecord*>(at) : nullptr;
      if (record && (record->recordFlags & kFRAllOwnLink) && record->link) FMaddObjectTableLink(record, source);
      return base();
    }
    case 21: {  // a field changed: only the fields the Graph charts matter, of their own links
      bool charted = false;
      UIManager* m = shapeForm(o);
      for (const graphrec::Binding& b : records.bindings)
        charted |= n->link && b.field == n->field && m && b.tableId && FMtableFromID(m, b.tableId) == n->link;
      if (charted) dataChanged(o);
      return base();
    }
    case 24:  // the current record moved: the window follows it
    case 25:
    case 36:
    case 26:  // records changed, added, removed, posted, refreshed
    case 27:
    case 28:
    case 37:
    case 40:
    case 41:
    case 42:
      if (!related) return base();
      dataChanged(o);
      return 0;
    case 31:
    case 38:
      if (!related) return base();
      if (summary) graphOf(o)->touched = 1;
      dataChanged(o);
      return 0;
    case 32:  // a refresh of a summary Graph
      if (!summary || !source) return base();
      graphOf(o)->touched = 0;
      dataChanged(o);
      return 0;
    default: return base();
  }
}

// Whether the Graph takes its data where it comes to lie: its container must let it bind there;
// its bindings name links of its own form's data model, so a link is refused only where the
// governing link lies outside that data model.
int graphRebind(UIObject* o, UIObject* governing, TableLink* link, TableLink*, std::uint32_t, std::uint32_t answer,
                std::uint32_t mode) {
  constexpr std::uint32_t kOutsideDataModel = 0x1;
  if (!FOBcanBindInto(o, governing, answer)) return 0;
  return link && (mode & kOutsideDataModel) ? 0 : 1;
}

int graphDestroy(UIObject* o) {
  FLremoveDependent(o, nullptr);
  dropCache(o);
  dropPart(o);
  // The object's record may be gone once the base destroyed it.
  graphrec::Collected* own = graphOf(o)->own;
  const int rc = baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  if (rc) delete own;
  return rc;
}
// The data a page's copy shows, as its own: null without memory.
graphrec::Collected* ownCopyOf(const graphrec::Collected& data) {
  try {
    return new graphrec::Collected(data);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// A copy collects its own data; a copy of a page's copy shows the same data.
UIObject* graphClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (copy) {
    graphOf(copy)->cache = nullptr;
    graphOf(copy)->part = nullptr;
    graphOf(copy)->binding = nullptr;
    graphOf(copy)->shown = nullptr;
    graphOf(copy)->own = nullptr;
    graphOf(copy)->state = 0;
    graphOf(copy)->bindingCursor = kNoBinding;
    if (const graphrec::Collected* data = graphOf(o)->own) {
      graphOf(copy)->own = ownCopyOf(*data);
      if (!graphOf(copy)->own) {
        UIOdestroy(copy);
        return nullptr;
      }
      graphOf(copy)->shown = graphOf(copy)->own;
    }
  }
  return copy;
}
// A report page holds a copy of the Graph that charts the data of the band instance it is
// composed in (those its band shows it meanwhile); an unbound one charts its samples.
int graphCompose(UIObject* o, void*, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                 UIObject** copy, void** next) {
  *copy = nullptr;
  *next = nullptr;
  if (int rc = FMreportCallsOf().canInstantiate(o, target, room)) return rc;
  UIObject* made = graphClone(o, 0x1, target);
  if (!made) return 33025;
  made->left = x;
  made->top = y;
  if (const graphrec::Collected* data = graphOf(o)->shown) {
    graphOf(made)->own = ownCopyOf(*data);
    if (!graphOf(made)->own) {
      UIOdestroy(made);
      return 33025;
    }
    graphOf(made)->shown = graphOf(made)->own;
  }
  *copy = made;
  return 0;
}
// Data collected in one mode are not those of the next.
int graphModeChange(UIObject* o, int phase) {
  dropCache(o);
  return baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase);
}

// A Graph holds live font and format ids; the document holds its catalogs' ids.
int graphSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  // The records are written as held unless an id changes on the way.
  graphrec::Records records;
  if (!recordsOf(o, records)) return writeRecordRest(o, s);
  const auto held = records.main;
  graphrec::mapDocumentIds(records, false);
  if (records.main == held) return writeRecordRest(o, s);
  std::vector<std::uint8_t> bytes;
  if (int rc = encode(records, bytes)) return rc;
  return writeStream(s, bytes.data(), LONG(bytes.size()));
}
int graphResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = baseOp<int (*)(UIObject*, UIObject* const*, std::uint32_t)>(kSlotResolveIds)(o, table, count);
  graphrec::Records records;
  if (recordsOf(o, records)) {
    const auto held = records.main;
    graphrec::mapDocumentIds(records, true);
    if (records.main != held)
      if (int kept = keepRecords(o, records)) return kept;
  }
  return rc;
}

}  // namespace

bool FMgraphDataPoints(UIObject* o, std::vector<double>* points) {
  UIManager* m = o ? shapeForm(o) : nullptr;
  graphrec::Records records;
  if (!m || !recordsOf(o, records) || records.bindings.empty()) return false;
  const graphrec::Collected* data = nullptr;
  if (collectedOf(o, m, records, &data) != 0) return false;
  for (double v : data->values)
    if (v != graphrec::kMissingValue) points->push_back(v);
  return true;
}

int FGinspectPart(UIObject* o, LongPoint* point, std::uint32_t* flags) {
  constexpr int kGoOn = 33928, kCancelled = 33929;
  constexpr int kPartSeries = 22, kPartSlice = 40, kPartXAxis3D = 24, kPartYAxis3D = 26;
  UIManager* m = o && o->cls && o->cls->key == kFMTypeGraph ? shapeForm(o) : nullptr;
  graphrec::Records records;
  if (!m || !recordsOf(o, records)) return kGoOn;
  // The chart's series and points: those of the data it charts now, else its own.
  FormGraph* g = graphOf(o);
  const graphrec::Collected* data = g->cache && !(g->state & kGraphDataStale) ? &g->cache->data : nullptr;
  const int type = records.chartType();
  const int series = data && data->perRow ? int(data->perRow) - (type == graphrec::kChartXY ? 1 : 0)
                                          : std::max(records.columnCount() - 1, 1);
  const int points = data ? int(data->points) : records.word(218);
  const std::vector<graphrec::PartChoice> choices = graphrec::partChoices(type, series, points);
  const HWND desktop = static_cast<FormDocument*>(static_cast<UIObject*>(m))->owner;
  const int chosen = graphrec::runPartMenu(m->window, desktop, choices);
  if (chosen < 0 || std::size_t(chosen) >= choices.size()) return kCancelled;
  const graphrec::PartChoice& part = choices[std::size_t(chosen)];
  dropPart(o);
  g->part = new (std::nothrow) graphrec::PartChoice(part);
  if (part.kind == kPartSeries) g->selection.series = std::uint32_t(part.series);
  if (part.kind == kPartSlice) g->selection.slice = std::uint32_t(part.point);
  if (part.kind == kPartXAxis3D || part.kind == kPartYAxis3D) g->selection = {};
  if (flags) *flags |= 0x10;
  // The menu that follows opens in the middle of the chart's plot frame.
  LongRect bounds{};
  GlobalObjectBounds(o, &bounds);
  innerOf(o, frameOf(records), &bounds);
  const RECT px = pixelRectOf(m, bounds);
  HDC dc = m->dc ? m->dc : GetDC(nullptr);
  RECT frame{};
  if (point && graphrec::plotFrameRect(records, data, dc, px, &frame)) {
    const LongPoint middle{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    UIM_def_pix2Pos(m, point, &middle, 1);
  }
  if (!m->dc) ReleaseDC(nullptr, dc);
  return kGoOn;
}

int FGdefineChart(UIObject* o, const char* table, const char* category, const char* value) {
  if (!o || !o->cls || o->cls->key != kFMTypeGraph || !table || !*table || !category || !value) return kPRIllegalValue;
  if (runningReport(o)) return kPRCannotAccess;
  UIManager* m = shapeForm(o);
  graphrec::Records r;
  if (!m || !recordsOf(o, r)) return kPRCannotAccess;
  // Worked out on a copy: a refused field leaves the Graph as it was.
  if (int rc = graphrec::defineTable(m, r, table)) return rc;
  if (*category)
    if (int rc = graphrec::defineField(m, r, 0, kPRidXAxis, category)) return rc;
  if (*value) {
    const bool twoD = r.bindKind() == graphrec::kBind2DSummary;
    if (!twoD) graphrec::setColumns(r, 2);
    if (int rc = graphrec::defineField(m, r, 0, twoD ? kPRidYAxis : kPRidSeries, value)) return rc;
  }
  if (int kept = keepRecords(o, r)) return kept;
  UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}

bool FMgraphRecords(UIObject* o, graphrec::Records* out) {
  return o && o->cls && o->cls->key == kFMTypeGraph && out && recordsOf(o, *out);
}
void FGshowData(UIObject* o, const graphrec::Collected* data) {
  // A page's copy keeps showing its own.
  if (o && o->cls && o->cls->key == kFMTypeGraph && !graphOf(o)->own) graphOf(o)->shown = data;
}
const graphrec::Collected* FGshownData(const UIObject* o) {
  return o && o->cls && o->cls->key == kFMTypeGraph ? static_cast<const FormGraph*>(o)->shown : nullptr;
}

graphrec::PartChoice FGselectedPart(UIObject* o) {
  graphrec::PartChoice none;
  none.kind = -1;
  return o && o->cls && o->cls->key == kFMTypeGraph && graphOf(o)->part ? *graphOf(o)->part : none;
}

namespace {
// Where a property of the Graph's table is kept: in the chart records or answered by the Graph's
// own code (both reached through its property slots only), or in a word of the placed object.
enum GraphPropertyPlace { kByCode, kInRecords, kFormFlags, kPinWord, kObjectWord };
struct GraphPropertyRow {
  std::uint16_t id;
  GraphPropertyPlace place;
  const char* choices;  // the name of an exported choice table, or null
  std::uint32_t flags;
};
constexpr GraphPropertyRow kGraphPropertyRows[] = {
#include "data/graphprops.inc"
};
// A location that the default property access never follows: the records and the Graph's code
// keep those values, never the object's bytes.
constexpr std::uint32_t kNoField = 0xFFFFFFFFu;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
std::uint32_t fieldOf(GraphPropertyPlace place) {
  switch (place) {
    case kFormFlags: return std::uint32_t(offsetof(FormObj, formFlags));
    case kPinWord: return std::uint32_t(offsetof(UIObject, layoutFlags));
    case kObjectWord: return std::uint32_t(offsetof(UIObject, objectFlags));
    default: return kNoField;
  }
}
#pragma GCC diagnostic pop

// The Graph's property table, filled when the class is set up: the choice tables are the
// catalog's, found by name.
PRpropEntry gGraphProperties[std::size(kGraphPropertyRows)];
void fillGraphProperties() {
  for (std::size_t i = 0; i < std::size(kGraphPropertyRows); ++i) {
    const GraphPropertyRow& row = kGraphPropertyRows[i];
    gGraphProperties[i] = {row.id, fieldOf(row.place), row.choices ? PRchoiceTable(row.choices) : nullptr, row.flags};
  }
}
}  // namespace

void FMsetupGraphClass(UIClassInfo* cls) {
  if (!cls || cls->key != kFMTypeGraph) return;
  fillGraphProperties();
  cls->properties = gGraphProperties;
  cls->propertyCount = int(std::size(gGraphProperties));
  cls->version = kGraphVersion;
  cls->oldestVersion = kOldestGraphVersion;
  cls->minReader = kGraphMinReader;
  cls->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(graphCreate);
  cls->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(graphPut);
  cls->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(graphGet);
  cls->ops[kFOSlotReloadToolTips] = reinterpret_cast<UIOpSlot>(graphReloadTexts);
  cls->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(graphLoad);
  cls->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(graphSave);
  cls->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(graphResolve);
  cls->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(graphDraw);
  cls->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(graphInnerRect);
  cls->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(graphDestroy);
  cls->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(graphClone);
  cls->ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(graphModeChange);
  cls->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(graphNotify);
  cls->ops[kSlotClipboardFormats] = reinterpret_cast<UIOpSlot>(graphClipboardFormats);
  cls->ops[kFOSlotRebind] = reinterpret_cast<UIOpSlot>(graphRebind);
  cls->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(graphCompose);
  cls->objectSize = sizeof(FormGraph);
  FMsetOwnHandler(kFMTypeGraph, kEvCanArrive, graphCanArrive);
  FMsetOwnHandler(kFMTypeGraph, kEvAction, graphAction);
  FMsetOwnHandler(kFMTypeGraph, kEvArrive, graphArrive);
  FMsetOwnHandler(kFMTypeGraph, kEvDepart, graphDepart);
  FMsetOwnHandler(kFMTypeGraph, kEvSetFocus, graphSetFocus);
  FMsetOwnHandler(kFMTypeGraph, kEvMouseClick, graphMouseClick);
  FMsetOwnHandler(kFMTypeGraph, 15, graphMouseRightUp);  // mouseRightUp
  FMsetOwnHandler(kFMTypeGraph, kEvStringListChange, graphStringListChange);

}

}  // namespace layoutrt
