// The copies a composed report page holds: each band's objects composed with the band's record
// (a field's value as the text of its copy), what grows pushing what stands below it down, a
// text taller than the room going on on the next page, empty fields left out, the page break
// taking the room left, and a page composed again from its cached start.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/fonts.h"
#include "fasttext.h"
#include "fieldcompose.h"
#include "layoutrt/data.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportplace.h"
#include "objsvc/props.h"
#include "olefixture.h"
#include "reportfixture.h"
#include "textobj/textobj.h"

namespace reportcopies_test {
using namespace layoutrt;

class PageCopies : public report_test::ReportModes {
 protected:
  void TearDown() override {
    delete run;
    ReportModes::TearDown();
  }
  // A report over a table with its default design, written and read back with its master open
  // for the run's data.
  // Its record band is 1000 twips high; the fields are placed by `fields` in the design before
  // it is written: the report read back binds them to its tables.
  UIManager* Design(const char* table, const std::function<void(ReportBand*)>& fields = nullptr) {
    UIManager* made = NewReport(table);
    ReportBand* band = made ? FMrecordBand(made) : nullptr;
    if (band) {
      band->height = 1000;
      BandRelayout(made);
      if (fields) fields(band);
    }
    UIManager* d = band ? read(write(made)) : nullptr;
    if (!d) return nullptr;
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    // Out of design, as a run takes it.
    FMrecord(d)->documentFlags &= ~kFMDocDesign;
    EXPECT_EQ(0, FMopenTable(FMrecord(d)->dataModel, TLOPEN_DATA));
    record = FMrecordBand(d);
    EXPECT_TRUE(record);
    return record ? d : nullptr;
  }
  // A new report over ORDERS.DB, as made without a window, and its record band.
  void Windowless(UIManager*& made, ReportBand*& band) {
    Orders("ORDERS.DB", 1);
    made = NewReport("ORDERS.DB");
    ASSERT_TRUE(made);
    ASSERT_FALSE(made->window);
    band = FMrecordBand(made);
    ASSERT_TRUE(band);
  }
  // Starts the run's data over the report's master.
  objsvc::ReportRun* Run(UIManager* d) {
    objsvc::ReportRun::Setup setup;
    setup.master = FMrecord(d)->dataModel;
    setup.session = session;
    EXPECT_EQ(0, objsvc::ReportRun::begin(setup, &run));
    return run;
  }
  // An object of a class placed in a container at a place of it, without the designer's fitting.
  static UIObject* put(UIObject* parent, const char* cls, const char* name, const LongRect& at) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    if (!o) return nullptr;
    static_cast<UIContainer*>(o)->manager = static_cast<UIContainer*>(parent)->manager;
    UICinsertChild(parent, o, 1, nullptr, 0);
    if (name) UIOputName(o, name);
    o->left = at.left, o->top = at.top, o->width = at.right - at.left, o->height = at.bottom - at.top;
    return o;
  }
  // A field of the master's field number that keeps its size (no fitting).
  static FormField* field(UIObject* band, const char* name, std::uint16_t number, const LongRect& at) {
    auto* f = static_cast<FormField*>(put(band, "Field", name, at));
    f->binding.kind = kFBTable;
    f->binding.tableLink = FMrecord(static_cast<UIContainer*>(band)->manager)->dataModel;
    f->binding.fieldNumber = number;
    f->binding.valueType = kFTAlpha;
    f->layoutFlags &= ~(kFOFitWidth | kFOFitHeight);
    return f;
  }
  FormFastText* fastText(UIObject* band, const char* name, const std::string& text, const LongRect& at) {
    FormFastText* t = FTcreate(static_cast<UIContainer*>(band)->manager);
    UICinsertChild(band, t, 1, nullptr, 0);
    UIOputName(t, name);
    t->left = at.left, t->top = at.top, t->width = at.right - at.left, t->height = at.bottom - at.top;
    t->layoutFlags = kFOFitHeight;
    t->state |= kFTWordWrap;
    EXPECT_EQ(0, FastTextSetText(t, text.c_str()));
    return t;
  }
  // The copy in a band's page instance whose name begins with the design object's name.
  static UIObject* copyOf(const RMplacedBand& b, const char* name) {
    if (!b.copies) return nullptr;
    for (UIObject* c = static_cast<UIContainer*>(b.copies.get())->first; c; c = c->next) {
      char n[300] = {};
      UIOgetName(c, n);
      if (std::string(n).rfind(name, 0) == 0) return c;
    }
    return nullptr;
  }
  // The design's object of a name in a container.
  static UIObject* designObject(UIObject* parent, const char* name) {
    for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) {
      char n[300] = {};
      UIOgetName(c, n);
      if (std::string(n) == name) return c;
    }
    return nullptr;
  }
  static std::vector<const RMplacedBand*> placedOf(const RMcomposedPage& p, const ReportBand* band) {
    std::vector<const RMplacedBand*> out;
    for (const RMplacedBand& b : p.bands)
      if (b.band == band) out.push_back(&b);
    return out;
  }
  // The record bands of the first page the composer makes (none when it cannot make it).
  std::vector<const RMplacedBand*> firstRecords(RMpageComposer& composer, RMcomposedPage* p) {
    const int rc = composer.fetch(0, p);
    EXPECT_EQ(0, rc);
    return rc ? std::vector<const RMplacedBand*>{} : placedOf(*p, record);
  }
  static std::string textOf(UIObject* copy) {
    FormFastText* t = FTobject(copy);
    return t ? FTshownText(t) : "";
  }
  objsvc::ReportRun* run = nullptr;
  ReportBand* record = nullptr;
};

// Every record band of a page holds its own copies: the field's as a FastText of the record's
// value, the box as a Box; the page composed again from the cache shows the same.
TEST_F(PageCopies, EachBandsCopiesHoldItsRecordsValues) {
  Orders("ORDERS.DB", 40);
  UIManager* d = Design("ORDERS.DB", [&](ReportBand* band) {
    put(band, "Box", "Frame", LongRect{0, 0, 1440, 800});
    field(band, "Name", 2, LongRect{2000, 100, 5000, 500});
  });
  ASSERT_TRUE(d);
  RMpageComposer composer(d, Run(d));
  auto shownNames = [&](std::int32_t index) {
    RMcomposedPage p;
    EXPECT_EQ(0, composer.fetch(index, &p));
    std::vector<std::string> out;
    for (const RMplacedBand* b : placedOf(p, record)) {
      UIObject* name = copyOf(*b, "Name");
      UIObject* frame = copyOf(*b, "Frame");
      EXPECT_TRUE(name && frame);
      if (!name || !frame) continue;
      EXPECT_EQ(kFMTypeFastText, name->cls->key);
      EXPECT_EQ(std::string("Box"), frame->cls->className);
      EXPECT_EQ((std::vector<std::int32_t>{2000, 100, 3000, 400}),
                (std::vector<std::int32_t>{name->left, name->top, name->width, name->height}));
      EXPECT_EQ(1000, b->height);
      out.push_back(textOf(name));
    }
    return out;
  };
  const std::vector<std::string> first = shownNames(0);
  ASSERT_GE(first.size(), 3u);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ("O" + std::to_string(i + 1), first[i]);
  const std::vector<std::string> second = shownNames(1);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ("O" + std::to_string(first.size() + 1), second.front());
  EXPECT_EQ(first, shownNames(0));
  EXPECT_EQ(second, shownNames(1));
}

// A Fit Height box grown 500 twips by what it holds grows its band by 500 and pushes the
// objects below it that overlap it down by 500; a pinned one and one beside it stay. A
// FastText that grows with its text pushes what is below it by as much, one that grows wider
// what stands right of it, unless that is pinned.
TEST_F(PageCopies, WhatGrowsPushesTheObjectsBelowItDown) {
  Orders("ORDERS.DB", 1);
  UIManager* d = Design("ORDERS.DB");
  ASSERT_TRUE(d);
  UIObject* grower = put(record, "Box", "Grower", LongRect{0, 0, 1000, 500});
  put(grower, "Line", "Stroke", LongRect{0, 0, 800, 1000});
  put(record, "Box", "Below", LongRect{500, 700, 1500, 900});
  UIObject* pinned = put(record, "Box", "Pinned", LongRect{200, 600, 400, 650});
  pinned->layoutFlags |= kFOPinVertical;
  put(record, "Box", "Beside", LongRect{3000, 700, 4000, 900});
  const std::string words = "Many words that wrap over several lines in a narrow text";
  FormFastText* text = fastText(record, "Words", words, LongRect{6000, 0, 6600, 200});
  put(record, "Box", "UnderWords", LongRect{6000, 400, 6600, 500});
  // One line that fits its width: what stands right of it moves with its right edge.
  FormFastText* across = fastText(record, "Across", "A line far wider than its box", LongRect{8000, 0, 8500, 200});
  across->layoutFlags = kFOFitWidth;
  across->state &= ~kFTWordWrap;
  put(record, "Box", "Right", LongRect{8700, 0, 8900, 200});
  put(record, "Box", "FixedRight", LongRect{9000, 0, 9200, 200})->layoutFlags |= kFOPinHorizontal;

  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  const std::vector<const RMplacedBand*> placed = firstRecords(composer, &p);
  ASSERT_EQ(1u, placed.size());
  const RMplacedBand& b = *placed[0];
  UIObject* grown = copyOf(b, "Grower");
  ASSERT_TRUE(grown);
  EXPECT_EQ(1000, grown->height);
  ASSERT_TRUE(copyOf(b, "Below") && copyOf(b, "Pinned") && copyOf(b, "Beside"));
  EXPECT_EQ(1200, copyOf(b, "Below")->top);
  EXPECT_EQ(600, copyOf(b, "Pinned")->top);
  EXPECT_EQ(700, copyOf(b, "Beside")->top);

  UIObject* wrapped = copyOf(b, "Words");
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(words, textOf(wrapped));
  const std::int32_t growth = wrapped->height - text->height;
  EXPECT_GT(growth, 0);
  ASSERT_TRUE(copyOf(b, "UnderWords"));
  EXPECT_EQ(400 + growth, copyOf(b, "UnderWords")->top);
  UIObject* wide = copyOf(b, "Across");
  ASSERT_TRUE(wide && copyOf(b, "Right") && copyOf(b, "FixedRight"));
  EXPECT_GT(wide->width, 500);
  EXPECT_EQ(wide->left + wide->width + 200, copyOf(b, "Right")->left);
  EXPECT_EQ(9000, copyOf(b, "FixedRight")->left);
  // The band keeps the space below its lowest objects: 1000 - 900 below Below, 1000 - 500
  // below UnderWords.
  EXPECT_EQ(std::max(1200 + 200 + 100, 400 + growth + 100 + 500), b.height);
}

// A FastText twice the page's room is composed as two segments on two pages: the first fills
// its page, the second holds the rest of the text at the top of the next one, and the object
// below it follows it there. A band that may not break cannot hold it on any page.
TEST_F(PageCopies, ATextTwiceTheRoomGoesOnOnTheNextPage) {
  Orders("ORDERS.DB", 1);
  UIManager* d = Design("ORDERS.DB");
  ASSERT_TRUE(d);
  const FormMgr* f = FMrecord(d);
  const std::int32_t room = f->printable.bottom - f->printable.top;
  FormFastText* probe = fastText(record, "Long", "line", LongRect{0, 0, 3000, 200});
  SIZE one{};
  const std::int32_t line = FTmeasure(probe, 100000, &one);
  ASSERT_GT(line, 0);
  std::string text;
  const int lines = int(room * 3 / 2 / line);
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::free(probe->text);
  ASSERT_EQ(0, FastTextSetText(probe, text.c_str()));
  put(record, "Box", "After", LongRect{0, 1200, 1000, 1400});

  RMpageComposer composer(d, Run(d));
  RMcomposedPage first, second;
  ASSERT_EQ(0, composer.fetch(0, &first));
  ASSERT_EQ(0, composer.fetch(1, &second));
  RMcomposedPage past;
  EXPECT_EQ(34054, composer.fetch(2, &past));
  EXPECT_EQ(2, composer.pageCount());
  const std::vector<const RMplacedBand*> a = placedOf(first, record), b = placedOf(second, record);
  ASSERT_EQ(1u, a.size());
  ASSERT_EQ(1u, b.size());
  UIObject* top = copyOf(*a[0], "Long");
  UIObject* rest = copyOf(*b[0], "Long");
  ASSERT_TRUE(top && rest);
  EXPECT_FALSE(copyOf(*a[0], "After"));
  UIObject* after = copyOf(*b[0], "After");
  ASSERT_TRUE(after);
  EXPECT_EQ(0, rest->top);
  EXPECT_EQ(rest->top + rest->height + (1200 - 200), after->top) << "as far below the text as in the design";
  EXPECT_EQ(b[0]->top, f->printable.top + 250) << "the rest stands first below the page header";
  // Together the segments hold the whole text, the first as much as its page's room takes.
  const std::string shown = textOf(top), more = textOf(rest);
  EXPECT_FALSE(shown.empty());
  EXPECT_FALSE(more.empty());
  EXPECT_NE(std::string::npos, more.find("line " + std::to_string(lines)));
  EXPECT_EQ(std::string::npos, shown.find("line " + std::to_string(lines) + "\r"));
  EXPECT_EQ(a[0]->top + a[0]->height, f->printable.bottom);
  // The page composed again from the cache holds the same second segment.
  RMcomposedPage again;
  ASSERT_EQ(0, composer.fetch(1, &again));
  ASSERT_EQ(1u, placedOf(again, record).size());
  EXPECT_EQ(more, textOf(copyOf(*placedOf(again, record)[0], "Long")));
  EXPECT_EQ(text, FTshownText(probe)) << "the design's FastText keeps its whole text";

  delete run;
  run = nullptr;
  record->layoutFlags &= ~kFOBreakable;
  RMpageComposer unbroken(d, Run(d));
  RMcomposedPage none;
  EXPECT_EQ(34049, unbroken.fetch(0, &none));
}

// A new report that has no window yet measures its texts in twips, with the metrics of the
// printer it is laid out for (the screen's without one): a FastText's line is one line of its
// font there (not a few twips), as a window's or a loaded report's would be.
TEST_F(PageCopies, ANewReportWithoutAWindowMeasuresItsTextsInTwips) {
  UIManager* made = nullptr;
  ReportBand* band = nullptr;
  ASSERT_NO_FATAL_FAILURE(Windowless(made, band));
  FormFastText* probe = fastText(band, "Probe", "Line", LongRect{0, 0, 3000, 200});
  const std::int32_t scaleY = made->scaleY;
  SIZE size{};
  const std::int32_t line = FTmeasure(probe, 100000, &size);
  const TEXTMETRICA* tm = fonGetTextMetrics(FontId(probe->font ? probe->font : 1), FON_PRINTER);
  int dx = 0, dy = 0;
  fonLogPixels(FON_PRINTER, &dx, &dy);
  ASSERT_TRUE(tm && dy > 0);
  EXPECT_EQ(tm->tmHeight * 1440 / dy, line);
  EXPECT_EQ(line, size.cy);
  EXPECT_EQ(scaleY, made->scaleY) << "the document keeps its own scale";
}

// While a page is composed its single lines share one context of the screen: each measures as
// it does alone, in its own font, whichever font the line before it was in, and the document
// keeps its scale.
TEST_F(PageCopies, LinesMeasuredForAPageMeasureAsTheyDoAlone) {
  UIManager* made = nullptr;
  ReportBand* band = nullptr;
  ASSERT_NO_FATAL_FAILURE(Windowless(made, band));
  FormFastText* small = fastText(band, "Small", "12345", LongRect{0, 0, 3000, 200});
  FormFastText* large = fastText(band, "Large", "12345", LongRect{0, 300, 3000, 500});
  small->state &= ~kFTWordWrap;
  large->state &= ~kFTWordWrap;
  large->font = fonPutSize(FontId(small->font ? small->font : 1), 24);
  const std::int32_t scaleX = made->scaleX, scaleY = made->scaleY;
  SIZE aloneSmall{}, aloneLarge{};
  const std::int32_t smallLine = FTmeasure(small, 100000, &aloneSmall);
  const std::int32_t largeLine = FTmeasure(large, 100000, &aloneLarge);
  ASSERT_GT(aloneLarge.cx, aloneSmall.cx);
  {
    const FTmeasuringPage page;
    for (FormFastText* t : {small, large, large, small}) {
      SIZE s{};
      const std::int32_t line = FTmeasure(t, 100000, &s);
      const bool isSmall = t == small;
      EXPECT_EQ(isSmall ? smallLine : largeLine, line);
      EXPECT_EQ(isSmall ? aloneSmall.cx : aloneLarge.cx, s.cx);
      EXPECT_EQ(isSmall ? aloneSmall.cy : aloneLarge.cy, s.cy);
      EXPECT_EQ(1, t->lineCount);
    }
  }
  EXPECT_EQ(scaleX, made->scaleX);
  EXPECT_EQ(scaleY, made->scaleY);
  SIZE after{};
  FTmeasure(large, 100000, &after);
  EXPECT_EQ(aloneLarge.cx, after.cx);
}

// A printer set up while a page is measured: the page's lines measure in the new printer's
// resolution from then on, not in the one the page first measured with.
TEST_F(PageCopies, APrinterSetUpWhileAPageIsMeasuredGivesItsResolution) {
  UIManager* made = nullptr;
  ReportBand* band = nullptr;
  ASSERT_NO_FATAL_FAILURE(Windowless(made, band));
  FormFastText* probe = fastText(band, "Probe", "Line", LongRect{0, 0, 3000, 200});
  probe->state &= ~kFTWordWrap;
  // The line of the probe's font in twips at the printer's resolution.
  auto expectedLine = [&] {
    const TEXTMETRICA* tm = fonGetTextMetrics(FontId(probe->font ? probe->font : 1), FON_PRINTER);
    int dx = 0, dy = 0;
    fonLogPixels(FON_PRINTER, &dx, &dy);
    return tm && dy > 0 ? tm->tmHeight * 1440 / dy : -1;
  };
  ASSERT_TRUE(report_test::SetUpTestPrinter(desk->window(), 72));
  {
    const FTmeasuringPage page;
    SIZE coarse{};
    const std::int32_t coarseLine = FTmeasure(probe, 100000, &coarse);
    EXPECT_EQ(expectedLine(), coarseLine);
    ASSERT_TRUE(report_test::SetUpTestPrinter(desk->window(), 300));
    SIZE fine{};
    const std::int32_t fineLine = FTmeasure(probe, 100000, &fine);
    EXPECT_EQ(expectedLine(), fineLine);
    EXPECT_EQ(fineLine, fine.cy);
  }
  report_test::DropTestPrinter(desk->window());
}

// A copy fitted to its height while a page is composed takes the height it takes alone, page
// after page of lines in one font: after a line in another font, after another printer was set
// up, in a document measured on the screen, and with its words wrapped over lines.
TEST_F(PageCopies, CopiesFittedForAPageTakeTheHeightTheyTakeAlone) {
  UIManager* made = nullptr;
  ReportBand* band = nullptr;
  ASSERT_NO_FATAL_FAILURE(Windowless(made, band));
  UIManager* screen = NewReport("ORDERS.DB");
  ASSERT_TRUE(screen && !screen->window);
  FMrecord(screen)->displayFlags |= kFMDispScreen;
  FormFastText* probe = fastText(band, "Probe", "Line", LongRect{0, 0, 3000, 200});
  FormFastText* shown = fastText(FMrecordBand(screen), "Shown", "Line", LongRect{0, 0, 3000, 200});
  FormFastText* wrapped = fastText(band, "Wrapped", "one two three four five six", LongRect{0, 0, 600, 200});
  probe->state &= ~kFTWordWrap;
  shown->state &= ~kFTWordWrap;
  const FontId small = FontId(probe->font ? probe->font : 1), large = fonPutSize(small, 24);
  auto fitted = [](FormFastText* t, FontId font) {
    t->font = font;
    t->height = 200;
    FTfitToText(t, t->height);
    return t->height;
  };
  ASSERT_TRUE(report_test::SetUpTestPrinter(desk->window(), 72));
  const std::int32_t smallAlone = fitted(probe, small), largeAlone = fitted(probe, large);
  const std::int32_t shownAlone = fitted(shown, small), wrappedAlone = fitted(wrapped, small);
  ASSERT_NE(smallAlone, largeAlone);
  ASSERT_NE(smallAlone, shownAlone);
  ASSERT_GT(wrappedAlone, smallAlone) << "the wrapped copy takes more than one line";
  std::int32_t fine = 0;
  {
    const FTmeasuringPage page;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(smallAlone, fitted(probe, small)) << i;
    EXPECT_EQ(largeAlone, fitted(probe, large));
    EXPECT_EQ(smallAlone, fitted(probe, small));
    EXPECT_EQ(shownAlone, fitted(shown, small));
    EXPECT_EQ(smallAlone, fitted(probe, small));
    EXPECT_EQ(wrappedAlone, fitted(wrapped, small));
    EXPECT_EQ(1, probe->lineCount);
    ASSERT_TRUE(report_test::SetUpTestPrinter(desk->window(), 150));
    fine = fitted(probe, small);
  }
  EXPECT_EQ(fitted(probe, small), fine);
  EXPECT_NE(smallAlone, fine) << "the page measured with the printer set up while it was composed";
  report_test::DropTestPrinter(desk->window());
}

// A field deleted when empty leaves no copy for a record whose value is blank, and the objects
// below it close up; with a value it stands as designed.
TEST_F(PageCopies, AnEmptyFieldDeletedWhenEmptyLeavesNoCopy) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PEOPLE.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Street", ZQE_FLD_ALPHA, 20),
                                               testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"1", "High Street", "Leeds"}, {"2", "", "York"}}));
  UIManager* d = Design("PEOPLE.DB", [&](ReportBand* band) {
    field(band, "Street", 2, LongRect{0, 0, 3000, 400})->fieldFlags |= kFFDeleteWhenEmpty;
    field(band, "City", 3, LongRect{0, 500, 3000, 900});
  });
  ASSERT_TRUE(d);
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  const std::vector<const RMplacedBand*> placed = firstRecords(composer, &p);
  ASSERT_EQ(2u, placed.size());
  ASSERT_TRUE(copyOf(*placed[0], "Street") && copyOf(*placed[0], "City"));
  EXPECT_EQ("High Street", textOf(copyOf(*placed[0], "Street")));
  EXPECT_EQ(500, copyOf(*placed[0], "City")->top);
  EXPECT_EQ(1000, placed[0]->height);
  EXPECT_FALSE(copyOf(*placed[1], "Street"));
  ASSERT_TRUE(copyOf(*placed[1], "City"));
  EXPECT_EQ("York", textOf(copyOf(*placed[1], "City")));
  EXPECT_EQ(100, copyOf(*placed[1], "City")->top);
  EXPECT_EQ(600, placed[1]->height);
}

// A report over an empty master still composes its page: the record band stands once, its
// fields there and blank (an empty field's copy is a box of its size, a FastText would be
// empty), what is not a field as designed.
TEST_F(PageCopies, AnEmptyMastersPageShowsItsFieldsBlank) {
  Orders("ORDERS.DB", 0);
  UIManager* d = Design("ORDERS.DB", [&](ReportBand* band) {
    field(band, "Name", 2, LongRect{2000, 100, 5000, 500});
    put(band, "Box", "Frame", LongRect{0, 0, 1440, 800});
  });
  ASSERT_TRUE(d);
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  const std::vector<const RMplacedBand*> placed = firstRecords(composer, &p);
  ASSERT_EQ(1u, placed.size());
  EXPECT_EQ(1, composer.pageCount());
  UIObject* name = copyOf(*placed[0], "Name");
  ASSERT_TRUE(name) << "a blank field keeps its place";
  EXPECT_EQ("", textOf(name));
  EXPECT_EQ((std::vector<std::int32_t>{2000, 100, 3000, 400}),
            (std::vector<std::int32_t>{name->left, name->top, name->width, name->height}));
  ASSERT_TRUE(copyOf(*placed[0], "Frame"));
}

// A page break with 3000 twips left on its page takes those 3000 twips: the object below it
// stands at the top of the next page, keeping its distance to the break.
TEST_F(PageCopies, APageBreakTakesTheRoomLeft) {
  Orders("ORDERS.DB", 1);
  UIManager* d = Design("ORDERS.DB");
  ASSERT_TRUE(d);
  const FormMgr* f = FMrecord(d);
  // The record band stands below the page header, 250 twips below the printable top.
  const std::int32_t at = f->printable.bottom - (f->printable.top + 250) - 3000;
  record->height = at + 500;
  BandRelayout(d);
  put(record, "PageBreak", "Break", LongRect{0, at, record->width, at});
  put(record, "Box", "Next", LongRect{0, at + 100, 1000, at + 300});
  RMpageComposer composer(d, Run(d));
  RMcomposedPage first, second;
  ASSERT_EQ(0, composer.fetch(0, &first));
  ASSERT_EQ(0, composer.fetch(1, &second));
  ASSERT_EQ(1u, placedOf(first, record).size());
  const RMplacedBand& a = *placedOf(first, record)[0];
  ASSERT_EQ(f->printable.top + 250, a.top);
  UIObject* brk = copyOf(a, "Break");
  ASSERT_TRUE(brk);
  EXPECT_EQ(at, brk->top);
  EXPECT_EQ(3000, brk->height);
  EXPECT_FALSE(copyOf(a, "Next"));
  ASSERT_EQ(1u, placedOf(second, record).size());
  UIObject* next = copyOf(*placedOf(second, record)[0], "Next");
  ASSERT_TRUE(next);
  EXPECT_EQ(100, next->top);
}
}  // namespace reportcopies_test

namespace reportcopies_test {
// In the preview, the copies of a page-number field hold the number of the page they stand on,
// also on a page composed again from its cached start.
TEST_F(PageCopies, APageNumberFieldsCopiesHoldTheirPagesNumber) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  auto* number = static_cast<FormField*>(put(FMrecordBand(d), "Field", "PageNo", LongRect{6000, 0, 7000, 400}));
  number->binding.kind = kFBSpecial;
  number->binding.specialCode = kFSPageNumber;
  number->binding.valueType = kFTShort;
  number->layoutFlags &= ~(kFOFitWidth | kFOFitHeight);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  auto numbers = [&] {
    std::vector<std::string> out;
    for (const RMplacedBand* b : placedOf(RMrunDataOf(page)->shown, FMrecordBand(d))) out.push_back(textOf(copyOf(*b, "PageNo")));
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"1", "1", "1"}), numbers());
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"2", "2", "2"}), numbers());
  EXPECT_EQ((std::vector<std::string>{"O4", "O5", "O6"}), names(page, RMrunDataOf(page)->shown));
  ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"1", "1", "1"}), numbers());
}
}  // namespace reportcopies_test

namespace reportcopies_test {
// Texts on composed pages: their copies show the text laid out for the page they stand on.
class TextCopies : public PageCopies {
 protected:
  // Runs a test's body with the Text library started as the desktop starts it, in a process of
  // its own: the class it registers stays for the process, and the forms engine's other tests
  // make their labels without it.
  template <typename Body>
  void withTexts(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          const bool started = txtInit(0) == 0 && FormTextRegister(desk->window());
          EXPECT_TRUE(started);
          if (started) body();
          _exit(::testing::Test::HasFailure() ? 1 : 0);  // the process ends here, its objects with it
        },
        ::testing::ExitedWithCode(0), "");
  }
  // A Text of a name in a band, holding characters, that grows and breaks over pages.
  static TEXTOBJ* textIn(UIObject* band, const char* name, const std::string& characters, const LongRect& at) {
    auto* t = static_cast<TEXTOBJ*>(CreateObjectOfClass(0, txtClass()));
    if (!t) return nullptr;
    UICinsertChild(band, t, 1, nullptr, 0);
    UIOputName(t, name);
    UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, t, &at);
    EXPECT_EQ(0, esInsertText(&t->store, characters.data(), std::int32_t(characters.size()), 1));
    t->optionWord |= kToFitHeight | kToBreakable;
    return t;
  }
  static std::string shownText(UIObject* copy) {
    RichTextStore* s = copy ? txtComposedStore(copy) : nullptr;
    std::int32_t top = 0, bottom = 0;
    if (!s || txtComposedRange(copy, &top, &bottom)) return "<no text copy>";
    // The characters of the lines the copy shows.
    std::string out;
    for (std::int32_t line = 0; line < esLineCount(s); ++line) {
      const std::int32_t at = esLineTopByIndex(s, line + 1);
      if (at < top || at >= bottom) continue;
      const std::int32_t from = esLineStart(s, line), to = std::min(esLineStart(s, line + 1), esTextSize(s));
      std::string part(std::size_t(std::max(0, to - from)), '\0');
      if (!part.empty()) esGetText(s, from, part.data(), std::int32_t(part.size()));
      out += part;
    }
    return out;
  }
  static std::string allOf(RichTextStore* s) {
    std::string out(std::size_t(esTextSize(s)), '\0');
    if (!out.empty()) esGetText(s, 0, out.data(), std::int32_t(out.size()));
    return out;
  }
};

// A Text in the record band with a page-number field reads the number of the page its copy
// stands on, on page 1 and 2 of the preview and on page 1 composed again from the cache.
TEST_F(TextCopies, ATextsPageNumberFieldReadsItsPage) {
  withTexts([&] {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  TEXTOBJ* t = textIn(FMrecordBand(d), "Numbered", "Page ", LongRect{6000, 0, 8000, 300});
  ASSERT_TRUE(t);
  esMoveCaretTo(&t->store, 0, 5);
  ASSERT_EQ(0, txtInsertFieldObject(&t->store));
  FormField* number = FFfield(t->first);
  ASSERT_TRUE(number);
  FieldBinding b{};
  b.kind = kFBSpecial;
  b.specialCode = kFSPageNumber;
  ASSERT_EQ(0, FFdefineField(number, &b));
  const std::string before = allOf(&t->store);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  auto numbers = [&] {
    std::vector<std::string> out;
    for (const RMplacedBand* p : placedOf(RMrunDataOf(page)->shown, FMrecordBand(d)))
      out.push_back(shownText(copyOf(*p, "Numbered")));
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"Page 1", "Page 1", "Page 1"}), numbers());
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"Page 2", "Page 2", "Page 2"}), numbers());
  ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  EXPECT_EQ((std::vector<std::string>{"Page 1", "Page 1", "Page 1"}), numbers());
  EXPECT_EQ(before, allOf(&t->store)) << "the design's text keeps its field";
  });
}

// A Text twice the room of a page goes on on the next: the two copies hold the whole text, the
// first as much as its page's room takes, and the page composed again holds the same rest.
TEST_F(TextCopies, ATextTwiceTheRoomGoesOnOnTheNextPage) {
  withTexts([&] {
  Orders("ORDERS.DB", 1);
  UIManager* d = Design("ORDERS.DB");
  ASSERT_TRUE(d);
  const FormMgr* f = FMrecord(d);
  const std::int32_t room = f->printable.bottom - f->printable.top;
  TEXTOBJ* probe = textIn(record, "Long", "line\r\n", LongRect{0, 0, 3000, 200});
  ASSERT_TRUE(probe);
  ASSERT_EQ(0, txtRelayoutAll(probe));
  const std::int32_t line = esLineTopByIndex(&probe->store, 2);
  ASSERT_GT(line, 0);
  std::string text;
  const int lines = int(room * 2 / line);
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\r\n";
  esMoveCaretTo(&probe->store, 0, 0);
  esMoveCaretTo(&probe->store, 1, esTextSize(&probe->store));
  ASSERT_EQ(0, esInsertText(&probe->store, text.data(), std::int32_t(text.size()), 1));
  const std::string design = allOf(&probe->store);

  RMpageComposer composer(d, Run(d));
  std::vector<RMcomposedPage> pages;
  for (int rc = 0; rc == 0 && pages.size() < 6;) {
    RMcomposedPage p;
    rc = composer.fetch(std::int32_t(pages.size()), &p);
    if (rc == 0) pages.push_back(std::move(p));
    else EXPECT_EQ(34054, rc);
  }
  ASSERT_EQ(3u, pages.size()) << "twice the room of a page below its header";
  const std::vector<const RMplacedBand*> a = placedOf(pages[0], record), b = placedOf(pages[1], record);
  ASSERT_EQ(1u, a.size());
  ASSERT_EQ(1u, b.size());
  UIObject* top = copyOf(*a[0], "Long");
  UIObject* rest = copyOf(*b[0], "Long");
  ASSERT_TRUE(top && rest);
  EXPECT_EQ(kFMTypeText, top->cls->key);
  EXPECT_EQ(0, rest->top);
  EXPECT_EQ(a[0]->top + a[0]->height, f->printable.bottom) << "the first part takes the page's room";
  std::string shown;
  for (const RMcomposedPage& p : pages)
    for (const RMplacedBand* placed : placedOf(p, record)) shown += shownText(copyOf(*placed, "Long"));
  EXPECT_EQ(text, shown) << "every line once, in order";
  EXPECT_EQ(std::string::npos, shownText(top).find("line " + std::to_string(lines) + "\r"));
  RMcomposedPage again;
  ASSERT_EQ(0, composer.fetch(1, &again));
  ASSERT_EQ(1u, placedOf(again, record).size());
  EXPECT_EQ(shownText(rest), shownText(copyOf(*placedOf(again, record)[0], "Long")));
  EXPECT_EQ(design, allOf(&probe->store)) << "the design's Text keeps its whole text";
  });
}
}  // namespace reportcopies_test

namespace reportcopies_test {
// Choices and pictures on composed pages: a list's copy selects its record's value, a check
// box's and radio buttons' copies are on for theirs, a graphic field's copy is a Bitmap of its
// record's picture, drawn in the preview.
class ValueCopies : public PageCopies {
 protected:
  // The pictures put into field 2 of the table's records in turn (a record left out keeps none).
  void putPictures(const char* table, const std::vector<oletest::Bytes>& dibs) {
    hZqeCur cur = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path(table).c_str(), "", "", "", 0, 0, 0, 0, 0, nullptr, &cur));
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    for (const oletest::Bytes& dib : dibs) {
      ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(cur, 0, rec.data(), nullptr));
      BitmapRec* picture = Bitmap_new();
      ASSERT_TRUE(picture && Bitmap_fromPacked(picture, dib.data(), dib.size()));
      EXPECT_EQ(0, FBwriteBitmapBlob(std::uint32_t(cur), rec.data(), 2, ZQE_SUB_GRAPHIC, picture));
      Bitmap_free(picture);
      EXPECT_EQ(ZQE_OK, ZqeModifyRecord(cur, rec.data(), 1));
    }
    ZqeCloseCursor(&cur);
  }
  static PRlistValue listOf(const std::vector<const char*>& items) {
    PRlistValue l{};
    l.count = std::uint32_t(items.size());
    l.items = static_cast<ValueProp*>(std::calloc(items.size() + 1, sizeof(ValueProp)));
    for (std::size_t i = 0; i < items.size(); ++i) {
      NewValueProp(&l.items[i]);
      l.items[i].type = kVTText;
      VPset(&l.items[i], strdup(items[i]));
      l.items[i].flags = kVPOwns;
    }
    NewValueProp(&l.currentCopy);
    return l;
  }
  // The field's display children (its buttons or List) built for the values.
  static void choices(FormField* f, int type, const std::vector<const char*>& values) {
    PRlistValue list = listOf(values);
    ASSERT_EQ(0, FFbuildDisplayChildren(f, type, &list));
    PRfreeListProp(&list);
    f->displayType = type;
  }
  static std::vector<UIObject*> childrenOf(UIObject* o) {
    std::vector<UIObject*> out;
    if (o && (o->objectFlags & kUIOContainer))
      for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) out.push_back(c);
    return out;
  }
  // Of a copy's buttons, the checked values of those that are on, joined by "|".
  static std::string onButtons(UIObject* box) {
    std::string out;
    for (UIObject* c : childrenOf(box)) {
      auto* b = static_cast<FormButton*>(c);
      if (className(c) != "Button" || !(b->buttonState & kBtnOn)) continue;
      char text[256] = {};
      PRgetValueAsText(&b->checkedValue, text, sizeof text);
      out += (out.empty() ? "" : "|") + std::string(text);
    }
    return out;
  }
};

// Each record's copies show its own value: the list selects the record's name, the radio button
// of its name is on, the check box is on only for the name it checks; a name not in the list
// selects nothing. The design's objects stay as they were made.
TEST_F(ValueCopies, ListsAndButtonsShowEachRecordsValue) {
  Orders("ORDERS.DB", 4);
  UIManager* d = Design("ORDERS.DB", [&](ReportBand* band) {
    choices(field(band, "Pick", 2, LongRect{0, 0, 2000, 900}), kFDList, {"O1", "O2", "O3"});
    choices(field(band, "Radio", 2, LongRect{2500, 0, 4500, 900}), kFDRadio, {"O2", "O3"});
    choices(field(band, "Check", 2, LongRect{5000, 0, 7000, 500}), kFDCheckBox, {"No", "O3"});
  });
  ASSERT_TRUE(d);
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  const std::vector<const RMplacedBand*> placed = firstRecords(composer, &p);
  ASSERT_EQ(4u, placed.size());
  const std::vector<std::uint32_t> selected{1, 2, 3, 0};
  const std::vector<std::string> radios{"", "O2", "O3", ""}, checks{"", "", "O3", ""};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    UIObject* pick = copyOf(*placed[i], "Pick");
    UIObject* radio = copyOf(*placed[i], "Radio");
    UIObject* check = copyOf(*placed[i], "Check");
    ASSERT_TRUE(pick && radio && check);
    EXPECT_EQ("Box", className(pick));
    ASSERT_EQ(1u, childrenOf(pick).size());
    UIObject* list = childrenOf(pick)[0];
    ASSERT_EQ("List", className(list));
    EXPECT_EQ(3u, static_cast<FormList*>(list)->items.count);
    EXPECT_EQ(selected[i], static_cast<FormList*>(list)->items.current);
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 2000, 900}),
              (std::vector<std::int32_t>{pick->left, pick->top, pick->width, pick->height}));
    EXPECT_EQ(2u, childrenOf(radio).size());
    EXPECT_EQ(radios[i], onButtons(radio));
    EXPECT_EQ(checks[i], onButtons(check));
    EXPECT_EQ(2500, radio->left);
    EXPECT_GE(radio->height, 900) << "the box holds its buttons";
  }
}

// A graphic field of best fit that fits its height: each record's copy is a Bitmap of its
// picture at the largest size that fits the field, drawn in the preview in the picture's colour;
// a record without a picture gets an empty Box of the field's size, and a field deleted when
// empty none.
TEST_F(ValueCopies, APictureFieldsCopyIsABitmapOfItsRecordsPicture) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PICS.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Pic", ZQE_FLD_BLOB, 0, ZQE_SUB_GRAPHIC)},
                                              {{"", {1}}}, {{"1"}, {"2"}, {"3"}}));
  ASSERT_NO_FATAL_FAILURE(putPictures("PICS.DB", {oletest::splitDib(40, 20, 40), oletest::splitDib(40, 20, 0)}));
  UIManager* made = NewReport("PICS.DB");
  ASSERT_TRUE(made);
  ReportBand* band = FMrecordBand(made);
  ASSERT_TRUE(band);
  band->height = 1500;
  BandRelayout(made);
  FormField* pic = field(band, "Pic", 2, LongRect{1000, 100, 2500, 1000});
  pic->binding.valueType = kFTBlob;
  pic->magnification = -1;
  pic->layoutFlags |= kFOFitHeight;
  FormField* gone = field(band, "Gone", 2, LongRect{4000, 100, 5500, 1000});
  gone->binding.valueType = kFTBlob;
  gone->fieldFlags |= kFFDeleteWhenEmpty;
  UIManager* d = read(write(made));
  ASSERT_TRUE(d);
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
  ASSERT_EQ(0, FMopenAllTables(d));
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const RMcomposedPage& shown = RMrunDataOf(page)->shown;
  const std::vector<const RMplacedBand*> placed = placedOf(shown, FMrecordBand(d));
  ASSERT_EQ(3u, placed.size());
  for (int i = 0; i < 2; ++i) {
    UIObject* copy = copyOf(*placed[std::size_t(i)], "Pic");
    ASSERT_TRUE(copy);
    EXPECT_EQ("Bitmap", className(copy));
    EXPECT_EQ(40, Bitmap_width(FMbitmapImage(static_cast<FormBitmap*>(copy))));
    EXPECT_EQ((std::vector<std::int32_t>{1000, 100, 1500}), (std::vector<std::int32_t>{copy->left, copy->top, copy->width}));
    EXPECT_NEAR(750, copy->height, 30) << "as wide as the field, half as high";
    ASSERT_TRUE(copyOf(*placed[std::size_t(i)], "Gone"));
  }
  UIObject* none = copyOf(*placed[2], "Pic");
  ASSERT_TRUE(none);
  EXPECT_EQ("Box", className(none));
  EXPECT_EQ((std::vector<std::int32_t>{1500, 900}), (std::vector<std::int32_t>{none->width, none->height}));
  EXPECT_FALSE(copyOf(*placed[2], "Gone"));

  // Drawn: the first record's pictures red, the second's blue, each within its band.
  const report_test::DrawnPage drawn(page, shown);
  auto count = [&](const RMplacedBand& b, COLORREF colour) {
    long n = 0;
    for (int y = drawn.px(b.top); y < drawn.px(b.top + b.height); ++y)
      for (int x = 0; x < drawn.kWidth; ++x) n += drawn.at(x, y) == colour;
    return n;
  };
  EXPECT_GT(count(*placed[0], RGB(255, 0, 0)), 200);
  EXPECT_EQ(0, count(*placed[0], RGB(0, 0, 255)));
  EXPECT_GT(count(*placed[1], RGB(0, 0, 255)), 200);
  EXPECT_EQ(0, count(*placed[1], RGB(255, 0, 0)));
  EXPECT_EQ(0, count(*placed[2], RGB(255, 0, 0)) + count(*placed[2], RGB(0, 0, 255)));
}
}  // namespace reportcopies_test

namespace reportcopies_test {
// A report that removes group repeats shows a record's field of its group's value only on the
// record placed right below its group's header: where the group begins, and where a page
// continues it below the repeated header. Without the option every record shows it.
TEST_F(PageCopies, ARemovedGroupRepeatShowsOnlyBelowItsHeader) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  FormMgr* f = FMrecord(d);
  ReportBand* band = FMrecordBand(d);
  ASSERT_TRUE(band);
  // Four records on the first page, the last group going on on the next one.
  band->height = (f->printable.bottom - f->printable.top) / 5;
  BandRelayout(d);
  field(band, "Who", 1, LongRect{5000, 0, 7000, 400});
  for (const bool removes : {true, false}) {
    SCOPED_TRACE(removes);
    f->displayFlags = removes ? f->displayFlags | kFMDispNoGroupRepeats : f->displayFlags & ~kFMDispNoGroupRepeats;
    ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
    UIManager* page = RMpageDocument(d);
    ASSERT_TRUE(page);
    std::vector<std::string> shown;  // per record: its customer, or "-" where it is left out
    int continued = 0;
    for (std::int32_t i = 0; i == 0 || RMgotoPage(page, i, 0) == 0; ++i) {
      const RMcomposedPage& p = RMrunDataOf(page)->shown;
      const ReportBand* before = nullptr;
      for (const RMplacedBand& b : p.bands) {
        if (b.band == band) {
          UIObject* copy = copyOf(b, "Who");
          shown.push_back(copy ? textOf(copy) : "-");
          if (removes) EXPECT_EQ(copy != nullptr, before && before->bandKind == kBandGroup) << "page " << i;
          if (copy && i > 0 && before && before->bandKind == kBandGroup) ++continued;
        }
        if (b.band->bandKind != kBandPage) before = b.band;
      }
    }
    ClearErrorStack(app);
    if (removes) {
      EXPECT_EQ((std::vector<std::string>{"A", "-", "B", "C", "C", "-"}), shown);
      EXPECT_EQ(1, continued) << "the record below the repeated header on the second page";
    } else {
      EXPECT_EQ((std::vector<std::string>{"A", "A", "B", "C", "C", "C"}), shown);
    }
    ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}
}  // namespace reportcopies_test

namespace reportcopies_test {
// A list or check box 2000 twips high with 1500 twips of room is too large for a container that
// goes on below it; at the container's bottom it takes the room left there, cut to it.
TEST_F(ValueCopies, AChoiceTallerThanTheRoomFitsOnlyAtItsContainersBottom) {
  Orders("ORDERS.DB", 1);
  FormField *pick = nullptr, *check = nullptr;
  UIManager* d = Design("ORDERS.DB", [&](ReportBand* band) {
    choices(pick = field(band, "Pick", 2, LongRect{0, 0, 2000, 2000}), kFDList, {"O1", "O2"});
    choices(check = field(band, "Check", 2, LongRect{3000, 0, 5000, 2000}), kFDCheckBox, {"No", "O1"});
  });
  ASSERT_TRUE(d);
  pick = FFfield(designObject(record, "Pick"));
  check = FFfield(designObject(record, "Check"));
  ASSERT_TRUE(pick && check);
  UIObject* target = put(record, "Box", "Target", LongRect{0, 0, 6000, 3000});
  target->layoutFlags &= ~kFOFitHeight;
  const struct {
    std::int32_t y, room;
    int answer;
  } cases[] = {{0, 1500, 34049}, {1500, 1500, 0}, {500, 2000, 0}, {1200, 1500, 34049}};
  for (FormField* f : {pick, check})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(f->displayType) + " at " + std::to_string(c.y));
      UIObject* placed = nullptr;
      void* next = nullptr;
      ASSERT_EQ(c.answer, FFcomposeOnPage(f, nullptr, c.room, 0, c.y, target, &placed, &next));
      EXPECT_EQ(nullptr, next);
      if (c.answer) {
        EXPECT_EQ(nullptr, placed);
        continue;
      }
      ASSERT_TRUE(placed);
      EXPECT_EQ(target, placed->container);
      EXPECT_EQ(c.y, placed->top);
      EXPECT_EQ(std::min(c.room, 2000), placed->height);
      UICremoveObject(target, placed);
      UIOdestroy(placed);
    }
  EXPECT_EQ(nullptr, static_cast<UIContainer*>(target)->first) << "nothing left behind";
}
}  // namespace reportcopies_test

namespace reportcopies_test {
// A field taller than the room is placed only when it grows or breaks (its Fit Height or
// Breakable), and the placing reads those as the Field's properties answer them; a Box is asked
// through its properties.
TEST_F(PageCopies, AFieldTallerThanTheRoomIsPlacedWhenItGrowsOrBreaks) {
  Orders("ORDERS.DB", 1);
  UIManager* d = Design("ORDERS.DB", [&](ReportBand* band) { field(band, "Item", 2, LongRect{0, 0, 2000, 800}); });
  ASSERT_TRUE(d);
  UIObject* f = designObject(record, "Item");
  UIObject* box = put(record, "Box", "Frame", LongRect{0, 0, 2000, 800});
  UIObject* target = put(record, "Box", "Target", LongRect{0, 0, 6000, 3000});
  ASSERT_TRUE(f && box && target);
  target->layoutFlags |= kFOFitHeight;
  auto logical = [](UIObject* o, std::uint32_t id) {
    std::uint16_t v = 0;
    return UIOgetProperty(o, id, &v) == 0 && v;
  };
  for (UIObject* o : {f, box})
    for (std::uint32_t bits : {0u, kFOFitHeight, kFOBreakable, kFOFitHeight | kFOBreakable, kFOShrinkable}) {
      SCOPED_TRACE(std::string(o == f ? "field" : "box") + " bits " + std::to_string(bits));
      o->layoutFlags = (o->layoutFlags & ~(kFOFitHeight | kFOBreakable | kFOShrinkable)) | bits;
      const bool grows = logical(o, kPRidFitHeight) || logical(o, kPRidShrinkable) || logical(o, kPRidBreakable);
      if (o == f) EXPECT_EQ((bits & (kFOFitHeight | kFOBreakable)) != 0, grows);
      EXPECT_EQ(grows ? 0 : kFOTooLarge, Can_Instantiate(o, target, 500));
      EXPECT_EQ(0, Can_Instantiate(o, target, 800)) << "room for the whole object";
    }
  target->layoutFlags &= ~kFOFitHeight;
  f->layoutFlags &= ~(kFOFitHeight | kFOBreakable);
  EXPECT_EQ(0, Can_Instantiate(f, target, 500)) << "a target that does not grow takes it cut";
}
}  // namespace reportcopies_test

namespace reportcopies_test {
// An OLE field's copy is an OLE object holding its record's stored object and drawing its
// picture; a record without one gets an empty Box of the field's size.
TEST_F(ValueCopies, AnOleFieldsCopyHoldsItsRecordsObject) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "DOCS.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Doc", ZQE_FLD_BLOB, 0, ZQE_SUB_OLE)},
                                              {{"", {1}}}, {{"1"}, {"2"}}));
  ASSERT_TRUE(oletest::putFirstRecordObject(db, Path("DOCS.DB").c_str(), 2,
                                            oletest::storedObject(oletest::solidDib(255, 0, 0))));
  UIManager* d = Design("DOCS.DB", [&](ReportBand* band) {
    field(band, "Doc", 2, LongRect{500, 0, 2500, 900})->binding.valueType = kFTBlob;
  });
  ASSERT_TRUE(d);
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  const std::vector<const RMplacedBand*> placed = firstRecords(composer, &p);
  ASSERT_EQ(2u, placed.size());
  UIObject* object = copyOf(*placed[0], "Doc");
  ASSERT_TRUE(object);
  ASSERT_EQ("OLE", className(object));
  EXPECT_EQ((std::vector<std::int32_t>{500, 0, 2000, 900}),
            (std::vector<std::int32_t>{object->left, object->top, object->width, object->height}));
  EXPECT_NE(nullptr, OLE2getObject(object));
  EXPECT_GT(oletest::pixelsOf(d, object, RGB(255, 0, 0)), 8) << "the stored object's picture";
  UIObject* none = copyOf(*placed[1], "Doc");
  ASSERT_TRUE(none);
  EXPECT_EQ("Box", className(none));
  EXPECT_EQ((std::vector<std::int32_t>{2000, 900}), (std::vector<std::int32_t>{none->width, none->height}));
}
}  // namespace reportcopies_test

namespace reportcopies_test {
// A labeled field's copy is a Box of the field's size holding a copy of its label and the text
// of its record's value at the place of its edit region.
TEST_F(PageCopies, ALabeledFieldsCopyHoldsItsLabelAndItsValue) {
  Orders("ORDERS.DB", 2);
  UIManager* d = Design("ORDERS.DB", [&](ReportBand* band) {
    FormField* f = field(band, "Name", 2, LongRect{0, 0, 4000, 600});
    ASSERT_EQ(0, FFsetDisplayType(f, kFDLabeled));
    ASSERT_TRUE(FFgetEditRegion(f) && f->linked);
  });
  ASSERT_TRUE(d);
  FormField* f = nullptr;
  for (UIObject* o = static_cast<UIContainer*>(static_cast<UIObject*>(record))->first; o; o = o->next)
    if (FFisField(o)) f = FFfield(o);
  ASSERT_TRUE(f);
  const UIObject* region = FFgetEditRegion(f);
  ASSERT_TRUE(region && f->linked);
  RMpageComposer composer(d, Run(d));
  RMcomposedPage p;
  const std::vector<const RMplacedBand*> placed = firstRecords(composer, &p);
  ASSERT_EQ(2u, placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    UIObject* frame = copyOf(*placed[i], "Name");
    ASSERT_TRUE(frame);
    EXPECT_EQ("Box", className(frame));
    EXPECT_EQ(f->width, frame->width);
    UIObject *value = nullptr, *label = nullptr;
    int parts = 0;
    for (UIObject* c = static_cast<UIContainer*>(frame)->first; c; c = c->next, ++parts)
      (c->left == region->left && c->top == region->top ? value : label) = c;
    EXPECT_EQ(2, parts);
    ASSERT_TRUE(value && label) << "the value stands where the edit region does, the label where it does";
    EXPECT_EQ("O" + std::to_string(i + 1), textOf(value));
    EXPECT_EQ((std::vector<std::int32_t>{f->linked->left, f->linked->top}), (std::vector<std::int32_t>{label->left, label->top}));
    // A label of plain text becomes a FastText; this one, made without the Text library, is cloned.
    EXPECT_EQ(className(f->linked), className(label));
  }
}
}  // namespace reportcopies_test
