// ValueProp: the typed value of properties and fields, its conversions between types, raw
// buffers, equality, copies, its text form and its stored form.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "internal.h"
#include "objsvc/ole2store.h"

namespace objsvc {
namespace {

// A conversion of a number outside the target's range.
template <typename T>
bool inRange(double v, double lo, double hi) {
  // Both limits are inclusive. The test is made on the untruncated number, so 32767.5 fails
  // against an upper limit of 32767.
  return !std::isnan(v) && v >= lo && v <= hi;
}

// The format of a conversion: the given handle, else the source's own slot, else the default.
std::uint16_t chooseFormat(const ValueProp* source, std::uint32_t target, std::uint32_t format) {
  // Only the low 16 bits of the argument count as a handle; when they are 0 the value's own format
  // is looked up.
  if (format & 0xFFFF) return std::uint16_t(format);
  // When text is produced, the source's type picks the format; when text is parsed, the target's
  // type does. Date to text and text to date therefore both use the date slot of the source.
  const std::uint32_t kind = (target == kVTText || target == kVTMemo) ? source->type : target;
  std::uint16_t handle = 0;
  int slot = -1;
  switch (kind) {
    case kVTLogical:
      handle = source->format.logical;
      slot = FMT_SLOT_LOGICAL;
      break;
    case kVTShort:
    case kVTLong:
    case kVTByte:
      handle = source->format.number;
      slot = FMT_SLOT_INTEGER;
      break;
    case kVTNumber:
    case kVTNumber5:
      handle = source->format.number;
      slot = FMT_SLOT_NUMBER;
      break;
    case kVTDate:
      handle = source->format.date;
      slot = FMT_SLOT_DATE;
      break;
    case kVTTime:
      handle = source->format.time;
      slot = FMT_SLOT_TIME;
      break;
    case kVTTimestamp:
      handle = source->format.timestamp;
      slot = FMT_SLOT_TIMESTAMP;
      break;
    default: break;
  }
  // Types without a slot keep handle 0, and so does a failed lookup of the default.
  if (!handle && slot >= 0) {
    WORD h = 0;
    if (FmtGetDefFormat(slot, &h) == 0) handle = h;
  }
  return handle;
}

// The source as a number, when it is one.
bool numberOf(const ValueProp* s, double* v) {
  // Dates, times and timestamps come out as their raw stored numbers, with no change of unit.
  // False leaves *v untouched.
  switch (s->type) {
    case kVTLogical:
    case kVTLong:
    case kVTDate:
    case kVTTime: *v = VPget<std::int32_t>(s); return true;
    case kVTShort: *v = VPget<std::int16_t>(s); return true;
    case kVTByte: *v = VPget<std::uint8_t>(s); return true;
    case kVTNumber:
    case kVTNumber5:
    case kVTTimestamp: *v = VPget<double>(s); return true;
    default: return false;
  }
}

bool isNumberType(std::uint32_t t) { return t == kVTNumber || t == kVTNumber5 || t == kVTTimestamp; }

// The target gets its own heap copy and the flag that makes FreeValueProp release it. Whatever
// pointer the target held before is overwritten, not freed.
int setText(ValueProp* t, const char* text) {
  char* copy = heapCopy(text);
  if (!copy) return kUIOutOfMemory;
  VPset(t, copy);
  t->flags |= kVPOwns;
  return 0;
}

// A scalar value's text in the format into 256 bytes: 0, the formatter's error, or kUIRefused for
// a value that is no scalar. `flag` (1 unless the value formats back) comes back 0 when the text
// formats back.
int scalarText(const ValueProp* s, std::uint16_t handle, char* buffer, DWORD* flag) {
  DWORD rc = 0;
  switch (s->type) {
    case kVTLogical: rc = FormatBool(buffer, WORD(VPget<std::int32_t>(s) != 0), handle); break;
    case kVTShort: rc = FormatShortInt(buffer, flag, VPget<std::int16_t>(s), handle); break;
    case kVTByte: rc = FormatShortInt(buffer, flag, SHORT(VPget<std::uint8_t>(s)), handle); break;
    case kVTLong: rc = FormatLongInt(buffer, flag, VPget<std::int32_t>(s), handle); break;
    case kVTNumber: rc = FormatDouble(buffer, flag, VPget<double>(s), handle); break;
    case kVTNumber5: rc = FormatLongDouble(buffer, flag, VPget<double>(s), handle); break;
    case kVTDate: rc = FormatDate(buffer, flag, VPget<std::int32_t>(s), handle); break;
    case kVTTime: rc = FormatTime(buffer, flag, VPget<std::int32_t>(s), handle); break;
    case kVTTimestamp: rc = FormatTimeStamp(buffer, flag, VPget<double>(s), handle); break;
    case kVTPoint: {
      // A point keeps x in the first four bytes of data and y in the next four, so y has to be
      // copied out by offset.
      POINT p{VPget<std::int32_t>(s), 0};
      std::int32_t y;
      std::memcpy(&y, s->data + 4, 4);
      p.y = y;
      rc = FormatLongPoint(buffer, flag, p);
      break;
    }
    case kVTFormat: rc = FmtHdl2Str(VPget<std::uint16_t>(s), buffer); break;
    default: return kUIRefused;  // memo, graphic, OLE, binary, field references
  }
  return int(rc);
}

int toText(ValueProp* s, ValueProp* t, std::uint16_t handle) {
  if (s->type == kVTText) return setText(t, VPtext(s) ? VPtext(s) : "");
  char buffer[256] = {};
  // The formatter may clear this flag but the value's earlier mark also counts: a source already
  // marked kVPFormatBack starts at 0.
  DWORD flag = (s->flags & kVPFormatBack) ? 0 : 1;
  if (int rc = scalarText(s, handle, buffer, &flag)) return rc;
  if (flag == 0) t->flags |= kVPFormatBack;
  return setText(t, buffer);
}

// The target's data is written only after a successful parse, so a parse error leaves it as the
// caller prepared it. The result is the parser's own code, except for a byte out of range or a
// type that cannot be parsed.
int fromText(const char* text, ValueProp* t, std::uint32_t type, std::uint16_t handle, HWND context) {
  DWORD rc = 0;
  switch (type) {
    case kVTLogical: {
      WORD b = 0;
      rc = ParseBool(&b, context, text, handle);
      if (!rc) VPset<std::int32_t>(t, b ? 1 : 0);
      break;
    }
    case kVTShort: {
      SHORT v = 0;
      rc = ParseShortInt(&v, context, text, handle);
      if (!rc) VPset<std::int16_t>(t, v);
      break;
    }
    case kVTByte: {
      SHORT v = 0;
      rc = ParseShortInt(&v, context, text, handle);
      // A byte is parsed as a short and narrowed here: "300" parses well as 300 and is then
      // refused, where a plain cast would store 44.
      if (!rc && (v < 0 || v > 255)) return kVPOutOfRange;
      if (!rc) VPset<std::uint8_t>(t, std::uint8_t(v));
      break;
    }
    case kVTLong: {
      LONG v = 0;
      rc = ParseLongInt(&v, context, text, handle);
      if (!rc) VPset<std::int32_t>(t, v);
      break;
    }
    case kVTNumber: {
      double v = 0;
      rc = ParseDouble(&v, context, text, handle);
      if (!rc) VPset(t, v);
      break;
    }
    case kVTNumber5: {
      double v = 0;
      rc = ParseLongDouble(&v, context, text, handle);
      if (!rc) VPset(t, v);
      break;
    }
    case kVTDate: {
      LONG v = 0;
      rc = ParseDate(&v, context, text, handle);
      if (!rc) VPset<std::int32_t>(t, v);
      break;
    }
    case kVTTime: {
      LONG v = 0;
      rc = ParseTime(&v, context, text, handle);
      if (!rc) VPset<std::int32_t>(t, v);
      break;
    }
    case kVTTimestamp: {
      double v = 0;
      rc = ParseTimeStamp(&v, context, text, handle);
      if (!rc) VPset(t, v);
      break;
    }
    case kVTPoint: {
      POINT p{};
      rc = ParseLongPoint(&p, context, text);
      if (!rc) {
        VPset<std::int32_t>(t, std::int32_t(p.x));
        const std::int32_t y = std::int32_t(p.y);
        std::memcpy(t->data + 4, &y, 4);
      }
      break;
    }
    case kVTFormat: {
      WORD h = 0;
      rc = FmtStr2Hdl(context, text, nullptr, &h, FALSE);
      if (!rc) VPset<std::uint16_t>(t, h);
      break;
    }
    default: return kUIRefused;
  }
  return int(rc);
}

// Number to the integer types, with their range checks.
int numberTo(double v, ValueProp* t, std::uint32_t type, std::uint32_t sourceType) {
  // An integer source already fits in 32 bits, so for long and time targets only a floating source
  // needs the range check.
  const bool real = isNumberType(sourceType);
  switch (type) {
    case kVTLogical: VPset<std::int32_t>(t, v != 0.0); return 0;
    case kVTShort:
      // The range is checked before truncation, since converting a double that does not fit to an
      // integer type is undefined in C++.
      if (!inRange<double>(v, -32768.0, 32767.0)) return kVPOutOfRange;
      VPset<std::int16_t>(t, std::int16_t(std::trunc(v)));
      return 0;
    case kVTLong:
    case kVTDate:
    case kVTTime:
      if (type != kVTDate && real && !inRange<double>(v, -2147483648.0, 2147483647.0)) return kVPOutOfRange;
      if (type == kVTDate && !inRange<double>(v, -2147483648.0, 2147483647.0)) return kVPOutOfRange;
      VPset<std::int32_t>(t, std::int32_t(std::trunc(v)));
      return 0;
    case kVTByte:
      // A negative number is out of range however small; a fraction below 256 truncates.
      if (std::isnan(v) || v < 0.0 || v >= 256.0) return kVPOutOfRange;
      VPset<std::uint8_t>(t, std::uint8_t(std::trunc(v)));
      return 0;
    case kVTNumber:
      // From this source type, a nonzero magnitude must lie within the normal range of a double.
      // Zero is let through separately because it is below the lower limit, while denormals,
      // infinities and NaN are refused.
      if (sourceType == kVTNumber5 && v != 0.0 &&
          !(std::fabs(v) >= 2.2250738585072014e-308 && std::fabs(v) <= 1.7976931348623157e+308))
        return kVPOutOfRange;
      VPset(t, v);
      return 0;
    case kVTNumber5: VPset(t, v); return 0;
    case kVTTimestamp:
      if (sourceType == kVTNumber5 && v != 0.0 &&
          !(std::fabs(v) >= 2.2250738585072014e-308 && std::fabs(v) <= 1.7976931348623157e+308))
        return kVPOutOfRange;
      if (sourceType == kVTDate || sourceType == kVTTime) return kUIRefused;  // handled by the caller
      VPset(t, v);
      return 0;
    default: return kUIRefused;
  }
}

// The memo functions are held as a copy, and the flag tells whether they were set. Until then
// memoCalls gives null and the memo conversions return kUIRefused.
PRmemoCalls gMemoCalls{};
bool gHaveMemoCalls = false;
const PRmemoCalls* memoCalls() { return gHaveMemoCalls ? &gMemoCalls : nullptr; }

RichTextStore* storeOf(const ValueProp* v) { return VPget<RichTextStore*>(v); }

// The text of a memo value's store, at most limit characters (-1: the whole text), as an owned
// copy; an empty memo gives an empty text.
int memoText(const ValueProp* s, std::int32_t limit, char** out) {
  *out = nullptr;
  // On success the caller owns *out and must free it; on failure *out stays null, so freeing it
  // anyway does no harm.
  const PRmemoCalls* m = memoCalls();
  if (!m) return kUIRefused;
  RichTextStore* store = storeOf(s);
  std::int32_t n = store ? m->size(store) : 0;
  if (n < 0) n = 0;
  if (limit >= 0 && n > limit) n = limit;
  char* text = static_cast<char*>(std::malloc(std::size_t(n) + 1));
  if (!text) return kUIOutOfMemory;
  text[0] = 0;
  // The length passed in counts the terminator too: for 5 characters the buffer and this value are
  // both 6.
  std::int32_t length = n + 1;
  if (store && n)
    if (int rc = m->toText(store, text, &length)) {
      std::free(text);
      return rc;
    }
  *out = text;
  return 0;
}

// The target becomes a new owned store holding the text (none: empty).
int setMemo(ValueProp* t, const char* text) {
  const PRmemoCalls* m = memoCalls();
  if (!m) return kUIRefused;
  RichTextStore* store = nullptr;
  // The store is handed to the target only once it is filled; if filling fails it is closed here
  // and the target's data is left alone.
  if (int rc = m->load(nullptr, 7, 0, 0, &store, nullptr)) return rc;
  if (text && *text)
    if (int rc = m->fromText(store, text, -1)) {
      m->close(store);
      return rc;
    }
  VPset(t, store);
  t->flags |= kVPOwns;
  return 0;
}

}  // namespace
}  // namespace objsvc

using namespace objsvc;

// The table is copied, so the caller's structure need not outlive the call. Passing null withdraws
// the functions, after which FreeValueProp no longer closes memo stores.
void PRsetMemoCalls(const PRmemoCalls* calls) {
  gHaveMemoCalls = calls != nullptr;
  gMemoCalls = calls ? *calls : PRmemoCalls{};
}
const PRmemoCalls* PRmemoCallsOf() { return memoCalls(); }

// A null argument allocates a value on the heap, anything else is cleared in place. Clearing
// releases nothing, so a value that owns data must go through FreeValueProp instead.
ValueProp* NewValueProp(ValueProp* v) {
  if (!v) v = static_cast<ValueProp*>(std::calloc(1, sizeof(ValueProp)));
  if (v) std::memset(v, 0, sizeof *v);
  return v;
}

ValueFormat* NewValueFormat(ValueFormat* f) {
  if (!f) f = static_cast<ValueFormat*>(std::calloc(1, sizeof(ValueFormat)));
  if (f) std::memset(f, 0, sizeof *f);
  return f;
}

// Releases what the value points to if it owns it, then zeroes the value. The structure itself is
// not freed. Since the owner flag is gone afterwards, a second call has nothing left to release.
void FreeValueProp(ValueProp* v) {
  if (!v) return;
  if (v->flags & kVPOwns) {
    switch (v->type) {
      case kVTText: std::free(VPtext(v)); break;
      case kVTGraphic: Bitmap_free(VPget<BitmapRec*>(v)); break;
      case kVTBinary: Blob_free(VPget<Blob*>(v)); break;
      case kVTMemo:
        // Closing a store needs the memo functions, so they have to stay set for as long as owned
        // memos exist.
        if (storeOf(v) && memoCalls()) memoCalls()->close(storeOf(v));
        break;
      case kVTOle: KillOLE2(VPget<OLE2STORAGE*>(v)); break;
      default: break;
    }
  }
  NewValueProp(v);
}

// Pointer types give the pointer they hold and scalars the address of their bytes. Text can give
// either: the characters, or with textByPointer 0 the address of the field that holds the pointer.
void* ValuePropData(ValueProp* v, int textByPointer) {
  switch (v->type) {
    case kVTText: return textByPointer ? static_cast<void*>(VPtext(v)) : static_cast<void*>(v->data);
    case kVTMemo:
    case kVTGraphic:
    case kVTOle:
    case kVTBinary: return VPget<void*>(v);
    default: return v->data;
  }
}

// Fills t from scratch, so its old contents must have been released before. s and t must be
// different values. Whatever the result, t has been initialised and can be passed to
// FreeValueProp.
int ConvertValueProp(ValueProp* s, ValueProp* t, std::uint32_t type, std::uint32_t format, HWND context) {
  // This marks the source itself, which is why it is not const: a text or memo with a null pointer
  // counts as blank from here on, and the target inherits the flag.
  if ((s->type == kVTText || s->type == kVTMemo) && !VPget<void*>(s)) s->flags |= kVPBlank;
  // For an equal type the bytes are taken over at once, so point, format and field cases below
  // need only report success. Text and memo replace the copied pointer with a duplicate of their
  // own.
  if (type == s->type)
    std::memcpy(t, s, sizeof *t);
  else
    std::memset(t, 0, sizeof *t);
  t->type = type;
  // The target starts without ownership, since any pointer copied above still belongs to the
  // source. Each branch that allocates sets kVPOwns again.
  t->flags = s->flags & ~(kVPOwns | kVPShared);
  // An empty source skips all parsing and formatting. As text it reads as a loaded string if
  // marked kVPError or kVPNA, the error mark winning when both are set, and as "" otherwise.
  if (s->flags & kVPEmpty) {
    std::memset(t->data, 0, sizeof t->data);
    if (type == kVTText) {
      char text[64] = {};
      if (s->flags & kVPError)
        loadString(3125, text, sizeof text);
      else if (s->flags & kVPNA)
        loadString(3126, text, sizeof text);
      return setText(t, text);
    }
    if (type == kVTOle) t->flags |= kVPBlank;
    if (type == kVTMemo) return setMemo(t, nullptr);
    return 0;
  }
  const std::uint16_t handle = chooseFormat(s, type, format);
  if (s->type == kVTMemo && type != kVTMemo) {
    // The memo's text stands for it: the whole text as a text, else its first 256 characters
    // taken as a text source. An empty memo gives a blank.
    char* text = nullptr;
    if (int rc = memoText(s, type == kVTText ? -1 : 256, &text)) return rc;
    if (!*text) t->flags |= kVPBlank;
    if (type == kVTText) {
      // The buffer from memoText is handed over as it is, without a second copy.
      VPset(t, text);
      t->flags |= kVPOwns;
      return 0;
    }
    if (!*text) {
      std::free(text);
      return 0;
    }
    // A temporary text value borrows the memo's formats and flags, and the call below converts it
    // like any other text. The recursion ends there because its type is no longer memo.
    ValueProp source = *s;
    source.type = kVTText;
    // Ownership is forced on so that FreeValueProp below releases the text buffer. The memo's
    // store is not affected, as the pointer has been replaced and the type is text.
    source.flags = (s->flags & ~kVPShared) | kVPOwns;
    VPset(&source, text);
    const int rc = ConvertValueProp(&source, t, type, format, context);
    FreeValueProp(&source);
    return rc;
  }
  double number = 0;
  const bool isNumber = numberOf(s, &number);
  switch (type) {
    case kVTNone: return s->type == kVTNone ? 0 : kUIRefused;
    case kVTText:
      if (s->type == kVTText) return setText(t, VPtext(s));
      return toText(s, t, handle);
    case kVTLogical:
    case kVTShort:
    case kVTLong:
    case kVTByte:
    case kVTNumber:
    case kVTNumber5:
    case kVTDate:
    case kVTTime:
    case kVTTimestamp: {
      if (s->type == kVTText) return fromText(VPtext(s), t, type, handle, context);
      if (s->type == kVTPoint && type == kVTLogical) {
        std::int32_t y;
        std::memcpy(&y, s->data + 4, 4);
        // A point is true only when both coordinates are nonzero: (5, 0) gives 0 and (5, 7) gives
        // 1.
        VPset<std::int32_t>(t, VPget<std::int32_t>(s) != 0 && y != 0);
        return 0;
      }
      if (!isNumber) return type == s->type ? 0 : kUIRefused;
      if (type == kVTTimestamp && (s->type == kVTDate || s->type == kVTTime)) {
        // Not built: the engine's date-encoding call that combines a date with a fixed time.
        return kUIRefused;
      }
      if (type == kVTDate && s->type == kVTTimestamp) return kUIRefused;  // the engine's split
      if (type == kVTTime && s->type == kVTTimestamp) return kUIRefused;
      // The eight bytes move unchanged, so the number is the timestamp's raw value and no range
      // check applies.
      if ((type == kVTNumber || type == kVTNumber5) && s->type == kVTTimestamp) {
        std::memcpy(t->data, s->data, 8);
        return 0;
      }
      return numberTo(number, t, type, s->type);
    }
    case kVTPoint:
      if (s->type == kVTText) return fromText(VPtext(s), t, type, handle, context);
      return s->type == kVTPoint ? 0 : kUIRefused;
    case kVTFormat:
      if (s->type == kVTText) return fromText(VPtext(s), t, type, handle, context);
      return s->type == kVTFormat ? 0 : kUIRefused;
    case kVTField: return s->type == kVTField ? 0 : kUIRefused;
    case kVTMemo: {
      if (s->type == kVTMemo) {
        // A memo is duplicated.
        VPset<void*>(t, nullptr);
        // The pointer copied from the source has just been cleared, so a refusal or a failed
        // duplicate does not leave the target pointing at the source's store.
        if (!memoCalls()) return kUIRefused;
        RichTextStore* copy = nullptr;
        if (int rc = memoCalls()->duplicate(storeOf(s), &copy)) return rc;
        VPset(t, copy);
        t->flags |= kVPOwns;
        return 0;
      }
      if (s->type == kVTText) return setMemo(t, VPtext(s));
      // Other types reach a memo through a temporary text. Its kVPFormatBack mark has to be
      // carried over by hand before the temporary is freed.
      ValueProp text;
      NewValueProp(&text);
      int rc = toText(s, &text, handle);
      if (!rc) rc = setMemo(t, VPtext(&text));
      if (text.flags & kVPFormatBack) t->flags |= kVPFormatBack;
      FreeValueProp(&text);
      return rc;
    }
    case kVTOle:
      // Only a null or empty text can become an OLE value, and it becomes a blank one.
      if (s->type == kVTText && (!VPtext(s) || !*VPtext(s))) {
        VPset<void*>(t, nullptr);
        t->flags |= kVPBlank;
        return 0;
      }
      return kUIRefused;
    default:
      // Not built: graphic and binary values need bitmaps and blobs.
      return kUIRefused;
  }
}

// The buffer must have room for 256 characters. -1 means there is no scalar text to give: the
// value is empty, blank, or of a type such as text or memo. Any other nonzero result is the
// formatter's error, with the text emptied.
int ValuePropScalarText(const ValueProp* s, std::uint32_t format, char* text) {
  text[0] = 0;
  if (s->flags & (kVPEmpty | kVPBlank)) return -1;
  DWORD flag = (s->flags & kVPFormatBack) ? 0 : 1;
  const int rc = scalarText(s, chooseFormat(s, kVTText, format), text, &flag);
  if (rc == kUIRefused) return -1;
  if (rc) text[0] = 0;
  return rc;
}

// Several engine types share one value type, so the way back through ValType2DB need not return
// the original: 13 becomes kVTLong, which maps to 6, and subtype 22 of type 3 becomes a memo,
// which maps to subtype 24.
std::uint32_t DB2valType(int engineType, int subType) {
  switch (engineType) {
    case 1: return kVTText;
    case 2: return kVTDate;
    case 3:
      if (subType == 22 || subType == 24) return kVTMemo;
      if (subType == 23 || subType == 28) return kVTBinary;
      if (subType == 25 || subType == 27) return kVTOle;
      if (subType == 26) return kVTGraphic;
      return 0;
    case 4: return kVTLogical;
    case 5:
    case 12: return kVTShort;
    case 6:
    case 13: return kVTLong;
    case 7:
    case 8: return kVTNumber;
    case 9:
    case 15: return kVTBinary;
    case 10: return kVTTime;
    case 11: return kVTTimestamp;
    case 14: return kVTNumber5;
    default: return 0;
  }
}

// The subtype is nonzero only for the four kinds stored under engine type 3. A result of 0 means
// the value type has no engine type.
int ValType2DB(std::uint32_t t, int* sub) {
  *sub = 0;
  switch (t) {
    case kVTLogical: return 4;
    case kVTShort: return 5;
    case kVTLong: return 6;
    case kVTNumber: return 7;
    case kVTNumber5: return 14;
    case kVTDate: return 2;
    case kVTTime: return 10;
    case kVTText: return 1;
    case kVTMemo: *sub = 24; return 3;
    case kVTGraphic: *sub = 26; return 3;
    case kVTOle: *sub = 25; return 3;
    case kVTTimestamp: return 11;
    case kVTBinary: *sub = 23; return 3;
    default: return 0;
  }
}

// The type decides how many bytes are read from b, so b must hold at least that many; text must
// end in a zero. v is cleared without releasing what it held.
void PRbufferToValueProp(std::uint32_t type, ValueProp* v, const void* b) {
  NewValueProp(v);
  v->type = type;
  switch (type) {
    case 1:
    case 3:
    case 6:
    case 7: std::memcpy(v->data, b, 4); break;
    case 2:
    case 16: std::memcpy(v->data, b, 2); break;
    case 4:
    case 5:
    case 15: std::memcpy(v->data, b, 8); break;
    case 8:
      // Text is duplicated, so the value does not depend on the caller's buffer afterwards.
      VPset(v, heapCopy(static_cast<const char*>(b)));
      v->flags = kVPOwns;
      break;
    case 12: std::memcpy(v->data, b, 8); break;
    case 13: std::memcpy(v->data, b, 1); break;
    case 0: break;
    default: v->type = kVTUnsupported; break;
  }
}

int PRvaluePropToBuffer(const ValueProp* v, void* b) {
  auto* out = static_cast<std::uint8_t*>(b);
  // The first byte is cleared before the type is looked at, so even a refused value writes one
  // byte to the buffer.
  out[0] = 0;
  switch (v->type) {
    case 1:
    case 3:
    case 6:
    case 7: std::memcpy(out, v->data, 4); return 0;
    case 2:
    case 16: std::memcpy(out, v->data, 2); return 0;
    case 4:
    case 5:
    case 15:
    case 12: std::memcpy(out, v->data, 8); return 0;
    // Text needs a buffer of 256 bytes whatever its length; 300 characters are cut to 255 and the
    // terminator.
    case 8: std::snprintf(reinterpret_cast<char*>(out), 256, "%s", VPtext(v) ? VPtext(v) : ""); return 0;
    case 13: std::memcpy(out, v->data, 1); return 0;
    case 0: return 0;
    default: return kUIRefused;
  }
}

int PRequalValue(const ValueProp* a, const ValueProp* b) {
  if (a->type != b->type) return 0;
  switch (a->type) {
    case 0: return 1;
    case 1:
    case 3:
    case 6:
    case 7: return std::memcmp(a->data, b->data, 4) == 0;
    case 2:
    case 16: return std::memcmp(a->data, b->data, 2) == 0;
    case 4:
    case 5:
    case 12:
    case 15: return std::memcmp(a->data, b->data, 8) == 0;
    case 13: return a->data[0] == b->data[0];
    case 8: {
      // A null text equals an empty one.
      const char* x = VPtext(a) ? VPtext(a) : "";
      const char* y = VPtext(b) ? VPtext(b) : "";
      return std::strcmp(x, y) == 0;
    }
    case 9: {
      // Memos compare as their texts.
      char* x = nullptr;
      char* y = nullptr;
      // If either memo cannot be read the two count as unequal. The second read is skipped after a
      // failed first one, leaving y null for the free below.
      const bool read = memoText(a, -1, &x) == 0 && memoText(b, -1, &y) == 0;
      const bool equal = read && std::strcmp(x, y) == 0;
      std::free(x);
      std::free(y);
      return equal;
    }
    case 17:
      // Not built: field bindings compare through the forms engine.
      return 0;
    // These types have no comparison, so even a value compared with itself gives 0.
    case 10:
    case 11:
    case 14:
    case 18:
    case 20: return 0;
    default: return 1;
  }
}

// Different types are compared in both directions, because one may succeed where the other fails:
// a number formatted as "5" does not match the text "5.0", but that text parsed as a number may
// match.
int PRequalVPconvert(ValueProp* a, ValueProp* b, std::uint32_t format) {
  if (a->type == b->type) return PRequalValue(a, b);
  ValueProp t;
  bool equal = false;
  if (ConvertValueProp(a, &t, b->type, format, nullptr) == 0) equal = PRequalValue(&t, b);
  // The first result has to be released before t is used again, since ConvertValueProp overwrites
  // its target without freeing it.
  FreeValueProp(&t);
  if (equal) return 1;
  if (ConvertValueProp(b, &t, a->type, format, nullptr) == 0) equal = PRequalValue(a, &t);
  FreeValueProp(&t);
  return equal;
}

// An owned text or memo is duplicated and both values stay owners. In the other cases the bytes
// are copied and ownership moves: the target keeps kVPOwns if it was set, and the source goes on
// pointing at the data without owning it.
int PRcloneValueProp(ValueProp* target, ValueProp* source) {
  if ((source->type == kVTText || source->type == kVTMemo) && (source->flags & kVPOwns) &&
      !(source->flags & kVPShared))
    return ConvertValueProp(source, target, source->type, 0, nullptr);
  std::memcpy(target, source, sizeof *target);
  source->flags &= ~(kVPOwns | kVPShared);
  target->flags &= ~kVPShared;
  return 0;
}

int PRgetValueAsText(ValueProp* v, char* buffer, int size) {
  if (size > 0) buffer[0] = 0;
  if (!v) return kUIRefused;
  // A text is copied straight out, cut to size - 1 characters. An empty one takes the conversion
  // below instead, which supplies the string for error and unavailable values.
  if (v->type == kVTText && !(v->flags & kVPEmpty)) {
    std::snprintf(buffer, size_t(size), "%s", VPtext(v) ? VPtext(v) : "");
    return 0;
  }
  ValueProp t;
  const int rc = ConvertValueProp(v, &t, kVTText, 0, nullptr);
  if (!rc) std::snprintf(buffer, size_t(size), "%s", VPtext(&t) ? VPtext(&t) : "");
  FreeValueProp(&t);
  return rc;
}

void PRblankToZero(ValueProp* v) {
  // Only types 2 to 5 turn into a zero; a blank of another type stays blank.
  if ((v->flags & kVPBlank) && v->type >= 2 && v->type <= 5) {
    std::memset(v->data, 0, sizeof v->data);
    v->flags &= ~kVPBlank;
  }
}

namespace {
// Text is left out although it holds a pointer too, because its characters are stored along with
// the value.
bool storesPointer(std::uint32_t t) { return t == kVTMemo || t == kVTGraphic || t == kVTOle || t == kVTBinary; }
}  // namespace

// The block is the value's own structure followed, for a text, by its characters without a
// terminator. "abc" takes sizeof(ValueProp) + 3 bytes. PRreadValuePropMem relies on this layout.
int PRwriteValuePropMem(std::uint8_t* block, std::uint32_t room, const ValueProp* v, std::uint32_t* bytes) {
  *bytes = 0;
  // A stored value holds no pointer: values that point elsewhere are refused.
  if (storesPointer(v->type) || v->type == kVTField) return kUIRefused;
  ValueProp image = *v;
  std::uint32_t length = 0;
  if (v->type == kVTText) {
    if (!VPtext(v)) return kUIRefused;
    length = std::uint32_t(std::strlen(VPtext(v)));
    // The pointer in the image is wiped and its place used for the length, so no memory address
    // reaches the block.
    std::memset(image.data, 0, sizeof image.data);
    std::memcpy(image.data, &length, 4);
  }
  if (room < sizeof image + length) return kUIRefused;
  std::memcpy(block, &image, sizeof image);
  if (length) std::memcpy(block + sizeof image, VPtext(v), length);
  *bytes = std::uint32_t(sizeof image) + length;
  return 0;
}

int PRreadValuePropMem(const std::uint8_t* block, std::uint32_t size, ValueProp* v, std::uint32_t* bytes) {
  NewValueProp(v);
  *bytes = 0;
  if (size < sizeof(ValueProp)) return 33042;
  std::memcpy(v, block, sizeof *v);
  *bytes = sizeof *v;
  // The stored flags describe the writer's memory. They are dropped before anything else, or
  // FreeValueProp could release a pointer that was merely read in.
  v->flags &= ~(kVPOwns | kVPShared);
  if (v->type == kVTText) {
    std::uint32_t n;
    std::memcpy(&n, v->data, 4);
    // The stored length is checked against the bytes that follow the structure. The subtraction
    // cannot wrap, as size was found to be at least sizeof(ValueProp) above.
    if (n > size - sizeof *v) {
      NewValueProp(v);
      v->flags = kVPBlank;
      return 33042;
    }
    // The extra zeroed byte supplies the terminator that the block does not store.
    char* text = static_cast<char*>(std::calloc(1, n + 1));
    if (!text) {
      NewValueProp(v);
      v->flags = kVPBlank;
      return kUIOutOfMemory;
    }
    std::memcpy(text, block + sizeof *v, n);
    // The data still holds the stored length, which must go before the pointer takes its place.
    std::memset(v->data, 0, sizeof v->data);
    VPset(v, text);
    v->flags |= kVPOwns;
    *bytes += n;
  } else if (storesPointer(v->type) || v->type == kVTField) {
    // A stored pointer means nothing here: the value reads as blank.
    std::memset(v->data, 0, sizeof v->data);
    // The type survives, but all other flags are replaced by the blank mark.
    v->flags = kVPBlank;
  }
  return 0;
}

int PRwriteValueProp(HANDLE file, const ValueProp* v, std::uint32_t* bytes) {
  std::uint8_t block[sizeof(ValueProp) + 65536];
  const std::uint32_t length = v->type == kVTText && VPtext(v) ? std::uint32_t(std::strlen(VPtext(v))) : 0;
  // Longer text would not fit the fixed block. PRreadValueProp has the same limit, so what is
  // written here can be read back.
  if (length > 65536) return kUIRefused;
  std::uint32_t n = 0;
  if (int rc = PRwriteValuePropMem(block, sizeof block, v, &n)) return rc;
  DWORD done = 0;
  // The structure goes out first and the characters in a second write, matching the two reads of
  // PRreadValueProp. If the second write fails, the first part is already in the file and counted
  // in *bytes.
  if (!WriteFile(file, block, sizeof(ValueProp), &done, nullptr) || done != sizeof(ValueProp)) return 33044;
  *bytes = done;
  if (n > sizeof(ValueProp)) {
    if (!WriteFile(file, block + sizeof(ValueProp), n - DWORD(sizeof(ValueProp)), &done, nullptr) ||
        done != n - sizeof(ValueProp))
      return kUIRefused;
    *bytes += done;
  }
  return 0;
}

int PRreadValueProp(HANDLE file, ValueProp* v, std::uint32_t* bytes) {
  NewValueProp(v);
  *bytes = 0;
  ValueProp image;
  DWORD done = 0;
  if (!ReadFile(file, &image, sizeof image, &done, nullptr) || done != sizeof image) {
    v->flags = kVPBlank;
    return 33042;
  }
  std::uint32_t n = 0;
  // The structure is read alone first because it holds the length of the text that follows.
  if (image.type == kVTText) std::memcpy(&n, image.data, 4);
  // The length comes from the file and decides how much is read into the fixed block, so it is
  // limited before the second read.
  if (n > 65536) {
    v->flags = kVPBlank;
    return 33042;
  }
  std::uint8_t block[sizeof(ValueProp) + 65536];
  std::memcpy(block, &image, sizeof image);
  if (n && (!ReadFile(file, block + sizeof image, n, &done, nullptr) || done != n)) {
    v->flags = kVPBlank;
    return 33042;
  }
  // The two parts now lie together as in a memory block, and the shared reader drops the stored
  // flags and builds the text.
  return PRreadValuePropMem(block, std::uint32_t(sizeof image) + n, v, bytes);
}

// Owned texts are duplicated, while other items are copied as bytes without ownership. Those still
// point at the source's data, so the source list has to outlive the copy.
int PRcloneListProp(PRlistValue* target, const PRlistValue* source) {
  std::memset(target, 0, sizeof *target);
  if (!source->count || !source->items) return 0;
  target->items = static_cast<ValueProp*>(std::calloc(source->count, sizeof(ValueProp)));
  if (!target->items) return kUIOutOfMemory;
  for (std::uint32_t i = 0; i < source->count; ++i) {
    ValueProp item = source->items[i];
    item.flags |= kVPShared;  // the source keeps its own data
    if (source->items[i].type == kVTText && (source->items[i].flags & kVPOwns))
      ConvertValueProp(&item, &target->items[i], kVTText, 0, nullptr);
    else
      target->items[i] = source->items[i], target->items[i].flags &= ~kVPOwns;
  }
  target->count = source->count;
  target->current = source->current;
  // The current position counts from 1, with 0 for none: a position of 3 selects items[2]. A
  // position past the end leaves currentCopy zeroed.
  if (target->current && target->current <= target->count) {
    target->currentCopy = target->items[target->current - 1];
    // The copy borrows the item's pointer, so without this both would release the same data.
    target->currentCopy.flags &= ~kVPOwns;
  }
  return 0;
}

// Each item is released before the array that holds it. The list structure itself stays with the
// caller, emptied and ready for use again.
void PRfreeListProp(PRlistValue* list) {
  for (std::uint32_t i = 0; list->items && i < list->count; ++i) FreeValueProp(&list->items[i]);
  std::free(list->items);
  list->items = nullptr;
  list->count = list->current = 0;
  // This is cleared and not passed to FreeValueProp, since its data belonged to one of the items
  // just released.
  std::memset(&list->currentCopy, 0, sizeof list->currentCopy);
}
