// In-place editing of field values: the editor (a Text object placed in the field or its edit
// region) opened, fed with keys, actions and the mouse, committed into the field and closed, and
// the field view (a caret inside the value) against the whole-value mode.
#include <cstring>

#include "coresvc/fmtcat.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmttyped.h"
#include "dataint.h"
#include "internal.h"
#include "kelrun/ui/events.h"
#include "layoutrt/fieldedit.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace {
FMtextEditorHooks gTextHooks{};
bool gHaveTextHooks = false;

// Property ids of the catalog that the editor is set up with.
constexpr std::uint32_t kPropDesignSizing = 90, kPropWordWrap = 131, kPropValue = 88, kPropAlignment = 84,
                        kPropFontHandle = (3u << 16) | 41, kPropFontColour = 0x30025, kPropColor = 37,
                        kPropTranslucent = 36, kPropPattern = 2, kPropFrameStyle = (5u << 16) | 38,
                        kPropHorizontalBar = 57, kPropVerticalBar = 58, kPropWideBar = 265, kPropPicture = 172;
constexpr std::int32_t kDropDownButton = 360;
// The editor's edit word: modified since the last clear.
constexpr std::uint32_t kEditorChanged = 0x40;
// The editor is active (its caret shown): kept beside the field.
constexpr std::uint32_t kFFsEditorActive = 0x400000;

const FMtextEditorHooks* hooks() { return gHaveTextHooks ? &gTextHooks : nullptr; }
UIManager* documentOfField(UIObject* field) {
  UIManager* d = field ? UIOmanager(field) : nullptr;
  return FMrecord(d) ? d : nullptr;
}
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
// Copies a property from one object to another when the first answers it.
template <typename T>
void copyProperty(UIObject* from, std::uint32_t fromCode, UIObject* to, std::uint32_t toCode) {
  T value{};
  if (UIOgetProperty(from, fromCode, &value) == 0) UIOputProperty(to, toCode, &value);
}
void setFormFlag(UIManager* d, std::uint32_t bits, bool on) {
  if (FormMgr* f = FMrecord(d)) f->runState = on ? (f->runState | bits) : (f->runState & ~bits);
}
bool formFlag(UIManager* d, std::uint32_t bits) {
  const FormMgr* f = FMrecord(d);
  return f && (f->runState & bits);
}
// The editor's text; empty when it has none.
std::string editorText(UIObject* editor) {
  const FMtextEditorHooks* h = hooks();
  RichTextStore* s = storeOf(editor);
  if (!h || !s) return {};
  std::int32_t length = h->textLength(s) + 1;
  if (length <= 1) return {};
  std::string text(std::size_t(length), '\0');
  if (h->memoToText(s, text.data(), &length)) return {};
  text.resize(std::size_t(length > 0 ? length : 0));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}
void redrawField(UIObject* field) { UIop<UIOinvalidateOp>(field, kSlotInvalidate)(field, nullptr, 0); }
void activate(UIObject* field, FFeditRun& run, bool on) {
  const FMtextEditorHooks* h = hooks();
  RichTextStore* s = storeOf(run.editor);
  if (!h || !s) return;
  h->activate(s, on ? 1 : 0, on ? 1 : 0);
  run.state = on ? (run.state | kFFsEditorActive) : (run.state & ~kFFsEditorActive);
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

void FMsetTextEditorHooks(const FMtextEditorHooks* hooks) {
  gHaveTextHooks = hooks != nullptr;
  gTextHooks = hooks ? *hooks : FMtextEditorHooks{};
}
const FMtextEditorHooks* FMtextEditorHooksOf() { return hooks(); }

int FFopenEditor(UIObject* field) {
  FFeditRun& run = FFeditRunOf(field);
  if (run.editor && (run.state & kFFsEditorKinds)) return 0;
  const FFeditFacts f = FFeditFactsOf(field);
  if (f.displayType == 6 || f.displayType == 7) return kFFNoEditor;  // Not built: graphic and OLE editors
  UIObject* region = nullptr;
  for (UIObject* c = static_cast<UIContainer*>(field)->first; c; c = c->next)
    if (c->cls && c->cls->key == kFMTypeEditRegion) region = c;
  return KELopenEdit(field, region);
}

int KELopenEdit(UIObject* field, UIObject* region) {
  FFeditRun& run = FFeditRunOf(field);
  run.objectState &= ~(kFFoEditing | kFFoModified);
  UIManager* d = documentOfField(field);
  const FMtextEditorHooks* h = hooks();
  UIObject* editor = d && h ? FMcreateObjectOfClass(d, textClass()) : nullptr;
  if (!editor || !storeOf(editor)) {
    if (editor) UIOdestroy(editor);
    return kFMOutOfMemory;
  }
  const FFeditFacts facts = FFeditFactsOf(field);
  UIObject* host = region ? region : field;

  // The editor fills the inner rectangle of the region (or field).
  FMbeginScrollUpdate(d, 4);
  LongRect inner{0, 0, host->width, host->height};
  UIop<UICinnerRectOp>(host, kSlotInnerRect)(host, &inner);
  FMendScrollUpdate(d, 4);
  LongRect bounds{std::max(0, inner.left), std::max(0, inner.top), 0, 0};
  std::int32_t width = inner.right - inner.left;
  if (facts.dropDownWithList) width -= kDropDownButton;
  bounds.right = bounds.left + std::max(0, width);
  bounds.bottom = bounds.top + std::max(0, inner.bottom - inner.top);
  run.state &= ~(kFFsPlainText | kFFsLockedSource | kFFsAligned);
  if (!facts.tableField && !facts.computed) run.state |= kFFsPlainText;

  // The value as text (memo columns keep their formatted text).
  ValueProp value{};
  NewValueProp(&value);
  run.state |= kFFsReadingForEditor;
  const int read = UIOgetProperty(field, kPropValue, &value);
  run.state &= ~kFFsReadingForEditor;
  if (read == 0 && facts.tableField && facts.link && recordHeldHere(facts.link)) run.state |= kFFsLockedSource;

  std::uint8_t sizing = 0;
  UIOputProperty(editor, kPropDesignSizing, &sizing);
  copyProperty<std::uint16_t>(field, kPropWordWrap, editor, kPropWordWrap);
  UICinsertChild(host, editor, 1, nullptr, 0);
  UIop<UICsetChildBoundsOp>(host, kSlotSetChildBounds)(host, editor, &bounds);

  // The scroll bars the field wants are the editor's.
  std::uint16_t vertical = 0, horizontal = 0;
  UIOgetProperty(host, kPropVerticalBar, &vertical);
  UIOgetProperty(host, kPropHorizontalBar, &horizontal);
  if (vertical) UIOputProperty(editor, kPropVerticalBar, &vertical);
  if (horizontal) UIOputProperty(editor, kPropHorizontalBar, &horizontal);
  if (vertical || horizontal) copyProperty<std::uint16_t>(host, kPropWideBar, editor, kPropWideBar);

  if (read == 0 && !(value.flags & kVPEmpty)) {
    value.flags |= kVPFormatBack;
    if (value.type == kVTMemo) {
      UIOputProperty(editor, kPropValue, &value);
    } else {
      ValueProp text{};
      NewValueProp(&text);
      if (ConvertValueProp(&value, &text, kVTText, 0, nullptr) == 0) UIOputProperty(editor, kPropValue, &text);
      FreeValueProp(&text);
    }
  }
  FreeValueProp(&value);
  if (facts.tableField && facts.link)
    if (const ZqeFieldDesc* desc = FMfldDesc(facts.link, facts.fieldNumber))
      if (desc->type == ZQE_FLD_ALPHA && desc->units1 > 0) h->setCharLimit(storeOf(editor), desc->units1);

  if (facts.displayType == 1 || facts.blobSubType != 24) {
    copyProperty<std::uint8_t>(field, kPropAlignment, editor, kPropAlignment);
    copyProperty<std::uint32_t>(field, kPropFontHandle, editor, kPropFontHandle);
    copyProperty<std::uint32_t>(field, kPropFontColour, editor, kPropFontColour);
    if (facts.displayType == 1 || facts.tableField || facts.computed) run.state |= kFFsAligned;
  }
  std::uint32_t colour = 0xFFFFFFFFu;
  UIOgetProperty(region ? region : field, kPropColor, &colour);
  UIOputProperty(editor, kPropColor, &colour);
  if (!region) {
    std::uint8_t pattern[5] = {};
    if (UIOgetProperty(field, kPropPattern, pattern) == 0) UIOputProperty(editor, kPropPattern, pattern);
  }
  if (translucent(colour)) {
    std::uint16_t on = 1;
    UIOputProperty(editor, kPropTranslucent, &on);
  }
  std::uint8_t style = 5;
  UIOputProperty(editor, kPropFrameStyle, &style);

  run.editor = editor;
  run.state = (run.state & ~(kFFsEditorKinds | kFFsRefreshDisplay | kFFsEditorActive)) | kFFsTextEditor;
  run.objectState |= kFFoEditing;
  FFsetModified(field, 0);
  if (std::uint32_t* w = editWord(editor)) *w &= ~kEditorChanged;
  FFsetFieldView(field, formFlag(d, kFMRunPersistView) ? 0 : 1, 1);
  return 0;
}

int KELcanCloseEdit(UIObject* field, int asInteger, int keepView) {
  FFeditRun& run = FFeditRunOf(field);
  if (run.state & (kFFsGraphicEditor | kFFsOleEditor)) return 0;  // Not built: graphic and OLE editors
  if (!FFhasTextEditor(field)) return 0;
  if (editorChanged(run.editor)) run.objectState |= kFFoModified;
  if (!(run.objectState & kFFoModified)) return 0;
  const bool wasActive = run.state & kFFsEditorActive;
  const FMtextEditorHooks* h = hooks();
  if (wasActive) {
    activate(field, run, false);
    h->select(storeOf(run.editor), 0, 1);
  }
  if (int rc = FFcanEdit(field, 0)) return rc;

  // The editor's value: formatted memo text for memo columns, else its text.
  const FFeditFacts facts = FFeditFactsOf(field);
  ValueProp value{};
  NewValueProp(&value);
  const bool memo = !asInteger && (facts.blobSubType == 22 || facts.blobSubType == 24) &&
                    !(run.state & kFFsAligned);
  int rc = 0;
  if (memo) {
    rc = UIOgetProperty(run.editor, kPropValue, &value);
  } else {
    const std::string text = editorText(run.editor);
    value.type = kVTText;
    if (text.empty()) {
      value.flags |= kVPBlank;
    } else {
      char* copy = static_cast<char*>(std::malloc(text.size() + 1));
      if (!copy) return kFMOutOfMemory;
      std::memcpy(copy, text.c_str(), text.size() + 1);
      VPset(&value, copy);
      value.flags |= kVPOwns;
    }
  }
  if (!rc) {
    run.state |= kFFsCommitting;
    rc = UIOputProperty(field, kPropValue, &value);
    run.state &= ~kFFsCommitting;
  }
  FreeValueProp(&value);
  const bool keepEditing = run.state & kFFsKeepEditing;
  if (!rc) {
    FFsetModified(field, 0);
    if (wasActive && !keepView && !keepEditing) FFsetFieldView(field, 1, 0);
  } else if (wasActive && !keepEditing) {
    h->select(storeOf(run.editor), 0, 1);
    activate(field, run, true);
  }
  return rc;
}

void KELcloseEdit(UIObject* field) {
  FFeditRun& run = FFeditRunOf(field);
  if (run.state & (kFFsGraphicEditor | kFFsOleEditor)) {
    // Not built: graphic and OLE editors close through their own.
    run.state &= ~kFFsEditorKinds;
    return;
  }
  if (run.editor) {
    if (run.state & kFFsEditorActive) activate(field, run, false);
    UIObject* editor = run.editor;
    run.editor = nullptr;
    UIOdestroy(editor);
  }
  run.state &= ~(kFFsEditorKinds | kFFsEditorActive | kFFsWholeValue);
  run.objectState &= ~(kFFoEditing | kFFoModified);
  UIManager* d = documentOfField(field);
  const FormMgr* f = FMrecord(d);
  if (f && (f->run.windowBits & kFDMPainting)) return;
  if (run.state & (kFFsMemoDisplay | kFFsKeepEditing)) return;
  redrawField(field);
}

void KELeditSetFocus(UIObject* field) {
  FFeditRun& run = FFeditRunOf(field);
  if (!FFhasTextEditor(field)) return;
  if (!(run.state & kFFsEditorActive) && !(run.state & kFFsKeepEditing)) activate(field, run, true);
  if (const FMtextEditorHooks* h = hooks(); h && h->changeFocus) h->changeFocus(run.editor, 1);
}
void KELeditRemoveFocus(UIObject* field) {
  FFeditRun& run = FFeditRunOf(field);
  if (FFhasTextEditor(field) && (run.state & kFFsEditorActive)) {
    if (const FMtextEditorHooks* h = hooks(); h && h->changeFocus) h->changeFocus(run.editor, 0);
  }
}

void KELeditSelect(UIObject* field, int start, int end) {
  (void)end;
  const FMtextEditorHooks* h = hooks();
  RichTextStore* s = storeOf(FFeditRunOf(field).editor);
  if (h && s) h->select(s, start ? 1 : 0, 1);
}

void FFsetFieldView(UIObject* field, int wholeValue, int force) {
  FFeditRun& run = FFeditRunOf(field);
  const bool whole = run.state & kFFsWholeValue;
  if (!force && whole == bool(wholeValue)) return;
  UIManager* d = documentOfField(field);
  const bool persistent = formFlag(d, kFMRunPersistView);
  if (wholeValue) {
    if (!run.editor) return;
    if (persistent) {
      activate(field, run, true);
      return;
    }
    activate(field, run, false);
    run.state |= kFFsWholeValue;
    KELeditSelect(field, 1, 0);
    return;
  }
  if (int rc = FFopenEditor(field)) {
    (void)rc;
    return;
  }
  run.state &= ~kFFsWholeValue;
  if (!persistent) KELeditSelect(field, 1, 0);
  activate(field, run, true);
  redrawField(field);
}

void FFsetFormFieldView(UIObject* field, int on) {
  UIManager* d = documentOfField(field);
  if (!FFhasTextEditor(field) || formFlag(d, kFMRunFieldView) == bool(on)) return;
  setFormFlag(d, kFMRunFieldView, on);
  FFsetFieldView(field, on ? 0 : 1, 0);
  if (on) KELeditSelect(field, 0, 0);
}

namespace layoutrt {
namespace {
constexpr std::uint32_t kPropDateFormat = 85, kPropTimeFormat = 86, kPropTimeStampFormat = 143;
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
std::uint16_t formatOf(UIObject* field, std::uint32_t code, int slot) {
  std::uint16_t handle = 0;
  if (UIOgetProperty(field, code, &handle) || handle == 0) FmtGetDefFormat(slot, &handle);
  return handle;
}
// A space in an empty date, time or timestamp field: today, the time or the timestamp in the
// field's format. 1 when the key was consumed.
int fillIn(UIObject* field, UIObject* editor, int kind) {
  const FMtextEditorHooks* h = hooks();
  RichTextStore* s = storeOf(editor);
  int hasSelection = 0;
  if (!h || !s || !h->readyForFillIn(s, &hasSelection)) return 0;
  char text[256] = {};
  DWORD flag = 1, rc = 0;
  switch (kind) {
    case 1: rc = FormatDate(text, &flag, FmtGetToday(), formatOf(field, kPropDateFormat, 8)); break;
    case 2: rc = FormatTime(text, &flag, FmtGetNow(), formatOf(field, kPropTimeFormat, 11)); break;
    default: {
      const double stamp = double(FmtGetToday()) * 86400000.0 + double(FmtGetNow());
      rc = FormatTimeStamp(text, &flag, stamp, formatOf(field, kPropTimeStampFormat, 15));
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
void passOn(UIObject* field, kelBasicEvent* event) { dsvtPass(field, event); }
// The language driver a picture's character classes follow: the table's, else the engine's
// default.
void* pictureDriver(const TableLink* link) {
  hZqeLd driver = link ? link->languageDriver : 0;
  if (!driver && fmEngine().defaultLangDriver(&driver) != ZQE_OK) driver = 0;
  return reinterpret_cast<void*>(std::uintptr_t(driver));
}
}  // namespace
}  // namespace layoutrt

int FFeditGate(UIObject* field, int action, int* error) {
  FFeditRun& run = FFeditRunOf(field);
  *error = 0;
  UIManager* d = documentOfField(field);
  // Not built: the field's style bit that makes a modified field ask again.
  if (run.objectState & kFFoModified) return 1;
  const bool memoView = formFlag(d, kFMRunMemoView);
  int answer = 2;
  const bool moves = action == kActFieldForward || action == kActFieldBackward || action == kActFieldEnter;
  if (isTextChanging(action) || (memoView && moves)) {
    answer = 1;
  } else if (action == kActEditProperties) {
    const FFeditFacts f = FFeditFactsOf(field);
    if (f.computed) return 0;
    answer = f.tableField ? 2 : 1;
  }
  if (answer == 1) {
    if (int rc = FFcanEdit(field, 1)) {
      *error = rc;
      return 0;
    }
    if (int rc = FFopenEditor(field)) {
      *error = rc;
      return 0;
    }
    FFsetFieldView(field, 0, 0);
  }
  return answer;
}

int KELkeyEdit(UIObject* field, kelKeyEvent* event) {
  const FFeditFacts f = FFeditFactsOf(field);
  const int c = event->charCode;
  const std::uint32_t mods = event->keyState;
  const ZqeFieldDesc* desc = f.tableField && f.link ? FMfldDesc(f.link, f.fieldNumber) : nullptr;
  const bool memo = f.blobSubType == 22 || f.blobSubType == 24;
  std::string picture;
  bool fill = false;
  if (f.tableField) {
    if (c < 32 && !memo) {
      passOn(field, event);
      return event->errorCode;
    }
    const ZqeValCheckDesc* check = f.link && f.link->validityChecks && f.fieldNumber >= 1 &&
                                           f.fieldNumber <= f.link->validityCheckCount
                                       ? f.link->validityChecks[f.fieldNumber - 1]
                                       : nullptr;
    if (check && check->picture[0]) picture = check->picture;
    if (picture.empty()) {
      char own[256] = {};
      if (UIOgetProperty(field, kPropPicture, own) == 0) picture = own;
    }
    if (picture.empty() && fillInKind(desc) && c == ' ' && !(mods & (kShift | kControl | kAlt))) fill = true;
    // Not built: the format service's integer and number pictures for fields of the default format.
  } else {
    char own[256] = {};
    if (UIOgetProperty(field, kPropPicture, own) == 0) picture = own;
  }
  const bool functionKey = event->virtualKey >= VK_F1 && event->virtualKey <= VK_F12 && c == 0;
  if (!((mods & kAlt) && c) && !functionKey) {
    int error = 0;
    if (!FFeditGate(field, kAnyKey, &error)) return error;
  }
  FFeditRun& run = FFeditRunOf(field);
  int consumed = 0;
  int error = 0;
  if ((run.state & kFFsTextEditor) && run.editor) {
    if (fill) {
      consumed = fillIn(field, run.editor, fillInKind(desc));
    } else if (const FMtextEditorHooks* h = hooks()) {
      consumed = h->keyEdit(storeOf(run.editor), c, &error, picture.empty() ? nullptr : picture.c_str(),
                             pictureDriver(f.link), 0);
    }
  }
  if (consumed) {
    event->errorCode = error == 1 ? kKeyConsumedBadChar : 0;
    return event->errorCode;
  }
  passOn(field, event);
  return event->errorCode;
}

int KELactionEdit(UIObject* field, kelActionEvent* event) {
  UIManager* d = documentOfField(field);
  const int action = event->actionId & 0xFFFF;
  const int cls = action >> 8;
  const bool memoView = formFlag(d, kFMRunMemoView), fieldView = formFlag(d, kFMRunFieldView);
  const bool moves = action == kActFieldForward || action == kActFieldBackward || action == kActFieldEnter;
  const bool keeps = (memoView || !moves) && (fieldView || (cls != 8 && cls != 9 && cls != 11));
  if (!keeps) {
    passOn(field, event);
    return event->errorCode;
  }
  FFeditRun& run = FFeditRunOf(field);
  const FMtextEditorHooks* h = hooks();
  const FFeditFacts f = FFeditFactsOf(field);
  switch (action) {
    case kActEditToggleFieldView:
    case kActEditToggleMemoView:
    case kActEditTogglePersistFieldView: passOn(field, event); break;
    case kActEditEnterFieldView:
    case kActEditEnterPersistFieldView:
      if (action == kActEditEnterPersistFieldView) setFormFlag(d, kFMRunPersistView, true);
      FFsetFormFieldView(field, 1);
      setFormFlag(d, kFMRunFieldView, true);
      break;
    case kActEditExitPersistFieldView:
    case kActEditExitFieldView:
      if (action == kActEditExitPersistFieldView) setFormFlag(d, kFMRunPersistView, false);
      if (formFlag(d, kFMRunPersistView)) break;
      FFsetFormFieldView(field, 0);
      setFormFlag(d, kFMRunFieldView | kFMRunMemoView, false);
      break;
    case kActEditEnterMemoView:
      if (f.blobSubType != 22 && f.blobSubType != 24) {
        event->errorCode = kFDMNoMemoEdit;
        FMerror(d, field, kFDMNoMemoEdit, 1);
        break;
      }
      FFsetFormFieldView(field, 1);
      setFormFlag(d, kFMRunMemoView | kFMRunFieldView, true);
      break;
    case kActEditExitMemoView:
      FFsetFormFieldView(field, 0);
      setFormFlag(d, kFMRunMemoView, false);
      break;
    case kActEditSpellCheck:
      if (FFhasTextEditor(field) && h && h->spellCheck) event->errorCode = h->spellCheck(run.editor, nullptr);
      break;
    case kActEditTextSearch:
      if (FFhasTextEditor(field) && h && h->search) event->errorCode = h->search(run.editor, field);
      break;
    case kActMoveUp:
    case kActMoveDown: {
      std::uint16_t wrap = 0;
      UIOgetProperty(field, kPropWordWrap, &wrap);
      if (!wrap) {
        passOn(field, event);
        break;
      }
      if (FFhasTextEditor(field) && h) h->actionEdit(storeOf(run.editor), action, nullptr, nullptr, nullptr, 0, 1);
      break;
    }
    case kActEditCommitField:
    case kActDataUnlockRecord:
    case kActDataPostRecord:
      if (int rc = KELcanCloseEdit(field, 1, 0)) {
        event->eventFlags |= kEvfCommitStop;
        event->errorCode = rc;
        return rc;
      }
      passOn(field, event);
      break;
    default: {
      int error = 0;
      const int gate = FFeditGate(field, action, &error);
      if (!gate) {
        event->errorCode = error;
        break;
      }
      if ((run.state & kFFsTextEditor) && run.editor && h) {
        int actionError = 0;
        if (h->actionEdit(storeOf(run.editor), action, &actionError, nullptr, pictureDriver(f.link), 0,
                          gate == 1)) break;
      }
      passOn(field, event);
      break;
    }
  }
  if (action == kActDataUnlockRecord || action == kActDataCancelRecord || action == kActDataDeleteRecord ||
      action == kActDataPostRecord)
    redrawField(field);
  return event->errorCode;
}

namespace layoutrt {
namespace {
// The event's point in the editor's own coordinates.
LongPoint editorPoint(UIObject* editor, const kelMouseEvent* e) {
  LongPoint p{e->x, e->y};
  for (UIObject* o = editor; o && !(o->objectFlags & kUIOManager); o = o->container) {
    p.x -= o->left;
    p.y -= o->top;
  }
  return p;
}
}  // namespace
}  // namespace layoutrt

void KELeditMouseDown(UIObject* field, kelMouseEvent* event) {
  UIManager* d = documentOfField(field);
  if (!formFlag(d, kFMRunFieldView)) {
    kelActionEvent enter{};
    enter.actionId = kActEditEnterFieldView;
    if (KELactionEdit(field, &enter)) return;
    if (!formFlag(d, kFMRunFieldView)) return;
  }
  FFeditRun& run = FFeditRunOf(field);
  run.state &= ~kFFsWholeValue;
  const FMtextEditorHooks* h = hooks();
  if (FFhasTextEditor(field) && h)
    h->mouseClick(storeOf(run.editor), 0x8002, editorPoint(run.editor, event), int(event->mouseState));
}
void KELeditMouseUp(UIObject* field, kelMouseEvent* event) {
  FFeditRun& run = FFeditRunOf(field);
  const FMtextEditorHooks* h = hooks();
  if (FFhasTextEditor(field) && h)
    h->mouseClick(storeOf(run.editor), 2, editorPoint(run.editor, event), int(event->mouseState));
}
void KELeditMouseMove(UIObject* field, kelMouseEvent* event) {
  FFeditRun& run = FFeditRunOf(field);
  const FMtextEditorHooks* h = hooks();
  if (FFhasTextEditor(field) && h)
    h->mouseMove(storeOf(run.editor), editorPoint(run.editor, event), int(event->mouseState));
}
