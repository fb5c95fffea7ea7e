// Objects embedded in text: the call-back set through which a store reaches its Text object,
// the container operations that keep children and references in step, new field objects in
// the text, and the merge of a loaded text with its objects.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"
#include "layoutrt/embed.h"
#include "layoutrt/field.h"

namespace textobj {

namespace {

constexpr std::uint32_t kPageBreakClass = 26;

UIObject* childAt(TEXTOBJ* t, int index) {
  int i = 0;
  for (UIObject* c = t->first; c; c = c->next, ++i)
    if (i == index) return c;
  return nullptr;
}

int childIndex(TEXTOBJ* t, UIObject* child) {
  int i = 0;
  for (UIObject* c = t->first; c; c = c->next, ++i)
    if (c == child) return i;
  return -1;
}

UIObject* getEmbedded(RichTextStore* s, int id);

// The store whose references its caller keeps itself (the engine taking out a deleted range, a
// reference moved or taken out here, a merged text whose references came with it): the text's
// children are linked and unlinked without touching that store's references again.
RichTextStore* gLinkOnly = nullptr;
struct LinkOnly {
  explicit LinkOnly(RichTextStore* s) : was_(gLinkOnly) { gLinkOnly = s; }
  ~LinkOnly() { gLinkOnly = was_; }
  RichTextStore* was_;
};
// Set while a caller inserts a child whose reference goes at the caret as it stands.
bool gAtCaret = false;

int32_t referenceCount(const RichTextStore* s) {
  int32_t n = 0;
  while (esMarkPosition(s, n) != 0x7FFFFFFF) ++n;
  return n;
}

// Every reference leaves the store here, whoever removes its child: the engine takes its
// character out and numbers the references after it one lower, as the child list closes up.
// The caret and anchor keep their characters.
void dropReference(RichTextStore* s, int index) {
  const int32_t at = esMarkPosition(s, index);
  if (at == 0x7FFFFFFF) return;
  int32_t anchor = esAnchorPos(s), caret = esCaretPos(s);
  int32_t value = 0;
  {
    LinkOnly own(s);
    if (esSetMark(s, index, 2, &value)) return;
  }
  if (anchor > at) --anchor;
  if (caret > at) --caret;
  esMoveCaretTo(s, 0, anchor);
  if (caret != anchor) esMoveCaretTo(s, 1, caret);
}

// The child a reference names while the engine deletes a range. The engine names the range's
// references by their ids before the deletion, one after the other, and numbers the others again
// only at the end, while each child leaves the list at once: those taken earlier in the same
// pass, with lower ids, are counted out. The pass lasts while the store still holds the
// references of the children it took.
RichTextStore* gPassStore = nullptr;
std::vector<int> gPassTaken;
int passIndex(RichTextStore* s, TEXTOBJ* t, int id) {
  if (gPassStore != s || referenceCount(s) != childCount(t) + int32_t(gPassTaken.size())) {
    gPassStore = s;
    gPassTaken.clear();
  }
  int index = id;
  for (int taken : gPassTaken)
    if (taken < id) --index;
  gPassTaken.push_back(id);
  return index;
}

// The character position under a child's place in the text, its ascent (at least 1) below its
// top, so that the reference lies where the object is seen.
std::int32_t positionUnder(TEXTOBJ* t, UIObject* child) {
  RichTextStore* s = &t->store;
  LongRect inner;
  innerBox(t, &inner);
  const std::int32_t ascent = std::max<std::int32_t>(1, txtEmbeddedAscent(child));
  esCaretToPoint(s, 0, 0, child->left - inner.left, child->top - inner.top + ascent);
  return esCaretPos(s);
}

void caretGeometry(RichTextStore* s, const LineImage* im, int32_t offset, int32_t* x, int32_t* y, int32_t* h) {
  *x = esImageX(s, im, offset);
  if (*x > im->right && im->right > 0) *x = im->right;
  *y = im->top;
  *h = im->height;
}
int32_t hitTest(RichTextStore* s, const LineImage* im, int32_t x) {
  if (im->textLength == 0 || x < im->left) return 0;
  return esImageHit(s, im, x);
}
int linesLaidOut(RichTextStore* s, int32_t top, int32_t oldEnd, int32_t newEnd, int mode) {
  return txtLinesChanged(s, top, oldEnd, newEnd, mode);
}

const RichTextCallbacks kTextCallbacks = {nullptr,       markDeleting, nullptr, measureDevice, linesLaidOut,
                                          caretGeometry, hitTest,      measureObject};
const RichTextCallbacks kFreeCallbacks = {};

UIObject* getEmbedded(RichTextStore* s, int id) {
  TEXTOBJ* t = txtObjectOf(s);
  // A composed copy holds no children: its references stand for the design text's objects.
  UIObject* c = !t ? nullptr : (t->textFlags & kTxComposed) ? composedEmbedded(t, id) : childAt(t, id);
  if (c && DescendedFrom(c, kFMTypeText)) asText(c)->editWord |= kTeFetched;
  return c;
}

}  // namespace

const RichTextCallbacks* textCallbacks() { return &kTextCallbacks; }
const RichTextCallbacks* freeCallbacks() { return &kFreeCallbacks; }

// Deleting a reference: an object in use (or one holding an object in use) refuses, and the
// deletion of the text range with it; otherwise the object leaves the text exactly once.
int markDeleting(RichTextStore* s, int id, int testOnly) {
  TEXTOBJ* t = txtObjectOf(s);
  if (testOnly) {
    UIObject* c = t ? childAt(t, id) : nullptr;
    return c && UICinUse(c) ? kTxtObjectInText : 0;
  }
  // The child has left already: its reference is the one going.
  if (!t || gLinkOnly == s) return 0;
  UIObject* c = childAt(t, passIndex(s, t, id));
  if (!c) return 0;
  // Not built: the document's undo stack (the object would go to it) and its layout options.
  LinkOnly engine(s);
  UIop<UICinsertChildOp>(t, kSlotInsertChild)(t, c, 0, nullptr, 0);
  UIOdestroy(c);
  return 0;
}

int measureObject(RichTextStore* s, int id, int flags, std::int32_t* out) {
  (void)flags;
  out[0] = out[1] = out[2] = out[3] = 0;
  UIObject* c = getEmbedded(s, id);
  if (!c) return 3;
  if (c->cls->key == kPageBreakClass) {
    int32_t w = 0, h = 0;
    esGetExtent(s, 0, &w, &h);
    out[0] = w;
    out[1] = (s->state & 0x2) ? c->height : 0;
    return 3;
  }
  out[0] = c->width;
  out[1] = c->height;
  out[2] = std::max<std::int32_t>(0, c->height - txtEmbeddedAscent(c));
  return 3;
}

namespace {
// A field that shows its value in an edit region (not a list, buttons or a labeled field).
FormField* editRegionField(UIObject* o) {
  FormField* f = o ? FFfield(o) : nullptr;
  if (!f || FFrealDisplayType(f) != kFDEdit || f->displayType == kFDLabeled) return nullptr;
  return f;
}
// The insets of a field's frame above and below its value.
void fieldInsets(FormField* f, std::int32_t* top, std::int32_t* bottom) {
  LongRect r{0, 0, f->width, f->height};
  UIop<UICinnerRectOp>(f, kSlotInnerRect)(f, &r);
  *top = r.top;
  *bottom = f->height - r.bottom;
}
// One line of the field's font in document units, on the device the document measures with.
std::int32_t fieldLineHeight(FormField* f) {
  FormMgr* m = recordOf(f);
  const int device = !m || (m->displayFlags & kFMDispScreen) ? 1 : 2;
  const TEXTMETRICA* tm = fonGetTextMetrics(FontId(f->font), device);
  int dx = 96, dy = 96;
  fonLogPixels(device, &dx, &dy);
  return tm && dy > 0 ? tm->tmHeight * 1440 / dy : 240;
}
}  // namespace

int txtCanContain(UIObject* c, UIObject* child, int check) {
  TEXTOBJ* t = asText(c);
  if (child->cls->key == kPageBreakClass && check) return 34065;
  if (isEditing(t) && DescendedFrom(child, kFMTypeFormObj) && child->cls->key == kFMTypeText &&
      !(asText(child)->editWord & kTeMayBeEmbedded))
    return 33883;
  int32_t w = 0, h = 0;
  esGetExtent(&t->store, 0, &w, &h);
  if (child->width > w && w > 0 && (t->store.mode & kTsWrapFixed)) return 33881;
  // An object that goes in at the caret (while the text is edited, or merged with a loaded
  // text) is placed by the text itself: the base checks a small box at the text's inner origin.
  // Any other object is checked where it stands, so that only one placed inside the text joins it.
  if (!isEditing(t) && !gAtCaret) return baseOp<UICcanContainOp>(kSlotCanContain)(c, child, check);
  const LongRect kept{child->left, child->top, child->width, child->height};
  LongRect inner;
  innerBox(t, &inner);
  child->left = t->left + inner.left, child->top = t->top + inner.top;
  child->width = child->height = 15;
  const int rc = baseOp<UICcanContainOp>(kSlotCanContain)(c, child, check);
  child->left = kept.left, child->top = kept.top, child->width = kept.right, child->height = kept.bottom;
  return rc;
}

// A child joins or leaves the text together with its reference, so that the references always
// number the children in list order. A child dropped in from the container takes its reference at
// the character under its place (or at the caret while the text is being edited).
int txtInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace) {
  TEXTOBJ* t = asText(c);
  auto base = baseOp<UICinsertChildOp>(kSlotInsertChild);
  RichTextStore* s = &t->store;
  if (!(t->textFlags & kTxMayEmbed) || (t->textFlags & kTxComposed) || gLinkOnly == s)
    return base(c, child, insert, before, keepPlace);
  // Not built: the undo snapshot the document's design options ask for before a change, the
  // document's edit flag that sends the caret to the end, the print document's flag that keeps
  // a report copy to the base step, and the child's own flag set on insertion.
  if (!insert) {
    const int index = childIndex(t, child);
    if (int rc = base(c, child, insert, before, keepPlace)) return rc;
    if (index >= 0) {
      dropReference(s, index);
      t->editWord |= kTeChanged;
      relayout(t);
    }
    return 0;
  }
  if (int rc = base(c, child, insert, before, keepPlace)) return rc;
  const bool pageBreak = child->cls->key == kPageBreakClass;
  if (!gAtCaret && (!isEditing(t) || pageBreak)) esMoveCaretTo(s, 0, positionUnder(t, child));
  int32_t value = pageBreak ? 32 : 10;
  if (int rc = esSetMark(s, childIndex(t, child), 1, &value)) {
    LinkOnly undo(s);
    base(c, child, 0, nullptr, keepPlace);
    return rc;
  }
  // A field dropped into the text is one line of its font high.
  if (!gAtCaret && editRegionField(child)) {
    LongRect box{child->left, child->top, child->left + child->width, child->top + child->height};
    txtEmbeddedFieldBox(t, child, &box);
    if (box.bottom - box.top != child->height) {
      LongRect was;
      ObjectBounds(child, &was);
      child->height = box.bottom - box.top;
      UIop<UIOboundsChangedOp>(child, kSlotBoundsChanged)(child, &was);
      esSetMarkValue(s, childIndex(t, child), std::uint32_t(value));
    }
  }
  t->editWord |= kTeChanged;
  relayout(t);
  return 0;
}

// New bounds of an embedded object: resized, its reference is measured again; moved, the
// reference moves to the character position under its new place, so that the object goes
// with the text from there. An object that left the text for another container is left alone.
void txtSetChildBounds(UIObject* c, UIObject* child, const LongRect* r) {
  TEXTOBJ* t = asText(c);
  auto base = baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds);
  if (!(t->textFlags & kTxMayEmbed) || (t->textFlags & kTxComposed)) return base(c, child, r);
  const LongPoint was{child->left, child->top};
  base(c, child, r);
  const bool moved = child->left != was.x || child->top != was.y;
  // Moved where another container takes it: it goes there, and its reference with it.
  if (moved && FMautoEmbedSelf(child, 2, nullptr) != t) return;
  const int index = child->container == t ? childIndex(t, child) : -1;
  RichTextStore* s = &t->store;
  const std::int32_t at = index >= 0 ? esMarkPosition(s, index) : 0x7FFFFFFF;
  if (at == 0x7FFFFFFF) return;
  if (moved) {
    std::int32_t target = positionUnder(t, child);
    if (target > at) --target;  // the reference's own character goes first
    // The reference moves, under the same number; the object it stands for stays.
    std::int32_t value = 0;
    LinkOnly moving(s);
    if (esSetMark(s, index, 2, &value) == 0) {
      esMoveCaretTo(s, 0, target);
      if (esSetMark(s, index, 1, &value)) {
        esMoveCaretTo(s, 0, at);
        esSetMark(s, index, 1, &value);
      }
    }
  } else {
    esInvalidateLayout(s);
  }
  t->editWord |= kTeChanged;
  relayout(t);
}

// A child whose reference goes at the caret as it stands (typed or given by a property).
int insertAtCaret(TEXTOBJ* t, UIObject* child) {
  const bool was = gAtCaret;
  gAtCaret = true;
  const int rc = UIop<UICinsertChildOp>(t, kSlotInsertChild)(t, child, 1, nullptr, 0);
  gAtCaret = was;
  return rc;
}

int insertField(TEXTOBJ* t, std::int32_t width, std::int32_t height, bool sizeToLine) {
  UIManager* d = documentOf(t);
  UIClassInfo* fieldClass = GetUIClassInfo(kFMTypeField);
  if (!fieldClass) return kTxtBadArgument;
  UIObject* field = d ? FMcreateObjectOfClass(d, fieldClass) : CreateObjectOfClass(0, fieldClass);
  if (!field) return kTxtOutOfMemory;
  RichTextStore* s = &t->store;
  FFsetDisplayType(FFfield(field), kFDEdit);
  if (sizeToLine) {
    if (esHasSelection(s) && esDeleteSelection(s)) {
      UIOdestroy(field);
      return 0;
    }
    LongRect box{0, 0, field->width, field->height};
    txtEmbeddedFieldBox(t, field, &box);
    height = box.bottom - box.top;
    width = 10 * height;
  }
  field->width = width;
  field->height = height;
  if (int rc = insertAtCaret(t, field)) {
    UIOdestroy(field);
    return rc;
  }
  t->editWord |= kTeChanged;
  return 0;
}

}  // namespace textobj

using namespace textobj;

int txtInsertFieldObject(RichTextStore* s) {
  TEXTOBJ* t = txtObjectOf(s);
  if (!t) return kTxtBadArgument;
  return insertField(t, 0, 0, true);
}

int txtInsertObject(TEXTOBJ* t, UIObject* child) { return insertAtCaret(t, child); }

UIObject* txtEmbeddedObject(TEXTOBJ* t, int index) { return t ? childAt(t, index) : nullptr; }

std::int32_t txtEmbeddedAscent(UIObject* child) {
  FormField* f = editRegionField(child);
  if (!f) return child->height;
  std::int32_t top = 0, bottom = 0;
  fieldInsets(f, &top, &bottom);
  return top + fieldLineHeight(f) - 1;
}

void txtEmbeddedFieldBox(TEXTOBJ* t, UIObject* field, LongRect* r) {
  (void)t;
  FormField* f = editRegionField(field);
  if (!f) return;
  std::int32_t top = 0, bottom = 0;
  fieldInsets(f, &top, &bottom);
  r->bottom = r->top + fieldLineHeight(f) + top + bottom;
}

// Each embedded object stands where its reference lies in the laid-out lines, its ascent above
// the line's baseline; the positions are in the text's own coordinates, as its children's are.
void txtPlaceEmbedded(TEXTOBJ* t) {
  if (!t || !t->first || (t->textFlags & kTxComposed)) return;
  RichTextStore* s = &t->store;
  LongRect inner;
  innerBox(t, &inner);
  if (esBeginLineImages(s, 0, 0x7FFFFFFF) != 0) return;
  LineImage* im = nullptr;
  while (esNextLineImage(s, &im) == 0 && im) {
    for (int i = 0; i < im->itemCount; ++i) {
      const LineItem& it = im->items[i];
      if (it.kind != 2 || it.value < 0) continue;
      if (UIObject* c = childAt(t, it.value)) {
        c->left = inner.left + esImageX(s, im, it.offset);
        c->top = inner.top + im->top + im->ascent - it.ascent;
      }
    }
    esFreeLineImage(im);
    im = nullptr;
  }
  esEndLineImages(s);
}

// A loaded text joins this one at the caret; its objects follow when this text takes embedded
// objects, else their references are taken out and the objects dropped.
int txtMergeLoadedText(TEXTOBJ* t, TEXTOBJ* loaded) {
  RichTextStore* s = &t->store;
  RichTextStore* in = &loaded->store;
  int rc = esHasSelection(s) ? esDeleteSelection(s) : 0;
  const int32_t own = childCount(t), theirs = childCount(loaded);
  const bool accepts = (t->formFlags & kFOContainObjects) != 0;
  if (!rc && theirs) {
    if (accepts) {
      std::vector<int32_t> map(static_cast<std::size_t>(theirs));
      for (int32_t i = 0; i < theirs; ++i) map[std::size_t(i)] = own + i;
      esRenumberMarks(in, map.data(), theirs);
    } else {
      // The references go; the loaded object keeps its children, which go with it below.
      esSetCallbacks(in, freeCallbacks());
      for (int32_t i = theirs - 1; i >= 0; --i) {
        int32_t value = 0;
        if (esMarkPosition(in, i) != 0x7FFFFFFF) esSetMark(in, i, 2, &value);
      }
    }
  }
  if (!rc) rc = (t->textFlags & kTxUniform) ? esInsertPlain(s, in) : esInsertStore(s, in);
  if (!rc) esMoveCaretTo(s, 0, esCaretPos(s));
  // The references came in with the text: the children only change lists.
  if (!rc && accepts)
    while (UIObject* c = loaded->first) {
      {
        LinkOnly theirs(in);
        UIop<UICinsertChildOp>(loaded, kSlotInsertChild)(loaded, c, 0, nullptr, 0);
      }
      c->left = c->top = 0;
      const bool was = gAtCaret;
      gAtCaret = true;
      const int refused = UIop<UICcanContainOp>(t, kSlotCanContain)(t, c, 1);
      gAtCaret = was;
      if (refused != 0) {
        dropReference(s, childCount(t));
        UIOdestroy(c);
        continue;
      }
      if (DescendedFrom(c, kFMTypeText)) asText(c)->editWord &= ~kTeMayBeEmbedded;
      LinkOnly ours(s);
      UIop<UICinsertChildOp>(t, kSlotInsertChild)(t, c, 1, nullptr, 0);
    }
  if (!rc) relayout(t);
  UIOdestroy(loaded);
  return rc;
}
