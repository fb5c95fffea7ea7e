// Page ranges: the first and last page a page-range text names, and the next page of a
// page loop forwards or backwards with a step.
#include <cstdlib>
#include <vector>
#include "coresvc/printing.h"

namespace {

// A number of the text with the separators before and after it: 's' the start, 'e' the end.
struct Number {
  LONG value;
  char before;
  char after;
};

// "3,5-8" gives 3 with 's' and ',', 5 with ',' and '-', and 8 with '-' and 'e'. Other characters
// are skipped, and a page 0 is taken as 1.
std::vector<Number> Numbers(LPCSTR text) {
  std::vector<Number> list;
  if (text == nullptr) return list;
  char before = 's';
  const char* p = text;
  while (*p != 0) {
    while (*p != 0 && (*p < '0' || *p > '9')) p++;
    if (*p == 0) break;
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
      // Stops growing at nine digits, so the value fits a LONG.
      if (value < 100000000) value = value * 10 + (*p - '0');
      p++;
    }
    while (*p != 0 && *p != '-' && *p != ',') p++;
    char after = *p == 0 ? 'e' : *p;
    list.push_back({value == 0 ? 1 : LONG(value), before, after});
    if (*p == 0) break;
    before = *p++;
  }
  return list;
}

bool SinglePage(const std::vector<Number>& list, size_t i) {
  const Number& n = list[i];
  return (n.before == 's' || n.before == ',') && (n.after == ',' || (n.after == 'e' && i > 0));
}

}  // namespace

// The order in the text does not matter: "8-3,12" gives 3 and 12. A text without numbers gives 1
// and 1.
SRVAPI void prnGetPageRangeExtent(LPCSTR text, LONG* first, LONG* last) {
  std::vector<Number> list = Numbers(text);
  LONG low = 1, high = 1;
  if (!list.empty()) {
    low = high = list[0].value;
    for (const Number& n : list) {
      if (n.value < low) low = n.value;
      if (n.value > high) high = n.value;
    }
  }
  if (first) *first = low;
  if (last) *last = high;
}

// Finds the page after c in the direction of d, among pages a whole number of steps from a. The
// end of the loop is reported as b + 1 forwards or a - 1 backwards.
SRVAPI LONG prnGetNextPageFromPageRange(LPCSTR text, LONG c, LONG a, LONG b, LONG d) {
  if (d == 0) d = 1;
  if (text == nullptr || *text == 0 || b <= 0) {
    if (d > 0) return c + (d - ((c - a) % d));
    LONG m = (c - a) % d;
    return m != 0 ? c - m : c + d;
  }
  if (a <= 0) a = 1;
  if (b < a) std::swap(a, b);
  if (d < 0 && c > b) return a;
  if (d > 0 && c < a) return a;
  auto onGrid = [&](LONG g) { return (g - a) % d == 0; };
  std::vector<Number> list = Numbers(text);
  // n collects the nearest single page and r the nearest page from a range; a value still equal to
  // c means none was found.
  LONG n = c, r = c;
  LONG previous = 0;
  for (size_t i = 0; i < list.size(); i++) {
    LONG g = list[i].value;
    if (SinglePage(list, i)) {
      if (d > 0 && g > c && onGrid(g) && a < g && g <= b && (g < n || n == c)) n = g;
      if (d < 0 && g < c && onGrid(g) && a <= g && g < b && (g > n || n == c)) n = g;
    }
    if (list[i].before == '-' && (list[i].after == ',' || list[i].after == 'e')) {
      LONG lo = previous < g ? previous : g, hi = previous < g ? g : previous;
      bool contains = lo <= c && c <= hi;
      if (previous != g && contains) {
        if (lo <= c + d && c + d <= hi && onGrid(c + d)) {
          r = c + d;
        } else if (d > 0) {
          // Moves up to the next step: with a = 1, d = 2 and c = 6 this is 6 + (2 - 1) = 7.
          LONG next = c + (d - ((c - a) % d));
          if (lo <= next && next <= hi) r = next;
        } else {
          LONG m = (c - a) % d;
          if (m != 0 && lo <= c - m && c - m <= hi) r = c - m;
        }
      } else if (!contains) {
        if (d < 0 && hi < c && (r < hi || r == c)) {
          if (onGrid(hi)) {
            r = hi;
          } else {
            // Rounds the range's upper end down to a step: hi = 8, a = 1, d = -3 gives 7. Adding
            // -d before the second remainder keeps it from being negative when hi lies below a.
            LONG below = hi - ((hi - a) % -d + -d) % -d;
            if (below >= lo) r = below;
          }
        }
        if (d > 0 && lo > c && (lo < r || r == c)) {
          if (onGrid(lo)) {
            r = lo;
          } else {
            LONG above = lo + (d - ((lo - a) % d + d) % d);
            if (above <= hi) r = above;
          }
        }
      }
    }
    // Kept as the other end of a range, should the next number follow a '-'.
    previous = g;
  }
  LONG result = r;
  // The candidate nearer to c wins, whichever kind it is.
  if ((r == c || std::labs(n - c) < std::labs(r - c)) && n != c) result = n;
  if (d > 0 && !(a < result && result <= b)) result = c;
  if (d < 0 && !(a <= result && result < b)) result = c;
  if (result == c) return d > 0 ? b + 1 : a - 1;
  return result;
}
