// The page pass: a page's records sorted into objects of layers and groups, their positions
// resolved against their parents, and the page drawn object by object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "printhost/records.h"
#include "printhost/support.h"
#include "printhost/translator.h"
#include "win32/user.h"

namespace printhost {

namespace {

// A position in device units turned by the page's angle (a multiple of 90 degrees).
void Turned(int32_t a, int32_t b, int32_t angle, int32_t* x, int32_t* y) {
  // The modulo maps 360, an angle that kQcRotate can leave in angle_, onto the unturned case. At
  // 90 the point (100, 40) becomes (-40, 100).
  switch (angle % 360) {
    case 90: *x = -b, *y = a; break;
    case 180: *x = -a, *y = -b; break;
    case 270: *x = b, *y = -a; break;
    default: *x = a, *y = b; break;
  }
}

// What wraps EPS data sent to a PostScript device: the interpreter's state saved (and showpage
// made harmless) before, and restored after.
const char kEpsPrologue[] =
    "\r\nsave\t\t%get ready to output an eps file\r\n/b4_Inc_state save def\r\n/dict_count countdictstack def\r\n/op_count count 1 sub def\r\nuserdict begin\r\n/showpage {} def\r\n0 setgray 0 setlinecap\r\n1 setlinewidth 0 setlinejoin\r\n10 setmiterlimit [] 0 setdash newpath\r\n/languagelevel where\r\n{pop languagelevel\r\n1 ne\r\n  {false setstrokeadjust false setoverprint\r\n  } if\r\n} if\r\n\r\n";
// Relies on op_count, dict_count and b4_Inc_state, which the prologue defines, so the two texts
// have to change together. Operands and dictionaries the EPS data left behind are popped before
// the saved state is restored.
const char kEpsEpilogue[] =
    "\r\ncount op_count sub {pop} repeat\t\t%clean up after outputting an eps file\r\ncountdictstack dict_count sub {end} repeat\r\nb4_Inc_state restore\r\nrestore\r\n\r\n";

}  // namespace

// Finds the layer by binary search or inserts an empty one at its sorted place, so layers_ stays
// ordered by id without duplicates, and Render draws the lower ids first. An insert can move the
// layers in memory, so a reference or pointer from an earlier call may dangle afterwards; layer_
// is the one pointer mended here.
PageLayer& PagePass::Layer(uint16_t id) {
  auto it = std::lower_bound(layers_.begin(), layers_.end(), id, [](const PageLayer& l, uint16_t i) { return l.id < i; });
  if (it == layers_.end() || it->id != id) {
    // The open object and layer are kept by position: find them again after the insert.
    uint16_t openLayer = layer_ && !group_ ? layer_->id : 0;
    // With a group open, layer_ points into groups_, which an insert into layers_ does not move,
    // so there is nothing to mend. The flag is needed beside the id because 0 is also the id of a
    // real layer.
    bool hadLayer = layer_ && !group_;
    it = layers_.insert(it, PageLayer{id, {}});
    // The recursion ends at once: the id looked up belongs to a layer already in the list, so this
    // call inserts nothing.
    if (hadLayer) layer_ = &Layer(openLayer);
    return Layer(id);
  }
  return *it;
}

// Drops what belongs to one page. The groups stay, so a later page can refer to them, and so do
// the text point, the angle and the text style, which carry over from page to page.
void PagePass::Clear() {
  layers_.clear();
  textBlock_ = -1;
  continued_ = -1;
  layer_ = nullptr;
  current_ = -1;
  group_ = nullptr;
  bytes_ = 0;
  linkCarried_ = false;
}

// The group memory count is reset together with the groups it measures; Clear leaves both alone.
void PagePass::ClearJob() {
  Clear();
  groups_.clear();
  groupBytes_ = 0;
  notDrawn_.clear();
}

// Appends one record to the object at current_ in layer_, as head, payload and optional extra
// bytes, the form Replay walks. current_ must be a valid index: callers that write to another
// object set it for the call and put it back afterwards. False means that nothing was added.
bool PagePass::Copy(const QueueRecord& record, const std::vector<uint8_t>* extra) {
  PageObject& o = layer_->objects[size_t(current_)];
  size_t extraBytes = extra ? extra->size() : 0;
  // Groups outlive the page, so their bytes are counted apart from the page's, each count held
  // against the same limit.
  size_t& kept = group_ ? groupBytes_ : bytes_;
  if (kept + kRecordHead + record.length + extraBytes > kPageBytes) {
    Report(kErrNoMemory, false);
    // The payload still has to be consumed, so that reading goes on at the next record.
    reader_.SkipPayload(record);
    return false;
  }
  std::vector<uint8_t> payload;
  if (!reader_.ReadPayload(record, payload)) return false;
  uint8_t head[kRecordHead];
  std::memcpy(head, record.bytes, kRecordHead);
  uint32_t length = uint32_t(payload.size() + extraBytes);
  // The stored length covers the extra bytes too, since Replay steps by it. A group reference with
  // 9 payload bytes and the 8 of a position is stored with length 17.
  std::memcpy(head + 2, &length, 4);
  o.records.insert(o.records.end(), head, head + kRecordHead);
  o.records.insert(o.records.end(), payload.begin(), payload.end());
  if (extra) o.records.insert(o.records.end(), extra->begin(), extra->end());
  kept += kRecordHead + length;
  ++o.recordCount;
  return true;
}

// The records that move the text point or turn the page: 148, 153, 154, 149, 147, 78, 79, 81.
void PagePass::Place(const QueueRecord& r) {
  const uint8_t* at = r.bytes;
  const uint8_t code = r.Code();
  switch (code) {
    case kQcTextPosition:
      // Spool positions count 1200 to the inch: at 300 dpi a value of 600 becomes 150 device
      // units. The 64-bit product keeps the multiplication from overflowing. An absolute position
      // is read unsigned and taken unturned, unlike the shifts below.
      if (Loaded(r, 14)) textX_ = int32_t(int64_t(Get16(at + 6)) * dpiX / 1200), textY_ = int32_t(int64_t(Get16(at + 10)) * dpiX / 1200);
      else reader_.SkipPayload(r);
      break;
    case kQcTextShift:
    case kQcTextStep:
      if (Loaded(r, 14)) {
        int32_t x, y;
        // A shift may go backwards, so its fields are read as signed 16-bit values: 0xFFFF is -1,
        // not 65535. It is turned by the page's angle before it is added.
        Turned(int32_t(int64_t(int16_t(Get16(at + 6))) * dpiX / 1200), int32_t(int64_t(int16_t(Get16(at + 10))) * dpiX / 1200),
               angle_, &x, &y);
        textX_ += x, textY_ += y;
      } else {
        reader_.SkipPayload(r);
      }
      break;
    case kQcPositionSave:
      // The depth limit bounds the memory a run of saves can take; a save beyond it stores
      // nothing.
      if (textStack_.size() < 4096) textStack_.push_back({textX_, textY_});
      reader_.SkipPayload(r);
      break;
    case kQcPositionRestore:
      // A restore without a stored point leaves the text point as it is.
      if (!textStack_.empty()) textX_ = textStack_.back().first, textY_ = textStack_.back().second, textStack_.pop_back();
      reader_.SkipPayload(r);
      break;
    case kQcTextMoveTo:
    case kQcTextMoveBy:
      if (Loaded(r, 14)) {
        // The move-to form reads unsigned coordinates and replaces the position, the move-by form
        // reads signed ones and adds to it. Both change posX_ and posY_, which place groups and
        // their references, and leave the text point alone.
        int32_t a = int32_t(int64_t(code == kQcTextMoveTo ? Get16(at + 6) : int16_t(Get16(at + 6))) * dpiX / 1200);
        int32_t b = int32_t(int64_t(code == kQcTextMoveTo ? Get16(at + 10) : int16_t(Get16(at + 10))) * dpiX / 1200);
        int32_t x, y;
        Turned(a, b, angle_, &x, &y);
        if (code == kQcTextMoveTo) posX_ = x, posY_ = y;
        else posX_ += x, posY_ += y;
      } else {
        reader_.SkipPayload(r);
      }
      break;
    case kQcRotate:
      if (Loaded(r, 10)) {
        float turn;
        uint32_t bits = Get32(at + 6);
        // The four bytes are the bits of a float; copying them avoids an aliasing cast.
        std::memcpy(&turn, &bits, 4);
        // An infinite or NaN turn counts as no turn, and fmod brings a huge one into range before
        // the conversion to int.
        double a = angle_ + (std::isfinite(turn) ? std::fmod(double(turn), 360.0) : 0.0);
        // Exactly 360 is left standing: 270 plus 90 gives 360, not 0. ResolveOne has cases for
        // 360, so folding it to 0 here would change which of them apply.
        if (a > 360) a -= 360;
        if (a < 0) a = -a;
        int32_t whole = int32_t(a);
        int32_t rest = whole % 90;
        // Snaps to a quarter turn, the switch point lying between 44 and 45: 134 has a rest of 44
        // and becomes 90, 135 has a rest of 45 and becomes 180.
        angle_ = whole - rest + (rest > 44 ? 90 : 0);
      } else {
        reader_.SkipPayload(r);
      }
      break;
    default: break;
  }
}

// The records that make the page's objects, groups and layers. The answer of Collect when the
// pass ends here, else -1.
int PagePass::Structure(const QueueRecord& r, bool* collected) {
  const uint8_t* at = r.bytes;
  const uint8_t code = r.Code();
  // Only the next text block continues one: an object, group or layer between ends it.
  if (code != kQcSegment) continued_ = -1;
  switch (code) {
    // The records after this one go to the block through textBlock_, while current_ remains the
    // enclosing object.
    case kQcSegment: {
      // A block on the text point and angle of a continued one carries on in it.
      int continued = std::exchange(continued_, -1);
      // The index is taken once and cleared by the exchange, so a continuation serves one
      // following block at most.
      if (continued >= 0 && size_t(continued) < layer_->objects.size()) {
        const PageObject& c = layer_->objects[size_t(continued)];
        // Positions are compared as collected, which works because Resolve moves the objects no
        // earlier than the end of the page. The enclosing object must be the same as well, or the
        // text would later be shifted by the wrong parent.
        if (c.kind == 3 && c.x == textX_ && c.y == textY_ && c.angle == angle_ && c.parent == current_) {
          textBlock_ = continued;
          int open = current_;
          current_ = textBlock_;
          Copy(r, nullptr);
          current_ = open;
          *collected = true;
          break;
        }
      }
      PageObject o;
      o.kind = 3;
      o.angle = angle_;
      o.parent = current_;
      o.x = textX_, o.y = textY_;
      o.textStyle = textStyle_;
      layer_->objects.push_back(std::move(o));
      textBlock_ = int(layer_->objects.size() - 1);
      int open = current_;
      current_ = textBlock_;
      Copy(r, nullptr);
      current_ = open;
      *collected = true;
      break;
    }
    case kQcManualFeed: {
      // A manual feed is an object of its own, drawn before the page starts.
      PageObject o;
      // Bit 1 marks an object to be drawn and 0x10 one that goes out ahead of the page. Render
      // replays objects with both bits before PageStart, and DrawLayer passes over those with
      // 0x10.
      o.flags = 0x11;
      o.angle = angle_;
      layer_->objects.push_back(std::move(o));
      int open = current_;
      current_ = int(layer_->objects.size() - 1);
      Copy(r, nullptr);
      current_ = open;
      *collected = true;
      break;
    }
    // The new object becomes the open one, with the former as its parent. Its position and size
    // arrive with the object end, after its children, which is why children cannot be placed until
    // Resolve runs.
    case kQcObjectStart: {
      PageObject o;
      o.angle = angle_;
      o.parent = current_;
      o.kind = 4;
      layer_->objects.push_back(std::move(o));
      current_ = int(layer_->objects.size() - 1);
      Copy(r, nullptr);
      *collected = true;
      break;
    }
    case kQcObjectEnd:
      if (current_ >= 0 && Loaded(r, 22)) {
        PageObject& o = layer_->objects[size_t(current_)];
        Turned(Get16(at + 6), Get16(at + 10), angle_, &o.x, &o.y);
        // A quarter turn exchanges the sides: a 300 by 200 box at 90 degrees is kept as 200 wide
        // and 300 high.
        bool across = angle_ % 180 != 0;
        o.width = across ? Get16(at + 18) : Get16(at + 14);
        o.height = across ? Get16(at + 14) : Get16(at + 18);
        // Going back to the parent makes nested objects work like a stack.
        current_ = o.parent;
      } else {
        reader_.SkipPayload(r);
        // An end record that cannot be used still closes the object, so that nesting stays in
        // step.
        if (current_ >= 0) current_ = layer_->objects[size_t(current_)].parent;
      }
      break;
    case kQcGroupStart:
      if (Loaded(r, 16) && at[9] == 1 && Get16(at + 10) == 4) {
        if (group_) {
          Report(kErrNestedGroup, true);
          // Zero ends Collect at once, without the positions being resolved.
          return 0;
        }
        // The open layer and object are kept by value: groups_ may move as it grows.
        savedLayer_ = layer_;
        savedCurrent_ = current_;
        // The text move position at the start becomes the group's anchor, from which DrawGroup
        // measures its displacement.
        groups_.push_back(PageGroup{Get32(at + 12), posX_, posY_, PageLayer{}});
        // Pointers into groups_ hold while the group is open, because the vector grows only at a
        // group start and a nested one is refused above.
        group_ = &groups_.back();
        layer_ = &group_->layer;
        current_ = -1;
        if (savedCurrent_ >= 0) {
          // A group that starts inside an object gets an object of its own at index 0, so that the
          // drawing records that follow have a place to go.
          layer_->objects.push_back(PageObject{});
          layer_->objects.back().angle = angle_;
          current_ = 0;
        }
      } else {
        reader_.SkipPayload(r);
      }
      break;
    case kQcGroupEnd:
      // An end without an open group changes nothing; the saved layer and object are valid only
      // while group_ is set.
      if (group_) {
        group_ = nullptr;
        layer_ = savedLayer_;
        current_ = savedCurrent_;
      }
      reader_.SkipPayload(r);
      break;
    case kQcGroupReference:
      if (Loaded(r, 15) && at[8] == 1 && Get16(at + 9) == 4) {
        if (current_ >= 0) {
          // Inside an object the reference stays among the drawing records to keep its order. The
          // position of this moment is appended, as it may have changed by the time Replay reads
          // it back from the last 8 bytes.
          std::vector<uint8_t> position(8);
          std::memcpy(position.data(), &posX_, 4);
          std::memcpy(position.data() + 4, &posY_, 4);
          Copy(r, &position);
        } else {
          PageObject o;
          o.kind = 6;
          o.refFlags = Get16(at + 6);
          o.group = Get32(at + 11);
          o.x = posX_, o.y = posY_;
          o.angle = angle_;
          // Marked as resolved from the start, because posX_ and posY_ are already page positions
          // and must not be shifted by a parent.
          o.resolved = 2;
          layer_->objects.push_back(std::move(o));
        }
        *collected = true;
      } else {
        reader_.SkipPayload(r);
      }
      break;
    case kQcLayer:
    case kQcBaseLayer:
      // Within a group a layer change is ignored, so layer_ keeps pointing to the group's own
      // layer.
      if (!group_) {
        uint16_t id = code == kQcLayer && Loaded(r, 8) ? Get16(at + 6) : 0;
        // An object left open stays in its layer; new objects go to the chosen one.
        layer_ = &Layer(id);
        current_ = -1;
      }
      reader_.SkipPayload(r);
      break;
    default: break;
  }
  return -1;
}

// Reads records up to the end of one page. The result is 1 when there is a page to draw and 0 when
// there is none or collecting stopped; endCode tells a page end from a job end. A read that fails
// once the loop is running counts as the job's end, and what was collected is still resolved and
// reported.
int PagePass::Collect(uint8_t* endCode) {
  Clear();
  *endCode = 0;
  // Layer 0 exists from the start, so layer_ is set before the first object arrives.
  layer_ = &Layer(0);
  // With pending_ set, record_ already holds the next record and reading again would lose it.
  if (!pending_ && reader_.ReadRecord(record_) < 0) return 0;
  pending_ = false;
  if (record_.Code() == kQcJobEnd) {
    *endCode = kQcJobEnd;
    return 0;
  }
  bool collected = false;
  for (;;) {
    if (aborted && aborted()) return 0;
    // This refers to record_ itself, which each ReadRecord below overwrites, so r is not used
    // after the next record is read.
    const QueueRecord& r = record_;
    uint8_t code = r.Code();
    std::vector<uint8_t> p;
    // Records of the pass read their fields from a loaded payload; a longer one is passed over.
    auto loaded = [&](size_t need) { return r.loaded && r.length + kRecordHead >= need; };
    const uint8_t* at = r.bytes;
    if (textBlock_ >= 0) {
      // A text block keeps its records up to its end; font definitions go to the job too.
      if (code == kQcJobEnd || code == kQcPageEnd) {
        // A page that ends inside a block ends the block.
        textBlock_ = -1;
        // Goes round again without reading, so that the same end record reaches the switch below.
        continue;
      }
      if (code == kQcBlockEnd) {
        textBlock_ = -1;
        reader_.SkipPayload(r);
      } else if (code == kQcContinuedBlock) {
        // The block goes on in the next one; the record stays in it to mark where.
        int open = current_;
        current_ = textBlock_;
        // Continuation is offered only if the marking record was really stored; after a failed
        // Copy the next block starts as a new object.
        if (Copy(r, nullptr)) continued_ = textBlock_;
        current_ = open;
        textBlock_ = -1;
      } else if (code == kQcFontDefinition) {
        JobFont font;
        if (reader_.ReadPayload(r, p, 1 << 16) && ParseFontDefinition(p.data(), p.size(), &font) && fonts)
          fonts->Add(font);
      } else {
        int open = current_;
        current_ = textBlock_;
        Copy(r, nullptr);
        current_ = open;
      }
      if (reader_.ReadRecord(record_) < 0) {
        Resolve(layers_, groups_);
        *endCode = kQcJobEnd;
        return collected ? 1 : 0;
      }
      continue;
    }
    switch (code) {
      case kQcTextPosition:
      case kQcTextShift:
      case kQcTextStep:
      case kQcPositionSave:
      case kQcPositionRestore:
      case kQcTextMoveTo:
      case kQcTextMoveBy:
      case kQcRotate:
        Place(r);
        break;
      case kQcSegment:
      case kQcManualFeed:
      case kQcObjectStart:
      case kQcObjectEnd:
      case kQcGroupStart:
      case kQcGroupEnd:
      case kQcGroupReference:
      case kQcLayer:
      case kQcBaseLayer:
        if (int end = Structure(r, &collected); end >= 0) return end;
        break;
      case kQcTextAttributes:
      case kQcTextColour:
      case kQcHighlight:
      case kQcTextFont:
        // The style a text block starts with.
        if (loaded(code == kQcTextAttributes || code == kQcTextFont ? 10 : 22)) {
          if (code == kQcTextAttributes) textStyle_.attributes = Get32(at + 6);
          else if (code == kQcTextFont) textStyle_.font = Get32(at + 6);
          else (code == kQcTextColour ? textStyle_.colour : textStyle_.highlight) =
                   uint32_t(at[6]) | uint32_t(at[10]) << 8 | uint32_t(at[14]) << 16 | uint32_t(at[18]) << 24;
        } else {
          reader_.SkipPayload(r);
        }
        break;
      case kQcJobStart: break;
      case kQcJobEnd:
      case kQcPageEnd:
        *endCode = code;
        if (current_ >= 0) current_ = -1;
        Resolve(layers_, groups_);
        // A blank page still counts when a page end closes it; before a job end, a page counts
        // only if something was collected.
        return collected || code == kQcPageEnd ? 1 : 0;
      case kQcDuplex:
      case kQcPageSetup:
      case kQcJobSettings:
        if (reader_.ReadPayload(r, p, 4096) && setupRecord) setupRecord(r, p);
        break;
      case kQcFontDefinition: {
        JobFont font;
        if (reader_.ReadPayload(r, p, 1 << 16) && ParseFontDefinition(p.data(), p.size(), &font) && fonts)
          fonts->Add(font);
        break;
      }
      default:
        // Drawing records are kept only while an object is open; outside one they have nowhere to
        // go and are passed over.
        if (code < kQcFirstLayout && current_ >= 0)
          Copy(r, nullptr);
        else
          reader_.SkipPayload(r);
        break;
    }
    if (reader_.ReadRecord(record_) < 0) {
      Resolve(layers_, groups_);
      *endCode = kQcJobEnd;
      return collected ? 1 : 0;
    }
  }
}

// Runs when a page has ended, once the boxes of its objects are known. Groups from earlier pages
// pass through again each time; their resolved mark keeps their objects from being shifted twice.
void PagePass::Resolve(std::vector<PageLayer>& layers, std::vector<PageGroup>& groups) {
  auto each = [&](PageLayer& layer) {
    for (size_t i = 0; i < layer.objects.size(); ++i) ResolveOne(layer, i, 0);
    for (PageObject& o : layer.objects)
      // An object of an object-start and one record draws nothing.
      if (o.kind == 4 && o.recordCount <= 2 && !(o.flags & 0x10)) o.flags = 0;
  };
  for (PageLayer& l : layers) each(l);
  for (PageGroup& g : groups) each(g.layer);
}

void PagePass::ResolveOne(PageLayer& layer, size_t i, int depth) {
  PageObject& o = layer.objects[i];
  if (o.resolved == 2) return;
  // Set before the parent is visited, so that the shift is added once however many children lead
  // here.
  o.resolved = 2;
  // Parents come before their children, so that a chain is at most the list long.
  if (o.parent < 0 || size_t(o.parent) >= i || depth > 64) return;
  // The parent goes first, so that its x and y are already final when they are added to the
  // child's.
  ResolveOne(layer, size_t(o.parent), depth + 1);
  const PageObject& p = layer.objects[size_t(o.parent)];
  int32_t a = p.x, b = p.y, d = p.kind == 4 ? p.width : 0, e = p.kind == 4 ? p.height : 0;
  int32_t oa = o.angle, pa = p.angle;
  int32_t ax = 0, ay = 0;
  // Under an unturned parent the child is measured from the corner of the parent's box that fits
  // its own turn. With the parent at (100, 50) and 300 by 200 in size, a child at 90 degrees
  // starts from (400, 50), one at 180 from (400, 250).
  if (pa == 0 || pa == 360) {
    switch (oa) {
      case 90: ax = a + d, ay = b; break;
      case 180: ax = a + d, ay = b + e; break;
      case 270: ax = a, ay = b + e; break;
      default: ax = a, ay = b; break;
    }
  } else {
    // The same difference can come from several parent angles, so the child's own angle separates
    // them. A difference of 90 with the child at 180 means a parent at 90: from (100, 50) with
    // height 200 the child starts at (100, 250).
    switch (oa - pa) {
      case 0: ax = a, ay = b; break;
      case 90:
        if (oa == 180) ax = a, ay = b + e;
        else if (oa == 270) ax = a - d, ay = b;
        else ax = a, ay = b - e;
        break;
      case 180:
        if (oa == 360) ax = a - d, ay = b - e;
        else ax = a - d, ay = b + e;
        break;
      case 270:
        if (oa == 360) ax = a - d, ay = b;
        else ax = a, ay = b + e;
        break;
      case -90:
        if (oa == 90) ax = a, ay = b - e;
        else ax = a + d, ay = b;
        break;
      case -180: ax = a + d, ay = b - e; break;
      case -270: ax = a, ay = b + e; break;
      default: break;
    }
  }
  o.x += ax, o.y += ay;
}

// Expects a page that Collect has filled and resolved. Manual feeds go out first and without a
// shift, since they must precede PageStart. The binding shift is then worked out into shiftX_ and
// shiftY_, which DrawGroup also reads.
void PagePass::Render(PrintOutput& out) {
  std::set<uint32_t> visiting;
  for (const PageLayer& layer : layers_)
    for (const PageObject& o : layer.objects)
      if ((o.flags & 0x11) == 0x11) Replay(out, o, 0, 0, 0, visiting);
  if (!out.PageStart()) return;
  BindingShift(int32_t(int64_t(job_.bindingOffset) * dpiX / 1200), job_.bindingFlags, pageIndex, landscape, &shiftX_,
               &shiftY_);
  for (const PageLayer& layer : layers_) DrawLayer(out, layer, shiftX_, shiftY_, 0, visiting);
}

void PagePass::DrawLayer(PrintOutput& out, const PageLayer& layer, int32_t dx, int32_t dy, int depth,
                         std::set<uint32_t>& visiting) {
  for (const PageObject& o : layer.objects) {
    if (aborted && aborted()) return;
    // Leaves out the objects Resolve found empty, whose flags are 0, and those Render has already
    // sent before the page.
    if (!(o.flags & 1) || (o.flags & 0x10)) continue;
    // Graphics objects are drawn when the job asks for drawing through the graphics object.
    if (o.kind == 4 && (job_.outputFlags & 0x40)) Replay(out, o, dx, dy, depth, visiting);
    if (o.kind == 3) DrawText(out, o, dx, dy);
    if (o.kind == 6) DrawGroup(out, o.group, o.refFlags, o.x + dx, o.y + dy, depth, visiting);
  }
}

void PagePass::DrawGroup(PrintOutput& out, uint32_t id, uint16_t flags, int32_t x, int32_t y, int depth,
                         std::set<uint32_t>& visiting) {
  // A group drawn inside itself, or references nested past the limit, are refused.
  if (depth >= kGroupDepth || visiting.count(id)) {
    Report(kErrRead, true);
    return;
  }
  const PageGroup* g = nullptr;
  // The search runs to the end of the list, so the latest group with this id wins if it was
  // defined more than once.
  for (const PageGroup& candidate : groups_)
    if (candidate.id == id) g = &candidate;
  // A reference to an unknown group draws nothing and reports nothing.
  if (!g) return;
  visiting.insert(id);
  // The binding shift moves the anchors with the objects: the reference's position holds it.
  int32_t dx = (flags & 4) ? x - g->anchorX : shiftX_, dy = (flags & 4) ? y - g->anchorY : shiftY_;
  // With flag 4 the group moves with its anchor: an anchor at x 200 referenced at 500 shifts the
  // objects by 300. Without it they are drawn where they were collected, plus the binding shift.
  DrawLayer(out, g->layer, dx, dy, depth + 1, visiting);
  // Leaving the set again allows the same group to be drawn several times on a page; only a group
  // still being drawn is refused.
  visiting.erase(id);
}

// The first payload byte chooses the source: nonzero means the data follows in the record, zero
// that a file name follows.
void PagePass::RawData(PrintOutput& out, const uint8_t* payload, size_t length) {
  if (length < 1) return;
  if (payload[0] != 0) {
    // In pieces of the working size, each its own passthrough buffer.
    std::string bytes = DecodeRawData(payload + 1, length - 1);
    // 25000 bytes go out as 10240, 10240 and 4520. The first piece that cannot be sent ends the
    // output.
    for (size_t at = 0; at < bytes.size() && !(aborted && aborted()); at += 10240)
      if (!out.SendRaw(bytes.substr(at, 10240))) break;
    return;
  }
  // strnlen stops at the payload's end, so a name without a terminating zero is not read past it.
  std::string name(reinterpret_cast<const char*>(payload + 1), strnlen(reinterpret_cast<const char*>(payload + 1), length - 1));
  std::string tried = name;
  std::string path = FindRawDataFile(name, job_.folders, &tried);
  CQueueCodeFile file;
  if (path.empty() || !file.Open(path, false)) {
    Report(kErrPageFile, false);
    return;
  }
  std::vector<char> piece(10240);
  for (long n; !(aborted && aborted()) && (n = file.Read(piece.data(), piece.size())) > 0;)
    if (!out.SendRaw(std::string(piece.data(), size_t(n)))) break;
}

void PagePass::Eps(PrintOutput& out, GdiGraphics* gfx, uint8_t code, const uint8_t* payload, size_t length) {
  // Only a device that takes PostScript data gets EPS; for the others the records are passed over.
  if (!(job_.outputFlags & 0x20)) return;
  auto prologue = [&] {
    // The 2 leaves out the terminating zero and the last line feed.
    if (!out.SendRaw(std::string(kEpsPrologue, sizeof(kEpsPrologue) - 2))) return;
    // The open block's transformation is passed on as a concat, so that the EPS data lands in the
    // same coordinates as the drawing around it.
    GfxMatrix m = gfx ? gfx->Current() : GfxMatrix{};
    char text[256];
    std::snprintf(text, sizeof(text), "[%f %f %f %f %f %f] concat\r\n", m.a, m.b, m.c, m.d, m.e, m.f);
    if (!(aborted && aborted())) out.SendRaw(text);
  };
  auto data = [&](const uint8_t* bytes, size_t n) {
    for (size_t at = 0; at < n && !(aborted && aborted()); at += 10240)
      if (!out.SendRaw(std::string(reinterpret_cast<const char*>(bytes + at), std::min<size_t>(10240, n - at)))) break;
  };
  auto epilogue = [&] { out.SendRaw(std::string(kEpsEpilogue, sizeof(kEpsEpilogue) - 2)); };
  switch (code) {
    case kQcEpsRecord: {
      // Head of 34 bytes, the data's length at 38 and the data from 40 (record offsets).
      size_t n = length >= 34 ? Get16(payload + 32) : 0;
      // The short length is tested first, because length - 34 would wrap round to a huge number. A
      // payload of 100 bytes has room for 66 bytes of data.
      if (length < 34 || n > length - 34) {
        Report(kErrRead, false);
        return;
      }
      prologue();
      data(payload + 34, n);
      epilogue();
      break;
    }
    // EPS data may also come spread over records: start and end send the wrapping, and the data
    // records between them send only their bytes.
    case kQcEpsStart: prologue(); break;
    case kQcEpsData: {
      size_t n = length >= 4 ? Get32(payload) : 0;
      if (length < 4 || n > length - 4) {
        Report(kErrRead, false);
        return;
      }
      data(payload + 4, n);
      break;
    }
    case kQcEpsEnd: epilogue(); break;
  }
}

GdiGraphics* PagePass::BeginBlock(PrintOutput& out, double x, double y, double angle) {
  SetBlockOrigin(x, y, angle);
  return out.BeginBlock(x, y, angle);
}

// Walks the records Copy stored and plays them into a graphics block. gfx is null while no block
// is open; the first record that needs one opens it, so device data or a manual feed alone opens
// none.
void PagePass::Replay(PrintOutput& out, const PageObject& object, int32_t dx, int32_t dy, int depth,
                      std::set<uint32_t>& visiting) {
  // The block origin in spool units, from the object's position in device units.
  double ox = double(object.x + dx) * 1200 / dpiX, oy = double(object.y + dy) * 1200 / dpiY;
  GdiGraphics* gfx = nullptr;
  const std::vector<uint8_t>& bytes = object.records;
  size_t at = 0;
  bool badRecord = false;
  while (at + kRecordHead <= bytes.size()) {
    if (aborted && aborted()) break;
    uint8_t code = bytes[at];
    uint32_t length = Get32(&bytes[at + 2]);
    // A record that claims more bytes than remain ends the walk; the subtraction cannot wrap,
    // because the loop condition guarantees a whole head.
    if (length > bytes.size() - at - kRecordHead) break;
    const uint8_t* payload = &bytes[at + kRecordHead];
    // Moved on before the record is handled, so that each continue below reaches the next record.
    at += kRecordHead + length;
    // The window's messages between records, often enough to keep it answering.
    if ((++replayed_ & 63) == 0) LetMessagesThrough();
    switch (code) {
      case kQcObjectStart: continue;
      case kQcBeginBlock:
        if (gfx) out.EndBlock();
        gfx = BeginBlock(out, ox, oy, object.angle);
        continue;
      case kQcEndBlock:
        if (gfx) out.EndBlock();
        gfx = nullptr;
        continue;
      case kQcGroupReference:
        // A reference inside a graphics stream carries the position it was met at.
        if (length >= 9 + 8) {
          int32_t x, y;
          std::memcpy(&x, payload + length - 8, 4);
          std::memcpy(&y, payload + length - 4, 4);
          // The group's objects open blocks of their own, so this one is closed first. A later
          // drawing record opens a new block at the object's origin.
          if (gfx) out.EndBlock();
          gfx = nullptr;
          DrawGroup(out, Get32(payload + 5), Get16(payload), x + dx, y + dy, depth, visiting);
        }
        continue;
      default: break;
    }
    if (code == kQcDeviceData) {
      RawData(out, payload, length);
      continue;
    }
    if (code == kQcEpsRecord || (code >= kQcEpsStart && code <= kQcEpsEnd)) {
      Eps(out, gfx, code, payload, length);
      continue;
    }
    if (code == kQcManualFeed) {
      if (length >= 2) out.ManualFeed(Get16(payload));
      continue;
    }
    if (!gfx) gfx = BeginBlock(out, ox, oy, object.angle);
    if (!gfx) break;
    if (code >= kQcMetafileStart && code <= kQcMetafileEnd) {
      Metafile(gfx, code, payload, length);
      continue;
    }
    if (code == kQcSelectFont) {
      const JobFont* font = out.fonts && length >= 4 ? out.fonts->Find(Get32(payload)) : nullptr;
      if (!font) Report(32859, false);
      // Kept in the output, so the font lasts beyond this object. An unknown number clears it, and
      // turned text is then left out until another font is selected.
      out.currentFont = font;
      continue;
    }
    if (code == kQcTurnedText) {
      if (length < 21 || !out.currentFont) continue;
      // 21 bytes come before the text: one byte, two 16-bit coordinates and four 32-bit matrix
      // values. Each character then takes 4 bytes, 2 for its code and 2 for its advance, with all
      // codes before all advances. A length of 33 gives 3 characters, their advances starting at
      // 27.
      size_t n = (length - 21) / 4;
      std::u16string text;
      std::vector<int32_t> advances;
      for (size_t i = 0; i < n; ++i) text += char16_t(Get16(payload + 21 + 2 * i));
      for (size_t i = 0; i < n; ++i) advances.push_back(Get16(payload + 21 + 2 * n + 2 * i));
      GfxMatrix m = ClassifiedMatrix(int32_t(Get32(payload + 5)), int32_t(Get32(payload + 9)),
                                     int32_t(Get32(payload + 13)), int32_t(Get32(payload + 17)), 0, 0);
      gfx->TextRun(*out.currentFont, int16_t(Get16(payload + 1)), int16_t(Get16(payload + 3)), m, text, advances);
      continue;
    }
    if (code <= kQcLastCall || code == kQcFillRect || code == kQcTfmSetPage) {
      DrawRules rules;
      rules.blackAndWhite = (job_.printOption & 0x10000000u) != 0;
      rules.unmarkPalette = (job_.outputFlags & 0x20) && !(job_.outputFlags & 0x200);
      rules.plainGradients = plainGradients;
      int result = DrawRecord(*gfx, code, payload, length, rules);
      // Remembered rather than reported here, so that an object with many bad records gives one
      // report and its other records are still drawn.
      if (result == int(kErrRead)) badRecord = true;
      if (result == kGfxNotBuilt) NotDrawnRecord(code);
    }
  }
  // Also reached when the loop breaks off, so a block that is still open is closed in those cases
  // too.
  if (gfx) out.EndBlock();
  if (badRecord) Report(kErrRead, true);
}

}  // namespace printhost
