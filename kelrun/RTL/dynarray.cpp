// The DynArray value: items of one element class under String keys compared without case,
// kept in key order; its iterator walks by a copy of the last key, so items may come and go
// between steps. The procedures of both classes.
#include "kelrun/RTL/dynarray.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>
#include "coresvc/ansidrv.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/cells.h"
#include "kelrun/RTL/handles.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/strings.h"
#include "windows.h"

namespace krdynarray {
using D = kelDatum;
using Dy = kelDynArray;
using It = kelDynIterator;

const kelClassDescription kDynDesc{kelClassDynArray, "DynArray"};
const kelClassDescription kIterDesc{kelClassDynIterator, "Kel$DynIterator"};

// An item: the key as stored (its first spelling) and the value, built in place for the
// element class.
// The value lives in the item itself (the element classes are the value classes, at most 64
// bytes), so an item costs the tree one allocation; a value image may move, as its storage is
// named by handles.
struct Item {
  std::string key;
  // Item has no destructor that releases the value. Dropping or overwriting an Item leaves the
  // value's storage alone, so moving one is a plain copy of the image, and freeItem has to run
  // before an item is erased or replaced.
  bool live = false;  // a value is built in the bytes
  // The 64 bytes are a hard limit, which makeItem checks against the array's elementSize before it
  // builds a value here.
  alignas(8) unsigned char bytes[64];
  D* value() { return reinterpret_cast<D*>(bytes); }
};
// Items are kept by the sort key of their key without case: the locale's sort keys order
// byte by byte as lstrcmpiA orders the texts, so a lookup maps its key once and then compares
// bytes.
//
// A tree holds many items and looks them up often: its nodes come from slabs of its own (one
// allocation for 128 nodes, freed nodes reused), and a sort key of ordinary length lives in
// its node, so that storing an item allocates nothing beyond the key's locale mapping.
class SortKey {
 public:
  SortKey(std::string_view k) { assign(k); }  // NOLINT: built from the mapped text
  // Copying goes through assign, so a long key gets a heap block of its own. Copying the members
  // instead would make two destructors free the same block.
  SortKey(const SortKey& o) { assign(o.view()); }
  SortKey& operator=(const SortKey&) = delete;
  // size_ alone tells which member of the union is in use: up to 56 bytes the key is in inline_,
  // from 57 bytes on heap_ owns a block. Every reader applies the same test, so size_ must not
  // change without the storage changing with it.
  ~SortKey() {
    if (size_ > sizeof inline_) std::free(heap_);
  }
  std::string_view view() const { return {size_ > sizeof inline_ ? heap_ : inline_, size_}; }

 private:
  void assign(std::string_view k) {
    size_ = k.size();
    char* to = inline_;
    if (size_ > sizeof inline_) {
      heap_ = static_cast<char*>(std::malloc(size_));
      if (!heap_) {
        // The size goes back to zero before the error is raised, so that the object reads as an
        // empty inline key rather than as the owner of a null block.
        size_ = 0;
        kelValueError(kelMsgClass, 34822);
      }
      to = heap_;
    }
    if (size_) std::memcpy(to, k.data(), size_);
  }
  std::size_t size_ = 0;
  union {
    char inline_[56];
    char* heap_;
  };
};
// is_transparent lets find, lower_bound and upper_bound take a string_view, so a lookup builds no
// SortKey and makes no heap copy of a long key. The three overloads must give the same order.
// string_view compares bytes as unsigned, so 0x80 comes after 0x7F, and a key that is a prefix of
// another comes first.
struct KeyLess {
  using is_transparent = void;
  bool operator()(const SortKey& a, const SortKey& b) const { return a.view() < b.view(); }
  bool operator()(const SortKey& a, std::string_view b) const { return a.view() < b; }
  bool operator()(std::string_view a, const SortKey& b) const { return a < b.view(); }
};
// Nodes of one size from slabs; the tree's other allocations (none in practice) go to the heap.
class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  // The slabs are freed as raw memory, with no destructor run for what lies in them. The map must
  // therefore have destroyed its nodes before the pool goes.
  ~NodePool() {
    for (void* slab : slabs_) std::free(slab);
  }
  void* take(std::size_t size) {
    // The first request fixes the node size for the life of the pool, rounded up to a multiple of
    // 16: a request for 200 bytes gives (200 + 15) / 16 * 16 = 208. Requests that round to another
    // size go to operator new.
    if (size_ == 0) size_ = (size + 15) / 16 * 16;
    if ((size + 15) / 16 * 16 != size_) return ::operator new(size);
    // Freed nodes form a list through their own first bytes, where give stores the pointer to the
    // next one. The node freed last is handed out first, and slab space is used when the list is
    // empty.
    if (free_) {
      void* p = free_;
      free_ = *static_cast<void**>(p);
      return p;
    }
    // used_ counts the nodes taken from the newest slab. It starts at kPerSlab, so the first call
    // already allocates; after that a new slab comes with nodes 1, 129, 257 and so on, as long as
    // nothing is reused from the list.
    if (used_ == kPerSlab || slabs_.empty()) {
      void* slab = std::malloc(size_ * kPerSlab);
      if (!slab) throw std::bad_alloc();
      slabs_.push_back(slab);
      used_ = 0;
    }
    return static_cast<char*>(slabs_.back()) + size_ * used_++;
  }
  // The size must be the one passed to take, because it alone decides whether p belongs to a slab
  // or to operator new. A slab node goes on the free list, and its slab stays allocated until the
  // pool is destroyed.
  void give(void* p, std::size_t size) {
    if ((size + 15) / 16 * 16 != size_) {
      ::operator delete(p);
      return;
    }
    *static_cast<void**>(p) = free_;
    free_ = p;
  }

 private:
  static constexpr std::size_t kPerSlab = 128;
  std::vector<void*> slabs_;
  void* free_ = nullptr;
  std::size_t size_ = 0, used_ = kPerSlab;
};
template <class T>
struct PoolAllocator {
  using value_type = T;
  // The pointer is not owned. It leads to the pool inside the Tree that holds the map, so it is
  // valid as long as that Tree stays where it is.
  NodePool* pool;
  explicit PoolAllocator(NodePool* p) : pool(p) {}
  template <class U>
  PoolAllocator(const PoolAllocator<U>& o) : pool(o.pool) {}  // NOLINT: rebinding
  // The map allocates its nodes singly through a rebound copy of this allocator, so T is then the
  // node type and sizeof(T) the node's full size. deallocate must split on n == 1 in the same way,
  // or a block would go back to the wrong place.
  T* allocate(std::size_t n) { return static_cast<T*>(n == 1 ? pool->take(sizeof(T)) : ::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) {
    if (n == 1)
      pool->give(p, sizeof(T));
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>& o) const {
    return pool == o.pool;
  }
};
using TreeMap = std::map<SortKey, Item, KeyLess, PoolAllocator<std::pair<const SortKey, Item>>>;
// The order of the bases matters. NodePool is constructed first, so its address can be given to
// the allocator, and it is destroyed last, after the map has returned its nodes. Its deleted copy
// operations also keep the Tree from being copied or moved away from that address.
struct Tree : NodePool, TreeMap {
  Tree() : NodePool(), TreeMap(KeyLess{}, PoolAllocator<std::pair<const SortKey, Item>>(this)) {}
};
// The sort key of a key, mapped once into a buffer of its own on the stack (the heap only
// for keys whose sort key is longer than the buffer).
class MappedKey {
 public:
  explicit MappedKey(std::string_view key) {
    if (key.empty()) return;
    constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int len = int(key.size());
    // The buffer on the stack is tried first. If that fails, the call without a buffer asks for
    // the length needed, and a third call fills long_ with it.
    int n = LCMapStringA(LOCALE_USER_DEFAULT, kFlags, key.data(), len, buffer_, int(sizeof buffer_));
    if (n > 0) {
      data_ = buffer_;
      size_ = std::size_t(n);
    } else {
      n = LCMapStringA(LOCALE_USER_DEFAULT, kFlags, key.data(), len, nullptr, 0);
      if (n > 0) {
        long_.assign(std::size_t(n), '\0');
        LCMapStringA(LOCALE_USER_DEFAULT, kFlags, key.data(), len, long_.data(), n);
      } else {
        // When the locale gives no mapping at all, the key's own bytes serve as its sort key, so
        // it can still be stored and found, but then by its exact spelling.
        long_.assign(key);
      }
      data_ = long_.data();
      // The loop below takes trailing zero bytes off the size, so the terminator that the mapping
      // writes does not become part of the key. A result of 6 bytes ending in one zero is kept as
      // 5.
      size_ = long_.size();
    }
    while (size_ && data_[size_ - 1] == '\0') --size_;
  }
  // data_ may point into this object's own buffer_, so a copied object would refer to the buffer
  // of the first. For the same reason a view must not outlive its MappedKey.
  MappedKey(const MappedKey&) = delete;
  MappedKey& operator=(const MappedKey&) = delete;
  std::string_view view() const { return {data_, size_}; }

 private:
  char buffer_[512];
  std::string long_;
  const char* data_ = "";
  std::size_t size_ = 0;
};

kelHandleTable<Tree>& trees() {
  static kelHandleTable<Tree> t;
  return t;
}
kelHandleTable<std::string>& keys() {
  static kelHandleTable<std::string> t;
  return t;
}

Dy* dyn(D* v) { return static_cast<Dy*>(v); }
It* iter(D* v) { return static_cast<It*>(v); }
// Null covers both an array that has no tree yet and a handle the table gives no tree for. Readers
// treat the two as an empty array.
Tree* treeOf(D* v) { return dyn(v)->tree ? trees().get(dyn(v)->tree) : nullptr; }
// A tree is made on first need, so an array that was never written has handle 0. If the table
// gives no handle, the new tree is deleted before the error is raised, as nothing else would own
// it.
Tree& ensureTree(D* v) {
  Tree* t = treeOf(v);
  if (t) return *t;
  auto* made = new Tree;
  dyn(v)->tree = trees().add(made);
  if (!dyn(v)->tree) {
    delete made;
    kelValueError(kelMsgClass, 34822);
  }
  return *made;
}
void freeItem(Item& item) {
  if (!item.live) return;
  // The mark is dropped first, so a second call for the same item does nothing. The reference
  // cells that name these bytes are forgotten before the value is destroyed, since they would
  // otherwise lead to storage that is about to be reused.
  item.live = false;
  kelForgetReferenceCells(item.bytes, 1);
  if (item.value()->table.handle) kelDestroy(item.value());
}
void destroyTree(D* v) {
  if (!dyn(v)->tree) return;
  // The handle leaves the table and the datum before the items are destroyed, so v already reads
  // as empty while that goes on. The items are freed one by one because deleting the tree does not
  // release their values.
  Tree* t = trees().release(dyn(v)->tree);
  dyn(v)->tree = 0;
  if (!t) return;
  for (auto& [k, item] : *t) freeItem(item);
  delete t;
}

using Init = void (*)(D*);
// Null means that the class cannot be held in an item, which makeItem reports as an error. Class 0
// is treated as AnyType, so an array whose element class was not set still accepts values.
Init initOf(unsigned c) {
  switch (c) {
    case kelClassPoint: return &kelInitPoint;
    case kelClassBinary: return &kelInitBinary;
    case kelClassGraphic: return &kelInitGraphic;
    case kelClassMemo: return &kelInitMemo;
    case kelClassString: return &kelInitString;
    case kelClassDateTime: return &kelInitDateTime;
    case kelClassTime: return &kelInitTime;
    case kelClassDate: return &kelInitDate;
    case kelClassCurrency: return &kelInitCurrency;
    case kelClassNumber: return &kelInitNumber;
    case kelClassLongInt: return &kelInitLongInt;
    case kelClassSmallInt: return &kelInitSmallInt;
    case kelClassLogical: return &kelInitLogical;
    case kelClassValueProp: return &kelInitValueProp;
    case 0:
    case kelClassAnyType:
    case 13:
    case 15: return &kelInitAnyType;
    default: return nullptr;
  }
}
Item makeItem(D* d) {
  unsigned c = dyn(d)->elementClass;
  Init init = initOf(c);
  if (!init) {
    kelScriptError e{kelMsgClass, kelErrNotAvailableYet};
    e.text = "A DynArray of objects";
    kelRaise(e);
  }
  // The size is tested before init writes to the bytes, as a larger value would run past the end
  // of the item. The caller still has to set the key of the item returned.
  if (dyn(d)->elementSize > sizeof(Item::bytes)) kelValueInternalError(34818, __FILE__, __LINE__);
  Item item;
  std::memset(item.bytes, 0, sizeof item.bytes);
  init(item.value());
  item.live = true;
  return item;
}
// The key text of a value: its String form by the String's assign (flag 0).
std::string keyText(D* key) {
  D* k = kelResolveOperand(key);
  // A String key is copied directly; another class goes through a scratch String, so a number and
  // the String it converts to name the same item.
  if (k->classId == kelClassString) return std::string(kelTextOf(k), kelStringLength(k));
  kelScratchString s;
  kelAssign(&s, k, 0);
  return std::string(kelTextOf(&s), kelStringLength(&s));
}
}  // namespace krdynarray

std::uint32_t kelDynCount(kelDatum* d) {
  krdynarray::Tree* t = krdynarray::treeOf(d);
  return t ? std::uint32_t(t->size()) : 0;
}

// The pointer answered leads into the tree node. It stays good while other items come and go, but
// ends with the removal of this item. An empty key never matches, as writing one is refused too.
kelDatum* kelDynFind(kelDatum* d, const char* key) {
  krdynarray::Tree* t = krdynarray::treeOf(d);
  if (!t || !key || !*key) return nullptr;
  // The MappedKey is a temporary that lives to the end of this statement, which is just long
  // enough for find. Keeping its view in a variable would leave the view dangling.
  auto it = t->find(krdynarray::MappedKey(key).view());
  return it == t->end() ? nullptr : it->second.value();
}

int kelDynSetItem(kelDatum* d, const char* key, kelDatum* value) {
  if (!key || !*key) return 0;
  // An existing item takes the new value in place and keeps its stored spelling: after "Abc",
  // setting "ABC" changes the value but getKeys still gives "Abc".
  if (krdynarray::D* existing = kelDynFind(d, key)) return kelAssign(existing, value, 0), 1;
  krdynarray::Item item = krdynarray::makeItem(d);
  item.key = key;
  // The value is assigned while the item is still outside the tree, so an error raised by the
  // conversion leaves the array without a half-made item.
  kelAssign(item.value(), value, 0);
  const krdynarray::MappedKey sk(key);
  krdynarray::ensureTree(d).emplace(sk.view(), std::move(item));
  return 1;
}

int kelDynRemove(kelDatum* d, const char* key) {
  krdynarray::Tree* t = krdynarray::treeOf(d);
  if (!t || !key) return 0;
  auto it = t->find(krdynarray::MappedKey(key).view());
  if (it == t->end()) return 0;
  // The value is released first because erase returns the node to the pool without doing so, and
  // freeItem could no longer reach it.
  krdynarray::freeItem(it->second);
  t->erase(it);
  return 1;
}

void kelDynEmpty(kelDatum* d) {
  krdynarray::Tree* t = krdynarray::treeOf(d);
  if (!t) return;
  // The tree and its handle are kept, unlike in destroyTree, so iterators attached to the array
  // stay attached and see items added later. The pool keeps its slabs for them as well.
  for (auto& [k, item] : *t) krdynarray::freeItem(item);
  t->clear();
}

namespace krdynarray {
kelDatum* itemForWriting(D* d, const std::string& key, int line) {
  if (key.empty()) kelValueInternalError(34832, "RTL\\dynarray", line);
  Tree& t = ensureTree(d);
  const MappedKey mapped(key);
  const std::string_view sk = mapped.view();
  // lower_bound gives the first key not less than sk. That is either the item itself or the place
  // where it belongs, so the same position serves as the hint and a new item needs no second
  // search. The new item holds the initial value of the element class until the caller writes to
  // it.
  auto it = t.lower_bound(sk);
  if (it == t.end() || it->first.view() != sk) {
    Item item = makeItem(d);
    item.key = key;
    it = t.emplace_hint(it, sk, std::move(item));
  }
  return it->second.value();
}
}  // namespace krdynarray

kelDatum* kelDynItemForWriting(kelDatum* d, kelDatum* key) {
  krdynarray::D* k = kelResolveOperand(key);
  if (!kelCheckAssigned(k)) kelValueInternalError(34832, "RTL\\dynarray", k->classId == kelClassString ? 916 : 883);
  return krdynarray::itemForWriting(d, krdynarray::keyText(k), k->classId == kelClassString ? 916 : 883);
}

kelDatum* kelDynItemForReading(kelDatum* d, kelDatum* key) {
  krdynarray::D* k = kelResolveOperand(key);
  if (!kelCheckAssigned(k)) kelValueError(kelMsgClass, 34832);
  krdynarray::D* v = kelDynFind(d, krdynarray::keyText(k).c_str());
  // Reading does not create: a key that is not there raises the error, whereas
  // kelDynItemForWriting adds an item for it.
  if (!v) kelValueError(kelMsgClass, 34832);
  return v;
}

void kelDynAssignFrom(kelDatum* d, kelDatum* source, bool merge) {
  // Both sides naming the same tree must stop here, since kelDynEmpty would otherwise destroy the
  // source before it is read. Two zero handles pass the test and end at the missing source tree.
  if (krdynarray::dyn(d)->tree && krdynarray::dyn(d)->tree == krdynarray::dyn(source)->tree) return;
  // Without merge the target is emptied even if the source has no items. With merge the target's
  // other items stay, and those under a key that the source also has are replaced.
  if (!merge) kelDynEmpty(d);
  krdynarray::Tree* from = krdynarray::treeOf(source);
  if (!from) return;
  if (krdynarray::dyn(d)->elementClass > kelClassUIObject) kelValueInternalError(34961, __FILE__, __LINE__);
  // The source may be the target's own store under another handle only through a copy of the
  // image; items are copied first, then inserted.
  for (auto& [key, item] : *from) {
    krdynarray::Item copy = krdynarray::makeItem(d);
    copy.key = item.key;
    // The value is converted to the target's element class in the separate copy. If that raises an
    // error, the target's old item under this key is still whole, but items copied before it
    // remain.
    kelConvertInto(kelResolveOperand(item.value()), copy.value());
    krdynarray::Tree& t = krdynarray::ensureTree(d);
    // The source's sort key is used as it is, without mapping the text again, which works because
    // both trees order by the same kind of key.
    auto it = t.find(key);
    if (it != t.end()) {
      // The old value has to be released by hand, because the move below merely overwrites its
      // bytes.
      krdynarray::freeItem(it->second);
      copy.key = it->second.key;  // the stored spelling stays
      it->second = std::move(copy);
    } else {
      t.emplace(key, std::move(copy));
    }
  }
}

void kelDynGetKeys(kelDatum* d, kelDatum* array) {
  // The target is cleared before the tree is looked up, so an array without items gives an empty
  // list and not the former contents. The keys follow in sort order with their stored spelling.
  kelArrayClearElements(array);
  krdynarray::Tree* t = krdynarray::treeOf(d);
  if (!t) return;
  for (auto& [sk, item] : *t) {
    kelScratchString s;
    kelStringSetText(&s, item.key.data(), item.key.size(), false);
    kelArrayAddLast(array, &s);
  }
}

void kelDynIteratorAttach(kelDatum* it, kelDatum* d) {
  // Even an empty array gets a tree here, so that the iterator has a handle to hold and finds
  // items added after it was attached. It keeps the handle and no pointer to the datum.
  krdynarray::ensureTree(d);
  krdynarray::iter(it)->dynArray = krdynarray::dyn(d)->tree;
  krdynarray::iter(it)->restart = 1;
  kelMarkAssigned(it);
}

int kelDynIteratorNext(kelDatum* itv, const char** key, kelDatum** value) {
  krdynarray::It* it = krdynarray::iter(itv);
  if (!it->dynArray) return 0;
  // The walk is set up on the first step and not when attaching. The string for the last key is
  // made once and reused by later walks; clearing it is what puts the position before the first
  // item.
  if (it->restart) {
    it->restart = 0;
    it->atEnd = 0;
    it->tree = it->dynArray;
    if (!krdynarray::trees().get(it->tree)) return 0;
    std::string* last = it->lastKey ? krdynarray::keys().get(it->lastKey) : nullptr;
    if (!last) {
      last = new std::string;
      it->lastKey = krdynarray::keys().add(last);
      if (!it->lastKey) {
        delete last;
        kelValueError(kelMsgClass, 34822);
      }
    }
    last->clear();
    it->capacity = 0;
  }
  krdynarray::Tree* t = krdynarray::trees().get(it->tree);
  std::string* last = krdynarray::keys().get(it->lastKey);
  if (!t || !last) return 0;
  // The next item is the first one above the last key returned, whether or not that one still
  // exists. With A, C and E and the walk at C, removing C leads on to E, adding D leads to D, and
  // adding B has no effect, as its place has been passed.
  auto found = last->empty() ? t->begin() : t->upper_bound(*last);
  if (found == t->end()) {
    // The last key is left as it was, so a further call searches from the same place and returns
    // an item that has been added behind it in the meantime.
    it->atEnd = 1;
    return 0;
  }
  last->assign(found->first.view());  // the position is the sort key of the last key returned
  it->capacity = std::uint32_t(found->second.key.size() + 1);
  // Both answers point into the item itself. They must be used or copied before that item is
  // removed.
  if (key) *key = found->second.key.c_str();
  if (value) *value = found->second.value();
  return 1;
}

// Slots -------------------------------------------------------------------------------------
namespace krdynarray {
const kelClassDescription* desc(D*) { return &kDynDesc; }
int size(D*) { return 30; }
int classId(D*) { return kelClassDynArray; }
void clear(D* v) {
  destroyTree(v);
  kelClearAssigned(v);
}
void destructor(D* v, int flags) {
  destroyTree(v);
  // With the tree gone the datum falls back to the plain kelDatum table, so nothing calls DynArray
  // methods on it any more. Bit 0 of flags asks for the storage to be freed too, which requires
  // that it came from malloc.
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
D* copyImageTo(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  // The copy gets the same element class and then a tree of its own, filled item by item, so later
  // changes to one array do not show in the other.
  kelInitDynArrayOf(t, dyn(v)->elementClass);
  kelDynAssignFrom(t, v, false);
  return t;
}
void dump(D* v) {
  char head[160];
  kelFormatStateDump(v, kDynDesc.name, head, sizeof head);
  OutputDebugStringA(head);
  OutputDebugStringA(" \r\n");
  if (Tree* t = treeOf(v)) {
    for (auto& [sk, item] : *t) {
      std::string line = "  " + item.key + " : ";
      OutputDebugStringA(line.c_str());
      kelSlotOf<void (*)(D*)>(item.value(), kelSlotDump)(item.value());
    }
  }
  OutputDebugStringA("EndDynArray\r\n");
}
void convertInto(D* s, D* t) { kelResultConversionError(t, s, t->classId, 0); }
void toValueProp(D* v, std::uint8_t*) {
  kelScriptError e{kelMsgClass, 34837};
  e.classA = v->classId;
  e.classB = kelClassValueProp;
  kelRaise(e);
}
int intoDynArray(D* s, D* t) {
  if (!kelCheckSelf(s, t)) return 0;
  if (t->classId != kelClassDynArray) kelResultClassError(t, kelClassDynArray);
  kelDynAssignFrom(t, s, false);
  kelMarkAssigned(t);
  return 1;
}
// The two arrays are walked in step, which works because both are in key order. They are equal
// when keys match without case and the values compare as true by their own equality slot; two
// arrays without items are equal.
bool equal(D* a, D* b) {
  kelDynIterator ia, ib;
  kelInitDynIterator(&ia);
  kelInitDynIterator(&ib);
  kelDynIteratorAttach(&ia, a);
  kelDynIteratorAttach(&ib, b);
  bool same = true;
  for (;;) {
    const char *ka = nullptr, *kb = nullptr;
    D *va = nullptr, *vb = nullptr;
    int ha = kelDynIteratorNext(&ia, &ka, &va), hb = kelDynIteratorNext(&ib, &kb, &vb);
    if (!ha && !hb) break;
    // The test ha != hb comes first: when one walk ends before the other, its key is still null
    // and must not reach ansiEqi.
    if (ha != hb || !ansiEqi(ka, kb)) {
      same = false;
      break;
    }
    kelLogical z;
    kelInitLogical(&z);
    kelCallBinary(kelSlotOpEqual, va, vb, &z);
    // The outcome must be a plain assigned truth value. A comparison that ends in a blank or error
    // state therefore counts as a difference.
    if (!kelIsPlainAssigned(&z) || !z.value) {
      same = false;
      break;
    }
  }
  kelDestroy(&ia);
  kelDestroy(&ib);
  return same;
}
template <bool Equal>
int compare(D* a, D* b, D* z) {
  if (b->classId != kelClassDynArray) {
    kelScriptError e{kelMsgClass, 34836};
    e.text = kelOperatorName(Equal ? kelOpEqual : kelOpNotEqual);
    e.classA = b->classId;
    kelRaise(e);
  }
  // One walk serves both operators: for <>, Equal is false, so arrays that differ give false ==
  // false, which is stored as true.
  return kelStoreTruth(z, equal(a, b) == Equal);
}
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = dyn(v)->link1;
  if (b) *b = dyn(v)->link2;
}
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
  dyn(v)->link1 = a;
  dyn(v)->link2 = b;
}

// The index operators of compiled code: "[]" reads an item (slots 377, 378), "[]<" writes
// one (379, 380); both answer the cell of the item's value.
std::intptr_t itemCell(D* d, D* v) { return std::intptr_t(kelReferenceCell(v, dyn(d)->elementSize, v)); }
std::intptr_t readRef(D* d, D* key) { return itemCell(d, kelDynItemForReading(d, key)); }
std::intptr_t writeRef(D* d, D* key) { return itemCell(d, kelDynItemForWriting(d, key)); }

#define KS(f) kelAsSlot(&f)
const kelSlotTable kDynTable = [] {
  kelSlotTable t{};
  // The defaults are filled in first and the array's own methods after them; in the other order
  // the defaults would replace them.
  KEL_FILL_HEAP_SLOTS(t);
  t.slot[kelSlotGetClassId] = KS(classId);
  t.slot[kelSlotDump] = KS(dump);
  t.slot[kelSlotConvertInto] = KS(convertInto);
  t.slot[kelSlotToValueProp] = KS(toValueProp);
  t.slot[47] = KS(intoDynArray);
  t.slot[kelSlotOpEqual] = t.slot[288] = KS(compare<true>);
  t.slot[kelSlotOpNotEqual] = t.slot[308] = KS(compare<false>);
  t.slot[kelSlotHasLinkWords] = KS(hasLinks);
  t.slot[kelSlotGetLinkWords] = KS(getLinks);
  t.slot[kelSlotSetLinkWords] = KS(setLinks);
  t.slot[377] = t.slot[378] = KS(readRef);
  t.slot[379] = t.slot[380] = KS(writeRef);
  return t;
}();

// The iterator.
const kelClassDescription* iterDesc(D*) { return &kIterDesc; }
int iterClassId(D*) { return kelClassDynIterator; }
void iterClear(D* v) {
  It* it = iter(v);
  // The string of the last key is the one thing the iterator owns. The tree belongs to the array,
  // so its handle is merely dropped, and the iterator has to be attached again before it returns
  // items.
  if (it->lastKey) delete keys().release(it->lastKey);
  it->lastKey = 0;
  it->dynArray = 0;
  it->tree = 0;
  it->restart = 1;
  it->atEnd = 0;
  it->capacity = 0;
  kelClearAssigned(v);
}
void iterDestructor(D* v, int flags) {
  iterClear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
D* iterCopy(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  kelInitDynIterator(t);
  // The handle of the last key is not copied, since both iterators would then release the same
  // string.
  iter(t)->dynArray = iter(v)->dynArray;
  iter(t)->restart = iter(v)->restart;
  return t;
}
const kelSlotTable kIterTable = [] {
  kelSlotTable t{};
  kelFillDatumDefaults(t);
  t.slot[kelSlotClassDescription] = KS(iterDesc);
  t.slot[kelSlotDestructor] = KS(iterDestructor);
  t.slot[kelSlotClear] = KS(iterClear);
  t.slot[kelSlotObjectSize] = KS(size);
  t.slot[kelSlotCopyImageTo] = KS(iterCopy);
  t.slot[kelSlotGetClassId] = KS(iterClassId);
  return t;
}();
#undef KS

// Procedures.
using A = kelDatum* const*;
D* self(A a) { return kelResolveOperand(a[0]); }
int sizeProc(int, A a, D* r) {
  kelClearErrorStack();
  kelRetype(r, kelClassLongInt);
  kelLongInt n;
  kelInitLongIntWith(&n, std::int32_t(kelDynCount(self(a))));
  return kelAssign(r, &n, 0);
}
int containsProc(int, A a, D* r) {
  kelClearErrorStack();
  kelRetype(r, kelClassLogical);
  // A result that did not become Logical ends the call here with 0. Otherwise it is set to false
  // before the key is converted, so it holds a definite answer even if that raises an error.
  if (r->classId != kelClassLogical) return 0;
  kelAssignLong(r, 0);
  std::string key = keyText(a[1]);
  return kelAssignLong(r, kelDynFind(self(a), key.c_str()) ? 1 : 0);
}
int removeProc(int, A a, D*) {
  kelClearErrorStack();
  std::string key = keyText(a[1]);
  // The answer of kelDynRemove is ignored: removing a key that is not there is no error and the
  // procedure still returns 1.
  kelDynRemove(self(a), key.c_str());
  return 1;
}
int emptyProc(int, A a, D*) {
  kelClearErrorStack();
  kelDynEmpty(self(a));
  return 1;
}
int getKeysProc(int, A a, D*) {
  kelClearErrorStack();
  D* array = kelResolveOperand(a[1]);
  if (array->classId != kelClassArray) kelResultClassError(array, kelClassArray);
  kelDynGetKeys(self(a), array);
  return 1;
}
int setIterator(int, A a, D*) {
  kelDynIteratorAttach(kelResolveOperand(a[0]), kelResolveOperand(a[1]));
  return 1;
}
int nextIterator(int, A a, D* r) {
  const char* key = nullptr;
  int found = kelDynIteratorNext(kelResolveOperand(a[0]), &key, nullptr);
  // The key variable is written only when an item was found, so after the last step it keeps the
  // last key. The result value is optional.
  if (found) kelAssignString(a[1], key);
  if (r) {
    kelRetype(r, kelClassSmallInt);
    kelAssignLong(r, found);
  }
  return found;
}

constexpr std::uint8_t Dn = kelClassDynArray, Di = kelClassDynIterator;
const kelRoutineBinding kBindings[] = {
    {Dn, 2, "size", sizeProc},
    {Dn, 3, "Contains", containsProc},
    {Dn, 4, "RemoveItem", removeProc},
    {Dn, 5, "Empty", emptyProc},
    {Dn, 6, "getKeys", getKeysProc},
    {Di, 0, "kel$SetIterator", setIterator},
    {Di, 1, "kel$NextIterator", nextIterator},
};
}  // namespace krdynarray

void kelInitDynArrayOf(kelDatum* v, unsigned elementClass) {
  kelInitHeader(v, &krdynarray::kDynTable, kelClassDynArray, 0x13, sizeof(kelDynArray));
  krdynarray::dyn(v)->elementClass = elementClass;
  // The size follows from the class and is set together with it. makeItem checks it against the
  // item's bytes and itemCell passes it on, so the two fields must not be changed separately.
  krdynarray::dyn(v)->elementSize = std::uint32_t(kelDatumSize(elementClass));
}
void kelInitDynArray(kelDatum* v) { kelInitDynArrayOf(v, kelClassAnyType); }
void kelInitDynIterator(kelDatum* v) {
  kelInitHeader(v, &krdynarray::kIterTable, kelClassDynIterator, 0x03, sizeof(kelDynIterator));
  // With restart set, the first step after attaching sets up a new walk.
  krdynarray::iter(v)->restart = 1;
}

const kelRoutineBinding* kelDynArrayBindings(int* count) {
  *count = int(sizeof krdynarray::kBindings / sizeof krdynarray::kBindings[0]);
  return krdynarray::kBindings;
}

// The class records' constructors: an untyped DynArray, and one from the compiler's image of a
// declaration (element class byte, 32-bit size hint, which the ordered store does not need);
// the iterator ignores its initial value.
namespace krdynarray {
void* constructDynArray(void* storage, std::uintptr_t) {
  if (storage) kelInitDynArray(static_cast<D*>(storage));
  return storage;
}
int dynArrayFromImage(void* storage, const void* image) {
  // One byte of the image is read. Zero stands for an undeclared class and becomes AnyType, and
  // the number returned is the size of the datum built, not of the image read.
  const unsigned c = *static_cast<const unsigned char*>(image);
  kelInitDynArrayOf(static_cast<D*>(storage), c ? c : unsigned(kelClassAnyType));
  return int(sizeof(Dy));
}
void* constructIterator(void* storage, std::uintptr_t) {
  if (storage) kelInitDynIterator(static_cast<D*>(storage));
  return storage;
}
int iteratorFromImage(void* storage, const void*) {
  kelInitDynIterator(static_cast<D*>(storage));
  return int(sizeof(It));
}
}  // namespace krdynarray
const kelEntryPoint kelDynArrayConstructors[2] = {reinterpret_cast<kelEntryPoint>(&krdynarray::constructDynArray),
                                                  reinterpret_cast<kelEntryPoint>(&krdynarray::dynArrayFromImage)};
const kelEntryPoint kelDynIteratorConstructors[2] = {reinterpret_cast<kelEntryPoint>(&krdynarray::constructIterator),
                                                     reinterpret_cast<kelEntryPoint>(&krdynarray::iteratorFromImage)};
