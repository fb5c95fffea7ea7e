// A field's properties: where each applies (the field, its editor, its value), the rules of
// setting and reading them, the path of a new value to the table, and the replacement of a
// field's binding.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/dbsvc.h"
#include "coresvc/fmtcat.h"
#include "coresvc/pix.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "fieldint.h"
#include "layoutrt/calc.h"
#include "layoutrt/commands.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/data.h"
#include "layoutrt/summary.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"

namespace layoutrt {
namespace {
constexpr std::uint32_t kPicture = 172, kDisplayType = 70, kFieldNo = 185, kFieldName = 184, kTableName = 134,
                        kText = 65, kTextRef = 188, kValue = 88, kDefineField = 135, kSpecialField = 248,
                        kReadonly = 97, kNoEcho = 144, kWordWrap = 131, kDeleteWhenEmpty = 68, kTouched = 151,
                        kLabelText = 160, kCalculatedField = 249, kCompleteDisplay = 187;

// The value type of each special value.
constexpr std::uint16_t kSpecialTypes[9] = {kFTDate, kFTTime, kFTAlpha, kFTLong, kFTLong,
                                            kFTShort, kFTShort, kFTShort, kFTTimestamp};

int canEdit(FormField* f, int forValue) {
  return FFfieldParts().canEdit ? FFfieldParts().canEdit(f, forValue) : 0;
}
void setModified(FormField* f, int on) {
  if (FFfieldParts().setModified)
    FFfieldParts().setModified(f, on);
  else if (on)
    f->state |= kFFStateModified;
  else
    f->state &= ~kFFStateModified;
}
void markDirty(FormField* f) {
  if (FormMgr* m = FMrecord(fieldDocument(f))) m->state |= kFMStModified;
}
bool runningReport(const FormField* f) { return fieldInReport(f) && !fieldInDesign(f); }
bool active(const FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  return m && m->activeObject == f;
}
// The validity check the table gives the column, or null.
const ZqeValCheckDesc* checkOf(const FormField* f) {
  const FieldBinding& b = f->binding;
  if (b.kind != kFBTable || !b.tableLink || !b.fieldNumber || !b.tableLink->validityChecks) return nullptr;
  for (DWORD i = 0; i < b.tableLink->validityCheckCount; ++i) {
    const ZqeValCheckDesc* check = b.tableLink->validityChecks[i];
    if (check && check->fieldNum == b.fieldNumber) return check;
  }
  return nullptr;
}
// The table's own picture of the column, or null.
const char* tablePicture(const FormField* f) {
  const ZqeValCheckDesc* check = checkOf(f);
  return check && check->picture[0] ? check->picture : nullptr;
}
// A minimum, maximum or default of the check as text: a special value (today, now, timestamp)
// as its kind's number, else the stored value in the field's format.
void checkValueText(FormField* f, std::uint16_t kind, const BYTE* stored, char* out) {
  out[0] = 0;
  if (kind == ZQE_VCHK_NONE) return;
  if (kind >= ZQE_VCHK_TODAY) {
    std::snprintf(out, 16, "%u", unsigned(kind));
    return;
  }
  const FieldBinding& b = f->binding;
  const std::uint32_t type =
      DB2valType(FMfieldType(b.tableLink, b.fieldNumber), FMfieldSubType(b.tableLink, b.fieldNumber));
  ValueProp v, t;
  NewValueProp(&v);
  NewValueProp(&t);
  PRbufferToValueProp(type, &v, stored);
  UIManager* d = fieldDocument(f);
  if (ConvertValueProp(&v, &t, kVTText, FFgetFormat(f), d ? d->window : nullptr) == 0 && VPtext(&t))
    std::snprintf(out, 256, "%s", VPtext(&t));
  FreeValueProp(&v);
  FreeValueProp(&t);
}
int bitProperty(FormField* f, std::uint32_t bit, const void* value, bool put) {
  if (put) {
    if (*static_cast<const std::int32_t*>(value))
      f->fieldFlags |= bit;
    else
      f->fieldFlags &= ~bit;
  }
  return 0;
}

// A text value for a put of Text (65: the text itself) or Text (188: a pointer to the text).
void textValue(std::uint32_t id, const void* value, ValueProp* out) {
  const char* text = id == kTextRef ? *static_cast<const char* const*>(value) : static_cast<const char*>(value);
  NewValueProp(out);
  out->type = kVTText;
  VPset(out, strdup(text ? text : ""));
  out->flags = kVPOwns;
}

int fieldPut(UIObject* o, std::uint32_t code, void* value) {
  FormField* f = static_cast<FormField*>(o);
  auto base = baseOp<UIOpropertyOp>(kSlotPutProperty);
  if (code > 0xFFFF) return base(o, code, value);
  const std::uint32_t id = code;
  const std::uint32_t effect = FFpropertyEffect(f, id);
  if ((effect & kFPEEditor) && fieldRunning(f)) FFopenEditor(f);
  if (id == kText || id == kValue || id == kTextRef) {
    if (int rc = canEdit(f, 0)) return rc;
    ValueProp own;
    ValueProp* v = static_cast<ValueProp*>(value);
    bool made = false;
    if (id != kValue) {
      textValue(id, value, &own);
      v = &own;
      made = true;
    }
    v->format = f->formats;
    if (f->binding.kind == kFBUnbound)
      if (int rc = FFacceptValueKind(f, v)) {
        if (made) FreeValueProp(&own);
        return rc;
      }
    if ((effect & kFPEEditor) && fieldRunning(f)) FFopenEditor(f);
    int rc = 0;
    const bool editing = active(f) && (f->state & kFFStateEdited) && !(f->editorFlags & kFEReading);
    const int real = FFrealDisplayType(f);
    if (editing && real == kFDList && FFfieldParts().selectListValue) {
      rc = FFfieldParts().selectListValue(f, v);
      if (!rc) {
        setModified(f, 1);
        FFnotifyFieldChange(f, 0);
      }
    } else if (editing && (real == kFDRadio || real == kFDCheckBox) && FFfieldParts().syncButtonsTo) {
      rc = FFfieldParts().syncButtonsTo(f, v);
      if (!rc) {
        setModified(f, 1);
        FFnotifyFieldChange(f, 0);
        FFcallNewValue(f, 1);
      }
    } else if (editing && (f->editorFlags & kFEEditorMask) && f->editor) {
      rc = UIop<UIOpropertyOp>(f->editor, kSlotPutProperty)(f->editor, kValue, v);
      if (!rc) {
        if (f->editorFlags & kFEGraphicEditor) KELgraphicReplaced(f);
        if (FFfieldParts().setFieldView) FFfieldParts().setFieldView(f, 1);
        setModified(f, 1);
        f->editorFlags &= ~kFERefreshPending;
        FFinvalidate(f, 0);
        FFnotifyFieldChange(f, 0);
        FFcallNewValue(f, 1);
      } else {
        FMerror(fieldDocument(f), f, rc, 1);
      }
    } else if (real == kFDList && FFfieldParts().selectListValue && f->linked) {
      // A list shows the value by selecting its entry, also outside an edit.
      rc = FFfieldParts().selectListValue(f, v);
      if (!rc) rc = FFsetValue(f, v);
    } else {
      rc = FFsetValue(f, v);
    }
    if (made) FreeValueProp(&own);
    if (!rc) FMnotifyObjectChange(f, id);
    return rc;
  }
  switch (id) {
    case 85:
    case 86:
    case 87:
    case 142:
    case 143:
      if (!FFpropertyFitsType(f, id, 0)) return kPRCannotAccess;
      return base(o, code, value);
    case kTableName: {
      if (runningReport(f)) return kPRCannotAccess;
      const int rc = FFsetTableName(f, static_cast<const char*>(value));
      if (!rc) FMnotifyObjectChange(f, id);
      return rc;
    }
    case kDefineField: {
      if (runningReport(f)) return kPRCannotAccess;
      const int rc = FFdefineField(f, *static_cast<FieldBinding* const*>(value));
      if (!rc) {
        markDirty(f);
        FMnotifyObjectChange(f, id);
      }
      return rc;
    }
    case kTouched:
      setModified(f, *static_cast<const std::int32_t*>(value) ? 1 : 0);
      FMnotifyObjectChange(f, id);
      return 0;
    case 152:
    case 153:
    case 154:
    case 155:
    case 156:
    case 157:
    case 100:
      if (!(f->editorFlags & kFEEditorMask) || !f->editor) return kPRCannotAccess;
      return UIop<UIOpropertyOp>(f->editor, kSlotPutProperty)(f->editor, code, value);
    case kLabelText:
      if (f->displayType != kFDLabeled || !f->linked) {
        if (f->displayType == kFDLabeled && !(f->state & kFFStateLayout)) FFsetDisplayType(f, kFDEdit);
        return kPRCannotAccess;
      }
      return UIop<UIOpropertyOp>(f->linked, kSlotPutProperty)(f->linked, kText, value);
    case kPicture: {
      if (tablePicture(f) || f->binding.kind == kFBCalculated || f->binding.kind == kFBSpecial) return kPRReadOnly;
      const char* text = static_cast<const char*>(value);
      if (std::strlen(text) > 255) return kPRIllegalValue;
      if (f->binding.picture && !(f->marks & kFFSharedPicture)) std::free(f->binding.picture);
      f->marks &= ~kFFSharedPicture;
      f->binding.picture = text[0] ? strdup(text) : nullptr;
      markDirty(f);
      FMnotifyObjectChange(f, id);
      return 0;
    }
    case kFieldName: {
      if (runningReport(f)) return kPRCannotAccess;
      const int rc = FFsetFieldName(f, static_cast<const char*>(value));
      if (!rc) FMnotifyObjectChange(f, id);
      return rc;
    }
    case kFieldNo: {
      if (runningReport(f)) return kPRCannotAccess;
      const int rc = FFsetFieldNo(f, *static_cast<const std::int32_t*>(value));
      if (!rc) FMnotifyObjectChange(f, id);
      return rc;
    }
    case kSpecialField: {
      if (runningReport(f)) return kPRCannotAccess;
      const std::uint32_t special = *static_cast<const std::uint32_t*>(value);
      if (special > kFSTimestamp) return kPRIllegalValue;
      FieldBinding b{};
      b.kind = kFBSpecial;
      b.specialCode = special;
      if (special >= kFSTableName && special <= kFSFieldCount) {
        b.tableLink = f->binding.tableLink;
        if (!b.tableLink) {
          const FormMgr* m = FMrecord(fieldDocument(f));
          b.tableLink = m ? m->dataModel : nullptr;
        }
        if (!b.tableLink) return kPRIllegalValue;
      }
      b.valueType = kSpecialTypes[special];
      const int rc = FFrebind(f, &b);
      if (!rc) {
        markDirty(f);
        FMnotifyObjectChange(f, id);
      }
      return rc;
    }
    case kCalculatedField: {
      if (!fieldInDesign(f)) return kPRCannotAccess;
      int rc = 0;
      if (*static_cast<const std::int32_t*>(value)) {
        if (f->binding.kind == kFBCalculated) return 0;
        // A table field's calculation is its own column, any other field's the number 1.
        std::string expression = "1";
        char table[300] = "", column[300] = "";
        if (f->binding.kind == kFBTable && f->binding.tableLink &&
            FMfieldName(f->binding.tableLink, f->binding.fieldNumber, column) == 0 && column[0]) {
          FMfmtTable(f->binding.tableLink, table, sizeof table, 0xA0);
          expression = "[" + std::string(table) + "." + column + "]";
          if (expression.size() > 294) expression.resize(294);
        }
        // Not built: the copies of a field in a repeated Record (subsystem 17).
        rc = FFmakeCalculated(f, expression.c_str(), 0);
      } else if (f->binding.kind == kFBCalculated) {
        FieldBinding b{};
        b.kind = kFBUnbound;
        b.value.type = kVTText;
        rc = FFdefineField(f, &b);
      }
      if (!rc) {
        markDirty(f);
        FMnotifyObjectChange(f, id);
      }
      return rc;
    }
    case kDeleteWhenEmpty:
      if (f->binding.kind != kFBUnbound && f->binding.kind != kFBTable) return kPRCannotAccess;
      bitProperty(f, kFFDeleteWhenEmpty, value, true);
      markDirty(f);
      FMnotifyObjectChange(f, id);
      return 0;
    case kDisplayType:
    case 266: {
      const std::int32_t type = *static_cast<const std::int32_t*>(value);
      if (type < 0 || type >= 8) return kPRIllegalValue;
      if (fieldRunning(f) && (active(f) || UICinUse(f))) return kPRCannotAccess;
      if (f->state & kFFStateLayout) {
        f->displayType = type;
        return 0;
      }
      if (fieldIsBlob(f) && type != kFDEdit && type != kFDLabeled) return kPRIllegalValue;
      FFinvalidate(f, 0);
      const int rc = FFsetDisplayType(f, type);
      if (!rc) {
        markDirty(f);
        FMnotifyObjectChange(f, id);
      }
      return rc;
    }
    case 57:
    case 58:
    case 265: {
      // The scroll bars: edit, labeled, graphic and OLE displays; across only without WordWrap
      // on an edit display. An open editor takes them first (its bars are the field's while it
      // is open); a labeled field's edit region takes them too.
      const int type = f->displayType;
      if (type != kFDEdit && type != kFDLabeled && type != kFDGraphic && type != kFDOle) return kPRCannotAccess;
      if (id == 57 && (f->fieldFlags & kFFWordWrap) && FFrealDisplayType(f) == kFDEdit) return kPRCannotAccess;
      const std::uint32_t fit = f->formFlags & kFFOptSizeToFit;
      if (!fieldInDesign(f)) f->formFlags &= ~kFFOptSizeToFit;
      int rc = 0;
      const bool editor = f->editor && (f->editorFlags & kFEEditorMask);
      if (editor) rc = UIop<UIOpropertyOp>(f->editor, kSlotPutProperty)(f->editor, code, value);
      if (!rc) rc = base(o, code, value);
      if (!rc && editor) f->scrollFlags &= ~std::uint32_t(0x10 | 0x20);
      if (!rc && f->displayType == kFDLabeled)
        if (UIObject* region = FFgetEditRegion(f)) rc = UIop<UIOpropertyOp>(region, kSlotPutProperty)(region, code, value);
      f->formFlags |= fit;
      if (!rc) FFinvalidate(f, 0);
      return rc;
    }
    case 55:
    case 127: return kPRNotValid;
    case kReadonly:
      if (*static_cast<const std::int32_t*>(value) && fieldRunning(f) && (f->state & kFFStateModified))
        if (int rc = FDMdoAction(fieldDocument(f), f, 2574)) return rc;
      return bitProperty(f, kFFReadOnly, value, true);
    case kNoEcho: return bitProperty(f, kFFNoEcho, value, true);
    case kCompleteDisplay: return bitProperty(f, kFFCompleteDisplay, value, true);
    case kWordWrap:
      if (f->state & kFFStateLayout) return bitProperty(f, kFFWordWrap, value, true);
      if (f->displayType != kFDEdit && f->displayType != kFDLabeled) return kPRCannotAccess;
      if (fieldIsBlob(f)) return kPRCannotAccess;
      return bitProperty(f, kFFWordWrap, value, true);
    case 84: {
      const int rc = base(o, code, value);
      const std::uint8_t a = f->alignment;
      if (!rc && (a == 1 || a == 2 || a == 8 || a == 9 || a == 11 || a == 12 || a == 14 || a == 15))
        f->layoutFlags &= ~std::uint32_t(0x4);
      return rc;
    }
    default: break;
  }
  if (effect & kFPEOwn) return base(o, code, value);
  return kPRCannotAccess;
}

int fieldGet(UIObject* o, std::uint32_t code, void* value) {
  FormField* f = static_cast<FormField*>(o);
  auto base = baseOp<UIOpropertyOp>(kSlotGetProperty);
  if (code > 0xFFFF) return base(o, code, value);
  const std::uint32_t id = code;
  const FieldBinding& b = f->binding;
  const bool table = b.kind == kFBTable && b.tableLink;
  auto putInt = [&](std::int32_t v) {
    *static_cast<std::int32_t*>(value) = v;
    return 0;
  };
  switch (id) {
    case 85:
    case 86:
    case 87:
    case 142:
    case 143:
      if (!FFpropertyFitsType(f, id, 0)) return kPRCannotAccess;
      return base(o, code, value);
    case kValue: return FFgetValue(f, static_cast<ValueProp*>(value));
    case kText:
    case kTextRef: {
      char text[256];
      const int rc = FFgetValueText(f, text);
      if (id == kTextRef) {
        char* copy = strdup(text);
        if (!copy) return kFMOutOfMemory;
        *static_cast<char**>(value) = copy;
      } else {
        std::memcpy(value, text, std::strlen(text) + 1);
      }
      return rc;
    }
    case 164:
      if (!table) return kPRCannotAccess;
      FMfieldTypeString(b.tableLink, b.fieldNumber, static_cast<char*>(value));
      return 0;
    case 165: {
      int rights = 0;
      if (f->fieldFlags & kFFReadOnly) rights = 1;
      else if (table) rights = FMfieldRights(b.tableLink, b.fieldNumber);
      std::snprintf(static_cast<char*>(value), 64, "%s", GetFldRightsString(rights));
      return 0;
    }
    case kPicture: {
      const char* p = tablePicture(f);
      if (!p && (b.kind == kFBUnbound || b.kind == kFBTable)) p = b.picture;
      std::snprintf(static_cast<char*>(value), 257, "%s", p ? p : "");
      return 0;
    }
    case 175:
    case 147:
      if (!table) return kPRCannotAccess;
      FFmakeRecordCurrent(f, 0);
      return putInt(id == 175 ? FMrecNo(b.tableLink) : FMseqNo(b.tableLink));
    case 146:
      if (!table) return kPRCannotAccess;
      return putInt(FMnumberRecords(b.tableLink));
    case 182:
      if (!table) return kPRCannotAccess;
      return putInt(FMfieldLength(b.tableLink, b.fieldNumber));
    case 186:
      if (!table) return kPRCannotAccess;
      return putInt(FMrecDeleted(b.tableLink) ? 1 : 0);
    case 180:
      if (!table) return kPRCannotAccess;
      return putInt((tupleTop(b.tableLink)->recordState & 0x8) ? 1 : 0);
    case 201:
      if (!table) return kPRCannotAccess;
      return putInt(FMisKeyField(b.tableLink, b.fieldNumber) ? 1 : 0);
    case 202:
      if (!table) return kPRCannotAccess;
      return putInt(FMisIndexField(b.tableLink, b.fieldNumber) ? 1 : 0);
    case kFieldName: {
      char* out = static_cast<char*>(value);
      out[0] = 0;
      if (b.kind == kFBTable && (b.summaryOp & kFBSummaryMask)) {
        FMbindingName(f, &b, out, 256, 0x04);
      } else if (table) {
        FMfieldName(b.tableLink, b.fieldNumber, out);
      }
      return 0;
    }
    case kFieldNo:
      if (!table) return kPRCannotAccess;
      return putInt(b.fieldNumber);
    case kTableName: {
      char* out = static_cast<char*>(value);
      out[0] = 0;
      const bool special = b.kind == kFBSpecial && b.specialCode >= kFSTableName && b.specialCode <= kFSFieldCount;
      if ((table || special) && b.tableLink) FMfmtTable(b.tableLink, out, 256, 0xA0);
      return 0;
    }
    case kDefineField: *static_cast<const FieldBinding**>(value) = &f->binding; return 0;
    case kTouched: {
      const bool touched = (f->state & kFFStateModified) ||
                           (f->editor && (static_cast<UIContainer*>(f->editor)->state & kFFStateModified)) ||
                           (f->linked && (static_cast<UIContainer*>(f->linked)->state & kFFStateModified));
      return putInt(touched ? 1 : 0);
    }
    case kLabelText:
      if (f->displayType != kFDLabeled || !f->linked) {
        if (f->displayType == kFDLabeled && !(f->state & kFFStateLayout)) FFsetDisplayType(f, kFDEdit);
        return kPRCannotAccess;
      }
      return UIop<UIOpropertyOp>(f->linked, kSlotGetProperty)(f->linked, kText, value);
    case kDisplayType:
    case 266: return putInt(f->displayType);
    case kReadonly: return putInt((f->fieldFlags & kFFReadOnly) ? 1 : 0);
    case kNoEcho: return putInt((f->fieldFlags & kFFNoEcho) ? 1 : 0);
    case kWordWrap: return putInt((f->fieldFlags & kFFWordWrap) ? 1 : 0);
    case kCompleteDisplay: return putInt((f->fieldFlags & kFFCompleteDisplay) ? 1 : 0);
    case kDeleteWhenEmpty: return putInt((f->fieldFlags & kFFDeleteWhenEmpty) ? 1 : 0);
    case kSpecialField: return putInt(b.kind == kFBSpecial ? std::int32_t(b.specialCode) : -1);
    case kCalculatedField: return putInt(b.kind == kFBCalculated ? 1 : 0);
    case 181: return kPRNotValid;
    case 168: {
      if (!table) return kPRCannotAccess;
      const ZqeValCheckDesc* check = checkOf(f);
      return putInt(check && check->required ? 1 : 0);
    }
    case 169:
    case 170:
    case 171: {
      if (!table) return kPRCannotAccess;
      const ZqeValCheckDesc* check = checkOf(f);
      char* out = static_cast<char*>(value);
      out[0] = 0;
      if (!check) return 0;
      if (id == 169) checkValueText(f, check->hasMin, check->minValue, out);
      if (id == 170) checkValueText(f, check->hasMax, check->maxValue, out);
      if (id == 171) checkValueText(f, check->hasDefault, check->defaultValue, out);
      return 0;
    }
    case 173: {
      if (!table) return kPRCannotAccess;
      const ZqeValCheckDesc* check = checkOf(f);
      std::snprintf(static_cast<char*>(value), 256, "%s", check && check->lookupType ? check->lookupTable : "");
      return 0;
    }
    case 174: {
      if (!table) return kPRCannotAccess;
      const ZqeValCheckDesc* check = checkOf(f);
      std::snprintf(static_cast<char*>(value), 64, "%s", GetLkupTypeString(check ? int(check->lookupType) : 0));
      return 0;
    }
    case 183: {
      if (!table) return kPRCannotAccess;
      const ZqeFieldDesc* desc = FMfldDesc(b.tableLink, b.fieldNumber);
      return putInt(desc ? desc->units2 : 0);
    }
    case 179: return putInt((f->state & 0x400) ? 1 : 0);
    case 150: return putInt(0);  // Not built: the repeated Record objects that number their rows
    case 252: {
      UIManager* d = fieldDocument(f);
      return putInt(d ? FMestimateFieldSize(d, int(f->font), 1).x : 0);
    }
    default: break;
  }
  // The other table-derived values need a table field.
  static const std::uint16_t kTableIds[] = {163, 203};
  for (std::uint16_t t : kTableIds)
    if (id == t && !table) return kPRCannotAccess;
  return base(o, code, value);
}
}  // namespace

// The field's object menu: while the form runs, Filter and Spell Checker come first (at the
// separator, item 0), and the items for pages, the explorer and the toolbar are left out.
constexpr std::uint32_t kCmdFilter = 7470, kCmdSpellCheck = 30766, kCmdGoToPage = 7225, kCmdToolbar = 7213,
                        kCmdExplorer = 7342;
int addMenuCommand(UIObject* o, const FMmenuRequest* r, std::uint32_t command, unsigned textId, bool unavailable) {
  FMmenuRequest item = *r;
  item.itemCount = command;
  item.entryFlags = 0;
  item.itemFlags = unavailable ? MF_GRAYED : 0;
  loadText(textId, item.text, 48);
  return baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu)(o, 6, &item);
}
int fieldPropertyMenu(UIObject* o, int n, void* request) {
  auto parent = baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu);
  FormField* f = static_cast<FormField*>(o);
  UIManager* d = fieldDocument(f);
  const FormMgr* m = FMrecord(d);
  if (n != 6 || !m || !(m->runState & kFMRunMode)) return parent(o, n, request);
  auto* r = static_cast<FMmenuRequest*>(request);
  const std::uint32_t command = r->itemCount;
  if (command == kCmdGoToPage || command == kCmdToolbar || command == kCmdExplorer) r->entryFlags |= kFMEntryLeftOut;
  if (command == 0 && f->binding.kind == kFBTable) {
    const TableLink* link = f->binding.tableLink;
    // A one-to-one detail takes no filter of its own.
    const bool oneToOneDetail = link && link->master && !(link->linkOptions & TLO_ONE_TO_MANY);
    std::uint16_t sub = 0;
    if (!fieldIsBlob(f, &sub))
      if (int rc = addMenuCommand(o, r, kCmdFilter, 28147, oneToOneDetail)) return rc;
    if (f->binding.valueType == kFTAlpha)
      if (int rc = addMenuCommand(o, r, kCmdSpellCheck, 28236, oneToOneDetail || !FormCanSpellCheck(d))) return rc;
  }
  return parent(o, n, request);
}

void setupFieldPropertyOps(UIClassInfo* c) {
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(fieldPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(fieldGet);
  c->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(fieldPropertyMenu);
}
}  // namespace layoutrt

using namespace layoutrt;

std::uint32_t FFpropertyEffect(FormField* f, std::uint32_t id) {
  switch (id) {
    case 3:
    case 41:
    case 42:
    case 43:
    case 84:
    case 89:
    case 128:
    case 283:
    case 0x30025: {
      std::uint16_t sub = 0;
      const bool own = f->binding.kind == kFBUnbound || (fieldIsBlob(f, &sub) && sub == kFSubFormattedMemo);
      if (own && active(f)) return kFPEEditor | kFPEValue;
      return id == 89 ? 0 : kFPEOwn | kFPEEditor;
    }
    case 2:
    case 32:
    case 36:
    case 37:
    case 138:
    case 206: return kFPEOwn | kFPEEditor;
    case 65:
    case 188:
    case 88:
    case 157: return kFPEEditor | kFPEValue;
    case 100:
    case 152:
    case 153:
    case 154:
    case 155:
    case 156: return kFPEEditor;
    default: return kFPEOwn;
  }
}

int FFpropertyFitsType(FormField* f, std::uint32_t id, std::uint16_t format) {
  if (f->binding.kind == kFBUnbound || f->binding.kind == kFBCalculated || (f->state & kFFStateLayout)) return 1;
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&f->binding, &type, &sub);
  if (format && !FmtFormatMatch(type, format)) return 0;
  const int kind = FmtGetVdlType(type);
  switch (id) {
    case 6: return kind != 6;
    case 85: return type == kFTDate;
    case 86: return kind == 4;
    case 87: return kind == 0;
    case 142: return kind == 3;
    case 143: return kind == 2;
    default: return 1;
  }
}

// ---- Value writing -------------------------------------------------------------------------------------
int FFsetValue(FormField* f, ValueProp* value) {
  if (int rc = canEdit(f, 1)) return rc;
  if (f->eventState & 0x20) return FFputValue(f, value);
  f->eventState |= 0x20;
  // The changeValue event goes to the form and the field; its default action writes the value.
  // Until the built-in events raise it, the value is written directly.
  const int rc = FFfieldParts().changeValue && fieldRunning(f) ? FFfieldParts().changeValue(f, value)
                                                               : FFputValue(f, value);
  f->eventState &= ~std::uint32_t(0x20);
  return rc;
}

int FFputValue(FormField* f, ValueProp* value) {
  UIManager* d = fieldDocument(f);
  int rc = canEdit(f, 1);
  ValueProp converted;
  NewValueProp(&converted);
  bool useConverted = false;
  if (!rc && (value->type == kVTText || value->type == kVTMemo)) {
    const char* picture = tablePicture(f);
    if (!picture && (f->binding.kind == kFBUnbound || f->binding.kind == kFBTable)) picture = f->binding.picture;
    if (picture && picture[0]) {
      char text[512] = "";
      if (value->type == kVTMemo)
        PRgetValueAsText(value, text, sizeof text);
      else if (VPtext(value))
        std::snprintf(text, sizeof text, "%s", VPtext(value));
      char filled[512] = "";
      std::snprintf(filled, sizeof filled, "%s", text);
      hZqeLd driver = f->binding.kind == kFBTable && f->binding.tableLink ? f->binding.tableLink->languageDriver : 0;
      if (!driver) ZqeGetDefaultLangDriver(&driver);
      char matched[PIX_TEXT_LIMIT + 1] = "";
      const int match = pixMatchPicture(driver, picture, matched, text, 0, TRUE);
      if (match >= 0 && matched[0]) std::snprintf(filled, sizeof filled, "%s", matched);
      if (match == -1) {
        rc = kFDMBadChars;
      } else if (match == -5) {
        rc = kFDMIncomplete;
      } else if (std::strcmp(filled, text) != 0) {
        converted.type = kVTText;
        VPset(&converted, strdup(filled));
        converted.flags = kVPOwns | (value->flags & kVPBlank);
        converted.format = value->format;
        useConverted = true;
      }
    }
  }
  ValueProp* v = useConverted ? &converted : value;
  if (!rc) {
    if (f->binding.kind == kFBTable) {
      const std::uint32_t own = FFvalueType(f, 1, nullptr);
      if (v->type == own || (v->flags & kVPBlank)) {
        rc = FFwriteTableField(f, v, v->flags & 0x7);
      } else {
        ValueProp typed;
        NewValueProp(&typed);
        rc = ConvertValueProp(v, &typed, own, FFgetFormat(f), d ? d->window : nullptr);
        if (!rc) rc = FFwriteTableField(f, &typed, typed.flags & 0x7);
        FreeValueProp(&typed);
      }
    } else if (f->binding.kind == kFBUnbound) {
      const std::uint32_t own = f->binding.value.type ? f->binding.value.type : v->type;
      ValueProp typed;
      NewValueProp(&typed);
      rc = own == v->type ? FFcopyValue(v, &typed, FFgetFormat(f), d ? d->window : nullptr)
                          : ConvertValueProp(v, &typed, own, FFgetFormat(f), d ? d->window : nullptr);
      if (!rc) {
        FreeValueProp(&f->binding.value);
        f->binding.value = typed;
        FOnotice n{nullptr, 0, 0, f, 21};
        if (d) FMnotify(d, &n);
      } else {
        FreeValueProp(&typed);
      }
    } else {
      rc = kFDMReadOnly;
    }
  }
  FreeValueProp(&converted);
  if (!rc) {
    FFinvalidate(f, 0);
  } else {
    FMerror(d, f, rc, 1);
  }
  return rc;
}

int FFwriteTableField(FormField* f, ValueProp* value, std::uint32_t flags) {
  UIManager* d = fieldDocument(f);
  if (int rc = canEdit(f, 0)) return rc;
  TableLink* link = f->binding.tableLink;
  if (!link) return kFDMInvalidTable;
  FMopenErrors(d);
  int rc = FDMdataModelAction(f, link, 1);
  if (!rc) {
    if (flags & 0x7) {
      ValueProp blank;
      NewValueProp(&blank);
      blank.type = value->type;
      blank.flags = kVPBlank;
      rc = FMfieldPutValueProp(link, f->binding.fieldNumber, &blank);
    } else {
      rc = FMfieldPutValueProp(link, f->binding.fieldNumber, value);
    }
  }
  if (rc) FMlogError(d, rc, 1);
  FMcloseErrors(d);
  return rc;
}

// ---- Binding replacement ------------------------------------------------------------------------------
int FFdefineField(FormField* f, const FieldBinding* nb) {
  if (!nb) return kPRIllegalValue;
  if (FFfieldParts().unregisterField) FFfieldParts().unregisterField(f);
  std::uint16_t oldType = 0, oldSub = 0;
  FFbindingType(&f->binding, &oldType, &oldSub);
  FieldBinding& b = f->binding;
  const std::uint8_t oldKind = b.kind;
  if (oldKind == kFBUnbound && nb->kind == kFBUnbound) return 0;
  if (oldKind == kFBSpecial && nb->kind == kFBSpecial && b.specialCode == nb->specialCode &&
      b.tableLink == nb->tableLink)
    return 0;
  // The old binding's own parts.
  char* keepPicture = nullptr;
  if (oldKind == kFBUnbound) FreeValueProp(&b.value);
  if (oldKind == kFBCalculated) {
    if (FFfieldParts().freeCalc) FFfieldParts().freeCalc(f, 1);
    FreeValueProp(&b.value);
  }
  if (oldKind == kFBUnbound || oldKind == kFBTable) {
    if (b.picture && !(f->marks & kFFSharedPicture)) keepPicture = b.picture;
  }
  b = *nb;
  // A table field keeps its picture when the new binding gives none.
  if (b.picture && b.picture == nb->picture) b.picture = strdup(nb->picture);
  if (!b.picture && (b.kind == kFBUnbound || b.kind == kFBTable)) {
    b.picture = keepPicture;
    keepPicture = nullptr;
  } else {
    f->marks &= ~kFFSharedPicture;
  }
  std::free(keepPicture);
  b.summaryEntry = nullptr;
  switch (b.kind) {
    case kFBUnbound:
      NewValueProp(&b.value);
      b.value.type = nb->value.type ? nb->value.type : kVTText;
      b.value.flags = kVPBlank;
      b.tableLink = nullptr;
      break;
    case kFBSpecial:
      if (!b.valueType && b.specialCode <= kFSTimestamp) b.valueType = kSpecialTypes[b.specialCode];
      if (b.specialCode != kFSRecordNumber && b.specialCode != kFSRecordCount && b.specialCode != kFSTableName &&
          b.specialCode != kFSFieldCount)
        b.tableLink = nullptr;
      else
        FFrelink(f);
      // A clock keeps its document's timer notifying once a second.
      if (FFshowsClock(f))
        if (FormMgr* m = FMrecord(fieldDocument(f))) m->run.runFlags |= kFDMTimerNotify;
      break;
    case kFBTable:
      if (!b.tableLink) {
        FFclearBinding(&b);
        return kPRCannotAccess;
      }
      FFrelink(f);
      if ((b.summaryOp & kFBSummaryMask) && fieldRunning(f) && FFfieldParts().registerSummary)
        FFfieldParts().registerSummary(f);
      break;
    default:
      NewValueProp(&b.value);
      b.tableLink = nullptr;
      break;
  }
  std::uint16_t newType = 0, newSub = 0;
  FFbindingType(&b, &newType, &newSub);
  if (newType != oldType) FFbindingFormat(&b, &f->formats);
  if (f->displayType == kFDLabeled) {
    FFupdateLabel(f);
  } else if (newType != oldType) {
    FFsetDisplayType(f, f->displayType);
  }
  FFapplyBindingDefaults(f, 1);
  if (fieldInDesign(f)) FFnameFromBinding(f);
  FFautoSize(f, 1);
  return 0;
}

int FFrelink(FormField* f) {
  // Not built: the rebind check of the field under its binding context (the structure check
  // of fields placed in record regions); a field on the form takes its link as it is.
  if (f->binding.kind == kFBUnbound || !f->binding.tableLink) return 0;
  FOBbindContext context{};
  FOBbindingContext(nullptr, f, &context);
  return 0;
}

int FFrebind(FormField* f, const FieldBinding* b) {
  if ((b->kind == kFBTable || b->kind == kFBSpecial) && b->tableLink) {
    const FormMgr* m = FMrecord(fieldDocument(f));
    TableLink* top = b->tableLink;
    while (top->master) top = top->master;
    if (m && m->dataModel && top != m->dataModel) return kFDMInvalidField;
  }
  // Not built: the copies of a field in a repeated Record (subsystem 17).
  const FormMgr* m = FMrecord(fieldDocument(f));
  const bool wasActive = m && m->activeObject == f && fieldRunning(f);
  const int rc = FFdefineField(f, b);
  FFinvalidate(f, 0);
  (void)wasActive;
  return rc;
}

int FFsetTableName(FormField* f, const char* name) {
  FieldBinding b{};
  if (!name || !name[0]) {
    b.kind = kFBUnbound;
    b.value.type = kVTText;
    return FFrebind(f, &b);
  }
  TableLink* link = FMtableFromName(fieldDocument(f), name, 0);
  if (!link) return kPRIllegalValue;
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = 1;
  if (f->binding.kind == kFBTable && f->binding.tableLink && f->binding.fieldNumber) {
    char own[300] = "";
    FMfieldName(f->binding.tableLink, f->binding.fieldNumber, own);
    const WORD same = own[0] ? FMfieldNumber(link, own, 0) : 0;
    if (same) b.fieldNumber = same;
  }
  if (b.fieldNumber > link->cursorProps.fields && link->cursorProps.fields) b.fieldNumber = 1;
  b.summaryOp = f->binding.kind == kFBTable ? f->binding.summaryOp : 0;
  b.valueType = FMfieldType(link, b.fieldNumber);
  return FFrebind(f, &b);
}

int FFsetFieldName(FormField* f, const char* name) {
  FieldBinding b{};
  if (!name || !name[0]) {
    b.kind = kFBUnbound;
    b.value.type = kVTText;
    return FFrebind(f, &b);
  }
  char table[kFMRefTextMax + 1] = "", field[kFMRefTextMax + 1] = "";
  int summary = 0;
  FMparseFieldRef(name, table, field, &summary);
  // A name without a table part names a field of the field's own table.
  if (!field[0]) {
    std::memcpy(field, table, sizeof field);
    table[0] = 0;
  }
  TableLink* link = nullptr;
  if (table[0]) {
    link = FMtableFromName(fieldDocument(f), table, 0);
    if (!link) {
      const int rc = FMaddTableToDataModel(fieldDocument(f), table, &link);
      if (rc) return rc;
      if (!link) return kFDMInvalidTable;
    }
  } else {
    if (f->binding.kind != kFBTable || !f->binding.tableLink) return kFDMInvalidField;
    link = f->binding.tableLink;
  }
  const WORD number = FMfieldNumber(link, field, 0);
  if (!number) return kFDMInvalidField;
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = number;
  const std::uint16_t type = FMfieldType(link, number);
  if (summary > 0) {
    if (!FFaggAllowsType(type, std::uint32_t(summary) & kFBSummaryMask)) return kFDMInvalidField;
    b.summaryOp = std::uint32_t(summary) & kFBSummaryMask;
    b.valueType = FFsummaryType(b.summaryOp, type, FMfieldSubType(link, number));
  } else {
    b.valueType = type;
  }
  return FFrebind(f, &b);
}

int FFsetFieldNo(FormField* f, int number) {
  if (f->binding.kind != kFBTable || !f->binding.tableLink) return kPRCannotAccess;
  TableLink* link = f->binding.tableLink;
  if (number <= 0 || number > int(link->cursorProps.fields)) return kPRIllegalValue;
  char name[300] = "";
  if (FMfieldName(link, WORD(number), name) != 0 || !name[0]) return kPRIllegalValue;
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = std::uint16_t(number);
  b.valueType = FMfieldType(link, WORD(number));
  return FFrebind(f, &b);
}

int FFshowsClock(FormField* f) {
  if (f->binding.kind == kFBSpecial) return f->binding.specialCode == kFSNow || f->binding.specialCode == kFSTimestamp;
  if (f->binding.kind != kFBCalculated) return 0;
  // A calculation shows a clock when one of the fields it refers to does.
  return FFcalcForEachObjectReference(f, [](UIObject* o, void*) {
           FormField* other = FFfield(o);
           return other && FFshowsClock(other) ? 1 : 0;
         }, nullptr) ? 1 : 0;
}

int FFmakeCalculated(FormField* f, const char* expression, int repetition) {
  (void)repetition;
  UIManager* d = fieldDocument(f);
  FormMgr* m = FMrecord(d);
  // The focus leaves the field while its binding changes, and comes back after.
  const bool wasActive = m && m->activeObject == f && fieldRunning(f);
  if (wasActive) KELmoveTo(d, d, 1);
  if (FFsetCalculation(f, expression) != 1) {
    if (wasActive) KELmoveTo(d, f, 1);
    return kFDMInvalidField;
  }
  FieldBinding b{};
  b.kind = kFBCalculated;
  const int rc = FFdefineField(f, &b);
  if (!rc && fieldRunning(f) && FFshowsClock(f) && m) m->run.runFlags |= kFDMTimerNotify;
  if (wasActive) KELmoveTo(d, f, 1);
  return rc;
}

// ---- The binding context -----------------------------------------------------------------------------------
UIObject* FOBbindingContext(TableLink* root, UIObject* object, FOBbindContext* c) {
  *c = FOBbindContext{};
  UIObject* container = object->container;
  UIManager* form = UIOmanager(object);
  const FormMgr* m = FMrecord(form);
  if (!root && m) root = m->dataModel;
  if (!container || (container->objectFlags & kUIOManager)) {
    c->governing = form;
    c->link = root;
    c->containerFlags = root ? 1024 : 3072;
  } else {
    FOnotice n{nullptr, 0, 0, nullptr, 13};
    c->containerFlags = FOnotify(container, &n);
    c->governing = n.object ? n.object : form;
    TableLink* link = n.link;
    if (link && m && root && root != m->dataModel) {
      // The container's link in the other data model, found with that model as the form's root.
      link = FMtableInDataModel(root, link);
    }
    if (link) {
      while (link->master && (link->linkOptions & TLO_ONE_TO_ONE)) link = link->master;
      c->link = link;
      if (!(c->containerFlags & 0x400)) {
        TableLink* top = link;
        while (top->master) top = top->master;
        if (top != root) c->resultFlags |= 0x2;
      }
    } else {
      c->resultFlags |= 0x2;
    }
  }
  FOnotice own{nullptr, 0, 0, nullptr, 5};
  c->objectFlags = FOnotify(object, &own);
  UIObject* bind = own.object && own.object != object ? own.object : object;
  // Not built: a detail-level Record that is handled per record (subsystem 17).
  return bind;
}
