// Crosstabs on report pages: a Crosstab in a band prints its summary answer as it stands when the
// band is composed (its column headings and the rows that fit), and writes it as an RTF table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "crosstab.h"
#include "layoutrt/reportcompose.h"

struct BIOSTRUCT;
struct ZqeFieldDesc;
namespace objsvc {
class ReportRun;
struct SummaryCondition;
}  // namespace objsvc

namespace layoutrt {
struct RtfDoc;

// What a crosstab prints in a band (its headings and rows).
using RMcrosstabPrint = CrosstabPrint;

// The prints of the band's Crosstabs, made from their answers now; replaces what the band held.
// A crosstab whose definition is incomplete or whose table holds no records prints nothing. A
// print holds all the crosstab's rows when it is FitHeight or Breakable (each page's copy takes
// those that fit there), else those its height holds. In a group band (`groups` the group
// headers from the outermost down to the band's own, the run standing in its instance), a
// crosstab summarises the records of the band's instance alone.
LRTTESTAPI void RMcaptureCrosstabs(UIManager* design, RMplacedBand* placed, objsvc::ReportRun* run = nullptr,
                                   const std::vector<ReportBand*>& groups = {});
// The criteria that keep a summary to a group band's instance whose group field holds `value`
// (engine bytes of the field's type; null: blank): the value itself, or for a range grouping
// the range it falls in (a quarter of a date from its first day to its last). 0 or 33026 for a
// type the grouping cannot write.
LRTTESTAPI int RMgroupCriteria(const ReportBand* group, const ZqeFieldDesc& field, const void* value, std::string* out);
// The conditions of the group headers' instances where the run stands: 0 or 33026.
int RMgroupConditions(objsvc::ReportRun* run, const std::vector<ReportBand*>& groups,
                      std::vector<objsvc::SummaryCondition>* out);
// What that crosstab prints in a placed band: its page copy's print when the band holds copies,
// else the band's print of it; a page copy's own print; or null.
LRTTESTAPI const RMcrosstabPrint* RMcrosstabPrinted(const RMplacedBand& placed, const UIObject* crosstab);
bool RMisCrosstab(const UIObject* o);

// While it lives, the band's Crosstabs show their prints in place of their cells (their page
// copies take them).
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
