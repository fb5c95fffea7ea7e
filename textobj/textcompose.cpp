// Composition of text objects on report pages: a composed copy shows the part of the text that
// fits the height left on a page and a continuation state carries the rest to the next page.
// A text without embedded objects is composed on its own store; one with embedded objects (or
// a scroll bar) on a shared copy of it, so the design text never changes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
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

// An embedded field that composes as its value: one shown as a plain edit region that is not a
// formatted memo column of its table (that one composes itself).
FormField* valueField(UIObject* o) {
  FormField* f = o ? FFfield(o) : nullptr;
  if (!f || f->displayType != kFDEdit || FFrealDisplayType(f) != kFDEdit) return nullptr;
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&f->binding, &type, &sub);
  return type == kFTBlob && sub == kFSubFormattedMemo ? nullptr : f;
}

// A field's value as a rich-text store, when it comes as one: the value of a memo field (a
// memo column read from a table, a memo value of its own) or of a field open in its text
// editor. The caller frees the store with txtClose when *owned is set.
RichTextStore* memoValue(FormField* f, bool* owned) {
  *owned = false;
  const bool editing = FFhasTextEditor(f) != 0;
  if (!editing && FFvalueType(f, 1, nullptr) != kVTMemo) return nullptr;
  ValueProp v;
  NewValueProp(&v);
  RichTextStore* store = nullptr;
  if (FFgetValue(f, &v) == 0 && v.type == kVTMemo && !(v.flags & kVPEmpty)) store = VPget<RichTextStore*>(&v);
  if (store) *owned = (v.flags & kVPOwns) != 0;
  if (!store) FreeValueProp(&v);
  return store;
}

// Whether the field shows a formatted memo: a column of that type, or a value of the memo type,
// which the engine keeps as one.
bool showsFormattedMemo(FormField* f) {
  std::uint16_t type = 0, sub = 0;
  if (f->binding.kind == kFBTable) {
    FFbindingType(&f->binding, &type, &sub);
    return type == kFTBlob && sub == kFSubFormattedMemo;
  }
  int subType = 0;
  return ValType2DB(FFvalueType(f, 1, nullptr), &subType) == kFTBlob && subType == kFSubFormattedMemo;
}

// The whole text of a store.
std::string wholeText(RichTextStore* s) {
  std::string text(std::size_t(std::max<std::int32_t>(esTextSize(s), 0)) + 1, '\0');
  const std::int32_t n = esGetText(s, 0, text.data(), std::int32_t(text.size() - 1));
  text.resize(std::size_t(n > 0 ? n : 0));
  return text;
}

// The whole text of a field's value that is no memo.
std::string valueText(FormField* f) {
  ValueProp v;
  std::string text;
  if (FFgetValueAs(f, &v, kVTText) == 0 && !(v.flags & kVPBlank) && VPtext(&v)) text = VPtext(&v);
  FreeValueProp(&v);
  return text;
}

// The store in use takes a formatted value at the caret, without references to objects of its
// own (they belong to no object on the page): the count of characters inserted, or an error.
int insertFormatted(RichTextStore* store, RichTextStore* memo, std::int32_t* inserted) {
  if (!esRunCount(memo, RL_MARK)) {
    *inserted = esTextSize(memo);
    return esInsertStore(store, memo);
  }
  RichTextStore* bare = nullptr;
  if (int rc = txtMemo2Memo(memo, &bare)) return rc;
  // A reference taken out numbers the others again from 0.
  for (int id = 0; esRunCount(bare, RL_MARK) > 0 && id < 0x10000;) {
    std::int32_t value = 0;
    if (esMarkPosition(bare, id) == 0x7FFFFFFF) {
      ++id;
    } else {
      esSetMark(bare, id, 2, &value);
      id = 0;
    }
  }
  *inserted = esTextSize(bare);
  const int rc = esInsertStore(store, bare);
  txtClose(bare);
  return rc;
}

// The fields embedded in a shared store give way to their values: a formatted memo with its
// own formatting, any other value as text in the field's font and colour; the references of
// other objects stay. The ids are the design text's child indexes, so the store's marks are
// walked by the design's children; a reference taken out numbers those after it one lower.
int composeFieldValues(TEXTOBJ* design, RichTextStore* store) {
  int id = 0;
  for (UIObject* c = design->first; c; c = c->next, ++id) {
    FormField* f = valueField(c);
    if (!f) continue;
    // Not built: a field with a table link other than the page's own (the report engine's page
    // tables), the page number with its prefix and the publishing placeholders of page fields.
    const std::int32_t at = esMarkPosition(store, id);
    if (at == 0x7FFFFFFF) continue;
    bool owned = false;
    RichTextStore* memo = memoValue(f, &owned);
    const bool formatted = memo && showsFormattedMemo(f);
    const std::string text = memo ? (formatted ? std::string() : wholeText(memo)) : valueText(f);
    std::int32_t value = 0;
    int rc = esSetMark(store, id, 2, &value);
    std::int32_t n = formatted ? esTextSize(memo) : std::int32_t(text.size());
    if (!rc && n) {
      esMoveCaretTo(store, 0, at);
      rc = formatted ? insertFormatted(store, memo, &n) : esInsertText(store, text.c_str(), n, 1);
      if (rc) {
        esMoveCaretTo(store, 0, at);
        esSetMark(store, id, 1, &value);
      } else if (!formatted) {
        esMoveCaretTo(store, 0, at);
        esMoveCaretTo(store, 1, at + n);
        esSetFont(store, FontId(f->font), 0);
        esSetColour(store, f->fontColour & 0xFFFFFF);
      }
      if (!rc) esMoveCaretTo(store, 0, at + n);
    }
    if (!rc) --id;
    if (owned) txtClose(memo);
    if (rc) return rc;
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
