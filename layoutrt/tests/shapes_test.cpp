// The simple objects: boxes, ellipses, lines, bitmaps and groups (drawing, hit tests, their
// records in documents, the properties they refuse or check), the design grid and the group
// commands.
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/drawprim.h"
#include "docfixture.h"
#include "layoutrt/shapes.h"
#include "objsvc/props.h"
#include "uidriver/uidriver.h"
#include "vrplat/hostpath.h"
#include "win32/commdlg.h"
#include "win32/testhooks.h"

namespace shapes_test {
using docfile_test::Bytes;
namespace ui = vrplat::uidriver;

// The helpers share two pieces of state beyond the base fixture: gTail and the class table entries
// that readAs changes for the length of one write. Objects are otherwise built under a page of a
// document, then looked at directly, drawn in a window, or sent through bytes and back.
class Shapes : public docfile_test::DocFileBase {
 protected:
  UIManager* form(UIObject** page) {
    UIManager* d = newDocument();
    *page = FormPageAdd(d);
    return d;
  }
  static UIObject* placeAt(UIObject* parent, const char* cls, LongRect r, const char* name = nullptr) {
    UIObject* o = add(parent, cls, name);
    // The bounds go through the parent's own operation, because an object's position is kept
    // relative to its parent. The parent appears twice: once to look up the operation and once as
    // its argument.
    UIop<UICsetChildBoundsOp>(parent, kSlotSetChildBounds)(parent, o, &r);
    return o;
  }
  // A new form shown in a window of its own (the test desktop is hidden).
  HWND shownForm(int width, int height, UIManager** form, HWND* frame) {
    // On failure here neither output pointer has been written, so callers must test the returned
    // window before using the form or the frame. On success the caller destroys the frame itself.
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    if (!d) return nullptr;
    docs.push_back(d);
    *form = d;
    *frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    HWND window = *frame ? CreateFormMgrWindow(*frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr) : nullptr;
    // UpdateWindow has the pending paint carried out before it returns, so a caller may read
    // pixels straight away.
    if (window) UpdateWindow(window);
    return window;
  }
  // An object's record as its save writes it (phase 1), and its load over bytes.
  static Bytes saved(UIObject* o) {
    // Phase 1 gives the bytes that go into a document; phase 2, used by the picture test further
    // down, gives a record of handles for use in memory.
    return intoMemory([&](BIOSTRUCT* s) { EXPECT_EQ(0, UIop<UIOsaveOp>(o, kSlotSave)(o, s, 1)); });
  }
  // A document holding one object of a class whose record (after the placed-object records) is
  // the bytes given, written as the class version given; read back, its object (or nullptr).
  static inline Bytes gTail;
  // Takes the place of a class's save while readAs writes. It runs the parent class's save first,
  // so the placed-object records stay genuine, then appends gTail in phase 1. An operation slot
  // holds a plain function pointer that can capture nothing, which is why the bytes travel in a
  // static member.
  static int tailSave(UIObject* o, BIOSTRUCT* s, int phase) {
    if (int rc = reinterpret_cast<UIOsaveOp>(o->cls->parent->ops[kSlotSave])(o, s, phase)) return rc;
    return phase == 1 && !gTail.empty() ? bioWrite(s, gTail.data(), LONG(gTail.size())) : 0;
  }
  // Gets a record of any version by faking the writer: the class entry is given the wanted version
  // and tailSave, a document with one object named X is written, and the entry is put back. The
  // result belongs to the document read back, and is nullptr when that read is refused.
  UIObject* readAs(const char* cls, std::uint16_t version, const Bytes& tail) {
    UIObject* page = nullptr;
    UIManager* d = form(&page);
    placeAt(page, cls, {0, 0, 1440, 1440}, "X");
    UIClassInfo* c = FindUIClassInfo(cls);
    const std::uint16_t was = c->version;
    const UIOpSlot save = c->ops[kSlotSave];
    gTail = tail;
    c->version = version;
    c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(tailSave);
    const Bytes bytes = write(d);
    // The entry is shared by every object of the class, so it must be restored before the read:
    // the loader then meets the foreign version number in the bytes while the class has its real
    // version and save.
    c->version = was;
    c->ops[kSlotSave] = save;
    UIManager* back = read(bytes);
    return back ? UICfindName(FormPageNth(back, 1), "X", 1, 0) : nullptr;
  }
  // The bytes an object's save writes after its placed-object records.
  static Bytes ownBytes(UIObject* o) {
    const Bytes all = saved(o);
    // The same object is saved once more through its parent class, and the length of that output
    // tells how much to cut from the front. This relies on the class writing its parent's record
    // first and its own fields after it.
    const Bytes base = intoMemory([&](BIOSTRUCT* s) {
      EXPECT_EQ(0, reinterpret_cast<UIOsaveOp>(o->cls->parent->ops[kSlotSave])(o, s, 1));
    });
    return Bytes(all.begin() + std::ptrdiff_t(base.size()), all.end());
  }
  // The right and bottom edges are exclusive, so a rectangle with x1 <= x0 or y1 <= y0 counts 0.
  static int count(HWND w, int x0, int y0, int x1, int y1, COLORREF c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (ui::PixelAt(w, x, y) == c) ++n;
    return n;
  }
};

TEST_F(Shapes, ABoxDrawsItsPatternInTheFillColourWhenThePatternColourIsMinusOne) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND w = shownForm(600, 400, &d, &frame);
  ASSERT_NE(nullptr, w);
  UIObject* page = FormPageNth(d, 1);
  ASSERT_NE(nullptr, page);
  // Two boxes side by side, both filled red with a cross hatch: one pattern in black, one in
  // the fill colour.
  auto* a = static_cast<FormBox*>(placeAt(page, "Box", {150, 150, 1650, 1650}, "Black"));
  auto* b = static_cast<FormBox*>(placeAt(page, "Box", {2250, 150, 3750, 1650}, "Same"));
  for (FormBox* x : {a, b}) {
    // These fields are written directly, without a property call that could ask for a repaint,
    // hence the explicit InvalidateRect before the window is read.
    x->fill = RGB(255, 0, 0);
    x->pattern.style = PATTERN_BYTE(PATTERN_HATCH, 4);
    x->frame.style = 5;
  }
  a->pattern.colour = 0;
  b->pattern.colour = 0xFFFFFFFFu;
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(ui::SavePng(w, std::string(out ? out : ".") + "/form_box_patterns.png"));
  // The corners are converted in place from twips to pixels. Entries 0 and 1 are the first box, 2
  // and 3 the second.
  LongPoint p[4] = {{150, 150}, {1650, 1650}, {2250, 150}, {3750, 1650}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 4);
  // Moving in 3 pixels from each side keeps the box's frame out of the count, so the black that is
  // found comes from the hatch.
  EXPECT_GT(count(w, p[0].x + 3, p[0].y + 3, p[1].x - 3, p[1].y - 3, RGB(0, 0, 0)), 100) << "the hatch in black";
  EXPECT_EQ(0, count(w, p[2].x + 3, p[2].y + 3, p[3].x - 3, p[3].y - 3, RGB(0, 0, 0))) << "the hatch in red";
  // Subtracting 6 matches the 3 pixels left out on both sides. At 15 twips to the pixel, a box of
  // 1500 twips is 100 pixels wide, the area is 94 x 94 = 8836, and more than 7952 pixels must be
  // red.
  const int area = (p[3].x - p[2].x - 6) * (p[3].y - p[2].y - 6);
  EXPECT_GT(count(w, p[2].x + 3, p[2].y + 3, p[3].x - 3, p[3].y - 3, RGB(255, 0, 0)), area * 9 / 10);
  const std::uint32_t kept = b->pattern.colour;
  EXPECT_EQ(0xFFFFFFFFu, kept) << "the field is kept";
  DestroyWindow(frame);
}

TEST_F(Shapes, BoxRecordsRoundTripAndFrameChangesAreChecked) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  auto* box = static_cast<FormBox*>(placeAt(page, "Box", {0, 0, 1440, 1440}, "Box1"));
  EXPECT_EQ(0xFFFFFFFFu, box->fill);
  EXPECT_EQ(kFOFitWidth | kFOFitHeight | kFOShrinkable, box->layoutFlags & 0x7F);
  box->fill = 0x123456;
  // FormFrame takes style, colour, thickness, while FormPattern takes colour before style; the
  // expected bytes below follow the same order.
  box->frame = FormFrame{3, 0xAABBCC, 20};
  box->pattern = FormPattern{0x654321, 9};
  const Bytes bytes = write(d);
  UIManager* back = read(bytes);
  ASSERT_NE(nullptr, back);
  auto* again = static_cast<FormBox*>(UICfindName(FormPageNth(back, 1), "Box1", 1, 0));
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(0x123456u, again->fill);
  // The unary plus turns the field into a plain value, so the macro, which takes its arguments by
  // reference, does not bind to a member of the record. It also widens a byte to int, which prints
  // as a number.
  EXPECT_EQ(3, +(again->frame.style));
  EXPECT_EQ(0xAABBCCu, +(again->frame.colour));
  EXPECT_EQ(20, +(again->frame.thickness));
  EXPECT_EQ(0x654321u, +(again->pattern.colour));
  EXPECT_EQ(9, +(again->pattern.style));
  // Comparing whole documents also catches a field that is lost or altered on the way but has no
  // check of its own above.
  EXPECT_EQ(bytes, write(back)) << "written back the same";
  // The 16 bytes of the record follow the placed-object records.
  const Bytes rec = saved(box);
  ASSERT_GE(rec.size(), 16u);
  // Little-endian and without padding: fill 0x123456 is 56 34 12 00, then frame style 3, colour CC
  // BB AA 00 and thickness 20 0, then pattern colour 21 43 65 00 and style 9. That is 4 + 1 + 4 +
  // 2 + 4 + 1 = 16 bytes.
  const std::uint8_t tail[16] = {0x56, 0x34, 0x12, 0, 3, 0xCC, 0xBB, 0xAA, 0, 20, 0, 0x21, 0x43, 0x65, 0, 9};
  EXPECT_EQ(0, std::memcmp(rec.data() + rec.size() - 16, tail, 16));
  // Properties the box refuses, and a copy's thickness.
  std::int32_t scroll[2] = {0, 0};
  EXPECT_EQ(kPRNotValid, UIOgetProperty(box, 33, scroll));
  std::uint16_t on = 1;
  EXPECT_EQ(kPRNotValid, UIOputProperty(box, (8u << 16) | 141, &on));
  // A thickness of 0 is the case in which the clone takes the document's default instead of
  // copying the field.
  box->frame.thickness = 0;
  UIObject* copy = UIop<UIOcloneOp>(box, kSlotClone)(box, 0, nullptr);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(FMgetDefaultThickness(d), +(static_cast<FormBox*>(copy)->frame.thickness));
  UIOdestroy(copy);
}

TEST_F(Shapes, AnEllipseIsHitAndHoldsChildrenOnlyInsideItsOval) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* e = placeAt(page, "Ellipse", {0, 0, 2880, 2880}, "Oval");
  static_cast<FormObj*>(e)->formFlags |= kFOContainObjects;
  EXPECT_EQ(e, UIop<UIOhitTestOp>(e, kSlotHitTest)(e, LongPoint{1440, 1440}));
  // The oval has its centre at (1440, 1440) and a radius of 1440. The point (100, 100) is 1340
  // away on both axes, and 2 x 1340² = 3591200 exceeds 1440² = 2073600, so it is outside although
  // the bounds contain it.
  EXPECT_EQ(nullptr, UIop<UIOhitTestOp>(e, kSlotHitTest)(e, LongPoint{100, 100})) << "a corner of the bounds";
  EXPECT_EQ(nullptr, UIop<UIOhitTestOp>(e, kSlotHitTest)(e, LongPoint{2780, 2780}));
  // A square around the centre whose corners leave the oval, and a smaller one that fits.
  UIObject* big = CreateObjectOfClass(0, FindUIClassInfo("Box"));
  // The corners lie 1200 from the centre on both axes: 2 x 1200² = 2880000 is more than 2073600,
  // so the box sticks out. The second size has corners at 600, giving 720000, which fits. The
  // object is never added to the page, so its fields are set directly and the test destroys it.
  big->left = 240, big->top = 240, big->width = 2400, big->height = 2400;
  EXPECT_EQ(kUIDoesNotFit, UIop<UICcanContainOp>(e, kSlotCanContain)(e, big, 1));
  big->left = 840, big->top = 840, big->width = 1200, big->height = 1200;
  EXPECT_EQ(0, UIop<UICcanContainOp>(e, kSlotCanContain)(e, big, 1));
  UIOdestroy(big);
  // An ellipse inside an ellipse: its oval must lie within.
  UIObject* inner = CreateObjectOfClass(0, FindUIClassInfo("Ellipse"));
  // This one shares the outer centre and has half axes of 1340 and 440, both under 1440. The next
  // has its centre at (720, 720) and radius 720: the centres are about 1018 apart, and 1018 + 720
  // = 1738 reaches beyond 1440.
  inner->left = 100, inner->top = 1000, inner->width = 2680, inner->height = 880;
  EXPECT_EQ(0, UIop<UICcanContainOp>(e, kSlotCanContain)(e, inner, 1));
  inner->left = 0, inner->top = 0, inner->width = 1440, inner->height = 1440;
  EXPECT_EQ(kUIDoesNotFit, UIop<UICcanContainOp>(e, kSlotCanContain)(e, inner, 1));
  UIOdestroy(inner);
  // Extreme sizes do not overflow the oval arithmetic.
  LongRect huge{0, 0, 2000000000, 2000000000};
  EXPECT_EQ(1, ELLpointInOval(e, &huge, LongPoint{1000000000, 1000000000}));
  EXPECT_EQ(0, ELLpointInOval(e, &huge, LongPoint{10, 10}));
}

TEST_F(Shapes, LineEndsArrowheadsAndCurvedLines) {
  UIObject* page = nullptr;
  form(&page);
  auto* line = static_cast<FormLine*>(placeAt(page, "Line", {0, 0, 100, 100}, "L"));
  // From bottom-left to top-right.
  LongPoint start{1000, 2000}, end{3000, 500};
  // Setting one end keeps the other and works out the bounds and signs again. With start (1000,
  // 2000) and end (3000, 500), left and top are the smaller coordinates, width and height the
  // distances 2000 and 1500, and the signs +1 and -1 record which corner is the start.
  ASSERT_EQ(0, UIOputProperty(line, 176, &start));
  ASSERT_EQ(0, UIOputProperty(line, 177, &end));
  EXPECT_EQ(1000, line->left);
  EXPECT_EQ(500, line->top);
  EXPECT_EQ(2000, line->width);
  EXPECT_EQ(1500, line->height);
  EXPECT_EQ(1, line->directionX);
  EXPECT_EQ(-1, line->directionY);
  LongPoint s{}, e{};
  ASSERT_EQ(0, UIOgetProperty(line, 176, &s));
  ASSERT_EQ(0, UIOgetProperty(line, 177, &e));
  EXPECT_EQ(1000, s.x);
  EXPECT_EQ(2000, s.y) << "Start is (left, bottom)";
  EXPECT_EQ(3000, e.x);
  EXPECT_EQ(500, e.y) << "End is (right, top)";
  // Dragging the end past the start flips the horizontal sign.
  LongPoint past{0, 500};
  ASSERT_EQ(0, UIOputProperty(line, 177, &past));
  EXPECT_EQ(-1, line->directionX);
  EXPECT_EQ(0, line->left);
  EXPECT_EQ(1000, line->width);
  // Arrowheads: half the length on a short line, 225 twips on a long one; barbs 75 aside.
  struct Case {
    std::int32_t length, head;
  } cases[] = {{100, 50}, {1000, 225}, {0, 0}};
  for (const Case& c : cases) {
    // Working on a copy leaves the real line as it is for the checks after the loop. Its signs are
    // reset because the line points left and up by now.
    FormLine probe = *line;
    probe.directionX = probe.directionY = 1;
    probe.ends = 1;
    LongRect r{0, 0, c.length, 0};
    LongPoint pts[10];
    // One arrowhead gives 6 points: entry 1 is the base of the head, 3 its tip, 2 and 4 the barbs.
    // For length 1000 the base is at 1000 - 225 = 775 and the tip at 1000; for 100 the base is at
    // 50. A second head brings the total to 10, and length 0 puts the checked coordinates at 0.
    ASSERT_EQ(6, LNpolyline(&probe, &r, pts));
    EXPECT_EQ(c.length - c.head, pts[1].x) << c.length;
    EXPECT_EQ(c.length, pts[3].x);
    EXPECT_EQ(c.length ? 75 : 0, pts[2].y) << c.length;
    EXPECT_EQ(c.length ? -75 : 0, pts[4].y);
    probe.ends = 2;
    ASSERT_EQ(10, LNpolyline(&probe, &r, pts));
    EXPECT_EQ(c.head, pts[5].x) << "the base at the start";
    EXPECT_EQ(0, pts[7].x);
  }
  // Curved lines carry no arrowheads and cannot break.
  std::uint8_t one = 1, curved = 2;
  // An arrowhead is set first so that the switch to a curved line has something to remove. Once
  // the line is curved, the same write is refused.
  ASSERT_EQ(0, UIOputProperty(line, 46, &one));
  ASSERT_EQ(0, UIOputProperty(line, 45, &curved));
  EXPECT_EQ(0, line->ends) << "making it curved drops the arrowheads";
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(line, 46, &one));
  std::uint16_t on = 1;
  // The flag is put in directly, so the check after the call shows that the refused write also
  // clears it, and does not merely leave it unset.
  line->layoutFlags |= kFOBreakable;
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(line, 56, &on));
  EXPECT_EQ(0u, line->layoutFlags & kFOBreakable);
  std::uint16_t flag = 0;
  EXPECT_EQ(kPRNotValid, UIOgetProperty(line, 53, &flag));
}

TEST_F(Shapes, ALineIsHitAlongItselfAndAZeroLengthLineDividesByNothing) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  // The form's record gets a known width before the hits are tested. Points 1 and 10 twips off the
  // line must hit.
  FMrecord(d)->minInvalidW = 60;
  auto* line = placeAt(page, "Line", {0, 0, 2000, 1000}, "L");
  auto hit = [&](std::int32_t x, std::int32_t y) { return UIop<UIOhitTestOp>(line, kSlotHitTest)(line, LongPoint{x, y}); };
  EXPECT_EQ(line, hit(1000, 501)) << "a twip beside the diagonal";
  // At x = 1800 the line is at y = 900, so this point lies inside the bounds but some 700 twips
  // from the line itself.
  EXPECT_EQ(nullptr, hit(1800, 100)) << "the empty corner";
  EXPECT_EQ(nullptr, hit(3000, 100));
  // Start and end coincide, so any direction found by dividing by the length would divide by zero,
  // both in the hit test and when arrowheads are laid out.
  LongRect none{500, 500, 500, 500};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, line, &none);
  EXPECT_EQ(line, hit(510, 500));
  static_cast<FormLine*>(line)->ends = 2;
  LongPoint pts[10];
  EXPECT_EQ(10, LNpolyline(static_cast<FormLine*>(line), &none, pts));
  for (const LongPoint& p : pts) EXPECT_EQ(500, p.x);
}

TEST_F(Shapes, AVersionOneLineRecordLoadsAndIsWrittenBackInElevenBytes) {
  UIObject* page = nullptr;
  form(&page);
  auto* line = static_cast<FormLine*>(placeAt(page, "Line", {0, 0, 1000, 1000}, "L"));
  line->pen = FormFrame{2, 0x0000FF, 40};
  line->ends = 1;
  line->directionY = -1;
  const Bytes now = ownBytes(line);
  ASSERT_EQ(11u, now.size());
  Bytes old = now;
  // The 16 extra bytes have distinct values from 0xE0 to 0xEF, so a loader that took its fields
  // from the wrong place would show it in the checks below. 11 + 16 gives the 27 bytes.
  for (int i = 0; i < 16; ++i) old.push_back(std::uint8_t(0xE0 + i));
  auto* f = static_cast<FormLine*>(readAs("Line", 1, old));
  ASSERT_NE(nullptr, f) << "27 bytes of the class: " << FMlastReadError();
  EXPECT_EQ(2, +(f->pen.style));
  EXPECT_EQ(40, +(f->pen.thickness));
  EXPECT_EQ(1, f->ends);
  EXPECT_EQ(-1, f->directionY);
  EXPECT_EQ(now, ownBytes(f)) << "written back with its 11 bytes";
  // A record older than the oldest version read keeps the line's defaults.
  auto* none = static_cast<FormLine*>(readAs("Line", 0, now));
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(0, none->ends);
}

TEST_F(Shapes, BitmapRecordsOfEveryVersionGiveTheirMagnification) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* bmp = placeAt(page, "Bitmap", {0, 0, 1440, 1440}, "Pic");
  auto* b = static_cast<FormBitmap*>(bmp);
  EXPECT_EQ(100, b->magnification);
  EXPECT_EQ(std::uint32_t(SRCCOPY), b->rasterOp);
  EXPECT_EQ(15u, ownBytes(bmp).size());
  struct Case {
    std::uint16_t version;
    std::int32_t magnification;
  } cases[] = {{2, 100}, {3, 100}, {4, 50}};
  for (const Case& c : cases) {
    // Present, blank kind, then the word 50.
    const Bytes rec = {1, 0, 0xFF, 0xFF, 0, 0, 50, 0};
    auto* fresh = static_cast<FormBitmap*>(readAs("Bitmap", c.version, rec));
    ASSERT_NE(nullptr, fresh) << c.version << " " << FMlastReadError();
    EXPECT_EQ(c.magnification, fresh->magnification) << c.version;
    EXPECT_NE(0, Bitmap_blank(FMbitmapImage(fresh)));
  }
  // A version-1 picture larger than its record is refused before anything is allocated.
  Bytes rec = {1, 0, 0, 0, 0, 0, 0, 0};
  // Twenty values are listed and the language sets the remaining four to zero, so the insert below
  // may copy the full 24.
  const std::uint8_t header[24] = {0, 0, 0, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0x40, 1, 0, 1, 0};
  rec.insert(rec.end(), header, header + 24);
  EXPECT_EQ(nullptr, readAs("Bitmap", 1, rec));
  EXPECT_EQ(kFMDiskReadError, FMlastReadError());
  // A picture is saved and read back.
  BitmapRec* picture = Bitmap_new();
  const std::uint32_t pixels[16] = {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00};
  HBITMAP ddb = CreateBitmap(4, 4, 1, 32, pixels);
  HDC dc = GetDC(nullptr);
  ASSERT_NE(0, Bitmap_fromDDB(picture, ddb, nullptr, dc));
  ReleaseDC(nullptr, dc);
  // The device bitmap is deleted before the picture is saved, so the picture must hold its own
  // copy of the pixels by then.
  DeleteObject(ddb);
  ASSERT_EQ(0, FormBitmapSetImage(bmp, picture));
  b->magnification = 200;
  auto* fresh = static_cast<FormBitmap*>(readAs("Bitmap", 7, ownBytes(bmp)));
  ASSERT_NE(nullptr, fresh) << FMlastReadError();
  EXPECT_EQ(200, fresh->magnification);
  EXPECT_EQ(4, Bitmap_width(FMbitmapImage(fresh)));
}

TEST_F(Shapes, APictureCrossesInMemoryAsHandlesAndOnlyHandlesOfTheDrawingLayerAreTaken) {
  UIObject* page = nullptr;
  form(&page);
  UIObject* bmp = placeAt(page, "Bitmap", {0, 0, 1440, 1440}, "Pic");
  UIObject* other = placeAt(page, "Bitmap", {1440, 0, 2880, 1440}, "Other");
  // The save's result comes out through a pointer because the lambda returns the bytes. Phase 2
  // writes two 32-bit words, the bitmap handle and then the palette handle, which makes the 8
  // bytes expected below.
  auto save = [](UIObject* o, int* rc) {
    return intoMemory([&](BIOSTRUCT* s) { *rc = UIop<UIOsaveOp>(o, kSlotSave)(o, s, 2); });
  };
  auto load = [](UIObject* o, const Bytes& b) {
    return fromMemory(b, [&](BIOSTRUCT* s, bool*) { return UIop<UIOloadOp>(o, kSlotLoad)(o, s, 2); });
  };
  int rc = -1;
  save(bmp, &rc);
  EXPECT_EQ(33812, rc) << "a blank picture has no handles";
  BitmapRec* picture = Bitmap_new();
  const std::uint32_t pixels[12] = {0xFF0000, 0x00FF00, 0x0000FF};
  HBITMAP ddb = CreateBitmap(3, 4, 1, 32, pixels);
  HDC dc = GetDC(nullptr);
  ASSERT_NE(0, Bitmap_fromDDB(picture, ddb, nullptr, dc));
  ReleaseDC(nullptr, dc);
  DeleteObject(ddb);
  ASSERT_EQ(0, FormBitmapSetImage(bmp, picture));
  const Bytes handles = save(bmp, &rc);
  ASSERT_EQ(0, rc);
  ASSERT_EQ(8u, handles.size());
  ASSERT_EQ(0, load(other, handles));
  EXPECT_EQ(3, Bitmap_width(FMbitmapImage(static_cast<FormBitmap*>(other))));
  EXPECT_EQ(4, Bitmap_height(FMbitmapImage(static_cast<FormBitmap*>(other))));
  // The low four bytes are put together into the bitmap handle. Windows handles have 32
  // significant bits even in a 64-bit process, so a LONG carries them whole.
  HBITMAP made = static_cast<HBITMAP>(LongToHandle(LONG(handles[0] | handles[1] << 8 | handles[2] << 16 | handles[3] << 24)));
  // Words that name no bitmap of the drawing layer are refused and leave the picture blank.
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HBRUSH brush = CreateSolidBrush(0);
  HBITMAP gone = CreateBitmap(2, 2, 1, 32, pixels);
  DeleteObject(gone);
  auto words = [](HGDIOBJ a, HGDIOBJ b) {
    const std::uint32_t w[2] = {std::uint32_t(HandleToLong(a)), std::uint32_t(HandleToLong(b))};
    return Bytes(reinterpret_cast<const std::uint8_t*>(w), reinterpret_cast<const std::uint8_t*>(w) + 8);
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"no bitmap", words(nullptr, nullptr)},
      {"a number no table holds", words(LongToHandle(0x5EC0FFEE), nullptr)},
      {"a pen as the bitmap", words(pen, nullptr)},
      {"a brush as the palette", words(made, brush)},
      {"a deleted bitmap", words(gone, nullptr)},
      {"half a record", Bytes(handles.begin(), handles.begin() + 4)},
  };
  UIObject* third = placeAt(page, "Bitmap", {0, 1440, 1440, 2880}, "Third");
  for (const Case& c : cases) {
    EXPECT_EQ(kFMDiskReadError, load(third, c.bytes)) << c.what;
    EXPECT_NE(0, Bitmap_blank(FMbitmapImage(static_cast<FormBitmap*>(third)))) << c.what;
  }
  DeleteObject(pen);
  DeleteObject(brush);
  HPALETTE palette = static_cast<HPALETTE>(LongToHandle(LONG(handles[4] | handles[5] << 8 | handles[6] << 16 | handles[7] << 24)));
  // The handles in a record remain after it has been loaded, and the test deletes them. The
  // palette word may be zero, hence the condition on the next line.
  DeleteObject(made);
  if (palette) DeleteObject(palette);
}

// Paste From... of a Bitmap object reads the file chosen in its "Paste From Graphic File" dialog through the picture
// readers: a BMP, a PCX and a GIF file each show their picture in the form; a damaged file is
// refused with the reader's error and 33042, and the object keeps the picture it had.
TEST_F(Shapes, PasteFromAPictureFileShowsItAndADamagedFileKeepsThePicture) {
  UIManager* d = nullptr;
  HWND frame = nullptr;
  HWND w = shownForm(400, 300, &d, &frame);
  ASSERT_NE(nullptr, w);
  UIObject* page = FormPageNth(d, 1);
  ASSERT_NE(nullptr, page);
  UIObject* pic = placeAt(page, "Bitmap", {300, 300, 3300, 3300}, "Pic");
  const char* data = std::getenv("VR_TEST_DATA");
  ASSERT_TRUE(data);
  const auto pasteFrom = [&](const char* file) {
    // The rule has to be in place before the command is sent, since the command does not return
    // until its dialog has been answered.
    ui::AddDialogRule({"Paste From Graphic File", 0},
                      {ui::TypeInto(edt1, vrplat::DosPathOf(std::string(data) + "/" + file)), ui::PressButton(IDOK)},
                      true);
    return UIop<UIOmenuCommandOp>(pic, kSlotMenuCommand)(pic, 30662, 0);
  };
  // Inside the picture, away from the object's edge.
  LongPoint at{300, 300};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, &at, &at, 1);
  // Six pixels is well under the picture's width of 16, which is checked in the loop.
  at.x += 6;
  at.y += 6;
  const char* out = std::getenv("VR_TEST_OUTPUT");
  const struct {
    const char* file;
    COLORREF colour;
  } files[] = {{"paste_red.bmp", RGB(255, 0, 0)}, {"paste_green.pcx", RGB(0, 255, 0)}, {"paste_blue.gif", RGB(0, 0, 255)}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(1, pasteFrom(f.file)) << lastMessage();
    EXPECT_EQ(16, Bitmap_width(FMbitmapImage(static_cast<FormBitmap*>(pic))));
    UpdateWindow(w);
    EXPECT_TRUE(ui::SavePng(w, std::string(out ? out : ".") + "/form_bitmap_" + f.file + ".png"));
    EXPECT_EQ(f.colour, ui::PixelAt(w, at.x, at.y));
  }
  // Emptying the stack first means that the entries looked at below come from the damaged file and
  // not from an earlier call.
  ClearErrorStack(app);
  EXPECT_EQ(0, pasteFrom("paste_damaged.pcx"));
  // Each error was shown in a bracket of its own: the reader's reason, then the read error.
  ASSERT_GE(app->prevErrorStack.count, 1);
  EXPECT_EQ(33042u, app->prevErrorStack.entries[app->prevErrorStack.count - 1].code);
  EXPECT_EQ(16, Bitmap_width(FMbitmapImage(static_cast<FormBitmap*>(pic)))) << "the picture it had";
  // Repainting everything makes the object draw again, so the blue pixel, from the last good file,
  // proves the kept picture and not leftover window contents.
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  EXPECT_EQ(RGB(0, 0, 255), ui::PixelAt(w, at.x, at.y));
  ui::ClearDialogRules();
  DestroyWindow(frame);
}

TEST_F(Shapes, TheGridSnapsToTheNearestLineOnEitherSideOfTheOrigin) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  FormMgr* f = FMrecord(d);
  f->gridUnits = 0;
  FMsetDocumentGridUnits(d, 1);
  // The interval is kept in sixteenths of a twip: a sixteenth of an inch is 90 twips, and 90 x 16
  // = 1440.
  ASSERT_EQ(1440, f->gridX) << "90 twips";
  struct Case {
    std::int32_t in, out;
  } cases[] = {{44, 0}, {45, 90}, {-50, -90}, {-44, 0}, {-45, 0}, {-46, -90}, {135, 180}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.out, FMsnapToGridX(d, c.in)) << c.in;
    EXPECT_EQ(c.out, FMsnapToGridY(d, c.in)) << c.in;
  }
  LongRect r{44, 100, 180, 270};
  // The last argument asks for all four edges, and the result has bits for those that moved: left
  // from 44 to 0 and top from 100 to 90.
  EXPECT_EQ(0x1u | 0x4, FMsnapRectToGrid(d, &r, 0xF)) << "the right and bottom edges lay on lines already";
  EXPECT_EQ(0, r.left);
  EXPECT_EQ(90, r.top);
  // A metric locale gives a millimetre grid.
  vrplat::SetLocaleValue(LOCALE_IMEASURE, "0");
  // Units and interval are zeroed so that they are worked out again from the locale instead of
  // keeping the inch grid set above.
  f->gridUnits = 0;
  f->gridX = 0;
  EXPECT_EQ(0, FMgridCalculateInterval(d));
  vrplat::SetLocaleValue(LOCALE_IMEASURE, nullptr);
  // A millimetre is about 56.69 twips, and 56.69 x 16 is about 907. The locale override is already
  // removed, so it does not reach later tests.
  EXPECT_EQ(907, f->gridX);
  EXPECT_EQ(2, f->gridUnits);
  std::int32_t v[2];
  FMgridSetInterval(v, 1, 1, 16);
  EXPECT_EQ(1440, v[0]);
}

TEST_F(Shapes, GroupingNeedsOneContainerAndUngroupingAsksForObjectsWithMethods) {
  UIObject* page = nullptr;
  UIManager* d = form(&page);
  UIObject* box = placeAt(page, "Box", {0, 0, 3000, 3000}, "Outer");
  static_cast<FormObj*>(box)->formFlags |= kFOContainObjects;
  UIObject* inside = placeAt(box, "Box", {100, 100, 500, 500}, "Inside");
  UIObject* a = placeAt(page, "Box", {4000, 1000, 5000, 2000}, "A");
  UIObject* b = placeAt(page, "Ellipse", {5500, 1500, 6500, 3000}, "B");
  // Changes bit 0 of the selection state and leaves the other bits alone.
  auto sel = [](UIObject* o, bool on) {
    auto* p = static_cast<FormObj*>(o);
    p->selectState = on ? p->selectState | 1u : p->selectState & ~1u;
  };
  sel(inside, true);
  sel(a, true);
  // The answer has three values: 0 when the selection cannot be grouped, 1 when it can, and -1
  // when it is a single group. Here one object is in the outer box and the other on the page; the
  // grouping call makes the same refusal itself.
  EXPECT_EQ(0, FMcanGroupSelection(d, nullptr)) << "two containers";
  EXPECT_EQ(kFMInternal, FMgroupSelection(d));
  sel(inside, false);
  EXPECT_EQ(0, FMcanGroupSelection(d, nullptr)) << "one ordinary object";
  sel(b, true);
  FMgroupInfo info{};
  ASSERT_EQ(1, FMcanGroupSelection(d, &info));
  EXPECT_EQ(2, info.count);
  ASSERT_EQ(0, FMgroupSelection(d));
  UIObject* group = a->container;
  ASSERT_NE(page, group);
  EXPECT_EQ(b->container, group);
  EXPECT_EQ(15u, group->cls->key);
  EXPECT_EQ(4000, group->left);
  EXPECT_EQ(1000, group->top);
  // The members span x from 4000 to 6500 and y from 1000 to 3000, so 2500 by 2000 before the
  // extra. Their own positions become relative to the group: A moves to 0 and B to 5500 - 4000 =
  // 1500.
  EXPECT_EQ(2500 + 30, group->width) << "30 twips larger than its members";
  EXPECT_EQ(2000 + 30, group->height);
  EXPECT_EQ(0, a->left);
  EXPECT_EQ(1500, b->left);
  EXPECT_EQ(-1, FMcanGroupSelection(d, nullptr)) << "the group alone is selected";
  std::uint16_t flag = 0;
  EXPECT_EQ(kPRNotValid, UIOgetProperty(group, 53, &flag));
  // The point lies over A, yet the group itself is the answer and not its member.
  EXPECT_EQ(group, UIop<UIOhitTestOp>(group, kSlotHitTest)(group, LongPoint{4100, 1100}));
  // With methods the ungroup asks; No keeps the group and its methods.
  ASSERT_EQ(0, dsvtNewSource(group, 0, "open", "method open(var eventInfo Event) endMethod"));
  ui::AnswerMessageBox("has Kelscript on it", "WARNING", IDNO);
  // Answering No still returns 0, so the result does not tell whether the group was taken apart;
  // the members' container does.
  EXPECT_EQ(0, FMungroupSelection(d));
  EXPECT_EQ(group, a->container);
  EXPECT_NE(0, dsvtHasKelMethods(group));
  ui::AnswerMessageBox("has Kelscript on it", "WARNING", IDYES);
  EXPECT_EQ(0, FMungroupSelection(d));
  EXPECT_EQ(page, a->container);
  EXPECT_EQ(page, b->container);
  // Ungrouping adds the group's origin back: 0 + 4000 and 1500 + 4000.
  EXPECT_EQ(4000, a->left);
  EXPECT_EQ(5500, b->left);
}
}  // namespace shapes_test
