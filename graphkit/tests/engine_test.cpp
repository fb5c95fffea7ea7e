// The chart engine's entry points, chart record, type table, errors and number stack, and
// its arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine.h"
#include "win32/sysinfo.h"

namespace engine_test {

// Joins the pieces of captured debug output into one string, so a search also finds a message that
// was written in several pieces.
std::string debugText() {
  std::string all;
  for (const std::string& s : vrplat::TakeDebugOutput()) all += s;
  return all;
}

// The current chart, the last error and the catch level live outside the chart a test creates, so
// the engine is reset both before and after each test.
struct Engine : ::testing::Test {
  void SetUp() override { gkResetEngine(); }
  void TearDown() override { gkResetEngine(); }
};

TEST_F(Engine, VersionTextAndItsTerminator) {
  char buffer[20];
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetMossgroveVersion(buffer), buffer);
  EXPECT_STREQ(buffer, "Mossgrove 20");
  // The text has 12 characters and its terminator sits at index 12, so index 13 is the first byte
  // that must still hold the fill.
  EXPECT_EQ(buffer[13], 'x');
  EXPECT_EQ(OpenGraphDLL(5), 1);
  EXPECT_EQ(CloseGraphDLL(), 1);
}

TEST_F(Engine, NewChartsAreAlikeWhateverTheirArgument) {
  GraphRec* a = newGRAPHREC(123);
  GraphRec* b = newGRAPHREC(0);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->getType(), 1);
  EXPECT_EQ(b->getType(), 1);
  // A new record is not yet set up: its version stays 0 and its data call-back null until init
  // runs, which sets version 21.
  EXPECT_EQ(a->version, 0);
  EXPECT_EQ(a->cb.data, nullptr);
  EXPECT_EQ(a->getDirty(), b->getDirty());
  EXPECT_EQ(a->numSeries(), b->numSeries());
  EXPECT_EQ(SizeofGraphRec(), int(sizeof(GraphRec)));
  deleteGRAPHREC(a);
  deleteGRAPHREC(b);
  deleteGRAPHREC(nullptr);
}

TEST_F(Engine, SetTypeRefusesTheSameTypeAndTypesOutsideTheTable) {
  GraphRec g;
  EXPECT_EQ(g.setType(1), 0);  // already type 1
  ASSERT_EQ(g.setType(5), 1);
  // Cleared here so that the refused call below can be seen to leave the chart unmarked.
  g.setDirty(0);
  EXPECT_EQ(g.setType(5), 0);
  EXPECT_EQ(g.getDirty(), 0);
  // Type 1000 is accepted although it lies outside the table. It borrows the descriptor of type 19
  // and, unlike type 5 above, is accepted again when it is already set.
  EXPECT_EQ(g.setType(1000), 1);
  EXPECT_EQ(g.setType(1000), 1);
  EXPECT_EQ(g.descriptor(), gkDescriptor(19));
  EXPECT_EQ(g.getDirty(), 2);
  // 62 is the first number past the table, and 999 and 1001 are the neighbours of the one accepted
  // exception. A refusal keeps the type set before.
  for (int bad : {62, 63, -1, 999, 1001}) {
    EXPECT_EQ(g.setType(bad), 0) << bad;
    EXPECT_EQ(g.getType(), 1000);
  }
  // The chart comes back even when the type is refused, so the return value does not tell whether
  // the change was made; the type has to be read again.
  EXPECT_EQ(ChangeGraphType(&g, 70), &g);
  EXPECT_EQ(g.getType(), 1000);
}

// The table as one: every type's four words against the rows a host relies on.
TEST_F(Engine, DescriptorTableWordsAndInquiries) {
  struct Row {
    int type, tag, key, style;
    uint32_t flags;
  };
  const Row rows[] = {{0, 19, 3, 2, 0x1227FE02},  {1, 7, 1, 1, 0x1677FF02},  {3, 44, 4, 3, 0x0607FD82},
                      {5, 8, 1, 2, 0x1637FE82},   {9, 7, 1, 1, 0x1677FD06},  {10, 0, 1, 2, 0x10000300},
                      {37, 19, 1, 3, 0x1527FF82}, {46, 0, 1, 1, 0x0E07FE04}, {61, 8, 1, 2, 0x12027E82}};
  for (const Row& r : rows) {
    const ChartDescriptor* d = gkDescriptor(r.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->elementTag, r.tag) << r.type;
    EXPECT_EQ(d->legendKey, r.key) << r.type;
    EXPECT_EQ(d->seriesStyle, r.style) << r.type;
    EXPECT_EQ(d->flags, r.flags) << r.type;
  }
  int slotsSet = 0;
  for (int t = 0; t < GK_TYPES; t++) {
    const ChartDescriptor* d = gkDescriptor(t);
    EXPECT_EQ(d->flags & 0x80800000u, 0u) << t;  // bits 23 and 31 are clear everywhere
    // Adds 1 only for a type whose twelve pointers are all set, so the total reaches GK_TYPES only
    // if no type lacks one.
    slotsSet += d->compute && d->draw1 && d->draw2 && d->draw3 && d->begin && d->end && d->drawLegend && d->drawLast &&
                d->nibs && d->hit1 && d->hit2 && d->extent;
  }
  EXPECT_EQ(slotsSet, GK_TYPES);
  EXPECT_EQ(gkDescriptor(62), nullptr);
  // Types 46-49 draw like category charts with their axes exchanged.
  for (int t = 46; t <= 49; t++) {
    EXPECT_EQ(gkDescriptor(t)->compute, gkDescriptor(1)->compute);
    EXPECT_TRUE(gkDescriptor(t)->flags & 4);
  }

  GraphRec g;
  g.init(1, "");
  g.setType(8);
  // Type 8 uses its first four series as high, low, open and close. This inquiry answers 1 from
  // the fifth series (index 4) on, which is drawn separately.
  for (int s = 0; s < 4; s++) EXPECT_EQ(g.inquire(21, s), 0) << s;
  EXPECT_EQ(g.inquire(21, 4), 1);
  g.setType(6);
  g.setNumSeries(5);
  // With five series only the last one, index 4, answers 1, so the answer depends on the series
  // count set just before.
  for (int s = 0; s < 5; s++) EXPECT_EQ(g.inquire(24, s), s == 4 ? 1 : 0) << s;
  g.setType(2);
  EXPECT_EQ(g.inquire(15, 0), 1);
  g.setType(1);
  EXPECT_EQ(g.inquire(15, 0), 0);
  EXPECT_EQ(g.inquire(16, 0), 0);
  EXPECT_EQ(g.inquire(99, 0), 0);
}

TEST_F(Engine, InitDefaultsOfTheRecord) {
  GraphRec g;
  g.init(1, "");
  EXPECT_EQ(g.version, 21);
  EXPECT_EQ(g.numSeries(), 3);
  EXPECT_EQ(g.numData(), 7);
  EXPECT_EQ(g.valueAxis.shown, 1);
  EXPECT_EQ(g.value2Axis.shown, 0);
  EXPECT_EQ(g.categoryAxis.shown, 1);
  EXPECT_EQ(g.seriesAxis.shown, 0);
  EXPECT_EQ(g.legend.shown, 0);
  for (const SD_ATTRTEXT* t : {&g.valueAxis.axisText, &g.titleText.text, &g.legend.text, &g.dataLabels.labelText})
    EXPECT_STREQ(t->face, "Helv");
  // EXPECT_EQ takes its arguments by reference; the unary plus hands it a copy of the field's
  // value instead.
  EXPECT_EQ(+(g.titleText.text.pointSize), 24);
  EXPECT_EQ(+(g.titleText.text.style & 1), 1u);
  EXPECT_EQ(+(g.subtitleText.text.pointSize), 18);
  EXPECT_EQ(+(g.seriesArea[0].color), RGB(0, 0, 255));
  EXPECT_EQ(+(g.seriesArea[11].color), +(g.seriesArea[14].color));
  // The first face is a darker shade of the series' own colour: half of blue 255, rounded down, is
  // 127.
  EXPECT_EQ(+(g.seriesFaces[0].face[0].color), RGB(0, 0, 127));
  EXPECT_EQ(g.getDriver(), &g.ownDriver);
  GraphRec h;
  // A first argument of 0 selects other defaults: the background colour of the areas is 0 and the
  // walls have no thickness. A face name that is passed in replaces Helv in the texts.
  h.init(0, "Arial");
  EXPECT_STREQ(h.valueTitle.text.face, "Arial");
  EXPECT_EQ(+(h.seriesArea[0].bkColor), 0u);
  EXPECT_EQ(+(h.walls.word90), 0);
}

TEST_F(Engine, CopiesOwnTheirTextLines) {
  GraphRec a, b;
  a.init(1, "");
  b.init(1, "");
  a.titleText.setLine1String("Sales");
  b.titleText.setLine1String("Other");
  // Kept to show that copyStyle leaves both the line buffer and its text with the target, whereas
  // the assignment further down copies the text into a buffer separate from the source's.
  char* mine = b.titleText.line1;
  b.copyStyle(a);
  EXPECT_EQ(b.titleText.line1, mine);
  EXPECT_STREQ(b.titleText.getLine1String(), "Other");
  b = a;
  EXPECT_STREQ(b.titleText.getLine1String(), "Sales");
  EXPECT_NE(b.titleText.line1, a.titleText.line1);
  {
    // The copy is destroyed at the end of this block. The source's text is read again afterwards,
    // which would fail if both shared one buffer.
    TEXTOBJECT copy(a.titleText);
    EXPECT_STREQ(copy.getLine1String(), "Sales");
  }
  EXPECT_STREQ(a.titleText.getLine1String(), "Sales");
  std::string fifty(50, 'q');
  a.titleText.setLine1String(fifty.c_str());
  // Longer text is cut, not refused: of 50 characters 38 are kept. A null pointer, tried next,
  // leaves an empty text.
  EXPECT_EQ(strlen(a.titleText.getLine1String()), 38u);
  a.titleText.setLine1String(nullptr);
  EXPECT_STREQ(a.titleText.getLine1String(), "");
}

TEST_F(Engine, PartAddressesReachTheirRecords) {
  GraphRec g;
  g.init(1, "");
  // Builds the part address from its kind and two indices. For a title the second index picks a
  // text line, and 0 means the title record itself.
  auto at = [&](int kind, int first, int second, int* index = nullptr) {
    tagGRAPHOBJECT o{kind, first, second};
    return GetGraphPtr(&g, &o, index);
  };
  EXPECT_EQ(at(24, 0, 2), g.categoryTitle.line2);
  EXPECT_EQ(at(24, 0, 0), reinterpret_cast<char*>(&g.categoryTitle));
  // Series numbers past the 16 slots start over: 18 - 16 = 2, so series 18 shares the area of
  // series 2.
  EXPECT_EQ(at(7, 18, 0), reinterpret_cast<char*>(&g.seriesArea[2]));
  EXPECT_EQ(at(12, 0, 0), reinterpret_cast<char*>(&g.valueAxis));
  EXPECT_EQ(at(1, 0, 0), reinterpret_cast<char*>(&g.value2Axis));
  // The walls have parts 0 to 2, so part 3 has no address and yields null.
  EXPECT_EQ(at(16, 0, 3), nullptr);
  EXPECT_EQ(at(23, 0, 0), nullptr);
  int index = -1;
  EXPECT_EQ(at(40, 1, 4, &index), reinterpret_cast<char*>(&g.pie));
  EXPECT_EQ(index, 0);  // the first free entry
  // Tags of a series fold by its kind; alignment of its labels.
  g.seriesInfo[1].kind = 2;
  EXPECT_EQ(g.getDirectTag(48, 1), 8);
  EXPECT_EQ(g.getDirectTag(48, 0), 7);
  EXPECT_EQ(g.getLabelAlign(0), 1);
  EXPECT_EQ(g.getLabelAlign(1), 2);
  EXPECT_EQ(g.getIndirectTag(8), 48);
  // After init the chart has 3 series and 7 points, so series 2 with point 6 is the last valid
  // pair and series 3 is already outside.
  EXPECT_EQ(g.isValidTag(48, 2, 6), 1);
  EXPECT_EQ(g.isValidTag(48, 3, 0), 0);
  // The secondary axis shows while a series is assigned to it.
  g.seriesInfo[2].axis = 1;
  EXPECT_EQ(g.setY2Show(), 1);
  EXPECT_EQ(g.value2Axis.shown, 1);
}

TEST_F(Engine, FillEffectHandlesAndMarkers) {
  GraphRec g;
  g.init(1, "");
  uint16_t* table[N_HSFXS];
  ASSERT_EQ(getpHSFXs(&g, table), table);
  EXPECT_EQ(table[0], &g.categoryAxis.axisText.hsfx);
  EXPECT_EQ(table[2], &g.valueAxis.axisText.hsfx);
  EXPECT_EQ(table[4], &g.titleText.text.hsfx);
  EXPECT_EQ(table[10], &g.titleBox.area.hsfx);
  EXPECT_EQ(table[18], &g.dataLabels.labelText.hsfx);
  EXPECT_EQ(table[19], &g.seriesArea[0].hsfx);
  EXPECT_EQ(table[20], &g.seriesFaces[0].face[0].hsfx);
  EXPECT_EQ(table[N_HSFXS - 1], &g.seriesFaces[15].face[4].hsfx);
  // A set drops repeats, so a size of N_HSFXS proves that no handle is listed twice.
  std::set<uint16_t*> distinct(table, table + N_HSFXS);
  EXPECT_EQ(distinct.size(), size_t(N_HSFXS));
  EXPECT_EQ(debugText().find("N_HSFXS"), std::string::npos);
  // setMarker stores what differs and marks the chart changed only then.
  g.setDirty(0);
  // Passes the stored values straight back, with the low flag bit as the last argument, so nothing
  // differs and the chart must stay unmarked.
  g.setMarker(3, unsigned(g.markers[3].shape), g.markers[3].size, int(g.markers[3].flags & 1));
  EXPECT_EQ(g.getDirty(), 0);
  g.setMarker(3, 7, 12, 0);
  EXPECT_EQ(g.getDirty(), 1);
  EXPECT_EQ(g.markers[3].shape, 7);
  EXPECT_EQ(g.markers[3].size, 12);
  EXPECT_EQ(g.markers[3].flags & 1, 0u);
  g.setDirty(0);
  g.setMarker(16, 1, 1, 1);  // no such slot
  EXPECT_EQ(g.getDirty(), 0);
}

TEST_F(Engine, CurrentChartAndItsCountsFromTheDevice) {
  GraphRec g;
  g.init(1, "");
  SetGRAPHREC(&g);
  EXPECT_EQ(GetGRAPHREC(), &g);
  SetGRAPHREC(nullptr);
  EXPECT_EQ(GetGRAPHREC(), nullptr);
  // Becoming current with 1 replaces the counts init gave, 3 series and 7 points, by what the
  // device answers.
  g.becomeCurrent(1);
  EXPECT_EQ(g.numSeries(), 1);  // this system's device answers 1 series and 10 points
  EXPECT_EQ(g.numData(), 10);
  GraphRec* n = newGRAPHREC(0);
  n->init(1, "");
  n->becomeCurrent(0);
  // Deleting the current chart must also clear the engine's pointer to it and the device;
  // otherwise later calls would reach freed memory.
  deleteGRAPHREC(n);
  EXPECT_EQ(GetGRAPHREC(), nullptr);
  EXPECT_EQ(gkDevice(), nullptr);
}

TEST_F(Engine, MissingValuesAndDefaultCallBacks) {
  GraphRec g;
  g.init(1, "");
  double v = -1;
  EXPECT_EQ(g.getData(4, 2, &v), 1);
  EXPECT_EQ(v, 4.0);
  // The call-back reports success but delivers the missing marker. getData turns that into a
  // result of 0 and records code 1 in the static wErrCode.
  g.cb.data = [](void*, unsigned, unsigned, double* out) {
    *out = GK_MISSING;
    return 1;
  };
  EXPECT_EQ(g.getData(0, 0, &v), 0);
  EXPECT_EQ(GraphRec::wErrCode, 1);
  char b[64] = "untouched";
  g.realToStr(0.125, b, 64);
  EXPECT_STREQ(b, "12.50%");
  strcpy(b, "untouched");
  // With room for one byte nothing is written at all, not even a terminator, so the old text
  // stays.
  g.realToStr(3, b, 1);
  EXPECT_STREQ(b, "untouched");
  g.realToStr(3, b, 48);
  EXPECT_STREQ(b, "($3.00)");
  // The expand call-back terminates its target, also for a source longer than the target.
  char small[5];
  memset(small, 'x', sizeof small);
  EXPECT_EQ(g.cb.expand(nullptr, const_cast<char*>("abcdefgh"), small, 5), 1);
  EXPECT_STREQ(small, "abcd");
}

TEST_F(Engine, ErrorsRecordTheLastCodeAndTheStackReportsItsLimits) {
  GraphRec g;
  g.init(1, "");
  // setChartError takes no chart: it reaches g only because g is the current one.
  g.becomeCurrent(0);
  setChartError(GKERR_LOG);
  setChartError(GKERR_TICKS);
  EXPECT_EQ(g.errorCode, GKERR_TICKS);
  g.errorCode = 0;
  // The stack holds 24 numbers. The 25th push, 999, is dropped with an error and leaves the others
  // intact, so the pops return 230 down to 0.
  for (int i = 0; i < 24; i++) pushSaved(i * 10);
  EXPECT_EQ(g.errorCode, 0);
  pushSaved(999);
  EXPECT_EQ(g.errorCode, GKERR_PUSH);
  for (int i = 23; i >= 0; i--) EXPECT_EQ(popSaved(), i * 10);
  EXPECT_TRUE(savedEmpty());
  g.errorCode = 0;
  EXPECT_EQ(popSaved(), 0);
  EXPECT_EQ(g.errorCode, GKERR_POP);

  EXPECT_EQ(log10OfValue(1000), 3);
  g.errorCode = 0;
  // The logarithm of 0 is answered with 0, which is also the logarithm of 1; only the error code
  // tells the two apart.
  EXPECT_EQ(log10OfValue(0), 0);
  EXPECT_EQ(g.errorCode, GKERR_LOG);

  for (int i = 0; i < 5; i++) increment_catch_level();
  EXPECT_EQ(gkEngine().catchLevel, 4);
  std::string debug = debugText();
  EXPECT_NE(debug.find("increment_catch_level():  too many.\n\r"), std::string::npos);
  // Lowering the level from 0 is reported but still carried out, which leaves it at -1.
  gkEngine().catchLevel = 0;
  decrement_catch_level();
  EXPECT_EQ(gkEngine().catchLevel, -1);
  EXPECT_NE(debugText().find("decrement_catch_level():  not enough\n\r"), std::string::npos);
  EXPECT_EQ(setCatchState(0), 1);
}

TEST_F(Engine, SineTableAndScaledArithmetic) {
  // Angles are in tenths of a degree and sines are scaled to 32767: 300 is 30 degrees, and half of
  // 32767 rounds to 16384. Negative angles and full turns wrap, so -900 equals 2700.
  struct {
    int angle, sine;
  } cases[] = {{0, 0}, {300, 16384}, {900, 32767}, {2700, -32767}, {-900, -32767}, {3600, 0}, {305, 16631}};
  for (auto& c : cases) EXPECT_EQ(isin(c.angle), c.sine) << c.angle;
  EXPECT_EQ(icos(0), 32767);
  int rem = 0;
  // 7 * 5 = 35, and 35 / 3 is 11 with 2 left over. In mulDiv below a divisor of zero gives 0
  // instead of a fault.
  EXPECT_EQ(mulDivRem(7, 5, 3, &rem), 11);
  EXPECT_EQ(rem, 2);
  EXPECT_EQ(mulDiv(5, 3, 0), 0);
  // -300 / 256 is about -1.17 and gives -1; an arithmetic shift right by 8 would round down to -2.
  EXPECT_EQ(mul256(-3, 100), -1);
  EXPECT_EQ(roundHalfAway(-2.5), -3);
  EXPECT_EQ(roundHalfAway(2.5), 3);
  EXPECT_EQ(polarX(0, 10), 10);
  // A quarter turn points up, which is negative because y grows downwards on the screen.
  EXPECT_EQ(polarY(3.14159265358979 / 2, 10), -10);
  double pair[2] = {1, 2};
  markMissingPair(pair);
  EXPECT_EQ(isMissingPair(pair), 1);
  setXYClipWindow(10, 0, 10, 0);
  // The window runs from 0 to 10 both ways. 20 is outside in x and -5 in y, and each sets its own
  // bit; a point inside gives 0.
  EXPECT_EQ(clipCode(20, -5), 0x08 | 0x04);
  EXPECT_EQ(clipCode(5, 5), 0);
}

TEST_F(Engine, EvenSpacesSpreadTheRemainder) {
  // 10 over 3 spaces is 3 with 1 left over, giving steps of 4, 3, 3; -10 gives -3, -3, -4. Either
  // way the last position lands exactly on the end. A count of 0 or 9000 yields no steps, and the
  // start is repeated.
  struct {
    int from, to, n;
    std::vector<int> want;
  } cases[] = {{0, 10, 3, {0, 4, 7, 10}},
               {0, -10, 3, {0, -3, -6, -10}},
               {5, 20, 0, {5, 5, 5}},
               {5, 20, 9000, {5, 5, 5}},
               {0, 10, 1, {0, 10}}};
  for (auto& c : cases) {
    EvenSpaces e(c.from, c.to, c.n);
    for (size_t i = 0; i < c.want.size(); i++) EXPECT_EQ(e.next(), c.want[i]) << c.from << ".." << c.to << " " << i;
  }
  EvenSpaces e(0, 10, 3);
  e.next();
  EXPECT_EQ(e.peek(), 4);
  e.reset();
  // The offset shifts the positions that follow: after the reset the next would be 0, and with 2
  // added it is 2.
  e.offset(2);
  EXPECT_EQ(e.next(), 2);
}

TEST_F(Engine, PartGeometry) {
  Chart_Object o;
  o.rect = {10, 20, 30, 50};
  // Moving keeps the size: the rectangle is 20 wide and 30 high, so from the origin its far corner
  // is at 20, 30.
  o.moveTo(0, 0);
  EXPECT_EQ(o.rect.right, 20);
  EXPECT_EQ(o.rect.bottom, 30);
  o.rect = {30, 50, 10, 20};
  o.orderCorners();
  EXPECT_EQ(o.rect.left, 10);
  EXPECT_EQ(o.rect.top, 20);
  VIEW3D v{};
  v.init();
  double x = v.light[0];
  // A vector without length names no direction, so the light set by init stays in place.
  v.setLightSource(0, 0, 0);
  EXPECT_EQ(+v.light[0], x);
}

}  // namespace engine_test
