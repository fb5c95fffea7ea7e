// The desktop's own registry entries: what /REGISTER writes and keeps, what /UNREGISTER takes
// away, control libraries' self-registration, the add-in list and the names of the modes.
#include "selfreg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "appmodes.h"
#include "autoserver.h"
#include "coresvc/appinfo.h"
#include "regkeys.h"
#include "vrplat/hostpath.h"
#include "win32/errors.h"
#include "win32/headless.h"
#include "win32/module.h"
#include "win32/oleauto.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace selfreg_test {

// Reads a text value, the key's default one when `value` is null. Failures come back as marker
// texts, so a comparison shows them in the test output: "(no key)" when the key cannot be opened,
// "(none)" when the value cannot be read.
std::string textOf(HKEY root, const std::string& key, const char* value = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "(no key)";
  char buffer[300] = {};
  // One byte is held back so that the zeroed buffer ends the text even if the stored value has no
  // terminator. A value over 299 bytes does not fit and reads as "(none)".
  DWORD size = sizeof buffer - 1, type = 0;
  LONG rc = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "(none)";
}
// A key without a default value still counts as existing, because textOf then answers "(none)" and
// not "(no key)".
bool exists(HKEY root, const std::string& key) { return textOf(root, key) != "(no key)"; }
void makeKey(HKEY root, const std::string& key) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, key.c_str(), &k));
  RegCloseKey(k);
}
const std::string kFontKey = "CLSID\\{0002A122-0000-0000-C000-000000000046}";
const std::string kObjects = std::string(deskrun::kProductKey) + "\\Toolbars\\Objects";

// Each test starts and ends unregistered, so entries left by an earlier test or an aborted run do
// not decide its result.
class SelfRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    deskrun::UnregisterSystem();
    window = CreateWindowExA(0, "STATIC", "desk", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    APinit(window);  // the resource library's texts
  }
  void TearDown() override {
    deskrun::UnregisterSystem();
    // APfini is given the window APinit was given, so it runs while that window still exists.
    APfini(window);
    DestroyWindow(window);
  }
  HWND window = nullptr;
};

TEST_F(SelfRegistration, RegisterEmptiesTheToolbarObjectsAndKeepsAFontClassItFinds) {
  EXPECT_EQ(0, deskrun::RegisterSystem());
  EXPECT_TRUE(exists(HKEY_LOCAL_MACHINE, kObjects)) << "made where it did not exist";
  // A planted button: only if the second registration clears the list will it be gone.
  makeKey(HKEY_LOCAL_MACHINE, kObjects + "\\Button1");
  EXPECT_EQ("Caprien Font", textOf(HKEY_CLASSES_ROOT, kFontKey));
  EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, kFontKey + "\\InprocServer32")) << "the program is not DESKRUN.EXE";
  // The text differs from the one RegisterSystem writes, so an overwrite by the second call would
  // show. 16 is its length without the terminator.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, kFontKey.c_str(), REG_SZ, "as first written", 16));

  EXPECT_EQ(0, deskrun::RegisterSystem());
  EXPECT_TRUE(exists(HKEY_LOCAL_MACHINE, kObjects));
  EXPECT_FALSE(exists(HKEY_LOCAL_MACHINE, kObjects + "\\Button1")) << "the list starts empty";
  EXPECT_EQ("as first written", textOf(HKEY_CLASSES_ROOT, kFontKey));
}

// The automation class is found by its program id, so a script's object of that name reaches the
// desktop's server while it runs; the table document type is insertable and has its verbs.
TEST_F(SelfRegistration, TheClassesAreFoundByTheirProgramIds) {
  ASSERT_EQ(0, deskrun::RegisterSystem());
  CLSID found{};
  // Goes through the system's own lookup instead of reading the key, as a client creating the
  // object by name would.
  ASSERT_EQ(S_OK, CLSIDFromProgID(u"Vandrel.Application", &found));
  EXPECT_EQ(deskrun::kAutomationClassId, found);
  const std::string cls = std::string("CLSID\\") + deskrun::kAutomationClassText;
  const std::string program = deskrun::RegisteredProgramPath();
  EXPECT_EQ(program + " /Automation", textOf(HKEY_CLASSES_ROOT, cls + "\\LocalServer32"));
  EXPECT_EQ("11.0", textOf(HKEY_CLASSES_ROOT, cls + "\\Version"));
  EXPECT_EQ("{F10CC340-C5CD-11CE-976C-0020AF3EFF2D}", textOf(HKEY_CLASSES_ROOT, cls + "\\TypeLib"));
  // NumMethod is stored as decimal text and compared with the live count, so adding a method needs
  // no change here; the next check only sets a lower bound.
  EXPECT_EQ(std::to_string(deskrun::AutomationMethodCount()),
            textOf(HKEY_CLASSES_ROOT, std::string("Interface\\") + deskrun::kAutomationDispatchText + "\\NumMethod"));
  EXPECT_GE(deskrun::AutomationMethodCount(), 43);

  const std::string table = "CLSID\\{421CBA21-18D4-101B-8D01-04021C007002}";
  EXPECT_EQ("{421CBA21-18D4-101B-8D01-04021C007002}", textOf(HKEY_CLASSES_ROOT, "Vndlwin7Table\\CLSID"));
  EXPECT_EQ(program + ",1", textOf(HKEY_CLASSES_ROOT, "Vndlwin7Table\\DefaultIcon"));
  // The capital E matters: ParseSwitches knows "-Embedding" in this exact case only, and a server
  // started with "-embedding" would not be quiet.
  EXPECT_EQ(program + " -Embedding", textOf(HKEY_CLASSES_ROOT, table + "\\LocalServer32"));
  EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, table + "\\DefaultIcon")) << "no icon library beside this program";
  EXPECT_EQ("Embed Source,1,8,3", textOf(HKEY_CLASSES_ROOT, table + "\\DataFormats\\GetSet\\0"));
  EXPECT_EQ("&Open,0,2", textOf(HKEY_CLASSES_ROOT, table + "\\Verb\\1"));
  EXPECT_EQ("&Edit", textOf(HKEY_CLASSES_ROOT, "Vndlwin7Table\\protocol\\StdFileEditing\\verb\\0"));
}

TEST_F(SelfRegistration, UnregisterTakesOurEntriesAndLeavesAnExtensionOthersUse) {
  ASSERT_EQ(0, deskrun::RegisterSystem());
  // The bare .FSL and the .DB with a subkey are the two cases for an extension: the empty one
  // goes, the one still holding another program's entry stays. VndlwinForm is a class and goes
  // together with its subkeys.
  makeKey(HKEY_CLASSES_ROOT, ".FSL");
  makeKey(HKEY_CLASSES_ROOT, ".DB\\OpenWithProgids");  // another program's entry below it
  makeKey(HKEY_CLASSES_ROOT, "VndlwinForm\\shell\\open");
  deskrun::UnregisterSystem();
  for (const std::string& key : {std::string("Vandrel.Application"), std::string("Vndlwin7Table"), kFontKey,
                                 std::string("CLSID\\") + deskrun::kAutomationClassText, std::string(".FSL"),
                                 std::string("VndlwinForm"),
                                 std::string("Interface\\") + deskrun::kAutomationDispatchText})
    EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, key)) << key;
  EXPECT_FALSE(exists(HKEY_LOCAL_MACHINE, deskrun::kProductKey));
  EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, ".DB\\OpenWithProgids"));
  HKEY db = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, ".DB", 0, KEY_ALL_ACCESS, &db));
  // UnregisterSystem leaves .DB alone while it has a subkey, so TearDown would not remove it. The
  // subkey goes first, because RegDeleteKeyA refuses a key that still has subkeys.
  RegDeleteKeyA(db, "OpenWithProgids");
  RegCloseKey(db);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".DB");
}

// A control library registers itself; one that cannot is reported in a box captioned with its
// path, by the number its export answered (here a registration whose data folder is no folder).
TEST_F(SelfRegistration, ControlFilesReportWhyTheyWereNotRegistered) {
  EXPECT_EQ(0, deskrun::RegisterControlFile(""));
  // Empties the log, so that the three boxes counted below belong to the three calls that follow.
  vrplat::headless::TakeMessageBoxLog();
  // The answer is 0 for each of these failures, so only the logged boxes tell them apart.
  EXPECT_EQ(0, deskrun::RegisterControlFile("C:\\NO\\SUCH.OCX"));
  EXPECT_EQ(0, deskrun::RegisterControlFile("vrres09.dll"));  // loads, has no export
  char self[4096] = {};
  // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string host = self;
  // Swaps the test program's name for the library's in the same folder: "/b/tests" becomes
  // "/b/shellhook.dll".
  host = host.substr(0, host.rfind('/')) + "/shellhook.dll";
  const std::string hook = vrplat::DosPathOf(host);
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string keep = saved ? saved : "";
  // Nothing can be created below /proc, so the library loads but its registration fails.
  setenv("XDG_DATA_HOME", "/proc/no/such/folder", 1);
  EXPECT_EQ(0, deskrun::RegisterControlFile(hook));
  // Put back at once, since later tests share this environment; a variable that was unset is
  // removed again, not left empty.
  saved ? setenv("XDG_DATA_HOME", keep.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  auto boxes = vrplat::headless::TakeMessageBoxLog();
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ("C:\\NO\\SUCH.OCX", boxes[0].caption);
  EXPECT_EQ("This control file does not support self-registration.", boxes[0].text);
  EXPECT_EQ("This control file does not support self-registration.", boxes[1].text);
  EXPECT_EQ(hook, boxes[2].caption);
  EXPECT_EQ("Error 0X80004005 registering control.", boxes[2].text);
  // The type combines several flags, so the one bit is tested and not the whole value.
  EXPECT_TRUE(boxes[2].type & MB_TASKMODAL);
}

TEST(AddInList, EachLibraryGoesUnderTheNextNumber) {
  const std::string key = std::string(deskrun::kProductKey) + "\\AddIns";
  // Numbering goes on from what the list holds, so the list must be gone for the first library to
  // get number 1.
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  EXPECT_EQ(1, deskrun::AddAddinToList("C:\\A.DLL"));
  EXPECT_EQ(1, deskrun::AddAddinToList("C:\\B.DLL"));
  EXPECT_EQ("C:\\A.DLL", textOf(HKEY_CURRENT_USER, key, "1"));
  EXPECT_EQ("C:\\B.DLL", textOf(HKEY_CURRENT_USER, key, "2"));
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k));
  DWORD count = 0, size = sizeof count, type = 0;
  // Count is a binary DWORD, which textOf would return as meaningless text; hence the direct read
  // and the check of the type.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size));
  RegCloseKey(k);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(2u, count);
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

TEST(ApplicationModes, EachObjectTypeNamesItsMode) {
  HWND window = CreateWindowExA(0, "STATIC", "desk", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
  // This test has no fixture, so it loads the texts that ApplicationModeName needs itself.
  APinit(window);
  // 9999 is a type without a mode of its own and falls back to 39212, the same text as 14000. For
  // 7104 the id is known but the name comes back empty, so a caller must be ready for an empty
  // name.
  const struct {
    UINT type;
    UINT id;
    const char* name;
  } cases[] = {{7000, 39214, "Design Form"}, {7001, 39213, "Run Form"}, {10120, 39221, "Table Data"},
               {15118, 39218, "Script"},     {14000, 39212, "Main"},    {9999, 39212, "Main"},
               {7104, 39225, ""}};  // a mode whose text the resource library lacks
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, deskrun::ApplicationModeTextId(c.type)) << c.type;
    EXPECT_EQ(c.name, deskrun::ApplicationModeName(c.type)) << c.type;
  }
  APfini(window);
  DestroyWindow(window);
}

}  // namespace selfreg_test
