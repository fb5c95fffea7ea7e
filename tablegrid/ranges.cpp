// Data-dependent range lists of a column: nodes holding their own copies of the ranges.
#include <cstdlib>

#include "tgview.h"

namespace tablegrid {

struct RangeNode {
  BYTE* range;
  RangeNode* next;
};

// Not built: inserting, finding and comparing ranges (the data-dependent look of cells).
void FreeRangeList(RangeNode* list) {
  while (list) {
    RangeNode* next = list->next;
    free(list->range);
    free(list);
    list = next;
  }
}

}  // namespace tablegrid
