// The text formatting toolbar: the change each of its controls applies to the bound object (as
// a one-entry property menu through the design window the sheets target), the button states
// it shows for the object, and its show-and-bind entry; and the custom colours of the colour
// choices in the desktop settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/bmpcache.h"
#include "coresvc/deskbar.h"
#include "coresvc/dlgutil.h"
#include "coresvc/fastmem.h"
#include "coresvc/fonts.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "deskproto/messages.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/propsheet.h"
#include "layoutrt/textfmt.h"
#include "maker/mfcsvc.h"

namespace lrtextfmt {

constexpr std::uint32_t kTypeface = 42, kSize = 43, kStyle = 128, kTextAlignment = 81, kAlignment = 84,
                        kLineSpacing = 89, kFontProperty = 3;
constexpr std::uint32_t kPointerValue = 0x1001, kPlainValue = 1;
constexpr std::uint32_t kTableHeading = 30, kTableData = 31;
constexpr DWORD kChecked = 0x8, kDisabled = 0x2;
constexpr int kStyleGroup = 5, kAlignGroup = 6, kSpacingGroup = 8;
// The style bits of buttons 102 to 105: bold, italic, underline, strike-out.
constexpr std::uint32_t kStyleBits[4] = {2, 4, 16, 8};
constexpr UINT kCaption = 7160;
constexpr char kSection[] = "Properties";
constexpr int kCustomSlots = 8, kFirstCustom = 16;

FontToolbarContext* gContext = nullptr;
int gSizesChanged = 0, gFacesChanged = 0;
HWND gDialog = nullptr;  // the toolbar's dialog window, as the desktop named it
constexpr LPARAM kToolbarHelp = 54;
constexpr DWORD kFontTypeImages = 24730;
constexpr int kFontTypeWidth = 20, kFontTypeHeight = 12;

// The font-type images of the face list, loaded once and kept in the image cache.
HIMAGELIST fontTypeImages() {
  if (HANDLE cached = GetImageList(kFontTypeImages)) return static_cast<HIMAGELIST>(cached);
  auto* list = static_cast<HIMAGELIST>(APimageList_LoadImage(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(kFontTypeImages),
                                                             kFontTypeWidth, 0, RGB(255, 0, 255), IMAGE_BITMAP, 0));
  if (list) SetImageList(kFontTypeImages, list);
  return list;
}

// The compound part of the font's sub-properties: a compound key's own high half, else the
// font property itself as the compound (Font's typeface, size and style are its components).
std::uint32_t compound(const FontToolbarContext* c) {
  return (c->fontKey & 0xFFFF0000u) ? (c->fontKey & 0xFFFF0000u) : (c->fontKey & 0xFFFFu) << 16;
}

std::uint32_t alignmentKey(const UIObject* object) {
  const std::uint32_t type = object && object->cls ? object->cls->key : 0;
  return type == kTableHeading || type == kTableData ? kTextAlignment : kAlignment;
}

bool readProperty(UIObject* o, std::uint32_t key, void* value) {
  return o && UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, key, value) == 0;
}

// The state word of a toolbar button: index in its group, the group, the state bits.
DWORD stateWord(int group, int index, DWORD bits) { return DWORD(index) << 24 | DWORD(group) << 16 | bits; }

// The desktop of the context's application while that application runs; a context that
// outlived its application goes to the running desktop.
HWND textToolbarDesktop(const FontToolbarContext* c) {
  APInfo* app = AppGetInfo();
  return c && c->app && c->app == app ? app->hwndDesktop : AppGetDesktop();
}

void sendState(FontToolbarContext* c, DWORD word) {
  HWND desktop = textToolbarDesktop(c);
  if (DeskBar* bar = DeskBarOfWindow(desktop)) SetToolbarMsg(bar, kTextToolbar, 2, static_cast<LPARAM>(word), 0);
}

// The group and index of a button, false for another id.
bool buttonPlace(int id, int* group, int* index) {
  if (id >= kFirstStyleButton && id <= kLastStyleButton) return *group = kStyleGroup, *index = id - kFirstStyleButton, true;
  if (id >= kFirstAlignButton && id <= kLastAlignButton) return *group = kAlignGroup, *index = id - kFirstAlignButton, true;
  if (id >= kFirstSpacingButton && id <= kLastSpacingButton)
    return *group = kSpacingGroup, *index = id - kFirstSpacingButton, true;
  return false;
}

// Whether the object holds what a button applied (a value it cannot read back counts as held).
bool tookValue(UIObject* o, const FMmenuInfo& entry, int group) {
  if (!o || group == 0) return true;
  std::uint32_t now = 0;
  if (!readProperty(o, entry.property, &now)) return true;
  if (group == kStyleGroup) {
    const std::uint32_t bit = std::uint32_t(entry.value) & 0xFF;
    return ((entry.value & 0x100) != 0) == ((now & bit) != 0);
  }
  return now == std::uint32_t(entry.value);
}

// The field whose formatted memo the object is the rich text of, while the field is the active
// object of its running form; null otherwise.
FormField* richTextField(UIObject* o) {
  if (!o || (o->objectFlags & kUIOManager)) return nullptr;
  UIManager* m = static_cast<UIContainer*>(o)->manager;
  const FormMgr* f = m ? FMrecord(m) : nullptr;
  if (!f || !(f->runState & kFMRunMode) || !f->activeObject) return nullptr;
  return FFformattedMemoEditor(f->activeObject) == o ? FFfield(f->activeObject) : nullptr;
}

// A running form takes no property commands from its window: the toolbar changes the rich text
// of its field itself, at the text's selection, as an edit of the field's value (refused, and
// reported, where the field cannot be edited). 0 or the error.
int applyToRichText(FormField* field, UIObject* text, const FMmenuInfo& entry) {
  alignas(8) std::uint8_t value[256];
  if (!FMmenuEntryValue(&entry, value)) return kFMInternal;
  if (int rc = FFcanEdit(field, 1)) return rc;
  const int rc = UIop<UIOpropertyOp>(text, kSlotPutProperty)(text, entry.property, value);
  if (rc == 0) FFsetModified(field, 1);
  return rc;
}

// The sizes of the font's face on the design context.
void fillSizes(FontToolbarContext* c) {
  OldFontComboBox_ResetContent(OFC_SIZES);
  FontSizeList sizes{};
  if (fonGetSizes(FontId(c->font), c->designContext, &sizes) == 0)
    for (LONG i = 0; i < sizes.count && sizes.sizes; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "%u", unsigned(sizes.sizes[i]));
      OldFontComboBox_AddString(OFC_SIZES, text, 0);
    }
  gSizesChanged = 1;
}

void chooseSize(FontToolbarContext* c) {
  std::uint32_t size = 0;
  if (!readProperty(c->object, compound(c) + kSize, &size)) size = std::uint32_t(fonGetPointSize(FontId(c->font)));
  int chosen = -1;
  if (size) {
    char wanted[16], text[64];
    std::snprintf(wanted, sizeof wanted, "%u", unsigned(size & 0xFFFF));
    for (int i = 0, n = OldFontComboBox_GetCount(OFC_SIZES); i < n && chosen < 0; ++i)
      if (OldFontComboBox_GetLBTextLen(OFC_SIZES, i) < int(sizeof text) && OldFontComboBox_GetLBText(OFC_SIZES, i, text) >= 0 &&
          std::strcmp(text, wanted) == 0)
        chosen = i;
  }
  OldFontComboBox_SetCurSel(OFC_SIZES, chosen);
  gSizesChanged = 1;
}

}  // namespace lrtextfmt

int SizeComboNeedUpdate() { return lrtextfmt::gSizesChanged; }
int ChangeSizeComboNeedUpdate(int value) { return lrtextfmt::gSizesChanged = value; }
int FontComboNeedUpdate() { return lrtextfmt::gFacesChanged; }
int ChangeFontComboNeedUpdate(int value) { return lrtextfmt::gFacesChanged = value; }

void TextToolbarRefresh(FontToolbarContext* context) {
  using namespace lrtextfmt;
  if (!context) return;
  if (QueryToolBarButtonFlag(kFaceBox) & kDisabled) {
    OldFontComboBox_ResetContent(OFC_FONTS);
    gFacesChanged = 1;
    return;
  }
  char current[256] = {};
  if (!readProperty(context->object, compound(context) + kTypeface, current) || !current[0]) {
    const char* name = fonGetFaceName(FontId(context->font));
    std::snprintf(current, sizeof current, "%s", name ? name : "");
  }
  OldFontComboBox_ResetContent(OFC_FONTS);
  int chosen = -1;
  FontFaceList faces{};
  if (fonGetFaces(FontId(context->font), context->designContext, &faces) == 0)
    for (LONG i = 0; i < faces.count && faces.faces && faces.faces[i].name; ++i) {
      const int at = OldFontComboBox_AddString(OFC_FONTS, faces.faces[i].name,
                                               reinterpret_cast<DWORD_PTR>(&faces.faces[i]));
      if (chosen < 0 && lstrcmpiA(faces.faces[i].name, current) == 0) chosen = at;
    }
  OldFontComboBox_SetCurSel(OFC_FONTS, chosen);
  gFacesChanged = 1;
  fillSizes(context);
  chooseSize(context);
  TextToolbarShowButtons(context);
}

int TextToolbarEntry(const FontToolbarContext* context, int source, DWORD state, const char* text,
                     FMmenuInfo* entry) {
  using namespace lrtextfmt;
  if (!context || !entry) return 0;
  *entry = {};
  const bool bound = context->object != nullptr;
  if (source == kFaceBox) {
    if (!bound || !text) return 0;
    *entry = {compound(context) + kTypeface, kPointerValue, reinterpret_cast<std::uintptr_t>(text), 0};
  } else if (source == kSizeBox) {
    if (!bound || !text) return 0;
    *entry = {compound(context) + kSize, kPlainValue, std::uintptr_t(std::strtol(text, nullptr, 10)), 0};
  } else if (source >= kFirstStyleButton && source <= kLastStyleButton) {
    if (!bound) return 0;
    const std::uint32_t value = ((state & kChecked) ? 0x100u : 0x200u) + kStyleBits[source - kFirstStyleButton];
    *entry = {compound(context) + kStyle, kPlainValue, value, 0};
  } else if (source >= kFirstAlignButton && source <= kLastAlignButton) {
    if (!bound) return 0;
    *entry = {alignmentKey(context->object), kPlainValue, std::uintptr_t(source - kFirstAlignButton), 0};
  } else if (source >= kFirstSpacingButton && source <= kLastSpacingButton) {
    *entry = {kLineSpacing, kPlainValue, std::uintptr_t(source - kFirstSpacingButton), 0};
  } else {
    return 0;
  }
  return 1;
}

int TextToolbarAlignmentButton(std::int32_t value) {
  switch (value) {
    case 0: case 7: case 10: case 13: return 0;
    case 1: case 9: case 12: case 15: return 1;
    case 2: case 8: case 11: case 14: return 2;
    case 3: return 3;
  }
  return -1;
}

int TextToolbarSpacingButton(std::int32_t value) { return value >= 0 && value <= 4 ? value : -1; }

int TextToolbarApply(FontToolbarContext* context, HWND toolbarWindow, int source, DWORD state, const char* text) {
  using namespace lrtextfmt;
  if (!context) return 0;
  int group = 0, index = 0;
  const bool button = buttonPlace(source, &group, &index);
  // An alignment without an object does nothing at all: the button stays as pressed.
  if (source >= kFirstAlignButton && source <= kLastAlignButton && !context->object) return 0;
  FMmenuInfo entry;
  HWND target = PRSHTgetTargetWindow(context->app);
  bool applied = false;
  // A face goes to the object as a 256-byte value: the caller's text, of any length, is copied
  // into one so that the value read is never past its end.
  char value[256] = {};
  if (text) lstrcpynA(value, text, int(sizeof value));
  FormField* richField = richTextField(context->object);
  if (TextToolbarEntry(context, source, state, text ? value : nullptr, &entry) && (target || richField)) {
    context->targetWindow = target;
    // The command answers an error code; a value the object reads back shows whether it took it.
    const int rc = richField ? applyToRichText(richField, context->object, entry)
                             : int(CTRLsendMenuCommand(context->app, reinterpret_cast<LPARAM>(toolbarWindow), target, &entry));
    applied = rc == 0 && tookValue(context->object, entry, group);
  }
  // A design changed from the toolbar asks to be saved (a field's value is saved with its record).
  if (applied && context->object && !richField)
    if (UIManager* document = static_cast<UIContainer*>(context->object)->manager) FMsetModified(document, 1);
  if (applied && (source == kFaceBox || source == kSizeBox || group == kStyleGroup)) {
    std::uint32_t font[64] = {};
    if (readProperty(context->object, context->fontKey, font) && font[0]) context->font = font[0];
  }
  if (!applied && button) sendState(context, stateWord(group, index, state & ~kChecked));
  if (source == kFaceBox) {
    if (!applied) {
      // The face the object keeps is chosen again in the list as it stands.
      char current[256] = {};
      if (readProperty(context->object, compound(context) + kTypeface, current) && current[0]) {
        int at = -1;
        char textAt[256];
        for (int i = 0, n = OldFontComboBox_GetCount(OFC_FONTS); i < n && at < 0; ++i)
          if (OldFontComboBox_GetLBTextLen(OFC_FONTS, i) < int(sizeof textAt) &&
              OldFontComboBox_GetLBText(OFC_FONTS, i, textAt) >= 0 && lstrcmpiA(textAt, current) == 0)
            at = i;
        OldFontComboBox_SetCurSel(OFC_FONTS, at);
        gFacesChanged = 1;
      }
    }
    fillSizes(context);
    chooseSize(context);
    if (applied) TextToolbarShowButtons(context);
  } else if (source == kSizeBox) {
    if (applied) {
      TextToolbarShowButtons(context);
    } else {
      fillSizes(context);
      chooseSize(context);
    }
  }
  if ((source == kFaceBox || source == kSizeBox) && context->targetWindow && IsWindow(context->targetWindow))
    SetFocus(context->targetWindow);
  return applied ? 1 : 0;
}

void TextToolbarShowButtons(FontToolbarContext* context) {
  using namespace lrtextfmt;
  if (!context) return;
  UIObject* o = context->object;
  std::uint32_t style = 0;
  if (!readProperty(o, compound(context) + kStyle, &style)) style = 0;
  for (int i = 0; i < 4; ++i) sendState(context, stateWord(kStyleGroup, i, (style & kStyleBits[i]) ? kChecked : 0));
  std::int32_t alignment = 0;
  if (!readProperty(o, alignmentKey(o), &alignment)) alignment = 0;
  const int align = TextToolbarAlignmentButton(alignment);
  if (align >= 0) sendState(context, stateWord(kAlignGroup, align, kChecked));
  std::int32_t spacing = 0;
  if (!readProperty(o, kLineSpacing, &spacing)) spacing = 0;
  const int line = TextToolbarSpacingButton(spacing);
  if (line >= 0) sendState(context, stateWord(kSpacingGroup, line, kChecked));
}

FontToolbarContext* TextToolbarContext() { return lrtextfmt::gContext; }

UIObject* TextToolbarTarget(UIObject* object) {
  if (!object) return nullptr;
  if (UIObject* editor = FFformattedMemoEditor(object)) return editor;
  // A running document formats through its active object.
  if (object->objectFlags & kUIOManager)
    if (const FormMgr* f = FMrecord(static_cast<UIManager*>(object)); f && (f->runState & kFMRunMode))
      if (UIObject* editor = FFformattedMemoEditor(f->activeObject)) return editor;
  return object;
}

void TextToolbarEnable(FontToolbarContext* context, bool enable) {
  using namespace lrtextfmt;
  HWND desktop = textToolbarDesktop(context);
  if (DeskBar* bar = DeskBarOfWindow(desktop)) SetComboState(bar, enable ? 1 : 0);
  if (gDialog && IsWindow(gDialog)) {
    EnableWindow(gDialog, enable);
    for (int id : {kFaceBox, kSizeBox})
      if (HWND control = GetDlgItem(gDialog, id)) EnableWindow(control, enable);
  }
  for (int id : {kFaceBox, kSizeBox}) StoreToolBarButtonFlag(DWORD(id), enable ? 0 : kDisabled);
  for (int i = 0; i < 4; ++i) {
    const DWORD styleBits = QueryToolBarButtonFlag(DWORD(kFirstStyleButton + i)) & kChecked;
    const DWORD alignBits = QueryToolBarButtonFlag(DWORD(kFirstAlignButton + i)) & kChecked;
    sendState(context, stateWord(kStyleGroup, i, styleBits | (enable ? 0 : kDisabled)));
    sendState(context, stateWord(kAlignGroup, i, alignBits | (enable ? 0 : kDisabled)));
  }
}

LRESULT CALLBACK ExpFontDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace lrtextfmt;
  FontToolbarContext* c = gContext;
  switch (message) {
    case 0: gDialog = window; return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (!c || code != 1 || (id != kFaceBox && id != kSizeBox)) return 0;
      const int list = id == kFaceBox ? OFC_FONTS : OFC_SIZES;
      const int at = OldFontComboBox_GetCurSel(list);
      char text[256] = {};
      if (at < 0 || OldFontComboBox_GetLBTextLen(list, at) >= int(sizeof text) ||
          OldFontComboBox_GetLBText(list, at, text) < 0)
        return 0;
      return TextToolbarApply(c, gDialog, id, 0, text);
    }
    case WM_TOOLBUTTON: return c ? TextToolbarApply(c, gDialog, int(wParam), DWORD(LOWORD(lParam)), nullptr) : 0;
    case WM_INITDIALOG:
      if (c) c->images = fontTypeImages();
      return TRUE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
      // The images are the cached list's, also for a face box drawn before a text is current.
      HIMAGELIST images = c && c->images ? c->images : fontTypeImages();
      if (c) c->images = images;
      FONdrawList(images, item);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
      DLGmeasureList(GetDlgItem(window, int(item->CtlID)), item);
      return TRUE;
    }
    case WM_SHOWTEAROFF:
      if (lParam == 1) TextToolbarRefresh(c);
      TextToolbarEnable(c, lParam == 1);
      return 0;
    case WM_HELP:
      if (HWND desktop = AppGetDesktop()) SendMessageA(desktop, WM_DOHELP, 0, kToolbarHelp);
      return TRUE;
    case WM_DESTROY:
      if (window == gDialog) {
        delete gContext;
        gContext = nullptr;
        gDialog = nullptr;
      }
      return 0;
  }
  return 0;
}

std::intptr_t TRO_FONT(HWND desktop, void* toolbarRecord, std::uint32_t* font, std::uint32_t key, UIObject* object,
                       int code) {
  using namespace lrtextfmt;
  FontToolbarContext* c = gContext;
  // The context serves the application of the moment (a desktop may have been made again).
  if (c) c->app = AppGetInfo();
  switch (code) {
    case 0: {
      if (c) {
        c->font = font ? *font : 0;
        c->fontKey = object ? key : 0;
        c->object = object;
        return reinterpret_cast<std::intptr_t>(c);
      }
      DeskBar* bar = DeskBarOfWindow(desktop);
      char caption[64] = {};
      APloadStringA(nullptr, kCaption, caption, sizeof caption);
      if (!bar || !AddToolbar(bar, kTextToolbar, caption, object ? 0x180 : (key | 0x100), 0, nullptr)) return 0;
      c = new FontToolbarContext{};
      c->font = font ? *font : 0;
      if (!c->font && object) {
        std::uint32_t value[64] = {};
        if (readProperty(object, kFontProperty, value)) c->font = value[0];
      }
      c->designContext = 1;
      c->fontKey = kFontProperty;
      c->object = object;
      c->app = AppGetInfo();
      gContext = c;
      ToolbarItemDef** list = nullptr;
      if (LoadToolBar(GetResourceInst(), kTextToolbar, nullptr, &list) > 0 && list)
        SetToolbarMsg(bar, kTextToolbar, 1, reinterpret_cast<LPARAM>(list), 0);
      FreeToolbarDefinition(list);
      TextToolbarRefresh(c);
      return reinterpret_cast<std::intptr_t>(c);
    }
    case 1:
      if (c) c->object = object;
      return 1;
    case 2:
      if (c && object) {
        std::uint32_t value[64] = {};
        if (readProperty(object, key, value)) {
          c->font = value[0];
          c->fontKey = key;
          TextToolbarEnable(c, true);
        }
      }
      return 1;
    case 3:
      if (c) TextToolbarRefresh(c);
      return 1;
    case 4:
      // An object that is neither the bound one nor the document it lies in leaves the toolbar
      // as it is.
      if (c && (!object || c->object == object || (c->object && UIOmanager(c->object) == object))) {
        c->object = nullptr;
        TextToolbarEnable(c, false);
      }
      return 1;
  }
  return 0;
}

int DLGloadCustomColor(HWND desktop) {
  using namespace lrtextfmt;
  if (!desktop) return 0;
  ProjVal section = {kSection, nullptr, nullptr, 1};
  const bool found = SendMessageA(desktop, WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&section)) != 0;
  if (section.value) fastfree(section.value);
  if (!found) return 0;
  for (int n = 1; n <= kCustomSlots; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "CustomColor%d", n);
    LPSTR value = coresvc::ReadDesktopSetting(desktop, kSection, key);
    if (!value) continue;
    unsigned long colour = 0;
    if (std::sscanf(value, "%8lx", &colour) == 1) PRsetCustomColor(n - 1, std::uint32_t(colour));
    fastfree(value);
  }
  return 0;
}

void DLGsaveCustomColor(HWND dialog, int listId) {
  using namespace lrtextfmt;
  HWND list = GetDlgItem(dialog, listId);
  HWND desktop = AppGetDesktop();
  if (!list) return;
  for (int n = 1; n <= kCustomSlots; ++n) {
    const LRESULT data = SendMessageA(list, LB_GETITEMDATA, WPARAM(kFirstCustom + n - 1), 0);
    if (data == LB_ERR) continue;
    const std::uint32_t colour = std::uint32_t(data) & 0x80FFFFFFu;
    PRsetCustomColor(n - 1, colour);
    char key[32];
    std::snprintf(key, sizeof key, "CustomColor%d", n);
    if (colour != 0xFFFFFF) {
      char text[16];
      std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(colour));
      coresvc::WriteDesktopSetting(desktop, kSection, key, text);
    } else if (LPSTR old = coresvc::ReadDesktopSetting(desktop, kSection, key)) {
      // White is the slot's empty state: a stored slot is cleared, none is written.
      fastfree(old);
      coresvc::WriteDesktopSetting(desktop, kSection, key, nullptr);
    }
  }
}

void FONdrawList(HIMAGELIST images, const DRAWITEMSTRUCT* item) {
  if (!item) return;
  if (item->itemAction & ODA_FOCUS) {
    DrawFocusRect(item->hDC, &item->rcItem);
    return;
  }
  if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || int(item->itemID) < 0 || (item->itemState & ODS_DISABLED))
    return;
  const auto* face = reinterpret_cast<const FontFaceName*>(item->itemData);
  if (!face || !face->name) return;
  HDC dc = item->hDC;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const COLORREF back = selected ? SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT)) : GetBkColor(dc);
  const COLORREF fore = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ExtTextOutA(dc, item->rcItem.left + lrtextfmt::kFontTypeWidth, item->rcItem.top, ETO_OPAQUE, &item->rcItem,
              face->name, UINT(std::strlen(face->name)), nullptr);
  SetTextColor(dc, fore);
  SetBkColor(dc, back);
  // An outline font shows the first image, a device font the second, any other none.
  const int image = (face->fontType & TRUETYPE_FONTTYPE) ? 0 : (face->fontType & DEVICE_FONTTYPE) ? 1 : -1;
  if (images && image >= 0) {
    const int height = item->rcItem.bottom - item->rcItem.top;
    ImageList_Draw(images, image, dc, item->rcItem.left,
                   item->rcItem.top + (height - lrtextfmt::kFontTypeHeight) / 2, ILD_TRANSPARENT);
  }
}
