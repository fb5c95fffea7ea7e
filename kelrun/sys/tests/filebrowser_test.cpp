// fileBrowser and fileBrowserEx from compiled scripts: the browse request a FileBrowserInfo
// record makes (its start alias, filters and file kind, seen in the file dialog's record),
// the name chosen, and what a cancelled browser leaves in the String, the Array and the record.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fsselect.h"
#include "sysscript.h"

namespace kelsystest {
namespace filebrowser_test {

// What the file dialog was opened with, and the name its user gives (none: cancelled).
struct Seen {
  std::string path;    // the path it starts in
  std::string filter;  // the filter list, "<none>" without one
  long kind = -1;
  long kinds = -1;  // file kinds offered
};
Seen gSeen;
std::string gChoose;

int user(HWND, FSINFO* fs) {
  if (fs->curPath >= 0 && DWORD(fs->curPath) < fs->pathCount) gSeen.path = fs->paths[fs->curPath].path;
  gSeen.filter = fs->filterText ? fs->filterText : "<none>";
  gSeen.kind = fs->curKind;
  gSeen.kinds = long(fs->typeCount);
  if (gChoose.empty()) return 0;
  std::strncpy(fs->fileName, gChoose.c_str(), sizeof fs->fileName - 1);
  return 1;
}

class FileBrowsing : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    FSsetSelectSeam(&user);
  }
  void TearDown() override {
    FSsetSelectSeam(nullptr);
    DbObjectTest::TearDown();
  }
  // The next file dialog is noted, then given the name (or cancelled for none).
  void answer(const std::string& name = std::string()) {
    gSeen = Seen{};
    gChoose = name;
  }
  const Seen& seen = gSeen;
};

constexpr char kProcs[] =
    "proc withInfo(w String) String\r\n"
    "  var f String r Record Alias String Path String Drive String FileFilters String SelectedType LongInt "
    "endRecord endVar\r\n"
    "  if w = \"filters\" then r.FileFilters = \"*.txt\" endIf\r\n"
    "  if w = \"kind\" then r.SelectedType = 12 endIf\r\n"
    "  if w = \"one\" then r.SelectedType = 1 endIf\r\n"
    "  if w = \"colon\" then r.Alias = \"WORK:\" else r.Alias = \"WORK\" endIf\r\n"
    "  f = \"before\"\r\n"
    "  if fileBrowser(f, r) then return \"T \" + f endIf\r\n"
    "  return \"F [\" + f + \"] \" + String(r.Path.isAssigned()) + \" \" + String(r.Drive.isAssigned()) + \" \" + "
    "r.Alias\r\n"
    "endProc\r\n"
    "proc longPath(w String) LongInt\r\n"
    "  var f String i LongInt r Record Path String Title String endRecord endVar\r\n"
    "  r.Path = \"\" r.Title = \"\"\r\n"
    "  for i from 1 to 300 r.Path = r.Path + \"p\" r.Title = r.Title + \"t\" endFor\r\n"
    "  if fileBrowser(f, r) then return -1 endIf\r\n"
    "  return r.Path.size()\r\n"
    "endProc\r\n"
    "proc many(w String) LongInt\r\n"
    "  var names Array[] String endVar\r\n"
    "  names.addLast(\"old\")\r\n"
    "  if fileBrowserEx(names) then return -1 endIf\r\n"
    "  return names.size()\r\n"
    "endProc\r\n";

// The info form starts in :WORK: for the Alias WORK and for WORK: alike; a FileFilters text
// without a CustomFilter becomes a filter of its own and offers no file kinds; SelectedType 12
// selects kind 3, SelectedType 1 kind 0 as a record without one does.
TEST_F(FileBrowsing, AnInfoRecordSetsTheStartAliasFiltersAndKind) {
  Script s(kProcs);
  const struct {
    const char* how;
    const char* path;
    const char* filter;
    long kind;
  } cases[] = {
      {"plain", ":WORK:", "<none>", -1},
      {"colon", ":WORK:", "<none>", -1},
      {"one", ":WORK:", "<none>", -1},
      {"filters", ":WORK:", "*.txt|*.txt||", 0},
      {"kind", ":WORK:", "<none>", 3},
  };
  long kindZero = -1;  // the file dialog's kind for a request of kind 0
  for (const auto& c : cases) {
    answer();
    EXPECT_EQ("F [] True True :WORK:", s.text("withInfo", c.how)) << c.how;
    EXPECT_EQ(0, lstrcmpiA(c.path, seen.path.c_str())) << c.how << ": " << seen.path;
    EXPECT_EQ(c.filter, seen.filter) << c.how;
    if (kindZero < 0) kindZero = seen.kind;
    EXPECT_EQ(c.kind < 0 ? kindZero : c.kind, seen.kind) << c.how;
    if (std::strcmp(c.how, "filters") == 0)
      EXPECT_EQ(0, seen.kinds) << "no file kinds beside the filter";
    else
      EXPECT_LT(1, seen.kinds) << c.how;
  }
}

// A name chosen comes back into the String; a cancelled multiple browser leaves the emptied
// Array empty; a path longer than the browser's texts goes back into the record whole.
TEST_F(FileBrowsing, TheNameChosenComesBackAndACancelledArrayStaysEmpty) {
  Script s(kProcs);
  answer(work + "\\NOTES.TXT");
  const std::string got = s.text("withInfo", "plain");
  EXPECT_EQ(0u, got.find("T ")) << got;
  EXPECT_NE(std::string::npos, got.find("NOTES.TXT")) << got;
  answer();
  EXPECT_EQ(0, s.run("many", ""));
  answer();
  EXPECT_EQ(300, s.run("longPath", ""));
}

}  // namespace filebrowser_test
}  // namespace kelsystest
