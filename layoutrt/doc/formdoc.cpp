// The document record of a form, report, script or library: its creation values, clone and
// release, and its records in document files (settings, title, type, style sheet, publishing,
// colour, string list), including the rules for older files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "internal.h"
#include "objsvc/props.h"

namespace layoutrt {
namespace lrformdoc {
constexpr std::uint16_t kTagEnd = 0, kTagSettings = 14, kTagTitle = 15, kTagType = 46, kTagStyleSheet = 52,
                        kTagColour = 62, kTagPublishing = 66, kTagParams = 67, kTagStringList = 71;

char* heapText(const char* text) {
  const std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

bool isReportClass(std::uint32_t key) { return key == 19 || key == 20 || key == 21; }

// Little-endian fields of a record body.
struct Out {
  std::uint8_t* p;
  std::size_t at = 0;
  void u8(std::uint32_t v) { p[at++] = std::uint8_t(v); }
  void u16(std::uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(std::uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void bytes(const void* b, std::size_t n) {
    std::memcpy(p + at, b, n);
    at += n;
  }
};
struct In {
  const std::uint8_t* p;
  std::size_t size;
  std::size_t at = 0;
  bool ok = true;
  std::uint32_t u8() {
    if (at + 1 > size) return ok = false, 0;
    return p[at++];
  }
  std::uint32_t u16() {
    const std::uint32_t a = u8();
    return a | u8() << 8;
  }
  std::uint32_t u32() {
    const std::uint32_t a = u16();
    return a | u16() << 16;
  }
  std::int32_t i32() { return std::int32_t(u32()); }
};

// One record written whole: tag, length with the head, body.
int writeRecord(BIOSTRUCT* s, std::uint16_t tag, const void* body, std::size_t n) {
  return writeClassRecord(s, tag, body, n);
}

int writeSettings(const FormDocument* d, const FormMgr* f, BIOSTRUCT* s) {
  std::uint8_t b[89];
  Out o{b};
  o.u16(f->documentFlags);
  o.u16(std::uint32_t(f->zoom));
  o.u32(std::uint32_t(f->pageWidth));
  o.u32(std::uint32_t(f->pageHeight));
  o.u32(std::uint32_t(f->printable.left));
  o.u32(std::uint32_t(f->printable.top));
  o.u32(std::uint32_t(f->printable.right));
  o.u32(std::uint32_t(f->printable.bottom));
  o.u32(std::uint32_t(f->designOffset[0]));
  o.u32(std::uint32_t(f->designOffset[1]));
  o.u16(std::uint32_t(f->orientation));
  o.u32(std::uint32_t(f->designValue[0]));
  o.u32(std::uint32_t(f->designValue[1]));
  o.u16(f->gridUnits);
  o.u8(f->gridByte);
  o.u32(std::uint32_t(f->designValue6));
  o.u32(std::uint32_t(f->gridX));
  o.u32(std::uint32_t(f->gridY));
  o.u16(f->gridMajor);
  o.u16(f->gridSubdivisions);
  o.u16(f->displayFlags);
  o.u16(f->designFlags2);
  o.u16(f->rulerFlags);
  o.u32(std::uint32_t(f->designValue[2]));
  o.u32(std::uint32_t(f->designValue[3]));
  o.u32(f->pageCount);
  o.u16(uidCountToMax(const_cast<FormDocument*>(d)));
  o.u32(f->windowStyle);
  return writeRecord(s, kTagSettings, b, o.at);
}

// Record 14 at the file's version: 89 bytes, 87 before the orientation (18), 83 before the
// window style (16).
int readSettings(FormDocument* d, FormMgr* f, const std::uint8_t* p, std::size_t n, int version) {
  const std::size_t wanted = version >= 18 ? 89 : version >= 16 ? 87 : 83;
  if (n < wanted) return BIOERR_RECLEN;
  In in{p, n};
  f->documentFlags = (f->documentFlags & ~0xFFFFu) | in.u16() | kFMDocDesign;
  f->zoom = std::int16_t(in.u16());
  f->pageWidth = in.i32();
  f->pageHeight = in.i32();
  f->printable.left = in.i32();
  f->printable.top = in.i32();
  f->printable.right = in.i32();
  f->printable.bottom = in.i32();
  f->designOffset[0] = in.i32();
  f->designOffset[1] = in.i32();
  if (version >= 18) f->orientation = std::int32_t(in.u16());
  f->designValue[0] = in.i32();
  f->designValue[1] = in.i32();
  f->gridUnits = std::uint16_t(in.u16());
  f->gridByte = std::uint8_t(in.u8());
  f->designValue6 = in.i32();
  f->gridX = in.i32();
  f->gridY = in.i32();
  f->gridMajor = std::uint16_t(in.u16());
  f->gridSubdivisions = std::uint16_t(in.u16());
  f->displayFlags = (f->displayFlags & ~0xFFFFu) | in.u16();
  f->designFlags2 = (f->designFlags2 & ~0xFFFFu) | in.u16();
  f->rulerFlags = (f->rulerFlags & ~0xFFFFu) | in.u16();
  f->designValue[2] = in.i32();
  f->designValue[3] = in.i32();
  f->pageCount = in.u32();
  f->objectIdCount = in.u16();
  if (version >= 16) f->windowStyle = in.u32();
  if (!in.ok) return BIOERR_RECLEN;
  // A printable area that is empty across or down is the whole page across, or all but the
  // last half inch down.
  if (f->printable.right <= f->printable.left) {
    f->printable.right = f->pageWidth;
    f->printable.left = 0;
  }
  if (f->printable.bottom <= f->printable.top) {
    const std::int64_t bottom = std::int64_t(f->pageHeight) - 720;  // any stored height, even the least
    f->printable.bottom = bottom < 0 ? 0 : std::int32_t(bottom);
    f->printable.top = 0;
  }
  if (version < 18) f->orientation = f->pageHeight < f->pageWidth ? 2 : 1;
  if (version < 15) f->rulerFlags = 0x183F;
  if (version < 24 && !(f->designFlags2 & 0x2) && (f->designFlags2 & 0x2004) == 0x2004) f->designFlags2 |= 0x8000;
  if (f->displayFlags & kFMDispScreen) f->orientation = 0;
  if (version < 16) f->windowStyle = 0;
  if (version < 17) f->documentFlags &= ~kFMDocOld17;
  if (version < 25) f->legacyLayout = 1;
  d->screenLayout = (f->displayFlags & kFMDispScreen) ? 1 : 0;
  return 0;
}

// A counted text (16-bit count with the zero, then the bytes): a heap copy, bounded by the
// record.
int readCounted(In& in, char** out) {
  const std::uint32_t count = in.u16();
  if (!in.ok || count > in.size - in.at) return BIOERR_RECLEN;
  char* text = static_cast<char*>(std::malloc(count + 1));
  if (!text) return kFMOutOfMemory;
  std::memcpy(text, in.p + in.at, count);
  text[count] = 0;
  in.at += count;
  *out = text;
  return 0;
}

// A zero-terminated text of at most `room` - 1 characters at the reader's place.
bool readZero(In& in, char* out, std::size_t room) {
  const void* end = std::memchr(in.p + in.at, 0, in.size - in.at);
  const std::size_t n = end ? std::size_t(static_cast<const std::uint8_t*>(end) - (in.p + in.at)) : in.size - in.at;
  const std::size_t copied = n < room ? n : room - 1;
  std::memcpy(out, in.p + in.at, copied);
  out[copied] = 0;
  in.at += end ? n + 1 : n;
  return true;
}

// a * b / c rounded to the nearest whole number, as the grid interval is computed.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  const std::int64_t p = std::int64_t(a) * b;
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  return std::int32_t(((p < 0) != (c < 0)) ? (p - ((c < 0) ? -half : half)) / c : (p + ((c < 0) ? -half : half)) / c);
}

}  // namespace lrformdoc

void FMsetGridUnits(FormMgr* f, int units) {
  if (units == 0) {
    char measure[4] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 2);
    units = measure[0] == '1' ? 1 : 2;
  } else if (units != 2) {
    units = 1;
  }
  if (f->gridUnits == units && f->gridX > 0) return;
  f->gridUnits = std::uint16_t(units);
  f->gridMajor = 1;
  f->gridSubdivisions = units == 1 ? 16 : 10;
  std::int32_t interval = lrformdoc::mulDiv(1440, f->gridMajor, f->gridSubdivisions) * 16;
  if (units == 2) interval = lrformdoc::mulDiv(interval, 100, 254);
  f->gridX = f->gridY = interval;
}

FormMgr* newFormRecord(FormDocument* d, const UIClassInfo* cls) {
  auto* f = new (std::nothrow) FormMgr{};
  if (!f) return nullptr;
  const bool report = lrformdoc::isReportClass(cls->key);
  f->documentFlags = kFMDocDesign | kFMDocSizeToFit | (report ? kFMDocReport : 0);
  f->pageWidth = 12240;
  f->pageHeight = 15840;
  // Until the page is set up, the printable area is half an inch in from each edge.
  f->printable = LongRect{720, 720, f->pageWidth - 720, f->pageHeight - 720};
  f->designValue6 = 0x808080;
  f->displayFlags = 0x9413;
  f->designFlags2 = 0x13DE;
  f->rulerFlags = 0x183F;
  f->windowStyle = 0xCF0000;
  f->optionFlags = kFMOptToolbar;
  f->colour = report ? 0xFFFFFF : 0xFFFFFFFF;
  f->htmlParamsThird = 3;
  std::strcpy(f->htmlMethod, "POST");
  FMsetGridUnits(f, 0);
  d->scrollFlags |= (kUICScrollsH | kUICScrollsV | kUICBarH | kUICBarV | kUICBarShownH | kUICBarShownV | kUICWideBars);
  return f;
}

// The HTML action starts as the document's name (set once the object has one), without the "#"
// that marks a generated name: an action of "#Formdata1" would post to a fragment of the page.
void fillActionFromName(FormDocument* d) {
  char name[300] = {};
  UIOgetName(d, name);
  std::snprintf(d->record->htmlAction, sizeof d->record->htmlAction, "%.127s", name + (name[0] == '#'));
}

void freeFormRecord(FormMgr* f) {
  if (!f) return;
  std::free(f->title);
  std::free(f->htmlParams);
  std::free(f->stringListFile);
  std::free(f->toolbarEntries);
  FMfreeDataModel(f);
  freeStringList(f);
  delete f;
}

FormMgr* cloneFormRecord(const FormMgr* from) {
  auto* f = new (std::nothrow) FormMgr(*from);
  if (!f) return nullptr;
  f->title = nullptr;
  f->htmlParams = nullptr;
  f->stringListFile = nullptr;
  f->dataModel = nullptr;
  f->lastLoaded = nullptr;
  f->stringList = nullptr;
  f->dcCount = 0;
  f->toolbarEntries = nullptr;  // the copy reads its own
  f->run = FDMrunFields{};
  f->tableOperations = 0;
  f->tableOperationState = 0;
  f->pressObject = nullptr;
  f->toolbarCount = 0;
  f->rulers[0] = f->rulers[1] = nullptr;
  f->formatBar = nullptr;
  bool ok = true;
  if (from->title) ok = ok && (f->title = lrformdoc::heapText(from->title)) != nullptr;
  if (from->stringListFile) ok = ok && (f->stringListFile = lrformdoc::heapText(from->stringListFile)) != nullptr;
  if (from->htmlParams && from->htmlParamsLength) {
    f->htmlParams = static_cast<std::uint8_t*>(std::malloc(from->htmlParamsLength));
    if (f->htmlParams)
      std::memcpy(f->htmlParams, from->htmlParams, from->htmlParamsLength);
    else
      ok = false;
  }
  if (cloneDataModel(from, f) != 0) ok = false;
  if (!ok) {
    freeFormRecord(f);
    return nullptr;
  }
  return f;
}

int saveFormRecords(FormDocument* d, BIOSTRUCT* s) {
  FormMgr* f = d->record;
  if (!f) return kFMInternal;
  if (int rc = lrformdoc::writeSettings(d, f, s)) return rc;
  if (f->title && *f->title) {
    const std::size_t n = std::strlen(f->title) + 1;
    std::uint8_t b[2 + 128];
    lrformdoc::Out o{b};
    o.u16(std::uint32_t(n));
    o.bytes(f->title, n);
    if (int rc = lrformdoc::writeRecord(s, lrformdoc::kTagTitle, b, o.at)) return rc;
  }
  {
    std::uint8_t b[4];
    lrformdoc::Out o{b};
    o.u16(d->documentType);
    o.u16(f->optionFlags);
    if (int rc = lrformdoc::writeRecord(s, lrformdoc::kTagType, b, o.at)) return rc;
  }
  if (d->styleSheet != 0xFFFF) {
    char name[260] = "VUDOZUV.AD";
    StyleSheetFileName(d->owner, d->styleSheet, name);
    if (!*name) std::strcpy(name, "VUDOZUV.AD");
    if (int rc = lrformdoc::writeRecord(s, lrformdoc::kTagStyleSheet, name, std::strlen(name) + 1)) return rc;
  }
  if (*f->htmlAction || *f->htmlMethod) {
    std::uint8_t b[256];
    lrformdoc::Out o{b};
    o.bytes(f->htmlAction, std::strlen(f->htmlAction) + 1);
    o.bytes(f->htmlMethod, std::strlen(f->htmlMethod) + 1);
    if (int rc = lrformdoc::writeRecord(s, lrformdoc::kTagPublishing, b, o.at)) return rc;
  }
  if (f->htmlParams && f->htmlParamsLength > 0) {
    if (f->htmlParamsLength > 0x7FFF - 8) return BIOERR_RECLEN;
    BIORECORD r{};
    r.tag = SHORT(lrformdoc::kTagParams);
    r.shortLength = SHORT(f->htmlParamsLength + 8);
    const std::uint16_t n = std::uint16_t(f->htmlParamsLength), third = std::uint16_t(f->htmlParamsThird);
    int rc = bioOpenRecord(s, &r);
    if (!rc) rc = bioWrite(s, &n, 2);
    if (!rc) rc = bioWrite(s, f->htmlParams, LONG(n));
    if (!rc) rc = bioWrite(s, &third, 2);
    if (!rc) rc = bioCloseRecord(s, &r);
    if (rc) return rc;
  }
  {
    std::uint8_t b[9];
    lrformdoc::Out o{b};
    o.u32(f->colour);
    o.u32(f->pattern);
    o.u8(f->patternStyle);
    if (int rc = lrformdoc::writeRecord(s, lrformdoc::kTagColour, b, o.at)) return rc;
  }
  if (f->stringListFile && *f->stringListFile) {
    const std::size_t n = std::strlen(f->stringListFile) + 1;
    if (n > 300) return BIOERR_RECLEN;
    std::uint8_t b[2 + 300 + 12];
    lrformdoc::Out o{b};
    o.u16(std::uint32_t(n));
    o.bytes(f->stringListFile, n);
    o.u32(f->titleStringId);
    o.u32(std::uint32_t(f->stringListTime));
    o.u32(std::uint32_t(f->stringListTime >> 32));
    if (int rc = lrformdoc::writeRecord(s, lrformdoc::kTagStringList, b, o.at)) return rc;
  }
  if (int rc = FMsaveTableLinks(f, s)) return rc;
  return lrformdoc::writeRecord(s, lrformdoc::kTagEnd, nullptr, 0);
}

int loadFormRecords(FormDocument* d, BIOSTRUCT* s) {
  FormMgr* f = d->record;
  if (!f) return kFMInternal;
  const int version = FMgetLoadVersion(kFMTypeForm);
  if (version == 0) return kFMContinueRead;
  int rc = 0;
  std::vector<std::uint8_t> body;
  for (;;) {
    if (FMrecordBytesLeft(s) <= 0) break;  // a record that ends without its end record
    BIORECORD r{};
    if ((rc = bioOpenRecord(s, &r)) != 0) break;
    const LONG length = r.shortLength > 0 ? r.shortLength : r.longLength;
    const LONG head = bioGetPosition(s) - r.start;
    const LONG n = length - head;
    if (n < 0 || n > FMrecordBytesLeft(s)) {
      rc = BIOERR_RECLEN;
      break;
    }
    const std::uint16_t tag = std::uint16_t(r.tag);
    body.resize(std::size_t(n));
    if (n > 0 && (rc = bioRead(s, body.data(), n)) != 0) break;
    if (n > 0 && s->transferCount != n) {
      rc = BIOERR_READ;
      break;
    }
    rc = bioCloseRecord(s, &r);
    if (rc || tag == lrformdoc::kTagEnd) break;
    lrformdoc::In in{body.data(), body.size()};
    switch (tag) {
      case lrformdoc::kTagSettings: rc = lrformdoc::readSettings(d, f, body.data(), body.size(), version); break;
      case lrformdoc::kTagTitle: {
        char* title = nullptr;
        rc = lrformdoc::readCounted(in, &title);
        if (!rc) {
          std::free(f->title);
          f->title = title;
        }
        break;
      }
      case lrformdoc::kTagType: {
        const std::uint32_t type = in.u16();
        if (!in.ok) {
          rc = BIOERR_RECLEN;
          break;
        }
        d->documentType = std::uint32_t(std::int16_t(type));
        const std::uint32_t options = in.u16();
        f->optionFlags = in.ok ? options : (f->optionFlags | kFMOptToolbar);
        break;
      }
      case lrformdoc::kTagStyleSheet: {
        char name[260];
        lrformdoc::readZero(in, name, sizeof name);
        int number = -1;
        if (StyleSheetFindFile(AppGetInfo(), name, &number) == 0 && number >= 0) d->styleSheet = std::uint16_t(number);
        break;
      }
      case lrformdoc::kTagPublishing:
        lrformdoc::readZero(in, f->htmlAction, sizeof f->htmlAction);
        readZero(in, f->htmlMethod, sizeof f->htmlMethod);
        break;
      case lrformdoc::kTagParams: {
        const std::uint32_t count = in.u16();
        if (!in.ok || count > in.size - in.at) {
          rc = BIOERR_RECLEN;
          break;
        }
        auto* block = static_cast<std::uint8_t*>(std::malloc(count ? count : 1));
        if (!block) {
          rc = kFMOutOfMemory;
          break;
        }
        std::memcpy(block, in.p + in.at, count);
        in.at += count;
        std::free(f->htmlParams);
        f->htmlParams = block;
        f->htmlParamsLength = count;
        f->htmlParamsThird = in.u16();
        break;
      }
      case lrformdoc::kTagColour:
        f->colour = in.u32();
        f->pattern = in.u32();
        f->patternStyle = std::uint8_t(in.u8());
        if (!in.ok) rc = BIOERR_RECLEN;
        break;
      case lrformdoc::kTagStringList: {
        char* name = nullptr;
        const std::uint32_t count = in.u16();
        if (!in.ok) {
          rc = BIOERR_RECLEN;
          break;
        }
        if (count < 2) {
          in.at += 1;
        } else {
          in.at -= 2;
          if ((rc = lrformdoc::readCounted(in, &name)) != 0) break;
        }
        std::free(f->stringListFile);
        f->stringListFile = name;
        f->titleStringId = in.u32();
        const std::uint64_t low = in.u32();
        f->stringListTime = low | std::uint64_t(in.u32()) << 32;
        break;
      }
      default:
        if (isDataModelTag(tag)) rc = loadDataModelRecord(d, tag, body.data(), body.size(), version);
        break;
    }
    if (rc) break;
  }
  if (!rc) uidSetListCount(d, f->objectIdCount);
  // Not built: the font context of the loaded document (printer unless a screen design).
  f->state |= kFMStLoaded;
  if (version < 23) f->optionFlags |= kFMOptToolbar;
  if (version < 26) {
    f->colour = 0xFFFFFFFF;
    f->pattern = 0;
    f->patternStyle = 0;
    f->state |= kFMStOldColour;
  }
  return rc;
}
}  // namespace layoutrt

using namespace layoutrt;

FormMgr* FMrecordOfDescendant(UIObject* document) {
  return document && DescendedFrom(document, kFMTypeForm) ? static_cast<FormDocument*>(document)->record : nullptr;
}
