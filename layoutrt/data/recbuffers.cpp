// Field values of a table link's current record: reads into values, writes that start editing
// by themselves, post the details a master field governs and tell the form what changed, and the
// checks a value passes before it is written.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fastmem.h"
#include "coresvc/pix.h"
#include "dataint.h"
#include "internal.h"
#include "fieldcalls.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace {

constexpr DWORD kNoTranslation = 0x1000, kStrictChars = 0x0800;
constexpr int kNoticeFieldChanged = 21, kNoticeKeyChanged = 42;
constexpr UINT kRedisplayRecord = 7459;
constexpr int kPictureFailed = -1;

const ZqeFieldDesc* descOf(const TableLink* link, WORD field) {
  if (!link || !link->fieldDescs || field < 1 || field > link->cursorProps.fields) return nullptr;
  return &link->fieldDescs[field - 1];
}

const ZqeValCheckDesc* checkOf(const TableLink* link, WORD field) {
  if (!link || !link->validityChecks || field < 1 || field > link->validityCheckCount) return nullptr;
  return link->validityChecks[field - 1];
}

bool translates(const TableLink* link) { return !(link->linkOptions & kNoTranslation) && link->languageDriver; }

UIManager* formOf(TableLink* link) { return link ? documentOf(link->owner) : nullptr; }

// A refresh that was put off is made before the record is read, unless the record is being
// edited: its changes are kept and the refresh waits for the edit's end.
void servePendingRefresh(TableLink* link) {
  if ((link->openState & TLS_RECORDS_PENDING) && link->owner && !(link->recordState & kRecRefresh) &&
      !(link->recordState & kRecEdit) && !(tupleTop(link)->recordState & kRecEdit)) {
    link->openState &= ~DWORD(TLS_RECORDS_PENDING);
    FDMforceRefresh(link->owner, link, 1, 0, 1);
  }
}

// Whether the detail's master fields list the field.
bool governs(const TableLink* detail, WORD field) {
  return detail->masterFields && FMfieldInList(field, detail->masterFields, int(detail->linkFieldCount));
}

std::uint32_t valueTypeOf(const ZqeFieldDesc* d) { return d ? DB2valType(d->type, d->subType) : 0; }

// The engine's form of a value property's data: texts by pointer, the rest in place.
const void* dataOf(ValueProp* v) {
  if (v->flags & kVPBlank) return nullptr;
  return ValuePropData(v, 1);
}

// Reads into a value property from a record buffer (the link's own for none).
int readValue(TableLink* link, WORD field, BYTE* record, ValueProp* v) {
  const ZqeFieldDesc* d = descOf(link, field);
  const std::uint32_t type = valueTypeOf(d);
  NewValueProp(v);
  if (!type) {
    v->flags &= ~kVPOwns;
    return kUIRefused;
  }
  v->type = type;
  DWORD flags = 0;
  int r = 0;
  if (type == kVTText) {
    char* text = static_cast<char*>(std::calloc(256, 1));
    if (!text) return kUIOutOfMemory;
    VPset(v, text);
    v->flags |= kVPOwns;
    r = FMfieldGet(link, field, record, text, &flags);
  } else if (VNMfieldIsBlob(link, field)) {
    void* out = nullptr;
    r = FMfieldGet(link, field, record, &out, &flags);
    VPset(v, out);
    if (out) v->flags |= kVPOwns;
  } else {
    std::uint8_t buffer[32] = {};
    r = FMfieldGet(link, field, record, buffer, &flags);
    if (r == 0 && !(flags & kFDMReadBlank)) std::memcpy(v->data, buffer, sizeof v->data);
  }
  v->flags |= flags & (kFDMReadBlank | 0x2 | 0x4 | kFDMReadLost);
  return r;
}

}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

int FMfieldInList(std::uint16_t field, const std::uint16_t* list, int n) {
  if (!list) return 0;
  for (int i = 0; i < n && list[i]; i++)
    if (list[i] == field) return 1;
  return 0;
}

int FMfieldGet(TableLink* link, std::uint16_t field, std::uint8_t* record, void* value, std::uint32_t* flags) {
  std::uint32_t scratch = 0;
  if (!flags) flags = &scratch;
  *flags = 0;
  if (!link) return kFDMInvalidTable;
  servePendingRefresh(link);
  if (!record || record == link->recordBuffer) {
    *flags |= kFDMReadBlank;
    record = link->recordBuffer;
    if (!record) return kFDMNotRunMode;
    if (link->recordState & (kRecBof | kRecEof) || !(link->recordState & kRecOn)) return 0;
    *flags = 0;
  }
  int r = 0;
  // VNMfieldIsBlob's question, answered from the descriptor in place.
  const ZqeFieldDesc* d = descOf(link, field);
  if (!d || (d->type != ZQE_FLD_BLOB && d->type != ZQE_FLD_BYTES && d->type != ZQE_FLD_VARBYTES)) {
    WORD blank = 0;
    r = FPgetField(link, field, record, value, &blank);
    if (blank & 1) *flags |= kFDMReadBlank;
    if (blank & VNM_BLANK_UNTRANSLATED) *flags |= kFDMReadLost;
  } else {
    FormMgr* f = link->owner;
    const int readOnly = (link->recordState & kRecRefresh) || FMcanModifyTable(link) != 0 || inRunMode(f);
    r = readBlobField(link, field, record, value, flags, readOnly);
  }
  if ((*flags & kFDMReadReread) && link->owner && (link->openState & TLS_REFRESH)) {
    FDMlinkRun& run = linkRun(link);
    if (!(run.runState & kRunRedisplayPosted) && link->owner->frame) {
      run.runState |= kRunRedisplayPosted;
      PostMessageA(link->owner->frame, WM_COMMAND, kRedisplayRecord, reinterpret_cast<LPARAM>(link));
    }
  }
  return r;
}

int FMfieldGetValueProp(TableLink* link, std::uint16_t field, ValueProp* value) {
  if (!value) return kUIRefused;
  if (link && link->owner) {
    if (UIManager* d = documentOf(link->owner)) {
      // The copy the tuple's top is on (not the row of a record object's window, which a
      // single-record form leaves where it was).
      TableLink* top = tupleTop(link);
      FDMpositionLink(d, nullptr, link, top ? linkRun(top).copy : -1, 0, 1);
    }
  }
  return readValue(link, field, nullptr, value);
}

int FMrecBufGetValuePropRPOnly(TableLink* link, std::uint8_t* record, std::uint16_t field, ValueProp* value) {
  if (!value) return kUIRefused;
  if (!link || !link->owner) {
    NewValueProp(value);
    value->flags = 0x2;
    return kUIRefused;
  }
  return readValue(link, field, record, value);
}

// The same field's value of the previous record, copied into the object (a field, which must
// allow editing: typed over the text of its open text editor, else as its Value).
int FMditto(UIObject* object, TableLink* link, std::uint16_t field) {
  if (!link) return kFMInternal;
  TableLink* clone = FMcreateClonedCursor(tupleTop(link), 282);
  if (!clone) return kFMInternal;
  // The link in the clone: by its number, by its table for a link never numbered.
  TableLink* same = link->linkId ? TLtableFromID(clone, link->linkId) : TLtableInVtree(clone, link);
  int r = 0;
  // A clone that carries its table's name must carry this one's.
  if (!same || (same->tableName && link->tableName && std::strcmp(same->tableName, link->tableName) != 0))
    r = kFMInternal;
  ValueProp value{};
  NewValueProp(&value);
  bool read = false;
  if (r == 0) {
    LONG moved = 0;
    r = FMmoveRecord(clone, -1, &moved);
    if (r == ZQE_BOF) r = 0;  // on the first record there is nothing to copy
    if (r == 0 && moved) {
      FMsynchDetails(clone);
      r = FMfieldGetValueProp(same, field, &value);
      read = r == 0;
      value.flags |= kVPFormatBack;
    }
  }
  if (read) {
    if (object && FMfieldCallsOf().binding(object, nullptr, nullptr) >= 0) {
      r = FMfieldCallsOf().putTyped(object, &value);
    } else {
      OutputDebugStringA("FMditto -- not field\r\n");
    }
  }
  FreeValueProp(&value);
  FMdeleteClonedCursor(clone);
  return r;
}

int FMfieldIsBlank(TableLink* link, std::uint16_t field) {
  std::uint8_t buffer[256];
  std::uint32_t flags = 0;
  void* blob = nullptr;
  const bool isBlob = VNMfieldIsBlob(link, field) != 0;
  const int r = FMfieldGet(link, field, nullptr, isBlob ? static_cast<void*>(&blob) : buffer, &flags);
  if (blob) {
    // Only the question was asked: what a read handed out goes again.
    const ZqeFieldDesc* d = descOf(link, field);
    const std::uint32_t type = valueTypeOf(d);
    if (type == kVTMemo) {
      if (const PRmemoCalls* m = PRmemoCallsOf()) m->close(static_cast<RichTextStore*>(blob));
    } else if (type == kVTBinary) Blob_free(static_cast<Blob*>(blob));
    else if (type == kVTGraphic) Bitmap_free(static_cast<BitmapRec*>(blob));
  }
  return r || (flags & kFDMReadBlank) ? 1 : 0;
}

int FMfieldPut(TableLink* link, std::uint16_t field, const void* value) {
  if (!link) return kFDMInvalidTable;
  FormMgr* f = link->owner;
  UIManager* d = formOf(link);
  const bool blob = VNMfieldIsBlob(link, field) != 0;
  if (d) FMopenErrors(d);
  std::vector<BYTE> before;
  bool detailsPosted = false;
  int r = FMcanModifyTable(link);
  if (r == 0 && d && inRunMode(f) && !(f->runState & kFMRunEditing)) r = kFDMNotEditMode;
  FDMlinkRun& run = linkRun(link);
  if (r == 0 && !(link->recordState & kRecEdit) && (link->openState & TLS_COEDIT) && d && !(run.runState & kRunPutting)) {
    // A write into a record nobody locked starts editing it: at the end a new record first.
    if (link->recordState & kRecEof)
      r = FMaddRecord(d, link);
    else
      r = FDMlockRecord(d, link);
  }
  if (r == 0 && blob) {
    r = writeBlobField(link, field, link->recordBuffer, value);
    if (r == 0) {
      link->recordState |= kRecChanged;
      if (d) notifyDocument(f, link, kNoticeFieldChanged, link->currentRow, nullptr, nullptr, field);
    }
  } else if (r == 0) {
    if (d) {
      for (TableLink* detail = link->firstOneToMany; detail; detail = detail->next) {
        if (!governs(detail, field)) continue;
        detailsPosted = true;
        if ((r = FMfinishEdit(f, detail, 0x04 | 0x10 | 0x40))) break;
      }
      if (r == 0 && link->recordBuffer) before.assign(link->recordBuffer, link->recordBuffer + link->cursorProps.recBufSize);
    }
    bool written = false;
    const ZqeFieldDesc* desc = descOf(link, field);
    const ZqeValCheckDesc* check = checkOf(link, field);
    char completed[PIX_TEXT_LIMIT + 1];
    if (r == 0 && value && check && !(run.runState & kRunFilling)) {
      if (desc && desc->type == ZQE_FLD_ALPHA && check->picture[0]) {
        const int m = pixMatchPicture(link->languageDriver, check->picture, completed, static_cast<const char*>(value),
                                      9, TRUE);
        if (m == kPictureFailed) r = kFDMBadChars;
        else if (m == PIX_INCOMPLETE) r = kFDMIncomplete;
        else value = completed;
      }
      if (r == 0 && (check->lookupType == kLookupAllCorresponding || check->lookupType == kLookupHelpAll)) {
        run.dataWord &= ~kDmLookupWrote;
        run.runState |= kRunFilling;
        r = FMlookupFill(link, field, value);
        run.runState &= ~kRunFilling;
        written = (run.dataWord & kDmLookupWrote) != 0;
      }
    }
    if (r == 0 && !written) r = FPputField(link, field, link->recordBuffer, value);
    if (r == 0) {
      link->recordState |= kRecChanged;
      if (d) {
        if (detailsPosted) {
          for (TableLink* detail = link->firstOneToMany; detail; detail = detail->next) {
            if (!governs(detail, field)) continue;
            const LONG at = linkRun(detail).masterRecord;
            if (at != -1 && at != link->currentRow) continue;
            run.runState |= kRunMasterChanged;
            FMnewDetails(f, detail, 1);
            FDMforceRefresh(f, detail, 1, 1, 0);
          }
        }
        notifyDocument(f, link, FMisIndexField(link, field) ? kNoticeKeyChanged : kNoticeFieldChanged,
                       link->currentRow, nullptr, before.empty() ? nullptr : before.data(), field);
      }
    }
  }
  if (d) {
    if (r) FMlogError(d, r, 1);
    FMcloseErrors(d);
  }
  return r;
}

int FMfieldPutValueProp(TableLink* link, std::uint16_t field, ValueProp* value) {
  if (!value) return kFDMIllegalValue;
  const std::uint32_t type = valueTypeOf(descOf(link, field));
  if ((value->flags & kVPError) || !type) return kFDMIllegalValue;
  if (value->type == type) return FMfieldPut(link, field, dataOf(value));
  ValueProp converted{};
  int r = ConvertValueProp(value, &converted, type, 0, nullptr);
  if (r == 0) r = FMfieldPut(link, field, dataOf(&converted));
  FreeValueProp(&converted);
  return r;
}

int FMbufPutValueProp(TableLink* link, std::uint16_t field, std::uint8_t* record, ValueProp* value) {
  if (!value) return kUIRefused;
  const std::uint32_t type = valueTypeOf(descOf(link, field));
  if (!type) return kUIRefused;
  if (value->type == type) return FPputField(link, field, record, dataOf(value));
  ValueProp converted{};
  int r = ConvertValueProp(value, &converted, type, 0, nullptr);
  if (r == 0) r = FPputField(link, field, record, dataOf(&converted));
  FreeValueProp(&converted);
  return r;
}

int FMfieldValid(TableLink* link, std::uint16_t field, const char* text) {
  if (!link) return kFDMInvalidTable;
  if (VNMfieldIsBlob(link, field)) return 0;
  const ZqeFieldDesc* d = descOf(link, field);
  if (!d) return kFDMInvalidField;
  std::vector<char> native;
  const void* checked = text;
  if (text && d->type == ZQE_FLD_ALPHA) {
    const std::size_t n = std::strlen(text);
    if (n >= d->length) return kFDMTooLong;
    if (translates(link)) {
      native.assign(n + 1, 0);
      WORD lost = 0;
      const int r = fmEngine().ansiToNative(link->languageDriver, native.data(), text, DWORD(n), &lost);
      if ((r || lost) && (link->linkOptions & kStrictChars)) return kFDMCharsLost;
      checked = native.data();
    }
  }
  WORD blank = 0;
  return fmEngine().verifyField(link->cursor, field, checked, &blank);
}

int FMfieldValidValueProp(TableLink* link, std::uint16_t field, ValueProp* value) {
  if (!value) return kUIRefused;
  const ZqeFieldDesc* d = descOf(link, field);
  const ZqeValCheckDesc* check = checkOf(link, field);
  if (check && check->picture[0] && (value->type == kVTText || value->type == kVTMemo)) {
    char text[PIX_TEXT_LIMIT + 1] = {};
    char completed[PIX_TEXT_LIMIT + 1];
    PRgetValueAsText(value, text, sizeof text);
    const int m = pixMatchPicture(link->languageDriver, check->picture, completed, text, 9, TRUE);
    if (m == kPictureFailed) return kFDMBadChars;
    if (m == PIX_INCOMPLETE) return kFDMIncomplete;
  }
  const std::uint32_t type = valueTypeOf(d);
  if (!type) return kUIRefused;
  if (value->type == type) return FMfieldValid(link, field, type == kVTText ? static_cast<const char*>(dataOf(value)) : nullptr);
  ValueProp converted{};
  if (ConvertValueProp(value, &converted, type, 0, nullptr)) {
    FreeValueProp(&converted);
    return kUIRefused;
  }
  const int r = FMfieldValid(link, field, type == kVTText ? static_cast<const char*>(dataOf(&converted)) : nullptr);
  FreeValueProp(&converted);
  return r;
}

int FMvalidBuffer(TableLink* link, int lock) {
  if (!link) return kFDMInvalidTable;
  servePendingRefresh(link);
  UIManager* d = formOf(link);
  if (lock && d && !(link->recordState & kRecEdit)) {
    if (int r = performAction(d, nullptr, 3080, link)) return r;
    if (!(link->recordState & kRecEdit)) return kFDMNotLocked;
  }
  if (link->recordState & kRecBof) return ZQE_BOF;
  if (link->recordState & kRecEof) return ZQE_EOF;
  if (link->recordState & kRecOn) return 0;
  return ZQE_NOTFOUND;
}
