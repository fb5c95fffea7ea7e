// The settings store, the private directory's clean-up, directory validation, and the
// project catalogue with its enumeration and the document-window list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "coresvc/fastmem.h"
#include "directories.h"
#include "regkeys.h"
#include "deskrun/project.h"
#include "deskrun/settings.h"
#include "win32/file.h"
#include "win32/headless.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace project_test {

using deskrun::SettingsStore;

// Follows one section through two stores, 0 being the working one and 1 the global one. The steps
// build on each other: what Get answers depends on which stores hold "Desktop" at that moment, so
// a Put that is moved or dropped changes the expectations below it.
TEST(SettingsStore, SectionsKeysAndStores) {
  SettingsStore s;
  EXPECT_TRUE(s.Put("Desktop", "Title", "Global title", 1));
  EXPECT_TRUE(s.Put("desktop", "Color", "Blue", 1));
  // Section and key names compare without regard to case, so the two Put calls above fill one
  // section with two pairs, Title and Color.
  EXPECT_EQ("Blue", s.Get("DESKTOP", "color").value());
  // A key only the global store holds, written to the working store: the working store's
  // section is found first, and only it is searched.
  EXPECT_TRUE(s.Put("Desktop", "Color", "Red", 0));
  EXPECT_EQ("Red", s.Get("Desktop", "Color").value());
  EXPECT_FALSE(s.Get("Desktop", "Title").has_value());
  // A null key asks only whether the section exists, without naming a pair in it.
  EXPECT_TRUE(s.Get("Desktop", nullptr).has_value());
  EXPECT_FALSE(s.Get("Nothing", nullptr).has_value());
  // Replacing keeps one pair; removing the last key removes the section from that store only.
  EXPECT_TRUE(s.Put("Desktop", "COLOR", "Green", 0));
  ASSERT_EQ(1u, s.store(0).size());
  EXPECT_EQ(1u, s.store(0)[0].pairs.size());
  // An empty value deletes the pair. Color was the only key left in store 0, so the section goes
  // with it and no longer hides Title in store 1.
  EXPECT_TRUE(s.Put("Desktop", "Color", "", 0));
  EXPECT_TRUE(s.store(0).empty());
  EXPECT_EQ("Global title", s.Get("Desktop", "Title").value());
  // With no such section in the store there is nothing for a null value to act on, and Put reports
  // that with false.
  EXPECT_FALSE(s.Put("Missing", "Key", nullptr, 0));
  // The index-th pair, and the copy into a buffer that must be longer than the value.
  std::string k, v;
  // Indexes start at zero: Title is 0 and Color is 1, so 2 is past the end. Color still reads Blue
  // because Red and Green went to store 0 only.
  EXPECT_TRUE(s.KeyAt("Desktop", 1, k, v));
  EXPECT_EQ("Color", k);
  EXPECT_EQ("Blue", v);
  EXPECT_FALSE(s.KeyAt("Desktop", 2, k, v));
  char buffer[8];
  EXPECT_EQ(0, s.GetInto("Desktop", "Color", buffer, 4));  // exactly the value's length
  // Four characters and the terminating zero make five, the smallest size that succeeds for
  // "Blue".
  EXPECT_EQ(1, s.GetInto("Desktop", "Color", buffer, 5));
  EXPECT_STREQ("Blue", buffer);
}

TEST(PrivateDirectory, NumberedTablesAreRecognisedExactly) {
  struct Case {
    const char* name;
    bool temporary;
  } cases[] = {
      {"ERRORS1.DB", true},   {"ERRORSX.DB", false},      {"ERROR12.DB", true},    {"errors7.dbf", true},
      {"ERRORS.DB", false},   {"ERRORLOG2012.DB", false}, {"_QSQL3.DB", true},     {"_QSQLX3.DB", false},
      {"CHANGED12.DB", true}, {"CHANGE99.DB", true},      {"CHANGES.DB", false},   {"KEYVIOL1.TXT", false},
      {"PROBLEM2.DB", true},  {"PROBLEMS.DB", false},     {"MYERRORS1.DB", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.temporary, deskrun::IsNumberedTemporaryTable(c.name)) << c.name;
}

// Takes the place of real deletion: ClearPrivateTables calls the two overrides, which only note
// what they were asked to remove. Sets make the comparison independent of the order in which the
// directory is read, but they would also hide a path reported twice.
struct RecordingRemover : deskrun::TemporaryFileRemover {
  std::set<std::string> tables, files;
  // A bar cannot occur in a Windows file name, so path and driver can be joined into one string
  // and checked together.
  void DeleteTable(const std::string& path, const char* driver) override { tables.insert(path + "|" + driver); }
  void DeleteFile(const std::string& path) override { files.insert(path); }
};

// Leaves an empty file at the path, cutting an existing one to nothing. A failed ASSERT returns
// from this helper only, so the calling test carries on after it.
void touch(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
  CloseHandle(h);
}

TEST(PrivateDirectory, ClearingTouchesOnlyTheTemporaryFilesInside) {
  // The result is ignored on purpose of the setup: a folder that already exists makes the call
  // fail, and that is just as good here.
  CreateDirectoryA("C:\\priv", nullptr);
  CreateDirectoryA("C:\\priv\\__sub", nullptr);
  for (const char* name : {"ANSWER.DB", "answer.dbf", "ERRORS1.DB", "ERRORSX.DB", "ERROR12.DB", "ERRORLOG2012.DB",
                           "__qbe1.tmp", "work.ftl", "orders.DB", "MyAnswer.DB", "report.tlx"})
    touch(std::string("C:\\priv\\") + name);
  // Both this file and its folder have names that begin with two underscores, yet neither is in
  // the expected sets. That shows the clean-up stays with the files directly in the directory and
  // does not descend.
  touch("C:\\priv\\__sub\\__inner.tmp");
  RecordingRemover r;
  deskrun::ClearPrivateTables("C:\\priv", r);
  // The answer tables are expected as "answer.DB" and "answer.DBF" although the files were created
  // as ANSWER.DB and answer.dbf, so their paths do not follow the spelling on disk. Numbered
  // tables do keep it. The extension picks the driver: DBF goes to DBASE, DB to VANDREL.
  std::set<std::string> tables = {"C:\\priv\\answer.DB|VANDREL", "C:\\priv\\answer.DBF|DBASE",
                                  "C:\\priv\\ERRORS1.DB|VANDREL", "C:\\priv\\ERROR12.DB|VANDREL"};
  EXPECT_EQ(tables, r.tables);
  // Names with a leading double underscore and .ftl files are not tables, so they go through
  // DeleteFile, which takes no driver. The .tlx report matches neither rule and stays.
  std::set<std::string> files = {"C:\\priv\\__qbe1.tmp", "C:\\priv\\work.ftl"};
  EXPECT_EQ(files, r.files);

  RecordingRemover none;
  // A folder that does not exist and an empty path must both end without a single call to the
  // remover.
  deskrun::ClearPrivateTables("C:\\no such folder", none);
  deskrun::ClearPrivateTables("", none);
  EXPECT_TRUE(none.tables.empty() && none.files.empty());
}

TEST(Directories, ValidationOfDrivesAndFolders) {
  CreateDirectoryA("C:\\valid", nullptr);
  CreateDirectoryA("C:\\valid\\sub", nullptr);
  struct Case {
    const char* text;
    // True only in rows that are expected to be valid, so no invalid row asks for a report.
    bool report;
    int answer;
    // The text as the call leaves it, since ValidateDirectoryText edits its argument. Leading
    // blanks go, and a kDirectoryCompleted answer means the full path was put in place of the
    // text, as with "C:\valid\sub\.." becoming "C:\valid". Invalid texts come back as they were
    // typed.
    const char* after;
  } cases[] = {
      {"C:\\valid", false, deskrun::kDirectoryValid, "C:\\valid"},
      {"C:\\valid", true, deskrun::kDirectoryValid, "C:\\valid"},
      {"   C:\\valid", false, deskrun::kDirectoryValid, "C:\\valid"},
      {"c:\\VALID\\", false, deskrun::kDirectoryValid, "c:\\VALID\\"},  // differs only in case
      {"C:\\valid\\sub\\..", false, deskrun::kDirectoryCompleted, "C:\\valid"},
      {"C:\\missing", false, deskrun::kDirectoryInvalid, "C:\\missing"},
      {"C:", true, deskrun::kDirectoryValid, "C:"},
      {"C:\\", false, deskrun::kDirectoryValid, "C:\\"},
      {"Q:", false, deskrun::kDirectoryInvalid, "Q:"},
      {"abc", false, deskrun::kDirectoryInvalid, "abc"},
      {":nocolon", false, deskrun::kDirectoryInvalid, ":nocolon"},
      {"", false, deskrun::kDirectoryInvalid, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.answer, deskrun::ValidateDirectoryText(nullptr, text, c.report)) << c.text;
    EXPECT_EQ(c.after, text) << c.text;
  }
  EXPECT_TRUE(deskrun::CanWriteInDirectory("C:\\valid"));
  // The write probe must not leave its file in the user's directory.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\valid\\WritTest.$Z$"));
}

// Fills in the name but not the path, which AddItem has to work out. Clearing the whole struct
// first matters twice: members not set here are zero, and since at most size minus one characters
// are copied, the name always ends in a zero. An x of -1 stands for no position.
ProjCatItem itemOf(const char* name, LONG flag = 0, LONG x = -1, LONG y = -1) {
  ProjCatItem item;
  std::memset(&item, 0, sizeof item);
  std::strncpy(item.name, name, sizeof item.name - 1);
  item.positionFlag = flag;
  item.fileObject = 1;
  item.x = x;
  item.y = y;
  return item;
}

TEST(ProjectCatalogue, AddMoveRemoveAndTheCapacity) {
  deskrun::StartupOptions o;
  deskrun::DesktopProject p(nullptr, &o, nullptr, nullptr);
  // AddItem answers 1 for a new item and for a listed one alike, so only the count below shows
  // that the three calls made a single entry.
  EXPECT_EQ(1, p.AddItem(itemOf("C:\\w\\a.fsl")));
  EXPECT_EQ(1, p.AddItem(itemOf("c:\\W\\A.FSL", 1, 10, 20)));  // same full path: takes the position
  // The -1 in x marks the whole position as not given: the y of 5 is dropped too, and the item
  // stays at 10, 20.
  EXPECT_EQ(1, p.AddItem(itemOf("C:\\w\\a.fsl", 1, -1, 5)));   // x -1 keeps it
  ASSERT_EQ(1, p.catalogCount());
  EXPECT_EQ(10, p.catalogItem(0).x);
  EXPECT_EQ(20, p.catalogItem(0).y);
  EXPECT_EQ(0, p.RemoveItem("C:\\w\\other.fsl"));
  // Renaming changes the path the item is looked up by; the removal by the new name, in other
  // case, depends on it.
  EXPECT_TRUE(p.RenameItem("C:\\w\\a.fsl", "C:\\w\\b.fsl"));
  EXPECT_STREQ("C:\\w\\b.fsl", p.catalogItem(0).path);
  EXPECT_EQ(1, p.RemoveItem("C:\\W\\B.FSL"));
  EXPECT_EQ(0, p.catalogCount());

  // The count must be 0 before this loop, or the capacity would be reached early and the ASSERT
  // would stop the test.
  for (int i = 0; i < deskrun::kCatalogCapacity; i++)
    ASSERT_EQ(1, p.AddItem(itemOf(("C:\\w\\f" + std::to_string(i) + ".fsl").c_str())));
  EXPECT_EQ(0, p.AddItem(itemOf("C:\\w\\one too many.fsl")));  // "The folder is full."
  EXPECT_EQ(deskrun::kCatalogCapacity, p.catalogCount());
  // The search for a listed item has to come before the check for room. The other way round,
  // nothing could be moved in a full catalogue.
  EXPECT_EQ(1, p.AddItem(itemOf("C:\\w\\f7.fsl", 1, 3, 4))) << "an item already listed still moves";
}

// Walks the enumeration to its end: null starts it, each further call hands the last iterator
// back, and a null answer ends it. The name is copied into a string before the next call, because
// the iterator must not be read after it has been handed back.
std::vector<std::string> enumerate(deskrun::DesktopProject& p, std::vector<LONG>* privateMarks = nullptr) {
  std::vector<std::string> out;
  for (deskrun::CatalogIterator* it = p.Enumerate(nullptr); it; it = p.Enumerate(it)) {
    out.push_back(it->item.name);
    // Adds two marks into one number: 0 when neither is set, 2 when both are. The order test
    // expects 0 for a file of the working directory and 2 for one of the private directory.
    if (privateMarks) privateMarks->push_back(it->item.kept + it->item.isPrivate);
  }
  return out;
}

TEST(ProjectCatalogue, EnumerationOrder) {
  CreateDirectoryA("C:\\work", nullptr);
  CreateDirectoryA("C:\\work\\sub", nullptr);
  CreateDirectoryA("C:\\tmpp", nullptr);
  for (const char* f :
       {"C:\\work\\b.fsl", "C:\\work\\__hidden.db", "C:\\work\\listed.fsl", "C:\\tmpp\\answer.db", "C:\\tmpp\\__x.db"})
    touch(f);
  deskrun::StartupOptions o;
  o.workingDirectory = "C:\\work";
  o.privateDirectory = "C:\\tmpp";
  deskrun::DesktopProject p(nullptr, &o, nullptr, nullptr);
  // This file is never created by the test, yet it is expected in the enumeration: catalogue items
  // are listed without regard to what is on disk.
  p.AddItem(itemOf("C:\\elsewhere\\doc.rsl"));
  p.AddItem(itemOf("C:\\work\\listed.fsl"));
  std::vector<LONG> marks;
  std::vector<std::string> names = enumerate(p, &marks);
  // The catalogue first, then the working directory's files by bare name, then the private
  // directory's by full path; "__" names and catalogued files are skipped.
  ASSERT_EQ(4u, names.size());
  EXPECT_EQ("C:\\elsewhere\\doc.rsl", names[0]);
  EXPECT_EQ("C:\\work\\listed.fsl", names[1]);
  EXPECT_EQ("b.fsl", names[2]);
  EXPECT_EQ("C:\\tmpp\\answer.db", names[3]);
  EXPECT_EQ(0, marks[2]);
  EXPECT_EQ(2, marks[3]);

  // The same directory for both: only the working directory's files.
  deskrun::StartupOptions same;
  // A second pass over the same folder would list its files twice. This project has no catalogue
  // items either, so listed.fsl now comes by its bare name.
  same.workingDirectory = same.privateDirectory = "C:\\work";
  deskrun::DesktopProject q(nullptr, &same, nullptr, nullptr);
  EXPECT_EQ((std::vector<std::string>{"b.fsl", "listed.fsl"}), [&] {
    auto v = enumerate(q);
    // The order in which a directory is read is not promised, so the names are sorted before the
    // comparison.
    std::sort(v.begin(), v.end());
    return v;
  }());

  // Finding answers catalogue items only.
  deskrun::CatalogIterator* found = p.FindItem("c:\\WORK\\listed.fsl");
  ASSERT_NE(nullptr, found);
  EXPECT_STREQ("C:\\work\\listed.fsl", found->item.path);
  // The iterator FindItem answers belongs to the caller and is released with fastfree, not with
  // delete.
  fastfree(found);
  EXPECT_EQ(nullptr, p.FindItem("C:\\work\\b.fsl"));
}

// Keeps the count in the window's own user data, which starts at zero, so one procedure serves
// both windows and each can be checked separately.
LRESULT CALLBACK countingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 7) SetWindowLongPtrA(w, GWLP_USERDATA, GetWindowLongPtrA(w, GWLP_USERDATA) + 1);
  return DefWindowProcA(w, m, wp, lp);
}

TEST(ProjectWindows, ListKeptAcrossProjectsAndBroadcast) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = countingProc;
  wc.lpszClassName = "DeskrunTestDoc";
  RegisterClassA(&wc);
  HWND a =
      CreateWindowExA(0, "DeskrunTestDoc", "a", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b =
      CreateWindowExA(0, "DeskrunTestDoc", "b", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  deskrun::DesktopProject p(nullptr, nullptr, nullptr, nullptr);
  p.AddWindow(a);
  p.AddWindow(b);
  // A window already listed is not added again. If it were, the broadcast would reach it twice and
  // its count would be 2.
  p.AddWindow(a);
  EXPECT_EQ(2u, p.windows().size());
  // No message loop runs before the counts are read, so Broadcast must have delivered the message
  // by the time it returns.
  p.Broadcast(WM_USER + 7, 0, 0);
  EXPECT_EQ(1, GetWindowLongPtrA(a, GWLP_USERDATA));
  EXPECT_EQ(1, GetWindowLongPtrA(b, GWLP_USERDATA));
  // Destroyed while the first project still lists it, so that the list handed to the next project
  // holds one handle that is no longer a window.
  DestroyWindow(b);
  std::vector<HWND> keep = p.windows();
  deskrun::DesktopProject next(nullptr, nullptr, nullptr, &keep);
  EXPECT_EQ(std::vector<HWND>{a}, next.windows()) << "windows that are gone are not kept";
  next.RemoveWindow(a);
  EXPECT_TRUE(next.windows().empty());
  DestroyWindow(a);
}

}  // namespace project_test

namespace project_test {

// The texts of the message boxes shown since the last call.
std::vector<std::string> shownTexts() {
  std::vector<std::string> texts;
  // Taking the log also empties it, so a call whose result is dropped serves to clear it before
  // the step under test.
  for (const auto& box : vrplat::headless::TakeMessageBoxLog()) texts.push_back(box.text);
  return texts;
}

TEST(Directories, StartDirectoriesFallBack) {
  CreateDirectoryA("C:\\proj", nullptr);
  shownTexts();
  deskrun::StartupOptions o;
  o.workingDirectory = "C:\\deleted folder";
  o.privateDirectory = "c:\\proj\\";
  o.engineConfigFile = "C:\\missing.cfg";
  // Corrects the options in place: a setting that cannot be used is emptied for a later step to
  // fill, and a good directory is rewritten in its full form. Comparing the whole list afterwards
  // also checks the order of the messages and that the private directory caused none.
  deskrun::ChooseStartDirectories(o, nullptr);
  EXPECT_EQ("", o.engineConfigFile);
  EXPECT_EQ("", o.workingDirectory);
  EXPECT_EQ("C:\\proj", o.privateDirectory) << "full form, no trailing backslash";
  EXPECT_EQ((std::vector<std::string>{"ZQE config filename is invalid. Using default.",
                                      "Working directory is invalid or undefined. Using startup directory instead."}),
            shownTexts());
  // The second half of the pair: it fills what ChooseStartDirectories left empty, so it has to run
  // after it.
  deskrun::CompleteStartDirectories(o, "C:\\proj");
  EXPECT_EQ("C:\\proj", o.workingDirectory) << "the start-up folder";

  // With nothing set at all, a private directory must still be found, one that exists and has no
  // trailing backslash.
  deskrun::StartupOptions t;
  deskrun::CompleteStartDirectories(t, "C:\\proj");
  EXPECT_FALSE(t.privateDirectory.empty());
  EXPECT_NE('\\', t.privateDirectory.back());
  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(t.privateDirectory.c_str()) & FILE_ATTRIBUTE_DIRECTORY);

  deskrun::WriteDirectoriesBack(o);
  EXPECT_EQ("C:\\proj", deskrun::RegistryDirectory("WorkDir"));
  deskrun::StartupOptions kept = o;
  kept.workingDirectory = "C:\\other";
  // Suppresses the write-back, so "C:\other" is not stored and WorkDir still reads what the call
  // before it wrote.
  kept.keepDirectories = true;
  deskrun::WriteDirectoriesBack(kept);
  EXPECT_EQ("C:\\proj", deskrun::RegistryDirectory("WorkDir"));
  // "WorkDir" naming a folder that is gone falls back again, and says so.
  deskrun::StartupOptions next;
  // The folder goes while WorkDir still names it. The options are empty, so the stored name is the
  // one that is tried and rejected.
  RemoveDirectoryA("C:\\proj");
  shownTexts();
  deskrun::ChooseStartDirectories(next, nullptr);
  EXPECT_EQ("", next.workingDirectory);
  std::vector<std::string> told = shownTexts();
  // Looks for one text instead of comparing the list, as the stored private directory was the same
  // folder and may be reported beside it.
  EXPECT_NE(told.end(), std::find(told.begin(), told.end(),
                                  "Working directory is invalid or undefined. Using startup directory instead."));
}

TEST(Directories, AFirstStartTakesTheDefaultsWithoutAMessage) {
  // Nothing names either directory: no switch and no value written back yet.
  for (const char* which : {"WorkDir", "PrivDir"}) {
    // Each directory is the default value of a subkey of its own, so deleting the subkey clears
    // it. The test before this one writes such values.
    std::string key = std::string(deskrun::kConfigurationKey) + "\\" + which;
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  }
  ASSERT_EQ("", deskrun::RegistryDirectory("WorkDir"));
  ASSERT_EQ("", deskrun::RegistryDirectory("PrivDir"));
  shownTexts();
  deskrun::StartupOptions o;
  deskrun::ChooseStartDirectories(o, nullptr);
  // Having no name is not an error. Only a name that turns out to be unusable is worth a message.
  EXPECT_TRUE(shownTexts().empty());
  CreateDirectoryA("C:\\start", nullptr);
  deskrun::CompleteStartDirectories(o, "C:\\start");
  EXPECT_EQ("C:\\start", o.workingDirectory) << "the start-up folder";
  EXPECT_FALSE(o.privateDirectory.empty()) << "the temporary folder";
  // A value written back that names a folder since removed is reported.
  HKEY key = nullptr;
  std::string priv = std::string(deskrun::kConfigurationKey) + "\\PrivDir";
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, priv.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  // A null name writes the key's default value. Its 8 bytes are the seven characters of "C:\gone"
  // and the terminating zero.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\gone"), 8);
  RegCloseKey(key);
  deskrun::StartupOptions again;
  deskrun::ChooseStartDirectories(again, nullptr);
  // The stored name has been read by now; left in place it would reach later tests. WorkDir is
  // still unset, so the one message expected is about the private directory.
  RegDeleteKeyA(HKEY_CURRENT_USER, priv.c_str());
  EXPECT_EQ((std::vector<std::string>{"Private directory is invalid or undefined. Using temporary directory instead."}),
            shownTexts());
}

}  // namespace project_test
