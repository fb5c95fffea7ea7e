// Crosstabs on report pages: each Crosstab of a band summarises its table when the band is
// composed; the page holds a copy that prints its headings and the rows that fit there, and a
// Breakable one goes on on the next page. A published page writes the print as an RTF table.
#include "reportcrosstab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "formexport.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/reportplace.h"
#include "layoutrt/rtfdoc.h"
#include "layoutrt/shapes.h"
#include "objsvc/reportdata.h"
#include "objsvc/summaryanswer.h"
#include "zqe/zqe.h"
#include "designcalls.h"

namespace layoutrt {
namespace lrreportcross {
constexpr int kTypeCrosstab = 33;

void crosstabsIn(UIObject* container, std::vector<UIObject*>* out) {
  for (UIObject* o = static_cast<UIContainer*>(container)->first; o; o = o->next) {
    if (RMisCrosstab(o)) out->push_back(o);
    else if (o->objectFlags & kUIOContainer) crosstabsIn(o, out);
  }
}

// ---- Group criteria --------------------------------------------------------------------------
constexpr int kCannotWrite = 33026;
// Engine day numbers (1 January of year 1 is day 1) and civil dates.
std::int64_t dayOf(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468 + 719163;
}
void civilOf(std::int64_t day, std::int64_t* y, unsigned* m, unsigned* d) {
  const std::int64_t z = day - 719163 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = std::int64_t(yoe) + era * 400 + (*m <= 2);
}
// A day as the query reads dates: in the session's order of day, month and year, the year whole.
std::string dateText(std::int64_t day) {
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  civilOf(day, &y, &m, &d);
  ZqeDateFormat f{};
  const int order = ZqeGetDateFormat(&f) == ZQE_OK ? f.order : 0;
  char text[40];
  if (order == 1) std::snprintf(text, sizeof text, "%u/%u/%lld", d, m, static_cast<long long>(y));
  else if (order == 2) std::snprintf(text, sizeof text, "%lld/%u/%u", static_cast<long long>(y), m, d);
  else std::snprintf(text, sizeof text, "%u/%u/%lld", m, d, static_cast<long long>(y));
  return text;
}
std::string timeText(std::int64_t ms) {
  char text[40];
  std::snprintf(text, sizeof text, "%d:%02d:%02d.%03d", int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60),
                int(ms % 1000));
  return text;
}
std::string numberText(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  ZqeNumberFormat f{};
  if (ZqeGetNumberFormat(&f) == ZQE_OK && f.decimalSeparator && f.decimalSeparator != '.')
    if (char* dot = std::strchr(text, '.')) *dot = f.decimalSeparator;
  return text;
}
// A number field's value; false for a type that holds none the query can write.
bool numberOf(const ZqeFieldDesc& field, const void* value, double* v) {
  switch (field.type) {
    case ZQE_FLD_SHORT: {
      std::int16_t n;
      std::memcpy(&n, value, 2);
      *v = n;
      return true;
    }
    case ZQE_FLD_USHORT: {
      std::uint16_t n;
      std::memcpy(&n, value, 2);
      *v = n;
      return true;
    }
    case ZQE_FLD_LONG: {
      std::int32_t n;
      std::memcpy(&n, value, 4);
      *v = n;
      return true;
    }
    case ZQE_FLD_ULONG: {
      std::uint32_t n;
      std::memcpy(&n, value, 4);
      *v = n;
      return true;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_FLOATIEEE: std::memcpy(v, value, 8); return true;
    default: return false;
  }
}
std::int32_t value32(const void* value) {
  std::int32_t n;
  std::memcpy(&n, value, 4);
  return n;
}
double valueDouble(const void* value) {
  double n;
  std::memcpy(&n, value, 8);
  return n;
}
// The value itself as the query writes it.
int valueCriteria(const ZqeFieldDesc& field, const void* value, std::string* out) {
  double v = 0;
  switch (field.type) {
    case ZQE_FLD_ALPHA: *out = objsvc::SummaryQuery::quoted(static_cast<const char*>(value)); return 0;
    case ZQE_FLD_DATE: *out = dateText(value32(value)); return 0;
    case ZQE_FLD_TIME: *out = timeText(value32(value)); return 0;
    case ZQE_FLD_TIMESTAMP: {
      const double t = valueDouble(value);
      const std::int64_t day = std::int64_t(std::floor(t / 86400000.0));
      *out = dateText(day) + " " + timeText(std::int64_t(t - double(day) * 86400000.0));
      return 0;
    }
    case ZQE_FLD_LOGICAL: {
      std::int16_t b;
      std::memcpy(&b, value, 2);
      *out = b ? "True" : "False";
      return 0;
    }
    default:
      if (!numberOf(field, value, &v)) return kCannotWrite;
      *out = numberText(v);
      return 0;
  }
}
// From the first day to the last of the date's period: 0 the day, 1 its week (from the day
// whose number is a multiple of 7), 2 its month, 3 its quarter, 4 its year.
void periodOf(std::int64_t day, int unit, std::int64_t* from, std::int64_t* to) {
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  civilOf(day, &y, &m, &d);
  switch (unit) {
    case 1: *from = day - day % 7, *to = *from + 6; return;
    case 2:
      *from = dayOf(y, m, 1);
      *to = (m == 12 ? dayOf(y + 1, 1, 1) : dayOf(y, m + 1, 1)) - 1;
      return;
    case 3: {
      const unsigned first = (m - 1) / 3 * 3 + 1;
      *from = dayOf(y, first, 1);
      *to = (first == 10 ? dayOf(y + 1, 1, 1) : dayOf(y, first + 3, 1)) - 1;
      return;
    }
    case 4: *from = dayOf(y, 1, 1), *to = dayOf(y, 12, 31); return;
    default: *from = *to = day; return;
  }
}
}  // namespace lrreportcross

int RMgroupCriteria(const ReportBand* group, const ZqeFieldDesc& field, const void* value, std::string* out) {
  using namespace lrreportcross;
  out->clear();
  if (!value) {
    *out = "blank";
    return 0;
  }
  switch (group->rangeKind) {
    case kRangeRecords: return 0;
    case kRangeNumeric:
    case kRangeSmallInt:
    case kRangeInteger: {
      // The interval the value falls in, from a multiple of the range up to the next one.
      double v = 0;
      if (!numberOf(field, value, &v)) return kCannotWrite;
      const double range = group->rangeKind == kRangeNumeric ? BandRangeDouble(group) : double(BandRangeLong(group));
      if (!(range > 0)) return valueCriteria(field, value, out);
      const double low = std::floor(v / range) * range;
      *out = ">=" + numberText(low) + ",<" + numberText(low + range);
      return 0;
    }
    case kRangeDate: {
      const bool stamp = field.type == ZQE_FLD_TIMESTAMP;
      if (field.type != ZQE_FLD_DATE && !stamp) return kCannotWrite;
      const std::int64_t day =
          stamp ? std::int64_t(std::floor(valueDouble(value) / 86400000.0)) : std::int64_t(value32(value));
      std::int64_t from = 0, to = 0;
      periodOf(day, int(BandRangeLong(group) & 0xFF), &from, &to);
      *out = ">=" + dateText(from) + (stamp ? " 0:00:00.000" : "") + ",<=" + dateText(to) +
             (stamp ? " 23:59:59.999" : "");
      return 0;
    }
    case kRangeChars: {
      // The texts that begin with the value's first characters: from those characters to the
      // same followed by "z" up to the field's size. A shorter text is its group alone.
      if (field.type != ZQE_FLD_ALPHA) return kCannotWrite;
      const std::string text(static_cast<const char*>(value));
      const std::size_t n = std::size_t(std::max<std::int32_t>(0, BandRangeLong(group)));
      if (text.size() < n) return valueCriteria(field, value, out);
      const std::string from = text.substr(0, n);
      const std::string to = from + std::string(std::max<std::size_t>(n, field.length) - n, 'z');
      *out = ">=" + objsvc::SummaryQuery::quoted(from.c_str()) + ",<=" + objsvc::SummaryQuery::quoted(to.c_str());
      return 0;
    }
    default: return valueCriteria(field, value, out);
  }
}

int RMgroupConditions(objsvc::ReportRun* run, const std::vector<ReportBand*>& groups,
                      std::vector<objsvc::SummaryCondition>* out) {
  out->clear();
  if (!run || groups.empty() || !groups.back()->groupTable) return 0;
  int position = 0;
  if (run->rememberPosition(&position)) return 0;
  // The instance's first record: each of its records holds the values of the groups around it.
  int rc = run->gmRecFirst(groups.back()->groupTable, int(groups.size()), 0);
  for (std::size_t g = 0; g < groups.size() && rc == 0; ++g) {
    const ReportBand* band = groups[g];
    if (!band->groupTable || !band->groupField || band->rangeKind == kRangeRecords) continue;
    objsvc::RecordSource* source = run->source(band->groupTable);
    TableLink* link = source ? source->link() : nullptr;
    const WORD n = run->runField(band->groupTable, WORD(band->groupField));
    const ZqeFieldDesc* field = link ? FMfldDesc(link, n) : nullptr;
    if (!field || !link->cursor || !link->recordBuffer) continue;
    std::vector<BYTE> value(std::size_t(std::max<int>(field->length, 8)) + 8, 0);
    WORD blank = 0;
    if (ZqeGetField(link->cursor, n, link->recordBuffer, value.data(), &blank) != ZQE_OK) continue;
    objsvc::SummaryCondition c{band->groupTable, WORD(band->groupField), {}};
    rc = RMgroupCriteria(band, *field, blank ? nullptr : value.data(), &c.text);
    if (rc == 0 && !c.text.empty()) out->push_back(std::move(c));
  }
  run->gotoPosition(position);
  // A run past its records has no instance to keep to.
  return rc == lrreportcross::kCannotWrite ? rc : 0;
}

namespace lrreportcross {
constexpr int kOutOfMemory = 33025, kTooBig = 34049, kNothingToPrint = 34129;

// The print of one crosstab, or null when it prints nothing: all its rows when it may grow or
// go on past its height (its page copies take the rows that fit), else those its height holds.
std::shared_ptr<RMcrosstabPrint> printOf(UIObject* o, const std::vector<objsvc::SummaryCondition>& conditions) {
  auto* x = static_cast<FormCrosstab*>(o);
  // A running crosstab (in a form) shows its own copies; a report's design never runs.
  if (!x->summariesCell || (x->state & kCrossRunning)) return nullptr;
  CrosstabDefinition def;
  if (FMcrosstabDefinition(o, &def)) return nullptr;
  // The group's conditions on the tables the crosstab reads (its fields' and their masters).
  std::set<TableLink*> tables;
  for (const std::vector<FormField*>& fields : {def.categories, def.summaries, std::vector<FormField*>{def.column}})
    for (FormField* f : fields)
      for (TableLink* l = f ? f->binding.tableLink : nullptr; l; l = l->master) tables.insert(l);
  std::vector<objsvc::SummaryCondition> kept;
  for (const objsvc::SummaryCondition& c : conditions)
    if (tables.count(c.link)) kept.push_back(c);
  objsvc::SummaryAnswer* answer = nullptr;
  std::vector<std::string> names;
  if (FMcrosstabAnswer(def, &answer, &names, &kept)) return nullptr;
  auto print = std::make_shared<RMcrosstabPrint>();
  print->headings = FMcrosstabHeadings(answer, names);
  TableLink* link = answer->link();
  const LONG records = FMnumberRecords(link);
  const bool all = (x->layoutFlags & (kFOFitHeight | kFOBreakable)) != 0;
  // Rows stand one under the other from the summaries cell's top, each a twip below the one
  // before.
  const std::int32_t rowHeight = FMcrosstabRowStep(x);
  std::int32_t top = x->summariesCell->top;
  if (FMfirstRecord(link) == 0)
    for (LONG at = 0; at < records; ++at) {
      if (!all && top + rowHeight > o->height && !print->rows.empty()) break;
      if (at > 0) {
        LONG moved = 0;
        if (FMmoveRecord(link, 1, &moved) || moved != 1) break;
      }
      print->rows.push_back(FMcrosstabRecordTexts(def, answer));
      top += rowHeight;
    }
  objsvc::SummaryAnswer::free(answer);
  return print;
}

// Where a crosstab goes on on the next page: the rows of its whole print, and the first one not
// printed yet.
struct Continuation {
  std::shared_ptr<const RMcrosstabPrint> print;
  std::int32_t next;
};

// The copies below a page instance that were composed from the crosstab.
const RMcrosstabPrint* copyPrintIn(const UIObject* container, const UIObject* crosstab) {
  if (!container || !(container->objectFlags & kUIOContainer)) return nullptr;
  for (UIObject* o = static_cast<const UIContainer*>(container)->first; o; o = o->next) {
    if (RMisCrosstab(o)) {
      const auto* x = static_cast<const FormCrosstab*>(o);
      if (x->ownPrint && x->printedFrom == crosstab) return x->ownPrint;
    } else if (const RMcrosstabPrint* p = copyPrintIn(o, crosstab)) {
      return p;
    }
  }
  return nullptr;
}

int put(BIOSTRUCT* s, const std::string& text) {
  return text.empty() ? 0 : bioWrite(s, text.data(), LONG(text.size()));
}
std::string num(long long v) { return std::to_string(v); }

// The border of the table's outer edges by the grid style, in the grid colour.
std::string borderOf(RtfDoc* doc, const FormCrosstab* x) {
  std::string b;
  switch (x->gridStyle) {
    case kCrossGridSingle:
    case kCrossGrid3D: b = "\\brdrs"; break;
    case kCrossGridDouble: b = "\\brdrdb"; break;
    case kCrossGridTriple: b = "\\brdrtriple"; break;
    default: return b;
  }
  return b + "\\brdrcf" + num(GetDocColorIndex(doc, x->gridColour & 0xFFFFFFu));
}
// The first and last rows (columns) take the outer border on both their edges; the others a
// single line on their far edge.
std::string edges(std::size_t i, std::size_t n, const char* nearEdge, const char* farEdge, const std::string& b) {
  if (i == 0) return std::string(nearEdge) + b + farEdge + b;
  if (i + 1 == n) return farEdge + b;
  return std::string(farEdge) + "\\brdrs";
}

// The texts of one table cell, each written as the field that shows it.
int cellContent(BIOSTRUCT* s, RtfDoc* doc, const std::vector<FormField*>& fields,
                const std::vector<std::string>& texts, std::size_t from) {
  int rc = 0;
  for (std::size_t k = 0; k < fields.size() && from + k < texts.size() && !rc; ++k) {
    if (k) rc = put(s, "\\line ");
    if (!rc) rc = FOBrtfObject(s, doc, fields[k], texts[from + k]);
  }
  return rc;
}
}  // namespace lrreportcross

using namespace lrreportcross;

bool RMisCrosstab(const UIObject* o) { return o && o->cls && o->cls->key == kTypeCrosstab; }

void RMcaptureCrosstabs(UIManager* design, RMplacedBand* placed, objsvc::ReportRun* run,
                        const std::vector<ReportBand*>& groups) {
  placed->crosstabs.clear();
  if (!design || !placed->band) return;
  std::vector<UIObject*> crosstabs;
  crosstabsIn(placed->band, &crosstabs);
  if (crosstabs.empty()) return;
  std::vector<objsvc::SummaryCondition> conditions;
  // A group that cannot be written prints no summaries of it.
  if (RMgroupConditions(run, groups, &conditions)) return;
  for (UIObject* o : crosstabs)
    if (auto print = printOf(o, conditions)) placed->crosstabs.push_back({o, std::move(print)});
}

const RMcrosstabPrint* RMcrosstabPrinted(const RMplacedBand& placed, const UIObject* crosstab) {
  // Only a crosstab prints one.
  if (!RMisCrosstab(crosstab)) return nullptr;
  // A page's copy prints its own; the page instance holds the copy of the design's crosstab.
  if (static_cast<const FormCrosstab*>(crosstab)->ownPrint)
    return static_cast<const FormCrosstab*>(crosstab)->ownPrint;
  if (placed.copies) return copyPrintIn(placed.copies.get(), crosstab);
  for (const RMshownChart& c : placed.crosstabs)
    if (c.object == crosstab) return static_cast<const RMcrosstabPrint*>(c.data.get());
  return nullptr;
}

int FMcrosstabCompose(UIObject* o, void* state, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                      UIObject** copy, void** outContinuation) {
  *copy = nullptr;
  *outContinuation = nullptr;
  if (int rc = Can_Instantiate(o, target, room)) return rc;
  auto* cross = static_cast<FormCrosstab*>(o);
  const auto* going = static_cast<const lrreportcross::Continuation*>(state);
  const RMcrosstabPrint* from = going ? going->print.get() : cross->shownPrint;
  if (!from || !cross->summariesCell) return lrreportcross::kNothingToPrint;
  const std::size_t first = going ? std::size_t(std::max<std::int32_t>(0, going->next)) : 0;
  const std::size_t total = from->rows.size();
  if (first > total) return lrreportcross::kNothingToPrint;
  // The contents' room: what is left on the page for one that grows (or whose height does not
  // fit there), else its own height. Its rows stand from the summaries cell's top; one that
  // grows keeps the grid's border below them in the room.
  const bool fit = (o->layoutFlags & kFOFitHeight) != 0;
  const std::int32_t space = fit || room < o->height ? room : o->height;
  const std::int32_t top = cross->summariesCell->top, step = FMcrosstabRowStep(cross);
  LongRect inner{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
  const std::int32_t border = fit ? std::max<std::int32_t>(0, o->height - inner.bottom) : 0;
  if (space < top) return lrreportcross::kTooBig;
  std::size_t end = first;
  while (end < total && top + std::int64_t(end - first + 1) * step + border <= space) ++end;
  if (end == first && first < total) {
    // A design too short for a row prints one as it shows one; a page too short for it, none.
    if (fit || top + step > room) return lrreportcross::kTooBig;
    end = first + 1;
  }
  const bool more = end < total, breaks = more && (o->layoutFlags & kFOBreakable);
  std::unique_ptr<RMcrosstabPrint> printed;
  std::unique_ptr<lrreportcross::Continuation> next;
  try {
    printed = std::make_unique<RMcrosstabPrint>();
    printed->headings = from->headings;
    printed->rows.assign(from->rows.begin() + std::ptrdiff_t(first), from->rows.begin() + std::ptrdiff_t(end));
    printed->firstRecord = std::int32_t(first);
    printed->nextRecord = std::int32_t(end);
    printed->continues = breaks;
    if (breaks) next.reset(new lrreportcross::Continuation{going ? going->print : std::make_shared<RMcrosstabPrint>(*from),
                                            std::int32_t(end)});
  } catch (const std::bad_alloc&) {
    return lrreportcross::kOutOfMemory;
  }
  // The copy with its cells (their fields show the print), sharing the crosstab's table.
  UIObject* made = UIop<UIOcloneOp>(o, kSlotClone)(o, 0, target);
  if (!made) return lrreportcross::kOutOfMemory;
  FMdesignCallsOf().afterClone(made, 1);
  made->left = x;
  made->top = y;
  auto* m = static_cast<FormCrosstab*>(made);
  m->ownPrint = printed.release();
  m->shownPrint = m->ownPrint;
  m->printedFrom = o;
  // A FitHeight copy is as high as its design, or as its rows when they need more (less on the
  // page where it goes on, or where the design's height does not fit); one that breaks ends
  // with the rows it printed.
  const std::int32_t used = top + std::int32_t(end - first) * step + border;
  if (fit) made->height = going || breaks ? used : std::min(std::max(o->height, used), room);
  else if (breaks) made->height = std::min(o->height, space);
  if (made->height > room && (o->layoutFlags & (kFOShrinkable | kFOBreakable))) made->height = room;
  static_cast<UIContainer*>(made)->extentW = made->width;
  static_cast<UIContainer*>(made)->extentH = made->height;
  *copy = made;
  *outContinuation = next.release();
  return 0;
}

void FMcrosstabFreeContinuation(UIObject*, void* state) { delete static_cast<lrreportcross::Continuation*>(state); }

void* FMcrosstabCopyContinuation(UIObject*, void* state) {
  if (!state) return nullptr;
  return new (std::nothrow) lrreportcross::Continuation(*static_cast<const lrreportcross::Continuation*>(state));
}

RMshownCrosstabs::RMshownCrosstabs(const std::vector<RMshownChart>& crosstabs) {
  for (const RMshownChart& c : crosstabs) {
    FMcrosstabShowPrint(c.object, static_cast<const RMcrosstabPrint*>(c.data.get()));
    shown_.push_back(c.object);
  }
}
RMshownCrosstabs::~RMshownCrosstabs() {
  for (UIObject* o : shown_) FMcrosstabShowPrint(o, nullptr);
}

int RMrtfCrosstab(BIOSTRUCT* s, RtfDoc* doc, UIObject* o, const RMcrosstabPrint& print, std::int32_t left) {
  auto* x = static_cast<FormCrosstab*>(o);
  const FormCell *cats = x->categoriesCell, *col = x->columnCell;
  if (!cats || !x->summariesCell) return 0;
  CrosstabDefinition def;
  if (FMcrosstabDefinition(o, &def)) return 0;
  const std::string b = borderOf(doc, x);
  const bool wide = x->gridStyle == kCrossGridDouble || x->gridStyle == kCrossGridTriple;
  const std::int32_t L = std::max<std::int32_t>(0, left - (wide ? 50 : 0));
  const std::int32_t H = cats->height;
  const std::int32_t Wc = std::max<std::int32_t>(1, col ? col->width : x->summariesCell->width);
  // The row headings' column, then one a printed column: the first ends where the column cell
  // begins, each further one a column's width on.
  const std::size_t columns = 1 + print.headings.size(), rows = 1 + print.rows.size();
  const std::int32_t firstEdge = left + (col ? col->left : x->summariesCell->left);
  std::vector<FormField*> headingField;
  // A running crosstab (a form's) shows its headings in the heading field made for the run.
  if (def.column)
    headingField.push_back(def.column);
  else if (FormField* made = col ? FFfield(col->headingField) : nullptr)
    headingField.push_back(made);
  const std::size_t C = def.categories.size(), S = def.summaries.size();
  int rc = put(s, "\r\n");
  for (std::size_t r = 0; r < rows && !rc; ++r) {
    const std::int32_t height = r == 0 ? cats->top : H;
    std::string head = "\\trowd\\trrh-" + num(height) + "\\trleft" + num(L) + "\r\n";
    for (std::size_t c = 0; c < columns; ++c)
      head += edges(r, rows, "\\clbrdrt", "\\clbrdrb", b) + edges(c, columns, "\\clbrdrl", "\\clbrdrr", b) +
              "\\cellx" + num(firstEdge + std::int32_t(c) * Wc);
    rc = put(s, head + "\r\n\\pard\\intbl{");
    for (std::size_t c = 0; c < columns && !rc; ++c) {
      if (r == 0 && c > 0) rc = cellContent(s, doc, headingField, print.headings, c - 1);
      else if (r > 0 && c == 0) rc = cellContent(s, doc, def.categories, print.rows[r - 1], 0);
      else if (r > 0) rc = cellContent(s, doc, def.summaries, print.rows[r - 1], C + (c - 1) * S);
      if (!rc) rc = put(s, "\\cell");
    }
    if (!rc) rc = put(s, "}\\pard\\intbl\\row\r\n");
  }
  if (!rc) rc = put(s, "\\pard");
  return rc;
}
}  // namespace layoutrt
