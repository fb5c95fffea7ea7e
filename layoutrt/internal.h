// What the forms engine's sources share: the module state and small helpers.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "coresvc/biostream.h"
#include "layoutrt/layoutrt.h"
#include "objsvc/propids.h"
#include "objsvc/scroll_forms.h"

namespace layoutrt {
// A write of the record stream as bioWrite makes it, copied into the stream's buffer without a
// call where it has room.
inline int writeStream(BIOSTRUCT* s, const void* from, LONG count) {
  return bioWriteBuffered(s, from, count) ? 0 : bioWrite(s, from, count);
}
// The row for a property id of a table of rows by property id (each row with its `id`), through an
// index made at the first call; null for an id that has no row.
template <const auto& Rows>
const auto* propertyRowOf(std::uint32_t id) {
  using Row = std::remove_cvref_t<decltype(Rows[0])>;
  static const auto byId = [] {
    std::array<const Row*, kPRCount> index{};
    for (const Row& r : Rows) index[r.id] = &r;
    return index;
  }();
  return id < byId.size() ? byId[id] : nullptr;
}
// Loads a text of the resource library into a buffer (empty when it is missing).
int loadText(unsigned id, char* buffer, int size);
// The same as a string, cut at max characters.
std::string loadedText(int id, int max = 255);
// The error of a change to the design of a document that cannot be changed (a delivered one).
constexpr int kCannotModify = 33871;
int compareNoCase(const char* a, const char* b);
// The Text class record (registered at the first RegisterFormObjects).
UIClassInfo* textClass();
// The 23 object classes in registration order.
UIClassInfo* objectClassAt(int index);
constexpr int kObjectClasses = 23;
// Makes sure the application record's default style sheet holds its default prototypes.
// Forgets the registration when the runtime's registry is emptied.
void resetRegistration();
void giveDefaultPrototypes(APInfo* app, HWND desktop, bool withTools);
// Forgets the document's undo and redo steps (none while one of them runs).
void FMforgetUndoSteps(UIManager* document);
// Records kept as read for classes whose own records are not built yet.
}  // namespace layoutrt
struct FMkeptBytes {
  std::vector<std::uint8_t> bytes;
};
namespace layoutrt {
inline const std::vector<std::uint8_t>* keptBytesOf(const FMkeptBytes* k) { return k ? &k->bytes : nullptr; }
void keepBytes(FMkeptBytes** slot, const std::uint8_t* data, std::size_t n);
void freeKept(FMkeptBytes** slot);
// The document record: creation values, copy, release and its records in files.
FormMgr* newFormRecord(FormDocument* d, const UIClassInfo* cls);
void fillActionFromName(FormDocument* d);
FormMgr* cloneFormRecord(const FormMgr* from);
void freeFormRecord(FormMgr* f);
int saveFormRecords(FormDocument* d, BIOSTRUCT* s);
int loadFormRecords(FormDocument* d, BIOSTRUCT* s);
void FMsetGridUnits(FormMgr* f, int units);
// The data model: its records in the document's records, numbering, copy, release and the
// table links' hooks into the document record.
void installLinkHooks();
bool isDataModelTag(std::uint16_t tag);
int loadDataModelRecord(FormDocument* d, std::uint16_t tag, const std::uint8_t* body, std::size_t n, int version);
LRTTESTAPI int FMsaveTableLinks(FormMgr* f, BIOSTRUCT* s);
std::uint32_t FMnumberTableLinks(TableLink* root);
LRTTESTAPI void FMsetLinkOwner(TableLink* root, FormMgr* owner);
void FMfreeDataModel(FormMgr* f);
int cloneDataModel(const FormMgr* from, FormMgr* to);
// Every link of the tree that remembers the object as its governing object forgets it.
void forgetGoverningObject(TableLink* root, const void* object);
// Whether a link of a data model (or of its details) has a governing object.
bool anyGoverningObject(const TableLink* root);
// A property's size in the catalog; a logical value, 16 or 32 bits as the catalog sizes it.
std::uint32_t catalogSize(std::uint32_t id);
bool logicalIn(const void* value, std::uint32_t id);
void logicalOut(void* value, std::uint32_t id, bool on);
// The document's property operations.
int fmPutProperty(UIObject* o, std::uint32_t code, void* value);
int fmGetProperty(UIObject* o, std::uint32_t code, void* value);
const PRpropEntry* formPropertyList(int* count);
// The document's tiling of its pages.
void retileAfter(FormDocument* d, UIObject* page);
int fmInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace);
// Puts a record's copy that holds nothing yet into a placed container (as UICinsertChild does; a
// record that holds objects, or a container of its own insert, goes the general way).
int FOBinsertEmptyCopy(UIObject* container, UIObject* copy);
void fmSetChildBounds(UIObject* c, UIObject* child, const LongRect* r);
// The placed-object records.
int savePlacedRecords(FormObj* o, BIOSTRUCT* s);
int loadPlacedRecords(FormObj* o, BIOSTRUCT* s);
int resolvePlaced(FormObj* o, UIObject* const* table, std::uint32_t count);
int FOBtagEndOfRecord(BIOSTRUCT* s);
// One short record written whole: tag, length with the head, body (the end record is the caller's).
int writeClassRecord(BIOSTRUCT* s, std::uint16_t tag, const void* body, std::size_t n);
// Opens the next record of an object's records and reads its body whole: 0 with its tag, or the
// stream's error (BIOERR_RECLEN for a body longer than what is left of the object's record).
int readRecordBody(BIOSTRUCT* s, std::uint16_t* tag, std::vector<std::uint8_t>& body);
// The next record of an object's records, as readRecordBody reads it, left bytes of the object's
// record to go: a short record lying whole in the stream's buffer is taken from there (its body
// stays valid until the stream is next used), any other is read into the scratch vector.
int takeRecord(BIOSTRUCT* s, LONG left, std::vector<std::uint8_t>& scratch, std::uint16_t* tag,
               std::span<const std::uint8_t>* body);
// A put of the frame (5), its style (38) or its thickness (40): the new frame made from the current
// one and the value, then checked and applied as FOBframeChanged does with the options; 1 when taken.
// Whether a property code is the frame (5) or, under it, its style (38) or thickness (40).
bool FOBisFrameProperty(std::uint32_t code);
int FOBputFrameProperty(UIObject* o, const FormFrame* current, std::uint32_t code, const void* value, int options);
int loadPlacedPart(UIObject* o, BIOSTRUCT* s, int phase);
int savePlacedPart(UIObject* o, BIOSTRUCT* s, int phase);
int resolvePlacedPart(UIObject* o, UIObject* const* table, std::uint32_t count);
// The page's own operations.
int pageLoad(UIObject* o, BIOSTRUCT* s, int phase);
int pageSave(UIObject* o, BIOSTRUCT* s, int phase);
int pageResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count);
void pagesLinked(UIManager* document);
// The built-in arrive and mouseClick of pages.
void FMsetupPageEvents();
// The picture-file dialog (open, or save) for one file kind under a title: the full name chosen,
// an empty name when cancelled; 0 or the dialog's failure.
int FMaskPictureFile(HWND owner, bool save, unsigned titleId, std::int32_t kind, char* path);
void freeStringList(FormMgr* f);
// The document window's painting.
void fmDraw(UIObject* o, const LongRect* area);
void pageDraw(UIObject* o, const LongRect* area);
// The design grid's dots over a page or band of a design shown with its grid, where snapping puts
// the edges.
void drawDesignGrid(UIManager* m, const FormMgr* f, UIObject* container, const LongRect* area);
LRESULT fmWndProc(UIManager* m, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The document's scroll-bar operation, which keeps the rulers with the view.
int fmScrollBar(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y, UIScrollBarRecord* request);
int fmMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t extra);
int fmPropertyMenu(UIObject* o, int step, void* request);
// The placed objects' own operations.
const PRpropEntry* placedPropertyList(int* count);
int foPutProperty(UIObject* o, std::uint32_t code, void* value);
int foGetProperty(UIObject* o, std::uint32_t code, void* value);
int foMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t extra);
int foPropertyMenu(UIObject* o, int step, void* request);
int foReloadToolTips(UIObject* o);
int foHotKey(UIObject* o);
UIObject* foPrototype(UIObject* o);
UIObject* foHitTest(UIObject* o, LongPoint point);
void foDraw(UIObject* o, const LongRect* area);
int foModeChange(UIObject* o, int phase);
std::uint32_t foNotice(UIObject* o, FOnotice* n);
void foDetach(UIObject* o);
// A batch of objects, each already taken out of its document, about to be destroyed together:
// the document's caches (the tab links into them, the tab orders) are discarded once for all of
// them, and while the batch stands, each of them (or an object inside one) that goes discards
// nothing more. Batches nest.
class LRTTESTAPI CachesGoingBatch {
 public:
  CachesGoingBatch(UIManager* document, std::vector<UIObject*> going);
  ~CachesGoingBatch();
  CachesGoingBatch(const CachesGoingBatch&) = delete;
  CachesGoingBatch& operator=(const CachesGoingBatch&) = delete;
  // Whether an object of the document lies within an object of a batch under way.
  static bool covers(const UIManager* document, const UIObject* o);

 private:
  const UIManager* document_;
  std::vector<UIObject*> going_;
  const CachesGoingBatch* outer_;
  static inline const CachesGoingBatch* current_ = nullptr;
};
// The teardown of a tree of copies in one go (a page's copies): what each placed object of the
// tree would look up again as it goes (its document's record, the application record, the font
// palette, whether the document's data model has governing objects at all) is looked up once.
// An object of another document, and every object after a listener was told of one that went,
// look theirs up as usual. Teardowns nest.
class LRTTESTAPI CopiesTeardown {
 public:
  explicit CopiesTeardown(UIObject* root);
  ~CopiesTeardown();
  CopiesTeardown(const CopiesTeardown&) = delete;
  CopiesTeardown& operator=(const CopiesTeardown&) = delete;
  // The teardown under way for an object's document, or null.
  static CopiesTeardown* of(const UIObject* o) {
    CopiesTeardown* t = current_;
    return t && t->usable && static_cast<const UIContainer*>(o)->manager == t->form ? t : nullptr;
  }

  UIManager* form = nullptr;
  FormMgr* record = nullptr;
  APInfo* app = nullptr;
  bool toolbar = false;    // the font palette is there
  bool governing = true;   // the data model may name an object as governing
  bool usable = false;

 private:
  CopiesTeardown* outer_;
  static inline CopiesTeardown* current_ = nullptr;
};
// The placed part of an object that goes, then its parent class's part; `going` is the teardown
// under way for the object's document (CopiesTeardown::of), or null.
int placedDestroy(UIObject* o, int (*parentDestroy)(UIObject*), CopiesTeardown* going);
int fmModeChange(UIObject* o, int phase);
// Selects (mode non-zero) or deselects a placed object.
void selectPlaced(FormObj* o, int mode);
// Parts a clone pair: the object forgets its twin, and the twin forgets the object when it points
// back to it. dropTwins does it for every placed object inside a container.
void dropTwin(FormObj* o);
void dropTwins(UIObject* container);
// The document's repeat command while the mouse holds a scroll-bar part.
void scrollRepeat(UIManager* document);
// The desktop's list of forms: the document's window joins it with a form record of the
// document's state (registerWithDesktop), which syncDesktopRecord brings up to date when that
// state changes; the window leaves the list when it or its document ends.
void registerWithDesktop(UIManager* document, HWND window);
void syncDesktopRecord(UIManager* document);
// Closes the document (command 7522): its modal wait ends and the window waiting on it hears so;
// the document goes (later, when a script still uses it) and with it a window of its own.
int closeDocument(UIManager* document);
// Run mode and the tables of the data model as the document's windows need them.
int enterRunMode(UIManager* document);
int leaveRunMode(UIManager* document, int force);
int openAllTables(UIManager* document);
int closeAllTables(UIManager* document);
// The designer's operations of placed objects: selection, hit parts, moving and embedding.
void setupPlacedDesignOps(UIClassInfo* formObj);
// Bytes gathered for one write: in place up to the inline size, on the heap past it (an object's
// records are framed in one of these and written at once).
class SmallBytes {
 public:
  SmallBytes() = default;
  SmallBytes(const SmallBytes&) = delete;
  SmallBytes& operator=(const SmallBytes&) = delete;
  void push_back(std::uint8_t b) {
    if (size_ == room_) grow(size_ + 1);
    data_[size_++] = b;
  }
  void append(const void* p, std::size_t n) {
    if (!n) return;
    if (size_ + n > room_) grow(size_ + n);
    std::memcpy(data_ + size_, p, n);
    size_ += n;
  }
  void clear() { size_ = 0; }
  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t& back() { return data_[size_ - 1]; }

 private:
  [[gnu::noinline]] void grow(std::size_t need) {
    std::size_t room = room_ * 2;
    while (room < need) room *= 2;
    heap_.resize(room);  // bytes already on the heap move with it
    if (data_ == inline_) std::memcpy(heap_.data(), inline_, size_);
    data_ = heap_.data();
    room_ = room;
  }
  std::uint8_t inline_[256];
  std::vector<std::uint8_t> heap_;
  std::uint8_t* data_ = inline_;
  std::size_t size_ = 0, room_ = sizeof inline_;
};
// The placed-object class (FMclassByName("FormObj") without the look-up).
UIClassInfo* formObjClass();
// The end of the object record being loaded, or -1.
LONG currentRecordEnd();
namespace lrdocfile {
extern LONG gRecordEnd;
}
// FMrecordBytesLeft, the stream's position taken in place for a read stream.
inline LONG recordBytesLeft(BIOSTRUCT* s) {
  if (!s || lrdocfile::gRecordEnd < 0) return 0;
  if (s->flags & BIO_WRITE) return FMrecordBytesLeft(s);
  const LONG at = s->sourceOffset - s->room;
  LONG left = lrdocfile::gRecordEnd - at;
  // A record claiming more than the stream holds gives what is there; its close then fails.
  if (!(s->flags & BIO_SRC_MODULE) && left > s->sourceSize - at) left = s->sourceSize - at;
  return left > 0 ? left : 0;
}
// Run mode: the run-mode operations of the document classes (FormData, Script, Library), the
// form's default handling of its events and the library's error event.
void installRunClassOps(UIClassInfo& cls);
// The Library values' hooks over library documents of this engine: registered while it runs.
void registerLibraryDocuments(bool on);
void formEventDefault(UIObject* o, void* event);
// The object an event was raised on, also while the form handles it on the object's behalf.
std::uint32_t realTarget(const kelBasicEvent* e);
// The object whose coordinates a mouse event's point is in: its target, or after the event was
// passed up to a container, the object the engine last aimed it at.
UIObject* mousePointOwner(const kelMouseEvent* e);
void libraryErrorDefault(UIObject* o, void* event);
// The handler of a class's own entries of its handler list (buttons, lists ...), by class type;
// a class without one logs that its handlers are not built.
typedef void (*FMclassEventHandler)(UIObject* o, kelBasicEvent* event);
void FMsetClassEventHandler(std::uint32_t classKey, FMclassEventHandler handler);
// The document window's mouse and key messages in design mode (handled set when they were its
// own); a document going away ends any drag of its objects.
LRESULT FMdesignInput(UIManager* document, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
void FMdesignDocumentGone(UIManager* document);
// A command that reaches the document's window outside run mode: the object the running
// property menu is for, else the object edited in place, else the one selected object that
// handles its own commands takes it first (what it leaves goes up through its containers to the
// document); with none of them the document's own commands.
int FMrouteCommand(UIManager* document, std::uint32_t command, std::uint32_t data);
// An expert's document of a type opened in run mode on the desktop: a script runs to its end and
// its display closes (once its posted close arrives), a modal form is waited for. The document
// while it still lives (null when it did not open or is gone); the window it opened in goes to
// `window` when given.
UIManager* FMrunExpertDocument(HWND desktop, const char* file, int type, HWND* window);
// The document actions of the design kinds, registered in the application record.
void registerDesignHandlers(APInfo* app);
// The screen's pixels per inch and the desktop's document area (its MDI client, else its own
// client area).
void FMdesktopArea(HWND desktop, int* dpiX, int* dpiY, RECT* area);
}  // namespace layoutrt
namespace layoutrt::display {
// The desktop window of the running environment (or the application's).
HWND desktopWindow();
}  // namespace layoutrt::display
