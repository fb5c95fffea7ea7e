// Window surfaces and painting: the surface of each top-level window, display contexts
// onto it, update regions, WM_PAINT, erasing, the frame, scrolling and pictures.
//
// A top-level window's surface is its window rectangle; a child draws into its top-level
// window's surface at its offset. Update regions are kept per window in window
// coordinates (0,0 is the window's top left corner). Invalidation and validation only
// record what is to be drawn; the drawing is done by WM_PAINT from the queue, or at once
// by UpdateWindow and RedrawWindow(RDW_UPDATENOW / RDW_ERASENOW).
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <map>
#include "userinternal.h"
#include "screenlayer.h"
#include "windowdc.h"
#include "win32/gdisurface.h"
#include "win32/testhooks.h"
#include "win32/uiinput.h"
#include "heldlock.h"

namespace vruser {

// ---------------------------------------------------------------------------------------
// Rectangle lists.

namespace {
bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT Meet(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (EmptyRect(r)) r = RECT{0, 0, 0, 0};
  return r;
}
void Shift(RECT& r, LONG dx, LONG dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}
}  // namespace

void RectList::Add(const RECT& rect) {
  if (EmptyRect(rect)) return;
  Subtract(rect);
  rects_.push_back(rect);
}

void RectList::Add(const RectList& other) {
  for (const RECT& r : other.rects_) Add(r);
}

void RectList::Subtract(const RECT& cut) {
  if (EmptyRect(cut)) return;
  std::vector<RECT> kept;
  kept.reserve(rects_.size() + 4);
  for (const RECT& a : rects_) {
    RECT m = Meet(a, cut);
    if (EmptyRect(m)) {
      kept.push_back(a);
      continue;
    }
    if (a.top < m.top) kept.push_back(RECT{a.left, a.top, a.right, m.top});
    if (m.bottom < a.bottom) kept.push_back(RECT{a.left, m.bottom, a.right, a.bottom});
    if (a.left < m.left) kept.push_back(RECT{a.left, m.top, m.left, m.bottom});
    if (m.right < a.right) kept.push_back(RECT{m.right, m.top, a.right, m.bottom});
  }
  rects_.swap(kept);
}

void RectList::Intersect(const RECT& rect) {
  std::vector<RECT> kept;
  for (const RECT& a : rects_) {
    RECT m = Meet(a, rect);
    if (!EmptyRect(m)) kept.push_back(m);
  }
  rects_.swap(kept);
}

void RectList::Offset(LONG dx, LONG dy) {
  for (RECT& r : rects_) Shift(r, dx, dy);
}

RECT RectList::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

namespace {

using Record = std::shared_ptr<Window>;

Record Rec(HWND handle) {
  DWORD saved = GetLastError();
  Record record = FindWindowRecord(handle);
  SetLastError(saved);
  return record;
}

RectList IntersectLists(const RectList& a, const RectList& b) {
  RectList result;
  for (const RECT& r : b.Rects()) {
    RectList part = a;
    part.Intersect(r);
    result.Add(part);
  }
  return result;
}

// A region of the drawing layer made from a list, and the other way round.
HRGN RegionOf(const RectList& list) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (region == nullptr) return nullptr;
  HRGN part = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : list.Rects()) {
    SetRectRgn(part, r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, part, RGN_OR);
  }
  DeleteObject(part);
  return region;
}
bool ListOf(HRGN region, RectList& out) {
  DWORD size = GetRegionData(region, 0, nullptr);
  if (size < sizeof(RGNDATAHEADER)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(region, size, data) == 0) return false;
  DWORD count = data->rdh.nCount;
  out.Clear();
  for (DWORD i = 0; i < count && sizeof(RGNDATAHEADER) + (i + 1) * sizeof(RECT) <= size; ++i) {
    RECT r;
    std::memcpy(&r, buffer.data() + sizeof(RGNDATAHEADER) + i * sizeof(RECT), sizeof r);
    out.Add(r);
  }
  return true;
}

// A window's rectangles: the window from (0,0) and its client area, in window coordinates.
struct Local {
  RECT window;
  RECT client;
};
bool LocalRects(HWND handle, Local& out) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record w = Rec(handle);
  if (!w) return false;
  out.window = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  out.client = w->client;
  Shift(out.client, -w->rect.left, -w->rect.top);
  return true;
}

HWND RootWindow(HWND handle) {
  if (handle == GetDesktopWindow()) return handle;
  return GetAncestor(handle, GA_ROOT);
}

// A window's rectangles in its top-level window's surface coordinates.
struct Placement {
  HWND root = nullptr;
  RECT window{};
  RECT client{};
};
bool PlacementOf(HWND handle, Placement& out) {
  HWND root = RootWindow(handle);
  if (root == nullptr) return false;
  RECT rootRect, windowRect, clientRect;
  if (!GetWindowRect(root, &rootRect) || !GetWindowRect(handle, &windowRect) || !GetClientRect(handle, &clientRect)) {
    return false;
  }
  POINT origin{0, 0};
  ClientToScreen(handle, &origin);
  out.root = root;
  out.window = windowRect;
  Shift(out.window, -rootRect.left, -rootRect.top);
  out.client = clientRect;
  Shift(out.client, origin.x - rootRect.left, origin.y - rootRect.top);
  return true;
}

// Surfaces of 64 KB and more take whole pages of their own from the system, which hands
// them out cleared and maps each only when it is first reached; smaller ones come cleared
// from the heap.
constexpr size_t kPagedSurfaceBytes = 64 * 1024;

}  // namespace

void* AllocateClearedPages(size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* memory;
  if (bytes >= kPagedSurfaceBytes) {
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) memory = nullptr;
  } else {
    memory = std::calloc(1, bytes);
  }
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void FreeClearedPages(void* memory, size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (bytes == 0) bytes = 1;
  if (bytes >= kPagedSurfaceBytes) {
    munmap(memory, bytes);
  } else {
    std::free(memory);
  }
}

namespace {

// The largest surface: larger windows draw into their top left part.
constexpr int kMaxSurfaceSide = 8192;
constexpr long kMaxSurfacePixels = 16L * 1024 * 1024;

// The surface of a top-level window at its current size, made or resized (keeping the
// pixels that stay inside) when needed. Call with the user lock held.
Surface& EnsureSurface(Window& root) {
  int width = std::clamp<int>(root.rect.right - root.rect.left, 1, kMaxSurfaceSide);
  int height = std::clamp<int>(root.rect.bottom - root.rect.top, 1, kMaxSurfaceSide);
  if (static_cast<long>(width) * height > kMaxSurfacePixels) height = static_cast<int>(kMaxSurfacePixels / width);
  Surface& s = root.surface;
  if (s.pixels && s.width == width && s.height == height) return s;
  // Fresh memory is cleared: only what the old surface held is copied into it.
  auto pixels = std::make_shared<SurfacePixels>(static_cast<size_t>(width) * height);
  // A window's surface is drawn whole at its first paint (its frame's edge alone reaches
  // every page), so its pages are mapped in one call rather than by a fault each; the screen's
  // surface, mostly covered, keeps its pages unmapped until drawn on. A kernel without the
  // call leaves the pages to their faults.
#ifdef MADV_POPULATE_WRITE
  const size_t bytes = pixels->size() * sizeof(uint32_t);
  if (root.parent != nullptr && bytes >= kPagedSurfaceBytes) (void)madvise(pixels->data(), bytes, MADV_POPULATE_WRITE);
#endif
  if (s.pixels) {
    int w = std::min(width, s.width), h = std::min(height, s.height);
    for (int y = 0; y < h; ++y) {
      std::memcpy(pixels->data() + static_cast<size_t>(y) * width, s.pixels->data() + static_cast<size_t>(y) * s.width,
                  static_cast<size_t>(w) * 4);
    }
  }
  s.width = width;
  s.height = height;
  s.pixels = std::move(pixels);
  return s;
}

// The parts of a window's area (its window or client rectangle) that it may draw on, in
// surface coordinates: inside its ancestors' client areas, minus the children and the
// siblings above it when asked (and the siblings above ancestors that clip them).
RectList VisibleArea(HWND handle, bool windowArea, bool clipChildren, bool clipSiblings) {
  RectList visible;
  if (!IsWindowVisible(handle)) return visible;
  Placement p;
  if (!PlacementOf(handle, p)) return visible;
  visible.Add(windowArea ? p.window : p.client);
  HWND current = handle;
  bool clipThese = clipSiblings;
  while (current != p.root) {
    HWND parent = GetAncestor(current, GA_PARENT);
    Placement pp;
    if (parent == nullptr || !PlacementOf(parent, pp)) break;
    visible.Intersect(pp.client);
    if (clipThese) {
      for (HWND sibling : ChildList(parent)) {
        if (sibling == current) break;
        Placement sp;
        if (IsWindowVisible(sibling) && PlacementOf(sibling, sp)) visible.Subtract(sp.window);
      }
    }
    current = parent;
    Record c = Rec(current);
    clipThese = c && (c->style & WS_CLIPSIBLINGS);
  }
  if (clipChildren) {
    for (HWND child : ChildList(handle)) {
      Placement cp;
      if (IsWindowVisible(child) && PlacementOf(child, cp)) visible.Subtract(cp.window);
    }
  }
  return visible;
}

// The contexts handed out onto surfaces, with the buffer each draws into. A window's or
// class's own context stays in the table until its window or class goes; it remembers
// how it was last made so that releasing it can lift the limit of a paint.
struct DcEntry {
  HWND window;  // as asked for: null for the screen
  std::shared_ptr<SurfacePixels> pixels;
  bool owned = false;
  bool windowArea = false;
  bool clipChildren = false;
  bool clipSiblings = false;
  bool screen = false;  // a context of the screen, drawing into the layer over the windows
};
std::mutex dcMutex;
std::map<HDC, DcEntry>& DcTable() {
  static auto* table = new std::map<HDC, DcEntry>;  // lives as long as the process
  return *table;
}
// The own contexts of windows (CS_OWNDC) and of classes (CS_CLASSDC), under dcMutex.
std::map<HWND, HDC>& WindowDcs() {
  static auto* table = new std::map<HWND, HDC>;
  return *table;
}
std::map<const WindowClass*, HDC>& ClassDcs() {
  static auto* table = new std::map<const WindowClass*, HDC>;
  return *table;
}

// Whether the window's contexts are its own or its class's; `existing` is that context
// once made (else null).
bool OwnContext(HWND handle, HDC& existing) {
  existing = nullptr;
  std::shared_ptr<WindowClass> cls;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = Rec(handle);
    if (!w || !w->cls || handle == GetDesktopWindow()) return false;
    cls = w->cls;
  }
  vruser::HeldLock<std::mutex> guard(dcMutex);
  if (cls->style & CS_OWNDC) {
    auto it = WindowDcs().find(handle);
    if (it != WindowDcs().end()) existing = it->second;
    return true;
  }
  if (cls->style & CS_CLASSDC) {
    auto it = ClassDcs().find(cls.get());
    if (it != ClassDcs().end()) existing = it->second;
    return true;
  }
  return false;
}

// Records a context just made as the window's (or its class's) own.
void AdoptOwnContext(HWND handle, HDC dc) {
  std::shared_ptr<WindowClass> cls;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = Rec(handle);
    if (w) cls = w->cls;
  }
  if (!cls) return;
  vruser::HeldLock<std::mutex> guard(dcMutex);
  if (cls->style & CS_OWNDC) {
    WindowDcs()[handle] = dc;
  } else {
    ClassDcs()[cls.get()] = dc;
  }
  auto it = DcTable().find(dc);
  if (it != DcTable().end()) it->second.owned = true;
}

bool ClipsSiblings(HWND handle);

// Gives a context the window manager made its visible region (in the context's own pixels) and
// enters it in the table of contexts handed out.
HDC EnterContext(HDC dc, const RectList& visible, const DcEntry& made) {
  if (HRGN region = RegionOf(visible)) {
    vrplat::gdi::SetSurfaceDCVisibleRegion(dc, region);
    DeleteObject(region);
  }
  vruser::HeldLock<std::mutex> guard(dcMutex);
  DcEntry& entry = DcTable()[dc];
  bool owned = entry.owned;  // a window's own context made again stays its own
  entry = made;
  entry.owned = owned;
  return dc;
}

// A context on a window's surface. `limit` (surface coordinates) narrows what it draws on.
// `reuse` is an own context to point there instead of making a new one. With `parentClip`
// the context draws on all of the parent's visible client area (from the window's
// origin), as DCX_PARENTCLIP asks.
HDC MakeDC(HWND asked, HWND handle, bool windowArea, bool clipChildren, bool clipSiblings, const RectList* limit,
           HDC reuse = nullptr, bool parentClip = false) {
  Placement p;
  if (!PlacementOf(handle, p)) return nullptr;
  RectList visible;
  Placement parentPlace;
  HWND parent = parentClip ? GetAncestor(handle, GA_PARENT) : nullptr;
  if (parent != nullptr && IsWindowVisible(handle) && PlacementOf(parent, parentPlace)) {
    visible = VisibleArea(parent, false, false, ClipsSiblings(parent));
  } else {
    parentClip = false;
    visible = VisibleArea(handle, windowArea, clipChildren, clipSiblings);
  }
  if (limit != nullptr) visible = IntersectLists(visible, *limit);
  std::shared_ptr<SurfacePixels> pixels;
  int surfaceWidth, surfaceHeight;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record root = Rec(p.root);
    if (!root) return nullptr;
    Surface& s = EnsureSurface(*root);
    pixels = s.pixels;
    surfaceWidth = s.width;
    surfaceHeight = s.height;
  }
  RECT area = windowArea ? p.window : p.client;
  if (parentClip) {
    // Drawing reaches to the parent's far edges (what lies left of or above the window's
    // origin stays out of reach).
    area.right = std::max(area.right, parentPlace.client.right);
    area.bottom = std::max(area.bottom, parentPlace.client.bottom);
  }
  HDC dc = reuse;
  if (reuse != nullptr) {
    if (!vrplat::gdi::RetargetSurfaceDC(reuse, asked, pixels->data(), surfaceWidth, surfaceHeight, surfaceWidth,
                                        area.left, area.top, area.right - area.left, area.bottom - area.top)) {
      return nullptr;
    }
  } else {
    dc = vrplat::gdi::CreateSurfaceDC(asked, pixels->data(), surfaceWidth, surfaceHeight, surfaceWidth, area.left,
                                      area.top, area.right - area.left, area.bottom - area.top);
  }
  if (dc == nullptr) return nullptr;
  // The visible region, in the context's own pixels.
  visible.Offset(-area.left, -area.top);
  return EnterContext(dc, visible, DcEntry{asked, pixels, false, windowArea, clipChildren, clipSiblings, false});
}

// A context of the screen: it draws over the windows, into the screen's layer.
HDC ScreenDC(bool windowArea, bool clipChildren, const RectList* limit) {
  HWND desktop = GetDesktopWindow();
  RectList visible = VisibleArea(desktop, windowArea, clipChildren, false);
  if (limit != nullptr) visible = IntersectLists(visible, *limit);
  // Windows with contexts of their own draw without giving them back: the screen's picture is
  // then always taken again.
  bool ownContexts = false;
  {
    vruser::HeldLock<std::mutex> guard(dcMutex);
    for (const auto& [dc, entry] : DcTable()) ownContexts = ownContexts || entry.owned;
  }
  int width = 0, height = 0;
  std::shared_ptr<SurfacePixels> pixels = ScreenLayerBegin(width, height, ownContexts);
  HDC dc = vrplat::gdi::CreateSurfaceDC(nullptr, pixels->data(), width, height, width, 0, 0, width, height);
  if (dc == nullptr) {
    ScreenLayerEnd();
    return nullptr;
  }
  return EnterContext(dc, visible, DcEntry{nullptr, pixels, false, windowArea, clipChildren, false, true});
}

// An own context after ReleaseDC or EndPaint, or after its window moved: it shows all of
// its window's visible part again, keeping its settings.
void RefreshOwnContext(HDC dc) {
  DcEntry entry;
  {
    vruser::HeldLock<std::mutex> guard(dcMutex);
    auto it = DcTable().find(dc);
    if (it == DcTable().end() || !it->second.owned) return;
    entry = it->second;
  }
  if (!IsWindow(entry.window)) return;
  MakeDC(entry.window, entry.window, entry.windowArea, entry.clipChildren, entry.clipSiblings, nullptr, dc);
}

// Frees an own context that goes with its window or class.
void FreeOwnContext(HDC dc) {
  vruser::HeldLock<std::mutex> guard(dcMutex);
  auto it = DcTable().find(dc);
  if (it == DcTable().end()) return;
  vrplat::gdi::ReleaseWindowDC(it->second.window, dc);
  DcTable().erase(it);
}

bool ClipsChildren(HWND handle) {
  Record w = Rec(handle);
  return w && (w->style & WS_CLIPCHILDREN);
}
bool ClipsSiblings(HWND handle) {
  Record w = Rec(handle);
  return w && (w->style & WS_CLIPSIBLINGS) && (w->style & WS_CHILD);
}

// Whether invalidation and validation of a window pass on to its children.
bool ReachesChildren(HWND handle, UINT flags) {
  if (flags & RDW_ALLCHILDREN) return true;
  if (flags & RDW_NOCHILDREN) return false;
  return !ClipsChildren(handle);
}

// Invalidates or validates `area` (window coordinates; null: the client area, or the
// whole window with RDW_FRAME) of a window and, as the flags say, its children.
void Mark(HWND handle, const RectList* area, UINT flags) {
  if (!IsWindowVisible(handle)) return;
  Local local;
  if (!LocalRects(handle, local)) return;
  RectList a = area ? *area : RectList((flags & RDW_FRAME) ? local.window : local.client);
  a.Intersect(local.window);
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = Rec(handle);
    if (!w) return;
    if (flags & RDW_INVALIDATE) {
      RectList part = a;
      if (!(flags & RDW_FRAME)) part.Intersect(local.client);
      if (!part.Empty()) {
        w->update.Add(part);
        if (flags & RDW_ERASE) w->eraseNeeded = true;
        if (flags & RDW_FRAME) {
          RectList outside = part;
          outside.Subtract(local.client);
          if (!outside.Empty()) w->frameNeeded = true;
        }
      }
      if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    } else if (flags & RDW_VALIDATE) {
      for (const RECT& r : a.Rects()) w->update.Subtract(r);
      if (flags & RDW_NOERASE) w->eraseNeeded = w->eraseRefused = false;
      if (flags & RDW_NOFRAME) w->frameNeeded = false;
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
      if (w->update.Empty()) w->eraseNeeded = w->eraseRefused = w->frameNeeded = false;
    } else {
      if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    }
  }
  if (!(flags & (RDW_INVALIDATE | RDW_VALIDATE)) || !ReachesChildren(handle, flags)) return;
  RectList inside = a;
  inside.Intersect(local.client);
  for (HWND child : ChildList(handle)) {
    Record c = Rec(child);
    if (!c) continue;
    RectList part = inside;
    part.Offset(-(local.client.left + c->rect.left), -(local.client.top + c->rect.top));
    if (!part.Empty()) Mark(child, &part, flags | RDW_FRAME);
  }
}

// Whether the update region reaches the client area (the user lock held).
bool ClientUpdate(const Window& w) {
  if (w.update.Empty()) return false;
  RECT client = w.client;
  Shift(client, -w.rect.left, -w.rect.top);
  RectList part = w.update;
  part.Intersect(client);
  return !part.Empty();
}

// What a window waits for: WM_PAINT for its client area (or a paint asked for), or only
// its frame to be drawn (the user lock held).
enum class Pending { Nothing, Frame, Paint };
Pending PendingOf(const Window& w) {
  if (w.internalPaint || ClientUpdate(w)) return Pending::Paint;
  return w.frameNeeded ? Pending::Frame : Pending::Nothing;
}

// Sends WM_NCPAINT when the frame waits for it. The frame is drawn then: what is left of
// the update region is in the client area.
void PaintFrameIfNeeded(HWND handle) {
  bool frame;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = Rec(handle);
    if (!w) return;
    frame = w->frameNeeded;
    w->frameNeeded = false;
    RECT client = w->client;
    Shift(client, -w->rect.left, -w->rect.top);
    w->update.Intersect(client);
    if (w->update.Empty()) w->eraseNeeded = w->eraseRefused = false;
  }
  if (frame) SendMessageA(handle, WM_NCPAINT, 1, 0);
}

// The update region's client part, in surface coordinates.
RectList UpdateInSurface(HWND handle, const RectList& update) {
  Placement p;
  RectList result;
  if (!PlacementOf(handle, p)) return result;
  result = update;
  result.Offset(p.window.left, p.window.top);
  return result;
}

// Erases a window's pending background now (WM_ERASEBKGND on a context limited to the
// update region). Whether the background was erased; when the window answers that it was
// not, the next BeginPaint tells the window to erase it (fErase) without asking again.
bool EraseNow(HWND handle) {
  RectList update;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = Rec(handle);
    if (!w || !w->eraseNeeded) return false;
    w->eraseNeeded = false;
    // Nothing to erase where the client area was validated since.
    if (!ClientUpdate(*w)) return false;
    update = w->update;
  }
  RectList limit = UpdateInSurface(handle, update);
  HDC dc = MakeDC(handle, handle, false, ClipsChildren(handle), ClipsSiblings(handle), &limit);
  if (dc == nullptr) return false;
  LRESULT erased = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(handle, dc);
  if (!erased) {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    if (Record w = Rec(handle); w && !w->update.Empty()) w->eraseRefused = true;
  }
  return erased != 0;
}

bool PaintPending(HWND handle) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record w = Rec(handle);
  return w && PendingOf(*w) == Pending::Paint;
}

// Paints a window now, then its children as the flags say.
void PaintNow(HWND handle, UINT flags) {
  if (!IsWindowVisible(handle)) return;
  // WM_PAINT's BeginPaint draws the frame and erases; without a paint to do, they are
  // done here.
  if ((flags & RDW_UPDATENOW) && PaintPending(handle)) {
    // A paint asked for with RDW_INTERNALPAINT is sent once, whether the window validates or not.
    {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      if (Record w = Rec(handle)) w->internalPaint = false;
    }
    SendMessageA(handle, WM_PAINT, 0, 0);
  } else {
    PaintFrameIfNeeded(handle);
    if (IsWindow(handle)) EraseNow(handle);
  }
  if (!IsWindow(handle) || (flags & RDW_NOCHILDREN)) return;
  if (!(flags & RDW_ALLCHILDREN) && ClipsChildren(handle)) return;
  for (HWND child : ChildList(handle)) PaintNow(child, flags);
}

void Redraw(HWND handle, const RectList* area, UINT flags) {
  Mark(handle, area, flags);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(handle, flags);
  WakeQueues();
}

// A client-coordinates rectangle as a window-coordinates list (null: none given).
bool ClientAreaList(HWND handle, const RECT* rect, RectList& out) {
  Local local;
  if (!LocalRects(handle, local)) return false;
  if (rect != nullptr) {
    RECT r = *rect;
    Shift(r, local.client.left, local.client.top);
    out = RectList(r);
  }
  return true;
}

HWND FindPaintIn(HWND handle, DWORD thread) {
  Record w = Rec(handle);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (w->thread == thread && PendingOf(*w) != Pending::Nothing) return handle;
  for (HWND child : ChildList(handle)) {
    if (HWND found = FindPaintIn(child, thread)) return found;
  }
  return nullptr;
}

}  // namespace

HWND FindPaintWindow(DWORD thread, HWND filter) {
  if (filter == reinterpret_cast<HWND>(-1)) return nullptr;
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  if (filter != nullptr) return IsWindowVisible(filter) ? FindPaintIn(filter, thread) : nullptr;
  for (HWND top : ChildList(GetDesktopWindow())) {
    if (HWND found = FindPaintIn(top, thread)) return found;
  }
  return nullptr;
}

HWND TakePaintWindow(DWORD thread, HWND filter) {
  // Each frame drawn leaves its window nothing to paint unless its WM_NCPAINT asks again;
  // a bound keeps such a window from holding the queue.
  for (int drawn = 0; drawn < 64; ++drawn) {
    HWND found = FindPaintWindow(thread, filter);
    if (found == nullptr) return nullptr;
    {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      Record w = Rec(found);
      if (!w || PendingOf(*w) != Pending::Frame) return found;
    }
    PaintFrameIfNeeded(found);
  }
  return nullptr;
}

// A paint asked for with RDW_INTERNALPAINT is delivered once; an update region brings
// WM_PAINT again until it is validated.
void PaintRetrieved(HWND handle) {
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record w = Rec(handle);
  if (w) w->internalPaint = false;
}

void ForgetOwnDC(HWND window) {
  HDC dc = nullptr;
  {
    vruser::HeldLock<std::mutex> guard(dcMutex);
    auto it = WindowDcs().find(window);
    if (it == WindowDcs().end()) return;
    dc = it->second;
    WindowDcs().erase(it);
  }
  FreeOwnContext(dc);
}

void ForgetClassDC(const WindowClass* cls) {
  HDC dc = nullptr;
  {
    vruser::HeldLock<std::mutex> guard(dcMutex);
    auto it = ClassDcs().find(cls);
    if (it == ClassDcs().end()) return;
    dc = it->second;
    ClassDcs().erase(it);
  }
  FreeOwnContext(dc);
}

void WindowOrderChanged(HWND handle) {
  Record w = Rec(handle);
  if (!w || w->parent == GetDesktopWindow() || !IsWindowVisible(handle)) return;
  Local parentLocal;
  if (!LocalRects(w->parent, parentLocal)) return;
  RectList area(w->rect);
  area.Offset(parentLocal.client.left, parentLocal.client.top);
  Mark(w->parent, &area, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  WakeQueues();
}

void WindowPositionChanged(HWND handle, const RECT& oldRect, const RECT& oldClient, bool wasVisible, UINT flags) {
  ScreenLayerChanged();
  // Own contexts kept by their windows follow the windows' new places and surfaces.
  std::vector<HDC> owned;
  {
    vruser::HeldLock<std::mutex> guard(dcMutex);
    for (const auto& [dc, entry] : DcTable()) {
      if (entry.owned) owned.push_back(dc);
    }
  }
  for (HDC dc : owned) RefreshOwnContext(dc);
  Record w = Rec(handle);
  if (!w) return;
  HWND desktop = GetDesktopWindow();
  bool topLevel = w->parent == desktop;
  bool visible = (w->style & WS_VISIBLE) != 0;
  RECT newRect = w->rect, newClient = w->client;
  bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
               (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  if (topLevel && sized) {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    if (w->surface.pixels) EnsureSurface(*w);
  }
  if (topLevel && ScreenLayerActive()) {
    // A window that moves, or shows or hides, covers what was drawn on the screen where it is.
    RECT both;
    UnionRect(&both, &oldRect, &newRect);
    ScreenLayerRefresh(both, true, handle);
  }
  if (flags & SWP_NOREDRAW) return;
  HWND parent = w->parent;
  // What the window no longer covers of its parent is drawn again; other top-level
  // windows have surfaces of their own, so only the screen is.
  if (wasVisible && (!visible || moved || sized)) {
    RectList uncovered(oldRect);
    if (visible) uncovered.Subtract(newRect);
    Local parentLocal;
    if (!uncovered.Empty() && LocalRects(parent, parentLocal)) {
      uncovered.Offset(parentLocal.client.left, parentLocal.client.top);
      Mark(parent, &uncovered, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
  }
  if (!visible) {
    WakeQueues();
    return;
  }
  if (!wasVisible || (!topLevel && moved)) {
    Mark(handle, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  } else if (sized || (flags & SWP_FRAMECHANGED)) {
    Local local;
    if (LocalRects(handle, local)) {
      // The frame is drawn again; of the client area, what is new, or all of it when the
      // class asks for that or the client area moved within the window.
      RectList frame(local.window);
      frame.Subtract(local.client);
      Mark(handle, &frame, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
      bool widthChanged = (newClient.right - newClient.left) != (oldClient.right - oldClient.left);
      bool heightChanged = (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);
      UINT classStyle = w->cls ? w->cls->style : 0;
      bool clientShifted = (newClient.left - newRect.left) != (oldClient.left - oldRect.left) ||
                           (newClient.top - newRect.top) != (oldClient.top - oldRect.top);
      if (clientShifted || (widthChanged && (classStyle & CS_HREDRAW)) ||
          (heightChanged && (classStyle & CS_VREDRAW))) {
        Mark(handle, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      } else {
        RectList fresh(local.client);
        RECT old = local.client;
        old.right = old.left + (oldClient.right - oldClient.left);
        old.bottom = old.top + (oldClient.bottom - oldClient.top);
        fresh.Subtract(old);
        if (!fresh.Empty()) Mark(handle, &fresh, RDW_INVALIDATE | RDW_ERASE);
      }
    }
  }
  WakeQueues();
}

bool DefaultPaintMessage(HWND handle, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(handle, &ps)) EndPaint(handle, &ps);
      return true;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      {
        vruser::HeldLock<std::recursive_mutex> guard(UserLock());
        Record w = Rec(handle);
        if (w && w->cls) brush = w->cls->background;
      }
      if (brush == nullptr || wParam == 0) return true;
      // COLOR_* + 1 stands for that system colour.
      ULONG_PTR value = reinterpret_cast<ULONG_PTR>(brush);
      if (value <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(static_cast<int>(value) - 1);
      RECT client;
      GetClientRect(handle, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      result = 1;
      return true;
    }
    case WM_NCPAINT: PaintNonClient(handle); return true;
    case WM_SYNCPAINT: return true;
    default: return false;
  }
}

}  // namespace vruser

using namespace vruser;

WINBASEAPI HDC WINAPI GetDCEx(HWND window, HRGN clip, DWORD flags) {
  HWND handle = window ? window : GetDesktopWindow();
  if (!FindWindowRecord(handle)) return nullptr;
  bool windowArea = (flags & DCX_WINDOW) != 0;
  bool clipChildren = (flags & DCX_CLIPCHILDREN) != 0;
  bool clipSiblings = (flags & DCX_CLIPSIBLINGS) != 0;
  RectList limit;
  bool limited = false;
  if (flags & (DCX_EXCLUDEUPDATE | DCX_INTERSECTUPDATE)) {
    RectList update;
    {
      vruser::HeldLock<std::recursive_mutex> guard(UserLock());
      if (Record w = Rec(handle)) update = w->update;
    }
    update = UpdateInSurface(handle, update);
    if (flags & DCX_INTERSECTUPDATE) {
      limit = update;
    } else {
      Placement p;
      if (PlacementOf(handle, p)) limit = RectList(p.window);
      for (const RECT& r : update.Rects()) limit.Subtract(r);
    }
    limited = true;
  }
  if ((flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && clip != nullptr) {
    // The region is in the window's (or client area's) coordinates.
    RectList given;
    Placement p;
    if (ListOf(clip, given) && PlacementOf(handle, p)) {
      RECT area = windowArea ? p.window : p.client;
      given.Offset(area.left, area.top);
      if (!limited) {
        limit = RectList(p.window);
        limited = true;
      }
      if (flags & DCX_INTERSECTRGN) {
        limit = IntersectLists(limit, given);
      } else {
        for (const RECT& r : given.Rects()) limit.Subtract(r);
      }
    }
  }
  if (window == nullptr) return ScreenDC(windowArea, clipChildren, limited ? &limit : nullptr);
  HDC own = nullptr;
  bool owned = !(flags & DCX_CACHE) && window != nullptr && OwnContext(handle, own);
  bool parentClip = !owned && (flags & DCX_PARENTCLIP) && (GetWindowLongA(handle, GWL_STYLE) & WS_CHILD);
  HDC dc = MakeDC(owned ? handle : window, handle, windowArea, clipChildren, clipSiblings, limited ? &limit : nullptr,
                  own, parentClip);
  if (dc != nullptr && owned && own == nullptr) AdoptOwnContext(handle, dc);
  if (dc != nullptr && (flags & DCX_VALIDATE) && (flags & DCX_INTERSECTUPDATE)) ValidateRect(handle, nullptr);
  return dc;
}

WINBASEAPI HDC WINAPI GetDC(HWND window) {
  if (window == nullptr) return GetDCEx(nullptr, nullptr, DCX_WINDOW);
  if (!FindWindowRecord(window)) return nullptr;
  HDC own;
  DWORD flags = OwnContext(window, own) ? 0 : DCX_CACHE;
  // CS_PARENTDC: a child draws within its parent's area, unless the parent clips its
  // children.
  HWND parent = GetAncestor(window, GA_PARENT);
  if ((GetClassLongA(window, GCL_STYLE) & CS_PARENTDC) && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) &&
      parent != nullptr && !ClipsChildren(parent)) {
    return GetDCEx(window, nullptr, flags | DCX_PARENTCLIP);
  }
  if (ClipsChildren(window)) flags |= DCX_CLIPCHILDREN;
  if (ClipsSiblings(window)) flags |= DCX_CLIPSIBLINGS;
  return GetDCEx(window, nullptr, flags);
}

WINBASEAPI HDC WINAPI GetWindowDC(HWND window) {
  if (window != nullptr && !FindWindowRecord(window)) return nullptr;
  DWORD flags = DCX_WINDOW | DCX_CACHE;
  if (window != nullptr && ClipsSiblings(window)) flags |= DCX_CLIPSIBLINGS;
  return GetDCEx(window, nullptr, flags);
}

// 1 when the context was the window's and is released; 0 otherwise (it stays as it is).
WINBASEAPI int WINAPI ReleaseDC(HWND window, HDC dc) {
  bool own = false;
  bool released = false, screen = false;
  // What a window drew shows in the screen's layer from now on.
  if (window != nullptr) ScreenLayerChanged();
  if (window != nullptr && ScreenLayerActive()) {
    RECT r;
    if (GetWindowRect(window, &r)) ScreenLayerRefresh(r, false);
  }
  {
    vruser::HeldLock<std::mutex> guard(dcMutex);
    auto& table = DcTable();
    auto it = table.find(dc);
    if (it != table.end() && it->second.owned) {
      if (it->second.window != window) return 0;
      own = true;
    } else if (it != table.end()) {
      if (it->second.window != window && !(window == nullptr && it->second.window == GetDesktopWindow())) return 0;
      if (!vrplat::gdi::ReleaseWindowDC(it->second.window, dc)) return 0;
      screen = it->second.screen;
      table.erase(it);
      released = true;
    }
  }
  if (released) {
    if (screen) ScreenLayerEnd();
    return 1;
  }
  if (own) {
    // An own context stays as it is set; only the limit of a paint is lifted.
    RefreshOwnContext(dc);
    return 1;
  }
  return vrplat::gdi::ReleaseWindowDC(window, dc) ? 1 : 0;
}

WINBASEAPI HWND WINAPI WindowFromDC(HDC dc) {
  vruser::HeldLock<std::mutex> guard(dcMutex);
  auto& table = DcTable();
  auto it = table.find(dc);
  return it == table.end() ? nullptr : it->second.window;
}

// The frame is drawn first when it waits; then the update region is taken (validated),
// the context limited to it, and the background erased when that was asked.
WINBASEAPI HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (paint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!FindWindowRecord(window)) return nullptr;
  HideCaretForPaint(window);
  PaintFrameIfNeeded(window);
  Local local;
  if (!LocalRects(window, local)) return nullptr;
  RectList update;
  bool erase, refused;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = Rec(window);
    if (!w) return nullptr;
    update = w->update;
    w->update.Clear();
    w->internalPaint = false;
    w->frameNeeded = false;
    erase = w->eraseNeeded;
    refused = w->eraseRefused;
    w->eraseNeeded = w->eraseRefused = false;
  }
  update.Intersect(local.client);
  // A window that does not clip its children paints over them: those it paints over are drawn
  // again after it, also one that painted already (by UpdateWindow) while its parent's paint
  // was still to come.
  if (!ClipsChildren(window) && !update.Empty()) {
    std::vector<std::pair<HWND, RectList>> over;
    {
      std::lock_guard<std::recursive_mutex> guard(UserLock());
      for (HWND child : ChildList(window)) {
        Record c = Rec(child);
        if (!c) continue;
        RectList part = update;
        part.Offset(-(local.client.left + c->rect.left), -(local.client.top + c->rect.top));
        over.emplace_back(child, part);
      }
    }
    for (auto& [child, part] : over) Mark(child, &part, RDW_INVALIDATE | RDW_FRAME);
  }
  RectList limit = UpdateInSurface(window, update);
  HDC own = nullptr;
  bool owned = OwnContext(window, own);
  HDC dc = MakeDC(window, window, false, ClipsChildren(window), ClipsSiblings(window), &limit, own);
  if (dc != nullptr && owned && own == nullptr) AdoptOwnContext(window, dc);
  std::memset(paint, 0, sizeof *paint);
  paint->hdc = dc;
  if (dc == nullptr) return nullptr;
  RECT bounds = update.Bounds();
  if (!update.Empty()) Shift(bounds, -local.client.left, -local.client.top);
  paint->rcPaint = bounds;
  if (erase) {
    paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  } else {
    paint->fErase = refused ? TRUE : FALSE;
  }
  return dc;
}

WINBASEAPI BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (paint->hdc != nullptr && ScreenLayerActive()) {
    // The window painted over what the screen's contexts drew there.
    RECT painted = paint->rcPaint;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&painted), 2);
    ScreenLayerRefresh(painted, true, GetAncestor(window, GA_ROOT));
  }
  if (paint->hdc != nullptr) ReleaseDC(window, paint->hdc);
  ShowCaretAfterPaint(window);
  return TRUE;
}

WINBASEAPI BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
  HWND handle = window ? window : GetDesktopWindow();
  if (!FindWindowRecord(handle)) return FALSE;
  RectList area;
  if (!ClientAreaList(handle, rect, area)) return FALSE;
  bool given = rect != nullptr;
  if (region != nullptr) {
    // A region is in client coordinates too (and wins over the rectangle).
    if (!ListOf(region, area)) return FALSE;
    Local local;
    LocalRects(handle, local);
    area.Offset(local.client.left, local.client.top);
    given = true;
  }
  Redraw(handle, given ? &area : nullptr, flags);
  return TRUE;
}

// A null window stands for every window.
WINBASEAPI BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0);
  if (window == nullptr) {
    Redraw(GetDesktopWindow(), nullptr, flags | RDW_FRAME | RDW_ALLCHILDREN);
    for (HWND top : ChildList(GetDesktopWindow())) Redraw(top, nullptr, flags | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
  }
  return RedrawWindow(window, rect, nullptr, flags);
}

WINBASEAPI BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
  if (window == nullptr) {
    for (HWND top : ChildList(GetDesktopWindow())) Redraw(top, nullptr, RDW_VALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
  }
  return RedrawWindow(window, rect, nullptr, RDW_VALIDATE);
}

WINBASEAPI BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase) {
  return RedrawWindow(window, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

WINBASEAPI BOOL WINAPI ValidateRgn(HWND window, HRGN region) {
  return RedrawWindow(window, nullptr, region, RDW_VALIDATE);
}

WINBASEAPI BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
  Local local;
  if (!LocalRects(window, local)) return FALSE;
  RectList update;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = Rec(window);
    if (!w) return FALSE;
    update = w->update;
  }
  update.Intersect(local.client);
  if (erase) {
    // The frame is drawn even when the client area has nothing to paint.
    PaintFrameIfNeeded(window);
    if (!update.Empty()) EraseNow(window);
  }
  RECT bounds = update.Bounds();
  if (!update.Empty()) Shift(bounds, -local.client.left, -local.client.top);
  if (rect != nullptr) *rect = bounds;
  return update.Empty() ? FALSE : TRUE;
}

WINBASEAPI int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL erase) {
  Local local;
  if (!LocalRects(window, local)) return ERROR;
  RectList update;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record w = Rec(window);
    if (!w) return ERROR;
    update = w->update;
  }
  update.Intersect(local.client);
  if (erase) {
    // The frame is drawn even when the client area has nothing to paint.
    PaintFrameIfNeeded(window);
    if (!update.Empty()) EraseNow(window);
  }
  update.Offset(-local.client.left, -local.client.top);
  HRGN made = RegionOf(update);
  if (made == nullptr) return ERROR;
  int kind = CombineRgn(region, made, nullptr, RGN_COPY);
  DeleteObject(made);
  return kind;
}

WINBASEAPI BOOL WINAPI UpdateWindow(HWND window) {
  if (!FindWindowRecord(window)) return FALSE;
  PaintNow(window, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

// The pixels of the scrolled part move within the surface; the update region there moves
// with them; what is uncovered is invalidated with SW_INVALIDATE.
WINBASEAPI int WINAPI ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                                     LPRECT updateRect, UINT flags) {
  Local local;
  if (!LocalRects(window, local)) return ERROR;
  ScreenLayerChanged();
  RECT client{0, 0, local.client.right - local.client.left, local.client.bottom - local.client.top};
  RECT area = scroll ? Meet(*scroll, client) : client;
  if (clip) area = Meet(area, *clip);
  RECT target = area;
  Shift(target, dx, dy);
  target = Meet(target, area);
  RectList uncovered(area);
  uncovered.Subtract(target);

  // Move the pixels.
  Placement p;
  if (IsWindowVisible(window) && PlacementOf(window, p) && !EmptyRect(target)) {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record root = Rec(p.root);
    if (root) {
      Surface& s = EnsureSurface(*root);
      RECT dest = target;
      Shift(dest, p.client.left, p.client.top);
      RECT bounded = Meet(dest, RECT{0, 0, s.width, s.height});
      RECT source = bounded;
      Shift(source, -dx, -dy);
      source = Meet(source, RECT{0, 0, s.width, s.height});
      RECT done = source;
      Shift(done, dx, dy);
      done = Meet(done, bounded);
      int w = done.right - done.left, h = done.bottom - done.top;
      if (w > 0 && h > 0) {
        // In place, row by row: upwards from the top when the pixels move up, from the bottom
        // when they move down, so that every source row is read before it is written over;
        // within a row the move may overlap.
        uint32_t* px = s.pixels->data();
        for (int k = 0; k < h; ++k) {
          const int y = dy > 0 ? h - 1 - k : k;
          std::memmove(px + static_cast<size_t>(done.top + y) * s.width + done.left,
                       px + static_cast<size_t>(done.top - dy + y) * s.width + (done.left - dx),
                       static_cast<size_t>(w) * 4);
        }
      }
    }
  }
  // Move the pending update region of the scrolled part along.
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    if (Record w = Rec(window)) {
      RECT areaLocal = area;
      Shift(areaLocal, local.client.left, local.client.top);
      RectList inside = w->update;
      inside.Intersect(areaLocal);
      if (!inside.Empty()) {
        w->update.Subtract(areaLocal);
        RectList outside = w->update;
        inside.Offset(dx, dy);
        inside.Intersect(areaLocal);
        w->update = outside;
        w->update.Add(inside);
      }
    }
  }
  if (flags & SW_SCROLLCHILDREN) {
    for (HWND child : ChildList(window)) {
      Record c = Rec(child);
      if (!c) continue;
      RECT r = c->rect;
      if (scroll != nullptr && EmptyRect(Meet(r, *scroll))) continue;
      SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  if ((flags & SW_INVALIDATE) && !uncovered.Empty()) {
    RectList marked = uncovered;
    marked.Offset(local.client.left, local.client.top);
    Redraw(window, &marked, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0));
  }
  if (updateRect != nullptr) *updateRect = uncovered.Bounds();
  if (update != nullptr) {
    if (HRGN made = RegionOf(uncovered)) {
      CombineRgn(update, made, nullptr, RGN_COPY);
      DeleteObject(made);
    }
  }
  if (uncovered.Empty()) return NULLREGION;
  return uncovered.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

WINBASEAPI BOOL WINAPI ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip) {
  UINT flags = SW_INVALIDATE | SW_ERASE | (scroll == nullptr ? SW_SCROLLCHILDREN : 0);
  return ScrollWindowEx(window, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR ? TRUE : FALSE;
}

namespace vrplat::ui {

namespace {
// The screen as a person sees it: the desktop's surface with the visible top-level
// windows on it, bottom of the z-order first.
std::vector<uint32_t> ComposeScreen(int& width, int& height) {
  HWND desktop = GetDesktopWindow();
  std::vector<HWND> tops = ChildList(desktop);
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record d = Rec(desktop);
  Surface& screen = EnsureSurface(*d);
  width = screen.width;
  height = screen.height;
  std::vector<uint32_t> out(screen.pixels->begin(), screen.pixels->end());
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Record t = Rec(*it);
    if (!t || !(t->style & WS_VISIBLE)) continue;
    Surface& s = EnsureSurface(*t);
    for (int y = 0; y < s.height; ++y) {
      int sy = t->rect.top + y;
      if (sy < 0 || sy >= height) continue;
      for (int x = 0; x < s.width; ++x) {
        int sx = t->rect.left + x;
        if (sx >= 0 && sx < width)
          out[static_cast<size_t>(sy) * width + sx] = (*s.pixels)[static_cast<size_t>(y) * s.width + x];
      }
    }
  }
  ScreenLayerOverlay(RECT{0, 0, width, height}, out.data(), width);
  return out;
}
}  // namespace

bool CaptureWindowPng(HWND window, const char* path) {
  if (path == nullptr || !FindWindowRecord(window)) return false;
  HWND desktop = GetDesktopWindow();
  if (window == desktop) {
    for (HWND top : ChildList(desktop)) PaintNow(top, RDW_UPDATENOW | RDW_ALLCHILDREN);
    PaintNow(desktop, RDW_UPDATENOW);
    int width, height;
    std::vector<uint32_t> screen = ComposeScreen(width, height);
    HDC dc = vrplat::gdi::CreateSurfaceDC(nullptr, screen.data(), width, height, width, 0, 0, width, height);
    if (dc == nullptr) return false;
    bool saved = vrplat::SaveSurfacePng(dc, path);
    vrplat::gdi::ReleaseWindowDC(nullptr, dc);
    return saved;
  }
  PaintNow(window, RDW_UPDATENOW | RDW_ALLCHILDREN);
  Placement p;
  if (!PlacementOf(window, p)) return false;
  std::shared_ptr<SurfacePixels> pixels;
  int sw, sh;
  {
    vruser::HeldLock<std::recursive_mutex> guard(UserLock());
    Record root = Rec(p.root);
    if (!root) return false;
    Surface& s = EnsureSurface(*root);
    pixels = s.pixels;
    sw = s.width;
    sh = s.height;
  }
  HDC dc = vrplat::gdi::CreateSurfaceDC(window, pixels->data(), sw, sh, sw, p.window.left, p.window.top,
                                        p.window.right - p.window.left, p.window.bottom - p.window.top);
  if (dc == nullptr) return false;
  bool saved = vrplat::SaveSurfacePng(dc, path);
  vrplat::gdi::ReleaseWindowDC(window, dc);
  return saved;
}

COLORREF ReadPixel(HWND window, int x, int y, bool windowCoordinates) {
  if (!FindWindowRecord(window)) return CLR_INVALID;
  PaintNow(window, RDW_UPDATENOW | RDW_ALLCHILDREN);
  Placement p;
  if (!PlacementOf(window, p)) return CLR_INVALID;
  RECT area = windowCoordinates ? p.window : p.client;
  if (x < 0 || y < 0 || x >= area.right - area.left || y >= area.bottom - area.top) return CLR_INVALID;
  int sx = area.left + x, sy = area.top + y;
  vruser::HeldLock<std::recursive_mutex> guard(UserLock());
  Record root = Rec(p.root);
  if (!root) return CLR_INVALID;
  Surface& s = EnsureSurface(*root);
  if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) return CLR_INVALID;
  uint32_t v = (*s.pixels)[static_cast<size_t>(sy) * s.width + sx];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace vrplat::ui

namespace {

// DeleteDC of a cache context gives it back as ReleaseDC does; an own or class context
// belongs to its window or class and stays.
int WINAPI DeleteWindowDC(HWND window, HDC dc) {
  {
    vruser::HeldLock<std::mutex> guard(dcMutex);
    auto it = DcTable().find(dc);
    if (it != DcTable().end() && it->second.owned) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
  }
  return ReleaseDC(window, dc);
}

// From the moment the window manager is loaded.
struct RegisterDcRelease {
  RegisterDcRelease() { vrplat::gdi::SetWindowDcRelease(&DeleteWindowDC); }
  ~RegisterDcRelease() { vrplat::gdi::SetWindowDcRelease(nullptr); }
} g_registerDcRelease;

}  // namespace
