// Composition of text objects on report pages: a composed copy shows part of the object's
// store on one page and continues on the next.
#include <cstdlib>

#include "internal.h"

struct TextComposition {
  RichTextStore* shared;  // the object's store, or a copy made for the page's values
  bool ownsStore;
  std::int32_t firstLine, baseOffset, lowerLimit;
};

namespace textobj {

void releaseComposition(TextComposition* view) {
  if (!view) return;
  if (view->ownsStore && view->shared) {
    esFreeStore(view->shared);
    std::free(view->shared);
  }
  delete view;
}

}  // namespace textobj
