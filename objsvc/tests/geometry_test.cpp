// What painting asks of the object geometry: the visible areas of containers, whether a
// rectangle is in view, the clipping bracket of a manager's device context and its font cache.
#include "coresvc/fonts.h"
#include "coresvc/startup.h"
#include "objtest.h"

namespace geometry_test {

using namespace objtest;

// A manager drawing into a memory device context of 200 x 100 pixels at 96 dpi (15 twips a
// pixel), with a page inside it and a box on the page.
class Painting : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    m = manager();
    m->width = 3000, m->height = 1500;
    UIMsetScaleFactors(m, 96, 96, 0);
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, 200, 100);
    oldBitmap = SelectObject(dc, bitmap);
    m->dc = dc;
    page = child(m, UICregister(), "page");
    page->left = 150, page->top = 150, page->width = 1500, page->height = 750;
    box = child(page, UICregister(), "box");
    box->left = 300, box->top = 150, box->width = 300, box->height = 150;
  }
  void TearDown() override {
    m->dc = nullptr;
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ObjTest::TearDown();
  }
  RECT clipBox() {
    RECT r{};
    GetClipBox(dc, &r);
    return r;
  }
  UIManager* m = nullptr;
  UIObject* page = nullptr;
  UIObject* box = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
};

bool same(const LongRect& r, std::int32_t l, std::int32_t t, std::int32_t rr, std::int32_t b) {
  return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

TEST_F(Painting, VisibleAreasOfContainersAndRectanglesInView) {
  LongRect r;
  // Without a container: the object's own inner area.
  ASSERT_EQ(1, GlobalContainerClipRect(m, &r));
  EXPECT_TRUE(same(r, 0, 0, 3000, 1500));
  // Inside the page: what the page shows of its content, in window coordinates.
  ASSERT_EQ(1, GlobalContainerClipRect(box, &r));
  EXPECT_TRUE(same(r, 150, 150, 1650, 900));
  // A page scrolled and cut by the manager's edge.
  page->left = 2400;
  static_cast<UIContainer*>(page)->scrollX = 100;
  ASSERT_EQ(1, GlobalContainerClipRect(box, &r));
  EXPECT_TRUE(same(r, 2400, 150, 3000, 900));
  // A page wholly outside the manager shows nothing.
  page->left = 4000;
  EXPECT_EQ(0, GlobalContainerClipRect(box, &r));
  page->left = 150;
  static_cast<UIContainer*>(page)->scrollX = 0;

  const struct {
    LongRect area;
    int inView;
  } cases[] = {
      {{450, 300, 750, 450}, 1},    // the box's own place
      {{150, 150, 1650, 900}, 1},   // the page's whole visible area, edges included
      {{100, 300, 750, 450}, 0},    // left of the page
      {{450, 300, 750, 1000}, 0},   // below the page
      {{2000, 300, 2100, 400}, 0},  // beside it
  };
  for (const auto& c : cases) EXPECT_EQ(c.inView, UICinView(page, &c.area)) << c.area.left << "," << c.area.bottom;
  EXPECT_EQ(1, UICinView(box, nullptr)) << "no rectangle: the container's own bounds";
  box->left = 1400;
  EXPECT_EQ(0, UICinView(box, nullptr));
}

TEST_F(Painting, ARectangleInViewMustAlsoLieInTheWindow) {
  TestWindow tw("ObjsvcViewWindow", nullptr, 40, 40);
  HWND window = tw.window;
  ASSERT_NE(nullptr, window);
  RECT client;
  GetClientRect(window, &client);
  ASSERT_EQ(40, client.right);
  m->window = window;
  // 150..600 twips are 10..40 pixels: inside. The box, 450..750 twips, is 30..50 pixels: it is
  // in the page's view but leaves the window.
  const LongRect inside{150, 150, 600, 600};
  EXPECT_EQ(1, UICinView(page, &inside));
  EXPECT_EQ(0, UICinView(box, nullptr));
  m->window = nullptr;
}

TEST_F(Painting, ClippingIsNarrowedAndPutBack) {
  for (const std::uint32_t printer : {0u, kUIMgrPrinter}) {
    m->managerFlags = (m->managerFlags & ~kUIMgrPrinter) | printer;
    const RECT whole = clipBox();
    ASSERT_EQ(200, whole.right);
    RECT saved{};
    const RECT part{50, 20, 300, 80};
    ASSERT_EQ(1, UIMintersectClipRgn(m, &part, &saved));
    EXPECT_EQ(0, saved.left);
    EXPECT_EQ(200, saved.right);
    RECT now = clipBox();
    EXPECT_EQ(50, now.left);
    EXPECT_EQ(20, now.top);
    EXPECT_EQ(200, now.right);
    EXPECT_EQ(80, now.bottom);
    // A nested bracket that meets nothing changes nothing.
    RECT inner{};
    const RECT away{300, 0, 400, 50};
    EXPECT_EQ(0, UIMintersectClipRgn(m, &away, &inner));
    now = clipBox();
    EXPECT_EQ(50, now.left);
    EXPECT_EQ(200, now.right);
    UIMrestoreClipRgn(m, &saved);
    now = clipBox();
    EXPECT_EQ(0, now.left) << "printer " << printer;
    EXPECT_EQ(0, now.top);
    EXPECT_EQ(200, now.right);
    EXPECT_EQ(100, now.bottom);
  }
  RECT saved;
  const RECT any{0, 0, 10, 10};
  m->dc = nullptr;
  EXPECT_EQ(0, UIMintersectClipRgn(m, &any, &saved)) << "no device context: nothing to draw";
  m->dc = dc;
}

TEST_F(Painting, AnOutlineIsDrawnByInversionAndTakenAwayAgain) {
  // The box lies at 30..50 by 20..30 pixels; count the pixels that differ from the background.
  InitSRV();  // the drawing library's outline pattern
  RECT all{0, 0, 200, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  auto marked = [&] {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) n += GetPixel(dc, x, y) != RGB(255, 255, 255);
    return n;
  };
  const auto outline = UIop<UIOoutlineOp>(box, kSlotOutline);
  outline(box, 1);
  EXPECT_TRUE(box->modeBits & kUIMOutline);
  const int framed = marked();
  EXPECT_GT(framed, 0);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) ASSERT_TRUE(x >= 30 && x <= 50 && y >= 20 && y <= 30) << x << "," << y;
  outline(box, 1);
  EXPECT_EQ(framed, marked()) << "the same state again draws nothing";
  outline(box, 0);
  EXPECT_FALSE(box->modeBits & kUIMOutline);
  EXPECT_EQ(0, marked());
  ExitSRV();
}

class FontCache : public Painting {
 protected:
  void SetUp() override {
    Painting::SetUp();
    ASSERT_GT(fonInitFonts(desk->window()), -1);
    small = fonGetDefaultFont(FON_SCREEN);
    large = fonPutSize(small, 24);
    ASSERT_NE(small, large);
  }
  void TearDown() override {
    fonDeinitFonts(desk->window());
    Painting::TearDown();
  }
  HFONT current() { return static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)); }
  LONG height() {
    LOGFONTA lf{};
    GetObjectA(current(), sizeof lf, &lf);
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  }
  FontId small = 0, large = 0;
};

TEST_F(FontCache, AFontIsOpenedOncePerIdAndTheFirstFontComesBack) {
  const HFONT first = current();
  // An outer drawing's cache, saved and restored around this one.
  m->fontCache = {kUIFontSelected, 77, nullptr};
  UIFontCache outer{};
  UIinitGDIcache(m, &outer);
  EXPECT_EQ(77u, outer.fontId);
  EXPECT_EQ(0u, m->fontCache.flags);

  UIselectFont(m, small);
  const HFONT a = current();
  EXPECT_NE(first, a);
  EXPECT_EQ(first, m->fontCache.savedFirst);
  EXPECT_EQ(kUIFontFirstSaved | kUIFontSelected, m->fontCache.flags);
  UIselectFont(m, small);
  EXPECT_EQ(a, current()) << "the same id again opens nothing";

  UIselectFont(m, large);
  const HFONT b = current();
  EXPECT_NE(a, b);
  EXPECT_EQ(0u, GetObjectType(a)) << "the replaced font is deleted, not the first one";
  EXPECT_EQ(first, m->fontCache.savedFirst);
  EXPECT_NE(0u, GetObjectType(first));

  // After a zoom or font change the same id is opened again.
  UIInvalidateFontCache(m);
  EXPECT_EQ(kUIFontFirstSaved, m->fontCache.flags);
  UIselectFont(m, large);
  const HFONT c = current();
  EXPECT_NE(b, c);
  EXPECT_EQ(0u, GetObjectType(b));

  UIdiscardGDIcache(m, &outer);
  EXPECT_EQ(first, current());
  EXPECT_EQ(0u, GetObjectType(c)) << "the last font is deleted";
  EXPECT_EQ(77u, m->fontCache.fontId);
  EXPECT_EQ(kUIFontSelected, m->fontCache.flags);
  UIdiscardGDIcache(m, nullptr);
  EXPECT_EQ(0u, m->fontCache.flags);
  EXPECT_EQ(first, current()) << "a cache that saved no first font leaves the context alone";
}

TEST_F(FontCache, FontsOpenAtTheDocumentsZoom) {
  UIinitGDIcache(m, nullptr);
  UIselectFont(m, large);
  const LONG plain = height();
  UIdiscardGDIcache(m, nullptr);
  DsvtDocumentOf(m)->zoom = 2048;
  UIinitGDIcache(m, nullptr);
  UIselectFont(m, large);
  EXPECT_NEAR(2 * plain, height(), 1);
  UIdiscardGDIcache(m, nullptr);
  DsvtDocumentOf(m)->zoom = 0;
}

}  // namespace geometry_test
