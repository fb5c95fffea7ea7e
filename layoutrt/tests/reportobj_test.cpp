// Report values driven by scripts over a saved report of three orders: opened into its preview,
// run and back to design, printed with a Record or a DynArray of print options (copies made by
// the engine while the printer makes one of each page, its settings back afterwards), printed by
// file name on a printer named by its port, its preview switched on and off, and published to
// files whose names get the format's extension; reports and forms opened with an SQL or query
// text in place of their saved table.
#include <cstring>
#include <string>
#include <vector>

#include "kelrun/FORM/exportdoc.h"
#include "kelrun/FORM/printinfo.h"
#include "layoutrt/display.h"
#include "layoutrt/reportscript.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/runmode.h"
#include "reportfixture.h"
#include "win32/gdisurface.h"
#include "win32/winspool.h"

namespace reportobj_test {
using namespace report_test;

// What the print path saw of each document printed: its printer and copies, and its pages.
struct Printed {
  std::string printer;
  int copies = 0;
  int pages = 0;
};
inline std::vector<Printed> gPrinted;
inline int TakeDocument(HDC printer, const char*, int pages) {
  Printed p;
  DEVMODEA mode{};
  if (vrplat::gdi::PrintedDeviceMode(printer, mode)) {
    p.printer = reinterpret_cast<const char*>(mode.dmDeviceName);
    p.copies = mode.dmCopies;
  }
  p.pages = pages;
  gPrinted.push_back(p);
  return 1;
}

class ReportValues : public ReportPrinting {
 protected:
  void SetUp() override {
    ReportPrinting::SetUp();
    gPrinted.clear();
    vrplat::gdi::SetPrintPath(&TakeDocument);
  }
  void TearDown() override {
    closeRuns();
    ReportPrinting::TearDown();
  }
  // Ends every report the scripts left open: a run back to design, the document destroyed with
  // its window.
  static BOOL CALLBACK closeOne(HWND w, LPARAM) {
    if (UIManager* d = FDMdocumentOfWindow(w)) {
      if (UIManager* page = RMpageDocument(d)) {
        UIManager* design = RMrunOf(page)->partner;
        RMmodeChange(page, 0, 0, nullptr);
        d = design;
      }
      if (d && FMrecord(d)) UIOdestroy(d);
      if (IsWindow(w)) DestroyWindow(w);
      return TRUE;
    }
    EnumChildWindows(w, closeOne, 0);
    return TRUE;
  }
  // The first document of the kind open in a window on the desktop, or null.
  UIManager* openDocument(int kind) {
    struct Search {
      int kind;
      UIManager* found;
    } s{kind, nullptr};
    struct Find {
      static BOOL CALLBACK one(HWND w, LPARAM p) {
        auto* s = reinterpret_cast<Search*>(p);
        UIManager* d = FDMdocumentOfWindow(w);
        if (d && FMrecord(d) && int(static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType) == s->kind) {
          s->found = d;
          return FALSE;
        }
        return TRUE;
      }
    };
    EnumChildWindows(desk->window(), Find::one, reinterpret_cast<LPARAM>(&s));
    return s.found;
  }
  void closeRuns() {
    EnumChildWindows(desk->window(), closeOne, 0);
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // The report of three orders a page (one page by default) saved in the working folder: its
  // file name.
  std::string savedReport(int orders = 3) {
    UIManager* d = Report(orders);
    EXPECT_TRUE(d);
    if (!d) return "";
    const std::string path = Path("ORDERS");
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType = DOCKIND_REPORT;
    FMsetDocumentPath(d, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(d, 1));
    return path + ".rsl";
  }
  static std::string literal(const std::string& path) {
    std::string out = "\"";
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  }
  // A script run with its declarations: its formReturn value, or the code of the error that
  // stopped it.
  long play(const std::string& body, const std::string& declarations) {
    const std::string text = "try\r\n" + body +
                             "\r\nonFail\r\n  nErr = errorCode()\r\n  if nErr < 0 then nErr = nErr + 65536 endIf\r\n"
                             "  formReturn(nErr)\r\nendTry";
    std::string decl = declarations;
    decl.insert(decl.rfind("endVar"), "nErr LongInt ");
    return ExecuteStringInternal(text.c_str(), decl.c_str());
  }
  // A second printer beside the default one.
  void addSecondPrinter() {
    vrplat::spool::TestPrinter t;
    t.name = "Second Printer";
    t.port = "LPT2:";
    t.pdf = false;
    t.dpi = t.quality = 72;
    vrplat::spool::AddTestPrinter(t);
    for (int i = 0; i < 3; ++i) prnDeinitPrinter(desk->window());
    ASSERT_NE(0, prnInitPrinter(desk->window()));
  }
  int printerCopies() {
    PrinterSettings s{};
    EXPECT_EQ(0, prnGetPrinterSettings(desk->window(), &s));
    return s.copies;
  }
  void setPrinterCopies(int copies) {
    PrinterSettings s{};
    ASSERT_EQ(0, prnGetPrinterSettings(desk->window(), &s));
    s.copies = short(copies);
    ASSERT_EQ(0, prnSetPrinterSettings(desk->window(), &s));
    ASSERT_EQ(copies, printerCopies());
  }
  std::string currentPrinter() {
    PrinterEntry e{};
    EXPECT_EQ(0, prnGetPrinterName(desk->window(), &e));
    return e.name;
  }
};

// Print options that are all unset leave the report's own print settings as they are (one copy
// made by the engine); options that are set replace theirs.
TEST_F(ReportValues, UnsetPrintOptionsLeaveTheReportsSettings) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  PrintOptions own{}, laid{};
  RMprintSettingsOf(d, &own);
  laid = own;
  ReportPrintInfo unset;
  ReportPrintInfoUnset(&unset);
  RMapplyPrintInfo(unset, &laid);
  own.copies = 1;
  EXPECT_EQ(0, std::memcmp(&own, &laid, sizeof own));
  ReportPrintInfo set = unset;
  set.startPage = 2;
  set.nCopies = 3;
  set.printBackwards = 1;
  set.printerMakesCopies = 1;
  std::strcpy(set.pageRanges, "1-2");
  RMapplyPrintInfo(set, &laid);
  // (The record is packed: its fields are read by value.)
  EXPECT_EQ(2, LONG{laid.firstPage});
  EXPECT_EQ(3, int{laid.copies});
  EXPECT_EQ(0x18, laid.flags & 0x18);
  EXPECT_STREQ("1-2", laid.pageRange);
  EXPECT_EQ(LONG{own.lastPage}, LONG{laid.lastPage});
}

// open previews the report and the value holds its run; run, design and isDesign follow the
// report's mode; the value's own methods answer as a display value's.
TEST_F(ReportValues, OpenRunDesignAndTheValueMethods) {
  const std::string file = savedReport();
  const std::string decl = "var r Report endVar";
  EXPECT_EQ(1, play("if r.open(" + literal(file) + ") and not r.isDesign() and r.isPrintPreview() and "
                    "r.currentPage() = 1 then formReturn(1) else formReturn(2) endIf",
                    decl));
  closeRuns();
  EXPECT_EQ(3, play("if not r.load(" + literal(file) + ") or not r.isDesign() then formReturn(4) return endIf\r\n"
                    "if r.currentPage() <> 0 or r.isPrintPreview() then formReturn(5) return endIf\r\n"
                    "if not r.run() or r.isDesign() or r.currentPage() <> 1 then formReturn(6) return endIf\r\n"
                    "if not r.design() or not r.isDesign() then formReturn(7) return endIf\r\n"
                    "if r.DataType() <> \"Report\" or not r.isFixedType() then formReturn(8) return endIf\r\n"
                    "r.close() if r.isAssigned() then formReturn(9) return endIf formReturn(3)",
                    decl));
}

// view previews a report file in a window of its own at the place given, and the value holds it;
// a place that is not a number opens nothing.
TEST_F(ReportValues, ViewShowsAReportFileInAWindowOfItsOwn) {
  const std::string file = savedReport();
  const std::string decl = "var r Report endVar";
  EXPECT_EQ(1, play("if r.view(" + literal(file) + ", PrintNoLock, 10, 20, 400, 300) and r.isPrintPreview() and "
                    "r.currentPage() = 1 then formReturn(1) else formReturn(2) endIf",
                    decl));
  EXPECT_EQ(3, play("if r.view(" + literal(file) + ", PrintNoLock, \"left\", 20, 400, 300) or r.isAssigned() then "
                    "formReturn(4) else formReturn(3) endIf",
                    decl));
}

// MoveToPage turns a previewed report to the page given; a page past its end answers False and
// leaves the page shown; a page that is not assigned raises 34832.
TEST_F(ReportValues, MoveToPageTurnsThePreviewToThePageGiven) {
  const std::string file = savedReport(7);
  const std::string decl = "var r Report p SmallInt endVar";
  EXPECT_EQ(1, play("r.open(" + literal(file) + ")\r\n"
                    "if not r.MoveToPage(3) or r.currentPage() <> 3 then formReturn(2) return endIf\r\n"
                    "if r.MoveToPage(4) or r.currentPage() <> 3 then formReturn(3) return endIf\r\n"
                    "if not r.MoveToPage(\"1\") or r.currentPage() <> 1 then formReturn(4) return endIf\r\n"
                    "formReturn(1)",
                    decl));
  EXPECT_EQ(34832, play("r.open(" + literal(file) + ") r.MoveToPage(p) formReturn(5)", decl));
}

// printPreview(0) turns the preview on only when it is off, printPreview(1) off only when it is
// on; another value answers False; a value that is not a number raises 34840.
TEST_F(ReportValues, PrintPreviewSwitchesOnlyWhatIsToBeSwitched) {
  const std::string file = savedReport();
  const std::string decl = "var r Report endVar";
  EXPECT_EQ(1, play("r.open(" + literal(file) + ")\r\n"
                    "if r.printPreview(0) then formReturn(2) return endIf\r\n"
                    "if r.printPreview(5) then formReturn(3) return endIf\r\n"
                    "if not r.printPreview(1) or r.isPrintPreview() or not r.isDesign() then formReturn(4) return endIf\r\n"
                    "if r.printPreview(1) then formReturn(5) return endIf\r\n"
                    "if not r.printPreview(0) or not r.isPrintPreview() then formReturn(6) return endIf\r\n"
                    "formReturn(1)",
                    decl));
  EXPECT_EQ(34840, play("r.open(" + literal(file) + ") r.printPreview(\"on\") formReturn(7)", decl));
}

// print(Record) with a Record of no print option prints the running report once with its own settings.
TEST_F(ReportValues, AnEmptyRecordPrintsTheRunningReportWithItsOwnSettings) {
  const std::string file = savedReport();
  EXPECT_EQ(1, play("if r.open(" + literal(file) + ") and r.print(o) then formReturn(1) else formReturn(2) endIf",
                    "var r Report o Record note String endRecord endVar"));
  ASSERT_EQ(1u, gPrinted.size());
  EXPECT_EQ(1, gPrinted[0].pages);
  EXPECT_EQ("Report Printer", gPrinted[0].printer);
}

// makeCopies and nCopies 3 on a printer that makes copies: the engine prints three copies of
// each page while the printer makes one, and the printer's copies setting is back afterwards.
// A printer asked to make the copies prints each page once and makes the copies itself.
TEST_F(ReportValues, CopiesMadeByTheEngineOrByThePrinter) {
  const std::string file = savedReport();
  ASSERT_NO_FATAL_FAILURE(setPrinterCopies(2));
  const std::string decl = "var r Report o Record name String makeCopies Logical nCopies SmallInt endRecord endVar";
  EXPECT_EQ(1, play("o.name = " + literal(file) + " o.makeCopies = True o.nCopies = 3\r\n"
                    "if r.print(o) then formReturn(1) else formReturn(2) endIf",
                    decl));
  ASSERT_EQ(1u, gPrinted.size());
  EXPECT_EQ(3, gPrinted[0].pages);
  EXPECT_EQ(1, gPrinted[0].copies);
  EXPECT_EQ(2, printerCopies()) << "the printer's copies are back";
  gPrinted.clear();
  EXPECT_EQ(1, play("o.name = " + literal(file) + " o.makeCopies = False o.nCopies = 3\r\n"
                    "if r.print(o) then formReturn(1) else formReturn(2) endIf",
                    decl));
  ASSERT_EQ(1u, gPrinted.size());
  EXPECT_EQ(1, gPrinted[0].pages);
  EXPECT_EQ(3, gPrinted[0].copies);
  EXPECT_EQ(2, printerCopies());
  // A print that fails (no such report) puts the printer's copies back as well.
  EXPECT_EQ(2, play("o.name = " + literal(Path("NOSUCH.rsl")) + " o.makeCopies = True o.nCopies = 3\r\n"
                    "if r.print(o) then formReturn(1) else formReturn(2) endIf",
                    decl));
  EXPECT_EQ(1u, gPrinted.size());
  EXPECT_EQ(2, printerCopies());
}

// The DynArray form reads its keys in any letter case; without a report and a name it raises
// 35003; a restart option outside 0..4 raises 34074.
TEST_F(ReportValues, TheDynArrayFormAndTheRefusedOptions) {
  const std::string file = savedReport();
  const std::string decl = "var r Report d DynArray[] AnyType o Record name String restartOptions SmallInt endRecord endVar";
  EXPECT_EQ(1, play("d[\"NAME\"] = " + literal(file) + " d[\"NCOPIES\"] = 2 d[\"MakeCopies\"] = True\r\n"
                    "if r.print(d) then formReturn(1) else formReturn(2) endIf",
                    decl));
  ASSERT_EQ(1u, gPrinted.size());
  EXPECT_EQ(2, gPrinted[0].pages);
  EXPECT_EQ(35003, play("r.print(o) formReturn(3)", decl)) << "no report and no name: 35003";
  EXPECT_EQ(34074, play("o.name = " + literal(file) + " o.restartOptions = 5 r.print(o) formReturn(4)", decl));
  EXPECT_EQ(1u, gPrinted.size());
}

// print(fileName, printer) with the port of another printer prints there once and makes the
// previous printer current again; a restart option outside 0..4 raises 34074.
TEST_F(ReportValues, APrinterNamedByItsPortPrintsThisPrintOnly) {
  const std::string file = savedReport();
  ASSERT_NO_FATAL_FAILURE(addSecondPrinter());
  ASSERT_EQ("Report Printer", currentPrinter());
  const std::string decl = "var r Report endVar";
  EXPECT_EQ(1, play("if r.print(" + literal(file) + ", \"LPT2:\") then formReturn(1) else formReturn(2) endIf", decl));
  ASSERT_EQ(1u, gPrinted.size());
  EXPECT_EQ("Second Printer", gPrinted[0].printer);
  EXPECT_EQ(1, gPrinted[0].pages);
  EXPECT_EQ("Report Printer", currentPrinter());
  EXPECT_EQ(1, play("if r.print(" + literal(file) + ") then formReturn(1) else formReturn(2) endIf", decl));
  ASSERT_EQ(2u, gPrinted.size());
  EXPECT_EQ("Report Printer", gPrinted[1].printer);
  EXPECT_EQ(34074, play("r.print(" + literal(file) + ", 7) formReturn(3)", decl));
}

// publishTo: a name without extension gets the format's, one with an extension keeps it;
// formats 5 and 9, a report in design and a name that is not text answer False and write
// nothing; formats 7 and 8 write the report as HTML. The export type is set only when written.
TEST_F(ReportValues, PublishToAddsTheFormatsExtensionAndRefusesWhatItCannotWrite) {
  const std::string file = savedReport();
  const std::string decl = "var r Report s String endVar";
  const std::string open = "if not r.open(" + literal(file) + ") then formReturn(9) return endIf\r\n";
  EXPECT_EQ(1, play(open + "if r.publishTo(" + literal(Path("plain")) + ", 6) and r.publishTo(" +
                        literal(Path("kept.txt")) + ", 1) and r.publishTo(" + literal(Path("page")) +
                        ", 8) then formReturn(1) else formReturn(2) endIf",
                    decl));
  EXPECT_NE(std::string::npos, slurp(host("work/plain.txt")).find("O1"));
  EXPECT_EQ(0u, slurp(host("work/kept.txt")).find("{\\rtf1"));
  const std::string html = slurp(host("work/page.htm"));
  EXPECT_NE(std::string::npos, html.find("<HTML>")) << html.substr(0, 200);
  SetExportDocType(99);
  EXPECT_EQ(3, play(open + "if r.publishTo(" + literal(Path("five")) + ", 5) or r.publishTo(" + literal(Path("nine")) +
                        ", 9) or r.publishTo(s, 6) then formReturn(4) return endIf\r\n"
                        "r.printPreview(1)\r\n"
                        "if r.publishTo(" + literal(Path("design")) + ", 6) then formReturn(5) return endIf formReturn(3)",
                    decl));
  EXPECT_EQ(99, GetExportDocType()) << "nothing was written";
  EXPECT_EQ("", slurp(host("work/design.txt")));
  // The word-processor formats are converted from the report's RTF: Word 97 is written; Ami Pro,
  // which no converter here writes, is not, and the answer is False.
  EXPECT_EQ(6, play(open + "if r.publishTo(" + literal(Path("letter")) + ", 3) then formReturn(6) else formReturn(7) endIf",
                    decl));
  EXPECT_EQ(0u, slurp(host("work/letter.doc")).find("\xD0\xCF\x11\xE0"));
  EXPECT_EQ(7, play(open + "if r.publishTo(" + literal(Path("memo")) + ", 4) then formReturn(6) else formReturn(7) endIf",
                    decl));
  EXPECT_EQ(7, GetExportDocType());
  EXPECT_EQ("", slurp(host("work/memo.sam")));
}

// A report opened with an SQL text runs over its answer: the two orders it selects of five are
// what its text output shows. A text that does not run opens nothing and answers False.
TEST_F(ReportValues, AReportOpenedWithAnSqlTextShowsTheRowsItSelects) {
  const std::string file = savedReport(5);
  const std::string decl = "var r Report o Record NAME String SQLSTRING String endRecord endVar";
  const std::string out = Path("selected.txt");
  EXPECT_EQ(1, play("o.NAME = " + literal(file) + " o.SQLSTRING = \"SELECT * FROM ORDERS WHERE Id = 2 OR Id = 4\"\r\n"
                    "if not r.open(o) or r.isDesign() then formReturn(2) return endIf\r\n"
                    "if not r.writeText(" + literal(out) + ") then formReturn(3) return endIf formReturn(1)",
                    decl));
  const std::string text = slurp(host("work/selected.txt"));
  for (const char* name : {"O2", "O4"}) EXPECT_EQ(1u, count(text, name)) << name << "\n" << text;
  for (const char* name : {"O1", "O3", "O5"}) EXPECT_EQ(0u, count(text, name)) << name << "\n" << text;
  closeRuns();
  EXPECT_EQ(4, play("o.NAME = " + literal(file) + " o.SQLSTRING = \"SELECT Nope FROM NOTHERE\"\r\n"
                    "if r.open(o) or r.isAssigned() then formReturn(5) else formReturn(4) endIf",
                    decl));
  EXPECT_EQ(nullptr, openDocument(DOCKIND_REPORT)) << "nothing is left open";
  // The report's own file is as it was: opened without a text it shows all five.
  EXPECT_EQ(1, play("if r.open(" + literal(file) + ") and r.writeText(" + literal(out) +
                    ") then formReturn(1) else formReturn(2) endIf",
                    "var r Report endVar"));
  EXPECT_EQ(1u, count(slurp(host("work/selected.txt")), "O5"));
}

// A form opened with a query text runs over the query's answer in place of its saved table; a
// query that does not run leaves the form closed and the value unbound.
TEST_F(ReportValues, AFormOpenedWithAQueryTextRunsOverItsAnswer) {
  Orders("ORDERS.DB", 5);
  UIManager* d = Form("ORDERS.DB");
  add(d, "Page", "Page1");
  const std::string path = Path("ASKED");
  FMsetDocumentPath(d, path.c_str(), path.c_str());
  ASSERT_EQ(1, SaveDesign(d, 1)) << lastMessage();
  const std::string decl = "var f Form o Record NAME String QUERYSTRING String endRecord endVar";
  const std::string open = "o.NAME = " + literal(path) + "\r\n";
  EXPECT_EQ(1, play(open + "o.QUERYSTRING = \"Query\\n\\nORDERS.DB | Id | Name |\\n | Check > 3 | Check |\\n\\nEndQuery\\n\"\r\n"
                    "if f.open(o) and not f.isDesign() then formReturn(1) else formReturn(2) endIf",
                    decl));
  UIManager* form = openDocument(DOCKIND_FORM);
  ASSERT_TRUE(form);
  TableLink* master = FMrecord(form)->dataModel;
  EXPECT_EQ(DWORD(TLO_QBE), master->linkOptions & TLO_QUERY_KINDS);
  EXPECT_EQ(4, LongOf(master, 1));
  ASSERT_EQ(0, Action(form, 3072));  // DataNextRecord
  EXPECT_EQ("O5", TextOf(master, 2));
  EXPECT_NE(0, Action(form, 3072)) << "the answer ends there";
  closeRuns();
  EXPECT_EQ(3, play(open + "o.QUERYSTRING = \"Query\\n\\nORDERS.DB | Nope |\\n | Check |\\n\\nEndQuery\\n\"\r\n"
                    "if f.open(o) or f.isAssigned() then formReturn(4) else formReturn(3) endIf",
                    decl));
  EXPECT_EQ(nullptr, openDocument(DOCKIND_FORM));
}

}  // namespace reportobj_test
