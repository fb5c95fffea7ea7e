// Memo fields composed onto report pages with the Text library as the desktop starts it: a
// short plain memo as a FastText holding its text, a long one or one holding a tab as a
// rich-text Text object holding the memo as a formatted value.
#include <algorithm>
#include <string>

#include "datafixture.h"
#include "fasttext.h"
#include "fieldcompose.h"
#include "layoutrt/field.h"
#include "textobj/textobj.h"

namespace fieldcopies_test {
using namespace layoutrt;

class MemoCopies : public data_test::DataTest {};

TEST_F(MemoCopies, APlainMemoIsAFastTextUnlessItIsLongOrHoldsATab) {
  // The Text library and its class stay for the process once started, as in the desktop.
  ASSERT_EQ(0, txtInit(0));
  ASSERT_TRUE(FormTextRegister(desk->window()));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "NOTES",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Memo", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO)},
                                              {{"", {1}}}, {{"1", ""}, {"2", ""}, {"3", ""}}));
  UIManager* d = Form("NOTES");
  UIObject* page = FormPageAdd(d);
  UIObject* target = FormPageAdd(d);
  FormField* m = FFfield(add(page, "Field", "M"));
  Run(d);
  TableLink* l = FMrecord(d)->dataModel;
  const std::string longText(70000, 'x');
  struct Case {
    std::string text;
    const char* className;
  } cases[] = {{"A short note", "FastText"}, {longText, "Text"}, {"Name\tValue", "Text"}};
  FDMbeginEdit(d);
  for (int i = 0; i < 3; ++i) {
    const LONG id = i + 1;
    ASSERT_EQ(0, FMfieldPut(l, 1, &id));
    ValueProp memo{};
    memo.type = kVTText;
    VPset(&memo, cases[i].text.c_str());
    ASSERT_EQ(0, FMfieldPutValueProp(l, 2, &memo)) << i;
    ASSERT_EQ(0, FDMpostRecord(d, l, 0));
    if (i < 2) ASSERT_EQ(0, Action(d, kActDataNextRecord));
  }
  ASSERT_EQ(0, FDMendEdit(d, 0));
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = l;
  b.fieldNumber = 2;
  ASSERT_EQ(0, FFdefineField(m, &b));
  ASSERT_EQ(0, Action(d, kActDataBegin));
  m->width = 2880, m->height = 360;
  m->layoutFlags &= ~(kFOFitWidth | kFOFitHeight);
  const PRmemoCalls* memoCalls = PRmemoCallsOf();
  ASSERT_TRUE(memoCalls);
  for (const Case& c : cases) {
    UIObject* copy = nullptr;
    void* more = nullptr;
    ASSERT_EQ(0, FFcomposeOnPage(m, nullptr, 100000, 0, 0, target, &copy, &more)) << c.className;
    ASSERT_TRUE(copy);
    EXPECT_STREQ(c.className, copy->cls->className) << c.text.size();
    EXPECT_EQ(target, copy->container);
    std::string held;
    if (FormFastText* t = FTobject(copy)) {
      held = t->text ? t->text : "";
    } else {
      // The Text object's value: its store as text.
      ValueProp v{};
      ASSERT_EQ(0, UIOgetProperty(copy, 88, &v));
      ASSERT_EQ(std::uint32_t(kVTMemo), v.type);
      RichTextStore* s = VPget<RichTextStore*>(&v);
      std::int32_t n = memoCalls->size(s) + 1;
      std::string buffer(std::size_t(n), '\0');
      ASSERT_EQ(0, memoCalls->toText(s, buffer.data(), &n));
      held.assign(buffer.data(), std::size_t(std::max<std::int32_t>(n, 0)));
      FreeValueProp(&v);
    }
    EXPECT_EQ(c.text, held.substr(0, c.text.size())) << c.className;
    if (more) FFfreeContinuation(m, more);
    Action(d, kActDataNextRecord);
  }
}
}  // namespace fieldcopies_test
