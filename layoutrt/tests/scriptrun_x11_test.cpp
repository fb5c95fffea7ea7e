// The desktop program under a virtual X server, given a script document on its command line:
// the document opens from the desktop through the design runtime's module and runs its run
// method, which fills a table through a TCursor.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "deskrunfixture.h"
#include "docfixture.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "objsvc/methods.h"
#include "testsupport/xvfb.h"
#include "testsupport/zqetables.h"
#include "vrplat/hostpath.h"

namespace scriptrun_x11_test {

using deskrun_fixture::startDesktop;

// The records of a table, or -1 when it cannot be opened.
long recordCount(const std::string& hostFolder, const char* name) {
  hZqeDb db = 0;
  if (ZqeOpenDatabase(vrplat::DosPathOf(hostFolder).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) !=
      ZQE_OK)
    return -1;
  hZqeCur c = 0;
  long n = -1;
  if (ZqeOpenTable(db, name, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) == ZQE_OK) {
    DWORD count = 0;
    if (ZqeGetRecordCount(c, &count) == ZQE_OK) n = long(count);
    ZqeCloseCursor(&c);
  }
  ZqeCloseDatabase(&db);
  return n;
}

class ScriptFromTheDesktop : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    if (!testsupport::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    DocFileBase::SetUp();
  }
};

TEST_F(ScriptFromTheDesktop, AScriptNamedOnTheCommandLineFillsATableThroughATCursor) {
  const std::string folder = "/tmp/layoutrt_scriptrun_" + std::to_string(getpid());
  (void)system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
  const std::string dos = vrplat::DosPathOf(folder);
  ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
  {
    hZqeDb db = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "FILLED.DB", {testsupport::ZqeField("Id", ZQE_FLD_LONG)}, {}, {}));
    ZqeCloseDatabase(&db);
  }
  ASSERT_EQ(0, recordCount(folder, "FILLED.DB"));
  // The script document, saved where the desktop is told to find it.
  UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(script);
  docs.push_back(script);
  std::string table = dos + "\\FILLED.DB";
  for (std::size_t at = 0; (at = table.find('\\', at)) != std::string::npos; at += 2) table.insert(at, 1, '\\');
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  var tc TCursor i SmallInt endVar\r\n"
      "  if tc.open(\"" +
      table +
      "\") then\r\n"
      "    tc.edit()\r\n"
      "    for i from 1 to 5\r\n"
      "      tc.insertRecord()\r\n"
      "      tc.Id = i\r\n"
      "      tc.postRecord()\r\n"
      "    endFor\r\n"
      "    tc.endEdit()\r\n"
      "    tc.close()\r\n"
      "  endIf\r\n"
      "endMethod\r\n";
  ASSERT_EQ(0, dsvtNewSource(script, 25, "run", source.c_str()));
  const std::string name = dos + "\\FILL";
  FMsetDocumentPath(script, name.c_str(), name.c_str());
  ASSERT_EQ(1, SaveDesign(script, 1)) << lastMessage();
  ASSERT_EQ(0, access((folder + "/FILL.ssl").c_str(), F_OK)) << "saved as a script module";
  // The saved script reads back and compiles here first: a fault then shows here, not as a
  // message box that nobody answers on the virtual display.
  {
    UIManager* again = CreateDesignManager(desk->window(), (name + ".ssl").c_str(), 0, 4, 4, nullptr, nullptr);
    ASSERT_TRUE(again) << "the saved script reads back: " << lastMessage();
    {
      int errors = 0;
      kelexec::kelDLLComp* writer = nullptr;
      DsvtDocumentOf(again)->state |= kDocNeedsCompile;
      const int rc = dsvtCompile(again, 0, &errors, 1, &writer);
      EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
      EXPECT_EQ(0, rc);
    }
    UIOdestroy(again);
  }
  // The documents of this process let go of the file before the desktop reads it.
  for (UIManager* d : docs) UIOdestroy(d);
  docs.clear();

  testsupport::Xvfb xvfb;
  ASSERT_TRUE(xvfb.Start(173, 262, "1024x768x24")) << "Xvfb did not start";
  const std::string errors = folder + "/errors.txt";
  const pid_t pid = startDesktop({{"DISPLAY", xvfb.name()},
                                  {"VANDREL_DISPLAY", "x11"},
                                  {"VANDREL_DESKTOP_SELFTEST", folder},
                                  {"VANDREL_DESKTOP_TRACE", "1"}},
                                 errors, {name + ".ssl"});
  ASSERT_GT(pid, 0);
  long filled = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && filled != 5 && waitpid(pid, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    filled = recordCount(folder, "FILLED.DB");
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  xvfb.Stop();
  std::string log;
  if (FILE* e = std::fopen(errors.c_str(), "r")) {
    char buffer[4096];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, e);
    log.assign(buffer, n);
    std::fclose(e);
  }
  EXPECT_EQ(5, filled) << log << "(the files stay in " << folder << ")";
  if (filled == 5) (void)system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace scriptrun_x11_test
