// Atom tables: the global and local atoms of the program, and the table of class names.
// The global table is the program's own; atoms shared with other programs (DDE) are
// the concern of the DDE layer.
#include <cstdio>
#include <cstring>
#include "userinternal.h"
#include "win32/string.h"
#include "win32/testhooks.h"
#include "heldlock.h"

namespace vruser {
namespace {

// Splits the atom range: values from 1 to 0xBFFF are integer atoms and need no table entry, while
// 0xC000 to 0xFFFF stand for names.
constexpr ATOM kFirstStringAtom = 0xC000;
// 0x4000, or 16384 names. An atom is 0xC000 plus the index of its entry, so this limit keeps the
// sum within 16 bits.
constexpr size_t kMaxStringAtoms = 0x10000 - kFirstStringAtom;
constexpr size_t kMaxAtomName = 255;

}  // namespace

// Makes the key under which a name is stored and looked up, so that names differing only in case
// share one atom.
std::string FoldName(const std::string& name) {
  std::string folded(name);
  if (!folded.empty()) CharUpperBuffA(folded.data(), static_cast<DWORD>(folded.size()));
  return folded;
}

// Sorts a name into integer, string or invalid, and sets the last error only for invalid. The atom
// is set for the integer kind and is 0 otherwise.
NameKind ParseAtomName(LPCSTR name, ATOM& integerAtom) {
  integerAtom = 0;
  // Tested before anything reads the name, since such a value is a number and not a pointer to
  // text. Null is the number 0 and is refused. This form can yield values from 0xC000 up, which
  // the "#" form below cannot.
  if (IS_INTRESOURCE(name)) {
    integerAtom = LOWORD(reinterpret_cast<ULONG_PTR>(name));
    if (integerAtom == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return NameKind::Invalid;
    }
    return NameKind::Integer;
  }
  size_t length = std::strlen(name);
  if (length == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return NameKind::Invalid;
  }
  if (length > kMaxAtomName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NameKind::Invalid;
  }
  // "#" followed by decimal digits only is an integer atom.
  if (name[0] == '#' && length > 1 && std::strspn(name + 1, "0123456789") == length - 1) {
    unsigned long value = 0;
    // Stops as soon as the value reaches 0xC000, so a long row of digits cannot overflow. "#49151"
    // is the largest accepted, while "#49152" and "#0" are refused. "#12a" does not get here and
    // is an ordinary name.
    for (const char* p = name + 1; *p != 0 && value < kFirstStringAtom; ++p) value = value * 10 + (*p - '0');
    if (value == 0 || value >= kFirstStringAtom) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return NameKind::Invalid;
    }
    integerAtom = static_cast<ATOM>(value);
    return NameKind::Integer;
  }
  return NameKind::String;
}

ATOM AtomTable::Add(LPCSTR name) {
  ATOM integer;
  switch (ParseAtomName(name, integer)) {
    case NameKind::Invalid: return 0;
    case NameKind::Integer:
      // A string atom comes only from its name; passing its number does not add a reference.
      if (integer >= kFirstStringAtom) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      return integer;
    case NameKind::String: break;
  }
  vruser::HeldLock<std::mutex> guard(mutex_);
  std::string key = FoldName(name);
  auto found = byKey_.find(key);
  if (found != byKey_.end()) {
    // The entry keeps the spelling it was first added with. Every successful Add of a name needs
    // its own Delete before the atom goes away.
    ++entries_[found->second].references;
    return static_cast<ATOM>(kFirstStringAtom + found->second);
  }
  WORD index;
  if (!free_.empty()) {
    // Freed entries are used again before the table grows, so the number of a deleted atom may
    // later stand for another name.
    index = free_.back();
    free_.pop_back();
  } else if (entries_.size() < kMaxStringAtoms) {
    index = static_cast<WORD>(entries_.size());
    entries_.emplace_back();
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  Entry& entry = entries_[index];
  entry.name = name;
  // The entry keeps its own copy of the key, because Delete needs it to find the map element. The
  // original is moved into the map only after this.
  entry.key = key;
  entry.references = 1;
  byKey_.emplace(std::move(key), index);
  return static_cast<ATOM>(kFirstStringAtom + index);
}

// Never changes a reference count, so an atom found here lasts only as long as the references
// taken by Add.
ATOM AtomTable::Find(LPCSTR name) {
  ATOM integer;
  switch (ParseAtomName(name, integer)) {
    case NameKind::Invalid: return 0;
    case NameKind::Integer: {
      // Integer atoms exist without being added, so they are always found. A number in the string
      // range counts only while its entry has references.
      if (integer < kFirstStringAtom) return integer;
      vruser::HeldLock<std::mutex> guard(mutex_);
      size_t index = integer - kFirstStringAtom;
      if (index < entries_.size() && entries_[index].references > 0) return integer;
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    case NameKind::String: break;
  }
  vruser::HeldLock<std::mutex> guard(mutex_);
  auto found = byKey_.find(FoldName(name));
  if (found == byKey_.end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return static_cast<ATOM>(kFirstStringAtom + found->second);
}

ATOM AtomTable::Delete(ATOM atom) {
  if (atom < kFirstStringAtom) return 0;  // integer atoms are not counted
  vruser::HeldLock<std::mutex> guard(mutex_);
  size_t index = atom - kFirstStringAtom;
  if (index >= entries_.size() || entries_[index].references == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    // Failure is reported by returning the atom itself; 0 means success.
    return atom;
  }
  Entry& entry = entries_[index];
  if (--entry.references == 0) {
    // The map element has to go before the key is cleared, since the key is what finds it. The
    // entry itself stays in place, so the indexes behind all other atoms remain valid.
    byKey_.erase(entry.key);
    entry.name.clear();
    entry.key.clear();
    free_.push_back(static_cast<WORD>(index));
  }
  return 0;
}

// Sets no last error; GetName chooses one when this returns false.
bool AtomTable::NameOf(ATOM atom, std::string& name) {
  if (atom == 0) return false;
  if (atom < kFirstStringAtom) {
    // Enough for the longest case, "#49151", with its terminator: 7 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "#%u", static_cast<unsigned>(atom));
    name = text;
    return true;
  }
  vruser::HeldLock<std::mutex> guard(mutex_);
  size_t index = atom - kFirstStringAtom;
  if (index >= entries_.size() || entries_[index].references == 0) return false;
  name = entries_[index].name;
  return true;
}

// The name is cut to fit; the answer is the number of characters copied.
UINT AtomTable::GetName(ATOM atom, LPSTR buffer, int size) {
  if (buffer == nullptr || atom == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string name;
  if (!NameOf(atom, name)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // One place is kept for the terminator: "Window" with a size of 4 is stored as "Win" and gives
  // 3. A name that was cut is not reported as an error.
  size_t count = name.size() < static_cast<size_t>(size - 1) ? name.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, name.data(), count);
  buffer[count] = 0;
  return static_cast<UINT>(count);
}

// The procedure runs with the table's mutex held, so it must not use the same table on this
// thread: the mutex is not recursive.
void AtomTable::RunLocked(void (*procedure)(void*), void* argument) {
  vruser::HeldLock<std::mutex> guard(mutex_);
  procedure(argument);
}

// The tables live as long as the process: libraries may give their atoms back at unload.
AtomTable& GlobalAtomTable() {
  static AtomTable* table = new AtomTable;
  return *table;
}

// Separate from the other two tables, so a string atom from one of them has no meaning here.
AtomTable& LocalAtomTable() {
  static AtomTable* table = new AtomTable;
  return *table;
}

AtomTable& ClassAtomTable() {
  static AtomTable* table = new AtomTable;
  return *table;
}

}  // namespace vruser

using vruser::GlobalAtomTable;
using vruser::LocalAtomTable;

namespace vrplat::ui {
// Locks the global table only; the local and class tables stay available to the procedure.
VRPLATAPI void RunWithAtomTableLocked(void (*procedure)(void*), void* argument) {
  GlobalAtomTable().RunLocked(procedure, argument);
}
}  // namespace vrplat::ui

WINBASEAPI ATOM WINAPI GlobalAddAtomA(LPCSTR name) { return GlobalAtomTable().Add(name); }
WINBASEAPI ATOM WINAPI GlobalFindAtomA(LPCSTR name) { return GlobalAtomTable().Find(name); }
WINBASEAPI ATOM WINAPI GlobalDeleteAtom(ATOM atom) { return GlobalAtomTable().Delete(atom); }
WINBASEAPI UINT WINAPI GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
  return GlobalAtomTable().GetName(atom, buffer, size);
}
WINBASEAPI ATOM WINAPI AddAtomA(LPCSTR name) { return LocalAtomTable().Add(name); }
WINBASEAPI ATOM WINAPI FindAtomA(LPCSTR name) { return LocalAtomTable().Find(name); }
WINBASEAPI ATOM WINAPI DeleteAtom(ATOM atom) { return LocalAtomTable().Delete(atom); }
WINBASEAPI UINT WINAPI GetAtomNameA(ATOM atom, LPSTR buffer, int size) {
  return LocalAtomTable().GetName(atom, buffer, size);
}
