// What the Text object's sources share.
#pragma once
#include <cstdint>

#include "textobj/textobj.h"

namespace textobj {

// The parent class's operation in a slot.
template <typename Op>
Op baseOp(int slot) {
  return reinterpret_cast<Op>(txtClass()->parent->ops[slot]);
}
TEXTOBJ* asText(UIObject* o);
UIManager* documentOf(const UIObject* o);
FormMgr* recordOf(const UIObject* o);
bool inDesign(const UIObject* o);
bool isEditing(const TEXTOBJ* t);
// A ruler edit of the paragraphs of the selection (txtRulerEdit without its check for editing).
int rulerEdit(TEXTOBJ* t, const TxtRulerEdit* edit);
// The selection operation: the base one, then the ruler and format bar of a text in design.
int txtSelectOp(UIObject* o, int mode);
// The number of objects embedded in a Text object.
inline std::int32_t childCount(const TEXTOBJ* t) {
  std::int32_t n = 0;
  for (UIObject* c = t->first; c; c = c->next) ++n;
  return n;
}

// The call-back sets: of a store owned by a Text object, and of a free-standing store.
const RichTextCallbacks* textCallbacks();
const RichTextCallbacks* freeCallbacks();
int initStore(RichTextStore* s, TEXTOBJ* owner);
// Gives the value layer the calls by which memo values are made, read, written and released.
void registerMemoCalls();

// Update bracket: the selection kept and given back.
struct Bracket {
  explicit Bracket(RichTextStore* s) : s_(s) { esSaveSelection(s_); }
  ~Bracket() { esRestoreSelection(s_); }
  RichTextStore* s_;
};
void selectAll(RichTextStore* s);

// Painting helpers the editing entries call.
void caretOnOff(TEXTOBJ* t, int on, int scroll);
void highlight(TEXTOBJ* t, int on);
void relayout(TEXTOBJ* t);
void invalidate(TEXTOBJ* t);
int txtLinesChanged(RichTextStore* s, int32_t top, int32_t oldEnd, int32_t newEnd, int mode);
void innerBox(TEXTOBJ* t, LongRect* r);

// Class operations that other files implement.
void txtDraw(UIObject* o, const LongRect* area);
int txtKeyboard(UIObject* o, int key, int flags, void* data);
int txtPutProperty(UIObject* o, std::uint32_t code, void* value);
int txtGetProperty(UIObject* o, std::uint32_t code, void* value);
int txtMenuCommand(UIObject* o, std::uint32_t command, std::uint32_t data);
int txtActivateObject(UIObject* o, int on, LongPoint point);
// After the caret of a text being edited moved: a new paragraph goes to the ruler and the
// format bar. `start` only notes what they show as editing begins.
void afterMove(TEXTOBJ* t, bool start);
void txtSetBounds(UIObject* o, const LongRect* previous);
int txtMouseOp(UIObject* o, int message, LongPoint point, int keys);
int txtMouseMoveOp(UIObject* o, LongPoint point, int keys);
int txtCanContain(UIObject* c, UIObject* child, int check);
int txtScrollBar(UIObject* o, std::uint32_t code, std::int32_t x, std::int32_t y, void* record);
int txtInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keepPlace);
void txtSetChildBounds(UIObject* c, UIObject* child, const LongRect* r);
int markDeleting(RichTextStore* s, int id, int testOnly);
int measureObject(RichTextStore* s, int id, int flags, std::int32_t* out);
int measureDevice(RichTextStore* s);

int insertField(TEXTOBJ* t, std::int32_t width, std::int32_t height, bool sizeToLine);
int writeObjectRecord(TEXTOBJ* t, BIOSTRUCT* s, int selectionOnly);
void releaseComposition(TextComposition* view);
// The object a reference of a composed copy's store stands for, or null.
UIObject* composedEmbedded(TEXTOBJ* copy, int id);
// The store a composed copy shows, how far above the copy's inner top its shown part stands in
// that store, and where in the store the shown part begins and ends; null without a composition.
RichTextStore* composedView(TEXTOBJ* copy, std::int32_t* dy, std::int32_t* first, std::int32_t* limit);
// While it lives, a shared store without an owner is lent to the composed copy that shows it,
// so that its objects are measured and its device found through the copy.
struct ComposedOwner {
  ComposedOwner(TEXTOBJ* copy, RichTextStore* s);
  ~ComposedOwner();
  RichTextStore* s_;
  bool lent_;
};

// The hot-key character of a text: the letter or digit after the last "&" followed by one, or 0.
char findHotKey(const char* text);

}  // namespace textobj
