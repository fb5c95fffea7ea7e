// The design tools: the tool a form in design has chosen, the object a click with it places,
// and the design window's part in them (the toolbars shown while it is active in design, the
// tool buttons passed to its document).
#include <algorithm>

#include "designundo.h"
#include "coresvc/appinfo.h"
#include "coresvc/deskbar.h"
#include "deskproto/messages.h"
#include "internal.h"
#include "layoutrt/designtools.h"
#include "layoutrt/shapes.h"
#include "layoutrt/crosstab.h"
#include "layoutrt/designwin.h"
#include "layoutrt/embed.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/objtools.h"
#include "layoutrt/selection.h"
#include "layoutrt/textfmt.h"

namespace lrdesigntools {
constexpr UINT kSelectTool = 7600, kBuildMenu = 7464;
constexpr LRESULT kHandshake = 0x4D4F4455L;  // what the design windows answer WM_ACCEPTTEAROFF
constexpr std::int32_t kLastTool = 17;
// The size of an object placed with a click (twips).
constexpr std::int32_t kPlacedWidth = 1440, kPlacedHeight = 720;
constexpr LPARAM kShiftFlag = 0x10, kRightFlag = 0x4;
constexpr std::uint32_t kPlacing = 0x2;  // interaction flag: a new object takes its first bounds
constexpr std::uint32_t kTypeBand = 16;
constexpr int kOutsideContainer = 33881;  // "Object to be embedded falls outside edges of container."
// The desk bar's main toolbar, its definition while no document is designed, and the group of
// its definitions that holds the design tools.
constexpr LONG kMainBar = 0;
constexpr DWORD kDesktopDefinition = 14000;
constexpr DWORD kToolGroup = 1, kEveryIndex = 255, kChosen = 0x8;

// The main toolbar shows the selection as the chosen tool again.
void showSelectionChosen() {
  DeskBar* bar = DeskBarOfWindow(AppGetDesktop());
  if (!bar) return;
  SetToolbarMsg(bar, kMainBar, 2, LPARAM(kEveryIndex << 24 | kToolGroup << 16), 0);
  SetToolbarMsg(bar, kMainBar, 2, LPARAM(kToolGroup << 16 | kChosen), 0);
}

// Puts a definition on the main toolbar, its buttons aimed at the window, and tells the desktop
// the application mode it stands for.
void setMainToolbar(DWORD definition, HWND target) {
  HWND desktop = AppGetDesktop();
  DeskBar* bar = DeskBarOfWindow(desktop);
  if (!bar) return;
  SetToolbarWithId(bar, kMainBar, definition, nullptr, target, FALSE);
  if (desktop) SendMessageA(desktop, WM_SETAPPMODE, 0, LPARAM(definition));
}
}  // namespace lrdesigntools

bool FMinDesignMode(UIManager* document) {
  const FormMgr* f = document ? FMrecord(document) : nullptr;
  return f && (f->documentFlags & kFMDocDesign);
}

int FMselectTool(UIManager* document, std::int32_t tool) {
  FormMgr* f = document ? FMrecord(document) : nullptr;
  if (!f) return 0;
  f->designTool = tool >= 0 && tool <= lrdesigntools::kLastTool ? std::uint32_t(tool) : 0;
  return 0;
}

std::int32_t FMcurrentTool(UIManager* document) {
  const FormMgr* f = document ? FMrecord(document) : nullptr;
  return f ? std::int32_t(f->designTool) : 0;
}

namespace lrdesigntools {
// A report keeps what is placed on it inside the page horizontally, as a move does: an object
// whose left lies over the left margin moves right by the difference, one whose right lies past
// the page's right edge moves left. The band whose extent holds the object's top gives the page's
// place; without one the object stays where it is.
void keepInsidePage(UIManager* report, const FormMgr* f, UIObject* o) {
  const UIObject* band = nullptr;
  for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(report))->first; c && !band; c = c->next)
    if (c != o && c->cls && c->cls->key == kTypeBand && o->top > c->top && o->top < c->top + c->height) band = c;
  if (!band) return;
  const std::int32_t left = band->left + f->printable.left;
  const std::int32_t right = band->left + (f->printable.right > f->printable.left ? f->printable.right : f->pageWidth);
  std::int32_t dx = 0;
  if (o->left < left)
    dx = left - o->left;
  else if (o->left + o->width > right)
    dx = right - (o->left + o->width);
  if (!dx) return;
  const LongRect moved{o->left + dx, o->top, o->left + dx + o->width, o->top + o->height};
  UIop<UICsetChildBoundsOp>(report, kSlotSetChildBounds)(report, o, &moved);
}

// The object of the document's tool placed over the rectangle (twips of the document), or at its
// top left with the tool's default size when it is only a point.
UIObject* placeWithTool(UIManager* document, const LongRect& dragged) {
  FormMgr* f = document ? FMrecord(document) : nullptr;
  if (!f || !FMinDesignMode(document)) return nullptr;
  // With Snap to Grid both corners go to the grid, where the drag started and where it ended
  // (the grid lies on the document, the window's points are shifted by the scroll position).
  LongRect where = dragged;
  if ((f->displayFlags & kFMDispSnap) && f->gridX > 0 && f->gridY > 0) {
    const bool dragging = where.right > where.left && where.bottom > where.top;
    OffsetLongRect(&where, document->scrollX, document->scrollY);
    FMsnapRectToGrid(document, &where, 0xF);
    OffsetLongRect(&where, -document->scrollX, -document->scrollY);
    // A drag within one grid step still places something: one step (the intervals are kept in
    // sixteenths of a step).
    if (dragging && where.right <= where.left) where.right = where.left + std::max(1, int(f->gridX / 16));
    if (dragging && where.bottom <= where.top) where.bottom = where.top + std::max(1, int(f->gridY / 16));
  }
  const std::uint32_t type = FMtoolClassType(std::int32_t(f->designTool));
  // A page is not placed with a click; the other tools that make nothing leave the press alone.
  UIClassInfo* cls = type && type != kFMTypePage ? GetUIClassInfo(type) : nullptr;
  if (!cls) return nullptr;
  f->designTool = 0;
  UIObject* o = FMcreateObjectOfClass(document, cls);
  if (!o) return nullptr;
  const LongPoint point{where.left, where.top};
  // Into the page under the point, where the page's own objects are measured, and from there
  // into the innermost container that takes it.
  UIObject* page = nullptr;
  LongRect pageBounds{};
  for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(document))->first; c; c = c->next) {
    if (!c->cls || c->cls->key != kFMTypePage) continue;
    LongRect r{};
    GlobalObjectBounds(c, &r);
    const bool under = point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    if (!page || under) page = c, pageBounds = r;
    if (under) break;
  }
  UIObject* into = page ? page : static_cast<UIObject*>(document);
  const LongPoint origin{page ? pageBounds.left : 0, page ? pageBounds.top : 0};
  o->left = point.x - origin.x;
  o->top = point.y - origin.y;
  if (o->width <= 0) o->width = kPlacedWidth;
  if (o->height <= 0) o->height = kPlacedHeight;
  // The object takes its first bounds as a newly placed object, where it is put (a click) and
  // over the dragged rectangle, through the container: it lays its parts out for them.
  const std::uint32_t kept = f->interactionFlags;
  f->interactionFlags |= kPlacing;
  UICinsertChild(into, o, 1, nullptr, 1);
  if (where.right > where.left && where.bottom > where.top) {
    const LongRect bounds{o->left, o->top, where.right - origin.x, where.bottom - origin.y};
    UIop<UICsetChildBoundsOp>(into, kSlotSetChildBounds)(into, o, &bounds);
  }
  f->interactionFlags = kept;
  // A crosstab whose cells could not be made is not placed.
  if (FMcrosstabLacksCells(o)) {
    UIOdestroy(o);
    UIop<UIOinvalidateOp>(document, kSlotInvalidate)(document, nullptr, 0);
    FMerror(document, nullptr, kFMOutOfMemory, 0);
    return nullptr;
  }
  const bool report = (f->documentFlags & kFMDocReport) && into == static_cast<UIObject*>(document);
  if (report) keepInsidePage(document, f, o);
  FMautoEmbedSelf(o, 2, nullptr);
  if (report && o->container == static_cast<UIObject*>(document)) {
    // Only a band holds the objects of a report: one that falls into none is not made.
    UIOdestroy(o);
    UIop<UIOinvalidateOp>(document, kSlotInvalidate)(document, nullptr, 0);
    FMerror(document, nullptr, kOutsideContainer, 0);
    return nullptr;
  }
  FMsetModified(document, 1);
  // Undo takes the object out again.
  layoutrt::lrdesignundo::recordPlaced(document, {o});
  showSelectionChosen();
  FOBselectAll(document, 0, 0);
  FOBSelect(o, 3);
  UIop<UIOinvalidateOp>(document, kSlotInvalidate)(document, nullptr, 0);
  // A text is placed to be written: its editing starts at once.
  if (DescendedFrom(o, kFMTypeText)) FMeditPlacedText(document, o, point);
  return o;
}
}  // namespace lrdesigntools

bool FMtoolPlaces(UIManager* document) {
  const FormMgr* f = document ? FMrecord(document) : nullptr;
  if (!f || !FMinDesignMode(document)) return false;
  const std::uint32_t type = FMtoolClassType(std::int32_t(f->designTool));
  return type && type != kFMTypePage && GetUIClassInfo(type);
}

UIObject* FMplaceWithTool(UIManager* document, LongPoint point) {
  return lrdesigntools::placeWithTool(document, LongRect{point.x, point.y, point.x, point.y});
}

UIObject* FMplaceWithToolIn(UIManager* document, const LongRect& dragged) {
  // The rectangle as dragged, whichever corner the drag started from.
  const LongRect r{std::min(dragged.left, dragged.right), std::min(dragged.top, dragged.bottom),
                   std::max(dragged.left, dragged.right), std::max(dragged.top, dragged.bottom)};
  return lrdesigntools::placeWithTool(document, r);
}

void DSGNshowDesignTools(HWND window, UIManager* document) {
  if (!document) return;
  DeskBar* bar = DeskBarOfWindow(AppGetDesktop());
  if (!bar) return;
  if (!FMinDesignMode(document)) {
    // A running form shows its run menu; a running document its run definition (Design Form,
    // the record buttons), aimed at its window, unless a script of the document suppresses the
    // toolbar.
    DSGNbuildMenu(document, window);
    const DsvtDocumentInfo* info = DsvtDocumentOf(document);
    if (info && kelexec::kelIsToolbarInhibited(info->environment)) return;
    if (const int definition = FMtoolBarResId(document, 1)) {
      lrdesigntools::setMainToolbar(DWORD(definition), window);
      DSGNformRunToolBar(document);
    }
    return;
  }
  if (const int definition = FMtoolBarResId(document, 2)) lrdesigntools::setMainToolbar(DWORD(definition), window);
  // The document builds the design window's menu.
  if (document->window) SendMessageA(document->window, WM_COMMAND, lrdesigntools::kBuildMenu, 1);
  // The text formatting toolbar, for the object the document has current.
  if (!TextToolbarContext()) TRO_FONT(AppGetDesktop(), nullptr, nullptr, 0, nullptr, 0);
  // Toolbars of design mode keep no state of their own in the registry.
  CreateObjectToolbars(window, bar, TBF_IGNORESTATE);
  ShowDeskToolbar(bar, kObjectGroupBar, 1);
  CreateAlignToolbar(window, bar, TBF_IGNORESTATE);
  ShowDeskToolbar(bar, kAlignBar, 1);
}

LRESULT DSGNtoolButton(UIManager* document, WPARAM key, LPARAM flags) {
  using namespace lrdesigntools;
  if (document && FMinDesignMode(document) && (key <= 16 || (key >= 1001 && key <= 1999))) {
    if (document->window)
      SendMessageA(document->window, WM_COMMAND, kSelectTool, LPARAM(key << 16) | (flags & kShiftFlag));
    return 1;
  }
  return (flags & kRightFlag) ? 1 : 0;
}

void DSGNhideDesignTools(HWND activated) {
  // Another design window shows its own tools.
  if (activated && DSGNgetFormMgr(activated)) return;
  // A window that is not one of the design's own closes the floating tools.
  if (activated && IsWindow(activated) && SendMessageA(activated, WM_ACCEPTTEAROFF, 0, 0) != lrdesigntools::kHandshake)
    DSGNshowPopup(AppGetDesktop(), 0);
  lrdesigntools::setMainToolbar(lrdesigntools::kDesktopDefinition, AppGetDesktop());
}

void DSGNremoveDesignToolbars() {
  DSGNhideDesignTools(nullptr);
  // No design is left whose object the text formatting toolbar could show.
  if (TextToolbarContext()) TRO_FONT(nullptr, nullptr, nullptr, 0, nullptr, 4);
  DeskBar* bar = DeskBarOfWindow(AppGetDesktop());
  if (!bar) return;
  RemoveObjectToolbars(bar);
  RemoveToolbar(bar, kAlignBar);
}
