// The List in a running form: choosing items with keys and the mouse, type-ahead, opening and
// closing the drop-down, keeping the list and its Field in step, the List and DataSource
// properties, and the List's built-in event handlers.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <unordered_map>

#include "coresvc/appinfo.h"
#include "coresvc/tablelink.h"
#include "kelrun/ui/events.h"
#include "layoutrt/data.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/runcodes.h"
#include "runcalls.h"
#include "objsvc/methods.h"
#include "objsvc/props.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrlistsel {
constexpr int kActEditCommitField = 2574, kActEditDropDownList = 2585, kActDataEndEdit = 3079,
              kActDataPostRecord = 3094;
// listPutProperty refuses the selectable property when the displayType hook gives this answer.
constexpr int kFieldCombo = 1;

FormList* asList(UIObject* o) { return static_cast<FormList*>(o); }
bool isList(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeList; }
// A list hangs on its field through owner. The result can be null, so callers test it before use.
UIObject* fieldOf(UIObject* o) { return static_cast<FormObj*>(o)->owner; }
// The hook record itself may be missing, and so may each entry in it. Callers test both before a
// call, and a missing hook usually means that the step is skipped.
const FMfieldPartHooks* hooks() { return FMfieldPartHooksOf(); }
bool dropDown(const FormList* l) { return l->listKind == kLstDropDown; }
// A list that is not a drop-down never counts as open, whatever kLstOpen says.
bool isOpen(const FormList* l) { return dropDown(l) && (l->listFlags & kLstOpen); }
// The open drop-down of each document, set when it opens and cleared when it closes or goes.
std::unordered_map<const UIManager*, UIObject*>& openDropDowns() {
  static std::unordered_map<const UIManager*, UIObject*> open;
  return open;
}
// Zero means that editing may go on; other results are codes that callers return or put in the
// event. With no field or no hook the answer is also zero. mouseUp is the one caller here that
// passes 1 for report.
int canEdit(UIObject* field, int report) {
  return field && hooks() && hooks()->canEdit ? hooks()->canEdit(field, report) : 0;
}
void openEditor(UIObject* field) {
  if (field && hooks() && hooks()->openEditor) hooks()->openEditor(field);
}
void redraw(UIObject* o) {
  if (UIManager* m = UIOmanager(o); m && m->window) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
}
// Here i counts from zero, unlike items.current. The buffer must hold 256 characters, and an index
// past the end leaves it an empty string.
void itemText(FormList* l, std::uint32_t i, char* text) {
  text[0] = 0;
  if (i < l->items.count) PRgetValueAsText(&l->items.items[i], text, 256);
}
// The value of the List into the field's Value, with the field told it comes from its part.
int writeField(UIObject* o) {
  UIObject* field = fieldOf(o);
  if (!field || !hooks() || !hooks()->setValue) return 0;
  ValueProp v = asList(o)->items.currentCopy;
  // The copy still points at storage held by the list, so the ownership flag is dropped: whoever
  // gets v must not free it.
  v.flags &= ~kVPOwns;
  return hooks()->setValue(field, &v);
}
// Puts the text of the current value in the field's editor only. The field's Value does not change
// until writeField or FormListCommit runs.
void FormListCopyToEditor(UIObject* o) {
  UIObject* field = fieldOf(o);
  if (!field || !hooks() || !hooks()->editorText) return;
  char text[256] = {};
  PRgetValueAsText(&asList(o)->items.currentCopy, text, sizeof text);
  hooks()->editorText(field, text);
}
// Gives the focus back to the field of a drop-down; the move serial goes up, so a move that was
// under way sees that it was overtaken and no earlier serial comes back.
int returnFocus(UIObject* o) {
  UIManager* m = UIOmanager(o);
  FormMgr* f = FMrecord(m);
  UIObject* field = fieldOf(o);
  if (!f || !field) return 0;
  ++f->run.moveSerial;
  return FMrunCalls().moveTo(m, field, 1);
}
// Turns a y position in the list into an item number counted from 1. Zero means that there are no
// items or that their height is not known yet, which also avoids a division by zero.
std::uint32_t itemUnder(UIObject* o, std::int32_t y) {
  FormList* l = asList(o);
  if (l->itemHeight <= 0 || !l->items.count) return 0;
  LongRect inner{0, 0, o->width, o->height};
  UIop<UICinnerRectOp>(o, kSlotInnerRect)(o, &inner);
  // With y 25, scrollY 40, a top edge of 2 and items 16 high, 63 / 16 gives 3, so the point is on
  // item 4.
  const std::int32_t i = (y + l->scrollY - inner.top) / l->itemHeight + 1;
  // Points above the first item or below the last one give that item, so a drag past the edge
  // still has a target.
  return std::uint32_t(std::clamp<std::int32_t>(i, 1, std::int32_t(l->items.count)));
}

// After a set of the List property or a component: measure again and lay out.
void followUp(UIObject* o, std::uint32_t code, std::uint32_t oldCount) {
  FormList* l = asList(o);
  switch (code) {
    case PRcomponentCode(kPRidList, kPRidValue):
      // A list already measured only has to fit the one new text; otherwise all of it is measured.
      if (l->measuredWidth)
        FormListFitText(o, nullptr, &l->items.currentCopy);
      else
        FormListMeasure(o, nullptr);
      break;
    case PRcomponentCode(kPRidList, kPRidSelection):
      FormListScrollIntoView(o, l->items.current, 0, 0);
      if (l->items.count > oldCount) FormListMeasure(o, nullptr);
      break;
    case PRcomponentCode(kPRidList, kPRidCount):
      // An emptied list must not keep the width or scroll position of the items it had.
      if (l->items.count == 0) {
        l->measuredWidth = 0;
        l->scrollY = 0;
      }
      FormListMeasure(o, nullptr);
      break;
    default:
      FormListMeasure(o, nullptr);
      // This is the case of a whole new list. If the scroll bars change, the old offsets no longer
      // apply, so the list goes back to its origin and is laid out again.
      if (FormListUpdateScrollBars(o)) {
        l->scrollX = l->scrollY = 0;
        if (UIObject* field = fieldOf(o)) FormListLayout(o, field);
      }
      break;
  }
  // The remembered item number may now name a different item or none. Zero means that nothing is
  // remembered.
  l->restoreIndex = 0;
}
int setCount(FormList* l, std::uint32_t count) {
  if (count > std::uint32_t(kLstMaxItems)) return kPRIllegalValue;
  if (count < l->items.count) {
    // Only the dropped values are freed. The array keeps its size unless the count falls to zero.
    for (std::uint32_t i = count; i < l->items.count; ++i) FreeValueProp(&l->items.items[i]);
  } else if (count > l->items.count) {
    auto* grown = static_cast<ValueProp*>(std::realloc(l->items.items, count * sizeof(ValueProp)));
    // When realloc fails the old array is still valid, and neither the count nor the pointer has
    // been touched, so the list stays as it was.
    if (!grown) return kFMOutOfMemory;
    for (std::uint32_t i = l->items.count; i < count; ++i) {
      // The memory that realloc adds is not initialised, so each new slot is set up before
      // anything reads or frees it. New items are blank text.
      NewValueProp(&grown[i]);
      grown[i].type = kVTText;
      grown[i].flags = kVPBlank;
    }
    l->items.items = grown;
  }
  l->items.count = count;
  if (!count) {
    std::free(l->items.items);
    l->items.items = nullptr;
  }
  // A selection past the new end is cleared, not moved to the last item: cutting 5 items to 3
  // drops selection 4 but keeps selection 2. The caller then refreshes currentCopy.
  if (l->items.current > count) l->items.current = 0;
  return 0;
}
// A shallow clone's items are the original's: a change makes them its own first.
int ownItems(FormList* l) {
  // A list with its own items has nothing to do here, so this can run before every change.
  if (!(l->objectFlags & kFOSharesValues)) return 0;
  PRlistValue mine{};
  // The clone is made before anything is replaced, so a failure leaves the list sharing as before.
  if (int rc = PRcloneListProp(&mine, &l->items)) return rc;
  // The old pointer is overwritten without being freed, because those items belong to the
  // original.
  l->items = mine;
  ValueProp stored;
  NewValueProp(&stored);
  PRcloneValueProp(&stored, &l->stored);
  l->stored = stored;
  // With the flag cleared, later changes work on these items directly and do not clone again.
  l->objectFlags &= ~kFOSharesValues;
  return 0;
}
}  // namespace lrlistsel

int listPutProperty(UIObject* o, std::uint32_t code, void* value) {
  FormList* l = lrlistsel::asList(o);
  // A component code carries the outer property in its high 16 bits and the component's own id in
  // the low 16. A plain property has zero in the high half.
  const std::uint32_t id = code & 0xFFFF, outer = code >> 16;
  const std::uint16_t refused[] = {55, 56, 97, 127, 129, 130, 139, 141, 144, 181, 187};
  if ((outer == 9 && id != kPRidSelectable) || (code <= 0xFFFF && refusedId(code, refused, 11)))
    return kPRNotValid;
  if (id == kPRidSelectable) {
    UIObject* field = lrlistsel::fieldOf(o);
    const int type =
        field && lrlistsel::hooks() && lrlistsel::hooks()->displayType ? lrlistsel::hooks()->displayType(field) : 0;
    // The selectable property is reached through the field, so it is refused when there is no
    // field or when the field is of the combo kind.
    if (!field || type == lrlistsel::kFieldCombo) return kPRCannotAccess;
  }
  // FormListFillFromSource calls back into this function with kPRidList, so notifications and the
  // new layout come from that inner call; only the redraw is left to do.
  if (code == kPRidDataSource) {
    const int rc = FormListFillFromSource(o, static_cast<const char*>(value));
    if (!rc) lrlistsel::redraw(o);
    return rc;
  }
  if (code != kPRidList && code != PRcomponentCode(kPRidList, kPRidCount) &&
      code != PRcomponentCode(kPRidList, kPRidSelection) && code != PRcomponentCode(kPRidList, kPRidValue))
    return baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  // This has to come before the branches below, which free or overwrite items that might still
  // belong to another list.
  if (int rc = lrlistsel::ownItems(l)) return rc;
  // The old numbers are kept to tell afterwards whether the set changed a component that the
  // caller did not name.
  const std::uint32_t oldCount = l->items.count, oldSelection = l->items.current;
  int rc = 0;
  if (code == kPRidList) {
    // The new list is cloned before the old one is freed, so a failed clone leaves the old items
    // in place.
    PRlistValue copy{};
    rc = PRcloneListProp(&copy, static_cast<const PRlistValue*>(value));
    if (!rc) {
      PRfreeListProp(&l->items);
      l->items = copy;
    }
  } else if (code == PRcomponentCode(kPRidList, kPRidCount)) {
    rc = lrlistsel::setCount(l, *static_cast<const std::uint16_t*>(value));
  } else if (code == PRcomponentCode(kPRidList, kPRidSelection)) {
    const std::uint32_t s = *static_cast<const std::uint16_t*>(value);
    // Zero is accepted and means no selection; a number past the last item is refused before
    // anything changes.
    if (s > l->items.count) return kPRIllegalValue;
    l->items.current = s;
  } else {
    // The value of the selected item.
    if (!l->items.current || l->items.current > l->items.count) return kPRIllegalValue;
    ValueProp* item = &l->items.items[l->items.current - 1];
    // Cloning into a separate value first keeps the old item if the clone fails, and also works
    // when value points at that same item.
    ValueProp fresh;
    NewValueProp(&fresh);
    rc = PRcloneValueProp(&fresh, static_cast<ValueProp*>(value));
    if (!rc) {
      FreeValueProp(item);
      *item = fresh;
    }
  }
  if (rc) return rc;
  // The current value follows the selection.
  if (l->items.current && l->items.current <= l->items.count) {
    // currentCopy shares its storage with the selected item. It is taken again after each change,
    // since the item may have been freed or moved, and it gives up ownership so that the storage
    // is not freed twice.
    l->items.currentCopy = l->items.items[l->items.current - 1];
    l->items.currentCopy.flags &= ~kVPOwns;
  } else {
    // With no valid selection the current value is blank text, and not a leftover pointer into the
    // items.
    l->items.current = 0;
    NewValueProp(&l->items.currentCopy);
    l->items.currentCopy.type = kVTText;
    l->items.currentCopy.flags = kVPBlank;
  }
  // The other components that the set changed are reported.
  if (code != PRcomponentCode(kPRidList, kPRidCount) && l->items.count != oldCount)
    FOBnotify(l, 11, kFMTypeList, PRcomponentCode(kPRidList, kPRidCount));
  // Cutting a list of 5 to 2 while item 4 is selected clears the selection, so a set of the count
  // also reports the selection here.
  if (code != PRcomponentCode(kPRidList, kPRidSelection) && l->items.current != oldSelection)
    FOBnotify(l, 11, kFMTypeList, PRcomponentCode(kPRidList, kPRidSelection));
  lrlistsel::followUp(o, code, oldCount);
  return 0;
}

int listGetProperty(UIObject* o, std::uint32_t code, void* value) {
  FormList* l = lrlistsel::asList(o);
  const std::uint16_t refused[] = {55, 56, 97, 127, 129, 130, 139, 141, 144, 181, 187};
  if (code <= 0xFFFF && refusedId(code, refused, 11)) return kPRNotValid;
  switch (code) {
    // The reference is not kept after the list is filled, so the property reads back as an empty
    // string.
    case kPRidDataSource: static_cast<char*>(value)[0] = 0; return 0;
    // The caller gets a clone of its own, which it has to free.
    case kPRidList: return PRcloneListProp(static_cast<PRlistValue*>(value), &l->items);
    case PRcomponentCode(kPRidList, kPRidCount):
      *static_cast<std::uint16_t*>(value) = std::uint16_t(l->items.count);
      return 0;
    case PRcomponentCode(kPRidList, kPRidSelection):
      *static_cast<std::uint16_t*>(value) = std::uint16_t(l->items.current);
      return 0;
    case PRcomponentCode(kPRidList, kPRidValue): {
      auto* v = static_cast<ValueProp*>(value);
      NewValueProp(v);
      // This too is a clone for the caller, taken from currentCopy, so it is blank when nothing is
      // selected.
      return PRcloneValueProp(v, &l->items.currentCopy);
    }
    default: return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
  }
}
}  // namespace layoutrt

using namespace layoutrt;

// Makes the item with this number, counted from 1, the current one; zero clears the selection and
// a number past the end changes nothing. It neither scrolls nor draws, so callers with a visible
// list do that themselves. With commit set, the field is also told that it has a new value.
void FormListSetSelection(UIObject* o, std::uint32_t index, int commit) {
  FormList* l = lrlistsel::asList(o);
  if (index > l->items.count) return;
  l->items.current = index;
  if (index) {
    l->items.currentCopy = l->items.items[index - 1];
    l->items.currentCopy.flags &= ~kVPOwns;
  } else {
    NewValueProp(&l->items.currentCopy);
    l->items.currentCopy.type = kVTText;
    l->items.currentCopy.flags = kVPBlank;
  }
  UIObject* field = lrlistsel::fieldOf(o);
  UIManager* m = UIOmanager(o);
  // A document shown by a printer manager gets its selection without the field being marked as
  // modified.
  if (commit && field && !(m && (m->managerFlags & kUIMgrPrinter))) {
    l->partState |= kFPModified;
    if (lrlistsel::hooks() && lrlistsel::hooks()->setModified) lrlistsel::hooks()->setModified(field, 1);
    if (lrlistsel::hooks() && lrlistsel::hooks()->newValue) lrlistsel::hooks()->newValue(field);
  }
}

int FormListChoose(UIObject* o, std::uint32_t index) {
  FormList* l = lrlistsel::asList(o);
  // Choosing the item already selected stops here, before the editor is opened or the field is
  // marked.
  if (index == l->items.current) return 0;
  UIObject* field = lrlistsel::fieldOf(o);
  // The editor is opened before the field is asked whether it may be edited. A refusal returns
  // with the selection unchanged.
  lrlistsel::openEditor(field);
  if (int rc = lrlistsel::canEdit(field, 0)) return rc;
  l->partState |= kFPEditing;
  // A closed drop-down shows no items, so there is nothing to scroll or draw. The drawing call is
  // made while items.current still names the old item.
  if (!lrlistsel::dropDown(l) || lrlistsel::isOpen(l)) {
    FormListScrollIntoView(o, index, 1, 1);
    FormListDrawSelection(o, index, 1);
  }
  // A drop-down selects without commit and then writes text and value to the field at once. Other
  // lists go on to commit below, which marks the field modified and leaves the writing to
  // FormListCommit.
  if (lrlistsel::dropDown(l)) {
    FormListSetSelection(o, index, 0);
    lrlistsel::FormListCopyToEditor(o);
    return lrlistsel::writeField(o);
  }
  FormListSetSelection(o, index, 1);
  l->restoreIndex = 0;
  return 0;
}

// Follows the mouse during a press or drag. Without commit the selection only moves; mouseUp
// passes commit to tell the field.
void FormListTrackPoint(UIObject* o, std::int32_t y, int commit) {
  FormList* l = lrlistsel::asList(o);
  // When no tracking is under way the y position is ignored and the current item is used.
  const std::uint32_t index = (l->listFlags & kLstTracking) ? lrlistsel::itemUnder(o, y) : l->items.current;
  if (!l->items.count || !index) return;
  const bool inside = !(l->listFlags & kLstOutside);
  if (!commit && index == l->items.current) {
    // A press on the item already selected is remembered too, which lets mouseUp see that nothing
    // changed.
    if (inside && !l->restoreIndex) l->restoreIndex = std::uint16_t(index);
    return;
  }
  const int scrolled = FormListScrollIntoView(o, index, 1, 1);
  // The selection is drawn separately only if the list did not scroll.
  if (!scrolled && inside) FormListDrawSelection(o, index, 1);
  // With the pointer outside, the list may scroll but the selection stays as it is.
  if (!inside) return;
  // Only the first item of a drag is stored: going from 3 to 5 and on to 6 keeps 3, so that
  // selection can be restored.
  if (!l->restoreIndex) l->restoreIndex = std::uint16_t(l->items.current ? l->items.current : index);
  FormListSetSelection(o, index, commit);
}

// Finds the first item that begins with the text, ignoring case, so "par" finds "Paris". The
// result counts from 1, and zero means not found.
std::uint32_t FormListFindText(UIObject* o, const char* text, int length) {
  FormList* l = lrlistsel::asList(o);
  if (!text || !l->items.count) return 0;
  // Item texts are cut to a buffer of 256 with its end mark, so no more than 255 characters are
  // compared. A length of zero matches the first item tried.
  const std::size_t n = std::size_t(std::clamp(length, 0, 255));
  auto matches = [&](std::uint32_t i) {
    char item[256];
    lrlistsel::itemText(l, i, item);
    return strncasecmp(item, text, n) == 0;
  };
  // The search starts at the selected item itself and then wraps round. With 5 items and item 4
  // selected, it tries 4 and 5, then 1 to 4.
  const std::uint32_t from = l->items.current ? l->items.current - 1 : 0;
  for (std::uint32_t i = from; i < l->items.count; ++i)
    if (matches(i)) return i + 1;
  for (std::uint32_t i = 0; i <= from && i < l->items.count; ++i)
    if (matches(i)) return i + 1;
  return 0;
}

std::uint32_t FormListFindFirstChar(UIObject* o, int character) {
  FormList* l = lrlistsel::asList(o);
  // The character is reduced to one byte, because tolower is only defined for unsigned char values
  // and EOF.
  const int wanted = std::tolower(character & 0xFF);
  auto matches = [&](std::uint32_t i) {
    char item[256];
    lrlistsel::itemText(l, i, item);
    return std::tolower(static_cast<unsigned char>(item[0])) == wanted;
  };
  // The selection counts from 1 and i from zero, so this starts just after the selected item.
  // Pressing the same key again therefore moves on to the next match.
  for (std::uint32_t i = l->items.current; i < l->items.count; ++i)
    if (matches(i)) return i + 1;
  // The wrapped part stops before the selected item: with item 4 selected it tries 1 to 3. If only
  // the selected item matches, the result is zero and the caller leaves the selection alone.
  if (l->items.current)
    for (std::uint32_t i = 0; i + 1 < l->items.current; ++i)
      if (matches(i)) return i + 1;
  return 0;
}

int FormListSyncToField(UIObject* o) {
  FormList* l = lrlistsel::asList(o);
  UIObject* field = lrlistsel::fieldOf(o);
  if (!field || !lrlistsel::hooks() || !lrlistsel::hooks()->getValueAsText) return 0;
  char text[256] = {};
  const int rc = lrlistsel::hooks()->getValueAsText(field, text, sizeof text);
  // Results above 1 go back to the caller as errors. A result of 1 is treated like an empty text,
  // and the selection stays.
  if (rc > 1) return rc;
  if (rc == 1 || !text[0]) return 0;
  const std::uint32_t index = FormListFindText(o, text, int(std::strlen(text)));
  if (!index) return 0;
  // No commit here: the value came from the field, so taking it over must not mark the field as
  // modified.
  FormListSetSelection(o, index, 0);
  if (lrlistsel::isOpen(l)) {
    FormListScrollIntoView(o, index, 1, 1);
    FormListDrawSelection(o, index, 1);
  }
  return 0;
}

UIObject* FMopenDropDown(UIManager* document) {
  auto it = lrlistsel::openDropDowns().find(document);
  if (it == lrlistsel::openDropDowns().end()) return nullptr;
  // The map entry alone is not enough; the object must still be a list that is open, or the answer
  // is null.
  return lrlistsel::isList(it->second) && lrlistsel::isOpen(lrlistsel::asList(it->second)) ? it->second : nullptr;
}

// Looks for the list itself and not for its document, so it works without asking the list for its
// manager. It must run before the list is freed, or the map would keep a dangling pointer.
void FMforgetDropDown(UIObject* list) {
  for (auto it = lrlistsel::openDropDowns().begin(); it != lrlistsel::openDropDowns().end(); ++it)
    if (it->second == list) {
      // Erasing ends the life of the iterator, so the loop must not go on after this.
      lrlistsel::openDropDowns().erase(it);
      return;
    }
}

void FormListOpenDropDown(UIObject* o) {
  FormList* l = lrlistsel::asList(o);
  UIObject* field = lrlistsel::fieldOf(o);
  if (UIManager* m = UIOmanager(o)) lrlistsel::openDropDowns()[m] = o;
  l->listFlags |= kLstOpen;
  // Turns on scrolling and bars for the open list and marks no bar as shown yet. FormListCollapse
  // turns the scrolling and bar flags off again.
  l->scrollFlags = (l->scrollFlags | (kUICScrollsH | kUICScrollsV | kUICBarH | kUICBarV)) &
                   ~(kUICBarShownH | kUICBarShownV | kUICExtentIsInner | kUICExtentFromChildren);
  FormListLayout(o, field);
  l->scrollX = l->scrollY = 0;
  lrlistsel::openEditor(field);
  if (field && lrlistsel::hooks() && lrlistsel::hooks()->setFieldView) lrlistsel::hooks()->setFieldView(field, 0);
  // The first item is selected when the field gives no text. When it gives a text that no item
  // begins with, FormListFindText returns zero and nothing is selected.
  std::uint32_t select = 1;
  if (field && lrlistsel::hooks() && lrlistsel::hooks()->getValueAsText) {
    char text[256] = {};
    const int rc = lrlistsel::hooks()->getValueAsText(field, text, sizeof text);
    if (rc == 0 && text[0]) select = FormListFindText(o, text, int(std::strlen(text)));
  }
  // In an empty list the default of 1 is past the end and becomes no selection.
  if (select > l->items.count) select = 0;
  FormListSetSelection(o, select, 0);
  // Scrolling aims four items past the selection so that the items after it show as well: with 20
  // items and item 7 selected, item 11 is brought into view, which makes five rows from 7 to 11.
  FormListScrollIntoView(o, std::min(l->items.count, select + 4), 0, 0);
  lrlistsel::redraw(o);
  if (field) lrlistsel::redraw(field);
}

void FormListCollapse(UIObject* o) {
  FormList* l = lrlistsel::asList(o);
  // The area the open list covered, below its field too.
  if (UIManager* m = UIOmanager(o); m && m->window) {
    LongRect covered{};
    GlobalObjectBounds(o, &covered);
    UIop<UIMinvalidateRectOp>(m, kSlotInvalidateRect)(m, nullptr, &covered, 1);
  }
  // The flag is cleared only after the covered area has been read and invalidated, since the
  // layout below changes the bounds of the list.
  l->listFlags &= ~kLstOpen;
  FMforgetDropDown(o);
  l->scrollFlags = (l->scrollFlags & ~(kUICScrollsH | kUICScrollsV | kUICBarH | kUICBarV)) |
                   (kUICExtentIsInner | kUICExtentFromChildren);
  FormListLayout(o, lrlistsel::fieldOf(o));
  l->scrollX = l->scrollY = 0;
}

// May be called on a list that is already closed: the mouse flags are still cleared and the field
// still gets its view back.
void FormListEndDropDown(UIObject* o) {
  FormList* l = lrlistsel::asList(o);
  if (lrlistsel::isOpen(l)) FormListCollapse(o);
  l->listFlags &= ~(kLstTracking | kLstPressOnButton);
  UIObject* field = lrlistsel::fieldOf(o);
  if (field && lrlistsel::hooks() && lrlistsel::hooks()->setFieldView) lrlistsel::hooks()->setFieldView(field, 1);
}

void FormListCloseDropDown(UIObject* object, UIObject* source) {
  // The action sent below is a toggle that would open a closed list, so only an open one may get
  // that far.
  if (!lrlistsel::isList(object) || !lrlistsel::isOpen(lrlistsel::asList(object))) return;
  UIObject* field = lrlistsel::fieldOf(object);
  // A click in the field or in its own edit region leaves the list open. A null source always
  // closes it.
  if (source && (source == field || (source->container == field && source->cls->key == kFMTypeEditRegion))) return;
  FMrunCalls().doAction(UIOmanager(object), object, lrlistsel::kActEditDropDownList);
}

int FormListDropButtonHit(UIObject* field, std::int32_t x, std::int32_t y) {
  // The button is a strip of width kLstDropButton at the right end of the field. Coordinates are
  // those of the field, and points exactly on the edges do not count.
  return field && field->width - kLstDropButton < x && x < field->width && 0 < y && y < field->height;
}

// Sets up out anew without freeing what it held. The caller owns the result and frees it, as
// FormListCommit does.
int FormListValue(UIObject* field, ValueProp* out) {
  NewValueProp(out);
  UIObject* o = FFlistOf(field);
  FormList* l = o ? lrlistsel::asList(o) : nullptr;
  if (!l || !l->items.current) {
    // With no list or no selection, the result is a blank value of the field's own type, or text
    // if the hook is missing.
    out->type = lrlistsel::hooks() && lrlistsel::hooks()->valueType ? lrlistsel::hooks()->valueType(field) : kVTText;
    out->flags = kVPBlank;
    return 0;
  }
  return PRcloneValueProp(out, &l->items.currentCopy);
}

// The choice is written when the field is modified: by the list, or by a value given to the
// field while it is edited, which selects the entry only.
int FormListCommit(UIObject* field) {
  UIObject* o = FFlistOf(field);
  if (!o || !lrlistsel::hooks() || !lrlistsel::hooks()->setValue || !lrlistsel::hooks()->isModified ||
      !lrlistsel::hooks()->isModified(field))
    return 0;
  ValueProp v;
  if (int rc = FormListValue(field, &v)) return rc;
  const int rc = lrlistsel::hooks()->setValue(field, &v);
  FreeValueProp(&v);
  if (!rc) {
    // The modified marks go only after a successful write, so a failed one leaves the choice
    // pending.
    lrlistsel::asList(o)->partState &= ~kFPModified;
    if (lrlistsel::hooks()->setModified) lrlistsel::hooks()->setModified(field, 0);
  }
  return rc;
}

int FormListFillFromSource(UIObject* o, const char* reference) {
  FormList* l = lrlistsel::asList(o);
  // An empty reference empties the list through the normal property path, with its notifications
  // and layout.
  if (!reference || !reference[0]) {
    PRlistValue none{};
    return listPutProperty(o, kPRidList, &none);
  }
  char table[kFMRefTextMax + 1] = {}, field[kFMRefTextMax + 1] = {};
  int summary = 0;
  FMparseFieldRef(reference, table, field, &summary);
  if (summary) return kPRIllegalValue;
  UIManager* m = UIOmanager(o);
  // A table the document already has is used as it stands. Only when there is none is a temporary
  // link made, which this function also closes and frees.
  TableLink* link = m ? FMtableFromName(m, table, 0) : nullptr;
  TableLink* temporary = nullptr;
  if (!link) {
    auto* d = m ? static_cast<FormDocument*>(static_cast<UIObject*>(m)) : nullptr;
    VNMSession* session = d && d->session ? static_cast<VNMSession*>(d->session) : AppGetDefaultSession();
    temporary = FMcreateTableLink(session, table);
    if (!temporary) return kFMOutOfMemory;
    FLinitTableVtable(temporary);
    if (int rc = FMopenTable(temporary, 2)) {
      TLfreeTableLink(temporary);
      return rc;
    }
    link = temporary;
  }
  std::uint16_t number = 1;
  // A reference without a field name uses the first field. Field numbers count from 1, so zero
  // after the search means that the name was not found.
  if (field[0]) {
    number = 0;
    for (std::uint16_t i = 0; link->fieldDescs && i < link->cursorProps.fields; ++i)
      if (strcasecmp(link->fieldDescs[i].name, field) == 0) number = std::uint16_t(i + 1);
  }
  int rc = number ? 0 : kFDMInvalidField;
  PRlistValue filled{};
  if (!rc) {
    const FMfieldPartHooks* h = lrlistsel::hooks();
    UIObject* owner = lrlistsel::fieldOf(o);
    rc = FFfillListFromTable(link, number, &filled, owner && h && h->format ? h->format(owner) : 0);
  }
  // The temporary link is released whether or not the fill succeeded, before any error is
  // returned.
  if (temporary) {
    FMcloseTable(temporary);
    TLfreeTableLink(temporary);
  }
  if (rc) return rc;
  rc = listPutProperty(o, kPRidList, &filled);
  // The property set made its own clone, so this copy is freed here whatever the result was.
  PRfreeListProp(&filled);
  (void)l;
  return rc;
}

// ---------------------------------------------------------------------------------------------
// The built-in handlers.
namespace layoutrt::lrlistsel {
void actionHandler(UIObject* o, kelActionEvent* e) {
  FormList* l = lrlistsel::asList(o);
  UIObject* field = lrlistsel::fieldOf(o);
  const std::int32_t count = std::int32_t(l->items.count), s = std::int32_t(l->items.current);
  // A page is five rows in a drop-down and the visible rows elsewhere, with at least one.
  const std::int32_t rows = lrlistsel::dropDown(l) ? 5 : std::max(1, FormListVisibleRows(o));
  // Stays at -1 when no case sets a target; the event is then passed on below.
  std::int32_t to = -1;
  switch (e->actionId) {
    case kActMoveUp: to = s > 1 ? s - 1 : s; break;
    case kActMoveDown: to = s < count ? s + 1 : s; break;
    case kActMoveBeginLine:
      // A drop-down leaves this key to the default handling, as it does for the end of the line.
      if (lrlistsel::dropDown(l)) break;
      to = 1;
      break;
    case kActMoveEndLine:
      if (lrlistsel::dropDown(l)) break;
      to = count;
      break;
    // A page keeps one row of overlap: from item 10 with five rows, up goes to 6 and down to 14.
    case kActMoveScrollPageUp: to = std::max(1, s + 1 - rows); break;
    case kActMoveScrollPageDown: to = std::min(count, s + rows - 1); break;
    case lrlistsel::kActEditCommitField:
      dsvtPass(o, e);
      // The commit is passed on first, and the focus goes back to the field only if it succeeded.
      if (!e->errorCode && lrlistsel::isOpen(l)) lrlistsel::returnFocus(o);
      return;
    case kActEditUndoField:
      lrlistsel::openEditor(field);
      if (lrlistsel::dropDown(l)) lrlistsel::returnFocus(o);
      dsvtPass(o, e);
      return;
    case lrlistsel::kActEditDropDownList:
      lrlistsel::openEditor(field);
      if (!lrlistsel::dropDown(l)) return;
      if (!lrlistsel::isOpen(l)) {
        UIManager* m = UIOmanager(o);
        const FormMgr* f = FMrecord(m);
        // A list whose field does not edit text takes the focus before it opens, unless it is
        // already the active object.
        if (!(l->formFlags & kFOEditsText) && !(f && f->activeObject == o)) FMrunCalls().moveTo(m, o, 1);
        FormListOpenDropDown(o);
      } else {
        // The list is closed before the focus moves, so the depart handler no longer finds it
        // open.
        FormListEndDropDown(o);
        lrlistsel::returnFocus(o);
      }
      return;
    case lrlistsel::kActDataEndEdit:
    case kActDataUnlockRecord:
    case lrlistsel::kActDataPostRecord:
      lrlistsel::openEditor(field);
      if (lrlistsel::isOpen(l)) lrlistsel::returnFocus(o);
      dsvtPass(o, e);
      return;
    default: break;
  }
  if (to < 0) {
    dsvtPass(o, e);
    return;
  }
  // In an empty list the limit is zero, so no item is chosen even where a page up asked for item
  // 1.
  to = std::min(to, count);
  if (to >= 1) e->errorCode = FormListChoose(o, std::uint32_t(to));
  e->errorCode = 0;
}

void mouseDown(UIObject* o, kelMouseEvent* e) {
  FormList* l = lrlistsel::asList(o);
  UIManager* m = UIOmanager(o);
  FormMgr* f = FMrecord(m);
  UIObject* field = lrlistsel::fieldOf(o);
  int moved = 0;
  if (lrlistsel::dropDown(l)) {
    l->restoreIndex = 0;
    if (f && f->run.mouseDownObject == o && !lrlistsel::isOpen(l)) {
      // The flags are set before the action runs. The press began on the button and not on an
      // item, so the pointer counts as outside until it enters the list.
      l->listFlags |= kLstOutside | kLstButtonPushed | kLstPressOnButton;
      FMrunCalls().doAction(m, o, lrlistsel::kActEditDropDownList);
    }
  } else {
    // Other lists take the focus on a press; if the move fails, no item is selected below.
    moved = FMrunCalls().moveTo(m, o, 1);
  }
  l->listFlags |= kLstTracking;
  if (!lrlistsel::canEdit(field, 0) && !(l->listFlags & kLstPressOnButton) && !moved) {
    l->partState |= kFPModified;
    // The press only moves the selection; the commit waits for the button to be released.
    FormListTrackPoint(o, e->y, 0);
  }
}
void mouseMove(UIObject* o, kelMouseEvent* e) {
  FormList* l = lrlistsel::asList(o);
  if (l->listFlags & kLstPressOnButton) {
    UIObject* field = lrlistsel::fieldOf(o);
    // The list's coordinates are turned into the field's by adding the indent and the field's
    // height, since the open list lies below its field.
    const bool over = field && FormListDropButtonHit(field, e->x + kLstDropIndent, e->y + field->height);
    const std::uint8_t was = l->listFlags;
    l->listFlags = over ? l->listFlags | kLstButtonPushed : l->listFlags & ~kLstButtonPushed;
    if (was != l->listFlags) lrlistsel::redraw(o);
  } else if (l->listFlags & kLstTracking) {
    FormListTrackPoint(o, e->y, 0);
  }
}
void mouseEnter(UIObject* o) {
  FormList* l = lrlistsel::asList(o);
  FormMgr* f = FMrecord(UIOmanager(o));
  if (f && f->run.arrowCursor) SetCursor(f->run.arrowCursor);
  // Dragging from the button into the list turns the press into a drag over the items.
  if (l->listFlags & kLstPressOnButton) l->listFlags = (l->listFlags | kLstTracking) & ~kLstPressOnButton;
  if (l->listFlags & kLstTracking) {
    if (f) f->run.mouseFlags &= ~kFDMDragRepeat;
    l->listFlags &= ~kLstOutside;
  }
  FormListDrawSelection(o, l->items.current, 1);
}
void mouseExit(UIObject* o, kelMouseEvent* e) {
  FormList* l = lrlistsel::asList(o);
  FormMgr* f = FMrecord(UIOmanager(o));
  // Leaving matters only while the left button is down. The drag repeat is switched on here and
  // off again when the pointer returns or the button is released.
  if (e->mouseState & kelStateLeft) {
    if (lrlistsel::dropDown(l)) {
      l->listFlags |= kLstOutside;
      FormListDrawSelection(o, l->items.current, 0);
    }
    if (f) f->run.mouseFlags |= kFDMDragRepeat;
  }
}
void mouseUp(UIObject* o, kelMouseEvent* e) {
  FormList* l = lrlistsel::asList(o);
  UIManager* m = UIOmanager(o);
  FormMgr* f = FMrecord(m);
  if (f) f->run.mouseFlags &= ~kFDMDragRepeat;
  UIObject* field = lrlistsel::fieldOf(o);
  if (int rc = lrlistsel::canEdit(field, 1)) {
    e->errorCode = rc;
  } else if (!(l->listFlags & kLstPressOnButton)) {
    l->partState |= kFPModified;
    // A click on the item already selected commits nothing: with item 3 selected, a press and
    // release on it finds 3 in both places. A drag from 3 to 5 has 3 remembered and 5 current, so
    // it commits.
    const bool commit = !lrlistsel::dropDown(l) && (l->restoreIndex == 0 || l->restoreIndex != l->items.current);
    FormListTrackPoint(o, e->y, commit ? 1 : 0);
    if (commit) l->restoreIndex = 0;
  }
  if (l->listFlags & kLstTracking) {
    if (lrlistsel::dropDown(l)) {
      l->listFlags &= ~kLstButtonPushed;
      // A release with the press still on the button leaves the list open for a later choice.
      // Otherwise the open list is closed by the action below.
      if (l->listFlags & kLstPressOnButton) {
        l->listFlags &= ~kLstPressOnButton;
        lrlistsel::redraw(o);
      } else if (lrlistsel::isOpen(l)) {
        // A drag released outside restores the selection held before it.
        if ((l->listFlags & kLstOutside) && l->restoreIndex) FormListSetSelection(o, l->restoreIndex, 0);
        FMrunCalls().doAction(m, o, lrlistsel::kActEditDropDownList);
      }
    }
  }
  // Cleared only now, because the steps above still read both flags.
  l->listFlags &= ~(kLstTracking | kLstOutside);
  if (!e->errorCode && KELmouseClicked(o) && KELmouseWithin(o)) {
    // The click handler works on a copy, so nothing it does to the event reaches the release
    // except the error code.
    kelMouseEvent copy;
    std::memcpy(&copy, e, sizeof copy);
    FMrunCalls().callMethod(o, kEvMouseClick, &copy);
    e->errorCode = copy.errorCode;
  }
}
void keyPhysical(UIObject* o, kelKeyEvent* e) {
  FormList* l = lrlistsel::asList(o);
  UIManager* m = UIOmanager(o);
  const bool shift = (e->keyState & kelStateShift) != 0, alt = (e->keyState & kelStateAlt) != 0;
  // Enter takes over the selected item if the field may be edited, and closes the list either way.
  // The key is still dispatched afterwards.
  if (e->virtualKey == VK_RETURN && lrlistsel::isOpen(l)) {
    UIObject* field = lrlistsel::fieldOf(o);
    if (!lrlistsel::canEdit(field, 0)) {
      lrlistsel::FormListCopyToEditor(o);
      lrlistsel::writeField(o);
    }
    FormListEndDropDown(o);
  } else if (shift && (e->virtualKey == VK_LEFT || e->virtualKey == VK_RIGHT) && (l->scrollFlags & kUICBarH)) {
    // Shift with left or right scrolls sideways by one character width, never past the left edge.
    l->scrollX = std::max(0, l->scrollX + (e->virtualKey == VK_LEFT ? -l->charWidth : l->charWidth));
    lrlistsel::redraw(o);
    return;
  } else if (alt && (e->virtualKey == VK_UP || e->virtualKey == VK_DOWN)) {
    const FormMgr* f = FMrecord(m);
    // The toggle goes to the active object if there is one, which need not be this list.
    FMrunCalls().doAction(m, f && f->activeObject ? f->activeObject : o, lrlistsel::kActEditDropDownList);
    return;
  }
  FMrunCalls().dispatchKeyPhysical(o, e);
}
void keyChar(UIObject* o, kelKeyEvent* e) {
  FormList* l = lrlistsel::asList(o);
  // Characters typed in a drop-down, or with Alt held, are left to the default handling.
  // Type-ahead here is for the other lists.
  if (lrlistsel::dropDown(l) || (e->keyState & kelStateAlt)) {
    dsvtPass(o, e);
    return;
  }
  if (std::isalnum(e->charCode & 0xFF))
    if (std::uint32_t i = FormListFindFirstChar(o, e->charCode)) FormListChoose(o, i);
  e->errorCode = 0;
}
}  // namespace layoutrt::lrlistsel

void ListEvent(UIObject* o, kelBasicEvent* e) {
  if (!o || !e || !lrlistsel::isList(o)) return;
  FormList* l = lrlistsel::asList(o);
  const std::uint32_t method = std::uint32_t(e->methodId);
  // These events are ignored when they arrive with an error already set.
  const bool guarded = method == 10 || method == 11 || method == 12 || method == kEvKeyPhysical ||
                       method == kEvKeyChar || method == kEvAction;
  if (guarded && e->errorCode) {
    // A refused release must still end the drag, or later moves would go on tracking.
    if (method == 12) {
      l->listFlags &= ~(kLstTracking | kLstOutside | kLstButtonPushed);
      l->restoreIndex = 0;
    }
    return;
  }
  auto* mouse = reinterpret_cast<kelMouseEvent*>(e);
  switch (method) {
    case kEvOpen:
      if (lrlistsel::dropDown(l)) {
        FormListLayout(o, lrlistsel::fieldOf(o));
      } else {
        FormListRelayout(o);
        l->scrollY = 0;
        FormListScrollIntoView(o, l->items.current, 0, 0);
      }
      l->restoreIndex = 0;
      return;
    case kEvArrive:
      if (lrlistsel::dropDown(l)) {
        if (int rc = lrlistsel::canEdit(lrlistsel::fieldOf(o), 0)) {
          e->errorCode = rc;
          return;
        }
        l->partState |= kFPEditing;
      } else {
        // Selecting the same item again refreshes currentCopy from the items without telling the
        // field.
        FormListSetSelection(o, l->items.current, 0);
      }
      return;
    case kEvDepart:
      if (lrlistsel::isOpen(l)) FormListEndDropDown(o);
      // A modified drop-down writes its choice as it is left, except when the reason is 5. The
      // marks are cleared afterwards in both cases.
      if (e->reason != 5 && lrlistsel::dropDown(l) && (l->partState & kFPModified)) lrlistsel::writeField(o);
      l->partState &= ~(kFPEditing | kFPModified);
      return;
    case kEvSetFocus:
    case kEvRemoveFocus:
      if (!lrlistsel::dropDown(l)) lrlistsel::redraw(o);
      return;
    case kEvMouseEnter: lrlistsel::mouseEnter(o); return;
    case kEvMouseExit: lrlistsel::mouseExit(o, mouse); return;
    case 10: lrlistsel::mouseMove(o, mouse); return;
    case 11: lrlistsel::mouseDown(o, mouse); return;
    case 12: lrlistsel::mouseUp(o, mouse); return;
    case kEvKeyPhysical: lrlistsel::keyPhysical(o, reinterpret_cast<kelKeyEvent*>(e)); return;
    case kEvKeyChar: lrlistsel::keyChar(o, reinterpret_cast<kelKeyEvent*>(e)); return;
    case kEvAction: lrlistsel::actionHandler(o, reinterpret_cast<kelActionEvent*>(e)); return;
    default: return;
  }
}
