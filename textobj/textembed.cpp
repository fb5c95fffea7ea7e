// Objects embedded in text: the call-back set through which a store reaches its Text object,
// the container operations that keep children and references in step, new field objects in
// the text, and the merge of a loaded text with its objects.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"
#include "layoutrt/field.h"

namespace textobj {

namespace {

constexpr std::uint32_t kPageBreakClass = 26;

int32_t childCount(TEXTOBJ* t) {
  int32_t n = 0;
  for (UIObject* c = t->first; c; c = c->next) ++n;
  return n;
}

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

// The engine reports every reference a deletion takes, by the ids they had before it, one
// after the other: those already taken out of the child list in the same pass are counted.
RichTextStore* gPassStore = nullptr;
std::vector<int> gPassTaken;
void endPass() {
  gPassStore = nullptr;
  gPassTaken.clear();
}

void caretGeometry(RichTextStore* s, const LineImage* im, int32_t offset, int32_t* x, int32_t* y, int32_t* h) {
  endPass();
  *x = esImageX(s, im, offset);
  if (*x > im->right && im->right > 0) *x = im->right;
  *y = im->top;
  *h = im->height;
}
int32_t hitTest(RichTextStore* s, const LineImage* im, int32_t x) {
  if (im->textLength == 0 || x < im->left) return 0;
  return esImageHit(s, im, x);
}
int linesLaidOut(RichTextStore*, int32_t, int32_t, int32_t, int) { return 0; }

const RichTextCallbacks kTextCallbacks = {nullptr,       markDeleting, nullptr, measureDevice, linesLaidOut,
                                          caretGeometry, hitTest,      measureObject};
const RichTextCallbacks kFreeCallbacks = {};

UIObject* getEmbedded(RichTextStore* s, int id) {
  endPass();
  TEXTOBJ* t = txtObjectOf(s);
  UIObject* c = t ? childAt(t, id) : nullptr;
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
    endPass();
    UIObject* c = t ? childAt(t, id) : nullptr;
    return c && UICinUse(c) ? kTxtObjectInText : 0;
  }
  if (gPassStore != s) endPass();
  gPassStore = s;
  int index = id;
  for (int taken : gPassTaken)
    if (taken < id) --index;
  gPassTaken.push_back(id);
  UIObject* c = t ? childAt(t, index) : nullptr;
  if (!c) return 0;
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
  // The text places its objects itself: the base checks a small box at the text's inner origin.
  const LongRect kept{child->left, child->top, child->width, child->height};
  LongRect inner;
  innerBox(t, &inner);
  child->left = t->left + inner.left, child->top = t->top + inner.top;
  child->width = child->height = 15;
  const int rc = baseOp<UICcanContainOp>(kSlotCanContain)(c, child, check);
  child->left = kept.left, child->top = kept.top, child->width = kept.right, child->height = kept.bottom;
  return rc;
}

int txtInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace) {
  TEXTOBJ* t = asText(c);
  if (!(t->textFlags & kTxMayEmbed)) return baseOp<UICinsertChildOp>(kSlotInsertChild)(c, child, insert, before, keepPlace);
  const int index = insert ? -1 : childIndex(t, child);
  if (int rc = baseOp<UICinsertChildOp>(kSlotInsertChild)(c, child, insert, before, keepPlace)) return rc;
  (void)index;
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
  const int index = child->container == t ? childIndex(t, child) : -1;
  RichTextStore* s = &t->store;
  const std::int32_t at = index >= 0 ? esMarkPosition(s, index) : 0x7FFFFFFF;
  if (at == 0x7FFFFFFF) return;
  if (child->left != was.x || child->top != was.y) {
    LongRect inner;
    innerBox(t, &inner);
    const std::int32_t ascent = std::max<std::int32_t>(1, txtEmbeddedAscent(child));
    esCaretToPoint(s, 0, 0, child->left - inner.left, child->top - inner.top + ascent);
    std::int32_t target = esCaretPos(s);
    if (target > at) --target;  // the reference's own character goes first
    // The reference moves; the object it stands for stays (no deletion reaches it meanwhile).
    std::int32_t value = 0;
    esSetCallbacks(s, freeCallbacks());
    if (esSetMark(s, index, 2, &value) == 0) {
      esMoveCaretTo(s, 0, target);
      if (esSetMark(s, index, 0, &value)) {
        esMoveCaretTo(s, 0, at);
        esSetMark(s, index, 0, &value);
      }
    }
    esSetCallbacks(s, textCallbacks());
  } else {
    esInvalidateLayout(s);
  }
  t->editWord |= kTeChanged;
  relayout(t);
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
  if (int rc = UIop<UICinsertChildOp>(t, kSlotInsertChild)(t, field, 1, nullptr, 0)) {
    UIOdestroy(field);
    return rc;
  }
  int32_t value = 10;
  if (int rc = esSetMark(s, childCount(t) - 1, 1, &value)) {
    UIop<UICinsertChildOp>(t, kSlotInsertChild)(t, field, 0, nullptr, 0);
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

int txtInsertObject(TEXTOBJ* t, UIObject* child) {
  if (int rc = UIop<UICinsertChildOp>(t, kSlotInsertChild)(t, child, 1, nullptr, 0)) return rc;
  int32_t value = child->cls->key == 26 ? 32 : 10;
  return esSetMark(&t->store, childCount(t) - 1, 1, &value);
}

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
  if (!rc && accepts)
    while (UIObject* c = loaded->first) {
      UIop<UICinsertChildOp>(loaded, kSlotInsertChild)(loaded, c, 0, nullptr, 0);
      c->left = c->top = 0;
      if (UIop<UICcanContainOp>(t, kSlotCanContain)(t, c, 1) != 0) {
        UIOdestroy(c);
        continue;
      }
      UIop<UICinsertChildOp>(t, kSlotInsertChild)(t, c, 1, nullptr, 0);
    }
  if (!rc) relayout(t);
  UIOdestroy(loaded);
  return rc;
}
