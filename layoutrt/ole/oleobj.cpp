// The OLE object (class 37): it holds a native control through its site or an OLE object that
// has no server here, kept as its stored bytes; its record in documents in the nine versions it
// was written in, with its data source, font and colours, storage sizes and cached picture; its
// copy and drawing. No server or control library is ever loaded: an OLE document or ActiveX
// control shows the picture cached with it and is saved back as it was read.
#include "oleobj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "coresvc/drawprim.h"
#include "objsvc/ole2store.h"
#include "objsvc/props.h"
#include "nativectl.h"
#include "oleobjsite.h"
#include "shapeops.h"
#include "layoutrt/data.h"
#include "layoutrt/fieldedit.h"
#include "vrplat/lebytes.h"
#include "win32/storage.h"
#include "win32/textconv.h"
#include "designwindowcalls.h"

namespace layoutrt {
namespace lroleobj {
using vrplat::le::Get16;
using vrplat::le::Get32;
using vrplat::le::Put16;
using vrplat::le::Put32;

// The picture goes out as one count record (75), one size record (76) and then its chunks (77),
// and readRecords accepts that order alone. Records 64, 65 and 70 come before them, so a new tag
// written among the chunks would make the object unreadable.
constexpr std::uint16_t kTagDataSource = 64, kTagLook = 65, kTagSizes = 70, kTagPictureCount = 75,
                        kTagPictureSize = 76, kTagPictureChunk = 77;
// A record's size is a 16-bit word that includes the 4 bytes of its head, so a large picture
// cannot go into one record and is cut into chunks. The reader appends whatever length a chunk
// has, so changing this number does not affect stored documents.
constexpr std::size_t kChunk = 4096;
constexpr std::uint32_t kActivatable = 0x4, kGeneral8 = 0x8;
constexpr int kNotTagged = 33043, kChunkOutOfOrder = 18;
constexpr unsigned kUndefinedOle = 28108;
constexpr std::size_t kDataSourceMax = 255;
constexpr int kCannotEmbed = 33883;
constexpr unsigned kControlName = 28530;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Ties property codes to places in FormOle and its bases through offsetof, so moving a field needs
// no change here. Codes 51 and 52 share one word, as do 57 and 58. Codes 37 and 282 are the two
// colours, which oleGet and olePut gate before the base class gets to use this table.
PRpropEntry gOleProperties[] = {
    {138, std::uint32_t(offsetof(FormOle, magnification)), nullptr, 0xB07},
    {5, std::uint32_t(offsetof(FormOle, frame)), nullptr, 0xB07},
    {51, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {52, std::uint32_t(offsetof(UIObject, layoutFlags)), nullptr, 0x323},
    {50, std::uint32_t(offsetof(UIObject, objectFlags)), nullptr, 0xB03},
    {57, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x303},
    {58, std::uint32_t(offsetof(UIContainer, scrollFlags)), nullptr, 0x303},
    {37, std::uint32_t(offsetof(FormOle, colour)), nullptr, 0xB07},
    {282, std::uint32_t(offsetof(FormOle, foreColour)), nullptr, 0xB07},
};
#pragma GCC diagnostic pop

// The sink is disconnected while the site still exists, because the site is what carries out the
// disconnection. Both pointers are cleared afterwards, so a second call returns at once.
void releaseNative(OleHeld* h) {
  if (!h->native) return;
  if (h->sink) h->native->disconnect();
  h->sink = nullptr;
  h->native->inner()->Release();
  h->native = nullptr;
}
// The bitmap is derived from the picture or presentation bytes. Whoever replaces those bytes must
// call this, or oleDraw goes on showing the old bitmap, since it builds one only when this pointer
// is null.
void dropCache(OleHeld* h) {
  if (h->cached) DeleteObject(h->cached);
  h->cached = nullptr;
}

// Builds the object through the base class and then sets what an empty document object starts
// with: no frame, magnification 100, black on white and no binding.
UIObject* oleCreate(UIClassInfo* cls) {
  UIObject* o = baseOp<UIOcreateOp>(kSlotCreate)(cls);
  if (!o) return nullptr;
  FormOle* x = asOle(o);
  x->formFlags &= ~kFOTabStop;
  x->scrollFlags |= (kUICScrollsH | kUICScrollsV);
  x->frame = FormFrame{0, 0, 0};
  x->magnification = 100;
  x->kind = kOleKindDocument;
  x->oleState = 0;
  std::memset(x->identity, 0, sizeof x->identity);
  x->foreColour = 0;
  x->colour = 0xFFFFFF;
  x->boundLink = 0;
  x->boundField = 0;
  // This is the last step that can fail. The half-made object is then destroyed in the ordinary
  // way, which works because oleDestroy tests held before it disconnects events, and deleting a
  // null pointer does nothing.
  x->held = new (std::nothrow) OleHeld;
  if (!x->held) {
    UIOdestroy(o);
    return nullptr;
  }
  return o;
}
// The order matters: events are disconnected while the site and sink are still there, then held is
// deleted and takes the site, storage and bitmap with it, and the base destroys the object itself
// last. After that call the object must not be touched.
int oleDestroy(UIObject* o) {
  FormOle* x = asOle(o);
  if (x->held) FMoleDisconnectEvents(o);
  delete x->held;
  x->held = nullptr;
  return baseOp<UIOdestroyOp>(kSlotDestroy)(o);
}

// A packed DIB whose header, colour table and rows lie inside its bytes.
bool wholeDib(const std::vector<std::uint8_t>& dib) {
  // 40 bytes is the size of a BITMAPINFOHEADER. The fields read below lie inside it, so this test
  // has to come first.
  if (dib.size() < 40) return false;
  const std::uint32_t size = Get32(dib.data());
  const std::int32_t width = std::int32_t(Get32(dib.data() + 4)), height = std::int32_t(Get32(dib.data() + 8));
  const std::uint16_t bits = Get16(dib.data() + 14);
  const std::uint32_t compression = Get32(dib.data() + 16), used = Get32(dib.data() + 32);
  if (size < 40 || size > dib.size() || width <= 0 || height == 0 || width > 0x8000 || std::abs(height) > 0x8000)
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return false;
  // With up to 8 bits a used count of 0 means the full table, so 8 bits give 256 entries and 4
  // bits give 16. Compression 3 stores three channel masks in place of a table. Other deep
  // pictures may carry an optional table of the stated size.
  const std::uint64_t colours = bits <= 8 ? (used ? used : (1u << bits)) : (compression == 3 ? 3 : used);
  if (colours > 256 + 3) return false;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 gives 8 words,
  // so a row takes 32 bytes and not 30.
  const std::uint64_t row = (std::uint64_t(width) * bits + 31) / 32 * 4;
  const std::uint64_t need = size + colours * 4 + row * std::uint64_t(std::abs(height));
  return need <= dib.size();
}

// The picture an object's OLE 1 form carries after its native data, when it is a packed DIB.
bool presentationDib(const std::vector<std::uint8_t>& ole1, std::vector<std::uint8_t>& dib) {
  // The cursor moves only after a test against the bytes left, so it does not pass the end and
  // size minus cursor cannot wrap round to a huge number. Keep that test in front of each advance.
  std::size_t at = 0;
  auto word = [&](std::uint32_t* v) {
    if (ole1.size() - at < 4) return false;
    *v = Get32(ole1.data() + at);
    at += 4;
    return true;
  };
  auto skip = [&](std::uint32_t n) {
    if (ole1.size() - at < n) return false;
    at += n;
    return true;
  };
  std::uint32_t version, format, n;
  // Format 2 marks an embedded object in the OLE 1 form. Other kinds are laid out differently
  // after this point, so they are turned down and yield no picture.
  if (!word(&version) || !word(&format) || format != 2) return false;
  // Three strings follow, each with its length in front: class, topic and item names. They are
  // skipped, since only the picture behind them is wanted.
  for (int i = 0; i < 3; ++i)
    if (!word(&n) || !skip(n)) return false;
  if (!word(&n) || !skip(n)) return false;  // the native data
  // Format 5 announces a presentation. Its name must be exactly 4 bytes long because the
  // terminating null is counted and compared, so a metafile or plain bitmap presentation fails
  // here.
  if (!word(&version) || !word(&format) || format != 5 || !word(&n) || n != 4 || ole1.size() - at < 4 ||
      std::memcmp(ole1.data() + at, "DIB", 4) != 0)
    return false;
  at += 4;
  // Width and height are read just to step over them. The picture's size is taken later from the
  // DIB's own header.
  std::uint32_t width, height;
  if (!word(&width) || !word(&height) || !word(&n) || ole1.size() - at < n) return false;
  dib.assign(ole1.begin() + std::ptrdiff_t(at), ole1.begin() + std::ptrdiff_t(at + n));
  return true;
}

// The object's records after what it holds: data source, font and colours, storage sizes and
// the cached picture; records of other tags are kept in order.
int readRecords(FormOle* x, BIOSTRUCT* s, int version, bool storageRead) {
  // Works as a small state machine over the rest of the object's bytes: ordinary records are taken
  // one by one, and a picture count switches to a mode in which only chunks are accepted until the
  // last has arrived.
  OleHeld* h = x->held;
  std::vector<std::uint8_t> scratch;
  std::uint32_t chunks = 0;
  // From version 9 on, a stored object is followed by its sizes record. Until it has been seen,
  // only the data source and the look may come before it; another tag means that the stream is not
  // where it should be.
  bool sizesExpected = version >= 9 && storageRead;
  bool inPicture = false;
  std::vector<std::uint8_t> picture;
  for (LONG left; (left = recordBytesLeft(s)) > 0;) {
    std::uint16_t tag = 0;
    std::span<const std::uint8_t> body;
    if (int rc = takeRecord(s, left, scratch, &tag, &body)) return rc;
    // Chunks have to follow one another directly. They are gathered in a local vector and moved
    // into the object with the last one, so an interrupted read does not leave half a picture in
    // it.
    if (inPicture) {
      if (tag != kTagPictureChunk) return kChunkOutOfOrder;
      picture.insert(picture.end(), body.begin(), body.end());
      if (--chunks == 0) {
        inPicture = false;
        h->picture = std::move(picture);
        // A moved-from vector has unspecified contents, so it is cleared before another picture
        // could use it.
        picture.clear();
      }
      continue;
    }
    if (sizesExpected && tag != kTagSizes && tag != kTagDataSource && tag != kTagLook) return kNotTagged;
    switch (tag) {
      case kTagDataSource: {
        const auto* text = reinterpret_cast<const char*>(body.data());
        // The text ends at its null or, without one, at the end of the record, so the bytes behind
        // the record are not read.
        h->dataSource.assign(text, strnlen(text, body.size()));
        if (h->dataSource.size() > kDataSourceMax) h->dataSource.resize(kDataSourceMax);
        // The stored text has not been resolved to a link and field yet. The flag asks for that to
        // be done later, when the document's data can be reached.
        if (!h->dataSource.empty()) x->oleState |= kOleStRebind;
        break;
      }
      case kTagLook:
        // The look record is 16 bytes: 8 of font data, the text colour at 8 and the background
        // colour at 12. writeRecords builds the same layout.
        if (body.size() < 16) return kFMDiskReadError;
        std::memcpy(h->font, body.data(), 8);
        x->foreColour = Get32(body.data() + 8);
        x->colour = Get32(body.data() + 12);
        break;
      case kTagSizes:
        if (body.size() < 8) return kFMDiskReadError;
        // Without a stored object there is nowhere to keep the extents. The record is still
        // consumed, so reading goes on behind it.
        if (h->pending) {
          h->pending->extentX = std::int32_t(Get32(body.data()));
          h->pending->extentY = std::int32_t(Get32(body.data() + 4));
        }
        sizesExpected = false;
        break;
      case kTagPictureCount: {
        if (body.size() < 4) return kFMDiskReadError;
        chunks = Get32(body.data());
        // The total size record comes next; the chunks after it.
        std::uint16_t next = 0;
        std::span<const std::uint8_t> total;
        const LONG more = recordBytesLeft(s);
        if (more <= 0 || takeRecord(s, more, scratch, &next, &total) || next != kTagPictureSize || total.size() < 4)
          return kChunkOutOfOrder;
        const std::uint32_t bytes = Get32(total.data());
        // Both numbers are checked against the bytes left before memory is reserved, so a damaged
        // size ends as a read error and not as an enormous allocation. A chunk takes at least the
        // 4 bytes of its head, hence the factor for the count.
        if (std::uint64_t(bytes) > std::uint64_t(recordBytesLeft(s)) ||
            std::uint64_t(chunks) * 4 > std::uint64_t(recordBytesLeft(s)) + 4)
          return kFMDiskReadError;
        picture.clear();
        picture.reserve(bytes);
        // The number of chunks decides where the picture ends; the byte total only sizes the
        // reservation. A count of 0 leaves the object without a picture.
        inPicture = chunks > 0;
        break;
      }
      default: {
        // Kept whole, head and body, and written back after the object's own records.
        std::uint8_t head[4];
        // The head is built again as it was stored, with a size that includes its own 4 bytes: a
        // body of 10 bytes gets the size 14. That lets writeRecords put the kept bytes out
        // unchanged.
        Put16(head, tag);
        Put16(head + 2, std::uint16_t(body.size() + 4));
        h->rest.insert(h->rest.end(), head, head + 4);
        h->rest.insert(h->rest.end(), body.begin(), body.end());
        break;
      }
    }
  }
  // The stream ended while chunks were still owed, so the picture is incomplete and the load
  // fails.
  if (inPicture) return kChunkOutOfOrder;
  return 0;
}

// The stored OLE object, as the storage functions write it: the present word, then the header
// and the object in its OLE 1 form, which the storage keeps as read.
int readStorage(FormOle* x, BIOSTRUCT* s) {
  // A null result is not an error here. oleLoad looks at pending afterwards to decide whether a
  // sizes record must follow.
  OleHeld* h = x->held;
  KillOLE2(h->pending);
  h->pending = LoadOLE2(s);
  return 0;
}

// Versions differ in what precedes the stored object. Up to 1 there are just 10 bytes, whose
// lowest bit chooses magnification -1 or 100. Version 2 has the magnification alone, 3 puts a
// frame before it, 4 a word that is skipped, and 5 and later a frame again. From 6 on, a 4-byte
// word tells what kind of object follows.
int loadVersioned(FormOle* x, BIOSTRUCT* s, int version) {
  auto read16 = [&](std::int16_t* v) { return readBytes(s, v, 2); };
  auto readFrame = [&]() {
    // The stored frame is packed into 7 bytes: style, 4 bytes of colour and 2 of thickness. It is
    // taken apart by hand because a struct in memory may contain padding.
    std::uint8_t f[7];
    if (int rc = readBytes(s, f, 7)) return rc;
    x->frame = FormFrame{f[0], Get32(f + 1), std::int16_t(Get16(f + 5))};
    return 0;
  };
  if (version <= 1) {
    std::uint8_t b[10];
    if (int rc = readBytes(s, b, sizeof b)) return rc;
    x->magnification = (Get16(b) & 1) ? -1 : 100;
    return 0;
  }
  if (version == 3 || version >= 5)
    if (int rc = readFrame()) return rc;
  if (version == 4) {
    std::int16_t skipped;
    if (int rc = read16(&skipped)) return rc;
  }
  if (int rc = read16(&x->magnification)) return rc;
  if (version < 6) return readStorage(x, s);
  std::uint8_t k[4];
  if (int rc = readBytes(s, k, 4)) return rc;
  // 0 is a document object, 1 a control kept as its storage and 2 a native control that its site
  // reads. Another number cannot be skipped, as the length of what follows is unknown, so it is a
  // read error.
  const std::uint32_t held = Get32(k);
  if (held == 0) return readStorage(x, s);
  x->oleState |= kOleStControl;
  x->formFlags &= ~(kActivatable | kGeneral8);
  if (held == 1) {
    x->kind = kOleKindControl;
    return readStorage(x, s);
  }
  if (held != 2) return kFMDiskReadError;
  x->kind = kOleKindNative;
  auto* site = new (std::nothrow) nwc::NativeSite(x);
  if (!site) return kFMOutOfMemory;
  // The site is handed to held before it loads, so that when the load fails the destructor of held
  // releases it.
  x->held->native = site;
  if (int rc = site->load(s, recordBytesLeft(s))) return rc;
  std::snprintf(x->identity, sizeof x->identity, "%s", site->className());
  x->oleState |= kOleStNativeLoaded;
  return 0;
}

// The object's own bytes are read in phase 1 alone. The order is that of the stream: the placed
// part, the versioned body, then the records. The loaded mark is set only after these have
// succeeded, and oleResolve takes it away again.
int oleLoad(UIObject* o, BIOSTRUCT* s, int phase) {
  if (phase != 1) return 0;
  if (int rc = loadPlacedPart(o, s, phase)) return rc;
  FormOle* x = asOle(o);
  x->scrollFlags |= (kUICScrollsH | kUICScrollsV);
  const int version = FMgetLoadVersion(kFMTypeOle);
  if (int rc = loadVersioned(x, s, version)) return rc;
  if (int rc = readRecords(x, s, version, x->held->pending != nullptr)) return rc;
  x->oleState |= kOleStLoaded;
  return 0;
}

// The data source and look records are written even when they hold nothing, the text with its
// terminating null, so an empty source is a record of 1 byte. The sequence must satisfy the checks
// in readRecords.
int writeRecords(const FormOle* x, BIOSTRUCT* s) {
  const OleHeld* h = x->held;
  const std::string& source = h->dataSource;
  if (int rc = writeClassRecord(s, kTagDataSource, source.c_str(), source.size() + 1)) return rc;
  std::uint8_t look[16];
  std::memcpy(look, h->font, 8);
  Put32(look + 8, x->foreColour);
  Put32(look + 12, x->colour);
  if (int rc = writeClassRecord(s, kTagLook, look, sizeof look)) return rc;
  if (h->pending && h->pending->storage) {
    std::uint8_t sizes[8];
    Put32(sizes, std::uint32_t(h->pending->extentX));
    Put32(sizes + 4, std::uint32_t(h->pending->extentY));
    if (int rc = writeClassRecord(s, kTagSizes, sizes, sizeof sizes)) return rc;
  }
  if (!h->picture.empty()) {
    const std::size_t n = h->picture.size();
    std::uint8_t word[4];
    // Rounds up to whole chunks: 10000 bytes give (10000 + 4095) / 4096 = 3, written as 4096, 4096
    // and 1808 bytes. The loop below must produce exactly this many records, because the reader
    // counts them.
    Put32(word, std::uint32_t((n + kChunk - 1) / kChunk));
    if (int rc = writeClassRecord(s, kTagPictureCount, word, 4)) return rc;
    Put32(word, std::uint32_t(n));
    if (int rc = writeClassRecord(s, kTagPictureSize, word, 4)) return rc;
    for (std::size_t at = 0; at < n; at += kChunk)
      if (int rc = writeClassRecord(s, kTagPictureChunk, h->picture.data() + at, std::min(kChunk, n - at))) return rc;
  }
  // The kept records already contain their heads, so they go out as raw bytes; writing them as
  // class records would wrap them a second time.
  return h->rest.empty() ? 0 : writeStream(s, h->rest.data(), LONG(h->rest.size()));
}

// The placed part is saved in whatever phase is asked for, the object's own bytes in phase 1 only.
// The 13-byte head is the newest layout that loadVersioned reads: 7 bytes of frame, 2 of
// magnification and 4 for the kind of object held.
int oleSave(UIObject* o, BIOSTRUCT* s, int phase) {
  if (int rc = savePlacedPart(o, s, phase)) return rc;
  if (phase != 1) return 0;
  const FormOle* x = asOle(o);
  const OleHeld* h = x->held;
  std::uint8_t head[13];
  head[0] = x->frame.style;
  Put32(head + 1, x->frame.colour);
  Put16(head + 5, std::uint16_t(x->frame.thickness));
  Put16(head + 7, std::uint16_t(x->magnification));
  std::uint32_t held = 0;
  // Gives the same 0, 1 or 2 that loadVersioned branches on. The presence of a native site decides
  // for 2, which is the case where the site writes the body.
  if (x->oleState & kOleStControl) held = h->native ? 2 : (x->kind == kOleKindControl ? 1 : 0);
  Put32(head + 9, held);
  if (int rc = writeStream(s, head, sizeof head)) return rc;
  if (held == 2) {
    if (h->native->save(s)) return kFMCannotWrite;
  } else {
    // A part writes itself into the storage first, and its size goes with it.
    if (h->site) h->site->prepareSave();
    if (!SaveOLE2(h->pending, s)) return kFMCannotWrite;
  }
  return writeRecords(x, s);
}

int oleResolve(UIObject* o, UIObject* const* table, std::uint32_t count) {
  const int rc = resolvePlacedPart(o, table, count);
  asOle(o)->oleState &= ~kOleStLoaded;
  return rc;
}

// Copies the object in two steps: the base clones the placed part, then the fields of this class
// and the held data follow. The caller owns the result and must expect null, both for a refused
// control and for lack of memory.
UIObject* oleClone(UIObject* o, std::uint32_t flags, UIObject* target) {
  const FormOle* from = asOle(o);
  // A control is not copied into a record's copies; the copy of a native control makes its own.
  if ((flags & 0x30) && from->held && from->held->native) return nullptr;
  UIObject* copy = baseOp<UIOcloneOp>(kSlotClone)(o, flags, target);
  if (!copy) return nullptr;
  FormOle* to = asOle(copy);
  to->frame = from->frame;
  if (to->frame.thickness == 0) to->frame.thickness = FMgetDefaultThickness(shapeForm(copy));
  to->magnification = from->magnification;
  to->kind = from->kind;
  // Only flags that describe the object itself are carried over. Those that track loading or a
  // write in progress belong to the original and would be untrue for the copy.
  to->oleState = from->oleState & (kOleStControl | kOleStRebind);
  std::memcpy(to->identity, from->identity, sizeof to->identity);
  to->foreColour = from->foreColour;
  to->colour = from->colour;
  to->boundLink = from->boundLink;
  to->boundField = from->boundField;
  // The copy needs an OleHeld of its own because oleDestroy deletes it; a shared one would be
  // freed twice.
  to->held = new (std::nothrow) OleHeld;
  if (!to->held) {
    UIOdestroy(copy);
    return nullptr;
  }
  const OleHeld* a = from->held;
  OleHeld* b = to->held;
  // The stored data is duplicated, while the part's site, the parsed presentation and the bitmap
  // are left out. They are derived and get made when the copy is first measured or drawn.
  b->pending = CloneOLE2(a->pending);
  b->dataSource = a->dataSource;
  std::memcpy(b->font, a->font, sizeof b->font);
  b->picture = a->picture;
  b->rest = a->rest;
  if (a->native) {
    // The copy's native site reads what the original's site writes.
    std::vector<std::uint8_t> stored;
    BIOMEMSOURCE out{nullptr};
    BIOSTRUCT* w = nullptr;
    if (bioOpen(7, &out, &w, BIO_WRITE | BIO_SRC_MEMORY) == 0) {
      const bool saved = a->native->save(w) == 0;
      // The length is taken before the stream is closed, because closing ends the stream and hands
      // over the memory. The memory block itself can be larger than what was written.
      const LONG n = bioGetPosition(w);
      HGLOBAL memory = nullptr;
      bioClose(w, &memory);
      if (memory && saved && n > 0) {
        const auto* p = static_cast<const std::uint8_t*>(GlobalLock(memory));
        stored.assign(p, p + n);
        GlobalUnlock(memory);
      }
      if (memory) GlobalFree(memory);
    }
    auto* site = new (std::nothrow) nwc::NativeSite(copy);
    if (site && !stored.empty()) {
      HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, stored.size());
      if (memory) {
        std::memcpy(GlobalLock(memory), stored.data(), stored.size());
        GlobalUnlock(memory);
        BIOMEMSOURCE in{memory};
        BIOSTRUCT* r = nullptr;
        if (bioOpen(0, &in, &r, BIO_READ | BIO_SRC_MEMORY) == 0) {
          // GlobalAlloc may round a block up, so the stream is told the exact length and does not
          // take the slack behind the data for content.
          r->sourceSize = LONG(stored.size());
          site->load(r, LONG(stored.size()));
          bioClose(r, nullptr);
        }
        GlobalFree(memory);
      }
    }
    b->native = site;
  }
  // Activation is offered for a document object that really has something stored. Controls have
  // the flag taken away when they are loaded or named.
  if (b->pending && !(to->oleState & kOleStControl)) to->formFlags |= kActivatable;
  return copy;
}

// Splits the packed 7-byte frame over two words for the box functions. Style 3, colour 0x40112233
// and thickness 2 give 0x11223303 and 0x00000240. Thickness passes through 16 unsigned bits first,
// so that a negative one does not fill the upper byte.
void frameWords(const FormFrame& f, std::uint32_t* first, std::uint32_t* second) {
  *first = f.style | (f.colour & 0xFFFFFF) << 8;
  *second = (f.colour >> 24) | std::uint32_t(std::uint16_t(f.thickness)) << 8;
}
// The object's own frame is taken off first and the base then reduces what remains. Drawing, the
// control's placement and the picture's pixels are all based on this rectangle.
void oleInnerRect(UIObject* o, LongRect* r) {
  std::uint32_t first, second;
  frameWords(asOle(o)->frame, &first, &second);
  FOBinnerBox(o, r, first, second);
  baseOp<UICinnerRectOp>(kSlotInnerRect)(o, r);
}

// A colour reference, or a system colour for an index (top bits 0x80000000).
COLORREF colourOf(std::uint32_t c) {
  // The mask leaves bit 30 out of the comparison. 0x80000005 becomes system colour 5, while
  // 0x00FF0000 passes through as plain blue. System colours are looked up at the time of the call,
  // so a change of the desktop's colours is picked up.
  return (c & 0xB0000000u) == 0x80000000u ? GetSysColor(int(c & 0xFF)) : COLORREF(c & 0xFFFFFF);
}

// The content extent of an object that shows its picture: the picture's size in twips (at
// least its inner box), the range its scroll offset pans over.
void contentExtent(FormOle* x, UIManager* m) {
  OleHeld* h = x->held;
  if (!m || !h || h->native) return;
  LongPoint size{};
  // A cached picture takes precedence over the part, as it does in oleDraw. Asking for the site
  // may create it and load the part, so measuring an object is not free of side effects.
  olesite::PartSite* site = h->picture.empty() && h->pending ? FMoleSite(x) : nullptr;
  if (site && site->part()) {
    // The part draws the object at the site's extent.
    size = {site->extent().cx, site->extent().cy};
  } else {
    // The flag is set before the attempt, so bytes without a usable picture are searched once and
    // not at each measurement. Attaching or detaching a storage clears it.
    if (h->picture.empty() && !h->presentationRead && h->pending && h->pending->ole1) {
      h->presentationRead = true;
      presentationDib(*h->pending->ole1, h->presentation);
    }
    const std::vector<std::uint8_t>& shown = h->picture.empty() ? h->presentation : h->picture;
    if (!wholeDib(shown)) return;
    // A negative height means that the rows are stored from the top down; the size is its absolute
    // value, so -200 counts as 200.
    const std::int32_t w = std::int32_t(Get32(shown.data() + 4)), hgt = std::int32_t(Get32(shown.data() + 8));
    size = {w, hgt < 0 ? -hgt : hgt};
  }
  if (size.x <= 0 || size.y <= 0) return;
  UIop<UIMpointsOp>(m, kSlotPix2Pos)(m, &size, &size, 1);
  // The extent is only raised here. A picture smaller than the present extent leaves it as it is,
  // which keeps the scroll range from falling below the box.
  x->extentW = std::max(x->extentW, size.x);
  x->extentH = std::max(x->extentH, size.y);
}
}  // namespace lroleobj
void FMoleContentExtent(UIObject* o) {
  if (isOle(o)) lroleobj::contentExtent(asOle(o), shapeForm(o));
}
namespace lroleobj {
std::string nativeClassName(UIObject* o) {
  const FormOle* x = isOle(o) ? asOle(o) : nullptr;
  return x && x->held && x->held->native ? x->held->native->className() : std::string();
}
void setOwnerField(UIObject* o, UIObject* field) {
  if (isOle(o) && asOle(o)->held) asOle(o)->held->ownerField = field;
}
const FMoleCalls kOleCalls = {FMoleContentExtent, nativeClassName, setOwnerField};
// Runs when the library is loaded, ahead of ordinary start-up code. The table holds plain function
// addresses, so it is ready by then, and the code that uses it reaches these functions without
// linking to them directly.
[[gnu::constructor]] void announce() { FMsetOleCalls(&kOleCalls); }
}  // namespace lroleobj
namespace lroleobj {
// The base handles the new bounds first; the content extent is then raised on top of its result.
void oleBoundsChanged(UIObject* o, const LongRect* previous) {
  baseOp<UIOboundsChangedOp>(kSlotBoundsChanged)(o, previous);
  contentExtent(asOle(o), shapeForm(o));
}

// Draws in layers: a bound value is refreshed, the box is painted, then the content inside the
// inner rectangle, and the base draws last. The content comes from the native control, the cached
// or presented picture, the part, or a placeholder text in design.
void oleDraw(UIObject* o, const LongRect* area) {
  FMoleRefreshBound(o);
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  UIManager* m = shapeForm(o);
  const FormMgr* f = FMrecord(m);
  FOBdrawBox(o, area, 0x40FFFFFF, 0xFFFFFF, 0, x->frame);
  if (m && m->dc) {
    LongRect inner = *area;
    oleInnerRect(o, &inner);
    const RECT px = pixelRectOf(m, inner);
    if (h->native) {
      // The control's area takes the object's colour; the control window paints itself.
      if (!m->window || FMoleAttachControl(o) == 0) UIpaintRect(m->dc, &px, colourOf(x->colour));
    } else if (!h->picture.empty() || h->pending) {
      if (h->picture.empty() && !h->presentationRead && h->pending && h->pending->ole1) {
        h->presentationRead = true;
        presentationDib(*h->pending->ole1, h->presentation);
      }
      const std::vector<std::uint8_t>& shown = h->picture.empty() ? h->presentation : h->picture;
      // The picture is panned by the object's scroll offset.
      LongPoint offset{x->scrollX, x->scrollY};
      toPixels(m, &offset, 1);
      // Without a cached picture the object's part draws the picture its storage presents.
      olesite::PartSite* site = h->picture.empty() ? FMoleSite(o) : nullptr;
      const bool bySite =
          site && site->draw(m->dc, px, POINT{-offset.x, -offset.y}, x->magnification < 0 ? -1 : 100);
      // The bitmap is made on the first draw that needs it and kept until dropCache. Bytes that
      // fail wholeDib are not passed on, because the conversion relies on the header's sizes.
      if (!bySite && !h->cached && wholeDib(shown)) {
        h->cached = Bitmap_DDB_from_PackedDIB(reinterpret_cast<const BITMAPINFOHEADER*>(shown.data()));
        contentExtent(x, m);
      }
      if (!bySite && h->cached) {
        HDC source = CreateCompatibleDC(m->dc);
        HGDIOBJ old = SelectObject(source, h->cached);
        BITMAP b{};
        GetObjectA(h->cached, sizeof b, &b);
        UIpaintRect(m->dc, &px, 0xFFFFFF);
        // An offset beyond the picture is held at its edge. For a bitmap 300 pixels wide and an
        // offset of 350, sx is 300 and the copied width 0, so just the white background shows.
        const int sx = std::clamp<int>(offset.x, 0, b.bmWidth), sy = std::clamp<int>(offset.y, 0, b.bmHeight);
        // GetClipRgn returns 1 only if the device context had a clip region. Otherwise null is
        // selected afterwards, which removes the clipping added here and leaves later drawing
        // unrestricted.
        HRGN saved = CreateRectRgn(0, 0, 0, 0);
        const bool clipped = GetClipRgn(m->dc, saved) == 1;
        IntersectClipRect(m->dc, px.left, px.top, px.right, px.bottom);
        BitBlt(m->dc, px.left, px.top, std::min<int>(b.bmWidth - sx, px.right - px.left),
               std::min<int>(b.bmHeight - sy, px.bottom - px.top), source, sx, sy, SRCCOPY);
        SelectClipRgn(m->dc, clipped ? saved : nullptr);
        DeleteObject(saved);
        // The bitmap must be out of the memory context before that is deleted: it stays cached for
        // later draws, and a bitmap that is still selected cannot be deleted.
        SelectObject(source, old);
        DeleteDC(source);
      }
    } else if (!h->pending && f && (f->documentFlags & kFMDocDesign)) {
      // An empty object in design: a line in the middle of its box.
      char text[64] = "Undefined OLE";
      // The buffer already contains an English text, which remains if no text is loaded over it.
      loadText(kUndefinedOle, text, sizeof text);
      RECT r = px;
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      UIpaintRect(m->dc, &r, face);
      const int mode = SetBkMode(m->dc, TRANSPARENT);
      const COLORREF ink = SetTextColor(m->dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextA(m->dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SetTextColor(m->dc, ink);
      SetBkMode(m->dc, mode);
    }
  }
  baseOp<UIOdrawOp>(kSlotDraw)(o, area);
}

// The copy is allocated before the value is reset, so a failure leaves the caller's value
// untouched. kVPOwns makes the value the owner of the copy.
bool textValue(ValueProp* v, const std::string& t) {
  char* copy = static_cast<char*>(std::malloc(t.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, t.c_str(), t.size() + 1);
  NewValueProp(v);
  v->type = kVTText;
  v->flags = kVPOwns;
  VPset(v, copy);
  return true;
}
constexpr int kInvalidField = 33089, kInvalidTable = 33090;
constexpr std::size_t kNamePart = 31;

// The data source "[table.field]": resolved against the document's data model; an empty text
// unbinds. A malformed text or a field that is not there is 33089, a table 33090; the data
// source stays as it was.
int putDataSource(FormOle* x, const char* text) {
  std::string t = text ? text : "";
  if (t.size() > kDataSourceMax) t.resize(kDataSourceMax);
  OleHeld* h = x->held;
  if (t.empty()) {
    h->dataSource.clear();
    x->boundLink = 0;
    x->boundField = 0;
    x->oleState &= ~kOleStRebind;
    return 0;
  }
  // The last dot separates the field, so a table name may contain dots itself: "[a.b.c]" gives
  // table "a.b" and field "c". The closing bracket is searched from that dot onwards.
  const std::size_t open = t.find('['), dot = t.rfind('.');
  const std::size_t close = dot == std::string::npos ? std::string::npos : t.find(']', dot);
  if (open == std::string::npos || dot == std::string::npos || dot < open || close == std::string::npos)
    return kInvalidField;
  // Both names are cut to 31 characters without an error, so a longer name is looked up by its
  // beginning.
  const std::string table = t.substr(open + 1, std::min(dot - open - 1, kNamePart));
  const std::string field = t.substr(dot + 1, std::min(close - dot - 1, kNamePart));
  UIManager* m = shapeForm(x);
  if (!m) return kInvalidTable;
  std::uint32_t link = 0, type = 0;
  std::uint16_t number = 0;
  const std::uint32_t status = std::uint32_t(FMparseTableField(m, table.c_str(), field.c_str(), 0, 0, &link, &number, &type));
  // 4 and 5 are reported as a field problem, and other values above 1 as a table problem. The
  // object is changed only below this point, which is what keeps the old binding after a failure.
  if (status == 4 || status == 5) return kInvalidField;
  if (status > 1) return kInvalidTable;
  h->dataSource = t;
  x->boundLink = link;
  x->boundField = number;
  if (link && number) x->oleState |= kOleStRebind;
  return 0;
}

// Colours belong to controls: a native site or the site of a made ActiveX control.
bool holdsControlSite(const OleHeld* h) {
  // A null site is fine here, since dynamic_cast of a null pointer gives null. A plain document
  // part is not a ControlSite and fails the cast, so its object has no colours to offer.
  if (h->native) return true;
  const auto* c = dynamic_cast<const olesite::ControlSite*>(h->site);
  return c && c->hasControl();
}

std::string progIdOf(FormOle* x);
int putProgId(UIObject* o, const char* text);

// Special cases are settled in order and the rest goes to the base. A value is answered in one of
// three ways: a copy of the storage for a document, the control's value through FMoleControlValue,
// or the driver's value for a native control.
int oleGet(UIObject* o, std::uint32_t code, void* value) {
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  if ((code == 37 || code == 282) && !holdsControlSite(h)) return kPRCannotAccess;
  // An object that holds a control contains nothing.
  if (code == kPRidContainObjects && (h->native || x->kind == kOleKindControl)) return kPRCannotAccess;
  if (code == kPRidDataSource) return textValue(static_cast<ValueProp*>(value), h->dataSource) ? 0 : kFMOutOfMemory;
  if (code == kPRidProgID) return textValue(static_cast<ValueProp*>(value), progIdOf(x)) ? 0 : kFMOutOfMemory;
  if (code == kPRidValue && !h->native && x->kind == kOleKindDocument) {
    // An OLE value: a copy of the held object's storage, or blank without one.
    auto* v = static_cast<ValueProp*>(value);
    NewValueProp(v);
    v->type = kVTOle;
    // The caller gets a clone and owns it, so freeing the value does not touch the object. With
    // nothing stored the value is blank and the call still succeeds.
    OLE2STORAGE* copy = CloneOLE2(h->pending);
    VPset(v, copy);
    v->flags = copy ? kVPOwns : kVPBlank;
    return 0;
  }
  if (code == kPRidValue && !h->native && x->kind == kOleKindControl)
    return FMoleControlValue(o, static_cast<ValueProp*>(value), false);
  if (code == kPRidValue && h->native) {
    // While kOleStWritingValue is set, the control is read as it stands, without a refresh from
    // the bound data first. A driver that has no value to give produces a blank one, not an error.
    if (!(x->oleState & kOleStWritingValue)) FMoleRefreshBound(o);
    auto* v = static_cast<ValueProp*>(value);
    NewValueProp(v);
    if (!h->native->getValue(v)) v->flags |= kVPBlank;
    return 0;
  }
  return baseOp<UIOpropertyOp>(kSlotGetProperty)(o, code, value);
}
// A value of an OLE document object: an OLE value that owns its storage and may give it away
// hands it over; any other is converted to an OLE value first.
int putDocumentValue(UIObject* o, ValueProp* v) {
  if (!v) return kPRIllegalValue;
  const std::uint32_t giveable = kVPOwns | kVPShared;
  OLE2STORAGE* storage = nullptr;
  // Both flags are needed to take the storage without copying. The source value is then emptied
  // and marked blank, so that freeing it later does not destroy the storage that the object now
  // owns.
  if (v->type == kVTOle && (v->flags & giveable) == giveable) {
    storage = VPget<OLE2STORAGE*>(v);
    VPset(v, static_cast<OLE2STORAGE*>(nullptr));
    v->flags = (v->flags & ~giveable) | kVPBlank;
  } else {
    ValueProp converted{};
    NewValueProp(&converted);
    const int rc = ConvertValueProp(v, &converted, kVTOle, 0, nullptr);
    if (rc || converted.type != kVTOle) {
      FreeValueProp(&converted);
      return rc ? rc : kPRIllegalValue;
    }
    // The converted value still owns its storage and is freed on the next line, so the object has
    // to receive a clone.
    storage = CloneOLE2(VPget<OLE2STORAGE*>(&converted));
    FreeValueProp(&converted);
  }
  // Ownership passes here for good, as OLE2attachObject disposes of the storage even when the
  // object cannot take it.
  OLE2attachObject(o, storage, 0);
  if (shapeForm(o)) UIop<UIOinvalidateOp>(o, kSlotInvalidate)(o, nullptr, 0);
  return 0;
}

// The brushes a native control's window keeps for its colours ("fb", "bb", on its window and
// its first child or buddy) are let go of, so that they are made again with new colours.
void forgetBrushes(nwc::NativeSite* site) {
  HWND w = site->driver() ? site->driver()->window() : nullptr;
  if (!w || !IsWindow(w)) return;
  // Controls without a child window may have a buddy instead, as the spin box has its edit.
  // RemovePropA returns the handle and takes it off the window, so the brush is deleted once.
  HWND child = GetWindow(w, GW_CHILD);
  if (!child) child = site->driver()->buddy();
  for (HWND at : {w, child}) {
    if (!at) continue;
    for (const char* name : {"fb", "bb"})
      if (HANDLE b = RemovePropA(at, name)) DeleteObject(static_cast<HGDIOBJ>(b));
  }
  InvalidateRect(w, nullptr, TRUE);
}

int olePut(UIObject* o, std::uint32_t code, void* value) {
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  if (code == kPRidValue && !h->native && x->kind == kOleKindDocument)
    return putDocumentValue(o, static_cast<ValueProp*>(value));
  if (code == kPRidValue && h->native) {
    auto* v = static_cast<ValueProp*>(value);
    // A value of type 0 with flags set, such as a blank one, is not passed on and the control
    // keeps what it shows. The result is 0 even if the driver refuses the value.
    if (v && !(v->type == 0 && v->flags)) h->native->setValue(v);
    return 0;
  }
  if (code == kPRidValue && x->kind == kOleKindControl) return FMoleControlValue(o, static_cast<ValueProp*>(value), true);
  // Setting a colour on an object without a control is accepted and has no effect, whereas oleGet
  // reports that it cannot be accessed.
  if ((code == 37 || code == 282) && !holdsControlSite(h)) return 0;
  if (code == kPRidDataSource || code == kPRidProgID) {
    auto* v = static_cast<ValueProp*>(value);
    if (!v) return kPRIllegalValue;
    auto put = [&](const char* t) { return code == kPRidDataSource ? FMolePutDataSource(o, t) : putProgId(o, t); };
    if (v->type == kVTText) return put(VPget<char*>(v));
    ValueProp text{};
    NewValueProp(&text);
    // A value of another type goes through a temporary text, which is freed after use on success
    // and failure alike. If the conversion succeeds without giving text, null is put, which for
    // the data source means unbinding.
    int rc = ConvertValueProp(v, &text, kVTText, 0, nullptr);
    if (!rc) rc = put(text.type == kVTText ? VPget<char*>(&text) : nullptr);
    FreeValueProp(&text);
    return rc;
  }
  // The base stores the colour in the object first; the site is then brought in line from those
  // fields. Brushes already made would otherwise keep painting the old colours.
  const int rc = baseOp<UIOpropertyOp>(kSlotPutProperty)(o, code, value);
  if (!rc && h->native && (code == 37 || code == 282)) {
    h->native->textColour = x->foreColour;
    h->native->backColour = x->colour;
    forgetBrushes(h->native);
  }
  return rc;
}
}  // namespace lroleobj

// The site goes first, because its part was loaded from the pending storage that is freed next.
// Closing comes before the release, so that the part is shut down even if others still hold
// references to the site.
OleHeld::~OleHeld() {
  if (site) {
    site->close();
    site->Release();
  }
  site = nullptr;
  KillOLE2(pending);
  lroleobj::releaseNative(this);
  lroleobj::dropCache(this);
}

// Returns the part's site, creating it at the first call that can succeed. The pointer is
// borrowed: held keeps the reference, and callers must not release it or keep it beyond
// FMoleDropSite.
olesite::PartSite* FMoleSite(UIObject* o) {
  if (!isOle(o) || !asOle(o)->held) return nullptr;
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  if (h->site) return h->site;
  // A part is made only for a document object with a real storage and no native control. A missing
  // window is not remembered as a refusal, so a later call can still succeed.
  if (h->siteRefused || h->native || x->kind != kOleKindDocument || !h->pending || !h->pending->storage) return nullptr;
  UIManager* m = shapeForm(o);
  if (!m || !m->window) return nullptr;
  olesite::FormContainer* c = olesite::ContainerOf(m, true);
  if (!c) return nullptr;
  APInfo* app = AppGetInfo();
  auto* site = new (std::nothrow) olesite::PartSite(o, static_cast<IKClassMgr*>(app->oleClassManager), c);
  c->Release();  // the site holds its own reference
  if (!site) return nullptr;
  if (!site->loadPart(h->pending, 0)) {
    site->close();
    site->Release();
    // Remembers the failed load, so that drawing and measuring do not try to load the same part
    // again and again. FMoleDropSite clears the mark, which gives newly attached storage a fresh
    // try.
    h->siteRefused = true;
    return nullptr;
  }
  h->site = site;
  return site;
}

// Events are disconnected before the site is closed, because the connection runs through it. A
// native control's sink is left alone here; releaseNative deals with that one.
void FMoleDropSite(UIObject* o) {
  if (!isOle(o) || !asOle(o)->held) return;
  OleHeld* h = asOle(o)->held;
  // A control's events go with its site.
  if (h->site && h->sink && !h->native) FMoleDisconnectEvents(o);
  if (h->site) {
    h->site->close();
    h->site->Release();
  }
  h->site = nullptr;
  h->siteRefused = false;
}

int FMolePutDataSource(UIObject* o, const char* text) {
  if (!isOle(o) || !asOle(o)->held) return kPRCannotAccess;
  UIManager* m = shapeForm(o);
  if (const FormMgr* f = FMrecord(m)) {
    if (f->documentFlags & kFMDocDesign)
      FMdesignWindowCallsOf().dirtyDesign(m);
    else
      FMsetModified(m, 1);
  }
  return lroleobj::putDataSource(asOle(o), text);
}

// Takes the object's bounds in the form's window, removes the frame and converts the rest to
// pixels. An object without a form yields an empty rectangle.
RECT FMoleControlRect(UIObject* o) {
  UIManager* m = shapeForm(o);
  if (!m) return RECT{};
  LongRect r{};
  GlobalObjectBounds(o, &r);
  lroleobj::oleInnerRect(o, &r);
  return pixelRectOf(m, r);
}

// May be called repeatedly, as oleDraw does: a control whose window is alive keeps it, and only
// its colours and mode are brought up to date. A result of 0 means that there is no window to
// show, for instance when the class name is unknown and so has no driver.
int FMoleAttachControl(UIObject* o) {
  if (!isOle(o)) return 0;
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  UIManager* m = shapeForm(o);
  if (!h || !m || !m->window) return 0;
  // A native control placed or named by its window class is made when its form has a window.
  const bool named = x->identity[0] && strnlen(x->identity, sizeof x->identity) < sizeof x->identity;
  if (!h->native && x->kind == kOleKindNative && named && !FMoleSetNativeClass(o, x->identity)) return 0;
  if (!h->native || !h->native->driver()) return 0;
  const FormMgr* f = FMrecord(m);
  h->native->designMode = f && (f->documentFlags & kFMDocDesign);
  h->native->textColour = x->foreColour;
  h->native->backColour = x->colour;
  HWND w = h->native->driver()->window();
  // A stored handle is not enough, since the window may have been destroyed along with its parent;
  // IsWindow catches that and the control is attached again. Mode and colours are set above,
  // before the window is made.
  if (!(w && IsWindow(w)) && !h->native->attach(m->window, nullptr, FMoleControlRect(o))) return 0;
  FMoleFollowMode(o);
  return 1;
}

// An object holding a control or a native control embeds nothing (33883).
int oleInsertChild(UIObject* c, UIObject* child, int insert, UIObject* before, int keep) {
  const FormOle* x = asOle(c);
  // Only insertion is refused. A call with insert 0 goes on to the base even for an object that
  // holds a control.
  if (insert && x->held && (x->held->native || x->kind == kOleKindControl)) return lroleobj::kCannotEmbed;
  return baseOp<UICinsertChildOp>(kSlotInsertChild)(c, child, insert, before, keep);
}

void FMoleNameControl(UIObject* o) {
  if (!isOle(o)) return;
  char current[300] = "";
  UIOgetName(o, current);
  // A name given by the user is left alone. Names beginning with '#' are treated as generated and
  // may be replaced.
  if (current[0] && current[0] != '#') return;
  FormOle* x = asOle(o);
  std::string base;
  if (x->held && x->held->native) {
    base = x->held->native->className();
  } else if (x->kind == kOleKindControl) {
    CLSID clsid{};
    // For this kind the identity holds the 16 raw bytes of a CLSID, not a text, and is therefore
    // copied out before use.
    std::memcpy(&clsid, x->identity, sizeof clsid);
    LPOLESTR prog = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &prog)) && prog) base = vrplat::Utf8ToAnsi(vrplat::Utf16ToUtf8(prog).c_str());
    CoTaskMemFree(prog);
  }
  // What follows the first dot is dropped, so "Lib.Grid.1" becomes "Lib". After the cut to 28
  // characters the object's id is appended: LISTBOX with id 7 is named "#LISTBOX7", and the
  // container then settles any clash.
  if (const std::size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
  if (base.size() > 28) base.resize(28);
  if (base.empty()) base = loadedText(lroleobj::kControlName, 28);
  if (base.empty()) base = "CONTROL";
  const std::string name = "#" + base + std::to_string(UIOid(o, 0));
  UIOputName(o, name.c_str());
  if (o->container) UICuniqueName(o->container, o);
}

// Enters this class's functions into the slots through casts, so the compiler does not compare
// their signatures with what callers use. A changed parameter list must be matched by hand with
// the slot's type, such as UIOcreateOp or UIOcloneOp.
void FMsetupOleClass(UIClassInfo* c) {
  if (!c || c->key != kFMTypeOle) return;
  c->objectSize = sizeof(FormOle);
  c->version = 9;
  c->oldestVersion = 1;
  c->minReader = 8;
  c->properties = lroleobj::gOleProperties;
  c->propertyCount = int(std::size(lroleobj::gOleProperties));
  c->ops[kSlotCreate] = reinterpret_cast<UIOpSlot>(lroleobj::oleCreate);
  c->ops[kSlotDestroy] = reinterpret_cast<UIOpSlot>(lroleobj::oleDestroy);
  c->ops[kSlotLoad] = reinterpret_cast<UIOpSlot>(lroleobj::oleLoad);
  c->ops[kSlotSave] = reinterpret_cast<UIOpSlot>(lroleobj::oleSave);
  c->ops[kSlotResolveIds] = reinterpret_cast<UIOpSlot>(lroleobj::oleResolve);
  c->ops[kSlotClone] = reinterpret_cast<UIOpSlot>(lroleobj::oleClone);
  c->ops[kSlotDraw] = reinterpret_cast<UIOpSlot>(lroleobj::oleDraw);
  c->ops[kSlotInnerRect] = reinterpret_cast<UIOpSlot>(lroleobj::oleInnerRect);
  c->ops[kSlotBoundsChanged] = reinterpret_cast<UIOpSlot>(lroleobj::oleBoundsChanged);
  c->ops[kSlotGetProperty] = reinterpret_cast<UIOpSlot>(lroleobj::oleGet);
  c->ops[kSlotPutProperty] = reinterpret_cast<UIOpSlot>(lroleobj::olePut);
  c->ops[kSlotModeChange] = reinterpret_cast<UIOpSlot>(FMoleModeChange);
  c->ops[kSlotInsertChild] = reinterpret_cast<UIOpSlot>(oleInsertChild);
  FMsetupOleCommands(c);
  FMsetupOleData(c);
  FMsetupOleFocus();
}

}  // namespace layoutrt

using namespace layoutrt;

int FMoleSetNativeClass(UIObject* o, const char* className) {
  if (!isOle(o) || !className || !*className) return 0;
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  // An object that already holds a control or a stored OLE object is not converted; that content
  // must be removed first.
  if (!h || h->native || h->pending) return 0;
  auto* site = new (std::nothrow) nwc::NativeSite(o);
  if (!site) return 0;
  // An unknown class still leaves a site carrying the name, and the call returns 1. Having no
  // driver, it cannot be attached to a window.
  site->define(className);
  h->native = site;
  x->kind = kOleKindNative;
  std::snprintf(x->identity, sizeof x->identity, "%s", site->className());
  x->oleState |= kOleStControl;
  x->formFlags &= ~(layoutrt::lroleobj::kActivatable | layoutrt::lroleobj::kGeneral8);
  FMoleNameControl(o);  // an unnamed object is named after its control
  return 1;
}

// Takes ownership of the storage whatever happens, and null empties the object. The storage must
// not be the one already held, as that is destroyed before the new pointer is stored.
int OLE2attachObject(UIObject* o, OLE2STORAGE* storage, int) {
  if (!isOle(o) || !asOle(o)->held) {
    KillOLE2(storage);
    return 0;
  }
  FormOle* x = asOle(o);
  OleHeld* h = x->held;
  // The site is dropped before its storage is freed. Picture, presentation and bitmap describe the
  // former object, and a picture left behind would be drawn in place of the new part.
  FMoleDropSite(o);
  KillOLE2(h->pending);
  h->pending = storage;
  h->picture.clear();
  h->presentation.clear();
  h->presentationRead = false;
  lroleobj::dropCache(h);
  x->kind = kOleKindDocument;
  if (storage) x->formFlags |= lroleobj::kActivatable;
  x->scrollFlags |= (kUICScrollsH | kUICScrollsV);
  return 0;
}
// The result is borrowed: it stays the object's property and is gone after the next attach. Use
// OLE2detachObject to take it over.
OLE2STORAGE* OLE2getObject(UIObject* o) { return isOle(o) && asOle(o)->held ? asOle(o)->held->pending : nullptr; }
// Hands the storage to the caller, who must then free it. The holder is set to null first, so it
// is defined even when the object has nothing to give.
int OLE2detachObject(UIObject* o, OLE2STORAGE** holder) {
  if (!holder) return 0;
  *holder = nullptr;
  if (!isOle(o) || !asOle(o)->held) return 0;
  OleHeld* h = asOle(o)->held;
  FMoleDropSite(o);
  *holder = h->pending;
  h->pending = nullptr;
  h->presentation.clear();
  h->presentationRead = false;
  lroleobj::dropCache(h);
  return 0;
}
// The holder is emptied before attaching, so the storage has one owner at each moment and the
// caller cannot free it by accident.
int OLE2takeObject(UIObject* o, OLE2STORAGE** holder) {
  if (!holder) return 0;
  OLE2STORAGE* storage = *holder;
  *holder = nullptr;
  return OLE2attachObject(o, storage, 0);
}

UINT FormOleRealizePalette(UIObject* o) {
  if (!isOle(o) || !asOle(o)->held) return 0;
  OleHeld* h = asOle(o)->held;
  UIManager* m = shapeForm(o);
  if (!m || !m->dc || h->native || !(GetDeviceCaps(m->dc, RASTERCAPS) & RC_PALETTE)) return 0;
  // The part's palette when it draws the object, else the colour table of the picture shown.
  if (olesite::PartSite* site = h->picture.empty() && h->pending ? FMoleSite(o) : nullptr; site && site->part())
    return UINT(site->realizePalette(m->dc));
  const std::vector<std::uint8_t>& shown = h->picture.empty() ? h->presentation : h->picture;
  // Pictures of more than 8 bits need no palette. wholeDib has also made sure that the colour
  // table read below lies inside the bytes.
  if (!lroleobj::wholeDib(shown) || vrplat::le::Get16(shown.data() + 14) > 8) return 0;
  const std::uint32_t header = vrplat::le::Get32(shown.data()), used = vrplat::le::Get32(shown.data() + 32);
  const std::uint32_t colours = used ? used : 1u << vrplat::le::Get16(shown.data() + 14);
  // LOGPALETTE already contains one entry, so the block has room for one more than needed.
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(colours);
  for (std::uint32_t i = 0; i < colours; ++i) {
    // A DIB stores its colours as blue, green, red, while a palette entry begins with red, hence
    // the reversed indexes. With a 40-byte header, colour 2 is read at 40 + 8 = 48.
    const std::uint8_t* q = shown.data() + header + 4 * i;
    lp->palPalEntry[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
  }
  HPALETTE p = CreatePalette(lp);
  if (!p) return 0;
  HPALETTE old = SelectPalette(m->dc, p, FALSE);
  const UINT realized = RealizePalette(m->dc);
  // The former palette is selected back before the temporary one is deleted, since a palette in
  // use by a device context must not be deleted.
  SelectPalette(m->dc, old, FALSE);
  DeleteObject(p);
  return realized;
}
