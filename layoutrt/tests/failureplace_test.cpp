// Where a script fails: a run-time failure of a form's method and of a custom method called by
// name names the object, the method and the line, just under the failure's own entry; a failure
// a try block catches adds nothing; methods that do not compile name theirs when the form runs.
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/resload.h"
#include "formscripts.h"

namespace failureplace_test {

using formscripts_fixture::FormScripts;

// The entries of an error stack, newest first, as "code:text" (the line break of script
// messages left out).
std::vector<std::string> entriesOf(const ErrorStackRecord& s) {
  std::vector<std::string> out;
  for (LONG i = s.count - 1; i >= 0; --i) {
    const ErrorEntry& e = s.entries[i];
    char loaded[512] = {};
    if (!e.text && e.textModule) APloadStringA(nullptr, UINT(e.stringId), loaded, sizeof loaded);
    std::string text = e.text ? e.text : loaded;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    out.push_back(std::to_string(s.entries[i].code) + ":" + text);
  }
  return out;
}
int countOf(const std::vector<std::string>& entries, const std::string& part) {
  int n = 0;
  for (const std::string& e : entries) n += e.find(part) != std::string::npos;
  return n;
}

// Each failure as the error dialog shows it: the failure's message first, then (">>") the place.
TEST_F(FormScripts, ARunTimeFailureNamesItsObjectMethodAndLine) {
  const std::string setBox1 =
      "34883:An error occurred when setting the property named 'Value' of the object named 'Box1' of type 'Box'.";
  const std::string setBox2 =
      "34883:An error occurred when setting the property named 'Value' of the object named 'Box2' of type 'Box'.";
  struct Case {
    const char* what;
    std::string body;
    std::vector<ObjectMethod> methods;
    std::string failure, place;
  } cases[] = {
      {"the form's own method", "  var n SmallInt endVar\r\n  n = 1\r\n  Box1.Value = n\r\n", {}, setBox1,
       "34883:Object 'Go', method 'pushButton', line 4"},
      {"a custom method called by name, at its own line",
       "  msgInfo(\"before\", \"call\")\r\n  Box1.recalc()\r\n",
       {{"Box1", 0, "recalc", "method recalc()\r\n  var n SmallInt endVar\r\n\r\n  n = 2 Box1.Value = n\r\nendMethod\r\n"}},
       setBox1, "34883:Object 'Box1', method 'recalc', line 4"},
      {"a TCursor method that fails without unwinding, its stack shown later by the method",
       "  var t TCursor endVar\r\n  if not t.open(\"NOSUCH\") then\r\n    errorShow()\r\n  endIf\r\n", {},
       "35073:An error was triggered in the 'open' method on an object of TCursor type.",
       "35073:Object 'Go', method 'pushButton', line 3"},
      {"a TCursor method that fails and unwinds, placed once",
       "  var t TCursor endVar\r\n  t.empty()\r\n", {},
       "35073:An error was triggered in the 'empty' method on an object of TCursor type.",
       "35073:Object 'Go', method 'pushButton', line 3"},
      {"a caught failure before it leaves no place behind",
       "  try Box1.Value = 1 onFail endTry\r\n  if true then\r\n    Box2.Value = 2\r\n  endIf\r\n", {}, setBox2,
       "34883:Object 'Go', method 'pushButton', line 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UIObject* go = runForm(c.body, c.methods);
    push(go);
    const std::vector<std::string> shown = entriesOf(app->prevErrorStack);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(c.failure, shown[0]);
    EXPECT_EQ(c.place, shown[1]);
    EXPECT_EQ(1, countOf(shown, "', method '"));
    FDMexitDataMode(d, 1);
    ClearStack(app, 1);
  }
}

// A method that does not compile: the run is refused, and the refusal's detail names the object,
// the method, the line and column and the compiler's message.
TEST_F(FormScripts, AMethodThatDoesNotCompileIsNamedWhenTheFormRuns) {
  Orders("ORDERS", 3);
  d = Form("ORDERS");
  UIObject* page = add(d, "Page", "Page1");
  UIObject* go = add(page, "Button", "Go");
  data_test::SetPushButtonMethod(go, "  var n SmallInt endVar\r\n  n = 1\r\n  n = nothingSuch.size()\r\n");
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  DsvtDocumentOf(d)->state |= kDocNeedsCompile;
  EXPECT_EQ(33851, FDMdataMode(d));
  const std::vector<std::string> shown = entriesOf(app->prevErrorStack);
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("33851:Object 'Go', method 'pushButton', line 4, column 6: Identifier expected.", shown[0]);
  EXPECT_EQ("33851:Form has KEL syntax errors. Cannot open.", shown[1]);
  EXPECT_STREQ("Object 'Go', method 'pushButton', line 4, column 6: Identifier expected.", dsvtCompileErrorText(d));
}

}  // namespace failureplace_test
