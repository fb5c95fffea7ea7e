// The desktop program with tables and documents: two desktops editing one table through the
// grid, SQL files on the command line and in the project viewer, a form the file manager opens
// in the running desktop, and spoken commands.
#include "deskproto/commands.h"
#include "programfixture.h"
#include "speech/engine.h"
#include "testsupport/cupsd.h"

namespace program_test {

// The first record of a table as another user sees it through the engine: its fields, and
// whether a user holds its lock (a lock this side gets is given up at once).
struct FirstRecord {
  LONG id = 0;
  std::string name;
  bool locked = false;
  bool read = false;
};

FirstRecord ReadFirstRecord(hZqeDb db, const char* table) {
  FirstRecord out;
  hZqeCur c = 0;
  if (ZqeOpenTable(db, table, "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c) != ZQE_OK) return out;
  ZqeCursorProps p;
  ZqeGetCursorProps(c, &p);
  std::vector<BYTE> rec(p.recBufSize);
  ZqeSetToBegin(c);
  ZqeResult r = ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr);
  if (r == ZQE_LOCKED) {
    out.locked = true;
    ZqeSetToBegin(c);
    r = ZqeGetNextRecord(c, ZQE_RLOCK_NONE, rec.data(), nullptr);
  } else if (r == ZQE_OK) {
    ZqeReleaseRecordLock(c, 1);
  }
  if (r == ZQE_OK) {
    WORD blank = 0;
    char text[64] = "";
    ZqeGetField(c, 1, rec.data(), &out.id, &blank);
    ZqeGetField(c, 2, rec.data(), text, &blank);
    out.name = text;
    out.read = true;
  }
  ZqeCloseCursor(&c);
  return out;
}

// Two desktops on one display edit one table through their grids, with keys typed by xdotool:
// each is refused the record the other holds, and shows the record the other posted.
TEST_F(DesktopOnX, TwoDesktopsEditOneTableThroughTheGrid) {
  if (testsupport::FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  const ScratchFolder folder("coedit");
  MakeTable(folder, "SHARED.DB");
  std::string table = vrplat::DosPathOf(folder) + "\\SHARED.DB";
  struct Side {
    std::string self, errors;
    pid_t pid = 0;
    ::Window xid = 0;
  } a, b;
  a.self = folder + "/a";
  b.self = folder + "/b";
  Reaper reapers[2] = {{0}, {0}};
  std::vector<::Window> before;
  for (Side* s : {&a, &b}) {
    mkdir(s->self.c_str(), 0700);
    s->errors = s->self + "/errors.txt";
    // The shortest lock retry period the desktop takes, so that the refused side's boxes come
    // after three seconds rather than the session's ten; transactions on standard tables as
    // without the settings.
    const std::string settings = s->self + "/desk.dsk";
    std::ofstream(settings, std::ios::binary) << "[Properties]\r\nRetryPeriod=3\r\nStandardTransactions=False\r\n";
    // Each desktop has a private directory of its own.
    s->pid = StartDesktop({"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS",
                           "VANDREL_DESKTOP_SELFTEST=" + s->self},
                          s->errors, {"-P", vrplat::DosPathOf(s->self), "-D", vrplat::DosPathOf(settings), table});
    ASSERT_GT(s->pid, 0);
    reapers[s == &a ? 0 : 1].pid = s->pid;
    ASSERT_TRUE(WaitFile(s->self + "/ready", 30)) << s->self << vrtest::ReadHostFile(s->errors);
    std::string title = ReadReady(s->self)["title"];
    for (int tries = 0; tries < 600 && !s->xid; ++tries) {
      for (::Window w : TopWindows(title.c_str()))
        if (std::find(before.begin(), before.end(), w) == before.end()) s->xid = w;
      if (!s->xid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(0u, s->xid) << vrtest::ReadHostFile(s->errors);
    before.push_back(s->xid);
  }
  ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
  // This side only looks whether a desktop holds the record: its own lock attempt answers at
  // once instead of retrying for the engine's period.
  ASSERT_EQ(ZQE_OK, ZqeSetRetryPeriod(0));
  hZqeDb db = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(vrplat::DosPathOf(folder).c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr,
                                    &db));
  auto waitRecord = [&](const std::function<bool(const FirstRecord&)>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    FirstRecord r;
    while (!done(r = ReadFirstRecord(db, "SHARED.DB")) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return r;
  };
  auto keys = [&](::Window xid, const std::string& words) {
    std::string command = "DISPLAY=" + name_ + " xdotool key --delay 30 --window " + std::to_string(xid) + " " + words + " 2>/dev/null";
    return system(command.c_str());
  };
  // The grid's part of a side's window (below the tool bars, above the status bar) as the
  // display shows it.
  auto gridPixels = [&](const Side& s) {
    std::vector<unsigned long> pixels;
    ::Window root;
    int x, y;
    unsigned int width, height, border, depth;
    if (!XGetGeometry(display_, s.xid, &root, &x, &y, &width, &height, &border, &depth) || height < 140) return pixels;
    XImage* image = XGetImage(display_, s.xid, 0, 80, width, height - 120, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (unsigned int row = 0; row < height - 120; ++row)
      for (unsigned int col = 0; col < width; ++col) pixels.push_back(XGetPixel(image, int(col), int(row)));
    XDestroyImage(image);
    return pixels;
  };
  auto waitRepaint = [&](const Side& s, const std::vector<unsigned long>& old) {
    for (int tries = 0; tries < 600; ++tries) {
      if (gridPixels(s) != old) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  // The refused side's two boxes, each a new top-level window of its own answered with Enter:
  // the lock's message (with the holder's name), then the engine's error.
  auto refused = [&]() {
    std::vector<::Window> answered;
    while (answered.size() < 2) {
      ::Window box = 0;
      for (int tries = 0; tries < 600 && !box; ++tries) {
        for (::Window w : TopWindows("Vandrel"))
          if (w != a.xid && w != b.xid && std::find(answered.begin(), answered.end(), w) == answered.end()) box = w;
        if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!box) return false;
      keys(box, "Return");
      answered.push_back(box);
    }
    for (int tries = 0; tries < 600; ++tries) {
      if (TopWindows("Vandrel").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };

  // A takes the first record into edit mode under its lock.
  ASSERT_EQ(0, keys(a.xid, "F9 F5"));
  FirstRecord r = waitRecord([](const FirstRecord& f) { return f.locked; });
  ASSERT_TRUE(r.locked) << vrtest::ReadHostFile(a.errors);
  // B is refused the record while A holds it.
  ASSERT_EQ(0, keys(b.xid, "F9 F5"));
  EXPECT_TRUE(refused()) << "B was not told of A's lock\n" << Shown() << vrtest::ReadHostFile(b.errors);
  // A changes the name and posts; B's grid shows the change.
  std::vector<unsigned long> shownByB = gridPixels(b);
  ASSERT_EQ(0, keys(a.xid, "Tab ctrl+BackSpace shift+a n n shift+Tab shift+F5"));
  r = waitRecord([](const FirstRecord& f) { return !f.locked && f.name == "Ann"; });
  EXPECT_EQ("Ann", r.name) << vrtest::ReadHostFile(a.errors);
  EXPECT_FALSE(r.locked);
  // Ctrl+F3 rereads at once what the desktop's refresh tick would show within its rate.
  ASSERT_EQ(0, keys(b.xid, "ctrl+F3"));
  EXPECT_TRUE(waitRepaint(b, shownByB)) << "B does not show A's change";
  // Now B holds the record and A is refused; B's post keeps A's change.
  ASSERT_EQ(0, keys(b.xid, "F5"));
  r = waitRecord([](const FirstRecord& f) { return f.locked; });
  ASSERT_TRUE(r.locked) << Shown() << a.xid << " " << b.xid << vrtest::ReadHostFile(b.errors);
  ASSERT_EQ(0, keys(a.xid, "F5"));
  EXPECT_TRUE(refused()) << "A was not told of B's lock\n" << Shown() << vrtest::ReadHostFile(a.errors);
  std::vector<unsigned long> shownByA = gridPixels(a);
  ASSERT_EQ(0, keys(b.xid, "ctrl+BackSpace 7 Tab shift+F5"));
  r = waitRecord([](const FirstRecord& f) { return !f.locked && f.id == 7; });
  EXPECT_EQ(7, r.id) << vrtest::ReadHostFile(b.errors);
  EXPECT_EQ("Ann", r.name);
  ASSERT_EQ(0, keys(a.xid, "ctrl+F3"));
  EXPECT_TRUE(waitRepaint(a, shownByA)) << "A does not show B's change";
  ZqeCloseDatabase(&db);
  ZqeExit();
  for (Side* s : {&a, &b}) {
    kill(s->pid, SIGTERM);
    WaitExit(s->pid, 30);
  }
  for (Reaper& reaper : reapers) reaper.pid = 0;
  // The table's file is sound after both.
  std::string check = "sqlite3 '" + folder + "/SHARED.DB' 'PRAGMA integrity_check' 2>&1";
  std::string answer;
  if (FILE* pipe = popen(check.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) answer += line;
    pclose(pipe);
  }
  EXPECT_EQ("ok\n", answer);
  vrtest::RemoveScratchFolder(folder);
}

// An .SQL file named on the command line runs through the SQL module: the answer its block names
// is written (its records counted with the sqlite3 shell).
TEST_F(DesktopOnX, AnSqlFileOnTheCommandLineWritesTheAnswerItsBlockNames) {
  const ScratchFolder folder("sqlfile");
  MakeTable(folder, "PEOPLE.DB");
  const std::string dos = vrplat::DosPathOf(folder);
  unlink((folder + "/picked.db").c_str());
  {
    std::ofstream sql(folder + "/pick.sql", std::ios::binary);
    sql << "/*\r\nAnswer: " << dos << "\\picked.db\r\n*/\r\nselect Name from \"" << dos
        << "\\PEOPLE.DB\" where Id > 1\r\n";
  }
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartDesktop(
      {"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS", "VANDREL_DESKTOP_SELFTEST=" + folder}, errors,
      {dos + "\\pick.sql"});
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  ASSERT_TRUE(WaitFile(folder + "/picked.db", 60)) << vrtest::ReadHostFile(errors);
  const auto shell = [](const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char line[256] = {0};
      while (fgets(line, sizeof line, p)) out += line;
      pclose(p);
    }
    return out;
  };
  const std::string file = "sqlite3 -readonly '" + folder + "/picked.db' ";
  // The engine keeps a native table's records in the file's table "records".
  std::string count;
  for (int tries = 0; tries < 100 && count != "2\n"; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    count = shell(file + "'select count(*) from records' 2>/dev/null");
  }
  EXPECT_EQ("2\n", count) << vrtest::ReadHostFile(errors);
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
  vrtest::RemoveScratchFolder(folder);
}

// View|Project Viewer from the keyboard opens the viewer inside the frame; it lists the working
// folder's documents.
TEST_F(DesktopOnX, ViewProjectViewerOpensTheViewer) {
  const ScratchFolder folder("viewer");
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartShown(folder, errors);
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  std::string title = ReadReady(folder)["title"];
  ::Window frame = 0;
  for (int tries = 0; tries < 600 && !frame; ++tries) {
    std::vector<::Window> shown = TopWindows(title.c_str());
    if (!shown.empty())
      frame = shown.back();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, frame);
  ::Window root;
  int x, y;
  unsigned int width, height, border, depth;
  XGetGeometry(display_, frame, &root, &x, &y, &width, &height, &border, &depth);
  testsupport::WaitXIdle(display_, frame);
  Png before = Picture(frame, width, height);
  // The View menu's first item.
  Key(frame, XK_Alt_L, true, 0);
  Key(frame, XK_v, true, Mod1Mask);
  Key(frame, XK_v, false, Mod1Mask);
  Key(frame, XK_Alt_L, false, Mod1Mask);
  Key(frame, XK_Return, true, 0);
  Key(frame, XK_Return, false, 0);
  long differ = 0;
  Png after;
  for (int tries = 0; tries < 100 && differ < 20000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    after = Picture(frame, width, height);
    differ = 0;
    for (size_t i = 0; i + 2 < after.rgb.size() && i + 2 < before.rgb.size(); i += 3)
      if (std::memcmp(&after.rgb[i], &before.rgb[i], 3) != 0) ++differ;
  }
  EXPECT_GE(differ, 20000) << "the viewer did not show; " << vrtest::ReadHostFile(errors);
  // The menu bar is the viewer's now (File, Tools, Window, Help: no View menu), so its strip under
  // the title bar changed.
  long menuBar = 0;
  for (int py = 24; py < 42 && py < after.height && py < before.height; py++)
    for (int px = 0; px < 300 && px < after.width; px++) {
      const size_t at = (size_t(py) * size_t(after.width) + size_t(px)) * 3;
      if (at + 2 < after.rgb.size() && at + 2 < before.rgb.size() && std::memcmp(&after.rgb[at], &before.rgb[at], 3) != 0)
        ++menuBar;
    }
  EXPECT_GE(menuBar, 50) << "the desktop kept its own menu";
  std::string pictures = ProgramFolder() + "/../testoutput";
  mkdir(pictures.c_str(), 0755);
  EXPECT_TRUE(WritePng(pictures + "/project_viewer_x11.png", after));
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
  vrtest::RemoveScratchFolder(folder);
}

// In the Project Viewer of a desktop that works in a folder, an .SQL file chosen from the
// keyboard (Tab to the object list, its first letters, Enter) runs: the answer its block names is
// written.
TEST_F(DesktopOnX, AnSqlFileOpenedInTheViewerWritesItsAnswer) {
  const ScratchFolder folder("viewsql");
  MakeTable(folder, "PEOPLE.DB");
  const std::string dos = vrplat::DosPathOf(folder);
  unlink((folder + "/chosen.db").c_str());
  {
    std::ofstream sql(folder + "/pick.sql", std::ios::binary);
    sql << "/*\r\nAnswer: " << dos << "\\chosen.db\r\n*/\r\nselect Name from \"" << dos << "\\PEOPLE.DB\"\r\n";
  }
  std::string errors = folder + "/errors.txt";
  pid_t pid = StartDesktop(
      {"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS", "VANDREL_DESKTOP_SELFTEST=" + folder}, errors,
      {"-W" + dos});
  ASSERT_GT(pid, 0);
  Reaper reaper{pid};
  ASSERT_TRUE(WaitFile(folder + "/ready", 120)) << vrtest::ReadHostFile(errors);
  std::string title = ReadReady(folder)["title"];
  ::Window frame = 0;
  for (int tries = 0; tries < 600 && !frame; ++tries) {
    std::vector<::Window> shown = TopWindows(title.c_str());
    if (!shown.empty())
      frame = shown.back();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(0u, frame);
  testsupport::WaitXIdle(display_, frame);
  const auto press = [&](KeySym key, unsigned int state = 0) {
    Key(frame, key, true, state);
    Key(frame, key, false, state);
  };
  Key(frame, XK_Alt_L, true, 0);
  press(XK_v, Mod1Mask);
  Key(frame, XK_Alt_L, false, Mod1Mask);
  press(XK_Return);
  for (int i = 0; i < 4; i++) press(XK_Tab);  // the browse button, the object-type list, the filter box, the object list
  press(XK_p);
  press(XK_i);
  press(XK_Return);
  EXPECT_TRUE(WaitFile(folder + "/chosen.db", 60)) << vrtest::ReadHostFile(errors);
  std::string count;
  for (int tries = 0; tries < 100 && count != "3\n"; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    count.clear();
    if (FILE* p = popen(("sqlite3 -readonly '" + folder + "/chosen.db' 'select count(*) from records' 2>/dev/null").c_str(),
                        "r")) {
      char line[64] = {0};
      while (fgets(line, sizeof line, p)) count += line;
      pclose(p);
    }
  }
  EXPECT_EQ("3\n", count) << vrtest::ReadHostFile(errors);
  kill(pid, SIGTERM);
  WaitExit(pid, 30);
  reaper.pid = 0;
  vrtest::RemoveScratchFolder(folder);
}

// The freedesktop way in: after `shellhook --register` (under a private data folder) `gio open`
// of a form file opens the form in the desktop that runs, and a verb of the file manager
// (`deskrun -b -verb:<dispatch id>`) reaches the desktop's automation server there.
TEST_F(DesktopOnX, AFormOpenedByTheFileManagerOpensInTheRunningDesktop) {
  if (system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "gio is not installed";
  const ScratchFolder folder("gio");
  const std::string app = folder + "/app", examples = ProgramFolder() + "/../examples/orders";
  mkdir(app.c_str(), 0755);
  for (const char* file : {"CUSTOMERS.fsl", "CUSTOMER.DB", "ORDERS.DB"})
    ASSERT_EQ(0, system(("cp '" + examples + "/" + file + "' '" + app + "/'").c_str())) << file;
  const std::string xdg = "XDG_DATA_HOME='" + folder + "/data' XDG_CONFIG_HOME='" + folder +
                          "/config' XDG_CURRENT_DESKTOP=GNOME DISPLAY=" + name_ + " VANDREL_DISPLAY=x11 ";
  ASSERT_EQ(0, system((xdg + "'" + ProgramFolder() + "/shellhook' --register").c_str()));

  const std::string errors = folder + "/errors.txt";
  Reaper desktop{StartDesktop({"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS"}, errors,
                              {"-W" + vrplat::DosPathOf(app)})};
  ASSERT_GT(desktop.pid, 0);
  auto waitTitle = [&](const char* title) {
    ::Window xid = 0;
    for (int tries = 0; tries < 1200 && !xid; ++tries) {
      xid = FindWindow(title);
      if (!xid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return xid;
  };
  ASSERT_NE(0u, waitTitle("Vandrel Varevur")) << Shown() << vrtest::ReadHostFile(errors);

  // The file manager's open: the environment's own tool, with the desktop entry we registered.
  ASSERT_EQ(0, system(("cd '" + app + "' && env -u VANDREL_HEADLESS " + xdg + "gio open CUSTOMERS.fsl").c_str()));
  const ::Window frame = waitTitle("Vandrel Varevur - Form : CUSTOMERS.FSL");
  ASSERT_NE(0u, frame) << Shown() << vrtest::ReadHostFile(errors);
  EXPECT_EQ(0, waitpid(desktop.pid, nullptr, WNOHANG)) << "one desktop, which runs on";
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(display_, frame, &a));
  Png shown;
  for (int tries = 0; tries < 100 && shown.width == 0; ++tries) {
    shown = Picture(frame, unsigned(a.width), unsigned(a.height));
    if (shown.width == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GT(shown.width, 0);
  if (const char* home = std::getenv("VANDREL_HOME")) WritePng(std::string(home) + "/gio-open.png", shown);
  // The form's white field areas stand in the workspace below the bars.
  EXPECT_GT(CountColour(shown, 80, shown.height - 40, 255, 255, 255), 500);

  // A verb handed over: Design (dispatch 105) puts the same form in design, and the start ends
  // with success; a dispatch id that is no number is refused before anything is handed over.
  const std::string verbErrors = folder + "/verb.txt";
  pid_t verb = StartDesktop({"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS"}, verbErrors,
                            {"-b", "-verb:105", app + "/CUSTOMERS.fsl"});
  EXPECT_EQ(0, WaitExit(verb, 120)) << vrtest::ReadHostFile(verbErrors);
  EXPECT_NE(0u, waitTitle("Vandrel Varevur - Form Design : CUSTOMERS.FSL")) << Shown() << vrtest::ReadHostFile(errors);
  verb = StartDesktop({"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS"}, verbErrors,
                      {"-b", "-verb:print", app + "/CUSTOMERS.fsl"});
  EXPECT_EQ(2, WaitExit(verb, 120));
  EXPECT_NE(std::string::npos, vrtest::ReadHostFile(verbErrors).find("-verb: needs the dispatch id")) << vrtest::ReadHostFile(verbErrors);
  kill(desktop.pid, SIGTERM);
  WaitExit(desktop.pid, 30);
  desktop.pid = 0;
}

// The WAV file of `words` as espeak-ng says them; empty when it cannot.
std::string Spoken(const std::string& words, const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("espeak-ng", "espeak-ng", "-v", "en-us", "-w", path.c_str(), words.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : std::string();
}

// "Next Record" said to a running desktop with a table window open: Tools|Voice Commands
// starts voice control, the utterance is heard and the table window moves to its next record.
TEST_F(DesktopOnX, ASpokenNextRecordMovesTheTableWindowOn) {
  if (!vrspeech::RecogniserInstalled()) GTEST_SKIP() << "the recogniser's model is not installed";
  const ScratchFolder folder("voice");
  MakeTable(folder, "PEOPLE.DB");
  const std::string said = Spoken("next record", folder + "/said.wav");
  if (said.empty()) GTEST_SKIP() << "espeak-ng is not installed";
  const std::string errors = folder + "/errors.txt";
  const std::string utterances = vrspeech::UtteranceFolder();
  std::filesystem::create_directories(utterances);
  Reaper desk{StartDesktop({"DISPLAY=" + name_, "VANDREL_DISPLAY=x11", "-VANDREL_HEADLESS",
                            "VANDREL_DESKTOP_SELFTEST=" + folder, "VANDREL_DESKTOP_SELFTEST_COMMAND=30933"},
                           errors, {vrplat::DosPathOf(folder) + "\\PEOPLE.DB"})};
  ASSERT_GT(desk.pid, 0);
  ASSERT_TRUE(WaitFile(folder + "/command.txt", 120)) << vrtest::ReadHostFile(errors);
  EXPECT_EQ("30933 enabled\n", vrtest::ReadHostFile(folder + "/command.txt"));
  EXPECT_EQ("1\n", vrtest::ReadHostFile(folder + "/inmenu.txt"));
  auto shown = [&](const std::string& text) {
    for (int tries = 0; tries < 300; ++tries) {
      if (vrtest::ReadHostFile(folder + "/status.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  ASSERT_TRUE(shown("Record 1 of 3")) << vrtest::ReadHostFile(folder + "/status.txt") << vrtest::ReadHostFile(errors);
  // The command has run (the panel's answer comes after it): the control listens, and what was
  // in the folder before it started is gone, not what is said from now on.
  ASSERT_TRUE(WaitFile(folder + "/panel.txt", 120)) << vrtest::ReadHostFile(errors);
  // Whole before it is seen: the control takes .wav files.
  std::filesystem::copy_file(said, utterances + "/next.part");
  std::filesystem::rename(utterances + "/next.part", utterances + "/next.wav");
  EXPECT_TRUE(shown("Record 2 of 3")) << vrtest::ReadHostFile(folder + "/status.txt") << vrtest::ReadHostFile(errors);
  for (int tries = 0; tries < 100 && std::filesystem::exists(utterances + "/next.wav"); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(std::filesystem::exists(utterances + "/next.wav")) << "the utterance was not taken";
  kill(desk.pid, SIGTERM);
  WaitExit(desk.pid, 30);
  desk.pid = 0;
}

// Guidewell, picked on the desktop alone and with a running form active (the form hands the
// frame's command back to the desktop): the task-help panel is shown, and nothing runs out of
// stack on the way.
TEST(DesktopProgram, GuidewellShowsTheTaskHelpPanelWithOrWithoutAForm) {
  const std::string examples = ProgramFolder() + "/../examples/orders";
  struct Case {
    bool form;
    const char* title;
  } cases[] = {{false, "title Vandrel Varevur\n"}, {true, "title Vandrel Varevur - Form : CUSTOMERS.FSL\n"}};
  for (const Case& c : cases) {
    const ScratchFolder folder(c.form ? "guidewellform" : "guidewell");
    for (const char* file : {"CUSTOMERS.fsl", "CUSTOMER.DB", "ORDERS.DB"})
      ASSERT_EQ(0, system(("cp '" + examples + "/" + file + "' '" + folder + "/'").c_str())) << file;
    const std::string errors = folder + "/errors.txt";
    std::vector<std::string> arguments{"-W" + vrplat::DosPathOf(folder)};
    if (c.form) arguments.push_back(vrplat::DosPathOf(folder) + "\\CUSTOMERS.fsl");
    Reaper desk{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + folder,
                              "VANDREL_DESKTOP_SELFTEST_COMMAND=30740"},
                             errors, arguments)};
    ASSERT_GT(desk.pid, 0);
    ASSERT_TRUE(WaitFile(folder + "/panel.txt", 120)) << c.form << vrtest::ReadHostFile(errors);
    // The form was the active document before the command came.
    EXPECT_NE(std::string::npos, vrtest::ReadHostFile(folder + "/ready").find(c.title)) << vrtest::ReadHostFile(folder + "/ready");
    EXPECT_EQ("30740 enabled\n", vrtest::ReadHostFile(folder + "/command.txt"));
    EXPECT_EQ("1\n", vrtest::ReadHostFile(folder + "/panel.txt")) << c.form << vrtest::ReadHostFile(errors);
    kill(desk.pid, SIGTERM);
    WaitExit(desk.pid, 30);
    desk.pid = 0;
  }
}

// Without the recogniser the speech engine's components are not there: the menu the desktop
// builds (here the table window's) leaves the voice command out, and it is not offered.
TEST(DesktopProgram, WithoutTheRecogniserTheVoiceCommandLeavesTheMenu) {
  const ScratchFolder folder("novoice");
  MakeTable(folder, "PEOPLE.DB");
  const std::string errors = folder + "/errors.txt";
  Reaper desk{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + folder,
                            "VANDREL_DESKTOP_SELFTEST_COMMAND=30933", "VANDREL_SPEECH_MODEL=/nonexistent/model"},
                           errors, {folder + "/PEOPLE.DB"})};
  ASSERT_GT(desk.pid, 0);
  ASSERT_TRUE(WaitFile(folder + "/command.txt", 120)) << vrtest::ReadHostFile(errors);
  EXPECT_EQ("30933 disabled\n", vrtest::ReadHostFile(folder + "/command.txt"));
  EXPECT_EQ("0\n", vrtest::ReadHostFile(folder + "/inmenu.txt"));
  kill(desk.pid, SIGTERM);
  WaitExit(desk.pid, 30);
  desk.pid = 0;
}


namespace handedback {

// What one command did, as the self-test's effects file says it.
std::string Effect(UINT id, const char* dialog, int menus = 0, bool palette = false) {
  return std::to_string(id) + " dialogs=" + dialog + " menus=" + std::to_string(menus) +
         " boxes=0 palette=" + (palette ? "1" : "0") + "\n";
}
std::string Disabled(UINT id) { return std::to_string(id) + " disabled\n"; }

}  // namespace handedback

// The commands that a form's command table hands back to the desktop, picked from the frame's
// menu or toolbar with nothing, a table window, a running form, a form in design and a report
// active. Each is carried out once (one dialog, the field palette opened and left open) or does
// nothing, and none goes round between the document and the desktop: a form once gave File|New
// back to the desktop, whose dispatcher gave it to the form again, until the stack ran out.
TEST(DesktopProgram, CommandsADocumentHandsBackRunOnceWhateverIsActive) {
  using handedback::Disabled;
  using handedback::Effect;
  const std::vector<UINT> commands = {DESKCMD_DATA_MODEL_BUTTON, DESKCMD_DATA_MODEL_MENU, DESKCMD_HELP_COMMUNITY,
                                      DESKCMD_FIELD_PALETTE,     DESKCMD_FILE_NEW,        DESKCMD_LIBRARY_OPEN,
                                      DESKCMD_FORM_OPEN,         DESKCMD_REPORT_OPEN};
  // The same for every document: no data-model designer and no library module in this edition.
  auto document = [&](bool palette, bool design) {
    std::string out = Effect(DESKCMD_DATA_MODEL_BUTTON, "", 0, false) + Effect(DESKCMD_DATA_MODEL_MENU, "") +
                      Effect(DESKCMD_HELP_COMMUNITY, "");
    out += design ? Effect(DESKCMD_FIELD_PALETTE, "", 0, true) : Disabled(DESKCMD_FIELD_PALETTE);
    out += Effect(DESKCMD_FILE_NEW, "", 0, palette) + Disabled(DESKCMD_LIBRARY_OPEN) + Effect(DESKCMD_FORM_OPEN, "Open Form", 0, palette) +
           Effect(DESKCMD_REPORT_OPEN, "Open Report", 0, palette);
    return out;
  };
  const std::string nothing = Disabled(DESKCMD_DATA_MODEL_BUTTON) + Disabled(DESKCMD_DATA_MODEL_MENU) +
                              Disabled(DESKCMD_HELP_COMMUNITY) + Disabled(DESKCMD_FIELD_PALETTE) +
                              Effect(DESKCMD_FILE_NEW, "") + Disabled(DESKCMD_LIBRARY_OPEN) + Effect(DESKCMD_FORM_OPEN, "Open Form") +
                              Effect(DESKCMD_REPORT_OPEN, "Open Report");
  const struct Case {
    const char* name;
    const char* file;  // opened at the start, "" for none
    bool design;       // View|Design first
    const char* title;
    std::string effects;
  } cases[] = {
      {"nothing", "", false, "Vandrel Varevur", nothing},
      {"table", "CUSTOMER.DB", false, "Vandrel Varevur - CUSTOMER.DB", document(false, false)},
      {"form", "CUSTOMERS.fsl", false, "Vandrel Varevur - Form : CUSTOMERS.FSL", document(false, false)},
      {"design", "CUSTOMERS.fsl", true, "Vandrel Varevur - Form : CUSTOMERS.FSL",
       Effect(DESKCMD_VIEW_DESIGN, "") + document(true, true)},
      {"report", "ORDREPORT.rsl", false, "Vandrel Varevur - Report : ORDREPORT.RSL", document(false, false)},
  };
  const std::string examples = ProgramFolder() + "/../examples/orders";
  for (const Case& c : cases) {
    const ScratchFolder folder((std::string("handback") + c.name).c_str());
    for (const char* file : {"CUSTOMERS.fsl", "ORDREPORT.rsl", "CUSTOMER.DB", "ORDERS.DB"})
      ASSERT_EQ(0, system(("cp '" + examples + "/" + file + "' '" + folder + "/'").c_str())) << file;
    std::string list = c.design ? std::to_string(DESKCMD_VIEW_DESIGN) : "";
    for (UINT id : commands) list += (list.empty() ? "" : ",") + std::to_string(id);
    const std::string errors = folder + "/errors.txt";
    std::vector<std::string> arguments{"-W" + vrplat::DosPathOf(folder)};
    if (*c.file) arguments.push_back(vrplat::DosPathOf(folder) + "\\" + c.file);
    Reaper desk{StartDesktop({"VANDREL_HEADLESS=1", "VANDREL_DESKTOP_SELFTEST=" + folder,
                              "VANDREL_DESKTOP_SELFTEST_COMMAND=" + list, "VANDREL_DESKTOP_SELFTEST_EFFECTS=1"},
                             errors, arguments)};
    ASSERT_GT(desk.pid, 0);
    const std::string effects = folder + "/effects.txt";
    const size_t lines = commands.size() + (c.design ? 1 : 0);
    for (int tries = 0; tries < 1200; ++tries) {
      const std::string text = vrtest::ReadHostFile(effects);
      if (size_t(std::count(text.begin(), text.end(), '\n')) >= lines || waitpid(desk.pid, nullptr, WNOHANG) != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(std::string::npos, vrtest::ReadHostFile(folder + "/ready").find("title " + std::string(c.title) + "\n"))
        << c.name << "\n" << vrtest::ReadHostFile(folder + "/ready");
    EXPECT_EQ(c.effects, vrtest::ReadHostFile(effects)) << c.name << "\n" << vrtest::ReadHostFile(errors);
    EXPECT_EQ(0, waitpid(desk.pid, nullptr, WNOHANG)) << c.name << ": the desktop runs on\n" << vrtest::ReadHostFile(errors);
    kill(desk.pid, SIGTERM);
    WaitExit(desk.pid, 30);
    desk.pid = 0;
  }
}

}  // namespace program_test
