// The designer's settings in the desktop's settings store: the style sheets of new documents and
// the selection and drawing options read into a document made from a file, the rulers and grid
// read when its design window is made, the screen page size, and the one setting written (frame
// objects).
#include <cstdio>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "internal.h"
#include "layoutrt/designwin.h"
#include "layoutrt/shapes.h"

namespace layoutrt {
namespace lrdesignsettings {
constexpr char kDesigner[] = "Designer", kProperties[] = "Properties", kDefaultStyleSheet[] = "VUDOZUV.AD";
constexpr std::uint16_t kNoStyleSheet = 0xFFFF;
constexpr std::uint32_t kSelectOuterFirst = 0x8000, kFrameObjects = 0x2, kDirectDraw = 0x4, kSolidMove = 0x8;
constexpr std::uint32_t kRulerVertical = 0x4, kRulerHorizontal = 0x20, kRulerExtended = 0x40;
// The minor divisions each unit offers, by up-down position.
constexpr int kInchMinors[5] = {4, 8, 10, 16, 32}, kCentimetreMinors[5] = {2, 5, 10, 20, 50};

bool sectionExists(HWND desktop, const char* section) {
  if (!desktop || !IsWindow(desktop)) return false;
  ProjVal val = {section, nullptr, nullptr, 1};
  const bool found = SendMessageA(desktop, WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&val)) != 0;
  if (val.value) fastfree(val.value);
  return found;
}

// A setting: 1 "On" (without regard to case), 0 another value, -1 missing.
int onOff(HWND desktop, const char* key) {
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

int CFGminorPosition(int unit, int minor) {
  const int* minors = unit == 2 ? kCentimetreMinors : kInchMinors;
  for (int i = 0; i < 5; ++i)
    if (minors[i] == minor) return i;
  return -1;
}

int CFGminorAt(int unit, int position) {
  if (position < 0 || position > 4) return 0;
  return (unit == 2 ? kCentimetreMinors : kInchMinors)[position];
}

int CFGloadDsgnConfig(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  const HWND desktop = desktopOf(document);
  if (!sectionExists(desktop, kDesigner)) return 0;
  auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(document));
  const bool screen = (f->displayFlags & kFMDispScreen) != 0;
  LPSTR proto = coresvc::ReadDesktopSetting(desktop, kDesigner, screen ? "ProtoFile" : "ProtoFilePrt");
  // A style sheet that cannot be loaded leaves the document with the default one.
  if (d->styleSheet == kNoStyleSheet) FMloadTools(document, proto && *proto ? proto : kDefaultStyleSheet);
  if (proto) fastfree(proto);
  if (int on = onOff(desktop, "SelectFromInside"); on >= 0) f->displayFlags = withBit(f->displayFlags, kSelectOuterFirst, !on);
  if (int on = onOff(desktop, "FrameObjects"); on >= 0) f->displayFlags = withBit(f->displayFlags, kFrameObjects, on);
  if (int on = onOff(desktop, "FlickerFreeDraw"); on >= 0) f->displayFlags = withBit(f->displayFlags, kDirectDraw, !on);
  if (int on = onOff(desktop, "OutlinedMove"); on >= 0) f->displayFlags = withBit(f->displayFlags, kSolidMove, !on);
  return 0;
}

int DSGNloadViewSettings(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return 0;
  const auto* d = static_cast<const FormDocument*>(static_cast<UIObject*>(document));
  f->displayFlags &= ~std::uint32_t(0x20 | 0x40 | 0x200);
  f->rulerFlags = initialRulers(d->documentType, f->rulerFlags);
  const HWND desktop = desktopOf(document);
  if (!sectionExists(desktop, kDesigner)) return 0;
  if (d->documentType != DOCKIND_LIBRARY) {
    if (int on = onOff(desktop, "RulerVert"); on >= 0) f->rulerFlags = withBit(f->rulerFlags, kRulerVertical, on);
    if (int on = onOff(desktop, "RulerHorz"); on >= 0) f->rulerFlags = withBit(f->rulerFlags, kRulerHorizontal, on);
    if (int on = onOff(desktop, "RulerExtd"); on >= 0) f->rulerFlags = withBit(f->rulerFlags, kRulerExtended, on);
  }
  LPSTR grid = coresvc::ReadDesktopSetting(desktop, kDesigner, "GridSettings");
  int unit = 0, major = 0, minor = 0;
  if (grid && CFGparseGridSettings(grid, &unit, &major, &minor) && major > 0 && minor > 0) {
    f->gridUnits = std::uint16_t(unit);
    f->gridMajor = std::uint16_t(major);
    f->gridSubdivisions = std::uint16_t(minor);
    FMgridCalculateInterval(document);
  }
  if (grid) fastfree(grid);
  return 0;
}

void layoutrt::FMdesktopArea(HWND desktop, int* dpiX, int* dpiY, RECT* area) {
  HDC dc = GetDC(desktop);
  *dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  *dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(desktop, dc);
  if (*dpiX <= 0) *dpiX = 96;
  if (*dpiY <= 0) *dpiY = 96;
  HWND client = nullptr;
  if (desktop) SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_MDICLIENT, reinterpret_cast<LPARAM>(&client));
  *area = RECT{};
  if (!client || !GetClientRect(client, area)) GetClientRect(desktop, area);
}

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
    const int bars = isTrue("ScrollBarsInForms") ? 3 : 2;
    const std::int64_t w = std::int64_t(r.right - r.left) - bars * GetSystemMetrics(SM_CXVSCROLL);
    const std::int64_t h = std::int64_t(r.bottom - r.top) - bars * GetSystemMetrics(SM_CYHSCROLL);
    size[0] = std::int32_t(w * 1440 / dpiX);
    size[1] = std::int32_t(h * 1440 / dpiY);
    if (size[0] < 2880) size[0] = 2880;
    if (size[1] < 2880) size[1] = 2880;
    return 1;
  }
  LPSTR width = coresvc::ReadDesktopSetting(desktop, kProperties, "ScreenPageWidth");
  LPSTR height = coresvc::ReadDesktopSetting(desktop, kProperties, "ScreenPageHeight");
  const bool both = width && height;
  if (both) {
    size[0] = std::int32_t(std::strtol(width, nullptr, 10));
    size[1] = std::int32_t(std::strtol(height, nullptr, 10));
  }
  if (width) fastfree(width);
  if (height) fastfree(height);
  return both ? 1 : 0;
}

LRESULT CFGframePref(HWND desktop, int flag) {
  return coresvc::WriteDesktopSetting(desktop, kDesigner, "FrameObjects", flag ? "On" : "Off");
}
