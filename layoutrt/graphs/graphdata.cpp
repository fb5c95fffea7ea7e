// The Graph's data in a running form: the values and category labels of the records in its
// record window, collected through a clone of its table link so that the user's current record
// stays where it is.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "coresvc/tablelink.h"
#include "graphrecords.h"
#include "layoutrt/data.h"
#include "objsvc/aggregate.h"
#include "objsvc/props.h"

namespace layoutrt::graphrec {
namespace {

constexpr std::uint16_t kCapAllRecords = 0x0004;
constexpr int kErrOutOfMemory = 33025;
constexpr LONG kMostRecords = 32767, kMoveStep = 32000;
constexpr std::size_t kLabelChars = 28;


// Moves a link n records (either way) in steps of at most 32000: the records moved.
LONG moveBy(TableLink* link, LONG n) {
  LONG done = 0;
  while (n != 0) {
    const LONG step = std::clamp(n, -kMoveStep, kMoveStep);
    LONG moved = 0;
    FMmoveRecord(link, step, &moved);
    done += moved;
    n -= step;
    if (moved != step) break;
  }
  return done;
}

// One column of the current record: a number, or for the category column a text; false when
// missing (no binding, an empty field, a value of another type or a failed conversion).
bool readColumn(TableLink* link, std::uint16_t field, bool asText, double* number, std::string* text) {
  if (!link || !field) return false;
  ValueProp v{}, out{};
  NewValueProp(&v);
  NewValueProp(&out);
  bool got = false;
  // A link of the form reads through the form; a report run's own link (which the form does not
  // read) from its record buffer.
  bool read = FMfieldGetValueProp(link, field, &v) == 0 && !(v.flags & kVPEmpty);
  if (!read) {
    FreeValueProp(&v);
    NewValueProp(&v);
    read = RPFieldValueProp(link, field, &v) == 0;
  }
  if (read && !(v.flags & kVPEmpty) &&
      ((v.type >= kVTLogical && v.type <= kVTText) || v.type == kVTTimestamp) &&
      ConvertValueProp(&v, &out, asText ? kVTText : kVTNumber, 0, nullptr) == 0 && !(out.flags & kVPEmpty)) {
    if (asText) {
      const char* t = static_cast<const char*>(ValuePropData(&out, 1));
      if (t) *text = t, got = true;
    } else {
      *number = VPget<double>(&out);
      got = true;
    }
  }
  FreeValueProp(&out);
  FreeValueProp(&v);
  return got;
}


// The record a link stands on as point p of the data: column 0 the category label (for XY charts
// the X value that ends the row), the other columns the values; a column whose link is none is
// missing.
void readRow(TableLink* at, const std::vector<TableLink*>& links, const std::vector<std::uint16_t>& fields, int type,
             Collected& out, std::size_t p) {
  double* row = out.values.data() + p * out.perRow;
  for (std::size_t c = 0; c < links.size(); ++c) {
    double v = kMissingValue;
    std::string text;
    TableLink* link = links[c] ? at : nullptr;
    if (c == 0 && type != kChartXY) {
      if (readColumn(link, fields[0], true, &v, &text)) out.labels[p] = text.substr(0, kLabelChars);
      continue;
    }
    if (!readColumn(link, fields[c], false, &v, &text)) v = kMissingValue;
    // XY rows end with the X value of column 0.
    const std::size_t place = type == kChartXY ? (c == 0 ? out.perRow - 1 : c - 1) : c - 1;
    row[place] = v;
  }
}

// The columns' links and fields of a Tabular Graph in its form and the link they come from (one
// table: a column bound to another link counts as missing); none when no column names a link.
TableLink* columnsOf(UIManager* form, const Records& r, std::vector<TableLink*>* links, std::vector<std::uint16_t>* fields) {
  links->assign(std::size_t(std::max<int>(r.columnCount(), 0)), nullptr);
  fields->assign(links->size(), 0);
  TableLink* source = nullptr;
  for (const Binding& g : r.bindings) {
    if (g.column >= links->size()) continue;
    TableLink* link = FMtableFromID(form, g.tableId);
    if (!link) continue;
    if (!source) source = link;
    if (link != source) continue;
    (*links)[g.column] = link;
    (*fields)[g.column] = g.field;
  }
  return source;
}

// A category or group value of the summary kinds as it sorts: blanks first, then numbers and
// dates by value, then texts; the text is what the chart shows for it.
struct Key {
  int rank = 0;  // 0 blank, 1 a number, 2 a text
  double number = 0;
  std::string text;
  bool operator<(const Key& o) const {
    if (rank != o.rank) return rank < o.rank;
    if (rank == 1 && number != o.number) return number < o.number;
    return rank == 2 && text < o.text;
  }
};
Key readKey(TableLink* link, std::uint16_t field) {
  Key k;
  double number = 0;
  if (!readColumn(link, field, true, &number, &k.text) || k.text.empty()) return Key{};
  ValueProp v{};
  NewValueProp(&v);
  const bool numeric = FMfieldGetValueProp(link, field, &v) == 0 && v.type >= kVTShort && v.type <= kVTTime;
  FreeValueProp(&v);
  if (numeric && readColumn(link, field, false, &number, nullptr)) k.rank = 1, k.number = number;
  else k.rank = 2;
  k.text = k.text.substr(0, kLabelChars);
  return k;
}

// The aggregators of one category (1-D: one a value column; 2-D: one a group value).
struct Summaries {
  std::vector<RPAggregator*> byColumn;
  std::map<Key, RPAggregator*> byGroup;
};
double aggregateValue(RPAggregator* a) {
  if (!a) return kMissingValue;
  ValueProp v{}, out{};
  NewValueProp(&v);
  NewValueProp(&out);
  double number = kMissingValue;
  if (FMgetAggValueProp(a, &v) == 0 && !(v.flags & kVPEmpty) && ConvertValueProp(&v, &out, kVTNumber, 0, nullptr) == 0 &&
      !(out.flags & kVPEmpty))
    number = VPget<double>(&out);
  FreeValueProp(&out);
  FreeValueProp(&v);
  return number;
}

// The summary kinds: the records of the summarised link are summarised by category (and for
// 2-D Summary by group value, one series a group value up to MaxGroups) through the aggregators,
// the categories in their sort order, and the record window is a window over the categories.
int collectSummaries(UIManager* form, const Records& r, Collected& out, std::int32_t* windowStart) {
  const bool twoD = r.bindKind() == kBind2DSummary;
  const std::size_t slots = r.bindingSlots();
  std::vector<const Binding*> slot(slots, nullptr);
  TableLink* source = nullptr;
  for (const Binding& g : r.bindings) {
    if (g.column >= slots || !g.tableId) continue;
    TableLink* link = FMtableFromID(form, g.tableId);
    if (!link) continue;
    if (!source) source = link;
    if (link == source) slot[g.column] = &g;
  }
  // Column 0 and a value (for 2-D Summary the group and the value) must be bound.
  const std::size_t firstValue = twoD ? 2 : 1;
  bool anyValue = false;
  for (std::size_t c = firstValue; c < slots; ++c) anyValue |= slot[c] != nullptr;
  if (!source || !slot[0] || !anyValue || (twoD && !slot[1])) return kNotBuilt;

  TableLink* clone = FMcreateClonedCursor(source, 1050);
  if (!clone) return kErrOutOfMemory;
  std::vector<RPSummaryDescriptor> descriptors(slots);
  for (std::size_t c = firstValue; c < slots; ++c) {
    descriptors[c].link = clone;
    descriptors[c].summaryKind = slot[c] ? slot[c]->summary : 0;
    descriptors[c].field = slot[c] ? slot[c]->field : 0;
  }
  std::map<Key, Summaries> categories;
  std::map<Key, int> groups;
  int rc = 0;
  const auto made = [&](RPAggregator** a, std::size_t c) {
    if (!*a && descriptors[c].summaryKind >= kRPSum && descriptors[c].summaryKind <= kRPPrev &&
        FMcreateAgg(&descriptors[c], a) == kRPOutOfMemory)
      rc = kErrOutOfMemory;
    return *a;
  };
  const LONG records = std::min<LONG>(FMnumberRecords(clone), kMostRecords);
  if (records > 0 && FMmoveSeqNo(clone, 1) != 0) rc = kErrUnreadable;
  for (LONG n = 0; !rc && n < records; ++n) {
    Summaries& at = categories[readKey(clone, slot[0]->field)];
    if (twoD) {
      const Key group = readKey(clone, slot[1]->field);
      groups.emplace(group, -1);
      if (RPAggregator* a = made(&at.byGroup[group], 2)) FMaccumAgg(a);
    } else {
      at.byColumn.resize(slots, nullptr);
      for (std::size_t c = 1; c < slots; ++c)
        if (slot[c])
          if (RPAggregator* a = made(&at.byColumn[c], c)) FMaccumAgg(a);
    }
    LONG moved = 0;
    if (n + 1 < records && (FMmoveRecord(clone, 1, &moved) || moved != 1)) rc = kErrUnreadable;
  }

  if (!rc) {
    // The series: the value columns (1-D), or the first MaxGroups group values (2-D).
    std::vector<Key> series;
    if (twoD) {
      const std::size_t most = std::max<std::size_t>(r.word(24), 1);
      for (auto& [group, index] : groups) {
        if (series.size() == most) break;
        index = int(series.size());
        series.push_back(group);
      }
      for (const Key& g : series) out.seriesNames.push_back(g.text.empty() ? std::string("?") : g.text);
    } else {
      for (std::size_t c = 1; c < slots; ++c) {
        char name[64] = "";
        if (slot[c]) FMfieldName(source, slot[c]->field, name);
        out.seriesNames.push_back(slot[c] ? (name[0] ? name : "?") : "");
      }
    }
    out.perRow = std::max<std::size_t>(out.seriesNames.size(), 1);
    const std::size_t limit = recordLimit(r.chartType(), out.perRow);
    // The window over the categories, kept inside them; a chart that shows all its records at
    // once (a pie, a column, an XY chart) has no window and shows every category.
    const bool all = (chartCapabilities(r.chartType()) & kCapAllRecords) != 0;
    const std::size_t total = categories.size();
    const std::size_t window = all ? std::max<std::size_t>(total, 1) : std::max<std::size_t>(r.word(20), 1);
    const std::size_t start = std::size_t(std::clamp<std::int64_t>(windowStart ? *windowStart : 0, 0,
                                                                   std::int64_t(total > window ? total - window : 0)));
    if (windowStart) *windowStart = std::int32_t(start);
    const std::size_t count = std::min({window, total - std::min(start, total), limit});
    std::size_t points = count;
    if (!(chartCapabilities(r.chartType()) & kCapAllRecords)) points = std::max<std::size_t>(points, r.word(18));
    points = std::min(points, limit);
    out.values.assign(points * out.perRow, kMissingValue);
    out.labels.assign(points, std::string());
    auto it = categories.begin();
    std::advance(it, std::ptrdiff_t(std::min(start, total)));
    for (std::size_t p = 0; p < count; ++p, ++it) {
      out.labels[p] = it->first.text;
      double* row = out.values.data() + p * out.perRow;
      if (twoD) {
        for (const auto& [group, a] : it->second.byGroup)
          if (const int s = groups[group]; s >= 0) row[s] = aggregateValue(a);
      } else {
        for (std::size_t c = 1; c < slots && c - 1 < out.perRow; ++c)
          row[c - 1] = c < it->second.byColumn.size() ? aggregateValue(it->second.byColumn[c]) : kMissingValue;
      }
    }
    out.points = points;
  }
  for (auto& [key, s] : categories) {
    for (RPAggregator* a : s.byColumn) FMdestroyAgg(a);
    for (auto& [group, a] : s.byGroup) FMdestroyAgg(a);
  }
  FMdeleteClonedCursor(clone);
  if (rc) out = Collected{};
  return rc;
}

}  // namespace

std::size_t recordLimit(int type, std::size_t perRow) {
  std::size_t limit = std::min<std::size_t>(kMostRecords, 7679 / std::max<std::size_t>(perRow, 1) - 1);
  if (type != kChartXY) limit = std::min<std::size_t>(limit, 2046);
  return limit;
}

bool windowShift(int action, const Records& r, std::int32_t start, std::int64_t* shift) {
  const std::int64_t window = r.word(20);
  switch (action) {
    case 2074: case 3075: case 3101: *shift = -window; return true;
    case 2075: case 3074: case 3100: *shift = window; return true;
    case 3072: *shift = 1; return true;
    case 3073: *shift = -1; return true;
    case 3076: *shift = -std::int64_t(start) - 2147483648LL; return true;
    case 3077: *shift = 2147483647LL - start - window; return true;
    default: return false;
  }
}

int collectRecords(UIManager* form, const Records& r, Collected& out, std::int32_t* windowStart) {
  out = Collected{};
  const int type = r.chartType();
  const int columns = r.columnCount();
  if (r.bindKind() != 1) return collectSummaries(form, r, out, windowStart);
  std::vector<TableLink*> links;
  std::vector<std::uint16_t> fields;
  TableLink* source = columnsOf(form, r, &links, &fields);
  if (!source || columns < 2) return kNotBuilt;
  out.perRow = std::size_t(columns - 1) + (type == kChartXY ? 1 : 0);
  out.seriesNames.assign(std::size_t(columns - 1), std::string());
  for (std::size_t c = 1; c < links.size(); ++c) {
    char name[64];
    if (links[c] && FMfieldName(links[c], fields[c], name) == 0) out.seriesNames[c - 1] = name[0] ? name : "?";
  }
  const std::size_t limit = recordLimit(type, out.perRow);

  TableLink* clone = FMcreateClonedCursor(source, 1050);
  if (!clone) return kErrOutOfMemory;
  std::size_t count = 0;
  if (chartCapabilities(type) & kCapAllRecords) {
    // A chart that shows all its records at once (a pie, a column, an XY chart) has no record
    // window: every record of the link from its first, up to the limit.
    const LONG records = FMnumberRecords(clone);
    if (records > 0 && FMmoveSeqNo(clone, 1) == 0) count = std::size_t(records);
    if (windowStart) *windowStart = 0;
  } else {
    const LONG current = FMseqNo(source);
    if (current > 0) FMmoveSeqNo(clone, current);
    // The record window: MaxXValues records from the current one, moved back from the table's
    // end so that it never runs past it.
    const LONG window = std::max<LONG>(r.word(20), 1);
    const std::int64_t start = windowStart ? *windowStart : 0;
    const LONG ahead =
        LONG(std::clamp<std::int64_t>(start + window - 1, -kMostRecords * 65536LL, kMostRecords * 65536LL));
    const LONG forward = moveBy(clone, ahead);
    const LONG back = -moveBy(clone, -(window - 1));
    if (windowStart) *windowStart = std::int32_t(forward - back);
    count = back == window - 1 ? std::size_t(window) : std::size_t(back) + 1;
    if (FMnumberRecords(clone) <= 0) count = 0;
  }
  if (count > limit) count = limit;

  std::size_t points = count;
  if (!(chartCapabilities(type) & kCapAllRecords)) points = std::max<std::size_t>(points, r.word(18));
  points = std::min(points, limit);
  out.values.assign(points * out.perRow, kMissingValue);
  if (type != kChartXY) out.labels.assign(points, std::string());
  int rc = 0;
  for (std::size_t p = 0; p < count && p < points; ++p) {
    readRow(clone, links, fields, type, out, p);
    if (p + 1 < count) {
      LONG moved = 0;
      const int m = FMmoveRecord(clone, 1, &moved);
      if (m || moved != 1) {
        rc = m ? m : kErrUnreadable;
        break;
      }
    }
  }
  FMdeleteClonedCursor(clone);
  if (rc) {
    out = Collected{};
    return rc;
  }
  out.points = points;
  return 0;
}

}  // namespace layoutrt::graphrec

namespace layoutrt::graphrec {

int collectWalk(UIManager* form, const Records& r, const std::function<TableLink*(bool first)>& step,
                Collected& out) {
  out = Collected{};
  const int type = r.chartType();
  if (r.bindKind() != 1) return kNotBuilt;
  std::vector<TableLink*> links;
  std::vector<std::uint16_t> fields;
  TableLink* source = columnsOf(form, r, &links, &fields);
  if (!source || r.columnCount() < 2) return kNotBuilt;
  out.perRow = std::size_t(r.columnCount() - 1) + (type == kChartXY ? 1 : 0);
  out.seriesNames.assign(std::size_t(r.columnCount() - 1), std::string());
  for (std::size_t c = 1; c < links.size(); ++c) {
    char name[64];
    if (links[c] && FMfieldName(links[c], fields[c], name) == 0) out.seriesNames[c - 1] = name[0] ? name : "?";
  }
  const std::size_t limit = recordLimit(type, out.perRow);
  // The walk's records, each read as it is reached, up to the limit.
  std::size_t count = 0;
  for (TableLink* at = step(true); at && count < limit; at = step(false), ++count) {
    out.values.resize((count + 1) * out.perRow, kMissingValue);
    if (type != kChartXY) out.labels.resize(count + 1);
    readRow(at, links, fields, type, out, count);
  }
  std::size_t points = count;
  if (!(chartCapabilities(type) & kCapAllRecords)) points = std::max<std::size_t>(points, r.word(18));
  points = std::min(points, limit);
  out.values.resize(points * out.perRow, kMissingValue);
  if (type != kChartXY) out.labels.resize(points);
  out.points = points;
  return 0;
}

}  // namespace layoutrt::graphrec
