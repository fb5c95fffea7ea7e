// Cut, copy and paste of a document's objects through the clipboard: the test whether an
// operation is possible, the formats an object offers, the clipboard file that carries placed
// objects with their classes and methods, and the repair of references inside cloned trees.
#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/tablelink.h"
#include "featlog/featlog.h"
#include "dataint.h"
#include "designundo.h"
#include "fieldint.h"
#include "internal.h"
#include "richtext/richtext.h"
#include "layoutrt/band.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "layoutrt/shapes.h"
#include "objtree.h"

namespace layoutrt {
namespace lrclipboard {
constexpr int kCutRefused = 33811, kCopyRefused = 33812, kPasteRefused = 33813, kNoObject = 33819,
              kClipboardBusy = 33820, kClipboardEmpty = 33868, kCannotEmbed = 33883, kOutside = 33881,
              kPageOnlyIntoForm = 33843, kPageBeforePage = 33844, kTooManyClasses = 33043;
constexpr std::uint32_t kTypeGroup = 15, kTypeBand = 16, kTypePageBreak = 26, kTypeNotebook = 47,
                        kTypeNotePage = 48;
// The object flag of the temporary group a copy of several objects is written as.
constexpr std::uint32_t kUIOTemporaryGroup = 0x8000;
// Format kinds of the objects' lists.
constexpr std::uint16_t kKindFormObject = 1, kKindPicture = 2, kKindText = 3, kKindRichText = 4, kKindRtf = 5,
                        kKindOle = 11, kKindObjectsPicture = 12;
constexpr int kEditDeleteSelection = 2568;  // the text's action that deletes its selection
const char kClipSignature[] = "Kaldorn Clipboard File";
constexpr std::uint16_t kClassListTag = 0xFFF0, kRulersTag = 0xFE06, kFontsTag = 0xFE05,
                        kFormatsTag = 0xFE04;

FormObj* placed(UIObject* o) {
  return o && !(o->objectFlags & kUIOManager) && DescendedFrom(o, kFMTypeFormObj) ? static_cast<FormObj*>(o) : nullptr;
}
bool isSelected(UIObject* o) {
  const FormObj* p = placed(o);
  return p && (p->selectState & kFOSelSelected);
}
std::uint32_t typeOf(const UIObject* o) { return o->cls ? o->cls->key : 0; }
bool designMode(const FormMgr* f) { return !(f->runState & kFMRunMode); }
bool memoWindow(const FormMgr* f) { return (f->runState & kFMRunMemoView) != 0; }
bool isReport(const FormMgr* f) { return (f->documentFlags & kFMDocReport) != 0; }
int refusedFor(int operation) { return operation == 0 ? kCutRefused : kCopyRefused; }

// The selected objects of the document in walk order.
void collectSelected(UIObject* c, std::vector<UIObject*>& out) {
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (isSelected(o)) out.push_back(o);
    if (o->objectFlags & kUIOContainer) collectSelected(o, out);
  }
}
bool hasChildren(UIObject* o) { return (o->objectFlags & kUIOContainer) && static_cast<UIContainer*>(o)->first; }

// The object's format list for an operation (0 cut, 1 copy, 2 paste), ended by 0.
void formatsOf(UIObject* o, int operation, std::uint16_t list[14]) {
  std::memset(list, 0, 14 * sizeof list[0]);
  UIop<UIOclipboardFormatsOp>(o, kSlotClipboardFormats)(o, list, operation);
  list[13] = 0;
}

// The formats an object is cut or copied in. In design a placed object that offers none of its
// own (a box, a line) goes as itself, a form object, as several selected objects do.
void copyFormatsOf(const FormMgr* f, UIObject* o, int operation, std::uint16_t list[14]) {
  formatsOf(o, operation, list);
  if (!list[0] && operation != 2 && designMode(f) && !memoWindow(f) && placed(o)) list[0] = kKindFormObject;
}

// The checks of a selection of several objects for cut (0) or copy (1): 0 or the reason.
int checkSelection(const std::vector<UIObject*>& selection, int operation) {
  bool removable = false;
  for (UIObject* o : selection) {
    const FormObj* p = placed(o);
    if (!p || (p->formFlags & kFONotCopyable) || typeOf(o) == kTypePageBreak) return refusedFor(operation);
    if (o->container != selection.front()->container) return refusedFor(operation);
    if (p->formFlags & kFORemovable) removable = true;
    // Not built: the pairing of a table frame with its linked header (the table frame's records);
    // until they are read neither is linked, so neither rule can refuse.
  }
  return operation == 0 && !removable ? kCutRefused : 0;
}

// The paste target of a design with nothing selected: in a report the first band that is not a
// group header, in a form the current page.
UIObject* defaultPasteTarget(UIManager* d, const FormMgr* f) {
  if (isReport(f)) {
    for (UIObject* o = d->first; o; o = o->next)
      if (const ReportBand* b = FMasBand(o); b && !(b->bandKind == kBandGroup && (b->bandFlags & kBandHeader))) return o;
    return nullptr;
  }
  const auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  if (doc->documentType != DOCKIND_NONE && doc->documentType != DOCKIND_FORM) return nullptr;
  const int current = FormPageCurrent(d);
  return current ? FormPageNth(d, current) : nullptr;
}

// Where a design pastes the placed objects of a copy: with a band selected first into that band,
// with another object selected into that object's container, with nothing selected into the
// document's paste target. A text edited in place takes its own paste.
UIObject* designObjectsTarget(UIManager* d, const FormMgr* f, const std::vector<UIObject*>& selection) {
  if (!designMode(f) || memoWindow(f) || f->activeObject) return nullptr;
  if (selection.empty()) return defaultPasteTarget(d, f);
  UIObject* first = selection.front();
  if (typeOf(first) == kTypeBand) return first;
  UIObject* into = first->container;
  return into && !(into->objectFlags & kUIOManager) ? into : nullptr;
}

UINT formatOfKind(std::uint16_t kind) {
  switch (kind) {
    case kKindFormObject: return FMclipboardFormat(1);
    case kKindText: return CF_TEXT;
    case kKindRichText: return FMclipboardFormat(0);
    case kKindRtf: return FMclipboardFormat(2);
    case kKindObjectsPicture: return CF_BITMAP;
    default: return 0;
  }
}

// A write stream over a new movable memory block; the block is the caller's once closed.
BIOSTRUCT* memoryWriter() {
  BIOMEMSOURCE none{nullptr};
  BIOSTRUCT* s = nullptr;
  return bioOpen(7, &none, &s, BIO_WRITE | BIO_SRC_MEMORY) ? nullptr : s;
}
HGLOBAL closeWriter(BIOSTRUCT* s, int rc) {
  HGLOBAL memory = nullptr;
  bioClose(s, rc ? nullptr : &memory);
  if (!rc && !memory) memory = GlobalAlloc(GMEM_MOVEABLE, 1);  // nothing written: an empty block
  return memory;
}
BIOSTRUCT* memoryReader(HANDLE data) {
  BIOMEMSOURCE src{data};
  BIOSTRUCT* s = nullptr;
  if (bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY)) return nullptr;
  s->sourceSize = LONG(GlobalSize(data));
  return s;
}

// Opens the next record, which must carry the tag; its end in *end.
int openTagged(BIOSTRUCT* s, std::uint16_t tag, BIORECORD* r) {
  if (int rc = bioOpenRecord(s, r)) return rc;
  return std::uint16_t(r->tag) == tag ? 0 : kFMBadFile;
}
// What is left of a record's body.
LONG recordLeft(BIOSTRUCT* s, const BIORECORD* r) {
  const LONG length = r->shortLength > 0 ? r->shortLength : r->longLength;
  return r->start + length - bioGetPosition(s);
}
int closeTagged(BIOSTRUCT* s, BIORECORD* r) {
  const LONG left = recordLeft(s, r);
  if (left > 0) {
    if (int rc = bioSeekForRead(s, left)) return rc;
    if (s->transferCount != left) return BIOERR_READ;
  }
  return bioCloseRecord(s, r);
}

// The temporary group a copy of several objects (or of a band's contents) is written as.
UIObject* makeGroup(UIManager* d, UIObject* source) {
  UIObject* g = FMcreateObjectOfClass(d, FindUIClassInfo("Group"));
  if (!g) return nullptr;
  auto* c = static_cast<UIContainer*>(g);
  c->scrollFlags &= ~(kUICExtentIsInner | kUICExtentFromChildren);
  LongRect at{};
  if (source == d) {
    at = LongRect{0, 0, 0, 0};
  } else {
    GlobalObjectBounds(source, &at);
  }
  const auto* from = static_cast<UIContainer*>(source);
  g->left = at.left;
  g->top = at.top;
  g->width = from->extentW > 0 ? from->extentW : source->width;
  g->height = from->extentH > 0 ? from->extentH : source->height;
  UICinsertChild(d, g, 1, nullptr, 0);
  c->manager = d;
  g->objectFlags |= kUIOTemporaryGroup;
  return g;
}

// Clones the objects into the group and makes the group hold them all.
int fillGroup(UIObject* group, const std::vector<UIObject*>& objects) {
  bool any = false;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  for (UIObject* o : objects) {
    UIObject* copy = UIop<UIOcloneOp>(o, kSlotClone)(o, 0, group);
    if (!copy) return kFMOutOfMemory;
    if (!any || copy->left < left) left = copy->left;
    if (!any || copy->top < top) top = copy->top;
    if (!any || copy->left + copy->width > right) right = copy->left + copy->width;
    if (!any || copy->top + copy->height > bottom) bottom = copy->top + copy->height;
    any = true;
  }
  AfterClone(group, 1);
  if (any && (left < 0 || top < 0 || right > group->width || bottom > group->height)) {
    // The clones reach outside: the group moves and grows to hold them.
    const std::int32_t dx = left < 0 ? left : 0, dy = top < 0 ? top : 0;
    for (UIObject* c = static_cast<UIContainer*>(group)->first; c; c = c->next) {
      c->left -= dx;
      c->top -= dy;
    }
    group->left += dx;
    group->top += dy;
    group->width = std::max(group->width, right) - dx;
    group->height = std::max(group->height, bottom) - dy;
  }
  return 0;
}

// The group shrinks to the objects it holds, which keep their places on the document.
void fitGroup(UIObject* group) {
  UIObject* first = static_cast<UIContainer*>(group)->first;
  if (!first) return;
  std::int32_t left = first->left, top = first->top, right = first->left + first->width,
               bottom = first->top + first->height;
  for (UIObject* c = first; c; c = c->next) {
    left = std::min(left, c->left);
    top = std::min(top, c->top);
    right = std::max(right, c->left + c->width);
    bottom = std::max(bottom, c->top + c->height);
  }
  for (UIObject* c = first; c; c = c->next) {
    c->left -= left;
    c->top -= top;
  }
  group->left += left;
  group->top += top;
  group->width = right - left;
  group->height = bottom - top;
}

// What a copy takes: the objects gathered for the operation, or the reason it cannot run.
struct CopyChoice {
  std::vector<UIObject*> objects;
  bool single = true;  // one object (or one band) with its own format list
};
int chooseForCopy(UIManager* d, FormMgr* f, int operation, UIObject* given, CopyChoice* out) {
  std::vector<UIObject*> selection;
  if (designMode(f) && !memoWindow(f)) collectSelected(d, selection);
  if (selection.empty()) {
    UIObject* o = given ? given : f->activeObject;
    if (!o) return kNoObject;
    out->objects = {o};
    return 0;
  }
  UIObject* first = selection.front();
  if (selection.size() == 1 || typeOf(first) == kTypeBand) {
    // A header is copied with its table frame only.
    if (typeOf(first) == kFMTypeHeader) return refusedFor(operation);
    out->objects = {first};
    return 0;
  }
  if (int rc = checkSelection(selection, operation)) return rc;
  out->objects = selection;
  out->single = false;
  return 0;
}

// In design the objects cut or deleted go to the undo stack; of a band, the objects inside it.
// The chosen objects leave the design as one step that undo takes back.
void removeChosen(UIManager* d, const CopyChoice& choice) {
  std::vector<UIObject*> gone;
  for (UIObject* o : choice.objects) {
    if (typeOf(o) == kTypeBand) {
      for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) gone.push_back(c);
    } else {
      gone.push_back(o);
    }
  }
  std::vector<UIObject*> removable;
  for (UIObject* o : gone) {
    const FormObj* p = placed(o);
    if (p && (p->formFlags & kFORemovable)) removable.push_back(o);
  }
  lrdesignundo::deleteObjects(d, removable);
}

int placeOnClipboard(UINT format, HANDLE data) {
  if (!data) return kFMOutOfMemory;
  if (!SetClipboardData(format, data)) {
    if (format == CF_BITMAP)
      DeleteObject(data);
    else
      GlobalFree(data);
    return kFMOutOfMemory;
  }
  return 0;
}

// One kind of a copy placed on the (open) clipboard: 0 or the reason.
int copyKind(UIManager* d, const CopyChoice& choice, int operation, std::uint16_t kind) {
  UIObject* o = choice.objects.front();
  switch (kind) {
    case kKindFormObject: {
      if (choice.single) {
        const FormObj* p = placed(o);
        const bool copyable = p && !(p->formFlags & kFONotCopyable);
        if (!copyable || (operation == 0 && !(p->formFlags & kFORemovable))) return 0;  // not offered
      }
      BIOSTRUCT* s = memoryWriter();
      if (!s) return kFMOutOfMemory;
      const int rc = FMsaveClipboardFile(d, s, int(choice.objects.size()), choice.objects.data());
      HGLOBAL memory = closeWriter(s, rc);
      return rc ? rc : placeOnClipboard(formatOfKind(kind), memory);
    }
    case kKindText:
    case kKindRichText:
    case kKindRtf: {
      BIOSTRUCT* s = memoryWriter();
      if (!s) return kFMOutOfMemory;
      int rc = UIop<UIOsaveOp>(o, kSlotSave)(o, s, kind);
      const std::uint8_t zero = 0;
      if (!rc && kind == kKindText) rc = bioWrite(s, &zero, 1);
      HGLOBAL memory = closeWriter(s, rc);
      return rc ? refusedFor(operation) : placeOnClipboard(formatOfKind(kind), memory);
    }
    case kKindObjectsPicture: {
      HBITMAP picture = nullptr;
      if (int rc = FMobjectsToBitmap(d, &picture, int(choice.objects.size()), choice.objects.data())) return rc;
      return placeOnClipboard(CF_BITMAP, picture);
    }
    // Not built: the picture of a graphic with its palette (the Bitmap class's save in phase 2)
    // and the OLE object's data transfer.
    default: return refusedFor(operation);
  }
}

// The clipboard file's object count and class list, the first records of the body.
int writeClassList(BIOSTRUCT* s, const FMclassTable& t) {
  return section(s, kClassListTag, [&] {
    int rc = put16(s, t.classCount);
    for (int i = 0; !rc && i < t.classCount; ++i)
      rc = bioWrite(s, t.classes[i]->className, LONG(std::strlen(t.classes[i]->className) + 1));
    return rc;
  });
}

// Clears the file numbers of every object of the document.
std::uint16_t clearNumber(UIObject* o, void*) {
  o->fileNumber = 0;
  return 0;
}
std::uint16_t clearTwin(UIObject* o, void*) {
  if (FormObj* p = placed(o)) {
    if (FormObj* t = placed(p->twin); t && t->twin == o) t->twin = nullptr;
    p->twin = nullptr;
  }
  return 0;
}

// The clone of the source's object, or none when it has no clone in the tree or its clone is a
// style-sheet prototype.
UIObject* cloneOf(UIObject* source) {
  const FormObj* s = placed(source);
  UIObject* c = s ? s->twin : nullptr;
  const FormObj* cp = placed(c);
  if (!cp || cp->twin != source || (c->objectFlags & kUIOPrototype)) return nullptr;
  return c;
}
std::uint16_t repairClone(UIObject* o, void*) {
  FormObj* c = placed(o);
  if (!c || !c->twin) return 0;
  UIObject* source = c->twin;
  const FormObj* s = placed(source);
  if (!s || s->twin != o || (source->objectFlags & kUIOPrototype)) return 0;
  c->owner = s->owner ? cloneOf(s->owner) : nullptr;
  c->nextTab = s->nextTab ? cloneOf(s->nextTab) : nullptr;
  c->prevTab = s->prevTab ? cloneOf(s->prevTab) : nullptr;
  // A band's partner is the copy of its source's partner (none when that was not copied).
  if (ReportBand* band = FMasBand(o)) {
    const ReportBand* from = FMasBand(source);
    UIObject* partner = from && from->partnerBand ? (from->partnerBand == source ? o : cloneOf(from->partnerBand)) : nullptr;
    band->partnerBand = partner && FMasBand(partner) ? partner : nullptr;
  }
  // Not built: the class-by-class links of table frames and headers, a list's items and a page's
  // options in another document come with those classes' records.
  return 0;
}

// Moves a child of the group into the target at the group's offset.
void moveInto(UIObject* target, UIObject* group, UIObject* child) {
  UICinsertChild(group, child, 0, nullptr, 0);
  child->left += group->left;
  child->top += group->top;
  UICinsertChild(target, child, 1, nullptr, 0);
}

// The refusals of a report or form for an object pasted into it: 0 or the text's id.
int refusalFor(const FormMgr* f, const UIObject* o) {
  const std::uint32_t type = typeOf(o);
  if (isReport(f) && (type == kFMTypeButton || type == kTypeNotebook)) return 28257;
  // Not built: the OLE kinds a report refuses (the OLE object's record).
  if (!isReport(f) && type == kTypePageBreak) return 28258;
  return 0;
}
void logRefusal(UIManager* d, const UIObject* o, int textId, bool beep) {
  char format[256] = {}, text[400];
  loadText(unsigned(textId), format, sizeof format);
  char name[256] = {};
  UIOgetName(o, name);
  std::snprintf(text, sizeof text, format, name);
  APInfo* app = AppGetInfo();
  if (!app) {
    if (beep) MessageBeep(0);
    return;
  }
  FMopenErrors(d);
  LogErrorStackString(app, DWORD(kPasteRefused), 1, text);
  FMcloseErrors(d);
}

// Whether the document's tables are open for its data (a table link holds a cursor while the
// document runs); a design opens them only to know their fields.
bool tablesOpen(const FormMgr* f) { return f && !designMode(f) && f->dataModel && f->dataModel->cursor; }

// A link marked as the master of a link a copied object uses.
constexpr DWORD kClipMarked = 0x0008;
struct ClipNumbering {
  TableLink* root;
  std::uint32_t next;
};
// Fresh used-field marks: one byte a field, none set.
void freshMarks(TableLink* link) {
  if (link->restructuredFields) fastfree(link->restructuredFields);
  link->restructuredFields = nullptr;
  if (link->cursorProps.fields) {
    link->restructuredFields = static_cast<BYTE*>(fastmalloc(link->cursorProps.fields));
    if (link->restructuredFields) std::memset(link->restructuredFields, 0, link->cursorProps.fields);
  }
}
// A binding a copied object reports: its link is numbered (its masters marked) and its field used.
void reportClipBinding(UIObject* object, FOnotice* n) {
  auto* c = static_cast<ClipNumbering*>(n->data);
  TableLink* link = n->link;
  if (!object->fileNumber || !link || (link->openState & TLS_BORROWED) || !FMtablePointerWalk(c->root, link)) return;
  if (!link->linkId) {
    link->linkId = c->next++;
    freshMarks(link);
    for (TableLink* m = link->master; m && !m->linkId && !(m->openState & kClipMarked); m = m->master)
      m->openState |= kClipMarked;
  }
  if (n->field) FMmarkUsedField(link, n->field);
}
// The masters marked on the way: numbered below a numbered link (or at the top), with the link
// fields they share marked; a link neither numbered nor marked ends its branch.
void numberMarkedLinks(TableLink* link, bool underNumbered, ClipNumbering* c) {
  for (; link; link = link->next) {
    const bool marked = (link->openState & kClipMarked) != 0;
    link->openState &= ~kClipMarked;
    if (!link->linkId && !marked) continue;
    if (!link->linkId && underNumbered) {
      link->linkId = c->next++;
      freshMarks(link);
      for (DWORD i = 0; i < link->linkFieldCount; i++) {
        if (link->detailFields) FMmarkUsedField(link, link->detailFields[i]);
        if (link->master && link->masterFields) FMmarkUsedField(link->master, link->masterFields[i]);
      }
    }
    numberMarkedLinks(link->firstOneToOne, link->linkId != 0, c);
    numberMarkedLinks(link->firstOneToMany, link->linkId != 0, c);
  }
}
void clearClipState(TableLink* link) {
  for (; link; link = link->next) {
    link->linkId = 0;
    link->openState &= ~kClipMarked;
    if (link->restructuredFields) fastfree(link->restructuredFields);
    link->restructuredFields = nullptr;
    clearClipState(link->firstOneToOne);
    clearClipState(link->firstOneToMany);
  }
}
// The links the copied objects (those numbered for the clip, under `copied`) use, with their
// masters, numbered and written after their count; none while the source's tables are open.
int saveClipLinks(UIManager* source, TableLink* root, UIObject* copied, BIOSTRUCT* s) {
  if (!s) return kFMInternal;
  std::uint16_t count = 0;
  if (!tablesOpen(FMrecord(source)) && root && copied) {
    clearClipState(root);
    ClipNumbering c{root, 1};
    FOnotice n{};
    n.code = 10;
    n.report = reportClipBinding;
    n.data = &c;
    if (copied == static_cast<UIObject*>(source))
      FMnotify(source, &n);
    else
      FOnotify(copied, &n);
    numberMarkedLinks(root, true, &c);
    count = std::uint16_t(c.next - 1);
  }
  if (int rc = put16(s, count)) return rc;
  return count ? TLclipTableWalk(root, s) : 0;
}
bool inTree(const TableLink* tree, const TableLink* link) {
  for (; tree; tree = tree->next)
    if (tree == link || inTree(tree->firstOneToOne, link) || inTree(tree->firstOneToMany, link)) return true;
  return false;
}
void clearNumbers(TableLink* link) {
  for (; link; link = link->next) {
    link->linkId = 0;
    clearNumbers(link->firstOneToOne);
    clearNumbers(link->firstOneToMany);
  }
}
// Reads the next record whole: its tag and body.
int readRecord(BIOSTRUCT* s, std::uint16_t* tag, std::vector<std::uint8_t>* body) {
  BIORECORD r{};
  if (bioOpenRecord(s, &r)) return kFMDiskReadError;
  const LONG length = r.shortLength > 0 ? r.shortLength : r.longLength;
  const LONG at = bioGetPosition(s);
  const LONG size = length - (at - r.start);
  if (size < 0 || size > (1 << 24)) return kFMDiskReadError;
  body->resize(std::size_t(size));
  if (size > 0 && (bioRead(s, body->data(), size) || s->transferCount != size)) return kFMDiskReadError;
  *tag = std::uint16_t(r.tag);
  return bioCloseRecord(s, &r) ? kFMDiskReadError : 0;
}
// The links of the paste under way, by form: the clip's number and the link it merged into.
struct PastedLinks {
  FormMgr* form;
  std::vector<std::pair<std::uint32_t, TableLink*>> links;
};
std::vector<PastedLinks>& pastes() {
  static std::vector<PastedLinks> v;
  return v;
}
PastedLinks* pasteOf(FormMgr* f) {
  for (PastedLinks& p : pastes())
    if (p.form == f) return &p;
  return nullptr;
}
}  // namespace lrclipboard
}  // namespace layoutrt

using namespace layoutrt;

int FMcutCopyPaste(UIManager* document, int operation) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  const int refused = operation == 2 ? lrclipboard::kCopyRefused : lrclipboard::refusedFor(operation);
  UIObject* o = nullptr;
  std::vector<UIObject*> selection;
  if (!lrclipboard::designMode(f) || lrclipboard::memoWindow(f)) {
    o = f->activeObject;
    if (!o) return operation == 2 ? lrclipboard::kPasteRefused : lrclipboard::kNoObject;
  } else {
    lrclipboard::collectSelected(document, selection);
    o = selection.empty() ? f->activeObject : selection.front();
    if (operation == 2 && IsClipboardFormatAvailable(FMclipboardFormat(1)) &&
        lrclipboard::designObjectsTarget(document, f, selection))
      return 0;
    if (!o && operation == 2) o = lrclipboard::defaultPasteTarget(document, f);
    if (!o) return operation == 2 ? lrclipboard::kPasteRefused : lrclipboard::kNoObject;
  }
  if (operation != 2 && selection.size() > 1) {
    if (int rc = lrclipboard::checkSelection(selection, operation)) return rc;
    if (lrclipboard::typeOf(selection.front()) != lrclipboard::kTypeBand) return 0;
    if (selection.size() > 2) return refused;
    if (!lrclipboard::hasChildren(selection.front())) return lrclipboard::kNoObject;
  } else if (operation != 2 && selection.size() == 1 && lrclipboard::typeOf(o) == lrclipboard::kTypeBand &&
             !lrclipboard::hasChildren(o)) {
    return lrclipboard::kNoObject;
  }
  std::uint16_t list[14];
  lrclipboard::copyFormatsOf(f, o, operation, list);
  if (!list[0]) return operation == 2 ? lrclipboard::kCannotEmbed : refused;
  if (operation != 2) {
    const FormObj* p = lrclipboard::placed(o);
    if (list[0] != lrclipboard::kKindFormObject) return 0;
    const bool copyable = p && !(p->formFlags & kFONotCopyable);
    return copyable && (operation == 1 || (p->formFlags & kFORemovable)) ? 0 : refused;
  }
  if (!OpenClipboard(document->window)) return lrclipboard::kClipboardBusy;
  int answer = lrclipboard::kPasteRefused;
  for (int i = 0; i < 13 && list[i] && answer; ++i) {
    switch (list[i]) {
      case lrclipboard::kKindFormObject:
        if (IsClipboardFormatAvailable(FMclipboardFormat(1))) answer = 0;
        break;
      case lrclipboard::kKindPicture:
        if (IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP)) answer = 0;
        break;
      case lrclipboard::kKindText:
        if (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_OEMTEXT)) answer = 0;
        break;
      case lrclipboard::kKindRichText:
        if (IsClipboardFormatAvailable(FMclipboardFormat(0))) answer = 0;
        break;
      case lrclipboard::kKindRtf:
        if (IsClipboardFormatAvailable(FMclipboardFormat(2))) answer = 0;
        break;
      default: break;
    }
  }
  CloseClipboard();
  return answer;
}

int FMcopyToClipboard(UIManager* document, int operation, UIObject* object) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  lrclipboard::CopyChoice choice;
  int rc = lrclipboard::chooseForCopy(document, f, operation, object, &choice);
  if (rc) {
    FMerror(document, nullptr, rc, 1);
    return rc;
  }
  if (!OpenClipboard(document->window)) {
    FMerror(document, nullptr, lrclipboard::kClipboardBusy, 1);
    return lrclipboard::kClipboardBusy;
  }
  EmptyClipboard();
  std::uint16_t list[14] = {lrclipboard::kKindObjectsPicture, lrclipboard::kKindFormObject, 0};
  if (choice.single) lrclipboard::copyFormatsOf(f, choice.objects.front(), operation, list);
  if (!list[0]) rc = lrclipboard::refusedFor(operation);
  // Not built: an OLE object's list (kind 11) goes to the OLE object's own data transfer.
  for (int i = 0; !rc && i < 13 && list[i]; ++i) rc = lrclipboard::copyKind(document, choice, operation, list[i]);
  CloseClipboard();
  if (rc) FMerror(document, nullptr, FMsubstituteError(rc, lrclipboard::refusedFor(operation)), 1);
  return rc;
}

int FDMcopyObject(UIManager* document, UIObject* object) { return FMcopyToClipboard(document, 1, object); }

int FDMcutObject(UIManager* document, UIObject* object) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  lrclipboard::CopyChoice choice;
  const bool chosen = lrclipboard::chooseForCopy(document, f, 0, object, &choice) == 0;
  const int rc = FMcopyToClipboard(document, 0, object);
  if (rc || !chosen) return rc;
  if (!lrclipboard::designMode(f) && !lrclipboard::memoWindow(f)) {
    // A running form's object deletes what it had selected: a field in field view the selected
    // characters, a field showing its value the whole of it.
    return f->activeObject ? FDMdoAction(document, f->activeObject, lrclipboard::kEditDeleteSelection) : 0;
  }
  if (UIObject* active = f->activeObject) {
    // A text edited in place gives up the characters it had selected, not itself.
    const FMtextEditorHooks* text = FMtextEditorHooksOf();
    if (active->cls && active->cls->key == kFMTypeText && text && text->storeOf && text->actionEdit) {
      RichTextStore* store = text->storeOf(active);
      const std::int32_t before = text->textLength ? text->textLength(store) : 0;
      text->actionEdit(store, lrclipboard::kEditDeleteSelection, nullptr, nullptr, nullptr, 0, 1);
      if (!text->textLength || text->textLength(store) != before) FMsetModified(document, 1);
    }
    return 0;
  }
  lrclipboard::removeChosen(document, choice);
  return 0;
}

int FMdeleteSelection(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  if (!lrclipboard::designMode(f) || lrclipboard::memoWindow(f)) return 0;
  std::vector<UIObject*> chosen;
  lrclipboard::collectSelected(document, chosen);
  if (chosen.empty()) return 0;
  // What a cut would take, without the clipboard; a selection that cannot be cut stays.
  lrclipboard::CopyChoice choice;
  if (lrclipboard::chooseForCopy(document, f, 0, nullptr, &choice)) return 0;
  lrclipboard::removeChosen(document, choice);
  return 0;
}

int FMsaveClipboardFile(UIManager* document, BIOSTRUCT* s, int count, UIObject* const* objects) {
  FormMgr* f = FMrecord(document);
  if (!f || !s || count <= 0 || !objects || !objects[0]) return kFMInternal;
  UIObject* root = objects[0];
  UIObject* group = nullptr;
  int rc = 0;
  if (count > 1 || lrclipboard::typeOf(root) == lrclipboard::kTypeBand) {
    const bool band = count == 1;
    UIObject* source = band ? root : (root->container ? root->container : document);
    // The clones in the group are the copied objects under their own names: while the group is
    // in the document they are not renamed to differ from their sources.
    const std::uint32_t keptNames = document->deferral & kUIDefKeepNames;
    document->deferral |= kUIDefKeepNames;
    group = lrclipboard::makeGroup(document, source);
    if (!group) {
      document->deferral = (document->deferral & ~kUIDefKeepNames) | keptNames;
      return kFMOutOfMemory;
    }
    std::vector<UIObject*> inside;
    if (band) {
      for (UIObject* c = static_cast<UIContainer*>(root)->first; c; c = c->next) inside.push_back(c);
    } else {
      inside.assign(objects, objects + count);
    }
    rc = lrclipboard::fillGroup(group, inside);
    document->deferral = (document->deferral & ~kUIDefKeepNames) | keptNames;
    root = group;
  }
  FMclassTable t{};
  t.stream = s;
  std::uint16_t saved = 1;
  // In either mode the whole tree of the root is numbered and every class in it listed: a
  // clip of the root's own class chain alone could not be read back when the object holds
  // objects of other classes (a box with a field in it, a field with its buttons).
  if (!rc) {
    UIOenumerate(document, lrclipboard::clearNumber, nullptr, 0, 1);
    rc = numberTree(root, &t);
    saved = t.objectCount;
  }
  if (!rc) {
    std::uint8_t header[60] = {};
    std::memcpy(header, lrclipboard::kClipSignature, sizeof lrclipboard::kClipSignature - 1);
    header[50] = 60;
    header[58] = std::uint8_t(saved);
    header[59] = std::uint8_t(saved >> 8);
    rc = bioWrite(s, header, 60);
  }
  if (!rc) {
    fonPreSave();
    // The texts' rulers, when the rich text engine has its catalogues (it started).
    const bool rulers = ruParagraphCount() > 0 && ruPreSave() == 0;
    FmtPreSave();
    rc = lrclipboard::writeClassList(s, t);
    if (!rc) rc = dsvtBeginWrite(document, s, t.sourceTotal, t.compiledTotal);
    if (!rc) rc = lrclipboard::saveClipLinks(document, f->dataModel, root, s);
    if (!rc) rc = writeTreeRecords(root, &t);
    if (!rc && PutV10Disk(s) != 0) rc = kFMInternal;
    dsvtCloseWrite(document);
    if (!rc) rc = section(s, lrclipboard::kRulersTag, [&] { return rulers ? ruSave(s) : 0; });
    if (rulers) ruSaveDone();
    if (!rc) rc = section(s, lrclipboard::kFontsTag, [&] { return fonSave(fontWriter, s); });
    fonSaveDone();
    if (!rc) rc = section(s, lrclipboard::kFormatsTag, [&] { return int(FmtSave(s)); });
    FmtSaveDone();
  }
  if (group) {
    UICinsertChild(document, group, 0, nullptr, 0);
    UIOdestroy(group);
  }
  return rc == lrclipboard::kTooManyClasses ? rc : rc ? kFMInternal : 0;
}

int FMloadClipboardFile(UIManager* document, BIOSTRUCT* s, UIObject* target, UIObject** out) {
  if (out) *out = nullptr;
  FormMgr* f = FMrecord(document);
  if (!f || !s) return kFMInternal;
  std::uint8_t header[60];
  if (bioRead(s, header, 60) || s->transferCount != 60) return kFMBadFile;
  const std::uint16_t count = std::uint16_t(header[58] | header[59] << 8);
  if (count == 0 || std::memcmp(header, lrclipboard::kClipSignature, sizeof lrclipboard::kClipSignature) != 0)
    return kFMBadFile;
  // The class list.
  FMclassTable t{};
  t.stream = s;
  BIORECORD r{};
  int rc = lrclipboard::openTagged(s, lrclipboard::kClassListTag, &r);
  if (!rc) {
    std::uint8_t n[2];
    rc = bioRead(s, n, 2) || s->transferCount != 2 ? kFMBadFile : 0;
    const int classes = n[0] | n[1] << 8;
    if (!rc && classes > kFMMaxClasses) rc = kFMBadFile;
    const LONG length = r.shortLength > 0 ? r.shortLength : r.longLength;
    const LONG end = r.start + length;
    for (int i = 0; !rc && i < classes; ++i) {
      char name[64];
      int at = 0;
      for (;;) {
        if (bioGetPosition(s) >= end || at >= int(sizeof name)) {
          rc = kFMBadFile;
          break;
        }
        std::uint8_t c = 0;
        if (bioRead(s, &c, 1) || s->transferCount != 1) {
          rc = kFMBadFile;
          break;
        }
        name[at++] = char(c);
        if (!c) break;
      }
      if (rc) break;
      UIClassInfo* cls = FindUIClassInfo(name);
      if (!cls) rc = kFMBadFile;
      t.classes[t.classCount++] = cls;
    }
    if (!rc) rc = lrclipboard::closeTagged(s, &r) ? kFMBadFile : 0;
  }
  if (rc) return rc;
  // The methods.
  DsvtReadResult methods{};
  if (dsvtBeginRead(0, document, s, &methods)) {
    dsvtCloseRead(document, nullptr);
    return kFMMethodsUnreadable;
  }
  // The copied table links join the document's data model; a failure puts the model back.
  const bool design = lrclipboard::designMode(f);
  TableLink* kept = nullptr;
  if (design && f->dataModel) {
    FMnumberTableLinks(f->dataModel);
    kept = FMcloneTableLink(f->dataModel);
  }
  auto restoreModel = [&] {
    if (!kept) return;
    FMfreeDataModel(f);
    f->dataModel = kept;
    FMsetLinkOwner(kept, f);
    kept = nullptr;
  };
  auto dropKept = [&] {
    if (kept) TLfreeTableLink(kept);
    kept = nullptr;
  };
  // The copied objects find their links by the clip's numbers until they are placed.
  std::optional<PasteLinks> pasting(std::in_place, f);
  rc = FMloadTables(document, s, 1);
  if (rc) {
    dsvtCloseRead(document, nullptr);
    restoreModel();
    return rc;
  }
  // Not built: merging the field descriptors of copied links (FMmergePastedFields); a link read
  // from a clip has none until its table opens.
  if (design) FMsetLinkOwner(f->dataModel, f);
  std::vector<UIObject*> objects(count, nullptr);
  rc = readTreeRecords(s, &t, objects);
  if (!rc && GetV10Disk(s, 11) != 0) rc = kFMDiskReadError;
  for (std::uint16_t tag : {lrclipboard::kRulersTag, lrclipboard::kFontsTag, lrclipboard::kFormatsTag}) {
    if (rc) break;
    r = BIORECORD{};
    rc = lrclipboard::openTagged(s, tag, &r);
    const CatVersionInfo* v = GetCatInfo(SHORT(tag));
    if (!rc && tag == lrclipboard::kRulersTag && lrclipboard::recordLeft(s, &r) > 0) {
      if (!(s->flags & BIO_SRC_MODULE) && lrclipboard::recordLeft(s, &r) > bioGetRestSize(s))
        rc = BIOERR_READ;  // a length past the end of the clip
      else
        rc = ruLoad(s, v ? v->current : 1);
    }
    if (!rc && tag == lrclipboard::kFontsTag) rc = fonLoad(fontReader, s, v ? v->current : 2);
    if (!rc && tag == lrclipboard::kFormatsTag) rc = int(FmtLoad(s, v ? v->current : 3));
    if (!rc) rc = lrclipboard::closeTagged(s, &r);
  }
  for (UIObject* o : objects)
    if (!rc && o) rc = UIop<UIOresolveIdsOp>(o, kSlotResolveIds)(o, objects.data(), std::uint32_t(objects.size()));
  // The copied fields take the links their copied ones merged into.
  for (UIObject* o : objects)
    if (FormField* field = o ? FFfield(o) : nullptr; field && FFneedsLink(field) && !fieldDocument(field))
      FFbindReadLink(field, document);
  // Every object but the first belongs to a container read with it.
  for (std::size_t i = 1; !rc && i < objects.size(); ++i)
    if (!objects[i] || !objects[i]->container) rc = kFMBadFile;
  UIObject* first = objects.empty() ? nullptr : objects[0];
  if (!rc && first && first->container) rc = kFMBadFile;
  // No deeper than a document file may nest (its walks and its destroy recurse).
  if (!rc && first && !nestsWithinBound(first, objects.size())) rc = kFMBadFile;
  if (rc) {
    dismantleObjects(objects);
    dsvtCloseRead(document, nullptr);
    fonLoadDone();
    ruLoadDone();
    FmtLoadDone();
    restoreModel();
    return rc;
  }
  pasting.reset();
  static_cast<UIContainer*>(first)->manager = nullptr;
  dsvtCloseRead(document, nullptr);
  fonLoadDone();
  ruLoadDone();
  FmtLoadDone();
  if (!target) {
    dropKept();
    if (out) *out = first;
    return 0;
  }
  UIObject* result = nullptr;
  rc = FMinsertPastedObject(document, target, first, 0, &result);
  if (rc) {
    restoreModel();
    return rc;
  }
  dropKept();
  FMsetNeedsCompile(document, 1);
  if (out) *out = result;
  return 0;
}

int FMLoadNativeRichText(UIManager* document, BIOSTRUCT* s, UIObject** out) {
  return FMloadClipboardFile(document, s, nullptr, out);
}
int FMLoadNativeObject(UIManager* document, BIOSTRUCT* s, UIObject* target, UIObject** out) {
  return FMloadClipboardFile(document, s, target, out);
}

int FMinsertPastedObject(UIManager* document, UIObject* target, UIObject* o, int intoText, UIObject** result) {
  if (result) *result = nullptr;
  FormMgr* f = FMrecord(document);
  if (!f || !target || !o) return kFMInternal;
  const auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  const std::uint32_t type = lrclipboard::typeOf(o);
  auto refuse = [&](int code) {
    UIOdestroy(o);
    FMerror(document, nullptr, code, 1);
    return code;
  };
  // A notebook page goes into the notebook, also when the target is one of its pages.
  if (type == lrclipboard::kTypeNotePage && lrclipboard::typeOf(target) == lrclipboard::kTypeNotePage &&
      target->container)
    target = target->container;
  if (type == lrclipboard::kTypeNotePage && lrclipboard::typeOf(target) != lrclipboard::kTypeNotebook)
    return refuse(lrclipboard::kOutside);
  if (type == kFMTypePage) {
    if (lrclipboard::isReport(f) || doc->documentType > DOCKIND_FORM) return refuse(lrclipboard::kPageOnlyIntoForm);
    if (lrclipboard::typeOf(target) != kFMTypePage) return refuse(lrclipboard::kPageBeforePage);
    // A page goes before the selected page.
    UICinsertChild(document, o, 1, target, 0);
    if (result) *result = o;
    return 0;
  }
  if (!intoText) {
    // At the last mouse position (on the grid when the grid snaps), inside the target's inner
    // rectangle.
    LongRect at{};
    GlobalObjectBounds(target, &at);
    LongPoint p = f->lastMouse;
    if ((f->displayFlags & kFMDispSnap) && f->gridX > 0 && f->gridY > 0) {
      // The grid's lines lie in the document's own coordinates, the window's plus the scroll.
      p.x = FMsnapToGridX(document, p.x + document->scrollX) - document->scrollX;
      p.y = FMsnapToGridY(document, p.y + document->scrollY) - document->scrollY;
    }
    LongRect inner{0, 0, target->width, target->height};
    UIop<UICinnerRectOp>(target, kSlotInnerRect)(target, &inner);
    std::int32_t x = p.x - at.left, y = p.y - at.top;
    x = std::max(inner.left, std::min(x, inner.right - o->width));
    y = std::max(inner.top, std::min(y, inner.bottom - o->height));
    x = std::max(x, inner.left);
    y = std::max(y, inner.top);
    if (lrclipboard::isReport(f)) {
      const std::int32_t lo = f->printable.left - document->scrollX - at.left;
      const std::int32_t hi = f->printable.right - document->scrollX - at.left - o->width;
      x = std::max(lo, std::min(x, hi));
    }
    o->left = x;
    o->top = y;
  }
  FormObj* p = lrclipboard::placed(o);
  const bool temporaryGroup = type == lrclipboard::kTypeGroup && (o->objectFlags & lrclipboard::kUIOTemporaryGroup);
  if (!temporaryGroup || intoText) {
    if (int text = lrclipboard::refusalFor(f, o)) {
      lrclipboard::logRefusal(document, o, text, true);
      UIOdestroy(o);
      return lrclipboard::kPasteRefused;
    }
  }
  UICinsertChild(target, o, 1, nullptr, 0);
  openAllTables(document);
  FMrelinkPastedObject(document, o);
  UIObject* pasted = o;
  if (temporaryGroup && !intoText) {
    // The group of a copy of several objects dissolves into the target.
    while (UIObject* child = static_cast<UIContainer*>(o)->first) {
      if (int text = lrclipboard::refusalFor(f, child)) {
        lrclipboard::logRefusal(document, child, text, false);
        UICinsertChild(o, child, 0, nullptr, 0);
        UIOdestroy(child);
        continue;
      }
      lrclipboard::moveInto(target, o, child);
      if (FormObj* c = lrclipboard::placed(child)) c->selectState |= kFOSelSelected;
    }
    UICinsertChild(target, o, 0, nullptr, 0);
    UIOdestroy(o);
    pasted = target;
  } else {
    o->objectFlags &= ~lrclipboard::kUIOTemporaryGroup;
    if (p) p->selectState |= kFOSelSelected;
  }
  // Not built: the target's content extent (automatic extents of containers) and the object's
  // set-display-type operation come with the containers' layout.
  if (result) *result = pasted;
  return 0;
}

int FMSaveNativeRichText(UIObject* o, BIOSTRUCT* s) {
  auto* d = o ? static_cast<UIContainer*>(o)->manager : nullptr;
  if (!d || !FMrecord(d)) return kFMInternal;
  d->modeBits &= ~kUIMLoading;
  UIObject* one[1] = {o};
  return FMsaveClipboardFile(d, s, 1, one);
}

int FDMpasteObjects(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  std::vector<UIObject*> selection;
  lrclipboard::collectSelected(document, selection);
  UIObject* target = lrclipboard::designObjectsTarget(document, f, selection);
  if (!target) return -1;
  if (!OpenClipboard(document->window)) {
    FMerror(document, nullptr, lrclipboard::kClipboardBusy, 1);
    return lrclipboard::kClipboardBusy;
  }
  HANDLE data = IsClipboardFormatAvailable(FMclipboardFormat(1)) ? GetClipboardData(FMclipboardFormat(1)) : nullptr;
  if (!data) {
    CloseClipboard();
    return -1;
  }
  int rc = kFMOutOfMemory;
  if (BIOSTRUCT* s = lrclipboard::memoryReader(data)) {
    // The pasted objects come selected, in place of what was.
    FOBselectAll(document, 0, 0);
    UIObject* pasted = nullptr;
    rc = FMloadClipboardFile(document, s, target, &pasted);
    bioClose(s, nullptr);
  }
  CloseClipboard();
  if (rc) {
    // What a refused paste left placed is not recorded: the steps before it no longer apply.
    FMclearUndoStack(document);
    FMerror(document, nullptr, FMsubstituteError(rc, lrclipboard::kPasteRefused), 1);
    return rc;
  }
  // The paste is one step: undo takes the pasted objects out, redo places them again.
  lrdesignundo::recordPlaced(document, lrdesigninput::selection(document));
  FMsetModified(document, 1);
  UIop<UIOinvalidateOp>(document, kSlotInvalidate)(document, nullptr, 0);
  return 0;
}

int FDMpasteIntoObject(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return kFMInternal;
  if (!OpenClipboard(document->window)) {
    FMerror(document, nullptr, lrclipboard::kClipboardBusy, 1);
    return lrclipboard::kClipboardBusy;
  }
  int rc = 0;
  UIObject* target = f->activeObject;
  std::uint16_t list[14] = {};
  if (CountClipboardFormats() == 0) {
    CloseClipboard();
    FMerror(document, nullptr, lrclipboard::kClipboardEmpty, 0);
    return lrclipboard::kClipboardEmpty;
  }
  if (!target) {
    rc = lrclipboard::kNoObject;
  } else {
    lrclipboard::formatsOf(target, 2, list);
    if (!list[0]) rc = lrclipboard::kCannotEmbed;
  }
  bool pasted = false;
  for (int i = 0; !rc && !pasted && i < 13; ++i) {
    const std::uint16_t kind = list[i];
    if (!kind) {
      rc = lrclipboard::kCannotEmbed;
      break;
    }
    if (kind == lrclipboard::kKindOle) {
      // The OLE object pastes for itself, with the clipboard free while it does; it answers
      // non-zero when it took the paste, else the next kind is tried.
      CloseClipboard();
      using OleOp = int (*)(UIObject*, int, void*);
      pasted = UIop<OleOp>(target, kSlotOleCommand)(target, 1, nullptr) != 0;
      OpenClipboard(document->window);
      continue;
    }
    UINT format = 0;
    if (kind == lrclipboard::kKindText) format = IsClipboardFormatAvailable(CF_TEXT) ? CF_TEXT : 0;
    if (kind == lrclipboard::kKindRichText || kind == lrclipboard::kKindRtf) format = lrclipboard::formatOfKind(kind);
    // Not built: a picture as the target's value (property 88): what the value of a graphic is
    // comes with the Bitmap class and the graphic fields.
    if (!format || !IsClipboardFormatAvailable(format)) continue;
    HANDLE data = GetClipboardData(format);
    if (!data) continue;
    // Letters the form's characters lack would arrive as stand-ins: the paste is refused.
    if (format == CF_TEXT && vrplat::ClipboardTextLosesLetters()) {
      rc = kFDMBadChars;
      break;
    }
    BIOSTRUCT* s = lrclipboard::memoryReader(data);
    if (!s) {
      rc = kFMOutOfMemory;
      break;
    }
    rc = UIop<UIOloadOp>(target, kSlotLoad)(target, s, kind);
    bioClose(s, nullptr);
    pasted = rc == 0;
  }
  CloseClipboard();
  if (rc) FMerror(document, nullptr, FMsubstituteError(rc, lrclipboard::kPasteRefused), 1);
  return rc;
}

int AfterClone(UIObject* root, int final) {
  if (!root) return kFMOutOfMemory;
  UIOenumerate(root, lrclipboard::repairClone, nullptr, 0, 1);
  if (final) UIOenumerate(root, lrclipboard::clearTwin, nullptr, 0, 1);
  return 0;
}

int FMobjectsToBitmap(UIManager* document, HBITMAP* out, int count, UIObject* const* objects, bool own) {
  if (out) *out = nullptr;
  if (!document || !out || count <= 0 || !objects) return kFMInternal;
  UIObject* group = lrclipboard::makeGroup(document, objects[0]->container ? objects[0]->container : document);
  if (!group) return kFMOutOfMemory;
  int rc = lrclipboard::fillGroup(group, std::vector<UIObject*>(objects, objects + count));
  if (!rc && own) lrclipboard::fitGroup(group);
  // The group's size in pixels at 100 %.
  const int w = std::clamp(int(std::int64_t(group->width) * 96 / 1440), 2, 32767);
  const int h = std::clamp(int(std::int64_t(group->height) * 96 / 1440), 2, 32767);
  HDC screen = GetDC(document->window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
  if (!memory || !picture) rc = kFMOutOfMemory;
  if (!rc) {
    HGDIOBJ before = SelectObject(memory, picture);
    RECT all{0, 0, w, h};
    HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(memory, &all, window);
    DeleteObject(window);
    // The document draws the group alone into the bitmap, its scale and scroll position held.
    HDC savedDc = document->dc;
    const std::int32_t sx = document->scaleX, sy = document->scaleY;
    const std::int32_t scrollX = document->scrollX, scrollY = document->scrollY;
    UIMsetScaleFactors(document, 96, 96, 0);
    document->dc = memory;
    document->scrollX = group->left;
    document->scrollY = group->top;
    SetBkMode(memory, TRANSPARENT);
    LongRect area{group->left, group->top, group->left + group->width, group->top + group->height};
    UIop<UIOdrawOp>(group, kSlotDraw)(group, &area);
    document->dc = savedDc;
    document->scaleX = sx;
    document->scaleY = sy;
    document->scrollX = scrollX;
    document->scrollY = scrollY;
    SelectObject(memory, before);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(document->window, screen);
  UICinsertChild(document, group, 0, nullptr, 0);
  UIOdestroy(group);
  if (rc) {
    if (picture) DeleteObject(picture);
    return rc;
  }
  *out = picture;
  return 0;
}

namespace layoutrt {
PasteLinks::PasteLinks(FormMgr* f) : form(f) { lrclipboard::pastes().push_back({f, {}}); }
PasteLinks::~PasteLinks() {
  auto& all = lrclipboard::pastes();
  for (auto it = all.end(); it != all.begin();) {
    --it;
    if (it->form == form) {
      all.erase(it);
      break;
    }
  }
}
TableLink* pastedLinkFromID(FormMgr* f, std::uint32_t number, bool* found) {
  lrclipboard::PastedLinks* p = lrclipboard::pasteOf(f);
  if (found) *found = p != nullptr;
  if (!p) return nullptr;
  for (const auto& [n, link] : p->links)
    if (n == number) return link;
  return nullptr;
}
void notePastedLink(FormMgr* f, std::uint32_t number, TableLink* link) {
  if (lrclipboard::PastedLinks* p = lrclipboard::pasteOf(f); p && number && link) p->links.push_back({number, link});
}
}  // namespace layoutrt

int FMsaveClipTableLinks(UIManager* source, TableLink* root, BIOSTRUCT* s) {
  return lrclipboard::saveClipLinks(source, root, source, s);
}

int FMloadTables(UIManager* document, BIOSTRUCT* s, int) {
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  FormMgr* f = FMrecord(document);
  if (!f || !s) return kFMInternal;
  std::uint8_t n[2];
  if (bioRead(s, n, 2) || s->transferCount != 2) return kFMDiskReadError;
  const int count = n[0] | n[1] << 8;
  const bool open = lrclipboard::tablesOpen(f);
  if (!open) lrclipboard::clearNumbers(f->dataModel);
  constexpr std::uint16_t kLinkTag = 1, kGroupEnd = 44;
  constexpr int kVersion = 26;  // the Form class's file version
  std::vector<std::uint8_t> body;
  for (int i = 0; i < count; ++i) {
    std::uint16_t tag = 0;
    if (int rc = lrclipboard::readRecord(s, &tag, &body)) return rc;
    if (tag != kLinkTag) return kFMDiskReadError;
    if (int rc = loadDataModelRecord(d, tag, body.data(), body.size(), kVersion)) return rc;
    TableLink* link = f->lastLoaded;
    for (;;) {
      if (int rc = lrclipboard::readRecord(s, &tag, &body)) return rc;
      if (tag == kGroupEnd) break;
      if (tag == kLinkTag || !isDataModelTag(tag)) return kFMDiskReadError;
      if (int rc = loadDataModelRecord(d, tag, body.data(), body.size(), kVersion)) return rc;
    }
    // A table the document shows already: its link takes the copied one's number (so that the
    // pasted bindings find it) and structure, and the copy goes.
    if (link && !lrclipboard::inTree(f->dataModel, link)) {
      TableLink* same = FMtableInDataModel(f->dataModel, link);
      if (!same) {
        TLfreeTableLink(link);
        f->lastLoaded = nullptr;
        return kFMDiskReadError;
      }
      const std::uint32_t number = link->linkId;
      if (!open) same->linkId = number;
      std::swap(same->savedStructure, link->savedStructure);
      if (!same->moniker) std::swap(same->moniker, link->moniker);
      TLfreeTableLink(link);
      f->lastLoaded = same;
      notePastedLink(f, number, same);
    } else if (link) {
      notePastedLink(f, link->linkId, link);
    }
  }
  return 0;
}

int FMrelinkPastedObject(UIManager* document, UIObject* object) {
  FormMgr* f = FMrecord(document);
  if (!f || !object) return kFMInternal;
  // The pasted fields found their links by the clip's numbers; a field keeps its table binding
  // only when its link is one of the document's data model.
  // Not built: the record positions of pasted table frames and multi-records (those classes).
  auto walk = [&](auto&& self, UIObject* o) -> void {
    if (FormField* field = FFfield(o)) {
      FieldBinding& b = field->binding;
      if (b.tableLink && !lrclipboard::inTree(f->dataModel, b.tableLink)) FFclearBinding(&b);
    }
    if (o->objectFlags & kUIOManager) return;
    auto* c = static_cast<UIContainer*>(o);
    for (UIObject* child = c->first; child; child = child->next == c->first ? nullptr : child->next) self(self, child);
  };
  walk(walk, object);
  return 0;
}
