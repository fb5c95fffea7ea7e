// The four classes as script values: their images, slot tables and constructors, the handle
// tables of their native objects, and the exported TCursor constructor.
#include <cstring>

#include "DB/keldb.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/slots.h"

namespace keldb {
namespace krvalues {

// The images carry just a handle number; the native objects live in these four tables. objectOf
// adds and finds them, the clear functions take them out. Handle 0 in an image means that no
// object exists yet.
kelHandleTable<CursorObj> gCursors;
kelHandleTable<DatabaseObj> gDatabases;
kelHandleTable<SessionObj> gSessions;
kelHandleTable<TableObj> gTables;

// The native object is made on first use: an image with handle 0 gets a new object and stores its
// handle, and later calls look that handle up. The class is checked before the cast because it
// alone tells which image layout the value has. A null value, another class or a handle the table
// does not know ends in an internal error.
template <class Image, class Obj>
Obj* objectOf(kelDatum* v, unsigned classId, kelHandleTable<Obj>& table) {
  if (!v || v->classId != classId) kelValueInternalError(34818, "refobj", __LINE__);
  auto* image = static_cast<Image*>(v);
  if (!image->object) {
    Obj* o = new Obj;
    image->object = table.add(o);
    // A zero from add means the object got no handle. Nothing else points to it, so it has to be
    // deleted here before the error is raised.
    if (!image->object) {
      delete o;
      kelValueInternalError(33025, "refobj", __LINE__);
    }
    return o;
  }
  Obj* o = table.get(image->object);
  if (!o) kelValueInternalError(34818, "refobj", __LINE__);
  return o;
}

// Clearing a value closes what it holds and gives its object back; the image keeps no handle.
void clearCursor(kelDatum* v) {
  auto* t = static_cast<kelTableReference*>(v);
  if (t->object) {
    // release takes the object out of the table and hands it over for deletion. It is tested for
    // null so that a handle without an object still ends with the image reset to 0, and a second
    // clear then finds nothing to do.
    if (CursorObj* c = gCursors.release(t->object)) {
      try {
        // An exception from close is swallowed so that the delete and the handle reset below still
        // take place.
        c->close(false);
      } catch (...) {}
      delete c;
    }
    t->object = 0;
  }
}
void clearDatabase(kelDatum* v) {
  auto* d = static_cast<kelDBReference*>(v);
  if (d->object) {
    if (DatabaseObj* o = gDatabases.release(d->object)) {
      o->close(false);
      delete o;
    }
    d->object = 0;
  }
}
void clearSession(kelDatum* v) {
  auto* s = static_cast<kelSessionValue*>(v);
  if (s->object) {
    if (SessionObj* o = gSessions.release(s->object)) {
      // The object is closed after it has left the table but before its memory goes; the database
      // and table versions keep the same order.
      kelCloseSessionObj(o);
      delete o;
    }
    s->object = 0;
  }
}
void clearTable(kelDatum* v) {
  auto* t = static_cast<kelTableValue*>(v);
  if (t->object) {
    if (TableObj* o = gTables.release(t->object)) {
      o->unAttach(false);
      delete o;
    }
    t->object = 0;
  }
}

// Clear runs first, while the image still holds its handle. The value then falls back to the plain
// datum table, so later calls through it no longer reach this class. Bit 0 of flags asks for the
// storage to be freed as well, which requires storage from malloc; without it the memory stays
// with the caller.
template <void (*Clear)(kelDatum*)>
void destructor(kelDatum* v, int flags) {
  Clear(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// A database object cannot be copied by image.
kelDatum* refuseCopy(kelDatum*, void*) { kelValueInternalError(34818, "reftbl", 162); }
// makeTable puts this into the whole run of property slots, so reading or writing a property
// through them raises an internal error.
int refuseProperty(kelDatum*, std::int32_t, kelDatum*) { kelValueInternalError(34818, "reftbl", 207); }

template <unsigned Id>
int classIdOf(kelDatum*) {
  return int(Id);
}
template <int Size>
int sizeOf(kelDatum*) {
  return Size;
}
// The three link functions go into the cursor table alone, since they cast to kelTableReference.
int hasLinks(kelDatum*) { return 1; }
void getLinks(kelDatum* v, std::uint32_t* a, std::uint32_t* b) {
  auto* t = static_cast<kelTableReference*>(v);
  // Either output may be null when the caller wants just one of the two words.
  if (a) *a = t->pairHigh;
  if (b) *b = t->pairLow;
}
void setLinks(kelDatum* v, std::uint32_t a, std::uint32_t b) {
  auto* t = static_cast<kelTableReference*>(v);
  t->pairHigh = a;
  t->pairLow = b;
}

const kelClassDescription kCursorDesc{kelClassTCursor, "TCursor"};
const kelClassDescription kDatabaseDesc{kelClassDatabase, "Database"};
const kelClassDescription kSessionDesc{kelClassSession, "Session"};
const kelClassDescription kTableDesc{kelClassTable, "Table"};
// The description is a template argument because a slot function receives nothing but the value;
// each class thus gets its own function returning its own record.
template <const kelClassDescription* D>
const kelClassDescription* descOf(kelDatum*) {
  return D;
}

template <unsigned Id, int Size, void (*Clear)(kelDatum*), const kelClassDescription* D>
kelSlotTable makeTable() {
  kelSlotTable t{};
  // The defaults must come first, as the assignments below replace some of them.
  kelFillDatumDefaults(t);
  t.slot[kelSlotClassDescription] = kelAsSlot(&descOf<D>);
  t.slot[kelSlotDestructor] = kelAsSlot(&destructor<Clear>);
  t.slot[kelSlotClear] = kelAsSlot(Clear);
  t.slot[kelSlotObjectSize] = kelAsSlot(&sizeOf<Size>);
  t.slot[kelSlotCopyImageTo] = kelAsSlot(&refuseCopy);
  t.slot[kelSlotGetClassId] = kelAsSlot(&classIdOf<Id>);
  t.slot[kelSlotValueClassId] = kelAsSlot(&classIdOf<Id>);
  for (int s = kelSlotPutPropertyAny; s <= kelSlotGetPropertyObject; ++s) t.slot[s] = kelAsSlot(&refuseProperty);
  return t;
}

const kelSlotTable kCursorTable = [] {
  kelSlotTable t = makeTable<kelClassTCursor, 72, clearCursor, &kCursorDesc>();
  // These assignments and the two install calls follow makeTable, so what they set stands over the
  // common slots.
  t.slot[kelSlotHasLinkWords] = kelAsSlot(&hasLinks);
  t.slot[kelSlotGetLinkWords] = kelAsSlot(&getLinks);
  t.slot[kelSlotSetLinkWords] = kelAsSlot(&setLinks);
  kelInstallFieldBindHooks(t);
  kelInstallCursorOperators(t);
  return t;
}();
// The size here is what the object size slot answers. It must agree with the size given for the
// same class in kelInstallDatabaseClasses, which goes into the value's header.
const kelSlotTable kDatabaseTable = makeTable<kelClassDatabase, 62, clearDatabase, &kDatabaseDesc>();
const kelSlotTable kSessionTable = makeTable<kelClassSession, 34, clearSession, &kSessionDesc>();
const kelSlotTable kTableTable = [] {
  kelSlotTable t = makeTable<kelClassTable, 96, clearTable, &kTableDesc>();
  kelInstallCreateHooks(t);
  return t;
}();

// Construction: fixed class, assigned and owns storage; no object yet.
template <const kelSlotTable* T, unsigned Id, std::size_t Size>
void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<kelDatum*>(storage), T, std::uint8_t(Id),
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, Size);
  return storage;
}
// Same construction as above, but the answer is the number of bytes the value takes, for example
// 72 for a cursor.
template <const kelSlotTable* T, unsigned Id, std::size_t Size>
int constructSized(void* storage, const void*) {
  construct<T, Id, Size>(storage, 0);
  return int(Size);
}
int noHook() { return 0; }
template <const kelSlotTable* T, unsigned Id, std::size_t Size>
void release(void* storage) {
  kelDestroy(static_cast<kelDatum*>(storage));
}

// The order is fixed: construct, sized construct, a hook that does nothing, release. The entries
// are stored under one common pointer type, so a caller must cast each back to its real signature
// before calling it.
template <const kelSlotTable* T, unsigned Id, std::size_t Size>
const kelEntryPoint kHooks[4] = {
    reinterpret_cast<kelEntryPoint>(&construct<T, Id, Size>),
    reinterpret_cast<kelEntryPoint>(&constructSized<T, Id, Size>),
    reinterpret_cast<kelEntryPoint>(&noHook),
    reinterpret_cast<kelEntryPoint>(&release<T, Id, Size>),
};

void install(unsigned id, const kelEntryPoint* hooks) { kelInstallConstructors(id, hooks); }

// The constructor of this static object installs the four classes during static initialisation,
// without an explicit call.
struct Installer {
  Installer() { kelInstallDatabaseClasses(); }
} gInstaller;

}  // namespace krvalues

void kelInstallDatabaseClasses() {
  krvalues::install(kelClassTCursor, krvalues::kHooks<&krvalues::kCursorTable, kelClassTCursor, 72>);
  krvalues::install(kelClassDatabase, krvalues::kHooks<&krvalues::kDatabaseTable, kelClassDatabase, 62>);
  krvalues::install(kelClassSession, krvalues::kHooks<&krvalues::kSessionTable, kelClassSession, 34>);
  krvalues::install(kelClassTable, krvalues::kHooks<&krvalues::kTableTable, kelClassTable, 96>);
}

CursorObj* cursorOf(kelDatum* v) {
  return krvalues::objectOf<kelTableReference>(v, kelClassTCursor, krvalues::gCursors);
}
DatabaseObj* databaseOf(kelDatum* v) {
  return krvalues::objectOf<kelDBReference>(v, kelClassDatabase, krvalues::gDatabases);
}
SessionObj* sessionOf(kelDatum* v) {
  return krvalues::objectOf<kelSessionValue>(v, kelClassSession, krvalues::gSessions);
}
TableObj* tableOf(kelDatum* v) { return krvalues::objectOf<kelTableValue>(v, kelClassTable, krvalues::gTables); }

std::uint32_t cursorHandleOf(kelDatum* v) {
  // Called for its effect: it creates the object if there is none, so the handle read next is not
  // 0.
  cursorOf(v);
  return static_cast<kelTableReference*>(v)->object;
}
// Unlike cursorOf, this creates nothing; handle 0 gives null.
CursorObj* cursorOfHandle(std::uint32_t handle) { return handle ? krvalues::gCursors.get(handle) : nullptr; }

}  // namespace keldb

// Builds a cursor value in the caller's storage and attaches the link to its object, which
// cursorOf creates on the way. With a null link or a failed attach the value just built is
// destroyed again, so a null result leaves no object behind in the handle table.
extern "C" kelDatum* BuildTableReference(void* storage, TableLink* link) {
  if (!storage) return nullptr;
  keldb::krvalues::construct<&keldb::krvalues::kCursorTable, kelClassTCursor, 72>(storage, 0);
  auto* v = static_cast<kelDatum*>(storage);
  if (!link || !keldb::cursorOf(v)->attachLink(link)) {
    kelDestroy(v);
    return nullptr;
  }
  return v;
}

extern "C" void DeleteTableReference(kelDatum* cursor) {
  // Null and values of another class are ignored.
  if (cursor && cursor->classId == kelClassTCursor) kelDestroy(cursor);
}
