// A Field on a composed report page: its value turned into static objects (a FastText or a
// Text for text, a copy of its List or of its buttons in a Box, a Bitmap or an OLE object for
// pictures and objects, a Box for its frame and label), cut across pages with a continuation
// record when it breaks, and the copies named after the field.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/bitmap.h"
#include "coresvc/tablelink.h"
#include "fasttext.h"
#include "fieldint.h"
#include "layoutrt/field.h"
#include "fieldcompose.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/shapes.h"
#include "objsvc/ole2store.h"
#include "olerecord.h"
#include "recordcalls.h"
#include "reportcalls.h"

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
  if (plain && UIOisNamed(field) && strnlen(UIOnameText(field), 32) < 32) {
    // The field's own name as it reads (no longer than a name reads): given over as it stands.
    UIOputName(copy, UIOnameText(field));
    return;
  }
  // The field's name as it reads (a given name's first 31 characters), then the copy's number:
  // put together straight into the copy's name.
  char read[32];
  const char* own = read;
  size_t at = 0;
  if (UIOisNamed(field)) {
    own = UIOnameText(field);
    at = strnlen(own, 31);
  } else {
    UIOgetName(field, read);
    at = std::strlen(read);
  }
  char number[16];
  size_t digits = 0;
  if (!plain) {
    const std::to_chars_result r =
        std::to_chars(number, number + sizeof number, unsigned(static_cast<UIContainer*>(copy)->number));
    if (r.ec == std::errc()) digits = size_t(r.ptr - number);
  }
  UIOputNameParts(copy, own, at, number, digits);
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
      FFvalueText(f, value, shown);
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

namespace lrfieldcompose {
// The static text of the value for a field whose binding is of the type and subtype given.
int staticText(FormField* f, UIObject* region, UIObject* box, ValueProp* value, UIObject** out, const char* memoText,
               std::uint16_t type, std::uint16_t sub);
// A FastText given the value's text (or the memo text) in the field's looks, at its place in the
// edit region, the box (put into it with `insert`) or the field, and fitted to it as the field
// fits: 0 or 33025. `inPlace`: the FastText's own text is replaced (in its block when it holds it).
int fillText(FormFastText* t, FormField* f, UIObject* region, UIObject* box, bool insert, ValueProp* value,
             const char* memoText, std::uint16_t type, bool inPlace = false);
}  // namespace lrfieldcompose

int FFmakeStaticText(FormField* f, UIObject* region, UIObject* box, ValueProp* value, UIObject** out,
                     const char* memoText) {
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&f->binding, &type, &sub);
  return staticText(f, region, box, value, out, memoText, type, sub);
}

int lrfieldcompose::staticText(FormField* f, UIObject* region, UIObject* box, ValueProp* value, UIObject** out,
                               const char* memoText, std::uint16_t type, std::uint16_t sub) {
  *out = nullptr;
  const bool plainMemo = type == kTypeBlob && sub == kSubMemo, formattedMemo = type == kTypeBlob && sub == kSubFormattedMemo;
  // Formatted memos, plain memos given as formatted values (or without one) and blank values go
  // to a rich-text copy; everything else to a FastText.
  if (!memoText && (formattedMemo || (plainMemo && (!value || value->type == kVTMemo)) || (value && value->type == kVTNone)))
    return richCopy(f, region, box, value, formattedMemo, out);
  UIManager* document = static_cast<UIContainer*>(f)->manager;
  FormFastText* t = FTcreate(document);
  if (!t) return kOutOfMemory;
  if (int rc = fillText(t, f, region, box, true, value, memoText, type)) {
    UIOdestroy(t);
    return rc;
  }
  *out = t;
  return 0;
}

namespace lrfieldcompose {
// The text a field's FastText takes from a value the field read: the text itself, else the value
// as the field shows it (the value read for the placing is the one shown), put in `buffer`
// (room for 256).
const char* valueShown(FormField* f, const ValueProp* value, std::uint16_t type, char* buffer) {
  if (value->type == kVTText) return VPtext(value) ? VPtext(value) : "";
  FFvalueText(f, value, buffer, &type);
  return buffer;
}
}  // namespace lrfieldcompose

int lrfieldcompose::fillText(FormFastText* t, FormField* f, UIObject* region, UIObject* box, bool insert,
                             ValueProp* value, const char* memoText, std::uint16_t type, bool inPlace) {
  const auto setText = [&](const char* text) { return inPlace ? FTreplaceText(t, text) : FastTextSetText(t, text); };
  const UIObject* shape = region ? region : box ? box : static_cast<UIObject*>(f);
  setBounds(t, region ? region->left : 0, region ? region->top : 0, shape->width, shape->height);
  t->modeBits |= kStaticCopy;
  if (box && insert) UICinsertChild(box, t, 1, nullptr, 0);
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
    rc = setText(memoText);
  } else if (value) {
    char text[256];
    rc = setText(valueShown(f, value, type, text));
  }
  if (rc) return rc;
  if (fits(f)) FTfitToText(t, t->height);
  return 0;
}

namespace lrfieldcompose {
// Field flags bit 1: the field tells its target container when it holds a value (notice 23).
constexpr std::uint32_t kReportsValues = 0x2, kNoticeHoldsData = 23;

// The field's flags and layout word as they were before this placing changed them.
class KeepFlags {
 public:
  explicit KeepFlags(FormField* f) : f_(f), field_(f->fieldFlags), layout_(f->layoutFlags) {}
  ~KeepFlags() {
    f_->fieldFlags = field_;
    f_->layoutFlags = layout_;
  }
  KeepFlags(const KeepFlags&) = delete;
  KeepFlags& operator=(const KeepFlags&) = delete;

 private:
  FormField* f_;
  std::uint32_t field_, layout_;
};

// A field of the record band that shows its group's value, while the report removes group
// repeats: placed only on the records where its group's header was placed just before.
bool groupShown(FormField* f, UIManager* document) {
  if (!f->group) return true;
  const FormMgr* r = FMrecord(document);
  if (!r || !(r->displayFlags & kFMDispNoGroupRepeats)) return true;
  return FMreportCallsOf().groupPlaced(document, f->group);
}

// The target container learns that the field placed in it holds data.
void tellHoldsData(FormField* f, UIObject* target) {
  FOnotice n{};
  n.code = kNoticeHoldsData;
  n.link = f->binding.tableLink;
  n.field = f->binding.kind == kFBTable ? f->binding.fieldNumber : 0;
  n.object = f;
  FOnotify(target, &n);
}

// The inner bottom of a container, in its own coordinates.
std::int32_t innerBottom(UIObject* c) {
  LongRect r{0, 0, c->width, c->height};
  if (c->objectFlags & kUIOContainer) UIop<UICinnerRectOp>(c, kSlotInnerRect)(c, &r);
  return r.bottom;
}

// Twips of the document to its pixels (back with `back`).
LongPoint convert(UIManager* document, LongPoint p, bool back) {
  LongPoint out = p;
  if (document) UIop<UIMpointsOp>(document, back ? kSlotPix2Pos : kSlotPos2Pix)(document, &out, &p, 1);
  return out;
}

// The copy placed as it stands: cut to the room, at (x, y) in the target, named after the field.
int placeDirectly(UIObject* copy, UIObject* field, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                  UIObject** out) {
  if (copy->height > room) copy->height = room;
  UICinsertChild(target, copy, 1, nullptr, 0);
  copy->left = x;
  copy->top = y;
  FFnameCopy(copy, field, 0);
  *out = copy;
  return 0;
}

// A static copy of a part of the field (its List, a button) in the box, at the part's place in
// the field; null without memory.
UIObject* partCopy(FormBox* box, UIObject* part) {
  UIObject* copy = UIop<UIOcloneOp>(part, kSlotClone)(part, 0x2, box);
  if (!copy) return nullptr;
  UICinsertChild(box, copy, 1, nullptr, 0);
  copy->left = part->left;
  copy->top = part->top;
  copy->modeBits |= kStaticCopy;
  return copy;
}

// A copy of the field's List in a Box of its looks, the List showing the value selected.
int listCopy(FormField* f, ValueProp* value, bool empty, UIObject** out) {
  UIManager* document = static_cast<UIContainer*>(static_cast<UIObject*>(f))->manager;
  UIObject* list = FFlistOf(f);
  FormBox* box = lookBox(document, f);
  if (!box) return kOutOfMemory;
  std::int32_t width = f->width, height = f->height;
  if (list) {
    if (empty) FormListSetSelection(list, 0, 0);
    else if (!FFselectListValue(f, value)) FormListSetSelection(list, 0, 0);
    UIObject* copy = partCopy(box, list);
    if (!copy) {
      UIOdestroy(box);
      return kOutOfMemory;
    }
    static_cast<FormObj*>(copy)->owner = f;
    if (f->layoutFlags & kFOFitWidth) width = list->left + list->width;
    if (f->layoutFlags & kFOFitHeight) height = list->top + list->height;
  }
  setBounds(box, 0, 0, width, height);
  *out = box;
  return 0;
}

// The field's buttons, showing the value, cloned into a Box of its looks that holds them all.
int buttonsCopy(FormField* f, UIObject** out) {
  UIManager* document = static_cast<UIContainer*>(static_cast<UIObject*>(f))->manager;
  FFsyncButtons(f, 0);
  FormBox* box = lookBox(document, f);
  if (!box) return kOutOfMemory;
  std::int32_t right = 0, bottom = 0;
  for (UIObject* c = f->first; c; c = c->next == f->first ? nullptr : c->next) {
    if (c->objectFlags & kUIODestroyed) continue;
    if (!partCopy(box, c)) {
      UIOdestroy(box);
      return kOutOfMemory;
    }
    right = std::max(right, c->left + c->width);
    bottom = std::max(bottom, c->top + c->height);
  }
  const std::int32_t width = (f->layoutFlags & kFOFitWidth) ? right : std::max(f->width, right);
  const std::int32_t height = (f->layoutFlags & kFOFitHeight) ? bottom : std::max(f->height, bottom);
  setBounds(box, 0, 0, width, height);
  *out = box;
  return 0;
}

// The size a graphic field's picture takes: the bitmap's pixels at the field's magnification (the
// largest that fits the field for best fit), for the axes the field fits; the field's otherwise.
LongPoint pictureSize(FormField* f, const BitmapRec* picture, LongPoint size) {
  const std::int32_t bw = Bitmap_width(picture), bh = Bitmap_height(picture);
  if (!fits(f) || bw <= 0 || bh <= 0) return size;
  UIManager* document = static_cast<UIContainer*>(static_cast<UIObject*>(f))->manager;
  std::int64_t magnification = f->magnification;
  if (magnification < 0) {
    const LongPoint px = convert(document, size, false);
    magnification = std::min(std::int64_t(px.x) * 100 / bw, std::int64_t(px.y) * 100 / bh);
  }
  const LongPoint shown = convert(document, {std::int32_t(bw * magnification / 100), std::int32_t(bh * magnification / 100)}, true);
  if (f->layoutFlags & kFOFitWidth) size.x = shown.x;
  if (f->layoutFlags & kFOFitHeight) size.y = shown.y;
  return size;
}

// The frame of a picture's or an object's copy.
void setFrame(UIObject* copy, bool graphic, const FormFrame& frame) {
  if (graphic) static_cast<FormBitmap*>(copy)->frame = frame;
  else asOle(copy)->frame = frame;
}

// A Bitmap or OLE object of the value (handed over), of the size and in the looks of the field.
int pictureCopy(FormField* f, bool graphic, ValueProp* value, LongPoint size, UIObject** out) {
  UIManager* document = static_cast<UIContainer*>(static_cast<UIObject*>(f))->manager;
  if (graphic) {
    auto* b = static_cast<FormBitmap*>(makeOf(document, "Bitmap"));
    if (!b) return kOutOfMemory;
    auto* picture = VPget<BitmapRec*>(value);
    if (value->flags & kVPOwns) {
      value->flags &= ~kVPOwns;  // taken over
    } else if (picture) {
      BitmapRec* own = Bitmap_new();
      if (!own || !Bitmap_clone(own, picture, 1, GMEM_MOVEABLE)) {
        if (own) Bitmap_free(own);
        UIOdestroy(b);
        return kOutOfMemory;
      }
      picture = own;
    }
    if (picture) FormBitmapSetImage(b, picture);
    b->magnification = f->magnification;
    b->rasterOp = f->rasterOp;
    *out = b;
  } else {
    UIObject* o = makeOf(document, "OLE");
    if (!o) return kOutOfMemory;
    FormOle* x = asOle(o);
    // An object the value owns is taken over; one it shares is copied.
    OLE2STORAGE* storage = VPget<OLE2STORAGE*>(value);
    if (value->flags & kVPOwns) value->flags &= ~kVPOwns;
    else storage = storage ? CloneOLE2(storage) : nullptr;
    if (!storage) {
      UIOdestroy(o);
      return kOutOfMemory;
    }
    OLE2attachObject(x, storage, 0);
    x->magnification = std::int16_t(f->magnification);
    x->objectFlags |= kUIOVisible;
    *out = x;
  }
  (*out)->modeBits |= kStaticCopy;
  setBounds(*out, 0, 0, size.x, size.y);
  return 0;
}
}  // namespace lrfieldcompose

namespace lrfieldcompose {
// One field's page copy being composed: the field, the page before's continuation, how the field
// shows and the value it shows (read once, freed by the step that uses it last).
struct FieldCompose {
  // `find`: the field's display and what it shows found now (else by findDisplay, when needed).
  FieldCompose(UIObject* object, FormField* field, FFcontinuation* continued, bool find = true);
  void findDisplay();
  // The value read for the page: kLeftOutEmpty when the field is left out for it, else 0.
  int readValue(UIObject* target);
  // Lists, buttons, pictures and objects placed as they stand.
  int placeAsItStands(std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target, bool atBottom,
                      UIObject** out);
  // The static copy of an edit-like field: its text, or an empty box, in its label's frame.
  int makeTextCopy(UIObject** out);
  // A copy that composes itself (a FastText breaks its text over pages), with the continuation
  // of what goes on to the next page.
  int composeCopy(UIObject* copy, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target, bool taller,
                  UIObject** out, void** outContinuation);

  UIObject* o;
  FormField* f;
  FFcontinuation* previous;
  int display;
  UIObject* region;
  bool labeled, undefined, buttons, reports;
  UIManager* document;
  ValueProp value{};
  bool empty;
  std::string memo;
  bool longText = false;
  std::uint16_t type = 0, sub = 0;
  bool table = false, blankRecord = false;
};

FieldCompose::FieldCompose(UIObject* object, FormField* field, FFcontinuation* continued, bool find)
    : o(object), f(field), previous(continued), display(kFDEdit), region(nullptr), labeled(false), undefined(false),
      buttons(false), reports(false), document(static_cast<UIContainer*>(object)->manager), empty(false) {
  if (find) findDisplay();
}

void FieldCompose::findDisplay() {
  display = FFrealDisplayType(f);
  // A labeled field is framed with its label around its edit region (one without an edit
  // region shows as an edit).
  region = f->displayType == kFDLabeled ? FFgetEditRegion(f) : nullptr;
  labeled = region != nullptr;
  undefined = f->binding.kind == kFBUnbound;
  buttons = display == kFDRadio || display == kFDCheckBox;
  reports = (f->fieldFlags & kReportsValues) != 0;
  empty = undefined;
}

int FieldCompose::readValue(UIObject* target) {
  NewValueProp(&value);
  FFbindingType(&f->binding, &type, &sub);
  table = f->binding.kind == kFBTable;
  blankRecord = table && (f->state & kFFStateNoRecord);
  if (empty || previous || (buttons && !reports)) return 0;
  if (blankRecord) {
    empty = true;
  } else if (table && type == kTypeBlob && sub == kSubMemo) {
    const int kind = plainMemo(f, &memo);
    if (kind == 2) empty = true;
    // Long, justified or tabbed memos are read as formatted values for a rich-text copy.
    if (kind == 1 && (FFgetValueReusing(f, &value, nullptr) || (value.flags & kVPBlank))) empty = true;
    longText = kind == 0;
  } else if (display == kFDGraphic || display == kFDOle) {
    const std::uint32_t was = f->editorFlags & kFEReading;
    f->editorFlags |= kFEReading;
    if (FFgetValueAs(f, &value, display == kFDGraphic ? kVTGraphic : kVTOle) || (value.flags & (kVPBlank | kVPEmpty)))
      empty = true;
    f->editorFlags = (f->editorFlags & ~kFEReading) | was;
    if (!empty && value.type == kVTGraphic && (!VPget<BitmapRec*>(&value) || Bitmap_blank(VPget<BitmapRec*>(&value))))
      empty = true;
    if (!empty && value.type == kVTOle && !VPget<OLE2STORAGE*>(&value)) empty = true;
    if (!empty && value.type != kVTGraphic && value.type != kVTOle) empty = true;
  } else {
    if (FFgetValueReusing(f, &value, nullptr) || (value.flags & kVPBlank)) empty = true;
    if (value.type == kVTText && (!VPtext(&value) || !VPtext(&value)[0])) empty = true;
  }
  if (empty || buttons) FreeValueProp(&value);
  if (empty && table && (f->fieldFlags & kFFDeleteWhenEmpty)) return kLeftOutEmpty;
  if (reports && !empty && (table || f->binding.kind == kFBCalculated)) {
    tellHoldsData(f, target);
  } else if (reports && empty && isEditLike(display) && fits(f)) {
    return kLeftOutEmpty;
  }
  // A calculation that works out a picture or an object shows it as one.
  if (!empty && isEditLike(display) && f->binding.kind == kFBCalculated) {
    if (value.type == kVTGraphic) display = kFDGraphic;
    else if (value.type == kVTOle) display = kFDOle;
  }
  return 0;
}

int FieldCompose::placeAsItStands(std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target, bool atBottom,
                                   UIObject** out) {
  // Lists, buttons, pictures and objects are placed as they stand.
  UIObject* made = nullptr;
  UIObject* frame = nullptr;
  int rc = 0;
  if (display == kFDList) {
    const UIObject* list = FFlistOf(f);
    const std::int32_t need = list && (f->layoutFlags & kFOFitHeight) ? list->top + list->height : f->height;
    rc = need > room && !atBottom ? kTooLarge : listCopy(f, &value, empty, &made);
  } else if (buttons) {
    rc = buttonsCopy(f, &made);
    if (!rc && made->height > room && !atBottom) {
      // Buttons do not break: the box goes whole to where there is room for it.
      UIOdestroy(made);
      made = nullptr;
      rc = kTooLarge;
    }
  } else if (display == kFDGraphic || display == kFDOle) {
    if (!(f->layoutFlags & kFOFitHeight) && !atBottom && f->height > room) rc = kTooLarge;
    const LongPoint fieldSize = region ? LongPoint{region->width, region->height} : LongPoint{o->width, o->height};
    LongPoint size = fieldSize;
    if (!rc && !empty && display == kFDGraphic) size = pictureSize(f, VPget<BitmapRec*>(&value), fieldSize);
    const std::int32_t offset = region ? region->top : 0;
    if (!rc && !empty && offset + size.y > room && !atBottom) rc = kTooLarge;
    if (!rc && labeled) {
      UIObject* label = nullptr;
      frame = FFmakeStaticFrame(document, f, &label, o->width, o->height, 0);
      if (!frame) rc = kOutOfMemory;
    }
    if (!rc && empty) {
      FormBox* b = lookBox(document, f);
      if (!b) rc = kOutOfMemory;
      else setBounds(b, region ? region->left : 0, region ? region->top : 0, fieldSize.x, fieldSize.y), made = b;
    } else if (!rc) {
      rc = pictureCopy(f, display == kFDGraphic, &value, size, &made);
    }
    if (!rc && frame) {
      // The picture stands in the frame at the edit region's place, framed as the region is.
      made->left = region ? region->left : 0;
      made->top = region ? region->top : 0;
      if (region && !empty) setFrame(made, display == kFDGraphic, static_cast<const FormEditRegion*>(region)->frame);
      UICinsertChild(frame, made, 1, nullptr, 0);
      made->left = region ? region->left : 0;
      made->top = region ? region->top : 0;
      frame->width = std::max(frame->width, made->left + made->width);
      frame->height = std::max(frame->height, made->top + made->height);
      static_cast<UIContainer*>(frame)->extentW = frame->width;
      static_cast<UIContainer*>(frame)->extentH = frame->height;
      made = frame;
    } else if (!rc && !empty) {
      setFrame(made, display == kFDGraphic, f->frame);
    }
    if (rc && made && made != frame) UIOdestroy(made);
    if (rc && frame) UIOdestroy(frame);
  } else {
    rc = kLeftOut;
  }
  FreeValueProp(&value);
  if (rc) return rc;
  return placeDirectly(made, o, room, x, y, target, out);
}

int FieldCompose::makeTextCopy(UIObject** out) {
  UIObject* frame = nullptr;
  UIObject* copy = nullptr;
  int rc = 0;
  if (labeled) {
    UIObject* label = nullptr;
    frame = FFmakeStaticFrame(document, f, &label, o->width, o->height, 0);
    if (!frame) rc = kOutOfMemory;
  }
  if (!rc && (empty || blankRecord)) {
    FormBox* b = lookBox(document, f);
    if (!b) rc = kOutOfMemory;
    else {
      setBounds(b, region ? region->left : 0, region ? region->top : 0, region ? region->width : o->width,
                region ? region->height : o->height);
      if (frame) UICinsertChild(frame, b, 1, nullptr, 0);
      copy = b;
    }
  } else if (!rc) {
    rc = staticText(f, region, frame, &value, &copy, longText ? memo.c_str() : nullptr, type, sub);
  }
  FreeValueProp(&value);
  if (rc) {
    if (frame) UIOdestroy(frame);
    return rc;
  }
  if (frame) copy = frame;
  if (!fits(f)) {
    copy->width = o->width;
    copy->height = o->height;
  }
  *out = copy;
  return 0;
}

int FieldCompose::composeCopy(UIObject* copy, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
                              bool taller, UIObject** out, void** outContinuation) {
  auto compose = reinterpret_cast<FOcomposeOp>(copy->cls->ops[kFOSlotCompose]);
  if (!(previous || taller) || !compose) return placeDirectly(copy, o, room, x, y, target, out);
  // The copy composes itself (a FastText breaks its text over pages).
  void* next = nullptr;
  UIObject* placed = nullptr;
  FFnameCopy(copy, o, 0);
  const int rc = compose(copy, previous ? previous->data : nullptr, room, x, y, target, &placed, &next);
  if (rc) {
    if (!previous) UIOdestroy(copy);
    return rc;
  }
  if (placed) placed->modeBits |= 0x6;
  if (reports && previous) {
    tellHoldsData(f, target);
  }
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
}  // namespace lrfieldcompose

int FFcomposeOnPage(UIObject* o, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y,
                    UIObject* target, UIObject** out, void** outContinuation) {
  *out = nullptr;
  *outContinuation = nullptr;
  FormField* f = FFfield(o);
  if (!f) return kLeftOut;
  FieldCompose field(o, f, static_cast<FFcontinuation*>(continuation));
  // Leaving out: an undefined field that shows an edit, or that is deleted when empty; a
  // group's field on a record that did not begin its group.
  if (field.undefined && (isEditLike(field.display) || (f->fieldFlags & kFFDeleteWhenEmpty))) return kLeftOutEmpty;
  if (!groupShown(f, field.document)) return kLeftOutEmpty;
  if (int rc = field.readValue(target)) return rc;
  if (isEditLike(field.display) && field.empty && fits(f)) {
    FreeValueProp(&field.value);
    return kLeftOutEmpty;
  }
  if (int rc = FMreportCallsOf().canInstantiate(o, target, room)) {
    FreeValueProp(&field.value);
    return rc;
  }
  // A memo wraps its words; a field without word wrap does not break. A field whose container
  // does not grow is at its bottom when the room reaches the container's inner bottom: it takes
  // what room is left there.
  KeepFlags keep(f);
  if (field.table && field.type == kTypeBlob && (field.sub == kSubMemo || field.sub == kSubFormattedMemo))
    f->fieldFlags |= kFFWordWrap;
  const bool atBottom = !(target->layoutFlags & kFOFitHeight) && room + y >= innerBottom(target);
  if (!(f->fieldFlags & kFFWordWrap)) f->layoutFlags &= ~kFOBreakable;
  const bool breaks = (f->fieldFlags & kFFWordWrap) && (f->layoutFlags & kFOBreakable);
  UIObject* copy = field.previous ? field.previous->copy : nullptr;
  if (!copy && !isEditLike(field.display)) return field.placeAsItStands(room, x, y, target, atBottom, out);
  if (!copy)
    if (int rc = field.makeTextCopy(&copy)) return rc;
  const bool taller = copy->height > room && !atBottom;
  if (taller && !breaks && !fits(copy)) {
    if (!field.previous) UIOdestroy(copy);
    return kTooLarge;
  }
  return field.composeCopy(copy, room, x, y, target, taller, out, outContinuation);
}

namespace lrfieldcompose {
// What a field's refill found it to be on this page: a plain edit of a table's column that is
// not a memo, with the binding's type, known by everything that finding read (the field's
// display, flags, binding and group, its document's record and mode, the link and its cursor).
// A field that stands as it did is the same kind of field again.
struct RefillKind {
  const FormField* field = nullptr;
  const FormMgr* record = nullptr;
  std::uint32_t documentFlags = 0;
  std::int32_t displayType = 0, display = 0;
  std::uint32_t fieldFlags = 0, editorFlags = 0, binding = 0;
  const void* group = nullptr;
  const TableLink* link = nullptr;
  hZqeCur cursor = 0;
  std::uint16_t fieldNumber = 0, valueType = 0;
  std::uint16_t type = 0, sub = 0;

  static std::uint32_t bindingWord(const FormField* f) { return f->binding.kind | (f->binding.summaryOp << 8); }
  bool holds(const FormField* f, const FormMgr* r) const {
    return field == f && record == r && r && documentFlags == r->documentFlags && displayType == f->displayType &&
           fieldFlags == f->fieldFlags && editorFlags == f->editorFlags && binding == bindingWord(f) &&
           group == f->group && link == f->binding.tableLink && link && cursor == link->cursor &&
           fieldNumber == f->binding.fieldNumber && valueType == f->binding.valueType;
  }
  void learn(const FormField* f, const FormMgr* r, std::int32_t shown, std::uint16_t t, std::uint16_t s) {
    field = f;
    display = shown;
    record = r;
    documentFlags = r ? r->documentFlags : 0;
    displayType = f->displayType;
    fieldFlags = f->fieldFlags;
    editorFlags = f->editorFlags;
    binding = bindingWord(f);
    group = f->group;
    link = f->binding.tableLink;
    cursor = link ? link->cursor : 0;
    fieldNumber = f->binding.fieldNumber;
    valueType = f->binding.valueType;
    type = t;
    sub = s;
  }
};

// The column reads of the fields refilled on the page being composed (the columns of a frame's
// rows), and what each field was found to be, learned on each page again.
struct PageReads {
  static constexpr std::size_t kSites = 16;
  struct Site {
    FFcolumnRead read;
    RefillKind kind;
  };
  std::uint64_t page = 0;
  Site sites[kSites];
  std::size_t next = 0;
  // The field's site on this page (one to learn in, for a field that has none), or null while
  // no page is composed.
  Site* of(const FormField* f) {
    const std::uint64_t now = FTmeasuringPageNumber();
    if (!now) return nullptr;
    if (now != page) {
      for (Site& s : sites) s = {};
      page = now;
      next = 0;
    }
    for (Site& s : sites)
      if (s.read.field == f) return &s;
    Site* site = &sites[next];
    next = (next + 1) % kSites;
    *site = {};
    return site;
  }
};
PageReads& pageReads() {
  static PageReads reads;
  return reads;
}
}  // namespace lrfieldcompose

namespace lrfieldcompose {
constexpr int kComposeAnew = 1;
// The value a field's FastText copy in the target takes when refilled, into field.value: 0, else
// kComposeAnew when it is to be composed anew.
int refillValue(FormFastText* t, UIObject* copy, UIObject* target, FieldCompose& field) {
  UIObject* o = field.o;
  FormField* f = field.f;
  if (!t || !f || t->source != f || copy->container != target || !target) return kComposeAnew;
  if (t->state & (kFTMemo | kFTBlobOpen | kFTSegment)) return kComposeAnew;
  PageReads::Site* site = (f->state & kFFStateNoRecord) ? nullptr : pageReads().of(f);
  const FormMgr* record = site ? FMrecord(field.document) : nullptr;
  const bool known = site && site->kind.holds(f, record);
  if (known) {
    // The same field as on this page's rows before.
    field.display = site->kind.display;
    field.type = site->kind.type;
    field.sub = site->kind.sub;
  } else {
    field.findDisplay();
    // Only a plain edit of a table's column that is not a memo: one whose value, read, is a
    // line of text in a FastText (any other kind of field, or a value left out or blank, is
    // composed anew).
    if (field.undefined || field.labeled || field.buttons || field.reports || !isEditLike(field.display) ||
        f->group || f->binding.kind != kFBTable)
      return kComposeAnew;
    FFbindingType(&f->binding, &field.type, &field.sub);
    if (field.type == kTypeBlob) return kComposeAnew;
  }
  // A column read on this page already is read again straight from its record.
  if (site && FFreadColumnAgain(f, site->read, &field.value)) {
    field.table = true;
  } else {
    if (field.readValue(target) || field.empty || field.blankRecord || field.value.type == kVTNone ||
        field.value.type == kVTMemo || field.value.type == kVTGraphic || field.value.type == kVTOle) {
      FreeValueProp(&field.value);
      return kComposeAnew;
    }
    if (site) FFlearnColumnRead(f, &field.value, &site->read);
  }
  if (site && !known) site->kind.learn(f, record, field.display, field.type, field.sub);
  return 0;
}
}  // namespace lrfieldcompose

int FFrefillOnPage(UIObject* o, UIObject* copy, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target) {
  FormFastText* t = FTobject(copy);
  FormField* f = FFfield(o);
  FieldCompose field(o, f, nullptr, false);
  if (refillValue(t, copy, target, field)) return kComposeAnew;
  if (FMreportCallsOf().canInstantiate(o, target, room)) {
    FreeValueProp(&field.value);
    return kComposeAnew;
  }
  // The copy as a new one is: what composing gave it before goes.
  const bool atBottom = !(target->layoutFlags & kFOFitHeight) && room + y >= innerBottom(target);
  int rc = 0;
  {
    KeepFlags keep(f);
    if (!(f->fieldFlags & kFFWordWrap)) f->layoutFlags &= ~kFOBreakable;
    t->state = 0;
    t->start = t->end = 0;
    t->lineHeight = t->lineCount = 0;
    rc = fillText(t, f, nullptr, nullptr, false, &field.value, nullptr, field.type, true);
  }
  FreeValueProp(&field.value);
  if (rc) return rc;
  if (!fits(f)) {
    copy->width = o->width;
    copy->height = o->height;
  }
  // Taller than the room: the copy breaks or moves, which composing decides.
  if (copy->height > room && !atBottom) return kComposeAnew;
  if (copy->height > room) copy->height = room;
  copy->left = x;
  copy->top = y;
  return 0;
}

namespace lrfieldcompose {
// A text is one line when it is not empty and has no line break: a text of `n` characters, or
// the zero-ended text (looked through once).
bool unbroken(const char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (s[i] == '\n' || s[i] == '\r') return false;
  return n != 0;
}
bool unbroken(const char* s) {
  const char* p = s;
  for (; *p; ++p)
    if (*p == '\n' || *p == '\r') return false;
  return p != s;
}
// A line's text (`n` characters) keeps the size of the field's FastText copy when both are one
// line in the field's looks.
bool keepsLine(const FormFastText* t, const FormField* f, const char* s, std::size_t n) {
  return unbroken(s, n) && t->text && unbroken(t->text) && t->font == f->font && t->fontColour == f->fontColour;
}
}  // namespace lrfieldcompose

int FFlineTextOnPage(UIObject* o, UIObject* copy, UIObject* target, std::string* text) {
  FormFastText* t = FTobject(copy);
  FormField* f = FFfield(o);
  if (!f) return kComposeAnew;
  FieldCompose field(o, f, nullptr, false);
  if (refillValue(t, copy, target, field)) return kComposeAnew;
  // The text as fillText sets it.
  const std::size_t from = text->size();
  char shown[256];
  text->append(valueShown(f, &field.value, field.type, shown));
  FreeValueProp(&field.value);
  const bool line = keepsLine(t, f, text->data() + from, text->size() - from);
  if (!line) text->resize(from);
  return line ? 0 : kComposeAnew;
}

namespace lrfieldcompose {
// Whether two columns' reads went through the same link in the same state (the second's link
// then holds where the first's does).
bool sameLink(const FFcolumnRead& a, const FFcolumnRead& b) {
  return a.link == b.link && a.descs == b.descs && a.fields == b.fields && a.buffer == b.buffer &&
         a.recordState == b.recordState && a.openState == b.openState && a.linkOptions == b.linkOptions &&
         a.languageDriver == b.languageDriver;
}
}  // namespace lrfieldcompose

struct FFlineReads::Cells {
  struct Cell {
    const UIObject* copy = nullptr;
    const UIObject* source = nullptr;
    FormField* field = nullptr;
    FFcolumnRead read;
    lrfieldcompose::RefillKind kind;
  };
  std::uint64_t page = 0;
  const UIObject* model = nullptr;
  const UIManager* document = nullptr;
  const FormMgr* record = nullptr;
  std::uint32_t documentFlags = 0;
  std::vector<Cell> cells;

  // The cells as the fields' reads on this page left them, when every field of the model's
  // FastTexts read a column of one link straight from its record, in the same record of the
  // frame, and its record is the one the link stands on.
  bool learn(UIObject* model, std::uint64_t now) {
    using namespace lrfieldcompose;
    cells.clear();
    page = 0;
    this->model = nullptr;
    PageReads& reads = pageReads();
    if (reads.page != now) return false;
    const FMrecordCalls& records = FMrecordCallsOf();
    const UIObject* record = nullptr;
    const FormMgr* form = nullptr;
    for (UIObject* o = static_cast<UIContainer*>(model)->first; o; o = o->next) {
      const FormFastText* t = FTobject(o);
      FormField* f = t && t->source ? FFfield(t->source) : nullptr;
      if (!f) return false;
      const PageReads::Site* site = nullptr;
      for (const PageReads::Site& s : reads.sites)
        if (s.read.field == f && s.kind.field == f) site = &s;
      if (!site || !site->read.link || (site->read.type == ZQE_FLD_ALPHA && site->read.read != kVTText)) return false;
      if (cells.empty()) {
        // The link first: the field's column is read from the columns it held (the others' links
        // are the same, in the same state).
        if (!FFcolumnLinkHolds(site->read)) return false;
        document = f->manager;
        form = FMrecord(f->manager);
        if (!form || (form->documentFlags & kFMDocDesign)) return false;
        record = records.enclosingRecord(f);
        if (FFrecordIndex(f) != 0) return false;
      } else if (f->manager != document || !sameLink(cells.front().read, site->read) ||
                 records.enclosingRecord(f) != record) {
        return false;
      }
      if (!site->kind.holds(f, form) || !FFcolumnFieldHolds(f, site->read)) return false;
      cells.push_back({o, t->source, f, site->read, site->kind});
    }
    if (cells.empty()) return false;
    this->record = form;
    documentFlags = form->documentFlags;
    page = now;
    this->model = model;
    return true;
  }
};

namespace lrfieldcompose {
std::uint64_t& linesReadAgain() {
  static std::uint64_t lines = 0;
  return lines;
}
}  // namespace lrfieldcompose

std::uint64_t FFlinesReadAgain() { return lrfieldcompose::linesReadAgain(); }

FFlineReads::FFlineReads() : cells_(new Cells) {}
FFlineReads::~FFlineReads() { delete cells_; }

int FFlineTextsAgain(FFlineReads& reads, UIObject* model, std::string* texts, std::uint32_t* starts, std::size_t count) {
  using namespace lrfieldcompose;
  FFlineReads::Cells& c = *reads.cells_;
  const std::uint64_t now = FTmeasuringPageNumber();
  if (!now || !model) return kComposeAnew;
  if ((c.page != now || c.model != model) && !c.learn(model, now)) return kComposeAnew;
  if (c.cells.size() != count) return kComposeAnew;
  // What every cell's read shares, checked once for the line: the document's mode, the engine
  // clear, the record the fields show the one their link stands on (a field of a repeated
  // record's row would move it). The rest of what a field's read went through (its display,
  // binding and column) is checked when the page's first lines are learned: nothing but the
  // composing of the page runs between its lines, and that changes none of it.
  const FormMgr* record = FMrecord(const_cast<UIManager*>(c.document));
  if (!record || record != c.record || record->documentFlags != c.documentFlags || !FFcolumnClear() ||
      FFrecordIndex(c.cells.front().field) != 0)
    return kComposeAnew;
  const std::size_t from = texts->size();
  const auto refuse = [&] {
    texts->resize(from);
    return kComposeAnew;
  };
  std::size_t i = 0;
  for (UIObject* o = static_cast<UIContainer*>(model)->first; o; o = o->next, ++i) {
    if (i == count) return refuse();
    const FFlineReads::Cells::Cell& cell = c.cells[i];
    FormFastText* t = FTobject(o);
    FormField* f = cell.field;
    // What composing the page may change of each field's read: its copy, its state and link.
    if (o != cell.copy || !t || t->source != cell.source || o->container != model ||
        (t->state & (kFTMemo | kFTBlobOpen | kFTSegment)) || (f->state & kFFStateNoRecord) ||
        f->state != cell.read.fieldState || f->editorFlags != cell.read.editorFlags ||
        f->binding.tableLink != cell.read.link || (i == 0 && !FFcolumnLinkHolds(cell.read)))
      return refuse();
    const FFcolumnRead& site = cell.read;
    const std::uint8_t* rec = site.buffer;
    if (rec[site.nullOffset]) return refuse();
    starts[i] = std::uint32_t(texts->size());
    const std::size_t at = texts->size();
    if (site.type == ZQE_FLD_ALPHA) {
      // An empty text is left to the general read, which tells it apart.
      if (!rec[site.offset]) return refuse();
      const char* v = reinterpret_cast<const char*>(rec + site.offset);
      texts->append(v, strnlen(v, site.length - 1u));
    } else {
      ValueProp value;
      NewValueProp(&value);
      value.type = site.read;
      value.flags = 0;
      std::memset(value.data, 0, sizeof value.data);
      std::memcpy(value.data, rec + site.offset, site.length);
      value.format = f->formats;
      char shown[256];
      std::uint16_t type = cell.kind.type;
      FFvalueText(f, &value, shown, &type);
      FreeValueProp(&value);
      texts->append(shown);
    }
    if (!keepsLine(t, f, texts->data() + at, texts->size() - at)) return refuse();
    texts->push_back('\0');
  }
  if (i != count) return refuse();
  ++linesReadAgain();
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
