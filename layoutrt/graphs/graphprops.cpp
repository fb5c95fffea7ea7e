// The Graph's properties over its records: a property path names a setting of the main settings,
// a series entry, the marker sizes or a text item, and is checked and converted on the way; the
// texts of the titles with their generated defaults; and the records replayed into the chart
// record, so that what a script or the property sheet sets is what the chart draws.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "graphkit/graphkit.h"
#include "graphrecords.h"
#include "objsvc/props.h"

namespace layoutrt::graphrec {
namespace {

constexpr std::size_t kXBlock = 94, kYBlock = 138;
constexpr std::size_t kUserTexts = 26;
constexpr std::uint16_t kTypeAllowed = 0x0001;
constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;
constexpr double kRadians = 0.017453292519943295, kDegrees = 57.29577951308232;

// The compounds of a path, outermost first, and its leaf.
struct Path {
  std::uint16_t leaf = 0;
  std::uint8_t compound[3]{};
  int depth = 0;
  std::uint8_t at(int i) const { return i < depth ? compound[i] : 0; }
};
Path split(std::uint32_t code) {
  Path p;
  p.leaf = std::uint16_t(code & 0xFFFF);
  const std::uint8_t levels[3] = {std::uint8_t(code >> 26 & 31), std::uint8_t(code >> 21 & 31),
                                  std::uint8_t(code >> 16 & 31)};
  for (std::uint8_t c : levels)
    if (c) p.compound[p.depth++] = c;
  return p;
}

// How a setting is held and converted.
enum class Kind {
  Bytes,       // the value's bytes as they are (colours, small integers)
  Logical,     // a 32-bit value held as a 16-bit 0 or 1
  Real,        // a scale value, checked against its axis
  Pattern,     // colour (4) and style (1)
  Style,       // a pattern style byte
  GraphType,   // the chart type, checked against the capability table
  FewestPoints, MostPoints,
  TextItem, UseDefault,
  Explode,     // the current slice's bit of the exploded-slice mask
  Selection,   // CurrentSeries, CurrentSlice
  BindKind,    // BindType: the low 3 bits of the binding word
  StringId,    // a text item's string-list id
  Font,        // a part's font: id (16 bits stored, 32 read and set) and colour (32)
  FontId,      // the font's id alone
  FontPart,    // the font's face, size or style: a new font id made from the part's
  Format,      // a format id (16 bits); YAxis.Ticks.NumberFormat takes the labels' along
};
struct Place {
  std::uint8_t* at = nullptr;
  std::size_t width = 0;
  Kind kind = Kind::Bytes;
  int item = -1;          // text items
  std::size_t axis = 0;   // scale values: the axis block
  bool series = true;     // Selection: the series, else the slice
  std::uint16_t part = 0;  // FontPart: the font component
  std::uint8_t* also = nullptr;  // Format: a second place that follows it
};

std::uint16_t wordAt(const std::uint8_t* at) { return std::uint16_t(at[0] | at[1] << 8); }
void putWord(std::uint8_t* at, std::uint16_t v) {
  at[0] = std::uint8_t(v);
  at[1] = std::uint8_t(v >> 8);
}
double realAt(const std::uint8_t* at) {
  double v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

bool refusedLeaf(std::uint16_t id) {
  switch (id) {
    case 53: case 54: case 55: case 56: case 97: case 139: case 144: case 181: case 187: return true;
    default: return false;
  }
}
bool graphCompound(std::uint8_t id) { return (id >= kPRidOptions && id <= kPRidBaseFloor) || id == kPRidLabel; }

// A colour and pattern of an area at base: Color at base, Pattern at base + patternAt.
int areaPlace(std::uint8_t* base, std::size_t patternAt, const Path& p, int level, Place* out) {
  const std::uint8_t inner = p.at(level);
  if (inner == 0 && p.leaf == kPRidColor) *out = {base, 4};
  else if (inner == 0 && p.leaf == kPRidPattern) *out = {base + patternAt, 5, Kind::Pattern};
  else if (inner == kPRidPattern && p.depth == level + 1 && p.leaf == kPRidColor) *out = {base + patternAt, 4};
  else if (inner == kPRidPattern && p.depth == level + 1 && p.leaf == kPRidStyle) *out = {base + patternAt + 4, 1, Kind::Style};
  else return kPRCannotAccess;
  return 0;
}

// A font of a part (its id at font, its colour behind it) reached at the given level: the
// Font leaf itself, or one of its components one level down.
int fontPlace(std::uint8_t* font, const Path& p, int level, Place* out) {
  if (!font) return kPRCannotAccess;
  if (p.depth == level && p.leaf == kPRidFont) *out = {font, 6, Kind::Font};
  else if (p.depth != level + 1 || p.at(level) != kPRidFont) return kPRCannotAccess;
  else if (p.leaf == kPRidFontHandle) *out = {font, 2, Kind::FontId};
  else if (p.leaf == kPRidColor) *out = {font + 2, 4};
  else if (p.leaf == kPRidTypeface || p.leaf == kPRidFontSize || p.leaf == kPRidFontStyle) {
    *out = {font, 2, Kind::FontPart};
    out->part = p.leaf;
  } else return kPRCannotAccess;
  return 0;
}

// A text item's title compound (Title or Subtitle) at the given level, with the title's font
// (none for a series title, whose font has no chart part).
int titlePlace(const Path& p, int level, int item, Place* out, std::uint8_t* font = nullptr) {
  if (p.depth > level + 1 || (p.depth == level + 1 && p.at(level) == kPRidFont) || p.leaf == kPRidFont)
    return fontPlace(font, p, level + 1, out);
  if (p.depth != level + 1) return kPRCannotAccess;
  if (p.leaf == kPRidGraph_TitleText) *out = {nullptr, 0, Kind::TextItem, item};
  else if (p.leaf == kPRidUseDefault) *out = {nullptr, 0, Kind::UseDefault, item};
  else if (p.leaf == kPRidStringID) *out = {nullptr, 0, Kind::StringId, item};
  else return kPRCannotAccess;
  return 0;
}

bool formatLeaf(std::uint16_t id) {
  return id == kPRidDateFormat || id == kPRidTimeFormat || id == kPRidNumberFormat || id == kPRidTimeStampFormat;
}

// Where a path of the Graph lives in the records: 0, kNotOwnProperty, or an error.
int locate(Records& r, const Selection& sel, const Path& p, Place* out) {
  std::uint8_t* m = r.main.data();
  if (p.depth == 0) {
    switch (p.leaf) {
      case kPRidColor: *out = {m, 4}; return 0;
      case kPRidPattern: *out = {m + 4, 5, Kind::Pattern}; return 0;
      case kPRidFrame: *out = {m + 11, 7}; return 0;
      case kPRidGraphType: *out = {m + 9, 2, Kind::GraphType}; return 0;
      case kPRidMinXValues: *out = {m + 18, 2, Kind::FewestPoints}; return 0;
      case kPRidMaxXValues: *out = {m + 20, 2, Kind::MostPoints}; return 0;
      case kPRidMaxGroups: *out = {m + 24, 2}; return 0;
      case kPRidBindType: *out = {m + 30, 2, Kind::BindKind}; return 0;
      case kPRidCurrentSeries: *out = {nullptr, 0, Kind::Selection}; return 0;
      case kPRidCurrentSlice: *out = {nullptr, 0, Kind::Selection, -1, 0, false}; return 0;
      default: return refusedLeaf(p.leaf) ? kPRNotValid : kNotOwnProperty;
    }
  }
  const std::uint8_t outer = p.compound[0], inner = p.at(1);
  if (outer == kPRidFrame && p.depth == 1) {
    if (p.leaf == kPRidStyle) *out = {m + 11, 1};
    else if (p.leaf == kPRidColor) *out = {m + 12, 4};
    else if (p.leaf == kPRidThickness) *out = {m + 16, 2};
    else return kPRCannotAccess;
    return 0;
  }
  if (!graphCompound(outer)) return kNotOwnProperty;
  if (refusedLeaf(p.leaf)) return kPRNotValid;
  switch (outer) {
    case kPRidOptions: {
      if (p.depth != 1) return kPRCannotAccess;
      static constexpr std::uint16_t kOptions[] = {kPRidShowTitle, kPRidShowLegend, kPRidShowGrid, kPRidShowAxes,
                                                   kPRidShowLabels, kPRidRotation, kPRidElevation};
      for (std::size_t i = 0; i < 7; ++i)
        if (p.leaf == kOptions[i]) {
          *out = {m + 70 + 2 * i, 2, i < 5 ? Kind::Logical : Kind::Bytes};
          return 0;
        }
      return kPRCannotAccess;
    }
    case kPRidTitleBox:
      if (inner == kPRidGraph_Title) return titlePlace(p, 1, 0, out, m + 41);
      if (inner == kPRidSubtitle) return titlePlace(p, 1, 1, out, m + 47);
      return areaPlace(m + 32, 4, p, 1, out);
    case kPRidLegendBox:
      if (inner == 0 && p.leaf == kPRidLegendPos) {
        *out = {m + 53, 2};
        return 0;
      }
      if (p.leaf == kPRidFont || inner == kPRidFont) return fontPlace(m + 64, p, 1, out);
      return areaPlace(m + 55, 4, p, 1, out);
    case kPRidZAxis:
      // The Z axis has no record of its own: its tick font is the legend's.
      if (inner == kPRidTicks && p.depth >= 2) return fontPlace(m + 64, p, 2, out);
      return kPRCannotAccess;
    case kPRidXAxis:
    case kPRidYAxis: {
      const std::size_t axis = outer == kPRidXAxis ? kXBlock : kYBlock;
      if (inner == kPRidGraph_Title) return titlePlace(p, 1, outer == kPRidXAxis ? 3 : 2, out, m + axis + 38);
      if (inner == kPRidTicks && p.depth == 2 && formatLeaf(p.leaf)) {
        *out = {m + axis + 30, 2, Kind::Format};
        // The value labels show the Y axis's number format.
        if (outer == kPRidYAxis && p.leaf == kPRidNumberFormat) out->also = m + 86;
        return 0;
      }
      if (inner == kPRidTicks && p.depth >= 2 && (p.leaf == kPRidFont || p.at(2) == kPRidFont))
        return fontPlace(m + axis + 32, p, 2, out);
      if (inner == kPRidScale && p.depth == 2) {
        switch (p.leaf) {
          case kPRidAutoScale: *out = {m + axis, 2, Kind::Logical}; return 0;
          case kPRidLogarithmic: *out = {m + axis + 2, 2, Kind::Logical, -1, axis}; return 0;
          case kPRidLowValue: *out = {m + axis + 4, 8, Kind::Real, -1, axis}; return 0;
          case kPRidHighValue: *out = {m + axis + 12, 8, Kind::Real, -1, axis}; return 0;
          case kPRidIncrement: *out = {m + axis + 20, 8, Kind::Real, -1, axis}; return 0;
          default: return kPRCannotAccess;
        }
      }
      if (inner == kPRidTicks && p.depth == 2 && p.leaf == kPRidAlternate) {
        *out = {m + axis + 28, 2, Kind::Logical};
        return 0;
      }
      return kPRCannotAccess;
    }
    case kPRidSeries: {
      const std::uint32_t n = sel.series;
      if (inner == kPRidGraph_Title) {
        // The series title has no chart part: its font and line are read-only.
        if (p.depth == 2 && (p.leaf == kPRidGraph_TitleText || p.leaf == kPRidUseDefault || p.leaf == kPRidStringID))
          return titlePlace(p, 1, int(4 + n), out);
        return kPRCannotAccess;
      }
      if (n >= kSeriesCount) return kPRCannotAccess;
      std::uint8_t* e = r.series.data() + n * kSeriesEntry;
      if (inner == 0 && p.leaf == kPRidTypeOverride) *out = {e, 2};
      else if (inner == kPRidLine && p.depth == 2 && p.leaf == kPRidLineStyle) *out = {e + 4, 1};
      else if (inner == kPRidLine && p.depth == 2 && p.leaf == kPRidColor) *out = {e + 5, 4};
      else if (inner == kPRidLine && p.depth == 2 && p.leaf == kPRidThickness) *out = {e + 9, 2};
      else if (inner == kPRidMarker && p.depth == 2 && p.leaf == kPRidMarkerStyle) *out = {e + 2, 2};
      else if (inner == kPRidMarker && p.depth == 2 && p.leaf == kPRidMarkerSize)
        *out = {reinterpret_cast<std::uint8_t*>(&r.markerSizes[n]), 2};
      else return areaPlace(e + 11, 4, p, 1, out);
      return 0;
    }
    case kPRidSlice:
      if (p.depth == 1 && p.leaf == kPRidExplode) {
        *out = {nullptr, 0, Kind::Explode};
        return 0;
      }
      return kPRCannotAccess;  // the slices' colours have no place in the records
    case kPRidBackground:
    case kPRidLeftWall:
    case kPRidBackWall:
    case kPRidBaseFloor:
      return areaPlace(m + 182 + 9 * std::size_t(outer - kPRidBackground), 4, p, 1, out);
    case kPRidLabel:
      if (p.leaf == kPRidFont || inner == kPRidFont) return fontPlace(m + 88, p, 1, out);
      if (p.depth != 1) return kPRCannotAccess;
      if (p.leaf == kPRidLabelLocation) *out = {m + 84, 2};
      else if (p.leaf == kPRidNumberFormat) *out = {m + 86, 2, Kind::Format};
      // The labels' date format is the X axis's current format.
      else if (p.leaf == kPRidDateFormat) *out = {m + kXBlock + 30, 2, Kind::Format};
      else if (p.leaf == kPRidLabelFormat) *out = {reinterpret_cast<std::uint8_t*>(&r.labelFormat), 2};
      else return kPRCannotAccess;
      return 0;
    default:
      return kPRCannotAccess;
  }
}

bool styleAccepted(std::uint8_t s) { return XPCstyle(2, s) != 0; }

// The text of a text item as held in the pool; empty when it has none.
std::string poolText(const Records& r, int item) {
  if (item < 0 || std::size_t(item) >= r.textOffsets.size()) return {};
  const std::size_t at = r.textOffsets[std::size_t(item)];
  if (at == 0 || at >= r.textPool.size()) return {};
  const char* t = reinterpret_cast<const char*>(r.textPool.data() + at);
  return std::string(t, strnlen(t, std::min<std::size_t>(r.textPool.size() - at, 255)));
}

// Stores the text of an item in the pool: the old text is cut out and the new one put in its
// place (at offset 1 when the item had none), the offsets behind it moved by the difference.
void setPoolText(Records& r, int item, const std::string& text) {
  const std::size_t items = std::size_t(r.columnCount()) + 3;
  if (item < 0 || std::size_t(item) >= items) return;  // no text item of this Graph
  if (r.textOffsets.size() != items) r.textOffsets.resize(items, 0);
  if (r.textPool.empty()) r.textPool.push_back(0);
  const std::size_t old = r.textOffsets[std::size_t(item)];
  std::size_t at = 1, oldLength = 0;
  if (old && old < r.textPool.size()) {
    at = old;
    oldLength = strnlen(reinterpret_cast<const char*>(r.textPool.data() + old), r.textPool.size() - old) + 1;
    oldLength = std::min(oldLength, r.textPool.size() - old);
  }
  const std::size_t newLength = text.empty() ? 0 : text.size() + 1;
  std::vector<std::uint8_t> pool(r.textPool.begin(), r.textPool.begin() + std::ptrdiff_t(at));
  pool.insert(pool.end(), text.begin(), text.end());
  if (newLength) pool.push_back(0);
  pool.insert(pool.end(), r.textPool.begin() + std::ptrdiff_t(at + oldLength), r.textPool.end());
  const std::ptrdiff_t shift = std::ptrdiff_t(newLength) - std::ptrdiff_t(oldLength);
  for (std::size_t i = 0; i < items; ++i) {
    std::uint16_t& o = r.textOffsets[i];
    if (i != std::size_t(item) && o && o >= at + (old ? oldLength : 0)) o = std::uint16_t(std::ptrdiff_t(o) + shift);
  }
  r.textOffsets[std::size_t(item)] = newLength ? std::uint16_t(at) : 0;
  if (pool.size() <= 1) {
    pool.clear();
    std::fill(r.textOffsets.begin(), r.textOffsets.end(), std::uint16_t(0));
  }
  r.textPool = std::move(pool);
}

// The string-list id of a text item; 0 for none (items beyond the 20 have none).
std::int32_t stringIdOf(const Records& r, int item) {
  return item >= 0 && std::size_t(item) < r.stringIds.size() ? std::int32_t(r.stringIds[std::size_t(item)]) : 0;
}

bool userText(const Records& r, int item) {
  return item >= 0 && (std::uint32_t(r.word(kUserTexts)) | std::uint32_t(r.word(kUserTexts + 2)) << 16) >> (item % 32) & 1;
}
void setUserText(Records& r, int item, bool on) {
  std::uint32_t flags = std::uint32_t(r.word(kUserTexts)) | std::uint32_t(r.word(kUserTexts + 2)) << 16;
  const std::uint32_t bit = 1u << (item % 32);
  flags = on ? flags | bit : flags & ~bit;
  std::memcpy(r.main.data() + kUserTexts, &flags, 4);
}

std::string resourceString(unsigned id) {
  char buffer[80];
  return loadText(id, buffer, int(sizeof buffer)) > 0 ? std::string(buffer) : std::string();
}
std::string fieldOf(const Names* names, std::size_t column) {
  return names && column < names->fields.size() ? names->fields[column] : std::string();
}

}  // namespace

std::string itemText(const Records& r, const Names* names, int item) {
  if (userText(r, item)) {
    std::string t = poolText(r, item);
    if (!t.empty() || item != 0) return t;  // an empty chart title falls back to the generated one
  }
  const bool twoD = r.bindKind() == kBind2DSummary;
  switch (item) {
    case 0: {
      if (!names || names->table.empty()) return resourceString(28451);
      std::string t = names->table.substr(0, 39);
      for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
      t[0] = char(std::toupper(static_cast<unsigned char>(t[0])));
      return t;
    }
    case 1:
      if (!twoD) return {};
      return fieldOf(names, 1).empty() ? resourceString(28465) : resourceString(28462) + fieldOf(names, 1);
    case 2: {
      std::vector<std::string> bound;
      if (twoD) {
        if (!fieldOf(names, 2).empty()) bound.push_back(fieldOf(names, 2));
      } else {
        for (std::size_t c = 1; c < r.columnCount(); ++c)
          if (!fieldOf(names, c).empty()) bound.push_back(fieldOf(names, c));
      }
      if (bound.empty()) return resourceString(28464);
      return bound.size() == 1 ? bound[0] : resourceString(28454);
    }
    case 3: return fieldOf(names, 0).empty() ? resourceString(28463) : fieldOf(names, 0);
    default: return poolText(r, item);
  }
}

int putProperty(Records& r, Selection& sel, std::uint32_t code, const void* value) {
  if (!value) return kPRIllegalValue;
  const Path p = split(code);
  Place at;
  if (int rc = locate(r, sel, p, &at)) return rc;
  const auto* v = static_cast<const std::uint8_t*>(value);
  // The value's width follows its kind: logicals 32 bits, small integers 16.
  const auto v32 = [v] {
    std::int32_t n;
    std::memcpy(&n, v, 4);
    return n;
  };
  const auto v16 = [v] {
    std::int16_t n;
    std::memcpy(&n, v, 2);
    return n;
  };
  switch (at.kind) {
    case Kind::Bytes: std::memcpy(at.at, v, at.width); return 0;
    case Kind::Logical: {
      putWord(at.at, std::uint16_t(v32() & 1));
      // A logarithmic axis with a manual scale that a logarithm cannot take scales itself.
      std::uint8_t* axis = r.main.data() + at.axis;
      if (at.axis && (v32() & 1) && !(wordAt(axis) & 1) &&
          (realAt(axis + 4) <= 0 || realAt(axis + 12) <= 0 || realAt(axis + 20) <= 0))
        putWord(axis, 1);
      return 0;
    }
    case Kind::Real: {
      double d;
      std::memcpy(&d, v, sizeof d);
      const bool logarithmic = wordAt(r.main.data() + at.axis + 2) & 1;
      const bool increment = at.at == r.main.data() + at.axis + 20;
      if (!std::isfinite(d) || ((logarithmic || increment) && !(d > 0))) return kPRIllegalValue;
      std::memcpy(at.at, &d, sizeof d);
      return 0;
    }
    case Kind::Pattern:
      if (!styleAccepted(v[4])) return kPRIllegalValue;
      std::memcpy(at.at, v, 5);
      return 0;
    case Kind::Style:
      if (!styleAccepted(v[0])) return kPRIllegalValue;
      at.at[0] = v[0];
      return 0;
    case Kind::GraphType:
      if (v16() < 0 || !(chartCapabilities(v16()) & kTypeAllowed)) return kPRIllegalValue;
      putWord(at.at, std::uint16_t(v16()));
      return 0;
    case Kind::FewestPoints:
    case Kind::MostPoints: {
      // The fewest points never exceed the most: the other bound follows.
      const std::uint16_t n = std::uint16_t(v16());
      std::uint8_t* other = r.main.data() + (at.kind == Kind::FewestPoints ? 20 : 18);
      if (at.kind == Kind::FewestPoints ? n > wordAt(other) : n < wordAt(other)) putWord(other, n);
      putWord(at.at, n);
      return 0;
    }
    case Kind::TextItem: {
      const char* text = static_cast<const char*>(value);
      const std::size_t length = strnlen(text, 256);
      // An item whose text comes from the string list keeps that text.
      if (stringIdOf(r, at.item) > 0) return 0;
      if (length > kMostItemText) return kPRIllegalValue;
      if (std::size_t(at.item) >= std::size_t(r.columnCount()) + 3) return 0;
      setPoolText(r, at.item, std::string(text, length));
      setUserText(r, at.item, length > 0);
      return 0;
    }
    case Kind::UseDefault:
      setUserText(r, at.item, !(v32() & 1));
      return 0;
    case Kind::Explode: {
      if (sel.slice >= 32) return 0;  // the mask holds the first 32 slices
      for (std::size_t n = 0; n < kSeriesCount; ++n) {
        std::uint8_t* mask = r.series.data() + n * kSeriesEntry + 20;
        std::uint32_t bits;
        std::memcpy(&bits, mask, 4);
        bits = v32() ? bits | 1u << sel.slice : bits & ~(1u << sel.slice);
        std::memcpy(mask, &bits, 4);
      }
      return 0;
    }
    case Kind::StringId: {
      const std::int32_t id = v32();
      if (id < 0) return kPRIllegalValue;
      if (std::size_t(at.item) >= kStringIds) return 0;  // no id for a series beyond the 16
      if (r.stringIds.size() != kStringIds) r.stringIds.assign(kStringIds, 0);
      r.stringIds[std::size_t(at.item)] = std::uint32_t(id);
      return 0;
    }
    case Kind::BindKind: {
      const std::int16_t kind = v16();
      if (kind < 1 || kind > 3) return kPRIllegalValue;
      // Another kind converts the bindings to it, which is not built yet: the kind stays.
      return kind == r.bindKind() ? 0 : kPRCannotAccess;
    }
    case Kind::Selection: {
      const std::uint16_t n = std::uint16_t(v16());
      if (at.series) sel.series = n != 0 && n <= r.columnCount() ? n - 1u : 0;
      else sel.slice = n != 0 ? n - 1u : 0;
      return 0;
    }
    case Kind::Font:
      putWord(at.at, std::uint16_t(v32()));
      std::memcpy(at.at + 2, v + 4, 4);
      return 0;
    case Kind::FontId: putWord(at.at, std::uint16_t(v32())); return 0;
    case Kind::FontPart: {
      // A part without a font of its own starts from the screen's default font.
      const FontId from = wordAt(at.at) ? FontId(wordAt(at.at)) : fonGetDefaultFont(1);
      FontId made = 0;
      if (at.part == kPRidTypeface) made = fonPutFaceName(from, static_cast<const char*>(value));
      else if (at.part == kPRidFontSize) made = fonPutSize(from, WORD(v32()));
      else made = fonPutAttributes(from, DWORD(v32()));
      if (made) putWord(at.at, made);
      return 0;
    }
    case Kind::Format:
      putWord(at.at, std::uint16_t(v16()));
      if (at.also) putWord(at.also, std::uint16_t(v16()));
      return 0;
  }
  return kPRCannotAccess;
}

int textItemOf(const Records& r, const Selection& sel, std::uint32_t code) {
  Place at;
  if (locate(const_cast<Records&>(r), sel, split(code), &at)) return -1;
  return at.kind == Kind::TextItem || at.kind == Kind::UseDefault || at.kind == Kind::StringId ? at.item : -1;
}

int getProperty(const Records& r, const Selection& sel, const Names* names, std::uint32_t code, void* value) {
  if (!value) return kPRIllegalValue;
  const Path p = split(code);
  Records& held = const_cast<Records&>(r);  // located for reading only
  Place at;
  if (int rc = locate(held, sel, p, &at)) return rc;
  auto* out = static_cast<std::uint8_t*>(value);
  const std::int32_t one = 1, zero = 0;
  switch (at.kind) {
    case Kind::Bytes:
    case Kind::Real:
    case Kind::Pattern:
    case Kind::Style:
    case Kind::GraphType:
    case Kind::FewestPoints:
    case Kind::MostPoints: std::memcpy(out, at.at, at.width); return 0;
    case Kind::Logical: std::memcpy(out, wordAt(at.at) ? &one : &zero, 4); return 0;
    case Kind::TextItem: {
      const std::string t = itemText(r, names, at.item).substr(0, 255);
      std::memcpy(out, t.c_str(), t.size() + 1);
      return 0;
    }
    case Kind::UseDefault: std::memcpy(out, userText(r, at.item) ? &zero : &one, 4); return 0;
    case Kind::Explode: {
      std::uint32_t bits;
      std::memcpy(&bits, r.series.data() + 20, 4);
      const std::int32_t d = sel.slice < 32 && (bits >> sel.slice & 1) ? 40 : 0;
      std::memcpy(out, &d, 4);
      return 0;
    }
    case Kind::StringId: {
      const std::int32_t id = stringIdOf(r, at.item);
      std::memcpy(out, &id, 4);
      return 0;
    }
    case Kind::BindKind: {
      const std::int16_t kind = std::int16_t(r.bindKind());
      std::memcpy(out, &kind, 2);
      return 0;
    }
    case Kind::Selection: {
      const std::int16_t n = std::int16_t((at.series ? sel.series : sel.slice) + 1);
      std::memcpy(out, &n, 2);
      return 0;
    }
    case Kind::Font: {
      const std::uint32_t id = wordAt(at.at);
      std::memcpy(out, &id, 4);
      std::memcpy(out + 4, at.at + 2, 4);
      return 0;
    }
    case Kind::FontId: {
      const std::uint32_t id = wordAt(at.at);
      std::memcpy(out, &id, 4);
      return 0;
    }
    case Kind::FontPart: {
      const FontId id = wordAt(at.at) ? FontId(wordAt(at.at)) : fonGetDefaultFont(1);
      if (at.part == kPRidTypeface) {
        const char* face = fonGetFaceName(id);
        std::snprintf(reinterpret_cast<char*>(out), 32, "%s", face ? face : "");
        return 0;
      }
      const std::int32_t n = at.part == kPRidFontSize ? fonGetPointSize(id) : std::int32_t(fonGetAttributes(id));
      std::memcpy(out, &n, 4);
      return 0;
    }
    case Kind::Format: std::memcpy(out, at.at, 2); return 0;
  }
  return kPRCannotAccess;
}

namespace {
// Where the records hold font ids and format ids.
constexpr std::size_t kFontAt[] = {41, 47, 64, 88, kXBlock + 32, kXBlock + 38, kYBlock + 32, kYBlock + 38};
constexpr std::size_t kFormatAt[] = {86, kXBlock + 30, kYBlock + 30};
}  // namespace

void mapDocumentIds(Records& r, bool toLive) {
  std::uint8_t* m = r.main.data();
  // A load takes what the catalogs answer (a document id they do not map becomes their first
  // font, or no format); a save keeps an id the catalog cannot map.
  for (std::size_t at : kFontAt) {
    FontId id = wordAt(m + at);
    if (!id) continue;
    if (toLive) fonGetLoadID(&id);
    else if (fonGetSaveID(&id) != 0) continue;
    putWord(m + at, id);
  }
  for (std::size_t at : kFormatAt) {
    WORD id = wordAt(m + at);
    if (!id) continue;
    if (toLive) FmtGetLoadID(&id);
    else if (FmtGetSaveID(&id) != 0) continue;
    putWord(m + at, id);
  }
}

namespace {

// The chart engine's fill code of a pattern style byte (kind in the low 2 bits, index above),
// and back.
int fillCode(std::uint8_t style) {
  const int kind = style & 3, index = style >> 2;
  if (kind == 1) return 156 + index;
  if (kind == 2 && index < 22) return 162 + index;
  return 1;
}
std::uint8_t styleOf(int code) {
  if (code >= 156 && code <= 161) return std::uint8_t(1 | (code - 156) << 2);
  if (code >= 162 && code <= 191) return std::uint8_t(2 | (code - 162) << 2);
  return 0;
}
// An area of the records (colour, then the pattern's colour and style at patternAt) into a part.
void intoArea(const std::uint8_t* at, std::size_t patternAt, SD_ATTRAREA* a) {
  std::uint32_t colour, patternColour;
  std::memcpy(&colour, at, 4);
  std::memcpy(&patternColour, at + patternAt, 4);
  a->pattern = colour == kNoColour ? 0 : fillCode(at[patternAt + 4]);
  a->color = colour;
  a->bkColor = patternColour;
}
void fromArea(const SD_ATTRAREA* a, std::uint8_t* at, std::size_t patternAt) {
  const std::uint32_t colour = a->pattern == 0 ? kNoColour : a->color;
  std::memcpy(at, &colour, 4);
  std::memcpy(at + patternAt, &a->bkColor, 4);
  at[patternAt + 4] = styleOf(a->pattern);
}
int logPixels() {
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}
// The axis blocks and the chart's axes: X the category axis, Y the value axis.
VALUEAXIS* axisOf(GraphRec* g, std::size_t block) { return block == kXBlock ? g->axis(2) : g->axis(0); }

}  // namespace

void applyToChart(const Records& r, const Names* names, GraphRec* g) {
  if (!g) return;
  const std::uint8_t* m = r.main.data();
  g->titleBox.shown = wordAt(m + 70) & 1;
  g->legend.shown = wordAt(m + 72) & 1;
  g->valueAxis.majorGrid = wordAt(m + 74) & 1;
  g->valueAxis.shown = g->categoryAxis.shown = wordAt(m + 76) & 1;
  g->dataLabels.showDataLabels = wordAt(m + 78) & 1;
  g->view.angle1 = float(std::int16_t(wordAt(m + 80)) * kRadians);
  g->view.angle2 = float(std::int16_t(wordAt(m + 82)) * kRadians);
  g->dataLabels.labelPosition = wordAt(m + 84);
  g->legend.placement = wordAt(m + 53);
  intoArea(m + 32, 4, &g->titleBox.area);
  intoArea(m + 55, 4, &g->legend.area);
  intoArea(m + 182, 4, &g->plotFrame.area);
  for (int w = 0; w < 3; ++w) intoArea(m + 191 + 9 * w, 4, &g->walls.area[w]);
  for (std::size_t block : {kXBlock, kYBlock}) {
    VALUEAXIS* a = axisOf(g, block);
    a->autoScale = wordAt(m + block) & 1;
    a->logScale = wordAt(m + block + 2) & 1;
    if (!a->autoScale) {
      a->minValue = realAt(m + block + 4);
      a->maxValue = realAt(m + block + 12);
      a->step = realAt(m + block + 20);
    }
  }
  // The titles; an empty chart title is not pushed.
  const std::string title = itemText(r, names, 0);
  if (!title.empty()) g->titleText.setLine1String(title.c_str());
  g->subtitleText.setLine1String(itemText(r, names, 1).c_str());
  g->valueTitle.setLine1String(itemText(r, names, 2).c_str());
  g->categoryTitle.setLine1String(itemText(r, names, 3).c_str());
  // The parts' fonts: a part with a font id draws in that font of the form (the chart asks the
  // Graph to open it), in its colour; a part without one keeps the chart's own.
  const auto font = [m](std::size_t at, SD_ATTRTEXT* t) {
    if (!wordAt(m + at)) return;
    t->pointSize = -1;
    t->style = wordAt(m + at);
    std::memcpy(&t->color, m + at + 2, 4);
  };
  font(41, &g->titleText.text);
  font(47, &g->subtitleText.text);
  font(64, &g->legend.text);
  font(88, &g->dataLabels.labelText);
  font(kXBlock + 32, &axisOf(g, kXBlock)->axisText);
  font(kXBlock + 38, &g->categoryTitle.text);
  font(kYBlock + 32, &axisOf(g, kYBlock)->axisText);
  font(kYBlock + 38, &g->valueTitle.text);
  // The number formats of the ticks and the value labels; none keeps the chart's.
  if (wordAt(m + kXBlock + 30)) axisOf(g, kXBlock)->numberFormat = wordAt(m + kXBlock + 30);
  if (wordAt(m + kYBlock + 30)) axisOf(g, kYBlock)->numberFormat = wordAt(m + kYBlock + 30);
  if (wordAt(m + 86)) g->dataLabels.labelFormat = wordAt(m + 86);
  const int dpi = logPixels();
  std::uint32_t exploded = 0;
  for (std::size_t n = 0; n < kSeriesCount; ++n) {
    const std::uint8_t* e = r.series.data() + n * kSeriesEntry;
    g->seriesInfo[n].kind = wordAt(e);
    g->markers[n].shape = wordAt(e + 2);
    g->markers[n].size = r.markerSizes[n];
    g->seriesLine[n].style = e[4];
    std::memcpy(&g->seriesLine[n].color, e + 5, 4);
    const std::int64_t twips = std::int16_t(wordAt(e + 9));
    g->seriesLine[n].width = int((twips * (std::int64_t(dpi) * 65536 / 1440) + 32768) / 65536);
    intoArea(e + 11, 4, &g->seriesArea[n]);
    if (n == 0) std::memcpy(&exploded, e + 20, 4);
  }
  for (int k = 0; k < 32; ++k) set_explode_distance(&g->pie, k, exploded >> k & 1 ? 40 : 0);
}

namespace {
// A chart record as the Graph makes one: the engine's settings with the Graph's own changes.
GraphRec* newChart() {
  GraphRec* g = newGRAPHREC(0);
  if (!g) return nullptr;
  g->init(1, "MS Sans Serif");
  g->setNumSeries(2);
  g->setNumData(10);
  g->titleText.text.color = 0;
  g->legend.boxStyle = 0;
  g->background.area.pattern = 0;
  g->background.boxStyle = 0;
  g->dataLabels.showDataLabels = 0;
  g->legend.area.pattern = 0;  // the legend box has no colour
  return g;
}
}  // namespace

Records newRecords() {
  Records r;
  GraphRec* g = newChart();
  std::uint8_t* m = r.main.data();
  std::memset(m, 0xFF, 4);  // no colour
  putWord(m + 18, 8);
  putWord(m + 20, 8);
  putWord(m + 24, 8);
  r.setColumnCount(3);
  m[30] = 1;  // Tabular
  putWord(m + 218, 10);
  if (!g) {
    putWord(m + 9, 1);
    return r;
  }
  putWord(m + 9, std::uint16_t(g->getType()));
  putWord(m + 70, std::uint16_t(g->titleBox.shown != 0));
  putWord(m + 72, std::uint16_t(g->legend.shown != 0));
  putWord(m + 74, std::uint16_t(g->valueAxis.majorGrid != 0));
  putWord(m + 76, std::uint16_t(g->valueAxis.shown != 0));
  putWord(m + 78, std::uint16_t(g->dataLabels.showDataLabels != 0));
  putWord(m + 80, std::uint16_t(int(g->view.angle1 * kDegrees + 0.5)));
  putWord(m + 82, std::uint16_t(int(g->view.angle2 * kDegrees + 0.5)));
  putWord(m + 84, std::uint16_t(g->dataLabels.labelPosition));
  putWord(m + 53, std::uint16_t(g->legend.placement));
  fromArea(&g->titleBox.area, m + 32, 4);
  fromArea(&g->legend.area, m + 55, 4);
  fromArea(&g->plotFrame.area, m + 182, 4);
  for (int w = 0; w < 3; ++w) fromArea(&g->walls.area[w], m + 191 + 9 * w, 4);
  for (std::size_t block : {kXBlock, kYBlock}) {
    const VALUEAXIS* a = axisOf(g, block);
    putWord(m + block, std::uint16_t(a->autoScale != 0));
    putWord(m + block + 2, std::uint16_t(a->logScale != 0));
    std::memcpy(m + block + 4, &a->minValue, 8);
    std::memcpy(m + block + 12, &a->maxValue, 8);
    std::memcpy(m + block + 20, &a->step, 8);
  }
  const int dpi = logPixels();
  for (std::size_t n = 0; n < kSeriesCount; ++n) {
    std::uint8_t* e = r.series.data() + n * kSeriesEntry;
    putWord(e, std::uint16_t(g->seriesInfo[n].kind));
    putWord(e + 2, std::uint16_t(g->markers[n].shape));
    r.markerSizes[n] = std::uint16_t(g->markers[n].size);
    e[4] = std::uint8_t(g->seriesLine[n].style);
    std::memcpy(e + 5, &g->seriesLine[n].color, 4);
    putWord(e + 9, std::uint16_t(std::int64_t(g->seriesLine[n].width) * 65536 / (std::int64_t(dpi) * 65536 / 1440)));
    fromArea(&g->seriesArea[n], e + 11, 4);
  }
  deleteGRAPHREC(g);
  return r;
}

// Shared with the drawing: the chart record a Graph's chart starts from.
GraphRec* makeChart() { return newChart(); }

}  // namespace layoutrt::graphrec
