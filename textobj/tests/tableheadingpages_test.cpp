// The heading labels a table frame's layout builder makes over a real table are tall enough for
// their line: built from the table's fields, drawn empty with the design tool and bound, or
// given a header anew, each label shows its text in a running form and on a report's page.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "layoutrt/band.h"
#include "layoutrt/data.h"
#include "layoutrt/records.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "runningform.h"

namespace tableheadingpages_test {
using namespace layoutrt;

// The ways a frame gets its headings on a container of a document: drawn with the design tool
// and left unbound, or over the table.
enum class Made { DrawnEmpty, FromTableName, DrawnEmptyThenBound, HeaderAttachedAnew };

class HeadingLabels : public runningform::RunningForm {
 protected:
  void makeTable() override {
    tableFile = "CUST.DB";
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST.DB",
                                                {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20),
                                                 testsupport::ZqeField("City", ZQE_FLD_ALPHA, 12)},
                                                {{"", {1}}}, {{"1", "Ann", "Rome"}, {"2", "Bob", "Oslo"}}));
  }
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    UICinsertChild(parent, o, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  FormTable* frameOver(UIObject* container, Made how) {
    auto* t = static_cast<FormTable*>(placeAt(container, "TableFrame", {300, 100, 9300, 2100}));
    const std::string name = work + "\\CUST.DB";
    if (how == Made::DrawnEmpty || how == Made::DrawnEmptyThenBound) EXPECT_EQ(0, FormTableBuildEmpty(t));
    if (how != Made::DrawnEmpty) EXPECT_EQ(0, UIOputProperty(t, 134, const_cast<char*>(name.c_str())));
    if (how == Made::HeaderAttachedAnew && t->header) {
      UIObject* old = t->header;
      t->header = nullptr;
      UICinsertChild(t, old, 0, nullptr, 0);
      UIOdestroy(old);
      std::int16_t on = 1;
      EXPECT_EQ(0, UIOputProperty(t, 178, &on));
    }
    return t;
  }
  // The texts of a header's labels, each marked when its line, as the label has laid it out,
  // is taller than the label.
  static std::vector<std::string> fittingTexts(UIObject* header) {
    std::vector<std::string> out;
    for (UIObject* c = header ? static_cast<UIContainer*>(header)->first : nullptr; c; c = c->next) {
      auto* t = static_cast<TEXTOBJ*>(c);
      std::int32_t w = 0, h = 0;
      esGetExtent(&t->store, 1, &w, &h);
      char* text = nullptr;
      std::string shown = UIOgetProperty(c, 188, &text) == 0 && text ? text : "?";
      std::free(text);
      EXPECT_GT(h, 100) << "a line of the label's font";
      out.push_back(h <= c->height ? shown : "<cut> " + shown);
    }
    return out;
  }
  // The characters of the lines a composed copy of a text shows.
  static std::string shownText(UIObject* copy) {
    RichTextStore* s = copy ? txtComposedStore(copy) : nullptr;
    std::int32_t top = 0, bottom = 0;
    if (!s || txtComposedRange(copy, &top, &bottom)) return "<no text copy>";
    std::string out;
    for (std::int32_t line = 0; line < esLineCount(s); ++line) {
      const std::int32_t at = esLineTopByIndex(s, line + 1);
      if (at < top || at >= bottom) continue;
      const std::int32_t from = esLineStart(s, line), to = std::min(esLineStart(s, line + 1), esTextSize(s));
      std::string part(std::size_t(std::max(0, to - from)), '\0');
      if (!part.empty()) esGetText(s, from, part.data(), to - from);
      out += part;
    }
    return out;
  }
  // The texts of the heading labels of the first frame copy on the page shown.
  static std::vector<std::string> headingsOnPage(UIManager* page) {
    std::vector<std::string> out;
    for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands) {
      if (!b.copies) continue;
      for (UIObject* c = static_cast<UIContainer*>(b.copies.get())->first; c; c = c->next) {
        if (c->cls->key != kFMTypeTableFrame) continue;
        auto* copy = static_cast<FormTable*>(c);
        if (!copy->header) return {"<no heading copy>"};
        for (UIObject* l = copy->header->first; l; l = l->next) out.push_back(shownText(l));
        return out;
      }
    }
    return {"<no frame copy>"};
  }
};

const Made kWays[] = {Made::DrawnEmpty, Made::FromTableName, Made::DrawnEmptyThenBound, Made::HeaderAttachedAnew};
// The headings of a frame made so (an empty frame of 9000 twips has six columns of an inch).
std::vector<std::string> headingsOf(Made how) {
  if (how == Made::DrawnEmpty) return std::vector<std::string>(6, "LABEL");
  return {"Id", "Name", "City"};
}

// In a running form the labels of every way of making the frame show their texts whole, the
// heading row holding them with 75 twips above and below.
TEST_F(HeadingLabels, EachLabelIsTallEnoughForItsTextInARunningForm) {
  for (Made how : kWays) {
    SCOPED_TRACE(int(how));
    UIObject* p = FormPageAdd(d);
    FormTable* t = frameOver(p, how);
    ASSERT_NE(nullptr, t->header);
    EXPECT_EQ(headingsOf(how), fittingTexts(t->header));
    for (UIObject* l = t->header->first; l; l = l->next) EXPECT_EQ(t->header->height - 150, l->height);
  }
}

// On a report's page, the copy of each heading label of a frame in the record band shows the
// label's text.
TEST_F(HeadingLabels, TheCopiesOfTheLabelsOnAReportPageShowTheirTexts) {
  for (Made how : kWays) {
    SCOPED_TRACE(int(how));
    auto* r = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    ASSERT_TRUE(r);
    docs.push_back(r);
    overTable(r);
    ASSERT_EQ(0, FMopenAllTables(r));
    ASSERT_EQ(0, RMdesignMode(r));
    ReportBand* record = FMrecordBand(r);
    ASSERT_TRUE(record);
    record->height = 2400;
    BandRelayout(r);
    FormTable* t = frameOver(record, how);
    ASSERT_NE(nullptr, t->header);
    EXPECT_EQ(headingsOf(how), fittingTexts(t->header));
    ASSERT_EQ(0, RMmodeChange(r, 2, 0, nullptr));
    UIManager* page = RMpageDocument(r);
    ASSERT_TRUE(page);
    EXPECT_EQ(headingsOf(how), headingsOnPage(page));
    EXPECT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  }
}
}  // namespace tableheadingpages_test
