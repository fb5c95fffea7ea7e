// A report's scripts in its runs: a calculated field of the report footer calls a method of the
// report that counts its calls in a variable of the report's Var section. Every run starts the
// scripts afresh, so every run shows the count of its own calls.
#include "kelrun/sys/compinfo.h"
#include "layoutrt/calc.h"
#include "objsvc/methods.h"
#include "reportfixture.h"

namespace reportscripts_test {
using namespace report_test;

class ReportScripts : public ReportModes {
 protected:
  // What the report's calculated field shows on the last page of the run (empty when blank).
  static std::string lastPageValue(UIManager* page) {
    if (RMgotoPage(page, -1, 0) != 0) return "(no last page)";
    std::string shown;
    for (const RMplacedBand& b : RMrunDataOf(page)->shown.bands)
      for (const RMshownSummary& s : b.summaries)
        if (s.isCalculated && s.calculated && !(s.calculated->flags & kVPBlank)) {
          char buffer[64] = {};
          ValueProp v = *s.calculated;
          PRgetValueAsText(&v, buffer, sizeof buffer);
          shown = buffer;
        }
    return shown;
  }
  // A report over orders 1, 2 and 3 whose report footer shows SUM([ORDERS.Id]) * 100 plus what
  // the report's method calls() answers: how often it was called, counted in a variable of the
  // report's Var section.
  void countingReport(UIManager** report) {
    UIManager* d = *report = Report(3);
    ASSERT_TRUE(d);
    ReportBand* footer = nullptr;
    for (UIObject* o = d->first; o; o = o->next)
      if (ReportBand* b = FMasBand(o); b && b->bandKind == kBandReport && !(b->bandFlags & kBandHeader)) footer = b;
    ASSERT_TRUE(footer);
    footer->height = 400;
    BandRelayout(d);
    FormField* c = placeField(footer, "Calls", LongRect{0, 0, 2000, 300});
    FieldBinding binding{};
    binding.kind = kFBCalculated;
    ASSERT_EQ(0, FFdefineField(c, &binding));
    ASSERT_EQ(0, dsvtSetMethodByName(d, "Var", "var\r\n  n LongInt\r\nendVar"));
    ASSERT_EQ(0, dsvtSetMethodByName(d, "calls",
                                     "method calls() LongInt\r\n"
                                     "  if n.isAssigned() then n = n + 1 else n = 1 endIf\r\n"
                                     "  return n\r\n"
                                     "endMethod"));
    ASSERT_EQ(1, FFsetCalculation(c, "SUM([ORDERS.Id]) * 100 + calls()"))
        << getCompileTimes()->ErrorMessage;
  }
  // What the calculated field shows in each of that many runs, each previewed and closed.
  void runs(UIManager* d, int count, std::vector<std::string>* shown) {
    for (int run = 0; run < count; ++run) {
      ASSERT_EQ(0, RMmodeChange(d, 2, 0, nullptr)) << "run " << run;
      UIManager* page = RMpageDocument(d);
      ASSERT_TRUE(page);
      shown->push_back(lastPageValue(page));
      ASSERT_EQ(0, RMmodeChange(page, 0, 0, nullptr));
    }
  }
};

TEST_F(ReportScripts, EveryRunStartsTheReportsScriptsAfresh) {
  UIManager* d = nullptr;
  ASSERT_NO_FATAL_FAILURE(countingReport(&d));
  std::vector<std::string> runs;
  ASSERT_NO_FATAL_FAILURE(this->runs(d, 3, &runs));
  // The method ran: the sum of the ids (6) times 100 and the calls the run made.
  const double first = std::atof(runs[0].c_str());
  EXPECT_GT(first, 600) << runs[0];
  EXPECT_LT(first, 700) << runs[0];
  EXPECT_EQ((std::vector<std::string>{runs[0], runs[0], runs[0]}), runs) << "the count begins again every run";
  // Back in design the report holds no module of a run, and its next run compiles it again.
  EXPECT_EQ(nullptr, DsvtDocumentOf(d)->bound);
}

// A delivered report keeps the module it was delivered with: it has no sources to compile
// again, so its runs go on with the module and its data.
TEST_F(ReportScripts, ADeliveredReportKeepsItsModuleFromRunToRun) {
  UIManager* d = nullptr;
  ASSERT_NO_FATAL_FAILURE(countingReport(&d));
  int errors = 0;
  kelexec::kelDLLComp* writer = nullptr;
  DsvtDocumentOf(d)->state |= kDocNeedsCompile;
  ASSERT_EQ(0, dsvtCompile(d, 0, &errors, 1, &writer));
  ASSERT_EQ(0, errors);
  ASSERT_TRUE(DsvtDocumentOf(d)->bound);
  dsvtHideSource(d);
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentFlags |= kFMDelivered;
  std::vector<std::string> runs;
  this->runs(d, 2, &runs);
  dsvtRestoreSource(d);
  ASSERT_EQ(2u, runs.size());
  EXPECT_NE("", runs[0]);
  EXPECT_GT(std::atof(runs[1].c_str()), std::atof(runs[0].c_str())) << "the count goes on: " << runs[0] << ", " << runs[1];
  EXPECT_TRUE(DsvtDocumentOf(d)->bound);
}
}  // namespace reportscripts_test
