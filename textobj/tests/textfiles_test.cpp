// The file commands of a form at its active Text object: copy to and cut to a text-object file,
// paste from one or from a plain text file.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "coresvc/fsselect.h"
#include "layoutrt/commands.h"
#include "layoutrt/field.h"
#include "testsupport/hostfiles.h"
#include "textfixture.h"
#include "vrplat/hostpath.h"

namespace textfiles_test {
using namespace textfixture;

const char* gChosen = nullptr;
int chooseFile(HWND, FSINFO* record) {
  if (!gChosen) return 0;
  std::strcpy(record->fileName, gChosen);
  return 1;
}

class TextFiles : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    host = vrtest::MakeScratchFolder("vrtf");
    ASSERT_FALSE(host.empty());
    FSsetSelectSeam(chooseFile);
  }
  void TearDown() override {
    FSsetSelectSeam(nullptr);
    gChosen = nullptr;
    TextTest::TearDown();
    vrtest::RemoveScratchFolder(host);
  }
  int command(UIManager* d, std::uint32_t id, const char* file) {
    const std::string name = vrplat::DosPathOf(host + "/" + file);
    gChosen = name.c_str();
    const int rc = FMformCommand(d, id, 0);
    gChosen = nullptr;
    return rc;
  }
  std::string bytes(const char* file) {
    std::ifstream in(host + "/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void selectAll(TEXTOBJ* t) {
    esMoveCaretTo(&t->store, 0, 0);
    esMoveCaretTo(&t->store, 1, esTextSize(&t->store));
  }
  std::string host;
};

TEST_F(TextFiles, TheActiveTextsSelectionIsCopiedAndCutToAFileAndPastedBack) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  TEXTOBJ* t = text(page, "Hello there");
  FMrecord(d)->activeObject = t;
  selectAll(t);
  ASSERT_EQ(0, command(d, 30660, "copy.vtx"));
  EXPECT_EQ("Hello there", all(&t->store)) << "a copy leaves the text";
  const std::string file = bytes("copy.vtx");
  ASSERT_GT(file.size(), 70u);
  EXPECT_EQ(0, file.compare(0, 21, "Kaldorn Standard File"));
  EXPECT_NE(std::string::npos, file.find("Hello there", 70));

  selectAll(t);
  ASSERT_EQ(0, command(d, 30659, "cut.vtx"));
  EXPECT_EQ("", all(&t->store)) << "the selection was deleted";
  EXPECT_EQ(file, bytes("cut.vtx"));

  ASSERT_EQ(0, command(d, 30662, "copy.vtx"));
  EXPECT_EQ("Hello there", all(&t->store));
  // A plain file replaces the whole of a text that is not being edited.
  std::ofstream(host + "/plain.txt", std::ios::binary) << "Good day";
  esMoveCaretTo(&t->store, 0, 5);
  ASSERT_EQ(0, command(d, 30662, "plain.txt"));
  EXPECT_EQ("Good day", all(&t->store));
  // Without an active object nothing is written or read.
  FMrecord(d)->activeObject = nullptr;
  EXPECT_EQ(0, command(d, 30660, "none.vtx"));
  EXPECT_EQ("", bytes("none.vtx"));
  EXPECT_EQ(33026, FMwriteTextFile(d, nullptr, 0));
  EXPECT_EQ(33026, FMreadTextFile(d, nullptr));
}

// A write that fails half-way (the file may grow no further) answers the failure and leaves the
// file that was there whole, with no scratch file beside it.
TEST_F(TextFiles, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  TEXTOBJ* t = text(page, "Hello there");
  FMrecord(d)->activeObject = t;
  selectAll(t);
  ASSERT_EQ(0, command(d, 30660, "kept.vtx"));
  const std::string before = bytes("kept.vtx");
  ASSERT_FALSE(before.empty());

  t = text(page, std::string(60000, 'x').c_str());
  FMrecord(d)->activeObject = t;
  selectAll(t);
  rlimit was{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &was));
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = was;
  small.rlim_cur = 4096;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  const int rc = command(d, 30660, "kept.vtx");
  setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(0, rc) << "the failure is answered";
  EXPECT_EQ(before, bytes("kept.vtx")) << "the old file is whole";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(host)) files += entry.is_regular_file();
  EXPECT_EQ(1, files) << "no scratch file stays";
  // Written whole, the new text takes the file's place.
  ASSERT_EQ(0, command(d, 30660, "kept.vtx"));
  EXPECT_NE(std::string::npos, bytes("kept.vtx").find(std::string(1000, 'x')));
}
}  // namespace textfiles_test
