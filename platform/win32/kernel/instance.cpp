// The per-user instance channel (win32/sync.h): a Unix stream socket per endpoint name, in
// $XDG_RUNTIME_DIR when that is a private folder of the user, else in the private folder
// ipc of the system folder ($VANDREL_HOME/ipc, ~/.local/share/vandrel/ipc by default), made
// 0700 and checked for owner and mode before each use. A path too long for a socket address is
// reached through a descriptor of the folder (/proc/self/fd/<n>/<leaf>), never as an abstract
// name, which any local user could bind first. Both sides check that the peer runs as the same
// user.
//
// A request is 24 bytes (magic, message, wParam, lParam); its answer 16 (magic, result).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "namedobject.h"
#include "vrplat/hostpath.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace vrplat {
namespace {

constexpr uint32_t kRequestMagic = 0x51524956;  // "VIRQ"
constexpr uint32_t kAnswerMagic = 0x53524956;   // "VIRS"
constexpr int kReadTimeoutMs = 5000;            // a client that stalls inside a request is dropped

struct Request {
  uint32_t magic;
  uint32_t msg;
  uint64_t wParam;
  int64_t lParam;
};
struct Answer {
  uint32_t magic;
  uint32_t reserved;
  int64_t result;
};
static_assert(sizeof(Request) == 24 && sizeof(Answer) == 16, "channel frames");

// A folder of this user that nobody else may enter. `follow` takes a symbolic link to it
// (the session's runtime folder); the endpoint folder we make must be the folder itself.
bool PrivateFolder(const std::string& path, bool follow) {
  struct stat st {};
  int rc = follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  return rc == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string InstanceChannelFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && PrivateFolder(runtime, true)) return runtime;
  // Made 0700 by us; one that is there already is used only when it is ours and private (one
  // that another user made first, or that was opened up, is refused, never repaired).
  std::string folder = VandrelHome() + "/ipc";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return PrivateFolder(folder, false) ? folder : std::string();
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t n = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &n) == 0 && n == sizeof cred && cred.uid == geteuid();
}

namespace {

bool LeafAddress(const char* leaf, sockaddr_un& addr, socklen_t& length, std::string& path);

}  // namespace

// The socket address of an endpoint; false with the last error.
bool EndpointAddress(const char* name, sockaddr_un& addr, socklen_t& length, std::string& path) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  char leaf[96];
  std::snprintf(leaf, sizeof leaf, "vandrel-u%u-%016llx-%016llx.sock", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(SystemFolderHash()), static_cast<unsigned long long>(HashText(name)));
  return LeafAddress(leaf, addr, length, path);
}

namespace {

// The start of the leaf names of process endpoints ("<prefix><id>.sock").
std::string ProcessLeafPrefix() {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "vandrel-u%u-%016llx-p", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(SystemFolderHash()));
  return prefix;
}

bool ProcessAddress(DWORD process, sockaddr_un& addr, socklen_t& length, std::string& path) {
  std::string leaf = ProcessLeafPrefix() + std::to_string(process) + ".sock";
  return LeafAddress(leaf.c_str(), addr, length, path);
}

// A descriptor of a private channel folder, for the paths too long for a socket address. One is
// kept open for each folder met, for the life of the process, so that the address the kernel
// gives back for a socket bound through it (which CloseProcessChannel unlinks) stays good.
int FolderDescriptor(const std::string& folder) {
  static std::mutex lock;
  static std::vector<std::pair<std::string, int>> folders;
  std::lock_guard<std::mutex> hold(lock);
  struct stat now {};
  if (stat(folder.c_str(), &now) != 0) return -1;
  for (const auto& [name, fd] : folders) {
    struct stat st {};
    if (name == folder && fstat(fd, &st) == 0 && st.st_dev == now.st_dev && st.st_ino == now.st_ino) return fd;
  }
  int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  // The folder opened must be the private one checked, not one put in its place since.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    close(fd);
    return -1;
  }
  folders.emplace_back(folder, fd);
  return fd;
}

// The address of a leaf name in the channel's folder: its path, or when that is too long for a
// socket address the leaf through the folder's descriptor. `path` is the full path either way.
bool LeafAddress(const char* leaf, sockaddr_un& addr, socklen_t& length, std::string& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::string folder = InstanceChannelFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);  // no private folder: no endpoint anyone else could reach
    return false;
  }
  path = folder + "/" + leaf;
  std::string address = path;
  if (address.size() >= sizeof addr.sun_path) {
    const int fd = FolderDescriptor(folder);
    if (fd >= 0) address = "/proc/self/fd/" + std::to_string(fd) + "/" + leaf;
    if (fd < 0 || address.size() >= sizeof addr.sun_path) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
  }
  std::memcpy(addr.sun_path, address.c_str(), address.size() + 1);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size() + 1);
  return true;
}

}  // namespace

bool ReadSocket(int fd, void* data, size_t n, int timeoutMs) {
  auto* p = static_cast<char*>(data);
  while (n > 0) {
    if (timeoutMs >= 0) {
      pollfd pf{fd, POLLIN, 0};
      int r = poll(&pf, 1, timeoutMs);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
    }
    ssize_t got = recv(fd, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteSocket(int fd, const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

namespace {

bool ReadAll(int fd, void* data, size_t n, int timeoutMs) { return ReadSocket(fd, data, n, timeoutMs); }
bool WriteAll(int fd, const void* data, size_t n) { return WriteSocket(fd, data, n); }

// Connects to an endpoint: the descriptor, or -1 with errno.
int Connect(const sockaddr_un& addr, socklen_t length) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  while (connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

class SocketListener : public InstanceListener {
 public:
  SocketListener(int fd, std::string path, ino_t inode) : fd_(fd), path_(std::move(path)), inode_(inode) {}
  ~SocketListener() override {
    struct stat st {};
    if (!path_.empty() && stat(path_.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path_.c_str());
    close(fd_);
  }
  int Descriptor() const override { return fd_; }

  bool Serve(DWORD milliseconds, const std::function<LRESULT(UINT, WPARAM, LPARAM)>& handler) override {
    bool served = false;
    int wait = milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : milliseconds);
    for (;;) {
      pollfd pf{fd_, POLLIN, 0};
      int r = poll(&pf, 1, served ? 0 : wait);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return served;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return served;
      if (PeerIsSameUser(c)) {
        Request q{};
        while (ReadAll(c, &q, sizeof q, kReadTimeoutMs) && q.magic == kRequestMagic) {
          Answer a{kAnswerMagic, 0,
                   static_cast<int64_t>(handler(q.msg, static_cast<WPARAM>(q.wParam), static_cast<LPARAM>(q.lParam)))};
          served = true;
          if (!WriteAll(c, &a, sizeof a)) break;
        }
      }
      close(c);
    }
  }

 private:
  int fd_;
  std::string path_;
  ino_t inode_;
};

}  // namespace

std::unique_ptr<InstanceListener> ListenInstanceChannel(const char* name) {
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (!EndpointAddress(name, addr, length, path)) return nullptr;
  // Two programs that take over a left-behind endpoint at once go one after the other.
  int guard = -1;
  if (!path.empty()) {
    guard = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (guard >= 0) {
      while (flock(guard, LOCK_EX) != 0 && errno == EINTR) {}
    }
  }
  struct Unguard {
    int fd;
    ~Unguard() {
      if (fd >= 0) close(fd);
    }
  } unguard{guard};
  // An endpoint that answers belongs to a live program; one that refuses was left behind.
  int probe = Connect(addr, length);
  if (probe >= 0) {
    close(probe);
    SetLastError(ERROR_ALREADY_EXISTS);
    return nullptr;
  }
  if (!path.empty()) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0) {
    int e = errno;
    close(fd);
    SetLastError(e == EADDRINUSE ? ERROR_ALREADY_EXISTS : e == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANNOT_MAKE);
    return nullptr;
  }
  ino_t inode = 0;
  if (!path.empty()) {
    chmod(path.c_str(), 0600);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) inode = st.st_ino;
  }
  if (listen(fd, 16) != 0) {
    close(fd);
    if (!path.empty()) unlink(path.c_str());
    SetLastError(ERROR_CANNOT_MAKE);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return std::make_unique<SocketListener>(fd, path, inode);
}

bool SendInstanceMessage(const char* name, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (!EndpointAddress(name, addr, length, path)) return false;
  int fd = Connect(addr, length);
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!PeerIsSameUser(fd)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  Request q{kRequestMagic, msg, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
  Answer a{};
  bool ok = WriteAll(fd, &q, sizeof q) && ReadAll(fd, &a, sizeof a, -1) && a.magic == kAnswerMagic;
  close(fd);
  if (!ok) {
    SetLastError(ERROR_BROKEN_PIPE);
    return false;
  }
  if (result) *result = static_cast<LRESULT>(a.result);
  SetLastError(ERROR_SUCCESS);
  return true;
}

int ListenProcessChannel() {
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  DWORD self = static_cast<DWORD>(getpid());
  if (!ProcessAddress(self, addr, length, path)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return -1;
  }
  for (int attempt = 0;; ++attempt) {
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0) break;
    bool taken = errno == EADDRINUSE;
    // The endpoint of an earlier process that had this id: gone once nothing answers there.
    if (taken && attempt == 0 && !path.empty()) {
      int probe = Connect(addr, length);
      struct stat st {};
      if (probe < 0 && errno == ECONNREFUSED && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
          st.st_uid == geteuid()) {
        unlink(path.c_str());
        continue;
      }
      if (probe >= 0) close(probe);
    }
    close(fd);
    SetLastError(taken ? ERROR_ALREADY_EXISTS : ERROR_CANNOT_MAKE);
    return -1;
  }
  if (!path.empty()) chmod(path.c_str(), 0600);
  if (listen(fd, 64) != 0) {
    close(fd);
    if (!path.empty()) unlink(path.c_str());
    SetLastError(ERROR_CANNOT_MAKE);
    return -1;
  }
  SetLastError(ERROR_SUCCESS);
  return fd;
}

void CloseProcessChannel(int fd) {
  if (fd < 0) return;
  // The path the endpoint is bound to, asked of the socket: working it out again would make
  // the endpoint folder anew when it has gone already (a program's home removed before its end).
  sockaddr_un addr{};
  socklen_t length = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0 && length > offsetof(sockaddr_un, sun_path) &&
      addr.sun_path[0] != 0)
    unlink(std::string(addr.sun_path, strnlen(addr.sun_path, sizeof addr.sun_path)).c_str());
  close(fd);
}

int ConnectProcessChannel(DWORD process) {
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path;
  if (!ProcessAddress(process, addr, length, path)) return -1;
  int fd = Connect(addr, length);
  if (fd < 0) {
    int e = errno;
    struct stat st {};
    // Left behind by a process that ended without closing it. A process that lives may be
    // between binding its endpoint and listening on it, which refuses too: its endpoint stays.
    if (e == ECONNREFUSED && !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_uid == geteuid() && kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
      unlink(path.c_str());
    SetLastError(e == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return -1;
  }
  if (!PeerIsSameUser(fd)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  SetLastError(ERROR_SUCCESS);
  return fd;
}

std::vector<DWORD> ProcessChannelPeers() {
  std::vector<DWORD> peers;
  std::string prefix = ProcessLeafPrefix();
  DWORD self = static_cast<DWORD>(getpid());
  auto take = [&](const std::string& leaf) {
    if (leaf.compare(0, prefix.size(), prefix) != 0) return;
    std::string rest = leaf.substr(prefix.size());
    if (rest.size() <= 5 || rest.compare(rest.size() - 5, 5, ".sock") != 0) return;
    rest.resize(rest.size() - 5);
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos || rest.size() > 9) return;
    DWORD id = static_cast<DWORD>(std::stoul(rest));
    if (id != self && std::find(peers.begin(), peers.end(), id) == peers.end()) peers.push_back(id);
  };
  std::string folder = InstanceChannelFolder();
  if (!folder.empty()) {
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) take(e->d_name);
      closedir(d);
    }
  }
  // Endpoints under abstract names (a folder too deep for socket paths).
  std::ifstream sockets("/proc/net/unix");
  std::string line;
  while (std::getline(sockets, line)) {
    size_t at = line.find(" @" + prefix);
    if (at != std::string::npos) take(line.substr(at + 2));
  }
  return peers;
}

}  // namespace vrplat
