// The Header: the heading row of a table frame, holding the heading labels above the frame's
// columns; attached it lies inside the frame across its top, detached in the frame's container.
// Its record in documents, its tie to its frame and the properties it refuses.
#include <algorithm>
#include <cstring>
#include <span>

#include "objsvc/props.h"
#include "recordsint.h"
#include "shapeops.h"
#include "tableframepage.h"

namespace layoutrt {
namespace lrheader {
constexpr std::uint16_t kTagHeader = 13;

FormHeader* asHeader(UIObject* o) { return static_cast<FormHeader*>(o); }
bool attached(const FormHeader* h) { return !(h->headerFlags & kTHDetached); }

UIObject* headerCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormHeader* h = asHeader(o);
  h->formFlags &= ~(kFODesignFrame | kFOAutoEmbed);
  h->headerFlags |= kTHNew;
  h->colour = 0xFFFFFFFFu;
  return o;
}
// The header's frame: its container, or beside it in the same container; else none. The frame
// is reached only so, never through a pointer to an object that may be gone.
FormTable* frameOf(FormHeader* h) {
  FormTable* t = h->table;
  UIObject* c = h->container;
  return t && (static_cast<UIObject*>(t) == c || (c && rcHasChild(c, t))) ? t : nullptr;
}
int headerDestroy(UIObject* o) {
  FormTable* frame = frameOf(asHeader(o));
  const int rc = baseOp<UIOdestroyOp>(kSlotDestroy)(o);
  if (rc && frame && frame->header == asHeader(o)) frame->header = nullptr;
  return rc;
}
int headerLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  const std::uint16_t version = FMgetLoadVersion(kFMTypeHeader);
  if (version == 0) return kFMContinueRead;
  FormHeader* h = asHeader(o);
  bool damaged = false;
  const int rc = readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> b) {
    if (tag != kTagHeader) return;
    // The colour word came with version 2.
    const std::size_t idAt = version >= 2 ? 6 : 2;
    if (b.size() < idAt + 2) {
      damaged = true;
      return;
    }
    h->headerFlags = rcGet16(b, 0);
    h->colour = version >= 2 ? rcGet32(b, 2) : 0xFFFFFFFFu;
    h->tableId = rcGet16(b, idAt);
    h->table = nullptr;
  });
  if (rc) return rc;
  if (damaged) return kFMBadFile;
  if (version < 3) h->scrollFlags |= kUICExtentFromChildren;
  if (version < 4) h->formFlags |= kFOSelectable;
  return 0;
}
int headerResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  FormHeader* h = asHeader(o);
  const std::uint16_t id = h->tableId;
  h->tableId = 0;
  h->table = nullptr;
  if (id) {
    UIObject* t = rcObjectFromId(table, count, id, kFMTypeTableFrame);
    if (!t || !(rcInFileUnder(o, t, table, count) || rcInFileBeside(o, t, table, count))) return kFMBadFile;
    h->table = static_cast<FormTable*>(t);
  }
  return rc;
}
int headerSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormHeader* h = asHeader(o);
  std::uint8_t b[8];
  rcPut16(b, 0, h->headerFlags);
  rcPut32(b, 2, h->colour);
  rcPut16(b, 6, h->table ? UIOid(h->table, 0) : 0);
  if (int rc = writeClassRecord(s, kTagHeader, b, sizeof b)) return rc;
  return FOBtagEndOfRecord(s);
}
UIObject* headerClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  asHeader(copy)->table = nullptr;
  asHeader(copy)->headerFlags = asHeader(o)->headerFlags;
  asHeader(copy)->colour = asHeader(o)->colour;
  return copy;
}

// A header whose frame is gone draws nothing.
void headerDraw(UIObject* o, const LongRect* area) {
  FormHeader* h = asHeader(o);
  FormTable* t = frameOf(h);
  if (!t) return;
  h->headerFlags &= ~kTHFollowsFrame;
  rcDrawHeader(h, t, area);
}

// A detached header and its frame keep the same left and right in design: the frame follows its
// header, or the header its frame while the frame is the one that moved.
void headerMoved(UIObject* o) {
  baseOp<UIOmovedOp>(kSlotMoved)(o);
  FormHeader* h = asHeader(o);
  FormTable* t = frameOf(h);
  const FormMgr* f = FMrecord(shapeForm(o));
  if (!t || !(h->headerFlags & kTHDetached) || (h->headerFlags & kTHAligning) || !f ||
      !(f->documentFlags & kFMDocDesign) || static_cast<UIObject*>(t) == o->container)
    return;
  if (h->left == t->left && h->width == t->width) return;
  h->headerFlags |= kTHAligning;
  UIObject* mover = (h->headerFlags & kTHFollowsFrame) ? static_cast<UIObject*>(h) : static_cast<UIObject*>(t);
  const UIObject* leader = mover == t ? static_cast<UIObject*>(h) : static_cast<UIObject*>(t);
  UIop<UIOinvalidateOp>(mover, kSlotInvalidate)(mover, nullptr, 0);
  const LongRect r{leader->left, mover->top, leader->left + leader->width, mover->top + mover->height};
  UIObject* c = mover->container;
  // The frame's own bounds change does not send its header back (it clears the mark).
  if (mover == t) t->frameState |= kTFFollowsHeader;
  UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, mover, &r);
  UIop<UIOinvalidateOp>(mover, kSlotInvalidate)(mover, nullptr, 0);
  h->headerFlags &= ~kTHAligning;
}

// A detached header's handle drags keep its labels inside: dragged from the top it keeps 75
// twips above the highest label, from the bottom 75 below the lowest.
int headerNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out) {
  const int changed = baseOp<FOnewBoundsOp>(kFOSlotNewBounds)(o, kind, offset, out);
  FormHeader* h = asHeader(o);
  const bool top = kind >= 2 && kind <= 4, bottom = kind >= 6 && kind <= 8;
  if (attached(h) || (!top && !bottom)) return changed;
  std::int32_t highest = h->height - kTFGap, lowest = kTFGap;
  for (UIObject* c = h->first; c; c = c->next) {
    highest = std::min(highest, c->top);
    lowest = std::max(lowest, c->top + c->height);
  }
  const std::int32_t least = top ? h->height - std::max<std::int32_t>(0, highest) + kTFGap : lowest + kTFGap;
  if (out->bottom - out->top < least) {
    if (top) {
      out->top = out->bottom - least;
      offset->y = out->top - o->top;
    } else {
      out->bottom = out->top + least;
      offset->y = out->bottom - (o->top + o->height);
    }
  }
  return out->bottom - out->top == o->height ? changed & ~0xC : changed;
}

// An attached header keeps a label that is moved or resized in its column and grows for it.
int headerChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* r, int keep) {
  rcClipToColumn(o, child, r);
  return baseOp<UICchildMoveRequestOp>(kSlotChildMoveRequest)(o, child, delta, r, keep);
}
void headerSetChildBounds(UIObject* o, UIObject* child, const LongRect* r) {
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, child, r);
  rcGrowForChild(o, child);
}

const std::uint16_t kRefused[] = {33, 53, 54, 55, 56, 97, 139, 141, 144, 187};
int headerPut(UIObject* o, std::uint32_t code, void* value) {
  const std::uint32_t id = code & 0xFFFF;
  if (refusedId(id, kRefused, int(std::size(kRefused)))) return kPRNotValid;
  if ((code >> 16) == 0 && attached(asHeader(o)) && (id == 31 || id == 51 || id == 52)) return kRCCannotAccess;
  if ((code >> 16) == 0 && attached(asHeader(o)) && id == 32) {
    // An attached header's height goes through its frame's heading-line drag, then its width.
    FormTable* t = frameOf(asHeader(o));
    if (!t || !shapeForm(o)) return kRCCannotAccess;
    LongPoint size{};
    std::memcpy(&size, value, sizeof size);
    if (size.x < 0 || size.y < 0) return kRCIllegalValue;
    if (size.x == o->width && size.y == o->height) return 0;
    if (size.y != o->height)
      if (int rc = FormTableDragHeight(t, kTFDragHeading, size.y - o->height)) return rc;
    if (size.x == o->width) return 0;
    LongPoint now{size.x, o->height};
    return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, &now);
  }
  return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
}
int headerGet(UIObject* o, std::uint32_t code, void* value) {
  const std::uint32_t id = code & 0xFFFF;
  if (refusedId(id, kRefused, int(std::size(kRefused))) || id == 181) return kPRNotValid;
  if ((code >> 16) == 0 && attached(asHeader(o)) && (id == 51 || id == 52)) return kPRNotValid;
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
PRpropEntry gHeaderProperties[] = {
    {37, std::uint32_t(offsetof(FormHeader, colour)), nullptr, 0x0307},
    {36, std::uint32_t(offsetof(FormHeader, colour) + 3), nullptr, 0x0303},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x0323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x0323},
    {55, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x0323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0x0303},
};
#pragma GCC diagnostic pop
}  // namespace lrheader

void setupHeader(UIClassInfo* c) {
  c->objectSize = sizeof(FormHeader);
  c->flags = 0x1001;
  c->version = 4;
  c->oldestVersion = 1;
  c->minReader = 3;
  lrheader::gHeaderProperties[0].choices = PRchoiceTable("PRcolorValue");
  c->properties = lrheader::gHeaderProperties;
  c->propertyCount = int(std::size(lrheader::gHeaderProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrheader::headerCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrheader::headerDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrheader::headerLoad);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(lrheader::headerResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrheader::headerSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrheader::headerClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrheader::headerDraw);
  c->ops[kSlotMoved] = reinterpret_cast<UIOpSlot>(lrheader::headerMoved);
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(lrheader::headerNewBounds);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(lrheader::headerChildMoveRequest);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(lrheader::headerSetChildBounds);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrheader::headerPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrheader::headerGet);
  FMsetupHeaderPageOps(c);
  // Not built: the width of a detached header's handle drags limited by its frame's outer
  // column under SizeToFit, and publishing output.
}
}  // namespace layoutrt

void FMsetupRecordContainerClass(UIClassInfo* cls) {
  if (!cls) return;
  switch (cls->key) {
    case kFMTypeRecord: layoutrt::setupRecord(cls); break;
    case 38: layoutrt::setupMultiRecord(cls); break;
    case kFMTypeTableFrame: layoutrt::setupTableFrame(cls); break;
    case kFMTypeHeader: layoutrt::setupHeader(cls); break;
    default: break;
  }
}
