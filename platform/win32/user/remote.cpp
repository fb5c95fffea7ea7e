// Windows of other processes: messages to the top-level windows of the user's other processes
// on this system folder, over each process's endpoint (win32/sync.h).
//
// A process opens its endpoint the first time it looks at its queue or asks another process.
// A thread of the endpoint takes the connections: it answers a list at once, and hands a
// message to the thread of its window, which handles it when it next looks at its queue (or
// while it waits for another process's answer). A window of another process
// has a handle of its own here: 1 << 62 | process id << 32 | the window's handle there, so the
// same window always has the same handle. Its class name and text are remembered from the
// last answer that told them.
//
// A connection carries one request and its answer, little-endian:
//   request: "VRWM", u32 kind (1 send, 2 post, 3 list), u64 target, u32 message (0 when the
//            name follows), u32 name length, u64 wParam, i64 lParam, u64 WM_COPYDATA's dwData,
//            u32 data length, u32 0, then the name and the data.
//   answer:  "VRWA", u32 status (1 done, 0 no such window or refused), i64 result, u32 entry
//            count, u32 0, then the entries: u64 handle, u32 class length, u32 text length,
//            the class name and the text. A send answers with the target's entry, a list with
//            every top-level window of the process.
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "userinternal.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"
#include "heldlock.h"

namespace vruser {
namespace {

constexpr uint32_t kRequestMagic = 0x4D575256;  // "VRWM"
constexpr uint32_t kAnswerMagic = 0x41575256;   // "VRWA"
constexpr uint32_t kSend = 1, kPost = 2, kList = 3;
constexpr uint64_t kRemoteMark = 1ull << 62;
constexpr uint32_t kMaxName = 255;
constexpr uint32_t kMaxData = 16u << 20;
constexpr uint32_t kMaxEntries = 4096;
constexpr uint32_t kMaxEntryText = 1024;
constexpr int kRequestReadMs = 2000;  // a sender that stalls inside its request is dropped
constexpr int kListWaitMs = 2000;     // a process that takes no messages is left out of a list

struct RequestHead {
  uint32_t magic;
  uint32_t kind;
  uint64_t target;
  uint32_t message;
  uint32_t nameLength;
  uint64_t wParam;
  int64_t lParam;
  uint64_t dataId;
  uint32_t dataLength;
  uint32_t reserved;
};
struct AnswerHead {
  uint32_t magic;
  uint32_t status;
  int64_t result;
  uint32_t count;
  uint32_t reserved;
};
struct EntryHead {
  uint64_t handle;
  uint32_t classLength;
  uint32_t textLength;
};
static_assert(sizeof(RequestHead) == 56 && sizeof(AnswerHead) == 24 && sizeof(EntryHead) == 16, "frames");

struct RemoteWindow {
  std::string className;
  std::string text;
};

// An answer that a SendMessageCallbackA waits for.
struct PendingReply {
  int fd;
  DWORD thread;
  HWND window;
  UINT message;
  SENDASYNCPROC callback;
  ULONG_PTR data;
};

// A message of another process that waits for the thread of its window.
struct Incoming {
  int fd;
  DWORD sender;
  RequestHead head;
  std::string name;
  std::vector<BYTE> data;
};

struct State {
  std::mutex mutex;
  std::map<DWORD, std::deque<Incoming>> incoming;  // by the thread of the target window
  int endpoint = -1;
  pid_t owner = 0;  // the process that opened `endpoint` (a forked child opens its own)
  pthread_t acceptThread{};  // serves `endpoint`; good only in `owner`
  bool accepting = false;
  bool failed = false;
  std::map<uint64_t, RemoteWindow> windows;
  std::vector<PendingReply> pending;
};

State& Shared() {
  static State* state = [] {
    auto* made = new State;  // lives as long as the process
    // A fork while the endpoint's thread holds the lock leaves the child a lock it can take.
    pthread_atfork([] { Shared().mutex.lock(); }, [] { Shared().mutex.unlock(); }, [] { Shared().mutex.unlock(); });
    return made;
  }();
  return *state;
}

// Removes this process's endpoint when the process ends normally.
// Its thread is woken and waited for first, so that no thread of the endpoint runs on (or
// ends at an unknown moment) while the process ends.
struct EndpointCloser {
  ~EndpointCloser() {
    State& s = Shared();
    int endpoint = -1;
    bool join = false;
    pthread_t thread{};
    {
      vruser::HeldLock<std::mutex> guard(s.mutex);
      if (s.owner == getpid()) {
        endpoint = s.endpoint;
        join = s.accepting;
        thread = s.acceptThread;
      }
      s.endpoint = -1;
      s.accepting = false;
    }
    if (endpoint >= 0) shutdown(endpoint, SHUT_RDWR);  // wakes the thread's wait at once
    if (join) pthread_join(thread, nullptr);
    if (endpoint >= 0) vrplat::CloseProcessChannel(endpoint);
  }
} endpointCloser;

thread_local DWORD messageSender = 0;
thread_local bool senderArmed = false;  // messageSender is for the next window procedure called
thread_local int serveDepth = 0;

bool ReadAll(int fd, void* data, size_t n, int timeoutMs) { return vrplat::ReadSocket(fd, data, n, timeoutMs); }
bool WriteAll(int fd, const void* data, size_t n) { return vrplat::WriteSocket(fd, data, n); }

HWND RemoteHandle(DWORD process, uint64_t handle) {
  return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(kRemoteMark | (uint64_t(process) << 32) | (handle & 0xFFFFFFFFu)));
}
uint64_t Value(HWND window) { return static_cast<uint64_t>(reinterpret_cast<ULONG_PTR>(window)); }
DWORD ProcessOf(HWND window) { return static_cast<DWORD>((Value(window) >> 32) & 0x3FFFFFFF); }
uint64_t HandleThere(HWND window) { return Value(window) & 0xFFFFFFFFu; }

void AcceptLoop(int endpoint);

// This process's endpoint, opened on first use; -1 when it cannot be had.
int Endpoint() {
  State& s = Shared();
  vruser::HeldLock<std::mutex> guard(s.mutex);
  pid_t self = getpid();
  if (s.owner != self) {
    if (s.endpoint >= 0) close(s.endpoint);  // the parent's, inherited by a fork
    s.endpoint = -1;
    s.failed = false;
    s.accepting = false;  // the parent's thread, which this process does not have
    s.owner = self;
    s.windows.clear();
    for (PendingReply& p : s.pending) close(p.fd);
    s.pending.clear();
    for (auto& [thread, list] : s.incoming)
      for (Incoming& in : list) close(in.fd);
    s.incoming.clear();
  }
  if (s.endpoint < 0 && !s.failed) {
    s.endpoint = vrplat::ListenProcessChannel();
    s.failed = s.endpoint < 0;
    if (s.endpoint >= 0)
      s.accepting = pthread_create(
                        &s.acceptThread, nullptr,
                        [](void* endpoint) -> void* {
                          AcceptLoop(int(reinterpret_cast<intptr_t>(endpoint)));
                          return nullptr;
                        },
                        reinterpret_cast<void*>(intptr_t(s.endpoint))) == 0;
  }
  return s.endpoint;
}

// Whether a message may cross to another process, and how: its number here, or its name.
bool Crossable(UINT message, std::string& name) {
  name.clear();
  if (message == WM_NULL || message == WM_CLOSE || message == WM_COPYDATA) return true;
  if (message >= 0xC000 && message <= 0xFFFF) {
    if (!ClassAtomTable().NameOf(static_cast<ATOM>(message), name) || name.size() > kMaxName) return false;
    return true;
  }
  return message >= WM_USER;
}

void Remember(DWORD process, const EntryHead& e, std::string className, std::string text) {
  State& s = Shared();
  vruser::HeldLock<std::mutex> guard(s.mutex);
  s.windows[Value(RemoteHandle(process, e.handle))] = RemoteWindow{std::move(className), std::move(text)};
}

// Reads the entries of an answer; false when the answer breaks its limits.
bool ReadEntries(int fd, DWORD process, uint32_t count, std::vector<HWND>* handles) {
  if (count > kMaxEntries) return false;
  for (uint32_t i = 0; i < count; ++i) {
    EntryHead e{};
    if (!ReadAll(fd, &e, sizeof e, kRequestReadMs)) return false;
    if (e.classLength > kMaxEntryText || e.textLength > kMaxEntryText) return false;
    std::string className(e.classLength, '\0'), text(e.textLength, '\0');
    if (!ReadAll(fd, className.data(), className.size(), kRequestReadMs) ||
        !ReadAll(fd, text.data(), text.size(), kRequestReadMs))
      return false;
    Remember(process, e, std::move(className), std::move(text));
    if (handles) handles->push_back(RemoteHandle(process, e.handle));
  }
  return true;
}

// The entry of a window of this process, as an answer carries it.
void AppendEntry(std::string& out, HWND window) {
  std::string className, text;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    std::shared_ptr<Window> record = FindWindowRecord(window);
    if (!record) return;
    if (record->cls) ClassAtomTable().NameOf(record->cls->atom, className);
    text = record->text;
  }
  if (className.size() > kMaxEntryText) className.resize(kMaxEntryText);
  if (text.size() > kMaxEntryText) text.resize(kMaxEntryText);
  EntryHead e{Value(window), static_cast<uint32_t>(className.size()), static_cast<uint32_t>(text.size())};
  out.append(reinterpret_cast<const char*>(&e), sizeof e);
  out += className;
  out += text;
}

DWORD WindowThread(HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  return record && record->state != WindowState::Destroying ? record->thread : 0;
}

bool IsTopLevel(HWND window) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  std::shared_ptr<Window> record = FindWindowRecord(window);
  return record && record->parent == GetDesktopWindow() && record->state == WindowState::Alive;
}

void Answer(int fd, const AnswerHead& a, const std::string& entries) {
  std::string out(reinterpret_cast<const char*>(&a), sizeof a);
  out += entries;
  WriteAll(fd, out.data(), out.size());
}

// Handles a message of another process in the thread of its window, answers it and closes
// the connection.
void Handle(Incoming& in) {
  const RequestHead& q = in.head;
  AnswerHead a{kAnswerMagic, 0, 0, 0, 0};
  std::string entries;
  HWND target = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(q.target));
  UINT message = q.message;
  if (!in.name.empty()) message = RegisterWindowMessageA(in.name.c_str());
  bool allowed = message != 0 && (q.kind == kSend || message != WM_COPYDATA) && IsWindow(target);
  if (allowed) {
    WPARAM wParam = static_cast<WPARAM>(q.wParam);
    LPARAM lParam = static_cast<LPARAM>(q.lParam);
    COPYDATASTRUCT copy{static_cast<ULONG_PTR>(q.dataId), q.dataLength, in.data.empty() ? nullptr : in.data.data()};
    if (message == WM_COPYDATA) {
      wParam = q.wParam ? reinterpret_cast<WPARAM>(RemoteHandle(in.sender, q.wParam)) : 0;
      lParam = reinterpret_cast<LPARAM>(&copy);
    }
    if (q.kind == kSend) {
      DWORD before = SwapMessageSender(in.sender);
      a.result = static_cast<int64_t>(SendMessageA(target, message, wParam, lParam));
      RestoreMessageSender(before);
      a.status = 1;
    } else {
      a.status = PostFromProcess(in.sender, target, message, wParam, lParam);
    }
    if (a.status && IsWindow(target)) {
      AppendEntry(entries, target);
      a.count = entries.empty() ? 0 : 1;
    }
  }
  Answer(in.fd, a, entries);
  close(in.fd);
}

// Takes one connection of another process of this user (in the endpoint's thread): a list is
// answered at once, a message goes to the thread of its window.
void Receive(int fd) {
  ucred cred{};
  socklen_t n = sizeof cred;
  Incoming in{fd, 0, {}, {}, {}};
  bool keep = false;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &n) == 0 && n == sizeof cred && cred.uid == geteuid() &&
      ReadAll(fd, &in.head, sizeof in.head, kRequestReadMs) && in.head.magic == kRequestMagic &&
      in.head.nameLength <= kMaxName && in.head.dataLength <= kMaxData) {
    in.sender = static_cast<DWORD>(cred.pid);
    in.name.resize(in.head.nameLength);
    in.data.resize(in.head.dataLength);
    if (ReadAll(fd, in.name.data(), in.name.size(), kRequestReadMs) &&
        ReadAll(fd, in.data.data(), in.data.size(), kRequestReadMs)) {
      AnswerHead a{kAnswerMagic, 0, 0, 0, 0};
      std::string entries;
      if (in.head.kind == kList) {
        for (HWND top : ChildList(GetDesktopWindow())) {
          if (!IsTopLevel(top)) continue;
          AppendEntry(entries, top);
          ++a.count;
        }
        a.status = 1;
        Answer(fd, a, entries);
      } else if ((in.head.kind == kSend || in.head.kind == kPost) && in.head.target <= 0x7FFFFFFF) {
        DWORD thread = WindowThread(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(in.head.target)));
        if (thread != 0) {
          State& s = Shared();
          {
            vruser::HeldLock<std::mutex> guard(s.mutex);
            s.incoming[thread].push_back(std::move(in));
          }
          keep = true;
          WakeQueues();
        } else {
          Answer(fd, a, entries);  // no such window
        }
      } else {
        Answer(fd, a, entries);
      }
    }
  }
  if (!keep) close(fd);
}

void AcceptLoop(int endpoint) {
  for (;;) {
    pollfd pf{endpoint, POLLIN, 0};
    int r = poll(&pf, 1, 1000);
    State& s = Shared();
    {
      vruser::HeldLock<std::mutex> guard(s.mutex);
      if (s.endpoint != endpoint || s.owner != getpid()) return;  // closed, or a forked child's copy
    }
    if (r <= 0) continue;
    for (;;) {
      int c = accept4(endpoint, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) break;
      Receive(c);
    }
  }
}

// Opens a connection to `process` and writes a request; -1 when it cannot be made.
int Request(DWORD process, uint32_t kind, uint64_t target, UINT message, WPARAM wParam, LPARAM lParam) {
  std::string name;
  if (kind != kList && !Crossable(message, name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  RequestHead q{kRequestMagic, kind, target, name.empty() ? message : 0, static_cast<uint32_t>(name.size()),
                static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam), 0, 0, 0};
  const COPYDATASTRUCT* copy = nullptr;
  if (kind != kList && message == WM_COPYDATA) {
    if (kind == kPost) {
      SetLastError(ERROR_INVALID_PARAMETER);  // its data lives only as long as the send
      return -1;
    }
    copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (copy && (copy->cbData > kMaxData || (copy->cbData && !copy->lpData))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    HWND from = reinterpret_cast<HWND>(wParam);
    q.wParam = from && IsWindow(from) && Value(from) <= 0x7FFFFFFF ? Value(from) : 0;
    q.lParam = 0;
    q.dataId = copy ? copy->dwData : 0;
    q.dataLength = copy ? copy->cbData : 0;
  }
  int fd = vrplat::ConnectProcessChannel(process);
  if (fd < 0) return -1;
  std::string out(reinterpret_cast<const char*>(&q), sizeof q);
  out += name;
  if (copy && copy->cbData) out.append(static_cast<const char*>(copy->lpData), copy->cbData);
  if (!WriteAll(fd, out.data(), out.size())) {
    close(fd);
    SetLastError(ERROR_BROKEN_PIPE);
    return -1;
  }
  return fd;
}

// Waits for the answer on `fd`; `timeoutMs` < 0 waits as long as the other process lives.
// A message's answer may need this process first, so the messages that come in for this
// thread are handled meanwhile (`serve`). A list is answered by the other process's endpoint
// thread without waiting for anyone, so its wait handles nothing: a window procedure that
// looks at a window of another process would otherwise run the later messages of its own
// sender inside the earlier one, out of the order they were sent.
bool AwaitAnswer(int fd, AnswerHead& a, int timeoutMs, bool serve) {
  Endpoint();
  int waited = 0;
  for (;;) {
    pollfd pf{fd, POLLIN, 0};
    int slice = timeoutMs < 0 ? 5 : std::min(5, timeoutMs - waited);
    int r = poll(&pf, 1, slice);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (pf.revents & (POLLIN | POLLHUP | POLLERR)))
      return ReadAll(fd, &a, sizeof a, kRequestReadMs) && a.magic == kAnswerMagic;
    if (serve) ServeRemoteRequests();
    if (r == 0) waited += slice;
    if (timeoutMs >= 0 && waited >= timeoutMs) return false;
  }
}

// The top-level windows of one other process; false when it did not answer.
bool ListProcess(DWORD process, std::vector<HWND>& out) {
  int fd = Request(process, kList, 0, 0, 0, 0);
  if (fd < 0) return false;
  AnswerHead a{};
  bool ok = AwaitAnswer(fd, a, kListWaitMs, false) && a.status == 1;
  std::vector<HWND> found;
  ok = ok && ReadEntries(fd, process, a.count, &found);
  close(fd);
  if (!ok) return false;
  State& s = Shared();
  {
    vruser::HeldLock<std::mutex> guard(s.mutex);
    // Windows of the process that it no longer has are forgotten.
    for (auto it = s.windows.begin(); it != s.windows.end();) {
      HWND h = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(it->first));
      if (ProcessOf(h) == process && std::find(found.begin(), found.end(), h) == found.end())
        it = s.windows.erase(it);
      else
        ++it;
    }
  }
  out.insert(out.end(), found.begin(), found.end());
  return true;
}

bool Known(HWND window, RemoteWindow& info) {
  State& s = Shared();
  vruser::HeldLock<std::mutex> guard(s.mutex);
  auto it = s.windows.find(Value(window));
  if (it == s.windows.end()) return false;
  info = it->second;
  return true;
}

// What a window of another process is called, asked of it when not known.
bool Describe(HWND window, RemoteWindow& info) {
  if (Known(window, info)) return true;
  std::vector<HWND> list;
  return ListProcess(ProcessOf(window), list) && Known(window, info);
}

int CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = 0;
  return static_cast<int>(count);
}

}  // namespace

bool IsRemoteWindow(HWND window) { return (Value(window) >> 62) == 1; }

DWORD SwapMessageSender(DWORD sender) {
  DWORD before = messageSender;
  messageSender = sender;
  senderArmed = sender != 0;
  return before;
}

void RestoreMessageSender(DWORD before) {
  messageSender = before;
  senderArmed = false;
}

SenderState BeginOwnSend() {
  SenderState before{messageSender, senderArmed};
  if (senderArmed)
    senderArmed = false;  // the message of another process reaches its window procedure
  else
    messageSender = 0;  // a message this procedure sends is this process's own
  return before;
}

void EndOwnSend(SenderState before) {
  messageSender = before.sender;
  senderArmed = false;
}

void OpenProcessEndpoint() { Endpoint(); }

std::vector<HWND> OtherProcessesWindows();

void ServeRemoteRequests() {
  if (Endpoint() < 0) return;
  State& s = Shared();
  DWORD thread = GetCurrentThreadId();
  if (serveDepth <= 8) {
    ++serveDepth;
    for (;;) {
      Incoming in;
      {
        vruser::HeldLock<std::mutex> guard(s.mutex);
        auto it = s.incoming.find(thread);
        if (it == s.incoming.end() || it->second.empty()) break;
        in = std::move(it->second.front());
        it->second.pop_front();
      }
      Handle(in);
    }
    --serveDepth;
  }
  // Answers that call-backs of this thread wait for.
  std::vector<PendingReply> ready;
  {
    vruser::HeldLock<std::mutex> guard(s.mutex);
    if (s.pending.empty()) return;
    for (auto it = s.pending.begin(); it != s.pending.end();) {
      pollfd pf{it->fd, POLLIN, 0};
      if (it->thread == thread && poll(&pf, 1, 0) > 0) {
        ready.push_back(*it);
        it = s.pending.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (PendingReply& p : ready) {
    AnswerHead a{};
    bool ok = ReadAll(p.fd, &a, sizeof a, kRequestReadMs) && a.magic == kAnswerMagic && a.status == 1 &&
              ReadEntries(p.fd, ProcessOf(p.window), a.count, nullptr);
    close(p.fd);
    if (ok && p.callback) p.callback(p.window, p.message, p.data, static_cast<LRESULT>(a.result));
  }
}

LRESULT RemoteSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  int fd = Request(ProcessOf(window), kSend, HandleThere(window), message, wParam, lParam);
  if (fd < 0) return 0;
  AnswerHead a{};
  bool ok = AwaitAnswer(fd, a, -1, true) && ReadEntries(fd, ProcessOf(window), a.count, nullptr);
  close(fd);
  if (!ok || a.status != 1) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<LRESULT>(a.result);
}

bool RemoteSendAsync(HWND window, UINT message, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                     ULONG_PTR data, bool post) {
  int fd = Request(ProcessOf(window), post ? kPost : kSend, HandleThere(window), message, wParam, lParam);
  if (fd < 0) return false;
  State& s = Shared();
  vruser::HeldLock<std::mutex> guard(s.mutex);
  s.pending.push_back(PendingReply{fd, GetCurrentThreadId(), window, message, callback, data});
  return true;
}

BOOL RemotePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RemoteSendAsync(window, message, wParam, lParam, nullptr, 0, true) ? TRUE : FALSE;
}

void RemoteBroadcast(UINT message, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback, ULONG_PTR data,
                     bool post) {
  std::string name;
  if (!Crossable(message, name) || message == WM_COPYDATA) return;
  for (HWND other : OtherProcessesWindows()) RemoteSendAsync(other, message, wParam, lParam, callback, data, post);
}

std::vector<HWND> OtherProcessesWindows() {
  std::vector<HWND> all;
  Endpoint();  // so that a process that lists can be answered
  for (DWORD process : vrplat::ProcessChannelPeers()) ListProcess(process, all);
  return all;
}

bool RemoteWindowExists(HWND window) {
  std::vector<HWND> list;
  if (!ListProcess(ProcessOf(window), list)) return false;
  return std::find(list.begin(), list.end(), window) != list.end();
}

namespace {
// One of what a window of another process is called into a buffer.
int Describe(HWND window, std::string RemoteWindow::*what, LPSTR buffer, int size) {
  RemoteWindow info;
  if (!Describe(window, info)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CopyOut(info.*what, buffer, size);
}
}  // namespace

int RemoteClassName(HWND window, LPSTR buffer, int size) { return Describe(window, &RemoteWindow::className, buffer, size); }
int RemoteWindowText(HWND window, LPSTR buffer, int size) { return Describe(window, &RemoteWindow::text, buffer, size); }

DWORD RemoteWindowProcess(HWND window) { return ProcessOf(window); }

HWND FindRemoteWindow(HWND after, LPCSTR className, LPCSTR windowName) {
  std::vector<HWND> list = OtherProcessesWindows();
  size_t start = 0;
  if (after != nullptr && IsRemoteWindow(after)) {
    start = list.size();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == after) start = i + 1;
  }
  std::string wantedClass = className ? FoldName(className) : std::string();
  std::string wantedText = windowName ? FoldName(windowName) : std::string();
  for (size_t i = start; i < list.size(); ++i) {
    RemoteWindow info;
    if (!Known(list[i], info)) continue;
    if (className && FoldName(info.className) != wantedClass) continue;
    if (windowName && FoldName(info.text) != wantedText) continue;
    return list[i];
  }
  return nullptr;
}

}  // namespace vruser

using namespace vruser;

WINBASEAPI BOOL WINAPI SendMessageCallbackA(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            SENDASYNCPROC callback, ULONG_PTR data) {
  if (window == HWND_BROADCAST) {
    for (HWND top : ChildList(GetDesktopWindow())) {
      LRESULT result = SendDirect(top, message, wParam, lParam);
      if (callback) callback(top, message, data, result);
    }
    RemoteBroadcast(message, wParam, lParam, callback, data, false);
    return TRUE;
  }
  if (IsRemoteWindow(window))
    return RemoteSendAsync(window, message, wParam, lParam, callback, data, false) ? TRUE : FALSE;
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  LRESULT result = SendDirect(window, message, wParam, lParam);
  if (callback) callback(window, message, data, result);
  return TRUE;
}

namespace vrplat {
DWORD MessageSenderProcess() { return messageSender ? messageSender : GetCurrentProcessId(); }
}  // namespace vrplat
