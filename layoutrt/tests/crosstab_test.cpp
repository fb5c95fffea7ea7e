// Crosstabs and their cells in form documents: their blocks and records written and read back,
// older versions read into the current layout, and the properties a crosstab and its cells take,
// refuse or hand to each other.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crosstabfixture.h"
#include "salesfixture.h"
#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "coresvc/startup.h"
#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "dataint.h"
#include "kelrun/ui/events.h"
#include "graphrecords.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/display.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/field.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "datafixture.h"
#include "docfixture.h"
#include "objsvc/methods.h"
#include "objsvc/objsvc.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "uidriver/uidriver.h"
#include "win32/sysinfo.h"

namespace crosstab_test {
namespace {


class CrosstabDocument : public DocFileBase {
 protected:
  // A form whose page holds a crosstab with its three cells (column, categories, summaries, in
  // that order of children) and a box after it.
  UIManager* form(UIObject** made = nullptr) {
    UIManager* d = newDocument();
    UIObject* page = add(d, "Page", "Page1");
    UIObject* x = add(page, "Crosstab", "Sales");
    x->width = 5000;
    x->height = 3000;
    for (std::int32_t kind : {layoutrt::kCellColumn, layoutrt::kCellCategories, layoutrt::kCellSummaries}) {
      UIObject* c = add(x, "Cell");
      cell(c)->kind = kind;
    }
    cross(x)->columnCell = cell(children(x)[0]);
    cross(x)->categoriesCell = cell(children(x)[1]);
    cross(x)->summariesCell = cell(children(x)[2]);
    add(page, "Box", "After");
    if (made) *made = x;
    return d;
  }
  // The crosstab's three cells placed each 1590 by 390 twips: the column area at 1740, 75, the
  // categories at 75, 540 and the summaries at 1740, 540.
  static void placeCells(UIObject* x) {
    const std::vector<UIObject*> cells = children(x);
    const std::int32_t at[3][2] = {{1740, 75}, {75, 540}, {1740, 540}};
    for (int i = 0; i < 3; ++i)
      cells[i]->left = at[i][0], cells[i]->top = at[i][1], cells[i]->width = 1590, cells[i]->height = 390;
  }
  static std::vector<UIObject*> onPage(UIManager* d) {
    return d ? children(static_cast<UIContainer*>(d)->first) : std::vector<UIObject*>{};
  }
  template <typename T>
  static int put(UIObject* o, std::uint32_t code, T v) {
    return UIOputProperty(o, code, &v);
  }
  template <typename T>
  static T get(UIObject* o, std::uint32_t code, int* rc = nullptr) {
    T v{};
    const int r = UIOgetProperty(o, code, &v);
    if (rc) *rc = r;
    return v;
  }
  // Writes the form with a class's records replaced by the bytes given, under an older version.
  Bytes writeOlder(UIManager* d, UIObject* o, const char* cls, int version, const Bytes& rest) {
    UIClassInfo* c = FindUIClassInfo(cls);
    const UIOpSlot save = c->ops[kSlotSave];
    const std::uint16_t current = c->version;
    c->ops[kSlotSave] = c->parent->ops[kSlotSave];  // the placed part, then the bytes given
    c->version = std::uint16_t(version);
    FMsetKeptBytes(o, rest.data(), rest.size());
    const Bytes out = write(d);
    c->ops[kSlotSave] = save;
    c->version = current;
    FMsetKeptBytes(o, nullptr, 0);
    return out;
  }
};

TEST_F(CrosstabDocument, ACrosstabAndItsCellsAreWrittenAndReadBack) {
  EXPECT_EQ(6, FindUIClassInfo("Crosstab")->version);
  EXPECT_EQ(4, FindUIClassInfo("Cell")->version);
  UIObject* x = nullptr;
  UIManager* d = form(&x);
  ASSERT_EQ(0, put<std::uint32_t>(x, 37, 0x00C0FFEEu));
  ASSERT_EQ(0, put<std::int16_t>(x, kGridStyle, 3));
  ASSERT_EQ(0, put<std::uint32_t>(x, kGridColor, 0x00123456u));
  ASSERT_EQ(0, put<std::int16_t>(x, kGridDivider, 0));
  ASSERT_EQ(0, put<std::uint32_t>(children(x)[1], 37, 0x00ABCDEFu));
  const Bytes first = write(d);

  UIManager* back = read(first);
  ASSERT_TRUE(back) << FMlastReadError();
  const auto objects = onPage(back);
  ASSERT_EQ(2u, objects.size());
  UIObject* y = objects[0];
  ASSERT_STREQ("Crosstab", y->cls->className);
  EXPECT_EQ("After", nameOf(objects[1]));
  const auto cells = children(y);
  ASSERT_EQ(3u, cells.size());
  EXPECT_EQ(cell(cells[0]), cross(y)->columnCell);
  EXPECT_EQ(cell(cells[1]), cross(y)->categoriesCell);
  EXPECT_EQ(cell(cells[2]), cross(y)->summariesCell);
  EXPECT_EQ(0x00C0FFEEu, get<std::uint32_t>(y, 37));
  EXPECT_EQ(3, get<std::int16_t>(y, kGridStyle));
  EXPECT_EQ(0x00123456u, get<std::uint32_t>(y, kGridColor));
  EXPECT_EQ(0, get<std::int16_t>(y, kGridDivider));
  EXPECT_EQ(0x00ABCDEFu, cell(cells[1])->colour);
  EXPECT_EQ(layoutrt::kCellCategories, cell(cells[1])->kind);
  const Bytes second = write(back);
  EXPECT_EQ(first, second) << difference(first, second);

  // A cell writes one record, 39 of six bytes (kind, colour), and the end record.
  const Bytes record{39, 0, 10, 0, 1, 0, 0xEF, 0xCD, 0xAB, 0x00, 0, 0, 4, 0};
  EXPECT_NE(first.end(), std::search(first.begin(), first.end(), record.begin(), record.end()));
}

TEST_F(CrosstabDocument, OlderCrosstabsAndCellsAreReadIntoTheCurrentLayout) {
  // The block of versions 2 and 3 lacks the record divider's word: the divider reads as on, and
  // the scroll flags gain 0x400 below version 5 and 0x3000 below 6.
  struct Case {
    int version;
    Bytes block;
    std::int16_t divider;
    bool flag400;
  };
  const Bytes head{0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x00, 2, 0, 0x44, 0x55, 0x66, 0x00};
  Bytes old = head, current = head;
  old.push_back(0);  // no table
  current.insert(current.end(), {0, 0, 0});
  for (const Case& c : {Case{3, old, 1, true}, Case{5, current, 0, false}}) {
    UIObject* x = nullptr;
    UIManager* d = form(&x);
    cross(x)->scrollFlags &= ~std::uint32_t(0x400 | 0x3000);
    UIManager* back = read(writeOlder(d, x, "Crosstab", c.version, c.block));
    ASSERT_TRUE(back) << "version " << c.version << ": " << FMlastReadError();
    UIObject* y = onPage(back)[0];
    ASSERT_STREQ("Crosstab", y->cls->className);
    const std::uint32_t flags = cross(y)->scrollFlags;
    EXPECT_EQ(c.flag400, (flags & 0x400) != 0) << "version " << c.version;
    EXPECT_EQ(0x3000u, flags & 0x3000) << "version " << c.version;
    EXPECT_EQ(0x200u, flags & 0x200) << "version " << c.version;
    EXPECT_EQ(0u, flags & 0x80) << "version " << c.version;
    EXPECT_EQ(c.divider, get<std::int16_t>(y, kGridDivider)) << "version " << c.version;
    EXPECT_EQ(0x00332211u, get<std::uint32_t>(y, 37)) << "version " << c.version;
    EXPECT_EQ(2, get<std::int16_t>(y, kGridStyle)) << "version " << c.version;
    EXPECT_EQ(0x00665544u, get<std::uint32_t>(y, kGridColor)) << "version " << c.version;
    // Ids of no cell: the crosstab takes the cells it holds by their kinds.
    const auto cells = children(y);
    ASSERT_EQ(3u, cells.size());
    EXPECT_EQ(cell(cells[0]), cross(y)->columnCell) << "version " << c.version;
    EXPECT_EQ(cell(cells[2]), cross(y)->summariesCell) << "version " << c.version;
  }

  // A block cut short loses the crosstab's settings, not the form.
  {
    UIObject* x = nullptr;
    UIManager* d = form(&x);
    UIManager* back = read(writeOlder(d, x, "Crosstab", 6, Bytes(head.begin(), head.begin() + 10)));
    ASSERT_TRUE(back) << FMlastReadError();
    const auto objects = onPage(back);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ("After", nameOf(objects.back()));
  }

  // A cell of version 3: its records 40 and 41 are read over, never taken as the column cell's
  // heading references; a cell below version 3 is not read.
  {
    UIObject* x = nullptr;
    UIManager* d = form(&x);
    UIObject* column = children(x)[0];
    const Bytes records{39, 0, 10, 0, 2, 0, 1, 2, 3, 0, 40, 0, 9, 0, 7, 0x34, 0x12, 0x78, 0x56, 41, 0, 6, 0, 0x21, 0x43, 0, 0, 4, 0};
    UIManager* back = read(writeOlder(d, column, "Cell", 3, records));
    ASSERT_TRUE(back) << FMlastReadError();
    UIObject* y = onPage(back)[0];
    ASSERT_EQ(3u, children(y).size());
    FormCell* c = cell(children(y)[0]);
    EXPECT_EQ(layoutrt::kCellColumn, c->kind);
    EXPECT_EQ(0x030201u, c->colour);
    EXPECT_EQ(nullptr, c->headingField);
    EXPECT_EQ(nullptr, c->setAsideField);
    EXPECT_EQ(c, cross(y)->columnCell);
  }
}

class CrosstabProperties : public CrosstabDocument {};

TEST_F(CrosstabProperties, ANewCrosstabAndItsRefusals) {
  UIObject* x = nullptr;
  form(&x);
  UIObject* fresh = CreateObjectOfClass(0, FindUIClassInfo("Crosstab"));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(0xFFFFFFFFu, get<std::uint32_t>(fresh, 37));
  EXPECT_EQ(1, get<std::int16_t>(fresh, kGridStyle));
  EXPECT_EQ(0u, get<std::uint32_t>(fresh, kGridColor));
  EXPECT_EQ(1, get<std::int16_t>(fresh, kGridDivider));
  EXPECT_EQ(0x18u, fresh->layoutFlags & 0x18) << "FitHeight and Breakable";
  EXPECT_EQ(0x3201u, cross(fresh)->scrollFlags & 0x3281);
  EXPECT_EQ(0u, cross(fresh)->formFlags & 0x28);
  char name[64] = "x";
  EXPECT_EQ(0, UIOgetProperty(fresh, 134, name));
  EXPECT_STREQ("", name) << "TableName without a table";
  UIOdestroy(fresh);

  // Properties no crosstab has, plain and as VarEvur components; RecordDivider only plain.
  for (std::uint32_t code : {181u, 141u, kVarEvur | 181, kVarEvur | 141, 162u, 139u, 55u}) {
    EXPECT_EQ(kPRNotValid, put<std::int16_t>(x, code, 1)) << std::hex << code;
    int rc = 0;
    get<std::int16_t>(x, code, &rc);
    EXPECT_EQ(kPRNotValid, rc) << std::hex << code;
  }
  EXPECT_EQ(kPRIllegalValue, put<std::int16_t>(x, kGridStyle, 5));
  EXPECT_EQ(kPRIllegalValue, put<std::int16_t>(x, kGridStyle, -1));
  EXPECT_EQ(1, get<std::int16_t>(x, kGridStyle));
  // CurrentRow and CurrentColumn belong to a running form.
  for (std::uint32_t code : {250u, 251u}) {
    int rc = 0;
    get<std::int16_t>(x, code, &rc);
    EXPECT_EQ(kPRCannotAccess, rc) << code;
    EXPECT_EQ(kPRCannotAccess, put<std::int16_t>(x, code, 1)) << code;
  }
  EXPECT_EQ(0, put<std::int16_t>(x, 151, 1));
  EXPECT_EQ(1, get<std::int16_t>(x, 151)) << "Touched";
  EXPECT_EQ(0, put<std::int16_t>(x, 151, 0));
  EXPECT_EQ(0, get<std::int16_t>(x, 151));
  // Nothing but its cells may be placed in a crosstab.
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  EXPECT_EQ(33883, UIop<UICcanContainOp>(x, kSlotCanContain)(x, box, 1));
  UIOdestroy(box);
}

TEST_F(CrosstabProperties, ACellHandsTheCrosstabsPropertiesToIt) {
  UIObject* x = nullptr;
  form(&x);
  UIObject* summaries = children(x)[2];
  // The scroll bars and the grid are the crosstab's, set and read through any of its cells.
  const std::uint32_t before = cross(x)->scrollFlags & 0x28;
  EXPECT_EQ(0, put<std::int16_t>(summaries, 58, before ? 0 : 1));
  EXPECT_NE(before, cross(x)->scrollFlags & 0x28) << "VerticalScrollBar on a cell reaches the crosstab";
  EXPECT_EQ(0, put<std::int16_t>(x, kGridStyle, 2));
  EXPECT_EQ(2, get<std::int16_t>(summaries, 98)) << "GridStyle read from a cell";
  EXPECT_EQ(0, put<std::int16_t>(summaries, 98, 4));
  EXPECT_EQ(4, get<std::int16_t>(x, kGridStyle));
  EXPECT_EQ(0, put<std::uint32_t>(summaries, kGridColor, 0x000000FFu));
  EXPECT_EQ(0x000000FFu, get<std::uint32_t>(x, kGridColor));
  // The cell's own colour stays its own.
  EXPECT_EQ(0xFFFFFFFFu, get<std::uint32_t>(summaries, 37));
  EXPECT_EQ(0, put<std::uint32_t>(summaries, 37, 0x00FF00u));
  EXPECT_EQ(0x00FF00u, cell(summaries)->colour);
  EXPECT_EQ(0xFFFFFFFFu, get<std::uint32_t>(x, 37));
  // What a cell refuses; outside a crosstab the crosstab's properties cannot be reached.
  for (std::uint32_t code : {kVarEvur | 181, kVarEvur | 50, kVarEvur | 141, 162u, 159u, 9u << 16 | 3}) {
    EXPECT_EQ(kPRNotValid, put<std::int16_t>(summaries, code, 1)) << std::hex << code;
  }
  int rc = 0;
  get<std::int16_t>(summaries, 181, &rc);
  EXPECT_EQ(kPRNotValid, rc);
  UIObject* loose = CreateObjectOfClass(0, FindUIClassInfo("Cell"));
  ASSERT_TRUE(loose);
  EXPECT_EQ(layoutrt::kCellSummaries, cell(loose)->kind);
  EXPECT_EQ(0xFFFFFFFFu, cell(loose)->colour);
  get<std::int16_t>(loose, 98, &rc);
  EXPECT_EQ(kPRCannotAccess, rc);
  EXPECT_EQ(kPRCannotAccess, put<std::int16_t>(loose, 58, 1));
  UIOdestroy(loose);
}

TEST_F(CrosstabProperties, ACloneNamesItsOwnCells) {
  UIObject* x = nullptr;
  form(&x);
  ASSERT_EQ(0, put<std::int16_t>(x, kGridStyle, 0));
  UIObject* copy = UIop<UIOcloneOp>(x, kSlotClone)(x, 0, nullptr);
  ASSERT_TRUE(copy);
  const auto cells = children(copy);
  ASSERT_EQ(3u, cells.size());
  EXPECT_EQ(cell(cells[0]), cross(copy)->columnCell);
  EXPECT_EQ(cell(cells[1]), cross(copy)->categoriesCell);
  EXPECT_EQ(cell(cells[2]), cross(copy)->summariesCell);
  for (UIObject* c : cells) EXPECT_FALSE(c == cross(x)->columnCell || c == cross(x)->categoriesCell || c == cross(x)->summariesCell);
  EXPECT_EQ(0, get<std::int16_t>(copy, kGridStyle));
  EXPECT_EQ(layoutrt::kCellCategories, cell(cells[1])->kind);
  UIOdestroy(copy);
}

// The notices a crosstab answers itself: its link, its scope, a change of its table, and the
// changes of the data it summarises (at the dependence each notice asks for).
TEST_F(CrosstabProperties, NoticesFollowTheTableAndTheDataItSummarises) {
  UIObject* x = nullptr;
  form(&x);
  TableLink master{}, detail{};
  detail.master = &master;
  detail.linkOptions = TLO_ONE_TO_MANY;
  const auto notify = [&](std::uint32_t code, TableLink* link, UIObject* object = nullptr, std::uint32_t value = 0) {
    FOnotice n{};
    n.code = code;
    n.link = link;
    n.object = object;
    n.value = value;
    const std::uint32_t answer = UIop<std::uint32_t (*)(UIObject*, FOnotice*)>(x, kFOSlotNotify)(x, &n);
    return std::make_pair(answer, n);
  };
  // Without a table: the scope answers 6144; a link handed to another object is not taken.
  EXPECT_EQ(6144u, notify(13, nullptr).first);
  EXPECT_EQ(x, notify(13, nullptr).second.object);
  notify(16, &detail, children(x)[0]);
  EXPECT_EQ(nullptr, cross(x)->table);
  EXPECT_EQ(1u, notify(16, &detail, x).first);
  EXPECT_EQ(&detail, cross(x)->table);
  EXPECT_EQ(4096u, notify(13, nullptr).first);
  EXPECT_EQ(&detail, notify(3, nullptr).second.link);
  EXPECT_EQ(nullptr, notify(5, nullptr, x).second.object);

  struct Case {
    std::uint32_t code;
    TableLink* link;
    bool refresh;
  };
  // 24, 25 and 36 ask for dependence through a detail link; 26, 28 and 37 .. 42 for any.
  for (const Case& c : {Case{24, &detail, false}, Case{24, &master, true}, Case{36, &detail, false}, Case{26, &detail, true},
                        Case{41, &master, true}, Case{40, nullptr, false}}) {
    cross(x)->state &= ~layoutrt::kCrossRefreshWanted;
    notify(c.code, c.link);
    EXPECT_EQ(c.refresh, (cross(x)->state & layoutrt::kCrossRefreshWanted) != 0)
        << c.code << (c.link == &master ? " master" : " detail");
  }
  // The record of the master's notice 9 is remembered; the data changed marks Touched.
  notify(9, &master, nullptr, 17);
  EXPECT_EQ(17u, cross(x)->rememberedRecord);
  notify(9, &detail, nullptr, 23);
  EXPECT_EQ(17u, cross(x)->rememberedRecord);
  EXPECT_EQ(0, get<std::int16_t>(x, 151));
  notify(31, &detail);
  EXPECT_EQ(1, get<std::int16_t>(x, 151));
  // The table dropped: for this crosstab only.
  notify(12, nullptr, children(x)[1]);
  EXPECT_EQ(&detail, cross(x)->table);
  EXPECT_EQ(1u, notify(12, nullptr, x).first);
  EXPECT_EQ(nullptr, cross(x)->table);
}

// The grid's border: the inner rectangle of each style, and the lines each style draws between
// the areas (Single one separator, Double a box around each area).
TEST_F(CrosstabProperties, EachGridStyleHasItsBorderAndLines) {
  UIObject* x = nullptr;
  UIManager* d = form(&x);
  x->left = x->top = 0;
  x->width = 4320;
  x->height = 2880;
  placeCells(x);
  const auto inner = [&](std::int16_t style) {
    EXPECT_EQ(0, put<std::int16_t>(x, kGridStyle, style));
    LongRect r{0, 0, 4320, 2880};
    UIop<UICinnerRectOp>(x, kSlotInnerRect)(x, &r);
    return r;
  };
  const LongRect none = inner(4), single = inner(0), twice = inner(1), threeD = inner(3);
  const std::int32_t pixel = single.left - none.left;
  EXPECT_GT(pixel, 0);
  EXPECT_EQ(none.top + pixel, single.top);
  EXPECT_EQ(none.right - 2 * pixel, single.right);
  EXPECT_EQ(none.left + 75 + pixel, twice.left);
  EXPECT_EQ(none.top + 75, twice.top);
  EXPECT_EQ(none.bottom - 75, twice.bottom);
  EXPECT_EQ(none.left + 37, threeD.left);
  EXPECT_EQ(none.right - 37, threeD.right);

  // Drawn at 15 twips a pixel: the summaries area starts at pixel 116; Single draws its
  // separator 37 twips left of it (pixel 113 or 114), Double the boxes ending at 110 (the
  // categories area's, to 75 twips left of the summaries) and starting at 116.
  const COLORREF red = RGB(255, 0, 0);
  ASSERT_EQ(0, put<std::uint32_t>(x, kGridColor, 0x0000FFu));
  const auto redRows = [&](std::int16_t style, int column) {
    EXPECT_EQ(0, put<std::int16_t>(x, kGridStyle, style));
    HBITMAP picture = nullptr;
    EXPECT_EQ(0, FMobjectsToBitmap(d, &picture, 1, &x));
    int n = 0;
    if (!picture) return n;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    for (int y = 60; y < 170; ++y) n += GetPixel(dc, column, y) == red;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return n;
  };
  const int singleAt = std::max(redRows(0, 113), redRows(0, 114));
  EXPECT_GT(singleAt, 100) << "Single's separator";
  EXPECT_LT(redRows(0, 110), 10);
  EXPECT_GT(redRows(1, 110), 100) << "Double's categories box";
  EXPECT_GT(redRows(1, 116), 100) << "Double's summaries box";
  EXPECT_LT(std::max(redRows(1, 113), redRows(1, 114)), 10);
  EXPECT_EQ(0, redRows(4, 116) + redRows(4, 113) + redRows(4, 114)) << "None draws no grid of its colour";
}

// At half size 75 twips are 2 pixels: too little room for Double's and Triple's boxes, so both
// are inset and drawn as Single; 3D keeps its strips.
TEST_F(CrosstabProperties, AtTwoPixelsForSeventyFiveTwipsDoubleAndTripleDrawAsSingle) {
  UIObject* x = nullptr;
  UIManager* d = form(&x);
  x->left = x->top = 0;
  x->width = 4320;
  x->height = 2880;
  const auto place = [](UIObject* c, std::int32_t left, std::int32_t top) {
    c->left = left, c->top = top, c->width = 1590, c->height = 390;
  };
  place(children(x)[0], 1740, 75);
  place(children(x)[1], 75, 540);
  place(children(x)[2], 1740, 540);
  FMzoom(d, -1);
  LongPoint gap[2] = {{0, 0}, {75, 75}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, gap, gap, 2);
  ASSERT_EQ(2, gap[1].x - gap[0].x);
  ASSERT_EQ(2, gap[1].y - gap[0].y);
  ASSERT_EQ(0, put<std::uint32_t>(x, kGridColor, 0x0000FFu));

  const auto inner = [&](std::int16_t style) {
    EXPECT_EQ(0, put<std::int16_t>(x, kGridStyle, style));
    LongRect r{0, 0, 4320, 2880};
    UIop<UICinnerRectOp>(x, kSlotInnerRect)(x, &r);
    return std::vector<std::int32_t>{r.left, r.top, r.right, r.bottom};
  };
  // The crosstab drawn in a style at the form's scale, as the pixels of a bitmap.
  const auto drawn = [&](std::int16_t style) {
    EXPECT_EQ(0, put<std::int16_t>(x, kGridStyle, style));
    LongPoint corner[2] = {{0, 0}, {4320, 2880}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, corner, corner, 2);
    const int w = corner[1].x - corner[0].x, h = corner[1].y - corner[0].y;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, picture);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HDC saved = d->dc;
    d->dc = dc;
    LongRect area{0, 0, 4320, 2880};
    UIop<UIOdrawOp>(x, kSlotDraw)(x, &area);
    d->dc = saved;
    std::vector<COLORREF> pixels;
    for (int y = 0; y < h; ++y)
      for (int c = 0; c < w; ++c) pixels.push_back(GetPixel(dc, c, y));
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
  };
  const std::vector<std::int32_t> single = inner(0);
  EXPECT_EQ(single, inner(1)) << "Double is inset as Single";
  EXPECT_EQ(single, inner(2)) << "Triple is inset as Single";
  EXPECT_NE(single, inner(3)) << "3D keeps its strips";
  EXPECT_NE(single, inner(4));

  const std::vector<COLORREF> asSingle = drawn(0);
  ASSERT_FALSE(asSingle.empty());
  EXPECT_GT(std::count(asSingle.begin(), asSingle.end(), RGB(255, 0, 0)), 50) << "Single draws its lines";
  EXPECT_TRUE(drawn(1) == asSingle) << "Double draws as Single";
  EXPECT_TRUE(drawn(2) == asSingle) << "Triple draws as Single";
  EXPECT_FALSE(drawn(4) == asSingle);

  // At full size Double draws its own boxes again.
  FMzoom(d, 0);
  EXPECT_NE(inner(0), inner(1));
  EXPECT_FALSE(drawn(1) == drawn(0));
}

// In design the areas stay aligned while one is resized.
// In design the grid goes on past the cells in their steps, each further column and row
// labelled "Col n" and "Row n" from 2 (the cells stand for the first); a running form has no
// labels.
TEST_F(CrosstabProperties, InDesignTheGridGoesOnWithLabelledColumnsAndRows) {
  UIObject* x = nullptr;
  UIManager* d = form(&x);
  x->left = x->top = 0;
  x->width = 6000;
  x->height = 2880;
  placeCells(x);
  ASSERT_EQ(0, put<std::int16_t>(x, kGridStyle, 0));
  ASSERT_EQ(0, put<std::uint32_t>(x, kGridColor, 0x0000FFu));
  char text[32] = {};
  ASSERT_GT(LoadStringA(coresvc::ResourceLibrary(), 28309, text, sizeof text), 0);
  EXPECT_STREQ("Col %d", text);
  ASSERT_GT(LoadStringA(coresvc::ResourceLibrary(), 28308, text, sizeof text), 0);
  EXPECT_STREQ("Row %d", text);
  // The ink of the text (black) inside twips rectangles, at 15 twips a pixel.
  struct Box {
    const char* what;
    std::int32_t l, t, r, b;
  };
  const Box col2{"Col 2", 3345, 75, 4920, 465}, row2{"Row 2", 75, 945, 1665, 1320},
      row3{"Row 3", 75, 1336, 1665, 1711}, cells{"the cells", 75, 75, 3330, 930};
  const auto ink = [&](std::initializer_list<Box> boxes) {
    std::vector<int> n;
    HBITMAP picture = nullptr;
    EXPECT_EQ(0, FMobjectsToBitmap(d, &picture, 1, &x));
    if (!picture) return n;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    for (const Box& b : boxes) {
      int k = 0;
      for (int py = b.t / 15 + 1; py < b.b / 15 - 1; ++py)
        for (int px = b.l / 15 + 1; px < b.r / 15 - 1; ++px) k += GetPixel(dc, px, py) == RGB(0, 0, 0);
      n.push_back(k);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    return n;
  };
  ASSERT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign);
  std::vector<int> n = ink({col2, row2, row3, cells});
  ASSERT_EQ(4u, n.size());
  EXPECT_GT(n[0], 5) << col2.what;
  EXPECT_GT(n[1], 5) << row2.what;
  EXPECT_GT(n[2], 5) << row3.what;
  EXPECT_EQ(0, n[3]) << cells.what;
  FMrecord(d)->documentFlags &= ~kFMDocDesign;
  n = ink({col2, row2});
  ASSERT_EQ(2u, n.size());
  EXPECT_EQ(0, n[0] + n[1]) << "no labels outside design";
  FMrecord(d)->documentFlags |= kFMDocDesign;
}

TEST_F(CrosstabProperties, TheAreasStayAlignedWhileOneIsResized) {
  UIObject* x = nullptr;
  form(&x);
  x->width = 6000;
  x->height = 3000;
  placeCells(x);
  UIObject* column = children(x)[0];
  UIObject* rows = children(x)[1];
  UIObject* sums = children(x)[2];
  const auto setBounds = [&](UIObject* c, LongRect r) { UIop<UICsetChildBoundsOp>(x, kSlotSetChildBounds)(x, c, &r); };
  // The categories 600 twips wider: the summaries and the column area move right, 75 twips on.
  setBounds(rows, LongRect{75, 540, 75 + 2190, 540 + 390});
  EXPECT_EQ(2265 + 75, sums->left);
  EXPECT_EQ(2265 + 75, column->left);
  EXPECT_EQ(1590, sums->width);
  // The column area taller: the rows stand 75 twips below it; the summaries as wide as it.
  setBounds(column, LongRect{2340, 75, 2340 + 2000, 75 + 600});
  EXPECT_EQ(750, rows->top);
  EXPECT_EQ(750, sums->top);
  EXPECT_EQ(2340 + 2000, sums->left + sums->width);
  // The summaries taller: the categories follow its bottom; a summaries area dragged over the
  // categories is put back right of them.
  setBounds(sums, LongRect{1000, 750, 3000, 750 + 800});
  EXPECT_EQ(750 + 800, rows->top + rows->height);
  EXPECT_EQ(2340, sums->left);
  EXPECT_EQ(sums->left + sums->width, column->left + column->width);
}

// A crosstab without a table takes the table of the first bound field placed in a cell; a cell
// grows to hold a field that reaches beyond it.
TEST_F(CrosstabProperties, ACellTakesItsFieldsTableAndGrowsToHoldIt) {
  UIObject* x = nullptr;
  form(&x);
  x->width = 6000;
  x->height = 3000;
  UIObject* sums = children(x)[2];
  sums->left = 1740, sums->top = 540, sums->width = 1590, sums->height = 390;
  TableLink master{}, alias{};
  alias.source = &master;
  UIObject* field = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  ASSERT_TRUE(field);
  auto* f = static_cast<FormField*>(field);
  f->binding.kind = kFBTable;
  f->binding.tableLink = &alias;
  f->binding.fieldNumber = 2;
  field->left = field->top = 75;
  field->width = 2000;
  field->height = 300;
  UICinsertChild(sums, field, 1, nullptr, 0);
  EXPECT_EQ(&master, cross(x)->table) << "the alias's master";
  // A second table's field changes nothing once the crosstab has one.
  TableLink other{};
  UIObject* second = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  static_cast<FormField*>(second)->binding.kind = kFBTable;
  static_cast<FormField*>(second)->binding.tableLink = &other;
  UICinsertChild(children(x)[1], second, 1, nullptr, 0);
  EXPECT_EQ(&master, cross(x)->table);
  // The field wider than the cell: the cell grows to its far edge, the column area with it.
  LongRect r{75, 75, 75 + 2000, 75 + 300};
  UIop<UICsetChildBoundsOp>(sums, kSlotSetChildBounds)(sums, field, &r);
  EXPECT_EQ(2075, sums->width);
  UIObject* column = children(x)[0];
  EXPECT_EQ(sums->left + sums->width, column->left + column->width);
  UICinsertChild(children(x)[1], second, 0, nullptr, 0);
  UIOdestroy(second);
  UICinsertChild(sums, field, 0, nullptr, 0);
  UIOdestroy(field);
}

// The crosstab's built-in action method performing an action: the event's error.
int crosstabAction(UIObject* x, int code) {
  const BaseMethodList* list = FMbaseMethodList(x->cls);
  DsvtNativeHandler action = nullptr;
  for (int i = 0; list && i < list->count; ++i)
    if (list->entries[i].event == std::uint32_t(kEvAction)) action = list->entries[i].handler;
  if (!action) {
    ADD_FAILURE() << "the crosstab has no action method";
    return -1;
  }
  kelActionEvent e{};
  kelActionEventConstruct(&e);
  e.methodId = kEvAction;
  e.target = UIOhandle(x);
  e.actionId = code;
  action(x, &e);
  return int(e.errorCode);
}

// The crosstab's action method: the editing and record actions its answer does not take are
// refused; saving the answer before a run is refused.
TEST_F(CrosstabProperties, TheActionMethodRefusesWhatACrosstabCannotDo) {
  UIObject* x = nullptr;
  form(&x);
  const auto act = [&](int code) { return crosstabAction(x, code); };
  TableLink link{};
  cross(x)->table = &link;
  for (int code : {2574, 2580, 3078, 3081, 3085, 3089, 3094, 3099, 3108, 3109}) EXPECT_EQ(33872, act(code)) << code;
  EXPECT_EQ(33890, act(2594)) << "EditSaveCrossTab before a run";
  EXPECT_EQ(33890, act(3107)) << "DataSaveCrosstab before a run";
  EXPECT_NE(33872, act(3093));
  EXPECT_NE(33872, act(3086));
  cross(x)->table = nullptr;

  // Cells: a heading never takes the focus, nor a summaries cell of a crosstab that does not run.
  const BaseMethodList* cells = FMbaseMethodList(FindUIClassInfo("Cell"));
  ASSERT_TRUE(cells);
  DsvtNativeHandler canArrive = nullptr;
  for (int i = 0; i < cells->count; ++i)
    if (cells->entries[i].event == std::uint32_t(kEvCanArrive)) canArrive = cells->entries[i].handler;
  ASSERT_TRUE(canArrive);
  for (UIObject* c : children(x)) {
    kelBasicEvent e{};
    kelBasicEventConstruct(&e);
    e.methodId = kEvCanArrive;
    e.target = UIOhandle(c);
    canArrive(c, &e);
    EXPECT_EQ(33907, int(e.errorCode)) << cell(c)->kind;
  }
}

// A cell asked to move keeps its place (answer 4, no delta); a resize in place is the base's.
TEST_F(CrosstabProperties, ACellKeepsItsPlaceInTheCrosstab) {
  UIObject* x = nullptr;
  form(&x);
  UIObject* sums = children(x)[2];
  sums->left = 1740, sums->top = 540, sums->width = 300, sums->height = 200;
  const auto request = UIop<UICchildMoveRequestOp>(x, kSlotChildMoveRequest);
  LongPoint delta{120, 45};
  LongRect moved{1860, 585, 2160, 785};
  EXPECT_EQ(4, request(x, sums, &delta, &moved, 0));
  EXPECT_EQ(0, delta.x);
  EXPECT_EQ(0, delta.y);
  EXPECT_EQ(1740, moved.left);
  EXPECT_EQ(540, moved.top);
  EXPECT_EQ(2040, moved.right);
  LongPoint none{0, 0};
  LongRect wider{1740, 540, 2400, 740};
  EXPECT_NE(4, request(x, sums, &none, &wider, 0));
  EXPECT_EQ(2400, wider.right) << "a resize in place goes on";
}

// A point on the crosstab outside its areas: while the document picks outer objects first, the
// area beside or below it; the strips around the summaries pick the edge of the area beyond them.
// Dragging the column cell's right edge drags the summaries cell's with it, so a summaries
// cell holding a field stops the drag where it stops its own; the categories cell's bottom edge
// likewise. A drag past the opposite edge stops there; one that ends with no change is none.
TEST_F(CrosstabProperties, ADraggedEdgeKeepsTheAreasAligned) {
  UIObject* x = nullptr;
  form(&x);
  placeCells(x);
  UIObject* column = children(x)[0];
  UIObject* rows = children(x)[1];
  UIObject* sums = children(x)[2];
  const auto drag = [](UIObject* c, int kind, LongPoint by, LongRect* out) {
    return UIop<FOnewBoundsOp>(c, kFOSlotNewBounds)(c, kind, &by, out), by;
  };
  LongRect out{};
  // Empty cells: the edge stops at the opposite one.
  LongPoint by = drag(column, 5, LongPoint{-2000, 0}, &out);
  EXPECT_EQ(-1590, by.x);
  EXPECT_EQ(out.left, out.right);
  by = drag(rows, 7, LongPoint{0, -1000}, &out);
  EXPECT_EQ(-390, by.y);
  EXPECT_EQ(out.top, out.bottom);
  int mask = 0;
  LongPoint none{0, -50};
  rows->height = 0;
  mask = UIop<FOnewBoundsOp>(rows, kFOSlotNewBounds)(rows, 7, &none, &out);
  EXPECT_EQ(0, mask & 0xC) << "nothing to give";
  EXPECT_EQ(0, none.y);
  rows->height = 390;
  // A field in the summaries cell holds its edges from crossing: the column's edge stops with it.
  UIObject* f = add(sums, "Field");
  f->left = 75, f->top = 75, f->width = 400, f->height = 150;
  by = drag(column, 5, LongPoint{-2000, 0}, &out);
  EXPECT_EQ(sums->left + f->left + f->width, out.right) << "as far as the summaries' field";
  EXPECT_EQ(f->left + f->width - sums->width, by.x);
  by = drag(column, 5, LongPoint{200, 0}, &out);
  EXPECT_EQ(200, by.x) << "outwards as asked";
  by = drag(rows, 7, LongPoint{0, -1000}, &out);
  EXPECT_EQ(sums->top + f->top + f->height, out.bottom) << "the categories' edge as the summaries'";
}

TEST_F(CrosstabProperties, APointBesideTheAreasPicksAnAreaOrItsEdge) {
  UIObject* x = nullptr;
  UIManager* d = form(&x);
  x->left = 300, x->top = 200;
  placeCells(x);
  UIObject* column = children(x)[0];
  UIObject* rows = children(x)[1];
  UIObject* sums = children(x)[2];

  // Points relative to the crosstab.
  struct Case {
    LongPoint at;
    UIObject* outerFirst;
    UIObject* otherwise;
  };
  const Case hits[] = {
      {{1800, 20}, column, x},  // above the column area
      {{20, 700}, rows, x},     // left of the categories
      {{2000, 2500}, sums, x},  // below the summaries
      {{300, 100}, x, x},       // the corner above the categories
      {{1800, 200}, column, column},
  };
  FormMgr* f = FMrecord(d);
  const auto hitTest = UIop<UIOhitTestOp>(x, kSlotHitTest);
  for (const bool outer : {true, false}) {
    f->displayFlags = outer ? f->displayFlags | 0x8000 : f->displayFlags & ~0x8000u;
    for (const Case& c : hits)
      EXPECT_EQ(outer ? c.outerFirst : c.otherwise, hitTest(x, LongPoint{x->left + c.at.x, x->top + c.at.y}))
          << c.at.x << "," << c.at.y << (outer ? " outer first" : "");
  }
  // Nothing inside selected: with a selected area inside, the crosstab is hit.
  f->displayFlags |= 0x8000;
  cross(x)->selectState |= kFOSelInside;
  EXPECT_EQ(x, hitTest(x, LongPoint{x->left + 1800, x->top + 20}));
  cross(x)->selectState &= ~kFOSelInside;
  f->displayFlags &= ~0x8000u;

  // The strips of 75 twips around the summaries: an area and the edge that resizes it.
  LongRect g;
  GlobalObjectBounds(x, &g);
  struct Edge {
    LongPoint at;
    UIObject* object;
    int part;
  };
  const Edge edges[] = {
      {{1800, 470}, column, 7},  // above the summaries: the column area's bottom
      {{1800, 1000}, rows, 7},   // below them: the categories' bottom
      {{1700, 600}, rows, 5},    // left of them: the categories' right edge
      {{3400, 600}, column, 5},  // right of them: the column area's right edge
      {{3410, 600}, x, 1},       // beyond the strip: the crosstab's body
      {{1800, 1010}, x, 1},
  };
  const auto childAt = UIop<FOchildAtOp>(x, kFOSlotChildAt);
  for (const Edge& e : edges) {
    int part = -1;
    EXPECT_EQ(e.object, childAt(x, LongPoint{g.left + e.at.x, g.top + e.at.y}, &part)) << e.at.x << "," << e.at.y;
    EXPECT_EQ(e.part, part) << e.at.x << "," << e.at.y;
  }
}

// DefineField through a cell: the column cell names its table field's binding and loses its
// field to an unbound binding; the other cells take an unbound binding as nothing to do.
TEST_F(CrosstabProperties, AnUnboundDefinitionRemovesTheColumnField) {
  UIObject* x = nullptr;
  form(&x);
  UIObject* column = children(x)[0];
  UIObject* rows = children(x)[1];
  TableLink link{};
  UIObject* field = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  ASSERT_TRUE(field);
  auto* f = static_cast<FormField*>(field);
  UICinsertChild(column, field, 1, nullptr, 0);
  const FieldBinding* named = reinterpret_cast<const FieldBinding*>(1);
  EXPECT_EQ(0, UIOgetProperty(column, 135, &named));
  EXPECT_EQ(nullptr, named) << "an unbound field is no column field";
  f->binding.kind = kFBTable;
  f->binding.tableLink = &link;
  EXPECT_EQ(0, UIOgetProperty(column, 135, &named));
  EXPECT_EQ(&f->binding, named);
  EXPECT_EQ(0, UIOgetProperty(rows, 135, &named));
  EXPECT_EQ(nullptr, named);

  FieldBinding unbound{};
  FieldBinding* given = &unbound;
  UIObject* heading = CreateObjectOfClass(0, FindUIClassInfo("Field"));
  UICinsertChild(rows, heading, 1, nullptr, 0);
  EXPECT_EQ(0, UIOputProperty(rows, 135, &given));
  EXPECT_EQ(1u, children(rows).size()) << "the categories cell keeps its field";
  f->binding.kind = kFBUnbound;
  f->binding.tableLink = nullptr;
  EXPECT_EQ(0, UIOputProperty(column, 135, &given));
  EXPECT_TRUE(children(column).empty()) << "the column cell's field is removed";
}

TEST_F(CrosstabFields, TwoSummariesGivenToAnEmptyCellStandOneBelowTheOther) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  TableLink* link = FMrecord(d)->dataModel;
  ASSERT_TRUE(link);
  std::vector<UIObject*> cells;
  UIObject* x = crosstabIn(d, &cells);
  UIObject* sums = cells[2];
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = 1;
  b.valueType = FMfieldType(link, 1);
  FieldBinding* given = &b;
  ASSERT_EQ(0, UIOputProperty(sums, 135, &given));
  b.fieldNumber = 2;
  b.valueType = FMfieldType(link, 2);
  ASSERT_EQ(0, UIOputProperty(sums, 135, &given));
  const auto fields = children(sums);
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ(75, fields[0]->top);
  EXPECT_EQ(75, fields[0]->left);
  EXPECT_EQ(75 + fields[0]->height + 75, fields[1]->top);
  EXPECT_EQ(1, static_cast<FormField*>(fields[0])->binding.fieldNumber);
  EXPECT_EQ(2, static_cast<FormField*>(fields[1])->binding.fieldNumber);
  EXPECT_GE(sums->height, fields[1]->top + fields[1]->height + 75);
  EXPECT_GE(sums->width, std::max(fields[0]->width, fields[1]->width) + 150);
  EXPECT_EQ(link, cross(x)->table) << "the crosstab takes the binding's table";
  // The categories cell as tall as the summaries.
  EXPECT_EQ(sums->top + sums->height, cells[1]->top + cells[1]->height);
}

// A table chosen through TableName fills the cells with its default fields: the first field the
// column, the next the category unless fewer than two would remain after it, the next the
// summary, Sum for a number and Count for a text.
TEST_F(CrosstabFields, ATableChosenFillsTheCellsWithItsDefaultFields) {
  using testsupport::ZqeField;
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SALES3",
                                              {ZqeField("Month", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG),
                                               ZqeField("Note", ZQE_FLD_ALPHA, 20)},
                                              {}, {}));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "SALES4",
                                              {ZqeField("Customer", ZQE_FLD_ALPHA, 20), ZqeField("Month", ZQE_FLD_ALPHA, 10),
                                               ZqeField("Region", ZQE_FLD_ALPHA, 10), ZqeField("Amount", ZQE_FLD_LONG)},
                                              {}, {}));
  Orders("ORDERS", 1);
  UIManager* d = Form("ORDERS");
  std::vector<UIObject*> cells;
  UIObject* x = crosstabIn(d, &cells);
  struct Case {
    const char* table;
    std::uint16_t column, category, summary;
    std::uint32_t op;
  };
  for (const Case& c : {Case{"SALES3", 1, 0, 2, kFBSum}, Case{"SALES4", 1, 2, 3, kFBCount}}) {
    const std::string name = Path(c.table);
    ASSERT_EQ(0, UIOputProperty(x, 134, const_cast<char*>(name.c_str()))) << c.table;
    ASSERT_TRUE(cross(x)->table) << c.table;
    const auto column = bindings(cells[0]), rows = bindings(cells[1]), sums = bindings(cells[2]);
    ASSERT_EQ(1u, column.size()) << c.table;
    EXPECT_EQ(c.column, column[0]->fieldNumber) << c.table;
    ASSERT_EQ(c.category ? 1u : 0u, rows.size()) << c.table;
    if (c.category) EXPECT_EQ(c.category, rows[0]->fieldNumber) << c.table;
    ASSERT_EQ(1u, sums.size()) << c.table;
    EXPECT_EQ(c.summary, sums[0]->fieldNumber) << c.table;
    EXPECT_EQ(c.op, sums[0]->summaryOp & kFBSummaryMask) << c.table;
    char back[256]{};
    EXPECT_EQ(0, UIOgetProperty(x, 134, back));
    EXPECT_NE(std::string::npos, std::string(back).find(c.table)) << back;
  }
  // The table it has already: nothing changes.
  UIObject* field = children(cells[2])[0];
  const std::string again = Path("SALES4");
  EXPECT_EQ(0, UIOputProperty(x, 134, const_cast<char*>(again.c_str())));
  EXPECT_EQ(field, children(cells[2])[0]);
  // No table: the fields lose their bindings.
  char none[] = "";
  EXPECT_EQ(0, UIOputProperty(x, 134, none));
  EXPECT_EQ(nullptr, cross(x)->table);
  for (UIObject* c : cells)
    for (const FieldBinding* b : bindings(c)) EXPECT_EQ(kFBUnbound, b->kind);
}

}  // namespace
}  // namespace crosstab_test
