// The Button: push button, radio button and check box, free on a form or one of the buttons of
// a Field's radio-button or check-box display. Its record, its label (a Text object tied to it),
// the properties, drawing, toggling and the value of a group of buttons.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/drawprim.h"
#include "kelrun/ui/events.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "designcalls.h"
#include "objsvc/props.h"
#include "buttonint.h"
#include "fieldint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrbutton {
// Implements a button as overrides in its class's operation table, most of them calling the base
// operation and adding the button's part. State bits, two values and a label pointer travel
// together through load, resolve, save and clone; label and button point at each other, so both
// ends must change together. Clicks, hot keys and property writes end in ButtonPush or
// ButtonToggle, which change the bits and repaint. For a button of a field, the field's behaviour
// is reached through a shared hook table, and the ButtonGroup functions turn the buttons' bits
// into the field's value.
constexpr std::uint16_t kTagButton = 16;
constexpr int kFieldRadio = 3, kFieldCheck = 4;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The records are derived types, for which offsetof draws a compiler warning; it is silenced
// around this table alone.
PRpropEntry gButtonProperties[] = {
    {39, std::uint32_t(offsetof(FormButton, buttonType)), nullptr, 0x1307},
    {38, std::uint32_t(offsetof(FormButton, style)), nullptr, 0x307},
    {88, 0, nullptr, 0xB03},
    {160, 0, nullptr, 0x3},
    {161, 0, nullptr, 0x307},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {141, std::uint32_t(offsetof(FormObj, formFlags)), nullptr, 0xF03},
    {263, 0, nullptr, 0xB03},
    {264, 0, nullptr, 0xB03},
    {288, std::uint32_t(offsetof(FormObj, windowState)), nullptr, 0xB03},
};
#pragma GCC diagnostic pop
// Both buttonPut and buttonGet answer these ids with kPRNotValid before they look at anything
// else.
const std::uint16_t kRefused[] = {33, 55, 56, 97, 139, 144, 181, 187};

bool isText(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeText; }
// Null until FMsetFieldPartHooks is called, and single members may be null too, so each use tests
// both. The table is referred to and not copied, so it must outlive the buttons.
const FMfieldPartHooks* gHooks = nullptr;
UIObject* fieldOf(UIObject* button) { return buttonField(button); }
bool inCheckDisplay(UIObject* field) {
  // Without the hook, the type of the field's first button decides; a field without buttons is not
  // a check display.
  if (gHooks && gHooks->displayType) return gHooks->displayType(field) == kFieldCheck;
  for (UIObject* c = static_cast<UIContainer*>(field)->first; c; c = c->next)
    if (isButton(c)) return asButton(c)->buttonType == kBtnCheckBox;
  return false;
}
void fieldModified(UIObject* field) {
  if (field && gHooks && gHooks->setModified) gHooks->setModified(field, 1);
}
void redraw(UIObject* o) { repaint(o); }
bool designMode(UIObject* o) {
  const FormMgr* f = FMrecord(UIOmanager(o));
  // No form record counts as design mode, and so does a design document whatever its run state.
  // buttonDraw then does not show the button as on.
  return !f || (f->documentFlags & kFMDocDesign) || !(f->runState & kFMRunMode);
}
// Prototypes count as torn down too, so label work is skipped for both.
bool tornDown(const UIObject* o) { return (o->objectFlags & kUIOPrototype) || (o->objectFlags & kUIODestroyed); }

// A text of a record: n bytes with their zero byte; only what lies before the first zero byte
// (or the end of the n bytes) is taken, so a text without its zero byte stays within its record.
int takeText(const std::uint8_t* at, std::size_t n, ValueProp* v) {
  // The result is text, possibly blank. Four bytes "Yes" plus zero give length 3; a leading zero
  // byte gives a blank value and allocates nothing.
  NewValueProp(v);
  v->type = kVTText;
  std::size_t length = 0;
  while (length < n && at[length]) ++length;
  if (length == 0) {
    v->flags = kVPBlank;
    return 0;
  }
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (!text) {
    v->flags = kVPBlank;
    return kFMOutOfMemory;
  }
  std::memcpy(text, at, length);
  text[length] = 0;
  VPset(v, text);
  // From here the value owns the allocated copy, and FreeValueProp releases it.
  v->flags = kVPOwns;
  return 0;
}
// A value as the text a record holds, with its length word before it and its terminating zero
// (none for a blank value).
void putText(SmallBytes& b, ValueProp* v) {
  const char* t = nullptr;
  char buffer[256] = {};
  if (!v || (v->flags & kVPEmpty) || v->type == kVTNone)
    t = nullptr;
  else if (v->type == kVTText && VPtext(v))
    t = VPtext(v);
  else if (PRgetValueAsText(v, buffer, sizeof buffer) == 0)
    t = buffer;
  const std::size_t length = t ? std::strlen(t) : 0;
  // The count includes the zero byte: "Yes" is written as 4, 0, 'Y', 'e', 's', 0, and a blank
  // value as 0, 0. The cap keeps the count within its 16-bit word.
  const std::uint16_t n = std::uint16_t(std::min<std::size_t>(length ? length + 1 : 0, 0xFFF0));
  b.push_back(std::uint8_t(n));
  b.push_back(std::uint8_t(n >> 8));
  b.append(t, n);
  // A text cut by the cap has lost its zero byte, so its last byte is overwritten with one.
  if (n && b.back() != 0) b.back() = 0;
}
void freeValues(FormButton* b) {
  // Shared values belong to the button they were copied from; they are only forgotten here, not
  // freed. The sharing flag itself stays as it was.
  if (!(b->objectFlags & kFOSharesValues)) {
    FreeValueProp(&b->checkedValue);
    FreeValueProp(&b->uncheckedValue);
  }
  NewValueProp(&b->checkedValue);
  NewValueProp(&b->uncheckedValue);
}

UIObject* buttonCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormButton* b = asButton(o);
  b->formFlags &= ~(kFODesignFrame | kFOTabStop);
  b->windowState |= kBtnFocusable;
  b->modeBits |= kFDMAcceptsFocus;
  b->buttonState = 0;
  b->buttonType = kBtnPush;
  b->style = 0;
  NewValueProp(&b->checkedValue);
  NewValueProp(&b->uncheckedValue);
  b->label = nullptr;
  b->pressMemory = b->partState = b->pushGuard = 0;
  return o;
}
void detachLabel(FormButton* b) {
  // The label's back pointer is cleared only if it names this button, so a label that has been
  // given to another owner keeps it.
  if (b->label && static_cast<FormObj*>(b->label)->owner == b) static_cast<FormObj*>(b->label)->owner = nullptr;
  b->label = nullptr;
}
int buttonDestroy(UIObject* o) {
  FormButton* b = asButton(o);
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  // While the manager defers destruction the label is not touched. The base operation runs last,
  // as the button's fields are not used after it.
  if (!(m && (m->deferral & kUIDefDestroy))) detachLabel(b);
  freeValues(b);
  return baseOp<UIOdestroyOp>(kSlotDestroy)(o);
}
int buttonLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  FormButton* b = asButton(o);
  b->modeBits |= kFDMAcceptsFocus;
  b->scrollFlags &= ~kUICRecordScope;
  const std::uint16_t version = FMgetLoadVersion(kFMTypeButton);
  if (version == 0) return kFMContinueRead;
  int failure = 0;
  // Records with another tag are skipped. Bytes past the end of a short record read as zero, so
  // its missing fields come out as 0 or blank.
  const int rc = readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> body) {
    if (tag != kTagButton) return;
    std::size_t at = 0;
    auto byte = [&]() -> std::uint8_t { return at < body.size() ? body[at++] : 0; };
    auto word = [&]() -> std::uint16_t {
      const std::uint16_t lo = byte();
      return std::uint16_t(lo | byte() << 8);
    };
    auto text = [&](ValueProp* v) {
      const std::size_t length = word();
      // The stored length is limited to what is left of the record: a length of 20 with 5 bytes
      // remaining takes 5.
      const std::size_t n = std::min<std::size_t>(length, body.size() - std::min(at, body.size()));
      if (int e = takeText(body.data() + at, n, v)) failure = e;
      at += n;
    };
    b->buttonState = byte();
    // The style byte exists from version 3 and the label word from version 2. For older records
    // nothing may be consumed, or the following fields would be read from the wrong offset.
    b->style = version >= 3 ? byte() : 0;
    b->buttonType = byte();
    freeValues(b);
    text(&b->checkedValue);
    text(&b->uncheckedValue);
    const std::uint16_t label = version >= 2 ? word() : 0;
    // Until buttonResolve runs this is a file id held in the pointer field, not an address, and
    // must not be followed.
    b->label = reinterpret_cast<UIObject*>(std::uintptr_t(label));
  });
  return rc ? rc : failure;
}
int buttonResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  FormButton* b = asButton(o);
  const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(b->label);
  // Cleared first, so that an id of 0, one beyond the table or one with no object leaves the
  // button without a label.
  b->label = nullptr;
  if (id && id <= count && table[id - 1]) {
    b->label = table[id - 1];
    // A label later in the file has its ids resolved after the button's: it is given the
    // button's id, which its own resolve turns into the button.
    std::uint32_t self = 0;
    while (self < count && table[self] != o) ++self;
    // With the button at table index 2 its id is 3. A label with id 5 is resolved later and gets
    // the number 3 as its owner; a label with id 2 is already resolved and gets the real pointer.
    static_cast<FormObj*>(b->label)->owner =
        self < count && id > self + 1 ? reinterpret_cast<UIObject*>(std::uintptr_t(self + 1)) : o;
  }
  return rc;
}
int buttonSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  FormButton* b = asButton(o);
  // The order of the fields must match buttonLoad: state, style, type, checked text, unchecked
  // text, label id.
  SmallBytes body;
  body.push_back(std::uint8_t(b->buttonState));
  body.push_back(b->style);
  body.push_back(b->buttonType);
  putText(body, &b->checkedValue);
  putText(body, &b->uncheckedValue);
  // A missing or torn-down label is written as 0, which buttonResolve reads as no label.
  const std::uint16_t id = b->label && !tornDown(b->label) ? UIOid(b->label, 0) : 0;
  body.push_back(std::uint8_t(id));
  body.push_back(std::uint8_t(id >> 8));
  if (int rc = writeClassRecord(s, kTagButton, body.data(), body.size())) return rc;
  return FOBtagEndOfRecord(s);
}
UIObject* buttonClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  FormButton* a = asButton(o);
  FormButton* b = asButton(copy);
  b->buttonState = a->buttonState;
  b->buttonType = a->buttonType;
  b->style = a->style;
  // The copy's values are reset without being freed, so nothing that belongs to the original is
  // released.
  NewValueProp(&b->checkedValue);
  NewValueProp(&b->uncheckedValue);
  b->objectFlags &= ~kFOSharesValues;
  // Flag 0x20 leaves the values blank, 0x2 gives the copy its own, and neither makes it share the
  // original's. Thus 0x26 from FMmakePrototype gives blanks and 6 from FMsaveTools gives own
  // copies.
  if (!(flags & 0x20)) {
    if (flags & 0x2) {
      PRcloneValueProp(&b->checkedValue, &a->checkedValue);
      PRcloneValueProp(&b->uncheckedValue, &a->uncheckedValue);
    } else {
      b->checkedValue = a->checkedValue;
      b->uncheckedValue = a->uncheckedValue;
      // The flag keeps freeValues from freeing the shared values; the original must keep them for
      // as long as the copy reads them.
      b->objectFlags |= kFOSharesValues;
    }
  }
  b->label = nullptr;
  // The label follows only when children are copied and it lies directly in this button. Its twin
  // in the copy then becomes the new label, with its owner pointing at the copy.
  if (!(flags & 0x1) && a->label && !tornDown(o) && a->label->container == o) {
    UIObject* twin = static_cast<FormObj*>(a->label)->twin;
    if (twin) {
      b->label = twin;
      static_cast<FormObj*>(twin)->owner = copy;
    }
  }
  // A press in progress, the modified mark and the push guard belong to the original alone.
  b->pressMemory = b->partState = b->pushGuard = 0;
  return copy;
}
// The label is centred in a push button that centres its label. A label inside another
// container of the button is placed by its position relative to the button and moved into it.
void ButtonCenterLabel(UIObject* o) {
  FormButton* b = asButton(o);
  UIObject* l = b->label;
  if (!l || b->buttonType != kBtnPush || tornDown(l)) return;
  if (!isText(l)) {
    detachLabel(b);
    return;
  }
  LongRect r{l->left, l->top, 0, 0};
  UIObject* c = l->container;
  // Climbs from the label to the button, adding each container's place less its scroll offset. A
  // label at 30 in an unscrolled box at 100 comes out at 130.
  for (; c && c != o; c = c->container) {
    if (c->objectFlags & kUIOManager) break;
    const auto* k = static_cast<UIContainer*>(c);
    r.left += c->left - k->scrollX;
    r.top += c->top - k->scrollY;
  }
  // The climb ended at a manager or at the top, so the label no longer lies inside this button and
  // the tie is cut.
  if (c != o) {
    detachLabel(b);
    return;
  }
  if (b->buttonState & kBtnCenterLabel) {
    // A 400 wide label in a 1000 wide button starts at 300; a label wider than the button starts
    // at 0.
    r.left = std::max(0, (o->width - l->width) / 2);
    r.top = std::max(0, (o->height - l->height) / 2);
  }
  r.right = r.left + l->width;
  r.bottom = r.top + l->height;
  if (l->container == o) {
    // The base operation is called directly, because buttonSetChildBounds would call back into
    // this function.
    baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, l, &r);
    return;
  }
  // The label leaves its old container before its coordinates change to the button's. b->label
  // stays set meanwhile, so buttonInsertChild does not treat it as a new label and clear the
  // centring.
  UICinsertChild(l->container, l, 0, nullptr, 0);
  l->left = r.left;
  l->top = r.top;
  UICinsertChild(o, l, 1, nullptr, 0);
}
// A new label of a button placed in design: a copy of the first Text of the button's prototype,
// else a new Text; it reads "LABEL" and is sized to its text.
void ButtonMakeLabel(UIObject* o) {
  FormButton* b = asButton(o);
  UIManager* m = shapeForm(o);
  if (!m) return;
  UIObject* l = nullptr;
  // A button that is its own prototype must not copy from itself. If the prototype has no Text
  // child, a new Text is created below.
  if (UIObject* proto = FOBprototype(o); proto && proto != o)
    for (UIObject* c = static_cast<FormObj*>(proto)->first; c && !l; c = c->next)
      if (c->cls && c->cls->key == kFMTypeText) l = FMcopyPrototype(m, c);
  if (!l) l = FMcreateObjectOfClass(m, FMclassByName("Text"));
  if (!l) return;
  const bool push = b->buttonType == kBtnPush;
  UICinsertChild(o, l, 1, nullptr, 0);
  static_cast<FormObj*>(l)->state &= ~std::uint32_t(0x4);
  std::uint8_t sizing = 1;
  UIOputProperty(l, kPRidDesignSizing, &sizing);
  std::uint16_t wrap = 0;
  UIOputProperty(l, kPRidWordWrap, &wrap);
  char text[64] = {};
  loadText(28204, text, sizeof text);
  const char* put = text[0] ? text : "LABEL";
  UIOputProperty(l, kPRidText, &put);
  b->label = l;
  static_cast<FormObj*>(l)->owner = o;
  // Set after the insertion, since buttonInsertChild adopts the first Text and clears this bit.
  b->buttonState |= kBtnCenterLabel;
  // At (0, 0) in a push button; 250 twips in and centred in height in the others.
  LongRect r{push ? 0 : 250, push ? 0 : std::max(0, (o->height - l->height) / 2), 0, 0};
  r.right = r.left + l->width;
  r.bottom = r.top + l->height;
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, l, &r);
}
int refusedProperty(std::uint32_t code) {
  // Codes above 16 bits are not matched against the list; buttonPut and buttonGet pass them to the
  // base operation.
  return code <= 0xFFFF && refusedId(code, kRefused, int(std::size(kRefused)));
}
int labelText(FormButton* b, char* out) {
  // The buffer must hold 256 bytes and longer text is cut. A label whose text cannot be read gives
  // an empty string and still returns 0.
  out[0] = 0;
  if (!b->label) return kPRCannotAccess;
  char* text = nullptr;
  if (UIOgetProperty(b->label, kPRidText, &text) == 0 && text) {
    std::snprintf(out, 256, "%s", text);
    std::free(text);
  }
  return 0;
}
void giveLabelTarget(UIObject* o, bool force);
int buttonPut(UIObject* o, std::uint32_t code, void* value) {
  FormButton* b = asButton(o);
  if (refusedProperty(code)) return kPRNotValid;
  const std::uint32_t id = code & 0xFFFF;
  if (code > 0xFFFF) return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  switch (id) {
    case kPRidName: {
      const int rc = baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
      // The label's hot key names its target by name, so a renamed button forces the new name on
      // it.
      if (!rc) giveLabelTarget(o, true);
      return rc;
    }
    case kPRidValue: {
      ValueProp truth;
      NewValueProp(&truth);
      UIManager* m = UIOmanager(o);
      int rc = ConvertValueProp(static_cast<ValueProp*>(value), &truth, kVTLogical, 0, m ? m->window : nullptr);
      if (rc) return rc;
      const bool on = !(truth.flags & kVPEmpty) && VPget<std::uint16_t>(&truth) != 0;
      FreeValueProp(&truth);
      // Toggles only on a real change, so putting the present value does not mark a field as
      // modified. A blank value counts as off.
      if (on != ((b->buttonState & kBtnOn) != 0)) ButtonToggle(o);
      FMnotifyObjectChange(b, kPRidValue);
      return 0;
    }
    case kPRidLabelText: {
      if (!b->label) return kPRCannotAccess;
      // The new text arrives as a plain character pointer, while the label's text property is put
      // through the address of such a pointer.
      const char* text = static_cast<const char*>(value);
      const int rc = UIOputProperty(b->label, kPRidText, &text);
      if (!rc) FMnotifyObjectChange(b, kPRidLabelText);
      return rc;
    }
    case kPRidCenterLabel: {
      if (b->buttonType != kBtnPush) return kPRCannotAccess;
      const bool on = *static_cast<const std::uint16_t*>(value) != 0;
      b->buttonState = on ? b->buttonState | kBtnCenterLabel : b->buttonState & ~kBtnCenterLabel;
      if (on && b->label && !tornDown(o)) {
        // Repainted before and after the move, so that both the old and the new place are
        // refreshed.
        redraw(b->label);
        ButtonCenterLabel(o);
        redraw(b->label);
      }
      FMnotifyObjectChange(b, kPRidCenterLabel);
      return 0;
    }
    case kPRidCheckedValue:
    case kPRidUncheckedValue: {
      ValueProp* slot = id == kPRidCheckedValue ? &b->checkedValue : &b->uncheckedValue;
      // Shared values are left to their owner and only dropped here.
      if (!(b->objectFlags & kFOSharesValues)) FreeValueProp(slot);
      NewValueProp(slot);
      auto* from = static_cast<ValueProp*>(value);
      // A null or empty value becomes a blank text; other values are converted and held as text.
      if (from && !(from->flags & kVPEmpty)) {
        UIManager* m = UIOmanager(o);
        if (int rc = ConvertValueProp(from, slot, kVTText, 0, m ? m->window : nullptr)) return rc;
      } else {
        slot->type = kVTText;
        slot->flags = kVPBlank;
      }
      FMnotifyObjectChange(b, id);
      return 0;
    }
    default: break;
  }
  const int rc = baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  // ButtonCenterLabel checks the type itself, so this acts only when the button has become a push
  // button.
  if (!rc && id == kPRidButtonType && (b->buttonState & kBtnCenterLabel) && !tornDown(o)) ButtonCenterLabel(o);
  // Once the button may no longer contain objects, its label is released.
  if (!rc && id == kPRidContainObjects && !tornDown(o) && !(b->formFlags & kFOContainObjects)) detachLabel(b);
  return rc;
}
int buttonGet(UIObject* o, std::uint32_t code, void* value) {
  FormButton* b = asButton(o);
  if (refusedProperty(code)) return kPRNotValid;
  if (code > 0xFFFF) return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  switch (code) {
    case kPRidValue: {
      // A button of a field shows the field's current value first.
      if (UIObject* field = fieldOf(o); field && gHooks && gHooks->refreshDisplay) gHooks->refreshDisplay(field);
      auto* v = static_cast<ValueProp*>(value);
      // The caller's value is overwritten without being freed, so it must not own memory on entry.
      // The same holds for the checked and unchecked values below.
      NewValueProp(v);
      v->type = kVTLogical;
      VPset<std::uint16_t>(v, (b->buttonState & kBtnOn) ? 1 : 0);
      return 0;
    }
    // The caller supplies a buffer of 256 bytes, as labelText requires.
    case kPRidLabelText: return labelText(b, static_cast<char*>(value));
    case kPRidCenterLabel:
      // Reading needs a label as well as a push button, while buttonPut accepts the setting
      // without a label.
      if (b->buttonType != kBtnPush || !b->label) return kPRCannotAccess;
      *static_cast<std::uint16_t*>(value) = std::uint16_t(b->buttonState & kBtnCenterLabel);
      return 0;
    case kPRidCheckedValue:
    case kPRidUncheckedValue: {
      auto* v = static_cast<ValueProp*>(value);
      ValueProp* from = code == kPRidCheckedValue ? &b->checkedValue : &b->uncheckedValue;
      NewValueProp(v);
      if (from->type == kVTNone || (from->flags & kVPEmpty)) {
        v->type = kVTText;
        v->flags = kVPBlank;
        return 0;
      }
      // The caller receives a clone and frees it; the button's own value stays where it is.
      return PRcloneValueProp(v, from);
    }
    default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
}
void buttonDraw(UIObject* o, const LongRect* area) {
  FormButton* b = asButton(o);
  UIManager* m = shapeForm(o);
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  UINT flags = 0;
  if ((b->buttonState & kBtnOn) && !designMode(o)) flags |= 1;
  if (b->buttonState & kBtnPressed) flags |= 0x10;
  // A push button that is on looks the same as one held down.
  if (b->buttonType == kBtnPush && (flags & 1)) flags |= 0x10;
  if (b->windowState & kBtnMouseOver) flags |= 0x20;
  if (b->modeBits & kUIMFocus) flags |= 0x40;
  if (b->modeBits & kUIMDisabled) flags |= 2;
  const LongRect r{o->left, o->top, o->left + o->width, o->top + o->height};
  RECT px = pixelRectOf(m, *area);
  (void)r;
  int labelWidth = 0;
  // Only a printed radio button or check box passes a label width: the button's width less 40
  // units, in device pixels.
  if ((m->managerFlags & kUIMgrPrinter) && b->buttonType != kBtnPush) {
    LongPoint w{o->width - 40, 0};
    toPixels(m, &w, 1);
    labelWidth = w.x;
  }
  // Look 3 temporarily takes the place of the stored style, which stays unchanged.
  const int look = (b->windowState & kBtnHoverLook) ? 3 : b->style;
  DrawButton(m->dc, (m->managerFlags & kUIMgrPrinter) ? TRUE : FALSE, &px, labelWidth, 0, b->buttonType, look, flags);
  // A pressed push button shows its contents one pixel down and right.
  LongPoint shift{1, 1};
  // One pixel is converted to document units, so the shift stays one pixel at any zoom.
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &shift, &shift, 1);
  const bool pressed = b->buttonType == kBtnPush && (flags & 0x10) && b->first;
  // A negative scroll offset moves the contents down and right. It is set on every draw, which
  // also returns the contents to 0 once the button is released.
  b->scrollX = pressed ? -shift.x : 0;
  b->scrollY = pressed ? -shift.y : 0;
  // The contents are drawn after the button's face, which would otherwise cover them.
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
  if (b->modeBits & kUIMFocus) {
    RECT focus{px.left + 3, px.top + 3, px.right - 3, px.bottom - 3};
    DrawFocusRect(m->dc, &focus);
  }
}
// A hot key moves the focus to the button and pushes it.
int buttonHotKey(UIObject* o) {
  const int rc = baseOp<int (*)(UIObject*)>(kFOSlotHotKey)(o);
  // The push happens only if the base operation returned 0; otherwise its code goes back
  // unchanged.
  if (rc == 0) ButtonPush(o);
  return rc;
}
void giveLabelTarget(UIObject* o, bool force) { GiveLabelTarget(o, asButton(o)->label, force); }
int buttonModeChange(UIObject* o, int phase) {
  const int rc = baseOp<UIOmodeChangeOp>(kSlotModeChange)(o, phase);
  // A nonzero phase clears on and pressed, so a button's state does not carry over a mode change.
  if (phase) asButton(o)->buttonState &= ~(kBtnOn | kBtnPressed);
  return rc;
}
int buttonInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keep) {
  const int rc = baseOp<UICinsertChildOp>(kSlotInsertChild)(c, child, insert, before, keep);
  FormButton* b = asButton(c);
  // The first Text put into a button without a label becomes its label. Centring is switched off
  // so that it stays where it was put.
  if (!rc && insert && isText(child) && !b->label) {
    b->label = child;
    static_cast<FormObj*>(child)->owner = c;
    b->buttonState &= ~kBtnCenterLabel;
    giveLabelTarget(c, false);
  } else if (!rc && !insert && child == b->label) {
    detachLabel(b);
  }
  return rc;
}
// A push button that centres its label is resized around it: the label does not hold the
// edges (it is centred again afterwards), but the inner rectangle stays as large as the label.
int buttonNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) {
  const auto base = baseOp<FOnewBoundsOp>(kFOSlotNewBounds);
  FormButton* b = asButton(o);
  UIObject* l = b->label;
  if (!(b->buttonState & kBtnCenterLabel) || b->buttonType != kBtnPush || !isText(l) || l->container != o ||
      kind < 2 || kind > 9)
    return base(o, kind, offset, out);
  // The next sibling is remembered so that the label returns to the same place in the child order.
  UIObject* after = l->next;
  UICremoveObject(o, l);
  base(o, kind, offset, out);
  UICinsertObject(o, l, after);
  b->buttonState |= kBtnCenterLabel;
  // A 10000 unit probe measures the frame: an inner width of 9880 means 120 for the edges, so a
  // label 400 wide needs 520.
  LongRect inner{0, 0, 10000, 10000};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
  const std::int32_t needW = l->width + 10000 - (inner.right - inner.left);
  const std::int32_t needH = l->height + 10000 - (inner.bottom - inner.top);
  // Kinds 2, 8 and 9 move the left side and kinds 2 to 4 the top. The moving side gives way below,
  // while the opposite side stays fixed.
  const bool leftSide = kind == 2 || kind == 8 || kind == 9, topSide = kind >= 2 && kind <= 4;
  // With bounds from 1000 to 1300 and a need of 520, a left-side drag gives a left of 780 and any
  // other a right of 1520.
  if (out->right - out->left < needW) {
    if (leftSide)
      out->left = out->right - needW;
    else
      out->right = out->left + needW;
  }
  if (out->bottom - out->top < needH) {
    if (topSide)
      out->top = out->bottom - needH;
    else
      out->bottom = out->top + needH;
  }
  LongRect before{};
  ObjectBounds(o, &before);
  // The offset is worked out again from the corrected bounds, as the base result was computed
  // without the label.
  return FMdesignCallsOf().boundsChange(before, *out, offset);
}
// New bounds in design give a button without a label one; a label is centred again.
void buttonBoundsChanged(UIObject* o, const LongRect* previous) {
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  FormButton* b = asButton(o);
  const FormMgr* f = FMrecord(shapeForm(o));
  if (f && (f->interactionFlags & 0x2) && !(f->interactionFlags & 0x10) && !b->label) ButtonMakeLabel(o);
  if (b->label) {
    // Without force, a hot-key target the label already has is kept.
    giveLabelTarget(o, false);
    ButtonCenterLabel(o);
  }
}
// A label moved by hand in design no longer centres; after the move it is centred again.
void buttonSetChildBounds(UIObject* o, UIObject* child, const LongRect* r) {
  FormButton* b = asButton(o);
  const FormMgr* f = FMrecord(shapeForm(o));
  const bool label = child == b->label && child->container == o;
  // With the centring bit cleared, the call below leaves the label at its new position;
  // interaction flag 0x10 skips that call altogether.
  if (label && f && (f->interactionFlags & 0x4)) b->buttonState &= ~kBtnCenterLabel;
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, child, r);
  if (label && !(f && (f->interactionFlags & 0x10))) ButtonCenterLabel(o);
}
std::uint32_t buttonNotify(UIObject* o, FOnotice* n) {
  UIObject* owner = static_cast<FormObj*>(o)->owner;
  // Notices with code 3 go to the owner if there is one; other notices, and those of a button
  // without an owner, take the base path.
  if (n && n->code == 3 && owner) return FOnotify(owner, n);
  return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n);
}
}  // namespace lrbutton

void GiveLabelTarget(UIObject* o, UIObject* label, bool force) {
  if (!label) return;
  char name[257] = {}, target[257] = {};
  UIOgetName(o, name);
  // The target is stored by name, so a button without a name cannot be one.
  if (!name[0]) return;
  if (!force && UIOgetProperty(label, kPRidHotKeyTarget, target) == 0 && target[0]) return;
  UIOputProperty(label, kPRidHotKeyTarget, name);
}

void setupButton(UIClassInfo* c) {
  c->objectSize = sizeof(FormButton);
  // Must agree with buttonLoad, which reads the label from version 2 and the style from version 3;
  // a new field in the record needs a new version.
  c->version = 3;
  c->oldestVersion = 1;
  c->minReader = 3;
  c->properties = lrbutton::gButtonProperties;
  c->propertyCount = int(std::size(lrbutton::gButtonProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrbutton::buttonCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrbutton::buttonDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrbutton::buttonLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(lrbutton::buttonResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrbutton::buttonSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrbutton::buttonClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrbutton::buttonDraw);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrbutton::buttonPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrbutton::buttonGet);
  c->ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(lrbutton::buttonModeChange);
  c->ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(lrbutton::buttonInsertChild);
  c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(lrbutton::buttonNotify);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(lrbutton::buttonBoundsChanged);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(lrbutton::buttonSetChildBounds);
  c->ops[kFOSlotHotKey] = reinterpret_cast<UIOpSlot>(lrbutton::buttonHotKey);
  // A button of a field copies the field prototype's; a button of its own the document's.
  c->ops[kFOSlotPrototype] = reinterpret_cast<UIOpSlot>(FFpartPrototype);
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(lrbutton::buttonNewBounds);
  FMsetClassEventHandler(kFMTypeButton, ButtonEvent);
  // Not built: the HTML output (the publishing work drives it).
}
}  // namespace layoutrt

using namespace layoutrt;

void FMsetFieldPartHooks(const FMfieldPartHooks* hooks) { lrbutton::gHooks = hooks; }
const FMfieldPartHooks* FMfieldPartHooksOf() { return lrbutton::gHooks; }

void ButtonToggle(UIObject* o) {
  FormButton* b = asButton(o);
  b->buttonState ^= kBtnOn;
  if (b->buttonType == kBtnPush)
    b->buttonState = (b->buttonState & kBtnOn) ? b->buttonState | kBtnPressed : b->buttonState & ~kBtnPressed;
  // Marks the button itself as modified; fieldModified tells the field separately.
  b->partState |= kFPModified;
  if (UIObject* field = lrbutton::fieldOf(o)) {
    lrbutton::fieldModified(field);
    // Only switching on clears the other radio buttons; switching one off leaves the group with
    // none on.
    if ((b->buttonState & kBtnOn) && inRadioDisplay(o))
      for (UIObject* c = static_cast<UIContainer*>(field)->first; c; c = c->next)
        if (c != o && isButton(c) && (asButton(c)->buttonState & kBtnOn)) {
          asButton(c)->buttonState &= ~kBtnOn;
          lrbutton::redraw(c);
        }
  }
  lrbutton::redraw(o);
}

void ButtonRelease(UIObject* o) {
  FormButton* b = asButton(o);
  // A free push button springs back, while one with an owner keeps its on state after release.
  if (b->buttonType == kBtnPush && !b->owner) b->buttonState &= ~kBtnOn;
  b->buttonState &= ~(kBtnPressed | kBtnTracking);
  lrbutton::redraw(o);
}

int ButtonPush(UIObject* o) {
  FormButton* b = asButton(o);
  // The on look is removed and repainted before the event runs, so that it does not linger during
  // a long method.
  if ((b->buttonState & kBtnTracking) && b->buttonType == kBtnPush && !lrbutton::fieldOf(o)) {
    b->buttonState &= ~kBtnOn;
    lrbutton::redraw(o);
  }
  int rc = 0;
  // A push made from within the button's own push event does not raise the event again and returns
  // 0.
  if (!b->pushGuard) {
    b->pushGuard = 1;
    kelBasicEvent event;
    NewBasicEvent(&event);
    event.target = UIOhandle(o);
    event.eventFlags = kEvfEngine;
    event.errorCode = 0;
    FMrunCalls().callMethod(o, kEvPushButton, &event);
    // The error code is read before the event is destructed.
    rc = event.errorCode;
    kelEventDestruct(&event);
    b->pushGuard = 0;
  }
  if (b->buttonState & kBtnPressed) ButtonRelease(o);
  b->buttonState &= ~kBtnTracking;
  return rc;
}

int ButtonGroupValue(UIObject* field, ValueProp* out) {
  NewValueProp(out);
  const std::uint32_t type =
      lrbutton::gHooks && lrbutton::gHooks->valueType ? lrbutton::gHooks->valueType(field) : kVTText;
  out->type = type;
  out->flags = kVPBlank;
  ValueProp* chosen = nullptr;
  const bool check = lrbutton::inCheckDisplay(field);
  for (UIObject* c = static_cast<UIContainer*>(field)->first; c; c = c->next) {
    if (!isButton(c)) continue;
    FormButton* b = asButton(c);
    if (check) {
      // In a check display the first button alone decides, and its off state has a value of its
      // own. In a radio display the first button that is on supplies the value.
      chosen = (b->buttonState & kBtnOn) ? &b->checkedValue : &b->uncheckedValue;
      break;
    }
    if (b->buttonState & kBtnOn) {
      chosen = &b->checkedValue;
      break;
    }
  }
  // Nothing chosen, or a blank choice, returns 0 with the blank value of the field's type prepared
  // above.
  if (!chosen || chosen->type == kVTNone || (chosen->flags & kVPEmpty)) return 0;
  UIManager* m = UIOmanager(field);
  ValueProp copy = *chosen;
  // The copy shares the button's text but gives up ownership, so the button remains the only one
  // to free it.
  copy.flags &= ~kVPOwns;
  NewValueProp(out);
  return ConvertValueProp(&copy, out, type,
                          lrbutton::gHooks && lrbutton::gHooks->format ? lrbutton::gHooks->format(field) : 0,
                          m ? m->window : nullptr);
}

int ButtonGroupCommit(UIObject* field) {
  // Returns 0 without doing anything unless the field reports a change and the hooks can store it.
  if (!lrbutton::gHooks || !lrbutton::gHooks->setValue || !lrbutton::gHooks->isModified ||
      !lrbutton::gHooks->isModified(field))
    return 0;
  ValueProp v;
  if (int rc = ButtonGroupValue(field, &v)) return rc;
  const int rc = lrbutton::gHooks->setValue(field, &v);
  FreeValueProp(&v);
  // The modified mark goes only after the value has been stored, so a failed commit can be tried
  // again.
  if (!rc && lrbutton::gHooks->setModified) lrbutton::gHooks->setModified(field, 0);
  return rc;
}

UIObject* ButtonGroupFindChecked(UIObject* field) {
  UIObject* first = nullptr;
  for (UIObject* c = static_cast<UIContainer*>(field)->first; c; c = c->next) {
    if (!isButton(c)) continue;
    // The first button that is on wins; otherwise the field's first button is returned, or null if
    // it has none.
    if (asButton(c)->buttonState & kBtnOn) return c;
    if (!first) first = c;
  }
  return first;
}
