// Selection of placed objects in design mode (the current selection, the nibs, the hit part
// under the mouse) and their moving, resizing and embedding by a hit part.
#pragma once
#include "layoutrt/layoutrt.h"
#include "layoutrt/shapes.h"

// Mode bit 0x1 selected, 0x2 the second selection bit; 0.
LRTAPI int FOBSelect(UIObject* o, int mode);
// The select operation with the mode on every selected object inside the container.
LRTAPI void FOBselectAll(UIObject* container, int mode, int toggle);
LRTAPI void FOBmarkSelectedAncestors(UIObject* o, int on);
// The desktop's tear-off property palette (the text formatting toolbar, once it has been shown)
// follows an object: mode bit 0x1 clear, the object was deselected and the palette lets go of
// it; set, the palette takes the object and each of its properties that a palette shows (those
// of the menus, and in run mode those of run mode, walked through compound properties), then
// refreshes. The first non-zero answer of the walk, or 0.
LRTAPI int FOBrefreshTearOff(UIObject* object, std::uint32_t value, int mode);
// The object at a point of the document window (twips) and its hit part (1 the body, 2-9 the
// nibs from top-left clockwise).
LRTAPI UIObject* FOBchildAtPoint(UIObject* o, LongPoint point, int* part);
LRTAPI int FOBsetCursor(UIObject* o, int part);
// Inverts the eight nibs of the object on its form's device context.
LRTAPI void FOBdrawNibs(UIObject* o);

// The edge offsets (left, top, right, bottom) of a move (kind 1) or a nib drag (2-9), snapped
// to the grid while SnapToGrid is on.
LRTAPI void FOBsnapToGrid(UIObject* o, int kind, const LongPoint* offset, std::int32_t edges[4]);
// The new rectangle of a move or nib drag: the mask of the edges that changed (0x1 left, 0x2
// right, 0x4 top, 0x8 bottom); the offset becomes the effective one.
LRTAPI int FOBnewBounds(UIObject* o, int kind, LongPoint* offset, LongRect* out);
// Which edges moved from `before` to `after` (0x1 left, 0x2 right, 0x4 top, 0x8 bottom), and the
// offset of the moved ones (the left or top edge when it moved, else the right or bottom).
LRTAPI int FOBboundsChange(const LongRect& before, const LongRect& after, LongPoint* offset);
// Moves or resizes the object by a hit part as a drag in design mode does, then embeds it in
// the innermost container that takes it: 0.
LRTAPI int FOBdragBy(UIObject* o, int kind, LongPoint offset);
LRTAPI int FOBcanEmbedAt(UIObject* child, const LongRect* r);
// Whether the object may lie at that vertical offset inside the container of a report: a page
// break where it crosses no object, any other object where it spans no page break. 1 or 0;
// always 1 in a form.
LRTAPI int FOBpageBreakFits(UIObject* object, UIObject* container, std::int32_t offset);
LRTAPI void FOBcomputeExtent(UIObject* o);
LRTAPI UIObject* FOBchildInRect(UIObject* o, const LongRect* r);
LRTAPI int FOBchildrenUnion(UIObject* o, const LongRect* r, LongRect* out);
LRTAPI int FOBcountChildrenInRect(UIObject* o, const LongRect* r);
LRTAPI int FOBobjectIndex(UIObject* container, UIObject* o);
LRTAPI UIObject* FOBobjectAt(UIObject* container, int position);

// The default size of a new field (twips): characters by its kind (a plain field 8), at the
// font's average width and height on the design's device.
LRTAPI LongPoint FMestimateFieldSize(UIManager* document, int fontId, int characters);
