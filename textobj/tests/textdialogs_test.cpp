// The Find and Replace and the Spell Checker dialogs of text objects, driven through the
// dialog layer: finding inside a selection, Replace and Replace All with their status lines,
// the remembered case setting, and a spelling check replacing each misspelt word.
#include <algorithm>
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "textfixture.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"
#include "deskproto/messages.h"

namespace textdialogs_test {
namespace ui = vrplat::uidriver;
using textfixture::all;
using textfixture::TextTest;

// Control ids inside dialog 7500: two edit fields, the case check box and the three buttons that
// the steps below press or examine.
constexpr int kFind = 7511, kWith = 7513, kCase = 7514, kFindButton = 7520, kReplace = 7521, kReplaceAll = 7522;

std::vector<std::string> gStatus;  // the status lines the document's window was sent

// Stands in for the document's window. The text is copied into gStatus while the message is
// handled, because the sender's buffer need not outlive the call. Only messages with wParam 1 are
// kept.
LRESULT CALLBACK statusProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SETSTATUS && wp == 1) gStatus.emplace_back(reinterpret_cast<const char*>(lp));
  return DefWindowProcA(w, m, wp, lp);
}

// Reads at most 255 characters. The buffer starts empty, so a control whose text cannot be read
// gives an empty string.
std::string textOf(HWND dialog, int id) {
  char text[256] = "";
  GetWindowTextA(ui::FindControl(dialog, id), text, sizeof text);
  return text;
}
bool enabled(HWND dialog, int id) { return IsWindowEnabled(ui::FindControl(dialog, id)) != 0; }

// Gives the document a hidden popup window of its own, so that status lines sent to
// document->window end up in gStatus. A test first adds rules that say how a dialog is to be
// operated, then calls the function that opens the dialog; the steps run inside that call.
class Dialogs : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    // Dialog rules, message box rules and the dialog log outlive a single test. They are emptied
    // here so that no leftover rule answers a dialog of this test and the log holds only its own
    // dialogs.
    ui::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    ui::TakeDialogLog();
    gStatus.clear();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = statusProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TextDialogsStatus";
    // The class stays registered for the life of the process. From the second test on this call
    // fails and the window is created from the first registration, so the result is not checked.
    RegisterClassA(&wc);
    window = CreateWindowA("TextDialogsStatus", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, wc.hInstance, nullptr);
    document = form(&page);
    document->window = window;
  }
  void TearDown() override {
    ui::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    // The document lets go of the window before it is destroyed, so the base class's cleanup does
    // not work on a document that names a dead window.
    document->window = nullptr;
    DestroyWindow(window);
    TextTest::TearDown();
  }
  // A text on the document's page, being edited.
  TEXTOBJ* edited(const char* characters) {
    TEXTOBJ* t = text(page, characters);
    // The editing flag is set directly; no editing session is started through the user interface.
    t->editWord |= kTeEditing;
    return t;
  }
  bool shown(const char* status) const { return std::find(gStatus.begin(), gStatus.end(), status) != gStatus.end(); }
  HWND window = nullptr;
  UIManager* document = nullptr;
  UIObject* page = nullptr;
};

TEST_F(Dialogs, FindLooksOnlyInsideTheSelectionAndCancelGivesItBack) {
  TEXTOBJ* t = edited("one two one two");
  RichTextStore* s = &t->store;
  // With 0 as second argument both ends of the selection go to 4; the next call, with 1, moves
  // only the caret to 11. Characters 4 to 10 are then selected, with the anchor in front.
  esMoveCaretTo(s, 0, 4);
  esMoveCaretTo(s, 1, 11);  // "two one"
  bool checked = false;
  // The steps capture locals by reference. That holds because txtSearch returns only after the
  // dialog has closed, while those locals still exist.
  ui::AddDialogRule({"Find and Replace", 7500},
                    {ui::SetCheck(kCase, BST_UNCHECKED), ui::TypeInto(kFind, "two"),
                     ui::Run([&](HWND d) {
                       EXPECT_TRUE(enabled(d, kFindButton)) << "a search text enables Find";
                       EXPECT_FALSE(enabled(d, kReplace)) << "no match pending";
                       EXPECT_EQ("Type a search string.", gStatus.back());
                     }),
                     ui::PressButton(kFindButton), ui::Run([&](HWND d) {
                       // The lower of caret and anchor is compared, so the check does not depend
                       // on which end of the match the caret stands at. The match covers 4 to 6.
                       EXPECT_EQ(4, std::min(esCaretPos(s), esAnchorPos(s)));
                       EXPECT_EQ(3, esSelectionLength(s));
                       EXPECT_TRUE(enabled(d, kReplace));
                       EXPECT_EQ("Match found.", gStatus.back());
                     }),
                     ui::PressButton(kFindButton), ui::Run([&](HWND d) {
                       // The second "two" starts at 12, past the selection's end at 11. The search
                       // also does not wrap round to the match at 4.
                       EXPECT_EQ("No match found.", gStatus.back()) << "the second \"two\" lies after the selection";
                       EXPECT_FALSE(enabled(d, kReplace));
                       // Expectations inside a step count only if the step runs; this flag shows
                       // that the last one was reached.
                       checked = true;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  // Cancel gives 33091, whereas the next test ends the dialog through IDOK and gets 0.
  EXPECT_EQ(33091, txtSearch(t, nullptr));
  EXPECT_TRUE(checked);
  EXPECT_EQ(4, esAnchorPos(s));
  EXPECT_EQ(11, esCaretPos(s)) << "the selection at the start is back";
  EXPECT_EQ("", gStatus.back()) << "closing clears the status line";
  EXPECT_EQ("one two one two", all(s));
}

TEST_F(Dialogs, ReplaceAndReplaceAllWithTheirCountsAndTheRememberedCase) {
  struct Case {
    const char* text;
    UINT caseSensitive;
    const char *find, *with;
    bool all;
    const char* status;
    const char* after;
  };
  // With case respected, "Abc abc abc" has two matches and keeps its first word; with case
  // ignored, both words of "Abc abc" are replaced. One replacement gives the singular
  // "occurrence", none gives "No match found.". The last row replaces a single match and leaves
  // the second "abc" alone.
  for (const Case& c : {Case{"Abc abc abc", BST_CHECKED, "abc", "x", true, "Replaced 2 occurrences.", "Abc x x"},
                        Case{"Abc abc", BST_UNCHECKED, "abc", "x", true, "Replaced 2 occurrences.", "x x"},
                        Case{"Abc def", BST_CHECKED, "def", "g", true, "Replaced 1 occurrence.", "Abc g"},
                        Case{"xyz", BST_UNCHECKED, "abc", "x", true, "No match found.", "xyz"},
                        Case{"abc abc", BST_UNCHECKED, "abc", "x", false, "Match found.", "x abc"}}) {
    gStatus.clear();
    TEXTOBJ* t = edited(c.text);
    // Caret and anchor both at 0 leave no selection, so the search is not confined to a part of
    // the text as in the test above.
    esMoveCaretTo(&t->store, 0, 0);
    const std::string find = c.find;
    std::vector<ui::DialogStep> steps{ui::SetCheck(kCase, c.caseSensitive), ui::TypeInto(kFind, c.find),
                                      ui::TypeInto(kWith, c.with)};
    // Replace All needs no search before it. The single Replace is enabled only while a match is
    // pending, so Find has to be pressed first.
    if (c.all) {
      steps.push_back(ui::PressButton(kReplaceAll));
    } else {
      steps.push_back(ui::PressButton(kFindButton));
      steps.push_back(ui::PressButton(kReplace));
    }
    std::string last;
    // The status is saved while the dialog is still open, because closing it may send an empty
    // line that would then be the last one.
    steps.push_back(ui::Run([&](HWND) { last = gStatus.back(); }));
    // The dialog has no OK button; the command still ends it with 0.
    steps.push_back(ui::Run([](HWND d) { PostMessageA(d, WM_COMMAND, IDOK, 0); }));
    ui::AddDialogRule({"", 7500}, steps, true);
    EXPECT_EQ(0, txtSearch(t, nullptr)) << c.text;
    EXPECT_EQ(c.status, last) << c.text;
    EXPECT_EQ(c.after, all(&t->store)) << c.text;
    // The case setting the run ended with is there when the dialog opens again.
    UINT remembered = 99;
    std::string rememberedFind;
    ui::AddDialogRule({"", 7500}, {ui::Run([&](HWND d) {
                                     // The variable starts at 99, a value no check box state has,
                                     // so the comparison below fails if the dialog does not open a
                                     // second time.
                                     remembered = IsDlgButtonChecked(d, kCase);
                                     rememberedFind = textOf(d, kFind);
                                   }),
                                   ui::PressButton(IDCANCEL)},
                      true);
    txtSearch(t, nullptr);
    EXPECT_EQ(c.caseSensitive, remembered) << c.text;
    EXPECT_EQ(find, rememberedFind) << c.text;
  }
}

// Spelling ---------------------------------------------------------------------------------

class SpellDialog : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    if (!IsSpellCheckerAvailable()) GTEST_SKIP() << "no dictionary installed";
  }
};

// Picks an entry of the suggestion list as the user would.
void pick(HWND d, const char* entry) {
  HWND list = ui::FindControl(d, 7525);
  // Starting at -1 searches the whole list from its first entry, for an entry equal to the text
  // and not merely beginning with it.
  const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(entry));
  ASSERT_NE(LB_ERR, at) << entry;
  SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
  // LB_SETCURSEL does not notify the parent, so the selection change a user's click would cause is
  // sent to the dialog by hand.
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(7525, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

TEST_F(SpellDialog, EachMisspeltWordIsOfferedTheSuggestionAndReplaced) {
  TEXTOBJ* t = edited("The fox jumpd and jumpd again");
  esMoveCaretTo(&t->store, 0, 0);
  int stops = 0;
  // Runs at both stops, since the same misspelt word occurs twice. 7526 shows the word, 7524 holds
  // the replacement, and 7527 is the button that reads Replace here and Start while no check is
  // running.
  auto atWord = [&](HWND d) {
    ++stops;
    EXPECT_EQ("jumpd", textOf(d, 7526));
    EXPECT_EQ("&Replace", textOf(d, 7527));
    EXPECT_TRUE(enabled(d, 7528) && enabled(d, 7529));
    EXPECT_EQ(5, esSelectionLength(&t->store)) << "the word is shown selected";
    pick(d, "jumped");
    EXPECT_EQ("jumped", textOf(d, 7524));
  };
  // The question appears by itself once the second word is replaced and no further misspelling
  // follows, so its answer must be in place before the check starts.
  ui::AnswerMessageBox("Spell check completed. Close Spell Checker ?", "Spell Checker", IDYES);
  ui::AddDialogRule({"Spell Checker", 7523},
                    {ui::Run(atWord),
                     // What the user types stays; the suggestions follow it; a pick replaces it.
                     ui::TypeInto(7524, "jumpe"), ui::Run([&](HWND d) {
                       EXPECT_EQ("jumpe", textOf(d, 7524));
                       EXPECT_LT(0, SendMessageA(ui::FindControl(d, 7525), LB_GETCOUNT, 0, 0));
                     }),
                     ui::Run([&](HWND d) { pick(d, "jumped"); }), ui::PressButton(7527), ui::Run(atWord),
                     ui::PressButton(7527)},
                    true);
  // The result is 1 when Yes ends the check; the next test gets 2 by answering No and then
  // cancelling.
  EXPECT_EQ(1, txtSpellCheck(t, nullptr)) << "Yes to the question closes the dialog";
  EXPECT_EQ(2, stops);
  EXPECT_EQ("The fox jumped and jumped again", all(&t->store)) << "every occurrence is changed";
  EXPECT_TRUE(t->editWord & kTeChanged);
}

// A word source in place of a text object. The callbacks take no context argument, so their state
// is global, and each test sets gWords and gNext before starting a check.
std::vector<std::string> gWords;
std::size_t gNext = 0;
int gRestarts = 0;
// Gives nullptr after the last word and leaves gNext at the size of the list. The pointer stays
// valid as long as gWords is not changed.
const char* nextWord() { return gNext < gWords.size() ? gWords[gNext++].c_str() : nullptr; }
int noReplace(const char*) { return 1; }
void noShow() {}
void restartWords() {
  ++gRestarts;
  gNext = 0;
}

TEST_F(SpellDialog, WithoutAutostartStartRestartsAndACorrectTextGoesStraightToTheEnd) {
  gWords = {"the", "cat", "sat"};
  gNext = 0;
  gRestarts = 0;
  const SpellWordCallbacks callbacks{nextWord, noReplace, noShow, restartWords, nullptr};
  ui::AnswerMessageBox("Spell check completed", "Spell Checker", IDNO);
  std::string before, after;
  ui::AddDialogRule({"", 7523},
                    {ui::Run([&](HWND d) {
                       before = textOf(d, 7527);
                       EXPECT_FALSE(enabled(d, 7528));
                       EXPECT_FALSE(enabled(d, 7596)) << "a single text has no scope to choose";
                       // Opening the dialog does not restart the words; only the press of Start
                       // that follows does.
                       EXPECT_EQ(0, gRestarts);
                     }),
                     ui::PressButton(7527), ui::Run([&](HWND d) { after = textOf(d, 7527); }), ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(2, StartSpellCheck(nullptr, nullptr, 0, 0, &callbacks));
  EXPECT_EQ("&Start", before);
  EXPECT_EQ(1, gRestarts) << "Start first starts over";
  // The restart puts gNext at 0 and the three words move it to 3; the call that finds the end does
  // not move it further.
  EXPECT_EQ(3u, gNext);
  EXPECT_EQ("&Start", after) << "No to the question leaves the dialog open at Start";
}

// Built on Dialogs and not on SpellDialog, so it also runs on a machine that has no dictionary.
TEST_F(Dialogs, WithoutADictionaryTheCheckOpensNoDialog) {
  TEXTOBJ* t = edited("speling");
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  spellSetDictionaryFolder((std::string(folder) + "no-dictionaries-here").c_str());
  EXPECT_EQ(0, IsSpellCheckerAvailable());
  // The result is 1, the same as for a completed check, so a caller cannot tell the two apart by
  // it.
  EXPECT_EQ(1, txtSpellCheck(t, nullptr));
  EXPECT_TRUE(ui::TakeDialogLog().empty());
  EXPECT_EQ("speling", all(&t->store));
  // The folder setting is global. If it stayed, later spelling tests would find no dictionary and
  // be skipped.
  spellSetDictionaryFolder(nullptr);
}

}  // namespace textdialogs_test

namespace textdialogs_test {

TEST_F(SpellDialog, TheLanguageStartsAsUSAndACodeOfOtherCharactersIsRefused) {
  gWords = {"the"};
  gNext = 0;
  const SpellWordCallbacks callbacks{nextWord, noReplace, noShow, restartWords, nullptr};
  // Empties the message box log, so the loop below sees only boxes shown from here on.
  vrplat::headless::TakeMessageBoxLog();
  std::string shown;
  bool refused = false, stayed = false;
  // Button 7531 opens a popup menu, and this rule picks command 7541 from it, which opens the
  // language dialog. The hyphen in "U-" is what makes the code invalid.
  ui::AddPopupMenuRule(ui::ChooseCommand(7541));
  ui::AddDialogRule({"Language", 7534},
                    {ui::Run([&](HWND d) { shown = textOf(d, 7536); }), ui::TypeInto(7536, "U-"), ui::PressButton(7538),
                     ui::Run([&](HWND d) {
                       for (const auto& box : vrplat::headless::TakeMessageBoxLog())
                         refused |= box.text == "Invalid Language Code. Must be alphanumeric." && box.caption == "Spell Checker";
                       stayed = IsWindowVisible(d) != 0;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  // The language dialog runs and is cancelled within the press of 7531, so the Cancel after it
  // goes to the checker itself.
  ui::AddDialogRule({"", 7523}, {ui::PressButton(7531), ui::PressButton(IDCANCEL)}, true);
  StartSpellCheck(nullptr, nullptr, 0, 0, &callbacks);
  EXPECT_EQ("US", shown);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(stayed) << "the language dialog stays open";
}

// Help of the spelling dialogs goes to the help file the registry names, with the dialog's
// context: 2630 for the checker, 2637 for its language dialog.
TEST_F(SpellDialog, HelpOpensTheHelpFileAtEachDialogsContext) {
  const char* keyName = "Software\\Tolvo\\Vandrel Varevur\\11\\Location of Help Files\\EN";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  const char folder[] = "C:\\Help";
  // A null value name writes the key's default value. The folder is an array, so sizeof counts the
  // terminating zero, which a REG_SZ value should include.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder));
  RegCloseKey(key);
  gWords = {"the"};
  gNext = 0;
  const SpellWordCallbacks callbacks{nextWord, noReplace, noShow, restartWords, nullptr};
  coresvc::ClearHelpRequests();
  ui::AddPopupMenuRule(ui::ChooseCommand(7541));
  ui::AddDialogRule({"Language", 7534}, {ui::PressButton(7540), ui::PressButton(IDCANCEL)}, true);
  // Help is pressed in the checker first and then in the language dialog reached through 7531,
  // which fixes the order of the two requests compared below.
  ui::AddDialogRule({"", 7523}, {ui::PressButton(7533), ui::PressButton(7531), ui::PressButton(IDCANCEL)}, true);
  StartSpellCheck(nullptr, nullptr, 0, 0, &callbacks);
  // The key is removed before the first assertion that could end the test, so a failure does not
  // leave it behind. The last part also needs it gone.
  RegDeleteKeyA(HKEY_CURRENT_USER, keyName);
  ASSERT_EQ(2, coresvc::HelpRequestCount());
  for (int i = 0; i < 2; ++i) {
    const coresvc::HelpRequest r = coresvc::HelpRequestAt(i);
    EXPECT_STREQ("C:\\Help\\Vndl11en.hlp", r.path);
    EXPECT_EQ(UINT(HELP_CONTEXT), r.command);
    EXPECT_EQ(ULONG_PTR(i == 0 ? 2630 : 2637), r.data);
  }
  // Without the registry's folder there is no help file and nothing is asked.
  coresvc::ClearHelpRequests();
  ui::AddDialogRule({"", 7523}, {ui::PressButton(7533), ui::PressButton(IDCANCEL)}, true);
  StartSpellCheck(nullptr, nullptr, 0, 0, &callbacks);
  EXPECT_EQ(0, coresvc::HelpRequestCount());
}

// The Options button is drawn by the dialog: the button face with a black triangle pointing
// down at its right, its tip 14 pixels from the right edge and 7 below the top.
TEST_F(SpellDialog, TheOptionsButtonCarriesADownwardTriangle) {
  gWords = {"the"};
  gNext = 0;
  const SpellWordCallbacks callbacks{nextWord, noReplace, noShow, restartWords, nullptr};
  bool looked = false;
  ui::AddDialogRule({"", 7523},
                    {ui::Run([&](HWND d) {
                       HWND button = ui::FindControl(d, 7531);
                       ASSERT_TRUE(button);
                       // Forces the dialog to paint now, so that the picture and the pixels read
                       // below show the finished drawing.
                       InvalidateRect(d, nullptr, TRUE);
                       UpdateWindow(d);
                       EXPECT_TRUE(ui::SavePng(d, outputPath("spell_dialog.png")));
                       RECT r{};
                       GetClientRect(button, &r);
                       const COLORREF black = RGB(0, 0, 0), face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
                       // The tip lies 14 from the right edge and 7 down. The points are two above
                       // the tip, four left of it near the top, three below it, and nine to its
                       // right, so a triangle that is missing, upside down or displaced fails at
                       // least one check.
                       EXPECT_EQ(black, ui::PixelAt(button, r.right - 14, r.top + 5)) << "inside the triangle";
                       EXPECT_EQ(black, ui::PixelAt(button, r.right - 18, r.top + 2)) << "its top edge";
                       EXPECT_EQ(face, ui::PixelAt(button, r.right - 14, r.top + 10)) << "below its tip";
                       EXPECT_EQ(face, ui::PixelAt(button, r.right - 5, r.top + 4)) << "right of it";
                       looked = true;
                     }),
                     ui::PressButton(IDCANCEL)},
                    true);
  StartSpellCheck(nullptr, nullptr, 0, 0, &callbacks);
  // A failed assertion inside the step leaves only the step, and a dialog that does not open runs
  // none; in both cases this flag stays false.
  EXPECT_TRUE(looked);
}

}  // namespace textdialogs_test
