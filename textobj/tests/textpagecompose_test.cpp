// Texts composed onto the pages of a running report through the class's compose operation, as
// the report composer calls it: page fields read the page they are composed into (or, while
// the report is written to a file, the characters its writers number); fields of other tables
// and other embedded objects compose themselves onto the page.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/printing.h"
#include "layoutrt/band.h"
#include "layoutrt/reportrun.h"
#include "runningform.h"
#include "uidriver/uidriver.h"
#include "win32/winspool.h"

namespace textpagecompose_test {
using textfixture::all;

using ComposeOp = int (*)(UIObject*, void*, std::int32_t, std::int32_t, std::int32_t, UIObject*, UIObject**, void**);
using FreeOp = void (*)(UIObject*, void*);
constexpr int kSlotCompose = 53, kSlotFree = 55;

int compose(UIObject* o, void* state, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
            UIObject** copy, void** next) {
  return reinterpret_cast<ComposeOp>(o->cls->ops[kSlotCompose])(o, state, room, x, y, target, copy, next);
}
void freeState(UIObject* o, void* state) { reinterpret_cast<FreeOp>(o->cls->ops[kSlotFree])(o, state); }

// The objects of a container.
std::vector<UIObject*> childrenOf(UIObject* c) {
  std::vector<UIObject*> out;
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) out.push_back(o);
  return out;
}

// An embedded field at a position of a text, bound as given.
FormField* embed(TEXTOBJ* t, std::int32_t at, const FieldBinding& binding) {
  esMoveCaretTo(&t->store, 0, at);
  EXPECT_EQ(0, txtInsertFieldObject(&t->store));
  FormField* f = nullptr;
  int id = 0;
  for (UIObject* c = t->first; c; c = c->next, ++id)
    if (esMarkPosition(&t->store, id) == at) f = FFfield(c);
  FieldBinding b = binding;
  EXPECT_EQ(0, FFdefineField(f, &b));
  return f;
}
FieldBinding special(std::uint32_t code) {
  FieldBinding b{};
  b.kind = kFBSpecial;
  b.specialCode = code;
  return b;
}

// A report's design with a text and its page document, whose run record numbers the page the
// composer composes.
class PageFields : public textfixture::TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    design = form(&band);
    FMrecord(design)->documentFlags = kFMDocReport;  // running: out of design
    pages = form(&sheet);
    FMrecord(pages)->documentFlags = kFMDocReport;
    t = text(band, "Page  of ", {0, 0, 5000, 600});
    embed(t, 9, special(kFSPageCount));
    embed(t, 5, special(kFSPageNumber));
    t->optionWord |= kToFitHeight | kToBreakable;
  }
  void TearDown() override {
    txtSetComposeHooks(nullptr);
    TextTest::TearDown();
  }
  // What the text shows composed into the page document's page.
  std::string composed(std::string* html = nullptr) {
    UIObject* copy = nullptr;
    void* next = nullptr;
    EXPECT_EQ(0, compose(t, nullptr, 20000, 0, 0, sheet, &copy, &next));
    EXPECT_EQ(nullptr, next);
    if (copy) EXPECT_EQ(sheet, copy->container) << "the copy is the page's";
    EXPECT_EQ(std::vector<UIObject*>{t}, childrenOf(band)) << "the design's container keeps its text alone";
    RichTextStore* s = copy ? txtComposedStore(copy) : nullptr;
    const std::string shown = s ? all(s) : "<none>";
    if (s && html) {
      std::string out(std::size_t(esExportHtml(s, nullptr, 0, nullptr, nullptr)), '\0');
      out.resize(std::size_t(esExportHtml(s, out.data(), std::int32_t(out.size()), nullptr, nullptr)));
      *html = out;
    }
    if (copy) UIOdestroy(copy);
    return shown;
  }
  // The text as it shows only the page number.
  static std::string numberPart(const std::string& shown) { return shown.substr(0, shown.find(" of ")); }
  UIManager* design = nullptr;
  UIManager* pages = nullptr;
  UIObject *band = nullptr, *sheet = nullptr;
  TEXTOBJ* t = nullptr;
};

TEST_F(PageFields, APageNumberFieldReadsThePageItIsComposedInto) {
  struct Case {
    std::int32_t page, firstNumber;
    const char* shown;
  };
  const Case cases[] = {{1, 0, "Page 1"}, {12, 0, "Page 12"}, {13, 1, "Page 13"}, {3, 10, "Page 12"}};
  for (const Case& c : cases) {
    layoutrt::RMrunOf(pages)->pageNumber = c.page;
    FMrecord(pages)->printFirstNumber = c.firstNumber;
    EXPECT_EQ(c.shown, numberPart(composed())) << "page " << c.page << " counted from " << c.firstNumber;
  }
  EXPECT_EQ("Page * of *", all(&t->store)) << "the design keeps its fields";
}

TEST_F(PageFields, ADocumentsPagePrefixStandsBeforeThePageNumber) {
  static const TxtComposeHooks hooks{nullptr, [](UIManager* d, std::int32_t* prefix) {
                                       *prefix = 2;
                                       return d ? 1 : 0;
                                     }};
  txtSetComposeHooks(&hooks);
  layoutrt::RMrunOf(pages)->pageNumber = 4;
  EXPECT_EQ("Page 2-4", numberPart(composed()));
}

TEST_F(PageFields, AReportWrittenToAFileGetsThePagePlaceholders) {
  layoutrt::RMrunOf(pages)->pageNumber = 4;
  layoutrt::RMrunOf(design)->runFlags |= 0x10000;
  std::string html;
  EXPECT_EQ("Page \x07 of \x08", composed(&html)) << "7 for the page number, 8 for the number of pages";
  EXPECT_NE(std::string::npos, html.find("Page \x07 of \x08")) << "in the HTML as they stand: " << html;
  layoutrt::RMrunOf(design)->runFlags &= ~0x10000u;
  EXPECT_EQ("Page 4", numberPart(composed())) << "shown again once the file is written";
}

// A text clipped on a report's page is the run's warning, once in the run.
TEST_F(PageFields, AClippedTextWarnsTheReportsRunOnce) {
  t->optionWord &= ~kToFitHeight;
  t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);  // fixed size
  t->height = 60;  // less than its line
  layoutrt::RMstartWarnings(design);
  ASSERT_NE(0u, layoutrt::RMrunOf(design)->printOnce);
  composed();
  EXPECT_EQ(0u, layoutrt::RMrunOf(design)->printOnce) << "the clipping warning was given";
  EXPECT_TRUE(layoutrt::RMrunOf(design)->runFlags & 0x1000) << "in the status line";
}

// Embedded objects of a running form's text composed onto pages.
class EmbeddedCopies : public runningform::RunningForm {
 protected:
  // A text of the form's page holding "Name: " and a field of the form's table after it.
  TEXTOBJ* nameText() {
    TEXTOBJ* t = text(page, "Name: ", {0, 0, 6000, 600});
    esMoveCaretTo(&t->store, 0, 6);
    EXPECT_EQ(0, txtInsertFieldObject(&t->store));
    bind(FFfield(t->first), 2);
    t->optionWord |= kToFitHeight | kToBreakable;
    return t;
  }
  // A page container that grows (FitHeight on), on a page of a document of its own.
  UIObject* growing() {
    UIObject* sheet = nullptr;
    form(&sheet);
    UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    UICinsertChild(sheet, box, 1, nullptr, 0);
    std::uint16_t on = 1;
    EXPECT_EQ(0, UIOputProperty(box, 54, &on));
    return box;
  }
};

// A field of the page's own table gives its value to the text; composed for a page whose
// table is another one it composes itself, as a copy of its own on that page.
TEST_F(EmbeddedCopies, AFieldOfAnotherTableThanThePagesComposesItselfOntoThePage) {
  TEXTOBJ* t = nameText();
  UIObject* copy = nullptr;
  void* next = nullptr;
  ASSERT_EQ(0, compose(t, nullptr, 20000, 0, 0, page, &copy, &next));
  ASSERT_TRUE(copy);
  EXPECT_EQ("Name: Ann", all(txtComposedStore(copy))) << "the page's own table: its value in the text";
  UIOdestroy(copy);

  UIObject* bare = nullptr;
  form(&bare);  // a page that shows no table: the text's own place decides
  ASSERT_EQ(0, compose(t, nullptr, 20000, 0, 0, bare, &copy, &next));
  ASSERT_TRUE(copy);
  EXPECT_EQ("Name: Ann", all(txtComposedStore(copy)));
  UIOdestroy(copy);

  UIObject* other = nullptr;
  overTable(form(&other));  // a page over a table of its own
  const std::size_t before = childrenOf(other).size();
  ASSERT_EQ(0, compose(t, nullptr, 20000, 100, 200, other, &copy, &next));
  ASSERT_TRUE(copy);
  EXPECT_EQ("Name: *", all(txtComposedStore(copy))) << "the reference stays in the text";
  const std::vector<UIObject*> placed = childrenOf(other);
  ASSERT_EQ(before + 2, placed.size()) << "the text's copy and the field's are on the page";
  EXPECT_EQ(copy, placed[before]);
  UIObject* value = placed.back();
  ValueProp shown;
  ASSERT_EQ(0, UIOgetProperty(value, 88, &shown));
  EXPECT_STREQ("Ann", VPtext(&shown)) << "its copy holds its value";
  FreeValueProp(&shown);
  std::int32_t x = 0, y = 0, h = 0;
  ASSERT_EQ(0, esCaretGeometry(&t->store, 6, &x, &y, &h));
  LongRect inner{0, 0, t->width, t->height};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  EXPECT_EQ(100 + inner.left + x, value->left) << "where the reference lies in the line";
  EXPECT_GE(value->top, 200);
  EXPECT_LT(value->top, 200 + copy->height);
  UIOdestroy(copy);
}

// An embedded text that cannot break and does not fit where its line falls ends the page's part
// of the text before that line; the text goes on with it on the next page (its page container
// grows: FitHeight on), and so does a small text before it in the same line.
TEST_F(EmbeddedCopies, AnEmbeddedObjectThatDoesNotFitEndsThePageBeforeItsLine) {
  TEXTOBJ* t = text(page, "First line\r\nSecond line\r\n", {0, 0, 6000, 600});
  t->optionWord |= kToFitHeight | kToBreakable;
  t->store.mode = std::uint8_t(t->store.mode & ~kTsSizing);
  // Four lines that need more than its 300 twips; it grows but does not break.
  TEXTOBJ* inner = text(nullptr, "One\r\nTwo\r\nThree\r\nFour", {0, 0, 2000, 300});
  inner->optionWord = (inner->optionWord | kToFitHeight) & ~kToBreakable;
  TEXTOBJ* small = text(nullptr, "S", {0, 0, 1000, 300});
  esMoveCaretTo(&t->store, 0, 12);  // the start of the second line
  ASSERT_EQ(0, txtInsertObject(t, small));
  esMoveCaretTo(&t->store, 0, 13);
  ASSERT_EQ(0, txtInsertObject(t, inner));
  ASSERT_EQ(static_cast<UIObject*>(small), t->first);
  ASSERT_EQ(static_cast<UIObject*>(inner), t->first->next);
  ASSERT_EQ(0, txtRelayoutAll(t));
  const std::int32_t secondTop = esLineTopByIndex(&t->store, 2);
  ASSERT_GT(secondTop, 0);

  UIObject* other = growing();
  UIObject* copy = nullptr;
  void* next = nullptr;
  // Room for the first two lines: the second fits, the embedded text grown does not.
  const std::int32_t thirdTop = esLineTopByIndex(&t->store, 3);
  ASSERT_GE(thirdTop - secondTop, 300);
  ASSERT_EQ(0, compose(t, nullptr, thirdTop + 100, 0, 0, other, &copy, &next));
  ASSERT_TRUE(copy);
  ASSERT_TRUE(next) << "the text goes on";
  std::int32_t top = 0, bottom = 0;
  ASSERT_EQ(0, txtComposedRange(copy, &top, &bottom));
  EXPECT_EQ(secondTop, bottom) << "the page shows the first line only";
  EXPECT_EQ(std::vector<UIObject*>{copy}, childrenOf(other)) << "nothing of the second line's texts on this page";
  UIOdestroy(copy);

  UIObject* second = growing();
  UIObject* rest = nullptr;
  void* after = nullptr;
  ASSERT_EQ(0, compose(t, next, 20000, 0, 0, second, &rest, &after));
  ASSERT_TRUE(rest);
  EXPECT_EQ(nullptr, after);
  ASSERT_EQ(0, txtComposedRange(rest, &top, &bottom));
  EXPECT_EQ(secondTop, top) << "the next page starts at the embedded text's line";
  const std::vector<UIObject*> placed = childrenOf(second);
  ASSERT_EQ(3u, placed.size()) << "the embedded texts composed themselves there";
  RichTextStore* shown = txtComposedStore(placed[2]);
  ASSERT_TRUE(shown);
  EXPECT_EQ("One\r\nTwo\r\nThree\r\nFour", all(shown));
  ASSERT_TRUE(txtComposedStore(placed[1]));
  EXPECT_EQ("S", all(txtComposedStore(placed[1])));
  UIOdestroy(rest);
  freeState(t, next);
}

// An embedded text that breaks goes on at the top of the text's next page, before the text's
// own lines, and a copied continuation composes the same page again.
TEST_F(EmbeddedCopies, AnEmbeddedTextThatBreaksGoesOnFirstOnTheNextPage) {
  TEXTOBJ* t = text(page, "Intro\r\n\r\nEnd", {0, 0, 6000, 600});
  t->optionWord |= kToFitHeight | kToBreakable;
  std::string lines;
  for (int i = 1; i <= 10; ++i) lines += "Item " + std::to_string(i) + (i < 10 ? "\r\n" : "");
  TEXTOBJ* inner = text(nullptr, lines.c_str(), {0, 0, 2000, 300});
  inner->optionWord |= kToFitHeight | kToBreakable;
  esMoveCaretTo(&t->store, 0, 7);  // the empty second line
  ASSERT_EQ(0, txtInsertObject(t, inner));
  ASSERT_EQ(0, txtRelayoutAll(t));
  std::int32_t w = 0, all = 0;
  esGetExtent(&t->store, 1, &w, &all);
  UIObject* first = growing();
  UIObject* copy = nullptr;
  void* next = nullptr;
  ASSERT_EQ(0, compose(t, nullptr, all + 200, 0, 0, first, &copy, &next));
  ASSERT_TRUE(next) << "the text's lines all fit, its embedded text does not";
  const std::vector<UIObject*> placed = childrenOf(first);
  ASSERT_EQ(2u, placed.size());
  std::int32_t top = 0, stop = 0;
  ASSERT_EQ(0, txtComposedRange(placed[1], &top, &stop));
  EXPECT_EQ(0, top);

  TextComposeState* again = txtCloneComposeState(t, static_cast<TextComposeState*>(next));
  ASSERT_TRUE(again);
  std::vector<std::int32_t> starts;
  for (void* state : {next, static_cast<void*>(again)}) {
    UIObject* sheet = growing();
    UIObject* rest = nullptr;
    void* after = nullptr;
    ASSERT_EQ(0, compose(t, state, 20000, 0, 0, sheet, &rest, &after));
    EXPECT_EQ(nullptr, after);
    const std::vector<UIObject*> shown = childrenOf(sheet);
    ASSERT_EQ(2u, shown.size()) << "the text and the rest of the embedded one";
    std::int32_t from = 0, to = 0;
    ASSERT_EQ(0, txtComposedRange(shown[1], &from, &to));
    starts.push_back(from);
    EXPECT_GE(shown[1]->top, rest->top) << "at the top of the text's copy";
    EXPECT_GE(rest->height, shown[1]->height) << "the text's copy holds it above its own lines";
  }
  EXPECT_EQ(stop, starts[0]) << "the embedded text goes on where it stopped";
  EXPECT_EQ(starts[0], starts[1]) << "a copied continuation composes the same";
  freeState(t, next);
  freeState(t, again);
}

// A composed copy on a shown page draws its part of the text: the part a page took, from its
// first shown line, not the design's lines from the top.
class ShownCopies : public EmbeddedCopies {
 protected:
  ShownCopies() { shownWidth = 640, shownHeight = 480; }
  // The dark pixels of an object's box on the window, row by row.
  std::vector<int> darkRows(UIObject* o) {
    LongRect b;
    GlobalObjectBounds(o, &b);
    LongPoint p[2] = {{b.left, b.top}, {b.right, b.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    std::vector<int> rows;
    for (int y = p[0].y; y < p[1].y; ++y) {
      int n = 0;
      for (int x = p[0].x; x < p[1].x; ++x) {
        const COLORREF c = vrplat::uidriver::PixelAt(window, x, y);
        n += (GetRValue(c) + GetGValue(c) + GetBValue(c)) < 200;
      }
      rows.push_back(n);
    }
    return rows;
  }
};

TEST_F(ShownCopies, ACopyDrawsTheLinesItShows) {
  std::string lines;
  for (int i = 1; i <= 6; ++i) lines += std::string(std::size_t(i), 'W') + "\r\n";
  TEXTOBJ* t = text(page, lines.c_str(), {0, 0, 3000, 600});
  t->optionWord |= kToFitHeight | kToBreakable;
  t->colour = 0xFFFFFF;
  t->objectFlags &= ~kUIOVisible;  // the design text itself is not seen
  ASSERT_EQ(0, txtRelayoutAll(t));
  const std::int32_t half = esLineTopByIndex(&t->store, 4);  // three lines
  // The page container: a box that grows, on the shown page.
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UICinsertChild(page, box, 1, nullptr, 0);
  const LongRect area{0, 1000, 8000, 4000};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, box, &area);
  std::uint16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(box, 54, &on));
  UIObject* first = nullptr;
  void* next = nullptr;
  ASSERT_EQ(0, compose(t, nullptr, half, 300, 300, box, &first, &next));
  ASSERT_TRUE(first && next);
  UIObject* second = nullptr;
  void* after = nullptr;
  ASSERT_EQ(0, compose(t, next, half, 4000, 300, box, &second, &after));
  ASSERT_TRUE(second);
  freeState(t, next);
  freeState(t, after);
  for (UIObject* c : {first, second}) c->objectFlags |= kUIOVisible;
  runningform::RunningForm::paint(window, true);
  const std::vector<int> a = darkRows(first), b = darkRows(second);
  int inkA = 0, inkB = 0;
  for (int n : a) inkA += n;
  for (int n : b) inkB += n;
  EXPECT_GT(inkA, 0) << "the first part is drawn";
  EXPECT_GT(inkB, inkA) << "the second part holds the longer lines 4 to 6";
}

// A report's text is laid out in the printer's metrics and drawn on the screen in the screen's
// font, whose descent may be the taller: a one-line copy fitted to its line shows its
// descenders whole, as deep as the same text drawn with that font unclipped.
TEST_F(ShownCopies, ADescenderOfACopyFittedToItsLineIsDrawnWhole) {
  const char* words = "gyp, jqg";
  // Measured on a printer of 600 dots an inch, as a report is; the fonts told of it.
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
  vrplat::spool::RemoveTestPrinters();
  vrplat::spool::TestPrinter printer;
  printer.name = "PDF File";
  printer.driver = "VRPDF";
  printer.isDefault = true;
  printer.pdf = true;
  printer.dpi = printer.quality = 600;
  vrplat::spool::AddTestPrinter(printer);
  const HWND desktop = desk->window();
  auto forget = [](HWND w) {
    for (int i = 0; i < 3; ++i) prnDeinitPrinter(w);
    fonPrinterChange(w);
  };
  forget(desktop);
  struct Restore {
    HWND desktop;
    void (*forget)(HWND);
    ~Restore() {
      vrplat::spool::RemoveTestPrinters();
      vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::Host);
      forget(desktop);
    }
  } restore{desktop, forget};
  ASSERT_NE(0, prnInitPrinter(desktop));
  FMrecord(d)->displayFlags &= ~std::uint32_t(kFMDispScreen);
  TEXTOBJ* t = text(page, words, {0, 0, 3000, 600});
  t->optionWord |= kToFitHeight;
  t->objectFlags &= ~kUIOVisible;
  ASSERT_EQ(0, txtRelayoutAll(t));
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UICinsertChild(page, box, 1, nullptr, 0);
  const LongRect area{0, 1000, 8000, 4000};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, box, &area);
  std::uint16_t on = 1;
  ASSERT_EQ(0, UIOputProperty(box, 54, &on));
  // Copies at a few heights on the page, each rounding the line's box to the pixels its own way.
  std::vector<UIObject*> copies;
  for (std::int32_t y : {300, 1010, 1725, 2445}) {
    UIObject* copy = nullptr;
    void* next = nullptr;
    ASSERT_EQ(0, compose(t, nullptr, 2000, 300, y, box, &copy, &next));
    ASSERT_TRUE(copy);
    EXPECT_EQ(nullptr, next);
    copy->objectFlags |= kUIOVisible;
    copies.push_back(copy);
  }
  runningform::RunningForm::paint(window, true);
  // The same words in the screen's font on a context of their own.
  esMoveCaretTo(&t->store, 0, 0);
  FontId font = 0;
  esGetFont(&t->store, &font, 0);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 100);
  HGDIOBJ keptBitmap = SelectObject(memory, bitmap);
  RECT all{0, 0, 300, 100};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT f = fonOpenFont(font, FON_SCREEN, FMrecord(d)->zoomScale > 0 ? FMrecord(d)->zoomScale : 1024);
  HGDIOBJ keptFont = SelectObject(memory, f);
  SetBkMode(memory, TRANSPARENT);
  TextOutA(memory, 10, 10, words, int(std::strlen(words)));
  int top = -1, bottom = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x)
      if (const COLORREF c = GetPixel(memory, x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) {
        if (top < 0) top = y;
        bottom = y;
      }
  SelectObject(memory, keptFont);
  DeleteObject(f);
  SelectObject(memory, keptBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  ASSERT_GT(top, 0);
  const int unclipped = bottom - top + 1;
  for (UIObject* copy : copies) {
    // The ink of the copy, from its first to its last dark row, a few rows around its box.
    LongRect b;
    GlobalObjectBounds(copy, &b);
    LongPoint p[2] = {{b.left, b.top}, {b.right, b.bottom}};
    UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
    int first = -1, last = -1;
    for (int y = p[0].y; y < p[1].y + 8; ++y)
      for (int x = p[0].x; x < p[1].x; ++x)
        if (const COLORREF c = vrplat::uidriver::PixelAt(window, x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) {
          if (first < 0) first = y;
          last = y;
        }
    ASSERT_GE(first, 0) << "the copy at " << copy->top << " is drawn";
    EXPECT_EQ(unclipped, last - first + 1) << "the copy at " << copy->top;
  }
}

// The page header a new report without band labels gets shows "Page " and the number of the
// page it is composed into.
TEST_F(EmbeddedCopies, TheDefaultPageHeaderOfAReportWithoutBandLabelsNumbersItsPages) {
  auto* r = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  docs.push_back(r);
  overTable(r);
  FormMgr* f = FMrecord(r);
  ASSERT_EQ(0, FMopenAllTables(r));
  layoutrt::RMsetDesignPreference(0x2);  // no band labels over a table
  const int designed = layoutrt::RMdesignMode(r);
  layoutrt::RMsetDesignPreference(0);
  ASSERT_EQ(0, designed);
  TEXTOBJ* header = nullptr;
  for (UIObject* o = r->first; o; o = o->next)
    if (layoutrt::ReportBand* b = layoutrt::FMasBand(o);
        b && b->bandKind == layoutrt::kBandPage && (b->bandFlags & layoutrt::kBandHeader))
      for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
        if (c->cls->key == kFMTypeText) header = static_cast<TEXTOBJ*>(c);
  ASSERT_TRUE(header);
  EXPECT_EQ("Page *", all(&header->store)) << "the page number stands after the words";
  f->documentFlags &= ~kFMDocDesign;  // running

  UIObject* sheet = nullptr;
  UIManager* pages = form(&sheet);
  FMrecord(pages)->documentFlags = kFMDocReport;
  for (std::int32_t n : {1, 3}) {
    layoutrt::RMrunOf(pages)->pageNumber = n;
    UIObject* copy = nullptr;
    void* next = nullptr;
    ASSERT_EQ(0, compose(header, nullptr, 250, 0, 0, sheet, &copy, &next));
    ASSERT_TRUE(copy);
    EXPECT_EQ("Page " + std::to_string(n), all(txtComposedStore(copy)));
    UIOdestroy(copy);
  }
  f->documentFlags |= kFMDocDesign;
  FMcloseAllTables(r);
}

}  // namespace textpagecompose_test
