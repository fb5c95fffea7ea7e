// The exchange layer: instances, string and data handles, conversations over Unix sockets of
// the user's endpoint folder, transactions and advise loops.
//
// One reader thread per process watches every listening and conversation socket. It accepts a
// connection only from a peer of this user (SO_PEERCRED), reads whole frames and queues them
// for the instance that owns the socket, then wakes that instance's thread (a note to its
// message-only window, and the queue's condition for a thread waiting in a transaction). All
// handling, every callback and every write happens on the instance's own thread.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/ddeml.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "win32/sysinfo.h"
#include "win32/time.h"
#include "win32/user.h"

namespace {

using vrplat::DdeFrame;
using vrplat::DdeFrameKind;

// Private to the note window. It carries no data; the frames themselves wait in the queue.
constexpr UINT kNoteMessage = WM_USER + 0x1DE;
constexpr int kFrameReadTimeoutMs = 5000;  // a peer that stalls inside a frame is dropped
constexpr DWORD kConnectTimeoutMs = 5000;

// ---- string handles: one table for the process --------------------------------------------

struct StringEntry {
  // The spelling of whoever made the string first; later ones that differ only in case share it.
  std::string text;
  int refs = 0;
};
std::mutex g_stringsMutex;
// Made on the heap and not deleted, so the table is still there for any thread that runs while the
// process exits. The other tables below are held the same way.
std::map<uintptr_t, StringEntry>& Strings() {
  static auto* s = new std::map<uintptr_t, StringEntry>;
  return *s;
}
uintptr_t g_nextString = 0x100;

// Returns a handle that the caller owns one reference to. Strings equal without regard to case
// share an entry: after "Orders", a call with "ORDERS" gives the same handle, raises refs to 2,
// and the text stays "Orders". Each call needs its own ReleaseString.
HSZ MakeString(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_stringsMutex);
  for (auto& [id, e] : Strings())
    if (strcasecmp(e.text.c_str(), text.c_str()) == 0) {
      ++e.refs;
      return reinterpret_cast<HSZ>(id);
    }
  uintptr_t id = g_nextString++;
  Strings()[id] = StringEntry{text, 1};
  return reinterpret_cast<HSZ>(id);
}
// Copies the text out under the lock, because an entry may be erased as soon as the lock is let
// go. False, with the output untouched, for a handle that is not in the table; null is such a
// handle, as the numbers start at 0x100.
bool StringText(HSZ hsz, std::string* out) {
  std::lock_guard<std::mutex> lock(g_stringsMutex);
  auto it = Strings().find(reinterpret_cast<uintptr_t>(hsz));
  if (it == Strings().end()) return false;
  *out = it->second.text;
  return true;
}
std::string TextOf(HSZ hsz) {
  std::string s;
  StringText(hsz, &s);
  return s;
}
// Drops one reference and erases the entry with the last. The number is not given out again, so a
// stale handle finds nothing instead of another string.
bool ReleaseString(HSZ hsz) {
  std::lock_guard<std::mutex> lock(g_stringsMutex);
  auto it = Strings().find(reinterpret_cast<uintptr_t>(hsz));
  if (it == Strings().end()) return false;
  if (--it->second.refs <= 0) Strings().erase(it);
  return true;
}

// ---- data handles ------------------------------------------------------------------------

struct DataEntry {
  std::string bytes;
  UINT format = 0;
  HSZ item = nullptr;
  // Set for a handle that the application frees itself. TakeAnswered reads it and leaves such a
  // handle alone, so that one handle can answer many requests.
  bool appOwned = false;
};
std::mutex g_dataMutex;
std::map<uintptr_t, DataEntry>& Datas() {
  static auto* d = new std::map<uintptr_t, DataEntry>;
  return *d;
}
uintptr_t g_nextData = 0x10000;

HDDEDATA MakeData(std::string bytes, UINT format, HSZ item, bool appOwned) {
  std::lock_guard<std::mutex> lock(g_dataMutex);
  uintptr_t id = g_nextData++;
  Datas()[id] = DataEntry{std::move(bytes), format, item, appOwned};
  return reinterpret_cast<HDDEDATA>(id);
}
// The caller must hold g_dataMutex, both for the search and for as long as it uses the pointer.
DataEntry* FindData(HDDEDATA h) {
  auto it = Datas().find(reinterpret_cast<uintptr_t>(h));
  return it == Datas().end() ? nullptr : &it->second;
}
bool DataBytes(HDDEDATA h, std::string* out, bool* appOwned = nullptr) {
  std::lock_guard<std::mutex> lock(g_dataMutex);
  DataEntry* e = FindData(h);
  if (!e) return false;
  *out = e->bytes;
  if (appOwned) *appOwned = e->appOwned;
  return true;
}
void FreeData(HDDEDATA h) {
  std::lock_guard<std::mutex> lock(g_dataMutex);
  Datas().erase(reinterpret_cast<uintptr_t>(h));
}

// ---- instances and conversations ---------------------------------------------------------

struct Link {
  std::string item;
  UINT format;
  UINT flags;  // XTYPF_NODATA, XTYPF_ACKREQ
};

// One end of a conversation, client or server. The table owns it; the other functions borrow a
// bare pointer that is dead after EraseConversation.
struct Conversation {
  uintptr_t id;
  DWORD instance;
  bool client;
  int fd;
  uint64_t endpoint = 0;  // the reader's serial of the socket
  // Each handle that is set holds a reference of its own, given back in EraseConversation.
  HSZ service = nullptr, topic = nullptr, item = nullptr;
  UINT status = 0, convst = XST_NULL, format = 0, type = 0, lastError = 0;
  DWORD_PTR user = 0;
  CONVCONTEXT context{};
  std::vector<Link> links;  // the server's advise loops
  uint32_t nextTransaction = 1;
  // A single number, hence one synchronous transaction at a time. While it is not 0, PartnerEnded
  // and EndConversation leave the record in the table for the waiter to look at.
  uint32_t waiting = 0;              // the synchronous transaction waited for
  std::map<uint32_t, DdeFrame> answers;  // answers that came in
  std::map<uint32_t, std::pair<HSZ, UINT>> pendingAsync;  // item and type of asynchronous ones
  // The socket is let go and nothing more can be sent. ConvOfEndpoint passes over such a
  // conversation.
  bool gone = false;
};

struct Instance {
  DWORD id;
  PFNCALLBACK callback;
  DWORD command;
  DWORD thread;
  HWND window = nullptr;
  UINT lastError = 0;
  bool filterOff = false;
  std::map<std::string, uint64_t> services;  // lower-case name -> the listening socket's serial
  std::map<std::string, std::string> serviceNames;  // lower-case name -> name as registered
};

// What the reader thread and the owning threads share.
struct Endpoint {
  int fd;
  uint64_t serial;  // never reused, unlike descriptors
  // 0 for the process's own notice listener and the connections it accepts; real instances are
  // numbered from 1.
  DWORD instance;
  bool listener;
  bool ended = false;    // the peer went away: no longer watched, closed when let go
  bool closing = false;  // let go by its owner: the reader closes it
};
struct Incoming {
  int fd;
  uint64_t endpoint;
  bool closed;  // the peer went away (or sent what is no frame)
  DdeFrame frame;
};

// The mutex guards the endpoints, queues and windows. The owning threads add and mark entries;
// closing a descriptor and removing its entry is left to the reader, so that a number cannot be
// given to a new socket while poll still watches the old one.
struct Shared {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Endpoint> endpoints;
  std::map<DWORD, std::deque<Incoming>> queues;  // by instance
  std::map<DWORD, HWND> windows;                 // by instance, for the notes
  int wake[2] = {-1, -1};
  bool started = false;
  // Starts at 1 because serial 0 means no socket: it marks a notice in Incoming and a conversation
  // that let its socket go.
  uint64_t nextSerial = 1;
};
Shared& S() {
  static auto* s = new Shared;  // lives as long as the process
  return *s;
}

// Instances and conversations are touched only by their own threads; the maps themselves are
// guarded so that threads with instances of their own do not disturb each other.
std::recursive_mutex g_tables;
std::map<DWORD, std::unique_ptr<Instance>>& Instances() {
  static auto* m = new std::map<DWORD, std::unique_ptr<Instance>>;
  return *m;
}
std::map<uintptr_t, std::unique_ptr<Conversation>>& Conversations() {
  static auto* m = new std::map<uintptr_t, std::unique_ptr<Conversation>>;
  return *m;
}
DWORD g_nextInstance = 1;
uintptr_t g_nextConversation = 0x1000;

// The lock covers only the search. The pointer stays good afterwards because an instance is meant
// to be used and ended on its own thread.
Instance* FindInstance(DWORD id) {
  std::lock_guard<std::recursive_mutex> lock(g_tables);
  auto it = Instances().find(id);
  return it == Instances().end() ? nullptr : it->second.get();
}
Conversation* FindConv(HCONV h) {
  std::lock_guard<std::recursive_mutex> lock(g_tables);
  auto it = Conversations().find(reinterpret_cast<uintptr_t>(h));
  return it == Conversations().end() ? nullptr : it->second.get();
}
Conversation* ConvOfEndpoint(uint64_t serial) {
  std::lock_guard<std::recursive_mutex> lock(g_tables);
  for (auto& [id, c] : Conversations())
    if (c->endpoint == serial && !c->gone) return c.get();
  return nullptr;
}
HCONV HandleOf(const Conversation* c) { return reinterpret_cast<HCONV>(c->id); }

// Makes the reader's poll return so that it sees a changed endpoint list. The result of the write
// does not matter: if the pipe is full, the reader has a wake-up waiting already.
void Wake() {
  char b = 1;
  if (S().wake[1] >= 0) (void)!write(S().wake[1], &b, 1);
}

// Reads exactly n bytes or fails. The time limit applies to each wait for more bytes and starts
// anew after every part that arrives, so a long body may take longer in all.
bool ReadAll(int fd, void* data, size_t n) {
  auto* p = static_cast<char*>(data);
  while (n > 0) {
    pollfd pf{fd, POLLIN, 0};
    int r = poll(&pf, 1, kFrameReadTimeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t got = recv(fd, p, n, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

// Writes the whole frame, going on after a short write. MSG_NOSIGNAL turns a partner that has gone
// into a false result instead of a SIGPIPE, which would by default end the process.
bool SendFrame(int fd, const DdeFrame& f) {
  std::string bytes = vrplat::WriteDdeFrame(f);
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      pollfd pf{fd, POLLOUT, 0};
      if (poll(&pf, 1, kFrameReadTimeoutMs) <= 0) return false;
      continue;
    }
    if (put <= 0) return false;
    p += put;
    n -= size_t(put);
  }
  return true;
}

// One frame from a readable socket; false when the peer ended or sent what is no frame.
bool ReadFrame(int fd, DdeFrame* out) {
  uint8_t header[vrplat::kDdeFrameHeader];
  // After a false the place in the stream is unknown, so nobody may read on from this socket; the
  // reader marks it as ended.
  if (!ReadAll(fd, header, sizeof header)) return false;
  uint32_t kind, transaction, length;
  if (!vrplat::ParseDdeHeader(header, &kind, &transaction, &length)) return false;
  std::string body(length, '\0');
  if (length && !ReadAll(fd, body.data(), length)) return false;
  return vrplat::ParseDdeBody(kind, transaction, reinterpret_cast<const uint8_t*>(body.data()), body.size(), out);
}

// Queues the item first and wakes second, so that a woken thread finds it. The condition reaches a
// thread inside AwaitAnswer, the posted note one that runs its message loop.
void Deliver(DWORD instance, Incoming in) {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().queues[instance].push_back(std::move(in));
    auto w = S().windows.find(instance);
    if (w != S().windows.end()) window = w->second;
  }
  S().arrived.notify_all();
  if (window) PostMessageA(window, kNoteMessage, 0, 0);
}

// A registration notice to every instance of the process but the one it names.
void DeliverToAll(const DdeFrame& f, DWORD except) {
  // The numbers are copied out first, because Deliver takes S().mutex and must not do so under
  // g_tables.
  std::vector<DWORD> ids;
  {
    std::lock_guard<std::recursive_mutex> lock(g_tables);
    for (auto& [id, inst] : Instances())
      if (id != except) ids.push_back(id);
  }
  // The endpoint of 0 tells Handle that this is a notice and belongs to no conversation.
  for (DWORD id : ids) Deliver(id, Incoming{-1, 0, false, f});
}

int ListenOn(const std::string& endpoint);
uint64_t Watch(int fd, DWORD instance, bool listener);
void Unwatch(uint64_t serial);
HDDEDATA Call(Instance* inst, UINT type, UINT format, Conversation* c, HSZ a, HSZ b, HDDEDATA data, ULONG_PTR d1,
              ULONG_PTR d2);
std::string EventsEndpoint(long process) { return "ddeevents:" + std::to_string(process); }

// Each round closes what was let go, builds the poll list anew from the live endpoints, waits, and
// serves what is ready. It calls no callback itself; it only fills queues.
void ReaderThread() {
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Endpoint> watched;
    {
      std::lock_guard<std::mutex> lock(S().mutex);
      auto& eps = S().endpoints;
      for (auto it = eps.begin(); it != eps.end();) {
        // The one place where a watched socket is closed. It happens between two polls, when no
        // list built earlier is still in use.
        if (it->closing) {
          close(it->fd);
          it = eps.erase(it);
        } else {
          ++it;
        }
      }
      fds.push_back(pollfd{S().wake[0], POLLIN, 0});
      for (const Endpoint& e : eps) {
        // A socket whose peer has gone stays readable for good; left in the list it would make
        // poll return at once, round after round. It is kept open until its owner lets it go.
        if (e.ended) continue;
        fds.push_back(pollfd{e.fd, POLLIN, 0});
        watched.push_back(e);
      }
    }
    // Waits without a limit, so a change to the list made by another thread needs a Wake to take
    // effect.
    int r = poll(fds.data(), fds.size(), -1);
    if (r < 0) continue;
    if (fds[0].revents) {
      char buffer[64];
      // The pipe does not block, so this empties it and stops; many wake-ups shrink to one round.
      while (read(S().wake[0], buffer, sizeof buffer) > 0) {}
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // Entry 0 of fds is the wake pipe, so watched lags it by one.
      const Endpoint& e = watched[i - 1];
      if (e.listener) {
        int c = accept4(e.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Another user's program is refused before it can say anything.
        if (!vrplat::PeerIsSameUser(c)) {
          close(c);
          continue;
        }
        std::lock_guard<std::mutex> lock(S().mutex);
        // The new socket belongs to the instance of its listener, and 0 is passed on likewise. It
        // needs no Wake, as this thread builds the next list itself.
        S().endpoints.push_back(Endpoint{c, S().nextSerial++, e.instance, false});
        continue;
      }
      if (e.instance == 0) {
        // A notice to the whole process: one frame, then the connection is let go.
        DdeFrame f;
        const bool ok = ReadFrame(e.fd, &f) &&
                        (f.kind == DdeFrameKind::Register || f.kind == DdeFrameKind::Unregister);
        {
          std::lock_guard<std::mutex> lock(S().mutex);
          for (Endpoint& x : S().endpoints)
            if (x.serial == e.serial) x.closing = true;
        }
        if (ok) DeliverToAll(f, 0);
        continue;
      }
      Incoming in{e.fd, e.serial, false, {}};
      if (!ReadFrame(e.fd, &in.frame)) {
        // The end is queued like a frame, behind the frames that came before it, so the owner
        // handles those first. A half-read or malformed frame ends the socket in the same way.
        in.closed = true;
        std::lock_guard<std::mutex> lock(S().mutex);
        for (Endpoint& x : S().endpoints)
          if (x.serial == e.serial) x.ended = true;
      }
      Deliver(e.instance, std::move(in));
    }
  }
}

// Starts the one reader on first use. If the pipe cannot be made, started stays false:
// DdeInitializeA then reports a system error, and a later call tries again.
void StartReader() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().started) return;
  if (pipe2(S().wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  S().started = true;
  std::thread(ReaderThread).detach();
}

// The process's own endpoint for the registration notices of other programs; made again when
// the user's endpoint folder has changed since.
void ListenForNotices() {
  static std::mutex mutex;
  static std::string listeningAt;
  static uint64_t listener = 0;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string name = EventsEndpoint(long(getpid()));
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (!vrplat::EndpointAddress(name.c_str(), addr, length, path)) return;
  // The raw address bytes tell whether the endpoint has moved since the last call; if not, the
  // present listener stays.
  std::string at(reinterpret_cast<const char*>(&addr), length);
  if (listener && at == listeningAt) return;
  int fd = ListenOn(name);
  if (fd < 0) return;
  // The old listener goes only once the new one stands, so a failure above keeps the process
  // listening where it was.
  if (listener) Unwatch(listener);
  listeningAt = at;
  listener = Watch(fd, 0, true);
}

// Hands the socket over to the reader, which will close it. The caller may still write to it but
// must end it through Unwatch with the serial returned.
uint64_t Watch(int fd, DWORD instance, bool listener) {
  uint64_t serial;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    serial = S().nextSerial++;
    S().endpoints.push_back(Endpoint{fd, serial, instance, listener});
  }
  Wake();
  return serial;
}
// Lets a socket go; the reader thread closes it.
void Unwatch(uint64_t serial) {
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    for (Endpoint& e : S().endpoints)
      if (e.serial == serial && !e.closing) {
        // The shutdown tells the peer at once, whereas the close waits for the reader's next
        // round. The closing mark makes a second call for the same serial do nothing.
        shutdown(e.fd, SHUT_RDWR);
        e.closing = true;
      }
  }
  Wake();
}

void SetError(DWORD instance, UINT code) {
  if (Instance* i = FindInstance(instance)) i->lastError = code;
}

std::string Lower(std::string s) {
  // The cast matters: passing a negative char to tolower is undefined.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// In lower case because services are named without regard to case: "Orders" and "ORDERS" both lead
// to "dde-orders".
std::string EndpointName(const std::string& service) { return "dde-" + Lower(service); }

// Tells every instance of this user's programs, this process's other instances included,
// that a service was registered or unregistered; the registering instance hears its own
// registration too, not its unregistration.
void Broadcast(Instance* inst, DdeFrameKind kind, const std::string& service) {
  // A notice uses the frame's fields in its own way: format carries the process number and flags
  // the instance number. HearNotice builds the instance's own service name from the two.
  DdeFrame f{kind, 0, uint32_t(getpid()), inst->id, service, {}, {}};
  DeliverToAll(f, kind == DdeFrameKind::Register ? 0 : inst->id);  // instance numbers start at 1
  DIR* proc = opendir("/proc");
  if (!proc) return;
  const std::string bytes = vrplat::WriteDdeFrame(f);
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Only folders named by a number are processes. This one is left out, as its instances were
    // told directly above.
    if (pid <= 0 || *end || pid == long(getpid())) continue;
    struct stat st {};
    if (stat((std::string("/proc/") + e->d_name).c_str(), &st) != 0 || st.st_uid != geteuid()) continue;
    sockaddr_un addr{};
    socklen_t length = 0;
    std::string path;
    if (!vrplat::EndpointAddress(EventsEndpoint(pid).c_str(), addr, length, path)) continue;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    // A process that does not listen for notices simply refuses the connection and is passed over.
    // One that does reads a single frame and lets the connection go, so each notice needs a new
    // one.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0 && vrplat::PeerIsSameUser(fd))
      SendFrame(fd, f);
    close(fd);
  }
  closedir(proc);
}

// A registration notice heard: the base name and the instance's own name of the service.
void HearNotice(Instance* inst, const DdeFrame& f) {
  const bool reg = f.kind == DdeFrameKind::Register;
  if (inst->command & (reg ? CBF_SKIP_REGISTRATIONS : CBF_SKIP_UNREGISTRATIONS)) return;
  char suffix[32];
  // The same process and instance always give the same suffix: process 0x1234 and instance 1 give
  // 0x1234000 ^ 1, so "Orders" becomes "Orders(01234001)".
  std::snprintf(suffix, sizeof suffix, "(%08X)", (f.format << 12) ^ f.flags);
  HSZ base = MakeString(f.a), own = MakeString(f.a + suffix);
  Call(inst, reg ? XTYP_REGISTER : XTYP_UNREGISTER, 0, nullptr, base, own, nullptr, 0, 0);
  // Both handles live just for the callback; one that wants to store them must take its own
  // reference with DdeKeepStringHandle.
  ReleaseString(base);
  ReleaseString(own);
}

// The one way into the application's callback. The callers hold no lock here, since a callback may
// call back into this layer. Without an instance or callback the answer is null, which the serving
// code takes as a refusal.
HDDEDATA Call(Instance* inst, UINT type, UINT format, Conversation* c, HSZ a, HSZ b, HDDEDATA data, ULONG_PTR d1,
              ULONG_PTR d2) {
  if (!inst || !inst->callback) return nullptr;
  return inst->callback(type, format, c ? HandleOf(c) : nullptr, a, b, data, d1, d2);
}

// Lets the socket go and marks the conversation as ended, but leaves the record and its strings.
// With the endpoint at 0, frames still queued for the old serial no longer find it.
void DropConversation(Conversation* c) {
  if (c->endpoint) Unwatch(c->endpoint);
  c->endpoint = 0;
  c->fd = -1;
  c->gone = true;
  c->status = (c->status & ~ST_CONNECTED) | ST_TERMINATED;
}
// Gives back every string reference the conversation holds, those of unanswered asynchronous
// transactions included, and deletes it. The pointer must not be used afterwards.
void EraseConversation(Conversation* c) {
  for (auto& [id, f] : c->pendingAsync) ReleaseString(f.first);
  if (c->service) ReleaseString(c->service);
  if (c->topic) ReleaseString(c->topic);
  if (c->item) ReleaseString(c->item);
  std::lock_guard<std::recursive_mutex> lock(g_tables);
  Conversations().erase(c->id);
}

// The partner went away or ended the conversation.
void PartnerEnded(Instance* inst, Conversation* c) {
  if (c->gone) return;
  // The topic and service come with the notice, so that a server can tell which topic lost it.
  // A connection that never became a conversation ends unheard.
  const bool connected = (c->status & ST_CONNECTED) != 0;
  // ST_CONNECTED had to be read before this call, which clears it.
  DropConversation(c);
  if (connected && !(inst->command & CBF_SKIP_DISCONNECTS))
    Call(inst, XTYP_DISCONNECT, 0, c, c->topic, c->service, nullptr, 0, 0);
  // A conversation waited on stays until its waiter has seen that it went.
  if (!c->waiting) EraseConversation(c);
}

void Answer(Conversation* c, uint32_t transaction, UINT flags, std::string data = std::string(), UINT format = 0) {
  DdeFrame a;
  a.kind = DdeFrameKind::Answer;
  a.transaction = transaction;
  a.flags = flags;
  a.format = format;
  a.data = std::move(data);
  // A conversation that has let its socket go gets no answer; the callback before this may have
  // ended it.
  if (c->fd >= 0) SendFrame(c->fd, a);
}

// The bytes of a data handle that a callback answered, freed unless the application owns it.
bool TakeAnswered(HDDEDATA h, std::string* bytes) {
  if (!h || h == CBR_BLOCK) return false;
  bool owned = false;
  if (!DataBytes(h, bytes, &owned)) return false;
  if (!owned) FreeData(h);
  return true;
}

// The topic a wildcard connection gets: the first of the pairs the server answered.
HSZ FirstWildTopic(HDDEDATA pairs) {
  std::string bytes;
  if (!TakeAnswered(pairs, &bytes)) return nullptr;
  // The data is an array of pairs closed by a pair of nulls; a rest shorter than a pair is
  // ignored.
  for (size_t at = 0; at + sizeof(HSZPAIR) <= bytes.size(); at += sizeof(HSZPAIR)) {
    HSZPAIR pair;
    std::memcpy(&pair, bytes.data() + at, sizeof pair);
    if (!pair.hszSvc && !pair.hszTopic) break;
    std::string topic;
    // Pairs without a usable topic are passed over. The new reference goes to the caller and later
    // becomes the conversation's own.
    if (pair.hszTopic && StringText(pair.hszTopic, &topic) && !topic.empty()) return MakeString(topic);
  }
  return nullptr;
}

// Answers the first frame of a new connection. A refusal sends a Connected frame with flags 0 and
// lets the socket go. An acceptance makes the conversation, sends flags 1, and then tells the
// callback that the connection stands.
void ServeConnect(Instance* inst, int fd, uint64_t endpoint, const DdeFrame& f) {
  const std::string key = Lower(f.a);
  auto refuse = [&] {
    DdeFrame no{DdeFrameKind::Connected, f.transaction, 0, 0, {}, {}, {}};
    SendFrame(fd, no);
    Unwatch(endpoint);
  };
  // An unregistered name is refused without asking the callback, unless DNS_FILTEROFF was set.
  if (!inst->services.count(key) && !inst->filterOff) {
    refuse();
    return;
  }
  HSZ service = MakeString(inst->serviceNames.count(key) ? inst->serviceNames[key] : f.a);
  HSZ topic = nullptr;
  // The client's context comes with the first data word, as the callback's documentation has it.
  CONVCONTEXT ctx{sizeof(CONVCONTEXT), f.flags, 0, int(f.format), 0, 0};
  const ULONG_PTR context = reinterpret_cast<ULONG_PTR>(&ctx);
  bool ok = false;
  if (inst->command & CBF_FAIL_CONNECTIONS) {
    // With CBF_FAIL_CONNECTIONS the callback is not asked at all, and topic stays null.
    ok = false;
  } else if (f.b.empty()) {
    topic = FirstWildTopic(Call(inst, XTYP_WILDCONNECT, 0, nullptr, nullptr, service, nullptr, context, 0));
    ok = topic != nullptr;
  } else {
    topic = MakeString(f.b);
    ok = Call(inst, XTYP_CONNECT, 0, nullptr, topic, service, nullptr, context, 0) != nullptr;
  }
  if (!ok) {
    if (topic) ReleaseString(topic);
    ReleaseString(service);
    refuse();
    return;
  }
  auto c = std::make_unique<Conversation>();
  Conversation* conv = c.get();
  {
    std::lock_guard<std::recursive_mutex> lock(g_tables);
    c->id = g_nextConversation++;
    c->instance = inst->id;
    c->client = false;
    c->fd = fd;
    c->endpoint = endpoint;
    // The references to service and topic move into the conversation here, so there is no release
    // on this path.
    c->service = service;
    c->topic = topic;
    c->status = ST_CONNECTED;
    c->convst = XST_CONNECTED;
    c->context = ctx;
    Conversations()[c->id] = std::move(c);
  }
  // The topic travels back because a client that named none learns it from this frame.
  DdeFrame yes{DdeFrameKind::Connected, f.transaction, 0, 1, {}, TextOf(topic), {}};
  SendFrame(fd, yes);
  if (!(inst->command & CBF_SKIP_CONNECT_CONFIRMS))
    Call(inst, XTYP_CONNECT_CONFIRM, 0, conv, topic, service, nullptr, 0, 0);
}

// Turns a client's frame into a callback and the callback's result into an Answer under the same
// transaction number. The item handle lives only for this call and is null when the frame names no
// item, as a command may.
void ServeTransaction(Instance* inst, Conversation* c, const DdeFrame& f) {
  HSZ item = f.a.empty() ? nullptr : MakeString(f.a);
  switch (f.kind) {
    case DdeFrameKind::Request: {
      std::string bytes;
      HDDEDATA h = (inst->command & CBF_FAIL_REQUESTS)
                       ? nullptr
                       : Call(inst, XTYP_REQUEST, f.format, c, c->topic, item, nullptr, 0, 0);
      if (TakeAnswered(h, &bytes))
        Answer(c, f.transaction, DDE_FACK, bytes, f.format);
      else
        Answer(c, f.transaction, h == CBR_BLOCK ? DDE_FBUSY : DDE_FNOTPROCESSED);
      break;
    }
    case DdeFrameKind::Poke:
    case DdeFrameKind::Execute: {
      const bool poke = f.kind == DdeFrameKind::Poke;
      if (inst->command & (poke ? CBF_FAIL_POKES : CBF_FAIL_EXECUTES)) {
        Answer(c, f.transaction, DDE_FNOTPROCESSED);
        break;
      }
      HDDEDATA data = MakeData(f.data, f.format, item, false);
      // A command has no format of its own: the callback hears 0.
      HDDEDATA r = Call(inst, poke ? XTYP_POKE : XTYP_EXECUTE, poke ? f.format : 0, c, c->topic, poke ? item : nullptr,
                        data, 0, 0);
      FreeData(data);
      // Only these two bits of the callback's result count. DDE_FACK passes as success; null, or a
      // plain 1, leaves neither bit and the client reads not processed.
      Answer(c, f.transaction, UINT(reinterpret_cast<uintptr_t>(r)) & (DDE_FACK | DDE_FBUSY));
      break;
    }
    case DdeFrameKind::AdviseStart: {
      bool ok = !(inst->command & CBF_FAIL_ADVISES) &&
                Call(inst, XTYP_ADVSTART, f.format, c, c->topic, item, nullptr, 0, 0) != nullptr;
      if (ok) {
        auto& links = c->links;
        // Starting a loop again for the same item and format replaces the old one, with its new
        // flags, so that a change is not sent twice.
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [&](const Link& l) {
                                     return strcasecmp(l.item.c_str(), f.a.c_str()) == 0 && l.format == f.format;
                                   }),
                    links.end());
        links.push_back(Link{f.a, f.format, f.flags});
        c->status |= ST_ADVISE;
      }
      // Advise frames are answered with 1 or 0 rather than DDE_FACK; DdeClientTransaction and
      // ClientFrame both count on that.
      Answer(c, f.transaction, ok ? 1 : 0);
      break;
    }
    case DdeFrameKind::AdviseStop: {
      auto& links = c->links;
      // A format of 0 ends the loops of the item in every format; otherwise only the matching one
      // goes.
      links.erase(std::remove_if(links.begin(), links.end(),
                                 [&](const Link& l) {
                                   return strcasecmp(l.item.c_str(), f.a.c_str()) == 0 &&
                                          (!f.format || l.format == f.format);
                                 }),
                  links.end());
      if (links.empty()) c->status &= ~ST_ADVISE;
      Call(inst, XTYP_ADVSTOP, f.format, c, c->topic, item, nullptr, 0, 0);
      Answer(c, f.transaction, 1);
      break;
    }
    default:
      break;
  }
  if (item) ReleaseString(item);
}

// Takes what a server sends: advise data goes straight to the callback, an answer to an
// asynchronous transaction becomes XTYP_XACT_COMPLETE, and the answer waited for is put aside for
// AwaitAnswer.
void ClientFrame(Instance* inst, Conversation* c, DdeFrame& f) {
  if (f.kind == DdeFrameKind::AdviseData) {
    HSZ item = MakeString(f.a);
    // A loop without data brings a null handle: the callback learns that the item changed and may
    // request it.
    HDDEDATA data = (f.flags & XTYPF_NODATA) ? nullptr : MakeData(f.data, f.format, item, false);
    Call(inst, XTYP_ADVDATA, f.format, c, c->topic, item, data, 0, 0);
    if (data) FreeData(data);
    ReleaseString(item);
    return;
  }
  if (f.kind != DdeFrameKind::Answer && f.kind != DdeFrameKind::Connected) return;
  auto pending = c->pendingAsync.find(f.transaction);
  if (pending != c->pendingAsync.end()) {
    HSZ item = pending->second.first;
    UINT type = pending->second.second;
    // Taken out before the callback runs, which may start or abandon transactions and so change
    // the map. The item's reference is now held here and released below.
    c->pendingAsync.erase(pending);
    HDDEDATA data = nullptr;
    if ((type & XTYP_MASK) == (XTYP_REQUEST & XTYP_MASK) && (f.flags & DDE_FACK))
      data = MakeData(f.data, f.format, item, false);
    // The callback gets the data handle for a request that succeeded, 1 for another success and
    // null for a failure. Both bits are tested, as pokes and commands answer DDE_FACK and advise
    // frames 1.
    HDDEDATA ok = data ? data : reinterpret_cast<HDDEDATA>(uintptr_t((f.flags & (DDE_FACK | 1)) ? 1 : 0));
    Call(inst, XTYP_XACT_COMPLETE, f.format, c, c->topic, item, ok, f.transaction, f.flags);
    if (data) FreeData(data);
    if (item) ReleaseString(item);
    return;
  }
  // An answer that comes after its waiter timed out, or after its transaction was abandoned,
  // matches nothing and is dropped.
  if (f.transaction == c->waiting) c->answers[f.transaction] = std::move(f);
}

// Sorts an item by its socket: no socket is a notice, a known serial goes to its conversation, and
// an unknown one may only open a conversation. Any other first frame ends the connection.
void Handle(Instance* inst, Incoming& in) {
  if (!in.endpoint) {
    HearNotice(inst, in.frame);
    return;
  }
  Conversation* c = ConvOfEndpoint(in.endpoint);
  if (in.closed) {
    if (c)
      PartnerEnded(inst, c);
    else
      Unwatch(in.endpoint);
    return;
  }
  if (!c) {
    if (in.frame.kind == DdeFrameKind::Connect)
      ServeConnect(inst, in.fd, in.endpoint, in.frame);
    else
      Unwatch(in.endpoint);
    return;
  }
  if (in.frame.kind == DdeFrameKind::Terminate) {
    PartnerEnded(inst, c);
    return;
  }
  if (c->client)
    ClientFrame(inst, c, in.frame);
  else
    ServeTransaction(inst, c, in.frame);
}

// Handles what came in for the instances of the calling thread.
void Drain() {
  const DWORD thread = GetCurrentThreadId();
  for (;;) {
    Incoming in;
    DWORD owner = 0;
    {
      std::lock_guard<std::mutex> lock(S().mutex);
      for (auto& [id, q] : S().queues) {
        if (q.empty()) continue;
        Instance* i = FindInstance(id);
        // Items of other threads' instances stay queued; their own threads must handle them.
        if (!i || i->thread != thread) continue;
        in = std::move(q.front());
        q.pop_front();
        owner = id;
        break;
      }
    }
    if (!owner) return;
    if (Instance* i = FindInstance(owner)) Handle(i, in);
  }
}

// Waits for the answer to a transaction of a conversation, handling whatever else comes in
// for this thread meanwhile. False on time-out or when the conversation ended.
bool AwaitAnswer(Conversation* c, uint32_t transaction, DWORD timeout, DdeFrame* out, UINT* error) {
  // The unsigned difference below stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
  // is 0x20, 32 ms.
  const DWORD start = GetTickCount();
  c->waiting = transaction;
  for (;;) {
    Drain();
    auto it = c->answers.find(transaction);
    // Looked at before gone, so an answer that arrived just ahead of the partner's end still
    // counts. With a time-out of 0 the queue is still drained once before giving up.
    if (it != c->answers.end()) {
      *out = std::move(it->second);
      c->answers.erase(it);
      c->waiting = 0;
      return true;
    }
    if (c->gone) {
      *error = DMLERR_SERVER_DIED;
      c->waiting = 0;
      return false;
    }
    if (GetTickCount() - start >= timeout) {
      *error = DMLERR_TIMEOUT;
      c->waiting = 0;
      return false;
    }
    // The queues are checked under the same lock that Deliver fills them under, so an arrival
    // between Drain and the wait is seen. The wait is cut into 10 ms so that the time-out is
    // looked at again; waking for nothing only costs a round.
    std::unique_lock<std::mutex> lock(S().mutex);
    bool ready = false;
    for (auto& [id, q] : S().queues)
      if (!q.empty() && FindInstance(id) && FindInstance(id)->thread == GetCurrentThreadId()) ready = true;
    if (!ready) S().arrived.wait_for(lock, std::chrono::milliseconds(10));
  }
}

LRESULT CALLBACK NoteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNoteMessage) {
    // Handles everything queued, not just one item, so later notes may find nothing to do.
    Drain();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The class is registered once for the process, but each instance has a window of its own. It must
// be made on the instance's thread, because posted notes go to the thread that made the window.
HWND MakeNoteWindow() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = NoteProc;
    wc.lpszClassName = "VrDdeNotes";
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExA(0, "VrDdeNotes", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Ends a conversation from this side; the partner is told.
void EndConversation(Conversation* c) {
  if (!c->gone && c->fd >= 0) {
    DdeFrame t{DdeFrameKind::Terminate, 0, 0, 0, {}, {}, {}};
    SendFrame(c->fd, t);
  }
  DropConversation(c);
  if (!c->waiting) EraseConversation(c);
}

// Returns a listening descriptor, -2 when the name is in use, or -1 for any other failure.
// DdeNameService turns -2 into DMLERR_DLL_USAGE.
int ListenOn(const std::string& endpoint) {
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (!vrplat::EndpointAddress(endpoint.c_str(), addr, length, path)) return -1;
  // A live server of this name answers; a socket left by an ended one is taken over.
  int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe >= 0) {
    // The probe says nothing and is closed at once; a live server sees a connection that ends
    // before its first frame and lets it go.
    int r = connect(probe, reinterpret_cast<const sockaddr*>(&addr), length);
    close(probe);
    if (r == 0) return -2;
  }
  if (!path.empty()) {
    struct stat st {};
    // lstat does not follow a symbolic link, and anything that is not a socket is left in place.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
  }
  // Non-blocking, so that an accept in the reader cannot hang when the caller has gone again in
  // the meantime.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return errno == EADDRINUSE ? -2 : -1;
  }
  if (!path.empty()) chmod(path.c_str(), 0600);
  return fd;
}

// Takes the serial from Watch, not a descriptor. The socket's file is removed here, as closing a
// socket leaves its name in the folder.
void StopListening(uint64_t endpoint, const std::string& service) {
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (vrplat::EndpointAddress(EndpointName(service).c_str(), addr, length, path) && !path.empty()) unlink(path.c_str());
  Unwatch(endpoint);
}

}  // namespace

// ---- instances ---------------------------------------------------------------------------

WINBASEAPI UINT WINAPI DdeInitializeA(LPDWORD instance, PFNCALLBACK callback, DWORD command, DWORD) {
  if (!instance || !callback) return DMLERR_INVALIDPARAMETER;
  if (*instance) {
    // Changing the filters of a live instance.
    Instance* i = FindInstance(*instance);
    if (!i) return DMLERR_INVALIDPARAMETER;
    // Only the callback and the filters change. The instance keeps its thread, window, services
    // and conversations.
    i->callback = callback;
    i->command = command;
    return DMLERR_NO_ERROR;
  }
  StartReader();
  if (!S().started) return DMLERR_SYS_ERROR;
  // The result is not looked at: without the endpoint the instance still works, but hears of
  // registrations only from its own process.
  ListenForNotices();
  auto inst = std::make_unique<Instance>();
  inst->callback = callback;
  inst->command = command;
  // From here on the instance belongs to the calling thread; Drain handles its frames on no other.
  inst->thread = GetCurrentThreadId();
  inst->window = MakeNoteWindow();
  DWORD id;
  {
    std::lock_guard<std::recursive_mutex> lock(g_tables);
    id = g_nextInstance++;
    inst->id = id;
    Instances()[id] = std::move(inst);
  }
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().windows[id] = FindInstance(id)->window;
  }
  *instance = id;
  return DMLERR_NO_ERROR;
}

WINBASEAPI BOOL WINAPI DdeUninitialize(DWORD instance) {
  Instance* inst = FindInstance(instance);
  if (!inst) return FALSE;
  std::vector<Conversation*> mine;
  {
    std::lock_guard<std::recursive_mutex> lock(g_tables);
    // Collected first, since EndConversation erases from the map that this loop walks.
    for (auto& [id, c] : Conversations())
      if (c->instance == instance) mine.push_back(c.get());
  }
  for (Conversation* c : mine) {
    c->waiting = 0;
    EndConversation(c);
  }
  // The value called fd is the serial that Watch returned.
  for (auto& [name, fd] : inst->services) {
    StopListening(fd, name);
    Broadcast(inst, DdeFrameKind::Unregister, inst->serviceNames[name]);
  }
  HWND window = inst->window;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().windows.erase(instance);
    S().queues.erase(instance);
    // Catches what belongs to no conversation, such as a connection accepted but not yet opened by
    // a Connect frame.
    for (Endpoint& e : S().endpoints)
      if (e.instance == instance && !e.closing) {
        shutdown(e.fd, SHUT_RDWR);
        e.closing = true;
      }
  }
  Wake();
  {
    std::lock_guard<std::recursive_mutex> lock(g_tables);
    Instances().erase(instance);
  }
  // Destroyed after its entry left the windows table, so that new deliveries no longer find it.
  if (window) DestroyWindow(window);
  return TRUE;
}

WINBASEAPI UINT WINAPI DdeGetLastError(DWORD instance) {
  Instance* i = FindInstance(instance);
  if (!i) return DMLERR_DLL_NOT_INITIALIZED;
  UINT e = i->lastError;
  // Reading clears the code: a second call returns 0 until something fails again.
  i->lastError = 0;
  return e;
}

// ---- strings -----------------------------------------------------------------------------

WINBASEAPI HSZ WINAPI DdeCreateStringHandleA(DWORD instance, LPCSTR text, int) {
  if (!FindInstance(instance) || !text) return nullptr;
  if (std::strlen(text) > vrplat::kDdeMaxText) {
    SetError(instance, DMLERR_INVALIDPARAMETER);
    return nullptr;
  }
  return MakeString(text);
}
WINBASEAPI BOOL WINAPI DdeFreeStringHandle(DWORD, HSZ hsz) { return hsz && ReleaseString(hsz) ? TRUE : FALSE; }
WINBASEAPI BOOL WINAPI DdeKeepStringHandle(DWORD, HSZ hsz) {
  std::lock_guard<std::mutex> lock(g_stringsMutex);
  auto it = Strings().find(reinterpret_cast<uintptr_t>(hsz));
  if (it == Strings().end()) return FALSE;
  ++it->second.refs;
  return TRUE;
}
WINBASEAPI DWORD WINAPI DdeQueryStringA(DWORD, HSZ hsz, LPSTR buffer, DWORD max, int) {
  std::string text;
  if (!StringText(hsz, &text)) {
    if (buffer && max) buffer[0] = '\0';
    return 0;
  }
  // Without a buffer the answer is the length without the terminating zero, so a caller must add
  // one when it allocates.
  if (!buffer) return DWORD(text.size());
  if (!max) return 0;
  // Room is kept for the zero: "orders" with max 4 gives "ord" and returns 3.
  DWORD n = std::min<DWORD>(DWORD(text.size()), max - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}
WINBASEAPI int WINAPI DdeCmpStringHandles(HSZ a, HSZ b) {
  // Equal texts share a handle, whatever their case, so the comparison below mostly serves to
  // order different ones. An unknown handle compares as empty text.
  if (a == b) return 0;
  int r = strcasecmp(TextOf(a).c_str(), TextOf(b).c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// ---- data --------------------------------------------------------------------------------

WINBASEAPI HDDEDATA WINAPI DdeCreateDataHandle(DWORD instance, const BYTE* source, DWORD size, DWORD offset, HSZ item,
                                               UINT format, UINT flags) {
  if (!FindInstance(instance)) return nullptr;
  // The bytes before offset are zeros: size 4 at offset 2 makes 6 bytes, the first two zero. With
  // no source the whole block is zeros, to be filled later.
  std::string bytes(size_t(offset) + size, '\0');
  if (source && size) std::memcpy(bytes.data() + offset, source, size);
  return MakeData(std::move(bytes), format, item, (flags & HDATA_APPOWNED) != 0);
}
WINBASEAPI HDDEDATA WINAPI DdeAddData(HDDEDATA data, const BYTE* source, DWORD size, DWORD offset) {
  std::lock_guard<std::mutex> lock(g_dataMutex);
  DataEntry* e = FindData(data);
  if (!e) return nullptr;
  // Grows the data but does not shrink it: 5 bytes at offset 8 turn 10 bytes into 13. Growing can
  // move the bytes, so a pointer from DdeAccessData must be fetched again.
  if (e->bytes.size() < size_t(offset) + size) e->bytes.resize(size_t(offset) + size);
  if (source && size) std::memcpy(e->bytes.data() + offset, source, size);
  return data;
}
WINBASEAPI DWORD WINAPI DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD max, DWORD offset) {
  std::lock_guard<std::mutex> lock(g_dataMutex);
  DataEntry* e = FindData(data);
  if (!e) return 0;
  // Without a buffer the full size is returned, whatever the offset.
  if (!buffer) return DWORD(e->bytes.size());
  if (offset >= e->bytes.size()) return 0;
  // Cut to what is left: of 10 bytes, offset 8 and max 5 copy 2.
  DWORD n = std::min<DWORD>(max, DWORD(e->bytes.size() - offset));
  std::memcpy(buffer, e->bytes.data() + offset, n);
  return n;
}
// The pointer leads into the table's own bytes and outlives the lock. It holds until the data is
// freed or grown.
WINBASEAPI LPBYTE WINAPI DdeAccessData(HDDEDATA data, LPDWORD size) {
  std::lock_guard<std::mutex> lock(g_dataMutex);
  DataEntry* e = FindData(data);
  if (!e) return nullptr;
  if (size) *size = DWORD(e->bytes.size());
  // Room for a terminating zero that a reader of text may look for.
  e->bytes.reserve(e->bytes.size() + 1);
  return reinterpret_cast<LPBYTE>(e->bytes.data());
}
WINBASEAPI BOOL WINAPI DdeUnaccessData(HDDEDATA data) {
  std::lock_guard<std::mutex> lock(g_dataMutex);
  // Access takes no count, so there is nothing to undo; the answer says only whether the handle is
  // known.
  return FindData(data) ? TRUE : FALSE;
}
WINBASEAPI BOOL WINAPI DdeFreeDataHandle(HDDEDATA data) {
  std::lock_guard<std::mutex> lock(g_dataMutex);
  return Datas().erase(reinterpret_cast<uintptr_t>(data)) ? TRUE : FALSE;
}

// ---- name service ------------------------------------------------------------------------

WINBASEAPI HDDEDATA WINAPI DdeNameService(DWORD instance, HSZ service, HSZ, UINT command) {
  Instance* inst = FindInstance(instance);
  if (!inst) return nullptr;
  // The filter bits are handled first and may come together with a registration in one call.
  if (command & DNS_FILTEROFF) inst->filterOff = true;
  if (command & DNS_FILTERON) inst->filterOff = false;
  if (command & DNS_UNREGISTER) {
    if (!service) {
      for (auto& [name, fd] : inst->services) {
        StopListening(fd, name);
        Broadcast(inst, DdeFrameKind::Unregister, inst->serviceNames[name]);
      }
      inst->services.clear();
      inst->serviceNames.clear();
      // A plain sign of success, not a data handle; it must not be freed or read.
      return reinterpret_cast<HDDEDATA>(1);
    }
    const std::string key = Lower(TextOf(service));
    auto it = inst->services.find(key);
    if (it == inst->services.end()) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
    StopListening(it->second, key);
    // Told while serviceNames still holds the name as registered, so the erasing comes after.
    Broadcast(inst, DdeFrameKind::Unregister, inst->serviceNames[key]);
    inst->services.erase(it);
    inst->serviceNames.erase(key);
    return reinterpret_cast<HDDEDATA>(1);
  }
  if (command & DNS_REGISTER) {
    std::string name;
    if (!StringText(service, &name) || name.empty() || (inst->command & APPCMD_CLIENTONLY)) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
    const std::string key = Lower(name);
    // Registering a name again succeeds without a second notice.
    if (inst->services.count(key)) return reinterpret_cast<HDDEDATA>(1);
    int fd = ListenOn(EndpointName(name));
    if (fd < 0) {
      inst->lastError = fd == -2 ? DMLERR_DLL_USAGE : DMLERR_SYS_ERROR;
      return nullptr;
    }
    inst->services[key] = Watch(fd, instance, true);
    inst->serviceNames[key] = name;
    // Sent once the socket listens, so that a program that hears the notice can connect right
    // away.
    Broadcast(inst, DdeFrameKind::Register, name);
    return reinterpret_cast<HDDEDATA>(1);
  }
  return reinterpret_cast<HDDEDATA>(1);
}

// ---- conversations -----------------------------------------------------------------------

WINBASEAPI HCONV WINAPI DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT context) {
  Instance* inst = FindInstance(instance);
  if (!inst) return nullptr;
  std::string serviceName;
  if (!StringText(service, &serviceName) || serviceName.empty()) {
    // Not built: connections to whichever server answers (no service named).
    inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  std::string topicName = topic ? TextOf(topic) : std::string();
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (!vrplat::EndpointAddress(EndpointName(serviceName).c_str(), addr, length, path)) {
    inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || !vrplat::PeerIsSameUser(fd)) {
    if (fd >= 0) close(fd);
    inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  auto owned = std::make_unique<Conversation>();
  Conversation* c = owned.get();
  {
    std::lock_guard<std::recursive_mutex> lock(g_tables);
    c->id = g_nextConversation++;
    c->instance = instance;
    c->client = true;
    c->fd = fd;
    c->service = MakeString(serviceName);
    // A null topic is sent as an empty name, which the server takes as a wildcard.
    c->topic = topic ? MakeString(topicName) : nullptr;
    c->status = ST_CLIENT;
    if (context) c->context = *context;
    Conversations()[c->id] = std::move(owned);
  }
  // The reader may queue a frame at once, but it is handled on this thread and so not before
  // endpoint is set.
  c->endpoint = Watch(fd, instance, false);
  DdeFrame f;
  f.kind = DdeFrameKind::Connect;
  f.transaction = c->nextTransaction++;
  f.a = serviceName;
  f.b = topicName;
  // The Connect frame carries the code page in format and the context's flags in flags;
  // ServeConnect rebuilds the context from them.
  f.format = context ? UINT(context->iCodePage) : UINT(CP_WINANSI);
  f.flags = context ? context->wFlags : 0;
  DdeFrame answer;
  UINT error = 0;
  if (!SendFrame(fd, f) || !AwaitAnswer(c, f.transaction, kConnectTimeoutMs, &answer, &error) ||
      answer.kind != DdeFrameKind::Connected || answer.flags != 1) {
    // Whatever went wrong, the half-made conversation is removed and the caller sees one error
    // code, in place of the reason AwaitAnswer gave.
    c->waiting = 0;
    DropConversation(c);
    EraseConversation(c);
    if (Instance* i = FindInstance(instance)) i->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  c->status |= ST_CONNECTED;
  c->convst = XST_CONNECTED;
  if (!c->topic && !answer.b.empty()) c->topic = MakeString(answer.b);  // the topic a wildcard got
  return HandleOf(c);
}

WINBASEAPI BOOL WINAPI DdeDisconnect(HCONV conv) {
  Conversation* c = FindConv(conv);
  if (!c) return FALSE;
  if (c->gone) {
    // The partner ended it earlier, so only the record is left to remove, unless a waiter still
    // needs it.
    if (!c->waiting) EraseConversation(c);
    return FALSE;
  }
  EndConversation(c);
  return TRUE;
}

// Sends one frame and, unless TIMEOUT_ASYNC is given, waits for its answer. A request returns a
// data handle, the other types 1; null means failure, with the reason in the instance's last
// error.
WINBASEAPI HDDEDATA WINAPI DdeClientTransaction(LPBYTE data, DWORD size, HCONV conv, HSZ item, UINT format, UINT type,
                                                DWORD timeout, LPDWORD result) {
  Conversation* c = FindConv(conv);
  if (!c || !c->client) return nullptr;
  Instance* inst = FindInstance(c->instance);
  if (!inst) return nullptr;
  if (c->gone) {
    inst->lastError = DMLERR_SERVER_DIED;
    c->lastError = DMLERR_SERVER_DIED;
    if (!c->waiting) EraseConversation(c);
    return nullptr;
  }
  if (c->waiting) {
    inst->lastError = DMLERR_BUSY;  // one synchronous transaction at a time
    return nullptr;
  }
  DdeFrame f;
  f.transaction = c->nextTransaction++;
  f.format = format;
  std::string itemText;
  if (item) StringText(item, &itemText);
  f.a = itemText;
  const UINT kind = type & (XTYP_MASK | XCLASS_MASK);
  switch (kind) {
    case XTYP_REQUEST: f.kind = DdeFrameKind::Request; break;
    case XTYP_POKE: f.kind = DdeFrameKind::Poke; break;
    case XTYP_EXECUTE: f.kind = DdeFrameKind::Execute; break;
    case XTYP_ADVSTART:
      f.kind = DdeFrameKind::AdviseStart;
      f.flags = type & (XTYPF_NODATA | XTYPF_ACKREQ);
      break;
    case XTYP_ADVSTOP: f.kind = DdeFrameKind::AdviseStop; break;
    default:
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
  }
  // A command needs no item; the other types do.
  if (f.kind != DdeFrameKind::Execute && itemText.empty()) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  if (f.kind == DdeFrameKind::Poke || f.kind == DdeFrameKind::Execute) {
    // A size of -1 means that data is a data handle rather than a pointer to bytes.
    if (size == DWORD(-1)) {
      HDDEDATA h = reinterpret_cast<HDDEDATA>(data);
      std::string bytes;
      if (!DataBytes(h, &bytes)) {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
      }
      f.data = std::move(bytes);
      FreeData(h);  // handed over with the transaction
    } else if (data && size) {
      f.data.assign(reinterpret_cast<const char*>(data), size);
    }
  }
  if (c->item) ReleaseString(c->item);
  c->item = item ? MakeString(itemText) : nullptr;
  c->format = format;
  c->type = type;
  if (!SendFrame(c->fd, f)) {
    inst->lastError = DMLERR_POSTMSG_FAILED;
    return nullptr;
  }
  if (timeout == TIMEOUT_ASYNC) {
    // The entry holds its own reference to the item until the answer comes or the transaction is
    // abandoned. The number given in result is the one the callback later gets with
    // XTYP_XACT_COMPLETE.
    c->pendingAsync[f.transaction] = {item ? MakeString(itemText) : nullptr, type};
    if (result) *result = f.transaction;
    return reinterpret_cast<HDDEDATA>(1);
  }
  DdeFrame answer;
  UINT error = 0;
  c->convst = XST_REQSENT;
  const bool answered = AwaitAnswer(c, f.transaction, timeout, &answer, &error);
  // Looked up anew by handle, since callbacks ran during the wait.
  Conversation* still = FindConv(conv);
  if (!answered) {
    inst->lastError = error;
    if (still) {
      still->lastError = error;
      if (still->gone) EraseConversation(still);
    }
    return nullptr;
  }
  c->convst = XST_CONNECTED;
  if (result) *result = answer.flags;
  if (f.kind == DdeFrameKind::Request) {
    if (!(answer.flags & DDE_FACK)) {
      inst->lastError = (answer.flags & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
      return nullptr;
    }
    c->convst = XST_DATARCVD;
    // Marked as the application's own: the caller frees it with DdeFreeDataHandle, and answering a
    // callback with it does not use it up.
    return MakeData(std::move(answer.data), answer.format, c->item, true);
  }
  const bool ok = (f.kind == DdeFrameKind::AdviseStart || f.kind == DdeFrameKind::AdviseStop)
                      ? answer.flags == 1
                      : (answer.flags & DDE_FACK) != 0;
  if (!ok) {
    inst->lastError = (answer.flags & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
    return nullptr;
  }
  if (f.kind == DdeFrameKind::AdviseStart) c->status |= ST_ADVISE;
  return reinterpret_cast<HDDEDATA>(1);
}

// A null conversation means all those of the instance, a transaction of 0 all that are pending.
// The server is not told; its later answer finds no entry and is dropped.
WINBASEAPI BOOL WINAPI DdeAbandonTransaction(DWORD instance, HCONV conv, DWORD transaction) {
  std::lock_guard<std::recursive_mutex> lock(g_tables);
  for (auto& [id, c] : Conversations()) {
    if (c->instance != instance || (conv && HandleOf(c.get()) != conv)) continue;
    for (auto it = c->pendingAsync.begin(); it != c->pendingAsync.end();) {
      if (!transaction || it->first == transaction) {
        if (it->second.first) ReleaseString(it->second.first);
        it = c->pendingAsync.erase(it);
      } else {
        ++it;
      }
    }
  }
  return TRUE;
}

WINBASEAPI UINT WINAPI DdeQueryConvInfo(HCONV conv, DWORD, PCONVINFO info) {
  Conversation* c = FindConv(conv);
  // The caller must fill in cb first; a smaller structure than this one is refused with 0.
  if (!c || !info || info->cb < sizeof(CONVINFO)) return 0;
  CONVINFO ci{};
  ci.cb = sizeof(CONVINFO);
  ci.hUser = c->user;
  // The handles are lent without a new reference and last as long as the conversation holds them.
  ci.hszSvcPartner = c->service;
  ci.hszServiceReq = c->service;
  ci.hszTopic = c->topic;
  ci.hszItem = c->item;
  ci.wFmt = c->format;
  ci.wType = c->type;
  ci.wStatus = c->status;
  ci.wConvst = c->convst;
  ci.wLastError = c->lastError;
  ci.ConvCtxt = c->context;
  *info = ci;
  return sizeof(CONVINFO);
}

WINBASEAPI BOOL WINAPI DdeSetUserHandle(HCONV conv, DWORD, DWORD_PTR user) {
  Conversation* c = FindConv(conv);
  if (!c) return FALSE;
  c->user = user;
  return TRUE;
}

// Sends an item's new state to every client with a matching loop. A null topic or item matches
// all. The conversations are collected under the lock, and the callbacks run after it is released.
WINBASEAPI BOOL WINAPI DdePostAdvise(DWORD instance, HSZ topic, HSZ item) {
  Instance* inst = FindInstance(instance);
  if (!inst) return FALSE;
  std::vector<Conversation*> servers;
  {
    std::lock_guard<std::recursive_mutex> lock(g_tables);
    for (auto& [id, c] : Conversations())
      if (c->instance == instance && !c->client && !c->gone && !c->links.empty() &&
          (!topic || DdeCmpStringHandles(c->topic, topic) == 0))
        servers.push_back(c.get());
  }
  const std::string itemText = item ? TextOf(item) : std::string();
  for (Conversation* c : servers) {
    // A copy, because the callback may start or stop loops and change the original while this one
    // is walked.
    std::vector<Link> links = c->links;
    for (const Link& l : links) {
      if (item && strcasecmp(l.item.c_str(), itemText.c_str()) != 0) continue;
      DdeFrame f;
      f.kind = DdeFrameKind::AdviseData;
      f.a = l.item;
      f.format = l.format;
      // Such a client wants just the news, so the application is not asked for data.
      if (l.flags & XTYPF_NODATA) {
        f.flags = XTYPF_NODATA;
      } else {
        HSZ h = MakeString(l.item);
        HDDEDATA d = Call(inst, XTYP_ADVREQ, l.format, c, c->topic, h, nullptr, 0, 0);
        ReleaseString(h);
        // No data from the callback skips this loop for now; the loop stays and the others go on.
        if (!TakeAnswered(d, &f.data)) continue;
      }
      if (c->fd >= 0) SendFrame(c->fd, f);
    }
  }
  return TRUE;
}
