// The txt interface: stores loaded, saved, converted and hooked into Text objects; typed
// characters and editing actions with picture fill-in; the design-time keys and the menu
// commands of the class.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "coresvc/fastmem.h"
#include "coresvc/pix.h"
#include "internal.h"
#include "deskproto/commands.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/selection.h"

namespace textobj {
namespace {

// One row per kind: its number, the code it loads with, the code it saves with, and whether it is
// saved as an object record. Kind 2 has a load code of -1, so it can be saved but not read, and 6
// has no row at all.
const TxtKind kKinds[] = {
    {1, 5, 5, 1},
    {2, -1, ES_SELECTION_ONLY | 5, 1},
    {3, ES_TERMINATE, ES_SELECTION_ONLY | ES_TERMINATE, 0},
    {4, 4, ES_SELECTION_ONLY | 4, 0},
    {5, 6, ES_SELECTION_ONLY | 6, 0},
    {7, 1, 1, 0},
    {8, 4, 4, 0},
    {9, 2, 2, 0},
    {10, ES_TERMINATE | 3, ES_SELECTION_ONLY | ES_TERMINATE | 3, 0},
};

// Key flags of the keyboard operation: Shift and Ctrl in the low bits, Alt in bit 29.
constexpr std::uint32_t kShift = 0x1, kCtrl = 0x2, kAlt = 1u << 29;

}  // namespace

// Takes the document's drawing context for the length of a scope (nothing without a document).
struct DcScope {
  // The document is looked up once and kept in d, so the destructor releases the context of the
  // same document it was taken from, even if the object's link to it changes within the scope.
  explicit DcScope(TEXTOBJ* t) : d(t ? documentOf(t) : nullptr) {
    if (d) FMgetDC(d);
  }
  ~DcScope() {
    if (d) FMreleaseDC(d);
  }
  UIManager* d;
};

// The paragraph that the ruler and the format bar show of the text being edited.
namespace {
// Only the address is kept, and it is compared, never followed, so nothing here relies on the
// object still existing.
const TEXTOBJ* gShownFor = nullptr;
std::uint32_t gShownRuler = 0;
}  // namespace

// With start set, the call only records the current paragraph format as the baseline. Later calls
// notify the ruler when the same object's caret has reached text with another ruler number: moving
// from ruler 4 to ruler 7 notifies, moving within ruler 4 does not.
void afterMove(TEXTOBJ* t, bool start) {
  if (!t || !isEditing(t)) return;
  const std::uint32_t ruler = esRulerAt(&t->store, esCaretPos(&t->store));
  if (!start && gShownFor == t && ruler != gShownRuler) txtRulerNotify(t, 1);
  gShownFor = t;
  gShownRuler = ruler;
}

void markChanged(TEXTOBJ* t) {
  if (t) t->editWord |= kTeChanged;
}

// A typing run starts with an undo snapshot of the object; a motion ends it.
void beginTyping(TEXTOBJ* t, bool force) {
  // One snapshot serves a whole run: the flag set at the end makes later unforced calls return
  // here. A forced call takes a new snapshot even in the middle of a run, which is how deleting a
  // selection gets an undo step of its own.
  if (!t || (!force && (t->textFlags & kTxTypingSnapshot))) return;
  if (UIManager* d = documentOf(t)) {
    // The stack is emptied first, so the snapshot is the only step on it and an undo goes back to
    // the start of this run.
    FMclearUndoStack(d);
    FMcloneToUndoStack(d, t);
  }
  t->textFlags = (t->textFlags & ~(kTxTypingSnapshot | kTxFindSnapshot)) | kTxTypingSnapshot;
}
// Dropping the flags along with the stack matters: with kTxTypingSnapshot left set, the next key
// would find it and take no snapshot.
void endTyping(TEXTOBJ* t) {
  if (!t) return;
  if (UIManager* d = documentOf(t)) FMclearUndoStack(d);
  t->textFlags &= ~(kTxTypingSnapshot | kTxFindSnapshot);
}

}  // namespace textobj

using namespace textobj;

const TxtKind* txtKindEntry(int kind) {
  for (const TxtKind& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// Store lifecycle ------------------------------------------------------------------------------

int txtLoadErr(BIOSTRUCT* stream, int kind, std::int32_t length, void*, void*, RichTextStore** out) {
  *out = nullptr;
  const TxtKind* k = txtKindEntry(kind);
  // The error for a kind that cannot be read is the kind number itself, so loading kind 2 answers
  // 2. The check applies only when there is a stream; without one the call makes an empty store
  // whatever the kind.
  if (stream && (!k || k->loadCode < 0)) return kind;
  auto* s = static_cast<RichTextStore*>(std::calloc(1, sizeof(RichTextStore)));
  if (!s) return kTxtOutOfMemory;
  if (initStore(s, nullptr)) {
    std::free(s);
    return kTxtOutOfMemory;
  }
  if (stream) {
    // For kind 3 the caller's length is ignored and -1 is passed to the engine instead.
    if (kind == 3) length = -1;
    // By now the store is set up, so a failed read has to free its contents as well as the block;
    // after a failed initStore only the block is freed. In both cases *out stays null.
    if (int rc = esLoad(s, stream, k->loadCode, length, 0, nullptr)) {
      esFreeStore(s);
      std::free(s);
      return rc;
    }
    if (kind == 1) esMoveCaretTo(s, 0, 0);
  }
  *out = s;
  return 0;
}

// The error code is dropped here: a null result is all the caller learns of a failure. Callers
// that need the reason use txtLoadErr.
RichTextStore* txtLoad(BIOSTRUCT* stream, int kind, std::int32_t length, void* fonts, void* rulers) {
  RichTextStore* s = nullptr;
  txtLoadErr(stream, kind, length, fonts, rulers, &s);
  return s;
}

// Frees the contents and then the block itself, so it suits only stores allocated on their own, as
// by txtLoadErr or txtMemo2Memo. The store that txtGetI returns lies inside its object and must
// not come here.
void txtClose(RichTextStore* s) {
  if (!s) return;
  esFreeStore(s);
  std::free(s);
}

int txtSave(RichTextStore* s, BIOSTRUCT* stream, int kind, void*, void*) {
  const TxtKind* k = txtKindEntry(kind);
  if (!k) return kTxtBadArgument;
  // Kinds 1 and 2 leave the engine's save path and go through the object record writer, so their
  // save codes are not used here.
  if (k->objectRecord) return txtSaveObjectRecord(stream, s);
  return esSave(s, stream, k->saveCode, 0, nullptr);
}

int txtSaveAll(RichTextStore* s, BIOSTRUCT* stream, int kind, void* fonts, void* rulers) {
  Bracket b(s);
  // Several kinds carry ES_SELECTION_ONLY in their save code and write just the selected text.
  // Selecting everything first makes those kinds save the whole text too.
  selectAll(s);
  return txtSave(s, stream, kind, fonts, rulers);
}

int txtBlank(RichTextStore* s) {
  if (!s) return 1;
  // The plain save of the whole text leaves out only its carriage returns: a character of any
  // other kind near the start answers without selecting the text.
  char head[64];
  const std::int32_t n = esGetText(s, 0, head, std::min<std::int32_t>(esTextSize(s), sizeof head));
  // "ab" is answered at the first character. An empty text, or one whose first 64 characters are
  // all carriage returns, goes on to the full measurement, because later characters may still
  // differ.
  for (std::int32_t i = 0; i < n; ++i)
    if (head[i] != '\r') return 0;
  Bracket b(s);
  selectAll(s);
  return esSavedSize(s, ES_SELECTION_ONLY | 1) == 0 ? 1 : 0;
}

// *length is the size of the buffer on entry, including the closing zero, and the number of
// characters copied on return. A text of 10 characters with *length 8 gives 7 characters, a zero
// at buffer[7] and *length 7. A null store gives an empty string.
int txtMemo2Text(RichTextStore* s, char* buffer, std::int32_t* length) {
  if (!buffer || !length || *length <= 0) return kTxtBadArgument;
  std::int32_t n = s ? esTextSize(s) : 0;
  if (n > *length - 1) n = *length - 1;
  if (n > 0) n = esGetText(s, 0, buffer, n);
  if (n < 0) n = 0;
  buffer[n] = 0;
  *length = n;
  return 0;
}

int txtText2Memo(RichTextStore* s, const char* text, std::int32_t length) {
  if (!s) return kTxtBadArgument;
  // A negative length means the text ends with a zero and is measured here; any other length is
  // passed on as given.
  return esInsertText(s, text, length < 0 ? std::int32_t(std::strlen(text)) : length, 0);
}

int txtMemo2Memo(RichTextStore* s, RichTextStore** out) {
  *out = nullptr;
  // Copying no store is a success that leaves *out null, so callers must test the pointer as well
  // as the return code.
  if (!s) return 0;
  auto* copy = static_cast<RichTextStore*>(std::calloc(1, sizeof(RichTextStore)));
  if (!copy) return kTxtOutOfMemory;
  if (int rc = esCopyText(s, copy)) {
    std::free(copy);
    return rc;
  }
  // The copy must not act for the object its source was bound to, so it gets the callbacks of a
  // free store and no owner. If it arrives without a selection, all of its text is selected.
  esSetCallbacks(copy, freeCallbacks());
  copy->owner = nullptr;
  if (!esHasSelection(copy)) selectAll(copy);
  *out = copy;
  return 0;
}

std::int32_t txtMemoSize(RichTextStore* s) { return s ? esTextSize(s) : 0; }

namespace textobj {
namespace {
// A memo value's store: made empty in a text kind, then read from the stream through the
// language driver.
int memoLoad(BIOSTRUCT* stream, int kind, std::int32_t length, DWORD driver, RichTextStore** out, int* lost) {
  if (lost) *lost = 0;
  *out = nullptr;
  const TxtKind* k = txtKindEntry(kind);
  if (!k || k->loadCode < 0) return kind;
  if (int rc = txtLoadErr(nullptr, kind, length, nullptr, nullptr, out)) return rc;
  if (!stream) return 0;
  if (int rc = esLoad(*out, stream, k->loadCode, length, driver, lost)) {
    txtClose(*out);
    *out = nullptr;
    return rc;
  }
  return 0;
}
int memoSave(RichTextStore* s, BIOSTRUCT* stream, int kind, DWORD driver, int* lost) {
  if (lost) *lost = 0;
  const TxtKind* k = txtKindEntry(kind);
  // Object records and selection-only codes are refused, since a memo value is written whole
  // through the language driver. Of the table's rows this leaves kinds 7, 8 and 9.
  if (!s || !k || k->objectRecord || (k->saveCode & ES_SELECTION_ONLY)) return kTxtBadArgument;
  return esSave(s, stream, k->saveCode, driver, lost);
}
}  // namespace

void registerMemoCalls() {
  // The table is static because its address is handed over and has to stay valid after this
  // function returns. The entries are matched by position, so their order must follow the members
  // of PRmemoCalls.
  static const PRmemoCalls calls{memoLoad,     memoSave,    txtClose,     txtMemo2Memo,
                                 txtMemoSize,  txtMemo2Text, txtText2Memo, txtBlank};
  PRsetMemoCalls(&calls);
}
}  // namespace textobj

int txtInsert(RichTextStore* s, RichTextStore* other, int append) {
  if (!s || !other) return kTxtBadArgument;
  // Appending is just an insertion after the caret has been moved, without extending, to the end;
  // otherwise the insertion happens wherever the caret or selection already is.
  if (append) esMoveCaretTo(s, 0, esTextSize(s));
  return esInsertStore(s, other);
}

// The limit is kept whole; the store counts it in 32 bits.
void txtSetCharLimit(RichTextStore* s, std::int32_t limit) {
  if (s) s->charLimit = limit < 0 ? 0 : limit;
}

int txtSaveObjectRecord(BIOSTRUCT* stream, RichTextStore* s) {
  if (TEXTOBJ* t = txtObjectOf(s)) return writeObjectRecord(t, stream, 0);
  UIObject* temp = CreateObjectOfClass(0, txtClass());
  if (!temp) return kTxtOutOfMemory;
  TEXTOBJ* t = asText(temp);
  // The store is lent to the temporary object for the record and taken back.
  RichTextStore own = t->store;
  // This is a plain structure copy, so for a moment both structures refer to the same contents.
  // The lent store is copied back after writing to keep any change to its fields, and the
  // temporary object gets its own store again before it is destroyed, so that it does not go down
  // holding the caller's text.
  t->store = *s;
  const int rc = writeObjectRecord(t, stream, 0);
  *s = t->store;
  t->store = own;
  UIOdestroy(temp);
  return rc;
}

// Binding ----------------------------------------------------------------------------------------

int txtHookUp(UIObject* o, RichTextStore* record, int freeRecord) {
  TEXTOBJ* t = asText(o);
  if (!record) return 0;
  if (!t) return kTxtBadArgument;
  const std::uint8_t flags = t->store.mode;
  const bool uniform = t->textFlags & kTxUniform;
  FontId font = 0;
  std::uint32_t ruler = 0;
  COLORREF colour = 0;
  // A uniform text keeps its own look whatever the new record brings. Font, ruler and colour are
  // read at position 0 before the old store is freed, and font and ruler are held by an extra use
  // that is given back once they are set on the new text.
  if (uniform) {
    font = esFontAt(&t->store, 0);
    fonReUse(font);
    ruler = esRulerAt(&t->store, 0);
    ruReUse(ruler);
    colour = esColourAt(&t->store, 0);
  }
  esFreeStore(&t->store);
  t->store = *record;
  if (uniform) {
    Bracket b(&t->store);
    selectAll(&t->store);
    esSetFont(&t->store, font, 0);
    esSetRuler(&t->store, ruler, 0);
    esSetColour(&t->store, colour);
    fonRemove(font);
    ruRelease(ruler);
  }
  t->formFlags |= kFOEditsText;
  t->scrollFlags = (t->scrollFlags | 0x3) & ~std::uint32_t(0x80);
  // Owner and callbacks came over with the record's structure and still describe its former state,
  // so both are set again for this object.
  t->store.owner = t;
  t->textFlags |= kTxBoundsStale;
  esSetCallbacks(&t->store, textCallbacks());
  // Bits 0, 1, 5, 6 and 7 of the mode stay as the object had them, and bits 2 to 4 come from the
  // record. With 0xA1 in the object and 0x1E in the record the result is 0xA1 | 0x1C = 0xBD.
  t->store.mode = std::uint8_t((t->store.mode & ~0xE3u) | (flags & 0xE3u));
  txtSetLayoutWidth(t);
  if (freeRecord) std::free(record);
  FormMgr* f = recordOf(t);
  if (f && !(t->modeBits & kUIMLoading)) relayout(t);
  return 0;
}

// The reverse of txtHookUp, and the end of the object: the contents pass to record, the object's
// store is zeroed so that it no longer refers to them, and the object is destroyed. The caller
// must not use o after a return of 0 and now has to free the contents.
int txtUnHook(UIObject* o, RichTextStore* record) {
  TEXTOBJ* t = asText(o);
  if (!t || !record) return kTxtBadArgument;
  *record = t->store;
  esSetCallbacks(record, freeCallbacks());
  record->owner = nullptr;
  std::memset(&t->store, 0, sizeof t->store);
  baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  return 0;
}

// The pointer leads into the object itself, so it is valid only as long as the object is.
RichTextStore* txtGetI(UIObject* o) {
  TEXTOBJ* t = asText(o);
  return t ? &t->store : nullptr;
}

// Editing ---------------------------------------------------------------------------------------

int txtActivate(RichTextStore* s, int on, int withHighlight) {
  TEXTOBJ* t = txtObjectOf(s);
  if (!t) return 1;
  if (on) t->editWord |= kTeEditing;
  DcScope dc(t);
  if (withHighlight) highlight(t, on);
  caretOnOff(t, on, 0);
  txtRulerNotify(t, on);
  if (!on) t->editWord &= ~kTeEditing;
  return withHighlight ? 0 : 1;
}

// With select 1 the anchor goes to 0 and the caret to the end. Otherwise nothing stays selected:
// the caret visits both ends and stops at the start for a word-wrapping text or a store without an
// object, and at the end for other texts.
void txtSelect(RichTextStore* s, int select, int redraw) {
  TEXTOBJ* t = txtObjectOf(s);
  if (redraw && t) {
    caretOnOff(t, 0, 0);
    highlight(t, 0);
  }
  if (select == 1) {
    esMoveCaretTo(s, 0, 0);
    esMoveCaretTo(s, 1, esTextSize(s));
  } else if ((s->mode & kTsWordWrap) || !t) {
    esMoveCaretTo(s, 0, esTextSize(s));
    esMoveCaretTo(s, 0, 0);
  } else {
    esMoveCaretTo(s, 0, 0);
    esMoveCaretTo(s, 0, esTextSize(s));
  }
  if (redraw && t) {
    highlight(t, 1);
    caretOnOff(t, 1, 1);
  }
}

int txtDeleteSelection(RichTextStore* s) {
  beginTyping(txtObjectOf(s), true);
  return esDeleteSelection(s);
}

// Answers 3 for a character it does not take, so txtDesignKey's callers can pass it on, and 2 once
// it is typed. Below 32 only tab and carriage return are accepted: 9 and 13 pass, 27 does not.
int txtTypeChar(RichTextStore* s, int c) {
  TEXTOBJ* t = txtObjectOf(s);
  if (c < 32 && c != '\r' && c != '\t') return 3;
  if (esHasSelection(s)) {
    if (txtDeleteSelection(s)) return 2;
  } else {
    // Needed only without a selection: deleting one has already forced a snapshot, and the
    // character typed in its place belongs to that same undo step.
    beginTyping(t, false);
  }
  const int rc = esTypeChar(s, 0, c);
  markChanged(t);
  return rc ? 3 : 2;
}

// A text that neither wraps words nor has a fixed width takes no new line and answers 0. In a
// word-wrapping text the first new line also fixes the width, and the layout width is set before
// the carriage return goes in.
int txtNewLine(RichTextStore* s) {
  if (!(s->mode & kTsWrapFixed)) {
    if (!(s->mode & kTsWordWrap)) return 0;
    s->mode |= kTsWrapFixed;
    if (TEXTOBJ* t = txtObjectOf(s)) txtSetLayoutWidth(t);
  }
  txtTypeChar(s, '\r');
  return 1;
}

int txtFixWrapWidth(RichTextStore* s, int addSpace) {
  // Answers 0 if there is nothing to fix, which also makes repeated calls harmless: once
  // kTsWrapFixed is set, neither the width nor the text is touched again.
  if (!(s->mode & kTsWordWrap) || (s->mode & kTsWrapFixed)) return 0;
  TEXTOBJ* t = txtObjectOf(s);
  // The wrap width comes from the object's real inner width, which is known here; the extent
  // of a text laid out without a fixed width is not a width to wrap at.
  std::int32_t width = 0;
  if (t) {
    LongRect r;
    innerBox(t, &r);
    width = r.right - r.left;
  }
  if (width <= 0) {
    esLayoutAll(s);
    std::int32_t w = 0, h = 0;
    esGetExtent(s, 1, &w, &h);
    width = w;
  }
  s->mode |= kTsWrapFixed;
  if (width > 0) esSetWrapWidth(s, width);
  esLayoutAll(s);
  if (addSpace) txtTypeChar(s, ' ');
  return 1;
}

int txtReadyForFillIn(RichTextStore* s, int* hasSelection) {
  const bool sel = esHasSelection(s);
  if (hasSelection) *hasSelection = sel;
  // The caret must be at the end, with either no selection or one that starts at 0. A partly
  // selected text is not ready, because the key would not extend or replace the text as a whole.
  return esCaretPos(s) == esTextSize(s) && (!sel || esAnchorPos(s) == 0) ? 1 : 0;
}

namespace {

// Fill-in against a picture: the text before the key is kept so that a refused key can be
// taken back.
struct FillIn {
  bool active = false;
  char saved[256] = {};
  std::int32_t savedCaret = 0, savedAnchor = 0;
};

void wholeText(RichTextStore* s, char* out, std::int32_t room) {
  std::int32_t n = room;
  txtMemo2Text(s, out, &n);
}

void replaceWhole(RichTextStore* s, const char* text) {
  selectAll(s);
  esInsertText(s, text, std::int32_t(std::strlen(text)), 0);
}

// The picture check after a key or an action: -1 or -4 put the saved text back.
int checkPicture(RichTextStore* s, const FillIn& fill, const char* picture, void* context, DWORD options) {
  char now[256];
  wholeText(s, now, sizeof now);
  char completed[PIX_TEXT_LIMIT + 1] = {};
  // The picture context is the language driver the picture's classes follow.
  const hZqeLd driver = hZqeLd(reinterpret_cast<std::uintptr_t>(context));
  int r = pixMatchPicture(driver, picture, completed, now, options, FALSE);
  // A result of -2 counts as a refusal when the completed text is shorter than what was typed:
  // with "12a" typed and "12" completed, r becomes -1 and the saved text returns.
  if (r == -2 && std::strlen(completed) < std::strlen(now)) r = -1;
  if (r == -1 || r == -4) {
    replaceWhole(s, fill.saved);
    esLayoutAll(s);
    // The selection is rebuilt by going to the anchor and then extending to the caret. With anchor
    // 0 and caret 5 the second move selects 0 to 5; if both are 5 it is a plain move and selects
    // nothing.
    esMoveCaretTo(s, 0, fill.savedAnchor);
    esMoveCaretTo(s, fill.savedAnchor != fill.savedCaret, fill.savedCaret);
    return r;
  }
  if (completed[0] && std::strcmp(completed, now) != 0) {
    replaceWhole(s, completed);
    esLayoutAll(s);
    esMoveCaretTo(s, 0, esTextSize(s));
  }
  return 0;
}

// Has to run before the edit, since it keeps the text, caret and anchor that checkPicture may
// restore. It stays inactive without a picture or context, or when the caret is not at the end,
// and then the edit goes unchecked.
FillIn startFillIn(RichTextStore* s, const char* picture, void* context) {
  FillIn fill;
  if (!picture || !context) return fill;
  const bool atEnd = esCaretPos(s) == esTextSize(s) &&
                     (!esHasSelection(s) || (esAnchorPos(s) == 0 && esCaretPos(s) == esTextSize(s)));
  if (!atEnd) return fill;
  fill.active = true;
  wholeText(s, fill.saved, sizeof fill.saved);
  fill.savedCaret = esCaretPos(s);
  fill.savedAnchor = esHasSelection(s) ? esAnchorPos(s) : fill.savedCaret;
  return fill;
}

void afterEdit(TEXTOBJ* t) {
  if (!t) return;
  DcScope dc(t);
  relayout(t);
  caretOnOff(t, 0, 0);
  caretOnOff(t, 1, 1);
}

bool memoFlags(TEXTOBJ* t, std::uint32_t which) {
  FormMgr* f = recordOf(t);
  return f && (f->runState & which);
}

// Deletions by a range the engine's motions select.
int deleteBy(RichTextStore* s, int kind) {
  TEXTOBJ* t = txtObjectOf(s);
  if (esHasSelection(s)) return txtDeleteSelection(s);
  beginTyping(t, false);
  switch (kind) {
    case 0: return esDeleteChar(s, 0, 0);
    case 1: return esDeleteChar(s, 0, 1);
    case 2: esMoveCaretUnit(s, 1, 6); break;
    case 3: esMoveCaretUnit(s, 1, 7); break;
    case 6: esMoveCaretUnit(s, 0, 6); esMoveCaretUnit(s, 1, 7); break;
    case 4: esMoveCaretLine(s, 1, 12); break;
    case 5: esMoveCaretLine(s, 1, 13); break;
    case 7: esMoveCaretLine(s, 0, 12); esMoveCaretLine(s, 1, 13); break;
    default: return 0;
  }
  // A motion that could not move, as at the edge of the text, leaves no selection, and then
  // nothing is deleted.
  return esHasSelection(s) ? esDeleteSelection(s) : 0;
}

void moveVisible(TEXTOBJ* t, RichTextStore* s, bool extend, bool top) {
  LongRect r;
  innerBox(t, &r);
  // The target lies 100 units inside the visible edge, in text coordinates. With scrollY 500 and
  // an inner height of 2000, the top is 600 and the bottom 2400. The caret's x is kept.
  const std::int32_t y = top ? t->scrollY + 100 : t->scrollY + (r.bottom - r.top) - 100;
  int32_t x = 0, cy = 0, h = 0;
  esCaretPoint(s, &x, &cy, &h);
  esCaretToPoint(s, extend, 0, x, y < 0 ? 0 : y);
}

// The text's scroll-bar operation (scroll-bar codes of the container).
void scrollOp(TEXTOBJ* t, std::uint32_t code, std::int32_t x, std::int32_t y) {
  UIop<int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, void*)>(t, kSlotScrollBar)(t, code, x, y,
                                                                                            nullptr);
}

// The caret moves a line or the visible height up or down, keeping its x, and the text scrolls
// by as much as the caret moved.
void scrollWithCaret(TEXTOBJ* t, RichTextStore* s, bool extend, bool up, bool screen) {
  std::int32_t x = 0, y = 0, h = 0;
  esCaretPoint(s, &x, &y, &h);
  if (screen) {
    LongRect r;
    innerBox(t, &r);
    const std::int32_t by = r.bottom - r.top;
    esCaretToPoint(s, extend, 0, x, std::max<std::int32_t>(0, up ? y - by : y + by));
  } else {
    esMoveCaretLine(s, extend, up ? 14 : 15);
  }
  std::int32_t nx = 0, ny = 0;
  esCaretPoint(s, &nx, &ny, &h);
  // The scroll uses the distance the caret really moved, not the one asked for. With the caret at
  // 300 and a height of 1000, moving up aims at 0, and a caret that lands there scrolls the text
  // by -300. No movement means no scroll.
  if (ny != y) scrollOp(t, 0x400A, 0, ny - y);
}

}  // namespace

int txtKeyEdit(RichTextStore* s, int c, TxtEvent* event, const char* picture, void* context, DWORD options) {
  if (c == 0) return 0;
  TEXTOBJ* t = txtObjectOf(s);
  // Taken before the selection is deleted, so that a refused key brings back the selected text and
  // the selection too.
  FillIn fill = startFillIn(s, picture, context);
  if (esHasSelection(s)) txtDeleteSelection(s);
  const bool typed = txtTypeChar(s, c) == 2;
  if (typed && event) event->error = 0;
  if (fill.active && typed) {
    // A key the picture refuses still counts as typed and answers 1; the refusal shows only in
    // event->error.
    if (checkPicture(s, fill, picture, context, options) && event) event->error = 1;
  }
  afterEdit(t);
  return typed ? 1 : 0;
}

int txtActionEdit(RichTextStore* s, int action, TxtEvent* event, const char* picture, void* context, DWORD options,
                  int editable) {
  TEXTOBJ* t = txtObjectOf(s);
  // The action packs a kind in bits 8 to 15 and a code in the low byte. 0x0903 is kind 9, code 3:
  // one line down, extending the selection. Kind 8 makes the same motions without extending, kinds
  // 10 and 11 edit.
  const int kind = (action >> 8) & 0xFF, code = action & 0xFF;
  if (kind == 12) return 0;
  DcScope dc(t);
  const bool editing = isEditing(t);
  // Caret and highlight are taken away while the old positions still hold, and drawn again only
  // after the layout has been redone at the end.
  if (editing) {
    caretOnOff(t, 0, 0);
    highlight(t, 0);
  }
  int handled = 0;
  if (kind == 8 || kind == 9) {
    const bool ext = kind == 9;
    // A store without an object counts as a memo, so the plain motions work on it; the scrolling
    // codes also ask for t, since only an object can scroll.
    const bool memo = memoFlags(t, kFMRunFieldView | kFMRunMemoView) || !t;
    handled = 1;
    if (code >= 2 && code != 31 && code != 32) endTyping(t);
    switch (code) {
      case 0: esMoveCaretUnit(s, ext, 0); break;
      case 1: esMoveCaretUnit(s, ext, 1); break;
      case 2: esMoveCaretLine(s, ext, 14); break;
      case 3: esMoveCaretLine(s, ext, 15); break;
      case 4: esMoveCaretUnit(s, ext, 6); break;
      case 5: esMoveCaretUnit(s, ext, 7); break;
      case 6: esMoveCaretLine(s, ext, 12); break;
      case 7: esMoveCaretLine(s, ext, 13); break;
      case 8: case 12: if (t) moveVisible(t, s, ext, true); if (code == 12) esMoveCaretLine(s, ext, 12); break;
      case 9: case 15: if (t) moveVisible(t, s, ext, false); if (code == 15) esMoveCaretLine(s, ext, 13); break;
      case 10:
        if (memo) {
          esMoveCaretUnit(s, ext, 2);
          esMoveCaretLine(s, ext, 12);
        }
        break;
      case 11: if (memo) esMoveCaretUnit(s, ext, 3); break;
      case 13: if (t) moveVisible(t, s, ext, false); esMoveCaretLine(s, ext, 12); break;
      case 14: if (t) moveVisible(t, s, ext, true); esMoveCaretLine(s, ext, 13); break;
      case 16: case 17: if (memo && t) scrollOp(t, code == 16 ? 0x8000 : 0x8001, 0, 0); break;
      case 20: case 24: if (memo && t) scrollOp(t, 0x8002, 0, 0); break;
      case 21: case 25: if (memo && t) scrollOp(t, 0x8003, 0, 0); break;
      case 18: case 19:
        if (memo && t)
          scrollWithCaret(t, s, ext, code == 18, false);
        else if (memo)
          esMoveCaretLine(s, ext, code == 18 ? 14 : 15);
        break;
      case 22: case 23: if (memo && t) scrollWithCaret(t, s, ext, code == 22, true); break;
      case 26: case 27:
        if (t && (memoFlags(t, kFMRunMemoView) || (ext && memoFlags(t, kFMRunFieldView))))
          scrollWithCaret(t, s, ext, code == 26, true);
        break;
      case 31:
        // For this code the picture argument is not a string but carries the character position to
        // go to.
        esMoveCaretClamped(s, ext, std::int32_t(reinterpret_cast<std::intptr_t>(picture)));
        break;
      case 32: selectAll(s); break;
      default: break;
    }
  } else if (kind == 10) {
    FillIn fill = startFillIn(s, picture, context);
    handled = 1;
    int rc = 0;
    switch (code) {
      case 0: case 1: if (editable) rc = deleteBy(s, code); break;
      case 2: case 3: case 4: case 5: case 6: case 7: rc = deleteBy(s, code); break;
      case 8: if (esHasSelection(s) && editable) rc = txtDeleteSelection(s); break;
      case 11: if (editable) txtTypeChar(s, ' '); break;
      case 12:
        if (editable) {
          if (memoFlags(t, kFMRunMemoView))
            txtNewLine(s);
          else if (event)
            event->error = 33804;
        }
        break;
      case 14: if (editable) txtNewLine(s); break;
      case 16: s->mode ^= kTsOverstrike; break;
      case 40: {
        // Here context is the text to insert, not the language driver of a picture.
        const char* text = static_cast<const char*>(context);
        if (text) esInsertText(s, text, std::int32_t(std::strlen(text)), 0);
        break;
      }
      default: handled = 0; break;
    }
    (void)rc;
    // Code 16 only switches overstrike and leaves the text as it is, so it does not mark a change.
    if (handled && code != 16) markChanged(t);
    if (handled && fill.active) {
      const int r = checkPicture(s, fill, picture, context, options);
      // The refusal is passed on with its sign turned: -1 gives error 1 and -4 gives error 4.
      if (r && event) event->error = -r;
    }
  } else if (kind == 11) {
    FillIn fill = startFillIn(s, picture, context);
    if (code == 0 || code == 4) {
      handled = 1;
      if (editable) {
        if (code == 0)
          txtTypeChar(s, '\t');
        else
          txtNewLine(s);
      }
      if (fill.active && event) event->error = checkPicture(s, fill, picture, context, options) == -1 ? 1 : 0;
    }
  }
  if (t) relayout(t);
  if (editing) {
    highlight(t, 1);
    caretOnOff(t, 1, 1);
  }
  return handled;
}

// Swaps the whole text, with null standing for an empty one. Unless keepSelection is set, the
// final move goes to the caret's own position without extending, which drops any selection.
int txtReplace(RichTextStore* s, const char* text, int keepSelection) {
  TEXTOBJ* t = txtObjectOf(s);
  DcScope dc(t);
  if (t) {
    caretOnOff(t, 0, 0);
    highlight(t, 0);
  }
  selectAll(s);
  const int rc = esInsertText(s, text ? text : "", text ? std::int32_t(std::strlen(text)) : 0, 0);
  if (!keepSelection) esMoveCaretTo(s, 0, esCaretPos(s));
  if (t) {
    relayout(t);
    highlight(t, 1);
    caretOnOff(t, 1, 1);
  }
  return rc;
}

int txtInsertVP(RichTextStore* s, ValueProp* v) {
  TEXTOBJ* t = txtObjectOf(s);
  if (!t) return 0;
  caretOnOff(t, 0, 0);
  highlight(t, 0);
  int rc = 0;
  if (v->type == kVTMemo) {
    RichTextStore* other = VPget<RichTextStore*>(v);
    // Inserting another store as it is would bring its formats along, so a uniform text takes it
    // through the plain insertion. Values other than memos are converted to text first, and the
    // temporary value is freed whether or not that works.
    rc = (t->textFlags & kTxUniform) ? esInsertPlain(s, other) : esInsertStore(s, other);
  } else {
    ValueProp text;
    NewValueProp(&text);
    rc = ConvertValueProp(v, &text, kVTText, 0, nullptr);
    if (!rc && VPtext(&text)) rc = esInsertText(s, VPtext(&text), std::int32_t(std::strlen(VPtext(&text))), 0);
    FreeValueProp(&text);
  }
  if (!rc) esMoveCaretTo(s, 0, esCaretPos(s));
  relayout(t);
  highlight(t, 1);
  caretOnOff(t, 1, 1);
  return rc;
}

// Design-time keys ----------------------------------------------------------------------------

int txtDesignKey(UIObject* o, int key, int character, std::uint32_t flags) {
  TEXTOBJ* t = asText(o);
  RichTextStore* s = &t->store;
  if (flags & kAlt) return 3;
  const bool shift = flags & kShift, ctrl = flags & kCtrl;
  // Only keys that come without a character are filtered. 0x70 is in range and ends in the default
  // case with 3, while 0x71 is rejected with 4.
  if (!character) {
    const bool inRange = (key >= 0 && key <= 46) || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
                         (key >= 0x60 && key <= 0x70) || key == VK_F5;
    const bool ignored = (key >= 5 && key <= 12 && key != VK_BACK && key != VK_TAB) || (key >= 18 && key <= 26) ||
                         (key >= 28 && key <= 31) || (key >= 41 && key <= 44);
    if (!inRange || ignored) return 4;
  }
  const int motion = shift ? 0 : 2;
  // The eight codes from VK_PRIOR to VK_DOWN are contiguous and cover paging, Home, End and the
  // arrows, so each of these keys ends the typing run before it moves.
  if (key >= VK_PRIOR && key <= VK_DOWN) endTyping(t);
  switch (key) {
    case VK_BACK:
      if (ctrl) {
        if (!shift) deleteBy(s, 2);
      } else {
        deleteBy(s, 0);
      }
      return 1;
    case VK_TAB:
      if (ctrl || shift) return 3;
      txtTypeChar(s, '\t');
      return 2;
    case VK_RETURN:
      if (ctrl) return shift ? 4 : (txtFixWrapWidth(s, 1) ? 3 : 2);
      if (shift) return 3;
      txtNewLine(s);
      return 2;
    case VK_PRIOR:
      if (ctrl)
        moveVisible(t, s, shift, true);
      else
        scrollWithCaret(t, s, shift, true, true);
      return motion;
    case VK_NEXT:
      if (ctrl)
        moveVisible(t, s, shift, false);
      else
        scrollWithCaret(t, s, shift, false, true);
      return motion;
    case VK_END:
      if (ctrl)
        esMoveCaretUnit(s, shift, 3);
      else
        esMoveCaretLine(s, shift, 13);
      return motion;
    case VK_HOME:
      if (ctrl)
        esMoveCaretUnit(s, shift, 2);
      else
        esMoveCaretLine(s, shift, 12);
      return motion;
    case VK_LEFT: esMoveCaretUnit(s, shift, ctrl ? 6 : 0); return motion;
    case VK_RIGHT: esMoveCaretUnit(s, shift, ctrl ? 7 : 1); return motion;
    case VK_UP:
      if (ctrl)
        scrollWithCaret(t, s, shift, true, false);
      else
        esMoveCaretLine(s, shift, 14);
      return motion;
    case VK_DOWN:
      if (ctrl) {
        scrollWithCaret(t, s, shift, false, false);
      } else {
        // In a word-wrapping text whose width is not fixed yet, Down first fixes it and types a
        // space, so this motion can change the text. In other texts the call returns at once.
        txtFixWrapWidth(s, 1);
        esMoveCaretLine(s, shift, 15);
      }
      return motion;
    case VK_INSERT:
      if (ctrl || shift) return 3;
      s->mode ^= kTsOverstrike;
      return 2;
    case VK_DELETE:
      if (ctrl) {
        if (!shift) deleteBy(s, 3);
      } else if (shift) {
        if (esHasSelection(s)) txtDeleteSelection(s);
      } else {
        deleteBy(s, 1);
      }
      return 1;
    case VK_F5:
      if (ctrl) return 3;
      if (shift) return 0;
      {
        txtInsertFieldObject(s);
      }
      return 2;
    default:
      if (ctrl && shift && key >= 'A' && key <= 'Z') return 4;
      return 3;
  }
}

namespace textobj {

int txtKeyboard(UIObject* o, int key, int flags, void* data) {
  TEXTOBJ* t = asText(o);
  if (t->stringId) return 0;
  const int character = data ? *static_cast<const int*>(data) : 0;
  const bool editing = isEditing(t);
  if (editing) caretOnOff(t, 0, 0);
  const std::int32_t before = esTextSize(&t->store);
  int rc = txtDesignKey(o, key, character, std::uint32_t(flags));
  bool typed = false;
  // Only an answer of 3 with a character is tried as typing. A character that txtTypeChar does not
  // take leaves rc at 3, and the key goes on to the base operation.
  if (rc == 3 && character) typed = (rc = txtTypeChar(&t->store, character)) == 2;
  if (rc > 2) {
    if (editing) caretOnOff(t, 1, 0);
    return baseOp<UIOkeyboardOp>(kSlotKeyboard)(o, key, flags, data);
  }
  // A key that changed the text of a design changes the design (a motion does not).
  if ((typed || esTextSize(&t->store) != before) && inDesign(t)) FMsetModified(documentOf(t), 1);
  relayout(t);
  if (editing) caretOnOff(t, 1, 1);
  afterMove(t, false);
  return 1;
}

// Editing in place begins and ends: the caret, the selection and the paragraph on the ruler show
// while the text is edited; a typing run's undo snapshot does not outlive the editing.
int txtActivateObject(UIObject* o, int on, LongPoint point) {
  TEXTOBJ* t = asText(o);
  if (!t) return 0;
  UIManager* d = documentOf(t);
  if (on) {
    t->editWord |= kTeEditing;
    t->textFlags &= ~(kTxTypingSnapshot | kTxFindSnapshot);
    txtComputeBackground(t);
  } else {
    // The stack is cleared only if the flags show that this text put a snapshot there, so ending
    // an editing session without typing leaves other undo steps alone.
    if (d && (t->textFlags & (kTxTypingSnapshot | kTxFindSnapshot))) FMclearUndoStack(d);
    t->textFlags &= ~(kTxTypingSnapshot | kTxFindSnapshot | kTxOpaque);
  }
  if (t->container) {
    DcScope dc(t);
    highlight(t, on);
    caretOnOff(t, on, 0);
    txtRulerNotify(t, on);
  }
  // Comes after the editing flag is set, because afterMove does nothing for a text that is not
  // being edited.
  if (on) afterMove(t, true);
  baseOp<int (*)(UIObject*, int, LongPoint)>(kFOSlotInPlace)(o, on, point);
  // The flags are cleared last, so the drawing above and the base operation still find the text
  // marked as being edited.
  if (!on) t->editWord &= ~(kTeEditing | kTeSelecting);
  return 1;
}

int txtMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t data) {
  TEXTOBJ* t = asText(o);
  RichTextStore* s = &t->store;
  switch (command) {
    case DESKCMD_EDIT_SEARCH_TEXT: return txtSearch(o, nullptr);
    case DESKCMD_SPELL_CHECK: return txtSpellCheck(o, nullptr);
    case DESKCMD_EDIT_SELECT_ALL: {
      DcScope dc(t);
      highlight(t, 0);
      selectAll(s);
      highlight(t, 1);
      return 1;
    }
    case DESKCMD_EDIT_DELETE: {
      // The selected characters go (an edited text's, not the text itself).
      DcScope dc(t);
      const bool editing = isEditing(t);
      if (editing) {
        caretOnOff(t, 0, 0);
        highlight(t, 0);
      }
      const std::int32_t before = esTextSize(s);
      const int rc = txtDeleteSelection(s);
      relayout(t);
      if (editing) {
        highlight(t, 1);
        caretOnOff(t, 1, 1);
      }
      // Delete without a selection leaves the size as it was, and the design is then not marked as
      // modified.
      if (esTextSize(s) != before && inDesign(t)) FMsetModified(documentOf(t), 1);
      // The engine's 0 for success becomes 1, the answer for a handled command; an error code is
      // passed on unchanged.
      return rc ? rc : 1;
    }
    // Not built: 2501 (the caret point) and 2000 (a ruler edit) carry records, which the
    // 32-bit data word of this build's menu command cannot point at; txtRulerEdit and the
    // engine's caret point serve their callers directly.
    default: return baseOp<UIOmenuCommandOp>(kSlotMenuCommand)(o, command, data);
  }
}

}  // namespace textobj
