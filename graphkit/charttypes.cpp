// The chart-type descriptor table: the slots and the four words of every chart type, the
// type holder's operations and the capability inquiries a host asks.

#include "chartctx.h"
#include "engine.h"

namespace {

// Turns a table of rows, one per chart type, into descriptors holding routines and flag words, and
// answers questions about a type from them. The descriptors are built once, on the first lookup,
// and setType points a record's desc at one of them. Capability inquiries then read single bits of
// its flags, with exceptions for types whose series differ from one another. The tag methods build
// on those inquiries to decide which element a series is drawn as.
enum LegendRoutine { kLegendPlain, kLegendPie, kLegendNone };
enum ExtentRoutine { kExtent2d, kExtent3d, kExtentOuter, kExtentNone };

struct TypeRow {
  int type;
  const char* kind;
  LegendRoutine legend;
  ExtentRoutine extent;
  int elementTag, legendKey, seriesStyle;
  uint32_t flags;
};

// The builder uses a row's position as its type number, so the rows must stay in type order.
const TypeRow kRows[GK_TYPES] = {
#include "data/charttypes.inc"
};

void legendNothing(LEGEND*) {}
void legendPlain(LEGEND* l) { l->draw(); }
// Reports zero points through count, so a caller that reads the count finds none to use.
int noNibs(POINT*, int* count, int, int, int) {
  *count = 0;
  return 0;
}
// Leaves the rectangle untouched when no chart is current, so the caller should have filled it
// beforehand.
void extentOuter(RECT* r) {
  if (gkChart()) *r = gkChart()->extentRect;
}
void extentNone(RECT*) {}

bool categoryType(int t) {
  return t == 1 || t == 4 || t == 5 || t == 9 || t == 10 || t == 33 || t == 35 || (t >= 46 && t <= 49);
}

struct Table {
  ChartDescriptor d[GK_TYPES + 1]{};  // room for a 63rd that no type selects
  // Fills the slots common to all types first and the family's slots after, so what a family
  // assigns wins, as with hit2 for the category types. A type named in no condition falls through
  // to gkBindComposite.
  Table() {
    for (int t = 0; t < GK_TYPES; t++) {
      const TypeRow& row = kRows[t];
      ChartDescriptor& e = d[t];
      e.elementTag = row.elementTag;
      e.legendKey = row.legendKey;
      e.seriesStyle = row.seriesStyle;
      e.flags = row.flags;
      e.drawLast = gkDrawTitles;
      // Pie legends get the empty routine here as well; gkBindPie is told by its last argument
      // that the row asks for one.
      e.drawLegend = row.legend == kLegendPlain ? legendPlain : legendNothing;
      e.hit2 = undecided;
      switch (row.extent) {
        case kExtent2d: e.extent = Get2dExtent; break;
        case kExtentOuter: e.extent = extentOuter; break;
        case kExtentNone: e.extent = extentNone; break;
        case kExtent3d: e.extent = Get3dExtent; break;
      }
      if (categoryType(t) || t == 3) {
        e.compute = t == 3 ? gkAreaCompute : gkCategoryCompute;
        e.draw1 = gkCategoryDrawFrame;
        e.draw2 = gkCategoryDrawAxes;
        e.draw3 = t == 3 ? gkAreaDrawData : gkCategoryDrawData;
        e.begin = gkCategoryBegin;
        e.end = gkCategoryEnd;
        e.nibs = gkCategoryNibs;
        e.hit1 = t == 3 ? gkAreaHit : gkCategoryHit;
        e.hit2 = gkCategoryHit2;
      } else if (t == 6 || t == 34 || (t >= 50 && t <= 52) || (t >= 55 && t <= 58)) {
        gkBindStacked(t, e);
      } else if (t == 8 || t == 32) {
        gkBindHighLow(t, e);
      } else if (t == 0 || t == 19 || t == 44) {
        gkBindXY(t, e);
      } else if (t == 2 || t == 7 || t == 40 || t == 41 || t == 59 || t == 15 || t == 16 || t == 42 || t == 43 || t == 60) {
        gkBindPie(t, e, row.legend == kLegendPie);
      } else if (t == 45 || t == 61) {
        gkBindRadar(e);
      } else if (t == 11 || t == 13 || t == 18 || (t >= 24 && t <= 26) || t == 28 || t == 53 || t == 54) {
        gkBindBar3d(t, e);
      } else if (t == 17 || t == 27 || t == 38 || t == 39) {
        gkBindSurface3d(t, e);
      } else if (t == 14) {
        gkBindArea3d(e);
      } else if (t == 12 || t == 29) {
        gkBindRibbons3d(t, e);
      } else {  // 20-23, 30, 31, 36 and 37
        gkBindComposite(t, e);
      }
    }
    // Has to follow the loop, since entry 19 is complete only then.
    d[GK_TYPES] = d[19];
    d[GK_TYPES].nibs = noNibs;
  }
};

// The local static is built on the first call, so a GraphRec constructed during program start-up
// still finds a filled table.
const Table& table() {
  static const Table t;
  return t;
}

// Wider than the set given to gkBindPie: types 20 to 23 count as pies for inquiry 15 although
// gkBindComposite sets them up.
bool pieFamily(int t) {
  return t == 2 || t == 7 || t == 15 || t == 16 || (t >= 20 && t <= 23) || (t >= 40 && t <= 43) || t == 59 || t == 60;
}

}  // namespace

// Needs one ROWKIND per type. If GK_TYPES grows without a new entry, the extra pointers are
// silently null.
const char* const gkTypeKind[GK_TYPES] = {
#define ROWKIND(i) kRows[i].kind
    ROWKIND(0),  ROWKIND(1),  ROWKIND(2),  ROWKIND(3),  ROWKIND(4),  ROWKIND(5),  ROWKIND(6),  ROWKIND(7),  ROWKIND(8),
    ROWKIND(9),  ROWKIND(10), ROWKIND(11), ROWKIND(12), ROWKIND(13), ROWKIND(14), ROWKIND(15), ROWKIND(16), ROWKIND(17),
    ROWKIND(18), ROWKIND(19), ROWKIND(20), ROWKIND(21), ROWKIND(22), ROWKIND(23), ROWKIND(24), ROWKIND(25), ROWKIND(26),
    ROWKIND(27), ROWKIND(28), ROWKIND(29), ROWKIND(30), ROWKIND(31), ROWKIND(32), ROWKIND(33), ROWKIND(34), ROWKIND(35),
    ROWKIND(36), ROWKIND(37), ROWKIND(38), ROWKIND(39), ROWKIND(40), ROWKIND(41), ROWKIND(42), ROWKIND(43), ROWKIND(44),
    ROWKIND(45), ROWKIND(46), ROWKIND(47), ROWKIND(48), ROWKIND(49), ROWKIND(50), ROWKIND(51), ROWKIND(52), ROWKIND(53),
    ROWKIND(54), ROWKIND(55), ROWKIND(56), ROWKIND(57), ROWKIND(58), ROWKIND(59), ROWKIND(60), ROWKIND(61),
#undef ROWKIND
};

// GK_NOCHART borrows the descriptor of type 19, so such a chart still has routines to call. Other
// values out of range give null. The result points into the static table and must not be freed.
const ChartDescriptor* gkDescriptor(int type) {
  if (type == GK_NOCHART) return &table().d[19];
  if (type < 0 || type >= GK_TYPES) return nullptr;
  return &table().d[type];
}

// Returns 0 and changes nothing for the present type or one out of range. GK_NOCHART is accepted
// even when already set. The bit is or-ed into dirty, so earlier marks survive.
int GraphRec::setType(int t) {
  if (t != GK_NOCHART && (t == type || t < 0 || t >= GK_TYPES)) return 0;
  type = t;
  desc = gkDescriptor(t);
  dirty |= 2;
  return 1;
}

int GraphRec::typeFlag(int bit) const {
  if (!desc) return 0;
  return (desc->flags >> bit) & 1;
}

int GraphRec::defaultSeriesStyle() const { return desc ? desc->seriesStyle : 0; }

int GraphRec::inquire(int code, int a) const {
  // Codes 0 to 9 map onto flag bits 10 to 19, so code 4 reads bit 14. Code 1 also requires the
  // title box to be shown.
  if (code >= 0 && code <= 9) {
    if (code == 1 && !titleBox.shown) return 0;
    return typeFlag(10 + code);
  }
  // Per-series kinds: never for type 32, nor for the high-low series 0-3 of type 8.
  auto seriesException = [&](int bit) { return (type == 32 || (type == 8 && a <= 3)) ? 0 : typeFlag(bit); };
  switch (code) {
    case 10: return typeFlag(1);
    case 11: return typeFlag(24);
    case 12: return typeFlag(25);
    case 13: return typeFlag(26);
    case 14: return typeFlag(27);
    case 15: return pieFamily(type) ? 1 : 0;
    case 16: return typeFlag(2);
    case 17: return typeFlag(4);
    case 18: return typeFlag(30);
    case 19: return typeFlag(29);
    case 20: return typeFlag(5);
    case 21: return seriesException(20);
    case 22: return seriesException(21);
    case 23: return typeFlag(22);
    case 24:
      // For these types only the last series qualifies: with nSeries 3, a = 2 answers 1 while 0
      // and 1 answer 0.
      if (type == 6 || type == 50 || type == 55 || type == 56) return a + 1 == nSeries ? 1 : 0;
      if (type == 8 || type == 32) return (a >= 1 && a <= 3) ? 0 : 1;
      return typeFlag(28);
    case 25: return (type == 32 && a > 3) ? 1 : 0;
    // Unlike the other codes, this one answers an alignment from 1 to 3, not a yes or no.
    case 26: return getLabelAlign(a);
    default: return 0;
  }
}

int GraphRec::isValidTag(int tag, unsigned a, unsigned b) const {
  int series = int(a), point = int(b);
  getTrueDataPt(series, point);
  switch (tag) {
    case 11: return typeFlag(25);
    case 46: return typeFlag(27);
    case 45: return inquire(24, series);
    // The unsigned comparison checks both ends at once: a series of -1 becomes a huge number and
    // fails.
    case 48: return unsigned(series) < unsigned(nSeries) && unsigned(point) < unsigned(nData);
    default: return 1;
  }
}

// A series' own kind counts only if the type permits it. Series 2 of type 8 with kind 1 gets the
// type's default style, because inquiry 21 answers 0 there.
int GraphRec::seriesStyleOf(int series) const {
  const SeriesInfo& si = seriesInfo[series & 15];
  if (si.kind >= 1 && si.kind <= 3 && inquire(21, series)) return si.kind;
  return defaultSeriesStyle();
}

// Resolves only the general tags 48 and 22; others come back unchanged. A permitted kind of the
// series wins over the type's rule. Without one, type 30 gives 8 for slot 0 and 7 for the rest.
// Kind 4 is accepted here, though seriesStyleOf stops at 3.
int GraphRec::getDirectTag(int tag, int series) const {
  if (tag != 48 && tag != 22) return tag;
  static const int kKindTag[5] = {0, 7, 8, 10, 35};
  int slot = series & 15;
  int kind = seriesInfo[slot].kind;
  if (kind >= 1 && kind <= 4 && inquire(21, slot)) return kKindTag[kind];
  switch (type) {
    case 8: return slot < 4 ? 35 : 8;
    case 30: return slot ? 7 : 8;
    case 31: return slot ? 7 : 10;
    case 32: return slot <= 3 ? 35 : 7;
    default: return desc ? desc->elementTag : 0;
  }
}

// Goes the opposite way from getDirectTag, folding the element tags into 48. The step loses
// detail: 7 and 8 both become 48, and the series is needed to tell them apart again.
int GraphRec::getIndirectTag(int tag) const {
  switch (tag) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 35:
    case 40:
    case 43:
    case 44:
    case 48:
    case 49: return 48;
    default: return tag;
  }
}

// Works from the element the series is really drawn as, so giving a series another kind can move
// its labels. Tag 7 gives 3 in type 6 but 1 in type 1.
int GraphRec::getLabelAlign(int series) const {
  int tag = getDirectTag(48, series);
  if (tag == 7) return (type == 6 || type == 11 || type == 24 || type == 25 || type == 26) ? 3 : 1;
  if (tag == 8 || tag == 19 || tag == 35) return 2;
  return 3;
}
