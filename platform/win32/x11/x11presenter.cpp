// The X11 presenter: one X window for each top-level window of ours, at the same place and
// size, showing the window's surface (frame included); the X windows' input goes back in
// through the input path as a person's mouse and keyboard would.
//
// Under a window manager the X windows ask for no decorations of its own (the surface has our
// frame and caption) and keep their place when the manager frames them (static gravity), and a
// minimised window is iconified, so that the manager's task list brings it back. Without a
// window manager a minimised window shows as a small icon window of ours at the bottom of the
// screen; a click on it restores the window.
//
// The presenter also joins our clipboard to the display's CLIPBOARD selection: while our
// clipboard holds text, an unmapped window of ours owns the selection and answers other
// programs' requests with that text; when another program owns it, its text is fetched when
// our clipboard is opened (see the window manager's clipboard).
//
// All X traffic happens under one lock. Events are read under it and turned into actions for
// the thread that owns the window; the actions run after the lock is released, because they
// call window procedures (which may in turn look at their message queue).
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "vrplat/presenter.h"
#include "x11keys.h"
#include "win32/sysinfo.h"
#include "win32/textconv.h"
#include "win32/uiinput.h"
#include "win32/user.h"

namespace {

using vrplat::presenter::TopLevel;

constexpr int kWheelDelta = 120;  // one notch of the wheel in WM_MOUSEWHEEL

struct Presented {
  HWND handle = nullptr;
  ::Window xid = 0;
  DWORD thread = 0;
  RECT rect{};  // where the X window is (as we last asked for or were told)
  bool mapped = false;
  bool iconic = false;  // minimised: iconified by the manager, or shown as our icon window
  int unmapsAsked = 0;  // unmaps we asked for whose UnmapNotify is still due
  ::Window icon = 0;    // the icon window of a minimised window without a window manager
  bool overrideRedirect = false;
  bool takesNoFocus = false;  // a tool window: a window manager gives it no input focus
  ::Window transientFor = 0;  // the X window of the owner it stands over, as last given
  std::string title;
  bool titleSet = false;
  std::vector<uint32_t> shown;  // what the X window shows
  int width = 0;
  int height = 0;
  std::vector<RECT> requested;  // geometries we asked for whose ConfigureNotify is still due
};

// What an event asks of a window's thread.
struct Action {
  enum Kind { Move, Button, Wheel, Key, Chars, Close, Configure, Activate, Deactivate, Restore, Minimize } kind;
  HWND window = nullptr;
  DWORD thread = 0;
  int x = 0, y = 0;  // screen point
  int button = 0;
  bool down = false;
  UINT vk = 0;
  std::string text;
  RECT rect{};
};

// A display client's question whether the program is idle (a ClientMessage of type
// _VANDREL_IDLE to one of our windows, its number in l[0] and the window to answer at in l[1]):
// answered with the same message at that window once the thread of the window asked has taken
// every event read before it, emptied its queue and done its paints.
struct IdleQuestion {
  ::Window answerTo = 0;
  long number = 0;
  DWORD thread = 0;
};

constexpr std::size_t kMostIdleQuestions = 64;

struct Connection {
  std::mutex mutex;
  Display* display = nullptr;
  bool broken = false;  // the connection failed: nothing more is sent
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  bool directPixels = false;  // the visual takes 0x00RRGGBB as it is
  Atom wmProtocols = 0, wmDeleteWindow = 0, netWmName = 0, utf8String = 0, windowHandle = 0, motifHints = 0;
  bool managed = false;  // a window manager runs on the screen
  std::vector<Presented> windows;
  std::vector<::Window> stacking;  // the mapped X windows, top first, as last restacked
  std::vector<Action> pending;     // actions for threads that have not synchronised yet
  Atom idle = 0;                   // _VANDREL_IDLE
  std::vector<IdleQuestion> idleQuestions;
  // The display's clipboard.
  ::Window selection = 0;  // the unmapped window that owns CLIPBOARD for us and receives its transfers
  Atom clipboard = 0, targets = 0, text = 0, textPlain = 0, incr = 0, transfer = 0;
  bool ownsClipboard = false;
  std::vector<XSelectionRequestEvent> requests;  // answered after the lock is let go
  std::chrono::steady_clock::time_point ownerAsked{};
  bool foreignOwner = false;  // as last asked, within kOwnerCacheTime
};

// How long an answer of whether another program holds the clipboard is taken as still true
// (the menus ask on every idle moment), and how long a transfer from it may take.
constexpr auto kOwnerCacheTime = std::chrono::milliseconds(250);
constexpr auto kTransferTime = std::chrono::milliseconds(2000);

Connection& X() {
  static Connection* connection = new Connection;  // lives as long as the process
  return *connection;
}

// A failing request (a window that the server has destroyed already, a restack across a
// window manager's frames) is not worth ending the program for.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

int NoteBrokenConnection(Display*) {
  X().broken = true;
  return 0;
}

void NoteBrokenExit(Display*, void*) { X().broken = true; }

bool redirectRefused = false;
int NoteRedirectRefused(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) redirectRefused = true;
  return 0;
}

// Whether a window manager runs: it holds the root's substructure redirection, which the
// server then refuses to anyone else. When nobody holds it, taking it for a moment tells so.
bool WindowManagerRuns(Display* display, ::Window root) {
  redirectRefused = false;
  XErrorHandler previous = XSetErrorHandler(NoteRedirectRefused);
  XSelectInput(display, root, SubstructureRedirectMask);
  XSync(display, False);
  bool refused = redirectRefused;
  if (!refused) {
    XSelectInput(display, root, NoEventMask);
    XSync(display, False);
  }
  XSetErrorHandler(previous);
  return refused;
}

bool MasksAreRgb(const Visual* visual) {
  return visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

int Width(const RECT& r) { return std::max<int>(1, r.right - r.left); }
int Height(const RECT& r) { return std::max<int>(1, r.bottom - r.top); }
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Popups without a caption (menus, drop-down lists, tooltips) are placed by us alone.
bool IsOverrideRedirect(const TopLevel& top) {
  return (top.style & WS_POPUP) != 0 && (top.style & WS_CAPTION) != WS_CAPTION;
}

Presented* FindByHandle(Connection& c, HWND handle) {
  for (Presented& p : c.windows) {
    if (p.handle == handle) return &p;
  }
  return nullptr;
}

Presented* FindByXid(Connection& c, ::Window xid) {
  for (Presented& p : c.windows) {
    if (p.xid == xid) return &p;
  }
  return nullptr;
}

Presented* FindByIcon(Connection& c, ::Window xid) {
  for (Presented& p : c.windows) {
    if (p.icon != 0 && p.icon == xid) return &p;
  }
  return nullptr;
}

// The icon windows: in a row along the bottom of the screen, as big as a minimised window.
constexpr int kIconWidth = 160, kIconHeight = 24, kIconGap = 4;

void DrawIcon(Connection& c, const Presented& p) {
  GC gc = DefaultGC(c.display, c.screen);
  XSetForeground(c.display, gc, WhitePixel(c.display, c.screen));
  XFillRectangle(c.display, p.icon, gc, 0, 0, kIconWidth, kIconHeight);
  XSetForeground(c.display, gc, BlackPixel(c.display, c.screen));
  XDrawRectangle(c.display, p.icon, gc, 0, 0, kIconWidth - 1, kIconHeight - 1);
  std::string latin;
  for (char16_t ch : vrplat::Utf8ToUtf16(p.title.c_str())) latin.push_back(ch < 0x100 ? static_cast<char>(ch) : '?');
  XDrawString(c.display, p.icon, gc, 6, kIconHeight - 8, latin.data(), static_cast<int>(latin.size()));
}

void ShowIcon(Connection& c, Presented& p) {
  if (p.icon != 0) return;
  int used = 0;
  for (const Presented& other : c.windows) {
    if (other.icon != 0) ++used;
  }
  int x = kIconGap + used * (kIconWidth + kIconGap);
  int y = DisplayHeight(c.display, c.screen) - kIconHeight - kIconGap;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(c.display, c.screen);
  attributes.event_mask = ExposureMask | ButtonPressMask;
  p.icon = XCreateWindow(c.display, c.root, x, y, kIconWidth, kIconHeight, 0, c.depth, InputOutput, c.visual,
                         CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(c.display, p.icon);
  DrawIcon(c, p);
}

void HideIcon(Connection& c, Presented& p) {
  if (p.icon == 0) return;
  XDestroyWindow(c.display, p.icon);
  p.icon = 0;
}

// Sends rows first..last of what the window shows.
void PutRows(Connection& c, Presented& p, int first, int last) {
  if (p.width <= 0 || p.height <= 0 || first > last) return;
  first = std::max(first, 0);
  last = std::min(last, p.height - 1);
  if (first > last) return;
  int rows = last - first + 1;
  uint32_t* start = p.shown.data() + static_cast<size_t>(first) * p.width;
  std::vector<uint32_t> converted;
  XImage* image = nullptr;
  if (c.directPixels) {
    image =
        XCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0, reinterpret_cast<char*>(start),
                     static_cast<unsigned>(p.width), static_cast<unsigned>(rows), 32, p.width * 4);
    if (image != nullptr && image->bits_per_pixel != 32) {
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
      c.directPixels = false;
    }
    if (image != nullptr) image->byte_order = LSBFirst;  // our pixels are in host (little-endian) order
  }
  if (image == nullptr) {
    // Any other visual: let Xlib place each pixel by the visual's masks.
    image = XCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(p.width), static_cast<unsigned>(rows), 32, 0);
    if (image == nullptr) return;
    converted.resize(static_cast<size_t>(image->bytes_per_line) * rows / 4 + 1);
    image->data = reinterpret_cast<char*>(converted.data());
    auto scale = [](unsigned long mask, uint32_t value) -> unsigned long {
      if (mask == 0) return 0;
      int shift = 0;
      while (!((mask >> shift) & 1)) ++shift;
      unsigned long bits = mask >> shift;
      return ((static_cast<unsigned long>(value) * bits + 127) / 255) << shift;
    };
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < p.width; ++x) {
        uint32_t v = start[static_cast<size_t>(y) * p.width + x];
        unsigned long pixel = scale(c.visual->red_mask, (v >> 16) & 0xFF) |
                              scale(c.visual->green_mask, (v >> 8) & 0xFF) | scale(c.visual->blue_mask, v & 0xFF);
        XPutPixel(image, x, y, pixel);
      }
    }
  }
  GC gc = DefaultGC(c.display, c.screen);
  XPutImage(c.display, p.xid, gc, image, 0, 0, 0, first, static_cast<unsigned>(p.width), static_cast<unsigned>(rows));
  image->data = nullptr;  // the pixels are ours
  XDestroyImage(image);
}

void SetTitle(Connection& c, Presented& p, const std::string& utf8) {
  XChangeProperty(c.display, p.xid, c.netWmName, c.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  // The old property in Latin-1 for window managers that know no better.
  std::string latin;
  for (char16_t ch : vrplat::Utf8ToUtf16(utf8.c_str())) latin.push_back(ch < 0x100 ? static_cast<char>(ch) : '?');
  XStoreName(c.display, p.xid, latin.c_str());
  p.title = utf8;
  p.titleSet = true;
}

// The window manager's hints of a window: its initial state and, for a tool window (a floating
// toolbar or palette, which never takes the activation from the window it serves), no input
// focus, so that a manager that focuses windows as they are mapped leaves the focus where it was.
void SetHints(Connection& c, const Presented& p, int state) {
  XWMHints* wm = XAllocWMHints();
  if (wm == nullptr) return;
  wm->flags = InputHint;
  wm->input = p.takesNoFocus ? False : True;
  if (state >= 0) {
    wm->flags |= StateHint;
    wm->initial_state = state;
  }
  XSetWMHints(c.display, p.xid, wm);
  XFree(wm);
}

// The window stands over the nearest of its owners that is shown on the display (an owner
// hidden or not yet shown hands the hint on to its own owner); it is given again once that one
// is shown, or when the owner changes.
void SetTransient(Connection& c, Presented& p, const TopLevel& top) {
  const Presented* over = nullptr;
  for (HWND owner = top.owner; owner != nullptr && over == nullptr; owner = GetWindow(owner, GW_OWNER))
    over = FindByHandle(c, owner);
  const ::Window to = over != nullptr ? over->xid : 0;
  if (to == p.transientFor) return;
  if (to != 0)
    XSetTransientForHint(c.display, p.xid, to);
  else
    XDeleteProperty(c.display, p.xid, XA_WM_TRANSIENT_FOR);
  p.transientFor = to;
}

void Create(Connection& c, Presented& p, const TopLevel& top) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(c.display, c.screen);
  attributes.override_redirect = p.overrideRedirect ? True : False;
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | StructureNotifyMask | FocusChangeMask;
  p.xid = XCreateWindow(c.display, c.root, top.rect.left, top.rect.top, static_cast<unsigned>(Width(top.rect)),
                        static_cast<unsigned>(Height(top.rect)), 0, c.depth, InputOutput, c.visual,
                        CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
  p.rect = top.rect;
  XSizeHints* hints = XAllocSizeHints();
  if (hints != nullptr) {
    // Static gravity: a window manager that frames the window keeps the window itself where
    // we put it, so the place it reports is the place we asked for.
    hints->flags = USPosition | USSize | PWinGravity;
    hints->win_gravity = StaticGravity;
    hints->x = top.rect.left;
    hints->y = top.rect.top;
    hints->width = Width(top.rect);
    hints->height = Height(top.rect);
    XSetWMNormalHints(c.display, p.xid, hints);
    XFree(hints);
  }
  XSetWMProtocols(c.display, p.xid, &c.wmDeleteWindow, 1);
  p.takesNoFocus = (top.exStyle & WS_EX_TOOLWINDOW) != 0;
  SetHints(c, p, -1);
  if (!p.overrideRedirect) {
    // The surface has our own frame and caption: no decorations of the window manager's.
    long motif[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
    XChangeProperty(c.display, p.xid, c.motifHints, c.motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
  }
  XClassHint classHint{};
  char name[] = "vandrel";
  char className[] = "Vandrel";
  classHint.res_name = name;
  classHint.res_class = className;
  XSetClassHint(c.display, p.xid, &classHint);
  // Our handle on the X window, for whoever looks for the X window of one of ours.
  unsigned long handle = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(top.handle));
  XChangeProperty(c.display, p.xid, c.windowHandle, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&handle), 1);
  SetTransient(c, p, top);
}

// The child of the root that holds a window of ours: the manager's frame when it framed it.
::Window RootChildHolding(Connection& c, ::Window xid) {
  for (::Window at = xid; at != 0;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(c.display, at, &root, &parent, &children, &count)) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return at;
    at = parent;
  }
  return 0;
}

// The server raises a window placed by us at once, a managed one only through the manager,
// which stacks its frames as it sees fit among what it does not manage (below its own bar, say),
// and may do so again at any time: a window placed by us that ours has under a managed one (the
// welcome box under a start-up message box) is put under the root window that holds that one,
// whenever the display no longer has it there. `order` is top first.
void KeepPlacedUnderManaged(Connection& c, const std::vector<::Window>& order) {
  std::vector<::Window> stack;  // the root's children, bottom first, once asked for
  bool asked = false;
  auto level = [&](::Window w) {
    auto at = std::find(stack.begin(), stack.end(), w);
    return at == stack.end() ? -1 : static_cast<int>(at - stack.begin());
  };
  for (std::size_t i = 1; i < order.size(); ++i) {
    const Presented* placed = FindByXid(c, order[i]);
    if (placed == nullptr || !placed->overrideRedirect) continue;
    const Presented* above = nullptr;
    for (std::size_t j = i; j-- > 0 && above == nullptr;) {
      const Presented* q = FindByXid(c, order[j]);
      if (q != nullptr && !q->overrideRedirect) above = q;
    }
    if (above == nullptr) continue;
    const ::Window holder = RootChildHolding(c, above->xid);
    if (holder == 0) continue;
    if (!asked) {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(c.display, c.root, &root, &parent, &children, &count) && children != nullptr)
        stack.assign(children, children + count);
      if (children != nullptr) XFree(children);
      asked = true;
    }
    if (level(holder) > level(placed->xid)) continue;
    XWindowChanges changes{};
    changes.sibling = holder;
    changes.stack_mode = Below;
    XConfigureWindow(c.display, placed->xid, CWSibling | CWStackMode, &changes);
    asked = false;  // the stacking has changed
  }
}

// Brings the X windows of the calling thread in line with its top-level windows.
void Reconcile(Connection& c, DWORD thread) {
  std::vector<TopLevel> tops = vrplat::presenter::TopLevelWindows();
  // Windows that are gone take their X windows with them.
  for (auto it = c.windows.begin(); it != c.windows.end();) {
    bool alive = it->thread != thread ||
                 std::any_of(tops.begin(), tops.end(), [&](const TopLevel& t) { return t.handle == it->handle; });
    if (alive) {
      ++it;
      continue;
    }
    if (it->icon != 0) XDestroyWindow(c.display, it->icon);
    XDestroyWindow(c.display, it->xid);
    it = c.windows.erase(it);
  }
  // Owners before the windows they own (so that the transient hint finds them): bottom up.
  for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
    Presented* p = FindByHandle(c, top->handle);
    if (p == nullptr) {
      if (!top->shown && !top->minimized) continue;  // made when first shown
      Presented fresh;
      fresh.handle = top->handle;
      fresh.thread = thread;
      fresh.overrideRedirect = IsOverrideRedirect(*top);
      c.windows.push_back(std::move(fresh));
      p = &c.windows.back();
      Create(c, *p, *top);
    }
    SetTransient(c, *p, *top);
    if (!SameRect(p->rect, top->rect)) {
      XMoveResizeWindow(c.display, p->xid, top->rect.left, top->rect.top, static_cast<unsigned>(Width(top->rect)),
                        static_cast<unsigned>(Height(top->rect)));
      p->requested.push_back(top->rect);
      if (p->requested.size() > 16) p->requested.erase(p->requested.begin());
      p->rect = top->rect;
    }
    if (!p->overrideRedirect) {
      std::string title = vrplat::presenter::TitleOf(top->handle);
      if (!p->titleSet || title != p->title) SetTitle(c, *p, title);
    }
    int first = 0, last = -1;
    if (top->shown && vrplat::presenter::UpdateSurfaceCopy(top->handle, p->shown, p->width, p->height, first, last)) {
      PutRows(c, *p, first, last);
    }
    if (top->minimized && !p->iconic) {
      p->iconic = true;
      if (c.managed) {
        if (p->mapped) {
          XIconifyWindow(c.display, p->xid, c.screen);
        } else {
          SetHints(c, *p, IconicState);
          XMapWindow(c.display, p->xid);
        }
      } else {
        if (p->mapped) {
          XUnmapWindow(c.display, p->xid);
          ++p->unmapsAsked;
        }
        ShowIcon(c, *p);
      }
      p->mapped = false;
    } else if (!top->minimized && p->iconic) {
      p->iconic = false;
      HideIcon(c, *p);
      if (c.managed) {
        SetHints(c, *p, NormalState);
      }
    }
    if (!p->iconic && top->shown != p->mapped) {
      if (top->shown) {
        XMapRaised(c.display, p->xid);
        PutRows(c, *p, 0, p->height - 1);
      } else {
        XUnmapWindow(c.display, p->xid);
        ++p->unmapsAsked;
      }
      p->mapped = top->shown;
    }
  }
  // The X stacking follows ours.
  std::vector<::Window> order;
  for (const TopLevel& top : tops) {
    Presented* p = FindByHandle(c, top.handle);
    if (p != nullptr && p->mapped) order.push_back(p->xid);
  }
  if (order != c.stacking) {
    if (c.managed) {
      // A manager's frames hold the windows and a restack of framed windows asks it nothing it
      // keeps: each window is raised in turn from the bottom, so an owned window (a message
      // box over its dialog) ends above its owner.
      for (auto w = order.rbegin(); w != order.rend(); ++w) XRaiseWindow(c.display, *w);
    } else if (order.size() > 1) {
      XRestackWindows(c.display, order.data(), static_cast<int>(order.size()));
    }
    c.stacking = order;
  }
  if (c.managed) KeepPlacedUnderManaged(c, order);
}

Action ActionFor(const Presented& p, Action::Kind kind) {
  Action a{};
  a.kind = kind;
  a.window = p.handle;
  a.thread = p.thread;
  return a;
}

// The window's screen point of an event point.
void At(Action& a, const Presented& p, int x, int y) {
  a.x = p.rect.left + x;
  a.y = p.rect.top + y;
}

void QueueKey(Connection& c, Presented& p, XKeyEvent& event, std::vector<Action>& out) {
  bool down = event.type == KeyPress;
  KeySym plain = XLookupKeysym(&event, 0);
  KeySym shifted = XLookupKeysym(&event, 1);
  UINT vk = vrx11::VirtualKeyOf(plain, shifted, (event.state & Mod2Mask) != 0);
  if (vk != 0) {
    Action a = ActionFor(p, Action::Key);
    a.vk = vk;
    a.down = down;
    out.push_back(a);
    return;
  }
  if (!down) return;
  // A key without a virtual key of the US layout: its character alone.
  KeySym symbol = 0;
  char buffer[16];
  XLookupString(&event, buffer, sizeof buffer, &symbol, nullptr);
  int ansi = vrx11::AnsiCharOf(symbol);
  if (ansi <= 0 && !vrx11::NamesCharacter(symbol)) return;
  // A character the system's code page lacks comes as no text: the key is refused audibly.
  Action a = ActionFor(p, Action::Chars);
  if (ansi <= 0) {
    out.push_back(a);
    return;
  }
  a.text = std::string(1, static_cast<char>(ansi));
  out.push_back(a);
}

// Whether the input focus is on a window of another program (or of the window manager), not on
// one of ours nor on nobody's.
bool FocusIsElsewhere(Connection& c) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(c.display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == c.root) return false;
  {
    // A manager's frame round one of ours.
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool frames = false;
    if (XQueryTree(c.display, focus, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !frames; ++i) frames = FindByXid(c, children[i]) != nullptr;
    }
    if (children != nullptr) XFree(children);
    if (frames) return false;
  }
  for (::Window at = focus; at != 0 && at != c.root;) {
    if (FindByXid(c, at) != nullptr || FindByIcon(c, at) != nullptr || at == c.selection) return false;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(c.display, at, &root, &parent, &children, &count)) return false;
    if (children != nullptr) XFree(children);
    at = parent;
  }
  return true;
}

// Reads every event there is and turns it into actions.
void ReadEvents(Connection& c, std::vector<Action>& out) {
  while (!c.broken && XPending(c.display) > 0) {
    XEvent event;
    XNextEvent(c.display, &event);
    if (c.broken) break;
    // Another keyboard layout (or a key given new symbols): keys are read in it from now on.
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (c.selection != 0 && event.xany.window == c.selection) {
      if (event.type == SelectionRequest) c.requests.push_back(event.xselectionrequest);
      if (event.type == SelectionClear && event.xselectionclear.selection == c.clipboard) c.ownsClipboard = false;
      continue;
    }
    if (Presented* iconOf = FindByIcon(c, event.xany.window)) {
      if (event.type == Expose && event.xexpose.count == 0) DrawIcon(c, *iconOf);
      if (event.type == ButtonPress) out.push_back(ActionFor(*iconOf, Action::Restore));
      continue;
    }
    Presented* p = FindByXid(c, event.xany.window);
    if (p == nullptr) continue;
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) PutRows(c, *p, 0, p->height - 1);
        break;
      case MotionNotify: {
        Action a = ActionFor(*p, Action::Move);
        At(a, *p, event.xmotion.x, event.xmotion.y);
        // Only the newest of a run of moves matters.
        if (!out.empty() && out.back().kind == Action::Move && out.back().window == a.window)
          out.back() = a;
        else
          out.push_back(a);
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        bool down = event.type == ButtonPress;
        unsigned int b = event.xbutton.button;
        if (b == Button4 || b == Button5) {
          if (!down) break;
          Action a = ActionFor(*p, Action::Wheel);
          At(a, *p, event.xbutton.x, event.xbutton.y);
          a.button = b == Button4 ? kWheelDelta : -kWheelDelta;
          out.push_back(a);
          break;
        }
        if (b < Button1 || b > Button3) break;
        Action a = ActionFor(*p, Action::Button);
        At(a, *p, event.xbutton.x, event.xbutton.y);
        a.button = b == Button1   ? vrplat::ui::kLeftButton
                   : b == Button2 ? vrplat::ui::kMiddleButton
                                  : vrplat::ui::kRightButton;
        a.down = down;
        out.push_back(a);
        break;
      }
      case KeyPress:
      case KeyRelease: QueueKey(c, *p, event.xkey, out); break;
      case ClientMessage:
        if (event.xclient.message_type == c.wmProtocols && event.xclient.format == 32 &&
            static_cast<Atom>(event.xclient.data.l[0]) == c.wmDeleteWindow) {
          out.push_back(ActionFor(*p, Action::Close));
        }
        if (event.xclient.message_type == c.idle && event.xclient.format == 32 && event.xclient.data.l[1] != 0) {
          // A client that asks and asks while the thread is busy keeps only its latest questions.
          if (c.idleQuestions.size() >= kMostIdleQuestions) c.idleQuestions.erase(c.idleQuestions.begin());
          c.idleQuestions.push_back(
              IdleQuestion{static_cast<::Window>(event.xclient.data.l[1]), event.xclient.data.l[0], p->thread});
        }
        break;
      case ConfigureNotify: {
        int x = event.xconfigure.x, y = event.xconfigure.y;
        if (!event.xconfigure.send_event) {
          // A real event is relative to the parent (a window manager's frame, perhaps).
          ::Window child;
          if (!XTranslateCoordinates(c.display, p->xid, c.root, 0, 0, &x, &y, &child)) break;
          // The place read now may already be that of a later change, whose event the
          // server sent before its answer: then this event's size is stale and the later
          // event tells the whole story.
          XEvent later;
          if (XCheckTypedWindowEvent(c.display, p->xid, ConfigureNotify, &later)) {
            XPutBackEvent(c.display, &later);
            break;
          }
        }
        RECT now{x, y, x + event.xconfigure.width, y + event.xconfigure.height};
        // The echo of a change we asked for is no news.
        auto echo =
            std::find_if(p->requested.begin(), p->requested.end(), [&](const RECT& r) { return SameRect(r, now); });
        if (echo != p->requested.end()) {
          p->requested.erase(p->requested.begin(), echo + 1);
          break;
        }
        if (SameRect(now, p->rect)) break;
        p->rect = now;
        Action a = ActionFor(*p, Action::Configure);
        a.rect = now;
        out.push_back(a);
        break;
      }
      case ReparentNotify:
        // Framed by a window manager that started after us.
        if (event.xreparent.parent != c.root) c.managed = true;
        break;
      case MapNotify:
        // The manager shows an iconified window again (from its task list): restore ours.
        if (p->iconic && c.managed) {
          p->iconic = false;
          p->mapped = true;
          out.push_back(ActionFor(*p, Action::Restore));
        }
        break;
      case UnmapNotify:
        if (p->unmapsAsked > 0) {
          --p->unmapsAsked;
        } else if (c.managed && p->mapped && !p->iconic) {
          // The manager iconified the window on its own: minimise ours.
          p->mapped = false;
          p->iconic = true;
          out.push_back(ActionFor(*p, Action::Minimize));
        }
        break;
      case FocusIn:
        if (!p->overrideRedirect && !p->takesNoFocus && event.xfocus.mode == NotifyNormal)
          out.push_back(ActionFor(*p, Action::Activate));
        break;
      case FocusOut:
        // The input focus went to another program's window: that program has the activation
        // now, and ours shows inactive until one of ours has the focus again.
        if (event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior &&
            event.xfocus.detail != NotifyPointer && FocusIsElsewhere(c))
          out.push_back(ActionFor(*p, Action::Deactivate));
        break;
      default: break;
    }
  }
}

void Perform(const Action& a) {
  switch (a.kind) {
    case Action::Move: vrplat::ui::MouseMove(a.x, a.y); break;
    case Action::Button: vrplat::ui::MouseButton(a.x, a.y, a.button, a.down); break;
    case Action::Wheel: vrplat::presenter::Wheel(a.x, a.y, a.button); break;
    case Action::Key: vrplat::ui::Key(a.vk, a.down); break;
    case Action::Chars:
      if (a.text.empty())
        MessageBeep(MB_OK);
      else
        vrplat::ui::Type(a.text.c_str());
      break;
    case Action::Close:
      if (IsWindow(a.window)) vrplat::presenter::CloseRequest(a.window);
      break;
    case Action::Configure:
      if (IsWindow(a.window)) {
        SetWindowPos(a.window, nullptr, a.rect.left, a.rect.top, a.rect.right - a.rect.left, a.rect.bottom - a.rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case Action::Restore:
      if (IsWindow(a.window) && IsIconic(a.window)) vrplat::presenter::RestoreRequest(a.window);
      break;
    case Action::Minimize:
      if (IsWindow(a.window) && !IsIconic(a.window)) vrplat::presenter::MinimizeRequest(a.window);
      break;
    case Action::Activate: {
      if (!IsWindow(a.window)) break;
      // A window disabled under a modal one of its own hands the activation to the topmost
      // enabled window it owns.
      HWND to = a.window;
      if (!IsWindowEnabled(to)) {
        to = nullptr;
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr && to == nullptr;
             w = GetWindow(w, GW_HWNDNEXT)) {
          if (!IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
          for (HWND owner = GetWindow(w, GW_OWNER); owner != nullptr; owner = GetWindow(owner, GW_OWNER)) {
            if (owner == a.window) {
              to = w;
              break;
            }
          }
        }
      }
      if (to != nullptr && GetActiveWindow() != to) SetActiveWindow(to);
      break;
    }
    case Action::Deactivate:
      if (IsWindow(a.window) && GetActiveWindow() == a.window) SetActiveWindow(nullptr);
      break;
  }
}

bool Open(const char* name) {
  Connection& c = X();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (c.display != nullptr && !c.broken) return true;
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    const char* shown = name != nullptr ? name : XDisplayName(nullptr);
    std::fprintf(stderr, "vandrel: cannot open the X display \"%s\"\n", shown != nullptr ? shown : "");
    return false;
  }
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(NoteBrokenConnection);
  XSetIOErrorExitHandler(display, NoteBrokenExit, nullptr);
  c.display = display;
  c.broken = false;
  c.screen = DefaultScreen(display);
  c.root = RootWindow(display, c.screen);
  c.visual = DefaultVisual(display, c.screen);
  c.depth = DefaultDepth(display, c.screen);
  // The screen takes the size of the one it is shown on, when nothing has measured it yet.
  vrplat::presenter::SetScreenSize(DisplayWidth(display, c.screen), DisplayHeight(display, c.screen));
  c.directPixels = c.visual->c_class == TrueColor && c.depth >= 24 && MasksAreRgb(c.visual);
  c.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
  c.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  c.netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  c.utf8String = XInternAtom(display, "UTF8_STRING", False);
  c.windowHandle = XInternAtom(display, "_VANDREL_HWND", False);
  c.motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  c.idle = XInternAtom(display, "_VANDREL_IDLE", False);
  c.managed = WindowManagerRuns(display, c.root);
  c.clipboard = XInternAtom(display, "CLIPBOARD", False);
  c.targets = XInternAtom(display, "TARGETS", False);
  c.text = XInternAtom(display, "TEXT", False);
  c.textPlain = XInternAtom(display, "text/plain;charset=utf-8", False);
  c.incr = XInternAtom(display, "INCR", False);
  c.transfer = XInternAtom(display, "_VANDREL_CLIPBOARD", False);
  c.selection = XCreateSimpleWindow(display, c.root, -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display, c.selection, PropertyChangeMask);
  c.ownsClipboard = false;
  c.foreignOwner = false;
  c.ownerAsked = {};
  c.requests.clear();
  // Held keys repeat as presses without releases between them, as our key messages do.
  XkbSetDetectableAutoRepeat(display, True, nullptr);
  c.windows.clear();
  c.stacking.clear();
  c.pending.clear();
  c.idleQuestions.clear();
  return true;
}

// ---- the display's clipboard ----

// Latin-1 (the STRING target) to and from UTF-8; characters beyond Latin-1 become '?'.
std::string Latin1ToUtf8(const std::string& in) {
  std::string out;
  for (unsigned char ch : in) {
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToLatin1(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    unsigned char ch = static_cast<unsigned char>(in[i]);
    int length = ch < 0x80 ? 1 : (ch >> 5) == 0x6 ? 2 : (ch >> 4) == 0xE ? 3 : (ch >> 3) == 0x1E ? 4 : 1;
    if (length == 2 && i + 1 < in.size() && ch <= 0xC3 && ch >= 0xC2)
      out += static_cast<char>(((ch & 0x1F) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3F));
    else
      out += length == 1 && ch < 0x80 ? static_cast<char>(ch) : '?';
    i += static_cast<size_t>(length);
  }
  return out;
}

// The largest property one request may write: text beyond it is refused rather than sent
// in pieces.
size_t LargestProperty(Display* display) {
  long units = XExtendedMaxRequestSize(display);
  if (units == 0) units = XMaxRequestSize(display);
  return static_cast<size_t>(units) * 4 - 256;
}

// Answers the requests of other programs for our clipboard's text. The text is asked of the
// window manager with the lock let go, since that may run the clipboard owner's rendering.
void AnswerRequests(Connection& c) {
  std::vector<XSelectionRequestEvent> requests;
  {
    std::lock_guard<std::mutex> guard(c.mutex);
    requests.swap(c.requests);
  }
  if (requests.empty()) return;
  std::string utf8;
  const bool hasText = vrplat::presenter::ClipboardText(utf8);
  std::lock_guard<std::mutex> guard(c.mutex);
  if (c.display == nullptr || c.broken) return;
  for (const XSelectionRequestEvent& r : requests) {
    // Old clients name no property: the target is the property then.
    Atom property = r.property != None ? r.property : r.target;
    bool given = false;
    if (r.selection == c.clipboard && hasText && c.ownsClipboard) {
      if (r.target == c.targets) {
        const Atom offered[] = {c.targets, c.utf8String, c.textPlain, c.text, XA_STRING};
        XChangeProperty(c.display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 5);
        given = true;
      } else if (r.target == c.utf8String || r.target == c.textPlain || r.target == c.text || r.target == XA_STRING) {
        const bool latin1 = r.target == XA_STRING;
        const std::string bytes = latin1 ? Utf8ToLatin1(utf8) : utf8;
        if (bytes.size() <= LargestProperty(c.display)) {
          XChangeProperty(c.display, r.requestor, property, latin1 ? XA_STRING : c.utf8String, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
          given = true;
        }
      }
    }
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = c.display;
    notify.xselection.requestor = r.requestor;
    notify.xselection.selection = r.selection;
    notify.xselection.target = r.target;
    notify.xselection.property = given ? property : None;
    notify.xselection.time = r.time;
    XSendEvent(c.display, r.requestor, False, NoEventMask, &notify);
  }
  XFlush(c.display);
}

void ClipboardChanged(bool hasText) {
  Connection& c = X();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (c.display == nullptr || c.broken || c.selection == 0) return;
  if (hasText) {
    XSetSelectionOwner(c.display, c.clipboard, c.selection, CurrentTime);
    c.ownsClipboard = XGetSelectionOwner(c.display, c.clipboard) == c.selection;
  } else if (c.ownsClipboard) {
    XSetSelectionOwner(c.display, c.clipboard, None, CurrentTime);
    c.ownsClipboard = false;
  }
  c.foreignOwner = false;
  c.ownerAsked = std::chrono::steady_clock::now();
  XFlush(c.display);
}

// Waits for an event of a type on our selection window, up to a deadline; other events stay
// queued for the presenter.
bool WaitSelectionEvent(Connection& c, int type, XEvent& event, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (XCheckTypedWindowEvent(c.display, c.selection, type, &event)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || c.broken) return false;
    pollfd fd{ConnectionNumber(c.display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    XEventsQueued(c.display, QueuedAfterReading);
  }
}

// Reads and deletes the transfer property; its type in `type`.
bool TakeProperty(Connection& c, std::string& bytes, Atom& type) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(c.display, c.selection, c.transfer, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success)
    return false;
  bytes.clear();
  if (data != nullptr) {
    if (format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return type != None;
}

// Converts the selection to one target; the text in UTF-8, false when the owner gave none.
bool Fetch(Connection& c, Atom target, std::string& utf8) {
  XDeleteProperty(c.display, c.selection, c.transfer);
  XConvertSelection(c.display, c.clipboard, target, c.transfer, c.selection, CurrentTime);
  XFlush(c.display);
  XEvent event;
  auto deadline = std::chrono::steady_clock::now() + kTransferTime;
  if (!WaitSelectionEvent(c, SelectionNotify, event, deadline) || event.xselection.property == None) return false;
  std::string bytes;
  Atom type = None;
  if (!TakeProperty(c, bytes, type)) return false;
  if (type == c.incr) {
    // In pieces: each new value of the property is the next piece, an empty one the end.
    std::string whole;
    for (;;) {
      deadline = std::chrono::steady_clock::now() + kTransferTime;
      if (!WaitSelectionEvent(c, PropertyNotify, event, deadline)) return false;
      if (event.xproperty.atom != c.transfer || event.xproperty.state != PropertyNewValue) continue;
      // A notice may be older than the piece: the property is gone already, the piece is due.
      if (!TakeProperty(c, bytes, type)) continue;
      if (bytes.empty()) break;
      whole += bytes;
    }
    bytes.swap(whole);
  }
  utf8 = type == XA_STRING ? Latin1ToUtf8(bytes) : bytes;
  return true;
}

int ForeignClipboard(std::string* utf8) {
  Connection& c = X();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (c.display == nullptr || c.broken || c.selection == 0) return 0;
  const auto now = std::chrono::steady_clock::now();
  if (utf8 == nullptr && now - c.ownerAsked < kOwnerCacheTime) return c.foreignOwner ? 1 : 0;
  const ::Window owner = XGetSelectionOwner(c.display, c.clipboard);
  c.ownsClipboard = owner == c.selection;
  c.foreignOwner = owner != None && owner != c.selection;
  c.ownerAsked = now;
  if (!c.foreignOwner) return 0;
  if (utf8 != nullptr) {
    utf8->clear();
    if (!Fetch(c, c.utf8String, *utf8)) Fetch(c, XA_STRING, *utf8);
  }
  return 1;
}

// The idle questions about the calling thread's windows answered: its windows are presented
// (their pixels were sent before the answer, so the asker sees them once it has the answer).
void AnswerIdleQuestions(Connection& c, DWORD thread) {
  for (auto it = c.idleQuestions.begin(); it != c.idleQuestions.end();) {
    if (it->thread != thread) {
      ++it;
      continue;
    }
    XEvent answer{};
    answer.xclient.type = ClientMessage;
    answer.xclient.window = it->answerTo;
    answer.xclient.message_type = c.idle;
    answer.xclient.format = 32;
    answer.xclient.data.l[0] = it->number;
    XSendEvent(c.display, it->answerTo, False, NoEventMask, &answer);
    it = c.idleQuestions.erase(it);
  }
}

void Sync(bool settled) {
  Connection& c = X();
  DWORD thread = GetCurrentThreadId();
  std::vector<Action> actions;
  {
    std::lock_guard<std::mutex> guard(c.mutex);
    if (c.display == nullptr || c.broken) return;
    ReadEvents(c, c.pending);
    if (!c.broken) Reconcile(c, thread);
    for (auto it = c.pending.begin(); it != c.pending.end();) {
      if (it->thread != thread) {
        ++it;
        continue;
      }
      actions.push_back(std::move(*it));
      it = c.pending.erase(it);
    }
    // Input read now is still to be taken: the thread is not idle before its next wait.
    if (!c.broken && settled && actions.empty()) AnswerIdleQuestions(c, thread);
    if (!c.broken) XFlush(c.display);
  }
  for (const Action& a : actions) Perform(a);
  AnswerRequests(c);
}

void Close() {
  Connection& c = X();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (c.display == nullptr) return;
  if (!c.broken) {
    for (const Presented& p : c.windows) {
      if (p.icon != 0) XDestroyWindow(c.display, p.icon);
      XDestroyWindow(c.display, p.xid);
    }
    if (c.selection != 0) XDestroyWindow(c.display, c.selection);
    XCloseDisplay(c.display);
  }
  // A broken connection is left as it is: Xlib has given it up already.
  c.display = nullptr;
  c.broken = false;
  c.selection = 0;
  c.ownsClipboard = false;
  c.requests.clear();
  c.windows.clear();
  c.stacking.clear();
  c.pending.clear();
  c.idleQuestions.clear();
}

constexpr VrPresenterOps kOps{kVrPresenterVersion, Open, Sync, Close, ClipboardChanged, ForeignClipboard};

}  // namespace

extern "C" const VrPresenterOps* VrX11Presenter() { return &kOps; }
