// Memo, graphic, OLE and binary values of BLOB fields: read through BLOB streams (again after
// re-reading the record when another user changed it meanwhile) and written back through them;
// bytes and varbytes fields through the record buffer.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "dataint.h"
#include "objsvc/ole2store.h"
#include "objsvc/props.h"
#include "kelrun/RTL/regexp.h"
#include "vrplat/lebytes.h"

namespace layoutrt {
namespace lrblobaccess {

constexpr DWORD kNoTranslation = 0x1000, kStrictChars = 0x0800;
constexpr DWORD kStreamRead = BIO_READ | BIO_SRC_BLOB, kStreamReadOnly = BIO_READ | BIO_SRC_BLOB | BIO_BLOB_MODE1,
                kStreamWrite = BIO_WRITE | BIO_SRC_BLOB;
constexpr int kRetries = 3;
constexpr int kAtEnd = ZQE_EOF, kBlankMemo = 34833;
constexpr WORD kSubMemo = 22, kSubFmtMemo = 24, kSubOle = 25, kSubGraphic = 26, kSubDbaseOle = 27;

const ZqeFieldDesc* descOf(const TableLink* link, WORD field) {
  if (!link || !link->fieldDescs || field < 1 || field > link->cursorProps.fields) return nullptr;
  return &link->fieldDescs[field - 1];
}

// The field's descriptor from the cursor itself (the BLOB calls take a cursor, not a link).
bool cursorDesc(hZqeCur cursor, WORD field, ZqeFieldDesc* out) {
  ZqeCursorProps props{};
  if (fmEngine().cursorProps(cursor, &props) || field < 1 || field > props.fields) return false;
  std::vector<ZqeFieldDesc> all(props.fields);
  if (zqe::Bound<9>(zqe::Loader())(cursor, all.data())) return false;
  *out = all[field - 1];
  return true;
}

// The link's own descriptor of the field, else the cursor's.
bool fieldDesc(const TableLink* link, hZqeCur cursor, WORD field, ZqeFieldDesc* out) {
  if (const ZqeFieldDesc* own = descOf(link, field)) {
    *out = *own;
    return true;
  }
  return cursorDesc(cursor, field, out);
}

struct Stream {
  BIOSTRUCT* s = nullptr;
  int open(hZqeCur cursor, BYTE* record, WORD field, DWORD mode) {
    BIOBLOBSOURCE src{cursor, field, record};
    return bioOpen(0, &src, &s, mode);
  }
  // The close's own answer counts when nothing failed before.
  int close(int r) {
    const int c = s ? bioClose(s, nullptr) : 0;
    s = nullptr;
    return r ? r : c;
  }
  LONG size() const { return s ? bioGetSize(s) : 0; }
};

// The record as the table holds it now equals the caller's buffer.
bool recordUnchanged(hZqeCur cursor, const BYTE* record) {
  ZqeCursorProps props{};
  if (fmEngine().cursorProps(cursor, &props) || !props.recBufSize) return false;
  std::vector<BYTE> now(props.recBufSize);
  if (fmEngine().getRecord(cursor, 0, now.data(), nullptr)) return false;
  return std::memcmp(now.data(), record, now.size()) == 0;
}

// A read that met a record changed meanwhile is made again over the record re-read, three times
// at most; then it stands unless the table's record now equals the caller's.
template <typename Read>
int withRetries(hZqeCur cursor, BYTE* record, std::uint32_t* flags, Read readOnce) {
  int r = readOnce();
  for (int tries = 0; r == kFDMBlobChanged && tries < kRetries; tries++) {
    fmEngine().getRecord(cursor, 0, record, nullptr);
    *flags |= kFDMReadReread;
    r = readOnce();
  }
  if (r == kFDMBlobChanged && recordUnchanged(cursor, record)) {
    r = kFDMBlobSettled;
    *flags &= ~kFDMReadReread;
  }
  return r;
}

// The subtype a memo is read and written by: a dBASE table's memos all by the dBASE marker.
int memoSubType(TableLink* link, const ZqeFieldDesc* d) { return FMisDbase(link) ? kFPdbaseMemo : d->subType; }

// The subtype an OLE field is read and written by: the engine describes a dBASE table's OLE
// fields like native ones, but they hold the dBASE OLE layout.
int oleSubType(TableLink* link, const ZqeFieldDesc* d) {
  return d->subType == kSubOle && FMisDbase(link) ? kSubDbaseOle : d->subType;
}

// The text kind of a memo's store by its subtype.
int memoKind(int subType) { return subType == kSubFmtMemo ? 8 : subType == kFPdbaseMemo ? 9 : 7; }

// The whole BLOB as bytes.
int readAll(Stream& st, std::vector<BYTE>& out) {
  const LONG n = st.size();
  out.assign(std::size_t(n > 0 ? n : 0), 0);
  return n > 0 ? bioRead(st.s, out.data(), n) : 0;
}

}  // namespace lrblobaccess

int readBlobField(TableLink* link, WORD field, BYTE* record, void* value, DWORD* flags, int readOnly) {
  const ZqeFieldDesc* d = lrblobaccess::descOf(link, field);
  if (!d) return kFDMInvalidField;
  std::uint32_t f = 0;
  int r;
  if (d->subType == lrblobaccess::kSubMemo || d->subType == lrblobaccess::kSubFmtMemo)
    r = FPgetMemoBlob(link, field, record, lrblobaccess::memoSubType(link, d), static_cast<RichTextStore**>(value), &f,
                      readOnly);
  else if (d->subType == lrblobaccess::kSubGraphic && d->type == ZQE_FLD_BLOB)
    r = FBreadBitmapBlob(link->cursor, record, field, d->subType, static_cast<BitmapRec**>(value), &f, readOnly);
  else if (VNMfieldIsBinary(link, field))
    r = FBreadBinaryBlob(link->cursor, record, field, d->subType, static_cast<Blob**>(value), &f, readOnly, link);
  else if (d->subType == lrblobaccess::kSubOle || d->subType == lrblobaccess::kSubDbaseOle)
    r = FBreadOle2ObjBlob(link->cursor, record, field, lrblobaccess::oleSubType(link, d),
                          static_cast<OLE2STORAGE**>(value), &f, readOnly);
  else
    r = kUIRefused;
  *flags |= f;
  return r;
}

int writeBlobField(TableLink* link, WORD field, BYTE* record, const void* value) {
  const ZqeFieldDesc* d = lrblobaccess::descOf(link, field);
  if (!d) return kFDMInvalidField;
  if (d->subType == lrblobaccess::kSubMemo || d->subType == lrblobaccess::kSubFmtMemo)
    return FPputMemoBlob(link, field, record, lrblobaccess::memoSubType(link, d),
                         static_cast<RichTextStore*>(const_cast<void*>(value)));
  if (d->subType == lrblobaccess::kSubGraphic && d->type == ZQE_FLD_BLOB)
    return FBwriteBitmapBlob(link->cursor, record, field, d->subType, static_cast<const BitmapRec*>(value));
  if (VNMfieldIsBinary(link, field))
    return FBwriteBinaryBlob(link->cursor, record, field, d->subType, static_cast<const Blob*>(value), link);
  if (d->subType == lrblobaccess::kSubOle || d->subType == lrblobaccess::kSubDbaseOle)
    return FBwriteOle2ObjBlob(link->cursor, record, field, lrblobaccess::oleSubType(link, d),
                              static_cast<OLE2STORAGE*>(const_cast<void*>(value)));
  // Other BLOB kinds write nothing.
  return 0;
}

}  // namespace layoutrt

using namespace layoutrt;

int FPgetMemoBlob(TableLink* link, std::uint16_t field, std::uint8_t* record, int subType, RichTextStore** store,
                  std::uint32_t* flags, int readOnly) {
  std::uint32_t scratch = 0;
  if (!flags) flags = &scratch;
  if (store) *store = nullptr;
  if (!link) return kUIRefused;
  const PRmemoCalls* m = PRmemoCallsOf();
  if (!m) return kUIRefused;  // no text library: no memo values
  const DWORD ld = (link->linkOptions & lrblobaccess::kNoTranslation) ? 0 : DWORD(link->languageDriver);
  const int kind = lrblobaccess::memoKind(subType);
  RichTextStore* result = nullptr;
  const int r = lrblobaccess::withRetries(link->cursor, record, flags, [&]() {
    if (result) m->close(result);
    result = nullptr;
    *flags |= kFDMReadBlank;
    lrblobaccess::Stream st;
    int rc = st.open(link->cursor, record, field, readOnly ? lrblobaccess::kStreamReadOnly : lrblobaccess::kStreamRead);
    if (rc) return rc;
    LONG size = st.size();
    // A formatted memo shorter than its block count is empty.
    if (subType == lrblobaccess::kSubFmtMemo && size < 2) size = 0;
    int lost = 0;
    rc = m->load(size > 0 ? st.s : nullptr, kind, size, ld, &result, &lost);
    if (rc == 0) {
      if (result && !m->blank(result)) *flags &= ~kFDMReadBlank;
      if (lost) *flags |= kFDMReadLost;
    }
    return st.close(rc);
  });
  if (r == 0 && store)
    *store = result;
  else if (result)
    m->close(result);
  return r;
}

namespace layoutrt::lrblobaccess {
// A memo's text as ANSI: through the text library's store when it is there (every kind), else
// the bytes of a plain or dBASE memo as they stand. 0, with *blank for an empty memo.
int memoText(TableLink* link, WORD field, BYTE* record, const ZqeFieldDesc* d, std::string* out, bool* blank) {
  out->clear();
  *blank = true;
  const int subType = memoSubType(link, d);
  if (const PRmemoCalls* m = PRmemoCallsOf()) {
    RichTextStore* store = nullptr;
    std::uint32_t flags = 0;
    int rc = FPgetMemoBlob(link, field, record, subType, &store, &flags, 1);
    if (rc) return rc;
    if (store && !(flags & kFDMReadBlank)) {
      std::int32_t length = m->size(store) + 1;
      std::vector<char> text(std::size_t(length > 0 ? length : 1), 0);
      rc = m->toText(store, text.data(), &length);
      if (!rc) {
        out->assign(text.data(), std::size_t(std::max<std::int32_t>(length, 0)));
        *blank = out->empty();
      }
    }
    if (store) m->close(store);
    return rc;
  }
  if (memoKind(subType) == 8) return kUIRefused;  // a formatted memo needs the text library
  std::vector<BYTE> bytes;
  std::uint32_t flags = 0;
  const int rc = withRetries(link->cursor, record, &flags, [&]() {
    Stream st;
    int r = st.open(link->cursor, record, field, kStreamReadOnly);
    if (r) return r;
    r = readAll(st, bytes);
    return st.close(r);
  });
  if (rc) return rc;
  out->assign(bytes.begin(), bytes.end());
  if (const std::size_t nul = out->find('\0'); nul != std::string::npos) out->resize(nul);
  *blank = out->empty();
  return 0;
}
}  // namespace layoutrt::lrblobaccess

int FPgetMemoTuple(TableLink* link, std::uint16_t field, std::uint8_t* record, char* text) {
  if (text) text[0] = 0;
  if (!link || !text) return kUIRefused;
  if (link->recordState & (kRecBof | kRecEof)) return lrblobaccess::kAtEnd;
  const ZqeFieldDesc* d = lrblobaccess::descOf(link, field);
  if (!d || d->type != ZQE_FLD_BLOB) return kFDMInvalidField;
  // The part kept with the record is the memo's first characters, as many as the field's size.
  const std::size_t room = d->units1 > 0 ? std::size_t(d->units1) : 0;
  if (room == 0) return 0;
  std::string all;
  bool blank = true;
  if (const int rc = lrblobaccess::memoText(link, field, record, d, &all, &blank)) return rc;
  const std::size_t n = std::min(room, all.size());
  std::memcpy(text, all.data(), n);
  text[n] = 0;
  return 0;
}

int FPmemoSearch(TableLink* link, std::uint16_t field, std::uint8_t* record, RegHandle* pattern,
                 std::int32_t* position) {
  if (position) *position = -1;
  const ZqeFieldDesc* d = lrblobaccess::descOf(link, field);
  if (!d || d->type != ZQE_FLD_BLOB || (d->subType != lrblobaccess::kSubMemo && d->subType != lrblobaccess::kSubFmtMemo))
    return kFDMInvalidField;
  if (!pattern) return kUIRefused;
  std::string text;
  bool blank = true;
  if (const int rc = lrblobaccess::memoText(link, field, record, d, &text, &blank)) return rc;
  if (blank) return lrblobaccess::kBlankMemo;
  // The whole text from its start, matched as the pattern is set (its own ignore-case setting
  // folds case through the language driver).
  if (!regExecute(pattern, text.c_str())) return regGetError(pattern) ? regGetError(pattern) : 1;
  if (position) *position = regGetGroupStart(pattern, 0);
  return 0;
}

int FPputMemoBlob(TableLink* link, std::uint16_t field, std::uint8_t* record, int subType, RichTextStore* store) {
  if (!link) return kUIRefused;
  const PRmemoCalls* m = PRmemoCallsOf();
  if (store && !m) return kUIRefused;
  lrblobaccess::Stream st;
  int r = st.open(link->cursor, record, field, lrblobaccess::kStreamWrite);
  if (r) return r;
  int lost = 0;
  if (store) {
    const DWORD ld = (link->linkOptions & lrblobaccess::kNoTranslation) ? 0 : DWORD(link->languageDriver);
    r = m->save(store, st.s, lrblobaccess::memoKind(subType), ld, &lost);
  }
  r = st.close(r);
  if (r == 0 && lost && (link->linkOptions & lrblobaccess::kStrictChars)) return kFDMCharsLost;
  return r;
}

int FBreadBitmapBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType, BitmapRec** bitmap,
                     std::uint32_t* flags, int readOnly) {
  (void)subType;
  std::uint32_t scratch = 0;
  if (!flags) flags = &scratch;
  if (bitmap) *bitmap = nullptr;
  BitmapRec* result = nullptr;
  const int r = lrblobaccess::withRetries(cursor, record, flags, [&]() {
    if (result) Bitmap_free(result);
    result = Bitmap_new();
    if (!result) return int(kUIOutOfMemory);
    *flags |= kFDMReadBlank;
    lrblobaccess::Stream st;
    int rc = st.open(cursor, record, field, readOnly ? lrblobaccess::kStreamReadOnly : lrblobaccess::kStreamRead);
    if (rc) return rc;
    const LONG size = st.size();
    Bitmap_free(result);
    result = nullptr;
    rc = FBbitmapFromStream(size > 0 ? st.s : nullptr, size, &result);
    if (rc == 0 && !Bitmap_blank(result)) *flags &= ~kFDMReadBlank;
    return st.close(rc);
  });
  if (r == 0 && bitmap)
    *bitmap = result;
  else if (result)
    Bitmap_free(result);
  return r;
}

int FBwriteBitmapBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType,
                      const BitmapRec* bitmap) {
  (void)subType;
  lrblobaccess::Stream st;
  int r = st.open(cursor, record, field, lrblobaccess::kStreamWrite);
  if (r) return r;
  if (bitmap) r = FBbitmapToStream(bitmap, st.s);
  return st.close(r);
}

// The OLE BLOB: the header of graphic BLOBs with the entry type 0x0200, then the storage in
// its document stream form.
int OLE2readBlob(BIOSTRUCT* s, std::int32_t size, OLE2STORAGE** out) {
  if (!out) return kFMInternal;
  *out = nullptr;
  if (!s) return 0;
  constexpr std::uint16_t kEntryOle = 0x0200;
  std::uint8_t head[2 + 12];
  if (size < 2 || bioRead(s, head, 2) || s->transferCount != 2) return kFDMBadBlobHeader;
  const std::uint16_t count = vrplat::le::Get16(head);
  if (count < 1 || count > 2 || 2 + 6 * std::int64_t(count) > size || bioRead(s, head + 2, LONG(6 * count)) ||
      s->transferCount != LONG(6 * count))
    return kFDMBadBlobHeader;
  std::int64_t total = 2 + 6 * std::int64_t(count);
  for (int i = 0; i < count; ++i) total += vrplat::le::Get32(head + 2 + 6 * i + 2);
  if (total != size || vrplat::le::Get16(head + 2) != kEntryOle) return kFDMBadBlobHeader;
  *out = LoadOLE2(s);
  return 0;
}
int OLE2writeBlob(OLE2STORAGE* storage, BIOSTRUCT* s) {
  if (!storage || !s) return 0;
  const LONG start = bioGetPosition(s);
  const std::uint8_t head[8] = {1, 0, 0x00, 0x02, 0, 0, 0, 0};
  if (bioWrite(s, head, sizeof head)) return kFMCannotWrite;
  if (!SaveOLE2(storage, s)) return kFMCannotWrite;
  const std::uint32_t length = std::uint32_t(bioGetPosition(s) - start) - 8;
  return bioWritePatch(s, start + 4, &length, 4) ? kFMCannotWrite : 0;
}

int FBreadOle2ObjBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType,
                      OLE2STORAGE** object, std::uint32_t* flags, int readOnly) {
  std::uint32_t scratch = 0;
  if (!flags) flags = &scratch;
  if (object) *object = nullptr;
  OLE2STORAGE* result = nullptr;
  const int r = lrblobaccess::withRetries(cursor, record, flags, [&]() {
    KillOLE2(result);
    result = nullptr;
    *flags |= kFDMReadBlank;
    lrblobaccess::Stream st;
    int rc = st.open(cursor, record, field, readOnly ? lrblobaccess::kStreamReadOnly : lrblobaccess::kStreamRead);
    if (rc) return rc;
    const LONG size = st.size();
    if (size > 0) {
      if (subType == lrblobaccess::kSubDbaseOle) {
        result = LoadDbaseOLE(st.s);
        if (!result) rc = kFDMBadBlobHeader;
      } else {
        rc = OLE2readBlob(st.s, size, &result);
      }
    }
    if (rc == 0 && result) *flags &= ~kFDMReadBlank;
    return st.close(rc);
  });
  if (r == 0 && object)
    *object = result;
  else
    KillOLE2(result);
  return r;
}

int FBwriteOle2ObjBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType,
                       OLE2STORAGE* object) {
  lrblobaccess::Stream st;
  int r = st.open(cursor, record, field, lrblobaccess::kStreamWrite);
  if (r) return r;
  if (object) {
    if (subType == lrblobaccess::kSubDbaseOle)
      r = SaveDbaseOLE(object, st.s) ? 0 : kFMCannotWrite;
    else
      r = OLE2writeBlob(object, st.s);
  }
  return st.close(r);
}

int FBreadBinaryBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType, Blob** blob,
                     std::uint32_t* flags, int readOnly, TableLink* link) {
  (void)subType;
  std::uint32_t scratch = 0;
  if (!flags) flags = &scratch;
  if (blob) *blob = nullptr;
  if (!link) return kUIRefused;
  ZqeFieldDesc d{};
  if (!lrblobaccess::fieldDesc(link, cursor, field, &d)) return kFDMInvalidField;
  *flags |= kFDMReadBlank;
  Blob* result = nullptr;
  int r = 0;
  if (d.type == ZQE_FLD_BYTES || d.type == ZQE_FLD_VARBYTES) {
    const DWORD length = DWORD(d.units1 > 0 ? d.units1 : 0);
    const DWORD room = d.type == ZQE_FLD_VARBYTES ? length + 2 : length;
    result = Blob_newOfSize(room);
    if (!result) return kUIOutOfMemory;
    BYTE* bytes = static_cast<BYTE*>(GlobalLock(result->memory));
    WORD blank = 0;
    r = bytes ? fmEngine().getField(cursor, field, record, bytes, &blank) : int(kUIOutOfMemory);
    if (r == 0 && !blank) {
      *flags &= ~kFDMReadBlank;
      DWORD dataLength = length;
      if (d.type == ZQE_FLD_VARBYTES) {
        // The stored value begins with its whole 16-bit length.
        dataLength = DWORD(bytes[0] | bytes[1] << 8);
        if (dataLength > length) {
          r = kFDMTooLong;
        } else {
          std::memmove(bytes, bytes + 2, dataLength);
          bytes[dataLength] = 0;
        }
      }
      result->size = result->dataSize = dataLength;
    } else if (r == 0) {
      result->size = result->dataSize = 0;
    }
    if (bytes) GlobalUnlock(result->memory);
  } else {
    r = lrblobaccess::withRetries(cursor, record, flags, [&]() {
      if (result) Blob_free(result);
      result = nullptr;
      *flags |= kFDMReadBlank;
      lrblobaccess::Stream st;
      int rc = st.open(cursor, record, field, readOnly ? lrblobaccess::kStreamReadOnly : lrblobaccess::kStreamRead);
      if (rc) return rc;
      rc = blobLoad(st.s, DWORD(st.size() > 0 ? st.size() : 0), &result);
      if (rc == 0 && result && !Blob_blank(result)) *flags &= ~kFDMReadBlank;
      return st.close(rc);
    });
  }
  if (r == 0 && blob)
    *blob = result;
  else if (result)
    Blob_free(result);
  return r;
}

int FBwriteBinaryBlob(std::uint32_t cursor, std::uint8_t* record, std::uint16_t field, int subType, const Blob* blob,
                      TableLink* link) {
  (void)subType;
  if (!link) return kUIRefused;
  ZqeFieldDesc d{};
  if (!lrblobaccess::fieldDesc(link, cursor, field, &d)) return kFDMInvalidField;
  if (d.type == ZQE_FLD_BYTES || d.type == ZQE_FLD_VARBYTES) {
    const DWORD length = DWORD(d.units1 > 0 ? d.units1 : 0);
    const bool varying = d.type == ZQE_FLD_VARBYTES;
    std::vector<BYTE> value(varying ? length + 2 : length, 0);
    DWORD n = 0;
    if (blob && blob->memory) {
      n = blob->dataSize;
      if (n > length) return kFDMTooLong;
      const void* bytes = GlobalLock(blob->memory);
      if (!bytes) return kUIOutOfMemory;
      std::memcpy(value.data() + (varying ? 2 : 0), bytes, n);
      GlobalUnlock(blob->memory);
    }
    if (varying) value[0] = BYTE(n), value[1] = BYTE(n >> 8);
    return fmEngine().putField(cursor, field, record, value.data());
  }
  lrblobaccess::Stream st;
  int r = st.open(cursor, record, field, lrblobaccess::kStreamWrite);
  if (r) return r;
  if (blob && blob->memory && blob->dataSize) r = blobSave(const_cast<Blob*>(blob), st.s);
  return st.close(r);
}
