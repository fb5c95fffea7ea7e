// Crosstabs on report pages: a Crosstab in a band prints its summary answer as it stands when the
// band is composed (its column headings and the rows that fit), and writes it as an RTF table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "crosstab.h"
#include "layoutrt/reportcompose.h"

struct BIOSTRUCT;
struct RtfDoc;

namespace layoutrt {
// What a crosstab prints in a band (its headings and the rows that fit).
using RMcrosstabPrint = CrosstabPrint;

// The prints of the band's Crosstabs, made from their answers now; replaces what the band held.
// A crosstab whose definition is incomplete or whose table holds no records prints nothing. A
// crosstab that did not end in `before` (the band's placing on the page before) goes on from
// its next record.
LRTTESTAPI void RMcaptureCrosstabs(UIManager* design, RMplacedBand* placed, const RMplacedBand* before = nullptr);
// The print of that crosstab in a placed band, or null.
LRTTESTAPI const RMcrosstabPrint* RMcrosstabPrinted(const RMplacedBand& placed, const UIObject* crosstab);
bool RMisCrosstab(const UIObject* o);
// Whether a crosstab of the placed band has rows left for a further placing.
bool RMcrosstabsGoOn(const RMplacedBand& placed);

// While it lives, the band's Crosstabs draw their prints in place of their cells.
class RMshownCrosstabs {
 public:
  explicit RMshownCrosstabs(const std::vector<RMshownChart>& crosstabs);
  ~RMshownCrosstabs();
  RMshownCrosstabs(const RMshownCrosstabs&) = delete;
  RMshownCrosstabs& operator=(const RMshownCrosstabs&) = delete;

 private:
  std::vector<UIObject*> shown_;
};

// The RTF table of a printed crosstab whose left edge stands `left` twips from the page's
// printable left: 0 or the stream's code.
LRTTESTAPI int RMrtfCrosstab(BIOSTRUCT* s, RtfDoc* doc, UIObject* crosstab, const RMcrosstabPrint& print, std::int32_t left);
}  // namespace layoutrt
