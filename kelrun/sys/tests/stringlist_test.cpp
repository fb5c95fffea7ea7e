// StringList from compiled scripts: the unassigned list, ids, replacing, deleting, the walks
// that locate a pattern and the copies to and from a DynArray.
#include <string>

#include "sysscript.h"

namespace kelsystest {
namespace stringlist_test {

class StringListScript : public DbObjectTest {};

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
  EXPECT_EQ(-1000, s.run("unassigned", "", &code));
  EXPECT_EQ(34832u, code);
  EXPECT_EQ("FIRST|forty|False", s.text("ids"));
  EXPECT_EQ("1,3,0,1,0", s.text("walk"));
  EXPECT_EQ("seven|nine|twelve|3", s.text("copies"));
}

}  // namespace stringlist_test
}  // namespace kelsystest
