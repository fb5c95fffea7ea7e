// The page break of a report band: a marker where the report goes on on a new page. It shows
// in design as a dark red line across its band, is hit across the whole page at its height,
// takes the rest of the page when composed, and publishes as a horizontal rule.
#include <cstring>

#include "coresvc/biostream.h"
#include "layoutrt/band.h"
#include "designcalls.h"
#include "objsvc/props.h"
#include "shapeops.h"
#include "fasttext.h"
#include "reportcalls.h"

namespace layoutrt {
namespace lrbreak {
UIManager* formOf(const UIObject* o) { return shapeForm(o); }

UIObject* breakCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  auto* f = static_cast<FormObj*>(o);
  f->formFlags =
      (f->formFlags & ~(kFODesignFrame | kFOEditsText | kFOContainObjects)) | (kFOSelectable | kFOHideOnAlternate);
  o->layoutFlags |= kFOPinHorizontal | kFOFitHeight | kFOInvisible;
  o->objectFlags |= kUIOPinH;
  return o;
}

int breakLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  const int rc = baseOp<UIOloadOp>(kSlotLoad)(o, s, phase);
  if (rc == 0 && phase == 1 && FMgetLoadVersion(kFMTypePageBreak) == 1)
    static_cast<FormObj*>(o)->formFlags |= kFOSelectable;
  return rc;
}

ReportBand* bandAbove(UIObject* o) {
  for (UIObject* c = o->container; c && !(c->objectFlags & kUIOManager); c = c->container)
    if (ReportBand* b = FMasBand(c)) return b;
  return nullptr;
}

void breakDraw(UIObject* o, const LongRect* area) {
  UIManager* m = formOf(o);
  const FormMgr* f = FMrecord(m);
  if (!m || !f || !(f->documentFlags & kFMDocDesign) || !m->dc) return;
  ReportBand* band = bandAbove(o);
  if (!band) return;
  LongRect b;
  GlobalObjectBounds(band, &b);
  LongPoint p[2] = {{b.left, area->top}, {b.right, area->top}};
  toPixels(m, p, 2);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(128, 0, 0));
  HGDIOBJ old = SelectObject(m->dc, pen);
  MoveToEx(m->dc, p[0].x, p[0].y, nullptr);
  LineTo(m->dc, p[1].x, p[1].y);
  SelectObject(m->dc, old);
  DeleteObject(pen);
  static_cast<FormObj*>(o)->windowState &= ~0x10u;
}

// The outline the designer drags: the page break's dark red line across the page at its top,
// drawn by inversion so that the second call takes it away again; a request for the state it
// is in draws nothing.
void breakOutline(UIObject* o, int on) {
  if (bool(o->modeBits & kUIMOutline) == bool(on)) return;
  o->modeBits ^= kUIMOutline;
  UIManager* m = formOf(o);
  if (!m || !m->dc) return;
  LongRect r;
  GlobalObjectBounds(o, &r);
  LongPoint p[2] = {{r.left, r.top}, {r.right, r.top}};
  toPixels(m, p, 2);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(128, 0, 0));
  HGDIOBJ old = SelectObject(m->dc, pen);
  const int rop = SetROP2(m->dc, R2_NOTXORPEN);
  MoveToEx(m->dc, p[0].x, p[0].y, nullptr);
  LineTo(m->dc, p[1].x, p[1].y);
  SetROP2(m->dc, rop);
  SelectObject(m->dc, old);
  DeleteObject(pen);
  UIop<FOselectOp>(o, kFOSlotSelect)(o, 1);
}

// Half the designer's handle (three pixels) in twips of the document.
std::int32_t halfHandle(UIObject* o) {
  UIManager* m = formOf(o);
  LongPoint p{3, 3};
  if (m && m->scaleY) UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &p, &p, 1);
  else p.y = 45;
  return p.y;
}

UIObject* breakHitTest(UIObject* o, LongPoint point) {
  LongRect r;
  ObjectBounds(o, &r);
  const std::int32_t t = halfHandle(o);
  return point.y >= r.top - t && point.y <= r.bottom + t ? o : nullptr;
}

// The designer's object under the mouse: the page break's body across the whole page at its
// height, as its hit test has it.
UIObject* breakChildAt(UIObject* o, LongPoint point, int* kind) {
  UIObject* hit = breakHitTest(o, point);
  *kind = hit ? 1 : 0;
  return hit;
}

// Over its body the page break shows that it moves up and down only.
int breakSetCursor(UIObject* o, int kind) {
  if (kind != 1) return FMdesignCallsOf().setCursor(o, kind);
  SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
  return 1;
}

int breakPut(UIObject*, std::uint32_t, void*) { return kPRCannotAccess; }

void breakClipboardFormats(UIObject*, std::uint16_t*, int) {}

int breakHtml(UIObject*, void*, char* out, std::uint32_t flags) {
  if (!(flags & 0x1) && out) std::memcpy(out, "<HR>", 4);
  return 4;
}
}  // namespace lrbreak

using namespace lrbreak;

int RMcomposePageBreak(UIObject* pageBreak, void*, std::int32_t room, std::int32_t, std::int32_t y, UIObject* target,
                       UIObject** copy, void** continuation) {
  *copy = nullptr;
  *continuation = nullptr;
  if (int rc = FMreportCallsOf().canInstantiate(pageBreak, target, room)) return rc;
  UIObject* c = UIop<UIOcloneOp>(pageBreak, kSlotClone)(pageBreak, 1, target);
  if (!c) return 33025;
  c->left = 0;
  c->top = y;
  c->width = target ? target->width - 1 : pageBreak->width;
  c->height = room;
  if (c->objectFlags & kUIOContainer) {
    static_cast<UIContainer*>(c)->extentW = c->width;
    static_cast<UIContainer*>(c)->extentH = c->height;
  }
  *copy = c;
  return 0;
}

namespace lrband {
void setupPageBreak(UIClassInfo* c) {
  c->flags = 0x401;
  c->version = 2;
  c->oldestVersion = 1;
  c->minReader = 1;
  c->properties = nullptr;
  c->propertyCount = 0;
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(breakCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(breakLoad);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(breakDraw);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(breakHitTest);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(breakPut);
  c->ops[kSlotClipboardFormats] = reinterpret_cast<UIOpSlot>(breakClipboardFormats);
  c->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(RMcomposePageBreak);
  c->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(breakHtml);
  c->ops[kFOSlotChildAt] = reinterpret_cast<UIOpSlot>(breakChildAt);
  c->ops[kFOSlotSetCursor] = reinterpret_cast<UIOpSlot>(breakSetCursor);
  c->ops[kSlotOutline] = reinterpret_cast<UIOpSlot>(breakOutline);
}
}  // namespace lrband
}  // namespace layoutrt
