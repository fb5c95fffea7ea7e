// Object identifier lists: the 1-based object numbers of one window manager's objects.
#include <cstdlib>

#include "internal.h"

using namespace objsvc;

// The list comes back even when its slot array could not be allocated, with slots null and
// slotCount 0, so a caller has to test both pointers.
UIDlist* UIDlistNew(std::uint32_t step) {
  auto* l = static_cast<UIDlist*>(std::calloc(1, sizeof(UIDlist)));
  if (!l) return nullptr;
  l->step = step ? step : 16;
  l->slots = static_cast<UIObject**>(std::calloc(l->step, sizeof(UIObject*)));
  l->slotCount = l->slots ? l->step : 0;
  return l;
}

void UIDlistDelete(UIDlist* l) {
  if (!l) return;
  std::free(l->slots);
  std::free(l);
}

// The size is rounded up to whole steps: with a step of 16, a count of 17 gives (17 + 15) / 16 *
// 16 = 32 slots. A smaller count shrinks the array and drops the entries past the new end.
int UIDlistGrow(UIDlist* l, std::uint32_t count) {
  const std::uint32_t size = (count + l->step - 1) / l->step * l->step;
  if (size == l->slotCount) return 0;
  auto* slots = static_cast<UIObject**>(std::realloc(l->slots, sizeof(UIObject*) * (size ? size : 1)));
  if (!slots) return kUIOutOfMemory;
  for (std::uint32_t i = l->slotCount; i < size; ++i) slots[i] = nullptr;
  l->slots = slots;
  l->slotCount = size;
  if (l->searchStart > size) l->searchStart = size;
  return 0;
}

std::uint32_t UIDlistCountUpToMax(const UIDlist* l) {
  if (!l || !l->slotCount) return 0;
  return l->slots[l->slotCount - 1] ? l->slotCount : l->slotCount - 1;
}

// An object that brings a number keeps it if that slot is empty or already its own. Otherwise it
// gets the lowest free number, found from searchStart, below which no slot is empty. A result of 0
// means the object was not entered.
std::uint32_t UIDlistEnter(UIDlist* l, UIObject* o) {
  if (!l || !l->slots) return 0;
  UIContainer* c = asContainer(o);
  if (!c) return 0;
  std::uint32_t n = c->number & 0xFFFF;
  if (n) {
    if (n - 1 >= l->slotCount && UIDlistGrow(l, n)) return 0;
    if (!l->slots[n - 1] || l->slots[n - 1] == o) {
      l->slots[n - 1] = o;
      return n;
    }
  }
  n = 0;
  for (std::uint32_t i = l->searchStart; i < l->slotCount; ++i)
    if (!l->slots[i]) {
      l->searchStart = i + 1;
      n = i + 1;
      break;
    }
  if (!n) {
    if (l->slotCount + 1 > 0xFFFF) return 0;
    const std::uint32_t count = l->slotCount;
    if (UIDlistGrow(l, count + l->step)) return 0;
    // With a step of 16, a full list of 16 slots has grown to 32 here; the object takes number 17
    // and the next search begins at index 17.
    n = count + 1;
    l->searchStart = count + 1;
  }
  c->number = n;
  if (!UIOisNamed(o)) o->name = n;
  l->slots[n - 1] = o;
  return n;
}

void UIDlistRemove(UIDlist* l, std::uint32_t number) {
  if (!l || !number || number - 1 >= l->slotCount) return;
  l->slots[number - 1] = nullptr;
  // The start moves back to the freed slot, or the next search would pass over it and hand out a
  // higher number.
  if (number - 1 < l->searchStart) l->searchStart = number - 1;
}

UIObject* UIDlistByIndex(const UIDlist* l, std::uint32_t number) {
  if (!l) return nullptr;
  const std::uint32_t i = std::uint16_t(number - 1);
  // Number 0 wraps to index 65535, which lies past the end of a shorter list and so gives null.
  return i < l->slotCount ? l->slots[i] : nullptr;
}

int uidNewList(UIManager* m, int) {
  if (!m || m->ids) return kUIRefused;
  m->ids = UIDlistNew(16);
  if (!m->ids || !m->ids->slots) {
    UIDlistDelete(m->ids);
    m->ids = nullptr;
    return kUIRefused;
  }
  return 0;
}

void uidDeleteList(UIManager* m) {
  if (!m) return;
  UIDlistDelete(m->ids);
  m->ids = nullptr;
}

int uidCatalog(UIManager* m, UIObject* o) {
  if (!m) return 0;
  if (!m->ids) return kUIRefused;
  return UIDlistEnter(m->ids, o) ? 0 : kUIRefused;
}

void uidUncatalog(UIManager* m, UIObject* o) {
  if (UIContainer* c = asContainer(o); m && c) forgetNumber(m, c);
}

std::uint32_t uidCountToMax(UIManager* m) { return m ? UIDlistCountUpToMax(m->ids) : 0; }

int uidSetListCount(UIManager* m, std::uint32_t count) { return m && m->ids ? UIDlistGrow(m->ids, count) : kUIRefused; }

UIObject* UIDtoUIO(UIManager* m, std::uint32_t number) {
  if (!m || !number) return nullptr;
  return UIDlistByIndex(m->ids, number);
}
