// Composition of text objects on report pages: a composed copy shows the part of the text that
// fits the height left on a page and a continuation state carries the rest to the next page.
// A text without embedded objects is composed on its own store; one with embedded objects (or
// a scroll bar) on a shared copy of it, so the design text never changes.
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/reportplace.h"

struct SharedStore {
  RichTextStore store;
  std::int32_t refs;
};

struct TextComposition {
  RichTextStore* store;   // the store in use: the design text's own, or the shared one's
  SharedStore* shared;    // the reference to release, or none
  std::int32_t firstTop;  // vertical offset of the first shown line
  std::int32_t base;      // the tallest embedded copy
  std::int32_t lowerLimit;
  UIObject** children;    // the copies of the embedded objects (none built yet)
  std::int32_t childCount;
};

struct TextComposeState {
  std::int32_t position;  // first character not yet placed
  std::int32_t line;      // its line
  std::uint32_t mode;     // 0x2000 the design's own store, 0x6000 a shared store
  SharedStore* shared;
  std::int32_t first, offset, base;
};

namespace textobj {
namespace {

const TxtComposeHooks* gHooks = nullptr;

SharedStore* sharedNew(TEXTOBJ* design) {
  auto* s = static_cast<SharedStore*>(std::calloc(1, sizeof(SharedStore)));
  if (!s) return nullptr;
  if (esCopyStore(&design->store, &s->store)) {
    std::free(s);
    return nullptr;
  }
  esSetCallbacks(&s->store, freeCallbacks());
  s->store.owner = nullptr;
  s->store.state |= 0x2;  // a print copy
  s->refs = 1;
  return s;
}
void sharedRef(SharedStore* s) {
  if (s) ++s->refs;
}
void sharedRelease(SharedStore* s) {
  if (!s || --s->refs > 0) return;
  esFreeStore(&s->store);
  std::free(s);
}

bool optionOf(UIObject* o, std::uint32_t id) {
  std::uint16_t v = 0;
  return o && UIOgetProperty(o, id, &v) == 0 && v;
}

void warnClipped(TEXTOBJ* t, UIObject* page) {
  if (gHooks && gHooks->printError) gHooks->printError(documentOf(t), page, kTxtClipped);
}

int childCount(TEXTOBJ* t) {
  int n = 0;
  for (UIObject* c = t->first; c; c = c->next) ++n;
  return n;
}

// An embedded field that composes as its value: one shown as a plain edit region whose value
// is not a formatted memo.
FormField* valueField(UIObject* o) {
  FormField* f = o ? FFfield(o) : nullptr;
  if (!f || f->displayType != kFDEdit || FFrealDisplayType(f) != kFDEdit) return nullptr;
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&f->binding, &type, &sub);
  return type == kFTBlob && sub == kFSubFormattedMemo ? nullptr : f;
}

// The fields embedded in a shared store give way to their values, as text in the field's font
// and colour; the references of other objects stay. The ids are the design text's child
// indexes, so the store's marks are walked by the design's children.
int composeFieldValues(TEXTOBJ* design, RichTextStore* store) {
  int index = 0;
  for (UIObject* c = design->first; c; c = c->next, ++index) {
    FormField* f = valueField(c);
    if (!f) continue;
    // Not built: a field with a table link other than the page's own (the report engine's page
    // tables), the page number with its prefix and the publishing placeholders of page fields.
    const std::int32_t at = esMarkPosition(store, index);
    if (at == 0x7FFFFFFF) continue;
    char text[256] = {};
    if (FFgetValueText(f, text) != 0) text[0] = 0;
    std::int32_t value = 0;
    if (int rc = esSetMark(store, index, 2, &value)) return rc;
    const std::int32_t n = std::int32_t(std::strlen(text));
    if (!n) continue;
    esMoveCaretTo(store, 0, at);
    if (int rc = esInsertText(store, text, n, 1)) {
      esSetMark(store, index, 1, &value);
      return rc;
    }
    esMoveCaretTo(store, 0, at);
    esMoveCaretTo(store, 1, at + n);
    esSetFont(store, FontId(f->font), 0);
    esSetColour(store, f->fontColour & 0xFFFFFF);
    esMoveCaretTo(store, 0, at + n);
  }
  return 0;
}

}  // namespace

void releaseComposition(TextComposition* view) {
  if (!view) return;
  sharedRelease(view->shared);
  std::free(view->children);
  delete view;
}

}  // namespace textobj

using namespace textobj;

void txtSetComposeHooks(const TxtComposeHooks* hooks) { gHooks = hooks; }

void txtFreeComposeState(UIObject*, TextComposeState* state) {
  if (!state) return;
  sharedRelease(state->shared);
  delete state;
}

TextComposeState* txtCloneComposeState(UIObject*, const TextComposeState* state) {
  if (!state) return nullptr;
  auto* copy = new TextComposeState(*state);
  sharedRef(copy->shared);
  return copy;
}

RichTextStore* txtComposedStore(UIObject* copy) {
  TEXTOBJ* t = asText(copy);
  return t && (t->textFlags & kTxComposed) && t->composition ? t->composition->store : nullptr;
}

int txtComposedRange(UIObject* copy, std::int32_t* top, std::int32_t* bottom) {
  TEXTOBJ* t = asText(copy);
  if (!t || !(t->textFlags & kTxComposed) || !t->composition) return kTxtBadArgument;
  *top = t->composition->firstTop;
  *bottom = t->composition->lowerLimit;
  return 0;
}

int txtCompose(UIObject* o, TextComposeState* state, std::int32_t height, std::int32_t x, std::int32_t y,
               UIObject* page, UIObject** outCopy, TextComposeState** outState) {
  *outCopy = nullptr;
  *outState = nullptr;
  TEXTOBJ* t = asText(o);
  if (!t) return kTxtBadArgument;
  if (t->stringId)
    if (int rc = txtLoadStringText(o)) return rc;
  LongRect inner;
  innerBox(t, &inner);
  const std::int32_t insetTop = inner.top, insetBottom = t->height - inner.bottom;
  const bool mayNotBeEmpty = state || (y != 0 && optionOf(page, 56));
  if (int rc = Can_Instantiate(o, page, height)) return rc;

  // The store in use and the copy.
  std::uint32_t mode = 0;
  SharedStore* shared = nullptr;
  if (state) {
    mode = state->mode;
    shared = state->shared;
    sharedRef(shared);
  } else if (childCount(t) || (t->scrollFlags & 0x28)) {
    for (UIObject* c = t->first; c; c = c->next)
      if (DescendedFrom(c, kFMTypeText)) asText(c)->editWord &= ~kTeFetched;
    txtRelayoutAll(t);
    shared = sharedNew(t);
    if (!shared) return kTxtOutOfMemory;
    mode = 0x6000;
    if (int rc = composeFieldValues(t, &shared->store)) {
      sharedRelease(shared);
      return rc;
    }
  } else {
    txtRelayoutAll(t);
    mode = 0x2000;
  }
  RichTextStore* store = shared ? &shared->store : &t->store;
  UIObject* made = txtCopyObject(o, 1, kTxComposed, nullptr);
  if (!made) {
    sharedRelease(shared);
    return kTxtOutOfMemory;
  }
  TEXTOBJ* copy = asText(made);
  copy->scrollFlags &= ~std::uint32_t(0xC | 0x28 | 0x14);
  copy->scrollX = copy->scrollY = 0;
  auto* view = new TextComposition{store, shared, 0, 0, 0, nullptr, 0};
  copy->composition = view;
  copy->left = x;
  copy->top = y;
  // Not built: embedded objects other than fields compose themselves (their slot 53) on the
  // fitted lines; until the report engine places objects their references stay in the text.

  // The copy owns the store in use while the text is fitted.
  RichTextStore* ownerStore = store;
  void* oldOwner = ownerStore->owner;
  const RichTextCallbacks* oldCallbacks = shared ? freeCallbacks() : textCallbacks();
  ownerStore->owner = copy;
  esSetCallbacks(ownerStore, textCallbacks());

  const bool fitHeight = t->optionWord & kToFitHeight, breakable = t->optionWord & kToBreakable;
  FitRecord fit{};
  fit.position = state ? state->position : 0;
  fit.lineIndex = state ? state->line : 0;
  fit.height = (fitHeight ? height : (t->height < height ? t->height : height)) - insetTop - insetBottom;
  if (!fitHeight) fit.height = t->height - insetTop - insetBottom;
  const std::int32_t startLine = fit.lineIndex;
  int rc = esLayoutToPoint(store, &fit);
  bool ended = fit.atEnd != 0;
  bool clipped = false;
  if (!rc && fit.lineIndex == startLine && !ended && mayNotBeEmpty) rc = kTxtDoesNotFit;
  if (!rc) {
    view->firstTop = esLineTopByIndex(store, startLine + 1);
    view->lowerLimit = view->firstTop + fit.height;
    if (!fitHeight) {
      copy->height = t->height;
      clipped = !ended;
      ended = true;
    } else if (!state && ended && fit.height + insetTop + insetBottom <= t->height && (store->mode & kTsSizing) != 1) {
      copy->height = t->height;
    } else {
      copy->height = fit.height + insetTop + insetBottom;
    }
    if (!ended && !breakable) rc = kTxtDoesNotFit;
  }
  if (!rc) {
    if (!(store->mode & kTsWrapFixed)) {
      std::int32_t w = 0, h = 0;
      esGetExtent(store, 1, &w, &h);
      const std::int32_t need = w + (t->width - (inner.right - inner.left));
      if ((t->optionWord & kToFitWidth) && ((store->mode & kTsSizing) == 1 || need > t->width))
        copy->width = need;
      else if (need > copy->width)
        clipped = true;
    }
    if (clipped) warnClipped(t, page);
    if (!ended) {
      if (page && !optionOf(page, 54)) {
        warnClipped(t, page);
      } else {
        auto* next = new TextComposeState{fit.position, fit.lineIndex, mode, shared, 0, 0, 0};
        sharedRef(shared);
        *outState = next;
      }
    }
  }
  ownerStore->owner = oldOwner;
  esSetCallbacks(ownerStore, oldCallbacks);
  if (rc) {
    UIOdestroy(made);
    return rc;
  }
  *outCopy = made;
  return 0;
}
