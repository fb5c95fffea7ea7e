// The value layer's handle tables and the accessors that resolve the handles of value images.
#include <atomic>
#include <mutex>
#include <unordered_map>
#include "kelrun/RTL/datum.h"

// Slot tables are never released by the classes of the library, so they need no reserve.
constinit kelHandleTable<const kelSlotTable> kelSlotTableTable(0);
// Constant initialization makes the table usable before the dynamic initializers of any source
// file run.
constinit kelHandleTable<char> kelStringBufferTable;

namespace {
kelHandleTable<const kelSlotTable>& slotTables() { return kelSlotTableTable; }
// Held while a slot table gets or loses its handle, so that two threads cannot register the same
// table twice.
std::mutex gRegistrationLock;

// The table leads from handle to entry and the map from entry back to handle; both change together
// under the lock, which keeps one handle per entry.
struct PropertyEntries {
  kelHandleTable<const void> table;
  std::unordered_map<const void*, std::uint32_t> handles;
  std::mutex lock;
};
PropertyEntries& propertyEntries() {
  static PropertyEntries p;
  return p;
}

[[noreturn]] void badHandle(int line) { kelValueInternalError(34818, __FILE__, line); }

// Handle 0 stands for nothing and gives null. Any other handle must still be in the table; a stale
// one raises 34818 with the line of the accessor that asked.
template <class T>
T* resolve(kelHandleTable<T>& table, std::uint32_t h, int line) {
  if (!h) return nullptr;
  T* p = table.get(h);
  if (!p) badHandle(line);
  return p;
}
}  // namespace

void kelBadHandle(int line) { kelValueInternalError(34818, __FILE__, line); }

kelHandleTable<const kelSlotTable>& kelSlotTables() { return slotTables(); }
kelHandleTable<char>& kelStringBuffers() { return kelStringBufferTable; }
kelHandleTable<char>& kelMemoTexts() {
  static kelHandleTable<char> table;
  return table;
}
kelHandleTable<void>& kelBinaryRecords() {
  static kelHandleTable<void> table;
  return table;
}
kelHandleTable<void>& kelGraphicRecords() {
  static kelHandleTable<void> table;
  return table;
}
kelHandleTable<const void>& kelPropertyEntries() { return propertyEntries().table; }

// A table gets its handle on first request. The acquire load serves later calls without the lock;
// the second load, under the lock, finds a handle that another thread stored in the meantime. The
// release store comes after add, so a thread that sees the handle can also resolve it.
std::uint32_t kelSlotTableHandle(const kelSlotTable* t) {
  if (!t) return 0;
  std::atomic_ref<std::uint32_t> handle(t->registration.handle);
  std::uint32_t h = handle.load(std::memory_order_acquire);
  if (h) return h;
  std::lock_guard<std::mutex> lock(gRegistrationLock);
  h = handle.load(std::memory_order_relaxed);
  if (!h) {
    h = slotTables().add(t);
    if (!h) badHandle(__LINE__);
    handle.store(h, std::memory_order_release);
  }
  return h;
}

void kelReleaseSlotTable(const kelSlotTable* t) {
  if (!t) return;
  std::lock_guard<std::mutex> lock(gRegistrationLock);
  std::atomic_ref<std::uint32_t> handle(t->registration.handle);
  slotTables().release(handle.load(std::memory_order_relaxed));
  // Back at 0, the table is registered anew by the next kelSlotTableHandle.
  handle.store(0, std::memory_order_release);
}

char* kelMemoTextOf(const kelMemo* m) { return resolve(kelMemoTexts(), m->text, __LINE__); }
void* kelBinaryRecordOf(const kelBinary* b) { return resolve(kelBinaryRecords(), b->blob, __LINE__); }
void* kelGraphicRecordOf(const kelGraphic* g) { return resolve(kelGraphicRecords(), g->bitmap, __LINE__); }
const void* kelPropertyEntryOf(const kelValueProp* p) { return resolve(kelPropertyEntries(), p->propEntry, __LINE__); }

// The value must hold no record yet, since overwriting its handle would lose the earlier one. The
// answer is 0 only when a non-null record got no handle; attaching null counts as success.
int kelAttachBinaryRecord(kelBinary* b, void* record) {
  if (b->blob) badHandle(__LINE__);
  b->blob = kelBinaryRecords().add(record);
  return b->blob != 0 || !record;
}
// Hands the record back to the caller and zeroes the handle, so a second call gives null.
void* kelDetachBinaryRecord(kelBinary* b) {
  void* p = b->blob ? kelBinaryRecords().release(b->blob) : nullptr;
  b->blob = 0;
  return p;
}
int kelAttachGraphicRecord(kelGraphic* g, void* record) {
  if (g->bitmap) badHandle(__LINE__);
  g->bitmap = kelGraphicRecords().add(record);
  return g->bitmap != 0 || !record;
}
void* kelDetachGraphicRecord(kelGraphic* g) {
  void* p = g->bitmap ? kelGraphicRecords().release(g->bitmap) : nullptr;
  g->bitmap = 0;
  return p;
}

void kelSetPropertyEntry(kelValueProp* p, const void* entry) {
  if (!entry) {
    p->propEntry = 0;
    return;
  }
  PropertyEntries& pe = propertyEntries();
  // A value read into again from the same property keeps the handle it holds (each entry has
  // one handle).
  if (p->propEntry && pe.table.get(p->propEntry) == entry) return;
  // A script reading one property over and over hands the same entry each time: the handle it
  // got last is taken again while the table still resolves it to that entry.
  thread_local const void* lastEntry = nullptr;
  thread_local std::uint32_t lastHandle = 0;
  // The remembered pair can outlive kelForgetPropertyEntry, which does not reset it, so the table
  // is asked again before the handle is reused.
  if (entry == lastEntry && pe.table.get(lastHandle) == entry) {
    p->propEntry = lastHandle;
    return;
  }
  std::lock_guard<std::mutex> lock(pe.lock);
  // Indexing inserts a 0 for a new entry; if add then fails, that 0 is erased before the error is
  // raised.
  std::uint32_t& h = pe.handles[entry];
  if (!h) h = pe.table.add(entry);
  if (!h) {
    pe.handles.erase(entry);
    badHandle(__LINE__);
  }
  p->propEntry = h;
  lastEntry = entry;
  lastHandle = h;
}

// Drops the handle and its map entry together, so the same address gets a fresh registration if it
// is set again. An entry that was never registered is ignored.
void kelForgetPropertyEntry(const void* entry) {
  PropertyEntries& pe = propertyEntries();
  std::lock_guard<std::mutex> lock(pe.lock);
  auto it = pe.handles.find(entry);
  if (it == pe.handles.end()) return;
  pe.table.release(it->second);
  pe.handles.erase(it);
}
