// The System procedures from compiled scripts: the error stack and Fail, message boxes answered
// by the test hooks, the variable-argument texts, sleep, the global values, the constants,
// profiling and Execute.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "coresvc/forms.h"
#include "kelexec/sysprocs.h"
#include "kelrun/sys/compinfo.h"
#include "sys/sysvalues.h"
#include "sysscript.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"
#include "deskproto/messages.h"

namespace kelsystest {
namespace system_test {

namespace hl = vrplat::headless;
namespace ui = vrplat::uidriver;

// Runs System procedures and checks their answers, raised codes and side effects. The script tests
// compile a source text first, then run its procedures through run or text, and look at the error
// stack, the message box log or the desktop's settings afterwards. Where arguments are awkward to
// write in a script, a procedure is called directly by class and number, and call turns either
// kind of exception into a plain code. Some state outlives a procedure or a test, such as the
// environment overlay, the switches and the compile record, so the order of statements matters and
// several tests put values back at their end.
class SystemScript : public DialogScriptTest {
 protected:
  // Calls a System procedure by number as the interpreter does; the raised message, or 0.
  int call(int number, std::vector<kelDatum*> args, kelDatum* result) {
    // The class goes in the high byte and the procedure's number in the low one, so a number above
    // 255 would spill into the class bits. 116, for example, stays wholly in the low byte.
    try {
      kelCallProcedure(std::uint16_t(kelClassSystem << 8 | number), int(args.size()), args.data(), result);
    } catch (const kelScriptError& e) {
      return e.messageId;
    } catch (const kelexec::kelScriptFailure&) {
      // This exception is caught without a name because its code is read from the newest entry of
      // the error stack, unlike kelScriptError, which carries its message number itself.
      return int(newestCode());
    }
    return 0;
  }
};

// Negative results mark the check that went wrong inside a script, so a failing number points to
// its line: -3 from hasOlder, for instance, means errorMessage did not answer the newest text.
// Most of the procedures call errorClear first and so do not depend on what the one before them
// left.
TEST_F(SystemScript, ErrorStackProcedures) {
  Script s(
      "proc popOne(w String) LongInt\r\n"
      "  errorClear() errorLog(101, \"one\")\r\n"
      "  if errorPop() then return -1 endIf\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n"
      "proc popTwo(w String) LongInt\r\n"
      "  errorClear() errorLog(101, \"one\") errorLog(102, \"two\")\r\n"
      "  if not errorPop() then return -1 endIf\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n"
      "proc hasOlder(w String) LongInt\r\n"
      "  errorClear() errorLog(201, \"a\") errorLog(202, \"b\")\r\n"
      "  if not errorHasErrorCode(201) then return -1 endIf\r\n"
      "  if errorHasErrorCode(203) then return -2 endIf\r\n"
      "  if errorMessage() <> \"b\" then return -3 endIf\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n"
      "proc failBare(w String) LongInt\r\n"
      "  errorClear() fail() return 1\r\n"
      "endProc\r\n"
      "proc failWith(w String) LongInt\r\n"
      "  fail(3000, w) return 1\r\n"
      "endProc\r\n"
      "proc failUnreadable(w String) LongInt\r\n"
      "  var b Binary endVar\r\n"
      "  errorClear() fail(3000, b) return 7\r\n"
      "endProc\r\n"
      "proc logMany(w String) LongInt\r\n"
      "  var i SmallInt endVar\r\n"
      "  errorClear()\r\n"
      "  for i from 1 to 14 errorLog(400 + i, \"n\") endFor\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n"
      "proc trap(w String) LongInt\r\n"
      "  errorTrapOnWarnings(true)\r\n"
      "  if not errorIsTrapOnWarnings() then return -1 endIf\r\n"
      "  errorTrapOnWarnings(false)\r\n"
      "  if isErrorTrapOnWarnings() then return -2 endIf\r\n"
      "  return 1\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ(0, s.run("popOne", ""));  // the only entry went
  EXPECT_EQ(0, stackCount());
  // popTwo logs 101 and then 102. The pop takes 102 and answers True because an entry is left, so
  // errorCode reads 101. In popOne nothing is left, the pop answers False and the code is 0.
  EXPECT_EQ(101, s.run("popTwo", ""));
  // errorHasErrorCode looks below the newest entry too: it finds 201 under 202, while errorCode
  // and errorMessage still answer for 202 alone.
  EXPECT_EQ(202, s.run("hasOlder", ""));
  DWORD code = 0;
  // -1000 is what run gives for a procedure that failed, and the code comes back through the last
  // argument. The "return 1" after fail() is never reached.
  EXPECT_EQ(-1000, s.run("failBare", "", &code));
  EXPECT_EQ(34821u, code);
  EXPECT_EQ(-1000, s.run("failWith", "my own failure", &code));
  EXPECT_EQ(3000u, code);
  EXPECT_EQ("my own failure", newestText());
  clearStack();
  // A Binary has no text to give, and here fail does not end the procedure: it goes on to its
  // return and answers 7 in place of -1000.
  EXPECT_EQ(7, s.run("failUnreadable", ""));
  // The stack takes entries while it holds at most 10: the eleventh is the last one logged.
  EXPECT_EQ(411, s.run("logMany", ""));
  // The codes run from 401 to 414. 411 still finds 10 entries and is taken, which makes 11; 412,
  // 413 and 414 are dropped, so the oldest entries stay and the late ones are lost.
  EXPECT_EQ(11, stackCount());
  clearStack();
  // The script sets the switch through errorTrapOnWarnings and reads it through both spellings of
  // the query, errorIsTrapOnWarnings and isErrorTrapOnWarnings. It leaves the switch off, so later
  // scripts do not trap on warnings because of it.
  EXPECT_EQ(1, s.run("trap", ""));
}

TEST_F(SystemScript, ErrorShowShowsTheStacksDialog) {
  Script s(
      "proc show(w String) LongInt\r\n"
      "  errorClear() errorLog(3041, \"Something to show\")\r\n"
      "  if errorShow(w, \"below\") then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n"
      "proc showEmpty(w String) LongInt\r\n"
      "  errorClear()\r\n"
      "  if errorShow() then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // Set inside the dialog's rule. The expectations in there run only if the dialog opens, so
  // without this flag a dialog that never came would skip them silently.
  bool shown = false;
  // The rule has to be in place before the script runs, since the script does not go on until the
  // dialog is answered. Its steps run in order: the text is read and the picture saved while the
  // dialog is open, then OK closes it.
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char text[256] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                    EXPECT_STREQ("Something to show", text);
                                    // The picture goes to the folder named by VR_TEST_OUTPUT, or
                                    // to the current one when that is not set.
                                    const char* out = getenv("VR_TEST_OUTPUT");
                                    EXPECT_TRUE(ui::SavePng(d, std::string(out ? out : ".") + "/errorshow.png"));
                                    shown = true;
                                  }),
                                  ui::PressButton(IDOK)});
  EXPECT_EQ(1, s.run("show", "above"));
  EXPECT_TRUE(shown);
  // Showing the stack moves its entry away: the current stack is empty afterwards and the one
  // entry is found in prevErrorStack.
  EXPECT_EQ(0, stackCount());
  EXPECT_EQ(1, app()->prevErrorStack.count);
  // With nothing on the stack errorShow answers False, which the script turns into 0.
  EXPECT_EQ(0, s.run("showEmpty", ""));
}

TEST_F(SystemScript, MessageBoxesShowTheirStyleAndAnswerTheButtonText) {
  Script s(
      "proc ask(w String) String\r\n"
      "  var u String endVar\r\n"
      "  switch\r\n"
      "    case w = \"info\" : msgInfo(\"Cap\", \"Info text\") return \"\"\r\n"
      "    case w = \"stop\" : msgStop(\"Cap\", \"Stop text\") return \"\"\r\n"
      "    case w = \"question\" : return msgQuestion(\"Cap\", \"Question text\")\r\n"
      "    case w = \"ync\" : return msgYesNoCancel(\"Cap\", \"Ync text\")\r\n"
      "    case w = \"ari\" : return msgAbortRetryIgnore(\"Cap\", \"Ari text\")\r\n"
      "    case w = \"rc\" : return msgRetryCancel(\"Cap\", \"Rc text\")\r\n"
      "    case w = \"unassigned\" : return msgQuestion(u, \"Tab\\tin text\")\r\n"
      "    case w = \"controls\" : return msgQuestion(\"A\\tcap\\ntion\", \"\")\r\n"
      "  endSwitch\r\n"
      "  return \"?\"\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // The rules go by the box's text, and each picks a button other than the first, apart from
  // Retry, so an answer that ignored the rule would show up. The last two cases use texts that no
  // rule names and expect "Yes".
  hl::AddMessageBoxRule("Question text", "", IDNO);
  hl::AddMessageBoxRule("Ync text", "", IDCANCEL);
  hl::AddMessageBoxRule("Ari text", "", IDIGNORE);
  hl::AddMessageBoxRule("Rc text", "", IDRETRY);
  // Each row gives the argument for ask, the answer, and the style, caption and text that must
  // reach the box. The answer is the button's name, not its number. An unassigned caption becomes
  // "<N/A>". Tabs and line breaks are dropped from a caption, so "A\tcap\ntion" arrives as
  // "Acaption", while a tab in the text is kept.
  const struct {
    const char* which;
    std::string answer;
    UINT style;
    std::string caption, text;
  } cases[] = {
      {"info", "", MB_ICONINFORMATION | MB_OK, "Cap", "Info text"},
      {"stop", "", MB_ICONSTOP | MB_OK, "Cap", "Stop text"},
      {"question", "No", MB_ICONQUESTION | MB_YESNO, "Cap", "Question text"},
      {"ync", "Cancel", MB_YESNOCANCEL, "Cap", "Ync text"},
      {"ari", "Ignore", MB_ABORTRETRYIGNORE, "Cap", "Ari text"},
      {"rc", "Retry", MB_RETRYCANCEL, "Cap", "Rc text"},
      {"unassigned", "Yes", MB_ICONQUESTION | MB_YESNO, "<N/A>", "Tab\tin text"},
      {"controls", "Yes", MB_ICONQUESTION | MB_YESNO, "Acaption", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.which);
    EXPECT_EQ(c.answer, s.text("ask", c.which));
    // Taking the log also empties it, so each pass sees its own box alone. The size is asserted
    // before log[0] is read, as a missing box would otherwise be an access outside the vector.
    const auto log = hl::TakeMessageBoxLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(c.style, log[0].type);
    EXPECT_EQ(c.caption, log[0].caption);
    EXPECT_EQ(c.text, log[0].text);
  }
}

// An exit request waiting when a box opens is dispatched while the box pumps, once: the box
// posts it no second time afterwards.
TEST_F(SystemScript, AnExitRequestBeforeABoxReachesTheDesktopOnce) {
  Script s(
      "proc box(w String) String\r\n"
      "  msgInfo(\"Cap\", w)\r\n"
      "  return \"shown\"\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // An exit can come in two forms, the script's own request message or the File Exit command, and
  // both must survive the box's message loop. For WM_COMMAND the command number in wParam has to
  // match as well.
  for (const UINT request : {UINT(SCRIPT_EXIT_REQUEST), UINT(WM_COMMAND)}) {
    SCOPED_TRACE(request);
    int seen = 0;
    // Counts the request and claims it by answering true, so the desktop does not really exit in
    // the middle of the test. Other messages get false and take their usual way.
    desk->answerMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT* answer) {
      if (message != request || (message == WM_COMMAND && wParam != DESKCMD_FILE_EXIT)) return false;
      ++seen;
      *answer = 0;
      return true;
    };
    // Posted, not sent: the request must still be waiting in the queue when the script opens its
    // box.
    PostMessageA(desk->window(), request, request == WM_COMMAND ? DESKCMD_FILE_EXIT : 0, 0);
    EXPECT_EQ("shown", s.text("box", "Exit waiting"));
    EXPECT_EQ(1u, hl::TakeMessageBoxLog().size());
    // Empties the queue while the counter is still installed. A request posted again by the box
    // would be dispatched here and bring seen to 2.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // The function holds references to seen and request, which end with this pass of the loop, so
    // it must not stay on the desktop.
    desk->answerMessage = nullptr;
    EXPECT_EQ(1, seen);
  }
}

TEST_F(SystemScript, VariableArgumentTexts) {
  // none is never given a text and stays unassigned, while blank is assigned an empty one. The
  // message at the end of the test depends on this difference.
  keldbtest::Val big(kelClassString), out(kelClassAnyType), bin(kelClassBinary), none(kelClassString),
      blank(kelClassString);
  keldbtest::SetText(blank, "");
  // Longer than the limit by 7233 characters, so a String that was not cut would be seen by its
  // size.
  const std::string longText(40000, 'x');
  keldbtest::SetText(big, longText.c_str());
  // String keeps 32 767 characters.
  try {
    kelDatum* args[] = {big.v()};
    kelCallProcedure(std::uint16_t(kelClassString << 8 | 10), 1, args, out.v());
  } catch (const kelScriptError& e) {
    ADD_FAILURE() << e.messageId;
  }
  EXPECT_EQ(32767u, std::string(kelTextOf(out.v())).size());
  // Binary: String refuses it, Message takes it.
  int raised = 0;
  // raised stays 0 when nothing is thrown, so the comparison below fails as well when String
  // accepts the Binary.
  try {
    kelDatum* args[] = {bin.v()};
    kelCallProcedure(std::uint16_t(kelClassString << 8 | 10), 1, args, out.v());
  } catch (const kelScriptError& e) {
    raised = e.messageId;
  }
  EXPECT_EQ(34837, raised);
  EXPECT_EQ(0, call(116, {bin.v()}, nullptr));
  // 65 values are too many.
  std::vector<kelDatum*> many(65, big.v());
  // The count alone matters here, so the same value is passed 65 times.
  EXPECT_EQ(34818, call(116, many, nullptr));
  // Unassigned writes "<N/A>", blank adds nothing.
  keldbtest::Val a(kelClassString);
  keldbtest::SetText(a, "a=");
  // The four values are joined without separators: "a=", then "<N/A>" for none, nothing for blank,
  // and "a=" again.
  EXPECT_EQ(0, call(116, {a.v(), none.v(), blank.v(), a.v()}, nullptr));
  EXPECT_STREQ("a=<N/A>a=", kelexec::kelLastStatusText());
}

TEST_F(SystemScript, SleepGlobalsConstantsAndVersion) {
  // Procedures take one String, so pause converts its text with number(w). readGlobal turns both a
  // failure while reading and an unassigned value into the same word, so the test does not depend
  // on which of them happens.
  Script s(
      "proc pause(w String) LongInt\r\n"
      "  sleep(number(w)) return 1\r\n"
      "endProc\r\n"
      "proc readGlobal(w String) String\r\n"
      "  var a AnyType endVar\r\n"
      "  try a = global1() onFail return \"unassigned\" endTry\r\n"
      "  if not a.isAssigned() then return \"unassigned\" endIf\r\n"
      "  return a\r\n"
      "endProc\r\n"
      "proc writeGlobal(w String) LongInt\r\n"
      "  setGlobal1(w) return 1\r\n"
      "endProc\r\n"
      "proc group(w String) LongInt\r\n"
      "  var n String endVar\r\n"
      "  if constantValueToName(w, 12345.5, n) then return 1 endIf\r\n"
      "  return errorCode()\r\n"
      "endProc\r\n"
      "proc named(w String) String\r\n"
      "  var n String v AnyType endVar\r\n"
      "  v = constantNameToValue(w)\r\n"
      "  if not constantValueToName(\"MenuCommands\", v, n) then return \"none\" endIf\r\n"
      "  return n\r\n"
      "endProc\r\n"
      "proc ver(w String) String\r\n"
      "  return version()\r\n"
      "endProc\r\n"
      "proc running(w String) LongInt\r\n"
      "  startProfiling() sleep(25)\r\n"
      "  return getProfilingTime()\r\n"
      "endProc\r\n"
      "proc profile(w String) LongInt\r\n"
      "  var t LongInt endVar\r\n"
      "  startProfiling() sleep(30) stopProfiling() t = getProfilingTime()\r\n"
      "  stopProfiling()\r\n"
      "  if getProfilingTime() <> t then return -1 endIf\r\n"
      "  return t\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // sleep of 0 or less dispatches nothing: a posted message stays in the queue.
  for (const char* ms : {"0", "-5"}) {
    // The message serves as a probe. If sleep dispatched messages, it would be gone and the
    // PeekMessageA below would find nothing. PM_REMOVE takes it out again, so the second pass
    // starts without it.
    PostMessageA(desk->window(), WM_USER + 7, 0, 0);
    EXPECT_EQ(1, s.run("pause", ms));
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, desk->window(), WM_USER + 7, WM_USER + 7, PM_REMOVE)) << ms;
  }
  // Must come before writeGlobal. The value written by one call is read by a later one, so it
  // lives outside the procedures that use it.
  EXPECT_EQ("unassigned", s.text("readGlobal"));
  EXPECT_EQ(1, s.run("writeGlobal", "shared"));
  EXPECT_EQ("shared", s.text("readGlobal"));
  // The code comes back as a signed 16-bit number, so 34951 reads as 34951 - 65536 = -30585, and
  // the expectation makes the same conversion. An unknown group and a value missing from a known
  // group give different codes.
  EXPECT_EQ(std::int16_t(34951), s.run("group", "NoSuchGroup"));
  EXPECT_EQ(std::int16_t(34952), s.run("group", "MenuCommands"));
  // Goes from name to value and back to the name within the group MenuCommands.
  EXPECT_EQ("MenuFileExit", s.text("named", "MenuFileExit"));
  EXPECT_EQ("11.00.233", s.text("ver"));
  // While profiling runs, the time so far.
  EXPECT_GE(s.run("running", ""), 25);
  // The script stops twice and answers -1 if the second stop changes the time. Only a lower bound
  // is checked, since a sleep may last longer than asked.
  const long t = s.run("profile", "");
  EXPECT_GE(t, 30);
}

TEST_F(SystemScript, ProfileAndEnvironmentStrings) {
  Script s(
      "proc profile(w String) String\r\n"
      "  if not writeProfileString(w, \"Section\", \"Key\", \"value one\") then return \"not written\" endIf\r\n"
      "  writeProfileString(w, \"Section\", \"Empty\", \"\")\r\n"
      "  return readProfileString(w, \"Section\", \"Key\") + \"|\" + readProfileString(w, \"Section\", \"Empty\") + "
      "\"|\"\r\n"
      "endProc\r\n"
      "proc env(w String) String\r\n"
      "  var d DynArray[] String endVar\r\n"
      "  if not writeEnvironmentString(\"VrSysTest\", \"overlay\") then return \"not written\" endIf\r\n"
      "  writeEnvironmentString(\"VR_SYS_PROCESS\", \"mine\")\r\n"
      "  enumEnvironmentStrings(d)\r\n"
      "  return readEnvironmentString(\"VRSYSTEST\") + \"|\" + readEnvironmentString(\"vr_sys_process\") + \"|\" +\r\n"
      "    readEnvironmentString(\"VR_SYS_NONE\") + \"|\" + d[\"VR_SYS_PROCESS\"] + \"|\" + d[\"VrSysTest\"]\r\n"
      "endProc\r\n"
      "proc path(w String) String\r\n"
      "  var d DynArray[] String k String r String endVar\r\n"
      "  writeEnvironmentString(\"Path\", w)\r\n"
      "  enumEnvironmentStrings(d)\r\n"
      "  r = readEnvironmentString(\"path\") + \"|\" + d[\"PATH\"]\r\n"
      "  forEach k in d if k.upper() = \"PATH\" then r = r + \"|\" + k endIf endForEach\r\n"
      "  return r\r\n"
      "endProc\r\n"
      "proc level(w String) String\r\n"
      "  setUserLevel(w)\r\n"
      "  return getUserLevel()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // An alias path goes to the alias's folder.
  EXPECT_EQ("value one||", s.text("profile", ":WORK:TEST.INI"));
  // Looks at the host's file system directly, so a file written to some other folder and read back
  // from there would not pass.
  EXPECT_EQ(0, access((hostRoot + "/work/TEST.INI").c_str(), F_OK));
  // The application's own strings come first when read; the process's replace them when listed.
  setenv("VR_SYS_PROCESS", "  process value", 1);
  // Names are found whatever their case: "VRSYSTEST" reads what was written as "VrSysTest". The
  // read gives the application's "mine", an unknown name gives an empty text, and the listing
  // gives the process's value with its leading spaces removed. "VrSysTest" is not in the process's
  // environment and keeps "overlay" in the list.
  EXPECT_EQ("overlay|mine||process value|overlay", s.text("env"));
  unsetenv("VR_SYS_PROCESS");
  // The application's "Path" answers a read of "path"; listed, the process's PATH replaces it
  // under the spelling the application gave.
  const char* processPath = getenv("PATH");
  // Checked first because joining a null pointer to a std::string is undefined.
  ASSERT_NE(nullptr, processPath);
  // The script adds each key that reads PATH in upper case, so the single "|Path" at the end also
  // shows that the list holds one entry for it and not two spellings.
  EXPECT_EQ(std::string("/overlay/bin|") + processPath + "|Path", s.text("path", "/overlay/bin"));
  s.text("path", processPath);  // the overlay keeps the process's path for the tests after this one
  // getUserLevel answers a level's proper name, while the setting keeps the words it was given.
  // Below, a text that names no level reads as Beginner, and "Advance" is enough for Advanced.
  EXPECT_EQ("Beginner", s.text("level", "beginner"));
  EXPECT_EQ("beginner", desk->setting("Properties", "Level")) << "the text as given";
  EXPECT_EQ("Beginner", s.text("level", "nothing"));
  EXPECT_EQ("Advanced", s.text("level", "Advance"));
}

TEST_F(SystemScript, DesktopPreferencesAndDefaultStyleSheets) {
  // pref gets section and key in one String and splits them at the "|": for "1|22" search answers
  // 2, so s is "1" and k is "22". Both parts may be a name or a number.
  Script s(
      "proc pref(w String) String\r\n"
      "  var v AnyType s String k String endVar\r\n"
      "  s = w.subStr(1, w.search(\"|\") - 1) k = w.subStr(w.search(\"|\") + 1, w.size())\r\n"
      "  v = getDesktopPreference(s, k)\r\n"
      "  if v.isBlank() then return \"blank\" endIf\r\n"
      "  return v.dataType() + \" \" + String(v)\r\n"
      "endProc\r\n"
      "proc setPref(w String) String\r\n"
      "  return String(setDesktopPreference(\"Properties\", 3, w))\r\n"
      "endProc\r\n"
      "proc screen(w String) String\r\n"
      "  errorClear()\r\n"
      "  return String(setDefaultScreenStyleSheet(w)) + \" \" + getDefaultScreenStyleSheet()\r\n"
      "endProc\r\n"
      "proc printer(w String) String\r\n"
      "  errorClear()\r\n"
      "  return String(setDefaultPrinterStyleSheet(w)) + \" \" + getDefaultPrinterStyleSheet()\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // Settings are stored as text, and the type is decided on reading: "true" and "FaLsE" come back
  // as Logical whatever their case, while "Falsely" only begins like one and stays a String.
  desk->setSetting("Properties", "RefreshRate", "60");
  desk->setSetting("Properties", "SaveOnExit", "true");
  desk->setSetting("Properties", "Tile", "FaLsE");
  desk->setSetting("Designer", "Grid", "Falsely");
  struct Case {
    const char* arg;
    const char* answer;
  };
  for (const Case& c : {Case{"1|22", "String 60"}, Case{" +1|RefreshRate", "String 60"}, Case{"1|SaveOnExit", "Logical True"},
                        Case{"Properties|6", "Logical False"}, Case{"Designer|Grid", "String Falsely"},
                        Case{"Properties|Missing", "blank"}, Case{"0|22", "blank"}})
    EXPECT_EQ(c.answer, s.text("pref", c.arg)) << c.arg;
  EXPECT_EQ("blank", s.text("pref", "37|22"));
  EXPECT_EQ(34818u, newestCode());
  DWORD before = 0;
  // Position 0 is the newest entry, so position 1 is the one logged just before it.
  GetErrorStack(AppGetInfo(), 1, &before, nullptr, nullptr, nullptr);
  EXPECT_EQ(34952u, before) << "the number is told first";

  int refreshes = 0;
  // Adds 1 for the refresh message and answers false for everything, so the desktop still handles
  // the message itself.
  desk->answerMessage = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
    refreshes += message == WM_REFRESHPROJECT;
    return false;
  };
  EXPECT_EQ("True", s.text("setPref", "Accounts"));
  desk->answerMessage = nullptr;
  // setPref names the key by its number 3, and the value must land under the name Title.
  EXPECT_EQ("Accounts", desk->setting("Properties", "Title"));
  EXPECT_EQ(1, refreshes) << "the desktop is told to take the settings up";

  // Style sheets: a name without an extension takes the kind's; the setting is the full path.
  EXPECT_EQ("False VUDOZUV.AD", s.text("screen", "house"));
  EXPECT_EQ(35063u, newestCode());
  // Written only now, because the check above needs the name "house" to find no file. The two
  // files share a name and differ in extension, so each procedure has to choose its own kind.
  std::ofstream(hostRoot + "/work/house.ft") << "sheet";
  std::ofstream(hostRoot + "/work/house.fp") << "sheet";
  const std::string screen = s.text("screen", "house");
  // The script answers the success, a space and the sheet now in force. "True " is 5 characters
  // long, so substr(5) is the path alone.
  EXPECT_EQ(0u, screen.find("True ")) << screen;
  EXPECT_EQ(screen.substr(5), desk->setting("Designer", "ProtoFile"));
  EXPECT_NE(std::string::npos, screen.find("house.ft")) << screen;
  EXPECT_EQ("False " + screen.substr(5), s.text("screen", "house.fp")) << "a printer sheet is no screen sheet";
  EXPECT_EQ(35012u, newestCode());
  // An empty name fails the procedure instead of answering False, so text reports the code in its
  // own "<failed n>" form.
  EXPECT_EQ("<failed 34840>", s.text("screen", ""));
  const std::string printer = s.text("printer", "house");
  EXPECT_NE(std::string::npos, printer.find("house.fp")) << printer;
  EXPECT_EQ(printer.substr(5), desk->setting("Designer", "ProtoFilePrt"));
}

TEST_F(SystemScript, SystemInformationRecords) {
  // Both procedures must empty the array they are given: "Stale" has to go after sysInfo, and
  // "Edition" after resourceInfo. Values that depend on the machine, such as memory and disk
  // space, are checked only for being above 0 and, for memory, for the type.
  Script s(
      "proc facts(w String) String\r\n"
      "  var d DynArray[] AnyType endVar\r\n"
      "  d[\"Stale\"] = 1\r\n"
      "  sysInfo(d)\r\n"
      "  if d.contains(\"Stale\") then return \"not emptied\" endIf\r\n"
      "  if d[\"Memory\"].dataType() <> \"LongInt\" or d[\"Memory\"] <= 0 then return \"memory\" endIf\r\n"
      "  if not d[\"AreMouseButtonsSwapped\"].isAssigned() then return \"mouse\" endIf\r\n"
      "  w = d[\"Edition\"] + \"|\" + d[\"KeyboardType\"] + \"|\" + d[\"KeyboardLayoutID\"]\r\n"
      "  w = w + \"|\" + d[\"LocalShare\"] + \"|\" + String(d[\"NetDir\"].dataType())\r\n"
      "  if not d.contains(\"VandrelSystemDir\") then return \"no system directory\" endIf\r\n"
      "  resourceInfo(d)\r\n"
      "  if d.contains(\"Edition\") then return \"not emptied again\" endIf\r\n"
      "  if d[\"FreeSpace\"] <= 0 or d[\"DiskTotal\"] <= 0 then return \"resources\" endIf\r\n"
      "  return w + \"|\" + d[\"InternalVersion\"] + \"|\" + d[\"FreeGdiResources\"].dataType()\r\n"
      "endProc\r\n"
      "proc engine(w String) String\r\n"
      "  var d DynArray[] AnyType endVar\r\n"
      "  sysInfo(d)\r\n"
      "  return String(d[\"EngineVersion\"]) + \" \" + d[\"EngineVersion\"].dataType() + \"|\" +\r\n"
      "    String(d[\"NetProtocol\"]) + \" \" + d[\"NetProtocol\"].dataType() + \"|\" +\r\n"
      "    d[\"EngineLanguageID\"] + \"|\" + d[\"EngineDate\"]\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ("Varevur|4 -> IBM Enhanced (101 or 102 key) keyboard|00000409|FALSE|String|6.107A|SmallInt",
            s.text("facts"));
  // A keyboard type the table does not know (the platform reports 4 here).
  EXPECT_EQ("9 -> Unknown", kelsys::keyboardTypeText(9));
  EXPECT_EQ("0 -> Unknown", kelsys::keyboardTypeText(0));
  EXPECT_EQ("7 -> Japanese keyboard", kelsys::keyboardTypeText(7));
  // The engine's version, its build date as month/day/year hour:minute, its protocol and language.
  const std::string engine = s.text("engine");
  // regex_match has to cover the whole text. Month and hour are padded with a space and the day
  // with a zero, so a date might read " 3/07/2015  9:05".
  EXPECT_TRUE(std::regex_match(engine, std::regex(R"(451 SmallInt\|0 SmallInt\|0009\|[ 1]\d/[0-3]\d/20\d\d [ 12]\d:[0-5]\d)")))
      << engine;
}

TEST_F(SystemScript, CompileRecordsReportTheLastCompile) {
  // report lists the nonzero items of t but every item of c, so a field that is left over or set
  // by mistake changes the text.
  Script s(
      "proc report(w String) String\r\n"
      "  var t DynArray[] AnyType c DynArray[] AnyType k String out String endVar\r\n"
      "  c[\"Stale\"] = 1\r\n"
      "  compilerTimeInfo(t) compileInformation(c)\r\n"
      "  out = String(t.size()) + \" \" + String(c.size()) + \" \" + t[\"ErrorMessage\"] + \" \" +\r\n"
      "    t[\"ErrorIsError\"].dataType() + \" \" + t[\"zTotal\"].dataType()\r\n"
      "  forEach k in t\r\n"
      "    if k <> \"ErrorMessage\" then\r\n"
      "      if t[k] <> 0 then out = out + \" \" + k + \"=\" + String(t[k]) endIf\r\n"
      "    endIf\r\n"
      "  endForEach\r\n"
      "  forEach k in c out = out + \" c.\" + k + \"=\" + String(c[k]) endForEach\r\n"
      "  return out\r\n"
      "endProc\r\n"
      "proc reset(w String) String\r\n"
      "  resetCompileInformation()\r\n"
      "  return report(w)\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // What a document's compile leaves: one without errors, then one with an error.
  kelCompilerTimeInfo& c = *kelCompileTimes();
  // c refers to the shared record itself, not to a copy, so the scripts read what is set here. It
  // is cleared first so that fields not set below are 0 and stay out of the report.
  c = kelCompilerTimeInfo{};
  c.MethodCount = 3, c.SourceSize = 1200, c.CodeSize = 800, c.SymbolSize = 64, c.zTotal = 15;
  // The two spaces after "21 6" enclose the empty error message. In the second record zTotal
  // appears as CompileTime and SymbolSize as SymbolTableSize.
  EXPECT_EQ("21 6  SmallInt LongInt CodeSize=800 MethodCount=3 SourceSize=1200 SymbolSize=64 zTotal=15 "
            "c.CodeSize=800 c.CompileTime=15 c.DataSize=0 c.MethodCount=3 c.SourceSize=1200 c.SymbolTableSize=64",
            s.text("report"));
  // With an error recorded, the second record comes back with no items at all, hence "21 0" below.
  // ErrorIsError is set to 5 to show that it is reported as 1.
  c.Errors = 1, c.ErrorLine = 7, c.ErrorColumn = 12, c.ErrorIsError = 5;
  std::memset(c.ErrorMessage, 'x', sizeof c.ErrorMessage);  // a full text without its zero
  const std::string withError = s.text("report");
  EXPECT_EQ(0u, withError.find("21 0 " + std::string(80, 'x') + " SmallInt LongInt")) << withError;
  for (const char* item : {" ErrorColumn=12", " ErrorIsError=1", " ErrorLine=7", " Errors=1"})
    EXPECT_NE(std::string::npos, withError.find(item)) << item;
  // The reset clears the error too, so the second record has its six items again, each of them 0.
  EXPECT_EQ("21 6  SmallInt LongInt c.CodeSize=0 c.CompileTime=0 c.DataSize=0 c.MethodCount=0 c.SourceSize=0 "
            "c.SymbolTableSize=0",
            s.text("reset"));
}

TEST_F(SystemScript, SwitchesAnswerTheirPreviousState) {
  keldbtest::Val yes(kelClassLogical), no(kelClassLogical), r(kelClassLogical);
  kelAssignLong(yes.v(), 1);
  kelAssignLong(no.v(), 0);
  // Sets the switch and answers the state it had before. Both lambdas write into the same r, so
  // the value is read out before the next call.
  auto form = [&](int number, bool on = true) {
    kelDatum* args[] = {on ? yes.v() : no.v()};
    kelCallProcedure(std::uint16_t(kelClassForm << 8 | number), 1, args, r.v());
    return static_cast<kelLogical*>(r.v())->value != 0;
  };
  auto extended = [&](bool on = true) {
    kelDatum* args[] = {on ? yes.v() : no.v()};
    kelCallProcedure(std::uint16_t(kelClassSystem << 8 | 4), 1, args, r.v());
    return static_cast<kelLogical*>(r.v())->value != 0;
  };
  extended(false);  // the switches are the process's: start from off
  // The first call turns the switch on and answers the old state, False; the second finds it on
  // and answers True.
  EXPECT_FALSE(extended());
  EXPECT_TRUE(extended());
  extended(false);
  // With the watcher running, True answers False and stops it; a second call answers True.
  kelexec::ActivateCtrlBreak(app());
  EXPECT_FALSE(form(153));
  EXPECT_FALSE(kelexec::kelWatcherRunning());
  EXPECT_TRUE(form(153));
  form(154, false);
  EXPECT_FALSE(form(154));
  EXPECT_TRUE(form(154));
  // Leaves the switch off for the tests that follow in the same process.
  form(154, false);
}

TEST_F(SystemScript, ExecuteStartsAProgramWithoutAShell) {
  Script s(
      "proc run(w String) LongInt\r\n"
      "  if execute(w, true) then return 1 endIf\r\n"
      "  return 0\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  // The words are arguments of the program, never a shell's: the ";" reaches touch as a name.
  const std::string marker = hostRoot + "/made";
  // The program's path is given in DOS form. The quotes around made belong to the command line and
  // are not part of the file's name.
  const std::string command = vrplat::DosPathOf("/usr/bin/touch") + " \"made\" ;rm";
  // The files are looked for directly after this call, so the program must have finished by the
  // time execute answers.
  EXPECT_EQ(1, s.run("run", command.c_str()));
  EXPECT_EQ(0, access(marker.c_str(), F_OK));
  EXPECT_EQ(0, access((hostRoot + "/;rm").c_str(), F_OK));  // in the folder the test runs in
  DWORD code = 0;
  // An empty command is a failure of the procedure with a code, not an answer of False, which
  // would have given 0.
  EXPECT_EQ(-1000, s.run("run", "", &code));
  EXPECT_EQ(34874u, code);
}

}  // namespace system_test
}  // namespace kelsystest
