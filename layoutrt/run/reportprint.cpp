// What a report's print run decides before it prints: the printer paper that best matches the
// report's page, and the order in which the pages of a range come out (increments, page-range
// texts, backwards printing, copies with and without collation).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "coresvc/printing.h"
#include "layoutrt/reportrun.h"

namespace layoutrt {
int RMmatchPaper(std::int32_t width, std::int32_t height, const std::int32_t (*papers)[2], int count,
                 int* orientation) {
  const double shortSide = std::min(width, height), longSide = std::max(width, height);
  if (orientation) *orientation = height > width ? 1 : 2;
  int best = -1;
  double bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const double w = papers[i][0], h = papers[i][1];
    if (w == shortSide && h == longSide) return i;
    const double dx = std::fabs(w - shortSide), dy = std::fabs(h - longSide);
    double score = std::floor(std::fabs(dx / 1000 - dy / 1000)) + dx / 1000 * (longSide / 1000) +
                   dy / 1000 * (shortSide / 1000);
    score = std::min(score, 2147483647.0);
    // A paper smaller than the page in either direction scores below 0.
    if (shortSide - w > 0.001 || longSide - h > 0.001) score = -score;
    const bool better = best < 0 || (score > 0 && (bestScore <= 0 || score < bestScore)) ||
                        (score <= 0 && bestScore <= 0 && score > bestScore);
    if (better) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0 || std::fabs(bestScore) > 10) return -1;
  return best;
}

int RMprintOrder(const char* range, std::int32_t first, std::int32_t last, std::int32_t increment, int backwards,
                 int copies, int collate, std::int32_t pageCount, std::vector<std::int32_t>* pages) {
  pages->clear();
  const bool text = range && *range;
  if (text) {
    LONG a = first, b = last;
    prnGetPageRangeExtent(range, &a, &b);
    first = a;
    last = b;
  }
  if (first < 1) first = 1;
  if (pageCount > 0 && pageCount < first) return 34073;
  if (last == 0 || (pageCount > 0 && last > pageCount)) last = pageCount;
  if (last < first) return 34073;
  const std::int32_t step = increment < 1 ? 1 : increment;
  std::vector<std::int32_t> order;
  if (!backwards) {
    for (std::int32_t p = first; p <= last;) {
      order.push_back(p);
      const std::int32_t next = text ? prnGetNextPageFromPageRange(range, p, first, last, step) : p + step;
      if (next <= p) break;
      p = next;
    }
  } else {
    // Backwards from the last page on the increment's grid (the range's extent ends in it).
    std::int32_t p = last - (last - first) % step;
    while (p >= first && p <= last) {
      order.push_back(p);
      const std::int32_t next = text ? prnGetNextPageFromPageRange(range, p, first, last, -step) : p - step;
      if (next >= p) break;
      p = next;
    }
  }
  const int n = copies < 1 ? 1 : copies;
  if (collate)
    for (int c = 0; c < n; ++c) pages->insert(pages->end(), order.begin(), order.end());
  else
    for (std::int32_t p : order) pages->insert(pages->end(), std::size_t(n), p);
  return 0;
}
}  // namespace layoutrt
