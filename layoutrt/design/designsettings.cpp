// The designer's settings in the desktop's settings store: the style sheets of new documents and
// the selection and drawing options read into a document made from a file, the rulers and grid
// read when its design window is made, the screen page size, and the one setting written (frame
// objects); and the designer's pages on dialog 7030: the desktop's preferences page, which shows
// the "Designer" settings, and the document page of a design window's setup sheet, which shows
// and changes the selection and drawing options, the grid and the rulers of one document.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "deskproto/messages.h"
#include "internal.h"
#include "layoutrt/designbars.h"
#include "layoutrt/designwin.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/shapes.h"
#include "win32/commctrl.h"
#include "win32/locale.h"
#include "win32/profile.h"

namespace layoutrt {
namespace lrdesignsettings {
constexpr char kDesigner[] = "Designer", kProperties[] = "Properties", kDefaultStyleSheet[] = "VUDOZUV.AD";
// While the style sheet field holds this value, CFGloadDsgnConfig loads a style sheet into the
// document; any other value is left as it is.
constexpr std::uint16_t kNoStyleSheet = 0xFFFF;
// Bits of displayFlags. The settings SelectFromInside, FlickerFreeDraw and OutlinedMove are stored
// the other way round: "On" clears their bit, while "On" for FrameObjects sets it.
constexpr std::uint32_t kSelectOuterFirst = 0x8000, kFrameObjects = 0x2, kDirectDraw = 0x4, kSolidMove = 0x8;
// Bits within one byte of rulerFlags. The low byte holds the rulers of design mode and the next
// byte those of a run, as rulerByte reads them.
constexpr std::uint32_t kRulerVertical = 0x4, kRulerHorizontal = 0x20, kRulerExtended = 0x40;
// The minor divisions each unit offers, by up-down position.
constexpr int kInchMinors[5] = {4, 8, 10, 16, 32}, kCentimetreMinors[5] = {2, 5, 10, 20, 50};

// Asks the desktop for the section without naming a key. An answer may bring a value along, which
// belongs to the caller and is freed here whether or not the section was found.
bool sectionExists(HWND desktop, const char* section) {
  if (!desktop || !IsWindow(desktop)) return false;
  ProjVal val = {section, nullptr, nullptr, 1};
  const bool found = SendMessageA(desktop, WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&val)) != 0;
  if (val.value) fastfree(val.value);
  return found;
}

// A setting: 1 "On" (without regard to case), 0 another value, -1 missing.
int onOff(HWND desktop, const char* key) {
  // The value read is the caller's to free. Callers test the result for >= 0, so that a missing
  // setting (-1) leaves their present state alone instead of counting as "Off".
  LPSTR value = coresvc::ReadDesktopSetting(desktop, kDesigner, key);
  if (!value) return -1;
  const int on = compareNoCase(value, "On") == 0 ? 1 : 0;
  fastfree(value);
  return on;
}
std::uint32_t withBit(std::uint32_t word, std::uint32_t bit, bool on) { return on ? word | bit : word & ~bit; }

HWND desktopOf(UIManager* document) {
  const auto* d = static_cast<const FormDocument*>(static_cast<UIObject*>(document));
  return d->owner ? d->owner : document->window;
}

// The low byte is for design, the next for a run. 0x183D has 0x04 and 0x20 in its low byte, so the
// vertical and horizontal rulers start on and the extended one off; 0x187E has 0x40 as well. The
// run byte 0x18 has none of the three. An unlisted kind keeps its present flags.
std::uint32_t initialRulers(std::uint32_t kind, std::uint32_t current) {
  switch (kind) {
    case 1: return 0x183D;
    case 2: return 0x183F;
    case 3: return 0x187E;
    case 4:
    case 5: return 0;
    default: return current;
  }
}
}  // namespace lrdesignsettings
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrdesignsettings;

// Reads text such as "in 1 16", which gives unit 1, major 1 and minor 16; "cm" gives unit 2. The
// outputs are written only when the whole text is understood, and each pointer may be null. The
// sign and size of the numbers are not checked here.
int CFGparseGridSettings(const char* text, int* unit, int* major, int* minor) {
  if (!text) return 0;
  // The unit's short name and two numbers; the name is read no wider than its buffer.
  char name[16] = {};
  int a = 0, b = 0;
  if (std::sscanf(text, "%15s %d %d", name, &a, &b) != 3) return 0;
  int u = 0;
  if (compareNoCase(name, "in") == 0)
    u = 1;
  else if (compareNoCase(name, "cm") == 0)
    u = 2;
  else
    return 0;
  if (unit) *unit = u;
  if (major) *major = a;
  if (minor) *minor = b;
  return 1;
}

// The place of a division in its unit's table: 16 is at 3 for inches, and so is 20 for
// centimetres. A unit other than 2 counts as inches, and -1 means that the unit does not offer the
// division.
int CFGminorPosition(int unit, int minor) {
  const int* minors = unit == 2 ? kCentimetreMinors : kInchMinors;
  for (int i = 0; i < 5; ++i)
    if (minors[i] == minor) return i;
  return -1;
}

// The reverse of CFGminorPosition. 0 is no division of either table, so callers can take it as "no
// such position".
int CFGminorAt(int unit, int position) {
  if (position < 0 || position > 4) return 0;
  return (unit == 2 ? kCentimetreMinors : kInchMinors)[position];
}

// Brings the stored style sheet and drawing options into a document. Without a "Designer" section
// nothing is changed, not even the style sheet. The result is 0 on every path, so it tells the
// caller nothing about success.
int CFGloadDsgnConfig(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  const HWND desktop = desktopOf(document);
  if (!sectionExists(desktop, kDesigner)) return 0;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  const bool screen = (f->displayFlags & kFMDispScreen) != 0;
  // Documents for the screen and for print have separate style sheet settings. An empty or missing
  // one falls back to kDefaultStyleSheet below.
  LPSTR proto = coresvc::ReadDesktopSetting(desktop, kDesigner, screen ? "ProtoFile" : "ProtoFilePrt");
  // A style sheet that cannot be loaded leaves the document with the default one.
  if (d->styleSheet == kNoStyleSheet) FMloadTools(document, proto && *proto ? proto : kDefaultStyleSheet);
  if (proto) fastfree(proto);
  // A setting of "On" gives on = 1, so !on clears 0x8000; "Off" sets it; -1 skips the line. The
  // next three lines work alike, but FrameObjects is not inverted.
  if (int on = onOff(desktop, "SelectFromInside"); on >= 0) f->displayFlags = withBit(f->displayFlags, kSelectOuterFirst, !on);
  if (int on = onOff(desktop, "FrameObjects"); on >= 0) f->displayFlags = withBit(f->displayFlags, kFrameObjects, on);
  if (int on = onOff(desktop, "FlickerFreeDraw"); on >= 0) f->displayFlags = withBit(f->displayFlags, kDirectDraw, !on);
  if (int on = onOff(desktop, "OutlinedMove"); on >= 0) f->displayFlags = withBit(f->displayFlags, kSolidMove, !on);
  return 0;
}

// Sets the defaults of the document's kind first and then lays the stored settings over them, so a
// missing section or key leaves the default in place. Returns 0 on every path.
int DSGNloadViewSettings(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  const auto* d = static_cast<const FormDocument*>(static_cast<UIObject*>(document));
  // These are bits of displayFlags and unrelated to the ruler bits of the same values in
  // rulerFlags. They are cleared even when the desktop has no settings.
  f->displayFlags &= ~std::uint32_t(0x20 | 0x40 | 0x200);
  f->rulerFlags = initialRulers(d->documentType, f->rulerFlags);
  const HWND desktop = desktopOf(document);
  if (!sectionExists(desktop, kDesigner)) return 0;
  // A library keeps the rulers initialRulers gave it, whatever the settings say; the grid below is
  // still read for it.
  if (d->documentType != DOCKIND_LIBRARY) {
    if (int on = onOff(desktop, "RulerVert"); on >= 0) f->rulerFlags = withBit(f->rulerFlags, kRulerVertical, on);
    if (int on = onOff(desktop, "RulerHorz"); on >= 0) f->rulerFlags = withBit(f->rulerFlags, kRulerHorizontal, on);
    if (int on = onOff(desktop, "RulerExtd"); on >= 0) f->rulerFlags = withBit(f->rulerFlags, kRulerExtended, on);
  }
  LPSTR grid = coresvc::ReadDesktopSetting(desktop, kDesigner, "GridSettings");
  int unit = 0, major = 0, minor = 0;
  // The grid is taken as a whole or not at all: text that does not parse, or a number of 0 or
  // less, leaves all three grid fields as they were.
  if (grid && CFGparseGridSettings(grid, &unit, &major, &minor) && major > 0 && minor > 0) {
    f->gridUnits = std::uint16_t(unit);
    f->gridMajor = std::uint16_t(major);
    f->gridSubdivisions = std::uint16_t(minor);
    // Has to follow the three assignments, since it works from the document's grid; applyDocument
    // keeps the same order.
    FMgridCalculateInterval(document);
  }
  if (grid) fastfree(grid);
  return 0;
}

// Measures the space documents have on the desktop: the client area of its MDI client or, failing
// that, of the desktop window itself. The resolution comes from the desktop's device context.
void layoutrt::FMdesktopArea(HWND desktop, int* dpiX, int* dpiY, RECT* area) {
  HDC dc = GetDC(desktop);
  *dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  *dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(desktop, dc);
  // CFGloadPageSize divides by these values, so they must be above zero.
  if (*dpiX <= 0) *dpiX = 96;
  if (*dpiY <= 0) *dpiY = 96;
  HWND client = nullptr;
  // The desktop writes the window handle through the pointer; it stays null if the message is not
  // answered.
  if (desktop) SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, reinterpret_cast<LPARAM>(&client));
  *area = RECT{};
  if (!client || !GetClientRect(client, area)) GetClientRect(desktop, area);
}

// Gives the screen page size in twips, 1440 to the inch. The size measured from the desktop wins
// when the caller allows it and the setting asks for it; otherwise both stored numbers are needed.
// On a result of 0 the caller's size is untouched.
int CFGloadPageSize(HWND desktop, std::int32_t size[2], int desktopSize) {
  if (!size || !sectionExists(desktop, kProperties)) return 0;
  auto isTrue = [&](const char* key) {
    LPSTR value = coresvc::ReadDesktopSetting(desktop, kProperties, key);
    const bool yes = value && compareNoCase(value, "True") == 0;
    if (value) fastfree(value);
    return yes;
  };
  if (desktopSize && isTrue("ScreenPageDesktopSize")) {
    int dpiX = 96, dpiY = 96;
    RECT r{};
    FMdesktopArea(desktop, &dpiX, &dpiY, &r);
    // Room for the scroll bars is taken off both directions, one bar more when forms have their
    // own.
    const int bars = isTrue("ScrollBarsInForms") ? 3 : 2;
    // With a client area 1000 pixels wide, two bars of 17 pixels and 96 dpi, this gives 966
    // pixels, and 966 * 1440 / 96 = 14490 twips. The 64-bit type keeps the multiplication from
    // overflowing.
    const std::int64_t w = std::int64_t(r.right - r.left) - bars * GetSystemMetrics(SM_CXVSCROLL);
    const std::int64_t h = std::int64_t(r.bottom - r.top) - bars * GetSystemMetrics(SM_CYHSCROLL);
    size[0] = std::int32_t(w * 1440 / dpiX);
    size[1] = std::int32_t(h * 1440 / dpiY);
    // A tiny desktop window still gives a page of at least two inches each way; the subtraction
    // above can even go below zero.
    if (size[0] < 2880) size[0] = 2880;
    if (size[1] < 2880) size[1] = 2880;
    return 1;
  }
  LPSTR width = coresvc::ReadDesktopSetting(desktop, kProperties, "ScreenPageWidth");
  LPSTR height = coresvc::ReadDesktopSetting(desktop, kProperties, "ScreenPageHeight");
  // One number without the other is not used, but whichever was read must still be freed.
  const bool both = width && height;
  if (both) {
    size[0] = std::int32_t(std::strtol(width, nullptr, 10));
    size[1] = std::int32_t(std::strtol(height, nullptr, 10));
  }
  if (width) fastfree(width);
  if (height) fastfree(height);
  return both ? 1 : 0;
}

// Writes the two words that onOff tells apart, so the setting reads back as 1 or 0.
LRESULT CFGframePref(HWND desktop, int flag) {
  return coresvc::WriteDesktopSetting(desktop, kDesigner, "FrameObjects", flag ? "On" : "Off");
}

namespace layoutrt {
namespace lrdesignsetup {
constexpr int kTemplate = 7030, kHelpContext = 82;
// Control numbers of the dialog. kFrameObjects here is a check box, while lrdesignsettings has a
// display bit of the same name; inside this namespace the check box is the one found.
constexpr int kSelectFromInside = 100, kFrameObjects = 101, kFlickerFree = 102, kOutlinedMove = 103;
constexpr int kUnits = 251, kMajorEdit = 252, kMajorUpDown = 253, kMinorEdit = 254, kMinorUpDown = 255;
constexpr int kVerticalRuler = 120, kHorizontalRuler = 121, kExpandedRuler = 122;
// Posted to the ruler windows with the new unit in wParam; the number lies in the private range
// that starts at WM_USER (1024).
constexpr UINT kRulerUnits = 1030;
// Names of the window properties a page keeps. The first holds the page's parameter, a desktop
// window or a document according to the page; the second holds the ruler boxes as they were first
// shown.
constexpr char kParameter[] = "D", kInitial[] = "DR";
using lrdesignsettings::kDesigner;
using lrdesignsettings::onOff;
// The design options of the four boxes, and whether "On" sets the bit (else it clears it).
struct Option {
  int box;
  const char* key;
  std::uint32_t bit;
  bool onSets;
};
// Both pages run through this table. With onSets false a ticked box means a cleared bit, so a
// ticked SelectFromInside box stands for 0x8000 being off.
constexpr Option kOptions[4] = {{kSelectFromInside, "SelectFromInside", 0x8000, false},
                                {kFrameObjects, "FrameObjects", 0x2, true},
                                {kFlickerFree, "FlickerFreeDraw", 0x4, false},
                                {kOutlinedMove, "OutlinedMove", 0x8, false}};
struct RulerBox {
  int box;
  const char* key;
  std::uint32_t bit;
};
constexpr RulerBox kRulers[3] = {
    {kVerticalRuler, "RulerVert", 0x4}, {kHorizontalRuler, "RulerHorz", 0x20}, {kExpandedRuler, "RulerExtd", 0x40}};
constexpr const char* kUnitNames[2] = {"Inches", "Centimeters"};

bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The unit chosen in the combo box: 1 inches, 2 centimetres.
int unitShown(HWND page) {
  // No selection (CB_ERR) counts as inches.
  const LRESULT at = SendDlgItemMessageA(page, kUnits, CB_GETCURSEL, 0, 0);
  return at == 1 ? 2 : 1;
}
// UDM_GETPOS returns the position in the low word and an error mark in the high word, which is
// dropped here.
int upDownPosition(HWND page, int id) { return int(short(LOWORD(SendDlgItemMessageA(page, id, UDM_GETPOS, 0, 0)))); }
void showMajor(HWND page, int position) { SetDlgItemInt(page, kMajorEdit, UINT(position), FALSE); }
void showMinor(HWND page, int position) {
  // The up-down counts places in the unit's table, not divisions: position 3 shows 16 for inches
  // and 20 for centimetres. A position outside the table leaves the edit unchanged.
  const int minor = CFGminorAt(unitShown(page), position);
  if (minor) SetDlgItemInt(page, kMinorEdit, UINT(minor), FALSE);
}

// Fills the grid controls and the ruler boxes.
void showGrid(HWND page, int unit, int major, int minor) {
  HWND units = GetDlgItem(page, kUnits);
  SendMessageA(units, CB_RESETCONTENT, 0, 0);
  for (const char* name : kUnitNames) SendMessageA(units, CB_ADDSTRING, 0, LPARAM(name));
  // CB_SETCURSEL sends no CBN_SELCHANGE, so filling the page does not run showMinor.
  SendMessageA(units, CB_SETCURSEL, WPARAM(unit == 2 ? 1 : 0), 0);
  // The low word is the upper limit and the high word the lower one: the major arrows run from 1
  // to 5, the minor ones over the table places 0 to 4.
  SendDlgItemMessageA(page, kMajorUpDown, UDM_SETRANGE, 0, MAKELPARAM(5, 1));
  SendDlgItemMessageA(page, kMajorUpDown, UDM_SETPOS, 0, MAKELPARAM(major, 0));
  SendDlgItemMessageA(page, kMinorUpDown, UDM_SETRANGE, 0, MAKELPARAM(4, 0));
  const int position = CFGminorPosition(unit, minor);
  // For a stored division of 12 inches the position is -1: the arrows start at place 0 while the
  // edit shows 12.
  SendDlgItemMessageA(page, kMinorUpDown, UDM_SETPOS, 0, MAKELPARAM(position < 0 ? 0 : position, 0));
  SetDlgItemInt(page, kMajorEdit, UINT(major), FALSE);
  // A stored division that is none of the unit's five is shown as it is.
  SetDlgItemInt(page, kMinorEdit, UINT(position < 0 ? minor : CFGminorAt(unit, position)), FALSE);
}
void showRulers(HWND page, std::uint32_t mask) {
  for (const RulerBox& r : kRulers) check(page, r.box, (mask & r.bit) != 0);
  // 0x64 is the three ruler bits together. The added 0x10000 keeps the handle non-null even with
  // all rulers off, and WM_DESTROY masks it away again: 0x24 is kept as 0x10024 and read back as
  // 0x24.
  SetPropA(page, kInitial, reinterpret_cast<HANDLE>(std::uintptr_t(mask & 0x64) | 0x10000));
}

// The preferences page: the settings as they are stored, or their defaults.
void initDesigner(HWND page, HWND desktop) {
  const bool section = lrdesignsettings::sectionExists(desktop, kDesigner);
  for (const Option& o : kOptions) {
    const int on = section ? onOff(desktop, o.key) : -1;
    // A missing setting shows its default: SelectFromInside unticked, the other three ticked.
    check(page, o.box, on < 0 ? o.box != kSelectFromInside : on == 1);
  }
  int unit = 0, major = 0, minor = 0;
  bool known = false;
  if (section) {
    if (LPSTR grid = coresvc::ReadDesktopSetting(desktop, kDesigner, "GridSettings")) {
      known = CFGparseGridSettings(grid, &unit, &major, &minor) != 0;
      fastfree(grid);
    }
  }
  if (!known) {
    char system[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, system, sizeof system);
    // Windows reports "1" for the U.S. system of measurement. The default grid is then one inch in
    // 16 parts, elsewhere one centimetre in 10.
    unit = std::strcmp(system, "1") == 0 ? 1 : 2;
    major = 1;
    minor = unit == 1 ? 16 : 10;
  }
  showGrid(page, unit, major, minor);
  // Vertical and horizontal rulers are on and the extended one off until a stored setting says
  // otherwise.
  std::uint32_t mask = 0x4 | 0x20;
  if (section)
    for (const RulerBox& r : kRulers)
      if (const int on = onOff(desktop, r.key); on >= 0) mask = on ? mask | r.bit : mask & ~r.bit;
  showRulers(page, mask);
}

FormMgr* documentRecord(HWND page) { return FMrecord(static_cast<UIManager*>(GetPropA(page, kParameter))); }
bool inDesign(const FormMgr* f) { return (f->documentFlags & kFMDocDesign) != 0; }
// For 0x183D this is 0x3D in design and 0x18 in a run, so the same three ruler bits serve both
// modes.
std::uint32_t rulerByte(const FormMgr* f) { return inDesign(f) ? f->rulerFlags & 0xFF : (f->rulerFlags >> 8) & 0xFF; }

// The document page: the document's own options, grid and rulers of its current mode.
void initDocument(HWND page, FormMgr* f) {
  // A box is ticked when its bit stands the way "On" would leave it; applyDocument undoes exactly
  // this mapping.
  for (const Option& o : kOptions) check(page, o.box, ((f->displayFlags & o.bit) != 0) == o.onSets);
  int unit = f->gridUnits;
  // A document without a valid unit follows the Windows measurement setting, where 0 means metric.
  if (unit != 1 && unit != 2) unit = GetProfileIntA("intl", "iMeasure", 1) ? 1 : 2;
  showGrid(page, unit, f->gridMajor, f->gridSubdivisions);
  showRulers(page, rulerByte(f));
  if (!inDesign(f)) {
    // A running form keeps its grid and selection options; only the drawing and the rulers of
    // its run change.
    for (int id : {kVerticalRuler, kSelectFromInside, kFrameObjects, kOutlinedMove, kUnits, kMajorEdit, kMajorUpDown,
                   kMinorEdit, kMinorUpDown})
      EnableWindow(GetDlgItem(page, id), FALSE);
  }
}

// Takes the page's state into the document when the sheet is applied. The drawing options are
// taken in both modes, the grid in design mode only, and the rulers go to the byte of the present
// mode.
void applyDocument(HWND page, UIManager* document, FormMgr* f) {
  for (const Option& o : kOptions) {
    const bool on = checked(page, o.box);
    f->displayFlags = (on == o.onSets) ? f->displayFlags | o.bit : f->displayFlags & ~o.bit;
  }
  const bool design = inDesign(f);
  if (design) {
    const int unit = unitShown(page);
    // Compared before the field is overwritten. A document whose unit was neither 1 nor 2 counts
    // as changed, since the combo box yields one of the two.
    const bool unitChanged = unit != f->gridUnits;
    const std::uint16_t wasMajor = f->gridMajor, wasMinor = f->gridSubdivisions;
    f->gridUnits = std::uint16_t(unit);
    BOOL read = FALSE;
    const UINT minor = GetDlgItemInt(page, kMinorEdit, &read, FALSE);
    // An empty edit, text that is not a number, or 0 keeps the old division. The edit is read
    // rather than the arrows, so a typed 12 is kept although no table has it.
    if (read && minor) f->gridSubdivisions = std::uint16_t(minor);
    const UINT major = GetDlgItemInt(page, kMajorEdit, &read, FALSE);
    if (read && major) f->gridMajor = std::uint16_t(major);
    FMgridCalculateInterval(document);
    // The grid is kept with the document: a new one is a change that closing offers to save.
    if (unitChanged || f->gridMajor != wasMajor || f->gridSubdivisions != wasMinor) FMsetModified(document, 1);
    if (unitChanged)
      for (HWND ruler : {f->rulers[0], f->rulers[1]})
        if (ruler) PostMessageA(ruler, kRulerUnits, WPARAM(unit), 0);
  }
  std::uint32_t byte = rulerByte(f);
  for (const RulerBox& r : kRulers) byte = checked(page, r.box) ? byte | r.bit : byte & ~r.bit;
  // Replaces one byte and keeps the other. Ticking the horizontal ruler of a run turns 0x183D into
  // 0x383D: byte 0x18 becomes 0x38, and the design byte 0x3D stays.
  f->rulerFlags = design ? (f->rulerFlags & ~0xFFu) | byte : (f->rulerFlags & ~0xFF00u) | (byte << 8);
}

// The typed number of an edit, read from its first four characters.
int typed(HWND page, int id) {
  char text[5] = {};
  GetDlgItemTextA(page, id, text, sizeof text);
  return std::atoi(text);
}
// The up-down position of a typed minor division: its place among the divisions of either unit.
int minorPositionOf(int n) {
  // One switch can serve both units because the only division they share, 10, has place 2 in both
  // tables.
  switch (n) {
    case 2:
    case 4: return 0;
    case 5:
    case 8: return 1;
    case 10: return 2;
    case 16:
    case 20: return 3;
    case 32:
    case 50: return 4;
    default: return n;
  }
}

// An arrow of an up-down pressed while its edit has the focus: the typed number moves on by one
// and is taken as the new position. TRUE when the page moved it.
BOOL onDelta(HWND page, const NMUPDOWN* note) {
  const int id = int(note->hdr.idFrom);
  const int edit = id == kMajorUpDown ? kMajorEdit : id == kMinorUpDown ? kMinorEdit : 0;
  // Without the focus in the edit, FALSE lets the up-down move from its own position, and its
  // WM_VSCROLL then updates the edit.
  if (!edit || GetFocus() != GetDlgItem(page, edit)) return FALSE;
  const int step = note->iDelta > 0 ? 1 : note->iDelta < 0 ? -1 : 0;
  const int from = edit == kMajorEdit ? typed(page, edit) : minorPositionOf(typed(page, edit));
  const int to = from + step;
  // Major stays within 1 to 5 and minor places within 0 to 4. From a typed 16, place 3, an upward
  // step reaches place 4, which shows 32 for inches; the next one is refused.
  const bool moves = edit == kMajorEdit ? (step > 0 ? to <= 5 : to > 0) : (step > 0 ? to <= 4 : to >= 0);
  if (moves) {
    SendDlgItemMessageA(page, id, UDM_SETPOS, 0, MAKELPARAM(to, 0));
    // UDM_SETPOS itself sends no scroll message, so the page sends the one that makes it rewrite
    // the edit.
    SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, to), LPARAM(GetDlgItem(page, id)));
  }
  // A nonzero result of UDN_DELTAPOS stops the control from moving by itself. It is set for a
  // refused step too, or the control would go on from its old position.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

// The page's parameter is the desktop itself on the preferences page. On the document page it is
// the document, whose owner is used if it has one.
HWND desktopOf(HWND page, bool document) {
  if (!document) return static_cast<HWND>(GetPropA(page, kParameter));
  auto* d = static_cast<UIObject*>(GetPropA(page, kParameter));
  const auto* doc = static_cast<const FormDocument*>(d);
  return doc && doc->owner ? doc->owner : AppGetDesktop();
}

// Serves both pages, which share one dialog template; the last argument tells what the page's
// parameter property holds and whether applying changes anything.
INT_PTR pageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam, bool document) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
      HANDLE parameter = description ? reinterpret_cast<HANDLE>(description->lParam) : nullptr;
      // Must be set before the page is filled, because documentRecord finds the document through
      // this property.
      SetPropA(page, kParameter, parameter);
      if (!document)
        initDesigner(page, static_cast<HWND>(parameter));
      else if (FormMgr* f = documentRecord(page))
        initDocument(page, f);
      return TRUE;
    }
    case WM_COMMAND:
      // The place is kept and the division changes with the unit: 16 per inch, place 3, becomes 20
      // per centimetre.
      if (LOWORD(wParam) == kUnits && HIWORD(wParam) == CBN_SELCHANGE) showMinor(page, upDownPosition(page, kMinorUpDown));
      return FALSE;
    case WM_VSCROLL: {
      if (LOWORD(wParam) != SB_THUMBPOSITION) return FALSE;
      const int position = int(short(HIWORD(wParam)));
      const HWND from = reinterpret_cast<HWND>(lParam);
      if (from == GetDlgItem(page, kMajorUpDown)) showMajor(page, position);
      if (from == GetDlgItem(page, kMinorUpDown)) showMinor(page, position);
      return TRUE;
    }
    case WM_HELP:
      SendMessageA(desktopOf(page, document), WM_DOHELP, 0, kHelpContext);
      return TRUE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lParam);
      if (!note) return FALSE;
      if (note->code == UDN_DELTAPOS) return onDelta(page, reinterpret_cast<const NMUPDOWN*>(lParam));
      if (note->code == PSN_HELP) {
        SendMessageA(desktopOf(page, document), WM_DOHELP, 0, kHelpContext);
        return TRUE;
      }
      if (note->code == PSN_APPLY) {
        if (document) {
          auto* d = static_cast<UIManager*>(GetPropA(page, kParameter));
          if (FormMgr* f = FMrecord(d)) applyDocument(page, d, f);
        }
        // The preferences page only shows the settings.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: {
      if (document) {
        // Rulers switched on again on the page bring the rulers back to the frame.
        const auto initial = std::uint32_t(reinterpret_cast<std::uintptr_t>(GetPropA(page, kInitial)) & 0xFF);
        std::uint32_t now = 0;
        for (const RulerBox& r : kRulers) now |= checked(page, r.box) ? r.bit : 0;
        // Needs a changed set with at least one ruler on; switching them all off does not touch
        // kFMDispRulers. The boxes can still be read because a window gets WM_DESTROY before its
        // children are destroyed.
        if (FormMgr* f = documentRecord(page); f && now != initial && now) f->displayFlags |= kFMDispRulers;
      }
      // Windows expects a window's properties to be removed before it is gone. This comes last
      // because the lines above still read both.
      RemovePropA(page, kParameter);
      RemovePropA(page, kInitial);
      return FALSE;
    }
  }
  return FALSE;
}
INT_PTR CALLBACK designerPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return pageProcedure(page, message, wParam, lParam, false);
}
INT_PTR CALLBACK documentPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return pageProcedure(page, message, wParam, lParam, true);
}

void describe(PROPSHEETPAGEA* page, DLGPROC procedure, LPARAM parameter) {
  std::memset(page, 0, sizeof *page);
  page->dwSize = sizeof(PROPSHEETPAGEA);
  // Enables the sheet's Help button for this page, which arrives as PSN_HELP.
  page->dwFlags = PSP_HASHELP;
  page->hInstance = GetResourceInst();
  page->pszTemplate = MAKEINTRESOURCEA(kTemplate);
  page->pfnDlgProc = procedure;
  page->lParam = parameter;
}

// The sheet has no context-help button in its caption.
int CALLBACK setupCallback(HWND sheet, UINT message, LPARAM) {
  // This notice comes once the sheet's window exists, so its style can be changed.
  if (message == PSCB_INITIALIZED && sheet)
    SetWindowLongA(sheet, GWL_EXSTYLE, GetWindowLongA(sheet, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
  return 0;
}
}  // namespace lrdesignsetup
}  // namespace layoutrt

using namespace layoutrt::lrdesignsetup;

void GetDesignerPropPage(HWND desktop, PROPSHEETPAGEA* page) {
  if (page) describe(page, designerPage, reinterpret_cast<LPARAM>(desktop));
}

void GetDocumentPropPage(UIManager* document, PROPSHEETPAGEA* page) {
  if (page) describe(page, documentPage, reinterpret_cast<LPARAM>(document));
}

// Runs the document page in a modal sheet, so the page record and caption may live on the stack.
// The changes are made by the page's PSN_APPLY before PropertySheetA returns; what follows only
// redraws. Returns 1 after an accepted sheet, otherwise 0.
int DSGNdocumentSetup(HWND window, UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  PROPSHEETPAGEA page;
  GetDocumentPropPage(document, &page);
  char caption[64] = {};
  loadText(lrdesignsetup::inDesign(f) ? 14152 : 14154, caption, sizeof caption);
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE makes the sheet read ppsp as page records rather than page handles.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | PSH_HASHELP;
  header.hwndParent = window;
  header.hInstance = GetResourceInst();
  header.pszCaption = caption;
  header.nPages = 1;
  header.ppsp = &page;
  header.pfnCallback = setupCallback;
  if (PropertySheetA(&header) <= 0) return 0;
  // The frame is laid out again for the rulers, and the view shows its new grid.
  if (window) {
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    DesignLayoutBars(window, document, client.right, client.bottom);
    InvalidateRect(window, nullptr, FALSE);
  }
  if (document->window) InvalidateRect(document->window, nullptr, TRUE);
  return 1;
}
