// The file-object dialogs over the common file dialog: the filter of the offered kinds, the
// start in an alias's folder and the alias-relative answers, several names, the option
// buttons, the Data Model button, the old-style dialogs, the failures of the common dialog,
// the Alias box with its jumps, and the checks of a typed name.
#include <gtest/gtest.h>
#include "win32/commctrl.h"
#include "win32/commdlg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appstate.h"
#include "coresvc/errstack.h"
#include "coresvc/fsselect.h"
#include "dbfixture.h"
#include "win32/testhooks.h"

namespace fcdialogs_test {

namespace ui = vrplat::uidriver;

// CollectErrors matches error reports by this dialog id and leaves the title empty.
constexpr UINT kErrorReport = 24900;
constexpr int kAliasBox = 1138;

// List boxes and combo boxes answer the same two questions through different messages, so the flag
// must fit the kind of window passed. Neither text message takes a buffer size, so an item has to
// fit in 299 characters and its terminator.
std::vector<std::string> ListItems(HWND list, bool combo) {
  std::vector<std::string> out;
  UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, get = combo ? CB_GETLBTEXT : LB_GETTEXT;
  for (LRESULT i = 0; i < SendMessageA(list, count, 0, 0); i++) {
    char text[300] = {};
    SendMessageA(list, get, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// GetWindowTextA cuts a longer text to 599 characters and still ends it with a null.
std::string TextOf(HWND w) {
  char text[600] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Clicks a check box or button of the hook's child dialog.
void Click(HWND main, int id, bool check = true) {
  // The control sits in the child dialog rather than directly in the main one, so the lookup goes
  // through FindControl and not GetDlgItem.
  HWND control = ui::FindControl(main, id);
  // ASSERT leaves this helper only; the calling test goes on, with the failure recorded.
  ASSERT_NE(nullptr, control) << id;
  // BM_SETCHECK changes the mark without telling the parent, so the click is reported by hand in
  // the next step. A push button has no mark and is passed with check false.
  if (check) SendMessageA(control, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// With -1 as the index LB_SETSEL selects every item of a multiple-selection list. The list box
// sends no notice for a selection made by message, so LBN_SELCHANGE follows by hand.
void SelectAllFiles(HWND main) {
  HWND list = GetDlgItem(main, lst1);
  SendMessageA(list, LB_SETSEL, TRUE, -1);
  SendMessageA(main, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Fixture for the dialogs over folders on disk. A test adds its dialog rules first and then calls
// the function that opens the dialog; the rules' steps run inside that call, so what they store in
// locals can be checked once it returns.
class FileObjectDialogs : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    StartOrFail();
    ui::Install();
  }
  // Puts back the look that a test may have switched with SetNewShell(0). TearDown also runs after
  // a failed ASSERT, so the next test does not inherit the old-style dialogs.
  void TearDown() override {
    SetNewShell(1);
    DbTest::TearDown();
  }
  // A record of the form kind that starts at :WORK:.
  FSINFO* Forms(LONG flags = FSF_DATABASES) {
    // The caller owns the record and releases it with FSdestroyFSinfo. The check is an EXPECT
    // because ASSERT can stand only in a function that returns void.
    FSINFO* fs = FScreateFSinfo(desk->window(), flags, 1, 0, 0);
    EXPECT_NE(nullptr, fs);
    // Kind 3 is the one whose filter line reads "Forms (*.fdl;*.fsl)" when fdl is the preferred
    // extension.
    fs->types[0] = 3;
    fs->curKind = 3;
    // curPath is an index into the record's paths, not a path itself.
    fs->curPath = FSfindPath(fs, ":WORK:");
    return fs;
  }
  // The texts of the error reports shown while the rule stands.
  void CollectErrors() {
    // The entries are copied while the report is still up, and then OK closes it so that the file
    // dialog beneath can go on. Call this before opening the dialog that is to fail.
    ui::AddDialogRule({"", kErrorReport}, {ui::Run([this](HWND d) {
                                             APInfo* app = HWNDtoAPInfo(desk->window());
                                             // What the report shows: an entry's own text is
                                             // its whole message; without one, its code's.
                                             for (LONG i = 0; app && i < app->errorStack.count; i++) {
                                               // Each entry on the stack adds one string. A test
                                               // that wants errors.size() to be 1 therefore checks
                                               // for one report with a single entry in it.
                                               const ErrorEntry& e = app->errorStack.entries[i];
                                               if (e.text) {
                                                 errors.push_back(e.text);
                                                 continue;
                                               }
                                               // The returned text belongs to this code and is
                                               // freed after the copy. A null text still adds an
                                               // empty string, so the count keeps matching the
                                               // entries.
                                               LPSTR text = ErrorToString(app, e.code);
                                               errors.push_back(text ? text : "");
                                               if (text) fastfree(text);
                                             }
                                           }),
                                           ui::PressButton(IDOK)});
  }
  // gtest builds a new fixture object for each test, so this starts out empty.
  std::vector<std::string> errors;
};

TEST_F(FileObjectDialogs, TheFilterPutsThePreferredExtensionFirstAndNamesComeAliasRelative) {
  Touch(hostRoot + "/work", "ORDERS.fsl");
  // This name fits the *.fsl pattern too, so its absence from the list can come only from the rule
  // about leading underscores.
  Touch(hostRoot + "/work", "__temp.fsl");
  FSINFO* fs = Forms();
  char fdl[] = "fdl";
  // Moves fdl to the front of the pattern list, giving *.fdl;*.fsl. The second half of the test
  // leaves it unset, and there a bare name gets .fsl.
  fs->defExt = fdl;
  std::vector<std::string> types, files, aliases;
  std::string folder;
  ui::AddDialogRule({"Select File", 0},
                    {ui::Run([&](HWND d) {
                       ui::Pump();
                       // cmb1 is the common dialog's filter box, lst1 its file list, stc1 the text
                       // of the current folder and edt1 the name field.
                       types = ListItems(GetDlgItem(d, cmb1), true);
                       files = ListItems(GetDlgItem(d, lst1), false);
                       aliases = ListItems(ui::FindControl(d, kAliasBox), true);
                       folder = TextOf(GetDlgItem(d, stc1));
                       // The picture goes to the VANDREL_HOME folder, or to /tmp when that
                       // variable is not set.
                       std::string png = std::string(getenv("VANDREL_HOME") ? getenv("VANDREL_HOME") : "/tmp") +
                                         "/open_dialog.png";
                       EXPECT_TRUE(ui::SavePng(d, png));
                     }),
                     ui::TypeInto(edt1, "ORDERS.fsl"), ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(1, FSfileSelect(desk->window(), fs));
  EXPECT_EQ((std::vector<std::string>{"Forms (*.fdl;*.fsl)"}), types);
  EXPECT_EQ((std::vector<std::string>{"ORDERS.fsl"}), files) << "names beginning with two underscores never show";
  // Compared without regard to case, since the dialog may show the folder in other letter case
  // than the test's own path.
  EXPECT_TRUE(lstrcmpiA(work.c_str(), folder.c_str()) == 0) << folder << " is not " << work;
  ASSERT_FALSE(aliases.empty());
  EXPECT_EQ(":WORK:", aliases.front());
  EXPECT_EQ("None", aliases.back());
  EXPECT_STREQ(":WORK:ORDERS.fsl", fs->fileName);
  // A single choice fills both fileName and names[0]. The ASSERT keeps the next line from reading
  // an entry that is not there.
  ASSERT_EQ(1u, fs->nameCount);
  EXPECT_STREQ(":WORK:ORDERS.fsl", fs->names[0]);
  FSdestroyFSinfo(fs);

  // Without a preferred extension the first pattern's is the default: a bare name gets it.
  fs = Forms();
  // The test creates no report.fsl; a save accepts a name that has no file yet, and "report" comes
  // back as ":WORK:report.fsl".
  ui::AddDialogRule({"", 0}, {ui::TypeInto(edt1, "report"), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, FSfileSave(desk->window(), fs));
  EXPECT_STREQ(":WORK:report.fsl", fs->fileName);
  FSdestroyFSinfo(fs);
}

// The Alias box names the alias of the folder the dialog opens on, before any change of
// folder: the dialog tells its hook of the first folder as it opens.
TEST_F(FileObjectDialogs, TheAliasBoxNamesTheFolderTheDialogOpensOn) {
  // Two different starts are tried, so a box that showed the same alias whatever the folder would
  // fail one of the passes.
  for (const char* start : {":PRIV:", ":WORK:"}) {
    FSINFO* fs = Forms();
    fs->curPath = FSfindPath(fs, start);
    std::string shown, folder;
    ui::AddDialogRule({"Select File", 0},
                      {ui::Run([&](HWND d) {
                         HWND box = ui::FindControl(d, kAliasBox);
                         const LRESULT at = SendMessageA(box, CB_GETCURSEL, 0, 0);
                         char text[300] = {};
                         // CB_GETCURSEL gives -1 when nothing is selected. The text then stays
                         // empty, and the comparison below fails and names the folder.
                         if (at >= 0) SendMessageA(box, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
                         shown = text;
                         folder = TextOf(GetDlgItem(d, stc1));
                       }),
                       ui::PressButton(IDCANCEL)},
                      true);
    EXPECT_EQ(0, FSfileSelect(desk->window(), fs));
    EXPECT_EQ(start, shown) << "opened on " << folder;
    FSdestroyFSinfo(fs);
  }
}

TEST_F(FileObjectDialogs, SeveralSelectedFilesGiveOneNameEach) {
  for (const char* n : {"a.fsl", "b.fsl", "c.fsl"}) Touch(hostRoot + "/work", n);
  FSINFO* fs = Forms(FSF_DATABASES | FSF_MULTISELECT);
  // Several names need both marks: FSF_MULTISELECT in the record's own flags and
  // OFN_ALLOWMULTISELECT in those meant for the common dialog.
  fs->ofnFlags = OFN_ALLOWMULTISELECT;
  ui::AddDialogRule({"Select File", 0}, {ui::Run(SelectAllFiles), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, FSfileSelect(desk->window(), fs));
  // Stops the test before names[1] and names[2] are read if fewer names came back.
  ASSERT_EQ(3u, fs->nameCount);
  EXPECT_STREQ(":WORK:a.fsl", fs->names[0]);
  EXPECT_STREQ(":WORK:b.fsl", fs->names[1]);
  EXPECT_STREQ(":WORK:c.fsl", fs->names[2]);
  FSdestroyFSinfo(fs);
}

TEST_F(FileObjectDialogs, TheOldStyleTemplateTakesOneName) {
  for (const char* n : {"a.fsl", "b.fsl"}) Touch(hostRoot + "/work", n);
  // Has to come before the dialog opens. The record still asks for several names, so the test
  // shows that the old look overrides that wish.
  SetNewShell(0);
  FSINFO* fs = Forms(FSF_DATABASES | FSF_MULTISELECT);
  // Starts as true so that the check below fails if the rule's step never runs.
  bool multi = true;
  ui::AddDialogRule({"", 24801}, {ui::Run([&](HWND d) {
                                    multi = GetWindowLongA(GetDlgItem(d, lst1), GWL_STYLE) & LBS_EXTENDEDSEL;
                                  }),
                                  ui::TypeInto(edt1, "b.fsl"), ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(1, FSfileSelect(desk->window(), fs));
  EXPECT_FALSE(multi);
  // The dialog clears the bit in the caller's own record, so a caller that reuses the record must
  // set it again.
  EXPECT_EQ(0, fs->flags & FSF_MULTISELECT) << "an old-style dialog gives one name";
  EXPECT_EQ(1u, fs->nameCount);
  EXPECT_STREQ(":WORK:b.fsl", fs->fileName);
  FSdestroyFSinfo(fs);
}

TEST_F(FileObjectDialogs, DataModelAnswersOneWithItsFlagCleared) {
  FSINFO* fs = Forms(FSF_DATABASES | FSF_DATAMODEL);
  // No OK follows: the click on 4008 ends the dialog by itself.
  ui::AddDialogRule({"Select File", 0}, {ui::Run([](HWND d) { Click(d, 4008, false); })}, true);
  EXPECT_EQ(1, FSfileSelect(desk->window(), fs));
  EXPECT_EQ(0, fs->flags & FSF_DATAMODEL);
  // The first run cleared the flag, so it is set again here. After a cancel it stays set: 1 with
  // the flag cleared means the button was used, 0 with the flag set means the dialog was
  // cancelled.
  fs->flags |= FSF_DATAMODEL;
  ui::AddDialogRule({"Select File", 0}, {ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(0, FSfileSelect(desk->window(), fs));
  EXPECT_NE(0, fs->flags & FSF_DATAMODEL);
  FSdestroyFSinfo(fs);
}

TEST_F(FileObjectDialogs, BorrowOptionsHaveBitsOfTheirOwn) {
  Touch(hostRoot + "/work", "customer.db");
  // Each case pairs the boxes to click with the exact option bits expected. 302 gives 0x800 + 0x80
  // = 0x880, and 304 gives the same two bits plus 0x400, which makes 0xC80. 303 and 271 together
  // give 0x300, which shares no bit with the others.
  struct Case {
    std::vector<int> clicks;
    int options;
  } cases[] = {{{302}, 0x880}, {{304}, 0xC80}, {{303, 271}, 0x300}};
  for (const Case& c : cases) {
    FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
    fs->types[0] = 1;
    fs->curPath = FSfindPath(fs, ":WORK:");
    ui::AddDialogRule({"", 0}, {ui::Run([&](HWND d) {
                                  for (int id : c.clicks) Click(d, id);
                                }),
                                ui::TypeInto(edt1, "customer.db"), ui::PressButton(IDOK)},
                      true);
    // No case expects -1, so a call that never wrote the options would be noticed.
    int options = -1;
    EXPECT_EQ(1, FSfileBorrow(desk->window(), fs, &options));
    EXPECT_EQ(c.options, options) << c.clicks[0];
    EXPECT_STREQ(":WORK:customer.db", fs->fileName);
    FSdestroyFSinfo(fs);
  }
  // With referential integrity chosen a missing table is still refused: the choice is not
  // the mark of a save dialog.
  FSINFO* fs = FScreateFSinfo(desk->window(), FSF_DATABASES, 1, 0, 0);
  fs->types[0] = 1;
  fs->curPath = FSfindPath(fs, ":WORK:");
  CollectErrors();
  bool stayed = false;
  // The steps run in order: OK on the missing table brings up the report, which the CollectErrors
  // rule closes. The visibility check then shows that the dialog survived the refusal, and Cancel
  // ends it with 0.
  ui::AddDialogRule({"", 0}, {ui::Run([](HWND d) { Click(d, 304); }), ui::TypeInto(edt1, "missing.db"),
                              ui::PressButton(IDOK), ui::Run([&](HWND d) { stayed = IsWindowVisible(d); }),
                              ui::PressButton(IDCANCEL)},
                    true);
  int options = -1;
  EXPECT_EQ(0, FSfileBorrow(desk->window(), fs, &options));
  EXPECT_TRUE(stayed);
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0].find("Could not find requested file.")) << errors[0];
  EXPECT_NE(std::string::npos, errors[0].find("missing.db")) << errors[0];
  FSdestroyFSinfo(fs);
}

TEST_F(FileObjectDialogs, TheCommonDialogsFailuresBecomeTheSystemsCodes) {
  // FNERR_BUFFERTOOSMALL is the one error here tried both ways: 33103 with FSF_MULTISELECT, 33066
  // without. Both memory errors share 33025. CDERR_STRUCTSIZE gives 0, and so does error 0, which
  // is what the common dialog leaves after a plain cancel.
  struct Case {
    DWORD error;
    LONG flags;
    WORD code;
  } cases[] = {{FNERR_INVALIDFILENAME, 0, 33067}, {CDERR_MEMALLOCFAILURE, 0, 33025}, {CDERR_MEMLOCKFAILURE, 0, 33025},
               {FNERR_BUFFERTOOSMALL, FSF_MULTISELECT, 33103}, {FNERR_BUFFERTOOSMALL, 0, 33066},
               {CDERR_STRUCTSIZE, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.code, FSdialogErrorCode(c.error, c.flags)) << c.error;

  // A start name the common dialog refuses is reported as an invalid name.
  FSINFO* fs = Forms();
  // A bar is not allowed in a Windows file name. No rule is added for the file dialog, because the
  // common dialog fails on this name instead of opening. The result is 0, as for a cancel, and the
  // report is what tells the two apart.
  std::strcpy(fs->fileName, "a|b.fsl");
  CollectErrors();
  EXPECT_EQ(0, FSfileSelect(desk->window(), fs));
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0].find("File name is invalid.")) << errors[0];
  FSdestroyFSinfo(fs);
}

TEST_F(FileObjectDialogs, TypedNamesAreCheckedAndAnAliasInColonsJumpsThere) {
  Touch(hostRoot + "/work", "ORDERS.fsl");
  // The file really is in the folder the dialog starts from, so the refusal below concerns its
  // extension and not a missing file.
  Touch(hostRoot + "/other", "notes.txt");
  ASSERT_NE(nullptr, VNMaddAlias(session, "AAA", "", other.c_str()));
  FSINFO* fs = Forms();
  fs->curPath = FSfindPath(fs, ":AAA:");
  CollectErrors();
  std::string folderAfterJump, aliasAfterJump;
  // The first OK is refused and the dialog stays open for the second name, which carries an alias
  // other than the current :AAA:.
  ui::AddDialogRule({"Select File", 0},
                    {ui::TypeInto(edt1, "notes.txt"), ui::PressButton(IDOK), ui::TypeInto(edt1, ":WORK:ORDERS.fsl"),
                     ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(1, FSfileSelect(desk->window(), fs));
  // Exactly one report means the first name was refused and the second raised nothing.
  ASSERT_EQ(1u, errors.size());
  EXPECT_NE(std::string::npos, errors[0].find("Invalid file extension for this file type.")) << errors[0];
  EXPECT_NE(std::string::npos, errors[0].find(".txt")) << errors[0];
  EXPECT_STREQ(":WORK:ORDERS.fsl", fs->fileName) << "the jump makes :WORK: the current entry";
  FSdestroyFSinfo(fs);
}

}  // namespace fcdialogs_test
