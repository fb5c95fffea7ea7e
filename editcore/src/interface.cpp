// ek_init and the entry points of the interface record: instances, allocation, notifications and
// keyword sets.
#include "engine.h"

#include <new>

namespace ek {

// Fills the function table through which a host drives the editor: ek_init stores the host's
// callbacks and the entry points in an EkInterface, and create and destroy build and tear down an
// instance in memory from that table's allocator. Blocks owned by an instance go through
// allocateQuiet, allocate and release, which keep its counters, while the instance itself and the
// keyword data use the host's allocator directly. Failures inside create are thrown as Error by
// raise and end there. Keyword groups, such as those loadKeywords reads, are hashed in place by
// defineKeywords so that classify can look words up.
void raise(uint16_t code) { throw Error{code}; }

namespace {
// Sits directly before each block that allocateQuiet hands out and keeps its size, so that release
// can correct bytesHeld without being told it.
struct Header {
  uint64_t size;
  uint64_t pad;
};
}  // namespace

// Answers the address just past the header, so the block must go back through release and not
// straight to the host's free. bytesHeld counts the requested bytes only: a request for 100 takes
// 116 from the host and raises the counter by 100. On failure the counters stay as they were.
void* allocateQuiet(Editor* ed, uint32_t size) {
  void* p = ed->iface->alloc(size + sizeof(Header));
  if (!p) return nullptr;
  Header* h = static_cast<Header*>(p);
  h->size = size;
  ed->bytesHeld += size;
  ++ed->blocksHeld;
  return h + 1;
}

// A failed allocation leaves by exception instead of a null result, so callers must be ready to
// unwind what they have half built, as create does.
void* allocate(Editor* ed, uint32_t size) {
  void* p = allocateQuiet(ed, size);
  if (!p) raise(kErrMemory);
  return p;
}

// The block must come from the same instance, since its size is taken off that instance's
// counters.
void release(Editor* ed, void* block) {
  if (!block) return;
  Header* h = static_cast<Header*>(block) - 1;
  ed->bytesHeld -= uint32_t(h->size);
  --ed->blocksHeld;
  ed->iface->free(h);
}

void notify(Editor* ed, uint16_t bits) {
  bits &= ed->st.notifyMask;
  if (!bits) return;
  // A watcher's mask decides only whether it is called. It then receives all the bits that passed
  // notifyMask, including ones it did not ask for.
  for (auto& w : ed->st.watchers)
    if ((w.mask & bits) && w.callback) w.callback(&ed->st, bits, w.word);
}

static uint8_t create(EkInterface* iface, EkView* v, uint16_t blockSize) {
  void* mem = iface->alloc(sizeof(Editor));
  if (!mem) return 0;
  // The instance is constructed in place in host memory that has no Header and is not counted, so
  // it is ended by an explicit destructor call and iface->free, not by release.
  Editor* ed = new (mem) Editor();
  ed->iface = iface;
  ed->text.ed = ed;
  ed->saved.ed = ed;
  if (blockSize) {
    // Zero keeps the default of 8192; other sizes are clamped to 1046..32767. The floor lies above
    // the 1036 bytes that recordSize gives for a full line of 1024.
    uint32_t b = blockSize < 1046 ? 1046 : (blockSize > 32767 ? 32767 : blockSize);
    ed->text.blockSize = ed->saved.blockSize = b;
  }
  EkState& s = ed->st;
  // Clearing the state makes tabTable null, by which the catch block below tells whether the table
  // was allocated.
  memset(&s, 0, sizeof s);
  s.options = 0x1002DF;
  s.reserved2 = 1;
  s.rightMargin = 80;
  s.blockType = 3;
  s.undoLimit = 256;
  s.matchFlag = 1;
  s.notifyMask = 0xFFFF;
  s.view = v;
  // The first view forms a ring of one, linked to itself in both directions.
  v->next = v->prev = v;
  v->state = &s;
  v->cursorColumn = 1;
  v->cursorLine = 1;
  v->leftColumn = 1;
  v->topLine = 1;
  // Both steps may throw when the host runs out of memory. The exception must not reach the host,
  // so it is turned into the result 0 here.
  try {
    s.tabTable = static_cast<uint16_t*>(allocate(ed, 4));
    s.tabTable[0] = 0;
    s.tabTable[1] = 8;
    ed->text.firstLine();
  } catch (const Error&) {
    // The stored text and the tab table are given back while ed still exists, because release
    // needs its counters and its interface.
    ed->text.empty();
    if (s.tabTable) release(ed, s.tabTable);
    ed->~Editor();
    iface->free(mem);
    v->state = nullptr;
    return 0;
  }
  s.lineCount = 1;
  return 1;
}

// Answers 0 and leaves the instance untouched for a null state or while readOnlyCount is not zero.
// Watchers are notified before anything is released, so they still see a complete instance.
static uint8_t destroy(EkState* s) {
  if (!s) return 0;
  Editor* ed = editorOf(s);
  if (s->readOnlyCount) return 0;
  notify(ed, 8);
  endAllSearches(ed);
  clearUndo(ed);
  ed->text.empty();
  ed->saved.empty();
  release(ed, s->tabTable);
  // The interface pointer is read out first, since ed may not be used after its destructor has
  // run.
  EkInterface* iface = ed->iface;
  ed->~Editor();
  iface->free(ed);
  return 1;
}

// Keyword sets.
static EkKeywordEntry* findEntry(EkInterface* iface, uint8_t id) {
  // Ids 0 to 3 index the fixed slots, which are answered even when unused, with an entry id of 0.
  // Higher ids are looked up in the list, where null means not defined.
  if (id < 4) return &iface->keywordSlots[id];
  for (EkKeywordNode* n = iface->keywordList; n; n = n->next)
    if (n->entry.id == id) return &n->entry;
  return nullptr;
}

static uint8_t newKeywordId(EkInterface* iface) { return iface->nextKeywordId++; }

// Id 0 counts as present without a lookup. Otherwise the answer is the entry's own id, which is 0
// for a fixed slot not yet filled.
static uint8_t hasKeywords(EkInterface* iface, uint8_t id) {
  if (id == 0) return 1;
  EkKeywordEntry* e = findEntry(iface, id);
  return e ? e->id : 0;
}

// Adds the bytes modulo 65536 and reduces the sum to a slot. For "if" in a group of 5 words: 105 +
// 102 = 207, and 207 % 5 = 2. The order of letters does not count, so words with the same letters
// share a slot.
static uint16_t wordHash(const uint8_t* w, uint32_t len, uint16_t mod) {
  uint16_t h = 0;
  for (uint32_t i = 0; i < len; ++i) h = uint16_t(h + w[i]);
  return mod ? uint16_t(h % mod) : 0;
}

// The engine's word classifier: the colour class of a word, 3 when no group has it.
static uint8_t classify(EkKeywordEntry* e, const uint8_t* word, uint16_t len) {
  uint8_t folded[64];
  for (uint32_t g = 0; g < e->groupCount; ++g) {
    EkKeywordGroup& gr = e->groups[g];
    // The length limits set by buildGroup reject most impossible words cheaply; the test for an
    // empty group also keeps the slot lookup off an empty table.
    if (len < gr.shortest || len > gr.longest || gr.count == 0) continue;
    const uint8_t* w = word;
    if (!gr.caseSensitive) {
      if (len > sizeof folded) continue;
      // Only the looked-up word is folded. The stored words are compared as they are, so in a
      // group that ignores case they must already be in folded form to be found.
      for (uint32_t i = 0; i < len; ++i) folded[i] = e->iface->foldTable[word[i]];
      w = folded;
    }
    // The search starts at the home slot and follows the links to a negative one. Groups are tried
    // in order, so a word in two groups gets the colour of the earlier one.
    int32_t j = wordHash(w, len, gr.count);
    while (j >= 0 && j < gr.count) {
      const EkKeywordWord& k = gr.words[j];
      if (k.length == len && memcmp(k.word, w, len) == 0) return gr.colour;
      j = k.link;
    }
  }
  return 3;
}

// Turns the word array into a hash table in place, with as many slots as words. Until the end a
// length of 0 marks a word not yet placed, so the words must arrive with length 0 and link -1, as
// loadKeywords leaves them.
static void buildGroup(EkKeywordGroup& g) {
  uint16_t n = g.count;
  EkKeywordWord* t = g.words;
  for (uint32_t j = 0; j < n; ++j) {
    // Swaps the word into its home slot and goes on with the word that was there, until the home
    // slot of the current word is taken. Each swap settles one word, so the loop ends.
    while (t[j].length == 0) {
      uint32_t len = uint32_t(strlen(reinterpret_cast<const char*>(t[j].word)));
      uint16_t h = wordHash(t[j].word, len, n);
      if (t[h].length != 0) break;
      // An empty word gets 0xFFFF for the time being, since 0 would make it look unplaced; the
      // last loop puts 0 back.
      t[j].length = uint16_t(len ? len : 0xFFFF);
      EkKeywordWord tmp = t[j];
      t[j] = t[h];
      t[h] = tmp;
      if (h == j) break;
    }
  }
  // The words left over collide with one that sits in its home slot. Each is linked in right
  // behind that word, and stays where it is in the array.
  for (uint32_t j = 0; j < n; ++j) {
    if (t[j].length != 0) continue;
    uint32_t len = uint32_t(strlen(reinterpret_cast<const char*>(t[j].word)));
    t[j].length = uint16_t(len ? len : 0xFFFF);
    uint16_t h = wordHash(t[j].word, len, n);
    t[j].link = t[h].link;
    t[h].link = int16_t(j);
  }
  g.shortest = 100;
  g.longest = 0;
  for (uint32_t j = 0; j < n; ++j) {
    if (t[j].length == 0xFFFF) t[j].length = 0;
    if (t[j].length < g.shortest) g.shortest = t[j].length;
    if (t[j].length > g.longest) g.longest = t[j].length;
  }
}

static EkKeywordEntry* defineKeywords(EkInterface* iface, uint8_t id, uint8_t count, EkKeywordGroup* groups,
                                      EkColourLineFn colourLine, EkLineStateFn lineState, EkReleaseFn rel) {
  // A word that the matcher could not fold is refused with the whole set: nothing changes.
  for (uint32_t g = 0; g < count; ++g)
    if (!groups[g].caseSensitive)
      for (uint32_t j = 0; j < groups[g].count; ++j)
        if (strlen(reinterpret_cast<const char*>(groups[g].words[j].word)) > EK_KEYWORD_MAX) return nullptr;
  EkKeywordEntry* e = findEntry(iface, id);
  // A set that is being replaced gets its release callback while the entry still holds the old id
  // and groups. A fixed slot with id 0 has nothing to release and is simply filled.
  if (e && e->id != 0) {
    if (e->release) e->release(e->id, e);
  } else if (!e) {
    EkKeywordNode* n = static_cast<EkKeywordNode*>(iface->alloc(sizeof(EkKeywordNode)));
    if (!n) return nullptr;
    memset(n, 0, sizeof *n);
    n->next = iface->keywordList;
    iface->keywordList = n;
    e = &n->entry;
  }
  e->id = id;
  e->groupCount = count;
  e->groups = groups;
  e->matcher = classify;
  e->colourLine = colourLine;
  e->lineState = lineState;
  e->release = rel;
  e->iface = iface;
  for (uint32_t g = 0; g < count; ++g) buildGroup(groups[g]);
  return e;
}

// Slot 0 is left out. A callback stops the walk by a result whose low byte is not zero.
static void enumKeywords(EkInterface* iface, EkEnumFn cb, uintptr_t word) {
  for (int i = 1; i < 4; ++i)
    if (iface->keywordSlots[i].id && (cb(&iface->keywordSlots[i], word) & 0xFF)) return;
  for (EkKeywordNode* n = iface->keywordList; n; n = n->next)
    if (n->entry.id && (cb(&n->entry, word) & 0xFF)) return;
}

namespace {
struct KwLine {
  KwLine* next;
  uint8_t length;
  char text[65];
};
}  // namespace

// Reads a keyword file: header lines name groups, the lines after a header are its words. Lines
// longer than 64 characters are refused (left out); the groups answer null when memory fails.
static uint8_t loadKeywords(EkInterface* iface, EkKeywordReaderFn reader, uintptr_t word, uint16_t nameCount,
                            const char* const* names, const uint8_t* classes, uint8_t caseSensitive, uint16_t* outCount,
                            EkKeywordGroup** outGroups) {
  *outCount = 0;
  *outGroups = nullptr;
  uint8_t* buf = static_cast<uint8_t*>(iface->alloc(4096));
  if (!buf) return EK_KEYWORDS_NO_MEMORY;
  bool cut = false;
  KwLine *head = nullptr, **tail = &head;
  bool failed = false;
  char cur[65];
  uint32_t len = 0;
  bool inLine = false, tooLong = false;
  // Ends the current line and adds it to the list. Blank lines, and the second byte of a CR LF
  // pair, find inLine false and add nothing.
  auto finish = [&]() {
    if (tooLong) cut = true;
    if (inLine && !tooLong && len > 0) {
      KwLine* l = static_cast<KwLine*>(iface->alloc(sizeof(KwLine)));
      if (!l) {
        failed = true;
      } else {
        l->next = nullptr;
        l->length = uint8_t(len);
        memcpy(l->text, cur, len);
        l->text[len] = 0;
        *tail = l;
        tail = &l->next;
      }
    }
    inLine = tooLong = false;
    len = 0;
  };
  for (;;) {
    int32_t got = reader(buf, word, buf, 4096);
    if (got <= 0) break;
    for (int32_t i = 0; i < got && i < 4096; ++i) {
      uint8_t b = buf[i];
      if (b == 13 || b == 10) {
        finish();
        continue;
      }
      if (!inLine) {
        // Leading tabs and blanks are skipped; trailing ones stay part of the line and count when
        // it is compared with a name.
        if (b == 9 || b == 32) continue;
        inLine = true;
      }
      if (len < 64)
        cur[len++] = char(b);
      else
        tooLong = true;
    }
  }
  // The last line may lack a line end, so it is closed here.
  finish();
  iface->free(buf);
  // Group headers and their words.
  uint32_t groups = 0;
  for (KwLine* l = head; l; l = l->next)
    for (uint32_t k = 0; k < nameCount; ++k)
      if (strcmp(l->text, names[k]) == 0) ++groups;
  EkKeywordGroup* gs = nullptr;
  if (!failed && groups) {
    gs = static_cast<EkKeywordGroup*>(iface->alloc(groups * sizeof(EkKeywordGroup)));
    if (!gs) failed = true;
  }
  uint32_t gi = 0;
  for (KwLine* l = head; l && !failed && gs;) {
    int32_t hdr = -1;
    for (uint32_t k = 0; k < nameCount; ++k)
      if (strcmp(l->text, names[k]) == 0) hdr = int32_t(k);
    // Words before the first header belong to no group and are passed over.
    if (hdr < 0) {
      l = l->next;
      continue;
    }
    uint32_t words = 0, textSize = 0;
    KwLine* w = l->next;
    for (; w; w = w->next) {
      bool isHdr = false;
      for (uint32_t k = 0; k < nameCount; ++k)
        if (strcmp(w->text, names[k]) == 0) isHdr = true;
      if (isHdr) break;
      ++words;
      textSize += w->length + 1u;
    }
    EkKeywordGroup& g = gs[gi];
    // One word more than needed is allocated. It lies beyond count, so buildGroup never moves it,
    // and it keeps the start of the text block for freeKeywords after the other words have been
    // reordered.
    g.words = static_cast<EkKeywordWord*>(iface->alloc((words + 1) * sizeof(EkKeywordWord)));
    uint8_t* texts = static_cast<uint8_t*>(iface->alloc(textSize ? textSize : 1));
    if (!g.words || !texts) {
      if (g.words) iface->free(g.words);
      if (texts) iface->free(texts);
      failed = true;
      break;
    }
    g.count = uint16_t(words);
    g.shortest = g.longest = 0;
    g.caseSensitive = caseSensitive;
    g.colour = classes[hdr];
    uint8_t* tp = texts;
    uint32_t j = 0;
    for (KwLine* x = l->next; x != w; x = x->next, ++j) {
      memcpy(tp, x->text, x->length + 1u);
      g.words[j] = EkKeywordWord{-1, 0, tp};
      tp += x->length + 1u;
    }
    memset(&g.words[words], 0, sizeof(EkKeywordWord));
    g.words[words].word = texts;
    ++gi;
    l = w;
  }
  while (head) {
    KwLine* n = head->next;
    iface->free(head);
    head = n;
  }
  if (failed) {
    // Only the first gi groups are complete; the one that failed has already given back its own
    // blocks.
    if (gs) {
      for (uint32_t i = 0; i < gi; ++i) {
        iface->free(const_cast<uint8_t*>(gs[i].words[gs[i].count].word));
        iface->free(gs[i].words);
      }
      iface->free(gs);
    }
    return EK_KEYWORDS_NO_MEMORY;
  }
  *outCount = uint16_t(gi);
  *outGroups = gs;
  return cut ? EK_KEYWORDS_LONG_LINE : 0;
}

// The text block is found through the extra word behind the last one, so the groups must come from
// loadKeywords with their counts unchanged.
static void freeKeywords(EkInterface* iface, EkKeywordGroup* groups, uint16_t count) {
  if (!groups) return;
  for (uint32_t i = 0; i < count; ++i) {
    iface->free(const_cast<uint8_t*>(groups[i].words[groups[i].count].word));
    iface->free(groups[i].words);
  }
  iface->free(groups);
}

uint8_t getLineEntry(EkView* v, uint32_t n, EkLineRequest* r);

}  // namespace ek

using namespace ek;

extern "C" EKAPI EkInterface* ek_init(uint32_t version, EkAllocFn alloc, EkFreeFn free, EkMoveFn moveBytes,
                                      EkCharFn foldChar, EkCharFn upperChar, EkCharFn isLowerChar, EkCharFn isWordChar,
                                      EkCharFn isBlankChar, uint8_t singleByte) {
  static const uint32_t accepted[] = {EK_VERSION};
  bool ok = false;
  // Only the upper 16 bits of the version must agree; the lower half may differ.
  for (uint32_t a : accepted)
    if ((a >> 16) == (version >> 16)) ok = true;
  // Only the single-byte character mode is built; a host passes a non-zero singleByte.
  if (!ok || !singleByte || !alloc) return nullptr;
  EkInterface* i = static_cast<EkInterface*>(alloc(sizeof(EkInterface)));
  if (!i) return nullptr;
  memset(i, 0, sizeof *i);
  i->version = EK_VERSION;
  i->create = create;
  i->execute = ek::execute;
  i->destroy = destroy;
  i->beginPaint = [](EkView* v, EkLineRequest* r, uint8_t m) { beginPaintEntry(v, r, m); };
  i->getLine = getLineEntry;
  i->defineKeywords = defineKeywords;
  i->hasKeywords = hasKeywords;
  i->newKeywordId = newKeywordId;
  i->enumKeywords = enumKeywords;
  i->loadKeywords = loadKeywords;
  i->freeKeywords = freeKeywords;
  i->alloc = alloc;
  i->free = free;
  i->moveBytes = moveBytes;
  i->foldChar = foldChar;
  i->upperChar = upperChar;
  i->isLowerChar = isLowerChar;
  i->isWordChar = isWordChar;
  i->isBlankChar = isBlankChar;
  i->singleByte = singleByte;
  // Ids below 4 belong to the fixed slots, so new ones are handed out from 4.
  i->nextKeywordId = 4;
  // Folding is asked of the host once per byte value, so that later folding is a table lookup.
  for (uint32_t b = 0; b < 256; ++b) i->foldTable[b] = uint8_t(foldChar(b));
  return i;
}
