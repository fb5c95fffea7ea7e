// dBASE index files: ".ndx" single indexes and ".mdx" production files of up to 47 tags,
// read with every page checked against the file's size, written whole as B-trees built from
// the sorted keys and kept page by page as the records are written; and the engine's indexes
// of a dBASE table made from them.
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core.h"
#include "dbase.h"
#include "vrplat/lebytes.h"
#include "zqeinternal.h"

namespace zqe::dbf {

namespace {

constexpr size_t kNdxPage = 512, kMdxPage = 1024, kMdxUnit = 512;
constexpr size_t kMdxTags = 48, kMdxTagTable = 544, kMdxFirstPage = 6;  // in 512-byte units
constexpr int kMaxDepth = 16;

// A numeric key of a production index: 12 bytes, the count of digits before the decimal
// point plus 0x34, the count of significant digits times 4 with 0x80 for a negative number,
// then up to 20 digits packed two to a byte from the left.
constexpr int kBcdKey = 12, kBcdDigits = 20;
constexpr BYTE kBcdPoint = 0x34;

void PutBcd(BYTE* p, double v) {
  std::memset(p, 0, kBcdKey);
  std::string digits = "0";
  int exponent = 1;
  if (v != 0 && std::isfinite(v)) ShortestDigits(std::fabs(v), digits, exponent);
  if (digits.size() > size_t(kBcdDigits)) digits.resize(kBcdDigits);
  p[0] = BYTE(kBcdPoint + exponent);
  p[1] = BYTE((digits.size() << 2) | (v < 0 ? 0x80 : 0));
  for (size_t i = 0; i < digits.size(); i++) p[2 + i / 2] |= BYTE((digits[i] - '0') << (i % 2 ? 0 : 4));
}

double GetBcd(const BYTE* p) {
  int count = std::min((p[1] >> 2) & 0x1F, kBcdDigits);
  std::string text = p[1] & 0x80 ? "-0." : "0.";
  for (int i = 0; i < count; i++) text += char('0' + std::min((p[2 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F, 9));
  text += "e" + std::to_string(int(p[0]) - kBcdPoint);
  double v = std::strtod(text.c_str(), nullptr);
  return v == 0 ? 0 : v;
}

// Key types of the pages: 'C' text, 'N' an 8-byte double, 'B' a numeric key in BCD.
void PutKey(BYTE* p, char type, int len, const KeyValue& k) {
  if (type == 'C') {
    std::memset(p, ' ', size_t(len));
    std::memcpy(p, k.text.data(), std::min(k.text.size(), size_t(len)));
  } else if (type == 'B') {
    PutBcd(p, k.number);
  } else {
    std::memcpy(p, &k.number, 8);
  }
}
KeyValue GetKey(const BYTE* p, char type, int len) {
  KeyValue k;
  if (type == 'C')
    k.text.assign(reinterpret_cast<const char*>(p), size_t(len));
  else if (type == 'B')
    k.number = GetBcd(p);
  else
    std::memcpy(&k.number, p, 8);
  return k;
}

// A B-tree of fixed-size pages built bottom up: 'leaf' writes a page of entries, 'node' a
// page of children (each with the largest key below it) and a last child.
struct Builder {
  size_t page, entry, keyOff, maxKeys;
  char type;
  int len;
  bool mdx;
  std::vector<BYTE> out;  // pages from 'first' on
  size_t first;           // number of the first page written (in file units)
  size_t unit;            // bytes per page number
  size_t NewPage() {
    out.resize(out.size() + page, 0);
    return first + (out.size() - page) / unit;
  }
  BYTE* At(size_t no) { return out.data() + (no - first) * unit; }
  // Builds the tree; answers the root page.
  size_t Build(const std::vector<IndexEntry>& sorted) {
    struct Child {
      size_t page;
      KeyValue last;
    };
    std::vector<Child> level;
    size_t i = 0;
    do {
      size_t no = NewPage();
      BYTE* p = At(no);
      size_t n = std::min(maxKeys, sorted.size() - i);
      vrplat::le::Put32(p, DWORD(n));
      size_t base = mdx ? 8 : 4;
      for (size_t k = 0; k < n; k++) {
        BYTE* e = p + base + k * entry;
        if (mdx) {
          vrplat::le::Put32(e, sorted[i + k].record);
        } else {
          vrplat::le::Put32(e, 0);
          vrplat::le::Put32(e + 4, sorted[i + k].record);
        }
        PutKey(e + keyOff, type, len, sorted[i + k].key);
      }
      level.push_back({no, n ? sorted[i + n - 1].key : KeyValue{}});
      i += n;
    } while (i < sorted.size());
    while (level.size() > 1) {
      std::vector<Child> up;
      for (size_t j = 0; j < level.size();) {
        size_t n = std::min(maxKeys + 1, level.size() - j);  // children of this page
        size_t no = NewPage();
        BYTE* p = At(no);
        vrplat::le::Put32(p, DWORD(n - 1));
        size_t base = mdx ? 8 : 4;
        for (size_t k = 0; k < n; k++) {
          BYTE* e = p + base + k * entry;
          vrplat::le::Put32(e, DWORD(level[j + k].page));
          if (k + 1 < n) PutKey(e + keyOff, type, len, level[j + k].last);
        }
        up.push_back({no, level[j + n - 1].last});
        j += n;
      }
      level = std::move(up);
    }
    return level[0].page;
  }
};

// Walks a tree read from 'file', collecting the entries in order.
struct Walker {
  const BYTE* file;
  size_t size, page, unit, entry, keyOff, maxKeys;
  char type;
  int len;
  bool mdx;
  size_t budget;  // pages that may still be visited
  std::vector<IndexEntry>* out;
  bool Walk(size_t no, int depth) {
    if (depth > kMaxDepth || budget == 0) return false;
    budget--;
    uint64_t at = uint64_t(no) * unit;
    if (no == 0 || at + page > size) return false;
    const BYTE* p = file + at;
    DWORD n = vrplat::le::Get32(p);
    if (n > maxKeys) return false;
    size_t base = mdx ? 8 : 4;
    // A page of children carries a last child after its keys.
    bool inner = mdx ? vrplat::le::Get32(p + base + n * entry) != 0 : vrplat::le::Get32(p + base) != 0;
    for (DWORD k = 0; k < n; k++) {
      const BYTE* e = p + base + k * entry;
      if (inner) {
        if (!Walk(vrplat::le::Get32(e), depth + 1)) return false;
      } else if (out) {
        out->push_back({GetKey(e + keyOff, type, len), mdx ? vrplat::le::Get32(e) : vrplat::le::Get32(e + 4)});
      }
    }
    if (inner && !Walk(vrplat::le::Get32(p + base + n * entry), depth + 1)) return false;
    return true;
  }
};

bool WriteFileAtomic(const std::string& path, const std::vector<BYTE>& b) {
  std::string tmp = path + ".new";
  int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < b.size()) {
    ssize_t w = write(fd, b.data() + done, b.size() - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  bool ok = close(fd) == 0 && done == b.size();
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

size_t EntrySize(int keyLen, size_t head) { return (size_t(keyLen) + head + 3) / 4 * 4; }

// How a tree's pages hold its keys, from the header that describes them.
struct Geometry {
  DWORD root = 0;
  char type = 'C';      // the key's type: C, N or D
  char pageType = 'C';  // how the pages hold it (PutKey)
  int len = 0;
  size_t entry = 0, maxKeys = 0;
  bool unique = false, descending = false;
};

// An .ndx file's header (its first page).
bool NdxGeometry(const BYTE* f, Geometry& g) {
  WORD keyLen = vrplat::le::Get16(f + 12), maxKeys = vrplat::le::Get16(f + 14), keyType = vrplat::le::Get16(f + 16), entry = vrplat::le::Get16(f + 18);
  if (keyLen < 1 || keyLen > 100 || keyType > 1 || (keyType == 1 && keyLen != 8)) return false;
  if (entry != EntrySize(keyLen, 8) || maxKeys < 2 || 4 + size_t(maxKeys + 1) * entry > kNdxPage) return false;
  g.root = vrplat::le::Get32(f);
  g.type = g.pageType = keyType ? 'N' : 'C';
  g.len = keyLen;
  g.entry = entry;
  g.maxKeys = maxKeys;
  g.unique = vrplat::le::Get16(f + 22) != 0;
  g.descending = false;
  return true;
}

// A production index's tag header page.
bool MdxGeometry(const BYTE* th, Geometry& g) {
  BYTE format = th[8];
  char type = char(th[9]);
  WORD keyLen = vrplat::le::Get16(th + 12), maxKeys = vrplat::le::Get16(th + 14), entry = vrplat::le::Get16(th + 18);
  if (type != 'C' && type != 'N' && type != 'D') return false;
  // Numeric keys in BCD; dates, and the numbers of files this engine wrote before, as doubles.
  if (keyLen < 1 || keyLen > 100 || (type == 'D' && keyLen != 8) || (type == 'N' && keyLen != 8 && keyLen != kBcdKey))
    return false;
  if (entry != EntrySize(keyLen, 4) || maxKeys < 2 || 8 + size_t(maxKeys + 1) * entry > kMdxPage) return false;
  g.root = vrplat::le::Get32(th);
  g.type = type;
  g.pageType = type == 'C' ? 'C' : keyLen == kBcdKey ? 'B' : 'N';
  g.len = keyLen;
  g.entry = entry;
  g.maxKeys = maxKeys;
  g.descending = (format & 0x08) != 0;
  g.unique = (format & 0x40) != 0 || th[22] != 0;
  return true;
}

// A production index's file header: the tags it holds. Pages past the count are those of a
// write stopped before it counted them.
bool MdxHeader(const BYTE* f, size_t size, WORD& used) {
  if (size < kMdxFirstPage * kMdxUnit || size % kMdxUnit || f[0] != 2) return false;
  if (vrplat::le::Get16(f + 20) != kMdxPage / kMdxUnit || vrplat::le::Get16(f + 22) != kMdxPage || f[25] != kMdxTags || f[26] != 32)
    return false;
  used = vrplat::le::Get16(f + 28);
  DWORD count = vrplat::le::Get32(f + 32);
  return used <= kMdxTags - 1 && count >= kMdxFirstPage && count <= size / kMdxUnit;
}

}  // namespace

ZqeResult ReadNdx(const BYTE* f, size_t size, Tag& tag, std::vector<IndexEntry>* entries) {
  tag = Tag{};
  if (size < kNdxPage || size % kNdxPage) return ZQE_NOTATABLE;
  DWORD blocks = vrplat::le::Get32(f + 4);
  Geometry g;
  if (blocks < 1 || blocks > size / kNdxPage || !NdxGeometry(f, g)) return ZQE_NOTATABLE;
  tag.unique = g.unique;
  tag.keyType = g.type;
  tag.keyLength = g.len;
  size_t e = strnlen(reinterpret_cast<const char*>(f + 24), kNdxPage - 24);
  if (e == kNdxPage - 24 || e == 0) return ZQE_NOTATABLE;
  tag.expr.assign(reinterpret_cast<const char*>(f + 24), e);
  Walker w{f, size, kNdxPage, kNdxPage, g.entry, 8, g.maxKeys, g.pageType, g.len, false, size / kNdxPage, entries};
  return w.Walk(g.root, 0) ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_NOTATABLE);
}

ZqeResult WriteNdx(const std::string& path, const Tag& tag, const std::vector<IndexEntry>& sorted) {
  if (tag.expr.empty() || tag.expr.size() > 400) return ZQE_INVALIDPARAM;
  int len = tag.keyType == 'C' ? tag.keyLength : 8;
  size_t entry = EntrySize(len, 8);
  size_t maxKeys = (kNdxPage - 4) / entry - 1;
  Builder b{kNdxPage, entry, 8, maxKeys, tag.keyType == 'C' ? 'C' : 'N', len, false, {}, 1, kNdxPage};
  size_t root = b.Build(sorted);
  std::vector<BYTE> file(kNdxPage, 0);
  vrplat::le::Put32(&file[0], DWORD(root));
  vrplat::le::Put32(&file[4], DWORD(1 + b.out.size() / kNdxPage));
  vrplat::le::Put16(&file[12], WORD(len));
  vrplat::le::Put16(&file[14], WORD(maxKeys));
  vrplat::le::Put16(&file[16], tag.keyType == 'C' ? 0 : 1);
  vrplat::le::Put16(&file[18], WORD(entry));
  vrplat::le::Put16(&file[22], tag.unique ? 1 : 0);
  std::memcpy(&file[24], tag.expr.data(), tag.expr.size());
  file.insert(file.end(), b.out.begin(), b.out.end());
  return WriteFileAtomic(path, file) ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_WRITEFAILED);
}

ZqeResult ReadMdx(const BYTE* f, size_t size, std::vector<Tag>& tags, std::vector<std::vector<IndexEntry>>* entries) {
  tags.clear();
  if (entries) entries->clear();
  WORD used = 0;
  if (!MdxHeader(f, size, used)) return ZQE_NOTATABLE;
  size_t budget = size / kMdxUnit;
  for (WORD i = 0; i < used; i++) {
    const BYTE* te = f + kMdxTagTable + size_t(i) * 32;
    Tag tag;
    size_t nl = strnlen(reinterpret_cast<const char*>(te + 4), 11);
    if (nl == 0 || nl > 10) return ZQE_NOTATABLE;
    tag.name.assign(reinterpret_cast<const char*>(te + 4), nl);
    DWORD hp = vrplat::le::Get32(te);
    if (hp < kMdxFirstPage || uint64_t(hp) * kMdxUnit + kMdxPage > size) return ZQE_NOTATABLE;
    const BYTE* th = f + size_t(hp) * kMdxUnit;
    Geometry g;
    if (!MdxGeometry(th, g)) return ZQE_NOTATABLE;
    tag.keyType = g.type;
    tag.keyLength = g.len;
    tag.descending = g.descending;
    tag.unique = g.unique;
    size_t el = strnlen(reinterpret_cast<const char*>(th + 24), 220);
    if (el == 0 || el == 220) return ZQE_NOTATABLE;
    tag.expr.assign(reinterpret_cast<const char*>(th + 24), el);
    size_t fl = strnlen(reinterpret_cast<const char*>(th + 244), 220);
    if (fl == 220) return ZQE_NOTATABLE;
    tag.filter.assign(reinterpret_cast<const char*>(th + 244), fl);
    std::vector<IndexEntry> got;
    Walker w{f,     size, kMdxPage, kMdxUnit, g.entry, 4, g.maxKeys, g.pageType, g.len, true, budget,
             entries ? &got : nullptr};
    if (!w.Walk(g.root, 0)) return ZQE_NOTATABLE;
    budget = w.budget;
    tags.push_back(tag);
    if (entries) entries->push_back(std::move(got));
  }
  return ZQE_OK;
}

ZqeResult WriteMdx(const std::string& path, const std::string& tableName, const std::vector<Tag>& tags,
                   const std::vector<std::vector<IndexEntry>>& sorted) {
  if (tags.size() > kMdxTags - 1 || tags.size() != sorted.size()) return ZQE_INVALIDPARAM;
  std::vector<BYTE> file(kMdxFirstPage * kMdxUnit, 0);
  file[0] = 2;
  std::memcpy(&file[4], tableName.data(), std::min<size_t>(tableName.size(), 16));
  vrplat::le::Put16(&file[20], WORD(kMdxPage / kMdxUnit));
  vrplat::le::Put16(&file[22], WORD(kMdxPage));
  file[24] = 1;
  file[25] = BYTE(kMdxTags);
  file[26] = 32;
  vrplat::le::Put16(&file[28], WORD(tags.size()));
  for (size_t i = 0; i < tags.size(); i++) {
    const Tag& tag = tags[i];
    if (tag.name.empty() || tag.name.size() > 10 || tag.expr.empty() || tag.expr.size() > 219 ||
        tag.filter.size() > 219)
      return ZQE_INVALIDPARAM;
    char type = tag.keyType == 'C' ? 'C' : tag.keyType == 'D' ? 'D' : 'N';
    int len = type == 'C' ? tag.keyLength : type == 'N' ? kBcdKey : 8;
    size_t entry = EntrySize(len, 4);
    size_t maxKeys = (kMdxPage - 8) / entry - 1;
    size_t headPage = file.size() / kMdxUnit;
    file.resize(file.size() + kMdxPage, 0);
    char pageType = type == 'C' ? 'C' : type == 'N' ? 'B' : 'N';
    Builder b{kMdxPage, entry, 4, maxKeys, pageType, len, true, {}, file.size() / kMdxUnit, kMdxUnit};
    size_t root = b.Build(sorted[i]);
    BYTE* th = &file[headPage * kMdxUnit];
    vrplat::le::Put32(th, DWORD(root));
    BYTE format = BYTE((tag.descending ? 0x08 : 0) | (tag.unique ? 0x40 : 0));
    th[8] = format;
    th[9] = BYTE(type);
    vrplat::le::Put16(th + 12, WORD(len));
    vrplat::le::Put16(th + 14, WORD(maxKeys));
    vrplat::le::Put16(th + 18, WORD(entry));
    th[22] = tag.unique ? 1 : 0;
    std::memcpy(th + 24, tag.expr.data(), tag.expr.size());
    std::memcpy(th + 244, tag.filter.data(), tag.filter.size());
    BYTE* te = &file[kMdxTagTable + i * 32];
    vrplat::le::Put32(te, DWORD(headPage));
    std::memcpy(te + 4, tag.name.data(), tag.name.size());
    te[15] = format;
    te[19] = 2;
    te[20] = BYTE(type);
    file.insert(file.end(), b.out.begin(), b.out.end());
  }
  vrplat::le::Put32(&file[32], DWORD(file.size() / kMdxUnit));
  return WriteFileAtomic(path, file) ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_WRITEFAILED);
}

// ---- Keeping a tree page by page ----------------------------------------------------------

struct IndexEditor::Tree {
  DWORD head = 0;  // the tag's header page (MDX); 0, the file's own first page (NDX)
  Geometry g;
  size_t page = 0, base = 0, keyOff = 0;
};
// A page's entries: a leaf's records, or an inner page's children (one more than its keys,
// each key the last of the child before it); keys as the page holds them.
struct IndexEditor::Node {
  bool inner = false;
  std::vector<DWORD> ptr;
  std::vector<std::string> keys;
};
struct IndexEditor::Step {
  DWORD no = 0;
  size_t at = 0;  // the child taken, or the place in the leaf
  bool loaded = false;
  Node node;  // read when the page is to change
};

IndexEditor::IndexEditor() = default;

IndexEditor::~IndexEditor() {
  if (fd_ >= 0) close(fd_);  // and with it the lock
}

ZqeResult IndexEditor::Open(const std::string& path, bool mdx) {
  mdx_ = mdx;
  fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return ZQE_OPENFAILED;
  if (flock(fd_, LOCK_EX) != 0) return ZQE_OPENFAILED;
  struct stat st;
  if (fstat(fd_, &st) != 0) return ZQE_OPENFAILED;
  size_ = uint64_t(st.st_size);
  BYTE head[36];
  if (size_ < (mdx ? kMdxFirstPage * kMdxUnit : kNdxPage) || pread(fd_, head, sizeof head, 0) != ssize_t(sizeof head))
    return ZQE_NOTATABLE;
  DWORD count = vrplat::le::Get32(head + (mdx ? 32 : 4));
  next_ = std::max<DWORD>(count, DWORD((size_ + kMdxUnit - 1) / kMdxUnit));
  if (mdx && next_ % 2) next_++;  // pages of two units
  return ZQE_OK;
}

ZqeResult IndexEditor::TreeOf(const std::string& tag, Tree& t) {
  // The headers do not change while the file is locked: each tag's is read once.
  auto known = trees_.find(tag);
  if (known == trees_.end()) {
    auto read = std::make_unique<Tree>();
    if (ZqeResult r = ReadTree(tag, *read)) return r;
    known = trees_.emplace(tag, std::move(read)).first;
  }
  t = *known->second;
  if (roots_.count(t.head)) t.g.root = roots_[t.head];
  return ZQE_OK;
}

ZqeResult IndexEditor::ReadTree(const std::string& tag, Tree& t) {
  t = Tree{};
  t.page = mdx_ ? kMdxPage : kNdxPage;
  t.base = mdx_ ? 8 : 4;
  t.keyOff = mdx_ ? 4 : 8;
  std::vector<BYTE> head(mdx_ ? kMdxTagTable + (kMdxTags - 1) * 32 : kNdxPage);
  if (pread(fd_, head.data(), head.size(), 0) != ssize_t(head.size())) return ZQE_NOTATABLE;
  if (!mdx_) return NdxGeometry(head.data(), t.g) ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_NOTATABLE);
  WORD used = 0;
  // The header's own checks want the whole file's size only for its page count.
  if (!MdxHeader(head.data(), size_t(std::max<uint64_t>(size_, head.size()) / kMdxUnit * kMdxUnit), used))
    return ZQE_NOTATABLE;
  for (WORD i = 0; i < used; i++) {
    const BYTE* te = &head[kMdxTagTable + size_t(i) * 32];
    std::string name(reinterpret_cast<const char*>(te + 4), strnlen(reinterpret_cast<const char*>(te + 4), 11));
    if (strcasecmp(name.c_str(), tag.c_str()) != 0) continue;
    DWORD hp = vrplat::le::Get32(te);
    BYTE th[kMdxPage];
    if (hp < kMdxFirstPage || uint64_t(hp) * kMdxUnit + kMdxPage > size_ ||
        pread(fd_, th, kMdxPage, off_t(hp) * kMdxUnit) != ssize_t(kMdxPage) || !MdxGeometry(th, t.g))
      return ZQE_NOTATABLE;
    t.head = hp;
    return ZQE_OK;
  }
  return ZQE_INDEXNOTFOUND;
}

bool IndexEditor::Page(DWORD no, std::vector<BYTE>*& out) {
  size_t page = mdx_ ? kMdxPage : kNdxPage;
  auto d = dirty_.find(no);
  if (d != dirty_.end()) return out = &d->second, true;
  auto c = pages_.find(no);
  if (c != pages_.end()) return out = &c->second, true;
  uint64_t at = uint64_t(no) * kMdxUnit;
  if (no < (mdx_ ? kMdxFirstPage : 1) || at + page > size_) return false;
  std::vector<BYTE> b(page);
  if (pread(fd_, b.data(), page, off_t(at)) != ssize_t(page)) return false;
  out = &(pages_[no] = std::move(b));
  return true;
}

bool IndexEditor::Decode(const Tree& t, DWORD no, Node& n) {
  std::vector<BYTE>* b = nullptr;
  if (!Page(no, b)) return false;
  const BYTE* p = b->data();
  DWORD count = vrplat::le::Get32(p);
  if (count > t.g.maxKeys) return false;
  n = Node{};
  n.inner = mdx_ ? vrplat::le::Get32(p + t.base + count * t.g.entry) != 0 : vrplat::le::Get32(p + t.base) != 0;
  n.keys.reserve(count + 1);  // room for the key an insert adds
  n.ptr.reserve(count + 2);
  for (DWORD k = 0; k < count; k++) {
    const BYTE* e = p + t.base + k * t.g.entry;
    n.keys.emplace_back(reinterpret_cast<const char*>(e + t.keyOff), size_t(t.g.len));
    n.ptr.push_back(n.inner || mdx_ ? vrplat::le::Get32(e) : vrplat::le::Get32(e + 4));
  }
  if (n.inner) n.ptr.push_back(vrplat::le::Get32(p + t.base + count * t.g.entry));
  for (DWORD c : n.ptr)
    if (n.inner && c == 0) return false;
  return true;
}

void IndexEditor::Encode(const Tree& t, DWORD no, const Node& n) {
  std::vector<BYTE> b;
  std::vector<BYTE>* was = nullptr;
  if (Page(no, was))
    b = *was;
  else
    b.assign(t.page, 0);
  std::memset(b.data() + t.base, 0, t.page - t.base);
  BYTE* p = b.data();
  vrplat::le::Put32(p, DWORD(n.keys.size()));
  for (size_t k = 0; k < n.ptr.size(); k++) {
    BYTE* e = p + t.base + k * t.g.entry;
    if (mdx_ || n.inner)
      vrplat::le::Put32(e, n.ptr[k]);
    else
      vrplat::le::Put32(e + 4, n.ptr[k]);
    if (k < n.keys.size()) std::memcpy(e + t.keyOff, n.keys[k].data(), size_t(t.g.len));
  }
  dirty_[no] = std::move(b);
}

const BYTE* IndexEditor::Raw(const Tree& t, DWORD no, DWORD& count, bool& inner) {
  std::vector<BYTE>* b = nullptr;
  if (!Page(no, b)) return nullptr;
  const BYTE* p = b->data();
  count = vrplat::le::Get32(p);
  if (count > t.g.maxKeys) return nullptr;
  inner = mdx_ ? vrplat::le::Get32(p + t.base + count * t.g.entry) != 0 : vrplat::le::Get32(p + t.base) != 0;
  return p;
}

bool IndexEditor::Load(const Tree& t, Step& s) {
  if (!s.loaded) s.loaded = Decode(t, s.no, s.node);
  return s.loaded;
}

bool IndexEditor::LastUnder(const Tree& t, DWORD no, int depth, std::string& key, DWORD& record) {
  for (; depth <= kMaxDepth; depth++) {
    DWORD count = 0;
    bool inner = false;
    const BYTE* p = Raw(t, no, count, inner);
    if (!p) return false;
    const BYTE* e = p + t.base + size_t(count) * t.g.entry;
    if (inner) {
      no = vrplat::le::Get32(e);
      continue;
    }
    if (count == 0) return false;
    e -= t.g.entry;
    key.assign(reinterpret_cast<const char*>(e + t.keyOff), size_t(t.g.len));
    record = mdx_ ? vrplat::le::Get32(e) : vrplat::le::Get32(e + 4);
    return true;
  }
  return false;
}

static const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// Orders two numeric keys in BCD by their values: the sign, then the power of ten of the
// first digit that is not 0, then the digits.
static int CompareBcd(const BYTE* a, const BYTE* b) {
  struct Number {
    int sign = 0, exponent = 0, count = 0;
    int digits[kBcdDigits] = {};  // from the first that is not 0
  };
  auto read = [](const BYTE* p, Number& n) {
    int count = std::min((p[1] >> 2) & 0x1F, kBcdDigits), lead = 0;
    for (int i = 0; i < count; i++) {
      int d = std::min((p[2 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F, 9);
      if (n.count == 0 && d == 0)
        lead++;
      else
        n.digits[n.count++] = d;
    }
    while (n.count > 0 && n.digits[n.count - 1] == 0) n.count--;
    if (n.count == 0) return;
    n.sign = p[1] & 0x80 ? -1 : 1;
    n.exponent = int(p[0]) - kBcdPoint - lead;
  };
  Number x, y;
  read(a, x);
  read(b, y);
  if (x.sign != y.sign) return x.sign < y.sign ? -1 : 1;
  if (x.sign == 0) return 0;
  int c = x.exponent < y.exponent ? -1 : x.exponent > y.exponent ? 1 : 0;
  for (int i = 0; c == 0 && i < std::max(x.count, y.count); i++) {
    int dx = i < x.count ? x.digits[i] : 0, dy = i < y.count ? y.digits[i] : 0;
    c = dx < dy ? -1 : dx > dy ? 1 : 0;
  }
  return c * x.sign;
}

// The tree's order: the key, then the record (a descending tag inverts both). Keys as the
// pages hold them: text byte by byte, numbers by their values.
int IndexEditor::Compare(const Tree& t, const std::string& key, long long record, const BYTE* raw, long long other) {
  int c;
  if (t.g.pageType == 'C') {
    c = std::memcmp(key.data(), raw, size_t(t.g.len));
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else if (t.g.pageType == 'B') {
    c = CompareBcd(reinterpret_cast<const BYTE*>(key.data()), raw);
  } else {
    double x, y;
    std::memcpy(&x, key.data(), 8);
    std::memcpy(&y, raw, 8);
    c = x < y ? -1 : x > y ? 1 : 0;
  }
  if (c == 0) c = record < other ? -1 : record > other ? 1 : 0;
  return t.g.descending ? -c : c;
}

// The path from the root to the place of (key, record) in its leaf: in each inner page the
// first child whose last entry is not before it.
bool IndexEditor::Descend(const Tree& t, const std::string& key, long long record, std::vector<Step>& path) {
  path.clear();
  DWORD no = t.g.root;
  for (int depth = 0; depth <= kMaxDepth; depth++) {
    DWORD count = 0;
    bool inner = false;
    const BYTE* p = Raw(t, no, count, inner);
    if (!p) return false;
    auto entry = [&](size_t k) { return p + t.base + k * t.g.entry; };
    size_t lo = 0, hi = count;
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      const BYTE* e = entry(mid);
      int c = Compare(t, key, 0, e + t.keyOff, 0);
      if (c == 0) {
        if (inner) {
          // The key ends this child: the records decide, by the child's last one.
          std::string lk;
          DWORD lr = 0;
          if (!LastUnder(t, vrplat::le::Get32(e), depth + 1, lk, lr)) return false;
          c = Compare(t, key, record, Bytes(lk), lr);
        } else {
          c = Compare(t, key, record, e + t.keyOff, mdx_ ? vrplat::le::Get32(e) : vrplat::le::Get32(e + 4));
        }
      }
      if (c <= 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    Step s;
    s.no = no;
    s.at = lo;
    path.push_back(std::move(s));
    if (!inner) return true;
    no = vrplat::le::Get32(entry(lo));
    if (no == 0) return false;
    for (auto& up : path)
      if (up.no == no) return false;  // a loop
  }
  return false;
}

DWORD IndexEditor::NewPage() {
  DWORD no = next_;
  next_ += DWORD((mdx_ ? kMdxPage : kNdxPage) / kMdxUnit);
  added_.push_back(no);
  return no;
}

// New pages first, then the count that takes them in, the pages that point to them, and the
// new roots last.
ZqeResult IndexEditor::Commit() {
  const size_t page = mdx_ ? kMdxPage : kNdxPage;
  auto put = [&](const BYTE* b, size_t n, uint64_t at) { return pwrite(fd_, b, n, off_t(at)) == ssize_t(n); };
  bool ok = fd_ >= 0;
  for (DWORD no : added_) ok = ok && put(dirty_[no].data(), page, uint64_t(no) * kMdxUnit);
  if (!added_.empty()) {
    BYTE c[4];
    vrplat::le::Put32(c, next_);
    ok = ok && put(c, 4, mdx_ ? 32 : 4);
    size_ = std::max<uint64_t>(size_, uint64_t(next_) * kMdxUnit);
  }
  for (auto& d : dirty_)
    if (std::find(added_.begin(), added_.end(), d.first) == added_.end())
      ok = ok && put(d.second.data(), page, uint64_t(d.first) * kMdxUnit);
  for (auto& [head, root] : roots_) {
    BYTE r[4];
    vrplat::le::Put32(r, root);
    ok = ok && put(r, 4, uint64_t(head) * kMdxUnit);
    for (auto& known : trees_)
      if (known.second->head == head) known.second->g.root = root;
  }
  for (auto& d : dirty_) pages_[d.first] = std::move(d.second);
  dirty_.clear();
  added_.clear();
  roots_.clear();
  return ok ? ZqeResult(ZQE_OK) : ZqeResult(ZQE_WRITEFAILED);
}

namespace {
// A key as the pages hold it, and read back from those bytes.
std::string RawKey(char pageType, int len, const KeyValue& k) {
  std::string raw(size_t(std::max(len, kBcdKey)), '\0');
  PutKey(reinterpret_cast<BYTE*>(raw.data()), pageType, len, k);
  raw.resize(size_t(len));
  return raw;
}
// A unique tag's place of a key: before every record of it.
long long FirstOf(bool descending) { return descending ? (1LL << 40) : -1; }
}  // namespace

ZqeResult IndexEditor::Insert(const std::string& tag, const KeyValue& key, DWORD record) {
  Tree t;
  if (ZqeResult r = TreeOf(tag, t)) return r;
  const std::string k = RawKey(t.g.pageType, t.g.len, key);
  std::vector<Step> path;
  if (!Descend(t, k, t.g.unique ? FirstOf(t.g.descending) : record, path)) return ZQE_NOTATABLE;
  Step& leaf = path.back();
  if (!Load(t, leaf)) return ZQE_NOTATABLE;
  if (leaf.at < leaf.node.keys.size()) {
    if (t.g.unique && Compare(t, k, 0, Bytes(leaf.node.keys[leaf.at]), 0) == 0) {
      // The lowest record of a key stands for it.
      if (leaf.node.ptr[leaf.at] <= record) return ZQE_OK;
      leaf.node.ptr[leaf.at] = record;
      Encode(t, leaf.no, leaf.node);
      return ZQE_OK;
    }
    if (Compare(t, k, record, Bytes(leaf.node.keys[leaf.at]), leaf.node.ptr[leaf.at]) == 0) return ZQE_OK;
  }
  leaf.node.keys.insert(leaf.node.keys.begin() + long(leaf.at), k);
  leaf.node.ptr.insert(leaf.node.ptr.begin() + long(leaf.at), record);
  // A page past its keys splits: its first half moves to a new page, whose last key goes up.
  for (size_t level = path.size(); level-- > 0;) {
    Node& n = path[level].node;
    if (n.keys.size() <= t.g.maxKeys) {
      Encode(t, path[level].no, n);
      break;
    }
    Node left;
    left.inner = n.inner;
    std::string up;
    if (!n.inner) {
      size_t j = (n.keys.size() + 1) / 2;
      left.keys.assign(n.keys.begin(), n.keys.begin() + long(j));
      left.ptr.assign(n.ptr.begin(), n.ptr.begin() + long(j));
      up = left.keys.back();
      n.keys.erase(n.keys.begin(), n.keys.begin() + long(j));
      n.ptr.erase(n.ptr.begin(), n.ptr.begin() + long(j));
    } else {
      size_t j = n.keys.size() / 2;
      left.keys.assign(n.keys.begin(), n.keys.begin() + long(j));
      left.ptr.assign(n.ptr.begin(), n.ptr.begin() + long(j) + 1);
      up = n.keys[j];
      n.keys.erase(n.keys.begin(), n.keys.begin() + long(j) + 1);
      n.ptr.erase(n.ptr.begin(), n.ptr.begin() + long(j) + 1);
    }
    DWORD no = NewPage();
    Encode(t, no, left);
    Encode(t, path[level].no, n);
    if (level == 0) {
      Node root;
      root.inner = true;
      root.ptr = {no, path[0].no};
      root.keys = {up};
      DWORD no = NewPage();
      Encode(t, no, root);
      roots_[t.head] = no;
      break;
    }
    Step& parent = path[level - 1];
    if (!Load(t, parent)) return ZQE_NOTATABLE;
    parent.node.keys.insert(parent.node.keys.begin() + long(parent.at), up);
    parent.node.ptr.insert(parent.node.ptr.begin() + long(parent.at), no);
  }
  return ZQE_OK;
}

ZqeResult IndexEditor::Remove(const std::string& tag, const KeyValue& key, DWORD record, bool* removed) {
  *removed = false;
  Tree t;
  if (ZqeResult r = TreeOf(tag, t)) return r;
  const std::string k = RawKey(t.g.pageType, t.g.len, key);
  std::vector<Step> path;
  if (!Descend(t, k, t.g.unique ? FirstOf(t.g.descending) : record, path)) return ZQE_NOTATABLE;
  Step& leaf = path.back();
  if (!Load(t, leaf)) return ZQE_NOTATABLE;
  if (leaf.at >= leaf.node.keys.size()) return ZQE_NOTFOUND;
  if (t.g.unique) {
    if (Compare(t, k, 0, Bytes(leaf.node.keys[leaf.at]), 0) != 0 || leaf.node.ptr[leaf.at] > record)
      return ZQE_NOTFOUND;
    if (leaf.node.ptr[leaf.at] < record) return ZQE_OK;  // a lower record stands for the key
  } else if (Compare(t, k, record, Bytes(leaf.node.keys[leaf.at]), leaf.node.ptr[leaf.at]) != 0) {
    return ZQE_NOTFOUND;
  }
  *removed = true;
  leaf.node.keys.erase(leaf.node.keys.begin() + long(leaf.at));
  leaf.node.ptr.erase(leaf.node.ptr.begin() + long(leaf.at));
  // An empty page leaves its parent (it is not used again); an empty root is an empty leaf.
  size_t level = path.size() - 1;
  while (level > 0 && path[level].node.ptr.empty()) {
    Step& up = path[level - 1];
    if (!Load(t, up)) return ZQE_NOTATABLE;
    if (up.at < up.node.keys.size()) {
      up.node.keys.erase(up.node.keys.begin() + long(up.at));
      up.node.ptr.erase(up.node.ptr.begin() + long(up.at));
    } else {
      up.node.ptr.pop_back();
      if (!up.node.keys.empty()) up.node.keys.pop_back();
    }
    level--;
  }
  if (level == 0 && path[0].node.ptr.empty()) path[0].node.inner = false;
  Encode(t, path[level].no, path[level].node);
  // The key above a page whose last entry changed follows it.
  for (size_t i = level; i-- > 0;) {
    Step& s = path[i];
    if (!Load(t, s)) return ZQE_NOTATABLE;
    if (s.at >= s.node.keys.size()) continue;  // its last child: no key here, the change goes up
    std::string last;
    DWORD lr = 0;
    if (LastUnder(t, path[i + 1].no, 0, last, lr) && last != s.node.keys[s.at]) {
      s.node.keys[s.at] = last;
      Encode(t, s.no, s.node);
    }
    break;
  }
  return ZQE_OK;
}

}  // namespace zqe::dbf

namespace zqe {

namespace {

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/'), dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}
bool LowerExt(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot != std::string::npos && dot + 1 < path.size() && path[dot + 1] >= 'a' && path[dot + 1] <= 'z';
}
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
// A file beside the table whatever the case of its extension.
std::string Beside(const std::string& table, const char* upperExt) {
  std::string lower = upperExt;
  for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  std::string want = BaseOf(table) + (LowerExt(table) ? lower : std::string(upperExt));
  if (FileExists(want)) return want;
  std::string other = BaseOf(table) + (LowerExt(table) ? std::string(upperExt) : lower);
  return FileExists(other) ? other : want;
}

// The keys of every record (deleted ones too, as dBASE keeps them) that meets the tag's
// condition, in the tag's order.
std::vector<dbf::IndexEntry> SortedKeys(DbaseTable& dt, const DbaseIndex& x) {
  const dbf::Header& h = dt.file.header();
  std::vector<dbf::IndexEntry> v;
  v.reserve(h.count);
  std::vector<BYTE> rec(h.recordLength);
  bool filtered = !x.tag.filter.empty();
  for (DWORD n = 1; n <= h.count; n++) {
    if (!dt.file.Read(n, rec.data())) break;
    if (filtered && !dbf::EvalCondition(x.filter, h, rec.data())) continue;
    v.push_back({dbf::EvalKey(x.key, h, rec.data()), n});
  }
  char type = x.key.type;
  std::stable_sort(v.begin(), v.end(), [&](const dbf::IndexEntry& a, const dbf::IndexEntry& b) {
    return dbf::CompareKeys(type, a.key, b.key) < 0;
  });
  if (x.tag.unique) {
    std::vector<dbf::IndexEntry> u;
    for (auto& e : v)
      if (u.empty() || dbf::CompareKeys(type, u.back().key, e.key) != 0) u.push_back(e);
    v = std::move(u);
  }
  if (x.tag.descending) std::reverse(v.begin(), v.end());
  return v;
}

// The engine's index of a dBASE index.
Index EngineIndex(const DbaseIndex& x) {
  Index ix;
  ix.id = x.id;
  ix.name = FileName(x.file);
  ix.tag = x.mdx ? x.tag.name : "";
  ix.unique = x.tag.unique;
  ix.descending = x.tag.descending;
  ix.maintained = x.current;
  ix.caseInsensitive = x.key.upper;
  ix.fields = x.key.fields;
  ix.desc.assign(ix.fields.size(), x.tag.descending);
  // A computed key, or one over the records a FOR condition keeps, is walked through its key
  // column. Not built: such a walk for a tag whose condition this driver does not read.
  ix.computedKey = !x.key.fieldTuple || !x.tag.filter.empty();
  if (ix.computedKey && !x.frozen && x.key.root && x.id >= 1 && x.id <= kDbaseKeyColumns) {
    ix.keyColumn = DbaseKeyColumn(x.id);
    ix.keyColumnId = x.id;
  }
  // A key of one field by its name is a plain key; anything else is an expression.
  if (!(x.key.fields.size() == 1 && x.key.fieldTuple && !x.key.upper &&
        x.tag.expr.find_first_of("+(") == std::string::npos))
    ix.keyExpr = x.tag.expr;
  ix.keyCond = x.tag.filter;
  if (!ix.keyCond.empty()) ix.keyExpr = x.tag.expr;
  return ix;
}

// The smallest id no index has, so that ids (and with them the key columns) stay few however
// often indexes are added and deleted.
WORD NextId(const Table& t) {
  for (WORD id = 1;; id++) {
    bool taken = false;
    for (auto& o : t.indexes) taken = taken || o.id == id;
    if (!taken) return id;
  }
}

// Whether the file's keys are those of the records now.
bool Current(DbaseTable& dt, const DbaseIndex& x, const std::vector<dbf::IndexEntry>& got) {
  if (x.frozen) return false;
  auto want = SortedKeys(dt, x);
  if (want.size() != got.size()) return false;
  for (size_t i = 0; i < want.size(); i++)
    if (want[i].record != got[i].record || dbf::CompareKeys(x.key.type, want[i].key, got[i].key) != 0) return false;
  return true;
}

// Whether an index file holds a tag whose condition cannot be read (so it is not written).
bool Frozen(const DbaseTable& dt, const std::string& file) {
  for (auto& x : dt.indexes)
    if (x.frozen && x.file == file) return true;
  return false;
}

// Reads a tag's FOR condition; one this driver does not read freezes the tag's file.
void ReadFilter(const dbf::Header& h, DbaseIndex& x) {
  if (!x.tag.filter.empty() && !dbf::ParseCondition(x.tag.filter, h, x.filter)) x.frozen = true;
}

ZqeResult Adopt(Table& t, DbaseIndex x) {
  DbaseTable& dt = *t.dbase;
  x.id = NextId(t);
  DropDbaseOrders(dt);  // an order of the key column with this id was of another index
  dt.indexes.push_back(x);
  t.indexes.push_back(EngineIndex(x));
  ++t.shape;
  return ZQE_OK;
}

ZqeResult ReadIndexFile(Table& t, const std::string& path, bool mdx) {
  DbaseTable& dt = *t.dbase;
  std::vector<BYTE> b;
  if (!dbf::ReadWholeFile(path, b)) return ZQE_OPENFAILED;
  if (mdx) {
    std::vector<dbf::Tag> tags;
    std::vector<std::vector<dbf::IndexEntry>> entries;
    if (ZqeResult r = dbf::ReadMdx(b.data(), b.size(), tags, &entries)) return r;
    for (size_t i = 0; i < tags.size(); i++) {
      DbaseIndex x;
      x.file = path;
      x.mdx = true;
      x.tag = tags[i];
      if (!dbf::ParseKey(x.tag.expr, dt.file.header(), x.key)) return ZQE_NOTATABLE;
      ReadFilter(dt.file.header(), x);
      x.current = Current(dt, x, entries[i]);
      Adopt(t, x);
    }
    return ZQE_OK;
  }
  DbaseIndex x;
  std::vector<dbf::IndexEntry> entries;
  if (ZqeResult r = dbf::ReadNdx(b.data(), b.size(), x.tag, &entries)) return r;
  x.file = path;
  x.tag.name = FileName(path);
  if (!dbf::ParseKey(x.tag.expr, dt.file.header(), x.key)) return ZQE_NOTATABLE;
  ReadFilter(dt.file.header(), x);
  x.current = Current(dt, x, entries);
  return Adopt(t, x);
}

// A record's key in an index; false when the index's FOR condition leaves the record out.
bool KeyIn(const DbaseTable& dt, const DbaseIndex& x, const BYTE* rec, dbf::KeyValue& k) {
  const dbf::Header& h = dt.file.header();
  if (!x.tag.filter.empty() && !dbf::EvalCondition(x.filter, h, rec)) return false;
  k = dbf::EvalKey(x.key, h, rec);
  return true;
}

// The lowest record but n that a unique index would take for key k (0 for none).
DWORD LowestOther(DbaseTable& dt, const DbaseIndex& x, const dbf::KeyValue& k, DWORD n) {
  const dbf::Header& h = dt.file.header();
  std::vector<BYTE> rec(h.recordLength);
  dbf::KeyValue o;
  for (DWORD m = 1; m <= h.count; m++)
    if (m != n && dt.file.Read(m, rec.data()) && KeyIn(dt, x, rec.data(), o) &&
        dbf::CompareKeys(x.key.type, o, k) == 0)
      return m;
  return 0;
}

void ShowMaintained(Table& t, const DbaseIndex& x) {
  for (auto& ix : t.indexes)
    if (ix.id == x.id) ix.maintained = x.current;
}

}  // namespace

void DbaseIndexesFollow(DbaseTable& dt, const std::vector<DbaseWrite>& writes) {
  Table& t = *dt.owner;
  struct Change {
    DbaseIndex* x;
    DWORD n;
    bool had, has;
    dbf::KeyValue was, now;
  };
  std::vector<std::pair<std::string, std::vector<Change>>> files;
  for (auto& x : dt.indexes) {
    // An index found out of date is kept all the same: it may have been so only for the
    // moment another process took between writing a record and its keys.
    if (x.frozen) continue;
    for (const DbaseWrite& w : writes) {
      Change c{&x, w.record, false, false, {}, {}};
      c.had = w.before && KeyIn(dt, x, w.before, c.was);
      c.has = w.after && KeyIn(dt, x, w.after, c.now);
      if (c.had == c.has && (!c.had || dbf::CompareKeys(x.key.type, c.was, c.now) == 0)) continue;
      auto f = std::find_if(files.begin(), files.end(), [&](auto& e) { return e.first == x.file; });
      if (f == files.end()) f = files.insert(files.end(), {x.file, {}});
      f->second.push_back(c);
    }
  }
  for (auto& [file, changes] : files) {
    dbf::IndexEditor ed;
    ZqeResult opened = ed.Open(file, changes[0].x->mdx);
    std::vector<DbaseIndex*> failed, kept;
    for (Change& c : changes) {
      DbaseIndex& x = *c.x;
      if (std::find(failed.begin(), failed.end(), &x) != failed.end()) continue;
      ZqeResult r = opened;
      if (!r && c.had) {
        bool removed = false;
        r = ed.Remove(x.tag.name, c.was, c.n, &removed);
        if (!r && removed && x.tag.unique)
          if (DWORD other = LowestOther(dt, x, c.was, c.n)) r = ed.Insert(x.tag.name, c.was, other);
      }
      if (!r && c.has) r = ed.Insert(x.tag.name, c.now, c.n);
      if (r)
        failed.push_back(&x);
      else if (std::find(kept.begin(), kept.end(), &x) == kept.end())
        kept.push_back(&x);
    }
    // The pages are written together: when they cannot be, none of the file's indexes holds.
    if (!opened && ed.Commit() != ZQE_OK) failed.insert(failed.end(), kept.begin(), kept.end());
    for (DbaseIndex* x : failed) {
      x->current = false;
      ShowMaintained(t, *x);
    }
  }
}

const char* DbaseDefaultDriver() { return "ascii"; }

ZqeResult LoadDbaseIndexes(Table& t) {
  std::string mdx = Beside(t.path, ".MDX");
  if (FileExists(mdx))
    if (ZqeResult r = ReadIndexFile(t, mdx, true)) return r;
  std::string ndx = Beside(t.path, ".NDX");
  if (FileExists(ndx))
    if (ZqeResult r = ReadIndexFile(t, ndx, false)) return r;
  return ZQE_OK;
}

ZqeResult OpenDbaseIndexFile(Table& t, const char* name) {
  if (!t.dbase || !name || !*name) return ZQE_OK;
  std::string n = name;
  size_t slash = n.find_last_of("\\/:");
  if (slash != std::string::npos) n = n.substr(slash + 1);
  size_t dot = n.rfind('.');
  if (dot == std::string::npos) return ZQE_OK;
  // An .ndx file, or a multiple-index file beside the production one.
  const bool mdx = strcasecmp(n.c_str() + dot, ".MDX") == 0;
  if (!mdx && strcasecmp(n.c_str() + dot, ".NDX") != 0) return ZQE_OK;
  for (auto& x : t.dbase->indexes)
    if (x.mdx == mdx && strcasecmp(FileName(x.file).c_str(), n.c_str()) == 0) return ZQE_OK;
  std::string dir = t.path.substr(0, t.path.rfind('/') + 1);
  std::string path = dir + n;
  if (!FileExists(path)) {
    const bool lower = std::islower(static_cast<unsigned char>(n[dot + 1]));
    std::string other = dir + BaseOf(n) + (mdx ? (lower ? ".MDX" : ".mdx") : (lower ? ".NDX" : ".ndx"));
    if (!FileExists(other)) return ZQE_INDEXNOTFOUND;
    path = other;
  }
  for (auto& x : t.dbase->indexes)
    if (x.file == path) return ZQE_OK;  // the production index, named otherwise
  return ReadIndexFile(t, path, mdx);
}

ZqeResult WriteDbaseIndexes(Table& t) {
  if (!t.dbase || !t.writable) return ZQE_OK;
  DbaseTable& dt = *t.dbase;
  if (ZqeResult r = dt.file.Refresh()) return r;
  std::vector<std::string> mdxFiles;
  for (auto& x : dt.indexes)
    if (x.mdx && std::find(mdxFiles.begin(), mdxFiles.end(), x.file) == mdxFiles.end()) mdxFiles.push_back(x.file);
  for (const std::string& mf : mdxFiles) {
    // A tag whose condition this driver does not read keeps the keys the file holds for it.
    std::vector<dbf::Tag> held;
    std::vector<std::vector<dbf::IndexEntry>> heldKeys;
    if (Frozen(dt, mf)) {
      std::vector<BYTE> b;
      if (!dbf::ReadWholeFile(mf, b)) return ZQE_OPENFAILED;
      if (ZqeResult r = dbf::ReadMdx(b.data(), b.size(), held, &heldKeys)) return r;
    }
    std::vector<dbf::Tag> tags;
    std::vector<std::vector<dbf::IndexEntry>> sorted;
    for (auto& x : dt.indexes) {
      if (!x.mdx || x.file != mf) continue;
      tags.push_back(x.tag);
      sorted.emplace_back();
      if (!x.frozen) {
        sorted.back() = SortedKeys(dt, x);
        continue;
      }
      for (size_t i = 0; i < held.size(); i++)
        if (held[i].name == x.tag.name) sorted.back() = std::move(heldKeys[i]);
    }
    std::string base = FileName(BaseOf(t.path));
    for (char& ch : base) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (ZqeResult r = dbf::WriteMdx(mf, base, tags, sorted)) return r;
  }
  for (auto& x : dt.indexes)
    if (!x.mdx && !x.frozen)
      if (ZqeResult r = dbf::WriteNdx(x.file, x.tag, SortedKeys(dt, x))) return r;
  for (auto& x : dt.indexes) {
    x.current = !x.frozen;
    ShowMaintained(t, x);
  }
  return ZQE_OK;
}

ZqeResult AddDbaseIndex(Table& t, const ZqeIndexDesc& in) {
  if (!t.dbase) return ZQE_INVALIDPARAM;
  DbaseTable& dt = *t.dbase;
  ZqeIndexDesc d = in;
  d.name[260] = 0;
  d.tagName[31] = 0;
  d.keyExp[220] = 0;
  d.keyCond[220] = 0;
  DbaseIndex x;
  std::string name = d.name;
  size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  size_t dot = name.rfind('.');
  bool ndx = dot != std::string::npos && strcasecmp(name.c_str() + dot, ".NDX") == 0;
  x.mdx = !ndx;
  std::string dir = t.path.substr(0, t.path.rfind('/') + 1);
  x.file = ndx ? dir + name : Beside(t.path, ".MDX");
  // The key: the expression, else the key fields joined.
  std::string expr = d.keyExp;
  if (!d.expIdx || expr.empty()) {
    expr.clear();
    if (d.keyFieldCount == 0 || d.keyFieldCount > 16) return ZQE_INVALIDPARAM;
    for (WORD k = 0; k < d.keyFieldCount; k++) {
      WORD fn = d.keyFields[k];
      if (fn < 1 || fn > t.fields.size() || IsBlobType(t.fields[fn - 1].desc.type)) return ZQE_INVALIDPARAM;
      const dbf::FieldDef& f = dt.file.header().fields[fn - 1];
      std::string term = f.type == 'D' && d.keyFieldCount > 1 ? "DTOS(" + f.name + ")" : f.name;
      if ((f.type == 'N' || f.type == 'F') && d.keyFieldCount > 1)
        term = "STR(" + f.name + "," + std::to_string(f.length) + "," + std::to_string(f.decimals) + ")";
      expr += (k ? "+" : "") + term;
    }
    if (d.caseInsensitive) expr = "UPPER(" + expr + ")";
  }
  std::string err;
  if (!dbf::ParseKey(expr, dt.file.header(), x.key, &err)) return ZQE_INVALIDPARAM;
  x.tag.expr = expr;
  x.tag.filter = d.keyCond;
  if (!x.tag.filter.empty() && !dbf::ParseCondition(x.tag.filter, dt.file.header(), x.filter, &err))
    return ZQE_INVALIDPARAM;
  x.tag.unique = d.unique || d.primary;
  x.tag.descending = d.descending != 0;
  x.tag.keyType = x.key.type;
  x.tag.keyLength = x.key.length;
  if (ndx) {
    x.tag.name = name;
  } else {
    x.tag.name = d.tagName[0] ? d.tagName : name;
    size_t e = x.tag.name.rfind('.');
    if (!d.tagName[0] && e != std::string::npos) x.tag.name = x.tag.name.substr(0, e);
    for (char& ch : x.tag.name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (x.tag.name.empty() || x.tag.name.size() > 10) return ZQE_INVALIDPARAM;
    size_t tagsInFile = 0;
    for (auto& o : dt.indexes)
      if (o.mdx) {
        tagsInFile++;
        if (strcasecmp(o.tag.name.c_str(), x.tag.name.c_str()) == 0) return ZQE_INDEXEXISTS;
      }
    if (tagsInFile >= 47) return ZQE_INVALIDPARAM;
  }
  for (auto& o : dt.indexes)
    if (!o.mdx && ndx && strcasecmp(FileName(o.file).c_str(), name.c_str()) == 0) return ZQE_INDEXEXISTS;
  if (ZqeResult r = Adopt(t, x)) return r;
  if (ZqeResult r = WriteDbaseIndexes(t)) {
    t.indexes.pop_back();
    dt.indexes.pop_back();
    return r;
  }
  if (x.mdx && !dt.file.header().mdx) {
    // The header's flag tells other programs to open the production index.
    int fd = open(t.path.c_str(), O_WRONLY | O_CLOEXEC);
    BYTE one = 1;
    if (fd >= 0) {
      (void)!pwrite(fd, &one, 1, 28);
      close(fd);
    }
  }
  return ZQE_OK;
}

ZqeResult DeleteDbaseIndex(Table& t, size_t i) {
  DbaseTable& dt = *t.dbase;
  if (i >= t.indexes.size()) return ZQE_INDEXNOTFOUND;
  WORD id = t.indexes[i].id;
  auto it = std::find_if(dt.indexes.begin(), dt.indexes.end(), [&](const DbaseIndex& x) { return x.id == id; });
  if (it == dt.indexes.end()) return ZQE_INDEXNOTFOUND;
  std::string file = it->file;
  bool mdx = it->mdx;
  dt.indexes.erase(it);
  t.indexes.erase(t.indexes.begin() + long(i));
  ++t.shape;
  DropDbaseOrders(dt);  // a later index may take the id, and so the key column
  bool others = false;
  for (auto& x : dt.indexes) others = others || (x.mdx && x.file == file);
  if (!mdx || !others) {
    unlink(file.c_str());
    return ZQE_OK;
  }
  return WriteDbaseIndexes(t);
}

ZqeResult PackDbaseTable(Table& t) {
  DWORD kept = 0;
  DropDbaseOrders(*t.dbase);  // the records move
  if (ZqeResult r = t.dbase->file.Pack(&kept)) return r;
  return WriteDbaseIndexes(t);
}

}  // namespace zqe
