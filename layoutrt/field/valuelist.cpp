// Value lists of a Field's list-style displays: the list read back from the display's children
// (the List of combo and list displays, the Buttons of radio and check-box displays), radio
// buttons rebuilt for a new list, the buttons and the list following the field's value, and a
// list filled from a table column.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "layoutrt/data.h"
#include "layoutrt/listbutton.h"
#include "objsvc/props.h"
#include "fieldint.h"

namespace lrvaluelist {
constexpr int kCannotOpenTable = 33096;
constexpr int kFieldCombo = 1, kFieldList = 2, kFieldRadio = 3, kFieldCheck = 4;

bool isButton(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeButton; }
FormButton* asButton(UIObject* o) { return static_cast<FormButton*>(o); }
const FMfieldPartHooks* hooks() { return FMfieldPartHooksOf(); }
std::uint32_t formatOf(UIObject* field) { return hooks() && hooks()->format ? hooks()->format(field) : 0; }
std::vector<UIObject*> buttonsOf(UIObject* field) {
  std::vector<UIObject*> out;
  for (UIObject* c = static_cast<UIContainer*>(field)->first; c; c = c->next)
    if (isButton(c) && static_cast<FormObj*>(c)->owner == field) out.push_back(c);
  return out;
}
int asListKind(UIObject* list) { return static_cast<FormList*>(list)->listKind == kLstDropDown ? kFieldCombo : kFieldList; }
int displayOf(UIObject* field) {
  if (hooks() && hooks()->displayType) return hooks()->displayType(field);
  if (FFlistOf(field)) return asListKind(FFlistOf(field));
  for (UIObject* b : buttonsOf(field)) return asButton(b)->buttonType == kBtnCheckBox ? kFieldCheck : kFieldRadio;
  return 0;
}
void redraw(UIObject* o) {
  if (UIManager* m = UIOmanager(o); m && m->window) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
int textItem(ValueProp* v, const char* text) {
  NewValueProp(v);
  v->type = kVTText;
  char* copy = strdup(text);
  if (!copy) return kFMOutOfMemory;
  VPset(v, copy);
  v->flags = kVPOwns;
  return 0;
}
// Whether two values are equal after converting either to the other's type; a failed
// comparison leaves nothing of its own on the application's error stack.
bool sameValue(ValueProp* a, ValueProp* b, std::uint32_t format) {
  APInfo* app = AppGetInfo();
  const LONG before = app ? app->errorStack.count : 0;
  const bool equal = PRequalVPconvert(a, b, format) != 0;
  if (!equal && app)
    while (app->errorStack.count > before && PopErrorStack(app)) {
    }
  return equal;
}
// The room a field's button keeps to the right of its label.
constexpr std::int32_t kButtonMargin = 100;
bool inDesign(UIObject* field) {
  const FormMgr* f = FMrecord(UIOmanager(field));
  return f && (f->documentFlags & kFMDocDesign);
}
void place(UIObject* field, UIObject* o, std::int32_t top) {
  LongRect r{o->left, top, o->left + o->width, top + o->height};
  if (o->container != field) UICinsertChild(field, o, 1, nullptr, 0);
  UIop<UICsetChildBoundsOp>(field, kSlotSetChildBounds)(field, o, &r);
  o->top = top;
}
void discard(UIObject* field, UIObject* o) {
  if (o->container == field) UICinsertChild(field, o, 0, nullptr, 0);
  UIOdestroy(o);
}
}  // namespace lrvaluelist

int FCcontrolsList(UIObject* field, PRlistValue* out) {
  *out = PRlistValue{};
  NewValueProp(&out->currentCopy);
  if (!field) return kFMInternal;
  const int type = lrvaluelist::displayOf(field);
  if (type == lrvaluelist::kFieldCombo || type == lrvaluelist::kFieldList) {
    UIObject* list = FFlistOf(field);
    if (!list) return kFMInternal;
    return PRcloneListProp(out, &static_cast<FormList*>(list)->items);
  }
  std::vector<ValueProp*> values;
  if (type == lrvaluelist::kFieldRadio) {
    for (UIObject* b : lrvaluelist::buttonsOf(field)) values.push_back(&lrvaluelist::asButton(b)->checkedValue);
  } else if (type == lrvaluelist::kFieldCheck) {
    std::vector<UIObject*> all = lrvaluelist::buttonsOf(field);
    if (!all.empty()) {
      values.push_back(&lrvaluelist::asButton(all[0])->uncheckedValue);
      values.push_back(&lrvaluelist::asButton(all[0])->checkedValue);
    }
  }
  if (values.empty()) return 0;
  out->items = static_cast<ValueProp*>(std::calloc(values.size(), sizeof(ValueProp)));
  if (!out->items) return kFMOutOfMemory;
  for (std::size_t i = 0; i < values.size(); ++i) {
    NewValueProp(&out->items[i]);
    if (int rc = PRcloneValueProp(&out->items[i], values[i])) {
      out->count = std::uint32_t(i);
      PRfreeListProp(out);
      return rc == kFMOutOfMemory ? rc : kFMOutOfMemory;
    }
  }
  out->count = std::uint32_t(values.size());
  return 0;
}

int FFbuildRadioButtons(UIObject* field, PRlistValue* list) {
  if (!field || !list) return kFMInternal;
  const std::uint32_t format = lrvaluelist::formatOf(field);
  std::vector<UIObject*> old = lrvaluelist::buttonsOf(field);
  std::vector<std::int32_t> oldTops;
  for (UIObject* b : old) oldTops.push_back(b->top);
  // Each old button whose value comes again, at or after the place reached, stays for that place.
  std::vector<UIObject*> kept(list->count, nullptr);
  UIObject* templateButton = nullptr;
  std::uint32_t position = 0;
  for (UIObject* b : old) {
    bool stays = false;
    for (std::uint32_t j = position; j < list->count; ++j)
      if (lrvaluelist::sameValue(&lrvaluelist::asButton(b)->checkedValue, &list->items[j], format)) {
        kept[j] = b;
        position = j + 1;
        stays = true;
        break;
      }
    if (stays) {
      UICinsertChild(field, b, 0, nullptr, 0);
    } else if (!templateButton) {
      templateButton = b;
      UICinsertChild(field, b, 0, nullptr, 0);
    } else {
      lrvaluelist::discard(field, b);
    }
  }
  if (!templateButton) {
    for (UIObject* b : kept)
      if (b) {
        templateButton = b;
        break;
      }
  }
  const bool madeNow = !templateButton && FFmakeButton(field, &templateButton, kBtnRadio) == 1;
  if (!templateButton) return kFMOutOfMemory;
  std::int32_t running = 100;
  bool placedNew = false;
  bool templateUsed = false;
  for (std::uint32_t i = 0; i < list->count; ++i) {
    UIObject* b = kept[i];
    std::int32_t top = running;
    if (b) {
      if (b == templateButton) templateUsed = true;
      if (!placedNew && i < oldTops.size()) top = oldTops[i];
    } else {
      b = UIop<UIOcloneOp>(templateButton, kSlotClone)(templateButton, 6, nullptr);
      if (!b) return kFMOutOfMemory;
      FormButton* nb = lrvaluelist::asButton(b);
      nb->owner = field;
      nb->buttonState &= ~kBtnOn;
      if (!(nb->objectFlags & kFOSharesValues)) FreeValueProp(&nb->checkedValue);
      nb->objectFlags &= ~kFOSharesValues;
      nb->checkedValue = list->items[i];
      NewValueProp(&list->items[i]);
      list->items[i].type = kVTText;
      list->items[i].flags = kVPBlank;
      NewValueProp(&nb->uncheckedValue);
      FFmakeButtonLabel(b);
      placedNew = true;
    }
    lrvaluelist::place(field, b, top);
    running = std::max(running, b->top + b->height + 100);
  }
  if (!templateUsed && (madeNow || templateButton->container != field))
    lrvaluelist::discard(field, templateButton);
  lrvaluelist::redraw(field);
  return 0;
}

namespace lrvaluelist {
// Checks exactly the buttons whose value equals the given one (none without a value).
void checkButtons(UIObject* field, ValueProp* value, bool redrawChanged) {
  const std::uint32_t format = formatOf(field);
  const bool present = value && !(value->flags & kVPEmpty) && value->type != kVTNone;
  for (UIObject* o : lrvaluelist::buttonsOf(field)) {
    FormButton* b = lrvaluelist::asButton(o);
    if (o->objectFlags & kUIODestroyed) continue;
    const bool on = present && lrvaluelist::sameValue(value, &b->checkedValue, format);
    const std::uint32_t was = b->buttonState;
    b->buttonState = on ? b->buttonState | kBtnOn : b->buttonState & ~kBtnOn;
    if (was != b->buttonState && redrawChanged) redraw(o);
  }
}
// The value the field shows, read as for its editor; false when there is none to show.
bool readShown(UIObject* field, ValueProp* value) {
  NewValueProp(value);
  FormField* f = FFfield(field);
  if (!f || inDesign(field)) return false;
  const std::uint32_t was = f->editorFlags & kFEReading;
  f->editorFlags |= kFEReading;
  const int rc = FFgetValue(f, value);
  f->editorFlags = (f->editorFlags & ~kFEReading) | was;
  return rc == 0;
}
}  // namespace lrvaluelist

int FFsyncButtonsTo(UIObject* field, ValueProp* value) {
  lrvaluelist::checkButtons(field, value, true);
  return 0;
}

int FFsyncButtons(UIObject* field, int redraw) {
  ValueProp value;
  const bool shown = lrvaluelist::readShown(field, &value);
  lrvaluelist::checkButtons(field, shown ? &value : nullptr, redraw != 0);
  FreeValueProp(&value);
  return 0;
}

UIObject* FFfindButton(UIObject* field, ValueProp* value, int which) {
  if (!field || !value) return nullptr;
  const std::uint32_t format = lrvaluelist::formatOf(field);
  for (UIObject* o : lrvaluelist::buttonsOf(field)) {
    FormButton* b = lrvaluelist::asButton(o);
    if (lrvaluelist::sameValue(which ? &b->uncheckedValue : &b->checkedValue, value, format)) return o;
  }
  return nullptr;
}

int FFmakeButton(UIObject* field, UIObject** out, std::uint8_t kind) {
  *out = nullptr;
  for (UIObject* b : lrvaluelist::buttonsOf(field))
    if (lrvaluelist::asButton(b)->buttonType == kind) {
      *out = b;
      return 0;
    }
  UIManager* m = UIOmanager(field);
  UIClassInfo* cls = FindUIClassInfo("Button");
  FormField* f = FFfield(field);
  const int shows = kind == kBtnRadio ? lrvaluelist::kFieldRadio : lrvaluelist::kFieldCheck;
  UIObject* o = m ? (f ? layoutrt::FFnewPart(f, m, cls, shows) : FMcreateObjectOfClass(m, cls)) : CreateObjectOfClass(0, cls);
  if (!o) return 0;
  FormButton* b = lrvaluelist::asButton(o);
  b->buttonType = kind;
  b->owner = field;
  b->formFlags |= kFONotCopyable;
  if (kind == kBtnRadio) {
    b->formFlags &= ~kFOTabStop;
    b->windowState |= kBtnRadioOfField;
  } else {
    b->formFlags &= ~(kFOTabStop | kFORemovable);
    b->windowState |= kBtnCheckOfField;
  }
  LongRect inner{0, 0, field->width, field->height};
  UIop<UICinnerRectOp>(field, kSlotInnerRect)(field, &inner);
  o->width = 1440;
  o->height = 360;
  o->left = std::max(0, inner.left);
  o->top = inner.top + 100;
  if (m && !b->label) {
    if (UIObject* l = FMcreateObjectOfClass(m, FMclassByName("Text"))) {
      l->left = 250;
      l->top = 50;
      l->width = 1140;
      l->height = 260;
      auto* part = static_cast<FormObj*>(l);
      part->state &= ~std::uint32_t(0x4);
      part->formFlags |= kFONotCopyable;
      part->owner = o;
      UICinsertChild(o, l, 1, nullptr, 0);
      b->label = l;
    }
  }
  *out = o;
  return 1;
}

void FFmakeButtonLabel(UIObject* button) {
  FormButton* b = lrvaluelist::asButton(button);
  UIObject* l = b->label;
  if (!l || l->container != button) return;
  auto* part = static_cast<FormObj*>(l);
  part->formFlags |= kFONotCopyable;
  part->owner = button;
  std::uint8_t sizing = 1;
  UIOputProperty(l, 90, &sizing);
  std::uint16_t wrap = 0;
  UIOputProperty(l, 131, &wrap);
  char text[256] = {};
  PRgetValueAsText(&b->checkedValue, text, sizeof text);
  const char* put = text;
  UIOputProperty(l, 188, &put);
  sizing = 0;
  UIOputProperty(l, 90, &sizing);
  button->width = std::max(button->width, l->left + l->width + lrvaluelist::kButtonMargin);
  button->height = std::max(button->height, l->top + l->height);
}

int FFselectListValue(UIObject* field, ValueProp* value) {
  UIObject* o = FFlistOf(field);
  if (!o || !value || (value->flags & kVPEmpty)) return 0;
  auto* l = static_cast<FormList*>(o);
  const std::uint32_t format = lrvaluelist::formatOf(field);
  std::uint32_t found = 0;
  for (std::uint32_t i = 0; i < l->items.count && !found; ++i)
    if (lrvaluelist::sameValue(&l->items.items[i], value, format)) found = i + 1;
  FormListSetSelection(o, found, 0);
  if (found) FormListScrollIntoView(o, found, 0, 0);
  lrvaluelist::redraw(field);
  return found ? 1 : 0;
}

int FFsyncList(UIObject* field) {
  ValueProp value;
  const bool shown = lrvaluelist::readShown(field, &value);
  const int found = shown ? FFselectListValue(field, &value) : 0;
  FreeValueProp(&value);
  return found;
}

int FFfillListFromTable(TableLink* link, std::uint16_t fieldNumber, PRlistValue* out, std::uint32_t format) {
  *out = PRlistValue{};
  NewValueProp(&out->currentCopy);
  if (!link || !link->cursor) return lrvaluelist::kCannotOpenTable;
  TableLink* clone = FMcreateClonedCursor(link, 266);
  if (!clone) return lrvaluelist::kCannotOpenTable;
  int rc = 0;
  const LONG count = FMnumberRecords(clone);
  if (count > kLstMaxItems) {
    rc = kLstTooManyItems;
  } else if (count > 0) {
    out->items = static_cast<ValueProp*>(std::calloc(std::size_t(count), sizeof(ValueProp)));
    if (!out->items) rc = kFMOutOfMemory;
    if (!rc) rc = FMmoveBOF(clone);
    for (LONG i = 0; !rc && i < count; ++i) {
      LONG moved = 0;
      rc = FMmoveRelative(clone, 1, &moved);
      if (rc) break;
      ValueProp v;
      NewValueProp(&v);
      rc = FMfieldGetValueProp(clone, fieldNumber, &v);
      if (rc) break;
      ValueProp* item = &out->items[i];
      if (v.type == kVTText) {
        *item = v;
      } else {
        NewValueProp(item);
        rc = ConvertValueProp(&v, item, kVTText, format, nullptr);
        FreeValueProp(&v);
        if (rc) break;
      }
      out->count = std::uint32_t(i + 1);
    }
  }
  TLfreeTableLink(clone);
  if (rc) PRfreeListProp(out);
  return rc;
}

int FFbuildCheckBox(UIObject* field, PRlistValue* list) {
  if (!field || !list || list->count < 2) return kFMInternal;
  UIObject* o = nullptr;
  const bool made = FFmakeButton(field, &o, kBtnCheckBox) == 1;
  if (!o) return kFMOutOfMemory;
  FormButton* b = lrvaluelist::asButton(o);
  const std::uint32_t format = lrvaluelist::formatOf(field);
  if (made || !lrvaluelist::sameValue(&b->checkedValue, &list->items[1], format)) {
    if (!(b->objectFlags & kFOSharesValues)) FreeValueProp(&b->checkedValue);
    NewValueProp(&b->checkedValue);
    PRcloneValueProp(&b->checkedValue, &list->items[1]);
    FFmakeButtonLabel(o);
  }
  if (made || !lrvaluelist::sameValue(&b->uncheckedValue, &list->items[0], format)) {
    if (!(b->objectFlags & kFOSharesValues)) FreeValueProp(&b->uncheckedValue);
    NewValueProp(&b->uncheckedValue);
    PRcloneValueProp(&b->uncheckedValue, &list->items[0]);
  }
  b->objectFlags &= ~kFOSharesValues;
  if (made) {
    LongRect inner{0, 0, field->width, field->height};
    UIop<UICinnerRectOp>(field, kSlotInnerRect)(field, &inner);
    o->left = std::max(0, inner.left);
    lrvaluelist::place(field, o, std::max(0, inner.top));
  }
  lrvaluelist::redraw(field);
  return 0;
}

namespace lrvaluelist {
// The List of a combo (drop-down) or list display, holding the list.
UIObject* makeList(UIObject* field, PRlistValue* list, bool dropDown) {
  UIManager* m = UIOmanager(field);
  UIClassInfo* cls = FindUIClassInfo("List");
  FormField* f = FFfield(field);
  const int shows = dropDown ? kFieldCombo : kFieldList;
  UIObject* o = m ? (f ? layoutrt::FFnewPart(f, m, cls, shows) : FMcreateObjectOfClass(m, cls)) : CreateObjectOfClass(0, cls);
  if (!o) return nullptr;
  auto* l = static_cast<FormList*>(o);
  l->owner = field;
  l->formFlags |= kFONotCopyable;
  l->listKind = dropDown ? kLstDropDown : kLstListBox;
  if (dropDown)
    l->scrollFlags = (l->scrollFlags & ~(kUICScrollsH | kUICScrollsV | kUICBarH | kUICBarV)) |
                     (kUICExtentIsInner | kUICExtentFromChildren);
  else
    l->scrollFlags &= ~(kUICExtentIsInner | kUICExtentFromChildren);
  UICinsertChild(field, o, 1, nullptr, 0);
  if (list && UIOputProperty(o, 4, list) != 0) {
    discard(field, o);
    return nullptr;
  }
  return o;
}
int buildList(UIObject* field, PRlistValue* list, bool dropDown) {
  UIObject* o = FFlistOf(field);
  if (!o) {
    if (!(o = makeList(field, list, dropDown))) return kFMOutOfMemory;
  } else if (list) {
    if (int rc = UIOputProperty(o, 4, list)) return rc;
  }
  FormListLayout(o, field);
  // A list box in a field that does not fit itself to its contents is kept inside the field.
  if (!dropDown && !(static_cast<FormObj*>(field)->formFlags & kFOSizeToFit)) {
    LongRect inner{0, 0, field->width, field->height};
    UIop<UICinnerRectOp>(field, kSlotInnerRect)(field, &inner);
    LongRect own{0, 0, 0, 0};
    UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &own);
    const std::int32_t half = own.left / 2;
    LongRect r{o->left, o->top, o->left + o->width, o->top + o->height};
    const std::int32_t dx = r.right > inner.right ? r.right - inner.right + half : 0;
    const std::int32_t dy = r.bottom > inner.bottom ? r.bottom - inner.bottom + half : 0;
    if (dx || dy) {
      r = LongRect{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
      UIop<UICsetChildBoundsOp>(field, kSlotSetChildBounds)(field, o, &r);
      o->left = r.left;
      o->top = r.top;
    }
  }
  redraw(field);
  return 0;
}
bool showsDropDown(UIObject* field) { return displayOf(field) == kFieldCombo; }
}  // namespace lrvaluelist

UIObject* FFmakeList(UIObject* field, PRlistValue* list) {
  return field ? lrvaluelist::makeList(field, list, lrvaluelist::showsDropDown(field)) : nullptr;
}

int FFbuildList(UIObject* field, PRlistValue* list) {
  return field ? lrvaluelist::buildList(field, list, lrvaluelist::showsDropDown(field)) : kFMInternal;
}

int FFbuildDisplayChildren(UIObject* field, int type, PRlistValue* list) {
  switch (type) {
    case lrvaluelist::kFieldRadio: return FFbuildRadioButtons(field, list);
    case lrvaluelist::kFieldCheck: return FFbuildCheckBox(field, list);
    case lrvaluelist::kFieldCombo:
    case lrvaluelist::kFieldList: return lrvaluelist::buildList(field, list, type == lrvaluelist::kFieldCombo);
    default: return 0;
  }
}
