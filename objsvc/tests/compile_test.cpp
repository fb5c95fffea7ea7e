// The compile of a document's methods: the passes, the stop at a source with errors, the
// warnings rule, calculated fields, the catalog upkeep, and the module bound to the objects.
#include <cstring>
#include <string>

#include "coresvc/errstack.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "objtest.h"
#include "testsupport/scripttest.h"

namespace compile_test {

using namespace objtest;

int gBaseOpens = 0;
void baseOpen(UIObject*, void*) { ++gBaseOpens; }

class Compile : public kctest::CompilerTest {
 protected:
  void SetUp() override {
    kctest::CompilerTest::SetUp();
    ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
    CompSetTwirl(0);
    static UIClassInfo cls = testClass("CompiledBox", 48, UICregister(), 36);
    RegisterUIClass(&cls, nullptr);
    const DsvtHandler base = DsvtNativeHandlerOf(baseOpen);
    const std::uint32_t id = 0;
    dsvtBaseMethods(&cls, &base, &id, 1);
    box = &cls;
    form = static_cast<UIManager*>(CreateObjectOfClass(0, UIMregister()));
    UIOputName(form, "Orders");
    first = add("first");
    second = add("second");
  }
  void TearDown() override {
    if (writer) writer->release();
    UIOdestroy(form);
    CompSetTwirl(1);
    DriftalEntry(desk->window(), 3, 0, 0);
    kctest::CompilerTest::TearDown();
  }
  UIObject* add(const char* name) {
    UIObject* o = CreateObjectOfClass(0, box);
    UIOputName(o, name);
    UICinsertChild(form, o, 1, nullptr, 0);
    return o;
  }
  int compile(int* errors) {
    DsvtDocumentOf(form)->state |= kDocNeedsCompile;
    return dsvtCompile(form, 0, errors, 0, &writer);
  }
  // Raises the open event on an object; answers how often the class's built-in handler ran.
  int open(UIObject* o) {
    kelModuleOutput none;
    kctest::Module scratch(none);
    std::uint32_t cell = 0;
    auto* event = reinterpret_cast<kelBasicEvent*>(scratch.scratch(kelClassEvent, &cell));
    gBaseOpens = 0;
    dsvtCallMethod(o, 0, event);
    const int code = event->errorCode;  // the event record is packed
    EXPECT_EQ(0, code) << newestText();
    return gBaseOpens;
  }
  DSTerrors* messages(UIObject* o, std::uint32_t id) { return o->sources ? o->sources->errors(id) : nullptr; }

  UIClassInfo* box = nullptr;
  UIManager* form = nullptr;
  UIObject* first = nullptr;
  UIObject* second = nullptr;
  kelexec::kelDLLComp* writer = nullptr;
};

TEST_F(Compile, ADocumentWithoutSourcesRunsNoPass) {
  first->methods = createDVT();
  int errors = 7;
  EXPECT_EQ(0, compile(&errors));
  EXPECT_EQ(0, errors);
  EXPECT_EQ(nullptr, first->methods);  // every method table removed
  EXPECT_EQ(nullptr, form->sources);    // the declarations pass did not run (it gives the form a table)
  EXPECT_EQ(0u, getCompileTimes()->MethodCount);
  EXPECT_EQ(0u, DsvtDocumentOf(form)->runFlags & 0x40);
  // A document without its design-information record compiles nothing at all.
  DsvtDocumentOf(form)->designInfo->flags = 0;
  ASSERT_EQ(0, dsvtNewSource(first, 0, "open", "method open(var eventInfo Event) endMethod"));
  EXPECT_EQ(0, compile(&errors));
  EXPECT_EQ(nullptr, first->methods);
  EXPECT_EQ(kDocNeedsCompile, DsvtDocumentOf(form)->state & kDocNeedsCompile);
}

TEST_F(Compile, TheCompiledMethodsAreBoundAndRun) {
  ASSERT_EQ(0, dsvtNewSource(first, 0, "open", "method open(var eventInfo Event) disableDefault endMethod"));
  ASSERT_EQ(0, dsvtNewSource(second, 0, "open", "method open(var eventInfo Event) endMethod"));
  ASSERT_EQ(0, dsvtNewSource(form, 0x8003, "var", "var total SmallInt endVar"));
  int errors = 1;
  ASSERT_EQ(0, compile(&errors)) << newestText();
  EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
  EXPECT_EQ(3u, getCompileTimes()->MethodCount);
  EXPECT_EQ(0u, getCompileTimes()->Errors);
  EXPECT_NE(0u, getCompileTimes()->CodeSize);
  EXPECT_EQ(0u, DsvtDocumentOf(form)->state & kDocNeedsCompile);
  // Each object runs its own method: the second one's default runs the class's handler.
  EXPECT_EQ(0, open(first));
  EXPECT_EQ(1, open(second));
  EXPECT_EQ(3u, dsvtModuleNumber(second));
  // With do-not-keep the record is cleared again at the end.
  DsvtDocumentOf(form)->state |= kDocNeedsCompile;
  EXPECT_EQ(0, dsvtCompile(form, 1, &errors, 1, &writer));
  EXPECT_EQ(nullptr, writer);
  EXPECT_EQ(0u, getCompileTimes()->MethodCount);
  EXPECT_EQ(0, open(first));
}

TEST_F(Compile, ASyntaxErrorStopsTheMethodPassAndMarksTheDocument) {
  ASSERT_EQ(0, dsvtNewSource(first, 0, "open", "method open(var eventInfo Event) x := endMethod"));
  ASSERT_EQ(0, dsvtNewSource(second, 0, "open", "method open(var eventInfo Event) endMethod"));
  ASSERT_EQ(0, dsvtSetMethodByName(second, "total",
                                   "method total() SmallInt return 1 endMethod"));
  int errors = 0;
  EXPECT_EQ(0, compile(&errors));  // compile errors are not a failing answer
  EXPECT_EQ(1, errors);
  ASSERT_NE(nullptr, messages(first, 0));
  EXPECT_EQ(1u, messages(first, 0)->ctErrors());
  // The pass stopped there: the second object's bodies were never compiled.
  EXPECT_EQ(0u, messages(second, 0)->ctEntries());
  EXPECT_EQ(1u, getCompileTimes()->MethodCount);
  EXPECT_EQ(1u, getCompileTimes()->Errors);
  EXPECT_EQ(1u, getCompileTimes()->ErrorIsError);
  EXPECT_EQ(1u, getCompileTimes()->ErrorLine);
  EXPECT_NE('\0', getCompileTimes()->ErrorMessage[0]);
  // Sources kept, no compiled table left, needs-compile and the failed-compile mark set, the
  // catalog rebuilt from the sources.
  EXPECT_STREQ("method open(var eventInfo Event) x := endMethod", first->sources->source(0));
  EXPECT_EQ(nullptr, first->methods);
  EXPECT_EQ(nullptr, second->methods);
  EXPECT_EQ(kDocNeedsCompile, DsvtDocumentOf(form)->state & kDocNeedsCompile);
  EXPECT_EQ(0x40u, DsvtDocumentOf(form)->runFlags & 0x40);
  ASSERT_NE(nullptr, DsvtCatalogOf(form));
  EXPECT_TRUE(DsvtCatalogOf(form)->hasName("total"));
  EXPECT_EQ(1, open(first));  // the class's handler only
  // The report of such a compile.
  OpenErrorStack(app());
  EXPECT_EQ(0, dsvtCompileErrors(form) < 0 ? 1 : 0);
  EXPECT_EQ(35056u, newestCode());
  // Under it, the method and line that did not compile.
  DWORD detailCode = 0;
  LPSTR detail = nullptr;
  GetErrorStack(app(), 1, &detailCode, nullptr, &detail, nullptr);
  EXPECT_EQ(33851u, detailCode);
  ASSERT_NE(nullptr, detail);
  EXPECT_NE(nullptr, std::strstr(detail, "', method 'open', line 1, column ")) << detail;
  CloseErrorStackNoShow(app(), nullptr);
  // Mended, the next compile clears the mark.
  ASSERT_EQ(0, dsvtReplaceSource(first, 0, "method open(var eventInfo Event) endMethod"));
  EXPECT_EQ(0, compile(&errors));
  EXPECT_EQ(0, errors);
  EXPECT_EQ(0u, DsvtDocumentOf(form)->runFlags & 0x40);
}

TEST_F(Compile, AWarningStopsTheCompileOnlyWhileWarningsCount) {
  ASSERT_EQ(0, dsvtNewSource(first, 0, "open", "method open(var eventInfo Event) x = 1 endMethod"));
  const struct {
    std::uint32_t options;
    int care, errors;
  } cases[] = {{0, 0, 1}, {1, 1, 0}};
  for (const auto& c : cases) {
    DsvtDocumentOf(form)->designInfo->compileOptions = c.options;
    EXPECT_EQ(c.care, bCareAboutWarnings(form));
    int errors = -1;
    EXPECT_EQ(0, compile(&errors));
    EXPECT_EQ(c.errors, errors) << c.options;
    EXPECT_EQ(1u, getCompileTimes()->Warnings);
    EXPECT_EQ(0u, getCompileTimes()->ErrorIsError);
    EXPECT_EQ(c.errors == 0, first->methods != nullptr);
  }
}

TEST_F(Compile, ACalculatedFieldCompilesAsItsOwnKind) {
  ASSERT_EQ(0, dsvtNewSource(first, 24, "calcField", "1 + 2"));
  int errors = 1;
  ASSERT_EQ(0, compile(&errors)) << newestText();
  EXPECT_EQ(0, errors);
  ASSERT_NE(nullptr, first->methods);
  DVtrio* e = first->methods->find(24);
  ASSERT_NE(nullptr, e);
  // Only the calculated-field request answers the aggregate description.
  EXPECT_NE(nullptr, dsvtGetMethodParam(first, 24));
  EXPECT_EQ(kHandlerScript, e->entry.kind);
  EXPECT_EQ(1u, getCompileTimes()->MethodCount);
  // A scrub keeps it and drops everything else.
  ASSERT_EQ(0, dsvtNewSource(first, 0, "open", "method open(var eventInfo Event) endMethod"));
  EXPECT_EQ(0, dsvtScrubAllButCalc(form));
  EXPECT_EQ(1u, first->sources->count);
  EXPECT_EQ(24u, first->sources->slots[0].id);
  EXPECT_EQ(nullptr, first->methods);
}

TEST_F(Compile, CatalogIdsAgreeAfterACompileAndAreRepaired) {
  ASSERT_EQ(0, dsvtSetMethodByName(first, "total", "method total() SmallInt return 1 endMethod"));
  ASSERT_EQ(0, dsvtSetMethodByName(second, "count", "method count() SmallInt return 2 endMethod"));
  int errors = 1;
  ASSERT_EQ(0, compile(&errors)) << newestText();
  DsvtCatalog* catalog = DsvtCatalogOf(form);
  ASSERT_NE(nullptr, catalog);
  EXPECT_EQ(1, dsvtSanityCheck(form, catalog));
  std::uint32_t id = 0;
  ASSERT_TRUE(first->sources->findByName("total", &id, 0) == 0);
  DStrio* slot = first->sources->find(id);
  slot->id = 300;
  EXPECT_EQ(0, dsvtSanityCheck(form, catalog));
  EXPECT_EQ(catalog->methodIdOf("total"), slot->id);
  EXPECT_EQ(1, dsvtSanityCheck(form, catalog));
  EXPECT_EQ(1, dsvtHasFormKel(second));
  EXPECT_EQ(0, dsvtHasAnyKel(add("third")));
}

}  // namespace compile_test
