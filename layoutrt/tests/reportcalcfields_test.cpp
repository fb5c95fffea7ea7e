// Calculated fields of a running report over the records of its bands, not over summaries: a
// record band's product and text of the order's fields, a group header's text of its group's
// customer, each shown for the record its band was composed with, in the preview and in the
// text output, and printed to a PDF file; and an expression that fails on a record.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelcomp/kelcomp.h"
#include "layoutrt/calc.h"
#include "../run/reportshown.h"
#include "reportfixture.h"

namespace reportcalcfields_test {
using namespace layoutrt;
using namespace report_test;

// The reports with calculated fields, over the report fixtures of the previews and file outputs
// (ReportModes) and of the printing (ReportPrinting).
template <class Base>
class WithCalculations : public Base {
 protected:
  static ReportBand* bandOf(UIManager* d, int kind, bool header) {
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kind && ((b->bandFlags & kBandHeader) != 0) == header) return b;
    return nullptr;
  }
  static FormField* named(UIObject* parent, const char* name) {
    if (!parent || !(parent->objectFlags & kUIOContainer)) return nullptr;
    for (UIObject* o = static_cast<UIContainer*>(parent)->first; o; o = o->next) {
      char own[256] = {};
      UIOgetName(o, own);
      if (FFisField(o) && std::string(own) == name) return FFfield(o);
      if (FormField* f = named(o, name)) return f;
    }
    return nullptr;
  }
  // A calculated field of a band at a place of it (placed again once defined: the definition
  // sizes the field to its binding).
  static void calculated(UIObject* band, const char* name, const LongRect& at, const char* expression) {
    FormField* f = Base::placeField(band, name, at);
    FieldBinding binding{};
    binding.kind = kFBCalculated;
    ASSERT_EQ(0, FFdefineField(f, &binding));
    ASSERT_EQ(1, FFsetCalculation(f, expression)) << expression;
    LongRect r = at;
    UIop<UICsetChildBoundsOp>(band, kSlotSetChildBounds)(band, f, &r);
    ASSERT_EQ(at.right - at.left, f->width);
  }
  // The grouped orders' report with calculated fields beside the amount of each order and the
  // customer of each group, saved and read back (the expressions' sources alone) with its
  // tables open for design: null when it cannot be made.
  UIManager* CalculatingReport(const char* recordExpression = "[ORDERS.Amount] * 2") {
    UIManager* d = this->GroupedReport();
    if (!d) return nullptr;
    ReportBand* record = FMrecordBand(d);
    ReportBand* group = bandOf(d, kBandGroup, true);
    if (!record || !group) return nullptr;
    calculated(record, "Twice", LongRect{4200, 0, 6200, 400}, recordExpression);
    calculated(record, "Label", LongRect{6500, 0, 9500, 400}, "\"Order \" + String([ORDERS.Id])");
    calculated(group, "Heading", LongRect{4200, 0, 8000, 400}, "\"Customer \" + [ORDERS.Customer]");
    if (testing::Test::HasFatalFailure()) return nullptr;
    UIManager* back = this->read(this->write(d));
    if (!back) return nullptr;
    static_cast<FormDocument*>(static_cast<UIObject*>(back))->session = this->session;
    return FMopenAllTables(back) == 0 ? back : nullptr;
  }
  static bool within(UIObject* o, const UIObject* band) {
    for (; o; o = o->container)
      if (o == band) return true;
    return false;
  }
  // What the fields show on the preview's pages, band by band as the preview draws them: for
  // each band with any of the fields, their texts joined by "|".
  // With `every` false, the page shown alone.
  static std::vector<std::string> previewed(UIManager* page, const std::vector<FormField*>& fields, bool every = true) {
    std::vector<std::string> out;
    RMrunData* data = RMrunDataOf(page);
    for (std::int32_t i = 0; data; ++i) {
      if (i > 0 && (!every || RMgotoPage(page, i, 0) != 0)) break;
      for (const RMplacedBand& placed : data->shown.bands) {
        RMshownRecord record(data->data, placed.values);
        RMshownSummaries summaries(placed.summaries);
        std::string texts;
        bool any = false;
        for (FormField* f : fields) {
          if (!within(f, placed.band)) continue;
          char text[256] = {};
          FFgetValueText(f, text);
          texts += (any ? "|" : "") + std::string(text);
          any = true;
        }
        if (any) out.push_back(texts);
      }
    }
    return out;
  }
};

class CalculatedFields : public WithCalculations<ReportModes> {};
class CalculatedPrinting : public WithCalculations<ReportPrinting> {};

TEST_F(CalculatedFields, EachBandShowsItsRecordsValuesInThePreviewAndTheTextOutput) {
  UIManager* d = CalculatingReport();
  ASSERT_TRUE(d);
  FormField *twice = named(d, "Twice"), *label = named(d, "Label"), *heading = named(d, "Heading");
  ASSERT_TRUE(twice && label && heading);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const std::vector<std::string> shown = previewed(page, {twice, label, heading});
  const std::vector<std::string> want{"Customer A", "222|Order 1",   "444|Order 2",   "Customer B",   "8000|Order 3",
                                      "Customer C", "10010|Order 4", "12012|Order 5", "14014|Order 6"};
  EXPECT_EQ(want, shown);
  // Drawn again after the run moved on, the first page's bands show their own records.
  ASSERT_EQ(0, RMgotoPage(page, 0, 0));
  EXPECT_EQ(want, previewed(page, {twice, label, heading}));
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));

  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("calculated.txt").c_str()));
  const std::vector<std::string> text{"A Customer A",  "111 222 Order 1",     "222 444 Order 2",     "333.00 2.00",
                                      "B Customer B",  "4000 8000 Order 3",   "4,000.00 1.00",       "C Customer C",
                                      "5005 10010 Order 4", "6006 12012 Order 5", "7007 14014 Order 6",
                                      "18,018.00 3.00", "22,351.00 6.00"};
  EXPECT_EQ(text, lines(slurp(host("calculated.txt"))));
}

// A report whose run reads the design's own orders (no groups, no sort): each record band of
// every page shows its order, a page composed again too.
TEST_F(CalculatedFields, AReportOverItsOwnMasterShowsEachPagesOrders) {
  UIManager* d = Report(4);  // three orders a page
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  ASSERT_NO_FATAL_FAILURE(calculated(record, "Named", LongRect{5500, 0, 9500, 400}, "\"Name: \" + [ORDERS.Name]"));
  FormField* named = this->named(d, "Named");
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  EXPECT_EQ(FMrecord(d)->dataModel, RMrunDataOf(page)->data->runMaster());
  const std::vector<std::string> want{"Name: O1", "Name: O2", "Name: O3", "Name: O4"};
  EXPECT_EQ(want, previewed(page, {named}));
  ASSERT_EQ(0, RMgotoPage(page, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"Name: O4"}), previewed(page, {named}, false));
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("own.txt").c_str()));
  EXPECT_EQ((std::vector<std::string>{"O1 Name: O1", "O2 Name: O2", "O3 Name: O3", "O4 Name: O4"}),
            lines(slurp(host("own.txt"))));
}

// A field that uses another calculated field's Value gets that field's value for the same
// record; two that use each other end their evaluation (neither calls the other again) and the
// report is written.
TEST_F(CalculatedFields, OneUsesAnothersValueAndACycleEnds) {
  UIManager* d = Report(3);
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  const struct {
    const char* name;
    std::int32_t left;
    const char* expression;
  } fields[] = {{"Tens", 4000, "[ORDERS.Id] * 10"},
                {"Next", 5500, "[ORDERS.Id] + 1"},
                {"One", 7000, "[ORDERS.Id] + 1"},
                {"Other", 8500, "[ORDERS.Id] + 1"}};
  for (const auto& f : fields)
    ASSERT_NO_FATAL_FAILURE(calculated(record, f.name, LongRect{f.left, 0, f.left + 1400, 400}, f.expression));
  // Each names the field it uses in place of its table reference.
  auto uses = [&](const char* user, const char* used) {
    FormField* f = named(d, user);
    ASSERT_TRUE(f);
    auto* refs = static_cast<AggregatorInfo*>(dsvtGetMethodParam(f, 24));
    ASSERT_TRUE(refs && refs->entries.size() == 1u);
    refs->entries[0].kind = 1;
    refs->entries[0].link = std::int32_t(static_cast<UIContainer*>(static_cast<UIObject*>(named(d, used)))->number);
    refs->entries[0].field = 88;
  };
  ASSERT_NO_FATAL_FAILURE(uses("Next", "Tens"));
  ASSERT_NO_FATAL_FAILURE(uses("One", "Other"));
  ASSERT_NO_FATAL_FAILURE(uses("Other", "One"));
  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("uses.txt").c_str()));
  const std::vector<std::string> got = lines(slurp(host("uses.txt")));
  ASSERT_EQ(3u, got.size());
  for (int i = 0; i < 3; ++i) {
    const std::string id = std::to_string(i + 1), tens = std::to_string(10 * (i + 1));
    EXPECT_EQ(0u, got[std::size_t(i)].find("O" + id + " " + tens + " " + std::to_string(10 * (i + 1) + 1)))
        << got[std::size_t(i)];
  }
}

// Back in design the fields evaluate nothing, and a second run shows the same values again.
TEST_F(CalculatedFields, ASecondRunShowsThemAgainAndDesignEvaluatesNothing) {
  UIManager* d = CalculatingReport();
  ASSERT_TRUE(d);
  FormField* twice = named(d, "Twice");
  ASSERT_TRUE(twice);
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("again.txt").c_str())) << "run " << run;
    const std::vector<std::string> got = lines(slurp(host("again.txt")));
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ("111 222 Order 1", got[1]) << "run " << run;
    EXPECT_EQ(kFDMNotRunMode, CallFFCalcEval(twice, 0));
  }
}

// An expression that cannot be worked out on a record (a customer's name times two) shows the
// error value on every record, as a form's field does, and the report's other fields go on
// showing their values.
TEST_F(CalculatedFields, AnExpressionThatFailsShowsTheErrorValue) {
  UIManager* d = CalculatingReport("[ORDERS.Customer] * 2");
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 3, 1, dos("failing.txt").c_str()));
  const std::vector<std::string> got = lines(slurp(host("failing.txt")));
  ASSERT_EQ(13u, got.size());
  EXPECT_EQ("A Customer A", got[0]);
  EXPECT_EQ("111 <Error> Order 1", got[1]);
  EXPECT_EQ("7007 <Error> Order 6", got[10]);
  EXPECT_EQ("22,351.00 6.00", got[12]);
}

// Printed to a "PDF File", the page shows every record's calculated values: what pdftotext reads
// is what the text output writes.
TEST_F(CalculatedPrinting, PrintedThePagesShowEveryRecordsValues) {
  if (system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  ASSERT_TRUE(usePdfPrinter());
  UIManager* d = CalculatingReport();
  ASSERT_TRUE(d);
  ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr));
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  const std::string pdf = host("calculated.pdf");
  prnPrinterSetOutput(vrplat::DosPathOf(pdf).c_str());
  PrintOptions o = options(1, true, false);
  ASSERT_EQ(0, RMprintRun(page, &o));
  std::string text = pdfText(pdf, true);
  std::replace(text.begin(), text.end(), '\f', '\n');
  EXPECT_EQ((std::vector<std::string>{"A Customer A", "111 222 Order 1", "222 444 Order 2", "333.00 2.00", "B Customer B",
                                      "4000 8000 Order 3", "4,000.00 1.00", "C Customer C", "5005 10010 Order 4",
                                      "6006 12012 Order 5", "7007 14014 Order 6", "18,018.00 3.00", "22,351.00 6.00"}),
            lines(text))
      << text;
  ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
}

}  // namespace reportcalcfields_test
