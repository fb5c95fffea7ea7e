// The Text class: its class record and properties, create, destroy, copy, load and save of the
// object record, mode changes, the string-list text and the module's start and stop.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/resload.h"
#include "coresvc/fastmem.h"
#include "featlog/featlog.h"
#include "internal.h"
#include "layoutrt/selection.h"
#include "layoutrt/commands.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/records.h"
#include "layoutrt/shapes.h"
#include "maker/txtlist.h"
#include "deskproto/commands.h"

namespace textobj {
namespace {

UIClassInfo* gBase = nullptr;  // FormObj, as FOBregister answered

// Properties of the class, in table order (offsets into the instance record).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const PRpropEntry kProperties[] = {
    {37, std::uint32_t(offsetof(TEXTOBJ, colour)), nullptr, 0xB07},
    {36, std::uint32_t(offsetof(TEXTOBJ, colour) + 3), nullptr, 0xB03},
    {2, std::uint32_t(offsetof(TEXTOBJ, patternColour)), nullptr, 0x307},
    {5, std::uint32_t(offsetof(TEXTOBJ, frame)), nullptr, 0xB07},
    {3, 65535, nullptr, 0xB47},
    {131, 65535, nullptr, 0x307},
    {84, 65535, nullptr, 0x347},
    {89, 65535, nullptr, 0xB47},
    {90, 65535, nullptr, 0x307},
    {65, 65535, nullptr, 0x300},
    {188, 65535, nullptr, 0xB03},
    {88, 65535, nullptr, 0x303},
    {100, 65535, nullptr, 0x303},
    {152, 65535, nullptr, 0x303},
    {153, 65535, nullptr, 0x303},
    {154, 65535, nullptr, 0x303},
    {155, 65535, nullptr, 0x303},
    {156, 65535, nullptr, 0x303},
    {157, 65535, nullptr, 0x303},
    {91, 65535, nullptr, 0x323},
    {92, 65535, nullptr, 0x323},
    {93, 65535, nullptr, 0x323},
    {51, std::uint32_t(offsetof(TEXTOBJ, optionWord)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(TEXTOBJ, optionWord)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(TEXTOBJ, optionWord)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(TEXTOBJ, optionWord)), nullptr, 0x323},
    {56, std::uint32_t(offsetof(TEXTOBJ, optionWord)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {58, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0xB07},
    {57, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x703},
    {252, 65535, nullptr, 0x101},
    {262, 65535, nullptr, 0x303},
    {265, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0xB07},
    {295, 65535, nullptr, 0x307},
    {297, 65535, nullptr, 0xF03},
};
#pragma GCC diagnostic pop
// A property added to or taken from the table must change this number too. The class record takes
// its count from the same expression.
static_assert(sizeof kProperties / sizeof kProperties[0] == 35);

// The class record below takes the addresses of these functions in its initialiser, so they are
// declared ahead of it.
UIObject* txtCreate(UIClassInfo* cls);
int txtDestroy(UIObject* o);
int txtLoadOp(UIObject* o, BIOSTRUCT* s, int phase);
int txtResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count);
int txtSaveOp(UIObject* o, BIOSTRUCT* s, int phase);
UIObject* txtClone(UIObject* o, std::uint32_t flags, UIObject* target);
int txtModeChange(UIObject* o, int phase);
void txtRecomputeLayout(UIObject* o);
void txtClipboardFormats(UIObject* o, std::uint16_t* list, int kind);
int txtPropertyMenu(UIObject* o, int step, void* request);

// Built once at start-up and not const, because FormTextRegister fills in the parent. Slots that
// are not assigned here stay null from the value initialisation.
UIClassInfo gText = [] {
  UIClassInfo c{};
  c.className = "Text";
  c.key = kFMTypeText;
  c.objectSize = sizeof(TEXTOBJ);
  // One more than the highest slot assigned below, which is 56.
  c.slotCount = 57;
  c.propertyCount = int(sizeof kProperties / sizeof kProperties[0]);
  c.properties = kProperties;
  c.flags = 0x801;
  // Version 1 records have no box block. The save tests this number before writing the block, and
  // the load tests the version found in the document before reading it.
  c.version = 3;
  c.oldestVersion = 1;
  c.minReader = 2;
  // The casts put every function into one common slot type, so the compiler no longer checks
  // signatures. Each function must match the type its slot is called through.
  c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(txtCreate);
  c.ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(txtDestroy);
  c.ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(txtLoadOp);
  c.ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(txtResolveIds);
  c.ops[kSlotSave] = reinterpret_cast<UIOpSlot>(txtSaveOp);
  c.ops[kSlotClone] = reinterpret_cast<UIOpSlot>(txtClone);
  c.ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(txtDraw);
  c.ops[kSlotKeyboard] = reinterpret_cast<UIOpSlot>(txtKeyboard);
  c.ops[kSlotMouse] = reinterpret_cast<UIOpSlot>(txtMouseOp);
  c.ops[kSlotMouseMoved] = reinterpret_cast<UIOpSlot>(txtMouseMoveOp);
  c.ops[kSlotMoved] = reinterpret_cast<UIOpSlot>(txtRecomputeLayout);
  c.ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(txtSetBounds);
  c.ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(txtPutProperty);
  c.ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(txtGetProperty);
  c.ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(txtModeChange);
  c.ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(txtMenuCommand);
  c.ops[kSlotClipboardFormats] = reinterpret_cast<UIOpSlot>(txtClipboardFormats);
  c.ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(txtPropertyMenu);
  c.ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(txtCanContain);
  c.ops[kSlotScrollBar] = reinterpret_cast<UIOpSlot>(txtScrollBar);
  c.ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(txtSetChildBounds);
  c.ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(txtInsertChild);
  c.ops[kFOSlotSelect] = reinterpret_cast<UIOpSlot>(txtSelectOp);
  c.ops[kFOSlotInPlace] = reinterpret_cast<UIOpSlot>(txtActivateObject);
  c.ops[53] = reinterpret_cast<UIOpSlot>(txtCompose);
  c.ops[55] = reinterpret_cast<UIOpSlot>(txtFreeComposeState);
  c.ops[56] = reinterpret_cast<UIOpSlot>(txtCloneComposeState);
  return c;
}();

// featlog reaches the two fields of text objects that its records carry.
LONG entityKey(const void* e) { return LONG(static_cast<const UIObject*>(e)->cls->key); }
// An object of another class is passed over silently, since only a TEXTOBJ has the field.
void entitySetStringId(void* e, LONG v) {
  if (DescendedFrom(static_cast<UIObject*>(e), kFMTypeText)) static_cast<TEXTOBJ*>(e)->stringId = std::uint32_t(v);
}
// Gives the address of the array inside the object, not a copy, so it is good only as long as the
// object lives. Objects of other classes give null.
char* entityHotKeyTarget(void* e) {
  return DescendedFrom(static_cast<UIObject*>(e), kFMTypeText) ? static_cast<TEXTOBJ*>(e)->hotKeyTarget : nullptr;
}
const V10EntityAccess kEntityAccess = {entityKey, entitySetStringId, entityHotKeyTarget, 256};

}  // namespace

// Answers null for a null object as well as for one that is not a text, so callers can test the
// result alone.
TEXTOBJ* asText(UIObject* o) { return o && DescendedFrom(o, kFMTypeText) ? static_cast<TEXTOBJ*>(o) : nullptr; }
// The form is asked first and the container's manager only when there is none. A manager without a
// document record counts as no document.
UIManager* documentOf(const UIObject* o) {
  if (!o) return nullptr;
  UIManager* m = static_cast<const FormObj*>(o)->form;
  if (!m) m = static_cast<const UIContainer*>(o)->manager;
  return FMrecord(m) ? m : nullptr;
}
FormMgr* recordOf(const UIObject* o) { return FMrecord(documentOf(o)); }
// An object without a document counts as not in design, so callers treat it as they would in run
// mode.
bool inDesign(const UIObject* o) {
  FormMgr* f = recordOf(o);
  return f && (f->documentFlags & kFMDocDesign);
}
bool isEditing(const TEXTOBJ* t) { return t && (t->editWord & kTeEditing); }

// Leaves the anchor at 0 and the caret at the end.
void selectAll(RichTextStore* s) {
  esMoveCaretTo(s, 0, 0);
  esMoveCaretTo(s, 1, esTextSize(s));
}

// Sets up an empty store. A store without an owner gets the free callbacks, one in an object gets
// the text callbacks. On failure the error is returned before the owner and mode are touched.
int initStore(RichTextStore* s, TEXTOBJ* owner) {
  if (int rc = esInitStore(s, owner ? textCallbacks() : freeCallbacks())) return rc;
  s->owner = owner;
  s->mode |= kTsFieldSqueeze | kTsLineSqueeze;
  return 0;
}

// Finds the letter or digit marked by a single "&"; a doubled "&&" stands for the character
// itself. "Save && &Exit" gives 'E', and with several marks the last one wins. Null text, or no
// mark, gives 0.
char findHotKey(const char* text) {
  char found = 0;
  for (const char* p = text; p && *p; ++p)
    if (*p == '&') {
      if (p[1] == '&') {
        // Steps over both characters of the pair; otherwise the second "&" would be read as a mark
        // for the character after it.
        ++p;
        continue;
      }
      // A "&" at the very end meets the ending zero here, which is not alphanumeric, so it marks
      // nothing.
      if (IsCharAlphaNumericA(p[1])) found = p[1];
    }
  return found;
}

namespace {

// The base class makes the object, then the store and the text defaults are added. Null comes back
// if either the object or its store cannot be had.
UIObject* txtCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  auto* t = static_cast<TEXTOBJ*>(o);
  t->optionWord |= kToFitWidth | kToFitHeight | kToBreakable;
  t->scrollFlags = (t->scrollFlags | 0x3) & ~std::uint32_t(0x80 | 0x400);
  t->formFlags = (t->formFlags & ~std::uint32_t(0x1 | 0x20)) | kFOEditsText;
  if (initStore(&t->store, t)) {
    // The base destroy is called directly, because txtDestroy would go on to free a store that was
    // never set up.
    baseOp<UIOdestroyOp>(kSlotDestroy)(o);
    return nullptr;
  }
  t->colour = 0xFFFFFFFF;
  t->patternColour = 0;
  t->patternStyle = 0;
  t->frame = FormFrame{5, 0, 0};
  t->textFlags = 0x11020;
  return o;
}

// The base destroy takes the object's memory with it, so what must be freed afterwards is copied
// out first. Its answer is read the other way round from most calls here: 0 means that it refused
// and the object lives on.
int txtDestroy(UIObject* o) {
  TEXTOBJ* t = asText(o);
  t->textFlags &= ~kTxMayEmbed;
  if (!(t->objectFlags & 0x20) && t->owner)
    UIop<UIOmenuCommandOp>(t->owner, kSlotMenuCommand)(t->owner, 2503, 0);
  std::uint8_t* pending = t->pendingText;
  // A plain copy of the structure, not of the text. It still refers to the same memory, so that is
  // freed through this copy only after the object is really gone.
  RichTextStore kept = t->store;
  TextComposition* view = t->composition;
  // A composed text has a view in place of a store of its own, which decides below which of the
  // two is released.
  const bool composed = t->textFlags & kTxComposed;
  // A text gone waits for no idle time (taken off the list while it is still whole).
  const bool idle = t->textFlags & kTxIdleRelayout;
  txtCancelIdleRelayout(t);
  const int rc = baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  if (!rc) {
    // Refused (the object stays): its text, pending record and re-layout stay with it.
    t->textFlags |= kTxMayEmbed;
    // The text goes back on the idle list only if it was there before.
    if (idle) txtRequestIdleRelayout(t, kTxIdleRelayout);
    return 0;
  }
  std::free(pending);
  if (composed)
    releaseComposition(view);
  else
    esFreeStore(&kept);
  return rc;
}

// Reads the 16-byte box block: colour at 0, pattern colour at 4, pattern style at 8, frame style
// at 9, frame colour at 10 and thickness at 14. The layout must stay the same as in writeBox.
int readBox(TEXTOBJ* t, BIOSTRUCT* s) {
  std::uint8_t b[16];
  if (int rc = bioRead(s, b, 16)) return rc;
  // A short read may come back without an error code, so the count is checked before any byte is
  // used.
  if (s->transferCount != 16) return BIOERR_READ;
  // Puts the number together low byte first, so it depends neither on the machine's byte order nor
  // on alignment; the frame colour starts at 10. The bytes 78 56 34 12 give 0x12345678.
  auto u32 = [&](int at) { return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24); };
  t->colour = u32(0);
  t->patternColour = u32(4);
  t->patternStyle = b[8];
  t->frame.style = b[9];
  t->frame.colour = u32(10);
  // The cast to 16 bits brings the sign back: the bytes FF FF become -1, not 65535.
  t->frame.thickness = std::int16_t(b[14] | b[15] << 8);
  return 0;
}

int writeBox(TEXTOBJ* t, BIOSTRUCT* s) {
  std::uint8_t b[16];
  auto p32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
  };
  p32(0, t->colour);
  p32(4, t->patternColour);
  b[8] = t->patternStyle;
  b[9] = t->frame.style;
  p32(10, t->frame.colour);
  b[14] = std::uint8_t(t->frame.thickness);
  // Made unsigned before the shift, so that a negative thickness gives its plain high byte. -2 is
  // FFFE and is stored as FE, FF.
  b[15] = std::uint8_t(std::uint16_t(t->frame.thickness) >> 8);
  return bioWrite(s, b, 16);
}

// The object's record, and the clipboard's and the text files' kinds read in at the selection.
int txtLoadOp(UIObject* o, BIOSTRUCT* s, int phase) {
  // These are the kinds that txtLoadOEM's switch knows. A new one has to be added in both places.
  if (phase == 1 || phase == 3 || phase == 4 || phase == 5 || phase == 10) return txtLoadOEM(o, s, phase, nullptr, nullptr);
  return baseOp<UIOloadOp>(kSlotLoad)(o, s, phase);
}

// Second half of loading a record: txtLoadOEM has kept the text as raw bytes, and here, with the
// ids known, they are read into the store. The layout width is set even when no text was pending.
int txtResolveIds(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = baseOp<UIOresolveIdsOp>(kSlotResolveIds)(o, table, count);
  TEXTOBJ* t = asText(o);
  int own = 0;
  if (t->pendingText) {
    // The memory source is given a global handle, so the pending bytes are copied into one for as
    // long as the load takes.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(t->pendingSize));
    if (!memory) {
      own = kTxtOutOfMemory;
    } else {
      std::memcpy(GlobalLock(memory), t->pendingText, std::size_t(t->pendingSize));
      GlobalUnlock(memory);
      BIOMEMSOURCE src{memory};
      BIOSTRUCT* s = nullptr;
      own = bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY);
      if (!own) {
        // GlobalAlloc may give a larger block than was asked for, so the real length is set here
        // to keep the reader from running into the spare bytes.
        s->sourceSize = t->pendingSize;
        own = esLoad(&t->store, s, 5, t->pendingSize, 0, nullptr);
        bioClose(s, nullptr);
      }
      GlobalFree(memory);
    }
    // Freed whether or not the load worked, so that resolving a second time does not put the text
    // in twice.
    std::free(t->pendingText);
    t->pendingText = nullptr;
    t->pendingSize = 0;
    esMoveCaretTo(&t->store, 0, 0);
  }
  txtSetLayoutWidth(t);
  // An error of the base class goes before one from the text, but the text is loaded in either
  // case.
  return rc ? rc : own;
}

}  // namespace

// The object record of a text: the base records, the box block, the two feature records for
// the next document save, then the native text with marks.
int writeObjectRecord(TEXTOBJ* t, BIOSTRUCT* s, int selectionOnly) {
  if (int rc = baseOp<UIOsaveOp>(kSlotSave)(t, s, 1)) return rc;
  // The box block belongs to the versions after the first, as the load reads it.
  if (gText.version > 1)
    if (int rc = writeBox(t, s)) return rc;
  static FeatureValue value;
  value.kind = FEAT_VALUE_TEXT;
  // Cuts a long target to the size of the value and always ends it with a zero.
  std::snprintf(value.value, sizeof value.value, "%s", t->hotKeyTarget);
  PutV10Feature(10, FEAT_ID_HOTKEYTARGET, 1, &value);
  value.kind = FEAT_VALUE_INT;
  std::memset(value.value, 0, 4);
  // The id is stored as its four raw bytes, not as digits.
  std::memcpy(value.value, &t->stringId, 4);
  PutV10Feature(10, FEAT_ID_STRINGID, 1, &value);
  return esSave(&t->store, s, selectionOnly ? (ES_SELECTION_ONLY | 5) : 5, 0, nullptr);
}

namespace {
int txtSaveOp(UIObject* o, BIOSTRUCT* s, int phase) {
  TEXTOBJ* t = asText(o);
  // The clipboard's and the text files' kinds write the text itself (its selection, or all of it
  // for the plain kinds of a whole stream).
  if (phase >= 3 && phase <= 10 && phase != 6) return txtSave(&t->store, s, phase, nullptr, nullptr);
  // Phase 6 and the other phases not handled above go to the base class. Only phase 1 writes the
  // object's own record.
  if (phase != 1) return baseOp<UIOsaveOp>(kSlotSave)(o, s, phase);
  // With childOrderChanged set, only the selected part of the text goes into the record; otherwise
  // all of it does.
  return writeObjectRecord(t, s, t->childOrderChanged ? 1 : 0);
}

// The base class changes first, and if it refuses, nothing is done here. A layout put off by a
// load is carried out on a change to a non-zero phase.
int txtModeChange(UIObject* o, int phase) {
  TEXTOBJ* t = asText(o);
  if (int rc = baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase)) return rc;
  // A copy being made joins its container before it has a store (and a composed copy never
  // has one of its own).
  if (!t->store.callbacks) return 0;
  if (phase) {
    if (t->textFlags & kTxRelayoutDue) {
      // The mark is cleared before the work, so the layout is made once for each time it was asked
      // for.
      t->textFlags &= ~kTxRelayoutDue;
      esInvalidateLayout(&t->store);
      relayout(t);
    }
    for (UIObject* c = t->first; c; c = c->next) c->modeBits |= kUIMRepaintPending;
  }
  if (!inDesign(o)) {
    // Outside design the whole text ends up selected with the caret at its start, the reverse of
    // selectAll. In an empty text both ends are 0 and nothing is selected.
    esMoveCaretTo(&t->store, 0, esTextSize(&t->store));
    esMoveCaretTo(&t->store, 1, 0);
  }
  return 0;
}

// No layout is made here: the bounds are only marked stale before the base class handles the move.
void txtRecomputeLayout(UIObject* o) {
  asText(o)->textFlags |= kTxBoundsStale;
  baseOp<UIOmovedOp>(kSlotMoved)(o);
}

// Passing no extra flags asks txtCopyObject for a copy with a store of its own, not a composed
// one.
UIObject* txtClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = txtCopyObject(o, flags, 0, target);
  if (copy) asText(copy)->textFlags |= kTxCloned;
  return copy;
}
}  // namespace
}  // namespace textobj

using namespace textobj;

UIClassInfo* txtClass() { return &gText; }

// A memo's store has no owner, so it gives null here just as a null store does.
TEXTOBJ* txtObjectOf(RichTextStore* s) { return s ? static_cast<TEXTOBJ*>(s->owner) : nullptr; }

// The base class has to be registered first, because its record becomes the parent of gText before
// that is registered in turn. Null means that one of the two registrations failed.
UIClassInfo* FormTextRegister(HWND desktop) {
  UIClassInfo* base = FOBregister(desktop);
  if (!base) return nullptr;
  gBase = base;
  gText.parent = base;
  FMsetTextClass(&gText);
  txtRegisterFieldEditor();
  SetV10EntityAccess(&kEntityAccess);
  char name[64] = "Text";
  APloadStringA(nullptr, 7500, name, sizeof name);
  // If the loaded string came out empty, the built-in name is used, so the class is not registered
  // without one.
  return RegisterUIClass(&gText, name[0] ? name : "Text") == 0 ? &gText : nullptr;
}

// The texts of the error category of text objects, for the error stack.
static LONG WINAPI txtErrorCallback(ErrorCallbackInfo* info) {
  unsigned id = 0;
  // A code outside the text range is returned as an error with the info record left as it was.
  if (const int rc = txtErrorText(int(info->code), &id)) return rc;
  info->textModule = LONG(LONG_PTR(GetResourceInst()));
  info->stringId = LONG(id);
  info->text = nullptr;
  return 0;
}

// The heading labels a table frame's layout builder makes are marked as generated.
// Only objects of this library's class carry its record.
static TEXTOBJ* ownText(const UIObject* o) {
  // Compares the address of the class record, not the key as asText does, and climbs the parents
  // so that derived classes count too. A null object gives null.
  for (const UIClassInfo* c = o ? o->cls : nullptr; c; c = c->parent)
    if (c == &gText) return static_cast<TEXTOBJ*>(const_cast<UIObject*>(o));
  return nullptr;
}
// Sets or clears the mark on a text; any other object is left alone.
static void markHeading(UIObject* o, int generated) {
  if (TEXTOBJ* t = ownText(o))
    t->textFlags = generated ? (t->textFlags | kTxHeadingLabel) : (t->textFlags & ~kTxHeadingLabel);
}
static int isHeading(const UIObject* o) {
  const TEXTOBJ* t = ownText(o);
  return t && (t->textFlags & kTxHeadingLabel) ? 1 : 0;
}

// The error texts are registered on each call, the rest only on the first start, when the count is
// 0. The result is then that of esStartup.
int txtInit(int startCount) {
  RegisterErrorCallback(AppGetInfo(), 0x90, txtErrorCallback);
  if (startCount != 0) return 0;
  registerMemoCalls();
  // Static because its address is handed over and must stay good after this function returns.
  static const FMheadingLabelCalls headings{markHeading, isHeading};
  FMsetHeadingLabelCalls(&headings);
  return esStartup();
}

// Counterpart of txtInit: the shared parts are taken down only when the count has come to 0.
void txtExit(int startCount) {
  if (startCount != 0) return;
  txtRulerFree();
  esShutdown();
}

int txtErrorText(int code, unsigned* stringId) {
  // The range runs from the first code to the last, and string ids follow codes at a fixed
  // distance. A new code needs its string at the same distance, and the upper bound has to move
  // with it. Outside the range the string id is not written.
  if (code < kTxtNoSuchGroup || code > kTxtObjectInText) return kTxtBadArgument;
  *stringId = unsigned(code - 29333);
  return 0;
}

void txtChgFocus(UIObject* o, int on) {
  if (TEXTOBJ* t = asText(o)) caretOnOff(t, on, 0);
}

// Replaces the text by the string its id names in the document's list. No id, or no list, is not
// an error and leaves the text as it is. A list error is returned only when it is fatal; others
// are logged and the old text stays.
int txtLoadStringText(UIObject* o) {
  TEXTOBJ* t = asText(o);
  if (!t || !t->stringId) return 0;
  FormMgr* f = recordOf(o);
  if (!f) return kTxtNoDocument;
  if (!f->stringList) return 0;
  HTXTLIST list = HTXTLIST(std::uintptr_t(f->stringList));
  DWORD length = 0;
  int fatal = 0;
  if (int rc = SLgetStrLen(list, t->stringId, &length)) {
    const int code = FMcategorizeSLErr(rc, &fatal);
    if (fatal) return code;
    FMlogError(documentOf(o), code, 0);
    return 0;
  }
  // One byte more than the length, for the ending zero.
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (!text) return kTxtOutOfMemory;
  if (int rc = SLgetStr(list, t->stringId, text, length + 1)) {
    std::free(text);
    const int code = FMcategorizeSLErr(rc, &fatal);
    if (fatal) return code;
    FMlogError(documentOf(o), code, 0);
    return 0;
  }
  const std::uint32_t id = t->stringId;
  // The object carries no string id while property 65 is being put, and gets it back afterwards
  // even if that fails.
  t->stringId = 0;
  const int rc = UIOputProperty(o, 65, text);
  t->stringId = id;
  std::free(text);
  return rc;
}

// The event carries an error code that is both read and written: the text is fetched again only
// while it is still 0, and the result goes back through it.
void TO_ddt_stringListChange(UIObject* o, void* event) {
  FO_ddt_stringListChange(o, event);
  auto* error = static_cast<int*>(event);
  TEXTOBJ* t = asText(o);
  if (error && *error == 0 && t && documentOf(o) && t->stringId) *error = txtLoadStringText(o);
}

// Kind 1 reads the object's own record and leaves its text pending for txtResolveIds. The other
// kinds put the stream's text in place of the selection, or of the whole text when it is not being
// edited, and lay it out at once.
int txtLoadOEM(UIObject* o, BIOSTRUCT* s, int kind, void*, void*) {
  TEXTOBJ* t = asText(o);
  if (!t) return kTxtBadArgument;
  RichTextStore* st = &t->store;
  int code = 0;
  switch (kind) {
    case 1: code = 5; break;
    case 3: code = ES_TERMINATE; break;
    case 4: code = 4; break;
    case 5: code = 6; break;
    case 10: code = ES_TERMINATE | 3; break;
    default: return kind;
  }
  if (kind == 1) {
    if (int rc = baseOp<UIOloadOp>(kSlotLoad)(o, s, 1)) return rc;
    // A record without a version is refused. Version 1 has no box block, so such an object keeps
    // the colours and frame it already has.
    const std::uint16_t version = FMgetLoadVersion(kFMTypeText);
    if (version == 0) return kTxtVersionMissing;
    if (version > 1)
      if (int rc = readBox(t, s)) return rc;
    // The text's font and ruler ids are the document's, whose sections come after the objects:
    // the text is kept as read and loaded when the ids are resolved.
    const LONG n = FMrecordBytesLeft(s);
    if (n > 0) {
      // Text still pending from an earlier load is given up first, so that it does not leak.
      std::free(t->pendingText);
      t->pendingText = static_cast<std::uint8_t*>(std::malloc(std::size_t(n)));
      if (!t->pendingText) return kTxtOutOfMemory;
      if (int rc = bioRead(s, t->pendingText, n)) return rc;
      if (s->transferCount != n) return BIOERR_READ;
      t->pendingSize = n;
    }
    if (isEditing(t)) t->editWord &= ~kTeEditing;
    esMoveCaretTo(st, 0, 0);
    t->scrollX = t->scrollY = 0;
    // The layout waits for the next mode change, since the text itself is not in the store yet.
    t->textFlags |= kTxRelayoutDue;
    return 0;
  } else if (UIManager* d = documentOf(o)) {
    // Older undo steps are dropped and the object is copied as it stands, which has to happen
    // before the text below is changed.
    FMclearUndoStack(d);
    FMcloneToUndoStack(d, o);
  }
  // Selecting everything makes the load replace the whole text.
  if (!isEditing(t)) selectAll(st);
  // Under a character limit the selection goes only once the loaded text is known to fit in
  // its place: the text loads after it, with the limit raised by the selection's length, so
  // that a text too long for the field is refused with the field's text untouched.
  const std::int32_t limit = st->charLimit;
  const std::int32_t anchor = esAnchorPos(st), caret = esCaretPos(st);
  std::int32_t replaceFrom = 0, replaceTo = 0;
  if (esHasSelection(st)) {
    if (limit) {
      replaceFrom = std::min(esCaretPos(st), esAnchorPos(st));
      replaceTo = std::max(esCaretPos(st), esAnchorPos(st));
      esMoveCaretTo(st, 0, replaceTo);
      // With a limit of 10, a full text and 3 to 7 selected, the limit becomes 14. Four new
      // characters go in after 7 and fit; five would make 15 and are refused. Deleting 3 to 7 then
      // brings the text back to 10.
      st->charLimit = limit + (replaceTo - replaceFrom);
    } else if (int rc = esDeleteSelection(st)) {
      return rc;
    }
  }
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Measured after the selection has been deleted, or with it still in place under a limit, so the
  // difference taken later is the length of the new text alone.
  const int32_t before = esTextSize(st);
  int32_t at = esCaretPos(st);
  // Kinds 3 and 10 run to a terminator and have no known length, hence -1. The others take what is
  // left of the stream.
  const int rc = esLoad(st, s, code, kind == 3 || kind == 10 ? -1 : bioGetRestSize(s), 0, nullptr);
  SetCursor(old);
  // Put back before the result is looked at, so the raised limit does not outlast the load on
  // either path.
  st->charLimit = limit;
  if (rc) {
    if (replaceTo > replaceFrom) {
      // Anchor first, then caret, so that the selection keeps the direction it had.
      esMoveCaretTo(st, 0, anchor);
      esMoveCaretTo(st, 1, caret);
    }
    return rc;
  }
  const int32_t inserted = esTextSize(st) - before;
  if (replaceTo > replaceFrom) {
    // The new text went in after the old selection, so the old characters still lie at the same
    // places.
    esMoveCaretTo(st, 0, replaceFrom);
    esMoveCaretTo(st, 1, replaceTo);
    if (int deleted = esDeleteSelection(st)) return deleted;
    // Deleting them moves the new text down to where the selection began. In the example it now
    // starts at 3, and the caret goes to 3 + 4 = 7.
    at = replaceFrom;
  }
  if (kind == 1) {
    if (isEditing(t))
      esMoveCaretTo(st, 0, at + inserted);
    else {
      esMoveCaretTo(st, 0, 0);
      t->scrollX = t->scrollY = 0;
    }
    t->textFlags |= kTxRelayoutDue;
  } else {
    esMoveCaretTo(st, 0, at + inserted);
    relayout(t);
    if (isEditing(t)) caretOnOff(t, 1, 1);
  }
  return 0;
}

// Gives one of three copies: a composed one without a store when extra flags are passed, an empty
// one with the formatting at the source's caret when 0x20 is set, or else one with the full text.
UIObject* txtCopyObject(UIObject* source, std::uint32_t cloneFlags, std::uint32_t extraTextFlags, void* data) {
  TEXTOBJ* from = asText(source);
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(source, cloneFlags, static_cast<UIObject*>(data));
  if (!copy) return nullptr;
  auto* to = static_cast<TEXTOBJ*>(copy);
  to->optionWord = from->optionWord;
  to->scrollFlags = from->scrollFlags;
  // The copy is not being edited, even if its source is.
  to->editWord = 0;
  to->colour = from->colour;
  to->patternColour = from->patternColour;
  to->patternStyle = from->patternStyle;
  to->frame = from->frame;
  // A frame without a thickness takes the default of the source's document.
  if (to->frame.thickness == 0) to->frame.thickness = FMgetDefaultThickness(documentOf(from));
  to->stringId = from->stringId;
  std::memcpy(to->hotKeyTarget, from->hotKeyTarget, sizeof to->hotKeyTarget);
  to->hotKey = from->hotKey;
  // The idle bit is left out because the copy itself is not on the idle list.
  to->textFlags = (from->textFlags & ~kTxIdleRelayout) | kTxBoundsStale;
  if (extraTextFlags) {
    // A composed copy: the composer fills its view in; the copy holds no store of its own.
    to->textFlags |= extraTextFlags;
    // A zeroed store has null callbacks, and txtModeChange goes by that to leave such a copy
    // alone.
    std::memset(&to->store, 0, sizeof to->store);
    return copy;
  }
  int rc = 0;
  if (cloneFlags & 0x20) {
    rc = initStore(&to->store, to);
    if (!rc) {
      esSetFont(&to->store, esFontAt(&from->store, esCaretPos(&from->store)), 0);
      esSetRuler(&to->store, esRulerAt(&from->store, esCaretPos(&from->store)), 0);
      esSetColour(&to->store, esColourAt(&from->store, esCaretPos(&from->store)));
    }
  } else {
    rc = esCopyText(&from->store, &to->store);
    if (!rc) esSetCallbacks(&to->store, textCallbacks());
  }
  // The callbacks find their object through the owner, so it must be the copy; otherwise its
  // changes would reach the source.
  to->store.owner = to;
  to->store.mode = from->store.mode;
  if (rc) {
    std::memset(&to->store, 0, sizeof to->store);
    // Makes txtDestroy take the branch for composed texts, so that the cleared store is not passed
    // to esFreeStore.
    to->textFlags |= kTxComposed;  // nothing to free
    to->composition = nullptr;
    UIOdestroy(copy);
    return nullptr;
  }
  return copy;
}

namespace textobj {
namespace {
// The clipboard formats the text offers for cut (0), copy (1) and paste (2), ending with 0: 1
// embedded objects, 3 plain text, 4 native rich text, 5 RTF, 12 the object itself.
void txtClipboardFormats(UIObject* o, std::uint16_t* list, int kind) {
  TEXTOBJ* t = asText(o);
  int n = 0;
  // At most four codes and the ending 0 are written, so the list must have room for five.
  auto offer = [&](std::uint16_t code) { list[n++] = code; };
  const bool uniform = (t->textFlags & kTxUniform) != 0;
  if (isEditing(t) || (t->editWord & 0x800)) {
    if (kind == 2) {
      if (t->formFlags & kFOContainObjects) offer(1);
      offer(4);
      // A uniform text does not take or give RTF, and for cut and copy it offers plain text alone.
      if (!uniform) offer(5);
      offer(3);
    } else if (uniform) {
      offer(3);
    } else {
      offer(4), offer(5), offer(3);
    }
  } else if (kind != 2) {
    offer(12), offer(5), offer(3), offer(1);
  }
  list[n] = 0;
}

// Gives -1 when the command is not on the menu, so the result has to be tested before it is used
// as a position.
int menuPosition(HMENU menu, UINT command) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i)
    if (GetMenuItemID(menu, i) == command) return i;
  return -1;
}

// The object's menu: Find and Replace and the spell checker before the engine's items (the
// checker only where the document can check), Paste From after Paste, and the editing items
// off where the text may not be edited.
int txtPropertyMenu(UIObject* o, int step, void* request) {
  auto base = baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu);
  auto* r = static_cast<FMmenuRequest*>(request);
  // Only step 1 fills the menu; the other steps, or a request without a menu, are left to the base
  // class.
  if (step != 1 || !r || !r->menu) return base(o, step, request);
  UIManager* d = documentOf(o);
  char text[48] = {};
  APloadStringA(nullptr, 7521, text, sizeof text);
  AppendMenuA(r->menu, MF_STRING, DESKCMD_EDIT_SEARCH_TEXT, text);
  APloadStringA(nullptr, 7536, text, sizeof text);
  // A text without a document gets the checker greyed, not left out.
  AppendMenuA(r->menu, MF_STRING | (d && FormCanSpellCheck(d) ? 0 : MF_GRAYED), DESKCMD_SPELL_CHECK, text);
  if (int rc = base(o, step, request)) return rc;
  // Not built: the document's design lock (its flag 0x100) and its permission to edit embedded
  // text, under which Cut, Paste and Paste From are off; until they exist a text may be edited.
  const int paste = menuPosition(r->menu, DESKCMD_EDIT_PASTE);
  APloadStringA(nullptr, 7520, text, sizeof text);
  if (paste >= 0) InsertMenuA(r->menu, UINT(paste + 1), MF_BYPOSITION | MF_STRING, DESKCMD_EDIT_PASTE_FROM, text);
  if (!inDesign(o)) {
    // Both items are for design only, and can be greyed only now that the base class has put them
    // on the menu.
    EnableMenuItem(r->menu, 7213, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(r->menu, 7342, MF_BYCOMMAND | MF_GRAYED);
  }
  return 0;
}
}  // namespace
}  // namespace textobj
