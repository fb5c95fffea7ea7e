// What the simple objects' sources share: the FormObj base's operations, the document of an
// object, unit conversion, and each class's record set-up.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"

#include "internal.h"
#include "layoutrt/shapes.h"

namespace layoutrt {
// The label names its object (a button, a notebook page) as the one its hot key goes to: always
// when forced (the object's name changed), else only while the label names none.
void GiveLabelTarget(UIObject* o, UIObject* label, bool force);
template <typename Op>
Op baseOp(int slot) {
  return reinterpret_cast<Op>(formObjClass()->ops[slot]);
}
inline UIManager* shapeForm(const UIObject* o) {
  UIManager* m = static_cast<const UIContainer*>(o)->manager;
  return FMrecord(m) ? m : nullptr;
}
inline void toPixels(UIManager* m, LongPoint* p, int n) { UIop<UIMpointsOp>(m, kSlotPos2Pix)(m, p, p, n); }
inline RECT pixelRectOf(UIManager* m, const LongRect& r) {
  LongPoint p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  toPixels(m, p, 2);
  return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}
// A thickness in twips as pixels: a thickness of a twip or more is at least one pixel.
std::int32_t penPixels(UIManager* m, std::int32_t twips);
// The class's own records after the placed-object records: what remains of the record after
// the class's part is kept as read and written back.
int keepRecordRest(UIObject* o, BIOSTRUCT* s);
int writeRecordRest(UIObject* o, BIOSTRUCT* s);
// Reads or writes n bytes of the class's record (an error for a short record); from the
// stream's buffer without a call where it holds them, as bioRead reads them.
int readBytesCalled(BIOSTRUCT* s, void* to, LONG n);
inline int readBytes(BIOSTRUCT* s, void* to, LONG n) { return bioReadBuffered(s, to, n) ? 0 : readBytesCalled(s, to, n); }
// A get or put of a property that the class refuses (33857).
bool refusedId(std::uint32_t code, const std::uint16_t* ids, int n);
// The packed 16-byte record of boxes and ellipses.
void packBox(const FormBox* b, std::uint8_t* out);
void unpackBox(FormBox* b, const std::uint8_t* in);
UIObject* cloneBoxFields(UIObject* copy, const UIObject* from);
void setupBox(UIClassInfo* c);
void setupEllipse(UIClassInfo* c);
void setupLine(UIClassInfo* c);
void setupGroup(UIClassInfo* c);
void setupBitmap(UIClassInfo* c);
void setupNotebook(UIClassInfo* c);
void setupNotePage(UIClassInfo* c);
void setupButton(UIClassInfo* c);
void setupList(UIClassInfo* c);
// The Field's entries for value lists and the parts' view of their Field.
void installFieldParts();
// Whether a plain shape (a box, a fast text) refuses a property as not valid for it: Scroll,
// the run-time compounds Read Only, Tab Stop, No Echo and Complete Display, and the design
// compound Size To Fit.
bool plainShapeRefuses(std::uint32_t code);
// Reads the class's records up to the end record, handing each body over with its tag.
// A body is valid only during its call.
template <typename F>
int readClassRecords(BIOSTRUCT* s, F&& take) {
  std::vector<std::uint8_t> scratch;
  for (LONG left; (left = recordBytesLeft(s)) > 0;) {
    std::uint16_t tag = 0;
    std::span<const std::uint8_t> body;
    if (int rc = takeRecord(s, left, scratch, &tag, &body)) return rc;
    if (tag == 0) return 0;
    take(tag, body);
  }
  return 0;
}
}  // namespace layoutrt
