// A field's binding and values: the type and format a binding shows, the value read from its
// table, its own value or a special value, the running document's answer to a value request,
// and the binding's display name.
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmttyped.h"
#include "coresvc/fmtvalue.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "fieldint.h"
#include "layoutrt/data.h"
#include "objsvc/ole2store.h"
#include "recordcalls.h"
#include "reportcalls.h"
#include "zqe/zqe.h"

namespace layoutrt {
namespace {
bool numericType(std::uint16_t t) { return (t >= kFTShort && t <= kFTBcd) || (t >= kFTUnsigned16 && t <= kFTFloat); }

// The slot of the format set a type uses, or null.
std::uint16_t* formatSlot(ValueFormat* formats, std::uint16_t type) {
  switch (type) {
    case kFTDate: return &formats->date;
    case kFTLogical: return &formats->logical;
    case kFTTime: return &formats->time;
    case kFTTimestamp: return &formats->timestamp;
    default: return numericType(type) ? &formats->number : nullptr;
  }
}
HWND documentWindow(const FormField* f) {
  UIManager* m = fieldDocument(f);
  return m ? m->window : nullptr;
}
}  // namespace

bool fieldIsBlob(const FormField* f, std::uint16_t* subType) {
  const FieldBinding& b = f->binding;
  // Only a link that holds its descriptors knows a column as a BLOB.
  if (b.kind != kFBTable || !b.tableLink || !b.tableLink->fieldDescs || !b.fieldNumber) return false;
  const ZqeFieldDesc* d = TLfieldDesc(b.tableLink, b.fieldNumber);
  if (!d || (d->type != kFTBlob && d->type != kFTBytes && d->type != kFTVarBytes)) return false;
  if (subType) *subType = d->subType;
  return true;
}
bool fieldSummarised(const FormField* f) {
  return f->binding.kind == kFBTable && (f->binding.summaryOp & kFBSummaryMask) &&
         !(f->editorFlags & kFEContainerSummary);
}
}  // namespace layoutrt

using namespace layoutrt;

void FFclearBinding(FieldBinding* binding) {
  if (binding) std::memset(static_cast<void*>(binding), 0, sizeof *binding);
}

std::uint16_t FFsummaryType(std::uint32_t op, std::uint16_t type, std::uint16_t) {
  switch (op & kFBSummaryMask) {
    case kFBCount:
    case kFBSum:
    case kFBAvg:
    case kFBStd:
    case kFBVar: return kFTNumber;
    case kFBMin:
    case kFBMax:
    case kFBFirst:
    case kFBLast:
    case kFBPrev: return type;
    default: return 0;
  }
}

namespace {
// The type a binding reads in, from the column's type and subtype when it reads a table's column
// (read once by the caller, which often needs them itself).
void bindingType(const FieldBinding* b, std::uint16_t column, std::uint16_t sub, std::uint16_t* type,
                 std::uint16_t* subType) {
  std::uint16_t t = b->valueType, s = 0;
  if (b->kind == kFBTable && b->tableLink && b->fieldNumber) {
    const std::uint32_t op = b->summaryOp & kFBSummaryMask;
    if (op) {
      t = FFsummaryType(op, column, sub);
      s = op == kFBCount ? 0 : sub;
    } else {
      t = column;
      s = sub;
    }
  }
  if (type) *type = t;
  if (subType) *subType = s;
}
// The descriptor of the column a binding reads; null for a binding that reads none.
const ZqeFieldDesc* columnDesc(const FieldBinding* b) {
  return b->kind == kFBTable && b->tableLink && b->fieldNumber ? TLfieldDesc(b->tableLink, b->fieldNumber) : nullptr;
}
// The column type and subtype of a binding that reads a table's column; 0 and 0 otherwise.
std::uint16_t columnOf(const FieldBinding* b, std::uint16_t* sub) {
  const ZqeFieldDesc* d = columnDesc(b);
  *sub = d ? d->subType : 0;
  return d ? d->type : 0;
}
// The type a field's value reads in while the form runs, with the column's subtype, for a
// binding whose column (null for none) the caller has looked up.
std::uint32_t readType(const FieldBinding& b, const ZqeFieldDesc* column, std::uint16_t* subType) {
  const std::uint16_t columnType = column ? column->type : 0, sub = column ? column->subType : 0;
  if (subType) *subType = sub;
  if (b.kind == kFBUnbound || b.kind == kFBCalculated) return b.value.type ? b.value.type : kVTText;
  std::uint16_t type = 0, bsub = 0;
  bindingType(&b, columnType, sub, &type, &bsub);
  // A summary reads in the type its aggregator answers in (a Count counts in whole numbers).
  if (b.kind == kFBTable && (b.summaryOp & kFBSummaryMask) && b.valueType) type = b.valueType;
  return DB2valType(type, bsub);
}
}  // namespace

void FFbindingType(const FieldBinding* b, std::uint16_t* type, std::uint16_t* subType) {
  std::uint16_t sub = 0;
  const std::uint16_t column = columnOf(b, &sub);
  bindingType(b, column, sub, type, subType);
}

std::uint16_t FFbindingFormat(const FieldBinding* binding, ValueFormat* formats) {
  std::uint16_t type = 0, sub = 0;
  FFbindingType(binding, &type, &sub);
  std::uint16_t* slot = formatSlot(formats, type);
  if (!slot) return 0;
  std::uint16_t current;
  std::memcpy(&current, slot, sizeof current);
  if (current && FmtFormatMatch(type, current)) return current;
  WORD id = 0;
  // A count is a whole number: it reads as a Number and shows as a LongInt does.
  const bool count = binding->kind == kFBTable && (binding->summaryOp & kFBSummaryMask) == kFBCount;
  FmtGetVdlDef(count ? std::uint16_t(kFTLong) : type, count ? 0 : sub, &id);
  std::memcpy(slot, &id, sizeof id);
  return id;
}

int FFformatMatches(const FieldBinding* binding, std::uint16_t format) {
  std::uint16_t type = 0, sub = 0;
  FFbindingType(binding, &type, &sub);
  return FmtFormatMatch(type, format) ? 1 : 0;
}

namespace {
// The field's format for its binding's type.
std::uint16_t formatOfType(FormField* field, std::uint16_t type) {
  if (field->binding.kind == kFBUnbound || field->binding.kind == kFBCalculated) {
    int dbSub = 0;
    if (field->binding.value.type) type = std::uint16_t(ValType2DB(field->binding.value.type, &dbSub));
  }
  if (type == kFTBlob || type == kFTBytes || type == kFTVarBytes) return 0;
  const std::uint16_t* slot = formatSlot(&field->formats, type);
  std::uint16_t id = 0;
  if (slot) std::memcpy(&id, slot, sizeof id);
  return id;
}
}  // namespace

std::uint16_t FFgetFormat(FormField* field) {
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&field->binding, &type, &sub);
  return formatOfType(field, type);
}

std::uint32_t FFvalueType(FormField* field, int readingValues, std::uint16_t* subType) {
  if (!readingValues) {
    if (subType) *subType = 0;
    return kVTText;
  }
  return readType(field->binding, columnDesc(&field->binding), subType);
}

int FMbindingName(FormField* field, const FieldBinding* b, char* text, int size, std::uint32_t flags) {
  if (!text || size <= 0) return 0;
  text[0] = 0;
  char out[kFMRefTextMax + 40] = "", table[300] = "";
  if (b->tableLink) FMfmtTable(b->tableLink, table, sizeof table, 0xA0);
  char name[300] = "";
  const bool named = b->kind == kFBTable && b->tableLink && b->fieldNumber &&
                     FMfieldName(b->tableLink, b->fieldNumber, name) == 0 && name[0];
  switch (b->kind) {
    case kFBTable:
      if (named) {
        char plain[kFMRefTextMax + 1] = "";
        FMformatFieldName(table, name, plain, 0x20 | (flags & 0x2));
        if (flags & 0x100) {
          char type[32] = "";
          FMfieldTypeString(b->tableLink, b->fieldNumber, type);
          std::snprintf(plain + std::strlen(plain), sizeof plain - std::strlen(plain), " [%s]", type);
        }
        if ((flags & 0x04) && (b->summaryOp & kFBSummaryMask))
          FMformatSummaryName(plain, out, int(b->summaryOp & kFBSummaryMask), b->summaryModifiers, 0x10);
        else
          std::snprintf(out, sizeof out, "%s", plain);
        break;
      }
      [[fallthrough]];
    case kFBUnbound: {
      char none[64] = "";
      loadText((flags & 0x40) ? 28286 : 28287, none, sizeof none);
      FMformatFieldName(table, none, out, 0x20);
      break;
    }
    case kFBCalculated: {
      char formula[64] = "";
      loadText(28366, formula, sizeof formula);
      FMformatFieldName(table, formula, out, 0x20);
      break;
    }
    case kFBSpecial: {
      if (!(flags & 0x08)) break;
      char special[64] = "";
      if (b->specialCode == kFSTableName && (flags & 0x200) && b->tableLink)
        std::snprintf(special, sizeof special, "%s", table);
      else
        loadText(28217 + b->specialCode, special, sizeof special);
      if (b->specialCode >= kFSRecordNumber && b->specialCode <= kFSFieldCount)
        FMformatFieldName(table, special, out, 0x20);
      else
        std::snprintf(out, sizeof out, "%s", special);
      if (flags & 0x200) {
        char wrapped[sizeof out];
        std::snprintf(wrapped, sizeof wrapped, "<%s>", out);
        std::snprintf(out, sizeof out, "%s", wrapped);
      }
      break;
    }
    default: break;
  }
  (void)field;
  std::snprintf(text, std::size_t(size), "%s", out);
  return int(std::strlen(text));
}

namespace layoutrt {
int FFcopyValue(ValueProp* from, ValueProp* to, std::uint32_t format, HWND window) {
  if (from->type == kVTOle) {
    // An OLE object is copied whole: the copy owns a storage of its own.
    NewValueProp(to);
    to->type = kVTOle;
    to->flags = from->flags & ~(kVPOwns | kVPShared);
    OLE2STORAGE* held = (from->flags & 0x7) ? nullptr : VPget<OLE2STORAGE*>(from);
    OLE2STORAGE* copy = held ? CloneOLE2(held) : nullptr;
    if (held && !copy) return kFMOutOfMemory;
    VPset(to, copy);
    to->flags |= copy ? kVPOwns : kVPBlank;
    return 0;
  }
  if (from->type != kVTGraphic) return ConvertValueProp(from, to, from->type, format, window);
  // A picture is copied whole: the copy owns a bitmap of its own.
  NewValueProp(to);
  to->type = kVTGraphic;
  to->flags = from->flags & ~(kVPOwns | kVPShared);
  const auto* held = (from->flags & 0x7) ? nullptr : VPget<BitmapRec*>(from);
  if (!held) {
    to->flags |= kVPBlank;
    return 0;
  }
  BitmapRec* b = Bitmap_new();
  if (!b || !Bitmap_clone(b, held, 1, GMEM_MOVEABLE)) {
    if (b) Bitmap_free(b);
    return kFMOutOfMemory;
  }
  VPset(to, b);
  to->flags |= kVPOwns;
  return 0;
}
namespace {
// A calculated field's stored result in a reader's buffer, as a column's value would be there:
// a text's characters, a copy of a memo, picture or binary block by its pointer, else the datum.
int calculatedValue(UIManager* document, ValueProp& stored, void* target, std::uint32_t size, std::uint32_t* flags) {
  *flags |= stored.flags & 0x7;
  const std::uint32_t t = stored.type;
  if (t == kVTGraphic || t == kVTBinary || t == kVTOle) {
    void* copy = nullptr;
    if (void* held = (stored.flags & 0x7) ? nullptr : VPget<void*>(&stored)) {
      if (t == kVTGraphic) {
        BitmapRec* b = Bitmap_new();
        if (b && !Bitmap_clone(b, static_cast<const BitmapRec*>(held), 1, GMEM_MOVEABLE)) Bitmap_free(b), b = nullptr;
        copy = b;
      } else if (t == kVTBinary) {
        Blob* b = Blob_new();
        if (b && !Blob_clone(b, static_cast<const Blob*>(held), 1)) Blob_free(b), b = nullptr;
        copy = b;
      }
      if (!copy) return kFMOutOfMemory;
    }
    std::memcpy(target, &copy, sizeof copy);
    if (!copy) *flags |= 0x1;
    return 0;
  }
  ValueProp v;
  NewValueProp(&v);
  if (const int rc = ConvertValueProp(&stored, &v, t, 0, document ? document->window : nullptr)) {
    FreeValueProp(&v);
    return rc;
  }
  if (t == kVTText) {
    const char* text = VPtext(&v);
    if (size) std::snprintf(static_cast<char*>(target), size, "%s", text ? text : "");
  } else if (t == kVTMemo) {
    void* held = (v.flags & kVPOwns) ? VPget<void*>(&v) : nullptr;
    std::memcpy(target, &held, sizeof held);
    v.flags &= ~kVPOwns;
  } else {
    std::memcpy(target, v.data, std::min<std::size_t>(size, sizeof v.data));
  }
  FreeValueProp(&v);
  return 0;
}
}  // namespace
}  // namespace layoutrt

int FDMfieldValue(UIManager* document, FormField* field, FieldBinding* b, void* target, std::uint32_t size,
                  std::uint32_t* flags) {
  std::uint32_t scratch = 0;
  if (!flags) flags = &scratch;
  *flags = 0;
  switch (b->kind) {
    case kFBUnbound: {
      auto* v = static_cast<ValueProp*>(target);
      const int rc = PRcloneValueProp(v, &b->value);
      if (v->flags & 0x7) *flags |= v->flags & 0x7;
      return rc;
    }
    case kFBTable:
      if (b->summaryEntry && FFfieldParts().summaryValue) return FFfieldParts().summaryValue(field, target, flags);
      if (!b->tableLink) return 0;
      return FMfieldGet(b->tableLink, b->fieldNumber, nullptr, target, flags);
    case kFBCalculated: return calculatedValue(document, b->value, target, size, flags);
    case kFBSpecial: break;
    default: return 0;
  }
  auto* out = static_cast<std::uint8_t*>(target);
  auto put32 = [&](std::int32_t v) { std::memcpy(out, &v, 4); };
  auto put16 = [&](std::int16_t v) { std::memcpy(out, &v, 2); };
  TableLink* link = b->tableLink;
  switch (b->specialCode) {
    case kFSToday: put32(FmtGetToday()); return 0;
    case kFSNow: put32(FmtGetNow()); return 0;
    case kFSTimestamp: {
      double stamp = 0;
      TimeDateToTimeStamp(&stamp, FmtGetToday(), FmtGetNow());
      std::memcpy(out, &stamp, sizeof stamp);
      return 0;
    }
    case kFSTableName: {
      char name[300] = "";
      if (link) FMfmtTable(link, name, sizeof name, 0xA0);
      name[255] = 0;
      for (char* p = name; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
      std::memcpy(out, name, std::strlen(name) + 1);
      return 0;
    }
    case kFSRecordNumber: {
      const LONG n = link ? FMrecNo(link) : -1;
      put32(n);
      if (n == -1) *flags = 5;
      return 0;
    }
    case kFSRecordCount: {
      TableLink* top = link;
      while (top && top->master && (top->linkOptions & TLO_ONE_TO_ONE)) top = top->master;
      const LONG n = top ? FMnumberRecords(top) : -1;
      put32(n);
      if (n == -1) *flags = 5;
      return 0;
    }
    case kFSFieldCount: put16(std::int16_t(link ? link->cursorProps.fields : 0)); return 0;
    case kFSPageNumber:
    case kFSPageCount: {
      const FormMgr* f = FMrecord(document);
      // A running report's pages are those it composes.
      if (const std::int32_t v = f && (f->documentFlags & kFMDocReport) ? FMreportCallsOf().reportPageValue(document, b->specialCode == kFSPageCount) : -1;
          v >= 0) {
        put16(std::int16_t(v));
        return 0;
      }
      int pages = 0, at = -1;
      UIContainer* d = static_cast<UIContainer*>(static_cast<UIObject*>(document));
      for (UIObject* o = d ? d->first : nullptr; o;) {
        if (o->cls && o->cls->key == kFMTypePage) {
          ++pages;
          if (at < 0 && insideObj(o, field, nullptr)) at = pages;
        }
        o = o->next == d->first ? nullptr : o->next;
      }
      if (b->specialCode == kFSPageCount) {
        put16(std::int16_t(f ? f->pageCount : std::uint32_t(pages)));
      } else {
        const int first = f ? f->printFirstNumber : 1;
        put16(std::int16_t((at < 0 ? pages : at) - 1 + (first ? first : 1)));
      }
      return 0;
    }
    default: return 0;
  }
}

namespace {
int makeRecordCurrent(FormField* field, UIManager* d, int full);
// FDMfieldValue for a field's own read: a column read plainly (no summary) goes straight to the
// table's record.
int readBinding(UIManager* document, FormField* field, FieldBinding& b, void* target, std::uint32_t size,
                std::uint32_t* flags) {
  if (b.kind == kFBTable && !b.summaryEntry && b.tableLink) return FMfieldGet(b.tableLink, b.fieldNumber, nullptr, target, flags);
  return FDMfieldValue(document, field, &b, target, size, flags);
}
}  // namespace

int FFgetValue(FormField* field, ValueProp* value) { return FFgetValueReusing(field, value, nullptr); }

int layoutrt::FFgetValueReusing(FormField* field, ValueProp* value, char** spare) {
  if (!field || !value) return kFMInternal;
  FieldBinding& b = field->binding;
  // The form's record is looked up once: it gives both the document and its mode.
  const FormMgr* record = FMrecord(field->manager);
  UIManager* document = record ? field->manager : nullptr;
  const bool runMode = record && !(record->documentFlags & kFMDocDesign);
  if (runMode) {
    if (field->editorFlags & kFERefreshPending) {
      if (FFfieldParts().refreshDisplay)
        FFfieldParts().refreshDisplay(field);
      else
        field->editorFlags &= ~kFERefreshPending;
    }
    if ((field->state & kFFStateEdited) && !(field->editorFlags & kFEReading)) {
      if ((field->editorFlags & kFEEditorMask) && field->editor) {
        NewValueProp(value);
        // A text editor over anything but a memo value shows its value as its text.
        const bool memo = FFvalueType(field, 1, nullptr) == kVTMemo;
        if ((field->editorFlags & kFETextEditor) && !memo) {
          const std::string text = FFeditorText(field->editor);
          value->type = kVTText;
          if (text.empty()) {
            value->flags = kVPBlank;
            return 0;
          }
          char* own = strdup(text.c_str());
          if (!own) return kFMOutOfMemory;
          VPset(value, own);
          value->flags = kVPOwns;
          return 0;
        }
        return UIop<UIOpropertyOp>(field->editor, kSlotGetProperty)(field->editor, 88, value);
      }
      const int real = FFrealDisplayType(field);
      if (real == kFDList && FFfieldParts().listValue) return FFfieldParts().listValue(field, value);
      if ((real == kFDRadio || real == kFDCheckBox) && FFfieldParts().buttonsValue)
        return FFfieldParts().buttonsValue(field, value);
    }
    if (b.kind == kFBUnbound) {
      NewValueProp(value);
      if (!b.value.type) {
        value->type = kVTText;
        value->flags = kVPBlank;
        return 0;
      }
      return FFcopyValue(&b.value, value, FFgetFormat(field), documentWindow(field));
    }
    if (b.kind == kFBCalculated && FFfieldParts().evaluate && (field->eventState & 0x40)) FFfieldParts().evaluate(field);
  }
  // A calculation that starts with a summary shows its whole result (the summary enters the
  // expression as its reference), not the summary alone.
  NewValueProp(value);
  // The column is looked up once: it gives both the value's type and its size.
  const ZqeFieldDesc* column = columnDesc(&b);
  value->type = runMode ? readType(b, column, nullptr) : kVTText;
  value->flags = kVPOwns;
  std::uint16_t columnType = 0;
  std::uint32_t size = 0;
  if (b.kind == kFBTable && b.tableLink && b.fieldNumber) {
    columnType = column ? column->type : 0;
    size = column ? column->length : 0;
    const std::uint32_t op = b.summaryOp & kFBSummaryMask;
    if (op == kFBSum || op == kFBCount || op == kFBAvg || op == kFBStd || op == kFBVar) size = 8;
    // A BCD column is read as a number (8 bytes), never into the record's own width.
    if (columnType == kFTBcd && !op) size = 8;
  }
  const std::uint32_t t = value->type;
  const bool pointerValue = t == kVTMemo || t == kVTGraphic || t == kVTOle || t == kVTBinary;
  if (runMode && t != kVTText && !pointerValue && size > 10) {
    OutputDebugStringA("FFgetValue: field size > buffer\n");
    value->flags = kVPBlank;
    return kFMInternal;
  }
  if (runMode && b.kind == kFBTable && b.tableLink && !(b.summaryOp & kFBSummaryMask))
    makeRecordCurrent(field, document, 0);
  if (runMode && b.kind == kFBSpecial && b.specialCode == kFSRecordNumber) makeRecordCurrent(field, document, 0);
  std::uint32_t outFlags = 0;
  int rc = 0;
  if (!runMode) {
    // The design form answers only with the binding's name when it shows field names.
    rc = kFDMNotRunMode;
    if (t == kVTText) {
      char* text = static_cast<char*>(std::calloc(256, 1));
      if (!text) return kFMOutOfMemory;
      VPset(value, text);
    }
  } else if (t == kVTText) {
    const std::uint32_t room = (b.kind == kFBTable && size) ? size + 1 : 256;
    // The common short text is read straight into the value's own buffer of 256 bytes (the
    // caller's spare one when it has that room), of which only the part the read is given is
    // cleared: calloc skips the allocator's per-thread cache and clearing the whole buffer cost
    // more than the read itself.
    char* text = nullptr;
    if (room <= 256) {
      if (spare && *spare && malloc_usable_size(*spare) >= 256) {
        text = *spare;
        *spare = nullptr;
      } else {
        text = static_cast<char*>(std::malloc(256));
      }
      if (text) {
        std::memset(text, 0, room);
        rc = readBinding(document, field, b, text, room, &outFlags);
      }
    } else {
      text = static_cast<char*>(std::calloc(room, 1));
      if (text) rc = readBinding(document, field, b, text, room, &outFlags);
    }
    if (!text) return kFMOutOfMemory;
    VPset(value, text);
  } else if (pointerValue) {
    void* out = nullptr;
    rc = readBinding(document, field, b, &out, sizeof out, &outFlags);
    // A memo read as nothing is blank, with an empty store.
    if (const PRmemoCalls* m = PRmemoCallsOf(); !out && t == kVTMemo && m) {
      RichTextStore* empty = nullptr;
      m->load(nullptr, 7, 0, 0, &empty, nullptr);
      out = empty;
    }
    VPset(value, out);
    if (!out) value->flags &= ~kVPOwns;
  } else if (b.kind == kFBTable && !b.summaryEntry && b.tableLink && !(b.summaryOp & kFBSummaryMask) && column &&
             (column->type == kFTBcd || column->length <= 16)) {
    // A column's own datum is read in the column's width (a BCD as a number of 8 bytes): a
    // small buffer takes it.
    std::uint8_t buffer[16] = {};
    rc = FMfieldGet(b.tableLink, b.fieldNumber, nullptr, buffer, &outFlags);
    std::memcpy(value->data, buffer, sizeof value->data);
    value->flags &= ~kVPOwns;
  } else {
    std::uint8_t buffer[256] = {};
    rc = readBinding(document, field, b, buffer, sizeof buffer, &outFlags);
    std::memcpy(value->data, buffer, sizeof value->data);
    value->flags &= ~kVPOwns;
  }
  value->format = field->formats;
  value->flags |= outFlags & 0x47;
  if (rc || (outFlags & 0x1)) value->flags |= kVPBlank;
  return rc;
}

namespace {
// A value the field read as it converts for the field: formatted back while the field is being
// edited in field view.
bool editedInFieldView(FormField* field) {
  const FormMgr* m = FMrecord(field->manager);
  return m && (m->runState & kFMRunFieldView) && m->activeObject == field;
}
ValueProp asRead(FormField* field, const ValueProp* read) {
  ValueProp own = *read;
  if (editedInFieldView(field)) own.flags |= kVPFormatBack;
  return own;
}
// A value the field read, converted to the wanted type as the field shows it, in its format. The
// value read stays the caller's.
int convertRead(FormField* field, const ValueProp* read, ValueProp* value, std::uint32_t wanted) {
  ValueProp own = asRead(field, read);
  NewValueProp(value);
  const int rc = ConvertValueProp(&own, value, wanted, FFgetFormat(field), documentWindow(field));
  if (rc) {
    FreeValueProp(value);
    NewValueProp(value);
    value->type = wanted;
    value->flags = kVPBlank;
  }
  return rc;
}
}  // namespace

int FFgetValueAs(FormField* field, ValueProp* value, std::uint32_t wanted) {
  ValueProp own;
  if (int rc = FFgetValue(field, &own)) {
    FreeValueProp(&own);
    NewValueProp(value);
    value->type = wanted;
    value->flags = kVPBlank;
    return rc;
  }
  if (own.type == wanted) {
    *value = own;
    return 0;
  }
  const int rc = convertRead(field, &own, value, wanted);
  FreeValueProp(&own);
  return rc;
}

namespace {
// A number in its field's format by the format's plan, kept while the formats' generation stays:
// a report writes column after column in the same few formats. -1 for a value that is no number.
int plannedNumberText(FormField* field, const ValueProp& value, std::uint16_t format, char* text) {
  int valueType, slot;
  switch (value.type) {
    case kVTLong:
    case kVTShort:
    case kVTByte: slot = FMT_SLOT_INTEGER, valueType = FMT_VALUE_SHORT; break;
    case kVTNumber: slot = FMT_SLOT_NUMBER, valueType = FMT_VALUE_DOUBLE; break;
    case kVTNumber5: slot = FMT_SLOT_NUMBER, valueType = FMT_VALUE_LONGDOUBLE; break;
    default: return -1;
  }
  thread_local FmtNumberPlan plans[4] = {};
  FmtNumberPlan& plan = plans[format & 3];
  if (!FmtPlanCurrent(&plan, format, slot)) FmtPlanNumber(&plan, format, slot);
  // A value that formats back shows all its significant digits.
  DWORD all = 0;
  DWORD* flag = (value.flags & kVPFormatBack) || editedInFieldView(field) ? &all : nullptr;
  DWORD rc;
  switch (value.type) {
    case kVTLong: rc = FmtPlanLongInt(text, flag, &plan, VPget<std::int32_t>(&value)); break;
    case kVTShort: {
      const std::int16_t v = VPget<std::int16_t>(&value);
      rc = FmtPlanFormat(text, flag, &plan, &v, valueType);
      break;
    }
    case kVTByte: {
      const std::int16_t v = VPget<std::uint8_t>(&value);
      rc = FmtPlanFormat(text, flag, &plan, &v, valueType);
      break;
    }
    default: {
      const double v = VPget<double>(&value);
      rc = FmtPlanFormat(text, flag, &plan, &v, valueType);
      break;
    }
  }
  if (rc) text[0] = 0;
  return int(rc);
}
}  // namespace

int layoutrt::FFvalueText(FormField* field, const ValueProp* read, char* text, const std::uint16_t* bindingType) {
  text[0] = 0;
  if (read->type != kVTText) {
    // A number, date or other scalar is formatted straight into the text.
    const std::uint16_t format = bindingType ? formatOfType(field, *bindingType) : FFgetFormat(field);
    if (format && !(read->flags & (kVPEmpty | kVPBlank))) {
      const int rc = plannedNumberText(field, *read, format, text);
      if (rc >= 0) return rc;
    }
    const ValueProp own = asRead(field, read);
    const int rc = ValuePropScalarText(&own, format, text);
    if (rc >= 0) return rc;
  }
  ValueProp shown;
  const bool converted = read->type != kVTText;
  const int rc = converted ? convertRead(field, read, &shown, kVTText) : 0;
  if (!converted) shown = *read;
  if (!rc && !(shown.flags & kVPBlank) && VPtext(&shown)) {
    const size_t length = strnlen(VPtext(&shown), 255);
    std::memcpy(text, VPtext(&shown), length);
    text[length] = 0;
  }
  if (converted) FreeValueProp(&shown);
  return rc;
}

namespace {
// A column read plainly: no conversion between the record and the value (a text is translated,
// a BCD converted, a blob read from its store).
bool plainColumn(const ZqeFieldDesc& d) {
  switch (d.type) {
    case ZQE_FLD_DATE:
    case ZQE_FLD_LOGICAL:
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG:
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_TIME:
    case ZQE_FLD_TIMESTAMP:
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG:
    case ZQE_FLD_FLOATIEEE: return d.length <= sizeof(ValueProp::data);
    default: return false;
  }
}
// A text column read into a value's own buffer of 256 bytes, of a link whose texts are read
// untranslated.
bool plainText(const TableLink* link, const ZqeFieldDesc& d) {
  return d.type == ZQE_FLD_ALPHA && d.length > 1 && d.length < 256 &&
         ((link->linkOptions & TLO_ANSI_NAMES) || !link->languageDriver);
}
// A read clears the engine's failure: one left standing would be seen otherwise.
bool engineClear() {
  WORD code = 0;
  return ZqeGetErrorEntry(1, &code, nullptr) == ZQE_OK && code == 0;
}
}  // namespace

void layoutrt::FFlearnColumnRead(FormField* field, const ValueProp* value, FFcolumnRead* site) {
  *site = {};
  site->field = field;  // the field's still, with nothing learned
  const FieldBinding& b = field->binding;
  const FormMgr* record = FMrecord(field->manager);
  if (!record || (record->documentFlags & kFMDocDesign) || (field->state & kFFStateEdited) ||
      (field->editorFlags & kFERefreshPending) || b.kind != kFBTable || b.summaryEntry ||
      (b.summaryOp & kFBSummaryMask) || !b.tableLink || !b.fieldNumber)
    return;
  TableLink* link = b.tableLink;
  const ZqeFieldDesc* column = TLfieldDesc(link, b.fieldNumber);
  const std::uint8_t* rec = link->recordBuffer;
  // The value is the column's bytes as they stand (a text the bytes before its last, up to the
  // first zero).
  const bool text = column && rec && plainText(link, *column);
  const std::size_t length = text ? strnlen(reinterpret_cast<const char*>(rec + column->offset), column->length - 1u) : 0;
  if (!column || !(text ? value->flags == kVPOwns && VPtext(value) && std::strlen(VPtext(value)) == length &&
                              std::memcmp(VPtext(value), rec + column->offset, length) == 0
                        : plainColumn(*column) && value->flags == 0 &&
                              std::memcmp(value->data, rec + column->offset, column->length) == 0) ||
      !link->fieldDescs ||
      column != &link->fieldDescs[b.fieldNumber - 1] || !rec || (link->openState & TLS_RECORDS_PENDING) ||
      !(link->recordState & kRecOn) || (link->recordState & (kRecBof | kRecEof)) || rec[column->nullOffset] ||
      value->type != readType(b, column, nullptr) || !engineClear())
    return;
  site->field = field;
  site->document = field->manager;
  site->fieldState = field->state;
  site->editorFlags = field->editorFlags;
  site->link = link;
  site->fieldNumber = b.fieldNumber;
  site->valueType = b.valueType;
  site->recordIndex = b.recordIndex;
  site->descs = link->fieldDescs;
  site->fields = link->cursorProps.fields;
  site->type = column->type;
  site->subType = column->subType;
  site->offset = column->offset;
  site->length = column->length;
  site->nullOffset = column->nullOffset;
  site->buffer = rec;
  site->recordState = link->recordState;
  site->openState = link->openState;
  site->linkOptions = link->linkOptions;
  site->languageDriver = std::uint64_t(link->languageDriver);
  site->read = value->type;
}

bool layoutrt::FFcolumnLinkHolds(const FFcolumnRead& site) {
  const TableLink* link = site.link;
  return link && link->fieldDescs == site.descs && link->cursorProps.fields == site.fields &&
         link->recordBuffer == site.buffer && link->recordState == site.recordState &&
         link->openState == site.openState && link->linkOptions == site.linkOptions &&
         std::uint64_t(link->languageDriver) == site.languageDriver;
}

bool layoutrt::FFcolumnFieldHolds(const FormField* field, const FFcolumnRead& site) {
  const FieldBinding& b = field->binding;
  if (site.field != field || !site.link || field->manager != site.document || field->state != site.fieldState ||
      field->editorFlags != site.editorFlags || b.kind != kFBTable || b.summaryEntry ||
      (b.summaryOp & kFBSummaryMask) || b.tableLink != site.link || b.fieldNumber != site.fieldNumber ||
      b.valueType != site.valueType || b.recordIndex != site.recordIndex)
    return false;
  const ZqeFieldDesc& d = site.descs[site.fieldNumber - 1];
  if (d.type != site.type || d.subType != site.subType || d.offset != site.offset || d.length != site.length ||
      d.nullOffset != site.nullOffset)
    return false;
  return true;
}

bool layoutrt::FFcolumnClear() { return engineClear(); }

bool layoutrt::FFreadColumnAgain(FormField* field, const FFcolumnRead& site, ValueProp* value) {
  // Everything the site learned of the read, up to the record its link stands on, is as it was.
  const FormMgr* record = FMrecord(field->manager);
  if (!record || (record->documentFlags & kFMDocDesign) || !FFcolumnLinkHolds(site) || !FFcolumnFieldHolds(field, site))
    return false;
  TableLink* link = field->binding.tableLink;
  const ZqeFieldDesc& d = site.descs[site.fieldNumber - 1];
  // As the read: the field's record made current first (which moves a repeated record's link).
  makeRecordCurrent(field, field->manager, 0);
  if (field->state != site.fieldState || link->recordState != site.recordState || link->recordBuffer != site.buffer)
    return false;
  const std::uint8_t* rec = link->recordBuffer;
  if (rec[d.nullOffset] || !engineClear()) return false;
  if (d.type == ZQE_FLD_ALPHA) {
    // An empty text is left to the read, which tells it apart.
    if (!rec[d.offset]) return false;
    auto* text = static_cast<char*>(std::malloc(256));
    if (!text) return false;
    std::memcpy(text, rec + d.offset, d.length);
    text[d.length - 1] = 0;
    NewValueProp(value);
    value->type = site.read;
    VPset(value, text);
    value->flags = kVPOwns;
    value->format = field->formats;
    return true;
  }
  NewValueProp(value);
  value->type = site.read;
  value->flags = 0;
  std::memset(value->data, 0, sizeof value->data);
  std::memcpy(value->data, rec + d.offset, d.length);
  value->format = field->formats;
  return true;
}

int FFgetValueText(FormField* field, char* text) {
  text[0] = 0;
  ValueProp v;
  int rc = FFgetValue(field, &v);
  if (!rc) rc = FFvalueText(field, &v, text);
  FreeValueProp(&v);
  return rc;
}

void FFtakeColumnRights(FormField* field) {
  const FieldBinding& b = field->binding;
  // The column's rights and type are known only while its table is open; a binding made before
  // takes them when the tables open.
  if (b.kind != kFBTable || !b.tableLink || !b.fieldNumber || !FMfldDesc(b.tableLink, b.fieldNumber)) return;
  if (FMfieldRights(b.tableLink, b.fieldNumber) != 0) field->fieldFlags |= kFFReadOnly;
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&b, &type, &sub);
  if (type == kFTBlob && (sub == kFSubMemo || sub == kFSubFormattedMemo)) field->fieldFlags |= kFFWordWrap;
}

void FFapplyBindingDefaults(FormField* field, int reset) {
  FieldBinding& b = field->binding;
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&b, &type, &sub);
  const bool readOnly = b.kind == kFBCalculated || b.kind == kFBSpecial || b.kind == kFBAggregate ||
                        (b.kind == kFBTable && (b.summaryOp & kFBSummaryMask)) ||
                        (b.kind == kFBTable && type == kFTLong && sub == kFSubAutoIncrement);
  if (readOnly) {
    field->fieldFlags |= kFFReadOnly;
    field->marks |= kFFComputed;
    if (!(field->editorFlags & kFEContainerSummary) && !reset) field->formFlags &= ~kFOTabStop;
  } else if (reset) {
    field->fieldFlags &= ~kFFReadOnly;
  }
  if (!readOnly) field->marks &= ~kFFComputed;
  FFtakeColumnRights(field);
  if (b.kind == kFBUnbound) {
    ValueProp keep = b.value;
    char* picture = b.picture;
    FFclearBinding(&b);
    b.value = keep;
    b.picture = picture;
  }
  const std::uint16_t vt = b.valueType ? b.valueType : type;
  if (vt == kFTShort || vt == kFTLong || vt == kFTNumber || vt == kFTUnsigned16 || vt == kFTUnsigned32 ||
      vt == kFTFloat) {
    field->alignment = 2;
  } else if (vt == 0) {
    if (b.kind == kFBUnbound) field->alignment = 0;
  } else {
    field->alignment = 0;
  }
}

namespace {
// The object name a field's binding gives it; empty for bindings that give none.
void bindingObjectName(FormField* field, char* name, int size) {
  const FieldBinding& b = field->binding;
  name[0] = 0;
  if (b.kind != kFBTable && b.kind != kFBSpecial) return;
  if (!FMbindingName(field, &b, name, size, 136)) name[0] = 0;
  UIOlegalizeName(name);
}
}  // namespace

int FFnameFromBinding(FormField* field) {
  char name[kFMRefTextMax + 40];
  bindingObjectName(field, name, sizeof name);
  if (!name[0]) return 0;
  return UIOputName(field, name) == 0 ? 1 : 0;
}

int FFhasDefaultName(FormField* field) {
  char current[300] = "";
  UIOgetName(field, current);
  if (!current[0] || current[0] == '#') return 1;
  char name[kFMRefTextMax + 40];
  bindingObjectName(field, name, sizeof name);
  // (UIOgetName answers at most 31 characters of a name.)
  return name[0] && std::strncmp(current, name, 31) == 0 ? 1 : 0;
}

std::int32_t FFrecordIndex(FormField* field) {
  // A field of a repeated record shows the row of its record copy.
  const FMrecordCalls& records = FMrecordCallsOf();
  UIObject* r = records.enclosingRecord(field);
  TableLink* recordLink = r ? records.recordLink(r) : nullptr;
  TableLink* link = field->binding.tableLink;
  // (A record over the field's own link is over its tuple: the walks to the tuples' tops are
  // left out for it.)
  if (recordLink && link && records.repeatingContainer(r) &&
      (recordLink == link || tupleTop(recordLink) == tupleTop(link)))
    return records.recordRow(r);
  return field->binding.recordIndex;
}

int FFbindingFollowsRecords(const FieldBinding* b) {
  if (b->kind == kFBTable || b->kind == kFBCalculated) return 1;
  return b->kind == kFBSpecial && (b->specialCode == kFSRecordNumber || b->specialCode == kFSRecordCount);
}

namespace {
// FFmakeRecordCurrent for a field of the document `d` (the field's, already looked up).
int makeRecordCurrent(FormField* field, UIManager* d, int full) {
  TableLink* link = field->binding.tableLink;
  if (!link || !d) return 0;
  const std::int32_t index = FFrecordIndex(field);
  // A move-only read of the record the link stands on moves nothing.
  const int rc = (index || full) ? FDMpositionLink(d, field, link, index, 0, full ? 0x307 : 1) : 0;
  const bool none = rc != 0 || !(link->recordState & TLR_CURRENT);
  if (none)
    field->state |= kFFStateNoRecord;
  else
    field->state &= ~kFFStateNoRecord;
  if (full && none) {
    // No record here: the link goes onto its first record, or onto the row after its last.
    const std::uint32_t more = (index == 0 && (link->recordState & TLR_BOF)) ? 0x8 : 0x80;
    FDMpositionLink(d, field, link, index, 0, 0x303 | more);
    return 0;
  }
  return rc;
}
}  // namespace

int FFmakeRecordCurrent(FormField* field, int full) { return makeRecordCurrent(field, fieldDocument(field), full); }
