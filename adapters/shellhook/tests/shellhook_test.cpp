// The document menu over selections of files, and the registration of the document types under
// a scratch data folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shellhook.h"
#include "testsupport/child.h"
#include "testsupport/hostfiles.h"

namespace shellhook_test {

using shellhook::DocumentMenu;

const std::vector<std::string> kTableItems = {"&Info Structure", "Res&tructure",  "&Add",          "&Subtract",
                                              "&Empty",          "Table &Copy",   "Table Re&name", "Table De&lete",
                                              "E&xport",         "S&ort"};

std::vector<std::string> Texts(const DocumentMenu& m) {
  std::vector<std::string> out;
  for (const auto& i : m.items) out.push_back(i.text);
  return out;
}

using Calls = std::vector<std::pair<int, std::string>>;
Calls Invoke(const DocumentMenu& m, unsigned offset, HRESULT* hr, const char* text = nullptr) {
  Calls calls;
  *hr = shellhook::InvokeMenu(m, text, offset, [&](int id, const std::string& f) {
    calls.push_back({id, f});
    return true;
  });
  return calls;
}

// Which items a selection offers, and what choosing the first of them calls.
TEST(DocumentMenu, TheItemsASelectionOffersAndTheActionsTheyCall) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> items;
    Calls first;  // the calls of the item at offset 0
  };
  const Case cases[] = {
      {"a report", {"/w/sales.rsl"}, {"&Print"}, {{113, "/w/sales.rsl"}}},
      {"a report in capitals", {"/w/REPORT.RSL"}, {"&Print"}, {{113, "/w/REPORT.RSL"}}},
      {"a delivered report", {"/w/sales.rdl"}, {"&Print"}, {{113, "/w/sales.rdl"}}},
      {"a table: no Run", {"/w/orders.db"}, kTableItems, {{114, "/w/orders.db"}}},
      {"two tables, in selection order", {"/w/b.dbf", "/w/a.db"}, kTableItems, {{114, "/w/b.dbf"}, {114, "/w/a.db"}}},
      {"a form", {"/w/f.fsl"}, {}, {}},
      {"a delivered form", {"/w/f.fdl"}, {}, {}},
      {"a script", {"/w/s.ssl"}, {}, {}},
      {"a delivered script", {"/w/s.sdl"}, {}, {}},
      {"a library", {"/w/l.lsl"}, {}, {}},
      {"a query", {"/w/q.qbe"}, {}, {}},
      {"an SQL file", {"/w/q.sql"}, {}, {}},
      {"a data model", {"/w/m.dm"}, {}, {}},
      {"a table and a report: Run alone is common", {"/w/a.db", "/w/r.rsl"}, {}, {}},
      {"a delivered library", {"/w/l.ldl"}, {}, {}},
      {"a string list", {"/w/s.vnr"}, {}, {}},
      {"a foreign file", {"/w/a.db", "/w/notes.txt"}, {}, {}},
      {"no extension", {"/w/README"}, {}, {}},
      {"a dot in the folder only", {"/w.db/README"}, {}, {}},
      {"nothing selected", {}, {}, {}},
  };
  for (const Case& c : cases) {
    DocumentMenu m;
    EXPECT_EQ(int(c.items.size()), shellhook::QueryMenu(&m, c.files)) << c.what;
    EXPECT_EQ(c.items, Texts(m)) << c.what;
    HRESULT hr = E_FAIL;
    EXPECT_EQ(c.first, Invoke(m, 0, &hr)) << c.what;
    EXPECT_EQ(S_OK, hr) << c.what;
  }
}

TEST(DocumentMenu, EachTableItemCallsItsOwnAction) {
  DocumentMenu m;
  ASSERT_EQ(10, shellhook::QueryMenu(&m, {"/w/a.db"}));
  const int expected[10] = {114, 115, 116, 118, 117, 119, 120, 121, 125, 126};
  for (unsigned i = 0; i < 10; ++i) {
    HRESULT hr = E_FAIL;
    EXPECT_EQ((Calls{{expected[i], "/w/a.db"}}), Invoke(m, i, &hr)) << m.items[i].text;
    EXPECT_EQ(40004 + int(i), m.items[i].commandId);
  }
}

// 300 files: the first 256 take part. A verb as text, or an offset of 256, fails and calls
// nothing; an offset where nothing was offered calls nothing.
TEST(DocumentMenu, TheSelectionsLimitAndTheVerbsRefused) {
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("/w/t" + std::to_string(i) + ".db");
  many[280] = "/w/notes.txt";  // past the limit: it does not take part
  DocumentMenu m;
  ASSERT_EQ(10, shellhook::QueryMenu(&m, many));
  HRESULT hr = E_FAIL;
  const Calls calls = Invoke(m, 9, &hr);
  ASSERT_EQ(256u, calls.size());
  EXPECT_EQ((std::pair<int, std::string>{126, "/w/t255.db"}), calls.back());
  EXPECT_TRUE(Invoke(m, 256, &hr).empty());
  EXPECT_EQ(E_FAIL, hr);
  EXPECT_TRUE(Invoke(m, 0, &hr, "print").empty());
  EXPECT_EQ(E_FAIL, hr);
  EXPECT_TRUE(Invoke(m, 10, &hr).empty());
  EXPECT_EQ(S_OK, hr);
}

// ---- registration ----------------------------------------------------------------------------

void Write(const std::string& path, const std::string& text) {
  std::string dir = path.substr(0, path.find_last_of('/'));
  std::system(("mkdir -p '" + dir + "'").c_str());
  std::ofstream(path, std::ios::binary) << text;
}

// Every file under a folder, by its path below it, with its bytes.
void Snapshot(const std::string& root, const std::string& below, std::map<std::string, std::string>* out) {
  DIR* d = opendir((root + below).c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = below + "/" + name;
    struct stat st{};
    stat((root + path).c_str(), &st);
    if (S_ISDIR(st.st_mode)) Snapshot(root, path, out);
    else
      (*out)[path] = vrtest::ReadHostFile(root + path);
  }
  closedir(d);
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* scratch = std::getenv("VANDREL_HOME");
    home = std::string(scratch ? scratch : "/tmp") + "/xdg-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + home + "'").c_str());
    mkdir(home.c_str(), 0700);
  }
  std::string home;
  const std::string module = "/opt/vandrel $1/shellhook.dll";
};

TEST_F(Registration, TheTypesIconsAndEntriesTwiceTheSame) {
  ASSERT_EQ(S_OK, shellhook::RegisterTypes(module, home));
  std::map<std::string, std::string> once, twice;
  Snapshot(home, "", &once);
  ASSERT_EQ(S_OK, shellhook::RegisterTypes(module, home));
  Snapshot(home, "", &twice);
  EXPECT_EQ(once, twice);
  EXPECT_EQ(16 + 5u, once.size()) << "the package, sixteen icons, three entries and the defaults";

  const std::string package = once["/mime/packages/vandrel.xml"];
  EXPECT_NE(std::string::npos,
            package.find("<mime-type type=\"application/x-vandrel-form\">\n    <comment>Vandrel Form</comment>\n"
                         "    <icon name=\"vandrel-document-103\"/>\n"
                         "    <glob pattern=\"*.fsl\" case-sensitive=\"false\"/>"));
  const std::string& icon = once["/icons/hicolor/48x48/mimetypes/vandrel-document-116.png"];
  EXPECT_EQ(0, icon.compare(0, 8, "\x89PNG\r\n\x1a\n"));

  // The open command quotes the program's path; the library and style-sheet types have none.
  const std::string open = once["/applications/vandrel.desktop"];
  EXPECT_NE(std::string::npos, open.find("\nExec=\"/opt/vandrel \\\\$1/deskrun\" -b %f\n")) << open;
  for (const char* none : {"library;", "library-delivered;", "style-sheet;", "printer-style-sheet;"})
    EXPECT_EQ(std::string::npos, open.find(std::string("application/x-vandrel-") + none)) << none;
  EXPECT_NE(std::string::npos, open.find("application/x-vandrel-form;"));
  for (const char* type : {"library", "library-delivered", "style-sheet", "printer-style-sheet"}) {
    EXPECT_NE(std::string::npos, package.find(std::string("type=\"application/x-vandrel-") + type + "\""));
  }
  // The verbs: the report's Print, the table's ten, each through the verb command.
  const std::string report = once["/applications/vandrel-report.desktop"];
  EXPECT_NE(std::string::npos, report.find("\nActions=verb40003;\n"));
  EXPECT_NE(std::string::npos,
            report.find("[Desktop Action verb40003]\nName=Print\nExec=\"/opt/vandrel \\\\$1/shellhook\" --verb 40003 %F\n"));
  const std::string table = once["/applications/vandrel-table.desktop"];
  EXPECT_NE(std::string::npos, table.find("\nActions=verb40004;verb40005;verb40006;verb40007;verb40008;verb40009;"
                                          "verb40010;verb40011;verb40012;verb40013;\n"));
  EXPECT_NE(std::string::npos, table.find("MimeType=application/x-vandrel-table;application/x-vandrel-dbase-table;"));
  EXPECT_NE(std::string::npos, once["/applications/mimeapps.list"].find("application/x-vandrel-form=vandrel.desktop;\n"));
}

TEST_F(Registration, APathTooLongOrAWriteThatFailsIsReported) {
  const std::string folder = "/" + std::string(228, 'p');  // with "/shellhook.dll": 243 characters
  ASSERT_EQ(243u, (folder + "/shellhook.dll").size());
  EXPECT_EQ(E_UNEXPECTED, shellhook::RegisterTypes(folder + "/shellhook.dll", home));
  std::map<std::string, std::string> files;
  Snapshot(home, "", &files);
  EXPECT_TRUE(files.empty()) << "nothing is written";
  EXPECT_EQ(S_OK, shellhook::RegisterTypes(folder.substr(1) + "/shellhook.dll", home)) << "242 characters";
  EXPECT_EQ(E_UNEXPECTED, shellhook::RegisterTypes("/opt/new\nline/shellhook.dll", home));
  EXPECT_EQ(E_UNEXPECTED, shellhook::RegisterTypes("shellhook.dll", home));
  // A data folder where a file stands in the way of the icons' folder.
  const std::string blocked = home + "/blocked";
  Write(blocked + "/icons", "not a folder");
  EXPECT_EQ(E_FAIL, shellhook::RegisterTypes(module, blocked));
}

// Removal takes away what is ours and nothing else: another program's ".db" type and its
// default stay, and a default line naming ours and another keeps the other.
TEST_F(Registration, UnregisteringRemovesOnlyWhatIsOurs) {
  const std::string other = "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
                            "<mime-type type=\"application/vnd.sqlite3\"><glob pattern=\"*.db\"/></mime-type></mime-info>\n";
  Write(home + "/mime/packages/other.xml", other);
  Write(home + "/applications/other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\n");
  Write(home + "/applications/mimeapps.list",
        "[Added Associations]\napplication/x-vandrel-table=other.desktop;\n"
        "[Default Applications]\napplication/vnd.sqlite3=other.desktop;\n");
  ASSERT_EQ(S_OK, shellhook::RegisterTypes(module, home));
  std::string list = vrtest::ReadHostFile(home + "/applications/mimeapps.list");
  EXPECT_NE(std::string::npos, list.find("application/vnd.sqlite3=other.desktop;\n"));
  EXPECT_NE(std::string::npos, list.find("application/x-vandrel-table=vandrel.desktop;\n"));
  // The user later lists another program beside ours for the reports.
  Write(home + "/applications/mimeapps.list",
        list + "[Default Applications]\napplication/x-vandrel-report=vandrel.desktop;other.desktop;\n");

  ASSERT_EQ(S_OK, shellhook::UnregisterTypes(home));
  std::map<std::string, std::string> left;
  Snapshot(home, "", &left);
  EXPECT_EQ(other, left["/mime/packages/other.xml"]);
  EXPECT_TRUE(left.count("/applications/other.desktop"));
  EXPECT_FALSE(left.count("/mime/packages/vandrel.xml"));
  EXPECT_FALSE(left.count("/applications/vandrel.desktop"));
  EXPECT_FALSE(left.count("/applications/vandrel-table.desktop"));
  EXPECT_FALSE(left.count("/icons/hicolor/48x48/mimetypes/vandrel-document-101.png"));
  EXPECT_EQ("[Added Associations]\napplication/x-vandrel-table=other.desktop;\n"
            "[Default Applications]\napplication/vnd.sqlite3=other.desktop;\n"
            "[Default Applications]\napplication/x-vandrel-report=other.desktop;\n",
            left["/applications/mimeapps.list"]);
  EXPECT_EQ(S_OK, shellhook::UnregisterTypes(home)) << "nothing left to remove";
}

// The program and its output, run by the shell with the data folder set.
std::pair<int, std::string> RunShell(const std::string& home, const std::string& command) {
  const std::string line = "XDG_DATA_HOME='" + home + "' XDG_CURRENT_DESKTOP=GNOME " + command + " 2>&1";
  testsupport::ChildRun run = testsupport::RunShell(line);
  return {run.answer >= 128 ? -1 : run.answer, run.output};  // a signal that ended it is no exit code
}

std::string Program() {
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string self(path, n > 0 ? std::size_t(n) : 0);
  return self.substr(0, self.find_last_of('/')) + "/shellhook";
}

// After `shellhook --register` the environment's own tools know the types: a form file is of
// our type and opens with our entry; the library and style-sheet types have no opener.
TEST_F(Registration, TheEnvironmentsToolsKnowTheTypes) {
  ASSERT_EQ(0, RunShell(home, Program() + " --register").first);
  Write(home + "/work/order.fsl", "not a real form");
  Write(home + "/work/FONTS.FT", "not a real style sheet");
  EXPECT_EQ("application/x-vandrel-form\n", RunShell(home, "xdg-mime query filetype " + home + "/work/order.fsl").second);
  EXPECT_EQ("application/x-vandrel-style-sheet\n", RunShell(home, "xdg-mime query filetype " + home + "/work/FONTS.FT").second);
  EXPECT_EQ("vandrel.desktop\n", RunShell(home, "xdg-mime query default application/x-vandrel-form").second);
  for (const char* type : {"library", "library-delivered", "style-sheet", "printer-style-sheet"})
    EXPECT_EQ("", RunShell(home, std::string("xdg-mime query default application/x-vandrel-") + type).second) << type;
  ASSERT_EQ(0, RunShell(home, Program() + " --unregister").first);
  EXPECT_EQ("", RunShell(home, "xdg-mime query default application/x-vandrel-form").second);
}

// The verb command runs the document menu over the files and hands each file with an action to
// the desktop program beside it (`deskrun -b -verb:<dispatch id> files`, the selection in one
// start, no shell between); here a stand-in desktop that notes its arguments, beside a link of
// the program.
class VerbCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = Program().substr(0, Program().rfind('/'));
    folder = bin + "/shellhook_verb_test";
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    ASSERT_EQ(0, link(Program().c_str(), (folder + "/shellhook").c_str()));
    libraries = "LD_LIBRARY_PATH='" + bin + "' ";
    stand_in(0);
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
  // The stand-in desktop: one line of arguments a start, then the exit code.
  void stand_in(int exitCode) {
    Write(folder + "/deskrun", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + folder +
                                   "/starts'\necho >> '" + folder + "/starts'\nexit " + std::to_string(exitCode) +
                                   "\n");
    chmod((folder + "/deskrun").c_str(), 0755);
    std::remove((folder + "/starts").c_str());
  }
  std::pair<int, std::string> verb(const std::string& arguments) {
    return RunShell("/nonexistent", libraries + "'" + folder + "/shellhook' --verb " + arguments);
  }
  std::string starts() { return vrtest::ReadHostFile(folder + "/starts"); }
  std::string folder, libraries;
};

TEST_F(VerbCommand, EachFileGoesToTheDesktopsActionInSelectionOrder) {
  const auto refused = verb("40003 /w/a.fsl");
  EXPECT_EQ(2, refused.first);
  EXPECT_EQ("shellhook: the verb 40003 is not offered for these files\n", refused.second);
  EXPECT_EQ(2, verb("print /w/a.rsl").first);
  EXPECT_EQ("", starts()) << "nothing started for a refused verb";

  const auto print = verb("40003 /w/a.rsl '/w/my b.RDL'");
  EXPECT_EQ(0, print.first) << print.second;
  EXPECT_EQ("[-b][-verb:113][/w/a.rsl][/w/my b.RDL]\n", starts()) << "a name with a blank stays one argument";

  // Twelve tables, a table and a dBASE table in turn: one start carries them all, in order.
  stand_in(0);
  std::string twelve, expected = "[-b][-verb:126]";
  for (int i = 1; i <= 12; i++) {
    const std::string name = "/w/t" + std::to_string(i) + (i % 2 ? ".db" : ".dbf");
    twelve += " " + name;
    expected += "[" + name + "]";
  }
  EXPECT_EQ(0, verb("40013" + twelve).first);
  EXPECT_EQ(expected + "\n", starts());

  // A desktop that does not carry the verb out makes the command fail, and says so.
  stand_in(1);
  const auto failed = verb("40003 /w/a.rsl");
  EXPECT_EQ(3, failed.first);
  EXPECT_NE(std::string::npos, failed.second.find("&Print (action 113) was not carried out by the desktop"))
      << failed.second;
}

}  // namespace shellhook_test
