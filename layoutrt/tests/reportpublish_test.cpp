// A report written to files: RTF (read back through the rich-text reader), text converted from
// it, XML of the composed pages, the file kinds of the publish dialog and the modes they become,
// and a target that keeps its old contents when the output does not complete.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

#include "coresvc/bitmap.h"
#include "coresvc/fsselect.h"
#include "fasttext.h"
#include "deskproto/commands.h"
#include "deskproto/documents.h"
#include "layoutrt/commands.h"
#include "formexport.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/render.h"
#include "layoutrt/reportpublish.h"
#include "layoutrt/shapes.h"
#include "reportfiles.h"
#include "reportfixture.h"
#include "textsfixture.h"
#include "vrplat/hostpath.h"

namespace reportpublish_test {
using namespace layoutrt;
using namespace report_test;

class Publishing : public ReportModes {
 protected:
  void TearDown() override {
    SetExportDocType(kExportText);
    ReportModes::TearDown();
  }
  static bool exists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
  }
  // The seven orders' report, named ORDERS.rsl in the working folder, in its preview: the
  // design (null when any step fails), its page document in `page`.
  UIManager* PreviewedOrders(UIManager** page) {
    UIManager* d = Report(7);
    if (!d) return nullptr;
    FMsetDocumentPath(d, dos("ORDERS.rsl").c_str(), dos("ORDERS.rsl").c_str());
    if (RMmodeChange(d, 2, 0, nullptr)) return nullptr;
    *page = RMpageDocument(d);
    return *page ? d : nullptr;
  }
  // A menu command of the preview's page document.
  static int PageCommand(UIManager* page, std::uint32_t c) {
    return UIop<UIOmenuCommandOp>(page, kSlotMenuCommand)(page, c, 0);
  }
  // A Page Number field and a Number of Pages field in the report's page header; false without
  // a page header.
  static bool PageNumbersInThePageHeader(UIManager* d) {
    ReportBand* pageHeader = nullptr;
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandPage && (b->bandFlags & kBandHeader)) pageHeader = b;
    if (!pageHeader) return false;
    for (std::uint32_t code : {kFSPageNumber, kFSPageCount}) {
      const std::int32_t left = code == kFSPageNumber ? 0 : 4000;
      FormField* ff = placeField(pageHeader, nullptr, LongRect{left, 0, left + 2000, 240});
      ff->binding.kind = kFBSpecial;
      ff->binding.specialCode = code;
      ff->binding.valueType = kFTShort;
    }
    return true;
  }
  // A table frame of columns of a width at a place of a band, its row record (a TableFrame
  // row) at a place inside it, over a link.
  static FormTable* frameWithRow(UIObject* band, LongRect at, std::uint32_t columns, std::int32_t width, LongRect rowAt,
                                 TableLink* link) {
    UIObject* frame = CreateObjectOfClass(0, FindUIClassInfo("TableFrame"));
    UICinsertChild(band, frame, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, frame, &at);
    auto* t = static_cast<FormTable*>(frame);
    EXPECT_EQ(0, FormTableInsertColumns(t, 1, columns, width));
    UIObject* row = CreateObjectOfClass(0, FindUIClassInfo("Record"));
    UICinsertChild(t, row, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(t, kSlotSetChildBounds)(t, row, &rowAt);
    static_cast<FormRecord*>(row)->recordFlags |= kFRTableRow;
    static_cast<FormRecord*>(row)->link = link;
    t->rowRecord = static_cast<FormRecord*>(row);
    return t;
  }
  // The report's first group header band, or null.
  static ReportBand* GroupHeader(UIManager* d) {
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandGroup && (b->bandFlags & kBandHeader)) return b;
    return nullptr;
  }
  // The query name of the table whose values a JSP page's first group scans ("Query_" and its
  // moniker), empty without one.
  static std::string RunQueryName(const std::string& jsp) {
    std::smatch m;
    static const std::regex group("<vdl:query database=\"[^\"]*\" id=\"(Query_[^\"]*)_GroupQuery\">");
    return std::regex_search(jsp, m, group) ? m[1].str() : std::string();
  }
};

// The grouped report written as RTF from its design: the document head with its tables, the
// page header and footer groups, every record and total in the body; read back through the
// rich-text reader (the text output) it gives the lines the printed page shows.
TEST_F(Publishing, AGroupedReportWrittenAsRtfReadsBackWithEveryTotal) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("grouped.rtf").c_str()));
  EXPECT_FALSE(RMpageDocument(d)) << "the run made for the output ends with it";
  const std::string rtf = slurp(host("grouped.rtf"));
  EXPECT_EQ(0u, rtf.find("{\\rtf1\\ansi\\deff0\r\n\r\n{\\fonttbl{\\f0")) << rtf.substr(0, 80);
  const FormMgr* f = FMrecord(d);
  EXPECT_NE(std::string::npos, rtf.find("\\paperw" + std::to_string(f->pageWidth) + "\\paperh" +
                                        std::to_string(f->pageHeight) + "\\margl" + std::to_string(f->printable.left)));
  // The body from the empty page header and footer on, the line heights of the font aside: one
  // paragraph a row, the amounts and totals at their fields' tab stops, the gaps between the
  // bands as space before. The page header stands in its own group, so the body begins at the
  // top margin.
  const std::size_t header = rtf.find("{\\header");
  ASSERT_NE(std::string::npos, header);
  const std::string body = std::regex_replace(rtf.substr(header), std::regex("\\\\sl[1-9][0-9]*"), "\\sl#");
  auto text = [](const char* t) { return "\\plain\\sl#\\f0\\fs20\\cf1{" + std::string(t) + "}\\sl0\\slmult0\r\n"; };
  auto one = [&](const char* gap, const char* t) { return "\\sb0\\par\\pard\\plain\\sb" + std::string(gap) + text(t); };
  auto amount = [&](const char* t) { return "\\sb0\\par\\pard\\plain\\tx1000\\sb100\\tab" + text(t); };
  auto totals = [&](const char* sum, const char* n) {
    return "\\sb0\\par\\pard\\plain\\tx1000\\tx5000\\sb100\\tab" + text(sum) + "\\tab" + text(n);
  };
  const std::string expected = "{\\header\\pard\\plain\r\n}\r\n{\\footer\\pard\\plain\r\n}\r\n\r\n\\pard\\plain\\sb0" +
                               text("A") + amount("111") + amount("222") + totals("333.00", "2.00") + one("100", "B") +
                               amount("4000") + totals("4,000.00", "1.00") + one("100", "C") + amount("5005") +
                               amount("6006") + amount("7007") + totals("18,018.00", "3.00") +
                               totals("22,351.00", "6.00") + "\\sb0\\par}";
  EXPECT_EQ(expected, body);

  ASSERT_EQ(0, RMconvertFile(dos("grouped.rtf").c_str(), kConvertRtf, dos("readback.txt").c_str(), kConvertText));
  EXPECT_EQ(groupedLines, lines(slurp(host("readback.txt"))));

  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("grouped.txt").c_str()));
  EXPECT_EQ(groupedLines, lines(slurp(host("grouped.txt"))));
}

// The grouped report published as each spreadsheet, read back by another program (xlrd for the
// Excel sheet, Gnumeric for the 1-2-3 sheet and the notebook): a row for each printed line, its
// values in its cells, numbers as the report prints them.
TEST_F(Publishing, AGroupedReportPublishedAsSpreadsheetsReadsBackWithEveryTotal) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  // The rows of a sheet as lines: the cells of each row that hold something, apart by a blank;
  // a number with its thousands separators and trailing zeros taken out.
  const auto plain = [](std::string cell) {
    cell.erase(std::remove(cell.begin(), cell.end(), ','), cell.end());
    char* end = nullptr;
    const double v = std::strtod(cell.c_str(), &end);
    if (cell.empty() || *end) return cell;
    char out[64];
    std::snprintf(out, sizeof out, "%.10g", v);
    return std::string(out);
  };
  const auto rowsOf = [&](const std::string& csv) {
    std::vector<std::string> out;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);) {
      std::string row;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) {
        cell.erase(std::remove(cell.begin(), cell.end(), '"'), cell.end());
        while (!cell.empty() && (cell.back() == '\r' || cell.back() == ' ')) cell.pop_back();
        if (!cell.empty()) row += (row.empty() ? "" : " ") + plain(cell);
      }
      if (!row.empty()) out.push_back(row);
    }
    return out;
  };
  std::vector<std::string> wanted;
  for (const std::string& line : groupedLines) {
    std::string row;
    std::istringstream words(line);
    for (std::string w; words >> w;) row += (row.empty() ? "" : " ") + plain(w);
    wanted.push_back(row);
  }
  struct Case {
    int mode, type;
    const char* file;
    std::string reader;  // prints the first sheet as comma-separated rows
  } cases[] = {
      {11, 10, "sheet.xls",
       "/usr/bin/python3 -c \"import sys, xlrd\nfor r in xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).get_rows():\n"
       "  print(','.join(str(c.value) for c in r))\" "},
      {10, 8, "sheet.wk4", "ssconvert -I Gnumeric_lotus:lotus -T Gnumeric_stf:stf_csv "},
      {12, 11, "sheet.wb2", "ssconvert -I Gnumeric_QPro:qpro -T Gnumeric_stf:stf_csv "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetExportDocType(c.type);
    ASSERT_EQ(0, RMmodeChange(d, c.mode, 1, dos(c.file).c_str()));
    const std::string csv = host((std::string(c.file) + ".csv").c_str());
    const bool xlrd = c.reader.rfind("/usr/bin/python3", 0) == 0;
    const std::string command = c.reader + "'" + host(c.file) + "'" + (xlrd ? " > '" + csv + "'" : " '" + csv + "'");
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    EXPECT_EQ(wanted, rowsOf(slurp(csv)));
  }
}

// The grouped report with a page header and an order number before each amount, published as
// text and as each spreadsheet: the page header's line comes first, once; in the sheets every
// text stands in the column of its place on the page, so that a group's sum sits under the
// amounts although its line has one text less, and the count in a column of its own. The
// sheets are read back by Gnumeric, cell by cell.
TEST_F(Publishing, APublishedReportsTextsStandInTheColumnsOfTheirPlacesUnderItsPageHeader) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  ASSERT_TRUE(PageNumbersInThePageHeader(d));
  FormField* id = placeField(FMrecordBand(d), "Id", LongRect{200, 0, 900, 400});
  id->binding.kind = kFBTable;
  id->binding.tableLink = FMrecord(d)->dataModel;
  id->binding.fieldNumber = 2;
  id->binding.valueType = kFTLong;

  SetExportDocType(kExportText);
  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("columns.txt").c_str()));
  const std::vector<std::string> text = lines(slurp(host("columns.txt")));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ("1 1", text.front()) << "the page's number and the number of pages";
  EXPECT_EQ((std::vector<std::string>{"A", "1 111", "2 222", "333.00 2.00"}),
            std::vector<std::string>(text.begin() + 1, text.begin() + std::min<std::ptrdiff_t>(5, text.size())));

  // The rows of a sheet's comma-separated form, each cell trimmed of quotes and blanks, the
  // empty rows left out.
  const auto rowsOf = [](const std::string& csv) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> row;
      bool any = false;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) {
        cell.erase(std::remove(cell.begin(), cell.end(), '"'), cell.end());
        while (!cell.empty() && (cell.back() == '\r' || cell.back() == ' ')) cell.pop_back();
        any = any || !cell.empty();
        row.push_back(cell);
      }
      while (!row.empty() && row.back().empty()) row.pop_back();
      if (any) out.push_back(row);
    }
    return out;
  };
  // Page header: the page's number at the margin, the number of pages at 4000 twips. Body:
  // the customer at the margin, the order number at 200, the amount and the sum at 1000, the
  // count at 5000: five columns, one a place.
  const std::vector<std::vector<std::string>> wanted = {
      {"1", "", "", "1"},        {"A"},  {"", "1", "111"}, {"", "2", "222"}, {"", "", "333", "", "2"},
      {"B"},                     {"", "3", "4000"},        {"", "", "4000", "", "1"},
      {"C"},                     {"", "4", "5005"},        {"", "5", "6006"}, {"", "6", "7007"},
      {"", "", "18018", "", "3"}, {"", "", "22351", "", "6"}};
  struct Case {
    int mode, type;
    const char *file, *importer;
  } cases[] = {{11, 10, "columns.xls", "Gnumeric_Excel:excel"},
               {10, 8, "columns.wk4", "Gnumeric_lotus:lotus"},
               {12, 11, "columns.wb2", "Gnumeric_QPro:qpro"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetExportDocType(c.type);
    ASSERT_EQ(0, RMmodeChange(d, c.mode, 1, dos(c.file).c_str()));
    const std::string csv = host((std::string(c.file) + ".csv").c_str());
    const std::string command = std::string("ssconvert -I ") + c.importer + " -T Gnumeric_stf:stf_csv '" + host(c.file) +
                                "' '" + csv + "' 2> /dev/null";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    EXPECT_EQ(wanted, rowsOf(slurp(csv)));
  }
}

// A report of three pages with page numbers in its page header and in its page footer,
// published as text: the page header's line once, at the top, and the footer's once, at the
// end, not once a page. The numbers are the RTF document's page fields, read with the results
// they were written with.
TEST_F(Publishing, APublishedReportHoldsItsPageHeaderAndFooterOnce) {
  UIManager* d = Report(7);  // three pages
  ASSERT_TRUE(d);
  ASSERT_TRUE(PageNumbersInThePageHeader(d));
  ReportBand* pageFooter = nullptr;
  for (UIObject* o = d->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandPage && !(b->bandFlags & kBandHeader)) pageFooter = b;
  ASSERT_TRUE(pageFooter);
  FormField* number = placeField(pageFooter, nullptr, LongRect{2000, 0, 4000, 240});
  number->binding.kind = kFBSpecial;
  number->binding.specialCode = kFSPageNumber;
  number->binding.valueType = kFTShort;
  SetExportDocType(kExportText);
  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("pages.txt").c_str()));
  const std::vector<std::string> text = lines(slurp(host("pages.txt")));
  ASSERT_EQ(9u, text.size()) << "the header's line, the seven orders and the footer's line";
  EXPECT_EQ("1 1", text.front());
  EXPECT_EQ("O1", text[1]);
  EXPECT_EQ("1", text.back());
  EXPECT_EQ(1, std::count(text.begin(), text.end(), "1 1"));
}

// A report's text converted into each spreadsheet and read back by Gnumeric: the letters of the
// system's character set arrive as written (the euro sign and the ligature are where an OEM
// reading would turn them into other letters), a value that reads as a number is a number cell
// also in a column of text (a group's total under the items' names), text and codes (a leading
// zero) stay text; the
// Excel sheet's records have the lengths their layout gives (no reader warning).
TEST_F(Publishing, PublishedSpreadsheetsKeepTheLettersAndWriteNumbersAsNumbers) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n"
      "\\pard\\plain 1\\tab Seil \\'80  \\'8c \\'e9\\tab 84.50\\par\r\n"
      "\\pard\\plain Customer total\\tab 3,742.60\\tab 1,000\\par\r\n"
      "\\pard\\plain 0042\\tab Deck paint\\tab -5.25\\par\r\n}";
  std::ofstream(host("lines.rtf"), std::ios::binary) << rtf;
  struct Cell {
    int type;  // Gnumeric's value types: 40 a number, 60 a string
    std::string text;
    bool operator==(const Cell&) const = default;
  };
  const std::map<std::pair<int, int>, Cell> wanted = {
      {{0, 0}, {40, "1"}},          {{0, 1}, {60, "Seil \xE2\x82\xAC  \xC5\x92 \xC3\xA9"}},
      {{0, 2}, {40, "84.5"}},       {{1, 0}, {60, "Customer total"}},
      {{1, 1}, {40, "3742.6"}},     {{1, 2}, {40, "1000"}},
      {{2, 0}, {60, "0042"}},  // a code with a leading zero stays text
      {{2, 1}, {60, "Deck paint"}}, {{2, 2}, {40, "-5.25"}},
  };
  struct Case {
    int code;
    const char *file, *importer;
  } cases[] = {{807, "lines.xls", "Gnumeric_Excel:excel"},
               {831, "lines.wk4", "Gnumeric_lotus:lotus"},
               {842, "lines.wb2", "Gnumeric_QPro:qpro"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(0, RMconvertFile(dos("lines.rtf").c_str(), kConvertRtf, dos(c.file).c_str(), c.code));
    const std::string book = host((std::string(c.file) + ".gnumeric").c_str());
    const std::string err = host("ssconvert.err");
    const std::string command = std::string("ssconvert -I ") + c.importer + " -T Gnumeric_XmlIO:sax '" + host(c.file) +
                                "' '" + book + "' 2> '" + err + "' && zcat '" + book + "' > '" + book + ".xml'";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    EXPECT_EQ("", slurp(err));
    std::map<std::pair<int, int>, Cell> got;
    const std::string xml = slurp(book + ".xml");
    static const std::regex cell("<gnm:Cell Row=\"(\\d+)\" Col=\"(\\d+)\" ValueType=\"(\\d+)\"[^>]*>([^<]*)</gnm:Cell>");
    for (auto m = std::sregex_iterator(xml.begin(), xml.end(), cell); m != std::sregex_iterator(); ++m)
      got[{std::stoi((*m)[1]), std::stoi((*m)[2])}] = Cell{std::stoi((*m)[3]), (*m)[4]};
    EXPECT_EQ(wanted.size(), got.size());
    for (const auto& [at, value] : wanted) {
      const Cell& cell = got[at];
      EXPECT_EQ(value.type, cell.type) << at.first << "," << at.second << " " << cell.text;
      if (value.type == 40)
        EXPECT_EQ(std::strtod(value.text.c_str(), nullptr), std::strtod(cell.text.c_str(), nullptr)) << cell.text;
      else if (c.code == 807)
        EXPECT_EQ(value.text, cell.text) << at.first << "," << at.second;
    }
    // The 1-2-3 sheet and the notebook hold their texts in the Windows character set, which
    // Gnumeric reads otherwise (as its 1-2-3 and Latin-1 letters): their bytes are looked at.
    if (c.code != 807) EXPECT_NE(std::string::npos, slurp(host(c.file)).find("Seil \x80  \x8C \xE9"));
  }
}

// The grouped report published as a Word 97 document (a compound file), read back to text by
// the converter that wrote it: every printed line and total, in order. The conversion's folder
// (under a temporary folder whose name wants escaping in a URL) is gone afterwards.
TEST_F(Publishing, AGroupedReportPublishedAsWord97ReadsBackWithEveryTotal) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  const std::string scratch = host("tmp a%b");
  std::filesystem::create_directory(scratch);
  const char* tmp = getenv("TMPDIR");
  const std::string was = tmp ? tmp : "";
  setenv("TMPDIR", scratch.c_str(), 1);
  SetExportDocType(4);
  const int rc = RMmodeChange(d, 6, 1, dos("grouped.doc").c_str());
  if (tmp) setenv("TMPDIR", was.c_str(), 1);
  else unsetenv("TMPDIR");
  ASSERT_EQ(0, rc);
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  EXPECT_EQ(0u, slurp(host("grouped.doc")).find("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
  const std::string back = host("back");
  const std::string command = "soffice --headless --norestore -env:UserInstallation=file://" + back +
                              "/profile --convert-to txt:Text --outdir '" + back + "' '" + host("grouped.doc") +
                              "' > /dev/null 2>&1";
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  std::string text = slurp(back + "/grouped.txt");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  EXPECT_EQ(groupedLines, lines(text));
}

// When the converter is missing, fails or writes nothing, the Word 97 target answers an error and
// a file already there keeps what it held; no file of the conversion stays behind.
TEST_F(Publishing, AWord97ConversionThatFailsLeavesTheTargetAsItWas) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  const std::string bin = host("bin");
  std::filesystem::create_directory(bin);
  struct Case {
    const char* converter;  // the soffice put on the search path; null: none there
    int answer;
  } cases[] = {{nullptr, 36705}, {"#!/bin/sh\nexit 1\n", 33026}, {"#!/bin/sh\nexit 0\n", 33026}};
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::filesystem::remove(bin + "/soffice");
    if (c.converter) {
      std::ofstream(bin + "/soffice") << c.converter;
      std::filesystem::permissions(bin + "/soffice", std::filesystem::perms::owner_all);
    }
    std::ofstream(host("kept.doc")) << "what was there";
    setenv("PATH", bin.c_str(), 1);
    SetExportDocType(4);
    const int rc = RMmodeChange(d, 6, 1, dos("kept.doc").c_str());
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(c.answer, rc);
    EXPECT_EQ("what was there", slurp(host("kept.doc")));
  }
  for (const auto& e : std::filesystem::directory_iterator(hostRoot))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find(".part")) << e.path();
}

// A record band holding a multi-record object: the RTF has no page header or footer groups and
// its pages are parted by page breaks.
TEST_F(Publishing, TheRtfOfAReportWithAMultiRecordObjectPartsItsPagesWithPageBreaks) {
  UIManager* d = Report(7);  // three pages
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  UIObject* multi = CreateObjectOfClass(0, FindUIClassInfo("Multirecord"));
  ASSERT_TRUE(multi);
  UICinsertChild(record, multi, 1, nullptr, 0);
  LongRect r{6000, 0, 8000, 300};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, multi, &r);
  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("multi.rtf").c_str()));
  const std::string rtf = slurp(host("multi.rtf"));
  EXPECT_EQ(std::string::npos, rtf.find("{\\header"));
  EXPECT_EQ(std::string::npos, rtf.find("{\\footer"));
  EXPECT_EQ(2u, count(rtf, "\\page\r\n\r\n"));
  EXPECT_LT(rtf.find("{O3}"), rtf.find("\\page\r\n"));
  EXPECT_GT(rtf.find("{O4}"), rtf.find("\\page\r\n"));
}

// A Bitmap of the record band writes its picture at its size, as a Windows metafile; a blank
// Bitmap writes none. A picture takes more than a line, so a row holding one beside other objects
// is a table row: a cell an object, each cell up to the next object's left, in the row's height.
TEST_F(Publishing, ABitmapWritesItsPictureInATableRowWithTheRowsOtherObjects) {
  UIManager* d = Report(1);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  auto place = [&](std::int32_t left) {
    UIObject* bmp = CreateObjectOfClass(0, FindUIClassInfo("Bitmap"));
    UICinsertChild(record, bmp, 1, nullptr, 0);
    LongRect r{left, 0, left + 1440, 720};
    UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, bmp, &r);
    return bmp;
  };
  UIObject* shown = place(5000);
  place(7000);  // blank
  BitmapRec* picture = Bitmap_new();
  const std::uint32_t pixels[16] = {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00};
  HBITMAP ddb = CreateBitmap(4, 4, 1, 32, pixels);
  HDC dc = GetDC(nullptr);
  ASSERT_NE(0, Bitmap_fromDDB(picture, ddb, nullptr, dc));
  ReleaseDC(nullptr, dc);
  DeleteObject(ddb);
  ASSERT_EQ(0, FormBitmapSetImage(shown, picture));
  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("picture.rtf").c_str()));
  const std::string rtf = slurp(host("picture.rtf"));
  // The shown bitmap's picture, beside the box's own picture of its fill.
  EXPECT_EQ(1u, count(rtf, "\\picbmp")) << rtf.substr(0, 2000);
  EXPECT_EQ(2u, count(rtf, "{\\pict")) << rtf.substr(0, 2000);
  const std::size_t pict = rtf.rfind("{\\pict", rtf.find("\\picbmp"));
  ASSERT_NE(std::string::npos, pict) << rtf.substr(0, 2000);
  EXPECT_LT(rtf.find("\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720", pict), rtf.find("}", pict));
  const std::size_t def = rtf.rfind("\\trowd\\trleft", pict);
  ASSERT_NE(std::string::npos, def) << rtf.substr(0, 2000);
  const std::size_t cells = rtf.find("\r\n\\pard\\intbl{", def);
  ASSERT_LT(cells, pict);
  const std::string definition = rtf.substr(def, cells - def);
  // From the box at the row's left: the box (left aligned) reaches the field, the field the
  // first picture, that one the second, which ends at its right.
  EXPECT_EQ(0u, definition.find("\\trowd\\trleft0\\trrh-")) << definition;
  for (std::int32_t edge : {2000, 5000, 7000, 8440})
    EXPECT_NE(std::string::npos, definition.find("\\clvertalt\\cellx" + std::to_string(edge))) << definition;
  const std::size_t end = rtf.find("}\\row\\pard\r\n", pict);
  ASSERT_NE(std::string::npos, end);
  const std::string row = rtf.substr(cells, end - cells);
  EXPECT_EQ(4u, count(row, "\\cell")) << row.substr(0, 400);
  EXPECT_LT(row.find("{\\pict"), row.find("{O1}")) << "the box's picture in the first cell";
  EXPECT_LT(row.find("{O1}"), row.find("\\picbmp")) << "the field's cell before the bitmap's";
}

// An ellipse and a line of the record band: XML elements and RTF pictures of their own, beside
// the box's, with every record.
TEST_F(Publishing, AnEllipseAndALineOfABandAreElementsAndPictures) {
  UIManager* d = Report(2);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  const auto place = [&](const char* cls, LongRect r) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo(cls));
    UICinsertChild(record, o, 1, nullptr, 0);
    UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, o, &r);
    return o;
  };
  place("Ellipse", {5200, 0, 7000, 900});
  static_cast<FormLine*>(place("Line", {2000, 500, 4880, 900}))->ends = 2;
  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("shapes.xml").c_str()));
  const std::string xml = slurp(host("shapes.xml"));
  EXPECT_EQ(2u, count(xml, "\t\t<BOX BackColor=")) << xml;
  EXPECT_EQ(2u, count(xml, "\t\t<ELLIPSE BackColor=")) << xml;
  EXPECT_EQ(2u, count(xml, "\t\t<LINE Type=\"REGULAR_TYPE\"  Edge=\"ARROW_EDGE2\">\n")) << xml;
  if (system("command -v xmllint > /dev/null 2>&1") == 0)
    EXPECT_EQ(0, system(("xmllint --noout '" + host("shapes.xml") + "'").c_str()));
  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("shapes.rtf").c_str()));
  const std::string rtf = slurp(host("shapes.rtf"));
  EXPECT_EQ(6u, count(rtf, "{\\pict\\wmetafile8\\picw")) << rtf.substr(0, 2000);
  EXPECT_EQ(2u, count(rtf, "\\picwgoal1800\\pichgoal900")) << "the ellipse's size";
  EXPECT_EQ(2u, count(rtf, "\\picwgoal2880\\pichgoal400")) << "the line's size";
}

// A Graph of the record band publishes its chart as a picture at its size, one a record.
TEST_F(Publishing, AGraphWritesItsChartAsAPictureForEachRecord) {
  UIManager* d = Report(2);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  UIObject* graph = CreateObjectOfClass(0, FindUIClassInfo("Graph"));
  UICinsertChild(record, graph, 1, nullptr, 0);
  LongRect r{5000, 0, 5000 + 2880, 1440};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, graph, &r);
  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("graph.rtf").c_str()));
  const std::string rtf = slurp(host("graph.rtf"));
  // Each record's chart, beside each record's box.
  EXPECT_EQ(2u, count(rtf, "\\picbmp")) << rtf.substr(0, 2000);
  EXPECT_EQ(4u, count(rtf, "{\\pict")) << rtf.substr(0, 2000);
  const std::size_t pict = rtf.rfind("{\\pict", rtf.find("\\picbmp"));
  ASSERT_NE(std::string::npos, pict);
  EXPECT_LT(rtf.find("\\picwgoal2880\\pichgoal1440", pict), rtf.find("}", pict));
}

// A report of seven records in pages of three: three pages give four PAGE elements, the last
// empty; each page's records are its fields' DATA values; xmllint reads the document.
TEST_F(Publishing, TheXmlOfAReportHasAPageElementPerPageAndAnEmptyLastOne) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("orders.xml").c_str()));
  const std::string xml = slurp(host("orders.xml"));
  EXPECT_EQ(0u, xml.find("<?xml version=\"1.0\" ?>\n<REPORT>\n\t<PAGE>\n"));
  EXPECT_EQ(4u, count(xml, "\t<PAGE>\n"));
  EXPECT_EQ(xml.size() - std::strlen("\t<PAGE>\n\t</PAGE>\n</REPORT>\n"), xml.rfind("\t<PAGE>\n\t</PAGE>\n</REPORT>\n"));
  EXPECT_EQ(7u, count(xml, "\t\t<FIELD BackColor="));
  EXPECT_EQ(7u, count(xml, "\t\t<BOX BackColor="));
  EXPECT_NE(std::string::npos, xml.find("\t\t\t<DATA Align=\"LEFT\" Value=\"O1\">\n\t\t\t\t<FONT Name=\""));
  // The second page begins with the fourth order.
  const std::size_t second = xml.find("\t<PAGE>\n", xml.find("\t</PAGE>\n"));
  EXPECT_LT(xml.find("Value=\"O3\""), second);
  EXPECT_GT(xml.find("Value=\"O4\""), second);
  if (system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "libxml2-utils is not installed";
  EXPECT_EQ(0, system(("xmllint --noout '" + host("orders.xml") + "'").c_str()));
}

// A table frame in the record band writes its heading row's labels with every record: in the
// XML as text elements, in the RTF as the frame's table of its heading row.
TEST_F(Publishing, ATableFramesHeadingRowIsWrittenWithItsBand) {
  UIManager* d = Report(2);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  UIObject* frame = CreateObjectOfClass(0, FindUIClassInfo("TableFrame"));
  UICinsertChild(record, frame, 1, nullptr, 0);
  LongRect r{6000, 0, 9000, 1200};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, frame, &r);
  auto* t = static_cast<FormTable*>(frame);
  ASSERT_EQ(0, FormTableInsertColumns(t, 1, 2, 1400));
  ASSERT_EQ(0, FormTableAttachHeader(t));
  ASSERT_TRUE(t->header);
  // Its row record, over no table: the heading stands alone.
  UIObject* row = CreateObjectOfClass(0, FindUIClassInfo("Record"));
  UICinsertChild(frame, row, 1, nullptr, 0);
  row->left = 0, row->top = t->header->top + t->header->height, row->width = 2800, row->height = 300;
  t->rowRecord = static_cast<FormRecord*>(row);
  std::size_t labels = 0;
  for (UIObject* l = t->header->first; l; l = l->next) ++labels;
  ASSERT_EQ(2u, labels);
  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("heading.xml").c_str()));
  const std::string xml = slurp(host("heading.xml"));
  EXPECT_EQ(2u * 2u, count(xml, "\t\t<TEXTOBJECT ")) << "two labels for each of the two records:\n" << xml;
  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("heading.rtf").c_str()));
  const std::string rtf = slurp(host("heading.rtf"));
  // With every record the frame writes its heading row, alone, as a table row at the frame's
  // place whose cells end at the columns' right edges, each cell a label.
  EXPECT_EQ(2u, count(rtf, "\\trowd\\trrh-235\\trleft6000")) << rtf;
  EXPECT_EQ(2u, count(rtf, "\\cellx7610\\clbrdrt")) << rtf;
  EXPECT_EQ(2u, count(rtf, "\\cellx9115\r\n\\pard\\intbl{\\plain")) << rtf;
  EXPECT_EQ(2u * 2u, count(rtf, "\\slmult0\\cell")) << rtf;
}

// A table frame over the orders in the report header, exported as text: a line for each row,
// the row's cells in column order (the number of the first column, then the name).
TEST_F(Publishing, ATableFrameExportedAsTextIsALinePerRowWithItsCellsInColumnOrder) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  ReportBand* header = nullptr;
  for (UIObject* o = d->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandReport && (b->bandFlags & kBandHeader)) header = b;
  ASSERT_TRUE(header);
  header->height = 2000;
  BandRelayout(d);
  TableLink* master = FMrecord(d)->dataModel;
  UIObject* row = frameWithRow(header, {0, 0, 6000, 1500}, 2, 2000, {0, 0, 4500, 300}, master)->rowRecord;
  // The name's field is placed first, in the second column.
  for (const auto& [number, type, left] : {std::tuple{2, kFTAlpha, 2210}, std::tuple{1, kFTLong, 105}}) {
    FormField* f = placeField(row, nullptr, LongRect{left, 0, left + 1700, 250});
    f->binding.kind = kFBTable;
    f->binding.tableLink = master;
    f->binding.fieldNumber = std::uint16_t(number);
    f->binding.valueType = std::uint16_t(type);
  }
  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("frame.txt").c_str()));
  EXPECT_EQ((std::vector<std::string>{"1 O1", "2 O2", "3 O3"}), lines(slurp(host("frame.txt"))));
}

// Page Number and Number of Pages fields in the page header: every page shows its number and
// the number of pages, known from the start since the report composes its pages first; the
// numbers count from the report's first page number.
TEST_F(Publishing, PageNumberFieldsShowTheirPageAndTheNumberOfPages) {
  UIManager* d = Report(7);  // three pages
  ASSERT_TRUE(d);
  ASSERT_TRUE(PageNumbersInThePageHeader(d));
  auto values = [&](const char* file) {
    SetExportDocType(kExportXml);
    EXPECT_EQ(0, RMmodeChange(d, 5, 1, dos(file).c_str()));
    std::vector<std::string> out;
    const std::string xml = slurp(host(file));
    const std::regex value("Value=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), value); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"1", "3", "2", "3", "3", "3"}), values("numbers.xml"));
  FMrecord(d)->printFirstNumber = 5;
  EXPECT_EQ((std::vector<std::string>{"5", "3", "6", "3", "7", "3"}), values("from5.xml"));
}

// What each file mode writes: RTF and text by the report, XML by the export type, nothing for
// type 5, the spreadsheets and the Word 97 document through the conversion library, and the
// other word-processor formats only through a conversion it does not offer (36705, no file made).
TEST_F(Publishing, EachFileModeWritesItsOutputOrAnswersThatItsConversionIsNotOffered) {
  struct Case {
    int mode, type;
    const char* file;
    int answer;
    const char* begins;  // null: no file; empty: a file of the converter's making
  } cases[] = {
      {3, -1, "m3.txt", 0, "\tO1"},         {4, -1, "m4.rtf", 0, "{\\rtf1"},
      {5, kExportXml, "m5.xml", 0, "<?xml"},   {5, kExportNothing, "m5.none", 0, nullptr},
      {5, 3, "m5.nwd", 36705, nullptr},        {6, 4, "m6.doc", 0, "\xD0\xCF\x11\xE0"},
      {6, 9, "m6b.doc", 36705, nullptr},       {9, 7, "m9.sam", 36705, nullptr},
      {10, 8, "m10.wk4", 0, ""},               {11, 10, "m11.xls", 0, ""},
      {12, 11, "m12.wb2", 0, ""},              {8, -1, "m8.any", 0, nullptr},
      // A file that cannot be made is an error, whoever writes it.
      {4, -1, "none/m4.rtf", 33026, nullptr},  {5, kExportXml, "none/m5.xml", 33026, nullptr},
      {5, kExportJsp, "none/m5.jsp", 33026, nullptr}, {3, -1, "none/m3.txt", 33026, nullptr},
      {6, 4, "none/m6.doc", 33026, nullptr},
  };
  UIManager* d = Report(2);
  ASSERT_TRUE(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.type >= 0) SetExportDocType(c.type);
    EXPECT_EQ(c.answer, RMmodeChange(d, c.mode, 1, dos(c.file).c_str()));
    EXPECT_FALSE(RMpageDocument(d));
    EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign) << "back in design";
    if (c.begins && *c.begins)
      EXPECT_EQ(0u, slurp(host(c.file)).find(c.begins));
    else if (c.begins)
      EXPECT_FALSE(slurp(host(c.file)).empty());
    else
      EXPECT_FALSE(exists(host(c.file)));
  }
  // No file of the outputs stays behind under a temporary name.
  for (const auto& e : std::filesystem::directory_iterator(hostRoot))
    EXPECT_NE('~', e.path().filename().string()[0]) << e.path();
}

// The grouped report as a JSP page: the three directives each followed by an empty line, the
// group's query of its distinct customers and the field reference of the current one, the scan
// that repeats the group, the record band's sub-query of the current customer's orders (the
// customer's value quoted for SQL), and each field as a column of its query.
TEST_F(Publishing, TheJspPageOfAGroupedReportScansItsGroupsAndQueriesEachGroupsRecords) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  SetExportDocType(kExportJsp);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("grouped.jsp").c_str()));
  const std::string jsp = slurp(host("grouped.jsp"));
  const std::string head = "<%@ page language=\"java\" %>\r\n\r\n<%@ taglib uri=\"/WEB-INF/lib/vdltags.jar\" prefix=\"vdl\" %>\r\n\r\n<vdl:database id=\"";
  EXPECT_EQ(0u, jsp.find(head)) << jsp;
  const std::size_t database = jsp.find("\n", head.size());
  EXPECT_EQ(";SM=SessionMgr\" />\r\n\r\n", jsp.substr(jsp.rfind(";SM=", database), database + 3 - jsp.rfind(";SM=", database)));
  EXPECT_NE(std::string::npos, jsp.find("\" url=\"jdbc:zqea://"));
  // The run reads its sorted copy of the orders: the queries name that table.
  const std::string run = RunQueryName(jsp);
  ASSERT_NE("", run) << jsp;
  EXPECT_NE("Query_orders", run);
  const std::string group = run + "_GroupQuery";
  EXPECT_EQ(1u, count(jsp, "<vdl:query database=")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("\">\r\n   SELECT DISTINCT \"Customer\" FROM ")) << jsp;
  EXPECT_NE(std::string::npos,
            jsp.find("<vdl:fieldRef id=\"fieldRef_" + group + "_Customer\" fieldname=\"Customer\" query=\"" + group + "\"/>"))
      << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:scan query=\"" + group + "\">")) << jsp;
  EXPECT_EQ(1u, count(jsp, "</vdl:scan>"));
  EXPECT_NE(std::string::npos,
            jsp.find("<vdl:query id=\"" + run + "_subGroupOnCustomer\" database=")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find(" WHERE \"Customer\" = <%= vdlQuote(fieldRef_" + group +
                                        "_Customer) %>\n</vdl:query>\n"))
      << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:field fieldName=\"Amount\" query=\"" + run + "_subGroupOnCustomer\"/>"))
      << jsp;
  EXPECT_LT(jsp.find("<HTML>"), jsp.find("<BODY>"));
  EXPECT_NE(std::string::npos, jsp.find("</HTML>\r\n"));
}

// While a report runs from its answer, the record band's scan names the table the run reads;
// in design it names the design's master. The sort list stays the design's either way.
TEST_F(Publishing, TheScanOfARunningReportNamesTheTableTheRunReads) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  TableLink* master = FMrecord(d)->dataModel;
  record->sortList = new BandSortList;
  record->sortList->entries = {BandSortEntry{1, 1, 1, master, 2, 0}};
  auto scan = [&] {
    const int n = RMwriteScanTag(record, master, nullptr, 0);
    std::vector<char> out(std::size_t(n) + 1, '\0');
    EXPECT_EQ(n, RMwriteScanTag(record, master, out.data(), 1));
    return std::string(out.data());
  };
  const std::string fields = " FLDS=\"" + FMlinkFieldName(master, 2) + "\" SORT=\"-\">";
  EXPECT_EQ("<ZQE_SCAN SRC=\"orders\"" + fields, scan());
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  TableLink* read = RMrunDataOf(RMpageDocument(d))->data->runMaster();
  ASSERT_NE(master, read);
  ASSERT_NE("orders", FMlinkMoniker(read));
  EXPECT_EQ("<ZQE_SCAN SRC=\"" + RMattributeText(FMlinkMoniker(read).c_str()) + "\"" + fields, scan());
  EXPECT_EQ("<ZQE_SCAN SRC=\"orders\">", [&] {
    std::vector<char> out(64, '\0');
    RMwriteScanTag(nullptr, master, out.data(), 1);
    return std::string(out.data());
  }()) << "without an object nothing is mapped";
  ASSERT_EQ(0, RMmodeChange(RMpageDocument(d), 0, 0, nullptr));
  EXPECT_EQ("<ZQE_SCAN SRC=\"orders\"" + fields, scan()) << "back in design";
}

// A band's JSP operation measures what it writes, its query and field-reference elements
// counted, without writing or marking them; written, it answers the same length. A second
// header over the same table and field writes its elements no more, only its scan.
TEST_F(Publishing, ABandsJspMeasuresWhatItWritesQueriesIncludedAndWritesThemOncePerRun) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  ReportBand* group = GroupHeader(d);
  ASSERT_TRUE(group);
  auto op = UIop<FObandJspOp>(group, kFOSlotExportJsp);
  ASSERT_TRUE(op) << "the band's class has its JSP operation";
  ExportJspRun r;
  r.master = FMrecord(d)->dataModel;
  const int measured = op(group, &r, 0x1);
  EXPECT_EQ("", r.out) << "measuring writes nothing";
  EXPECT_TRUE(r.queries.empty()) << "and marks nothing";
  EXPECT_EQ(measured, op(group, &r, 0));
  EXPECT_EQ(std::size_t(measured), r.out.size());
  EXPECT_EQ(1u, count(r.out, "SELECT DISTINCT \"Customer\"")) << r.out;
  EXPECT_EQ(1u, count(r.out, "<vdl:fieldRef ")) << r.out;
  const std::string first = r.out;
  const int again = op(group, &r, 0x1);
  EXPECT_EQ(again, op(group, &r, 0));
  EXPECT_EQ(1u, count(r.out, "SELECT DISTINCT")) << r.out;
  EXPECT_EQ(2u, count(r.out, "<vdl:scan query=\"Query_orders_GroupQuery\">")) << r.out;
  EXPECT_LT(again, measured);
}

// A band's Text objects are its JSP content, written where they stand among its fields, each
// escaped on its own indented line; measured and written alike.
TEST_F(Publishing, ABandsTextObjectsAreItsJspContent) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  ReportBand* group = GroupHeader(d);
  ASSERT_TRUE(group);
  texts_fixture::TextsOfTextObjects texts;
  UIObject* text = CreateObjectOfClass(0, FindUIClassInfo("Text"));
  UICinsertChild(group, text, 1, nullptr, 0);
  text->objectFlags |= kUIOVisible;
  texts_fixture::TextsOfTextObjects::texts()[text] = "Customer <i> & \"Co\"";
  auto op = UIop<FObandJspOp>(group, kFOSlotExportJsp);
  ASSERT_TRUE(op);
  ExportJspRun r;
  r.master = FMrecord(d)->dataModel;
  const int measured = op(group, &r, 0x1);
  EXPECT_EQ(measured, op(group, &r, 0));
  const std::string line = "\tCustomer &lt;i&gt; &amp; &quot;Co&quot;\r\n";
  const std::size_t scan = r.out.find("<vdl:scan query=\"Query_orders_GroupQuery\">\r\n");
  ASSERT_NE(std::string::npos, scan) << r.out;
  EXPECT_EQ(1u, count(r.out, line)) << r.out;
  EXPECT_LT(scan, r.out.find(line)) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("<i>")) << r.out;
}

// A table frame in a group header over the grouped table shows only the current group's
// records: its query compares the group's field with the group's value through the page's
// quoting helper, and the table element shows that query.
TEST_F(Publishing, AJspTableFrameInAGroupQueriesTheCurrentGroupsRecords) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  ReportBand* group = GroupHeader(d);
  ASSERT_TRUE(group);
  UIObject* frame = CreateObjectOfClass(0, FindUIClassInfo("TableFrame"));
  UICinsertChild(group, frame, 1, nullptr, 0);
  LongRect r{4000, 0, 7000, 450};
  UIop<UICsetChildBoundsOp>(group, kSlotSetChildBounds)(group, frame, &r);
  auto* t = static_cast<FormTable*>(frame);
  UIObject* row = CreateObjectOfClass(0, FindUIClassInfo("Record"));
  UICinsertChild(t, row, 1, nullptr, 0);
  static_cast<FormRecord*>(row)->recordFlags |= kFRTableRow;
  static_cast<FormRecord*>(row)->link = FMrecord(d)->dataModel;
  t->rowRecord = static_cast<FormRecord*>(row);
  t->gridStyle = 4;
  SetExportDocType(kExportJsp);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("framed.jsp").c_str()));
  const std::string jsp = slurp(host("framed.jsp"));
  const std::string run = RunQueryName(jsp);
  ASSERT_NE("", run) << jsp;
  const std::string id = run + "_GroupOnCustomer_1";
  EXPECT_EQ(1u, count(jsp, "<vdl:query id=\"" + id + "\" database=")) << jsp;
  EXPECT_NE(std::string::npos,
            jsp.find("\tWHERE \"Customer\" = <%= vdlQuote(fieldRef_" + run + "_GroupQuery_Customer) %>\n</vdl:query>\n",
                     jsp.find("<vdl:query id=\"" + id)))
      << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:table query=\"" + id + "\" showHeaders=\"no\"/>\r\n")) << jsp;
}

// While a report runs from its sorted copy of the orders, what it publishes names the table the
// run reads: the JSP page's group query, the table frame's and the record band's queries and
// the fields' queries; the HTML page's group, frame and field tags. Its design names the orders.
TEST_F(Publishing, WhatARunningReportPublishesNamesTheTableTheRunReads) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  ReportBand* group = GroupHeader(d);
  ASSERT_TRUE(group);
  TableLink* master = FMrecord(d)->dataModel;
  FormTable* t = frameWithRow(group, {4000, 0, 7000, 450}, 1, 2000, {0, 0, 2800, 150}, master);
  UIObject* row = t->rowRecord;
  t->gridStyle = 4;
  t->layoutFlags &= ~kFOFitHeight;  // IncludeAllData off
  FormField* shown = placeField(row, "Shown", LongRect{105, 0, 1900, 150});
  shown->binding.kind = kFBTable;
  shown->binding.tableLink = master;
  shown->binding.fieldNumber = 3;
  shown->binding.valueType = kFTLong;

  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  TableLink* read = RMrunDataOf(page)->data->runMaster();
  ASSERT_NE(master, read);
  const std::string m = FMlinkMoniker(read);
  ASSERT_NE("orders", m);
  std::string alias, path;
  FMsplitAliasPath(read, &alias, &path);
  ASSERT_NE("", path);
  ASSERT_EQ(0, RMwriteJsp(page, d, dos("running.jsp").c_str()));
  const std::string jsp = slurp(host("running.jsp"));
  const std::string q = "Query_" + m, ref = "fieldRef_" + q + "_GroupQuery_Customer";
  const std::string elements[] = {
      "<vdl:query database=\"" + alias + "\" id=\"" + q + "_GroupQuery\">\r\n   SELECT DISTINCT \"Customer\" FROM \"" + path +
          "\"\r\n</vdl:query>\r\n\r\n<vdl:fieldRef id=\"" + ref + "\" fieldname=\"Customer\" query=\"" + q + "_GroupQuery\"/>",
      "<vdl:query id=\"" + q + "_GroupOnCustomer_1\" database=\"" + alias + "\">\n\tSELECT \"Amount\"\n\tFROM \"" + path +
          "\"\n\tWHERE \"Customer\" = <%= vdlQuote(" + ref + ") %>\n</vdl:query>\n",
      "<vdl:table query=\"" + q + "_GroupOnCustomer_1\" showHeaders=\"no\"/>\r\n",
      "<vdl:query id=\"" + q + "_subGroupOnCustomer\" database=\"" + alias + "\">\n   SELECT * FROM '" + path +
          "' WHERE \"Customer\" = <%= vdlQuote(" + ref + ") %>\n</vdl:query>\n",
      "<vdl:field fieldName=\"Amount\" query=\"" + q + "_subGroupOnCustomer\"/>\r\n",
      "<vdl:query id=\"" + q + "\" database=\"" + alias + "\">\n   SELECT * FROM '" + path + "'\n</vdl:query>\n",
  };
  for (const std::string& e : elements) EXPECT_EQ(1u, count(jsp, e)) << e << "\n" << jsp;
  EXPECT_NE(std::string::npos, jsp.find("<vdl:field fieldName=\"Amount\" query=\"" + q + "\"/>\r\n")) << jsp;
  EXPECT_EQ(0u, count(jsp, "Query_orders")) << jsp;

  ASSERT_EQ(0, FMwriteAsHTMLForOKelClient(page, dos("running.htm").c_str(), 1));
  const std::string html = slurp(host("running.htm"));
  const std::string src = RMattributeText(m.c_str());
  for (const std::string& tag : {"<ZQE_GROUP SRC=\"" + src + "\" FLDS=\"Customer\">",
                                 "<ZQE_GROUP SRC=\"" + src + "\" FLDS=\"#\" INCR=\"2\">\r\n",
                                 "<ZQE_FIELD SRC=\"" + src + "\" FLDS=\"Customer\">", "<ZQE_SCAN SRC=\"" + src + "\">"})
    EXPECT_NE(std::string::npos, html.find(tag)) << tag << "\n" << html;
  EXPECT_EQ(std::string::npos, html.find("SRC=\"orders\"")) << html;

  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  ASSERT_EQ(0, RMwriteJsp(nullptr, d, dos("design.jsp").c_str()));
  const std::string design = slurp(host("design.jsp"));
  EXPECT_EQ(0u, count(design, q)) << design;
  for (const char* e : {"id=\"Query_orders_GroupQuery\">", "<vdl:query id=\"Query_orders_GroupOnCustomer_1\"",
                        "<vdl:query id=\"Query_orders\""})
    EXPECT_EQ(1u, count(design, e)) << e << "\n" << design;
}

// The fields of a JSP page by their display: a drop-down its select element of its list's texts,
// a check box and a calculated field nothing, the record number and the table's field count
// their special elements, an edit field its column.
TEST_F(Publishing, JspFieldsWriteTheElementsOfTheirDisplays) {
  UIManager* d = Report(2);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  TableLink* master = FMrecord(d)->dataModel;
  std::int32_t left = 5200;
  auto field = [&](const char* name, std::uint8_t kind, std::uint32_t code) {
    FormField* f = placeField(record, name, LongRect{left, 0, left + 600, 300});
    left += 700;
    f->binding.kind = kind;
    f->binding.tableLink = kind == kFBCalculated ? nullptr : master;
    if (kind == kFBSpecial)
      f->binding.specialCode = code;
    else if (kind == kFBTable)
      f->binding.fieldNumber = std::uint16_t(code);
    return f;
  };
  FormField* pick = field("Pick", kFBTable, 2);
  ASSERT_EQ(0, FFsetDisplayType(pick, kFDCombo));
  ASSERT_TRUE(pick->linked);
  ASSERT_EQ(0, data_test::SetListTexts(pick->linked, {"A", "B & \"C\""}));
  ASSERT_EQ(0, FFsetDisplayType(field("Check", kFBTable, 1), kFDCheckBox));
  field("Calc", kFBCalculated, 0);
  field("Number", kFBSpecial, kFSRecordNumber);
  field("Fields", kFBSpecial, kFSFieldCount);
  SetExportDocType(kExportJsp);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("displays.jsp").c_str()));
  const std::string jsp = slurp(host("displays.jsp"));
  EXPECT_NE(std::string::npos,
            jsp.find("<vdl:select fieldName=\"Name\"><vdl:option value=\"A\"/><vdl:option value=\"B &amp; "
                     "&quot;C&quot;\"/></vdl:select>\r\n"))
      << jsp;
  EXPECT_EQ(1u, count(jsp, "<vdl:field fieldName=\"Name\"")) << "the edit field only:\n" << jsp;
  EXPECT_EQ(0u, count(jsp, "<vdl:field fieldName=\"Id\"")) << "not the check box:\n" << jsp;
  EXPECT_NE(std::string::npos, jsp.find("\t<vdl:recordNumber/>\r\n")) << jsp;
  EXPECT_NE(std::string::npos, jsp.find("\t2\r\n")) << "the table's two fields:\n" << jsp;
}

// The user of the publish dialog: sees the name offered, answers with a file and a kind.
std::string gOffered, gAnswer, gOfferedFolder;
int gAnswerKind = 0;
int AnswerPublish(HWND, FSINFO* fs) {
  gOffered = fs->fileName;
  gOfferedFolder = fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount ? fs->paths[fs->curPath].path : "";
  if (gAnswer.empty()) return 0;
  std::snprintf(fs->fileName, sizeof fs->fileName, "%s", gAnswer.c_str());
  fs->curKind = gAnswerKind;
  return 1;
}

// The preview's publishing commands ask for the file with the report's name and the kind's
// extension offered, write it and keep the preview; a cancelled dialog writes nothing. Saving
// from the preview ends the run and saves the design under its name.
TEST_F(Publishing, ThePreviewsCommandsPublishAskingForTheFileAndSaveTheDesign) {
  UIManager* page = nullptr;
  UIManager* d = PreviewedOrders(&page);
  ASSERT_TRUE(d && page);
  FSsetSelectSeam(AnswerPublish);
  auto command = [&](std::uint32_t c) { return PageCommand(page, c); };
  gAnswer.clear();
  EXPECT_EQ(0, command(30643)) << "cancelled";
  EXPECT_EQ("ORDERS.rtf", gOffered);
  EXPECT_EQ(":WORK:", gOfferedFolder) << "the dialog opens in the working folder";
  gAnswer = dos("fromPreview.rtf");
  gAnswerKind = 35;
  EXPECT_EQ(1, command(30643));
  EXPECT_EQ(0u, slurp(host("fromPreview.rtf")).find("{\\rtf1"));
  gAnswer = dos("fromPreview.txt");
  gAnswerKind = 5;
  EXPECT_EQ(1, command(7105)) << "text is written by the report itself";
  EXPECT_NE(std::string::npos, slurp(host("fromPreview.txt")).find("O7"));
  gAnswer = dos("fromPreview.doc");
  gAnswerKind = 49;
  EXPECT_EQ(0, command(30645)) << "a conversion that is not offered (Word 6/95)";
  EXPECT_FALSE(exists(host("fromPreview.doc")));
  gAnswerKind = 46;
  EXPECT_EQ(1, command(30645)) << "Word 97";
  EXPECT_EQ(0u, slurp(host("fromPreview.doc")).find("\xD0\xCF\x11\xE0"));
  FSsetSelectSeam(nullptr);
  EXPECT_EQ(page, RMpageDocument(d)) << "the preview goes on";

  EXPECT_EQ(1, command(30620));
  EXPECT_FALSE(RMpageDocument(d));
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign);
  bool saved = false;
  for (const auto& e : std::filesystem::directory_iterator(hostRoot))
    saved = saved || e.path().filename().string().rfind("ORDERS.", 0) == 0;
  EXPECT_TRUE(saved);

  // From the design window, the run is made for the output.
  FSsetSelectSeam(AnswerPublish);
  gAnswer = dos("fromDesign.rtf");
  gAnswerKind = 35;
  EXPECT_EQ(1, FMformCommand(d, 30643, 0));
  FSsetSelectSeam(nullptr);
  EXPECT_NE(std::string::npos, slurp(host("fromDesign.rtf")).find("O7"));
  EXPECT_FALSE(RMpageDocument(d));
}

// File|Publish to HTML of a report, from its preview or its design, asks for an HTML file
// and writes the report's bands once with the database server's tags: the report header in the
// head, the record band's scan of the orders around its field's tag in the body.
TEST_F(Publishing, PublishToHtmlWritesTheBandsOnceWithTheServersTags) {
  UIManager* page = nullptr;
  UIManager* d = PreviewedOrders(&page);
  ASSERT_TRUE(d && page);
  FSsetSelectSeam(AnswerPublish);
  auto command = [&](std::uint32_t c) { return PageCommand(page, c); };
  gAnswer.clear();
  EXPECT_EQ(0, command(30642)) << "cancelled";
  EXPECT_EQ("ORDERS.htm", gOffered);
  gAnswer = dos("fromPreview.htm");
  gAnswerKind = 29;
  EXPECT_EQ(1, command(30642));
  EXPECT_EQ(page, RMpageDocument(d)) << "the preview goes on";
  const std::string html = slurp(host("fromPreview.htm"));
  EXPECT_EQ(0u, html.find("<HTML><HEAD>")) << html;
  const std::size_t body = html.find("</HEAD>\r\n<BODY>");
  const std::size_t scan = html.find("<ZQE_SCAN SRC=\"orders\">");
  ASSERT_NE(std::string::npos, body) << html;
  ASSERT_NE(std::string::npos, scan) << html;
  EXPECT_LT(body, scan);
  EXPECT_EQ(1u, count(html, "<ZQE_FIELD SRC=\"orders\" FLDS=\"Name\">")) << "written once, not per record:\n" << html;
  EXPECT_LT(scan, html.find("<ZQE_FIELD")) << html;
  EXPECT_LT(html.find("<ZQE_FIELD"), html.find("</ZQE_SCAN>")) << html;
  EXPECT_EQ(html.size() - 14, html.rfind("</BODY></HTML>")) << html;
  // The record band's grid: the childless box takes no part, so the field alone stands in it, in
  // its renderer's attributes.
  EXPECT_EQ("<BODY><ZQE_SCAN SRC=\"orders\"><DIV ALIGN=\"left\"><FONT SIZE=\"2\" COLOR=\"#000000\"><ZQE_FIELD "
            "SRC=\"orders\" FLDS=\"Name\"></FONT></DIV></ZQE_SCAN><BR>\r\n</BODY></HTML>",
            html.substr(body + 9));
  FSsetSelectSeam(nullptr);
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  FSsetSelectSeam(AnswerPublish);
  gAnswer = dos("fromDesign.htm");
  EXPECT_EQ(1, FMformCommand(d, 30642, 0));
  FSsetSelectSeam(nullptr);
  EXPECT_EQ(html, slurp(host("fromDesign.htm"))) << "the design writes the same page";
}

// Save of a report that has no name yet, and Save As from the preview, end the run and save
// the design under the name the save dialog answers, offering the name it has; the design takes
// that name. A cancelled dialog saves nothing, and the run has ended all the same.
TEST_F(Publishing, SaveAsFromThePreviewSavesTheDesignUnderTheNameAsked) {
  struct Step {
    std::uint32_t command;
    const char* answer;   // null: the dialog is cancelled
    const char* offered;  // what the dialog offers
    const char* named;    // the design's name afterwards
  };
  const Step steps[] = {{DESKCMD_FILE_SAVE, "FIRSTNAME.rsl", "", "FIRSTNAME.rsl"},
                        {DESKCMD_FILE_SAVE_AS, "RENAMED.rsl", "FIRSTNAME.rsl", "RENAMED.rsl"},
                        {DESKCMD_FILE_SAVE_AS, nullptr, "RENAMED.rsl", "RENAMED.rsl"}};
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  doc->documentType = DOCKIND_REPORT;
  for (const Step& step : steps) {
    const std::string what = std::to_string(step.command) + " " + (step.answer ? step.answer : "cancelled");
    ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << what;
    UIManager* page = RMpageDocument(d);
    ASSERT_TRUE(page) << what;
    gAnswer = step.answer ? dos(step.answer) : "";
    gAnswerKind = 0;
    gOffered = "-";
    FSsetSelectSeam(AnswerPublish);
    const int saved = UIop<UIOmenuCommandOp>(page, kSlotMenuCommand)(page, step.command, 0);
    FSsetSelectSeam(nullptr);
    EXPECT_EQ(step.answer ? 1 : 0, saved) << what;
    EXPECT_FALSE(RMpageDocument(d)) << what << ": the run ended";
    EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign) << what;
    EXPECT_NE(std::string::npos, gOffered.find(step.offered)) << what << " offers " << gOffered;
    const std::string name = doc->fileName ? doc->fileName : "";
    EXPECT_NE(std::string::npos, name.find(step.named)) << what << " named " << name;
    if (step.answer) EXPECT_TRUE(exists(host(step.answer))) << what;
  }
  gAnswer.clear();
}

// The publish dialog's kinds and what they become.
TEST_F(Publishing, EachFileKindBecomesItsModeAndExportType) {
  const int table[][3] = {{5, 3, -1}, {35, 4, -1}, {36, 11, 10}, {40, 12, 11}, {45, 5, 3},
                          {46, 6, 4}, {47, 9, 7},  {48, 10, 8},  {49, 6, 9},   {51, 8, -1}};
  for (const auto& row : table) {
    int mode = -2, type = -2;
    EXPECT_EQ(1, RMpublishKindMode(row[0], &mode, &type)) << row[0];
    EXPECT_EQ(row[1], mode) << row[0];
    EXPECT_EQ(row[2], type) << row[0];
  }
  EXPECT_EQ(0, RMpublishKindMode(50, nullptr, nullptr));
  EXPECT_EQ(4, RMexportFormatCode(3));
  EXPECT_EQ(842, RMexportFormatCode(11));
  EXPECT_EQ(-1, RMexportFormatCode(kExportRtf));
  EXPECT_EQ(46, RMpublishKinds(30645, true)[0]);
  EXPECT_EQ(49, RMpublishKinds(30645, false)[0]);
  EXPECT_FALSE(RMpublishKinds(30612, false));
}

// Written from the preview, the output leaves the page shown as it was; a cancelled output
// keeps the file that was there before and leaves nothing else beside it.
TEST_F(Publishing, AnOutputFromThePreviewKeepsThePageShownAndACancelKeepsTheOldFile) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  ASSERT_EQ(0, RMmodeChange(page, 4, 1, dos("shown.rtf").c_str()));
  EXPECT_EQ(page, RMpageDocument(d));
  EXPECT_EQ(1, shown(page));
  EXPECT_NE(std::string::npos, slurp(host("shown.rtf")).find("O7"));

  {
    std::ofstream old(host("kept.rtf"), std::ios::binary);
    old << "the user's file";
  }
  FMrecord(d)->runState |= 0x4000;  // cancelled at the progress window
  EXPECT_EQ(34050, RMmodeChange(page, 4, 1, dos("kept.rtf").c_str()));
  EXPECT_EQ("the user's file", slurp(host("kept.rtf")));
  EXPECT_EQ(page, RMpageDocument(d)) << "the run goes on after a cancelled output";
  for (const auto& e : std::filesystem::directory_iterator(hostRoot))
    EXPECT_NE('~', e.path().filename().string()[0]) << e.path();
}
}  // namespace reportpublish_test

namespace reportpublish_test {
TEST_F(Publishing, AnOutputIsMadeAsANewFileBesideItsTargetAndScratchFilesAreTheOwnersOnly) {
  // A file of the old fixed temporary name (and the target itself) stay as they were: the output
  // goes to a file made new beside the target, a different one for each output under way.
  const std::string target = host("m.rtf"), planted = host("~m.rtf");
  std::ofstream(target) << "old";
  std::ofstream(planted) << "planted";
  const mode_t mask = umask(022);
  {
    RMtargetFile a(dos("m.rtf").c_str()), b(dos("m.rtf").c_str());
    ASSERT_TRUE(a.made());
    ASSERT_TRUE(b.made());
    EXPECT_NE(a.host(), b.host());
    for (const RMtargetFile* t : {&a, &b}) {
      EXPECT_EQ(0u, t->host().rfind(host("~m.rtf."), 0)) << t->host();
      struct stat st{};
      ASSERT_EQ(0, lstat(t->host().c_str(), &st));
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(0644u, st.st_mode & 0777) << "readable as the target would be";
      EXPECT_EQ(0, st.st_size);
    }
    std::ofstream(a.host()) << "new";
    ASSERT_EQ(0, a.commit());
    EXPECT_FALSE(exists(a.host()));
  }
  umask(mask);
  std::stringstream got, kept;
  got << std::ifstream(target).rdbuf();
  kept << std::ifstream(planted).rdbuf();
  EXPECT_EQ("new", got.str());
  EXPECT_EQ("planted", kept.str());
  // The one not committed is gone; a target in no folder makes nothing.
  std::size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(hostRoot))
    if (e.path().filename().string().rfind("~m.rtf.", 0) == 0) ++left;
  EXPECT_EQ(0u, left);
  EXPECT_FALSE(RMtargetFile(dos("none/m.rtf").c_str()).made());

  std::string scratchName;
  {
    RMscratchFile scratch;
    ASSERT_TRUE(scratch.made());
    scratchName = scratch.host();
    struct stat st{};
    ASSERT_EQ(0, lstat(scratch.host().c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);
  }
  EXPECT_FALSE(exists(scratchName)) << "removed with its owner";
}
}  // namespace reportpublish_test

namespace reportpublish_test {
// A JSP page of some 30 000 bytes is written whole: the page grows as its bands write, and
// nothing is cut off at a fixed size.
TEST_F(Publishing, AJspPageOfManyTextsIsWrittenWholeToItsEnd) {
  UIManager* d = GroupedReport();
  ASSERT_TRUE(d);
  ReportBand* group = GroupHeader(d);
  ASSERT_TRUE(group);
  texts_fixture::TextsOfTextObjects texts;
  const int n = 300;
  for (int i = 0; i < n; ++i) {
    UIObject* text = CreateObjectOfClass(0, FindUIClassInfo("Text"));
    UICinsertChild(group, text, 1, nullptr, 0);
    text->objectFlags |= kUIOVisible;
    texts_fixture::TextsOfTextObjects::texts()[text] = "Line " + std::to_string(i) + " " + std::string(100, 'x') + " <&>";
  }
  SetExportDocType(kExportJsp);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("long.jsp").c_str()));
  const std::string jsp = slurp(host("long.jsp"));
  EXPECT_GT(jsp.size(), std::size_t(n) * 100);
  for (int i : {0, n / 2, n - 1})
    EXPECT_EQ(1u, count(jsp, "\tLine " + std::to_string(i) + " " + std::string(100, 'x') + " &lt;&amp;&gt;\r\n")) << i;
  ASSERT_GE(jsp.size(), 9u);
  EXPECT_EQ("</HTML>\r\n", jsp.substr(jsp.size() - 9));
}
}  // namespace reportpublish_test

namespace reportpublish_test {
// The objects of a published XML document, in their order: element name and pixel rectangle.
struct XmlPlaced {
  std::string element;
  int x, y, width, height;
};
std::vector<XmlPlaced> placedIn(const std::string& xml) {
  std::vector<XmlPlaced> out;
  static const std::regex element(
      "\t\t<([A-Z]+) [^\n]*\n\t\t\t<POSITION X=\"(-?[0-9]+)\" Y=\"(-?[0-9]+)\"/>\n\t\t\t<SIZE width=\"([0-9]+)\" "
      "height=\"([0-9]+)\"/>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[1], std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5])});
  return out;
}

class PublishingCopies : public Publishing {
 protected:
  // A FastText of the record band that grows with its text and breaks over pages.
  static FormFastText* fastText(ReportBand* band, const char* name, const std::string& text, const LongRect& at) {
    FormFastText* t = FTcreate(static_cast<UIContainer*>(static_cast<UIObject*>(band))->manager);
    UICinsertChild(band, t, 1, nullptr, 0);
    UIOputName(t, name);
    t->left = at.left, t->top = at.top, t->width = at.right - at.left, t->height = at.bottom - at.top;
    t->layoutFlags = kFOFitHeight | kFOBreakable;
    t->state |= kFTWordWrap;
    EXPECT_EQ(0, FastTextSetText(t, text.c_str()));
    return t;
  }
  // How often "line i" stands in a text, whole (a segment's last line has no line end).
  static std::size_t lineCount(const std::string& text, int i) {
    const std::regex line("line " + std::to_string(i) + "([^0-9]|$)");
    return std::size_t(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
  }
  // Lines "line 1" .. "line n", each ended by CR LF.
  static std::string numberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
};

// A FastText twice the room of a page is written as the two segments its pages show: in the XML
// the first page's element holds the first lines and the second page's the rest, in the RTF
// every line once, in order.
TEST_F(PublishingCopies, AFastTextTwiceTheRoomWritesItsTwoSegmentsOnTwoPages) {
  UIManager* d = Report(1);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  const FormMgr* f = FMrecord(d);
  FormFastText* probe = fastText(record, "Long", "line", LongRect{6000, 0, 9000, 200});
  SIZE one{};
  const std::int32_t line = FTmeasure(probe, 100000, &one);
  ASSERT_GT(line, 0);
  const int n = int((f->printable.bottom - f->printable.top) * 3 / 2 / line);
  std::free(probe->text);
  probe->text = nullptr;
  ASSERT_EQ(0, FastTextSetText(probe, numberedLines(n).c_str()));

  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("long.xml").c_str()));
  const std::string xml = slurp(host("long.xml"));
  EXPECT_EQ(3u, count(xml, "\t<PAGE>\n")) << "two pages and the empty last one";
  const std::size_t second = xml.find("\t<PAGE>\n", xml.find("\t</PAGE>\n"));
  ASSERT_NE(std::string::npos, second);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(1u, lineCount(xml, i)) << i;
  EXPECT_LT(xml.find("line 1\r\n"), second);
  EXPECT_GT(xml.find("line " + std::to_string(n) + "\r\n"), second);
  EXPECT_EQ(2u, count(xml, "<DATA Align=\"LEFT\" Value=\"line ")) << "one segment a page";

  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("long.rtf").c_str()));
  const std::string rtf = slurp(host("long.rtf"));
  std::size_t at = 0;
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(1u, lineCount(rtf, i)) << i;
    const std::size_t next = rtf.find("line " + std::to_string(i));
    EXPECT_GT(next, at) << "in order: " << i;
    at = next == std::string::npos ? at : next;
  }
  EXPECT_EQ(std::string(probe->text), numberedLines(n)) << "the design's FastText keeps its whole text";
}

// A FastText that grows with its text pushes the box below it down: the published page has the
// copies where the page composed them, the text's full height and the box under it.
TEST_F(PublishingCopies, AGrownTextPushesTheObjectBelowItDownOnThePublishedPage) {
  UIManager* d = Report(1);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  fastText(record, "Grows", numberedLines(6), LongRect{6000, 0, 9000, 200});
  UIObject* below = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  UICinsertChild(record, below, 1, nullptr, 0);
  LongRect r{6000, 300, 7000, 500};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, below, &r);
  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("grown.xml").c_str()));
  const std::vector<XmlPlaced> placed = placedIn(slurp(host("grown.xml")));
  const ExportXmlScale sc;
  const int column = sc.px(FMrecord(d)->printable.left + 6000);
  const XmlPlaced* text = nullptr;
  const XmlPlaced* box = nullptr;
  for (const XmlPlaced& p : placed) {
    if (p.x != column) continue;
    if (p.element == "FIELD") text = &p;
    if (p.element == "BOX") box = &p;
  }
  ASSERT_TRUE(text && box);
  EXPECT_GE(text->height, 5 * sc.px(200)) << "the text's six lines";
  EXPECT_GE(box->y, text->y + text->height) << "the box stands under the grown text";
  EXPECT_NEAR(box->y - (text->y + text->height), sc.px(100), 1) << "at its design distance";
}

// Page fields in the page header are the RTF document's page fields (the header is written
// once for every page).
TEST_F(PublishingCopies, PageFieldsAreTheRtfDocumentsPageFields) {
  UIManager* d = Report(7);  // three pages
  ASSERT_TRUE(d);
  ASSERT_TRUE(PageNumbersInThePageHeader(d));
  ASSERT_EQ(0, RMmodeChange(d, 4, 1, dos("numbers.rtf").c_str()));
  const std::string rtf = slurp(host("numbers.rtf"));
  const std::size_t header = rtf.find("{\\header"), footer = rtf.find("{\\footer");
  ASSERT_NE(std::string::npos, header);
  const std::string headerGroup = rtf.substr(header, footer - header);
  EXPECT_NE(std::string::npos, headerGroup.find("{{\\field{\\*\\fldinst { PAGE  \\\\* MERGEFORMAT }}{\\fldrslt{1}}}}"))
      << headerGroup;
  EXPECT_NE(std::string::npos, headerGroup.find("{{\\field{\\*\\fldinst { NUMPAGES  \\\\* MERGEFORMAT }}{\\fldrslt{1}}}}"))
      << headerGroup;
}

// A Text object's page-number and page-count marks become the page's number and the number of
// pages in the XML, the count found by composing to the end when no field asked for it first.
TEST_F(PublishingCopies, ATextsPageMarksAreItsPagesNumbersInTheXml) {
  UIManager* d = Report(7);  // three pages
  ASSERT_TRUE(d);
  texts_fixture::TextsOfTextObjects texts;
  UIObject* text = CreateObjectOfClass(0, FindUIClassInfo("Text"));
  UICinsertChild(FMrecordBand(d), text, 1, nullptr, 0);
  LongRect r{6000, 0, 9000, 300};
  UIop<UICsetChildBoundsOp>(FMrecordBand(d), kSlotSetChildBounds)(FMrecordBand(d), text, &r);
  text->objectFlags |= kUIOVisible;
  texts_fixture::TextsOfTextObjects::texts()[text] = std::string("Page \x07 of \x08");
  SetExportDocType(kExportXml);
  ASSERT_EQ(0, RMmodeChange(d, 5, 1, dos("marks.xml").c_str()));
  const std::string xml = slurp(host("marks.xml"));
  EXPECT_EQ(3u, count(xml, "<LINE>Page 1 of 3</LINE>")) << xml;
  EXPECT_EQ(3u, count(xml, "<LINE>Page 2 of 3</LINE>"));
  EXPECT_EQ(1u, count(xml, "<LINE>Page 3 of 3</LINE>"));
}
}  // namespace reportpublish_test

namespace reportpublish_test {
// A band that writes more than it measured (here a text that grows every time it is read) is
// written whole into a buffer grown to hold it, not refused or cut.
TEST_F(Publishing, ABandThatWritesMoreThanItMeasuredIsWrittenWhole) {
  UIManager* d = Report(1);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  texts_fixture::TextsOfTextObjects texts;
  FMtextEditorHooks hooks = *FMtextEditorHooksOf();
  const FMtextEditorHooks kept = hooks;
  hooks.memoToText = [](RichTextStore* s, char* out, std::int32_t* size) {
    std::string& text = *reinterpret_cast<std::string*>(s);
    if (*size <= std::int32_t(text.size())) return 1;
    std::memcpy(out, text.c_str(), text.size() + 1);
    text += std::string(2000, 'y');  // read longer the next time
    return 0;
  };
  FMsetTextEditorHooks(&hooks);
  UIObject* text = CreateObjectOfClass(0, FindUIClassInfo("Text"));
  UICinsertChild(record, text, 1, nullptr, 0);
  LongRect r{6000, 0, 9000, 300};
  UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, text, &r);
  text->objectFlags |= kUIOVisible;
  texts_fixture::TextsOfTextObjects::texts()[text] = "grows";
  const int written = FMwriteHtmlFile(d, dos("grows.htm").c_str());
  FMsetTextEditorHooks(&kept);
  ASSERT_EQ(1, written);
  const std::string html = slurp(host("grows.htm"));
  const std::size_t at = html.find("grows");
  ASSERT_NE(std::string::npos, at) << html.substr(0, 400);
  const std::size_t run = html.find_first_not_of('y', at + 5);
  EXPECT_GE(run - at - 5, std::size_t(2000)) << "more than it measured, written whole";
  EXPECT_EQ(html.size() - 14, html.rfind("</BODY></HTML>"));
}
}  // namespace reportpublish_test
