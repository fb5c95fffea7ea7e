// Menu and PopUpMenu values: ordered item lists (text items, static texts, breaks, bars,
// separators and submenus) with automatic command ids from 20000, a process-wide item limit, and
// the Windows menus built from them; a Menu is put up as the menu bar of the running form, a
// PopUpMenu is shown at a point and answers the text of the item chosen.
#include "kelrun/ui/menus.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/ansidrv.h"
#include "coresvc/appinfo.h"
#include "deskproto/messages.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/RTL/common.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/kelclass.h"
#include "sys/sysvalues.h"

namespace krmenus {

using D = kelDatum;
using A = kelDatum* const*;

constexpr UINT kFirstId = 20000, kLastId = 21999;
constexpr int kErrLimit = 34897, kErrUnassigned = 34832, kErrNoMemory = 33025;
constexpr UINT kBreak = MF_MENUBREAK, kBar = MF_MENUBARBREAK, kSeparator = MF_SEPARATOR;

const kelMenuHost* gHost = nullptr;
int gLimit = 32;  // items a menu may hold (MenuSetLimit)

struct List;

// One item of a menu: a text (kind 1), a break, bar or separator (kind 3), or a submenu entry
// (kind 4) that owns its own copy of the submenu.
struct Item {
  int kind = 1;
  UINT flags = 0;  // append flags: the mark of a kind-3 item; on others only the break bit
  UINT id = 0;
  bool fixedId = false;
  UINT attributes = 0;  // MenuChoiceAttributes
  std::string text;
  bool hasText = false;
  UINT extra = 0;  // MF_DISABLED for a static text
  std::unique_ptr<List> sub;

  std::unique_ptr<Item> clone() const;
  Item* findById(UINT wanted);
  bool nameEquals(const std::string& other) const {
    return kind != 3 && hasText && ansiEqi(text.c_str(), other.c_str()) != 0;
  }
  std::string name() const { return kind == 1 ? text : "NoName"; }
  void assignId(UINT& counter);
  bool appendTo(HMENU menu, UINT extraFlags) const;
};

struct List {
  std::vector<std::unique_ptr<Item>> items;
  std::size_t capacity = 0;
  bool hasArray = false;  // an item was added since construction or the last empty
  UINT nextId = kFirstId;
  Item* chosen = nullptr;  // the item the last show chose

  std::unique_ptr<List> copy() const {
    auto c = std::make_unique<List>();
    c->nextId = nextId;
    c->capacity = capacity;
    c->hasArray = hasArray;
    for (const auto& i : items) c->items.push_back(i->clone());
    return c;
  }
  void removeAll() {
    items.clear();
    capacity = 0;
    hasArray = false;
  }
  void numberItems(UINT& counter) {
    for (auto& i : items) i->assignId(counter);
  }
  Item* findItem(UINT id) {
    for (auto& i : items)
      if (Item* found = i->findById(id)) return found;
    return nullptr;
  }
  // Room for one more item: five at first, then five more at a time up to the limit.
  void makeRoom() {
    if (!hasArray) {
      capacity = 5;
      hasArray = true;
    }
    if (items.size() < capacity) return;
    if (int(items.size()) >= gLimit) kelsys::raise(kErrLimit);
    capacity = std::min<std::size_t>(capacity + 5, std::size_t(gLimit));
  }
  void addText(const std::string& text, UINT attributes, UINT id, bool selectable) {
    makeRoom();
    if (nextId == kLastId) kelsys::raise(kErrLimit);
    auto item = std::make_unique<Item>();
    item->kind = 1;
    item->text = text;
    item->hasText = true;
    item->id = nextId++;
    item->extra = selectable ? 0 : MF_DISABLED;
    if (id) {
      item->id = id & 0xFFFF;
      item->fixedId = true;
    }
    item->attributes = attributes;
    items.push_back(std::move(item));
  }
  void addPopUp(const std::string& text, const List& submenu) {
    if (submenu.items.empty()) return addText(text, 0, 0, true);
    makeRoom();
    auto item = std::make_unique<Item>();
    item->kind = 4;
    item->text = text;
    item->hasText = true;
    item->sub = submenu.copy();
    item->assignId(nextId);
    items.push_back(std::move(item));
  }
  void addMark(UINT flags) {
    makeRoom();
    auto item = std::make_unique<Item>();
    item->kind = 3;
    item->flags = flags;
    items.push_back(std::move(item));
  }
  bool contains(const std::string& text) const {
    for (const auto& i : items)
      if (i->nameEquals(text)) return true;
    return false;
  }
  void remove(const std::string& text) {
    for (auto i = items.begin(); i != items.end(); ++i)
      if ((*i)->nameEquals(text)) {
        items.erase(i);
        return;
      }
  }
  // A pop-up menu: a break or bar is not an item of its own but marks the item after it.
  HMENU buildPopUp() const {
    if (items.empty()) return nullptr;
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    UINT pending = 0;
    for (const auto& i : items) {
      if (i->kind == 3 && (i->flags == kBreak || i->flags == kBar)) {
        pending = i->flags;
        continue;
      }
      if (!i->appendTo(menu, pending)) {
        DestroyMenu(menu);
        return nullptr;
      }
      pending = 0;
    }
    return menu;
  }
  // A menu bar: a break between two items starts a new line at the item after it.
  HMENU buildBar() {
    HMENU menu = CreateMenu();
    if (!menu) return nullptr;
    std::size_t afterBreak = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item& item = *items[i];
      if (item.kind == 3 && item.flags == kBreak && i != afterBreak && i + 1 != items.size()) {
        items[i + 1]->flags |= kBreak;
        afterBreak = i + 1;
        continue;
      }
      if (!item.appendTo(menu, 0)) {
        DestroyMenu(menu);
        return nullptr;
      }
    }
    return menu;
  }
};

std::unique_ptr<Item> Item::clone() const {
  auto c = std::make_unique<Item>();
  c->kind = kind, c->flags = flags, c->id = id, c->fixedId = fixedId, c->attributes = attributes;
  c->text = text, c->hasText = hasText, c->extra = extra;
  if (sub) c->sub = sub->copy();
  return c;
}
Item* Item::findById(UINT wanted) {
  if (kind == 4) return sub ? sub->findItem(wanted) : nullptr;
  return id == wanted ? this : nullptr;
}
void Item::assignId(UINT& counter) {
  if (!fixedId) id = counter++;
  if (kind == 4 && sub) sub->numberItems(counter);
}
UINT windowsFlags(UINT attributes) {
  UINT f = 0;
  if ((attributes & 0x0F) == 0x01) f |= MF_CHECKED;
  if ((attributes & 0xF0) == 0x20) f |= MF_GRAYED;
  if ((attributes & 0xF0) == 0x40) f |= MF_DISABLED;
  if ((attributes & 0xF00) == 0x200) f |= MF_HILITE;
  return f;
}
void record(UINT id, DWORD flags) {
  if (gHost && gHost->recordMenuFlag) gHost->recordMenuFlag(id, flags);
}
bool Item::appendTo(HMENU menu, UINT extraFlags) const {
  if (kind == 3) return AppendMenuA(menu, extraFlags | flags, id, nullptr) != 0;
  const UINT own = extraFlags | (flags & kBreak);
  if (kind == 1) {
    const UINT f = own | windowsFlags(attributes) | extra;
    if (!AppendMenuA(menu, f, id, text.c_str())) return false;
    record(id, f);
    return true;
  }
  HMENU submenu = sub ? sub->buildPopUp() : nullptr;
  if (!submenu) return false;
  if (!AppendMenuA(menu, own | MF_POPUP, UINT_PTR(submenu), hasText ? text.c_str() : " ")) {
    DestroyMenu(submenu);
    return false;
  }
  record(UINT(UINT_PTR(submenu)), own | 0x10);
  return true;
}

// ---- the values ----------------------------------------------------------------------------

// The value's image holds the number of its item list; the lists live here.
#pragma pack(push, 1)
struct MenuValue : kelDatum {
  std::uint32_t list;
};
#pragma pack(pop)
std::map<std::uint32_t, std::unique_ptr<List>>& lists() {
  static std::map<std::uint32_t, std::unique_ptr<List>> all;
  return all;
}
std::uint32_t gNextList = 0;

bool isMenuClass(const D* v) { return v && (v->classId == kelClassMenu || v->classId == kelClassPopUpMenu); }
List* listOf(D* v) {
  v = v ? kelResolveOperand(v) : nullptr;
  if (!isMenuClass(v)) kelValueInternalError(34818, "kelmenu", __LINE__);
  auto& all = lists();
  auto* m = static_cast<MenuValue*>(v);
  const std::uint32_t id = m->list;  // the image is packed: read the number out first
  auto it = all.find(id);
  if (it == all.end()) {
    const std::uint32_t made = ++gNextList;
    m->list = made;
    it = all.emplace(made, std::make_unique<List>()).first;
  }
  return it->second.get();
}
List* listIfAny(D* v) {
  v = v ? kelResolveOperand(v) : nullptr;
  if (!isMenuClass(v)) return nullptr;
  const std::uint32_t id = static_cast<MenuValue*>(v)->list;
  auto it = lists().find(id);
  return it == lists().end() ? nullptr : it->second.get();
}

void destructor(D* v, int flags) {
  const std::uint32_t id = static_cast<MenuValue*>(v)->list;
  lists().erase(id);
  static_cast<MenuValue*>(v)->list = 0;
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void clear(D* v) {
  if (List* l = listIfAny(v)) l->removeAll();
}
D* refuseCopy(D*, void*) { kelValueInternalError(34818, "kelmenu", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "kelmenu", __LINE__); }
int classOfMenu(D*) { return kelClassMenu; }
int classOfPopUp(D*) { return kelClassPopUpMenu; }
constexpr int kMenuSize = 58, kPopUpSize = 46;
int sizeOfMenu(D*) { return kMenuSize; }
int sizeOfPopUp(D*) { return kPopUpSize; }
const kelClassDescription kMenuDesc{kelClassMenu, "Menu"}, kPopUpDesc{kelClassPopUpMenu, "PopUpMenu"};
const kelClassDescription* descOfMenu(D*) { return &kMenuDesc; }
const kelClassDescription* descOfPopUp(D*) { return &kPopUpDesc; }

template <bool Bar>
const kelSlotTable* table() {
  static const kelSlotTable t = [] {
    kelSlotTable s{};
    kelFillHandleClassSlots(s, {kelAsSlot(Bar ? &descOfMenu : &descOfPopUp), kelAsSlot(&destructor), kelAsSlot(&clear),
                                kelAsSlot(Bar ? &sizeOfMenu : &sizeOfPopUp), kelAsSlot(&refuseCopy),
                                kelAsSlot(Bar ? &classOfMenu : &classOfPopUp), kelAsSlot(&refuseProperty)});
    return s;
  }();
  return &t;
}
template <bool Bar>
void* construct(void* storage, std::uintptr_t) {
  static_assert(sizeof(MenuValue) <= std::size_t(kPopUpSize));
  kelInitHeader(static_cast<D*>(storage), table<Bar>(), Bar ? kelClassMenu : kelClassPopUpMenu,
                kelFlagFixedClass | kelFlagAssigned, Bar ? kMenuSize : kPopUpSize);
  return storage;
}
const kelConstructorHooks<kelClassMenu, kMenuSize, &construct<true>> gMenuInstaller;
const kelConstructorHooks<kelClassPopUpMenu, kPopUpSize, &construct<false>> gPopUpInstaller;

// ---- the routines --------------------------------------------------------------------------

// A number argument as SmallInt; false when it does not convert (the call then changes nothing).
bool smallArg(D* arg, std::int32_t* out) {
  D* v = arg ? kelResolveOperand(arg) : nullptr;
  double d = 0;
  if (!v || !kelIsAssigned(v) || !kelNumericPayload(v, &d) || d < -32768 || d > 32767) return false;
  *out = std::int32_t(d);
  return true;
}

int empty(int, A a, D*) {
  listOf(a[0])->removeAll();
  return 1;
}
int addArray(int, A a, D*) {
  List* l = listOf(a[0]);
  D* array = a[1] ? kelResolveOperand(a[1]) : nullptr;
  if (!array || array->classId != kelClassArray) return 1;
  const std::uint32_t n = kelArrayCount(array);
  for (std::uint32_t i = 0; i < n; ++i) {
    D* e = kelArrayElementAt(array, i, 0);
    std::string text;
    if (e && kelIsAssigned(kelResolveOperand(e)) && kelsys::tryTextArg(e, &text)) l->addText(text, 0, 0, true);
  }
  return 1;
}
template <int N>
int addText(int, A a, D*) {
  List* l = listOf(a[0]);
  std::string text;
  std::int32_t attributes = 0, id = 0;
  if (!kelsys::tryTextArg(a[1], &text)) return 1;
  if (N > 1 && !smallArg(a[2], &attributes)) return 1;
  if (N > 2 && !smallArg(a[3], &id)) return 1;
  l->addText(text, UINT(attributes), UINT(id), true);
  return 1;
}
int addStaticText(int, A a, D*) {
  std::string text;
  if (kelsys::tryTextArg(a[1], &text)) listOf(a[0])->addText(text, 0, 0, false);
  return 1;
}
int addPopUp(int, A a, D*) {
  List* l = listOf(a[0]);
  std::string text;
  D* sub = a[2] ? kelResolveOperand(a[2]) : nullptr;
  if (!kelsys::tryTextArg(a[1], &text) || !isMenuClass(sub)) return 1;
  l->addPopUp(text, *listOf(sub));
  return 1;
}
template <UINT Flags>
int addMark(int, A a, D*) {
  listOf(a[0])->addMark(Flags);
  return 1;
}
int contains(int, A a, D* r) {
  std::string text;
  return kelsys::setLogical(r, kelsys::tryTextArg(a[1], &text) && listOf(a[0])->contains(text));
}
int remove(int, A a, D*) {
  std::string text;
  if (kelsys::tryTextArg(a[1], &text)) listOf(a[0])->remove(text);
  return 1;
}
int count(int, A a, D* r) { return kelsys::setSmall(r, std::int32_t(listOf(a[0])->items.size())); }
int unAssign(int, A a, D*) {
  listOf(a[0])->removeAll();
  return 1;
}
int isFixedType(int, A a, D* r) { return kelProcIsFixedType(a[0], r); }
int dataType(int, A a, D* r) { return kelProcDataType(a[0], r); }
int isAssigned(int, A a, D* r) {
  List* l = listIfAny(a[0]);
  return kelsys::setLogical(r, l && l->hasArray);
}
int setLimit(int, A a, D*) {
  std::int32_t n = 0;
  if (smallArg(a[0], &n)) gLimit = n;
  return 1;
}

// Puts a built menu bar up as the running form's; a menu that cannot be built or put up is out
// of memory and refused.
void putUp(HMENU menu) {
  if (menu && gHost && gHost->installMenuBar && gHost->installMenuBar(menu)) return;
  if (menu && !(gHost && gHost->installMenuBar)) DestroyMenu(menu);
  kelsys::warn(kErrNoMemory);
  kelsys::raise(kErrLimit);
}
int show(int, A a, D*) {
  List* l = listOf(a[0]);
  if (l->items.empty()) kelsys::raise(kErrUnassigned);
  putUp(l->buildBar());
  return 1;
}
// The choice of a command while a pop-up menu is up: the item of that id, a submenu's included.
bool choose(void* context, UINT id) {
  auto* l = static_cast<List*>(context);
  l->chosen = l->findItem(id);
  return l->chosen != nullptr;
}
// show() at the mouse, show(x, y) at a point in twips of the form window (-1: the mouse's):
// the text of the item chosen, empty when none was.
template <int N>
int showPopUp(int, A a, D* r) {
  List* l = listOf(a[0]);
  l->chosen = nullptr;
  std::int32_t x = -1, y = -1;
  if (N > 1 && (!smallArg(a[1], &x) || !smallArg(a[2], &y))) return kelsys::setText(r, "");
  if (l->items.empty()) return kelsys::setText(r, "");
  HMENU menu = l->buildPopUp();
  if (!menu) {
    kelsys::warn(kErrNoMemory);
    kelsys::raise(kErrLimit);
  }
  if (gHost && gHost->trackPopUp) gHost->trackPopUp(menu, x, y, choose, l);
  DestroyMenu(menu);
  return kelsys::setText(r, l->chosen ? l->chosen->name() : std::string());
}

// ---- the items of the desktop's current menu bar -------------------------------------------

HWND desktop() {
  APInfo* app = AppGetInfo();
  return app ? app->hwndDesktop : nullptr;
}
// The menu bar the desktop shows now.
HMENU currentMenu() {
  HWND d = desktop();
  return d ? reinterpret_cast<HMENU>(SendMessageA(d, WM_CHANGEMENU, 4, 0)) : nullptr;
}
// The item of a text (as the menu holds it, '&' marks included; without regard to case) or of a
// command id, depth first by position; an item without a command id is not found.
bool findItem(HMENU menu, const std::string* text, UINT id, HMENU* in, int* at, int depth = 0) {
  const int n = menu && depth < 16 ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (findItem(sub, text, id, in, at, depth + 1)) return true;
      continue;
    }
    const UINT itemId = GetMenuItemID(menu, i);
    bool match = false;
    if (text) {
      char name[128] = {};
      GetMenuStringA(menu, UINT(i), name, sizeof name, MF_BYPOSITION);
      match = ansiEqi(name, text->c_str()) != 0;
    } else {
      match = itemId == id;
    }
    if (!match) continue;
    if (itemId == 0 || itemId == UINT(-1)) return false;
    *in = menu;
    *at = i;
    return true;
  }
  return false;
}
// The enable flags of the gray group of attributes.
UINT enableFlags(UINT attributes) {
  UINT f = (attributes & 0xF0) == 0x20 ? MF_GRAYED : 0;
  if (attributes & 0x10) f &= ~UINT(MF_GRAYED);
  if (attributes & 0x40) f |= MF_DISABLED;
  return f;
}
void setAt(HMENU menu, int at, UINT attributes) {
  const UINT id = GetMenuItemID(menu, at);
  HWND frame = desktop();
  if (attributes & 0x0F) {
    const UINT f = ((attributes & 0x0F) == 0x01 ? MF_CHECKED : MF_UNCHECKED) | MF_BYPOSITION;
    record(id, f);
    CheckMenuItem(menu, UINT(at), f);
  }
  if (attributes & 0xF0) {
    const UINT f = enableFlags(attributes) | MF_BYPOSITION;
    record(id, f);
    EnableMenuItem(menu, UINT(at), f);
  }
  if (attributes & 0xF00) {
    const UINT f = ((attributes & 0xF00) == 0x200 ? MF_HILITE : MF_UNHILITE) | MF_BYPOSITION;
    record(id, f);
    HiliteMenuItem(frame, menu, UINT(at), f);
  }
  if (frame) DrawMenuBar(frame);
}
void setById(UINT id, UINT attributes) {
  HMENU menu = currentMenu();
  if (!menu) return;
  if (attributes & 0x0F) {
    const UINT f = (attributes & 0x0F) == 0x01 ? MF_CHECKED : MF_UNCHECKED;
    record(id, f);
    CheckMenuItem(menu, id, f);
  }
  if (attributes & 0xF0) {
    const UINT f = enableFlags(attributes);
    record(id, f);
    EnableMenuItem(menu, id, f);
  }
  HMENU in = nullptr;
  int at = 0;
  if ((attributes & 0xF00) && findItem(menu, nullptr, id, &in, &at)) setAt(in, at, attributes);
  if (HWND frame = desktop()) DrawMenuBar(frame);
}
// The state of an item as MenuChoiceAttributes; 0 for none.
// Not built: the refresh of the item states by the active document before they are read.
std::int32_t stateOf(HMENU menu, UINT item, UINT by) {
  const UINT s = menu ? GetMenuState(menu, item, by) : UINT(-1);
  if (s == UINT(-1)) return 0;
  return std::int32_t(((s & MF_GRAYED) ? 0x20 : 0x10) | ((s & MF_HILITE) ? 0x200 : 0x400) |
                      ((s & MF_CHECKED) ? 0x01 : 0x02) | ((s & MF_DISABLED) ? 0x40 : 0x80));
}

int setChoice(int, A a, D*) {
  std::string text;
  std::int32_t attributes = 0;
  HMENU in = nullptr;
  int at = 0;
  if (kelsys::tryTextArg(a[0], &text) && smallArg(a[1], &attributes) && findItem(currentMenu(), &text, 0, &in, &at))
    setAt(in, at, UINT(attributes));
  return 1;
}
int setChoiceById(int, A a, D*) {
  std::int32_t id = 0, attributes = 0;
  if (smallArg(a[0], &id) && smallArg(a[1], &attributes)) setById(UINT(id) & 0xFFFF, UINT(attributes));
  return 1;
}
int getChoice(int, A a, D* r) {
  std::string text;
  HMENU in = nullptr;
  int at = 0;
  const bool found = kelsys::tryTextArg(a[0], &text) && findItem(currentMenu(), &text, 0, &in, &at);
  return kelsys::setSmall(r, found ? stateOf(in, UINT(at), MF_BYPOSITION) : 0);
}
int getChoiceById(int, A a, D* r) {
  std::int32_t id = 0;
  return kelsys::setSmall(r, smallArg(a[0], &id) ? stateOf(currentMenu(), UINT(id) & 0xFFFF, MF_BYCOMMAND) : 0);
}

int removeMenu(int, A, D*) {
  if (gHost && gHost->installMenuBar) gHost->installMenuBar(nullptr);
  return 1;
}

constexpr std::uint8_t M = kelClassMenu, P = kelClassPopUpMenu;
const kelRoutineBinding kBindings[] = {
    {M, 0, "show", show},
    {M, 1, "empty", empty},
    {M, 2, "addArray", addArray},
    {M, 3, "addText", addText<1>},
    {M, 4, "addText", addText<2>},
    {M, 5, "addText", addText<3>},
    {M, 6, "addPopUp", addPopUp},
    {M, 7, "addStaticText", addStaticText},
    {M, 8, "addBreak", addMark<kBreak>},
    {M, 9, "contains", contains},
    {M, 10, "remove", remove},
    {M, 11, "count", count},
    {M, 12, "removeMenu", removeMenu},
    {M, 13, "setMenuChoiceAttribute", setChoice},
    {M, 14, "setMenuChoiceAttributeById", setChoiceById},
    {M, 15, "getMenuChoiceAttribute", getChoice},
    {M, 16, "getMenuChoiceAttributeById", getChoiceById},
    {M, 17, "unAssign", unAssign},
    {M, 18, "isFixedType", isFixedType},
    {M, 19, "DataType", dataType},
    {M, 20, "isAssigned", isAssigned},
    {M, 21, "MenuSetLimit", setLimit},
    {P, 0, "empty", empty},
    {P, 1, "addArray", addArray},
    {P, 2, "addText", addText<1>},
    {P, 3, "addText", addText<2>},
    {P, 4, "addText", addText<3>},
    {P, 5, "addPopUp", addPopUp},
    {P, 6, "addStaticText", addStaticText},
    {P, 7, "addSeparator", addMark<kSeparator>},
    {P, 8, "addBar", addMark<kBar>},
    {P, 9, "addBreak", addMark<kBreak>},
    {P, 10, "contains", contains},
    {P, 11, "remove", remove},
    {P, 12, "count", count},
    {P, 13, "show", showPopUp<1>},
    {P, 14, "show", showPopUp<3>},
    {P, 15, "unAssign", unAssign},
    {P, 16, "isFixedType", isFixedType},
    {P, 17, "DataType", dataType},
    {P, 18, "isAssigned", isAssigned},
};

}  // namespace krmenus

void kelSetMenuHost(const kelMenuHost* host) { krmenus::gHost = host; }

bool kelMenuHasItems(kelDatum* menu) {
  kelDatum* v = menu ? kelResolveOperand(menu) : nullptr;
  krmenus::List* l = v && v->classId == kelClassMenu ? krmenus::listIfAny(v) : nullptr;
  return l && !l->items.empty();
}

HMENU kelBuildMenuBar(kelDatum* menu) {
  kelDatum* v = menu ? kelResolveOperand(menu) : nullptr;
  krmenus::List* l = v && v->classId == kelClassMenu ? krmenus::listIfAny(v) : nullptr;
  return l && !l->items.empty() ? l->buildBar() : nullptr;
}

const kelRoutineBinding* kelMenuBindings(int* count) {
  *count = int(sizeof krmenus::kBindings / sizeof krmenus::kBindings[0]);
  return krmenus::kBindings;
}
