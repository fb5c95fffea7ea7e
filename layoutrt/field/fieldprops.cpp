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
#include "layoutrt/data.h"
#include "layoutrt/summary.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "designcalls.h"
#include "deskproto/commands.h"
#include "designwindowcalls.h"
#include "layoutrt/menurequest.h"

namespace layoutrt {
namespace {
// The value type of each special value.
constexpr std::uint16_t kSpecialTypes[9] = {kFTDate, kFTTime, kFTAlpha, kFTLong, kFTLong,
                                            kFTShort, kFTShort, kFTShort, kFTTimestamp};

// Answers 0 when the field may be edited, else the error the caller hands on. Without a canEdit
// part in FFfieldParts the answer is 0, so nothing is refused. `forValue` is 1 where FFsetValue
// and FFputValue ask, 0 where putValue and FFwriteTableField ask.
int canEdit(FormField* f, int forValue) {
  return FFfieldParts().canEdit ? FFfieldParts().canEdit(f, forValue) : 0;
}
// The modified part, when there is one, does the whole marking and the state bit is left to it;
// only without it is the bit set or cleared here.
void setModified(FormField* f, int on) {
  if (FFfieldParts().setModified)
    FFfieldParts().setModified(f, on);
  else if (on)
    f->state |= kFFStateModified;
  else
    f->state &= ~kFFStateModified;
}
// Marks the document as changed; without a form record there is nothing to mark and the call does
// nothing.
void markDirty(FormField* f) {
  if (FormMgr* m = FMrecord(fieldDocument(f))) m->state |= kFMStModified;
}
// The setters that would change what a field is bound to ask this first and refuse in a report
// that runs; in a report under design they go on.
bool runningReport(const FormField* f) { return fieldInReport(f) && !fieldInDesign(f); }
bool active(const FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  return m && m->activeObject == f;
}
// The validity check the table gives the column, or null.
const ZqeValCheckDesc* checkOf(const FormField* f) {
  const FieldBinding& b = f->binding;
  // Column numbers start at 1, so a field number of 0 means that no column is chosen and no check
  // can belong to it.
  if (b.kind != kFBTable || !b.tableLink || !b.fieldNumber || !b.tableLink->validityChecks) return nullptr;
  for (DWORD i = 0; i < b.tableLink->validityCheckCount; ++i) {
    const ZqeValCheckDesc* check = b.tableLink->validityChecks[i];
    // The table's array may hold null entries, which are passed over; the first check with the
    // column's number is the answer.
    if (check && check->fieldNum == b.fieldNumber) return check;
  }
  return nullptr;
}
// The table's own picture of the column, or null.
const char* tablePicture(const FormField* f) {
  const ZqeValCheckDesc* check = checkOf(f);
  // A check without a picture has an empty string there, which counts as none, so the callers go
  // on to the binding's own picture.
  return check && check->picture[0] ? check->picture : nullptr;
}
// A minimum, maximum or default of the check as text: a special value (today, now, timestamp)
// as its kind's number, else the stored value in the field's format.
void checkValueText(FormField* f, std::uint16_t kind, const BYTE* stored, char* out) {
  // The empty text is set first, so that a check of kind none, or a stored value that cannot be
  // converted, leaves `out` a proper string. `out` must hold 256 characters.
  out[0] = 0;
  if (kind == ZQE_VCHK_NONE) return;
  // From ZQE_VCHK_TODAY on, the kind itself is the value and `stored` is not read.
  if (kind >= ZQE_VCHK_TODAY) {
    std::snprintf(out, 16, "%u", unsigned(kind));
    return;
  }
  const FieldBinding& b = f->binding;
  // The stored bytes are laid out as the column is, so the type comes from the column and not from
  // the binding, whose valueType may be that of a summary.
  const std::uint32_t type =
      DB2valType(FMfieldType(b.tableLink, b.fieldNumber), FMfieldSubType(b.tableLink, b.fieldNumber));
  // Both values are set up before the conversion, so the two frees below hold whether it succeeds
  // or not.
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
// Reads the value as a 32-bit logical and sets or clears one bit of fieldFlags. It neither marks
// the document nor sends a notice; a setter that needs those does them itself, as
// putDeleteWhenEmpty does.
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
  // For kPRidText the caller's value points to a text pointer; for the other ids it is the
  // characters themselves. Taking one for the other would read an address as text.
  const char* text = id == kPRidText ? *static_cast<const char* const*>(value) : static_cast<const char*>(value);
  NewValueProp(out);
  out->type = kVTText;
  // The value gets its own copy and the owning flag, so that FreeValueProp releases the copy and
  // the caller's text is left alone. A null text becomes an empty one.
  VPset(out, strdup(text ? text : ""));
  out->flags = kVPOwns;
}

// ---------------------------------------------------------------------------------------------
// The field's own properties, one setter and one getter each; the table at the end says which
// property takes which. Each is called with a property id of the catalog (no component code).
using FieldPropertyFn = int (*)(FormField* f, std::uint32_t id, void* value);

// Goes to the base class's operation directly. Going through the object's own slot would land in
// fieldPut again and not end.
int putBase(FormField* f, std::uint32_t id, void* value) {
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(f, id, value);
}
int getBase(FormField* f, std::uint32_t id, void* value) {
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(f, id, value);
}
int intOut(void* value, std::int32_t v) {
  *static_cast<std::int32_t*>(value) = v;
  return 0;
}
// Says only that there is a link; the column number is not looked at, so code that needs a column
// checks it too, as checkOf does.
bool tableBound(const FormField* f) { return f->binding.kind == kFBTable && f->binding.tableLink; }
// A put that changed the field's definition: the document is changed and told.
int defined(FormField* f, std::uint32_t id, int rc) {
  // An rc of 0 is success. A failed put leaves the document unmarked and sends no notice, and its
  // error goes through unchanged.
  if (!rc) {
    markDirty(f);
    FMnotifyObjectChange(f, id);
  }
  return rc;
}
// Like `defined`, but without marking the document: for the puts of a value, and of the table
// name, field name and field number.
int told(FormField* f, std::uint32_t id, int rc) {
  if (!rc) FMnotifyObjectChange(f, id);
  return rc;
}

// Value and Text: the new value goes through the open editor, a list's selection or the
// buttons of a radio or check-box display, else straight to the field.
int putValue(FormField* f, std::uint32_t id, void* value) {
  // Refused before anything is made or opened, so a field that may not be edited keeps its editor
  // and display as they are.
  if (int rc = canEdit(f, 0)) return rc;
  ValueProp own;
  ValueProp* v = static_cast<ValueProp*>(value);
  bool made = false;
  // Value hands over the caller's ValueProp itself; a text is wrapped in one of our own. `made`
  // remembers which, as only our own may be freed here.
  if (id != kPRidValue) {
    textValue(id, value, &own);
    v = &own;
    made = true;
  }
  // The field's formats are written into the value before it is used, also when it is the caller's
  // own ValueProp.
  v->format = f->formats;
  // An unbound field first has to accept the kind of value. This return comes before the free at
  // the end, so the wrapped text is released here.
  if (f->binding.kind == kFBUnbound)
    if (int rc = FFacceptValueKind(f, v)) {
      if (made) FreeValueProp(&own);
      return rc;
    }
  // Opened before `editing` is worked out below, since that test reads the state and editor flags
  // as they stand after the opening.
  if ((FFpropertyEffect(f, id) & kFPEEditor) && fieldRunning(f)) FFopenEditor(f);
  int rc = 0;
  // The value goes to the controls only when the field is the active object, its edit has begun
  // and it is not in the reading state; otherwise it goes to the binding.
  const bool editing = active(f) && (f->state & kFFStateEdited) && !(f->editorFlags & kFEReading);
  const int real = FFrealDisplayType(f);
  if (editing && real == kFDList && FFfieldParts().selectListValue) {
    // During an edit only the list's selection changes and the field is marked modified;
    // FFsetValue is not called on this path.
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
    // The editor takes the value as its own Value property. The binding is not written here: the
    // field is marked modified, and the pending refresh is dropped, its bit being cleared once the
    // new value is in the editor.
    rc = UIop<UIOpropertyOp>(f->editor, kSlotPutProperty)(f->editor, kPRidValue, v);
    if (!rc) {
      if (f->editorFlags & kFEGraphicEditor) KELgraphicReplaced(f);
      if (FFfieldParts().setFieldView) FFfieldParts().setFieldView(f, 1);
      setModified(f, 1);
      f->editorFlags &= ~kFERefreshPending;
      FFinvalidate(f, 0);
      FFnotifyFieldChange(f, 0);
      FFcallNewValue(f, 1);
    } else {
      // Reported here because this path does not reach FFputValue, which reports its own failures.
      FMerror(fieldDocument(f), f, rc, 1);
    }
  } else if (real == kFDList && FFfieldParts().selectListValue && f->linked) {
    // A list shows the value by selecting its entry, also outside an edit.
    rc = FFfieldParts().selectListValue(f, v);
    // The list is asked first: a value it does not take is not written to the field either.
    if (!rc) rc = FFsetValue(f, v);
  } else {
    rc = FFsetValue(f, v);
  }
  if (made) FreeValueProp(&own);
  // The notice goes out for success on any of the paths, after our own value has been released.
  return told(f, id, rc);
}
int getValue(FormField* f, std::uint32_t, void* value) { return FFgetValue(f, static_cast<ValueProp*>(value)); }
// Text is read into a buffer of 256. For kPRidText the caller receives a copy from strdup, which
// it has to free; for the other ids the characters go into its buffer, which must have room for
// 256. An error from the read is returned together with the text.
int getText(FormField* f, std::uint32_t id, void* value) {
  char text[256];
  const int rc = FFgetValueText(f, text);
  if (id == kPRidText) {
    char* copy = strdup(text);
    if (!copy) return kFMOutOfMemory;
    *static_cast<char**>(value) = copy;
  } else {
    std::memcpy(value, text, std::strlen(text) + 1);
  }
  return rc;
}

// The formats apply only where they fit the field's type.
int putFormat(FormField* f, std::uint32_t id, void* value) {
  // The format argument 0 asks about the property alone, not about a particular format. A date
  // format on a numeric table column gives kPRCannotAccess; on an unbound or calculated field it
  // goes through to the base class.
  if (!FFpropertyFitsType(f, id, 0)) return kPRCannotAccess;
  return putBase(f, id, value);
}
int getFormat(FormField* f, std::uint32_t id, void* value) {
  if (!FFpropertyFitsType(f, id, 0)) return kPRCannotAccess;
  return getBase(f, id, value);
}

int putTableName(FormField* f, std::uint32_t id, void* value) {
  if (runningReport(f)) return kPRCannotAccess;
  return told(f, id, FFsetTableName(f, static_cast<const char*>(value)));
}
int getTableName(FormField* f, std::uint32_t, void* value) {
  const FieldBinding& b = f->binding;
  char* out = static_cast<char*>(value);
  out[0] = 0;
  // The range test needs the special codes from kFSTableName to kFSFieldCount to stand next to
  // each other; putSpecialField rests on the same order.
  const bool special = b.kind == kFBSpecial && b.specialCode >= kFSTableName && b.specialCode <= kFSFieldCount;
  if ((tableBound(f) || special) && b.tableLink) FMfmtTable(b.tableLink, out, 256, 0xA0);
  return 0;
}
int putDefineField(FormField* f, std::uint32_t id, void* value) {
  if (runningReport(f)) return kPRCannotAccess;
  // The value is a pointer to a binding pointer. A null binding is answered with kPRIllegalValue
  // by FFdefineField.
  return defined(f, id, FFdefineField(f, *static_cast<FieldBinding* const*>(value)));
}
// Gives a pointer to the field's own binding, not a copy: it must not be freed, and what it shows
// changes when the field is bound anew.
int getDefineField(FormField* f, std::uint32_t, void* value) {
  *static_cast<const FieldBinding**>(value) = &f->binding;
  return 0;
}
int putFieldName(FormField* f, std::uint32_t id, void* value) {
  if (runningReport(f)) return kPRCannotAccess;
  return told(f, id, FFsetFieldName(f, static_cast<const char*>(value)));
}
int getFieldName(FormField* f, std::uint32_t, void* value) {
  const FieldBinding& b = f->binding;
  char* out = static_cast<char*>(value);
  out[0] = 0;
  // A summary is named from its whole binding; a plain column gives just its own name. A field
  // with neither answers an empty text and success.
  if (b.kind == kFBTable && (b.summaryOp & kFBSummaryMask)) {
    FMbindingName(f, &b, out, 256, 0x04);
  } else if (tableBound(f)) {
    FMfieldName(b.tableLink, b.fieldNumber, out);
  }
  return 0;
}
int putFieldNo(FormField* f, std::uint32_t id, void* value) {
  if (runningReport(f)) return kPRCannotAccess;
  return told(f, id, FFsetFieldNo(f, *static_cast<const std::int32_t*>(value)));
}
int getFieldNo(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  return intOut(value, f->binding.fieldNumber);
}

// Any non-zero value counts as 1. The notice is sent without asking whether the mark changed.
int putTouched(FormField* f, std::uint32_t id, void* value) {
  setModified(f, *static_cast<const std::int32_t*>(value) ? 1 : 0);
  FMnotifyObjectChange(f, id);
  return 0;
}
int getTouched(FormField* f, std::uint32_t, void* value) {
  // A change can be marked in three places: on the field, on its open editor, or on the linked
  // object. One of them is enough, so clearing the field's own bit may still leave the answer 1.
  const bool touched = (f->state & kFFStateModified) ||
                       (f->editor && (static_cast<UIContainer*>(f->editor)->state & kFFStateModified)) ||
                       (f->linked && (static_cast<UIContainer*>(f->linked)->state & kFFStateModified));
  return intOut(value, touched ? 1 : 0);
}

// The editor's own properties (cursor, marker, selection, overstrike) need an open editor.
int putToEditor(FormField* f, std::uint32_t id, void* value) {
  // While the form runs, fieldPut has already tried to open the editor for these properties, as
  // FFpropertyEffect gives them kFPEEditor. The refusal is met in design, or when no editor came
  // of it.
  if (!(f->editorFlags & kFEEditorMask) || !f->editor) return kPRCannotAccess;
  return UIop<UIOpropertyOp>(f->editor, kSlotPutProperty)(f->editor, id, value);
}

// The label of a labeled field is the text of its label object.
UIObject* labelOf(FormField* f) {
  // A labeled field without its label object is turned into an edit display, except while the
  // layout state is on. This happens on a read of the label text too, and the caller still gets
  // null.
  if (f->displayType != kFDLabeled || !f->linked) {
    if (f->displayType == kFDLabeled && !(f->state & kFFStateLayout)) FFsetDisplayType(f, kFDEdit);
    return nullptr;
  }
  return f->linked;
}
int putLabelText(FormField* f, std::uint32_t, void* value) {
  UIObject* label = labelOf(f);
  // The label is reached through its own class's slot, so it takes the text by its own rules.
  return label ? UIop<UIOpropertyOp>(label, kSlotPutProperty)(label, kPRidGraph_TitleText, value) : kPRCannotAccess;
}
int getLabelText(FormField* f, std::uint32_t, void* value) {
  UIObject* label = labelOf(f);
  return label ? UIop<UIOpropertyOp>(label, kSlotGetProperty)(label, kPRidGraph_TitleText, value) : kPRCannotAccess;
}

int putPicture(FormField* f, std::uint32_t id, void* value) {
  // The table's picture has precedence over the field's, so it cannot be replaced from here;
  // calculated and special fields take no picture.
  if (tablePicture(f) || f->binding.kind == kFBCalculated || f->binding.kind == kFBSpecial) return kPRReadOnly;
  const char* text = static_cast<const char*>(value);
  if (std::strlen(text) > 255) return kPRIllegalValue;
  // A shared picture belongs to someone else and is only let go of; the field's own is freed. The
  // mark is then cleared because the copy made below is the field's own.
  if (f->binding.picture && !(f->marks & kFFSharedPicture)) std::free(f->binding.picture);
  f->marks &= ~kFFSharedPicture;
  // An empty text is kept as a null pointer, which is how the binding says that it has no picture.
  f->binding.picture = text[0] ? strdup(text) : nullptr;
  markDirty(f);
  FMnotifyObjectChange(f, id);
  return 0;
}
int getPicture(FormField* f, std::uint32_t, void* value) {
  const FieldBinding& b = f->binding;
  // The same precedence as when a value is checked in FFputValue: the table's picture, then the
  // binding's for unbound and table fields, else an empty text. The caller's buffer must hold 257
  // characters.
  const char* p = tablePicture(f);
  if (!p && (b.kind == kFBUnbound || b.kind == kFBTable)) p = b.picture;
  std::snprintf(static_cast<char*>(value), 257, "%s", p ? p : "");
  return 0;
}

int putSpecialField(FormField* f, std::uint32_t id, void* value) {
  if (runningReport(f)) return kPRCannotAccess;
  // Read as unsigned, so that one comparison also refuses negative numbers: -1, which
  // getSpecialField gives for other fields, becomes 4294967295 and is past kFSTimestamp. The check
  // has to come before the code is used as an index into kSpecialTypes.
  const std::uint32_t special = *static_cast<const std::uint32_t*>(value);
  if (special > kFSTimestamp) return kPRIllegalValue;
  FieldBinding b{};
  b.kind = kFBSpecial;
  b.specialCode = special;
  // These codes say something about a table and need a link: that of the present binding, else the
  // root of the form's data model. With neither the value is refused and the field stays as it
  // was.
  if (special >= kFSTableName && special <= kFSFieldCount) {
    b.tableLink = f->binding.tableLink;
    if (!b.tableLink) {
      const FormMgr* m = FMrecord(fieldDocument(f));
      b.tableLink = m ? m->dataModel : nullptr;
    }
    if (!b.tableLink) return kPRIllegalValue;
  }
  b.valueType = kSpecialTypes[special];
  return defined(f, id, FFrebind(f, &b));
}
int getSpecialField(FormField* f, std::uint32_t, void* value) {
  return intOut(value, f->binding.kind == kFBSpecial ? std::int32_t(f->binding.specialCode) : -1);
}
int putCalculatedField(FormField* f, std::uint32_t id, void* value) {
  if (!fieldInDesign(f)) return kPRCannotAccess;
  int rc = 0;
  if (*static_cast<const std::int32_t*>(value)) {
    // Already calculated: the expression is kept, and no mark or notice is made.
    if (f->binding.kind == kFBCalculated) return 0;
    // A table field's calculation is its own column, any other field's the number 1.
    std::string expression = "1";
    // For a column Total in a table whose name is formatted as ORDERS the expression becomes
    // [ORDERS.Total]. When the column's name cannot be read, the number 1 stays.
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
    // Switching the calculation off leaves an unbound text field; FFdefineField releases the old
    // calculation and starts the value blank.
    FieldBinding b{};
    b.kind = kFBUnbound;
    b.value.type = kVTText;
    rc = FFdefineField(f, &b);
  }
  return defined(f, id, rc);
}
int getCalculatedField(FormField* f, std::uint32_t, void* value) {
  return intOut(value, f->binding.kind == kFBCalculated ? 1 : 0);
}

int putDeleteWhenEmpty(FormField* f, std::uint32_t id, void* value) {
  // Only a field with a value of its own to store can have this, so calculated and special fields
  // refuse it.
  if (f->binding.kind != kFBUnbound && f->binding.kind != kFBTable) return kPRCannotAccess;
  bitProperty(f, kFFDeleteWhenEmpty, value, true);
  markDirty(f);
  FMnotifyObjectChange(f, id);
  return 0;
}
int getDeleteWhenEmpty(FormField* f, std::uint32_t, void* value) {
  return intOut(value, (f->fieldFlags & kFFDeleteWhenEmpty) ? 1 : 0);
}

int putDisplayType(FormField* f, std::uint32_t id, void* value) {
  const std::int32_t type = *static_cast<const std::int32_t*>(value);
  // The display types run from 0 to 7; 8 is already refused.
  if (type < 0 || type >= 8) return kPRIllegalValue;
  // A running field keeps its display while it is active or in use, as its editor or controls may
  // be at work.
  if (fieldRunning(f) && (active(f) || UICinUse(f))) return kPRCannotAccess;
  if (f->state & kFFStateLayout) {
    // In the layout state only the number is stored: no parts are made, nothing is redrawn and no
    // notice goes out.
    f->displayType = type;
    return 0;
  }
  // A BLOB column takes only the edit and labeled displays through this property.
  if (fieldIsBlob(f) && type != kFDEdit && type != kFDLabeled) return kPRIllegalValue;
  // Called while the old display is still in place, before FFsetDisplayType changes the field's
  // parts.
  FFinvalidate(f, 0);
  return defined(f, id, FFsetDisplayType(f, type));
}
int getDisplayType(FormField* f, std::uint32_t, void* value) { return intOut(value, f->displayType); }

// The scroll bars: edit, labeled, graphic and OLE displays; across only without WordWrap on an
// edit display. An open editor takes them first (its bars are the field's while it is open); a
// labeled field's edit region takes them too.
int putScrollBar(FormField* f, std::uint32_t id, void* value) {
  const int type = f->displayType;
  if (type != kFDEdit && type != kFDLabeled && type != kFDGraphic && type != kFDOle) return kPRCannotAccess;
  // Lines that wrap at the field's width leave nothing to scroll across to. The real display type
  // is asked, so the rule holds only where that is the edit display.
  if (id == kPRidHorizontalScrollBar && (f->fieldFlags & kFFWordWrap) && FFrealDisplayType(f) == kFDEdit)
    return kPRCannotAccess;
  // Outside design the size-to-fit bit is taken off while the bars change, so the puts below work
  // on a field that is not fitted to its contents. It is put back at the end, also after an error.
  const std::uint32_t fit = f->formFlags & kFOSizeToFit;
  if (!fieldInDesign(f)) f->formFlags &= ~kFOSizeToFit;
  int rc = 0;
  const bool editor = f->editor && (f->editorFlags & kFEEditorMask);
  // The editor goes first: when it refuses, the field's own flags are not touched and the two stay
  // in agreement.
  if (editor) rc = UIop<UIOpropertyOp>(f->editor, kSlotPutProperty)(f->editor, id, value);
  if (!rc) rc = putBase(f, id, value);
  // With an editor open the field counts its own two bars as not shown.
  if (!rc && editor) f->scrollFlags &= ~(kUICBarShownH | kUICBarShownV);
  if (!rc && f->displayType == kFDLabeled)
    if (UIObject* region = FFgetEditRegion(f)) rc = UIop<UIOpropertyOp>(region, kSlotPutProperty)(region, id, value);
  f->formFlags |= fit;
  if (!rc) FFinvalidate(f, 0);
  return rc;
}

// Stands in the table where a field does not have the property: putting Invisible or Contain
// Objects, and reading Shrinkable.
int notValid(FormField*, std::uint32_t, void*) { return kPRNotValid; }

int putReadonly(FormField* f, std::uint32_t, void* value) {
  // A changed field in a running form first goes through this action while it can still be
  // written; when the action fails, its error is returned and the field does not become read-only.
  if (*static_cast<const std::int32_t*>(value) && fieldRunning(f) && (f->state & kFFStateModified))
    if (int rc = FMrunCalls().doAction(fieldDocument(f), f, 2574)) return rc;
  return bitProperty(f, kFFReadOnly, value, true);
}
int getReadonly(FormField* f, std::uint32_t, void* value) {
  return intOut(value, (f->fieldFlags & kFFReadOnly) ? 1 : 0);
}
int putNoEcho(FormField* f, std::uint32_t, void* value) { return bitProperty(f, kFFNoEcho, value, true); }
int getNoEcho(FormField* f, std::uint32_t, void* value) { return intOut(value, (f->fieldFlags & kFFNoEcho) ? 1 : 0); }
int putCompleteDisplay(FormField* f, std::uint32_t, void* value) {
  return bitProperty(f, kFFCompleteDisplay, value, true);
}
int getCompleteDisplay(FormField* f, std::uint32_t, void* value) {
  return intOut(value, (f->fieldFlags & kFFCompleteDisplay) ? 1 : 0);
}
int putWordWrap(FormField* f, std::uint32_t, void* value) {
  // In the layout state the bit is taken as it comes, without the checks on display type and
  // column.
  if (f->state & kFFStateLayout) return bitProperty(f, kFFWordWrap, value, true);
  if (f->displayType != kFDEdit && f->displayType != kFDLabeled) return kPRCannotAccess;
  if (fieldIsBlob(f)) return kPRCannotAccess;
  return bitProperty(f, kFFWordWrap, value, true);
}
int getWordWrap(FormField* f, std::uint32_t, void* value) {
  return intOut(value, (f->fieldFlags & kFFWordWrap) ? 1 : 0);
}

// An alignment that the field cannot fit its height to ends the fitting of the height.
int putAlignment(FormField* f, std::uint32_t id, void* value) {
  const int rc = putBase(f, id, value);
  // Read back from the field after the base class has stored it, so the test sees the alignment
  // now in force and not the raw value handed in.
  const std::uint8_t a = f->alignment;
  if (!rc && (a == 1 || a == 2 || a == 8 || a == 9 || a == 11 || a == 12 || a == 14 || a == 15))
    f->layoutFlags &= ~kFOFitWidth;
  return rc;
}

// The values that the field's table describes: none without a table field.
int getFieldType(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  FMfieldTypeString(f->binding.tableLink, f->binding.fieldNumber, static_cast<char*>(value));
  return 0;
}
int getFieldRights(FormField* f, std::uint32_t, void* value) {
  int rights = 0;
  // The field's own Readonly decides before the table is asked, so a read-only field answers the
  // same whatever rights the table gives. A field without a table and without Readonly passes 0.
  if (f->fieldFlags & kFFReadOnly)
    rights = 1;
  else if (tableBound(f))
    rights = FMfieldRights(f->binding.tableLink, f->binding.fieldNumber);
  std::snprintf(static_cast<char*>(value), 64, "%s", GetFldRightsString(rights));
  return 0;
}
int getRecordNumber(FormField* f, std::uint32_t id, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  // The link may stand on another record than the one this field shows, so the field's record is
  // made current before the number is read.
  FFmakeRecordCurrent(f, 0);
  TableLink* link = f->binding.tableLink;
  return intOut(value, id == kPRidRecNo ? FMrecNo(link) : FMseqNo(link));
}
int getNRecords(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  return intOut(value, FMnumberRecords(f->binding.tableLink));
}
int getFieldSize(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  return intOut(value, FMfieldLength(f->binding.tableLink, f->binding.fieldNumber));
}
int getDeleted(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  return intOut(value, FMrecDeleted(f->binding.tableLink) ? 1 : 0);
}
int getInserting(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  // The state is read from the link that tupleTop gives, not from the field's own link.
  return intOut(value, (tupleTop(f->binding.tableLink)->recordState & 0x8) ? 1 : 0);
}
int getKeyField(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  return intOut(value, FMisKeyField(f->binding.tableLink, f->binding.fieldNumber) ? 1 : 0);
}
int getIndexField(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  return intOut(value, FMisIndexField(f->binding.tableLink, f->binding.fieldNumber) ? 1 : 0);
}
int getRequired(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  const ZqeValCheckDesc* check = checkOf(f);
  return intOut(value, check && check->required ? 1 : 0);
}
// A column without a check, or a check without the value asked for, gives an empty text and
// success; only a field without a table is an error.
int getCheckValue(FormField* f, std::uint32_t id, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  const ZqeValCheckDesc* check = checkOf(f);
  char* out = static_cast<char*>(value);
  out[0] = 0;
  if (!check) return 0;
  if (id == kPRidMinimum) checkValueText(f, check->hasMin, check->minValue, out);
  if (id == kPRidMaximum) checkValueText(f, check->hasMax, check->maxValue, out);
  if (id == kPRidDefault) checkValueText(f, check->hasDefault, check->defaultValue, out);
  return 0;
}
int getLookupTable(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  const ZqeValCheckDesc* check = checkOf(f);
  // The check's lookup table counts only when a lookup type is set; otherwise the text is empty.
  std::snprintf(static_cast<char*>(value), 256, "%s", check && check->lookupType ? check->lookupTable : "");
  return 0;
}
int getLookupType(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  const ZqeValCheckDesc* check = checkOf(f);
  std::snprintf(static_cast<char*>(value), 64, "%s", GetLkupTypeString(check ? int(check->lookupType) : 0));
  return 0;
}
int getFieldUnits2(FormField* f, std::uint32_t, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  // The column may have no description, which gives 0 and not an error.
  const ZqeFieldDesc* desc = FMfldDesc(f->binding.tableLink, f->binding.fieldNumber);
  return intOut(value, desc ? desc->units2 : 0);
}
// The other table-derived values: the base class answers them for a table field.
int getFromTable(FormField* f, std::uint32_t id, void* value) {
  if (!tableBound(f)) return kPRCannotAccess;
  return getBase(f, id, value);
}
int getBlankRecord(FormField* f, std::uint32_t, void* value) {
  return intOut(value, (f->state & kFFStateNoRecord) ? 1 : 0);
}
// Not built: the repeated Record objects that number their rows.
int getRowNo(FormField*, std::uint32_t, void* value) { return intOut(value, 0); }
// The width of one character in the field's font, as the document estimates it; 0 when the field
// has no document.
int getAvgCharSize(FormField* f, std::uint32_t, void* value) {
  UIManager* d = fieldDocument(f);
  return intOut(value, d ? FMdesignCallsOf().estimateFieldSize(d, int(f->font), 1).x : 0);
}

// One row for a property id that the Field treats in its own way; fieldPut and fieldGet look the
// row up by id.
struct FieldAccess {
  std::uint32_t id;
  FieldPropertyFn put;  // null: the field's own storage where it has one (FFpropertyEffect)
  FieldPropertyFn get;  // null: the base class
};
// A property without a row is stored and read by the base class, as far as FFpropertyEffect lets
// it be put. A null on one side works the same way for that side: a cursor position is put through
// the editor but read by the base class.
const FieldAccess kFieldAccess[] = {
    {kPRidGraph_TitleText, putValue, getText},
    {kPRidText, putValue, getText},
    {kPRidValue, putValue, getValue},
    {kPRidDateFormat, putFormat, getFormat},
    {kPRidTimeFormat, putFormat, getFormat},
    {kPRidNumberFormat, putFormat, getFormat},
    {kPRidLogicalFormat, putFormat, getFormat},
    {kPRidTimeStampFormat, putFormat, getFormat},
    {kPRidTableName, putTableName, getTableName},
    {kPRidDefineField, putDefineField, getDefineField},
    {kPRidFieldName, putFieldName, getFieldName},
    {kPRidFieldNo, putFieldNo, getFieldNo},
    {kPRidTouched, putTouched, getTouched},
    {kPRidCursorLine, putToEditor, nullptr},
    {kPRidCursorColumn, putToEditor, nullptr},
    {kPRidCursorPos, putToEditor, nullptr},
    {kPRidMarkerPos, putToEditor, nullptr},
    {kPRidTopLine, putToEditor, nullptr},
    {kPRidSelectedText, putToEditor, nullptr},
    {kPRidOverStrike, putToEditor, nullptr},
    {kPRidLabelText, putLabelText, getLabelText},
    {kPRidPicture, putPicture, getPicture},
    {kPRidSpecialField, putSpecialField, getSpecialField},
    {kPRidCalculatedField, putCalculatedField, getCalculatedField},
    {kPRidDeleteWhenEmpty, putDeleteWhenEmpty, getDeleteWhenEmpty},
    {kPRidDisplayType, putDisplayType, getDisplayType},
    {266, putDisplayType, getDisplayType},
    {kPRidHorizontalScrollBar, putScrollBar, nullptr},
    {kPRidVerticalScrollBar, putScrollBar, nullptr},
    {kPRidWideScrollBar, putScrollBar, nullptr},
    {kPRidInvisible, notValid, nullptr},
    {kPRidContainObjects, notValid, nullptr},
    {kPRidShrinkable, nullptr, notValid},
    {kPRidReadonly, putReadonly, getReadonly},
    {kPRidNoEcho, putNoEcho, getNoEcho},
    {kPRidCompleteDisplay, putCompleteDisplay, getCompleteDisplay},
    {kPRidWordWrap, putWordWrap, getWordWrap},
    {kPRidAlignment84, putAlignment, nullptr},
    {kPRidFieldType, nullptr, getFieldType},
    {kPRidFieldRights, nullptr, getFieldRights},
    {kPRidRecNo, nullptr, getRecordNumber},
    {kPRidSeqNo, nullptr, getRecordNumber},
    {kPRidNRecords, nullptr, getNRecords},
    {kPRidFieldSize, nullptr, getFieldSize},
    {kPRidDeleted, nullptr, getDeleted},
    {kPRidInserting, nullptr, getInserting},
    {kPRidKeyField, nullptr, getKeyField},
    {kPRidIndexField, nullptr, getIndexField},
    {kPRidRequired, nullptr, getRequired},
    {kPRidMinimum, nullptr, getCheckValue},
    {kPRidMaximum, nullptr, getCheckValue},
    {kPRidDefault, nullptr, getCheckValue},
    {kPRidLookupTable, nullptr, getLookupTable},
    {kPRidLookupType, nullptr, getLookupType},
    {kPRidFieldUnits2, nullptr, getFieldUnits2},
    {kPRidLocked, nullptr, getFromTable},
    {kPRidFieldValid, nullptr, getFromTable},
    {kPRidBlankRecord, nullptr, getBlankRecord},
    {kPRidRowNo, nullptr, getRowNo},
    {kPRidAvgCharSize, nullptr, getAvgCharSize},
};

// The path of a put: component codes go straight to the base class; then the editor is opened if
// the property needs one; then the property's own setter runs; last comes the base class, for what
// the field stores itself. What none of these takes is refused.
int fieldPut(UIObject* o, std::uint32_t code, void* value) {
  FormField* f = static_cast<FormField*>(o);
  if (code > 0xFFFF) return putBase(f, code, value);
  const std::uint32_t effect = FFpropertyEffect(f, code);
  // This must come before the setter, because putToEditor refuses when no editor is open.
  if ((effect & kFPEEditor) && fieldRunning(f)) FFopenEditor(f);
  if (const FieldAccess* a = propertyRowOf<kFieldAccess>(code); a && a->put) return a->put(f, code, value);
  if (effect & kFPEOwn) return putBase(f, code, value);
  return kPRCannotAccess;
}

// A read does not open the editor. A code above 0xFFFF skips the table, whose setters and getters
// take plain property ids only.
int fieldGet(UIObject* o, std::uint32_t code, void* value) {
  FormField* f = static_cast<FormField*>(o);
  if (code <= 0xFFFF)
    if (const FieldAccess* a = propertyRowOf<kFieldAccess>(code); a && a->get) return a->get(f, code, value);
  return getBase(f, code, value);
}
}  // namespace

// The field's object menu: while the form runs, Filter and Spell Checker come first (at the
// separator, item 0), and the items for pages, the explorer and the toolbar are left out.
constexpr std::uint32_t kCmdFilter = 7470, kCmdSpellCheck = DESKCMD_SPELL_CHECK, kCmdGoToPage = 7225,
                        kCmdToolbar = 7213, kCmdExplorer = 7342;
int addMenuCommand(UIObject* o, const FMmenuRequest* r, std::uint32_t command, unsigned textId, bool unavailable) {
  // A copy, so that the request being handled stays whole for the parent, which still has to deal
  // with its own item afterwards.
  FMmenuRequest item = *r;
  item.itemCount = command;
  item.entryFlags = 0;
  item.itemFlags = unavailable ? MF_GRAYED : 0;
  loadText(textId, item.text, 48);
  // Sent to the base operation directly; through the object's slot it would come back to
  // fieldPropertyMenu.
  return baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu)(o, 6, &item);
}
// The sheet's page for the field's class is the field's own General page (row 13, with the
// display type and Define Values).
constexpr int kStepFillPage = 9;
constexpr std::uint32_t kFieldGeneralRow = 13;
// Two steps are changed here, the filling of a sheet page and step 6, which handles the menu's
// items; then, as for other steps, the request goes on to the parent. An added command that fails
// ends the step with its error.
int fieldPropertyMenu(UIObject* o, int n, void* request) {
  auto parent = baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu);
  FormField* f = static_cast<FormField*>(o);
  UIManager* d = fieldDocument(f);
  const FormMgr* m = FMrecord(d);
  if (n == kStepFillPage && request) {
    // Not built: the other page rules of the field's properties (formats by value type, fonts
    // and alignment by display, pictures, magnification, raster operation; the crosstab cell's
    // General page).
    auto* r = static_cast<FMsheetRequest*>(request);
    // Only the row for the class is redirected; requests for other properties reach the parent as
    // they came.
    if (r->property == kPRidClass) r->row = kFieldGeneralRow;
    return parent(o, n, request);
  }
  if (n != 6 || !m || !(m->runState & kFMRunMode)) return parent(o, n, request);
  auto* r = static_cast<FMmenuRequest*>(request);
  const std::uint32_t command = r->itemCount;
  // The item is only flagged; the parent still receives the request and reads the flag there.
  if (command == kCmdGoToPage || command == kCmdToolbar || command == kCmdExplorer) r->entryFlags |= kFMEntryLeftOut;
  if (command == 0 && f->binding.kind == kFBTable) {
    const TableLink* link = f->binding.tableLink;
    // A one-to-one detail takes no filter of its own.
    const bool oneToOneDetail = link && link->master && !(link->linkOptions & TLO_ONE_TO_MANY);
    std::uint16_t sub = 0;
    // A BLOB column gets no Filter command at all, which is different from the greyed one of a
    // one-to-one detail.
    if (!fieldIsBlob(f, &sub))
      if (int rc = addMenuCommand(o, r, kCmdFilter, 28147, oneToOneDetail)) return rc;
    // Spell checking is offered for alpha values only, and greyed when the design window calls say
    // that it cannot be done for this document.
    if (f->binding.valueType == kFTAlpha)
      if (int rc = addMenuCommand(o, r, kCmdSpellCheck, 28236, oneToOneDetail || !FMdesignWindowCallsOf().canSpellCheck(d))) return rc;
  }
  return parent(o, n, request);
}

bool FFreadsOwnValue(const UIObject* o) {
  // The slot itself is compared, so a class that has put its own getter there answers false, as
  // does a null object or one without a class.
  return o && o->cls && o->cls->ops[kSlotGetProperty] == reinterpret_cast<UIOpSlot>(fieldGet);
}

bool FFlayoutLogicalsOwn(const UIObject* o) {
  // Stricter than FFreadsOwnValue: a derived class could inherit the getter and still treat these
  // properties differently, so the class must be the Field's own.
  return o && o->cls && o->cls == fieldClass() && FFreadsOwnValue(o);
}

// FFreadsOwnValue depends on the getter set here: replacing it in the slot makes that test fail
// for the class. The base operations stay within reach through baseOp.
void setupFieldPropertyOps(UIClassInfo* c) {
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(fieldPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(fieldGet);
  c->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(fieldPropertyMenu);
}
}  // namespace layoutrt

using namespace layoutrt;

// Says who is concerned by a put: kFPEOwn lets the base class store it on the field, kFPEEditor
// has the editor opened in a running form, and kFPEValue says that it touches the value. fieldPut
// acts on the first two and putValue on the second.
std::uint32_t FFpropertyEffect(FormField* f, std::uint32_t id) {
  switch (id) {
    case kPRidFont:
    case kPRidFontHandle:
    case kPRidTypeface:
    case kPRidFontSize:
    case kPRidAlignment84:
    case kPRidLineSpacing:
    case kPRidFontStyle:
    case kPRidScript:
    case PRcomponentCode(kPRidFont, kPRidColor): {
      std::uint16_t sub = 0;
      // In an unbound field or a formatted memo the text can carry its own formatting, so while
      // such a field is active these properties concern its value and not the field. `sub` is read
      // only when fieldIsBlob has said yes.
      const bool own = f->binding.kind == kFBUnbound || (fieldIsBlob(f, &sub) && sub == kFSubFormattedMemo);
      if (own && active(f)) return kFPEEditor | kFPEValue;
      // Line spacing with the effect 0 opens no editor and is refused by fieldPut, as it has no
      // row in the table.
      return id == kPRidLineSpacing ? 0 : kFPEOwn | kFPEEditor;
    }
    case kPRidPattern:
    case kPRidSize:
    case kPRidTranslucent:
    case kPRidColor:
    case kPRidMagnification:
    case kPRidRasterOperation: return kFPEOwn | kFPEEditor;
    case kPRidGraph_TitleText:
    case kPRidText:
    case kPRidValue:
    case kPRidSelectedText: return kFPEEditor | kFPEValue;
    case kPRidOverStrike:
    case kPRidCursorLine:
    case kPRidCursorColumn:
    case kPRidCursorPos:
    case kPRidMarkerPos:
    case kPRidTopLine: return kFPEEditor;
    default: return kFPEOwn;
  }
}

int FFpropertyFitsType(FormField* f, std::uint32_t id, std::uint16_t format) {
  // Unbound and calculated fields have no fixed column type to hold a format against, and in the
  // layout state nothing is checked, so whatever is asked fits.
  if (f->binding.kind == kFBUnbound || f->binding.kind == kFBCalculated || (f->state & kFFStateLayout)) return 1;
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&f->binding, &type, &sub);
  // A format given by the caller must suit the type before the property is looked at; 0 skips this
  // test.
  if (format && !FmtFormatMatch(type, format)) return 0;
  const int kind = FmtGetVdlType(type);
  switch (id) {
    case kPRidFormat: return kind != 6;
    // Date is compared with the column type itself, the other formats with the kind that
    // FmtGetVdlType gives. A date column therefore accepts kPRidDateFormat through its type alone.
    case kPRidDateFormat: return type == kFTDate;
    case kPRidTimeFormat: return kind == 4;
    case kPRidNumberFormat: return kind == 0;
    case kPRidLogicalFormat: return kind == 3;
    case kPRidTimeStampFormat: return kind == 2;
    default: return 1;
  }
}

// ---- Value writing -------------------------------------------------------------------------------------
int FFsetValue(FormField* f, ValueProp* value) {
  if (int rc = canEdit(f, 1)) return rc;
  // The bit says that a change of value is under way. A put made from within that change goes
  // straight to FFputValue; without this, changeValue would be called again from inside itself.
  if (f->eventState & 0x20) return FFputValue(f, value);
  f->eventState |= 0x20;
  // The changeValue event goes to the form and the field; its default action writes the value.
  // Until the built-in events raise it, the value is written directly.
  const int rc = FFfieldParts().changeValue && fieldRunning(f) ? FFfieldParts().changeValue(f, value)
                                                               : FFputValue(f, value);
  // Cleared after failure as well, else later puts would pass changeValue by.
  f->eventState &= ~std::uint32_t(0x20);
  return rc;
}

int FFputValue(FormField* f, ValueProp* value) {
  UIManager* d = fieldDocument(f);
  // A refusal does not return at once: rc skips the steps below and the error is reported at the
  // end with the others.
  int rc = canEdit(f, 1);
  ValueProp converted;
  // Set up even when no picture applies, since the free at the end is reached on each path.
  NewValueProp(&converted);
  bool useConverted = false;
  if (!rc && (value->type == kVTText || value->type == kVTMemo)) {
    // The table's picture comes before the field's own. Calculated and special fields look for
    // none, as they are refused further down.
    const char* picture = tablePicture(f);
    if (!picture && (f->binding.kind == kFBUnbound || f->binding.kind == kFBTable)) picture = f->binding.picture;
    if (picture && picture[0]) {
      // The picture is matched against at most 511 characters of the text.
      char text[512] = "";
      if (value->type == kVTMemo)
        PRgetValueAsText(value, text, sizeof text);
      else if (VPtext(value))
        std::snprintf(text, sizeof text, "%s", VPtext(value));
      char filled[512] = "";
      std::snprintf(filled, sizeof filled, "%s", text);
      // Characters are judged by the table's language driver; a field without one uses the
      // engine's default.
      hZqeLd driver = f->binding.kind == kFBTable && f->binding.tableLink ? f->binding.tableLink->languageDriver : 0;
      if (!driver) ZqeGetDefaultLangDriver(&driver);
      char matched[PIX_TEXT_LIMIT + 1] = "";
      const int match = pixMatchPicture(driver, picture, matched, text, 0, TRUE);
      if (match >= 0 && matched[0]) std::snprintf(filled, sizeof filled, "%s", matched);
      // These two answers refuse the text. Any other negative answer leaves `filled` equal to the
      // text, so the value goes on as it was given.
      if (match == -1) {
        rc = kFDMBadChars;
      } else if (match == -5) {
        rc = kFDMIncomplete;
      } else if (std::strcmp(filled, text) != 0) {
        // Matching may alter the text. If it turned ab into AB, the two differ and AB is what gets
        // written, in a value of our own with the blank flag and format carried over; the caller's
        // value is not altered.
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
      // A blank needs no conversion, as FFwriteTableField makes its own blank for the column. Any
      // other type is converted first, for example the text 12 for a numeric column.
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
      // An unbound field keeps the type it has and the new value is converted to it; only a field
      // without a type takes that of the value.
      const std::uint32_t own = f->binding.value.type ? f->binding.value.type : v->type;
      ValueProp typed;
      NewValueProp(&typed);
      rc = own == v->type ? FFcopyValue(v, &typed, FFgetFormat(f), d ? d->window : nullptr)
                          : ConvertValueProp(v, &typed, own, FFgetFormat(f), d ? d->window : nullptr);
      if (!rc) {
        // The old value is released only once the new one is ready, so a failed conversion leaves
        // the field's value as it was.
        FreeValueProp(&f->binding.value);
        // Ownership moves to the binding with this assignment, so `typed` must not be freed on
        // this path.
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
    // The error is reported here and also returned, so a caller need not report it a second time.
    FMerror(d, f, rc, 1);
  }
  return rc;
}

int FFwriteTableField(FormField* f, ValueProp* value, std::uint32_t flags) {
  UIManager* d = fieldDocument(f);
  // Asked before the error bracket is opened, so that the early returns do not leave it open.
  if (int rc = canEdit(f, 0)) return rc;
  TableLink* link = f->binding.tableLink;
  if (!link) return kFDMInvalidTable;
  FMopenErrors(d);
  // The data model has to agree to the action on this link first; if it does not, the column is
  // not written.
  int rc = FDMdataModelAction(f, link, 1);
  if (!rc) {
    // Any of the three low flags means blank: a fresh value of the same type with only the blank
    // flag is written, and the data in `value` is ignored.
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
  // Logged before FMcloseErrors, so that the error belongs to the bracket opened above.
  if (rc) FMlogError(d, rc, 1);
  FMcloseErrors(d);
  return rc;
}

// ---- Binding replacement ------------------------------------------------------------------------------
int FFdefineField(FormField* f, const FieldBinding* nb) {
  if (!nb) return kPRIllegalValue;
  // Done while the old binding still stands, since it is that binding the field was registered
  // with.
  if (FFfieldParts().unregisterField) FFfieldParts().unregisterField(f);
  // Taken before the old binding is overwritten; the comparison with the new type further down
  // decides about formats and display.
  std::uint16_t oldType = 0, oldSub = 0;
  FFbindingType(&f->binding, &oldType, &oldSub);
  FieldBinding& b = f->binding;
  const std::uint8_t oldKind = b.kind;
  // From unbound to unbound nothing is replaced: value, type and picture stay.
  if (oldKind == kFBUnbound && nb->kind == kFBUnbound) return 0;
  // A name the writer gave the field stays; a given one follows the new binding.
  const bool renamable = FFhasDefaultName(f) != 0;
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
    // Only a picture that the field owns is held on to; a shared one is not this field's to free.
    if (b.picture && !(f->marks & kFFSharedPicture)) keepPicture = b.picture;
  }
  // This copies pointers as well, so the picture is duplicated next; otherwise the field and the
  // giver would both hold, and might both free, one string.
  b = *nb;
  // A table field keeps its picture when the new binding gives none.
  if (b.picture && b.picture == nb->picture) b.picture = strdup(nb->picture);
  if (!b.picture && (b.kind == kFBUnbound || b.kind == kFBTable)) {
    b.picture = keepPicture;
    keepPicture = nullptr;
  } else {
    f->marks &= ~kFFSharedPicture;
  }
  // Frees the old picture when it was not taken over above; when it was, the pointer is null and
  // this does nothing.
  std::free(keepPicture);
  // An entry copied from the given binding is not this field's; registration below starts from
  // none.
  b.summaryEntry = nullptr;
  switch (b.kind) {
    case kFBUnbound:
      NewValueProp(&b.value);
      // Only the type of the given value is used, with text as the default. Its contents are not
      // taken over: the field starts blank.
      b.value.type = nb->value.type ? nb->value.type : kVTText;
      b.value.flags = kVPBlank;
      b.tableLink = nullptr;
      break;
    case kFBSpecial:
      if (!b.valueType && b.specialCode <= kFSTimestamp) b.valueType = kSpecialTypes[b.specialCode];
      // Only these four special values speak of a table; for the others a link left in the given
      // binding is dropped.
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
      // A table binding without a link ends as an empty one. The former binding is already gone by
      // then, so a caller that wants to keep it must check the link beforehand.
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
  // Formats are replaced only when the type changes: going from one date column to another keeps
  // the date format chosen for the field.
  if (newType != oldType) FFbindingFormat(&b, &f->formats);
  if (f->displayType == kFDLabeled) {
    FFupdateLabel(f);
  } else if (newType != oldType) {
    // The same display type is set again, so that the field's parts are made to suit the new type.
    FFsetDisplayType(f, f->displayType);
  }
  FFapplyBindingDefaults(f, 1);
  if (fieldInDesign(f) && renamable) FFnameFromBinding(f);
  // Comes last, when the format, display and name that the size may depend on are settled.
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
  // The link is followed through its masters to the top, which must be the root of this form's
  // data model. A detail two levels down climbs twice before the comparison. A link from elsewhere
  // is refused while the field is still untouched.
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
  // Redrawn after a failure too, since FFdefineField may already have cleared the old binding.
  FFinvalidate(f, 0);
  (void)wasActive;
  return rc;
}

int FFsetTableName(FormField* f, const char* name) {
  FieldBinding b{};
  // An empty name takes the table away and leaves an unbound text field.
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
  // A column of the same name is preferred: a field on column 3, Name, moves to column 5 if that
  // is Name in the new table, and to column 1 if the table has none.
  if (f->binding.kind == kFBTable && f->binding.tableLink && f->binding.fieldNumber) {
    char own[300] = "";
    FMfieldName(f->binding.tableLink, f->binding.fieldNumber, own);
    const WORD same = own[0] ? FMfieldNumber(link, own, 0) : 0;
    if (same) b.fieldNumber = same;
  }
  // Falls back to the first column when the number is beyond the table's columns; a count of 0 is
  // taken as not known and not compared.
  if (b.fieldNumber > link->cursorProps.fields && link->cursorProps.fields) b.fieldNumber = 1;
  // The summary of a table field goes along to the new table.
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
    // The parser leaves a name without a table in the table part, so it is moved over. Both
    // buffers have the same size, which lets the whole be copied.
    std::memcpy(field, table, sizeof field);
    table[0] = 0;
  }
  TableLink* link = nullptr;
  if (table[0]) {
    link = FMtableFromName(fieldDocument(f), table, 0);
    if (!link) {
      // A table the form does not have yet is added to its data model, so setting a field's name
      // can extend the model.
      const int rc = FMaddTableToDataModel(fieldDocument(f), table, &link);
      if (rc) return rc;
      if (!link) return kFDMInvalidTable;
    }
  } else {
    // A bare column name has a meaning only for a field that already has a table.
    if (f->binding.kind != kFBTable || !f->binding.tableLink) return kFDMInvalidField;
    link = f->binding.tableLink;
  }
  const WORD number = FMfieldNumber(link, field, 0);
  if (!number) return kFDMInvalidField;
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = number;
  const std::uint16_t type = FMfieldType(link, number);
  // The summary must suit the column's type, and the field then has the type of the result, which
  // may differ from the column's. Without a summary the column's type is used.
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
  // Columns count from 1 to the table's number of fields; 0, negative and larger numbers are
  // refused.
  if (number <= 0 || number > int(link->cursorProps.fields)) return kPRIllegalValue;
  char name[300] = "";
  if (FMfieldName(link, WORD(number), name) != 0 || !name[0]) return kPRIllegalValue;
  // The summary stays 0 here, so a summary field becomes a plain column, unlike in FFsetTableName.
  FieldBinding b{};
  b.kind = kFBTable;
  b.tableLink = link;
  b.fieldNumber = std::uint16_t(number);
  b.valueType = FMfieldType(link, WORD(number));
  return FFrebind(f, &b);
}

int FFshowsClock(FormField* f) {
  // Of the special values only these two go on changing by themselves; a date alone or a time
  // taken once does not count.
  if (f->binding.kind == kFBSpecial) return f->binding.specialCode == kFSNow || f->binding.specialCode == kFSTimestamp;
  if (f->binding.kind != kFBCalculated) return 0;
  // A calculation shows a clock when one of the fields it refers to does.
  return FFcalcForEachObjectReference(f, [](UIObject* o, void*) {
           FormField* other = FFfield(o);
           // The question is put to the other field in full, so a calculation on a calculation
           // that refers to a clock is found as well.
           return other && FFshowsClock(other) ? 1 : 0;
         }, nullptr) ? 1 : 0;
}

int FFmakeCalculated(FormField* f, const char* expression, int repetition) {
  (void)repetition;
  UIManager* d = fieldDocument(f);
  FormMgr* m = FMrecord(d);
  // The focus leaves the field while its binding changes, and comes back after.
  const bool wasActive = m && m->activeObject == f && fieldRunning(f);
  if (wasActive) FMrunCalls().moveTo(d, d, 1);
  // Only 1 means that the expression was taken. Otherwise the focus goes back to the field and
  // FFdefineField is not called.
  if (FFsetCalculation(f, expression) != 1) {
    if (wasActive) FMrunCalls().moveTo(d, f, 1);
    return kFDMInvalidField;
  }
  FieldBinding b{};
  b.kind = kFBCalculated;
  const int rc = FFdefineField(f, &b);
  // Has to follow FFdefineField: FFshowsClock goes by the kind of binding and would still see the
  // old one before it.
  if (!rc && fieldRunning(f) && FFshowsClock(f) && m) m->run.runFlags |= kFDMTimerNotify;
  // The focus comes back whether or not the binding succeeded, since it was taken away above in
  // both cases.
  if (wasActive) FMrunCalls().moveTo(d, f, 1);
  return rc;
}

// ---- The binding context -----------------------------------------------------------------------------------
UIObject* FOBbindingContext(TableLink* root, UIObject* object, FOBbindContext* c) {
  *c = FOBbindContext{};
  UIObject* container = object->container;
  UIManager* form = UIOmanager(object);
  const FormMgr* m = FMrecord(form);
  // Without a given root the context is worked out in the form's own data model.
  if (!root && m) root = m->dataModel;
  if (!container || (container->objectFlags & kUIOManager)) {
    c->governing = form;
    c->link = root;
    // An object directly on the form gets the root bit, 1024 (0x400). With no data model the final
    // bit 2048 (0x800) is added, which makes 3072.
    c->containerFlags = root ? 1024 : 3072;
  } else {
    FOnotice n{nullptr, 0, 0, nullptr, 13};
    // The container answers with its flags and fills in the governing object and the link; when it
    // names no object, the form governs.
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
  // In its answer the object may name another one to be bound in its place; that one is returned,
  // else the object itself.
  UIObject* bind = own.object && own.object != object ? own.object : object;
  // Not built: a detail-level Record that is handled per record (subsystem 17).
  return bind;
}
