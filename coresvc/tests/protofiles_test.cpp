// Style-sheet files: the directories and settings they are listed from, the combo box
// fill and selection, and the normalisation of a typed style-sheet name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coresvc/appstate.h"
#include "coresvc/startup.h"
#include "deskfixture.h"
#include "uidriver/uidriver.h"
#include "win32/registry.h"

namespace ui = vrplat::uidriver;

namespace protofiles_test {

const char kConfiguration[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Configuration";

void SetConfigurationDir(const char* sub, const char* value) {
  std::string name = std::string(kConfiguration) + "\\" + sub;
  if (!value) {
    RegDeleteKeyA(HKEY_CURRENT_USER, name.c_str());
    return;
  }
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                          static_cast<DWORD>(strlen(value) + 1)));
  RegCloseKey(key);
}

void Touch(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
  CloseHandle(file);
}

class StyleSheets : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    for (const char* dir : {"C:\\PROTO", "C:\\PROTO\\SHEETS", "C:\\PROTO\\HOME", "C:\\PROTO\\WORK"})
      CreateDirectoryA(dir, nullptr);
    for (const char* file : {"C:\\PROTO\\SHEETS\\A.FT", "C:\\PROTO\\SHEETS\\B.FP", "C:\\PROTO\\HOME\\H.FT",
                             "C:\\PROTO\\WORK\\W.FT", "C:\\PROTO\\WORK\\V.FP"})
      Touch(file);
    DeleteFileA("C:\\PROTO\\WORK\\NEWER.FT");
    SetConfigurationDir("StyleSheetDir", "C:\\PROTO\\SHEETS");
    SetConfigurationDir("HomeDir", "C:\\PROTO\\HOME");
    desk->setWorkingDir("C:\\PROTO\\WORK");
    desk->setSetting("Designer", "ProtoList1", "C:\\OTHER\\X.FT");
    desk->setSetting("Designer", "ProtoList2", "C:\\OTHER\\Y.FP");
    desk->setSetting("Designer", "ProtoList3", "C:\\PROTO\\WORK\\Z.FT");  // in the working directory
    desk->setSetting("Designer", "ProtoList5", "C:\\OTHER\\AFTERGAP.FT");
    ui::ClearDialogRules();
    ui::TakeDialogLog();
  }
  void TearDown() override {
    SetConfigurationDir("StyleSheetDir", nullptr);
    SetConfigurationDir("HomeDir", nullptr);
    ui::ClearDialogRules();
    DeskTest::TearDown();
  }
  std::vector<std::string> List(int kind, int stopAfter = 0) {
    struct Listing {
      std::vector<std::string> names;
      int stopAfter;
    } listing{{}, stopAfter};
    EXPECT_EQ(0u, APenumProtoObject(
                      desk->window(), kind,
                      [](LONG_PTR user, LPCSTR name) -> LONG {
                        auto* l = reinterpret_cast<Listing*>(user);
                        l->names.push_back(name);
                        return l->stopAfter && (int)l->names.size() >= l->stopAfter;
                      },
                      reinterpret_cast<LONG_PTR>(&listing)));
    return listing.names;
  }
  HWND Combo() {
    return CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100, 100,
                           desk->window(), nullptr, nullptr, nullptr);
  }
  static std::string Selected(HWND combo) {
    LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char text[MAX_PATH] = "";
    if (index != CB_ERR) SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
  }
};

TEST_F(StyleSheets, ListedFromEveryPlaceInOrder) {
  EXPECT_EQ((std::vector<std::string>{"C:\\PROTO\\SHEETS\\A.FT", "C:\\PROTO\\HOME\\H.FT", "W.FT", "C:\\OTHER\\X.FT"}),
            List(PROTO_SCREEN));
  EXPECT_EQ((std::vector<std::string>{"C:\\PROTO\\SHEETS\\B.FP", "V.FP", "C:\\OTHER\\Y.FP"}), List(PROTO_PRINTER));
  EXPECT_EQ((std::vector<std::string>{"C:\\PROTO\\SHEETS\\A.FT", "C:\\PROTO\\HOME\\H.FT"}), List(PROTO_SCREEN, 2));
  EXPECT_EQ(33026u, APenumProtoObject(
                        desk->window(), 3, [](LONG_PTR, LPCSTR) -> LONG { return 0; }, 0));
  EXPECT_EQ(33026u, APenumProtoObject(
                        desk->window(), 0, [](LONG_PTR, LPCSTR) -> LONG { return 0; }, 0));
}

TEST_F(StyleSheets, TheWorkingDirectoryIsListedOnceWhenItIsTheHome) {
  SetConfigurationDir("StyleSheetDir", nullptr);
  SetConfigurationDir("HomeDir", "c:\\proto\\work");
  EXPECT_EQ((std::vector<std::string>{"c:\\proto\\work\\W.FT", "C:\\OTHER\\X.FT"}), List(PROTO_SCREEN));
}

TEST_F(StyleSheets, DirectoriesFromTheRegistryOrTheLibraryFolder) {
  char dir[MAX_PATH];
  EXPECT_EQ(16, coresvc::APgetStyleSheetDir(dir, sizeof dir));
  EXPECT_STREQ("C:\\PROTO\\SHEETS\\", dir);
  SetConfigurationDir("StyleSheetDir", nullptr);
  EXPECT_EQ(0, coresvc::APgetStyleSheetDir(dir, sizeof dir));
  EXPECT_STREQ("", dir);

  SetConfigurationDir("HomeDir", nullptr);
  char module[MAX_PATH] = "";
  GetModuleFileNameA(coresvc::LibraryInstance(), module, sizeof module);
  std::string expected(module);
  expected = expected.substr(0, expected.rfind('\\') + 1) + "VNDLHOME\\";
  EXPECT_EQ((int)expected.size(), coresvc::APgetHomeDir(dir, sizeof dir));
  EXPECT_EQ(expected, dir);
}

TEST_F(StyleSheets, ComboBoxFillAndSelection) {
  HWND combo = Combo();
  EXPECT_EQ(4, APbuildProtoList(desk->window(), combo, PROTO_SCREEN));
  EXPECT_EQ(4, SendMessageA(combo, CB_GETCOUNT, 0, 0));

  // No current setting: the default style sheet, added once.
  EXPECT_EQ(0, APselectCurrentProto(desk->window(), combo, PROTO_SCREEN));
  EXPECT_EQ("VUDOZUV.AD", Selected(combo));
  EXPECT_EQ(0, APselectCurrentProto(desk->window(), combo, PROTO_SCREEN));
  EXPECT_EQ(5, SendMessageA(combo, CB_GETCOUNT, 0, 0));

  // A setting in the list; one in the project directory shown without it.
  desk->setSetting("Designer", "ProtoFile", "C:\\PROTO\\HOME\\H.FT");
  EXPECT_EQ(1, APselectCurrentProto(desk->window(), combo, PROTO_SCREEN));
  EXPECT_EQ("C:\\PROTO\\HOME\\H.FT", Selected(combo));
  desk->setSetting("Designer", "ProtoFile", "C:\\PROTO\\WORK\\W.FT");
  EXPECT_EQ(1, APselectCurrentProto(desk->window(), combo, PROTO_SCREEN));
  EXPECT_EQ("W.FT", Selected(combo));

  // A setting not in the list that exists is added; one that does not exist falls back.
  Touch("C:\\PROTO\\WORK\\NEWER.FT");
  desk->setSetting("Designer", "ProtoFile", "newer");
  EXPECT_EQ(1, APselectCurrentProto(desk->window(), combo, PROTO_SCREEN));
  EXPECT_EQ("NEWER.FT", Selected(combo));
  desk->setSetting("Designer", "ProtoFile", "GONE.FT");
  EXPECT_EQ(0, APselectCurrentProto(desk->window(), combo, PROTO_SCREEN));
  EXPECT_EQ("VUDOZUV.AD", Selected(combo));
  EXPECT_EQ(0, APselectCurrentProto(desk->window(), combo, 7));

  // The printer kind reads its own setting.
  HWND printers = Combo();
  EXPECT_EQ(3, APbuildProtoList(desk->window(), printers, PROTO_PRINTER));
  EXPECT_EQ(0, APselectCurrentProto(desk->window(), printers, PROTO_PRINTER));
  EXPECT_EQ("VUDOZUV.AD", Selected(printers));
  DestroyWindow(printers);
  DestroyWindow(combo);
  EXPECT_TRUE(ui::TakeDialogLog().empty());
}

TEST_F(StyleSheets, TypedNamesAreNormalised) {
  struct Case {
    int kind;
    const char* typed;
    LONG result;
    const char* after;
  } cases[] = {
      {PROTO_SCREEN, "MYSTYLE.FP", 0, "MYSTYLE.FP"},  // the other kind's extension
      {PROTO_SCREEN, "mystyle", 2, "MYSTYLE.FT"},
      {PROTO_SCREEN, "mystyle.ft", 2, "MYSTYLE.FT"},
      {PROTO_SCREEN, "w", 1, "W.FT"},
      {PROTO_PRINTER, "v.fp", 1, "V.FP"},
      {PROTO_SCREEN, "C:\\PROTO\\HOME\\h", 1, "C:\\PROTO\\HOME\\H.FT"},
      {3, "w", 0, "w"},
  };
  for (const Case& c : cases) {
    char name[MAX_PATH];
    strcpy(name, c.typed);
    EXPECT_EQ(c.result, APexistProtoFileName(desk->window(), c.kind, name)) << c.typed;
    EXPECT_STREQ(c.after, name) << c.typed;
  }
  EXPECT_TRUE(ui::TakeDialogLog().empty());
}

TEST_F(StyleSheets, BadNamesAreShownToTheUser) {
  std::vector<std::string> texts;
  ui::AddDialogRule({"", 24900}, {ui::Run([&](HWND d) {
                                    char text[300] = "";
                                    GetWindowTextA(ui::FindControl(d, 24901), text, sizeof text);
                                    texts.push_back(text);
                                  }),
                                  ui::PressButton(IDCANCEL)});
  for (const char* typed : {"my*", "bad|name"}) {
    char name[MAX_PATH];
    strcpy(name, typed);
    EXPECT_EQ(0, APexistProtoFileName(desk->window(), PROTO_SCREEN, name)) << typed;
  }
  ASSERT_EQ(2u, texts.size());
  for (const std::string& text : texts) EXPECT_NE(std::string::npos, text.find("File name is invalid.")) << text;
}

}  // namespace protofiles_test
