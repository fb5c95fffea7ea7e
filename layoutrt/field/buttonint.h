// What the Button's sources share: the button of an object, its Field, whether it is one of a
// radio-button display, and a repaint.
#pragma once
#include "layoutrt/listbutton.h"

namespace layoutrt {
inline FormButton* asButton(UIObject* o) { return static_cast<FormButton*>(o); }
inline bool isButton(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeButton; }
inline UIObject* buttonField(UIObject* button) {
  UIObject* owner = static_cast<FormObj*>(button)->owner;
  return owner && owner->cls && owner->cls->key == kFMTypeField ? owner : nullptr;
}
// The field says whether it shows radio buttons; without the field's word, the button's own mark
// as a radio button of a field.
inline bool inRadioDisplay(UIObject* button) {
  UIObject* field = buttonField(button);
  if (!field) return false;
  const FMfieldPartHooks* h = FMfieldPartHooksOf();
  if (h && h->displayType) return h->displayType(field) == 3;
  return (static_cast<FormObj*>(button)->windowState & kBtnRadioOfField) != 0;
}
inline void repaint(UIObject* o) {
  if (UIManager* m = UIOmanager(o); m && m->window) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
}  // namespace layoutrt
