// dBASE table and memo files: the header checked against the file's size, records read
// and written in place, appends that raise the header's count last, memo blocks in both
// the dBASE III and the dBASE IV form, and pack.
#define _FILE_OFFSET_BITS 64  // files past 2 GiB
#include "dbf.h"

#include "langdrv.h"

#include <fcntl.h>
#include <sys/file.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include "vrplat/lebytes.h"

namespace zqe::dbf {

namespace {

constexpr BYTE kEof = 0x1A;
constexpr DWORD kMaxMemo = 64u << 20;  // a memo larger than this is taken as damage

using vrplat::le::Get16;
using vrplat::le::Get32;
using vrplat::le::Put16;
using vrplat::le::Put32;

bool Known(BYTE version) {
  switch (version) {
    case 0x03:
    case 0x83:
    case 0x04:
    case 0x8B:
    case 0x05:
    case 0x8C:
    case 0xCB: return true;
    default: return false;
  }
}

bool FieldOk(const FieldDef& f) {
  switch (f.type) {
    case 'C': return f.length >= 1 && f.length <= 254 && f.decimals == 0;
    // Numbers as wide as the width byte holds: dBASE makes them of up to 20 digits, other
    // programs wider (24 with 15 decimals is a common default).
    case 'N':
    case 'F': return f.length >= 1 && f.decimals < f.length;
    case 'D': return f.length == 8;
    case 'L': return f.length == 1;
    case 'M':
    case 'B':
    case 'G': return f.length == 10;
    default: return false;
  }
}

bool FullWrite(int fd, const void* p, size_t n, off_t at) {
  const BYTE* b = static_cast<const BYTE*>(p);
  while (n) {
    ssize_t w = pwrite(fd, b, n, at);
    if (w <= 0) return false;
    b += w;
    n -= size_t(w);
    at += w;
  }
  return true;
}
bool FullRead(int fd, void* p, size_t n, off_t at) {
  BYTE* b = static_cast<BYTE*>(p);
  while (n) {
    ssize_t r = pread(fd, b, n, at);
    if (r <= 0) return false;
    b += r;
    n -= size_t(r);
    at += r;
  }
  return true;
}

void Today(Header& h) {
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  h.year = BYTE(tm.tm_year);
  h.month = BYTE(tm.tm_mon + 1);
  h.day = BYTE(tm.tm_mday);
}

}  // namespace

bool Header::HasMemo() const {
  for (auto& f : fields)
    if (f.type == 'M' || f.type == 'B' || f.type == 'G') return true;
  return false;
}

ZqeResult ParseHeader(const BYTE* d, size_t n, uint64_t fileSize, Header& h) {
  h = Header{};
  if (n < 32 || fileSize < 32 || !Known(d[0])) return ZQE_NOTATABLE;
  h.version = d[0];
  h.year = d[1];
  h.month = d[2];
  h.day = d[3];
  h.count = Get32(d + 4);
  h.headerLength = Get16(d + 8);
  h.recordLength = Get16(d + 10);
  h.mdx = d[28];
  h.codePage = d[29];
  if (h.headerLength < 33 || h.headerLength > fileSize || h.recordLength < 2) return ZQE_NOTATABLE;
  // The descriptors run to the 0x0D terminator, inside the header: 32 bytes each from byte
  // 32 on, or at level 7 (versions 0x04 and 0x8C) 48 bytes each from byte 68 on, after the
  // language driver's name (names of up to 31 characters, type at 32, width and decimals
  // after it); what follows the terminator there (field properties) is not read.
  size_t end = std::min<size_t>(n, h.headerLength);
  auto descriptors = [&](size_t at, size_t size, size_t nameMax, size_t typeAt) {
    h.fields.clear();
    DWORD offset = 1;
    for (;;) {
      if (at >= end) return false;  // no terminator within the header
      if (d[at] == 0x0D) break;
      if (at + size > end || h.fields.size() >= 255) return false;
      FieldDef f;
      const BYTE* p = d + at;
      size_t len = strnlen(reinterpret_cast<const char*>(p), nameMax + 1);
      if (len == 0 || len > nameMax) return false;
      f.name.assign(reinterpret_cast<const char*>(p), len);
      f.type = char(p[typeAt]);
      f.length = p[size == 32 ? 16 : typeAt + 1];
      f.decimals = p[size == 32 ? 17 : typeAt + 2];
      if (!FieldOk(f)) return false;
      for (auto& o : h.fields)
        if (strcasecmp(o.name.c_str(), f.name.c_str()) == 0) return false;
      f.offset = WORD(offset);
      offset += f.length;
      h.fields.push_back(f);
      at += size;
    }
    return !h.fields.empty() && offset == h.recordLength;
  };
  bool level7 = h.version == 0x04 || h.version == 0x8C;
  if (!descriptors(32, 32, 10, 11) && !(level7 && descriptors(68, 48, 31, 32))) return ZQE_NOTATABLE;
  // The records the count names lie within the file.
  if (uint64_t(h.headerLength) + uint64_t(h.count) * h.recordLength > fileSize) return ZQE_NOTATABLE;
  return ZQE_OK;
}

std::vector<BYTE> BuildHeader(Header& h) {
  DWORD offset = 1;
  for (auto& f : h.fields) {
    f.offset = WORD(offset);
    offset += f.length;
  }
  h.recordLength = WORD(offset);
  h.headerLength = WORD(32 + 32 * h.fields.size() + 1);
  std::vector<BYTE> b(h.headerLength, 0);
  b[0] = h.version;
  b[1] = h.year;
  b[2] = h.month;
  b[3] = h.day;
  Put32(&b[4], h.count);
  Put16(&b[8], h.headerLength);
  Put16(&b[10], h.recordLength);
  b[28] = h.mdx;
  b[29] = h.codePage;
  size_t at = 32;
  for (auto& f : h.fields) {
    std::memcpy(&b[at], f.name.data(), std::min<size_t>(f.name.size(), 10));
    b[at + 11] = BYTE(f.type);
    b[at + 16] = f.length;
    b[at + 17] = f.decimals;
    at += 32;
  }
  b[at] = 0x0D;
  return b;
}

const char* DriverOfCodePage(BYTE cp) {
  const LangDriver* d = DriverOfDbaseCodePage(cp);
  return d ? DescriptionOf(d).name : nullptr;
}

BYTE CodePageOfDriver(const char* d) { return DbaseCodePageOf(FindDriver(d)); }

File::~File() {
  if (fd_ >= 0) close(fd_);
  if (memoFd_ >= 0) close(memoFd_);
}

std::string File::MemoPath() const {
  size_t slash = path_.rfind('/'), dot = path_.rfind('.');
  std::string base =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path_.substr(0, dot) : path_;
  // The memo file's extension follows the case of the table's.
  bool lower = dot != std::string::npos && dot + 1 < path_.size() && path_[dot + 1] >= 'a' && path_[dot + 1] <= 'z';
  return base + (lower ? ".dbt" : ".DBT");
}

ZqeResult File::Open(const std::string& path, bool write) {
  path_ = path;
  write_ = write;
  fd_ = open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0 && write && errno == EACCES) {
    write_ = false;
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) return ZQE_OPENFAILED;
  if (ZqeResult r = Refresh()) return r;
  if (h_.HasMemo()) return OpenMemo();
  return ZQE_OK;
}

static int64_t StampTime(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

void File::NoteOwnWrite() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return;
  stampTime_ = StampTime(st);
  stampSize_ = int64_t(st.st_size);
}

ZqeResult File::Look() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return ZQE_OPENFAILED;
  if (stampTime_ >= 0 && StampTime(st) == stampTime_ && int64_t(st.st_size) == stampSize_) return ZQE_OK;
  return Refresh();
}

ZqeResult File::Refresh() {
  // The count before the size: another program's append writes its record before the count,
  // so the size seen after a count holds the records it counts.
  BYTE head[32];
  if (!FullRead(fd_, head, 32, 0)) return ZQE_NOTATABLE;
  struct stat st;
  if (fstat(fd_, &st) != 0) return ZQE_OPENFAILED;
  if (StampTime(st) != stampTime_ || int64_t(st.st_size) != stampSize_) {
    // Written by another program (or first seen): what was read before may be stale.
    if (stampTime_ >= 0) generation_++;
    stampTime_ = StampTime(st);
    stampSize_ = int64_t(st.st_size);
    cacheCount_ = 0;
  }
  WORD hl = Get16(head + 8);
  if (!h_.fields.empty() && hl == h_.headerLength) {
    // The descriptors do not change while the table is open: only the count is read.
    DWORD count = Get32(head + 4);
    if (uint64_t(hl) + uint64_t(count) * h_.recordLength > uint64_t(st.st_size)) return ZQE_NOTATABLE;
    if (count < h_.count) cacheCount_ = 0;
    h_.count = count;
    return ZQE_OK;
  }
  if (hl < 33) return ZQE_NOTATABLE;
  std::vector<BYTE> b(hl);
  if (!FullRead(fd_, b.data(), hl, 0)) return ZQE_NOTATABLE;
  // The whole header was read after the size: its count may name records appended since,
  // so the size is taken again, after the count it must hold.
  if (fstat(fd_, &st) != 0) return ZQE_OPENFAILED;
  cacheCount_ = 0;
  return ParseHeader(b.data(), b.size(), uint64_t(st.st_size), h_);
}

ZqeResult File::OpenMemo() {
  std::string mp = MemoPath();
  memoFd_ = open(mp.c_str(), (write_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (memoFd_ < 0) {
    // The memo file under the other case of its extension.
    std::string other = mp.substr(0, mp.size() - 3) + (mp.back() == 't' ? "DBT" : "dbt");
    memoFd_ = open(other.c_str(), (write_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  }
  if (memoFd_ < 0) return ZQE_NOTATABLE;  // a table with memo fields needs its memo file
  BYTE head[24];
  if (!FullRead(memoFd_, head, sizeof head, 0)) return ZQE_NOTATABLE;
  memoIV_ = h_.version != 0x83;
  memoBlock_ = 512;
  if (memoIV_) {
    WORD bs = Get16(head + 20);
    if (bs) memoBlock_ = bs;
    if (memoBlock_ < 64 || memoBlock_ % 64) return ZQE_NOTATABLE;
  }
  return ZQE_OK;
}

ZqeResult File::Create(const std::string& path, Header& h) {
  Today(h);
  h.count = 0;
  std::vector<BYTE> b = BuildHeader(h);
  b.push_back(kEof);
  File probe;
  probe.path_ = path;
  if (h.HasMemo()) {
    std::vector<BYTE> m(512, 0);
    Put32(&m[0], 1);  // the next free block
    if (h.version != 0x83) {
      std::string base = path.substr(path.rfind('/') + 1);
      base = base.substr(0, base.find('.'));
      std::memcpy(&m[8], base.data(), std::min<size_t>(base.size(), 8));
      Put16(&m[20], 512);
    }
    std::string mp = probe.MemoPath(), tmp = mp + ".new";
    int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return ZQE_OPENFAILED;
    bool ok = FullWrite(fd, m.data(), m.size(), 0);
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), mp.c_str()) != 0) {
      unlink(tmp.c_str());
      return ZQE_WRITEFAILED;
    }
  }
  std::string tmp = path + ".new";
  int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ZQE_OPENFAILED;
  bool ok = FullWrite(fd, b.data(), b.size(), 0);
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return ZQE_WRITEFAILED;
  }
  return ZQE_OK;
}

bool File::Read(DWORD n, BYTE* buf) {
  if (n < 1 || n > h_.count) return false;
  const WORD rl = h_.recordLength;
  if (n >= cacheFirst_ && n < cacheFirst_ + cacheCount_) {
    std::memcpy(buf, cache_.data() + size_t(n - cacheFirst_) * rl, rl);
    lastRead_ = n;
    return true;
  }
  // A block of the records that follow, for the scans that read them next; a record read
  // out of turn (a walk through an index) is read alone.
  DWORD want = n == lastRead_ + 1 ? std::max<DWORD>(1, DWORD(65536 / rl)) : 1;
  lastRead_ = n;
  want = std::min<DWORD>(want, h_.count - n + 1);
  cache_.resize(size_t(want) * rl);
  off_t at = off_t(h_.headerLength) + off_t(n - 1) * rl;
  if (!FullRead(fd_, cache_.data(), cache_.size(), at)) {
    cacheCount_ = 0;
    return false;
  }
  cacheFirst_ = n;
  cacheCount_ = want;
  std::memcpy(buf, cache_.data(), rl);
  return true;
}

ZqeResult File::WriteCount() {
  BYTE b[8];
  Today(h_);
  b[0] = h_.version;
  b[1] = h_.year;
  b[2] = h_.month;
  b[3] = h_.day;
  Put32(b + 4, h_.count);
  bool ok = FullWrite(fd_, b, 8, 0);
  NoteOwnWrite();
  return ok ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_WRITEFAILED);
}

ZqeResult File::Write(DWORD n, const BYTE* buf) {
  if (!write_) return ZQE_READONLYFIELD;
  if (n < 1 || n > h_.count) return ZQE_NOTFOUND;
  off_t at = off_t(h_.headerLength) + off_t(n - 1) * h_.recordLength;
  if (!FullWrite(fd_, buf, h_.recordLength, at)) return ZQE_WRITEFAILED;
  if (n >= cacheFirst_ && n < cacheFirst_ + cacheCount_)
    std::memcpy(cache_.data() + size_t(n - cacheFirst_) * h_.recordLength, buf, h_.recordLength);
  NoteOwnWrite();
  return ZQE_OK;
}

namespace {
// A lock of a file between the processes that append to it, for as long as it lives.
struct AppendLock {
  int fd;
  bool ok;
  explicit AppendLock(int f) : fd(f), ok(flock(f, LOCK_EX) == 0) {}
  ~AppendLock() {
    if (ok) flock(fd, LOCK_UN);
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;
};
}  // namespace

ZqeResult File::Append(const BYTE* buf, DWORD* n) {
  if (!write_) return ZQE_READONLYFIELD;
  // Another process appending at the same time would take the same place: the file is
  // locked from reading its count to writing the new one.
  AppendLock held(fd_);
  if (!held.ok) return ZQE_WRITEFAILED;
  if (ZqeResult r = Refresh()) return r;
  if (h_.count == 0xFFFFFFFFu) return ZQE_WRITEFAILED;
  off_t at = off_t(h_.headerLength) + off_t(h_.count) * h_.recordLength;
  std::vector<BYTE> b(buf, buf + h_.recordLength);
  b.push_back(kEof);
  if (!FullWrite(fd_, b.data(), b.size(), at)) return ZQE_WRITEFAILED;
  h_.count++;
  if (ZqeResult r = WriteCount()) {
    h_.count--;
    return r;
  }
  *n = h_.count;
  return ZQE_OK;
}

ZqeResult File::TakeBack(DWORD n) {
  if (!write_) return ZQE_READONLYFIELD;
  AppendLock held(fd_);
  if (!held.ok) return ZQE_WRITEFAILED;
  if (ZqeResult r = Refresh()) return r;
  if (n == 0 || n > h_.count) return ZQE_OK;  // gone already
  if (n == h_.count) return Truncate(n - 1);
  std::vector<BYTE> rec(h_.recordLength);
  if (!Read(n, rec.data())) return ZQE_NOTATABLE;
  rec[0] = '*';
  return Write(n, rec.data());
}

ZqeResult File::Truncate(DWORD count) {
  if (count > h_.count) return ZQE_INVALIDPARAM;
  h_.count = count;
  cacheCount_ = 0;
  if (ZqeResult r = WriteCount()) return r;
  BYTE eof = kEof;
  off_t at = off_t(h_.headerLength) + off_t(count) * h_.recordLength;
  bool ok = FullWrite(fd_, &eof, 1, at) && ftruncate(fd_, at + 1) == 0;
  NoteOwnWrite();
  return ok ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_WRITEFAILED);
}

ZqeResult ReadMemoBytes(const BYTE* file, size_t size, bool dbase4, DWORD block, std::string& out) {
  out.clear();
  WORD bs = 512;
  if (size < 24) return ZQE_NOTATABLE;
  if (dbase4) {
    WORD b = Get16(file + 20);
    if (b) bs = b;
    if (bs < 64 || bs % 64) return ZQE_NOTATABLE;
  }
  uint64_t at = uint64_t(block) * bs;
  if (block == 0 || at >= size) return ZQE_NOTATABLE;
  if (dbase4) {
    if (at + 8 > size || Get32(file + at) != 0x0008FFFFu) return ZQE_NOTATABLE;
    DWORD len = Get32(file + at + 4);
    if (len < 8 || len - 8 > kMaxMemo || at + len > size) return ZQE_NOTATABLE;
    out.assign(reinterpret_cast<const char*>(file + at + 8), len - 8);
    return ZQE_OK;
  }
  const BYTE* p = file + at;
  size_t left = std::min<uint64_t>(size - at, kMaxMemo);
  const BYTE* e = static_cast<const BYTE*>(std::memchr(p, kEof, left));
  size_t len = e ? size_t(e - p) : left;
  out.assign(reinterpret_cast<const char*>(p), len);
  return ZQE_OK;
}

ZqeResult File::ReadMemo(DWORD block, std::string& out) {
  out.clear();
  if (block == 0) return ZQE_OK;
  if (memoFd_ < 0) return ZQE_NOTATABLE;
  struct stat st;
  if (fstat(memoFd_, &st) != 0) return ZQE_NOTATABLE;
  uint64_t size = uint64_t(st.st_size), at = uint64_t(block) * memoBlock_;
  if (at >= size) return ZQE_NOTATABLE;
  if (memoIV_) {
    BYTE h[8];
    if (at + 8 > size || !FullRead(memoFd_, h, 8, off_t(at)) || Get32(h) != 0x0008FFFFu) return ZQE_NOTATABLE;
    DWORD len = Get32(h + 4);
    if (len < 8 || len - 8 > kMaxMemo || at + len > size) return ZQE_NOTATABLE;
    out.resize(len - 8);
    return len == 8 || FullRead(memoFd_, out.data(), out.size(), off_t(at + 8)) ? ZqeResult(ZQE_OK)
                                                                                : ZqeResult(ZQE_NOTATABLE);
  }
  // dBASE III: the text runs to the end mark, a block at a time.
  std::vector<BYTE> b(memoBlock_);
  while (at < size && out.size() < kMaxMemo) {
    size_t n = size_t(std::min<uint64_t>(memoBlock_, size - at));
    if (!FullRead(memoFd_, b.data(), n, off_t(at))) return ZQE_NOTATABLE;
    const BYTE* e = static_cast<const BYTE*>(std::memchr(b.data(), kEof, n));
    out.append(reinterpret_cast<const char*>(b.data()), e ? size_t(e - b.data()) : n);
    if (e) break;
    at += n;
  }
  return ZQE_OK;
}

ZqeResult File::WriteMemo(const std::string& data, DWORD* block) {
  *block = 0;
  if (data.empty()) return ZQE_OK;
  if (!write_) return ZQE_READONLYFIELD;
  if (memoFd_ < 0) return ZQE_NOTATABLE;
  if (data.size() > kMaxMemo) return ZQE_INVALIDPARAM;
  AppendLock held(memoFd_);  // from reading the next free block to writing the next one
  if (!held.ok) return ZQE_WRITEFAILED;
  BYTE head[4];
  if (!FullRead(memoFd_, head, 4, 0)) return ZQE_NOTATABLE;
  DWORD next = Get32(head);
  struct stat st;
  if (fstat(memoFd_, &st) != 0) return ZQE_WRITEFAILED;
  // The next free block lies at or past the file's end; a smaller number is damage.
  DWORD atEnd = DWORD((uint64_t(st.st_size) + memoBlock_ - 1) / memoBlock_);
  if (next == 0 || next < atEnd) next = std::max<DWORD>(atEnd, 1);
  std::vector<BYTE> b;
  if (memoIV_) {
    b.resize(8);
    Put32(&b[0], 0x0008FFFFu);
    Put32(&b[4], DWORD(data.size() + 8));
    b.insert(b.end(), data.begin(), data.end());
  } else {
    // The dBASE III form has no length: its text ends at the first end mark, so a text
    // holding one cannot be stored whole.
    if (data.find(char(kEof)) != std::string::npos) return ZQE_INVALIDPARAM;
    b.assign(data.begin(), data.end());
    b.push_back(kEof);
    b.push_back(kEof);
  }
  size_t blocks = (b.size() + memoBlock_ - 1) / memoBlock_;
  b.resize(blocks * memoBlock_, 0);
  if (!FullWrite(memoFd_, b.data(), b.size(), off_t(uint64_t(next) * memoBlock_))) return ZQE_WRITEFAILED;
  BYTE nh[4];
  Put32(nh, DWORD(next + blocks));
  if (!FullWrite(memoFd_, nh, 4, 0)) return ZQE_WRITEFAILED;
  *block = next;
  return ZQE_OK;
}

ZqeResult File::Pack(DWORD* kept) {
  if (!write_) return ZQE_READONLYFIELD;
  if (ZqeResult r = Refresh()) return r;
  std::vector<BYTE> rec(h_.recordLength);
  DWORD out = 0;
  for (DWORD n = 1; n <= h_.count; n++) {
    if (!Read(n, rec.data())) return ZQE_NOTATABLE;
    if (rec[0] == '*') continue;
    out++;
    if (out != n) {
      off_t at = off_t(h_.headerLength) + off_t(out - 1) * h_.recordLength;
      if (!FullWrite(fd_, rec.data(), rec.size(), at)) return ZQE_WRITEFAILED;
    }
  }
  cacheCount_ = 0;
  if (kept) *kept = out;
  return Truncate(out);
}

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& out) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // An index file's writers change its pages in place under an exclusive lock: the shared
  // one waits for the pages of a change to be all written (the lock goes with the close).
  // Where the file system keeps no such locks the file is read as it stands.
  while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && st.st_size < (off_t(1) << 31);
  if (ok) {
    out.resize(size_t(st.st_size));
    ok = out.empty() || FullRead(fd, out.data(), out.size(), 0);
  }
  close(fd);
  return ok;
}

}  // namespace zqe::dbf
