// The tracer window and its entry points, as the script run time reaches them through the hook
// tables the module's start registers; and the SQL trace of the databases.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/dbsvc.h"
#include "coresvc/printing.h"
#include "ideshell/ideshell.h"
#include "kelrun/ui/trace.h"
#include "testsupport/hostfiles.h"
#include "testsupport/testdesk.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/registry.h"
#include "win32/winspool.h"

namespace tracer_test {

// Runs the tracer against a test desktop, mostly by writing trace lines or sending the frame its
// command messages and then reading back the text, files or flags. Each test starts the module,
// which registers the hook tables, and stops it at the end, which releases the tracers. Lines wait
// in pending() while the window is hidden and move to the edit when it shows, so the tests choose
// between pending() and GetText() by the window's state. The SQL tests need tracing on before a
// database is registered, because registration does nothing without an enabled tracer. This key is
// the one the SQL trace reads its default options from.
constexpr char kEngineKey[] = "Software\\Tolvo\\Database Engine\\Settings\\System\\Init";

class Tracer : public ::testing::Test {
 protected:
  // The order matters: the application record needs the desktop window, the session is opened on
  // that window, and the module starts last, when all it may reach is in place.
  void SetUp() override {
    desk = std::make_unique<vrtest::TestDesktop>();
    APinit(desk->window());
    app = AppGetInfo();
    hostRoot = vrtest::MakeScratchFolder("vrtr", {"work", "priv"});
    ASSERT_FALSE(hostRoot.empty());
    work = vrplat::DosPathOf(hostRoot + "/work");
    desk->setWorkingDir(work);
    desk->setPrivateDir(vrplat::DosPathOf(hostRoot + "/priv"));
    ASSERT_EQ(0, VNMinit(&session, desk->window(), nullptr, nullptr, nullptr));
    desk->setSession(session);
    // Code 0 is the start; it answers with the handshake value, where other codes answer 0.
    ASSERT_EQ(0x4D4F4455L, DriftalEntry(desk->window(), 0, 0, 0));
  }
  void TearDown() override {
    // The stop comes first, while the application record, the session and the desktop that the
    // tracer uses still exist.
    DriftalEntry(desk->window(), 3, 0, 0);
    // The settings live in the user's registry, so a value left here would change the default SQL
    // options of a later test.
    RegDeleteKeyA(HKEY_CURRENT_USER, kEngineKey);
    if (session) VNMexit(session);
    desk->setSession(nullptr);
    vrtest::RemoveScratchFolder(hostRoot);
    APfini(desk->window());
    desk.reset();
  }
  HWND Frame() { return FindWindowA("VrTracerFrame", nullptr); }
  // Passing false gets the tracer even while tracing is off, and makes it on first use; the tests
  // rely on this after the window is closed.
  KelTracer* Current() { return GetTracer(app, false); }

  std::unique_ptr<vrtest::TestDesktop> desk;
  APInfo* app = nullptr;
  VNMSession* session = nullptr;
  std::string hostRoot, work;
};

TEST_F(Tracer, WritingWhileDisabledMakesNothing) {
  kelTraceWrite("nobody sees %d\n", 1);
  EXPECT_EQ(nullptr, Frame());
  // With enabledOnly set, asking does not make a tracer while tracing is off.
  EXPECT_EQ(nullptr, GetTracer(app, true));
}

TEST_F(Tracer, LinesOfAHiddenTracerShowInOrderWhenShown) {
  // Going through the hook table rather than the functions also proves that the module's start
  // registered it.
  const kelTracerHooks* hooks = kelGetTracerHooks();
  ASSERT_NE(nullptr, hooks);
  hooks->on();
  std::string expected;
  for (int i = 0; i < 10; i++) {
    kelTraceWrite("line %d\n", i);
    // A line feed becomes a carriage return and line feed on its way to the tracer; further down,
    // a lone carriage return does too.
    expected += "line " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(nullptr, Frame()) << "nothing shows before the tracer is shown";
  EXPECT_EQ(expected, Current()->pending());
  hooks->show();
  ASSERT_NE(nullptr, Frame());
  EXPECT_TRUE(IsWindowVisible(Frame()));
  EXPECT_EQ(expected, Current()->GetText());
  EXPECT_TRUE(Current()->pending().empty());
  // Shown, a line goes straight into the window; hidden, it waits again.
  kelTraceWrite("shown\n");
  EXPECT_EQ(expected + "shown\r\n", Current()->GetText());
  hooks->hide();
  kelTraceWrite("later\r");
  EXPECT_EQ(expected + "shown\r\n", Current()->GetText());
  // Bringing the tracer to the top shows it again, which moves the waiting line into the edit.
  hooks->toTop();
  EXPECT_EQ(expected + "shown\r\nlater\r\n", Current()->GetText());
}

TEST_F(Tracer, TheEditShowsTheTraceButTakesNoChanges) {
  TracerOn();
  TracerShow();
  kelTraceWrite("alpha beta\n");
  HWND edit = Current()->edit();
  ASSERT_NE(nullptr, edit);
  // Selects "alpha", so that the cut, clear and typed character each have something to destroy.
  // The copy below finds the same selection still there.
  SendMessageA(edit, EM_SETSEL, 0, 5);
  SendMessageA(edit, WM_CHAR, 'x', 0);
  SendMessageA(edit, WM_CUT, 0, 0);
  SendMessageA(edit, WM_CLEAR, 0, 0);
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ("alpha beta\r\n", Current()->GetText());
  SendMessageA(edit, WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(nullptr, data);
  // The clipboard owns this memory: it is read before CloseClipboard and is not freed here.
  EXPECT_STREQ("alpha", static_cast<const char*>(GlobalLock(data)));
  GlobalUnlock(data);
  CloseClipboard();
}

// A full edit gives up whole lines from its top, as many as the new text needs; its limit stays.
TEST_F(Tracer, AFullEditDropsWholeLinesFromTheTop) {
  TracerOn();
  TracerShow();
  HWND edit = Current()->edit();
  // Room for exactly five lines of 8 characters. The two new lines need 16 more, so line-0 and
  // line-1 go and 24 + 16 = 40 fills the edit again.
  SendMessageA(edit, EM_LIMITTEXT, 40, 0);
  for (int i = 0; i < 5; i++) kelTraceWrite("line-%d\n", i);  // 8 characters each
  EXPECT_EQ("line-0\r\nline-1\r\nline-2\r\nline-3\r\nline-4\r\n", Current()->GetText());
  kelTraceWrite("next-5\nnext-6\n");
  EXPECT_EQ("line-2\r\nline-3\r\nline-4\r\nnext-5\r\nnext-6\r\n", Current()->GetText());
  EXPECT_EQ(40, SendMessageA(edit, EM_GETLIMITTEXT, 0, 0));
  // A text longer than the edit holds keeps its last whole lines.
  std::string big;
  // Nine lines of 8 characters make 72, more than the limit of 40. The last four stay, and none of
  // the earlier trace does.
  for (int i = 0; i < 9; i++) big += "big--" + std::to_string(i) + "\n";
  kelTraceWrite("%s", big.c_str());
  EXPECT_EQ("big--5\r\nbig--6\r\nbig--7\r\nbig--8\r\n", Current()->GetText());
}

TEST_F(Tracer, CommandsSwitchTheOptionsClearSaveAndClose) {
  TracerOn();
  TracerShow();
  kelTraceWrite("to\tsave\n");
  HWND frame = Frame();
  struct {
    UINT command;
    DWORD flag;
  } toggles[] = {{15238, TRACE_SHOW_CODE}, {15239, TRACE_PCODE}, {15642, TRACE_SQL}};
  // Each command is sent twice, since it flips its flag: the first sets it, the second clears it.
  for (const auto& t : toggles) {
    SendMessageA(frame, WM_COMMAND, t.command, 0);
    EXPECT_EQ(t.flag, app->traceOptions & t.flag) << t.command;
    SendMessageA(frame, WM_COMMAND, t.command, 0);
    EXPECT_EQ(0u, app->traceOptions & t.flag) << t.command;
  }
  // ":WORK:" stands for the working folder set in SetUp. With a tab size of 3 the tab after the
  // two characters of "to" fills one column, hence a single space.
  TracerSave(":WORK:trace.txt");
  std::ifstream in(hostRoot + "/work/trace.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ("to save\r\n", s.str()) << "tabs expanded to the tab size";
  SendMessageA(frame, WM_COMMAND, 30655, 0);
  EXPECT_EQ("", Current()->GetText());
  SendMessageA(frame, WM_COMMAND, 30623, 0);
  EXPECT_EQ(nullptr, Frame());
  EXPECT_EQ(0u, app->traceOptions & TRACE_ENABLED) << "closing the window ends tracing";
  // With tracing off the line is dropped, not kept waiting for the next show.
  kelTraceWrite("after\n");
  EXPECT_TRUE(Current()->pending().empty());
}

// The SQL trace: options from the engine's settings, one trace counted per database, lines only
// while the SQL command is on.
TEST_F(Tracer, SqlOfTracedDatabasesGoesToTheTracer) {
  // Must come before the hooks are called: without an enabled tracer neither the callback nor the
  // database's options would be set.
  TracerOn();
  app->traceOptions |= TRACE_SQL;
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kEngineKey, &key));
  DWORD zero = 0;
  RegSetValueExA(key, "SQL TRACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
  RegCloseKey(key);
  const kelSqlTraceHooks* hooks = kelGetSqlTraceHooks();
  ASSERT_NE(nullptr, hooks);
  hZqeDb first = 0, second = 0;
  // With database 0 this registers the callback but counts nothing; setOptions counts the database
  // once its handle exists. The second such call finds the trace already registered and returns.
  hooks->registerTrace(0, 1);
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &first));
  hooks->setOptions(first, 0);
  hooks->registerTrace(0, 1);
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &second));
  hooks->setOptions(second, 0);
  DWORD options = 0;
  WORD length = 0;
  ASSERT_EQ(0, ZqeGetProp(first, ZQE_DBPROP_SQLTRACE, &options, 4, &length));
  EXPECT_EQ(0xFFFFFFFFu, options) << "a setting of 0 traces everything";

  // The text is traced when the statement is prepared, so it is never run and the result of the
  // prepare is not checked. The assertion inside leaves just this lambda, not the test.
  const auto prepare = [](hZqeDb db, const char* text) {
    hZqeStmt stmt = 0;
    ASSERT_EQ(0, ZqeSqlAllocStmt(db, ZQE_LANG_SQL, &stmt));
    ZqeSqlPrepare(stmt, text);
    ZqeSqlFreeStmt(stmt);
  };
  prepare(first, "select 1");
  // The tracer was never shown, so the callback makes it silent and the line waits in pending().
  EXPECT_EQ("::SQLTrace=> select 1\r\n", Current()->pending());
  // Closing one database leaves the other traced.
  hooks->registerTrace(first, 0);
  ASSERT_EQ(0, ZqeGetProp(first, ZQE_DBPROP_SQLTRACE, &options, 4, &length));
  EXPECT_EQ(0u, options) << "its own options come back";
  prepare(first, "select 2");
  prepare(second, "select 3");
  EXPECT_EQ("::SQLTrace=> select 1\r\n::SQLTrace=> select 3\r\n", Current()->pending());
  // The SQL command off: nothing is written, the engine goes on.
  app->traceOptions &= ~DWORD(TRACE_SQL);
  prepare(second, "select 4");
  // The callback reads its text from byte 6 of the record, so the text is put there. Calling it
  // directly shows that the cleared flag alone stops the line.
  char record[32] = {0};
  std::strcpy(record + 6, "select 5");
  EXPECT_EQ(0u, SqlTraceCallback(ZQE_CB_SQLTRACE, reinterpret_cast<ULONG_PTR>(app), record));
  EXPECT_EQ("::SQLTrace=> select 1\r\n::SQLTrace=> select 3\r\n", Current()->pending());
  // The last close takes the trace away.
  app->traceOptions |= TRACE_SQL;
  // The flag is on again, so the absence of "select 6" comes from the trace being gone. This close
  // empties the database map, which unregisters the callback and frees the buffer.
  hooks->registerTrace(second, 0);
  EXPECT_EQ(nullptr, Current()->sqlBuffer);
  prepare(second, "select 6");
  EXPECT_EQ("::SQLTrace=> select 1\r\n::SQLTrace=> select 3\r\n", Current()->pending());
  // Closed after the trace is removed, because removal writes the saved options back through the
  // open handle.
  ZqeCloseDatabase(&first);
  ZqeCloseDatabase(&second);
}

TEST_F(Tracer, ASettingOtherThanZeroIsTheDatabasesOptions) {
  TracerOn();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kEngineKey, &key));
  DWORD five = 5;
  RegSetValueExA(key, "SQL TRACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), 4);
  RegCloseKey(key);
  hZqeDb db = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenDatabase(work.c_str(), "STANDARD", 0, 0, nullptr, 0, nullptr, nullptr, &db));
  // A handle given with on = 1 does both steps at once: it sets and counts the database's options,
  // then registers the callback. The options passed on are 0, so the registry's 5 is used.
  registerSqlTrace(db, 1);
  DWORD options = 0;
  WORD length = 0;
  ASSERT_EQ(0, ZqeGetProp(db, ZQE_DBPROP_SQLTRACE, &options, 4, &length));
  EXPECT_EQ(5u, options);
  registerSqlTrace(db, 0);
  ZqeCloseDatabase(&db);
}

// Printing to the PDF File printer: a line longer than 512 characters goes on on the next printed
// line; a page with no room between its margins gets nothing.
TEST_F(Tracer, PrintingContinuesALongLineAndNeedsRoomBetweenTheMargins) {
  if (system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  // The printer list and documents folder are shared by the process, so they are set up here and
  // put back at the end of the test.
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
  vrplat::spool::RemoveTestPrinters();
  vrplat::spool::TestPrinter pdf;
  pdf.name = "PDF File";
  pdf.driver = "VRPDF";
  pdf.dpi = 300;
  pdf.quality = 300;
  pdf.isDefault = true;
  vrplat::spool::AddTestPrinter(pdf);
  vrplat::spool::SetDocumentsFolder(hostRoot.c_str());
  TracerOn();
  TracerShow();
  // The first line has 519 characters: 512 go on one printed line and the 7 of TAILEND on the
  // next. The text passes through "%s" so that it is not read as a format.
  kelTraceWrite("%s", (std::string(512, 'x') + "TAILEND\nsecond line\n").c_str());
  // Prints to a PDF of its own for each layout and reads the text back with pdftotext; the output
  // name must be set before the job starts.
  const auto printed = [&](const TracerPrintLayout& layout, const char* name) {
    const std::string file = hostRoot + "/" + name;
    prnPrinterSetOutput(vrplat::DosPathOf(file + ".pdf").c_str());
    EXPECT_TRUE(Current()->print(layout));
    EXPECT_EQ(0, system(("pdftotext -layout '" + file + ".pdf' '" + file + ".txt'").c_str()));
    std::ifstream in(file + ".txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::string text = printed(TracerPrintLayout{}, "wide");
  EXPECT_EQ(0u, text.find("Page 1:")) << text;
  EXPECT_NE(std::string::npos, text.find("Tracer Print")) << text;
  EXPECT_NE(std::string::npos, text.find("\nTAILEND")) << "the 513th character starts a printed line: " << text;
  EXPECT_NE(std::string::npos, text.find("second line")) << text;
  // Exactly 512 shows that the split neither lost nor repeated a character.
  EXPECT_EQ(512u, size_t(std::count(text.begin(), text.end(), 'x')));
  TracerPrintLayout narrow;
  // Margins of 2000 characters on both sides leave no width. The job still counts as run, but the
  // page has neither header nor text.
  narrow.left = narrow.right = 2000;
  text = printed(narrow, "narrow");
  EXPECT_EQ(std::string::npos, text.find_first_not_of(" \n\f")) << text;
  vrplat::spool::RemoveTestPrinters();
  vrplat::spool::SetDocumentsFolder(nullptr);
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::Host);
}

TEST_F(Tracer, TheSavedPlacementOfThisScreenSizePlacesTheWindow) {
  char section[40];
  // The screen's height comes before its width: a screen 1024 wide and 768 high gives
  // "KEL768x1024".
  std::snprintf(section, sizeof section, "KEL%dx%d", GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CXSCREEN));
  struct Case {
    const char* saved;
    bool taken;
  } cases[] = {{"10 20 300 200 1", true}, {"10 20 300", false}, {"-400 20 300 200", false}, {"10 20 0 200", false}};
  for (const Case& c : cases) {
    // Stored before the tracer is shown, because the placement is applied when the window is made.
    desk->setSetting(section, "Tracer", c.saved);
    TracerOn();
    TracerShow();
    RECT r{};
    GetWindowRect(Frame(), &r);
    if (c.taken)
      EXPECT_EQ((std::vector<LONG>{10, 20, 310, 220}), (std::vector<LONG>{r.left, r.top, r.right, r.bottom})) << c.saved;
    else
      EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), r.right) << c.saved << ": the default, in the bottom right corner";
    DriftalEntry(desk->window(), 3, 0, 0);  // the tracer and its placement go
    // Starts the module again for the next case, and so that the stop in TearDown has a start to
    // match.
    DriftalEntry(desk->window(), 0, 0, 0);
  }
}

// Save without a name asks for one in the text-file dialog (here cancelled: nothing is written and
// no name kept); with a name it writes to it at once, each time with the whole trace.
TEST_F(Tracer, SaveWritesTheKeptName) {
  TracerOn();
  TracerShow();
  kelTraceWrite("kept\n");
  SendMessageA(Frame(), WM_COMMAND, 30620, 0);
  EXPECT_STREQ("", Current()->fileName);
  // The frame must take input again once the save dialog is gone.
  EXPECT_TRUE(IsWindowEnabled(Frame()));
  const std::string name = vrplat::DosPathOf(hostRoot + "/work/saved.txt");
  // Sets the name directly, in place of one chosen in the dialog.
  std::snprintf(Current()->fileName, sizeof Current()->fileName, "%s", name.c_str());
  // The second round finds "kept" once, not twice: a save replaces the file rather than adding to
  // it.
  for (const char* expected : {"kept\r\n", "kept\r\nmore\r\n"}) {
    SendMessageA(Frame(), WM_COMMAND, 30620, 0);
    std::ifstream in(hostRoot + "/work/saved.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(expected, s.str());
    kelTraceWrite("more\n");
  }
}


// The built-ins dialog: a click flips a method's bit or a kind's flag; Select All and Select
// None set and clear everything; Cancel puts the methods back but keeps the flags; the desktop
// is held still while it runs.
TEST_F(Tracer, TheBuiltinsDialogSelectsTheTracedMethods) {
  namespace ui = vrplat::uidriver;
  TracerOn();
  TracerShow();
  HWND frame = Frame();
  ASSERT_NE(nullptr, frame);
  Current()->tracedMethods = 1u << 5;  // canDepart
  bool desktopHeld = false;
  std::vector<bool> checks;
  // The rule is set up before the command is sent, because the dialog runs inside SendMessage,
  // which returns when the dialog has closed.
  ui::AddDialogRule({"Select Built-in Event Methods for Tracing", 15018},
                    {ui::Run([&](HWND d) {
                       desktopHeld = !IsWindowEnabled(desk->window());
                       // A method's check box has the identifier 4700 plus its bit: 4705 is bit 5,
                       // set above, and 4703 is bit 3. 4732 lies past bit 31 and belongs to a kind
                       // flag.
                       for (int id : {4705, 4703, 4732})
                         checks.push_back(IsDlgButtonChecked(d, id) == BST_CHECKED);
                     }),
                     ui::PressButton(4703), ui::PressButton(4705), ui::PressButton(4731), ui::PressButton(4732),
                     ui::Run([&](HWND d) {
                       for (int id : {4705, 4703, 4731, 4732})
                         checks.push_back(IsDlgButtonChecked(d, id) == BST_CHECKED);
                     }),
                     ui::PressButton(IDOK)},
                    true);
  SendMessageA(frame, WM_COMMAND, 15237, 0);
  EXPECT_TRUE(desktopHeld);
  EXPECT_TRUE(IsWindowEnabled(desk->window()));
  // The first three values are from before the clicks, the other four from after them: bit 5 went
  // off, while bit 3, bit 31 and the string-list flag came on.
  EXPECT_EQ((std::vector<bool>{true, false, false, false, true, true, true}), checks);
  EXPECT_EQ((1u << 3) | (1u << 31), Current()->tracedMethods);
  EXPECT_EQ(DWORD(TRACE_STRINGLIST), app->traceOptions & (TRACE_STRINGLIST | TRACE_PREFILTER | TRACE_OCX));

  ui::AddDialogRule({"Select Built-in Event Methods for Tracing", 15018},
                    {ui::PressButton(15915), ui::PressButton(IDCANCEL)}, true);
  SendMessageA(frame, WM_COMMAND, 15237, 0);
  // Select All had set all 32 bits in the dialog, but Cancel brings back the two chosen before.
  // The kind flags have no such copy.
  EXPECT_EQ((1u << 3) | (1u << 31), Current()->tracedMethods) << "Cancel puts the methods back";
  EXPECT_EQ(DWORD(TRACE_STRINGLIST | TRACE_PREFILTER | TRACE_OCX),
            app->traceOptions & (TRACE_STRINGLIST | TRACE_PREFILTER | TRACE_OCX))
      << "the kinds keep their new state";

  ui::AddDialogRule({"Select Built-in Event Methods for Tracing", 15018},
                    {ui::PressButton(15915), ui::PressButton(IDOK)}, true);
  SendMessageA(frame, WM_COMMAND, 15237, 0);
  EXPECT_EQ(0xFFFFFFFFu, Current()->tracedMethods);
  ui::AddDialogRule({"Select Built-in Event Methods for Tracing", 15018},
                    {ui::PressButton(15916), ui::PressButton(9), ui::PressButton(IDOK)}, true);
  // Takes out help requests already waiting, so that the count below covers this dialog alone.
  desk->take(WM_DOHELP);
  SendMessageA(frame, WM_COMMAND, 15237, 0);
  EXPECT_EQ(0u, Current()->tracedMethods);
  EXPECT_EQ(0u, app->traceOptions & (TRACE_STRINGLIST | TRACE_PREFILTER | TRACE_OCX));
  // Button 9 sends the desktop one help request and leaves the dialog open, so OK is still needed
  // to end it.
  std::vector<vrtest::DeskMessage> help = desk->take(WM_DOHELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(16, help[0].lParam);
  // Leaves no rule behind to answer a dialog in a later test.
  ui::ClearDialogRules();
}

}  // namespace tracer_test
