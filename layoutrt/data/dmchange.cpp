// Data-model changes from scripts and the table operations of the script run time: a table link
// added to a document's data model (the root of an empty one; in the record mode the form is in)
// and a link closed (refused while an object of the document still shows it or a link that
// depends on it). A running report's data model is fixed.
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "internal.h"
#include "fieldcalls.h"
#include "layoutrt/data.h"
#include "layoutrt/summary.h"

namespace layoutrt {
namespace lrdmchange {

constexpr int kFixedInRunMode = 34079, kTableInUse = 33864;
constexpr std::uint32_t kNoticeLinksReplaced = 6, kNoticeLinkOfObject = 3;

bool runningReport(const FormMgr* f) { return (f->documentFlags & kFMDocReport) && !(f->documentFlags & kFMDocDesign); }

struct UseQuery {
  TableLink* link;
  bool used;
};
// An object uses the link when it shows it or a link that depends on it.
std::uint16_t usesLink(UIObject* o, void* data) {
  auto* q = static_cast<UseQuery*>(data);
  TableLink* shown = nullptr;
  TableLink* bound = nullptr;
  if (const int kind = FMfieldCallsOf().binding(o, &bound, nullptr); kind >= 0) {
    if (kind == kFBTable || kind == kFBSpecial) shown = bound;
  } else if (DescendedFrom(o, kFMTypeFormObj)) {
    FOnotice n{};
    n.code = kNoticeLinkOfObject;
    n.object = o;
    FOnotify(o, &n);
    shown = n.link;
  }
  if (shown && (shown == q->link || FMdependsOnTable(shown, q->link))) {
    q->used = true;
    return 0xFFFF;
  }
  return 0;
}

}  // namespace lrdmchange
}  // namespace layoutrt

using namespace layoutrt;

int FManyObjectUsesTable(UIManager* document, TableLink* link) {
  if (!document || !link) return 0;
  lrdmchange::UseQuery q{link, false};
  UIOenumerate(document, lrdmchange::usesLink, &q, 0, 1);
  return q.used ? 1 : 0;
}

int KELaddTableLink(UIManager* document, TableLink*, TableLink* link) {
  FormMgr* f = FMrecord(document);
  if (!f || !link) return 0;
  if (lrdmchange::runningReport(f)) return lrdmchange::kFixedInRunMode;
  if (!f->dataModel) {
    link->linkOptions |= 0x0001;
    FMaddTableLink(link, nullptr, 0);
    f->dataModel = link;
  } else {
    FMaddTableLink(link, f->dataModel, 0);
  }
  FMsetLinkOwner(link, f);
  // The new link takes the record mode of the form (view unless it edits).
  if (FDMinEditMode(document))
    FMsetRecMode(link, 0, TLN_READ_ONLY);
  else
    FMsetRecMode(link, TLN_READ_ONLY, 0);
  return 0;
}

int KELcloseTable(UIManager* document, TableLink* link) {
  if (!link) return 0;
  if (FormMgr* f = FMrecord(document)) {
    if (lrdmchange::runningReport(f)) return lrdmchange::kFixedInRunMode;
    if (FManyObjectUsesTable(document, link)) return lrdmchange::kTableInUse;
    // A detail leaves its master's list; a link at the root level leaves the root's chain.
    if (link->master)
      FMremoveTableLink(f->dataModel, link);
    else
      f->dataModel = FMremoveTableLink(f->dataModel, link);
    link->next = nullptr;
    FOnotice n{};
    n.code = lrdmchange::kNoticeLinksReplaced;
    n.link = link;
    FMnotify(document, &n);
  }
  FMcloseTable(link);
  FMfreeTableLink(link);
  return 0;
}
