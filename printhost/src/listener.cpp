// The command listener: the submit block, the listener thread, the command dispatch and the
// registered-client list.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "mfc/window.h"
#include "printhost/regkey.h"
#include "printhost/server.h"
#include "vrplat/hostpath.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"
#include "win32/time.h"
#include "win32/user.h"

namespace printhost {

namespace {

// The attribute needs a declaration of its own, since GCC does not accept it there on a
// definition. It makes the compiler check the arguments against the format.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Messages longer than 511 characters are cut, not overrun.
void Log(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  OutputDebugStringA(text);
}

// Common options for the tables whose entries are job records; the functions below change what
// differs.
SharedTableOptions JobTable(const char* object, const char* mutex, uint32_t capacity, uint16_t perBlock) {
  SharedTableOptions o;
  o.mappingName = object;
  o.mutexName = mutex;
  o.recordLength = sizeof(JobRecord);
  o.capacity = capacity;
  o.perBlock = perBlock;
  o.initialise = true;
  return o;
}

}  // namespace

bool OpenSubmitBlock(SharedTable* table) {
  SharedTableOptions o;
  o.mappingName = kSubmitObjectName;
  o.mutexName = kSubmitMutexName;
  // SubmitBlock begins with the table header, as the cast in Thread shows, so only the bytes after
  // the header are asked for as extra.
  o.extra = sizeof(SubmitBlock) - sizeof(TableHeader);
  o.initialise = true;
  return table->Open(o);
}

SharedTableOptions QueueTableOptions() { return JobTable("SKP110QueuedJobObject", "SKP110QueuedJobMutex", 10, 3); }
SharedTableOptions CurrentJobTableOptions() {
  return JobTable("SKP110CurrentJobObject", "SKP110CurrentJobMutex", 1, 0);
}
// This table holds no records, just 306 extra bytes: OpenTables puts the program's path at 0 and
// an empty text at 256.
SharedTableOptions PopInfoTableOptions() {
  SharedTableOptions o = JobTable("SKP110PopInfoObject", "SKP110PopInfoMutex", 0, 0);
  o.recordLength = 0;
  o.extra = 306;
  return o;
}
SharedTableOptions StatusFileTableOptions() {
  SharedTableOptions o = JobTable("SKP110PrintingJobObject", "SKP110PrintingJobMutex", 50, 0);
  o.initialise = false;
  o.fileName = "SKP110JPR.{PB";
  o.kind = 1536;
  o.root = HKEY_CURRENT_USER;
  o.key = "Software\\Tolvo\\PrintMill\\11\\PrintStatusFiles";
  o.pathValue = "PrintStatusPrintingJobs";
  return o;
}

std::string SpoolFolder() {
  char temp[MAX_PATH] = {};
  DWORD n = GetTempPathA(MAX_PATH, temp);
  // When the buffer is too small GetTempPathA returns the length it needs instead of the length
  // written, so such a value must not be used as a string length.
  std::string folder(temp, n < MAX_PATH ? n : 0);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  folder += "PrintHost110";
  // The jobs' copies are their user's alone: the folder, made before or now, is kept so.
  CreateDirectoryA(folder.c_str(), nullptr);
  vrplat::KeepPrivate(folder.c_str());
  return folder;
}

CPrintJobSubmissionListener::CPrintJobSubmissionListener() { clients_.Reset(sizeof(ClientEntry), 3); }

CPrintJobSubmissionListener::~CPrintJobSubmissionListener() {
  // The thread waits on these events, so it has to end before their handles are closed.
  Stop();
  for (HANDLE h : {closePending, shutdown, submitEvent})
    if (h) CloseHandle(h);
}

// Posts rather than sends, so the listener thread never waits for the main window to handle a
// message. Without a window the message is dropped.
void CPrintJobSubmissionListener::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  if (mainWindow) PostMessageA(mainWindow, message, wParam, lParam);
}

// Opens the tables in order and closes the earlier ones when the queue or current-job table fails.
// The pop-up information is optional: failing to open it does not stop the start.
bool CPrintJobSubmissionListener::OpenTables() {
  if (keepStatusFile && !statusFile.Open(StatusFileTableOptions())) return false;
  if (!queue.Open(QueueTableOptions())) {
    statusFile.Close();
    return false;
  }
  if (!current.Open(CurrentJobTableOptions())) {
    statusFile.Close();
    queue.Close();
    return false;
  }
  if (popInfo.Open(PopInfoTableOptions())) {
    popInfo.Wait();
    uint8_t* info = popInfo.Extra();
    info[0] = 0;
    info[256] = 0;
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::memcpy(info, path, strnlen(path, 255));
    // Not built: the program's version resource; the version text stays empty.
    popInfo.Release();
  }
  JobRecord empty{};
  current.Put(&empty);
  return true;
}

// Returns 1 only when the events, the tables and the thread are all in place. A return of 0 does
// not mean that no thread runs: a table failure is reported only after the thread has started, and
// Stop is still needed then.
int CPrintJobSubmissionListener::Start() {
  {
    std::lock_guard<std::mutex> guard(clientLock_);
    clients_.Reset(sizeof(ClientEntry), 3);
  }
  // The events reset themselves, so one signal releases one wait, and a signal given while nobody
  // waits is kept for the next wait.
  closePending = CreateEventA(nullptr, FALSE, FALSE, kClosePendingEventName);
  shutdown = CreateEventA(nullptr, FALSE, FALSE, kShutdownEventName);
  submitEvent = CreateEventA(nullptr, FALSE, FALSE, kSubmitEventName);
  if (spoolFolder.empty()) spoolFolder = SpoolFolder();
  // The tables open before the thread starts, so that a command left waiting by a client
  // finds the queue there.
  bool tables = OpenTables();
  if (!closePending || !shutdown) return 0;
  thread_ = AfxBeginThread(
      [](LPVOID self) -> UINT {
        static_cast<CPrintJobSubmissionListener*>(self)->Thread();
        return 0;
      },
      this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!thread_) return 0;
  // The thread is created suspended so that this is set before it can finish. Otherwise the MFC
  // object would delete itself at the thread's end, and Stop would wait on and delete an object
  // already gone.
  thread_->m_bAutoDelete = FALSE;
  thread_->ResumeThread();
  threadStarted_ = true;
  if (!tables) return 0;
  // The queue may already hold records when it is opened, and no new command would announce them.
  if (queue.Count() > 0) Post(kQueueMessage, 0, 0);
  return 1;
}

// Waits without limit for the thread, which first finishes any command it is carrying out. It must
// therefore not be called from the listener thread itself. Further calls return at once.
void CPrintJobSubmissionListener::Stop() {
  if (!threadStarted_) return;
  SetEvent(closePending);
  WaitForSingleObject(thread_->m_hThread, INFINITE);
  delete thread_;
  thread_ = nullptr;
  threadStarted_ = false;
}

// One round of the listener: the submit or the close event, or the round's time-out as the
// system's clock counts it. The kernel wait is taken in short slices and the tick count read
// between them, so that a clock that tests set and advance decides when the round ends.
DWORD CPrintJobSubmissionListener::WaitRound() {
  constexpr DWORD kSlice = 250;
  HANDLE handles[2] = {submitEvent, closePending};
  DWORD start = GetTickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 it
    // gives 512 ms.
    DWORD passed = GetTickCount() - start;
    if (passed >= roundTimeout) return WAIT_TIMEOUT;
    // The last slice is shortened to what remains: a time-out of 600 ms is waited as about 250,
    // 250 and 100. If both events are set, the submit event is reported first and the close event
    // stays set for the next round.
    DWORD answer = WaitForMultipleObjects(2, handles, FALSE, std::min(roundTimeout - passed, kSlice));
    if (answer != WAIT_TIMEOUT) return answer;
  }
}

// The block is looked at before the first wait and after each round, time-outs included, so a
// command is found even if its event was set earlier or not at all.
void CPrintJobSubmissionListener::Thread() {
  SharedTable submit;
  if (!OpenSubmitBlock(&submit)) return;
  if (!submitEvent) return;
  for (;;) {
    submit.Wait();
    SubmitBlock* block = reinterpret_cast<SubmitBlock*>(submit.View());
    if (block->pending == 1) {
      CommandBlock command;
      // Dispatch works on a private copy, so later changes to the shared memory cannot alter a
      // command half carried out.
      std::memcpy(&command, &block->command, sizeof(command));
      Dispatch(command);
      // Cleared only after the command has been carried out, with the table still held, so pending
      // going to 0 tells that Dispatch is done with it.
      block->pending = 0;
      std::memset(&block->command, 0, sizeof(block->command));
      ++commandsTaken;
    }
    submit.Release();
    DWORD answer = WaitRound();
    // Index 1 is closePending. Other answers lead back to another look at the block.
    if (answer == WAIT_OBJECT_0 + 1) break;
    // Asks the main window to close after a full round without an event. The thread itself goes on
    // until Stop sets the close event.
    if (answer == WAIT_TIMEOUT && selfDestruct && idle) Post(WM_CLOSE, 0, 0);
  }
}

void CPrintJobSubmissionListener::AppendToStatusFile(const JobRecord& record) {
  if (keepStatusFile) statusFile.Put(&record);
}

// Runs on the listener thread while the submit block is held, so long work here would keep the
// next command waiting. Print, unregister and quit are therefore only queued, and the main window
// is told by message.
void CPrintJobSubmissionListener::Dispatch(const CommandBlock& c) {
  CommandKind kind = CommandKindOf(c);
  switch (kind) {
    case CommandKind::StatusFilter: {
      std::lock_guard<std::mutex> guard(clientLock_);
      // With no client registered the flags simply replace the filter.
      if (clients_.Count() == 0) {
        filter = c.flags;
        break;
      }
      bool found = false;
      uint32_t combined = 0;
      clients_.Walk(
          [&](uint8_t* record, uint32_t) {
            ClientEntry e;
            // Records are handed over as raw bytes; copying them out and back avoids relying on
            // their alignment.
            std::memcpy(&e, record, sizeof(e));
            if (e.code == c.clientCode) {
              e.filter = c.flags;
              std::memcpy(record, &e, sizeof(e));
              found = true;
            }
            // The walk continues past the match because the filter is rebuilt from all clients. If
            // client A had 1 and B has 4, A sending 2 gives 2 | 4 = 6, and A's old bit is gone. A
            // client not in the list can only add bits.
            combined |= e.filter;
            return int(kWalkGoOn);
          },
          0, true, nullptr);
      filter = found ? combined : (filter | c.flags);
      break;
    }
    case CommandKind::Cancel: {
      uint32_t id = c.jobId;
      // An id of 0, like the running job's own id, goes to the branch below and means the job now
      // running. Other ids are looked for in the queue.
      if (id != 0 && !(jobRunning && runningJob == id)) {
        std::vector<JobRecord> removed;
        queue.Walk([&](uint8_t* record, uint32_t) {
          JobRecord r;
          std::memcpy(&r, record, sizeof(r));
          if (r.jobId != id || r.kind != kJobPrint) return int(kWalkGoOn);
          // Only the client that submitted a job may cancel it; the walk goes on in case another
          // record has the same id.
          if (r.clientCode != c.clientCode) {
            Log("printhost: CNCLJOB of job %u refused: the job belongs to another client\n", id);
            return int(kWalkGoOn);
          }
          // Removed records are collected so that they can be written to the status file, marked
          // as cancelled, once the walk is over.
          removed.push_back(r);
          return int(kWalkRemove);
        });
        SYSTEMTIME now;
        GetLocalTime(&now);
        for (JobRecord& r : removed) {
          r.state = kStateFinished;
          r.statusText = kTextCancelled;
          r.endTime = now;
          AppendToStatusFile(r);
        }
        // A queue that waited on paused records looks again.
        if (!removed.empty()) Post(kQueueMessage, 0, 0);
      } else if (jobRunning) {
        if (runningClient != c.clientCode) {
          Log("printhost: CNCLJOB of the running job refused: it belongs to another client\n");
        } else if (abortRunning) {
          abortRunning();
        }
      }
      break;
    }
    case CommandKind::Pause:
    case CommandKind::Unpause: {
      bool pause = kind == CommandKind::Pause;
      bool changed = false;
      queue.Walk([&](uint8_t* record, uint32_t) {
        JobRecord r;
        std::memcpy(&r, record, sizeof(r));
        if (r.jobId != c.jobId || r.kind != kJobPrint) return int(kWalkGoOn);
        if (r.clientCode != c.clientCode) return int(kWalkGoOn);
        r.state = pause ? kStatePaused : kStateQueued;
        std::memcpy(record, &r, sizeof(r));
        changed = true;
        return int(kWalkStop3);
      });
      // The walk changed the record in place, so the table has to be told of it separately.
      if (changed) queue.MarkChanged();
      // A pause posts its status message even if no record matched, while an unpause wakes the
      // queue only if one did.
      if (pause)
        Post(kStatusMessage, 32889, 0);
      else if (changed)
        Post(kQueueMessage, 0, 0);
      break;
    }
    case CommandKind::Register: {
      std::lock_guard<std::mutex> guard(clientLock_);
      bool found = false;
      clients_.Walk(
          [&](uint8_t* record, uint32_t) {
            ClientEntry e;
            std::memcpy(&e, record, sizeof(e));
            if (e.code != c.clientCode) return int(kWalkGoOn);
            // Registrations are counted per client code: after two, one Unregister leaves the
            // entry with a count of 1 and the next removes it. The name stays the one given first.
            ++e.count;
            std::memcpy(record, &e, sizeof(e));
            found = true;
            return int(kWalkStop3);
          },
          0, true, nullptr);
      if (!found) {
        ClientEntry e{};
        e.code = c.clientCode;
        std::memcpy(e.name, c.clientName, sizeof(e.name));
        e.count = 1;
        clients_.Append(&e);
      }
      break;
    }
    case CommandKind::Connect: break;
    case CommandKind::Quit:
      // IsRegistered takes clientLock_, which is not recursive, so this case must not hold the
      // lock when it asks.
      if (!IsRegistered(c.clientCode)) {
        Log("printhost: QUIT of an unregistered client ignored\n");
        break;
      }
      [[fallthrough]];
    case CommandKind::Print:
    case CommandKind::Unregister: {
      if (kind == CommandKind::Print) {
        // The path may fill its field without a terminator, so its length is bounded by the field.
        std::string path(c.path, strnlen(c.path, sizeof(c.path)));
        // The run deletes the job's file, so a path outside the spool folder must not reach the
        // queue. Quit and unregister skip this test.
        if (!PathInsideFolder(path, spoolFolder)) {
          Log("printhost: PRINT of job %u refused: its file is not in the spool folder\n", c.jobId);
          break;
        }
      }
      SYSTEMTIME now;
      GetLocalTime(&now);
      JobRecord record;
      uint32_t cuts = BuildJobRecord(c, kind, now, defaultTitle ? defaultTitle() : std::u16string(), &record);
      if (cuts & kCutPath) {
        // A path cut short names another file, which the run would delete.
        Log("printhost: PRINT of job %u refused: its path fills its field\n", c.jobId);
        break;
      }
      // Other fields may be shortened without harm to the file's identity, so the job is only
      // logged and still queued.
      if (cuts) Log("printhost: job %u: fields cut to their sizes (0x%X)\n", c.jobId, cuts);
      // If the queue does not take the record, the command is dropped and the main window is not
      // woken.
      if (!queue.Put(&record)) break;
      Post(kQueueMessage, 0, 0);
      break;
    }
    case CommandKind::Unknown: break;
  }
}

// Undoes one registration and returns whether the code was known, not whether its entry is gone.
// Dispatch does not call this; it only queues the request.
bool CPrintJobSubmissionListener::Unregister(uint32_t code) {
  std::lock_guard<std::mutex> guard(clientLock_);
  bool found = false;
  clients_.Walk(
      [&](uint8_t* record, uint32_t) {
        ClientEntry e;
        std::memcpy(&e, record, sizeof(e));
        if (e.code != code) return int(kWalkGoOn);
        found = true;
        if (e.count <= 1) return int(kWalkRemoveStop);
        --e.count;
        std::memcpy(record, &e, sizeof(e));
        return int(kWalkStop3);
      },
      0, true, nullptr);
  return found;
}

size_t CPrintJobSubmissionListener::ClientCount() {
  std::lock_guard<std::mutex> guard(clientLock_);
  return clients_.Count();
}

// Locks through Clients, so a caller already holding clientLock_ would deadlock.
bool CPrintJobSubmissionListener::IsRegistered(uint32_t code) {
  for (const ClientEntry& e : Clients())
    if (e.code == code) return true;
  return false;
}

// Returns a copy, so that callers can go through the list without holding the lock; it may be out
// of date by then.
std::vector<ClientEntry> CPrintJobSubmissionListener::Clients() {
  std::lock_guard<std::mutex> guard(clientLock_);
  std::vector<ClientEntry> out;
  clients_.Walk(
      [&](uint8_t* record, uint32_t) {
        ClientEntry e;
        std::memcpy(&e, record, sizeof(e));
        out.push_back(e);
        return int(kWalkGoOn);
      },
      0, true, nullptr);
  return out;
}

}  // namespace printhost
