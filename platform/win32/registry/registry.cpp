// The registry calls over the tree of regstore.h, kept in $VANDREL_HOME/registry.txt.
//
// Every change is made under an advisory lock on registry.txt.lock: the file is read again
// when another process replaced it since this one read it, the change is applied, and the
// whole tree is written to a new file which is flushed and renamed over the old one. Calls
// that only read look at the file's identity (inode, size, times) and read it again when it
// changed. A file that cannot be parsed is reported once on stderr and never written: every
// call then answers ERROR_REGISTRY_CORRUPT until the file is repaired or removed.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "regstore.h"
#include "win32/errors.h"
#include "vrplat/hostpath.h"
#include "win32/registry.h"
#include "win32/time.h"

using vrreg::Key;
using vrreg::Tree;
using vrreg::Value;

namespace {

const DWORD kFirstRoot = 0x80000000UL;
const size_t kMaxKeyName = 255;
const size_t kMaxValueName = 16383;
const DWORD kFirstHandle = 0x1000;
const DWORD kLastHandle = 0x7FFFF000;

// The 32-bit value of a key handle. A handle is its 32-bit value zero- or sign-extended (the
// predefined keys are sign-extended, as on 64-bit Windows; a handle read back from a 32-bit
// field may be either); any other pointer-sized value names no key.
bool HandleValue(HKEY handle, DWORD& value) {
  ULONG_PTR bits = (ULONG_PTR)handle;
  value = static_cast<DWORD>(bits);
  ULONG_PTR high = bits >> 32;
  return high == 0 || (high == 0xFFFFFFFFu && (value & 0x80000000u) != 0);
}

// What identifies one version of the file: a rename puts a new inode in place, and any
// rewrite in place changes the size or the times.
struct FileId {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};

  static FileId Of(const struct stat& st) {
    FileId id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;
    return id;
  }
  bool operator==(const FileId& o) const {
    if (exists != o.exists) return false;
    return !exists ||
           (dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
            mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec);
  }
};

struct OpenKey {
  std::shared_ptr<Key> node;
  REGSAM access = 0;
};

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Splits a subkey path at its backslashes. A path that begins with a backslash is refused;
// empty names between separators (and a trailing separator) are skipped.
LONG SplitPath(const char* subKey, std::vector<std::string>& parts) {
  parts.clear();
  if (!subKey) return ERROR_SUCCESS;
  if (*subKey == '\\') return ERROR_BAD_PATHNAME;
  const char* p = subKey;
  while (*p) {
    const char* q = p;
    while (*q && *q != '\\') ++q;
    if (q > p) {
      if ((size_t)(q - p) > kMaxKeyName) return ERROR_INVALID_PARAMETER;
      parts.emplace_back(p, q);
    }
    p = *q ? q + 1 : q;
  }
  return ERROR_SUCCESS;
}

std::shared_ptr<Key> Walk(const std::shared_ptr<Key>& from, const std::vector<std::string>& parts) {
  std::shared_ptr<Key> key = from;
  for (const std::string& name : parts) {
    auto it = key->subkeys.find(vrreg::FoldName(name));
    if (it == key->subkeys.end()) return nullptr;
    key = it->second;
  }
  return key;
}

void CopyText(const std::string& text, LPSTR out) {
  memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

void SetFileTime(PFILETIME out, uint64_t t) {
  if (!out) return;
  out->dwLowDateTime = (DWORD)(t & 0xFFFFFFFFu);
  out->dwHighDateTime = (DWORD)(t >> 32);
}

class Registry {
 public:
  std::mutex mu;

  // Brings the tree up to date with the file; answers the state of the registry.
  LONG Refresh() {
    if (path_.empty()) path_ = vrreg::FilePathFromHome(vrplat::VandrelHome());
    FileId now;
    struct stat st;
    if (stat(path_.c_str(), &st) == 0) {
      now = FileId::Of(st);
    } else if (errno != ENOENT) {
      return IoFailure("cannot be examined", errno);
    }
    if (loaded_ && now == id_) return state_;
    return Load();
  }

  // Runs a change under the file lock on an up-to-date tree and writes the file when the
  // change sets `dirty`. When the write fails, the tree goes back to what the file holds.
  template <class Op>
  LONG Change(Op op) {
    if (path_.empty()) path_ = vrreg::FilePathFromHome(vrplat::VandrelHome());
    if (!MakeFolders(FolderOf(path_))) return IoFailure("cannot be made (its folder cannot be created)", errno);
    std::string lockPath = path_ + ".lock";
    int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) return IoFailure("cannot be locked", errno);
    while (flock(lockFd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        int err = errno;
        close(lockFd);
        return IoFailure("cannot be locked", err);
      }
    }
    LONG result = Refresh();
    if (result == ERROR_SUCCESS) {
      bool dirty = false;
      result = op(dirty);
      if (dirty) {
        LONG saved = Save();
        if (saved != ERROR_SUCCESS) {
          loaded_ = false;
          Load();
          result = saved;
        }
      }
    }
    flock(lockFd, LOCK_UN);
    close(lockFd);
    return result;
  }

  // The key of a handle on the current tree.
  LONG Resolve(HKEY handle, std::shared_ptr<Key>& key) {
    DWORD value;
    if (!HandleValue(handle, value)) return ERROR_INVALID_HANDLE;
    if (value >= kFirstRoot && value < kFirstRoot + vrreg::kHiveCount) {
      key = tree_.roots[value - kFirstRoot];
      return ERROR_SUCCESS;
    }
    auto it = handles_.find(value);
    if (it == handles_.end()) return ERROR_INVALID_HANDLE;
    key = it->second.node;
    return key->deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
  }

  HKEY NewHandle(const std::shared_ptr<Key>& key, REGSAM access) {
    while (handles_.count(nextHandle_)) Advance();
    DWORD value = nextHandle_;
    Advance();
    handles_[value] = OpenKey{key, access};
    return (HKEY)(ULONG_PTR)value;
  }

  LONG Close(HKEY handle) {
    DWORD value;
    if (!HandleValue(handle, value)) return ERROR_INVALID_HANDLE;
    if (value >= kFirstRoot && value < kFirstRoot + vrreg::kHiveCount) return ERROR_SUCCESS;
    return handles_.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  }

  // Forgets everything, as at the start of a process, and reads the file.
  void Reload() {
    handles_.clear();
    tree_ = Tree();
    loaded_ = false;
    corruptReported_ = false;
    ioReported_ = false;
    path_ = vrreg::FilePathFromHome(vrplat::VandrelHome());
    Load();
  }

  std::string Path() {
    if (path_.empty()) path_ = vrreg::FilePathFromHome(vrplat::VandrelHome());
    return path_;
  }

 private:
  void Advance() { nextHandle_ = nextHandle_ >= kLastHandle ? kFirstHandle : nextHandle_ + 4; }

  LONG IoFailure(const char* what, int err) {
    loaded_ = false;
    state_ = ERROR_REGISTRY_IO_FAILED;
    if (!ioReported_) {
      fprintf(stderr, "registry: the file %s %s: %s\n", path_.c_str(), what, strerror(err));
      ioReported_ = true;
    }
    return ERROR_REGISTRY_IO_FAILED;
  }

  LONG Load() {
    Tree fresh;
    FileId fid;
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) return IoFailure("cannot be opened", errno);
    } else {
      struct stat st;
      std::string text;
      bool ok = fstat(fd, &st) == 0;
      if (ok) {
        fid = FileId::Of(st);
        char buf[65536];
        for (;;) {
          ssize_t n = read(fd, buf, sizeof buf);
          if (n > 0) {
            text.append(buf, (size_t)n);
          } else if (n == 0) {
            break;
          } else if (errno != EINTR) {
            ok = false;
            break;
          }
        }
      }
      int err = errno;
      close(fd);
      if (!ok) return IoFailure("cannot be read", err);
      std::string why;
      if (!vrreg::ReadTree(text, fresh, why)) {
        loaded_ = true;
        id_ = fid;
        state_ = ERROR_REGISTRY_CORRUPT;
        if (!corruptReported_ || !(corruptId_ == fid)) {
          fprintf(stderr,
                  "registry: the file %s is damaged (%s); it is left as it is, and registry calls "
                  "fail until it is repaired or removed\n",
                  path_.c_str(), why.c_str());
          corruptReported_ = true;
          corruptId_ = fid;
        }
        return ERROR_REGISTRY_CORRUPT;
      }
    }
    Rebind(fresh);
    tree_ = std::move(fresh);
    id_ = fid;
    loaded_ = true;
    state_ = ERROR_SUCCESS;
    ioReported_ = false;
    return ERROR_SUCCESS;
  }

  // Points the open handles at the same keys of a freshly read tree; keys that are gone
  // (another process deleted them) leave their handles on a deleted key.
  void Rebind(Tree& fresh) {
    std::unordered_map<Key*, std::shared_ptr<Key>> moved;
    for (auto& [value, open] : handles_) {
      Key* old = open.node.get();
      if (old->deleted || moved.count(old)) continue;
      std::vector<std::string> names;
      Key* k = old;
      for (; k->parent; k = k->parent) names.push_back(k->name);
      std::shared_ptr<Key> now = fresh.roots[k->hive];
      for (auto it = names.rbegin(); now && it != names.rend(); ++it) {
        auto sub = now->subkeys.find(vrreg::FoldName(*it));
        now = sub == now->subkeys.end() ? nullptr : sub->second;
      }
      moved[old] = now;
    }
    for (auto& [value, open] : handles_) {
      auto it = moved.find(open.node.get());
      if (it != moved.end() && it->second) open.node = it->second;
    }
    for (auto& [old, now] : moved) {
      if (now) continue;
      old->deleted = true;
      old->parent = nullptr;
      old->subkeys.clear();
      old->values.clear();
    }
  }

  LONG Save() {
    std::string text = vrreg::WriteTree(tree_);
    std::string tmp = path_ + ".new";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return WriteFailure(tmp, errno);
    // The file holds the user's secrets (a generated table password, say): only the user
    // reads it, whatever mode a work file left behind had.
    if (fchmod(fd, 0600) != 0) {
      int err = errno;
      close(fd);
      return WriteFailure(tmp, err);
    }
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int err = n < 0 ? errno : ENOSPC;
        close(fd);
        return WriteFailure(tmp, err);
      }
      done += (size_t)n;
    }
    if (fsync(fd) != 0) {
      int err = errno;
      close(fd);
      return WriteFailure(tmp, err);
    }
    if (close(fd) != 0) return WriteFailure(tmp, errno);
    if (rename(tmp.c_str(), path_.c_str()) != 0) return WriteFailure(tmp, errno);
    int dirFd = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
    struct stat st;
    if (stat(path_.c_str(), &st) == 0) id_ = FileId::Of(st);
    return ERROR_SUCCESS;
  }

  LONG WriteFailure(const std::string& tmp, int err) {
    unlink(tmp.c_str());
    fprintf(stderr, "registry: the file %s cannot be written: %s; the change is dropped\n", path_.c_str(),
            strerror(err));
    return ERROR_REGISTRY_IO_FAILED;
  }

  std::string path_;
  Tree tree_;
  bool loaded_ = false;
  FileId id_;
  LONG state_ = ERROR_SUCCESS;
  bool corruptReported_ = false;
  FileId corruptId_;
  bool ioReported_ = false;
  std::unordered_map<DWORD, OpenKey> handles_;
  DWORD nextHandle_ = kFirstHandle;
};

// Made on first use and never destroyed, so that library entries and exit code of other
// libraries can use the registry whatever the order of load and unload.
Registry& Reg() {
  static Registry* registry = new Registry;
  return *registry;
}

// Finds or makes the keys of a path below a key; `made` tells whether the last one is new.
std::shared_ptr<Key> MakePath(const std::shared_ptr<Key>& from, const std::vector<std::string>& parts,
                              const std::string& keyClass, bool& made) {
  std::shared_ptr<Key> key = from;
  made = false;
  for (const std::string& name : parts) {
    std::string fold = vrreg::FoldName(name);
    auto it = key->subkeys.find(fold);
    if (it != key->subkeys.end()) {
      key = it->second;
      made = false;
      continue;
    }
    auto sub = std::make_shared<Key>();
    sub->name = name;
    sub->parent = key.get();
    sub->lastWrite = vrreg::NowFileTime();
    key->subkeys[fold] = sub;
    key->lastWrite = sub->lastWrite;
    key = sub;
    made = true;
  }
  if (made) key->keyClass = keyClass;
  return key;
}

void StoreValue(Key& key, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  std::string bytes = size ? std::string((const char*)data, size) : std::string();
  if (Value* v = key.FindValue(name)) {
    v->type = type;
    v->data = std::move(bytes);
  } else {
    key.values.push_back(Value{name, type, std::move(bytes)});
  }
  key.lastWrite = vrreg::NowFileTime();
}

}  // namespace

namespace vrreg {

// Last-write times come from the system clock, which tests can set.
uint64_t NowFileTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (uint64_t)now.dwHighDateTime << 32 | now.dwLowDateTime;
}

std::string FilePathFromHome(const std::string& home) {
  std::string path = home;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path + "/registry.txt";
}

// The key an open handle names, with what other processes wrote read in first; the caller holds
// the lock.
LONG OpenNode(Registry& reg, HKEY key, std::shared_ptr<Key>& node) {
  LONG r = reg.Refresh();
  if (r != ERROR_SUCCESS) return r;
  return reg.Resolve(key, node);
}

// The existing key that a path names below an open key; the caller holds the lock.
LONG FindSubKey(Registry& reg, HKEY key, const std::vector<std::string>& parts, std::shared_ptr<Key>& node) {
  std::shared_ptr<Key> from;
  if (LONG r = OpenNode(reg, key, from); r != ERROR_SUCCESS) return r;
  node = Walk(from, parts);
  return node ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

}  // namespace vrreg

WINBASEAPI LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> parts;
  LONG r = SplitPath(subKey, parts);
  if (r != ERROR_SUCCESS) return r;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::shared_ptr<Key> found;
  if ((r = FindSubKey(reg, key, parts, found)) != ERROR_SUCCESS) return r;
  *result = reg.NewHandle(found, access);
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!subKey || !*subKey) {
    // The key itself: the same handle comes back.
    Registry& reg = Reg();
    std::lock_guard<std::mutex> lock(reg.mu);
    std::shared_ptr<Key> node;
    LONG r = OpenNode(reg, key, node);
    *result = r == ERROR_SUCCESS ? key : nullptr;
    return r;
  }
  return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

WINBASEAPI LONG WINAPI RegOpenCurrentUser(REGSAM access, PHKEY result) {
  return RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, access, result);
}

WINBASEAPI LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                       REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                       LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (options & (REG_OPTION_CREATE_LINK | REG_OPTION_BACKUP_RESTORE)) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  LONG r = SplitPath(subKey, parts);
  if (r != ERROR_SUCCESS) return r;
  std::string cls = keyClass ? keyClass : "";
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::shared_ptr<Key> target;
  bool made = false;
  r = reg.Change([&](bool& dirty) {
    std::shared_ptr<Key> from;
    LONG rr = reg.Resolve(key, from);
    if (rr != ERROR_SUCCESS) return rr;
    target = MakePath(from, parts, cls, made);
    dirty = made;
    return (LONG)ERROR_SUCCESS;
  });
  if (r != ERROR_SUCCESS) return r;
  *result = reg.NewHandle(target, access);
  if (disposition) *disposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  if (!subKey || !*subKey) return RegOpenKeyA(key, subKey, result);
  return RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

WINBASEAPI LONG WINAPI RegCloseKey(HKEY key) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.Close(key);
}

WINBASEAPI LONG WINAPI RegFlushKey(HKEY key) {
  // Every change is on disk when its call returns; only the handle is checked.
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::shared_ptr<Key> node;
  return OpenNode(reg, key, node);
}

WINBASEAPI LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                        LPDWORD dataSize) {
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::shared_ptr<Key> node;
  if (LONG r = OpenNode(reg, key, node); r != ERROR_SUCCESS) return r;
  const Value* v = node->FindValue(valueName ? valueName : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  DWORD size = (DWORD)v->data.size();
  if (type) *type = v->type;
  if (data) {
    if (*dataSize < size) {
      *dataSize = size;
      return ERROR_MORE_DATA;
    }
    if (size) memcpy(data, v->data.data(), size);
  }
  if (dataSize) *dataSize = size;
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                      DWORD dataSize) {
  if (!data && dataSize) return ERROR_NOACCESS;
  std::string name = valueName ? valueName : "";
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.Change([&](bool& dirty) {
    std::shared_ptr<Key> node;
    LONG r = reg.Resolve(key, node);
    if (r != ERROR_SUCCESS) return r;
    StoreValue(*node, name, type, data, dataSize);
    dirty = true;
    return (LONG)ERROR_SUCCESS;
  });
}

WINBASEAPI LONG WINAPI RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  LONG r = SplitPath(subKey, parts);
  if (r != ERROR_SUCCESS) return r;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::shared_ptr<Key> node;
  if ((r = FindSubKey(reg, key, parts, node)) != ERROR_SUCCESS) return r;
  // A key without a default value answers an empty text.
  const Value* v = node->FindValue("");
  if (v && v->type != REG_SZ && v->type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  std::string text = v ? v->data : std::string(1, '\0');
  LONG size = (LONG)text.size();
  if (data) {
    if (*dataSize < size) {
      *dataSize = size;
      return ERROR_MORE_DATA;
    }
    memcpy(data, text.data(), text.size());
  }
  if (dataSize) *dataSize = size;
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize) {
  // The text's own length counts (with its zero); the size given is not used.
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  LONG r = SplitPath(subKey, parts);
  if (r != ERROR_SUCCESS) return r;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.Change([&](bool& dirty) {
    std::shared_ptr<Key> from;
    LONG rr = reg.Resolve(key, from);
    if (rr != ERROR_SUCCESS) return rr;
    bool made = false;
    std::shared_ptr<Key> node = MakePath(from, parts, "", made);
    StoreValue(*node, "", REG_SZ, (const BYTE*)data, (DWORD)strlen(data) + 1);
    dirty = true;
    return (LONG)ERROR_SUCCESS;
  });
}

WINBASEAPI LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  LONG r = SplitPath(subKey, parts);
  if (r != ERROR_SUCCESS) return r;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.Change([&](bool& dirty) {
    std::shared_ptr<Key> from;
    LONG rr = reg.Resolve(key, from);
    if (rr != ERROR_SUCCESS) return rr;
    std::shared_ptr<Key> target = Walk(from, parts);  // an empty path deletes the key itself
    if (!target) return (LONG)ERROR_FILE_NOT_FOUND;
    // Hives cannot be deleted, and a key goes only once its subkeys have gone.
    if (target->hive >= 0 || !target->subkeys.empty()) return (LONG)ERROR_ACCESS_DENIED;
    Key* parent = target->parent;
    target->deleted = true;
    target->parent = nullptr;
    parent->subkeys.erase(vrreg::FoldName(target->name));
    parent->lastWrite = vrreg::NowFileTime();
    dirty = true;
    return (LONG)ERROR_SUCCESS;
  });
}

WINBASEAPI LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
  std::string name = valueName ? valueName : "";
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.Change([&](bool& dirty) {
    std::shared_ptr<Key> node;
    LONG r = reg.Resolve(key, node);
    if (r != ERROR_SUCCESS) return r;
    Value* v = node->FindValue(name);
    if (!v) return (LONG)ERROR_FILE_NOT_FOUND;
    node->values.erase(node->values.begin() + (v - node->values.data()));
    node->lastWrite = vrreg::NowFileTime();
    dirty = true;
    return (LONG)ERROR_SUCCESS;
  });
}

WINBASEAPI LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                                     LPSTR keyClass, LPDWORD classSize, PFILETIME lastWriteTime) {
  if (!name || !nameSize || reserved || (keyClass && !classSize)) return ERROR_INVALID_PARAMETER;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::shared_ptr<Key> node;
  if (LONG r = OpenNode(reg, key, node); r != ERROR_SUCCESS) return r;
  if (index >= node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = node->subkeys.begin();
  std::advance(it, index);
  const Key& sub = *it->second;
  if (*nameSize < sub.name.size() + 1) return ERROR_MORE_DATA;
  if (keyClass && *classSize < sub.keyClass.size() + 1) return ERROR_MORE_DATA;
  CopyText(sub.name, name);
  *nameSize = (DWORD)sub.name.size();
  if (keyClass) CopyText(sub.keyClass, keyClass);
  if (classSize) *classSize = (DWORD)sub.keyClass.size();
  SetFileTime(lastWriteTime, sub.lastWrite);
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  DWORD size = nameSize;
  return RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
}

WINBASEAPI LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                                     LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (!valueName || !valueNameSize || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::shared_ptr<Key> node;
  if (LONG r = OpenNode(reg, key, node); r != ERROR_SUCCESS) return r;
  if (index >= node->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = node->values[index];
  if (*valueNameSize < v.name.size() + 1) return ERROR_MORE_DATA;
  CopyText(v.name, valueName);
  *valueNameSize = (DWORD)v.name.size();
  if (type) *type = v.type;
  DWORD size = (DWORD)v.data.size();
  if (data) {
    if (*dataSize < size) {
      *dataSize = size;
      return ERROR_MORE_DATA;
    }
    if (size) memcpy(data, v.data.data(), size);
  }
  if (dataSize) *dataSize = size;
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                                        LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                                        LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                        LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
  if (reserved || (keyClass && !classSize)) return ERROR_INVALID_PARAMETER;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  std::shared_ptr<Key> node;
  if (LONG r = OpenNode(reg, key, node); r != ERROR_SUCCESS) return r;
  if (keyClass) {
    if (*classSize < node->keyClass.size() + 1) {
      *classSize = (DWORD)node->keyClass.size();
      return ERROR_MORE_DATA;
    }
    CopyText(node->keyClass, keyClass);
  }
  if (classSize) *classSize = (DWORD)node->keyClass.size();
  size_t longestName = 0, longestClass = 0, longestValueName = 0, longestData = 0;
  for (const auto& [fold, sub] : node->subkeys) {
    longestName = std::max(longestName, sub->name.size());
    longestClass = std::max(longestClass, sub->keyClass.size());
  }
  for (const Value& v : node->values) {
    longestValueName = std::max(longestValueName, v.name.size());
    longestData = std::max(longestData, v.data.size());
  }
  if (subKeys) *subKeys = (DWORD)node->subkeys.size();
  if (maxSubKeyLength) *maxSubKeyLength = (DWORD)longestName;
  if (maxClassLength) *maxClassLength = (DWORD)longestClass;
  if (values) *values = (DWORD)node->values.size();
  if (maxValueNameLength) *maxValueNameLength = (DWORD)longestValueName;
  if (maxValueLength) *maxValueLength = (DWORD)longestData;
  if (securityDescriptorSize) *securityDescriptorSize = 0;  // keys are not secured
  SetFileTime(lastWriteTime, node->lastWrite);
  return ERROR_SUCCESS;
}

namespace vrplat {

void RegistryReload() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  reg.Reload();
}

std::string RegistryFilePath() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.Path();
}

}  // namespace vrplat
