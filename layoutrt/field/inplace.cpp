// In-place editing of field values: the editor (a Text object placed in the field or its edit
// region) opened, fed with keys, actions and the mouse, committed into the field and closed, and
// the field view (a caret inside the value) against the whole-value mode.
#include <cstring>
#include <strings.h>

#include "coresvc/fmtcat.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmttyped.h"
#include "coresvc/pix.h"
#include "dataint.h"
#include "designcalls.h"
#include "internal.h"
#include "kelrun/ui/events.h"
#include "fieldint.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/runcodes.h"
#include "recordcalls.h"
#include "runcalls.h"
#include "layoutrt/status.h"
#include <unordered_map>
#include "objsvc/props.h"
#include "richtext/richtext.h"

namespace layoutrt {
namespace lrinplace {
constexpr std::int32_t kDropDownButton = 360;
// The editor's edit word: modified since the last clear.
constexpr std::uint32_t kEditorChanged = 0x40;
// What the editing keeps beside each field (the Field's own words have no room for it).
constexpr std::uint32_t kEdActive = 0x1, kEdCommitting = 0x2, kEdLockedSource = 0x4, kEdKeepEditing = 0x8,
                        kEdMemoDisplay = 0x10, kEdAligned = 0x20, kEdPlainText = 0x40;
std::unordered_map<const FormField*, std::uint32_t>& editBitsTable() {
  static std::unordered_map<const FormField*, std::uint32_t> bits;
  return bits;
}
std::uint32_t& editBits(const FormField* f) { return editBitsTable()[f]; }

const FMtextEditorHooks* hooks() { return FMtextEditorHooksOf(); }
UIManager* documentOfField(FormField* field) { return field ? fieldDocument(field) : nullptr; }
RichTextStore* storeOf(UIObject* editor) {
  const FMtextEditorHooks* h = hooks();
  return h && editor ? h->storeOf(editor) : nullptr;
}
bool translucent(std::uint32_t colour) { return (colour & 0x40000000u) && (colour & 0xFFFFFF) == 0xFFFFFF; }
std::uint32_t* editWord(UIObject* editor) {
  const FMtextEditorHooks* h = hooks();
  return h && h->editWord && editor ? h->editWord(editor) : nullptr;
}
bool editorChanged(UIObject* editor) {
  const std::uint32_t* w = editWord(editor);
  return w && (*w & kEditorChanged);
}
void markEditorChanged(UIObject* editor) {
  if (std::uint32_t* w = editWord(editor)) *w |= kEditorChanged;
}
void setFormFlag(UIManager* d, std::uint32_t bits, bool on) {
  if (FormMgr* f = FMrecord(d)) f->runState = on ? (f->runState | bits) : (f->runState & ~bits);
}
bool formFlag(UIManager* d, std::uint32_t bits) {
  const FormMgr* f = FMrecord(d);
  return f && (f->runState & bits);
}
void redrawField(FormField* field) { FFinvalidate(field, 0); }
void activate(FormField* field, bool on) {
  const FMtextEditorHooks* h = hooks();
  RichTextStore* s = storeOf(field->editor);
  if (!h || !s) return;
  h->activate(s, on ? 1 : 0, on ? 1 : 0);
  std::uint32_t& bits = editBits(field);
  bits = on ? (bits | kEdActive) : (bits & ~kEdActive);
}
bool isMemoColumn(const FormField* f) {
  std::uint16_t sub = 0;
  return fieldIsBlob(f, &sub) && (sub == kFSubMemo || sub == kFSubFormattedMemo);
}
bool computedField(const FormField* f) {
  return f->binding.kind == kFBCalculated || f->binding.kind == kFBSpecial || f->binding.kind == kFBAggregate ||
         ((f->binding.summaryOp & kFBSummaryMask) && !(f->editorFlags & kFEContainerSummary));
}
std::uint16_t blobSubType(const FormField* f) {
  std::uint16_t sub = 0;
  return fieldIsBlob(f, &sub) ? sub : 0;
}
}  // namespace lrinplace

// The editor's text; empty when it has none.
std::string FFeditorText(UIObject* editor) {
  const FMtextEditorHooks* h = lrinplace::hooks();
  RichTextStore* s = lrinplace::storeOf(editor);
  if (!h || !s) return {};
  std::int32_t length = h->textLength(s) + 1;
  if (length <= 1) return {};
  std::string text(std::size_t(length), '\0');
  if (h->memoToText(s, text.data(), &length)) return {};
  text.resize(std::size_t(length > 0 ? length : 0));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}
}  // namespace layoutrt

using namespace layoutrt;


int KELopenEdit(FormField* f, UIObject* region) {
  f->state &= ~(kFFStateEdited | kFFStateModified);
  UIManager* d = lrinplace::documentOfField(f);
  const FMtextEditorHooks* h = lrinplace::hooks();
  UIObject* editor = d && h ? FMcreateObjectOfClass(d, textClass()) : nullptr;
  if (!editor || !lrinplace::storeOf(editor)) {
    if (editor) UIOdestroy(editor);
    return kFMOutOfMemory;
  }
  UIObject* host = region ? region : static_cast<UIObject*>(f);
  std::uint32_t& bits = lrinplace::editBits(f);
  bits &= ~(lrinplace::kEdPlainText | lrinplace::kEdLockedSource | lrinplace::kEdAligned | lrinplace::kEdActive);

  // The editor fills the inner rectangle of the region (or field), less the drop button of a
  // drop-down edit with a list. The bars the region (or field) drew are the editor's from now
  // on: the rectangle takes their room, where the editor draws them.
  auto* hc = static_cast<UIContainer*>(host);
  if (hc->scrollFlags & kUICBarV) hc->scrollFlags &= ~kUICBarShownV;
  if (hc->scrollFlags & kUICBarH) hc->scrollFlags &= ~kUICBarShownH;
  FMbeginScrollUpdate(d, 4);
  LongRect inner{0, 0, host->width, host->height};
  UIop<UICinnerRectOp>(host, kSlotInnerRect)(host, &inner);
  FMendScrollUpdate(d, 4);
  std::int32_t width = inner.right - inner.left;
  if (f->displayType == kFDCombo && f->linked) width -= lrinplace::kDropDownButton;
  LongRect bounds{std::max(0, inner.left), std::max(0, inner.top), 0, 0};
  bounds.right = bounds.left + std::max(0, width);
  bounds.bottom = bounds.top + std::max(0, inner.bottom - inner.top);
  const bool bound = f->binding.kind != kFBUnbound;
  if (!bound) bits |= lrinplace::kEdPlainText;

  // The value as the editor shows it (memo columns keep their formatted text).
  ValueProp value{};
  NewValueProp(&value);
  f->editorFlags |= kFEReading;
  const int read = FFgetValue(f, &value);
  f->editorFlags &= ~kFEReading;
  TableLink* link = f->binding.tableLink;
  if (read == 0 && f->binding.kind == kFBTable && link && recordHeldHere(link)) bits |= lrinplace::kEdLockedSource;

  std::uint8_t sizing = 0;
  UIOputProperty(editor, kPRidDesignSizing, &sizing);
  std::uint16_t wrap = (f->fieldFlags & kFFWordWrap) ? 1 : 0;
  UIOputProperty(editor, kPRidWordWrap, &wrap);
  UICinsertChild(host, editor, 1, nullptr, 0);
  UIop<UICsetChildBoundsOp>(host, kSlotSetChildBounds)(host, editor, &bounds);

  // The scroll bars the field (or region) wants are drawn by the editor.
  const bool vertical = hc->scrollFlags & kUICBarV, horizontal = hc->scrollFlags & kUICBarH;
  std::uint16_t on = 1;
  if (vertical) hc->scrollFlags &= ~kUICBarShownV, UIOputProperty(editor, kPRidVerticalScrollBar, &on);
  if (horizontal) hc->scrollFlags &= ~kUICBarShownH, UIOputProperty(editor, kPRidHorizontalScrollBar, &on);
  if ((vertical || horizontal) && (hc->scrollFlags & kUICWideBars)) UIOputProperty(editor, kPRidWideScrollBar, &on);

  if (read == 0 && !(value.flags & kVPEmpty)) {
    if (value.type == kVTMemo) {
      // The editor takes the memo's store over.
      value.flags |= kVPShared;
      UIOputProperty(editor, kPRidValue, &value);
    } else {
      ValueProp text{};
      NewValueProp(&text);
      if (ConvertValueProp(&value, &text, kVTText, FFgetFormat(f), nullptr) == 0)
        UIOputProperty(editor, kPRidValue, &text);
      FreeValueProp(&text);
    }
  }
  FreeValueProp(&value);
  if (f->binding.kind == kFBTable && link)
    if (const ZqeFieldDesc* desc = FMfldDesc(link, f->binding.fieldNumber))
      if (desc->type == ZQE_FLD_ALPHA && desc->units1 > 0) h->setCharLimit(lrinplace::storeOf(editor), desc->units1);

  if (f->displayType == kFDCombo || lrinplace::blobSubType(f) != kFSubFormattedMemo) {
    std::uint8_t alignment = f->alignment;
    UIOputProperty(editor, kPRidAlignment84, &alignment);
    if (f->font) {
      std::uint32_t font = f->font;
      UIOputProperty(editor, PRcomponentCode(kPRidFont, kPRidFontHandle), &font);
    }
    std::uint32_t fontColour = f->fontColour;
    UIOputProperty(editor, PRcomponentCode(kPRidFont, kPRidColor), &fontColour);
    if (f->displayType == kFDCombo || bound) bits |= lrinplace::kEdAligned;
  }
  std::uint32_t colour = f->colour;
  if (region) UIOgetProperty(region, kPRidColor, &colour);
  UIOputProperty(editor, kPRidColor, &colour);
  if (!region) {
    FormPattern pattern = f->pattern;
    UIOputProperty(editor, kPRidPattern, &pattern);
  }
  if (lrinplace::translucent(colour)) UIOputProperty(editor, kPRidTranslucent, &on);
  std::uint8_t style = 5;
  UIOputProperty(editor, PRcomponentCode(kPRidFrame, kPRidStyle), &style);

  f->editor = editor;
  f->editorFlags = (f->editorFlags & ~(kFEEditorMask | kFERefreshPending)) | kFETextEditor;
  f->state |= kFFStateEdited;
  FFsetModified(f, 0);
  FFsetFieldView(f, lrinplace::formFlag(d, kFMRunPersistView) ? 0 : 1, 1);
  // A formatted memo's rich text is what the text formatting toolbar shows and changes now.
  if (FFformattedMemoEditor(f)) FMdesignCallsOf().refreshTearOff(editor, 0, 1);
  return 0;
}

UIObject* FFformattedMemoEditor(UIObject* object) {
  FormField* f = object ? FFfield(object) : nullptr;
  if (!f || !(f->state & kFFStateEdited) || !FFhasTextEditor(f)) return nullptr;
  const FieldBinding& b = f->binding;
  if (b.kind != kFBTable || !b.tableLink || !b.fieldNumber) return nullptr;
  const ZqeFieldDesc* desc = TLfieldDesc(b.tableLink, b.fieldNumber);
  return desc && desc->type == kFTBlob && desc->subType == kFSubFormattedMemo ? f->editor : nullptr;
}

int KELcanCloseEdit(FormField* f, int asInteger, int keepView) {
  if (f->editorFlags & kFEGraphicEditor) return KELcommitGraphic(f, asInteger);
  if (f->editorFlags & kFEOleEditor) return KELcommitOle(f, asInteger);
  if (!FFhasTextEditor(f)) return 0;
  if (lrinplace::editorChanged(f->editor)) f->state |= kFFStateModified;
  if (!(f->state & kFFStateModified)) return 0;
  std::uint32_t& bits = lrinplace::editBits(f);
  const bool wasActive = bits & lrinplace::kEdActive;
  const FMtextEditorHooks* h = lrinplace::hooks();
  if (wasActive) {
    lrinplace::activate(f, false);
    h->select(lrinplace::storeOf(f->editor), 0, 1);
  }
  if (int rc = FFcanEdit(f, 0)) return rc;

  // The editor's value: formatted text for memo columns, else its plain text in the field's
  // format.
  ValueProp value{};
  NewValueProp(&value);
  int rc = 0;
  if (!asInteger && lrinplace::isMemoColumn(f) && !(bits & lrinplace::kEdAligned)) {
    rc = UIOgetProperty(f->editor, kPRidValue, &value);
  } else {
    const std::string text = FFeditorText(f->editor);
    value.type = kVTText;
    if (text.empty()) {
      value.flags |= kVPBlank;
    } else {
      char* copy = strdup(text.c_str());
      if (!copy) return kFMOutOfMemory;
      VPset(&value, copy);
      value.flags |= kVPOwns;
    }
  }
  value.format = f->formats;
  if (!rc) {
    bits |= lrinplace::kEdCommitting;
    rc = FFsetValue(f, &value);
    bits &= ~lrinplace::kEdCommitting;
  }
  FreeValueProp(&value);
  const bool keepEditing = bits & lrinplace::kEdKeepEditing;
  if (!rc) {
    FFsetModified(f, 0);
    if (wasActive && !keepView && !keepEditing) {
      // The committed value shows whole: the form's field view ends with it.
      FDMsetFieldView(lrinplace::documentOfField(f), false);
      FFsetFieldView(f, 1, 0);
    }
  } else if (wasActive && !keepEditing) {
    h->select(lrinplace::storeOf(f->editor), 0, 1);
    lrinplace::activate(f, true);
  }
  return rc;
}

void KELcloseEdit(FormField* f) {
  std::uint32_t& bits = lrinplace::editBits(f);
  if (f->editorFlags & kFEGraphicEditor) {
    KELcloseGraphic(f);
    return;
  }
  if (f->editorFlags & kFEOleEditor) {
    KELcloseOle(f);
    return;
  }
  if (f->editor) {
    if (bits & lrinplace::kEdActive) lrinplace::activate(f, false);
    UIObject* editor = f->editor;
    f->editor = nullptr;
    // The running form's mouse may be over the editor: it is over the field once the editor goes.
    if (FormMgr* m = FMrecord(lrinplace::documentOfField(f)))
      for (UIObject** held : {&m->run.mouseWithinObject, &m->run.mouseDownObject, &m->run.rightDownObject,
                              &m->run.scrollBarObject})
        for (UIObject* c = *held; c; c = (c->objectFlags & kUIOManager) ? nullptr : c->container)
          if (c == editor) {
            *held = f;
            break;
          }
    UIOdestroy(editor);
  }
  f->editorFlags &= ~(kFEEditorMask | kFEWholeValue);
  f->state &= ~(kFFStateEdited | kFFStateModified);
  // The scroll bars the field wants are its own to draw again.
  UIObject* region = FFgetEditRegion(f);
  auto* hc = static_cast<UIContainer*>(region ? region : static_cast<UIObject*>(f));
  if (hc->scrollFlags & kUICBarV) hc->scrollFlags |= kUICBarShownV;
  if (hc->scrollFlags & kUICBarH) hc->scrollFlags |= kUICBarShownH;
  const std::uint32_t kept = bits;
  lrinplace::editBitsTable().erase(f);
  UIManager* d = lrinplace::documentOfField(f);
  const FormMgr* m = FMrecord(d);
  const bool painting = m && (m->run.windowBits & kFDMPainting);
  if ((painting || (kept & (lrinplace::kEdMemoDisplay | lrinplace::kEdKeepEditing))) && !FFeditCloseRepaints(f)) return;
  lrinplace::redrawField(f);
}

// A field that shows its value whole (not in field view) keeps its editor inactive when the
// focus comes back to it (from a dialog, another window): its inverted mark is its cursor, and
// an active editor would show its caret and selection under the mark as well. The editor takes
// the caret when the field view goes on.
void KELeditSetFocus(FormField* f) {
  if (!FFhasTextEditor(f)) return;
  // While the field shows its whole value its cursor stands for the selection: the editor stays
  // inactive, as when the field view was turned off (its highlight under the cursor would show
  // the selected text the other way round).
  if (f->editorFlags & kFEWholeValue) return;
  const std::uint32_t bits = lrinplace::editBits(f);
  if (!(bits & lrinplace::kEdActive) && !(bits & lrinplace::kEdKeepEditing) && !(f->editorFlags & kFEWholeValue))
    lrinplace::activate(f, true);
  if (const FMtextEditorHooks* h = lrinplace::hooks(); h && h->changeFocus) h->changeFocus(f->editor, 1);
}
void KELeditRemoveFocus(FormField* f) {
  if (!FFhasTextEditor(f) || !(lrinplace::editBits(f) & lrinplace::kEdActive)) return;
  if (const FMtextEditorHooks* h = lrinplace::hooks(); h && h->changeFocus) h->changeFocus(f->editor, 0);
}

int KELeditSetText(FormField* f, const char* text) {
  const FMtextEditorHooks* h = lrinplace::hooks();
  RichTextStore* s = lrinplace::storeOf(f->editor);
  if (!h || !s || !h->replace) return kFFNoEditor;
  const int rc = h->replace(s, text, 0);
  lrinplace::markEditorChanged(f->editor);
  return rc;
}

void KELeditSelect(FormField* f, int start, int end) {
  (void)end;
  const FMtextEditorHooks* h = lrinplace::hooks();
  RichTextStore* s = lrinplace::storeOf(f->editor);
  if (h && s) h->select(s, start ? 1 : 0, 1);
}

void FFsetFieldView(FormField* f, int wholeValue, int force) {
  const bool whole = f->editorFlags & kFEWholeValue;
  if (!force && whole == bool(wholeValue)) return;
  UIManager* d = lrinplace::documentOfField(f);
  const bool persistent = lrinplace::formFlag(d, kFMRunPersistView);
  if (wholeValue) {
    if (!f->editor) return;
    if (persistent) {
      lrinplace::activate(f, true);
      return;
    }
    lrinplace::activate(f, false);
    f->editorFlags |= kFEWholeValue;
    // A field whose repaint is due (its cursor suppressed until then) is only marked: the
    // repaint draws the cursor. Left unmarked, a field committed by a record move (F12 in edit
    // mode) would show no focus on the next record.
    FFshowFieldCursor(f);
    KELeditSelect(f, 1, 0);
    return;
  }
  FFopenEditor(f);
  f->editorFlags &= ~kFEWholeValue;
  FFshowFieldCursor(f);
  if (!f->editor) return;
  if (!persistent) KELeditSelect(f, 1, 0);
  lrinplace::activate(f, true);
  lrinplace::redrawField(f);
}

constexpr int kStatusUntranslatable = 28202;

void FFsetFormFieldView(FormField* f, int on) {
  UIManager* d = lrinplace::documentOfField(f);
  if (!FFhasTextEditor(f) || lrinplace::formFlag(d, kFMRunFieldView) == bool(on)) return;
  lrinplace::setFormFlag(d, kFMRunFieldView, on);
  FFsetFieldView(f, on ? 0 : 1, 0);
  if (on && (f->editorFlags & kFEBadChars)) {
    // "Warning: Untranslatable characters in field will be lost when posted." holds the status
    // line until the form's errors are cleared.
    FMshowStatusId(d, kStatusUntranslatable);
    if (FormMgr* m = FMrecord(d)) m->run.deferFlags |= kFDMStatusHeld;
  }
  if (on) KELeditSelect(f, 0, 0);
}
namespace layoutrt {
namespace lrinplace {
constexpr std::uint32_t kShift = 0x4, kControl = 0x8, kAlt = 0x20;
constexpr int kAnyKey = 0xFFFF, kKeyConsumedBadChar = 33912;
constexpr int kActEditCommitField = 2574, kActEditProperties = 2577, kActEditTextSearch = 2593,
              kActEditSpellCheck = 2599, kActDataPostRecord = 3094, kActDataDeleteRecord = 3091;

// The kind of fill-in a space asks for in a date (1), time (2) or timestamp (3) column.
int fillInKind(const ZqeFieldDesc* desc) {
  if (!desc) return 0;
  switch (desc->type) {
    case ZQE_FLD_DATE: return 1;
    case ZQE_FLD_TIME: return 2;
    case ZQE_FLD_TIMESTAMP: return 3;
    default: return 0;
  }
}
std::uint16_t formatOf(FormField* field, std::uint32_t code, int slot) {
  std::uint16_t handle = 0;
  if (UIOgetProperty(field, code, &handle) || handle == 0) FmtGetDefFormat(slot, &handle);
  return handle;
}
// A space in an empty date, time or timestamp field: today, the time or the timestamp in the
// field's format. 1 when the key was consumed.
int fillIn(FormField* field, UIObject* editor, int kind) {
  const FMtextEditorHooks* h = hooks();
  RichTextStore* s = storeOf(editor);
  int hasSelection = 0;
  if (!h || !s || !h->readyForFillIn(s, &hasSelection)) return 0;
  char text[256] = {};
  DWORD flag = 1, rc = 0;
  switch (kind) {
    case 1: rc = FormatDate(text, &flag, FmtGetToday(), formatOf(field, kPRidDateFormat, 8)); break;
    case 2: rc = FormatTime(text, &flag, FmtGetNow(), formatOf(field, kPRidTimeFormat, 11)); break;
    default: {
      const double stamp = double(FmtGetToday()) * 86400000.0 + double(FmtGetNow());
      rc = FormatTimeStamp(text, &flag, stamp, formatOf(field, kPRidTimeStampFormat, 15));
      break;
    }
  }
  if (rc) return 0;
  h->select(s, 1, 0);
  h->replace(s, text, 0);
  markEditorChanged(editor);
  return 1;
}
bool isTextChanging(int action) {
  return (action >= 2560 && action <= 2569) || (action >= 2571 && action <= 2573) || action == 2576 ||
         action == 2578 || action == 2580 || action == 2585 || action == kAnyKey;
}
void passOn(FormField* field, kelBasicEvent* event) { dsvtPass(field, event); }
// The mask a number column takes without a picture of its own, when the field shows it in the
// type's default format: integers the integer picture, floating and BCD numbers (not money) the
// number picture (a dBASE column without decimals the dBASE integer picture), unsigned columns
// the unsigned picture.
std::string numberPicture(FormField* field, const ZqeFieldDesc* desc) {
  if (!desc) return {};
  const std::uint16_t format = FFgetFormat(field);
  WORD standard = 0;
  FmtGetVdlDef(desc->type, desc->subType, &standard);
  const bool defaultFormat = format == 0 || format == standard;
  const char* mask = nullptr;
  switch (desc->type) {
    case ZQE_FLD_SHORT:
    case ZQE_FLD_LONG: mask = defaultFormat ? _intpix : nullptr; break;
    case ZQE_FLD_NUMBER:
    case ZQE_FLD_BCD:
    case ZQE_FLD_FLOATIEEE: {
      if (desc->subType == kFSubMoney || !defaultFormat) break;
      const TableLink* link = field->binding.tableLink;
      const bool dbase = link && strcasecmp(link->tableType, "DBASE") == 0;
      mask = dbase && desc->units2 == 0 ? _dBaseIntPix : _numberpix;
      break;
    }
    case ZQE_FLD_USHORT:
    case ZQE_FLD_ULONG: mask = _unsignedpix; break;
    default: break;
  }
  return mask ? mask : "";
}
// The language driver a picture's character classes follow: the table's, else the engine's
// default.
void* pictureDriver(const TableLink* link) {
  hZqeLd driver = link ? link->languageDriver : 0;
  if (!driver && fmEngine().defaultLangDriver(&driver) != ZQE_OK) driver = 0;
  return reinterpret_cast<void*>(std::uintptr_t(driver));
}
}  // namespace lrinplace
}  // namespace layoutrt

int FFeditGate(FormField* field, int action, int* error) {
  *error = 0;
  UIManager* d = lrinplace::documentOfField(field);
  // Not built: the field's style bit that makes a modified field ask again.
  if (field->state & kFFStateModified) return 1;
  const bool memoView = lrinplace::formFlag(d, kFMRunMemoView);
  int answer = 2;
  const bool moves = action == kActFieldForward || action == kActFieldBackward || action == kActFieldEnter;
  if (lrinplace::isTextChanging(action) || (memoView && moves)) {
    answer = 1;
  } else if (action == lrinplace::kActEditProperties) {
    if (lrinplace::computedField(field)) return 0;
    answer = (field->binding.kind == kFBTable) ? 2 : 1;
  }
  if (answer == 1) {
    // The first change locks the record and reads it again, which selects the whole value: in
    // field view the caret and the selection stand where they stood before, so that the key
    // edits the value there instead of replacing it.
    const RichTextStore* before = field->editor && !(field->editorFlags & kFEWholeValue) &&
                                          lrinplace::formFlag(d, kFMRunFieldView)
                                      ? lrinplace::storeOf(field->editor)
                                      : nullptr;
    const bool keep = before != nullptr;  // the editor may be made again by the reading
    const std::int32_t caret = keep ? esCaretPos(before) : 0, anchor = keep ? esAnchorPos(before) : 0;
    if (int rc = FFcanEdit(field, 1)) {
      *error = rc;
      return 0;
    }
    FFopenEditor(field);
    const bool wasWhole = (field->editorFlags & kFEWholeValue) != 0;
    FFsetFieldView(field, 0, 0);
    if (RichTextStore* s = keep && wasWhole && lrinplace::formFlag(d, kFMRunFieldView) && field->editor
                               ? lrinplace::storeOf(field->editor)
                               : nullptr) {
      const std::int32_t size = esTextSize(s);
      esMoveCaretTo(s, 0, std::min(caret, size));
      esSetAnchorAbs(s, std::min(anchor, size));
      lrinplace::redrawField(field);
    }
  }
  return answer;
}

namespace layoutrt::lrinplace {
const ZqeFieldDesc* columnOf(FormField* field) {
  return field->binding.kind == kFBTable && field->binding.tableLink
             ? FMfldDesc(field->binding.tableLink, field->binding.fieldNumber)
             : nullptr;
}
// The picture the field's characters keep to: a table field's validity picture, else the
// field's own, else the mask of its column's number type; an unbound field's own picture.
std::string fieldPicture(FormField* field, const ZqeFieldDesc* desc) {
  std::string picture;
  if (field->binding.kind == kFBTable) {
    const TableLink* link = field->binding.tableLink;
    const int n = field->binding.fieldNumber;
    const ZqeValCheckDesc* check =
        link && link->validityChecks && n >= 1 && n <= link->validityCheckCount ? link->validityChecks[n - 1] : nullptr;
    if (check && check->picture[0]) picture = check->picture;
  }
  if (picture.empty()) {
    char own[256] = {};
    if (UIOgetProperty(field, kPRidPicture, own) == 0) picture = own;
  }
  if (picture.empty() && field->binding.kind == kFBTable) picture = numberPicture(field, desc);
  return picture;
}
}  // namespace layoutrt::lrinplace

int KELkeyEdit(FormField* field, kelKeyEvent* event) {
  const int c = event->charCode;
  const std::uint32_t mods = event->keyState;
  const ZqeFieldDesc* desc = lrinplace::columnOf(field);
  const bool memo = lrinplace::blobSubType(field) == 22 || lrinplace::blobSubType(field) == 24;
  if (field->binding.kind == kFBTable && c < 32 && !memo) {
    lrinplace::passOn(field, event);
    return event->errorCode;
  }
  const std::string picture = lrinplace::fieldPicture(field, desc);
  // A date, time or timestamp column has no type mask: a picture here is one of its own.
  const bool fill = field->binding.kind == kFBTable && picture.empty() && lrinplace::fillInKind(desc) && c == ' ' &&
                    !(mods & (lrinplace::kShift | lrinplace::kControl | lrinplace::kAlt));
  const bool functionKey = event->virtualKey >= VK_F1 && event->virtualKey <= VK_F12 && c == 0;
  if (!((mods & lrinplace::kAlt) && c) && !functionKey) {
    int error = 0;
    if (!FFeditGate(field, lrinplace::kAnyKey, &error)) return error;
  }
  int consumed = 0;
  int error = 0;
  if ((field->editorFlags & kFETextEditor) && field->editor) {
    if (fill) {
      consumed = lrinplace::fillIn(field, field->editor, lrinplace::fillInKind(desc));
    } else if (const FMtextEditorHooks* h = lrinplace::hooks()) {
      consumed = h->keyEdit(lrinplace::storeOf(field->editor), c, &error, picture.empty() ? nullptr : picture.c_str(),
                            lrinplace::pictureDriver(field->binding.tableLink), 0);
    }
  }
  if (consumed) {
    event->errorCode = error == 1 ? lrinplace::kKeyConsumedBadChar : 0;
    return event->errorCode;
  }
  // A character the editor refused because a text field holds as many as its column takes (the
  // editor's limit): the text stays as it is and the caller reports it, as the table view does.
  if (c >= 32 && desc && desc->type == ZQE_FLD_ALPHA && desc->units1 > 0 && !memo &&
      (field->editorFlags & kFETextEditor) && field->editor)
    if (const FMtextEditorHooks* h = lrinplace::hooks())
      if (h->textLength(lrinplace::storeOf(field->editor)) >= desc->units1) return event->errorCode = kFFWontFit;
  lrinplace::passOn(field, event);
  return event->errorCode;
}

int KELactionEdit(FormField* field, kelActionEvent* event) {
  UIManager* d = lrinplace::documentOfField(field);
  const int action = event->actionId & 0xFFFF;
  const int cls = action >> 8;
  const bool memoView = lrinplace::formFlag(d, kFMRunMemoView), fieldView = lrinplace::formFlag(d, kFMRunFieldView);
  const bool moves = action == kActFieldForward || action == kActFieldBackward || action == kActFieldEnter;
  const bool keeps = (memoView || !moves) && (fieldView || (cls != 8 && cls != 9 && cls != 11));
  if (!keeps) {
    lrinplace::passOn(field, event);
    return event->errorCode;
  }
  const FMtextEditorHooks* h = lrinplace::hooks();
  switch (action) {
    case kActEditToggleFieldView:
    case kActEditToggleMemoView:
    case kActEditTogglePersistFieldView: lrinplace::passOn(field, event); break;
    case kActEditEnterFieldView:
    case kActEditEnterPersistFieldView:
      if (action == kActEditEnterPersistFieldView) lrinplace::setFormFlag(d, kFMRunPersistView, true);
      FFsetFormFieldView(field, 1);
      lrinplace::setFormFlag(d, kFMRunFieldView, true);
      break;
    case kActEditExitPersistFieldView:
    case kActEditExitFieldView:
      if (action == kActEditExitPersistFieldView) lrinplace::setFormFlag(d, kFMRunPersistView, false);
      if (lrinplace::formFlag(d, kFMRunPersistView)) break;
      FFsetFormFieldView(field, 0);
      lrinplace::setFormFlag(d, kFMRunFieldView | kFMRunMemoView, false);
      break;
    case kActEditEnterMemoView:
      if (lrinplace::blobSubType(field) != 22 && lrinplace::blobSubType(field) != 24) {
        event->errorCode = kFDMNoMemoEdit;
        FMerror(d, field, kFDMNoMemoEdit, 1);
        break;
      }
      FFsetFormFieldView(field, 1);
      lrinplace::setFormFlag(d, kFMRunMemoView | kFMRunFieldView, true);
      break;
    case kActEditExitMemoView:
      FFsetFormFieldView(field, 0);
      lrinplace::setFormFlag(d, kFMRunMemoView, false);
      break;
    case lrinplace::kActEditSpellCheck:
      if (FFhasTextEditor(field) && h && h->spellCheck) event->errorCode = h->spellCheck(field->editor, nullptr);
      break;
    case lrinplace::kActEditTextSearch:
      if (FFhasTextEditor(field) && h && h->search) event->errorCode = h->search(field->editor, field);
      break;
    case kActMoveUp:
    case kActMoveDown: {
      std::uint16_t wrap = 0;
      UIOgetProperty(field, kPRidWordWrap, &wrap);
      if (!wrap) {
        lrinplace::passOn(field, event);
        break;
      }
      if (FFhasTextEditor(field) && h)
        h->actionEdit(lrinplace::storeOf(field->editor), action, nullptr, nullptr, nullptr, 0, 1);
      break;
    }
    case lrinplace::kActEditCommitField:
    case kActDataUnlockRecord:
    case lrinplace::kActDataPostRecord:
      if (int rc = KELcanCloseEdit(field, 1, 0)) {
        event->eventFlags |= kEvfCommitStop;
        event->errorCode = rc;
        return rc;
      }
      lrinplace::passOn(field, event);
      break;
    default: {
      int error = 0;
      const int gate = FFeditGate(field, action, &error);
      if (!gate) {
        event->errorCode = error;
        break;
      }
      if ((field->editorFlags & kFETextEditor) && field->editor && h) {
        int actionError = 0;
        if (h->actionEdit(lrinplace::storeOf(field->editor), action, &actionError, nullptr,
                          lrinplace::pictureDriver(field->binding.tableLink), 0, gate == 1))
          break;
      }
      lrinplace::passOn(field, event);
      break;
    }
  }
  if (action == kActDataUnlockRecord || action == kActDataCancelRecord || action == lrinplace::kActDataDeleteRecord ||
      action == lrinplace::kActDataPostRecord)
    lrinplace::redrawField(field);
  // A field that entered or left field view shows it on the mode indicators and the run
  // toolbar's Field View button.
  if (lrinplace::formFlag(d, kFMRunFieldView) != fieldView) {
    FMupdateModeWindow(d);
    FMdesignCallsOf().runToolbar(d);
  }
  return event->errorCode;
}

namespace layoutrt {
namespace lrinplace {
// The event's point in the editor's own coordinates. The point is in those of the object the
// event was last aimed at (the field, as a rule, whose editor lies inside its frame).
LongPoint editorPoint(UIObject* editor, const kelMouseEvent* e) {
  LongRect from{}, to{};
  UIObject* owner = mousePointOwner(e);
  if (owner && !(owner->objectFlags & kUIOManager)) GlobalObjectBounds(owner, &from);
  GlobalObjectBounds(editor, &to);
  return LongPoint{e->x + from.left - to.left, e->y + from.top - to.top};
}
}  // namespace lrinplace
}  // namespace layoutrt

void KELeditMouseDown(FormField* field, kelMouseEvent* event) {
  UIManager* d = lrinplace::documentOfField(field);
  if (!lrinplace::formFlag(d, kFMRunFieldView)) {
    kelActionEvent enter{};
    enter.actionId = kActEditEnterFieldView;
    if (KELactionEdit(field, &enter)) return;
    if (!lrinplace::formFlag(d, kFMRunFieldView)) return;
  }
  field->editorFlags &= ~kFEWholeValue;
  const FMtextEditorHooks* h = lrinplace::hooks();
  if (FFhasTextEditor(field) && h)
    h->mouseClick(lrinplace::storeOf(field->editor), 0x8002, lrinplace::editorPoint(field->editor, event),
                  int(event->mouseState));
}
void KELeditMouseUp(FormField* field, kelMouseEvent* event) {
  const FMtextEditorHooks* h = lrinplace::hooks();
  if (FFhasTextEditor(field) && h)
    h->mouseClick(lrinplace::storeOf(field->editor), 2, lrinplace::editorPoint(field->editor, event),
                  int(event->mouseState));
}
void KELeditMouseMove(FormField* field, kelMouseEvent* event) {
  const FMtextEditorHooks* h = lrinplace::hooks();
  if (FFhasTextEditor(field) && h)
    h->mouseMove(lrinplace::storeOf(field->editor), lrinplace::editorPoint(field->editor, event),
                 int(event->mouseState));
}

int FFsaveEditState(UIObject* o, FFeditSnapshot* s, int keepValue) {
  std::memset(s, 0, sizeof *s);
  NewValueProp(&s->value);
  FormField* f = FFfield(o);
  if (!f) return 0;
  // An undefined field keeps its state only inside a record (whose rows the focus may change).
  if (f->binding.kind == kFBUnbound && !FMrecordCallsOf().enclosingRecord(f)) return 0;
  if (!(f->state & kFFStateEdited) || (f->editorFlags & kFEReading) || !FFgetEditor(f)) return 0;
  UIManager* d = lrinplace::documentOfField(f);
  s->objectState = f->state;
  if (f->binding.kind == kFBTable) {
    s->link = f->binding.tableLink;
    s->fieldNumber = f->binding.fieldNumber;
  }
  if (keepValue && FFisModified(f)) {
    s->objectState |= kFFStateModified;
    ValueProp v{};
    NewValueProp(&v);
    if (lrinplace::isMemoColumn(f)) {
      if (UIOgetProperty(f->editor, kPRidValue, &v) == 0) s->value = v, s->valueKept = 1;
    } else {
      const std::string text = FFeditorText(f->editor);
      s->value.type = kVTText;
      if (text.empty()) {
        s->value.flags = kVPBlank;
      } else {
        VPset(&s->value, strdup(text.c_str()));
        s->value.flags = kVPOwns;
      }
      s->valueKept = 1;
    }
  }
  s->fieldView = lrinplace::formFlag(d, kFMRunFieldView) ? 1 : 0;
  s->memoView = lrinplace::formFlag(d, kFMRunMemoView) ? 1 : 0;
  s->textEditor = FFhasTextEditor(f);
  if (s->textEditor) {
    UIOgetProperty(f->editor, kPRidCursorPos, &s->cursor);
    UIOgetProperty(f->editor, kPRidMarkerPos, &s->marker);
    const auto* e = static_cast<const UIContainer*>(f->editor);
    s->scroll[0] = e->scrollX;
    s->scroll[1] = e->scrollY;
  }
  return 1;
}

void FFrestoreEditState(UIObject* o, FFeditSnapshot* s) {
  FormField* f = FFfield(o);
  const bool same = f && f->binding.tableLink == s->link &&
                    (f->binding.kind == kFBTable ? f->binding.fieldNumber : 0) == s->fieldNumber;
  if (same && (s->objectState & kFFStateEdited)) {
    FFrefreshDisplay(f);
    FFopenEditor(f);
    if (!(f->editorFlags & kFEReading) && (f->state & kFFStateEdited) && f->editor) {
      if (s->valueKept) {
        if (s->value.type == kVTMemo) {
          UIOputProperty(f->editor, kPRidValue, &s->value);
        } else if (const FMtextEditorHooks* h = lrinplace::hooks()) {
          h->select(lrinplace::storeOf(f->editor), 1, 0);
          h->replace(lrinplace::storeOf(f->editor), VPtext(&s->value) ? VPtext(&s->value) : "", 0);
        }
      }
      FFsetModified(f, (s->objectState & kFFStateModified) ? 1 : 0);
      UIManager* d = lrinplace::documentOfField(f);
      if (s->memoView)
        FMrunCalls().doAction(d, f, kActEditEnterMemoView);
      else if (s->fieldView)
        FMrunCalls().doAction(d, f, kActEditEnterFieldView);
      if (s->textEditor && FFhasTextEditor(f)) {
        UIOputProperty(f->editor, kPRidMarkerPos, &s->marker);
        UIOputProperty(f->editor, kPRidCursorPos, &s->cursor);
        auto* e = static_cast<UIContainer*>(f->editor);
        e->scrollX = s->scroll[0];
        e->scrollY = s->scroll[1];
      }
    }
  }
  FreeValueProp(&s->value);
  NewValueProp(&s->value);
}

namespace layoutrt {
int KELcheckEditorPicture(FormField* field, const KELeditorText& before) {
  const FMtextEditorHooks* h = lrinplace::hooks();
  RichTextStore* s = FFhasTextEditor(field) ? lrinplace::storeOf(field->editor) : nullptr;
  if (!h || !s || !before.checked) return 0;
  char now[PIX_TEXT_LIMIT + 2] = {};
  std::int32_t n = sizeof now;
  h->memoToText(s, now, &n);
  char completed[PIX_TEXT_LIMIT + 1] = {};
  const auto driver = hZqeLd(reinterpret_cast<std::uintptr_t>(lrinplace::pictureDriver(field->binding.tableLink)));
  int r = n > PIX_TEXT_LIMIT ? -1 : pixMatchPicture(driver, before.picture.c_str(), completed, now, 0, FALSE);
  if (r == -2 && std::strlen(completed) < std::strlen(now)) r = -1;
  if (r != -1 && r != -4) return 0;
  // The text put back as it was, with its caret and selection.
  h->select(s, 1, 0);
  h->replace(s, before.text.c_str(), 0);
  esMoveCaretTo(s, 0, before.anchor);
  esMoveCaretTo(s, before.anchor != before.caret, before.caret);
  lrinplace::redrawField(field);
  return kFFBadChars;
}

KELeditorText KELsaveEditorText(FormField* field) {
  KELeditorText out;
  const FMtextEditorHooks* h = lrinplace::hooks();
  RichTextStore* s = FFhasTextEditor(field) ? lrinplace::storeOf(field->editor) : nullptr;
  const int blob = lrinplace::blobSubType(field);
  if (!h || !s || blob == 22 || blob == 24) return out;
  out.picture = lrinplace::fieldPicture(field, lrinplace::columnOf(field));
  if (out.picture.empty()) return out;
  std::vector<char> text(std::size_t(std::max<std::int32_t>(esTextSize(s), 0)) + 1);
  std::int32_t n = std::int32_t(text.size());
  h->memoToText(s, text.data(), &n);
  out.text.assign(text.data(), std::size_t(n));
  out.caret = esCaretPos(s);
  out.anchor = esHasSelection(s) ? esAnchorPos(s) : out.caret;
  out.checked = true;
  return out;
}
}  // namespace layoutrt
