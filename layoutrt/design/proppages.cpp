// The pages of the designer's property sheets and the controls that bind their dialog items to
// the properties of the shown object: texts and names, check boxes (plain, flag bits, gates),
// whole numbers and lengths, radio buttons (plain, button type, alignment, gates), choice lists,
// line widths and the format kinds with their list. Each page is a table of its controls; one
// procedure per page row makes them when the page dialog starts and hands the rest to the common
// page procedure.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "coresvc/appinfo.h"
#include "coresvc/appstate.h"
#include "coresvc/colour.h"
#include "coresvc/drawprim.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/fonts.h"
#include "coresvc/startup.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "layoutrt/runmode.h"
#include "objsvc/props.h"
#include "propint.h"
#include "layoutrt/textfmt.h"

namespace layoutrt {
namespace lrproppages {
// The index at which shown text is cut: at most 47 characters appear, and the prototype's buffer
// has one byte more for the terminator.
constexpr int kShownText = 47;
// The bit of the sheet's request flags that TextControl tests to show a prototype's class in place
// of a name.
constexpr std::uint32_t kRequestPrototype = 0x4;

// Copies the first four bytes, since the value buffers are plain bytes. Shorter properties read
// correctly because GetPropertyValue zeroes the buffer first: a one-byte 3 gives 3.
std::int32_t int32Of(const void* buffer) {
  std::int32_t v = 0;
  std::memcpy(&v, buffer, sizeof v);
  return v;
}
// A dialog without the item is passed over, so code shared by several pages may name items that
// some of them lack.
void showItem(HWND page, int id, bool on) {
  if (HWND w = GetDlgItem(page, id)) ShowWindow(w, on ? SW_SHOW : SW_HIDE);
}
void enableItem(HWND page, int id, bool on) {
  if (HWND w = GetDlgItem(page, id)) EnableWindow(w, on ? TRUE : FALSE);
}
// A missing window counts as unchecked, so callers can pass the result of GetDlgItem directly.
bool isChecked(HWND w) { return w && SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The loading pattern of the controls: nothing unless the control is to be reloaded; the item
// is filled while change notices are ignored, enabled when the property applies to the shown
// object, else disabled (or left as it was, for the kinds that keep it).
template <typename Show>
bool reload(PropControl* c, bool disableOnFailure, Show show) {
  if (!(c->flags & PropControl::kChanged)) return true;
  // Filling an edit makes Windows send its change notice at once, from inside the call. The flag
  // is what lets OnCommand tell this filling from typing by the user.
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
  // Both flags are dropped even when the property could not be read, so a failed reload is not
  // tried again until something calls SetChanged(true).
  c->flags &= ~(PropControl::kUpdating | PropControl::kChanged);
  return ok;
}

// The change-detection pattern: the property and the item read, and the control changed when
// both read and differ.
template <typename Differs>
void compare(PropControl* c, Differs differs) {
  // Returning to the stored value makes a control unchanged again: with a property of 2, choosing
  // 3 marks it and choosing 2 unmarks it. When the property or the item cannot be read, the
  // control counts as unchanged and Apply writes nothing.
  alignas(8) std::uint8_t property[256] = {};
  // The order matters to callers: if the property cannot be read, ReadControl is not run and the
  // control's value keeps its earlier content.
  const bool read = c->GetPropertyValue(property) && c->ReadControl();
  c->SetChanged(read && differs(property));
  if (c->flags & PropControl::kChanged) c->Changed();
}

// An edit bound to a text property.
class TextControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool ReadControl() override {
    std::memset(value, 0, sizeof value);
    // The limit includes the terminator, so at most 254 characters are taken, and the zeroed
    // buffer ends the text in every case.
    if (window) GetWindowTextA(window, reinterpret_cast<char*>(value), 255);
    return true;
  }
  void OnCommand(int code) override {
    // The focus test keeps out changes the program makes itself; an edit counts as typed into when
    // it holds the focus.
    if (code != EN_CHANGE || (flags & kUpdating) || !window || GetFocus() != window) return;
    // Unlike the other kinds, text is not compared with the property: any typing marks the control
    // changed, even if the old text is typed again.
    SetChanged(ReadControl());
    if (flags & kChanged) Changed();
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    PropSheet* sheet = page->sheet;
    if (sheet && (sheet->requestFlags & kRequestPrototype) && sheet->object) {
      // A prototype shows its class, not a name of its own, and cannot be renamed.
      flags |= kUpdating;
      const UIClassInfo* cls = sheet->object->cls;
      // The display name is preferred, the class name replaces an empty or missing one, and with
      // neither the text is formatted with an empty name.
      const char* name = cls->displayName && cls->displayName[0] ? cls->displayName : cls->className;
      char format[32] = {}, text[kShownText + 1] = {};
      loadText(4823, format, sizeof format);
      // The built-in format steps in when the text resource cannot be loaded.
      std::snprintf(text, sizeof text, format[0] ? format : "PROTO:%s", name ? name : "");
      if (window) {
        SetWindowTextA(window, text);
        EnableWindow(window, FALSE);
      }
      flags &= ~(kUpdating | kChanged);
      return true;
    }
    // A text property that cannot be read leaves the edit enabled and its text as it was.
    return reload(this, false, [&](std::uint8_t* text) {
      text[kShownText] = 0;
      SetWindowTextA(window, reinterpret_cast<char*>(text));
    });
  }
};

// The name of an object: legal characters and unique in its container.
class NameControl : public TextControl {
 public:
  using TextControl::TextControl;
  // Checks the text held in value, not the window, so the edit must have been read before. The
  // legality of the name comes first; uniqueness is asked about just for a legal one.
  bool Validate() override {
    const char* name = reinterpret_cast<const char*>(value);
    unsigned problem = 0;
    if (!UIOisLegalName(name)) {
      problem = 28293;
    } else if (PropSheet* sheet = page->sheet; sheet && sheet->object) {
      UIObject* o = sheet->object;
      // An object flagged as a manager is treated as having no container, and without a container
      // there are no siblings whose names could clash.
      UIObject* container = (o->objectFlags & kUIOManager) ? nullptr : o->container;
      if (container && !UICisUniqueName(container, o, name)) problem = 28266;
    }
    if (!problem) return true;
    char text[256] = {};
    loadText(problem, text, sizeof text);
    MessageBoxA(pageWindow, text, nullptr, MB_OK);
    return false;
  }
};

// A check box bound to a logical property.
class CheckControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool ReadControl() override {
    // A disabled box has no value to offer. Inside compare this makes the control unchanged, so a
    // property that does not apply to the object is not written.
    if (!window || !IsWindowEnabled(window)) return false;
    const std::int32_t on = isChecked(window) ? 1 : 0;
    std::memcpy(value, &on, sizeof on);
    return true;
  }
  void OnCommand(int code) override {
    if (code != BN_CLICKED || (flags & kUpdating)) return;
    // Both sides are reduced to zero or not zero before comparing: a stored 5 and a checked box,
    // which reads as 1, are the same state.
    compare(this, [&](const std::uint8_t* p) { return (int32Of(p) != 0) != (int32Of(value) != 0); });
    Follow(int32Of(value));
  }
  bool Refresh() override {
    // The start value tells whether the filling step ran. When reload had nothing to do or could
    // not read the property, it stays -1 and the neighbours are left alone.
    std::int32_t shown = -1;
    const bool ok = reload(this, true, [&](const std::uint8_t* p) {
      shown = int32Of(p);
      SendMessageA(window, BM_SETCHECK, shown ? BST_CHECKED : BST_UNCHECKED, 0);
    });
    if (shown != -1) Follow(shown);
    return ok;
  }
  // What the box's neighbours do when it is loaded or clicked.
  virtual void Follow(std::int32_t) {}
};

// The flat look of buttons: the style radios apply only to buttons without it.
class FlatLookControl : public CheckControl {
 public:
  using CheckControl::CheckControl;
  // Runs after loading as well as after a click, so the two style radios follow the box from the
  // start. On a dialog without those items the calls do nothing.
  void Follow(std::int32_t on) override {
    enableItem(pageWindow, 3148, on == 0);
    enableItem(pageWindow, 3149, on == 0);
  }
};

// A box that only clears its property (the next tab stop): a checked box leaves the choice to
// its partner list, which it enables.
class GateCheckControl : public CheckControl {
 public:
  // The partner has to come earlier in the page's table, because makeControl looks it up among the
  // controls already made.
  GateCheckControl(PropPage* p, int id, std::uint32_t key, PropControl* gate) : CheckControl(p, id, key), partner(gate) {}
  void OnCommand(int code) override {
    CheckControl::OnCommand(code);
    // The partner follows just a click that differs from the property; clicking back to the stored
    // state leaves its enabling as it is.
    if ((flags & kChanged) && partner && partner->window) EnableWindow(partner->window, int32Of(value) ? TRUE : FALSE);
  }
  bool Apply() override {
    // The box and its list share one property key. Unchecked, the box writes zero; checked, it
    // writes nothing and leaves the write to the list. Writing the 1 of a checked box would put it
    // where the list puts an object handle.
    if ((flags & kChanged) && int32Of(value) == 0) PutPropertyValue(value);
    return true;
  }
  // Loading the box must not touch the partner, whose enabling is settled by its own Refresh.
  void Follow(std::int32_t) override {}
  PropControl* partner;
};

// A check box for one bit of a whole-number property.
class FlagCheckControl : public PropControl {
 public:
  // The control's value holds either the whole mask or 0, so several boxes can share one property,
  // each with a mask of its own.
  FlagCheckControl(PropPage* p, int id, std::uint32_t key, std::uint32_t bits) : PropControl(p, id, key), mask(bits) {}
  bool ReadControl() override {
    if (!window || !IsWindowEnabled(window)) return false;
    const std::uint32_t v = isChecked(window) ? mask : 0;
    std::memcpy(value, &v, sizeof v);
    return true;
  }
  void OnCommand(int code) override {
    if (code != BN_CLICKED || (flags & kUpdating)) return;
    // Just the masked bits are compared; a difference in another box's bit does not mark this one.
    compare(this, [&](const std::uint8_t* p) { return (std::uint32_t(int32Of(value)) & mask) != (std::uint32_t(int32Of(p)) & mask); });
  }
  bool Refresh() override {
    return reload(this, true, [&](const std::uint8_t* p) {
      SendMessageA(window, BM_SETCHECK, (std::uint32_t(int32Of(p)) & mask) ? BST_CHECKED : BST_UNCHECKED, 0);
    });
  }
  bool Apply() override {
    if (!(flags & kChanged)) return true;
    alignas(8) std::uint8_t property[256] = {};
    // The property is read again at the moment of writing so that the other bits survive. With
    // 0x300 stored and the box for 0x100 unchecked, 0x300 without the mask is 0x200, and adding 0
    // writes 0x200. A second box applied later starts from that result.
    std::uint32_t now = GetPropertyValue(property) ? std::uint32_t(int32Of(property)) & ~mask : 0;
    now |= std::uint32_t(int32Of(value));
    std::memcpy(property, &now, sizeof now);
    PutPropertyValue(property);
    return true;
  }
  std::uint32_t mask;
};

// A font style bit: the property takes a request to set (0x100) or clear (0x200) that bit.
class FontEffectControl : public PropControl {
 public:
  // What this control reads from its box is a request and what it reads from the object is a set
  // of style bits, so the two cannot be compared directly.
  FontEffectControl(PropPage* p, int id, std::uint32_t key, std::uint32_t bit) : PropControl(p, id, key), mask(bit) {}
  bool ReadControl() override {
    if (!window || !IsWindowEnabled(window)) return false;
    // For bit 8 a checked box gives 0x108 and an unchecked one 0x208. The object changes that bit
    // alone, so the page's other style controls are not overwritten.
    const std::uint32_t request = mask | (isChecked(window) ? 0x100u : 0x200u);
    std::memcpy(value, &request, sizeof request);
    return true;
  }
  void OnCommand(int code) override {
    if (code != BN_CLICKED || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) {
      // A request to set is a change when the bit is missing, and a request to clear when it is
      // there. With 0x108 requested and 0x0002 stored, bit 8 is missing, so the control is
      // changed; with 0x000A stored it is not.
      const std::uint32_t request = std::uint32_t(int32Of(value)), now = std::uint32_t(int32Of(p)) & 0xFFFF;
      return (request & 0x100) ? (now & mask) == 0 : (now & mask) != 0;
    });
  }
  bool Refresh() override {
    return reload(this, true, [&](const std::uint8_t* p) {
      SendMessageA(window, BM_SETCHECK, (std::uint32_t(int32Of(p)) & mask) ? BST_CHECKED : BST_UNCHECKED, 0);
    });
  }
  std::uint32_t mask;
};

// An edit for a whole number, shown in the default integer format.
class IntegerControl : public PropControl {
 public:
  using PropControl::PropControl;
  // Text that does not parse makes this fail, and compare then leaves the control unchanged:
  // half-typed input is neither reported nor written.
  bool ReadControl() override {
    char text[49] = {};
    if (window) GetWindowTextA(window, text, sizeof text);
    return Parse(text);
  }
  void OnCommand(int code) override {
    if (code != EN_CHANGE || (flags & kUpdating) || !window || GetFocus() != window) return;
    compare(this, [&](const std::uint8_t* p) { return int32Of(p) != int32Of(value); });
  }
  bool Refresh() override {
    return reload(this, false, [&](const std::uint8_t* p) {
      char text[256] = {};
      Format(int32Of(p), text);
      SetWindowTextA(window, text);
    });
  }
  // Parse and Format are each other's inverse and the one part a derived kind replaces; reading,
  // comparing and loading stay the same. Parse leaves value untouched when it fails.
  virtual bool Parse(const char* text) {
    WORD handle = 0;
    FmtGetDefFormat(FMT_SLOT_INTEGER, &handle);
    LONG v = 0;
    if (ParseLongInt(&v, nullptr, text, handle) != 0) return false;
    const std::int32_t n = std::int32_t(v);
    std::memcpy(value, &n, sizeof n);
    return true;
  }
  virtual void Format(std::int32_t v, char* text) {
    WORD handle = 0;
    FmtGetDefFormat(FMT_SLOT_INTEGER, &handle);
    FormatLongInt(text, nullptr, LONG(v), handle);
  }
};

// A length in twips, shown in inches or, when the document measures in centimetres, in those.
class MeasureControl : public IntegerControl {
 public:
  using IntegerControl::IntegerControl;
  // The text is taken in the shown unit and stored in twips, 1440 to the inch. In centimetres,
  // 2.54 becomes 1.0 inch and then 1440; in inches, 0.5 becomes 720. The conversion to a whole
  // number drops any fraction of a twip.
  bool Parse(const char* text) override {
    WORD handle = 0;
    FmtGetDefFormat(FMT_SLOT_NUMBER, &handle);
    double v = 0;
    if (ParseDouble(&v, nullptr, text, handle) != 0) return false;
    if (centimetres()) v /= 2.54;
    const std::int32_t twips = std::int32_t(v * 1440.0);
    std::memcpy(value, &twips, sizeof twips);
    return true;
  }
  // The way back from Parse: 720 twips are 0.5 inches, shown as 1.27 in a document that measures
  // in centimetres.
  void Format(std::int32_t v, char* text) override {
    WORD handle = 0;
    FmtGetDefFormat(FMT_SLOT_NUMBER, &handle);
    double shown = v / 1440.0;
    if (centimetres()) shown *= 2.54;
    FormatDouble(text, nullptr, shown, handle);
  }
  // Looked up at each use rather than kept, so a change of the document's unit takes effect at the
  // next load or read. Without a document record the unit is inches.
  bool centimetres() const {
    PropSheet* sheet = page->sheet;
    UIManager* m = sheet && sheet->object ? UIOmanager(sheet->object) : nullptr;
    const FormMgr* f = m ? FMrecord(m) : nullptr;
    return f && f->gridUnits == 2;
  }
};

// A radio button writing its own value into the property.
class RadioControl : public PropControl {
 public:
  // The button's value sits in the first four bytes of a zeroed buffer as large as value, so
  // ReadControl can copy the buffer whole.
  RadioControl(PropPage* p, int id, std::uint32_t key, std::int32_t v) : PropControl(p, id, key) {
    std::memcpy(buttonValue, &v, sizeof v);
  }
  // The one rule for whether a button stands for the property's value, used for loading and for
  // noticing a change, so a derived kind replaces both by overriding it.
  virtual bool Matches(std::int32_t property, std::int32_t button) { return property == button; }
  // An unchecked button reads as all zeros, which is also the value of a button for 0. Apply
  // therefore looks at the check mark itself and not at the value.
  bool ReadControl() override {
    std::memset(value, 0, sizeof value);
    if (isChecked(window)) std::memcpy(value, buttonValue, sizeof value);
    return true;
  }
  void OnCommand(int code) override {
    if (code != BN_CLICKED || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) { return !Matches(int32Of(p), int32Of(value)); });
    Follow(int32Of(value), true);
  }
  // Radio buttons reload whether or not they were changed.
  bool Refresh() override {
    // Each button of a group loads itself, and clicking one changes its neighbours without marking
    // them, so a plain reload by the changed flag would miss those.
    SetChanged(true);
    bool on = false;
    const bool ok = reload(this, true, [&](const std::uint8_t* p) {
      on = Matches(int32Of(p), int32Of(buttonValue));
      SendMessageA(window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    });
    // Curved lines carry no arrows: their end buttons stay off while Curved is chosen.
    if (ok && window && (id == 3286 || id == 3287 || id == 3298) && isChecked(GetDlgItem(pageWindow, 3285)))
      EnableWindow(window, FALSE);
    // Follow runs for each loaded button, chosen or not. The ones that are not chosen pass -1, and
    // a derived kind must decide what to do with that.
    if (ok) Follow(on ? int32Of(buttonValue) : -1, false);
    return ok;
  }
  bool Apply() override {
    // Several buttons of a group can carry the changed flag: after clicking the second and then
    // the third, both have it. The check mark picks the one that writes, so the group leaves a
    // single value.
    if ((flags & kChanged) && isChecked(window)) PutPropertyValue(value);
    return true;
  }
  // What the button's neighbours do after it is loaded (value -1 when it is not the chosen one)
  // or clicked.
  virtual void Follow(std::int32_t, bool) {}
  alignas(8) std::uint8_t buttonValue[256] = {};
};

// The type of a button: a push button may centre its label, the others have a style.
class ButtonTypeRadioControl : public RadioControl {
 public:
  using RadioControl::RadioControl;
  void Follow(std::int32_t type, bool clicked) override {
    // Just the chosen button may arrange the neighbours. Without this test the buttons loaded
    // after it would undo its choice.
    if (type < 0 || (clicked && !isChecked(window))) return;
    // Type 0 shows the centring box and hides the two style radios; any other type does the
    // reverse. The items are hidden, not disabled, so they can take the same place on the dialog.
    showItem(pageWindow, 3150, type == 0);
    showItem(pageWindow, 3148, type != 0);
    showItem(pageWindow, 3149, type != 0);
  }
};

// One axis of a combined alignment: the nine combined values 7-15 hold a horizontal and a
// vertical position, the buttons write a single one (0-2 across, 4-6 down).
class AlignRadioControl : public RadioControl {
 public:
  using RadioControl::RadioControl;
  // One combined value checks one button in each direction. For 12, button 1 matches because its
  // row is 9, 12, 15, and button 4 matches because its row is 10, 11, 12; the remaining four do
  // not hold 12.
  bool Matches(std::int32_t property, std::int32_t button) override {
    // An unchecked button reads as 0, which must not be looked up as if it were the button for 0.
    // A value other than the button's own is no match.
    if (button != int32Of(buttonValue)) return false;
    // Indexed by button value: rows 0 to 2 across, rows 4 to 6 down. Row 3 belongs to no button
    // and fills the gap with a number that no combined value has.
    static const std::int32_t kCombined[7][3] = {{7, 10, 13}, {9, 12, 15}, {8, 11, 14}, {-99, -99, -99},
                                                 {10, 11, 12}, {7, 8, 9},  {13, 14, 15}};
    if (button < 0 || button > 6) return false;
    for (std::int32_t v : kCombined[button])
      if (v == property) return true;
    return false;
  }
};

// A radio button that enables its partner box exactly while a button other than the one of its
// own state is chosen (the fill order gating "Variable height").
class GateRadioControl : public RadioControl {
 public:
  // Meant for a pair of buttons with the values 0 and 1, since Follow compares the check state,
  // also 0 or 1, with the button's value.
  GateRadioControl(PropPage* p, int id, std::uint32_t key, std::int32_t v, PropControl* gate)
      : RadioControl(p, id, key, v), partner(gate) {}
  void Follow(std::int32_t, bool) override {
    if (!partner) return;
    // Both buttons of the pair reach the same answer. With the 0 button chosen, its state 1
    // differs from 0 and the other's state 0 differs from 1, so the box is enabled. With the 1
    // button chosen, 0 equals 0 and 1 equals 1, so it is disabled.
    const std::int32_t state = isChecked(window) ? 1 : 0;
    if (state != int32Of(buttonValue)) {
      if (partner->window) EnableWindow(partner->window, TRUE);
      // Coming back into use, the box shows the object's own value again, since the other branch
      // unchecked it. Refresh disables it once more if the property cannot be read.
      partner->SetChanged(true);
      partner->Refresh();
    } else if (partner->window) {
      SendMessageA(partner->window, BM_SETCHECK, BST_UNCHECKED, 0);
      EnableWindow(partner->window, FALSE);
    }
  }
  PropControl* partner;
};

// The rows of a choice table that a list shows, in its order: every row to the end mark but the
// special ones.
int listedRows(const PRchoiceRow* table, const PRchoiceRow** out, int room) {
  // The end mark is a negative text id. The result counts all listed rows even when the array is
  // full, so callers must also stop at their room: with 70 rows and room for 64 it returns 70 and
  // fills 64.
  int n = 0;
  for (const PRchoiceRow* row = table; row && row->textId >= 0; ++row)
    if (!(row->flags & kPRRowHidden)) {
      if (out && n < room) out[n] = row;
      ++n;
    }
  return n;
}

// The pictures of the style lists: each item shows its line style, pattern, frame style or line
// width as the objects draw them, in the window's colours (the highlight's while chosen).
enum class Sample { kLine, kPattern, kFrame, kWidth };
void drawSample(const DRAWITEMSTRUCT* item, Sample kind, std::int32_t v) {
  // An empty list sends item number -1. A mere change of focus is not painted here, because
  // repainting the item would wipe out the focus rectangle.
  if (int(item->itemID) < 0 || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const DWORD back = COLOUR_SYSTEM(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const DWORD ink = COLOUR_SYSTEM(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  RECT r = item->rcItem;
  HBRUSH fill = CreateSolidBrush(UIresolveColour(back));
  FillRect(item->hDC, &r, fill);
  DeleteObject(fill);
  // The inset of four pixels keeps the picture inside the focus rectangle, which ChoiceListControl
  // draws three pixels in.
  InflateRect(&r, -4, -4);
  // An item too small for the inset shows its background alone.
  if (r.right <= r.left || r.bottom <= r.top) return;
  const int middle = (r.top + r.bottom) / 2;
  const POINT across[2] = {{r.left, middle}, {r.right, middle}};
  // Each case puts the row's value in the one place that its property varies and fixes the rest:
  // line and frame samples are one pixel wide, width samples use style 0.
  switch (kind) {
    case Sample::kLine: DrawPolyLine(item->hDC, across, 2, FrameRec{BYTE(v), ink, 1}); break;
    case Sample::kWidth: DrawPolyLine(item->hDC, across, 2, FrameRec{0, ink, SHORT(v)}); break;
    case Sample::kPattern: DrawBox(item->hDC, &r, back, ink, BYTE(v), FrameRec{0, ink, 1}); break;
    case Sample::kFrame: DrawBox(item->hDC, &r, back, 0, 0, FrameRec{BYTE(v), ink, 1}); break;
  }
}

// A list of the choices of a table, selected by the property's value.
class ChoiceListControl : public PropControl {
 public:
  ChoiceListControl(PropPage* p, int id, std::uint32_t key, const PRchoiceRow* rows) : PropControl(p, id, key), table(rows) {}
  // The list has to be filled before the base class loads it, because loading selects one of the
  // items.
  bool Activate() override {
    PRfillChoiceList(pageWindow, id, table);
    return PropControl::Activate();
  }
  bool ReadControl() override {
    // The selected position counts listed rows, so the list box must hold exactly the rows that
    // listedRows gives, in the same order. With no selection nothing is read and the control stays
    // unchanged.
    const PRchoiceRow* row = selectedRow();
    if (!row) return false;
    std::memset(value, 0, sizeof value);
    const std::int32_t v = std::int32_t(row->value);
    std::memcpy(value, &v, sizeof v);
    return true;
  }
  void OnCommand(int code) override {
    if (code != LBN_SELCHANGE || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) { return !same(p, std::int32_t(int32Of(value))); });
  }
  bool Refresh() override {
    // When no row has the property's value, the old selection stays. The current selection is
    // asked for first so that an unchanged one is not set again.
    return reload(this, true, [&](const std::uint8_t* p) {
      const PRchoiceRow* rows[64];
      const int n = listedRows(table, rows, 64);
      for (int i = 0; i < n && i < 64; ++i)
        if (same(p, std::int32_t(rows[i]->value))) {
          if (SendMessageA(window, LB_GETCURSEL, 0, 0) != i) SendMessageA(window, LB_SETCURSEL, WPARAM(i), 0);
          break;
        }
    });
  }
  void DrawItem(const DRAWITEMSTRUCT* item) override {
    if (sample && int(item->itemID) >= 0) drawSample(item, *sample, std::int32_t(item->itemData));
    // DrawFocusRect inverts pixels, so the same call draws the rectangle when the focus comes and
    // removes it when it goes. It may run just for the focus action; a call too many would leave
    // the rectangle the wrong way round.
    if (!gridFocus || item->itemAction != ODA_FOCUS || int(item->itemID) < 0) return;
    RECT r = item->rcItem;
    InflateRect(&r, -3, -3);
    DrawFocusRect(item->hDC, &r);
  }
  // The property's value compared over its size with a row's value.
  bool same(const std::uint8_t* property, std::int32_t rowValue) const {
    // The property's id is the low 16 bits of its key. A one-byte property is compared over one
    // byte, so whatever follows it does not matter; an unknown size or one above four bytes is
    // compared over the four bytes a row value has.
    std::uint32_t size = catalogSize(key & 0xFFFF);
    if (size == 0 || size > 4) size = 4;
    return std::memcmp(property, &rowValue, size) == 0;
  }
  // Gives null for no window, no selection or a position beyond the array of 64.
  const PRchoiceRow* selectedRow() const {
    if (!window) return nullptr;
    const LRESULT at = SendMessageA(window, LB_GETCURSEL, 0, 0);
    const PRchoiceRow* rows[64];
    const int n = listedRows(table, rows, 64);
    return at >= 0 && at < n && at < 64 ? rows[at] : nullptr;
  }
  const PRchoiceRow* table;
  // Whether DrawItem shows the focus itself; the grids of patterns and frame styles ask for it.
  bool gridFocus = false;
  // The picture its items show, for the owner-drawn style lists.
  std::optional<Sample> sample;
};

// Fits an owner-drawn list to whole items: rows high and columns wide.
void sizeListToGrid(HWND list, int rows, int columns) {
  // Trims the list so that no partly visible row or column is left. For a client area of 100 by
  // 130 with 7 rows and 2 columns, a column is 50 wide and a row 18 high, so the height becomes
  // 126. The list gets smaller or stays as it is.
  if (!list || rows <= 0 || columns <= 0) return;
  RECT client{}, frame{};
  GetClientRect(list, &client);
  GetWindowRect(list, &frame);
  // SetWindowPos takes the outer size, so the borders and scroll bars, the difference between
  // window and client area, are added back to the trimmed client size.
  const int frameX = (frame.right - frame.left) - client.right, frameY = (frame.bottom - frame.top) - client.bottom;
  int width = client.right;
  if (columns > 1) {
    const int column = client.right / columns;
    SendMessageA(list, LB_SETCOLUMNWIDTH, WPARAM(column), 0);
    width = columns * column;
  }
  const int height = rows * (client.bottom / rows);
  if (width < client.right || height < client.bottom)
    SetWindowPos(list, nullptr, 0, 0, width + frameX, height + frameY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The owner-drawn lists of line styles, patterns and frame styles, laid out as grids.
class GridListControl : public ChoiceListControl {
 public:
  // The numbers of rows and columns must fit the item height that measurePageItem works out for
  // the same dialog item.
  GridListControl(PropPage* p, int id, std::uint32_t key, const PRchoiceRow* rows, int down, int across, bool focus,
                  Sample picture)
      : ChoiceListControl(p, id, key, rows), gridRows(down), gridColumns(across) {
    gridFocus = focus;
    sample = picture;
  }
  bool Activate() override {
    sizeListToGrid(window, gridRows, gridColumns);
    return ChoiceListControl::Activate();
  }
  int gridRows, gridColumns;
};

// The frame styles: the dashed and dotted styles are drawn one pixel wide, so the thickness is
// locked at its first choice while one of them is chosen, and given back when another is.
class FrameStyleListControl : public GridListControl {
 public:
  FrameStyleListControl(PropPage* p, int id, std::uint32_t key, const PRchoiceRow* rows)
      : GridListControl(p, id, key, rows, 7, 2, true, Sample::kFrame) {}
  void OnCommand(int code) override {
    if (code != LBN_SELCHANGE) return;
    // The width chosen before the style changed is the one given back.
    HWND thickness = GetDlgItem(pageWindow, 3122);
    // Taken just while the style is unchanged. A second change of style would otherwise read the
    // box after it was forced to its first choice, and the user's width would be lost.
    if (!(flags & kChanged) && thickness) saved = std::int32_t(SendMessageA(thickness, CB_GETCURSEL, 0, 0));
    GridListControl::OnCommand(code);
    if (thickness) EnableWindow(thickness, TRUE);
    const std::int32_t style = int32Of(value);
    // The styles 1 to 4 are the ones that lock the width. With the fourth width chosen, picking
    // style 2 saves 3, moves the box to 0 and disables it.
    if (!(flags & kUpdating) && (flags & kChanged) && style >= 1 && style <= 4 && thickness) {
      if (saved != 0) SendMessageA(thickness, CB_SETCURSEL, 0, 0);
      EnableWindow(thickness, FALSE);
    }
  }
  bool Apply() override {
    if (HWND thickness = GetDlgItem(pageWindow, 3122); thickness && saved > 0) {
      // Setting the selection from code sends no CBN_SELCHANGE, so giving the old choice back does
      // not mark the thickness control as changed.
      SendMessageA(thickness, CB_SETCURSEL, WPARAM(saved), 0);
      EnableWindow(thickness, TRUE);
    }
    return GridListControl::Apply();
  }
  // A position in the thickness box, not a width; 0 means there is nothing to give back.
  std::int32_t saved = 0;
};

// The seven line widths: printer points on a printer design, one to seven pixels on the screen.
class ThicknessControl : public PropControl {
 public:
  // The device is asked for once, when the page is made. Without an object it is 0, which is
  // handled as the screen.
  ThicknessControl(PropPage* p, int id, std::uint32_t key) : PropControl(p, id, key) {
    UIObject* o = p->sheet ? p->sheet->object : nullptr;
    device = o ? FOBgetDevice(o) : 0;
  }
  // Widths are in twips. On the printer the third choice is 20, one point. On the screen choice i
  // is i + 1 pixels: at 96 dots per inch the first is 1440 / 96 = 15 and the third 45. The
  // division drops fractions, and Refresh finds a width by comparing with these same results.
  std::int16_t widthOf(int i) const {
    static const std::int16_t kPrinter[7] = {5, 10, 20, 40, 60, 120, 200};
    if (device == 2) return kPrinter[i];
    const int dpi = ScreenLogPixelsX ? ScreenLogPixelsX : 96;
    return std::int16_t((i + 1) * 1440 / dpi);
  }
  bool Activate() override {
    if (window) {
      SendMessageA(window, CB_RESETCONTENT, 0, 0);
      // The box is owner-drawn, so the number added becomes the item's data: the id of a text for
      // the printer, which DrawItem loads, or the width itself for the screen.
      for (int i = 0; i < 7; ++i)
        SendMessageA(window, CB_ADDSTRING, 0, device == 2 ? LPARAM(4320 + i) : LPARAM(std::uint16_t(widthOf(i))));
    }
    return PropControl::Activate();
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    if (at < 0 || at > 6) return false;
    std::memset(value, 0, sizeof value);
    const std::int16_t w = widthOf(int(at));
    std::memcpy(value, &w, sizeof w);
    return true;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    // The property is a 16-bit width, so two bytes are compared.
    compare(this, [&](const std::uint8_t* p) { return std::memcmp(p, value, 2) != 0; });
  }
  // A width that is none of the seven leaves the box on its earlier selection.
  bool Refresh() override {
    return reload(this, true, [&](const std::uint8_t* p) {
      std::int16_t now = 0;
      std::memcpy(&now, p, sizeof now);
      for (int i = 0; i < 7; ++i)
        if (widthOf(i) == now) {
          SendMessageA(window, CB_SETCURSEL, WPARAM(i), 0);
          break;
        }
    });
  }
  void DrawItem(const DRAWITEMSTRUCT* item) override {
    if (int(item->itemID) < 0) return;
    if (device == 2 && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
      char text[48] = {};
      loadText(unsigned(item->itemData), text, sizeof text);
      const bool selected = (item->itemState & ODS_SELECTED) != 0;
      // The device context belongs to the list box, so both colours are put back after the text is
      // drawn.
      const COLORREF oldText = SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      const COLORREF oldBack = SetBkColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      ExtTextOutA(item->hDC, item->rcItem.left + 2, item->rcItem.top, ETO_CLIPPED | ETO_OPAQUE, &item->rcItem, text,
                  UINT(std::strlen(text)), nullptr);
      SetTextColor(item->hDC, oldText);
      SetBkColor(item->hDC, oldBack);
    }
    // On the screen each width shows as a line of its pixels.
    if (device != 2) drawSample(item, Sample::kWidth, std::int32_t(item->itemID) + 1);
    // The focus rectangle is drawn last, over the text or line, and inverts the pixels under it.
    // On the screen it lies three pixels in, just outside the line sample.
    if (item->itemAction & ODA_FOCUS) {
      RECT r = item->rcItem;
      if (device != 2) InflateRect(&r, -3, -3);
      DrawFocusRect(item->hDC, &r);
    }
  }
  int device;
};

// A data-type radio of the Format page: it carries the format kind of its property; the list
// of format names fills its value.
class FormatKindControl : public PropControl {
 public:
  // The kind tells the format functions which sort of format names to list and look up; the
  // property key tells where the chosen format is stored.
  FormatKindControl(PropPage* p, int id, std::uint32_t key, int formatKind) : PropControl(p, id, key), kind(formatKind) {}
  void OnCommand(int code) override;
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    alignas(8) std::uint8_t property[256] = {};
    const bool ok = GetPropertyValue(property);
    if (window) {
      if (ok) {
        // The first kind the shown object has is the one chosen.
        bool any = false;
        // The kinds are the first five controls of the page, and they load in table order. The
        // first one whose property can be read finds nothing checked and checks itself; later ones
        // see it and stay unchecked.
        for (std::size_t i = 0; i < page->controls.size() && i < 5; ++i)
          if (page->controls[i] && isChecked(page->controls[i]->window)) any = true;
        if (!any) SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
      } else {
        // A kind the object does not have disappears from the page, leaving the kinds that apply.
        ShowWindow(window, SW_HIDE);
        EnableWindow(window, FALSE);
      }
    }
    flags &= ~(kUpdating | kChanged);
    return ok;
  }
  int kind;
};

// The names of the formats of the chosen kind.
class FormatListControl : public PropControl {
 public:
  using PropControl::PropControl;
  // The cast skips controls that are not format kinds, and null means no kind is checked.
  FormatKindControl* chosen() const {
    for (std::size_t i = 0; i < page->controls.size() && i < 5; ++i)
      if (auto* k = dynamic_cast<FormatKindControl*>(page->controls[i]); k && isChecked(k->window)) return k;
    return nullptr;
  }
  bool Activate() override {
    if (window) SendMessageA(window, LB_RESETCONTENT, 0, 0);
    radio = chosen();
    // Without a chosen kind there is nothing to list. The failure goes back to OnSetActive, which
    // then leaves the page uninitialised.
    if (!radio) return false;
    LONG position = 0, next = 0;
    listed = 1;
    // Each call hands back the position for the next one, and an empty name ends the list.
    for (;;) {
      char name[256] = {};
      FmtEnumPickList(&position, radio->kind, name, &next);
      if (!name[0]) break;
      if (window) SendMessageA(window, LB_ADDSTRING, 0, LPARAM(name));
      ++listed;
      position = next;
    }
    return PropControl::Activate();
  }
  // The property holds a format handle and the list holds names, so each name is turned into its
  // handle until one equals the stored handle. The property read is the chosen kind's, not the
  // list's own.
  bool Refresh() override {
    if (!(flags & kChanged) || !radio) return true;
    flags |= kUpdating;
    alignas(8) std::uint8_t property[256] = {};
    const bool ok = radio->GetPropertyValue(property);
    if (ok && window) {
      std::uint16_t now = 0;
      std::memcpy(&now, property, sizeof now);
      const LRESULT n = SendMessageA(window, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i) {
        char name[256] = {};
        SendMessageA(window, LB_GETTEXT, WPARAM(i), LPARAM(name));
        WORD handle = 0;
        if (FmtGetFormatOfName(name, radio->kind, &handle) && handle == now) {
          SendMessageA(window, LB_SETCURSEL, WPARAM(i), 0);
          break;
        }
      }
    }
    flags &= ~(kUpdating | kChanged);
    return ok;
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    if (at < 0 || !radio) return false;
    char name[256] = {};
    // LB_GETTEXT copies without a limit, so a name that would not fit the buffer with its
    // terminator is refused beforehand.
    if (SendMessageA(window, LB_GETTEXTLEN, WPARAM(at), 0) >= LRESULT(sizeof name)) return false;
    SendMessageA(window, LB_GETTEXT, WPARAM(at), LPARAM(name));
    // The handle goes into the radio's value, because the radio is the control with the right
    // property key. The list's own value is not used.
    std::memset(radio->value, 0, sizeof radio->value);
    WORD handle = 0;
    const bool isFormat = FmtGetFormatOfName(name, radio->kind, &handle) != 0;
    std::memcpy(radio->value, &handle, sizeof handle);
    return isFormat;
  }
  void OnCommand(int code) override {
    if (code != LBN_SELCHANGE || (flags & kUpdating) || !radio) return;
    alignas(8) std::uint8_t property[256] = {};
    const bool read = radio->GetPropertyValue(property) && ReadControl();
    SetChanged(read && std::memcmp(property, radio->value, 2) != 0);
    // Both controls carry the flag: the radio so that its Apply writes the format, the list so
    // that the page knows of a pending edit.
    radio->SetChanged((flags & kChanged) != 0);
    if (flags & kChanged) Changed();
  }
  // The chosen kind writes the format at Apply.
  bool Apply() override { return true; }
  // The kind the list was last filled for; null until the first successful Activate, and the other
  // methods do nothing without it.
  FormatKindControl* radio = nullptr;
  int listed = 0;
};

// Clicking a kind refills the list with its formats and selects the stored one. Nothing is marked
// for writing until a format is chosen from the list.
void FormatKindControl::OnCommand(int code) {
  if (code != BN_CLICKED || (flags & kUpdating)) return;
  if (PropControl* list = page->control(3256)) list->Activate();
}

// The colours of the colour lists: the 16 named colours of the colour table and its 8 custom
// slots, which every colour list and property menu of the process shares.
constexpr int kNamedColours = 16, kColourItems = 24;
// The rows belong to the shared table, so the pointer must not be freed, and a change of a custom
// slot shows up here at once.
const PRchoiceRow* colourRows() {
  // Item i is row i of the table after its special head.
  const PRchoiceRow* rows = PRchoiceTable("PRcolorValue");
  return rows ? rows + 1 : nullptr;
}
// Reads the table afresh at each call. The item must lie between 0 and 23, because the index is
// not checked here.
std::uint32_t colourAt(int item) {
  const PRchoiceRow* rows = colourRows();
  return rows ? std::uint32_t(rows[item].value) : 0;
}
// A system colour: bit 31 with bits 28 and 29 clear, its index in the low bits.
bool isSystemColour(std::uint32_t c) { return (c & 0x80000000u) && !(c & 0x30000000u); }
// 0x8000000F has bit 31 set and bits 28 and 29 clear, so it is system colour 15 and is looked up.
// 0xFF0000FF has all of them set, so it is a plain colour and shows as its low 24 bits.
COLORREF shownColour(std::uint32_t c) {
  return isSystemColour(c) ? GetSysColor(int(c & 0xFFFF)) : COLORREF(c & 0xFFFFFF);
}

// The names under which the colour list's window keeps its page dialog and its item number, from
// which tooltipRelay finds the control.
constexpr char kDialogProperty[] = "DIALOGHWND", kResourceProperty[] = "RESOURCEID";
LRESULT CALLBACK tooltipRelay(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// A grid of 24 colour swatches, 8 rows by 3 columns, with a tooltip naming the colour under
// the mouse and one naming the colour just chosen; choosing a colour clears the partner
// "Transparent" box.
class ColorControl : public PropControl {
 public:
  ColorControl(PropPage* p, int id, std::uint32_t key, PropControl* transparent)
      : PropControl(p, id, key), partner(transparent) {}
  // The tooltips are made when the page is first shown: a sheet makes all its pages, and most
  // are never looked at.
  void makeTooltips() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // Two windows, because a tooltip that follows the mouse and one placed by the program must be
    // switched on and off separately.
    for (HWND* tip : {&hover, &tracking}) {
      *tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, pageWindow, nullptr, instance, nullptr);
      if (*tip) SetWindowPos(*tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (hover && tracking && window) {
      // The inner call installs the relay and returns the old procedure, which the outer call
      // keeps in the list's user data. The relay passes messages on through it, so nothing else
      // may use the user data of this window.
      SetWindowLongPtrA(window, GWLP_USERDATA, SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(tooltipRelay)));
      SetPropA(window, kDialogProperty, pageWindow);
      // The item number is kept instead of a pointer to the control: the relay asks the page for
      // the control each time and gets null when it is no longer there.
      SetPropA(window, kResourceProperty, reinterpret_cast<HANDLE>(std::intptr_t(id)));
    }
  }
  // The control owns both tooltip windows; they stay null for a page that was not shown.
  ~ColorControl() override {
    if (hover) DestroyWindow(hover);
    if (tracking) DestroyWindow(tracking);
  }
  // The name of a colour item: its own for the named colours, the system colour's, or its red,
  // green and blue.
  static void tipText(int item, char* text, int size) {
    const std::uint32_t c = colourAt(item);
    text[0] = 0;
    // The first 16 items have names in the table, either as a label or as a text id. The custom
    // slots after them have none and are described by their colour.
    if (item < kNamedColours) {
      const PRchoiceRow* rows = colourRows();
      if (rows && rows[item].label) std::snprintf(text, std::size_t(size), "%s", rows[item].label);
      else if (rows) loadText(unsigned(rows[item].textId), text, size);
    } else if (isSystemColour(c)) {
      std::snprintf(text, std::size_t(size), "%s", GetSysColorString(int(c & 0x7FFFFFFF)));
    } else {
      // The lowest byte is red, so 0x804020 reads "32, 64, 128".
      std::snprintf(text, std::size_t(size), "%u, %u, %u", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                    unsigned((c >> 16) & 0xFF));
    }
  }
  // Serves for adding a tool and for changing its text, depending on the message. A tool is
  // identified by the list window and its id together, so both must be the same in each call about
  // one swatch.
  void tool(HWND tip, UINT message, int item, UINT toolFlags) {
    if (!tip || !window) return;
    char text[32] = {};
    tipText(item, text, sizeof text);
    TTTOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = toolFlags;
    info.hwnd = window;
    // Ids run from 1, one above the item number. stopTracking and OnCommand build them the same
    // way.
    info.uId = UINT_PTR(item + 1);
    info.hinst = GetModuleHandleA(nullptr);
    info.lpszText = text;
    SendMessageA(window, LB_GETITEMRECT, WPARAM(item), LPARAM(&info.rect));
    SendMessageA(tip, message, 0, LPARAM(&info));
  }
  bool Activate() override {
    // Activate runs again on later refills, and the tooltips and the relay must be set up just
    // once.
    if (!hover && !tracking) makeTooltips();
    if (window) {
      sizeListToGrid(window, 8, 3);
      SendMessageA(window, WM_SETREDRAW, FALSE, 0);
      SendMessageA(window, LB_RESETCONTENT, 0, 0);
      // The list is owner-drawn, so the colour takes the place of a string and comes back as the
      // item's data.
      for (int i = 0; i < kColourItems; ++i) SendMessageA(window, LB_ADDSTRING, 0, LPARAM(colourAt(i)));
      // The swatches were made anew, so their tools are registered again when next needed.
      toolsAdded = false;
      SendMessageA(window, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(window, nullptr, TRUE);
    }
    return PropControl::Activate();
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    if (at < 0) return false;
    std::memset(value, 0, sizeof value);
    // The mask keeps the 24 colour bits and the system colour bit: 0x8000000F stays as it is,
    // while the remaining bits of the top byte are dropped.
    const std::uint32_t c = std::uint32_t(SendMessageA(window, LB_GETITEMDATA, WPARAM(at), 0)) & 0x80FFFFFFu;
    std::memcpy(value, &c, sizeof c);
    return true;
  }
  bool Refresh() override {
    return reload(this, false, [&](const std::uint8_t* p) {
      const std::uint32_t c = std::uint32_t(int32Of(p));
      // The property may hold a transparent colour with a top byte of 0xFF, as Apply writes it.
      // 0xFF0000FF finds the swatch 0x0000FF through the second comparison, and a system colour
      // such as 0x8000000F through the first.
      for (int i = 0; i < kColourItems; ++i)
        if (colourAt(i) == (c & 0x80FFFFFFu) || colourAt(i) == (c & 0xFFFFFFu)) {
          selectIndex(i, false);
          break;
        }
    });
  }
  // The tooltips' tools, one for each swatch, are added when the mouse or a choice first needs
  // them.
  void addTools() {
    if (toolsAdded || !window) return;
    toolsAdded = true;
    // TTF_SUBCLASS lets the hover tooltip watch the list's mouse messages by itself; a TTF_TRACK
    // tool appears where and when the program says.
    for (int i = 0; i < kColourItems && i < SendMessageA(window, LB_GETCOUNT, 0, 0); ++i) {
      tool(hover, TTM_ADDTOOLA, i, TTF_SUBCLASS);
      tool(tracking, TTM_ADDTOOLA, i, TTF_TRACK);
    }
  }
  // The button for custom colours is brought up to date even when the selection stays the same, as
  // after the list was filled again.
  void selectIndex(int item, bool force) {
    if (force || SendMessageA(window, LB_GETCURSEL, 0, 0) != item) SendMessageA(window, LB_SETCURSEL, WPARAM(item), 0);
    updateCustomButton();
  }
  // "Add Custom Color..." applies to the custom slots only.
  void updateCustomButton() {
    // Items 16 to 23 are the custom slots. No selection gives -1, which disables the button too.
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    enableItem(pageWindow, 3112, at > 15);
  }
  // Hides the tooltip of the chosen swatch and gives the list back to the hover tooltip. The
  // tool's id comes from tracked, so the caller checks that it is not -1, and it is reset after
  // the message that needs it.
  void stopTracking() {
    TTTOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.uId = UINT_PTR(tracked + 1);
    SendMessageA(tracking, TTM_TRACKACTIVATE, FALSE, LPARAM(&info));
    SendMessageA(tracking, TTM_ACTIVATE, FALSE, 0);
    tracked = -1;
    SendMessageA(hover, TTM_ACTIVATE, TRUE, 0);
  }
  void OnCommand(int code) override {
    if (flags & kUpdating) return;
    // A tracking tooltip does not go away by itself, so it is taken down when the list loses the
    // focus.
    if (code == LBN_KILLFOCUS) {
      if (tracked >= 0) stopTracking();
      return;
    }
    if (code != LBN_SELCHANGE) return;
    alignas(8) std::uint8_t property[256] = {};
    // Choosing a swatch counts as a change whenever the property can be read, even if the colour
    // is the stored one, since the choice may also end transparency.
    SetChanged(GetPropertyValue(property) && ReadControl());
    updateCustomButton();
    const LRESULT at = SendMessageA(window, LB_GETCURSEL, 0, 0);
    if (at >= 0 && hover && tracking) {
      addTools();
      RECT r{};
      SendMessageA(window, LB_GETITEMRECT, WPARAM(at), LPARAM(&r));
      // The tooltip is placed four pixels inside the lower right corner of the swatch. Tracking
      // positions are in screen coordinates, hence the conversion.
      POINT corner{r.right - 4, r.bottom - 4};
      ClientToScreen(window, &corner);
      TTTOOLINFOA info{};
      info.cbSize = sizeof info;
      info.hwnd = window;
      // Moving from one swatch to another first hides the old tool; the first choice silences the
      // hover tooltip instead, so that the two are not shown together.
      if (tracked >= 0) {
        info.uId = UINT_PTR(tracked + 1);
        SendMessageA(tracking, TTM_TRACKACTIVATE, FALSE, LPARAM(&info));
      } else {
        SendMessageA(hover, TTM_ACTIVATE, FALSE, 0);
        SendMessageA(tracking, TTM_ACTIVATE, TRUE, 0);
      }
      tracked = int(at);
      info.uId = UINT_PTR(tracked + 1);
      SendMessageA(tracking, TTM_TRACKPOSITION, 0, MAKELPARAM(corner.x, corner.y));
      SendMessageA(tracking, TTM_TRACKACTIVATE, TRUE, LPARAM(&info));
    }
    if (flags & kChanged) {
      // A colour chosen is no longer transparent.
      if (partner && partner->window) {
        SendMessageA(partner->window, BM_SETCHECK, BST_UNCHECKED, 0);
        partner->OnCommand(BN_CLICKED);
      }
      Changed();
    }
  }
  void OnMouseMove(WPARAM, POINT at) override {
    addTools();
    // Windows also sends mouse moves when the pointer has not moved, for example after a window
    // appears beneath it. Comparing with the last position keeps the new tooltip from ending
    // itself that way.
    if (tracked >= 0 && !(flags & kUpdating) && (at.x != last.x || at.y != last.y)) stopTracking();
    last = at;
  }
  bool Apply() override {
    if ((flags & kChanged) && partner) {
      std::uint32_t c = std::uint32_t(int32Of(value));
      // The partner box decides the top byte. With 0x0000FF chosen, a checked box makes it
      // 0xFF0000FF and an unchecked one leaves 0x0000FF; a system colour keeps bit 31 in the
      // second case.
      c = isChecked(partner->window) ? c | 0xFF000000u : c & 0x80FFFFFFu;
      std::memcpy(value, &c, sizeof c);
    }
    return PropControl::Apply();
  }
  // The item's stored colour is compared with the shared table at each painting. This is how a
  // custom colour chosen in one list reaches the others: they pick it up when they are next drawn.
  void DrawItem(const DRAWITEMSTRUCT* item) override {
    if (int(item->itemID) < 0 || int(item->itemID) >= kColourItems || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
      return;
    RECT r = item->rcItem;
    UIdraw3dFrame(item->hDC, 10, &r, 1);
    const int at = int(item->itemID);
    std::uint32_t c = std::uint32_t(item->itemData);
    if (c != colourAt(at)) {
      // Another list changed this custom slot.
      c = colourAt(at);
      SendMessageA(window, LB_SETITEMDATA, WPARAM(at), LPARAM(c));
      if (toolsAdded) {
        tool(hover, TTM_UPDATETIPTEXTA, at, TTF_SUBCLASS);
        tool(tracking, TTM_UPDATETIPTEXTA, at, TTF_TRACK);
      }
    }
    if (item->itemState & ODS_SELECTED) {
      RECT mark = r;
      InflateRect(&mark, -1, -1);
      // The chosen swatch is framed in red, 0x0000FF as a colour value, or in cyan when the swatch
      // itself is red and the frame would not be seen.
      HBRUSH brush = CreateSolidBrush(shownColour(c) == 0x0000FF ? 0xFFFF00 : 0x0000FF);
      FrameRect(item->hDC, &mark, brush);
      DeleteObject(brush);
    }
    InflateRect(&r, -2, -2);
    UIpaintRect(item->hDC, &r, shownColour(c));
  }
  // A colour of the colour dialog for the chosen custom slot, shared with every colour list.
  void addCustomColour() {
    HWND sheetWindow = page->sheet ? page->sheet->hwnd : nullptr;
    // The sheet is disabled while the colour dialog is open, so its pages cannot be changed or
    // closed meanwhile. It is enabled again before the result is looked at, so that cancelling
    // also restores it.
    if (sheetWindow) EnableWindow(sheetWindow, FALSE);
    DWORD c = DWORD(std::uint32_t(int32Of(value)));
    const BOOL chosen = DLGrgbDialog(pageWindow, &c);
    if (sheetWindow) EnableWindow(sheetWindow, TRUE);
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    if (!chosen || at < 0) return;
    SendMessageA(window, LB_SETITEMDATA, WPARAM(at), LPARAM(c));
    const std::uint32_t v = std::uint32_t(c);
    std::memcpy(value, &v, sizeof v);
    // Every colour list shows it, and the desktop settings keep it.
    if (at >= kNamedColours) {
      PRsetCustomColor(int(at) - kNamedColours, v);
      DLGsaveCustomColor(GetParent(window), GetDlgCtrlID(window));
    }
    if (toolsAdded) {
      tool(hover, TTM_UPDATETIPTEXTA, int(at), TTF_SUBCLASS);
      tool(tracking, TTM_UPDATETIPTEXTA, int(at), TTF_TRACK);
    }
    InvalidateRect(window, nullptr, TRUE);
  }
  // The "Transparent" box, or null on pages where the colour has none; Apply then writes the
  // colour as ReadControl took it.
  PropControl* partner;
  // Both are created together by makeTooltips: hover names the swatch under the mouse, tracking
  // the one just chosen.
  HWND hover = nullptr, tracking = nullptr;
  // The item whose tracking tooltip is up, or -1 when the hover tooltip is in charge.
  int tracked = -1;
  POINT last{-1, -1};
  bool toolsAdded = false;
};

// The colour list's window procedure while it has tooltips: its mouse moves go to the control.
LRESULT CALLBACK tooltipRelay(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null just while the relay is being installed, before the user data is set; the default window
  // procedure answers then.
  const auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_USERDATA));
  if (message == WM_MOUSEMOVE) {
    HWND dialog = static_cast<HWND>(GetPropA(list, kDialogProperty));
    PropPage* p = dialog ? pageOf(dialog) : nullptr;
    const int id = int(reinterpret_cast<std::intptr_t>(GetPropA(list, kResourceProperty)));
    if (PropControl* c = p ? p->control(id) : nullptr) c->OnMouseMove(wParam, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
    // The move ends here: the list box's own procedure does not get it.
    return 1;
  }
  if (message == WM_DESTROY) {
    // The list gets its own procedure back and loses the two window properties before it goes. The
    // message itself still travels on below through the pointer read at the start.
    SetWindowLongPtrA(list, GWLP_WNDPROC, LONG_PTR(old));
    RemovePropA(list, kDialogProperty);
    RemovePropA(list, kResourceProperty);
  }
  return old ? CallWindowProcA(old, list, message, wParam, lParam) : DefWindowProcA(list, message, wParam, lParam);
}

// The Font page: the design context of the fonts (screen or printer) and the shown object's
// font, which the face list replaces as the user picks faces, and which the style, size and
// script lists follow.
class FontPage : public PropPage {
 public:
  using PropPage::PropPage;
  // The key of the whole font's handle, as opposed to the keys of its parts that the controls use.
  static constexpr std::uint32_t kFontHandle = PRcomponentCode(kPRidFont, kPRidFontHandle);
  // Context and font are read before the base class activates the controls, because those fill
  // their lists from both. Later activations keep the font that the user's picks have led to.
  bool OnSetActive(HWND sheetWindow) override {
    if (!(flags & kInitialised)) {
      context = fonSetDesignContext(nullptr, FON_QUERY_CONTEXT);
      readFont();
    }
    return PropPage::OnSetActive(sheetWindow);
  }
  LRESULT OnApply(bool closing) override {
    const LRESULT result = PropPage::OnApply(closing);
    // The apply changed the object's font, so the page takes the object's handle in place of the
    // derived one. The base call may have closed the sheet and cleared the pointer, hence the
    // test.
    if (sheet && !(sheet->mode & kSheetClosing)) readFont();
    return result;
  }
  // When the object has no font to give, or gives handle 0, the page keeps the font it has.
  void readFont() {
    UIObject* o = sheet ? sheet->object : nullptr;
    alignas(8) std::uint8_t buffer[256] = {};
    if (!o || UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kFontHandle, buffer) != 0) return;
    std::uint16_t handle = 0;
    std::memcpy(&handle, buffer, sizeof handle);
    if (handle) font = handle;
  }
  // The lists that follow the page's font fill again.
  void refill() {
    // Sizes, styles and scripts. The face list 3131 is left out, because it is the one that calls
    // this from its own Refresh and OnCommand.
    for (int id : {3133, 3132, 3136})
      if (PropControl* c = control(id)) c->Activate();
  }
  // The start value is the same one pageContext gives for a page that is not a font page.
  int context = 1;
  FontId font = 0;
};
FontPage* fontPageOf(PropPage* p) { return dynamic_cast<FontPage*>(p); }
// Font controls ask the page for its font at each use, so a newly derived font reaches all of them
// without being passed round. On another kind of page the answer is 0.
FontId pageFont(PropPage* p) {
  FontPage* f = fontPageOf(p);
  return f ? f->font : 0;
}
int pageContext(PropPage* p) {
  FontPage* f = fontPageOf(p);
  return f ? f->context : 1;
}
// Asks for the length first and makes room for the terminator, then cuts the string at the
// terminator. A missing window, a negative position or a failed query gives an empty string.
std::string comboText(HWND combo, LRESULT at) {
  const LRESULT n = combo && at >= 0 ? SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(at), 0) : -1;
  if (n < 0) return {};
  std::string text(std::size_t(n) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), LPARAM(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}
// The item whose text is exactly the text, or -1.
LRESULT findExact(HWND combo, const std::string& text) {
  // Compares in code because CB_FINDSTRINGEXACT ignores case, while this must find the same
  // letters in the same case.
  const LRESULT n = combo ? SendMessageA(combo, CB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < n; ++i)
    if (comboText(combo, i) == text) return i;
  return -1;
}
// Fills a combo box again from its names, keeping the chosen text (or its place) once the page
// has been shown.
template <typename Names>
void refillCombo(PropControl* c, Names names) {
  if (!c->window) return;
  // Before the page has been shown there is no choice worth keeping, and the control's own Refresh
  // selects the item.
  const bool shown = (c->page->flags & PropPage::kInitialised) != 0;
  // Position and text are read before the box is emptied. If the old text is in the new list it is
  // selected wherever it now stands; otherwise the old position is. A chosen "12" at position 4
  // falls back to position 4 when the new font has no 12.
  const LRESULT at = SendMessageA(c->window, CB_GETCURSEL, 0, 0);
  const std::string was = shown ? comboText(c->window, at) : std::string();
  SendMessageA(c->window, WM_SETREDRAW, FALSE, 0);
  SendMessageA(c->window, CB_RESETCONTENT, 0, 0);
  // The caller passes a function that is given the adding step, so each list can walk its own kind
  // of source without building a list of strings first.
  names([&](const char* name) { SendMessageA(c->window, CB_ADDSTRING, 0, LPARAM(name)); });
  if (shown) {
    const LRESULT again = findExact(c->window, was);
    SendMessageA(c->window, CB_SETCURSEL, WPARAM(again >= 0 ? again : at), 0);
  }
  SendMessageA(c->window, WM_SETREDRAW, TRUE, 0);
}

// The typefaces of the design context.
class FontFaceControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool Activate() override {
    if (window) {
      SendMessageA(window, WM_SETREDRAW, FALSE, 0);
      SendMessageA(window, CB_RESETCONTENT, 0, 0);
      FontFaceList list{};
      if (fonGetFaces(0, pageContext(page), &list) == 0)
        for (LONG i = 0; i < list.count && list.faces && list.faces[i].name; ++i) {
          // A sorted box may insert the name anywhere, so the item data goes to the position the
          // box returned, not to i.
          const LRESULT at = SendMessageA(window, CB_ADDSTRING, 0, LPARAM(list.faces[i].name));
          SendMessageA(window, CB_SETITEMDATA, WPARAM(at), LPARAM(i + 1));
        }
      SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    }
    return PropControl::Activate();
  }
  // The object's property comes first; when it cannot be read or is empty, the name of the page's
  // font stands in.
  std::string faceNameOf() {
    alignas(8) std::uint8_t text[256] = {};
    if (GetPropertyValue(text) && text[0]) return reinterpret_cast<char*>(text);
    const char* face = fonGetFaceName(pageFont(page));
    return face ? face : "";
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    // Real faces carry their number counted from 1 as item data, so an item with 0 is not taken as
    // a face.
    if (at < 0 || SendMessageA(window, CB_GETITEMDATA, WPARAM(at), 0) <= 0) return false;
    const std::string face = comboText(window, at);
    std::memset(value, 0, sizeof value);
    std::snprintf(reinterpret_cast<char*>(value), sizeof value, "%s", face.c_str());
    return true;
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    // In the middle of an apply the style and size may not be written yet, and rereading the font
    // now would refill their lists. FontPage::OnApply reads the font once all controls have
    // written.
    if (page->sheet && (page->sheet->mode & kSheetApplying)) {
      flags &= ~kChanged;
      return true;
    }
    if (FontPage* f = fontPageOf(page)) {
      f->readFont();
      f->refill();
    }
    flags |= kUpdating;
    const std::string face = faceNameOf();
    // An unknown face clears the selection, so the box does not show a face the object does not
    // have.
    if (window) SendMessageA(window, CB_SETCURSEL, WPARAM(face.empty() ? -1 : findExact(window, face)), 0);
    flags &= ~(kUpdating | kChanged);
    return true;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    SetChanged(ReadControl() && faceNameOf() != reinterpret_cast<const char*>(value));
    if (FontPage* f = fontPageOf(page)) {
      // The new face is put on the page's font at once, long before Apply, so that styles, sizes
      // and scripts offer what that face has. A result of 0 keeps the old font and lists.
      if (FontId derived = fonPutFaceName(f->font, reinterpret_cast<const char*>(value))) {
        f->font = derived;
        f->refill();
      }
    }
    if (flags & kChanged) Changed();
  }
};

// Regular, bold, italic and bold italic, as the page's font offers them.
class FontStyleControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool Activate() override {
    refillCombo(this, [&](auto add) {
      char names[4][32] = {};
      FontNameList list{0, names};
      fonGetAttributeList(pageFont(page), &list);
      for (LONG i = 0; i < list.count && i < 4; ++i) add(names[i]);
    });
    // Just the first filling loads the style from the object. Later fillings follow a new face,
    // and a reload then would replace the choice that refillCombo kept, so the base class's
    // Activate is not used.
    if (!(page->flags & PropPage::kInitialised)) {
      SetChanged(true);
      Refresh();
    }
    return true;
  }
  // The stored style bits, or those of the page's font when the property cannot be read.
  std::uint32_t attributes() {
    alignas(8) std::uint8_t p[256] = {};
    if (GetPropertyValue(p)) {
      std::uint16_t a = 0;
      std::memcpy(&a, p, sizeof a);
      return a;
    }
    return std::uint32_t(fonGetAttributes(pageFont(page)));
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    const std::uint32_t a = attributes();
    // Bit 0x1 means the first item; 0x2 with 0x4, or 0x80, the fourth; 0x2 alone the second. The
    // rest falls to the third. A value of 0x0A has 0x2 and the unrelated bit 0x8, so it selects
    // the second item.
    int index = 2;
    if (a & 0x1) index = 0;
    else if ((a & 0x6) == 0x6 || (a & 0x80)) index = 3;
    else if (a & 0x2) index = 1;
    if (window) SendMessageA(window, CB_SETCURSEL, WPARAM(index), 0);
    flags &= ~(kUpdating | kChanged);
    return true;
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    if (at < 0) return false;
    const std::uint32_t a = attributes();
    // The second and third items exchange one bit for the other and keep the rest: with 0x0C
    // stored, choosing the second gives 0x0A, so bit 0x8 survives. The fourth is a request as in
    // FontEffectControl: 0x100 to set, with 0x2 and 0x4.
    const std::uint32_t chosen[4] = {0x1, (a & ~0x4u) | 0x2, (a & ~0x2u) | 0x4, 0x106};
    std::memset(value, 0, sizeof value);
    const std::uint16_t v = std::uint16_t(chosen[at > 3 ? 3 : at]);
    std::memcpy(value, &v, sizeof v);
    return true;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    SetChanged(ReadControl());
    if (flags & kChanged) Changed();
  }
};

// The point sizes of the page's font; a size may also be typed.
class FontSizeControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool Activate() override {
    refillCombo(this, [&](auto add) {
      FontSizeList list{};
      // If the sizes cannot be had, nothing is added and the list stays empty; a size can still be
      // typed.
      if (fonGetSizes(pageFont(page), pageContext(page), &list) != 0) return;
      for (LONG i = 0; i < list.count && list.sizes; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(list.sizes[i]));
        add(text);
      }
    });
    // As in FontStyleControl, a refill after the page has been shown must not reload, or it would
    // undo a size that was chosen but not applied.
    if (!(page->flags & PropPage::kInitialised)) {
      SetChanged(true);
      Refresh();
    }
    return true;
  }
  int pointSizeOf() {
    alignas(8) std::uint8_t p[256] = {};
    if (GetPropertyValue(p)) {
      std::uint16_t size = 0;
      std::memcpy(&size, p, sizeof size);
      return size;
    }
    return fonGetPointSize(pageFont(page));
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    const int size = pointSizeOf();
    if (window) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", size);
      // A size of 0 clears the selection. A size that the list does not hold leaves the box as it
      // is, since there is no item to select.
      const LRESULT at = size ? findExact(window, text) : -1;
      if (!size) SendMessageA(window, CB_SETCURSEL, WPARAM(-1), 0);
      else if (at >= 0) SendMessageA(window, CB_SETCURSEL, WPARAM(at), 0);
    }
    flags &= ~(kUpdating | kChanged);
    return true;
  }
  // The property is a 16-bit size. The rest of the buffer is zero, so OnCommand may read it back
  // as a 32-bit number.
  void store(int size) {
    std::memset(value, 0, sizeof value);
    const std::uint16_t v = std::uint16_t(size);
    std::memcpy(value, &v, sizeof v);
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    if (at < 0) return false;
    store(std::atoi(comboText(window, at).c_str()));
    return true;
  }
  // A typed size: its first two characters, when they are digits (else no size).
  int typed() const {
    char text[3] = {};
    if (window) GetWindowTextA(window, text, sizeof text);
    // One character that is not a digit spoils the whole entry: "9a" gives 0, and so does an empty
    // box. Callers take 0 as no size.
    for (const char* c = text; *c; ++c)
      if (*c < '0' || *c > '9') return 0;
    return std::atoi(text);
  }
  void OnCommand(int code) override {
    if (code == CBN_SELCHANGE && !(flags & kUpdating)) {
      SetChanged(ReadControl() && int32Of(value) != pointSizeOf());
      if (flags & kChanged) Changed();
    } else if (code == CBN_EDITCHANGE) {
      // While typing, the size is stored and marked but not announced, so an Apply in the meantime
      // already has it. Leaving the box compares it with the object's size and then announces it
      // or drops the mark.
      if (const int size = typed(); size > 0) {
        SetChanged(true);
        store(size);
      }
    } else if (code == CBN_KILLFOCUS && !(flags & kUpdating)) {
      const int size = typed();
      SetChanged(size > 0 && size != pointSizeOf());
      // A typed size can be applied like a chosen one.
      if (flags & kChanged) {
        store(size);
        Changed();
      }
    }
  }
};

// The scripts (character sets) of the page's face, on systems that have them.
class FontScriptControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool Activate() override {
    // Without scripts the list stays empty and the call still succeeds, so that the page can be
    // shown; rowStarts disables the item in this case.
    if (!IsNewShell()) return true;
    if (window) {
      SendMessageA(window, WM_SETREDRAW, FALSE, 0);
      SendMessageA(window, CB_RESETCONTENT, 0, 0);
      const FontId font = pageFont(page);
      const char* face = fonGetFaceName(font);
      FontScriptList list{};
      if (fonGetScripts(font, pageContext(page), &list) == 0)
        for (LONG i = 0; i < list.count && list.scripts; ++i) {
          char name[64] = {};
          // The name of a script is asked for together with the face, and an unknown face is
          // passed as an empty string.
          fonGetScriptName(face ? face : "", BYTE(list.scripts[i]), name);
          SendMessageA(window, CB_ADDSTRING, 0, LPARAM(name));
        }
      SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    }
    return PropControl::Activate();
  }
  // The property if it can be read and is not empty, else the name for the character set of the
  // page's font. Both come as the text shown in the list, so they can be compared with it.
  std::string scriptNameOf() {
    alignas(8) std::uint8_t text[256] = {};
    if (GetPropertyValue(text) && text[0]) return reinterpret_cast<char*>(text);
    const FontId font = pageFont(page);
    const char* face = fonGetFaceName(font);
    char name[64] = {};
    fonGetScriptName(face ? face : "", fonGetCharSet(font), name);
    return name;
  }
  bool Refresh() override {
    if (!IsNewShell() || !(flags & kChanged)) return true;
    flags |= kUpdating;
    if (window) {
      const LRESULT at = findExact(window, scriptNameOf());
      // A script the face does not offer falls back to the first item, so the box is not left
      // blank.
      SendMessageA(window, CB_SETCURSEL, WPARAM(at >= 0 ? at : 0), 0);
    }
    flags &= ~(kUpdating | kChanged);
    return true;
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    if (at < 0) return false;
    std::memset(value, 0, sizeof value);
    std::snprintf(reinterpret_cast<char*>(value), sizeof value, "%s", comboText(window, at).c_str());
    return true;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    SetChanged(ReadControl() && scriptNameOf() != reinterpret_cast<const char*>(value));
    if (flags & kChanged) Changed();
  }
};

// The objects that can be the shown object's next tab stop, by their path names.
class NextTabControl : public PropControl {
 public:
  using PropControl::PropControl;
  // The control owns the array that FOBgetNextTabList puts in its request block; it is freed here
  // and before each new request.
  ~NextTabControl() override { std::free(block.list); }
  bool Activate() override {
    if (window) SendMessageA(window, LB_RESETCONTENT, 0, 0);
    if (!page || !page->sheet) return false;
    block.object = page->sheet->object;
    block.length = 0;
    // The pointer is cleared right after the free, so a request that fails leaves no stale array
    // for Refresh or ReadControl to use.
    std::free(block.list);
    block.list = nullptr;
    block.current = -1;
    if (block.object && FOBgetNextTabList(&block) == 0 && window) {
      SendMessageA(window, LB_SETHORIZONTALEXTENT, 0, 0);
      LONG widest = 0;
      HDC dc = GetDC(window);
      // The paths go in as the array orders them, because ReadControl uses the list position as an
      // index into the array.
      for (int i = 0; i < block.length && block.list; ++i) {
        char path[256] = {};
        UIObject* o = block.list[i];
        UIOpathName(o, UIOmanager(o), path);
        SendMessageA(window, LB_ADDSTRING, 0, LPARAM(path));
        SIZE extent{};
        if (dc && GetTextExtentPoint32A(dc, path, int(std::strlen(path)), &extent) && extent.cx > widest) widest = extent.cx;
      }
      if (dc) ReleaseDC(window, dc);
      // A list box does not work out its own scrolling width; the widest path measured here lets
      // long names be scrolled into view.
      SendMessageA(window, LB_SETHORIZONTALEXTENT, WPARAM(widest), 0);
    }
    return PropControl::Activate();
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    alignas(8) std::uint8_t property[256] = {};
    const bool ok = GetPropertyValue(property);
    // The property holds the object's handle. An object without a chosen next stop gives null, and
    // the list is disabled; the box beside it can enable it again.
    UIObject* next = ok ? UIOfromHandle(std::uint32_t(int32Of(property))) : nullptr;
    if (window) {
      EnableWindow(window, next ? TRUE : FALSE);
      for (int i = 0; next && i < block.length && block.list; ++i)
        if (block.list[i] == next) SendMessageA(window, LB_SETCURSEL, WPARAM(i), 0);
    }
    flags &= ~(kUpdating | kChanged);
    return ok;
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, LB_GETCURSEL, 0, 0) : -1;
    if (at < 0 || at >= block.length || !block.list) return false;
    std::memset(value, 0, sizeof value);
    // The handle is stored, not the pointer, which is the form Refresh turns back into an object.
    const std::uint32_t handle = UIOhandle(block.list[at]);
    std::memcpy(value, &handle, sizeof handle);
    return true;
  }
  void OnCommand(int code) override {
    if (code != LBN_SELCHANGE || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) { return int32Of(p) != int32Of(value); });
  }
  // Holds the object, the number of entries, the current one and the array, and lives as long as
  // the control because the list's positions refer to it.
  FOBnextTabRequest block{nullptr, 0, -1, nullptr};
};

// The display types of a field, from the choices its class lists for the property.
class DisplayTypeControl : public PropControl {
 public:
  // The choices come from the object's own class, so different classes can offer different display
  // types. If the class does not have the property, the table stays null and the list empty.
  DisplayTypeControl(PropPage* p, int id, std::uint32_t key) : PropControl(p, id, key) {
    UIObject* o = p->sheet ? p->sheet->object : nullptr;
    const PRpropEntry* entries = o && o->cls ? o->cls->properties : nullptr;
    for (int i = 0; entries && i < o->cls->propertyCount; ++i)
      if (entries[i].id == (key & 0xFFFF)) {
        table = entries[i].choices;
        // A table that starts with its special head row lists its types after it.
        if (table && table->textId >= 0 && (table->flags & kPRRowHidden)) ++table;
        break;
      }
  }
  // Counts up to the end mark, a negative text id. Unlike listedRows it counts hidden rows too,
  // which fits the way Activate fills the box, so positions and table indexes agree.
  int count() const {
    int n = 0;
    for (const PRchoiceRow* row = table; row && row->textId >= 0; ++row) ++n;
    return n;
  }
  bool Activate() override {
    if (window) {
      SendMessageA(window, CB_RESETCONTENT, 0, 0);
      for (const PRchoiceRow* row = table; row && row->textId >= 0; ++row) {
        char text[48] = {};
        // A row's own label wins; otherwise its text id is loaded.
        if (row->label && row->label[0]) std::snprintf(text, sizeof text, "%s", row->label);
        else loadText(unsigned(row->textId), text, sizeof text);
        SendMessageA(window, CB_ADDSTRING, 0, LPARAM(text));
      }
    }
    return PropControl::Activate();
  }
  // "Define Values..." applies to the display types that list values.
  void enableDefineValues(std::int32_t type) { enableItem(pageWindow, 3233, type >= 1 && type <= 4); }
  bool Refresh() override {
    return reload(this, true, [&](const std::uint8_t* p) {
      // The display type takes one byte, so just the first byte of the property is looked at here,
      // in ReadControl and in the comparison.
      const std::int32_t type = p[0];
      const int n = count();
      for (int i = 0; i < n; ++i)
        if (std::int32_t(table[i].value) == type) {
          if (SendMessageA(window, CB_GETCURSEL, 0, 0) != i) SendMessageA(window, CB_SETCURSEL, WPARAM(i), 0);
          break;
        }
      enableDefineValues(type);
    });
  }
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    if (at < 0 || at >= count()) return false;
    std::memset(value, 0, sizeof value);
    value[0] = std::uint8_t(table[at].value);
    return true;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) { return p[0] != value[0]; });
    // The item is read again because compare skips reading it when the property itself cannot be
    // read; the button must follow what the list shows either way.
    if (ReadControl()) enableDefineValues(value[0]);
  }
  // Radio buttons need at least one value to show.
  bool Validate() override {
    if (value[0] != 3) return true;
    UIObject* o = page->sheet ? page->sheet->object : nullptr;
    if (!o) return true;
    // Counts the field's values. The count is copied out before the list is released, and a list
    // that cannot be had counts as empty.
    auto values = [&] {
      PRlistValue list{};
      if (FCcontrolsList(o, &list) != 0) return 0u;
      const std::uint32_t n = list.count;
      PRfreeListProp(&list);
      return n;
    };
    bool valid = values() > 0;
    // For a form field without values the user is given the chance to supply them through
    // FFsetDisplayType, with the sheet disabled meanwhile. The values are counted again
    // afterwards, since a successful call alone does not show that there are any.
    if (!valid && o->cls && o->cls->key == kFMTypeField) {
      HWND sheetWindow = page->sheet->hwnd;
      if (sheetWindow) EnableWindow(sheetWindow, FALSE);
      const int rc = FFsetDisplayType(static_cast<FormField*>(o), 3);
      if (sheetWindow) EnableWindow(sheetWindow, TRUE);
      valid = rc == 0 && values() > 0;
    }
    if (valid) return true;
    char text[256] = {};
    loadText(28329, text, sizeof text);
    MessageBoxA(pageWindow, text, nullptr, MB_OK);
    return false;
  }
  // Another display type gives the field other pages: the sheet builds them again.
  bool Apply() override {
    if (!(flags & kChanged)) return true;
    PutPropertyValue(value);
    // Posted, not sent: the rebuilding replaces the pages, and this control's page is still in use
    // while the apply runs.
    if (page->sheet && page->sheet->hwnd) PostMessageA(page->sheet->hwnd, kSheetRefresh, 1, 0);
    return true;
  }
  // Points into the class's own table, past its head row if there is one, and is not freed here.
  const PRchoiceRow* table = nullptr;
};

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
  // Zero for none. The partner's line must stand above this one in the same table, because
  // makeControl finds it among the controls already added.
  int partner;
  // Read for a plain choice list alone; the style lists name their tables in makeControl.
  const char* table;
};
struct PageLayout {
  const PageItem* items;
  std::size_t count;
};

// The controls of each page, in the order the page makes them (generated from the page catalogue).
const PageItem kRow1[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3114, kCheck, kPRidTranslucent, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 3114, nullptr},
};
// The colour has no partner box here, so it is written without a transparency byte.
const PageItem kRow2[] = {
    {3111, kColor, PRcomponentCode(kPRidPattern, kPRidColor), 0, 0, nullptr},
    {3113, kPatternList, PRcomponentCode(kPRidPattern, kPRidStyle), 0, 0, nullptr},
};
// The frame style list steers the thickness by its item number 3122, so the two belong on one
// dialog.
const PageItem kRow3[] = {
    {3111, kColor, PRcomponentCode(kPRidFrame, kPRidColor), 0, 0, nullptr},
    {3121, kFrameStyleList, PRcomponentCode(kPRidFrame, kPRidStyle), 0, 0, nullptr},
    {3122, kThickness, PRcomponentCode(kPRidFrame, kPRidThickness), 0, 0, nullptr},
    {3123, kFlatLook, kPRidFlatLook, 0, 0, nullptr},
};
// The typeface comes first. When the page is first shown it reads the font and fills the lists
// below it, and at an apply the face is written before style and size. The style list and the two
// effect boxes share one property key, each changing its own bits.
const PageItem kRow4[] = {
    {3131, kFontFace, PRcomponentCode(kPRidFont, kPRidTypeface), 0, 0, nullptr},
    {3132, kFontStyle, PRcomponentCode(kPRidFont, kPRidFontStyle), 0, 0, nullptr},
    {3133, kFontSize, PRcomponentCode(kPRidFont, kPRidFontSize), 0, 0, nullptr},
    {3134, kFontEffect, PRcomponentCode(kPRidFont, kPRidFontStyle), 8, 0, nullptr},
    {3135, kFontEffect, PRcomponentCode(kPRidFont, kPRidFontStyle), 16, 0, nullptr},
    {3111, kColor, PRcomponentCode(kPRidFont, kPRidColor), 0, 0, nullptr},
    {3136, kFontScript, PRcomponentCode(kPRidFont, kPRidScript), 0, 0, nullptr},
};
const PageItem kRow5[] = {
    {3171, kCheck, PRcomponentCode(kPRidVarEvur, kPRidVisible), 0, 0, nullptr},
    {3172, kCheck, PRcomponentCode(kPRidVarEvur, kPRidReadonly), 0, 0, nullptr},
    {3173, kCheck, PRcomponentCode(kPRidVarEvur, kPRidTabStop), 0, 0, nullptr},
    {3174, kCheck, PRcomponentCode(kPRidVarEvur, kPRidNoEcho), 0, 0, nullptr},
    {3175, kCheck, PRcomponentCode(kPRidVarEvur, kPRidCompleteDisplay), 0, 0, nullptr},
    {3177, kCheck, kPRidEnabled, 0, 0, nullptr},
};
// The list 3346 stands before its box 3176, which needs it as a partner. Both have the next-tab
// key: the list writes a handle, the box writes zero.
const PageItem kRow6[] = {
    {3171, kCheck, PRcomponentCode(kPRidVarEvur, kPRidVisible), 0, 0, nullptr},
    {3172, kCheck, PRcomponentCode(kPRidVarEvur, kPRidReadonly), 0, 0, nullptr},
    {3173, kCheck, PRcomponentCode(kPRidVarEvur, kPRidTabStop), 0, 0, nullptr},
    {3174, kCheck, PRcomponentCode(kPRidVarEvur, kPRidNoEcho), 0, 0, nullptr},
    {3175, kCheck, PRcomponentCode(kPRidVarEvur, kPRidCompleteDisplay), 0, 0, nullptr},
    {3346, kNextTab, PRcomponentCode(kPRidVarEvur, kPRidNextTab), 0, 0, nullptr},
    {3176, kGateCheck, PRcomponentCode(kPRidVarEvur, kPRidNextTab), 0, 3346, nullptr},
    {3177, kCheck, kPRidEnabled, 0, 0, nullptr},
};
// The last two boxes are bits 0x100 and 0x200 of one property; each keeps the other's bit when it
// writes.
const PageItem kRow7[] = {
    {3161, kCheck, PRcomponentCode(kPRidVarEvur, kPRidPinHorizontal), 0, 0, nullptr},
    {3162, kCheck, PRcomponentCode(kPRidVarEvur, kPRidPinVertical), 0, 0, nullptr},
    {3163, kCheck, PRcomponentCode(kPRidVarEvur, kPRidFitWidth), 0, 0, nullptr},
    {3164, kCheck, PRcomponentCode(kPRidVarEvur, kPRidFitHeight), 0, 0, nullptr},
    {3165, kCheck, PRcomponentCode(kPRidVarEvur, kPRidBreakable), 0, 0, nullptr},
    {3166, kCheck, PRcomponentCode(kPRidVarEvur, kPRidShrinkable), 0, 0, nullptr},
    {3167, kCheck, PRcomponentCode(kPRidVarEvur, kPRidInvisible), 0, 0, nullptr},
    {3302, kCheck, kPRidDeleteWhenEmpty, 0, 0, nullptr},
    {3180, kFlagCheck, kPRidConditional, 256, 0, nullptr},
    {3181, kFlagCheck, kPRidConditional, 512, 0, nullptr},
};
const PageItem kRow8[] = {
    {3151, kCheck, PRcomponentCode(kPRidDesign, kPRidDesignPinHorizontal), 0, 0, nullptr},
    {3152, kCheck, PRcomponentCode(kPRidDesign, kPRidDesignPinVertical), 0, 0, nullptr},
    {3154, kCheck, PRcomponentCode(kPRidDesign, kPRidContainObjects), 0, 0, nullptr},
    {3155, kCheck, PRcomponentCode(kPRidDesign, kPRidSizeToFit), 0, 0, nullptr},
    {3156, kCheck, PRcomponentCode(kPRidDesign, kPRidSelectable), 0, 0, nullptr},
};
const PageItem kRow9[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3114, kCheck, kPRidTranslucent, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 3114, nullptr},
    {3103, kCheck, kPRidHorizontalScrollBar, 0, 0, nullptr},
    {3104, kCheck, kPRidVerticalScrollBar, 0, 0, nullptr},
    {3105, kCheck, kPRidWideScrollBar, 0, 0, nullptr},
};
const PageItem kRow10[] = {
    {3192, kRadio, kPRidAlignment84, 0, 0, nullptr},
    {3193, kRadio, kPRidAlignment84, 1, 0, nullptr},
    {3194, kRadio, kPRidAlignment84, 2, 0, nullptr},
    {3195, kRadio, kPRidAlignment84, 3, 0, nullptr},
    {3197, kRadio, kPRidLineSpacing, 0, 0, nullptr},
    {3198, kRadio, kPRidLineSpacing, 1, 0, nullptr},
    {3199, kRadio, kPRidLineSpacing, 2, 0, nullptr},
    {3200, kRadio, kPRidLineSpacing, 3, 0, nullptr},
    {3201, kRadio, kPRidLineSpacing, 4, 0, nullptr},
    {3202, kCheck, kPRidWordWrap, 0, 0, nullptr},
};
const PageItem kRow11[] = {
    {3192, kRadio, kPRidAlignment84, 0, 0, nullptr},
    {3193, kRadio, kPRidAlignment84, 1, 0, nullptr},
    {3194, kRadio, kPRidAlignment84, 2, 0, nullptr},
    {3195, kRadio, kPRidAlignment84, 3, 0, nullptr},
    {3197, kRadio, kPRidLineSpacing, 0, 0, nullptr},
    {3198, kRadio, kPRidLineSpacing, 1, 0, nullptr},
    {3199, kRadio, kPRidLineSpacing, 2, 0, nullptr},
    {3200, kRadio, kPRidLineSpacing, 3, 0, nullptr},
    {3201, kRadio, kPRidLineSpacing, 4, 0, nullptr},
    {3202, kCheck, kPRidWordWrap, 0, 0, nullptr},
};
const PageItem kRow12[] = {
    {3192, kRadio, kPRidAlignment84, 0, 0, nullptr},
    {3193, kRadio, kPRidAlignment84, 1, 0, nullptr},
    {3194, kRadio, kPRidAlignment84, 2, 0, nullptr},
    {3195, kRadio, kPRidAlignment84, 3, 0, nullptr},
    {3197, kRadio, kPRidLineSpacing, 0, 0, nullptr},
    {3198, kRadio, kPRidLineSpacing, 1, 0, nullptr},
    {3199, kRadio, kPRidLineSpacing, 2, 0, nullptr},
    {3200, kRadio, kPRidLineSpacing, 3, 0, nullptr},
    {3201, kRadio, kPRidLineSpacing, 4, 0, nullptr},
    {3202, kCheck, kPRidWordWrap, 0, 0, nullptr},
};
const PageItem kRow13[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3114, kCheck, kPRidTranslucent, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 3114, nullptr},
    {3103, kCheck, kPRidHorizontalScrollBar, 0, 0, nullptr},
    {3104, kCheck, kPRidVerticalScrollBar, 0, 0, nullptr},
    {3105, kCheck, kPRidWideScrollBar, 0, 0, nullptr},
    {3232, kDisplayType, kPRidDisplayType, 0, 0, nullptr},
};
// Gives the row a place in the layouts; makePage hands row 14 to makePicturePage before it would
// come to this table.
const PageItem kRow14[] = {
    {3241, kPicture, kPRidPicture, 0, 0, nullptr},
};
// The five format kinds must stay the first five entries, since the searches for the chosen kind
// stop there. The list comes after them because it can be filled just when one of them is checked.
const PageItem kRow15[] = {
    {3251, kFormatKind, PRcomponentCode(kPRidFormat, kPRidDateFormat), 1, 0, nullptr},
    {3252, kFormatKind, PRcomponentCode(kPRidFormat, kPRidNumberFormat), 0, 0, nullptr},
    {3253, kFormatKind, PRcomponentCode(kPRidFormat, kPRidTimeFormat), 4, 0, nullptr},
    {3254, kFormatKind, PRcomponentCode(kPRidFormat, kPRidTimeStampFormat), 2, 0, nullptr},
    {3255, kFormatKind, PRcomponentCode(kPRidFormat, kPRidLogicalFormat), 3, 0, nullptr},
    {3256, kFormatList, kPRidFormat, 0, 0, nullptr},
};
const PageItem kRow16[] = {
    {3261, kChoiceList, PRcomponentCode(kPRidGrid, kPRidGridStyle), 0, 0, "grid_style"},
    {3262, kCheck, PRcomponentCode(kPRidGrid, kPRidRecordDivider), 0, 0, nullptr},
    {3111, kColor, PRcomponentCode(kPRidGrid, kPRidColor), 0, 0, nullptr},
};
const PageItem kRow17[] = {
    {3271, kChoiceList, kPRidMagnification, 0, 0, "PRbmpMagValue"},
};
const PageItem kRow18[] = {
    {3276, kChoiceList, kPRidRasterOperation, 0, 0, "PRrasterOpValue"},
};
const PageItem kRow19[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3103, kCheck, kPRidHorizontalScrollBar, 0, 0, nullptr},
    {3141, kCheck, kPRidTabsOnTop, 0, 0, nullptr},
    {3142, kCheck, kPRidSquareTabs, 0, 0, nullptr},
    {3351, kCheck, kPRidTabsAcross, 0, 0, nullptr},
    {3353, kCheck, kPRidNumberPages, 0, 0, nullptr},
};
const PageItem kRow20[] = {
    {3111, kColor, kPRidInactiveColor, 0, 0, nullptr},
};
// The flat look box comes last on purpose. Loading the style radios enables them, and the box,
// loaded afterwards, disables them again when the flat look is on.
const PageItem kRow21[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3145, kButtonTypeRadio, kPRidButtonType, 0, 0, nullptr},
    {3146, kButtonTypeRadio, kPRidButtonType, 1, 0, nullptr},
    {3147, kButtonTypeRadio, kPRidButtonType, 2, 0, nullptr},
    {3150, kCheck, kPRidCenterLabel, 0, 0, nullptr},
    {3148, kRadio, kPRidStyle, 0, 0, nullptr},
    {3149, kRadio, kPRidStyle, 1, 0, nullptr},
    {3123, kFlatLook, kPRidFlatLook, 0, 0, nullptr},
};
// The line types stand before the line ends: an end button looks, while it loads, whether 3285 is
// checked, so that state has to be loaded first.
const PageItem kRow22[] = {
    {3284, kRadio, kPRidLineType, 0, 0, nullptr},
    {3285, kRadio, kPRidLineType, 2, 0, nullptr},
    {3286, kRadio, kPRidLineEnds, 0, 0, nullptr},
    {3287, kRadio, kPRidLineEnds, 1, 0, nullptr},
    {3298, kRadio, kPRidLineEnds, 2, 0, nullptr},
    {3299, kLineStyleList, kPRidLineStyle, 0, 0, nullptr},
    {3122, kThickness, kPRidThickness, 0, 0, nullptr},
};
const PageItem kRow23[] = {
    {3111, kColor, PRcomponentCode(kPRidLine, kPRidColor), 0, 0, nullptr},
    {3299, kLineStyleList, PRcomponentCode(kPRidLine, kPRidLineStyle), 0, 0, nullptr},
    {3122, kThickness, PRcomponentCode(kPRidLine, kPRidThickness), 0, 0, nullptr},
};
// The number 3298 is a sizing button here and a line end in row 22. The test for curved lines in
// RadioControl goes by the number, but it also needs a checked 3285, which this table does not
// make.
const PageItem kRow24[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3114, kCheck, kPRidTranslucent, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 3114, nullptr},
    {3296, kRadio, kPRidDesignSizing, 0, 0, nullptr},
    {3297, kRadio, kPRidDesignSizing, 1, 0, nullptr},
    {3298, kRadio, kPRidDesignSizing, 2, 0, nullptr},
    {3104, kCheck, kPRidVerticalScrollBar, 0, 0, nullptr},
    {3105, kCheck, kPRidWideScrollBar, 0, 0, nullptr},
};
const PageItem kRow25[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3114, kCheck, kPRidTranslucent, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 3114, nullptr},
    {3301, kCheck, kPRidAttachedHeader, 0, 0, nullptr},
    {3303, kCheck, kPRidRepeatHeader, 0, 0, nullptr},
    {3103, kCheck, kPRidHorizontalScrollBar, 0, 0, nullptr},
    {3104, kCheck, kPRidVerticalScrollBar, 0, 0, nullptr},
    {3105, kCheck, kPRidWideScrollBar, 0, 0, nullptr},
};
const PageItem kRow26[] = {
    {3330, kInteger, kPRidNRows, 0, 0, nullptr},
    {3331, kInteger, kPRidNCols, 0, 0, nullptr},
    {3332, kMeasure, kPRidXseparation, 0, 0, nullptr},
    {3333, kMeasure, kPRidYseparation, 0, 0, nullptr},
    {3334, kRadio, kPRidByRows, 0, 0, nullptr},
    {3335, kRadio, kPRidByRows, 1, 0, nullptr},
};
// The box 3340 comes before the two gate radios. They need it as their partner, and by loading
// after it they have the last word on whether it is enabled.
const PageItem kRow27[] = {
    {3330, kInteger, kPRidNRows, 0, 0, nullptr},
    {3331, kInteger, kPRidNCols, 0, 0, nullptr},
    {3332, kMeasure, kPRidXseparation, 0, 0, nullptr},
    {3333, kMeasure, kPRidYseparation, 0, 0, nullptr},
    {3340, kCheck, kPRidColumnar, 0, 0, nullptr},
    {3334, kGateRadio, kPRidByRows, 0, 3340, nullptr},
    {3335, kGateRadio, kPRidByRows, 1, 3340, nullptr},
};
const PageItem kRow28[] = {
    {3111, kColor, kPRidColor, 0, 0, nullptr},
    {3305, kCheck, kPRidCompleteDisplay, 0, 0, nullptr},
};
// The values 0 to 2 and 4 to 6 are the row numbers of the table in AlignRadioControl; the first
// three buttons and the last three form separate groups.
const PageItem kRow29[] = {
    {3192, kAlignRadio, kPRidAlignment, 0, 0, nullptr},
    {3193, kAlignRadio, kPRidAlignment, 1, 0, nullptr},
    {3194, kAlignRadio, kPRidAlignment, 2, 0, nullptr},
    {3311, kAlignRadio, kPRidAlignment, 4, 0, nullptr},
    {3312, kAlignRadio, kPRidAlignment, 5, 0, nullptr},
    {3313, kAlignRadio, kPRidAlignment, 6, 0, nullptr},
};
const PageItem kRow30[] = {
    {3315, kCheck, PRcomponentCode(kPRidGridLines, kPRidHeadingLines), 0, 0, nullptr},
    {3316, kCheck, PRcomponentCode(kPRidGridLines, kPRidColumnLines), 0, 0, nullptr},
    {3317, kCheck, PRcomponentCode(kPRidGridLines, kPRidRowLines), 0, 0, nullptr},
    {3318, kCheck, PRcomponentCode(kPRidGridLines, kPRidQueryLook), 0, 0, nullptr},
    {3299, kLineStyleList, PRcomponentCode(kPRidGridLines, kPRidLineStyle), 0, 0, nullptr},
    {3261, kChoiceList, PRcomponentCode(kPRidGridLines, kPRidSpacing), 0, 0, "grid_line"},
    {3111, kColor, PRcomponentCode(kPRidGridLines, kPRidColor), 0, 0, nullptr},
};
const PageItem kRow31[] = {
    {3111, kColor, PRcomponentCode(kPRidCurrentRecordMarker, kPRidColor), 0, 0, nullptr},
    {3299, kLineStyleList, PRcomponentCode(kPRidCurrentRecordMarker, kPRidLineStyle), 0, 0, nullptr},
    {3321, kCheck, PRcomponentCode(kPRidCurrentRecordMarker, kPRidShow), 0, 0, nullptr},
};
const PageItem kRow32[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3356, kCheck, kPRidStartPageNumbers, 0, 0, nullptr},
    {3357, kCheck, kPRidPrecedePageHeader, 0, 0, nullptr},
    {3358, kCheck, kPRidPrintOn1stPage, 0, 0, nullptr},
};
const PageItem kRow33[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3360, kRadio, kPRidHeadings, 0, 0, nullptr},
    {3361, kRadio, kPRidHeadings, 4, 0, nullptr},
    {3362, kRadio, kPRidSortOrder, 0, 0, nullptr},
    {3363, kRadio, kPRidSortOrder, 2, 0, nullptr},
    {3356, kCheck, kPRidStartPageNumbers, 0, 0, nullptr},
};
const PageItem kRow34[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 0, nullptr},
    {3155, kCheck, kPRidSizeToFit, 0, 0, nullptr},
    {3103, kCheck, kPRidHorizontalScrollBar, 0, 0, nullptr},
    {3104, kCheck, kPRidVerticalScrollBar, 0, 0, nullptr},
};
// The button items of row 21 appear here without the keep-enabled mark, so a centring box whose
// property cannot be read is disabled on this page.
const PageItem kRow35[] = {
    {3114, kCheck, kPRidTranslucent, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 3114, nullptr},
    {3103, kCheck, kPRidHorizontalScrollBar, 0, 0, nullptr},
    {3104, kCheck, kPRidVerticalScrollBar, 0, 0, nullptr},
    {3105, kCheck, kPRidWideScrollBar, 0, 0, nullptr},
    {3232, kDisplayType, kPRidDisplayType, 0, 0, nullptr},
    {3145, kButtonTypeRadio, kPRidButtonType, 0, 0, nullptr},
    {3146, kButtonTypeRadio, kPRidButtonType, 1, 0, nullptr},
    {3147, kButtonTypeRadio, kPRidButtonType, 2, 0, nullptr},
    {3150, kCheck, kPRidCenterLabel, 0, 0, nullptr},
    {3148, kRadio, kPRidStyle, 0, 0, nullptr},
    {3149, kRadio, kPRidStyle, 1, 0, nullptr},
};
const PageItem kRow36[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 0, nullptr},
    {3115, kColor, kPRidForegroundColor, 0, 0, nullptr},
};
const PageItem kRow37[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3103, kCheck, kPRidHorizontalScrollBar, 0, 0, nullptr},
    {3104, kCheck, kPRidVerticalScrollBar, 0, 0, nullptr},
    {3105, kCheck, kPRidWideScrollBar, 0, 0, nullptr},
};
const PageItem kRow38[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3155, kCheck, kPRidSizeToFit, 0, 0, nullptr},
    {3385, kCheck, kPRidStandardMenu, 0, 0, nullptr},
    {3386, kCheck, kPRidRemoveGroupRepeats, 0, 0, nullptr},
    {3103, kCheck, kPRidHorizontalScrollBar, 0, 0, nullptr},
    {3104, kCheck, kPRidVerticalScrollBar, 0, 0, nullptr},
};
const PageItem kRow39[] = {
    {3161, kCheck, PRcomponentCode(kPRidVarEvur, kPRidPinHorizontal), 0, 0, nullptr},
    {3162, kCheck, PRcomponentCode(kPRidVarEvur, kPRidPinVertical), 0, 0, nullptr},
    {3163, kCheck, PRcomponentCode(kPRidVarEvur, kPRidFitWidth), 0, 0, nullptr},
    {3164, kCheck, PRcomponentCode(kPRidVarEvur, kPRidFitHeight), 0, 0, nullptr},
    {3165, kCheck, PRcomponentCode(kPRidVarEvur, kPRidBreakable), 0, 0, nullptr},
    {3166, kCheck, PRcomponentCode(kPRidVarEvur, kPRidShrinkable), 0, 0, nullptr},
    {3167, kCheck, PRcomponentCode(kPRidVarEvur, kPRidInvisible), 0, 0, nullptr},
    {3390, kCheck, kPRidOrphanWidow, 0, 0, nullptr},
    {3391, kCheck, kPRidFieldSqueeze, 0, 0, nullptr},
    {3392, kCheck, kPRidLineSqueeze, 0, 0, nullptr},
    {3180, kFlagCheck, kPRidConditional, 256, 0, nullptr},
    {3181, kFlagCheck, kPRidConditional, 512, 0, nullptr},
};
const PageItem kRow40[] = {
    {3161, kCheck, PRcomponentCode(kPRidVarEvur, kPRidPinHorizontal), 0, 0, nullptr},
    {3162, kCheck, PRcomponentCode(kPRidVarEvur, kPRidPinVertical), 0, 0, nullptr},
    {3163, kCheck, PRcomponentCode(kPRidVarEvur, kPRidFitWidth), 0, 0, nullptr},
    {3164, kCheck, PRcomponentCode(kPRidVarEvur, kPRidFitHeight), 0, 0, nullptr},
    {3165, kCheck, PRcomponentCode(kPRidVarEvur, kPRidBreakable), 0, 0, nullptr},
    {3166, kCheck, PRcomponentCode(kPRidVarEvur, kPRidShrinkable), 0, 0, nullptr},
    {3167, kCheck, PRcomponentCode(kPRidVarEvur, kPRidInvisible), 0, 0, nullptr},
    {3302, kCheck, kPRidDeleteWhenEmpty, 0, 0, nullptr},
    {3168, kCheck, kPRidShowAllColumns, 0, 0, nullptr},
    {3341, kRadio, kPRidIncludeAllData, 1, 0, nullptr},
    {3342, kRadio, kPRidIncludeAllData, 0, 0, nullptr},
    {3180, kFlagCheck, kPRidConditional, 256, 0, nullptr},
    {3181, kFlagCheck, kPRidConditional, 512, 0, nullptr},
};
const PageItem kRow41[] = {
    {3102, kName, kPRidName, 0, 0, nullptr},
    {3114, kCheck, kPRidTranslucent, 0, 0, nullptr},
    {3111, kColor, kPRidColor, 0, 3114, nullptr},
    {3150, kCheck, kPRidCenterLabel, 0, 0, nullptr},
};
// The row number is the index, so the empty entry 0 must stay in front, and a new page goes in at
// exactly its own number.
const PageLayout kPageLayouts[] = {
    {nullptr, 0},
    {kRow1, std::size(kRow1)},
    {kRow2, std::size(kRow2)},
    {kRow3, std::size(kRow3)},
    {kRow4, std::size(kRow4)},
    {kRow5, std::size(kRow5)},
    {kRow6, std::size(kRow6)},
    {kRow7, std::size(kRow7)},
    {kRow8, std::size(kRow8)},
    {kRow9, std::size(kRow9)},
    {kRow10, std::size(kRow10)},
    {kRow11, std::size(kRow11)},
    {kRow12, std::size(kRow12)},
    {kRow13, std::size(kRow13)},
    {kRow14, std::size(kRow14)},
    {kRow15, std::size(kRow15)},
    {kRow16, std::size(kRow16)},
    {kRow17, std::size(kRow17)},
    {kRow18, std::size(kRow18)},
    {kRow19, std::size(kRow19)},
    {kRow20, std::size(kRow20)},
    {kRow21, std::size(kRow21)},
    {kRow22, std::size(kRow22)},
    {kRow23, std::size(kRow23)},
    {kRow24, std::size(kRow24)},
    {kRow25, std::size(kRow25)},
    {kRow26, std::size(kRow26)},
    {kRow27, std::size(kRow27)},
    {kRow28, std::size(kRow28)},
    {kRow29, std::size(kRow29)},
    {kRow30, std::size(kRow30)},
    {kRow31, std::size(kRow31)},
    {kRow32, std::size(kRow32)},
    {kRow33, std::size(kRow33)},
    {kRow34, std::size(kRow34)},
    {kRow35, std::size(kRow35)},
    {kRow36, std::size(kRow36)},
    {kRow37, std::size(kRow37)},
    {kRow38, std::size(kRow38)},
    {kRow39, std::size(kRow39)},
    {kRow40, std::size(kRow40)},
    {kRow41, std::size(kRow41)},
};
// Catches a page added on one side alone. It compares the count and not the order, which has to be
// kept by hand.
static_assert(std::size(kPageLayouts) == kFMNoPageRow);

// Turns one table line into its control. The partner is looked up at once and stays null if it has
// not been added to the page yet, and the caller adds the new control to the page.
PropControl* makeControl(PropPage* p, const PageItem& item) {
  PropControl* partner = item.partner ? p->control(item.partner) : nullptr;
  auto table = [&](const char* name) { return PRchoiceTable(name); };
  switch (item.kind) {
    case kName: return new NameControl(p, item.id, item.key);
    case kCheck: return new CheckControl(p, item.id, item.key);
    case kFlatLook: return new FlatLookControl(p, item.id, item.key);
    case kGateCheck: return new GateCheckControl(p, item.id, item.key, partner);
    case kFlagCheck: return new FlagCheckControl(p, item.id, item.key, std::uint32_t(item.value));
    case kFontEffect: return new FontEffectControl(p, item.id, item.key, std::uint32_t(item.value));
    case kInteger: return new IntegerControl(p, item.id, item.key);
    case kMeasure: return new MeasureControl(p, item.id, item.key);
    case kRadio: return new RadioControl(p, item.id, item.key, item.value);
    case kButtonTypeRadio: return new ButtonTypeRadioControl(p, item.id, item.key, item.value);
    case kAlignRadio: return new AlignRadioControl(p, item.id, item.key, item.value);
    case kGateRadio: return new GateRadioControl(p, item.id, item.key, item.value, partner);
    case kFormatKind: return new FormatKindControl(p, item.id, item.key, int(item.value));
    case kChoiceList: return new ChoiceListControl(p, item.id, item.key, table(item.table));
    // The numbers are rows down and columns across: one column of six line styles, and below it a
    // grid of six by four patterns. measurePageItem counts on the same numbers of rows.
    case kLineStyleList: return new GridListControl(p, item.id, item.key, table("PRlineStyleValue"), 6, 1, false, Sample::kLine);
    case kPatternList: return new GridListControl(p, item.id, item.key, table("PRpatternStyleValue"), 6, 4, true, Sample::kPattern);
    case kFrameStyleList: return new FrameStyleListControl(p, item.id, item.key, table("PRframeStyleValue"));
    case kThickness: return new ThicknessControl(p, item.id, item.key);
    case kFormatList: return new FormatListControl(p, item.id, item.key);
    case kColor: return new ColorControl(p, item.id, item.key, partner);
    case kFontFace: return new FontFaceControl(p, item.id, item.key);
    case kFontStyle: return new FontStyleControl(p, item.id, item.key);
    case kFontSize: return new FontSizeControl(p, item.id, item.key);
    case kFontScript: return new FontScriptControl(p, item.id, item.key);
    case kNextTab: return new NextTabControl(p, item.id, item.key);
    case kDisplayType: return new DisplayTypeControl(p, item.id, item.key);
    default: return nullptr;  // the Picture page makes its own chooser
  }
}

// The page record of a page dialog at its start, with the controls of its row.
PropPage* makePage(HWND window, LPARAM lParam, DLGPROC procedure, std::uint32_t row) {
  // For a property page WM_INITDIALOG brings the page's PROPSHEETPAGE, whose own lParam carries
  // the sheet record. Without a description the page is made without a sheet.
  const auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
  auto* sheet = description ? reinterpret_cast<PropSheet*>(description->lParam) : nullptr;
  if (row == 14) return makePicturePage(window, sheet, procedure);
  // The record attaches itself to the window in its constructor and is deleted by pageProcedure at
  // WM_DESTROY, so the returned pointer does not pass ownership to the caller.
  PropPage* p = row == 4 ? new FontPage(window, sheet, procedure) : new PropPage(window, sheet, procedure);
  if (row >= std::size(kPageLayouts)) return p;
  const PageLayout& layout = kPageLayouts[row];
  for (std::size_t i = 0; i < layout.count; ++i) {
    PropControl* c = makeControl(p, layout.items[i]);
    // A kind without a control of its own is passed over, and the rest of the page is still made.
    if (!c) continue;
    p->add(c);
    // The button page shows or hides the label centring and the styles by the button type.
    if (row == 21 && (c->id == 3150 || c->id == 3148 || c->id == 3149)) c->SetKeepEnabled(true);
  }
  return p;
}

// What single pages add to the common procedure.
void rowStarts(HWND window, PropPage* p, std::uint32_t row) {
  UIObject* o = p->sheet ? p->sheet->object : nullptr;
  // For this class the colour list, its buttons and the "Transparent" box are taken off the page.
  if (row == 9 && o && o->cls && o->cls->className && std::strcmp(o->cls->className, "Bitmap") == 0)
    for (int id : {3111, 3116, 3114, 3112}) showItem(window, id, false);
  // Matches FontScriptControl, which does not fill the list on such systems.
  if (row == 4 && !IsNewShell()) enableItem(window, 3136, false);
}

void rowCommand(HWND window, PropPage* p, std::uint32_t row, int id, int code) {
  if (row == 22 && code == BN_CLICKED) {
    if (id == 3284) {
      // Straight lines can have any of the three ends, so all three buttons come back.
      for (int end : {3286, 3287, 3298}) enableItem(window, end, true);
    } else if (id == 3285) {
      // Curved lines carry no arrows.
      SendMessageA(GetDlgItem(window, 3286), BM_SETCHECK, BST_CHECKED, 0);
      SendMessageA(GetDlgItem(window, 3287), BM_SETCHECK, BST_UNCHECKED, 0);
      SendMessageA(GetDlgItem(window, 3298), BM_SETCHECK, BST_UNCHECKED, 0);
      for (int end : {3286, 3287, 3298}) enableItem(window, end, false);
      // Checking a button from code sends no click, so the control is told by hand; 0 is
      // BN_CLICKED. It then compares itself with the property, and the change to no arrows is
      // written at Apply.
      if (PropControl* none = p->control(3286)) none->OnCommand(0);
    }
  }
  if ((row == 13 || row == 35) && id == 3233 && code == BN_CLICKED) {
    // "Define Values...": the field takes the display type chosen in the list, which makes its
    // list or buttons, and every page reloads from the changed field through Reset.
    PropControl* kind = p->control(3232);
    FormField* field = p->sheet ? FFfield(p->sheet->object) : nullptr;
    if (!kind || !field || !kind->ReadControl()) return;
    APInfo* app = p->sheet->app;
    HWND desktop = app ? app->hwndDesktop : nullptr;
    // The desktop window is disabled for the time of the call and enabled again whatever the
    // result, before the result is looked at.
    if (desktop) EnableWindow(desktop, FALSE);
    const int rc = FFsetDisplayType(field, kind->value[0]);
    if (desktop) EnableWindow(desktop, TRUE);
    // Posted, so that the sheet starts its reset after this command has been dealt with. A failed
    // or abandoned call leaves the pages and their pending edits as they are.
    if (rc == 0) PostMessageA(GetParent(window), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }
  if (row == 14 && id == 3243 && code == BN_CLICKED) runPictureAssistant(p);
  if (row == 15 && id == 3257 && code == BN_CLICKED) {
    // A new format of the chosen data type, made with the format dialog, becomes its value.
    FormatKindControl* radio = nullptr;
    // The same search as in FormatListControl, over the five kinds at the head of the row's table.
    for (std::size_t i = 0; i < p->controls.size() && i < 5 && !radio; ++i)
      if (auto* k = dynamic_cast<FormatKindControl*>(p->controls[i]); k && isChecked(k->window)) radio = k;
    if (!radio) return;
    WORD handle = 0;
    // The dialog starts from the format the radio now holds and replaces the handle when it
    // succeeds.
    std::memcpy(&handle, radio->value, sizeof handle);
    APInfo* app = p->sheet ? p->sheet->app : nullptr;
    HWND desktop = app ? app->hwndDesktop : nullptr;
    if (desktop) EnableWindow(desktop, FALSE);
    const DWORD rc = FmtAddFormat(window, radio->kind, &handle);
    if (desktop) EnableWindow(desktop, TRUE);
    if (rc != 0) return;
    std::memset(radio->value, 0, sizeof radio->value);
    std::memcpy(radio->value, &handle, sizeof handle);
    // The list is filled again first so that it includes the new name; the radio, which writes the
    // value, is marked afterwards.
    if (PropControl* list = p->control(3256)) list->Activate();
    radio->SetChanged(true);
    radio->Changed();
  }
}

// The alignment page keeps one tab stop in each of its two groups.
void keepGroupTabStops(HWND window) {
  // The groups are 3192 to 3194 and 3311 to 3313. If none of a group's buttons has the tab stop,
  // the Tab key would pass the group by, so the first button gets it; a stop found on any of them
  // is left where it is.
  for (int first : {3192, 3311}) {
    bool any = false;
    for (int id = first; id < first + 3; ++id)
      if (HWND w = GetDlgItem(window, id); w && (GetWindowLongA(w, GWL_STYLE) & WS_TABSTOP)) any = true;
    if (HWND w = GetDlgItem(window, first); !any && w) SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_TABSTOP);
  }
}

template <std::uint32_t Row>
INT_PTR CALLBACK rowPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The row is a template argument, so each page has a procedure with an address of its own.
  // PropPage's constructor needs that to find the page's index in the sheet.
  if (message == WM_INITDIALOG) {
    // The record is made here, and the message does not go on to pageProcedure, which would
    // otherwise make a plain page for a window without one.
    PropPage* p = makePage(window, lParam, rowPage<Row>, Row);
    rowStarts(window, p, Row);
    // These pages let the dialog manager leave the focus where it is.
    return (Row == 2 || Row == 35 || Row == 36 || Row == 37) ? FALSE : TRUE;
  }
  // Runs at each message after the start, because the tab stop moves as the buttons are used.
  if constexpr (Row == 29) keepGroupTabStops(window);
  PropPage* p = pageOf(window);
  if (p && message == WM_COMMAND) {
    // The custom colour button is handled here for all pages, and for the list 3111 alone. The
    // notification code 0 is a click.
    if (LOWORD(wParam) == 3112 && HIWORD(wParam) == 0) {
      if (auto* colours = dynamic_cast<ColorControl*>(p->control(3111))) colours->addCustomColour();
      return TRUE;
    }
    // The page's own handling comes before the common procedure, so it sees the controls as they
    // were before their OnCommand ran.
    rowCommand(window, p, Row, LOWORD(wParam), HIWORD(wParam));
  }
  const INT_PTR answer = pageProcedure(window, message, wParam, lParam);
  if constexpr (Row == 6) {
    // After an apply or a reset the next-tab list and its box reload.
    if (message == WM_NOTIFY && lParam) {
      const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      // The record is looked up again, since the common procedure may have deleted it or changed
      // its state. A page marked closed is left alone, as its sheet is going away.
      if ((code == UINT(PSN_APPLY) || code == UINT(PSN_RESET)) && (p = pageOf(window)) && !(p->flags & PropPage::kClosed))
        for (int id : {3346, 3176})
          if (PropControl* c = p->control(id)) c->Activate();
    }
  }
  return answer;
}

template <std::size_t... Rows>
constexpr auto rowProcedures(std::index_sequence<Rows...>) {
  // Expands to one procedure for each number from 0, so the position in the array is the row
  // number.
  return std::array<DLGPROC, sizeof...(Rows)>{rowPage<std::uint32_t(Rows)>...};
}
}  // namespace lrproppages

DLGPROC pageProcedureOfRow(std::uint32_t row) {
  static constexpr auto kProcedures = lrproppages::rowProcedures(std::make_index_sequence<kFMNoPageRow>{});
  // The "Undefined" page has no controls of its own: the common procedure serves it.
  if (row == 0 || row >= kFMNoPageRow) return DLGPROC(pageProcedure);
  // The array is as long as the number of rows, and the test above has already turned away
  // anything beyond it.
  return kProcedures[row];
}

// Item heights of the owner-drawn lists of the pages, from their present client heights.
bool measurePageItem(HWND page, MEASUREITEMSTRUCT* item) {
  // Measuring happens during the creation of the dialog, so this uses the list's window alone and
  // needs no page record.
  HWND list = GetDlgItem(page, int(item->CtlID));
  if (!list) return false;
  RECT r{};
  GetClientRect(list, &r);
  int per = 0;
  // These counts are the rows of the grids: 8 for the colours, 6 for patterns and line styles, 7
  // for frame styles. They must be changed together with the numbers given to sizeListToGrid and
  // the grid controls.
  switch (item->CtlID) {
    case 3111:
    case 3115: per = 8; break;
    case 3113:
    case 3299: per = 6; break;
    case 3121: per = 7; break;
    case 3122: {
      HDC dc = GetDC(list);
      // The page's font is used because the items are drawn with it. The earlier font goes back
      // into the device context before that is released.
      HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(page, WM_GETFONT, 0, 0)));
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(list, dc);
      item->itemHeight = UINT(tm.tmHeight + tm.tmExternalLeading);
      return true;
    }
    default: return false;
  }
  // A list 130 high with 7 rows gets items 18 high. If the division gives 0, the height Windows
  // suggested is kept, since an item needs at least one pixel.
  if (r.bottom / per > 0) item->itemHeight = UINT(r.bottom / per);
  return true;
}
}  // namespace layoutrt
