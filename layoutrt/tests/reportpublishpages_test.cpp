// The pages of a report written to a file break on their own: a group that goes on over a page
// shows its header once, the page header stays above a report header that starts the page
// numbers; and the preview that the file was written from keeps its pages and their cache.
#include <regex>
#include <string>
#include <vector>

#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportpublish.h"
#include "reportfixture.h"

namespace reportpublishpages_test {
using namespace layoutrt;
using namespace report_test;

class PublishedPages : public ReportModes {
 protected:
  void TearDown() override {
    SetExportDocType(kExportText);
    ReportModes::TearDown();
  }
  static ReportBand* band(UIManager* d, std::uint32_t kind, bool header) {
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kind && ((b->bandFlags & kBandHeader) != 0) == header)
        return b;
    return nullptr;
  }
  static RMpageComposer& composer(UIManager* page) { return *RMrunDataOf(page)->composer; }
  // Every page of the run's composer, composed from its cached starts.
  static std::vector<RMcomposedPage> pages(UIManager* page) {
    std::vector<RMcomposedPage> out;
    for (std::int32_t i = 0; i < 50; ++i) {
      RMcomposedPage p;
      if (composer(page).fetch(i, &p)) break;
      out.push_back(std::move(p));
    }
    return out;
  }
  // A composed page as the test compares it: each placed band's kind, top, height and the record
  // it shows.
  static std::vector<std::string> layout(const RMcomposedPage& p) {
    std::vector<std::string> out;
    for (const RMplacedBand& b : p.bands)
      out.push_back(std::to_string(b.band->bandKind) + (b.band->bandFlags & kBandHeader ? "h" : "f") + "@" +
                    std::to_string(b.top) + "+" + std::to_string(b.height) + "#" + std::to_string(b.record));
    return out;
  }
  static std::size_t groupHeaders(const std::vector<RMcomposedPage>& ps) {
    std::size_t n = 0;
    for (const RMcomposedPage& p : ps)
      for (const RMplacedBand& b : p.bands) n += b.band->bandKind == kBandGroup && (b.band->bandFlags & kBandHeader);
    return n;
  }
  // The grouped report with record bands of a third of the page: its groups go on over pages.
  UIManager* LongGroups() {
    UIManager* d = GroupedReport();
    if (!d) return nullptr;
    const FormMgr* f = FMrecord(d);
    FMrecordBand(d)->height = (f->printable.bottom - f->printable.top) / 3;
    BandRelayout(d);
    return d;
  }
};

// A group going on over a page: the preview repeats its header at the top of the continued
// page, the RTF, text and XML written from that preview (and the text written from the design)
// hold each group's header once; the preview's pages are the same afterwards.
TEST_F(PublishedPages, AContinuedGroupsHeaderIsRepeatedInThePreviewAndWrittenOnceToFiles) {
  UIManager* d = LongGroups();
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("design.txt").c_str()));
  EXPECT_EQ(groupedLines, lines(slurp(host("design.txt"))));

  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const std::vector<RMcomposedPage> before = pages(page);
  ASSERT_GT(groupHeaders(before), 3u) << "a group goes on over a page";
  ASSERT_GE(before.size(), 2u);
  ReportBand* first = nullptr;
  for (const RMplacedBand& b : before[1].bands)
    if (!first && b.band->bandKind != kBandPage) first = b.band;
  ASSERT_TRUE(first);
  EXPECT_EQ(kBandGroup, first->bandKind) << "the second page repeats its group's header";

  ASSERT_EQ(0, RMmodeChange(page, 4, 1, dos("groups.rtf").c_str()));
  const std::string rtf = slurp(host("groups.rtf"));
  for (const char* customer : {"{A}", "{B}", "{C}"}) EXPECT_EQ(1u, count(rtf, customer)) << customer;
  ASSERT_EQ(0, RMmodeChange(page, 3, 1, dos("groups.txt").c_str()));
  EXPECT_EQ(groupedLines, lines(slurp(host("groups.txt"))));
  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(page, 5, 1, dos("groups.xml").c_str()));
  const std::string xml = slurp(host("groups.xml"));
  for (const char* customer : {"Value=\"A\"", "Value=\"B\"", "Value=\"C\""})
    EXPECT_EQ(1u, count(xml, customer)) << customer;

  const std::vector<RMcomposedPage> after = pages(page);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(layout(before[i]), layout(after[i])) << "page " << i;
}

// A report header that starts the page numbers: the preview places the page header below it, a
// file keeps the page header at the top: the RTF writes it in its header group and begins the
// body with the report header, the XML places it above the report header.
TEST_F(PublishedPages, TheFilesPageHeaderStandsAboveAReportHeaderThatStartsThePageNumbers) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ReportBand* pageHeader = band(d, kBandPage, true);
  ReportBand* reportHeader = band(d, kBandReport, true);
  ASSERT_TRUE(pageHeader && reportHeader);
  pageHeader->bandFlags |= kBandHeadings;  // on the first page too
  reportHeader->bandFlags |= kBandStartPages;
  pageHeader->height = reportHeader->height = 500;
  BandRelayout(d);
  auto special = [&](ReportBand* b, std::uint32_t code, std::uint16_t type) {
    FormField* ff = placeField(b, nullptr, LongRect{0, 0, 3000, 240});
    ff->binding.kind = kFBSpecial;
    ff->binding.specialCode = code;
    ff->binding.valueType = type;
    ff->binding.tableLink = FMrecord(d)->dataModel;
  };
  special(pageHeader, kFSPageNumber, kFTShort);
  special(reportHeader, kFSTableName, kFTAlpha);

  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  RMcomposedPage first;
  ASSERT_EQ(0, composer(page).fetch(0, &first));
  std::int32_t pageTop = -1, reportTop = -1;
  for (const RMplacedBand& b : first.bands) {
    if (b.band == pageHeader) pageTop = b.top;
    if (b.band == reportHeader) reportTop = b.top;
  }
  ASSERT_GE(pageTop, 0);
  ASSERT_GE(reportTop, 0);
  EXPECT_LT(reportTop, pageTop) << "the preview places the page header below the report header";

  ASSERT_EQ(0, RMmodeChange(page, 4, 1, dos("start.rtf").c_str()));
  const std::string rtf = slurp(host("start.rtf"));
  const std::size_t header = rtf.find("{\\header"), footer = rtf.find("{\\footer");
  ASSERT_NE(std::string::npos, header);
  ASSERT_NE(std::string::npos, footer);
  EXPECT_NE(std::string::npos, rtf.substr(header, footer - header).find("PAGE")) << "the page number in the header";
  const std::size_t body = rtf.find("}\r\n\r\n", footer);
  ASSERT_NE(std::string::npos, body);
  EXPECT_LT(rtf.find("{ORDERS}", body), rtf.find("{O1}", body)) << "the body begins with the report header";
  EXPECT_EQ(std::string::npos, rtf.find("PAGE", body)) << "the page header is not in the body";

  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(page, 5, 1, dos("start.xml").c_str()));
  const std::string xml = slurp(host("start.xml"));
  std::smatch number, records;
  const std::string firstPage = xml.substr(0, xml.find("\t</PAGE>"));
  ASSERT_TRUE(std::regex_search(firstPage, number, std::regex("Value=\"1\"[\\s\\S]*?<POSITION X=\"-?[0-9]+\" Y=\"(-?[0-9]+)\"")));
  ASSERT_TRUE(std::regex_search(firstPage, records, std::regex("Value=\"ORDERS\"[\\s\\S]*?<POSITION X=\"-?[0-9]+\" Y=\"(-?[0-9]+)\"")));
  EXPECT_LT(std::stoi(number[1]), std::stoi(records[1])) << firstPage;
}

// After files were written from the preview's third page, the preview shows that page as it did,
// composing it again costs one page, and going back a page composes that page alone, as before.
TEST_F(PublishedPages, AfterAnOutputThePreviewsPagesAreUnchangedAndCostOnePageEach) {
  UIManager* d = Report(7);  // three pages
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, RMgotoPage(page, 2, 0));
  ASSERT_EQ(2, shown(page));
  const std::vector<std::string> shownBefore = layout(RMrunDataOf(page)->shown);
  const std::vector<std::string> namesBefore = names(page, RMrunDataOf(page)->shown);
  RMcomposedPage second;
  ASSERT_EQ(0, composer(page).fetch(1, &second));
  const std::int32_t cached = composer(page).cachedPages();

  ASSERT_EQ(0, RMmodeChange(page, 4, 1, dos("back.rtf").c_str()));
  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(page, 5, 1, dos("back.xml").c_str()));
  EXPECT_EQ(3u, count(slurp(host("back.xml")), "\t<PAGE>\n\t\t<")) << "the file has its three pages";

  EXPECT_EQ(page, RMpageDocument(d));
  EXPECT_EQ(2, shown(page));
  EXPECT_EQ(shownBefore, layout(RMrunDataOf(page)->shown));
  EXPECT_EQ(namesBefore, names(page, RMrunDataOf(page)->shown));
  EXPECT_EQ(cached, composer(page).cachedPages()) << "the output leaves the preview's cache alone";

  std::int32_t composed = composer(page).composedPages();
  RMcomposedPage again;
  ASSERT_EQ(0, composer(page).fetch(2, &again));
  EXPECT_EQ(composed + 1, composer(page).composedPages());
  EXPECT_EQ(shownBefore, layout(again));
  EXPECT_EQ(namesBefore, names(page, again));

  composed = composer(page).composedPages();
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  EXPECT_EQ(1, shown(page));
  EXPECT_EQ(composed + 1, composer(page).composedPages());
  EXPECT_EQ(layout(second), layout(RMrunDataOf(page)->shown));
  EXPECT_EQ(names(page, second), names(page, RMrunDataOf(page)->shown));
}
}  // namespace reportpublishpages_test

namespace reportpublishpages_test {
// The space an RTF page leaves after its last band fills the page whatever its page footer
// takes: the footer is written apart, so each page's body starts on a page of its own, with or
// without a footer.
TEST_F(PublishedPages, TheSpaceAfterAnRtfPageDoesNotCountItsPageFooter) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ReportBand* pageHeader = band(d, kBandPage, true);
  ReportBand* pageFooter = band(d, kBandPage, false);
  ASSERT_TRUE(pageHeader && pageFooter);
  pageHeader->height = 0;
  pageFooter->bandFlags |= kBandHeadings;
  // The space after the first page with a footer 300 and 900 high (two records a page either way).
  auto filler = [&](std::int32_t footer, const char* file) {
    pageFooter->height = footer;
    BandRelayout(d);
    if (RMmodeChange(d, 4, 1, dos(file).c_str())) return std::string("not written");
    const std::string rtf = slurp(host(file));
    const std::size_t from = rtf.find("{O2}"), to = rtf.find("{O3}");
    return from == std::string::npos || to == std::string::npos ? std::string("no pages") : rtf.substr(from, to - from);
  };
  const std::string low = filler(300, "low.rtf"), tall = filler(900, "tall.rtf");
  EXPECT_GT(count(low, "\\par"), 3u) << low;
  EXPECT_EQ(count(low, "\\par"), count(tall, "\\par")) << tall;
}
}  // namespace reportpublishpages_test
