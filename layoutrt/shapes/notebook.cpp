// Notebooks and their pages: the class records and their document records, adding, removing
// and showing pages, the tab layout in rows or one scrolling row, hit tests and the properties.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/drawprim.h"
#include "coresvc/startup.h"
#include "layoutrt/notebook.h"
#include "designcalls.h"
#include "kelrun/ui/events.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "shapeops.h"
#include "layoutrt/menurequest.h"
#include "notebookint.h"

namespace layoutrt {
namespace lrnotebook {
// The base operation builds the object and the page's own fields are set on top of it. Both
// colours are read from the system once, here, so a page keeps the face colour of that moment. The
// label stays null at this point: NotebookAddPage calls makeLabel only after the page has been put
// into its notebook.
UIObject* npgCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormNotePage* p = asPage(o);
  p->pageFlags = kNPCenterLabel;
  p->colour = p->inactiveColour = std::uint32_t(GetSysColor(COLOR_BTNFACE));
  p->tabOffset = p->column = p->row = 0;
  p->label = nullptr;
  o->objectFlags |= (kUIOPinH | kUIOPinV);
  o->modeBits |= kFDMAcceptsFocus;
  return o;
}
// Builds a notebook 4320 wide and high with two pages. The fields are set before NotebookAddPage
// runs, because adding a page reads tabsAcross for the column and row and the notebook's size for
// the page. The first page added becomes the current one, and the closing layout works out the tab
// width again: 4320 / 3 = 1440.
UIObject* notebookCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormNotebook* nb = asNotebook(o);
  o->width = o->height = 4320;
  nb->notebookFlags = kNBTabsOnTop | kNBSquareTabs;
  nb->tabsAcross = 3;
  nb->pageCount = nb->rows = nb->firstVisible = 0;
  nb->tabHeight = 360;
  nb->tabWidth = 4320 / 3;
  nb->pressTick = 0;
  o->modeBits |= kFDMAcceptsFocus;
  // Prototypes and objects being read get their pages from the file.
  NotebookAddPage(o);
  NotebookAddPage(o);
  NotebookLayout(o, 1);
  return o;
}

// Records after the placed-object records: one short record and the end record.
int writeRecord(BIOSTRUCT* s, std::uint16_t tag, const std::uint8_t* body, std::uint16_t n) {
  // The buffer holds the 4 header bytes and at most 60 bytes of body, and n is not checked against
  // that. The callers here pass 12 and 26.
  std::uint8_t out[64];
  // The length in the record counts its own header: a notebook body of 12 bytes gives 16, a page
  // body of 26 gives 30.
  const std::uint16_t length = std::uint16_t(n + 4);
  std::memcpy(out, &tag, 2);
  std::memcpy(out + 2, &length, 2);
  std::memcpy(out + 4, body, n);
  if (int rc = bioWrite(s, out, length)) return rc;
  return FOBtagEndOfRecord(s);
}
// The record of the tag, among the class's records.
template <typename F>
int readRecords(BIOSTRUCT* s, std::uint16_t wanted, F&& take) {
  // Hands take only the bodies whose tag matches and passes over the others. Should the tag come
  // twice, take runs twice and the later values stand.
  return readClassRecords(s, [&](std::uint16_t tag, std::span<const std::uint8_t> body) {
    if (tag == wanted) take(body);
  });
}
// Reads a 32-bit value at a byte offset, and gives 0 when the body ends before it. In a body of 8
// bytes, offset 4 is read (4 + 4 <= 8) and offset 8 gives 0. Callers must therefore bear a 0 in
// any field of a short record.
std::int32_t i32At(std::span<const std::uint8_t> b, std::size_t at) {
  std::int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

// All the work is done in phase 1. The order counts: the pages made at creation are taken out
// first, so that they do not mix with those of the document, then the placed part is read, then
// the notebook's own record.
int notebookLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  // The pages come from the file: the two of creation go.
  OwnMove own;
  for (UIObject* p : pagesOf(o)) {
    UICinsertChild(o, p, 0, nullptr, 0);
    UIOdestroy(p);
  }
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  // A notebook of version 0 has no record read here, so flags, tabs across and tab height keep the
  // values set by notebookCreate.
  if (FMgetLoadVersion(kFMTypeNotebook) == 0) return kFMContinueRead;
  FormNotebook* nb = asNotebook(o);
  const int rc = readRecords(s, kTagNotebook, [&](std::span<const std::uint8_t> b) {
    nb->notebookFlags = std::uint32_t(i32At(b, 0));
    nb->tabsAcross = i32At(b, 4);
    nb->tabHeight = i32At(b, 8);
  });
  if (rc) return rc;
  // A short or damaged record can give 0 or a negative number here. The clamp has to come before
  // the division two lines below, which would otherwise divide by zero.
  nb->tabsAcross = std::clamp(nb->tabsAcross, 1, 100);
  nb->tabHeight = std::max(0, nb->tabHeight);
  nb->tabWidth = o->width / nb->tabsAcross;
  // Held arrows are a state of the moment and are dropped. The pending flag puts the layout off:
  // notebookPut, notebookGet, NotebookShowPage and the next and prior page calls look for it and
  // lay out before they go on, and NotebookLayout clears it.
  nb->notebookFlags = (nb->notebookFlags & ~(kNBArrowHeld | kNBLeftArrow | kNBRightArrow)) | kNBLayoutPending;
  return 0;
}
// Writes the placed part in every phase and the notebook's record in phase 1 only. Page count and
// rows are left out of the record because NotebookCountPages and NotebookLayout work them out
// again from the pages.
int notebookSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormNotebook* nb = asNotebook(o);
  std::uint8_t b[12];
  // Only the three lowest flag bits reach the file; notebookClone carries over the same three. A
  // new flag that must survive saving and copying needs a place in both masks.
  const std::uint32_t flags = nb->notebookFlags & 0x7;
  std::memcpy(b, &flags, 4);
  std::memcpy(b + 4, &nb->tabsAcross, 4);
  std::memcpy(b + 8, &nb->tabHeight, 4);
  return writeRecord(s, kTagNotebook, b, sizeof b);
}
// Reads the placed part and then the page's record. Until npgResolve has run, the label field
// holds the label's number in the document and not an address, so nothing may follow it in
// between.
int npgLoadOp(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  const std::uint16_t version = FMgetLoadVersion(kFMTypeNotePage);
  if (version == 0) return kFMContinueRead;
  FormNotePage* p = asPage(o);
  const int rc = readRecords(s, kTagNotePage, [&](std::span<const std::uint8_t> b) {
    p->pageFlags = std::uint32_t(i32At(b, 0)) & ~kNPBusy;
    p->tabOffset = i32At(b, 4);
    p->column = i32At(b, 8);
    p->row = i32At(b, 12);
    p->colour = std::uint32_t(i32At(b, 16));
    p->inactiveColour = std::uint32_t(i32At(b, 20));
    std::uint16_t id = 0;
    // The label's number sits in bytes 24 and 25. A record of fewer than 26 bytes leaves it 0,
    // which npgResolve takes as no label.
    if (b.size() >= 26) std::memcpy(&id, b.data() + 24, 2);
    p->label = reinterpret_cast<UIObject*>(std::uintptr_t(id));
  });
  // Pages of version 1 are always centred, whatever their stored flags say.
  if (version == 1) p->pageFlags |= kNPCenterLabel;
  return rc;
}
// Turns the number left by npgLoadOp into the label's address. Numbers count from 1, so 3 means
// table[2], and 0 means no label. The field is cleared before the check, so a number beyond count
// ends as kFMBadFile with a null label and not with a number posing as an address.
int npgResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  FormNotePage* p = asPage(o);
  const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(p->label);
  p->label = nullptr;
  // The label's owner link is its own record's (resolved with the label).
  if (id && id <= count) {
    p->label = table[id - 1];
  } else if (id) {
    return kFMBadFile;
  }
  return rc;
}
// The body is six 32-bit words (24 bytes) and the 2-byte number of the label, 26 in all, in the
// order npgLoadOp reads them. The row has to be kept: a layout without renumbering starts from the
// rows it finds, so they hold which row stands next to the page body. The busy flag is a state of
// the moment and is masked out.
int npgSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormNotePage* p = asPage(o);
  std::uint8_t b[26];
  const std::int32_t words[6] = {std::int32_t(p->pageFlags & ~kNPBusy), p->tabOffset, p->column, p->row,
                                 std::int32_t(p->colour), std::int32_t(p->inactiveColour)};
  std::memcpy(b, words, 24);
  const std::uint16_t id = p->label ? UIOid(p->label, 0) : 0;
  std::memcpy(b + 24, &id, 2);
  return writeRecord(s, kTagNotePage, b, sizeof b);
}
// The label points back at its page through owner. That link is cut first, while the page's label
// field can still be read, so the label is not left pointing at a destroyed page.
int npgDestroy(UIObject* o) {
  if (UIObject* l = asPage(o)->label) static_cast<FormObj*>(l)->owner = nullptr;
  return reinterpret_cast<UIOdestroyOp>(formObjClass()->ops[kSlotDestroy])(o);
}
// Reports hold no notebooks: a notebook of one, or copied into one, gives no copy.
bool ofReport(UIObject* o) {
  // A null object, or one whose form has no record, counts as not belonging to a report.
  // notebookClone relies on this for its target.
  const FormMgr* f = o ? FMrecord(shapeForm(o)) : nullptr;
  return f && (f->documentFlags & kFMDocReport);
}
// Copies the notebook through the base operation and then sets the fields of the class by hand.
// The flags go through the same mask as in notebookSave, so held arrows and a pending layout are
// not carried over as such.
UIObject* notebookClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  if (ofReport(o) || ofReport(target)) return nullptr;
  OwnMove own;  // the pages are cloned into the copy, which counts and lays them out below
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormNotebook* a = asNotebook(o);
  FormNotebook* b = asNotebook(copy);
  copy->modeBits |= kFDMAcceptsFocus;
  b->notebookFlags = a->notebookFlags & 0x7;
  b->tabsAcross = a->tabsAcross;
  b->tabHeight = a->tabHeight;
  b->tabWidth = a->tabWidth;
  b->rows = a->rows;
  b->firstVisible = a->firstVisible;
  // When the base operation brought no pages along, new ones are made, as many as the original has
  // and at least one, so that a copy does not end up empty.
  if (pagesOf(copy).empty())
    for (int i = 0; i < std::max(1, a->pageCount); ++i) NotebookAddPage(copy);
  NotebookCountPages(copy);
  // Laid out without renumbering, so the rows npgClone copied stay and the copy shows the same row
  // of tabs next to its body as the original.
  NotebookLayout(copy, 0);
  return copy;
}
// Copies the page's fields one by one, leaving out the busy flag. The label is not copied as an
// address, since that would tie the copy to the original's label.
UIObject* npgClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  const FormNotePage* a = asPage(o);
  FormNotePage* b = asPage(copy);
  copy->modeBits |= kFDMAcceptsFocus;
  b->pageFlags = a->pageFlags & ~kNPBusy;
  b->tabOffset = a->tabOffset;
  b->column = a->column;
  b->row = a->row;
  b->colour = a->colour;
  b->inactiveColour = a->inactiveColour;
  b->label = nullptr;
  if (a->label) {
    // The twin of the old label is its copy, but only if it lies in the new page. A twin somewhere
    // else, or none, leaves the new page without a label here instead of sharing one with another
    // page.
    UIObject* twin = static_cast<FormObj*>(a->label)->twin;
    if (twin && twin->container == copy) b->label = twin;
  }
  if (b->label) static_cast<FormObj*>(b->label)->owner = copy;
  return copy;
}

// The children: a notebook holds pages only; a move of a page is always granted.
int notebookCanContain(UIObject* o, UIObject* child, int inserting) {
  // The two refusals differ by what is asked: kUIDoesNotFit for a real insertion, kCannotEmbed for
  // a mere question. The base operation is not consulted, so a page is accepted whatever its size
  // or place.
  if (!isPage(child)) return inserting ? kUIDoesNotFit : kCannotEmbed;
  (void)o;
  return 0;
}
int notebookChildMove(UIObject*, UIObject*, LongPoint*, LongRect*, int) { return 0; }
// A page that comes from outside is counted, labelled and laid out; when the current page
// goes, the page that takes its place is shown.
int notebookInsertChild(UIObject* o, UIObject* child, int insert, UIObject* before, int keep) {
  // Whether the page is the current one, and its index, are taken before the base operation. Once
  // the page is out of the notebook, NotePageIndex could only give 0.
  const bool page = isPage(child);
  const bool wasCurrent = page && !insert && (asPage(child)->pageFlags & kNPCurrent);
  const int index = page && !insert ? NotePageIndex(child) : 0;
  const int rc = baseOp<UICinsertChildOp>(kSlotInsertChild)(o, child, insert, before, keep);
  const FormMgr* f = FMrecord(shapeForm(o));
  // Nothing more is done after a failure, for a child that is no page, or while the notebook code
  // moves pages itself under an OwnMove. In that last case the caller has to count, lay out and
  // show the pages.
  if (rc || !page || gOwnMoves || (f && (f->state & 0x4000))) return rc;
  OwnMove own;
  // Settles the current page as well: if the page coming in is marked current and another one is
  // too, only the first of them in page order keeps the mark.
  NotebookCountPages(o);
  if (insert) {
    if (!asPage(child)->label) makeLabel(child);
    setCurrent(child, (asPage(child)->pageFlags & kNPCurrent) != 0);
    NotebookLayout(o, 1);
  } else if (wasCurrent && !(f && (f->state & 0x100000))) {
    const int left = int(pagesOf(o).size());
    if (left > 0) {
      NotebookLayout(o, 1);
      // The page that moved up into the gap is shown. With four pages and page 3 taken out, the
      // old page 4 is now page 3 and is shown; with page 4 taken out, index 4 is beyond the 3 left
      // and page 1 is shown.
      NotebookShowPage(o, index <= left ? index : 1);
    }
  }
  return rc;
}
// A page takes objects on its body, and in the tab band only within its own tab; a page behind
// the current one only while the document lets objects into hidden pages. Its label stays.
int npgCanContain(UIObject* o, UIObject* child, int inserting) {
  FormNotePage* p = asPage(o);
  if (!inserting && child == p->label) return 4;
  if (int rc = baseOp<UICcanContainOp>(kSlotCanContain)(o, child, inserting)) return rc;
  FormNotebook* nb = notebookOf(o);
  if (!inserting || !nb || child == p->label) return 0;
  LongRect c{}, at{};
  GlobalObjectBounds(child, &c);
  GlobalObjectBounds(o, &at);
  // Both rectangles are in document coordinates. Taking the page's corner off puts the child into
  // the page's own, which the band and NotePageTabRect use.
  c.left -= at.left, c.right -= at.left, c.top -= at.top, c.bottom -= at.top;
  const bool top = (nb->notebookFlags & kNBTabsOnTop) != 0;
  // With a height of 4320 and tabs of 360, the band runs from 0 to 360 on top and from 3960 to
  // 4320 at the bottom. The strict comparisons below leave an object alone that merely touches the
  // edge of the band.
  const std::int32_t bandTop = top ? 0 : o->height - nb->tabHeight, bandBottom = bandTop + nb->tabHeight;
  if (c.top < bandBottom && c.bottom > bandTop) {
    const LongRect tab = NotePageTabRect(o, 0);
    if (c.left < tab.left || c.right > tab.right || c.top < tab.top || c.bottom > tab.bottom) return kUIDoesNotFit;
  }
  if (!(p->pageFlags & kNPCurrent)) {
    UIManager* m = shapeForm(o);
    const FormMgr* f = FMrecord(m);
    if (!f || (f->state & 0x200000) || !(static_cast<UIContainer*>(m)->scrollFlags & kUICBarShownH)) return kUIDoesNotFit;
  }
  return 0;
}
// A new size lays the pages and tabs out again.
void notebookBoundsChanged(UIObject* o, const LongRect* previous) {
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  // Labels made before the notebook was in a form were never measured: their text set again
  // lays them out now that there is a form.
  if (shapeForm(o))
    for (UIObject* p : pagesOf(o))
      if (UIObject* l = asPage(p)->label) {
        char* text = nullptr;
        if (UIop<UIOpropertyOp>(l, kSlotGetProperty)(l, kPRidText, &text) == 0 && text) {
          const char* again = text;
          UIop<UIOpropertyOp>(l, kSlotPutProperty)(l, kPRidText, &again);
        }
        // The text is handed over as a block this function must free. Freeing is right on each
        // path, since text is still null, and free accepts that, when none was given.
        std::free(text);
      }
  NotebookLayout(o, 0);
}

// Takes a point in the notebook's coordinates, which are those of the page's left and top. The
// pages lie on top of one another at full width, so a page must turn down points that belong to
// another page's tab or to the body of the current one.
UIObject* npgHitTest(UIObject* o, LongPoint point) {
  FormNotebook* nb = notebookOf(o);
  // The notebook's arrows lie over the pages' tab band: a point on them is the notebook's.
  if (nb && NotebookArrowAt(nb, point)) return nullptr;
  UIObject* hit = baseOp<UIOhitTestOp>(kSlotHitTest)(o, point);
  FormNotePage* p = asPage(o);
  // Only a hit on the page itself is examined further. A hit on the label or another child is
  // passed on as it is.
  if (!hit || !nb || hit == p->label || hit != o) return hit;
  const bool top = (nb->notebookFlags & kNBTabsOnTop) != 0;
  const std::int32_t y = point.y - o->top;
  const bool inBand = top ? y < nb->tabHeight : y >= o->height - nb->tabHeight;
  if (inBand) {
    const std::int32_t x = point.x - o->left;
    // The left edge counts and the right one does not: with tabs 1440 wide, the tab at offset 1440
    // takes 1440 to 2879, and 2880 already belongs to the next, so no point falls on two square
    // tabs.
    return x >= p->tabOffset && x < p->tabOffset + nb->tabWidth ? o : nullptr;
  }
  return (p->pageFlags & kNPCurrent) ? o : nullptr;
}
// The order settles who wins: the arrows, then the current page, then the pages in their order,
// and the notebook itself for what is left. The point is first turned into the notebook's
// coordinates, which the arrow test and npgHitTest both expect.
UIObject* notebookHitTest(UIObject* o, LongPoint point) {
  LongRect r;
  ObjectBounds(o, &r);
  if (!LongPtInRect(&point, &r)) return nullptr;
  const LongPoint inner{point.x - o->left, point.y - o->top};
  if (NotebookArrowAt(o, inner)) return o;
  if (UIObject* c = NotebookCurrentPage(o))
    if (UIObject* hit = UIop<UIOhitTestOp>(c, kSlotHitTest)(c, inner)) return hit;
  for (UIObject* p : pagesOf(o))
    if (UIObject* hit = UIop<UIOhitTestOp>(p, kSlotHitTest)(p, inner)) return hit;
  return o;
}

// The object at a point of the document (twips) for the designer and the mouse: on an arrow the
// notebook itself (hit code 11 in design, whose cursor is the notebook's own), else the current
// page and then the others, the first object found on a part other than the body winning.
constexpr int kArrowPart = 11;
UIObject* notebookChildAt(UIObject* o, LongPoint point, int* part) {
  int local = 0;
  // Bound to a local when the caller passes no part, so the rest can set the code without asking
  // each time.
  int& hit = part ? *part : local;
  hit = 0;
  FormObj* p = static_cast<FormObj*>(o);
  const FormMgr* f = FMrecord(shapeForm(o));
  const bool run = f && (f->runState & kFMRunMode), design = f && (f->documentFlags & kFMDocDesign);
  if (run && (!(o->objectFlags & kUIOVisible) || (o->objectFlags & kUIODestroyed))) return nullptr;
  LongRect r;
  GlobalObjectBounds(o, &r);
  const bool inside = LongPtInRect(&point, &r) != 0;
  const LongPoint inner{point.x - r.left, point.y - r.top};
  if ((inside && NotebookArrowAt(o, inner)) || (!inside && (p->selectState & kFOSelHitOutside))) {
    hit = design ? kArrowPart : 1;
    return o;
  }
  // The nibs of a selected notebook, which lie half outside it.
  if (design && (p->selectState & kFOSelSelected)) {
    int nib = 0;
    // Only codes 2 to 9 on the notebook itself are taken as nibs. Anything else the call finds is
    // left to the search of the pages below. This has to come before the test for inside, since a
    // nib may be hit from outside.
    if (UIObject* found = FMdesignCallsOf().childAtPoint(o, point, &nib); found == o && nib >= 2 && nib <= 9) {
      hit = nib;
      return o;
    }
  }
  if (!inside) return nullptr;
  // In design, with display flag 0x8000 set, the pages are searched only when the notebook is
  // selected from inside. Otherwise the search is skipped and the notebook answers as a whole with
  // code 1.
  if (!(f && (f->displayFlags & 0x8000)) || (p->selectState & kFOSelInside) || !design) {
    std::vector<UIObject*> pages = pagesOf(o);
    if (UIObject* c = NotebookCurrentPage(o)) {
      // Puts the current page at the front and keeps the order of the rest, so its objects are
      // found before those of pages behind it.
      pages.erase(std::remove(pages.begin(), pages.end(), c), pages.end());
      pages.insert(pages.begin(), c);
    }
    UIObject* held = nullptr;
    for (UIObject* page : pages) {
      int code = 0;
      UIObject* found = UIop<FOchildAtOp>(page, kFOSlotChildAt)(page, point, &code);
      if (!found) continue;
      // While the form runs, the first find is final. In design a find with code 1 is only held
      // back, because a later page may have been hit on another part, such as a nib; the first one
      // held is used if none was.
      if (code != 1 || run) {
        hit = code;
        return found;
      }
      if (!held) held = found;
    }
    if (held) {
      hit = 1;
      return held;
    }
  }
  hit = 1;
  return o;
}
// A page answers for itself on its own tab, and on its body only while it is current.
UIObject* pageChildAt(UIObject* o, LongPoint point, int* part) {
  int local = 0;
  int& hit = part ? *part : local;
  UIObject* found = FMdesignCallsOf().childAtPoint(o, point, &hit);
  FormNotebook* nb = notebookOf(o);
  // A child of the page, or a part of the page other than its body, stands as found. Only a plain
  // hit on the page goes through the test for its tab or its current state.
  if (found != o || hit != 1 || !nb) return found;
  const FormNotePage* p = asPage(o);
  LongRect r;
  GlobalObjectBounds(o, &r);
  const bool top = (nb->notebookFlags & kNBTabsOnTop) != 0;
  const std::int32_t y = point.y - r.top, x = point.x - r.left;
  const bool inBand = top ? y < nb->tabHeight : y >= o->height - nb->tabHeight;
  const bool stands = inBand ? x >= p->tabOffset && x < p->tabOffset + nb->tabWidth : (p->pageFlags & kNPCurrent) != 0;
  if (stands) return o;
  // The call above has already written 1 into the code, so it is set back to go with the null
  // result.
  hit = 0;
  return nullptr;
}
// Over an arrow the notebook's cursor; when the resources hold none, the standard arrow.
int notebookSetCursor(UIObject* o, int part) {
  if (part != kArrowPart) return FMdesignCallsOf().setCursor(o, part);
  HCURSOR c = LoadCursorA(coresvc::ResourceLibrary(), MAKEINTRESOURCEA(10005));
  SetCursor(c ? c : LoadCursorA(nullptr, IDC_ARROW));
  return 1;
}

// A child of a page belongs to its tab when it is the label or when more than half of its
// height lies in the tab band; the others are the page's body.
bool ofTab(UIObject* page, UIObject* child) {
  FormNotebook* nb = notebookOf(page);
  if (!nb || child == asPage(page)->label) return true;
  const std::int32_t bandTop = (nb->notebookFlags & kNBTabsOnTop) ? 0 : page->height - nb->tabHeight;
  const std::int32_t bandBottom = bandTop + nb->tabHeight;
  // The height the child shares with the band, negative when they do not meet. With a band from 0
  // to 360 and a child 300 high, a top of 200 shares 160, and 320 > 300 makes it part of the tab;
  // a top of 220 shares 140, and 280 makes it body.
  const std::int32_t inside =
      std::min(child->top + child->height, bandBottom) - std::max(child->top, bandTop);
  return inside > 0 && 2 * inside > child->height;
}
// Moves the body objects of every page down (or up) by dy.
void shiftBodies(UIObject* o, std::int32_t dy) {
  if (!dy) return;
  for (UIObject* p : pagesOf(o)) {
    std::vector<UIObject*> body;
    // The page's own flags play no part here, only position and label, so pages behind the current
    // one are shifted as well.
    for (UIObject* c = static_cast<UIContainer*>(p)->first; c; c = c->next)
      if (!ofTab(p, c)) body.push_back(c);
    for (UIObject* c : body) c->top += dy;
  }
}
// Brings the number of pages to n, held between 1 and 50: a request for 0 leaves one page. Missing
// pages are added at the end, and surplus ones go from the end, onto the undo stack when the
// notebook is in a form and destroyed outright when it is not.
int setPageCount(UIObject* o, std::int32_t n) {
  n = std::clamp(n, 1, 50);
  OwnMove own;
  std::vector<UIObject*> pages = pagesOf(o);
  while (int(pages.size()) < n) {
    if (!NotebookAddPage(o)) return kFMOutOfMemory;
    pages = pagesOf(o);
  }
  UIManager* m = shapeForm(o);
  while (int(pages.size()) > n) {
    UIObject* last = pages.back();
    pages.pop_back();
    if (m)
      FMdeleteToUndoStack(m, last);
    else
      UICinsertChild(o, last, 0, nullptr, 0), UIOdestroy(last);
  }
  NotebookLayout(o, 1);
  // When the current page was among those that went, the layout above has made the first page
  // current, and that one is shown. Otherwise the current page stays where it is.
  const int shown = std::max(1, NotePageIndex(NotebookCurrentPage(o)));
  return NotebookShowPage(o, shown);
}
// The low 16 bits of the code name the property, the five bits from 16 up a group the property
// belongs to. Cases that end in break go on to the notice at the end; those that return do without
// it. A pending layout is done first, so that the new value works on pages and rows that are in
// order.
int notebookPut(UIObject* o, std::uint32_t code, void* value) {
  FormNotebook* nb = asNotebook(o);
  if (nb->notebookFlags & kNBLayoutPending) NotebookLayout(o, 0);
  auto base = baseOp<UIOpropertyOp>(kSlotPutProperty);
  const std::uint32_t id = code & 0xFFFF, outer = (code >> 16) & 31;
  if (code > 0xFFFF) {
    if ((outer == 8 && (id == 97 || id == 141 || id == 144 || id == 187)) || (outer == 9 && id == 139))
      return kPRNotValid;
    return base(o, code, value);
  }
  auto logical = [&] { return *static_cast<const std::uint16_t*>(value) != 0; };
  auto number = [&] { return *static_cast<const std::int32_t*>(value); };
  int rc = 0;
  switch (id) {
    case 33:
    case 127:
    case 139:
    case 141:
    case 159: return kPRNotValid;
    case kPRidSize:
      rc = base(o, code, value);
      NotebookLayout(o, 1);
      return rc;
    case kPRidHorizontalScrollBar:
      nb->notebookFlags = logical() ? nb->notebookFlags | kNBScrolling : nb->notebookFlags & ~kNBScrolling;
      // The first visible tab has a meaning only in the scrolling row, so each switch starts again
      // at the first page.
      nb->firstVisible = 0;
      NotebookLayout(o, 1);
      repaint(o);
      break;
    case kPRidTabsAcross: {
      // The index is taken before the renumbering and the page shown again after it, which brings
      // its row next to the body. With five pages, three across, page 5 gets row 1 from the
      // renumbering and row 0 from NotebookShowPage.
      const int shown = std::max(1, NotePageIndex(NotebookCurrentPage(o)));
      nb->tabsAcross = std::clamp(number(), 1, 100);
      NotebookLayout(o, 1);
      NotebookShowPage(o, shown);
      break;
    }
    case kPRidNumberPages: rc = setPageCount(o, number()); break;
    case kPRidTabsOnTop: {
      const bool top = logical(), was = (nb->notebookFlags & kNBTabsOnTop) != 0;
      // The pages' body objects keep their place below the tabs, or above them.
      if (top != was) shiftBodies(o, top ? nb->tabHeight : -nb->tabHeight);
      // The flag may change only after the shift, because ofTab uses it to find the band the
      // objects lie in now. With tabs of 360, a body object at 100 goes to 460 when the tabs move
      // to the top, and back to 100 when they return to the bottom.
      nb->notebookFlags = top ? nb->notebookFlags | kNBTabsOnTop : nb->notebookFlags & ~kNBTabsOnTop;
      NotebookLayout(o, 0);
      break;
    }
    case kPRidSquareTabs:
      nb->notebookFlags = logical() ? nb->notebookFlags | kNBSquareTabs : nb->notebookFlags & ~kNBSquareTabs;
      NotebookLayout(o, 0);
      break;
    case kPRidTabHeight:
      nb->tabHeight = std::max(0, number());
      NotebookLayout(o, 0);
      break;
    case kPRidCurrentPage: {
      const char* name = static_cast<const char*>(value);
      UIObject* found = UICfindName(o, name, 1, 0);
      // The name is looked for in the notebook, then in each container around it, and at last from
      // the form itself. Whatever is found must still be a page lying directly in this notebook; a
      // page of another notebook is refused.
      for (UIObject* c = o->container; !found && c; c = c->container) found = UICfindName(c, name, 1, 0);
      if (!found && shapeForm(o)) found = UICfindNameAbsolute(shapeForm(o), name);
      if (!found || !isPage(found) || found->container != o) return kInvalidPage;
      return NotebookShowPage(o, NotePageIndex(found));
    }
    default: return base(o, code, value);
  }
  FOBnotify(nb, 11, 0, id);
  return rc;
}
// Counterpart of notebookPut with the same split of the code. Even reading does a pending layout
// first, so a notebook fresh from the file gives the values of a finished layout, the page count
// among them.
int notebookGet(UIObject* o, std::uint32_t code, void* value) {
  FormNotebook* nb = asNotebook(o);
  if (nb->notebookFlags & kNBLayoutPending) NotebookLayout(o, 0);
  const std::uint32_t id = code & 0xFFFF, outer = (code >> 16) & 31;
  if (code > 0xFFFF) {
    if ((outer == 8 && (id == 97 || id == 141 || id == 144 || id == 187)) || (outer == 9 && id == 139))
      return kPRNotValid;
    return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
  auto logical = [&](bool on) { *static_cast<std::uint16_t*>(value) = on ? 1 : 0; };
  switch (id) {
    case 33:
    case 127:
    case 139:
    case 159: return kPRNotValid;
    case kPRidHorizontalScrollBar: logical(single(nb)); return 0;
    case kPRidTabsAcross: *static_cast<std::int32_t*>(value) = nb->tabsAcross; return 0;
    case kPRidTabsOnTop: logical(nb->notebookFlags & kNBTabsOnTop); return 0;
    case kPRidNumberPages: *static_cast<std::int32_t*>(value) = nb->pageCount; return 0;
    case kPRidSquareTabs: logical(nb->notebookFlags & kNBSquareTabs); return 0;
    case kPRidTabHeight: *static_cast<std::int32_t*>(value) = nb->tabHeight; return 0;
    case kPRidCurrentPage: {
      char* out = static_cast<char*>(value);
      // The buffer starts as an empty string, which is the answer when there is no current page.
      out[0] = 0;
      if (UIObject* c = NotebookCurrentPage(o)) UIOfullName(c, nullptr, out);
      return 0;
    }
    default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
}
void giveLabelTarget(UIObject* o, bool force) { GiveLabelTarget(o, asPage(o)->label, force); }
// Splits the code as notebookPut does. The cases that break send a notice at the end; properties
// not named here go to the base operation with their code unchanged.
int npgPut(UIObject* o, std::uint32_t code, void* value) {
  FormNotePage* p = asPage(o);
  const std::uint32_t id = code & 0xFFFF, outer = (code >> 16) & 31;
  auto base = baseOp<UIOpropertyOp>(kSlotPutProperty);
  if (code > 0xFFFF) return (outer == 5 || outer == 8 || outer == 9) ? kPRNotValid : base(o, code, value);
  switch (id) {
    case 5:
    case 33:
    case 127:
    case 129:
    case 130:
    case 139:
    case 159: return kPRNotValid;
    case kPRidPosition: return kPRReadOnly;
    case kPRidSize: {
      // The notebook takes the page's size as its own.
      if (int rc = base(o, code, value)) return rc;
      if (FormNotebook* nb = notebookOf(o)) {
        // The place is painted both before and after, so that what the notebook covered at its old
        // size is drawn again too. The layout then sets every page from the notebook's new size;
        // with several rows of tabs the page ends up lower than the height just given.
        repaint(nb);
        nb->width = o->width;
        nb->height = o->height;
        NotebookLayout(nb, 1);
        repaint(nb);
      }
      return 0;
    }
    case kPRidName: {
      if (int rc = base(o, code, value)) return rc;
      giveLabelTarget(o, true);
      return 0;
    }
    case kPRidColor:
    case kPRidInactiveColor: {
      std::uint32_t v;
      std::memcpy(&v, value, 4);
      (id == kPRidColor ? p->colour : p->inactiveColour) = v;
      repaint(o);
      break;
    }
    case kPRidLabelText:
      if (!p->label) return kPRCannotAccess;
      if (int rc = UIop<UIOpropertyOp>(p->label, kSlotPutProperty)(p->label, kPRidText, value)) return rc;
      break;
    case kPRidCenterLabel:
      p->pageFlags = *static_cast<const std::uint16_t*>(value) ? p->pageFlags | kNPCenterLabel
                                                                : p->pageFlags & ~kNPCenterLabel;
      centreLabel(o);
      repaint(o);
      break;
    case kPRidPositionalOrder: {
      FormNotebook* nb = notebookOf(o);
      if (!nb) return kInvalidPage;
      const std::int32_t n = *static_cast<const std::int32_t*>(value);
      std::vector<UIObject*> others;
      for (UIObject* q : pagesOf(nb))
        if (q != o) others.push_back(q);
      // The place is counted among the other pages and may be one past them. Out of A, B, C, D,
      // moving B to 3 leaves A, C, D and puts B before D: A, C, B, D. Moving it to 4 gives no page
      // to stand before, so it goes to the end.
      if (n < 1 || n > int(others.size()) + 1) return kPRIllegalValue;
      // Keeps notebookInsertChild from taking the first call for a real removal, which would show
      // another page when this one is current.
      OwnMove own;
      UICinsertChild(nb, o, 0, nullptr, 0);
      UICinsertChild(nb, o, 1, n <= int(others.size()) ? others[std::size_t(n - 1)] : nullptr, 0);
      NotebookLayout(nb, 1);
      break;
    }
    default: return base(o, code, value);
  }
  FOBnotify(p, 11, 0, id);
  return 0;
}
// A page not current that is selected is shown first, the notebook's selection cleared.
int npgSelect(UIObject* o, int mode) {
  FormNotebook* nb = notebookOf(o);
  if (nb && (mode & 0x1) && !(asPage(o)->pageFlags & kNPCurrent)) {
    FMdesignCallsOf().selectAll(nb, 0, 0);
    NotebookShowPage(nb, NotePageIndex(o));
    repaint(nb);
  }
  // Comes last on purpose: clearing the notebook's selection above would undo a selection made
  // earlier.
  return baseOp<FOselectOp>(kFOSlotSelect)(o, mode);
}
// A page's hot key moves the focus to the page, then into its first child that takes the focus.
int npgHotKey(UIObject* o) {
  const int rc = baseOp<int (*)(UIObject*)>(kFOSlotHotKey)(o);
  if (rc) return rc;
  // When no child takes the focus, 0 is returned and the focus stays with the page.
  for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next)
    if (c->modeBits & kFDMAcceptsFocus) return FMrunCalls().moveTo(shapeForm(o), c, 0);
  return 0;
}
// The label stays on its tab, 45 twips in from its sides: a drag is held on the side where it
// would leave; any other move that leaves is refused unless the label wraps its words.
constexpr std::int32_t kLabelInset = 45;
// Also false when the label does not give the property.
bool wraps(UIObject* label) {
  std::uint16_t on = 0;
  return UIOgetProperty(label, kPRidWordWrap, &on) == 0 && on;
}
// Governs the label alone; other children, and a page without a notebook, go to the base
// operation. The result 0 grants the move as asked. Otherwise r and delta are changed in place, so
// the caller must go on with what they hold afterwards.
int npgChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* r, int keep) {
  FormNotePage* p = asPage(o);
  if (!notebookOf(o) || child != p->label)
    return baseOp<UICchildMoveRequestOp>(kSlotChildMoveRequest)(o, child, delta, r, keep);
  LongRect tab = NotePageTabRect(o, 0);
  tab.left += kLabelInset;
  tab.right -= kLabelInset;
  // The test works on a normalized copy, since the rectangle asked for may have its sides swapped.
  // The caller's own is touched only where the move is held.
  LongRect want = *r;
  NormalizeLongRect(&want);
  const bool fitsX = want.left >= tab.left && want.right <= tab.right;
  const bool fitsY = want.top >= tab.top && want.bottom <= tab.bottom;
  if (fitsX && fitsY) return 0;
  const FormMgr* f = FMrecord(shapeForm(o));
  if (f && (f->interactionFlags & (0x4 | 0x8))) {
    // Each direction is held by itself: a label pulled past the side and still within the height
    // goes on moving up and down. Sideways gives 0x8, upright 0x10, both 0x18.
    int flags = 0;
    if (!fitsX) {
      flags |= 0x8;
      r->left = child->left, r->right = child->left + child->width, delta->x = 0;
    }
    if (!fitsY) {
      flags |= 0x10;
      r->top = child->top, r->bottom = child->top + child->height, delta->y = 0;
    }
    return flags;
  }
  if (wraps(child)) return 0;
  *delta = LongPoint{0, 0};
  *r = LongRect{child->left, child->top, child->left + child->width, child->top + child->height};
  return 0x4;
}
// A label placed by hand: moved in design it no longer centres; wider than its tab it wraps its
// words; taller than the tabs, the tabs grow to hold it.
void npgSetChildBounds(UIObject* o, UIObject* child, const LongRect* r) {
  FormNotePage* p = asPage(o);
  FormNotebook* nb = notebookOf(o);
  const bool label = nb && child == p->label;
  const FormMgr* f = FMrecord(shapeForm(o));
  if (label && f && (f->interactionFlags & 0x4)) p->pageFlags &= ~kNPCenterLabel;
  // The new bounds are set first, since the tests below read the child's width and height from the
  // object itself.
  baseOp<UICsetChildBoundsOp>(kSlotSetChildBounds)(o, child, r);
  if (!label) return;
  // The room is the tab less 45 on both sides: on a tab 1440 wide, a label wider than 1350 starts
  // to wrap.
  if (child->width > nb->tabWidth - 2 * kLabelInset && !wraps(child)) {
    std::uint16_t on = 1;
    UIOputProperty(child, kPRidWordWrap, &on);
  }
  if (child->height > nb->tabHeight) {
    // The tab height belongs to the notebook, so one tall label raises the tabs of all pages: a
    // label 400 high on tabs of 360 makes them 445. The pages are then laid out again, as their
    // places follow from it.
    nb->tabHeight = child->height + kLabelInset;
    NotebookLayout(nb, 1);
  }
  centreLabel(o);
}
// A move of a page inside its notebook is always granted.
int nbChildMoveRequest(UIObject* o, UIObject* child, LongPoint* delta, LongRect* r, int keep) {
  if (isPage(child)) return 0;
  return baseOp<UICchildMoveRequestOp>(kSlotChildMoveRequest)(o, child, delta, r, keep);
}
// Counterpart of npgPut. Of group 8 only the ids 50 and 278 are passed on; the text of the label
// is asked of the label itself, and fails with kPRCannotAccess when the page has none.
int npgGet(UIObject* o, std::uint32_t code, void* value) {
  FormNotePage* p = asPage(o);
  const std::uint32_t id = code & 0xFFFF, outer = (code >> 16) & 31;
  if (code > 0xFFFF) {
    if (outer == 9 || outer == 5 || (outer == 8 && id != 50 && id != 278)) return kPRNotValid;
    return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
  switch (id) {
    case 5:
    case 33:
    case 127:
    case 129:
    case 130:
    case 139:
    case 159: return kPRNotValid;
    case kPRidColor: std::memcpy(value, &p->colour, 4); return 0;
    case kPRidInactiveColor: std::memcpy(value, &p->inactiveColour, 4); return 0;
    case kPRidLabelText:
      if (!p->label) return kPRCannotAccess;
      return UIop<UIOpropertyOp>(p->label, kSlotGetProperty)(p->label, kPRidText, value);
    case kPRidCenterLabel: *static_cast<std::uint16_t*>(value) = (p->pageFlags & kNPCenterLabel) ? 1 : 0; return 0;
    case kPRidPositionalOrder: *static_cast<std::uint16_t*>(value) = std::uint16_t(NotePageIndex(o)); return 0;
    default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
}
}  // namespace lrnotebook

// Fills in the class record: size, property table and the operations this class replaces. Within
// them, baseOp reaches the versions replaced here. The casts drop the types, so each function must
// keep exactly the signature its slot is called with; the compiler will not tell when one differs.
void setupNotebook(UIClassInfo* c) {
  c->objectSize = sizeof(FormNotebook);
  c->properties = lrnotebook::gNotebookProperties;
  c->propertyCount = int(std::size(lrnotebook::gNotebookProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookCreate);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookLoad);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookDraw);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookHitTest);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookGet);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookCanContain);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookBoundsChanged);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookChildMove);
  c->ops[kSlotMenuCommand] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookCommand);
  c->ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookInsertChild);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(lrnotebook::nbChildMoveRequest);
  c->ops[kFOSlotChildAt] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookChildAt);
  c->ops[kFOSlotSetCursor] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookSetCursor);
  c->ops[kSlotKeyboard] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookKey);
  c->ops[kSlotPropertyMenu] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookMenu);
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookNewBounds);
  c->ops[kSlotRecordAction] = reinterpret_cast<UIOpSlot>(lrnotebook::notebookRecordAction);
  FMsetClassEventHandler(kFMTypeNotebook, lrnotebook::notebookEvent);
  // Not built: the HTML output (the export of forms).
}
void setupNotePage(UIClassInfo* c) {
  c->objectSize = sizeof(FormNotePage);
  // The version written with pages. npgLoadOp depends on it: it centres the label of version 1 and
  // reads no page record at version 0.
  c->version = 2;
  c->properties = lrnotebook::gPageProperties;
  c->propertyCount = int(std::size(lrnotebook::gPageProperties));
  // Filled in at run time by position, so the first two entries of the page table must stay the
  // ones that take the colour choices.
  lrnotebook::gPageProperties[0].choices = lrnotebook::gPageProperties[1].choices = PRchoiceTable("PRcolorValue");
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lrnotebook::npgCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lrnotebook::npgDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lrnotebook::npgLoadOp);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(lrnotebook::npgResolve);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lrnotebook::npgSave);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lrnotebook::npgClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lrnotebook::npgDrawOp);
  c->ops[kSlotHitTest] = reinterpret_cast<UIOpSlot>(lrnotebook::npgHitTest);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lrnotebook::npgPut);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lrnotebook::npgGet);
  c->ops[kFOSlotNewBounds] = reinterpret_cast<UIOpSlot>(lrnotebook::pageNewBounds);
  c->ops[kSlotCanContain] = reinterpret_cast<UIOpSlot>(lrnotebook::npgCanContain);
  c->ops[kSlotRecordAction] = reinterpret_cast<UIOpSlot>(lrnotebook::pageAction);
  c->ops[kFOSlotSelect] = reinterpret_cast<UIOpSlot>(lrnotebook::npgSelect);
  c->ops[kFOSlotHotKey] = reinterpret_cast<UIOpSlot>(lrnotebook::npgHotKey);
  c->ops[kFOSlotChildAt] = reinterpret_cast<UIOpSlot>(lrnotebook::pageChildAt);
  c->ops[kSlotChildMoveRequest] = reinterpret_cast<UIOpSlot>(lrnotebook::npgChildMoveRequest);
  c->ops[kSlotSetChildBounds] = reinterpret_cast<UIOpSlot>(lrnotebook::npgSetChildBounds);
  FMsetClassEventHandler(kFMTypeNotePage, lrnotebook::pageEvent);
}
}  // namespace layoutrt

using namespace layoutrt;

// Sets the page count and the columns from the order of the children, and leaves at most one page
// marked current, the first. With three tabs across, the fifth page (i = 4) gets column 4 % 3 = 1;
// in the scrolling row the column is simply the place. Rows are not touched.
void NotebookCountPages(UIObject* o) {
  FormNotebook* nb = lrnotebook::asNotebook(o);
  std::vector<UIObject*> pages = lrnotebook::pagesOf(o);
  nb->pageCount = int(pages.size());
  bool seen = false;
  int i = 0;
  for (UIObject* p : pages) {
    FormNotePage* q = lrnotebook::asPage(p);
    q->column = lrnotebook::single(nb) ? i : i % std::max(1, nb->tabsAcross);
    ++i;
    if (q->pageFlags & kNPCurrent) {
      if (seen) q->pageFlags &= ~kNPCurrent;
      seen = true;
    }
  }
}
// Counts from 1. A number out of range, 0 included, gives the last page, and null comes only from
// a notebook without pages. Callers that must refuse a wrong number check it themselves, as
// NotebookGoToPage does.
UIObject* NotebookNthPage(UIObject* o, int n) {
  std::vector<UIObject*> pages = lrnotebook::pagesOf(o);
  if (pages.empty()) return nullptr;
  return n >= 1 && n <= int(pages.size()) ? pages[std::size_t(n - 1)] : pages.back();
}
// Counts from 1 in the order of the children, so that NotebookNthPage leads back to the same page.
// The result 0 stands for a null page or one that lies in no notebook.
int NotePageIndex(UIObject* page) {
  if (!page || !lrnotebook::isNotebook(page->container)) return 0;
  int i = 0;
  for (UIObject* p : lrnotebook::pagesOf(page->container)) {
    ++i;
    if (p == page) return i;
  }
  return 0;
}
UIObject* NotebookCurrentPage(UIObject* o) {
  for (UIObject* p : lrnotebook::pagesOf(o))
    if (lrnotebook::asPage(p)->pageFlags & kNPCurrent) return p;
  return nullptr;
}
// Every change of size, order, flags or current page ends here: it counts the pages, sees that one
// is current, settles the rows, and derives tab width, tab offsets and page places from them. With
// renumber set, the rows follow the page order; without it the present rows are kept and only
// turned round so that the current one comes first.
void NotebookLayout(UIObject* o, int renumber) {
  FormNotebook* nb = lrnotebook::asNotebook(o);
  nb->tabsAcross = std::max(1, nb->tabsAcross);
  NotebookCountPages(o);
  std::vector<UIObject*> pages = lrnotebook::pagesOf(o);
  const int across = nb->tabsAcross, n = int(pages.size());
  if (!pages.empty() && !NotebookCurrentPage(o)) lrnotebook::setCurrent(pages.front(), true);
  // Rounded up: five pages, three across, give (5 + 2) / 3 = 2 rows. An empty notebook still
  // counts one.
  nb->rows = lrnotebook::single(nb) ? 1 : std::max(1, (n + across - 1) / across);
  if (renumber || lrnotebook::single(nb)) {
    int i = 0;
    for (UIObject* p : pages) {
      lrnotebook::asPage(p)->row = lrnotebook::single(nb) ? 0 : i / across;
      ++i;
    }
  } else if (UIObject* c = NotebookCurrentPage(o); c && lrnotebook::asPage(c)->row != 0) {
    // The current row comes next to the page body.
    const int r = lrnotebook::asPage(c)->row, rows = nb->rows;
    // Turns the rows round without changing their sequence. With three rows and the current page
    // in row 1, row 1 becomes 0, row 2 becomes 1, and row 0 becomes 0 + 3 - 1 = 2.
    for (UIObject* p : pages) {
      FormNotePage* q = lrnotebook::asPage(p);
      q->row = q->row >= r ? q->row - r : q->row + rows - r;
    }
  }
  nb->tabHeight = std::max(0, nb->tabHeight);
  // The scrolling row gives up two squares as wide as the tabs are high for the arrows, the same
  // two NotebookArrowAt tests. At a width of 4320 and tabs of 360, 3600 remain, or 1200 for each
  // of three tabs.
  nb->tabWidth = o->width - (lrnotebook::single(nb) ? 2 * nb->tabHeight : 0);
  if (across > 1) nb->tabWidth /= across;
  if (nb->tabWidth < 1) nb->tabWidth = 90;
  const bool top = (nb->notebookFlags & kNBTabsOnTop) != 0;
  const int first = lrnotebook::single(nb) ? nb->firstVisible : 0;
  int i = 0;
  for (UIObject* p : pages) {
    FormNotePage* q = lrnotebook::asPage(p);
    q->column = lrnotebook::single(nb) ? i : i % across;
    ++i;
    p->width = o->width;
    // The page gives up the height of the other rows. With two rows of 360 in a notebook of 4320,
    // each page is 3960 high.
    p->height = o->height - nb->tabHeight * (nb->rows - 1);
    // Counted from the first visible tab, so tabs scrolled out on the left get a negative offset.
    // NotebookScrollTabs goes by that sign.
    std::int32_t offset = (q->column - first) * nb->tabWidth;
    if (!(nb->notebookFlags & kNBSquareTabs)) offset += (q->column - first) * lrnotebook::kSlant;
    q->tabOffset = offset;
    p->left = 0;
    const std::int32_t e = (q->pageFlags & kNPCurrent) ? 0 : lrnotebook::kSlant;
    // Row 0 lies next to the body. With two rows of 360 on top, a current page in row 0 starts at
    // 360, and row 1 lies above it; at the bottom row 0 starts at 0 and row 1 at 360. Pages not
    // current are set off by kSlant towards the body.
    p->top = top ? e + nb->tabHeight * (nb->rows - 1 - q->row) : nb->tabHeight * q->row - e;
    UIManager* m = shapeForm(o);
    const FormMgr* f = FMrecord(m);
    // No labels are made while the form is in one of the two interactions tested here; the
    // existing ones are still centred.
    if (!f || !(f->interactionFlags & (0x4 | 0x8))) lrnotebook::makeLabel(p);
    lrnotebook::centreLabel(p);
  }
  nb->notebookFlags &= ~kNBLayoutPending;
  lrnotebook::repaint(o);
}
// Adds one page at the end and returns it, or null when it could not be created. It counts the
// pages but does not lay them out, so the caller has to call NotebookLayout once its pages are in,
// as notebookCreate and setPageCount do.
UIObject* NotebookAddPage(UIObject* o) {
  FormNotebook* nb = lrnotebook::asNotebook(o);
  UIManager* m = shapeForm(o);
  UIClassInfo* cls = FMclassByName("NotePage");
  UIObject* page = m ? FMcreateObjectOfClass(m, cls) : CreateObjectOfClass(0, cls);
  if (!page) return nullptr;
  // Counted before the insertion, so it is the new page's place from 0: with three across, the
  // fourth page gets column 0 and row 1. It also tells whether this is the first page, which
  // becomes the current one.
  const int count = int(lrnotebook::pagesOf(o).size());
  lrnotebook::OwnMove own;
  FormNotePage* p = lrnotebook::asPage(page);
  p->column = count % std::max(1, nb->tabsAcross);
  p->row = count / std::max(1, nb->tabsAcross);
  page->left = page->top = 0;
  page->width = o->width;
  page->height = o->height;
  UICinsertChild(o, page, 1, nullptr, 0);
  if (count == 0)
    lrnotebook::setCurrent(page, true);
  else
    lrnotebook::setCurrent(page, false);
  NotebookCountPages(o);
  lrnotebook::makeLabel(page);
  return page;
}
// A null page stands for the current one. The only page of a notebook is refused, which keeps one
// to show, and so is a page lying in another notebook.
int NotebookRemovePage(UIObject* o, UIObject* page) {
  std::vector<UIObject*> pages = lrnotebook::pagesOf(o);
  if (!page) page = NotebookCurrentPage(o);
  if (pages.size() <= 1 || !page || page->container != o) return lrnotebook::kInvalidPage;
  const bool wasCurrent = (lrnotebook::asPage(page)->pageFlags & kNPCurrent) != 0;
  const int index = NotePageIndex(page);
  // Settled while the page is still in place. When current page 2 of 4 goes, the old page 3 moves
  // up to place 2 and is shown; when the current page was the last, page 1 is.
  const int show = wasCurrent && index < int(pages.size()) ? index : 1;
  lrnotebook::OwnMove own;
  UIManager* m = shapeForm(o);
  if (m)
    FMdeleteToUndoStack(m, page);
  else
    UICinsertChild(o, page, 0, nullptr, 0), UIOdestroy(page);
  NotebookLayout(o, 1);
  return NotebookShowPage(o, show);
}
// Marks exactly one page as current and lays out again, which brings its row of tabs next to the
// body. A number out of range shows the last page, as NotebookNthPage has it; kInvalidPage means
// there are no pages.
int NotebookShowPage(UIObject* o, int n) {
  FormNotebook* nb = lrnotebook::asNotebook(o);
  if (nb->notebookFlags & kNBLayoutPending) NotebookLayout(o, 0);
  UIObject* target = NotebookNthPage(o, n);
  if (!target) return lrnotebook::kInvalidPage;
  for (UIObject* p : lrnotebook::pagesOf(o)) lrnotebook::setCurrent(p, p == target);
  NotebookLayout(o, 0);
  FormNotePage* t = lrnotebook::asPage(target);
  // In the scrolling row the tab must lie among those from firstVisible on. With three across and
  // firstVisible 0, columns 0 to 2 are in view; a page in column 4 makes firstVisible 4, and the
  // offsets have to be worked out once more.
  if (lrnotebook::single(nb) && (t->column < nb->firstVisible || t->column >= nb->firstVisible + nb->tabsAcross)) {
    nb->firstVisible = t->column;
    NotebookLayout(o, 0);
  }
  return 0;
}
// Moves the scrolling row by one tab, and answers kCannotMove at either end or when the tabs stand
// in rows. To the right it goes on until the last page's tab is the first one visible.
int NotebookScrollTabs(UIObject* o, int right) {
  FormNotebook* nb = lrnotebook::asNotebook(o);
  if (!lrnotebook::single(nb)) return lrnotebook::kCannotMove;
  if (right) {
    if (nb->firstVisible >= nb->pageCount - 1) return lrnotebook::kCannotMove;
    ++nb->firstVisible;
  } else {
    if (nb->firstVisible <= 0) return lrnotebook::kCannotMove;
    --nb->firstVisible;
  }
  NotebookLayout(o, 0);
  // A current page whose tab went out of the strip gives way to the nearest one left in it.
  std::vector<UIObject*> pages = lrnotebook::pagesOf(o);
  UIObject* current = NotebookCurrentPage(o);
  const auto at = std::find(pages.begin(), pages.end(), current);
  if (current && at != pages.end()) {
    // The largest offset at which a whole tab still ends within the notebook. At a width of 4320
    // and tabs of 1200 it is 3120: a tab at 2400 counts as in view, one at 3600 does not.
    const std::int32_t limit = o->width - nb->tabWidth;
    UIObject* instead = nullptr;
    if (lrnotebook::asPage(current)->tabOffset > limit) {
      // The reverse iterator starts at the page just before the current one, so the search goes
      // back and ends at the nearest tab that still fits. If none does, the current page stays.
      for (auto p = std::make_reverse_iterator(at); !instead && p != pages.rend(); ++p)
        if (lrnotebook::asPage(*p)->tabOffset <= limit) instead = *p;
    } else if (lrnotebook::asPage(current)->tabOffset < 0) {
      for (auto p = at + 1; !instead && p != pages.end(); ++p)
        if (lrnotebook::asPage(*p)->tabOffset >= 0) instead = *p;
    }
    if (instead) {
      for (UIObject* p : pages) lrnotebook::setCurrent(p, p == instead);
      NotebookLayout(o, 0);
    }
  }
  return 0;
}
// Gives the tab in the page's own coordinates, or an empty rectangle when the page lies in no
// notebook. It relies on the column and offset set by the last layout. For drawing, a slanted tab
// that is not current comes out twice as deep, so hit tests and placing must pass 0.
LongRect NotePageTabRect(UIObject* page, int forDrawing) {
  FormNotePage* p = lrnotebook::asPage(page);
  FormNotebook* nb = lrnotebook::notebookOf(page);
  if (!nb) return LongRect{0, 0, 0, 0};
  std::int32_t depth = nb->tabHeight;
  if (forDrawing && !(p->pageFlags & kNPCurrent) && !(nb->notebookFlags & kNBSquareTabs)) depth = 2 * nb->tabHeight;
  LongRect r{};
  r.left = (p->column == nb->firstVisible && p->tabOffset < 0) ? 0 : p->tabOffset;
  r.top = (nb->notebookFlags & kNBTabsOnTop) ? 0 : page->height - depth;
  r.bottom = r.top + depth;
  const bool lastColumn = !lrnotebook::single(nb) && p->column == nb->tabsAcross - 1;
  r.right = (p->pageFlags && lastColumn) ? page->width : r.left + nb->tabWidth;
  return r;
}
int NotebookTabsShown(UIObject* o) { return lrnotebook::asNotebook(o)->tabHeight >= 20 ? 1 : 0; }

// Takes a point in the notebook's coordinates and gives the flag of the arrow there, or 0. The
// arrows are squares as wide as the tabs are high, at the right end of the band: at a width of
// 4320 and tabs of 360, the left one takes 3600 to 3959 and the right one 3960 to 4320.
std::uint32_t NotebookArrowAt(UIObject* o, LongPoint p) {
  const FormNotebook* nb = lrnotebook::asNotebook(o);
  if (!lrnotebook::single(nb)) return 0;
  const std::int32_t h = nb->tabHeight;
  const bool band = (nb->notebookFlags & kNBTabsOnTop) ? p.y >= 0 && p.y < h : p.y >= o->height - h && p.y < o->height;
  if (!band || h <= 0) return 0;
  if (p.x >= o->width - h && p.x <= o->width) return kNBRightArrow;
  if (p.x >= o->width - 2 * h && p.x < o->width - h) return kNBLeftArrow;
  return 0;
}
// Refuses a number out of range, and does nothing when the page is current already. In a running
// form the change goes through the move of the focus, which may have its own result; otherwise the
// page is simply shown.
int NotebookGoToPage(UIObject* o, int n, int mode) {
  std::vector<UIObject*> pages = lrnotebook::pagesOf(o);
  if (n < 1 || n > int(pages.size())) return lrnotebook::kInvalidPage;
  UIObject* page = pages[std::size_t(n - 1)];
  if (page == NotebookCurrentPage(o)) return 0;
  if (!lrnotebook::running(o)) return NotebookShowPage(o, n);
  return FMrunCalls().moveTo(shapeForm(o), page, mode);
}
int NotebookNextPage(UIObject* o) {
  FormNotebook* nb = lrnotebook::asNotebook(o);
  if (nb->notebookFlags & kNBLayoutPending) NotebookLayout(o, 0);
  // In the scrolling row every page has a column of its own and all share row 0, so the search
  // must run over the page count and not over the tabs across.
  const int across = lrnotebook::single(nb) ? std::max(1, nb->pageCount) : nb->tabsAcross;
  const FormNotePage* c = lrnotebook::asPage(NotebookCurrentPage(o));
  int row = c ? c->row : 0, column = c ? c->column + 1 : 0;
  for (; row < nb->rows; ++row, column = 0)
    for (; column < across; ++column)
      if (UIObject* p = lrnotebook::pageAt(o, row, column); p && lrnotebook::enabled(p)) return lrnotebook::goTo(o, p);
  return lrnotebook::kCannotMove;
}
int NotebookPriorPage(UIObject* o) {
  FormNotebook* nb = lrnotebook::asNotebook(o);
  if (nb->notebookFlags & kNBLayoutPending) NotebookLayout(o, 0);
  const int across = lrnotebook::single(nb) ? std::max(1, nb->pageCount) : nb->tabsAcross;
  const FormNotePage* c = lrnotebook::asPage(NotebookCurrentPage(o));
  int row = c ? c->row : 0, column = c ? c->column : across;
  // The number of tries bounds the search, so it ends with kCannotMove even when no other page is
  // enabled.
  for (int tries = 0; tries < nb->pageCount; ++tries) {
    if (--column < 0) column = across - 1, ++row;
    if (UIObject* p = lrnotebook::pageAt(o, row, column); p && lrnotebook::enabled(p)) return lrnotebook::goTo(o, p);
  }
  return lrnotebook::kCannotMove;
}
int NotebookFirstPage(UIObject* o) {
  for (UIObject* p : lrnotebook::pagesOf(o))
    if (lrnotebook::enabled(p)) return lrnotebook::goTo(o, p);
  return lrnotebook::kCannotMove;
}
int NotebookLastPage(UIObject* o) {
  std::vector<UIObject*> pages = lrnotebook::pagesOf(o);
  for (auto p = pages.rbegin(); p != pages.rend(); ++p)
    if (lrnotebook::enabled(*p)) return lrnotebook::goTo(o, *p);
  return lrnotebook::kCannotMove;
}
// Sends the current page to the end when another page follows it. As its mark is taken off first,
// the layout finds no current page and marks the first one: out of A, B, C with A current come B,
// C, A with B current.
int NotebookRotatePages(UIObject* o) {
  UIObject* current = NotebookCurrentPage(o);
  if (!current || !current->next || !lrnotebook::isPage(current->next)) return 0;
  lrnotebook::setCurrent(current, false);
  lrnotebook::OwnMove own;
  UICinsertChild(o, current, 0, nullptr, 0);
  UICinsertChild(o, current, 1, nullptr, 0);
  NotebookLayout(o, 1);
  return 0;
}
// Starts from the active object or, when there is none, from the first selected object found going
// down through the containers, and then climbs towards the form looking for a notebook. The object
// itself counts, so a selected notebook gives 1.
int FMfocusInNotebook(UIManager* m) {
  const FormMgr* f = FMrecord(m);
  if (!f) return 0;
  UIObject* o = f->activeObject;
  if (!o) {
    auto first = [](auto&& self, UIObject* c) -> UIObject* {
      if (!(c->objectFlags & kUIOContainer)) return nullptr;
      for (UIObject* k = static_cast<UIContainer*>(c)->first; k; k = k->next) {
        // The class is tested before the cast, because only form objects have a select state.
        if (DescendedFrom(k, kFMTypeFormObj) && (static_cast<FormObj*>(k)->selectState & kFOSelSelected)) return k;
        if (UIObject* inner = self(self, k)) return inner;
      }
      return nullptr;
    };
    o = first(first, m);
  }
  for (UIObject* c = o; c && !(c->objectFlags & kUIOManager); c = c->container)
    if (lrnotebook::isNotebook(c)) return 1;
  return 0;
}
void NotebookRepeatCommand(UIManager* m, std::uint32_t handle) {
  UIObject* o = UIOfromHandle(handle);
  // The command comes with a handle, so the object is looked up afresh. If there is none now, or
  // it is no notebook, or it lies in another form, the command is dropped without a result.
  if (!o || !lrnotebook::isNotebook(o) || shapeForm(o) != m) return;
  UIop<UIOmenuCommandOp>(o, kSlotMenuCommand)(o, kNotebookRepeatCommand, 0);
}
