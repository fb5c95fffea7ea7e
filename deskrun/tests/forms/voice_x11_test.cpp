// Voice commands said to the desktop program under a virtual X server: espeak-ng says them into
// WAV files in the folder the started voice control hears. A table window and a running form of
// the example application take them as they take the same commands from the keys: the records
// move, the status line shows it, and the keys still reach the window.
#include <X11/keysym.h>

#include <filesystem>
#include <string>
#include <vector>

#include "voicedesk.h"
#include "xdeskfixture.h"

namespace voice_x11_test {

using xdesk_fixture::readText;

class VoiceOnTheDesktop : public voicedesk_fixture::VoiceDeskTest {
 protected:
  // The status bar's strip of the frame's picture (its lowest rows).
  static RECT statusBar(const xdesk_fixture::Started& s) { return RECT{0, s.height - 30, s.width, s.height}; }
};

// "Next record" in several voices and speeds moves the table window one record each time; the
// status line then shows what it shows after the same move from the keys, and the keys go on
// reaching the grid. Words that are no command move nothing.
TEST_F(VoiceOnTheDesktop, ATableWindowMovesAsFromTheKeys) {
  xdesk_fixture::Started started;
  start(work + "\\CUSTOMER.DB", started);
  if (HasFatalFailure()) return;
  const std::string& folder = started.folder;
  ASSERT_NE(std::string::npos, statusSaying(folder, "Record 1 of 5").find("Record 1 of 5")) << readText(started.errors);

  ASSERT_TRUE(say("next record", "en-us", 175));
  EXPECT_NE(std::string::npos, statusSaying(folder, "Record 2 of 5").find("Record 2 of 5"))
      << readText(folder + "/status.txt") << readText(started.errors);
  const xdesk_fixture::Picture spoken = settledShot(started.xid, started.width, started.height);
  // The keys reach the grid: down to the third record and back up to the second, where the
  // spoken command had put it.
  key(started.xid, XK_Down);
  EXPECT_NE(std::string::npos, statusSaying(folder, "Record 3 of 5").find("Record 3 of 5"))
      << "the keys do not reach the grid after a spoken command";
  key(started.xid, XK_Up);
  EXPECT_NE(std::string::npos, statusSaying(folder, "Record 2 of 5").find("Record 2 of 5"));
  const xdesk_fixture::Picture keyed = settledShot(started.xid, started.width, started.height);
  EXPECT_EQ(0, differing(spoken, keyed, statusBar(started))) << "the status line after the spoken move";
  savePng(spoken, "voice_next_record");

  // Other voices and speeds, one after another: each command is heard whatever was heard
  // before it, and no non-command is.
  const struct {
    const char* words;
    const char* voice;
    int speed;
    const char* then;
  } cases[] = {
      {"next record", "en+m3", 190, "Record 3 of 5"},     {"first record", "en+m3", 140, "Record 3 of 5"},
      {"next record", "en", 140, "Record 4 of 5"},        {"cascade", "en-us", 190, "Record 4 of 5"},
      {"previous record", "en+m3", 140, "Record 3 of 5"}, {"hello there", "en-us", 140, "Record 3 of 5"},
      {"next record", "en-us", 190, "Record 4 of 5"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(say(c.words, c.voice, c.speed)) << c.words;
    settle(started.xid);
    EXPECT_EQ(c.then, statusSaying(folder, c.then)) << c.words << " (" << c.voice << ", " << c.speed << ")";
  }
  endDesktop();
}

// A running form (the example's CUSTOMERS form) has the form commands: "edit data" puts it in
// edit mode and "view data" back, as the key of Edit Data does, and "design form" opens its design.
TEST_F(VoiceOnTheDesktop, ARunningFormTakesTheFormCommands) {
  xdesk_fixture::Started started;
  start(work + "\\CUSTOMERS.fsl", started);
  if (HasFatalFailure()) return;
  const std::string& folder = started.folder;
  ASSERT_NE(std::string::npos, statusSaying(folder, "1 of 5").find("1 of 5")) << readText(started.errors);
  settle(started.xid);
  const std::string viewing = area(folder, 1);

  ASSERT_TRUE(say("edit data", "en-us", 175));
  std::string editing;
  for (int tries = 0; tries < 100 && (editing = area(folder, 1)) == viewing; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(viewing, editing) << readText(folder + "/status.txt") << readText(started.errors);
  ASSERT_TRUE(say("view data", "en+m3", 190));
  settle(started.xid);
  EXPECT_EQ(viewing, area(folder, 1)) << readText(folder + "/status.txt");
  // The key of Edit Data gives the form the mode the spoken command gave it.
  key(started.xid, XK_F9);
  EXPECT_EQ(editing, area(folder, 1)) << readText(folder + "/status.txt");
  key(started.xid, XK_F9);
  // "Design form", one of the commands of every window, takes the running form to its design.
  ASSERT_TRUE(say("design form", "en+m3", 175));
  EXPECT_NE(std::string::npos, titleSaying(started.xid, "Form Design").find("Form Design"))
      << readText(started.errors);
  endDesktop();
}

// A command of the table window said to a running form in edit mode is no command there: it
// changes neither the record nor the field's text, in any voice, though the form's own command
// and the commands of every window are heard as before ("cut that" takes the field's text).
TEST_F(VoiceOnTheDesktop, ATableCommandSaidToAFormInEditModeChangesNothing) {
  xdesk_fixture::Started started;
  start(work + "\\CUSTOMERS.fsl", started);
  if (HasFatalFailure()) return;
  const std::string& folder = started.folder;
  ASSERT_NE(std::string::npos, statusSaying(folder, "1 of 5").find("1 of 5")) << readText(started.errors);
  settle(started.xid);
  const std::string viewing = area(folder, 1);
  key(started.xid, XK_F9);
  settle(started.xid);
  const std::string editing = area(folder, 1);
  ASSERT_NE(viewing, editing) << readText(folder + "/status.txt");
  const RECT whole{0, 0, started.width, started.height};
  const xdesk_fixture::Picture before = settledShot(started.xid, started.width, started.height);
  const struct {
    const char* words;
    const char* voice;
    int speed;
  } cases[] = {{"next record", "en-us", 175}, {"next record", "en+f3", 140}, {"next record", "en+m3", 190},
               {"first record", "en", 175},   {"hello there", "en-us", 140}};
  for (const auto& c : cases) {
    ASSERT_TRUE(say(c.words, c.voice, c.speed)) << c.words;
    const xdesk_fixture::Picture now = settledShot(started.xid, started.width, started.height);
    EXPECT_EQ(0, differing(before, now, whole)) << c.words << " (" << c.voice << ", " << c.speed << ")";
    EXPECT_EQ(editing, area(folder, 1)) << c.words;
  }
  ASSERT_TRUE(say("cut that", "en-us", 190));
  const xdesk_fixture::Picture cut = changedShot(started.xid, started.width, started.height, before, whole);
  EXPECT_GT(differing(before, cut, whole), 0) << "the field's text is not cut";
  ASSERT_TRUE(say("view data", "en-us", 140));
  std::string now;
  for (int tries = 0; tries < 100 && (now = area(folder, 1)) == editing; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(viewing, now) << readText(folder + "/status.txt");
  endDesktop();
}

// Voice control started as a user starts it: Tools|Voice Commands clicked, on the empty desktop
// before a table window is opened, or on the table window's own menu bar. "Next record" then
// moves the table's record, and words that are no command do nothing: no key reaches the grid
// (no "Not in Edit mode" box in View mode) and, in Edit mode, the current field keeps its text.
class VoiceFromTheMenu : public VoiceOnTheDesktop {
 protected:
  // Clicks Tools on the menu bar at `toolsX` and its Voice Commands item below it.
  void clickVoiceCommands(const xdesk_fixture::Started& started, int toolsX) {
    click(started.xid, toolsX, 32);
    settle(started.xid);
    click(started.xid, toolsX + 48, 104);
    settle(started.xid);
  }
  // The table running, voice control started: a non-command in View mode, "next record", then a
  // non-command in Edit mode.
  void sayToTheTable(const xdesk_fixture::Started& started) {
    const std::string& folder = started.folder;
    const RECT whole{0, 0, started.width, started.height};
    const xdesk_fixture::Picture viewing = settledShot(started.xid, started.width, started.height);
    ASSERT_TRUE(say("hello there", "en-us", 140));
    EXPECT_EQ(0, differing(viewing, settledShot(started.xid, started.width, started.height), whole))
        << "a non-command changed the table window in View mode";
    ASSERT_TRUE(say("next record", "en-us", 175));
    EXPECT_EQ("Record 2 of 5", statusSaying(folder, "Record 2 of 5")) << readText(started.errors);
    key(started.xid, XK_F9);
    settle(started.xid);
    const xdesk_fixture::Picture editing = settledShot(started.xid, started.width, started.height);
    for (const char* words : {"hello there", "a sentence about ropes and deck paint"}) {
      ASSERT_TRUE(say(words, "en-us", 140)) << words;
      EXPECT_EQ(0, differing(editing, settledShot(started.xid, started.width, started.height), whole))
          << "\"" << words << "\" changed the table window in Edit mode";
    }
    EXPECT_EQ("Record 2 of 5", statusSaying(folder, "Record 2 of 5"));
    key(started.xid, XK_F9);
  }
};

TEST_F(VoiceFromTheMenu, StartedOnTheEmptyDesktopThenATableOpened) {
  xdesk_fixture::Started started;
  startOnDisplay(4101, 4150, "", started, {{"VANDREL_HOME", home}});
  if (HasFatalFailure()) return;
  clickVoiceCommands(started, 94);
  openFromTheFileMenu(started, XK_t, "customer.db");
  ASSERT_EQ("Record 1 of 5", statusSaying(started.folder, "Record 1 of 5")) << readText(started.errors);
  sayToTheTable(started);
  endDesktop();
}

// A running form opened after voice control was started on the empty desktop takes the form's
// command as the menu's Edit Data: "edit data" changes the status line's mode.
TEST_F(VoiceFromTheMenu, StartedOnTheEmptyDesktopThenAFormRun) {
  xdesk_fixture::Started started;
  startOnDisplay(4101, 4150, "", started, {{"VANDREL_HOME", home}});
  if (HasFatalFailure()) return;
  clickVoiceCommands(started, 94);
  openFromTheFileMenu(started, XK_f, "customers.fsl");
  ASSERT_NE(std::string::npos, statusSaying(started.folder, "1 of 5").find("1 of 5")) << readText(started.errors);
  settle(started.xid);
  const std::string viewing = area(started.folder, 1);
  ASSERT_TRUE(say("edit data", "en-us", 175));
  std::string editing;
  for (int tries = 0; tries < 100 && (editing = area(started.folder, 1)) == viewing; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(viewing, editing) << readText(started.folder + "/status.txt") << readText(started.errors);
  endDesktop();
}

TEST_F(VoiceFromTheMenu, StartedOnTheTableWindowsMenu) {
  xdesk_fixture::Started started;
  startOnDisplay(4101, 4150, work + "\\CUSTOMER.DB", started, {{"VANDREL_HOME", home}});
  if (HasFatalFailure()) return;
  ASSERT_EQ("Record 1 of 5", statusSaying(started.folder, "Record 1 of 5")) << readText(started.errors);
  clickVoiceCommands(started, 227);
  sayToTheTable(started);
  endDesktop();
}

}  // namespace voice_x11_test
