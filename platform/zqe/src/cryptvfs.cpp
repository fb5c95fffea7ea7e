// The encrypting layer under SQLite (cryptvfs.h). Registered as the process's default VFS
// when the engine loads, so every connection of the engine (a table's own, the statements'
// attachments, the restructure's copies) reads and writes a registered table encrypted
// without being told.
//
// Header: "VRZQE-ENCRYPTED\0", u32 version (2; 1 in files of earlier builds), u32 header size
// (a multiple of 4096), u32 page size (4096), u32 reserved bytes per page (40), u32 slot
// count, u32 slot capacity, from byte 40 (version 2) the file's 16-byte identity, then from
// byte 64 the slots of 128 bytes. SQLite's page n (from 1) is at header size + (n-1) * 4096.
// A page is sealed over its first 4056 bytes with the page number and the file's identity as
// associated data, so that no page of another file of the same key (a copy made by the
// engine shares it) passes for one of this file; pages in the log and the journal are sealed
// with the identity alone (SQLite seals them again when it copies them into the table). A
// version 1 file seals without the identity.
#include "cryptvfs.h"

#include <fcntl.h>
#include <limits.h>
#include <sodium.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "vrplat/lebytes.h"

namespace zqe {

namespace {

constexpr char kMagic[16] = "VRZQE-ENCRYPTED";
constexpr uint32_t kVersion = 2, kVersionWithoutId = 1;
constexpr size_t kIdAt = 40, kIdSize = 16;
constexpr uint32_t kHeaderFixed = 64, kSlotSize = 128, kHeaderUnit = 4096;
constexpr uint32_t kSealed = kCryptPageSize - kCryptReserve;
// The most slots a header may claim: a damaged header must not make the layer read megabytes.
constexpr uint32_t kMaxSlots = 4096;

using vrplat::le::Get32;
using vrplat::le::Get64;
using vrplat::le::Put32;
using vrplat::le::Put64;

uint32_t HeaderSizeFor(uint32_t capacity) {
  uint64_t bytes = kHeaderFixed + uint64_t(capacity) * kSlotSize;
  return uint32_t((bytes + kHeaderUnit - 1) / kHeaderUnit * kHeaderUnit);
}

void EncodeSlot(const KeySlot& s, uint8_t* p) {
  std::memset(p, 0, kSlotSize);
  Put32(p, s.num);
  Put32(p + 4, s.kdf);
  Put64(p + 8, s.ops);
  Put64(p + 16, s.mem);
  std::memcpy(p + 24, s.salt, 16);
  std::memcpy(p + 40, s.nonce, 24);
  std::memcpy(p + 64, s.wrapped, 48);
  std::memcpy(p + 112, s.extra, 16);
}

KeySlot DecodeSlot(const uint8_t* p) {
  KeySlot s;
  s.num = Get32(p);
  s.kdf = Get32(p + 4);
  s.ops = Get64(p + 8);
  s.mem = Get64(p + 16);
  std::memcpy(s.salt, p + 24, 16);
  std::memcpy(s.nonce, p + 40, 24);
  std::memcpy(s.wrapped, p + 64, 48);
  std::memcpy(s.extra, p + 112, 16);
  return s;
}

// A header; `id` null for a version 1 file.
std::vector<uint8_t> EncodeHeader(uint32_t capacity, const std::vector<KeySlot>& slots, const uint8_t* id) {
  std::vector<uint8_t> h(HeaderSizeFor(capacity), 0);
  std::memcpy(h.data(), kMagic, 16);
  Put32(&h[16], id ? kVersion : kVersionWithoutId);
  if (id) std::memcpy(&h[kIdAt], id, kIdSize);
  Put32(&h[20], uint32_t(h.size()));
  Put32(&h[24], kCryptPageSize);
  Put32(&h[28], kCryptReserve);
  Put32(&h[32], uint32_t(slots.size()));
  Put32(&h[36], capacity);
  for (size_t i = 0; i < slots.size(); i++) EncodeSlot(slots[i], &h[kHeaderFixed + i * kSlotSize]);
  return h;
}

// The header's fixed part: its size and slot figures; false unless every figure is sound.
bool DecodeHeaderFixed(const uint8_t* h, uint32_t& size, uint32_t& count, uint32_t& capacity) {
  const uint32_t version = Get32(h + 16);
  if (std::memcmp(h, kMagic, 16) != 0 || (version != kVersion && version != kVersionWithoutId) ||
      Get32(h + 24) != kCryptPageSize ||
      Get32(h + 28) != kCryptReserve)
    return false;
  size = Get32(h + 20);
  count = Get32(h + 32);
  capacity = Get32(h + 36);
  return capacity <= kMaxSlots && count <= capacity && size == HeaderSizeFor(capacity);
}

// ---- Keys registered per file ----

struct Registration {
  FileKey key;
  uint32_t capacity;
  std::vector<KeySlot> initial;
  RightsKey rights{};
  bool hasRights = false;
};

Registration MakeRegistration(const FileKey& key, uint32_t capacity, const std::vector<KeySlot>& initial,
                              const RightsKey* rights) {
  Registration r{key, std::min(std::max(capacity, uint32_t(initial.size())), kMaxSlots), initial, {}, rights != nullptr};
  if (rights) r.rights = *rights;
  return r;
}

std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
std::map<std::string, Registration>& Registry() {
  static auto* r = new std::map<std::string, Registration>;  // lives as long as the process
  return *r;
}

// The name a file is known by: its folder's real path and its own name, so the engine's
// path and the one SQLite forms meet.
std::string Canonical(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  char real[PATH_MAX];
  if (!realpath(dir.c_str(), real)) return path;
  std::string out = real;
  return (out == "/" ? "" : out) + "/" + leaf;
}

bool Lookup(const std::string& path, Registration& out) {
  std::lock_guard<std::mutex> g(RegistryLock());
  auto it = Registry().find(Canonical(path));
  if (it == Registry().end()) return false;
  out = it->second;
  return true;
}

// ---- Page sealing ----

// What a page is sealed with besides its bytes: its number and the file's identity (none in a
// version 1 file).
struct PageAd {
  uint8_t bytes[8 + kIdSize];
  size_t size;
  PageAd(uint64_t pgno, const uint8_t* id) : size(id ? sizeof bytes : 8) {
    Put64(bytes, pgno);
    if (id) std::memcpy(bytes + 8, id, kIdSize);
  }
};

void SealPage(const uint8_t* in, uint8_t* out, uint64_t pgno, const FileKey& key, const uint8_t* id) {
  PageAd ad(pgno, id);
  uint8_t* nonce = out + kSealed;
  uint8_t* tag = nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(out, tag, nullptr, in, kSealed, ad.bytes, ad.size, nullptr,
                                                      nonce, key.data());
}

bool OpenPage(const uint8_t* in, uint8_t* out, uint64_t pgno, const FileKey& key, const uint8_t* id) {
  PageAd ad(pgno, id);
  const uint8_t* nonce = in + kSealed;
  const uint8_t* tag = nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(out, nullptr, in, kSealed, tag, ad.bytes, ad.size, nonce,
                                                          key.data()) != 0)
    return false;
  std::memset(out + kSealed, 0, kCryptReserve);
  return true;
}

// ---- The VFS ----

enum class Kind { Plain, Main, Log };  // Log: the write-ahead log or the rollback journal

struct CryptFile {
  sqlite3_file base;
  sqlite3_file* real;
  Kind kind;
  bool journal;     // a rollback journal (its pages sit 4 bytes into their records)
  uint64_t header;  // bytes in front of SQLite's first page
  FileKey key;
  bool hasId;       // the table file has an identity (version 2)
  uint8_t id[kIdSize];
};

const uint8_t* IdOf(const CryptFile* p) { return p->hasId ? p->id : nullptr; }

sqlite3_vfs* g_base = nullptr;

// A table file opened through the system's own file layer rather than as a plain
// descriptor. The locks this process's connections hold on the file are the process's, and
// closing any plain descriptor of it would give every one of them up (another process could
// then take the log from under a write); the layer keeps a descriptor that is closed while
// the file is locked open until those locks go.
class LayerFile {
 public:
  LayerFile(const std::string& path, bool write) {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs) return;
    memory_.resize(size_t(vfs->szOsFile));
    auto* f = reinterpret_cast<sqlite3_file*>(memory_.data());
    int outFlags = 0;
    const int flags = (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_MAIN_DB;
    if (vfs->xOpen(vfs, path.c_str(), f, flags, &outFlags) == SQLITE_OK && f->pMethods) file_ = f;
  }
  ~LayerFile() {
    if (file_) file_->pMethods->xClose(file_);
  }
  LayerFile(const LayerFile&) = delete;
  LayerFile& operator=(const LayerFile&) = delete;
  bool Open() const { return file_ != nullptr; }
  bool Read(void* buf, size_t n, sqlite3_int64 at) {
    return file_ && (n == 0 || file_->pMethods->xRead(file_, buf, int(n), at) == SQLITE_OK);
  }
  bool Write(const void* buf, size_t n, sqlite3_int64 at) {
    return file_ && file_->pMethods->xWrite(file_, buf, int(n), at) == SQLITE_OK &&
           file_->pMethods->xSync(file_, SQLITE_SYNC_NORMAL) == SQLITE_OK;
  }

 private:
  std::vector<char> memory_;
  sqlite3_file* file_ = nullptr;
};


CryptFile* Of(sqlite3_file* f) { return reinterpret_cast<CryptFile*>(f); }

int Close(sqlite3_file* f) {
  CryptFile* p = Of(f);
  int rc = p->real->pMethods ? p->real->pMethods->xClose(p->real) : SQLITE_OK;
  sodium_memzero(p->key.data(), p->key.size());
  return rc;
}

int ReadMain(CryptFile* p, uint8_t* out, int amount, sqlite3_int64 offset) {
  uint8_t raw[kCryptPageSize], plain[kCryptPageSize];
  bool shortRead = false;
  int done = 0;
  while (done < amount) {
    uint64_t at = uint64_t(offset) + uint64_t(done);
    uint64_t page = at / kCryptPageSize, within = at % kCryptPageSize;
    int take = int(std::min<uint64_t>(kCryptPageSize - within, uint64_t(amount - done)));
    int rc = p->real->pMethods->xRead(p->real, raw, kCryptPageSize, sqlite3_int64(p->header + page * kCryptPageSize));
    if (rc == SQLITE_IOERR_SHORT_READ) {
      std::memset(out + done, 0, size_t(amount - done));  // past the end: nothing there
      shortRead = true;
      break;
    }
    if (rc != SQLITE_OK) return rc;
    if (!OpenPage(raw, plain, page + 1, p->key, IdOf(p))) return SQLITE_IOERR_DATA;
    std::memcpy(out + done, plain + within, size_t(take));
    done += take;
  }
  sodium_memzero(plain, sizeof plain);
  return shortRead ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

// Where a log's page image starts inside a read or write, or -1: a page alone, or (in the
// write-ahead log) a frame of its 24-byte header and the page.
int LogPageAt(const CryptFile* p, int amount, sqlite3_int64 offset) {
  if (amount == int(kCryptPageSize)) return p->journal && offset % 8 != 4 ? -1 : 0;
  if (!p->journal && amount == int(kCryptPageSize) + 24) return 24;
  return -1;
}

int Read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  CryptFile* p = Of(f);
  if (p->kind == Kind::Main) return ReadMain(p, static_cast<uint8_t*>(buf), amount, offset);
  int rc = p->real->pMethods->xRead(p->real, buf, amount, offset);
  int at = p->kind == Kind::Log ? LogPageAt(p, amount, offset) : -1;
  if (rc != SQLITE_OK || at < 0) return rc;
  uint8_t* page = static_cast<uint8_t*>(buf) + at;
  uint8_t plain[kCryptPageSize];
  if (!OpenPage(page, plain, 0, p->key, IdOf(p))) return SQLITE_IOERR_DATA;
  std::memcpy(page, plain, kCryptPageSize);
  sodium_memzero(plain, sizeof plain);
  return SQLITE_OK;
}

int Write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  CryptFile* p = Of(f);
  const uint8_t* in = static_cast<const uint8_t*>(buf);
  if (p->kind == Kind::Main) {
    uint8_t sealed[kCryptPageSize];
    // SQLite writes a table's pages whole; anything else would break the sealing.
    if (offset % kCryptPageSize != 0 || amount % int(kCryptPageSize) != 0) return SQLITE_IOERR_WRITE;
    for (int done = 0; done < amount; done += int(kCryptPageSize)) {
      uint64_t page = uint64_t(offset + done) / kCryptPageSize;
      // The first page says how many bytes each page keeps free: the seal needs them all.
      if (page == 0 && in[20] != kCryptReserve) return SQLITE_IOERR_WRITE;
      SealPage(in + done, sealed, page + 1, p->key, IdOf(p));
      int rc = p->real->pMethods->xWrite(p->real, sealed, int(kCryptPageSize),
                                         sqlite3_int64(p->header + page * kCryptPageSize));
      if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }
  int at = p->kind == Kind::Log ? LogPageAt(p, amount, offset) : -1;
  if (at < 0) return p->real->pMethods->xWrite(p->real, buf, amount, offset);
  std::vector<uint8_t> out(in, in + amount);
  SealPage(in + at, out.data() + at, 0, p->key, IdOf(p));
  return p->real->pMethods->xWrite(p->real, out.data(), amount, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  CryptFile* p = Of(f);
  return p->real->pMethods->xTruncate(p->real, size + sqlite3_int64(p->kind == Kind::Main ? p->header : 0));
}
int Sync(sqlite3_file* f, int flags) { return Of(f)->real->pMethods->xSync(Of(f)->real, flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  CryptFile* p = Of(f);
  int rc = p->real->pMethods->xFileSize(p->real, size);
  if (rc == SQLITE_OK && p->kind == Kind::Main)
    *size = *size > sqlite3_int64(p->header) ? *size - sqlite3_int64(p->header) : 0;
  return rc;
}
int Lock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xLock(Of(f)->real, level); }
int Unlock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xUnlock(Of(f)->real, level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out); }
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, arg);
}
int SectorSize(sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); }
int DeviceCharacteristics(sqlite3_file* f) { return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Of(f)->real->pMethods->xShmMap(Of(f)->real, region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->real->pMethods->xShmLock(Of(f)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Of(f)->real->pMethods->xShmBarrier(Of(f)->real); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, deleteFlag); }
// Mapped pages would be the sealed bytes: an encrypted file is always read through xRead.
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  CryptFile* p = Of(f);
  if (p->kind != Kind::Plain) return *out = nullptr, SQLITE_OK;
  return p->real->pMethods->xFetch(p->real, offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  CryptFile* p = Of(f);
  if (p->kind != Kind::Plain) return SQLITE_OK;
  return p->real->pMethods->xUnfetch(p->real, offset, page);
}

const sqlite3_io_methods kMethods = {3,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};
// The same for a file whose own methods stop at version 1 or 2.
const sqlite3_io_methods kMethods1 = {1,
                                      Close,
                                      Read,
                                      Write,
                                      Truncate,
                                      Sync,
                                      FileSize,
                                      Lock,
                                      Unlock,
                                      CheckReservedLock,
                                      FileControl,
                                      SectorSize,
                                      DeviceCharacteristics,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};

int RawRead(sqlite3_file* real, void* buf, int amount, sqlite3_int64 offset) {
  return real->pMethods->xRead(real, buf, amount, offset);
}

// Takes up the header of an encrypted file that is opened, or writes it into a new one.
int StartMain(CryptFile* p, const Registration& reg, int flags) {
  sqlite3_int64 size = 0;
  int rc = p->real->pMethods->xFileSize(p->real, &size);
  if (rc != SQLITE_OK) return rc;
  if (size == 0) {
    if (flags & SQLITE_OPEN_READONLY) return SQLITE_CANTOPEN;
    randombytes_buf(p->id, kIdSize);  // every new file is a file of its own
    p->hasId = true;
    std::vector<uint8_t> h = EncodeHeader(reg.capacity, reg.initial, p->id);
    p->header = h.size();
    return p->real->pMethods->xWrite(p->real, h.data(), int(h.size()), 0);
  }
  uint8_t fixed[kHeaderFixed];
  uint32_t hsize, count, capacity;
  if (RawRead(p->real, fixed, sizeof fixed, 0) != SQLITE_OK) return SQLITE_IOERR_READ;
  if (std::memcmp(fixed, kMagic, 16) != 0) {
    p->kind = Kind::Plain;  // a plain file that took the place of an encrypted one
    return SQLITE_OK;
  }
  if (!DecodeHeaderFixed(fixed, hsize, count, capacity) || uint64_t(size) < hsize) return SQLITE_NOTADB;
  p->header = hsize;
  p->hasId = Get32(fixed + 16) == kVersion;
  if (p->hasId) std::memcpy(p->id, fixed + kIdAt, kIdSize);
  return SQLITE_OK;
}

// The identity of the table file at `path` for its log and journal; false for a version 1
// file (or none yet).
bool FileIdOf(const char* path, uint8_t* id) {
  LayerFile file(path, false);
  uint8_t fixed[kHeaderFixed];
  uint32_t size, count, capacity;
  bool ok = file.Read(fixed, sizeof fixed, 0) && DecodeHeaderFixed(fixed, size, count, capacity) &&
            Get32(fixed + 16) == kVersion;
  if (ok) std::memcpy(id, fixed + kIdAt, kIdSize);
  return ok;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  CryptFile* p = Of(f);
  std::memset(p, 0, sizeof *p);
  p->real = reinterpret_cast<sqlite3_file*>(p + 1);
  int rc = g_base->xOpen(g_base, name, p->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  p->base.pMethods = p->real->pMethods->iVersion >= 3 ? &kMethods : &kMethods1;
  Registration reg;
  if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
    if (Lookup(name, reg)) {
      p->kind = Kind::Main;
      p->key = reg.key;
      rc = StartMain(p, reg, flags);
    } else {
      // An encrypted file nobody gave the key of is not opened as if it were plain.
      char head[16] = {};
      if (RawRead(p->real, head, sizeof head, 0) == SQLITE_OK && std::memcmp(head, kMagic, 16) == 0)
        rc = SQLITE_CANTOPEN;
    }
  } else if (name && (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL))) {
    if (Lookup(sqlite3_filename_database(name), reg)) {
      p->kind = Kind::Log;
      p->journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
      p->key = reg.key;
      p->hasId = FileIdOf(sqlite3_filename_database(name), p->id);
    }
  }
  if (rc != SQLITE_OK) {
    p->real->pMethods->xClose(p->real);
    p->base.pMethods = nullptr;
  }
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int sync) { return g_base->xDelete(g_base, name, sync); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_base->xFullPathname(g_base, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_base->xDlError(g_base, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* name))(void) { return g_base->xDlSym(g_base, h, name); }
void DlClose(sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_base->xGetLastError(g_base, n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_base->xCurrentTimeInt64(g_base, out); }
int SetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
  return g_base->xSetSystemCall(g_base, name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs*, const char* name) { return g_base->xGetSystemCall(g_base, name); }
const char* NextSystemCall(sqlite3_vfs*, const char* name) { return g_base->xNextSystemCall(g_base, name); }

sqlite3_vfs g_vfs;

// Installed when the engine loads, before its first connection.
const bool g_installed = [] {
  if (sodium_init() < 0) std::abort();  // no randomness for keys and nonces: nothing may be sealed
  g_base = sqlite3_vfs_find(nullptr);
  if (!g_base) return false;
  g_vfs = sqlite3_vfs{3,
                      int(sizeof(CryptFile)) + g_base->szOsFile,
                      g_base->mxPathname,
                      nullptr,
                      "zqe-crypt",
                      nullptr,
                      Open,
                      Delete,
                      Access,
                      FullPathname,
                      DlOpen,
                      DlError,
                      DlSym,
                      DlClose,
                      Randomness,
                      Sleep,
                      CurrentTime,
                      GetLastError,
                      CurrentTimeInt64,
                      SetSystemCall,
                      GetSystemCall,
                      NextSystemCall};
  return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
}();

}  // namespace

bool IsEncryptedHead(const unsigned char* head, size_t n) { return n >= 16 && std::memcmp(head, kMagic, 16) == 0; }

bool IsEncryptedFile(const std::string& path) {
  LayerFile file(path, false);
  unsigned char head[16] = {};
  return file.Read(head, sizeof head, 0) && IsEncryptedHead(head, sizeof head);
}

FileKey NewFileKey() {
  FileKey k;
  randombytes_buf(k.data(), k.size());
  return k;
}

void RegisterFileKey(const std::string& path, const FileKey& key, uint32_t capacity,
                     const std::vector<KeySlot>& initial, const RightsKey* rights) {
  std::lock_guard<std::mutex> g(RegistryLock());
  Registry()[Canonical(path)] = MakeRegistration(key, capacity, initial, rights);
}

void SetRightsKey(const std::string& path, const RightsKey& rights) {
  std::lock_guard<std::mutex> g(RegistryLock());
  auto it = Registry().find(Canonical(path));
  if (it == Registry().end()) return;
  it->second.rights = rights;
  it->second.hasRights = true;
}

bool RightsKeyOf(const std::string& path, RightsKey& rights) {
  Registration r;
  if (!Lookup(path, r) || !r.hasRights) return false;
  rights = r.rights;
  return true;
}

std::map<std::string, Registration>& Planned() {
  static auto* r = new std::map<std::string, Registration>;
  return *r;
}

void PlanFileKey(const std::string& path, const FileKey& key, uint32_t capacity, const std::vector<KeySlot>& initial,
                 const RightsKey* rights) {
  std::lock_guard<std::mutex> g(RegistryLock());
  Planned()[Canonical(path)] = MakeRegistration(key, capacity, initial, rights);
}

bool TakePlannedKey(const std::string& path, const std::string& work) {
  std::lock_guard<std::mutex> g(RegistryLock());
  std::string p = Canonical(path), w = Canonical(work);
  auto it = Planned().find(p);
  if (it == Planned().end()) {
    Registry().erase(p);
    Registry().erase(w);
    return false;
  }
  Registry()[p] = it->second;
  Registry()[w] = it->second;
  Planned().erase(it);
  return true;
}

void DropPlannedKey(const std::string& path) {
  std::lock_guard<std::mutex> g(RegistryLock());
  Planned().erase(Canonical(path));
}

bool FileKeyOf(const std::string& path, FileKey& key) {
  Registration r;
  if (!Lookup(path, r)) return false;
  key = r.key;
  return true;
}

void ForgetFileKey(const std::string& path) {
  std::lock_guard<std::mutex> g(RegistryLock());
  Registry().erase(Canonical(path));
}

void MoveFileKey(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> g(RegistryLock());
  auto it = Registry().find(Canonical(from));
  if (it == Registry().end()) {
    Registry().erase(Canonical(to));  // a plain file now
    return;
  }
  Registration r = it->second;
  Registry().erase(it);
  r.initial.clear();
  Registry()[Canonical(to)] = r;
}

bool ReadKeySlots(const std::string& path, std::vector<KeySlot>& slots, uint32_t* capacityOut) {
  slots.clear();
  LayerFile file(path, false);
  uint8_t fixed[kHeaderFixed];
  uint32_t size, count, capacity;
  bool ok = file.Read(fixed, sizeof fixed, 0) && DecodeHeaderFixed(fixed, size, count, capacity);
  std::vector<uint8_t> bytes(ok ? size_t(count) * kSlotSize : 0);
  ok = ok && file.Read(bytes.data(), bytes.size(), kHeaderFixed);
  if (!ok) return false;
  for (uint32_t i = 0; i < count; i++) slots.push_back(DecodeSlot(&bytes[size_t(i) * kSlotSize]));
  if (capacityOut) *capacityOut = capacity;
  return true;
}

bool WriteKeySlots(const std::string& path, const std::vector<KeySlot>& slots) {
  LayerFile file(path, true);
  uint8_t fixed[kHeaderFixed];
  uint32_t size, count, capacity;
  bool ok = file.Read(fixed, sizeof fixed, 0) && DecodeHeaderFixed(fixed, size, count, capacity);
  // More slots than the header was made for take the rest of its bytes (its pages stay put).
  if (ok && slots.size() > capacity) capacity = std::min((size - kHeaderFixed) / kSlotSize, kMaxSlots);
  ok = ok && slots.size() <= capacity;
  if (ok) {
    std::vector<uint8_t> h = EncodeHeader(capacity, slots, Get32(fixed + 16) == kVersion ? fixed + kIdAt : nullptr);
    ok = file.Write(h.data(), h.size(), 0);
  }
  return ok;
}

}  // namespace zqe
