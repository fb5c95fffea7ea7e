// Finding and loading resources in the resource libraries of the program folder: the
// system's VRRES09.DLL and the test library VRRESTST.DLL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "testsupport/resmodules.h"
#include "vrplat/lebytes.h"

namespace resources_test {

using vrplat::le::Get16;
using vrplat::le::Get32;

// Looks up resources by name, type and language in two libraries and checks both the bytes found
// and the error left when nothing is found. The fixture's base supplies the two module handles,
// system_ and test_. Most tests go from a find call to a handle and pass it to Bytes, which loads,
// locks and copies the data for comparison. The dialog test instead walks the raw template with
// ReadText, and the enumeration test gathers names through a callback. Where an error code
// matters, the last error is set to 0 before the call, so a code left by an earlier call cannot
// pass.
std::string Bytes(HMODULE module, HRSRC info) {
  auto* p = static_cast<const char*>(LockResource(LoadResource(module, info)));
  // The length comes from the resource's size, so zero bytes inside the data are kept; a failed
  // load shows up as a mismatch with "<null>".
  return p ? std::string(p, SizeofResource(module, info)) : std::string("<null>");
}

class ResourcesTest : public vrtest::ResourceModulesTest {};

// A control of a dialog template, as the dialog builder reads it.
struct TemplateItem {
  DWORD style;
  WORD id;
  WORD classAtom;  // 0 when the class is named
  std::u16string className;
  std::u16string text;
  size_t offset;  // from the template's start
};

// Reads 16-bit units up to a zero and leaves `at` just past that zero: u"OK" moves it by 6, an
// empty string by 2.
std::u16string ReadText(const BYTE* base, size_t& at) {
  std::u16string s;
  for (WORD c; (c = Get16(base + at)) != 0; at += 2) s.push_back(c);
  at += 2;
  return s;
}

TEST_F(ResourcesTest, SelectFileTemplateHoldsTheControlsOfTheFileDialogInOrder) {
  HRSRC info = FindResourceA(system_, MAKEINTRESOURCEA(24700), RT_DIALOG);
  ASSERT_NE(info, nullptr) << GetLastError();
  DWORD size = SizeofResource(system_, info);
  auto* t = static_cast<const BYTE*>(LockResource(LoadResource(system_, info)));
  ASSERT_NE(t, nullptr);
  // The fixed header takes 18 bytes, so nothing below may be read from a shorter resource.
  ASSERT_GT(size, 18u);
  // The items are aligned below by their offset from the start, which aligns their addresses only
  // if the template itself starts on a 4-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 4, 0u);

  DWORD style = Get32(t);
  EXPECT_EQ(style & 0x80C800C0u, 0x80C800C0u);  // popup, caption, system menu, modal frame, font
  WORD count = Get16(t + 8);
  size_t at = 18;
  // The menu and class fields vary in length; a single zero word means "none" and is the only form
  // that the step of 2 bytes fits.
  EXPECT_EQ(Get16(t + at), 0) << "no menu";
  at += 2;
  EXPECT_EQ(Get16(t + at), 0) << "the standard dialog class";
  at += 2;
  EXPECT_EQ(ReadText(t, at), u"Select File");
  // The point size and the typeface after it are present only because the font bit was set in the
  // style checked above.
  EXPECT_EQ(Get16(t + at), 8);
  at += 2;
  EXPECT_EQ(ReadText(t, at), u"MS Sans Serif");

  std::vector<TemplateItem> items;
  for (WORD i = 0; i < count; ++i) {
    // Each item starts on a 4-byte boundary, so the offset is rounded up: 70 becomes 73 & ~3 = 72,
    // while 72 stays. No rounding follows the last item.
    at = (at + 3) & ~size_t{3};
    // The fixed part of an item is 18 bytes with its id in the last two; it must lie inside the
    // resource before it is read.
    ASSERT_LE(at + 18, size);
    TemplateItem item{};
    item.offset = at;
    item.style = Get32(t + at);
    item.id = Get16(t + at + 16);
    at += 18;
    // 0xFFFF announces a class given by atom in the next word, 4 bytes together. Any other value
    // is already the first character of a class name, and classAtom then stays 0.
    if (Get16(t + at) == 0xFFFF) {
      item.classAtom = Get16(t + at + 2);
      at += 4;
    } else {
      item.className = ReadText(t, at);
    }
    // The text has the same two forms; a resource number is stepped over and leaves the text
    // empty.
    if (Get16(t + at) == 0xFFFF)
      at += 4;
    else
      item.text = ReadText(t, at);
    EXPECT_EQ(Get16(t + at), 0) << "no creation data";
    at += 2;
    items.push_back(item);
  }
  EXPECT_LE(at, size);

  struct Expected {
    WORD id;
    WORD atom;
    const char16_t* className;
    const char16_t* text;
  };
  // The atoms are the predefined classes: 0x82 static, 0x83 list box, 0x85 combo box. The id
  // 0xFFFF is -1 in 16 bits, the usual id of a label that is never addressed.
  const Expected expected[] = {
      {4006, 0x82, u"", u"&File name:"},
      {4007, 0, u"VandrelEdit", u""},
      {4002, 0x83, u"", u""},
      {4003, 0x82, u"", u"&Directories:"},
      {4009, 0x82, u"", u""},
      {4021, 0x82, u"", u""},
      {4013, 0, u"CORESVCDrvTreeClass32", u""},
      {4000, 0x82, u"", u"File &type:"},
      {4001, 0x85, u"", u""},
      {0xFFFF, 0x82, u"", u"D&rive (or Alias):"},
      {4004, 0x85, u"", u""},
      {1, 0, u"VandrelButton", u"OK"},
      {2, 0, u"VandrelButton", u"Cancel"},
      {4017, 0, u"VandrelButton", u"&Aliases..."},
      {4008, 0, u"VandrelButton", u"Data &Model..."},
      {9, 0, u"VandrelButton", u"Help"},
  };
  // Must stop the test on a mismatch: the loop indexes both lists by the same number, and the
  // style checks after it reach up to item 12.
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    EXPECT_EQ(items[i].id, expected[i].id);
    EXPECT_EQ(items[i].classAtom, expected[i].atom);
    EXPECT_EQ(items[i].className, expected[i].className);
    EXPECT_EQ(items[i].text, expected[i].text);
    EXPECT_EQ(items[i].style & 0x50000000u, 0x50000000u) << "visible child";
  }
  // The file list is owner-drawn with strings; the drive-or-alias combo owner-drawn with
  // strings and unsorted; the type combo a drop-down list; OK the default button.
  EXPECT_EQ(items[2].style & 0x0050u, 0x0050u);
  // The mask also covers the sort bit 0x0100, so the expected 0x0213 proves it clear as well as
  // the others set.
  EXPECT_EQ(items[10].style & 0x0313u, 0x0213u);
  EXPECT_EQ(items[8].style & 0x0003u, 0x0003u);
  // The low four bits hold the button kind as a number, not as flags: 1 is the default push
  // button, 0 a plain one.
  EXPECT_EQ(items[11].style & 0x000Fu, 0x0001u);
  EXPECT_EQ(items[12].style & 0x000Fu, 0x0000u);
}

TEST_F(ResourcesTest, NamesAndTypesAreFoundInEveryForm) {
  struct Case {
    LPCSTR name;
    LPCSTR type;
    // A std::string and not a char pointer, because the ZULU data holds zero bytes and needs its
    // length of 8 given.
    std::string bytes;
  };
  // RT_RCDATA is type 10, so "#10" must lead to the same entry. Strings match whatever their case,
  // and a "#" form equals the number.
  const Case cases[] = {
      {MAKEINTRESOURCEA(1), RT_RCDATA, "one"},
      {"#1", RT_RCDATA, "one"},
      {"#1", "#10", "one"},
      {MAKEINTRESOURCEA(65535), RT_RCDATA, "last"},
      {"Hello", RT_RCDATA, "hello"},
      {"hELLO", RT_RCDATA, "hello"},
      {"alpha beta", RT_RCDATA, "alpha"},
      {"ZULU", RT_RCDATA, std::string("\x01\x00\x02\x00\x78\x56\x34\x12", 8)},
      {"readme", "TextFile", "text of readme"},
      {MAKEINTRESOURCEA(3), "textfile", "text three"},
      {"#3", "TEXTFILE", "text three"},
      {MAKEINTRESOURCEA(12), MAKEINTRESOURCEA(300), "numeric type"},
      {MAKEINTRESOURCEA(12), "#300", "numeric type"},
  };
  for (const Case& c : cases) {
    // A number passed as a name is no readable pointer, so it is turned into digits before it can
    // be printed.
    SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(LOWORD((ULONG_PTR)c.name)) : c.name);
    HRSRC info = FindResourceA(test_, c.name, c.type);
    ASSERT_NE(info, nullptr) << GetLastError();
    EXPECT_EQ(Bytes(test_, info), c.bytes);
  }
}

TEST_F(ResourcesTest, MissingResourcesSayWhatIsMissing) {
  struct Case {
    LPCSTR name;
    LPCSTR type;
    DWORD error;
  };
  // Names are sought within their type: README exists under TextFile but not here. HELLOX and HELL
  // show that neither a longer nor a shorter string matches HELLO.
  const Case cases[] = {
      {MAKEINTRESOURCEA(2), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEA(64), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"HELLOX", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"HELL", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"#0", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"#1x", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"#70000", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"README", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(99), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCEA(1), "NOSUCHTYPE", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCEA(1), nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Null is tested first because it also counts as a number, and would otherwise be traced as 0.
    SCOPED_TRACE(!c.name ? "null" : IS_INTRESOURCE(c.name) ? std::to_string(LOWORD((ULONG_PTR)c.name)) : c.name);
    SetLastError(0);
    EXPECT_EQ(FindResourceA(test_, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The system's library has no dialog 1.
  SetLastError(0);
  // Dialogs do exist in this library, 24700 being one, so the error speaks of the name and not of
  // the type.
  EXPECT_EQ(FindResourceA(system_, MAKEINTRESOURCEA(1), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// Two failures are kept apart: a module with no block at all reports missing data, one whose block
// is unusable reports invalid data.
TEST_F(ResourcesTest, ModulesWithoutAUsableBlockFindNothing) {
  // The test program has no resource block.
  SetLastError(0);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(1), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  // VRTESTMOD.DLL exports a block of four bytes, too short to be one.
  HMODULE damaged = LoadLibraryA("VRTESTMOD.DLL");
  ASSERT_NE(damaged, nullptr);
  SetLastError(0);
  EXPECT_EQ(FindResourceA(damaged, MAKEINTRESOURCEA(1), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(FreeLibrary(damaged));
}

// What a module's block was found to be holds only while the module stays loaded: the
// handle of a library let go finds nothing, and the library loaded again is read afresh.
TEST_F(ResourcesTest, ALibraryLetGoFindsNothingAndLoadedAgainIsReadAgain) {
  HMODULE library = LoadLibraryA("VRTESTMOD.DLL");
  ASSERT_NE(library, nullptr);
  // The second round must answer as the first did, even if the outcome of the first was
  // remembered.
  for (int i = 0; i < 2; ++i) {
    SetLastError(0);
    EXPECT_EQ(FindResourceA(library, MAKEINTRESOURCEA(1), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
  ASSERT_TRUE(FreeLibrary(library));
  // The old handle is stale only if no other reference keeps the library loaded; otherwise this
  // check is skipped.
  if (GetModuleHandleA("VRTESTMOD.DLL") == nullptr) {
    SetLastError(0);
    EXPECT_EQ(FindResourceA(library, MAKEINTRESOURCEA(1), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  }
  HMODULE again = LoadLibraryA("VRTESTMOD.DLL");
  ASSERT_NE(again, nullptr);
  SetLastError(0);
  EXPECT_EQ(FindResourceA(again, MAKEINTRESOURCEA(1), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(FreeLibrary(again));
  // The test library's strings and resources read the same however often they are asked.
  for (int i = 0; i < 3; ++i) {
    // FindResourceExA takes the type before the name, the reverse of FindResourceA.
    HRSRC info = FindResourceExA(test_, RT_RCDATA, MAKEINTRESOURCEA(7), 0x0409);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Bytes(test_, info), "en-US");
  }
}

// The order is the exact language, then its primary language with a neutral sublanguage, then
// neutral. The low ten bits are the primary language: 0x0C07 & 0x3FF = 0x07, German, so it gets
// "de". Resource 8 exists only as 0x0407, so a request for 0x0409 fails instead of taking an
// unrelated language.
TEST_F(ResourcesTest, LanguagesArePreferredInOrder) {
  struct Case {
    WORD name;
    WORD language;
    const char* bytes;  // null: not found
  };
  const Case cases[] = {
      {7, 0x0000, "neutral"},  // any language: neutral first
      {7, 0x0409, "en-US"},    // exact
      {7, 0x0407, "de"},       // German (Germany): German with the neutral sublanguage
      {7, 0x0C07, "de"},       // German (Austria)
      {7, 0x040C, "neutral"},  // French: neutral
      {8, 0x0000, "de-DE"},    // any language: the only one there is
      {8, 0x0407, "de-DE"},   {8, 0x0409, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.name) + " in language " + std::to_string(c.language));
    SetLastError(0);
    // Language 0 goes through the call that has no language argument, which accepts whichever
    // language is there.
    HRSRC info = c.language ? FindResourceExA(test_, RT_RCDATA, MAKEINTRESOURCEA(c.name), c.language)
                            : FindResourceA(test_, MAKEINTRESOURCEA(c.name), RT_RCDATA);
    if (!c.bytes) {
      EXPECT_EQ(info, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
      continue;
    }
    ASSERT_NE(info, nullptr) << GetLastError();
    EXPECT_EQ(Bytes(test_, info), c.bytes);
  }
}

TEST_F(ResourcesTest, HandlesAreCheckedAndBelongToTheirModule) {
  HRSRC info = FindResourceA(test_, "HELLO", RT_RCDATA);
  ASSERT_NE(info, nullptr);
  // Without a module the handle's own module is used.
  EXPECT_EQ(LoadResource(nullptr, info), LoadResource(test_, info));
  EXPECT_EQ(SizeofResource(nullptr, info), 5u);
  HGLOBAL data = LoadResource(test_, info);
  EXPECT_EQ(LockResource(data), data);
  // FALSE is the expected answer and means success; the data belongs to the module and stays in
  // place.
  EXPECT_FALSE(FreeResource(data));

  const BYTE* block = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(vrplat::ModuleResourceData(test_, &block, &size));
  auto* p = static_cast<const BYTE*>(data);
  // The five bytes of "hello" must lie inside the module's own block, so the loaded data is a view
  // of it and not a copy.
  EXPECT_TRUE(p >= block && p + 5 <= block + size);

  // A handle between entries, one of another module's, and none at all.
  HRSRC between = reinterpret_cast<HRSRC>(reinterpret_cast<BYTE*>(info) + 2);
  HRSRC foreign = FindResourceA(system_, MAKEINTRESOURCEA(24700), RT_DIALOG);
  ASSERT_NE(foreign, nullptr);
  // `foreign` is a valid handle of system_, so its refusal here shows that a handle is checked
  // against the module named with it.
  for (HRSRC bad : {between, foreign, static_cast<HRSRC>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(SizeofResource(test_, bad), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LoadResource(test_, bad), nullptr);
  }
}

// Carries the state of one enumeration through the callback's parameter; a stopAfter of 0 means no
// limit.
struct Enumerated {
  std::vector<std::string> names;
  size_t stopAfter = 0;
};

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  auto* e = reinterpret_cast<Enumerated*>(param);
  e->names.push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(LOWORD((ULONG_PTR)name)) : name);
  // Returning FALSE ends the enumeration. With stopAfter 2 the first name gives 1 < 2 and goes on,
  // the second 2 < 2 and stops, so two names are kept.
  return e->stopAfter == 0 || e->names.size() < e->stopAfter;
}

TEST_F(ResourcesTest, EnumeratesEachNameOnceNumbersFirst) {
  Enumerated all;
  EXPECT_TRUE(EnumResourceNamesA(test_, RT_RCDATA, CollectName, reinterpret_cast<LONG_PTR>(&all)));
  // Numbers come in rising order, then strings alphabetically in capitals. #7 appears once
  // although it exists in several languages.
  EXPECT_EQ(all.names, (std::vector<std::string>{"#1", "#7", "#8", "#65535", "ALPHA BETA", "HELLO", "ZULU"}));

  Enumerated two;
  two.stopAfter = 2;
  SetLastError(0);
  // A stop by the callback counts as failure with an error of its own, which tells it apart from a
  // missing type.
  EXPECT_FALSE(EnumResourceNamesA(test_, RT_RCDATA, CollectName, reinterpret_cast<LONG_PTR>(&two)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
  EXPECT_EQ(two.names.size(), 2u);

  Enumerated none;
  SetLastError(0);
  EXPECT_FALSE(EnumResourceNamesA(test_, RT_MENU, CollectName, reinterpret_cast<LONG_PTR>(&none)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_TRUE(none.names.empty());
}

}  // namespace resources_test
