// Charts on report pages: each Graph of a placed band charts the records of its band's group or
// range, collected while the band is composed and shown when the page is drawn.
#pragma once
#include <vector>

#include "layoutrt/reportcompose.h"

namespace objsvc {
class ReportRun;
}

namespace layoutrt {
// Collects the data of the band's Graphs over the run's walk of the band's level (its instance
// at this point of the run), the run's position kept; replaces the charts the band held.
void RMcaptureCharts(objsvc::ReportRun* run, UIManager* design, RMplacedBand* placed, int level);

// While it lives, the band's Graphs draw the data captured with it.
class RMshownCharts {
 public:
  explicit RMshownCharts(const std::vector<RMshownChart>& charts);
  ~RMshownCharts();
  RMshownCharts(const RMshownCharts&) = delete;
  RMshownCharts& operator=(const RMshownCharts&) = delete;

 private:
  std::vector<UIObject*> shown_;
};
}  // namespace layoutrt
