// The help procedures from compiled scripts: what each asks of help (file, command, data), and
// the system's own help files, which need the help component.
#include <cstring>
#include <string>

#include "coresvc/apputil.h"
#include "sysscript.h"
#include "win32/registry.h"

namespace kelsystest {
namespace help_test {

constexpr char kFolderKey[] = "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN";

class HelpProcedures : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    coresvc::ClearHelpRequests();
  }
  void TearDown() override {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kFolderKey);
    coresvc::ClearHelpRequests();
    DbObjectTest::TearDown();
  }
  // The only request made since the last look, emptied.
  static coresvc::HelpRequest Only() {
    EXPECT_EQ(1, coresvc::HelpRequestCount());
    coresvc::HelpRequest r = coresvc::HelpRequestCount() ? coresvc::HelpRequestAt(0) : coresvc::HelpRequest{};
    coresvc::ClearHelpRequests();
    return r;
  }
  static bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
};

const char* const kSource =
    "proc showCtx(w String) String return String(helpShowContext(w, 12)) endProc\r\n"
    "proc setIdx(w String) String return String(helpSetIndex(w, 7)) endProc\r\n"
    "proc showIdx(w String) String return String(helpShowIndex(w)) endProc\r\n"
    "proc showTopic(w String) String return String(helpShowTopic(w, \"Tables\")) endProc\r\n"
    "proc kwEmpty(w String) String return String(helpShowTopicInKeywordTable(w, \"\", \"Tables\")) endProc\r\n"
    "proc kwLetter(w String) String return String(helpShowTopicInKeywordTable(w, \"Key\", \"Tab\")) endProc\r\n"
    "proc quitHelp(w String) String return String(helpQuit(w)) endProc\r\n";

TEST_F(HelpProcedures, EachAsksItsCommandOfTheFileAsAFullPath) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  struct Case {
    const char* proc;
    UINT command;
    ULONG_PTR data;  // for the commands that pass a number
  };
  for (const Case& c : {Case{"showCtx", HELP_CONTEXT, 12}, Case{"setIdx", HELP_CONTEXT, 7},
                        Case{"showIdx", HELP_FINDER, 0}, Case{"quitHelp", HELP_QUIT, 0}}) {
    s.text(c.proc, "orders.hlp");
    const coresvc::HelpRequest r = Only();
    EXPECT_TRUE(EndsWith(r.path, "\\orders.hlp")) << c.proc << ": " << r.path;
    EXPECT_NE('o', r.path[0]) << "resolved to a full path";
    EXPECT_EQ(c.command, r.command) << c.proc;
    EXPECT_EQ(c.data, r.data) << c.proc;
  }
  s.text("showTopic", "orders.hlp");
  coresvc::HelpRequest r = Only();
  EXPECT_EQ(UINT(HELP_KEY), r.command);
  EXPECT_STREQ("Tables", reinterpret_cast<const char*>(r.pointed));
  // The multi-key record: its size (the key's length + 6), the table's letter, the key.
  s.text("kwEmpty", "orders.hlp");
  r = Only();
  EXPECT_EQ(UINT(HELP_MULTIKEY), r.command);
  EXPECT_EQ(0, std::memcmp(r.pointed, "\x0C\0\0\0\0Tables", 12)) << "an empty letter text sends letter 0";
  s.text("kwLetter", "orders.hlp");
  EXPECT_EQ(0, std::memcmp(Only().pointed, "\x09\0\0\0KTab", 9));
  // A file name that cannot be a path asks nothing.
  EXPECT_EQ("False", s.text("showCtx", std::string(300, 'x').c_str()));
  EXPECT_EQ(0, coresvc::HelpRequestCount());
}

TEST_F(HelpProcedures, TheSystemsOwnFilesInTheHelpFolderNeedTheHelpComponent) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  s.text("quitHelp", "vnrerror.hlp");
  std::string folder = Only().path;
  folder.resize(folder.find_last_of('\\'));
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFolderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                           nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                          DWORD(folder.size() + 1)));
  RegCloseKey(k);
  // The component's library is not installed: the system's own file (in any case) is not shown.
  for (const char* own : {"vnrerror.hlp", "KELTUT11.hlp"}) {
    EXPECT_EQ("False", s.text("showCtx", own));
    EXPECT_EQ("False", s.text("showIdx", own));
    EXPECT_EQ(0, coresvc::HelpRequestCount()) << own;
  }
  // Setting the index is not checked; a user's file in the same folder is shown.
  s.text("setIdx", "vnrerror.hlp");
  EXPECT_EQ(UINT(HELP_CONTEXT), Only().command);
  s.text("showCtx", "mine.hlp");
  EXPECT_TRUE(EndsWith(Only().path, "\\mine.hlp"));
}

}  // namespace help_test
}  // namespace kelsystest
