// Charts on report pages: a Graph in a band charts the records of the band's instance (the whole
// report in the report bands, its group in a group band, its master record in the record band),
// walked through the run when the band is composed.
#include "reportchart.h"

#include "graphrecords.h"
#include "internal.h"
#include "objsvc/reportdata.h"

namespace layoutrt {
namespace {

void graphsIn(UIObject* container, std::vector<UIObject*>* out) {
  for (UIObject* o = static_cast<UIContainer*>(container)->first; o; o = o->next) {
    if (o->cls && o->cls->key == kFMTypeGraph) out->push_back(o);
    else if (o->objectFlags & kUIOContainer) graphsIn(o, out);
  }
}

}  // namespace

void RMcaptureCharts(objsvc::ReportRun* run, UIManager* design, RMplacedBand* placed, int level) {
  placed->charts.clear();
  if (!run || !design || !placed->band) return;
  std::vector<UIObject*> graphs;
  graphsIn(placed->band, &graphs);
  for (UIObject* g : graphs) {
    graphrec::Records records;
    TableLink* link = FMgraphRecords(g, &records) ? graphrec::boundLink(design, records) : nullptr;
    if (!link) continue;
    int position = 0;
    if (run->rememberPosition(&position)) continue;
    auto data = std::make_shared<graphrec::Collected>();
    // The walk stands on the run's own link of the table; the columns name the design's.
    const auto step = [&](bool first) -> TableLink* {
      const int rc = first ? run->gmRecFirst(link, level, 0) : run->gmRecNext(link, level, 0);
      objsvc::RecordSource* source = rc == 0 ? run->source(link) : nullptr;
      return source ? source->link() : nullptr;
    };
    const int rc = graphrec::collectWalk(design, records, step, *data);
    run->gotoPosition(position);
    if (rc == 0) placed->charts.push_back({g, std::move(data)});
  }
}

RMshownCharts::RMshownCharts(const std::vector<RMshownChart>& charts) {
  for (const RMshownChart& c : charts) {
    FGshowData(c.object, static_cast<const graphrec::Collected*>(c.data.get()));
    shown_.push_back(c.object);
  }
}
RMshownCharts::~RMshownCharts() {
  for (UIObject* o : shown_) FGshowData(o, nullptr);
}

}  // namespace layoutrt
