// Converting between forms and reports: a form's pages become one record band with page breaks,
// a report's record band is cut into pages at its breaks in ascending order.
#include <cstdint>
#include <string>
#include <vector>

#include "docfixture.h"
#include "layoutrt/band.h"
#include "layoutrt/convert.h"

namespace convert_test {

// These tests build forms and reports in memory, convert them and compare the resulting pages,
// bands, breaks and positions with worked values. Small builders create the objects, and each
// document is listed in the inherited docs. A successful conversion replaces its source, so its
// result goes through adopt before anything else is checked. Expected positions follow one rule:
// an object's top in the band is its top on the page plus the heights of the pages before it, and
// the way back subtracts the break above it.
class Convert : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    app->errorStack.flags |= ERRSTACK_SILENT;
  }
  void TearDown() override {
    app->errorStack.flags &= ~ERRSTACK_SILENT;
    DocFileBase::TearDown();
  }
  // Takes a converted document into the fixture's care (the source is gone).
  UIManager* adopt(UIManager* from, UIManager* to) {
    // The loop variable is a reference, so the slot in docs itself is overwritten. The old pointer
    // is only compared, never dereferenced, since the conversion has already run by the time this
    // body starts. A null result is stored and returned too, which lets the caller's ASSERT_TRUE
    // catch it.
    for (UIManager*& d : docs)
      if (d == from) d = to;
    return to;
  }
  // The fixed height of 360 enters the band height expected in the three-page test.
  static UIObject* box(UIObject* parent, std::int32_t left, std::int32_t top, const char* name) {
    UIObject* o = add(parent, "Box", name);
    o->left = left;
    o->top = top;
    o->width = 1440;
    o->height = 360;
    return o;
  }
  // Builds a report with a single band and no default design, so a test controls everything in
  // that band.
  UIManager* reportWithBand(UIObject** band) {
    auto* r = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    docs.push_back(r);
    *band = add(r, "Band", "Record");
    (*band)->width = 12240;
    return r;
  }
  static UIObject* pageBreak(UIObject* band, std::int32_t top) {
    UIObject* b = add(band, "PageBreak");
    b->top = top;
    return b;
  }
};

TEST_F(Convert, AThreePageFormBecomesOneBandWithTwoBreaks) {
  UIManager* form = newDocument();
  // Breaks fall at the running sums 4000 and 4000 + 5000 = 9000. The last height, 6000, ends no
  // page that another follows, so it yields no break.
  const std::int32_t heights[3] = {4000, 5000, 6000};
  for (int i = 0; i < 3; ++i) {
    UIObject* page = FormPageAdd(form);
    page->height = heights[i];
    // Each left edge lies beyond the 250-twip default border, so no sideways shift disturbs the
    // check on left edges.
    box(page, 1440 + 100 * i, 200, ("Box" + std::to_string(i + 1)).c_str());
  }
  UIManager* report = adopt(form, ConvertFormToReport(form));
  ASSERT_TRUE(report);
  FormMgr* r = FMrecord(report);
  EXPECT_TRUE(r->documentFlags & kFMDocReport);
  EXPECT_EQ(2u, static_cast<FormDocument*>(static_cast<UIObject*>(report))->documentType);
  // The default design's five bands; the pages went into the record band.
  const std::vector<UIObject*> all = children(report);
  ASSERT_EQ(5u, all.size());
  EXPECT_FALSE(r->documentFlags & kFMDocBandLabels);
  const std::vector<UIObject*> bands = {layoutrt::FMrecordBand(report)};
  ASSERT_TRUE(bands[0]);
  EXPECT_EQ(all[2], bands[0]);
  std::vector<std::int32_t> breaks;
  std::vector<std::pair<std::string, LongPoint>> boxes;
  for (UIObject* o : children(bands[0])) {
    if (std::string(o->cls->className) == "PageBreak")
      breaks.push_back(o->top);
    else
      boxes.push_back({nameOf(o), LongPoint{o->left, o->top}});
  }
  EXPECT_EQ(std::vector<std::int32_t>({4000, 9000}), breaks);
  ASSERT_EQ(3u, boxes.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ("Box" + std::to_string(i + 1), boxes[i].first);
    EXPECT_EQ(1440 + 100 * i, boxes[i].second.x) << "left edges kept";
  }
  EXPECT_EQ(200, boxes[0].second.y);
  EXPECT_EQ(4200, boxes[1].second.y);
  EXPECT_EQ(9200, boxes[2].second.y);
  // The last box's top, its height and a margin of 100 give 9660. The page heights would add up to
  // 15000, so the band follows its contents instead.
  EXPECT_EQ(9200 + 360 + 100, bands[0]->height) << "the band fits its contents";
  EXPECT_TRUE(r->state & kFMStNeedsCompile);
}

TEST_F(Convert, TheLeftmostObjectMeetsThePrintersBorder) {
  // No printer here: the border is the 250-twip default, so an object 100 twips from the left
  // moves 150 twips right, and every other object with it.
  UIManager* form = newDocument();
  UIObject* page = FormPageAdd(form);
  box(page, 100, 0, "Left");
  box(page, 3000, 0, "Right");
  UIManager* report = adopt(form, ConvertFormToReport(form));
  ASSERT_TRUE(report);
  const FormMgr* r = FMrecord(report);
  EXPECT_EQ(250, r->margins.left);
  EXPECT_EQ(250, r->printable.left);
  std::vector<std::int32_t> lefts;
  for (UIObject* o : children(layoutrt::FMrecordBand(report))) lefts.push_back(o->left);
  EXPECT_EQ(std::vector<std::int32_t>({250, 3150}), lefts);
}

TEST_F(Convert, AReportIsCutIntoPagesAtItsBreaksInAscendingOrder) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> breaks;
    std::vector<std::int32_t> tops;  // the boxes' tops in the band
    // Tops here count from the start of the page: with breaks at 3000 and 8000, the box at 4000
    // lands at 1000 on page two and the one at 9000 at 1000 on page three. A break with nothing
    // below it, such as 6000 in the last case, adds no page.
    std::vector<std::vector<std::int32_t>> pages;  // the tops on each page
  };
  const Case cases[] = {
      {"no breaks", {}, {100, 5000}, {{100, 5000}}},
      {"breaks out of order", {8000, 3000}, {100, 4000, 9000}, {{100}, {1000}, {1000}}},
      {"nothing below the last break", {3000, 6000}, {100, 4000}, {{100}, {1000}}},
  };
  for (const Case& c : cases) {
    UIObject* band = nullptr;
    UIManager* report = reportWithBand(&band);
    for (std::size_t i = 0; i < c.tops.size(); ++i) box(band, 720, c.tops[i], ("B" + std::to_string(i)).c_str());
    // Breaks are added in the order listed, so 8000 precedes 3000 among the band's children and
    // the conversion can't rely on child order.
    for (std::int32_t b : c.breaks) pageBreak(band, b);
    UIManager* form = adopt(report, ConvertReportToForm(report));
    ASSERT_TRUE(form) << c.what;
    EXPECT_FALSE(FMrecord(form)->documentFlags & kFMDocReport);
    const std::vector<UIObject*> pages = children(form);
    ASSERT_EQ(c.pages.size(), pages.size()) << c.what;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      std::vector<std::int32_t> tops;
      for (UIObject* o : children(pages[p])) {
        EXPECT_NE("PageBreak", std::string(o->cls->className)) << c.what;
        tops.push_back(o->top);
      }
      EXPECT_EQ(c.pages[p], tops) << c.what << ", page " << p + 1;
    }
  }
  // Without a band there is nothing to convert.
  auto* empty = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  // The report is listed directly and adopt is left out below, because a null result would
  // overwrite its slot.
  docs.push_back(empty);
  // Clearing first keeps errors from earlier steps out of the entry checked below.
  ClearErrorStack(app);
  EXPECT_EQ(nullptr, ConvertReportToForm(empty));
  EXPECT_EQ(33025u, app->prevErrorStack.entries[app->prevErrorStack.count - 1].code);
}
TEST_F(Convert, EveryPageAndPageBreakSurvivesBothWays) {
  // 300 pages: more than a page count kept in a byte or a table of 256 would hold.
  UIManager* form = newDocument();
  for (int i = 0; i < 300; ++i) {
    UIObject* page = FormPageAdd(form);
    page->height = 1000;
    box(page, 1440, 100, ("Box" + std::to_string(i)).c_str());
  }
  UIManager* report = adopt(form, ConvertFormToReport(form));
  ASSERT_TRUE(report);
  int breaks = 0, boxes = 0;
  // The conditional picks one of the two counters, and the increment applies to the one picked.
  for (UIObject* o : children(layoutrt::FMrecordBand(report))) (std::string(o->cls->className) == "PageBreak" ? breaks : boxes)++;
  EXPECT_EQ(299, breaks);
  EXPECT_EQ(300, boxes);
  UIManager* back = adopt(report, ConvertReportToForm(report));
  ASSERT_TRUE(back);
  const std::vector<UIObject*> pages = children(back);
  ASSERT_EQ(300u, pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::vector<UIObject*> on = children(pages[i]);
    ASSERT_EQ(1u, on.size()) << "page " << i + 1;
    EXPECT_EQ("Box" + std::to_string(i), nameOf(on[0]));
    // The last box sits at 299 * 1000 + 100 = 299100 in the band, and taking off its break at
    // 299000 restores 100.
    EXPECT_EQ(100, on[0]->top);
  }
}
}  // namespace convert_test
