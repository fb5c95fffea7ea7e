// Calculated fields of a form over real tables: an expression replaced (the old one kept when the
// new one does not compile), evaluated in run mode through its compiled method, a self-reference,
// a blank reference of an empty table, a summary inside an expression, and summaries over an
// expression as a form in its window shows them.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "datafixture.h"
#include "kelcomp/kelcomp.h"
#include "layoutrt/calc.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/runmode.h"
#include "layoutrt/summary.h"
#include "objsvc/methods.h"
#include "win32/user.h"

namespace data_test {
namespace calc_test {

class Calculations : public DataTest {
 protected:
  FormField* CalcField(UIManager* d, const char* expression) {
    UIObject* page = add(d, "Page", "Page1");
    FormField* f = FFfield(add(page, "Field", "Calc"));
    FieldBinding b{};
    b.kind = kFBCalculated;
    EXPECT_EQ(0, FFdefineField(f, &b));
    EXPECT_EQ(1, FFsetCalculation(f, expression)) << expression;
    return f;
  }
  // The messages of the thread, dispatched until none is left.
  static void Pump() {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  void TearDown() override {
    for (UIManager* d : docs) FFfreeSummaries(FMrecord(d)->dataModel);
    DataTest::TearDown();
  }
  // The stored result as a number (NAN for blank, -1 for an error).
  static double Result(FormField* f) {
    const ValueProp& v = f->binding.value;
    if (v.flags & kVPError) return -1;
    if (v.flags & kVPBlank) return NAN;
    switch (v.type) {
      case kVTShort: return VPget<std::int16_t>(&v);
      case kVTLong: return VPget<std::int32_t>(&v);
      default: return VPget<double>(&v);
    }
  }
};

TEST_F(Calculations, ABadExpressionKeepsTheOldOneWithTheCompilersFirstMessage) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  FormField* f = CalcField(d, "[ORDERS.Id] * 2");
  FMopenErrors(d);
  EXPECT_EQ(0, FFsetCalculation(f, "[ORDERS.Id] * "));
  DWORD code = 0;
  EXPECT_NE("", lastMessage(&code));
  EXPECT_EQ(DWORD(kCalcCompileError), code);
  FMcloseErrors(d);
  const char* source = nullptr;
  ASSERT_EQ(0, dsvtGetSource(f, 24, &source));
  EXPECT_STREQ("[ORDERS.Id] * 2", source);
  // Outside run mode nothing is evaluated.
  EXPECT_EQ(kFDMNotRunMode, CallFFCalcEval(f, 0));
  Run(d);
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(2, Result(f)) << "the first order's id doubled";
  ASSERT_EQ(0, FDMdoAction(d, nullptr, 3072));
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(2 * LongOf(FMrecord(d)->dataModel, 1), Result(f)) << "the record the form moved to";
  // The field's own value is the result.
  ValueProp shown;
  ASSERT_EQ(0, FFgetValue(f, &shown));
  ASSERT_EQ(f->binding.value.type, shown.type);
  EXPECT_EQ(0, std::memcmp(f->binding.value.data, shown.data, sizeof shown.data));
  FreeValueProp(&shown);
  // A calculation that is being evaluated refers to itself.
  f->eventState |= 0x10;
  EXPECT_EQ(kCalcSelfReference, CallFFCalcEval(f, 0));
  f->eventState &= ~0x10u;
}

TEST_F(Calculations, AFieldOfAnEmptyTableEntersBlank) {
  Orders("EMPTY", 0);
  UIManager* d = Form("EMPTY");
  FormField* f = CalcField(d, "[EMPTY.Id] + 1");
  Run(d);
  EXPECT_EQ(0, CallFFCalcEval(f, 0)) << "a blank reference is no error of the calculation";
  EXPECT_FALSE(f->binding.value.flags & kVPError);
}

TEST_F(Calculations, ASummaryInsideAnExpression) {
  Orders("ORDERS", 4);
  UIManager* d = Form("ORDERS");
  FormField* f = CalcField(d, "SUM([ORDERS.Id]) + 100");
  Run(d);
  ASSERT_NE(nullptr, f->binding.summaryBindings);
  ASSERT_EQ(0, FFrecalcSummaries(FMrecord(d)->dataModel));
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(110, Result(f));
  // What the field shows is the whole expression, not the summary it starts with.
  ValueProp shown{};
  ASSERT_EQ(0, FFgetValue(f, &shown));
  char text[64] = {};
  PRgetValueAsText(&shown, text, sizeof text);
  EXPECT_EQ(110, std::atof(text)) << text << ": the sum plus 100";
  FreeValueProp(&shown);
  // A changed record makes the summary inside the expression wait for a full pass.
  TableLink* l = FMrecord(d)->dataModel;
  ASSERT_EQ(0, FDMbeginEdit(d));
  ASSERT_EQ(0, FFrecalcSummaries(l));
  SummaryEntry* entry = nullptr;
  for (std::int32_t i = 0; i < f->binding.paramCount && !entry; ++i) entry = f->binding.summaryBindings[i].summaryEntry;
  ASSERT_NE(nullptr, entry);
  ASSERT_FALSE(entry->flags & kSummaryDirty);
  const LONG id = 11;
  ASSERT_EQ(0, FMfieldPut(l, 1, &id));
  EXPECT_TRUE(entry->flags & kSummaryDirty);
  ASSERT_EQ(0, FDMpostRecord(d, l, 0));
  ASSERT_EQ(0, FFrecalcSummaries(l));
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(120, Result(f));
}


// Summaries over an expression, read as a running form in its window reads them: before the
// form's update has run the summaries' pass, the expression takes a summary as blank (no script
// error); after it, the field shows its value worked out again (never the last record's term),
// a summary of the whole expression showing the summary; a posted change brings the new sum.
TEST_F(Calculations, ASummaryOverAnExpressionShowsItsValueOnceItsPassHasRun) {
  struct Case {
    const char* expression;
    const char* before;  // shown before the pass
    double after;        // shown after it: orders 1, 2 and 3
    double posted;       // after the first order's Id became 11
  };
  const Case cases[] = {
      {"SUM([ORDERS.Id] * 2) + 1", "", 13, 33},
      {"SUM([ORDERS.Id] * 2)", "", 12, 32},
      {"SUM([ORDERS.Id]) + 100", "", 106, 116},
      {"[ORDERS.Id] + SUM([ORDERS.Id] * 2)", "", 13, 43},
  };
  auto shown = [](FormField* f) {
    ValueProp v{};
    EXPECT_EQ(0, FFgetValue(f, &v));
    char text[64] = {};
    if (!(v.flags & (kVPBlank | kVPError))) PRgetValueAsText(&v, text, sizeof text);
    const bool error = v.flags & kVPError;
    FreeValueProp(&v);
    return error ? std::string("<error>") : std::string(text);
  };
  for (const Case& c : cases) {
    // Each case its own table of orders, named for the case.
    const std::string table = "ORDERS" + std::to_string(&c - cases);
    std::string expression = c.expression;
    for (std::size_t at; (at = expression.find("[ORDERS.")) != std::string::npos;)
      expression.replace(at + 1, 6, table);
    Orders(table.c_str(), 3);
    UIManager* d = Form(table.c_str());
    FormField* f = CalcField(d, expression.c_str());
    HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
    ASSERT_NE(nullptr, window);
    Run(d);
    TableLink* l = FMrecord(d)->dataModel;
    EXPECT_EQ(c.before, shown(f)) << c.expression;
    // The form's own update, posted when it entered run mode, runs the pass.
    Pump();
    EXPECT_EQ(c.after, std::atof(shown(f).c_str())) << c.expression;
    // A changed record: the next pass brings the new sum.
    ASSERT_EQ(0, FDMbeginEdit(d));
    const LONG id = 11;
    ASSERT_EQ(0, FMfieldPut(l, 1, &id));
    ASSERT_EQ(0, FDMpostRecord(d, l, 0));
    Pump();
    EXPECT_EQ(c.posted, std::atof(shown(f).c_str())) << c.expression;
    FMcloseAllTables(d);
    DestroyWindow(window);
  }
}

TEST_F(Calculations, TheReferencesAnswerWhatTheyUseAndTakeARenumberedField) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  FormField* f = CalcField(d, "[LINES.Line] * 10");
  Run(d);
  TableLink* link = nullptr;
  std::uint16_t number = 0;
  std::int32_t record = -1;
  ASSERT_EQ(1, FFcalcFirstTableReference(f, &link, &number, &record));
  EXPECT_EQ(lines, link);
  EXPECT_EQ(2, number);
  EXPECT_EQ(1, FFcalcUsesField(f, lines, 2, record));
  EXPECT_EQ(0, FFcalcUsesField(f, lines, 3, record));
  EXPECT_EQ(1, FFcalcUsesField(f, orders, 1, record)) << "the master's linking field";
  EXPECT_EQ(0, FFcalcUsesField(f, orders, 2, record)) << "another field of the master";
  // The data model's questions: the calculation uses the detail (and so its master's records),
  // and its first reference stands for the field.
  FOnotice uses{lines, 0, 0, nullptr, 1};
  EXPECT_EQ(2u, FOnotify(f, &uses));
  FOnotice which{nullptr, 0, 0, nullptr, 3};
  EXPECT_EQ(0u, FOnotify(f, &which));
  EXPECT_EQ(lines, which.link);
  EXPECT_EQ(2, which.field);
  TableLink* deepest = nullptr;
  EXPECT_NE(0, FFcalcDependency(f, orders, &deepest));
  EXPECT_EQ(lines, deepest);
  // The table's field 2 became field 3: the reference follows; bad indexes are refused.
  EXPECT_EQ(0, FFcalcNewFieldNumber(f, 1, 3));
  EXPECT_EQ(1, FFcalcUsesField(f, lines, 3, record));
  EXPECT_EQ(kFMInternal, FFcalcNewFieldNumber(f, 0, 3));
  EXPECT_EQ(kFMInternal, FFcalcNewFieldNumber(f, 9, 3));
  FormField* plain = FFfield(add(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first, "Field", "Plain"));
  EXPECT_EQ(0, FFcalcFirstTableReference(plain, &link, &number, &record)) << "no calculation";
  EXPECT_EQ(0, FFcalcNewFieldNumber(plain, 1, 3));
}

// A field made calculated in design: a table field's calculation is its own column; an
// expression that does not compile leaves the field as it was; turned off it is undefined.
TEST_F(Calculations, AFieldMadeCalculatedTakesItsOwnColumnAndABadExpressionLeavesIt) {
  Orders("ORDERS", 3);
  UIManager* d = Form("ORDERS");
  UIObject* page = add(d, "Page", "Page1");
  FormField* f = FFfield(add(page, "Field", "Made"));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = FMrecord(d)->dataModel;
  b.fieldNumber = 1;
  ASSERT_EQ(0, FFdefineField(f, &b));
  FMopenErrors(d);
  EXPECT_EQ(kFDMInvalidField, FFmakeCalculated(f, "[ORDERS.Id] * ", 0));
  FMcloseErrors(d);
  EXPECT_EQ(kFBTable, f->binding.kind) << "kept";
  std::int32_t on = 1;
  ASSERT_EQ(0, UIOputProperty(f, 249, &on));
  ASSERT_EQ(kFBCalculated, f->binding.kind);
  const char* source = nullptr;
  ASSERT_EQ(0, dsvtGetSource(f, 24, &source));
  EXPECT_STREQ("[ORDERS.Id]", source);
  Run(d);
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(1, Result(f)) << "the first order's id";
  FMdesignMode(d);
  on = 0;
  ASSERT_EQ(0, UIOputProperty(f, 249, &on));
  EXPECT_EQ(kFBUnbound, f->binding.kind);
}

// The data model's notices to fields: where the values come from (10), a renumbered column (22),
// binding again to the form's tables (11) and giving a binding up (12), each for a calculated and
// a table field.
struct Reported {
  UIObject* object;
  TableLink* link;
  std::uint16_t field;
};
void reportInto(UIObject* o, FOnotice* n) {
  static_cast<std::vector<Reported>*>(n->data)->push_back({o, n->link, n->field});
}

TEST_F(Calculations, NoticesReportRenumberRebindAndUnbindCalculatedAndTableFields) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  FormField* f = CalcField(d, "[LINES.Line] * 10 + [ORDERS.Id]");
  FormField* plain = FFfield(add(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first, "Field", "Plain"));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = lines;
  b.fieldNumber = 3;
  ASSERT_EQ(0, FFdefineField(plain, &b));
  Run(d);
  std::vector<Reported> seen;
  FOnotice where{};
  where.code = 10;
  where.report = reportInto;
  where.data = &seen;
  FOnotify(f, &where);
  FOnotify(plain, &where);
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(lines, seen[0].link);
  EXPECT_EQ(2, seen[0].field);
  EXPECT_EQ(orders, seen[1].link);
  EXPECT_EQ(1, seen[1].field);
  EXPECT_EQ(static_cast<UIObject*>(plain), seen[2].object);
  EXPECT_EQ(lines, seen[2].link);
  EXPECT_EQ(3, seen[2].field);

  // Renumbering reaches only the claimant: the calculation's first reference, the table field.
  FOnotice other{nullptr, 4, 1, nullptr, 22};
  FOnotify(f, &other);
  FOnotify(plain, &other);
  EXPECT_EQ(1, FFcalcUsesField(f, lines, 2, 0));
  EXPECT_EQ(3, plain->binding.fieldNumber);
  FOnotice renumbered{nullptr, 3, 1, f, 22};
  FOnotify(f, &renumbered);
  EXPECT_EQ(1, FFcalcUsesField(f, lines, 3, 0));
  EXPECT_EQ(0, FFcalcUsesField(f, lines, 2, 0));
  FOnotice column{nullptr, 2, 0, plain, 22};
  FOnotify(plain, &column);
  EXPECT_EQ(2, plain->binding.fieldNumber);

  // Binding again to the form's tables keeps both; a field on a table the form does not have
  // gives its binding up.
  FOnotice again{};
  again.code = 11;
  FMnotify(d, &again);
  EXPECT_EQ(kFBCalculated, f->binding.kind);
  EXPECT_EQ(kFBTable, plain->binding.kind);
  UIManager* alone = Form("LINES");
  b.tableLink = FMrecord(alone)->dataModel;
  ASSERT_EQ(0, FFdefineField(plain, &b));
  FMrecord(d)->state &= ~kFMStModified;
  FMnotify(d, &again);
  EXPECT_EQ(kFBUnbound, plain->binding.kind) << "a table of another form";
  EXPECT_EQ(nullptr, plain->binding.tableLink);
  EXPECT_EQ(kFMStModified, FMrecord(d)->state & kFMStModified);

  // Giving up: only the claimant, which becomes undefined.
  FOnotice notMine{nullptr, 0, 0, plain, 12};
  EXPECT_EQ(0u, FOnotify(f, &notMine));
  EXPECT_EQ(kFBCalculated, f->binding.kind);
  FOnotice mine{nullptr, 0, 0, f, 12};
  EXPECT_EQ(1u, FOnotify(f, &mine));
  EXPECT_EQ(kFBUnbound, f->binding.kind);
  FOnotice uses{lines, 0, 0, nullptr, 1};
  EXPECT_EQ(0u, FOnotify(f, &uses)) << "it uses no table now";
}

// The search for the data-bound objects of a tree, one a call, each call going on past the one
// found before: an undefined field (no table), a calculation's every table reference, a table
// field; then nothing.
TEST_F(Calculations, TheSearchForDataBoundObjectsFindsEachFieldAndEachReferenceInTurn) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  FormField* calc = CalcField(d, "SUM([LINES.Line]) + [ORDERS.Id]");
  UIObject* page = calc->container;
  FormField* plain = FFfield(add(page, "Field", "Plain"));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = orders;
  b.fieldNumber = 2;
  ASSERT_EQ(0, FFdefineField(plain, &b));
  FormField* loose = FFfield(add(page, "Field", "Loose"));
  UIObject* box = add(page, "Box", "Empty");
  struct Found {
    UIObject* object;
    TableLink* link;
    std::uint32_t answer;
  };
  std::vector<Found> found;
  FOnotice n{nullptr, 0, 0, nullptr, 5};
  for (int i = 0; i < 10; ++i) {
    n.link = nullptr;
    const std::uint32_t answer = FOnotify(page, &n);
    if (!n.object) break;
    found.push_back({n.object, n.link, answer});
  }
  const std::vector<Found> expected = {
      {calc, lines, 520}, {calc, orders, 136}, {plain, orders, 128}, {loose, nullptr, 2176}};
  EXPECT_EQ(expected.size(), found.size());
  for (std::size_t i = 0; i < std::min(found.size(), expected.size()); ++i) {
    EXPECT_EQ(expected[i].object, found[i].object) << i;
    EXPECT_EQ(expected[i].link, found[i].link) << i;
    EXPECT_EQ(expected[i].answer, found[i].answer) << i;
  }
  FOnotice none{nullptr, 0, 0, nullptr, 5};
  FOnotify(box, &none);
  EXPECT_EQ(nullptr, none.object) << "nothing bound in the box";
}

// The walks over a calculation's references: each table reference with the operator that
// summarises it, the tables a copy takes, the document-level steps, and the link numbers of a
// paste from another data model.
TEST_F(Calculations, TheTableReferencesAreWalkedAndFollowAnotherDataModel) {
  Orders("ORDERS", 2);
  Lines("LINES", 2, 2);
  UIManager* d = Form("ORDERS");
  TableLink* orders = FMrecord(d)->dataModel;
  TableLink* lines = Detail(d, orders, "LINES");
  FormField* f = CalcField(d, "SUM([LINES.Line]) + [ORDERS.Id]");
  Run(d);
  struct Seen {
    TableLink* link;
    std::uint16_t field;
    std::uint32_t op;
  };
  std::vector<Seen> seen;
  auto record = [](FieldBinding* b, void* data) {
    static_cast<std::vector<Seen>*>(data)->push_back({b->tableLink, b->fieldNumber, b->summaryOp});
    return 0;
  };
  ASSERT_EQ(0, FFcalcForEachTableReference(f, record, &seen));
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(lines, seen[0].link);
  EXPECT_EQ(2, seen[0].field);
  EXPECT_EQ(1u, seen[0].op) << "the Sum";
  EXPECT_EQ(orders, seen[1].link);
  EXPECT_EQ(1, seen[1].field);
  EXPECT_EQ(0u, seen[1].op);
  // A non-zero answer ends the walk.
  int calls = 0;
  EXPECT_EQ(7, FFcalcForEachTableReference(f, [](FieldBinding*, void* n) { return ++*static_cast<int*>(n), 7; }, &calls));
  EXPECT_EQ(1, calls);

  std::vector<TableLink*> tables{orders};
  FFcalcCollectTables(f, &tables);
  EXPECT_EQ((std::vector<TableLink*>{orders, lines}), tables) << "each table once";

  FFcalcSourceQuery q{f, 0, nullptr, 0, 0};
  EXPECT_EQ(520, FFcalcNextSourceReference(d, &q));
  EXPECT_EQ(lines, q.link);
  EXPECT_EQ(136, FFcalcNextSourceReference(d, &q));
  EXPECT_EQ(orders, q.link);
  EXPECT_EQ(0, FFcalcNextSourceReference(d, &q));

  // The field is rebound to its place on the form: the form's own tables are taken.
  EXPECT_EQ(0, FFcalcRebind(f, 1, 0));
  EXPECT_EQ(0, FFcalcRebind(f, 0, 1));

  // Pasted from a form whose numbers run the other way (LINES its root): the references are
  // renumbered for this form; from a form without LINES one reference has no match.
  UIManager* other = Form("LINES");
  TableLink* linesThere = FMrecord(other)->dataModel;
  TableLink* ordersThere = Detail(other, linesThere, "ORDERS");
  Run(other);
  ASSERT_NE(lines->linkId, linesThere->linkId);
  auto* refs = static_cast<AggregatorInfo*>(dsvtGetMethodParam(f, 24));
  ASSERT_NE(nullptr, refs);
  for (auto& e : refs->entries)
    if (e.kind == 0) e.link = std::int32_t((FMtableFromID(d, std::uint32_t(e.link)) == lines ? linesThere : ordersThere)->linkId);
  EXPECT_EQ(0, FFcalcRemapLinks(f, FMrecord(other)->dataModel));
  seen.clear();
  FFcalcForEachTableReference(f, record, &seen);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(lines, seen[0].link);
  EXPECT_EQ(orders, seen[1].link);
  UIManager* alone = Form("ORDERS");
  Run(alone);
  EXPECT_EQ(kFMInternal, FFcalcRemapLinks(f, FMrecord(alone)->dataModel));
  seen.clear();
  FFcalcForEachTableReference(f, record, &seen);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(nullptr, seen[0].link) << "no LINES there";
  EXPECT_EQ(orders, seen[1].link);
}

// An object reference: the other field's value enters the calculation, the calculation uses that
// object and no other, and a walk started inside a walk of the same field does nothing.
TEST_F(Calculations, AnObjectReferenceEntersWithItsObjectsValue) {
  Orders("ORDERS", 2);
  UIManager* d = Form("ORDERS");
  FormField* f = CalcField(d, "[ORDERS.Name] + [ORDERS.Name]");
  FormField* other = FFfield(add(static_cast<UIContainer*>(static_cast<UIObject*>(d))->first, "Field", "Other"));
  FieldBinding unbound{};
  ASSERT_EQ(0, FFdefineField(other, &unbound));
  Run(d);
  char text[] = " and more";
  ValueProp more{};
  more.type = kVTText;
  VPset(&more, text);
  ASSERT_EQ(0, FFsetValue(other, &more));
  // The second reference designates the other field's Value.
  auto* refs = static_cast<AggregatorInfo*>(dsvtGetMethodParam(f, 24));
  ASSERT_NE(nullptr, refs);
  ASSERT_EQ(2u, refs->entries.size());
  const std::uint32_t id = static_cast<UIContainer*>(static_cast<UIObject*>(other))->number;
  ASSERT_EQ(static_cast<UIObject*>(other), FFcalcObjectFromId(d, f, id));
  refs->entries[1].kind = 1;
  refs->entries[1].link = std::int32_t(id);
  refs->entries[1].field = 88;
  auto shown = [&] {
    const ValueProp& v = f->binding.value;
    return v.type == kVTText && !(v.flags & (kVPBlank | kVPError)) && VPtext(&v) ? std::string(VPtext(&v)) : "<none>";
  };
  ASSERT_EQ(0, CallFFCalcEval(f, 0));
  EXPECT_EQ(TextOf(FMrecord(d)->dataModel, 2) + " and more", shown());
  EXPECT_EQ(1, FFcalcUsesObject(f, other));
  EXPECT_EQ(0, FFcalcUsesObject(f, f));
  static FormField* walked;
  walked = f;
  int inner = -1;
  auto nested = [](UIObject*, void* out) {
    *static_cast<int*>(out) =
        FFcalcForEachObjectReference(walked, [](UIObject*, void*) { return 5; }, nullptr);
    return 0;
  };
  EXPECT_EQ(0, FFcalcForEachObjectReference(f, nested, &inner));
  EXPECT_EQ(0, inner) << "the nested walk found nothing";
  // A calculation shows a clock when a field it refers to does.
  EXPECT_EQ(0, FFshowsClock(f));
  FieldBinding now{};
  now.kind = kFBSpecial;
  now.specialCode = kFSNow;
  ASSERT_EQ(0, FFdefineField(other, &now));
  EXPECT_EQ(1, FFshowsClock(f));
  EXPECT_EQ(5, FFcalcForEachObjectReference(f, [](UIObject*, void*) { return 5; }, nullptr)) << "free again";
  // Gone from the document, the object leaves its place blank: text and blank do not add, and
  // the field shows the failure.
  refs->entries[1].link = 9999;
  EXPECT_NE(0, CallFFCalcEval(f, 0));
  EXPECT_NE(0u, f->binding.value.flags & kVPError);
}

}  // namespace calc_test
}  // namespace data_test
