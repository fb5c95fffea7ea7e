// The report tests' fixtures: reports over real tables (orders in pages of three records, orders
// grouped by customer with their totals), their runs ended after each test, and the test printer
// and "PDF File" printer of the print runs.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/fonts.h"
#include "coresvc/pathutil.h"
#include "coresvc/printing.h"
#include "datafixture.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/shapes.h"
#include "objsvc/reportdata.h"
#include "testsupport/child.h"
#include "win32/gdisurface.h"
#include "win32/testhooks.h"
#include "win32/winspool.h"

namespace report_test {
using namespace layoutrt;

// The printed pages: for each, how many rows down its left edge are dark.
inline std::vector<int> gDarkRows;
inline int TakePages(HDC printer, const char*, int pages) {
  for (int i = 0; i < pages; ++i) {
    vrplat::gdi::PrintedPage page;
    if (!vrplat::gdi::GetPrintedPage(printer, i, page)) {
      gDarkRows.push_back(-1);
      continue;
    }
    int dark = 0;
    for (int y = 0; y < page.height; ++y) {
      const std::uint32_t p = page.pixels[std::size_t(y) * std::size_t(page.width) + std::size_t(page.width / 8)];
      if ((p & 0xFF) < 0x80) ++dark;
    }
    gDarkRows.push_back(dark);
  }
  return 1;
}

class ReportModes : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    UniquePath(vrplat::DosPathOf(hostRoot + "/priv").c_str());
    app->errorStack.flags |= ERRSTACK_SILENT;
    RMsetDesignPreference(0x2);
  }
  void TearDown() override {
    for (UIManager* d : docs)
      if (UIManager* page = RMpageDocument(d)) RMmodeChange(page, 0, 0, nullptr);
    FreeUniquePath();
    RMsetDesignPreference(0);
    app->errorStack.flags &= ~ERRSTACK_SILENT;
    DataTest::TearDown();
  }
  // A new report over a table, its tables open for design, in design mode (null when it fails).
  UIManager* NewReport(const char* table) {
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    docs.push_back(d);
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    FormMgr* f = FMrecord(d);
    f->dataModel = FMcreateTableLink(session, Path(table).c_str());
    f->dataModel->linkOptions |= 0x0001;
    FMsetLinkOwner(f->dataModel, f);
    const int opened = FMopenAllTables(d), designed = opened ? opened : RMdesignMode(d);
    EXPECT_EQ(0, opened);
    EXPECT_EQ(0, designed);
    if (opened || designed) return nullptr;
    ClearPageHeader(d);
    return d;
  }
  // The tests' reports start with an empty page header: the default one of a report without
  // band labels shows today's date, which no page written here is compared with.
  static void ClearPageHeader(UIManager* d) {
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandPage && (b->bandFlags & kBandHeader))
        while (UIObject* c = static_cast<UIContainer*>(o)->first) {
          UICremoveObject(o, c);
          UIOdestroy(c);
        }
  }
  // A report over Orders of that many records, a box down the record band's left edge and a
  // field of the order's name beside it, written and read back, its tables open for design as
  // the desktop opens them. Each record band is a third of the page's room high.
  UIManager* Report(int records) {
    Orders("ORDERS.DB", records);
    UIManager* d = NewReport("ORDERS.DB");
    if (!d) return nullptr;
    FormMgr* f = FMrecord(d);
    ReportBand* record = FMrecordBand(d);
    EXPECT_TRUE(record);
    if (!record) return nullptr;
    const std::int32_t room = f->printable.bottom - f->printable.top - 250;
    record->height = room / 3 - 10;
    BandRelayout(d);
    UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    UICinsertChild(record, box, 1, nullptr, 0);
    LongRect r{0, 0, 1440, record->height - 200};
    UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, box, &r);
    auto* b = static_cast<FormBox*>(box);
    b->fill = 0;
    b->frame.style = 5;
    UIObject* field = CreateObjectOfClass(0, FindUIClassInfo("Field"));
    UIOputName(field, "Name");
    UICinsertChild(record, field, 1, nullptr, 0);
    LongRect fr{2000, 0, 5000, 400};
    UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, field, &fr);
    auto* ff = static_cast<FormField*>(field);
    ff->binding.kind = kFBTable;
    ff->binding.tableLink = f->dataModel;
    ff->binding.fieldNumber = 2;
    ff->binding.valueType = kFTAlpha;
    UIManager* back = readBack(d);
    EXPECT_TRUE(back);
    return back;
  }
  // The report written and read back in the test's session, its tables open for design as the
  // desktop opens them (null when a step fails).
  UIManager* readBack(UIManager* d) {
    UIManager* back = read(write(d));
    if (!back) return nullptr;
    static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = session;
    return FMopenAllTables(back) == 0 ? back : nullptr;
  }
  // A new field of a band, named when a name is given, at a place of the band.
  static FormField* placeField(UIObject* band, const char* name, const LongRect& at) {
    UIObject* field = CreateObjectOfClass(0, FindUIClassInfo("Field"));
    if (name) UIOputName(field, name);
    UICinsertChild(band, field, 1, nullptr, 0);
    LongRect r = at;
    UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, field, &r);
    return static_cast<FormField*>(field);
  }
  // A field of a band bound to a field of a table, 3000 by 400 twips at a place of the band.
  static void addField(UIObject* band, const char* name, TableLink* link, std::uint16_t number, std::uint16_t type,
                       std::int32_t left) {
    FormField* ff = placeField(band, name, LongRect{left, 0, left + 3000, 400});
    ff->binding.kind = kFBTable;
    ff->binding.tableLink = link;
    ff->binding.fieldNumber = number;
    ff->binding.valueType = type;
  }
  // A report over six orders of three customers grouped by customer, the Sum and Count of the
  // amounts in the group footer and the report footer, written and read back with its tables
  // open for design (null when it cannot be made).
  UIManager* GroupedReport() {
    const std::vector<std::vector<std::string>> rows{{"A", "1", "111"},  {"A", "2", "222"},  {"B", "3", "4000"},
                                                     {"C", "4", "5005"}, {"C", "5", "6006"}, {"C", "6", "7007"}};
    if (testsupport::MakeZqeTable(db, "ORDERS.DB",
                                  {testsupport::ZqeField("Customer", ZQE_FLD_ALPHA, 10),
                                   testsupport::ZqeField("Id", ZQE_FLD_LONG), testsupport::ZqeField("Amount", ZQE_FLD_LONG)},
                                  {{"", {1, 2}}}, rows) != ZQE_OK)
      return nullptr;
    UIManager* d = NewReport("ORDERS.DB");
    if (!d) return nullptr;
    FormMgr* f = FMrecord(d);
    ReportBand* group = RMcreateBand(d);
    if (!group || BandSetGroupField(group, f->dataModel, 1) != 0) return nullptr;
    ReportBand* groupFooter = FMasBand(group->partnerBand);
    ReportBand* record = FMrecordBand(d);
    ReportBand* reportFooter = nullptr;
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandReport && !(b->bandFlags & kBandHeader)) reportFooter = b;
    if (!groupFooter || !record || !reportFooter) return nullptr;
    group->height = groupFooter->height = record->height = reportFooter->height = 500;
    BandRelayout(d);
    addField(group, "Customer", f->dataModel, 1, kFTAlpha, 0);
    addField(record, "Amount", f->dataModel, 3, kFTLong, 1000);
    auto summary = [&](ReportBand* band, const char* name, std::uint32_t op, std::int32_t left) {
      addField(band, name, f->dataModel, 3, kFTNumber, left);
      for (UIObject* o = static_cast<UIContainer*>(static_cast<UIObject*>(band))->first; o; o = o->next)
        if (FormField* ff = FFfield(o); ff && ff->binding.summaryOp == 0 && ff->binding.valueType == kFTNumber)
          ff->binding.summaryOp = op;
    };
    summary(groupFooter, "Sum", kFBSum, 1000);
    summary(groupFooter, "Count", kFBCount, 5000);
    summary(reportFooter, "Total", kFBSum, 1000);
    summary(reportFooter, "Orders", kFBCount, 5000);
    return readBack(d);
  }
  // The lines the grouped report's text output reads, blanks made one.
  const std::vector<std::string> groupedLines{"A",    "111",  "222",  "333.00 2.00",    "B",
                                              "4000", "4,000.00 1.00", "C", "5005", "6006",
                                              "7007", "18,018.00 3.00", "22,351.00 6.00"};
  // How often a text holds another, not overlapping.
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }
  // A file of the test's folder by its host path and by its path as the system names it, and a
  // file's contents.
  std::string host(const char* name) const { return hostRoot + "/" + name; }
  std::string dos(const char* name) const { return vrplat::DosPathOf(host(name)); }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The lines of a text, runs of blanks and tabs made one blank, empty lines left out.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text + "\n") {
      if (c == '\r') continue;
      if (c == '\n') {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) out.push_back(line);
        line.clear();
      } else if ((c != ' ' && c != '\t') || (!line.empty() && line.back() != ' ')) {
        line += (c == '\t') ? ' ' : c;
      }
    }
    return out;
  }
  static std::string className(UIObject* o) { return o && o->cls ? o->cls->className : ""; }
  // The names of the orders a placed page shows, read from the records it was composed with.
  static std::vector<std::string> names(UIManager* page, const RMcomposedPage& p) {
    std::vector<std::string> out;
    RMrunData* data = RMrunDataOf(page);
    TableLink* run = data && data->data && data->data->master() ? data->data->master()->link() : nullptr;
    for (const RMplacedBand& b : p.bands) {
      if (b.values.empty() || !run) continue;
      char text[32] = {};
      WORD blank = 0;
      ZqeGetField(run->cursor, 2, b.values.data(), text, &blank);
      out.push_back(text);
    }
    return out;
  }
  static std::int32_t shown(UIManager* page) {
    RMrunData* data = RMrunDataOf(page);
    return data && data->hasShown ? data->shown.index : -1;
  }
};

// A page of a report's preview drawn into a bitmap of its own (850 by 1100 pixels), read pixel by
// pixel; a position on the page in twips is a pixel through px.
class DrawnPage {
 public:
  DrawnPage(UIManager* page, const RMcomposedPage& composed) : page_(page) {
    screen_ = GetDC(nullptr);
    memory_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, kWidth, kHeight);
    kept_ = SelectObject(memory_, bitmap_);
    const HDC shown = page->dc;
    page->dc = memory_;
    RMdrawPage(page, composed);
    page->dc = shown;
  }
  ~DrawnPage() {
    SelectObject(memory_, kept_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
    ReleaseDC(nullptr, screen_);
  }
  DrawnPage(const DrawnPage&) = delete;
  DrawnPage& operator=(const DrawnPage&) = delete;
  COLORREF at(int x, int y) const { return GetPixel(memory_, x, y); }
  int px(std::int32_t twips) const { return int(std::int64_t(twips) * page_->scaleY / 65536); }
  static constexpr int kWidth = 850, kHeight = 1100;

 private:
  UIManager* page_;
  HDC screen_, memory_;
  HBITMAP bitmap_;
  HGDIOBJ kept_;
};

// The application's printer let go, and the fonts told that there is none: a printer set up
// after this is one the fonts have not heard of yet (whichever printer an earlier test's report
// set up for its measures).
inline void ForgetPrinter(HWND desktop) {
  for (int i = 0; i < 3; ++i) prnDeinitPrinter(desktop);
  fonPrinterChange(desktop);
}
// The test printer at the resolution as the only and default printer, set up as the
// application's: false when it cannot be.
inline bool SetUpTestPrinter(HWND desktop, int dpi) {
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
  vrplat::spool::RemoveTestPrinters();
  vrplat::spool::TestPrinter t;
  t.name = "Report Printer";
  t.isDefault = true;
  t.pdf = false;
  t.dpi = t.quality = dpi;
  vrplat::spool::AddTestPrinter(t);
  ForgetPrinter(desktop);
  return prnInitPrinter(desktop) != 0;
}
// The test printer as the only and default printer, its pages taken by the test (gDarkRows).
// The report print dialog that a print without options shows is accepted as it stands.
inline void UseTestPrinter(HWND desktop) {
  ASSERT_TRUE(SetUpTestPrinter(desktop, 72));
  vrplat::uidriver::AddDialogRule({"Print File", 0}, {vrplat::uidriver::PressButton(IDOK)});
  vrplat::gdi::SetPrintPath(&TakePages);
  gDarkRows.clear();
}
inline void DropTestPrinter(HWND desktop) {
  vrplat::gdi::SetPrintPath(nullptr);
  vrplat::spool::RemoveTestPrinters();
  ForgetPrinter(desktop);
}

class ReportPrinting : public ReportModes {
 protected:
  void SetUp() override {
    ReportModes::SetUp();
    UseTestPrinter(desk->window());
  }
  void TearDown() override {
    DropTestPrinter(desk->window());
    ReportModes::TearDown();
  }
  // The "PDF File" printer (at 96 dots an inch unless told) as the only and default printer,
  // pages no longer taken by the test: false when it cannot be set up.
  bool usePdfPrinter(int dpi = 96) {
    vrplat::gdi::SetPrintPath(nullptr);
    vrplat::spool::RemoveTestPrinters();
    vrplat::spool::TestPrinter t;
    t.name = "PDF File";
    t.driver = "VRPDF";
    t.isDefault = true;
    t.pdf = true;
    t.dpi = t.quality = dpi;
    vrplat::spool::AddTestPrinter(t);
    ForgetPrinter(desk->window());
    return prnInitPrinter(desk->window()) != 0;
  }
  // What pdftotext reads from a PDF file (with -layout when asked, and further options).
  static std::string pdfText(const std::string& pdf, bool layout, const std::string& options = "") {
    const std::string command =
        "pdftotext " + options + (layout ? " -layout '" : " '") + pdf + "' - 2>/dev/null";
    return testsupport::RunShell(command).output;
  }
  PrintOptions options(int copies, bool collate, bool backwards) {
    PrintOptions o{};
    o.copies = WORD(copies);
    o.step = 1;
    o.collate = collate ? 1 : 0;
    if (backwards) o.flags |= 0x8;
    return o;
  }
};
}  // namespace report_test
