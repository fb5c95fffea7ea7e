// Crosstabs on report pages: a Crosstab in a band prints its summary answer as it stands when the
// band is composed (its column headings and the rows that fit), and writes it as an RTF table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layoutrt/reportcompose.h"

struct BIOSTRUCT;
struct RtfDoc;

namespace layoutrt {
// What a crosstab prints in a band: the column headings, and per printed row its category texts
// followed by each column's summaries. When rows remain past its room and it is Breakable, the
// next record is the first answer record not printed (the rows printed plus where it began).
struct RMcrosstabPrint {
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;
  std::int32_t firstRecord = 0;
  std::int32_t nextRecord = 0;
  bool continues = false;
};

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

// The RTF table of a printed crosstab whose left edge stands `left` twips from the page's
// printable left: 0 or the stream's code.
LRTTESTAPI int RMrtfCrosstab(BIOSTRUCT* s, RtfDoc* doc, UIObject* crosstab, const RMcrosstabPrint& print, std::int32_t left);
}  // namespace layoutrt
