// Growable arrays shared by every library: arArray (fixed-size elements, the size chosen
// by a subclass), arPtr (pointers it does not own) and arName (owned copies of strings).
// Elements stay contiguous and in insertion order; storage is a fastmalloc block.
#pragma once
#include "coresvc/coresvcapi.h"

class SRVCLASS arArray {
 public:
  arArray();
  virtual ~arArray();
  arArray(const arArray&) = delete;  // two arrays must never share one storage block
  arArray& operator=(const arArray&) = delete;

  virtual void reset();       // frees the storage; count and capacity 0
  virtual int size();         // bytes per element
  virtual int remove(int i);  // 1 when removed, 0 when i is out of range

  int count() const { return m_count; }
  int maxCount() const { return m_capacity; }
  int inRange(int i) const { return i >= 0 && i < m_count; }
  int grow();       // by 100 slots
  int grow(int n);  // 1, or 0 when the storage cannot be had (the array is unchanged)
  void* locationOf(int i);
  void* copyOf(int& n);  // a fastmalloc copy of all elements, null when empty
  static void freeCopy(void* copy);

 protected:
  BYTE* m_storage;  // null while empty
  int m_count;      // elements in use
  int m_capacity;   // slots allocated
};

class SRVCLASS arPtr : public arArray {
 public:
  int size() override;
  int remove(int i) override;
  virtual int remove(void* p);  // the first slot holding p; 1, or -1 when absent
  virtual int add(void* p);     // index of p, or -1 when the array cannot grow
  virtual int find(void* p);    // index of the first slot holding p, -1 when absent

  void* at(int i);
  void** ptr() { return reinterpret_cast<void**>(m_storage); }
};

class SRVCLASS arName : public arPtr {
 public:
  arName() = default;
  ~arName() override;

  void reset() override;  // frees every string, then the storage
  int add(void* s) override;
  int find(void* key) override;
  virtual int find(const char* key, int exact);

  int add(const char* s) { return add(static_cast<void*>(const_cast<char*>(s))); }
  int find(const char* key) { return find(key, 0); }
  char* at(int i) { return static_cast<char*>(arPtr::at(i)); }
  char*& operator[](int i);  // slot i, or one shared spare slot when out of range
  char** ptr() { return reinterpret_cast<char**>(m_storage); }

 private:
  static char* s_spare;
};
