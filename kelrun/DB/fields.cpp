// Record access of a TCursor: field numbers and names, field values read into script values and
// stored from them, and record copies between cursors.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "coresvc/blob.h"
#include "DB/engine.h"
#include "DB/args.h"
#include "DB/keldb.h"
#include "RTL/record.h"
#include "RTL/strprocs.h"
#include "coresvc/bitmap.h"
#include "kelrun/RTL/olevalue.h"

namespace keldb {

namespace {

// A stored picture field whose bytes hold no picture.
constexpr int kNoPicture = 36358;
// The engine's answer when a blob was read from a stored record that changed meanwhile.
constexpr int kBlobChanged = 13058;
// The link's notice state bit under which a field put skips the field's validity check.
constexpr DWORD kPutUnchecked = 0x0100;

// A script value in local storage, destroyed when it goes out of scope.
// Whether a link's texts are kept in its table's character set (converted to and from ANSI).
bool translatesText(const TableLink* link) { return link->languageDriver && !(link->linkOptions & TLO_ANSI_NAMES); }

bool isDbase(const TableLink* link) { return strcasecmp(link->tableType, "DBASE") == 0; }
// The form of a link's OLE field bytes: a dBASE table keeps its own layout.
int oleFieldForm(const TableLink* link) { return isDbase(link) ? kelOleFieldDbase : kelOleFieldNative; }

bool numberOf(kelDatum* value, double* out) {
  Temp n(kelInitNumber);
  kelAssign(n.v(), value, 0);
  if (!kelIsPlainAssigned(n.v())) return false;
  *out = static_cast<kelNumber*>(n.v())->value;
  return true;
}
}  // namespace

WORD CursorObj::fieldCount() const { return link ? link->cursorProps.fields : 0; }

// The field a value names: a String or Memo by name, a SmallInt, LongInt, Number or Currency by
// number (a Number truncated); an unassigned or blank value names none. With report, a name no
// field has gives 35090, a number outside the fields 35091 and a value of another class 34837.
// anyNumber takes every value that converts to a number (fieldNo does).
WORD CursorObj::fieldNumber(kelDatum* field, bool report, bool anyNumber) {
  kelDatum* f = kelResolveOperand(field);
  if (!kelIsAssigned(f) || kelIsBlank(f)) return 0;
  const char* table = link && link->tableName ? link->tableName : tableName.c_str();
  if (f->classId == kelClassString || f->classId == kelClassMemo) {
    Temp s(kelInitString);
    kelAssign(s.v(), f, 0);
    const WORD n = FMfieldNumber(link, kelTextOf(s.v()), 1);
    if (!n && report) kelWarnCode2(kMsgClass, kNoFieldName, kelTextOf(s.v()), table);
    return n;
  }
  const bool numeric = f->classId == kelClassSmallInt || f->classId == kelClassLongInt ||
                       f->classId == kelClassNumber || f->classId == kelClassCurrency;
  double d = 0;
  bool converted = false;
  if (numeric || anyNumber) {
    try {
      converted = numberOf(f, &d);
    } catch (const kelScriptError&) {
      converted = false;
    }
  }
  if (!converted || d < -2147483648.0 || d > 2147483647.0) {
    if (report) kelWarnConversion(f, kelClassSmallInt);
    return 0;
  }
  const std::int32_t k = std::int32_t(d);
  if (k < 1 || k > fieldCount()) {
    if (report) kelWarnCodeNumberText(kMsgClass, kNoFieldNumber, k, table);
    return 0;
  }
  return WORD(k);
}

// A value that the target's class does not take fails the read with 35158 instead of ending the
// script with the conversion's error.
int CursorObj::readField(WORD n, kelDatum* target) {
  try {
    return readFieldInto(n, target);
  } catch (const kelScriptError&) {
    return kCannotGetValue;
  }
}

int CursorObj::readFieldInto(WORD n, kelDatum* target) {
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  if (!d || n > fieldCount()) return 35156;
  if (!isNew && !hasRecordForRead()) return kReadNonexistent;
  BYTE* rec = link->recordBuffer;
  WORD blank = 0;
  int r = 0;
  auto finish = [&](kelDatum* v) {
    if (blank & 1) kelSetToBlankValue(v);
    kelAssign(target, v, 0);
  };
  switch (d->type) {
    case ZQE_FLD_ALPHA: {
      std::vector<char> text(std::size_t(d->length) + 2u, '\0');
      r = FPgetField(link, n, rec, text.data(), &blank);
      if (r) return r;
      Temp s(kelInitString);
      kelAssignString(s.v(), text.data());
      finish(s.v());
      return 0;
    }
    case ZQE_FLD_SHORT: {
      SHORT x = 0;
      r = FPgetField(link, n, rec, &x, &blank);
      if (r) return r;
      Temp s(kelInitSmallInt);
      kelAssignLong(s.v(), x);
      finish(s.v());
      return 0;
    }
    case ZQE_FLD_LONG:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG: {
      LONG x = 0;
      if (d->type == ZQE_FLD_USHORT) {
        WORD w = 0;
        r = FPgetField(link, n, rec, &w, &blank);
        x = w;
      } else {
        r = FPgetField(link, n, rec, &x, &blank);
      }
      if (r) return r;
      Temp s(kelInitLongInt);
      kelAssignLong(s.v(), x);
      finish(s.v());
      return 0;
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
    case ZQE_FLD_FLOATIEEE: {
      double x = 0;
      r = FPgetField(link, n, rec, &x, &blank);
      if (r) return r;
      Temp s(d->subType == ZQE_SUB_MONEY ? kelInitCurrency : kelInitNumber);
      kelAssignDouble(s.v(), x);
      finish(s.v());
      return 0;
    }
    case ZQE_FLD_LOGICAL: {
      SHORT x = 0;
      r = FPgetField(link, n, rec, &x, &blank);
      if (r) return r;
      Temp s(kelInitLogical);
      kelAssignLong(s.v(), x ? 1 : 0);
      finish(s.v());
      return 0;
    }
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME: {
      LONG x = 0;
      r = FPgetField(link, n, rec, &x, &blank);
      if (r) return r;
      Temp s(d->type == ZQE_FLD_DATE ? kelInitDate : kelInitTime);
      static_cast<kelDate*>(s.v())->value = x;
      kelSetPlainAssigned(s.v());
      finish(s.v());
      return 0;
    }
    case ZQE_FLD_TIMESTAMP: {
      double x = 0;
      r = FPgetField(link, n, rec, &x, &blank);
      if (r) return r;
      Temp s(kelInitDateTime);
      static_cast<kelDateTime*>(s.v())->value = x;
      kelSetPlainAssigned(s.v());
      finish(s.v());
      return 0;
    }
    case ZQE_FLD_BLOB: return readBlob(n, d, target);
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES: {
      // The bytes as a Binary: a bytes field all its size, a varbytes field its stored length.
      std::vector<BYTE> bytes(std::size_t(d->length) + 2u, 0);
      r = FPgetField(link, n, rec, bytes.data(), &blank);
      if (r) return r;
      Temp b(kelInitBinary);
      if (blank & 1) {
        kelSetToBlankValue(b.v());
      } else {
        const BYTE* p = bytes.data();
        std::size_t size = d->length;
        if (d->type == ZQE_FLD_VARBYTES) {
          WORD stored = 0;
          std::memcpy(&stored, p, 2);
          size = std::min<std::size_t>(stored, d->length >= 2 ? d->length - 2u : 0u);
          p += 2;
        }
        if (!fillBinary(b.v(), p, size)) return kNoMemory;
      }
      kelAssign(target, b.v(), 0);
      return 0;
    }
    default:
      // A field of a type without a value class (the engine's unknown type).
      return 35158;
  }
}

// A Binary value over a copy of the bytes.
bool CursorObj::fillBinary(kelDatum* v, const void* bytes, std::size_t size) {
  Blob* blob = Blob_newOfSize(DWORD(size));
  if (!blob) return false;
  if (size) {
    void* p = GlobalLock(blob->memory);
    if (!p) {
      Blob_free(blob);
      return false;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(blob->memory);
  }
  if (!kelAttachBinaryRecord(static_cast<kelBinary*>(v), blob)) {
    Blob_free(blob);
    return false;
  }
  kelSetPlainAssigned(v);
  return true;
}

// A blob field: a memo or formatted memo becomes a Memo, a graphic a Graphic (the field holds a
// packed device-independent bitmap), an OLE field an Ole value holding the field's object, any
// other kind a Binary. An empty field reads as blank.
int CursorObj::readBlob(WORD n, const ZqeFieldDesc* d, kelDatum* target) {
  EngineOps& e = Engine();
  BYTE* rec = link->recordBuffer;
  std::vector<char> bytes;
  auto readOnce = [&]() {
    bytes.clear();
    int r = e.openBlob(cursor(), rec, n, ZQE_BLOB_READONLY);
    const bool opened = r == 0;
    if (r == ZQE_BLOBOPENED) r = 0;
    if (r) return r;
    DWORD size = 0;
    r = e.blobSize(cursor(), rec, n, &size);
    if (r == 0 && size) {
      bytes.resize(size);
      DWORD got = 0;
      r = e.getBlob(cursor(), rec, n, 0, size, bytes.data(), &got);
      bytes.resize(got);
    }
    const int freed = opened ? e.freeBlob(cursor(), rec, n) : 0;
    return r ? r : freed == kBlobChanged ? freed : 0;
  };
  int r = readOnce();
  // The stored record changed while its blob was read (another user's write): a record this
  // cursor has not changed is read again, and the blob with it, three times at most; one it
  // changed keeps its own values and takes the blob as stored now.
  if (r == kBlobChanged && (changed || isNew)) r = 0;
  for (int tries = 0; r == kBlobChanged && tries < 3; tries++) {
    if (e.getRecord(cursor(), 0, rec, nullptr) != 0) break;
    r = readOnce();
  }
  if (r) return r;
  const bool empty = bytes.empty();
  if (d->subType == ZQE_SUB_FMTMEMO) {
    // A formatted memo is the text engine's native layout: the text with its formatting.
    Temp m(kelInitMemo);
    const int loaded = kelMemoFromFormatted(m.v(), bytes.data(), bytes.size(),
                                            translatesText(link) ? link->languageDriver : 0, nullptr);
    if (loaded) return loaded;
    kelAssign(target, m.v(), 0);
    return 0;
  }
  if (d->subType == ZQE_SUB_MEMO) {
    Temp m(kelInitMemo);
    bytes.push_back('\0');
    // A memo's text is in the table's character set, as its text fields are.
    if (translatesText(link)) {
      const WORD t = VNMoemToAnsiLd(bytes.data(), bytes.data(), link->languageDriver);
      if (t && t != VNM_CHARS_NOT_SUPPORTED) return t;
    }
    kelAssignString(m.v(), bytes.data());
    if (empty) kelSetToBlankValue(m.v());
    kelAssign(target, m.v(), 0);
    return 0;
  }
  if (d->subType == ZQE_SUB_GRAPHIC) {
    Temp g(kelInitGraphic);
    if (!empty) {
      // The stored bytes are a picture only when the drawing layer's reader of packed DIBs
      // finds every part of its header within them.
      BitmapRec* b = Bitmap_new();
      if (!b) return kNoMemory;
      if (!Bitmap_fromPacked(b, bytes.data(), bytes.size())) {
        Bitmap_free(b);
        return kNoPicture;
      }
      if (!kelAttachGraphicRecord(static_cast<kelGraphic*>(g.v()), b)) {
        Bitmap_free(b);
        return kNoMemory;
      }
      kelSetPlainAssigned(g.v());
    } else {
      kelSetToBlankValue(g.v());
    }
    kelAssign(target, g.v(), 0);
    return 0;
  }
  if (d->subType == ZQE_SUB_OLE) {
    // A dBASE table's OLE field may hold what another program put there: bytes that are no
    // object in the dBASE layout read as a Binary, as the field's other contents do.
    Temp o(kelInitOle);
    const int loaded = kelOleFromFieldBytes(o.v(), bytes.data(), bytes.size(), oleFieldForm(link));
    if (loaded == 0) {
      kelAssign(target, o.v(), 0);
      return 0;
    }
    if (!isDbase(link)) return loaded;
  }
  Temp b(kelInitBinary);
  if (empty)
    kelSetToBlankValue(b.v());
  else if (!fillBinary(b.v(), bytes.data(), bytes.size()))
    return kNoMemory;
  kelAssign(target, b.v(), 0);
  return 0;
}

// Writes the bytes as the whole content of a blob field of the record buffer.
int CursorObj::writeBlob(WORD n, const void* bytes, std::size_t size) {
  EngineOps& e = Engine();
  BYTE* rec = link->recordBuffer;
  int r = e.openBlob(cursor(), rec, n, ZQE_BLOB_READWRITE);
  if (r == ZQE_BLOBOPENED) r = 0;
  if (r == 0) r = e.truncateBlob(cursor(), rec, n, 0);
  if (r == 0 && size) r = e.putBlob(cursor(), rec, n, 0, DWORD(size), bytes);
  if (r == 0) cursorFlags &= ~kCfNoBlobs;
  return r;
}

int CursorObj::storeBlob(WORD n, const ZqeFieldDesc* d, kelDatum* v) {
  if (d->subType == ZQE_SUB_GRAPHIC || v->classId == kelClassGraphic) {
    if (v->classId != kelClassGraphic || d->subType != ZQE_SUB_GRAPHIC) return 35170;
    auto* record = static_cast<BitmapRec*>(kelGraphicRecordOf(static_cast<kelGraphic*>(v)));
    const BITMAPINFOHEADER* dib = record ? Bitmap_lock(record) : nullptr;
    if (!dib) return writeBlob(n, nullptr, 0);
    const int r = writeBlob(n, dib, Bitmap_packedSize(dib));
    Bitmap_unlock(record);
    return r;
  }
  if (v->classId == kelClassOle) {
    // The object in the field's own form; only an OLE field takes an Ole value.
    if (d->subType != ZQE_SUB_OLE) return 35170;
    std::vector<std::uint8_t> bytes;
    const int saved = kelOleFieldBytesOf(v, oleFieldForm(link), &bytes);
    return saved ? saved : writeBlob(n, bytes.data(), bytes.size());
  }
  if (v->classId == kelClassBinary) {
    if (d->subType == ZQE_SUB_MEMO || d->subType == ZQE_SUB_FMTMEMO) return 35170;
    auto* blob = static_cast<Blob*>(kelBinaryRecordOf(static_cast<kelBinary*>(v)));
    if (!blob || !blob->memory || !blob->size) return writeBlob(n, nullptr, 0);
    void* p = GlobalLock(blob->memory);
    const int r = p ? writeBlob(n, p, blob->size) : int(kNoMemory);
    if (p) GlobalUnlock(blob->memory);
    return r;
  }
  // Memo fields and the other kinds take the value's text.
  if (d->subType != ZQE_SUB_MEMO && d->subType != ZQE_SUB_FMTMEMO) return 35170;
  Temp s(kelInitString);
  kelAssign(s.v(), v, 0);
  if (!kelIsAssigned(s.v())) return 35170;
  if (d->subType == ZQE_SUB_FMTMEMO) {
    // A Memo's own text brings its formatted form along; characters the table's driver lacks
    // refuse the write as for the other text fields.
    const char* text = v->classId == kelClassMemo && kelIsAssigned(v) ? kelTextOf(v) : kelTextOf(s.v());
    std::string native;
    int lost = 0;
    const int saved =
        kelFormattedOfText(text, translatesText(link) ? link->languageDriver : 0, &native, &lost);
    if (saved) return saved;
    if (lost && (link->linkOptions & TLO_CREATED)) return VNM_CHARS_NOT_SUPPORTED;
    return writeBlob(n, native.data(), native.size());
  }
  const char* text = kelTextOf(s.v());
  if (translatesText(link)) {
    std::vector<char> native(std::strlen(text) + 1u, '\0');
    const WORD t = VNMansiToOemLd(text, native.data(), link->languageDriver);
    if (t == VNM_CHARS_NOT_SUPPORTED ? (link->linkOptions & TLO_CREATED) != 0 : t != 0) return t;
    return writeBlob(n, native.data(), std::strlen(native.data()));
  }
  return writeBlob(n, text, std::strlen(text));
}

bool CursorObj::hasRecordForRead() const { return link && (link->recordState & TLR_CURRENT); }

namespace {

// A value into a blob field. A dBASE table's memo, binary and OLE fields take what other programs
// put there: a store the field's kind refuses is tried again by the value's kind, a picture
// stored as a graphic's bytes, a binary value as its bytes, an OLE object in a field of another
// kind as a blank (an OLE field's own failure stands).
int storeBlobField(CursorObj& c, WORD n, const ZqeFieldDesc* d, kelDatum* v) {
  if (!isDbase(c.link)) return c.storeBlob(n, d, v);
  int r;
  try {
    r = c.storeBlob(n, d, v);
  } catch (const kelScriptError&) {
    r = 35170;
  }
  if (r == 0 || r == VNM_DATA_TOO_LONG) return r;
  ZqeFieldDesc as = *d;
  switch (v->classId) {
    case kelClassGraphic: as.subType = ZQE_SUB_GRAPHIC; return c.storeBlob(n, &as, v);
    case kelClassBinary: as.subType = ZQE_SUB_BINARY; return c.storeBlob(n, &as, v);
    case kelClassOle: return d->subType == ZQE_SUB_OLE ? r : c.writeBlob(n, nullptr, 0);
    default: return r;
  }
}

}  // namespace

int CursorObj::storeField(WORD n, kelDatum* value) {
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  if (!d || n > fieldCount()) return 35156;
  if (!isNew && !hasRecordForRead()) return kStoreNonexistent;
  const bool wasChanged = changed;
  int r = lockForChange(true);
  if (r) return r;
  BYTE* rec = link->recordBuffer;
  kelDatum* v = kelResolveOperand(value);
  if (d->type == ZQE_FLD_BLOB) {
    r = !kelIsAssigned(v) || kelIsBlank(v) ? writeBlob(n, nullptr, 0) : storeBlobField(*this, n, d, v);
  } else {
    r = putValue(n, rec, v, true);
    // The table's validity checks are the engine's at post: a value outside a bound or the
    // lookup stays in the record as typed, and the post that would write it is refused with
    // the check's code, so that nothing is written without the value.
    if (r == ZQE_MINVALERR || r == ZQE_MAXVALERR || r == ZQE_NOTINLOOKUP) {
      const DWORD state = link->notifyState;
      link->notifyState |= kPutUnchecked;
      r = putValue(n, rec, v, true);
      link->notifyState = state;
    }
  }
  // A store that failed leaves an unchanged record unchanged, so that a move does not write it.
  if (r && !wasChanged) changed = false;
  return r;
}

// Puts a value into field n of a record buffer, converted to the field's type.
int CursorObj::putValue(WORD n, BYTE* rec, kelDatum* value, bool refuse) {
  if (!refuse) return putConverted(n, rec, value, false);
  // A store reports a value that does not convert to the field's type as 35170 instead of
  // ending the script with the conversion's error.
  try {
    return putConverted(n, rec, value, true);
  } catch (const kelScriptError&) {
    return 35170;
  }
}

int CursorObj::putConverted(WORD n, BYTE* rec, kelDatum* value, bool refuse) {
  const ZqeFieldDesc* d = FMfldDesc(link, n);
  if (!d) return 35156;
  kelDatum* v = kelResolveOperand(value);
  if (!kelIsAssigned(v) || kelIsBlank(v)) return FPputField(link, n, rec, nullptr);
  switch (d->type) {
    case ZQE_FLD_BYTES:
    case ZQE_FLD_VARBYTES: return putBytes(n, rec, d, v);
    case ZQE_FLD_ALPHA: {
      Temp s(kelInitString);
      kelAssign(s.v(), v, 0);
      return FPputField(link, n, rec, kelTextOf(s.v()));
    }
    case ZQE_FLD_DATE:
    case ZQE_FLD_TIME:
    case ZQE_FLD_TIMESTAMP: {
      if (d->type == ZQE_FLD_TIMESTAMP) {
        Temp s(kelInitDateTime);
        kelAssign(s.v(), v, 0);
        if (!kelIsPlainAssigned(s.v())) return refuse ? 35170 : FPputField(link, n, rec, nullptr);
        double x = static_cast<kelDateTime*>(s.v())->value;
        return FPputField(link, n, rec, &x);
      }
      Temp s(d->type == ZQE_FLD_DATE ? kelInitDate : kelInitTime);
      kelAssign(s.v(), v, 0);
      if (!kelIsPlainAssigned(s.v())) return refuse ? 35170 : FPputField(link, n, rec, nullptr);
      LONG x = static_cast<kelDate*>(s.v())->value;
      return FPputField(link, n, rec, &x);
    }
    default: break;
  }
  double x = 0;
  // A value that does not convert to the field's type (text that is no number, say) is refused;
  // blanks were stored above.
  if (!numberOf(v, &x)) return refuse ? 35170 : FPputField(link, n, rec, nullptr);
  switch (d->type) {
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LOGICAL: {
      SHORT s = d->type == ZQE_FLD_LOGICAL ? SHORT(x != 0) : SHORT(x);
      return FPputField(link, n, rec, &s);
    }
    case ZQE_FLD_USHORT: {
      WORD w = WORD(x);
      return FPputField(link, n, rec, &w);
    }
    case ZQE_FLD_LONG:
    case ZQE_FLD_ULONG: {
      LONG l = LONG(x);
      return FPputField(link, n, rec, &l);
    }
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
    case ZQE_FLD_FLOATIEEE: return FPputField(link, n, rec, &x);
    default: return 35170;
  }
}

// A Binary into a bytes field (zero-filled to the field's size) or a varbytes field (its
// length first); 37387 when it does not fit, 35170 for a value of another class.
int CursorObj::putBytes(WORD n, BYTE* rec, const ZqeFieldDesc* d, kelDatum* v) {
  if (v->classId != kelClassBinary) return 35170;
  auto* blob = static_cast<Blob*>(kelBinaryRecordOf(static_cast<kelBinary*>(v)));
  const std::size_t size = blob && blob->memory ? std::size_t(blob->size) : 0u;
  const bool var = d->type == ZQE_FLD_VARBYTES;
  const std::size_t room = var ? (d->length >= 2 ? d->length - 2u : 0u) : std::size_t(d->length);
  if (size > room) return VNM_DATA_TOO_LONG;
  std::vector<BYTE> bytes(std::size_t(d->length) + 2u, 0);
  BYTE* p = bytes.data();
  if (var) {
    const WORD stored = WORD(size);
    std::memcpy(p, &stored, 2);
    p += 2;
  }
  if (size) {
    const void* src = GlobalLock(blob->memory);
    if (!src) return kNoMemory;
    std::memcpy(p, src, size);
    GlobalUnlock(blob->memory);
  }
  return FPputField(link, n, rec, bytes.data());
}

// The target receives this cursor's current record, field by field in position order, as far as
// the smaller of the two field counts. A failing field is the result and the copy goes on.
int CursorObj::copyRecord(CursorObj* target) {
  if (!isOpen() || !target->isOpen()) return kCursorNotOpen;
  if (!hasRecordForRead() || (navStatus & kNavBothEdges) == kNavBothEdges) return kReadNonexistent;
  if (!target->isNew && !target->hasRecordForRead()) return kStoreNonexistent;
  const WORD n = std::min(fieldCount(), target->fieldCount());
  const bool wasChanged = target->changed;
  int result = target->lockForChange(true);
  if (result) return result;
  bool stored = false;
  for (WORD i = 1; i <= n; ++i) {
    alignas(8) unsigned char storage[72] = {};
    auto* any = reinterpret_cast<kelDatum*>(storage);
    kelInitAnyType(any);
    int r = readField(i, any);
    if (r == 0) r = target->storeField(i, any);
    kelDestroy(any);
    if (r)
      result = r;
    else
      stored = true;
  }
  target->changed = wasChanged || stored;
  return result;
}

int CursorObj::copyFromRecord(kelDatum* record) {
  if (!isOpen()) return kCursorNotOpen;
  if (!isNew && !hasRecordForRead()) return kStoreNonexistent;
  const std::uint32_t n = std::min<std::uint32_t>(fieldCount(), kelRecordFieldCount(record));
  const bool wasChanged = changed;
  int result = lockForChange(true);
  if (result) return result;
  bool stored = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    kelDatum* field = kelRecordFieldAt(record, i);
    // An unassigned member leaves its field as it is.
    if (!kelIsAssigned(field)) continue;
    if (const int r = storeField(WORD(i + 1), field))
      result = r;
    else
      stored = true;
  }
  changed = wasChanged || stored;
  return result;
}

}  // namespace keldb

namespace keldb {

// initRecord as the method checks it: edit mode (an error outside it), a record to reset, and no
// field the user may not write (an auto-increment field excepted). Failures of the checks are
// reported here and answer 35073.
int CursorObj::initRecordChecked() {
  if (!editMode) {
    kelWarnCode(kMsgClass, kNotInEdit);
    kelErrorCode(kMsgClass, kCtxTCursor, "initRecord");
    return kCtxTCursor;
  }
  if (!isNew && !hasRecordForRead()) {
    kelWarnCode(kMsgClass, kStoreNonexistent);
    kelWarnContext(kCtxTCursor, "initRecord");
    return kCtxTCursor;
  }
  std::vector<ZqeFieldDesc> descs(fieldCount() ? fieldCount() : 1u);
  if (fieldCount() && Engine().fieldDescs(cursor(), descs.data()) == 0) {
    for (WORD i = 0; i < fieldCount(); ++i) {
      DWORD rights = 0;
      std::memcpy(&rights, reinterpret_cast<const BYTE*>(&descs[i]) + 52, sizeof rights);
      const ZqeFieldDesc* d = FMfldDesc(link, WORD(i + 1));
      const bool autoInc = d && d->type == ZQE_FLD_LONG && d->subType == ZQE_SUB_AUTOINC;
      if (rights != 0 && !autoInc) {
        kelWarnCode2(kMsgClass, kNoRights, "initRecord", "");
        kelWarnContext(kCtxTCursor, "initRecord");
        return kCtxTCursor;
      }
    }
  }
  return initRecord();
}

// The current record back to its initial values: the lock for a change, the blob fields emptied
// (an existing record written back at once with them), then the buffer's initial values.
int CursorObj::initRecord() {
  int r = lockForChange(true);
  if (r) return r;
  EngineOps& e = Engine();
  BYTE* rec = link->recordBuffer;
  bool blanked = false;
  for (WORD i = 1; r == 0 && i <= fieldCount(); ++i) {
    if (FMfieldType(link, i) != ZQE_FLD_BLOB) continue;
    if (!blanked) e.freeBlob(cursor(), rec, 0);
    r = writeBlob(i, nullptr, 0);
    blanked = true;
  }
  if (r == 0 && blanked && !isNew) {
    r = e.modifyRecord(cursor(), rec, 0);
    e.freeBlob(cursor(), rec, 0);
  }
  if (r == 0) r = e.initRecord(cursor(), rec);
  if (r == 0) changed = true;
  return r;
}

}  // namespace keldb
