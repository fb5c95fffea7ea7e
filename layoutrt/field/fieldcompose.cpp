// A Field on a composed report page: its value turned into static objects (a FastText for
// text, a Box for its frame and label), cut across pages with a continuation record when it
// breaks, and the copies named after the field.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fasttext.h"
#include "fieldint.h"
#include "layoutrt/field.h"
#include "fieldcompose.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/reportplace.h"
#include "layoutrt/shapes.h"

namespace layoutrt {
namespace lrfieldcompose {
constexpr int kOutOfMemory = 33025, kTooLarge = 34049, kLeftOut = 34128, kLeftOutEmpty = 34129;
constexpr std::uint16_t kTypeBlob = 3, kSubMemo = 22, kSubFormattedMemo = 24;
constexpr std::uint32_t kStaticCopy = 0x2, kFrameScrollMarks = 0x480, kFrameLayout = 0x40;
constexpr std::uint8_t kJustify = 3;

bool fits(const UIObject* o) { return (o->layoutFlags & (kFOFitWidth | kFOFitHeight)) != 0; }
bool isEditLike(int display) { return display == kFDEdit || display == kFDCombo; }

UIObject* makeOf(UIManager* document, const char* cls) {
  // The engine's record of the class (the Text library's own Text class once it started).
  UIClassInfo* c = FMclassByName(cls);
  UIObject* o = c ? FMcreateObjectOfClass(document, c) : nullptr;
  if (o && o->cls != c) {
    // A prototype of the document made before the class's library took its name over.
    UIOdestroy(o);
    o = CreateObjectOfClass(0, c);
  }
  return o;
}
void setBounds(UIObject* o, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  o->left = x, o->top = y, o->width = w, o->height = h;
  static_cast<UIContainer*>(o)->extentW = w;
  static_cast<UIContainer*>(o)->extentH = h;
}
// A Box in the field's looks: colour, frame, pattern and layout word.
FormBox* lookBox(UIManager* document, FormField* f) {
  auto* b = static_cast<FormBox*>(makeOf(document, "Box"));
  if (!b) return nullptr;
  b->fill = f->colour;
  b->frame = f->frame;
  b->pattern = f->pattern;
  b->layoutFlags = f->layoutFlags;
  b->modeBits |= kStaticCopy;
  return b;
}

// The field's plain memo: its text for a FastText when it is short and has no tab, else the
// answer that it goes to a formatted copy. 0 text kept; 1 formatted; 2 blank.
int plainMemo(FormField* f, std::string* text) {
  ValueProp v{};
  NewValueProp(&v);
  if (FTopenMemoBlob(f, &v)) return 2;
  FormFastText* reader = FTcreate(FMrecord(f->form) ? static_cast<UIManager*>(f->form) : nullptr);
  std::uint32_t size = 0;
  if (v.type == kFTBlobValueType && VPget<FTblobHandle*>(&v)) {
    const FTblobHandle* h = VPget<FTblobHandle*>(&v);
    size = h->size;
  }
  if (size > 65534 || f->alignment == kJustify || !reader) {
    FTcloseMemoValue(&v);
    if (reader) UIOdestroy(reader);
    return 1;
  }
  if (size == 0) {
    FTcloseMemoValue(&v);
    UIOdestroy(reader);
    return 2;
  }
  reader->source = f;
  reader->state |= kFTMemo;
  reader->value = v;
  FTfetchMemo(reader);
  const std::string read = reader->text ? reader->text : "";
  UIOdestroy(reader);
  if (read.empty()) return 2;
  if (read.find('\t') != std::string::npos) return 1;
  *text = read;
  return 0;
}
}  // namespace lrfieldcompose

using namespace lrfieldcompose;

void FFnameCopy(UIObject* copy, UIObject* field, int onlyIfNamed) {
  if (!copy || !field) return;
  UIManager* m = static_cast<UIContainer*>(field)->manager;
  const FormMgr* r = FMrecord(m);
  const bool plain = r && (r->documentFlags & kFMDocReport) && (r->documentFlags & 0x10000);
  if (!plain && onlyIfNamed && !UIOisNamed(field)) return;
  char name[300] = {};
  UIOgetName(field, name);
  if (!plain) std::snprintf(name + std::strlen(name), sizeof name - std::strlen(name), "%u", static_cast<UIContainer*>(copy)->number);
  UIOputName(copy, name);
}

UIObject* FFmakeStaticFrame(UIManager* document, FormField* f, UIObject** labelCopy, std::int32_t width,
                            std::int32_t height, int insert) {
  if (labelCopy) *labelCopy = nullptr;
  FormBox* box = lookBox(document, f);
  if (!box) return nullptr;
  static_cast<UIContainer*>(box)->scrollFlags &= ~kFrameScrollMarks;
  box->layoutFlags = f->layoutFlags | kFrameLayout;
  setBounds(box, 0, 0, width, height);
  if (insert) UICinsertChild(f, box, 1, nullptr, 0);
  UIObject* label = f->displayType == kFDLabeled ? f->linked : nullptr;
  UIObject* made = nullptr;
  if (label && FTisSimpleText(label)) {
    FormFastText* t = FTcreate(document);
    if (!t) {
      UIOdestroy(box);
      return nullptr;
    }
    setBounds(t, label->left, label->top, label->width, label->height);
    t->layoutFlags = label->layoutFlags;
    t->source = f;
    t->state |= kFTFromText;
    FTtakeTextString(t, label);
    FTtakeTextFont(t, label);
    FTtakeTextColor(t, label);
    FTtakeTextAlignment(t, label);
    FTtakeTextFrame(t, label);
    if (fits(t)) FTfitToText(t, t->height);
    made = t;
  } else if (label) {
    made = UIop<UIOcloneOp>(label, kSlotClone)(label, 2, box);
    if (!made) {
      UIOdestroy(box);
      return nullptr;
    }
  }
  if (made && made->container != box) UICinsertChild(box, made, 1, nullptr, 0);
  if (labelCopy) *labelCopy = made;
  return box;
}

namespace lrfieldcompose {
// A rich-text Text object of the value: a formatted value is handed over whole, any other value
// as its text in the field's font, colour and alignment.
int richCopy(FormField* f, UIObject* region, UIObject* box, ValueProp* value, bool formattedMemo, UIObject** out) {
  UIManager* document = static_cast<UIContainer*>(f)->manager;
  UIObject* text = makeOf(document, "Text");
  if (!text) return kOutOfMemory;
  text->modeBits |= kStaticCopy;
  text->layoutFlags = f->layoutFlags;
  std::uint8_t sizing = fits(f) ? 1 : 0;
  UIOputProperty(text, 90, &sizing);
  std::uint32_t colour = f->colour;
  FormFrame frame = f->frame;
  if (region) {
    const auto* r = static_cast<const FormEditRegion*>(region);
    setBounds(text, region->left, region->top, region->width, region->height);
    colour = r->colour;
    frame = r->frame;
  } else {
    setBounds(text, 0, 0, f->width, f->height);
    FormPattern pattern = f->pattern;
    UIOputProperty(text, 2, &pattern);
  }
  UIOputProperty(text, 37, &colour);
  UIOputProperty(text, 5, &frame);
  std::uint16_t wrap = (f->fieldFlags & kFFWordWrap) ? 1 : 0;
  UIOputProperty(text, 131, &wrap);
  int rc = 0;
  if (value && value->type == kVTMemo) {
    // The store goes over to the Text object.
    value->flags |= kVPShared;
    rc = UIOputProperty(text, 88, value);
  } else {
    char shown[256] = {};
    if (value && value->type == kVTText && VPtext(value))
      std::snprintf(shown, sizeof shown, "%s", VPtext(value));
    else if (value && !(value->flags & kVPBlank))
      FFgetValueText(f, shown);
    rc = UIOputProperty(text, 65, shown);
  }
  if (!rc && !(value && value->type == kVTMemo && formattedMemo)) {
    std::uint32_t font[2] = {f->font ? f->font : 1, f->fontColour};
    UIOputProperty(text, 3, font);
    std::uint8_t alignment = f->alignment;
    UIOputProperty(text, 84, &alignment);
  }
  if (rc) {
    UIOdestroy(text);
    return rc;
  }
  if (box) UICinsertChild(box, text, 1, nullptr, 0);
  *out = text;
  return 0;
}
}  // namespace lrfieldcompose

int FFmakeStaticText(FormField* f, UIObject* region, UIObject* box, ValueProp* value, UIObject** out,
                     const char* memoText) {
  *out = nullptr;
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&f->binding, &type, &sub);
  const bool plainMemo = type == kTypeBlob && sub == kSubMemo, formattedMemo = type == kTypeBlob && sub == kSubFormattedMemo;
  // Formatted memos, plain memos given as formatted values (or without one) and blank values go
  // to a rich-text copy; everything else to a FastText.
  if (!memoText && (formattedMemo || (plainMemo && (!value || value->type == kVTMemo)) || (value && value->type == kVTNone)))
    return richCopy(f, region, box, value, formattedMemo, out);
  UIManager* document = static_cast<UIContainer*>(f)->manager;
  FormFastText* t = FTcreate(document);
  if (!t) return kOutOfMemory;
  const UIObject* shape = region ? region : box ? box : static_cast<UIObject*>(f);
  setBounds(t, region ? region->left : 0, region ? region->top : 0, shape->width, shape->height);
  t->modeBits |= kStaticCopy;
  if (box) UICinsertChild(box, t, 1, nullptr, 0);
  t->source = f;
  t->layoutFlags = f->layoutFlags;
  t->font = f->font;
  t->fontColour = f->fontColour;
  t->fill = f->colour;
  t->frame = f->frame;
  if (region) {
    const auto* r = static_cast<const FormEditRegion*>(region);
    t->fill = r->colour;
    t->frame = r->frame;
  }
  t->pattern = f->pattern;
  t->alignment = f->alignment;
  int rc = 0;
  if (memoText) {
    rc = FastTextSetText(t, memoText);
  } else if (value && value->type == kVTText) {
    rc = FastTextSetText(t, VPtext(value) ? VPtext(value) : "");
  } else if (value) {
    char text[256] = {};
    FFgetValueText(f, text);
    rc = FastTextSetText(t, text);
  }
  if (rc) {
    UIOdestroy(t);
    return rc;
  }
  if (fits(f)) FTfitToText(t, t->height);
  *out = t;
  return 0;
}

int FFcomposeOnPage(UIObject* o, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y,
                    UIObject* target, UIObject** out, void** outContinuation) {
  *out = nullptr;
  *outContinuation = nullptr;
  FormField* f = FFfield(o);
  if (!f) return kLeftOut;
  auto* previous = static_cast<FFcontinuation*>(continuation);
  const int display = FFrealDisplayType(f);
  const bool undefined = f->binding.kind == kFBUnbound;
  // Leaving out: an undefined field that shows an edit, or that is deleted when empty.
  if (undefined && (isEditLike(display) || (f->fieldFlags & kFFDeleteWhenEmpty))) return kLeftOutEmpty;
  // Not built: the report's group-header entries of the composer (fields with a group
  // reference are placed like the others) and the notice of field-flags bit 1.
  ValueProp value{};
  NewValueProp(&value);
  bool empty = undefined;
  std::string memo;
  bool longText = false;
  if (!empty && !previous && display != kFDRadio && display != kFDCheckBox) {
    std::uint16_t type = 0, sub = 0;
    FFbindingType(&f->binding, &type, &sub);
    const bool table = f->binding.kind == kFBTable;
    if (table && (f->state & kFFStateNoRecord)) {
      empty = true;
    } else if (table && type == kTypeBlob && sub == kSubMemo) {
      const int kind = plainMemo(f, &memo);
      if (kind == 2) empty = true;
      // Long, justified or tabbed memos are read as formatted values for a rich-text copy.
      if (kind == 1 && (FFgetValue(f, &value) || (value.flags & kVPBlank))) empty = true;
      longText = kind == 0;
    } else {
      if (FFgetValue(f, &value) || (value.flags & kVPBlank)) empty = true;
      if (value.type == kVTText && (!VPtext(&value) || !VPtext(&value)[0])) empty = true;
    }
    if (empty) FreeValueProp(&value);
    if (empty && table && (f->fieldFlags & kFFDeleteWhenEmpty)) return kLeftOutEmpty;
  }
  if (isEditLike(display) && empty && fits(f)) {
    FreeValueProp(&value);
    return kLeftOutEmpty;
  }
  if (int rc = Can_Instantiate(o, target, room)) {
    FreeValueProp(&value);
    return rc;
  }
  if (!isEditLike(display) && display != kFDLabeled) {
    FreeValueProp(&value);
    // Not built: lists, buttons, graphic and OLE values on composed pages.
    return kLeftOut;
  }
  // A field without word wrap does not break; the field at the bottom of its container takes
  // what room is left.
  const std::uint32_t layout = f->layoutFlags;
  if (!(f->fieldFlags & kFFWordWrap)) f->layoutFlags &= ~kFOBreakable;
  const bool breaks = (f->fieldFlags & kFFWordWrap) && (f->layoutFlags & kFOBreakable);
  UIManager* document = static_cast<UIContainer*>(o)->manager;
  int rc = 0;
  UIObject* copy = previous ? previous->copy : nullptr;
  UIObject* frame = nullptr;
  if (!copy) {
    UIObject* region = display == kFDLabeled ? FFgetEditRegion(f) : nullptr;
    if (display == kFDLabeled) {
      UIObject* label = nullptr;
      frame = FFmakeStaticFrame(document, f, &label, o->width, o->height, 0);
      if (!frame) rc = kOutOfMemory;
    }
    if (!rc && empty) {
      FormBox* b = lookBox(document, f);
      if (!b) rc = kOutOfMemory;
      else {
        setBounds(b, region ? region->left : 0, region ? region->top : 0, region ? region->width : o->width,
                  region ? region->height : o->height);
        if (frame) UICinsertChild(frame, b, 1, nullptr, 0);
        copy = b;
      }
    } else if (!rc) {
      rc = FFmakeStaticText(f, region, frame, &value, &copy, longText ? memo.c_str() : nullptr);
    }
    FreeValueProp(&value);
    if (rc) {
      if (frame) UIOdestroy(frame);
      f->layoutFlags = layout;
      return rc;
    }
    if (frame) copy = frame;
    if (!fits(f)) {
      copy->width = o->width;
      copy->height = o->height;
    }
  }
  const bool taller = copy->height > room;
  if (taller && !breaks && !fits(copy)) {
    if (!previous) UIOdestroy(copy);
    f->layoutFlags = layout;
    return kTooLarge;
  }
  auto compose = reinterpret_cast<FOcomposeOp>(copy->cls->ops[kFOSlotCompose]);
  if ((previous || taller) && compose) {
    // The copy composes itself (a FastText breaks its text over pages).
    void* next = nullptr;
    UIObject* placed = nullptr;
    FFnameCopy(copy, o, 0);
    rc = compose(copy, previous ? previous->data : nullptr, room, x, y, target, &placed, &next);
    f->layoutFlags = layout;
    if (rc) {
      if (!previous) UIOdestroy(copy);
      return rc;
    }
    if (placed) placed->modeBits |= 0x6;
    *out = placed;
    if (next) {
      // Each continuation owns its copy: one that goes on from another takes a clone, as the
      // one it came from is freed by its owner.
      UIObject* owned = previous ? UIop<UIOcloneOp>(copy, kSlotClone)(copy, 0x4, nullptr) : copy;
      auto* record = owned ? static_cast<FFcontinuation*>(std::calloc(1, sizeof(FFcontinuation))) : nullptr;
      if (!record) {
        reinterpret_cast<FOfreeContinuationOp>(copy->cls->ops[kFOSlotFreeContinuation])(copy, next);
        if (owned) UIOdestroy(owned);
        return kOutOfMemory;
      }
      record->copy = owned;
      record->cls = copy->cls;
      record->data = next;
      *outContinuation = record;
    } else if (!previous) {
      UIOdestroy(copy);
    }
    return 0;
  }
  // Placed directly: cut to the room, at (x, y) in the target.
  f->layoutFlags = layout;
  if (copy->height > room) copy->height = room;
  copy->left = x;
  copy->top = y;
  UICinsertChild(target, copy, 1, nullptr, 0);
  copy->left = x;
  copy->top = y;
  FFnameCopy(copy, o, 0);
  *out = copy;
  return 0;
}

void FFfreeContinuation(UIObject*, void* record) {
  auto* r = static_cast<FFcontinuation*>(record);
  if (!r) return;
  if (r->copy && r->data) {
    if (auto op = reinterpret_cast<FOfreeContinuationOp>(r->cls->ops[kFOSlotFreeContinuation])) op(r->copy, r->data);
  }
  // The continuing copy belongs to its continuation.
  UIOdestroy(r->copy);
  std::free(r);
}

void* FFcopyContinuation(UIObject*, void* record) {
  auto* r = static_cast<FFcontinuation*>(record);
  if (!r) return nullptr;
  auto* copy = static_cast<FFcontinuation*>(std::calloc(1, sizeof(FFcontinuation)));
  if (!copy) return nullptr;
  copy->cls = r->cls;
  copy->copy = r->copy ? UIop<UIOcloneOp>(r->copy, kSlotClone)(r->copy, 0x4, nullptr) : nullptr;
  auto op = reinterpret_cast<FOcopyContinuationOp>(r->cls->ops[kFOSlotCopyContinuation]);
  copy->data = op && r->copy ? op(r->copy, r->data) : nullptr;
  if ((r->copy && !copy->copy) || (r->data && !copy->data)) {
    FFfreeContinuation(nullptr, copy);
    return nullptr;
  }
  return copy;
}

void FFsetupComposeOps(UIClassInfo* c) {
  c->ops[kFOSlotCompose] = reinterpret_cast<UIOpSlot>(FFcomposeOnPage);
  c->ops[kFOSlotFreeContinuation] = reinterpret_cast<UIOpSlot>(FFfreeContinuation);
  c->ops[kFOSlotCopyContinuation] = reinterpret_cast<UIOpSlot>(FFcopyContinuation);
}
}  // namespace layoutrt
