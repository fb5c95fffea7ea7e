// Conversations between instances of the exchange layer: the frames on the wire, requests,
// pokes, commands and advise loops between a client and a server on one thread, a server on
// another thread that does not answer in time, and a connection from another user refused.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child.h"
#include "win32/ddeml.h"
#include "win32/sync.h"
#include "win32/testhooks.h"
#include "win32/user.h"

namespace {

// What the test server saw and answers with.
struct ServerLog {
  std::vector<std::string> seen;  // "connect Topic", "poke item=text", "execute text", ...
  // Sent for plain requests and for advise data alike. The one-thread test changes it from "first"
  // to "second" to see which value a link delivers.
  std::string value = "first";
  // Makes requests and advise requests return null, which the client sees as DMLERR_NOTPROCESSED
  // and not as a time-out.
  bool refuseRequests = false;
};
// The callback has no parameter for a test's own object, so the log reaches it through this
// pointer. A test sets it before the server starts and clears it once the server instance is gone.
ServerLog* g_log = nullptr;
// Besides naming the instance, this id is what Text and the data handles in ServerCallback use. It
// is set back to 0 before DdeInitializeA, because a nonzero value would mean an instance that
// already exists.
DWORD g_server = 0;

// Reads a string handle through the server's instance. The buffer leaves room for 255 characters
// and the ending zero.
std::string Text(HSZ h) {
  char b[256] = {};
  DdeQueryStringA(g_server, h, b, sizeof b, CP_WINANSI);
  return b;
}
// The first DdeGetData call has no buffer and gives the size, the second copies. Zeros are kept,
// so "first" sent with its terminator comes back as 6 bytes; callers that want plain text cut it
// with c_str().
std::string Bytes(HDDEDATA d) {
  DWORD n = DdeGetData(d, nullptr, 0, 0);
  std::string s(n, '\0');
  DdeGetData(d, reinterpret_cast<LPBYTE>(s.data()), n, 0);
  return s;
}

// The meaning of the result depends on the type: yes or no for a connection, a data handle for a
// request, DDE_ flags for a poke or command. So numbers are cast to HDDEDATA here and must not be
// treated as handles. Requests leave no entry in the log.
HDDEDATA CALLBACK ServerCallback(UINT type, UINT format, HCONV, HSZ a, HSZ b, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      // Logged before the answer is chosen, so a refused topic such as "Closed" still shows up in
      // the log.
      g_log->seen.push_back("connect " + Text(a));
      return reinterpret_cast<HDDEDATA>(uintptr_t(Text(a) != "Closed"));
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
      if (g_log->refuseRequests) return nullptr;
      // The added 1 sends the ending zero too, and the format the client asked for is given back
      // unchanged.
      return DdeCreateDataHandle(g_server, reinterpret_cast<const BYTE*>(g_log->value.c_str()),
                                 DWORD(g_log->value.size() + 1), 0, b, format, 0);
    case XTYP_POKE:
      // c_str() ends the text at its first zero, so the terminator the client sent with "12.5"
      // stays out of the entry "poke Total=12.5".
      g_log->seen.push_back("poke " + Text(b) + "=" + Bytes(data).c_str());
      return reinterpret_cast<HDDEDATA>(uintptr_t(DDE_FACK));
    case XTYP_EXECUTE: {
      std::string command = Bytes(data).c_str();
      g_log->seen.push_back("execute " + command);
      // The command "refuse" is logged like the others and then answered as not processed, which
      // lets the test see both the delivery and the failure.
      return reinterpret_cast<HDDEDATA>(uintptr_t(command == "refuse" ? DDE_FNOTPROCESSED : DDE_FACK));
    }
    case XTYP_ADVSTART:
      g_log->seen.push_back("advise " + Text(b));
      // A nonzero answer accepts the link; zero would refuse it.
      return reinterpret_cast<HDDEDATA>(1);
    case XTYP_ADVSTOP:
      g_log->seen.push_back("unadvise " + Text(b));
      return nullptr;
    case XTYP_DISCONNECT:
      g_log->seen.push_back("disconnect");
      return nullptr;
    default:
      return nullptr;
  }
}

// Filled by ClientCallback and shared by the tests, so SetUp empties it.
std::vector<std::string> g_clientSaw;
HDDEDATA CALLBACK ClientCallback(UINT type, UINT, HCONV, HSZ, HSZ b, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_ADVDATA) {
    // Data is present on a hot link and null on a warm one, where just the item's name is known.
    // The text is cut at its first zero, giving "data second" without the terminator.
    g_clientSaw.push_back(data ? "data " + Bytes(data).substr(0, Bytes(data).find('\0')) : "changed " + Text(b));
    return reinterpret_cast<HDDEDATA>(uintptr_t(DDE_FACK));
  }
  if (type == XTYP_DISCONNECT) g_clientSaw.push_back("disconnect");
  return nullptr;
}

// A private endpoint folder for the test, so that no other run's services are seen.
class Exchange : public ::testing::Test {
 protected:
  // Must run before a test makes its first DDE call, because the folder named by the variable is
  // where the endpoints are created and looked for.
  void SetUp() override {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    if (saved) saved_ = saved;
    // Kept apart from the saved text so that TearDown can tell a variable that was empty from one
    // that was not set.
    had_ = saved != nullptr;
    char pattern[] = "/tmp/ddeml_test_XXXXXX";
    // mkdtemp fills in the X characters in place, which is why the pattern is a writable array and
    // not a literal.
    folder_ = mkdtemp(pattern);
    chmod(folder_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    g_clientSaw.clear();
  }
  void TearDown() override {
    if (had_)
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    // Removes sockets and nested folders that a test left behind, including the deep chain made by
    // the test with another user.
    std::string command = "rm -rf '" + folder_ + "'";
    (void)!system(command.c_str());
  }
  std::string folder_, saved_;
  bool had_ = false;
};

// Writes one frame, reads it back, then damages it one way at a time. No socket is involved, so
// header and body parsing are tested directly.
TEST(DdeWire, FramesRoundTripAndDamagedOnesAreRefused) {
  vrplat::DdeFrame f;
  f.kind = vrplat::DdeFrameKind::Poke;
  f.transaction = 7;
  f.format = 1;
  f.flags = 0x8000;
  f.a = "Item";
  // The explicit length 3 keeps the zero in the middle. Data is a counted field and may hold
  // zeros, unlike the two texts a and b.
  f.data = std::string("v\0w", 3);
  std::string bytes = vrplat::WriteDdeFrame(f);
  uint32_t kind, transaction, length;
  auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  ASSERT_TRUE(vrplat::ParseDdeHeader(p, &kind, &transaction, &length));
  // The body is 27 bytes here: 8 for format and flags, 8 for "Item" with its count, 4 for the
  // empty b, and 7 for the data with its count. With the 16 header bytes the frame has 43.
  ASSERT_EQ(bytes.size(), vrplat::kDdeFrameHeader + length);
  vrplat::DdeFrame back;
  ASSERT_TRUE(vrplat::ParseDdeBody(kind, transaction, p + 16, length, &back));
  EXPECT_EQ("Item", back.a);
  EXPECT_EQ(f.data, back.data);
  EXPECT_EQ(7u, back.transaction);
  EXPECT_EQ(0x8000u, back.flags);
  // Damage: every cut body, a bytes-left-over body, a text past its limit, a bad magic and kind.
  for (uint32_t cut = 0; cut < length; ++cut) EXPECT_FALSE(vrplat::ParseDdeBody(kind, transaction, p + 16, cut, &back));
  // One byte more than the fields account for. The reader ends with one byte left, and that alone
  // must make the parse fail.
  std::string longer = bytes.substr(16) + "x";
  EXPECT_FALSE(vrplat::ParseDdeBody(kind, transaction, reinterpret_cast<const uint8_t*>(longer.data()), longer.size(), &back));
  // The writer does not check limits, so it builds this frame without complaint. The header still
  // parses, since the body as a whole is small enough; the refusal has to come from the limit on a
  // single text.
  f.a = std::string(256, 'i');
  std::string tooLong = vrplat::WriteDdeFrame(f);
  ASSERT_TRUE(vrplat::ParseDdeHeader(reinterpret_cast<const uint8_t*>(tooLong.data()), &kind, &transaction, &length));
  EXPECT_FALSE(vrplat::ParseDdeBody(kind, transaction, reinterpret_cast<const uint8_t*>(tooLong.data()) + 16, length, &back));
  std::string bad = bytes;
  // The first byte on the wire is 'V', the low byte of the magic number.
  bad[0] = 'X';
  EXPECT_FALSE(vrplat::ParseDdeHeader(reinterpret_cast<const uint8_t*>(bad.data()), &kind, &transaction, &length));
  bad = bytes;
  // Byte 4 is the low byte of the kind, so the kind becomes 99, outside the range the header check
  // accepts.
  bad[4] = 99;
  EXPECT_FALSE(vrplat::ParseDdeHeader(reinterpret_cast<const uint8_t*>(bad.data()), &kind, &transaction, &length));
}

// Client and server instance share this thread, and no message loop runs during the synchronous
// calls. The layer therefore has to serve the server's side while the client waits; otherwise the
// calls here would end in their time-outs.
TEST_F(Exchange, ClientAndServerOnOneThreadRequestPokeExecuteAndAdvise) {
  ServerLog log;
  g_log = &log;
  g_server = 0;
  // The server asks not to be told of registrations; ServerCallback has no case for them.
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&g_server, ServerCallback, CBF_SKIP_REGISTRATIONS, 0));
  DWORD client = 0;
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&client, ClientCallback, APPCMD_CLIENTONLY, 0));
  HSZ service = DdeCreateStringHandleA(g_server, "TestSrv", CP_WINANSI);
  ASSERT_NE(nullptr, DdeNameService(g_server, service, nullptr, DNS_REGISTER));
  // The socket is the user's alone.
  std::string find = "find '" + folder_ + "' -type s -perm 0600 | grep -q .";
  // grep succeeds when find prints at least one line, so the command gives 0 just when a socket
  // with mode exactly 0600 exists in the folder.
  EXPECT_EQ(0, system(find.c_str()));

  HSZ csvc = DdeCreateStringHandleA(client, "testsrv", CP_WINANSI);  // names compare without case
  HSZ topic = DdeCreateStringHandleA(client, "Orders", CP_WINANSI);
  HSZ closed = DdeCreateStringHandleA(client, "Closed", CP_WINANSI);
  // The service is found, but ServerCallback answers 0 for this topic, so no conversation comes
  // about.
  EXPECT_EQ(nullptr, DdeConnect(client, csvc, closed, nullptr));
  EXPECT_EQ(UINT(DMLERR_NO_CONV_ESTABLISHED), DdeGetLastError(client));
  HCONV conv = DdeConnect(client, csvc, topic, nullptr);
  ASSERT_NE(nullptr, conv);
  CONVINFO info{};
  // The size must be filled in before the call; the same number comes back as the result on
  // success.
  info.cb = sizeof info;
  ASSERT_EQ(UINT(sizeof info), DdeQueryConvInfo(conv, QID_SYNC, &info));
  EXPECT_EQ(UINT(ST_CONNECTED | ST_CLIENT), info.wStatus);
  EXPECT_EQ(0, DdeCmpStringHandles(info.hszTopic, topic));

  HSZ item = DdeCreateStringHandleA(client, "Total", CP_WINANSI);
  HDDEDATA got = DdeClientTransaction(nullptr, 0, conv, item, 1, XTYP_REQUEST, 2000, nullptr);
  ASSERT_NE(nullptr, got);
  // Six bytes, because the server sends the terminator with the text.
  EXPECT_EQ(std::string("first\0", 6), Bytes(got));
  // The handle a request returns belongs to the caller, who has to free it.
  EXPECT_TRUE(DdeFreeDataHandle(got));
  log.refuseRequests = true;
  EXPECT_EQ(nullptr, DdeClientTransaction(nullptr, 0, conv, item, 1, XTYP_REQUEST, 2000, nullptr));
  EXPECT_EQ(UINT(DMLERR_NOTPROCESSED), DdeGetLastError(client));
  log.refuseRequests = false;

  DWORD result = 0;
  BYTE text[] = "12.5";
  // sizeof counts the ending zero, so 5 bytes travel. The last argument receives the server's own
  // flags, here DDE_FACK.
  EXPECT_NE(nullptr, DdeClientTransaction(text, sizeof text, conv, item, 1, XTYP_POKE, 2000, &result));
  EXPECT_EQ(DWORD(DDE_FACK), result);
  BYTE command[] = "[Run]";
  // A command has no item and no format, hence the null handle and the 0.
  EXPECT_NE(nullptr, DdeClientTransaction(command, sizeof command, conv, nullptr, 0, XTYP_EXECUTE, 2000, nullptr));
  BYTE refuse[] = "refuse";
  EXPECT_EQ(nullptr, DdeClientTransaction(refuse, sizeof refuse, conv, nullptr, 0, XTYP_EXECUTE, 2000, nullptr));
  EXPECT_EQ(UINT(DMLERR_NOTPROCESSED), DdeGetLastError(client));

  // A hot link delivers the changed value; a warm link only the notice.
  EXPECT_NE(nullptr, DdeClientTransaction(nullptr, 0, conv, item, 1, XTYP_ADVSTART, 2000, nullptr));
  HSZ warm = DdeCreateStringHandleA(client, "Count", CP_WINANSI);
  // XTYPF_NODATA makes this a warm link: the client hears that the item changed and must ask for
  // the value itself.
  EXPECT_NE(nullptr, DdeClientTransaction(nullptr, 0, conv, warm, 1, XTYP_ADVSTART | XTYPF_NODATA, 2000, nullptr));
  // Changed before the advise is posted, because the server's callback reads the value when it is
  // asked for the link's data.
  log.value = "second";
  // Written in lower case while the client connected to "Orders": topics match without regard to
  // case. The handle is made in the server's instance, which is the one that posts.
  HSZ stopic = DdeCreateStringHandleA(g_server, "orders", CP_WINANSI);
  // A null item covers the items linked under the topic, so one call reaches both "Total" and
  // "Count".
  EXPECT_TRUE(DdePostAdvise(g_server, stopic, nullptr));
  // Advise data arrives through messages, so the test has to pump. It gives up after 500 rounds of
  // at most 10 ms waiting, about 5 seconds, and the comparison below then fails.
  for (int i = 0; i < 500 && g_clientSaw.size() < 2; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (g_clientSaw.size() < 2) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_EQ((std::vector<std::string>{"data second", "changed Count"}), g_clientSaw);
  // Ends the link on "Total" alone. The one on "Count" goes with the conversation, so the log
  // holds no "unadvise Count".
  EXPECT_NE(nullptr, DdeClientTransaction(nullptr, 0, conv, item, 1, XTYP_ADVSTOP, 2000, nullptr));

  EXPECT_TRUE(DdeDisconnect(conv));
  // After the disconnect the handle must no longer carry a request.
  EXPECT_EQ(nullptr, DdeClientTransaction(nullptr, 0, conv, item, 1, XTYP_REQUEST, 2000, nullptr));
  // The server learns of the disconnect while messages are pumped, so the log is complete only
  // once this entry is there.
  for (int i = 0; i < 500 && (log.seen.empty() || log.seen.back() != "disconnect"); ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  // The order is part of the check. Requests are missing because the callback does not log them,
  // while the refused connection and the refused command are present.
  EXPECT_EQ((std::vector<std::string>{"connect Closed", "connect Orders", "poke Total=12.5", "execute [Run]",
                                      "execute refuse", "advise Total", "advise Count", "unadvise Total",
                                      "disconnect"}),
            log.seen);
  // A second program cannot take a service that a live one serves.
  DWORD other = 0;
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&other, ServerCallback, 0, 0));
  // Spelled in capitals to show that the claim on a name also ignores case.
  HSZ again = DdeCreateStringHandleA(other, "TESTSRV", CP_WINANSI);
  EXPECT_EQ(nullptr, DdeNameService(other, again, nullptr, DNS_REGISTER));
  EXPECT_EQ(UINT(DMLERR_DLL_USAGE), DdeGetLastError(other));
  EXPECT_TRUE(DdeUninitialize(other));
  EXPECT_TRUE(DdeUninitialize(client));
  // The server instance ends before g_log is cleared, since its callback writes through that
  // pointer.
  EXPECT_TRUE(DdeUninitialize(g_server));
  g_log = nullptr;
}

// A server on a thread of its own that holds up its answer past the client's time-out.
TEST_F(Exchange, ATransactionThatIsNotAnsweredInTimeFailsWithTheTimeOut) {
  std::mutex m;
  std::condition_variable cv;
  // Both flags are guarded by m. The server thread sets ready, this thread sets release.
  bool ready = false, release = false;
  DWORD serverThread = 0;
  // A DDE callback is a plain function pointer, so the lambda below cannot capture. These static
  // pointers carry the test's locals to it and must be set before the thread starts.
  static std::atomic<bool>* g_hold;
  std::atomic<bool> hold{true};
  g_hold = &hold;
  static std::mutex* g_m;
  static std::condition_variable* g_cv;
  static bool* g_release;
  g_m = &m;
  g_cv = &cv;
  g_release = &release;
  // An instance belongs to the thread that initialised it, so start, registration, message loop
  // and end all take place on this thread.
  std::thread server([&] {
    DWORD inst = 0;
    auto cb = [](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
      if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
      if (type == XTYP_REQUEST && g_hold->load()) {
        // The client's clock runs on past its time-out while this server keeps it waiting.
        std::unique_lock<std::mutex> lock(*g_m);
        // wait_for gives false after each 5 ms without a release, and the clock is then moved on
        // by 1000. About 20 rounds cover the client's 20000, so the time-out comes after roughly a
        // tenth of a second of real time.
        while (!g_cv->wait_for(lock, std::chrono::milliseconds(5), [] { return *g_release; }))
          vrplat::AdvanceClock(1000);
      }
      return nullptr;
    };
    DdeInitializeA(&inst, cb, 0, 0);
    HSZ s = DdeCreateStringHandleA(inst, "SlowSrv", CP_WINANSI);
    // The name is registered before ready is set; otherwise the client could try to connect before
    // there is anything to find.
    DdeNameService(inst, s, nullptr, DNS_REGISTER);
    {
      std::lock_guard<std::mutex> lock(m);
      // Stored under the lock together with ready, so the main thread sees the id once it sees the
      // flag. It needs the id to post the quit message.
      serverThread = GetCurrentThreadId();
      ready = true;
    }
    cv.notify_all();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    DdeUninitialize(inst);
  });
  {
    // The condition is tested before waiting, so nothing is lost if the server thread was ready
    // first.
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return ready; });
  }
  DWORD client = 0;
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&client, ClientCallback, APPCMD_CLIENTONLY, 0));
  HCONV conv = DdeConnect(client, DdeCreateStringHandleA(client, "SlowSrv", CP_WINANSI),
                          DdeCreateStringHandleA(client, "Any", CP_WINANSI), nullptr);
  ASSERT_NE(nullptr, conv);
  HSZ item = DdeCreateStringHandleA(client, "X", CP_WINANSI);
  // The server accepted the connection at once and now sits in its callback, so this call can end
  // by its time-out alone.
  EXPECT_EQ(nullptr, DdeClientTransaction(nullptr, 0, conv, item, 1, XTYP_REQUEST, 20000, nullptr));
  EXPECT_EQ(UINT(DMLERR_TIMEOUT), DdeGetLastError(client));
  {
    // The server's callback must be let go before the thread is asked to quit: while it waits
    // there, the thread does not get back to its message loop.
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  DdeDisconnect(conv);
  DdeUninitialize(client);
  // The server thread ends its loop on a quit message.
  PostThreadMessageA(serverThread, WM_QUIT, 0, 0);
  // The callback uses m, cv and release through the static pointers, so the thread has to end
  // before these locals go away.
  server.join();
}

// A connection from a program that runs as another user is closed before it is heard.
TEST_F(Exchange, AConnectionFromAnotherUserIsRefused) {
  // Switching to another user id needs root, so the test is skipped for ordinary users.
  if (geteuid() != 0) GTEST_SKIP() << "needs to start a program as another user";
  // A folder too deep for a socket path: the endpoint is still a file in the private folder,
  // reached through the folder's descriptor, never an abstract name that any user could reach.
  std::string deep = folder_;
  // The temporary folder's path has 22 characters and each step adds 7, so 14 steps reach 120.
  // That is more than the 108 bytes Linux allows for a socket path.
  while (deep.size() < 120) {
    deep += "/deeper";
    mkdir(deep.c_str(), 0700);
  }
  setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
  ServerLog log;
  g_log = &log;
  g_server = 0;
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&g_server, ServerCallback, 0, 0));
  ASSERT_NE(nullptr, DdeNameService(g_server, DdeCreateStringHandleA(g_server, "Guarded", CP_WINANSI), nullptr,
                                    DNS_REGISTER));
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  // Worked out before the fork, so the child connects to exactly the address this user's own
  // programs would use. The service name appears in lower case in the endpoint's name.
  ASSERT_TRUE(vrplat::EndpointAddress("dde-guarded", addr, length, path));
  ASSERT_FALSE(path.empty()) << "the endpoint should be a file in the private folder";
  // Proves that the long case is really tested: the path would not fit into the address as it
  // stands.
  ASSERT_GE(path.size(), sizeof addr.sun_path);
  vrplat::DdeFrame f;
  f.kind = vrplat::DdeFrameKind::Connect;
  f.transaction = 1;
  f.a = "Guarded";
  f.b = "Orders";
  std::string frame = vrplat::WriteDdeFrame(f);
  // The child uses plain socket calls and a ready-made valid frame, so a refusal cannot come from
  // the client half of the layer or from a damaged message.
  pid_t child = testsupport::ForkChild([&]() -> int {
    // The group is changed first, because after giving up the root user id the process may no
    // longer change it. Codes 3 and 4 keep a failed setup apart from the result 1, an answered
    // connection.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) _exit(4);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) _exit(0);  // refused: the folder is private
    (void)!send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    char answer[64];
    ssize_t n = recv(fd, answer, sizeof answer, 0);
    // _exit leaves at once, without running the exit handlers and test clean-up inherited from the
    // parent.
    _exit(n <= 0 ? 0 : 1);  // 0: closed without an answer
  });
  ASSERT_GT(child, 0);
  // Stays -1 if the child does not end within the loop, so a hanging child also fails the test.
  int answer = -1;
  // Serve while the child tries.
  for (int i = 0; i < 1000; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Polled and not waited for: the server runs on this thread, and a blocking wait would keep it
    // from closing the connection the child is reading from.
    if (testsupport::ChildEnded(child, &answer)) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_EQ(0, answer);
  // The callback was not called at all, so the foreign connection was dropped before its Connect
  // frame counted.
  EXPECT_TRUE(log.seen.empty());
  // This user's own connection is served.
  DWORD client = 0;
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&client, ClientCallback, APPCMD_CLIENTONLY, 0));
  // The same endpoint and deep folder work for the owner, which shows that the refusal above was
  // about the user and not about the path.
  HCONV conv = DdeConnect(client, DdeCreateStringHandleA(client, "Guarded", CP_WINANSI),
                          DdeCreateStringHandleA(client, "Orders", CP_WINANSI), nullptr);
  EXPECT_NE(nullptr, conv);
  EXPECT_EQ((std::vector<std::string>{"connect Orders"}), log.seen);
  DdeUninitialize(client);
  DdeUninitialize(g_server);
  g_log = nullptr;
}

// ---- a server in a second process: the test program started again with VR_DDEML_PEER set ---

// Serves "PeerSvc" with the topic Orders: a request for "context" answers the context the
// connection brought ("flags codepage security"), a wildcard connection is offered Orders,
// and the command "quit" (which must come with no format) ends the program.
struct PeerState {
  DWORD id = 0;
  // Made once in RunPeer and kept for comparing topics and for filling the wildcard answer.
  HSZ service = nullptr, orders = nullptr;
  // Stays "none" until a connection brings a context, so a lost context shows in the client's
  // comparison.
  std::string context = "none";
  // Ends the loop in RunPeer and decides the exit code.
  bool quit = false;
};
PeerState* g_peer = nullptr;

HDDEDATA CALLBACK PeerCallback(UINT type, UINT format, HCONV, HSZ a, HSZ b, HDDEDATA data, ULONG_PTR d1, ULONG_PTR) {
  PeerState& p = *g_peer;
  switch (type) {
    case XTYP_CONNECT:
    case XTYP_WILDCONNECT: {
      // For both kinds of connection the first extra value points to the client's context, or is
      // null when it gave none; the text is then left as it was.
      if (auto* c = reinterpret_cast<const CONVCONTEXT*>(d1))
        p.context = std::to_string(c->wFlags) + " " + std::to_string(c->iCodePage) + " " +
                    std::to_string(c->dwSecurity);
      if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(uintptr_t(DdeCmpStringHandles(a, p.orders) == 0));
      // A wildcard connection is answered with a list of service and topic pairs. The pair of
      // nulls marks its end and has to be sent along.
      HSZPAIR pairs[2] = {{p.service, p.orders}, {nullptr, nullptr}};
      return DdeCreateDataHandle(p.id, reinterpret_cast<const BYTE*>(pairs), sizeof pairs, 0, nullptr, 0, 0);
    }
    case XTYP_REQUEST:
      return DdeCreateDataHandle(p.id, reinterpret_cast<const BYTE*>(p.context.c_str()), DWORD(p.context.size() + 1),
                                 0, b, format, 0);
    case XTYP_EXECUTE:
      // The text is read up to its zero, so the client must send the terminator with the command.
      // A command that arrives with a format is answered as not processed.
      p.quit = format == 0 && std::string(reinterpret_cast<const char*>(DdeAccessData(data, nullptr))) == "quit";
      return reinterpret_cast<HDDEDATA>(uintptr_t(p.quit ? DDE_FACK : DDE_FNOTPROCESSED));
    default:
      return nullptr;
  }
}

// The exit code tells the parent what went wrong: 2 for no instance, 3 for no registration, 4 for
// no quit command in time, 0 for a proper end.
int RunPeer() {
  PeerState p;
  g_peer = &p;
  if (DdeInitializeA(&p.id, PeerCallback, CBF_SKIP_REGISTRATIONS, 0) != DMLERR_NO_ERROR) return 2;
  p.service = DdeCreateStringHandleA(p.id, "PeerSvc", CP_WINANSI);
  p.orders = DdeCreateStringHandleA(p.id, "Orders", CP_WINANSI);
  if (!DdeNameService(p.id, p.service, nullptr, DNS_REGISTER)) return 3;
  // The limit of about 10 seconds ends the peer by itself if the test that started it is gone.
  for (int i = 0; i < 1000 && !p.quit; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (!p.quit) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  DdeNameService(p.id, p.service, nullptr, DNS_UNREGISTER);
  DdeUninitialize(p.id);
  return p.quit ? 0 : 4;
}

// Runs before the tests when the program is started as the peer.
const bool g_peerRan = [] {
  // Runs while the program's globals are being set up, before main, so the tests do not start in
  // the peer. Globals of this file are set up from top to bottom: peer code must not touch
  // g_notices, which is defined further down.
  if (std::getenv("VR_DDEML_PEER")) _exit(RunPeer());
  return false;
}();

std::vector<std::string> g_notices;  // "register Base Own", "unregister Base Own"
DWORD g_listener = 0;
HDDEDATA CALLBACK ListenerCallback(UINT type, UINT, HCONV, HSZ a, HSZ b, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  // Other calls, such as a disconnect, are no notices and are passed over.
  if (type != XTYP_REGISTER && type != XTYP_UNREGISTER) return nullptr;
  char base[256] = {}, own[256] = {};
  DdeQueryStringA(g_listener, a, base, sizeof base, CP_WINANSI);
  DdeQueryStringA(g_listener, b, own, sizeof own, CP_WINANSI);
  g_notices.push_back(std::string(type == XTYP_REGISTER ? "register " : "unregister ") + base + " " + own);
  return nullptr;
}

// Handles messages until the condition holds, for at most about 5 seconds. It does not say which
// of the two ended it, so callers check the condition afterwards.
void PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Another program's server: this one hears it registered and unregistered, and the server
// hears the context this client gave, on a named topic and on a wildcard connection.
TEST_F(Exchange, AServerInAnotherProgramIsHeardRegisteringAndGetsTheClientsContext) {
  g_notices.clear();
  // The listener starts before the peer does, so the peer's registration cannot be missed.
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&g_listener, ListenerCallback, APPCMD_CLIENTONLY, 0));
  pid_t child = testsupport::ForkChild([&]() -> int {
    // Set in the child alone, so the parent's own environment stays clear of it. The program
    // started next finds it in the initialiser of g_peerRan.
    setenv("VR_DDEML_PEER", "1", 1);
    execl("/proc/self/exe", "ddeml_peer", static_cast<char*>(nullptr));
    // Reached only when execl fails, and gives a code that RunPeer does not use.
    _exit(5);
  });
  ASSERT_GT(child, 0);
  PumpUntil([] { return !g_notices.empty(); });
  ASSERT_EQ(1u, g_notices.size());
  const std::string registered = g_notices[0];
  // rfind from position 0 tests for a prefix. The part inside the brackets differs between
  // instances, so just its frame is checked.
  EXPECT_EQ(0u, registered.rfind("register PeerSvc PeerSvc(", 0)) << registered;
  EXPECT_EQ(')', registered.back());

  HSZ service = DdeCreateStringHandleA(g_listener, "PeerSvc", CP_WINANSI);
  HSZ orders = DdeCreateStringHandleA(g_listener, "Orders", CP_WINANSI);
  HSZ item = DdeCreateStringHandleA(g_listener, "context", CP_WINANSI);
  auto askContext = [&](HCONV conv) {
    HDDEDATA got = DdeClientTransaction(nullptr, 0, conv, item, 1, XTYP_REQUEST, 3000, nullptr);
    std::string text = got ? Bytes(got).c_str() : "no answer";
    if (got) DdeFreeDataHandle(got);
    return text;
  };
  // The fields in use are the flags 0x20, which is 32, and the code page 1252. The peer writes
  // them as "32 1252 0".
  CONVCONTEXT context{sizeof(CONVCONTEXT), 0x20, 0, 1252, 0, 0};
  HCONV named = DdeConnect(g_listener, service, orders, &context);
  ASSERT_NE(nullptr, named);
  EXPECT_EQ("32 1252 0", askContext(named));
  EXPECT_TRUE(DdeDisconnect(named));

  // Changed to 64 so that the second answer cannot be the text left over from the first
  // connection.
  context.wFlags = 0x40;
  // A null topic makes this a wildcard connection, answered by the peer's list of pairs.
  HCONV wild = DdeConnect(g_listener, service, nullptr, &context);
  ASSERT_NE(nullptr, wild);
  EXPECT_EQ("64 1252 0", askContext(wild));
  CONVINFO info{};
  info.cb = sizeof info;
  ASSERT_EQ(UINT(sizeof info), DdeQueryConvInfo(wild, QID_SYNC, &info));
  EXPECT_EQ(0, DdeCmpStringHandles(info.hszTopic, orders)) << "a wildcard connection gets the offered topic";

  BYTE quit[] = "quit";
  // The client passes CF_TEXT on purpose. The peer accepts the command only if the format has
  // become 0 on the way.
  EXPECT_NE(nullptr, DdeClientTransaction(quit, sizeof quit, wild, nullptr, CF_TEXT, XTYP_EXECUTE, 3000, nullptr))
      << "the server hears a command without a format";
  PumpUntil([] { return g_notices.size() >= 2; });
  int answer = -1;
  for (int i = 0; i < 500 && !testsupport::ChildEnded(child, &answer); ++i) usleep(10000);
  EXPECT_EQ(0, answer);
  ASSERT_EQ(2u, g_notices.size());
  // The same base name and the same bracketed name must come back, so a listener can match the end
  // of a server to its start.
  EXPECT_EQ("un" + registered, g_notices[1]);

  // A server of this program is heard as well, by the instance that registers too; its
  // unregistration by the others only.
  DWORD local = 0;
  // Neither client-only nor skipping registrations, so this instance can serve a name and also
  // hears notices through the same callback.
  ASSERT_EQ(UINT(DMLERR_NO_ERROR), DdeInitializeA(&local, ListenerCallback, 0, 0));
  ASSERT_NE(nullptr, DdeNameService(local, DdeCreateStringHandleA(local, "Here", CP_WINANSI), nullptr, DNS_REGISTER));
  // Two notices from the peer plus one for each of the two local instances make 4.
  PumpUntil([] { return g_notices.size() >= 4; });
  // Ending the instance withdraws its name without a separate unregister call. The instance is
  // gone by then, so one more notice arrives, not two.
  EXPECT_TRUE(DdeUninitialize(local));
  PumpUntil([] { return g_notices.size() >= 5; });
  ASSERT_EQ(5u, g_notices.size());
  EXPECT_EQ(0u, g_notices[2].rfind("register Here Here(", 0)) << g_notices[2];
  EXPECT_EQ(g_notices[2], g_notices[3]);
  EXPECT_EQ(0u, g_notices[4].rfind("unregister Here Here(", 0)) << g_notices[4];
  DdeUninitialize(g_listener);
}

}  // namespace
