// The base steps of property menus: the popup and its menu-info table, the header item with
// the object's name, the fixed object menu, items made from properties (check items, plain
// items, sub-menus of choices), showing the menu, and the value menus of the choice tables
// that fill their own sub-menus (typefaces, font sizes and styles, thicknesses, justification).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "coresvc/startup.h"
#include "graphrecords.h"
#include "internal.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/propmenu.h"
#include "maker/menuflags.h"
#include "objsvc/props.h"
#include "propint.h"
#include "deskproto/commands.h"

namespace layoutrt {
namespace {
constexpr int kInternal = 33026;
constexpr std::uint32_t kFirstItem = 10240, kColumnBar = 10239, kNoProperty = kPRCount;
constexpr std::uint32_t kEntryCheck = 0x1, kEntryNoCheck = 0x4, kEntryLeftOut = 0x80, kEntryReport = 0x2000,
                        kEntryHeader = 0x202;
constexpr std::uint32_t kModeFilter = 0x2, kModeProto = 0x4, kModeReport = 0x8, kModeNoDesign = 0x20;
constexpr int kListed = 20;

HWND desktopOfObject(UIObject* o) {
  UIManager* m = o ? UIOmanager(o) : nullptr;
  if (m && FMrecord(m)) {
    if (HWND owner = static_cast<FormDocument*>(static_cast<UIObject*>(m))->owner) return owner;
  }
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
int addEntry(HWND desktop, FMmenuRequest* r, std::uint32_t property, std::uint32_t flags, std::uintptr_t value) {
  FMmenuInfo e{property, flags, value, r->extra};
  if (CTRLaddMenuInfo(desktop, &e)) return kInternal;
  ++r->itemCount;
  return 0;
}
// Appends an item whose command is the next of the table, with its entry.
int appendItem(UIObject* o, FMmenuRequest* r, HMENU menu, UINT flags, const char* text, std::uint32_t property,
               std::uint32_t entryFlags, std::uintptr_t value) {
  const UINT command = kFirstItem + r->itemCount;
  if (addEntry(desktopOfObject(o), r, property, entryFlags, value)) return kInternal;
  if (!AppendMenuA(menu, MF_STRING | flags, command, text)) return kInternal;
  return 0;
}
// Appends an owner-drawn item whose data is the value it stands for, with its entry.
int appendDrawnItem(UIObject* o, FMmenuRequest* r, HMENU menu, UINT flags, std::uint32_t property,
                    std::uint32_t entryFlags, std::uintptr_t value) {
  const UINT command = kFirstItem + r->itemCount;
  if (addEntry(desktopOfObject(o), r, property, entryFlags, value)) return kInternal;
  if (!AppendMenuA(menu, MF_OWNERDRAW | flags, command, reinterpret_cast<LPCSTR>(value))) return kInternal;
  return 0;
}
int step(UIObject* o, int n, void* r) { return UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, n, r); }
std::uint32_t textId(unsigned id, char* out, int size) { return std::uint32_t(loadText(id, out, size)); }

struct FixedItem {
  UINT command;
  unsigned text;
  int kind;  // 0 plain, 1 off for prototypes, 2 the command's state, 3 a separator, 4 always greyed
};
// The Object Explorer keeps its place in the menu, greyed: this edition has no explorer to open.
const FixedItem kFixedMenu[] = {
    {7225, 3133, 0},
    {7342, 28392, 4},
    {0, 0, 3},
    {DESKCMD_EDIT_CUT, 3130, 2},
    {DESKCMD_EDIT_COPY, 3131, 2},
    {DESKCMD_EDIT_PASTE, 3132, 2},
    {7213, 3134, 1},
};

int header(UIObject* o, FMmenuRequest* r) {
  FMmenuRequest item = *r;
  item.choices = nullptr;
  item.itemFlags = 0;
  if (r->mode & kModeProto) {
    char format[32] = {}, text[64];
    textId(4823, format, sizeof format);
    const char* name = o->cls->displayName ? o->cls->displayName : o->cls->className;
    std::snprintf(text, sizeof text, format[0] ? format : "PROTO:%s", name);
    text[49] = 0;
    std::snprintf(item.text, sizeof item.text, "%s", text);
    item.property = 0;
    item.entryFlags = kEntryHeader;
    item.itemFlags = MF_DISABLED;
  } else {
    char name[256] = {};
    UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, kPRidName, name);
    std::snprintf(item.text, sizeof item.text, "%s", name);
    item.property = kPRidName;
    item.entryFlags = kEntryHeader;
    if (o->cls->key == kFMTypeGraph && o->cls->displayName && std::strcmp(o->cls->displayName, "Chart") == 0)
      item.itemFlags = MF_GRAYED;
  }
  const int rc = step(o, 2, &item);
  r->itemCount = item.itemCount;
  const bool leftOut = (item.entryFlags & kEntryLeftOut) != 0;
  r->entryFlags |= kEntryLeftOut;
  if (rc) return rc;
  if ((r->mode & kModeProto) && !leftOut) AppendMenuA(r->menu, MF_SEPARATOR, 0, nullptr);
  return 0;
}

bool sameValue(const void* a, std::uintptr_t b, std::uint32_t size) {
  if (size > sizeof b) size = sizeof b;
  return std::memcmp(a, &b, size) == 0;
}
bool isFlagProperty(std::uint32_t id) { return id < std::uint32_t(kPRCount) && PRgetPropertyCatalog()[id].accessor == 3; }

// A table with a row whose routine fills the sub-menu itself (the formats' follows their
// picker row).
bool hasMenuRoutine(const PRchoiceRow* rows) {
  for (const PRchoiceRow* row = rows; row->textId >= 0; ++row)
    if (row->flags & kPRRowMenuRoutine) return true;
  return false;
}

// The sub-menu of a choice table.
int choiceMenu(UIObject* o, FMmenuRequest* r) {
  const auto* rows = static_cast<const PRchoiceRow*>(r->choices);
  const std::uint32_t id = r->property & 0xFFFF;
  alignas(8) std::uint8_t current[256] = {};
  const bool known = UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, r->property, current) == 0;
  HMENU popup = CreatePopupMenu();
  if (!popup) return kInternal;
  if (hasMenuRoutine(rows)) {
    const int rc = FMvalueMenu(o, r, known ? current : nullptr, popup);
    if (rc) {
      DestroyMenu(popup);
      return rc;
    }
  } else {
    bool checked = false;
    int made = 0;
    const PRchoiceRow* onlySpecial = nullptr;
    for (const PRchoiceRow* row = rows; row->textId >= 0; ++row) {
      if (row->flags & kPRRowNotInMenu) continue;
      if (row->flags & kPRRowHidden) {
        // The head rows of the colour, style and font tables hold the routine of a design-time
        // palette or page, which opens nothing here: listed, they would be blank items that do
        // nothing, so no menu lists them.
        if (row->flags & kPRRowPalette) continue;
        if (r->mode & (kModeProto | kModeReport | kModeNoDesign)) continue;
      }
      UINT flags = 0;
      if (known && !checked && sameValue(current, row->value, catalogSize(id))) flags |= MF_CHECKED, checked = true;
      if (row->flags & 0x20) flags |= MF_GRAYED;
      if (row->flags & 0x40) flags |= MF_CHECKED;
      if ((row->flags & kPRRowColumn) && made) {
        // A new column: after a bar of its own in the designer's menus, the item itself breaks
        // in those of prototypes, reports and palettes.
        if (r->mode & (kModeProto | kModeReport | kModeNoDesign))
          flags |= MF_MENUBREAK;
        else if (!AppendMenuA(popup, MF_OWNERDRAW | MF_DISABLED | MF_MENUBREAK, kColumnBar, nullptr)) {
          DestroyMenu(popup);
          return kInternal;
        }
      }
      const char* text = row->label ? row->label : "";
      if (text[0] == '@') {
        DestroyMenu(popup);
        return 0;
      }
      // A swatch row is drawn from its value (a colour, a style), which the item carries; a row
      // whose value is a palette's routine keeps its text.
      const std::uint32_t entryFlags = row->flags | (r->entryFlags & kEntryReport);
      const bool drawn = (row->flags & kPRRowSwatch) && !(row->flags & (kPRRowPalette | kPRRowMenuRoutine));
      const int rc = drawn
                         ? appendDrawnItem(o, r, popup, flags, r->property, entryFlags, row->value)
                         : appendItem(o, r, popup, flags, text, r->property, entryFlags, row->value);
      if (rc) {
        DestroyMenu(popup);
        return rc;
      }
      ++made;
      onlySpecial = (row->flags & kPRRowHidden) ? row : nullptr;
    }
    if (made == 0) {
      // Nothing to offer (a table of a palette's head row only): no item, no empty sub-menu.
      DestroyMenu(popup);
      return 0;
    }
    if (made == 1 && onlySpecial) {
      // The one special item goes straight into the menu.
      char text[64] = {};
      GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
      const UINT command = GetMenuItemID(popup, 0);
      DestroyMenu(popup);
      return AppendMenuA(r->menu, MF_STRING, command, text) ? 0 : kInternal;
    }
  }
  if (!r->menu) {
    r->menu = popup;
    return 0;
  }
  return AppendMenuA(r->menu, MF_POPUP, UINT_PTR(popup), r->text) ? 0 : kInternal;
}

int addItem(UIObject* o, FMmenuRequest* r) {
  if ((r->mode & kModeFilter) && (r->property & 0xFFFF) != (r->target & 0xFFFF)) r->entryFlags |= kEntryLeftOut;
  if (r->itemFlags & MF_POPUP) return 0;
  if (r->mode & kModeReport) r->entryFlags |= kEntryReport;
  if (r->entryFlags & kEntryLeftOut) return 0;
  if (r->choices) return choiceMenu(o, r);
  const std::uint32_t id = r->property & 0xFFFF;
  if (isFlagProperty(id) && !(r->entryFlags & kEntryNoCheck)) {
    std::uint32_t value = 0;
    UINT flags = r->itemFlags;
    std::uint32_t entry = r->entryFlags, set = 0;
    if (UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, r->property, &value) != 0) {
      flags |= MF_GRAYED;
    } else {
      const bool on = logicalIn(&value, id);
      if (on) flags |= MF_CHECKED, entry |= kEntryCheck;
      set = on ? 0 : 1;
    }
    return appendItem(o, r, r->menu, flags, r->text, r->property, entry | 0x1, set);
  }
  return appendItem(o, r, r->menu, r->itemFlags, r->text, r->property, r->entryFlags, 0);
}

// The items of a Graph: its properties that menus show, each compound as a sub-menu of its
// components one level deeper (an empty sub-menu is dropped). The part picked from the chart's
// part menu narrows them to the compound of that part, whose components then make the menu.
constexpr std::uint32_t kCompoundList = 4;
constexpr int kDeepestCompound = 3;
// A chart's font is a font handle and a colour; its face, size and style are reached through
// the handle (the font page), not as components of their own.
std::vector<PRpropEntry> chartFont() {
  std::vector<PRpropEntry> out;
  const PRpropEntry* all = PRgetPropCompProperty(kPRidFont);
  for (std::uint32_t i = 0; all && i < PRgetPropCompNumber(kPRidFont); ++i)
    if (all[i].id == kPRidFontHandle || all[i].id == kPRidColor) out.push_back(all[i]);
  return out;
}
int chartLevel(UIObject* o, FMmenuRequest* r, HMENU menu, const PRpropEntry* entries, int count,
               std::uint32_t level, int depth) {
  for (int i = 0; entries && i < count; ++i) {
    const PRpropEntry& e = entries[i];
    if (!(e.flags & kPRInMenus) || ((r->mode & kModeProto) && (e.flags & 0x80))) continue;
    FMmenuRequest item = *r;
    item.menu = menu;
    item.property = level | e.id;
    item.choices = e.choices;
    item.entryFlags = 0;
    item.itemFlags = 0;
    char name[64] = {};
    PRgetPropName(e.id, name);
    std::snprintf(item.text, sizeof item.text, "%s", name);
    const std::uint32_t parts = PRgetPropCompNumber(e.id);
    if (parts && e.id != kCompoundList) {
      if (depth >= kDeepestCompound) continue;
      item.itemFlags = MF_POPUP;
      if (int rc = step(o, 2, &item)) return rc;
      if (item.entryFlags & kEntryLeftOut) continue;
      HMENU popup = CreatePopupMenu();
      if (!popup) return kInternal;
      const std::vector<PRpropEntry> font = e.id == kPRidFont ? chartFont() : std::vector<PRpropEntry>{};
      const int rc = chartLevel(o, &item, popup, font.empty() ? PRgetPropCompProperty(e.id) : font.data(),
                                font.empty() ? int(parts) : int(font.size()), PRfullPropIncLevel(level | e.id),
                                depth + 1);
      r->itemCount = item.itemCount;
      if (rc) {
        DestroyMenu(popup);
        return rc;
      }
      if (GetMenuItemCount(popup) <= 0 || !AppendMenuA(menu, MF_POPUP, UINT_PTR(popup), item.text)) DestroyMenu(popup);
      continue;
    }
    // A text or a number without a table of choices has no value an item could carry: it is
    // set on the Graph's pages and by its scripts, not from a menu.
    if (!e.choices && !isFlagProperty(e.id)) continue;
    const int rc = step(o, 2, &item);
    r->itemCount = item.itemCount;
    if (rc) return rc;
  }
  return 0;
}
// The compound of the chart part picked from the part menu, 0 for the common properties.
std::uint32_t pickedCompound(UIObject* o) {
  const graphrec::PartChoice part = FGselectedPart(o);
  switch (part.kind) {
    case 4: return kPRidTitleBox;
    case 2:
    case 24: return kPRidXAxis;
    case 12:
    case 26: return kPRidYAxis;
    case 46: return kPRidZAxis;
    case 22: return kPRidSeries;
    case 40: return kPRidSlice;
    case 5: return kPRidLegendBox;
    case 11: return kPRidBackground;
    case 16: return part.point == 0 ? kPRidLeftWall : part.point == 1 ? kPRidBackWall : kPRidBaseFloor;
    default: return 0;
  }
}
int chartItems(UIObject* o, FMmenuRequest* r) {
  if (const std::uint32_t compound = pickedCompound(o))
    return chartLevel(o, r, r->menu, PRgetPropCompProperty(compound), int(PRgetPropCompNumber(compound)),
                      PRfullPropIncLevel(compound), 1);
  return chartLevel(o, r, r->menu, o->cls->properties, o->cls->propertyCount, 0, 0);
}

// The "..." of a chart's table and field bindings opens the object's Define dialog, which
// applies what is chosen itself.
int defineChooser(HWND, void*, std::uint32_t, UIObject* o) {
  UIManager* m = o ? UIOmanager(o) : nullptr;
  if (m && FMrecord(m)) FMdefineObjectDialog(m, o);
  return 0;
}

int show(UIObject* o, FMmenuRequest* r) {
  if (addEntry(desktopOfObject(o), r, kNoProperty, 0x4, 0)) return kInternal;
  if (!r->menu) return 0;
  POINT at{r->point[0], r->point[1]};
  if (r->window) ClientToScreen(r->window, &at);
  const int count = GetMenuItemCount(r->menu);
  int commands = 0;
  UINT only = 0;
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_ID;
    if (!GetMenuItemInfoA(r->menu, UINT(i), TRUE, &info)) continue;
    if ((info.fType & MFT_SEPARATOR) || info.hSubMenu) {
      if (info.hSubMenu) commands += 2;
      continue;
    }
    ++commands;
    only = info.wID;
  }
  if (commands == 0) return 0;
  if (commands == 1) {
    SendMessageA(r->window, WM_COMMAND, WPARAM(only), 0);
    return 0;
  }
  if (!TrackPopupMenu(r->menu, TPM_RIGHTBUTTON, at.x, at.y, 0, r->window, nullptr)) {
    // A cancelled menu is no failure; only a menu that could not be shown is.
    if (GetLastError() != 0 && GetLastError() != ERROR_SUCCESS) return kInternal;
  }
  MSG message;
  while (r->window && PeekMessageA(&message, r->window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageA(&message);
  return 0;
}

// The page table: by row, the property whose page it is, the page's dialog template and its help
// topic (0: none). A property's page is its first row; later rows with the same property are
// chosen by a class.
const FMpageRow kPageRows[kFMNoPageRow] = {
    {0, 3099, 0}, {59, 3100, 177}, {2, 3110, 198}, {5, 3120, 176}, {3, 3130, 174}, {8, 3170, 202},
    {8, 3345, 203}, {8, 3160, 204}, {9, 3150, 170}, {59, 3180, 184}, {84, 3190, 209}, {89, 3190, 209},
    {131, 3190, 209}, {59, 3230, 188}, {172, 3240, 199}, {6, 3250, 175}, {12, 3260, 193}, {138, 3270, 197},
    {206, 3275, 200}, {59, 3140, 191}, {271, 3280, 194}, {59, 3145, 189}, {44, 3283, 207}, {1, 3290, 208},
    {59, 3295, 187}, {59, 3300, 190}, {83, 3330, 195}, {83, 3340, 196}, {59, 3305, 182}, {81, 3310, 169},
    {11, 3315, 192}, {10, 3320, 201}, {59, 3355, 178}, {59, 3360, 179}, {59, 3365, 180}, {59, 3370, 183},
    {59, 3375, 186}, {59, 3380, 185}, {59, 3385, 181}, {8, 3390, 205}, {8, 3185, 206}, {59, 3143, 177},
};
constexpr std::uint32_t kEntryOnSheet = 0x4;
constexpr int kNoMemory = 33025, kNoPage = 33859;

int sheetBegin(UIObject* o, FMsheetRequest* r) {
  const char* name = o->cls->displayName && o->cls->displayName[0] ? o->cls->displayName : o->cls->className;
  std::snprintf(r->caption, sizeof r->caption, "%s", name ? name : "");
  r->header.dwSize = sizeof(PROPSHEETHEADERA);
  r->header.dwFlags = PSH_PROPTITLE | PSH_PROPSHEETPAGE | PSH_HASHELP;
  r->header.hInstance = HINSTANCE(coresvc::ResourceLibrary());
  r->header.hIcon = nullptr;
  r->header.pszCaption = r->caption;
  r->header.nPages = 0;
  r->header.nStartPage = 0;
  r->header.ppsp = nullptr;
  return 0;
}

bool templateUsed(const FMsheetRequest* r, std::uint32_t dialog) {
  for (UINT i = 0; i < r->header.nPages; ++i)
    if (ULONG_PTR(r->header.ppsp[i].pszTemplate) == dialog) return true;
  return false;
}

// Offers the property a new page through the object's own step 9; a refused page is dropped.
int offerPage(UIObject* o, FMsheetRequest* r, std::uint32_t property) {
  const UINT count = r->header.nPages;
  auto* pages = static_cast<PROPSHEETPAGEA*>(
      std::realloc(const_cast<PROPSHEETPAGEA*>(r->header.ppsp), (count + 1) * sizeof(PROPSHEETPAGEA)));
  if (!pages) return kNoMemory;
  std::memset(&pages[count], 0, sizeof pages[count]);
  r->header.ppsp = pages;
  r->page = std::int32_t(count);
  r->property = property;
  r->row = FMpageRowOf(property);
  if (step(o, 9, r) != 0) {
    r->page = -1;
    return 0;
  }
  r->header.nPages = count + 1;
  return 0;
}

// The pages of the object's class: the general page of "Class" first, then one page for each
// further template that the properties shown on the sheet have.
int sheetPages(UIObject* o, FMsheetRequest* r) {
  if (int rc = offerPage(o, r, kPRidClass)) return rc;
  const PRpropEntry* entries = o->cls->properties;
  for (int i = 0; entries && i < o->cls->propertyCount; ++i) {
    const PRpropEntry& e = entries[i];
    // Class was offered first; its row again would add a second general page.
    if (!(e.flags & kEntryOnSheet) || e.id == kPRidClass) continue;
    const std::uint32_t row = FMpageRowOf(e.id);
    if (row >= kFMNoPageRow || templateUsed(r, kPageRows[row].dialog)) continue;
    if (int rc = offerPage(o, r, e.id)) return rc;
  }
  return 0;
}

int sheetFillPage(FMsheetRequest* r) {
  if (r->row >= kFMNoPageRow) return kNoPage;
  // Asked without a page to fill (a class checking a property's page), the row is the answer.
  if (r->page < 0 || UINT(r->page) > r->header.nPages || !r->header.ppsp) return 0;
  auto& page = const_cast<PROPSHEETPAGEA*>(r->header.ppsp)[r->page];
  page = PROPSHEETPAGEA{};
  page.dwSize = sizeof(PROPSHEETPAGEA);
  page.dwFlags = PSP_HASHELP;
  page.hInstance = HINSTANCE(coresvc::ResourceLibrary());
  page.pszTemplate = MAKEINTRESOURCEA(kPageRows[r->row].dialog);
  page.pfnDlgProc = pageProcedureOfRow(r->row);
  page.lParam = LPARAM(r->parameter);
  return 0;
}
// The format kind of a format property: date 1, time 4, number 0, logical 3, timestamp 2.
int formatKindOf(std::uint32_t property) {
  switch (property & 0xFFFF) {
    case 85: return 1;
    case 86: return 4;
    case 87:
    case 158: return 0;
    case 142: return 3;
    case 143: return 2;
    default: return -1;
  }
}

// "More Formats...": the format dialog makes a new format of the property's kind, owned by the
// window that has the focus in the desktop.
// "More Typefaces...": the faces past the menu's twenty are chosen on the object's Font page.
// The page applies what is chosen to the object and the rest of the selection itself, so the
// entry's own value is left alone: 1 when the sheet ended with OK.
constexpr int kFontPageDialog = 3130;
int fontPagePicker(HWND, void*, std::uint32_t, UIObject* o) {
  return o ? sheetOnPage(AppGetInfo(), o, kFontPageDialog) : 0;
}

int formatPicker(HWND desktop, void* value, std::uint32_t property, UIObject* o) {
  const int kind = formatKindOf(property);
  if (kind < 0 || !value) return 0;
  HWND from = o ? desktopOfObject(o) : desktop;
  HWND owner = VNMgetFocusWindow(from ? GetDesktop(from) : desktop);
  WORD handle = 0;
  std::memcpy(&handle, value, sizeof handle);
  if (FmtAddFormat(owner ? owner : from, kind, &handle) != 0) return 0;
  std::memcpy(value, &handle, sizeof handle);
  return 1;
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

const FMpageRow* FMpageTable() { return kPageRows; }

std::uint32_t FMpageRowOf(std::uint32_t property) {
  for (std::uint32_t row = 0; row < kFMNoPageRow; ++row)
    if (kPageRows[row].property == property) return row;
  return kFMNoPageRow;
}

int FMbaseMenuStep(UIObject* o, int n, FMmenuRequest* r) {
  if (!o) return kInternal;
  switch (n) {
    case 0: {
      r->menu = CreatePopupMenu();
      if (!r->menu) return kInternal;
      if (o->objectFlags & kUIOPrototype) r->mode |= kModeProto;
      CTRLpushMenuInfo(desktopOfObject(o));
      r->itemCount = 0;
      return header(o, r);
    }
    case 1:
      if (o->cls && o->cls->key == kFMTypeGraph) {
        if (int rc = chartItems(o, r)) return rc;
        if (GetMenuItemCount(r->menu) > 1 && !AppendMenuA(r->menu, MF_SEPARATOR, 0, nullptr)) return kInternal;
      }
      // Each item goes through the object's own step for plain items, which may add its items
      // before it (at the separator, item 0) or leave it out.
      for (const FixedItem& item : kFixedMenu) {
        FMmenuRequest entry = *r;
        entry.itemCount = item.command;
        entry.entryFlags = 0;
        entry.choices = nullptr;
        entry.text[0] = 0;
        if (item.kind != 3) textId(item.text, entry.text, sizeof entry.text);
        UINT flags = 0;
        const bool prototype = (r->mode & kModeProto) != 0;
        if (item.kind == 1 && prototype) flags |= MF_DISABLED;
        if (item.kind == 4) flags |= MF_GRAYED;
        if (item.kind == 2) flags |= UINT(GetMenuFlag(item.command) & MFLAG_GRAYED) | (prototype ? MF_DISABLED : 0);
        entry.itemFlags = flags;
        if (int rc = UIop<UIOpropertyMenuOp>(o, kSlotPropertyMenu)(o, 6, &entry)) return rc;
      }
      return 0;
    case 2: return addItem(o, r);
    case 4: return show(o, r);
    case 5:
      if (r->menu) DestroyMenu(r->menu);
      r->menu = nullptr;
      CTRLpopMenuInfo(desktopOfObject(o));
      return 0;
    case 6: {
      if (r->entryFlags & kEntryLeftOut) return 0;
      if (r->itemCount == 0) return AppendMenuA(r->menu, MF_SEPARATOR, 0, nullptr) ? 0 : kInternal;
      UINT flags = r->itemFlags;
      if (r->itemCount == DESKCMD_EDIT_PASTE_FROM) flags = UINT(GetMenuFlag(DESKCMD_EDIT_PASTE_FROM));
      return AppendMenuA(r->menu, MF_STRING | flags, r->itemCount, r->text) ? 0 : kInternal;
    }
    case 7: return sheetBegin(o, reinterpret_cast<FMsheetRequest*>(r));
    case 8: return sheetPages(o, reinterpret_cast<FMsheetRequest*>(r));
    case 9: return sheetFillPage(reinterpret_cast<FMsheetRequest*>(r));
    case 10: {
      auto* sheet = reinterpret_cast<FMsheetRequest*>(r);
      if (sheet->header.nPages == 0) return 0;
      return PropertySheetA(&sheet->header) < 0 ? kInternal : 0;
    }
    case 11: {
      auto* sheet = reinterpret_cast<FMsheetRequest*>(r);
      std::free(const_cast<PROPSHEETPAGEA*>(sheet->header.ppsp));
      sheet->header.ppsp = nullptr;
      sheet->header.nPages = 0;
      return 0;
    }
    case 12: return 0;
    default: return kInternal;
  }
}

int FMtypefaceItems(FMmenuRequest* r, HMENU popup, const char* current, const char* const* faces, int count) {
  const std::uint32_t entry = 0x1001 | (r->entryFlags & kEntryReport);
  HWND desktop = desktopOfObject(nullptr);
  for (int i = 0; i < count && i < kListed; ++i) {
    const UINT command = kFirstItem + r->itemCount;
    if (addEntry(desktop, r, r->property, entry, std::uintptr_t(faces[i]))) return kInternal;
    const UINT flags = current && std::strcmp(current, faces[i]) == 0 ? MF_CHECKED : 0;
    if (!AppendMenuA(popup, MF_STRING | flags, command, faces[i])) return kInternal;
  }
  if (count <= kListed) return 0;
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  char more[48] = {};
  textId(4820, more, sizeof more);
  const UINT command = kFirstItem + r->itemCount;
  if (addEntry(desktop, r, (r->property & ~0xFFFFu) | kPRidFontHandle, kFMInfoChooser | kFMInfoPage,
               reinterpret_cast<std::uintptr_t>(&fontPagePicker)))
    return kInternal;
  return AppendMenuA(popup, MF_STRING, command, more) ? 0 : kInternal;
}

int FMvalueMenu(UIObject* o, FMmenuRequest* r, const void* current, HMENU popup) {
  const auto* table = static_cast<const PRchoiceRow*>(r->choices);
  const std::uint32_t entry = 0x1 | (r->entryFlags & kEntryReport);
  auto item = [&](UINT flags, const char* text, std::uintptr_t value, std::uint32_t flagsOfEntry,
                  std::uint32_t extra) -> int {
    const UINT command = kFirstItem + r->itemCount;
    FMmenuInfo e{r->property, flagsOfEntry, value, extra};
    if (CTRLaddMenuInfo(desktopOfObject(o), &e)) return kInternal;
    ++r->itemCount;
    return AppendMenuA(popup, MF_STRING | flags, command, text) ? 0 : kInternal;
  };
  if (table == PRchoiceTable("typeface")) {
    FontFaceList list{};
    const FontId font = current ? 0 : 0;
    if (int rc = fonGetFaces(font, 1, &list)) return rc;
    std::vector<const char*> names;
    for (LONG i = 0; i < list.count && list.faces[i].name; ++i) names.push_back(list.faces[i].name);
    return FMtypefaceItems(r, popup, static_cast<const char*>(current), names.data(), int(names.size()));
  }
  if (table == PRchoiceTable("font_style")) {
    const std::uint8_t byte = current ? *static_cast<const std::uint8_t*>(current) : 0;
    const std::uint8_t shown = (byte & 0x80) ? std::uint8_t(byte | 0x2 | 0x4) : byte;
    const std::uint8_t bits[5] = {1, 2, 4, 8, 16};
    for (int i = 0; i < 5; ++i) {
      char text[32] = {};
      textId(4350 + unsigned(i), text, sizeof text);
      const bool on = (shown & bits[i]) != 0;
      const std::uintptr_t value = i == 0 ? 1 : bits[i] + (on ? 0x200 : 0x100);
      if (int rc = item(on ? MF_CHECKED : 0, text, value, entry, 0)) return rc;
    }
    return 0;
  }
  if (table == PRchoiceTable("font_size")) {
    static const WORD kDefault[] = {8, 10, 12, 14};
    const WORD* sizes = kDefault;
    LONG n = 4;
    FontSizeList list{};
    WORD now = 0;
    if (o) {
      // Room for a font handle of any width: a chart part answers it in 32 bits.
      std::uint32_t font = 0;
      if (UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, (r->property & ~0xFFFFu) | kPRidFontHandle, &font) == 0 &&
          fonGetSizes(FontId(font & 0xFFFF), 1, &list) == 0 && list.count > 0) {
        sizes = list.sizes;
        n = list.count;
      }
      if (current) std::memcpy(&now, current, sizeof now);
    }
    for (LONG i = 0; i < n; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", int(sizes[i]));
      UINT flags = (o && current && sizes[i] == now) ? MF_CHECKED : 0;
      if (i && i % 21 == 0) flags |= MF_MENUBARBREAK;
      if (int rc = item(flags, text, sizes[i], entry, 0)) return rc;
    }
    return 0;
  }
  if (table == PRchoiceTable("PRlineThicknessValue")) {
    std::int16_t now = 0;
    if (current) std::memcpy(&now, current, sizeof now);
    if (o && FOBgetDevice(o) == 2) {
      const std::int16_t twips[7] = {5, 10, 20, 40, 60, 120, 200};
      for (int i = 0; i < 7; ++i) {
        char text[32] = {};
        textId(4320 + unsigned(i), text, sizeof text);
        if (int rc = item(now == twips[i] ? MF_CHECKED : 0, text, std::uintptr_t(twips[i]), entry, 5267)) return rc;
      }
      return 0;
    }
    const int dpi = ScreenLogPixelsX ? ScreenLogPixelsX : 96;
    for (int px = 1; px <= 7; ++px) {
      const std::int16_t twips = std::int16_t(px * 1440 / dpi);
      char text[16];
      // Not built: the owner-drawn look of the design-time interface; the width is a number.
      std::snprintf(text, sizeof text, "%d", px);
      if (int rc = item(now == twips ? MF_CHECKED : 0, text, std::uintptr_t(twips), 0x9 | (entry & kEntryReport), 5267))
        return rc;
    }
    return 0;
  }
  if (table == PRchoiceTable("PRgraphTableValue") || table == PRchoiceTable("PRgraphFieldValue")) {
    // The tables and fields are picked in the Define dialog; no pick list of its own.
    char more[48] = {};
    textId(4821, more, sizeof more);
    return item(0, more[0] ? more : "...", reinterpret_cast<std::uintptr_t>(&defineChooser),
                kFMInfoChooser | kFMInfoPage | (entry & kEntryReport), 0);
  }
  if (table == PRchoiceTable("PRtvJustValue")) {
    std::uint8_t now = 0;
    if (current) now = *static_cast<const std::uint8_t*>(current);
    auto contains = [](std::uint8_t combined, std::uintptr_t part) {
      static const std::uint8_t kParts[7][4] = {{0, 7, 10, 13}, {1, 9, 12, 15}, {2, 8, 11, 14}, {0xFF, 0xFF, 0xFF, 0xFF},
                                                {4, 10, 11, 12}, {5, 7, 8, 9},  {6, 13, 14, 15}};
      if (part > 6) return false;
      for (std::uint8_t v : kParts[part])
        if (v == combined) return true;
      return false;
    };
    for (const PRchoiceRow* row = table; row->textId >= 0; ++row) {
      if (row->flags & (kPRRowHidden | kPRRowMenuRoutine)) continue;
      if (int rc = item(current && contains(now, row->value) ? MF_CHECKED : 0, row->label ? row->label : "",
                        row->value, row->flags | (r->entryFlags & kEntryReport), 0))
        return rc;
    }
    return 0;
  }
  if (table == PRchoiceTable("PRformatValue")) {
    const int kind = formatKindOf(r->property);
    if (kind < 0) return kInternal;
    WORD now = 0;
    if (current) std::memcpy(&now, current, sizeof now);
    LONG position = 0, next = 0;
    for (int listed = 0; listed < kListed; ++listed) {
      char name[256] = {};
      FmtEnumPickList(&position, kind, name, &next);
      if (!name[0]) break;
      // The pick list's position is the format's handle.
      const WORD handle = WORD(next);
      if (int rc = item(current && handle == now ? MF_CHECKED : 0, name, handle, entry, 0)) return rc;
      position = next;
    }
    if (!AppendMenuA(popup, MF_SEPARATOR, 0, nullptr)) return kInternal;
    char more[48] = {};
    textId(4819, more, sizeof more);
    return item(0, more, reinterpret_cast<std::uintptr_t>(&formatPicker), kFMInfoChooser | (entry & kEntryReport), 0);
  }
  if (table == PRchoiceTable("font_script")) {
    std::uint32_t handle = 0;  // room for a handle of any width, as above
    if (!o || UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, (r->property & ~0xFFFFu) | kPRidFontHandle, &handle) != 0)
      return 0;
    const FontId font = FontId(handle & 0xFFFF);
    FontScriptList list{};
    if (int rc = fonGetScripts(font, 1, &list)) return rc;
    const char* face = fonGetFaceName(font);
    // The names stay valid until the menu's command is handled: they are kept until the next
    // script menu.
    static std::vector<std::string> names;
    names.clear();
    for (LONG i = 0; i < list.count && list.scripts; ++i) {
      char name[64] = {};
      fonGetScriptName(face ? face : "", BYTE(list.scripts[i]), name);
      names.emplace_back(name);
    }
    const char* shown = static_cast<const char*>(current);
    for (std::size_t i = 0; i < names.size() && i < std::size_t(kListed); ++i)
      if (int rc = item(shown && names[i] == shown ? MF_CHECKED : 0, names[i].c_str(),
                        reinterpret_cast<std::uintptr_t>(names[i].c_str()), 0x1001 | (entry & kEntryReport), 0))
        return rc;
    if (names.size() <= std::size_t(kListed)) return 0;
    AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    char more[48] = {};
    textId(4820, more, sizeof more);
    return item(0, more, reinterpret_cast<std::uintptr_t>(&fontPagePicker), kFMInfoChooser | kFMInfoPage, 0);
  }
  return kInternal;
}

int PRfillChoiceList(HWND dialog, int id, const PRchoiceRow* table) {
  HWND list = dialog ? GetDlgItem(dialog, id) : nullptr;
  if (!list) return 0;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  const LONG style = GetWindowLongA(list, GWL_STYLE);
  const bool keepsText = !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
  for (const PRchoiceRow* row = table; row && row->textId >= 0; ++row) {
    if (row->flags & kPRRowHidden) continue;
    char text[48] = {};
    if (row->label && row->label[0]) std::snprintf(text, sizeof text, "%s", row->label);
    else textId(unsigned(row->textId), text, sizeof text);
    // An owner-drawn list of swatches keeps the rows' values, which its drawing shows; a list
    // of texts their names.
    SendMessageA(list, LB_ADDSTRING, 0, keepsText ? LPARAM(text) : LPARAM(row->value));
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}
