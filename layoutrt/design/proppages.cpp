// The pages of the designer's property sheets: the next-tab and display-type controls, the table
// of each page's controls, and one procedure per page row that makes them when the page dialog
// starts and hands the rest to the common page procedure.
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
// The objects that can be the shown object's next tab stop, by their path names.
class NextTabControl : public PropControl {
 public:
  using PropControl::PropControl;
  ~NextTabControl() override { std::free(block.list); }
  bool Activate() override {
    if (window) SendMessageA(window, LB_RESETCONTENT, 0, 0);
    if (!page || !page->sheet) return false;
    block.object = page->sheet->object;
    block.length = 0;
    std::free(block.list);
    block.list = nullptr;
    block.current = -1;
    if (block.object && FOBgetNextTabList(&block) == 0 && window) {
      SendMessageA(window, LB_SETHORIZONTALEXTENT, 0, 0);
      LONG widest = 0;
      HDC dc = GetDC(window);
      for (int i = 0; i < block.length && block.list; ++i) {
        char path[256] = {};
        UIObject* o = block.list[i];
        UIOpathName(o, UIOmanager(o), path);
        SendMessageA(window, LB_ADDSTRING, 0, LPARAM(path));
        SIZE extent{};
        if (dc && GetTextExtentPoint32A(dc, path, int(std::strlen(path)), &extent) && extent.cx > widest) widest = extent.cx;
      }
      if (dc) ReleaseDC(window, dc);
      SendMessageA(window, LB_SETHORIZONTALEXTENT, WPARAM(widest), 0);
    }
    return PropControl::Activate();
  }
  bool Refresh() override {
    if (!(flags & kChanged)) return true;
    flags |= kUpdating;
    alignas(8) std::uint8_t property[256] = {};
    const bool ok = GetPropertyValue(property);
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
    const std::uint32_t handle = UIOhandle(block.list[at]);
    std::memcpy(value, &handle, sizeof handle);
    return true;
  }
  void OnCommand(int code) override {
    if (code != LBN_SELCHANGE || (flags & kUpdating)) return;
    compare(this, [&](const std::uint8_t* p) { return int32Of(p) != int32Of(value); });
  }
  FOBnextTabRequest block{nullptr, 0, -1, nullptr};
};

// The display types of a field, from the choices its class lists for the property.
class DisplayTypeControl : public PropControl {
 public:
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
    if (ReadControl()) enableDefineValues(value[0]);
  }
  // Radio buttons need at least one value to show.
  bool Validate() override {
    if (value[0] != 3) return true;
    UIObject* o = page->sheet ? page->sheet->object : nullptr;
    if (!o) return true;
    auto values = [&] {
      PRlistValue list{};
      if (FCcontrolsList(o, &list) != 0) return 0u;
      const std::uint32_t n = list.count;
      PRfreeListProp(&list);
      return n;
    };
    bool valid = values() > 0;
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
    if (page->sheet && page->sheet->hwnd) PostMessageA(page->sheet->hwnd, kSheetRefresh, 1, 0);
    return true;
  }
  const PRchoiceRow* table = nullptr;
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
const PageItem kRow2[] = {
    {3111, kColor, PRcomponentCode(kPRidPattern, kPRidColor), 0, 0, nullptr},
    {3113, kPatternList, PRcomponentCode(kPRidPattern, kPRidStyle), 0, 0, nullptr},
};
const PageItem kRow3[] = {
    {3111, kColor, PRcomponentCode(kPRidFrame, kPRidColor), 0, 0, nullptr},
    {3121, kFrameStyleList, PRcomponentCode(kPRidFrame, kPRidStyle), 0, 0, nullptr},
    {3122, kThickness, PRcomponentCode(kPRidFrame, kPRidThickness), 0, 0, nullptr},
    {3123, kFlatLook, kPRidFlatLook, 0, 0, nullptr},
};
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
const PageItem kRow14[] = {
    {3241, kPicture, kPRidPicture, 0, 0, nullptr},
};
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
static_assert(std::size(kPageLayouts) == kFMNoPageRow);

PropControl* makeControl(PropPage* p, const PageItem& item) {
  PropControl* partner = item.partner ? p->control(item.partner) : nullptr;
  switch (item.kind) {
    case kNextTab: return new NextTabControl(p, item.id, item.key);
    case kDisplayType: return new DisplayTypeControl(p, item.id, item.key);
    default: break;
  }
  for (auto make : {makePlainControl, makeChoiceControl, makeFontControl})
    if (PropControl* c = make(p, item, partner)) return c;
  return nullptr;  // the Picture page makes its own chooser
}

// The page record of a page dialog at its start, with the controls of its row.
PropPage* makePage(HWND window, LPARAM lParam, DLGPROC procedure, std::uint32_t row) {
  const auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
  auto* sheet = description ? reinterpret_cast<PropSheet*>(description->lParam) : nullptr;
  if (row == 14) return makePicturePage(window, sheet, procedure);
  PropPage* p = row == 4 ? makeFontPage(window, sheet, procedure) : new PropPage(window, sheet, procedure);
  if (row >= std::size(kPageLayouts)) return p;
  const PageLayout& layout = kPageLayouts[row];
  for (std::size_t i = 0; i < layout.count; ++i) {
    PropControl* c = makeControl(p, layout.items[i]);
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
  if (row == 9 && o && o->cls && o->cls->className && std::strcmp(o->cls->className, "Bitmap") == 0)
    for (int id : {3111, 3116, 3114, 3112}) showItem(window, id, false);
  if (row == 4 && !IsNewShell()) enableItem(window, 3136, false);
}

void rowCommand(HWND window, PropPage* p, std::uint32_t row, int id, int code) {
  if (row == 22 && code == BN_CLICKED) {
    if (id == 3284) {
      for (int end : {3286, 3287, 3298}) enableItem(window, end, true);
    } else if (id == 3285) {
      // Curved lines carry no arrows.
      SendMessageA(GetDlgItem(window, 3286), BM_SETCHECK, BST_CHECKED, 0);
      SendMessageA(GetDlgItem(window, 3287), BM_SETCHECK, BST_UNCHECKED, 0);
      SendMessageA(GetDlgItem(window, 3298), BM_SETCHECK, BST_UNCHECKED, 0);
      for (int end : {3286, 3287, 3298}) enableItem(window, end, false);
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
    if (desktop) EnableWindow(desktop, FALSE);
    const int rc = FFsetDisplayType(field, kind->value[0]);
    if (desktop) EnableWindow(desktop, TRUE);
    if (rc == 0) PostMessageA(GetParent(window), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }
  if (row == 14 && id == 3243 && code == BN_CLICKED) runPictureAssistant(p);
  if (row == 15 && id == 3257 && code == BN_CLICKED) addNewFormat(window, p);
}

// The alignment page keeps one tab stop in each of its two groups.
void keepGroupTabStops(HWND window) {
  for (int first : {3192, 3311}) {
    bool any = false;
    for (int id = first; id < first + 3; ++id)
      if (HWND w = GetDlgItem(window, id); w && (GetWindowLongA(w, GWL_STYLE) & WS_TABSTOP)) any = true;
    if (HWND w = GetDlgItem(window, first); !any && w) SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_TABSTOP);
  }
}

template <std::uint32_t Row>
INT_PTR CALLBACK rowPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PropPage* p = makePage(window, lParam, rowPage<Row>, Row);
    rowStarts(window, p, Row);
    // These pages let the dialog manager leave the focus where it is.
    return (Row == 2 || Row == 35 || Row == 36 || Row == 37) ? FALSE : TRUE;
  }
  if constexpr (Row == 29) keepGroupTabStops(window);
  PropPage* p = pageOf(window);
  if (p && message == WM_COMMAND) {
    if (LOWORD(wParam) == 3112 && HIWORD(wParam) == 0) {
      addCustomColour(p->control(3111));
      return TRUE;
    }
    rowCommand(window, p, Row, LOWORD(wParam), HIWORD(wParam));
  }
  const INT_PTR answer = pageProcedure(window, message, wParam, lParam);
  if constexpr (Row == 6) {
    // After an apply or a reset the next-tab list and its box reload.
    if (message == WM_NOTIFY && lParam) {
      const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if ((code == UINT(PSN_APPLY) || code == UINT(PSN_RESET)) && (p = pageOf(window)) && !(p->flags & PropPage::kClosed))
        for (int id : {3346, 3176})
          if (PropControl* c = p->control(id)) c->Activate();
    }
  }
  return answer;
}

template <std::size_t... Rows>
constexpr auto rowProcedures(std::index_sequence<Rows...>) {
  return std::array<DLGPROC, sizeof...(Rows)>{rowPage<std::uint32_t(Rows)>...};
}
}  // namespace lrproppages

DLGPROC pageProcedureOfRow(std::uint32_t row) {
  static constexpr auto kProcedures = lrproppages::rowProcedures(std::make_index_sequence<kFMNoPageRow>{});
  // The "Undefined" page has no controls of its own: the common procedure serves it.
  if (row == 0 || row >= kFMNoPageRow) return DLGPROC(pageProcedure);
  return kProcedures[row];
}

// Item heights of the owner-drawn lists of the pages, from their present client heights.
bool measurePageItem(HWND page, MEASUREITEMSTRUCT* item) {
  HWND list = GetDlgItem(page, int(item->CtlID));
  if (!list) return false;
  RECT r{};
  GetClientRect(list, &r);
  int per = 0;
  switch (item->CtlID) {
    case 3111:
    case 3115: per = 8; break;
    case 3113:
    case 3299: per = 6; break;
    case 3121: per = 7; break;
    case 3122: {
      HDC dc = GetDC(list);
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
  if (r.bottom / per > 0) item->itemHeight = UINT(r.bottom / per);
  return true;
}
}  // namespace layoutrt
