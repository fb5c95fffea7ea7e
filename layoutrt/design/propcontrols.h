// The controls of the designer's property pages, as the page tables name them: the loading and
// change-detection patterns the controls share, the kinds of control a page item can be, and the
// makers of each group of controls (plain items, lists of choices and colours, the font lists).
#pragma once
#include <cstdint>
#include <cstring>

#include "propint.h"

namespace layoutrt::lrproppages {
constexpr int kShownText = 47;
constexpr std::uint32_t kRequestPrototype = 0x4;

inline std::int32_t int32Of(const void* buffer) {
  std::int32_t v = 0;
  std::memcpy(&v, buffer, sizeof v);
  return v;
}
inline void showItem(HWND page, int id, bool on) {
  if (HWND w = GetDlgItem(page, id)) ShowWindow(w, on ? SW_SHOW : SW_HIDE);
}
inline void enableItem(HWND page, int id, bool on) {
  if (HWND w = GetDlgItem(page, id)) EnableWindow(w, on ? TRUE : FALSE);
}
inline bool isChecked(HWND w) { return w && SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The loading pattern of the controls: nothing unless the control is to be reloaded; the item
// is filled while change notices are ignored, enabled when the property applies to the shown
// object, else disabled (or left as it was, for the kinds that keep it).
template <typename Show>
bool reload(PropControl* c, bool disableOnFailure, Show show) {
  if (!(c->flags & PropControl::kChanged)) return true;
  c->flags |= PropControl::kUpdating;
  alignas(8) std::uint8_t property[256] = {};
  const bool ok = c->GetPropertyValue(property);
  if (c->window) {
    if (ok) {
      show(property);
      EnableWindow(c->window, TRUE);
    } else if (disableOnFailure && !(c->flags & PropControl::kKeepEnabled)) {
      EnableWindow(c->window, FALSE);
    }
  }
  c->flags &= ~(PropControl::kUpdating | PropControl::kChanged);
  return ok;
}

// The change-detection pattern: the property and the item read, and the control changed when
// both read and differ.
template <typename Differs>
void compare(PropControl* c, Differs differs) {
  alignas(8) std::uint8_t property[256] = {};
  const bool read = c->GetPropertyValue(property) && c->ReadControl();
  c->SetChanged(read && differs(property));
  if (c->flags & PropControl::kChanged) c->Changed();
}

enum Kind : std::uint8_t {
  kName, kCheck, kFlatLook, kGateCheck, kFlagCheck, kFontEffect, kInteger, kMeasure, kRadio, kButtonTypeRadio,
  kAlignRadio, kGateRadio, kFormatKind, kChoiceList, kLineStyleList, kPatternList, kFrameStyleList, kThickness,
  kFormatList, kColor, kFontFace, kFontStyle, kFontSize, kFontScript, kPicture, kDisplayType, kNextTab
};
// One control of a page: its dialog item, its kind, the property key, the kind's value (a radio
// button's value, a bit, a format kind), the item of its partner and the name of its choice table.
struct PageItem {
  int id;
  Kind kind;
  std::uint32_t key;
  std::int32_t value;
  int partner;
  const char* table;
};

// The makers of the controls of a page item, each for its own kinds (null for another kind):
// texts, names, checks, numbers, lengths and radio buttons; choice and style lists, line widths,
// format kinds and lists, colours; the font lists. partner is the item's partner control.
PropControl* makePlainControl(PropPage* p, const PageItem& item, PropControl* partner);
PropControl* makeChoiceControl(PropPage* p, const PageItem& item, PropControl* partner);
PropControl* makeFontControl(PropPage* p, const PageItem& item, PropControl* partner);
// The Font page's record, which keeps the design context and the shown object's font.
PropPage* makeFontPage(HWND window, PropSheet* sheet, DLGPROC procedure);
// The colour list's "Add custom colour": false when the control is no colour list.
bool addCustomColour(PropControl* c);
// A new format of the data type chosen on the format page, made with the format dialog, becomes
// the page's value.
void addNewFormat(HWND window, PropPage* p);
}  // namespace layoutrt::lrproppages
