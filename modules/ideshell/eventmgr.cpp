// The event manager: sorted keys with their handler lists, dispatch with deferred changes.
#include "ideshell/eventmgr.h"

#include <cstring>
#include <new>
#include <vector>

namespace ideevents {

struct Handler {
  bool member;
  void* fn;
  LONG thisAdjust;
  LONG vbPtrOffset;
  LONG vbIndex;
  void* context;
  DWORD order;
  bool same(const Handler& o) const {
    return member == o.member && fn == o.fn && thisAdjust == o.thisAdjust && vbPtrOffset == o.vbPtrOffset &&
           vbIndex == o.vbIndex && context == o.context;
  }
};

// A growable array of the allocator: growing takes a block for capacity + growth entries.
template <typename T>
struct Array {
  EventAllocator* allocator = nullptr;
  WORD count = 0;
  WORD capacity = 0;
  T* entries = nullptr;
  bool grow(WORD by) {
    size_t wanted = size_t(capacity) + by;
    if (wanted > 0xFFFF) return false;
    auto* block = static_cast<T*>(allocator->allocate(wanted * sizeof(T)));
    if (!block) return false;
    if (entries) {
      std::memcpy(static_cast<void*>(block), entries, size_t(count) * sizeof(T));
      allocator->release(entries);
    }
    entries = block;
    capacity = WORD(wanted);
    return true;
  }
  bool insert(size_t at, const T& value, WORD growth) {
    if (count == capacity && !grow(growth ? growth : 1)) return false;
    std::memmove(static_cast<void*>(entries + at + 1), entries + at, (count - at) * sizeof(T));
    entries[at] = value;
    count++;
    return true;
  }
  void erase(size_t at) {
    std::memmove(static_cast<void*>(entries + at), entries + at + 1, (count - at - 1) * sizeof(T));
    count--;
  }
  void free() {
    if (entries) allocator->release(entries);
    entries = nullptr;
    count = capacity = 0;
  }
};

struct Change {
  Change* next;
  bool add;
  DWORD key;
  Handler handler;
};

struct Frame {
  Frame* previous;
  DWORD key;
  Change* changes;  // newest first
};

class EventMgrImpl final : public EventMgr {
 public:
  EventMgrImpl(EventAllocator* a, EventLockProvider* l) : allocator_(a), locks_(l) {}

  void release() override {
    for (WORD i = 0; i < keys_.count; i++) {
      lists_.entries[i]->free();
      allocator_->release(lists_.entries[i]);
    }
    keys_.free();
    lists_.free();
  }
  void setCapacities(WORD keys, WORD handlers) override {
    keyCapacity_ = keys;
    handlerCapacity_ = handlers;
  }
  void dispatch(DWORD* event) override {
    if (!event) return;
    EventLock* lock = locks_ ? locks_->lock(0) : nullptr;
    if (lock) {
      if (!lockWord_) lock->init(&lockWord_);
      lock->enter(&lockWord_);
    }
    const DWORD key = *event;
    if (!inDispatch(key)) {
      for (;;) {
        run(key, event);
        if (*event != kEventAgain) break;
        *event = key;
      }
      if (key != kEventCatchAll && keys_.count && keys_.entries[keys_.count - 1] == kEventCatchAll)
        run(kEventCatchAll, event);
    }
    if (lock) lock->leave(&lockWord_);
  }
  void addMember(DWORD key, DWORD order, EventMemberFn fn, LONG adjust, LONG vbOffset, LONG vbIndex,
                 void* object) override {
    add(key, Handler{true, reinterpret_cast<void*>(fn), adjust, vbOffset, vbIndex, object, order});
  }
  void addPlain(DWORD key, DWORD order, EventPlainFn fn, void* context) override {
    add(key, Handler{false, reinterpret_cast<void*>(fn), 0, 0, 0, context, order});
  }
  void removeMember(DWORD key, EventMemberFn fn, LONG adjust, LONG vbOffset, LONG vbIndex, void* object) override {
    remove(key, Handler{true, reinterpret_cast<void*>(fn), adjust, vbOffset, vbIndex, object, 0});
  }
  void removePlain(DWORD key, EventPlainFn fn, void* context) override {
    remove(key, Handler{false, reinterpret_cast<void*>(fn), 0, 0, 0, context, 0});
  }

  EventAllocator* allocator() const { return allocator_; }

 private:
  using List = Array<Handler>;

  Frame* frameOf(DWORD key) const {
    for (Frame* f = stack_; f; f = f->previous)
      if (f->key == key) return f;
    return nullptr;
  }
  bool inDispatch(DWORD key) const { return frameOf(key) != nullptr; }
  bool defer(DWORD key, const Handler& h, bool add) {
    Frame* f = frameOf(key);
    if (!f) return false;
    void* block = allocator_->allocate(sizeof(Change));
    if (block) f->changes = new (block) Change{f->changes, add, key, h};
    return true;
  }
  // The index of a key, or of the first greater key (found false).
  size_t search(DWORD key, bool* found) const {
    size_t lo = 0, hi = keys_.count;
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (keys_.entries[mid] < key)
        lo = mid + 1;
      else
        hi = mid;
    }
    *found = lo < keys_.count && keys_.entries[lo] == key;
    return lo;
  }
  List* find(DWORD key) const {
    bool found = false;
    size_t at = search(key, &found);
    return found ? lists_.entries[at] : nullptr;
  }
  void add(DWORD key, const Handler& h) {
    if (defer(key, h, true)) return;
    if (!keys_.allocator) {
      keys_.allocator = lists_.allocator = allocator_;
      if (!keys_.grow(keyCapacity_ ? keyCapacity_ : 1) || !lists_.grow(keyCapacity_ ? keyCapacity_ : 1)) return;
    }
    bool found = false;
    size_t at = search(key, &found);
    if (!found) {
      void* block = allocator_->allocate(sizeof(List));
      if (!block) return;
      List* list = new (block) List;
      list->allocator = allocator_;
      if (!list->grow(handlerCapacity_ ? handlerCapacity_ : 1) || !keys_.insert(at, key, keyGrowth_)) {
        list->free();
        allocator_->release(block);
        return;
      }
      if (!lists_.insert(at, list, keyGrowth_)) {
        keys_.erase(at);
        list->free();
        allocator_->release(block);
        return;
      }
    }
    List* list = lists_.entries[at];
    size_t place = 0;
    while (place < list->count && list->entries[place].order <= h.order) place++;
    list->insert(place, h, handlerGrowth_);
  }
  void remove(DWORD key, const Handler& h) {
    if (defer(key, h, false)) return;
    List* list = find(key);
    if (!list) return;
    for (size_t i = 0; i < list->count; i++)
      if (list->entries[i].same(h)) {
        list->erase(i);
        return;
      }
  }
  static void call(const Handler& h, DWORD* event) {
    if (!h.member) {
      reinterpret_cast<EventPlainFn>(h.fn)(event, h.context);
      return;
    }
    char* object = static_cast<char*>(h.context);
    if (h.vbIndex) {
      object += h.vbPtrOffset;
      const LONG* table = *reinterpret_cast<const LONG* const*>(object);
      object += table[h.vbIndex];
    }
    object += h.thisAdjust;
    reinterpret_cast<EventMemberFn>(h.fn)(object, event);
  }
  void run(DWORD key, DWORD* event) {
    Frame frame{stack_, key, nullptr};
    stack_ = &frame;
    if (List* list = find(key)) {
      // The handlers as they are now; changes to this key wait in the frame.
      std::vector<Handler> handlers(list->entries, list->entries + list->count);
      for (const Handler& h : handlers) {
        call(h, event);
        if (*event == kEventConsumed || *event == kEventAgain) break;
      }
    }
    stack_ = frame.previous;
    std::vector<Change*> changes;
    for (Change* c = frame.changes; c; c = c->next) changes.push_back(c);
    for (size_t i = changes.size(); i-- > 0;) {
      Change* c = changes[i];
      if (c->add)
        add(c->key, c->handler);
      else
        remove(c->key, c->handler);
      c->~Change();
      allocator_->release(c);
    }
  }

  WORD keyCapacity_ = 30, keyGrowth_ = 5, handlerCapacity_ = 1, handlerGrowth_ = 3;
  Frame* stack_ = nullptr;
  Array<DWORD> keys_;
  Array<List*> lists_;
  LONG lockWord_ = 0;
  EventAllocator* allocator_;
  EventLockProvider* locks_;
};

class EventMgrFactoryImpl final : public EventMgrFactory {
 public:
  EventMgr* create(EventAllocator* allocator, EventLockProvider* locks) override {
    if (!allocator) return nullptr;
    void* block = allocator->allocate(sizeof(EventMgrImpl));
    return block ? new (block) EventMgrImpl(allocator, locks) : nullptr;
  }
  bool destroy(EventMgr** manager) override {
    if (!manager || !*manager) return false;
    auto* m = static_cast<EventMgrImpl*>(*manager);
    m->release();
    EventAllocator* a = m->allocator();
    m->~EventMgrImpl();
    a->release(m);
    *manager = nullptr;
    return true;
  }
  virtual ~EventMgrFactoryImpl() = default;
};

EventMgrFactoryImpl* gFactory = nullptr;

}  // namespace ideevents

using namespace ideevents;

extern "C" EVENTMGRAPI EventMgrFactory* EventMgrGetFactory(DWORD version) {
  if ((version >> 16) != 0x0100) return nullptr;
  if (!gFactory) gFactory = new EventMgrFactoryImpl;
  return gFactory;
}

extern "C" EVENTMGRAPI void EventMgrDestroy() {
  delete gFactory;
  gFactory = nullptr;
}

// The library deletes the factory when it is unloaded.
__attribute__((destructor)) static void eventMgrUnload() { EventMgrDestroy(); }
