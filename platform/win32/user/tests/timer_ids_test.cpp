// Thread timers (no window) when their ids run out: the call fails instead of searching
// for ever, and an id that is freed is given again.
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>
#include <windows.h>

namespace timerids {

// Ends the test program with a message when the guarded work does not finish in time, so a
// hang fails the test instead of stalling the suite.
class HangWatch {
 public:
  HangWatch(const char* what, std::chrono::seconds limit) : what_(what) {
    watcher_ = std::thread([this, limit] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
        std::fprintf(stderr, "hang: %s did not return\n", what_);
        std::fflush(stderr);
        _exit(1);
      }
    });
  }
  ~HangWatch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    watcher_.join();
  }
  HangWatch(const HangWatch&) = delete;
  HangWatch& operator=(const HangWatch&) = delete;

 private:
  const char* what_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread watcher_;
};

void CALLBACK IdleTimerProc(HWND, UINT, UINT_PTR, DWORD) {}

TEST(ThreadTimers, IdsRunOutAndTheCallFails) {
  std::vector<UINT_PTR> ids;
  {
    HangWatch watch("SetTimer with every thread timer id taken", std::chrono::seconds(60));
    for (;;) {
      UINT_PTR id = SetTimer(nullptr, 0, 100000, IdleTimerProc);
      if (id == 0) break;
      ids.push_back(id);
      ASSERT_LE(ids.size(), 0x10000u) << "no limit to thread timers";
    }
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SYSTEM_RESOURCES));
    EXPECT_GE(ids.size(), 0x7000u);
    // A freed id is found again, and then the ids are all taken once more.
    UINT_PTR freed = ids[ids.size() / 2];
    ASSERT_TRUE(KillTimer(nullptr, freed));
    EXPECT_EQ(SetTimer(nullptr, 0, 100000, IdleTimerProc), freed);
    EXPECT_EQ(SetTimer(nullptr, 0, 100000, IdleTimerProc), UINT_PTR(0));
    // An existing thread timer's id still resets it.
    EXPECT_EQ(SetTimer(nullptr, ids.front(), 50000, IdleTimerProc), ids.front());
  }
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) EXPECT_TRUE(KillTimer(nullptr, *id));
  UINT_PTR again = SetTimer(nullptr, 0, 100000, IdleTimerProc);
  EXPECT_NE(again, UINT_PTR(0));
  KillTimer(nullptr, again);
}

}  // namespace timerids
