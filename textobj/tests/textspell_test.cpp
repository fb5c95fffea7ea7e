// Spell checking a text object: the session's words and replacements in the store, the check
// stopping at a misspelt word with the dictionary's suggestion, skipping, the selection given
// back, and no dictionary installed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layoutrt/propmenu.h"
#include "runningform.h"

namespace textspell_test {
using textfixture::all;
using textfixture::TextTest;

// The callbacks are plain functions without a context argument, so they reach the session through
// this pointer. It must be set before the checker runs and cleared before the session it points to
// goes out of scope.
TextSpellSession* gSession = nullptr;
const char* next() { return gSession->nextWord(); }
// The sense is turned round here: replaceWord answers true for success, while the callback answers
// 0 for it.
int replace(const char* text) { return gSession->replaceWord(text) ? 0 : 1; }
void show() { gSession->showWord(); }
void restart() { gSession->restart(); }
const SpellWordCallbacks kCallbacks{next, replace, show, restart, nullptr};

// The commands of a text's object menu, with whether each is greyed.
struct MenuItem {
  UINT command;
  bool greyed;
  bool operator==(const MenuItem&) const = default;
};
// Walks the menu protocol: step 0 asks whether there is a menu, step 1 fills it in, and step 5
// ends the request once the items are copied out. A non-zero answer to step 0 gives an empty list.
std::vector<MenuItem> objectMenu(UIObject* o) {
  FMmenuRequest r{};
  std::vector<MenuItem> items;
  if (UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, 0, &r) != 0) return items;
  EXPECT_EQ(0, UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, 1, &r));
  for (int i = 0; i < GetMenuItemCount(r.menu); ++i) {
    const UINT id = GetMenuItemID(r.menu, i);
    // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu. Neither is a
    // command, so both are left out.
    if (id != 0 && id != UINT(-1)) items.push_back({id, (GetMenuState(r.menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0});
  }
  UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, 5, &r);
  return items;
}
// A command missing from the menu fails the test here, so the false that follows cannot pass for
// an enabled item.
bool greyed(const std::vector<MenuItem>& items, UINT command) {
  for (const MenuItem& m : items)
    if (m.command == command) return m.greyed;
  ADD_FAILURE() << command << " is not on the menu";
  return false;
}

// Skips the tests on a machine without a dictionary. The teardown puts the default dictionary
// folder back even when a test stopped early at a failed assertion.
class Spelling : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    if (!IsSpellCheckerAvailable()) GTEST_SKIP() << "no dictionary installed";
  }
  void TearDown() override {
    spellSetDictionaryFolder(nullptr);
    TextTest::TearDown();
  }
};

TEST_F(Spelling, AMisspeltWordIsOfferedTheDictionarysSuggestionAndReplacedInTheText) {
  TEXTOBJ* t = looseText("The quick brown fox jumpd over the dog");
  TextSpellSession session(t, nullptr);
  gSession = &session;
  SpellCheckState state;
  ASSERT_EQ(0, spellConnect(&state, &kCallbacks, "US"));
  // The loop answers 1 when it stops at a word it cannot find, and 0 when it reaches the end of
  // the text.
  ASSERT_EQ(1, spellCheckLoop(&state, nullptr));
  EXPECT_STREQ("jumpd", state.notFound);
  ASSERT_FALSE(state.suggestions.empty());
  EXPECT_NE(state.suggestions.end(), std::find(state.suggestions.begin(), state.suggestions.end(), "jumped"))
      << "the dictionary's suggestion";
  // "The quick brown fox " is 20 characters long, so "jumpd" starts at 20. The smaller of caret
  // and anchor is taken because the selection may run either way.
  EXPECT_EQ(20, std::min(esCaretPos(&t->store), esAnchorPos(&t->store))) << "the word is shown selected";
  EXPECT_EQ(5, esSelectionLength(&t->store));
  EXPECT_EQ(0, spellReplace(&state, "jumped")) << "the replacement is checked, then no further misspelt word";
  EXPECT_EQ("The quick brown fox jumped over the dog", all(&t->store));
  EXPECT_TRUE(t->editWord & kTeChanged);
  spellDisconnect(&state);
  gSession = nullptr;
}

// A replacement beyond the text's character limit leaves the text as it was and says so on the
// status line.
class SpellingInAForm : public runningform::RunningForm {
 protected:
  SpellingInAForm() { shownWidth = 320, shownHeight = 200; }
  void SetUp() override {
    RunningForm::SetUp();
    if (!IsSpellCheckerAvailable()) GTEST_SKIP() << "no dictionary installed";
  }
};

TEST_F(SpellingInAForm, AReplacementThatDoesNotFitLeavesTheTextAndSaysSo) {
  TEXTOBJ* t = text(page, "The quick brwn fox");
  // The text is exactly 18 characters long, so it fits as it is, but "brown" in place of "brwn"
  // would make it 19.
  txtSetCharLimit(&t->store, 18);
  TextSpellSession session(t, nullptr);
  gSession = &session;
  SpellCheckState state;
  ASSERT_EQ(0, spellConnect(&state, &kCallbacks, "US"));
  ASSERT_EQ(1, spellCheckLoop(&state, nullptr));
  EXPECT_STREQ("brwn", state.notFound);
  // Messages logged while the form was set up are dropped, so that a status found below comes from
  // the replacement.
  desk->clearLog();
  spellReplace(&state, "brown");
  EXPECT_EQ("The quick brwn fox", all(&t->store));
  EXPECT_FALSE(t->editWord & kTeChanged);
  const auto status = desk->take(WM_SETSTATUS);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ("Text will not fit in field.", status.back().text);
  spellDisconnect(&state);
  gSession = nullptr;
}

// The misspelt "wurd" stands at 0, 9 and 18, "three" covers 23 to 28, and "qwzx" begins at 29. The
// selection's end at 24 falls inside "three" and is moved out to 28, which still leaves "qwzx"
// unchecked.
TEST_F(Spelling, SkipAllPassesEveryOccurrenceAndASelectionIsCheckedAlone) {
  TEXTOBJ* t = looseText("wurd one wurd two wurd three qwzx");
  RichTextStore* s = &t->store;
  esMoveCaretTo(s, 0, 0);
  esMoveCaretTo(s, 1, 24);  // "wurd one wurd two wurd t": whole words take all of "three"
  {
    // The inner block ends the session before the selection is looked at below.
    TextSpellSession session(t, nullptr);
    gSession = &session;
    SpellCheckState state;
    ASSERT_EQ(0, spellConnect(&state, &kCallbacks, "US"));
    ASSERT_EQ(1, spellCheckLoop(&state, nullptr));
    EXPECT_STREQ("wurd", state.notFound);
    EXPECT_EQ(0, spellSkipAll(&state)) << "the other two are skipped and qwzx lies outside";
    spellDisconnect(&state);
    gSession = nullptr;
  }
  EXPECT_EQ(0, esAnchorPos(s));
  EXPECT_EQ(28, esCaretPos(s)) << "the selection comes back, out to whole words";
}

// A long check gives the waiting messages their turn between words: one that stops the check
// (as Stop does, clearing the busy flag) ends the loop before the misspelt word is reached.
SpellCheckState* gStopped = nullptr;
// Clears the busy flag of the check under test. With gStopped null the message has no effect.
LRESULT CALLBACK stopProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 7 && gStopped) gStopped->busy = false;
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(Spelling, AMessageBetweenWordsCanStopALongCheck) {
  std::string words;
  // Two hundred good words come first, so that the loop has a long way to go and gives messages a
  // turn before it reaches the misspelt one.
  for (int i = 0; i < 200; ++i) words += "good ";
  words += "wrnog";
  TEXTOBJ* t = looseText(words.c_str());
  TextSpellSession session(t, nullptr);
  gSession = &session;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = stopProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SpellStopper";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("SpellStopper", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  SpellCheckState state;
  ASSERT_EQ(0, spellConnect(&state, &kCallbacks, "US"));
  state.dialog = w;
  gStopped = &state;
  // Posted, not sent: the message waits in the queue until the loop lets it through. A sent
  // message would run stopProc at once, before the check had begun.
  PostMessageA(w, WM_USER + 7, 0, 0);
  EXPECT_EQ(0, spellCheckLoop(&state, nullptr)) << "stopped";
  EXPECT_TRUE(state.interrupted);
  EXPECT_FALSE(state.busy);
  EXPECT_STREQ("", state.notFound) << "before the misspelt word";
  // The second call goes on from where the first one stopped and clears the interrupted mark.
  EXPECT_EQ(1, spellCheckLoop(&state, nullptr)) << "going on finds it";
  EXPECT_FALSE(state.interrupted);
  EXPECT_STREQ("wrnog", state.notFound);
  // Cleared before the state goes out of scope, since DestroyWindow still sends messages to
  // stopProc.
  gStopped = nullptr;
  spellDisconnect(&state);
  DestroyWindow(w);
  gSession = nullptr;
}

// Points the checker at a folder that the test never creates, so that no dictionary is found, then
// goes back to the default folder to see the command come alive again.
TEST_F(Spelling, NoDictionaryInstalledTurnsTheCommandOff) {
  TEXTOBJ* t = looseText("speling");
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string empty = std::string(folder) + "no-dictionaries-here";
  spellSetDictionaryFolder(empty.c_str());
  EXPECT_EQ(0, IsSpellCheckerAvailable());
  EXPECT_TRUE(spellLanguages().empty());
  SpellCheckState state;
  EXPECT_EQ(7586, spellConnect(&state, &kCallbacks, "US")) << "the component cannot be had";
  EXPECT_EQ(1, txtSpellCheck(t, nullptr));
  EXPECT_EQ("speling", all(&t->store)) << "nothing breaks and nothing changes";
  // The object menu of a text in a memo being edited: the checker greyed without a dictionary.
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  TEXTOBJ* placed = text(page, "speling");
  FMrecord(d)->documentFlags &= ~kFMDocDesign;
  FMrecord(d)->runState |= kFMRunMemoView | kFMRunEditing;
  std::vector<MenuItem> menu = objectMenu(placed);
  // Gives the position of a command, or the menu's size when it is absent. It holds the menu by
  // reference, so it also follows a menu read later.
  auto at = [&](UINT command) {
    return std::find_if(menu.begin(), menu.end(), [&](const MenuItem& m) { return m.command == command; }) - menu.begin();
  };
  // Makes sure that the item after Find and Replace exists before it is indexed below.
  ASSERT_LT(at(30661) + 1, std::ptrdiff_t(menu.size()));
  EXPECT_LT(at(30661), at(7225)) << "Find and Replace before the engine's items";
  EXPECT_FALSE(menu[std::size_t(at(30661))].greyed);
  EXPECT_EQ((MenuItem{30766, true}), menu[std::size_t(at(30661) + 1)]) << "the checker after it, greyed";
  spellSetDictionaryFolder(nullptr);
  EXPECT_EQ(1, IsSpellCheckerAvailable());
  // The menu is read again because an item's grey state is settled when the menu is filled.
  menu = objectMenu(placed);
  EXPECT_FALSE(greyed(menu, 30766)) << "with a dictionary it is offered";
  for (std::size_t i = 0; i + 1 < menu.size(); ++i)
    if (menu[i].command == 30653) EXPECT_EQ(30662u, menu[i + 1].command) << "Paste From after Paste";
  EXPECT_TRUE(greyed(menu, 7213)) << "design items off in run mode";
  // The run state was set by hand on the document's record, so it is taken back by hand.
  FMrecord(d)->runState &= ~(kFMRunMemoView | kFMRunEditing);
  EXPECT_NE(std::string::npos, [] {
    std::string codes;
    for (const std::string& c : spellLanguages()) codes += c + " ";
    return codes;
  }().find("US"));
}

}  // namespace textspell_test

namespace textspell_test {
// The help file: the folder read with the buffer's size, the name appended only when it fits.
TEST_F(TextTest, TheHelpFileIsFoundWithinTheBuffer) {
  const char* keyName = "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  struct Case {
    std::string folder;
    int found;
  };
  // The appended name is 13 characters with its backslash. A folder of 130 gives 143 and the
  // ending zero, which fills the 144 bytes exactly; 131 is one too many. The folder of 140 would
  // fit alone but not with the name.
  const Case cases[] = {{"C:\\Help", 1}, {std::string(140, 'h'), 0}, {std::string(130, 'h'), 1}, {std::string(131, 'h'), 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.folder.c_str()),
                                            DWORD(c.folder.size() + 1)));
    // Eight guard bytes follow the 144 that the call is told of. The fill with 'z' makes a write
    // beyond the limit visible.
    char buffer[144 + 8];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(c.found, FindHelpFile(buffer, 144)) << c.folder.size();
    EXPECT_EQ('z', buffer[144]) << "nothing past the buffer";
    if (c.found) EXPECT_EQ(c.folder + "\\Vndl11en.hlp", std::string(buffer));
    else EXPECT_STREQ("", buffer);
  }
  RegCloseKey(key);
  RegDeleteKeyA(HKEY_CURRENT_USER, keyName);
}
}  // namespace textspell_test
