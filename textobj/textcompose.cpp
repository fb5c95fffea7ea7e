// Composition of text objects on report pages: a composed copy shows the part of the text that
// fits the height left on a page and a continuation state carries the rest to the next page.
// Every text is composed on a shared copy of its store, laid out at its box's width, so that
// the design text (its store, lines and bounds) reads the same after a preview as before.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/reportplace.h"
#include "layoutrt/reportrun.h"

struct SharedStore {
  RichTextStore store;
  std::int32_t refs;
};

struct TextComposition {
  RichTextStore* store;   // the store in use: the shared one's
  SharedStore* shared;    // the reference to release
  std::int32_t firstTop;  // vertical offset of the first shown line
  std::int32_t base;      // the tallest embedded copy continued at the top
  std::int32_t lowerLimit;
  // The objects the references of the store in use stand for, by reference number: the design
  // text's embedded objects that were not replaced by their values (not owned). Their copies
  // belong to the page they were placed on.
  std::vector<UIObject*> embedded;
};

// An embedded object that continues on the next page: its reference number, its offset from
// the text's inner left edge and its own continuation state.
struct EmbeddedContinuation {
  std::int32_t index;
  std::int32_t offset;
  void* state;
};

struct TextComposeState {
  std::int32_t position;  // first character not yet placed
  std::int32_t line;      // its line
  std::uint32_t mode;     // 0x6000: composed on a shared store
  SharedStore* shared;
  std::int32_t first, offset, base;
  std::vector<UIObject*> embedded;  // as the composition view's
  std::vector<EmbeddedContinuation> continuing;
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

// "Portions of the report are clipped out and will not print.", once in a report's run.
void warnClipped(TEXTOBJ* t, UIObject* page) {
  UIManager* document = documentOf(t);
  const FormMgr* r = FMrecord(document);
  if (gHooks && gHooks->printError)
    gHooks->printError(document, page, kTxtClipped);
  else if (r && (r->documentFlags & kFMDocReport))
    layoutrt::PrintError(document, 0, 0, kTxtClipped);
}

// The table whose records the page shows: the page container's; a page that names none (a
// running report's page document keeps no tables of its own) shows those of the text's place
// in the design.
TableLink* pageTable(TEXTOBJ* t, UIObject* page) {
  TableLink* shown = page ? FMgetObjectTable(page) : nullptr;
  return shown ? shown : FMgetObjectTable(t);
}

// An embedded field that composes as its value: one shown as a plain edit region, bound to no
// table or to the page's own, that is not a formatted memo column of its table. A field of
// another table, like any other object, composes itself.
FormField* valueField(UIObject* o, TableLink* table) {
  FormField* f = o ? FFfield(o) : nullptr;
  if (!f || f->displayType != kFDEdit || FFrealDisplayType(f) != kFDEdit) return nullptr;
  if (f->binding.tableLink && f->binding.tableLink != table) return nullptr;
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

// Characters that stand for the page number and the number of pages in a report written to a
// file: its writers put the page fields of their format in their place (RTF's PAGE and
// NUMPAGES), so that a page header written once numbers every page.
constexpr char kPageNumberMark = 7, kPageCountMark = 8;
// Run flag of a report's documents while the report is written to a file.
constexpr std::uint32_t kRunFileOutput = 0x10000;

bool isPageField(const FormField* f) {
  return f->binding.kind == kFBSpecial &&
         (f->binding.specialCode == kFSPageNumber || f->binding.specialCode == kFSPageCount);
}

bool writesPagePlaceholders(UIManager* document) {
  const FormMgr* r = FMrecord(document);
  return r && (r->documentFlags & kFMDocReport) && (layoutrt::RMrunOf(document)->runFlags & kRunFileOutput);
}

// What a page-number or number-of-pages field shows on the page being composed: the number of
// the page its running report's page document composes (counted from the report's first page
// number) or the report's number of pages, else the field's own value; a document that keeps
// a page prefix shows it before the page number.
std::string pageFieldText(FormField* f, TEXTOBJ* t, UIObject* page) {
  const bool count = f->binding.specialCode == kFSPageCount;
  UIManager* document = documentOf(t);
  if (writesPagePlaceholders(document)) return std::string(1, count ? kPageCountMark : kPageNumberMark);
  UIManager* pages = page ? documentOf(page) : nullptr;
  const FormMgr* r = pages ? FMrecord(pages) : nullptr;
  std::int32_t number = -1;
  if (r && (r->documentFlags & kFMDocReport) && !(r->documentFlags & kFMDocDesign)) {
    if (count)
      number = layoutrt::RMreportPageValue(pages, true);
    else if (const std::int32_t n = layoutrt::RMrunOf(pages)->pageNumber; n > 0)
      number = n + (r->printFirstNumber > 0 ? std::int32_t(r->printFirstNumber) : 1) - 1;
  }
  std::string text = number >= 0 ? std::to_string(number) : valueText(f);
  std::int32_t prefix = 0;
  if (!count && gHooks && gHooks->pagePrefix && gHooks->pagePrefix(document, &prefix)) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%d-%s", prefix, text.c_str());
    text = shown;
  }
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
// other objects stay, and those objects are listed by the numbers their references keep. The
// ids are the design text's child indexes, so the store's marks are walked by the design's
// children; a reference taken out numbers those after it one lower.
int composeFieldValues(TEXTOBJ* design, RichTextStore* store, UIObject* page, std::vector<UIObject*>* embedded) {
  int id = 0;
  TableLink* table = pageTable(design, page);
  for (UIObject* c = design->first; c; c = c->next, ++id) {
    FormField* f = valueField(c, table);
    const std::int32_t at = f ? esMarkPosition(store, id) : 0x7FFFFFFF;
    if (at == 0x7FFFFFFF) {
      embedded->push_back(c);
      continue;
    }
    bool owned = false;
    RichTextStore* memo = isPageField(f) ? nullptr : memoValue(f, &owned);
    const bool formatted = memo && showsFormattedMemo(f);
    const std::string text =
        memo ? (formatted ? std::string() : wholeText(memo)) : isPageField(f) ? pageFieldText(f, design, page) : valueText(f);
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

// Operations of embedded objects on composed pages, by their class's slots.
constexpr int kSlotCompose = 53, kSlotFreeState = 55, kSlotCopyState = 56;
using ComposeOp = int (*)(UIObject* o, void* state, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                          UIObject** copy, void** next);
using FreeStateOp = void (*)(UIObject* o, void* state);
using CopyStateOp = void* (*)(UIObject* o, void* state);
constexpr int kLeftOut = 34128, kLeftOutEmpty = 34129;

ComposeOp composeOpOf(UIObject* o) { return o && o->cls ? reinterpret_cast<ComposeOp>(o->cls->ops[kSlotCompose]) : nullptr; }

void freeEmbeddedState(UIObject* o, void* state) {
  if (!o || !state) return;
  if (auto op = reinterpret_cast<FreeStateOp>(o->cls->ops[kSlotFreeState])) op(o, state);
}

void freeContinuing(const std::vector<UIObject*>& embedded, std::vector<EmbeddedContinuation>* continuing) {
  for (const EmbeddedContinuation& c : *continuing)
    freeEmbeddedState(std::size_t(c.index) < embedded.size() ? embedded[std::size_t(c.index)] : nullptr, c.state);
  continuing->clear();
}

// The embedded objects composed for one page: their copies (the page's, taken back when the
// text fails) and the continuations of those that go on.
struct EmbeddedPass {
  std::vector<UIObject*> copies;
  std::vector<EmbeddedContinuation> continuing;
  std::int32_t tallest = 0;
};

// One embedded object composes itself at a place on the page with the room below it: 0 (its
// copy and continuation taken into the pass, or nothing for one left out), 34049 when it does
// not fit there, or its error.
int composeEmbedded(UIObject* o, std::int32_t index, void* state, std::int32_t room, std::int32_t x, std::int32_t y,
                    std::int32_t offset, UIObject* page, EmbeddedPass* pass) {
  ComposeOp op = composeOpOf(o);
  if (!op) return 0;
  UIObject* copy = nullptr;
  void* next = nullptr;
  const int rc = op(o, state, room, x, y, page, &copy, &next);
  if (rc == kLeftOut || rc == kLeftOutEmpty) return 0;
  if (rc) return rc;
  if (copy) {
    // The page takes every copy (a field's copy placed directly is in it already).
    if (!copy->container) UICinsertChild(page, copy, 1, nullptr, 0);
    copy->left = x;
    copy->top = y;
    pass->copies.push_back(copy);
    pass->tallest = std::max(pass->tallest, copy->height);
  }
  if (next) pass->continuing.push_back({index, offset, next});
  return 0;
}

void dropPass(const std::vector<UIObject*>& embedded, EmbeddedPass* pass) {
  for (UIObject* c : pass->copies) UIOdestroy(c);
  pass->copies.clear();
  freeContinuing(embedded, &pass->continuing);
}

// The embedded objects on the fitted lines compose themselves where the lines hold their
// references, each with the room left below it on the page. One that does not fit there ends
// the fitted part before its line: *endLine is that line (-1 when every object fitted).
int composeOnLines(RichTextStore* store, const std::vector<UIObject*>& embedded, std::int32_t firstLine,
                   std::int32_t endLine, std::int32_t originX, std::int32_t originY, std::int32_t firstTop,
                   std::int32_t height, std::int32_t y, UIObject* page, EmbeddedPass* pass, std::int32_t* stopLine) {
  *stopLine = -1;
  if (embedded.empty() || endLine <= firstLine) return 0;
  const std::int32_t top = esLineTop(store, firstLine), bottom = esLineTop(store, endLine);
  if (int rc = esBeginLineImages(store, top, bottom)) return rc;
  int rc = 0;
  LineImage* im = nullptr;
  for (std::int32_t line = firstLine; !rc && *stopLine < 0 && esNextLineImage(store, &im) == 0 && im; ++line) {
    if (im->top >= bottom) {
      esFreeLineImage(im);
      break;
    }
    const std::size_t copiesBefore = pass->copies.size(), goingOnBefore = pass->continuing.size();
    for (int i = 0; !rc && *stopLine < 0 && i < im->itemCount; ++i) {
      const LineItem& it = im->items[i];
      if (it.kind != 2 || it.value < 0 || std::size_t(it.value) >= embedded.size()) continue;
      const std::int32_t dx = esImageX(store, im, it.offset);
      const std::int32_t cy = originY + (im->top - firstTop) + im->ascent - it.ascent;
      const int answer = composeEmbedded(embedded[std::size_t(it.value)], it.value, nullptr, height - (cy - y),
                                         originX + dx, cy, dx, page, pass);
      if (answer == kTxtDoesNotFit)
        *stopLine = esLineIndexAt(store, im->start);
      else
        rc = answer;
    }
    // The line goes to the next page whole: what its other objects placed here is taken back.
    if (*stopLine >= 0) {
      for (std::size_t c = copiesBefore; c < pass->copies.size(); ++c) UIOdestroy(pass->copies[c]);
      pass->copies.resize(copiesBefore);
      std::vector<EmbeddedContinuation> late(pass->continuing.begin() + std::ptrdiff_t(goingOnBefore), pass->continuing.end());
      pass->continuing.resize(goingOnBefore);
      freeContinuing(embedded, &late);
    }
    esFreeLineImage(im);
    im = nullptr;
  }
  esEndLineImages(store);
  return rc;
}

}  // namespace

void releaseComposition(TextComposition* view) {
  if (!view) return;
  sharedRelease(view->shared);
  delete view;
}

RichTextStore* composedView(TEXTOBJ* copy, std::int32_t* dy, std::int32_t* first, std::int32_t* limit) {
  const TextComposition* view = copy ? copy->composition : nullptr;
  if (!view || !view->store) return nullptr;
  *dy = view->firstTop - view->base;
  *first = view->firstTop;
  *limit = view->lowerLimit;
  return view->store;
}

ComposedOwner::ComposedOwner(TEXTOBJ* copy, RichTextStore* s)
    : s_(s), lent_(copy && (copy->textFlags & kTxComposed) && s && !s->owner) {
  if (!lent_) return;
  s->owner = copy;
  esSetCallbacks(s, textCallbacks());
}
ComposedOwner::~ComposedOwner() {
  if (!lent_) return;
  s_->owner = nullptr;
  esSetCallbacks(s_, freeCallbacks());
}

UIObject* composedEmbedded(TEXTOBJ* copy, int id) {
  const TextComposition* view = copy ? copy->composition : nullptr;
  if (!view || id < 0 || std::size_t(id) >= view->embedded.size()) return nullptr;
  return view->embedded[std::size_t(id)];
}

}  // namespace textobj

using namespace textobj;

void txtSetComposeHooks(const TxtComposeHooks* hooks) { gHooks = hooks; }

void txtFreeComposeState(UIObject*, TextComposeState* state) {
  if (!state) return;
  freeContinuing(state->embedded, &state->continuing);
  sharedRelease(state->shared);
  delete state;
}

TextComposeState* txtCloneComposeState(UIObject*, const TextComposeState* state) {
  if (!state) return nullptr;
  auto* copy = new TextComposeState(*state);
  copy->continuing.clear();
  for (const EmbeddedContinuation& c : state->continuing) {
    UIObject* o = std::size_t(c.index) < state->embedded.size() ? state->embedded[std::size_t(c.index)] : nullptr;
    auto op = o ? reinterpret_cast<CopyStateOp>(o->cls->ops[kSlotCopyState]) : nullptr;
    void* again = op ? op(o, c.state) : nullptr;
    if (!again) {
      freeContinuing(copy->embedded, &copy->continuing);
      delete copy;
      return nullptr;
    }
    copy->continuing.push_back({c.index, c.offset, again});
  }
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
  std::vector<UIObject*> embedded;
  if (state) {
    mode = state->mode;
    shared = state->shared;
    embedded = state->embedded;
    sharedRef(shared);
  } else {
    // Embedded texts read their values again for the record being composed.
    for (UIObject* c = t->first; c; c = c->next)
      if (DescendedFrom(c, kFMTypeText)) asText(c)->editWord &= ~kTeFetched;
    shared = sharedNew(t);
    if (!shared) return kTxtOutOfMemory;
    mode = 0x6000;
    if (int rc = composeFieldValues(t, &shared->store, page, &embedded)) {
      sharedRelease(shared);
      return rc;
    }
  }
  RichTextStore* store = &shared->store;
  // The copy goes into the page container, as every object's copy does; without one it stands
  // alone (a clone would join the design text's own container).
  UIObject* made = txtCopyObject(o, page ? 1 : 1 | 4, kTxComposed, page);
  if (!made) {
    sharedRelease(shared);
    return kTxtOutOfMemory;
  }
  TEXTOBJ* copy = asText(made);
  copy->scrollFlags &= ~std::uint32_t(0xC | 0x28 | 0x14);
  copy->scrollX = copy->scrollY = 0;
  auto* view = new TextComposition{store, shared, 0, 0, 0, embedded};
  copy->composition = view;
  copy->left = x;
  copy->top = y;

  // The copy owns the store in use while the text is fitted; its embedded objects are measured
  // through it.
  RichTextStore* ownerStore = store;
  void* oldOwner = ownerStore->owner;
  const RichTextCallbacks* oldCallbacks = freeCallbacks();
  ownerStore->owner = copy;
  esSetCallbacks(ownerStore, textCallbacks());
  // A new shared store wraps where the design's box does, as the design's own layout would.
  if (!state && !(store->mode & kTsWrapFixed) && inner.right > inner.left) esSetWrapWidth(store, inner.right - inner.left);

  const bool fitHeight = t->optionWord & kToFitHeight, breakable = t->optionWord & kToBreakable;
  // Embedded objects that went on from the page before continue first, at the top of the copy;
  // the tallest of them is the base the text's own lines follow. Objects are composed only onto
  // a page, which takes their copies.
  EmbeddedPass pass;
  int rc = 0;
  if (state && page)
    for (const EmbeddedContinuation& c : state->continuing) {
      UIObject* e = std::size_t(c.index) < embedded.size() ? embedded[std::size_t(c.index)] : nullptr;
      rc = composeEmbedded(e, c.index, c.state, height - insetTop - insetBottom, x + inner.left + c.offset,
                           y + insetTop, c.offset, page, &pass);
      if (rc) break;
    }
  view->base = pass.tallest;

  FitRecord fit{};
  fit.position = state ? state->position : 0;
  fit.lineIndex = state ? state->line : 0;
  fit.height = (fitHeight ? height : (t->height < height ? t->height : height)) - insetTop - insetBottom - view->base;
  if (!fitHeight) fit.height = t->height - insetTop - insetBottom - view->base;
  const std::int32_t startLine = fit.lineIndex;
  if (!rc) rc = esLayoutToPoint(store, &fit);
  bool ended = fit.atEnd != 0;
  bool clipped = false;
  if (!rc) view->firstTop = esLineTopByIndex(store, startLine + 1);
  // The objects on the fitted lines; one that does not fit ends the fitted part before its line.
  if (!rc && page) {
    std::int32_t stopLine = -1;
    rc = composeOnLines(store, embedded, startLine, fit.lineIndex, x + inner.left, y + insetTop + view->base,
                        view->firstTop, height, y, page, &pass, &stopLine);
    if (!rc && stopLine >= 0) {
      fit.height = esLineTop(store, stopLine) - view->firstTop;
      fit.lineIndex = stopLine;
      fit.position = esLineStart(store, stopLine);
      ended = false;
    }
  }
  if (!rc && !pass.continuing.empty()) ended = false;
  if (!rc && fit.lineIndex == startLine && !ended && mayNotBeEmpty && pass.copies.empty()) rc = kTxtDoesNotFit;
  if (!rc) {
    view->lowerLimit = view->firstTop + fit.height;
    if (!fitHeight) {
      copy->height = t->height;
      clipped = !ended;
      ended = true;
    } else if (!state && ended && fit.height + insetTop + insetBottom <= t->height && (store->mode & kTsSizing) != 1) {
      copy->height = t->height;
    } else {
      copy->height = fit.height + view->base + insetTop + insetBottom;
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
    if (clipped) {
      // What the copy does not show of its embedded copies is cut off with it.
      for (UIObject* c : pass.copies) {
        c->width = std::max(0, std::min(c->width, x + copy->width - c->left));
        c->height = std::max(0, std::min(c->height, y + copy->height - c->top));
      }
      warnClipped(t, page);
    }
    if (!ended) {
      // The container grows with what it holds (its FitHeight, which a page instance of a
      // band keeps without offering it as a property): the rest goes on on the next page.
      if (page && !(page->layoutFlags & kFOFitHeight)) {
        warnClipped(t, page);
      } else {
        auto* next = new TextComposeState{fit.position, fit.lineIndex, mode, shared, 0, 0, 0, embedded, {}};
        next->continuing.swap(pass.continuing);
        sharedRef(shared);
        *outState = next;
      }
    }
    // Without a continuation the objects that would go on end here.
    freeContinuing(embedded, &pass.continuing);
  }
  ownerStore->owner = oldOwner;
  esSetCallbacks(ownerStore, oldCallbacks);
  if (rc) {
    dropPass(embedded, &pass);
    UIOdestroy(made);
    return rc;
  }
  *outCopy = made;
  return 0;
}
