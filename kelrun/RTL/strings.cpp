// The String value: a counted, terminated text in a buffer the value owns (reached through its
// handle in the String buffer table), its conversions to and from other values through text
// records, its comparisons and concatenation, and the services that read any value as text.
#include "kelrun/RTL/strings.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "coresvc/ansidrv.h"
#include "coresvc/fmttyped.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/object.h"
#include "windows.h"
#include "RTL/olevariant.h"

namespace krstrings {
using D = kelDatum;
using S = kelAnnn;

const kelClassDescription kStringDesc{kelClassString, "String"};
// One switch for the whole program: compare reaches it through kelStrCompare and kelStrEqual, so
// turning it on changes the answer of every String comparison from then on.
bool gIgnoreCase = false;
// Lengths and capacities are kept in 32-bit signed fields, and a buffer needs one byte more for
// its terminator; this limit keeps both in range. Two lengths within it add up to at most
// 0xFFFFFFE0, so the sum in concat cannot wrap even where size_t has 32 bits.
constexpr std::size_t kLargest = 0x7FFFFFF0u;

S* str(D* v) { return static_cast<S*>(v); }
const S* str(const D* v) { return static_cast<const S*>(v); }
// Looks the handle up on each call. A pointer obtained here goes stale as soon as the String
// grows, is cleared or takes another text, so callers fetch it again after such a step.
char* buffer(const D* v) { return kelStringBufferOf(str(v)); }

[[noreturn]] void outOfMemory() { kelValueError(kelMsgClass, 34822); }

// Zeroing all three fields makes a second call harmless and lets the next store see a String
// without a buffer.
void freeBuffer(D* v) {
  S* s = str(v);
  if (s->text) std::free(kelStringBuffers().release(s->text));
  s->text = 0;
  s->length = 0;
  s->capacity = 0;
}
// Puts a buffer of n + 1 bytes in place of the String's own (freed); false when the table is full.
bool installBuffer(D* v, char* b, std::size_t n) {
  S* s = str(v);
  char* old = buffer(v);
  if (old) {
    // The handle stays the same and only its table entry changes. The new pointer is entered
    // before the old block is freed, so the table does not point at freed memory.
    kelStringBuffers().set(s->text, b);
    std::free(old);
  } else {
    s->text = kelStringBuffers().add(b);
    // On false the String has no buffer and b still belongs to the caller, who frees it through
    // storeFailed.
    if (!s->text) return false;
  }
  // Capacity counts characters without the terminator. The length is left for the caller to set.
  s->capacity = std::int32_t(n);
  return true;
}
// Memory ran out while storing: the String holds nothing and says so by being unassigned.
[[noreturn]] void storeFailed(D* v, char* pending) {
  // pending is a block that no String owns yet, or null. All cleaning up happens before
  // outOfMemory, because that call does not return.
  std::free(pending);
  freeBuffer(v);
  kelSetUnassigned(v);
  outOfMemory();
}

// Slots ------------------------------------------------------------------------------------
const kelClassDescription* desc(D*) { return &kStringDesc; }
int size(D*) { return int(sizeof(S)); }
void clear(D* v) {
  freeBuffer(v);
  kelSetUnassigned(v);
}
// The table goes back to the value base's once the buffer is gone. Bit 1 of flags also frees the
// value itself, so it may be set only for a value whose storage came from malloc.
void destructor(D* v, int flags) {
  freeBuffer(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// Makes an independent String in raw storage: the bytes are copied first, then the text is
// duplicated into a buffer of its own. Whatever storage held before is overwritten without being
// released, so convertInto clears its target first.
D* copyImageTo(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  std::memcpy(storage, static_cast<void*>(v), sizeof(S));
  S* s = str(t);
  // The copied handle still names the source's buffer. Without these zeros kelStringSetText would
  // free that buffer as if it were the copy's own.
  s->text = 0;
  s->length = 0;
  s->capacity = 0;
  // kelStringSetText marks its target assigned and perhaps blank, so the source's exact state is
  // saved here and put back afterwards.
  std::uint8_t state = v->flags;
  if (buffer(v)) kelStringSetText(t, buffer(v), std::size_t(str(v)->length), false);
  t->flags = state;
  return t;
}
void dump(D* v) {
  char head[160];
  kelFormatStateDump(v, kStringDesc.name, head, sizeof head);
  OutputDebugStringA(head);
  if (v->flags == 0) return;
  if (kelIsAssigned(v)) {
    std::string text = "[";
    text += kelTextOf(v);
    char tail[64];
    // A text abc in a buffer of capacity 10 is shown as [abc[limit:10,size:3]].
    std::snprintf(tail, sizeof tail, "[limit:%d,size:%d]]\r\n", int(str(v)->capacity), int(str(v)->length));
    text += tail;
    OutputDebugStringA(text.c_str());
  } else {
    OutputDebugStringA("\r\n");
  }
}
int assignString(D* v, const char* text) { return kelStringAssignText(v, text, text ? std::strlen(text) : 0); }
// Leaves an assigned, empty text and keeps an existing buffer for later use, whereas clear frees
// the buffer and leaves the value unassigned.
void blank(D* v) { kelStringAssignText(v, nullptr, 0); }

int assign(D* t, D* s, int flags) {
  // Resolving comes first, since the operand behind s decides the class test and may turn out to
  // be t itself.
  s = kelResolveOperand(s);
  if (!kelCheckAssigned(s)) {
    kelClearAssigned(t);
    return 0;
  }
  if (s->classId == kelClassString) {
    if (s == t) return 1;
    // Copies by the stored length, not up to the first zero byte, so a text with zero bytes inside
    // arrives whole.
    return kelStringAssignText(t, buffer(s), std::size_t(str(s)->length));
  }
  // Any other class: the general conversion of the value base.
  return reinterpret_cast<int (*)(D*, D*, int)>(kelDatumTable()->slot[kelSlotAssign])(t, s, flags);
}

// The data field holds a pointer as plain bytes; memcpy reads it without relying on the record's
// alignment.
const char* recordText(const std::uint8_t* r) {
  const char* text = nullptr;
  std::memcpy(&text, r + kelRec::Data, sizeof text);
  return text;
}
int assignValueProp(D* v, std::uint8_t* p, int flags) {
  kelSetUnassigned(v);
  // Read now because the error report at the end needs the type after the record may have been
  // freed.
  std::int32_t type = kelRec::word(p, kelRec::Type);
  int result = 1;
  if (kelRec::isBlank(p)) {
    blank(v);
  } else if (type == kelRec::Text && !recordText(p)) {
    blank(v);
  } else if (type == kelRec::Text) {
    const char* text = recordText(p);
    // The text is taken over only if the caller gives the record up (bit 1 of flags) and the
    // record owns its text. In any other case someone else still uses or frees that text, so it is
    // copied.
    std::int32_t owns = kelRec::word(p, kelRec::Flags) & kelRec::Owns;
    if ((flags & 1) && owns) {
      // Takes the record's own text over; the record no longer frees it.
      kelStringSetText(v, text, std::strlen(text), true);
      kelRec::setWord(p, kelRec::Flags, kelRec::word(p, kelRec::Flags) & ~kelRec::Owns);
    } else {
      kelStringAssignText(v, text, std::strlen(text));
    }
  } else {
    std::uint8_t out[kelRec::Size];
    if (!kelFillFromValueProp(p, out, kelRec::Text, fmtGetDefaultFormat(6)) ||
        kelRec::word(out, kelRec::Type) != kelRec::Text) {
      kelFreeValueProp(out);
      kelClear(v);
      result = 0;
    } else if (kelRec::isBlank(out) || !recordText(out)) {
      kelFreeValueProp(out);
      blank(v);
    } else {
      const char* text = recordText(out);
      kelRec::setWord(out, kelRec::Flags, kelRec::word(out, kelRec::Flags) & ~kelRec::Owns);
      // The converted text moves into the String without a second copy, which is why out is not
      // freed on this path.
      kelStringSetText(v, text, std::strlen(text), true);
    }
  }
  if (flags & 1) kelFreeValueProp(p);
  // Reported last, so that the caller's record is already released if the error does not return.
  if (!result) kelConversionErrorClasses(v, kelValuePropClassIdOfType(type, 0), kelClassString, flags);
  return result;
}
// Numbers become their text in the default format of their kind.
int assignDouble(D* v, double d) {
  std::uint8_t r[kelRec::Size] = {};
  kelRec::setWord(r, kelRec::Type, kelRec::Double);
  kelRec::setFormat(r, fmtGetDefaultFormat(3));
  kelRec::setDouble(r, d);
  // A Double record takes the conversion branch of assignValueProp. Flags 0 leave bit 1 clear, so
  // this record on the stack is not handed to kelFreeValueProp.
  return assignValueProp(v, r, 0);
}
int assignLong(D* v, std::int32_t n) {
  std::uint8_t r[kelRec::Size] = {};
  kelRec::setWord(r, kelRec::Type, kelRec::Long);
  kelRec::setFormat(r, fmtGetDefaultFormat(4));
  kelRec::setWord(r, kelRec::Data, n);
  return assignValueProp(v, r, 0);
}
// The record points at the String's own text (borrowed).
void toValueProp(D* v, std::uint8_t* record) {
  // The record is usable only while the String keeps its present buffer. A String without a buffer
  // yields a null text pointer, which assignValueProp reads back as blank.
  std::memset(record, 0, kelRec::Size);
  kelRec::setWord(record, kelRec::Flags, kelStateToValuePropFlags(v->flags));
  kelRec::setWord(record, kelRec::Type, kelRec::Text);
  const char* text = buffer(v);
  std::memcpy(record + kelRec::Data, &text, sizeof text);
}
void convertInto(D* s, D* t) {
  if (kelIsPlainAssigned(s)) {
    t->flags = std::uint8_t((t->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError)) |
                            (s->flags & (kelFlagAssigned | kelFlagBlank)));
  } else if (!kelResolveOperandState(s, t, kelCheckArithmetic)) {
    return;
  }
  // A target free to change its class becomes a String itself: its old content is cleared, then it
  // receives the source's image. The flags are corrected afterwards because the image brings the
  // source's fixed-class bit along, and the target has to stay changeable.
  if (!kelIsFixedClass(t) && t->classId != kelClassString) {
    kelClear(t);
    copyImageTo(s, t);
    t->flags = std::uint8_t((t->flags & ~kelFlagFixedClass) | kelFlagOwnsStorage);
    return;
  }
  switch (t->classId) {
    case kelClassPoint: kelAssignString(t, kelTextOf(s)); return;
    case kelClassMemo: {
      std::uint8_t r[kelRec::Size];
      toValueProp(s, r);
      // Flags 2 leave bit 1 clear: the record only borrows the text of s, so it is not offered for
      // release.
      kelSlotOf<int (*)(D*, std::uint8_t*, int)>(t, kelSlotAssignValueProp)(t, r, 2);
      return;
    }
    case kelClassString: kelStringAssignText(t, buffer(s), std::size_t(str(s)->length)); return;
    case kelClassUIObject: kelConvertIntoUIObject(s, t); return;
    default: kelConvertRefused(s, t);
  }
}
int intoString(D* s, D* t) {
  if (!kelCheckSelf(s, t)) return 0;
  if (s == t) return 1;
  return kelStringAssignText(t, buffer(s), std::size_t(str(s)->length));
}

// Operators. The operand check of two operands under the comparison rule: a blank String
// takes part as an empty text.
bool operands(D* l, D* r, D* z) {
  // False means the state rules have already settled z, and the caller returns without computing a
  // value.
  if (kelIsPlainAssigned(l) && kelIsPlainAssigned(r)) {
    kelSetPlainAssigned(z);
    return true;
  }
  return kelResolveOperandStates(l, r, z, kelCheckComparison) != 0;
}
// Both operands must be Strings, as their lengths are read directly; the result may be of any
// class. s = s + s does not take the in-place path but goes through the copy in keep.
int concat(D* l, D* r, D* z) {
  // s = s + t with both plainly assigned: the text grows in place.
  if (z == l && z != r && z->classId == kelClassString && kelIsPlainAssigned(l) && kelIsPlainAssigned(r)) {
    std::size_t a = std::size_t(str(l)->length), b = std::size_t(str(r)->length);
    if (a + b > kLargest) outOfMemory();
    // Joining ab and cde reserves 5, copies 3 bytes to offset 2 and sets the length to 5. Both
    // buffers are looked up after the reserve, because growing may move the one in z.
    kelStringReserve(z, a + b);
    if (b) std::memcpy(buffer(z) + a, buffer(r), b);
    kelStringSetLength(z, a + b);
    // An empty result is marked assigned and blank together, the same state that
    // kelStringAssignText gives an empty text.
    z->flags =
        std::uint8_t((z->flags & ~(kelFlagBlank | kelFlagError)) | kelFlagAssigned | (a + b == 0 ? kelFlagBlank : 0));
    return 1;
  }
  // The result may be one of the operands: their texts are read before it changes.
  std::string keep;
  bool alias = z == l || z == r;
  if (alias) {
    if (kelIsAssigned(l) && kelIsAssigned(r))
      keep = std::string(kelTextOf(l), std::size_t(str(l)->length)) +
             std::string(kelTextOf(r), std::size_t(str(r)->length));
  }
  // Taken before operands runs, since that call writes to z.
  std::size_t a = std::size_t(str(l)->length), b = std::size_t(str(r)->length);
  if (!operands(l, r, z)) return 1;
  if (z->classId != kelClassString) {
    // A result of another class takes the joined text through its own store.
    std::string joined = alias ? keep : std::string(kelTextOf(l), a) + std::string(kelTextOf(r), b);
    // Passed as a terminated text, so here a zero byte inside the joined text ends it.
    return kelAssignString(z, joined.c_str());
  }
  std::size_t n = a + b;
  if (n > kLargest) outOfMemory();
  if (alias) {
    kelStringReserve(z, n);
    if (n) std::memcpy(buffer(z), keep.data(), n);
  } else {
    kelStringReserve(z, n);
    char* out = buffer(z);
    const char* ta = buffer(l);
    const char* tb = buffer(r);
    if (ta && a) std::memcpy(out, ta, a);
    if (tb && b) std::memcpy(out + a, tb, b);
  }
  kelStringSetLength(z, n);
  z->flags = std::uint8_t((z->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError)) | kelFlagAssigned |
                          (n == 0 ? kelFlagBlank : 0));
  return 1;
}
// The truth is worked out before operands touches z. For equality a missing buffer is replaced by
// an empty text, because kelStrEqual holds null equal only to null; kelStrCompare deals with null
// by itself.
template <int Kind>
int compare(D* l, D* r, D* z) {
  const char* a = buffer(l);
  const char* b = buffer(r);
  bool truth;
  if (Kind == kelOpEqual)
    truth = kelStrEqual(a ? a : "", b ? b : "");
  else if (Kind == kelOpNotEqual)
    truth = !kelStrEqual(a ? a : "", b ? b : "");
  else {
    int c = kelStrCompare(a, b);
    truth = Kind == kelOpGreater ? c > 0 : Kind == kelOpLess ? c < 0 : Kind == kelOpGreaterEqual ? c >= 0 : c <= 0;
  }
  if (!operands(l, r, z)) return 1;
  // A blank outcome stays blank in a result of another class; a Logical result still receives the
  // truth value.
  if (kelIsBlank(z) && z->classId != kelClassLogical) return 1;
  return kelStoreTruth(z, truth);
}

// The text with the specification's case and alignment letters applied.
int formatValue(D* v, const char* spec, char* out, int size) {
  // Terminated at once, so that the early return below leaves an empty text and not old bytes.
  if (out && size > 0) out[0] = '\0';
  const char* text = buffer(v);
  if (!text || !kelIsAssigned(v) || !spec) return 33026;
  char work[1024];
  std::size_t n = std::strlen(text);
  // Longer texts are cut. With 510 characters and the terminator, 513 of the 1024 bytes remain for
  // kelFmtText, which edits the text in place.
  if (n > 510) n = 510;
  std::memcpy(work, text, n);
  work[n] = '\0';
  int code = int(kelFmtText(work, spec));
  work[sizeof work - 1] = '\0';
  if (out && size > 0) {
    std::size_t m = std::strlen(work);
    // With size 8 at most 7 characters are delivered. The returned code does not tell that the
    // text was cut.
    if (m > std::size_t(size - 1)) m = std::size_t(size - 1);
    std::memcpy(out, work, m);
    out[m] = '\0';
  }
  return code;
}

int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = str(v)->link1;
  if (b) *b = str(v)->link2;
}
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
  str(v)->link1 = a;
  str(v)->link2 = b;
}
// The link slots of constant Strings: they report no links, read as zero and drop whatever is set.
int noLinks(D*) { return 0; }
void zeroLinks(D*, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = 0;
  if (b) *b = 0;
}
void ignoreLinks(D*, std::uint32_t, std::uint32_t) {}

// The cast erases the signature, so the compiler cannot notice a routine placed in the wrong slot;
// each one must have exactly the parameters its slot is called with.
#define KS(f) kelAsSlot(&f)
kelSlotTable makeTable() {
  kelSlotTable t{};
  KEL_FILL_HEAP_SLOTS(t);
  t.slot[kelSlotDump] = KS(dump);
  t.slot[kelSlotSetToBlankValue] = KS(blank);
  t.slot[kelSlotSetToNullValue] = KS(blank);
  t.slot[kelSlotAssign] = KS(assign);
  t.slot[kelSlotAssignValueProp] = KS(assignValueProp);
  t.slot[kelSlotAssignString] = KS(assignString);
  t.slot[kelSlotAssignDouble] = KS(assignDouble);
  t.slot[kelSlotAssignLong] = KS(assignLong);
  t.slot[kelSlotConvertInto] = KS(convertInto);
  t.slot[kelSlotToValueProp] = KS(toValueProp);
  t.slot[36] = KS(intoString);
  t.slot[kelSlotOpAddSame] = KS(concat);
  t.slot[74] = KS(concat);
  // The two arrays are matched by position, so their operators must stay in the same order.
  const int same[6] = {kelSlotOpGreaterSame,   kelSlotOpLessSame,  kelSlotOpGreaterEqualSame,
                       kelSlotOpLessEqualSame, kelSlotOpEqualSame, kelSlotOpNotEqualSame};
  const kelSlot fns[6] = {KS(compare<kelOpGreater>),   KS(compare<kelOpLess>),  KS(compare<kelOpGreaterEqual>),
                          KS(compare<kelOpLessEqual>), KS(compare<kelOpEqual>), KS(compare<kelOpNotEqual>)};
  for (int i = 0; i < 6; ++i) {
    t.slot[same[i]] = fns[i];
    t.slot[same[i] + 1] = fns[i];  // the String variant
  }
  t.slot[kelSlotFormatValue] = KS(formatValue);
  t.slot[kelSlotHasLinkWords] = KS(hasLinks);
  t.slot[kelSlotGetLinkWords] = KS(getLinks);
  t.slot[kelSlotSetLinkWords] = KS(setLinks);
  kelFillVariantSlots(t, kelClassString);
  return t;
}
const kelSlotTable kStringTable = makeTable();
const kelSlotTable kConstStringTable = [] {
  kelSlotTable t = makeTable();
  t.slot[kelSlotHasLinkWords] = KS(noLinks);
  t.slot[kelSlotGetLinkWords] = KS(zeroLinks);
  t.slot[kelSlotSetLinkWords] = KS(ignoreLinks);
  return t;
}();
#undef KS
}  // namespace krstrings

void kelInitString(kelDatum* v) { kelInitHeader(v, &krstrings::kStringTable, kelClassString, 0x11, sizeof(kelAnnn)); }

void kelInitConstString(kelDatum* v, const char* text) {
  kelInitHeader(v, &krstrings::kConstStringTable, kelClassString, 0x11, sizeof(kelAnnn));
  // The text is copied, so the caller's need not outlive the value. Null gives an assigned blank.
  kelStringSetText(v, text, text ? std::strlen(text) : 0, false);
}

// Always installs a new buffer. With adopt the String takes text over, even on failure, when it is
// freed; it must therefore be a malloc block already terminated at n. Without adopt the copy is
// finished before the old buffer goes, so text may lie inside it.
int kelStringSetText(kelDatum* v, const char* text, std::size_t n, bool adopt) {
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError | kelFlagReadOnly));
  if (n > krstrings::kLargest) {
    if (adopt) krstrings::storeFailed(v, const_cast<char*>(text));
    krstrings::storeFailed(v, nullptr);
  }
  char* b;
  if (adopt) {
    b = const_cast<char*>(text);
  } else {
    b = static_cast<char*>(std::malloc(n + 1));
    if (!b) krstrings::storeFailed(v, nullptr);
    if (text && n) std::memcpy(b, text, n);
    // A null text with n above 0 reserves room only: n = 80 gives 81 bytes, capacity 80, length 0
    // and a blank value.
    b[text ? n : 0] = '\0';
  }
  if (!krstrings::installBuffer(v, b, n)) krstrings::storeFailed(v, b);
  krstrings::str(v)->length = std::int32_t(text ? n : 0);
  if (!text || n == 0) v->flags |= kelFlagBlank;
  v->flags |= kelFlagAssigned;
  return 1;
}

// Stores a copy and reuses the buffer where it can. With capacity 10, a text of 4 is written in
// place and the capacity stays 10, while a text of 12 gets a new block of 13 bytes. The buffer
// does not shrink here.
int kelStringAssignText(kelDatum* v, const char* text, std::size_t n) {
  if (!text) n = 0;
  // The buffer is looked up once; it changes only when it grows.
  char* b = krstrings::buffer(v);
  if (!b) return kelStringSetText(v, text ? text : "", n, false);
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
  if (n > krstrings::kLargest) krstrings::storeFailed(v, nullptr);
  krstrings::S* s = krstrings::str(v);
  if (std::size_t(s->capacity) < n) {
    // The text may lie in the old buffer: copy before the old one goes.
    char* grown = static_cast<char*>(std::malloc(n + 1));
    if (!grown) krstrings::storeFailed(v, nullptr);
    std::memcpy(grown, text, n);
    grown[n] = '\0';
    if (!krstrings::installBuffer(v, grown, n)) krstrings::storeFailed(v, grown);
    b = grown;
  } else if (n) {
    // memmove, because text may be a part of this same buffer and overlap its start.
    std::memmove(b, text, n);
  }
  b[n] = '\0';
  s->length = std::int32_t(n);
  if (n == 0) v->flags |= kelFlagBlank;
  v->flags |= kelFlagAssigned;
  return 1;
}

// Makes room for n characters and keeps the present text. Length and the assigned and blank bits
// are not adjusted to the coming text; the caller writes the characters, then calls
// kelStringSetLength and sets the flags, as concat does.
std::size_t kelStringReserve(kelDatum* v, std::size_t n) {
  krstrings::S* s = krstrings::str(v);
  char* old = krstrings::buffer(v);
  if (old && std::size_t(s->capacity) >= n) return std::size_t(s->capacity);
  if (n > krstrings::kLargest) krstrings::outOfMemory();
  // Grows to exactly n, with no spare room, so repeated appending reallocates each time the
  // capacity is passed. If realloc fails the old block is still valid and still in the table, so
  // the String keeps its text, unlike after storeFailed.
  char* b = static_cast<char*>(old ? std::realloc(old, n + 1) : std::malloc(n + 1));
  if (!b) krstrings::outOfMemory();
  if (!old) b[0] = '\0';
  if (old) {
    // realloc may have moved the block, so the table must learn the new address before anything
    // looks the handle up.
    kelStringBuffers().set(s->text, b);
  } else {
    s->text = kelStringBuffers().add(b);
    if (!s->text) {
      std::free(b);
      krstrings::outOfMemory();
    }
    s->length = 0;
  }
  s->capacity = std::int32_t(n);
  v->flags = std::uint8_t(v->flags & ~kelFlagReadOnly);
  return n;
}

char* kelStringText(const kelDatum* v) { return krstrings::buffer(v); }
std::size_t kelStringLength(const kelDatum* v) { return std::size_t(krstrings::str(v)->length); }
void kelStringSetLength(kelDatum* v, std::size_t n) {
  char* b = krstrings::buffer(v);
  // A length beyond the capacity would put the terminator outside the buffer, so kelStringReserve
  // has to come first.
  if (!b || n > std::size_t(krstrings::str(v)->capacity)) kelValueInternalError(34818, __FILE__, __LINE__);
  b[n] = '\0';
  krstrings::str(v)->length = std::int32_t(n);
}

// A String is returned as it is, so the result may be the caller's own value and should only be
// read. Anything else is converted into scratch, and the result then lives as long as scratch
// does. Null means unassigned or not convertible.
kelDatum* kelAsString(kelDatum* v, kelDatum* scratch) {
  v = kelResolveOperand(v);
  if (!kelCheckAssigned(v)) return nullptr;
  if (v->classId == kelClassString) return v;
  return kelAssign(scratch, v, 4) ? scratch : nullptr;
}

// Converts or copies into scratch even when v is a String already, so the caller may change the
// result without touching v.
kelDatum* kelCopyAsString(kelDatum* v, kelDatum* scratch) {
  v = kelResolveOperand(v);
  if (!kelCheckAssigned(v)) return nullptr;
  return kelAssign(scratch, v, 4) ? scratch : nullptr;
}

int kelArgToString(kelDatum* v, char* out, int size) {
  if (!out || size < 1) return 0;
  out[0] = '\0';
  v = kelResolveOperand(v);
  // Tests the state bits directly instead of calling kelCheckAssigned, so an unassigned argument
  // simply gives 0 and an empty out.
  if (!kelIsAssigned(v) || kelIsError(v)) return 0;
  kelScratchString scratch;
  const char* text;
  if (v->classId == kelClassString && krstrings::buffer(v)) {
    text = krstrings::buffer(v);
  } else {
    if (!kelAssign(&scratch, v, 4)) return 0;
    text = kelTextOf(&scratch);
  }
  std::size_t n = std::strlen(text);
  // Too long a text is cut and still counts as success: size 5 turns abcdefg into abcd and returns
  // 1.
  if (n > std::size_t(size - 1)) n = std::size_t(size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
  return 1;
}

void kelSetIgnoreCase(bool on) { krstrings::gIgnoreCase = on; }
bool kelIsIgnoreCase() { return krstrings::gIgnoreCase; }

int kelStrCompare(const char* a, const char* b) {
  if (a == b) return 0;
  if (a && b) {
    int c = krstrings::gIgnoreCase ? ansiStrCmpi(a, b) : ansiStrCmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  const char* present = a ? a : b;
  if (!*present) return 0;  // a missing text equals an empty one
  // A missing text sorts before any text that is not empty: x against null gives 1, null against x
  // gives -1.
  return a ? 1 : -1;
}

bool kelStrEqual(const char* a, const char* b) {
  // Stricter than kelStrCompare: null and an empty text are unequal here but compare as 0 there.
  if (!a || !b) return a == b;
  return (krstrings::gIgnoreCase ? ansiEqi(a, b) : ansiEq(a, b)) != 0;
}

bool kelPutClipboardText(const std::string& text, const char* const* registerFirst) {
  if (!OpenClipboard(nullptr)) return false;
  // registerFirst may be null; otherwise the list must end with a null pointer.
  for (const char* const* name = registerFirst; name && *name; ++name) RegisterClipboardFormatA(*name);
  EmptyClipboard();
  bool placed = false;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (block) {
    char* p = static_cast<char*>(GlobalLock(block));
    if (p) {
      std::memcpy(p, text.c_str(), text.size() + 1);
      GlobalUnlock(block);
      placed = SetClipboardData(CF_TEXT, block) != nullptr;
    }
    // Once SetClipboardData succeeds the system owns the block, so it is freed here only when it
    // was not handed over.
    if (!placed) GlobalFree(block);
  }
  CloseClipboard();
  return placed;
}

bool kelGetClipboardText(std::string* text) {
  if (!OpenClipboard(nullptr)) return false;
  bool read = false;
  if (IsClipboardFormatAvailable(CF_TEXT)) {
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* p = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    // The block belongs to the clipboard: its text is copied before the unlock and the close, and
    // it is not freed. When the result is false, *text is unchanged.
    if (p) {
      *text = p;
      GlobalUnlock(data);
      read = true;
    }
  }
  CloseClipboard();
  return read;
}
