// Worker threads made by AfxBeginThread: their function runs with its parameter, the
// handle is signalled when the function has returned, a suspended thread waits for
// ResumeThread, and an object that the owner keeps outlives its thread.
#include <gtest/gtest.h>

#include <atomic>

#include "mfc/mfc.h"
#include "win32/sync.h"

namespace {

struct Work {
  HANDLE go = nullptr;  // the function waits for it, so that tests see it still running
  std::atomic<int> runs{0};
  LPVOID seen = nullptr;
};

UINT WorkProc(LPVOID param) {
  auto* work = static_cast<Work*>(param);
  work->seen = param;
  if (work->go) WaitForSingleObject(work->go, INFINITE);
  ++work->runs;
  return 42;
}

TEST(WorkerThreads, KeptObjectSignalsWhenItsFunctionHasReturned) {
  Work work;
  work.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CWinThread* thread = AfxBeginThread(WorkProc, &work, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 50), WAIT_TIMEOUT) << "a suspended thread has not run";
  EXPECT_EQ(work.seen, nullptr);
  EXPECT_EQ(thread->ResumeThread(), 1u);
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 50), WAIT_TIMEOUT) << "its function is still running";
  EXPECT_EQ(thread->ExitCode(), 259u);
  SetEvent(work.go);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(work.seen, &work);
  EXPECT_EQ(work.runs, 1);
  EXPECT_EQ(thread->ExitCode(), 42u);
  EXPECT_EQ(thread->ResumeThread(), 0u) << "a started thread is not started twice";
  EXPECT_FALSE(thread->CreateThread()) << "nor created twice";
  delete thread;
  EXPECT_EQ(work.runs, 1);
  CloseHandle(work.go);
}

TEST(WorkerThreads, AutoDeletingThreadRunsOnceAndGoes) {
  // The object deletes itself as its thread ends; the sanitizers' leak check sees it go.
  Work work;
  ASSERT_NE(AfxBeginThread(WorkProc, &work), nullptr);
  for (int i = 0; i < 1000 && work.runs == 0; ++i) Sleep(10);
  EXPECT_EQ(work.runs, 1);
  EXPECT_EQ(AfxBeginThread(nullptr, &work), nullptr) << "no function, no thread";
}

}  // namespace
