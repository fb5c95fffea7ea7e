// The framework's collections: growable arrays (of bytes, 16- and 32-bit words, unsigned
// integers, pointers and texts) and doubly linked lists (of pointers and texts) walked by
// POSITION. An index out of range raises the invalid-argument exception; memory that
// cannot be had raises the memory exception.
#pragma once
#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>
#include "mfc/archive.h"
#include "mfc/string.h"

// ---------------------------------------------------------------------------------------
// Arrays. SetSize(size, growBy) sets the used size and the growth step (-1 keeps the step;
// 0 or less lets the array choose); FreeExtra drops the spare room.
template <class T>
class VRMFCAPI VrArray : public CObject {
 public:
  VrArray() = default;
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_items.empty(); }
  // An empty array gives -1, so a loop running up to and including this bound does nothing.
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  INT_PTR GetGrowBy() const { return m_growBy; }
  void SetSize(INT_PTR size, INT_PTR growBy = -1) {
    if (size < 0) AfxThrowInvalidArgException();
    if (growBy >= 0) m_growBy = growBy;
    Reserve(size);
    // New elements are T(): zero for numbers, null for pointers, empty for texts. Shrinking drops
    // the tail but keeps the room, as Reserve never gives any back.
    m_items.resize(static_cast<size_t>(size), T());
  }
  void FreeExtra() { m_items.shrink_to_fit(); }
  void RemoveAll() { m_items.clear(); }
  const T& GetAt(INT_PTR index) const { return m_items[Check(index)]; }
  T& ElementAt(INT_PTR index) { return m_items[Check(index)]; }
  void SetAt(INT_PTR index, const T& value) { m_items[Check(index)] = value; }
  const T& operator[](INT_PTR index) const { return GetAt(index); }
  T& operator[](INT_PTR index) { return ElementAt(index); }
  // The pointer holds only until the array next reallocates, which any call that grows it may
  // cause.
  const T* GetData() const { return m_items.empty() ? nullptr : m_items.data(); }
  T* GetData() { return m_items.empty() ? nullptr : m_items.data(); }
  // Grows the array when the index is beyond its end.
  void SetAtGrow(INT_PTR index, const T& value) {
    if (index < 0) AfxThrowInvalidArgException();
    // With 2 elements and index 5 the size becomes 6, and elements 2 to 4 are left as T().
    if (index >= GetSize()) SetSize(index + 1);
    m_items[static_cast<size_t>(index)] = value;
  }
  INT_PTR Add(const T& value) {
    // Reserving first makes the growth step decide the new room; push_back then finds space and
    // doesn't apply the vector's own growth.
    Reserve(GetSize() + 1);
    m_items.push_back(value);
    return GetSize() - 1;
  }
  INT_PTR Append(const VrArray& other) {
    // The answer is the index of the first appended element, which is the old size even when
    // `other` is empty.
    INT_PTR first = GetSize();
    Reserve(GetSize() + other.GetSize());
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    return first;
  }
  void Copy(const VrArray& other) {
    // Only the elements are taken over; this array keeps its own growth step.
    if (this != &other) m_items = other.m_items;
  }
  // Inserting at or beyond the end grows the array to the index first.
  void InsertAt(INT_PTR index, const T& value, INT_PTR count = 1) {
    if (index < 0 || count < 0) AfxThrowInvalidArgException();
    // With 3 elements, index 5 and count 2, elements 3 and 4 are first made as T(), then the
    // values go in at 5 and 6, giving size 7. At index 3 this call changes nothing.
    if (index >= GetSize()) SetSize(index);
    Reserve(GetSize() + count);
    m_items.insert(m_items.begin() + index, static_cast<size_t>(count), value);
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    // Index equal to the size passes only with count 0, which removes nothing.
    if (index < 0 || count < 0 || index + count > GetSize()) AfxThrowInvalidArgException();
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
  }

 protected:
  // Every checked access comes through here. The negative test comes before the cast, which would
  // otherwise turn -1 into a huge index.
  size_t Check(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<size_t>(index);
  }
  // Makes room for `size` elements without changing the used size. Callers pass the whole size
  // they need, not the number to be added.
  void Reserve(INT_PTR size) {
    if (static_cast<size_t>(size) <= m_items.capacity()) return;
    INT_PTR step = m_growBy;
    // Without a step the array grows by an eighth of its size, held between 4 and 1024. A full
    // array of 100 asked for 101 gets 100 + 12 = 112; one of 10000 grows by 1024, not 1250.
    if (step <= 0) step = std::min<INT_PTR>(1024, std::max<INT_PTR>(4, GetSize() / 8));
    INT_PTR room = std::max<INT_PTR>(size, GetSize() + step);
    // The vector reports exhausted memory and an impossible size by different exceptions; callers
    // see the framework's memory exception for both.
    try {
      m_items.reserve(static_cast<size_t>(room));
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    } catch (const std::length_error&) {
      AfxThrowMemoryException();
    }
  }
  std::vector<T> m_items;
  INT_PTR m_growBy = 0;
};

// Arrays whose Serialize writes the count (CArchive::WriteCount) and then the elements.
class VRMFCAPI CByteArray : public VrArray<BYTE> {
  DECLARE_SERIAL(CByteArray)
 public:
  void Serialize(CArchive& ar) override;
};
class VRMFCAPI CWordArray : public VrArray<WORD> {
  DECLARE_SERIAL(CWordArray)
 public:
  void Serialize(CArchive& ar) override;
};
class VRMFCAPI CDWordArray : public VrArray<DWORD> {
  DECLARE_SERIAL(CDWordArray)
 public:
  void Serialize(CArchive& ar) override;
};
class VRMFCAPI CUIntArray : public VrArray<UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};
// Holds bare pointers: removing elements or destroying the array does not delete what they point
// to.
class VRMFCAPI CPtrArray : public VrArray<void*> {
  DECLARE_DYNAMIC(CPtrArray)
};
class VRMFCAPI CStringArray : public VrArray<CString> {
  DECLARE_SERIAL(CStringArray)
 public:
  // An Add declared here hides the base's, so both forms are given and forwarded.
  INT_PTR Add(LPCSTR text) { return VrArray<CString>::Add(CString(text)); }
  INT_PTR Add(const CString& text) { return VrArray<CString>::Add(text); }
  void Serialize(CArchive& ar) override;
};

// ---------------------------------------------------------------------------------------
// Lists. A POSITION names one node; null is before the head or after the tail. GetNext and
// GetPrev return the element at the position and move it on.
template <class T>
class VRMFCAPI VrList : public CObject {
  struct Node {
    Node* next;
    Node* prev;
    T data;
  };

 public:
  explicit VrList(INT_PTR blockSize = 10) : m_blockSize(blockSize > 0 ? blockSize : 10) {}
  ~VrList() override { RemoveAll(); }
  // The list owns its nodes through raw links; a memberwise copy would have both lists delete the
  // same nodes.
  VrList(const VrList&) = delete;
  VrList& operator=(const VrList&) = delete;

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  INT_PTR GetBlockSize() const { return m_blockSize; }
  // On an empty list the null head makes NodeOf raise, so no reference to a missing element is
  // returned.
  T& GetHead() { return NodeOf(m_head)->data; }
  const T& GetHead() const { return NodeOf(m_head)->data; }
  T& GetTail() { return NodeOf(m_tail)->data; }
  const T& GetTail() const { return NodeOf(m_tail)->data; }
  POSITION GetHeadPosition() const { return m_head; }
  POSITION GetTailPosition() const { return m_tail; }
  T& GetNext(POSITION& pos) {
    Node* n = NodeOf(pos);
    // The position moves on before the element is returned, so a caller who kept the old position
    // may remove that node and go on walking. After the tail it becomes null, which ends the walk;
    // another call with it raises.
    pos = n->next;
    return n->data;
  }
  T& GetPrev(POSITION& pos) {
    Node* n = NodeOf(pos);
    pos = n->prev;
    return n->data;
  }
  T& GetAt(POSITION pos) { return NodeOf(pos)->data; }
  const T& GetAt(POSITION pos) const { return NodeOf(pos)->data; }
  void SetAt(POSITION pos, const T& value) { NodeOf(pos)->data = value; }

  POSITION AddHead(const T& value) { return InsertNode(nullptr, m_head, value); }
  POSITION AddTail(const T& value) { return InsertNode(m_tail, nullptr, value); }
  void AddTail(const VrList& other) {
    for (Node* n = other.m_head; n; n = n->next) AddTail(n->data);
  }
  POSITION InsertBefore(POSITION pos, const T& value) {
    // A null position is accepted here and means the head; in InsertAfter it means the tail.
    if (!pos) return AddHead(value);
    Node* at = NodeOf(pos);
    return InsertNode(at->prev, at, value);
  }
  POSITION InsertAfter(POSITION pos, const T& value) {
    if (!pos) return AddTail(value);
    Node* at = NodeOf(pos);
    return InsertNode(at, at->next, value);
  }
  T RemoveHead() {
    Node* n = NodeOf(m_head);
    // The value is copied out first because Unlink deletes the node.
    T value = n->data;
    Unlink(n);
    return value;
  }
  T RemoveTail() {
    Node* n = NodeOf(m_tail);
    T value = n->data;
    Unlink(n);
    return value;
  }
  void RemoveAt(POSITION pos) { Unlink(NodeOf(pos)); }
  void RemoveAll() {
    while (m_head) Unlink(static_cast<Node*>(m_head));
  }
  // The position of the first element equal to value after `after` (from the head when
  // null); null when there is none.
  POSITION Find(const T& value, POSITION after = nullptr) const {
    // Starting behind `after` lets the last hit be passed back to continue. In a, b, a a search
    // for a finds the first node, then the third, then null.
    Node* n = after ? NodeOf(after)->next : static_cast<Node*>(m_head);
    for (; n; n = n->next) {
      if (n->data == value) return n;
    }
    return nullptr;
  }
  POSITION FindIndex(INT_PTR index) const {
    // Unlike the arrays, an index out of range gives null here and raises nothing. The walk starts
    // at the head, so the cost grows with the index.
    if (index < 0 || index >= m_count) return nullptr;
    Node* n = static_cast<Node*>(m_head);
    while (index-- > 0) n = n->next;
    return n;
  }

 protected:
  // Only null is detected. The position must belong to this list and its node must not have been
  // removed.
  Node* NodeOf(POSITION pos) const {
    // A null position or an empty list is a caller's fault: refused, never followed.
    if (!pos) AfxThrowInvalidArgException();
    return static_cast<Node*>(pos);
  }
  // Links a new node between two neighbours, which must be adjacent; null stands for the end of
  // the list on that side. In an empty list both are null, so the node becomes head and tail at
  // once.
  POSITION InsertNode(POSITION prevPos, POSITION nextPos, const T& value) {
    Node* n;
    try {
      // The node is made before any link or the count changes, so a failed allocation leaves the
      // list as it was.
      n = new Node{static_cast<Node*>(nextPos), static_cast<Node*>(prevPos), value};
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
    if (n->prev) {
      n->prev->next = n;
    } else {
      m_head = n;
    }
    if (n->next) {
      n->next->prev = n;
    } else {
      m_tail = n;
    }
    ++m_count;
    return n;
  }
  // Closes the gap around the node, moving head or tail when it was at an end, then deletes it.
  // Positions naming it become invalid; those of other nodes stay good.
  void Unlink(Node* n) {
    if (n->prev) {
      n->prev->next = n->next;
    } else {
      m_head = n->next;
    }
    if (n->next) {
      n->next->prev = n->prev;
    } else {
      m_tail = n->prev;
    }
    --m_count;
    delete n;
  }
  // Head and tail are both null exactly when the count is 0; InsertNode and Unlink are where all
  // three change.
  POSITION m_head = nullptr;
  POSITION m_tail = nullptr;
  INT_PTR m_count = 0;
  INT_PTR m_blockSize;
};

// Removing a node drops the pointer only; what it points to stays with the caller.
class VRMFCAPI CPtrList : public VrList<void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(INT_PTR blockSize = 10) : VrList<void*>(blockSize) {}
};
class VRMFCAPI CStringList : public VrList<CString> {
  DECLARE_SERIAL(CStringList)
 public:
  explicit CStringList(INT_PTR blockSize = 10) : VrList<CString>(blockSize) {}
  // These overloads hide all the base's AddHead and AddTail, so appending a whole list needs the
  // call qualified with VrList<CString>.
  POSITION AddHead(LPCSTR text) { return VrList<CString>::AddHead(CString(text)); }
  POSITION AddTail(LPCSTR text) { return VrList<CString>::AddTail(CString(text)); }
  POSITION AddHead(const CString& text) { return VrList<CString>::AddHead(text); }
  POSITION AddTail(const CString& text) { return VrList<CString>::AddTail(text); }
  void Serialize(CArchive& ar) override;
};
