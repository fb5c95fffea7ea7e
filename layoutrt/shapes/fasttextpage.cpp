// The FastText on composed pages: cutting its text across pages into segments, reading a memo
// field's text from the engine when it is first needed, and its HTML and RTF.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"
#include "fasttext.h"
#include "fieldcalls.h"
#include "layoutrt/data.h"
#include "shapeops.h"
#include "zqe/binding.h"
#include "reportcalls.h"

namespace layoutrt {
namespace lrfasttextpage {
constexpr int kOutOfMemory = 33025, kTooLarge = 34049;
constexpr std::uint32_t kLargestMemo = 65534;
constexpr WORD kBlobOpenAlready = ZQE_BLOBOPENED, kBlobReadOnly = ZQE_BLOB_READONLY;

#define FT_BLOB_CALLS(X) X(100, open) X(101, size) X(102, read) X(105, release)
struct BlobCalls {
  FT_BLOB_CALLS(ZQE_CALL_SLOT)
};
const BlobCalls& engine() {
  static const BlobCalls calls = ZQE_BOUND_TABLE(BlobCalls, FT_BLOB_CALLS);
  return calls;
}

FTblobHandle* handleOf(const ValueProp* v) { return v && v->type == kFTBlobValueType ? VPget<FTblobHandle*>(v) : nullptr; }
void releaseBlob(const FTblobHandle* h) { engine().release(h->cursor, h->record, h->field); }

int textLength(const FormFastText* t) { return t->text ? int(std::strlen(t->text)) : 0; }
// The copy holds its own text up to the segment's end.
int giveCopyText(FormFastText* from, FormFastText* copy, int end) {
  std::free(copy->text);
  copy->text = nullptr;
  if (!from->text) return 0;
  const int n = std::clamp(end, 0, textLength(from));
  copy->text = static_cast<char*>(std::malloc(std::size_t(n) + 1));
  if (!copy->text) return kOutOfMemory;
  std::memcpy(copy->text, from->text, std::size_t(n));
  copy->text[n] = 0;
  copy->state &= ~(kFTMemo | kFTBlobOpen);
  NewValueProp(&copy->value);
  return 0;
}
// Where the segment after a break starts: past the blanks and the one line end that ended the
// previous segment.
int nextStart(const char* text, int at, int n) {
  while (at < n && text[at] == ' ') ++at;
  if (at < n && text[at] == '\r' && at + 1 < n && text[at + 1] == '\n') return at + 2;
  if (at < n && (text[at] == '\r' || text[at] == '\n')) return at + 1;
  return at;
}

// Characters that HTML reserves as character references; the length written (or, without an
// output, that would be).
int escapeHtml(const char* text, int n, char* out) {
  int length = 0;
  for (int i = 0; i < n; ++i) {
    const char* ref = nullptr;
    switch (text[i]) {
      case '<': ref = "&lt;"; break;
      case '>': ref = "&gt;"; break;
      case '&': ref = "&amp;"; break;
      case '"': ref = "&quot;"; break;
      default: break;
    }
    const int k = ref ? int(std::strlen(ref)) : 1;
    if (out) {
      if (ref)
        std::memcpy(out + length, ref, std::size_t(k));
      else
        out[length] = text[i];
    }
    length += k;
  }
  return length;
}
}  // namespace lrfasttextpage

namespace ftp = lrfasttextpage;

namespace lrfasttext {
// Composes the FastText onto a page: a copy at (x, y) in the target holding the part of its text
// that fits the room; a continuation when text is left for the next page.
int ftCompose(UIObject* o, void* continuation, std::int32_t room, std::int32_t x, std::int32_t y, UIObject* target,
              UIObject** copy, void** out) {
  *copy = nullptr;
  *out = nullptr;
  if (int rc = FMreportCallsOf().canInstantiate(o, target, room)) return rc;
  FormFastText* t = FTobject(o);
  FTfetchIfNeeded(t);
  UIObject* c = UIop<UIOcloneOp>(o, kSlotClone)(o, 1, target);
  if (!c) return ftp::kOutOfMemory;
  FormFastText* ct = FTobject(c);
  c->left = x;
  c->top = y;
  auto* old = static_cast<FTcontinuation*>(continuation);
  const int n = ftp::textLength(t);
  const int from = old ? ftp::nextStart(t->text ? t->text : "", std::clamp(old->end, 0, n), n) : 0;
  const std::int32_t insets = FTinsetHeight(t);
  SIZE size{0, std::max<std::int32_t>(room - insets, 0)};
  const std::int32_t lineHeight = old ? FTmeasurePiece(t, from, n, &size, nullptr) : FTmeasure(t, room - insets, &size);
  if (room < lineHeight + insets || room <= 0) {
    UIOdestroy(c);
    return ftp::kTooLarge;
  }
  int segEnd = n;
  FTcontinuation* next = nullptr;
  if (size.cy + insets > room) {
    // Only part of the text fits: the segment of whole lines that do.
    SIZE fit{0, room - insets};
    int count = 0;
    FTmeasurePiece(t, from, from, &fit, &count);
    segEnd = std::min(from + std::max(count, 1), n);
    next = static_cast<FTcontinuation*>(std::calloc(1, sizeof(FTcontinuation)));
    if (!next) return ftp::kOutOfMemory;  // the copy stays in the target
    if (old) std::memcpy(next->composer, old->composer, sizeof next->composer);
    next->start = from;
    next->end = segEnd;
  }
  if (int rc = ftp::giveCopyText(t, ct, segEnd)) {
    std::free(next);
    UIOdestroy(c);
    return rc;
  }
  // The copy shows its segment; the object composed keeps showing its whole text.
  ct->state |= kFTSegment;
  ct->start = from;
  ct->end = segEnd;
  SIZE measured{0, room - insets};
  FTmeasurePiece(ct, from, segEnd, &measured, nullptr);
  if (ct->height > room) ct->height = room;
  if ((ct->layoutFlags & kFOFitHeight) && measured.cy + insets < room) ct->height = measured.cy + insets;
  if (ct->layoutFlags & kFOFitWidth) {
    const std::int32_t inner = ct->width - FTinsetWidth(ct);
    if (measured.cx < inner || (measured.cx > inner && !FTsourceWraps(ct))) ct->width = measured.cx + FTinsetWidth(ct);
  }
  ct->extentW = ct->width;
  ct->extentH = ct->height;
  *copy = c;
  *out = next;
  return 0;
}
}  // namespace lrfasttext

// ---- Memo text -------------------------------------------------------------------------------
int FTopenMemoBlob(UIObject* field, ValueProp* value) {
  TableLink* link = nullptr;
  std::uint16_t fieldNumber = 0;
  const int kind = FMfieldCallsOf().binding(field, &link, &fieldNumber);
  if (kind != kFBTable || !value || !link) return kUIRefused;
  auto* h = static_cast<FTblobHandle*>(std::calloc(1, sizeof(FTblobHandle)));
  if (!h) return ftp::kOutOfMemory;
  h->cursor = link->cursor;
  h->field = fieldNumber;
  h->record = link->recordBuffer;
  int rc = ftp::engine().open(h->cursor, h->record, h->field, ftp::kBlobReadOnly);
  if (rc == ftp::kBlobOpenAlready) rc = 0;
  if (!rc) {
    DWORD size = 0;
    rc = ftp::engine().size(h->cursor, h->record, h->field, &size);
    h->size = size;
    if (rc || size == 0 || size > ftp::kLargestMemo) ftp::releaseBlob(h);
  }
  if (rc) {
    value->flags |= kVPError;
    std::free(h);
    return rc;
  }
  value->type = kFTBlobValueType;
  VPset(value, h);
  return 0;
}

int FTfetchMemo(FormFastText* t) {
  if (!t) return kUIRefused;
  FTblobHandle* h = ftp::handleOf(&t->value);
  if (!h || !(t->state & kFTBlobOpen)) {
    // The handle of the value was freed after its size was read: open it again for the read.
    if (h) FTcloseMemoValue(&t->value);
    if (int rc = FTopenMemoBlob(t->source, &t->value)) return rc;
    h = ftp::handleOf(&t->value);
    t->state |= kFTBlobOpen;
  }
  int rc = 0;
  const std::uint32_t size = h ? h->size : 0;
  if (h && size > 0 && size <= ftp::kLargestMemo && !((t->state & kFTMemoRead) && t->text)) {
    std::free(t->text);
    t->text = static_cast<char*>(std::malloc(std::size_t(size) + 1));
    if (!t->text) {
      rc = ftp::kOutOfMemory;
    } else {
      DWORD read = 0;
      rc = ftp::engine().read(h->cursor, h->record, h->field, 0, size, reinterpret_cast<BYTE*>(t->text), &read);
      t->text[std::min<DWORD>(read, size)] = 0;
      TableLink* link = nullptr;
      FMfieldCallsOf().binding(t->source, &link, nullptr);
      if (link && link->languageDriver) {
        std::string ansi(std::strlen(t->text) + 1, '\0');
        if (VNMoemToAnsiLd(t->text, ansi.data(), link->languageDriver) == 0) std::strcpy(t->text, ansi.c_str());
      }
      t->state |= kFTMemoRead;
    }
  }
  if (h) ftp::releaseBlob(h);
  t->state &= ~kFTBlobOpen;
  return rc;
}

void FTfetchIfNeeded(FormFastText* t) {
  if ((t->state & kFTMemo) && !t->text && !(t->state & kFTMemoRead)) FTfetchMemo(t);
}

void FTreleaseMemo(FormFastText* t) {
  if (!t) return;
  FTblobHandle* h = ftp::handleOf(&t->value);
  if (h && (t->state & kFTBlobOpen)) ftp::releaseBlob(h);
  std::free(h);
  t->value.type = 0;
  VPset(&t->value, static_cast<FTblobHandle*>(nullptr));
  t->state &= ~kFTBlobOpen;
}

void FTcloseMemoValue(ValueProp* value) {
  FTblobHandle* h = ftp::handleOf(value);
  if (!h) return;
  ftp::releaseBlob(h);
  std::free(h);
  VPset(value, static_cast<FTblobHandle*>(nullptr));
  value->type = 0;
}

// ---- Published forms -------------------------------------------------------------------------
namespace lrfasttextpage {
// The part of its text a FastText shows: its segment when it has one, else the whole text.
std::string_view segmentPart(const FormFastText* t) {
  // The text is read no further than the segment reaches.
  const int n = int(strnlen(t->text, std::size_t(std::max({t->start, t->end, 0}))));
  const int from = std::clamp(t->start, 0, n), to = std::clamp(t->end, from, n);
  return {t->text + from, std::size_t(to - from)};
}
inline std::string_view shownPart(const FormFastText* t) {
  if (!t->text) return {};
  return t->state & kFTSegment ? segmentPart(t) : std::string_view(t->text, std::strlen(t->text));
}
}  // namespace lrfasttextpage

std::string FTshownText(FormFastText* t) { return t ? std::string(ftp::shownPart(t)) : std::string(); }

int FThtml(UIObject* o, void*, char* out, std::uint32_t flags) {
  FormFastText* t = FTobject(o);
  if (!t) return 0;
  FTfetchIfNeeded(t);
  if (!t->text || !t->text[0]) return 0;
  return ftp::escapeHtml(t->text, ftp::textLength(t), (flags & 0x1) ? nullptr : out);
}

int FTindentedHtml(UIObject* o, std::string* buffer, std::uint32_t flags) {
  FormFastText* t = FTobject(o);
  if (!t) return 0;
  FTfetchIfNeeded(t);
  if (!t->text || !t->text[0]) return 0;
  const int n = ftp::escapeHtml(t->text, ftp::textLength(t), nullptr);
  if (!(flags & 0x1) && buffer) {
    std::string escaped(std::size_t(n), '\0');
    ftp::escapeHtml(t->text, ftp::textLength(t), escaped.data());
    buffer->append(escaped);
  }
  return n;
}

namespace lrfasttextpage {
// The characters that a text in RTF does not write as themselves.
struct RtfSpecials {
  bool is[256] = {};
  constexpr RtfSpecials() {
    for (const unsigned char c : {'\t', '\n', '\\', '{', '}', '\r'}) is[c] = true;
  }
};
constexpr RtfSpecials kRtfSpecials;
bool rtfSpecial(char c) { return kRtfSpecials.is[static_cast<unsigned char>(c)]; }
// What a FastText's run ends with: its text group, and the line spacing set back.
constexpr std::string_view kRunEnd = "}\\sl0\\slmult0";

// The text as RTF from a character that is not written as itself on: tabs and line feeds as
// their control words (each ended by a blank before the next ordinary character, and at the
// end), the group and escape characters escaped, carriage returns left out; the runs of ordinary
// characters between them written whole.
void writeRtfSpecials(RtfOut& out, const char* text, int count) {
  bool pendingBlank = false;
  for (int i = 0; i < count;) {
    // A run of ordinary characters, written whole.
    int end = i;
    while (end < count && !rtfSpecial(text[end])) ++end;
    if (end > i) {
      if (pendingBlank) out << " ";
      pendingBlank = false;
      out.put(text + i, std::size_t(end - i));
      i = end;
      continue;
    }
    const char* keyword = nullptr;
    switch (text[i++]) {
      case '\t': keyword = "\\tab"; break;
      case '\n': keyword = "\\line"; break;
      case '\\': keyword = "\\\\"; break;
      case '{': keyword = "\\{"; break;
      case '}': keyword = "\\}"; break;
      default: continue;  // a carriage return
    }
    const bool word = keyword[1] >= 'a' && keyword[1] <= 'z';
    if (pendingBlank && word) out << " ";
    out << keyword;
    // A control word is ended by a blank before the next ordinary character.
    pendingBlank = word;
  }
  if (pendingBlank) out << " ";
}
// The text as RTF: its ordinary characters up to the first that is not written as itself
// (mostly the whole text) at once, the rest as above.
inline void writeRtfText(RtfOut& out, const char* text, int count) {
  int end = 0;
  while (end < count && !rtfSpecial(text[end])) ++end;
  if (end > 0) out.put(text, std::size_t(end));
  if (end < count) writeRtfSpecials(out, text + end, count - end);
}

// The characters that end a text's plain run: those not written as themselves, and its end.
struct RtfRunStops : RtfSpecials {
  constexpr RtfRunStops() { is[0] = true; }
};
constexpr RtfRunStops kRtfRunStops;

// The run of a whole text (no segment of it) whose characters are all written as themselves:
// the words that begin it, the text and the run's end straight into the stream's buffer, when
// the buffer has the room. Whether it was written so; else nothing is written.
inline bool plainRunInPlace(RtfOut& out, const std::string& head, const char* text) {
  const std::size_t fixed = head.size() + kRunEnd.size(), room = out.room();
  if (room < fixed) return false;
  char* const at = out.at();
  char* const to = at + head.size();
  const char* const from = text ? text : "";
  const std::size_t spare = room - fixed;
  std::size_t n = 0;
  for (;; ++n) {
    const char c = from[n];
    if (kRtfRunStops.is[static_cast<unsigned char>(c)]) {
      if (c) return false;
      break;
    }
    if (n == spare) return false;
    to[n] = c;
  }
  std::memcpy(at, head.data(), head.size());
  std::memcpy(to + n, kRunEnd.data(), kRunEnd.size());
  out.commit(to + n + kRunEnd.size());
  return true;
}
}  // namespace lrfasttextpage

int FTwriteRtfText(BIOSTRUCT* s, const char* text, int count) {
  RtfOut out(s);
  ftp::writeRtfText(out, text, count);
  return out.rc();
}

int FTrtfPlainRunTo(RtfOut& out, RtfDoc* doc, FontId font, std::uint32_t colour, const char* text, RtfRunStyle& style) {
  const std::string& head = RtfPlainRunHeadOf(doc, font, colour, style);
  if (ftp::plainRunInPlace(out, head, text)) return out.rc();
  out << head;
  if (text) ftp::writeRtfText(out, text, int(std::strlen(text)));
  out << ftp::kRunEnd;
  return out.rc();
}

int FTrtfTo(RtfOut& out, FormFastText* t, RtfDoc* doc, std::uint32_t flags, RtfRunStyle& style) {
  FTfetchIfNeeded(t);
  // A FastText has no line spacing of its own: the font's line height.
  const FontId font = FontId(t->font ? t->font : 1);
  if (flags & 0x10) {
    out << "\\plain" << (t->alignment == 1 ? "\\qc" : t->alignment == 3 ? "\\qj" : t->alignment == 2 ? "\\qr" : "\\ql");
    out << RtfRunStyleOf(doc, font, t->fontColour, style);
    if ((flags & 0x30) == 0x30 && ftp::shownPart(t).find('\n') != std::string_view::npos) out << "\\line";
    out << "{";
  } else {
    if (!(t->state & kFTSegment)) return FTrtfPlainRunTo(out, doc, font, t->fontColour, t->text, style);
    out << RtfPlainRunHeadOf(doc, font, t->fontColour, style);
  }
  const std::string_view shown = ftp::shownPart(t);
  ftp::writeRtfText(out, shown.data(), int(shown.size()));
  out << ftp::kRunEnd;
  return out.rc();
}

int FTrtf(UIObject* o, BIOSTRUCT* s, RtfDoc* doc, std::uint32_t flags) {
  FormFastText* t = FTobject(o);
  if (!t || !s) return 0;
  RtfOut out(s);
  RtfRunStyle style;
  return FTrtfTo(out, t, doc, flags, style);
}
}  // namespace layoutrt
