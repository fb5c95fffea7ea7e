// StringList from compiled scripts: the unassigned list, ids, replacing, deleting, the walks
// that locate a pattern, the copies to and from a DynArray, and the list's file.
#include <fstream>
#include <sstream>
#include <string>

#include "kelrun/sys/formlists.h"
#include "sysscript.h"

namespace kelsystest {
namespace stringlist_test {

// Checks script string lists by running small compiled procedures that build, search, copy, save,
// load and attach them and return the outcome as text. List files are written to and read from the
// work folder, where the tests also place files of their own and look at the saved bytes. For the
// running form's list the last test registers a callback in place of the forms engine; the
// callback hands out a list that the test loads and later frees. That callback and its static
// state are shared, so the test clears them before it ends.
class StringListScript : public DbObjectTest {
 protected:
  std::string hostFile(const char* name) const { return hostRoot + "/work/" + name; }
  std::string read(const char* name) const {
    std::ifstream in(hostFile(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(StringListScript, StringsIdsWalksAndCopies) {
  Script s(
      "proc unassigned(w String) LongInt\r\n"
      "  var l StringList t String endVar\r\n"
      "  if l.isAssigned() then return -1 endIf\r\n"
      "  t = l.getString(1)\r\n"
      "  return 1\r\n"
      "endProc\r\n"
      "proc ids(w String) String\r\n"
      "  var l StringList a SmallInt b SmallInt endVar\r\n"
      "  a = l.addString(\"first\") b = l.addString(\"second\")\r\n"
      "  if a = b or not l.isAssigned() then return \"same\" endIf\r\n"
      "  l.setString(a, \"FIRST\") l.setString(40, \"forty\")\r\n"
      "  l.deleteString(b)\r\n"
      "  return l.getString(a) + \"|\" + l.getString(40) + \"|\" + String(l.isEmpty())\r\n"
      "endProc\r\n"
      "proc walk(w String) String\r\n"
      "  var l StringList out String endVar\r\n"
      "  l.setString(1, \"apple pie\") l.setString(2, \"banana\") l.setString(3, \"apple tart\")\r\n"
      "  out = String(l.locate(\"apple..\")) + \",\"\r\n"
      "  out = out + String(l.locateNext()) + \",\"\r\n"
      "  out = out + String(l.locateNext()) + \",\"\r\n"
      "  out = out + String(l.locatePrior()) + \",\"\r\n"
      "  out = out + String(l.locate(\"cherry\"))\r\n"
      "  return out\r\n"
      "endProc\r\n"
      "proc copies(w String) String\r\n"
      "  var l StringList d DynArray[] String e DynArray[] String endVar\r\n"
      "  l.setString(7, \"seven\") l.setString(9, \"nine\")\r\n"
      "  d[\"9\"] = \"NINE\" d[\"12\"] = \"twelve\"\r\n"
      "  l.copyFromArray(d, false)\r\n"
      "  l.copyToArray(e)\r\n"
      "  return e[\"7\"] + \"|\" + e[\"9\"] + \"|\" + e[\"12\"] + \"|\" + String(e.size())\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  DWORD code = 0;
  // The procedure itself returns only -1 or 1, so -1000 is what run answers for a script that
  // failed, with the error in code. Reading from an unassigned list is therefore an error and not
  // an empty string.
  EXPECT_EQ(-1000, s.run("unassigned", "", &code));
  EXPECT_EQ(34832u, code);
  // Setting id 40 adds a string that was not there, and deleting the second leaves two, so the
  // list is not empty.
  EXPECT_EQ("FIRST|forty|False", s.text("ids"));
  // The pattern fits ids 1 and 3. The third step finds no more and answers 0 but keeps the
  // position at 3, so stepping back finds 1. "cherry" is nowhere, so the last locate answers 0
  // too.
  EXPECT_EQ("1,3,0,1,0", s.text("walk"));
  // With False as second argument an id already in the list keeps its string: 9 stays "nine"
  // although the array has "NINE". The new id 12 is added and 7 is untouched, which makes three.
  EXPECT_EQ("seven|nine|twelve|3", s.text("copies"));
}

TEST_F(StringListScript, SavedAndLoadedListsReadBackEqual) {
  // Two lists count as the same when their sizes agree and each id of the first has the same
  // string in the second. The texts in roundTrip are chosen to strain the file format: a tab, a
  // line break, a backslash, an empty string, and one that starts with a semicolon.
  Script s(
      "proc same(var l StringList, var m StringList) String\r\n"
      "  var d DynArray[] String e DynArray[] String k String endVar\r\n"
      "  l.copyToArray(d) m.copyToArray(e)\r\n"
      "  if d.size() <> e.size() then return \"sizes \" + String(d.size()) + \" \" + String(e.size()) endIf\r\n"
      "  forEach k in d\r\n"
      "    if not e.contains(k) then return \"no \" + k endIf\r\n"
      "    if d[k] <> e[k] then return \"differs at \" + k endIf\r\n"
      "  endForEach\r\n"
      "  return \"same \" + String(d.size())\r\n"
      "endProc\r\n"
      "proc roundTrip(w String) String\r\n"
      "  var l StringList m StringList out String endVar\r\n"
      "  l.setString(1, \"Customers\") l.setString(-2, \"minus two\")\r\n"
      "  l.setString(32767, \"tab\\tand\\nline \\\\ back\") l.setString(9, \"\")\r\n"
      "  l.addString(\"; not a comment\")\r\n"
      "  if not l.save(w) then return \"not saved\" endIf\r\n"
      "  if not m.load(w) then return \"not loaded\" endIf\r\n"
      "  out = same(l, m) + \"|\" + m.getString(-2) + \"|\" + m.getString(32767)\r\n"
      "  return out + \"|\" + m.getFileName()\r\n"
      "endProc\r\n"
      "proc saveBack(w String) String\r\n"
      "  var l StringList m StringList endVar\r\n"
      "  l.load(w) l.setString(1, \"Clients\") l.deleteString(9)\r\n"
      "  if not l.save() then return \"not saved\" endIf\r\n"
      "  m.load(w)\r\n"
      "  return same(l, m) + \"|\" + m.getString(1)\r\n"
      "endProc\r\n"
      "proc loadCode(w String) String\r\n"
      "  var l StringList endVar\r\n"
      "  l.setString(1, \"dropped\")\r\n"
      "  try\r\n"
      "    l.load(w)\r\n"
      "  onFail\r\n"
      "    return String(errorCode()) + \" \" + String(l.isAssigned())\r\n"
      "  endTry\r\n"
      "  return \"loaded\"\r\n"
      "endProc\r\n"
      "proc unsaved(w String) String\r\n"
      "  var l StringList endVar\r\n"
      "  errorClear()\r\n"
      "  return String(l.save()) + \" \" + String(errorCode())\r\n"
      "endProc\r\n"
      "proc unsavedAs(w String) String\r\n"
      "  var l StringList endVar\r\n"
      "  l.save(w)\r\n"
      "  return \"saved\"\r\n"
      "endProc\r\n"
      "proc noFile(w String) String\r\n"
      "  var l StringList endVar\r\n"
      "  l.addString(\"x\")\r\n"
      "  l.save()\r\n"
      "  return \"saved\"\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string answer = s.text("roundTrip", "titles");
  // Five strings: the ids 1, -2, 32767 and 9, and the one given its id by addString.
  EXPECT_EQ(0u, answer.find("same 5|minus two|tab\tand\nline \\ back|")) << answer;
  EXPECT_NE(std::string::npos, answer.find("titles.vnr")) << "the extension is added: " << answer;
  const std::string file = read("titles.vnr");
  EXPECT_EQ(0u, file.find("VNR1\r\n")) << file;
  // -2 is written as 65536 - 2 = 65534, and the round trip above shows that it loads as -2 again.
  EXPECT_NE(std::string::npos, file.find("65534=minus two\r\n")) << "a negative id keeps its 16 bits";
  // Of the five strings one is replaced and id 9 deleted, which leaves four. The save has no name,
  // so it goes to the file the list was loaded from; loading that file again proves it.
  EXPECT_EQ("same 4|Clients", s.text("saveBack", "titles"));
  EXPECT_EQ(0u, s.text("roundTrip", "titles.txt").find("same 5|"));
  EXPECT_FALSE(read("titles.txt").empty()) << "a name with an extension keeps it";
  EXPECT_TRUE(read("titles.txt.vnr").empty());

  // The first line is the right one, so the load gets past it and fails on the line without an
  // equals sign.
  std::ofstream(hostFile("bad.vnr"), std::ios::binary) << "VNR1\r\n7 has no equals sign\r\n";
  struct Case {
    const char* proc;
    const char* arg;
    std::string answer;
  };
  // errorCode() answers a SmallInt: the codes from 32768 up read negative.
  const auto small = [](int code) { return std::to_string(std::int16_t(code)); };
  // 39426 reads as 39426 - 65536 = -26110. A failed load also drops the list held before, hence
  // the "False" for isAssigned. An unassigned list saved without a name just answers False with no
  // error, but with a name it fails; a list with strings and no file name fails with a code of its
  // own.
  for (const Case& c : {Case{"loadCode", "missing", small(39426) + " False"}, Case{"loadCode", "bad", small(39427) + " False"},
                        Case{"unsaved", "", "False 0"}, Case{"unsavedAs", "x", "<failed 34832>"},
                        Case{"noFile", "", "<failed 39429>"}})
    EXPECT_EQ(c.answer, s.text(c.proc, c.arg)) << c.proc << " " << c.arg;
}

// The running form's list as the forms engine gives it: the name the form names its file by and
// the list it holds; the answer the engine gives when the test sets one.
struct FormList {
  // A value other than 0 is returned as the engine's error code, and no list is handed out with
  // it.
  static inline int answer = 0;
  static inline HTXTLIST list = 0;
  static inline std::string file;
  // The form's id is ignored: whichever form asks gets the same name and list.
  static int listOf(std::uint32_t, char* name, int size, HTXTLIST* out) {
    std::snprintf(name, size_t(size), "%s", file.c_str());
    *out = answer ? 0 : list;
    return answer;
  }
};

TEST_F(StringListScript, AttachReadsTheRunningFormsListIntoAListOfItsOwn) {
  std::ofstream(hostFile("captions.vnr"), std::ios::binary) << "VNR1\r\n3=Orders\r\n5=Customers\r\n";
  Script s(
      "proc attached(w String) String\r\n"
      "  var l StringList endVar\r\n"
      "  l.addString(\"replaced\")\r\n"
      "  if not l.attach() then return \"not attached\" endIf\r\n"
      "  l.setString(3, \"Changed\")\r\n"
      "  return l.getString(3) + \"|\" + l.getString(5) + \"|\" + getString(3) + \"|\" + l.getFileName()\r\n"
      "endProc\r\n"
      "proc kept(w String) String\r\n"
      "  var l StringList endVar\r\n"
      "  l.setString(1, \"mine\")\r\n"
      "  try\r\n"
      "    l.attach()\r\n"
      "  onFail\r\n"
      "    return String(l.isAssigned()) + \" \" + l.getString(1)\r\n"
      "  endTry\r\n"
      "  return \"attached\"\r\n"
      "endProc\r\n"
      "proc formString(w String) String\r\n"
      "  return getString(SmallInt(w))\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // No forms engine: no form holds a list.
  EXPECT_EQ("<failed 34818>", s.text("formString", "3"));
  // This text comes from the onFail branch, so it shows both that attach failed and that the value
  // still has its own string.
  EXPECT_EQ("True mine", s.text("kept"));

  // Static because the callback's address stays registered beyond this statement.
  static const kelFormStringLists lists{&FormList::listOf};
  kelSetFormStringLists(&lists);
  HTXTLIST list = 0;
  // The test owns this list and frees it at the end; the callback only lends it out.
  ASSERT_EQ(SL_OK, SLloadStrList((hostFile("captions.vnr")).c_str(), &list, 0, 1, 1));
  FormList::list = list;
  FormList::file = "captions";  // the form's name for it, resolved and given ".vnr"
  const std::string answer = s.text("attached");
  // "replaced" is gone after the attach, and the change to id 3 is seen in the value while
  // getString without a list still gives the form's "Orders".
  EXPECT_EQ(0u, answer.find("Changed|Customers|Orders|")) << "the value's copy changes alone: " << answer;
  EXPECT_NE(std::string::npos, answer.find("captions.vnr")) << answer;
  EXPECT_EQ("Customers", s.text("formString", "5"));
  // The form's list has only the ids 3 and 5, so 4 is an error and not an empty string.
  EXPECT_EQ("<failed 39425>", s.text("formString", "4"));
  // A form whose file is gone: the value keeps its own list.
  FormList::file = "gone";
  // The callback still succeeds and gives the loaded list here, so the failure shows that attach
  // reads its copy from the named file.
  EXPECT_EQ("True mine", s.text("kept"));
  // The engine's code reaches the script unchanged from getString, and a failed attach leaves the
  // value's list alone for either code.
  for (int code : {34832, 34818}) {
    FormList::answer = code;
    EXPECT_EQ("<failed " + std::to_string(code) + ">", s.text("formString", "3"));
    EXPECT_EQ("True mine", s.text("kept"));
  }
  FormList::answer = 0;
  // Unregistered before the list is freed, so that no later getString can be handed the freed
  // list.
  kelSetFormStringLists(nullptr);
  SLfreeStrList(list);
}

}  // namespace stringlist_test
}  // namespace kelsystest
