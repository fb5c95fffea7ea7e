// A table frame's rows taken over from page to page know each field's kind for the page once
// they have found it: a field that becomes another kind in the middle of a page (here while the
// run asks whether it may be placed) shows as that kind from its next row on, not from the next
// page's.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "docfixture.h"
#include "fasttext.h"
#include "layoutrt/records.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "reportcalls.h"
#include "reportfixture.h"

namespace tableframekinds_test {
using namespace layoutrt;

// The report calls as registered, with the question whether an object may be placed answered as
// they answer it after a look of the test's own.
const FMreportCalls* gRegistered = nullptr;
std::function<void(UIObject*, UIObject*)> gLook;
int lookingPlaceCheck(UIObject* object, UIObject* target, std::int32_t height) {
  if (gLook) gLook(object, target);
  return gRegistered->canInstantiate(object, target, height);
}

class FieldKinds : public report_test::ReportPrinting {
 protected:
  void SetUp() override {
    ReportPrinting::SetUp();
    gRegistered = &FMreportCallsOf();
    calls = *gRegistered;
    calls.canInstantiate = lookingPlaceCheck;
    FMsetReportCalls(&calls);
  }
  void TearDown() override {
    FMsetReportCalls(gRegistered);
    gLook = nullptr;
    ReportPrinting::TearDown();
  }
  static UIObject* placeIn(UIObject* parent, const char* cls, const LongRect& r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    static_cast<UIContainer*>(o)->manager = static_cast<UIContainer*>(parent)->manager;
    UICinsertChild(parent, o, 1, nullptr, 0);
    o->left = r.left, o->top = r.top, o->width = r.right - r.left, o->height = r.bottom - r.top;
    return o;
  }
  FormField* lineField(UIObject* part, std::uint16_t number, const LongRect& at) {
    auto* f = static_cast<FormField*>(placeIn(part, "Field", at));
    f->binding.kind = kFBTable;
    f->binding.tableLink = lines;
    f->binding.fieldNumber = number;
    f->binding.valueType = number == 3 ? kFTAlpha : kFTLong;
    f->layoutFlags &= ~(kFOFitWidth | kFOFitHeight);
    return f;
  }
  // One order with `count` lines; the report's record band holds a frame over them whose row
  // shows the line's Text and, in the second column, its number (answered). Null when the report
  // cannot be made.
  FormField* ReportOfLines(int count) {
    Orders("ORDERS.DB", 1);
    Lines("LINES.DB", 1, count);
    doc = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    docs.push_back(doc);
    static_cast<FormDocument*>(static_cast<UIObject*>(doc))->session = session;
    FormMgr* f = FMrecord(doc);
    f->dataModel = FMcreateTableLink(session, Path("ORDERS.DB").c_str());
    f->dataModel->linkOptions |= 0x0001;
    FMsetLinkOwner(f->dataModel, f);
    lines = Detail(doc, f->dataModel, "LINES.DB");
    if (FMopenAllTables(doc) || RMdesignMode(doc)) return nullptr;
    ClearPageHeader(doc);
    UIObject* record = FMrecordBand(doc);
    if (!record) return nullptr;
    while (UIObject* c = static_cast<UIContainer*>(record)->first) {
      UICremoveObject(record, c);
      UIOdestroy(c);
    }
    record->height = 2000;
    BandRelayout(doc);
    auto* t = static_cast<FormTable*>(placeIn(record, "TableFrame", {0, 0, 6000, 2000}));
    if (FormTableInsertColumns(t, 1, 2, 2800)) return nullptr;
    auto* row = static_cast<FormRecord*>(placeIn(t, "Record", {0, 0, 5600, 300}));
    row->recordFlags |= kFRTableRow;
    row->link = lines;
    row->layoutFlags = 0;
    t->rowRecord = row;
    lineField(row, 3, {105, 0, 2700, 300});
    return lineField(row, 2, {2905, 0, 5500, 300});
  }
  static FormTable* CopyOnPage(UIManager* page) {
    for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands) {
      if (!b.copies) continue;
      for (UIObject* c = static_cast<UIContainer*>(b.copies.get())->first; c; c = c->next)
        if (c->cls->key == kFMTypeTableFrame) return static_cast<FormTable*>(c);
    }
    return nullptr;
  }
  struct Row {
    int page;
    bool text;       // the number column shows as a FastText
    bool takenOver;  // the row is one a page before showed
  };
  // Every row of every page of a preview run, in order.
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    EXPECT_EQ(0, RMmodeChange(doc, 2, 0, nullptr)) << lastMessage();
    UIManager* page = RMpageDocument(doc);
    if (!page) return rows;
    std::set<const void*> before;
    for (int i = 0; i < 40; ++i) {
      if (i > 0 && RMgotoPage(page, i, 0) != 0) break;
      FormTable* copy = CopyOnPage(page);
      if (!copy) break;
      std::vector<const void*> now;
      for (FormRecord* r = copy->rowRecord; r; r = r->nextCopy) {
        bool text = false;
        for (UIObject* c = r->first; c; c = c->next)
          if (c->left >= 2800) text = FTobject(c) != nullptr;
        rows.push_back({i, text, before.count(r) > 0});
        now.push_back(r);
      }
      before.insert(now.begin(), now.end());
    }
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
    return rows;
  }

  FMreportCalls calls{};
  UIManager* doc = nullptr;
  TableLink* lines = nullptr;
};

TEST_F(FieldKinds, AFieldThatBecomesAnotherKindMidPageShowsSoFromItsNextRow) {
  constexpr int kLines = 180;
  FormField* number = ReportOfLines(kLines);
  ASSERT_TRUE(number);
  // Where the middle row of the third page stands (whose rows are those the first showed).
  std::vector<Row> plain = Rows();
  ASSERT_EQ(std::size_t(kLines), plain.size());
  int beforeThird = 0, onThird = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_TRUE(plain[i].text) << "line " << i + 1;
    if (plain[i].page < 2) ++beforeThird;
    if (plain[i].page == 2) ++onThird;
  }
  ASSERT_GE(onThird, 4);
  const int changed = beforeThird + onThird / 2;
  const struct {
    const char* what;
    std::function<void(FormField*, bool)> change;
  } changes[] = {
      {"a check box", [](FormField* f, bool on) { f->displayType = on ? kFDCheckBox : kFDEdit; }},
      {"a picture editor's",
       [](FormField* f, bool on) { f->editorFlags = on ? f->editorFlags | kFEGraphicEditor : f->editorFlags & ~kFEGraphicEditor; }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // The field changes as the run asks to place it on line `changed`.
    bool done = false;
    gLook = [&](UIObject* object, UIObject* target) {
      if (done || object != static_cast<UIObject*>(number) || !target || target->cls->key != kFMTypeRecord) return;
      char text[256] = "";
      FFgetValueText(number, text);
      if (std::atoi(text) != changed) return;
      c.change(number, true);
      done = true;
    };
    const std::vector<Row> rows = Rows();
    gLook = nullptr;
    c.change(number, false);
    ASSERT_TRUE(done);

    ASSERT_EQ(std::size_t(kLines), rows.size());
    EXPECT_TRUE(rows[std::size_t(changed) - 2].takenOver) << "the page takes over rows before the change";
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(int(i) + 1 <= changed, rows[i].text) << "line " << i + 1 << " on page " << rows[i].page + 1;
  }
}
}  // namespace tableframekinds_test
