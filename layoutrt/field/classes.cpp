// The engine's class records and their registration: the FormObj base, the 23 object classes,
// the Form document class and seven further document classes, the built-in handler lists and the
// tool table.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "internal.h"
#include "designwindowcalls.h"
#include "kindsetups.h"
#include "runcalls.h"
#include "designcalls.h"
#include "kelrun/ui/events.h"
#include "fieldint.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/shapes.h"

// Builds the static records that describe each form object and document class, fills their
// operation slots, and registers them base first so that a class finds its parent in place.
// RegisterFormObjects drives it: FormObj, the object classes, Form, the document classes, then the
// handler lists, the prototypes and the tools. The operations defined here run the parent's
// operation first on create, clone, load and save, and last on destroy. The registration flag, the
// lists and the tool table are shared state that resetRegistration clears together. The hooks that
// supply kind set-ups and the Text record have to be called before the first registration to
// count.
SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);

namespace layoutrt {
namespace lrclasses {
// Set as the last step of the first successful RegisterFormObjects, so a call that failed halfway
// leaves it false and the next call goes through the classes again.
bool gRegistered = false;
// Placed objects have 57 operation slots (12 to 68).
constexpr std::uint32_t kPlacedSlots = 57;
// The tool number is the index itself, with no offset, so a tool number in the catalogue has to
// lie between 0 and 15.
FormTool gTools[16] = {};

// The FormObj base copies its own words on top of the container's clone.
UIObject* foClone(UIObject* o, std::uint32_t flags, UIObject* target);

// Slots not filled by the caller stay null, and so does the parent, which is set only at
// registration. All three version numbers start at 1; a class whose records have changed since
// raises them after this call.
UIClassInfo makeClass(const char* name, std::uint32_t key, std::uint32_t size, std::uint32_t slots) {
  UIClassInfo c{};
  c.className = name;
  c.key = key;
  c.objectSize = size;
  c.slotCount = slots;
  c.version = c.oldestVersion = c.minReader = 1;
  return c;
}

int foLoad(UIObject* o, BIOSTRUCT* s, int phase);
int foSave(UIObject* o, BIOSTRUCT* s, int phase);
int foDestroy(UIObject* o);
UIObject* foCreate(UIClassInfo* cls);
int foResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count);
UIObject* fmClone(UIObject* o, std::uint32_t flags, UIObject* target);
int fmLoad(UIObject* o, BIOSTRUCT* s, int phase);
UIObject* fmCreate(UIClassInfo* cls);
int fmSave(UIObject* o, BIOSTRUCT* s, int phase);
int fmDestroy(UIObject* o);
UIObject* pageCreate(UIClassInfo* cls);
UIObject* pageClone(UIObject* o, std::uint32_t flags, UIObject* target);
// A record action of a form or a placed object: the run mode's move between records.
int recordAction(UIObject* o, UIObject* current, int action) { return FMrunCalls().moveAction(o, current, action); }

// Where two of these steps write the same slot, the later one wins. The slots set by name come
// first, then setupPlacedDesignOps, then the record action, then setupRebindOps, so moving a line
// can change which function ends up in a slot.
UIClassInfo gFormObjClass = [] {
  UIClassInfo c = makeClass("FormObj", kFMTypeFormObj, sizeof(FormObj), kPlacedSlots);
  c.version = 4;
  c.ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(foDraw);
  c.ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(foHitTest);
  c.ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(foPutProperty);
  c.ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(foGetProperty);
  c.ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(foModeChange);
  c.ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(foMenuCommand);
  c.ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(foPropertyMenu);
  c.ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(foNotice);
  c.ops[kFOSlotDetach] = reinterpret_cast<UIOpSlot>(foDetach);
  c.ops[kFOSlotReloadToolTips] = reinterpret_cast<UIOpSlot>(foReloadToolTips);
  c.ops[kFOSlotHotKey] = reinterpret_cast<UIOpSlot>(foHotKey);
  c.ops[kFOSlotPrototype] = reinterpret_cast<UIOpSlot>(foPrototype);
  c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(foCreate);
  c.ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(foResolveIds);
  c.ops[kSlotClone] = reinterpret_cast<UIOpSlot>(foClone);
  c.ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(foLoad);
  c.ops[kSlotSave] = reinterpret_cast<UIOpSlot>(foSave);
  c.ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(foDestroy);
  setupPlacedDesignOps(&c);
  c.ops[kSlotRecordAction] = reinterpret_cast<UIOpSlot>(recordAction);
  setupRebindOps(&c);
  return c;
}();
// The document classes share this layout: documentClasses makes its records with the same object
// size and the same 41 slots, so a change to either number here has to be made there too.
UIClassInfo gFormClass = [] {
  UIClassInfo c = makeClass("Form", kFMTypeForm, sizeof(FormDocument), 41);
  c.version = 26;
  c.oldestVersion = 13;
  c.minReader = 19;
  c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(fmCreate);
  c.ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(fmDraw);
  c.ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(fmMenuCommand);
  c.ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(fmPropertyMenu);
  c.ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(fmModeChange);
  c.ops[kSlotWndProc] = reinterpret_cast<UIOpSlot>(fmWndProc);
  c.ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(fmInsertChild);
  c.ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(fmSetChildBounds);
  c.ops[kSlotScrollBar] = reinterpret_cast<UIOpSlot>(fmScrollBar);
  c.ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(fmPutProperty);
  c.ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(fmGetProperty);
  c.ops[kSlotClone] = reinterpret_cast<UIOpSlot>(fmClone);
  c.ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(fmLoad);
  c.ops[kSlotSave] = reinterpret_cast<UIOpSlot>(fmSave);
  c.ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(fmDestroy);
  c.ops[kSlotRecordAction] = reinterpret_cast<UIOpSlot>(recordAction);
  return c;
}();

struct ClassRow {
  const char* name;
  std::uint32_t type;
  unsigned textId;
  const char* parent;
};
// The catalogue is included once for each table, with the macros the table does not want defined
// as nothing. After this inclusion only the two class macros are undefined; the three empty ones
// stay defined for the next table, which undefines them all.
const ClassRow kObjectRows[] = {
#define LRT_OBJECT_CLASS(n, name, type, id, text) {name, type, id, "FormObj"},
#define LRT_DOCUMENT_CLASS(n, name, type, id, text, parent)
#define LRT_HANDLER_LIST(cls, count, own, nop)
#define LRT_TOOL(n, cls, cursor)
#define LRT_STYLE_SLOT(cls, type, slot)
#include "tables/formclasses.inc"
#undef LRT_OBJECT_CLASS
#undef LRT_DOCUMENT_CLASS
};
const ClassRow kDocumentRows[] = {
#define LRT_OBJECT_CLASS(n, name, type, id, text)
#define LRT_DOCUMENT_CLASS(n, name, type, id, text, parent) {name, type, id, parent},
#include "tables/formclasses.inc"
#undef LRT_OBJECT_CLASS
#undef LRT_DOCUMENT_CLASS
#undef LRT_HANDLER_LIST
#undef LRT_TOOL
#undef LRT_STYLE_SLOT
};
// RegisterFormObjects and objectClassAt count by kObjectClasses while indexing tables built from
// these rows, so a row added to the catalogue without changing the constant must stop the build.
static_assert(sizeof kObjectRows / sizeof kObjectRows[0] == kObjectClasses);
constexpr int kDocumentClasses = int(sizeof kDocumentRows / sizeof kDocumentRows[0]);

// The set-ups of the kinds above the Field, as the run mode registers them.
void keepPlaced(UIClassInfo*) {}
// Six set-ups that do nothing, so objectClasses and documentClasses can call every kind without
// testing for null when none were given.
const FMkindSetups kNoKindSetups = {keepPlaced, keepPlaced, keepPlaced, keepPlaced, keepPlaced, keepPlaced};
const FMkindSetups* gKindSetups = nullptr;
const FMkindSetups& kindSetups() { return gKindSetups ? *gKindSetups : kNoKindSetups; }

// The class records: static data of the module, one per row.
std::vector<UIClassInfo>& objectClasses() {
  // Built on the first call and never resized afterwards. Parents, tools and callers hold pointers
  // to its elements, so nothing may be added or removed later. The order is that of kObjectRows,
  // because registration pairs a record with its text by index.
  static std::vector<UIClassInfo> v = [] {
    std::vector<UIClassInfo> r;
    for (const ClassRow& row : kObjectRows) r.push_back(makeClass(row.name, row.type, sizeof(FormObj), kPlacedSlots));
    for (UIClassInfo& c : r)
      if (c.key == kFMTypePage) {
        // A page is larger than a plain placed object, so its record must carry the size of
        // FormPage; pageCreate and pageClone cast to that type and write its extra fields.
        c.objectSize = sizeof(FormPage);
        c.version = 4;
        c.oldestVersion = 1;
        c.minReader = 4;
        c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(pageCreate);
        c.ops[kSlotClone] = reinterpret_cast<UIOpSlot>(pageClone);
        c.ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(pageLoad);
        c.ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(pageDraw);
        c.ops[kSlotSave] = reinterpret_cast<UIOpSlot>(pageSave);
        c.ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(pageResolveIds);
        FMsetupPageEvents();
      }
    // Each kind below gets a pass over all the classes and picks out its own. The passes run one
    // after another, so a later kind sees the slots an earlier one has set and can replace them.
    const FMkindSetups& kinds = kindSetups();
    // The edit region is a Field's part the shapes place: its class follows theirs.
    for (UIClassInfo& c : r) {
      FMsetupShapeClass(&c);
      if (c.key == kFMTypeEditRegion) FMsetupEditRegionClass(&c);
    }
    for (UIClassInfo& c : r) kinds.recordContainer(&c);
    for (UIClassInfo& c : r) FMsetupFieldClass(&c);
    for (UIClassInfo& c : r) FMsetupFieldEditingClass(&c);
    for (UIClassInfo& c : r) kinds.band(&c);
    for (UIClassInfo& c : r) kinds.graph(&c);
    for (UIClassInfo& c : r) kinds.ole(&c);
    for (UIClassInfo& c : r) kinds.crosstab(&c);
    return r;
  }();
  return v;
}
std::vector<UIClassInfo>& documentClasses() {
  static std::vector<UIClassInfo> v = [] {
    std::vector<UIClassInfo> r;
    for (const ClassRow& row : kDocumentRows) r.push_back(makeClass(row.name, row.type, sizeof(FormDocument), 41));
    // The run mode's operations go into every document record before the report set-up runs, so
    // the report set-up has the last word on a slot both of them write.
    for (UIClassInfo& c : r) installRunClassOps(c);
    for (UIClassInfo& c : r) kindSetups().report(&c);
    return r;
  }();
  return v;
}
// A page starts white, as the current page when it is the first, and can take the focus.
UIObject* pageCreate(UIClassInfo* cls) {
  // The parent's create is given the page's own class, not the parent's, so the new object is made
  // for the class that was asked for. The parent pointer must already be set, which registration
  // does.
  UIObject* o = reinterpret_cast<UIOcreateOp>(cls->parent->ops[kSlotCreate])(cls);
  if (!o) return nullptr;
  auto* p = static_cast<FormPage*>(o);
  p->windowState = (p->windowState & ~std::uint32_t(0x1 | 0x4 | 0x10)) | 0x80000;
  p->scrollFlags |= kUICRecordScope;
  // The not-drawn bit (0x1000) of the creation bits is left to the page view.
  p->modeBits |= 0x840;
  p->objectFlags |= kUIOVisible;  // shown, unless the page view hides it
  p->colour = 0xFFFFFF;
  p->objectRef = 0;
  return o;
}
// The FormObj clone handles the shared fields and the link between the pair; only the page's
// colour and pattern are added here. Unless flag 0x2 is given, the copy is also marked with mode
// bit 0x10.
UIObject* pageClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = reinterpret_cast<UIOcloneOp>(o->cls->parent->ops[kSlotClone])(o, flags, target);
  if (!copy) return nullptr;
  auto* from = static_cast<FormPage*>(o);
  auto* to = static_cast<FormPage*>(copy);
  to->colour = from->colour;
  to->patternColour = from->patternColour;
  to->patternStyle = from->patternStyle;
  if (!(flags & 0x2)) to->modeBits |= 0x10;
  return copy;
}

// Not built: the Text class is the rich text engine's (FormTextRegister); until it registers its
// own record this least record of type 7 stands for it, so tool 4 and the Text prototype have a
// class.
UIClassInfo gTextClassLeast = makeClass("Text", kFMTypeText, sizeof(FormObj), kPlacedSlots);
// The Text library gives its record here before the classes are registered.
UIClassInfo* gTextRecord = nullptr;
// Looked up at each use rather than stored, so code that asks after FMsetTextClass gets the
// library's record without further work.
UIClassInfo& textRecord() { return gTextRecord ? *gTextRecord : gTextClassLeast; }

// Callers pass the fixed record whose operation they are, not the object's class. For an object of
// a derived class that inherits foLoad, the parent of its own class is FormObj, and the call would
// lead back to foLoad without end.
template <typename Op>
Op parentOp(const UIClassInfo& cls, int slot) {
  return reinterpret_cast<Op>(cls.parent->ops[slot]);
}

// The records after the parent's that this build does not read yet: kept as read (the first
// load of a class says so once), written back unchanged.
void logNotBuilt(const UIClassInfo* cls);
// Nothing left to read counts as success and leaves the slot alone. The bytes are kept only once
// all of them have arrived: an error code is passed on, and a read that transfers fewer than n
// bytes is reported as BIOERR_READ.
int keepRest(UIObject* o, BIOSTRUCT* s, FMkeptBytes** slot) {
  const LONG n = recordBytesLeft(s);
  if (n <= 0) return 0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
  if (int rc = bioRead(s, bytes.data(), n)) return rc;
  if (s->transferCount != n) return BIOERR_READ;
  keepBytes(slot, bytes.data(), bytes.size());
  logNotBuilt(o->cls);
  return 0;
}
// No holder and an empty holder both write nothing and succeed, so an object that never had such
// records saves without a special case.
int writeKept(BIOSTRUCT* s, const FMkeptBytes* k) {
  return k && !k->bytes.empty() ? bioWrite(s, k->bytes.data(), LONG(k->bytes.size())) : 0;
}

UIObject* foClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = parentOp<UIOcloneOp>(gFormObjClass, kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  auto* from = static_cast<FormObj*>(o);
  auto* to = static_cast<FormObj*>(copy);
  to->windowState = from->windowState;
  to->formFlags = from->formFlags;
  to->form = from->form;
  // The pair knows each other until either goes; an earlier copy forgets the original.
  if (auto* earlier = static_cast<FormObj*>(from->twin); earlier && earlier->twin == o && !(earlier->modeBits & 0x60))
    earlier->twin = nullptr;
  // Example: cloning A gives B, and the two point at each other. Cloning A again gives C: B's
  // pointer to A is cleared first, then A and C point at each other. Without the clearing, B would
  // go on naming A as its twin while A names C. The earlier copy is left untouched if it has
  // either of the mode bits 0x60.
  from->twin = copy;
  to->twin = o;
  // The tab neighbours are taken over only on request, since they are pointers to the original's
  // neighbours and not to copies of them.
  if (flags & 0x40) {
    to->nextTab = from->nextTab;
    to->prevTab = from->prevTab;
  }
  // The copy gets its own bytes. Sharing the holder would have both objects free it in foDestroy.
  if (from->kept) keepBytes(&to->kept, from->kept->bytes.data(), from->kept->bytes.size());
  return copy;
}
UIObject* foCreate(UIClassInfo* cls) {
  UIObject* o = parentOp<UIOcreateOp>(gFormObjClass, kSlotCreate)(cls);
  if (o) static_cast<FormObj*>(o)->formFlags = kFONew;
  return o;
}
int foResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count) {
  return resolvePlacedPart(o, table, count);
}
}  // namespace lrclasses
// The container's part and the placed-object records, before a class's own records.
int loadPlacedPart(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = lrclasses::parentOp<UIOloadOp>(lrclasses::gFormObjClass, kSlotLoad)(o, s, phase)) return rc;
  return phase == 1 ? loadPlacedRecords(static_cast<FormObj*>(o), s) : 0;
}
int savePlacedPart(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = lrclasses::parentOp<UIOsaveOp>(lrclasses::gFormObjClass, kSlotSave)(o, s, phase)) return rc;
  return phase == 1 ? savePlacedRecords(static_cast<FormObj*>(o), s) : 0;
}
// Both halves run even when the container's fails, so the placed object's own ids are still
// resolved. The container's error is the one returned if both fail.
int resolvePlacedPart(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = lrclasses::parentOp<UIOresolveIdsOp>(lrclasses::gFormObjClass, kSlotResolveIds)(o, table, count);
  const int own = resolvePlaced(static_cast<FormObj*>(o), table, count);
  return rc ? rc : own;
}
namespace lrclasses {
int foLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  // Not built: the records of each object class, after the placed-object records.
  // A class that reads its own records has its own load operation.
  if (phase != 1 || o->cls == &gFormObjClass || o->cls->ops[kSlotLoad] != reinterpret_cast<UIOpSlot>(foLoad)) return 0;
  // Reached only in phase 1 and only for a class whose load slot holds foLoad itself. Whatever the
  // common part left in the record goes to the object's kept bytes.
  return keepRest(o, s, &static_cast<FormObj*>(o)->kept);
}
int foSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  // The kept bytes go out directly after the placed-object records, the same place they were read
  // from, so a record that was loaded and saved keeps its order.
  return phase == 1 ? writeKept(s, static_cast<FormObj*>(o)->kept) : 0;
}
int foDestroy(UIObject* o) {
  // The tear-off palette lets go of an object that goes (a teardown of copies knows whether
  // there is one).
  CopiesTeardown* going = CopiesTeardown::of(o);
  if (!going || going->toolbar) {
    FMdesignCallsOf().refreshTearOff(o, 0, 0);
    // Asked again after the refresh, so that placedDestroy is handed the teardown as it stands now
    // and not as it stood before that call.
    going = CopiesTeardown::of(o);
  }
  return placedDestroy(o, [](UIObject* object) {
    UIManager* m = static_cast<UIContainer*>(object)->manager;
    // While the manager's deferral includes kUIDefDestroy the kept bytes stay with the object.
    // Otherwise they are freed here, before the container's destroy, while the object's fields can
    // still be read.
    if (!(m && (m->deferral & kUIDefDestroy))) freeKept(&static_cast<FormObj*>(object)->kept);
    return parentOp<UIOdestroyOp>(gFormObjClass, kSlotDestroy)(object);
  }, going);
}

UIObject* fmClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = parentOp<UIOcloneOp>(gFormClass, kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  auto* from = static_cast<FormDocument*>(o);
  auto* to = static_cast<FormDocument*>(copy);
  to->owner = from->owner;
  to->session = from->session;
  to->styleSheet = from->styleSheet;
  to->screenLayout = from->screenLayout;
  to->documentType = from->documentType;
  if (from->record) {
    // Each document owns its record, so the copy needs a clone, and any record it already has is
    // freed first. If cloning fails the half-made copy is destroyed and the caller gets null,
    // never a document that lacks the record its original had.
    freeFormRecord(to->record);
    to->record = cloneFormRecord(from->record);
    if (!to->record) {
      UIOdestroy(copy);
      return nullptr;
    }
  }
  if (from->kept) keepBytes(&to->kept, from->kept->bytes.data(), from->kept->bytes.size());
  if (from->rulers) keepBytes(&to->rulers, from->rulers->bytes.data(), from->rulers->bytes.size());
  return copy;
}
UIObject* fmCreate(UIClassInfo* cls) {
  // New documents are named after "Formdata" rather than the class's display name.
  if (cls->displayName && std::strcmp(cls->displayName, "Form") == 0) {
    char* name = static_cast<char*>(std::malloc(sizeof "Formdata"));
    if (!name) return nullptr;
    std::memcpy(name, "Formdata", sizeof "Formdata");
    std::free(cls->displayName);
    cls->displayName = name;
  }
  UIObject* o = parentOp<UIOcreateOp>(gFormClass, kSlotCreate)(cls);
  if (!o) return nullptr;
  auto* d = static_cast<FormDocument*>(o);
  d->styleSheet = 0xFFFF;                                                // none chosen: the default sheet
  d->screenLayout = cls->key != 19 && cls->key != 20 && cls->key != 21;  // reports lay out for the printer
  d->documentType = DOCKIND_FORM;
  // The record is made after the fields above are set, and creation fails as a whole without it.
  // For keys 19, 20 and 21 screenLayout is false, so the record's kFMDispScreen bit is cleared to
  // agree with it; for other keys the flags stay as newFormRecord left them.
  d->record = newFormRecord(d, cls);
  if (!d->record) {
    UIOdestroy(o);
    return nullptr;
  }
  if (!d->screenLayout) d->record->displayFlags &= ~kFMDispScreen;
  fillActionFromName(d);
  return o;
}
int fmLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  // Any other phase is refused before the parent reads a byte, so the stream stays where it was.
  if (phase != 1) return 33813;
  if (int rc = parentOp<UIOloadOp>(gFormClass, kSlotLoad)(o, s, phase)) return rc;
  return loadFormRecords(static_cast<FormDocument*>(o), s);
}
int fmSave(UIObject* o, BIOSTRUCT* s, int phase) {
  // Unlike loading, the parent's part is written in every phase and its error comes first; only
  // then is a phase other than 1 refused with 33819.
  if (int rc = parentOp<UIOsaveOp>(gFormClass, kSlotSave)(o, s, phase)) return rc;
  if (phase != 1) return 33819;
  auto* d = static_cast<FormDocument*>(o);
  return saveFormRecords(d, s);
}
int fmDestroy(UIObject* o) {
  auto* d = static_cast<FormDocument*>(o);
  FMdesignCallsOf().refreshTearOff(o, 0, 0);
  // Those who follow the document (the property sheet) let go of it and its objects.
  if (APInfo* app = AppGetInfo(); app && d->record && !(d->record->state & kFMStNotifyHeld))
    APNnotifyEx(app, 1, LONG(o->cls->key), 0, LONG(UIOhandle(o)), 0);
  if (FormMgr* f = d->record; f && f->dataModel) {
    // The objects let go of the data model (code 6 with its root) before its tables close and
    // its links are freed with the record.
    TableLink* root = f->dataModel;
    // The field is null while the notice goes round, so an object that looks up the document's
    // data model meanwhile finds none; the root travels in the notice instead. It is put back at
    // the end so that freeFormRecord can still reach the links it has to free.
    f->dataModel = nullptr;
    d->managerFlags |= kUIMgrDestroyed;
    FOnotice n{};
    n.link = root;
    n.code = 6;
    FMnotify(d, &n);
    f->dataModel = root;
  }
  // The undo stack goes while the document still has its record; after that come the record, the
  // kept bytes and the names. The pointers are nulled on the way because the parent's destroy
  // still receives the object.
  FMclearUndoStack(d);
  freeFormRecord(d->record);
  d->record = nullptr;
  freeKept(&d->kept);
  freeKept(&d->rulers);
  std::free(d->fileName);
  std::free(d->filePath);
  d->fileName = d->filePath = nullptr;
  return parentOp<UIOdestroyOp>(gFormClass, kSlotDestroy)(o);
}

// Classes whose own Parts come later keep a record and log once that they are not built.
void logNotBuilt(const UIClassInfo* cls) {
  // Classes are told apart by the address of their record, and the list lasts as long as the
  // process, so a class is reported once even if it is registered again.
  static std::vector<const UIClassInfo*> logged;
  for (const UIClassInfo* c : logged)
    if (c == cls) return;
  logged.push_back(cls);
  std::fprintf(stderr, "forms engine: class %s is not built yet; its objects keep their records\n", cls->className);
}

// ---------------------------------------------------------------------------------------------
// Built-in handler lists.
enum Event : std::uint32_t {
  // The values matter, not just the names. They index the built-in names in eventNumber and become
  // the event ids in the handler lists, so the order must match the runtime's. The events from
  // eMouseEnter to eMouseRightDouble (8 to 16) must also stay together, because buildList tests
  // them as a range.
  eOpen,
  eClose,
  eCanArrive,
  eArrive,
  eSetFocus,
  eCanDepart,
  eRemoveFocus,
  eDepart,
  eMouseEnter,
  eMouseExit,
  eMouseMove,
  eMouseDown,
  eMouseUp,
  eMouseDouble,
  eMouseRightDown,
  eMouseRightUp,
  eMouseRightDouble,
  eKeyPhysical,
  eKeyChar,
  eAction,
  eMenuAction,
  eTimer,
  ePushButton,
  eChangeValue,
  eCalcField,
  eRun,
  eNewValue,
  eProc,
  eError,
  eStatus,
  eMouseClick,
  eInit,
  eStringListChange,
  eEvents
};

// Not built: the own event handlers of notebooks; until they are, their entries are in the lists
// and only say so.
// A class's own handler of an event, given by the source that builds the class's events: of one
// event, or (event kAnyEvent) a handler of the class that takes every event it has no other for.
constexpr std::int32_t kAnyEvent = INT32_MIN;
// One of the two pointers is used per entry: handler for a single event, whole for the kAnyEvent
// entry. The function that adds the entry leaves the other one null.
struct OwnHandlerEntry {
  std::uint32_t classKey;
  std::int32_t event;
  DsvtNativeHandler handler;
  FMclassEventHandler whole;
};
std::vector<OwnHandlerEntry>& ownHandlers() {
  static std::vector<OwnHandlerEntry> v;
  return v;
}
// The handler lists hold this one function for every event a class handles itself, and the real
// handler is looked up at each call. A handler can therefore be given or replaced after the lists
// were built.
void ownHandler(UIObject* o, void* event) {
  if (!o) return;
  // A null event counts as method -1, so it normally ends at the class's whole handler or in the
  // log.
  const std::int32_t method = event ? static_cast<kelBasicEvent*>(event)->methodId : -1;
  FMclassEventHandler whole = nullptr;
  for (const OwnHandlerEntry& e : ownHandlers()) {
    if (e.classKey != o->cls->key) continue;
    // A match on the exact event wins wherever it stands in the table; the whole handler is only
    // remembered until the search ends. An entry whose handler is null is passed over, so setting
    // null hands the event back to the whole handler.
    if (e.event == method && e.handler) return e.handler(o, event);
    if (e.event == kAnyEvent) whole = e.whole;
  }
  if (whole) return whole(o, static_cast<kelBasicEvent*>(event));
  logNotBuilt(o->cls);
}
void formHandler(UIObject* o, void* event) { formEventDefault(o, event); }
void libraryErrorHandler(UIObject* o, void* event) { libraryErrorDefault(o, event); }
void passHandler(UIObject* o, void* event) { dsvtPass(o, static_cast<kelBasicEvent*>(event)); }
void nopHandler(UIObject* o, void* event) { dsvtNOP(o, event); }

// The length is compared as well, so a name is not mistaken for a longer one that begins the same
// way. An unknown name gives -1, which eventsOf drops without a message.
int eventNumber(const char* name, std::size_t length) {
  for (int i = 0; i < int(eEvents); ++i) {
    const char* n = dsvtBuiltinName(i);
    if (n && std::strlen(n) == length && std::strncmp(n, name, length) == 0) return i;
  }
  return -1;
}
// The events named in a comma list of the class catalogue.
std::vector<int> eventsOf(const char* list) {
  std::vector<int> out;
  for (const char* p = list; *p;) {
    const char* end = std::strchr(p, ',');
    const std::size_t n = end ? std::size_t(end - p) : std::strlen(p);
    if (int e = eventNumber(p, n); e >= 0) out.push_back(e);
    // Steps over the name and its comma. For "a,,b" the steps are 2, 1 and 1: the empty part
    // matches no event, and the last step lands on the terminator and ends the loop. Blanks are
    // not trimmed, so a name with a space beside it is not found.
    p += n + (end ? 1 : 0);
  }
  return out;
}
bool has(const std::vector<int>& v, int e) {
  for (int x : v)
    if (x == e) return true;
  return false;
}

// In buildList the count is only compared with 10, which selects the mouse-only pattern; own and
// nop are comma lists of event names.
struct ListRow {
  const char* cls;
  int count;
  const char* own;
  const char* nop;
};
const ListRow kListRows[] = {
#define LRT_OBJECT_CLASS(n, name, type, id, text)
#define LRT_DOCUMENT_CLASS(n, name, type, id, text, parent)
#define LRT_HANDLER_LIST(cls, count, own, nop) {cls, count, own, nop},
#define LRT_TOOL(n, cls, cursor)
#define LRT_STYLE_SLOT(cls, type, slot)
#include "tables/formclasses.inc"
#undef LRT_OBJECT_CLASS
#undef LRT_DOCUMENT_CLASS
#undef LRT_HANDLER_LIST
#undef LRT_TOOL
#undef LRT_STYLE_SLOT
};

// The flag depends on the class as well as the event. For eDepart, Form and FormData give 1 and
// the others 2; for eChangeValue, Field gives 3 and the others 1. Events without a case get 1.
std::uint8_t flagOf(const char* cls, int e) {
  const bool form = std::strcmp(cls, "Form") == 0 || std::strcmp(cls, "FormData") == 0;
  const bool button = std::strcmp(cls, "Button") == 0;
  const bool field = std::strcmp(cls, "Field") == 0;
  switch (e) {
    case eAction:
    case eMenuAction:
    case eArrive:
    case eCanDepart:
    case eError:
    case eOpen:
    case eClose: return 3;
    case eRun: return std::strcmp(cls, "Script") == 0 ? 3 : 1;
    case eChangeValue: return field ? 3 : 1;
    case ePushButton: return button ? 3 : 1;
    case eMouseClick: return (button || form) ? 1 : 3;
    case eDepart: return form ? 1 : 2;
    case eInit: return form ? 2 : 1;
    case eKeyChar: return (field || button || form) ? 2 : 1;
    default: return 1;
  }
}

// The common pattern of the object lists: what passes, what does nothing, what goes to children.
DsvtNativeHandler commonHandler(int e) {
  switch (e) {
    case eAction:
    case eMenuAction:
    case eMouseClick:
    case eError:
    case eMouseMove:
    case eMouseDown:
    case eMouseUp:
    case eMouseDouble:
    case eMouseRightDown:
    case eMouseRightUp:
    case eMouseRightDouble:
    case eKeyPhysical:
    case eKeyChar:
    case eStatus: return passHandler;
    case eCanArrive:
    case eArrive:
    case eCanDepart:
    case eDepart:
    case eSetFocus:
    case eRemoveFocus:
    case eMouseEnter:
    case eMouseExit:
    case eTimer:
    case eProc: return nopHandler;
    case eOpen:
    case eClose: return FOchildrenEvent;
    case eStringListChange: return FO_ddt_stringListChange;
    // Null means the event gets no entry in the list at all. That is so for eInit, ePushButton,
    // eChangeValue, eCalcField, eRun and eNewValue, unless the class names them in its own or nop
    // list.
    default: return nullptr;
  }
}

// Entries come out in rising event order. Form and FormData take every event but eCalcField and
// eRun, 31 of the 33. Script and Library get four entries each. For the remaining classes nop is
// tested before own, and own before the common pattern, so an event named in both lists does
// nothing.
std::vector<BaseMethodEntry> buildList(const ListRow& row) {
  std::vector<BaseMethodEntry> out;
  const std::vector<int> own = eventsOf(row.own), nop = eventsOf(row.nop);
  auto add = [&](int e, DsvtNativeHandler h) { out.push_back({std::uint32_t(e), 2, h, flagOf(row.cls, e)}); };
  const std::string cls = row.cls;
  for (int e = 0; e < int(eEvents); ++e) {
    if (cls == "Form" || cls == "FormData") {
      if (e == eCalcField || e == eRun) continue;
      add(e, e == eProc ? nopHandler : formHandler);
    } else if (cls == "Script") {
      if (e == eRun || e == eProc) add(e, nopHandler);
      if (e == eError || e == eStatus) add(e, formHandler);
    } else if (cls == "Library") {
      if (e == eOpen || e == eClose) add(e, formHandler);
      if (e == eError) add(e, libraryErrorHandler);
      if (e == eProc) add(e, nopHandler);
    } else if (row.count == 10) {
      // The mouse events only: enter and exit are the class's own, the eight others pass.
      const bool mouse = (e >= int(eMouseEnter) && e <= int(eMouseRightDouble)) || e == int(eMouseClick);
      if (mouse) add(e, has(own, e) ? ownHandler : passHandler);
    } else if (has(nop, e)) {
      add(e, nopHandler);
    } else if (has(own, e)) {
      add(e, ownHandler);
    } else if (DsvtNativeHandler h = commonHandler(e)) {
      add(e, h);
    }
  }
  return out;
}

std::vector<BaseMethodList>& lists() {
  static std::vector<BaseMethodList> v;
  return v;
}
std::vector<std::vector<BaseMethodEntry>>& listEntries() {
  static std::vector<std::vector<BaseMethodEntry>> v;
  return v;
}

// A row whose class was not found is skipped.
void attachList(UIClassInfo* cls, const ListRow& row) {
  if (!cls) return;
  listEntries().push_back(buildList(row));
  std::vector<BaseMethodEntry>& entries = listEntries().back();
  auto* list = new BaseMethodList{cls, entries.data(), int(entries.size())};
  lists().push_back(*list);
  delete list;
  // The class points into the vector itself, so lists() must not reallocate while classes are
  // attached. RegisterFormObjects reserves room for all rows beforehand for this reason.
  cls->registration = &lists().back();
  std::vector<DsvtHandler> handlers;
  std::vector<std::uint32_t> ids;
  // The entries are packed: read them through the element pointer, not references.
  const BaseMethodEntry* e = entries.data();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DsvtNativeHandler h = e[i].handler;
    const std::uint32_t event = e[i].event;
    handlers.push_back(DsvtNativeHandlerOf(h));
    ids.push_back(event);
  }
  dsvtBaseMethods(cls, handlers.data(), ids.data(), int(handlers.size()));  // the result is ignored
}

void fillTool(int n, UIClassInfo* cls, std::uint32_t cursor) {
  gTools[n].cls = cls;
  gTools[n].cursorId = cursor;
  gTools[n].cursorModule = nullptr;  // the resource library
}
}  // namespace lrclasses

UIClassInfo* textClass() { return &lrclasses::textRecord(); }

// Replaces whatever was kept before and makes the holder on first use. The data is copied, so the
// caller's buffer can go afterwards.
void keepBytes(FMkeptBytes** slot, const std::uint8_t* data, std::size_t n) {
  if (!*slot) *slot = new FMkeptBytes;
  (*slot)->bytes.assign(data, data + n);
}
// Accepts an empty slot and leaves it null, so calling it twice does no harm.
void freeKept(FMkeptBytes** slot) {
  delete *slot;
  *slot = nullptr;
}

void resetRegistration() {
  // The runtime's registry forgets every class at its last stop; the next start registers again.
  lrclasses::gRegistered = false;
  // The back pointers are cleared before the lists they point into. The class records, their
  // parents and the own handlers are left as they are, which is why the next registration sets a
  // parent only where there is none.
  for (BaseMethodList& l : lrclasses::lists())
    if (l.cls) l.cls->registration = nullptr;
  lrclasses::lists().clear();
  lrclasses::listEntries().clear();
  for (FormTool& t : lrclasses::gTools) t = FormTool{};
}
UIClassInfo* objectClassAt(int index) {
  return index >= 0 && index < kObjectClasses ? &lrclasses::objectClasses()[std::size_t(index)] : nullptr;
}
}  // namespace layoutrt

using namespace layoutrt;
// Only the pointer is stored, and it is read when the class records are first built. Call this
// before anything asks for a class, and keep the set-ups alive until then; a later call changes
// nothing in records already made.
void FMsetKindSetups(const FMkindSetups* setups) { lrclasses::gKindSetups = setups; }
// There is one entry for each class and event: a second call for the same pair replaces the
// handler instead of adding another.
void FMsetOwnHandler(std::uint32_t classKey, int event, DsvtNativeHandler handler) {
  for (lrclasses::OwnHandlerEntry& e : lrclasses::ownHandlers())
    if (e.classKey == classKey && e.event == event) {
      e.handler = handler;
      return;
    }
  lrclasses::ownHandlers().push_back({classKey, event, handler, nullptr});
}

UIClassInfo* FOBregister(HWND desktop) {
  if (desktop) {
    // The colour choices' custom colours come from the desktop settings once for an application.
    // The application record's flag bits are the desktop's own here, so the record (and its
    // desktop) that had them loaded is remembered instead.
    static const APInfo* loadedFor = nullptr;
    static HWND loadedFrom = nullptr;
    const APInfo* app = AppGetInfo();
    // Loaded again when either the application record or the desktop differs from last time. With
    // a null desktop the colours are left alone.
    if (app && (app != loadedFor || desktop != loadedFrom)) {
      FMdesignWindowCallsOf().loadCustomColors(desktop);
      loadedFor = app;
      loadedFrom = desktop;
    }
  }
  UIClassInfo* container = UICregister();
  if (!container) return nullptr;
  // The parent must be set before registering, and every operation of placed objects that goes
  // through parentOp reads it. The property list is fetched once and reused when the class is
  // registered again.
  lrclasses::gFormObjClass.parent = container;
  if (!lrclasses::gFormObjClass.properties) {
    int count = 0;
    lrclasses::gFormObjClass.properties = placedPropertyList(&count);
    lrclasses::gFormObjClass.propertyCount = count;
  }
  char text[29];
  loadText(28009, text, sizeof text);
  // An empty text is passed as null rather than as an empty name. RegisterUIClass reports success
  // with 0, so any other result gives the caller null.
  return RegisterUIClass(&lrclasses::gFormObjClass, text[0] ? text : nullptr) == 0 ? &lrclasses::gFormObjClass
                                                                                   : nullptr;
}

UIClassInfo* FMregister() {
  UIClassInfo* manager = UIMregister();
  if (!manager) return nullptr;
  // The same order as for FormObj: the manager class first, then the parent, then the properties,
  // then the registration.
  lrclasses::gFormClass.parent = manager;
  if (!lrclasses::gFormClass.properties) {
    int count = 0;
    lrclasses::gFormClass.properties = formPropertyList(&count);
    lrclasses::gFormClass.propertyCount = count;
  }
  char text[29];
  loadText(28000, text, sizeof text);
  return RegisterUIClass(&lrclasses::gFormClass, text[0] ? text : nullptr) == 0 ? &lrclasses::gFormClass : nullptr;
}

// A record that brings its own parent keeps it; otherwise it is placed under FormObj. Passing null
// goes back to the least record.
void FMsetTextClass(UIClassInfo* cls) {
  if (cls && !cls->parent) cls->parent = &lrclasses::gFormObjClass;
  lrclasses::gTextRecord = cls;
}

UIClassInfo* layoutrt::formObjClass() { return &lrclasses::gFormObjClass; }

// Case is ignored. FormObj, Form and Text are answered from their own records before the tables
// are searched, so Text always yields the record in use. The first call that gets past them builds
// the tables. An unknown or null name gives null.
UIClassInfo* FMclassByName(const char* name) {
  if (!name) return nullptr;
  if (compareNoCase(name, "FormObj") == 0) return &lrclasses::gFormObjClass;
  if (compareNoCase(name, "Form") == 0) return &lrclasses::gFormClass;
  if (compareNoCase(name, "Text") == 0) return &lrclasses::textRecord();
  for (UIClassInfo& c : lrclasses::objectClasses())
    if (compareNoCase(c.className, name) == 0) return &c;
  for (UIClassInfo& c : lrclasses::documentClasses())
    if (compareNoCase(c.className, name) == 0) return &c;
  return nullptr;
}

int RegisterFormObjects(HWND desktop) {
  // Runs on every call, even when the classes are already registered, so a new desktop still gets
  // its colours loaded.
  if (!FOBregister(desktop)) return 0;
  APInfo* app = AppGetInfo();
  const bool first = !lrclasses::gRegistered;
  if (first) {
    char text[49];
    for (int i = 0; i < kObjectClasses; ++i) {
      UIClassInfo& c = lrclasses::objectClasses()[std::size_t(i)];
      if (!c.parent) c.parent = &lrclasses::gFormObjClass;
      loadText(lrclasses::kObjectRows[i].textId, text, sizeof text);
      if (RegisterUIClass(&c, text[0] ? text : nullptr)) return 0;
    }
    if (!FMregister()) return 0;
    for (int i = 0; i < lrclasses::kDocumentClasses; ++i) {
      UIClassInfo& c = lrclasses::documentClasses()[std::size_t(i)];
      // Parents are found by name, so Form has to be registered by now. A document class can also
      // name another row of this table; rows are registered in table order.
      if (!c.parent) c.parent = FMclassByName(lrclasses::kDocumentRows[i].parent);
      loadText(lrclasses::kDocumentRows[i].textId, text, sizeof text);
      if (RegisterUIClass(&c, text[0] ? text : nullptr)) return 0;
    }
    if (lrclasses::lists().empty()) {
      // Reserves one place for each row, Text included, because attachList hands out addresses of
      // elements. Growing the vector later would leave the registration pointers of earlier
      // classes dangling.
      lrclasses::lists().reserve(std::size(lrclasses::kListRows));
      lrclasses::listEntries().reserve(std::size(lrclasses::kListRows));
      for (const lrclasses::ListRow& row : lrclasses::kListRows)
        if (std::strcmp(row.cls, "Text") != 0) lrclasses::attachList(FMclassByName(row.cls), row);
      // FormTextRegister registers the Text class; its list comes last.
      if (!lrclasses::textRecord().parent) lrclasses::textRecord().parent = &lrclasses::gFormObjClass;
      // If Text cannot be registered, only its handler list is left out; the call as a whole still
      // succeeds.
      if (RegisterUIClass(&lrclasses::textRecord(), "Text") == 0)
        for (const lrclasses::ListRow& row : lrclasses::kListRows)
          if (std::strcmp(row.cls, "Text") == 0) lrclasses::attachList(&lrclasses::textRecord(), row);
    }
  }
  // Also runs on every call, since it is given the desktop of this call; the flag tells it whether
  // this is the first registration.
  giveDefaultPrototypes(app, desktop, first);
  if (first) {
    // Tools 1 to 12, then 14, 13 and 15.
    struct ToolRow {
      int n;
      const char* cls;
      std::uint32_t cursor;
    };
    const ToolRow rows[] = {
#define LRT_OBJECT_CLASS(n, name, type, id, text)
#define LRT_DOCUMENT_CLASS(n, name, type, id, text, parent)
#define LRT_HANDLER_LIST(cls, count, own, nop)
#define LRT_TOOL(n, cls, cursor) {n, cls, cursor},
#define LRT_STYLE_SLOT(cls, type, slot)
#include "tables/formclasses.inc"
#undef LRT_OBJECT_CLASS
#undef LRT_DOCUMENT_CLASS
#undef LRT_HANDLER_LIST
#undef LRT_TOOL
#undef LRT_STYLE_SLOT
    };
    // Classes are looked up by name only now, when all of them are registered. A name that is not
    // found leaves the tool with a null class.
    for (const ToolRow& t : rows) lrclasses::fillTool(t.n, FMclassByName(t.cls), t.cursor);
    lrclasses::gRegistered = true;
  }
  return 1;
}

// Does nothing for a null document or one not descended from Form. The strings are duplicated, and
// fmDestroy frees them; a null name or path clears the old one.
void FMsetDocumentPath(UIManager* document, const char* name, const char* path) {
  if (!document || !DescendedFrom(document, kFMTypeForm)) return;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  std::free(d->fileName);
  std::free(d->filePath);
  d->fileName = name ? strdup(name) : nullptr;
  d->filePath = path ? strdup(path) : nullptr;
}

void FMsetKeptBytes(UIObject* o, const std::uint8_t* data, std::size_t n) {
  if (!o) return;
  if (DescendedFrom(o, kFMTypeForm))
    keepBytes(&static_cast<FormDocument*>(o)->kept, data, n);
  else if (DescendedFrom(o, kFMTypeFormObj))
    keepBytes(&static_cast<FormObj*>(o)->kept, data, n);
}

// The pointer is lent, not given: it holds until the bytes are set again or the object is
// destroyed. An object with nothing kept, or a null one, gives a null pointer and 0, but data
// itself must not be null.
std::size_t FMgetKeptBytes(const UIObject* o, const std::uint8_t** data) {
  const FMkeptBytes* k = nullptr;
  if (o && DescendedFrom(o, kFMTypeForm))
    k = static_cast<const FormDocument*>(o)->kept;
  else if (o && DescendedFrom(o, kFMTypeFormObj))
    k = static_cast<const FormObj*>(o)->kept;
  *data = k ? k->bytes.data() : nullptr;
  return k ? k->bytes.size() : 0;
}

int FMclassesRegistered() { return lrclasses::gRegistered ? 1 : 0; }

// The result points into the lists and is no longer valid once resetRegistration has cleared them.
const BaseMethodList* FMbaseMethodList(const UIClassInfo* cls) {
  if (!cls) return nullptr;
  for (const BaseMethodList& l : lrclasses::lists())
    if (l.cls == cls) return &l;
  return nullptr;
}

FormTool* FMformTool(int tool) { return tool >= 0 && tool < 16 ? &lrclasses::gTools[tool] : nullptr; }

// Sends the same event, under its own id, to the direct children only. A child that is a container
// can pass it on in turn, since the common pattern gives eOpen and eClose this same handler.
void FOchildrenEvent(UIObject* o, void* event) {
  auto* c = (o && (o->objectFlags & kUIOContainer)) ? static_cast<UIContainer*>(o) : nullptr;
  auto* e = static_cast<kelBasicEvent*>(event);
  if (!c || !e) return;
  const std::uint32_t id = e->methodId;
  for (UIObject* child = c->first; child; child = child->next) dsvtCallMethod(child, id, e);
}

void FO_ddt_stringListChange(UIObject* o, void* event) {
  // Every top-level object of the document: the objects on its pages.
  UIManager* m = UIOmanager(o);
  auto* e = static_cast<kelBasicEvent*>(event);
  // The common pattern puts this handler in the lists of placed objects too, where it returns here
  // because they are not their own manager. Only the document itself sends the event on, two
  // levels down: past the pages to the objects standing on them.
  if (!m || !e || o != m) return;
  for (UIObject* page = m->first; page; page = page->next)
    if (page->objectFlags & kUIOContainer)
      for (UIObject* top = static_cast<UIContainer*>(page)->first; top; top = top->next)
        dsvtCallMethod(top, e->methodId, e);
}

// The counterpart of FMsetOwnHandler for a whole class: it serves the events that have no handler
// of their own, whichever of the two was set first. A second call replaces the first.
void layoutrt::FMsetClassEventHandler(std::uint32_t classKey, FMclassEventHandler handler) {
  for (lrclasses::OwnHandlerEntry& e : lrclasses::ownHandlers())
    if (e.classKey == classKey && e.event == lrclasses::kAnyEvent) {
      e.whole = handler;
      return;
    }
  lrclasses::ownHandlers().push_back({classKey, lrclasses::kAnyEvent, nullptr, handler});
}
