// Fuzz target: command streams and search patterns driven through an editor instance. The input
// up to the first 0xFF byte is the loaded text; the rest is read as records: a command number
// and its operand bytes, with the host's buffers, readers, writers and search handles put in
// place of pointer operands, and NUL-terminated patterns and replacements taken from the input.
// Every line is painted after each stream; at the end the text is saved and the instance freed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editcore/editcore.h"

namespace {

uint32_t fold(uint32_t c) {
  c &= 0xFF;
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
uint32_t upper(uint32_t c) {
  c &= 0xFF;
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}
uint32_t isLower(uint32_t c) { return (c & 0xFF) >= 'a' && (c & 0xFF) <= 'z'; }
uint32_t isWord(uint32_t c) {
  c &= 0xFF;
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
uint32_t isBlank(uint32_t c) { return (c & 0xFF) == ' ' || (c & 0xFF) == 9; }
// A request for zero bytes still asks for one, because malloc(0) may return null and that would
// look like an allocation failure. Memory from here is released with plain free, the function
// handed to ek_init beside it.
void* hostAlloc(uint32_t n) { return malloc(n ? n : 1); }
void hostMove(void* d, const void* s, uint32_t n) { memmove(d, s, n); }

// Cursor over the input that never runs past its end: byte() yields 0 once the bytes are used up,
// so a record cut short gets zero operands. Loops must therefore test more() to stop.
struct Input {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  bool more() const { return at < n; }
  uint8_t byte() { return at < n ? p[at++] : 0; }
  std::string text(size_t max) {
    std::string s;
    while (at < n && p[at] != 0 && s.size() < max) s += char(p[at++]);
    // Steps over whichever byte ended the string, the NUL or, at the size limit, an ordinary one:
    // text(40) on 50 non-zero bytes keeps 40 and drops the 41st.
    if (at < n) ++at;
    return s;
  }
};

// Source for the core's read callback. The cookie is the address of this object, so it must stay
// in place until the stream has run. At the end of data the callback returns 0.
struct Bytes {
  std::string data;
  size_t at = 0;
  static int16_t read(uintptr_t w, uint8_t* buf, uint16_t size) {
    Bytes* b = reinterpret_cast<Bytes*>(w);
    size_t k = b->data.size() - b->at;
    if (k > size) k = size;
    if (k > 97) k = 97;  // small chunks: line ends fall across them
    memcpy(buf, b->data.data() + b->at, k);
    b->at += k;
    return int16_t(k);
  }
};
// Reports every byte as written, so a save runs through to its end without keeping the text.
int16_t discard(uintptr_t, const uint8_t*, uint16_t n) { return int16_t(n); }
void clientUndo(uintptr_t, uint32_t) {}
void rangeMoved(void*, uintptr_t, void*) {}

// Builds a command stream byte by byte, with no padding and in the host's byte order.
struct Stream {
  std::vector<uint8_t> b;
  void u8(uint8_t v) { b.push_back(v); }
  void u16(uint16_t v) { b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2); }
  void u32(uint32_t v) { b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  template <class T>
  void ptr(T p) {
    // Copies the pointer's own value, not what it points at, so the target has to outlive the
    // execute call that reads the stream.
    b.insert(b.end(), reinterpret_cast<uint8_t*>(&p), reinterpret_cast<uint8_t*>(&p) + sizeof p);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EkInterface* iface = ek_init(EK_VERSION, hostAlloc, free, hostMove, fold, upper, isLower, isWord, isBlank, 1);
  if (!iface) return 0;
  const uint32_t height = 6;
  // One zeroed block holds the view and, straight after it, one EkRepaint for each of the 6 screen
  // lines. The vector must outlive the instance that uses the view.
  std::vector<uint8_t> viewMem(sizeof(EkView) + height * sizeof(EkRepaint), 0);
  EkView* v = reinterpret_cast<EkView*>(viewMem.data());
  v->height = height;
  v->width = 20;
  v->paintTop = 1;
  // The input's length varies this argument between 1046 and 2069: for 1500 bytes, 1500 & 0x3FF is
  // 476, giving 1522.
  if (!iface->create(iface, v, uint16_t(1046 + (size & 0x3FF)))) {
    free(iface);
    return 0;
  }
  Input in{data, size};
  Bytes text;
  while (in.more() && data[in.at] != 0xFF) text.data += char(data[in.at++]);
  // Consumes the 0xFF separator; with no separator the input is at its end and this does nothing.
  in.byte();
  {
    Stream s;
    s.u8(4);
    s.u8(0);
    s.ptr(&Bytes::read);
    s.ptr(&text);
    s.u8(1);
    s.u8(0);
    iface->execute(v, s.b.data());
  }
  // Shared by commands 9, 10, 51, 62 and 111's neighbours in any stream, so a handle made in one
  // stream can be used in a later one. It may still be null when its address is passed.
  void* handle = nullptr;
  uint8_t out[64];
  uint8_t lineBuf[1100];
  uint8_t lock[14];
  EkOffset offset{0, 0, 1, 0};
  uint16_t tabs[6] = {2, 4, 5, 12, 0, 0};
  std::vector<std::string> strings;
  // Streams hold c_str() pointers into these strings, and a reallocation could move short strings
  // stored inside their objects. A stream has at most 6 records of at most 2 strings, so 12
  // entries, well inside 64.
  strings.reserve(64);
#pragma pack(push, 1)
  struct Marked {
    uint16_t count;
    EkPos e[3];
  } marked{3, {{1, 1}, {3, 2}, {0, 5}}};
#pragma pack(pop)
  // Keeps a second command 86 from being written for the same block until a command 87 has been
  // written. It lives outside the loop because the block can stay added from one stream to the
  // next.
  bool markedAdded = false;
  int streams = 0;
  while (in.more() && streams < 64) {
    Stream s;
    int records = 1 + in.byte() % 6;
    for (int r = 0; r < records && in.more(); ++r) {
      // Gives 0 to 118, exactly the index range of plainLength below.
      uint8_t n = in.byte() % 119;
      s.u8(n);
      s.u8(0);
      switch (n) {
        case 4:
        case 32:
        // Takes back the two header bytes just written, so the record leaves nothing in the
        // stream.
        case 107: s.b.resize(s.b.size() - 2); break;  // not driven: they need the host's own objects
        case 5:
        case 7:
          s.ptr(&discard);
          s.ptr(uintptr_t(0));
          s.u8(in.byte());
          break;
        case 6: {
          strings.push_back(in.text(300));
          s.ptr(&Bytes::read);
          // The reader's state lives beside the strings until the stream has run.
          static thread_local Bytes inserted;
          // Holds its own copy of the text, read from position 0.
          inserted = Bytes{strings.back(), 0};
          s.ptr(&inserted);
          break;
        }
        case 9:
        case 111: {
          uint16_t flags = uint16_t(in.byte()) | 0x01;
          strings.push_back(in.text(40));
          if (n == 9) {
            s.u16(flags);
            s.ptr(strings.back().c_str());
            s.ptr(&handle);
            s.ptr(out);
          } else {
            strings.push_back(in.text(60));
            s.u16(flags);
            // Operand order is the reverse of input order: the string read second, up to 60 bytes,
            // goes first.
            s.ptr(strings.back().c_str());
            s.ptr(strings[strings.size() - 2].c_str());
            s.ptr(out);
            s.ptr(out + 8);
          }
          break;
        }
        case 10:
          s.ptr(&handle);
          s.ptr(out);
          break;
        case 51:
          strings.push_back(in.text(40));
          s.ptr(&handle);
          s.ptr(strings.back().c_str());
          break;
        case 62: s.ptr(&handle); break;
        case 12:
        case 47:
        case 52:
        case 63:
        case 74:
        case 75:
        case 82:
        case 102:
        case 109: s.ptr(out); break;
        case 15:
        case 103:
        case 110:
          s.u32(in.byte());
          s.ptr(out);
          break;
        case 45:
          s.ptr(&offset);
          s.u32(in.byte() * 7u);
          s.u16(in.byte() % 3);
          break;
        case 46:
          s.ptr(&offset);
          s.ptr(out);
          s.u16(in.byte() % 64);
          s.ptr(out + 48);
          break;
        case 53:
        case 100:
          strings.push_back(in.text(40));
          s.ptr(strings.back().c_str());
          break;
        case 67: s.ptr(lock); break;
        case 72:
          s.u32(in.byte());
          s.u32(in.byte() % 16);
          s.ptr(out);
          break;
        case 73:
          s.u32(in.byte());
          s.u32(in.byte() % 16);
          s.ptr(out);
          break;
        case 76:
          tabs[1] = uint16_t(in.byte() % 16);
          s.ptr(tabs);
          break;
        case 84:
          s.ptr(out);
          s.ptr(out + 8);
          break;
        case 86:
          if (markedAdded) {
            s.b.resize(s.b.size() - 2);
            break;
          }
          markedAdded = true;
          s.u32(77);
          s.u8(in.byte() & 1);
          s.u8(in.byte() & 1);
          s.u16(6);
          s.ptr(&marked);
          s.ptr(&rangeMoved);
          s.ptr(uintptr_t(0));
          break;
        case 87:
          s.ptr(&marked);
          markedAdded = false;
          break;
        case 95:
          s.u32(in.byte() % 12);
          s.ptr(out);
          break;
        case 99:
          s.ptr(&clientUndo);
          s.ptr(uintptr_t(0));
          break;
        case 101:
          s.u16(in.byte());
          s.u32(in.byte());
          // At most 255 * 4 = 1020, which stays below the 1100 bytes of lineBuf.
          s.u16(uint16_t(in.byte() * 4));
          s.ptr(lineBuf);
          break;
        case 105:
          s.u8(in.byte());
          s.ptr(out);
          break;
        case 114:
          s.u8(in.byte());
          s.u16(in.byte());
          s.ptr(out);
          break;
        case 117:
          s.u8(in.byte());
          s.u8(in.byte());
          s.ptr(out);
          break;
        default: {
          // Commands with plain operands take them from the input as they come.
          size_t before = s.b.size() - 2;
          // Indexed by position, as num is not used, so commands.inc has to list the commands in
          // number order from 0. An entry whose two lengths differ becomes 0.
          static const uint8_t plainLength[119] = {
#define EK_COMMAND(num, len, wide, flags, name) uint8_t(len == wide ? len : 0),
#include "../editcore/src/commands.inc"
#undef EK_COMMAND
          };
          uint8_t len = plainLength[n];
          // A zero length means the operands are not plain, so the header is removed and no input
          // is spent on them.
          if (len == 0) {
            s.b.resize(before);
            break;
          }
          // The length counts the two header bytes already written: a length of 6 takes four bytes
          // from the input.
          for (uint8_t k = 2; k < len; ++k) s.u8(in.byte());
          break;
        }
      }
    }
    // Enough ends that every if-block and step count lands inside the stream.
    for (int k = 0; k < 600; ++k) {
      s.u8(33);
      s.u8(0);
    }
    iface->execute(v, s.b.data());
    ++streams;
    // Paint every screen line.
    EkRun runs[8];
    uint8_t shown[300];
    EkLineRequest req{};
    req.text = shown;
    req.textSize = sizeof shown;
    req.runs = runs;
    req.runCapacity = 8;
    iface->beginPaint(v, &req, 0);
    // Starts from the view's current topLine, since the stream may have scrolled.
    for (uint32_t k = 0; k < height; ++k) iface->getLine(v, v->topLine + k, &req);
    // Only now may the strings go, because the stream that pointed into them has run.
    strings.clear();
  }
  // Frees a search handle still held after the last stream, while the instance exists to execute
  // the command.
  if (handle) {
    Stream s;
    s.u8(62);
    s.u8(0);
    s.ptr(&handle);
    s.u8(33);
    s.u8(0);
    iface->execute(v, s.b.data());
  }
  {
    Stream s;
    s.u8(5);
    s.u8(0);
    s.ptr(&discard);
    s.ptr(uintptr_t(0));
    s.u8(1);
    s.u8(33);
    s.u8(0);
    iface->execute(v, s.b.data());
  }
  // Streams may have left this count above zero; destroy gets it as zero whatever they did.
  v->state->readOnlyCount = 0;
  iface->destroy(v->state);
  // The keyword nodes hang on the interface, not on the destroyed state, so they are freed
  // separately. Each node is unlinked before it is freed, and the interface goes last because the
  // loop reads its list head.
  while (iface->keywordList) {
    EkKeywordNode* n = iface->keywordList;
    iface->keywordList = n->next;
    free(n);
  }
  free(iface);
  return 0;
}
