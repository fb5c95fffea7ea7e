// The List: the list box or drop-down list of a Field. Its records (17 the header, 18 the
// items), measuring its items in the field's font, laying it out against its field, scrolling
// rows into view and painting the rows with the selection.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runcodes.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"
#include "fieldint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrlistobj {
constexpr std::uint16_t kTagHeader = 17, kTagItems = 18;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PRpropEntry gListProperties[] = {
    {4, std::uint32_t(offsetof(FormList, items)), nullptr, 0xB87},
    {205, 0, nullptr, 0xB03},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {53, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {54, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0x303},
    {265, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0xB07},
};
#pragma GCC diagnostic pop

FormList* asList(UIObject* o) { return static_cast<FormList*>(o); }
UIObject* ownerOf(UIObject* o) { return static_cast<FormObj*>(o)->owner; }
void blank(ValueProp* v) {
  NewValueProp(v);
  v->type = kVTText;
  v->flags = kVPBlank;
}
// The current value: a copy of the selected item that does not own its data, or blank.
void refreshCurrent(FormList* l) {
  if (l->items.current && l->items.current <= l->items.count && l->items.items) {
    l->items.currentCopy = l->items.items[l->items.current - 1];
    l->items.currentCopy.flags &= ~kVPOwns;
  } else {
    l->items.current = 0;
    blank(&l->items.currentCopy);
  }
}
void freeItems(FormList* l) {
  if (!(l->objectFlags & kFOSharesValues)) {
    PRfreeListProp(&l->items);
    FreeValueProp(&l->stored);
  }
  l->items = PRlistValue{};
  blank(&l->items.currentCopy);
  blank(&l->stored);
}
// A text of a record: up to n bytes, only what lies before a zero byte.
bool takeText(const std::uint8_t* at, std::size_t n, ValueProp* v) {
  blank(v);
  std::size_t length = 0;
  while (length < n && at[length]) ++length;
  if (!length) return true;
  char* text = static_cast<char*>(std::malloc(length + 1));
  if (!text) return false;
  std::memcpy(text, at, length);
  text[length] = 0;
  VPset(v, text);
  v->flags = kVPOwns;
  return true;
}
void putText(std::vector<std::uint8_t>& b, ValueProp* v) {
  char buffer[256] = {};
  const char* t = nullptr;
  if (v && !(v->flags & kVPEmpty) && v->type != kVTNone) {
    if (v->type == kVTText)
      t = VPtext(v);
    else if (PRgetValueAsText(v, buffer, sizeof buffer) == 0)
      t = buffer;
  }
  const std::size_t length = t && *t ? std::min<std::size_t>(std::strlen(t) + 1, 0xFFF0) : 0;
  b.push_back(std::uint8_t(length));
  b.push_back(std::uint8_t(length >> 8));
  if (length) {
    b.insert(b.end(), t, t + length - 1);
    b.push_back(0);
  }
}

UIObject* listCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormList* l = asList(o);
  l->formFlags = (l->formFlags & ~(kFODesignFrame | kFOContainObjects | kFONewBit)) | kFOTabStop | kFONotCopyable;
  l->modeBits |= kFDMAcceptsFocus;
  l->scrollFlags |= (kUICScrollsH | kUICScrollsV | kUICBarH | kUICBarV);
  l->listKind = kLstListBox;
  l->listFlags = 0;
  l->restoreIndex = 0;
  l->items = PRlistValue{};
  blank(&l->items.currentCopy);
  blank(&l->stored);
  l->measuredWidth = l->totalHeight = l->charWidth = l->itemHeight = 0;
  l->partState = 0;
  return o;
}
int listDestroy(UIObject* o) {
  FMforgetDropDown(o);
  freeItems(asList(o));
  return baseOp<UIOdestroyOp>(kSlotDestroy)(o);
}
int listLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  FormList* l = asList(o);
  l->modeBits |= kFDMAcceptsFocus;
  return readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> b) {
    std::size_t at = 0;
    auto left = [&]() { return b.size() - std::min(at, b.size()); };
    auto word = [&]() -> std::uint16_t {
      if (left() < 2) {
        at = b.size();
        return 0;
      }
      const std::uint16_t v = std::uint16_t(b[at] | b[at + 1] << 8);
      at += 2;
      return v;
    };
    if (tag == kTagHeader) {
      if (b.size() < 2) return;
      l->listFlags = b[0] & ~kLstOpen;  // a list is read closed
      l->listKind = b[1];
      at = 2;
      const std::size_t length = word();
      const std::size_t n = std::min<std::size_t>(length, left());
      if (!(l->objectFlags & kFOSharesValues)) FreeValueProp(&l->stored);
      if (!takeText(b.data() + at, n, &l->stored)) blank(&l->stored);
    } else if (tag == kTagItems) {
      const std::uint16_t count = word(), selection = word();
      if (!(l->objectFlags & kFOSharesValues)) PRfreeListProp(&l->items);
      l->items = PRlistValue{};
      l->objectFlags &= ~kFOSharesValues;
      auto* items = count ? static_cast<ValueProp*>(std::calloc(count, sizeof(ValueProp))) : nullptr;
      std::uint32_t done = 0;
      bool whole = items || !count;
      for (; items && done < count; ++done) {
        if (left() < 2) {
          whole = false;
          break;
        }
        const std::size_t n = word();
        // An item that runs past its record ends the list with the items before it.
        if (n > left() || !takeText(b.data() + at, n, &items[done])) {
          whole = false;
          break;
        }
        at += n;
      }
      l->items.items = items;
      l->items.count = done;
      l->items.current = whole && selection <= done ? selection : 0;
      if (!done && items) {
        std::free(items);
        l->items.items = nullptr;
      }
      refreshCurrent(l);
    }
  });
}
int listResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  // The owning Field's list link is the Field's own (it finds its List among its children).
  return rc;
}
int listSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  FormList* l = asList(o);
  l->listFlags = 0;
  std::vector<std::uint8_t> head{0, l->listKind};
  putText(head, &l->stored);
  if (int rc = writeClassRecord(s, kTagHeader, head.data(), head.size())) return rc;
  std::vector<std::uint8_t> items;
  const std::uint32_t count = std::min<std::uint32_t>(l->items.count, 0xFFFF);
  items.push_back(std::uint8_t(count));
  items.push_back(std::uint8_t(count >> 8));
  const std::uint32_t selection = l->items.current <= count ? l->items.current : 0;
  items.push_back(std::uint8_t(selection));
  items.push_back(std::uint8_t(selection >> 8));
  for (std::uint32_t i = 0; i < count; ++i) putText(items, &l->items.items[i]);
  if (int rc = writeClassRecord(s, kTagItems, items.data(), items.size())) return rc;
  return FOBtagEndOfRecord(s);
}
UIObject* listClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  FormList* a = asList(o);
  FormList* b = asList(copy);
  b->listFlags = a->listFlags & ~kLstOpen;  // only the list itself is its document's open one
  b->listKind = a->listKind;
  b->items = PRlistValue{};
  blank(&b->items.currentCopy);
  blank(&b->stored);
  b->objectFlags &= ~kFOSharesValues;
  if (!(flags & 0x20)) {
    if (flags & 0x2) {
      PRcloneValueProp(&b->stored, &a->stored);
      PRcloneListProp(&b->items, &a->items);
      refreshCurrent(b);
    } else {
      b->stored = a->stored;
      b->items = a->items;
      b->objectFlags |= kFOSharesValues;
    }
  }
  b->measuredWidth = b->totalHeight = 0;
  b->restoreIndex = 0;
  b->partState = 0;
  return copy;
}
void listBoundsChanged(UIObject* o, const LongRect* previous) {
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  FormListUpdateScrollBars(o);
}
void listInnerRect(UIObject* o, LongRect* r) {
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
  FormList* l = asList(o);
  if (l->listKind == kLstDropDown && (l->listFlags & kLstOpen)) {
    const std::int32_t w = GetSystemMetrics(SM_CXBORDER) * 15, h = GetSystemMetrics(SM_CYBORDER) * 15;
    r->left += w;
    r->right -= w;
    r->top += h;
    r->bottom -= h;
  }
}
// Resized by a nib, a list keeps whole characters across and whole rows down inside its frame;
// an edge whose change rounds to nothing stays where it was.
int listNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) {
  int mask = baseOp<FOnewBoundsOp>(kFOSlotNewBounds)(o, kind, offset, out);
  FormList* l = asList(o);
  if (kind == 1 || l->charWidth <= 0 || l->itemHeight <= 0) return mask;
  LongRect inner{0, 0, o->width, o->height};
  listInnerRect(o, &inner);
  const std::int32_t marginX = o->width - (inner.right - inner.left), marginY = o->height - (inner.bottom - inner.top);
  auto rounded = [](std::int32_t q, std::int32_t h) { return q <= 0 ? 0 : h * ((q + h / 2) / h); };
  auto fit = [&](std::int32_t& low, std::int32_t& high, std::int32_t old, std::int32_t margin, std::int32_t step,
                 int lowBit, int highBit) {
    if (!(mask & (lowBit | highBit))) return;
    const std::int32_t size = margin + rounded(high - low - margin, step);
    if (size == old) {
      // Back to where the edge was.
      if (mask & lowBit) low = high - old;
      else high = low + old;
      mask &= ~(lowBit | highBit);
      return;
    }
    if (mask & lowBit)
      low = high - size;
    else
      high = low + size;
  };
  fit(out->left, out->right, o->width, marginX, l->charWidth, 0x1, 0x2);
  fit(out->top, out->bottom, o->height, marginY, l->itemHeight, 0x4, 0x8);
  return mask;
}

// The scroll bar of a list steps by its rows, or across by a character, and the thumb puts a
// row at the top; on the horizontal bar the selection shows its focus mark again at the release.
int listScrollBar(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y, UIScrollBarRecord* r) {
  using ScrollBarOp = int (*)(UIObject*, std::uint32_t, std::int32_t, std::int32_t, UIScrollBarRecord*);
  FormList* l = asList(o);
  const auto base = baseOp<ScrollBarOp>(kSlotScrollBar);
  const bool horizontal = (code & kSBHorizontal) != 0;
  const std::uint32_t op = code & 0xF;
  const std::int32_t step = horizontal ? l->charWidth : l->itemHeight;
  if ((op == 0 || op == 1) && step > 0) {
    const std::int32_t by = op == 0 ? -step : step;
    return base(o, kSBHorizontal | kSBVertical | 10, horizontal ? by : 0, horizontal ? 0 : by, r);
  }
  if (op == 4 && step > 0) {
    UIScrollBarRecord own;
    if (!r) UICscrollBarGeometry(o, code, r = &own);
    std::int32_t to = y ? std::int32_t(std::int64_t(r->range - r->page) * x / y) : 0;
    to = std::max(0, (to + step / 2) / step * step);
    return base(o, (code & (kSBHorizontal | kSBVertical)) | 11, horizontal ? to : 0, horizontal ? 0 : to, r);
  }
  if (horizontal && (op == 8 || op == 9)) FormListDrawSelection(o, l->items.current, op == 8 ? 1 : 0);
  return base(o, code, x, y, r);
}
std::uint32_t listNotify(UIObject* o, FOnotice* n) {
  UIObject* owner = ownerOf(o);
  if (n && n->code == 3 && owner) return FOnotify(owner, n);
  return baseOp<std::uint32_t (*)(UIObject*, FOnotice*)>(kFOSlotNotify)(o, n);
}

// The DC to measure and paint with, and the field's font in it.
struct FontScope {
  HDC dc = nullptr;
  bool own = false;
  HGDIOBJ saved = nullptr;
  FontScope(UIManager* m, UIObject* field, HDC given) {
    dc = given ? given : (m && m->dc ? m->dc : nullptr);
    if (!dc) {
      dc = CreateCompatibleDC(nullptr);
      own = true;
    }
    const FMfieldPartHooks* h = FMfieldPartHooksOf();
    font = h && h->font && field ? h->font(field, dc) : nullptr;
    saved = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  }
  ~FontScope() {
    if (saved) SelectObject(dc, saved);
    if (font) DeleteObject(font);
    if (own) DeleteDC(dc);
  }
  HFONT font = nullptr;
};
std::int32_t toTwipsX(UIManager* m, std::int32_t px) {
  LongPoint p{px, 0};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &p, &p, 1);
  return p.x;
}
std::int32_t toTwipsY(UIManager* m, std::int32_t px) {
  LongPoint p{0, px};
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &p, &p, 1);
  return p.y;
}
std::int32_t textExtent(HDC dc, ValueProp* v) {
  char text[256] = {};
  PRgetValueAsText(v, text, sizeof text);
  SIZE size{};
  GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
  return size.cx;
}
void redraw(UIObject* o) {
  if (UIManager* m = UIOmanager(o); m && m->window) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
LongRect innerOf(UIObject* o) {
  LongRect r{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &r);
  return r;
}

void listDraw(UIObject* o, const LongRect* area) {
  FormList* l = asList(o);
  UIManager* m = shapeForm(o);
  UIObject* field = ownerOf(o);
  if (!m || !m->dc) {
    baseOp<UIOdrawOp>(kSlotDraw)(o, area);
    return;
  }
  const bool open = l->listKind == kLstDropDown && (l->listFlags & kLstOpen);
  // The area is where the list stands in the document; an open drop-down's button stands at
  // the right of its field.
  if (l->listKind == kLstDropDown) {
    LongRect button = *area;
    if (open && field) {
      const auto* c = static_cast<const UIContainer*>(field);
      const LongPoint at{area->left - o->left + c->scrollX, area->top - o->top + c->scrollY};
      button = LongRect{at.x + field->width - kLstDropButton, at.y, at.x + field->width, at.y + field->height};
    }
    RECT px = pixelRectOf(m, button);
    DrawFrameControl(m->dc, &px, DFC_SCROLL,
                     DFCS_SCROLLDOWN | ((l->listFlags & kLstButtonPushed) ? DFCS_PUSHED | DFCS_FLAT : 0));
    if (!open) {
      baseOp<UIOdrawOp>(kSlotDraw)(o, area);
      return;
    }
  }
  if (l->measuredWidth == 0) FormListMeasure(o, m->dc);
  LongRect inner = innerOf(o);
  inner.left += area->left;
  inner.right += area->left;
  inner.top += area->top;
  inner.bottom += area->top;
  RECT clip = pixelRectOf(m, inner);
  FontScope font(m, field, m->dc);
  const bool printer = (m->managerFlags & kUIMgrPrinter) != 0;
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(m->dc, &clip, window);
  DeleteObject(window);
  if (l->itemHeight > 0) {
    const std::uint32_t first = std::uint32_t(std::max(0, l->scrollY / l->itemHeight));
    for (std::uint32_t i = first; i < l->items.count; ++i) {
      const std::int32_t y = inner.top + std::int32_t(i) * l->itemHeight - l->scrollY;
      if (y >= inner.bottom) break;
      LongRect row{inner.left, y, inner.right, y + l->itemHeight};
      RECT px = pixelRectOf(m, row);
      IntersectRect(&px, &px, &clip);
      const bool selected = i + 1 == l->items.current && !(l->listFlags & kLstOutside);
      SetTextColor(m->dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      SetBkColor(m->dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      SetBkMode(m->dc, printer && !selected ? TRANSPARENT : OPAQUE);
      char text[256] = {};
      PRgetValueAsText(&l->items.items[i], text, sizeof text);
      LongPoint at{inner.left + l->charWidth - l->scrollX, y};
      toPixels(m, &at, 1);
      ExtTextOutA(m->dc, at.x, at.y, ETO_CLIPPED | (selected ? ETO_OPAQUE : 0), &px, text, UINT(std::strlen(text)),
                  nullptr);
      if (selected && l->listKind == kLstListBox && (o->modeBits & kUIMFocus)) DrawFocusRect(m->dc, &px);
    }
  }
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
}
}  // namespace lrlistobj

int writeClassRecord(BIOSTRUCT* s, std::uint16_t tag, const void* body, std::size_t n) {
  if (n + 4 > 0x7FFF) return BIOERR_RECLEN;
  BIORECORD r{};
  r.tag = SHORT(tag);
  r.shortLength = SHORT(n + 4);
  if (int rc = bioOpenRecord(s, &r)) return rc;
  if (n)
    if (int rc = bioWrite(s, body, LONG(n))) return rc;
  return bioCloseRecord(s, &r);
}

int listPutProperty(UIObject* o, std::uint32_t code, void* value);
int listGetProperty(UIObject* o, std::uint32_t code, void* value);

void setupList(UIClassInfo* c) {
  c->objectSize = sizeof(FormList);
  c->version = 1;
  c->oldestVersion = 1;
  c->minReader = 1;
  c->properties = lrlistobj::gListProperties;
  c->propertyCount = int(std::size(lrlistobj::gListProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrlistobj::listCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrlistobj::listDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrlistobj::listLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(lrlistobj::listResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrlistobj::listSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrlistobj::listClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrlistobj::listDraw);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(lrlistobj::listBoundsChanged);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(lrlistobj::listInnerRect);
  c->ops[kSlotScrollBar] = reinterpret_cast<UIOpSlot>(lrlistobj::listScrollBar);
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(lrlistobj::listNewBounds);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(listPutProperty);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(listGetProperty);
  c->ops[kFOSlotNotify] = reinterpret_cast<UIOpSlot>(lrlistobj::listNotify);
  FMsetClassEventHandler(kFMTypeList, ListEvent);
  installFieldParts();
  c->ops[kFOSlotPrototype] = reinterpret_cast<UIOpSlot>(FFpartPrototype);
  // Not built: the HTML output (writes nothing).
}
}  // namespace layoutrt

using namespace layoutrt;

void FormListSetHeight(UIObject* o, std::uint32_t count) {
  FormList* l = lrlistobj::asList(o);
  l->totalHeight = std::max<std::int32_t>(std::int32_t(count) * l->itemHeight, l->itemHeight);
  const std::int32_t minimum = count == 0 && l->listKind == kLstListBox ? kLstEmptyWidth : l->charWidth;
  l->measuredWidth = std::max(l->measuredWidth, minimum);
  l->extentW = l->measuredWidth;
  l->extentH = l->totalHeight;
}

int FormListMeasure(UIObject* o, HDC given) {
  FormList* l = lrlistobj::asList(o);
  UIManager* m = shapeForm(o);
  UIObject* field = lrlistobj::ownerOf(o);
  if (!m || !field) return 0;
  lrlistobj::FontScope font(m, field, given);
  TEXTMETRICA tm{};
  GetTextMetricsA(font.dc, &tm);
  l->charWidth = lrlistobj::toTwipsX(m, tm.tmAveCharWidth);
  l->itemHeight = lrlistobj::toTwipsY(m, tm.tmHeight);
  std::int32_t widest = 0;
  for (std::uint32_t i = 0; i < l->items.count; ++i)
    widest = std::max(widest, lrlistobj::textExtent(font.dc, &l->items.items[i]));
  l->measuredWidth = lrlistobj::toTwipsX(m, widest + 2 * tm.tmAveCharWidth);
  FormListSetHeight(o, l->items.count);
  return 1;
}

int FormListFitText(UIObject* o, HDC given, ValueProp* value) {
  FormList* l = lrlistobj::asList(o);
  UIManager* m = shapeForm(o);
  int widened = 0;
  if (m && value) {
    lrlistobj::FontScope font(m, lrlistobj::ownerOf(o), given);
    TEXTMETRICA tm{};
    GetTextMetricsA(font.dc, &tm);
    const std::int32_t w = lrlistobj::toTwipsX(m, lrlistobj::textExtent(font.dc, value) + 2 * tm.tmAveCharWidth);
    if (w > l->measuredWidth) {
      l->measuredWidth = w;
      widened = 1;
    }
  }
  FormListSetHeight(o, l->items.count);
  return widened;
}

void FormListLayout(UIObject* o, UIObject* field) {
  FormList* l = lrlistobj::asList(o);
  if (!field) return;
  if (l->measuredWidth == 0) FormListMeasure(o, nullptr);
  LongRect margins{0, 0, 0, 0};
  UIop<UICinnerRectOp>(field, kSlotInnerRect)(field, &margins);
  const std::int32_t top = margins.top, bottom = -margins.bottom, right = -margins.right;
  LongRect own{0, 0, 0, 0};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &own);
  const std::int32_t ownV = own.top - own.bottom, ownH = own.left - own.right;
  LongRect r{o->left, o->top, o->left + o->width, o->top + o->height};
  if (l->listKind == kLstDropDown && (l->listFlags & kLstOpen)) {
    r = LongRect{kLstDropIndent, field->height, field->width, field->height + 5 * l->itemHeight + ownV};
  } else if (l->listKind == kLstDropDown) {
    const std::int32_t x = field->width - right - kLstDropButton;
    r = LongRect{x, top, x + kLstDropButton, field->height - bottom};
  } else if (static_cast<FormObj*>(field)->formFlags & kFOSizeToFit) {
    r = LongRect{margins.left, top, margins.left + l->measuredWidth + ownH, top + l->totalHeight + ownV};
  } else {
    if (o->width == 0) r.right = r.left + l->measuredWidth;
    if (o->height == 0) r.bottom = r.top + l->totalHeight;
  }
  UIop<UICsetChildBoundsOp>(field, kSlotSetChildBounds)(field, o, &r);
  o->left = r.left;
  o->top = r.top;
  o->width = r.right - r.left;
  o->height = r.bottom - r.top;
}

void FormListRelayout(UIObject* o) {
  FormList* l = lrlistobj::asList(o);
  FormListMeasure(o, nullptr);
  UIObject* field = lrlistobj::ownerOf(o);
  if (l->listKind == kLstDropDown) {
    FormListLayout(o, field);
    return;
  }
  if (l->itemHeight <= 0) return;
  const LongRect inner = lrlistobj::innerOf(o);
  const std::int32_t q = inner.bottom - inner.top, h = l->itemHeight;
  const std::int32_t snapped = h * ((q + h / 2) / h);
  o->height += snapped - q;
}

int FormListVisibleRows(UIObject* o) {
  FormList* l = lrlistobj::asList(o);
  if (l->itemHeight <= 0) return 0;
  const LongRect inner = lrlistobj::innerOf(o);
  return (inner.bottom - inner.top) / l->itemHeight;
}

int FormListScrollIntoView(UIObject* o, std::uint32_t index, int redrawOld, int) {
  FormList* l = lrlistobj::asList(o);
  if (index == 0 || l->itemHeight == 0) return 0;
  const std::int32_t top = l->scrollY / l->itemHeight, rows = FormListVisibleRows(o), i = std::int32_t(index);
  std::int32_t delta = 0;
  if (i < top + 1)
    delta = i - top - 1;
  else if (i > top + rows)
    delta = i - top - rows;
  if (!delta) return 0;
  if (redrawOld && l->items.current) FormListDrawSelection(o, l->items.current, 0);
  l->scrollY = std::max(0, l->scrollY + delta * l->itemHeight);
  lrlistobj::redraw(o);
  return 1;
}

int FormListUpdateScrollBars(UIObject* o) {
  FormList* l = lrlistobj::asList(o);
  const LongRect inner = lrlistobj::innerOf(o);
  const std::uint32_t was = l->scrollFlags & kUICBarShownH;
  // The bars scroll over the items: the measured width and the height of all rows.
  l->extentW = l->measuredWidth;
  l->extentH = l->totalHeight;
  if (inner.right - inner.left >= l->measuredWidth)
    l->scrollFlags &= ~kUICBarShownH;
  else if (!(l->listKind == kLstDropDown && (l->listFlags & kLstOpen)))
    l->scrollFlags |= kUICBarShownH;
  if (inner.bottom - inner.top < l->totalHeight)
    l->scrollFlags |= kUICBarShownV;
  else
    l->scrollFlags &= ~kUICBarShownV;
  return (l->scrollFlags & kUICBarShownH) != was;
}

void FormListDrawSelection(UIObject* o, std::uint32_t index, int) {
  FormList* l = lrlistobj::asList(o);
  if (index > l->items.count || (o->modeBits & (0x1000 | 0x10000))) return;
  if (l->listKind == kLstDropDown && !(l->listFlags & kLstOpen)) return;
  // The rows are repainted with the list (the whole list is small).
  lrlistobj::redraw(o);
}

UIObject* FFlistOf(UIObject* field) {
  if (!field || !(field->objectFlags & kUIOContainer)) return nullptr;
  for (UIObject* c = static_cast<UIContainer*>(field)->first; c; c = c->next)
    if (c->cls && c->cls->key == kFMTypeList) return c;
  return nullptr;
}
