// One field of a table link's record buffer: reading and writing it through the engine with
// the translation of texts between the link's language driver and ANSI and the conversion
// of BCD fields to and from numbers; and the two questions about a field's kind.
#include <cstring>
#include <vector>

#include "dbengine.h"
#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"

using coresvc::db::Engine;

namespace {

// linkOptions: texts are used untranslated; an untranslatable character refuses a write.
const DWORD kUntranslated = 0x1000;
const DWORD kStrictTranslation = 0x0800;
// notifyState: range values are being put, so no value is checked.
const DWORD kPuttingRange = 0x0100;
// "Number is out of range for the given type."
const WORD kNumberOutOfRange = 33539;
// BLOB subtypes that hold binary data.
const WORD kSubBinary = ZQE_SUB_BINARY;
const WORD kSubTypedBinary = 28;

// The field's descriptor, or null for a link without descriptors or a number outside them.
const ZqeFieldDesc* DescOf(const TableLink* link, WORD field) {
  if (!link || !link->fieldDescs || field < 1 || field > link->cursorProps.fields) return nullptr;
  return &link->fieldDescs[field - 1];
}

bool Translates(const TableLink* link) { return !(link->linkOptions & kUntranslated) && link->languageDriver; }

}  // namespace

SRVAPI WORD FPgetField(TableLink* link, WORD field, BYTE* record, void* value, WORD* blank) {
  if (!link || !record || !blank) return VNM_INVALID_ARGUMENT;
  const ZqeFieldDesc* d = DescOf(link, field);
  if (!d) return ZQE_INVALIDFIELDNO;
  *blank = 0;
  ZqeBcd bcd;
  bool isBcd = d->type == ZQE_FLD_BCD;
  WORD r = Engine().getField(link->cursor, field, record, isBcd ? static_cast<void*>(&bcd) : value, blank);
  if (r != ZQE_OK || *blank || !value) return r;
  if (d->type == ZQE_FLD_ALPHA && Translates(link)) {
    char* text = static_cast<char*>(value);
    WORD t = VNMoemToAnsiLd(text, text, link->languageDriver);
    if (t == VNM_CHARS_NOT_SUPPORTED)
      *blank |= VNM_BLANK_UNTRANSLATED;
    else if (t != 0)
      return t;
  } else if (isBcd) {
    double number = 0;
    r = Engine().bcdToFloat(&bcd, &number);
    if (r != ZQE_OK) return r;
    std::memcpy(value, &number, sizeof number);
  }
  return ZQE_OK;
}

SRVAPI WORD FPputField(TableLink* link, WORD field, BYTE* record, const void* value) {
  if (!link || !record) return VNM_INVALID_ARGUMENT;
  const ZqeFieldDesc* d = DescOf(link, field);
  if (!d) return ZQE_INVALIDFIELDNO;
  const void* put = value;
  std::vector<char> text;
  ZqeBcd bcd;
  if (value && d->type == ZQE_FLD_ALPHA) {
    const char* given = static_cast<const char*>(value);
    size_t length = std::strlen(given);
    if (length >= d->length) return VNM_DATA_TOO_LONG;
    if (Translates(link)) {
      text.assign(length + 1, 0);
      WORD t = VNMansiToOemLd(given, text.data(), link->languageDriver);
      if (t == VNM_CHARS_NOT_SUPPORTED) {
        if (link->linkOptions & kStrictTranslation) return t;
      } else if (t != 0) {
        return t;
      }
      put = text.data();
    }
  } else if (value && d->type == ZQE_FLD_BCD) {
    double number;
    std::memcpy(&number, value, sizeof number);
    WORD r = Engine().floatToBcd(&number, 32, WORD(d->units2), &bcd);
    if (r != ZQE_OK) return r;
    put = &bcd;
  }
  if (!(link->notifyState & kPuttingRange)) {
    WORD raised = 0;
    WORD r = Engine().verifyField(link->cursor, field, put, &raised);
    if (r != ZQE_OK) return r;
    if (raised && value && d->type != ZQE_FLD_ALPHA) return kNumberOutOfRange;
  }
  return Engine().putField(link->cursor, field, record, put);
}

SRVAPI LONG VNMfieldIsBlob(TableLink* link, WORD field) {
  const ZqeFieldDesc* d = DescOf(link, field);
  if (!d) return 0;
  return d->type == ZQE_FLD_BLOB || d->type == ZQE_FLD_BYTES || d->type == ZQE_FLD_VARBYTES ? 1 : 0;
}

SRVAPI LONG VNMfieldIsBinary(TableLink* link, WORD field) {
  const ZqeFieldDesc* d = DescOf(link, field);
  if (!d) return 0;
  if (d->type == ZQE_FLD_BYTES || d->type == ZQE_FLD_VARBYTES) return 1;
  return d->type == ZQE_FLD_BLOB && (d->subType == kSubBinary || d->subType == kSubTypedBinary) ? 1 : 0;
}
