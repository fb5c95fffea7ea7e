// The Font page of the designer's property sheets: its record, which keeps the design context and
// the shown object's font, and its lists of faces, styles, sizes and scripts.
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
// The Font page: the design context of the fonts (screen or printer) and the shown object's
// font, which the face list replaces as the user picks faces, and which the style, size and
// script lists follow.
class FontPage : public PropPage {
 public:
  using PropPage::PropPage;
  // One key names both the handle and the compound font property that holds it.
  static constexpr std::uint32_t kFontHandle = PRcomponentCode(kPRidFont, kPRidFontHandle);
  // While kInitialised is clear, the context and font are read ahead of the base call, because the
  // lists take both from this record when they fill. Once it is set, the font is left alone, since
  // it may be one derived from a face the user picked.
  bool OnSetActive(HWND sheetWindow) override {
    if (!(flags & kInitialised)) {
      context = fonSetDesignContext(nullptr, FON_QUERY_CONTEXT);
      readFont();
    }
    return PropPage::OnSetActive(sheetWindow);
  }
  // After the base has applied the controls, the font is read back from the object, so a font
  // derived while the user was picking gives way to the one the object really holds. A closing
  // sheet skips this.
  LRESULT OnApply(bool closing) override {
    const LRESULT result = PropPage::OnApply(closing);
    if (sheet && !(sheet->mode & kSheetClosing)) readFont();
    return result;
  }
  // The old font stays when there is no object, the property read fails or the handle is 0. The
  // handle is the first 16 bits of the 256-byte value buffer.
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
    for (int id : {3133, 3132, 3136})
      if (PropControl* c = control(id)) c->Activate();
  }
  // The default of 1 matches what pageContext answers for a page of another type.
  int context = 1;
  // 0 means that no font has been read yet; pageFont also answers 0 for a page of another type.
  FontId font = 0;
};
// Controls hold a plain PropPage pointer, so the type is checked at run time; null means another
// kind of page, and callers test for it.
FontPage* fontPageOf(PropPage* p) { return dynamic_cast<FontPage*>(p); }
FontId pageFont(PropPage* p) {
  FontPage* f = fontPageOf(p);
  return f ? f->font : 0;
}
int pageContext(PropPage* p) {
  FontPage* f = fontPageOf(p);
  return f ? f->context : 1;
}
std::string comboText(HWND combo, LRESULT at) {
  // A null window or a position of -1 (no selection) becomes a length of -1, as does CB_ERR, and
  // all of these end in an empty string.
  const LRESULT n = combo && at >= 0 ? SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(at), 0) : -1;
  if (n < 0) return {};
  // The length leaves out the terminator, hence the extra byte. It may also be larger than the
  // real text, so the string is cut at its terminator afterwards.
  std::string text(std::size_t(n) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), LPARAM(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}
// The item whose text is exactly the text, or -1.
LRESULT findExact(HWND combo, const std::string& text) {
  const LRESULT n = combo ? SendMessageA(combo, CB_GETCOUNT, 0, 0) : 0;
  // The comparison is case-sensitive and takes the whole text, and the first of equal items wins.
  // A count of CB_ERR runs no rounds.
  for (LRESULT i = 0; i < n; ++i)
    if (comboText(combo, i) == text) return i;
  return -1;
}
// Fills a combo box again from its names, keeping the chosen text (or its place) once the page
// has been shown.
template <typename Names>
void refillCombo(PropControl* c, Names names) {
  if (!c->window) return;
  const bool shown = (c->page->flags & PropPage::kInitialised) != 0;
  // The position and text must be taken before CB_RESETCONTENT, which discards both.
  const LRESULT at = SendMessageA(c->window, CB_GETCURSEL, 0, 0);
  const std::string was = shown ? comboText(c->window, at) : std::string();
  SendMessageA(c->window, WM_SETREDRAW, FALSE, 0);
  SendMessageA(c->window, CB_RESETCONTENT, 0, 0);
  // The callback hands over the names one at a time; the combo box keeps its own copy, so a caller
  // may reuse its text buffer for the next name.
  names([&](const char* name) { SendMessageA(c->window, CB_ADDSTRING, 0, LPARAM(name)); });
  if (shown) {
    const LRESULT again = findExact(c->window, was);
    // The text matters more than the place: if "12" stood at 4 and now stands at 2, item 2 is
    // selected; if "12" is gone, item 4 is. CB_SETCURSEL sends no CBN_SELCHANGE, so OnCommand does
    // not take this for a user's choice.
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
          const LRESULT at = SendMessageA(window, CB_ADDSTRING, 0, LPARAM(list.faces[i].name));
          // The item data is the face's index plus one, so that 0 (no data) and CB_ERR both fail
          // the test in ReadControl. It is set at the position CB_ADDSTRING returned, which
          // differs from i in a sorted list.
          SendMessageA(window, CB_SETITEMDATA, WPARAM(at), LPARAM(i + 1));
        }
      SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    }
    return PropControl::Activate();
  }
  // The property's own text comes first; if it is missing or empty, the face of the page's font
  // stands in, and last an empty string.
  std::string faceNameOf() {
    alignas(8) std::uint8_t text[256] = {};
    if (GetPropertyValue(text) && text[0]) return reinterpret_cast<char*>(text);
    const char* face = fonGetFaceName(pageFont(page));
    return face ? face : "";
  }
  // On false the value is left as it was. Otherwise it is cleared first, and the name is cut to
  // 255 characters and a terminator.
  bool ReadControl() override {
    const LRESULT at = window ? SendMessageA(window, CB_GETCURSEL, 0, 0) : -1;
    if (at < 0 || SendMessageA(window, CB_GETITEMDATA, WPARAM(at), 0) <= 0) return false;
    const std::string face = comboText(window, at);
    std::memset(value, 0, sizeof value);
    std::snprintf(reinterpret_cast<char*>(value), sizeof value, "%s", face.c_str());
    return true;
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    // While the sheet applies, the flag is just dropped: the font is not read again here, because
    // the page's OnApply does that after its base call.
    if (page->sheet && (page->sheet->mode & kSheetApplying)) {
      flags &= ~kChanged;
      return true;
    }
    if (FontPage* f = fontPageOf(page)) {
      // The font is read before the lists refill, since they fill from it.
      f->readFont();
      f->refill();
    }
    // OnCommand ignores selection changes while kUpdating is set.
    flags |= kUpdating;
    const std::string face = faceNameOf();
    if (window) SendMessageA(window, CB_SETCURSEL, WPARAM(face.empty() ? -1 : findExact(window, face)), 0);
    flags &= ~(kUpdating | kChanged);
    return true;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    // The flag records whether the picked face differs from the current one, so going back to the
    // current face withdraws the change.
    SetChanged(ReadControl() && faceNameOf() != reinterpret_cast<const char*>(value));
    if (FontPage* f = fontPageOf(page)) {
      // The font is derived even when the face counts as unchanged: after picking B and then the
      // object's own A, the lists must return from B's styles and sizes to A's. A result of 0
      // keeps the present font and lists.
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
      // The list writes into this array of four names of 32 bytes, so the loop below stops at four
      // whatever count comes back.
      char names[4][32] = {};
      FontNameList list{0, names};
      fonGetAttributeList(pageFont(page), &list);
      for (LONG i = 0; i < list.count && i < 4; ++i) add(names[i]);
    });
    if (!(page->flags & PropPage::kInitialised)) {
      // Refresh does nothing unless kChanged is set, so it is raised here to force the first
      // selection; Refresh clears it again. Once the page has been shown, refillCombo keeps the
      // selection instead.
      SetChanged(true);
      Refresh();
    }
    return true;
  }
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
    // The tests run from the strongest: bit 0x1 gives item 0, then 0x2 with 0x4, or 0x80, gives
    // item 3, and 0x2 alone item 1. So 0x106 gives 3 and 0x42 gives 1; whatever is left, such as
    // 0x4, falls to item 2.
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
    // The two middle choices swap bits 0x2 and 0x4 and keep the others: from 0x46, item 1 gives
    // 0x42 and item 2 gives 0x44. The first and last are fixed values that drop what was there.
    const std::uint32_t chosen[4] = {0x1, (a & ~0x4u) | 0x2, (a & ~0x2u) | 0x4, 0x106};
    std::memset(value, 0, sizeof value);
    const std::uint16_t v = std::uint16_t(chosen[at > 3 ? 3 : at]);
    std::memcpy(value, &v, sizeof v);
    return true;
  }
  void OnCommand(int code) override {
    if (code != CBN_SELCHANGE || (flags & kUpdating)) return;
    // Unlike the other lists, a choice here counts as a change without being compared with the
    // current attributes.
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
      // A failure leaves the list empty, as refillCombo has already cleared it.
      if (fonGetSizes(pageFont(page), pageContext(page), &list) != 0) return;
      for (LONG i = 0; i < list.count && list.sizes; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", int(list.sizes[i]));
        add(text);
      }
    });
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
      // Size 0 clears the selection, while a size that the list lacks leaves the box as it stands.
      const LRESULT at = size ? findExact(window, text) : -1;
      if (!size) SendMessageA(window, CB_SETCURSEL, WPARAM(-1), 0);
      else if (at >= 0) SendMessageA(window, CB_SETCURSEL, WPARAM(at), 0);
    }
    flags &= ~(kUpdating | kChanged);
    return true;
  }
  void store(int size) {
    // Clearing the whole value first leaves zeros above the 16-bit size, so OnCommand can read it
    // back as a 32-bit number.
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
    // Room for two characters and the terminator: "12" gives 12, while "8." and "-5" give 0
    // because of the character that is no digit. Empty text also gives 0.
    char text[3] = {};
    if (window) GetWindowTextA(window, text, sizeof text);
    for (const char* c = text; *c; ++c)
      if (*c < '0' || *c > '9') return 0;
    return std::atoi(text);
  }
  void OnCommand(int code) override {
    if (code == CBN_SELCHANGE && !(flags & kUpdating)) {
      SetChanged(ReadControl() && int32Of(value) != pointSizeOf());
      if (flags & kChanged) Changed();
    } else if (code == CBN_EDITCHANGE) {
      // Each edit stores the size so far, so typing 12 stores 1 and then 12, but the page is not
      // told until the focus leaves. Text that gives no size keeps the last one stored.
      if (const int size = typed(); size > 0) {
        SetChanged(true);
        store(size);
      }
    } else if (code == CBN_KILLFOCUS && !(flags & kUpdating)) {
      const int size = typed();
      // Leaving the box settles the matter: no size, or one equal to the current size, takes back
      // the mark set while typing.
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
    // Without the new shell the list is neither filled nor, in Refresh, given a selection.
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
          fonGetScriptName(face ? face : "", BYTE(list.scripts[i]), name);
          SendMessageA(window, CB_ADDSTRING, 0, LPARAM(name));
        }
      SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    }
    return PropControl::Activate();
  }
  std::string scriptNameOf() {
    alignas(8) std::uint8_t text[256] = {};
    if (GetPropertyValue(text) && text[0]) return reinterpret_cast<char*>(text);
    const FontId font = pageFont(page);
    const char* face = fonGetFaceName(font);
    char name[64] = {};
    // The same call names the list's items, so this fallback can be found there by exact text.
    fonGetScriptName(face ? face : "", fonGetCharSet(font), name);
    return name;
  }
  bool Refresh() override {
    if (!IsNewShell() || !(flags & kChanged)) return true;
    flags |= kUpdating;
    if (window) {
      const LRESULT at = findExact(window, scriptNameOf());
      // A script that is not listed selects the first item, where the face list would clear its
      // selection.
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

// The caller gets a new control, or null for a kind that is not one of this page's four lists.
PropControl* makeFontControl(PropPage* p, const PageItem& item, PropControl*) {
  switch (item.kind) {
    case kFontFace: return new FontFaceControl(p, item.id, item.key);
    case kFontStyle: return new FontStyleControl(p, item.id, item.key);
    case kFontSize: return new FontSizeControl(p, item.id, item.key);
    case kFontScript: return new FontScriptControl(p, item.id, item.key);
    default: return nullptr;
  }
}

PropPage* makeFontPage(HWND window, PropSheet* sheet, DLGPROC procedure) { return new FontPage(window, sheet, procedure); }
}  // namespace lrproppages
}  // namespace layoutrt
