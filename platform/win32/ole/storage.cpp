// Structured storage over libgsf: a storage is a tree in memory (storages with their class ids,
// streams with their bytes) that is read from and written to the compound file format by
// libgsf's compound file reader and writer, on lock bytes over global memory or on a file.
// The OLE 1 stream form of embedded objects converts to and from such a storage.
#include <windows.h>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vrplat/compoundfile.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"
#include "win32/oleauto.h"
#include "win32/storage.h"
#include "win32/textconv.h"

// The QueryInterface methods below compare against these ids. An id that a class does not answer
// to gives E_NOINTERFACE and a null pointer.
WINBASEAPI const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
WINBASEAPI const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
WINBASEAPI const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
WINBASEAPI const IID IID_ILockBytes = {0x0000000A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// An element of a storage tree. Its walks are loops, so that a tree as deep as a program makes
// one takes no more stack than a flat one.
struct Node {
  // Decides which fields count: a storage uses clsid and children, a stream uses data. child()
  // matches either kind, so a caller that needs one kind must test this flag itself.
  bool storage = false;
  std::string name;  // UTF-8
  std::vector<std::uint8_t> data;
  CLSID clsid{};
  // Owned through pointers so that a Node keeps its address when the list grows. Stream, Storage
  // and the walks hold plain Node pointers and depend on that; such a pointer lasts until its node
  // is erased.
  std::vector<std::unique_ptr<Node>> children;
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // The tree below goes from a list of its own: each node is emptied before it is freed.
  ~Node() {
    std::vector<std::unique_ptr<Node>> pending = std::move(children);
    while (!pending.empty()) {
      std::unique_ptr<Node> n = std::move(pending.back());
      pending.pop_back();
      // Taking the children out first means n is freed without a tree below it, so destructors do
      // not nest with the depth of the tree.
      for (auto& c : n->children) pending.push_back(std::move(c));
      // The list still holds the null pointers left by the moves. The destructor of n would take
      // them for nodes and follow them, so they are dropped here.
      n->children.clear();
    }
  }
  // Names match without regard to ASCII case. The lengths are compared first because strncasecmp
  // over n's length alone would accept a prefix: "Data" would match "Data2". Returns null when
  // there is no such element.
  Node* child(const std::string& n) const {
    for (const auto& c : children)
      if (c->name.size() == n.size() && strncasecmp(c->name.c_str(), n.c_str(), n.size()) == 0) return c.get();
    return nullptr;
  }
  // Copies the tree into another, over what it holds of the same names (an element of another
  // kind is replaced).
  void copyInto(Node& target) const {
    // Each entry pairs a source node with its counterpart in the target. Elements found only in
    // the target stay: copying {B, C} into {A, B} leaves A, gives B the source's content and adds
    // C. The name of the top node is not copied.
    std::vector<std::pair<const Node*, Node*>> pending{{this, &target}};
    while (!pending.empty()) {
      const auto [from, to] = pending.back();
      pending.pop_back();
      to->clsid = from->clsid;
      for (const auto& c : from->children) {
        Node* t = to->child(c->name);
        if (t && t->storage != c->storage) {
          to->children.erase(
              std::find_if(to->children.begin(), to->children.end(), [&](auto& x) { return x.get() == t; }));
          // The erase has freed the node t pointed to. Null sends the code into the branch below,
          // which makes a new node of the right kind.
          t = nullptr;
        }
        // An element that is already there keeps its own spelling of the name; only a new one
        // takes the source's.
        if (!t) {
          to->children.push_back(std::make_unique<Node>());
          t = to->children.back().get();
          t->storage = c->storage;
          t->name = c->name;
        }
        if (c->storage)
          pending.push_back({c.get(), t});
        else
          t->data = c->data;
      }
    }
  }
  // The storages one inside another below this one, counted up to `limit` + 1.
  int nesting(int limit) const {
    // The starting node has depth 0 and streams do not count, so a storage B inside a storage A
    // below the root gives 2. The walk ends once the limit is passed, so limit + 1 means "too
    // deep" and not the real depth.
    std::vector<std::pair<const Node*, int>> pending{{this, 0}};
    int most = 0;
    while (!pending.empty() && most <= limit) {
      const auto [n, depth] = pending.back();
      pending.pop_back();
      most = std::max(most, depth);
      for (const auto& c : n->children)
        if (c->storage) pending.push_back({c.get(), depth + 1});
    }
    return most;
  }
};

// A null name becomes an empty string, which make() refuses as an invalid name.
std::string narrow(LPCOLESTR w) { return w ? vrplat::Utf16ToUtf8(w) : std::string(); }
// The caller owns the result and frees it with CoTaskMemFree. The size includes the closing zero,
// so "abc" takes four WCHARs. Returns null when the allocation fails.
LPOLESTR taskCopy(const std::string& utf8) {
  const std::u16string w = vrplat::Utf8ToUtf16(utf8.c_str());
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(WCHAR)));
  if (out) std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return out;
}

// Compound files through libgsf. GLib's type system is started once.
void gsfReady() {
  // The initialiser of a local static runs once, even when several threads arrive together, so
  // this can be called before each use of libgsf.
  static const bool ready = [] {
    gsf_init();
    return true;
  }();
  (void)ready;
}
// The tree of a compound file that libgsf opened, storage by storage from a list of its own.
void readTree(GsfInfile* root, Node& into) {
  // Each entry in the list holds a counted reference, given back when its storage has been read.
  // The root gets an extra one here, so the caller's own reference is still its to release.
  std::vector<std::pair<GsfInfile*, Node*>> pending{{GSF_INFILE(g_object_ref(root)), &into}};
  while (!pending.empty()) {
    const auto [in, node] = pending.back();
    pending.pop_back();
    // The class id travels as raw bytes in memory order, and writeTree and serialise hand it back
    // the same way, so it survives a round trip unchanged.
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), reinterpret_cast<guint8*>(&node->clsid));
    const int n = gsf_infile_num_children(in);
    for (int i = 0; i < n; ++i) {
      GsfInput* c = gsf_infile_child_by_index(in, i);
      if (!c) continue;
      auto child = std::make_unique<Node>();
      const char* name = gsf_infile_name_by_index(in, i);
      child->name = name ? name : "";
      // libgsf hands out the streams of a compound file as GsfInfile objects too, with a child
      // count of -1. The type test alone would take them for storages; testing for >= 0 also keeps
      // an empty storage, whose count is 0, a storage.
      if (GSF_IS_INFILE(c) && gsf_infile_num_children(GSF_INFILE(c)) >= 0) {
        child->storage = true;
        // The list needs its own reference because c is released at the end of this pass. The
        // plain child pointer stays good after the move into node->children, since only the
        // unique_ptr moves and not the Node.
        pending.push_back({GSF_INFILE(g_object_ref(c)), child.get()});
      } else {
        const gsf_off_t size = gsf_input_size(c);
        // A stream that is empty or cannot be read keeps its place and name in the tree, with no
        // bytes.
        if (size > 0) {
          child->data.resize(std::size_t(size));
          if (!gsf_input_read(c, size_t(size), child->data.data())) child->data.clear();
        }
      }
      node->children.push_back(std::move(child));
      g_object_unref(c);
    }
    g_object_unref(in);
  }
}
// Fills root from the bytes of a compound file and returns false when they cannot be opened as
// one. The tree gets copies of all stream data, so the bytes may go once this returns.
bool parseCompound(const std::uint8_t* bytes, std::size_t size, Node& root) {
  // A directory whose entries or links go past their bounds is not given to libgsf.
  if (!vrplat::CompoundDirectoryFits(bytes, size)) return false;
  gsfReady();
  // FALSE tells libgsf that the buffer is not its to free. The buffer is used in place, so it must
  // stay unchanged until readTree is done.
  GsfInput* mem = gsf_input_memory_new(bytes, gsf_off_t(size), FALSE);
  if (!mem) return false;
  GError* error = nullptr;
  GsfInfile* in = gsf_infile_msole_new(mem, &error);
  if (error) g_error_free(error);
  // The reader keeps its own hold on the input, so this reference is dropped before the result is
  // tested and both outcomes release it.
  g_object_unref(mem);
  if (!in) return false;
  readTree(in, root);
  g_object_unref(in);
  return true;
}
// Writes the tree under a storage of libgsf's: each storage's elements, a storage's own written
// (and closed) before the next element of its parent, from a list of the storages open.
bool writeTree(GsfOutfile* root, const Node& from) {
  // A storage being written: its libgsf output, its node, and the index of the child to write
  // next, so that the walk can resume here after a nested storage is finished.
  struct Open {
    GsfOutfile* out;
    const Node* node;
    std::size_t next;
  };
  std::vector<Open> open{{root, &from, 0}};
  bool ok = true;
  while (!open.empty()) {
    // This refers into the vector, and a push_back may move the entries. The branch that pushes
    // therefore goes straight on to the next pass without touching top again.
    Open& top = open.back();
    if (top.next == top.node->children.size()) {
      // Done: a storage below the root is closed, the root is its caller's.
      if (open.size() > 1) {
        // The close stands to the left of && so that it still runs when an earlier step has
        // failed. The writes and closes below follow the same pattern.
        ok = gsf_output_close(GSF_OUTPUT(top.out)) && ok;
        g_object_unref(top.out);
      }
      open.pop_back();
      continue;
    }
    // The index advances before the child is written, so a return to this entry goes on with the
    // next one. For children A (stream), B (storage holding C) and D the order is: write A, open
    // B, write C, close B, write D.
    const Node& c = *top.node->children[top.next++];
    GsfOutput* child = gsf_outfile_new_child(top.out, c.name.c_str(), c.storage ? TRUE : FALSE);
    if (!child) {
      ok = false;
      break;
    }
    if (c.storage) {
      gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child), reinterpret_cast<const guint8*>(&c.clsid));
      open.push_back({GSF_OUTFILE(child), &c, 0});
      continue;
    }
    if (!c.data.empty()) ok = gsf_output_write(child, c.data.size(), c.data.data()) && ok;
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
  }
  // After a failure the storages still open are closed, innermost first.
  while (open.size() > 1) {
    gsf_output_close(GSF_OUTPUT(open.back().out));
    g_object_unref(open.back().out);
    open.pop_back();
  }
  return ok;
}
// Turns a tree into the bytes of a compound file. The output vector is assigned only on success,
// so on failure the caller's bytes stay as they were.
bool serialise(const Node& root, std::vector<std::uint8_t>& bytes) {
  // A tree nested deeper than a compound file is read is not written.
  if (root.nesting(vrplat::kCompoundMaxNesting) > vrplat::kCompoundMaxNesting) return false;
  gsfReady();
  GsfOutput* mem = gsf_output_memory_new();
  if (!mem) return false;
  GsfOutfile* out = gsf_outfile_msole_new(mem);
  bool ok = out != nullptr;
  if (out) {
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), reinterpret_cast<const guint8*>(&root.clsid));
    ok = writeTree(out, root);
    // libgsf completes the file's header and directory when the root is closed, so this has to
    // come before the bytes are fetched below. It runs after a failed tree as well, to finish the
    // output before it is released.
    ok = gsf_output_close(GSF_OUTPUT(out)) && ok;
    g_object_unref(out);
  }
  if (ok) {
    const guint8* p = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
    const gsf_off_t n = gsf_output_size(mem);
    // The bytes are copied because p points into the memory output, which is released below.
    bytes.assign(p, p + n);
  }
  if (!gsf_output_is_closed(mem)) gsf_output_close(mem);
  g_object_unref(mem);
  return ok;
}

// Reference counting shared by the COM classes below. An object starts with one reference, which
// belongs to whoever receives it from new, so the functions that create one hand it out without
// calling AddRef.
template <class I>
class Com : public I {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member no longer exists after the delete.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // Release deletes through this base type. The destructor must be virtual for LockBytes to free
  // its block and for a root Storage to commit.
  virtual ~Com() = default;

 protected:
  std::atomic<ULONG> refs_{1};
};

// A growable byte array on a movable global block. The block is locked only while bytes are
// copied, since a locked block could not be moved when it has to grow.
class LockBytes final : public Com<ILockBytes> {
 public:
  // A block passed in counts as content over its whole GlobalSize, which can be more than was once
  // asked for.
  LockBytes(HGLOBAL memory, bool owns) : memory_(memory), owns_(owns), size_(memory ? GlobalSize(memory) : 0) {}
  ~LockBytes() override {
    if (owns_ && memory_) GlobalFree(memory_);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_ILockBytes) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<ILockBytes*>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadAt(ULONGLONG offset, void* to, ULONG count, ULONG* read) override {
    ULONG n = 0;
    // A read across the end is cut short and still succeeds: with 100 bytes, offset 90 and count
    // 20 give 10. At or past the end it gives 0, so callers must look at the count returned.
    if (offset < size_) n = ULONG(std::min<ULONGLONG>(count, size_ - offset));
    if (n) {
      std::memcpy(to, static_cast<const std::uint8_t*>(GlobalLock(memory_)) + offset, n);
      GlobalUnlock(memory_);
    }
    if (read) *read = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteAt(ULONGLONG offset, const void* from, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    // Writing past the end grows the block first: with 10 bytes held, 5 bytes at offset 8 make it
    // 13. The lock is taken only afterwards, because growing may move the block.
    if (offset + count > size_ && FAILED(SetSize(offset + count))) return STG_E_WRITEFAULT;
    if (count) {
      std::memcpy(static_cast<std::uint8_t*>(GlobalLock(memory_)) + offset, from, count);
      GlobalUnlock(memory_);
    }
    if (written) *written = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSize(ULONGLONG size) override {
    if (size > 0x7FFFFFFF) return E_OUTOFMEMORY;
    // At least one byte is requested even for size 0, so that a real block stays behind the
    // handle. size_ keeps the true size, which is why it is stored apart from GlobalSize.
    const SIZE_T want = SIZE_T(std::max<ULONGLONG>(size, 1));
    HGLOBAL m = memory_ ? GlobalReAlloc(memory_, want, GMEM_MOVEABLE) : GlobalAlloc(GMEM_MOVEABLE, want);
    if (!m) return E_OUTOFMEMORY;
    // The handle may have changed. It is stored only after the check, so a failed reallocation
    // leaves the old block and the old size in force.
    memory_ = m;
    size_ = size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->cbSize = size_;
    return S_OK;
  }
  HGLOBAL memory() const { return memory_; }
  bool contents(std::vector<std::uint8_t>& out) const {
    out.resize(std::size_t(size_));
    if (size_) {
      std::memcpy(out.data(), GlobalLock(memory_), std::size_t(size_));
      GlobalUnlock(memory_);
    }
    return true;
  }
  // The size is set before the bytes are written, so when the new content is shorter no tail of
  // the old one remains.
  HRESULT replace(const std::vector<std::uint8_t>& bytes) {
    if (FAILED(SetSize(bytes.size()))) return STG_E_WRITEFAULT;
    return bytes.empty() ? S_OK : WriteAt(0, bytes.data(), ULONG(bytes.size()), nullptr);
  }

 private:
  HGLOBAL memory_;
  // When false, the destructor leaves the block alone and freeing it is up to the caller.
  bool owns_;
  ULONGLONG size_;
};

// What a tree is kept on: its lock bytes or its file, written when the root commits.
struct Backing {
  // Storage and Stream objects share the Backing through a shared_ptr, so the tree lives until the
  // last of them is released, even if the root storage goes first.
  Node root;
  ILockBytes* bytes = nullptr;  // a counted reference
  std::string hostFile;
  // Set from the open mode. When false, commit() reports success without writing, and changes stay
  // in memory only.
  bool writable = false;
  ~Backing() {
    if (bytes) bytes->Release();
  }
  HRESULT commit() {
    if (!writable) return S_OK;
    std::vector<std::uint8_t> out;
    // The whole file is built in memory before the lock bytes or the host file are touched, so a
    // tree that cannot be written leaves the old content in place.
    if (!serialise(root, out)) return STG_E_WRITEFAULT;
    if (bytes) {
      // Our own lock bytes are replaced in one call. Another implementation of ILockBytes is
      // handled through its interface in the same order: size first, then the bytes from offset 0.
      if (auto* lb = dynamic_cast<LockBytes*>(bytes)) return lb->replace(out);
      if (FAILED(bytes->SetSize(out.size()))) return STG_E_WRITEFAULT;
      return out.empty() ? S_OK : bytes->WriteAt(0, out.data(), ULONG(out.size()), nullptr);
    }
    if (!hostFile.empty()) {
      std::ofstream f(hostFile, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
      return f ? S_OK : STG_E_WRITEFAULT;
    }
    return S_OK;
  }
};

// A position over the bytes of one stream node. Reads and writes work on the tree directly and
// reach the lock bytes or file only at a commit. Two objects on the same node share its bytes but
// have separate positions.
class Stream final : public Com<IStream> {
 public:
  Stream(std::shared_ptr<Backing> b, Node* n) : backing_(std::move(b)), node_(n) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IStream && iid != IID_ISequentialStream) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IStream*>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(void* to, ULONG count, ULONG* read) override {
    const auto& d = node_->data;
    ULONG n = 0;
    // A Seek can leave the position past the end. The comparison comes first because the unsigned
    // subtraction would otherwise wrap to a huge count.
    if (at_ < d.size()) n = ULONG(std::min<std::size_t>(count, d.size() - at_));
    if (n) std::memcpy(to, d.data() + at_, n);
    at_ += n;
    if (read) *read = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) override {
    auto& d = node_->data;
    // Writing from past the end fills the gap with zeros: with 4 bytes held and the position at
    // 10, writing 2 bytes gives 12, of which bytes 4 to 9 are zero.
    if (at_ + count > d.size()) d.resize(at_ + count);
    if (count) std::memcpy(d.data() + at_, from, count);
    at_ += count;
    if (written) *written = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LONGLONG move, DWORD origin, ULONGLONG* position) override {
    // An origin above STREAM_SEEK_END also lands in the last branch here, but the next line
    // refuses it before base is used.
    LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? LONGLONG(at_) : LONGLONG(node_->data.size());
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    // A target before the start is refused and the position stays where it was; one past the end
    // is allowed. With 10 bytes, moving -4 from the end gives position 6.
    if (base + move < 0) return STG_E_INVALIDFUNCTION;
    at_ = std::size_t(base + move);
    if (position) *position = at_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULONGLONG size) override {
    if (size > 0x7FFFFFFF) return E_OUTOFMEMORY;
    // Growth is filled with zeros. The position does not change, so after shrinking it can lie
    // past the end.
    node_->data.resize(std::size_t(size));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize = node_->data.size();
    // The name is a fresh allocation that the caller must free with CoTaskMemFree. STATFLAG_NONAME
    // avoids it.
    if (!(flags & STATFLAG_NONAME)) stat->pwcsName = taskCopy(node_->name);
    return S_OK;
  }

 private:
  // Held to keep the tree alive, since node_ is a plain pointer into it.
  std::shared_ptr<Backing> backing_;
  Node* node_;
  std::size_t at_ = 0;
};

// A view of one storage node. Several objects may stand for the same node, and changes made
// through one are seen through the others at once, since they all work on the tree itself.
class Storage final : public Com<IStorage> {
 public:
  Storage(std::shared_ptr<Backing> b, Node* n, bool root) : backing_(std::move(b)), node_(n), root_(root) {}
  ~Storage() override {
    // The last release of the root storage writes the tree even if Commit was not called. A
    // destructor cannot report the result, so a caller that needs to know about a failure calls
    // Commit first.
    if (root_) backing_->commit();
  }
  Node* node() const { return node_; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IStorage) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IStorage*>(this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** out) override {
    Node* n = nullptr;
    if (HRESULT hr = make(name, mode, false, &n); FAILED(hr)) return hr;
    *out = new Stream(backing_, n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void*, DWORD, DWORD, IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    Node* n = node_->child(narrow(name));
    // An element of the other kind counts as not found: a storage cannot be opened as a stream,
    // nor a stream as a storage in OpenStorage.
    if (!n || n->storage) return STG_E_FILENOTFOUND;
    *out = new Stream(backing_, n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** out) override {
    Node* n = nullptr;
    // The new object is created with root false, so releasing it writes nothing. Its content is
    // saved with the rest of the tree.
    if (HRESULT hr = make(name, mode, true, &n); FAILED(hr)) return hr;
    *out = new Storage(backing_, n, false);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR name, IStorage*, DWORD, void*, DWORD, IStorage** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    Node* n = node_->child(narrow(name));
    if (!n || !n->storage) return STG_E_FILENOTFOUND;
    *out = new Storage(backing_, n, false);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludedCount, const IID*, void* excludedNames, IStorage* to) override {
    if (!to) return STG_E_INVALIDPOINTER;
    // Exclusions are refused and not ignored, as the caller would otherwise receive elements it
    // had asked to leave out.
    if (excludedCount || excludedNames) return STG_E_INVALIDFUNCTION;
    // The copy works on nodes directly, so the target has to be a storage of this implementation.
    auto* target = dynamic_cast<Storage*>(to);
    if (!target) return STG_E_INVALIDFUNCTION;
    if (target->node_ == node_) return S_OK;
    node_->copyInto(*target->node_);
    return S_OK;
  }
  // Any storage, nested or root, writes the whole tree from the root down, as the file has no form
  // for a part of it.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return backing_->commit(); }
  HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) override {
    const std::string n = narrow(name);
    auto& c = node_->children;
    for (auto it = c.begin(); it != c.end(); ++it)
      if (strcasecmp((*it)->name.c_str(), n.c_str()) == 0) {
        // Erasing frees the element with everything below it and invalidates the iterator, so the
        // loop is left at once.
        c.erase(it);
        return S_OK;
      }
    return STG_E_FILENOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override {
    node_->clsid = clsid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STORAGE;
    stat->clsid = node_->clsid;
    if (!(flags & STATFLAG_NONAME)) stat->pwcsName = taskCopy(node_->name);
    return S_OK;
  }

 private:
  // Shared by CreateStream and CreateStorage. The checks come before any change, so a refused name
  // leaves the tree as it was.
  HRESULT make(LPCOLESTR name, DWORD mode, bool storage, Node** out) {
    const std::string n = narrow(name);
    // Compound file names hold at most 31 characters and none of these.
    if (n.empty() || vrplat::Utf8ToUtf16(n.c_str()).size() > 31 || n.find_first_of("/\\:!") != std::string::npos)
      return STG_E_INVALIDNAME;
    if (Node* old = node_->child(n)) {
      // With STGM_CREATE the old element is removed whatever its kind, and an empty one takes its
      // place: creating a stream "A" over a storage "A" drops that storage and its content.
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      DestroyElement(name);
      (void)old;
    }
    node_->children.push_back(std::make_unique<Node>());
    Node* made = node_->children.back().get();
    made->storage = storage;
    made->name = n;
    *out = made;
    return S_OK;
  }
  std::shared_ptr<Backing> backing_;
  Node* node_;
  bool root_;
};

// Gives the node behind a storage, or null when the storage is not of this implementation; the two
// OLE 1 converters then return E_INVALIDARG.
Node* treeOf(IStorage* s) {
  auto* st = dynamic_cast<Storage*>(s);
  return st ? st->node() : nullptr;
}

// ---- the OLE 1 stream form --------------------------------------------------------------
constexpr DWORD kOle1Version = 0x00000501, kFormatLinked = 1, kFormatEmbedded = 2, kFormatPresentation = 5;
constexpr std::uint8_t kCompoundMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The hex escape ends before the O, which is not a hex digit, so the name starts with the single
// character 1. make() is not involved: the converter adds this node to the tree itself.
constexpr const char* kNativeStream = "\x01Ole10Native";

// Reads from an OLESTREAM through its callback. The failed flag sticks: after one failure each
// later read returns false without calling the stream, and the converter uses the flag to choose
// its error code.
struct Reader {
  OLESTREAM* s;
  bool failed = false;
  bool get(void* to, DWORD n) {
    if (failed) return false;
    // A short count is a failure as well. A read of zero bytes succeeds without a callback.
    if (n && (!s->lpstbl || !s->lpstbl->Get || s->lpstbl->Get(s, to, n) != n)) failed = true;
    return !failed;
  }
  bool dword(DWORD* v) {
    std::uint8_t b[4];
    if (!get(b, 4)) return false;
    *v = vrplat::le::Get32(b);
    return true;
  }
  // A length-prefixed string (its zero included in the length).
  bool text(std::string* out, DWORD limit = 0x10000) {
    DWORD n = 0;
    if (!dword(&n)) return false;
    // The limit is checked before the string is sized, so a damaged length cannot cause a large
    // allocation.
    if (n > limit) return !(failed = true);
    out->assign(n, '\0');
    if (n && !get(out->data(), n)) return false;
    // Only one closing zero is removed: length 5 with "Word" and its zero gives "Word". A length
    // of 0 gives an empty string.
    if (!out->empty() && out->back() == '\0') out->pop_back();
    return true;
  }
  bool bytes(std::vector<std::uint8_t>* out, DWORD n) {
    // Read in pieces, so that a wrong length fails at the stream's end, not in memory.
    out->clear();
    while (n) {
      // With a stated length of 0xFFFFFFFF and 100 KB left in the stream, the first piece succeeds
      // and the second fails, when the vector has grown to just 128 KB.
      const DWORD piece = std::min<DWORD>(n, 65536);
      const std::size_t at = out->size();
      out->resize(at + piece);
      if (!get(out->data() + at, piece)) return false;
      n -= piece;
    }
    return true;
  }
};

constexpr DWORD kClipboardDib = 8;  // CF_DIB
constexpr const char* kPresentationStream = "\x02OlePres000";

// The presentation after an object: none, a standard picture (its class name, sizes and data),
// or a clipboard format. A device-independent picture is handed back with its sizes.
bool skipPresentation(Reader& r, std::vector<std::uint8_t>* dib, std::int32_t* width, std::int32_t* height) {
  DWORD version = 0, format = 0;
  if (!r.dword(&version) || !r.dword(&format)) return false;
  // Format 0 means that no presentation follows. OleConvertIStorageToOLESTREAM ends its output
  // with it.
  if (format == 0) return true;
  if (format != kFormatPresentation) return !(r.failed = true);
  std::string cls;
  if (!r.text(&cls, 256)) return false;
  std::vector<std::uint8_t> skipped;
  if (cls.empty()) {
    // A clipboard format by number (a name when the number is 0), then the data.
    DWORD clip = 0;
    if (!r.dword(&clip)) return false;
    if (clip == 0) {
      std::string name;
      if (!r.text(&name, 256)) return false;
    }
    DWORD size = 0;
    // The data is read only to move past it.
    return r.dword(&size) && r.bytes(&skipped, size);
  }
  DWORD w = 0, h = 0, size = 0;
  if (!(r.dword(&w) && r.dword(&h) && r.dword(&size) && r.bytes(&skipped, size))) return false;
  // Pictures of other classes have been read past by now and are dropped. The outputs are set only
  // here, so for them the caller's dib stays empty.
  if (cls == "DIB") {
    *dib = std::move(skipped);
    *width = std::int32_t(w);
    *height = std::int32_t(h);
  }
  return true;
}
// The presentation stream of a storage for a device-independent picture: the clipboard format
// CF_DIB, no target device, the content aspect, all pieces, the sizes and the picture.
std::vector<std::uint8_t> presentationStream(const std::vector<std::uint8_t>& dib, std::int32_t width,
                                             std::int32_t height) {
  std::vector<std::uint8_t> out;
  // These ten values make a 40-byte header in little-endian order, so a picture of 100 bytes gives
  // a stream of 140.
  for (std::uint32_t v : {0xFFFFFFFFu, kClipboardDib, 4u, 1u, 0xFFFFFFFFu, 0u, 0u, std::uint32_t(width),
                          std::uint32_t(height), std::uint32_t(dib.size())})
    vrplat::le::Append32(out, v);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

// The counterpart of Reader: after one failed put the rest do nothing, so the caller can test
// failed once at the end.
struct Writer {
  OLESTREAM* s;
  bool failed = false;
  bool put(const void* from, DWORD n) {
    if (failed) return false;
    if (n && (!s->lpstbl || !s->lpstbl->Put || s->lpstbl->Put(s, from, n) != n)) failed = true;
    return !failed;
  }
  bool dword(DWORD v) {
    std::uint8_t b[4];
    vrplat::le::Put32(b, v);
    return put(b, 4);
  }
  // The closing zero is written and counted, so "Word" has length 5 and an empty string has length
  // 1, followed by a zero byte.
  bool text(const std::string& t) { return dword(DWORD(t.size() + 1)) && put(t.c_str(), DWORD(t.size() + 1)); }
};

}  // namespace

// ---- entry points -----------------------------------------------------------------------
WINBASEAPI void* WINAPI CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
// Matches the malloc in CoTaskMemAlloc. Null is allowed, which OleConvertIStorageToOLESTREAM
// depends on when no ProgID was found.
WINBASEAPI void WINAPI CoTaskMemFree(void* block) { std::free(block); }

WINBASEAPI HRESULT WINAPI CreateILockBytesOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, ILockBytes** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Without a block from the caller a one-byte one is made, and the constructor would count that
  // byte as content. For an owned block the size is set back to 0 below.
  if (!memory && !(memory = GlobalAlloc(GMEM_MOVEABLE, 1))) return E_OUTOFMEMORY;
  auto* lb = new (std::nothrow) LockBytes(memory, deleteOnRelease != FALSE);
  if (!lb) return E_OUTOFMEMORY;
  // A new block holds nothing yet.
  if (deleteOnRelease && GlobalSize(memory) <= 1) lb->SetSize(0);
  *out = lb;
  return S_OK;
}
// The handle still belongs to the lock bytes and is not a copy. Growing may replace it, so it
// should be fetched after the last write.
WINBASEAPI HRESULT WINAPI GetHGlobalFromILockBytes(ILockBytes* bytes, HGLOBAL* memory) {
  auto* lb = dynamic_cast<LockBytes*>(bytes);
  if (!lb || !memory) return E_INVALIDARG;
  *memory = lb->memory();
  return S_OK;
}
WINBASEAPI HRESULT WINAPI StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!bytes) return STG_E_INVALIDPOINTER;
  auto b = std::make_shared<Backing>();
  b->root.storage = true;
  b->root.name = "Root Entry";
  b->bytes = bytes;
  bytes->AddRef();
  b->writable = (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
  // For a writable mode this replaces whatever the lock bytes held with an empty compound file
  // right away. If it fails, the Backing is destroyed on return and gives back the reference taken
  // above.
  if (HRESULT hr = b->commit(); FAILED(hr)) return hr;
  *out = new Storage(b, &b->root, true);
  return S_OK;
}
WINBASEAPI HRESULT WINAPI StgIsStorageILockBytes(ILockBytes* bytes) {
  std::uint8_t head[8] = {};
  ULONG n = 0;
  if (!bytes || FAILED(bytes->ReadAt(0, head, 8, &n))) return STG_E_READFAULT;
  // Fewer than 8 bytes is an answer of "no" and not an error. S_FALSE is itself a success code, so
  // callers must compare with S_OK and not use SUCCEEDED.
  return n == 8 && std::memcmp(head, kCompoundMagic, 8) == 0 ? S_OK : S_FALSE;
}
WINBASEAPI HRESULT WINAPI StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage*, DWORD mode, void*, DWORD,
                                                     IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!bytes) return STG_E_INVALIDPOINTER;
  STATSTG st{};
  bytes->Stat(&st, STATFLAG_NONAME);
  // The whole content is read into memory once. Later changes made directly to the lock bytes do
  // not show in the open storage, and its next writable commit replaces them.
  std::vector<std::uint8_t> data(std::size_t(std::min<ULONGLONG>(st.cbSize, 0x7FFFFFFF)));
  ULONG n = 0;
  if (!data.empty() && FAILED(bytes->ReadAt(0, data.data(), ULONG(data.size()), &n))) return STG_E_READFAULT;
  auto b = std::make_shared<Backing>();
  b->root.storage = true;
  b->root.name = "Root Entry";
  // The order matters: the size test keeps memcmp within the data, and only data with the right
  // signature goes on to the parser.
  if (data.size() < 8 || std::memcmp(data.data(), kCompoundMagic, 8) != 0 || !parseCompound(data.data(), data.size(), b->root))
    return STG_E_INVALIDHEADER;
  // The reference is taken only after parsing has succeeded, so the error returns above have
  // nothing to give back.
  b->bytes = bytes;
  bytes->AddRef();
  b->writable = (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
  *out = new Storage(b, &b->root, true);
  return S_OK;
}
WINBASEAPI HRESULT WINAPI StgOpenStorage(LPCOLESTR path, IStorage*, DWORD mode, void*, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  std::string host;
  if (!path || !vrplat::HostPathOf(narrow(path).c_str(), host)) return STG_E_FILENOTFOUND;
  std::ifstream f(host, std::ios::binary);
  if (!f) return STG_E_FILENOTFOUND;
  // The file is read completely here; a commit later opens it again and rewrites it as a whole.
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto b = std::make_shared<Backing>();
  b->root.storage = true;
  b->root.name = "Root Entry";
  if (data.size() < 8 || std::memcmp(data.data(), kCompoundMagic, 8) != 0 || !parseCompound(data.data(), data.size(), b->root))
    return STG_E_INVALIDHEADER;
  // With hostFile set and bytes left null, commit() takes its file branch.
  b->hostFile = host;
  b->writable = (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
  *out = new Storage(b, &b->root, true);
  return S_OK;
}
WINBASEAPI HRESULT WINAPI ReadClassStg(IStorage* storage, CLSID* clsid) {
  if (!storage || !clsid) return E_INVALIDARG;
  STATSTG st{};
  // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
  const HRESULT hr = storage->Stat(&st, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) *clsid = st.clsid;
  return hr;
}
// Changes the class id in the storage only; it is saved with the next commit.
WINBASEAPI HRESULT WINAPI WriteClassStg(IStorage* storage, REFCLSID clsid) {
  return storage ? storage->SetClass(clsid) : E_INVALIDARG;
}
WINBASEAPI HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  // The text form of a GUID has 38 characters with its braces, 39 with the closing zero, so 40 is
  // enough.
  WCHAR wide[40] = {};
  if (StringFromGUID2(clsid, wide, 40) == 0) return REGDB_E_CLASSNOTREG;
  const std::string key = "CLSID\\" + narrow(wide) + "\\ProgID";
  char value[260] = {};
  LONG size = sizeof value;
  // An empty registry value counts as not registered, so a successful return does not hand out an
  // empty ProgID.
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS || !value[0])
    return REGDB_E_CLASSNOTREG;
  *progId = taskCopy(vrplat::AnsiToUtf8(value));
  return *progId ? S_OK : E_OUTOFMEMORY;
}

// Reads an OLE 1 object into a storage. Native data that is a compound file is unpacked into the
// storage; anything else is kept whole in the native stream. The class id comes from the compound
// file, or else from the registered class name.
WINBASEAPI HRESULT WINAPI OleConvertOLESTREAMToIStorage(OLESTREAM* stream, IStorage* storage, const void*) {
  if (!stream || !storage) return E_INVALIDARG;
  Node* root = treeOf(storage);
  if (!root) return E_INVALIDARG;
  Reader r{stream};
  DWORD version = 0, format = 0;
  if (!r.dword(&version) || !r.dword(&format)) return CONVERT10_E_OLESTREAM_GET;
  if (format != kFormatEmbedded && format != kFormatLinked) return CONVERT10_E_OLESTREAM_FMT;
  std::string cls, topic, item;
  if (!r.text(&cls, 256) || !r.text(&topic) || !r.text(&item)) return r.failed ? CONVERT10_E_OLESTREAM_GET : CONVERT10_E_OLESTREAM_FMT;
  std::vector<std::uint8_t> native;
  // An embedded object carries its data here. A link has three more fields instead, which are read
  // to reach the presentation and then dropped, so native stays empty.
  if (format == kFormatEmbedded) {
    DWORD size = 0;
    if (!r.dword(&size) || !r.bytes(&native, size)) return CONVERT10_E_OLESTREAM_GET;
  } else {
    std::string network;
    DWORD reserved = 0, options = 0;
    if (!r.text(&network) || !r.dword(&reserved) || !r.dword(&options)) return CONVERT10_E_OLESTREAM_GET;
  }
  std::vector<std::uint8_t> dib;
  std::int32_t width = 0, height = 0;
  // All reading is finished before root is first changed, so a stream that breaks off early leaves
  // the storage as it was.
  if (!skipPresentation(r, &dib, &width, &height))
    return r.failed ? CONVERT10_E_OLESTREAM_GET : CONVERT10_E_OLESTREAM_FMT;
  // The object's picture goes with it as its presentation stream.
  auto keepPicture = [&]() {
    // A presentation stream that came with the unpacked compound file takes precedence over the
    // picture from the OLE 1 stream.
    if (dib.empty() || root->child(kPresentationStream)) return;
    auto p = std::make_unique<Node>();
    p->name = kPresentationStream;
    p->data = presentationStream(dib, width, height);
    root->children.push_back(std::move(p));
  };
  // The object's class id from its class name, when one is registered.
  CLSID clsid{};
  if (!cls.empty()) {
    const std::u16string w = vrplat::Utf8ToUtf16(vrplat::AnsiToUtf8(cls.c_str()).c_str());
    // The result is not checked because an unregistered class name does not stop the conversion.
    CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(w.c_str()), &clsid);
  }
  Node tree;
  // A compound file whose directory goes past the bounds of its walk is refused as damaged (it
  // would be kept as bytes that no reader could open).
  bool pastBounds = false;
  if (native.size() >= 8 && std::memcmp(native.data(), kCompoundMagic, 8) == 0 &&
      !vrplat::CompoundDirectoryFits(native.data(), native.size(), &pastBounds) && pastBounds)
    return CONVERT10_E_OLESTREAM_FMT;
  // Parsing goes into a separate tree, so a failure part way adds nothing to root and the data is
  // then kept as plain native bytes.
  if (native.size() >= 8 && std::memcmp(native.data(), kCompoundMagic, 8) == 0 &&
      parseCompound(native.data(), native.size(), tree)) {
    tree.copyInto(*root);
    // copyInto has just set root's class id from the compound file. The one found by class name is
    // used only when that is all zeros.
    if (root->clsid == CLSID{}) root->clsid = clsid;
    keepPicture();
    return S_OK;
  }
  root->clsid = clsid;
  auto n = std::make_unique<Node>();
  n->name = kNativeStream;
  // The stream is a 4-byte little-endian length and then the data: 10 bytes of native data give 14
  // bytes, starting with 0A 00 00 00.
  n->data.resize(4 + native.size());
  vrplat::le::Put32(n->data.data(), std::uint32_t(native.size()));
  if (!native.empty()) std::memcpy(n->data.data() + 4, native.data(), native.size());
  if (Node* old = root->child(n->name)) old->data = n->data;
  else root->children.push_back(std::move(n));
  keepPicture();
  return S_OK;
}

// The reverse conversion. A storage holding just a native stream, with or without a picture, gives
// back the bytes inside it; any other storage is written whole as a compound file and becomes the
// native data.
WINBASEAPI HRESULT WINAPI OleConvertIStorageToOLESTREAM(IStorage* storage, OLESTREAM* stream) {
  if (!stream || !storage) return E_INVALIDARG;
  Node* root = treeOf(storage);
  if (!root) return E_INVALIDARG;
  std::string cls;
  LPOLESTR prog = nullptr;
  // Without a registered ProgID the class name stays empty and the conversion goes on.
  if (SUCCEEDED(ProgIDFromCLSID(root->clsid, &prog)) && prog) cls = vrplat::Utf8ToAnsi(narrow(prog).c_str());
  CoTaskMemFree(prog);
  std::vector<std::uint8_t> native;
  // Sets the number of children expected beside the native stream. Any further element makes the
  // count differ, and the storage is then written whole so that the element is not lost.
  const bool pictureOnly = root->child(kPresentationStream) != nullptr;
  if (const Node* n = root->child(kNativeStream);
      n && n->data.size() >= 4 && root->children.size() == (pictureOnly ? 2u : 1u)) {
    const std::uint32_t size = vrplat::le::Get32(n->data.data());
    // The stated length is limited to what the stream holds: a length of 100 with 10 bytes after
    // it gives 10.
    native.assign(n->data.begin() + 4, n->data.begin() + 4 + std::min<std::size_t>(size, n->data.size() - 4));
  } else if (!serialise(*root, native)) {
    return CONVERT10_E_STG_NO_STD_STREAM;
  }
  Writer w{stream};
  // The fields go out in the order in which the converter above reads them, and && stops at the
  // first failure. The last two are the header of a presentation with format 0, so no picture
  // follows.
  w.dword(kOle1Version) && w.dword(kFormatEmbedded) && w.text(cls) && w.text("") && w.text("") &&
      w.dword(DWORD(native.size())) && w.put(native.data(), DWORD(native.size())) && w.dword(kOle1Version) &&
      w.dword(0);
  return w.failed ? CONVERT10_E_OLESTREAM_PUT : S_OK;
}
