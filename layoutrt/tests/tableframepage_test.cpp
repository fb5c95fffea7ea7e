// Table frames in a report's record band over an order's lines: the frame's copy on each page
// with its heading and the rows that fit, the lines going on on the next page (the heading again
// there only with RepeatHeader), a frame without lines standing with its heading alone or left
// out with DeleteWhenEmpty, a first row too tall for an empty page, and a Breakable row cut at
// the room left with the objects below the cut kept for the next page.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "docfixture.h"
#include "fasttext.h"
#include "layoutrt/records.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportrun.h"
#include "objsvc/reportdata.h"
#include "reportfixture.h"
#include "tableframepage.h"
#include "testsupport/testdesk.h"
#include "testsupport/zqetables.h"

namespace tableframepage_test {
using namespace layoutrt;

class FramePages : public report_test::ReportPrinting {
 protected:
  // A report over the orders with LINES.DB their detail, its record band emptied (null when it
  // cannot be made).
  UIManager* OrdersWithLines() {
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    docs.push_back(d);
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    FormMgr* f = FMrecord(d);
    f->dataModel = FMcreateTableLink(session, Path("ORDERS.DB").c_str());
    f->dataModel->linkOptions |= 0x0001;
    FMsetLinkOwner(f->dataModel, f);
    lines = Detail(d, f->dataModel, "LINES.DB");
    if (withParts) parts = PartsOf(d, lines);
    const int opened = FMopenAllTables(d), designed = opened ? opened : RMdesignMode(d);
    EXPECT_EQ(0, opened);
    EXPECT_EQ(0, designed);
    if (opened || designed) return nullptr;
    ClearPageHeader(d);
    record = FMrecordBand(d);
    if (!record) return nullptr;
    EmptyOut(record);
    return d;
  }
  // Destroys what a container holds.
  static void EmptyOut(UIObject* container) {
    while (UIObject* c = static_cast<UIContainer*>(container)->first) {
      UICremoveObject(container, c);
      UIOdestroy(c);
    }
  }
  // The orders 1..orders, `perOrder` lines of order 1, the report over them and its frame (null
  // when either cannot be made); the report in `doc`.
  FormTable* FrameOver(int orders, int perOrder, int ordersWithLines = 1) {
    Orders("ORDERS.DB", orders);
    Lines("LINES.DB", ordersWithLines, perOrder);
    doc = OrdersWithLines();
    return doc ? Frame() : nullptr;
  }
  static UIObject* placeIn(UIObject* parent, const char* cls, const LongRect& r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    static_cast<UIContainer*>(o)->manager = static_cast<UIContainer*>(parent)->manager;
    UICinsertChild(parent, o, 1, nullptr, 0);
    o->left = r.left, o->top = r.top, o->width = r.right - r.left, o->height = r.bottom - r.top;
    return o;
  }
  // A field of the lines' field `number` in a part, keeping its size.
  FormField* lineField(UIObject* part, std::uint16_t number, const LongRect& at) {
    auto* f = static_cast<FormField*>(placeIn(part, "Field", at));
    f->binding.kind = kFBTable;
    f->binding.tableLink = lines;
    f->binding.fieldNumber = number;
    f->binding.valueType = number == 3 ? kFTAlpha : kFTLong;
    f->layoutFlags &= ~(kFOFitWidth | kFOFitHeight);
    return f;
  }
  // A frame of two columns across the record band over the lines: its heading 400 twips high
  // holding a field of the lines' Text that is left out when blank, its row record 300 twips high
  // with the line's Text in the first column and its number in the second.
  FormTable* Frame() {
    record->height = 2000;
    BandRelayout(static_cast<UIContainer*>(static_cast<UIObject*>(record))->manager);
    auto* t = static_cast<FormTable*>(placeIn(record, "TableFrame", {0, 0, 6000, 2000}));
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, 2, 2800));
    EXPECT_EQ(0, FormTableAttachHeader(t));
    FormHeader* h = t->header;
    if (!h) return nullptr;
    EmptyOut(h);
    h->left = 0, h->top = 0, h->width = 5600, h->height = 400;
    lineField(h, 3, {105, 50, 2700, 350})->fieldFlags |= kFFDeleteWhenEmpty;
    auto* row = static_cast<FormRecord*>(placeIn(t, "Record", {0, 400, 5600, 700}));
    row->recordFlags |= kFRTableRow;
    row->link = lines;
    row->layoutFlags = 0;
    t->rowRecord = row;
    lineField(row, 3, {105, 0, 2700, 300});
    lineField(row, 2, {2905, 0, 5500, 300});
    return t;
  }
  // A frame over one line whose row record, emptied, is `height` high and holds boxes at the
  // places given (null when the report cannot be made).
  FormTable* FrameOfBoxes(std::int32_t height, const std::vector<LongRect>& boxes) {
    FormTable* t = FrameOver(1, 1);
    if (!t) return nullptr;
    EmptyOut(t->rowRecord);
    t->rowRecord->height = height;
    for (const LongRect& b : boxes) placeIn(t->rowRecord, "Box", b);
    return t;
  }
  // The frame's copy on the page shown, or null.
  static FormTable* CopyOnPage(UIManager* page) {
    for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands) {
      if (!b.copies) continue;
      for (UIObject* c = static_cast<UIContainer*>(b.copies.get())->first; c; c = c->next)
        if (c->cls->key == kFMTypeTableFrame) return static_cast<FormTable*>(c);
    }
    return nullptr;
  }
  // The texts of the first column of a frame copy's rows.
  static std::vector<std::string> RowTexts(FormTable* copy) {
    std::vector<std::string> out;
    for (FormRecord* r = copy ? copy->rowRecord : nullptr; r; r = r->nextCopy) {
      FormFastText* text = nullptr;
      for (UIObject* c = r->first; c && !text; c = c->next)
        if (c->left < 2800) text = FTobject(c);
      out.push_back(text ? FTshownText(text) : "?");
    }
    return out;
  }
  static int Put16(UIObject* o, std::uint32_t id, std::int16_t v) { return UIOputProperty(o, id, &v); }
  // Every line shown on the pages of the run, page by page from the first.
  std::vector<std::vector<std::string>> LinesByPage(UIManager* page, std::vector<FormTable*>* copies = nullptr) {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < 20; ++i) {
      if (i > 0 && RMgotoPage(page, i, 0) != 0) break;
      FormTable* copy = CopyOnPage(page);
      if (copies) copies->push_back(copy);
      out.push_back(RowTexts(copy));
    }
    return out;
  }

  // PARTS.DB, a detail of the lines on their order and line: `parts(order, line)` parts of each
  // line of the orders 1..orders with `perOrder` lines, numbered from 1.
  void Parts(int orders, int perOrder, const std::function<int(int, int)>& parts) {
    std::vector<std::vector<std::string>> rows;
    for (int o = 1; o <= orders; o++)
      for (int l = 1; l <= perOrder; l++)
        for (int p = 1; p <= parts(o, l); p++) rows.push_back({std::to_string(o), std::to_string(l), std::to_string(p)});
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "PARTS.DB",
                                                {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Line", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Part", ZQE_FLD_LONG)},
                                                {{"", {1, 2, 3}}}, rows));
  }
  // The parts linked one-to-many to the lines on their first two fields.
  TableLink* PartsOf(UIManager* d, TableLink* master) {
    TableLink* l = FMcreateTableLink(session, Path("PARTS.DB").c_str());
    l->masterFields = static_cast<WORD*>(fastmalloc(2 * sizeof(WORD)));
    l->detailFields = static_cast<WORD*>(fastmalloc(2 * sizeof(WORD)));
    l->masterFields[0] = l->detailFields[0] = 1;
    l->masterFields[1] = l->detailFields[1] = 2;
    l->linkFieldCount = 2;
    l->linkOptions |= TLO_ONE_TO_MANY;
    EXPECT_EQ(0, FMaddTableLinkMnk(l, master, FMrecord(d)->dataModel, TLO_ONE_TO_MANY));
    FMsetLinkOwner(l, FMrecord(d));
    return l;
  }

  TableLink* lines = nullptr;
  TableLink* parts = nullptr;
  bool withParts = false;  // the report's data model holds the parts under the lines
  ReportBand* record = nullptr;
  UIManager* doc = nullptr;
};

// An order's 120 lines go on over three pages, each line once and in order; each page's copy
// says it continues (0x400) or goes on (0x800), and a page composed again from the cache shows
// the same lines. The heading stands on every page while RepeatHeader is on (as it is for a new
// header), only on the first when it is off.
TEST_F(FramePages, ABreakableFrameGoesOnOverPagesRepeatingItsHeadingOnlyWithRepeatHeader) {
  FormTable* t = FrameOver(1, 120);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  std::int16_t repeat = 0;
  ASSERT_EQ(0, UIOgetProperty(t, 67, &repeat));
  EXPECT_EQ(1, repeat) << "a new header repeats";

  for (const bool repeats : {true, false}) {
    SCOPED_TRACE(repeats ? "RepeatHeader" : "no RepeatHeader");
    ASSERT_EQ(0, Put16(t, 67, repeats ? 1 : 0));
    ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
    UIManager* page = RMpageDocument(d);
    ASSERT_TRUE(page);
    std::vector<FormTable*> copies;
    const auto pages = LinesByPage(page, &copies);
    ASSERT_EQ(3u, pages.size());
    std::vector<std::string> all;
    for (const auto& p : pages) all.insert(all.end(), p.begin(), p.end());
    std::vector<std::string> expected;
    for (int l = 1; l <= 120; ++l) expected.push_back("L1." + std::to_string(l));
    EXPECT_EQ(expected, all);
    ASSERT_EQ(0, RMgotoPage(page, 0, 0));
    FormTable* first = CopyOnPage(page);
    ASSERT_TRUE(first && first->header);
    EXPECT_EQ(0x800u, first->frameState & 0xC00);
    ASSERT_EQ(0, RMgotoPage(page, 1, 0));
    FormTable* second = CopyOnPage(page);
    ASSERT_TRUE(second);
    EXPECT_EQ(0xC00u, second->frameState & 0xC00);
    EXPECT_EQ(repeats, second->header != nullptr);
    EXPECT_EQ(pages[1], RowTexts(second)) << "composed again from the cache";
    // A heading on a continued page takes the rows' room: more rows stand there without it.
    if (!repeats) {
      EXPECT_GT(pages[1].size(), pages[0].size());
    }
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}

// An order without lines: the frame stands with its heading alone, the heading copy as high as
// the design's though its only field (blank, DeleteWhenEmpty) is left out; with the frame's
// DeleteWhenEmpty nothing of the frame is placed. The other order's lines show as before.
TEST_F(FramePages, AFrameWithoutLinesShowsItsHeadingAloneOrNothingWithDeleteWhenEmpty) {
  FormTable* t = FrameOver(2, 2);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  record->height = 3000;
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "DeleteWhenEmpty" : "kept");
    ASSERT_EQ(0, Put16(t, 68, dropped ? 1 : 0));
    ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
    UIManager* page = RMpageDocument(d);
    ASSERT_TRUE(page);
    std::vector<FormTable*> copies;
    for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands) {
      if (b.band != record || !b.copies) continue;
      FormTable* copy = nullptr;
      for (UIObject* c = static_cast<UIContainer*>(b.copies.get())->first; c; c = c->next)
        if (c->cls->key == kFMTypeTableFrame) copy = static_cast<FormTable*>(c);
      copies.push_back(copy);
    }
    ASSERT_EQ(2u, copies.size()) << "both orders on the first page";
    EXPECT_EQ((std::vector<std::string>{"L1.1", "L1.2"}), RowTexts(copies[0]));
    if (dropped) {
      EXPECT_EQ(nullptr, copies[1]);
    } else {
      ASSERT_TRUE(copies[1] && copies[1]->header);
      EXPECT_EQ(nullptr, copies[1]->rowRecord);
      EXPECT_EQ(400, static_cast<UIObject*>(copies[1]->header)->height);
      EXPECT_EQ(nullptr, copies[1]->header->first) << "its blank field left out";
    }
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}

// The frame's own operation, called for a page whose room is less than the first row's height:
// 34049, nothing placed; a row that fits places the frame with it. The carry a full page leaves
// is copied whole and freed.
TEST_F(FramePages, AFirstRowThatDoesNotFitAnEmptyPageAnswers34049) {
  FormTable* t = FrameOver(1, 60);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  t->rowRecord->height = 900;
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  UIObject* target = FMcreateObjectOfClass(d, FindUIClassInfo("Group"));
  ASSERT_TRUE(target);
  target->width = 9000, target->height = 20000;
  auto compose = UIop<FOcomposeOp>(t, kFOSlotCompose);
  UIObject* copy = nullptr;
  void* carry = nullptr;
  EXPECT_EQ(34049, compose(t, nullptr, 1000, 0, 0, target, &copy, &carry));
  EXPECT_EQ(nullptr, copy);
  EXPECT_EQ(nullptr, carry);
  EXPECT_EQ(nullptr, static_cast<UIContainer*>(target)->first) << "nothing left in the target";

  ASSERT_EQ(0, compose(t, nullptr, 3000, 0, 0, target, &copy, &carry));
  ASSERT_TRUE(copy);
  ASSERT_TRUE(carry) << "60 lines do not fit in 3000 twips";
  EXPECT_EQ((std::vector<std::string>{"L1.1", "L1.2"}), RowTexts(static_cast<FormTable*>(copy)));
  EXPECT_LE(copy->height, 3000);
  void* twin = UIop<FOcopyContinuationOp>(t, kFOSlotCopyContinuation)(t, carry);
  ASSERT_TRUE(twin);
  EXPECT_EQ(2, static_cast<TFcarry*>(twin)->rows);
  EXPECT_EQ(static_cast<TFcarry*>(carry)->nextMark, static_cast<TFcarry*>(twin)->nextMark);
  UIop<FOfreeContinuationOp>(t, kFOSlotFreeContinuation)(t, twin);
  UIop<FOfreeContinuationOp>(t, kFOSlotFreeContinuation)(t, carry);
  UIOdestroy(target);
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// A Breakable row taller than the room is cut at the room: what starts below the cut goes to the
// part's rest with its y less the height used, and stands there on the next page; a row that may
// not break is refused whole (34049) and leaves nothing in the frame copy.
TEST_F(FramePages, ABreakableRowIsCutAtTheRoomCarryingTheObjectsBelow) {
  FormTable* t = FrameOfBoxes(1000, {{105, 0, 1000, 200}, {1105, 600, 2000, 800}});
  ASSERT_TRUE(t);
  FormRecord* row = t->rowRecord;
  auto* target = static_cast<FormTable*>(UIop<UIOcloneOp>(t, kSlotClone)(t, 0x3, record));
  ASSERT_TRUE(target);
  UIObject* out = nullptr;
  TFpartRest* rest = nullptr;

  EXPECT_EQ(34049, FormTableInstantiatePart(t, row, 400, 0, 400, nullptr, target, &out, &rest));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(nullptr, target->rowRecord);
  EXPECT_EQ(nullptr, static_cast<UIContainer*>(static_cast<UIObject*>(target))->first);

  row->layoutFlags |= kFOBreakable;
  ASSERT_EQ(0, FormTableInstantiatePart(t, row, 400, 0, 400, nullptr, target, &out, &rest));
  ASSERT_TRUE(out);
  EXPECT_EQ(static_cast<UIObject*>(target->rowRecord), out);
  EXPECT_EQ(400, out->height) << "cut at the room";
  ASSERT_TRUE(rest);
  ASSERT_EQ(1u, rest->entries.size());
  EXPECT_EQ(1105, rest->entries[0].x);
  EXPECT_EQ(nullptr, rest->entries[0].state);
  EXPECT_EQ(600 - 400, rest->entries[0].y);
  std::vector<std::int32_t> tops;
  for (UIObject* c = static_cast<UIContainer*>(out)->first; c; c = c->next) tops.push_back(c->top);
  EXPECT_EQ((std::vector<std::int32_t>{0}), tops) << "only the box above the cut";

  // The next page takes the rest: the box at its y less the height used.
  std::unique_ptr<TFpartRest> pending(rest);
  UIObject* next = nullptr;
  TFpartRest* more = nullptr;
  ASSERT_EQ(0, FormTableInstantiatePart(t, row, 5000, 0, 0, pending.get(), target, &next, &more));
  EXPECT_EQ(nullptr, more);
  ASSERT_TRUE(next && static_cast<UIContainer*>(next)->first);
  EXPECT_EQ(200, static_cast<UIContainer*>(next)->first->top);
  EXPECT_EQ(1105, static_cast<UIContainer*>(next)->first->left);
  UIOdestroy(target);
}
}  // namespace tableframepage_test

namespace tableframepage_test {
// A frame over the report's master table shows the master's records themselves: they go on over
// the pages, each once and in order, and the record band does not show them again.
TEST_F(FramePages, AFrameOverTheMasterTableShowsEachOfItsRecordsOnce) {
  FormTable* t = FrameOver(100, 1);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  FormMgr* f = FMrecord(d);
  t->rowRecord->link = f->dataModel;
  for (UIObject* c = t->rowRecord->first; c; c = c->next) {
    FFfield(c)->binding.tableLink = f->dataModel;
    FFfield(c)->binding.fieldNumber = c->left < 2800 ? 2 : 1;
    FFfield(c)->binding.valueType = c->left < 2800 ? kFTAlpha : kFTLong;
  }
  for (UIObject* c = t->header->first; c; c = c->next) FFfield(c)->binding.tableLink = f->dataModel;
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const auto pages = LinesByPage(page);
  EXPECT_EQ(3u, pages.size());
  std::vector<std::string> all, expected;
  for (const auto& p : pages) all.insert(all.end(), p.begin(), p.end());
  for (int i = 1; i <= 100; ++i) expected.push_back("O" + std::to_string(i));
  EXPECT_EQ(expected, all);
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// A page's rows are the rows of the page before given the page's lines: each row of every page
// holds what a row made for its line holds (a FastText of the line's text at the field's place,
// a Box for a blank text, nothing for a blank one left out when empty), whether its row was made
// or taken over, on each of two runs; rows are taken over from the second page on.
TEST_F(FramePages, APagesRowsAreThePageBeforesRowsShowingItsLines) {
  Orders("ORDERS.DB", 1);
  std::vector<std::vector<std::string>> rows;
  // Blank texts on the first page, at the second page's start, in its middle and at its end.
  const auto blank = [](int l) { return l == 3 || l == 51 || l == 52 || l == 70 || l == 99 || l == 100; };
  for (int l = 1; l <= 130; ++l) rows.push_back({"1", std::to_string(l), blank(l) ? "" : "L1." + std::to_string(l)});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LINES.DB",
                                              {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Line", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1, 2}}}, rows));
  doc = OrdersWithLines();
  ASSERT_TRUE(doc);
  FormTable* t = Frame();
  ASSERT_TRUE(t);
  FormField* text = FFfield(t->rowRecord->first);
  ASSERT_TRUE(text);
  const auto place = [](const UIObject* o) {
    return std::to_string(o->left) + "," + std::to_string(o->top) + " " + std::to_string(o->width) + "x" +
           std::to_string(o->height);
  };
  const std::string textAt = place(t->rowRecord->first), numberAt = place(t->rowRecord->first->next);
  for (const bool leftOut : {false, true, false}) {
    SCOPED_TRACE(leftOut ? "a blank text left out" : "a blank text as a Box");
    if (leftOut) text->fieldFlags |= kFFDeleteWhenEmpty;
    else text->fieldFlags &= ~kFFDeleteWhenEmpty;
    ASSERT_EQ(0, RMmodeChange(doc, 2, 0, nullptr)) << lastMessage();
    UIManager* page = RMpageDocument(doc);
    ASSERT_TRUE(page);
    std::vector<std::vector<std::string>> shown, expected;
    std::vector<const void*> seen;
    std::size_t takenOver = 0;
    int line = 0;
    for (int i = 0; i < 20; ++i) {
      if (i > 0 && RMgotoPage(page, i, 0) != 0) break;
      FormTable* copy = CopyOnPage(page);
      ASSERT_TRUE(copy);
      std::int32_t below = -1;
      for (FormRecord* r = copy->rowRecord; r; r = r->nextCopy) {
        ++line;
        EXPECT_GE(static_cast<UIObject*>(r)->top, below) << "line " << line;
        below = static_cast<UIObject*>(r)->top + static_cast<UIObject*>(r)->height;
        if (i > 0 && std::find(seen.begin(), seen.end(), r) != seen.end()) ++takenOver;
        if (i == 0) seen.push_back(r);
        shown.emplace_back();
        for (UIObject* c = r->first; c; c = c->next) {
          FormFastText* ft = FTobject(c);
          shown.back().push_back(std::string(c->cls->className) + " " + place(c) + (ft ? " " + FTshownText(ft) : ""));
        }
        expected.emplace_back();
        if (!blank(line)) expected.back().push_back("FastText " + textAt + " L1." + std::to_string(line));
        else if (!leftOut) expected.back().push_back("Box " + textAt);
        expected.back().push_back("FastText " + numberAt + " " + std::to_string(line));
      }
    }
    EXPECT_EQ(130, line);
    EXPECT_EQ(expected, shown);
    EXPECT_GT(takenOver, 0u) << "the second page takes over the first page's rows";
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}

// The rows taken over from page to page read their numbers again from each line's record and
// fit their texts as the page measured the texts before: every copy of every page holds what a
// copy made for its line would hold, at the height that copy would take. The lines' numbers
// change from line to line and repeat, some are blank (left out, as a blank field that fits its
// height is, right after lines that read theirs and at pages' starts), some texts are long (word-wrapped to three lines among
// single ones), and the number column changes its font from one run to the next and back, the
// texts wrapped and not.
TEST_F(FramePages, TakenOverRowsReadAndFitTheirLinesAsNewRowsWould) {
  Orders("ORDERS.DB", 1);
  constexpr int kLines = 150;
  const auto blankQty = [](int l) { return l == 3 || l == 4 || l % 23 == 0 || l % 37 == 1; };
  const auto longText = [](int l) { return l % 11 == 5 || l % 17 == 0; };
  const auto textOf = [&](int l) {
    return longText(l) ? "Line " + std::to_string(l) + " says a great deal more than the others do here" : "L" + std::to_string(l);
  };
  const auto qtyOf = [](int l) { return std::to_string(l % 7 == 0 ? 40000 + l : l % 4 + 1); };
  std::vector<std::vector<std::string>> rows;
  for (int l = 1; l <= kLines; ++l) rows.push_back({"1", std::to_string(l), textOf(l), blankQty(l) ? "" : qtyOf(l)});
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LINES.DB",
                                              {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Line", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 60),
                                               testsupport::ZqeField("Qty", ZQE_FLD_LONG)},
                                              {{"", {1, 2}}}, rows));
  doc = OrdersWithLines();
  ASSERT_TRUE(doc);
  FormTable* t = Frame();
  ASSERT_TRUE(t);
  EmptyOut(t->rowRecord);
  constexpr std::int32_t rowHeight = 500;
  static_cast<UIObject*>(t->rowRecord)->height = rowHeight;
  FormField* text = lineField(t->rowRecord, 3, {105, 0, 2700, 300});
  FormField* qty = lineField(t->rowRecord, 4, {2905, 0, 5500, 300});
  text->layoutFlags |= kFOFitHeight;
  qty->layoutFlags |= kFOFitHeight;
  const FontId large = docfile_test::CatalogFont("Courier New", 16, FONATTR_BOLD, FIXED_PITCH | FF_MODERN);
  ASSERT_NE(0, large);
  // The height a copy fits to outside any page (measured afresh, nothing kept): its text laid
  // out from the field's own box.
  const auto freshHeight = [](FormFastText* c, const FormField* f) {
    const std::int32_t height = c->height, w = c->extentW, h = c->extentH, lines = c->lineCount;
    c->height = f->height;
    FTfitToText(c, c->height);
    const std::int32_t fitted = c->height;
    c->height = height, c->extentW = w, c->extentH = h, c->lineCount = lines;
    return fitted;
  };
  const std::uint32_t designed = qty->font;
  std::set<std::int32_t> textHeights;
  // (Without word wrap the two columns differ in their fonts alone.)
  const struct {
    std::uint32_t font;
    bool wrap;
  } runs[] = {{designed, true}, {std::uint32_t(large), true}, {std::uint32_t(large), false}, {designed, false}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.font == designed ? "the number column in its font" : "the number column in a larger font") +
                 (run.wrap ? ", the texts wrapped" : ", the texts on one line"));
    qty->font = run.font;
    if (run.wrap) text->fieldFlags |= kFFWordWrap;
    else text->fieldFlags &= ~kFFWordWrap;
    ASSERT_EQ(0, RMmodeChange(doc, 2, 0, nullptr)) << lastMessage();
    UIManager* page = RMpageDocument(doc);
    ASSERT_TRUE(page);
    std::vector<std::string> shown, expected;
    std::size_t takenOver = 0, rowsSeen = 0;
    std::set<const void*> before;
    int line = 0;
    for (int i = 0; i < 40; ++i) {
      if (i > 0 && RMgotoPage(page, i, 0) != 0) break;
      FormTable* copy = CopyOnPage(page);
      ASSERT_TRUE(copy);
      std::vector<const void*> now;
      for (FormRecord* r = copy->rowRecord; r; r = r->nextCopy) {
        ++line;
        ++rowsSeen;
        now.push_back(r);
        if (before.count(r)) ++takenOver;
        std::string row = std::to_string(line) + ":";
        for (UIObject* c = r->first; c; c = c->next) {
          FormFastText* ft = FTobject(c);
          row += std::string(" ") + c->cls->className + (ft ? " " + FTshownText(ft) : "");
          if (ft) {
            const FormField* f = c->left < 2800 ? text : qty;
            // (A text taller than the row is cut at the row's bottom.)
            EXPECT_EQ(std::min(freshHeight(ft, f), rowHeight - c->top), c->height) << "line " << line << " " << FTshownText(ft);
            EXPECT_EQ(f->font, ft->font) << "line " << line;
            if (f == text) textHeights.insert(c->height);
          }
        }
        shown.push_back(row);
        expected.push_back(std::to_string(line) + ": FastText " + textOf(line) +
                           (blankQty(line) ? std::string() : " FastText " + qtyOf(line)));
      }
      before.insert(now.begin(), now.end());
    }
    EXPECT_EQ(kLines, line);
    EXPECT_EQ(expected, shown);
    EXPECT_GT(takenOver, 0u) << "the pages after the first take over its rows";
    EXPECT_LT(takenOver, rowsSeen);
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
  EXPECT_LE(2u, textHeights.size()) << "long texts wrap to more lines than the short ones";
}
}  // namespace tableframepage_test

namespace tableframepage_test {
// A detached heading stands in the band by itself, above the frame's copy, which keeps the
// design's heading as its own (no heading copy stands in it); the rows follow as before.
TEST_F(FramePages, ADetachedHeadingStandsInTheBandAboveTheFramesCopy) {
  FormTable* t = FrameOver(1, 3);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  for (UIObject* c = t->header->first; c; c = c->next) FFfield(c)->fieldFlags &= ~kFFDeleteWhenEmpty;
  ASSERT_EQ(0, FormTableDetachHeader(t));
  ASSERT_EQ(static_cast<UIObject*>(record), static_cast<UIObject*>(t->header)->container);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  UIObject* heading = nullptr;
  FormTable* copy = nullptr;
  for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands)
    for (UIObject* c = b.copies ? static_cast<UIContainer*>(b.copies.get())->first : nullptr; c; c = c->next) {
      if (c->cls->key == kFMTypeHeader) heading = c;
      if (c->cls->key == kFMTypeTableFrame) copy = static_cast<FormTable*>(c);
    }
  ASSERT_TRUE(heading && copy);
  EXPECT_EQ(t->header, copy->header) << "the frame's copy keeps the design's heading";
  for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(copy))->first; c; c = c->next)
    EXPECT_NE(kFMTypeHeader, c->cls->key) << "no heading copy in the frame's copy";
  EXPECT_LT(heading->top, copy->top) << "the heading above the frame";
  EXPECT_EQ((std::vector<std::string>{"L1.1", "L1.2", "L1.3"}), RowTexts(copy));
  ASSERT_TRUE(static_cast<UIContainer*>(heading)->first);
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
}  // namespace tableframepage_test

namespace tableframepage_test {
// The objects of a part keep their columns in a page copy whose columns differ: an object of the
// second column moves with its column, one that ends at its column's right end in the design
// widens with a wider column, one that ends before it keeps its width.
TEST_F(FramePages, ThePartsObjectsFollowTheColumnsOfThePageCopy) {
  FormTable* t = FrameOver(1, 1);
  ASSERT_TRUE(t);
  FormRecord* row = t->rowRecord;
  EmptyOut(row);
  std::int32_t l1 = 0, r1 = 0, l2 = 0, r2 = 0;
  FormTableColumnExtent(t, 1, &l1, &r1);
  FormTableColumnExtent(t, 2, &l2, &r2);
  placeIn(row, "Box", {l1, 0, r1, 200});       // to the first column's right end
  placeIn(row, "Box", {l2, 0, l2 + 1000, 200});  // inside the second
  EXPECT_EQ(1u, FormTableColumnForSpan(t, l1, r1));
  EXPECT_EQ(2u, FormTableColumnForSpan(t, l2, l2 + 1000));
  EXPECT_EQ(2u, FormTableColumnForSpan(t, r1 + 10, l2 + 500)) << "from the gap into the next column";
  EXPECT_EQ(0u, FormTableColumnForSpan(t, t->edges[1] + 10, t->edges[1] + 500)) << "past the columns";
  auto* target = static_cast<FormTable*>(UIop<UIOcloneOp>(t, kSlotClone)(t, 0x3, record));
  ASSERT_TRUE(target && target->columnCount == 2);
  target->edges[0] += 500, target->edges[1] += 500;
  UIObject* out = nullptr;
  TFpartRest* rest = nullptr;
  ASSERT_EQ(0, FormTableInstantiatePart(t, row, 5000, 0, 400, nullptr, target, &out, &rest));
  EXPECT_EQ(nullptr, rest);
  std::vector<std::vector<std::int32_t>> boxes;
  for (UIObject* c = static_cast<UIContainer*>(out)->first; c; c = c->next) boxes.push_back({c->left, c->width});
  EXPECT_EQ((std::vector<std::vector<std::int32_t>>{{l1, r1 - l1 + 500}, {l2 + 500, 1000}}), boxes);
  EXPECT_EQ(target->edges[1], out->width) << "the row spans the copy's columns";
  UIOdestroy(target);
}
}  // namespace tableframepage_test

namespace tableframepage_test {
// A row's copy comes into the frame's copy as a copy that the general insert puts there: in the
// copy's document, last among its children, with the same state bits, and with what its
// container passes down (here: hidden by its container).
TEST_F(FramePages, ARowsCopyComesIntoTheFramesCopyAsAnyCopyDoes) {
  FormTable* t = FrameOfBoxes(300, {{105, 0, 1000, 200}});
  ASSERT_TRUE(t);
  FormRecord* row = t->rowRecord;
  auto* target = static_cast<FormTable*>(UIop<UIOcloneOp>(t, kSlotClone)(t, 0x3, record));
  ASSERT_TRUE(target);
  auto* frameCopy = static_cast<UIObject*>(target);
  frameCopy->modeBits |= kUIMHiddenByContainer;
  UIObject* general = UIop<UIOcloneOp>(row, kSlotClone)(row, 0x1, frameCopy);
  ASSERT_TRUE(general);
  UIObject* out = nullptr;
  TFpartRest* rest = nullptr;
  ASSERT_EQ(0, FormTableInstantiatePart(t, row, 5000, 0, 400, nullptr, target, &out, &rest));
  ASSERT_TRUE(out);
  EXPECT_EQ(nullptr, rest);
  EXPECT_EQ(frameCopy, out->container);
  EXPECT_EQ(out, static_cast<UIContainer*>(frameCopy)->first->prev) << "last of the frame copy's children";
  EXPECT_EQ(general, out->prev);
  EXPECT_EQ(static_cast<UIContainer*>(frameCopy)->manager, static_cast<UIContainer*>(out)->manager);
  EXPECT_TRUE(out->modeBits & kUIMHiddenByContainer) << "its container's state passed down";
  EXPECT_EQ(general->modeBits, out->modeBits);
  EXPECT_EQ(general->objectFlags, out->objectFlags);
  EXPECT_EQ(static_cast<FormRecord*>(general)->link, static_cast<FormRecord*>(out)->link);
  EXPECT_EQ(out, static_cast<UIObject*>(target->rowRecord));
  ASSERT_TRUE(static_cast<UIContainer*>(out)->first) << "the box placed into the copy";
  EXPECT_EQ(out, static_cast<UIContainer*>(out)->first->container);
  EXPECT_EQ(400, out->top);
  UIOdestroy(target);
}
}  // namespace tableframepage_test

namespace tableframepage_test {
// Rows that show nothing are dropped as the page's rows are placed (the row record and its only
// field have DeleteWhenEmpty, every third line's Text is blank): the rows after a dropped one
// follow the last row kept, each shown line once and in order over the pages.
TEST_F(FramePages, TheRowsAfterADroppedEmptyRowFollowTheLastRowKept) {
  Orders("ORDERS.DB", 1);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> expected;
  for (int l = 1; l <= 90; ++l) {
    const std::string text = l % 3 ? "L1." + std::to_string(l) : "";
    rows.push_back({"1", std::to_string(l), text});
    if (!text.empty()) expected.push_back(text);
  }
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "LINES.DB",
                                              {testsupport::ZqeField("Order", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Line", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1, 2}}}, rows));
  doc = OrdersWithLines();
  ASSERT_TRUE(doc);
  FormTable* t = Frame();
  ASSERT_TRUE(t);
  FormRecord* row = t->rowRecord;
  EmptyOut(row);
  lineField(row, 3, {105, 0, 2700, 300})->fieldFlags |= kFFDeleteWhenEmpty;
  row->recordFlags |= kFRDeleteWhenEmpty;
  ASSERT_EQ(0, RMmodeChange(doc, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(doc);
  ASSERT_TRUE(page);
  std::vector<FormTable*> copies;
  const auto pages = LinesByPage(page, &copies);
  ASSERT_GE(pages.size(), 2u) << "the lines go on over pages";
  std::vector<std::string> all;
  for (const auto& p : pages) all.insert(all.end(), p.begin(), p.end());
  EXPECT_EQ(expected, all);
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
}  // namespace tableframepage_test

namespace tableframepage_test {
// The report's bands, summaries and texts the tests below read.
class FrameRuns : public FramePages {
 protected:
  static ReportBand* BandOf(UIManager* d, std::uint32_t kind, bool header) {
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kind && ((b->bandFlags & kBandHeader) != 0) == header) return b;
    return nullptr;
  }
  // A field of a band counting the lines (or the records of another table).
  void CountLines(ReportBand* band, const char* name, TableLink* of = nullptr) {
    ASSERT_TRUE(band);
    addField(band, name, of ? of : lines, 2, kFTNumber, 0);
    for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(band))->first; c; c = c->next)
      if (FormField* ff = FFfield(c); ff && ff->binding.valueType == kFTNumber) ff->binding.summaryOp = kFBCount;
  }
  // The counts that the bands of a kind (a footer, or the record band) show on the page shown
  // (-1: blank).
  static std::vector<int> Counts(UIManager* page, std::uint32_t kind) {
    std::vector<int> out;
    for (const RMplacedBand& placed : RMrunDataOf(page)->shown.bands)
      if (placed.band->bandKind == kind && (kind == kBandRecord || !(placed.band->bandFlags & kBandHeader)))
        for (const RMshownSummary& s : placed.summaries) {
          double v = -1;
          if (s.value.size() == sizeof v) std::memcpy(&v, s.value.data(), sizeof v);
          out.push_back(int(v));
        }
    return out;
  }
  // The texts an object's copies show, depth first.
  static void TextsIn(UIObject* o, std::vector<std::string>* out) {
    if (FormFastText* t = FTobject(o)) {
      out->push_back(FTshownText(t));
      return;
    }
    if (!(o->objectFlags & kUIOContainer)) return;
    for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) TextsIn(c, out);
  }
  // Each of a part's objects: its class, name and place.
  static std::vector<std::string> Shape(UIObject* part) {
    std::vector<std::string> out;
    for (UIObject* c = static_cast<UIContainer*>(part)->first; c; c = c->next) {
      char name[256] = {};
      UIOgetName(c, name);
      out.push_back(std::string(c->cls->className) + " " + name + " " + std::to_string(c->left) + "," +
                    std::to_string(c->top) + " " + std::to_string(c->width) + "x" + std::to_string(c->height));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs the report d (its frame over two orders of 100 lines, a count of the lines in its page
  // footer, its report footer and, grouped, its group footer) and checks the counts page by page,
  // and (`perOrder` not 0) that its record band counts that many lines of its order.
  void PageCounts(UIManager* d, bool grouped, int perOrder = 0);
  // The frame's report with those counts, grouped by order or not.
  void CountsByPage(bool grouped, bool readAhead = false);
  std::size_t ClippingWarnings() {
    std::size_t n = 0;
    for (const auto& m : desk->take(WM_SETSTATUS)) n += m.text == "Data will be hidden because of clipping." ? 1 : 0;
    return n;
  }
};

// For a report run the objects of a column of the row and of the heading, when there are two or
// more, stand in a group of the run (marked 0x800) at their column's place, each page's rows
// showing them inside a copy of it; back in design the groups are gone, the objects with their
// names at their places, and the report saved after the run holds no group.
TEST_F(FrameRuns, AColumnsObjectsStandInAGroupOfTheRunAndGoBackAfterIt) {
  FormTable* t = FrameOver(1, 3);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  FormRecord* row = t->rowRecord;
  row->height = 700;
  lineField(row, 2, {105, 350, 2700, 650});  // the line's number below its text
  FormHeader* h = t->header;
  placeIn(h, "Box", {1000, 360, 2000, 390});  // below the heading's field
  const auto rowBefore = Shape(row), headingBefore = Shape(h);

  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  UIObject* group = row->first;
  ASSERT_TRUE(FormTableIsColumnGroup(group));
  EXPECT_EQ("Group", std::string(group->cls->className));
  EXPECT_TRUE(static_cast<FormObj*>(group)->formFlags & 0x800);
  EXPECT_EQ((std::vector<std::int32_t>{105, 0, 2595, 650}),
            (std::vector<std::int32_t>{group->left, group->top, group->width, group->height}));
  std::vector<std::int32_t> tops;
  for (UIObject* c = static_cast<UIContainer*>(group)->first; c; c = c->next) tops.push_back(c->top);
  EXPECT_EQ((std::vector<std::int32_t>{0, 350}), tops) << "the column's objects in their order";
  ASSERT_TRUE(group->next && !group->next->next);
  EXPECT_FALSE(FormTableIsColumnGroup(group->next)) << "the second column holds one object";
  ASSERT_TRUE(FormTableIsColumnGroup(h->first));
  EXPECT_EQ(nullptr, h->first->next);

  FormTable* copy = CopyOnPage(page);
  ASSERT_TRUE(copy);
  std::vector<std::vector<std::string>> rows;
  for (FormRecord* r = copy->rowRecord; r; r = r->nextCopy) {
    ASSERT_TRUE(FormTableIsColumnGroup(r->first)) << "a copy of the group";
    rows.emplace_back();
    TextsIn(r, &rows.back());
  }
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"L1.1", "1", "1"}, {"L1.2", "2", "2"}, {"L1.3", "3", "3"}}), rows);

  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  EXPECT_EQ(rowBefore, Shape(row));
  EXPECT_EQ(headingBefore, Shape(h));
  UIManager* back = read(write(d));
  ASSERT_TRUE(back);
  ReportBand* band = FMrecordBand(back);
  ASSERT_TRUE(band);
  FormTable* saved = nullptr;
  for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(band))->first; c; c = c->next)
    if (c->cls->key == kFMTypeTableFrame) saved = static_cast<FormTable*>(c);
  ASSERT_TRUE(saved && saved->rowRecord && saved->header);
  EXPECT_EQ(rowBefore, Shape(saved->rowRecord));
  EXPECT_EQ(headingBefore, Shape(saved->header));
}

// A Breakable row cut at the room moves a column's group that does not fit to the next page
// whole (its objects below the cut and above it together), while the other column's object
// stays; the group's copy there holds both.
TEST_F(FrameRuns, AColumnsGroupGoesOnTheNextPageWholeWhenItsRowIsCut) {
  FormTable* t = FrameOfBoxes(1000, {{105, 0, 1000, 200}, {105, 300, 1000, 500}, {2905, 0, 3500, 200}});
  ASSERT_TRUE(t);
  FormRecord* row = t->rowRecord;
  row->layoutFlags |= kFOBreakable;
  ASSERT_EQ(0, FormTableGroupColumns(t, 1));
  UIObject* group = row->first;
  ASSERT_TRUE(FormTableIsColumnGroup(group));
  auto* target = static_cast<FormTable*>(UIop<UIOcloneOp>(t, kSlotClone)(t, 0x3, record));
  ASSERT_TRUE(target);
  UIObject* out = nullptr;
  TFpartRest* rest = nullptr;
  ASSERT_EQ(0, FormTableInstantiatePart(t, row, 400, 0, 400, nullptr, target, &out, &rest));
  ASSERT_TRUE(out && rest);
  std::unique_ptr<TFpartRest> pending(rest);
  std::vector<std::int32_t> lefts;
  for (UIObject* c = static_cast<UIContainer*>(out)->first; c; c = c->next) lefts.push_back(c->left);
  EXPECT_EQ((std::vector<std::int32_t>{2905}), lefts) << "the second column's box alone";
  ASSERT_EQ(1u, pending->entries.size());
  EXPECT_EQ(group, pending->entries[0].object);
  EXPECT_EQ(0, pending->entries[0].y);

  UIObject* next = nullptr;
  TFpartRest* more = nullptr;
  ASSERT_EQ(0, FormTableInstantiatePart(t, row, 5000, 0, 0, pending.get(), target, &next, &more));
  EXPECT_EQ(nullptr, more);
  ASSERT_TRUE(next);
  UIObject* groupCopy = static_cast<UIContainer*>(next)->first;
  ASSERT_TRUE(groupCopy && !groupCopy->next);
  std::vector<std::int32_t> tops;
  for (UIObject* c = static_cast<UIContainer*>(groupCopy)->first; c; c = c->next) tops.push_back(c->top);
  EXPECT_EQ((std::vector<std::int32_t>{0, 300}), tops);
  UIOdestroy(target);

  ASSERT_EQ(0, FormTableGroupColumns(t, 0));
  std::vector<std::vector<std::int32_t>> boxes;
  for (UIObject* c = row->first; c; c = c->next) boxes.push_back({c->left, c->top});
  EXPECT_EQ((std::vector<std::vector<std::int32_t>>{{105, 0}, {105, 300}, {2905, 0}}), boxes);
}

// A count of the frames' lines in the report footer takes each line once: two orders of 100
// lines each, each order's frame going on over pages (the run moves on to the next order while
// the first order's frame is still on its first page), and pages composed again from their
// cached starts (the third page shown, then the first again, then all of them printed).
TEST_F(FrameRuns, ACountOverTheFramesLinesTakesEachLineOnceThoughPagesAreComposedAgain) {
  FormTable* t = FrameOver(2, 100, 2);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  CountLines(BandOf(d, kBandReport, false), "AllLines");
  // Printed for the desktop, as a report it opened.
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk->window();
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, RMgotoPage(page, 2, 0));
  ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  const std::int32_t pages = RMrunDataOf(page)->composer->pageCount();
  ASSERT_GE(pages, 5);
  std::vector<std::string> shown, expected;
  for (std::int32_t i = 0; i < pages; ++i) {
    ASSERT_EQ(0, RMgotoPage(page, i, 0));
    for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands)
      for (UIObject* c = b.copies ? static_cast<UIContainer*>(b.copies.get())->first : nullptr; c; c = c->next)
        if (c->cls->key == kFMTypeTableFrame)
          for (const std::string& line : RowTexts(static_cast<FormTable*>(c))) shown.push_back(line);
  }
  for (int order = 1; order <= 2; ++order)
    for (int l = 1; l <= 100; ++l) expected.push_back("L" + std::to_string(order) + "." + std::to_string(l));
  EXPECT_EQ(expected, shown);
  EXPECT_EQ((std::vector<int>{200}), Counts(page, kBandReport));
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// A frame whose height shows some of an order's twelve lines (without IncludeAllData) passes
// over the others with the clipping warning, once in the run though the next order's frame
// passes over lines too; each order's frame starts on its own lines, and the report's count
// takes the lines passed over.
TEST_F(FrameRuns, AHeightLimitedFramePassesOverTheLinesItCannotShowCountingThem) {
  FormTable* t = FrameOver(2, 12, 2);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  t->layoutFlags &= ~kFOFitHeight;
  record->height = 2500;
  BandRelayout(d);
  CountLines(BandOf(d, kBandReport, false), "AllLines");
  desk->clearLog();
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  std::vector<std::vector<std::string>> frames;
  for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands)
    for (UIObject* c = b.copies && b.band == record ? static_cast<UIContainer*>(b.copies.get())->first : nullptr; c;
         c = c->next)
      if (c->cls->key == kFMTypeTableFrame) frames.push_back(RowTexts(static_cast<FormTable*>(c)));
  ASSERT_EQ(2u, frames.size());
  const std::size_t shown = frames[0].size();
  ASSERT_GT(shown, 1u);
  ASSERT_LT(shown, 12u);
  for (int order = 1; order <= 2; ++order) {
    std::vector<std::string> expected;
    for (std::size_t l = 1; l <= shown; ++l) expected.push_back("L" + std::to_string(order) + "." + std::to_string(l));
    EXPECT_EQ(expected, frames[std::size_t(order - 1)]);
  }
  EXPECT_EQ(1u, ClippingWarnings());
  EXPECT_EQ((std::vector<int>{24}), Counts(page, kBandReport)) << "the lines passed over are counted";

  // The frame itself, over the first order again: its lines' source is left at its end.
  objsvc::ReportRun* run = RMrunDataOf(page)->data;
  ASSERT_TRUE(run);
  ASSERT_EQ(0, run->gotoPage(0, 0));
  UIObject* target = FMcreateObjectOfClass(d, FindUIClassInfo("Group"));
  ASSERT_TRUE(target);
  target->width = 9000, target->height = 9000;
  UIObject* copy = nullptr;
  void* carry = nullptr;
  ASSERT_EQ(0, UIop<FOcomposeOp>(t, kFOSlotCompose)(t, nullptr, 9000, 0, 0, target, &copy, &carry));
  EXPECT_EQ(nullptr, carry);
  EXPECT_EQ(frames[0], RowTexts(static_cast<FormTable*>(copy)));
  EXPECT_EQ(ZQE_EOF, run->recNext(lines)) << "the lines not shown were passed over";
  UIOdestroy(target);
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

// In a target that keeps its height, a frame (without IncludeAllData) whose room reaches the
// target's end takes the whole room; with less room, in a target that fits its height, or with
// IncludeAllData, it takes what its rows use. The first row holds where the run stood before
// the rows (its remembered position + 1), the others no position.
TEST_F(FrameRuns, AFrameInATargetOfFixedHeightTakesTheRoomToItsEnd) {
  FormTable* t = FrameOver(1, 2);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  objsvc::ReportRun* run = RMrunDataOf(page)->data;
  ASSERT_TRUE(run);
  struct Case {
    bool targetFits, includeAll;
    std::int32_t room;
    bool takesRoom;
  } cases[] = {{false, false, 1500, true}, {false, false, 1000, false}, {true, false, 1500, false}, {false, true, 1500, false}};
  auto compose = UIop<FOcomposeOp>(t, kFOSlotCompose);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.room) + (c.targetFits ? " fits" : " fixed") + (c.includeAll ? " all" : ""));
    UIObject* target = FMcreateObjectOfClass(d, FindUIClassInfo("Group"));
    ASSERT_TRUE(target);
    target->width = 9000, target->height = 1500;
    if (c.targetFits) target->layoutFlags |= kFOFitHeight;
    else target->layoutFlags &= ~kFOFitHeight;
    if (c.includeAll) t->layoutFlags |= kFOFitHeight;
    else t->layoutFlags &= ~kFOFitHeight;
    UIObject* copy = nullptr;
    void* carry = nullptr;
    ASSERT_EQ(0, compose(t, nullptr, c.room, 0, 0, target, &copy, &carry));
    ASSERT_TRUE(copy);
    EXPECT_EQ(nullptr, carry);
    if (c.takesRoom) EXPECT_EQ(c.room, copy->height);
    else EXPECT_LT(copy->height, 1400);
    auto* f = static_cast<FormTable*>(copy);
    ASSERT_TRUE(f->rowRecord && f->rowRecord->nextCopy);
    EXPECT_GT(f->rowRecord->row, 0);
    EXPECT_EQ(0, run->gotoPosition(f->rowRecord->row - 1)) << "a position the run remembered";
    EXPECT_EQ(0, f->rowRecord->nextCopy->row);
    UIOdestroy(target);
  }
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
// A count of the lines in the page footer takes the lines shown on its page, page by page, as
// the frames of two orders of 100 lines each go on over the pages: without groups the run moves
// on to the next order while the first order's frame is still on its first page; with a group
// on the order it stays on the order until the group's footer, which counts the order's lines.
// The report footer counts all of them. The pages composed again from their cached starts and
// those composed after printing show the same counts.
TEST_F(FrameRuns, APageFootersCountOverTheFramesLinesTakesTheLinesOfItsPage) { CountsByPage(false); }
TEST_F(FrameRuns, APageFootersCountOverTheFramesLinesTakesTheLinesOfItsPageInAGroupOfTheOrder) {
  CountsByPage(true);
}
// A count of the order's lines in the record band above its frame, read ahead before the frame
// shows them, counts each order's lines; the page footer's count still takes the lines shown on
// its page and the report footer's each line once.
TEST_F(FrameRuns, APageFootersCountTakesTheLinesOfItsPageThoughTheOrdersCountReadsThemAhead) {
  CountsByPage(false, true);
}

void FrameRuns::CountsByPage(bool grouped, bool readAhead) {
  FormTable* t = FrameOver(2, 100, 2);
  ASSERT_TRUE(t);
  UIManager* d = doc;
  if (readAhead) {
    // A count of the order's lines above the frame: read ahead before the frame shows them.
    record->height = 2400;
    static_cast<UIObject*>(t)->top = 400;
    BandRelayout(d);
    CountLines(record, "OrderLines");
  }
  if (grouped) {
    ReportBand* group = RMcreateBand(d);
    ASSERT_TRUE(group);
    ASSERT_EQ(0, BandSetGroupField(group, FMrecord(d)->dataModel, 1));
    ReportBand* groupFooter = FMasBand(group->partnerBand);
    ASSERT_TRUE(groupFooter);
    groupFooter->height = 400;
    CountLines(groupFooter, "OrderLines");
  }
  ReportBand* pageFooter = BandOf(d, kBandPage, false);
  ASSERT_TRUE(pageFooter);
  pageFooter->height = 400;
  BandRelayout(d);
  CountLines(pageFooter, "PageLines");
  PageCounts(d, grouped, readAhead ? 100 : 0);
}

void FrameRuns::PageCounts(UIManager* d, bool grouped, int perOrder) {
  CountLines(BandOf(d, kBandReport, false), "AllLines");
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk->window();
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  // Every page composed first, then each shown again from the cache, then all printed.
  std::vector<int> rows, footers;
  std::vector<std::vector<int>> groupCounts;
  std::vector<int> orderCounts;  // the record bands' counts, page by page
  const auto read = [&](std::int32_t pages) {
    rows.clear(), footers.clear(), groupCounts.clear(), orderCounts.clear();
    for (std::int32_t i = 0; i < pages; ++i) {
      ASSERT_EQ(0, RMgotoPage(page, i, 0));
      int shown = 0;
      for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands)
        for (UIObject* c = b.copies ? static_cast<UIContainer*>(b.copies.get())->first : nullptr; c; c = c->next)
          if (c->cls->key == kFMTypeTableFrame) shown += int(RowTexts(static_cast<FormTable*>(c)).size());
      rows.push_back(shown);
      const std::vector<int> counts = Counts(page, kBandPage);
      footers.push_back(counts.size() == 1 ? counts[0] : -2);
      groupCounts.push_back(Counts(page, kBandGroup));
      for (int n : Counts(page, kBandRecord)) orderCounts.push_back(n);
    }
  };
  std::int32_t pages = 0;
  for (; pages < 20 && (pages == 0 || RMgotoPage(page, pages, 0) == 0); ++pages) {
  }
  ASSERT_GE(pages, 5);
  read(pages);
  const std::vector<int> firstRows = rows, firstFooters = footers;
  int total = 0;
  for (int n : rows) total += n;
  EXPECT_EQ(200, total);
  EXPECT_EQ(rows, footers) << "each page's footer counts the lines on it";
  std::vector<int> groupTotals;
  for (const std::vector<int>& g : groupCounts) groupTotals.insert(groupTotals.end(), g.begin(), g.end());
  EXPECT_EQ((grouped ? std::vector<int>{100, 100} : std::vector<int>{}), groupTotals);
  if (perOrder) {
    // Each part of an order's record band shows the count of its lines.
    EXPECT_FALSE(orderCounts.empty());
    EXPECT_EQ(std::vector<int>(orderCounts.size(), perOrder), orderCounts);
  }
  EXPECT_EQ((std::vector<int>{200}), Counts(page, kBandReport));
  read(pages);
  EXPECT_EQ(firstRows, rows);
  EXPECT_EQ(firstFooters, footers) << "pages composed again from the cache";
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  read(pages);
  EXPECT_EQ(firstFooters, footers) << "after printing";
  EXPECT_EQ((std::vector<int>{200}), Counts(page, kBandReport));
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
}  // namespace tableframepage_test

namespace tableframepage_test {
// A page footer's count of a detail of the frame's lines (the parts of each line) takes the parts
// of the lines shown on its page: two orders whose frames go on over pages, line l of each order
// with l % 3 parts; each page's footer counts the parts of the lines on it, the report's footer
// all of them, and the pages composed again from the cache show the same counts.
TEST_F(FrameRuns, APageFootersCountOfTheLinesDetailTakesTheDetailsOfTheLinesOnItsPage) {
  const auto partsOf = [](int, int line) { return line % 3; };
  Orders("ORDERS.DB", 2);
  Lines("LINES.DB", 2, 60);
  Parts(2, 60, partsOf);
  withParts = true;
  doc = OrdersWithLines();
  ASSERT_TRUE(doc && parts);
  ASSERT_TRUE(parts->cursor) << "parts open";
  ASSERT_EQ(lines, parts->master);
  ASSERT_TRUE(Frame());
  UIManager* d = doc;
  ReportBand* pageFooter = BandOf(d, kBandPage, false);
  ASSERT_TRUE(pageFooter);
  pageFooter->height = 400;
  BandRelayout(d);
  CountLines(pageFooter, "PageParts", parts);
  CountLines(BandOf(d, kBandReport, false), "AllParts", parts);
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->owner = desk->window();
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  std::int32_t pages = 0;
  for (; pages < 20 && (pages == 0 || RMgotoPage(page, pages, 0) == 0); ++pages) {
  }
  ASSERT_GE(pages, 3);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> shown, footers;
    int all = 0;
    for (std::int32_t i = 0; i < pages; ++i) {
      ASSERT_EQ(0, RMgotoPage(page, i, 0));
      int n = 0;
      for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands)
        for (UIObject* c = b.copies ? static_cast<UIContainer*>(b.copies.get())->first : nullptr; c; c = c->next)
          if (c->cls->key == kFMTypeTableFrame)
            for (const std::string& line : RowTexts(static_cast<FormTable*>(c)))
              n += partsOf(0, std::atoi(line.substr(line.find('.') + 1).c_str()));
      shown.push_back(n);
      all += n;
      const std::vector<int> counts = Counts(page, kBandPage);
      footers.push_back(counts.size() == 1 ? counts[0] : -2);
    }
    EXPECT_EQ(2 * 60, all) << "every line shown";
    EXPECT_EQ(shown, footers) << "each page's footer counts the parts of its lines; pass " << pass;
    EXPECT_EQ((std::vector<int>{2 * 60}), Counts(page, kBandReport));
  }
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
}  // namespace tableframepage_test

namespace tableframepage_test {
// A frame over the report's own table goes on over pages with the orders after the last one it
// showed: each order shows once, in order, on the pages the frames fill, composed first and
// again from the cache.
TEST_F(FrameRuns, AFrameOverTheReportsTableGoesOnWithTheNextOrders) {
  constexpr int orders = 100;
  FormTable* t = FrameOver(orders, 1);
  ASSERT_TRUE(t);
  TableLink* master = FMrecord(doc)->dataModel;
  t->rowRecord->link = master;
  for (UIObject* part : {static_cast<UIObject*>(t->rowRecord), static_cast<UIObject*>(t->header)})
    for (UIObject* c = static_cast<UIContainer*>(part)->first; c; c = c->next)
      if (FormField* f = FFfield(c)) {
        const bool name = c->left < 2800;
        f->binding.tableLink = master;
        f->binding.fieldNumber = name ? 2 : 1;
        f->binding.valueType = name ? kFTAlpha : kFTLong;
      }
  ASSERT_EQ(0, RMmodeChange(doc, 2, 0, nullptr)) << lastMessage();
  UIManager* page = RMpageDocument(doc);
  ASSERT_TRUE(page);
  std::vector<std::string> want;
  for (int o = 1; o <= orders; ++o) want.push_back("O" + std::to_string(o));
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<std::vector<std::string>> pages = LinesByPage(page);
    ASSERT_GE(pages.size(), 2u);
    std::vector<std::string> all;
    for (const auto& p : pages) all.insert(all.end(), p.begin(), p.end());
    EXPECT_EQ(want, all) << "pass " << pass;
    ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  }
  EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}
}  // namespace tableframepage_test
