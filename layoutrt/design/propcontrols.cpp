// The plain controls of the designer's property pages: texts and names, check boxes (plain, the
// flat look, gates, flag bits, font effects), whole numbers and lengths, and radio buttons
// (plain, button type, alignment, gates).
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
#include "propcontrols.h"

namespace layoutrt {
namespace lrproppages {
// An edit bound to a text property.
class TextControl : public PropControl {
 public:
  using PropControl::PropControl;
  bool ReadControl() override {
    std::memset(value, 0, sizeof value);
    if (window) GetWindowTextA(window, reinterpret_cast<char*>(value), 255);
    return true;
  }
  void OnCommand(int code) override {
    if (code != EN_CHANGE || (flags & kUpdating) || !window || GetFocus() != window) return;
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
      const char* name = cls->displayName && cls->displayName[0] ? cls->displayName : cls->className;
      char format[32] = {}, text[kShownText + 1] = {};
      loadText(4823, format, sizeof format);
      std::snprintf(text, sizeof text, format[0] ? format : "PROTO:%s", name ? name : "");
      if (window) {
        SetWindowTextA(window, text);
        EnableWindow(window, FALSE);
      }
      flags &= ~(kUpdating | kChanged);
      return true;
    }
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
  bool Validate() override {
    const char* name = reinterpret_cast<const char*>(value);
    unsigned problem = 0;
    if (!UIOisLegalName(name)) {
      problem = 28293;
    } else if (PropSheet* sheet = page->sheet; sheet && sheet->object) {
      UIObject* o = sheet->object;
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
    if (!window || !IsWindowEnabled(window)) return false;
    const std::int32_t on = isChecked(window) ? 1 : 0;
    std::memcpy(value, &on, sizeof on);
    return true;
  }
  void OnCommand(int code) override {
    if (code != BN_CLICKED || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) { return (int32Of(p) != 0) != (int32Of(value) != 0); });
    Follow(int32Of(value));
  }
  bool Refresh() override {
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
  void Follow(std::int32_t on) override {
    enableItem(pageWindow, 3148, on == 0);
    enableItem(pageWindow, 3149, on == 0);
  }
};

// A box that only clears its property (the next tab stop): a checked box leaves the choice to
// its partner list, which it enables.
class GateCheckControl : public CheckControl {
 public:
  GateCheckControl(PropPage* p, int id, std::uint32_t key, PropControl* gate) : CheckControl(p, id, key), partner(gate) {}
  void OnCommand(int code) override {
    CheckControl::OnCommand(code);
    if ((flags & kChanged) && partner && partner->window) EnableWindow(partner->window, int32Of(value) ? TRUE : FALSE);
  }
  bool Apply() override {
    if ((flags & kChanged) && int32Of(value) == 0) PutPropertyValue(value);
    return true;
  }
  void Follow(std::int32_t) override {}
  PropControl* partner;
};

// A check box for one bit of a whole-number property.
class FlagCheckControl : public PropControl {
 public:
  FlagCheckControl(PropPage* p, int id, std::uint32_t key, std::uint32_t bits) : PropControl(p, id, key), mask(bits) {}
  bool ReadControl() override {
    if (!window || !IsWindowEnabled(window)) return false;
    const std::uint32_t v = isChecked(window) ? mask : 0;
    std::memcpy(value, &v, sizeof v);
    return true;
  }
  void OnCommand(int code) override {
    if (code != BN_CLICKED || (flags & kUpdating)) return;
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
  FontEffectControl(PropPage* p, int id, std::uint32_t key, std::uint32_t bit) : PropControl(p, id, key), mask(bit) {}
  bool ReadControl() override {
    if (!window || !IsWindowEnabled(window)) return false;
    const std::uint32_t request = mask | (isChecked(window) ? 0x100u : 0x200u);
    std::memcpy(value, &request, sizeof request);
    return true;
  }
  void OnCommand(int code) override {
    if (code != BN_CLICKED || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) {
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
  void Format(std::int32_t v, char* text) override {
    WORD handle = 0;
    FmtGetDefFormat(FMT_SLOT_NUMBER, &handle);
    double shown = v / 1440.0;
    if (centimetres()) shown *= 2.54;
    FormatDouble(text, nullptr, shown, handle);
  }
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
  RadioControl(PropPage* p, int id, std::uint32_t key, std::int32_t v) : PropControl(p, id, key) {
    std::memcpy(buttonValue, &v, sizeof v);
  }
  virtual bool Matches(std::int32_t property, std::int32_t button) { return property == button; }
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
    SetChanged(true);
    bool on = false;
    const bool ok = reload(this, true, [&](const std::uint8_t* p) {
      on = Matches(int32Of(p), int32Of(buttonValue));
      SendMessageA(window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    });
    // Curved lines carry no arrows: their end buttons stay off while Curved is chosen.
    if (ok && window && (id == 3286 || id == 3287 || id == 3298) && isChecked(GetDlgItem(pageWindow, 3285)))
      EnableWindow(window, FALSE);
    if (ok) Follow(on ? int32Of(buttonValue) : -1, false);
    return ok;
  }
  bool Apply() override {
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
    if (type < 0 || (clicked && !isChecked(window))) return;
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
  bool Matches(std::int32_t property, std::int32_t button) override {
    if (button != int32Of(buttonValue)) return false;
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
  GateRadioControl(PropPage* p, int id, std::uint32_t key, std::int32_t v, PropControl* gate)
      : RadioControl(p, id, key, v), partner(gate) {}
  void Follow(std::int32_t, bool) override {
    if (!partner) return;
    const std::int32_t state = isChecked(window) ? 1 : 0;
    if (state != int32Of(buttonValue)) {
      if (partner->window) EnableWindow(partner->window, TRUE);
      partner->SetChanged(true);
      partner->Refresh();
    } else if (partner->window) {
      SendMessageA(partner->window, BM_SETCHECK, BST_UNCHECKED, 0);
      EnableWindow(partner->window, FALSE);
    }
  }
  PropControl* partner;
};

PropControl* makePlainControl(PropPage* p, const PageItem& item, PropControl* partner) {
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
    default: return nullptr;
  }
}
}  // namespace lrproppages
}  // namespace layoutrt
