// The designer's changes of a document's data model: a table linked one-to-many under another on
// the field of the same name, unlinked again, and the "Data Model" dialog that adds tables of the
// working folder, removes tables and links them. The dialog works on a plan of the tables; OK
// carries it out, checked first, so that a refused change leaves the data model as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/fastmem.h"
#include "coresvc/resload.h"
#include "coresvc/startup.h"
#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/datadefine.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/fieldpal.h"

namespace layoutrt {
namespace lrdatamodel {
constexpr int kDialog = 7330;
constexpr int kFolderTables = 101, kAdd = 102, kModel = 103, kRemove = 104, kMaster = 105, kLink = 106,
              kUnlink = 107, kLinkedOn = 108;
constexpr unsigned kCaption = 7347, kNoMasterText = 7348, kLinkedOnText = 7349, kFixedInRun = 28932;
// The window property under this name carries the pointer to the Plan, which lets dialogProc find
// it again on later messages. It is set in WM_INITDIALOG and taken off before EndDialog.
constexpr char kRecordProp[] = "dm";

std::string text(unsigned id) {
  char buffer[512] = {};
  loadText(id, buffer, sizeof buffer);
  return buffer;
}
// A message of the data model's changes: the text of the error with the table names.
std::string message(int code, const std::string& a, const std::string& b = std::string()) {
  const std::string format = text(unsigned(code));
  char out[1200] = {};
  std::snprintf(out, sizeof out, format.c_str(), a.c_str(), b.c_str());
  return out;
}
bool sameName(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Null means either that the document has no FormMgr or that it is running. The changing functions
// here call this first and answer null with kFixedInRun.
FormMgr* designed(UIManager* d) {
  FormMgr* f = FMrecord(d);
  return f && !(f->runState & kFMRunMode) ? f : nullptr;
}
// Whether `link` is `other` or one of its details, at any depth.
bool within(TableLink* link, TableLink* other) {
  // The climb starts at the link itself, so a link counts as within itself. DMlinkOneToMany relies
  // on that to refuse both linking a table to itself and linking it under one of its own details,
  // which would close the master chain into a loop.
  for (TableLink* l = link; l; l = l->master)
    if (l == other) return true;
  return false;
}
// Takes a link out of its place in the tree (its own details stay with it).
void detach(FormMgr* f, TableLink* link) {
  // Under a master the head of the tree stays the same, so the result can be ignored. At the top
  // level the link may be the head itself, so the returned head has to be stored.
  if (link->master)
    FMremoveTableLink(f->dataModel, link);
  else
    f->dataModel = FMremoveTableLink(f->dataModel, link);
  // The old sibling must not travel along: the tree walks follow next, and would run from the
  // link's new place into its former neighbours.
  link->next = nullptr;
}
void dropLinkFields(TableLink* link) {
  if (link->masterFields) fastfree(link->masterFields);
  if (link->detailFields) fastfree(link->detailFields);
  // Nulled after freeing, so a second call does nothing and a link without fields passes through
  // unchanged. The count goes to 0 along with the arrays it describes.
  link->masterFields = link->detailFields = nullptr;
  link->linkFieldCount = 0;
}
// Puts a detached link at the end of the top level (the root of an empty data model).
void addAtTop(FormMgr* f, TableLink* link) {
  if (!f->dataModel) {
    link->linkOptions |= 0x0001;
    FMaddTableLink(link, nullptr, 0);
    f->dataModel = link;
  } else {
    // This bit is set on a link that becomes the root and cleared on one that joins an existing
    // tree, so a former root does not keep it.
    link->linkOptions &= ~DWORD(0x0001);
    FMaddTableLink(link, f->dataModel, 0);
  }
}

// ---- The dialog's plan -------------------------------------------------------------------------
struct Entry {
  std::string name;                  // the table as the user chose it, or the link's name
  TableLink* link = nullptr;         // the link of the data model; null for a table added now
  // An index into Plan::entries, not a pointer. Entries are therefore appended or flagged as
  // removed but not erased singly, since erasing one would shift the masters of those behind it.
  int master = -1;                   // the entry it is linked under; -1 at the top
  bool removed = false;
  std::vector<std::string> fields;   // read when first needed
  bool fieldsRead = false;
};
// The Add, Remove, Link and Unlink buttons edit these entries alone. The TableLink tree stays
// unchanged until apply runs, so Cancel has nothing to undo.
struct Plan {
  UIManager* document = nullptr;
  std::vector<Entry> entries;
  // Row r of the list stands for entries[shown[r]]. With entry 2 linked under entry 0 and entry 1
  // at the top, shown is 0, 2, 1.
  std::vector<int> shown;            // the entries in the model list's order
};

std::string linkName(TableLink* link) {
  char name[300] = {};
  FMfmtTable(link, name, sizeof name, 0xA0);
  return name[0] ? name : (link->tableName ? link->tableName : "");
}
// Reading fields can mean opening a table, so the result is kept in the entry. An empty result is
// kept too: a table that could not be opened is not tried again until the plan is rebuilt. The
// returned reference points into the entry and must not be held while entries are added.
const std::vector<std::string>& fieldsOf(Plan& p, Entry& e) {
  if (!e.fieldsRead) {
    e.fields = e.link ? DMlinkFields(e.link) : DMtableFields(p.document, e.name.c_str());
    e.fieldsRead = true;
  }
  return e.fields;
}
// The walk adds a link before its details, so each detail can name its master's index. A top table
// with a detail, that detail's own detail and then a second top table give the masters -1, 0, 1,
// -1.
Plan planOf(UIManager* d) {
  Plan p;
  p.document = d;
  const FormMgr* f = FMrecord(d);
  auto walk = [&](auto&& self, TableLink* l, int master) -> void {
    for (; l; l = l->next) {
      // The details of a skipped link are left out with it, because the recursion below is not
      // reached.
      if (l->linkState & 0x4000) continue;  // a placeholder of a load
      Entry e;
      e.name = linkName(l);
      e.link = l;
      e.master = master;
      p.entries.push_back(e);
      const int at = int(p.entries.size()) - 1;
      // Both kinds of detail get the same master index. The plan does not record the kind, and
      // apply keeps it by leaving links alone whose master has not changed.
      self(self, l->firstOneToOne, at);
      self(self, l->firstOneToMany, at);
    }
  };
  if (f) walk(walk, f->dataModel, -1);
  return p;
}
// Climbs the master indices, starting with the entry itself, so an entry is below itself. The
// climb ends at -1 and needs the plan to be free of loops, which linkChosen sees to.
bool below(const Plan& p, int entry, int other) {
  for (int e = entry; e >= 0; e = p.entries[std::size_t(e)].master)
    if (e == other) return true;
  return false;
}

// The model list: each table below its master, indented, the field it is linked on after it.
void fillModel(HWND dialog, Plan& p, int select) {
  HWND list = GetDlgItem(dialog, kModel);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Cleared and refilled together with the list box, so that rows and shown stay in step.
  p.shown.clear();
  auto walk = [&](auto&& self, int master, int depth) -> void {
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
      Entry& e = p.entries[i];
      if (e.removed || e.master != master) continue;
      // Four spaces for each level: a table two masters down starts after eight.
      std::string line(std::size_t(depth) * 4, ' ');
      line += e.name;
      if (master >= 0) {
        int detailAt = -1;
        Entry& m = p.entries[std::size_t(master)];
        // The field is worked out from the names, as DMlinkOneToMany does it, and not read from
        // the existing link. fieldsOf has also filled m.fields by the time it is indexed below.
        const int at = DMcommonField(fieldsOf(p, m), fieldsOf(p, e), &detailAt);
        line += "  -> " + m.name;
        if (at >= 0) line += " (" + m.fields[std::size_t(at)] + ")";
      }
      // The row number is used as an index into shown, so the list box has to keep the strings in
      // the order they are added.
      SendMessageA(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
      p.shown.push_back(int(i));
      self(self, int(i), depth + 1);
    }
  };
  walk(walk, -1, 0);
  // When select is -1 or names an entry that is not shown, the first row is chosen.
  int row = 0;
  for (std::size_t r = 0; r < p.shown.size(); ++r)
    if (p.shown[r] == select) row = int(r);
  if (!p.shown.empty()) SendMessageA(list, LB_SETCURSEL, WPARAM(row), 0);
}
int chosenEntry(HWND dialog, const Plan& p) {
  const LRESULT row = SendDlgItemMessageA(dialog, kModel, LB_GETCURSEL, 0, 0);
  // Without a selection LB_GETCURSEL gives LB_ERR, which is negative, and the answer is -1.
  return row >= 0 && std::size_t(row) < p.shown.size() ? p.shown[std::size_t(row)] : -1;
}
// The master list: the tables the chosen one may be linked under (not itself nor its details).
void fillMasters(HWND dialog, const Plan& p) {
  HWND combo = GetDlgItem(dialog, kMaster);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const int chosen = chosenEntry(dialog, p);
  int current = -1;
  for (int i : p.shown) {
    // below is also true for the chosen entry itself, so this one test leaves out the table and
    // all its details. With nothing chosen the list stays empty and Link is disabled.
    if (chosen < 0 || below(p, i, chosen)) continue;
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(p.entries[std::size_t(i)].name.c_str()));
    // The combo skips entries, so its rows do not match the plan's indices and each item carries
    // its own. With entries 0, 1 and 2 at the top and 1 chosen, two items remain, with the data 0
    // and 2.
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
    if (chosen >= 0 && p.entries[std::size_t(chosen)].master == i) current = int(at);
  }
  SendMessageA(combo, CB_SETCURSEL, WPARAM(current >= 0 ? current : 0), 0);
  const bool detail = chosen >= 0 && p.entries[std::size_t(chosen)].master >= 0;
  EnableWindow(GetDlgItem(dialog, kRemove), chosen >= 0);
  EnableWindow(GetDlgItem(dialog, kLink), SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0);
  EnableWindow(GetDlgItem(dialog, kUnlink), detail);
  // The old text belonged to the previous selection. showLinkField writes a new one when the user
  // picks a master.
  SetDlgItemTextA(dialog, kLinkedOn, "");
}
void refresh(HWND dialog, Plan& p, int select) {
  // The order matters: fillMasters reads the selection and p.shown, both of which fillModel has
  // just set. Selecting a row by message sends no LBN_SELCHANGE, so the second call has to be made
  // here.
  fillModel(dialog, p, select);
  fillMasters(dialog, p);
}
void say(HWND dialog, const std::string& what) {
  MessageBoxA(dialog, what.c_str(), text(kCaption).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void addChosen(HWND dialog, Plan& p) {
  char name[300] = {};
  const LRESULT at = SendDlgItemMessageA(dialog, kFolderTables, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  SendDlgItemMessageA(dialog, kFolderTables, CB_GETLBTEXT, WPARAM(at), LPARAM(name));
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    Entry& e = p.entries[i];
    // Names are compared without regard to case, and removed entries are compared too, so a table
    // cannot get a second entry beside its old one.
    if (!sameName(e.name, name)) continue;
    if (!e.removed) return say(dialog, message(kDMAlreadyThere, name));
    e.removed = false;  // removed and added again: the same link
    // It returns at the top even if it was linked before. If its link still has a master in the
    // tree, apply finds that none is wanted and unlinks it.
    e.master = -1;
    return refresh(dialog, p, int(i));
  }
  Entry e;
  e.name = name;
  p.entries.push_back(e);
  refresh(dialog, p, int(p.entries.size()) - 1);
}
void removeChosen(HWND dialog, Plan& p) {
  const int chosen = chosenEntry(dialog, p);
  if (chosen < 0) return;
  Entry& e = p.entries[std::size_t(chosen)];
  // Checked here so that the user hears of it at once; apply checks again before it changes
  // anything. A table added in this session has no link yet and can be dropped freely.
  if (e.link && FManyObjectUsesTable(p.document, e.link)) return say(dialog, message(kDMTableInUse, e.name));
  e.removed = true;
  // Its details stay, at the top.
  for (Entry& other : p.entries)
    if (other.master == chosen) other.master = -1;
  refresh(dialog, p, -1);
}
void linkChosen(HWND dialog, Plan& p) {
  const int chosen = chosenEntry(dialog, p);
  const LRESULT at = SendDlgItemMessageA(dialog, kMaster, CB_GETCURSEL, 0, 0);
  if (chosen < 0 || at < 0) return;
  const int master = int(SendDlgItemMessageA(dialog, kMaster, CB_GETITEMDATA, WPARAM(at), 0));
  // CB_GETITEMDATA gives -1 on failure, which the first test catches. The last test keeps loops
  // out of the plan: below would not end in one, and the walks from the top would not reach its
  // tables.
  if (master < 0 || std::size_t(master) >= p.entries.size() || below(p, master, chosen))
    return say(dialog, message(kDMInvalidLink, p.entries[std::size_t(chosen)].name));
  Entry& d = p.entries[std::size_t(chosen)];
  Entry& m = p.entries[std::size_t(master)];
  int detailAt = -1;
  if (DMcommonField(fieldsOf(p, m), fieldsOf(p, d), &detailAt) < 0)
    return say(dialog, message(kDMNoCommonField, m.name, d.name));
  // An entry that already had a master simply moves to the new one, and its own details follow
  // because they refer to its index.
  d.master = master;
  refresh(dialog, p, chosen);
}
void unlinkChosen(HWND dialog, Plan& p) {
  const int chosen = chosenEntry(dialog, p);
  if (chosen < 0) return;
  // The entry's own details keep it as their master and move to the top level as its subtree.
  p.entries[std::size_t(chosen)].master = -1;
  refresh(dialog, p, chosen);
}
// What the chosen master would link on, under the list.
void showLinkField(HWND dialog, Plan& p) {
  const int chosen = chosenEntry(dialog, p);
  const LRESULT at = SendDlgItemMessageA(dialog, kMaster, CB_GETCURSEL, 0, 0);
  if (chosen < 0 || at < 0) return;
  const int master = int(SendDlgItemMessageA(dialog, kMaster, CB_GETITEMDATA, WPARAM(at), 0));
  if (master < 0 || std::size_t(master) >= p.entries.size()) return;
  Entry& m = p.entries[std::size_t(master)];
  int detailAt = -1;
  // This is a preview only: the plan changes when Link is pressed, and linkChosen makes the same
  // test again.
  const int field = DMcommonField(fieldsOf(p, m), fieldsOf(p, p.entries[std::size_t(chosen)]), &detailAt);
  SetDlgItemTextA(dialog, kLinkedOn,
                  field >= 0 ? message(int(kLinkedOnText), m.fields[std::size_t(field)]).c_str()
                             : text(kNoMasterText).c_str());
}

// Carries the plan out: removals first (each checked before anything changes), then the new
// tables, then the links that differ from the tree's.
int apply(Plan& p, std::string& refused) {
  UIManager* d = p.document;
  FormMgr* f = designed(d);
  if (!f) return kFixedInRun;
  for (Entry& e : p.entries)
    if (e.removed && e.link && FManyObjectUsesTable(d, e.link)) {
      refused = message(kDMTableInUse, e.name);
      return kDMTableInUse;
    }
  bool changed = false;
  // The removed links' details move to the top first, so that freeing a link frees it alone.
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    Entry& e = p.entries[i];
    if (!e.link || e.removed) continue;
    // A master added in this plan has no link yet, so wanted is null. A detail moving from an
    // existing table to a new one is therefore first unlinked to the top here, and linked under
    // the new table in the last pass.
    const TableLink* wanted = e.master >= 0 ? p.entries[std::size_t(e.master)].link : nullptr;
    if (e.link->master && e.link->master != wanted) {
      if (int rc = DMunlink(d, e.link)) return rc;
      changed = true;
    }
  }
  for (Entry& e : p.entries)
    if (e.removed && e.link) {
      if (int rc = KELcloseTable(d, e.link)) {
        refused = message(kDMTableInUse, e.name);
        return rc;
      }
      e.link = nullptr;
      changed = true;
    }
  for (Entry& e : p.entries)
    if (!e.removed && !e.link) {
      // Fills in e.link, which the last pass needs both for the new table itself and for entries
      // that have it as their master.
      if (int rc = FMaddTableToDataModel(d, e.name.c_str(), &e.link)) {
        refused = message(int(TL_CANNOT_OPEN_TABLE), e.name);
        return rc;
      }
      changed = true;
    }
  // Masters before their details: the entries in the model list's order.
  std::vector<int> order;
  auto walk = [&](auto&& self, int master) -> void {
    for (std::size_t i = 0; i < p.entries.size(); ++i)
      if (!p.entries[i].removed && p.entries[i].master == master) {
        order.push_back(int(i));
        self(self, int(i));
      }
  };
  walk(walk, -1);
  for (int i : order) {
    Entry& e = p.entries[std::size_t(i)];
    if (e.master < 0 || !e.link) continue;
    TableLink* master = p.entries[std::size_t(e.master)].link;
    // A link already under its wanted master is left untouched. A one-to-one link thus keeps its
    // kind, while DMlinkOneToMany would remake it as one-to-many.
    if (e.link->master == master) continue;
    if (int rc = DMlinkOneToMany(d, master, e.link)) {
      refused = message(rc, p.entries[std::size_t(e.master)].name, e.name);
      return rc;
    }
    changed = true;
  }
  if (changed) FMsetModified(d, 1);
  return changed ? 0 : -1;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* p = static_cast<Plan*>(GetPropA(dialog, kRecordProp));
  switch (msg) {
    case WM_INITDIALOG: {
      // The Plan belongs to FMdataModelDialog's stack frame, which outlives the modal dialog, so
      // nothing is freed here.
      p = reinterpret_cast<Plan*>(lParam);
      SetPropA(dialog, kRecordProp, p);
      CenterWindow(dialog);
      for (const std::string& name : FPtableNames(":WORK:"))
        SendDlgItemMessageA(dialog, kFolderTables, CB_ADDSTRING, 0, LPARAM(name.c_str()));
      SendDlgItemMessageA(dialog, kFolderTables, CB_SETCURSEL, 0, 0);
      refresh(dialog, *p, -1);
      SetFocus(GetDlgItem(dialog, kFolderTables));
      // FALSE tells Windows to leave the focus where SetFocus has just put it.
      return FALSE;
    }
    case WM_COMMAND: {
      // Messages can arrive before WM_INITDIALOG has stored the property, and p is null for those.
      if (!p) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case kAdd: addChosen(dialog, *p); return TRUE;
        case kRemove: removeChosen(dialog, *p); return TRUE;
        case kLink: linkChosen(dialog, *p); return TRUE;
        case kUnlink: unlinkChosen(dialog, *p); return TRUE;
        case kModel:
          if (code == LBN_SELCHANGE) fillMasters(dialog, *p);
          return TRUE;
        case kMaster:
          if (code == CBN_SELCHANGE) showLinkField(dialog, *p);
          return TRUE;
        case IDOK: {
          std::string refused;
          const int rc = apply(*p, refused);
          // Only positive codes are failures; -1 means there was nothing to do and closes the
          // dialog like a Cancel.
          if (rc > 0) {
            // What went before the refusal stays; the list shows the data model as it is now.
            say(dialog, refused.empty() ? message(rc, "") : refused);
            *p = planOf(p->document);
            // The plan has just been rebuilt from the tree, so earlier entry indices no longer
            // hold and no entry is named for selection. Choices that were not carried out are gone
            // from the list.
            refresh(dialog, *p, -1);
            return TRUE;
          }
          RemovePropA(dialog, kRecordProp);
          EndDialog(dialog, rc == 0 ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL:
          RemovePropA(dialog, kRecordProp);
          EndDialog(dialog, 0);
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}
}  // namespace lrdatamodel
}  // namespace layoutrt

using namespace layoutrt;

// The master's field order decides: its first field that also occurs in the detail wins. For a
// master with A, B, C and a detail with C, B the result is 1 and detailIndex is 1. Both are
// counted from 0; without a match both are -1. Empty names do not match.
int DMcommonField(const std::vector<std::string>& master, const std::vector<std::string>& detail, int* detailIndex) {
  for (std::size_t m = 0; m < master.size(); ++m)
    for (std::size_t d = 0; d < detail.size(); ++d)
      if (!master[m].empty() && lrdatamodel::sameName(master[m], detail[d])) {
        if (detailIndex) *detailIndex = int(d);
        return int(m);
      }
  if (detailIndex) *detailIndex = -1;
  return -1;
}

std::vector<std::string> DMlinkFields(TableLink* link) {
  std::vector<std::string> names;
  if (!link) return names;
  // Opens the table only if its field count is still 0, and remembers that, so a table that was
  // open before stays open. If opening fails the count stays 0 and the list comes back empty.
  const bool opened = link->cursorProps.fields == 0 && FMopenTable(link, 0) == 0;
  // Field numbers start at 1, so field n ends up at names[n - 1].
  for (WORD n = 1; n <= link->cursorProps.fields; ++n) {
    char name[300] = {};
    FMfieldName(link, n, name);
    names.emplace_back(name);
  }
  if (opened) FMcloseTable(link);
  return names;
}

std::vector<std::string> DMtableFields(UIManager* document, const char* name) {
  std::vector<std::string> names;
  if (!name || !*name) return names;
  FormMgr* f = FMrecord(document);
  // A temporary link outside the tree, used just to read the names. It takes the session of the
  // data model's root when there is one, otherwise the default session.
  TableLink* link = FMcreateTableLink(f && f->dataModel && f->dataModel->session ? f->dataModel->session
                                                                                  : AppGetDefaultSession(),
                                      name);
  if (!link) return names;
  if (FMopenTable(link, 0) == 0) names = DMlinkFields(link);
  TLfreeTableLink(link);
  return names;
}

int DMlinkOneToMany(UIManager* document, TableLink* master, TableLink* detail) {
  FormMgr* f = lrdatamodel::designed(document);
  if (!f) return lrdatamodel::kFixedInRun;
  // The checks up to the common field come before the first change, so a refusal leaves the tree
  // as it was.
  if (!master || !detail || lrdatamodel::within(master, detail)) return kDMInvalidLink;
  int detailAt = -1;
  const int masterAt = DMcommonField(DMlinkFields(master), DMlinkFields(detail), &detailAt);
  if (masterAt < 0) return kDMNoCommonField;
  // The tables are closed while the tree is rearranged. Both ways out below reopen them, and an
  // added return would have to do the same.
  FMcloseAllTables(document);
  lrdatamodel::detach(f, detail);
  // The old field numbers refer to the former master and mean nothing under the new one.
  lrdatamodel::dropLinkFields(detail);
  detail->linkOptions &= ~DWORD(0x0001);
  detail->masterFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
  detail->detailFields = static_cast<WORD*>(fastmalloc(sizeof(WORD)));
  if (!detail->masterFields || !detail->detailFields) {
    lrdatamodel::dropLinkFields(detail);
    // The detail has already left its place, so it goes back in at the top level; otherwise it
    // would drop out of the data model. dropLinkFields has freed whichever of the two arrays was
    // allocated.
    lrdatamodel::addAtTop(f, detail);
    FMopenAllTables(document);
    return 33025;
  }
  // DMcommonField counts from 0 and a link's field numbers from 1: a match at 0 in the master and
  // 2 in the detail is stored as 1 and 3.
  detail->masterFields[0] = WORD(masterAt + 1);
  detail->detailFields[0] = WORD(detailAt + 1);
  detail->linkFieldCount = 1;
  FMaddTableLinkMnk(detail, master, f->dataModel, TLO_ONE_TO_MANY);
  FMopenAllTables(document);
  FMsetModified(document, 1);
  return 0;
}

int DMunlink(UIManager* document, TableLink* detail) {
  FormMgr* f = lrdatamodel::designed(document);
  if (!f) return lrdatamodel::kFixedInRun;
  // A table already at the top counts as success, without closing tables or marking the document
  // modified.
  if (!detail || !detail->master) return 0;
  FMcloseAllTables(document);
  lrdatamodel::detach(f, detail);
  lrdatamodel::dropLinkFields(detail);
  // At the top the link is nobody's detail, so the bits for the kind of detail are cleared before
  // it is added there.
  detail->linkOptions &= ~DWORD(TLO_DETAIL_KINDS);
  lrdatamodel::addAtTop(f, detail);
  FMsetUniqueMonicker(f->dataModel, detail);
  FMopenAllTables(document);
  FMsetModified(document, 1);
  return 0;
}

int FMdataModelDialog(UIManager* document) {
  if (!FMrecord(document)) return 0;
  // A document without a FormMgr was passed over silently above; one that is running gets an error
  // message.
  if (!lrdatamodel::designed(document)) {
    FMerror(document, nullptr, lrdatamodel::kFixedInRun, 1);
    return 0;
  }
  lrdatamodel::Plan plan = lrdatamodel::planOf(document);
  const INT_PTR answer = APdialogBoxParam(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(lrdatamodel::kDialog),
                                          document->window, lrdatamodel::dialogProc, reinterpret_cast<LPARAM>(&plan));
  // The document is repainted only when apply reported a change. The dialog ends with 0 on Cancel
  // and also on OK with an unchanged plan.
  if (answer == 1) UIop<UIOinvalidateOp>(document, kSlotInvalidate)(document, nullptr, 0);
  return answer == 1 ? 1 : 0;
}
