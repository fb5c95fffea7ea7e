// The OLE object's OLE commands (paste, insert, verbs, in-place activation, links) and the
// document-level entries that turn a form's menu commands into them on its current object. No
// foreign server is reached here: a paste or an insertion finds nothing the bridge can read,
// and running a verb of a part without a server fails (33051).
#include <cstdio>
#include <cstring>
#include <string>

#include "kelrun/RTL/olevalue.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "objsvc/ole2store.h"
#include "oleobj.h"
#include "oleobjsite.h"
#include "shapeops.h"
#include "designwindowcalls.h"
#include "layoutrt/menurequest.h"

namespace layoutrt {
namespace lrolecmd {

constexpr int kCannotActivate = 33051;
constexpr UINT kVerbFirst = 30665, kVerbLast = 30669;
constexpr unsigned kEditMenu = 28523;
constexpr DWORD kTymedStorage = 8;  // the medium of an embedded or linked object: a storage

bool designMode(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && (f->documentFlags & kFMDocDesign);
}
bool editMode(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  return f && (f->runState & kFMRunEditing);
}

// Design mode, an object no field owns, or the display of a field that allows editing.
bool mayEdit(UIObject* o) {
  if (designMode(o)) return true;
  const OleHeld* h = asOle(o)->held;
  if (!h || !h->ownerField) return true;
  return FFcanEdit(static_cast<FormField*>(h->ownerField), 1) == 0;
}

struct CommandArgs {
  std::intptr_t first;
  void* second;
};
struct VerbMenuArgs {
  HMENU menu;
  UINT first, last;
};

int oleCommand(UIObject* o, int code, void* arg) {
  if (!isOle(o) || !asOle(o)->held) return 0;
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  UIManager* m = shapeForm(o);
  olesite::PartSite* site = FMoleSite(o);
  switch (code) {
    case kOleCmdCanPaste:
      if (!designMode(o) && !editMode(o)) return 0;
      return m ? CanPasteOLE2(m->window, h->lastPasteLink, nullptr, site) : 0;
    case kOleCmdPaste: {
      // The clipboard's object (a field's, a table cell's or an Ole value's) in place of this
      // one; with none of the paste's kind the object stays and the paste ends without a message.
      if (x->kind != kOleKindDocument || !mayEdit(o)) return 0;
      h->lastPasteLink = arg ? int(*static_cast<const int*>(arg)) : 0;
      auto* pasted = static_cast<OLE2STORAGE*>(kelOleClipboardTake(h->lastPasteLink ? 1 : 0));
      if (!pasted) return 0;
      OLE2attachObject(o, pasted, 0);
      if (m) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
      if (designMode(o) && m) FMdesignWindowCallsOf().dirtyDesign(m);
      return 1;
    }
    case kOleCmdDropQuery: return mayEdit(o) ? 2 : 0;
    case kOleCmdPasteEntry: {
      // The entry offers a link when asked otherwise than the last paste was, else the object.
      const auto* a = static_cast<const CommandArgs*>(arg);
      auto* e = a ? static_cast<OlePasteEntry*>(a->second) : nullptr;
      if (!e || !mayEdit(o)) return 0;
      const bool link = int(a->first != 0) != (h->lastPasteLink != 0);
      static const UINT embed = RegisterClipboardFormatA("Embed Source"), linked = RegisterClipboardFormatA("Link Source");
      e->format = FORMATETC{CLIPFORMAT(link ? linked : embed), nullptr, DVASPECT_CONTENT, -1, kTymedStorage};
      e->formatName = "%s";
      e->resultText = "%s";
      return 1;
    }
    case kOleCmdCanInsert: return designMode(o) || editMode(o) ? 1 : 0;
    case kOleCmdInsert:
      // The Insert Object dialog needs the servers' list of the bridge: none is offered, and
      // the insertion ends as a cancelled dialog does.
      return 0;
    case kOleCmdVerbMenu: {
      const auto* a = static_cast<const VerbMenuArgs*>(arg);
      return site && a ? site->verbMenu(a->menu, a->first, a->last) : 0;
    }
    case kOleCmdRunVerb: {
      const std::size_t index = arg ? std::size_t(static_cast<const CommandArgs*>(arg)->first) : 0;
      if (!site || !mayEdit(o) || !site->runVerb(index)) {
        FMopenErrors(m);
        FMlogError(m, kCannotActivate, 1);
        FMcloseErrors(m);
        return 0;
      }
      if (m) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
      if (designMode(o)) FMdesignWindowCallsOf().dirtyDesign(m);
      return 1;
    }
    case kOleCmdEndInPlace:
      if (site) site->leaveUI();
      return 0;
    case kOleCmdInPlace: return site && site->inPlace() ? 1 : 0;
    case kOleCmdIsLink: return site && site->linked() ? 1 : 0;
    case kOleCmdDropFeedback: {
      const auto* at = static_cast<const POINT*>(arg);
      if (!at || !m) return 0;
      if (HDC dc = FMgetDC(m)) {
        const RECT r{at->x - 5, at->y - 5, at->x + 5, at->y + 5};
        InvertRect(dc, &r);
        FMreleaseDC(m);
      }
      return 1;
    }
    case kOleCmdUpdateLinks:
      // No linked object is kept here: nothing to update.
      return 0;
    default: return 0;
  }
}

// The form's current object: its active object while it runs, its selected object in design.
UIObject* currentObject(UIManager* document) {
  const FormMgr* f = FMrecord(document);
  if (!f) return nullptr;
  UIObject* o = (f->documentFlags & kFMDocDesign) ? f->currentSelection : f->activeObject;
  // A field showing an OLE value acts through its display object.
  if (o && !isOle(o) && o->cls && o->cls->key == kFMTypeField) {
    UIObject* editor = FFgetEditor(static_cast<FormField*>(o));
    if (isOle(editor)) return editor;
  }
  return o;
}

int command(UIManager* document, int code, void* arg) {
  UIObject* o = currentObject(document);
  if (!o) return 0;
  using OleOp = int (*)(UIObject*, int, void*);
  return UIop<OleOp>(o, kSlotOleCommand)(o, code, arg);
}

// An item of the object's own added to its menu (step 6 of the parent class): 0 or the
// parent's refusal.
int addItem(UIObject* o, const FMmenuRequest* r, std::uint32_t command, const std::string& text, UINT flags) {
  FMmenuRequest item = *r;
  item.itemCount = command;
  item.entryFlags = 0;
  item.itemFlags = flags;
  std::snprintf(item.text, sizeof item.text, "%s", text.c_str());
  return baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu)(o, 6, &item);
}
std::string textOr(unsigned id, const char* fallback) {
  const std::string t = loadedText(int(id), 48);
  return t.empty() ? fallback : t;
}

// The object's menu: the base items it has no use for are left out; at item 0 it adds paste,
// paste link and insert (an object holding no control), its object's verbs, and Update Now for
// a link.
constexpr std::uint32_t kItemToolbar = 7213, kItemGoToPage = 7225, kItemExplorer = 7342, kItemCut = 30651,
                        kItemCopy = 30652, kItemPaste = 30653;
int oleMenuStep(UIObject* o, int n, void* request) {
  auto parent = baseOp<UIOpropertyMenuOp>(kSlotPropertyMenu);
  if (n != 6 || !request || !isOle(o) || !asOle(o)->held) return parent(o, n, request);
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  auto* r = static_cast<FMmenuRequest*>(request);
  const bool design = designMode(o);
  const auto* control = dynamic_cast<const olesite::ControlSite*>(h->site);
  const bool holdsControl = h->native || (control && control->hasControl());
  const std::uint32_t item = r->itemCount;
  if (item == kItemPaste || (design && item == kItemToolbar && (holdsControl || x->kind != kOleKindDocument)) ||
      (!design && (item == kItemToolbar || item == kItemGoToPage || item == kItemExplorer || item == kItemCut ||
                   item == kItemCopy))) {
    r->entryFlags |= kFMEntryLeftOut;
    return parent(o, n, request);
  }
  if (item != 0) return parent(o, n, request);
  if (!holdsControl) {
    UIManager* m = shapeForm(o);
    HWND window = m ? m->window : nullptr;
    char name[260] = {};
    const int canPaste = CanPasteOLE2(window, 0, name, FMoleSite(o));
    std::string paste = textOr(28518, "&Paste");
    if (name[0]) paste += std::string(" ") + name;
    if (int rc = addItem(o, r, design ? 2511 : kItemPaste, paste, canPaste ? 0 : MF_GRAYED)) return rc;
    name[0] = 0;
    const int canLink = CanPasteOLE2(window, 1, name, FMoleSite(o));
    std::string link = textOr(28519, "Paste &Link");
    if (name[0]) link += std::string(" ") + name;
    if (int rc = addItem(o, r, 2512, link, canLink ? 0 : MF_GRAYED)) return rc;
    if (int rc = addItem(o, r, design ? 2513 : 30663, textOr(28521, "&Insert Object..."), 0)) return rc;
  }
  // The verbs: a document's from 30665, a control's from 7; grayed as in the verb popup.
  if (olesite::PartSite* site = FMoleSite(o)) {
    const bool editing = editMode(o);
    const std::uint32_t first = control ? 7 : kVerbFirst;
    const std::string pattern = textOr(site->linked() ? 28527 : 28526, site->linked() ? "%s %s Link..." : "%s %s");
    std::uint32_t id = first;
    for (const olesite::SiteVerb& v : site->verbs()) {
      if (!control && id > kVerbLast) break;
      char text[48];
      std::snprintf(text, sizeof text, pattern.c_str(), v.name.c_str(), site->typeName().c_str());
      if (int rc = addItem(o, r, id++, text, v.flags && !design && !editing ? MF_GRAYED : 0)) return rc;
    }
    if (site->linked()) {
      if (int rc = addItem(o, r, 0, "", MF_SEPARATOR)) return rc;
      if (int rc = addItem(o, r, design ? 5 : 30685, textOr(28522, "&Update Now"), 0)) return rc;
    }
  }
  // In run mode the object's items take the place of item 0.
  if (!design) r->entryFlags |= kFMEntryLeftOut;
  return parent(o, n, request);
}

}  // namespace lrolecmd

void FMsetupOleCommands(UIClassInfo* c) {
  c->ops[kSlotOleCommand] = reinterpret_cast<UIOpSlot>(lrolecmd::oleCommand);
  c->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(lrolecmd::oleMenuStep);
}

}  // namespace layoutrt

using namespace layoutrt;

int OLE2canPaste(UIManager* document, int link) { return lrolecmd::command(document, kOleCmdCanPaste, &link); }
int OLE2paste(UIManager* document, int link) { return lrolecmd::command(document, kOleCmdPaste, &link); }
int OLE2canInsert(UIManager* document) { return lrolecmd::command(document, kOleCmdCanInsert, nullptr); }
int OLE2insertObject(UIManager* document) { return lrolecmd::command(document, kOleCmdInsert, nullptr); }
int OLE2updateLinks(UIManager* document) { return lrolecmd::command(document, kOleCmdUpdateLinks, nullptr); }
int OLE2isInPlaceCtn(UIManager* document) { return lrolecmd::command(document, kOleCmdInPlace, nullptr); }
int OLE2activeObjectCommand(UIManager* document) { return lrolecmd::command(document, kOleCmdEndInPlace, nullptr); }

int OLE2hasLinks(UIManager* document) {
  const FormMgr* f = FMrecord(document);
  if (!f) return 0;
  if ((f->documentFlags & kFMDocDesign) || (f->runState & kFMRunEditing))
    return lrolecmd::command(document, kOleCmdIsLink, nullptr);
  // The bridge keeps no linked objects for a form.
  return 0;
}

int OLE2runVerbCommand(UIManager* document, UINT command) {
  if (command < lrolecmd::kVerbFirst || command > lrolecmd::kVerbLast) return 0;
  lrolecmd::CommandArgs a{std::intptr_t(command - lrolecmd::kVerbFirst), nullptr};
  return lrolecmd::command(document, kOleCmdRunVerb, &a);
}

int OLE2buildVerbMenu(UIManager* document, HMENU menu) {
  if (!menu) return 0;
  std::string edit = loadedText(lrolecmd::kEditMenu);
  if (edit.empty()) edit = "&Edit";
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    char text[80] = {};
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    if (edit != text) continue;
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) return 0;
    // The old verb menu is the last popup the object added.
    const int last = GetMenuItemCount(sub) - 1;
    if (last >= 0 && GetSubMenu(sub, last) && GetMenuItemID(sub, last) == UINT(-1)) {
      char title[400] = {};
      GetMenuStringA(sub, UINT(last), title, sizeof title, MF_BYPOSITION);
      if (std::strstr(title, "O&bject")) DeleteMenu(sub, UINT(last), MF_BYPOSITION);
    }
    lrolecmd::VerbMenuArgs a{sub, lrolecmd::kVerbFirst, lrolecmd::kVerbLast};
    return lrolecmd::command(document, kOleCmdVerbMenu, &a);
  }
  return 0;
}

int OLE2activateCtn(UIManager* document, int active) {
  olesite::FormContainer* c = olesite::ContainerOf(document, false);
  if (!c) return 0;
  if (c->document()) c->document()->Activate(active ? TRUE : FALSE);
  c->Release();
  return 1;
}

int OLE2containerRefresh(UIManager* document) {
  olesite::FormContainer* c = olesite::ContainerOf(document, false);
  if (!c) return 0;
  if (c->document()) c->document()->Refresh();
  c->Release();
  return 1;
}

int OLE2focusLeft(UIManager* document, HWND window) {
  if (!document || (window && document->window && (window == document->window || IsChild(document->window, window))))
    return 0;
  olesite::FormContainer* c = olesite::ContainerOf(document, false);
  if (!c) return 0;
  if (c->document()) c->document()->DropInPlaceUI(TRUE);
  c->Release();
  return 1;
}
