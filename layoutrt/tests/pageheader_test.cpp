// The page header of a new report made without band labels: a text at the right holding the
// page number, the date at the left margin and the master table's name in the middle; a report
// that shows its band labels gets an empty page header.
#include <vector>

#include "reportfixture.h"

namespace pageheader_test {
using namespace layoutrt;

class PageHeader : public report_test::ReportModes {
 protected:
  static ReportBand* pageHeaderOf(UIManager* d) {
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandPage && (b->bandFlags & kBandHeader)) return b;
    return nullptr;
  }
  static std::vector<UIObject*> childrenOf(UIObject* c) {
    std::vector<UIObject*> out;
    for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) out.push_back(o);
    return out;
  }
  static bool isSpecial(UIObject* o, std::uint32_t code) {
    FormField* f = FFfield(o);
    return f && f->binding.kind == kFBSpecial && f->binding.specialCode == code && f->displayType == kFDEdit;
  }
};

TEST_F(PageHeader, AReportWithoutBandLabelsNumbersDatesAndNamesItsPages) {
  Orders("ORDERS.DB", 2);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMdesignMode(d)) << "the default design again, as the designer makes it";
  const FormMgr* f = FMrecord(d);
  ASSERT_FALSE(f->documentFlags & kFMDocBandLabels);
  ReportBand* header = pageHeaderOf(d);
  ASSERT_TRUE(header);
  EXPECT_EQ(250, header->height) << "the objects keep to the header's one line";
  const std::vector<UIObject*> objects = childrenOf(header);
  ASSERT_EQ(3u, objects.size());
  const std::int32_t width = f->printable.right - f->printable.left;

  UIObject* text = objects[0];
  EXPECT_EQ(std::uint32_t(kFMTypeText), text->cls->key);
  EXPECT_EQ((width - 2000) / 24 * 24, text->left) << "2000 twips from the right edge, on a multiple of 24";
  EXPECT_EQ(0, text->left % 24);
  EXPECT_EQ(0, text->top);
  const std::vector<UIObject*> inText = childrenOf(text);
  ASSERT_EQ(1u, inText.size()) << "the page number stands in the text";
  EXPECT_TRUE(isSpecial(inText[0], kFSPageNumber));
  EXPECT_EQ(650, inText[0]->width);

  UIObject* date = objects[1];
  EXPECT_TRUE(isSpecial(date, kFSToday));
  const std::uint16_t format = FFfield(date)->formats.date;
  EXPECT_EQ(9, format) << "the default date format 9";
  EXPECT_EQ(0, date->left) << "at the left margin";
  EXPECT_EQ(text->height, date->height);

  UIObject* name = objects[2];
  EXPECT_TRUE(isSpecial(name, kFSTableName));
  EXPECT_EQ(f->dataModel, FFfield(name)->binding.tableLink) << "the master table's name";
  EXPECT_LE(std::abs((name->left + name->width / 2) - header->width / 2), 1) << "centred on the band";
  EXPECT_EQ(text->height, name->height);
  for (UIObject* o : objects) EXPECT_LE(o->top + o->height, header->height);
}

TEST_F(PageHeader, AReportThatShowsItsBandLabelsHasAnEmptyPageHeader) {
  RMsetDesignPreference(0);  // labels shown
  auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
  docs.push_back(d);
  ASSERT_EQ(0, RMdesignMode(d));
  ASSERT_TRUE(FMrecord(d)->documentFlags & kFMDocBandLabels);
  ReportBand* header = pageHeaderOf(d);
  ASSERT_TRUE(header);
  EXPECT_TRUE(childrenOf(header).empty());
}

}  // namespace pageheader_test
