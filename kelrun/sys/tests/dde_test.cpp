// DDE from compiled scripts, against a server of another program in this process: reading
// without an item, reading, poking a Number, commands, the Value property, comparing with a
// String, a server that is not there, and the errors of a variable that was never opened.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dde.h"
#include "coresvc/errstack.h"
#include "dbfixture.h"
#include "envrecorder.h"
#include "kelcomp/kelcomp.h"
#include "sysscript.h"
#include "win32/ddeml.h"

namespace kelsystest {
namespace dde_test {

// The server: "Orders" with the item "Total"; pokes and commands are recorded.
DWORD g_inst = 0;
std::string g_total = "10";
std::vector<std::string> g_heard;

std::string Text(HSZ h) {
  char b[256] = {};
  DdeQueryStringA(g_inst, h, b, sizeof b, CP_WINANSI);
  return b;
}
std::string Bytes(HDDEDATA d) {
  DWORD n = DdeGetData(d, nullptr, 0, 0);
  std::string s(n, '\0');
  DdeGetData(d, reinterpret_cast<LPBYTE>(s.data()), n, 0);
  return s.c_str();
}

HDDEDATA CALLBACK Server(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT: return reinterpret_cast<HDDEDATA>(uintptr_t(Text(topic) == "Orders"));
    case XTYP_REQUEST:
      if (Text(item) != "Total") return nullptr;
      return DdeCreateDataHandle(g_inst, reinterpret_cast<const BYTE*>(g_total.c_str()), DWORD(g_total.size() + 1), 0,
                                 item, format, 0);
    case XTYP_POKE:
      g_heard.push_back("poke " + Text(item) + "=" + Bytes(data));
      return reinterpret_cast<HDDEDATA>(uintptr_t(DDE_FACK));
    case XTYP_EXECUTE: {
      std::string command = Bytes(data);
      g_heard.push_back("execute " + command);
      return reinterpret_cast<HDDEDATA>(uintptr_t(command == "[Fail]" ? 0 : DDE_FACK));
    }
    default: return nullptr;
  }
}

class DdeScript : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    g_inst = 0;
    g_total = "10";
    g_heard.clear();
    ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&g_inst, Server, 0, 0));
    ASSERT_NE(nullptr, DdeNameService(g_inst, DdeCreateStringHandleA(g_inst, "KELSRV", CP_WINANSI), nullptr,
                                      DNS_REGISTER));
  }
  void TearDown() override {
    KillClient();
    DdeUninitialize(g_inst);
    DbObjectTest::TearDown();
  }
  // An error code as the script's errorCode() answers it (a SmallInt).
  static std::string Small(int code) { return std::to_string(std::int16_t(code)); }
  static DWORD NewestCode() {
    DWORD code = 0;
    GetErrorStack(AppGetInfo(), 0, &code, nullptr, nullptr, nullptr);
    return code;
  }
};

const char* const kSource =
    "proc noItem(s String) String\r\n"
    "  var d DDE x String endVar\r\n"
    "  if not d.open(\"KELSRV\", \"Orders\") then return \"False\" endIf\r\n"
    "  x = d\r\n"
    "  return x\r\n"
    "endProc\r\n"
    "proc readLater(s String) String\r\n"
    "  var d DDE x String endVar\r\n"
    "  if not d.open(\"KELSRV\", \"Orders\") then return \"False\" endIf\r\n"
    "  d.setItem(s)\r\n"
    "  x = d\r\n"
    "  if d = \"10\" then x = x + \" equal\" endIf\r\n"
    "  return x\r\n"
    "endProc\r\n"
    "proc pokeNumber(s String) String\r\n"
    "  var d DDE n Number endVar\r\n"
    "  d.open(\"KELSRV\", \"Orders\", \"Total\")\r\n"
    "  n = 12.5\r\n"
    "  d = n\r\n"
    "  return String(n)\r\n"
    "endProc\r\n"
    "proc command(s String) String\r\n"
    "  var d DDE endVar\r\n"
    "  d.open(\"KELSRV\", \"Orders\")\r\n"
    "  if d.execute(s) then return \"True\" endIf\r\n"
    "  return \"False \" + String(errorCode())\r\n"
    "endProc\r\n"
    "proc absent(s String) String\r\n"
    "  var d DDE endVar\r\n"
    "  if d.open(s, \"System\") then return \"True\" endIf\r\n"
    "  return \"False \" + String(errorCode()) + \" \" + String(d.isAssigned())\r\n"
    "endProc\r\n"
    "proc neverOpened(s String) String\r\n"
    "  var d DDE x String endVar\r\n"
    "  if s = \"close\" then return String(d.close()) + \" \" + String(errorCode()) endIf\r\n"
    "  if s = \"execute\" then return String(d.execute(\"[Go]\")) endIf\r\n"
    "  x = d\r\n"
    "  return x\r\n"
    "endProc\r\n"
    "proc closeTwice(s String) String\r\n"
    "  var d DDE endVar\r\n"
    "  d.open(\"KELSRV\", \"Orders\", \"Total\")\r\n"
    "  return String(d.close()) + \" \" + String(d.close())\r\n"
    "endProc\r\n";

TEST_F(DdeScript, ReadingWithoutAnItemThenWithOneComparingAndTheValueProperty) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ("<failed 34985>", s.text("noItem"));
  EXPECT_EQ("10 equal", s.text("readLater", "Total"));
  // An item the server refuses: the conversation ends and the read fails.
  EXPECT_EQ("<failed 34982>", s.text("readLater", "Nothing"));
}

TEST_F(DdeScript, AssigningANumberPokesItsTextAndCommandsAreSent) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  const std::string shown = s.text("pokeNumber");
  EXPECT_EQ((std::vector<std::string>{"poke Total=" + shown}), g_heard);
  EXPECT_EQ("True", s.text("command", "[Recalc]"));
  EXPECT_EQ("False " + Small(34983), s.text("command", "[Fail]"));
  EXPECT_EQ("<failed 34986>", s.text("command", ""));
  EXPECT_EQ((std::vector<std::string>{"poke Total=" + shown, "execute [Recalc]", "execute [Fail]"}), g_heard);
}

TEST_F(DdeScript, AServerThatDoesNotAnswerAndAVariableThatWasNeverOpened) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  EXPECT_EQ("False " + Small(34978) + " False", s.text("absent", "NOSUCHSRV"));
  EXPECT_EQ("False " + Small(34977), s.text("neverOpened", "close"));
  EXPECT_EQ("<failed 34977>", s.text("neverOpened", "execute"));
  EXPECT_EQ("<failed 34977>", s.text("neverOpened", "read"));
  EXPECT_EQ("True False", s.text("closeTwice"));
}

// The running script's environment is saved around the calls that wait for the other program:
// the start of a service's program, the request (and, inside it, the storing of the data that
// came), the poke, the command and the end of the conversation; not around a connection made
// at once.
TEST_F(DdeScript, TheEnvironmentIsSavedAroundTheCallsThatWait) {
  Script s(
      "proc around(s String) String\r\n"
      "  var d DDE e DDE x String endVar\r\n"
      "  e.open(\"NOSUCHSRV\", \"System\")\r\n"
      "  d.open(\"KELSRV\", \"Orders\", \"Total\")\r\n"
      "  x = d\r\n"
      "  d = s\r\n"
      "  d.execute(\"[Recalc]\")\r\n"
      "  d.close()\r\n"
      "  return x\r\n"
      "endProc\r\n");
  DBSCRIPT_ASSERT_COMPILED(s);
  {
    EnvRecorder saves(&g_heard);
    ASSERT_TRUE(saves.active());
    EXPECT_EQ("10", s.text("around", "7"));
  }
  EXPECT_EQ((std::vector<std::string>{"save", "restore",                        // the start
                                      "save", "save", "restore", "restore",     // the request
                                      "save", "poke Total=7", "restore",        // the poke
                                      "save", "execute [Recalc]", "restore",    // the command
                                      "save", "restore"}),                      // the end
            g_heard);
}

// Of the properties, only Value, which reads the item (here: of a variable never opened).
TEST_F(DdeScript, OnlyTheValuePropertyIsSupported) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  alignas(8) unsigned char image[256] = {};
  auto* d = reinterpret_cast<kelDatum*>(image);
  reinterpret_cast<void (*)(void*, std::uintptr_t)>(GetRtlClassInfo()[kelClassDDE]->classConstructors[0])(image, 0);
  EXPECT_EQ(142, kelSlotOf<int (*)(kelDatum*)>(d, kelSlotObjectSize)(d));
  keldbtest::Val out(kelClassAnyType);
  auto code = [&](std::int32_t property) {
    try {
      kelCallProperty(kelSlotGetPropertyAny, d, property, out);
    } catch (const kelScriptError& e) {
      return e.messageId;
    } catch (...) {
      return int(NewestCode());
    }
    return 0;
  };
  EXPECT_EQ(34887, code(77));
  EXPECT_EQ(34977, code(88));
  kelDestroy(d);

  // In script syntax (the property names of the forms engine's catalog, two of them here):
  // reading Value requests the item, assigning it pokes, another property fails when it runs.
  std::vector<std::string> names(89);
  names[35] = "Name";
  names[88] = "Value";
  kelcomp::SetPropertyCatalogForTest(&names, nullptr);
  Script p(
      "proc valueProperty(s String) String\r\n"
      "  var d DDE x String endVar\r\n"
      "  d.open(\"KELSRV\", \"Orders\", \"Total\")\r\n"
      "  x = d.Value\r\n"
      "  d.Value = s\r\n"
      "  if s = \"name\" then x = d.Name endIf\r\n"
      "  return x\r\n"
      "endProc\r\n");
  kelcomp::SetPropertyCatalogForTest(nullptr, nullptr);
  DBSCRIPT_ASSERT_COMPILED(p);
  EXPECT_EQ("10", p.text("valueProperty", "7"));
  EXPECT_EQ((std::vector<std::string>{"poke Total=7"}), g_heard);
  EXPECT_EQ("<failed 34887>", p.text("valueProperty", "name"));
}

}  // namespace dde_test
}  // namespace kelsystest
