// The file dialogs of design documents (their record as the user sees it, what comes back) and
// the name functions: patterns matched against a path's file name, the default extension.
#include <cstring>
#include <string>

#include "coresvc/fsselect.h"
#include "layoutrt/designdialogs.h"
#include "lrttest.h"

namespace designdialogs_test {

struct Seen {
  int calls = 0;
  LONG type = 0, curKind = -1, curPath = -1;
  std::string proposed;
};
Seen gSeen;
const char* gAnswer = nullptr;
int gResult = 0;

// Stands in for the user of the save dialog: records what it was shown, answers with a name.
int answerSave(HWND, FSINFO* record) {
  ++gSeen.calls;
  gSeen.type = record->types ? record->types[0] : 0;
  gSeen.curKind = record->curKind;
  gSeen.curPath = record->curPath;
  gSeen.proposed = record->fileName;
  if (gAnswer) std::strcpy(record->fileName, gAnswer);
  return gResult;
}

class DesignDialogs : public lrttest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gSeen = Seen{};
    FSsetSelectSeam(answerSave);
  }
  void TearDown() override {
    FSsetSelectSeam(nullptr);
    EngineTest::TearDown();
  }
};

// The dialog offers the type's file kind first and proposes the buffer's name; the chosen name
// comes back, also after a cancel, and only a confirmed, non-empty one answers 1. Without the
// framework library a library's dialog keeps the record's own current alias.
TEST_F(DesignDialogs, TheSaveDialogOffersTheTypesKindAndHandsBackTheName) {
  struct Case {
    int designType;
    LONG fileType;
    const char* answer;
    int result, expected;
  } cases[] = {
      {1, 3, "C:\\WORK\\ORDERS.FSL", 1, 1},  {2, 4, "C:\\WORK\\SALES.RSL", 1, 1},
      {4, 6, "C:\\WORK\\FILL.SSL", 1, 1},    {5, 22, "C:\\WORK\\TOOLS.LSL", 1, 1},
      {1, 3, "C:\\WORK\\KEPT.FSL", 0, 0},    {1, 3, "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    gAnswer = c.answer;
    gResult = c.result;
    char name[FS_NAME_MAX] = "Untitled";
    FSINFO* plain = FScreateFSinfo(desk->window(), 6, 1, 0, 0);
    ASSERT_NE(plain, nullptr);
    const LONG ownAlias = plain->curPath;
    FSdestroyFSinfo(plain);
    EXPECT_EQ(SaveDesignDocumentDialog(desk->window(), desk->window(), name, c.designType), c.expected);
    EXPECT_EQ(gSeen.type, c.fileType);
    EXPECT_EQ(gSeen.curKind, 0);
    EXPECT_EQ(gSeen.curPath, ownAlias);
    EXPECT_EQ(gSeen.proposed, "Untitled");
    EXPECT_STREQ(name, c.answer);
  }
}

TEST(DesignDocumentNames, PatternsMatchTheFileNamePart) {
  const std::string tooLong = std::string(260, ' ') + "*.fsl";
  struct Case {
    const char* path;
    const char* patterns;
    int expected;
  } cases[] = {
      {"C:\\WORK\\ORDERS.FSL", "*.fsl;*.fdl", 1},
      {"C:\\WORK\\ORDERS.FDL", "*.fsl;*.fdl", 1},
      {"C:\\WORK\\ORDERS.RSL", "*.fsl;*.fdl", 0},
      {"C:\\FSL\\ORDERS.DB", "*.fsl *.fdl", 0},  // a folder's name is not the file's
      {"orders.fsl", "*.FSL", 1},
      {"C:\\WORK\\ORDERS.FSL", "", 0},
      {"C:\\WORK\\ORDERS.FSL", tooLong.c_str(), 0},  // too long a list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::string(c.patterns).substr(0, 20));
    EXPECT_EQ(MatchFileNamePatterns(c.path, c.patterns), c.expected);
  }
}

TEST(DesignDocumentNames, ADefaultExtensionGoesOnlyWhereNoneIsRecognised) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\WORK\\ORDERS", "C:\\WORK\\ORDERS.fsl"},
      {"C:\\WORK\\ORDERS.FSL", "C:\\WORK\\ORDERS.FSL"},
      {"C:\\WORK\\ORDERS.DB", "C:\\WORK\\ORDERS.DB"},
      {"C:\\WORK\\ORDERS.XYZQ", "C:\\WORK\\ORDERS.XYZQ.fsl"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char path[FS_NAME_MAX];
    std::strcpy(path, c.path);
    AppendDefaultExtension(path, sizeof path, "fsl fdl");
    EXPECT_STREQ(path, c.expected);
  }
  // A path that leaves no room for the extension stays as it is.
  std::string full(FS_NAME_MAX - 3, 'N');
  char path[FS_NAME_MAX];
  std::strcpy(path, full.c_str());
  AppendDefaultExtension(path, sizeof path, "fsl fdl");
  EXPECT_EQ(std::string(path), full);
}

}  // namespace designdialogs_test
