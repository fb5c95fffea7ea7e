// The questions around documents: the directory-change warning and the one-line text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coresvc/closedlg.h"
#include "deskfixture.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"

namespace closedlg_test {

// The message box rules and the log outlive a single test, so they are cleared on both sides of
// each one; otherwise an answer or a box from an earlier test would count here.
class CloseQuestions : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    vrplat::headless::ClearMessageBoxRules();
    // Taking the log empties it; the result is dropped on purpose.
    vrplat::headless::TakeMessageBoxLog();
  }
  void TearDown() override {
    vrplat::headless::ClearMessageBoxRules();
    vrplat::uidriver::ClearDialogRules();
    DeskTest::TearDown();
  }
  // Each call also empties the log, so it counts the boxes shown since the last time the log was
  // taken.
  size_t Boxes() { return vrplat::headless::TakeMessageBoxLog().size(); }
};

TEST_F(CloseQuestions, ADirectoryChangeAsksOnlyWhenAWindowWouldClose) {
  // No active document: nothing to lose.
  EXPECT_EQ(1, CanCloseAll(desk->window(), 1));
  EXPECT_EQ(0u, Boxes());
  // Only the project viewer open: still nothing to lose.
  WNDCLASSA wc = {};
  // A window with the default procedure is enough, as long as it carries the viewer's class name
  // and title.
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TVProjectViewerForm";
  RegisterClassA(&wc);
  HWND viewer = CreateWindowExA(0, "TVProjectViewerForm", "Project Viewer", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50,
                                desk->mdiClient(), nullptr, nullptr, nullptr);
  // The viewer is put in the desktop's list and made active, so the answer below does not come
  // from the case with no active document.
  desk->listChild(viewer);
  desk->setActiveChild(viewer);
  EXPECT_EQ(1, CanCloseAll(desk->window(), 1));
  EXPECT_EQ(0u, Boxes());
  // A form besides: the question, with the text for the directory that changes.
  HWND form = desk->addChild("Orders");
  desk->setActiveChild(form);
  // The second argument of CanCloseAll picks the text: 1 asks about the working directory, 0 about
  // the private one. Each rule matches one text, so a swapped text would miss its answer. Cancel
  // gives 0 and OK gives 1.
  vrplat::headless::AddMessageBoxRule("working directory", "Are you sure?", IDCANCEL);
  EXPECT_EQ(0, CanCloseAll(desk->window(), 1));
  vrplat::headless::AddMessageBoxRule("private directory", "Are you sure?", IDOK);
  EXPECT_EQ(1, CanCloseAll(desk->window(), 0));
  // The log has not been taken since the form was added, so it holds both questions in order and
  // the private directory's is boxes[1].
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[1].text.find("frees all locks"));
  // The warning switched off.
  desk->setSetting("Properties", "WarnOnDirectoryChange", "false");
  EXPECT_EQ(1, CanCloseAll(desk->window(), 1));
  EXPECT_EQ(0u, Boxes());
  // The viewer was listed by hand and is taken off the list before its window goes.
  desk->unlistChild(viewer);
  DestroyWindow(viewer);
  DestroyWindow(form);
}

TEST_F(CloseQuestions, AUserStringComesBackUpToItsMaximum) {
  std::string typed(200, 'x');
  // The rule has to be in place before GetUserString is called, because the steps run while that
  // call is waiting in its dialog. The first step checks that the label shows the caller's text.
  vrplat::uidriver::AddDialogRule({"", 24950},
                                  {vrplat::uidriver::Run([](HWND dialog) {
                                     char text[64] = {};
                                     GetDlgItemTextA(dialog, 7102, text, sizeof text);
                                     EXPECT_STREQ("Name", text);
                                   }),
                                   vrplat::uidriver::TypeInto(7101, typed), vrplat::uidriver::PressButton(IDOK)},
                                  true);
  // The buffer has one byte more than the maximum of 300 passed below, for the terminator.
  char text[301] = "old";
  EXPECT_EQ(1, GetUserString(desk->window(), "Name", "Type a name:", text, 300));
  EXPECT_EQ(typed, text) << "more than 127 characters come back when the caller asked for them";
  vrplat::uidriver::AddDialogRule(
      {"", 24950}, {vrplat::uidriver::TypeInto(7101, "gone"), vrplat::uidriver::PressButton(IDCANCEL)}, true);
  // The dialog gets "gone" typed into it before Cancel. The caller's text must come through
  // untouched, with 0 as the result.
  std::strcpy(text, "kept");
  EXPECT_EQ(0, GetUserString(desk->window(), "Name", "Type a name:", text, 300));
  EXPECT_STREQ("kept", text);
}

TEST_F(CloseQuestions, TheSaveQuestionNamesTheDocumentAndSendsItsHelp) {
  HWND document = desk->addChild("Orders Form");
  std::string first, title, question;
  vrplat::uidriver::AddDialogRule({"Vandrel", 24951},
                                  {vrplat::uidriver::Run([&](HWND dialog) {
                                     char text[256] = {};
                                     GetDlgItemTextA(dialog, 7102, text, sizeof text);
                                     first = text;
                                     GetDlgItemTextA(dialog, 7105, text, sizeof text);
                                     title = text;
                                     GetDlgItemTextA(dialog, 7106, text, sizeof text);
                                     question = text;
                                   }),
                                   vrplat::uidriver::PressButton(IDHELP), vrplat::uidriver::PressButton(IDNO)},
                                  true);
  // Messages logged while the document was being added are dropped, so the one WM_DOHELP found
  // later comes from the Help button. Its lParam is the 77 passed as the last argument.
  desk->clearLog();
  // The second argument picks the first line: 0 for a new document, 1 for a changed one. A null
  // question brings the standard one, and the title is that of the document's window.
  EXPECT_EQ(IDNO, QuerySaveDialogWithHelp(document, 0, nullptr, nullptr, 77));
  EXPECT_EQ("You have created a new document entitled:", first);
  EXPECT_EQ("Orders Form", title);
  EXPECT_EQ("Do you want to save it?", question);
  auto help = desk->take(WM_DOHELP);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(77, help[0].lParam);

  vrplat::uidriver::AddDialogRule({"Vandrel", 24951},
                                  {vrplat::uidriver::Run([&](HWND dialog) {
                                     char text[256] = {};
                                     GetDlgItemTextA(dialog, 7102, text, sizeof text);
                                     first = text;
                                   }),
                                   vrplat::uidriver::CloseDialog()},
                                  true);
  // Closing the dialog without a button counts as Cancel.
  EXPECT_EQ(IDCANCEL, QuerySaveDialogWithHelp(document, 1, nullptr, "Keep it?", 0));
  EXPECT_EQ("You have made changes to this document:", first);
  DestroyWindow(document);
}

}  // namespace closedlg_test
