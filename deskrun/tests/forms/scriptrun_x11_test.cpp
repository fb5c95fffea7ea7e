// The desktop program under a virtual X server, given a script document on its command line or
// through File|Open|Script: the document opens from the desktop through the design runtime's
// module and runs its run method, which fills a table through a TCursor.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <png.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "deskrunfixture.h"
#include "docfixture.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "objsvc/methods.h"
#include "testsupport/autoserver.h"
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
  void TearDown() override {
    // The engine is stopped again when this test started it, so that the tests after it start
    // their own sessions.
    if (engineStarted) ZqeExit();
    engineStarted = false;
    DocFileBase::TearDown();
  }
  // Starts the engine in the test's process (it may be started already by the test program).
  ZqeResult startEngine() {
    const ZqeResult started = ZqeInit(nullptr);
    engineStarted = started == ZQE_OK;
    return started;
  }
  bool engineStarted = false;
  std::string display;  // the virtual display of the desktop that runs now
  // A file of a DOS folder as a Kelscript string literal.
  static std::string literalIn(const std::string& dos, const char* file) {
    std::string w = dos;
    for (std::size_t at = 0; (at = w.find('\\', at)) != std::string::npos; at += 2) w.insert(at, 1, '\\');
    return "\"" + w + "\\\\" + file + "\"";
  }
  // An empty table ANSWERS.DB (one text field of 255) in the DOS folder, for a script's answers.
  static bool makeAnswers(const std::string& dos) {
    hZqeDb db = 0;
    if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK) return false;
    const bool made =
        testsupport::MakeZqeTable(db, "ANSWERS.DB", {testsupport::ZqeField("Text", ZQE_FLD_ALPHA, 255)}, {}) == ZQE_OK;
    ZqeCloseDatabase(&db);
    return made;
  }
  // The answers a script wrote into ANSWERS.DB of the DOS folder, in order.
  static std::vector<std::string> answersOf(const std::string& dos) {
    hZqeDb db = 0;
    if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK) return {};
    std::vector<std::string> rows = testsupport::ZqeTableRows(db, dos + "\\ANSWERS.DB");
    ZqeCloseDatabase(&db);
    return rows;
  }
  // One add-in library (a host path) in the desktop's add-in list while it lives.
  struct AddinListed {
    HKEY key = nullptr;
    explicit AddinListed(const char* hostPath) {
      const std::string library = vrplat::DosPathOf(hostPath);
      const DWORD one = 1;
      // Where the desktop reads its add-ins.
      if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tolvo\\Vandrel Varevur\\11.0\\AddIns", 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "the add-in list cannot be written";
        key = nullptr;
        return;
      }
      RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
      RegSetValueExA(key, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()), DWORD(library.size() + 1));
    }
    ~AddinListed() {
      if (!key) return;
      RegDeleteValueA(key, "1");
      RegDeleteValueA(key, "Count");
      RegCloseKey(key);
    }
    AddinListed(const AddinListed&) = delete;
    AddinListed& operator=(const AddinListed&) = delete;
  };
  // The script lines that append the String r as a row of the answers table (a literal).
  static std::string answerLines(const std::string& answers) {
    return "  if tc.open(" + answers + ") then\r\n"
           "    tc.edit()\r\n"
           "    tc.insertRecord()\r\n"
           "    tc.Text = r\r\n"
           "    tc.postRecord()\r\n"
           "    tc.endEdit()\r\n"
           "    tc.close()\r\n"
           "  endIf\r\n";
  }
  // An empty scratch folder of the test, named from `prefix` and the process.
  static std::string scratch(const std::string& prefix) {
    const std::string folder = prefix + std::to_string(getpid());
    (void)system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    return folder;
  }
  // Saves a script document whose run method is `source` as <folder>/<name>.ssl, checks that it
  // reads back and compiles here (a fault then shows here, not as a message box that nobody
  // answers on the virtual display), and lets the desktop program run it from its command line
  // under a virtual X server until `done` answers true or two minutes have passed (a busy
  // machine takes long to start it). Answers what the program wrote to its error output.
  std::string runOnTheDesktop(const std::string& folder, const std::string& name, const std::string& source,
                              const std::function<bool()>& done,
                              const std::map<std::string, std::string>& settings = {}) {
    const std::string dos = vrplat::DosPathOf(folder);
    UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
    if (!script) return "no script document";
    docs.push_back(script);
    EXPECT_EQ(0, dsvtNewSource(script, 25, "run", source.c_str()));
    const std::string path = dos + "\\" + name;
    FMsetDocumentPath(script, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(script, 1)) << lastMessage();
    EXPECT_EQ(0, access((folder + "/" + name + ".ssl").c_str(), F_OK)) << "saved as a script module";
    {
      UIManager* again = CreateDesignManager(desk->window(), (path + ".ssl").c_str(), 0, 4, 4, nullptr, nullptr);
      EXPECT_TRUE(again) << "the saved script reads back: " << lastMessage();
      if (!again) return "the saved script does not read back";
      int errors = 0;
      kelexec::kelDLLComp* writer = nullptr;
      DsvtDocumentOf(again)->state |= kDocNeedsCompile;
      const int rc = dsvtCompile(again, 0, &errors, 1, &writer);
      EXPECT_EQ(0, errors) << getCompileTimes()->ErrorMessage;
      EXPECT_EQ(0, rc);
      UIOdestroy(again);
      if (errors || rc) return "the saved script does not compile";
    }
    // The documents of this process let go of the file before the desktop reads it.
    for (UIManager* d : docs) UIOdestroy(d);
    docs.clear();
    testsupport::Xvfb xvfb;
    if (!xvfb.Start(173, 262, "1024x768x24")) return "Xvfb did not start";
    display = xvfb.name();
    const std::string errors = folder + "/errors.txt";
    std::map<std::string, std::string> env = settings;
    env.insert({{"DISPLAY", xvfb.name()},
                {"VANDREL_DISPLAY", "x11"},
                {"VANDREL_DESKTOP_SELFTEST", folder},
                {"VANDREL_DESKTOP_TRACE", "1"}});
    const pid_t pid = startDesktop(env, errors, {path + ".ssl"});
    EXPECT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pid > 0 && std::chrono::steady_clock::now() < deadline && !done() && waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (pid > 0) {
      kill(pid, SIGTERM);
      for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    xvfb.Stop();
    std::string log;
    if (FILE* e = std::fopen(errors.c_str(), "r")) {
      char buffer[4096];
      const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, e);
      log.assign(buffer, n);
      std::fclose(e);
    }
    return log;
  }
};

TEST_F(ScriptFromTheDesktop, AScriptNamedOnTheCommandLineFillsATableThroughATCursor) {
  const std::string folder = scratch("/tmp/layoutrt_scriptrun_");
  const std::string dos = vrplat::DosPathOf(folder);
  ASSERT_EQ(ZQE_OK, startEngine());
  {
    hZqeDb db = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "FILLED.DB", {testsupport::ZqeField("Id", ZQE_FLD_LONG)}, {}, {}));
    ZqeCloseDatabase(&db);
  }
  ASSERT_EQ(0, recordCount(folder, "FILLED.DB"));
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
  const std::string log = runOnTheDesktop(folder, "FILL", source, [&] { return recordCount(folder, "FILLED.DB") == 5; });
  const long filled = recordCount(folder, "FILLED.DB");
  EXPECT_EQ(5, filled) << log << "(the files stay in " << folder << ")";
  if (filled == 5) (void)system(("rm -rf '" + folder + "'").c_str());
}

// A script the desktop runs from its command line makes a toolbar of the desktop's with a button,
// docks it at the left and lists the visible toolbars; what each step answered goes into a file.
TEST_F(ScriptFromTheDesktop, AScriptMakesADesktopToolbarWithAButton) {
  const std::string folder = scratch("/tmp/deskrun_toolbar_");
  std::string answers = vrplat::DosPathOf(folder) + "\\ANSWERS.TXT";
  for (std::size_t at = 0; (at = answers.find('\\', at)) != std::string::npos; at += 2) answers.insert(at, 1, '\\');
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  var t Toolbar ts TextStream s String names Array[] String i SmallInt endVar\r\n"
      "  s = \"created=\" + String(t.create(\"Script bar\"))\r\n"
      "  s = s + \" button=\" + String(t.addButton(0, ToolbarButtonPush, 1234, BitmapExit, \"Leave\"))\r\n"
      "  s = s + \" visible=\" + String(t.isVisible())\r\n"
      "  t.setState(ToolbarStateLeft)\r\n"
      "  s = s + \" state=\" + String(t.getState())\r\n"
      "  enumToolbarNames(names)\r\n"
      "  for i from 1 to names.size() s = s + \" [\" + names[i] + \"]\" endFor\r\n"
      "  ts.open(\"" + answers + "\", \"w\") ts.writeString(s) ts.close()\r\n"
      "endMethod\r\n";
  const std::string file = folder + "/ANSWERS.TXT";
  // The stream makes the file when it opens and writes the line into it when it closes.
  const auto written = [&] {
    std::ifstream out(file);
    return out.peek() != std::ifstream::traits_type::eof();
  };
  const std::string log = runOnTheDesktop(folder, "TOOLS", source, written);
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(0u, line.find("created=True button=True visible=True state=1")) << line << "\n" << log;
  EXPECT_NE(std::string::npos, line.find("[Standard]")) << line;
  EXPECT_NE(std::string::npos, line.find("[Script bar]")) << line;
  if (line.find("state=1") != std::string::npos) (void)system(("rm -rf '" + folder + "'").c_str());
}

// A script the desktop runs from its command line sends a table out as an Excel worksheet, a
// notebook and a worksheet file and takes each back into a table equal to it, and lists the
// ranges of a two-sheet workbook another program made; it writes what each step answered into a
// table.
TEST_F(ScriptFromTheDesktop, AScriptSendsATableToEachSpreadsheetKindAndBack) {
  const std::string folder = scratch("/tmp/deskrun_sheets_");
  const std::string dos = vrplat::DosPathOf(folder);
  ASSERT_EQ(ZQE_OK, startEngine());
  hZqeDb db = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "TWO.DB",
                                              {testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 10),
                                               testsupport::ZqeField("N", ZQE_FLD_SHORT),
                                               testsupport::ZqeField("Price", ZQE_FLD_NUMBER)},
                                              {}, {{"a", "1", "2.5"}, {"b", "-2", "100"}}));
  ZqeCloseDatabase(&db);
  ASSERT_TRUE(makeAnswers(dos));
  {
    std::ifstream in(std::string(XFER_TEST_DATA) + "/book8.xls", std::ios::binary);
    std::ofstream(folder + "/book8.xls", std::ios::binary) << in.rdbuf();
  }
  auto in = [&](const char* file) { return literalIn(dos, file); };
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  var r String dt DataTransfer a Array[] String i LongInt tc TCursor endVar\r\n"
      "  r = String(exportSpreadSheet(" + in("TWO.DB") + ", " + in("two.xls") + "))\r\n"
      "  r = r + String(importSpreadSheet(" + in("two.xls") + ", " + in("BACK.DB") + ", \"A1\", \"C3\", True))\r\n"
      "  r = r + String(exportSpreadSheet(" + in("TWO.DB") + ", " + in("two.wk1") + "))\r\n"
      "  r = r + String(importSpreadSheet(" + in("two.wk1") + ", " + in("BACK1.DB") + ", \"A1\", \"C3\", True))\r\n"
      "  r = r + String(exportSpreadSheet(" + in("TWO.DB") + ", " + in("two.wb3") + "))\r\n"
      "  r = r + String(importSpreadSheet(" + in("two.wb3") + ", " + in("BACK3.DB") + ", \"A:A1\", \"A:C3\", True))\r\n"
      "  dt.setSource(" + in("book8.xls") + ", dtExcel5)\r\n"
      "  dt.enumSourceRangeList(a)\r\n"
      "  r = r + \"|\"\r\n"
      "  for i from 1 to a.size() r = r + a[i] + \";\" endFor\r\n" +
      answerLines(in("ANSWERS.DB")) +
      "endMethod\r\n";
  const std::string log =
      runOnTheDesktop(folder, "XFER", source, [&] { return recordCount(folder, "ANSWERS.DB") == 1; });
  const std::vector<std::string> answers = answersOf(dos);
  EXPECT_EQ(std::vector<std::string>{"TrueTrueTrueTrueTrueTrue|<all>;[Page] people.csv;[Page] cities.csv;"}, answers)
      << log << "(the files stay in " << folder << ")";
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  const std::vector<std::string> rows = testsupport::ZqeTableRows(db, dos + "\\TWO.DB");
  EXPECT_EQ(2u, rows.size());
  for (const char* back : {"BACK.DB", "BACK1.DB", "BACK3.DB"})
    EXPECT_EQ(rows, testsupport::ZqeTableRows(db, dos + "\\" + back)) << back;
  ZqeCloseDatabase(&db);
  if (!HasFailure()) (void)system(("rm -rf '" + folder + "'").c_str());
}

// A script the desktop runs from its command line talks to an automation server in the
// desktop's process (the tests' server, which an add-in of the desktop's list brings in): it
// calls methods, reads a property, walks the server's collection and writes each answer into a
// table.
TEST_F(ScriptFromTheDesktop, AScriptTalksToAnAutomationServerAndWritesItsAnswers) {
  const std::string folder = scratch("/tmp/deskrun_oleauto_");
  const std::string dos = vrplat::DosPathOf(folder);
  ASSERT_EQ(ZQE_OK, startEngine());
  ASSERT_TRUE(makeAnswers(dos));
  // The desktop's add-in list names the server's add-in for this run only.
  std::optional<AddinListed> listed(std::in_place, TEST_SERVER_ADDIN);
  auto in = [&](const char* file) { return literalIn(dos, file); };
  const std::string answer = answerLines(in("ANSWERS.DB"));
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  var o OleAuto v AnyType r String tc TCursor endVar\r\n"
      "  open(o, \"Vandrel.TestServer\")\r\n"
      "  o.Add(\"red\")\r\n"
      "  o.Add(\"green\")\r\n"
      "  r = \"count \" + String(o.Count)\r\n" +
      answer +
      "  r = \"item \" + o.Item(2)\r\n" +
      answer +
      "  o.first(v)\r\n"
      "  while not v.isBlank()\r\n"
      "    r = \"walk \" + String(v)\r\n" +
      answer +
      "    o.next(v)\r\n"
      "  endWhile\r\n"
      "  close(o)\r\n"
      "endMethod\r\n";
  const std::string log = runOnTheDesktop(folder, "AUTO", source, [&] { return recordCount(folder, "ANSWERS.DB") == 4; });
  listed.reset();
  vrtest::RevokeTestServer();  // the program id the desktop's add-in registered
  EXPECT_EQ((std::vector<std::string>{"count 2", "item green", "walk red", "walk green"}),
            answersOf(dos))
      << log << "(the files stay in " << folder << ")";
  if (!HasFailure()) (void)system(("rm -rf '" + folder + "'").c_str());
}

// A script's view of a Number opens the value's edit dialog under the title it gives; what the
// user types there, answered with Enter from the X keyboard, is the Number the script stores.
TEST_F(ScriptFromTheDesktop, AViewedNumberTakesWhatTheUserTypesInItsDialog) {
  if (deskrun_fixture::RunProgram({"sh", "-c", "command -v xdotool"}).empty()) GTEST_SKIP() << "xdotool is not installed";
  const std::string folder = scratch("/tmp/deskrun_view_");
  const std::string dos = vrplat::DosPathOf(folder);
  ASSERT_EQ(ZQE_OK, startEngine());
  ASSERT_TRUE(makeAnswers(dos));
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  var n Number r String tc TCursor endVar\r\n"
      "  n.view(\"Amount due\")\r\n"
      "  r = String(n * 2)\r\n" +
      answerLines(literalIn(dos, "ANSWERS.DB")) +
      "endMethod\r\n";
  bool typed = false;
  const std::string log = runOnTheDesktop(folder, "VIEW", source, [&] {
    if (!typed) {
      const std::string dialog =
          deskrun_fixture::RunProgram({"env", "DISPLAY=" + display, "xdotool", "search", "--name", "^Amount due$"});
      if (dialog.empty() || dialog.find_first_not_of("0123456789\n") != std::string::npos) return false;
      const std::string window = dialog.substr(0, dialog.find('\n'));
      for (const char* key : {"4", "2", "period", "5", "Return"})
        deskrun_fixture::RunProgram({"env", "DISPLAY=" + display, "xdotool", "key", "--window", window, key});
      typed = true;
    }
    return recordCount(folder, "ANSWERS.DB") == 1;
  });
  EXPECT_TRUE(typed) << "no dialog titled Amount due came up";
  EXPECT_EQ(std::vector<std::string>{"85.00"}, answersOf(dos))
      << log << "(the files stay in " << folder << ")";
  if (!HasFailure()) (void)system(("rm -rf '" + folder + "'").c_str());
}

// The desktop started with the scanner library's test backend has scanning: a script it runs
// from its command line opens a Twain session, which goes through the desktop's scanner link,
// acquires a page into a Graphic and writes the picture to a file.
TEST_F(ScriptFromTheDesktop, AScriptAcquiresAPageIntoAGraphicThroughTheDesktopsScannerLink) {
  const std::string folder = scratch("/tmp/deskrun_scan_");
  const std::string dos = vrplat::DosPathOf(folder);
  ASSERT_EQ(ZQE_OK, startEngine());
  ASSERT_TRUE(makeAnswers(dos));
  const std::string sane = folder + "/sane";
  mkdir(sane.c_str(), 0700);
  std::ofstream(sane + "/dll.conf") << "test\n";
  std::ofstream(sane + "/test.conf") << "resolution 50.0\nbr_x 40.0\nbr_y 20.0\n";
  auto in = [&](const char* file) { return literalIn(dos, file); };
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  var t Twain g Graphic r String tc TCursor endVar\r\n"
      "  r = String(t.open()) + String(t.getSourceCount() > 0)\r\n"
      "  r = r + String(t.acquire(g, False))\r\n"
      "  r = r + String(g.writeToFile(" + in("page.bmp") + "))\r\n"
      "  t.close()\r\n" +
      answerLines(in("ANSWERS.DB")) +
      "endMethod\r\n";
  const std::string log = runOnTheDesktop(
      folder, "SCAN", source, [&] { return recordCount(folder, "ANSWERS.DB") == 1; }, {{"SANE_CONFIG_DIR", sane}});
  EXPECT_EQ(std::vector<std::string>{"TrueTrueTrueTrue"}, answersOf(dos))
      << log << "(the files stay in " << folder << ")";
  // The page as the backend made it: 40 by 20 mm at 50 dots an inch.
  std::ifstream bmp(folder + "/page.bmp", std::ios::binary);
  unsigned char head[26] = {};
  bmp.read(reinterpret_cast<char*>(head), sizeof head);
  ASSERT_TRUE(bmp) << "no picture written";
  EXPECT_EQ('B', head[0]);
  EXPECT_EQ('M', head[1]);
  const auto word = [&](int at) { return int(head[at] | head[at + 1] << 8 | head[at + 2] << 16 | head[at + 3] << 24); };
  EXPECT_EQ(78, word(18));
  EXPECT_EQ(39, std::abs(word(22)));
  if (!HasFailure()) (void)system(("rm -rf '" + folder + "'").c_str());
}

// A script opened from the desktop through File|Open|Script, the open-document dialog answered
// from the keyboard of the X display, plays a second script, runs a text of statements and opens
// a shared library, and writes what each answered to a table; named on the command line, the
// same file writes the same rows.
class ScriptOpenedFromTheDesktop : public ScriptFromTheDesktop {
 protected:
  void TearDown() override {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (display) XCloseDisplay(display);
    xvfb.Stop();
    ScriptFromTheDesktop::TearDown();
  }
  // A document of a kind saved under a name of the folder from its methods (name, source).
  void save(int kind, const std::string& name, const std::vector<std::pair<std::string, std::string>>& methods) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, kind, kind, nullptr, nullptr);
    ASSERT_TRUE(d);
    for (const auto& [method, source] : methods)
      ASSERT_EQ(0, method == "run"    ? dsvtNewSource(d, 25, "run", source.c_str())
                   : method == "uses" ? dsvtNewSource(d, 0x8001, "uses", source.c_str())
                                      : dsvtSetMethodByName(d, method.c_str(), source.c_str()))
          << method;
    const std::string path = dos + "\\" + name;
    FMsetDocumentPath(d, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(d, 1)) << name << ": " << lastMessage();
    // Its methods compile here: a fault then shows here, not as a message box that nobody
    // answers on the virtual display.
    int errors = 0;
    kelexec::kelDLLComp* writer = nullptr;
    DsvtDocumentOf(d)->state |= kDocNeedsCompile;
    EXPECT_EQ(0, dsvtCompile(d, 0, &errors, 1, &writer)) << name;
    EXPECT_EQ(0, errors) << name << ": " << getCompileTimes()->ErrorMessage;
    UIOdestroy(d);
  }
  // The results table, empty.
  void emptyResults() {
    hZqeDb db = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
    (void)ZqeDeleteTable(db, "RESULTS.DB", "VANDREL");
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "RESULTS.DB",
                                                {testsupport::ZqeField("Action", ZQE_FLD_ALPHA, 20),
                                                 testsupport::ZqeField("Answer", ZQE_FLD_ALPHA, 40)},
                                                {}, {}));
    ZqeCloseDatabase(&db);
  }
  // The rows of the results table as "action=answer", or none when it cannot be read.
  std::vector<std::string> results() {
    std::vector<std::string> out;
    hZqeDb db = 0;
    if (ZqeOpenDatabase(dos.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db) != ZQE_OK) return out;
    hZqeCur c = 0;
    if (ZqeOpenTable(db, "RESULTS.DB", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) == ZQE_OK) {
      ZqeCursorProps props{};
      ZqeGetCursorProps(c, &props);
      std::vector<BYTE> rec(props.recBufSize);
      while (ZqeGetNextRecord(c, 0, rec.data(), nullptr) == ZQE_OK) {
        char action[64] = {}, answer[64] = {};
        WORD blank = 0;
        ZqeGetField(c, 1, rec.data(), action, &blank);
        ZqeGetField(c, 2, rec.data(), answer, &blank);
        out.push_back(std::string(action) + "=" + answer);
      }
      ZqeCloseCursor(&c);
    }
    ZqeCloseDatabase(&db);
    return out;
  }
  // Starts the desktop on the display with the folder as its working directory and waits for
  // its frame; the arguments follow.
  ::Window start(const std::vector<std::string>& arguments) {
    (void)unlink((folder + "/ready").c_str());
    std::vector<std::string> all = {"-w" + dos};
    all.insert(all.end(), arguments.begin(), arguments.end());
    pid = startDesktop({{"DISPLAY", xvfb.name()},
                        {"VANDREL_DISPLAY", "x11"},
                        {"VANDREL_DESKTOP_SELFTEST", folder},
                        {"VANDREL_DESKTOP_TRACE", "1"}},
                       errors, all);
    if (pid <= 0) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (access((folder + "/ready").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline &&
           waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string title;
    if (FILE* f = std::fopen((folder + "/ready").c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "title ", 6) == 0) title = std::string(line + 6, std::strcspn(line + 6, "\n"));
      std::fclose(f);
    }
    return title.empty() ? 0 : waitWindow(title);
  }
  // The newest top-level window of the display with the title, waited for up to 30 seconds.
  ::Window waitWindow(const std::string& title) {
    for (int tries = 0; tries < 600; ++tries) {
      ::Window root = DefaultRootWindow(display), parent, *children = nullptr, found = 0;
      unsigned int count = 0;
      if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
          char* name = nullptr;
          if (XFetchName(display, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
          }
        }
        if (children) XFree(children);
      }
      if (found) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  void key(::Window xid, KeySym symbol, unsigned int state = 0) {
    for (bool down : {true, false}) press(xid, symbol, down, state);
  }
  void press(::Window xid, KeySym symbol, bool down, unsigned int state) {
    testsupport::SendXKey(display, xid, symbol, down, state);
    testsupport::WaitXIdle(display, xid);
  }
  void type(::Window xid, const std::string& text) {
    for (char c : text) {
      if (c == '.') key(xid, XK_period);
      else key(xid, XStringToKeysym(std::string(1, c).c_str()));
    }
  }
  // Waits until the results table holds `rows` rows, the desktop ends or a minute passes.
  std::vector<std::string> waitResults(std::size_t rows) {
    std::vector<std::string> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((got = results()).size() < rows && std::chrono::steady_clock::now() < deadline &&
           waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return got;
  }
  void endDesktop() {
    kill(pid, SIGTERM);
    for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  std::string log() {
    std::string text;
    if (FILE* e = std::fopen(errors.c_str(), "r")) {
      char buffer[8192];
      text.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, e));
      std::fclose(e);
    }
    return text;
  }
  std::string folder, dos, errors;
  testsupport::Xvfb xvfb;
  Display* display = nullptr;
  pid_t pid = -1;
};

TEST_F(ScriptOpenedFromTheDesktop, FileOpenScriptAndTheCommandLineWriteTheSameRows) {
  folder = scratch("/tmp/layoutrt_scriptopen_");
  dos = vrplat::DosPathOf(folder);
  errors = folder + "/errors.txt";
  const ZqeResult started = startEngine();
  ASSERT_TRUE(started == ZQE_OK || started == ZQE_ALREADYINIT) << started;
  emptyResults();
  std::string escaped = dos;
  for (std::size_t at = 0; (at = escaped.find('\\', at)) != std::string::npos; at += 2) escaped.insert(at, 1, '\\');
  save(4, "SECOND", {{"run", "method run(var eventInfo Event)\r\n  formReturn(\"second ran\")\r\nendMethod\r\n"}});
  save(5, "TOOLS", {{"twice", "method twice(n LongInt) LongInt\r\n  return n * 2\r\nendMethod\r\n"}});
  save(4, "MAIN",
       {{"uses", "Uses KELSCRIPT \"" + escaped + "\\\\TOOLS.lsl\" endUses"},
        {"run", "method run(var eventInfo Event)\r\n"
                "  var tc TCursor lib Library played, executed, doubled AnyType endVar\r\n"
                "  played = play(\"" + escaped + "\\\\SECOND\")\r\n"
                "  executed = executeString(\"formReturn(6 * 7)\")\r\n"
                "  if lib.open(\"" + escaped + "\\\\TOOLS\", GlobalToDesktop) then doubled = lib.twice(21) endIf\r\n"
                "  if tc.open(\"" + escaped + "\\\\RESULTS.DB\") then\r\n"
                "    tc.edit()\r\n"
                "    tc.insertRecord()\r\n"
                "    tc.Action = \"play\"\r\n"
                "    tc.Answer = String(played)\r\n"
                "    tc.postRecord()\r\n"
                "    tc.insertRecord()\r\n"
                "    tc.Action = \"executeString\"\r\n"
                "    tc.Answer = String(executed)\r\n"
                "    tc.postRecord()\r\n"
                "    tc.insertRecord()\r\n"
                "    tc.Action = \"library\"\r\n"
                "    tc.Answer = String(doubled)\r\n"
                "    tc.postRecord()\r\n"
                "    tc.endEdit()\r\n"
                "    tc.close()\r\n"
                "  endIf\r\n"
                "endMethod\r\n"}});
  for (const char* file : {"SECOND.ssl", "TOOLS.lsl", "MAIN.ssl"})
    ASSERT_EQ(0, access((folder + "/" + file).c_str(), F_OK)) << file;
  for (UIManager* d : docs) UIOdestroy(d);
  docs.clear();
  const std::vector<std::string> expected = {"play=second ran", "executeString=42", "library=42"};

  ASSERT_TRUE(xvfb.Start(173, 262, "1024x768x24")) << "Xvfb did not start";
  display = XOpenDisplay(xvfb.name().c_str());
  ASSERT_TRUE(display);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

  // File | Open | Script: the Open popup lists the kinds sorted (Form, Report, Script).
  ::Window frame = start({});
  ASSERT_NE(0u, frame) << log();
  // File | Open | Script, and the file's name typed into the dialog's name field (Alt+N) once the
  // dialog has settled on the display; its other keys (Alt and a letter) before Return.
  auto openScript = [&](KeySym option) {
    testsupport::ChooseFileOpenScript(display, frame);
    ::Window dialog = waitWindow("Open Script");
    if (!dialog) return false;
    testsupport::WaitXIdle(display, dialog);
    for (KeySym k : {KeySym(XK_n), option}) {
      if (!k) continue;
      press(dialog, XK_Alt_L, true, 0);
      key(dialog, k, Mod1Mask);
      press(dialog, XK_Alt_L, false, Mod1Mask);
      if (k == XK_n) type(dialog, "main.ssl");
    }
    key(dialog, XK_Return);
    return true;
  };
  ASSERT_TRUE(openScript(0)) << log();
  const std::vector<std::string> fromTheDialog = waitResults(expected.size());
  EXPECT_EQ(expected, fromTheDialog) << log();

  // "Edit the script" (Alt+E) opens nothing in this edition, and says so.
  emptyResults();
  ASSERT_TRUE(openScript(XK_e)) << log();
  EXPECT_NE(0u, waitWindow("Edit Script")) << log();
  EXPECT_EQ(0u, results().size()) << "the script did not run";
  endDesktop();

  // The same file on the command line.
  emptyResults();
  ASSERT_EQ(0u, results().size());
  ASSERT_NE(0u, start({dos + "\\MAIN.ssl"})) << log();
  const std::vector<std::string> fromTheCommandLine = waitResults(expected.size());
  endDesktop();
  EXPECT_EQ(fromTheDialog, fromTheCommandLine) << log();
  if (!HasFailure()) (void)system(("rm -rf '" + folder + "'").c_str());
}

// A script that turns the tracer on, shows it and writes two lines: the tracer window shows
// them on the display.
TEST_F(ScriptFromTheDesktop, AScriptsTracerLinesShowInTheTracerWindow) {
  const std::string folder = scratch("/tmp/layoutrt_tracer_");
  const std::string dos = vrplat::DosPathOf(folder);
  UIManager* script = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
  ASSERT_TRUE(script);
  docs.push_back(script);
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  tracerOn()\r\n"
      "  tracerShow()\r\n"
      "  tracerWrite(\"first traced line\")\r\n"
      "  tracerWrite(\"second traced line\")\r\n"
      "endMethod\r\n";
  ASSERT_EQ(0, dsvtNewSource(script, 25, "run", source.c_str()));
  const std::string name = dos + "\\T";
  FMsetDocumentPath(script, name.c_str(), name.c_str());
  ASSERT_EQ(1, SaveDesign(script, 1)) << lastMessage();
  for (UIManager* d : docs) UIOdestroy(d);
  docs.clear();

  testsupport::Xvfb xvfb;
  ASSERT_TRUE(xvfb.Start(175, 264, "1280x1024x24")) << "Xvfb did not start";
  Display* display = XOpenDisplay(xvfb.name().c_str());
  ASSERT_NE(nullptr, display);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::string errors = folder + "/errors.txt";
  const pid_t pid = startDesktop(
      {{"DISPLAY", xvfb.name()}, {"VANDREL_DISPLAY", "x11"}, {"VANDREL_DESKTOP_SELFTEST", folder}}, errors,
      {name + ".ssl"});
  ASSERT_GT(pid, 0);
  // The tracer's top-level window, once it is viewable.
  const auto find = [&]() -> ::Window {
    ::Window root = DefaultRootWindow(display), parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* title = nullptr;
      XWindowAttributes a{};
      if (XFetchName(display, children[i], &title) && title) {
        if (std::strcmp(title, "Tracer") == 0 && XGetWindowAttributes(display, children[i], &a) &&
            a.map_state == IsViewable)
          found = children[i];
        XFree(title);
      }
    }
    if (children) XFree(children);
    return found;
  };
  ::Window tracer = 0;
  for (int tries = 0; tries < 600 && !tracer && waitpid(pid, nullptr, WNOHANG) == 0; ++tries) {
    tracer = find();
    if (!tracer) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  long dark = 0;
  std::vector<uint8_t> rgb;
  unsigned int width = 0, height = 0;
  if (tracer) {
    ::Window root;
    int x, y;
    unsigned int border, depth;
    XGetGeometry(display, tracer, &root, &x, &y, &width, &height, &border, &depth);
    // The window stands in the screen's bottom right corner: what of it the screen shows.
    ::Window child;
    XTranslateCoordinates(display, tracer, root, 0, 0, &x, &y, &child);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    width = unsigned(std::min(int(width), screenWidth - x));
    height = unsigned(std::min(int(height), screenHeight - y));
    for (int tries = 0; tries < 50 && dark < 150; ++tries) {
      // The user brings the tracer to the front, over the desktop's frame.
      XRaiseWindow(display, tracer);
      testsupport::WaitXIdle(display, tracer);
      XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
      if (!image) continue;
      dark = 0;
      rgb.assign(size_t(width) * height * 3, 0);
      for (unsigned row = 0; row < height; ++row)
        for (unsigned col = 0; col < width; ++col) {
          const unsigned long pixel = XGetPixel(image, int(col), int(row));
          uint8_t* q = &rgb[(size_t(row) * width + col) * 3];
          q[0] = (pixel >> 16) & 0xFF, q[1] = (pixel >> 8) & 0xFF, q[2] = pixel & 0xFF;
          // Text in the edit below the menu: dark on white.
          if (row > 50 && q[0] < 80 && q[1] < 80 && q[2] < 80) ++dark;
        }
      XDestroyImage(image);
    }
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  std::string log;
  if (FILE* e = std::fopen(errors.c_str(), "r")) {
    char buffer[4096];
    log.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, e));
    std::fclose(e);
  }
  ASSERT_NE(0u, tracer) << "no tracer window; " << log;
  EXPECT_GE(dark, 150) << "the traced lines do not show (" << width << "x" << height << ", " << rgb.size()
                       << " bytes); " << log;
  if (!rgb.empty()) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    char self[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string pictures = std::string(self, n > 0 ? size_t(n) : 0);
    pictures = pictures.substr(0, pictures.find_last_of('/')) + "/../testoutput";
    mkdir(pictures.c_str(), 0755);
    png_image_write_to_file(&image, (pictures + "/tracer_x11.png").c_str(), 0, rgb.data(), 0, nullptr);
  }
  XCloseDisplay(display);
  xvfb.Stop();
  (void)system(("rm -rf '" + folder + "'").c_str());
}

// A script run from the desktop drives a form of the add-in the registry names for this run:
// it opens the form, retitles it, sets and reads a property, moves it and closes it.
TEST_F(ScriptFromTheDesktop, AScriptDrivesAnAddinsFormFromTheDesktop) {
  const std::string folder = scratch("/tmp/deskrun_addinform_");
  const std::string dos = vrplat::DosPathOf(folder);
  ASSERT_EQ(ZQE_OK, startEngine());
  ASSERT_TRUE(makeAnswers(dos));
  std::optional<AddinListed> listed(std::in_place, TEST_ADDIN_A);
  const std::string answer = answerLines(literalIn(dos, "ANSWERS.DB"));
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  var f AddInForm x, y, w, h LongInt r String tc TCursor endVar\r\n"
      "  r = \"open \" + String(f.open(\"Notes\")) + \" \" + f.getTitle()\r\n" +
      answer +
      "  f.setTitle(\"Renamed\")\r\n"
      "  f.setProperty(\"colour\", \"blue\")\r\n"
      "  r = f.getTitle() + \" \" + f.getPropertyAsString(\"colour\")\r\n" +
      answer +
      "  f.setPosition(1440, 1440, 2880, 1440)\r\n"
      "  f.getPosition(x, y, w, h)\r\n"
      "  r = String(x) + \" \" + String(y) + \" \" + String(w) + \" \" + String(h)\r\n" +
      answer +
      "  r = \"close \" + String(f.close())\r\n" +
      answer +
      "endMethod\r\n";
  const std::string log = runOnTheDesktop(folder, "ADDFORM", source, [&] { return recordCount(folder, "ANSWERS.DB") == 4; });
  listed.reset();
  EXPECT_EQ((std::vector<std::string>{"open True ADDINA Notes", "Renamed blue", "1440 1440 2880 1440", "close True"}),
            answersOf(dos))
      << log << "(the files stay in " << folder << ")";
  if (!HasFailure()) (void)system(("rm -rf '" + folder + "'").c_str());
}

// An add-in of the desktop reaches the desktop's automation object and calls it by name: a
// script has the add-in's form ask it for the desktop's error count (-1 would say the add-in was
// given no object, -2 that the object refused the name).
TEST_F(ScriptFromTheDesktop, AnAddinCallsTheDesktopsAutomationObject) {
  const std::string folder = scratch("/tmp/deskrun_addinauto_");
  const std::string dos = vrplat::DosPathOf(folder);
  ASSERT_EQ(ZQE_OK, startEngine());
  ASSERT_TRUE(makeAnswers(dos));
  std::optional<AddinListed> listed(std::in_place, TEST_ADDIN_A);
  const std::string answer = answerLines(literalIn(dos, "ANSWERS.DB"));
  const std::string source =
      "method run(var eventInfo Event)\r\n"
      "  var f AddInForm r String tc TCursor endVar\r\n"
      "  f.open(\"Notes\")\r\n"
      "  r = \"errors \" + String(f.sendMessage(1000, 0, 0))\r\n" +
      answer +
      "  f.close()\r\n"
      "endMethod\r\n";
  const std::string log = runOnTheDesktop(folder, "ADDAUTO", source, [&] { return recordCount(folder, "ANSWERS.DB") == 1; });
  listed.reset();
  EXPECT_EQ((std::vector<std::string>{"errors 0"}), answersOf(dos)) << log << "(the files stay in " << folder << ")";
  if (!HasFailure()) (void)system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace scriptrun_x11_test
