// Style sheets: the default sheet's fresh prototypes without a "VUDOZUV.AD" file, the file list
// (one entry per file whatever the case or form of its name) and the refusal of a missing file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "lrttest.h"

namespace stylesheet_test {
using lrttest::EngineTest;

TEST_F(EngineTest, WithoutTheDefaultFileObjectsStartFromFreshPrototypes) {
  ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  // A document without a sheet of its own (-1) gets cache slot 0: the default sheet.
  StyleSheet* sheet = StyleSheetFetch(desk->window(), app, -1);
  // The pointers are compared, so the fetch must hand out the cached sheet itself and not a copy.
  ASSERT_EQ(StyleSheetCacheSlot(app, 0), sheet);
  EXPECT_EQ(nullptr, sheet->slots[0]) << "slot 0 is never used";
  for (int slot = 1; slot <= 20; ++slot) {
    UIObject* p = sheet->slots[slot];
    ASSERT_TRUE(p) << slot;
    // Maps the prototype's class key back to a slot, which catches a prototype stored under the
    // wrong number.
    EXPECT_EQ(slot, StyleSheetSlotOf(p->cls->key)) << p->cls->className;
    EXPECT_TRUE(p->objectFlags & kUIOPrototype) << p->cls->className;
    auto* f = static_cast<FormObj*>(p);
    EXPECT_EQ(nullptr, f->form);
    // The mask keeps two bits and the comparison wants just one of them: detached set, attached
    // clear. Other state bits are ignored.
    EXPECT_EQ(kFOWindowDetached, f->windowState & (kFOWindowDetached | kFOWindowAttached));
  }
  // An answer of 0 means that the class has no slot, which is why slot 0 has to stay empty.
  EXPECT_EQ(0, StyleSheetSlotOf(FindUIClassInfo("Group")->key)) << "Group has no slot";
  EXPECT_EQ(0, StyleSheetSlotOf(FindUIClassInfo("Form")->key));
  EXPECT_EQ(0, StyleSheetSlotOf(49));

  // A prototype made from an object is a detached copy; storing it destroys the one it replaces.
  UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  box->width = 777;
  UIObject* proto = FMmakePrototype(box, 0);
  ASSERT_TRUE(proto);
  EXPECT_NE(box, proto);
  EXPECT_EQ(777, proto->width);
  // The handle is taken before the store because the old pointer is dangling afterwards, while a
  // handle can still be looked up and gives null.
  const std::uint32_t oldHandle = UIOhandle(sheet->slots[1]);
  // A successful store hands the prototype to the sheet, so the test does not destroy it. The
  // refused store of the group below leaves it with the caller, who must.
  EXPECT_EQ(0, StyleSheetStore(sheet, proto));
  EXPECT_EQ(proto, sheet->slots[1]);
  EXPECT_EQ(nullptr, UIOfromHandle(oldHandle)) << "the old prototype is destroyed";
  UIObject* group = FMfreshPrototype(FindUIClassInfo("Group"));
  EXPECT_EQ(kFMInternal, StyleSheetStore(sheet, group)) << "a class without a slot";
  UIOdestroy(group);
  UIOdestroy(box);
}

TEST_F(EngineTest, OneEntryPerFileAndAMissingSheetIsRefused) {
  ASSERT_EQ(1, RegisterFormObjects(desk->window()));
  int a = -1, b = -1, c = -1;
  // Finding a file does not require it to exist: an unknown name gets an entry and a number, and
  // the call still answers 0.
  ASSERT_EQ(0, StyleSheetFindFile(app, "C:\\Sheets\\Blue.ft", &a));
  ASSERT_EQ(0, StyleSheetFindFile(app, "c:\\sheets\\BLUE.FT", &b));
  EXPECT_EQ(a, b) << "the same file in another case";
  ASSERT_EQ(0, StyleSheetFindFile(app, "C:\\Sheets\\Red.ft", &c));
  // The number directly after the first shows that the lookup in other case added no entry.
  EXPECT_EQ(a + 1, c);
  char path[260];
  // Answers the length without the terminator. The spelling of the first lookup is the one kept.
  EXPECT_EQ(int(std::strlen("C:\\Sheets\\Blue.ft")), StyleSheetFileName(desk->window(), a, path));
  EXPECT_STREQ("C:\\Sheets\\Blue.ft", path);
  StyleSheetFileName(desk->window(), 999, path);
  EXPECT_STREQ("VUDOZUV.AD", path) << "a number outside the list";

  // The file does not exist: 33853, the cache and its ring unchanged; fetching gives slot 0.
  LONG ring[5];
  std::memcpy(ring, app->styleSheetSlots, sizeof ring);
  EXPECT_EQ(kFMStyleSheetUnreadable, StyleSheetLoadSlot(desk->window(), app, a));
  EXPECT_EQ(0, std::memcmp(ring, app->styleSheetSlots, sizeof ring));
  EXPECT_EQ(StyleSheetCacheSlot(app, 0), StyleSheetFetch(desk->window(), app, a));
  // -1 marks an entry whose sheet is not in the cache. The default sheet was handed out instead,
  // but its slot is not recorded for the missing file.
  EXPECT_EQ(-1, static_cast<StyleSheetEntry*>(app->styleSheets)[a].cacheSlot);
}

}  // namespace stylesheet_test

namespace stylesheet_files_test {

// Gives each test fonts, formats, registered classes, a document and a temporary directory. A test
// must add every path it saves to `files`, or the directory can't be removed at the end.
class SheetFiles : public lrttest::EngineTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the calls below use the desktop's window.
    EngineTest::SetUp();
    ASSERT_EQ(0, fonInitFonts(desk->window()));
    ASSERT_EQ(0u, FmtInit(desk->window()));
    ASSERT_EQ(1, RegisterFormObjects(desk->window()));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so the name can be appended directly.
    dir = std::string(temp) + "layoutrt_sheets\\";
    // The result is ignored, so a directory left by an earlier run is simply used again.
    CreateDirectoryA(dir.c_str(), nullptr);
    doc = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo("Form")));
  }
  void TearDown() override {
    // The document goes first, while the fonts and formats it was created under are still up. The
    // rest is taken down after it, with the base last because fonDeinitFonts needs the window.
    UIOdestroy(doc);
    for (const std::string& f : files) DeleteFileA(f.c_str());
    // Removes only an empty directory, hence the deletion of the files before it.
    RemoveDirectoryA(dir.c_str());
    FmtExit();
    fonDeinitFonts(desk->window());
    EngineTest::TearDown();
  }
  FormDocument* form() { return reinterpret_cast<FormDocument*>(doc); }
  std::string dir;
  UIManager* doc = nullptr;
  std::vector<std::string> files;
};

TEST_F(SheetFiles, SavingAddsTheExtensionOfItsKindAndRefusesAnother) {
  EXPECT_EQ(0xFFFF, form()->styleSheet) << "a new document has no sheet of its own";
  EXPECT_EQ(1, form()->screenLayout);
  char path[260];
  std::snprintf(path, sizeof path, "%sBlue", dir.c_str());
  // The completed name is written back into `path`, so the buffer needs room for the extension.
  ASSERT_EQ(0, FMsaveTools(doc, path));
  files.push_back(path);
  EXPECT_EQ(dir + "Blue.ft", path);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path));
  char named[260];
  StyleSheetFileName(desk->window(), form()->styleSheet, named);
  EXPECT_STREQ(path, named) << "the document now uses the saved sheet";

  std::snprintf(path, sizeof path, "%sBlue.db", dir.c_str());
  // A foreign extension is refused, neither replaced nor extended, and no file is left behind.
  EXPECT_EQ(33055, FMsaveTools(doc, path));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path));
  EXPECT_EQ(33923, FMloadTools(doc, (dir + "Missing.ft").c_str()));
  EXPECT_EQ(0, FMloadTools(doc, (dir + "blue.FT").c_str())) << "the same file in another case";
  StyleSheetFileName(desk->window(), form()->styleSheet, named);
  EXPECT_STREQ((dir + "Blue.ft").c_str(), named);
}

TEST_F(SheetFiles, TheSixthSheetReadEvictsTheFirstAndItIsReadAgain) {
  // Six sheet files whose box prototypes are 100 ... 600 twips wide.
  StyleSheet* defaults = StyleSheetFetch(desk->window(), app, -1);
  ASSERT_TRUE(defaults->slots[1]);
  std::vector<int> numbers;
  for (int i = 1; i <= 6; ++i) {
    // The default sheet's box serves as the template, changed before each save.
    defaults->slots[1]->width = 100 * i;
    // A save switches the document to the saved sheet, so it is set back to none; the next save
    // then takes the changed default prototypes again.
    form()->styleSheet = 0xFFFF;
    char path[260];
    std::snprintf(path, sizeof path, "%sS%d.ft", dir.c_str(), i);
    ASSERT_EQ(0, FMsaveTools(doc, path)) << i;
    files.push_back(path);
    numbers.push_back(form()->styleSheet);
  }
  // Reads the list afresh on each call, so an entry is seen as it is after the latest fetch.
  auto entry = [&](int number) { return static_cast<StyleSheetEntry*>(app->styleSheets)[number]; };
  int defaultNumber = -1;
  ASSERT_EQ(0, StyleSheetFindFile(app, "VUDOZUV.AD", &defaultNumber));
  EXPECT_EQ(0, entry(defaultNumber).cacheSlot) << "the default sheet was read first, into slot 0";
  // The default and these four fill the five slots. The default's box is 600 wide by now, so
  // widths of 100 to 400 can only come from the files.
  for (int i = 0; i < 4; ++i) {
    StyleSheet* s = StyleSheetFetch(desk->window(), app, numbers[std::size_t(i)]);
    ASSERT_TRUE(s->slots[1]);
    EXPECT_EQ(100 * (i + 1), s->slots[1]->width) << "read from its file";
  }
  StyleSheetFetch(desk->window(), app, numbers[4]);
  EXPECT_EQ(-1, entry(defaultNumber).cacheSlot) << "the fifth file evicts the oldest read, the default";
  EXPECT_LE(0, entry(numbers[0]).cacheSlot);
  // A cache hit does not make a sheet younger: the sixth file evicts the first file.
  StyleSheetFetch(desk->window(), app, numbers[0]);
  StyleSheetFetch(desk->window(), app, numbers[5]);
  EXPECT_EQ(-1, entry(numbers[0]).cacheSlot);
  // Reading S1 again evicts S2, now the oldest read. S3 stays cached for the check below.
  StyleSheet* again = StyleSheetFetch(desk->window(), app, numbers[0]);
  EXPECT_LE(0, entry(numbers[0]).cacheSlot) << "fetched again, it is read again";
  ASSERT_TRUE(again->slots[1]);
  EXPECT_EQ(100, again->slots[1]->width);
  // The document's prototype of a class comes from its sheet.
  form()->styleSheet = std::uint16_t(numbers[2]);
  UIObject* box = FMgetProto(doc, FindUIClassInfo("Box"));
  ASSERT_TRUE(box);
  EXPECT_EQ(300, box->width);
  // A class without a slot gives null, so callers must check the result.
  EXPECT_EQ(nullptr, FMgetProto(doc, FindUIClassInfo("Group")));
}

TEST_F(SheetFiles, TheFirstBoxOfTheFileIsThePrototype) {
  UIObject* holder = CreateObjectOfClass(0, FindUIClassInfo("Form"));
  UIObject* page = CreateObjectOfClass(0, FindUIClassInfo("Page"));
  UICinsertChild(holder, page, 1, nullptr, 0);
  // The widths differ so that the prototype shows which of the two boxes it came from.
  for (int width : {111, 222}) {
    UIObject* box = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    box->width = width;
    UICinsertChild(page, box, 1, nullptr, 0);
  }
  const std::string path = dir + "Two.ft";
  ASSERT_EQ(1, SaveForm(static_cast<UIManager*>(holder), path.c_str(), 0));
  files.push_back(path);
  UIOdestroy(holder);
  int number = -1;
  ASSERT_EQ(0, StyleSheetFindFile(app, path.c_str(), &number));
  StyleSheet* sheet = StyleSheetFetch(desk->window(), app, number);
  // A failed read would hand out the default sheet, whose slots are filled too, so that case is
  // ruled out first.
  ASSERT_NE(StyleSheetCacheSlot(app, 0), sheet);
  ASSERT_TRUE(sheet->slots[1]);
  EXPECT_EQ(111, sheet->slots[1]->width);
  EXPECT_TRUE(sheet->slots[1]->objectFlags & kUIOPrototype);
  ASSERT_TRUE(sheet->slots[17]) << "the page is the Page prototype";
  EXPECT_TRUE(sheet->slots[8]) << "classes the file lacks get fresh prototypes";
}

}  // namespace stylesheet_files_test
