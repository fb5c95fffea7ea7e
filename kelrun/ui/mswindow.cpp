// MSWindow: a script value that holds a window handle of the system, found by focus, handle,
// title or child id, and the operations on that window: position in twips, title, state, and
// the properties of the window read by its kind of control; and the hyperlinks handed to the
// user's web browser.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/deskbar.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/DB/interpreter.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"
#include "win32/dialogs.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "vrplat/hostpath.h"
#include "vrplat/spawn.h"
#include "deskproto/messages.h"

namespace kelsys {

namespace krmswindow {

using D = kelDatum;
using A = kelDatum* const*;

#pragma pack(push, 1)
struct kelWindow : kelDatum {
  std::uint32_t handle;  // 0: none
};
#pragma pack(pop)
static_assert(sizeof(kelWindow) == 10);

kelWindow* windowValue(D* v) { return static_cast<kelWindow*>(kelResolveOperand(v)); }
HWND handleOf(D* v) { return reinterpret_cast<HWND>(std::uintptr_t(windowValue(v)->handle)); }

// The window of the value; without one (or a window that has gone) 34995 when asked to raise.
bool hasWindow(D* v, bool raising) {
  HWND w = handleOf(v);
  if (w && IsWindow(w)) return true;
  if (raising) raise(34995);
  return false;
}
HWND needWindow(D* v) {
  hasWindow(v, true);
  return handleOf(v);
}
int attached(D* self, HWND w, D* r) {
  windowValue(self)->handle = std::uint32_t(reinterpret_cast<std::uintptr_t>(w));
  return setLogical(r, hasWindow(self, false));
}

int screenDpi(int index) {
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, index) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}
int toPixels(std::int32_t twips, int index) { return int(std::int64_t(twips) * screenDpi(index) / 1440); }
std::int32_t toTwips(int pixels, int index) { return std::int32_t(std::int64_t(pixels) * 1440 / screenDpi(index)); }

std::string windowText(HWND w) {
  const int n = GetWindowTextLengthA(w);
  std::string text(std::size_t(n > 0 ? n : 0) + 1, '\0');
  GetWindowTextA(w, text.data(), int(text.size()));
  return text.c_str();
}

int windowHandle(int, A a, D* r) {
  return setLong(r, std::int32_t(reinterpret_cast<std::intptr_t>(needWindow(a[0]))));
}
int attachFocus(int, A a, D* r) { return attached(a[0], GetFocus(), r); }
int attachOther(int, A a, D* r) { return attached(a[0], handleOf(a[1]), r); }
int attachChild(int, A a, D* r) {
  HWND parent = needWindow(a[1]);
  return attached(a[0], GetDlgItem(parent, smallArg(a[2])), r);
}

struct TitleSearch {
  const char* title;
  HWND found;
};
BOOL CALLBACK matchTitle(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<TitleSearch*>(p);
  char text[261] = {};
  SendMessageA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  if (strcasecmp(text, s->title) != 0) return TRUE;
  s->found = w;
  return FALSE;
}
int attachTitle(int, A a, D* r) {
  std::string title;
  if (!tryTextArg(a[1], &title)) return setLogical(r, hasWindow(a[0], false));
  TitleSearch s{title.c_str(), nullptr};
  EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&s));
  return attached(a[0], s.found, r);
}
int attachHandle(int, A a, D* r) {
  std::int32_t h = 0;
  try {
    h = longArg(a[1]);
  } catch (const kelScriptError&) {
    return setLogical(r, hasWindow(a[0], false));
  }
  return attached(a[0], reinterpret_cast<HWND>(std::intptr_t(h)), r);
}

int setPosition(int, A a, D*) {
  const std::int32_t x = longArg(a[1]), y = longArg(a[2]), w = longArg(a[3]), h = longArg(a[4]);
  HWND win = handleOf(a[0]);
  if (win && IsWindow(win))
    MoveWindow(win, toPixels(x, LOGPIXELSX), toPixels(y, LOGPIXELSY), toPixels(w, LOGPIXELSX),
               toPixels(h, LOGPIXELSY), TRUE);
  return 1;
}
int getPosition(int, A a, D*) {
  HWND w = needWindow(a[0]);
  RECT rc{};
  GetWindowRect(w, &rc);
  const std::int32_t left = toTwips(rc.left, LOGPIXELSX), top = toTwips(rc.top, LOGPIXELSY);
  const std::int32_t right = toTwips(rc.right, LOGPIXELSX), bottom = toTwips(rc.bottom, LOGPIXELSY);
  setLong(kelResolveOperand(a[1]), left);
  setLong(kelResolveOperand(a[2]), top);
  setLong(kelResolveOperand(a[3]), right - left);
  setLong(kelResolveOperand(a[4]), bottom - top);
  return 1;
}
int setTitle(int, A a, D*) {
  HWND w = needWindow(a[0]);
  SetWindowTextA(w, textArg(a[1]).c_str());
  return 1;
}
int getTitle(int, A a, D* r) { return setText(r, windowText(needWindow(a[0]))); }
int isIconicM(int, A a, D* r) { return setLogical(r, IsIconic(needWindow(a[0])) != 0); }
int isMaximized(int, A a, D* r) { return setLogical(r, IsZoomed(needWindow(a[0])) != 0); }
int isVisible(int, A a, D* r) { return setLogical(r, IsWindowVisible(needWindow(a[0])) != 0); }
template <int Command>
int showAs(int, A a, D*) {
  ShowWindow(needWindow(a[0]), Command);
  return 1;
}
int bringToTop(int, A a, D*) {
  HWND w = needWindow(a[0]);
  if (!IsWindowVisible(w) || IsIconic(w)) ShowWindow(w, SW_SHOWNORMAL);
  BringWindowToTop(w);
  EnableWindow(w, TRUE);
  SetFocus(w);
  return 1;
}

// ---- properties ----------------------------------------------------------------------------

struct Properties {
  D* dyn;
  void put(const char* key, D* v) { kelDynSetItem(dyn, key, v); }
  void text(const char* key, const std::string& s) {
    Temp t(kelInitString);
    kelAssignString(t.v(), s.c_str());
    put(key, t.v());
  }
  void number(const char* key, std::int32_t n) {
    Temp t(kelInitLongInt);
    kelAssignLong(t.v(), n);
    put(key, t.v());
  }
  void logical(const char* key, bool b) {
    Temp t(kelInitLogical);
    setLogical(t.v(), b);
    put(key, t.v());
  }
  void point(const char* key, std::int32_t x, std::int32_t y) {
    Temp t(kelInitPoint);
    static_cast<kelPoint*>(t.v())->x = x;
    static_cast<kelPoint*>(t.v())->y = y;
    kelSetPlainAssigned(t.v());
    put(key, t.v());
  }
};

std::string className(HWND w) {
  char name[521] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}
std::int32_t windowLong(HWND w, int index) { return std::int32_t(GetWindowLongA(w, index)); }
std::int32_t sendLong(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  return std::int32_t(SendMessageA(w, msg, wp, lp));
}

void commonProperties(HWND w, Properties& p) {
  p.text("Class", className(w));
  p.number("ChildId", windowLong(w, GWL_ID));
  p.logical("HasFocus", GetFocus() == w);
  p.number("Parent", std::int32_t(reinterpret_cast<std::intptr_t>(GetParent(w))));
  p.number("Instance", windowLong(w, GWLP_HINSTANCE));
  p.text("Text", windowText(w));
  p.number("TextLen", sendLong(w, WM_GETTEXTLENGTH));
  p.number("Handle", std::int32_t(reinterpret_cast<std::intptr_t>(w)));
  RECT rc{};
  GetWindowRect(w, &rc);
  p.point("Position", rc.left, rc.top);
  p.point("Size", rc.right - rc.left + 1, rc.bottom - rc.top + 1);
}
void buttonProperties(HWND w, Properties& p) {
  const std::int32_t state = sendLong(w, BM_GETSTATE);
  p.logical("IsChecked", (state & 3) == 1);
  p.logical("IsGrayed", (state & 3) == 2);
  p.logical("IsHilited", (state & 4) != 0);
}
void comboProperties(HWND w, Properties& p) {
  const std::int32_t count = sendLong(w, CB_GETCOUNT);
  p.number("Count", count);
  p.number("Selection", sendLong(w, CB_GETCURSEL) + 1);
  p.number("SelectionLen", sendLong(w, CB_GETLBTEXTLEN, 0));
  DWORD start = 0, end = 0;
  SendMessageA(w, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  p.number("SelectedStart", std::int32_t(start));
  p.number("SelectedEnd", std::int32_t(end));
  p.logical("IsDropShowing", sendLong(w, CB_GETDROPPEDSTATE) != 0);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t n = sendLong(w, CB_GETLBTEXTLEN, WPARAM(i));
    if (n < 0) continue;
    std::string item(std::size_t(n) + 1, '\0');
    if (sendLong(w, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data())) < 0) continue;
    item = item.c_str();
    if (item.size() > 259) item.resize(259);
    p.text(("Item" + std::to_string(i + 1)).c_str(), item);
  }
}
void editProperties(HWND w, Properties& p) {
  const std::int32_t lines = sendLong(w, EM_GETLINECOUNT);
  p.number("Count", lines);
  p.number("FirstVisibleLine", sendLong(w, EM_GETFIRSTVISIBLELINE) + 1);
  p.logical("IsModified", sendLong(w, EM_GETMODIFY) != 0);
  DWORD start = 0, end = 0;
  SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  p.number("SelectedEnd", std::int32_t(end));
  p.number("SelectedStart", std::int32_t(start));
  for (std::int32_t i = 0; i < lines; ++i) {
    char line[262] = {};
    *reinterpret_cast<WORD*>(line) = 259;
    const std::int32_t n = sendLong(w, EM_GETLINE, WPARAM(i), reinterpret_cast<LPARAM>(line));
    if (n <= 0) continue;
    p.text(("Line" + std::to_string(i + 1)).c_str(), std::string(line, std::size_t(n < 259 ? n : 259)));
  }
}
void listProperties(HWND w, Properties& p) {
  const std::int32_t count = sendLong(w, LB_GETCOUNT);
  const bool multi = (windowLong(w, GWL_STYLE) & 4) != 0;
  const std::int32_t selected = sendLong(w, LB_GETSELCOUNT);
  p.number("Count", count);
  p.number("SelectedCount", multi ? selected : sendLong(w, LB_GETSEL, 0));
  p.number("TopIndex", sendLong(w, LB_GETTOPINDEX) + 1);
  p.logical("IsMultiSelect", multi);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t n = sendLong(w, LB_GETTEXTLEN, WPARAM(i));
    if (n < 0) continue;
    std::string item(std::size_t(n) + 1, '\0');
    if (sendLong(w, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data())) < 0) continue;
    item = item.c_str();
    if (item.size() > 259) item.resize(259);
    p.text(("Item" + std::to_string(i + 1)).c_str(), item);
  }
  if (selected == -1) {
    const std::int32_t current = sendLong(w, LB_GETCURSEL);
    if (current >= 0) p.number("Selected", current);
  } else if (selected > 0) {
    std::vector<int> items(100);
    const std::int32_t n = sendLong(w, LB_GETSELITEMS, 100, reinterpret_cast<LPARAM>(items.data()));
    for (std::int32_t i = 0; i < n && i < 100; ++i) p.number(("Selected" + std::to_string(i + 1)).c_str(), items[i]);
  }
}

D* dynArg(D* arg) {
  D* d = kelResolveOperand(arg);
  if (d->classId != kelClassDynArray) raise(34818);
  return d;
}
// The property list of a window: the entries of every window, then those of its kind.
void propertiesOf(HWND w, D* dyn) {
  Properties p{dyn};
  kelDynEmpty(p.dyn);
  commonProperties(w, p);
  const std::string cls = className(w);
  auto is = [&](const char* name) { return strcasecmp(cls.c_str(), name) == 0; };
  if (is("Button") || is("KalBtn") || is("KalCheck") || is("KalRadio"))
    buttonProperties(w, p);
  else if (is("ComboBox"))
    comboProperties(w, p);
  else if (is("Edit"))
    editProperties(w, p);
  else if (is("ListBox"))
    listProperties(w, p);
}
int enumProperties(int, A a, D*) {
  HWND w = needWindow(a[0]);
  propertiesOf(w, dynArg(a[1]));
  return 1;
}
template <void (*Kind)(HWND, Properties&)>
int kindInfo(int, A a, D*) {
  HWND w = needWindow(a[0]);
  Properties p{dynArg(a[1])};
  kelDynEmpty(p.dyn);
  commonProperties(w, p);
  Kind(w, p);
  return 1;
}

// ---- window lists --------------------------------------------------------------------------

// The windows of the lists with a title: the top-level windows, or the desktop's document
// windows (the descendants of its frame whose parent's parent is the frame), or the document
// windows below a window; the desktop's own windows (its window and the frame around it) are
// left out, and so are the toolbar windows and the windows inside them.
struct Listed {
  HWND window;
  std::string title;
};
BOOL CALLBACK collect(HWND w, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}
enum class Scope { TopLevel, Desktop, Below };
HWND desktopFrame() {
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  HWND frame = desktop ? GetParent(desktop) : nullptr;
  return frame ? frame : desktop;
}
std::vector<Listed> listedWindows(Scope scope, const std::string& filter, bool byMessage, HWND below = nullptr) {
  std::vector<HWND> all;
  HWND frame = desktopFrame();
  if (scope == Scope::TopLevel)
    EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
  else if (HWND parent = scope == Scope::Desktop ? frame : below)
    EnumChildWindows(parent, collect, reinterpret_cast<LPARAM>(&all));
  APInfo* app = AppGetInfo();
  HWND desktop = app ? app->hwndDesktop : nullptr;
  std::vector<Listed> out;
  for (HWND w : all) {
    if (w == desktop || (frame && w == frame) || IsToolBar(w)) continue;
    if (scope != Scope::TopLevel && (!frame || GetParent(GetParent(w)) != frame)) continue;
    if (!filter.empty() && strcasecmp(className(w).c_str(), filter.c_str()) != 0) continue;
    char text[261] = {};
    if (byMessage)
      SendMessageA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    else
      GetWindowTextA(w, text, sizeof text);
    const char* t = text;
    while (*t == ' ' || *t == '\t') ++t;
    if (*t) out.push_back({w, t});
  }
  return out;
}
std::string handleText(HWND w) { return std::to_string(std::int32_t(reinterpret_cast<std::intptr_t>(w))); }

// The window table: a row per listed window with its title, class, position, size and
// numbers. The class field is one shorter in the tables of child windows.
int writeWindowTable(const std::string& table, const std::vector<Listed>& windows, bool children) {
  std::vector<ResultRow> rows;
  for (const Listed& l : windows) {
    RECT rc{};
    GetWindowRect(l.window, &rc);
    char position[32], size[32];
    std::snprintf(position, sizeof position, "(%d,%d)", int(rc.left), int(rc.top));
    std::snprintf(size, sizeof size, "(%d,%d)", int(rc.right - rc.left + 1), int(rc.bottom - rc.top + 1));
    rows.push_back({l.title.substr(0, 64), className(l.window).substr(0, children ? 63 : 64), position, size,
                    handleText(l.window), std::to_string(windowLong(l.window, GWL_ID)),
                    handleText(GetParent(l.window)), std::to_string(windowLong(l.window, GWLP_HINSTANCE))});
  }
  return writeResultTable(table,
                          {{resultFieldName(27197), 'A', 64},
                           {resultFieldName(27198), 'A', children ? 63 : 64},
                           {resultFieldName(27199), 'A', 12},
                           {resultFieldName(27200), 'A', 12},
                           {resultFieldName(27201), 'I'},
                           {resultFieldName(27202), 'I'},
                           {resultFieldName(27203), 'I'},
                           {resultFieldName(27204), 'I'}},
                          0, rows);
}
// EnumWindowNames(tableName) and EnumDesktopWindowNames(tableName).
template <Scope S>
int windowTable(int, A a, D* r) {
  setLogical(r, false);
  const std::string table = textArg(a[0]);
  return answerCode(r, writeWindowTable(table, listedWindows(S, "", true), S != Scope::TopLevel));
}
// MSWindow's EnumWindowNames(tableName): the document windows below the value's window.
int windowTableBelow(int, A a, D* r) {
  HWND w = needWindow(a[0]);
  setLogical(r, false);
  const std::string table = textArg(a[1]);
  return answerCode(r, writeWindowTable(table, listedWindows(Scope::Below, "", true, w), true));
}

// The class-name filter: given, not blank and readable as text.
std::string filterArg(A a, int index, int count) {
  if (index >= count) return "";
  D* v = kelResolveOperand(a[index]);
  if (!kelIsAssigned(v) || kelIsBlank(v)) return "";
  return textArg(v);
}
template <int Count, Scope S = Scope::TopLevel>
int windowNames(int, A a, D*) {
  D* arr = kelResolveOperand(a[0]);
  if (arr->classId != kelClassArray) raise(34818);
  kelArrayClearElements(arr);
  for (const Listed& l : listedWindows(S, filterArg(a, 1, Count), false)) {
    Temp t(kelInitString);
    kelAssignString(t.v(), l.title.c_str());
    kelArrayAddLast(arr, t.v());
  }
  return 1;
}
template <int Count, Scope S = Scope::TopLevel>
int windowHandles(int, A a, D*) {
  Properties p{dynArg(a[0])};
  kelDynEmpty(p.dyn);
  for (const Listed& l : listedWindows(S, filterArg(a, 1, Count), true)) {
    Temp n(kelInitLongInt);
    kelAssignLong(n.v(), std::int32_t(reinterpret_cast<std::intptr_t>(l.window)));
    Temp key(kelInitString);
    kelAssign(key.v(), n.v(), 0);
    p.text(kelTextOf(key.v()), l.title);
  }
  return 1;
}
// MSWindow's enumProperties(tableName): a row per entry of the property list of every window
// below the value's window, in the list's order.
int propertyTable(int, A a, D*) {
  HWND w = needWindow(a[0]);
  std::string table;
  if (!tryTextArg(a[1], &table) || table.size() > 260) return 1;
  std::vector<HWND> all;
  EnumChildWindows(w, collect, reinterpret_cast<LPARAM>(&all));
  std::vector<ResultRow> rows;
  Temp list(kelInitDynArray), it(kelInitDynIterator), text(kelInitString);
  for (HWND child : all) {
    propertiesOf(child, list.v());
    kelDynIteratorAttach(it.v(), list.v());
    const char* key = nullptr;
    D* value = nullptr;
    while (kelDynIteratorNext(it.v(), &key, &value)) {
      kelAssign(text.v(), value, 0);
      rows.push_back({handleText(child), std::to_string(windowLong(child, GWL_ID)), std::string(key).substr(0, 32),
                      std::string(kelTextOf(text.v())).substr(0, 255)});
    }
  }
  const ResultIndex byChildId{"ChildId", {2}};
  const int rc = writeResultTable(
      table,
      {{resultFieldName(27201), 'I'}, {resultFieldName(27202), 'I'}, {resultFieldName(27215), 'A', 32},
       {resultFieldName(27219), 'A', 255}},
      3, rows, nullptr, &byChildId);
  if (rc)
    if (const kelInterpreterHooks* h = keldb::kelInterpreter()) h->failOrTrap();
  return 1;
}

int getWindowProperties(int, A a, D*) {
  HWND w = reinterpret_cast<HWND>(std::intptr_t(longArg(a[0])));
  if (!w || !IsWindow(w)) raise(34995);
  propertiesOf(w, dynArg(a[1]));
  return 1;
}

// ---- the value -----------------------------------------------------------------------------

void destructor(D* v, int flags) {
  static_cast<kelWindow*>(v)->handle = 0;
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
void clearWindow(D* v) { static_cast<kelWindow*>(v)->handle = 0; }
kelDatum* refuseCopy(D*, void*) { kelValueInternalError(34818, "kelwin", __LINE__); }
int refuseProperty(D*, std::int32_t, D*) { kelValueInternalError(34818, "kelwin", __LINE__); }
int classIdOf(D*) { return kelClassMSWindow; }
int sizeOf(D*) { return int(sizeof(kelWindow)); }
const kelClassDescription kDesc{kelClassMSWindow, "MSWindow"};
const kelClassDescription* descOf(D*) { return &kDesc; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearWindow), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty)});
  return t;
}();

void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<D*>(storage), &kTable, kelClassMSWindow, kelFlagFixedClass, sizeof(kelWindow));
  return storage;
}
const kelConstructorHooks<kelClassMSWindow, sizeof(kelWindow), &construct> gInstaller;

constexpr std::uint8_t W = kelClassMSWindow;
const kelRoutineBinding kBindings[] = {
    {W, 0, "windowHandle", windowHandle},
    {W, 1, "attach", attachFocus},
    {W, 2, "attach", attachOther},
    {W, 3, "attach", attachChild},
    {W, 4, "attach", attachTitle},
    {W, 5, "attach", attachHandle},
    {W, 6, "setPosition", setPosition},
    {W, 7, "getPosition", getPosition},
    {W, 8, "setTitle", setTitle},
    {W, 9, "getTitle", getTitle},
    {W, 10, "setText", setTitle},
    {W, 11, "getText", getTitle},
    {W, 12, "isIconic", isIconicM},
    {W, 13, "isMaximized", isMaximized},
    {W, 14, "isMinimized", isIconicM},
    {W, 15, "isVisible", isVisible},
    {W, 16, "minimize", showAs<SW_MINIMIZE>},
    {W, 17, "maximize", showAs<SW_SHOWMAXIMIZED>},
    {W, 18, "show", showAs<SW_SHOWNORMAL>},
    {W, 19, "hide", showAs<SW_HIDE>},
    {W, 20, "bringToTop", bringToTop},
    {W, 21, "enumProperties", enumProperties},
    {W, 22, "enumProperties", propertyTable},
    {W, 23, "EnumWindowNames", windowTableBelow},
    {W, 24, "bnInfo", kindInfo<buttonProperties>},
    {W, 25, "cbInfo", kindInfo<comboProperties>},
};

// ---- The web browser ----------------------------------------------------------------------

// Hands a hyperlink on: to the desktop, which opens it in the user's browser, or to the browser
// command given, started with the address as its one argument (never through a shell). A plain
// e-mail address gets "mailto:". An address that begins with '-' would be read as an option of
// the program and is refused. True when the link was handed on.
constexpr UINT kMsgOpenHyperlink = WM_LAUNCHBROWSER;  // the desktop's: opens the address it is given
bool StartBrowser(const std::string& url, const std::string* browser, int) {
  if (url.empty() || url[0] == '-') return false;
  std::string address = url;
  if (address.find('@') != std::string::npos && address.find(':') == std::string::npos) address = "mailto:" + address;
  if (!browser) {
    APInfo* app = AppGetInfo();
    HWND desktop = app ? app->hwndDesktop : nullptr;
    return desktop && SendMessageA(desktop, kMsgOpenHyperlink, 0, reinterpret_cast<LPARAM>(address.c_str())) != 0;
  }
  if (browser->empty()) return false;
  // A bare program name is looked up on the search path, a path is the host's form of it.
  std::string program = *browser;
  const bool bare = program.find_first_of("\\/:") == std::string::npos;
  if (!bare && !vrplat::HostPathOf(browser->c_str(), program)) return false;
  // The browser runs on; it is reaped when it ends, without holding up the script.
  return vrplat::SpawnReaped({program, address}, bare) != 0;
}

template <int N>
int startWebBrowser(int, A a, D* r) {
  setLogical(r, false);
  std::string url, browser;
  if (!tryTextArg(a[0], &url)) raiseParameter("System", "StartWebBrowser", "URL", 27431);
  if (N > 1 && !tryTextArg(a[1], &browser)) raiseParameter("System", "StartWebBrowser", "browserName", 27431);
  return setLogical(r, StartBrowser(url, N > 1 ? &browser : nullptr, 1));
}

constexpr std::uint8_t Sys = kelClassSystem;
const kelRoutineBinding kListBindings[] = {
    {Sys, 121, "EnumWindowNames", windowTable<Scope::TopLevel>},
    {Sys, 122, "EnumWindowNames", windowNames<1>},
    {Sys, 123, "EnumWindowNames", windowNames<2>},
    {Sys, 124, "EnumDesktopWindowNames", windowTable<Scope::Desktop>},
    {Sys, 125, "EnumDesktopWindowNames", windowNames<1, Scope::Desktop>},
    {Sys, 126, "EnumDesktopWindowNames", windowNames<2, Scope::Desktop>},
    {Sys, 129, "EnumWindowHandles", windowHandles<1>},
    {Sys, 130, "EnumWindowHandles", windowHandles<2>},
    {Sys, 131, "EnumDesktopWindowHandles", windowHandles<1, Scope::Desktop>},
    {Sys, 132, "EnumDesktopWindowHandles", windowHandles<2, Scope::Desktop>},
    {Sys, 133, "getWindowProperties", getWindowProperties},
    {Sys, 228, "StartWebBrowser", startWebBrowser<1>},
    {Sys, 229, "StartWebBrowser", startWebBrowser<2>},
};

std::vector<kelRoutineBinding> allWindowBindings() {
  std::vector<kelRoutineBinding> v(std::begin(kBindings), std::end(kBindings));
  v.insert(v.end(), std::begin(kListBindings), std::end(kListBindings));
  return v;
}

}  // namespace krmswindow

const kelRoutineBinding* kelWindowBindings(int* count) {
  static const std::vector<kelRoutineBinding> all = krmswindow::allWindowBindings();
  *count = int(all.size());
  return all.data();
}

}  // namespace kelsys
