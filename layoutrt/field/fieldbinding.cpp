// The data binding of placed objects: whether an object may take its data from a governing
// object, the base rebind operation, a new table link for an object, and the check that every
// data-bound object inside an object can take its data in a new container.
#include "coresvc/tablelink.h"
#include "fieldint.h"

namespace layoutrt {
namespace {
// The container class, looked up by name again only once it is no longer registered (every
// insertion and removal of a placed object's child passes here).
UIClassInfo* containerClass() {
  static UIClassInfo* cls = nullptr;
  if (!cls || !(cls->flags & kUIClassRegistered)) cls = FindUIClassInfo("UIContainer");
  return cls;
}

// The governing object, link and answer of an object's place: the form and its root (0x400) on
// the form, else the container's answer to request 13.
std::uint32_t governing(UIObject* o, UIObject** object, TableLink** link) {
  UIObject* c = o->container;
  UIManager* form = UIOmanager(o);
  const FormMgr* m = FMrecord(form);
  if (!c || (c->objectFlags & kUIOManager)) {
    *object = form;
    *link = m ? m->dataModel : nullptr;
    return 0x400;
  }
  FOnotice n{nullptr, 0, 0, nullptr, 13};
  const std::uint32_t answer = FOnotify(c, &n);
  *object = n.object;
  *link = n.link;
  return answer;
}
TableLink* realLink(TableLink* l) {
  while (l && (l->linkOptions & TLO_ONE_TO_ONE) && l->master) l = l->master;
  return l;
}
TableLink* treeTop(TableLink* l) {
  while (l && l->master) l = l->master;
  return l;
}
using RebindOp = int (*)(UIObject*, UIObject*, TableLink*, TableLink*, std::uint32_t, std::uint32_t, std::uint32_t);
int rebind(UIObject* o, UIObject* gov, TableLink* link, TableLink* govLink, std::uint32_t own, std::uint32_t govAnswer,
           std::uint32_t mode) {
  auto op = reinterpret_cast<RebindOp>(o->cls->ops[kFOSlotRebind]);
  return op ? op(o, gov, link, govLink, own, govAnswer, mode) : 1;
}

int foRebind(UIObject* o, UIObject* gov, TableLink* link, TableLink*, std::uint32_t, std::uint32_t govAnswer,
             std::uint32_t) {
  if (link) return 0;
  return FOBcanBindInto(o, gov, govAnswer);
}


// A child that comes into a placed container: every data-bound object inside it is asked whether
// it takes its data where it now lies (applied at once); one that refuses answers 33026.
// Internal children of a running form, and a form that loads or closes, leave the bindings alone.
// The search inside the child comes first: a child that holds nothing bound to data (the copies
// on a report page) needs no governing source.
int foInsertChild(UIObject* o, UIObject* child, int insert, UIObject* before, int keep) {
  auto parent = reinterpret_cast<UICinsertChildOp>(containerClass()->ops[kSlotInsertChild]);
  const int rc = parent(o, child, insert, before, keep);
  if (rc || !insert) return rc;
  // A placed object of the base notice that holds nothing (a copy on a report page) finds
  // nothing bound inside it.
  if (child->cls && child->cls->slotCount > std::uint32_t(kFOSlotNotify) &&
      child->cls->ops[kFOSlotNotify] == reinterpret_cast<UIOpSlot>(foNotice) &&
      !((child->objectFlags & kUIOContainer) && static_cast<UIContainer*>(child)->first))
    return rc;
  UIManager* form = UIOmanager(o);
  const FormMgr* m = FMrecord(form);
  if (!m || (form->managerFlags & kUIMgrDestroyed) || (form->deferral & 0x80)) return rc;
  if (static_cast<FormObj*>(o)->selectState & kFOSelInstance) return rc;
  if ((m->runState & kFMRunMode) && (static_cast<FormObj*>(child)->selectState & kFOSelInternal)) return rc;
  // A class of fewer operations than a placed object's does not take part in the search.
  if (!child->cls || child->cls->slotCount <= std::uint32_t(kFOSlotNotify) || !child->cls->ops[kFOSlotNotify]) return rc;
  FOnotice n{nullptr, 0, 0, nullptr, 5};
  std::uint32_t own = FOnotify(child, &n);
  if (!n.object) return rc;
  UIObject* gov = nullptr;
  TableLink* govLink = nullptr;
  std::uint32_t answer = FOBrecordSource(o, 0, &gov, &govLink);
  if (!gov && !govLink) return rc;
  bool outside = treeTop(realLink(govLink)) != m->dataModel;
  for (int guard = 1;; ++guard) {
    if (!rebind(n.object, gov, realLink(n.link), govLink, own, answer, outside ? 0x5 : 0x4)) return kUIRefused;
    if (answer & 0x800) {
      UIObject* found = n.object;
      answer = FOBrecordSource(found, 0, &gov, &govLink);
      if (govLink && m->dataModel && FMdependsOnTable(govLink, m->dataModel)) outside = false;
    }
    if (guard == 10000) break;
    n.link = nullptr;
    own = FOnotify(child, &n);
    if (!n.object) break;
  }
  return rc;
}

// A field may live under a link of its form's data model: in the tree of one of its tables at
// the root level.
int fieldRebind(UIObject* o, UIObject* gov, TableLink* link, TableLink*, std::uint32_t, std::uint32_t govAnswer,
                std::uint32_t mode) {
  FormField* f = static_cast<FormField*>(o);
  if (!FOBcanBindInto(o, gov, govAnswer)) return 0;
  if (!link) return 1;
  // Inside a record region the field keeps the table it shows, whichever root of the data model
  // that table stands under.
  if (!(govAnswer & 0x400) && link == realLink(f->binding.tableLink)) return 1;
  if (mode & 0x1) return 0;
  const FormMgr* m = FMrecord(fieldDocument(f));
  if (!m || !m->dataModel) return 1;
  const TableLink* top = treeTop(link);
  for (const TableLink* root = m->dataModel; root; root = root->next)
    if (root == top) return 1;
  return 0;
}
}  // namespace

std::uint32_t FOBrecordSource(UIObject* object, int map, UIObject** gov, TableLink** govLink) {
  const FormMgr* m = FMrecord(UIOmanager(object));
  TableLink* root = m ? m->dataModel : nullptr;
  *gov = nullptr;
  *govLink = nullptr;
  std::uint32_t answer = 0;
  for (UIObject* at = object; at && !*govLink;) {
    answer = governing(at, gov, govLink);
    if (answer & 0x800) break;
    if (map && *govLink && root) *govLink = FMtableInDataModel(root, *govLink);
    if (*govLink || (answer & 0x400)) break;
    at = at->container;
  }
  return answer;
}
// A record's copy that holds nothing yet (a table frame's row for a report page, made without its
// objects) goes into a placed container as into any container: the binding search of the general
// insert changes nothing for it (the record answers only for itself), and the objects placed into
// it afterwards are checked as they come in. So does one that holds only static copies (a row
// kept from an earlier page), which bind to nothing.
int FOBinsertEmptyCopy(UIObject* o, UIObject* child) {
  const auto holdsOnlyStatic = [](UIObject* c) {
    if (!(c->objectFlags & kUIOContainer)) return true;
    for (UIObject* k = static_cast<UIContainer*>(c)->first; k; k = k->next)
      if (!(k->modeBits & 0x2) || ((k->objectFlags & kUIOContainer) && static_cast<UIContainer*>(k)->first)) return false;
    return true;
  };
  if (UIop<UICinsertChildOp>(o, kSlotInsertChild) != &foInsertChild || !child->cls ||
      child->cls->key != kFMTypeRecord || !holdsOnlyStatic(child))
    return UICinsertChild(o, child, 1, nullptr, 0);
  auto parent = reinterpret_cast<UICinsertChildOp>(containerClass()->ops[kSlotInsertChild]);
  return parent(o, child, 1, nullptr, 0);
}

int FOBrebindTo(UIObject* o, UIObject* gov, TableLink* link, TableLink* govLink, std::uint32_t own,
                std::uint32_t answer, std::uint32_t mode) {
  return rebind(o, gov, link, govLink, own, answer, mode);
}

void setupRebindOps(UIClassInfo* formObj) {
  formObj->ops[kFOSlotRebind] = reinterpret_cast<UIOpSlot>(foRebind);
  formObj->ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(foInsertChild);
  // A child taken out of a placed container is taken out as any container does.
  UICdeclarePlainRemoval(foInsertChild);
}
void setupFieldRebind(UIClassInfo* field) { field->ops[kFOSlotRebind] = reinterpret_cast<UIOpSlot>(fieldRebind); }
}  // namespace layoutrt

using namespace layoutrt;

int FOBcanBindInto(UIObject* object, UIObject* gov, std::uint32_t answer) {
  if (answer & 0x10) return 0;
  if (gov && gov != object && gov->cls && gov->cls->key == kFMTypeField) return 0;
  UIManager* m = UIOmanager(object);
  if (m && ((m->deferral & 0x2000) || (m->managerFlags & kUIMgrDestroyed))) return 0;
  if (answer & 0x1000) return object->cls && (object->cls->key == kFMTypeField || object->cls->key == 32) ? 1 : 0;
  return 1;
}

int FOBlinkChange(UIObject* object, TableLink* link, std::uint32_t argument, int map) {
  UIManager* form = UIOmanager(object);
  const FormMgr* m = FMrecord(form);
  TableLink* root = m ? m->dataModel : nullptr;
  if (map) {
    link = root ? FMtableInDataModel(root, link) : nullptr;
    if (!link) return 32;
  }
  link = realLink(link);
  UIObject* gov = nullptr;
  TableLink* govLink = nullptr;
  const std::uint32_t answer = FOBrecordSource(object, map, &gov, &govLink);
  std::uint32_t mode = (map ? 0x2 : 0x4) | 0x10;
  if (!govLink || !root || FMdependsOnTable(govLink, root) == 0) mode |= 0x1;
  if (rebind(object, gov, link, govLink, argument, answer, mode)) return 0;
  if (map) return 32;
  if (form) FMcloneToUndoStack(form, object);
  FOnotice n{link, 0, 0, object, 12};
  FOnotify(object, &n);
  return 0;
}

int FOBcheckRebindInto(UIObject* container, UIObject* object) {
  FOnotice first{nullptr, 0, 0, nullptr, 5};
  FOnotify(object, &first);
  if (!first.object) return 1;
  UIObject* gov = nullptr;
  TableLink* govLink = nullptr;
  std::uint32_t answer = 0;
  if (container->objectFlags & kUIOManager) {
    const FormMgr* m = FMrecord(container);
    gov = container;
    govLink = m ? m->dataModel : nullptr;
    answer = 0x400;
  } else {
    FOnotice n{nullptr, 0, 0, nullptr, 13};
    answer = FOnotify(container, &n);
    gov = n.object;
    govLink = n.link;
  }
  if (UIObject* old = object->container) {
    UIObject* oldGov = nullptr;
    TableLink* oldLink = nullptr;
    const std::uint32_t oldAnswer = governing(object, &oldGov, &oldLink);
    if (!(old->objectFlags & kUIOManager) && oldGov == gov) return 1;
    if ((old->objectFlags & kUIOManager) && (oldAnswer & 0x400) && (answer & 0x400)) return 1;
  }
  const FormMgr* m = FMrecord(UIOmanager(container));
  std::uint32_t mode = 0;
  if (!m || treeTop(realLink(govLink)) != m->dataModel) mode |= 0x1;
  // Each data-bound object inside the object in turn (request 5 continues from the last found).
  FOnotice n{nullptr, 0, 0, nullptr, 5};
  for (int guard = 0; guard < 10000; ++guard) {
    n.link = nullptr;
    const std::uint32_t own = FOnotify(object, &n);
    if (!n.object) break;
    if (!rebind(n.object, gov, realLink(n.link), govLink, own, answer, mode)) return 0;
  }
  return 1;
}
