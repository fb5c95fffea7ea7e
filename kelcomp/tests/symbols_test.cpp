// The symbol block of compiled modules (the debugger's access and `Uses` script libraries), and
// objects found by name.
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kc_support.h"
#include "vrplat/hostpath.h"

namespace kctest {
namespace symbols_test {

using namespace kelcomp;
namespace fs = std::filesystem;

// One compiled module supplies the symbol block for all these lookups. The steps run from names
// that need only the block, to module variables that need a data area, to a routine's names that
// also need a frame.
TEST_F(CompilerTest, SymbolBlockAnswersTheDebuggerForConstantsVariablesAndLocals) {
  Job job;
  ASSERT_EQ(Job::firstError(job.request(kelRequestConst, "Const LIMIT = 70000 NAME = \"abc\" SMALL = -5 endConst")),
            "");
  // The names run from V1 to V40, so V41 further down is the nearest name that must still be
  // missed.
  std::string vars = "Var total LongInt ";
  for (int k = 1; k <= 40; ++k) vars += "v" + std::to_string(k) + " SmallInt ";
  ASSERT_EQ(Job::firstError(job.request(kelRequestVar, vars + "endVar")), "");
  ASSERT_EQ(
      Job::firstError(job.procs("proc p(a LongInt) LongInt var loc SmallInt endVar loc = 3 return a + loc endProc")),
      "");
  ASSERT_EQ(job.finish(), 0);
  const std::vector<std::uint8_t>& block = job.parser.output()->symbols;
  // The later cut-short lookup passes a length of 100 with this same block, so the block has to be
  // longer than that for the case to mean anything.
  ASSERT_GT(block.size(), 188u);
  const std::uint32_t n = std::uint32_t(block.size());
  std::uint8_t cls = 0;

  // Constants answer their value in the block.
  auto* limit = static_cast<const std::uint8_t*>(symGetDataPtr(block.data(), n, 0, 0, 86, "limit", &cls));
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(cls, kelClassLongInt);
  // 70000 is above 32767, which is why LIMIT is a LongInt while -5 fits a SmallInt. The four bytes
  // are copied out because the pointer into the block carries no promise of alignment.
  std::int32_t v32;
  std::memcpy(&v32, limit, 4);
  EXPECT_EQ(v32, 70000);
  // Constants are asked for in lower case above and in upper case here: the lookup ignores case.
  auto* small = static_cast<const std::uint8_t*>(symGetDataPtr(block.data(), n, 0, 0, 86, "SMALL", &cls));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(cls, kelClassSmallInt);
  // The value is put together low byte first: -5 is stored as FB FF, which gives 0xFFFB, and the
  // cast to 16 bits turns that back into -5.
  EXPECT_EQ(std::int16_t(small[0] | small[1] << 8), -5);
  auto* name = static_cast<const char*>(symGetDataPtr(block.data(), n, 0, 0, 86, "NAME", &cls));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(cls, kelClassString);
  EXPECT_STREQ(name, "abc");

  // Module variables lie in the data area, each at its own place; every one of many names in
  // the same buckets is found.
  std::vector<std::uint8_t> data(job.parser.output()->dataSize + 16, 0);
  // Mapping gives the host buffer a 32-bit cell, which the lookup takes as its data base and turns
  // back into a host pointer. The vector must not be resized while it is mapped, since its storage
  // could move.
  const std::uint32_t dataCell = kelexec::kelMapArea(data.data(), std::uint32_t(data.size()), true);
  std::vector<void*> seen;
  for (int k = 1; k <= 40; ++k) {
    const std::string v = "V" + std::to_string(k);
    void* p = symGetDataPtr(block.data(), n, dataCell, 0, 86, v.c_str(), &cls);
    ASSERT_NE(p, nullptr) << v;
    EXPECT_EQ(cls, kelClassSmallInt);
    EXPECT_GE(static_cast<std::uint8_t*>(p), data.data());
    EXPECT_LT(static_cast<std::uint8_t*>(p), data.data() + data.size());
    // Every earlier address is searched, so two variables sharing a place would fail here even if
    // both lay inside the area.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), p), 0) << v;
    seen.push_back(p);
  }
  EXPECT_EQ(symGetDataPtr(block.data(), n, dataCell, 0, 86, "V41", &cls), nullptr);  // unknown
  EXPECT_EQ(symGetDataPtr(block.data(), n, dataCell, 0, 86, "P", &cls), nullptr);    // a routine

  // A routine's scope: its locals in the frame, its by-reference parameter at the cell the
  // frame holds, and the module's names from the enclosing scope.
  const std::uint32_t scope = symRoutineScope(block.data(), n, "p");
  ASSERT_NE(scope, 0u);
  EXPECT_EQ(symRoutineScope(block.data(), n, "nosuch"), 0u);
  std::vector<std::uint8_t> target(32, 0), frame(512, 0);
  const std::uint32_t targetCell = kelexec::kelMapArea(target.data(), std::uint32_t(target.size()), true);
  // Every four-byte slot of the frame, 128 in all, holds the target's cell. Whichever slot belongs
  // to parameter A, following it leads to the target, so the test need not know the frame layout.
  for (size_t k = 0; k + 4 <= frame.size(); k += 4) std::memcpy(&frame[k], &targetCell, 4);
  const std::uint32_t frameArea = kelexec::kelMapArea(frame.data(), std::uint32_t(frame.size()), true);
  // The base sits in the middle of the 512 bytes, leaving 256 on either side for slots below and
  // above it.
  const std::uint32_t frameCell = frameArea + 256;
  auto* loc = static_cast<std::uint8_t*>(symGetDataPtr(block.data(), n, dataCell, frameCell, scope, "LOC", &cls));
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(cls, kelClassSmallInt);
  EXPECT_LT(loc, frame.data() + 256);  // locals lie below the frame base
  EXPECT_GE(loc, frame.data());
  // Equality with the target's own address shows that the cell was followed; the address of the
  // slot would lie inside the frame instead.
  EXPECT_EQ(symGetDataPtr(block.data(), n, dataCell, frameCell, scope, "A", &cls), target.data());
  EXPECT_EQ(cls, kelClassLongInt);
  EXPECT_NE(symGetDataPtr(block.data(), n, dataCell, frameCell, scope, "TOTAL", &cls), nullptr);
  // LOC was found through the routine's scope just above, but the scope used for module names must
  // not reveal it.
  EXPECT_EQ(symGetDataPtr(block.data(), n, dataCell, frameCell, 86, "LOC", &cls), nullptr);
  // A block cut short or empty answers nothing.
  EXPECT_EQ(symGetDataPtr(block.data(), 100, dataCell, 0, 86, "TOTAL", &cls), nullptr);
  EXPECT_EQ(symGetDataPtr(nullptr, 0, dataCell, 0, 86, "TOTAL", &cls), nullptr);
  kelexec::kelUnmapArea(frameArea);
  kelexec::kelUnmapArea(targetCell);
  kelexec::kelUnmapArea(dataCell);
}

// Gives each test a private directory holding a library document, and removes it afterwards with
// whatever the test wrote there.
class ScriptLibraryTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    const fs::path c = vrplat::SystemDriveRoot();
    priv = c / "KCPRIV";
    fs::create_directories(priv);
    // This is the same directory as the host path above, written as the program's own drive path,
    // so files the test writes through the host path can be found by a Uses block.
    desk->setPrivateDir("C:\\KCPRIV");
    std::ofstream(priv / "KCLIB.LSL") << "the library's document";
  }
  void TearDown() override {
    // With an error code the removal reports failure instead of throwing, so the base teardown
    // still runs.
    std::error_code ec;
    fs::remove_all(priv, ec);
    CompilerTest::TearDown();
  }
  fs::path priv;
};

// A script library's constants and types are seen by the modules that name it in a Uses block;
// its variables are not.
TEST_F(ScriptLibraryTest, ConstantsAndTypesOfAUsesLibraryAreImported) {
  {
    // The inner block ends the library's job before the importing one starts, so what the second
    // job knows of the library comes from the written file.
    Job lib(true);
    ASSERT_EQ(
        Job::firstError(lib.request(kelRequestConst, "Const RATE = 12 GREETING = \"hello\" BIG = 70000 endConst")), "");
    ASSERT_EQ(Job::firstError(lib.request(kelRequestType, "Type Money = Currency endType")), "");
    ASSERT_EQ(Job::firstError(lib.request(kelRequestVar, "Var hidden LongInt endVar")), "");
    ASSERT_EQ(lib.finish(), 0);
    ASSERT_EQ(lib.writer.writeFile((priv / "KCLIB.LSL").c_str(), (priv / "KCLIB.LTL").c_str()), 0);
  }
  // This file exists but holds plain text, so it draws a different message from the one for a
  // missing file.
  std::ofstream(priv / "JUNK.LTL") << "not a compiled module";
  Job job;
  ASSERT_EQ(Job::firstError(job.request(kelRequestUses, "Uses kelscript \"KCLIB.LTL\" endUses")), "");
  // One result covers several imports: a wrong GREETING would return -1, while correct constants
  // give 70000 + 12 = 70012. Money is used as the type of a local, so the compile itself checks
  // that import.
  const std::vector<Message> m = job.procs(
      "proc p() LongInt\r\n"
      "  var m Money endVar\r\n"
      "  m = RATE\r\n"
      "  if GREETING <> \"hello\" then return -1 endIf\r\n"
      "  hidden = 1\r\n"
      "  return BIG + RATE\r\n"
      "endProc\r\n");
  // The list also holds the warning looked for below, so an empty first error does not mean an
  // empty list.
  ASSERT_EQ(Job::firstError(m), "");
  bool warned = false;
  for (const Message& e : m)
    warned = warned || (e.warning && e.text.find("HIDDEN") != std::string::npos) ||
             (e.warning && e.text.find("hidden") != std::string::npos);
  EXPECT_TRUE(warned);  // the library's variable is not imported: an undeclared name here
  ASSERT_EQ(job.finish(), 0);
  Module mod(*job.parser.output());
  std::uint32_t cell = 0;
  // The scratch datum is reached in two ways: the call gets its cell to write the result through,
  // and the test reads it through the pointer.
  kelDatum* r = mod.scratch(kelClassLongInt, &cell);
  ASSERT_EQ(mod.call("P", {cell}), 0u);
  EXPECT_EQ(kelLongIntValue(r), 70012);

  struct Case {
    const char* uses;
    int message;
  } cases[] = {
      {"Uses kelscript \"NOSUCH.LTL\" endUses", 24600},
      {"Uses kelscript \"JUNK.LTL\" endUses", 27570},
      {"Uses kelscript endUses", 27133},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uses);
    Job j;
    const std::string got = Job::firstError(j.request(kelRequestUses, c.uses));
    // For the block that names no file, only the presence of some error is checked; the other
    // cases must match their message text exactly.
    if (c.message == 27133)
      EXPECT_FALSE(got.empty());
    else
      EXPECT_EQ(got, msg(c.message));
  }
}

TEST_F(CompilerTest, ObjectsAreFoundByNameFromTheirContainer) {
  // form > page (a boundary) > box > button; form > other.
  constexpr std::uint32_t kPage = 0x110, kPanel = 0x111, kButton = 0x112, kOther = 0x113;
  world->addObject(kPage, kForm, "page1");
  world->objects[kPage].flags = 0x02;
  world->addObject(kPanel, kPage, "panel");
  world->addObject(kButton, kPanel, "button");
  world->addObject(kOther, kForm, "other");
  // A lambda that becomes a plain function pointer cannot capture, so the world is reached through
  // a static, set again on each run.
  static kxtest::World* w = nullptr;
  w = world;
  kelObjectLookup lookup{};
  lookup.findName = [](std::uint32_t container, const char* name, int deep) -> std::uint32_t {
    for (auto& [h, o] : w->objects) {
      if (strcasecmp(o.name.c_str(), name) != 0) continue;
      // Climbs from the matching object towards the root. A shallow search stops after the direct
      // container; a deep one goes on, so the button is found from the form by way of panel and
      // page.
      for (std::uint32_t c = o.container; c; c = w->objects[c].container) {
        if (c == container) return h;
        if (!deep) break;
      }
    }
    return 0;
  };
  // The literals are the handles of kOther and kButton and must stay in step with them.
  lookup.lastClicked = [](std::uint32_t, int right) -> std::uint32_t { return right ? 0x113u : 0x112u; };
  kelSetObjectLookup(&lookup);
  struct Case {
    const char* name;
    std::uint32_t from;
    int walk;
    std::uint32_t want;
    int kind;
  } cases[] = {
      {"self", kPanel, 1, kPanel, 1},
      {"SELF.button", kPanel, 0, kButton, 0},
      {"container", kPanel, 1, kPage, 3},
      {"active", kPanel, 1, kForm, 2},    // no active object: the document
      {"subject", kPanel, 1, kPanel, 4},  // no subject: the container
      {"LastMouseClicked", kPanel, 1, kButton, 5},
      {"lastmouserightclicked", kPanel, 1, kOther, 6},
      {"button", kPanel, 0, kButton, 0},
      {"panel", kButton, 1, kPanel, 0},  // found going outward
      {"other", kButton, 0, 0, 0},       // only the first container
      {"other", kButton, 1, kOther, 0},  // past the page: the whole document
      {"", kPanel, 1, 0, 0},
      {"nosuch", kPanel, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects 99, so a call that leaves the kind unwritten fails even where 0 is wanted.
    std::uint8_t kind = 99;
    EXPECT_EQ(kelFindObjectWithName(c.name, c.from, 1, c.walk, &kind), c.want);
    EXPECT_EQ(kind, c.kind);
  }
  // "subject." goes on from the environment's subject.
  kelexec::_get_gEnv()->subject = kPanel;
  // The search starts at an object that does not contain the button, so only the subject can lead
  // to it. The kind pointer may be null.
  EXPECT_EQ(kelFindObjectWithName("subject.button", kOther, 0, 0, nullptr), kButton);
  // The environment is shared state, so the subject is cleared before the lookups that follow.
  kelexec::_get_gEnv()->subject = 0;
  kelSetObjectLookup(nullptr);
  // Without the lookups only the object words designate objects.
  EXPECT_EQ(kelFindObjectWithName("button", kPanel, 1, 1, nullptr), 0u);
  EXPECT_EQ(kelFindObjectWithName("self", kPanel, 1, 1, nullptr), kPanel);

  // The button yields the environment of the form at the top of its containers; handle zero and a
  // handle never added yield null.
  EXPECT_EQ(kelGetEnvironment(kButton), world->objects[kForm].env);
  EXPECT_EQ(kelGetEnvironment(0), nullptr);
  EXPECT_EQ(kelGetEnvironment(0x999), nullptr);
}

}  // namespace symbols_test
}  // namespace kctest
