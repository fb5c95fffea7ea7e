// Default layouts from the data model: a new form's first page or a new report's record band is
// filled with a field for each chosen table field, as a single record, a multi-record object or
// a table frame for the master table, with the master's detail tables below or beside it. The
// same builder lays out a Record bound to a table by its TableName.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bandcalls.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "designcalls.h"
#include "objsvc/props.h"
#include "recordsint.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrdefault {
constexpr int kNoLink = 33026, kNoRoomForDetails = 33809, kCouldNotFit = 33810;
// Lengths in this builder are twips, 1440 to the inch, so the margin limit of 144 is a tenth of an
// inch.
constexpr std::int32_t kMarginLimit = 144, kInch = 1440;
constexpr std::uint32_t kMultirecordType = 38;

// One run of the builder: the ends of the tab chain of the fields it placed. A layout asked for
// on its own (a Record's TableName) runs with a chain of its own.
struct Run {
  UIManager* document = nullptr;
  FormField* firstPlaced = nullptr;
  FormField* lastPlaced = nullptr;
};
// The run in progress, or null while nothing is being laid out. It points into a RunScope on the
// stack, so it is valid just as long as that scope lives.
Run* gRun = nullptr;

// Nested layouts of the same document find gRun set and join the outer run, so their fields
// continue one tab chain; the first layout, or one for another document, starts a run of its own.
// The destructor puts the outer run back. Copying is deleted because gRun may point into this very
// object.
struct RunScope {
  Run own;
  Run* outer;
  explicit RunScope(UIManager* d) : outer(gRun) {
    if (!gRun || gRun->document != d) {
      own.document = d;
      gRun = &own;
    }
  }
  ~RunScope() { gRun = outer; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

bool isPage(const UIObject* c) { return c && c->cls && c->cls->key == kFMTypePage; }
bool isBand(const UIObject* c) { return c && c->cls && c->cls->key == kFMTypeBand; }
bool pageLike(const UIObject* c) { return isPage(c) || isBand(c); }
bool running(const FormMgr* f) { return f && (f->runState & kFMRunMode); }
bool hasObjects(const UIObject* c) { return static_cast<const UIContainer*>(c)->first != nullptr; }
UIManager* documentOf(UIObject* c) { return shapeForm(c); }
// Report documents log their layout failures as errors, forms as warnings.
int errorFlagOf(UIManager* d) { return d && d->cls && d->cls->key == 40 ? 1 : 0; }

// Takes the object out of its container before destroying it, so that the container's child list
// is not left pointing at it. An object that was not inserted is just destroyed.
void discard(UIObject* o) {
  if (o->container) UICinsertChild(o->container, o, 0, nullptr, 0);
  UIOdestroy(o);
}

// A message of the engine's list with the name put into its place holder.
void logNamed(UIManager* d, int code, const char* fallback, const char* name) {
  // The list's text is used only when it loads and contains "%s", since it becomes the format of
  // the snprintf below; otherwise the fallback is. The text's number is the code less 5092, so
  // 33810 asks for text 28718.
  char format[160] = {};
  if (loadText(unsigned(code - 5092), format, sizeof format) <= 0 || !std::strstr(format, "%s"))
    std::snprintf(format, sizeof format, "%s", fallback);
  char text[480] = {};
  std::snprintf(text, sizeof text, format, name ? name : "");
  if (APInfo* app = AppGetInfo()) LogErrorStackString(app, DWORD(code), errorFlagOf(d), text);
  if (FormMgr* f = FMrecord(d)) f->errorState |= kFMErrHolding;
}

// The table's name without directory and extension: "C:\data\orders.db" gives "orders". The dot is
// looked for after the directory has been cut off, so a dot in a directory name does no harm. A
// missing link or name gives an empty string, which nameAfterLink tests for.
const char* baseName(const TableLink* link, char* out, std::size_t size) {
  const char* name = link && link->tableName ? link->tableName : "";
  const char* slash = std::max(std::strrchr(name, '\\'), std::strrchr(name, '/'));
  if (slash) name = slash + 1;
  std::snprintf(out, size, "%s", name);
  if (char* dot = std::strrchr(out, '.')) *dot = 0;
  return out;
}

// The link an alias (one-to-one) link stands for: up through its masters.
TableLink* topOfAliases(TableLink* link) {
  while (link && (link->linkOptions & TLO_ONE_TO_ONE) && link->master) link = link->master;
  return link;
}

// Tables are compared by name without regard to case, not by link, so two links to one table count
// as the same. A link without a table name matches nothing, not even itself.
bool sameTable(const TableLink* a, const TableLink* b) {
  return a && b && a->tableName && b->tableName && compareNoCase(a->tableName, b->tableName) == 0;
}

const FMlinkBindings* entryOf(const FMlinkBindingList* list, const TableLink* link) {
  for (std::uint32_t i = 0; list && i < list->count; ++i)
    if (list->entries[i].link == link) return &list->entries[i];
  return nullptr;
}

// Whether a Field inside the container (at any depth) shows the table field already.
bool showsField(UIObject* c, const FieldBinding& b) {
  // Matches on the table's name and the field number, so a field bound through another link to the
  // same table also counts as shown.
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (FormField* f = FFfield(o))
      if (f->binding.kind == kFBTable && f->binding.fieldNumber == b.fieldNumber &&
          sameTable(f->binding.tableLink, b.tableLink))
        return true;
    if ((o->objectFlags & kUIOContainer) && showsField(o, b)) return true;
  }
  return false;
}

// Whether a Record inside the container shows the table (alias links followed).
bool showsTable(UIObject* c, TableLink* link) {
  // Both sides are followed up to the top of their alias links before comparing, so a Record on a
  // one-to-one detail counts as showing the master's table. A null link leaves nothing to match
  // and the answer is false.
  TableLink* want = topOfAliases(link);
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (o->cls && o->cls->key == kFMTypeRecord && sameTable(topOfAliases(static_cast<FormRecord*>(o)->link), want))
      return true;
    if ((o->objectFlags & kUIOContainer) && showsTable(o, link)) return true;
  }
  return false;
}

// Searches depth first in child order and stops at a field without looking inside it. Null or an
// object that is no container gives null, so callers can pass a prototype without checking it.
UIObject* firstFieldIn(UIObject* c) {
  if (!c || !(c->objectFlags & kUIOContainer)) return nullptr;
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    if (FFisField(o)) return o;
    if (UIObject* inner = firstFieldIn(o)) return inner;
  }
  return nullptr;
}

struct Margins {
  LongPoint start, gaps;
};

// The label strips of a band while its report shows them: the band's inner insets for a layout.
struct Strips {
  std::int32_t top = 0, bottom = 0;
};
Strips bandStrips(UIObject* c) {
  Strips s;
  if (isBand(c)) FMbandCallsOf().labelStrips(c, &s.top, &s.bottom);
  return s;
}

// The start position and the gaps between objects in a container: a sixty-fourth and a two
// hundred fifty-sixth of its size, at most 144 twips; a page's start within its printable left.
Margins layoutMargins(UIObject* c) {
  // A page of 12240 by 15840 twips gets the start (144, 144), because 12240/64 = 191 is over the
  // limit, and the gaps (47, 61). A container 3200 wide starts at x 50 with a gap of 12. A
  // printable left of 360 would then move the page's start to x 360.
  const std::int32_t w = c->width, h = c->height;
  Margins m{{std::min(w / 64, kMarginLimit), std::min(h / 64, kMarginLimit)},
            {std::min(w / 256, kMarginLimit), std::min(h / 256, kMarginLimit)}};
  if (pageLike(c))
    if (const FormMgr* f = FMrecord(documentOf(c))) m.start.x = std::max(m.start.x, f->printable.left);
  // Nothing starts in a band's label strip.
  if (isBand(c)) m.start.y = std::max(m.start.y, bandStrips(c).top);
  return m;
}

// The container's inner rectangle, for a page within its printable area (top and bottom only
// outside run mode); a band keeps its own height and is held to the printable width.
LongRect usableArea(UIObject* c) {
  // The rectangle starts as the whole container and each step can only be relied on in this order:
  // the insets first, then the label strips, then the printable limits. Containers other than
  // pages and bands return before the printable area is applied, as their coordinates are not the
  // page's.
  LongRect r{0, 0, c->width, c->height};
  UIop<UICinnerRectOp>(c, kSlotInnerRect)(c, &r);
  const Strips strips = bandStrips(c);
  r.top += strips.top;
  r.bottom -= strips.bottom;
  const FormMgr* f = pageLike(c) ? FMrecord(documentOf(c)) : nullptr;
  if (!f) return r;
  r.left = std::max(r.left, f->printable.left);
  r.right = std::min(r.right, f->printable.right);
  if (isPage(c) && !running(f)) {
    r.top = std::max(r.top, f->printable.top);
    r.bottom = std::min(r.bottom, f->printable.bottom);
  }
  return r;
}

bool hasChildren(const TableLink* l) { return l && (l->firstOneToMany || l->firstOneToOne); }
}  // namespace lrdefault
}  // namespace layoutrt

using namespace layoutrt;
using namespace layoutrt::lrdefault;

// Measures the tree roughly, as 0 for no link and then 1 to 3: 1 for a link standing alone, 2 with
// details or a following sibling, 3 when a detail has details too. FMlayoutStart uses it to judge
// how much room the details need, and layoutFieldsOfLink to decide whether columns may be split.
int FMlinkTreeDepth(TableLink* link) {
  if (!link) return 0;
  // A sibling is seen only through next, so the last detail in a master's list counts as having
  // none: without children it answers 1, while the one before it answers 2.
  const bool siblings = link->master && link->next;
  if (!hasChildren(link) && !siblings) return 1;
  if (hasChildren(link) && link->master && (link->linkOptions & TLO_ONE_TO_MANY)) return 3;
  for (TableLink* kids : {link->firstOneToMany, link->firstOneToOne})
    for (TableLink* c = kids; c; c = c->next)
      if (hasChildren(c)) return 3;
  return 2;
}

// Breaks a text extent into lines no wider than the limit and returns their number. With 5000 by
// 240 and a limit of 2000, 5000/2000 gives 2, which is too short, so 3 lines: the size becomes
// 1667 by 720. Raising the limit to at least 1 keeps the division from failing.
int FMwrapExtent(LongPoint* size, std::int32_t limit) {
  if (limit < 1) limit = 1;
  if (size->x <= limit) return 1;
  // The quotient is capped at 5 and one line may be added, so there are at most 6 lines. For 20000
  // with a limit of 2000 the result is 6 lines of 2000, which hold less than the whole extent.
  std::int32_t lines = std::min(size->x / limit, 5);
  if (limit * lines < size->x) ++lines;
  size->x = std::min(limit, size->x / lines + 1);
  size->y *= lines;
  return lines;
}

// Chooses between the right of the objects already in the container and the space below them. x2
// and y2 are the first free coordinates past all children, each with a gap; in an empty container
// they stay at the given position.
LongPoint FMlayoutStart(UIObject* c, LongPoint gaps, LongPoint at, TableLink* link) {
  std::int32_t x2 = at.x, y2 = at.y;
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) {
    x2 = std::max(x2, o->left + o->width + gaps.x);
    y2 = std::max(y2, o->top + o->height + gaps.y);
  }
  const int depth = link ? FMlinkTreeDepth(link) : 0;
  // The deeper the link tree, the more free width is asked for before going to the right. With
  // children ending at x2 = 3000 and 6000 free, depth 1 goes beside them (6000 > 3000), but depth
  // 2 does not (6000 is not more than 2 * 3000) and leaves it to the tests below.
  const std::int32_t k = depth <= 1 ? 1 : depth == 2 ? 2 : 4;
  std::int32_t freeW = 0, freeH = 0;
  const FormMgr* f = FMrecord(documentOf(c));
  if (isBand(c) && f) {
    // A band is measured against the form's printable rectangle and not against its own present
    // size.
    freeW = f->printable.right - x2;
    freeH = f->printable.bottom - y2;
  } else {
    freeW = c->width - x2 - (pageLike(c) ? gaps.x : 0);
    freeH = c->height - y2 - gaps.y;
  }
  // Under an inch across, the place below is taken whatever the height. Up to two inches it is
  // below as well; beyond that, below is taken only when the free height reaches the smaller of y2
  // and two inches, else the place beside.
  if (freeW < kInch) return {at.x, y2};
  if (freeW > x2 * k) return {x2, at.y};
  if (freeW <= 2 * kInch) return {at.x, y2};
  return freeH >= std::min(y2, 2 * kInch) ? LongPoint{at.x, y2} : LongPoint{x2, at.y};
}

UIObject* FMrecordProtoField(UIObject* record) {
  UIManager* d = documentOf(record);
  return d ? firstFieldIn(FMgetProto(d, record->cls)) : nullptr;
}

namespace layoutrt {
namespace lrdefault {
// The width of a field's label in the flow down: the binding's name and " : " in average
// characters of the label's font.
std::int32_t labelWidth(UIManager* d, FormField* field, const FieldBinding& b) {
  // The buffer leaves room after the 256 characters asked of FMbindingName for the " : " appended
  // to it. A name of 11 characters makes 14 with the separator, and one more is added as slack: at
  // an average width of 120 the label needs 15 * 120 = 1800.
  char name[300] = {};
  FMbindingName(field, &b, name, 256, 0x80);
  std::strcat(name, " : ");
  // A text answers the average character's width and height.
  std::int32_t average[2] = {};
  UIObject* text = nullptr;
  for (UIObject* o = field->first; o && !text; o = o->next)
    if (o->cls && o->cls->key == kFMTypeText) text = o;
  // The field's own text child is asked first, then the prototype of the Text class. If neither
  // yields a positive width, the estimated size of a one-character field stands in, so the label
  // is not counted as having no width.
  if (!text) text = FMgetProto(d, FMclassByName("Text"));
  if (text) UIOgetProperty(text, kPRidAvgCharSize, average);
  if (average[0] <= 0) average[0] = FMdesignCallsOf().estimateFieldSize(d, int(field->font), 1).x;
  return std::int32_t(std::strlen(name) + 1) * average[0];
}

// Where the fields of one table go, and how they flow.
struct Flow {
  // The container can change during a layout, as goOnNewPage puts the new page here. Code that
  // holds the area of the container must then fetch it again.
  UIObject* container;
  LongPoint pos;
  std::int32_t wrap;       // where the next row (across) or column (down) begins
  std::int32_t lineStart;  // where each row (across) or column (down) starts
  bool down;
  bool labeled;
  // Once a column has been split, this is the y where it broke off. Later columns in the same
  // place end there too, which keeps the space beneath them free for the details.
  std::int32_t splitY;  // -1: no split pending
  bool splitAllowed;
  LongPoint gaps;
  LongPoint start;  // the container's margins start
  // The table being laid out; its tree depth weighs in when FMlayoutStart looks for a new start.
  TableLink* link;
};

// The x after a column of labeled fields whose edit regions were lined up on the largest x
// among them.
std::int32_t alignEditColumn(UIObject* c, std::int32_t x, std::int32_t lineStart, std::int32_t gapX, std::int32_t right) {
  // Members of the column are recognised by having exactly this left and a top at or below the
  // line start, so fields must keep the position the flow gave them until this has run. At most
  // 256 of them are lined up.
  std::vector<FormField*> column;
  for (UIObject* o = static_cast<UIContainer*>(c)->first; o && column.size() < 256; o = o->next)
    if (FormField* f = FFfield(o))
      if (f->displayType == kFDLabeled && o->left == x && o->top >= lineStart && FFgetEditRegion(f)) column.push_back(f);
  std::int32_t m = 0, edge = x;
  for (FormField* f : column) m = std::max(m, FFgetEditRegion(f)->left);
  for (auto it = column.rbegin(); it != column.rend(); ++it) {
    FormField* f = *it;
    UIObject* e = FFgetEditRegion(f);
    if (e->left < m) {
      // With edit regions at 600, 900 and 750, all move to 900. For the first, 1000 wide with a
      // gap of 40, the field becomes 900 + 1000 + 40 = 1940 wide, unless the right edge cuts it;
      // the edit region then shrinks to what is left, but not below 100.
      e->left = m;
      f->width = std::min(right - f->left, m + e->width + gapX);
      e->width = std::max<std::int32_t>(100, std::min(e->width, f->width - m - gapX));
      FMdesignCallsOf().computeExtent(f);
    }
    edge = std::max(edge, f->left + f->width);
  }
  return std::max(x + m + gapX, edge) + gapX;
}

// A new page after the last one, as the place to go on: false when none could be made.
bool goOnNewPage(Flow& fl) {
  UIManager* d = documentOf(fl.container);
  UIObject* page = d ? FormPageAdd(d) : nullptr;
  if (!page) return false;
  // Everything positional in the flow is taken anew from the new page, because the old values were
  // coordinates in the page before. The gaps are kept. When no page could be made the flow has not
  // been touched.
  const Margins m = layoutMargins(page);
  fl.container = page;
  fl.start = m.start;
  fl.pos = m.start;
  fl.splitY = -1;
  fl.wrap = fl.down ? fl.pos.x : fl.pos.y;
  fl.lineStart = fl.down ? fl.pos.y : fl.pos.x;
  return true;
}

// A report band grows downward by the height given.
void growBand(UIObject* band, std::int32_t by) {
  // The new bounds go through the report's own operation for its children, and the bands are then
  // laid out again, so that the report accounts for the taller band. A band outside a report, or a
  // growth of 0 or less, changes nothing.
  UIObject* report = band->container;
  if (!report || by <= 0) return;
  const LongRect r{band->left, band->top, band->left + band->width, band->top + band->height + by};
  UIop<UICsetChildBoundsOp>(report, kSlotSetChildBounds)(report, band, &r);
  FMbandCallsOf().relayout(static_cast<UIManager*>(report));
}

void goOnInGrownBand(Flow& fl, std::int32_t by, const LongPoint& size) {
  growBand(fl.container, by);
  // The start is sought afresh past what the band holds, and a pending split is dropped because
  // its y belonged to the earlier columns.
  fl.pos = FMlayoutStart(fl.container, fl.gaps, fl.start, fl.link);
  fl.splitY = -1;
  fl.wrap = fl.pos.x + size.x + fl.gaps.x;
  fl.lineStart = fl.pos.y;
}

void nextColumn(Flow& fl, const LongRect& area) {
  // wrap holds the right edge of the widest field so far plus a gap. Lining up the edit regions
  // can widen a labeled column beyond that, so the larger of the two is taken and the next column
  // does not overlap this one.
  std::int32_t x = fl.wrap;
  if (fl.labeled) x = std::max(x, alignEditColumn(fl.container, fl.pos.x, fl.lineStart, fl.gaps.x, area.right));
  fl.pos = {x, fl.lineStart};
}

// The label above (across) or left of (down) the field's edit region, and the field around them.
void arrangeLabeled(FormField* field, const Flow& fl, const LongPoint& size) {
  UIObject* e = FFgetEditRegion(field);
  UIObject* label = field->linked;
  if (!e || !label) return;
  // The edit region holds the estimated value within its own insets.
  LongRect inner{0, 0, 0, 0};
  // Applied to an empty rectangle, the operation leaves the insets themselves: insets of 15 on
  // each side give 15, 15, -15, -15, and subtracting right from left adds 30 to the width.
  UIop<UICinnerRectOp>(e, kSlotInnerRect)(e, &inner);
  e->width = size.x + inner.left - inner.right;
  e->height = size.y + inner.top - inner.bottom;
  if (!fl.down) {
    // Across, label and edit region end up equally wide: the narrower one is widened. The label's
    // sizing property is set to 0 before its width is changed, and the label's own left and top
    // serve again as the margins on the right and at the bottom.
    if (e->width < label->width) e->width = label->width;
    if (e->width > label->width) {
      std::uint8_t fixed = 0;
      UIOputProperty(label, kPRidDesignSizing, &fixed);
      label->width = e->width;
    }
    e->left = label->left;
    e->top = label->top + label->height + 2 * fl.gaps.y;
    field->width = label->width + 2 * label->left;
    field->height = e->top + e->height + label->top;
  } else {
    e->height = std::max(e->height, label->height);
    e->left = label->left + label->width + fl.gaps.x;
    e->top = label->top;
    field->height = e->height + 2 * e->top;
    field->width = e->left + e->width + label->left;
  }
  FMdesignCallsOf().computeExtent(field);
}

// Places a field for the binding at the flow's position: 1 placed, 0 left out (33810 logged),
// -1 on a failure (33025 logged).
int placeField(Run& run, const FieldBinding& b, Flow& fl, UIObject* prototype, std::int32_t remaining) {
  // Works in four steps: estimate the size and find room for it, insert and bind the field,
  // measure it again as it really is, and then move, clip or drop it. The flow's position and
  // split are remembered first, so that a field dropped for want of space leaves them as they
  // were.
  UIManager* d = documentOf(fl.container);
  UIObject* made = prototype ? FMcopyPrototype(d, prototype) : FMcreateObjectOfClass(d, FMclassByName("Field"));
  FormField* field = FFfield(made);
  if (!field) {
    if (made) UIOdestroy(made);
    return -1;
  }
  LongPoint size = FMdesignCallsOf().estimateFieldSize(d, int(field->font), lrtable::bindingCharacters(b));
  const LongPoint keptPos = fl.pos;
  const std::int32_t keptSplit = fl.splitY;
  LongRect area = usableArea(fl.container);
  std::int32_t room = area.right - fl.pos.x;
  const std::int32_t labelW = fl.labeled && fl.down ? labelWidth(d, field, b) : 0;
  room -= labelW;
  // Moving on takes both conditions: less than half an inch left, and the field wider than that
  // rest. With 600 left, a field of 500 stays here while one of 900 moves on.
  if (room < 720 && room < size.x) {
    if (!fl.down) {
      fl.pos = {fl.lineStart, fl.wrap};
    } else {
      // Past a split there may still be free space below or beside the columns, so that is tried
      // before a new page or a larger band.
      if (fl.splitY >= 0) {
        fl.pos = FMlayoutStart(fl.container, fl.gaps, fl.start, fl.link);
        room = area.right - fl.pos.x;
        if (fl.labeled) room /= 2;
      }
      if (pageLike(fl.container) && room < 720 && room < size.x) {
        // An empty page is not left for a new one, since the new one would offer no more room.
        if (isPage(fl.container) && hasObjects(fl.container)) {
          if (!goOnNewPage(fl)) {
            UIOdestroy(made);
            return -1;
          }
        } else if (isBand(fl.container)) {
          // The band grows at once for the fields still to come: 4 remaining at 240 high with a
          // gap of 40 give 4 * 280 = 1120. With a split pending half of it, 561, is added.
          const std::int32_t grow = remaining * (size.y + fl.gaps.y);
          goOnInGrownBand(fl, fl.splitY >= 0 ? grow / 2 + 1 : grow, size);
        }
        area = usableArea(fl.container);
      }
    }
    room = area.right - fl.pos.x - labelW;
  }
  // On a page or band one field takes at most half the usable width. With 9000 usable, an estimate
  // of 6000 by 240 is held to 4500 and becomes two lines, 3001 by 480, and the field gets word
  // wrap to match.
  if (pageLike(fl.container)) room = std::min(room, (area.right - area.left) / 2);
  if (FMwrapExtent(&size, room) > 1) field->fieldFlags |= kFFWordWrap;
  const std::int32_t need = size.y + fl.gaps.y;
  if (!fl.down) {
    if (fl.pos.x + size.x + (fl.labeled ? 2 * fl.gaps.x : 0) > area.right) fl.pos = {fl.lineStart, fl.wrap};
  } else if (fl.pos.y + size.y + (fl.labeled ? 2 * fl.gaps.y : 0) > area.bottom ||
             (fl.splitY >= 0 && fl.pos.y + size.y > fl.splitY)) {
    nextColumn(fl, area);
  } else if (fl.splitY < 0 && fl.splitAllowed && (fl.wrap - fl.pos.x + size.x) / 2 < area.right - fl.wrap &&
             need > 0 && (fl.pos.y - fl.lineStart) / need > remaining + 1) {
    // Splits a column whose finished part can hold the rest beside it. With 6 rows' height used
    // and 3 fields remaining, 6 > 3 + 1 holds, so this field starts the second column at the top,
    // and the present y becomes the height at which further columns end.
    fl.splitY = fl.pos.y;
    fl.pos = {fl.wrap, fl.lineStart};
  }
  // The field, bound, named and given its defaults.
  field->left = fl.pos.x;
  field->top = fl.pos.y;
  field->width = std::max<std::int32_t>(1, size.x);
  field->height = std::max<std::int32_t>(1, size.y);
  UICinsertChild(fl.container, field, 1, nullptr, 0);
  if (fl.container->cls->key == kFMTypeRecord) field->dataOwner = fl.container;
  // A binding that the field refuses costs just that field: the answer 0 lets layoutFieldsOfLink
  // go on with the next binding, where -1 would end the table's layout.
  if (FFdefineField(field, &b)) {
    discard(field);
    return 0;
  }
  FFnameFromBinding(field);
  FFapplyBindingDefaults(field, 0);
  FFsetDisplayType(field, kFDEdit);
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&field->binding, &type, &sub);
  if (type == kFTBlob && (sub == kFSubMemo || sub == kFSubFormattedMemo)) field->fieldFlags |= kFFWordWrap;
  LongRect inner{0, 0, 0, 0};
  UIop<UICinnerRectOp>(field, kSlotInnerRect)(field, &inner);
  // So far the field had the bare text size; the insets are added around it so that the value
  // keeps its estimated room.
  field->width = size.x + inner.left - inner.right;
  field->height = size.y + inner.top - inner.bottom;
  if (fl.labeled) {
    // Turning the field into a labeled one is what gives it its label and edit region. Both must
    // exist before arrangeLabeled can place them, so without them the field is discarded and
    // counts as a failure.
    if (FFsetDisplayType(field, kFDLabeled) || !field->linked || !FFgetEditRegion(field)) {
      discard(field);
      fl.pos = keptPos;
      fl.splitY = keptSplit;
      return -1;
    }
    field->fieldFlags |= kFFHasLabel;
    arrangeLabeled(field, fl, size);
    // The labeled field can be larger than the estimate that was tested above, so it is tested
    // again. One already at the start of its row or column stays, because the next row or column
    // would give it no more room.
    if (!fl.down && field->left + field->width > area.right && field->left > fl.lineStart) {
      fl.pos = {fl.lineStart, fl.wrap};
      field->left = fl.pos.x;
      field->top = fl.pos.y;
    } else if (fl.down && field->top + field->height > area.bottom && field->top > fl.lineStart) {
      nextColumn(fl, area);
      field->left = fl.pos.x;
      field->top = fl.pos.y;
    }
  }
  FMdesignCallsOf().computeExtent(field);
  // Fitting what is left of the container, or going on where there is room.
  UIObject* edit = fl.labeled ? FFgetEditRegion(field) : nullptr;
  // A field that begins inside the area but runs over the right edge is cut to fit. The same is
  // done at the bottom only in containers other than pages and bands; those two can go on
  // elsewhere instead.
  if (field->left < area.right && field->left + field->width > area.right) {
    field->width = area.right - field->left;
    if (edit) edit->width = std::max<std::int32_t>(1, std::min(edit->width, field->width - edit->left - fl.gaps.x));
  }
  if (!pageLike(fl.container) && field->top < area.bottom && field->top + field->height > area.bottom) {
    field->height = area.bottom - field->top;
    if (edit) edit->height = std::max<std::int32_t>(100, std::min(edit->height, field->height - edit->top - fl.gaps.y));
  }
  // For a labeled field it is the start of the edit region that must be inside, with 50 twips of
  // tolerance: a visible label with its value past the edge would be useless.
  const bool beyondRight = edit ? field->left + edit->left > area.right + 50 : field->left >= area.right;
  const bool beyondBottom = field->top >= area.bottom ||
                            (pageLike(fl.container) && field->top + field->height > area.bottom);
  if (beyondRight || beyondBottom) {
    // A field that is alone in its container is not moved, as an empty page or a grown band would
    // not give it more width or a better start.
    const bool first = static_cast<UIContainer*>(fl.container)->first == field;
    bool moved = false;
    if (!first && isPage(fl.container)) {
      // The field leaves the old page before goOnNewPage replaces the flow's container. If no page
      // can be made it is in no container at all, which is why the removal below first tests
      // field->container.
      UICinsertChild(fl.container, field, 0, nullptr, 0);
      moved = goOnNewPage(fl);
      if (moved) UICinsertChild(fl.container, field, 1, nullptr, 0);
    } else if (!first && isBand(fl.container)) {
      const std::int32_t grow = remaining * (field->height + fl.gaps.y);
      goOnInGrownBand(fl, fl.splitY >= 0 ? grow / 2 + 1 : grow, LongPoint{field->width, field->height});
      moved = true;
    }
    if (moved) {
      field->left = fl.pos.x;
      field->top = fl.pos.y;
      area = usableArea(fl.container);
    }
    // The test is repeated at the new place. A field that still does not fit is reported by name
    // and destroyed before it has entered the tab chain, so no neighbour points at it.
    if (!moved || field->left + (edit ? edit->left : 0) > area.right + (edit ? 50 : 0) ||
        field->top + field->height > area.bottom) {
      char name[260] = {};
      UIOgetName(field, name);
      logNamed(d, kCouldNotFit, "Could not fit field %s in layout.", name);
      if (field->container) UICinsertChild(field->container, field, 0, nullptr, 0);
      UIOdestroy(field);
      fl.pos = keptPos;
      fl.splitY = keptSplit;
      return 0;
    }
  }
  // The tab chain.
  if (run.lastPlaced) {
    run.lastPlaced->nextTab = field;
    field->prevTab = run.lastPlaced;
  }
  run.lastPlaced = field;
  if (!run.firstPlaced) run.firstPlaced = field;
  if (!fl.down) {
    // Across, the position moves right and wrap keeps the lowest bottom of the row; down, the two
    // change roles. A field at x 144 with a width of 2000 and a gap of 47 puts the next one at
    // 2191.
    fl.pos.x += field->width + fl.gaps.x;
    fl.wrap = std::max(fl.wrap, field->top + field->height + fl.gaps.y);
  } else {
    fl.pos.y += field->height + fl.gaps.y;
    fl.wrap = std::max(fl.wrap, field->left + field->width + fl.gaps.x);
  }
  return 1;
}

// The fields of one table from the start position: 0, or 33025. The container the flow ended
// in (a page added on the way) and, with fields first, where the details start, come back.
int layoutFieldsOfLink(Run& run, const FMlinkBindings* entry, UIObject** container, LongPoint start, LongPoint gaps,
                       std::uint32_t style, LongPoint* next) {
  UIObject* c = *container;
  UIManager* d = documentOf(c);
  // Only a Record has a prototype field to copy; elsewhere placeField creates plain fields.
  UIObject* prototype = c->cls->key == kFMTypeRecord ? FMrecordProtoField(c) : nullptr;
  Flow fl{c, start, 0, 0, (style & kFMLayoutFlowDown) != 0, (style & kFMLayoutLabeled) != 0, -1,
          (style & kFMLayoutFieldsFirst) && FMlinkTreeDepth(entry->link) >= 2, gaps, layoutMargins(c).start,
          entry->link};
  fl.lineStart = fl.down ? start.y : start.x;
  fl.wrap = fl.down ? start.x : start.y;
  int rc = 0;
  for (std::uint32_t i = 0; i < entry->count; ++i) {
    const FieldBinding& b = entry->bindings[i];
    // Entries with field number 0 are passed over. They still count in the remaining number handed
    // to placeField, which is therefore an upper limit.
    if (!b.fieldNumber) continue;
    if (!(style & kFMLayoutIgnoreHeld) && b.kind == kFBTable && showsField(fl.container, b)) continue;
    if (placeField(run, b, fl, prototype, std::int32_t(entry->count - i - 1)) < 0) {
      FMlogError(d, kFMOutOfMemory, 1);
      rc = kFMOutOfMemory;
      break;
    }
  }
  // nextColumn lines up a column when it leaves it, so the last column has to be lined up here.
  if (fl.down && fl.labeled && !rc) alignEditColumn(fl.container, fl.pos.x, fl.lineStart, gaps.x, usableArea(fl.container).right);
  *container = fl.container;
  if (!(style & kFMLayoutFieldsFirst) || rc)
    FMdesignCallsOf().computeExtent(fl.container);
  else if (next)
    *next = FMlayoutStart(fl.container, gaps, start, entry->link);
  return rc;
}

// Whether the entry's link is one of the master's details for this layout.
bool isDetailOf(TableLink* link, TableLink* master, std::uint32_t style) {
  // Without dependents, a detail must be a one-to-many link whose master, alias links followed, is
  // this master. With dependents, the level answered by FMdependsOnTable decides: 2 or more
  // counts, and 1 counts unless the record style is asked for.
  if (!link || link == master) return false;
  if (!(style & kFMLayoutDependents))
    return (link->linkOptions & TLO_ONE_TO_MANY) && topOfAliases(link->master) == master;
  const int level = FMdependsOnTable(link, master);
  return level >= 2 || (level == 1 && !(style & kFMLayoutRecordStyle));
}

LongRect boundsOf(const UIObject* o) { return {o->left, o->top, o->left + o->width, o->top + o->height}; }

void setBounds(UIObject* o, const LongRect& r) {
  // A contained object is resized through its container's operation, which lets the container take
  // part in the change; a free one gets the numbers directly.
  UIObject* c = o->container;
  if (c)
    UIop<UICsetChildBoundsOp>(c, kSlotSetChildBounds)(c, o, &r);
  else {
    o->left = r.left, o->top = r.top, o->width = r.right - r.left, o->height = r.bottom - r.top;
  }
}

// After a detail: beside it while there is room across, else below it.
std::int32_t layoutAdvance(UIObject* o, LongPoint* pos, LongPoint gaps, LongPoint* room, std::int32_t lowest,
                           bool page, const LongRect& area, std::uint32_t style, std::int32_t remaining) {
  const std::int32_t right = o->left + o->width, bottom = o->top + o->height;
  // Beside is chosen when more than half the area less an inch stays free. In an area 9000 wide
  // the mark is 3060: a detail ending at 4000 with a gap of 35 leaves 4965 and the next goes
  // beside it, one ending at 6000 leaves 2965 and the next goes below.
  if (!(style & kFMLayoutFlowDown) && area.right - (right + gaps.x) > (area.right - area.left) / 2 - kInch) {
    *pos = {right + gaps.x, o->top};
    room->x = area.right - pos->x - 1;
    return std::max(lowest, bottom);
  }
  *pos = {o->left, bottom + gaps.y};
  if (page)
    room->y = area.bottom - pos->y - 1;
  else if (remaining > 0)
    room->y = (area.bottom - pos->y) / remaining;
  return std::max(lowest, pos->y);
}

// A table frame for the entry at the position, given the entry's fields: null when none was made
// (33025 logged when it could not be).
FormTable* makeFrame(UIObject* c, const FMlinkBindings* entry, LongPoint at, std::int32_t height) {
  UIManager* d = documentOf(c);
  UIObject* o = FMcreateObjectOfClass(d, FMclassByName("TableFrame"));
  if (!o) {
    FMlogError(d, kFMOutOfMemory, 1);
    return nullptr;
  }
  auto* t = static_cast<FormTable*>(o);
  UICinsertChild(c, o, 1, nullptr, 0);
  // The width of 100 is provisional; callers set it with fitFrameWidth once the columns exist.
  setBounds(o, {at.x, at.y, at.x + 100, at.y + std::max<std::int32_t>(height, 1)});
  if (FormTableSetFields(t, entry->link, entry->bindings, entry->count, 1) || !t->rowRecord) {
    discard(o);
    return nullptr;
  }
  return t;
}

// The frame as wide as its columns and its insets, at most `widest`.
void fitFrameWidth(FormTable* t, std::int32_t widest) {
  LongRect inner{0, 0, 0, 0};
  UIop<UICinnerRectOp>(t, kSlotInnerRect)(t, &inner);
  // The last column's edge is the width of all columns together. Columns of 4200 with insets of 30
  // in total want 4230; if the widest allowed is 4000 the frame gets 4000. The result does not go
  // below 100.
  const std::int32_t columns = t->columnCount ? t->edges[t->columnCount - 1] : 0;
  const std::int32_t w = std::min(columns + inner.left - inner.right, widest);
  LongRect r = boundsOf(t);
  r.right = r.left + std::max<std::int32_t>(w, 100);
  setBounds(t, r);
}

void lastTabIntoFrame(Run& run, FormTable* t) {
  UIObject* first = t->rowRecord ? t->rowRecord->first : nullptr;
  if (run.lastPlaced && first) {
    run.lastPlaced->nextTab = first;
    if (DescendedFrom(first, kFMTypeFormObj)) static_cast<FormObj*>(first)->prevTab = run.lastPlaced;
  }
  // The chain is let go after it has been led into the frame; otherwise the next field placed
  // would overwrite the link just made.
  run.lastPlaced = nullptr;
}

// The details of the master from the position: below or beside one another as multi-records or
// table frames. The position ends below them, at the start x.
void layoutDetails(Run& run, TableLink* master, UIObject** container, LongPoint* pos, LongPoint gaps,
                   std::uint32_t style, const FMlinkBindingList* list) {
  UIObject* c = *container;
  UIManager* d = documentOf(c);
  FormMgr* f = FMrecord(d);
  std::int32_t n = 0;
  for (std::uint32_t i = 0; i < list->count; ++i)
    if (isDetailOf(list->entries[i].link, master, style)) ++n;
  if (!n) return;
  const std::int32_t startX = pos->x;
  LongRect area = usableArea(c);
  LongPoint room{area.right - pos->x - 1, area.bottom - pos->y - 1};
  // In a container of fixed height the details share the room equally, and half is held back when
  // the fields come after them. Of 6000, two details get 3000 each with fields first, and 1500
  // each otherwise.
  if (!pageLike(c)) room.y = ((style & kFMLayoutFieldsFirst) ? room.y : room.y / 2) / n;
  std::int32_t lowest = pos->y;
  std::int32_t remaining = n;
  for (std::uint32_t i = 0; i < list->count && remaining > 0; ++i) {
    const FMlinkBindings* e = &list->entries[i];
    if (!isDetailOf(e->link, master, style)) continue;
    // Counted down before any test, so from here on it is the number of details still to come
    // after this one.
    --remaining;
    // With less than an inch left below, a page hands over to a new page and a band doubles its
    // height. Other containers go on in the small rest, and give up with a message only when
    // nothing is left.
    if (area.bottom - pos->y < kInch) {
      if (isPage(c) && hasObjects(c)) {
        UIObject* page = FormPageAdd(d);
        if (!page) break;
        c = page;
        area = usableArea(c);
        *pos = layoutMargins(c).start;
        lowest = pos->y;
        room = {area.right - pos->x - 1, area.bottom - pos->y - 1};
      } else if (isBand(c) && hasObjects(c)) {
        growBand(c, c->height);
        area = usableArea(c);
        room.y = area.bottom - pos->y - 1;
      } else if (pos->y >= area.bottom) {
        char name[260] = {};
        logNamed(d, kNoRoomForDetails, "Insufficient room for detail records of %s.", baseName(master, name, sizeof name));
        std::int32_t below = 0;
        // On giving up, the position is put below everything in the container, so that fields laid
        // out after the details do not land on top of them.
        for (UIObject* o = static_cast<UIContainer*>(c)->first; o; o = o->next) below = std::max(below, o->top + o->height);
        *pos = {startX, below};
        *container = c;
        return;
      }
    }
    if (!(style & kFMLayoutIgnoreHeld) && showsTable(c, e->link)) continue;
    const bool isMaster = f && e->link == f->dataModel;
    // A detail with details of its own becomes a multi-record when dependents are not asked for,
    // even if frames are wanted, because its Record can hold the nested layout and a frame's row
    // is filled with fields alone.
    const bool multi = (isMaster && !(style & kFMLayoutMasterFrame)) || (!isMaster && !(style & kFMLayoutDetailFrames)) ||
                       (!(style & kFMLayoutDependents) && FMlinkTreeDepth(e->link) > 1);
    UIObject* made = nullptr;
    if (multi) {
      FormMultiRecord* m = FormMultiRecCreate(c, style, pos->x, pos->y, room.y, room.x, gaps.x, gaps.y);
      if (!m || !m->master) {
        if (m) discard(m);
        FMlogError(d, kFMOutOfMemory, 1);
        continue;
      }
      // The link must be in place before the layout, which goes back through layoutRecord and may
      // come here again for deeper details. It joins the present run, since the document is the
      // same. A Record that ends up empty is discarded with its multi-record.
      m->master->link = e->link;
      FMlayoutRecord(e->link, m->master, style, list);
      if (!m->master->first) {
        discard(m);
        continue;
      }
      FMfitMultiRec(m, style, pageLike(c) ? room.y / (remaining + 1) : room.y);
      LongRect r = boundsOf(m);
      r.right = std::min(r.right, area.right);
      r.bottom = std::min(r.bottom, area.bottom);
      setBounds(m, r);
      made = m;
    } else if (e->count) {
      FormTable* t = makeFrame(c, e, *pos, room.y);
      if (!t) continue;
      fitFrameWidth(t, room.x);
      const std::int32_t rowH = std::max<std::int32_t>(1, t->rowRecord->height);
      // Three inches' worth of rows, within limits: rows of 300 give 14, held to 5 while further
      // details follow and to 10 for the last one; rows of 2000 give 2.
      const std::int32_t rows = std::clamp<std::int32_t>(kInch * 3 / rowH, 2, remaining == 0 ? 10 : 5);
      LongRect r = boundsOf(t);
      r.bottom = r.top + std::min(t->height, rows * rowH + kTFGap + t->rowRecord->top);
      setBounds(t, r);
      lastTabIntoFrame(run, t);
      made = t;
    }
    if (made) lowest = layoutAdvance(made, pos, gaps, &room, lowest, pageLike(c), area, style, remaining);
  }
  *pos = {startX, lowest + gaps.y};
  *container = c;
}

void nameAfterLink(UIObject* o, TableLink* link) {
  char name[260] = {};
  if (o && *baseName(link, name, sizeof name)) UIOputName(o, name);
}

int layoutRecord(TableLink* link, UIObject* c, std::uint32_t style, const FMlinkBindingList* list, bool dependents) {
  if (!link) return kNoLink;
  UIManager* d = documentOf(c);
  if (!FMrecord(d) || !list) return kRCCannotAccess;
  RunScope scope(d);
  Run& run = *gRun;
  // Paired with FMcloseErrors at the end; the code between them has no early return, and a new one
  // would have to close the errors as well.
  FMopenErrors(d);
  const Margins m = layoutMargins(c);
  LongPoint start = m.start;
  // Objects already in the container are passed by, unless the style ignores them; a layout of
  // dependents starts at the margin.
  if (!dependents && !(style & kFMLayoutIgnoreHeld)) start = FMlayoutStart(c, m.gaps, start, link);
  const FMlinkBindings* entry = entryOf(list, link);
  int rc = 0;
  UIObject* at = c;
  const bool withDetails = (style & kFMLayoutDetails) && (dependents || !(style & kFMLayoutDependents));
  if (dependents && !(style & kFMLayoutRecordStyle)) {
    layoutDetails(run, link, &at, &start, m.gaps, style, list);
  } else if (withDetails && (style & kFMLayoutFieldsFirst)) {
    LongPoint next = start;
    if (entry) rc = layoutFieldsOfLink(run, entry, &at, start, m.gaps, style, &next);
    if (!rc) {
      // The fields may have run on to added pages, so the details continue on the last page, which
      // is asked for with the number 0x7FFF.
      if (isPage(c)) at = FormPageNth(d, 0x7FFF);
      layoutDetails(run, link, &at, &next, m.gaps, style, list);
    }
  } else if (withDetails) {
    LongPoint next = start;
    layoutDetails(run, link, &at, &next, m.gaps, style, list);
    if (isPage(c)) at = FormPageNth(d, 0x7FFF);
    if (entry) rc = layoutFieldsOfLink(run, entry, &at, next, m.gaps, style, nullptr);
  } else if (entry) {
    rc = layoutFieldsOfLink(run, entry, &at, start, m.gaps, style, nullptr);
  }
  if (!rc && c->cls->key == kFMTypeRecord) {
    nameAfterLink(FRrepeatingContainer(c), link);
    // The next container's first field is not to be chained to the last one inside this Record.
    run.lastPlaced = nullptr;
  } else if (!rc && c->cls->key == kMultirecordType) {
    nameAfterLink(c, link);
    run.lastPlaced = nullptr;
  }
  FMcloseErrors(d);
  return rc;
}
}  // namespace lrdefault
}  // namespace layoutrt

int FMlayoutRecord(TableLink* link, UIObject* container, std::uint32_t style, const FMlinkBindingList* list) {
  if (!container) return link ? kRCCannotAccess : kNoLink;
  return layoutRecord(link, container, style, list, false);
}

FormMultiRecord* FormMultiRecCreate(UIObject* container, std::uint32_t style, std::int32_t x, std::int32_t y,
                                    std::int32_t height, std::int32_t width, std::int32_t gapX, std::int32_t gapY) {
  UIManager* d = documentOf(container);
  UIObject* o = d ? FMcreateObjectOfClass(d, FMclassByName("Multirecord")) : nullptr;
  if (!o) return nullptr;
  auto* m = static_cast<FormMultiRecord*>(o);
  m->layout = kMRByRows;
  m->columns = (style & kFMLayoutTwoAcross) ? 2 : 1;
  m->rows = (style & kFMLayoutTwoDown) ? 2 : 1;
  m->xSeparation = gapX;
  m->ySeparation = gapY;
  if (UICinsertChild(container, o, 1, nullptr, 0) != 0) {
    UIOdestroy(o);
    return nullptr;
  }
  setBounds(o, {x, y, x + std::max<std::int32_t>(width - gapX, 1), y + std::max<std::int32_t>(height - gapY, 1)});
  // A multi-record without a master Record is handed back as it is, so callers test for null and
  // for the master, and discard what they cannot use.
  if (!m->master) return m;
  if (!(FMrecord(d)->documentFlags & kFMDocDesign)) FormMultiRecRebuild(m);
  return m;
}

// Shrinks the Record to its contents with up to 100 twips to spare, spends the space won on more
// columns or rows if the style allows, and sizes the whole around them. Returns the bottom edge.
std::int32_t FMfitMultiRec(FormMultiRecord* m, std::uint32_t style, std::int32_t heightLimit) {
  FormRecord* r = m->master;
  if (!r) return m->top + m->height;
  std::int32_t usedW = 0, usedH = 0;
  for (UIObject* o = r->first; o; o = o->next) {
    usedW = std::max(usedW, o->left + o->width);
    usedH = std::max(usedH, o->top + o->height);
  }
  const std::int32_t columns = m->columns, rows = m->rows;
  std::int32_t w = r->width, h = r->height;
  if (w > usedW) {
    w = usedW + std::min(w - usedW, 100);
    // Two columns each give up the difference, hence the factor 2. A Record 4000 wide using 1000
    // shrinks to 1100 and frees 5800; that holds a third column, and the rest, (5800 - 1100) / 4 =
    // 1175, is held to a separation of 200.
    const std::int32_t freed = 2 * (r->width - w);
    if ((style & kFMLayoutTwoAcross) && freed >= w) {
      ++m->columns;
      m->xSeparation = std::min((freed - w) / (m->columns + 1), 200);
    }
  }
  if (h > usedH) {
    h = usedH + std::min(h - usedH, 100);
    if (style & kFMLayoutTwoDown) {
      // What remains under two rows. With a limit of 9000, a top of 50, rows of 1500 and a
      // separation of 50 it is 5850; that would hold 3 more, of which 2 are taken, and the
      // separation becomes 200.
      const std::int32_t below = heightLimit - r->top - 2 * (h + m->ySeparation);
      const std::int32_t more = h > 0 && below > 0 ? std::min(below / h, 2) : 0;
      if (more > 0) {
        m->rows += more;
        m->ySeparation = std::min((below - more * h) / (m->rows + 1), 200);
      }
    }
  }
  const LongRect rr{r->left, r->top, r->left + w, r->top + h};
  UIop<UICsetChildBoundsOp>(m, kSlotSetChildBounds)(m, r, &rr);
  // The copies are rebuilt just when their number has changed, after the master has its final
  // size.
  if (m->columns != columns || m->rows != rows) FormMultiRecRebuild(m);
  const std::int32_t width = m->columns * (w + m->xSeparation) + m->xSeparation;
  const std::int32_t height = m->rows * (h + m->ySeparation) + m->ySeparation;
  setBounds(m, {m->left, m->top, m->left + width, m->top + height});
  return m->top + m->height;
}

void FMbuildDefaultLayout(TableLink* master, UIObject* container, std::uint32_t style, const FMlinkBindingList* list) {
  if ((style & kFMLayoutBlank) || !list || !list->count || !container) return;
  UIManager* d = documentOf(container);
  FormMgr* f = FMrecord(d);
  if (!f) return;
  RunScope scope(d);
  Run& run = *gRun;
  // Starts a fresh tab chain even when an outer run of the same document was joined.
  run.firstPlaced = run.lastPlaced = nullptr;
  const LongRect area = usableArea(container);
  // Dependents mean nothing without details, so the flag is dropped before it can choose the
  // branch below.
  if (!(style & kFMLayoutDetails)) style &= ~kFMLayoutDependents;
  std::uint32_t count = 1;
  UIObject* shown = container;
  if (style & kFMLayoutDependents) {
    layoutRecord(master, container, style, list, true);
    shown = nullptr;
  } else if (style & kFMLayoutRecordStyle) {
    FMlayoutRecord(master, container, style, list);
  } else if (style & kFMLayoutMasterFrame) {
    const FMlinkBindings* e = entryOf(list, master);
    if (e && e->count) {
      const std::int32_t uw = area.right - area.left, uh = area.bottom - area.top;
      const std::int32_t x = area.left > std::min(uw / 64, 100) ? area.left : std::min(uw / 64, 100);
      const std::int32_t y = area.top > std::min(uh / 64, 100) ? area.top : std::min(uh / 64, 100);
      if (FormTable* t = makeFrame(container, e, {x, y}, area.bottom - y - 1)) {
        fitFrameWidth(t, area.right - x - 2);
        const std::int32_t q = t->rowRecord->height + kTFGap;
        const std::int32_t rows = std::clamp<std::int32_t>(kInch * 3 / std::max<std::int32_t>(q, 1), 2, 10);
        LongRect r = boundsOf(t);
        r.bottom = r.top + std::min(t->height, rows * q);
        setBounds(t, r);
        t->layoutFlags |= kFOFitHeight;
        lastTabIntoFrame(run, t);
        // In the branch for a frame, the record count told in run mode is 0 and goes with the
        // row's Record; a multi-record tells columns times rows, or 0 when it fits itself to its
        // width or height.
        count = 0;
        shown = t->rowRecord;
      }
    }
  } else {
    FormMultiRecord* m = FormMultiRecCreate(container, style, area.left, area.top, area.bottom - area.top,
                                            area.right - area.left, (area.right - area.left) / 256,
                                            (area.bottom - area.top) / 256);
    if (!m || !m->master) {
      if (m) discard(m);
      FMerror(d, nullptr, kFMOutOfMemory, 1);
    } else {
      m->master->link = master;
      FMlayoutRecord(master, m->master, style, list);
      if (!m->master->first) {
        discard(m);
      } else {
        FMfitMultiRec(m, style, area.bottom - area.top);
        count = (m->layoutFlags & (kFOFitWidth | kFOFitHeight)) ? 0 : std::uint32_t(m->columns * m->rows);
        shown = m->master;
      }
    }
  }
  if (running(f) && shown) rcTellRecordCount(container, count, shown);
  // The tab order closes into a ring.
  if (run.firstPlaced && run.lastPlaced) {
    // Both ends are needed: after a layout that ended in a frame or a Record, lastPlaced is null
    // and the chain is left open.
    run.lastPlaced->nextTab = run.firstPlaced;
    run.firstPlaced->prevTab = run.lastPlaced;
  }
  // A page the layout added but did not use goes.
  if (!running(f)) {
    UIObject* last = FormPageNth(d, 0x7FFF);
    // The first page stays even when it is empty; only a later, empty last page is removed, and
    // not in run mode.
    if (last && FormPageByObject(d, last) > 1 && !hasObjects(last)) discard(last);
  }
  FOnotice n{};
  n.code = 11;
  n.link = master;
  FMnotify(d, &n);
}
