// Object experts: the experts registered under the kind "Object" read into the application
// record's sorted list and merged on a second read, an object's expert key, finding and running
// an object's expert, and the menu text with doubled ampersands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docfixture.h"
#include "kelrun/sys/experts.h"
#include "layoutrt/objexperts.h"
#include "layoutrt/runmode.h"
#include "layoutrt/shapes.h"
#include "objsvc/methods.h"
#include "oleobj.h"
#include "win32/registry.h"

using namespace layoutrt;

namespace objexperts_test {

// Fixture for the expert tests. Experts are registered as real keys under HKEY_CURRENT_USER and
// scripts are saved as real files, so each helper notes what it made in registered or files, and
// TearDown removes it from those lists. A test that makes such things without the helpers must add
// them there itself.
class ObjectExperts : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    kind = kelsys::kelExpertKey("Object");
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps two runs at the same time out of each other's directory.
    dir = std::string(temp) + "layoutrt_objexp" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    d = newDocument();
    page = add(d, "Page", "Page1");
    ClearErrorStack(app);
  }
  void TearDown() override {
    ObjExpFini(app);
    for (const std::string& name : registered) RegDeleteKeyA(HKEY_CURRENT_USER, (kind + "\\" + name).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, mark.c_str());
    // The files go first, because RemoveDirectoryA removes only an empty directory.
    for (const std::string& f : files) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir.c_str());
    ClearErrorStack(app);
    DocFileBase::TearDown();
  }
  // An expert of the kind "Object" under its key name, with its values.
  void registerExpert(const std::string& name, const std::vector<std::pair<const char*, std::string>>& values) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (kind + "\\" + name).c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &k, nullptr));
    // The size counts the terminating null, as REG_SZ data must: "alpha.ssl" is written as 10
    // bytes.
    for (const auto& [value, text] : values)
      RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(k);
    // A name registered twice is listed twice. The second delete then finds no key, and its result
    // is ignored.
    registered.push_back(name);
  }
  void registerExpert(const std::string& name, const std::string& file) { registerExpert(name, {{"File Name", file}}); }
  static std::string keyOf(UIObject* o) {
    char key[kObjExpKeyMax + 1];
    // Filled with 'x' so that an empty key is seen only if ObjExpKey writes the terminator itself.
    std::memset(key, 'x', sizeof key);
    ObjExpKey(o, key);
    return key;
  }
  // A saved script document whose run method is the text given: its file name.
  std::string saveScript(const char* name, const std::string& body) {
    UIManager* s = CreateDesignManager(desk->window(), nullptr, 0, 4, 4, nullptr, nullptr);
    EXPECT_TRUE(s);
    const std::string source = "method run(var eventInfo Event)\r\n" + body + "\r\nendMethod\r\n";
    EXPECT_EQ(0, dsvtNewSource(s, kEvRun, "run", source.c_str()));
    const std::string path = dir + "\\" + name;
    // The path is given without an extension and the saved file is looked for with ".ssl", so
    // "FLDEXP" comes back as "FLDEXP.ssl" in the test directory.
    FMsetDocumentPath(s, path.c_str(), path.c_str());
    EXPECT_EQ(1, SaveDesign(s, 1)) << lastMessage();
    UIOdestroy(s);
    files.push_back(path + ".ssl");
    return path + ".ssl";
  }
  // An object of the class with its class name replaced for the moment (restored by the caller).
  struct Renamed {
    UIObject* o;
    const UIClassInfo* was;
    UIClassInfo copy;
    // The class record is reached through a pointer, so the object gets a changed copy and other
    // objects of its class keep their name. Only the name's pointer is kept: the string must
    // outlive this object.
    Renamed(UIObject* object, const char* name) : o(object), was(object->cls), copy(*object->cls) {
      copy.className = name;
      o->cls = &copy;
    }
    // The copy ends with this object, so the old pointer has to go back first or the UIObject
    // would be left with a dangling class. The UIObject must therefore outlive its Renamed.
    ~Renamed() { o->cls = const_cast<UIClassInfo*>(was); }
  };
  std::string kind, dir, mark;
  std::vector<std::string> registered, files;
  UIManager* d = nullptr;
  UIObject* page = nullptr;
};

TEST_F(ObjectExperts, ExpertsLoadSortedAndASecondLoadMerges) {
  // Registered out of order, so that the sorted result below can't come from the order of
  // registration.
  registerExpert("Zeta", "zeta.fsl");
  registerExpert("MyGrid", "grid.fsl");
  registerExpert("Alpha", {{"Name", "Alpha"}, {"file name", "alpha.ssl"}});
  registerExpert("NoFile", {{"Description", "an expert without a file"}});
  EXPECT_EQ(0, ObjExpLoaded(app));
  EXPECT_EQ(0, ObjExpLoad(app));
  EXPECT_EQ(1, ObjExpLoaded(app));
  EXPECT_EQ((std::vector<std::string>{"ALPHA", "MYGRID", "ZETA"}), ObjExpNames(app)) << "an expert without a file is left out";

  UIObject* box = add(page, "Box", "Box1");
  {
    Renamed grid(box, "MyGrid");
    EXPECT_EQ("MYGRID", keyOf(box));
    ASSERT_TRUE(ObjExpFind(app, box));
    EXPECT_STREQ("grid.fsl", ObjExpFind(app, box));
  }
  {
    Renamed other(box, "Alpha");
    EXPECT_STREQ("alpha.ssl", ObjExpFind(app, box)) << "the value name is matched without regard to case";
  }
  // Both renamings have ended, so the key comes from the class name Box again.
  EXPECT_EQ(nullptr, ObjExpFind(app, box)) << "no expert for BOX";

  // Read again: a changed file replaces the old one, a new name goes into its place.
  registerExpert("MyGrid", "grid2.fsl");
  // Beta belongs between ALPHA and MYGRID, which shows an insertion in the middle and not an
  // append.
  registerExpert("Beta", "beta.fsl");
  EXPECT_EQ(0, ObjExpLoad(app));
  EXPECT_EQ((std::vector<std::string>{"ALPHA", "BETA", "MYGRID", "ZETA"}), ObjExpNames(app));
  Renamed grid(box, "mygrid");
  EXPECT_STREQ("grid2.fsl", ObjExpFind(app, box));

  EXPECT_EQ(0xFFFE, enumObjExpCB((kind + "\\Missing").c_str(), app)) << "a key that does not open";
  // The failed read leaves the four loaded experts as they were.
  EXPECT_EQ(4u, ObjExpNames(app).size());

  // TearDown calls ObjExpFini again, so it has to accept a list that is already released.
  ObjExpFini(app);
  EXPECT_TRUE(ObjExpNames(app).empty());
  EXPECT_EQ(0, ObjExpLoaded(app));
  // The box is still named mygrid here, so null comes from the emptied list and not from an
  // unknown name.
  EXPECT_EQ(nullptr, ObjExpFind(app, box));
}

TEST_F(ObjectExperts, TheExpertKeyOfAnObjectFollowsWhatItHolds) {
  const CLSID control = {0x8856f961, 0x340a, 0x11d0, {0xa9, 0x6b, 0x00, 0xc0, 0x4f, 0xd7, 0x05, 0xa2}};
  const std::string id = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

  UIObject* activeX = add(page, "OLE", "Ole1");
  asOle(activeX)->kind = kOleKindControl;
  std::memcpy(asOle(activeX)->identity, &control, sizeof control);
  UIObject* activeX2 = add(page, "OLE", "Ole2");
  // The other kind whose key is the class id with " OCX", the same as for kOleKindControl.
  asOle(activeX2)->kind = 2;
  std::memcpy(asOle(activeX2)->identity, &control, sizeof control);
  UIObject* native = add(page, "OLE", "Ole3");
  ASSERT_EQ(1, FMoleSetNativeClass(native, "msctls_trackbar32"));
  UIObject* document = add(page, "OLE", "Ole4");
  asOle(document)->kind = kOleKindDocument;
  UIObject* field = add(page, "Field", "Field1");
  struct Case {
    UIObject* o;
    std::string key;
  } cases[] = {
      {activeX, id + " OCX"},
      {activeX2, id + " OCX"},
      {native, "MSCTLS_TRACKBAR32 NWC"},
      {document, ""},
      {field, "FIELD"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key, keyOf(c.o)) << c.key;

  const std::string longName(300, 'q');
  // Renamed only after the loop, since the case above expects the field's own key FIELD.
  Renamed renamed(field, longName.c_str());
  EXPECT_EQ(std::string(kObjExpKeyMax, 'Q'), keyOf(field)) << "a key is cut at 255 characters";
}

TEST_F(ObjectExperts, AmpersandsAreDoubledInPlace) {
  struct Case {
    const char* text;
    const char* doubled;
  } cases[] = {
      {"Save & Close", "Save && Close"}, {"Plain title", "Plain title"}, {"", ""}, {"&A&", "&&A&&"}, {"&&", "&&&&"},
  };
  for (const Case& c : cases) {
    // The text grows within the caller's buffer by one character for each ampersand. In the worst
    // case, all ampersands, n characters need 2n + 1 bytes.
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    std::strcpy(buffer, c.text);
    // Pairs already doubled aren't recognised: "&&" becomes "&&&&", so a second call on the same
    // text would double it again.
    EXPECT_EQ(0, EscapeAmpersands(buffer));
    EXPECT_STREQ(c.doubled, buffer) << c.text;
  }
}

TEST_F(ObjectExperts, AScriptExpertRunsAndClosesAndAMissingFileOpensNothing) {
  mark = "Software\\VandrelTests\\ObjExpertRan" + std::to_string(GetCurrentProcessId());
  std::string literal = "\"";
  // The key path goes into script source as a string literal, so each backslash is written twice
  // there.
  for (char c : mark) literal += c == '\\' ? std::string("\\\\") : std::string(1, c);
  literal += "\"";
  registerExpert("Field", saveScript("FLDEXP", "setRegistryValue(" + literal + ", \"ran\", \"yes\")"));
  // This expert is registered but its file is never written, so finding it succeeds and opening it
  // fails.
  registerExpert("Box", dir + "\\missing.ssl");
  ObjExpLoad(app);
  UIObject* field = add(page, "Field", "Field1");
  UIObject* box = add(page, "Box", "Box1");
  UIObject* line = add(page, "Line", "Line1");

  UIManager* script = ObjExpRun(app, field);
  ASSERT_TRUE(script) << lastMessage();
  // The handle is taken while the script still exists. After the messages are dispatched the
  // pointer may no longer be used, and only the handle can be asked about.
  const std::uint32_t handle = UIOhandle(script);
  ASSERT_TRUE(FMrecord(script));
  EXPECT_TRUE(FMrecord(script)->windowState & kFMWinDestroying) << "the script's display closes after its run";
  // The script is only marked as closing when ObjExpRun returns; its destruction finishes while
  // the waiting messages are dispatched.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(nullptr, UIOfromHandle(handle)) << "and is gone";
  char ran[8] = {};
  DWORD size = sizeof ran;
  HKEY m = nullptr;
  // Only the script's run method writes this key, so opening it proves that the method was
  // executed.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, mark.c_str(), 0, KEY_READ, &m)) << "the expert ran";
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(m, "ran", nullptr, nullptr, reinterpret_cast<BYTE*>(ran), &size));
  RegCloseKey(m);
  EXPECT_STREQ("yes", ran);

  EXPECT_EQ(nullptr, ObjExpRun(app, box)) << "an expert whose file is missing";
  EXPECT_EQ(nullptr, ObjExpRun(app, line)) << "an object without an expert";
}

}  // namespace objexperts_test
