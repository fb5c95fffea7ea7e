// The listener and the queue driven by a client of the tests: submission, registration and
// filters, cancelling and pausing, the queue's order, the status file and the completed-job
// list, and the rules that keep one client from another's jobs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "printhost/commands.h"
#include "printhost/regkey.h"
#include "printhost/server.h"
#include "printhost/support.h"
#include "testclient.h"
#include "testsupport/child.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/sysinfo.h"
#include "win32/testhooks.h"
#include "win32/user.h"


namespace server_test {

using namespace printhost;
using printhost_testclient::FileThere;
using printhost_testclient::SpoolFile;
using printhost_testclient::TestClient;

// A runner that records the jobs and can do something while a job runs.
struct RecordingRunner : CQueueCodeProcessor {
  explicit RecordingRunner(const std::string& spool) : CQueueCodeProcessor(spool) {}
  // The id is noted and the hook runs before the real work, so a hook sees its job as the current
  // one, and an abort or pause it causes is already set when the base class starts. A size of
  // `ran` therefore tells of runs begun, not ended; tests that look at a job's end also wait for
  // Busy() to turn false. The unary plus makes a plain value of the field, so that no reference to
  // the record is bound.
  void Run(JobRecord& record) override {
    ran.push_back(+record.jobId);
    if (during) during(record);
    CQueueCodeProcessor::Run(record);
  }
  std::vector<uint32_t> ran;
  std::function<void(JobRecord&)> during;
};

struct Server;
// The window procedure is a static function and finds its server here. There is room for one
// server at a time, so a test that needs two must let the first go out of scope before it makes
// the second.
Server* g_server = nullptr;

// Stands in for the program's text table. The first two texts together give the registry key of
// the completed-job list, ...\\PhTest\\Status\\Completed, which a test below opens by its full
// path; change them together. Other ids give an empty text.
std::string Texts(UINT id) {
  switch (id) {
    case 32870: return "HKEY_CURRENT_USER\\Software\\PhTest\\Status";
    case 32871: return "Completed";
    case 32883: return "Client";
    case 32884: return "Text";
    case 32885: return "Document";
    case 32886: return "Submitted";
    case 32887: return "Started";
    case 32888: return "Copies";
    default: return std::string();
  }
}

// Back to the host's clock when a test that set the clock ends, also by a failed assertion.
struct RealClockAfter {
  ~RealClockAfter() { vrplat::UseRealClock(); }
};

// A whole server inside the test. The listener takes commands by itself, also while the test
// sleeps or waits in SendAndWait, but jobs run in the window procedure and so only while the
// test's own thread handles messages. That is why several commands can be queued first and looked
// at before Pump lets them print.
struct Server {
  explicit Server(bool keepStatusFile = false, bool start = true) : runner(SpoolFolder()), queue(listener, runner) {
    g_server = this;
    // A window class can be registered only once per process under one name, while many tests
    // construct a Server.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "PhTestServer";
      RegisterClassA(&wc);
      registered = true;
    }
    // The number of a registered message is known only at run time and is the same for each
    // program that asks by this name. It is fetched before the window exists, as Proc compares
    // with it.
    control = RegisterWindowMessageA(kControlMessageName);
    window = CreateWindowExA(0, "PhTestServer", "PhTestServer", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    listener.mainWindow = window;
    listener.keepStatusFile = keepStatusFile;
    listener.roundTimeout = 300;
    queue.window = window;
    queue.text = Texts;
    // Must follow the setting of queue.text, since the list's key path comes from there. The
    // listener starts last: a command may already be waiting, and it would be taken at once.
    if (keepStatusFile) queue.LoadCompletedList();
    // With start false the caller can still change the round, the self-destruct flag or the
    // window, and then calls Start itself.
    if (start) {
      EXPECT_EQ(listener.Start(), 1);
    }
  }
  ~Server() {
    // The listener ends first, so that it has no more messages for a window that is being
    // destroyed. g_server is cleared last, because Proc is still called during DestroyWindow.
    listener.Stop();
    DestroyWindow(window);
    g_server = nullptr;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    Server* s = g_server;
    if (s && m == kQueueMessage) {
      s->queue.OnQueueMessage();
      return 0;
    }
    if (s && m == kStatusMessage) {
      s->queue.OnStatusMessage(wp, lp);
      return 0;
    }
    if (s && m == s->control) {
      s->queue.OnControlMessage(wp, lp);
      return 0;
    }
    // Counted and swallowed: DefWindowProcA would destroy the window on this message, and the
    // tests want to see that the server asked to close.
    if (s && m == WM_CLOSE) {
      ++s->closes;
      return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
  }
  // Answers messages until `done` or `ms` of real time (the system's clock may stand still).
  bool Pump(const std::function<bool()>& done, int ms = 10000) {
    auto start = std::chrono::steady_clock::now();
    // The condition is tested before any message is handled, so one that already holds returns
    // true without running a job. The time limit is looked at only between batches of messages; a
    // hook that pumps or a long run inside DispatchMessageA can go past it. Messages of all
    // windows of this thread are served, also those of client windows a test creates.
    while (!done()) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms)) return false;
      usleep(1000);
    }
    return true;
  }
  std::vector<JobRecord> StatusFile() {
    std::vector<JobRecord> out;
    // The record is copied out because the pointer leads into the shared table. Returning 2
    // carries the walk on to the next record.
    listener.statusFile.Walk([&](uint8_t* r, uint32_t) {
      JobRecord j;
      std::memcpy(&j, r, sizeof(j));
      out.push_back(j);
      return 2;
    });
    return out;
  }

  // The order of these members matters: the queue is constructed with the listener and the runner
  // and must come after both. Destruction goes the other way, so the queue is gone before what it
  // refers to.
  CPrintJobSubmissionListener listener;
  RecordingRunner runner;
  PrintQueue queue;
  HWND window = nullptr;
  UINT control = 0;
  int closes = 0;
};

class PrintServer : public ::testing::Test {
 protected:
  void SetUp() override {
    unlink(vrplat::RegistryFilePath().c_str());
    vrplat::RegistryReload();
    spool = SpoolFolder();
  }
  std::string spool;
};

TEST_F(PrintServer, CommandWrittenBeforeTheServerStartsIsTakenAtItsFirstRound) {
  TestClient client;
  ASSERT_TRUE(client.Ready());
  std::string file = SpoolFile(spool, "EARLY.QC");
  // Send and not SendAndWait: no server runs yet, so nobody could take the command. It stays in
  // the shared block until the listener's first look.
  ASSERT_TRUE(client.Send(client.Print(1, file)));
  Server server;
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 1; }));
  EXPECT_TRUE(server.runner.errors.empty()) << "a header alone is a job without a set-up";
  EXPECT_FALSE(FileThere(file)) << "the job's spool file is deleted after its run";
}

TEST_F(PrintServer, PendingFlagWithoutTheEventIsSeenAtTheNextRound) {
  // The round's 30 s run on the system's clock: while it stands still the command waits,
  // and it is taken once the clock has moved on by the whole round.
  SYSTEMTIME now{};
  now.wYear = 2026, now.wMonth = 12, now.wDay = 2, now.wHour = 9;
  RealClockAfter restore;
  vrplat::SetClock(now);
  {
    // The inner block ends the server while the test's clock is still in force; `restore` puts the
    // host's clock back afterwards.
    Server server(false, /*start=*/false);
    server.listener.roundTimeout = 30000;
    ASSERT_EQ(server.listener.Start(), 1);
    TestClient client;
    // a first command with the event, so that the listener is inside its next round
    ASSERT_TRUE(client.SendAndWait(client.Command("CONNECT")));
    // Real time for the listener to finish the first command and wait again. Without it the second
    // command could be found by the same pass, and the test would say nothing about the time-out.
    usleep(200000);
    ASSERT_TRUE(client.Send(client.Command("CONNECT"), /*setEvent=*/false));
    // real time, as the client's own wait reads the standing clock
    auto takenWithin = [&](int ms) {
      for (int waited = 0; waited < ms && client.Pending(); waited += 10) usleep(10000);
      return !client.Pending();
    };
    EXPECT_FALSE(takenWithin(600)) << "no event, and the round has not passed";
    // The clock moves in two steps, 29000 and 1000 ms, which add up to the round of 30000. Only
    // the second may release the command; a round measured with real time would fail one of the
    // checks.
    vrplat::AdvanceClock(29000);
    EXPECT_FALSE(takenWithin(600)) << "29 s of the round passed";
    vrplat::AdvanceClock(1000);
    EXPECT_TRUE(takenWithin(5000)) << "the round's time-out takes the command";
    EXPECT_EQ(server.listener.commandsTaken, 2u);
  }
}

TEST_F(PrintServer, RegistrationsCountAndFiltersCombine) {
  Server server;
  TestClient a("NW9", "Writer"), b("VR9", "Desk"), stranger("ZZ1");
  // The four filter steps follow one another. An unregistered code sets the filter while nobody is
  // registered; registered clients then have it computed from their own bits, which drops the
  // 0x40000 again; a client that sends 0 withdraws just its own share; and an unregistered code
  // later adds its bits to what is there.
  CommandBlock filter = stranger.Command("STATFLTR");
  filter.flags = 0x40000;
  ASSERT_TRUE(stranger.SendAndWait(filter));
  EXPECT_EQ(server.listener.filter, 0x40000u) << "no client registered: the bits become the filter";
  ASSERT_TRUE(a.SendAndWait(a.Command("REGCLNT")));
  ASSERT_TRUE(a.SendAndWait(a.Command("REGCLNT")));
  ASSERT_TRUE(b.SendAndWait(b.Command("REGCLNT")));
  auto clients = server.listener.Clients();
  ASSERT_EQ(clients.size(), 2u);
  // Two registrations under one code make one entry with a count of 2, not two entries.
  EXPECT_EQ(+clients[0].count, 2);
  EXPECT_STREQ(std::string(clients[0].name, 6).c_str(), "Writer");

  filter = a.Command("STATFLTR");
  filter.flags = kFilterPublish;
  ASSERT_TRUE(a.SendAndWait(filter));
  filter = b.Command("STATFLTR");
  filter.flags = kFilterState;
  ASSERT_TRUE(b.SendAndWait(filter));
  EXPECT_EQ(server.listener.filter, kFilterPublish | kFilterState);
  filter = a.Command("STATFLTR");
  filter.flags = 0;
  ASSERT_TRUE(a.SendAndWait(filter));
  EXPECT_EQ(server.listener.filter, kFilterState) << "recomputed from the other clients";
  filter = stranger.Command("STATFLTR");
  filter.flags = kFilterProgress;
  ASSERT_TRUE(stranger.SendAndWait(filter));
  EXPECT_EQ(server.listener.filter, kFilterState | kFilterProgress) << "an unregistered code still widens it";

  // as many UREGCLNT jobs as registrations
  ASSERT_TRUE(a.SendAndWait(a.Command("UREGCLNT")));
  // REGCLNT took effect as soon as the listener had it, but UREGCLNT travels through the queue
  // like a print job, so the count falls only when messages are pumped. The entry goes when its
  // count reaches zero: 2, then 1, then removed, after which the other client stands at index 0.
  ASSERT_TRUE(server.Pump([&] { return server.listener.Clients()[0].count == 1; }));
  ASSERT_TRUE(a.SendAndWait(a.Command("UREGCLNT")));
  ASSERT_TRUE(server.Pump([&] { return server.listener.ClientCount() == 1; }));
  EXPECT_EQ(+server.listener.Clients()[0].code, ClientCode("VR9"));
}

TEST_F(PrintServer, PrintRecordsOneCopyForZeroAndTheFixedTitle) {
  Server server(/*keepStatusFile=*/true);
  TestClient client;
  CommandBlock unlisted = client.Print(4, SpoolFile(spool, "UNLISTED.QC"));
  unlisted.flags = kJobFlagNoStatusFile;
  ASSERT_TRUE(client.SendAndWait(unlisted));
  ASSERT_TRUE(client.SendAndWait(client.Print(5, SpoolFile(spool, "A.QC"), 0)));
  // Waits for Busy() as well, because the finished state is written after the run has been noted
  // in `ran`.
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 2 && !server.queue.Busy(); }));
  ASSERT_EQ(server.StatusFile().size(), 1u) << "the job flagged to stay out of the status file is not there";
  JobRecord r = server.StatusFile()[0];
  EXPECT_EQ(+r.copies, 1u);
  EXPECT_EQ(TitleText(r), "Tolvo Office Document");
  EXPECT_EQ(+r.state, kStateFinished);
  EXPECT_EQ(+r.jobId, 5u);
}

TEST_F(PrintServer, CancelOfJobZeroAbortsTheRunningJobAndLeavesTheQueue) {
  Server server;
  TestClient client;
  bool aborted = false;
  // The hook runs inside the queue's loop, so it has to pump messages itself for the cancel to
  // reach the runner. Job id 0 in the command means whichever job is running. The flag is copied
  // here, while job 1 is still the current one, and job 2 returns early so that it runs untouched.
  server.runner.during = [&](JobRecord& job) {
    if (job.jobId != 1) return;
    client.Send(client.Command("CNCLJOB", 0));
    server.Pump([&] { return server.runner.abort.load(); });
    aborted = server.runner.abort;
  };
  ASSERT_TRUE(client.SendAndWait(client.Print(1, SpoolFile(spool, "RUN.QC"))));
  ASSERT_TRUE(client.SendAndWait(client.Print(2, SpoolFile(spool, "NEXT.QC"))));
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 2; }));
  EXPECT_TRUE(aborted);
  EXPECT_EQ(server.runner.ran, (std::vector<uint32_t>{1, 2})) << "the queued job stays and prints";
}

TEST_F(PrintServer, CurrentJobBlockAndServerInformationAreWhatClientsRead) {
  Server server;
  // Opened by the same options as the server uses, so the test reads the shared memory as another
  // program would and not the server's own objects.
  SharedTable info, current;  // as a client opens them
  ASSERT_TRUE(info.Open(PopInfoTableOptions()));
  ASSERT_TRUE(current.Open(CurrentJobTableOptions()));
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, sizeof program);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.Extra()), program);
  // The extra area holds the program's path from byte 0 and the version text from byte 256; a zero
  // there means an empty version.
  EXPECT_EQ(info.Extra()[256], 0) << "no version text";
  auto Current = [&] {
    JobRecord r{};
    current.Walk([&](uint8_t* record, uint32_t) {
      std::memcpy(&r, record, sizeof(r));
      return 3;
    });
    return r;
  };
  // The table holds one record from the start, so a reader finds a block of zeros and not an empty
  // table before the first job.
  EXPECT_EQ(current.Count(), 1u);
  EXPECT_EQ(+Current().jobId, 0u) << "an empty record before the first job";

  JobRecord during{};
  // Reads the shared block from inside the run, when the start has been published and the end has
  // not.
  server.runner.during = [&](JobRecord&) { during = Current(); };
  TestClient client;
  ASSERT_TRUE(client.SendAndWait(client.Print(6, SpoolFile(spool, "CUR1.QC"))));
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 1 && !server.queue.Busy(); }));
  EXPECT_EQ(+during.jobId, 6u) << "published at the job's start";
  EXPECT_EQ(+during.state, kStatePrinting);
  EXPECT_EQ(+during.statusText, 32872u);
  EXPECT_EQ(+during.pages, 1);
  EXPECT_EQ(+during.started, 1);
  EXPECT_NE(+during.startTime.wYear, 0);
  // The start of a job is published whatever the filter says, its end only with kFilterPublish.
  // Without that bit, readers go on seeing "printing" after the job has ended.
  EXPECT_EQ(+Current().state, kStatePrinting) << "without the publish bit the start's copy stays";

  CommandBlock filter = client.Command("STATFLTR");
  // No client is registered, so the bits of this command become the filter as they are.
  filter.flags = kFilterPublish;
  ASSERT_TRUE(client.SendAndWait(filter));
  ASSERT_TRUE(client.SendAndWait(client.Print(7, SpoolFile(spool, "CUR2.QC"))));
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 2 && !server.queue.Busy(); }));
  JobRecord last = Current();
  EXPECT_EQ(+last.jobId, 7u);
  EXPECT_EQ(+last.state, kStateFinished) << "the publish bit copies the job's end too";
  EXPECT_NE(+last.endTime.wYear, 0);
}

TEST_F(PrintServer, ElevenPrintsUseTheOverflowChainAndPrintInOrder) {
  Server server;
  TestClient client;
  for (uint32_t id = 1; id <= 11; ++id)
    ASSERT_TRUE(client.SendAndWait(client.Print(id, SpoolFile(spool, "J" + std::to_string(id) + ".QC"))));
  // Nothing has been pumped yet, so all eleven records are still waiting. The count covers both
  // places: ten in the slots and one in the chain.
  EXPECT_EQ(server.listener.queue.Count(), 11u);
  uint32_t inSlots;
  // The four bytes at offset 4 of the table's view count the records in its fixed slots; this ties
  // the test to the layout of the shared memory.
  std::memcpy(&inSlots, server.listener.queue.View() + 4, 4);
  EXPECT_EQ(inSlots, 10u) << "the eleventh waits in the server's overflow chain";
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 11; }));
  EXPECT_EQ(server.runner.ran, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(PrintServer, QueueMessageDuringAPumpingJobStartsNoSecondLoop) {
  Server server;
  TestClient client;
  int depth = 0, deepest = 0;
  // Counts how many runs are on the stack at once. A second loop started inside job 1 would enter
  // this hook again before the first call has left it, and `deepest` would be 2.
  server.runner.during = [&](JobRecord& job) {
    ++depth;
    deepest = std::max(deepest, depth);
    if (job.jobId == 1) {
      client.SendAndWait(client.Print(2, SpoolFile(spool, "LATE.QC")));
      // A message sent to a window of the same thread calls its procedure directly, so
      // OnQueueMessage is entered here while job 1 is still running. It must return without taking
      // job 2.
      SendMessageA(server.window, kQueueMessage, 0, 0);  // while the job runs
    }
    --depth;
  };
  ASSERT_TRUE(client.SendAndWait(client.Print(1, SpoolFile(spool, "FIRST.QC"))));
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 2; }));
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(server.runner.ran, (std::vector<uint32_t>{1, 2})) << "the running loop took the new record";
}

TEST_F(PrintServer, StatusFileKeepsTheNewestFifty) {
  Server server(/*keepStatusFile=*/true);
  TestClient client;
  for (uint32_t id = 1; id <= 51; ++id) {
    ASSERT_TRUE(client.SendAndWait(client.Print(id, SpoolFile(spool, "S.QC"))));
    // Each job is waited for before the next is sent. All of them use the same file name, and a
    // run deletes its file, so two overlapping jobs would take it from each other.
    ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == id; }));
  }
  std::vector<JobRecord> kept = server.StatusFile();
  ASSERT_EQ(kept.size(), 50u);
  // The walk goes from oldest to newest. With 51 jobs and room for 50, job 1 has gone and the file
  // reaches from 2 to 51.
  EXPECT_EQ(+kept.front().jobId, 2u);
  EXPECT_EQ(+kept.back().jobId, 51u);
}

TEST_F(PrintServer, TwentyFirstCompletedJobRemovesTheOldestSubkey) {
  SYSTEMTIME start{};
  start.wYear = 2026, start.wMonth = 12, start.wDay = 1, start.wHour = 8;
  // With no offset between local time and UTC, the dates of the jobs can be compared directly with
  // `start`.
  vrplat::SetTimeZoneBias(0);
  vrplat::SetClock(start);
  {
    Server server(/*keepStatusFile=*/true);
    TestClient client;
    for (uint32_t id = 1; id <= 21; ++id) {
      // One minute per job gives every entry a date of its own: job 1 is submitted at 08:01, job 2
      // at 08:02 and job 21 at 08:21. Equal dates would leave open which entry is the oldest.
      vrplat::AdvanceClock(60000);
      ASSERT_TRUE(client.SendAndWait(client.Print(id, SpoolFile(spool, "C.QC"))));
      ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == id; }));
    }
    const auto& entries = server.queue.completed.Entries();
    ASSERT_EQ(entries.size(), 20u);
    CPrintRegKey key;
    ASSERT_EQ(key.OpenPath("HKEY_CURRENT_USER\\Software\\PhTest\\Status\\Completed", KEY_READ), ERROR_SUCCESS);
    DWORD subkeys = 0;
    // The subkeys are counted in the registry itself, because the list in memory could be right
    // while the removed job's key was left behind.
    RegQueryInfoKeyA(key.Handle(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    EXPECT_EQ(subkeys, 20u);
    // The smallest date is searched for, so the test does not depend on where the newest entry is
    // put. After the removal it must be 08:02, the date of job 2.
    double earliest = entries[0].submitDate;
    for (const CompletedJob& e : entries) earliest = std::min(earliest, e.submitDate);
    SYSTEMTIME second = start;
    second.wMinute = 2;
    EXPECT_DOUBLE_EQ(earliest, OleDateOf(second)) << "the first job's entry is gone";
  }
  // a new server loads the twenty entries back
  {
    // This server is never started; its constructor loads the list because keepStatusFile is true.
    // What it finds can only come from the registry.
    Server server(true, false);
    EXPECT_EQ(server.queue.completed.Entries().size(), 20u);
    EXPECT_EQ(server.queue.completed.Entries()[0].copies, 1u);
  }
  vrplat::UseRealClock();
  vrplat::UseHostTimeZone();
}

TEST_F(PrintServer, RecordsQueuedBehindAQuitStillPrint) {
  Server server;
  TestClient client;
  // Needed for the test to mean anything: a QUIT is queued only for a registered client, as a test
  // further down shows.
  ASSERT_TRUE(client.SendAndWait(client.Command("REGCLNT")));
  ASSERT_TRUE(client.SendAndWait(client.Command("QUIT")));
  ASSERT_TRUE(client.SendAndWait(client.Print(7, SpoolFile(spool, "AFTER1.QC"))));
  ASSERT_TRUE(client.SendAndWait(client.Print(8, SpoolFile(spool, "AFTER2.QC"))));
  // The close is the signal here and the list of runs is read right after it, so both jobs must
  // have printed before the server asks to close.
  ASSERT_TRUE(server.Pump([&] { return server.closes == 1; }));
  EXPECT_EQ(server.runner.ran, (std::vector<uint32_t>{7, 8}));
}

TEST_F(PrintServer, SelfDestructingServerClosesAfterAWholeRoundWithoutCommands) {
  SYSTEMTIME now{};
  now.wYear = 2026, now.wMonth = 12, now.wDay = 3, now.wHour = 10;
  RealClockAfter restore;
  vrplat::SetClock(now);
  // The run without the flag is the counter-check: a round that passes without commands must not
  // close a server by itself.
  for (bool selfDestruct : {false, true}) {
    Server server(false, /*start=*/false);
    server.listener.roundTimeout = 30000;
    server.listener.selfDestruct = selfDestruct;
    ASSERT_EQ(server.listener.Start(), 1);
    usleep(200000);  // the listener is inside its first round
    vrplat::AdvanceClock(29000);
    EXPECT_FALSE(server.Pump([&] { return server.closes > 0; }, 600)) << "29 s without a command";
    vrplat::AdvanceClock(1000);
    // The two limits serve different ends. 5000 ms is the longest wait for a close that should
    // come, and 600 ms of silence is taken as proof that none comes.
    EXPECT_EQ(server.Pump([&] { return server.closes > 0; }, selfDestruct ? 5000 : 600), selfDestruct)
        << "self-destruct " << selfDestruct;
  }
}

TEST_F(PrintServer, SelfDestructingServerClosesWhenTheQueueEndsWithoutClients) {
  for (bool registered : {false, true}) {
    Server server(false, /*start=*/false);
    server.listener.selfDestruct = true;
    // With so long a round the idle time-out cannot be what closes the server, which leaves the
    // end of the queue as the only cause.
    server.listener.roundTimeout = 600000;  // no round ends while the test runs
    ASSERT_EQ(server.listener.Start(), 1);
    TestClient client;
    if (registered) ASSERT_TRUE(client.SendAndWait(client.Command("REGCLNT")));
    ASSERT_TRUE(client.SendAndWait(client.Print(5, SpoolFile(spool, "LAST.QC"))));
    ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 1; }));
    EXPECT_EQ(server.Pump([&] { return server.closes > 0; }, registered ? 600 : 5000), !registered)
        << (registered ? "a registered client keeps the server" : "nobody is left to print for");
    if (registered) ASSERT_TRUE(client.SendAndWait(client.Command("UREGCLNT")));
  }
}

TEST_F(PrintServer, QuitOfAnUnregisteredClientIsIgnored) {
  Server server;
  TestClient client;
  ASSERT_TRUE(client.SendAndWait(client.Command("QUIT")));
  // The command is taken, as SendAndWait returned true, but leaves no record behind. Since nothing
  // was pumped, a queued one would still be counted.
  EXPECT_EQ(server.listener.queue.Count(), 0u);
}

TEST_F(PrintServer, CancelledJobNeverEntersTheCompletedList) {
  Server server(/*keepStatusFile=*/true);
  TestClient client;
  server.runner.during = [&](JobRecord& job) {
    // In a control message the first parameter is the action, 0 to cancel, and the second the job
    // id. It is sent from inside the run, so it meets job 3 as the one being printed.
    if (job.jobId == 3) SendMessageA(server.window, server.control, 0, 3);
  };
  ASSERT_TRUE(client.SendAndWait(client.Print(3, SpoolFile(spool, "X.QC"))));
  ASSERT_TRUE(client.SendAndWait(client.Print(4, SpoolFile(spool, "Y.QC"))));
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 2; }));
  // Two jobs ran but the list has one entry. The cancelled id goes to cancelSet and stays out of
  // finishedSet as well.
  ASSERT_EQ(server.queue.completed.Entries().size(), 1u);
  EXPECT_TRUE(server.queue.cancelSet.count(3));
  EXPECT_TRUE(server.queue.finishedSet.count(4));
  EXPECT_FALSE(server.queue.finishedSet.count(3));
}

TEST_F(PrintServer, ControlMessageSteersTheJobBeingPrintedOnly) {
  Server server(/*keepStatusFile=*/true);
  // Each flag starts as the opposite of what is expected below, so a hook that was never reached
  // fails the test instead of passing it.
  TestClient client;
  bool pausedByOther = true, abortedByOther = true, pausedByOwn = false, abortedByOwn = false, pausedAtStart = true,
       pausedAfterCancel = true;
  server.runner.during = [&](JobRecord& job) {
    // Job 2 pauses itself and is never resumed. Job 3 then reads the flag at its start, which
    // shows that the pause was cleared between the runs.
    if (job.jobId == 2) SendMessageA(server.window, server.control, 1, 2);  // left paused at its end
    if (job.jobId == 3) pausedAtStart = server.runner.pause;
    if (job.jobId != 1) return;
    // about job 2, still queued: the run goes on
    SendMessageA(server.window, server.control, 1, 2);
    // Action 1 is a pause. Both messages about job 2 arrive while job 1 prints, and neither may
    // touch the runner's flags or mark the queued job: it later prints and ends up in finishedSet.
    pausedByOther = server.runner.pause;
    SendMessageA(server.window, server.control, 0, 2);
    abortedByOther = server.runner.abort;
    // about job 1 itself
    SendMessageA(server.window, server.control, 1, 1);
    pausedByOwn = server.runner.pause;
    SendMessageA(server.window, server.control, 0, 1);
    abortedByOwn = server.runner.abort;
    // Read after the cancel: a runner still held by its pause could not go on to notice the abort.
    pausedAfterCancel = server.runner.pause;
  };
  ASSERT_TRUE(client.SendAndWait(client.Print(1, SpoolFile(spool, "OWN.QC"))));
  ASSERT_TRUE(client.SendAndWait(client.Print(2, SpoolFile(spool, "OTHER.QC"))));
  ASSERT_TRUE(client.SendAndWait(client.Print(3, SpoolFile(spool, "THIRD.QC"))));
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 3 && !server.queue.Busy(); }));
  EXPECT_FALSE(pausedByOther);
  EXPECT_FALSE(abortedByOther);
  EXPECT_TRUE(pausedByOwn);
  EXPECT_TRUE(abortedByOwn);
  EXPECT_FALSE(pausedAfterCancel) << "the cancel ended the pause";
  EXPECT_FALSE(pausedAtStart) << "a run starts without the pause of the job before";
  EXPECT_EQ(server.queue.cancelSet, (std::set<uint32_t>{1}));
  EXPECT_EQ(server.queue.finishedSet, (std::set<uint32_t>{2, 3})) << "jobs 2 and 3 printed and completed";
  EXPECT_EQ(server.queue.completed.Entries().size(), 2u);
}

TEST_F(PrintServer, PausedRecordsWaitUntilResumed) {
  Server server(false, false);
  // no window answers until the records are in: pause the only record first
  server.listener.mainWindow = nullptr;
  // Without a window the listener has nobody to tell about new records, so the job stays in the
  // queue until the pause has reached it.
  ASSERT_EQ(server.listener.Start(), 1);
  TestClient client;
  ASSERT_TRUE(client.SendAndWait(client.Print(9, SpoolFile(spool, "P.QC"))));
  ASSERT_TRUE(client.SendAndWait(client.Command("PAUSEJOB", 9)));
  server.listener.mainWindow = server.window;
  // Sent and not posted: the loop has run and returned before the next line, so the results can be
  // checked without pumping.
  SendMessageA(server.window, kQueueMessage, 0, 0);
  EXPECT_TRUE(server.runner.ran.empty());
  EXPECT_FALSE(server.queue.Busy()) << "the loop ends instead of polling";
  ASSERT_TRUE(client.SendAndWait(client.Command("UNPASJOB", 9)));
  // No queue message is sent by hand this time; the resume itself must make the listener wake the
  // window.
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 1; }));
}

TEST_F(PrintServer, ClientsCannotTouchOneAnothersJobs) {
  Server server(false, false);
  server.listener.mainWindow = nullptr;  // keep the jobs queued
  ASSERT_EQ(server.listener.Start(), 1);
  TestClient owner("NW9"), other("VR9");
  ASSERT_TRUE(owner.SendAndWait(owner.Print(5, SpoolFile(spool, "MINE.QC"))));
  // Both commands are taken like any other, so the sender gets no sign of the refusal. What counts
  // is that the record is still there and its state is still "queued".
  ASSERT_TRUE(other.SendAndWait(other.Command("CNCLJOB", 5)));
  ASSERT_TRUE(other.SendAndWait(other.Command("PAUSEJOB", 5)));
  ASSERT_EQ(server.listener.queue.Count(), 1u);
  JobRecord queued;
  server.listener.queue.Walk([&](uint8_t* r, uint32_t) {
    std::memcpy(&queued, r, sizeof(queued));
    return 3;
  });
  EXPECT_EQ(+queued.state, kStateQueued);
  ASSERT_TRUE(owner.SendAndWait(owner.Command("CNCLJOB", 5)));
  // The owner's cancel removes the queued record within the listener, as no window is set that
  // could do it.
  EXPECT_EQ(server.listener.queue.Count(), 0u);
}

TEST_F(PrintServer, PathsOutsideTheSpoolFolderAreRefusedAndLeftAlone) {
  Server server;
  TestClient client;
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string outside = SpoolFile(windows, "KEEPME.QC");
  ASSERT_TRUE(client.SendAndWait(client.Print(1, outside)));
  // This path begins with the spool folder's own text and leaves it only through the "..", so
  // comparing the start of the string is not enough; it has to be resolved first.
  ASSERT_TRUE(client.SendAndWait(client.Print(2, spool + "\\..\\KEEPME.QC")));
  EXPECT_EQ(server.listener.queue.Count(), 0u);
  EXPECT_TRUE(FileThere(outside));
  DeleteFileA(outside.c_str());
}

TEST_F(PrintServer, PathThatFillsItsFieldIsRefusedNotCutToAnotherFile) {
  // 260 bytes without a terminator: inside the spool folder once its ".." parts are resolved,
  // while its first 259 bytes name another job's file.
  std::string path = spool + "\\";
  size_t left = 260 - path.size();
  // Each "A\\..\\" is five letters long and leads back to where it began. Seven places are kept
  // free for "VICTIM" and at least one X. If the folder with its backslash takes 30 letters, 230
  // are left, (230 - 7) / 5 gives 44 pads or 220 letters, and "VICTIM" with four X fills the last
  // ten.
  size_t pads = (left - 7) / 5;
  for (size_t i = 0; i < pads; ++i) path += "A\\..\\";
  path += "VICTIM" + std::string(260 - path.size() - 6, 'X');
  ASSERT_EQ(path.size(), 260u);
  size_t name = path.find_last_of('\\') + 1;
  // Creates the file that the path would name if it were cut by one letter to make room for a
  // terminator. If the server did that, this file would be taken for the job's own and deleted.
  std::string other = SpoolFile(spool, path.substr(name, 259 - name));  // the name less its last letter
  ASSERT_TRUE(FileThere(other));
  Server server;
  TestClient client;
  CommandBlock print = client.Print(1, "");
  // Print gets an empty path and the field is then filled by hand, all 260 bytes without a final
  // zero.
  std::memcpy(print.path, path.data(), sizeof(print.path));
  ASSERT_TRUE(client.SendAndWait(print));
  server.Pump([&] { return server.listener.queue.Count() == 0 && !server.queue.Busy(); }, 300);
  EXPECT_TRUE(server.runner.ran.empty());
  EXPECT_TRUE(FileThere(other)) << "the other job's file stays";
  DeleteFileA(other.c_str());
}

TEST_F(PrintServer, RecordWrittenIntoTheQueueByAnotherProcessKeepsToTheSpoolFolder) {
  Server server;
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string outside = SpoolFile(windows, "DIRECT.QC");
  SharedTable queue;
  ASSERT_TRUE(queue.Open(QueueTableOptions()));
  JobRecord r{};
  r.jobId = 4;
  // A valid language matters: a bad one also stops the run, and the test could then pass without
  // the path having been looked at.
  std::strcpy(r.language, "EN");
  std::strcpy(r.path, outside.c_str());
  // Goes straight into the shared table, past the listener and its check of the path, so the queue
  // must check once more before it runs or deletes anything. The listener knows nothing of this
  // record, hence the message posted by hand.
  queue.Put(&r);
  PostMessageA(server.window, kQueueMessage, 0, 0);
  ASSERT_TRUE(server.Pump([&] { return server.listener.queue.Count() == 0 && !server.queue.Busy(); }));
  EXPECT_TRUE(server.runner.ran.empty());
  EXPECT_TRUE(FileThere(outside));
  DeleteFileA(outside.c_str());
}

TEST_F(PrintServer, BadLanguageSkipsTheRunAndStillRemovesTheSpoolFile) {
  Server server;
  TestClient client;
  std::string file = SpoolFile(spool, "LANG.QC");
  ASSERT_TRUE(client.SendAndWait(client.Print(1, file, 1, "E1")));
  // Waits for the file to vanish and not for a run, as a job with a bad language never enters
  // `ran`.
  ASSERT_TRUE(server.Pump([&] { return !FileThere(file); }));
  EXPECT_TRUE(server.runner.ran.empty());
}

// A window of a registered client: it answers the status broadcast and keeps what it got.
std::vector<StatusBlock> g_received;
// The answer 1 to the registered message tells the server that this window wants the status; the
// block then comes in a second message. Its size is compared before the copy, and the bytes are
// copied because the test reads them after this call has returned.
LRESULT CALLBACK ListenerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == RegisterWindowMessageA(kStatusMessageName)) return 1;
  if (m == 0x004A) {
    struct CopyData {
      ULONG_PTR id;
      DWORD size;
      void* data;
    }* cd = reinterpret_cast<CopyData*>(lp);
    if (cd->size == sizeof(StatusBlock)) {
      StatusBlock s;
      std::memcpy(&s, cd->data, sizeof(s));
      g_received.push_back(s);
    }
    return 1;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(PrintServer, StatusBlocksGoOnlyToRegisteredClientsWindows) {
  Server server;
  WNDCLASSA wc{};
  wc.lpfnWndProc = ListenerProc;
  wc.lpszClassName = "PhClientWin";
  RegisterClassA(&wc);
  // Both classes share one procedure, so the stranger would also say yes and record a block.
  // Exactly two entries in g_received therefore show that the server chose by the registered class
  // name and not by the answer.
  wc.lpszClassName = "PhStranger";
  RegisterClassA(&wc);
  HWND mine = CreateWindowExA(0, "PhClientWin", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND strange = CreateWindowExA(0, "PhStranger", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_received.clear();
  TestClient client("NW9", "PhClientWin");
  ASSERT_TRUE(client.SendAndWait(client.Command("REGCLNT")));
  ASSERT_TRUE(client.SendAndWait(client.Print(12, SpoolFile(spool, "B.QC"), 3)));
  ASSERT_TRUE(server.Pump([&] { return server.runner.ran.size() == 1; }));
  ASSERT_EQ(g_received.size(), 2u) << "job start and job end, to the registered client's window only";
  EXPECT_EQ(server.queue.broadcasts, 2u);
  EXPECT_EQ(+g_received[0].code, 0u);
  EXPECT_EQ(+g_received[1].code, 1u);
  EXPECT_EQ(+g_received[1].jobId, 12u);
  EXPECT_EQ(+g_received[1].copies, 3u);
  EXPECT_EQ(+g_received[1].clientCode, ClientCode("NW9"));
  EXPECT_STREQ(g_received[1].documentName, "Tolvo Office Document");
  DestroyWindow(mine);
  DestroyWindow(strange);
}


// A window that keeps the progress messages of the two clients the server knows by name.
std::vector<std::string> g_progress;
// Writes down each message as client, job and value, such as "NW 41 40", so that a wrong client, a
// swapped parameter or a second message shows up in one comparison.
LRESULT CALLBACK ProgressProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  for (const char* name : {"NW_PDF_Publish_110", "VR_PDF_Publish_110"})
    if (m == RegisterWindowMessageA(name)) {
      g_progress.push_back(std::string(name, 2) + " " + std::to_string(wp) + " " + std::to_string(lp));
      return 0;
    }
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(PrintServer, ProgressGoesToThePublishMessageOfTheJobsClient) {
  Server server;
  WNDCLASSA wc{};
  wc.lpfnWndProc = ProgressProc;
  wc.lpszClassName = "PhProgressWin";
  RegisterClassA(&wc);
  HWND watcher = CreateWindowExA(0, "PhProgressWin", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const char* client;
    uint32_t job;
    const char* heard;  // empty: no message
  } cases[] = {{"NW9", 41, "NW 41 40"}, {"VR9", 42, "VR 42 40"}, {"ZZ1", 43, ""}};
  for (const Case& c : cases) {
    g_progress.clear();
    TestClient client(c.client);
    // The progress is reported from inside the run, because the server looks up the current job to
    // find its client and its id. The 40 must come out unchanged beside the job's number.
    server.runner.during = [&](JobRecord&) { SendMessageA(server.window, kStatusMessage, 32792, 40); };
    ASSERT_TRUE(client.SendAndWait(client.Print(c.job, SpoolFile(spool, "PROGRESS.QC"))));
    ASSERT_TRUE(server.Pump([&] { return server.listener.queue.Count() == 0 && !server.queue.Busy(); }));
    // The condition never holds, so this always pumps for the full 100 ms. For ZZ1 it is the time
    // in which a wrong message would have turned up.
    server.Pump([] { return false; }, 100);  // a broadcast answered later
    EXPECT_EQ(g_progress, *c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{}) << c.client;
  }
  DestroyWindow(watcher);
}

// The client program of the tests in a process of its own.
struct ClientProcess {
  // Starts the client program that lies beside the test program. If it cannot be started, pid
  // stays 0; Ended() then says true and no wait hangs, and the tests check pid before they go on.
  explicit ClientProcess(std::vector<std::string> args) {
    char self[4096] = {};
    // readlink writes no terminator. The zeroed buffer and the one byte held back supply it.
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return;
    std::string program = self;
    program = program.substr(0, program.find_last_of('/')) + "/phstatusclient";
    report = ::testing::TempDir() + "phclient-" + std::to_string(getpid()) + "-" + args[1] + ".txt";
    unlink(report.c_str());
    // The report path goes in as the fourth argument, so a caller must give at least three.
    // {"status", "NW9", "PhRemoteWin", "2"} becomes program, status, NW9, PhRemoteWin, report, 2.
    args.insert(args.begin() + 3, report);
    args.insert(args.begin(), program);
    pid = testsupport::StartChild(args);
    if (pid < 0) pid = 0;
  }
  ~ClientProcess() {
    // A child that has been seen to end is not stopped again. The kill comes before the unlink, so
    // that the child does not write to the report afterwards.
    if (pid > 0 && !ended) testsupport::StopChild(pid, SIGKILL);
    unlink(report.c_str());
  }
  // Opens the report anew at each call, so a waiting test sees it grow. A file that is not there
  // yet gives no lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Whether it has ended (its exit code kept).
  bool Ended() {
    if (pid <= 0 || ended) return true;
    int answer = 0;
    // Once the end has been seen it is remembered, and the child's answer is not asked for a
    // second time. Answers above 128 are all kept as 128, so 137 and 139 look the same to a test.
    if (!testsupport::ChildEnded(pid, &answer)) return false;
    ended = true;
    exitCode = answer > 128 ? 128 : answer;
    return true;
  }
  pid_t pid = 0;
  bool ended = false;
  int exitCode = -1;
  std::string report;
};

TEST_F(PrintServer, StatusBlocksReachAClientWindowInAnotherProcess) {
  Server server;
  ClientProcess remote({"status", "NW9", "PhRemoteWin", "2"});
  ASSERT_GT(remote.pid, 0);
  // Waiting also for the child's end keeps a client that fails early from costing the whole 20
  // seconds.
  ASSERT_TRUE(server.Pump([&] { return !remote.Lines().empty() || remote.Ended(); }, 20000));
  ASSERT_EQ(remote.Lines().at(0), "ready");
  EXPECT_EQ(server.listener.Clients().size(), 1u) << "the other process registered";
  TestClient client("VR9", "PhLocal");
  // The job belongs to another code than the registered client's: status goes to every registered
  // client, not only to the one that printed.
  ASSERT_TRUE(client.SendAndWait(client.Print(21, SpoolFile(spool, "REMOTE.QC"), 2)));
  ASSERT_TRUE(server.Pump([&] { return remote.Ended(); }, 20000));
  EXPECT_EQ(remote.exitCode, 0);
  std::vector<std::string> lines = remote.Lines();
  ASSERT_EQ(lines.size(), 3u);
  // job start and job end, each with the server's window as the sender
  EXPECT_EQ(lines[1], "status 0 21 2 Tolvo Office Document PhTestServer");
  // The fields are the block's code, job id, copies and title, followed by the sender's window;
  // the code 1 marks the end of the job.
  EXPECT_EQ(lines[2], "status 1 21 2 Tolvo Office Document PhTestServer");
  EXPECT_EQ(server.queue.broadcasts, 2u);
}

TEST_F(PrintServer, ControlMessagesOfAnotherProcessCountOnlyFromARegisteredClientsWindow) {
  Server server;
  struct Case {
    const char* code;
    const char* className;
    const char* job;
    const char* registers;
    const char* how;
    bool counted;
  } cases[] = {
      {"ZZ7", "PhStrangerWin", "31", "0", "send", false},  // no registered client's window there
      {"ZZ8", "PhStrangerPost", "33", "0", "post", false},  // posted: its sender is known too
      {"NW9", "PhCancelWin", "32", "1", "send", true},
  };
  for (const Case& c : cases) {
    // Empties the log, so that a line found afterwards was written for this case.
    vrplat::TakeDebugOutput();
    ClientProcess remote({"control", c.code, c.className, c.job, "PhTestServer", c.registers, c.how});
    ASSERT_GT(remote.pid, 0);
    ASSERT_TRUE(server.Pump([&] { return remote.Ended(); }, 20000)) << c.className;
    // A posted message may still lie in the queue when its sender has already ended. Pumping for
    // another 300 ms has it handled before the log is read.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    server.Pump([&] { return std::chrono::steady_clock::now() > until; });  // a posted one is taken
    EXPECT_EQ(remote.exitCode, 0) << c.className;
    std::vector<std::string> lines = remote.Lines();
    ASSERT_EQ(lines.size(), 2u) << c.className;
    EXPECT_EQ(lines[1], "sent") << "the server's window is found by its title in the other process";
    // no job prints, so a message that counts is taken and found to be about no running job
    auto log = vrplat::TakeDebugOutput();
    std::string taken = std::string("printhost: control message for job ") + c.job + ", which is not printing\n";
    // The log line is the evidence in both directions: it must be there for the registered client
    // and must be missing for the two others, whose messages were sent just as successfully.
    EXPECT_EQ(std::find(log.begin(), log.end(), taken) != log.end(), c.counted) << c.className;
  }
}

}  // namespace server_test
