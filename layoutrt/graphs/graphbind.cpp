// The Graph's bindings to its table: defining the table (its fields bound by default), a field
// named for a slot (the category, the group, a value series), and a series removed. Each
// binding names its table link by the link's id in the form's data model.
#include <algorithm>
#include <array>
#include <utility>
#include <cstring>

#include "coresvc/tablelink.h"
#include "graphrecords.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/summary.h"
#include "objsvc/props.h"

namespace layoutrt::graphrec {
namespace {

constexpr int kInvalidField = 33089, kInvalidTable = 33090, kNoSlot = 33026;
// The most value columns: one series entry each.
constexpr std::size_t kMostValues = kSeriesCount;

bool numeric(std::uint16_t type) { return (type >= 5 && type <= 8) || (type >= 12 && type <= 14); }
// The category column takes numbers and also texts, dates, logicals, times and timestamps (but an
// XY chart's X values are numbers); a group the same; a value a number.
enum class Slot { Category, Group, Value };
bool accepts(Slot slot, std::uint16_t type, int chartType) {
  if (numeric(type)) return true;
  const bool other = type == 1 || type == 2 || type == 4 || type == 10 || type == 11;
  if (slot == Slot::Category) return other && chartType != kChartXY;
  return slot == Slot::Group && other;
}

Binding bindingTo(TableLink* link, std::uint16_t column, std::uint16_t field, std::uint8_t op) {
  Binding b;
  b.column = column;
  b.tableId = std::uint8_t(link->linkId);
  b.field = field;
  b.summary = op;
  const std::uint16_t type = FMfieldType(link, field);
  b.valueType = op ? FFsummaryType(op, type, FMfieldSubType(link, field)) : type;
  return b;
}
// The operator a value of the summary kinds takes by default: Sum where it applies, else Count.
std::uint8_t defaultOperator(TableLink* link, std::uint16_t field) {
  return FFaggAllowsType(FMfieldType(link, field), kFBSum) ? std::uint8_t(kFBSum) : std::uint8_t(kFBCount);
}

void eraseColumn(Records& r, std::uint16_t column) {
  std::erase_if(r.bindings, [&](const Binding& b) { return b.column == column; });
  for (Binding& b : r.bindings)
    if (b.column > column) --b.column;
}

TableLink* linkOf(UIManager* form, const Binding& b) { return b.tableId ? FMtableFromID(form, b.tableId) : nullptr; }

}  // namespace

void setColumns(Records& r, std::uint16_t n) {
  r.setColumnCount(n);
  std::erase_if(r.bindings, [&](const Binding& b) { return b.column >= r.bindingSlots(); });
  // The text items follow the columns (the chart's four titles, then a series each).
  if (!r.textOffsets.empty()) r.textOffsets.resize(std::size_t(n) + 3, 0);
}

TableLink* boundLink(UIManager* form, const Records& r) {
  for (const Binding& b : r.bindings)
    if (TableLink* link = form ? linkOf(form, b) : nullptr) return link;
  return nullptr;
}

int defineTable(UIManager* form, Records& r, const char* name) {
  if (!form) return kNoSlot;
  if (!name || !*name) {
    r.bindings.clear();
    return 0;
  }
  TableLink* link = nullptr;
  if (int rc = FMaddTableToDataModel(form, name, &link)) return rc;
  if (!link) return kInvalidTable;
  while (link->source) link = link->source;
  if (link->cursorProps.fields == 0) FMopenAllTables(form);
  r.bindings.clear();
  // The usable fields in order: readable, no memos, pictures or other blobs (type 3 and up
  // beyond the numbers and times are not charted).
  std::vector<std::uint16_t> usable;
  for (std::uint16_t n = 1; n <= link->cursorProps.fields; ++n)
    if (FMfieldRights(link, n) != 2 && FMfieldType(link, n) != 3) usable.push_back(n);
  const int type = r.chartType();
  std::size_t i = 0;
  const auto next = [&](Slot slot) -> std::uint16_t {
    while (i < usable.size() && !accepts(slot, FMfieldType(link, usable[i]), type)) ++i;
    return i < usable.size() ? usable[i++] : 0;
  };
  const std::uint16_t category = next(Slot::Category);
  if (!category) return kNoSlot;
  r.bindings.push_back(bindingTo(link, 0, category, 0));
  const bool summary = r.bindKind() != 1;
  if (r.bindKind() == kBind2DSummary) {
    if (const std::uint16_t group = next(Slot::Group)) r.bindings.push_back(bindingTo(link, 1, group, 0));
    if (const std::uint16_t value = next(Slot::Value))
      r.bindings.push_back(bindingTo(link, 2, value, defaultOperator(link, value)));
    return 0;
  }
  std::vector<std::uint16_t> values;
  while (values.size() < kMostValues)
    if (const std::uint16_t v = next(Slot::Value)) values.push_back(v);
    else break;
  setColumns(r, std::uint16_t(std::max<std::size_t>(values.size(), 1) + 1));
  for (std::size_t c = 0; c < values.size(); ++c)
    r.bindings.push_back(bindingTo(link, std::uint16_t(c + 1), values[c], summary ? defaultOperator(link, values[c]) : 0));
  return 0;
}

namespace {
// The slot of a compound: the category (X axis), the group or the first value (title box), a
// new value column (Y axis, column -1), the current series; false for another compound.
bool slotOf(const Records& r, std::uint32_t series, std::uint8_t compound, Slot* slot, int* column) {
  const bool twoD = r.bindKind() == kBind2DSummary;
  switch (compound) {
    case kPRidXAxis: *slot = Slot::Category, *column = 0; return true;
    case kPRidTitleBox: *slot = twoD ? Slot::Group : Slot::Value, *column = 1; return true;
    case kPRidYAxis: *slot = Slot::Value, *column = twoD ? 2 : -1; return true;
    case kPRidSeries: *slot = Slot::Value, *column = twoD ? 2 : int(series) + 1; return true;
    default: return false;
  }
}
// Binds a field of the link (with an operator, or 0) at the compound's slot, checked against
// the slot's rules; no link clears the slot.
int bindSlot(UIManager* form, Records& r, std::uint32_t series, std::uint8_t compound, TableLink* link,
             std::uint16_t number, int op) {
  const bool tabular = r.bindKind() == 1;
  Slot slot;
  int column;
  if (!slotOf(r, series, compound, &slot, &column)) return 0;
  if (column >= 0 && std::size_t(column) >= r.bindingSlots()) return kNoSlot;
  if (!link) {
    if (column >= 0) std::erase_if(r.bindings, [&](const Binding& b) { return b.column == column; });
    return 0;
  }
  if (op && (slot == Slot::Category || tabular)) return kPRIllegalValue;
  // A Graph charts one table: a field of another is refused.
  if (TableLink* bound = boundLink(form, r); bound && bound != link) return kInvalidTable;
  if (!number || (link->cursorProps.fields && number > link->cursorProps.fields)) return kInvalidField;
  const std::uint16_t type = FMfieldType(link, number);
  if (op ? !FFaggAllowsType(type, std::uint32_t(op)) : !accepts(slot, type, r.chartType())) return kInvalidField;
  if (!tabular && slot == Slot::Value && !op) op = defaultOperator(link, number);
  if (column < 0) {
    // A new value column after those bound (empty ones dropped first).
    for (int c = r.columnCount() - 1; c >= 1; --c)
      if (std::none_of(r.bindings.begin(), r.bindings.end(), [&](const Binding& b) { return b.column == c; }))
        eraseColumn(r, std::uint16_t(c)), setColumns(r, std::uint16_t(std::max(r.columnCount() - 1, 1)));
    if (std::size_t(r.columnCount()) > kMostValues) return kNoSlot;
    column = r.columnCount();
    setColumns(r, std::uint16_t(column + 1));
  }
  std::erase_if(r.bindings, [&](const Binding& b) { return b.column == column; });
  r.bindings.push_back(bindingTo(link, std::uint16_t(column), number, std::uint8_t(op)));
  std::sort(r.bindings.begin(), r.bindings.end(), [](const Binding& a, const Binding& b) { return a.column < b.column; });
  return 0;
}
}  // namespace

int defineField(UIManager* form, Records& r, std::uint32_t series, std::uint8_t compound, const char* text) {
  if (!form || !text) return kPRIllegalValue;
  std::array<char, 256> tableText{}, fieldText{};
  char* table = tableText.data();
  char* field = fieldText.data();
  int op = 0;
  FMparseFieldRef(text, table, field, &op);
  // A name alone is the field's.
  if (!field[0] && table[0]) std::swap(table, field);
  if (!field[0]) return bindSlot(form, r, series, compound, nullptr, 0, 0);
  TableLink* link = nullptr;
  if (table[0]) {
    link = FMtableFromName(form, table, 1);
    if (!link) return kInvalidTable;
  } else {
    link = boundLink(form, r);
    if (!link) return kPRIllegalValue;
  }
  const std::uint16_t number = FMfieldNumber(link, field, 0);
  if (!number) return kInvalidField;
  return bindSlot(form, r, series, compound, link, number, op);
}

int defineBinding(UIManager* form, Records& r, std::uint32_t series, std::uint8_t compound, const FieldBinding* b) {
  if (!form) return kPRIllegalValue;
  if (!b || b->kind != kFBTable || !b->tableLink) return bindSlot(form, r, series, compound, nullptr, 0, 0);
  return bindSlot(form, r, series, compound, b->tableLink, b->fieldNumber, int(b->summaryOp));
}

bool bindingOf(UIManager* form, const Records& r, std::uint32_t series, std::uint8_t compound, FieldBinding* out) {
  Slot slot;
  int column;
  if (!form || !out || !slotOf(r, series, compound, &slot, &column)) return false;
  if (column < 0) column = r.bindKind() == kBind2DSummary ? 2 : 1;
  for (const Binding& b : r.bindings)
    if (b.column == column)
      if (TableLink* link = linkOf(form, b)) {
        *out = FieldBinding{};
        out->kind = kFBTable;
        out->tableLink = link;
        out->fieldNumber = b.field;
        out->valueType = b.valueType;
        out->summaryOp = b.summary;
        return true;
      }
  return false;
}

std::string fieldNameOf(UIManager* form, const Records& r, std::uint32_t series, std::uint8_t compound) {
  const bool twoD = r.bindKind() == kBind2DSummary;
  int column;
  switch (compound) {
    case kPRidXAxis: column = 0; break;
    case kPRidTitleBox: column = 1; break;
    case kPRidYAxis: column = twoD ? 2 : 1; break;
    case kPRidSeries: column = twoD ? 2 : int(series) + 1; break;
    default: return {};
  }
  for (const Binding& b : r.bindings)
    if (b.column == column)
      if (TableLink* link = form ? linkOf(form, b) : nullptr) {
        char name[256] = "";
        FMfieldName(link, b.field, name);
        return name;
      }
  return {};
}

int removeSeries(Records& r, std::uint32_t series) {
  if (r.bindKind() == kBind2DSummary) return 0;
  const std::uint16_t column = std::uint16_t(series + 1);
  if (column >= r.columnCount()) return 0;
  eraseColumn(r, column);
  setColumns(r, std::uint16_t(std::max(r.columnCount() - 1, 1)));
  return 0;
}

}  // namespace layoutrt::graphrec

namespace layoutrt::graphrec {

int changeKind(UIManager* form, Records& r, int kind) {
  if (kind < 1 || kind > 3) return kPRIllegalValue;
  const int old = r.bindKind();
  if (kind == old) return 0;
  // The bindings as they are: the category, and the values (for 2-D Summary the summarised one).
  const Binding* category = nullptr;
  std::vector<Binding> values;
  for (const Binding& b : r.bindings) {
    if (b.column == 0) category = &b;
    else if (old == kBind2DSummary ? b.column == 2 : true) values.push_back(b);
  }
  const Binding keptCategory = category ? *category : Binding{};
  const bool hasCategory = category != nullptr;
  std::vector<Binding> converted;
  for (Binding v : values) {
    TableLink* link = form ? linkOf(form, v) : nullptr;
    // The field's own type (a summary's binding holds its result's type); the one held while
    // the table is not open.
    std::uint16_t type = link ? FMfieldType(link, v.field) : 0;
    if (!type) type = v.valueType;
    if (kind == 1) {
      // Tabular charts the fields themselves: numbers only, without operator.
      if (!numeric(type)) continue;
      v.summary = 0;
      v.valueType = type;
    } else if (!v.summary) {
      v.summary = FFaggAllowsType(type, kFBSum) ? std::uint8_t(kFBSum) : std::uint8_t(kFBCount);
      v.valueType = FFsummaryType(v.summary, type, link ? FMfieldSubType(link, v.field) : 0);
    }
    converted.push_back(v);
    if (old == kBind2DSummary || kind == kBind2DSummary) break;  // one summarised value
  }
  r.main[30] = std::uint8_t((r.main[30] & ~0x7) | kind);
  r.bindings.clear();
  if (kind == kBind2DSummary) {
    setColumns(r, std::uint16_t(std::max<int>(r.word(24), 1) + 1));
    if (hasCategory) r.bindings.push_back(keptCategory);
    if (!converted.empty()) {
      converted[0].column = 2;
      r.bindings.push_back(converted[0]);
    }
    return 0;
  }
  // Without a value the Graph keeps room for MaxGroups series.
  const std::size_t count = std::min(converted.size(), kMostValues);
  setColumns(r, std::uint16_t(count ? count + 1 : std::size_t(std::max<int>(r.word(24), 1)) + 1));
  if (hasCategory) r.bindings.push_back(keptCategory);
  for (std::size_t c = 0; c < count; ++c) {
    converted[c].column = std::uint16_t(c + 1);
    r.bindings.push_back(converted[c]);
  }
  return 0;
}

}  // namespace layoutrt::graphrec

namespace layoutrt::graphrec {

namespace {
Slot slotOfColumn(const Records& r, std::uint16_t column) {
  if (column == 0) return Slot::Category;
  return r.bindKind() == kBind2DSummary && column == 1 ? Slot::Group : Slot::Value;
}
// The value type a binding's field gives it in its slot; false when the slot no longer takes it.
bool typeFor(TableLink* link, const Records& r, const Binding& b, std::uint16_t* valueType) {
  const std::uint16_t type = FMfieldType(link, b.field);
  if (b.summary ? !FFaggAllowsType(type, b.summary) : !accepts(slotOfColumn(r, b.column), type, r.chartType()))
    return false;
  *valueType = b.summary ? FFsummaryType(b.summary, type, FMfieldSubType(link, b.field)) : type;
  return true;
}
}  // namespace

bool retypeBinding(UIManager* form, Records& r, std::size_t index) {
  if (index >= r.bindings.size()) return false;
  Binding& b = r.bindings[index];
  TableLink* link = form ? linkOf(form, b) : nullptr;
  std::uint16_t type = 0;
  if (link && typeFor(link, r, b, &type))
    b.valueType = type;
  else
    r.bindings.erase(r.bindings.begin() + std::ptrdiff_t(index));
  return true;
}

bool renumberBinding(Records& r, std::size_t index, std::uint16_t field) {
  if (index >= r.bindings.size()) return false;
  r.bindings[index].field = field;
  return true;
}

bool rebindBinding(Records& r, std::size_t index, TableLink* link, std::uint16_t field) {
  if (index >= r.bindings.size() || !link) return false;
  Binding& b = r.bindings[index];
  b.tableId = std::uint8_t(link->linkId);
  b.field = field;
  const std::uint16_t type = FMfieldType(link, field);
  b.valueType = b.summary ? FFsummaryType(b.summary, type, FMfieldSubType(link, field)) : type;
  return true;
}

bool remapBindings(UIManager* form, Records& r, const std::function<TableLink*(TableLink*)>& map) {
  bool changed = false;
  for (std::size_t i = 0; i < r.bindings.size();) {
    Binding& b = r.bindings[i];
    if (!b.tableId) {
      ++i;
      continue;
    }
    TableLink* link = form ? linkOf(form, b) : nullptr;
    TableLink* to = link ? map(link) : nullptr;
    if (!to) {
      r.bindings.erase(r.bindings.begin() + std::ptrdiff_t(i));
      changed = true;
      continue;
    }
    if (to != link) {
      b.tableId = std::uint8_t(to->linkId);
      changed = true;
    }
    ++i;
  }
  return changed;
}

}  // namespace layoutrt::graphrec
