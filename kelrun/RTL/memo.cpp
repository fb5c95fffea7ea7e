// The Memo value. A Memo holds its text; a text that came in as RTF (or was joined from one)
// also holds a store of the rich-text engine with its fonts, colours and paragraphs, from which
// its RTF form is written. A memo record (type 9) carries a store of the engine: the Memo's
// formatted form, or a store of its plain text kept with the text, lent to the record.
// Conversions, append, "+" and the Memo procedures.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/dbsvc.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/object.h"
#include "kelrun/RTL/strings.h"
#include "richtext/richtext.h"
#include "RTL/strprocs.h"
#include "windows.h"
#include "RTL/olevariant.h"

namespace krmemo {
using D = kelDatum;
using M = kelMemo;

const kelClassDescription kMemoDesc{kelClassMemo, "Memo"};

M* memo(D* v) { return static_cast<M*>(v); }
const char* storeText(const D* v) {
  const char* t = kelMemoTextOf(memo(const_cast<D*>(v)));
  return t ? t : "";
}

// The formatted form of a text: an engine store whose characters are the text. Copies of the
// text share it; it is never changed in place (a changed text gets a new one or none).
struct Formatted {
  RichTextStore store{};
  Formatted() { esInitStore(&store, nullptr); }
  ~Formatted() { esFreeStore(&store); }
  Formatted(const Formatted&) = delete;
  Formatted& operator=(const Formatted&) = delete;
};
using FormattedRef = std::shared_ptr<Formatted>;

// The engine and the font services it measures and names fonts through, started once for the
// process when a Memo first needs a store.
bool engineStarted() {
  static const bool started = fonInitFonts(nullptr) == 0 && esStartup() == 0;
  return started;
}
FormattedRef newFormatted() {
  if (!engineStarted()) return nullptr;
  return std::make_shared<Formatted>();
}
std::string storeCharacters(const RichTextStore* s) {
  std::string out(std::size_t(esTextSize(s)), '\0');
  if (!out.empty()) esGetText(s, 0, out.data(), int32_t(out.size()));
  return out;
}
// A memory stream over bytes for reading, and one for writing that gives its bytes back, in a
// layout of the engine (6 RTF, 4 native with catalogues) through a language driver.
int loadLayout(RichTextStore* s, const std::string& document, int code, DWORD driver, int* lost) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, document.size() + 1);
  char* p = memory ? static_cast<char*>(GlobalLock(memory)) : nullptr;
  if (!p) {
    if (memory) GlobalFree(memory);
    return ESERR_NOMEM;
  }
  std::memcpy(p, document.data(), document.size());
  p[document.size()] = '\0';
  GlobalUnlock(memory);
  BIOMEMSOURCE source{memory};
  BIOSTRUCT* stream = nullptr;
  int rc = bioOpen(0, &source, &stream, BIO_READ | BIO_SRC_MEMORY);
  if (!rc && stream) {
    stream->sourceSize = LONG(document.size());
    rc = esLoad(s, stream, code, -1, driver, lost);
    bioClose(stream, nullptr);
  } else if (!rc) {
    rc = ESERR_NOMEM;
  }
  GlobalFree(memory);
  return rc;
}
int saveLayout(RichTextStore* s, std::string* document, int code, DWORD driver, int* lost) {
  document->clear();
  BIOMEMSOURCE source{nullptr};
  BIOSTRUCT* stream = nullptr;
  int rc = bioOpen(0, &source, &stream, BIO_WRITE | BIO_SRC_MEMORY);
  if (rc || !stream) return rc ? rc : ESERR_NOMEM;
  rc = esSave(s, stream, code, driver, lost);
  const LONG size = bioGetPosition(stream);
  HGLOBAL memory = nullptr;
  const int closed = bioClose(stream, &memory);
  if (!rc) rc = closed;
  if (memory) {
    const char* p = static_cast<const char*>(GlobalLock(memory));
    if (p && !rc && size > 0) document->assign(p, std::size_t(size));
    if (p) GlobalUnlock(memory);
    GlobalFree(memory);
  }
  return rc;
}
int loadRtf(RichTextStore* s, const std::string& document) { return loadLayout(s, document, 6, 0, nullptr); }
int saveRtf(RichTextStore* s, std::string* document) { return saveLayout(s, document, 6, 0, nullptr); }
// Adds a text at the end of a store: with its formatting when it has a formatted form.
int appendToStore(RichTextStore* s, const std::string& text, const Formatted* form) {
  esMoveCaretTo(s, 0, esTextSize(s));
  if (form) return esInsertStore(s, const_cast<RichTextStore*>(&form->store));
  return text.empty() ? 0 : esInsertText(s, text.data(), int32_t(text.size()), 0);
}

// The store: a text in the Memo text table, with the formatted form of a text read in the RTF
// layout (by the store's text buffer) until the store is closed; a store made from the text of
// another store shares its formatted form.
std::unordered_map<const char*, FormattedRef>& formattedForms() {
  static std::unordered_map<const char*, FormattedRef> forms;
  return forms;
}
FormattedRef formOf(const char* text) {
  if (!text || formattedForms().empty()) return nullptr;
  auto it = formattedForms().find(text);
  return it == formattedForms().end() ? nullptr : it->second;
}
// The stores lent to memo records: a plain text's store of its own (by its text), and the text
// each lent store was last lent for (by the store), so that a record of a Memo's store given back
// takes its text and its formatted form without reading the store.
std::unordered_map<const char*, FormattedRef>& plainStores() {
  static std::unordered_map<const char*, FormattedRef> stores;
  return stores;
}
std::unordered_map<const RichTextStore*, const char*>& lentStores() {
  static std::unordered_map<const RichTextStore*, const char*> lent;
  return lent;
}
void forgetLent(const char* text, const FormattedRef& form) {
  if (!form) return;
  auto it = lentStores().find(&form->store);
  if (it != lentStores().end() && it->second == text) lentStores().erase(it);
}
void closeStore(D* v) {
  M* m = memo(v);
  if (m->text) {
    char* text = kelMemoTexts().release(m->text);
    if (text && !lentStores().empty()) {
      forgetLent(text, formOf(text));
      auto plain = plainStores().find(text);
      if (plain != plainStores().end()) {
        forgetLent(text, plain->second);
        plainStores().erase(plain);
      }
    }
    if (text && !formattedForms().empty()) formattedForms().erase(text);
    std::free(text);
  }
  m->text = 0;
}
// The store a memo record of the Memo carries: its formatted form, else a store of its plain
// text made once for the text. Null when the Memo has no text.
RichTextStore* lendStore(D* v) {
  const char* t = kelMemoTextOf(memo(v));
  if (!t) return nullptr;
  FormattedRef form = formOf(t);
  if (!form) {
    FormattedRef& plain = plainStores()[t];
    if (!plain) {
      plain = newFormatted();
      if (!plain || appendToStore(&plain->store, t, nullptr)) {
        plainStores().erase(t);
        kelValueError(kelMsgClass, 34822);
      }
    }
    form = plain;
  }
  lentStores()[&form->store] = t;
  return &form->store;
}
// The text of a store lent to a record, when it is one (null else).
const char* lentText(const RichTextStore* s) {
  if (!s || lentStores().empty()) return nullptr;
  auto it = lentStores().find(s);
  return it == lentStores().end() ? nullptr : it->second;
}
// A formatted form copied from a store that came from elsewhere (null when it cannot be made).
FormattedRef copiedForm(const RichTextStore* s) {
  FormattedRef form = newFormatted();
  if (!form) return nullptr;
  esFreeStore(&form->store);
  if (esCopyText(s, &form->store)) {
    esInitStore(&form->store, nullptr);
    return nullptr;
  }
  return form;
}
// Gives the Memo a store holding a copy of n characters of text (the old one closed).
void newStore(D* v, const char* text, std::size_t n) {
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) kelValueError(kelMsgClass, 34822);
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  FormattedRef formatted = std::strlen(copy) == n ? formOf(text) : nullptr;
  closeStore(v);
  memo(v)->text = kelMemoTexts().add(copy);
  if (!memo(v)->text) {
    std::free(copy);
    kelValueError(kelMsgClass, 34822);
  }
  if (formatted) formattedForms()[copy] = std::move(formatted);
}
// A store of a formatted text: its characters, and the engine store as its formatted form.
void newRichStore(D* v, FormattedRef form) {
  const std::string text = storeCharacters(&form->store);
  newStore(v, text.data(), text.size());
  formattedForms()[kelMemoTextOf(memo(v))] = std::move(form);
}
// The Memo takes the content of a memo record's store: the text (and formatted form) of the
// Memo it was lent by, or a copy of a store from elsewhere with its formatting; none is empty.
void takeStore(D* v, const RichTextStore* s) {
  if (!s) {
    newStore(v, "", 0);
  } else if (const char* t = lentText(s)) {
    newStore(v, t, std::strlen(t));
  } else if (FormattedRef form = copiedForm(s)) {
    newRichStore(v, std::move(form));
  } else {
    kelValueError(kelMsgClass, 34822);
  }
}
RichTextStore* recordStore(const std::uint8_t* r) {
  RichTextStore* s = nullptr;
  std::memcpy(&s, r + kelRec::Data, sizeof s);
  return s;
}
// The store in the RTF layout, through the engine's writer: the formatted form, or a store of
// the text in the default font and ruler. Answers an engine error.
int richForm(const D* v, std::string* document) {
  const char* t = kelMemoTextOf(memo(const_cast<D*>(v)));
  if (FormattedRef form = formOf(t)) return saveRtf(&form->store, document);
  FormattedRef plain = newFormatted();
  if (!plain) return ESERR_NOMEM;
  const int rc = appendToStore(&plain->store, t ? t : "", nullptr);
  return rc ? rc : saveRtf(&plain->store, document);
}
// An RTF document read into a new formatted form; an engine error when it is none.
int readRich(const std::string& document, FormattedRef* form) {
  *form = newFormatted();
  if (!*form) return ESERR_NOMEM;
  const int rc = loadRtf(&(*form)->store, document);
  if (rc) form->reset();
  return rc;
}
// The Memo's text followed by another text (with its formatted form, when it has one). While
// neither has a formatted form the texts are joined; else the engine joins their stores, and
// the text is that of the joined store.
void appendText(D* v, const std::string& add, FormattedRef addForm) {
  FormattedRef own = formOf(kelMemoTextOf(memo(v)));
  const std::string text = storeText(v);
  if (own || addForm) {
    FormattedRef joined = newFormatted();
    if (joined && !appendToStore(&joined->store, text, own.get()) &&
        !appendToStore(&joined->store, add, addForm.get())) {
      newRichStore(v, std::move(joined));
      return;
    }
  }
  const std::string plain = text + add;
  newStore(v, plain.data(), plain.size());
}
// Takes a text of std::malloc as the store.
void adoptStore(D* v, char* text) {
  closeStore(v);
  memo(v)->text = kelMemoTexts().add(text);
  if (!memo(v)->text) {
    std::free(text);
    kelValueError(kelMsgClass, 34822);
  }
}
const char* recordText(const std::uint8_t* r) {
  const char* text = nullptr;
  std::memcpy(&text, r + kelRec::Data, sizeof text);
  return text;
}

const kelClassDescription* desc(D*) { return &kMemoDesc; }
int size(D*) { return int(sizeof(M)); }
void clear(D* v) {
  closeStore(v);
  kelSetUnassigned(v);
}
void destructor(D* v, int flags) {
  closeStore(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void null(D* v) {
  clear(v);
  newStore(v, "", 0);
  kelMarkAssigned(v);
}
void blank(D* v) {
  null(v);
  v->flags |= kelFlagBlank;
}
int assignString(D* v, const char* text) {
  if (!text || !*text) {
    blank(v);
    return 1;
  }
  newStore(v, text, std::strlen(text));
  kelSetPlainAssigned(v);
  return 1;
}
void toValueProp(D* v, std::uint8_t* record) {
  std::memset(record, 0, kelRec::Size);
  std::int32_t flags = kelStateToValuePropFlags(v->flags);
  if (!memo(v)->text) flags |= kelRec::Blank;
  kelRec::setWord(record, kelRec::Flags, flags);
  kelRec::setWord(record, kelRec::Type, kelRec::Memo);
  RichTextStore* store = lendStore(v);
  std::memcpy(record + kelRec::Data, &store, sizeof store);
}
int assignValueProp(D* v, std::uint8_t* p, int flags) {
  std::int32_t type = kelRec::word(p, kelRec::Type);
  int result = 1;
  if (kelRec::isBlank(p)) {
    blank(v);
    return 1;
  }
  const char* text = type == kelRec::Text ? recordText(p) : nullptr;
  if (type == kelRec::Memo) {
    // The record's store is read, not taken: an owned one is freed with the record below.
    takeStore(v, recordStore(p));
    kelSetPlainAssigned(v);
    if (!*storeText(v)) v->flags |= kelFlagBlank;
  } else if (type == kelRec::Text) {
    if ((flags & 1) && (kelRec::word(p, kelRec::Flags) & kelRec::Owns) && text) {
      // The record's own text becomes the store; the record no longer frees it.
      kelRec::setWord(p, kelRec::Flags, kelRec::word(p, kelRec::Flags) & ~kelRec::Owns);
      adoptStore(v, const_cast<char*>(text));
    } else {
      newStore(v, text ? text : "", text ? std::strlen(text) : 0);
    }
    kelSetPlainAssigned(v);
    if (!text || !*text) v->flags |= kelFlagBlank;
  } else {
    std::uint8_t out[kelRec::Size];
    if (!kelFillFromValueProp(p, out, kelRec::Text, 0)) {
      kelClearAssigned(v);
      result = 0;
    } else if (kelRec::isBlank(out) || !recordText(out)) {
      blank(v);
    } else {
      kelRec::setWord(out, kelRec::Flags, kelRec::word(out, kelRec::Flags) & ~kelRec::Owns);
      adoptStore(v, const_cast<char*>(recordText(out)));
      kelSetPlainAssigned(v);
    }
    kelFreeValueProp(out);
  }
  if (flags & 1) kelFreeValueProp(p);
  if (!result) kelConversionErrorClasses(nullptr, kelValuePropClassIdOfType(type, 0), kelClassMemo, flags);
  return result;
}
D* copyImageTo(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  kelInitMemo(t);
  std::uint8_t r[kelRec::Size];
  toValueProp(v, r);
  if (!kelIsAssigned(v)) return t;
  assignValueProp(t, r, 0);
  t->flags = v->flags;
  return t;
}
int intoMemo(D* s, D* t) {
  if (!kelCheckSelf(s, t)) return 0;
  if (s == t) return 1;
  std::uint8_t r[kelRec::Size];
  toValueProp(s, r);
  return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(t, kelSlotAssignValueProp)(t, r, 0);
}
void convertInto(D* s, D* t) {
  if (kelIsPlainAssigned(s)) {
    t->flags = std::uint8_t((t->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError)) |
                            (s->flags & (kelFlagAssigned | kelFlagBlank)));
  } else if (!kelResolveOperandState(s, t, kelCheckArithmetic)) {
    return;
  }
  if (!kelIsFixedClass(t) && t->classId != kelClassMemo) {
    kelClear(t);
    copyImageTo(s, t);
    t->flags = std::uint8_t((s->flags & ~kelFlagFixedClass) | kelFlagOwnsStorage);
    return;
  }
  switch (t->classId) {
    case kelClassMemo: intoMemo(s, t); return;
    case kelClassUIObject: kelConvertIntoUIObject(s, t); return;
    default: kelConvertRefused(s, t);
  }
}
[[noreturn]] void compareRefused(int kind, D* l, D* r) {
  kelScriptError e{kelMsgClass, 34838};
  e.text = kelOperatorName(kind);
  e.classA = kelMessageClassOf(l);
  e.classB = kelMessageClassOf(r);
  kelRaise(e);
}
template <int Kind>
int compare(D* l, D* r, D*) {
  compareRefused(Kind, l, r);
}
int formatValue(D* v, const char* spec, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  kelScratchString s;
  if (!kelAssign(&s, v, 0)) return 33026;
  return kelFormatValue(&s, spec, buffer, size);
}
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = memo(v)->link1;
  if (b) *b = memo(v)->link2;
}
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
  memo(v)->link1 = a;
  memo(v)->link2 = b;
}
}  // namespace krmemo

int kelMemoFromFormatted(kelDatum* v, const void* bytes, std::size_t size, unsigned long driver, int* lost) {
  if (lost) *lost = 0;
  if (size < 2) {
    krmemo::blank(v);
    return 0;
  }
  krmemo::FormattedRef form = krmemo::newFormatted();
  if (!form) return ESERR_NOMEM;
  const int rc =
      krmemo::loadLayout(&form->store, std::string(static_cast<const char*>(bytes), size), 4, DWORD(driver), lost);
  if (rc) return rc;
  krmemo::newRichStore(v, std::move(form));
  kelSetPlainAssigned(v);
  if (!*krmemo::storeText(v)) v->flags |= kelFlagBlank;
  return 0;
}

int kelFormattedOfText(const char* text, unsigned long driver, std::string* bytes, int* lost) {
  if (lost) *lost = 0;
  krmemo::FormattedRef form = krmemo::formOf(text);
  if (!form) {
    form = krmemo::newFormatted();
    if (!form) return ESERR_NOMEM;
    const int rc = krmemo::appendToStore(&form->store, text ? text : "", nullptr);
    if (rc) return rc;
  }
  return krmemo::saveLayout(&form->store, bytes, 4, DWORD(driver), lost);
}

int kelMemoAppendValueProp(kelDatum* v, std::uint8_t* p, int flags) {
  if (kelRec::isBlank(p)) {
    if (kelIsAssigned(v)) krmemo::blank(v);
    return 1;
  }
  std::int32_t type = kelRec::word(p, kelRec::Type);
  if (type == kelRec::Memo) {
    if (!kelIsAssigned(v)) krmemo::null(v);
    const RichTextStore* s = krmemo::recordStore(p);
    if (const char* add = s ? krmemo::lentText(s) : "") {
      krmemo::appendText(v, add, krmemo::formOf(add));
    } else {
      krmemo::FormattedRef form = krmemo::copiedForm(s);
      if (!form) kelValueError(kelMsgClass, 34822);
      krmemo::appendText(v, krmemo::storeCharacters(&form->store), form);
    }
    kelSetPlainAssigned(v);
    if (flags & 1) kelFreeValueProp(p);
    return 1;
  }
  kelMemo temp;
  kelInitMemo(&temp);
  if (!krmemo::assignValueProp(&temp, p, flags | 4)) {
    kelDestroy(&temp);
    kelClear(v);
    return 0;
  }
  std::uint8_t r[kelRec::Size];
  krmemo::toValueProp(&temp, r);
  int result = kelMemoAppendValueProp(v, r, flags);
  kelDestroy(&temp);
  return result;
}

int kelMemoAppendValue(kelDatum* v, kelDatum* value, int flags) {
  if (!kelCheckAssigned(value)) return 0;
  std::uint8_t r[kelRec::Size];
  kelSlotOf<void (*)(krmemo::D*, std::uint8_t*)>(value, kelSlotToValueProp)(value, r);
  return kelMemoAppendValueProp(v, r, flags | 4);
}

namespace krmemo {
int add(D* l, D* r, D* z) {
  if (kelIsPlainAssigned(l) && kelIsPlainAssigned(r))
    kelSetPlainAssigned(z);
  else if (!kelResolveOperandStates(l, r, z, kelCheckArithmetic))
    return 1;
  // The right text is read first: the result may be the right operand.
  std::string right = kelIsAssigned(r) ? storeText(r) : "";
  FormattedRef rightForm = kelIsAssigned(r) ? formOf(kelMemoTextOf(memo(r))) : nullptr;
  bool rightBlank = kelIsBlank(r);
  if (z != l) intoMemo(l, z);
  if (rightBlank) {
    blank(z);
    return 1;
  }
  appendText(z, right, std::move(rightForm));
  kelSetPlainAssigned(z);
  if (!*storeText(z)) z->flags |= kelFlagBlank;
  return 1;
}

#define KS(f) kelAsSlot(&f)
const kelSlotTable kMemoTable = [] {
  kelSlotTable t{};
  KEL_FILL_HEAP_SLOTS(t);
  t.slot[kelSlotSetToBlankValue] = KS(blank);
  t.slot[kelSlotSetToNullValue] = KS(null);
  t.slot[kelSlotAssignValueProp] = KS(assignValueProp);
  t.slot[kelSlotAssignString] = KS(assignString);
  t.slot[kelSlotConvertInto] = KS(convertInto);
  t.slot[kelSlotToValueProp] = KS(toValueProp);
  t.slot[35] = KS(intoMemo);
  t.slot[kelSlotOpAddSame] = t.slot[100] = KS(add);
  t.slot[kelSlotOpGreaterSame] = KS(compare<kelOpGreater>);
  t.slot[kelSlotOpLessSame] = KS(compare<kelOpLess>);
  t.slot[kelSlotOpGreaterEqualSame] = KS(compare<kelOpGreaterEqual>);
  t.slot[kelSlotOpLessEqualSame] = KS(compare<kelOpLessEqual>);
  t.slot[kelSlotOpEqualSame] = KS(compare<kelOpEqual>);
  t.slot[kelSlotOpNotEqualSame] = KS(compare<kelOpNotEqual>);
  t.slot[kelSlotFormatValue] = KS(formatValue);
  t.slot[kelSlotHasLinkWords] = KS(hasLinks);
  t.slot[kelSlotGetLinkWords] = KS(getLinks);
  t.slot[kelSlotSetLinkWords] = KS(setLinks);
  kelFillVariantSlots(t, kelClassMemo);
  return t;
}();
#undef KS

// Procedures -------------------------------------------------------------------------------------
using A = kelDatum* const*;
[[noreturn]] void parameterError(const char* method, const char* parameter, int reason, const char* kind = "Method") {
  kelParameterError("Memo", kind, method, parameter, reason, 0);
  kelValueInternalError(34818, __FILE__, __LINE__);
}
bool begin(D* r, unsigned c) {
  kelClearErrorStack();
  if (!r) return true;
  kelRetype(r, c);
  return r->classId == c;
}
std::string fullPath(const char* name) {
  APInfo* app = AppGetInfo();
  if (!app || !app->session) return name;
  char in[260], out[260] = "";
  std::strncpy(in, name, sizeof in - 1);
  in[sizeof in - 1] = '\0';
  if (VNMfullPathname(app->session, in, out) || !out[0]) return name;
  return out;
}
int memoOf(int, A a, D* r) {
  if (!begin(r, kelClassMemo)) return 0;
  if (!kelCheckSelf(a[0], r)) return 1;
  if (!kelAssignHeld(r, a[0], 4)) parameterError("Memo", "value", 27431, "Proc");
  return 1;
}
int memoOfPoint(int, A a, D* r) {
  if (!begin(r, kelClassMemo)) return 0;
  D* p = kelResolveOperand(a[0]);
  if (!kelCheckSelf(p, r)) return 1;
  kelScratchString s;
  std::uint8_t record[kelRec::Size];
  kelSlotOf<void (*)(D*, std::uint8_t*)>(p, kelSlotToValueProp)(p, record);
  if (!kelSlotOf<int (*)(D*, std::uint8_t*, int)>(&s, kelSlotAssignValueProp)(&s, record, 4) ||
      !kelAssignHeld(r, &s, 4))
    parameterError("Memo", "point", 27434, "Proc");
  return 1;
}
int memoMulti(int cArgs, A a, D* r) {
  if (cArgs == 0) return 1;
  if (cArgs < 0 || cArgs > 64) kelValueInternalError(34818, __FILE__, __LINE__);
  if (!begin(r, kelClassMemo)) return 0;
  kelClear(r);
  for (int i = 0; i < cArgs; ++i) {
    unsigned c = a[i]->classId;
    bool refused =
        c == kelClassBinary || c == kelClassOle || c == kelClassGraphic ||
        (c > kelClassLogical && c != kelClassValueProp && c != kelClassUIObject && c != kelClassDDE && c != 67);
    if (refused) {
      kelClear(r);
      kelScriptError e{kelMsgClass, 34837};
      e.classA = c;
      e.classB = kelClassMemo;
      kelRaise(e);
    }
    D* v = kelResolveOperand(a[i]);
    std::uint8_t record[kelRec::Size];
    kelSlotOf<void (*)(D*, std::uint8_t*)>(v, kelSlotToValueProp)(v, record);
    kelMemoAppendValueProp(r, record, 4);
  }
  return 1;
}
// readFromFile (plain text layout) and readFromRTFFile (RTF layout).
template <bool Rich>
int readFile(int, A a, D* r) {
  const char* const method = Rich ? "readFromFileRTF" : "readFromFile";
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  kelRetype(self, kelClassMemo);
  if (self->classId != kelClassMemo) return 1;
  kelClear(self);
  char name[261];
  if (!kelArgToString(a[1], name, sizeof name))
    parameterError(Rich ? "readfromFileRTF" : "readfromFile", "fileName", 27431);
  std::string path = fullPath(name);
  if (path.empty()) parameterError(method, "fileName", 27440);
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    kelScriptError e{kelMsgClass, 35063};
    e.text = path.c_str();
    kelLogWarning(e);
    return 1;
  }
  std::string content;
  FormattedRef form;
  if (!kelReadWholeFile(path.c_str(), &content) || (Rich && readRich(content, &form))) {
    kelReasonError(27443, 4);
    return 1;
  }
  if (Rich)
    newRichStore(self, std::move(form));
  else
    newStore(self, content.data(), content.size());
  kelSetPlainAssigned(self);
  if (!*storeText(self)) self->flags |= kelFlagBlank;
  return kelAssignLong(r, 1);
}
// writeToFile (plain text layout) and writeToRTFFile (RTF layout).
template <bool Rich>
int writeFile(int, A a, D* r) {
  const char* const method = Rich ? "writeToFileRTF" : "writeToFile";
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(self)) return 1;
  kelScratchString name;
  if (!kelAssign(&name, a[1], 0)) parameterError(method, "fileName", 27431);
  std::string path = fullPath(kelTextOf(&name));
  if (path.empty()) parameterError(method, "fileName", 27440);
  BIOSTRUCT* stream = nullptr;
  if (bioOpen(0, path.c_str(), &stream, BIO_WRITE) || !stream) parameterError(method, "fileName", 27440);
  std::string content;
  int rc = 0;
  if (Rich)
    rc = richForm(self, &content);
  else
    content = storeText(self);
  if (!rc && !content.empty()) rc = bioWrite(stream, content.data(), LONG(content.size()));
  int closed = bioClose(stream, nullptr);
  if (rc || closed) {
    kelReasonError(27442, 4);
    return 1;
  }
  return kelAssignLong(r, 1);
}
// The clipboard holds the text (CF_TEXT) and the RTF form ("Rich Text Format").
constexpr const char* kRichTextFormat = "Rich Text Format";
bool placeBlock(UINT format, const std::string& data) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, data.size() + 1);
  if (!block) return false;
  char* p = static_cast<char*>(GlobalLock(block));
  bool placed = false;
  if (p) {
    std::memcpy(p, data.c_str(), data.size() + 1);
    GlobalUnlock(block);
    placed = SetClipboardData(format, block) != nullptr;
  }
  if (!placed) GlobalFree(block);  // a block the clipboard did not take
  return placed;
}
int writeToClipboard(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(self) || !memo(self)->text) return 1;
  if (!OpenClipboard(nullptr)) return 1;
  RegisterClipboardFormatA("Kaldorn Rich Text");
  const UINT rich = RegisterClipboardFormatA(kRichTextFormat);
  EmptyClipboard();
  std::string document;
  const bool placed = placeBlock(CF_TEXT, storeText(self)) && rich && richForm(self, &document) == 0 &&
                      placeBlock(rich, document);
  CloseClipboard();
  return placed ? kelAssignLong(r, 1) : 1;
}
int readFromClipboard(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!OpenClipboard(nullptr)) return 1;
  // The first format named "Rich Text Format" (ignoring case), else the text.
  UINT rich = 0;
  char name[128];
  for (UINT f = EnumClipboardFormats(0); f && !rich; f = EnumClipboardFormats(f))
    if (GetClipboardFormatNameA(f, name, sizeof name) > 0 && lstrcmpiA(name, kRichTextFormat) == 0) rich = f;
  const UINT format = rich ? rich : IsClipboardFormatAvailable(CF_TEXT) ? CF_TEXT : 0;
  std::string content;
  bool read = false;
  if (format) {
    HANDLE data = GetClipboardData(format);
    const char* p = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (p) {
      const SIZE_T size = GlobalSize(data);
      content.assign(p, strnlen(p, size));
      GlobalUnlock(data);
      read = true;
    }
  }
  CloseClipboard();
  FormattedRef form;
  if (!read || (rich && readRich(content, &form))) return 1;
  kelRetype(self, kelClassMemo);
  if (self->classId != kelClassMemo) return 1;
  if (rich)
    newRichStore(self, std::move(form));
  else
    newStore(self, content.data(), content.size());
  kelSetPlainAssigned(self);
  if (!*storeText(self)) self->flags |= kelFlagBlank;
  return kelAssignLong(r, 1);
}

constexpr std::uint8_t Mm = kelClassMemo;
const kelRoutineBinding kBindings[] = {
    {Mm, 0, "readFromFile", readFile<false>},
    {Mm, 1, "writeToFile", writeFile<false>},
    {Mm, 2, "writeToClipboard", writeToClipboard},
    {Mm, 3, "readFromClipboard", readFromClipboard},
    {Mm, 4, "Memo", memoOf},
    {Mm, 5, "Memo", memoOfPoint},
    {Mm, 6, "Memo", memoMulti},
    {Mm, 7, "readFromRTFFile", readFile<true>},
    {Mm, 8, "writeToRTFFile", writeFile<true>},
};
}  // namespace krmemo

RichTextStore* kelNewMemoStore(const char* text, std::size_t n) {
  if (!krmemo::engineStarted()) return nullptr;
  auto* s = static_cast<RichTextStore*>(std::calloc(1, sizeof(RichTextStore)));
  if (!s) return nullptr;
  if (esInitStore(s, nullptr)) {
    std::free(s);
    return nullptr;
  }
  if (n && esInsertText(s, text, int32_t(n), 0)) {
    kelFreeMemoStore(s);
    return nullptr;
  }
  return s;
}
RichTextStore* kelCopyMemoStore(const RichTextStore* s) {
  if (!s) return kelNewMemoStore("", 0);
  auto* c = static_cast<RichTextStore*>(std::calloc(1, sizeof(RichTextStore)));
  if (!c) return nullptr;
  if (esCopyText(s, c)) {
    std::free(c);
    return nullptr;
  }
  return c;
}
void kelFreeMemoStore(RichTextStore* s) {
  if (!s) return;
  esFreeStore(s);
  std::free(s);
}
std::string kelMemoStoreText(const RichTextStore* s) {
  if (!s) return std::string();
  if (const char* t = krmemo::lentText(s)) return t;
  return krmemo::storeCharacters(s);
}

void kelInitMemo(kelDatum* v) { kelInitHeader(v, &krmemo::kMemoTable, kelClassMemo, 0x11, sizeof(kelMemo)); }

const kelRoutineBinding* kelMemoBindings(int* count) {
  *count = int(sizeof krmemo::kBindings / sizeof krmemo::kBindings[0]);
  return krmemo::kBindings;
}
