// The designer's settings (options, grid, rulers, the screen page), the ruler commands, and the
// owner-drawn menus of the design tools (swatches, separators, bitmaps).
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "maker/menuflags.h"
#include "maker/vnkole32.h"
#include "oleobjsite.h"
#include "coresvc/appauto.h"
#include "coresvc/apputil.h"
#include "designpages.h"
#include "docfixture.h"
#include "layoutrt/clipboard.h"
#include "layoutrt/commands.h"
#include "maker/menuflags.h"
#include "layoutrt/designwin.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fmttyped.h"
#include "coresvc/pix.h"
#include "coresvc/startup.h"
#include "objsvc/props.h"
#include "layoutrt/display.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/propmenu.h"
#include "layoutrt/propsheet.h"
#include "propint.h"
#include "layoutrt/runmode.h"
#include "layoutrt/selection.h"
#include "layoutrt/shapes.h"
#include "layoutrt/status.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"
#include "win32/locale.h"
#include "win32/testhooks.h"
#include "deskproto/messages.h"

// Checks, against a test desktop, how settings kept as text become flag bits, sizes and dialog
// controls, and how a window's table of menu entries is filled, measured and drawn. A setting
// written with desk->setSetting takes effect when a loader is called or a page is built, so the
// tests write first, load next and compare last. Settings stay in the desktop between the loads of
// one test, so later steps build on earlier ones. The menu tests push a table for the desktop
// window, reach its entries by index or by command id, and pop it at the end.
SRVAPI void APNnotifyEx(APInfo* app, int kind, LONG source, LONG detail, LONG object, LONG extra);


namespace designsettings_test {

class DesignSettings : public docfile_test::DocFileBase {
 protected:
  // A manager that was created is entered in docs, while a null one fails the expectation and is
  // still returned. The same kind is passed for two neighbouring arguments.
  UIManager* document(int kind = 1) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, kind, kind, nullptr, nullptr);
    EXPECT_NE(nullptr, d);
    if (d) docs.push_back(d);
    return d;
  }
};

TEST_F(DesignSettings, OptionsComeFromTheDesignerSection) {
  UIManager* d = document();
  FormMgr* f = FMrecord(d);
  // Two of the four bits in the mask 0x800E start set and two start clear, so a load that touches
  // any of them without a setting shows up as a value other than 0x8004.
  f->displayFlags = 0x8000 | 0x4;
  EXPECT_EQ(0, CFGloadDsgnConfig(d));
  EXPECT_EQ(0x8004u, f->displayFlags & 0x800E) << "no section: nothing changes";
  desk->setSetting("Designer", "FrameObjects", "ON");
  desk->setSetting("Designer", "SelectFromInside", "On");
  desk->setSetting("Designer", "FlickerFreeDraw", "no");
  EXPECT_EQ(0, CFGloadDsgnConfig(d));
  EXPECT_NE(0u, f->displayFlags & 0x2) << "ON counts as On";
  // This option works the other way round: On clears its bit, where FrameObjects sets one. From
  // 0x8004 the load ends with 0x2 and 0x4 set and 0x8000 and 0x8 clear.
  EXPECT_EQ(0u, f->displayFlags & 0x8000) << "selected from inside";
  // The bit was set beforehand, so this shows that the value "no" does not clear it.
  EXPECT_NE(0u, f->displayFlags & 0x4) << "another value than On";
  EXPECT_EQ(0u, f->displayFlags & 0x8) << "a missing key leaves the option";
  // The frame-objects choice goes back to the section.
  EXPECT_EQ(0, CFGframePref(desk->window(), 0));
  // The preference is stored in one fixed spelling: 0 replaces the earlier "ON" with "Off", and 1
  // then writes "On".
  EXPECT_EQ("Off", desk->setting("Designer", "FrameObjects"));
  CFGframePref(desk->window(), 1);
  EXPECT_EQ("On", desk->setting("Designer", "FrameObjects"));
}

TEST_F(DesignSettings, GridSettingsNameAKnownUnitAndTwoDivisions) {
  struct Case {
    const char* text;
    // Where ok is 0 the three numbers are placeholders, because they are compared for accepted
    // texts alone.
    int ok, unit, major, minor;
  } cases[] = {{"cm 2 20", 1, 2, 2, 20}, {"IN 1 16", 1, 1, 1, 16}, {"mm 2 20", 0, 0, 0, 0},
               {"cm 2", 0, 0, 0, 0},      {"", 0, 0, 0, 0},         {"centimetresandmore 2 20", 0, 0, 0, 0}};
  for (const Case& c : cases) {
    int unit = 0, major = 0, minor = 0;
    EXPECT_EQ(c.ok, CFGparseGridSettings(c.text, &unit, &major, &minor)) << c.text;
    // Packs the three results into one number so that one check covers them: "cm 2 20" gives 2 *
    // 10000 + 2 * 100 + 20 = 20220. This stays unambiguous while major and minor are below 100.
    if (c.ok) EXPECT_EQ(c.unit * 10000 + c.major * 100 + c.minor, unit * 10000 + major * 100 + minor) << c.text;
  }
  // A name far longer than any unit is read no wider than its buffer and refused.
  const std::string longName = std::string(600, 'x') + " 2 20";
  // With null for all three results, the call must also cope with having nowhere to store them.
  EXPECT_EQ(0, CFGparseGridSettings(longName.c_str(), nullptr, nullptr, nullptr));
  // Minor divisions are looked up in a list for each unit: 20 in unit 2 and 16 in unit 1 both
  // stand at position 3, while 16 is not in unit 2's list and gives -1. CFGminorAt goes the other
  // way, from position 4 of unit 2 to 50.
  EXPECT_EQ(3, CFGminorPosition(2, 20));
  EXPECT_EQ(3, CFGminorPosition(1, 16));
  EXPECT_EQ(-1, CFGminorPosition(2, 16));
  EXPECT_EQ(50, CFGminorAt(2, 4));

  UIManager* d = document();
  FormMgr* f = FMrecord(d);
  desk->setSetting("Designer", "GridSettings", "cm 2 20");
  desk->setSetting("Designer", "RulerHorz", "Off");
  EXPECT_EQ(0, DSGNloadViewSettings(d));
  EXPECT_EQ(2, f->gridUnits);
  EXPECT_EQ(2, f->gridMajor);
  EXPECT_EQ(20, f->gridSubdivisions);
  // RulerHorz set to Off takes 0x20 out of 0x183D, which leaves 0x181D; the rulers without a
  // setting keep their bits.
  EXPECT_EQ(0x183Du & ~0x20u, f->rulerFlags) << "the form's rulers less the horizontal one";
  // Both divisions differ from the loaded 2 and 20, so a partly applied text would show. The load
  // still answers 0, so its result does not tell that the grid was refused.
  desk->setSetting("Designer", "GridSettings", "mm 5 50");
  EXPECT_EQ(0, DSGNloadViewSettings(d));
  EXPECT_EQ(2, f->gridMajor) << "an unknown unit is ignored";
  EXPECT_EQ(20, f->gridSubdivisions);
}

TEST_F(DesignSettings, TheScreenPageOfTheDesktopsDocumentArea) {
  std::int32_t size[2] = {};
  // The answer is 1 when a size was found and 0 otherwise; width and height must both be set
  // before the explicit size counts.
  EXPECT_EQ(0, CFGloadPageSize(desk->window(), size, 1)) << "no Properties section";
  desk->setSetting("Properties", "ScreenPageWidth", "9000");
  EXPECT_EQ(0, CFGloadPageSize(desk->window(), size, 1)) << "the height is missing";
  desk->setSetting("Properties", "ScreenPageHeight", "7000");
  ASSERT_EQ(1, CFGloadPageSize(desk->window(), size, 1));
  EXPECT_EQ(9000, size[0]);
  EXPECT_EQ(7000, size[1]);

  desk->setSetting("Properties", "ScreenPageDesktopSize", "true");
  // Gives the document area a known outer size, from which the expected page is worked out below.
  MoveWindow(desk->mdiClient(), 0, 0, 1000, 700, FALSE);
  HDC dc = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  const int bar = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
  ASSERT_EQ(1, CFGloadPageSize(desk->window(), size, 1));
  // Pixels become twips at 1440 to the inch, after two scroll bar widths are taken off. The
  // multiplication comes before the integer division so that no precision is lost early: at 96 dpi
  // with 17 pixel bars, (1000 - 34) * 1440 / 96 = 14490.
  EXPECT_EQ((1000 - 2 * bar) * 1440 / dpiX, size[0]);
  EXPECT_EQ((700 - 2 * barH) * 1440 / dpiY, size[1]);
  // The literal results hold for one resolution and bar size, so they are checked only where the
  // machine has these.
  if (dpiX == 96 && bar == 17) EXPECT_EQ(14490, size[0]);
  if (dpiY == 96 && barH == 17) EXPECT_EQ(9990, size[1]);
  desk->setSetting("Properties", "ScrollBarsInForms", "True");
  ASSERT_EQ(1, CFGloadPageSize(desk->window(), size, 1));
  // Scroll bars in forms cost one more bar width: with the same numbers, (1000 - 51) * 1440 / 96 =
  // 14235.
  EXPECT_EQ((1000 - 3 * bar) * 1440 / dpiX, size[0]);
  // Less than two inches is raised to two inches.
  MoveWindow(desk->mdiClient(), 0, 0, 100, 80, FALSE);
  ASSERT_EQ(1, CFGloadPageSize(desk->window(), size, 1));
  // 100 pixels less three bars of 17 are 49 pixels, or 735 twips at 96 dpi, well under the minimum
  // of 2880.
  EXPECT_EQ(2880, size[0]);
  EXPECT_EQ(2880, size[1]);
  // Without the flag the explicit size counts.
  ASSERT_EQ(1, CFGloadPageSize(desk->window(), size, 0));
  EXPECT_EQ(9000, size[0]);
}

// The preferences page shows the Designer settings, or their defaults where they are missing
// or do not read (the grid then in the locale's unit); an up-down arrow moves the typed major
// division on by one within 1 to 5.
TEST_F(DesignSettings, ThePreferencesPageShowsTheDesignerSettings) {
  char system[8] = {};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, system, sizeof system);
  // Windows reports "1" for the U.S. system of measurement and "0" for metric. The buffer starts
  // zeroed, so a failed query counts as metric.
  const bool inches = std::strcmp(system, "1") == 0;
  struct Case {
    // Written in this order before the page is built. Settings pile up from case to case, so the
    // case without a section has to come first.
    std::vector<std::pair<const char*, const char*>> settings;
    // Expected state of the check boxes with the ids 100 to 103, in order; the three rulers below
    // belong to the ids 120 to 122.
    bool boxes[4];
    const char *unit, *major, *minor;
    bool rulers[3];
  } cases[] = {
      {{}, {false, true, true, true}, inches ? "Inches" : "Centimeters", "1", inches ? "16" : "10", {true, true, false}},
      {{{"FrameObjects", "off"}, {"SelectFromInside", "ON"}, {"GridSettings", "cm 2 20"}, {"RulerExtd", "On"},
        {"RulerVert", "Off"}},
       {true, false, true, true},
       "Centimeters",
       "2",
       "20",
       {false, true, true}},
      // The settings before stay; only the grid no longer reads.
      {{{"GridSettings", "mm 2 20"}}, {true, false, true, true}, inches ? "Inches" : "Centimeters", "1",
       inches ? "16" : "10", {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.empty() ? "no section" : c.settings[0].second);
    for (const auto& [key, value] : c.settings) desk->setSetting("Designer", key, value);
    PROPSHEETPAGEA page{};
    GetDesignerPropPage(desk->window(), &page);
    EXPECT_EQ(PSP_HASHELP, page.dwFlags);
    EXPECT_EQ(MAKEINTRESOURCEA(7030), page.pszTemplate);
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes the header take ppsp, an array of page structures, instead of page
    // handles. PSH_MODELESS makes PropertySheetA return the sheet's window at once, so the test
    // can go on and drive it.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.nPages = 1;
    header.ppsp = &page;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
    ASSERT_NE(nullptr, sheet);
    HWND p = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(nullptr, p);
    // Reads a control's text, up to 63 characters; the zeroed buffer yields an empty string when
    // nothing is read.
    auto text = [p](int id) {
      char t[64] = {};
      GetDlgItemTextA(p, id, t, sizeof t);
      return std::string(t);
    };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.boxes[i], IsDlgButtonChecked(p, 100 + i) == BST_CHECKED) << 100 + i;
    EXPECT_EQ(c.unit, text(251));
    EXPECT_EQ(c.major, text(252));
    EXPECT_EQ(c.minor, text(254));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.rulers[i], IsDlgButtonChecked(p, 120 + i) == BST_CHECKED) << 120 + i;
    // The major division typed and moved by the arrows while its edit has the focus.
    SetFocus(GetDlgItem(p, 252));
    // Starts at the upper limit, so the first arrow press must change nothing and the second must
    // step down to 4.
    SetDlgItemTextA(p, 252, "5");
    designpages::pressArrow(p, 253, 1);
    EXPECT_EQ("5", text(252)) << "no higher than 5";
    designpages::pressArrow(p, 253, -1);
    EXPECT_EQ("4", text(252));
    // UDM_GETPOS returns the position in the low word and an error indication in the high word,
    // hence LOWORD.
    EXPECT_EQ(4, LOWORD(SendDlgItemMessageA(p, 253, UDM_GETPOS, 0, 0)));
    // Each case needs a new sheet, because the page must be built again to show the settings
    // changed for it.
    DestroyWindow(sheet);
  }
}

TEST_F(DesignSettings, RulerCommandsChangeTheByteOfTheMode) {
  UIManager* d = document();
  FormMgr* f = FMrecord(d);
  // Design mode uses the low byte, 0x3D, and run mode the high byte, 0x18. Command 7309 flips 0x20
  // within the byte of the mode: 0x3D becomes 0x1D, and later 0x18 becomes 0x38. Command 7319
  // flips 0x40, so 0x38 becomes 0x78.
  f->rulerFlags = 0x183D;
  ASSERT_NE(0u, f->documentFlags & kFMDocDesign);
  EXPECT_EQ(1, DSGNhandleCmd(nullptr, d, 7309));
  EXPECT_EQ(0x181Du, f->rulerFlags) << "design mode: the low byte";
  // Clearing the flag directly changes what the command handler sees as the mode without running
  // the form.
  f->documentFlags &= ~kFMDocDesign;
  EXPECT_EQ(1, DSGNhandleCmd(nullptr, d, 7309));
  EXPECT_EQ(0x381Du, f->rulerFlags) << "run mode: only the high byte";
  EXPECT_EQ(1, DSGNhandleCmd(nullptr, d, 7319));
  EXPECT_EQ(0x781Du, f->rulerFlags);
  f->documentFlags |= kFMDocDesign;
  EXPECT_EQ(0, DSGNhandleCmd(nullptr, d, 7400)) << "not a view command";
}

}  // namespace designsettings_test

namespace menudraw_test {

class MenuDrawing : public lrttest::EngineTest {};

TEST_F(MenuDrawing, TablesHoldThreeHundredEntriesAndFreeTheirOwnTexts) {
  HWND desktop = desk->window();
  ASSERT_EQ(0, CTRLpushMenuInfo(desktop));
  char kept[] = "not the table's";
  for (int i = 0; i < 300; ++i) {
    // The value carries the index, so a later lookup shows which entry an id led to.
    FMmenuInfo e{37, 0, std::uintptr_t(i), 0};
    // The flag hands the block over to the table, which frees it when popped, so it comes from
    // fastmalloc and the test keeps no pointer to it.
    if (i == 1) e = FMmenuInfo{5, kFMInfoOwnedText, reinterpret_cast<std::uintptr_t>(fastmalloc(16)), 0};
    // Without the flag the text stays the caller's. This one lies on the stack, where freeing it
    // would be an error.
    if (i == 2) e = FMmenuInfo{5, 0, reinterpret_cast<std::uintptr_t>(kept), 0};
    ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &e)) << i;
  }
  const FMmenuInfo extra{37, 0, 0, 0};
  EXPECT_NE(0, CTRLaddMenuInfo(desktop, &extra)) << "the 301st entry";
  FMmenuInfo out{};
  EXPECT_NE(0, CTRLgetMenuInfo(desktop, 10239, &out)) << "the separator has no entry";
  // Command ids count up from 10240 by index: 10240 is entry 0, 10539 is entry 299, and 10540 is
  // past the end. 10239 just below them stands for separators.
  ASSERT_EQ(0, CTRLgetMenuInfo(desktop, 10240, &out));
  EXPECT_EQ(0u, out.value);
  ASSERT_EQ(0, CTRLgetMenuInfo(desktop, 10539, &out));
  EXPECT_EQ(299u, out.value);
  EXPECT_NE(0, CTRLgetMenuInfo(desktop, 10540, &out));
  const FMmenuInfo replaced{271, 0, 7, 9};
  // Replacing takes the index, not the command id, and the change is read back through the id
  // 10240.
  EXPECT_EQ(0, CTRLsetMenuInfo(desktop, 0, &replaced));
  ASSERT_EQ(0, CTRLgetMenuInfo(desktop, 10240, &out));
  EXPECT_EQ(271u, out.property);
  EXPECT_EQ(9u, out.extra);
  EXPECT_NE(0, CTRLsetMenuInfo(desktop, 300, &replaced));
  EXPECT_NE(0, CTRLsetMenuInfo(desktop, -1, &replaced));
  EXPECT_NE(0, CTRLsetMenuInfo(desktop, 0, nullptr));
  // Popping frees the owned text only (the other points into this test's own buffer).
  CTRLpopMenuInfo(desktop);
  EXPECT_NE(0, CTRLgetMenuInfo(desktop, 10240, &out)) << "no table left";
  EXPECT_NE(0, CTRLsetMenuInfo(desktop, 0, &replaced));
  EXPECT_STREQ("not the table's", kept);
}

TEST_F(MenuDrawing, SwatchesSeparatorsAndBitmapsAreMeasuredAndDrawn) {
  HWND desktop = desk->window();
  ASSERT_EQ(0, CTRLpushMenuInfo(desktop));
  // The second entry has an extra bit, 0x20000, beside its property 271 and is still measured as a
  // swatch. Property 50 is not a swatch, so its item is left to others.
  const FMmenuInfo colour{37, 0, 0, 0}, inactive{0x20000 | 271, 0, 0, 0}, plain{50, 0, 0, 0};
  ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &colour));
  ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &inactive));
  ASSERT_EQ(0, CTRLaddMenuInfo(desktop, &plain));
  HDC screen = GetDC(nullptr);
  const unsigned x = unsigned(GetDeviceCaps(screen, LOGPIXELSX)), y = unsigned(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  struct Case {
    UINT id;
    int answer;
    // Sizes follow the screen's resolution: at 96 dpi a swatch is 96 / 4 = 24 by 96 * 5 / 32 = 15
    // pixels, and a separator is 24 by 96 * 3 / 16 = 18.
    unsigned width, height;
  } cases[] = {{10240, 1, x / 4, y * 5 / 32}, {10241, 1, x / 4, y * 5 / 32}, {10239, 1, x / 4, y * 3 / 16},
               {10242, 0, 0, 0},              {10300, 0, 0, 0}};
  for (const Case& c : cases) {
    // Starts zeroed, so the expected 0 by 0 of a refused item proves that its size was left alone.
    MEASUREITEMSTRUCT m{};
    m.CtlType = ODT_MENU;
    m.itemID = c.id;
    EXPECT_EQ(c.answer, CTRLsetMenuSize(desktop, &m)) << c.id;
    EXPECT_EQ(c.width, m.itemWidth) << c.id;
    EXPECT_EQ(c.height, m.itemHeight) << c.id;
  }

  // Swatches drawn into a picture of the item's size.
  HDC dc = CreateCompatibleDC(nullptr);
  screen = GetDC(nullptr);
  // The bitmap is made for the screen's DC, because one made for a fresh memory DC would be
  // monochrome and lose the colours checked below.
  HBITMAP picture = CreateCompatibleBitmap(screen, 24, 15);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, picture);
  // Draws entry 10240 as a whole. The colour is passed in itemData, so one table entry serves for
  // every colour tried.
  auto draw = [&](DWORD value, UINT state) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_MENU;
    d.itemID = 10240;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hDC = dc;
    d.rcItem = RECT{0, 0, 24, 15};
    d.itemData = value;
    return CTRLmenuDrawItem(desktop, &d);
  };
  const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  for (DWORD transparent : {0x40FFFFFFu, 0xFFFFFFFFu}) {  // the latter the colour table's Transparent
    ASSERT_EQ(1, draw(transparent, 0));
    // Three pixels tell the parts of a swatch apart: (10, 7) lies in its filling, (3, 7) on its
    // frame and (1, 1) in the margin around it.
    EXPECT_EQ(face, GetPixel(dc, 10, 7)) << "the transparent choice is an empty box " << transparent;
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 3, 7)) << "framed in black " << transparent;
  }
  // The high bit marks a system colour and the low byte is its index; 5 is COLOR_WINDOW.
  ASSERT_EQ(1, draw(0x80000005, 0));
  EXPECT_EQ(window, GetPixel(dc, 10, 7)) << "a system colour";
  EXPECT_EQ(face, GetPixel(dc, 1, 1));
  // A plain value is a COLORREF with red in the lowest byte, so 0x0000FF00 is pure green.
  ASSERT_EQ(1, draw(0x0000FF00, ODS_CHECKED));
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(dc, 10, 7));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 1, 1)) << "a checked swatch stands on red";
  // Filled in by hand because the draw helper always asks for the whole item.
  DRAWITEMSTRUCT focus{};
  focus.CtlType = ODT_MENU;
  focus.itemID = 10240;
  focus.itemAction = ODA_FOCUS;
  focus.hDC = dc;
  focus.rcItem = RECT{0, 0, 24, 15};
  // A marker colour that the swatch does not use, so any drawing over the filling would be
  // noticed.
  SetPixel(dc, 10, 7, RGB(1, 2, 3));
  EXPECT_EQ(1, CTRLmenuDrawItem(desktop, &focus));
  EXPECT_EQ(RGB(1, 2, 3), GetPixel(dc, 10, 7)) << "focus alone draws nothing";
  focus.itemID = 10242;
  focus.itemAction = ODA_DRAWENTIRE;
  EXPECT_EQ(0, CTRLmenuDrawItem(desktop, &focus)) << "not one of its items";
  // The old bitmap goes back first, because a bitmap must not be deleted while it is selected into
  // a DC.
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  CTRLpopMenuInfo(desktop);
}

}  // namespace menudraw_test
