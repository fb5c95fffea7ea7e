// A container that shows a scroll bar paints it after its children when the form's window draws.
#include <cstdint>

#include "docfixture.h"
#include "uidriver/uidriver.h"

namespace scrollbars_test {

class ContainerBars : public docfile_test::DocFileBase {};

TEST_F(ContainerBars, AShownBarIsPaintedWithTheContainer) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, nullptr);
  ASSERT_TRUE(window);
  FMrecord(d)->displayFlags &= ~kFMDispFrameObjects;
  UIObject* page = FormPageNth(d, 1);
  UIObject* box = add(page, "Box", "Scroller");
  LongRect r{1440, 1440, 4320, 4320};
  UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, box, &r);
  auto* c = static_cast<UIContainer*>(box);
  c->extentW = 2880;
  c->extentH = 2880 * 4;
  // Just inside the box's right edge below the first arrow (the thumb stands at the top), and the
  // box's middle.
  LongPoint p[2] = {{4320, 1440 + 300}, {2160, 2880}};
  UIop<UIMpointsOp>(d, kSlotPos2Pix)(d, p, p, 2);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  const COLORREF before = vrplat::uidriver::PixelAt(window, p[0].x - 4, p[0].y);
  EXPECT_EQ(COLORREF(0xFFFFFF), before) << "no bar while it is not shown";
  const LongRect inner = [&] {
    LongRect r{0, 0, box->width, box->height};
    UIop<UICinnerRectOp>(box, kSlotInnerRect)(box, &r);
    return r;
  }();
  EXPECT_EQ(box->width, inner.right) << "no bar, the whole width";
  c->scrollFlags |= 0x20 | 0x8;  // the vertical bar allowed and shown
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_NE(COLORREF(0xFFFFFF), vrplat::uidriver::PixelAt(window, p[0].x - 4, p[0].y)) << "the thumb at the top";
  EXPECT_EQ(COLORREF(0xFFFFFF), vrplat::uidriver::PixelAt(window, p[1].x, p[1].y)) << "the content beside it";
  LongRect less{0, 0, box->width, box->height};
  UIop<UICinnerRectOp>(box, kSlotInnerRect)(box, &less);
  EXPECT_LT(less.right, box->width) << "the shown bar takes its width off the inner area";
  EXPECT_EQ(box->height, less.bottom);
  DestroyWindow(window);
  DestroyWindow(frame);
}
}  // namespace scrollbars_test
