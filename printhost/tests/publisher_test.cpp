// The publishers' common part: arrowhead sizes and the polyline points arrowheads cover.
#include <gtest/gtest.h>

#include <vector>

#include "printhost/publisher.h"

namespace publisher_test {

using printhost::CPublisher;
using printhost::GfxPoint;

TEST(Publisher, ArrowheadsAreNineToSevenHalfWidthsCappedByTheLimit) {
  struct Case {
    float width;
    int32_t limit, length, notch;
  };
  const Case cases[] = {
      {2, -1, 9, 7},   // 4.5 and 3.5 widths
      {2, 6, 6, 5},    // 7/9 of 6 is 4.67
      {2, 3, 5, 4},    // never under 5
      {2, 9, 9, 7},    // a limit the length does not pass
      {1, -1, 5, 4},   // 4.5 and 3.5 rounded up
      {0.3f, -1, 1, 1},
  };
  for (const Case& c : cases) {
    int32_t notch = -1, length = -1;
    CPublisher::ArrowheadSize(c.width, c.limit, &notch, &length);
    EXPECT_EQ(length, c.length) << c.width << " limit " << c.limit;
    EXPECT_EQ(notch, c.notch) << c.width << " limit " << c.limit;
  }
}

TEST(Publisher, TrimmingKeepsTheEndsAndDropsWhatTheHeadsCover) {
  struct Case {
    const char* what;
    std::vector<GfxPoint> points;
    int32_t start, end;
    bool trimStart, trimEnd;
    std::vector<std::pair<int, int>> kept;
  };
  const Case cases[] = {
      {"all within the start length: first and last", {{0, 0}, {3, 0}, {6, 0}, {8, 0}}, 10, 0, true, false,
       {{0, 0}, {8, 0}}},
      {"a long two-point line is left alone", {{0, 0}, {100, 0}}, 10, 10, true, true, {{0, 0}, {100, 0}}},
      {"start: points before the first far enough go, the first moves up",
       {{0, 0}, {3, 0}, {6, 0}, {20, 0}, {40, 0}}, 10, 0, true, false, {{0, 0}, {20, 0}, {40, 0}}},
      {"end: points after the last far enough go, the last moves in",
       {{0, 0}, {20, 0}, {34, 0}, {37, 0}, {40, 0}}, 0, 10, false, true, {{0, 0}, {20, 0}, {40, 0}}},
      {"all within the end length: first and last", {{0, 0}, {3, 0}, {6, 0}, {8, 0}}, 0, 10, false, true,
       {{0, 0}, {8, 0}}},
      {"three left whose first segment the end head covers: two", {{0, 0}, {5, 0}, {40, 0}}, 4, 8, true, true,
       {{0, 0}, {40, 0}}},
      {"three left with a long first segment stay", {{0, 0}, {20, 0}, {40, 0}}, 4, 8, true, true,
       {{0, 0}, {20, 0}, {40, 0}}},
      {"distance along a slope", {{0, 0}, {6, 8}, {30, 0}}, 10, 0, true, false, {{0, 0}, {6, 8}, {30, 0}}},
      {"just short along a slope", {{0, 0}, {6, 7}, {30, 0}}, 10, 0, true, false, {{0, 0}, {30, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<GfxPoint> pts = c.points;
    GfxPoint* at = pts.data();
    uint32_t n = uint32_t(pts.size());
    CPublisher::TrimPolyline(c.start, c.end, c.trimStart, c.trimEnd, &at, &n);
    std::vector<std::pair<int, int>> kept;
    for (uint32_t i = 0; i < n; ++i) kept.push_back({at[i].x, at[i].y});
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_GE(at, pts.data()) << c.what;
    EXPECT_LE(at + n, pts.data() + pts.size()) << c.what;
  }
}

}  // namespace publisher_test
