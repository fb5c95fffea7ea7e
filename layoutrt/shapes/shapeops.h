// What the simple objects' sources share: the FormObj base's operations, the document of an
// object, unit conversion, and each class's record set-up.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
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

// ---- Exports of the simple shapes ------------------------------------------------------------
// The kinds of an export dispatch (slot 62): the text-file layout, HTML publishing, the RTF and
// XML exports of report pages, and the object itself asked for (without it only its children).
constexpr std::uint32_t kFOExportText = 0x01, kFOExportPublish = 0x02, kFOExportPages = 0x04,
                        kFOExportSelf = 0x08;
// The FormObj flag that keeps a childless box out of the RTF and XML exports.
constexpr std::uint32_t kFOKeptFromExports = 0x40000;
// The base's dispatch of an object; without one, the kinds the object takes part with.
std::uint32_t FOexportBase(UIObject* o, std::uint32_t kinds, void* node, void* buffer);
// The kinds a shape (box, ellipse, line) takes part in an export of `kinds` with, through its
// class's dispatch: 0 none, with kFOExportSelf as itself, else only through its children. Other
// objects answer `kinds | kFOExportSelf`.
LRTTESTAPI std::uint32_t FOshapeExportKinds(UIObject* o, std::uint32_t kinds);
// A box, an ellipse or a line with its class's export dispatch.
bool FOisShape(const UIObject* o);
// A shape's RTF picture (WriteRtfMetafileFigure on the document window's context): `draw`
// gets the recording context and the object's bounds on the page in pixels.
int FOshapeRtf(UIObject* o, BIOSTRUCT* s, const std::function<void(HDC, const RECT&)>& draw);
// The HTML of a box or an ellipse into a buffer (slot 63: object, the publishing run, output,
// flags; bit 0x1 measures), and their indented HTML of a JSP page (slot 66).
struct ExportJspRun;
int FOboxHtml(UIObject* o, void* run, char* out, std::uint32_t flags);
int FOellipseHtml(UIObject* o, void* run, char* out, std::uint32_t flags);
int FOboxIndentedHtml(UIObject* o, ExportJspRun* run, std::uint32_t flags);
int FOellipseIndentedHtml(UIObject* o, ExportJspRun* run, std::uint32_t flags);
// The element of a box, an ellipse or a line (empty for other objects), and the XML slot that
// writes it at the object's place on its page into a file (0, or -1 when a write fails).
class ExportXmlScale;
struct ExportPlaced;
LRTTESTAPI std::string FOshapeXml(const ExportXmlScale& sc, const ExportPlaced& o);
int FOshapeXmlElement(UIObject* o, HANDLE file);
}  // namespace layoutrt
