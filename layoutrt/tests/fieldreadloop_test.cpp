// A running form's script reading a bound field's Value over and over in a loop: a translated
// loop answers a repeated read at its place while nothing the read goes through has changed, and
// every change that can reach the read between two of them (the String written, the variable
// bound to another object, the record moved, edited, posted, cancelled, blanked or refreshed,
// another cursor's write, a write through the data model, the object deleted, the field bound to
// another column) is seen as the interpreter sees it.
#include <string>
#include <tuple>
#include <vector>

#include "formscripts.h"
#include "kelexec/kelexec.h"
#include "layoutrt/field.h"

namespace fieldreadloop_test {

using formscripts_fixture::FormScripts;

// A loop reading the Value of the field `u` designates six times, with a change after the third
// read and another after the fourth (the first read is the interpreter's, the second goes the
// whole way and the third is answered at its place while nothing changed).
std::string loopBody(const std::string& before, const std::string& afterThird, const std::string& afterFourth) {
  return "  var i LongInt s, all String u UIObject tc TCursor endVar\r\n"
         "  u.attach(\"Customer\")\r\n" +
         before +
         "\r\n"
         "  all = \"\"\r\n"
         "  for i from 1 to 6\r\n"
         "    s = u.Value\r\n"
         "    all = all + s + \"|\"\r\n"
         "    if i = 3 then\r\n" +
         afterThird +
         "\r\n"
         "    endIf\r\n"
         "    if i = 4 then\r\n" +
         afterFourth +
         "\r\n"
         "    endIf\r\n"
         "  endFor\r\n"
         "  msgInfo(\"read\", all)\r\n";
}

struct Change {
  const char* name;
  const char* before;  // before the loop
  const char* afterThird;
  const char* afterFourth;
  std::vector<std::string> shown;  // what the method shows, the same translated or not
};

const Change kChanges[] = {
    {"nothing", "", "", "", {"read=O1|O1|O1|O1|O1|O1|"}},
    {"the String written", "", "      s = \"Other\"", "      s = blank()", {"read=O1|O1|O1|O1|O1|O1|"}},
    {"rebound", "", "      u.attach(\"OrderId\")", "      u.attach(\"Customer\")", {"read=O1|O1|O1|1|O1|O1|"}},
    {"moved", "", "      u.nextRecord()", "      u.priorRecord()", {"read=O1|O1|O1|O2|O1|O1|"}},
    {"edited", "", "      u.edit() u.Value = \"New\"", "      u.Value = \"Newer\"", {"read=O1|O1|O1|New|Newer|Newer|"}},
    {"posted", "", "      u.edit() u.Value = \"Posted\" u.postRecord()", "      u.endEdit()",
     {"read=O1|O1|O1|Posted|Posted|Posted|"}},
    {"cancelled", "", "      u.edit() u.Value = \"Gone\"", "      u.cancelEdit()", {"read=O1|O1|O1|Gone|O1|O1|"}},
    {"blanked", "", "      u.edit() u.Value = blank()", "      u.Value = \"Back\"", {"read=O1|O1|O1||Back|Back|"}},
    {"written by another cursor, then refreshed", "",
     "      tc.attach(u) tc.edit() tc.Name = \"Outside\" tc.postRecord() tc.close()", "      u.forceRefresh()",
     {"read=O1|O1|O1|Outside|Outside|Outside|"}},
    {"written through the data model", "  u.edit()", "      dmPut(\"ORDERS\", \"Name\", \"Model\")", "",
     {"read=O1|O1|O1|Model|Model|Model|"}},
    {"deleted", "", "      u.delete()", "", {}},
};

class ReadsInALoop : public FormScripts, public ::testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  void TearDown() override {
    kelexec::kelSetLoopTranslation(true);
    FormScripts::TearDown();
  }
};

// Each change read the same with the loop translated (its reads answered at their place) and
// left to the interpreter; translated, the read before the first change is answered at the
// place. A read of the deleted object raises, so the method shows nothing.
TEST_P(ReadsInALoop, EveryChangeIsSeenAsTheInterpreterSeesIt) {
  const Change& c = kChanges[std::get<0>(GetParam())];
  const bool translated = std::get<1>(GetParam());
  kelexec::kelSetLoopTranslation(translated);
  UIObject* go = runForm(loopBody(c.before, c.afterThird, c.afterFourth));
  const kelexec::kelLoopCounts before = kelexec::kelLoopStatistics();
  EXPECT_EQ(c.shown, push(go)) << c.name;
  const kelexec::kelLoopCounts after = kelexec::kelLoopStatistics();
  if (translated) {
    EXPECT_GE(after.reads - before.reads, 1u) << c.name << ": the third read is answered at its place";
  } else {
    EXPECT_EQ(after.reads, before.reads);
  }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
  std::string name;
  for (const char* p = kChanges[std::get<0>(info.param)].name; *p; ++p)
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) name += *p;
  return name + (std::get<1>(info.param) ? "Translated" : "Interpreted");
}

INSTANTIATE_TEST_SUITE_P(Changes, ReadsInALoop,
                         ::testing::Combine(::testing::Range(0, int(sizeof kChanges / sizeof kChanges[0])),
                                            ::testing::Bool()),
                         caseName);

// A field bound to another column between two runs of the same loop reads the new column, and
// the loop's place answers it again after that.
TEST_F(FormScripts, AFieldBoundToAnotherColumnIsReadFromItByTheSameLoop) {
  UIObject* go = runForm(
      "  var i LongInt s String endVar\r\n"
      "  for i from 1 to 20\r\n"
      "    s = Customer.Value\r\n"
      "  endFor\r\n"
      "  msgInfo(\"read\", s)\r\n");
  EXPECT_EQ((std::vector<std::string>{"read=O1"}), push(go));
  UIObject* customer = nullptr;
  for (UIObject* p : children(d))
    for (UIObject* o : children(p))
      if (nameOf(o) == "Customer") customer = o;
  ASSERT_NE(nullptr, customer);
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = FMrecord(d)->dataModel;
  b.fieldNumber = 1;
  ASSERT_EQ(0, FFdefineField(FFfield(customer), &b));
  UIOputName(customer, "Customer");
  const kelexec::kelLoopCounts before = kelexec::kelLoopStatistics();
  EXPECT_EQ((std::vector<std::string>{"read=1"}), push(go));
  b.fieldNumber = 2;
  ASSERT_EQ(0, FFdefineField(FFfield(customer), &b));
  UIOputName(customer, "Customer");
  EXPECT_EQ((std::vector<std::string>{"read=O1"}), push(go));
  EXPECT_GE(kelexec::kelLoopStatistics().reads - before.reads, 18u);
}

}  // namespace fieldreadloop_test
