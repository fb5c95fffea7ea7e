// The Graph's own records in form and report documents: the main settings, the series styles,
// the marker sizes, the text pool, the string-list ids, the text offsets and one record a
// binding. The records are held as the bytes they are stored as, so that a Graph read from a
// document writes itself back unchanged; the few fields that govern the other records (the
// column count, the binding kind) are read from the main settings where needed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "internal.h"

class GraphRec;
struct FieldBinding;

namespace layoutrt::graphrec {

enum Tag : std::uint16_t {
  kTagMain = 23,
  kTagSeries = 24,
  kTagTextPool = 25,
  kTagTextOffsets = 26,
  kTagBinding = 27,
  kTagLabelFormat = 45,
  kTagMarkerSizes = 57,
  kTagStringIds = 72,
};
constexpr std::size_t kMainSize = 220;
constexpr std::size_t kSeriesCount = 16;
constexpr std::size_t kSeriesEntry = 24;
constexpr std::size_t kStringIds = 20;
constexpr std::size_t kBindingSize = 9;
// The XY chart type, whose rows end with their X value.
constexpr int kChartXY = 19;
// The binding kind stored in the binding word: 1 Tabular, 2 Summary, 3 2-D Summary.
constexpr int kBind2DSummary = 3;
// "Object could not be read. Continuing read."
constexpr int kErrUnreadable = 33050;
// The oldest Graph version whose records are read. The main settings and series records of
// versions 2 to 10 have other layouts and are read into the current one, so that a Graph read
// from an older document is written back in the current layout; a field the older layout does
// not hold takes the chart's own: a font id 0 (no document font: the chart keeps its font), the
// background white, the series entries beyond the 13 of versions below 5 cleared.
constexpr int kOldestVersion = 2;
// The first Graph version whose readers skip a record they do not know.
constexpr int kSkipsUnknownFrom = 12;

struct Binding {
  std::uint16_t column = 0;
  std::uint8_t tableId = 0;  // the low byte of the table link's id; 0 unbound
  std::uint16_t valueType = 0;
  std::uint16_t field = 0;
  std::uint8_t summary = 0;
  std::uint8_t summary2 = 0;
};

struct Records {
  std::array<std::uint8_t, kMainSize> main{};
  std::uint16_t labelFormat = 0;
  std::array<std::uint8_t, kSeriesCount * kSeriesEntry> series{};
  std::array<std::uint16_t, kSeriesCount> markerSizes{};
  std::vector<std::uint8_t> textPool;        // empty, or a leading 0 then zero-terminated texts
  std::vector<std::uint32_t> stringIds;      // empty, or kStringIds ids (text items 0 to 19)
  std::vector<std::uint16_t> textOffsets;    // column count + 3 offsets into the pool
  std::vector<Binding> bindings;             // written only when the Graph has a top link

  // A 16-bit field of the main settings; the chart type at offset 9.
  std::uint16_t word(std::size_t at) const { return std::uint16_t(main[at] | main[at + 1] << 8); }
  int chartType() const { return word(9); }
  std::uint16_t columnCount() const { return word(22); }
  void setColumnCount(std::uint16_t n) {
    main[22] = std::uint8_t(n);
    main[23] = std::uint8_t(n >> 8);
  }
  int bindKind() const { return main[30] & 0x7; }
  // The number of binding slots a record 27 may name: 3 for 2-D Summary, else the column count.
  std::size_t bindingSlots() const { return bindKind() == kBind2DSummary ? 3 : columnCount(); }
  LRTTESTAPI bool anyStringId() const;
};

// The names the generated texts are made of: the top link's table name and each column's field
// name (empty for a column not bound); none for an unbound Graph.
struct Names {
  std::string table;
  std::vector<std::string> fields;
};

// Writes the records in their stored order (the end record is the caller's). Bindings are
// written only when hasTopLink is set.
LRTTESTAPI int writeRecords(BIOSTRUCT* s, const Records& r, bool hasTopLink);

// Takes one record read from a document of the given Graph version: 0, or kErrUnreadable for a
// record that is refused (a wrong size or one shorter than its version's layout, a pool not
// framed by zero bytes, an offset outside the pool, a binding outside the slots, an unknown tag
// below version 12, a version below the oldest). Before version 3 the binding kind is 2-D
// Summary for an object with the summary flag (summaryObject), else Tabular.
LRTTESTAPI int takeRecord(Records& r, std::uint16_t tag, std::span<const std::uint8_t> body, int version,
                          bool summaryObject = false);

// Reads records as writeRecords writes them, up to the end record, at the current version: 0 or
// kErrUnreadable.
LRTTESTAPI int readRecords(Records& r, std::span<const std::uint8_t> bytes);

// The chart: the capability word of a chart type (0 outside the table), the sample value of a
// point and series scaled to the Y axis, a value scaled to an axis the way sample values are
// (unchanged under an automatic scale), the label texts the chart asks for (row -2 a category,
// -1 a series name, 0 and above a value label; other rows have no text), and the chart drawn
// into a pixel rectangle of a device context: false when the Graph has no chart to draw (a type
// it does not take, fewer than two columns) or the chart engine refused it.
// The data collected in a running form: values per row (the value columns, plus the X value
// that ends the rows of XY charts), points x values per row values with kMissingValue for a
// missing one, and one category label a point (none for XY charts).
constexpr double kMissingValue = 2.2250738585072014e-308;
// What a collection answers for what it does not collect yet (the summary kinds, a Graph whose
// bindings name no table of the form): the Graph then shows its box alone.
constexpr int kNotBuilt = -1;
// The series names are the field names of the value columns ("?" for an empty name, none for
// a column not bound).
struct Collected {
  std::size_t perRow = 0, points = 0;
  std::vector<double> values;
  std::vector<std::string> labels;
  std::vector<std::string> seriesNames;
};
// The most records a collection takes for a chart type and values per row.
LRTTESTAPI std::size_t recordLimit(int type, std::size_t perRow);
// Collects the records of the Graph's record window in its form: 0, kNotBuilt, or an error. The
// window begins windowStart records after the current record (before it when negative) and is
// moved back inside the table; windowStart becomes where it begins.
LRTTESTAPI int collectRecords(UIManager* form, const Records& r, Collected& out, std::int32_t* windowStart = nullptr);
// Collects the records of a walk (a report band's group or range): step(true) stands on the first
// record, step(false) on the next, each answering the link that stands there, or none at the
// walk's end; Tabular Graphs only (else kNotBuilt), filled up to MinXValues as a window is.
LRTTESTAPI int collectWalk(UIManager* form, const Records& r, const std::function<TableLink*(bool first)>& step,
                           Collected& out);
// The shift of the record window that a Graph's action asks for (MaxXValues records back or
// forward, one record, the first or the last records), for the window start; false for an
// action that does not scroll.
LRTTESTAPI bool windowShift(int action, const Records& r, std::int32_t start, std::int64_t* shift);

LRTTESTAPI std::uint16_t chartCapabilities(int type);
LRTTESTAPI double sampleValue(const Records& r, unsigned point, unsigned series);
LRTTESTAPI double scaledToAxis(const Records& r, double v, bool xAxis);
// With collected data the values and category labels are those collected.
LRTTESTAPI int labelText(const Records& r, const Collected* data, int row, int column, char* buffer, unsigned size);
// The records replayed into a chart record made by the chart engine: what the properties set
// is what the chart lays out and draws.
LRTTESTAPI void applyToChart(const Records& r, const Names* names, GraphRec* g);
// The parts' fonts open on the device (1 the screen, 2 the printer) at the zoom; titleBox, when
// given, receives the pixel rectangle of the computed chart's title box.
LRTTESTAPI bool drawChart(const Records& r, const Collected* data, HDC dc, const RECT& px, const Names* names = nullptr,
                          int device = 1, long zoom = 1024, RECT* titleBox = nullptr);

// The rectangle of the computed chart's plot frame in the pixel rectangle; false without a chart.
LRTTESTAPI bool plotFrameRect(const Records& r, const Collected* data, HDC dc, const RECT& px, RECT* out);

// Bindings. The column count set, the bindings and text items beyond it dropped; the link the
// Graph's bindings name (none when unbound); the table defined (its first usable field the
// category, then for Tabular and 1-D Summary every further number a series, Sum or Count for the
// summary kinds; for 2-D Summary the group and the value; an empty name clears the bindings):
// 0, 33026 without a usable field, or the data model's error; a field named for the slot of a
// compound (X axis the category; title box the group or first value; Y axis a new value column;
// the current series) as "table.field" or "field", with "Sum(field)" and the like for the
// summary kinds: 0, 33089 for a field the slot refuses, 33090 for a table not the Graph's,
// 33858 for an operator where none is allowed; the field name bound at a slot; and the current
// series' column removed (the later columns move down; not for 2-D Summary).
LRTTESTAPI void setColumns(Records& r, std::uint16_t n);
LRTTESTAPI TableLink* boundLink(UIManager* form, const Records& r);
LRTTESTAPI int defineTable(UIManager* form, Records& r, const char* name);
LRTTESTAPI int defineField(UIManager* form, Records& r, std::uint32_t series, std::uint8_t compound, const char* text);
LRTTESTAPI std::string fieldNameOf(UIManager* form, const Records& r, std::uint32_t series, std::uint8_t compound);
LRTTESTAPI int removeSeries(Records& r, std::uint32_t series);
// The same slots through a field binding (DefineField): a table field of the binding's link with
// its operator is bound, any other binding clears the slot; and the binding a slot holds (false
// when it holds none).
LRTTESTAPI int defineBinding(UIManager* form, Records& r, std::uint32_t series, std::uint8_t compound,
                             const FieldBinding* b);
LRTTESTAPI bool bindingOf(UIManager* form, const Records& r, std::uint32_t series, std::uint8_t compound,
                          FieldBinding* out);
// A binding by its index (the order the Graph reports its bindings in) when the data model
// changes under it: its value type taken again from its field, the binding cleared when its
// slot no longer takes that type; a new field number; a new link and field with the value type
// they give. False for an index outside the bindings.
LRTTESTAPI bool retypeBinding(UIManager* form, Records& r, std::size_t index);
LRTTESTAPI bool renumberBinding(Records& r, std::size_t index, std::uint16_t field);
LRTTESTAPI bool rebindBinding(Records& r, std::size_t index, TableLink* link, std::uint16_t field);
// Every binding's link mapped anew (map answers the link it now stands for, or none): a binding
// whose link maps to none is cleared, one mapped to another link names that link. Answers
// whether a binding changed.
LRTTESTAPI bool remapBindings(UIManager* form, Records& r, const std::function<TableLink*(TableLink*)>& map);
// The binding kind changed (1 Tabular, 2 1-D Summary, 3 2-D Summary), the bindings converted:
// to Tabular the values of numbers without operator; to a summary kind each value with Sum where
// it applies, else Count; from or to 2-D Summary the one summarised value, the group empty.
LRTTESTAPI int changeKind(UIManager* form, Records& r, int kind);

// The part menu: the parts of a chart offered for the property menu, by its chart kind (0 2-D
// charts, 1 pies and columns, 2 3-D area, stacked and rotated bars, 3 other 3-D charts), one
// entry a series (or for kind 1 a slice). A part is the chart engine's part kind with its
// series and point.
struct PartChoice {
  std::string text;
  int kind = 0, series = 0, point = 0;
};
LRTTESTAPI int chartKind(int type);
LRTTESTAPI std::vector<PartChoice> partChoices(int type, int series, int points);
// The menu's list moved by the Up (-1) or Down (+1) key: from the first to the last and back.
LRTTESTAPI int menuStep(int current, int count, int direction);
// Runs the modal menu of the choices over the owner window (help goes to the desktop): the
// entry chosen, or -1 on Cancel.
int runPartMenu(HWND owner, HWND desktop, const std::vector<PartChoice>& choices);

// Properties. A Graph is reached through property paths (the leaf id in the low 16 bits, up to
// three enclosing compounds above it, the innermost first); the paths of the Graph's compounds
// and its own simple properties name settings of its records, checked and converted on the way.
// The current series and slice choose the series entry and the exploded slice the Series and
// Slice paths address.
struct Selection {
  std::uint32_t series = 0, slice = 0;
};
// What putProperty and getProperty answer for a path that is not the Graph's own: the placed
// object's properties take it.
constexpr int kNotOwnProperty = -2;
// The largest text of a text item.
constexpr std::size_t kMostItemText = 38;
LRTTESTAPI int putProperty(Records& r, Selection& sel, std::uint32_t code, const void* value);
LRTTESTAPI int getProperty(const Records& r, const Selection& sel, const Names* names, std::uint32_t code, void* value);
// The font ids and format ids of the records mapped between the document's catalogs and the
// live ones: to the live ids after a load, to the document's for a save.
LRTTESTAPI void mapDocumentIds(Records& r, bool toLive);
// The text item a path addresses (its Text, UseDefault or StringID), else -1.
LRTTESTAPI int textItemOf(const Records& r, const Selection& sel, std::uint32_t code);
// The text a text item shows (0 chart title, 1 subtitle, 2 Y-axis title, 3 X-axis title): the
// user's text when it has one, else the generated default.
LRTTESTAPI std::string itemText(const Records& r, const Names* names, int item);
// The records of a new Graph: the settings of a freshly made chart record, 3 columns, 8 as the
// fewest and most points and groups, no colour, Tabular.
LRTTESTAPI Records newRecords();
// A chart record as the Graph makes one, before its records are replayed into it.
LRTTESTAPI GraphRec* makeChart();

}  // namespace layoutrt::graphrec

namespace layoutrt {
// The Graph class's document operations and versions; other classes are left as they are.
void FMsetupGraphClass(UIClassInfo* cls);
// The values a bound Graph of a running form charts from its records now, point by point and
// each point's columns in order (missing values left out); false when it charts none (unbound,
// unreadable, a collection not built yet or refused).
LRTTESTAPI bool FMgraphDataPoints(UIObject* o, std::vector<double>* points);
// The part menu of a Graph: the user picks a part of its chart, which becomes the Graph's
// selected part (the series or slice its Series and Slice properties address), and the point
// moves to the middle of the chart's plot frame (document position) so that the property menu
// that follows opens there. 33929 when the user cancels; 33928 otherwise (also for an object
// that is no Graph), with 0x10 set in the flags when a part was picked.
LRTAPI int FGinspectPart(UIObject* o, LongPoint* point, std::uint32_t* flags);
// Binds a Graph to a table of its form's data model with one category field (X axis) and one
// value field (the first series; the value of a 2-D summary): 0, or the binding's error, which
// leaves the Graph as it was. An empty category or value keeps the table's default for it.
LRTAPI int FGdefineChart(UIObject* o, const char* table, const char* category, const char* value);
// The Graph's records as it holds them: false for an object that is no Graph or holds none.
LRTTESTAPI bool FMgraphRecords(UIObject* o, graphrec::Records* out);
// The data a Graph draws instead of collecting its own (a report band's instance); null: its own.
LRTTESTAPI void FGshowData(UIObject* o, const graphrec::Collected* data);
// The data the Graph draws in place of its own: a band's while it is drawn, or those a report
// page's copy was composed with; null when it charts its own.
LRTTESTAPI const graphrec::Collected* FGshownData(const UIObject* o);
// The part last picked (kind, series, point); kind -1 before any.
LRTTESTAPI graphrec::PartChoice FGselectedPart(UIObject* o);
}  // namespace layoutrt
