// Regions: banded results of every combination, equality that does not depend on how a
// region was built, the RGNDATA form, curved and polygonal regions, and painting them.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "testsupport/canvas.h"
#include "win32/errors.h"

using namespace vrtest;

namespace region_test {

// Asks for the size with no buffer, then fills a buffer of exactly that size. The region must be
// one GetRegionData accepts, because the header is read from the buffer whatever size came back.
// The header is copied out with memcpy rather than read through the cast pointer, since the
// storage is an array of bytes.
std::vector<RECT> RectsOf(HRGN region) {
  DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<BYTE> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  EXPECT_EQ(GetRegionData(region, size, data), size);
  RGNDATAHEADER header;
  std::memcpy(&header, data, sizeof header);
  std::vector<RECT> rects(header.nCount);
  // An empty region has a header and no rectangles, so there is nothing to copy and the vector may
  // have no storage to copy into.
  if (header.nCount != 0) std::memcpy(rects.data(), data->Buffer, header.nCount * sizeof(RECT));
  return rects;
}

// Writes the rectangles in the order the region holds them, so comparing two texts checks the
// banding and its order as well as the area. An empty region gives an empty string.
std::string Text(const std::vector<RECT>& rects) {
  std::string out;
  for (const RECT& r : rects) {
    out += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  }
  return out;
}

// A region cut to a rectangle is the region less what lies outside the rectangle, in the same
// banded form: bands that the cut leaves with equal spans merge, and bands it empties go.
TEST(Regions, CutToARectangleIsTheBandedIntersection) {
  // The two bands differ in width, 4 and 6, so their union stays two rectangles. The cut at x = 4
  // leaves both with the span 0 to 4, and they must then join into one.
  HRGN merged = CreateRectRgn(0, 0, 4, 2), lower = CreateRectRgn(0, 2, 6, 4), box = CreateRectRgn(0, 0, 4, 4);
  CombineRgn(merged, merged, lower, RGN_OR);
  EXPECT_EQ(CombineRgn(merged, merged, box, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(Text(RectsOf(merged)), "(0,0,4,4)");
  DeleteObject(merged);
  DeleteObject(lower);
  DeleteObject(box);
  // The fixed seed repeats the same draws on each run, so the round number printed with a failure
  // is enough to find it again.
  unsigned seed = 12345;
  // Gives 0 to n - 1, so n must be above zero. The unsigned arithmetic wraps by definition, and
  // the upper half of the seed is used because the low bits of such a generator repeat quickly.
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % unsigned(n));
  };
  for (int round = 0; round < 300; ++round) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // One to six parts, with the count drawn once before the loop. Left and top are 0 to 15 and
    // the sides 1 to 8 long, so no part reaches past 23.
    for (int k = 0, parts = 1 + next(6); k < parts; ++k) {
      int l = next(16), t = next(16);
      HRGN part = CreateRectRgn(l, t, l + 1 + next(8), t + 1 + next(8));
      // The third and sixth parts are XORed, which can open holes and split bands that unions
      // alone would leave whole.
      CombineRgn(region, region, part, k % 3 == 2 ? RGN_XOR : RGN_OR);
      DeleteObject(part);
    }
    // The cut may begin at -2, before any part, and may end beyond them all, so some cuts miss the
    // region or contain it entirely.
    int l = next(20) - 2, t = next(20) - 2;
    RECT cut{l, t, l + 1 + next(14), t + 1 + next(14)};
    // CombineRgn writes into a region that already exists, so the three results start out as empty
    // ones.
    HRGN rect = CreateRectRgnIndirect(&cut), within = CreateRectRgn(0, 0, 0, 0), outside = CreateRectRgn(0, 0, 0, 0),
         other = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(within, region, rect, RGN_AND);
    // The same area by differences alone.
    CombineRgn(outside, region, rect, RGN_DIFF);
    // Taking from the region what lies outside the rectangle leaves the intersection: A - (A - R)
    // is A AND R. Comparing texts then asks for the same bands from both routes.
    CombineRgn(other, region, outside, RGN_DIFF);
    EXPECT_EQ(Text(RectsOf(within)), Text(RectsOf(other))) << round;
    // Either order of the operands.
    CombineRgn(other, rect, region, RGN_AND);
    EXPECT_EQ(Text(RectsOf(within)), Text(RectsOf(other))) << round;
    // Checks each point against the definition, since the two routes above could agree and both be
    // wrong. Right and bottom edges are outside. The points from -3 to 25 surround all the parts,
    // which lie within 0 to 23.
    for (int y = -3; y < 26; ++y)
      for (int x = -3; x < 26; ++x)
        ASSERT_EQ(PtInRegion(within, x, y) != 0,
                  PtInRegion(region, x, y) && x >= cut.left && x < cut.right && y >= cut.top && y < cut.bottom)
            << round << " " << x << "," << y;
    for (HRGN r : {region, rect, within, outside, other}) DeleteObject(r);
  }
}

// Expected rectangles run band by band from the top, and left to right within a band. For the
// overlapping pair under RGN_OR, rows 0 to 2 hold only a, rows 2 to 4 span both from 0 to 6, and
// rows 4 to 6 hold only b, which makes three rectangles.
TEST(Regions, CombineTable) {
  struct Case {
    RECT a, b;
    int mode;
    // What CombineRgn returns: NULLREGION for no area, SIMPLEREGION for one rectangle,
    // COMPLEXREGION for more.
    int kind;
    const char* rects;
  } cases[] = {
      {{0, 0, 4, 4}, {2, 2, 6, 6}, RGN_AND, SIMPLEREGION, "(2,2,4,4)"},
      {{0, 0, 4, 4}, {2, 2, 6, 6}, RGN_OR, COMPLEXREGION, "(0,0,4,2)(0,2,6,4)(2,4,6,6)"},
      {{0, 0, 4, 4}, {2, 2, 6, 6}, RGN_XOR, COMPLEXREGION, "(0,0,4,2)(0,2,2,4)(4,2,6,4)(2,4,6,6)"},
      {{0, 0, 4, 4}, {2, 2, 6, 6}, RGN_DIFF, COMPLEXREGION, "(0,0,4,2)(0,2,2,4)"},
      {{0, 0, 4, 4}, {2, 2, 6, 6}, RGN_COPY, SIMPLEREGION, "(0,0,4,4)"},
      {{0, 0, 4, 4}, {5, 5, 6, 6}, RGN_AND, NULLREGION, ""},
      {{0, 0, 4, 4}, {0, 0, 4, 4}, RGN_XOR, NULLREGION, ""},
      {{0, 0, 4, 4}, {1, 1, 3, 3}, RGN_DIFF, COMPLEXREGION, "(0,0,4,1)(0,1,1,3)(3,1,4,3)(0,3,4,4)"},
      // Pieces that touch merge into one rectangle, across and down.
      {{0, 0, 2, 4}, {2, 0, 4, 4}, RGN_OR, SIMPLEREGION, "(0,0,4,4)"},
      {{0, 0, 4, 2}, {0, 2, 4, 4}, RGN_OR, SIMPLEREGION, "(0,0,4,4)"},
      // Within a rectangle that cuts nothing.
      {{1, 1, 3, 3}, {0, 0, 4, 4}, RGN_AND, SIMPLEREGION, "(1,1,3,3)"},
  };
  for (const Case& c : cases) {
    HRGN a = CreateRectRgnIndirect(&c.a), b = CreateRectRgnIndirect(&c.b), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.mode << " " << c.rects;
    EXPECT_EQ(Text(RectsOf(out)), c.rects) << c.mode;
    // The destination may be a source.
    EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.kind);
    // By now a holds the result and is no longer the source, which is why the separate destination
    // was checked first. Two empty results must count as equal too.
    EXPECT_TRUE(EqualRgn(a, out));
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(out);
  }
}

TEST(Regions, EqualWhateverTheHistory) {
  // A 4x4 square built from four quarters in a scattered order equals the plain square.
  HRGN square = CreateRectRgn(0, 0, 4, 4);
  HRGN built = CreateRectRgn(2, 2, 4, 4);
  // With the lower right quarter already there, the first of these touches it only at a corner.
  // The next completes the top band, and the last makes both bands equal so that they can merge.
  const RECT parts[] = {{0, 0, 2, 2}, {2, 0, 4, 2}, {0, 2, 2, 4}};
  for (const RECT& r : parts) {
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(built, built, part, RGN_OR);
    DeleteObject(part);
  }
  EXPECT_TRUE(EqualRgn(square, built));
  // A single rectangle shows that the quarters really merged, both across and down.
  EXPECT_EQ(RectsOf(built).size(), 1u);
  RECT box;
  EXPECT_EQ(GetRgnBox(built, &box), SIMPLEREGION);
  EXPECT_EQ(Text({box}), "(0,0,4,4)");
  // Moving and setting.
  EXPECT_EQ(OffsetRgn(built, 10, -1), SIMPLEREGION);
  // The square now covers x from 10 up to 14 and y from -1 up to 3, so its corner is inside and x
  // = 14 is already outside.
  EXPECT_TRUE(PtInRegion(built, 10, -1));
  EXPECT_FALSE(PtInRegion(built, 14, 0));
  // The first shares only the pixel column 13 and row 2 with the square. The second begins at 14,
  // the excluded right edge, so the two have no pixel in common.
  RECT touching{13, 2, 20, 9}, apart{14, 0, 20, 9};
  EXPECT_TRUE(RectInRegion(built, &touching));
  EXPECT_FALSE(RectInRegion(built, &apart));
  EXPECT_TRUE(SetRectRgn(built, 5, 5, 1, 1));  // corners in any order
  EXPECT_EQ(GetRgnBox(built, &box), SIMPLEREGION);
  EXPECT_EQ(Text({box}), "(1,1,5,5)");
  // Equal left and right edges are accepted and make the region empty, and its box is then all
  // zeros.
  EXPECT_TRUE(SetRectRgn(built, 3, 3, 3, 9));
  EXPECT_EQ(GetRgnBox(built, &box), NULLREGION);
  EXPECT_EQ(Text({box}), "(0,0,0,0)");
  DeleteObject(square);
  DeleteObject(built);
}

TEST(Regions, DataRoundTripAndRefusals) {
  // The hole leaves four rectangles: the full band above it, one piece on each side of it, and the
  // full band below.
  HRGN a = CreateRectRgn(0, 0, 10, 10), hole = CreateRectRgn(3, 3, 6, 6);
  CombineRgn(a, a, hole, RGN_DIFF);
  DWORD size = GetRegionData(a, 0, nullptr);
  EXPECT_EQ(size, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT));
  std::vector<BYTE> buffer(size + 8);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  // One byte too few gives 0, not a shortened list.
  EXPECT_EQ(GetRegionData(a, size - 1, data), 0u);
  EXPECT_EQ(GetRegionData(a, size, data), size);
  // A larger buffer: the answer is still the size of the data, not of the buffer.
  EXPECT_EQ(GetRegionData(a, DWORD(buffer.size()), data), size);
  RGNDATAHEADER header;
  std::memcpy(&header, data, sizeof header);
  EXPECT_EQ(header.dwSize, sizeof(RGNDATAHEADER));
  EXPECT_EQ(header.iType, DWORD(RDH_RECTANGLES));
  EXPECT_EQ(header.nCount, 4u);
  EXPECT_EQ(header.nRgnSize, 4 * sizeof(RECT));
  EXPECT_EQ(Text({header.rcBound}), "(0,0,10,10)");
  HRGN copy = ExtCreateRegion(nullptr, size, data);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(EqualRgn(a, copy));
  // Rectangles from outside may overlap and come in any order; a moving transform applies.
  struct {
    RGNDATAHEADER h;
    // The rectangles follow the header directly, where RGNDATA has its Buffer, so the struct can
    // be passed as one with three entries.
    RECT r[3];
  } loose{};
  // nRgnSize and rcBound stay zero, and the region is still expected to be built from the count
  // and the rectangles.
  loose.h.dwSize = sizeof(RGNDATAHEADER);
  loose.h.iType = RDH_RECTANGLES;
  loose.h.nCount = 3;
  loose.r[0] = RECT{2, 5, 6, 8};
  loose.r[1] = RECT{0, 0, 4, 6};
  loose.r[2] = RECT{1, 1, 3, 3};
  XFORM move{1, 0, 0, 1, 100, 0};
  HRGN built = ExtCreateRegion(&move, sizeof loose, reinterpret_cast<RGNDATA*>(&loose));
  ASSERT_NE(built, nullptr);
  // The third rectangle lies inside the second and adds nothing. The other two overlap in rows 5
  // to 6, which become a band of their own from 0 to 6, and the transform then adds 100 to each x.
  EXPECT_EQ(Text(RectsOf(built)), "(100,0,104,5)(100,5,106,6)(102,6,106,8)");
  // Bad headers, short buffers and turning transforms are refused.
  loose.h.nCount = 4;
  // Four rectangles need 64 bytes after the header, but the size passed covers only three.
  EXPECT_EQ(ExtCreateRegion(nullptr, sizeof loose, reinterpret_cast<RGNDATA*>(&loose)), nullptr);
  // Each field is put back before the next one is spoiled, so every refusal has a single cause.
  loose.h.nCount = 3;
  loose.h.iType = 2;
  EXPECT_EQ(ExtCreateRegion(nullptr, sizeof loose, reinterpret_cast<RGNDATA*>(&loose)), nullptr);
  loose.h.iType = RDH_RECTANGLES;
  // A quarter turn maps rectangles to rectangles, yet it is expected to be refused.
  XFORM turn{0, 1, -1, 0, 0, 0};
  EXPECT_EQ(ExtCreateRegion(&turn, sizeof loose, reinterpret_cast<RGNDATA*>(&loose)), nullptr);
  EXPECT_EQ(ExtCreateRegion(nullptr, 8, reinterpret_cast<RGNDATA*>(&loose)), nullptr);
  EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(a, a, hole, 9), ERROR);
  EXPECT_EQ(CombineRgn(a, reinterpret_cast<HRGN>(GetStockObject(BLACK_BRUSH)), hole, RGN_OR), ERROR);
  EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), nullptr);
  EXPECT_EQ(CreateEllipticRgn(0, -100000000, 10, 100000000), nullptr);  // too many rows to hold
  for (HRGN r : {a, hole, copy, built}) DeleteObject(r);
}

// A region call that refuses its arguments leaves the last error as it was.
TEST(Regions, RefusalsLeaveTheLastError) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 20, 20);
  RECT box{};
  // Each call is refused; the last error is set just before it.
  using Call = bool (*)(HRGN, HRGN);
  struct Check {
    const char* call;
    // Returns true when the call was refused. The lambdas capture nothing, which lets them convert
    // to this plain function pointer, and the regions come in as arguments.
    Call run;
  } checks[] = {
      {"CreateRectRgn", [](HRGN, HRGN) { return CreateRectRgn(0, 0, 0x7FFFFFFF, 10) == nullptr; }},
      {"CreateRectRgnIndirect", [](HRGN, HRGN) { return CreateRectRgnIndirect(nullptr) == nullptr; }},
      {"CreateRoundRectRgn", [](HRGN, HRGN) { return CreateRoundRectRgn(0, 0, 10, 10, 0x7FFFFFFF, 2) == nullptr; }},
      {"CreateEllipticRgn", [](HRGN, HRGN) { return CreateEllipticRgn(-0x7FFFFFFF, 0, 10, 10) == nullptr; }},
      {"CreateEllipticRgnIndirect", [](HRGN, HRGN) { return CreateEllipticRgnIndirect(nullptr) == nullptr; }},
      {"CreatePolygonRgn", [](HRGN, HRGN) { return CreatePolygonRgn(nullptr, 3, ALTERNATE) == nullptr; }},
      {"CreatePolygonRgn mode",
       [](HRGN, HRGN) {
         // The points are a proper triangle, leaving the fill mode 7 as the only reason to refuse.
         POINT points[3] = {{0, 0}, {5, 0}, {0, 5}};
         return CreatePolygonRgn(points, 3, 7) == nullptr;
       }},
      {"CreatePolyPolygonRgn count",
       [](HRGN, HRGN) {
         POINT points[1] = {{0, 0}};
         INT count = 1;
         return CreatePolyPolygonRgn(points, &count, 1, WINDING) == nullptr;
       }},
      {"CreatePolygonRgn range",
       [](HRGN, HRGN) {
         POINT points[3] = {{0, 0}, {0x40000000, 0}, {0, 5}};
         return CreatePolygonRgn(points, 3, WINDING) == nullptr;
       }},
      {"CombineRgn", [](HRGN x, HRGN y) { return CombineRgn(x, x, y, 9) == ERROR; }},
      {"SetRectRgn", [](HRGN x, HRGN) { return !SetRectRgn(x, 0, 0x7FFFFFFF, 1, 1); }},
      {"OffsetRgn", [](HRGN x, HRGN) { return OffsetRgn(x, 0x7FFFFFF0, 0) == ERROR; }},
      {"GetRgnBox", [](HRGN x, HRGN) { return GetRgnBox(x, nullptr) == ERROR; }},
  };
  for (const Check& c : checks) {
    // A marker value no call here is expected to set, so a call that clears the error is caught as
    // well as one that sets it.
    SetLastError(12345);
    EXPECT_TRUE(c.run(a, b)) << c.call;
    EXPECT_EQ(GetLastError(), 12345u) << c.call;
  }
  // Nothing was changed by the refusals.
  EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
  // Several of the calls name a as their destination, so its unchanged box shows that they refused
  // before writing.
  EXPECT_EQ(Text({box}), "(0,0,10,10)");
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Regions, EllipsesAreSymmetricAndPolygonsFollowTheFillMode) {
  // Odd and even sizes both matter: at width 9 column 4 is its own mirror, while at width 10
  // columns 4 and 5 mirror each other. The boxes start at 0, which makes the mirror of x simply
  // right - 1 - x.
  for (RECT box : {RECT{0, 0, 9, 7}, RECT{0, 0, 10, 10}, RECT{0, 0, 3, 3}, RECT{0, 0, 16, 5}}) {
    HRGN e = CreateEllipticRgnIndirect(&box);
    RECT found;
    GetRgnBox(e, &found);
    // The ellipse must reach all four sides of the box it was given.
    EXPECT_EQ(Text({found}), Text({box}));
    for (int y = 0; y < box.bottom; ++y) {
      for (int x = 0; x < box.right; ++x) {
        bool in = PtInRegion(e, x, y);
        EXPECT_EQ(in, bool(PtInRegion(e, box.right - 1 - x, y))) << x << "," << y;
        EXPECT_EQ(in, bool(PtInRegion(e, x, box.bottom - 1 - y))) << x << "," << y;
      }
    }
    DeleteObject(e);
  }
  // Corner ellipses 4 across and 4 high round off only 2 pixels each way, so (0,3) and (4,0) lie
  // on the straight edges and only the very corner is lost.
  HRGN round = CreateRoundRectRgn(0, 0, 10, 8, 4, 4);
  EXPECT_FALSE(PtInRegion(round, 0, 0));
  EXPECT_TRUE(PtInRegion(round, 0, 3));
  EXPECT_TRUE(PtInRegion(round, 4, 0));
  DeleteObject(round);
  // A five-pointed star: its middle is inside by WINDING only.
  const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE), winding = CreatePolygonRgn(star, 5, WINDING);
  // The outline goes round the middle twice: an even count is outside for ALTERNATE, a nonzero one
  // is inside for WINDING. The tip at (10,3) is enclosed once and so is inside.
  EXPECT_FALSE(PtInRegion(alternate, 10, 10));
  EXPECT_TRUE(PtInRegion(winding, 10, 10));
  EXPECT_TRUE(PtInRegion(alternate, 10, 3));
  // Left and top edges in, right and bottom out.
  const POINT square[] = {{2, 2}, {6, 2}, {6, 5}, {2, 5}};
  HRGN plain = CreatePolygonRgn(square, 4, ALTERNATE);
  EXPECT_EQ(Text(RectsOf(plain)), "(2,2,6,5)");
  const POINT two[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {4, 0}, {6, 0}, {6, 2}, {4, 2}};
  // The point list is used up in turn, four points for each polygon. Both squares share rows 0 to
  // 2, so the result is one band with two spans.
  const INT counts[] = {4, 4};
  HRGN pair = CreatePolyPolygonRgn(two, counts, 2, ALTERNATE);
  EXPECT_EQ(Text(RectsOf(pair)), "(0,0,2,2)(4,0,6,2)");
  for (HRGN r : {alternate, winding, plain, pair}) DeleteObject(r);
}

TEST(Regions, PaintingRegions) {
  Canvas canvas(8, 6);
  HRGN region = CreateRectRgn(1, 1, 7, 5);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The frame is 2 wide at the sides and 1 high at top and bottom, drawn inside the region, which
  // leaves columns 3 and 4 of rows 2 and 3 white.
  ASSERT_TRUE(FrameRgn(canvas.dc, region, black, 2, 1));
  EXPECT_EQ(canvas.Picture(), Rows({"........", ".######.", ".##..##.", ".##..##.", ".######.", "........"}));
  // Inverting reaches only the region's pixels, so the frame turns white and the middle black
  // while the border of the canvas stays white.
  ASSERT_TRUE(InvertRgn(canvas.dc, region));
  EXPECT_EQ(canvas.Picture(), Rows({"........", "........", "...##...", "...##...", "........", "........"}));
  ASSERT_TRUE(InvertRgn(canvas.dc, region));
  canvas.Clear();
  // PaintRgn uses the context's brush and raster operation; FillRgn copies its brush.
  SelectObject(canvas.dc, black);
  // This mode stays set for the FillRgn below, which must turn the same pixels black in spite of
  // it.
  SetROP2(canvas.dc, R2_XORPEN);
  HRGN small = CreateRectRgn(0, 0, 2, 2);
  ASSERT_TRUE(PaintRgn(canvas.dc, small));
  EXPECT_EQ(canvas.At(0, 0), kWhite);  // black XOR white stays white
  ASSERT_TRUE(FillRgn(canvas.dc, small, black));
  EXPECT_EQ(canvas.At(1, 1), kBlack);
  // Regions are logical: the window origin moves them.
  canvas.Clear();
  // Logical (0,0) now falls on device pixel (3,2), so the 2 by 2 region paints from there and
  // leaves the canvas corner white.
  SetWindowOrgEx(canvas.dc, -3, -2, nullptr);
  ASSERT_TRUE(FillRgn(canvas.dc, small, black));
  EXPECT_EQ(canvas.At(3, 2), kBlack);
  EXPECT_EQ(canvas.At(0, 0), kWhite);
  EXPECT_FALSE(FillRgn(canvas.dc, nullptr, black));
  // A frame with no width is refused, even though its height is valid.
  EXPECT_FALSE(FrameRgn(canvas.dc, region, black, 0, 1));
  DeleteObject(region);
  DeleteObject(small);
}

}  // namespace region_test
