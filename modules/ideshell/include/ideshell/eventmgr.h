// The event manager: a map from 32-bit keys (object addresses) to ordered lists of handlers. A
// dispatch calls the handlers of the event's key in order until one consumes the event, then
// the catch-all handlers of key 0xFFFFFFFF; changes to a key's handlers made while that key is
// dispatched wait until its run ends.
#pragma once
#include <windows.h>

#include <cstddef>

#define EVENTMGRAPI __attribute__((visibility("default")))

// Where the manager's arrays, lists and deferred changes come from.
struct EventAllocator {
  virtual void* allocate(size_t size) = 0;
  virtual void release(void* block) = 0;

 protected:
  ~EventAllocator() = default;
};
// The lock every dispatch holds for its whole run.
struct EventLock {
  virtual void init(LONG* word) = 0;
  virtual void enter(LONG* word) = 0;
  virtual void leave(LONG* word) = 0;

 protected:
  ~EventLock() = default;
};
struct EventLockProvider {
  virtual EventLock* lock(int which) = 0;

 protected:
  ~EventLockProvider() = default;
};

// Event words a handler may leave: consumed, or run the key's list again from its start.
constexpr DWORD kEventConsumed = 0;
constexpr DWORD kEventAgain = 0xFFFFFFFEu;
constexpr DWORD kEventCatchAll = 0xFFFFFFFFu;

typedef void (*EventMemberFn)(void* object, DWORD* event);
typedef void (*EventPlainFn)(DWORD* event, void* context);

class EventMgr {
 public:
  virtual void release() = 0;
  virtual void setCapacities(WORD keys, WORD handlers) = 0;
  virtual void dispatch(DWORD* event) = 0;
  // A member handler is called with its object adjusted: through its virtual-base table when
  // the index is not 0 (the pointer at vbPtrOffset, the displacement at the index), then by
  // thisAdjust.
  virtual void addMember(DWORD key, DWORD order, EventMemberFn fn, LONG thisAdjust, LONG vbPtrOffset, LONG vbIndex,
                         void* object) = 0;
  virtual void addPlain(DWORD key, DWORD order, EventPlainFn fn, void* context) = 0;
  virtual void removeMember(DWORD key, EventMemberFn fn, LONG thisAdjust, LONG vbPtrOffset, LONG vbIndex,
                            void* object) = 0;
  virtual void removePlain(DWORD key, EventPlainFn fn, void* context) = 0;

 protected:
  ~EventMgr() = default;
};

class EventMgrFactory {
 public:
  virtual EventMgr* create(EventAllocator* allocator, EventLockProvider* locks) = 0;
  virtual bool destroy(EventMgr** manager) = 0;

 protected:
  ~EventMgrFactory() = default;
};

// The process's factory for a version whose high 16 bits are 0x0100; null for any other.
extern "C" EVENTMGRAPI EventMgrFactory* EventMgrGetFactory(DWORD version);
// Deletes the factory (the library does so when it is unloaded).
extern "C" EVENTMGRAPI void EventMgrDestroy();
