// The UIManager base class: the window-owning top container of a document, its scale factors
// between twips and pixels, its window procedure and its repaint requests.
#include "coresvc/forms.h"
#include "coresvc/formwords.h"
#include "internal.h"

namespace objsvc {
namespace {
// The manager's window words: the manager, and the heap block that belongs to the window (the
// window class gives FORM_WINDOW_EXTRA bytes of extra memory).
constexpr int kManagerWord = FORM_WORD_RECORD, kBlockWord = FORM_WORD_MODAL;

// The form record that the forms engine gave the desktop for the window: the window leaves the
// desktop's list of forms with it, when the window or its document ends, whichever is first.
void releaseDesktopRecord(HWND window) {
  void* record = reinterpret_cast<void*>(GetWindowLongPtrA(window, FORM_WORD_DESKTOP));
  if (!record) return;
  APformUnregister(nullptr, window);
  SetWindowLongPtrA(window, FORM_WORD_DESKTOP, 0);
  HeapFree(GetProcessHeap(), 0, record);
}

UIObject* uimCreate(UIClassInfo* cls) {
  UIObject* o = uicCreate(cls);
  if (!o) return nullptr;
  auto* m = static_cast<UIManager*>(o);
  if (uidNewList(m, 0)) {
    // The list is made before the object counts as a manager, so the container destroy runs.
    uicDestroy(o);
    return nullptr;
  }
  m->manager = m;
  o->objectFlags |= kUIOManager;
  m->scrollFlags &= ~kUICExtentIsInner;
  m->managerFlags |= kUIMgrNoWindow;
  uidCatalog(m, o);
  m->scaleX = m->scaleY = 65536;
  return o;
}

int uimDestroy(UIObject* o) {
  auto* m = static_cast<UIManager*>(o);
  if (!(m->managerFlags & kUIMgrNoWindow) && m->window) {
    if (GetWindowLongPtrA(m->window, kManagerWord) == reinterpret_cast<LONG_PTR>(m)) {
      SetWindowLongPtrA(m->window, kManagerWord, 0);
      releaseDesktopRecord(m->window);
    }
    if (void* block = reinterpret_cast<void*>(GetWindowLongPtrA(m->window, kBlockWord))) {
      HeapFree(GetProcessHeap(), 0, block);
      SetWindowLongPtrA(m->window, kBlockWord, 0);
    }
  }
  if (m->dc && m->window) ReleaseDC(m->window, m->dc);
  m->dc = nullptr;
  m->managerFlags |= kUIMgrDestroyed;
  UIOtimerRelease(m);
  DsvtForgetDocument(m);
  return uicDestroy(o);
}

UIObject* uimClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  auto* src = static_cast<UIManager*>(o);
  UIObject* c = uicClone(o, flags | 0x1, target);
  if (!c) return nullptr;
  auto* m = static_cast<UIManager*>(c);
  m->ids = nullptr;
  if (uidNewList(m, 0)) {
    UIOdestroy(c);
    return nullptr;
  }
  m->managerFlags = src->managerFlags | kUIMgrNoWindow;
  m->window = src->window;
  m->scaleX = src->scaleX;
  m->scaleY = src->scaleY;
  m->documentWords[0] = src->documentWords[0];
  m->documentWords[1] = src->documentWords[1];
  m->number = 0;
  uidCatalog(m, c);
  if (UIOisNamed(o)) UIOputName(c, UIOnameText(o));
  if (!(flags & 0x1)) {
    for (UIObject* child = src->first; child; child = child->next) {
      if (child->objectFlags & kUIODeferred) continue;
      if (!UIop<UIOcloneOp>(child, kSlotClone)(child, flags & ~0x4u, c)) {
        UIOdestroy(c);
        return nullptr;
      }
    }
  }
  UIop<UIOmodeChangeOp>(c, kSlotModeChange)(c, 0);
  return c;
}

void uimInvalidate(UIObject* o, const LongRect*, int) {
  auto* m = static_cast<UIManager*>(o);
  if (m->window) InvalidateRect(m->window, nullptr, TRUE);
}

void uimClipboardFormats(UIObject*, std::uint16_t* list, int kind) {
  if (kind == 1 && list) list[0] = 6;
}

int uimInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int scrollRelative) {
  auto* m = static_cast<UIManager*>(c);
  LongPoint pos{child->left, child->top};
  if (scrollRelative && child->container) {
    LongPoint origin;
    UIop<UICchildOriginOp>(child->container, kSlotChildOrigin)(child->container, child, &origin);
    pos = origin;
  }
  if (!insert) {
    child->left = pos.x;
    child->top = pos.y;
    UICremoveObject(c, child);
    return 0;
  }
  if (child->container) UICinsertChild(child->container, child, 0, nullptr, scrollRelative);
  if (scrollRelative) {
    pos.x += m->scrollX;
    pos.y += m->scrollY;
  }
  child->left = pos.x;
  child->top = pos.y;
  UICuniqueName(c, child);
  UICinsertObject(c, child, before);
  UIop<UIOmodeChangeOp>(child, kSlotModeChange)(child, 0);
  LongRect r;
  ObjectBounds(child, &r);
  UIop<UIOboundsChangedOp>(child, kSlotBoundsChanged)(child, &r);
  return 0;
}

int containerClip(UIObject* o, LongRect* out) {
  if (!o->container) {
    ObjectBounds(o, out);
    return 1;
  }
  LongPoint origin;
  return UIop<UICchildClipRectOp>(o->container, kSlotChildClipRect)(o->container, out, &origin);
}

void uimInvalidateRect(UIManager* m, UIObject* o, const LongRect* r, int erase) {
  if (o && ((o->modeBits & (kUIMNotDrawn | kUIMNotDrawn2)) ||
            ((o->modeBits & kUIMHiddenByContainer) && !(m->managerFlags & kUIMgrShowHidden))))
    return;
  if ((m->objectFlags & kUIODestroyed) || (m->managerFlags & kUIMgrPrinter)) return;
  const bool suppressed = m->managerFlags & kUIMgrSuppress;
  if (suppressed && !(m->deferral & kUIDefCollect)) return;
  LongRect clip{};
  if (o && !containerClip(o, &clip)) return;
  LongRect area;
  bool whole = false;
  if (r) {
    area = *r;
  } else if (o) {
    GlobalObjectBounds(o, &area);
  } else {
    whole = true;
  }
  RECT pixels{};
  if (!whole) {
    if (o && !IntersectLongRect(&area, &area, &clip)) return;
    LongPoint in[2] = {{area.left, area.top}, {area.right, area.bottom}}, out[2];
    UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, out, in, 2);
    pixels = {out[0].x, out[0].y, out[1].x, out[1].y};
  }
  if (!suppressed) {
    if (!(m->managerFlags & kUIMgrNoWindow) && m->window) InvalidateRect(m->window, whole ? nullptr : &pixels, erase);
    return;
  }
  // A whole-window request while collecting marks the whole client area.
  if (whole && m->window) {
    RECT client;
    GetClientRect(m->window, &client);
    pixels = client;
  }
  LongRect p{pixels.left, pixels.top, pixels.right, pixels.bottom};
  if (!(m->deferral & kUIDefPending)) {
    m->pending = p;
    m->deferral |= kUIDefPending;
  } else {
    UnionLongRect(&m->pending, &m->pending, &p);
  }
}

void uimUpdateWindow(UIManager* m) {
  if (m->window) UpdateWindow(m->window);
}

}  // namespace

UIClassInfo gUIManagerClass = [] {
  UIClassInfo c{};
  c.className = "UIManager";
  c.key = 2;
  c.parent = &gUIContainerClass;
  c.objectSize = sizeof(UIManager);
  c.slotCount = 41;
  c.flags = kUIClassNoCompilerNames;
  c.version = c.oldestVersion = c.minReader = 1;
  c.ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(uimCreate);
  c.ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(uimDestroy);
  c.ops[kSlotSave] = reinterpret_cast<UIOpSlot>(uicSave);
  c.ops[kSlotClone] = reinterpret_cast<UIOpSlot>(uimClone);
  c.ops[kSlotInvalidate] = reinterpret_cast<UIOpSlot>(uimInvalidate);
  c.ops[kSlotClipboardFormats] = reinterpret_cast<UIOpSlot>(uimClipboardFormats);
  c.ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(uimInsertChild);
  c.ops[kSlotPos2Pix] = reinterpret_cast<UIOpSlot>(UIM_def_pos2Pix);
  c.ops[kSlotPix2Pos] = reinterpret_cast<UIOpSlot>(UIM_def_pix2Pos);
  c.ops[kSlotWndProc] = reinterpret_cast<UIOpSlot>(UIM_def_wndProc);
  c.ops[kSlotInvalidateRect] = reinterpret_cast<UIOpSlot>(uimInvalidateRect);
  c.ops[kSlotUpdateWindow] = reinterpret_cast<UIOpSlot>(uimUpdateWindow);
  return c;
}();

}  // namespace objsvc

using namespace objsvc;

UIClassInfo* UIMregister() {
  if (!UICregister()) return nullptr;
  char text[29];
  loadString(4402, text, sizeof text);
  return RegisterUIClass(&gUIManagerClass, text[0] ? text : nullptr) == 0 ? &gUIManagerClass : nullptr;
}

void UIMsetScaleFactors(UIManager* m, int dpiX, int dpiY, int zoom) {
  auto factor = [zoom](int d) {
    std::int64_t f = std::int64_t(d) * 65536 / 1440;
    if (zoom) f = (std::int64_t(zoom) * f) >> 10;
    return std::int32_t(f);
  };
  m->scaleX = factor(dpiX);
  m->scaleY = factor(dpiY);
}

void UIMcomputeScaleFactors(UIManager* m, HDC dc, int zoom) {
  UIMsetScaleFactors(m, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), zoom);
}

void UIMattachWindow(UIManager* m, HWND window) {
  SetWindowLongPtrA(window, kManagerWord, reinterpret_cast<LONG_PTR>(m));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(UIMWndProc));
  m->window = window;
  m->managerFlags &= ~kUIMgrNoWindow;
}

LRESULT CALLBACK UIMWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) releaseDesktopRecord(window);
  auto* m = reinterpret_cast<UIManager*>(GetWindowLongPtrA(window, kManagerWord));
  if (m) return UIop<UIMwndProcOp>(m, kSlotWndProc)(m, window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

namespace {
std::int32_t toPixels(std::int32_t v, std::int32_t scale) {
  const std::int64_t p = std::int64_t(v) * scale;
  return std::int32_t(p >= 0 ? (p + 32768) >> 16 : -((-p + 32768) >> 16));
}
}  // namespace

void UIM_def_pos2Pix(UIManager* m, LongPoint* out, const LongPoint* in, int count) {
  for (int i = 0; i < count; ++i) out[i] = {toPixels(in[i].x, m->scaleX), toPixels(in[i].y, m->scaleY)};
}

void UIM_def_pix2Pos(UIManager* m, LongPoint* out, const LongPoint* in, int count) {
  for (int i = 0; i < count; ++i) {
    out[i].x = m->scaleX ? std::int32_t(std::int64_t(in[i].x) * 65536 / m->scaleX) : 0;
    out[i].y = m->scaleY ? std::int32_t(std::int64_t(in[i].y) * 65536 / m->scaleY) : 0;
  }
}

LRESULT UIM_def_wndProc(UIManager*, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}
