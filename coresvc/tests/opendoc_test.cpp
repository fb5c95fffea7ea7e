// The open-document dialog (the ways of opening, the options each kind shows, the Change-table
// choice, the library's plain file dialog) and the open-table request's text of names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fsselect.h"
#include "dbfixture.h"
#include "uidriver/uidriver.h"
#include "win32/testhooks.h"

namespace opendoc_test {

namespace ui = vrplat::uidriver;

// Each test lays down the user's part beforehand, either as dialog steps queued with AddDialogRule
// or as a seam function that stands in for the file selection, and then calls the dialog function,
// which comes back once that script has answered it. What the dialog showed is copied on the way
// into a Shown, Inner or TableAnswer, the last two reached through globals, and is checked after
// the call together with the returned code and name buffers.
class OpenDocument : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
  }
  void TearDown() override {
    // The rules and the seam live outside the fixture, and the steps hold references to a test's
    // locals, so both go before the next test can meet them.
    ui::ClearDialogRules();
    FSsetSelectSeam(nullptr);
    DbTest::TearDown();
  }
};

// Compares without regard to case. The size test must come first: the subtraction is unsigned, so
// a tail longer than the text would wrap and make substr throw.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && lstrcmpiA(text.substr(text.size() - tail.size()).c_str(), tail.c_str()) == 0;
}

// Filled by Look while the dialog is up. The step keeps a reference, so the object has to outlive
// the dialog call.
struct Shown {
  std::string title, viewText, designText;
  bool options = false, view = false, print = false, design = false, asReport = false, change = false;
};

// Clicks a button of the dialog's own part (the hook's child of the common dialog).
ui::DialogStep Press(int id) {
  // The id is captured by value because the step runs long after Press has returned.
  return ui::Run([id](HWND dialog) {
    HWND control = ui::FindControl(dialog, id);
    // A failed assertion leaves only this lambda, not the test.
    ASSERT_NE(nullptr, control) << id;
    // BM_SETCHECK sends no notice to the parent, so a radio button is marked here and its click is
    // reported by the next line. Buttons of other types get the click alone.
    if ((GetWindowLongA(control, GWL_STYLE) & 0xF) == BS_AUTORADIOBUTTON) SendMessageA(control, BM_SETCHECK, BST_CHECKED, 0);
    // The click goes to the control's direct parent, the child dialog, and not to the outer
    // window. SendMessage waits, so the next step sees the result.
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  });
}

ui::DialogStep Look(Shown& shown) {
  return ui::Run([&shown](HWND dialog) {
    char text[200] = {};
    GetWindowTextA(dialog, text, sizeof text);
    shown.title = text;
    GetWindowTextA(ui::FindControl(dialog, 7003), text, sizeof text);
    shown.viewText = text;
    GetWindowTextA(ui::FindControl(dialog, 7004), text, sizeof text);
    shown.designText = text;
    // IsWindowVisible also answers false for a null window, so a false flag means hidden or absent
    // alike.
    auto visible = [&](int id) { return IsWindowVisible(ui::FindControl(dialog, id)) != FALSE; };
    shown.options = visible(7013);
    shown.view = visible(7003);
    shown.print = visible(7005);
    shown.design = visible(7004);
    shown.asReport = visible(7014);
    shown.change = visible(7007);
  });
}

// The code tells how the document opens: 1 view, 2 design, 3 print. The last option pressed
// decides, so {7005, 7003} gives 1 again, and no press at all gives 1 too.
TEST_F(OpenDocument, AReportOpensForViewingDesignOrPrintingAndAFormForViewingOrDesign) {
  Touch(hostRoot + "/work", "SALES.rsl");
  Touch(hostRoot + "/work", "ORDERS.fsl");
  struct Case {
    int variant;
    const char* typed;
    std::vector<int> press;  // options chosen before OK
    int answer;
    const char* title;
  } cases[] = {
      {FSOD_REPORT, ":WORK:SALES.rsl", {}, 1, "Open Report"},
      {FSOD_REPORT, ":WORK:SALES.rsl", {7005}, 3, "Open Report"},
      {FSOD_REPORT, ":WORK:SALES.rsl", {7005, 7003}, 1, "Open Report"},
      {FSOD_REPORT, ":WORK:SALES.rsl", {7004}, 2, "Open Report"},
      {FSOD_FORM, ":WORK:ORDERS.fsl", {}, 1, "Open Form"},
      {FSOD_FORM, ":WORK:ORDERS.fsl", {7004}, 2, "Open Form"},
      {FSOD_FORM, ":WORK:ORDERS.fsl", {7004, 7003}, 1, "Open Form"},
  };
  for (const Case& c : cases) {
    Shown shown;
    std::vector<ui::DialogStep> steps{Look(shown)};
    for (int id : c.press) steps.push_back(Press(id));
    // Holds for one case only, the report opened for printing, which also saves a picture of the
    // dialog.
    if (c.press.size() == 1 && c.press[0] == 7005)
      steps.push_back(ui::Run([&](HWND dialog) {
        const char* home = std::getenv("VANDREL_HOME");
        EXPECT_TRUE(ui::SavePng(dialog, std::string(home ? home : "/tmp") + "/open_report.png"));
      }));
    steps.push_back(ui::TypeInto(1152, c.typed));
    steps.push_back(ui::PressButton(IDOK));
    ui::AddDialogRule({c.title, 0}, steps, true);
    // Both buffers start with old text, so the empty table name below proves that the call wrote
    // it.
    char file[FS_NAME_MAX] = "old", table[FS_NAME_MAX] = "old";
    int variant = c.variant;
    EXPECT_EQ(c.answer, fcOpenDocumentDialog(desk->window(), file, table, &variant))
        << c.typed << " " << c.press.size();
    EXPECT_EQ(c.variant, variant);
    // Dropping six characters removes ":WORK:" and leaves "SALES.rsl"; the form of the folder in
    // front is not checked.
    EXPECT_TRUE(EndsWith(file, std::string(c.typed).substr(6))) << file;
    EXPECT_STREQ("", table);
    EXPECT_EQ(c.title, shown.title);
    EXPECT_TRUE(shown.design) << "the design of a document may be edited";
    EXPECT_EQ(c.variant == FSOD_FORM, shown.asReport) << "a form may be opened as a report";
    EXPECT_TRUE(shown.change);
    bool report = c.variant == FSOD_REPORT;
    EXPECT_TRUE(shown.options);
    EXPECT_TRUE(shown.view);
    EXPECT_EQ(report, shown.print);
    // Each option names the document it opens.
    EXPECT_EQ(report ? "&View the report" : "&View the form", shown.viewText);
    EXPECT_EQ(report ? "&Edit the report design" : "&Edit the form design", shown.designText);
  }

  // A script runs or is edited; a cancel answers 0 with no name.
  Shown shown;
  // An option is pressed and a name typed before the cancel, to show that neither survives it.
  ui::AddDialogRule({"Open Script", 0}, {Look(shown), Press(7004), ui::TypeInto(1152, "X"), ui::PressButton(IDCANCEL)},
                    true);
  char file[FS_NAME_MAX] = "old", table[FS_NAME_MAX] = "old";
  int variant = FSOD_SCRIPT;
  EXPECT_EQ(0, fcOpenDocumentDialog(desk->window(), file, table, &variant));
  EXPECT_STREQ("", file);
  EXPECT_STREQ("", table);
  EXPECT_EQ("Open Script", shown.title);
  EXPECT_TRUE(shown.options && shown.view && shown.design);
  EXPECT_EQ("R&un the script", shown.viewText);
  EXPECT_FALSE(shown.print || shown.change);
}

struct Inner {
  std::vector<LONG> kinds;
  std::string start, ok;
  LONG curKind = -1, flags = 0;
  const char* answer = nullptr;  // null: the user cancels
};
// The seam is a plain function without a context argument, so this pointer must be set before a
// selection is made.
Inner* g_inner = nullptr;

int AnswerInner(HWND, FSINFO* fs) {
  // Kinds are appended, never cleared: a record used for two calls holds both lists.
  for (DWORD i = 0; i < fs->typeCount; i++) g_inner->kinds.push_back(fs->types[i]);
  // Read before the answer overwrites the same field.
  g_inner->start = fs->fileName;
  g_inner->ok = fs->okText ? fs->okText : "";
  g_inner->curKind = fs->curKind;
  g_inner->flags = fs->flags;
  // A cancel leaves fileName as it was, so any emptied name seen by a test is the dialog
  // function's doing.
  if (!g_inner->answer) return 0;
  std::strcpy(fs->fileName, g_inner->answer);
  return 1;
}

TEST_F(OpenDocument, ChangeTableFillsTheTableNameAndACancelEmptiesIt) {
  Touch(hostRoot + "/work", "ORDERS.fsl");
  Inner first{}, second{}, third{};
  first.answer = ":WORK:CUSTOMER.db";
  third.answer = ":WORK:ITEMS.db";
  FSsetSelectSeam(AnswerInner);
  // Each Run step points g_inner at the next record just before the press that uses it. One seam
  // thus answers CUSTOMER.db, a cancel and ITEMS.db in turn.
  ui::AddDialogRule(
      {"Open Form", 0},
      {ui::Run([&](HWND) { g_inner = &first; }), Press(7007), ui::Run([&](HWND) { g_inner = &second; }), Press(7007),
       ui::Run([&](HWND) { g_inner = &third; }), Press(7007), ui::TypeInto(1152, ":WORK:ORDERS.fsl"),
       ui::PressButton(IDOK)},
      true);
  char file[FS_NAME_MAX] = {}, table[FS_NAME_MAX] = {};
  int variant = FSOD_FORM;
  EXPECT_EQ(1, fcOpenDocumentDialog(desk->window(), file, table, &variant));
  EXPECT_STREQ(":WORK:ITEMS.db", table);
  EXPECT_EQ("", first.start);
  EXPECT_EQ((std::vector<LONG>{1, 2, 24}), first.kinds);
  EXPECT_EQ(1, first.curKind);
  EXPECT_EQ("&OK", first.ok);
  EXPECT_NE(0, first.flags & FSF_DATABASES);
  // The second choice started from the first's table and was cancelled: the name went.
  EXPECT_EQ(":WORK:CUSTOMER.db", second.start);
  EXPECT_EQ("", third.start);
  g_inner = nullptr;
}

// No dialog rule is registered, since this variant goes to the file selection directly. A chosen
// library answers 2, a cancel 0.
TEST_F(OpenDocument, ALibraryIsChosenThroughThePlainFileDialog) {
  Inner library{};
  library.answer = ":WORK:TOOLS.lsl";
  g_inner = &library;
  FSsetSelectSeam(AnswerInner);
  char file[FS_NAME_MAX] = {}, table[FS_NAME_MAX] = "old";
  int variant = FSOD_LIBRARY;
  EXPECT_EQ(2, fcOpenDocumentDialog(desk->window(), file, table, &variant));
  EXPECT_STREQ(":WORK:TOOLS.lsl", file);
  EXPECT_STREQ("", table);
  EXPECT_EQ((std::vector<LONG>{22}), library.kinds);
  EXPECT_EQ(0, library.flags & FSF_MULTISELECT);
  // The second call gets the buffer still holding TOOLS.lsl, so the empty name afterwards comes
  // from the cancel.
  library.answer = nullptr;
  EXPECT_EQ(0, fcOpenDocumentDialog(desk->window(), file, table, &variant));
  EXPECT_STREQ("", file);
  g_inner = nullptr;
}

struct TableAnswer {
  std::vector<std::string> names;  // empty: cancel
  std::string title;
  LONG flags = 0, helpId = 0;
  std::vector<LONG> kinds;
};
TableAnswer* g_tables = nullptr;

// The number of names picks the reply: none cancels, one fills fileName alone, more fill the names
// array as well as fileName.
int AnswerTables(HWND, FSINFO* fs) {
  g_tables->title = fs->title ? fs->title : "";
  g_tables->flags = fs->flags;
  g_tables->helpId = fs->helpId;
  g_tables->kinds.assign(fs->types, fs->types + fs->typeCount);
  if (g_tables->names.empty()) return 0;
  if (g_tables->names.size() == 1) {
    std::strcpy(fs->fileName, g_tables->names[0].c_str());
    return 1;
  }
  // The resize needs the old count, so nameCount changes only once it has succeeded.
  fs->names = FSresizeNames(fs->names, fs->nameCount, DWORD(g_tables->names.size()));
  if (!fs->names) return 0;
  fs->nameCount = DWORD(g_tables->names.size());
  for (DWORD i = 0; i < fs->nameCount; i++) std::strcpy(fs->names[i], g_tables->names[i].c_str());
  std::strcpy(fs->fileName, g_tables->names[0].c_str());
  return 1;
}

// With 1 as last argument names are appended, "x|" becoming "x|a|b|"; with 0 the single name
// replaces the text and no bar is added.
TEST_F(OpenDocument, OpenTableAppendsEachNameWithABarOrGivesTheOne) {
  FSsetSelectSeam(AnswerTables);
  TableAnswer answer;
  g_tables = &answer;
  answer.names = {"a", "b"};
  char text[FS_NAME_MAX * 3] = "x|";
  EXPECT_EQ(0, OpenTableDialog(desk->window(), text, 1));
  EXPECT_STREQ("x|a|b|", text);
  EXPECT_EQ("Open Table", answer.title);
  EXPECT_EQ(FSF_BROWSESTAY | FSF_MULTISELECT, answer.flags);
  EXPECT_EQ(263, answer.helpId);
  EXPECT_EQ((std::vector<LONG>{1}), answer.kinds);

  answer.names = {":WORK:ORDERS.db"};
  EXPECT_EQ(0, OpenTableDialog(desk->window(), text, 0));
  EXPECT_STREQ(":WORK:ORDERS.db", text);
  EXPECT_EQ(FSF_BROWSESTAY, answer.flags);

  answer.names.clear();
  // The result is 0 here as it was for a choice, so only the unchanged text shows the cancel.
  EXPECT_EQ(0, OpenTableDialog(desk->window(), text, 1));
  EXPECT_STREQ(":WORK:ORDERS.db", text) << "a cancel leaves the text";
  g_tables = nullptr;
}

}  // namespace opendoc_test
