// The Binary and Graphic values: one scheme of storage, conversion and refused operators over a
// record each owns (a Blob for Binary, a bitmap record for Graphic), and their file, clipboard
// and size procedures.
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "RTL/refusals.h"
#include "coresvc/appinfo.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "kelrun/RTL/array.h"
#include "coresvc/bitmap.h"
#include "RTL/numeric.h"
#include "kelrun/RTL/strings.h"
#include "RTL/strprocs.h"

namespace krbinary {
using D = kelDatum;

constexpr std::int32_t kBinaryType = 20, kGraphicType = 10;
const kelClassDescription kBinaryDesc{kelClassBinary, "Binary"};
const kelClassDescription kGraphicDesc{kelClassGraphic, "Graphic"};

// The class-specific part of the scheme.
struct BinaryClass {
  static constexpr unsigned id = kelClassBinary;
  static constexpr std::int32_t type = kBinaryType;
  static constexpr int storeSlot = 32;
  static const kelClassDescription* description() { return &kBinaryDesc; }
  static void* record(D* v) { return kelBinaryRecordOf(static_cast<kelBinary*>(v)); }
  static void* detach(D* v) { return kelDetachBinaryRecord(static_cast<kelBinary*>(v)); }
  static void attach(D* v, void* r) {
    if (!kelAttachBinaryRecord(static_cast<kelBinary*>(v), r)) {
      Blob_free(static_cast<Blob*>(r));
      kelValueError(kelMsgClass, 34822);
    }
  }
  static void freeRecord(void* r) { Blob_free(static_cast<Blob*>(r)); }
  static void* newEmpty() {
    Blob* b = Blob_new();
    if (!b) kelValueError(kelMsgClass, 34822);
    return b;
  }
  // A copy of the record that the value owns on its own.
  static void* copy(const void* r) {
    Blob* b = Blob_new();
    if (!b) kelValueError(kelMsgClass, 34822);
    if (!Blob_clone(b, static_cast<const Blob*>(r), 1)) {
      Blob_free(b);
      kelValueError(kelMsgClass, 34822);
    }
    return b;
  }
};
struct GraphicClass {
  static constexpr unsigned id = kelClassGraphic;
  static constexpr std::int32_t type = kGraphicType;
  static constexpr int storeSlot = 33;
  static const kelClassDescription* description() { return &kGraphicDesc; }
  static void* record(D* v) { return kelGraphicRecordOf(static_cast<kelGraphic*>(v)); }
  static void* detach(D* v) { return kelDetachGraphicRecord(static_cast<kelGraphic*>(v)); }
  static void attach(D* v, void* r) {
    if (!kelAttachGraphicRecord(static_cast<kelGraphic*>(v), r)) {
      Bitmap_free(static_cast<BitmapRec*>(r));
      kelValueError(kelMsgClass, 34822);
    }
  }
  static void freeRecord(void* r) { Bitmap_free(static_cast<BitmapRec*>(r)); }
  static void* newEmpty() {
    BitmapRec* b = Bitmap_new();
    if (!b) kelValueError(kelMsgClass, 34822);
    return b;
  }
  static void* copy(const void* r) {
    BitmapRec* b = Bitmap_new();
    if (b && !Bitmap_clone(b, static_cast<const BitmapRec*>(r), 1, GMEM_MOVEABLE)) {
      Bitmap_free(b);
      b = nullptr;
    }
    if (!b) kelValueError(kelMsgClass, 34822);
    return b;
  }
};

std::uint32_t& link1(D* v) { return static_cast<kelBinary*>(v)->link1; }
std::uint32_t& link2(D* v) { return static_cast<kelBinary*>(v)->link2; }

template <class C>
const kelClassDescription* desc(D*) {
  return C::description();
}
int size(D*) { return 18; }
template <class C>
void clear(D* v) {
  C::freeRecord(C::detach(v));
  kelSetUnassigned(v);
}
template <class C>
void destructor(D* v, int flags) {
  clear<C>(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
template <class C>
void null(D* v) {
  clear<C>(v);
  if (void* r = C::newEmpty()) C::attach(v, r);
  kelMarkAssigned(v);
}
template <class C>
void blank(D* v) {
  null<C>(v);
  v->flags |= kelFlagBlank;
}
template <class C>
int assign(D* t, D* s, int flags) {
  s = kelResolveOperand(s);
  if (!kelCheckAssigned(s)) {
    kelClearAssigned(t);
    return 0;
  }
  return reinterpret_cast<int (*)(D*, D*, int)>(kelDatumTable()->slot[kelSlotAssign])(t, s, flags);
}
template <class C>
void toValueProp(D* v, std::uint8_t* record) {
  std::memset(record, 0, kelRec::Size);
  kelRec::setWord(record, kelRec::Flags, kelStateToValuePropFlags(v->flags));
  kelRec::setWord(record, kelRec::Type, C::type);
  void* r = C::record(v);
  std::memcpy(record + kelRec::Data, &r, sizeof r);
}
void* recordOf(const std::uint8_t* p) {
  void* r = nullptr;
  std::memcpy(&r, p + kelRec::Data, sizeof r);
  return r;
}
template <class C>
int assignValueProp(D* v, std::uint8_t* p, int flags) {
  if (C::record(v)) clear<C>(v);
  std::int32_t type = kelRec::word(p, kelRec::Type);
  if (kelRec::isBlank(p)) {
    blank<C>(v);
    return 1;
  }
  int result = 1;
  if (type == C::type) {
    void* r = recordOf(p);
    if (flags & 1) {
      // The record passes to the value; the holder of the record no longer frees it.
      std::memset(p + kelRec::Data, 0, sizeof r);
      if (r) C::attach(v, r);
    } else if (r) {
      C::attach(v, C::copy(r));
    }
    kelSetPlainAssigned(v);
  } else {
    std::uint8_t out[kelRec::Size];
    if (!kelFillFromValueProp(p, out, C::type, 0)) {
      kelClearAssigned(v);
      result = 0;
    } else if (kelRec::isBlank(out)) {
      blank<C>(v);
    } else {
      if (void* r = recordOf(out)) C::attach(v, r);
      kelSetPlainAssigned(v);
    }
  }
  if (flags & 1) kelFreeValueProp(p);
  if (!result) kelConversionErrorClasses(nullptr, kelValuePropClassIdOfType(type, 0), C::id, flags);
  return result;
}
template <class C>
D* copyImageTo(D* v, void* storage);
template <class C>
int intoSame(D* s, D* t) {
  std::uint8_t r[kelRec::Size];
  toValueProp<C>(s, r);
  return kelSlotOf<int (*)(D*, std::uint8_t*, int)>(t, kelSlotAssignValueProp)(t, r, 0);
}
template <class C>
void convertInto(D* s, D* t) {
  if (kelIsPlainAssigned(s)) {
    t->flags = std::uint8_t((t->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError)) |
                            (s->flags & (kelFlagAssigned | kelFlagBlank)));
  } else if (!kelResolveOperandState(s, t, kelCheckArithmetic)) {
    return;
  }
  if (!kelIsFixedClass(t) && t->classId != C::id) {
    kelClear(t);
    copyImageTo<C>(s, t);
    t->flags = std::uint8_t((s->flags & ~kelFlagFixedClass) | kelFlagOwnsStorage);
    return;
  }
  if (t->classId == C::id) {
    intoSame<C>(s, t);
    return;
  }
  if (t->classId == kelClassUIObject) {
    kelConvertIntoUIObject(s, t);
    return;
  }
  kelConvertRefused(s, t);
}
int hasLinks(D*) { return 1; }
void getLinks(D* v, std::uint32_t* a, std::uint32_t* b) {
  if (a) *a = link1(v);
  if (b) *b = link2(v);
}
void setLinks(D* v, std::uint32_t a, std::uint32_t b) {
  link1(v) = a;
  link2(v) = b;
}

#define KS(f) kelAsSlot(&f)
template <class C>
kelSlotTable makeTable() {
  kelSlotTable t{};
  kelFillDatumDefaults(t);
  t.slot[kelSlotClassDescription] = KS(desc<C>);
  t.slot[kelSlotDestructor] = KS(destructor<C>);
  t.slot[kelSlotClear] = KS(clear<C>);
  t.slot[kelSlotObjectSize] = KS(size);
  t.slot[kelSlotCopyImageTo] = KS(copyImageTo<C>);
  t.slot[kelSlotSetToBlankValue] = KS(blank<C>);
  t.slot[kelSlotSetToNullValue] = KS(null<C>);
  t.slot[kelSlotAssign] = KS(assign<C>);
  t.slot[kelSlotAssignValueProp] = KS(assignValueProp<C>);
  t.slot[kelSlotConvertInto] = KS(convertInto<C>);
  t.slot[kelSlotToValueProp] = KS(toValueProp<C>);
  t.slot[C::storeSlot] = KS(intoSame<C>);
  krrefusals::refuseOperators(t);
  t.slot[kelSlotHasLinkWords] = KS(hasLinks);
  t.slot[kelSlotGetLinkWords] = KS(getLinks);
  t.slot[kelSlotSetLinkWords] = KS(setLinks);
  return t;
}
#undef KS
const kelSlotTable kBinaryTable = makeTable<BinaryClass>();
const kelSlotTable kGraphicTable = makeTable<GraphicClass>();

template <class C>
D* copyImageTo(D* v, void* storage) {
  D* t = static_cast<D*>(storage);
  if (C::id == kelClassBinary)
    kelInitBinary(t);
  else
    kelInitGraphic(t);
  if (!kelIsAssigned(v)) return t;
  std::uint8_t r[kelRec::Size];
  toValueProp<C>(v, r);
  assignValueProp<C>(t, r, 0);
  t->flags = v->flags;
  return t;
}

// Binary procedures ------------------------------------------------------------------------------
using A = kelDatum* const*;
[[noreturn]] void parameterError(const char* method, const char* parameter, int reason) {
  kelParameterError("Binary", "Method", method, parameter, reason, 0);
  kelValueInternalError(34818, __FILE__, __LINE__);
}
bool begin(D* r, unsigned c) {
  kelClearErrorStack();
  kelRetype(r, c);
  return r->classId == c;
}
std::string expanded(std::string name);
std::string fileName(D* v) {
  kelScratchString s;
  kelAssign(&s, v, 0);
  return expanded(kelTextOf(&s));
}
std::string kelTextOfArgument(D* v) {
  kelScratchString s;
  kelAssign(&s, v, 0);
  return kelTextOf(&s);
}
// A file name expanded to a full path through the session's aliases.
std::string expanded(std::string name) {
  APInfo* app = AppGetInfo();
  if (!app || !app->session || name.empty()) return name;
  char in[260], out[260] = "";
  std::strncpy(in, name.c_str(), sizeof in - 1);
  in[sizeof in - 1] = '\0';
  if (VNMfullPathname(app->session, in, out) || !out[0]) return name;
  return out;
}
int readFromFile(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  kelRetype(self, kelClassBinary);
  if (self->classId != kelClassBinary) return 1;
  kelClear(self);
  std::string path = fileName(a[1]);
  if (path.empty()) parameterError("readFromFile", "fileName", 27440);
  Blob* blob = Blob_new();
  if (!blob) kelValueError(kelMsgClass, 34822);
  if (!Blob_readBlobFile(blob, path.c_str())) {
    Blob_free(blob);
    kelReasonError(27443, 4);
    return 1;
  }
  BinaryClass::attach(self, blob);
  kelSetPlainAssigned(self);
  return kelAssignLong(r, 1);
}
int writeToFile(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(self)) return 1;
  if (self->classId != kelClassBinary) parameterError("writeToFile", "value", 27437);
  std::string path = fileName(a[1]);
  if (path.empty()) parameterError("writeToFile", "fileName", 27440);
  Blob* blob = static_cast<Blob*>(BinaryClass::record(self));
  if (!blob) return 1;
  if (!Blob_writeBlobFile(blob, path.c_str())) {
    kelReasonError(27442, 4);
    return 1;
  }
  return kelAssignLong(r, 1);
}
int sizeOf(int, A a, D* r) {
  if (!begin(r, kelClassLongInt)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(self)) return 1;
  const Blob* blob = self->classId == kelClassBinary ? static_cast<const Blob*>(BinaryClass::record(self)) : nullptr;
  return kelAssignLong(r, blob ? std::int32_t(blob->size) : 0);
}

// Graphic procedures ------------------------------------------------------------------------------
[[noreturn]] void graphicParameterError(const char* method, const char* parameter, int reason) {
  kelParameterError("Graphic", "Method", method, parameter, reason, 0);
  kelValueInternalError(34818, __FILE__, __LINE__);
}
int graphicReadFromFile(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  kelClear(self);
  kelRetype(self, kelClassGraphic);
  if (self->classId != kelClassGraphic) return 1;
  std::uint8_t record[kelRec::Size] = {};
  if (!ImageReadFromFile(kelTextOfArgument(a[1]).c_str(), record)) return 1;
  BitmapRec* bitmap = static_cast<BitmapRec*>(recordOf(record));
  std::memset(record + kelRec::Data, 0, sizeof bitmap);  // the value takes the record over
  GraphicClass::attach(self, bitmap);
  kelSetPlainAssigned(self);
  return kelAssignLong(r, 1);
}
// writeToFile(fileName [, FileType [, options]]): always a BMP file.
int graphicWriteToFile(int cArgs, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(self)) return 1;
  const BitmapRec* bitmap =
      self->classId == kelClassGraphic ? static_cast<const BitmapRec*>(GraphicClass::record(self)) : nullptr;
  if (cArgs < 2 || !bitmap || !bitmap->dib) graphicParameterError("writeToFile", "fileName", 27440);
  std::string path = fileName(a[1]);
  if (path.empty() || Bitmap_writeBmpFile(bitmap, path.c_str()) != 0) {
    kelReasonError(27442, 4);
    return 1;
  }
  return kelAssignLong(r, 1);
}
int graphicWriteToClipboard(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(self) || self->classId != kelClassGraphic) return 1;
  auto* bitmap = static_cast<BitmapRec*>(GraphicClass::record(self));
  return kelAssignLong(r, bitmap && Bitmap_copy(bitmap, nullptr, TRUE) ? 1 : 0);
}
int graphicReadFromClipboard(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  kelClear(self);
  kelRetype(self, kelClassGraphic);
  if (self->classId != kelClassGraphic) return 1;
  BitmapRec* bitmap = Bitmap_new();
  if (!bitmap) kelValueError(kelMsgClass, 34822);
  if (!Bitmap_paste(bitmap, nullptr)) {
    Bitmap_free(bitmap);
    return 1;
  }
  GraphicClass::attach(self, bitmap);
  kelSetPlainAssigned(self);
  return kelAssignLong(r, 1);
}

// The clipboard ----------------------------------------------------------------------------------
#ifndef CF_DSPMETAFILEPICT
#define CF_DSPMETAFILEPICT 0x0083
#endif
// The standard formats by their names.
struct FormatName {
  const char* name;
  UINT format;
};
const FormatName kStandardFormats[] = {
    {"CF_TEXT", CF_TEXT},
    {"CF_BITMAP", CF_BITMAP},
    {"CF_METAFILEPICT", CF_METAFILEPICT},
    {"CF_SYLK", CF_SYLK},
    {"CF_DIF", CF_DIF},
    {"CF_TIFF", CF_TIFF},
    {"CF_OEMTEXT", CF_OEMTEXT},
    {"CF_DIB", CF_DIB},
    {"CF_PALETTE", CF_PALETTE},
    {"CF_PENDATA", CF_PENDATA},
    {"CF_RIFF", CF_RIFF},
    {"CF_WAVE", CF_WAVE},
    {"CF_OWNERDISPLAY", CF_OWNERDISPLAY},
    {"CF_DSPTEXT", CF_DSPTEXT},
    {"CF_DSPBITMAP", CF_DSPBITMAP},
    {"CF_DSPMETAFILEPICT", CF_DSPMETAFILEPICT},
    {"CF_UNICODETEXT", CF_UNICODETEXT},
    {"CF_ENHMETAFILE", CF_ENHMETAFILE},
};
// The forms engine's own format, which a name that resolves to no format stands for.
constexpr const char* kFormObjectFormat = "Kaldorn Form Object";

// A format's name: its standard name, else its registered name, else "Format <number>".
std::string formatName(UINT format) {
  for (const FormatName& f : kStandardFormats)
    if (f.format == format) return f.name;
  char name[128] = "";
  if (GetClipboardFormatNameA(format, name, sizeof name) > 0) return name;
  std::snprintf(name, sizeof name, "Format %u", format);
  return name;
}
// The format of a name: the forms engine's format, a standard one, or a registered format that
// is on the clipboard now; 0 for none (or a name that cannot be read).
UINT formatOfName(D* value) {
  char name[128];
  if (!kelArgToString(value, name, sizeof name)) return 0;
  if (lstrcmpiA(name, kFormObjectFormat) == 0) return RegisterClipboardFormatA(kFormObjectFormat);
  for (const FormatName& f : kStandardFormats)
    if (lstrcmpiA(name, f.name) == 0) return f.format;
  if (!OpenClipboard(nullptr)) return 0;
  UINT found = 0;
  char registered[128];
  for (UINT f = EnumClipboardFormats(0); f && !found; f = EnumClipboardFormats(f))
    if (GetClipboardFormatNameA(f, registered, sizeof registered) > 0 && lstrcmpiA(registered, name) == 0) found = f;
  CloseClipboard();
  return found;
}
int writeToClipboard(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  if (!kelCheckAssigned(self) || self->classId != kelClassBinary) return 1;
  Blob* blob = static_cast<Blob*>(BinaryClass::record(self));
  if (!blob) return 1;
  UINT format = formatOfName(a[1]);
  if (!format) format = RegisterClipboardFormatA(kFormObjectFormat);
  return kelAssignLong(r, format && Blob_copy(blob, nullptr, format, TRUE) ? 1 : 0);
}
int readFromClipboard(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  D* self = kelResolveOperand(a[0]);
  kelClear(self);
  kelRetype(self, kelClassBinary);
  if (self->classId != kelClassBinary) return 1;
  const UINT format = formatOfName(a[1]);
  if (!format) return 1;
  Blob* blob = Blob_new();
  if (!blob) kelValueError(kelMsgClass, 34822);
  if (!Blob_paste(blob, nullptr, format)) {
    Blob_free(blob);
    return 1;
  }
  BinaryClass::attach(self, blob);
  kelSetPlainAssigned(self);
  return kelAssignLong(r, 1);
}
int clipboardErase(int, A, D*) {
  kelClearErrorStack();
  if (!OpenClipboard(nullptr)) return 1;
  EmptyClipboard();
  CloseClipboard();
  return 1;
}
int clipboardHasFormat(int, A a, D* r) {
  if (!begin(r, kelClassLogical)) return 0;
  kelAssignLong(r, 0);
  char name[128];
  if (!kelArgToString(a[0], name, sizeof name)) return 1;
  if (!OpenClipboard(nullptr)) return 1;
  bool found = false;
  for (UINT f = EnumClipboardFormats(0); f && !found; f = EnumClipboardFormats(f))
    found = lstrcmpiA(formatName(f).c_str(), name) == 0;
  CloseClipboard();
  return kelAssignLong(r, found ? 1 : 0);
}
int enumFormats(int, A a, D* r) {
  if (!begin(r, kelClassSmallInt)) return 0;
  kelAssignLong(r, 0);
  D* names = kelResolveOperand(a[1]);
  if (names->classId != kelClassArray) return 1;
  kelArrayClearElements(names);
  if (!OpenClipboard(nullptr)) return 1;
  std::vector<std::string> found;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) found.push_back(formatName(f));
  CloseClipboard();
  for (const std::string& n : found) {
    kelScratchString s;
    kelAssignString(&s, n.c_str());
    kelArrayAddLast(names, &s);
  }
  return kelAssignLong(r, std::int32_t(found.size()));
}

constexpr std::uint8_t Bn = kelClassBinary;
const kelRoutineBinding kBindings[] = {
    {Bn, 0, "readFromFile", readFromFile},
    {Bn, 1, "writeToFile", writeToFile},
    {Bn, 2, "writeToClipboard", writeToClipboard},
    {Bn, 3, "readFromClipboard", readFromClipboard},
    {Bn, 4, "ClipboardErase", clipboardErase},
    {Bn, 5, "ClipboardHasFormat", clipboardHasFormat},
    {Bn, 6, "enumClipboardFormats", enumFormats},
    {Bn, 7, "ClipboardEnum", enumFormats},
    {Bn, 8, "size", sizeOf},
};
constexpr std::uint8_t Gr = kelClassGraphic;
const kelRoutineBinding kGraphicBindings[] = {
    {Gr, 0, "readFromFile", graphicReadFromFile},
    {Gr, 1, "writeToFile", graphicWriteToFile},
    {Gr, 2, "writeToFile", graphicWriteToFile},
    {Gr, 3, "writeToFile", graphicWriteToFile},
    {Gr, 4, "readFromClipboard", graphicReadFromClipboard},
    {Gr, 5, "writeToClipboard", graphicWriteToClipboard},
};
}  // namespace krbinary

void kelInitBinary(kelDatum* v) { kelInitHeader(v, &krbinary::kBinaryTable, kelClassBinary, 0x11, sizeof(kelBinary)); }
void kelInitGraphic(kelDatum* v) { kelInitHeader(v, &krbinary::kGraphicTable, kelClassGraphic, 0x11, sizeof(kelGraphic)); }

const kelRoutineBinding* kelBinaryBindings(int* count) {
  *count = int(sizeof krbinary::kBindings / sizeof krbinary::kBindings[0]);
  return krbinary::kBindings;
}
const kelRoutineBinding* kelGraphicBindings(int* count) {
  *count = int(sizeof krbinary::kGraphicBindings / sizeof krbinary::kGraphicBindings[0]);
  return krbinary::kGraphicBindings;
}

int ImageReadFromFile(const char* fileName, std::uint8_t* record) {
  kelFreeValueProp(record);
  const std::string path = krbinary::expanded(fileName ? fileName : "");
  BitmapRec* bitmap = path.empty() ? nullptr : Bitmap_new();
  if (!bitmap) krbinary::graphicParameterError("readFromFile", "fileName", 27440);
  if (Bitmap_readBmpFile(bitmap, path.c_str()) != 0) {
    Bitmap_free(bitmap);
    kelReasonError(27443, 4);
    return 0;
  }
  std::memset(record, 0, kelRec::Size);
  kelRec::setWord(record, kelRec::Type, krbinary::kGraphicType);
  kelRec::setWord(record, kelRec::Flags, kelRec::Owns);
  std::memcpy(record + kelRec::Data, &bitmap, sizeof bitmap);
  return 1;
}
