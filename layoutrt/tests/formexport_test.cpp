// The export grid of placed objects: rows by vertical overlap, columns shared by near edges,
// nested grids for objects much shorter than their row, and the HTML tables written from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formexport.h"
#include "layoutrt/commands.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "objsvc/objsvc.h"
#include "runfixture.h"

namespace formexport_test {
using namespace layoutrt;

// A grid with its own objects; the content of a cell is the object's name.
struct Grid {
  ExportCell root;
  ExportColumns columns{};
  UIObject objects[16]{};
  std::vector<std::string> names = std::vector<std::string>(16);
  ~Grid() { FMfreeTextLines(&root); }
  ExportCell* add(int n, const std::string& name, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                  std::uint32_t flags = 0) {
    names[std::size_t(n)] = name;
    return FMinsertExportObject(&root, columns, &objects[n], l, t, r, b, flags);
  }
  std::string html() const {
    return FMgridHtml(root, [this](const ExportCell& c) { return names[std::size_t(c.object - objects)]; });
  }
  int rowCount() const {
    int n = 0;
    for (ExportRow* r = root.rows; r; r = r->next) ++n;
    return n;
  }
};

TEST(ExportGrid, LeftEdgesWithinSixHundredTwipsShareAColumn) {
  struct Case {
    std::int32_t secondLeft;
    int aFirst, aLast, bFirst, bLast;
  } cases[] = {{500, 1, 1, 1, 1}, {700, 1, 2, 2, 2}, {0, 1, 1, 1, 1}};
  for (const Case& k : cases) {
    Grid g;
    ExportCell* a = g.add(0, "A", 0, 0, 3000, 300);
    ExportCell* b = g.add(1, "B", k.secondLeft, 1000, 3000, 1300);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(2, g.rowCount());
    EXPECT_EQ(k.aFirst, a->firstColumn) << k.secondLeft;
    EXPECT_EQ(k.aLast, a->lastColumn) << k.secondLeft;
    EXPECT_EQ(k.bFirst, b->firstColumn) << k.secondLeft;
    EXPECT_EQ(k.bLast, b->lastColumn) << k.secondLeft;
  }
}

TEST(ExportGrid, AWideCellSpansTheColumnsOfTheRowsBelowAndGapsGetFillerCells) {
  Grid g;
  g.add(0, "Title", 0, 0, 6000, 300);
  g.add(1, "x", 0, 1000, 1800, 1300);
  g.add(2, "y", 2000, 1000, 3800, 1300);
  g.add(3, "z", 4000, 1000, 6000, 1300);
  g.add(4, "w", 4000, 2000, 6000, 2300);
  EXPECT_EQ(
      "<TABLE>\r\n"
      "<TR>\r\n<TD COLSPAN=3>Title</TD>\r\n</TR>\r\n"
      "<TR>\r\n\r\n<TD>x</TD>\r\n<TD>y</TD>\r\n<TD>z</TD>\r\n</TR>\r\n"
      "<TR>\r\n<TD>&nbsp;</TD><TD>&nbsp;</TD>\r\n<TD>w</TD>\r\n</TR>\r\n"
      "</TABLE>\r\n",
      g.html());
}

TEST(ExportGrid, OverlappingObjectsShareARowInLeftToRightOrder) {
  Grid g;
  g.add(0, "right", 3000, 0, 4000, 300);
  g.add(1, "left", 0, 40, 1000, 300);
  g.add(2, "below", 0, 1000, 1000, 1300);
  g.add(3, "above", 0, -1000, 1000, -700);
  ASSERT_EQ(3, g.rowCount());
  EXPECT_EQ(-1000, g.root.rows->top);
  const ExportRow* mid = g.root.rows->next;
  ASSERT_TRUE(mid->cells && mid->cells->next);
  EXPECT_EQ(&g.objects[1], mid->cells->object);
  EXPECT_EQ(&g.objects[0], mid->cells->next->object);
  // An object overlapping a row by less than the tolerance takes a row of its own below it.
  Grid h;
  h.add(0, "a", 0, 0, 1000, 300);
  h.add(1, "b", 2000, 250, 3000, 550);
  EXPECT_EQ(2, h.rowCount());
  EXPECT_EQ(300, h.root.rows->next->top);
}

TEST(ExportGrid, AnObjectMuchShorterThanItsRowStacksInANestedGrid) {
  Grid g;
  g.add(0, "tall", 0, 0, 1000, 2000);
  g.add(1, "top", 2000, 0, 3000, 300);
  g.add(2, "bottom", 2000, 1500, 3000, 1800);
  ASSERT_EQ(1, g.rowCount());
  const ExportCell* nested = g.root.rows->cells->next;
  ASSERT_TRUE(nested && !nested->object && nested->rows && nested->rows->next);
  EXPECT_EQ(&g.objects[1], nested->rows->cells->object);
  EXPECT_EQ(&g.objects[2], nested->rows->next->cells->object);
  EXPECT_EQ(
      "<TABLE>\r\n<TR>\r\n\r\n<TD>tall</TD><TD>&nbsp;</TD>\r\n<TD><TABLE>\r\n<TR>\r\n\r\n<TD>top</TD>\r\n</TR>\r\n"
      "<TR>\r\n\r\n<TD>bottom</TD>\r\n</TR>\r\n</TABLE>\r\n</TD>\r\n</TR>\r\n</TABLE>\r\n",
      g.html());
  // In text the same objects stay plain cells of one row.
  Grid t;
  t.add(0, "tall", 0, 0, 1000, 2000, kGridText);
  t.add(1, "top", 2000, 0, 3000, 300, kGridText);
  ASSERT_EQ(1, t.rowCount());
  EXPECT_EQ(&t.objects[1], t.root.rows->cells->next->object);
}

// An object as tall as two rows takes one row in their place, the rows' cells on its left in a
// nested grid before it and those on its right in one after it.
TEST(ExportGrid, AnObjectSpanningRowsPartsThemIntoGridsOnItsLeftAndRight) {
  Grid g;
  g.add(0, "A", 0, 0, 1000, 300);
  g.add(1, "B", 5000, 0, 6000, 300);
  g.add(2, "C", 0, 400, 1000, 700);
  g.add(3, "D", 5000, 400, 6000, 700);
  g.add(4, "E", 2000, 0, 3000, 700);
  ASSERT_EQ(1, g.rowCount());
  const ExportRow* row = g.root.rows;
  EXPECT_EQ(0, row->top);
  EXPECT_EQ(700, row->bottom);
  const ExportCell* left = row->cells;
  ASSERT_TRUE(left && left->next && left->next->next);
  const ExportCell* middle = left->next;
  const ExportCell* right = middle->next;
  EXPECT_EQ(nullptr, right->next);
  EXPECT_EQ(&g.objects[4], middle->object);
  auto names = [&](const ExportCell* nested) {
    std::string out;
    for (const ExportRow* r = nested->rows; r; r = r->next) {
      for (const ExportCell* c = r->cells; c; c = c->next) out += g.names[std::size_t(c->object - g.objects)];
      out += "|";
    }
    return out;
  };
  EXPECT_EQ(nullptr, left->object);
  EXPECT_EQ("A|C|", names(left));
  EXPECT_EQ(nullptr, right->object);
  EXPECT_EQ("B|D|", names(right));
  EXPECT_EQ(0, left->left);
  EXPECT_EQ(1000, left->right);
  EXPECT_EQ(5000, right->left);
  EXPECT_LT(left->lastColumn, middle->firstColumn);
  EXPECT_LT(middle->lastColumn, right->firstColumn);
  // The HTML: one row, the parts' rows as tables of their own.
  const std::string html = g.html();
  EXPECT_EQ(3u, [&] {
    std::size_t n = 0;
    for (std::size_t at = html.find("<TABLE>"); at != std::string::npos; at = html.find("<TABLE>", at + 1)) ++n;
    return n;
  }()) << html;
  EXPECT_LT(html.find("<TD>C</TD>"), html.find("<TD>E</TD>")) << html;
  EXPECT_LT(html.find("<TD>E</TD>"), html.find("<TD>B</TD>")) << html;
}

TEST(ExportGrid, RowsThatWriteNothingAreLeftOutAndALoneCellWritesNoTable) {
  Grid g;
  g.add(0, "", 0, 0, 1000, 300);
  g.add(1, "kept", 0, 1000, 1000, 1300);
  g.add(2, "", 0, 2000, 1000, 2300);
  EXPECT_EQ("<TABLE>\r\n<TR>\r\n\r\n<TD>kept</TD>\r\n</TR>\r\n</TABLE>\r\n", g.html());
  Grid empty;
  empty.add(0, "", 0, 0, 1000, 300);
  empty.add(1, "", 0, 1000, 1000, 1300);
  EXPECT_EQ("", empty.html());
  Grid lone;
  lone.add(0, "only", 0, 0, 1000, 300);
  EXPECT_EQ("only", lone.html());
  EXPECT_EQ("", Grid().html());
}

TEST(ExportGrid, TheIndentedTableWritesEachTextOnItsOwnLine) {
  Grid g;
  g.add(0, "Title", 0, 0, 6000, 300);
  g.add(1, "x", 0, 1000, 1800, 1300);
  g.add(2, "z", 4000, 1000, 6000, 1300);
  EXPECT_EQ(
      "\t<TABLE>\r\n\t\t<TR>\r\n\t\t\t<TD COLSPAN=3>\r\n\t\t\t\tTitle\r\n\t\t\t</TD>\r\n\t\t</TR>\r\n"
      "\t\t<TR>\r\n\t\t\t<TD>\r\n\t\t\t\tx\r\n\t\t\t</TD>\r\n\t\t\t<TD>\r\n\t\t\t\t&nbsp\r\n\t\t\t</TD>\r\n\t\t\t<TD>\r\n\t\t\t\tz\r\n\t\t\t</TD>\r\n\t\t</TR>\r\n"
      "\t</TABLE>\r\n",
      FMgridHtmlIndented(g.root, [&g](const ExportCell& c) { return g.names[std::size_t(c.object - g.objects)]; },
                         1));
}

TEST(ExportGrid, AFullColumnArrayTakesNoMoreBoundaries) {
  Grid g;
  std::vector<ExportCell*> cells;
  for (int k = 0; k < 16; ++k) cells.push_back(g.add(k, "c", 1000 * k, 0, 1000 * k + 800, 300));
  for (ExportCell* c : cells) {
    ASSERT_TRUE(c);
    EXPECT_LE(c->firstColumn, c->lastColumn);
    EXPECT_LE(c->lastColumn, 256);
  }
  g.columns.fill(0);
  for (int k = 0; k < 256; ++k) g.columns[std::size_t(k)] = 10 * (k + 1);
  ExportCell beyond;
  beyond.left = 5000;
  beyond.right = 6000;
  FOBassignColumns(&g.root, g.columns, &beyond);
  EXPECT_EQ(256, beyond.firstColumn);
  EXPECT_EQ(256, beyond.lastColumn);
}

// Plain text at 120 twips a character and 240 a line; the objects' texts by their index.
struct TextGrid : Grid {
  ExportTextUnits units{120, 240};
  std::vector<ExportTextItem> items = std::vector<ExportTextItem>(16);
  ExportCell* put(int n, ExportTextItem item, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    items[std::size_t(n)] = std::move(item);
    return add(n, "", l, t, r, b, kGridText);
  }
  std::string lines(std::int32_t fillTo = 0) {
    std::string out;
    FMwriteTextLines(out, &root, units,
                     [this](const ExportCell& c) { return items[std::size_t(c.object - objects)]; }, fillTo);
    return out;
  }
};

std::string hundredCharacters() {
  std::string t;
  while (t.size() < 96) t += "abcdefg ";
  return t + "abcd";
}

TEST(TextExport, AOneLineTextWidensToHoldItsTextUpToTheNextObject) {
  const std::string text = hundredCharacters();
  TextGrid alone;
  ExportCell* a = alone.put(0, {ExportTextItem::Wrapped, text}, 0, 0, 3000, 240);
  EXPECT_EQ(text + "\r\n", alone.lines());
  EXPECT_EQ(12000, a->right);

  TextGrid beside;
  ExportCell* b = beside.put(0, {ExportTextItem::Wrapped, text}, 0, 0, 3000, 240);
  beside.put(1, {ExportTextItem::Wrapped, "B"}, 3000, 0, 3600, 240);
  const std::string out = beside.lines();
  EXPECT_EQ(3075, b->right);
  // 25 characters fit; the line is cut after the last blank among them.
  EXPECT_EQ("abcdefg abcdefg abcdefg  B\r\nabcdefg abcdefg abcdefg \r\n", out.substr(0, 54));
  std::string joined;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find("\r\n", at);
    std::string line = out.substr(at, end - at);
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, " B") == 0) line.resize(line.size() - 2);
    joined += line;
    at = end + 2;
  }
  EXPECT_EQ(text, joined);
}

TEST(TextExport, GapsBecomeBlankLinesAndAlignmentBlanks) {
  TextGrid g;
  g.put(0, {ExportTextItem::Wrapped, "top"}, 0, 0, 1200, 240);
  g.put(1, {ExportTextItem::Wrapped, "right", 0x2}, 1200, 480, 2400, 720);
  g.put(2, {ExportTextItem::Wrapped, "mid", 0x1}, 2400, 480, 3600, 720);
  EXPECT_EQ("top\r\n\r\n" + std::string(10, ' ') + "     right   mid\r\n", g.lines());
  TextGrid filled;
  filled.put(0, {ExportTextItem::Wrapped, "a\nb"}, 0, 0, 1200, 480);
  EXPECT_EQ("a\r\nb\r\n\r\n\r\n", filled.lines(960));
}

// A list writes one entry a line, cut before the object beside it; it goes on in the rows below.
TEST(TextExport, AListWritesAnEntryALineCutBeforeTheNextObject) {
  TextGrid g;
  ExportTextItem list;
  list.kind = ExportTextItem::Entries;
  list.entries = {"Apples and pears", "Plums", "Cherries"};
  g.put(0, list, 0, 0, 600, 720);
  g.put(1, {ExportTextItem::Wrapped, "Fruit"}, 960, 0, 1560, 240);
  // 960 twips are 8 characters before "Fruit".
  EXPECT_EQ("Apples aFruit\r\nPlums\r\nCherries\r\n", g.lines());
}

// A text inside a record object goes on in the next row only when that row's first object lies
// in a record at the same height; otherwise in a line of its own.
TEST(TextExport, ARecordsTextGoesOnOnlyIntoARowOfARecordAtItsHeight) {
  UIClassInfo recordClass{};
  recordClass.key = kFMTypeRecord;
  for (bool sameHeight : {true, false}) {
    TextGrid g;
    UIObject records[2]{};
    for (UIObject& r : records) r.cls = &recordClass;
    records[1].top = sameHeight ? 0 : 900;
    g.objects[0].container = &records[0];
    g.objects[1].container = &records[1];
    // Wider than 8.5 inches: the first line takes 102 characters, cut after the blank.
    const std::string first = std::string(100, 'a') + " ";
    g.put(0, {ExportTextItem::Wrapped, first + "bbbb"}, 0, 0, 600, 240);
    g.put(1, {ExportTextItem::Wrapped, "next"}, 1200, 240, 1800, 480);
    // Carried on into the next row, the widened text pushes the object there to its right edge.
    const std::string expected = first + (sameHeight ? "\r\nbbbb" + std::string(98, ' ') + "next\r\n"
                                                     : "\r\nbbbb\r\n          next\r\n");
    EXPECT_EQ(expected, g.lines()) << sameHeight;
  }
}

TEST(TextExport, ButtonsWriteTheirMarkAndEmptyTextsNothing) {
  TextGrid g;
  g.put(0, {ExportTextItem::Character, "X"}, 0, 0, 240, 240);
  g.put(1, {ExportTextItem::Character, "O"}, 480, 0, 720, 240);
  g.put(2, {ExportTextItem::Wrapped, ""}, 960, 0, 2000, 240);
  g.put(3, {ExportTextItem::None, "ignored"}, 2400, 0, 3000, 240);
  // Blanks reach each object's column whether or not it writes anything.
  EXPECT_EQ("X   O" + std::string(15, ' ') + "\r\n", g.lines());
}

// A running form written as text: its fields' values on lines by their places, hidden ones left out.
class FormText : public runfixture::RunForm {
 protected:
  FormField* field(const char* name, std::int32_t x, std::int32_t y, std::int32_t w, bool visible = true) {
    UIObject* o = add(page, "Field", name);
    o->left = x;
    o->top = y;
    o->width = w;
    o->height = units.lineHeight;
    if (visible)
      o->objectFlags |= kUIOVisible;
    else
      o->objectFlags &= ~kUIOVisible;
    FieldBinding unbound{};
    EXPECT_EQ(0, FFdefineField(FFfield(o), &unbound));
    return FFfield(o);
  }
  static void set(FormField* f, const char* text) {
    std::string copy = text;
    ValueProp v{};
    v.type = kVTText;
    VPset(&v, copy.data());
    ASSERT_EQ(0, FFsetValue(f, &v));
  }
  std::string written() {
    const std::string path = writeScratch("formtext", ".txt", "");
    EXPECT_EQ(0, FMwriteAsTextFile(d, path.c_str())) << lastMessage();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    char buffer[4096];
    DWORD got = 0;
    ReadFile(file, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(file);
    return std::string(buffer, got);
  }
  ExportTextUnits units;
};

TEST_F(FormText, ARunningFormWritesItsFieldsValuesWhereTheyStand) {
  units = FMtextUnits();  // with the fonts of the test's application
  for (UIObject* o : {a, b, c}) o->objectFlags &= ~kUIOVisible;
  const std::int32_t cw = units.charWidth, lh = units.lineHeight;
  FormField* name = field("Name", 0, 0, 20 * cw);
  FormField* city = field("City", 25 * cw, 0, 20 * cw);
  FormField* note = field("Note", 5 * cw, 3 * lh, 20 * cw);
  FormField* hidden = field("Hidden", 0, 5 * lh, 20 * cw, false);
  run();
  set(name, "Ada");
  set(city, "London");
  set(note, "a <b> & \"c\"");
  set(hidden, "never");
  EXPECT_EQ("Ada" + std::string(22, ' ') + "London\r\n\r\n\r\n     a <b> & \"c\"\r\n", written());
}

TEST_F(FormText, ButtonsWriteXForOnOForAnOffRadioButtonAndNothingWhenPushed) {
  units = FMtextUnits();
  for (UIObject* o : {a, b, c}) o->objectFlags &= ~kUIOVisible;
  struct Case {
    std::uint8_t type;
    bool on;
    const char* expected;
  } cases[] = {{kBtnCheckBox, true, "X\r\n"}, {kBtnRadio, false, "O\r\n"}, {kBtnCheckBox, false, " \r\n"},
               {kBtnPush, true, "\r\n"}};
  UIObject* button = add(page, "Button", "Button1");
  button->left = button->top = 0;
  button->width = 2 * units.charWidth;
  button->height = units.lineHeight;
  button->objectFlags |= kUIOVisible;
  run();
  auto* bt = static_cast<FormButton*>(button);
  for (const Case& k : cases) {
    bt->buttonType = k.type;
    bt->buttonState = k.on ? bt->buttonState | kBtnOn : bt->buttonState & ~kBtnOn;
    EXPECT_EQ(k.expected, written()) << int(k.type) << k.on;
  }
}
}  // namespace formexport_test
