// The run records of the data layer: what it keeps beside each document record and beside each
// table link, the link-tree helpers every part of the layer uses, and the way from the layer to
// the document's notifications and actions.
#include <unordered_map>
#include <unordered_set>

#include "coresvc/appinfo.h"
#include "dataint.h"
#include "fieldcalls.h"
#include "layoutrt/summary.h"
#include "internal.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"

namespace layoutrt {
namespace lrdatarun {

constexpr std::uint32_t kNoticeLinkOfObject = 3;

std::unordered_map<const TableLink*, FDMlinkRun>& linkRuns() {
  static std::unordered_map<const TableLink*, FDMlinkRun> runs;
  return runs;
}

// The records bound to their documents.
std::unordered_set<const FormMgr*>& boundRecords() {
  static std::unordered_set<const FormMgr*> bound;
  return bound;
}
bool bound(const FormMgr* f) { return f && boundRecords().count(f) != 0; }

}  // namespace lrdatarun

FDMlinkRun& linkRun(TableLink* link) {
  FDMlinkRun& r = lrdatarun::linkRuns()[link];
  r.owner = link->owner;
  return r;
}

void forgetLinkRuns(const FormMgr* owner) {
  auto& runs = lrdatarun::linkRuns();
  for (auto it = runs.begin(); it != runs.end();) {
    // A link whose owner is gone, or the owner's own: the records go with the data model.
    if (!owner || it->second.owner == owner) {
      it = runs.erase(it);
    } else {
      ++it;
    }
  }
}

FDMrunFields* documentRun(FormMgr* f) { return lrdatarun::bound(f) ? &f->run : nullptr; }

FDMrunFields* documentRun(UIManager* document) {
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  if (!lrdatarun::bound(f)) bindDocument(f, document);
  return &f->run;
}

UIManager* documentOf(FormMgr* f) { return lrdatarun::bound(f) ? f->run.dataDocument : nullptr; }

void bindDocument(FormMgr* f, UIManager* document) {
  if (!f || !document) return;
  lrdatarun::boundRecords().insert(f);
  f->run.dataDocument = document;
}

void forgetDocument(FormMgr* f) {
  if (!lrdatarun::bound(f)) return;
  FDMrunFields& run = f->run;
  FDMforgetSearch(&run);
  delete[] run.links;
  run.links = nullptr;
  run.linkCount = 0;
  run.lastError = 0;
  run.lastStatusTick = 0;
  run.runFlags &= ~kFDMReplaceMode;
  run.deferFlags &= ~kFDMStatusPending;
  run.dataDocument = nullptr;
  lrdatarun::boundRecords().erase(f);
}

bool isOneToOne(const TableLink* link) { return link && link->master && (link->linkOptions & TLO_ONE_TO_ONE); }

TableLink* tupleTop(TableLink* link) {
  while (isOneToOne(link)) link = link->master;
  return link;
}

bool inRunMode(const FormMgr* f) { return f && (f->runState & kFMRunMode); }

std::uint32_t notifyDocument(FormMgr* f, TableLink* link, int code, LONG record, UIObject* object, void* pointer,
                             std::uint16_t field) {
  UIManager* d = documentOf(f);
  if (!d) return 0;
  FOnotice n{};
  n.link = link;
  n.field = field;
  n.value = std::uint32_t(record);
  n.object = object ? object : static_cast<UIObject*>(pointer);
  n.code = std::uint32_t(code);
  // The summaries over the link hear it first (a changed field hands over the former record).
  FFsummariesHearNotice(f->dataModel, link, code, field, code == 21 ? static_cast<std::uint8_t*>(pointer) : nullptr);
  FMfieldCallsOf().calcHearNotice(d, link, code, field);
  return FMnotify(d, &n);
}

TableLink* objectLink(UIManager* document, UIObject* object) {
  FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  if (object && object != static_cast<UIObject*>(document) && DescendedFrom(object, kFMTypeFormObj)) {
    FOnotice n{};
    n.code = lrdatarun::kNoticeLinkOfObject;
    n.object = object;
    FOnotify(object, &n);
    if (n.link) return n.link;
  }
  return f->dataModel;
}

bool serverEditing() {
  APInfo* app = AppGetInfo();
  return !app || !(app->flags & APF_NO_SERVER_EDITING);
}

bool recordHeldHere(TableLink* link) {
  if (!link || !link->cursor) return false;
  WORD mode = 0;
  if (fmEngine().coedMode(link->cursor, &mode) != 0) return false;
  return mode == COED_MODE_EDIT || mode == COED_MODE_HELD;
}

}  // namespace layoutrt

namespace layoutrt {

int performAction(UIManager* document, UIObject* object, int action, TableLink* link) {
  // The link an action is for reaches the form's Data actions directly; every other action goes
  // through the run mode's action path.
  if (link && (!object || object == static_cast<UIObject*>(document))) {
    int status = 0;
    FMopenErrors(document);
    const int r = dataActionWork(document, object, action, link, &status);
    FMcloseErrors(document);
    return r;
  }
  return FMrunCalls().doAction(document, object, action);
}

}  // namespace layoutrt
