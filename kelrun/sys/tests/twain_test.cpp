// Twain from compiled scripts over the scanner link of the program folder and the scanner
// library's test backend (a scratch set-up naming it); and the tracer procedures with and
// without a tracer.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coresvc/errstack.h"
#include "coresvc/bitmap.h"
#include "kelrun/sys/picturetarget.h"
#include "kelrun/sys/twainlink.h"
#include "kelrun/ui/trace.h"
#include "envrecorder.h"
#include "sys/sysvalues.h"
#include "sysscript.h"
#include "testsupport/hostfiles.h"
#include "vrplat/hostpath.h"

namespace kelsystest {
namespace twain_test {

DWORD NewestCode() {
  DWORD code = 0;
  GetErrorStack(AppGetInfo(), 0, &code, nullptr, nullptr, nullptr);
  return code;
}

// The width and height of a .bmp file's picture; 0 and 0 when it has none.
std::pair<int, int> BmpSize(const std::string& bytes) {
  if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0) return {0, 0};
  std::int32_t w = 0, h = 0;
  std::memcpy(&w, bytes.data() + 18, 4);
  std::memcpy(&h, bytes.data() + 22, 4);
  return {w, h < 0 ? -h : h};
}

const char kLongName[] = "Flatbed scanner of the second floor 0040";
static_assert(sizeof kLongName == 41);

class TwainScript : public DbObjectTest {
 protected:
  // The scanner library's test backend alone, at 50 dots an inch (the scanner library takes
  // its set-up once a process); the link is bound afresh from the program folder.
  void UseTestBackend() {
    const std::string dir = vrplat::VandrelHome() + "/sane";
    mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/dll.conf") << "test\n";
    std::ofstream(dir + "/test.conf") << "resolution 50.0\n";
    // The second device under a name of 40 characters.
    std::ofstream(dir + "/dll.aliases") << "alias \"" << kLongName << "\" test:1\n";
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    kelsys::kelTwainSetLinkFolder(nullptr);
  }
  void TearDown() override {
    kelsys::kelTwainSetLinkFolder(nullptr);
    unsetenv("SANE_CONFIG_DIR");
    DbObjectTest::TearDown();
  }
};

const char* const kSource =
    "proc closed(x String) String var t Twain endVar\r\n"
    "  return \"[\" + t.getSource() + \"]\" + String(t.isAssigned())\r\n"
    "endProc\r\n"
    "proc opened(x String) String var t Twain endVar return String(t.open()) endProc\r\n"
    "proc sources(x String) String var t Twain d DynArray[] String k String r String endVar\r\n"
    "  if not t.open() then return \"closed\" endIf\r\n"
    "  t.enumSourceNames(d)\r\n"
    "  r = String(t.getSourceCount())\r\n"
    "  forEach k in d r = r + \"|\" + k + \"=\" + d[k] endForEach\r\n"
    "  r = r + \"|\" + t.getDefaultSource() + \"|\" + String(t.setSource(x)) + \"|\" + t.getSource()\r\n"
    "  r = r + \"|\" + String(t.setSource(\"no such scanner\")) + \"|\" + t.getSource()\r\n"
    "  return r + \"|\" + String(t.close()) + String(t.isAssigned()) + String(t.close())\r\n"
    "endProc\r\n"
    "proc picture(p String) String var t Twain g Graphic endVar\r\n"
    "  if not t.open() then return \"closed\" endIf\r\n"
    "  if not t.acquire(g, False) then return \"failed\" endIf\r\n"
    "  if not g.writeToFile(p) then return \"unwritten\" endIf\r\n"
    "  return \"scanned\"\r\n"
    "endProc\r\n"
    "proc toFile(p String) String var t Twain endVar\r\n"
    "  if not t.open() then return \"closed\" endIf\r\n"
    "  return String(t.acquire(p, False))\r\n"
    "endProc\r\n";

TEST_F(TwainScript, SessionsAndSourcesOfTheTestBackend) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  UseTestBackend();
  EXPECT_EQ("[]False", s.text("closed"));  // before open: a warning and an empty name
  EXPECT_EQ(34928u, NewestCode());
  // Without a scanner link there are no sources.
  kelsys::kelTwainSetLinkFolder(vrplat::DosPathOf(hostRoot).c_str());
  EXPECT_EQ("False", s.text("opened"));
  EXPECT_EQ(34929u, NewestCode());
  EXPECT_EQ("[]False", s.text("closed"));

  kelsys::kelTwainSetLinkFolder(nullptr);
  EXPECT_EQ("True", s.text("opened"));
  // A source is named by the first 31 characters of its device's name, and a name asked for
  // by its first 31.
  const std::string cut(kLongName, 31);
  EXPECT_EQ("2|1=test:0|2=" + cut + "|test:0|True|" + cut + "|False|" + cut + "|TrueFalseFalse",
            s.text("sources", kLongName));
}

// A TWAIN block the desktop registered is the one scripts use: here one without a source, while
// the program folder's link has the test backend's.
TEST_F(TwainScript, TheDesktopsBlockIsTheOneUsed) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  UseTestBackend();
  TwainLinkTable block{};
  ASSERT_TRUE(BindScanLink((vrplat::DosPathOf(vrplat::ProgramFolder()) + "\\scanlink.dll").c_str(), nullptr, &block));
  ASSERT_TRUE(block.available);
  block.available = FALSE;
  kelSetTwainLink(&block);
  EXPECT_EQ("False", s.text("opened"));
  EXPECT_EQ(34929u, NewestCode());
  kelSetTwainLink(nullptr);
  EXPECT_EQ("True", s.text("opened"));
  block.exit();
  FreeLibrary(block.library);
}

TEST_F(TwainScript, AnAcquisitionGivesAPictureOfThePagesSize) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  UseTestBackend();
  // The test backend's page: 80 by 100 mm at 50 dots an inch.
  const std::string graphic = hostRoot + "/work/scan.bmp";
  ASSERT_EQ("scanned", s.text("picture", vrplat::DosPathOf(graphic).c_str()));
  EXPECT_EQ(std::make_pair(157, 196), BmpSize(vrtest::ReadHostFile(graphic)));
  const std::string file = hostRoot + "/work/direct.bmp";
  EXPECT_EQ("True", s.text("toFile", vrplat::DosPathOf(file).c_str()));
  EXPECT_EQ(std::make_pair(157, 196), BmpSize(vrtest::ReadHostFile(file)));
  EXPECT_EQ("<failed 34840>", s.text("toFile", ""));
}

// A forms engine of four objects: a graphic object, a field of a form in edit mode, one of a form
// that is not, and a box; the UIObject value designates the one named by gDesignated.
std::uint32_t gDesignated = 0;
std::vector<std::pair<std::uint32_t, std::pair<LONG, LONG>>> gPictures;
const kelPictureTargetServices kForms{
    [](kelDatum*) { return gDesignated; },
    [](std::uint32_t o) { return o == 1 ? kelObjectTypeGraphic : o == 4 ? 5 : kelObjectTypeField; },
    [](std::uint32_t o) { return o == 2; },
    [](std::uint32_t o, const BitmapRec* b) {
      gPictures.push_back({o, {Bitmap_width(b), Bitmap_height(b)}});
      return true;
    }};

TEST_F(TwainScript, AnAcquisitionIntoAnObjectTakesGraphicObjectsAndFieldsInEditMode) {
  Script s(
      "proc toObject(x String) String var t Twain u UIObject endVar\r\n"
      "  if not t.open() then return \"closed\" endIf\r\n"
      "  return String(t.acquire(u, False))\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  UseTestBackend();
  gPictures.clear();
  gDesignated = 1;
  EXPECT_EQ("False", s.text("toObject"));  // no forms engine: no object is designated
  kelSetPictureTargetServices(&kForms);
  for (std::uint32_t o : {1u, 2u}) {
    gDesignated = o;
    EXPECT_EQ("True", s.text("toObject")) << o;
  }
  using Picture = std::pair<std::uint32_t, std::pair<LONG, LONG>>;
  EXPECT_EQ((std::vector<Picture>{{1, {157, 196}}, {2, {157, 196}}}), gPictures);
  struct {
    std::uint32_t object;
    DWORD warning;
  } refused[] = {{3, 34933}, {4, 34934}};
  for (const auto& c : refused) {
    gDesignated = c.object;
    EXPECT_EQ("False", s.text("toObject")) << c.object;
    EXPECT_EQ(c.warning, NewestCode()) << c.object;
  }
  EXPECT_EQ(2u, gPictures.size());
  kelSetPictureTargetServices(nullptr);
}

// ---- the tracer ----------------------------------------------------------------------------

std::vector<std::string> gTrace;
void Record(const char* what) { gTrace.push_back(what); }
const kelTracerHooks kRecorder{[] { Record("on"); },   [] { Record("off"); },   [] { Record("show"); },
                               [] { Record("hide"); }, [] { Record("toTop"); }, [] { Record("clear"); },
                               [](const char* file) { gTrace.push_back(std::string("save ") + file); }};

TEST_F(TwainScript, TheTracerProceduresReachTheTracerInOrder) {
  Script s(
      "proc trace(x String) String var none String endVar\r\n"
      "  tracerOn() tracerShow() tracerWrite(\"step one\") tracerToTop()\r\n"
      "  tracerSave(\"trace.txt\") tracerSave(none) tracerClear() tracerHide() tracerOff()\r\n"
      "  return \"done\"\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  gTrace.clear();
  EXPECT_EQ("done", s.text("trace"));  // no tracer: nothing happens
  EXPECT_TRUE(gTrace.empty());
  kelSetTracerHooks(&kRecorder);
  kelSetTraceSink([](const char* text) { gTrace.push_back(std::string("write ") + text); });
  {
    // Each but clearing runs with the running script's environment saved.
    EnvRecorder saves(&gTrace);
    ASSERT_TRUE(saves.active());
    EXPECT_EQ("done", s.text("trace"));
  }
  kelSetTraceSink(nullptr);
  kelSetTracerHooks(nullptr);
  std::vector<std::string> expected;
  for (const char* step : {"on", "show", "write step one\n", "toTop", "save trace.txt", "clear", "hide", "off"}) {
    const std::string what = step;
    const bool saved = what != "clear" && what.compare(0, 6, "write ") != 0;
    if (saved) expected.push_back("save");
    expected.push_back(what);
    if (saved) expected.push_back("restore");
  }
  EXPECT_EQ(expected, gTrace);
}

}  // namespace twain_test
}  // namespace kelsystest
