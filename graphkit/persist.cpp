// The persisted chart record: each live part written to its stored twin and read back, and
// the default record that every stored chart is a delta against.
#include <cfloat>
#include <cstring>

#include "engine.h"
#include "persist.h"

namespace {

void defaultText(SD_ATTRTEXT* t) {
  // Zeroing everything first gives the bytes after the short face name a fixed value, so the
  // default record comes out the same on each call.
  memset(t, 0, sizeof *t);
  t->pointSize = 8;
  strcpy(t->face, "Helv");
}

SD_ATTRAREA defaultArea(int s, uint32_t c, uint32_t b) {
  SD_ATTRAREA a{};
  a.pattern = s;
  a.color = c;
  a.bkColor = b;
  a.borderWidth = 1;
  return a;
}

// Face names are padded with zeros after their terminator.
void copyText(SD_ATTRTEXT* to, const SD_ATTRTEXT& from) {
  *to = from;
  // The bounded length copes with a name that fills the array without a terminator, where nothing
  // is left to clear. Otherwise old bytes behind the name would show up as differences from the
  // default record.
  size_t n = strnlen(from.face, sizeof from.face);
  memset(to->face + n, 0, sizeof to->face - n);
}

int b(uint32_t word, int bit) { return (word >> bit) & 1; }
// Returns the changed word and leaves its argument alone: setBit(3, 5, 1) is 35, and b(35, 5)
// reads the 1 back.
uint32_t setBit(uint32_t word, int bit, int on) { return on ? word | (1u << bit) : word & ~(1u << bit); }

// Flags become separate 0 or 1 fields, so a nonzero value such as 7 in shown is stored as 1. Bits
// of axisFlags and axisFlags2 that have no field here are not stored, among them bit 4 of
// axisFlags.
void exportAxis(const VALUEAXIS& a, VALUEAXIS_1* p) {
  memset(p, 0, sizeof *p);
  p->kind = a.axisRole;
  p->shown = a.shown ? 1 : 0;
  p->autoScale = a.autoScale ? 1 : 0;
  p->maxValue = a.maxValue;
  p->minValue = a.minValue;
  p->step = a.step;
  p->originValue = a.originValue;
  p->unitDivisor = a.unitDivisor;
  p->logScale = a.logScale;
  p->labelMaxChars = a.labelMaxChars;
  p->autoSkip = a.autoSkip ? 1 : 0;
  p->labelLayout = a.labelLayout;
  p->labelSkip = a.labelSkip;
  p->tickStyle = a.tickStyle;
  p->minorTicks = a.minorTicks;
  p->majorGrid = a.majorGrid ? 1 : 0;
  p->minorGrid = a.minorGrid ? 1 : 0;
  p->lines[0] = a.tickLine;
  p->lines[1] = a.gridLine;
  p->lines[2] = a.minorTickLine;
  p->lines[3] = a.minorGridLine;
  p->reserved[0] = a.reserved90;
  p->reserved[1] = a.reserved94;
  p->reserved[2] = a.reserved98;
  for (int k = 0; k < 4; k++) p->flagBits[k] = b(a.axisFlags, k);
  copyText(&p->text, a.axisText);
  p->numberFormat = a.numberFormat;
  memcpy(&p->rect, &a.rect, sizeof(RECT));
  // Fixed limits, not taken from the axis; importAxis does not read them.
  p->extremes[0] = -DBL_MAX;
  p->extremes[1] = DBL_MAX;
  // Bit 5 is the one prepare toggles while it turns an axis round, so an export should happen
  // outside a pass, when cleanUp has put it back.
  p->reversed = b(a.axisFlags, 5);
  for (int k = 0; k < 3; k++) p->flag2Bits[k] = b(a.axisFlags2, k);
}

void importAxis(VALUEAXIS& a, const VALUEAXIS_1& p) {
  a.axisRole = p.kind;
  a.shown = p.shown != 0;
  a.autoScale = p.autoScale != 0;
  a.maxValue = p.maxValue;
  a.minValue = p.minValue;
  a.step = p.step;
  a.originValue = p.originValue;
  a.unitDivisor = p.unitDivisor;
  a.logScale = p.logScale;
  a.labelMaxChars = p.labelMaxChars;
  a.autoSkip = p.autoSkip != 0;
  a.labelLayout = p.labelLayout;
  a.labelSkip = p.labelSkip;
  a.tickStyle = p.tickStyle;
  a.minorTicks = p.minorTicks;
  a.majorGrid = p.majorGrid != 0;
  a.minorGrid = p.minorGrid != 0;
  a.tickLine = p.lines[0];
  a.gridLine = p.lines[1];
  a.minorTickLine = p.lines[2];
  a.minorGridLine = p.lines[3];
  a.reserved90 = p.reserved[0];
  a.reserved94 = p.reserved[1];
  a.reserved98 = p.reserved[2];
  // Merges bit by bit into the live word, so bits without a stored field keep their present value.
  for (int k = 0; k < 4; k++) a.axisFlags = setBit(a.axisFlags, k, p.flagBits[k] != 0);
  a.axisText = p.text;
  // A stored name may fill the array without a terminator; this forces one.
  a.axisText.face[31] = 0;
  a.numberFormat = p.numberFormat;
  memcpy(&a.rect, &p.rect, sizeof(RECT));
  a.axisFlags = setBit(a.axisFlags, 5, p.reversed != 0);
  for (int k = 0; k < 3; k++) a.axisFlags2 = setBit(a.axisFlags2, k, p.flag2Bits[k] != 0);
  a.axisFlags2 &= ~8u;  // restored by the extended record
  a.unitsPosition = 0;
}

template <class Rec>
void header(const Chart_Object& o, Rec* p) {
  p->shown = o.shown ? 1 : 0;
  // Of the object's flags, bit 0 alone is stored; readHeader likewise changes no other bit.
  p->automatic = o.flags & 1;
  memcpy(&p->rect, &o.rect, sizeof(RECT));
}

template <class Rec>
void readHeader(Chart_Object& o, const Rec& p) {
  o.shown = p.shown != 0;
  o.flags = setBit(o.flags, 0, p.automatic != 0);
  memcpy(&o.rect, &p.rect, sizeof(RECT));
}

void copyLine(char* to, const char* from) {
  // Clears all 39 bytes, which also ends a 38-character line and turns a null line into an empty
  // one.
  memset(to, 0, 39);
  if (from) strncpy(to, from, 38);
}

}  // namespace

void gkExportChart(GraphRec* g, GraphRec_1* p) {
  // Zeroes the padding and any field not set below, so equal charts give equal records.
  memset(p, 0, sizeof *p);
  p->version = 20;
  // Types from 40 up are stored as type 1, so reading such a record back does not bring the
  // original type back.
  p->type = g->type >= 40 ? 1 : g->type;
  for (int k = 0; k < 4; k++) exportAxis(*g->axis(k), &p->axes[k]);
  header(g->titleBox, &p->titleBox);
  p->titleBox.boxStyle = g->titleBox.boxStyle;
  p->titleBox.area = g->titleBox.area;
  for (int i = 0; i < 6; i++) {
    TEXTOBJECT& t = *g->textObject(i);
    TEXTOBJECT_1& q = p->texts[i];
    header(t, &q);
    q.width = t.textWidth;
    q.height = t.textHeight;
    copyLine(q.line1, t.line1);
    copyLine(q.line2, t.line2);
    copyText(&q.text, t.text);
  }
  p->dataRef = 0;  // a host's reference means nothing in a stored chart
  p->numSeries = g->nSeries;
  p->numData = g->nData;
  p->reversePoints = g->reversePoints;
  p->reverseSeries = g->reverseSeries;
  p->transpose = g->transpose;
  header(g->plotFrame, &p->frame);
  for (int k = 0; k < 5; k++) p->frame.edges[k] = b(g->plotFrame.frameFlags, k);
  p->frame.area = g->plotFrame.area;
  LEGEND& l = g->legend;
  header(l, &p->legend);
  p->legend.keyFlag = l.keyFlag;
  copyText(&p->legend.text, l.text);
  p->legend.placement = l.placement;
  p->legend.area = l.area;
  p->legend.symbolWidth = l.symbolWidth;
  p->legend.symbolHeight = l.symbolHeight;
  p->legend.fixedCount = l.fixedCount;
  p->legend.boxStyle = l.boxStyle;
  p->pie = g->pie;
  p->bar = {g->bar.b0, g->bar.w1, g->bar.w5, g->bar.hiloStyle, g->bar.b13};
  p->background.area = g->background.area;
  p->background.boxStyle = g->background.boxStyle;
  p->walls = g->walls;
  p->view = g->view;
  p->surface = g->surface;
  p->dataLabels = g->dataLabels;
  // The whole part was copied just above; this second copy clears the bytes behind the face name.
  copyText(&p->dataLabels.labelText, g->dataLabels.labelText);
  for (int i = 0; i < GK_SLOTS; i++) {
    p->markers[i] = {g->markers[i].shape, g->markers[i].size};
    p->fills[i] = g->seriesArea[i];
    p->lines[i] = g->seriesLine[i];
    p->faces[i] = g->seriesFaces[i];
    p->info[i] = {g->seriesInfo[i].axis, g->seriesInfo[i].kind, g->seriesInfo[i].third};
    p->legendSymbol[i] = g->legendSymbol[i];
  }
}

void gkImportChart(GraphRec* g, const GraphRec_1* p) {
  g->version = 21;
  // An unknown type number in the record leaves the chart's type as it is. Type and descriptor
  // change together, since the passes call the descriptor's slots while other code tests the type.
  if (p->type != g->type && ((p->type >= 0 && p->type < GK_TYPES) || p->type == GK_NOCHART)) {
    g->type = p->type;
    g->desc = gkDescriptor(p->type);
  }
  for (int k = 0; k < 4; k++) importAxis(*g->axis(k), p->axes[k]);
  // These two bits are forced, whatever the record holds: clear for the value axis and set for the
  // second value axis.
  g->valueAxis.axisFlags2 &= ~3u;
  g->value2Axis.axisFlags2 |= 3u;
  readHeader(g->titleBox, p->titleBox);
  g->titleBox.boxStyle = p->titleBox.boxStyle;
  g->titleBox.area = p->titleBox.area;
  for (int i = 0; i < 6; i++) {
    TEXTOBJECT& t = *g->textObject(i);
    const TEXTOBJECT_1& q = p->texts[i];
    readHeader(t, q);
    t.textWidth = q.width;
    t.textHeight = q.height;
    t.textFlags = 0;
    char line[39];
    // The stored line may lack a terminator, so it goes through a local buffer whose last byte is
    // zero. The second copy writes the same 38 bytes and leaves that zero in place.
    memcpy(line, q.line1, 38);
    line[38] = 0;
    t.setLine1String(line);
    memcpy(line, q.line2, 38);
    t.setLine2String(line);
    t.text = q.text;
    t.text.face[31] = 0;
  }
  g->dataRef = nullptr;
  // The record's counts are not read back: the chart has no data until the host supplies its
  // reference and counts again.
  g->skip = g->nData = g->nSeries = 0;
  g->reversePoints = p->reversePoints;
  g->reverseSeries = p->reverseSeries;
  g->transpose = p->transpose;
  readHeader(g->plotFrame, p->frame);
  for (int k = 0; k < 5; k++) g->plotFrame.frameFlags = setBit(g->plotFrame.frameFlags, k, p->frame.edges[k] != 0);
  // Bit 5 is not stored, so an imported chart starts with the usual order in GraphRec::draw, draw2
  // before draw3.
  g->plotFrame.frameFlags &= ~32u;
  g->plotFrame.area = p->frame.area;
  LEGEND& l = g->legend;
  readHeader(l, p->legend);
  l.keyFlag = p->legend.keyFlag;
  l.text = p->legend.text;
  l.text.face[31] = 0;
  l.placement = p->legend.placement;
  l.area = p->legend.area;
  l.symbolWidth = p->legend.symbolWidth;
  l.symbolHeight = p->legend.symbolHeight;
  l.fixedCount = p->legend.fixedCount;
  l.boxStyle = p->legend.boxStyle;
  g->pie = p->pie;
  // The count must fit the 20 entries of the slice list: 25 becomes 20 and -1 becomes 0.
  if (g->pie.count < 0 || g->pie.count > 20) g->pie.count = g->pie.count < 0 ? 0 : 20;
  g->bar.b0 = p->bar.b0;
  g->bar.w1 = p->bar.w1;
  g->bar.w5 = p->bar.w5;
  g->bar.hiloStyle = p->bar.hiloStyle;
  g->bar.b13 = p->bar.b13;
  // These three have no stored twin, so each import gives them the same fixed values instead of
  // leaving the previous chart's.
  g->bar.w14 = 5;
  g->bar.w18 = 1;
  g->bar.w22 = 0;
  g->background.area = p->background.area;
  g->background.boxStyle = p->background.boxStyle;
  g->background.drawBackground = 0;
  g->walls = p->walls;
  g->view = p->view;
  g->surface = p->surface;
  g->dataLabels = p->dataLabels;
  g->dataLabels.labelText.face[31] = 0;
  for (int i = 0; i < GK_SLOTS; i++) {
    g->markers[i].shape = p->markers[i].shape;
    g->markers[i].size = p->markers[i].size;
    g->markers[i].flags &= ~1u;
    g->seriesArea[i] = p->fills[i];
    g->seriesLine[i] = p->lines[i];
    g->seriesFaces[i] = p->faces[i];
    g->seriesInfo[i] = {p->info[i].axis, p->info[i].kind, p->info[i].third};
    g->legendSymbol[i] = p->legendSymbol[i];
  }
  g->dirty = 255;
}

// Stored charts hold their differences from this record, so changing a value here changes what
// existing ones mean when read. Fields not set below are zero.
void gkDefaultRecord(GraphRec_1* d) {
  memset(d, 0, sizeof *d);
  d->version = 20;
  d->type = 1;
  // Axes 0 and 2 start visible, 1 and 3 hidden.
  static const int kShown[4] = {1, 0, 1, 0};
  for (int k = 0; k < 4; k++) {
    VALUEAXIS_1& a = d->axes[k];
    a.kind = k;
    a.shown = kShown[k];
    a.autoScale = 1;
    a.step = 1.0;
    a.unitDivisor = 1.0;
    a.autoSkip = 1;
    a.tickStyle = 5;
    a.minorTicks = 1;
    a.majorGrid = a.minorGrid = 1;
    // The fourth line, which importAxis hands to minorGridLine, has style 5; the others have style
    // 0. All four have width 1 and colour 0.
    for (int i = 0; i < 4; i++) a.lines[i] = {i == 3 ? 5 : 0, 1, 0};
    a.flagBits[0] = a.flagBits[1] = 1;
    defaultText(&a.text);
    a.numberFormat = 2;
    a.extremes[0] = -DBL_MAX;
    a.extremes[1] = DBL_MAX;
  }
  d->titleBox.automatic = 1;
  RECT box{10, 10, 100, 90};
  memcpy(&d->titleBox.rect, &box, sizeof box);
  d->titleBox.boxStyle = 1;
  d->titleBox.area = defaultArea(0, RGB(0, 0, 255), RGB(255, 255, 255));
  static const RECT kTextRects[6] = {{55, 12, 55, 12}, {55, 10, 55, 10}, {}, {}, {}, {}};
  for (int i = 0; i < 6; i++) {
    TEXTOBJECT_1& t = d->texts[i];
    // The third, fourth and fifth texts are shown; the first two and the last are hidden.
    t.shown = i >= 2 && i <= 4;
    t.automatic = 1;
    memcpy(&t.rect, &kTextRects[i], sizeof(RECT));
    defaultText(&t.text);
  }
  d->frame.shown = d->frame.automatic = 1;
  for (int k = 0; k < 5; k++) d->frame.edges[k] = 1;
  d->frame.area = defaultArea(0, RGB(255, 255, 255), RGB(0, 0, 255));
  d->legend.automatic = 1;
  d->legend.keyFlag = 1;
  defaultText(&d->legend.text);
  d->legend.area = defaultArea(0, RGB(0, 0, 255), RGB(255, 255, 255));
  d->legend.symbolWidth = 15;
  d->legend.symbolHeight = 12;
  d->legend.boxStyle = 6;
  // 255 marks an entry as free, which is what getDataPtr looks for when a slice has no entry of
  // its own.
  for (int i = 0; i < 20; i++) d->pie.list[i].key2 = 255;
  d->pie.word124 = 2;
  d->pie.word128 = 1;
  // Positional, in the order gkExportChart uses: b0, w1, w5, hiloStyle, b13.
  d->bar = {141, 2, 0, 0, 5};
  d->background.area = defaultArea(1, RGB(255, 255, 255), RGB(255, 255, 255));
  d->background.boxStyle = 1;
  d->walls.w[0] = d->walls.w[1] = d->walls.w[2] = 1;
  d->walls.area[0] = d->walls.area[1] = defaultArea(1, RGB(255, 255, 200), RGB(255, 255, 255));
  d->walls.area[2] = defaultArea(1, RGB(128, 128, 0), RGB(255, 255, 255));
  d->walls.word90 = 60;
  // These angles differ from those VIEW3D::init gives a live view; the stored default has to keep
  // its own.
  d->view.angle1 = d->view.angle2 = 1.0f;
  d->view.w8 = -1000;
  d->view.w12 = 5000;
  d->view.w16 = 1;
  // With the other two components zero this is already a unit vector, the form setLightSource
  // stores.
  d->view.light[2] = 1.0;
  d->view.w116 = 300;
  d->view.w120 = 200;
  d->view.w152 = 1660;
  d->view.w156 = 1000;
  d->surface = {{1, 2, 0, 0}};
  defaultText(&d->dataLabels.labelText);
  d->dataLabels.labelFormat = 34;
  d->dataLabels.labelPosition = 5;
  static const uint32_t kColor[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
  static const uint32_t kDark[4] = {RGB(128, 0, 0), RGB(0, 128, 0), RGB(0, 0, 128), RGB(128, 128, 0)};
  // The four colours repeat over the slots: slot 5 takes entry 1, a green fill with dark green
  // faces.
  for (int i = 0; i < 16; i++) {
    d->markers[i] = {0, 10};
    d->fills[i] = defaultArea(1, kColor[i % 4], RGB(255, 255, 255));
    d->lines[i] = {0, 1, 0};
    for (int k = 0; k < 5; k++) d->faces[i].face[k] = defaultArea(1, kDark[i % 4], RGB(255, 255, 255));
    d->legendSymbol[i] = 3;
  }
}
