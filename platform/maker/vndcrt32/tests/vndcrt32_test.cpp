// The input-picture library: the pictures a field type gets, pictures added only when the
// registered checker finds them sound, and the assistant dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "maker/vndcrt32.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"

extern "C" {
void WINAPI SetPicChecker(PicCheckProc proc, void* data);
HPICCOLL WINAPI CreatePicCollection();
void WINAPI DestroyPicCollection(HPICCOLL collection);
int WINAPI GetArrayOfPicStruct(HPICCOLL collection, const char* fieldType, PicStruct** array, int* count);
int WINAPI CreateNewPic(HPICCOLL collection, const char* fieldType, const char* name, const char* picture,
                        const char* description, DWORD flags);
int WINAPI CreatePicAssistantDlg(HWND owner, const char* fieldType, HPICCOLL collection, char* picture);
}

namespace {
namespace ui = vrplat::uidriver;

// A checker for the tests: a picture with an unmatched bracket is unsound; every call is counted.
int WINAPI bracketChecker(void* data, const char* picture) {
  ++*static_cast<int*>(data);
  int depth = 0;
  for (const char* p = picture; *p; ++p) depth += *p == '[' ? 1 : *p == ']' ? -1 : 0;
  return depth == 0 ? 0 : 1;
}

class PictureCollections : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Install();
    SetPicChecker(bracketChecker, &checks);
    collection = CreatePicCollection();
    ASSERT_NE(nullptr, collection);
  }
  void TearDown() override {
    DestroyPicCollection(collection);
    SetPicChecker(nullptr, nullptr);
    ui::ClearDialogRules();
    vrplat::headless::ClearMessageBoxRules();
    vrplat::headless::TakeMessageBoxLog();
  }
  std::vector<std::string> pictures(const char* fieldType) {
    PicStruct* array = nullptr;
    int count = -1;
    EXPECT_EQ(PIC_OK, GetArrayOfPicStruct(collection, fieldType, &array, &count));
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(array[i].picture);
    return out;
  }
  HPICCOLL collection = nullptr;
  int checks = 0;
};

// Each kind of field gets its own pictures, each with a name and a description; an empty
// field type (an unbound field) gets all of them.
TEST_F(PictureCollections, EachFieldTypeGetsThePicturesThatSuitIt) {
  const auto all = pictures("");
  ASSERT_GE(all.size(), 8u);
  const auto text = pictures("A20"), number = pictures("N"), money = pictures("$"), date = pictures("D");
  EXPECT_FALSE(text.empty());
  EXPECT_FALSE(date.empty());
  EXPECT_EQ(number, money) << "money and numbers take the same pictures";
  std::set<std::string> seen;
  for (const auto* kind : {&text, &number, &date})
    for (const std::string& p : *kind) {
      EXPECT_TRUE(seen.insert(p).second) << p << " suits two kinds";
      EXPECT_NE(all.end(), std::find(all.begin(), all.end(), p)) << p;
    }
  EXPECT_EQ(std::find(text.begin(), text.end(), "#[#]/#[#]/##[##]"), text.end()) << "no date picture for text";
  PicStruct* array = nullptr;
  int count = 0;
  ASSERT_EQ(PIC_OK, GetArrayOfPicStruct(collection, "A20", &array, &count));
  for (int i = 0; i < count; ++i) {
    EXPECT_NE('\0', array[i].name[0]);
    EXPECT_NE('\0', array[i].description[0]);
  }
  EXPECT_EQ(0, checks) << "the built-in pictures need no check";
  EXPECT_EQ(PIC_BAD_ARGUMENT, GetArrayOfPicStruct(nullptr, "A20", &array, &count));
  EXPECT_EQ(nullptr, array);
  EXPECT_EQ(0, count);
}

// A picture is added for its field type only after the checker passes it; one the type has
// is not added twice; an unsound, empty or overlong one, or any without a checker, is refused.
TEST_F(PictureCollections, APictureIsAddedOnlyWhenTheCheckerPassesIt) {
  const std::size_t before = pictures("A10").size();
  EXPECT_EQ(PIC_OK, CreateNewPic(collection, "A10", "Part code", "&&-###", nullptr, 0));
  auto text = pictures("A10");
  ASSERT_EQ(before + 1, text.size());
  EXPECT_EQ("&&-###", text.back());
  const auto dates = pictures("D");
  EXPECT_EQ(dates.end(), std::find(dates.begin(), dates.end(), "&&-###")) << "its own type only";
  PicStruct* array = nullptr;
  int count = 0;
  GetArrayOfPicStruct(collection, "A10", &array, &count);
  EXPECT_STREQ("Part code", array[count - 1].name);
  EXPECT_STREQ("", array[count - 1].description);

  EXPECT_EQ(PIC_OK, CreateNewPic(collection, "A40", "Again", "&&-###", nullptr, 0));
  EXPECT_EQ(before + 1, pictures("A10").size()) << "not twice";
  // A picture without a name of its own is named by its text.
  EXPECT_EQ(PIC_OK, CreateNewPic(collection, "N", nullptr, "##.##", nullptr, 0));
  GetArrayOfPicStruct(collection, "N", &array, &count);
  EXPECT_STREQ("##.##", array[count - 1].name);

  const std::string overlong(PIC_TEXT_LIMIT + 1, '#');
  struct Refused {
    const char* picture;
    int rc;
  } refused[] = {{"[##", PIC_REFUSED}, {"", PIC_BAD_ARGUMENT}, {overlong.c_str(), PIC_BAD_ARGUMENT}};
  for (const Refused& r : refused) EXPECT_EQ(r.rc, CreateNewPic(collection, "A10", "x", r.picture, nullptr, 0)) << r.picture;
  EXPECT_EQ(PIC_BAD_ARGUMENT, CreateNewPic(nullptr, "A10", "x", "###", nullptr, 0));
  SetPicChecker(nullptr, nullptr);
  EXPECT_EQ(PIC_NO_CHECKER, CreateNewPic(collection, "A10", "x", "###", nullptr, 0));
  EXPECT_EQ(before + 1, pictures("A10").size());
}

// The assistant starts from the picture given; OK adds the picture typed and hands it back;
// an unsound one is refused with a message and the dialog stays; Cancel changes nothing.
TEST_F(PictureCollections, TheAssistantAddsThePictureTypedOrChangesNothing) {
  const char* title = "Input Picture Assistant";
  std::string started;
  ui::AddDialogRule({title, 0},
                    {ui::Run([&](HWND d) {
                       char text[PIC_TEXT_LIMIT + 1] = {};
                       GetDlgItemTextA(d, 101, text, sizeof text);
                       started = text;
                     }),
                     ui::TypeInto(101, "[###"), ui::PressButton(IDOK), ui::TypeInto(101, "###-&&"),
                     ui::TypeInto(102, "Order code"), ui::PressButton(IDOK)},
                    true);
  char picture[PIC_TEXT_LIMIT + 1] = "##";
  EXPECT_EQ(PIC_ASSISTANT_OK, CreatePicAssistantDlg(nullptr, "A12", collection, picture));
  EXPECT_EQ("##", started);
  EXPECT_STREQ("###-&&", picture);
  const auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("This is not a valid input picture.", boxes[0].text);
  const auto text = pictures("A12");
  EXPECT_EQ("###-&&", text.back());
  PicStruct* array = nullptr;
  int count = 0;
  GetArrayOfPicStruct(collection, "A12", &array, &count);
  EXPECT_STREQ("Order code", array[count - 1].name);

  ui::AddDialogRule({title, 0}, {ui::TypeInto(101, "#####"), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(PIC_ASSISTANT_CANCELLED, CreatePicAssistantDlg(nullptr, "A12", collection, picture));
  EXPECT_STREQ("###-&&", picture);
  EXPECT_EQ(text, pictures("A12"));

  // Without a checker nothing can be added: the assistant says so and stays until cancelled.
  SetPicChecker(nullptr, nullptr);
  ui::AddDialogRule({title, 0}, {ui::TypeInto(101, "#####"), ui::PressButton(IDOK), ui::PressButton(IDCANCEL)}, true);
  EXPECT_EQ(PIC_ASSISTANT_CANCELLED, CreatePicAssistantDlg(nullptr, "A12", collection, picture));
  const auto unchecked = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(1u, unchecked.size());
  EXPECT_NE(std::string::npos, unchecked[0].text.find("cannot be checked"));
  EXPECT_EQ(text, pictures("A12"));
}

}  // namespace
