// The registry of design-object classes, inheritance by copying, object allocation and the
// table of 32-bit object handles.
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <vector>

#include "coresvc/resload.h"
#include "internal.h"
#include "objpool.h"

namespace objsvc {

std::uint32_t gPropertyListGeneration = 0;

namespace {
constexpr int kRegistrySize = 48;
UIClassInfo* gRegistry[kRegistrySize];
int gRegistered = 0;
// The registered classes by the length of their names, in the order of registration: names
// that compare equal without case have the same length, so a lookup by name compares only the
// names of its length.
constexpr size_t kLengthBuckets = 32;
std::vector<int> gByLength[kLengthBuckets];
std::vector<int>& lengthBucket(const char* name) { return gByLength[std::strlen(name) % kLengthBuckets]; }
int gUseCount = 0;

// Objects' memory: kept by the process for the next objects, except under the address
// sanitizer, whose own heap holds freed memory back so that a use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
void* objectMemory(std::size_t size) { return std::calloc(1, size); }
void objectMemoryFree(void* block) { std::free(block); }
#else
BlockPool gObjectPool;
void* objectMemory(std::size_t size) { return gObjectPool.take(size); }
void objectMemoryFree(void* block) { gObjectPool.give(block); }
#endif

// Handles: the low 20 bits are the slot plus one, the next 11 bits the slot's generation, so a
// handle of a freed object no longer matches.
constexpr std::uint32_t kSlotBits = 20, kSlotMask = (1u << kSlotBits) - 1, kGenerationMask = 0x7FF;
struct HandleSlot {
  UIObject* object = nullptr;
  std::uint32_t generation = 1;
  std::uint32_t nextFree = 0;  // a free slot's next free slot plus one, 0 at the end
};
std::vector<HandleSlot> gHandles;
std::uint32_t gFreeHandles = 0;  // the free slot given back last, plus one
}  // namespace

std::uint32_t handleNew(UIObject* o) {
  std::uint32_t slot;
  if (gFreeHandles) {
    slot = gFreeHandles - 1;
    gFreeHandles = gHandles[slot].nextFree;
  } else {
    if (gHandles.size() >= kSlotMask) return 0;
    gHandles.emplace_back();
    slot = std::uint32_t(gHandles.size() - 1);
  }
  gHandles[slot].object = o;
  return (gHandles[slot].generation << kSlotBits) | (slot + 1);
}

void handleFree(std::uint32_t handle) {
  const std::uint32_t slot = (handle & kSlotMask) - 1;
  if (!handle || slot >= gHandles.size()) return;
  HandleSlot& h = gHandles[slot];
  // A slot given back already stays on the free list once.
  if (!h.object) return;
  h.object = nullptr;
  h.generation = h.generation >= kGenerationMask ? 1 : h.generation + 1;
  h.nextFree = gFreeHandles;
  gFreeHandles = slot + 1;
}

namespace {
HeapBlockCache gHeapBlocks;
}  // namespace

char* heapCopy(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  char* p = gHeapBlocks.take(n + 1);
  if (p) std::memcpy(p, text, n + 1);
  return p;
}

int loadString(unsigned id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const int n = APloadStringA(nullptr, id, buffer, size);
  if (n <= 0) buffer[0] = 0;
  return n > 0 ? n : 0;
}

}  // namespace objsvc

using namespace objsvc;

std::uint32_t UIOhandle(const UIObject* o) { return o ? o->handle : 0; }

UIObject* UIOfromHandle(std::uint32_t handle) {
  const std::uint32_t slot = (handle & kSlotMask) - 1;
  if (!handle || slot >= gHandles.size()) return nullptr;
  const HandleSlot& h = gHandles[slot];
  if (!h.object || ((handle >> kSlotBits) & kGenerationMask) != h.generation) return nullptr;
  return h.object;
}

void InheritVtbl(UIOpSlot* own, UIOpSlot* const parent, int ownCount, int parentCount) {
  const int n = ownCount < parentCount ? ownCount : parentCount;
  for (int i = 0; i < n; ++i)
    if (!own[i]) own[i] = parent[i];
}

int InheritProperties(UIClassInfo* cls, const UIClassInfo* parent) {
  if (!parent || parent->propertyCount <= 0) return 1;
  ++gPropertyListGeneration;
  const int n = cls->propertyCount + parent->propertyCount;
  auto* merged = static_cast<PRpropEntry*>(std::malloc(sizeof(PRpropEntry) * size_t(n)));
  if (!merged) return 0;
  if (cls->propertyCount > 0) std::memcpy(merged, cls->properties, sizeof(PRpropEntry) * size_t(cls->propertyCount));
  std::memcpy(merged + cls->propertyCount, parent->properties, sizeof(PRpropEntry) * size_t(parent->propertyCount));
  if (cls->flags & kUIClassOwnsList) {
    std::free(const_cast<PRpropEntry*>(cls->properties));
  } else {
    cls->staticProperties = cls->properties;
    cls->staticPropertyCount = cls->propertyCount;
  }
  cls->properties = merged;
  cls->propertyCount = n;
  cls->flags |= kUIClassOwnsList;
  return 1;
}

int ExtendClassInfoList(UIClassInfo* cls) {
  if (gRegistered >= kRegistrySize) return kUIRegistryFull;
  if (cls && cls->className) lengthBucket(cls->className).push_back(gRegistered);
  gRegistry[gRegistered++] = cls;
  return 0;
}

int RegisterUIClass(UIClassInfo* cls, const char* displayText) {
  if (!cls) return kUIRefused;
  if (displayText && !cls->displayName) cls->displayName = heapCopy(displayText);
  if (cls->parent && !(cls->parent->flags & kUIClassRegistered)) {
    if (int rc = RegisterUIClass(cls->parent, nullptr)) return rc;
  }
  if (cls->flags & kUIClassRegistered) return 0;
  if (int rc = ExtendClassInfoList(cls)) return rc;
  if (cls->parent) {
    const int own = int(cls->slotCount), parent = int(cls->parent->slotCount);
    InheritVtbl(&cls->ops[kSlotCreate], &cls->parent->ops[kSlotCreate], own, parent);
    InheritProperties(cls, cls->parent);
  }
  cls->flags |= kUIClassRegistered;
  return 0;
}

UIClassInfo* GetUIClassInfo(std::uint32_t key) {
  for (int i = 0; i < gRegistered; ++i)
    if (gRegistry[i]->key == key) return gRegistry[i];
  return nullptr;
}

namespace objsvc {
namespace {
// The class found last by name: objects of one class are often made one after another.
UIClassInfo* gFoundByName = nullptr;
}  // namespace
}  // namespace objsvc

UIClassInfo* FindUIClassInfo(const char* name) {
  if (!name) return nullptr;
  if (gFoundByName && (std::strcmp(gFoundByName->className, name) == 0 ||
                       compareNoCase(gFoundByName->className, name) == 0))
    return gFoundByName;
  for (int i : lengthBucket(name))
    if (compareNoCase(gRegistry[i]->className, name) == 0) return gFoundByName = gRegistry[i];
  return nullptr;
}

int GetUIClassInfoCount() { return gRegistered; }

UIClassInfo* GetUIClassInfoAtIndex(int index) { return index >= 0 && index < gRegistered ? gRegistry[index] : nullptr; }

UIObject* AllocateObject(UIClassInfo* cls) {
  if (!cls || cls->objectSize < sizeof(UIObject)) return nullptr;
  auto* o = static_cast<UIObject*>(objectMemory(cls->objectSize));
  if (!o) return nullptr;
  o->cls = cls;
  o->handle = handleNew(o);
  if (!o->handle) {
    objectMemoryFree(o);
    return nullptr;
  }
  return o;
}

char* UIOtakeBlock(std::size_t size) { return gHeapBlocks.take(size); }

void UIOgiveBlock(void* block) {
  if (block) gHeapBlocks.give(block, malloc_usable_size(block));
}

UIObject* CreateObjectOfClass(int, UIClassInfo* cls) {
  if (!cls || !cls->ops[kSlotCreate]) return nullptr;
  return reinterpret_cast<UIOcreateOp>(cls->ops[kSlotCreate])(cls);
}

void FreeObject(UIObject* o) {
  if (!o) return;
  handleFree(o->handle);
  objectMemoryFree(o);
}

int DescendedFrom(const UIObject* o, std::uint32_t key) {
  if (!o) return 0;
  for (const UIClassInfo* c = o->cls; c; c = c->parent)
    if (c->key == key) return 1;
  return 0;
}

namespace objsvc {
namespace {
// The housekeeping timer: posts WM_TIMER (0, 0) to the desktop window unless one is waiting.
void housekeeping(void* owner) {
  HWND window = static_cast<HWND>(owner);
  MSG m;
  if (!PeekMessageA(&m, window, WM_TIMER, WM_TIMER, PM_NOREMOVE)) PostMessageA(window, WM_TIMER, 0, 0);
}
}  // namespace
}  // namespace objsvc

int UIOinit(HWND window) {
  const int previous = gUseCount;
  UIOtimerSetDirect(window, window, housekeeping, 1000, 1);
  ++gUseCount;
  return previous;
}

int UIOexit() {
  timersRelease();
  if (gUseCount > 0) --gUseCount;
  if (gUseCount == 0) {
    ++gPropertyListGeneration;
    gFoundByName = nullptr;
    for (int i = 0; i < gRegistered; ++i) {
      UIClassInfo* c = gRegistry[i];
      if (c->flags & kUIClassOwnsList) {
        std::free(const_cast<PRpropEntry*>(c->properties));
        c->properties = c->staticProperties;
        c->propertyCount = c->staticPropertyCount;
      }
      std::free(c->displayName);
      c->displayName = nullptr;
      dsvtFreeBaseMethod(c);
      c->flags &= std::uint16_t(~(kUIClassRegistered | kUIClassOwnsList));
    }
    gRegistered = 0;
    for (std::vector<int>& bucket : gByLength) bucket.clear();
    documentsRelease();
    gHeapBlocks.release();
  }
  return gUseCount;
}
