// Growable arrays kept in the shared allocator.
#include "arrays.h"

#include <cstdint>
#include <cstring>

#include "coresvc/fastmem.h"
#include "windows.h"

namespace {

constexpr int kGrowBy = 100;

}  // namespace

// ---- arArray -----------------------------------------------------------------------

arArray::arArray() : m_storage(nullptr), m_count(0), m_capacity(0) {}

arArray::~arArray() { arArray::reset(); }

void arArray::reset() {
  fastfree(m_storage);
  m_storage = nullptr;
  m_count = 0;
  m_capacity = 0;
}

int arArray::size() { return 4; }

int arArray::grow() { return grow(kGrowBy); }

int arArray::grow(int n) {
  if (n < 0) return 0;
  int slots;
  if (!m_storage) {
    slots = n;
  } else if (m_count >= m_capacity) {
    if (n > INT32_MAX - m_count) return 0;
    slots = m_count + n;
  } else {
    return 1;
  }
  uint64_t bytes = static_cast<uint64_t>(slots) * static_cast<uint64_t>(size());
  if (bytes > 0xFFFFFFF0ULL) return 0;
  BYTE* grown = static_cast<BYTE*>(fastmalloc(static_cast<DWORD>(bytes)));
  if (!grown) return 0;
  if (m_storage) {
    std::memcpy(grown, m_storage, static_cast<size_t>(m_count) * size());
    fastfree(m_storage);
  } else {
    m_count = 0;
  }
  m_storage = grown;
  m_capacity = slots;
  return 1;
}

int arArray::remove(int i) {
  if (!inRange(i)) return 0;
  int width = size();
  BYTE* at = m_storage + static_cast<size_t>(i) * width;
  std::memmove(at, at + width, static_cast<size_t>(m_count - i - 1) * width);
  --m_count;
  return 1;
}

void* arArray::locationOf(int i) {
  if (!inRange(i)) return nullptr;
  return m_storage + static_cast<size_t>(i) * size();
}

void* arArray::copyOf(int& n) {
  n = 0;
  if (!m_storage || m_count <= 0) return nullptr;
  DWORD bytes = static_cast<DWORD>(m_count) * static_cast<DWORD>(size());
  void* copy = fastmalloc(bytes);
  if (!copy) return nullptr;
  std::memcpy(copy, m_storage, bytes);
  n = m_count;
  return copy;
}

void arArray::freeCopy(void* copy) { fastfree(copy); }

// ---- arPtr -------------------------------------------------------------------------

int arPtr::size() { return sizeof(void*); }

int arPtr::remove(int i) { return arArray::remove(i); }

int arPtr::remove(void* p) {
  int i = arPtr::find(p);
  if (i < 0) return -1;
  arArray::remove(i);
  return 1;
}

int arPtr::add(void* p) {
  if (m_count >= m_capacity || !m_storage) {
    if (!grow(kGrowBy) || m_count >= m_capacity) return -1;
  }
  ptr()[m_count] = p;
  return m_count++;
}

int arPtr::find(void* p) {
  for (int i = 0; i < m_count; ++i)
    if (ptr()[i] == p) return i;
  return -1;
}

void* arPtr::at(int i) { return inRange(i) ? ptr()[i] : nullptr; }

// ---- arName ------------------------------------------------------------------------

char* arName::s_spare = nullptr;

arName::~arName() { arName::reset(); }

void arName::reset() {
  for (int i = 0; i < m_count; ++i) fastfree(ptr()[i]);
  arArray::reset();
}

int arName::add(void* s) {
  if (!s) return -1;
  const char* text = static_cast<const char*>(s);
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(fastmalloc(static_cast<DWORD>(length + 1)));
  if (!copy) return -1;
  std::memcpy(copy, text, length + 1);
  int index = arPtr::add(copy);
  if (index < 0) fastfree(copy);
  return index;
}

int arName::find(void* key) { return find(static_cast<const char*>(key), 0); }

int arName::find(const char* key, int exact) {
  if (!key) return -1;
  for (int i = 0; i < m_count; ++i) {
    const char* name = ptr()[i];
    if (name && (exact ? lstrcmpA(name, key) : lstrcmpiA(name, key)) == 0) return i;
  }
  return -1;
}

char*& arName::operator[](int i) { return inRange(i) ? ptr()[i] : s_spare; }
