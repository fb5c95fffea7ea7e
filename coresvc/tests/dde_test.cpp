// Conversations through the client and server services: the server's "System" topic and a
// registered topic, an advise loop that delivers a changed value (within this process and from
// a server in another), the client's topic retry, a server that does not answer, and the start
// of a service's program, with the conversation made once the program answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "coresvc/dde.h"
#include "ddepeer/orderstopic.h"
#include "vrplat/hostpath.h"
#include "vrplat/spawn.h"
#include "win32/sysinfo.h"
#include "win32/testhooks.h"
#include "win32/user.h"

namespace {

// The text of a block the client handed back (the caller's to free), and its data size.
std::string TextOf(HGLOBAL block, SIZE_T* dataSize = nullptr) {
  if (!block || block == DDE_REQUEST_FAILED) return "<none>";
  SIZE_T size = GlobalSize(block);
  if (dataSize) *dataSize = size - 10;  // blocks come 10 bytes longer than the data
  auto* p = static_cast<const char*>(GlobalLock(block));
  std::string s(p, strnlen(p, size));
  GlobalUnlock(block);
  GlobalFree(block);
  return s;
}

HGLOBAL TextBlock(const std::string& text) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  std::memcpy(GlobalLock(g), text.c_str(), text.size());
  GlobalUnlock(g);
  return g;
}

void Pump(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

using ddepeer::DataBlock;
using ddepeer::Orders;
using ddepeer::OrdersTopic;

struct Advised {
  std::vector<std::string> values;
};
void AdviseCallback(HCONV, int code, const char* item, HGLOBAL data, LPARAM user) {
  if (code != DDECB_DATA) return;
  auto* p = static_cast<const char*>(GlobalLock(data));
  reinterpret_cast<Advised*>(user)->values.push_back(std::string(item) + "=" + p);
  GlobalUnlock(data);
}

// Lets the messages that are there through, without waiting for more.
void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Waits until a service answers a connection, up to 30 seconds.
bool Answers(const char* service) {
  for (int i = 0; i < 300; ++i) {
    if (IsThisAppRunning(service)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

class Conversations : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    KillClient();
    KillServer();
    if (window_) DestroyWindow(window_);
  }
  HWND window_ = nullptr;
};

TEST_F(Conversations, TheSystemTopicAnswersItsSixItems) {
  ASSERT_TRUE(InitServer(window_, "VRDDETEST"));
  HCONV sys = DDEInitiate(window_, "VRDDETEST", "System", FALSE);
  ASSERT_NE(nullptr, sys);
  // This program's own service on a known topic: the same conversation.
  EXPECT_EQ(sys, DDEInitiate(window_, "vrddetest", "SYSTEM", FALSE));
  SIZE_T size = 0;
  // Only "System" is there: a single zero byte.
  EXPECT_EQ("", TextOf(DDERequest(sys, "Topics", CF_TEXT, nullptr, 0), &size));
  EXPECT_EQ(1u, size);
  Orders orders;
  ASSERT_NE(nullptr, DDERegisterTopic("VRDDETEST", "Orders", OrdersTopic, reinterpret_cast<LPARAM>(&orders)));
  ASSERT_NE(nullptr, DDERegisterTopic("VRDDETEST", "Items", OrdersTopic, reinterpret_cast<LPARAM>(&orders)));
  EXPECT_EQ("Orders\tItems", TextOf(DDERequest(sys, "Topics", CF_TEXT, nullptr, 0)));
  EXPECT_EQ("Topics\tSysItems\tReturnMessage\tStatus\tFormats\tHelp",
            TextOf(DDERequest(sys, "SysItems", CF_TEXT, nullptr, 0)));
  EXPECT_EQ("", TextOf(DDERequest(sys, "ReturnMessage", CF_TEXT, nullptr, 0), &size));
  EXPECT_EQ(1u, size);
  EXPECT_EQ("Ready", TextOf(DDERequest(sys, "Status", CF_TEXT, nullptr, 0)));
  EXPECT_EQ("1\t" + std::to_string(RegisterClipboardFormatA("Vandrel")) + "\t2\t3\t8",
            TextOf(DDERequest(sys, "Formats", CF_TEXT, nullptr, 0)));
  std::string help = TextOf(DDERequest(sys, "Help", CF_TEXT, nullptr, 0));
  EXPECT_EQ(0u, help.find("The supported topics are:\r\nSystem: Generic DDE server services.\r\n\nThe supported "
                          "System items are:\r\nTopics: Get a topic list.\r\n"));
  EXPECT_NE(std::string::npos, help.find("Help: Get help info (print this message).\r\n"));
  // A request the server refuses fails as refused; a conversation it does not know, plainly.
  EXPECT_EQ(DDE_REQUEST_FAILED, DDERequest(sys, "Nothing", CF_TEXT, nullptr, 0));
  EXPECT_EQ(nullptr, DDERequest(reinterpret_cast<HCONV>(0x77), "Status", CF_TEXT, nullptr, 0));

  // Ending the first of three conversations keeps the other two.
  HCONV a = DDEInitiate(window_, "VRDDETEST", "Orders", FALSE);
  HCONV b = DDEInitiate(window_, "VRDDETEST", "Items", FALSE);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_TRUE(DDETerminate(sys));
  EXPECT_FALSE(DDEIsClient(sys));
  EXPECT_TRUE(DDEIsClient(a));
  EXPECT_EQ("10", TextOf(DDERequest(a, "Total", CF_TEXT, nullptr, 0)));
  EXPECT_EQ("10", TextOf(DDERequest(b, "Total", CF_TEXT, nullptr, 0)));
  EXPECT_TRUE(DDETerminate(a));
  EXPECT_TRUE(DDETerminate(b));
}

TEST_F(Conversations, ARegisteredTopicIsServedAndItsAdviseLoopDeliversAChangedValue) {
  ASSERT_TRUE(InitServer(window_, "VRDDETEST"));
  Orders orders;
  orders.topic = DDERegisterTopic("VRDDETEST", "Orders", OrdersTopic, reinterpret_cast<LPARAM>(&orders));
  ASSERT_NE(nullptr, orders.topic);
  EXPECT_EQ(reinterpret_cast<LPARAM>(&orders), DDEGetTopicUserData(orders.topic));
  HCONV conv = DDEInitiate(window_, "VRDDETEST", "Orders", FALSE);
  ASSERT_NE(nullptr, conv);
  EXPECT_EQ("10", TextOf(DDERequest(conv, "Total", CF_TEXT, nullptr, 0)));
  // This server takes no pokes; it takes commands.
  HGLOBAL poke = TextBlock("12");
  EXPECT_EQ(nullptr, DDEPoke(conv, "Total", poke, CF_TEXT));
  GlobalFree(poke);
  HGLOBAL command = TextBlock("[Recalc]");
  EXPECT_NE(nullptr, DDEExecute(conv, command));
  GlobalFree(command);

  Advised advised;
  DDEADVISE hot{0, CF_TEXT};
  EXPECT_NE(nullptr, DDEAdvise(conv, "Total", &hot, AdviseCallback, reinterpret_cast<LPARAM>(&advised)));
  HCONV served = nullptr;
  DWORD v1, v2, v3;
  char item[32];
  ASSERT_EQ(5, DDEGetAdvise(orders.advises, 0, &served, item, sizeof item, &v1, &v2, &v3));
  EXPECT_STREQ("Total", item);
  EXPECT_EQ(3u, v3);
  // What the block tells of its conversation, and the client conversation on its topic.
  char text[64];
  EXPECT_EQ(DDECreateSrvStrHandle("VRDDETEST"), DDEGetSessionAppAtom(orders.advises, served));
  EXPECT_TRUE(DDEGetSessionAppName(orders.advises, served, text, sizeof text));
  EXPECT_STREQ("VRDDETEST", text);
  EXPECT_TRUE(DDEGetSessionTopicName(orders.advises, served, text, sizeof text));
  EXPECT_STREQ("Orders", text);
  EXPECT_FALSE(DDEGetSessionTopicName(orders.advises, conv, text, sizeof text));  // the client's own
  HCONV asked = nullptr;
  EXPECT_EQ(window_, GetHwndFromServerTopic(orders.topic, orders.advises, &asked));
  EXPECT_EQ(conv, asked);
  // The value changes: the loop is told, asks for the item, and the client gets the new value.
  orders.total = "25";
  HGLOBAL empty = DataBlock("");
  EXPECT_EQ(nullptr, DDESendData(orders.advises, served, DDETOPIC_ADVSTART, "Total", &empty));
  GlobalFree(empty);
  Pump([&] { return !advised.values.empty(); });
  EXPECT_EQ((std::vector<std::string>{"Total=25"}), advised.values);
  EXPECT_NE(nullptr, DDEUnadvise(conv, "Total"));
  EXPECT_TRUE(DDETerminate(conv));
  Pump([&] { return !orders.heard.empty() && orders.heard.back() == "disconnect"; });
  EXPECT_EQ((std::vector<std::string>{"connect", "execute [Recalc]", "advise Total", "disconnect"}), orders.heard);
  EXPECT_EQ(nullptr, DDEGetConvHandle(served));  // the server let the conversation's advises go
  DDEUnregisterAdvise(orders.advises, nullptr, nullptr);
}

// The server is the serving program in a process of its own.
TEST_F(Conversations, AnAdviseLoopOfAServerInAnotherProcessDeliversAChangedValue) {
  ASSERT_GT(vrplat::SpawnReaped({VR_DDEPEER, "VRDDEPEER"}, false), 0);
  ASSERT_TRUE(Answers("VRDDEPEER"));
  HCONV conv = DDEInitiate(window_, "VRDDEPEER", "Orders", FALSE);
  ASSERT_NE(nullptr, conv);
  EXPECT_EQ("10", TextOf(DDERequest(conv, "Total", CF_TEXT, nullptr, 0)));
  Advised advised;
  DDEADVISE hot{0, CF_TEXT};
  HGLOBAL started = DDEAdvise(conv, "Total", &hot, AdviseCallback, reinterpret_cast<LPARAM>(&advised));
  ASSERT_NE(nullptr, started);
  if (started != DDE_REQUEST_FAILED) GlobalFree(started);
  // The value changes in the server's process: its loop is told there, asks for the item, and
  // the new value comes over to this one.
  HGLOBAL command = TextBlock("[Set 25]");
  EXPECT_NE(nullptr, DDEExecute(conv, command));
  GlobalFree(command);
  Pump([&] { return !advised.values.empty(); });
  EXPECT_EQ((std::vector<std::string>{"Total=25"}), advised.values);
  // Once the loop has stopped, a change is not sent (the server tells its loops before it
  // answers the command); another conversation reads it.
  EXPECT_NE(nullptr, DDEUnadvise(conv, "Total"));
  command = TextBlock("[Set 30]");
  EXPECT_NE(nullptr, DDEExecute(conv, command));
  GlobalFree(command);
  Drain();
  EXPECT_EQ(1u, advised.values.size());
  HCONV other = DDEInitiate(window_, "VRDDEPEER", "Orders", FALSE);
  ASSERT_NE(nullptr, other);
  EXPECT_NE(conv, other);
  EXPECT_EQ("30", TextOf(DDERequest(other, "Total", CF_TEXT, nullptr, 0)));
  EXPECT_TRUE(DDETerminate(other));
  EXPECT_TRUE(DDETerminate(conv));  // the serving program ends with its last conversation
  for (int i = 0; i < 100 && IsThisAppRunning("VRDDEPEER"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(IsThisAppRunning("VRDDEPEER"));
}

TEST_F(Conversations, TopicsTheServerHoldsAtMost) {
  ASSERT_TRUE(InitServer(window_, "VRDDETEST"));
  for (int i = 0; i < 28; ++i)
    ASSERT_NE(nullptr, DDERegisterTopic("VRDDETEST", ("T" + std::to_string(i)).c_str(), OrdersTopic, 0)) << i;
  EXPECT_EQ(nullptr, DDERegisterTopic("VRDDETEST", "OneTooMany", OrdersTopic, 0));
  EXPECT_NE(nullptr, DDERegisterTopic("VRDDETEST", "t5", OrdersTopic, 7));  // a name already there
  EXPECT_EQ(nullptr, DDERegisterTopic("OTHER", "T1", OrdersTopic, 0));     // not this server's service
  for (int i = 0; i < 19; ++i) ASSERT_TRUE(SetDDEProp(9, ("N" + std::to_string(i)).c_str(), &window_));
  EXPECT_FALSE(SetDDEProp(9, "N19", &window_));
  EXPECT_TRUE(SetDDEProp(9, "n3", nullptr));  // replaces, names compared without case
  EXPECT_EQ(nullptr, GetDDEProp(9, "N3"));
  EXPECT_EQ(&window_, GetDDEProp(9, "N4"));
}

// A plain server of another program: it answers a connection without a topic and the topic
// "ORDERS", nothing else.
DWORD g_plain = 0;
std::vector<std::string> g_plainConnects;
HDDEDATA CALLBACK PlainServer(UINT type, UINT, HCONV, HSZ topic, HSZ service, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_WILDCONNECT) {
    // A connection without a topic: the server offers its one topic.
    g_plainConnects.push_back("");
    HSZPAIR pairs[2] = {{service, DdeCreateStringHandleA(g_plain, "ORDERS", CP_WINANSI)}, {nullptr, nullptr}};
    return DdeCreateDataHandle(g_plain, reinterpret_cast<const BYTE*>(pairs), sizeof pairs, 0, nullptr, 0, 0);
  }
  if (type != XTYP_CONNECT) return nullptr;
  char name[256] = {};
  if (topic) DdeQueryStringA(g_plain, topic, name, sizeof name, CP_WINANSI);
  g_plainConnects.push_back(name);
  return reinterpret_cast<HDDEDATA>(uintptr_t(!topic || std::strcmp(name, "ORDERS") == 0));
}

TEST_F(Conversations, AFullTablePathIsRetriedAsTheBareTableName) {
  g_plain = 0;
  g_plainConnects.clear();
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&g_plain, PlainServer, 0, 0));
  HSZ service = DdeCreateStringHandleA(g_plain, "PLAINSRV", CP_WINANSI);
  ASSERT_NE(nullptr, DdeNameService(g_plain, service, nullptr, DNS_REGISTER));
  HCONV conv = DDEInitiate(window_, "PLAINSRV", "C:\\DATA\\ORDERS.DB", FALSE);
  ASSERT_NE(nullptr, conv);
  EXPECT_EQ((std::vector<std::string>{"C:\\DATA\\ORDERS.DB", "", "ORDERS"}), g_plainConnects);
  CONVINFO info{};
  info.cb = sizeof info;
  DdeQueryConvInfo(conv, QID_SYNC, &info);
  char topic[64] = {};
  DdeQueryStringA(g_plain, info.hszTopic, topic, sizeof topic, CP_WINANSI);
  EXPECT_STREQ("ORDERS", topic);
  EXPECT_TRUE(IsThisAppRunning("PLAINSRV"));
  EXPECT_TRUE(DDETerminate(conv));
  DdeUninitialize(g_plain);
  EXPECT_FALSE(IsThisAppRunning("PLAINSRV"));
}

TEST_F(Conversations, ARequestThatIsNotAnsweredInTimeFailsAndAServiceThatIsNotThereGivesNone) {
  static std::mutex m;
  static std::condition_variable cv;
  static bool release = false, ready = false;
  static DWORD thread = 0;
  release = ready = false;
  std::thread server([] {
    DWORD inst = 0;
    auto cb = [](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
      if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
      if (type == XTYP_REQUEST) {
        std::unique_lock<std::mutex> lock(m);
        while (!cv.wait_for(lock, std::chrono::milliseconds(5), [] { return release; })) vrplat::AdvanceClock(1000);
      }
      return nullptr;
    };
    DdeInitializeA(&inst, cb, 0, 0);
    DdeNameService(inst, DdeCreateStringHandleA(inst, "SLOWSRV", CP_WINANSI), nullptr, DNS_REGISTER);
    {
      std::lock_guard<std::mutex> lock(m);
      thread = GetCurrentThreadId();
      ready = true;
    }
    cv.notify_all();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DdeUninitialize(inst);
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [] { return ready; });
  }
  HCONV conv = DDEInitiate(window_, "SLOWSRV", "Any", FALSE);
  ASSERT_NE(nullptr, conv);
  EXPECT_EQ(DDE_REQUEST_FAILED, DDERequest(conv, "X", CF_TEXT, nullptr, 0));
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  DDETerminate(conv);
  PostThreadMessageA(thread, WM_QUIT, 0, 0);
  server.join();
  EXPECT_EQ(nullptr, DDEInitiate(window_, "NOSUCHSRV", "System", FALSE));
  EXPECT_EQ(nullptr, DDEInitiate(window_, "NOSUCHSRV", "System", TRUE));
}

// The program of a service that is not running is started from the Windows folder with the
// topic as its one argument (none for "System"); one that never answers gives no conversation.
TEST_F(Conversations, AServicesProgramStartsWithTheTopicAsItsOneArgument) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  std::string folder;
  ASSERT_TRUE(vrplat::HostPathOf(windows, folder));
  std::string record = folder + "/launched.txt";
  unlink(record.c_str());
  {
    std::ofstream program(folder + "/DDELAUNCH");
    program << "#!/bin/sh\nprintf '%d' \"$#\" >> '" << record << "'\nfor a in \"$@\"; do printf ' [%s]' \"$a\" >> '"
            << record << "'; done\nprintf '\\n' >> '" << record << "'\n";
  }
  chmod((folder + "/DDELAUNCH").c_str(), 0755);
  auto lines = [&] {
    std::ifstream in(record);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  };
  EXPECT_EQ(nullptr, DDEInitiate(window_, "DDELAUNCH", "C:\\DATA\\My Orders.DB; rm -rf x", TRUE));
  Pump([&] { return lines().size() >= 1; });
  EXPECT_EQ(nullptr, DDEInitiate(window_, "DDELAUNCH", "System", TRUE));
  Pump([&] { return lines().size() >= 2; });
  EXPECT_EQ(nullptr, DDEInitiate(window_, "DDELAUNCH", "-x", TRUE));
  Pump([&] { return lines().size() >= 3; });
  EXPECT_EQ((std::vector<std::string>{"1 [C:\\DATA\\My Orders.DB; rm -rf x]", "0", "0"}), lines());
  unlink((folder + "/DDELAUNCH").c_str());
}

// A started program that takes its service and answers: the conversation is made with it once
// it does, though it takes a while to come up. It serves the topic it was given as its argument,
// and only that one.
TEST_F(Conversations, AStartedServicesProgramIsConnectedOnceItAnswers) {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  std::string folder;
  ASSERT_TRUE(vrplat::HostPathOf(windows, folder));
  {
    std::ofstream program(folder + "/DDEPEER");
    program << "#!/bin/sh\nsleep 1.5\nexec '" << VR_DDEPEER << "' DDEPEER \"$@\"\n";
  }
  chmod((folder + "/DDEPEER").c_str(), 0755);
  ASSERT_FALSE(IsThisAppRunning("DDEPEER"));
  HCONV conv = DDEInitiate(window_, "DDEPEER", "Invoices", TRUE);
  ASSERT_NE(nullptr, conv);
  EXPECT_EQ("10", TextOf(DDERequest(conv, "Total", CF_TEXT, nullptr, 0)));
  EXPECT_EQ(nullptr, DDEInitiate(window_, "DDEPEER", "Orders", FALSE));
  // A second start is not needed while the program answers: the service's own conversation.
  HCONV again = DDEInitiate(window_, "DDEPEER", "Invoices", TRUE);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ("10", TextOf(DDERequest(again, "Total", CF_TEXT, nullptr, 0)));
  EXPECT_TRUE(DDETerminate(again));
  HGLOBAL command = TextBlock("[Quit]");
  EXPECT_NE(nullptr, DDEExecute(conv, command));
  GlobalFree(command);
  DDETerminate(conv);
  unlink((folder + "/DDEPEER").c_str());
}

}  // namespace
