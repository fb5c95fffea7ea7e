// Speed of the print server's submission path: four client threads hand 1,000 PRINT jobs of
// empty queue-code files (written before the clock starts) to a server in the same process (listener thread, shared queue, the
// queue loop in the window's thread, the least form of the job run) until every job has
// completed; then the same number of request and answer round trips over a Unix-domain
// socket pair. Prints both times and their ratio.
//
//   printhost_bench [jobs [rounds]]
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "peer_run.h"
#include "printhost/server.h"
#include "win32/file.h"
#include "win32/sync.h"
#include "win32/user.h"

namespace {

using namespace printhost;

std::atomic<int> g_ran{0};

struct CountingRunner : CQueueCodeProcessor {
  using CQueueCodeProcessor::CQueueCodeProcessor;
  void Run(JobRecord& record) override {
    CQueueCodeProcessor::Run(record);
    ++g_ran;
  }
};

PrintQueue* g_queue = nullptr;

// Processor time in milliseconds, of the process or of the calling thread: on a machine shared
// with other work the wall time of threads that wake one another varies widely.
double Cpu(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Times {
  double wall = 0, process = 0, thread = 0;
};

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (g_queue && m == kQueueMessage) {
    g_queue->OnQueueMessage();
    return 0;
  }
  if (g_queue && m == kStatusMessage) {
    g_queue->OnStatusMessage(wp, lp);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

std::string JobPath(const std::string& spool, int index, int job) {
  return spool + "\\B" + std::to_string(index) + "_" + std::to_string(job) + ".QC";
}

// A client's empty queue-code files, written before the clock starts: what is timed is the
// submission and the server's work on each job, not the client program making its output.
void WriteJobFiles(int index, int jobs, const std::string& spool) {
  for (int j = 0; j < jobs; ++j) {
    HANDLE f = CreateFileA(JobPath(spool, index, j).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const uint8_t head[16] = {0xFF, 'N', 'W', 'C', 16, 0, 0, 0, 0x01, 0x1C, 0x01, 0x00};
    DWORD wrote = 0;
    WriteFile(f, head, sizeof(head), &wrote, nullptr);
    CloseHandle(f);
  }
}

void Client(int index, int jobs, const std::string& spool) {
  SharedTable submit;
  OpenSubmitBlock(&submit);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, kSubmitEventName);
  for (int j = 0; j < jobs; ++j) {
    std::string path = JobPath(spool, index, j);
    CommandBlock c{};
    std::strcpy(c.name, "PRINT");
    c.clientCode = ClientCode("VR9");
    c.jobId = uint32_t(index * 100000 + j + 1);
    std::strncpy(c.path, path.c_str(), sizeof(c.path) - 1);
    std::strcpy(c.language, "EN");
    // The block is packed, so its flag's own type promises no alignment; the view starts on
    // a page and the flag lies on a word inside it, so it is read as an aligned word.
    static_assert(offsetof(SubmitBlock, pending) % alignof(uint32_t) == 0, "the flag is a word");
    const uint32_t* pending = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(submit.View()) +
                                                                offsetof(SubmitBlock, pending));
    for (;;) {
      // the flag is looked at without the mutex first, so that waiting clients leave the
      // mutex to the server
      while (__atomic_load_n(pending, __ATOMIC_ACQUIRE) == 1) std::this_thread::yield();
      submit.Wait();
      SubmitBlock* block = reinterpret_cast<SubmitBlock*>(submit.View());
      if (block->pending != 1) {
        std::memcpy(&block->command, &c, sizeof(c));
        block->pending = 1;
        submit.Release();
        SetEvent(event);
        break;
      }
      submit.Release();
      std::this_thread::yield();
    }
  }
  CloseHandle(event);
}

Times PrintJobs(int jobs) {
  CPrintJobSubmissionListener listener;
  CountingRunner runner(SpoolFolder());
  PrintQueue queue(listener, runner);
  g_queue = &queue;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "PhBenchServer";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "PhBenchServer", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  listener.mainWindow = window;
  queue.window = window;
  listener.Start();
  std::string spool = listener.spoolFolder;
  for (int i = 0; i < 4; ++i) WriteJobFiles(i, jobs / 4 + (i < jobs % 4 ? 1 : 0), spool);
  auto start = std::chrono::steady_clock::now();
  double process = Cpu(CLOCK_PROCESS_CPUTIME_ID), thread = Cpu(CLOCK_THREAD_CPUTIME_ID);
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i) clients.emplace_back(Client, i, jobs / 4 + (i < jobs % 4 ? 1 : 0), spool);
  while (g_ran < jobs) {
    MSG msg;
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0)
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  Times took;
  took.wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  took.thread = Cpu(CLOCK_THREAD_CPUTIME_ID) - thread;
  for (std::thread& t : clients) t.join();
  took.process = Cpu(CLOCK_PROCESS_CPUTIME_ID) - process;
  listener.Stop();
  DestroyWindow(window);
  g_queue = nullptr;
  return took;
}

Times SocketRoundTrips(int count) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return Times{};
  std::thread server([&] {
    CommandBlock c;
    for (int i = 0; i < count; ++i) {
      size_t got = 0;
      while (got < sizeof(c)) {
        ssize_t n = read(pair[1], reinterpret_cast<char*>(&c) + got, sizeof(c) - got);
        if (n <= 0) return;
        got += size_t(n);
      }
      uint32_t answer = c.jobId;
      if (write(pair[1], &answer, sizeof(answer)) != ssize_t(sizeof(answer))) return;
    }
  });
  auto start = std::chrono::steady_clock::now();
  double process = Cpu(CLOCK_PROCESS_CPUTIME_ID);
  CommandBlock c{};
  std::strcpy(c.name, "PRINT");
  for (int i = 0; i < count; ++i) {
    c.jobId = uint32_t(i);
    if (write(pair[0], &c, sizeof(c)) != ssize_t(sizeof(c))) break;
    uint32_t answer;
    if (read(pair[0], &answer, sizeof(answer)) != ssize_t(sizeof(answer))) break;
  }
  Times took;
  took.wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  server.join();
  took.process = Cpu(CLOCK_PROCESS_CPUTIME_ID) - process;
  close(pair[0]);
  close(pair[1]);
  return took;
}

// One measurement in a process of its own: the wall seconds first, then the processor seconds
// (and for the jobs the queue's thread's).
int MeasureOnce(bool print, int jobs) {
  if (print) {
    Times t = PrintJobs(jobs);
    if (t.wall <= 0) return 1;
    std::printf("%.6f %.6f %.6f\n", t.wall / 1e3, t.process / 1e3, t.thread / 1e3);
  } else {
    Times t = SocketRoundTrips(jobs);
    if (t.wall <= 0) return 1;
    std::printf("%.6f %.6f\n", t.wall / 1e3, t.process / 1e3);
  }
  return 0;
}

}  // namespace

// printhost_bench [jobs [rounds]]: the jobs beside the socket round trips by the alternating-
// process method. printhost_bench --print|--socket <jobs>: one measurement.
int main(int argc, char** argv) {
  if (argc > 2 && (std::strcmp(argv[1], "--print") == 0 || std::strcmp(argv[1], "--socket") == 0))
    return MeasureOnce(std::strcmp(argv[1], "--print") == 0, std::max(4, std::atoi(argv[2])));
  const int jobs = argc > 1 ? std::max(4, std::atoi(argv[1])) : 1000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  // The rounds share one scratch home, removed at the end, unless the caller gave one.
  std::string scratch;
  if (!std::getenv("VANDREL_HOME")) {
    char folder[] = "/tmp/printhost_bench_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    scratch = folder;
    setenv("VANDREL_HOME", folder, 1);
  }
  const std::string self = benchpeer::selfPath(), n = std::to_string(jobs);
  const benchpeer::Alternation a = benchpeer::alternate({{self, "--print", n}, {self, "--socket", n}}, rounds);
  std::printf("%d PRINT jobs from 4 clients until all completed, beside %d round trips over a Unix-domain socket, "
              "%d alternating rounds (wall seconds; aim: at most 3)\n",
              jobs, jobs, rounds);
  benchpeer::printAlternation(a, {"print server", "Unix-domain socket"});
  if (!scratch.empty()) {
    const std::string remove = "rm -rf '" + scratch + "'";
    if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "printhost_bench: %s left behind\n", scratch.c_str());
  }
  return a.times[0].runs > 0 && a.times[1].runs > 0 ? 0 : 1;
}
