// Two desktop programs under a virtual X server edit one table of a private PostgreSQL server,
// each running a saved script named on its command line. The scripts log in through a Session
// with the password they are given, take turns by waiting for the record the other writes into
// a table of steps, and write there how their posts and locks went; the test reads that table
// and the edited one with psql.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "deskrunfixture.h"
#include "docfixture.h"
#include "kelexec/module.h"
#include "kelrun/sys/compinfo.h"
#include "objsvc/methods.h"
#include "testsupport/pgserver.h"
#include "testsupport/xvfb.h"
#include "vrplat/hostpath.h"

namespace twodesk_pg_x11_test {

using deskrun_fixture::startDesktop;

class TwoDesktopsOnOneServerTable : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    if (!testsupport::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    DocFileBase::SetUp();
  }

  // The script's run method: it logs in as `who` and then runs `body`. STEP(name) in the body
  // writes a step record, STEPCODE(name) one with the code of the newest error and the codes
  // and messages of the whole error stack, newest first (each one popped), STEPVALUE(name) one
  // with the value of i, WAIT(name) waits (up to a minute) for the other's step record of that
  // name.
  std::string script(const pgtest::Server& server, const std::string& who, const std::string& body) {
    const std::string step =
        "  if w.open(\"turns\", steps) then\r\n"
        "    w.edit()\r\n"
        "    w.insertRecord()\r\n"
        "    w.Who = \"" +
        who +
        "\"\r\n"
        "    w.Stage = \"$NAME\"\r\n"
        "    w.Code = $CODE\r\n"
        "    w.Info = $INFO\r\n"
        "    w.postRecord()\r\n"
        "    w.endEdit()\r\n"
        "    w.close()\r\n"
        "  endIf\r\n";
    const std::string wait =
        "  found = False\r\n"
        "  for i from 1 to 600\r\n"
        "    if w.open(\"turns\", steps) then\r\n"
        "      found = w.locate(\"Stage\", \"$NAME\")\r\n"
        "      w.close()\r\n"
        "    endIf\r\n"
        "    if found then quitLoop endIf\r\n"
        "    sleep(100)\r\n"
        "  endFor\r\n"
        "  if not found then return endIf\r\n";
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
      for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
      return text;
    };
    std::string out;
    std::size_t at = 0;
    while (at < body.size()) {
      std::size_t end = body.find('\n', at);
      if (end == std::string::npos) end = body.size();
      const std::string line = body.substr(at, end - at);
      at = end + 1;
      auto arg = [&](const char* macro) {
        const std::size_t open = line.find('(', std::strlen(macro));
        return line.substr(open + 1, line.rfind(')') - open - 1);
      };
      if (line.rfind("STEPCODE(", 0) == 0)
        out += "  code = errorCode()\r\n"
               "  info = \"\"\r\n"
               "  for j from 1 to 4\r\n"
               "    if errorCode() = 0 then quitLoop endIf\r\n"
               "    info = info + String(errorCode()) + \" \" + errorMessage() + \"|\"\r\n"
               "    errorPop()\r\n"
               "  endFor\r\n" +
               replace(replace(replace(step, "$NAME", arg("STEPCODE")), "$CODE", "code"), "$INFO", "info");
      else if (line.rfind("STEPVALUE(", 0) == 0)
        out += replace(replace(replace(step, "$NAME", arg("STEPVALUE")), "$CODE", "i"), "$INFO", "\"\"");
      else if (line.rfind("STEP(", 0) == 0)
        out += replace(replace(replace(step, "$NAME", arg("STEP")), "$CODE", "0"), "$INFO", "\"\"");
      else if (line.rfind("WAIT(", 0) == 0)
        out += replace(wait, "$NAME", arg("WAIT"));
      else
        out += "  " + line + "\r\n";
    }
    return "method run(var eventInfo Event)\r\n"
           "  var se Session own Session d Database steps Database p DynArray[] String t Table\r\n"
           "      tc TCursor l TCursor w TCursor found Logical i SmallInt j SmallInt code SmallInt\r\n"
           "      info String endVar\r\n"
           "  se.open()\r\n"
           "  p[\"SERVER NAME\"] = \"" +
           server.socketDir + "\"\r\n  p[\"PORT\"] = \"" + std::to_string(server.port) +
           "\"\r\n"
           "  p[\"DATABASE NAME\"] = \"vrtest\"\r\n"
           "  p[\"USER NAME\"] = \"" +
           server.user +
           "\"\r\n"
           "  if not se.addAlias(\"SRV\", \"PGSQL\", p) then return endIf\r\n"
           "  se.setRetryPeriod(1)\r\n"
           "  p.empty()\r\n"
           "  p[\"Password\"] = \"" +
           server.password +
           "\"\r\n"
           "  if not d.open(\"SRV\", se, p) then return endIf\r\n"
           // The steps go through a session of their own: the records this connection locks
           // keep its writes in their transaction until they are unlocked.
           "  if not own.open(\"steps\") then return endIf\r\n"
           "  p.empty()\r\n"
           "  p[\"SERVER NAME\"] = se.getAliasProperty(\"SRV\", \"SERVER NAME\")\r\n"
           "  p[\"PORT\"] = se.getAliasProperty(\"SRV\", \"PORT\")\r\n"
           "  p[\"DATABASE NAME\"] = \"vrtest\"\r\n"
           "  p[\"USER NAME\"] = se.getAliasProperty(\"SRV\", \"USER NAME\")\r\n"
           "  if not own.addAlias(\"STEPS\", \"PGSQL\", p) then return endIf\r\n"
           "  p.empty()\r\n"
           "  p[\"Password\"] = \"" +
           server.password +
           "\"\r\n"
           "  if not steps.open(\"STEPS\", own, p) then return endIf\r\n" +
           out + "endMethod\r\n";
  }

  // Saves a script document under `name` (a DOS path without its extension) and checks that it
  // reads back and compiles here, where a fault shows as a failure and not as a message box on
  // the virtual display.
  void save(const std::string& name, const std::string& source) {
    UIManager* doc = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
    ASSERT_TRUE(doc);
    ASSERT_EQ(0, dsvtNewSource(doc, 25, "run", source.c_str()));
    FMsetDocumentPath(doc, name.c_str(), name.c_str());
    ASSERT_EQ(1, SaveDesign(doc, 1)) << lastMessage();
    UIOdestroy(doc);
    UIManager* again = CreateDesignManager(desk->window(), (name + ".ssl").c_str(), 0, 4, 4, nullptr, nullptr);
    ASSERT_TRUE(again) << "the saved script reads back: " << lastMessage();
    int errors = 0;
    kelexec::kelDLLComp* writer = nullptr;
    DsvtDocumentOf(again)->state |= kDocNeedsCompile;
    const int rc = dsvtCompile(again, 0, &errors, 1, &writer);
    const std::string message = getCompileTimes()->ErrorMessage;
    UIOdestroy(again);
    ASSERT_EQ(0, errors) << message << "\n" << source;
    ASSERT_EQ(0, rc);
  }
};

// The first desktop makes the tables and changes record 1 after the second has read it; the
// second's post of another field of that record is refused with the changed-record code, and
// read again it goes in: both changes stay. The second locks record 2: its lock is a
// transaction on the server, and the first's lock of it is refused with the second's user name.
TEST_F(TwoDesktopsOnOneServerTable, AChangedRecordsPostIsRefusedAndAHeldLockNamesItsUser) {
  pgtest::Server server;
  ASSERT_TRUE(server.Start()) << server.error;
  const std::string folder = "/tmp/layoutrt_twodesk_" + std::to_string(getpid());
  (void)system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
  const std::string dos = vrplat::DosPathOf(folder);

  const std::string first = script(server, "A",
                                   "t = create \":SRV:turns\" with \"Who\" : \"A10\", \"Stage\" : \"A20\", "
                                   "\"Code\" : \"I\", \"Info\" : \"A255\" endCreate\n"
                                   "t = create \":SRV:shared\" with \"N\" : \"I\", \"M\" : \"I\" endCreate\n"
                                   "if not tc.open(\":SRV:shared\") then return endIf\n"
                                   "tc.edit()\n"
                                   "for i from 1 to 2\n"
                                   "  tc.insertRecord()\n"
                                   "  tc.N = i\n"
                                   "  tc.M = 0\n"
                                   "  tc.postRecord()\n"
                                   "endFor\n"
                                   "tc.endEdit()\n"
                                   "STEP(A ready)\n"
                                   "WAIT(B read)\n"
                                   "tc.edit()\n"
                                   "tc.locate(\"N\", 1)\n"
                                   "tc.N = 10\n"
                                   "if tc.postRecord() then\n"
                                   "STEP(A posted)\n"
                                   "else\n"
                                   "STEPCODE(A post failed)\n"
                                   "endIf\n"
                                   "tc.endEdit()\n"
                                   "tc.close()\n"
                                   "WAIT(T checked)\n"
                                   "if not l.open(\":SRV:shared\") then return endIf\n"
                                   "l.edit()\n"
                                   "l.locate(\"N\", 2)\n"
                                   "if l.lockRecord() then\n"
                                   "STEP(A locked too)\n"
                                   "else\n"
                                   "STEPCODE(A met the lock)\n"
                                   "endIf\n"
                                   "l.endEdit()\n"
                                   "l.close()\n"
                                   "STEP(A done)\n");
  // The second reads record 1 before the first changes it, then changes another field of it:
  // its post is refused, the record having changed since it was read; read again, the record
  // takes the second's change beside the first's.
  const std::string second = script(server, "B",
                                    "WAIT(A ready)\n"
                                    "if not tc.open(\":SRV:shared\") then return endIf\n"
                                    "tc.edit()\n"
                                    "tc.locate(\"N\", 1)\n"
                                    "STEP(B read)\n"
                                    "WAIT(A posted)\n"
                                    "tc.M = 5\n"
                                    "if tc.postRecord() then\n"
                                    "STEP(B posted over it)\n"
                                    "else\n"
                                    "STEPCODE(B post refused)\n"
                                    "endIf\n"
                                    "tc.cancelEdit()\n"
                                    "tc.edit()\n"
                                    "tc.M = 5\n"
                                    "if tc.postRecord() then\n"
                                    "i = tc.N\n"
                                    "STEPVALUE(B posted)\n"
                                    "else\n"
                                    "STEPCODE(B post failed)\n"
                                    "endIf\n"
                                    "tc.endEdit()\n"
                                    "tc.close()\n"
                                    "if not l.open(\":SRV:shared\") then return endIf\n"
                                    "l.edit()\n"
                                    "l.locate(\"N\", 2)\n"
                                    "if l.lockRecord() then\n"
                                    "STEP(B locked)\n"
                                    "else\n"
                                    "STEPCODE(B lock failed)\n"
                                    "endIf\n"
                                    "WAIT(A done)\n"
                                    "l.unlockRecord()\n"
                                    "l.endEdit()\n"
                                    "l.close()\n"
                                    "STEP(B done)\n");
  save(dos + "\\FIRST", first);
  save(dos + "\\SECOND", second);
  if (HasFatalFailure()) return;

  testsupport::Xvfb xvfb;
  ASSERT_TRUE(xvfb.Start(179, 268, "1024x768x24")) << "Xvfb did not start";
  // Each desktop has a home and a user of its own, as two users' programs have; both log in
  // as the one role of the server.
  auto settings = [&](const std::string& home, const std::string& user) {
    (void)system(("mkdir -p '" + folder + "/" + home + "'").c_str());
    return std::map<std::string, std::string>{{"DISPLAY", xvfb.name()},
                                              {"VANDREL_DISPLAY", "x11"},
                                              {"VANDREL_HOME", folder + "/" + home},
                                              {"VANDREL_DESKTOP_SELFTEST", folder},
                                              {"USER", user}};
  };
  const pid_t a = startDesktop(settings("first", "First User"), folder + "/first.txt", {dos + "\\FIRST.ssl"});
  const pid_t b = startDesktop(settings("second", "Second User"), folder + "/second.txt", {dos + "\\SECOND.ssl"});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const std::string steps = "SELECT string_agg(\"Who\" || ':' || \"Stage\" || ':' || coalesce(\"Code\", 0), ',' "
                            "ORDER BY \"Who\", \"Stage\") FROM turns";
  std::string done, held = "(B did not lock)";
  bool checked = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    done = server.Query("SELECT count(*) FROM turns WHERE \"Stage\" IN ('A done', 'B done')");
    if (!checked && server.Query("SELECT count(*) FROM turns WHERE \"Stage\" = 'B locked'") == "1") {
      held = server.Query("SELECT count(*) FROM pg_stat_activity WHERE state = 'idle in transaction'");
      server.Query("INSERT INTO turns (\"Who\", \"Stage\") VALUES ('T', 'T checked')");
      checked = true;
    }
    if (done == "2" || waitpid(a, nullptr, WNOHANG) != 0 || waitpid(b, nullptr, WNOHANG) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  for (pid_t pid : {a, b}) kill(pid, SIGTERM);
  for (pid_t pid : {a, b}) {
    for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  xvfb.Stop();
  auto read = [](const std::string& path) {
    std::string text;
    if (FILE* e = std::fopen(path.c_str(), "r")) {
      char buffer[4096];
      text.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, e));
      std::fclose(e);
    }
    return text;
  };
  const std::string logs = read(folder + "/first.txt") + read(folder + "/second.txt");
  EXPECT_EQ("1", held) << "the second desktop's lock is a transaction on the server";
  EXPECT_EQ("2", done) << server.Query(steps) << "\n" << logs;
  // Each step in turn: the second's post of the record the first had changed since was
  // refused, and went in once the record was read again; the first's lock of the record the
  // second holds was refused. The newest error of each refusal is the method's (35073, read as
  // a SmallInt); the engine's code and message lie under it.
  EXPECT_EQ("A:A done:0,A:A met the lock:-30463,A:A posted:0,A:A ready:0,"
            "B:B done:0,B:B locked:0,B:B post refused:-30463,B:B posted:10,B:B read:0,T:T checked:0",
            server.Query(steps))
      << logs;
  auto stack = [&](const char* stage) {
    return server.Query(std::string("SELECT \"Info\" FROM turns WHERE \"Stage\" = '") + stage + "'");
  };
  const std::string refused = stack("B post refused"), met = stack("A met the lock");
  EXPECT_NE(std::string::npos, refused.find("-30463 An error was triggered in the 'postRecord' method")) << refused;
  EXPECT_NE(std::string::npos, refused.find("|10259 Record changed by another user.")) << refused;
  EXPECT_NE(std::string::npos, met.find("-30463 An error was triggered in the 'lockRecord' method")) << met;
  EXPECT_NE(std::string::npos, met.find("|10241 This record in ")) << met;
  EXPECT_NE(std::string::npos, met.find(" is already locked by Second User.")) << met;  // the user, not the role
  // Nothing was lost: the first desktop's change and the second's stand together.
  EXPECT_EQ("2|0,10|5", server.Query("SELECT string_agg(\"N\" || '|' || \"M\", ',' ORDER BY \"N\") FROM shared"));
  if (!HasFailure()) (void)system(("rm -rf '" + folder + "'").c_str());
}

// A user opens a server table with File|Open|Table: the alias's tables are listed after the one
// login the server asks for, the table opens without another, and the table window's status
// line counts the records ("Record N of 5"), as over a table of the machine.
TEST_F(TwoDesktopsOnOneServerTable, ATableWindowOverAServerTableCountsItsRecords) {
  if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  pgtest::Server server;
  ASSERT_TRUE(server.Start()) << server.error;
  ASSERT_EQ("ok", server.Query("CREATE TABLE stock (id integer PRIMARY KEY, name varchar(20)); INSERT INTO stock "
                               "SELECT g, 'n' || g FROM generate_series(1, 5) g; SELECT 'ok'"));
  const std::string folder = "/tmp/layoutrt_pgview_" + std::to_string(getpid());
  (void)system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/home'").c_str());
  const std::string dos = vrplat::DosPathOf(folder);
  save(dos + "\\VIEW", script(server, "A", ""));  // the alias SRV, known to the desktop's session
  if (HasFatalFailure()) return;
  testsupport::Xvfb xvfb;
  ASSERT_TRUE(xvfb.Start(179, 268, "1024x768x24")) << "Xvfb did not start";
  const pid_t pid = startDesktop({{"DISPLAY", xvfb.name()},
                                  {"VANDREL_DISPLAY", "x11"},
                                  {"VANDREL_HOME", folder + "/home"},
                                  {"VANDREL_DESKTOP_SELFTEST", folder}},
                                 folder + "/errors.txt", {dos + "\\VIEW.ssl"});
  ASSERT_GT(pid, 0);
  // xdotool on the virtual display; `window` (a title) is waited for first, up to 30 seconds.
  auto xdo = [&](const std::string& window, const std::string& command) {
    const std::string display = "DISPLAY=" + xvfb.name() + " ";
    if (!window.empty() &&
        system((display + "timeout 30 xdotool search --sync --name '" + window + "' >/dev/null").c_str()) != 0)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return system((display + "xdotool " + command).c_str()) == 0;
  };
  auto read = [](const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  };
  auto statusSays = [&](const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (("\n" + read(folder + "/status.txt")).find("\n0 " + text + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  // The desktop is up (its self-test writes "ready"), and its start script has run.
  for (int i = 0; i < 300 && access((folder + "/ready").c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(xdo("Vandrel Varevur", "key --delay 300 alt+f o t"));
  EXPECT_TRUE(xdo("Open Table", "type ':SRV:stock'"));
  EXPECT_TRUE(xdo("", "key Return"));
  EXPECT_TRUE(xdo("Database Information", std::string("type '") + server.password + "'"));
  EXPECT_TRUE(xdo("", "key Return"));
  // The list shows the alias's tables, the table name filled in: Open.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(xdo("Open Table", "key Return"));
  EXPECT_TRUE(statusSays("Record 1 of 5"));
  EXPECT_TRUE(xdo("", "key --delay 300 Down Down"));
  EXPECT_TRUE(statusSays("Record 3 of 5"));
  kill(pid, SIGTERM);
  for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  xvfb.Stop();
  if (HasFailure())
    ADD_FAILURE() << read(folder + "/status.txt") << read(folder + "/errors.txt");
  else
    (void)system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace twodesk_pg_x11_test
