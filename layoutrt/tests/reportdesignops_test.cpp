// Report design operations: the default design of a report made by the designer, a form opened
// as a report, the mode switch between design and preview, page breaks that may cross no object
// and objects that may span no page break, copied band pairs, the notice of a new group band, and
// page breaks and group bands made by a script.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "designframe.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/ui/display.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/commands.h"
#include "layoutrt/convert.h"
#include "layoutrt/field.h"
#include "layoutrt/quickreport.h"
#include "layoutrt/selection.h"
#include "reportfixture.h"

namespace reportdesignops_test {
using namespace layoutrt;

// Drives the design operations of reports against real documents and tables, and judges them by
// the bands, flags, geometry and error codes they leave. A test usually writes its table with
// Orders, gets a document from the fixture or from CreateDesignManager, and then works on the
// bands below it. Documents that a test creates itself go into docs. Positions come in two
// systems: an object lies relative to its container, while page breaks and hit points are given in
// the report, so the band's top is added.
class DesignOps : public report_test::ReportModes {
 protected:
  // Keeps the order of the document's children and skips those FMasBand gives null for. The tests
  // rely on that order: in the default design index 1 is the page header.
  static std::vector<ReportBand*> bands(UIManager* d) {
    std::vector<ReportBand*> out;
    for (UIObject* o : children(d))
      if (ReportBand* b = FMasBand(o)) out.push_back(b);
    return out;
  }
  // The geometry is set before the box is inserted, relative to the parent it is given, which may
  // be another box as well as a band. The third argument of UICinsertChild is 1 to insert and 0 to
  // take out.
  static UIObject* boxIn(UIObject* band, std::int32_t top, std::int32_t height, std::int32_t width = 1440) {
    UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    box->left = 0;
    box->top = top;
    box->width = width;
    box->height = height;
    UICinsertChild(band, box, 1, nullptr, 0);
    return box;
  }
  // Reads the newest entry of the previous error stack, not of the current one, and answers 0 when
  // that stack is empty. It serves operations that report a refusal by a null result and leave the
  // reason behind.
  DWORD lastError() const {
    return app->prevErrorStack.count ? app->prevErrorStack.entries[app->prevErrorStack.count - 1].code : 0;
  }
  // The operation is looked up from the object at each call, so the same call still fits after a
  // mode switch has changed the document's class. For command 7400, b is 0 to enter run mode and 1
  // to leave it.
  static int command(UIManager* d, std::uint32_t id, std::uint32_t b = 0) {
    return UIop<UIOmenuCommandOp>(d, kSlotMenuCommand)(d, id, b);
  }
};

TEST_F(DesignOps, ANewReportOfTheDesignerHasTheDefaultDesignAndKeepsTheRestartOptionsItsTablesAllow) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, DOCKIND_REPORT, DOCKIND_REPORT, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  const FormMgr* f = FMrecord(d);
  EXPECT_EQ(std::uint32_t(DOCKIND_REPORT), static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentType);
  EXPECT_TRUE(f->documentFlags & kFMDocReport);
  const std::vector<ReportBand*> b = bands(d);
  ASSERT_EQ(5u, b.size());
  // The kinds mirror around the record band: report and page headers before it, page and report
  // footers after it. A header and its footer share one kind, so position alone tells them apart.
  const std::uint32_t kinds[5] = {kBandReport, kBandPage, kBandRecord, kBandPage, kBandReport};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(kinds[i], b[std::size_t(i)]->bandKind) << i;
  EXPECT_EQ(0x20u, f->documentFlags & kFMDocRefreshBits) << "no option chosen: the tables are not locked";

  // The default design keeps an option the data model gives and drops the others.
  Orders("ORDERS.DB", 1);
  struct Case {
    const char* what;
    bool table;
    std::uint32_t before, after;
  };
  // A chosen option survives when the data model allows it, even as two bits: 0x140 stays 0x140.
  // With no bit set, entering design mode fills in 0x20.
  for (const Case& c : {Case{"restart over a native table", true, 0x40, 0x40},
                        Case{"return over a native table", true, 0x140, 0x140},
                        Case{"from a copy without tables", false, 0x80, 0x80},
                        Case{"none chosen", true, 0, 0x20}}) {
    UIManager* r = c.table ? NewReport("ORDERS.DB") : static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
    ASSERT_TRUE(r) << c.what;
    if (!c.table) docs.push_back(r);
    FormMgr* rf = FMrecord(r);
    // The whole option group is cleared first, so a bit left from creation can't mix with the
    // case: 0x20 already set and 0x40 wanted gives 0x40, not 0x60.
    rf->documentFlags = (rf->documentFlags & ~kFMDocRefreshBits) | c.before;
    ASSERT_EQ(0, RMdesignMode(r)) << c.what;
    EXPECT_EQ(c.after, rf->documentFlags & kFMDocRefreshBits) << c.what;
  }

  // Made over a table, the report opens it for design.
  FMnewDesignSpec spec{};
  spec.dataModel = FMcreateTableLink(session, Path("ORDERS.DB").c_str());
  spec.dataModel->linkOptions |= 0x0001;
  // Sizes are in twips, 1440 to the inch: a page of 8.5 by 11 inches with half an inch free on
  // every side, as 12240 - 720 = 11520 and 15840 - 720 = 15120.
  spec.layout.pageWidth = 12240;
  spec.layout.pageHeight = 15840;
  spec.layout.printable = LongRect{720, 720, 11520, 15120};
  spec.layout.kind = 2;
  UIManager* over = CreateDesignManager(desk->window(), nullptr, 0, DOCKIND_REPORT, DOCKIND_REPORT, &spec, nullptr);
  ASSERT_TRUE(over);
  docs.push_back(over);
  // The macro takes its arguments by reference, and a reference can't bind to a member of a packed
  // record, so the value is copied into a local first.
  const unsigned fields = spec.dataModel->cursorProps.fields;  // a packed record
  EXPECT_EQ(2u, fields);
  EXPECT_EQ(5u, bands(over).size());
}

TEST_F(DesignOps, AFormOpenedAsAReportShowsItsBandLabelsAsTheDesignerPrefers) {
  Orders("ORDERS.DB", 1);
  struct Case {
    const char* what;
    std::uint32_t preference;
    bool table, labels;
  };
  // Preference 0 turns the labels on even over a table. With 0x2 the data model decides: a report
  // with a table goes without labels and one without tables gets them.
  const Case cases[] = {{"labels preferred", 0, true, true},
                        {"labels left to the data model, over a table", 0x2, true, false},
                        {"labels left to the data model, without tables", 0x2, false, true}};
  int n = 0;
  for (const Case& c : cases) {
    UIManager* form = c.table ? Form("ORDERS.DB") : newDocument();
    if (c.table) ASSERT_EQ(0, FMopenAllTables(form));
    UIObject* page = FormPageAdd(form);
    ASSERT_TRUE(page);
    UIObject* box = add(page, "Box", "Box1");
    box->left = 1440, box->top = 300, box->width = 1440, box->height = 360;
    // The counter gives every case its own name, Conv1 to Conv3, so no case can open the design
    // saved by an earlier one.
    const std::string bare = Path(("Conv" + std::to_string(++n)).c_str());
    FMsetDocumentPath(form, bare.c_str(), bare.c_str());
    // The report below is opened from the saved .fsl file, not from the form in memory, so the box
    // must be placed and the path set before this save.
    ASSERT_EQ(1, SaveDesign(form, 0)) << c.what;
    // The call names no document, so the preference has to be set before the report is opened,
    // which is when the labels are decided.
    RMsetDesignPreference(c.preference);
    UIManager* report = CreateDesignManager(desk->window(), (bare + ".fsl").c_str(), 0, DOCKIND_FORM, DOCKIND_REPORT,
                                            nullptr, nullptr);
    ASSERT_TRUE(report) << c.what;
    docs.push_back(report);
    EXPECT_EQ(c.labels, (FMrecord(report)->documentFlags & kFMDocBandLabels) != 0) << c.what;
    ReportBand* record = FMrecordBand(report);
    ASSERT_TRUE(record) << c.what;
    const std::vector<UIObject*> inside = children(record);
    ASSERT_EQ(1u, inside.size()) << c.what;
    // With labels the object sits below the record band's upper strip and above its lower one.
    const std::int32_t strip = c.labels ? kBandLabelHeight : 0;
    EXPECT_EQ(300 + strip, inside[0]->top) << c.what;
    // One strip is already in the object's top, and the second is the lower one. The box ends at
    // 300 + 360 = 660 without labels, so with them the band must be at least 660 plus two strips
    // high.
    EXPECT_LE(inside[0]->top + inside[0]->height + strip, record->height) << c.what;
    // The labels hidden (as a run hides them), the object still lies inside the band.
    if (c.labels) {
      // Hiding the labels has to move the contents up by the strip they were pushed down by, which
      // brings the box back to the 300 it had in the form.
      ToggleBandLables(report);
      EXPECT_EQ(300, inside[0]->top) << c.what;
      EXPECT_LE(inside[0]->top + inside[0]->height, record->height) << c.what;
    }
  }
}

TEST_F(DesignOps, TheModeSwitchPreviewsAReportAndTakesItBackToDesign) {
  UIManager* d = Report(7);
  ASSERT_TRUE(d);
  // Leaving a mode the report isn't in is no error: the answer is 0 and no page document appears.
  EXPECT_EQ(0, command(d, 7400, 1)) << "asked to leave run mode while in design";
  EXPECT_EQ(nullptr, RMpageDocument(d));
  EXPECT_EQ(0, command(d, 7400));
  // The preview is a second document beside the report. The report stays alive under the same
  // pointer and only its class changes, to ReportData and later back to Report.
  UIManager* page = RMpageDocument(d);
  ASSERT_TRUE(page);
  EXPECT_EQ("ReportData", className(d));
  EXPECT_EQ((std::vector<std::string>{"O1", "O2", "O3"}), names(page, RMrunDataOf(page)->shown));
  // The way back is commanded through the preview document, not the report. Afterwards the report
  // no longer has a page document, so page must not be used again.
  EXPECT_EQ(0, command(page, 7400, 1));
  EXPECT_EQ(nullptr, RMpageDocument(d));
  EXPECT_EQ("Report", className(d));
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign);
}

TEST_F(DesignOps, APageBreakCrossesNoObjectAndNoObjectSpansABreak) {
  Orders("ORDERS.DB", 1);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  ASSERT_TRUE(record);
  boxIn(record, 1000, 500);
  struct Break {
    const char* what;
    std::int32_t y;  // in the record band
    bool made;
  };
  // The box covers 1000 to 1500 in the band. Only a break strictly inside is refused, such as
  // 1200; a break on either edge cuts nothing and is made.
  for (const Break& c : {Break{"across the box", 1200, false}, Break{"at the box's top", 1000, true},
                         Break{"at the box's bottom", 1500, true}}) {
    ClearErrorStack(app);
    UIObject* brk = RMaddPageBreak(d, record->top + c.y);
    EXPECT_EQ(c.made, brk != nullptr) << c.what;
    if (brk) {
      EXPECT_EQ(static_cast<UIObject*>(record), brk->container) << c.what;
      // The break is taken out of the band before it is destroyed, so that the next case meets the
      // box alone.
      UICinsertChild(record, brk, 0, nullptr, 0);
      UIOdestroy(brk);
    } else {
      EXPECT_EQ(34065u, lastError()) << c.what;
    }
  }
  ASSERT_TRUE(RMaddPageBreak(d, record->top + 3000));
  struct Placed {
    const char* what;
    std::int32_t top, height;
    int answer;
  };
  // The break lies at 3000. A box from 2800 reaches 3200 and is refused with the error code as the
  // answer, while boxes covering 3000 to 3400 and 2600 to 3000 only touch it and get 0.
  for (const Placed& c : {Placed{"spanning the break", 2800, 400, 34065}, Placed{"starting at the break", 3000, 400, 0},
                          Placed{"ending at the break", 2600, 400, 0}}) {
    UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    // The box is a child of the report while the band is asked, so its position is in the report:
    // the band's own offset is added, and horizontally the left edge of the printable area too.
    box->left = record->left + FMrecord(d)->printable.left;
    box->top = record->top + c.top;
    box->width = 1440;
    box->height = c.height;
    UICinsertChild(d, box, 1, nullptr, 0);
    EXPECT_EQ(c.answer, UIop<UICcanContainOp>(record, kSlotCanContain)(record, box, 1)) << c.what;
    UICinsertChild(d, box, 0, nullptr, 0);
    UIOdestroy(box);
  }
  // A form has no page breaks: everything fits.
  UIManager* form = newDocument();
  UIObject* page = FormPageAdd(form);
  UIObject* wide = add(page, "Box", "Wide");
  EXPECT_EQ(1, FOBpageBreakFits(wide, page, 10));
}
}  // namespace reportdesignops_test

namespace reportdesignops_test {
TEST_F(DesignOps, CopiedBandsArePartnersOfEachOthersCopies) {
  Orders("ORDERS.DB", 1);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  ReportBand* header = RMcreateBand(d);
  ASSERT_TRUE(header);
  ReportBand* footer = FMasBand(header->partnerBand);
  ReportBand* record = FMrecordBand(d);
  ReportBand* pageHeader = bands(d)[1];
  UIObject* group = CreateObjectOfClass(0, FindUIClassInfo("Group"));
  UICinsertChild(d, group, 1, nullptr, 0);
  // The page header goes alone: its partner is not copied.
  std::vector<UIObject*> copies;
  // The copies keep this order: 0 header, 1 record band, 2 footer, 3 page header. The header is
  // copied before its footer, so its copy can't be given its partner yet.
  for (UIObject* b : std::initializer_list<UIObject*>{header, record, footer, pageHeader}) {
    UIObject* copy = UIop<UIOcloneOp>(b, kSlotClone)(b, 0, group);
    ASSERT_TRUE(copy);
    copies.push_back(copy);
  }
  // Partners are settled only here, once all copies exist. Checked before this call, the links
  // would not show what the group's copies end up with.
  ASSERT_EQ(0, AfterClone(group, 1));
  EXPECT_EQ(copies[2], FMasBand(copies[0])->partnerBand);
  EXPECT_EQ(copies[0], FMasBand(copies[2])->partnerBand);
  EXPECT_EQ(copies[1], FMasBand(copies[1])->partnerBand) << "the record band is its own partner";
  EXPECT_EQ(nullptr, FMasBand(copies[3])->partnerBand);
  // The sources keep their own partners.
  EXPECT_EQ(static_cast<UIObject*>(footer), header->partnerBand);
  for (UIObject* c : copies) {
    // The header and footer copies point at each other. Without clearing the link, the footer copy
    // would still hold a pointer to the header copy destroyed two rounds earlier.
    FMasBand(c)->partnerBand = nullptr;
    UICinsertChild(group, c, 0, nullptr, 0);
    UIOdestroy(c);
  }
  UICinsertChild(d, group, 0, nullptr, 0);
  UIOdestroy(group);
}
}  // namespace reportdesignops_test

struct APNotifyInfo;
SRVAPI void APNregisterFct(APInfo* app, HINSTANCE instance, HWND window, int kind, void (*callback)(APNotifyInfo*, HWND));
SRVAPI void APNunregisterAll(APInfo* app, HINSTANCE instance, HWND window);

namespace reportdesignops_test {
// The callback is a plain function without a context argument, so it can only report through a
// global. The vector outlives a test and must be cleared before the notices are counted.
std::vector<LONG> gObjectNotices;  // source, object of each notice of kind 7
// A notice is four numbers: source, detail, object, extra.
void takeNotice(APNotifyInfo* info, HWND) {
  const LONG* v = reinterpret_cast<const LONG*>(info);
  gObjectNotices.push_back(v[0]);
  gObjectNotices.push_back(v[2]);
}

TEST_F(DesignOps, ANewGroupBandIsAnnouncedToTheDesktopsListeners) {
  Orders("ORDERS.DB", 1);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  gObjectNotices.clear();
  APNregisterFct(app, nullptr, desk->window(), 7, takeNotice);
  ASSERT_TRUE(RMcreateBand(d));
  // The notice names the report that got the band, by class key and handle, not the band itself.
  // Header and footer come as a pair but are announced once.
  EXPECT_EQ((std::vector<LONG>{LONG(d->cls->key), LONG(UIOhandle(d))}), gObjectNotices);
  // The bands a run adds for itself go unannounced.
  gObjectNotices.clear();
  // With this bit set in runState the report counts as running, which is what silences the notice.
  // It is cleared again so the report goes back to the fixture in its design state.
  FMrecord(d)->runState |= 0x200;
  ASSERT_TRUE(RMcreateBand(d));
  FMrecord(d)->runState &= ~0x200u;
  EXPECT_TRUE(gObjectNotices.empty());
  APNunregisterAll(app, nullptr, desk->window());
}
}  // namespace reportdesignops_test

namespace reportdesignops_test {
// Create(var o, tool, x, y, width, height, report): the code of a failed call, or 0.
int createIn(APInfo* app, UIManager* report, std::int32_t tool, std::int32_t y, UIObject** made) {
  // The values are built in place in raw aligned bytes, for which no destructor runs. The
  // kelDestroy calls at the end release them, also after a failure, because the exception is
  // caught before them.
  alignas(16) unsigned char displayStorage[sizeof(kelDisplay)] = {};
  auto* value = reinterpret_cast<kelDatum*>(displayStorage);
  kelInitDisplayFrom(value, kelClassReport, UIOhandle(report));
  alignas(16) unsigned char variableStorage[sizeof(kelReference)] = {};
  auto* variable = reinterpret_cast<kelDatum*>(variableStorage);
  kelInitUIObject(variable);
  kelLongInt numbers[5];
  const std::int32_t values[5] = {tool, 0, y, 0, 0};
  kelDatum* args[7] = {variable};
  for (int i = 0; i < 5; ++i) {
    kelInitLongInt(&numbers[i]);
    kelAssignLong(&numbers[i], values[i]);
    args[i + 1] = &numbers[i];
  }
  args[6] = value;
  // The class number goes into the high byte and the procedure number, 97, into the low one.
  const kelRoutine routine = kelProcedureRoutine(std::uint16_t((kelClassUIObject << 8) | 97));
  // A fatal assertion returns without a value and can't be used in a function that returns int,
  // hence the check here and the guard before the call.
  EXPECT_NE(nullptr, routine);
  ClearErrorStack(app);
  int code = 0;
  try {
    if (routine) routine(7, args, nullptr);
  } catch (const kelexec::kelScriptFailure&) {
    // The first code that isn't 0 wins. A failure without any code becomes -1, so that a throw
    // can't pass for success.
    for (LONG i = 0; i < app->errorStack.count && !code; ++i) code = int(app->errorStack.entries[i].code);
    if (!code) code = -1;
  }
  *made = UIOfromHandle(static_cast<kelReference*>(variable)->object);
  kelDestroy(variable);
  kelDestroy(value);
  return code;
}

TEST_F(DesignOps, AScriptCreatesTheReportsPageBreaksAndGroupBandsThroughItsDesignOperations) {
  Orders("ORDERS.DB", 1);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  ReportBand* record = FMrecordBand(d);
  UIObject* made = nullptr;
  ASSERT_EQ(0, createIn(app, d, 21, record->top + 500, &made));
  ASSERT_TRUE(made);
  EXPECT_EQ("PageBreak", className(made));
  EXPECT_EQ(static_cast<UIObject*>(record), made->container);
  EXPECT_EQ(500, made->top);
  // In the page header the design operation refuses it and no object is made.
  EXPECT_EQ(0, createIn(app, d, 21, bands(d)[1]->top + 10, &made));
  EXPECT_EQ(nullptr, made);
  EXPECT_EQ(34064u, lastError());
  ASSERT_EQ(0, createIn(app, d, 22, 0, &made));
  ASSERT_TRUE(made);
  EXPECT_EQ(kBandGroup, FMasBand(made)->bandKind);
  // The five bands of the default design plus the new group's header and footer.
  EXPECT_EQ(7u, bands(d).size());
  // Without a master table there is no group to make.
  TableLink* model = FMrecord(d)->dataModel;
  // The link is only set aside, and it must be put back so that the report has its tables again.
  // Unlike the refused page break, this case does throw, so the code comes from createIn itself.
  FMrecord(d)->dataModel = nullptr;
  EXPECT_EQ(34072, createIn(app, d, 22, 0, &made));
  FMrecord(d)->dataModel = model;
  EXPECT_EQ(7u, bands(d).size());
}
}  // namespace reportdesignops_test

namespace reportdesignops_test {
TEST_F(DesignOps, AConversionOpensTheTablesAndStopsSilentlyOnlyWhereNobodyMayBeAsked) {
  struct Case {
    const char* what;
    const char* table;
    bool noInteraction, converts;
  };
  Orders("ORDERS.DB", 2);
  // A table that can't be opened doesn't by itself prevent a conversion. Only together with the
  // no-interaction state, where the error can't be shown, does it end with null.
  for (const Case& c : {Case{"tables that open", "ORDERS.DB", true, true},
                        Case{"a missing table, reported", "MISSING.DB", false, true},
                        Case{"a missing table, nobody to tell", "MISSING.DB", true, false}}) {
    for (bool toReport : {true, false}) {
      UIManager* from = nullptr;
      if (toReport) {
        from = Form(c.table);
        FormPageAdd(from);
      } else {
        from = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Report")));
        docs.push_back(from);
        static_cast<FormDocument*>(static_cast<UIObject*>(from))->session = session;
        FormMgr* f = FMrecord(from);
        f->dataModel = FMcreateTableLink(session, Path(c.table).c_str());
        f->dataModel->linkOptions |= 0x0001;
        FMsetLinkOwner(f->dataModel, f);
        ASSERT_EQ(0, RMdesignMode(from));
      }
      if (c.noInteraction) FMrecord(from)->state |= 0x4000;
      // Remembered before the conversion because the link moves to the new document as the same
      // pointer, and on success the source isn't touched again.
      TableLink* model = FMrecord(from)->dataModel;
      UIManager* to = toReport ? ConvertFormToReport(from) : ConvertReportToForm(from);
      EXPECT_EQ(c.converts, to != nullptr) << c.what << (toReport ? ", to a report" : ", to a form");
      if (!to) {
        EXPECT_EQ(model, FMrecord(from)->dataModel) << c.what << ": the source keeps its tables";
        continue;
      }
      // The new document takes the source's place in docs, so the fixture doesn't keep the old
      // pointer. After a stopped conversion the source stays listed.
      for (UIManager*& doc : docs)
        if (doc == from) doc = to;
      EXPECT_EQ(model, FMrecord(to)->dataModel) << c.what;
      // The tables were opened for the new document: it knows their fields.
      const unsigned fields = model->cursorProps.fields;  // a packed record
      EXPECT_EQ(std::string(c.table) == "ORDERS.DB" ? 2u : 0u, fields) << c.what;
    }
  }
}
}  // namespace reportdesignops_test

namespace reportdesignops_test {
TEST_F(DesignOps, OnlyObjectsOfAGroupHeaderArePrintedOnCondition) {
  Orders("ORDERS.DB", 1);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  ReportBand* header = RMcreateBand(d);
  ASSERT_TRUE(header);
  struct Case {
    const char* what;
    UIObject* band;
    int answer;
  };
  for (const Case& c : {Case{"in a group header", header, 0}, Case{"in a group footer", header->partnerBand, 33859},
                        Case{"in the record band", FMrecordBand(d), 33859}}) {
    UIObject* box = boxIn(c.band, 10, 200);
    UIObject* inner = boxIn(box, 0, 100, 100);  // nested objects climb to their band
    for (UIObject* o : {box, inner}) {
      std::int16_t bits = 0x100;
      // Setting the property answers 0 in every band. The restriction shows only on reading, where
      // the footer and the record band give 33859.
      EXPECT_EQ(0, UIOputProperty(o, kPRidConditional, &bits)) << c.what;
      // Cleared so that the 0x100 checked below must come from the object and not from the value
      // just written.
      bits = 0;
      EXPECT_EQ(c.answer, UIOgetProperty(o, kPRidConditional, &bits)) << c.what;
      if (!c.answer) EXPECT_EQ(0x100, bits & 0x300) << c.what;
    }
  }
}
}  // namespace reportdesignops_test

namespace reportdesignops_test {
TEST_F(DesignOps, TheQuickReportOfATableIsShownAtOnceAsItsPreview) {
  Orders("ORDERS.DB", 3);
  designframe::DesignFrame frame;
  ASSERT_TRUE(frame.Open(desk->window()));
  hZqeCur cursor = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("ORDERS.DB").c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cursor));
  UIManager* report = nullptr;
  ASSERT_EQ(0, NewKelReport(designframe::client(), std::uint32_t(cursor), &report));
  // The cursor is closed before anything is checked, so the report has to stand without it.
  ZqeCloseCursor(&cursor);
  ASSERT_TRUE(report);
  EXPECT_EQ(5u, bands(report).size());
  // Its record band holds a labeled field for each of the table's fields, one below the other.
  std::vector<FormField*> fields;
  for (UIObject* o = FMrecordBand(report)->first; o; o = o->next)
    if (FormField* f = FFfield(o)) fields.push_back(f);
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ(1, fields[0]->binding.fieldNumber);
  EXPECT_EQ(2, fields[1]->binding.fieldNumber);
  EXPECT_EQ(kFDLabeled, fields[0]->displayType);
  EXPECT_EQ(fields[0]->left, fields[1]->left) << "flowing down";
  EXPECT_GE(fields[1]->top, fields[0]->top + fields[0]->height);
  // Both edit regions must exist before the comparisons below dereference them.
  ASSERT_TRUE(FFgetEditRegion(fields[0]) && FFgetEditRegion(fields[1]));
  EXPECT_EQ(FFgetEditRegion(fields[0])->left, FFgetEditRegion(fields[1])->left) << "the column's edit regions lined up";
  EXPECT_GT(FFgetEditRegion(fields[0])->left, fields[0]->linked->left) << "right of their labels";
  UIManager* page = RMpageDocument(report);
  ASSERT_TRUE(page) << "the report runs";
  EXPECT_TRUE(page->window && IsWindow(page->window));
  EXPECT_EQ(1, RMrunDataOf(page) != nullptr);
  // The report was never put into docs, so the frame alone disposes of it. Neither report nor page
  // may be used after this.
  frame.Close();  // the window takes the report with it
}
}  // namespace reportdesignops_test

namespace reportdesignops_test {
TEST_F(DesignOps, TheDesignerFindsAPageBreakAcrossThePageJustAboveOrBelowItsLine) {
  Orders("ORDERS.DB", 1);
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  ReportBand* record = FMrecordBand(d);
  UIObject* brk = RMaddPageBreak(d, record->top + 1000);
  ASSERT_TRUE(brk);
  struct Case {
    const char* what;
    LongPoint at;  // in the report
    bool hit;
  };
  const std::int32_t line = record->top + brk->top;
  // The break answers over the band's full width, up to its last point at width - 1, and within a
  // small distance of its line: 2 twips off still hits, 500 doesn't. A miss gives the band itself,
  // not null.
  for (const Case& c : {Case{"two twips above its line", {record->left + 3000, line - 2}, true},
                        Case{"two twips below it, at the band's right end", {record->left + record->width - 1, line + 2}, true},
                        Case{"well above it", {record->left + 3000, line - 500}, false}}) {
    int part = -1;
    UIObject* hit = UIop<FOchildAtOp>(record, kFOSlotChildAt)(record, c.at, &part);
    EXPECT_EQ(c.hit ? brk : static_cast<UIObject*>(record), hit) << c.what;
    EXPECT_EQ(1, part) << c.what;
  }
  EXPECT_EQ(1, UIop<int (*)(UIObject*, int)>(brk, kFOSlotSetCursor)(brk, 1)) << "the body moves up and down";
}
}  // namespace reportdesignops_test

namespace reportdesignops_test {
TEST_F(DesignOps, TheModeSwitchRunsAFormAndTakesItBackToDesign) {
  Orders("ORDERS.DB", 2);
  UIManager* d = Form("ORDERS.DB");
  ASSERT_TRUE(FormPageAdd(d));
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 2, nullptr));
  ASSERT_FALSE(FMrecord(d)->runState & kFMRunMode);
  // A form runs in place, without a second document as a report's preview has, so both commands go
  // to the same pointer and only its class and flags change.
  EXPECT_EQ(0, command(d, 7400));
  EXPECT_TRUE(FMrecord(d)->runState & kFMRunMode);
  EXPECT_EQ("FormData", className(d));
  EXPECT_EQ(0, command(d, 7400, 1));
  EXPECT_FALSE(FMrecord(d)->runState & kFMRunMode);
  EXPECT_EQ("Form", className(d));
  EXPECT_TRUE(FMrecord(d)->documentFlags & kFMDocDesign);
}
}  // namespace reportdesignops_test

namespace reportdesignops_test {
TEST_F(DesignOps, ADbaseDetailLeavesTheRestartOptionsOfADbaseTableAndNoGroups) {
  Orders("ORDERS.DB", 1);
  ZqeFieldDesc n = testsupport::ZqeField("Id", ZQE_FLD_NUMBER, 4);
  ZqeCreateBlock b;
  // Zeroed so that the members not set below are 0 or null when the table is created.
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, Path("LINES.DBF").c_str());
  std::strcpy(b.tableType, "DBASE");
  b.fieldCount = 1;
  b.fields = &n;
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  UIManager* d = NewReport("ORDERS.DB");
  ASSERT_TRUE(d);
  FormMgr* f = FMrecord(d);
  Detail(d, f->dataModel, "LINES.DBF");
  // The sum is 0x80 + 0x20 + 0x10. The missing 0x40 is the restart option that a report over the
  // native table alone may keep.
  EXPECT_EQ(0xB0u, RMdataModelCaps(f->dataModel)) << "lock, no lock and from a copy";
  struct Case {
    std::uint32_t before, after;
  };
  // Only 0x40 isn't among the allowed bits, so it is dropped and the default 0x20 takes its place;
  // 0x80 and 0x10 stay.
  for (const Case& c : {Case{0x40, 0x20}, Case{0x80, 0x80}, Case{0x10, 0x10}}) {
    f->documentFlags = (f->documentFlags & ~kFMDocRefreshBits) | c.before;
    ASSERT_EQ(0, RMdesignMode(d));
    EXPECT_EQ(c.after, f->documentFlags & kFMDocRefreshBits) << std::hex << c.before;
  }
  ClearErrorStack(app);
  EXPECT_EQ(nullptr, RMcreateBand(d));
  EXPECT_EQ(34075u, lastError());
  // The refused group must leave no half-made pair behind, so the default five bands remain.
  EXPECT_EQ(5u, bands(d).size());
}
}  // namespace reportdesignops_test
