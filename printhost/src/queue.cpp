// The job queue in the user-interface thread: the queue loop, the status handling and its
// broadcasts, the control message, the completed-job list and the least form of the job run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "printhost/queuecode.h"
#include "printhost/regkey.h"
#include "printhost/server.h"
#include "printhost/support.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/rpc.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"
#include "win32/time.h"
#include "win32/user.h"

namespace printhost {

namespace {

std::string NewUuidText() {
  UUID u{};
  if (UuidCreate(&u) != RPC_S_OK) return std::string();
  char text[40];
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(u.Data1),
                unsigned(u.Data2), unsigned(u.Data3), u.Data4[0], u.Data4[1], u.Data4[2], u.Data4[3], u.Data4[4],
                u.Data4[5], u.Data4[6], u.Data4[7]);
  return text;
}

// The status broadcasts whose answers may still come in (those of other processes come later,
// in the message loop), by number: the queue that sent them, its block as it was sent and
// the registered clients' names at that moment. The oldest are dropped.
struct SentStatus {
  PrintQueue* queue;
  StatusBlock block;
  std::vector<std::string> names;
};
constexpr size_t kSentKept = 64;
std::mutex sentMutex;
std::map<ULONG_PTR, SentStatus> sentStatus;
ULONG_PTR nextSent = 1;

struct StateMap {
  uint32_t state, code;
  bool text;
};
const StateMap kStates[] = {{32789, 0, true},  {32878, 0, true}, {32790, 2, true}, {32791, 7, true},
                            {32792, 6, false}, {32793, 1, true}, {32797, 9, true}, {32889, 3, true}};

}  // namespace

// ---- completed jobs --------------------------------------------------------------------------

void CPrintStatusComletedJobList::Load(const std::string& keyPath, const std::string& subkey,
                                       const std::function<std::string(UINT)>& text) {
  entries_.clear();
  text_ = text;
  open_ = false;
  if (keyPath.empty() || subkey.empty() || !text_) return;
  path_ = keyPath + "\\" + subkey;
  CPrintRegKey key;
  if (key.OpenPath(path_.c_str(), KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return;
  open_ = true;
  char name[256];
  for (DWORD i = 0; RegEnumKeyA(key.Handle(), i, name, sizeof(name)) == ERROR_SUCCESS; ++i) {
    LONG error;
    auto child = key.OpenExistingChild(name, &error);
    if (!child) continue;
    CompletedJob job;
    job.subkey = name;
    DWORD dword = 0;
    uint8_t date[8];
    child->ReadString(text_(32885).c_str(), &job.documentName);
    child->ReadString(text_(32884).c_str(), &job.text1);
    if (child->ReadDword(text_(32883).c_str(), &dword)) job.clientCode = dword;
    if (child->ReadBinary8(text_(32886).c_str(), date)) std::memcpy(&job.submitDate, date, 8);
    if (child->ReadBinary8(text_(32887).c_str(), date)) std::memcpy(&job.startDate, date, 8);
    if (child->ReadDword(text_(32888).c_str(), &dword)) job.copies = dword;
    entries_.push_back(job);
  }
  Trim();
}

void CPrintStatusComletedJobList::Add(const CompletedJob& given) {
  if (!open_) return;
  CPrintRegKey key;
  if (key.OpenPath(path_.c_str(), KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return;
  CompletedJob job = given;
  job.subkey = NewUuidText();
  if (job.subkey.empty()) return;
  LONG error;
  auto child = key.OpenChild(job.subkey.c_str(), &error);
  if (!child) return;
  child->WriteString(text_(32885).c_str(), job.documentName);
  child->WriteString(text_(32884).c_str(), job.text1);
  child->WriteDword(text_(32883).c_str(), job.clientCode);
  child->WriteBinary(text_(32886).c_str(), &job.submitDate, 8);
  child->WriteBinary(text_(32887).c_str(), &job.startDate, 8);
  child->WriteDword(text_(32888).c_str(), job.copies);
  entries_.push_back(job);
  Trim();
}

void CPrintStatusComletedJobList::Trim() {
  if (entries_.size() <= kLimit) return;
  CPrintRegKey key;
  bool opened = key.OpenPath(path_.c_str(), KEY_READ | KEY_WRITE) == ERROR_SUCCESS;
  while (entries_.size() > kLimit) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const CompletedJob& a, const CompletedJob& b) {
      return a.submitDate < b.submitDate;
    });
    if (opened) key.DeleteSubtree(oldest->subkey.c_str());
    entries_.erase(oldest);
  }
}

// ---- the queue -------------------------------------------------------------------------------

PrintQueue::PrintQueue(CPrintJobSubmissionListener& listener, JobRunner& runner)
    : listener_(listener), runner_(runner) {
  statusMessage_ = RegisterWindowMessageA(kStatusMessageName);
  listener_.abortRunning = [this] { runner_.abort = true; };
  runner_.publish = [this](uint32_t bit) {
    if ((listener_.filter & kFilterPublish) && (listener_.filter & bit)) Publish();
  };
}

PrintQueue::~PrintQueue() {
  listener_.abortRunning = nullptr;
  runner_.publish = nullptr;
  std::lock_guard<std::mutex> guard(sentMutex);
  for (auto it = sentStatus.begin(); it != sentStatus.end();)
    it = it->second.queue == this ? sentStatus.erase(it) : std::next(it);
}

void PrintQueue::LoadCompletedList() { completed.Load(Text(32870), Text(32871), text); }

void PrintQueue::SetClosePending() {
  runner_.abort = true;
  closePending_ = true;
  if (listener_.closePending) SetEvent(listener_.closePending);
}

bool PrintQueue::TakeNext() {
  bool found = false;
  listener_.queue.Walk([&](uint8_t* record, uint32_t) {
    JobRecord r;
    std::memcpy(&r, record, sizeof(r));
    if (r.state == kStatePaused) return int(kWalkGoOn);
    currentJob = r;
    found = true;
    return int(kWalkRemoveStop);
  });
  return found;
}

void PrintQueue::Publish() {
  SharedTable& t = listener_.current;
  if (!t.IsOpen()) return;
  t.Walk([&](uint8_t* record, uint32_t) {
    std::memcpy(record, &currentJob, sizeof(currentJob));
    return int(kWalkMarkChanged);
  });
}

void PrintQueue::OnQueueMessage() {
  if (busy_) return;  // a job pumping messages: the running loop takes the new record
  busy_ = true;
  listener_.idle = false;
  while (listener_.queue.Count() != 0) {
    // With every record paused the loop ends; a resume, a cancel or a new job posts the
    // queue message again.
    if (!TakeNext()) break;
    SYSTEMTIME now;
    GetLocalTime(&now);
    currentJob.startTime = now;
    currentJob.state = kStatePrinting;
    currentJob.statusText = kTextPrinting;
    currentJob.pages = 1;
    currentJob.started = 1;
    listener_.runningJob = currentJob.jobId;
    listener_.runningClient = currentJob.clientCode;
    listener_.jobRunning = true;
    Publish();
    if (window) SendMessageA(window, kStatusMessage, kStatePrinting, 0);
    switch (currentJob.kind) {
      case kJobPrint: {
        std::string code(currentJob.language, strnlen(currentJob.language, sizeof(currentJob.language)));
        bool ran = false;
        std::string path(currentJob.path, strnlen(currentJob.path, sizeof(currentJob.path)));
        // A record another process wrote into the queue itself is held to the PRINT rules too.
        bool inSpool = PathInsideFolder(path, listener_.spoolFolder);
        if (inSpool && LanguageCodeValid(currentJob.language, sizeof(currentJob.language))) {
          language = code;
          if (!switchLanguage || switchLanguage(code)) {
            // a new run: a pause or stop of the job before is not this one's
            runner_.abort = false;
            runner_.pause = false;
            runner_.Run(currentJob);
            ran = true;
          }
        }
        if (!ran) {
          // A job skipped still gives its spool file back.
          if (inSpool) DeleteFileA(path.c_str());
        } else if (window) {
          // what the job run reports when it ends
          SendMessageA(window, kStatusMessage, kStateFinished, 0);
        }
        break;
      }
      case kJobQuit: SetEvent(listener_.shutdown); break;
      case kJobUnregister:
        listener_.Unregister(currentJob.clientCode);
        if (listener_.selfDestruct && listener_.ClientCount() == 0) SetEvent(listener_.shutdown);
        break;
    }
    // Job end: the messages that wait are answered first.
    LetMessagesThrough(1000);
    GetLocalTime(&now);
    currentJob.endTime = now;
    currentJob.state = kStateFinished;
    if (listener_.filter & kFilterPublish) Publish();
    if (currentJob.kind == kJobPrint && !(currentJob.flags & kJobFlagNoStatusFile))
      listener_.AppendToStatusFile(currentJob);
    listener_.jobRunning = false;
    listener_.runningJob = 0;
    listener_.runningClient = 0;
    std::memset(&currentJob, 0, sizeof(currentJob));
  }
  listener_.idle = true;
  busy_ = false;
  if (closePending_) {
    listener_.queue.Drain();
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    return;
  }
  if (listener_.queue.Count() != 0) return;
  if (listener_.selfDestruct && listener_.ClientCount() == 0) SetEvent(listener_.shutdown);
  if (listener_.shutdown && WaitForSingleObject(listener_.shutdown, 0) == WAIT_OBJECT_0) {
    listener_.queue.Drain();
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

void PrintQueue::OnStatusMessage(WPARAM state, LPARAM value) {
  StatusBlock& s = lastStatus;
  std::memset(&s, 0, sizeof(s));
  s.jobId = currentJob.jobId;
  bool showText = false;
  for (const StateMap& m : kStates)
    if (m.state == state) {
      s.code = m.code;
      showText = m.text;
    }
  std::string status, document, queueLine;
  if (state == 32792) {
    if (view) view->ShowProgress(int(value));
    UINT message = 0;
    if (currentJob.clientCode == ClientCode("NW9")) message = RegisterWindowMessageA("NW_PDF_Publish_110");
    if (currentJob.clientCode == ClientCode("VR9")) message = RegisterWindowMessageA("VR_PDF_Publish_110");
    if (message) SendMessageA(HWND_BROADCAST, message, currentJob.jobId, value);
  }
  if (showText) status = Text(32875) + Text(UINT(state));
  std::string name;
  if (auto* processor = dynamic_cast<CQueueCodeProcessor*>(&runner_); processor && listener_.jobRunning)
    name = processor->settings.documentName;
  if (name.empty()) name = TitleText(currentJob);
  if (!name.empty()) {
    std::snprintf(s.documentName, sizeof(s.documentName), "%s", name.c_str());
    document = Text(32877) + s.documentName;
  }
  queueLine = Text(32876) + std::to_string(listener_.queue.Count());
  s.pages = currentJob.pages;
  s.copies = currentJob.copies;
  SYSTEMTIME submitted = currentJob.submitTime, started = currentJob.startTime;
  s.submitDate = OleDateOf(submitted);
  s.startDate = OleDateOf(started);
  s.clientCode = currentJob.clientCode;
  if (view) view->ShowLines(status, queueLine, document);
  uint32_t jobId = s.jobId;
  if (s.code == 1 && !cancelSet.count(jobId)) {
    finishedSet.insert(jobId);
    if (listener_.keepStatusFile) {
      CompletedJob job;
      job.documentName = s.documentName;
      job.clientCode = s.clientCode;
      job.text1.assign(currentJob.text1, strnlen(currentJob.text1, sizeof(currentJob.text1)));
      job.submitDate = s.submitDate;
      job.startDate = s.startDate;
      job.copies = s.copies;
      completed.Add(job);
    }
  }
  Broadcast();
}

// The status broadcast: every top-level window, of this process or another, is asked; a window
// that answers and is the window of a registered client (its class name is the client's name)
// gets the status block as it was when asked.
void PrintQueue::Broadcast() {
  SentStatus sent{this, lastStatus, {}};
  for (const ClientEntry& e : listener_.Clients()) sent.names.emplace_back(e.name, strnlen(e.name, sizeof(e.name)));
  if (sent.names.empty()) return;
  ULONG_PTR number;
  {
    std::lock_guard<std::mutex> guard(sentMutex);
    number = nextSent++;
    sentStatus[number] = std::move(sent);
    while (sentStatus.size() > kSentKept) sentStatus.erase(sentStatus.begin());
  }
  SendMessageCallbackA(HWND_BROADCAST, statusMessage_, reinterpret_cast<WPARAM>(window), 0, StatusAnswered, number);
}

void CALLBACK PrintQueue::StatusAnswered(HWND w, UINT, ULONG_PTR number, LRESULT result) {
  if (result == 0) return;
  SentStatus sent;
  {
    std::lock_guard<std::mutex> guard(sentMutex);
    auto it = sentStatus.find(number);
    if (it == sentStatus.end()) return;
    sent = it->second;
  }
  PrintQueue* q = sent.queue;
  if (w == q->window) return;
  char className[256] = {};
  if (GetClassNameA(w, className, sizeof(className)) <= 0) return;
  if (std::strcmp(className, "Netscape6MessageWindow") == 0) return;
  if (std::find(sent.names.begin(), sent.names.end(), className) == sent.names.end()) return;
  COPYDATASTRUCT data{0, sizeof(StatusBlock), &sent.block};
  SendMessageA(w, WM_COPYDATA, reinterpret_cast<WPARAM>(q->window), reinterpret_cast<LPARAM>(&data));
  ++q->broadcasts;
}

// A control message counts only when it comes from this process or from a process that has a
// window of a registered client.
bool PrintQueue::FromClientWindow() {
  DWORD sender = vrplat::MessageSenderProcess();
  if (sender == GetCurrentProcessId()) return true;
  for (const ClientEntry& e : listener_.Clients()) {
    std::string name(e.name, strnlen(e.name, sizeof(e.name)));
    if (name.empty()) continue;
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, name.c_str(), nullptr)) != nullptr) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      if (process == sender) return true;
    }
  }
  return false;
}

void PrintQueue::OnControlMessage(WPARAM wParam, LPARAM lParam) {
  if (!FromClientWindow()) return;
  uint32_t id = uint32_t(lParam);
  // Pause and cancel steer the run: they count for the job being printed only, so that a
  // message about another job (one queued, or one that ended meanwhile) leaves the run alone.
  if ((wParam == 1 || (wParam == 0 && id != 0)) && !(listener_.jobRunning && listener_.runningJob == id)) {
    OutputDebugStringA(("printhost: control message for job " + std::to_string(id) + ", which is not printing\n").c_str());
    return;
  }
  if (wParam == 1) {
    if (finishedSet.count(id)) return;
    if (!pauseSet.count(id)) {
      pauseSet.insert(id);
      runner_.pause = true;
    } else {
      pauseSet.erase(id);
      runner_.pause = false;
    }
  } else if (wParam == 0 && id != 0) {
    if (pauseSet.erase(id)) runner_.pause = false;
    cancelSet.insert(id);
    runner_.abort = true;
  }
}

}  // namespace printhost
