// Text load and save: raw characters, the three plain-text layouts, the native formatted
// layouts with their block table (self-contained or on a document's catalogues) and RTF.
#include <algorithm>
#include <cstring>

#include "coresvc/catalog.h"
#include "coresvc/dbsvc.h"
#include "internal.h"

using namespace rt;

namespace {

// Saves a store's text range through saveTo and loads a stream back at the caret through esLoad.
// Saving has one path for writing and for measuring: an Out with a stream writes, one without only
// counts, which is how esSavedSize gets its number. The native layouts start with a table of block
// kinds and sizes, and the blocks follow in table order, so nativeBlocks, saveTo and esLoad must
// agree on both. Loading inserts the text first, collects the run blocks, and merges them once the
// catalogues are in. When a load of the plain or native kinds fails after the text checkpoint,
// text, runs, mode and widths go back to what they were.
constexpr int kMaxBlocks = 4096;  // a table longer than this is damaged

// Byte sink of a save. The count grows before the write is tried, so after a failed write it
// includes bytes that may not have arrived; use it only when the save returned 0.
struct Out {
  BIOSTRUCT* stream;  // none: count only
  int32_t bytes = 0;
  int put(const void* data, int32_t n) {
    if (n <= 0) return 0;
    bytes += n;
    return stream ? bioWrite(stream, data, n) : 0;
  }
  int put16(uint16_t v) { return put(&v, 2); }
  int put32(int32_t v) { return put(&v, 4); }
};

int fontWrite(void* user, const void* bytes, DWORD count) {
  return static_cast<Out*>(user)->put(bytes, int32_t(count));
}
int fontRead(void* user, void* buffer, DWORD count) {
  BIOSTRUCT* s = static_cast<BIOSTRUCT*>(user);
  int rc = bioRead(s, buffer, LONG(count));
  if (rc) return rc;
  // bioRead reports a short read through transferCount and not through its result, so the count
  // must be compared here or a cut-off font section would pass as complete.
  return s->transferCount == LONG(count) ? 0 : BIOERR_READ;
}

std::string rangeText(const RichTextStore* s, int32_t lo, int32_t n) {
  std::string t(n, '\0');
  if (n) gsRead(&s->text, lo, t.data(), n);
  return t;
}

// Plain text of kinds 1 to 3.
std::string plainText(const std::string& t, int kind) {
  std::string out;
  if (kind == 1) {
    for (char c : t)
      if (c != '\r') out += c;
    return out;
  }
  // Kind 2 marks a wrapped line with 0x8D and a line feed, which keeps it apart from a paragraph
  // end; kind 3 uses a plain line end for the wrap and a blank line between paragraphs.
  const char* soft = kind == 2 ? "\x8D\n" : "\r\n";
  const char* para = kind == 2 ? "\r\n" : "\r\n\r\n";
  std::string line;
  int col = 0;
  int lastBreak = -1;  // index in line before which a break is offered
  auto colOf = [](const std::string& l) {
    int c = 0;
    // A control character moves to the next multiple of 3: from column 4 it goes to (4 / 3 + 1) *
    // 3 = 6. Everything from the space up takes one column.
    for (unsigned char ch : l) c = (ch >= 0x21 || ch == ' ') ? c + 1 : (c / 3 + 1) * 3;
    return c;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    // Only the pair ends a paragraph. A lone carriage return or line feed falls through and is
    // laid out as a control character.
    if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      out += line;
      out += para;
      line.clear();
      col = 0;
      lastBreak = -1;
      ++i;
      continue;
    }
    bool control = c < 32;
    unsigned char prev = line.empty() ? ' ' : static_cast<unsigned char>(line.back());
    bool wordStart = c >= 0x21 && (prev == ' ' || prev < 32) && !line.empty();
    bool offers = wordStart || control;
    int next = (c >= 0x21 || c == ' ') ? col + 1 : (col / 3 + 1) * 3;
    // A line takes 72 columns. Spaces beyond that stay at its end, so a wrapped line does not
    // begin with the blanks that separated two words.
    if (!line.empty() && ((col > 71 && c != ' ') || (control && next > 71 + 1))) {
      // If the character itself may start a line, the whole line goes out. Otherwise the cut is at
      // the last offered break: with 72 columns filled and a word begun at index 68, four
      // characters move down. A word with no break before it is split; index 0 counts as no break,
      // since cutting there would put out an empty line and shorten nothing.
      size_t cut = offers ? line.size() : (lastBreak > 0 ? size_t(lastBreak) : line.size());
      out += line.substr(0, cut);
      out += soft;
      line = line.substr(cut);
      // The carried part may begin with a control character whose width depends on its column, so
      // it is measured again from column 0, and the position after the current character with it.
      col = colOf(line);
      lastBreak = -1;
      next = (c >= 0x21 || c == ' ') ? col + 1 : (col / 3 + 1) * 3;
    }
    if (offers) lastBreak = int(line.size());
    line += char(c);
    col = next;
  }
  out += line;
  return out;
}

// In the stream an entry is six bytes, the kind and then the size. The struct may hold padding
// between them, so the fields are written and read one at a time and never as a whole struct.
struct BlockEntry {
  uint16_t kind;
  int32_t size;
};

// Run block of a list over [lo, lo + n): starts rebased, the first at 0, ids as save ids.
int runBlock(RichTextStore* s, int k, int32_t lo, int32_t n, std::string* out) {
  std::vector<Run> runs = runsOf(s, k);
  int es = elementSize(k);
  out->clear();
  // Marks sit at single characters and do not extend over a range, so none is carried in from
  // before lo; those inside are written as ten-byte records of start, id and second value.
  if (k == RL_MARK) {
    for (const Run& r : runs)
      if (r.start >= lo && r.start < lo + n) {
        uint8_t e[10];
        int32_t st = r.start - lo;
        uint16_t id = uint16_t(r.value);
        std::memcpy(e, &st, 4);
        std::memcpy(e + 4, &id, 2);
        std::memcpy(e + 6, &r.value2, 4);
        out->append(reinterpret_cast<char*>(e), 10);
      }
    return 0;
  }
  // The run in effect at lo usually starts before it and must still be saved. With runs at 0, 10
  // and 25, lo = 12 and n = 20, the run at 10 is written with start 0 and the run at 25 with start
  // 13. An empty range still yields this one run.
  int first = runIndexAt(runs, lo);
  for (int i = first; i < int(runs.size()) && (i == first || runs[i].start < lo + n); ++i) {
    uint8_t e[8] = {};
    int32_t st = i == first ? 0 : runs[i].start - lo;
    std::memcpy(e, &st, 4);
    if (k == RL_FONT) {
      FontId id = FontId(runs[i].value);
      int rc = fonGetSaveID(&id);
      if (rc == CATERR_BADID) {
        // A font id the catalogue does not know (from damaged input) saves as the default font.
        id = defaultFont();
        rc = fonGetSaveID(&id);
      }
      if (rc) return rc;
      std::memcpy(e + 4, &id, 2);
    } else if (k == RL_RULER) {
      uint32_t h = runs[i].value;
      int rc = ruSaveID(&h);
      if (rc) return rc;
      std::memcpy(e + 4, &h, 4);
    } else {
      std::memcpy(e + 4, &runs[i].value, 4);
    }
    out->append(reinterpret_cast<char*>(e), es);
  }
  return 0;
}

// Without the selection flag the range is the whole text. Caret and anchor may be in either order:
// caret 7 and anchor 3 give lo = 3 and n = 4.
void selectionRange(const RichTextStore* s, int code, int32_t* lo, int32_t* n) {
  *lo = 0;
  *n = s->text.count;
  if (code & ES_SELECTION_ONLY) {
    int32_t c = esCaretPos(s), a = esAnchorPos(s);
    *lo = std::min(a, c);
    *n = std::abs(a - c);
  }
}

// Characters between ANSI and a table's language driver, piece by piece between zero bytes
// (which stay); an ANSI driver and no driver leave them as they are. Lost characters set the
// flag.
int convertChars(std::string* t, DWORD driver, bool toDriver, int* lost) {
  if (!driver || t->empty()) return 0;
  // Each piece is written at the offset it was read from, so the routine relies on conversions
  // that keep the length. The zero fill supplies the zero bytes between pieces, and the spare byte
  // leaves room for a zero after the last one.
  std::string out(t->size() + 1, '\0');
  size_t at = 0;
  while (at < t->size()) {
    size_t end = t->find('\0', at);
    if (end == std::string::npos) end = t->size();
    if (end > at) {
      std::string piece = t->substr(at, end - at);
      WORD rc = toDriver ? VNMansiToOemLd(piece.c_str(), &out[at], driver)
                         : VNMoemToAnsiLd(piece.c_str(), &out[at], driver);
      // Characters the driver lacks do not stop the conversion. Another error does, and the
      // caller's string is then still unconverted, because it is replaced only at the end.
      if (rc == VNM_CHARS_NOT_SUPPORTED) {
        if (lost) *lost = 1;
      } else if (rc) {
        return rc;
      }
    }
    at = end + 1;
  }
  out.resize(t->size());
  *t = out;
  return 0;
}

// The run blocks of a native save and its block table (within the catalogues' save).
int nativeBlocks(RichTextStore* s, bool own, int32_t lo, int32_t n, std::string* colours, std::string* fonts,
                 std::string* rulers, std::string* marks, std::vector<BlockEntry>* table) {
  int rc = runBlock(s, RL_COLOUR, lo, n, colours);
  if (!rc) rc = runBlock(s, RL_FONT, lo, n, fonts);
  if (!rc) rc = runBlock(s, RL_RULER, lo, n, rulers);
  if (!rc && !own) rc = runBlock(s, RL_MARK, lo, n, marks);
  if (rc) return rc;
  // The self-contained layout ends its text with a zero byte, counted here and appended in saveTo;
  // the two must change together.
  table->push_back({0, n + (own ? 1 : 0)});
  // The header has to come before the catalogue sections, since the loader takes from it the
  // versions it checks them against. Its size is that of the array saveTo fills.
  table->push_back({10, 17});
  table->push_back({3, int32_t(colours->size())});
  table->push_back({2, int32_t(fonts->size())});
  table->push_back({4, int32_t(rulers->size())});
  if (own) {
    // The section is its count and its records; the query counts the records only.
    table->push_back({6, int32_t(fonQuerySize()) + 2});
    table->push_back({7, int32_t(ruQuerySize())});
  } else {
    table->push_back({5, int32_t(marks->size())});
  }
  return 0;
}

int saveTo(RichTextStore* s, Out& out, int code, DWORD driver, int* lost) {
  int kind = code & ES_KIND_MASK;
  int32_t lo, n;
  selectionRange(s, code, &lo, &n);
  if (kind <= 3) {
    std::string t = rangeText(s, lo, n);
    if (kind) t = plainText(t, kind);
    int rc = convertChars(&t, driver, true, lost);
    return rc ? rc : out.put(t.data(), int32_t(t.size()));
  }
  if (kind == 6) {
    int32_t bytes = 0;
    int rc = rtfWrite(s, out.stream, lo, n, &bytes);
    out.bytes += bytes;
    return rc;
  }
  if (kind != 4 && kind != 5) return ESERR_BADBLOCK;
  // An empty range writes not even a block table in this layout; esLoad accepts a stream with no
  // bytes as its counterpart. Kind 5 still writes its table and header, which carry the mode and
  // wrap width.
  if (kind == 4 && n == 0) return 0;
  bool own = kind == 4;
  if (own) {
    int rc = fonPreSave();
    if (rc) return rc;
    // Each catalogue's opening call is paired with its closing one. If the second cannot open, the
    // first is closed here, because the common end of the function is not reached.
    rc = ruPreSave();
    if (rc) {
      fonSaveDone();
      return rc;
    }
  }
  std::string colours, fonts, rulers, marks;
  std::vector<BlockEntry> table;
  int rc = nativeBlocks(s, own, lo, n, &colours, &fonts, &rulers, &marks, &table);
  if (!rc) {
    // The table is a 16-bit count and six bytes per entry: 2 + 7 * 6 = 44 bytes for kind 4, and 2
    // + 6 * 6 = 38 for kind 5.
    rc = out.put16(uint16_t(table.size()));
    for (const BlockEntry& e : table) {
      if (!rc) rc = out.put16(e.kind);
      if (!rc) rc = out.put32(e.size);
    }
  }
  for (size_t i = 0; !rc && i < table.size(); ++i) {
    switch (table[i].kind) {
      case 0: {
        std::string t = rangeText(s, lo, n);
        // Added before the conversion, which leaves zero bytes in place, so the block keeps the
        // length the table promised.
        if (own) t += '\0';
        rc = convertChars(&t, driver, true, lost);
        if (!rc) rc = out.put(t.data(), int32_t(t.size()));
        break;
      }
      case 10: {
        // Layout: version at 0, subversion at 2, mode at 4, wrap width at 5, then current and
        // required version of the font catalogue at 9 and 11 and of the ruler catalogue at 13 and
        // 15. esLoad copies the last eight bytes as one group, so their order matters.
        uint8_t h[17] = {};
        uint16_t v = 2, sub = 1;
        std::memcpy(h, &v, 2);
        std::memcpy(h + 2, &sub, 2);
        h[4] = s->mode;
        std::memcpy(h + 5, &s->wrapWidth, 4);
        SHORT cur, oldest, req;
        GetCatVersions(5, &cur, &oldest, &req);
        std::memcpy(h + 9, &cur, 2);
        std::memcpy(h + 11, &req, 2);
        GetCatVersions(6, &cur, &oldest, &req);
        std::memcpy(h + 13, &cur, 2);
        std::memcpy(h + 15, &req, 2);
        rc = out.put(h, 17);
        break;
      }
      case 3: rc = out.put(colours.data(), int32_t(colours.size())); break;
      case 2: rc = out.put(fonts.data(), int32_t(fonts.size())); break;
      case 4: rc = out.put(rulers.data(), int32_t(rulers.size())); break;
      case 5: rc = out.put(marks.data(), int32_t(marks.size())); break;
      case 6: rc = out.stream ? fonSave(fontWrite, &out) : (out.bytes += table[i].size, 0); break;
      case 7:
        if (out.stream) {
          // ruSave writes to the stream itself and bypasses put, so its bytes are taken from how
          // far the position moved.
          int32_t before = bioGetPosition(out.stream);
          rc = ruSave(out.stream);
          out.bytes += bioGetPosition(out.stream) - before;
        } else {
          out.bytes += table[i].size;
        }
        break;
    }
  }
  // Reached on success and on failure alike; an early return added between the opening calls and
  // this point would leave both catalogues in their save state.
  if (own) {
    ruSaveDone();
    fonSaveDone();
  }
  return rc;
}

// Reads up to count bytes (-1: to the end) of the stream.
int readBytes(BIOSTRUCT* stream, int32_t count, std::string* out) {
  out->clear();
  char buf[2048];
  while (count < 0 || int32_t(out->size()) < count) {
    // Reads in pieces of at most 2048 bytes: a count of 5000 asks for 2048, 2048 and 904.
    int32_t want = count < 0 ? 2048 : std::min<int32_t>(2048, count - int32_t(out->size()));
    int rc = bioRead(stream, buf, want);
    if (rc) return rc;
    if (stream->transferCount <= 0) break;
    out->append(buf, stream->transferCount);
    // A short read ends the loop without an error. Callers that need the exact size compare the
    // string's length themselves.
    if (stream->transferCount < want) break;
  }
  return 0;
}

// Reverses the record layouts of runBlock, leaving font and ruler ids in their saved form for
// esLoad to map. An incomplete record at the end is ignored, and a negative start becomes 0.
std::vector<Run> parseRuns(int k, const std::string& b) {
  int es = elementSize(k);
  std::vector<Run> out;
  for (size_t i = 0; i + es <= b.size(); i += es) {
    Run r{};
    std::memcpy(&r.start, b.data() + i, 4);
    if (k == RL_FONT) {
      uint16_t v;
      std::memcpy(&v, b.data() + i + 4, 2);
      r.value = v;
    } else if (k == RL_MARK) {
      uint16_t id;
      std::memcpy(&id, b.data() + i + 4, 2);
      r.value = id;
      std::memcpy(&r.value2, b.data() + i + 6, 4);
    } else {
      std::memcpy(&r.value, b.data() + i + 4, 4);
    }
    if (r.start < 0) r.start = 0;
    // Starts of 0, 9, 4 and 12 leave 0, 9 and 12; equal starts are all kept.
    if (!out.empty() && r.start < out.back().start) continue;  // out of order: damaged
    out.push_back(r);
  }
  return out;
}

}  // namespace

// Runs for text inserted at p (length m): runs before p stay, the inserted ones follow rebased,
// the run in effect at p comes back after the inserted text.
int rt::mergeInsertedRuns(RichTextStore* s, int k, const std::vector<Run>& before, std::vector<Run> loaded, int32_t p,
                          int32_t m) {
  std::vector<Run> nl;
  // With A from 0, B from 10, p = 4, m = 5 and C loaded at 0, the result is A at 0, C at 4, A
  // again at 9 and B at 15. A run starting exactly at p is skipped by both loops over the old
  // runs, and comes back through this value.
  uint32_t atP = before[runIndexAt(before, p)].value;
  for (const Run& r : before)
    if (r.start < p) nl.push_back(r);
  // With nothing loaded, the inserted text takes on the run it was put into.
  if (loaded.empty()) loaded.push_back({0, atP, 0});
  for (const Run& r : loaded) nl.push_back({std::min(r.start, m) + p, r.value, 0});
  // The text is already inserted, so its count includes m. At the very end nothing follows that
  // needs the old value back, except in the ruler list, which gets its run there too.
  if (p + m < s->text.count || k == RL_RULER) nl.push_back({p + m, atP, 0});
  for (const Run& r : before)
    if (r.start > p) nl.push_back({r.start + m, r.value, 0});
  return replaceRuns(s, k, nl);
}

int esSave(RichTextStore* s, BIOSTRUCT* stream, int code, DWORD driver, int* lost) {
  if (lost) *lost = 0;
  Out out{stream};
  int rc = saveTo(s, out, code, driver, lost);
  // The closing zero is not part of what saveTo or esSavedSize counts, so a caller sizing a buffer
  // for a terminated save adds one byte.
  if (!rc && (code & ES_TERMINATE)) {
    char zero = 0;
    rc = out.put(&zero, 1);
  }
  return rc;
}

// Returns the number of entries filled, 0 on failure. The caller's table needs room for seven
// entries with kind 4, six with kind 5 and one with the others.
int esSaveBlockSizes(RichTextStore* s, SaveBlock* table, int code) {
  int kind = code & ES_KIND_MASK;
  int32_t lo, n;
  selectionRange(s, code, &lo, &n);
  if (kind <= 3) {
    table[0] = {0, n};
    return 1;
  }
  if (kind == 6) {
    // RTF has no table of its own, so its size comes from a full measuring pass over the same
    // range.
    table[0] = {9, esSavedSize(s, code & ~ES_TERMINATE)};
    return 1;
  }
  if (kind != 4 && kind != 5) return 0;
  bool own = kind == 4;
  if (own) {
    if (fonPreSave()) return 0;
    if (ruPreSave()) {
      fonSaveDone();
      return 0;
    }
  }
  std::string colours, fonts, rulers, marks;
  std::vector<BlockEntry> blocks;
  int rc = nativeBlocks(s, own, lo, n, &colours, &fonts, &rulers, &marks, &blocks);
  if (own) {
    ruSaveDone();
    fonSaveDone();
  }
  if (rc) return 0;
  for (size_t i = 0; i < blocks.size(); ++i) table[i] = {blocks[i].kind, blocks[i].size};
  return int(blocks.size());
}

// Measures by running the save without a stream. No driver is passed, which does not alter the
// result because convertChars keeps lengths. 0 means either failure or nothing to save.
int32_t esSavedSize(RichTextStore* s, int code) {
  Out out{nullptr};
  if (saveTo(s, out, code & ~ES_TERMINATE, 0, nullptr)) return 0;
  return out.bytes;
}

int esLoad(RichTextStore* s, BIOSTRUCT* stream, int code, int32_t count, DWORD driver, int* lost) {
  if (lost) *lost = 0;
  int kind = code & ES_KIND_MASK;
  // RTF takes its own checkpoint and undoes its own failures, so it branches off before any state
  // is saved here.
  if (kind == 6) return rtfRead(s, stream, count);
  if (kind > 6) return ESERR_BADBLOCK;
  std::vector<BlockEntry> table;
  bool native = kind == 4 || kind == 5;
  if (native) {
    uint16_t n = 0;
    int rc = bioRead(stream, &n, 2);
    if (rc) return rc;
    // An empty store saves as nothing at all, which loads as no text.
    if (stream->transferCount == 0) return 0;
    if (stream->transferCount != 2) return BIOERR_READ;
    if (n > kMaxBlocks) return ESERR_BADBLOCK;
    // The whole table is read, however many entries it holds.
    for (int i = 0; i < n; ++i) {
      uint8_t e[6];
      rc = bioRead(stream, e, 6);
      if (rc) return rc;
      if (stream->transferCount != 6) return BIOERR_READ;
      BlockEntry be{};
      std::memcpy(&be.kind, e, 2);
      std::memcpy(&be.size, e + 2, 4);
      // readBytes takes a negative count as "to the end", so a negative size must not get past
      // this point.
      if (be.size < 0) return ESERR_BADBLOCK;
      table.push_back(be);
    }
  } else {
    // Plain text becomes a table of one text block, so both forms share the loop below. Here a
    // count of -1 is allowed and reads to the end.
    table.push_back({0, count});
  }
  int32_t p = esCaretPos(s);
  std::vector<Run> before[4];
  // Copied before the text goes in: mergeInsertedRuns works from the old positions, and a failed
  // load is restored from the same copies.
  for (int k = 0; k < 4; ++k) before[k] = runsOf(s, k);
  uint8_t oldMode = s->mode;
  int32_t oldWrap = s->wrapWidth, oldWidth = s->layoutWidth;
  gsCheckpoint(&s->text);
  int32_t inserted = 0;
  bool fontsLoaded = false, rulersLoaded = false;
  std::string blocks[6];  // loaded run blocks by kind 2..5
  bool haveRuns[6] = {};
  int headerVersion = 0;
  int rc = 0;
  // Versions assumed for the catalogue sections when no header names others.
  SHORT catVersions[4] = {1, 1, 1, 1};
  for (const BlockEntry& be : table) {
    if (rc) break;
    std::string bytes;
    switch (be.kind) {
      case 0: {
        rc = readBytes(stream, be.size, &bytes);
        if (rc) break;
        std::string part = bytes;
        rc = convertChars(&part, driver, false, lost);
        if (rc) break;
        // Kinds 2 and 3 have their own line rules; a zero or Ctrl+Z ends the text.
        int r2 = insertConverted(s, part.data(), int32_t(part.size()), kind <= 3 ? kind : 0, &inserted);
        // Meeting an end character is a normal finish; the text before it stays inserted.
        if (r2 && r2 != ESERR_ENDCHAR) rc = r2;
        // A text longer than the room under the character limit is refused whole, as typing
        // and inserting refuse it: nothing of it is kept and the store stays as it was.
        if (!rc && s->charLimit && s->text.count > s->charLimit) rc = ESERR_LIMIT;
        break;
      }
      case 1:
      case 10: {
        rc = readBytes(stream, be.size, &bytes);
        if (rc) break;
        if (int32_t(bytes.size()) != be.size) {
          rc = BIOERR_READ;
          break;
        }
        if (be.kind == 10) {
          // A longer block is accepted and its extra bytes are read but not used, which keeps the
          // stream in step with the table.
          if (be.size < 17) {
            rc = ESERR_BADHEADER;
            break;
          }
          uint16_t v, sub;
          std::memcpy(&v, bytes.data(), 2);
          std::memcpy(&sub, bytes.data() + 2, 2);
          if (v < 1 || sub > 2) {
            rc = ESERR_BADHEADER;
            break;
          }
          headerVersion = v;
          std::memcpy(catVersions, bytes.data() + 9, 8);
          // Mode and wrap width are taken over only in the layout on a document's catalogues; a
          // kind 4 load leaves the store's own settings alone.
          if (kind == 5) {
            uint8_t mode = uint8_t(bytes[4]);
            // Bit 0x40 with none of the bits in 0x83 gets 0x80 added, so 0x40 becomes 0xC0.
            // Overtype is cleared whatever the input says.
            if ((mode & 0x40) && !(mode & 0x83)) mode |= 0x80;
            mode &= ~ES_MODE_OVERTYPE;
            s->mode = mode;
            std::memcpy(&s->wrapWidth, bytes.data() + 5, 4);
            s->layoutWidth = s->wrapWidth;
          }
        } else if (be.size == 5 || be.size == 13) {
          if (kind == 5) {
            static const uint8_t conv[4] = {0xC0, 0x01, 0xC1, 0x02};
            // The low two bits of the first byte choose the new mode bits, and 0x1C of the current
            // mode survives. With mode 0x1D and a byte of 2, 0x1C joined with 0xC1 gives 0xDD.
            s->mode = uint8_t((s->mode & ~0xE3) | conv[uint8_t(bytes[0]) & 3]);
            std::memcpy(&s->wrapWidth, bytes.data() + 1, 4);
            s->layoutWidth = s->wrapWidth;
          }
          if (be.size == 13) std::memcpy(catVersions, bytes.data() + 5, 8);
        }
        break;
      }
      case 2:
      case 3:
      case 4:
      case 5:
        rc = readBytes(stream, be.size, &bytes);
        if (!rc && int32_t(bytes.size()) != be.size) rc = BIOERR_READ;
        if (!rc) {
          // Only stored for now: font and ruler blocks are written ahead of the catalogue sections
          // their ids refer to, so they cannot be mapped until the loop ends. A second block of
          // the same kind replaces the first.
          blocks[be.kind] = bytes;
          haveRuns[be.kind] = true;
        }
        break;
      case 6:
        if (!CheckCatVersion(5, catVersions[0], catVersions[1])) {
          rc = ESERR_INTERNAL;
          break;
        }
        // The catalogue reads straight from the stream and finds its own end; the size in the
        // table entry is not used.
        rc = fonLoad(fontRead, stream, catVersions[0]);
        fontsLoaded = rc == 0;
        break;
      case 7:
        if (!CheckCatVersion(6, catVersions[2], catVersions[3])) {
          rc = ESERR_INTERNAL;
          break;
        }
        rc = ruLoad(stream, catVersions[2]);
        rulersLoaded = rc == 0;
        break;
      default: rc = ESERR_BADBLOCK; break;
    }
  }
  if (!rc && headerVersion == 1 && esHasLineBreak(s)) s->mode |= ES_MODE_WRAP;
  if (!rc && native) {
    // Runs: colour and font at the caret position, rulers at the paragraph start.
    static const int kindOf[6] = {-1, -1, RL_FONT, RL_COLOUR, RL_RULER, RL_MARK};
    for (int b = 2; b <= 4 && !rc; ++b) {
      if (!haveRuns[b]) continue;
      int k = kindOf[b];
      std::vector<Run> loaded = parseRuns(k, blocks[b]);
      std::vector<Run> mapped;
      for (Run r : loaded) {
        // Starts past the inserted text are dropped, while one exactly at its end passes. This
        // matters when an end character cut the text short of what the runs describe.
        if (r.start > inserted) continue;
        if (k == RL_FONT) {
          FontId id = FontId(r.value);
          // Ids are translated when this stream brought a font table or when bit 0x8000 is set;
          // otherwise they are taken as they stand.
          int m = fontsLoaded || (id & 0x8000) ? fonGetLoadID(&id) : 0;
          if (m == CATERR_BADID) continue;  // not in the loaded table: the run goes
          r.value = id;
        } else if (k == RL_RULER) {
          uint32_t h = r.value;
          int m = ruMapLoaded(&h);
          // CAT_LOADID_MAPPED is a success code here. Any other nonzero result drops the run, and
          // the mapped handle must also prove valid before a run may refer to it.
          if (m && m != CAT_LOADID_MAPPED) continue;
          if (!ruValid(h)) continue;
          r.value = h;
        }
        mapped.push_back(r);
      }
      rc = mergeInsertedRuns(s, k, before[k], mapped, p, inserted);
    }
    if (!rc && haveRuns[5]) {
      // The marks come back at their characters with the ids they were saved under (the owner
      // renumbers them, as for a pasted store); those after the insertion move with its text.
      std::vector<Run> marks;
      // With p = 4 and 5 characters inserted, a mark at 3 stays, one at 4 moves to 9, and a loaded
      // mark at 0 lands on 4.
      for (const Run& r : before[RL_MARK]) marks.push_back({r.start < p ? r.start : r.start + inserted, r.value, r.value2});
      for (const Run& r : parseRuns(RL_MARK, blocks[5]))
        if (r.start < inserted) marks.push_back({r.start + p, r.value, r.value2});
      // The list was built from two sequences and must be in order of position; the stable sort
      // keeps marks on the same character in their order.
      std::stable_sort(marks.begin(), marks.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
      rc = setRuns(s, RL_MARK, marks);
    }
  }
  // Closed after the mapping above, which needs the loaded tables, and before the failure branch,
  // so both outcomes pass through here.
  if (fontsLoaded) fonLoadDone();
  if (rulersLoaded) ruLoadDone();
  // Undoes the whole load: the text returns to the checkpoint and all four run lists, the mode and
  // both widths to their copies. No change notice is sent on this path.
  if (rc) {
    gsRevert(&s->text);
    gsCheckpoint(&s->text);
    gsCompact(&s->text);
    for (int k : {RL_COLOUR, RL_MARK, RL_FONT, RL_RULER}) setRuns(s, k, before[k]);
    s->mode = oldMode;
    s->wrapWidth = oldWrap;
    s->layoutWidth = oldWidth;
    return rc;
  }
  changeNotice(s, p, 0, inserted, 0);
  esInvalidateLayout(s);
  return 0;
}
