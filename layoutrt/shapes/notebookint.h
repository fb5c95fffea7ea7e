// What the files of notebooks and their pages share: their record tags, their property tables,
// the notebook of a page and its pages, and the handlers one file gives another.
#pragma once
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

namespace layoutrt {
namespace lrnotebook {
constexpr int kInvalidPage = 33834, kCannotMove = 33878, kCannotEmbed = 33883;
constexpr std::uint16_t kTagNotebook = 58, kTagNotePage = 59;
constexpr std::int32_t kSlant = 45;
// The arrows of the scrolling row repeat on a posted command, at most every 300 ms.
constexpr std::uint32_t kRepeatDelay = 300;
constexpr std::uint32_t kArrows = kNBLeftArrow | kNBRightArrow;
constexpr std::int32_t kMouseDown = 11, kMouseUp = 12, kMouseDouble = 13;
// Pages the notebook inserts, removes or reorders itself: its own steps follow, not those of a
// page that comes or goes from outside (a paste, a deletion, an undo).
inline int gOwnMoves = 0;
struct OwnMove {
  OwnMove() { ++gOwnMoves; }
  ~OwnMove() { --gOwnMoves; }
  OwnMove(const OwnMove&) = delete;
  OwnMove& operator=(const OwnMove&) = delete;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline PRpropEntry gNotebookProperties[] = {
    {277, 0, nullptr, 0xB03}, {272, 0, nullptr, 0xB03}, {276, 0, nullptr, 0xB03},
    {273, 0, nullptr, 0xB07}, {275, 0, nullptr, 0xB07}, {274, 0, nullptr, 0xB03},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03}, {57, 0, nullptr, 0xB07},
};
inline PRpropEntry gPageProperties[] = {
    {37, std::uint32_t(offsetof(FormNotePage, colour)), nullptr, 0xB07},
    {271, std::uint32_t(offsetof(FormNotePage, inactiveColour)), nullptr, 0xB07},
    {234, 0, nullptr, 0xB03},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {160, 0, nullptr, 0x3},
    {161, 0, nullptr, 0x3},
};
#pragma GCC diagnostic pop

inline FormNotebook* asNotebook(UIObject* o) { return static_cast<FormNotebook*>(o); }
inline FormNotePage* asPage(UIObject* o) { return static_cast<FormNotePage*>(o); }
inline bool isPage(const UIObject* o) { return o && o->cls->key == kFMTypeNotePage; }
inline bool isNotebook(const UIObject* o) { return o && o->cls->key == kFMTypeNotebook; }
inline FormNotebook* notebookOf(UIObject* page) {
  return page && isNotebook(page->container) ? asNotebook(page->container) : nullptr;
}
inline std::vector<UIObject*> pagesOf(UIObject* nb) {
  std::vector<UIObject*> out;
  for (UIObject* c = static_cast<UIContainer*>(nb)->first; c; c = c->next)
    if (isPage(c)) out.push_back(c);
  return out;
}
inline bool single(const FormNotebook* nb) { return (nb->notebookFlags & kNBScrolling) != 0; }
inline std::uint32_t resolvedColour(std::uint32_t c) {
  return (c & 0xB0000000u) == 0x80000000u ? std::uint32_t(GetSysColor(int(c & 0xFFFFFF))) : c;
}
inline void repaint(UIObject* o) {
  if (UIManager* m = UIOmanager(o); m && m->window) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}

// The page's label: a Text object named LABEL and the page's number, centred in its tab.
inline void centreLabel(UIObject* page) {
  FormNotePage* p = asPage(page);
  FormNotebook* nb = notebookOf(page);
  if (!nb || !p->label || !(p->pageFlags & kNPCenterLabel)) return;
  UIObject* l = p->label;
  l->left = nb->tabWidth / 2 + p->tabOffset - l->width / 2;
  l->top = nb->tabHeight / 2 - l->height / 2;
  if (!(nb->notebookFlags & kNBTabsOnTop)) l->top = page->height + l->top - nb->tabHeight;
}
void giveLabelTarget(UIObject* o, bool force);
inline void makeLabel(UIObject* page) {
  FormNotePage* p = asPage(page);
  FormNotebook* nb = notebookOf(page);
  UIManager* m = shapeForm(page);
  if (!p->label) {
    UIClassInfo* text = FMclassByName("Text");
    UIObject* l = m ? FMcreateObjectOfClass(m, text) : CreateObjectOfClass(0, text);
    if (!l) return;
    l->width = std::max(90, (nb ? nb->tabWidth : 1440) - 90);
    l->height = std::max(1, (nb ? nb->tabHeight : 360) - 90);
    UICinsertChild(page, l, 1, nullptr, 0);
    std::uint8_t one = 1, zero = 0, centre = 1;
    UIop<UIOpropertyOp>(l, kSlotPutProperty)(l, 90, &one);
    std::uint16_t off = 0;
    UIop<UIOpropertyOp>(l, kSlotPutProperty)(l, 131, &off);
    UIop<UIOpropertyOp>(l, kSlotPutProperty)(l, 84, &centre);
    (void)zero;
    p->label = l;
    static_cast<FormObj*>(l)->owner = page;
    // The label stays a label: objects dropped on the notebook go into the page, not the tab's text.
    static_cast<FormObj*>(l)->formFlags &= ~kFOContainObjects;
  }
  char format[32] = {}, text[64];
  loadText(28204, format, sizeof format);
  std::snprintf(text, sizeof text, "%s%d", format[0] ? format : "LABEL", NotePageIndex(page));
  // The Text object's text goes as a pointer to the characters; what it gives is the caller's.
  char* now = nullptr;
  const bool has = UIop<UIOpropertyOp>(p->label, kSlotGetProperty)(p->label, kPRidText, &now) == 0;
  const bool empty = !now || !now[0];
  std::free(now);
  const char* put = text;
  if (!has || empty) UIop<UIOpropertyOp>(p->label, kSlotPutProperty)(p->label, kPRidText, &put);
  giveLabelTarget(page, false);
  centreLabel(page);
}
inline void setCurrent(UIObject* page, bool on) {
  FormNotePage* p = asPage(page);
  p->pageFlags = on ? p->pageFlags | kNPCurrent : p->pageFlags & ~kNPCurrent;
  auto mark = [&](auto&& self, UIObject* o) -> void {
    o->modeBits = on ? o->modeBits & ~0x30000u : o->modeBits | 0x30000u;
    if (o->objectFlags & kUIOContainer)
      for (UIObject* c = static_cast<UIContainer*>(o)->first; c; c = c->next) self(self, c);
  };
  mark(mark, page);
  page->modeBits &= ~0x10000u;
  if (p->label) p->label->modeBits &= ~0x10000u;
}

// The handlers and helpers of one file that another calls.
void npgDrawOp(UIObject* o, const LongRect* area);
void postRepeat(UIObject* o, std::uint32_t wait);
void repaintArrows(UIObject* o);
void notebookDraw(UIObject* o, const LongRect* area);
void shiftBodies(UIObject* o, std::int32_t dy);
bool running(UIObject* o);
bool enabled(UIObject* page);
UIObject* pageAt(UIObject* o, int row, int column);
int goTo(UIObject* o, UIObject* page);
void notebookEvent(UIObject* o, kelBasicEvent* e);
void pageEvent(UIObject* o, kelBasicEvent* e);
int notebookCommand(UIObject* o, std::uint32_t command, std::uint32_t extra);
int notebookKey(UIObject* o, int key, int flags, void* data);
int notebookMenu(UIObject* o, int n, void* request);
int notebookNewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out);
int pageNewBounds(UIObject* o, int, LongPoint* offset, LongRect* out);
int pageAction(UIObject* o, UIObject* current, int action);
int notebookRecordAction(UIObject* o, UIObject* current, int action);
}  // namespace lrnotebook
}  // namespace layoutrt
