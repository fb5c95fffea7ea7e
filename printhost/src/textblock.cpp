// Text blocks: the block's records laid out into segments of measured characters, each
// segment justified between its edges, and the line drawn run by run with its decorations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "printhost/records.h"
#include "maker/skpi110.h"
#include "printhost/support.h"
#include "printhost/translator.h"
#include "win32/gdi.h"
#include "win32/gditext.h"
#include "win32/textconv.h"
#include "win32/user.h"

namespace printhost {

namespace {

constexpr uint32_t kErrUnknownTextCode = 32851;

// Spool units to device units. Lengths a record gives are held to a page's worth many times
// over, so that the sums of a line stay far inside 32 bits.
constexpr int32_t kLongest = 1 << 20;
int32_t Device(int64_t spool, int dpi) { return int32_t(std::clamp<int64_t>(spool * dpi / 1200, -kLongest, kLongest)); }

size_t Mod(int64_t a, size_t n) { return size_t(((a % int64_t(n)) + int64_t(n)) % int64_t(n)); }

bool IsSpace(const TextChar& c) { return c.code == 32; }
bool IsPlaceholder(const TextChar& c) { return c.flags & 1; }

int32_t SpaceAverage(const TextSegment& s) {
  int64_t sum = 0;
  for (uint32_t i : s.spaces) sum += s.chars[i].advance;
  return s.spaces.empty() ? 0 : int32_t(sum / int64_t(s.spaces.size()));
}

// Adds `delta` to `count` consecutive spaces from the one the block's position chooses.
void SpreadOverSpaces(TextSegment& s, int64_t rotation, int32_t count, int32_t delta) {
  size_t n = s.spaces.size(), k = Mod(rotation, n);
  for (int32_t i = 0; i < count; ++i) s.spaceExtra[(k + size_t(i)) % n] += delta;
}

// The characters letter spacing may change: all but the line's last, without placeholders
// (and without spaces when shrinking).
bool Adjustable(const TextSegment& s, size_t i, bool withSpaces) {
  return i + 1 < s.chars.size() && !IsPlaceholder(s.chars[i]) && (withSpaces || !IsSpace(s.chars[i]));
}

// Adds `delta` to the extras of `count` adjustable characters round from `at`; the number
// changed (fewer when no character can take it).
int32_t RoundRobin(TextSegment& s, size_t& at, int32_t count, int32_t delta, bool withSpaces) {
  size_t n = s.chars.size(), misses = 0;
  int32_t done = 0;
  while (done < count && misses < n) {
    size_t i = at % n;
    at = i + 1;
    if (!Adjustable(s, i, withSpaces)) {
      ++misses;
      continue;
    }
    s.chars[i].extra += delta;
    ++done;
    misses = 0;
  }
  return done;
}

}  // namespace

int32_t TextSegment::Width() const {
  int64_t w = 0;
  for (const TextChar& c : chars) w += c.advance + c.extra + c.shiftX;
  for (int32_t e : spaceExtra) w += e;
  return int32_t(std::clamp<int64_t>(w, -(int64_t(1) << 30), int64_t(1) << 30));
}

void JustifySegment(TextSegment& s, int32_t blockX, int32_t blockY) {
  size_t n = s.chars.size();
  if (s.right == 0) return;
  if (n == 0 && s.justification != 2 && s.justification != 3) return;
  int64_t rotation = int64_t(blockX) + blockY;
  int32_t width = s.Width();
  if (s.lastOut && n) {
    const TextChar& last = s.chars.back();
    width -= last.advance + last.extra;
  }
  const int32_t free = s.right - s.left;
  size_t placeholders = size_t(std::count_if(s.chars.begin(), s.chars.end(), IsPlaceholder));
  const int32_t spaces = int32_t(s.spaces.size());

  // Too wide: word spaces give up to their budget, then letter spacing a unit at a time.
  if (width > free && n - placeholders > 1 && s.right != s.left) {
    if (spaces > 0 && s.shrink != 0) {
      int32_t budget = -1;
      while (width > free) {
        int32_t excess = width - free;
        if (excess == 1 || excess < spaces) {
          SpreadOverSpaces(s, rotation, excess, -1);
          width -= excess;
          break;
        }
        if (budget < 0) {
          int32_t a = SpaceAverage(s);
          budget = a - a * s.shrink / 100;
        }
        int32_t take = std::min(excess / spaces, budget);
        if (take <= 0) break;
        for (int32_t& e : s.spaceExtra) e -= take;
        width -= take * spaces;
        budget -= take;
      }
    }
    bool letters = std::any_of(s.chars.begin(), s.chars.end(), [](const TextChar& c) { return !IsSpace(c) && !IsPlaceholder(c); });
    if (width > free && letters) {
      size_t at = Mod(rotation, n);
      while (width > free && RoundRobin(s, at, 1, -1, false) == 1) --width;
    }
  }

  switch (s.justification) {
    case 3: s.start += free - width; break;
    case 2: s.start += (s.left == s.right ? free : free / 2) - width / 2; break;
    case 1:
    case 4: {
      if (width >= free) break;
      if (spaces > 0 && s.growth != 0) {
        int32_t missing = free - width;
        if (missing == 1 || missing < spaces) {
          SpreadOverSpaces(s, rotation, missing, 1);
          width += missing;
        } else {
          int32_t a = SpaceAverage(s);
          int32_t add = std::min(missing / spaces, a * s.growth / 100);
          for (int32_t& e : s.spaceExtra) e += add;
          width += add * spaces;
        }
      }
      int32_t k = int32_t(n - placeholders);
      if (width < free && k >= 2) {
        size_t at = Mod(rotation, n);
        while (width < free) {
          int32_t missing = free - width, given;
          if (missing == 1) {
            given = RoundRobin(s, at, 1, 1, true);
          } else if (missing < k - 1) {
            given = RoundRobin(s, at, missing, 1, true);
          } else {
            int32_t each = missing / (k - 1);
            given = 0;
            for (size_t i = 0; i < n; ++i)
              if (Adjustable(s, i, true)) s.chars[i].extra += each, given += each;
          }
          if (given <= 0) break;
          width += given;
        }
      }
      break;
    }
    default: break;
  }
}

namespace {

// The characters of a text record: form 2 four bytes each, form 3 narrow (ANSI) characters
// turned into document characters by the font library, else two bytes each.
std::vector<uint16_t> TextCharacters(const uint8_t* p, size_t length) {
  std::vector<uint16_t> out;
  if (length < 1) return out;
  uint8_t form = p[0];
  if (form == 3) {
    std::vector<WORD> codes(length - 1);
    std::string narrow(reinterpret_cast<const char*>(p + 1), length - 1);
    codes.resize(size_t(UtlAnsiToNW(codes.data(), int(narrow.size()), narrow.data())));
    out.assign(codes.begin(), codes.end());
    return out;
  }
  size_t width = form == 2 ? 4 : 2;
  for (size_t i = 1; i + width <= length; i += width)
    out.push_back(width == 2 ? Get16(p + i) : uint16_t(std::min<uint32_t>(Get32(p + i), 0xFFFF)));
  return out;
}

// A segment's justification, right edge and percentages from its header record; its left edge.
int32_t SegmentSettings(TextSegment& s, const uint8_t* p, size_t n, int dpi) {
  s.justification = n >= 1 ? p[0] : 0;
  s.right = n >= 7 ? Device(Get16(p + 5), dpi) : 0;
  s.growth = n >= 11 ? int16_t(Get16(p + 9)) - 100 : 0;
  int32_t shrink = n >= 13 ? int16_t(Get16(p + 11)) : 0;
  s.shrink = shrink == 100 ? 0 : shrink;
  return n >= 3 ? Device(int16_t(Get16(p + 1)), dpi) : 0;
}

// A block continued in the next (record 161): the next one's header resets the segment's
// settings and its text goes on in the segment behind a placeholder. A continuation that adds
// nothing is taken back.
struct Continuation {
  bool pending = false;
  size_t segment = SIZE_MAX, at = 0, leaders = 0, links = 0, embedded = 0;
  // Where the placeholder goes, before it is added.
  void Mark(const TextLayout& l) {
    *this = {false, l.segments.size() - 1, l.segments.back().chars.size(), l.leaders.size(), l.links.size(),
             l.embedded.size()};
  }
  void TakeBackEmpty(TextLayout& l) {
    if (segment != SIZE_MAX && segment + 1 == l.segments.size() && l.segments.back().chars.size() == at + 1 &&
        l.leaders.size() == leaders && l.links.size() == links && l.embedded.size() == embedded)
      l.segments.back().chars.pop_back();
    *this = Continuation();
  }
};

// The text of a nested block from `*at` up to its end (code 68): the characters of its text
// records, each followed by a space, and "\\t" for a tab. 0, or kErrRead for a record cut short.
uint32_t ReadNestedBlock(const std::vector<uint8_t>& records, size_t* at, std::u16string* text) {
  while (*at + kRecordHead <= records.size()) {
    uint8_t inner = records[*at];
    uint32_t n = Get32(&records[*at + 2]);
    if (n > records.size() - *at - kRecordHead) return kErrRead;
    const uint8_t* q = &records[*at + kRecordHead];
    *at += kRecordHead + n;
    if (inner == 68) break;
    if (inner == 170) *text += u"\\t";
    if (inner != 169 || n < 1) continue;
    for (uint16_t c : TextCharacters(q, n)) *text += char16_t(c);
    *text += u' ';
  }
  return 0;
}

// The state of a block's layout as its records are read in turn.
struct BlockLayout {
  const std::vector<uint8_t>& records;
  int dpi;
  const std::function<int32_t(uint32_t font, uint16_t code)>& measure;
  const std::function<int32_t(uint32_t font, uint16_t first, uint16_t second)>& kern;
  const TextLink* carried;
  uint32_t* error;
  TextLayout layout{};
  TextStyle style{};
  int openLink = -1;         // the link started and not yet ended
  std::vector<int> waiting{};  // destinations waiting for their reference
  int32_t wordSpacing = 0, letterSpacing = 0, pitch = 0;
  int64_t pitchColumn = 0;  // characters set at the fixed pitch since it was chosen
  int32_t pendingX = 0, pendingY = 0, baseline = 0;
  bool pendingTab = false;
  // The character before, for kerning: none at a segment's start or a font's change.
  int64_t kernFont = -1;
  uint16_t kernBefore = 0;
  Continuation joint{};
  size_t at = 0;  // the next record

  uint32_t StyleIndex() {
    for (size_t i = 0; i < layout.styles.size(); ++i)
      if (layout.styles[i] == style) return uint32_t(i);
    layout.styles.push_back(style);
    return uint32_t(layout.styles.size() - 1);
  }

  void Open(const uint8_t* p, size_t n) {
    kernFont = -1;
    TextSegment s;
    int32_t left = SegmentSettings(s, p, n, dpi);
    // A negative left edge starts the segment that far left of the block.
    if (left < 0) s.start = left, left = 0;
    s.left = left;
    layout.segments.push_back(std::move(s));
    // The link the block before left open starts the line again.
    if (carried && layout.segments.size() == 1) {
      TextLink again = *carried;
      again.segment = 0, again.at = 0, again.match = -1;
      openLink = int(layout.links.size());
      layout.links.push_back(std::move(again));
    }
  }

  // The shifts and the tab waiting for the next character or slot go on it.
  void TakePending(TextChar& c) {
    if (pendingTab) c.flags |= 0x20;
    if (pendingX || pendingY) c.flags |= 0x40, c.shiftX += pendingX, c.shiftY += pendingY;
    pendingX = pendingY = 0;
  }

  void Add(uint16_t ch) {
    if (layout.segments.empty()) Open(nullptr, 0);
    TextSegment& s = layout.segments.back();
    TextChar c;
    c.code = ch;
    c.style = StyleIndex();
    int32_t natural = measure(style.font, ch);
    if (pitch > 0) {
      // Columns of the pitch, each advance rounded so that their sum stays exact.
      int64_t step = ch > 9215 ? 2 : 1;
      int32_t from = Device(pitchColumn * pitch, dpi);
      pitchColumn += step;
      c.advance = Device(pitchColumn * pitch, dpi) - from;
      // The character sits in the middle of its column.
      c.lead = (c.advance - natural) / 2;
    } else {
      c.advance = natural;
    }
    c.baseline = baseline;
    TakePending(c);
    if (kern && kernFont == int64_t(style.font) && !pendingTab) {
      int32_t amount = std::clamp(kern(style.font, kernBefore, ch), -kLongest, kLongest);
      if (amount != 0) c.flags |= 0x100, c.shiftX += amount;
    }
    kernFont = int64_t(style.font), kernBefore = ch;
    pendingTab = false;
    if (ch == 32) {
      s.spaces.push_back(uint32_t(s.chars.size()));
      s.spaceExtra.push_back(wordSpacing);
    } else {
      c.extra += letterSpacing;
    }
    s.chars.push_back(c);
  }

  // A slot of no glyph that carries what stands in the line there (or nothing).
  void Placeholder(uint16_t flags, int32_t advance, TextEmbedded* e) {
    if (layout.segments.empty()) Open(nullptr, 0);
    kernFont = -1;
    TextSegment& s = layout.segments.back();
    TextChar c;
    c.code = 1;
    c.flags = flags;
    c.advance = advance;
    c.style = StyleIndex();
    c.baseline = baseline;
    TakePending(c);
    pendingTab = false;
    if (e) e->segment = layout.segments.size() - 1, e->at = s.chars.size();
    s.chars.push_back(c);
    if (e) layout.embedded.push_back(std::move(*e));
  }

  // A tab: the characters after it start at its position along the line, measured from there
  // as their own segment. Kinds 170 and 173 draw the decorations across the gap.
  void Tab(uint8_t code, const uint8_t* p, size_t length) {
    if (length < 2) return;
    TextSegment s;
    const TextSegment* before = layout.segments.empty() ? nullptr : &layout.segments.back();
    s.justification = 0;
    s.left = Device(Get16(p), dpi);
    s.right = before ? std::max(before->right, s.left) : s.left;
    s.drawnTab = code != kQcTextMoveTo;
    layout.segments.push_back(std::move(s));
    pendingTab = true;
  }

  void Leader(const uint8_t* p, size_t length) {
    if (length < 11) return;
    if (layout.segments.empty()) Open(nullptr, 0);
    TextLeader leader;
    leader.segment = layout.segments.size() - 1;
    leader.at = layout.segments.back().chars.size();
    leader.origin = Device(Get16(p), dpi);
    leader.end = Device(Get16(p + 4), dpi);
    leader.code = uint16_t(int16_t(Get16(p + 8)));
    leader.spacesPerCell = p[10];
    leader.style = StyleIndex();
    // A character the font has no width for becomes a full stop; without that either, no
    // leader.
    leader.charWidth = measure(style.font, leader.code);
    if (leader.charWidth <= 0) leader.code = '.', leader.charWidth = measure(style.font, '.');
    if (leader.charWidth <= 0) return;
    leader.spaceWidth = measure(style.font, 32);
    if (leader.spaceWidth <= 0) leader.spaceWidth = wordSpacing;
    // The same leader again right behind this one only extends it.
    if (!layout.leaders.empty()) {
      const TextLeader& last = layout.leaders.back();
      if (last.segment == leader.segment && last.at == leader.at && last.code == leader.code &&
          last.spacesPerCell == leader.spacesPerCell)
        return;
    }
    layout.leaders.push_back(leader);
  }

  // The group's records up to the end of its object (objects started inside it end inside it);
  // its slot is a column of the fixed pitch wide, else none. False for a record cut short.
  bool ObjectGroup() {
    TextEmbedded e;
    e.group = true;
    for (int depth = 1; at + kRecordHead <= records.size();) {
      uint8_t inner = records[at];
      uint32_t n = Get32(&records[at + 2]);
      if (n > records.size() - at - kRecordHead) {
        *error = kErrRead;
        return false;
      }
      size_t from = at;
      at += kRecordHead + n;
      if (inner == 62) ++depth;
      if (inner == 141 && --depth == 0) break;
      if (inner != 62 && inner != 141)
        e.records.insert(e.records.end(), records.begin() + ptrdiff_t(from), records.begin() + ptrdiff_t(at));
    }
    Placeholder(0x0801, pitch > 0 ? Device(pitch, dpi) : 0, &e);
    return true;
  }

  // A link's start, end, destination or reference; false for a record that cannot be read.
  bool Link(uint8_t code, const uint8_t* p, size_t length) {
    TextLink link;
    if (uint32_t bad = ReadTextLink(code, p, length, &link)) {
      *error = bad;
      return false;
    }
    if (!link.kind) return true;
    if (layout.segments.empty()) Open(nullptr, 0);
    link.segment = layout.segments.size() - 1;
    link.at = layout.segments.back().chars.size();
    if (link.kind == 1) {
      openLink = int(layout.links.size());
    } else if (link.kind == 2) {
      // An end without an open link ends nothing.
      if (openLink < 0) return true;
      link.match = openLink;
      openLink = -1;
    } else if (link.kind == 3) {
      waiting.push_back(int(layout.links.size()));
    } else {
      // A reference finds the waiting destination of its name (its first 50 characters).
      for (auto it = waiting.begin(); it != waiting.end(); ++it)
        if (layout.links[size_t(*it)].name == link.name) {
          link.match = *it;
          waiting.erase(it);
          break;
        }
      if (link.match < 0) return true;
    }
    layout.links.push_back(std::move(link));
    return true;
  }

  // One record; false when the block cannot be read on (the error is set).
  bool Record(uint8_t code, const uint8_t* p, uint32_t length) {
    switch (code) {
      case kQcSegment:
        if (!std::exchange(joint.pending, false) || layout.segments.empty()) {
          Open(p, length);
          break;
        }
        SegmentSettings(layout.segments.back(), p, length, dpi);
        joint.Mark(layout);
        Placeholder(1, 0, nullptr);
        break;
      case kQcContinuedBlock:
        joint.TakeBackEmpty(layout);
        joint.pending = true;
        break;
      case kQcTextFont:
        if (length >= 4) style.font = Get32(p);
        break;
      case kQcTextAttributes:
        if (length >= 4) style.attributes = Get32(p);
        break;
      case kQcTextColour:
      case kQcHighlight:
        if (length >= 16) {
          uint32_t packed = uint32_t(p[0]) | uint32_t(p[4]) << 8 | uint32_t(p[8]) << 16 | uint32_t(p[12]) << 24;
          (code == kQcTextColour ? style.colour : style.highlight) = packed;
        }
        break;
      case kQcOutputColour: break;  // the output colour is for rules drawn by the translator
      case kQcMarkBlock:
        if (!layout.segments.empty()) layout.segments.back().lastOut = true;
        break;
      case kQcFixedPitch:
        pitch = length >= 2 ? Get16(p) : 0;
        pitchColumn = 0;
        break;
      case kQcSpacing:
        if (length >= 8) wordSpacing = Device(int32_t(Get32(p)), dpi), letterSpacing = Device(int32_t(Get32(p + 4)), dpi);
        break;
      case kQcText:
        for (uint16_t c : TextCharacters(p, length)) Add(c);
        break;
      case kQcTextMoveTo:
      case kQcTab:
      case kQcTabAcross: Tab(code, p, length); break;
      case kQcTextMoveBy:
      case kQcTextShift:
      case kQcShiftAlong:
        if (length >= 2) pendingX = std::clamp(pendingX + Device(int16_t(Get16(p)), dpi), -kLongest, kLongest);
        if (length >= 6 && code != kQcShiftAlong) pendingY = std::clamp(pendingY + Device(int16_t(Get16(p + 4)), dpi), -kLongest, kLongest);
        break;
      case kQcFontDefinition:
      case kQcPositionRestore:
      case kQcPositionSave:
      case kQcTextMode:
      case kQcBlockByte:
        break;  // fonts, the position stack and character sets are the page pass's
      case kQcBaselineShift:
        // A baseline shift holds for the characters after it until the next one.
        if (length >= 2) baseline = std::clamp(Device(int16_t(Get16(p)), dpi), -kLongest, kLongest);
        break;
      case kQcLeader: Leader(p, length); break;
      case kQcDeviceData:
      case kQcEmbeddedObject: {
        TextEmbedded e;
        e.records.assign(records.begin() + ptrdiff_t(at - kRecordHead - length), records.begin() + ptrdiff_t(at));
        Placeholder(0x1001, 0, &e);
        break;
      }
      case kQcObjectStart: return ObjectGroup();
      case kQcNestedBlock: {
        std::u16string text;
        if ((*error = ReadNestedBlock(records, &at, &text))) return false;
        layout.nested.push_back(std::move(text));
        break;
      }
      case kQcLinkStart:
      case kQcLinkEnd:
      case kQcLinkDestination:
      case kQcLinkReference: return Link(code, p, length);
      case kQcColumnStart:
      case kQcColumnEnd:
        layout.passedOver.push_back(code);
        break;
      default:
        if (code < kQcDeviceData) break;  // drawing records are the graphics object's
        *error = kErrUnknownTextCode;
        return false;
    }
    return true;
  }

  // The block read to its end: a continuation that added nothing is taken back, and a link
  // still open ends with the block's line and is kept for the next block.
  void Finish() {
    joint.TakeBackEmpty(layout);
    if (openLink >= 0 && !layout.segments.empty()) {
      TextLink end;
      end.kind = 2;
      end.segment = layout.segments.size() - 1;
      end.at = layout.segments.back().chars.size();
      end.match = openLink;
      layout.linkOpen = true;
      layout.openLink = layout.links[size_t(openLink)];
      layout.links.push_back(std::move(end));
    }
  }
};

}  // namespace

TextLayout LayOutTextBlock(const std::vector<uint8_t>& records, const TextStyle& first, int dpi,
                           const std::function<int32_t(uint32_t font, uint16_t code)>& measure, uint32_t* error,
                           const std::function<int32_t(uint32_t font, uint16_t first, uint16_t second)>& kern,
                           const TextLink* carried) {
  *error = 0;
  BlockLayout block{records, dpi, measure, kern, carried, error};
  block.style = first;
  while (block.at + kRecordHead <= records.size()) {
    size_t at = block.at;
    uint8_t code = records[at];
    uint32_t length = Get32(&records[at + 2]);
    if (length > records.size() - at - kRecordHead) {
      *error = kErrRead;
      break;
    }
    block.at += kRecordHead + length;
    if (!block.Record(code, &records[at + kRecordHead], length)) return std::move(block.layout);
  }
  block.Finish();
  return std::move(block.layout);
}

namespace {

uint32_t ReadLinkFields(uint8_t code, const uint8_t* p, size_t n, TextLink* link) {
  // Two-byte text of `count` characters (or up to a zero or the record's end when count is
  // none) from `at`; at most the name's length is kept.
  auto name = [&](size_t at, size_t count, bool counted) {
    for (size_t i = 0; counted ? i < count : at + 2 * i + 2 <= n; ++i) {
      char16_t c = char16_t(Get16(p + at + 2 * i));
      if (!counted && c == 0) break;
      if (link->name.size() < kLinkNameChars) link->name += c;
    }
  };
  switch (code) {
    case kQcLinkStart: {
      if (n < 7) return kErrRead;
      link->kind = 1;
      link->flags = p[0];
      if (link->flags & 1) link->colour[0] = p[2], link->colour[1] = p[3], link->colour[2] = p[4];
      size_t chars = Get16(p + 5);
      if (chars > (n - 7) / 2) return kErrRead;
      name(7, chars, true);
      if (link->flags & 0x80) {
        size_t from = 7 + 2 * chars;
        if (n - from < kLinkTargetBytes) return kErrRead;
        link->target.assign(p + from, p + from + kLinkTargetBytes);
      }
      return 0;
    }
    case kQcLinkEnd: link->kind = 2; return 0;
    case kQcLinkDestination: {
      if (n < 8) return kErrRead;
      size_t chars = Get16(p + 6);
      if (chars == 0) return 0;
      if (chars > (n - 8) / 2) return kErrRead;
      link->kind = 3;
      link->bytes[0] = p[0], link->bytes[1] = p[1];
      link->value = int32_t(Get32(p + 2));
      name(8, chars, true);
      return 0;
    }
    case kQcLinkReference:
      if (n < 2) return kErrRead;
      link->kind = 4;
      name(2, 0, false);
      return 0;
    default: return 0;
  }
}

}  // namespace

uint32_t ReadTextLink(uint8_t code, const uint8_t* payload, size_t length, TextLink* link) {
  *link = TextLink{};
  uint32_t error = ReadLinkFields(code, payload, length, link);
  // A record refused stands for nothing.
  if (error) *link = TextLink{};
  return error;
}

std::string LinkTargetName(const TextLink& start, int page) {
  if (start.target.size() >= 640 + 256) {
    const char* named = reinterpret_cast<const char*>(start.target.data() + 640);
    return std::string(named, strnlen(named, 255));
  }
  std::string out = "_PAGE" + std::to_string(page) + "#" + vrplat::Utf16ToUtf8(start.name.c_str(), int(start.name.size()));
  if (out.size() > 255) {
    // Cut before the character the limit falls in.
    size_t n = 255;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
    out.resize(n);
  }
  return out;
}

void TextLeader::Cells(int32_t textEnd, int32_t next, int32_t* start, int32_t* count) const {
  *start = 0, *count = 0;
  const int64_t cell = int64_t(charWidth) + int64_t(spacesPerCell) * std::max(0, spaceWidth);
  if (cell <= 0 || charWidth <= 0) return;
  // The first cell of the grid at or after a space's width past the text.
  int64_t from = int64_t(textEnd) + std::max(0, spaceWidth) - origin;
  int64_t k = from >= 0 ? (from + cell - 1) / cell : -((-from) / cell);
  int64_t first = int64_t(origin) + k * cell;
  int64_t room = int64_t(next) - first;
  if (room <= 0) return;
  int64_t n = room / cell;
  int64_t after = first + n * cell;
  if (next != end && spacesPerCell == 0 && n > 0 && after + std::max(0, spaceWidth) > next) {
    // Against the text that follows, a space's width stays clear.
    --n;
  } else if (next - after >= charWidth) {
    // Room left for the character without its spaces.
    ++n;
  }
  *start = int32_t(std::clamp<int64_t>(first, -kLongest * 8, kLongest * 8));
  *count = int32_t(std::min<int64_t>(n, 4096));
}

namespace {

COLORREF ColourOf(uint32_t packed) {
  int r = packed & 0xFF, g = (packed >> 8) & 0xFF, b = (packed >> 16) & 0xFF, shade = int(packed >> 24);
  if (shade > 0 && shade < 100) {
    r = std::min(255, r + (255 - r) * (100 - shade) / 100);
    g = std::min(255, g + (255 - g) * (100 - shade) / 100);
    b = std::min(255, b + (255 - b) * (100 - shade) / 100);
  }
  return RGB(r, g, b);
}

// Positions along a text line turned by a multiple of 90 degrees (y down on the device): a
// distance along the line and one below it.
struct LineFrame {
  int32_t ox, oy;
  int ax, ay, dx, dy;  // along and down, unit steps
  LineFrame(int32_t x, int32_t y, int angle) : ox(x), oy(y) {
    switch (((angle % 360) + 360) % 360) {
      case 90: ax = 0, ay = 1, dx = -1, dy = 0; break;
      case 180: ax = -1, ay = 0, dx = 0, dy = -1; break;
      case 270: ax = 0, ay = -1, dx = 1, dy = 0; break;
      default: ax = 1, ay = 0, dx = 0, dy = 1; break;
    }
  }
  POINT At(int32_t along, int32_t down) const { return POINT{ox + along * ax + down * dx, oy + along * ay + down * dy}; }
  // The font's turn: the line runs clockwise on the device for a positive angle.
  int Escapement() const { return ax == 1 ? 0 : ay == 1 ? 2700 : ax == -1 ? 1800 : 900; }
};

// A solid rule from a0 to a1 along the line, d0 to d1 below it.
void Box(HDC dc, const LineFrame& f, int32_t a0, int32_t d0, int32_t a1, int32_t d1, COLORREF colour) {
  POINT p = f.At(a0, 0);
  DrawTextRule(dc, p.x, p.y, a1 - a0, d0, d1 - d0, 0, f.Escapement(), colour);
}

}  // namespace

const std::vector<uint8_t>* GlyphCache::Find(uint32_t font, const Key& key) {
  const std::vector<uint8_t>* found = nullptr;
  for (auto& [number, f] : fonts_) {
    if (number != font) {
      ++f.lookups;
      continue;
    }
    auto it = f.glyphs.find(key);
    if (it == f.glyphs.end()) continue;
    f.lookups = 0;
    found = &it->second;
  }
  return found;
}

void GlyphCache::Add(uint32_t font, const Key& key, std::vector<uint8_t> outline) {
  Font& f = fonts_[font];
  auto& slot = f.glyphs[key];
  bytes_ -= slot.size();
  bytes_ += outline.size();
  slot = std::move(outline);
  if (bytes_ <= kLimit || fonts_.size() < 3) return;
  auto least = fonts_.begin();
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
    if (it->second.lookups > least->second.lookups) least = it;
  for (const auto& g : least->second.glyphs) bytes_ -= g.second.size();
  fonts_.erase(least);
}

namespace {

// The edges of a run's glyphs stroked in `colour`, from their outlines in the upright font
// selected on `dc`, each glyph at its advance along the line; false when a glyph has no
// outline, so that the run is drawn as text instead.
bool OutlineRun(HDC dc, const LineFrame& f, int32_t along, int32_t down, const std::string& bytes,
                const std::vector<INT>& advances, COLORREF colour, GlyphCache& cache, uint32_t font, int dpiX, int dpiY) {
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  std::vector<std::vector<POINT>> contours;
  int64_t at = along;
  for (size_t k = 0; k < bytes.size(); ++k) {
    UINT ch = static_cast<unsigned char>(bytes[k]);
    GLYPHMETRICS gm{};
    if (ch != ' ') {
      const GlyphCache::Key key{uint16_t(ch), dpiX, dpiY, 0x80};
      const std::vector<uint8_t>* kept = cache.Find(font, key);
      std::vector<uint8_t> fresh;
      if (!kept) {
        DWORD size = GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, 0, nullptr, &identity);
        if (size == GDI_ERROR) return false;
        fresh.resize(size);
        if (size && GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, size, fresh.data(), &identity) == GDI_ERROR) return false;
        cache.Add(font, key, fresh);
        kept = &fresh;
      }
      const std::vector<uint8_t>& buffer = *kept;
      auto fx = [](const POINTFX& p, double* x, double* y) {
        *x = p.x.value + p.x.fract / 65536.0;
        *y = p.y.value + p.y.fract / 65536.0;
      };
      auto put = [&](double x, double y) {
        contours.back().push_back(f.At(int32_t(at + std::lround(x)), down - int32_t(std::lround(y))));
      };
      size_t pos = 0;
      while (pos + sizeof(TTPOLYGONHEADER) <= buffer.size()) {
        TTPOLYGONHEADER head;
        std::memcpy(&head, &buffer[pos], sizeof head);
        if (head.cb < sizeof head || head.cb > buffer.size() - pos) break;
        const size_t end = pos + head.cb;
        double cx, cy;
        fx(head.pfxStart, &cx, &cy);
        contours.emplace_back();
        put(cx, cy);
        const double sx = cx, sy = cy;
        size_t c = pos + sizeof head;
        while (c + 4 <= end) {
          WORD type, n;
          std::memcpy(&type, &buffer[c], 2);
          std::memcpy(&n, &buffer[c + 2], 2);
          if (c + 4 + size_t(n) * sizeof(POINTFX) > end) break;
          std::vector<POINTFX> pts(n);
          std::memcpy(pts.data(), &buffer[c + 4], size_t(n) * sizeof(POINTFX));
          c += 4 + size_t(n) * sizeof(POINTFX);
          if (type != TT_PRIM_QSPLINE || n == 1) {
            for (WORD i = 0; i < n; ++i) {
              fx(pts[i], &cx, &cy);
              put(cx, cy);
            }
            continue;
          }
          // The spline as the graphics library's cubic curves, flattened within a quarter
          // of a pixel.
          std::vector<double> spline(size_t(n) * 2), curves;
          for (WORD i = 0; i < n; ++i) fx(pts[i], &spline[2 * i], &spline[2 * i + 1]);
          giBSplineToCurve(cx, cy, spline.data(), n, &curves);
          std::vector<POINT> flat;
          for (size_t i = 0; i + 5 < curves.size(); i += 6) {
            const double p0[2] = {cx, cy};
            flat.clear();
            giCurveToPolyline(p0, &curves[i], &curves[i + 2], &curves[i + 4], 0.25, &flat);
            for (const POINT& q : flat) put(q.x, q.y);
            cx = curves[i + 4], cy = curves[i + 5];
          }
        }
        put(sx, sy);
        pos = end;
      }
    }
    at += advances[k];
  }
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  for (const auto& c : contours)
    if (c.size() > 1) Polyline(dc, c.data(), int(c.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
  return true;
}

// A text block's fonts at the device's size, each made once: along the line, upright (outlines
// are taken upright and turned with the line), and their characters, measured by the realised
// fonts' own tables.
struct BlockFonts {
  GdiGraphics* gfx;
  const JobFontTable* fonts;
  int dpiY, escapement;
  std::map<uint32_t, HFONT> along, upright;
  std::map<uint32_t, std::shared_ptr<const FontCharacterMap>> characters;
  const JobFont* Find(uint32_t number) const { return fonts ? fonts->Find(number) : nullptr; }
  long Height(const JobFont& f) const { return std::max(1L, long(int64_t(f.size) * dpiY / 1200)); }
  HFONT Made(std::map<uint32_t, HFONT>& made, uint32_t number, int turn) {
    auto it = made.find(number);
    if (it != made.end()) return it->second;
    const JobFont* f = Find(number);
    return made[number] = f ? gfx->FontFor(*f, Height(*f), turn) : nullptr;
  }
  HFONT Along(uint32_t number) { return Made(along, number, escapement); }
  HFONT Upright(uint32_t number) { return escapement == 0 ? Along(number) : Made(upright, number, 0); }
  const FontCharacterMap* Characters(uint32_t number) {
    auto it = characters.find(number);
    if (it != characters.end()) return it->second.get();
    const JobFont* f = Find(number);
    auto map = f ? gfx->CharactersOf(*f, Height(*f), escapement) : nullptr;
    return characters.emplace(number, std::move(map)).first->second.get();
  }
};

// A laid-out text block drawn on the device, a segment at a time. What it needs of the page
// pass comes in: the job's outlines, and the drawing of what stands in a line.
struct TextLineDrawer {
  PrintOutput& out;
  HDC dc;
  LineFrame frame;
  BlockFonts& blockFonts;
  const TextLayout& layout;
  GlyphCache& glyphs;
  const JobFontTable* fonts;
  int dpiX, dpiY;
  const std::function<void(const char* call)>& reportCall;
  // Groups standing in the line are drawn (the job's output flags ask for them).
  bool drawGroups;
  // A group's records drawn at a device point; an object's device data sent.
  std::function<void(const TextEmbedded& e, POINT at)> replay{};
  std::function<void(const TextEmbedded& e)> rawData{};
  // The text drawn last (its style, metrics and baselines) and where the pen stood after it.
  const TextStyle* lastStyle = nullptr;
  TEXTMETRICA lastMetrics{};
  int32_t lastBase = 0, lastRaised = 0;
  int64_t lastEnd = 0;

  HFONT FontOf(uint32_t number) { return blockFonts.Along(number); }

  // The glyph a character is drawn with: one the font does not hold shows as '?' where it
  // takes room, and as nothing where it takes none; one that takes no room is drawn only when
  // the font has ink for it.
  char GlyphFor(uint32_t font, const TextChar& c) {
    const FontCharacterMap* map = blockFonts.Characters(font);
    uint8_t g = map ? map->Glyph(c.code) : GlyphOf(c.code);
    if (g && c.advance == 0 && map && !map->Present(c.code)) g = 0;
    return char(g ? g : c.advance == 0 ? ' ' : '?');
  }

  void PutText(POINT at, const std::string& bytes, const std::vector<INT>& advances) {
    if (!ExtTextOutA(dc, at.x, at.y, 0, nullptr, bytes.data(), UINT(bytes.size()), advances.data()) && reportCall)
      reportCall("ExtTextOut");
  }

  // A leader row: the leader character once a cell, at the device's own widths.
  void DrawLeader(const TextLeader& leader, int32_t textEnd, int32_t next, int32_t down) {
    int32_t start = 0, count = 0;
    leader.Cells(textEnd, next, &start, &count);
    HFONT f = FontOf(layout.styles[leader.style].font);
    if (count <= 0 || !f) return;
    const TextStyle& st = layout.styles[leader.style];
    SelectObject(dc, f);
    SetTextColor(dc, ColourOf(st.colour));
    std::string bytes(size_t(count), char(leader.code < 256 ? leader.code : '.'));
    std::vector<INT> advances(size_t(count), INT(leader.charWidth + leader.spacesPerCell * std::max(0, leader.spaceWidth)));
    PutText(frame.At(start, down), bytes, advances);
    if (st.attributes & 0x20000 && st.attributes & 0x4000) {
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      int32_t under = down + tm.tmDescent / 3;
      Box(dc, frame, start, under, start + count * advances[0], under + std::max<int>(1, tm.tmHeight / 14), ColourOf(st.colour));
    }
  }

  // Underlines (0x4000, double 0x800) and strike-through (0x2000) of a stretch of the line.
  void Decorate(uint32_t attributes, const TextStyle& st, const TEXTMETRICA& tm, int32_t from, int32_t to, int32_t base,
                int32_t raised) {
    int thick = std::max<int>(1, tm.tmHeight / 14);
    COLORREF ink = ColourOf(st.colour);
    int32_t under = base + tm.tmDescent / 3, twice = base + tm.tmDescent / 4, strike = raised - tm.tmAscent / 3;
    if (attributes & 0x4000) Box(dc, frame, from, under, to, under + thick, ink);
    if (attributes & 0x800) {
      Box(dc, frame, from, twice, to, twice + thick, ink);
      Box(dc, frame, from, twice + 2 * thick, to, twice + 3 * thick, ink);
    }
    if (attributes & 0x2000) Box(dc, frame, from, strike, to, strike + thick, ink);
  }

  // The leaders standing before chars[at] of segment si, the pen at (a, d); the text after a
  // leader that ends its segment starts the next segment.
  void LeadersAt(size_t si, size_t at, int64_t a, int64_t d) {
    const TextSegment& s = layout.segments[si];
    for (const TextLeader& leader : layout.leaders) {
      if (leader.segment != si || leader.at != at) continue;
      int32_t next = leader.end;
      if (at == s.chars.size() && si + 1 < layout.segments.size())
        next = layout.segments[si + 1].left + layout.segments[si + 1].start;
      else if (at < s.chars.size())
        next = int32_t(std::clamp<int64_t>(a, -kLongest * 8, kLongest * 8));
      DrawLeader(leader, int32_t(std::clamp<int64_t>(a, -kLongest * 8, kLongest * 8)), next,
                 int32_t(std::clamp<int64_t>(d, -kLongest * 8, kLongest * 8)));
    }
  }

  bool LeaderBefore(size_t si, size_t at) const {
    for (const TextLeader& leader : layout.leaders)
      if (leader.segment == si && leader.at == at) return true;
    for (const TextLink& link : layout.links)
      if (link.segment == si && link.at == at) return true;
    return false;
  }

  // The links standing before chars[at], at the pen, in the font of the text there.
  void LinksAt(size_t si, size_t at, int64_t a, int64_t d) {
    const TextSegment& s = layout.segments[si];
    for (const TextLink& link : layout.links) {
      if (link.segment != si || link.at != at || s.chars.empty()) continue;
      if (std::llabs(a) > kLongest * 4 || std::llabs(d) > kLongest * 4) continue;
      const TextStyle& st = layout.styles[s.chars[std::min(at, s.chars.size() - 1)].style];
      const JobFont* f = fonts ? fonts->Find(st.font) : nullptr;
      POINT p = frame.At(int32_t(a), int32_t(d));
      out.TextLinkAt(link, double(p.x) * 1200 / dpiX, double(p.y) * 1200 / dpiY, f ? int32_t(f->size) : 0);
    }
  }

  // No glyph: what stands at chars[i] is drawn (a group from the pen, an object after the
  // slot) and the pen moves by the slot's width.
  void Placeholder(size_t si, size_t i, int64_t& a, int64_t& d, size_t& spaceAt) {
    const TextSegment& s = layout.segments[si];
    const TextChar& c = s.chars[i];
    a += c.shiftX, d += c.shiftY;
    const TextEmbedded* e = nullptr;
    for (const TextEmbedded& candidate : layout.embedded)
      if (candidate.segment == si && candidate.at == i) e = &candidate;
    if (e && e->group && !e->records.empty() && drawGroups && std::llabs(a) <= kLongest * 4 &&
        std::llabs(d) <= kLongest * 4) {
      replay(*e, frame.At(int32_t(a), int32_t(d)));
      SetBkMode(dc, TRANSPARENT);
      SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    }
    a += c.advance + c.extra;
    if (spaceAt < s.spaces.size() && s.spaces[spaceAt] == i) a += s.spaceExtra[spaceAt++];
    if (e && !e->group && e->records.size() >= kRecordHead && e->records[0] == 61) rawData(*e);
  }

  // A run of chars[i] to chars[j): one style and baseline, no shift, leader or placeholder
  // inside it. False when the pen is past the page's reach, where nothing shows.
  bool Run(size_t si, size_t i, size_t j, int64_t& a, int64_t& d, size_t& spaceAt) {
    const TextSegment& s = layout.segments[si];
    const TextStyle& st = layout.styles[s.chars[i].style];
    a += s.chars[i].shiftX, d += s.chars[i].shiftY;
    std::string bytes;
    std::vector<INT> advances;
    int64_t runWidth = 0;
    for (size_t k = i; k < j; ++k) {
      const TextChar& c = s.chars[k];
      int32_t w = c.advance + c.extra;
      if (spaceAt < s.spaces.size() && s.spaces[spaceAt] == k) w += s.spaceExtra[spaceAt++];
      // Inside a run only a kerning shift moves a character: the pen goes that much less far.
      if (k + 1 < j) w += s.chars[k + 1].shiftX;
      runWidth += w;
      // A glyph set in the middle of its column: the pen moves to the next one's lead.
      bytes += GlyphFor(st.font, c);
      advances.push_back(INT(w - c.lead + (k + 1 < j ? s.chars[k + 1].lead : 0)));
    }
    HFONT f = FontOf(st.font);
    if (f) {
      SelectObject(dc, f);
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      // The frame works in 32 bits.
      if (std::llabs(a) > kLongest * 4 || std::llabs(d) > kLongest * 4) return false;
      int32_t end = int32_t(std::clamp<int64_t>(a + runWidth, -kLongest * 8, kLongest * 8));
      // The text stands on its shifted baseline; underlines stay on the line's own.
      const int32_t base = int32_t(d), raised = int32_t(d) + s.chars[i].baseline;
      if (st.attributes & 0x100000) {
        POINT from = frame.At(int32_t(a), 0);
        DrawHighlightBox(dc, from.x, from.y, end - int32_t(a), raised - tm.tmAscent, raised + tm.tmDescent, frame.Escapement(),
                         ColourOf(st.highlight));
      }
      POINT at = frame.At(int32_t(a) + s.chars[i].lead, raised);
      if (st.attributes & 0x200) {
        // A shadow: the text in grey, up and to the left, under the text itself.
        POINT shadow = frame.At(int32_t(a) + s.chars[i].lead - tm.tmAveCharWidth / 7, raised - tm.tmHeight / 11);
        SetTextColor(dc, RGB(127, 127, 127));
        PutText(shadow, bytes, advances);
      }
      // Marked text shows in red on the page.
      const COLORREF textColour = (st.attributes & 0x400) ? RGB(255, 0, 0) : ColourOf(st.colour);
      SetTextColor(dc, textColour);
      // Outlined text: the glyphs' edges alone, or the text itself where a glyph has none.
      bool outlined = false;
      if (st.attributes & 0x80) {
        if (HFONT u = blockFonts.Upright(st.font)) {
          SelectObject(dc, u);
          outlined = OutlineRun(dc, frame, int32_t(a) + s.chars[i].lead, raised, bytes, advances, textColour, glyphs,
                                st.font, dpiX, dpiY);
          SelectObject(dc, f);
        }
      }
      if (!outlined) PutText(at, bytes, advances);
      Decorate(st.attributes, st, tm, int32_t(a), end, base, raised);
      lastStyle = &st, lastMetrics = tm, lastBase = base, lastRaised = raised;
    }
    a += runWidth;
    return true;
  }

  void Segment(size_t si) {
    const TextSegment& s = layout.segments[si];
    // The pen along the line (a) and below it (d), from the block's origin.
    int64_t a = int64_t(s.left) + s.start, d = 0;
    // A drawing tab carries on the strike-through, and the underlines when leaders are
    // underlined (0x20000), from the text before it to where the text goes on.
    if (s.drawnTab && lastStyle && a > lastEnd && std::llabs(a) <= kLongest * 4 && std::llabs(lastEnd) <= kLongest * 4) {
      uint32_t on = lastStyle->attributes & ((lastStyle->attributes & 0x20000) ? 0x6800u : 0x2000u);
      if (on) Decorate(on, *lastStyle, lastMetrics, int32_t(lastEnd), int32_t(a), lastBase, lastRaised);
    }
    size_t i = 0, spaceAt = 0;
    while (i < s.chars.size()) {
      LeadersAt(si, i, a, d);
      LinksAt(si, i, a, d);
      if (IsPlaceholder(s.chars[i])) {
        Placeholder(si, i, a, d, spaceAt);
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < s.chars.size() && s.chars[j].style == s.chars[i].style && s.chars[j].baseline == s.chars[i].baseline &&
             !(s.chars[j].flags & 0x41) && !LeaderBefore(si, j))
        ++j;
      if (!Run(si, i, j, a, d, spaceAt)) break;
      i = j;
    }
    LeadersAt(si, s.chars.size(), a, d);
    LinksAt(si, s.chars.size(), a, d);
    lastEnd = a;
  }
};

}  // namespace

void PagePass::DrawText(PrintOutput& out, const PageObject& object, int32_t dx, int32_t dy) {
  GdiGraphics* gfx = BeginBlock(out, double(object.x + dx) * 1200 / dpiX, double(object.y + dy) * 1200 / dpiY, 0);
  if (!gfx) return;
  HDC dc = gfx->Context();
  GfxPoint origin = gfx->DeviceOf(0, 0);
  const LineFrame frame(origin.x, origin.y, object.angle);
  BlockFonts blockFonts{gfx, fonts, dpiY, frame.Escapement(), {}, {}, {}};
  bool unknownFont = false;
  auto measure = [&](uint32_t font, uint16_t code) -> int32_t {
    const FontCharacterMap* map = blockFonts.Characters(font);
    if (!map) {
      unknownFont = true;
      return 0;
    }
    return map->Width(code, job_.extendedCharacters);
  };
  // Each font's kerning pairs, loaded when its first run is laid out.
  std::map<uint32_t, KerningTable> kerned;
  auto kern = [&](uint32_t font, uint16_t first, uint16_t second) -> int32_t {
    auto it = kerned.find(font);
    if (it == kerned.end()) {
      it = kerned.emplace(font, KerningTable()).first;
      it->second.Load(dc, blockFonts.Along(font));
    }
    return it->second.Amount(first, second);
  };
  uint32_t error = 0;
  TextLayout layout = LayOutTextBlock(object.records, object.textStyle, dpiX, measure, &error,
                                      kerning ? std::function<int32_t(uint32_t, uint16_t, uint16_t)>(kern) : nullptr,
                                      linkCarried_ ? &carriedLink_ : nullptr);
  linkCarried_ = layout.linkOpen;
  if (layout.linkOpen) carriedLink_ = layout.openLink;
  if (unknownFont) Report(32859, false);
  if (error) Report(error, false);
  // Column marks are not applied to the line: reported once a job for each kind.
  for (uint8_t code : layout.passedOver) NotDrawnRecord(code);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  COLORREF oldColour = GetTextColor(dc);
  HGDIOBJ oldFont = GetCurrentObject(dc, OBJ_FONT);
  for (TextSegment& s : layout.segments) JustifySegment(s, object.x + dx, object.y + dy);
  TextLineDrawer drawer{out, dc, frame, blockFonts, layout, glyphs_, fonts, dpiX, dpiY, reportCall,
                        (job_.outputFlags & 0x40) != 0};
  drawer.replay = [&](const TextEmbedded& e, POINT p) {
    PageObject g;
    g.x = object.x + dx + (p.x - origin.x), g.y = object.y + dy + (p.y - origin.y);
    g.angle = object.angle;
    g.records = e.records;
    std::set<uint32_t> visiting;
    Replay(out, g, 0, 0, 0, visiting);
  };
  drawer.rawData = [&](const TextEmbedded& e) { RawData(out, e.records.data() + kRecordHead, e.records.size() - kRecordHead); };
  for (size_t si = 0; si < layout.segments.size(); ++si) drawer.Segment(si);
  SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
  out.EndBlock();
}

}  // namespace printhost
