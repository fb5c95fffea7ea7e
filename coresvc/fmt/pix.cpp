// Input masks: the picture compiler into a tree of nodes and list cells taken in order from
// one scratch area, the matcher that checks a typed text and builds the corrected text, the
// built-in pictures, and the number picture rebuilt from the user's separators.
#include "coresvc/pix.h"

#include <string.h>
#include <windows.h>

#include <string>

#include "coresvc/fastmem.h"

namespace {

// Checks typed text against a picture in two passes. Compiler turns the picture string into nodes
// and cells linked by offsets inside one allocated block, and Matcher then walks that tree
// recursively, counting the characters used while it builds the corrected text. pixMatchPicture
// runs both passes and frees the block; pixCheckPicture runs just the first. pixInit rewrites the
// shared number picture and points _numberpix at it, and pixMsg calls it again when settings
// change.
#define PIX_BUILTIN(name, text) const char k##name[] = text;
#include "pixbuiltin.inc"
#undef PIX_BUILTIN

// The number picture for the user's separators (room for the standard picture with every
// separator written after a ';').
char g_numberPicture[2 * sizeof k_numberpix];

// value holds the character for kLiteral and kPlaceholder and the repeat count for kCounted.
// kSequence and kAlternatives use list; kCounted, kOptional and kOpen use child.
enum : BYTE {
  kLiteral = 0,
  kPlaceholder = 1,
  kCounted = 2,
  kSequence = 3,
  kOptional = 4,
  kAlternatives = 5,
  kOpen = 6
};

#pragma pack(push, 1)
// Packed because Take hands out offsets without rounding: after one node the next record starts at
// offset 13.
struct Node {  // 13 bytes
  BYTE kind;
  LONG list;   // offset of the first list cell, or -1
  LONG child;  // offset of the child node, or -1
  DWORD value;
};
struct Cell {  // 8 bytes
  LONG value;  // offset of a node
  LONG next;   // offset of the next cell, or -1
};
#pragma pack(pop)
static_assert(sizeof(Node) == 13 && sizeof(Cell) == 8, "picture tree layout");

// A failure that ends compiling at once.
enum class Stop { None, Syntax, Full };

struct Compiler {
  hZqeLd driver;
  const char* s;
  size_t pos = 0;
  BYTE* area;
  LONG used = 0;
  Stop stop = Stop::None;

  Node* At(LONG offset) { return reinterpret_cast<Node*>(area + offset); }
  Cell* CellAt(LONG offset) { return reinterpret_cast<Cell*>(area + offset); }
  // Hands out the next bytes of the area and never takes any back. A request that would pass the
  // end sets Full and leaves used as it was, so callers need only test for a negative offset.
  LONG Take(LONG size) {
    if (used + size > PIX_SCRATCH_SIZE) {
      stop = Stop::Full;
      return -1;
    }
    LONG offset = used;
    used += size;
    return offset;
  }
  LONG NewNode(BYTE kind, DWORD value = 0) {
    LONG offset = Take(sizeof(Node));
    if (offset < 0) return -1;
    Node* n = At(offset);
    n->kind = kind;
    n->list = n->child = -1;
    n->value = value;
    return offset;
  }
  // Appends a node to a list that ends at *last.
  bool Append(LONG node, LONG* first, LONG* last) {
    LONG cell = Take(sizeof(Cell));
    if (cell < 0) return false;
    CellAt(cell)->value = node;
    CellAt(cell)->next = -1;
    if (*last < 0)
      *first = cell;
    else
      CellAt(*last)->next = cell;
    *last = cell;
    return true;
  }
  char Peek() const { return s[pos]; }
  bool Failed() const { return stop != Stop::None; }

  // A sequence, then further sequences after ','; a single one stands for itself unless
  // the group asks for an alternatives node.
  LONG Alternatives(bool alwaysNode) {
    LONG first = Sequence();
    if (Failed()) return -1;
    if (Peek() != ',' && !alwaysNode) return first;
    LONG node = NewNode(kAlternatives);
    if (node < 0) return -1;
    LONG head = -1, last = -1;
    if (!Append(first, &head, &last)) return -1;
    while (Peek() == ',') {
      ++pos;
      LONG next = Sequence();
      if (Failed() || !Append(next, &head, &last)) return -1;
    }
    At(node)->list = head;
    return node;
  }

  // An empty sequence is legal: its list stays -1 and it matches without using a character. An
  // empty picture and the second choice in "{a,}" both compile this way.
  LONG Sequence() {
    LONG node = NewNode(kSequence);
    if (node < 0) return -1;
    LONG head = -1, last = -1;
    while (Peek() && Peek() != ']' && Peek() != ',' && Peek() != '}') {
      LONG item = Item();
      if (Failed() || !Append(item, &head, &last)) return -1;
    }
    At(node)->list = head;
    return node;
  }

  // Reads one element and leaves pos just after it; groups and repeats recurse. Running out of
  // picture here means that a '*' had nothing after it.
  LONG Item() {
    char c = Peek();
    if (!c) {
      stop = Stop::Syntax;
      return -1;
    }
    ++pos;
    switch (c) {
      case '*': {
        if (Peek() && ZqeLdIsDigit(driver, BYTE(Peek()))) {
          DWORD count = 0;
          while (Peek() >= '0' && Peek() <= '9') {
            // Stops growing the count at six digits, so it cannot overflow: 99999 may still become
            // 999999, while later digits are read and dropped.
            if (count < 100000) count = count * 10 + DWORD(Peek() - '0');
            ++pos;
          }
          LONG node = NewNode(kCounted, count);
          if (node < 0) return -1;
          LONG child = Item();
          if (Failed()) return -1;
          At(node)->child = child;
          return node;
        }
        LONG node = NewNode(kOpen);
        if (node < 0) return -1;
        LONG child = Item();
        if (Failed()) return -1;
        At(node)->child = child;
        return node;
      }
      case '[': {
        LONG node = NewNode(kOptional);
        if (node < 0) return -1;
        LONG content = Alternatives(false);
        if (Failed()) return -1;
        if (Peek() != ']') {
          stop = Stop::Syntax;
          return -1;
        }
        ++pos;
        At(node)->child = content;
        return node;
      }
      case '{': {
        // Even a single choice in braces gets its own node, since the matcher treats kAlternatives
        // differently from a plain sequence once the text has ended.
        LONG node = Alternatives(true);
        if (Failed()) return -1;
        if (Peek() != '}') {
          stop = Stop::Syntax;
          return -1;
        }
        ++pos;
        return node;
      }
      case '#':
      case '?':
      case '&':
      case '~':
      case '@':
      case '!': return NewNode(kPlaceholder, BYTE(c));
      case ';':
        if (!Peek()) {
          stop = Stop::Syntax;
          return -1;
        }
        return NewNode(kLiteral, BYTE(s[pos++]));
      default: return NewNode(kLiteral, BYTE(c));
    }
  }

  // The whole picture: compiling ends at its end or at a ']' or '}' that closes nothing.
  LONG Picture() { return Alternatives(false); }
};

// Match answers the number of text characters used, -1 for a mismatch or a full output, or -2 when
// the text ended while more was expected, which happens just when complete is false. With picture
// "##-##" and text "12", the incomplete mode writes "12-" and answers -2, while the complete mode
// fails with -1 at the '-'.
struct Matcher {
  hZqeLd driver;
  BYTE* area;
  const std::string& text;
  bool complete;

  const Node* At(LONG offset) const { return reinterpret_cast<const Node*>(area + offset); }
  const Cell* CellAt(LONG offset) const { return reinterpret_cast<const Cell*>(area + offset); }

  BYTE Upper(BYTE c) const { return ZqeLdCharUpper(driver, c); }

  // Appends to an output that holds at most PIX_TEXT_LIMIT characters.
  static bool Put(std::string& out, const std::string& more) {
    if (out.size() + more.size() > PIX_TEXT_LIMIT) return false;
    out += more;
    return true;
  }

  int Match(LONG offset, size_t pos, std::string& out) const {
    const Node* n = At(offset);
    bool ended = pos >= text.size();
    switch (n->kind) {
      case kLiteral: {
        char literal = char(n->value);
        if (ended) {
          if (complete) return -1;
          return Put(out, std::string(1, literal)) ? 0 : -1;
        }
        BYTE t = BYTE(text[pos]);
        // A space or character 15 in the text also stands for the literal, so "12 34" becomes
        // "12-34" under "##-##".
        if (Upper(t) == Upper(BYTE(literal)) || t == ' ' || t == 15) return Put(out, std::string(1, literal)) ? 1 : -1;
        return -1;
      }
      case kPlaceholder: {
        if (ended) return complete ? -1 : -2;
        BYTE t = BYTE(text[pos]);
        if (t == 15) return -1;
        char kind = char(n->value);
        bool letter = kind == '?' || kind == '&' || kind == '~';
        if (kind == '#' && !ZqeLdIsDigit(driver, t)) return -1;
        if (letter && !ZqeLdIsAlpha(driver, t)) return -1;
        BYTE c = t;
        if (kind == '&' || kind == '!')
          c = Upper(t);
        else if (kind == '~')
          c = ZqeLdCharLower(driver, t);
        if (!c) return -1;
        return Put(out, std::string(1, char(c))) ? 1 : -1;
      }
      case kSequence: {
        int total = 0;
        // Writes straight into out, so a failure halfway leaves partial text behind. Optional and
        // kAlternatives guard against that with a scratch string.
        for (LONG cell = n->list; cell >= 0; cell = CellAt(cell)->next) {
          int r = Match(CellAt(cell)->value, pos + size_t(total), out);
          if (r < 0) return r;
          total += r;
        }
        return total;
      }
      case kCounted: {
        int total = 0;
        for (DWORD k = 0; k < n->value; ++k) {
          int r = Match(n->child, pos + size_t(total), out);
          if (r < 0) return r;
          total += r;
        }
        return total;
      }
      case kOptional: return Optional(n->child, pos, out);
      case kAlternatives: {
        if (ended && !complete) return -2;
        for (LONG cell = n->list; cell >= 0; cell = CellAt(cell)->next) {
          std::string scratch;
          int r = Match(CellAt(cell)->value, pos, scratch);
          // The first alternative that is not a mismatch wins and later ones are not tried, so
          // order matters: "{a,ab}" on "ab" takes "a" and leaves the 'b' over. A -2 wins too,
          // which keeps the partial text.
          if (r == -1) continue;
          if (!Put(out, scratch)) return -1;
          return r;
        }
        return -1;
      }
      case kOpen: {
        int total = 0;
        for (;;) {
          int r = Optional(n->child, pos + size_t(total), out);
          if (r < 0) return r;
          // An answer of 0 means the child did not match or used nothing; stopping here also keeps
          // a child that matches empty text from looping forever.
          if (r == 0) return total;
          total += r;
        }
      }
    }
    return -1;
  }

  // A mismatch counts as the optional part being absent: 0 characters used and the scratch text
  // dropped. A match is not taken back later, so "[#]#" on a complete "5" gives the digit to the
  // optional part and the required '#' then fails.
  int Optional(LONG content, size_t pos, std::string& out) const {
    if (pos >= text.size()) return complete ? 0 : -2;
    if (text[pos] == 15) return 0;
    std::string scratch;
    int r = Match(content, pos, scratch);
    if (r == -1) return 0;
    if (!Put(out, scratch)) return -1;
    return r;
  }
};

// Compiles into a fresh scratch area; answers the root, or -1 with *stop telling why.
LONG Compile(hZqeLd driver, const char* picture, BYTE* area, Stop* stop) {
  Compiler c{driver, picture ? picture : "", 0, area};
  LONG root = c.Picture();
  *stop = c.stop;
  return c.Failed() ? -1 : root;
}

// Works in place and keeps the byte length. If the driver call fails, the text stays unconverted.
void Convert(hZqeLd driver, std::string& text, bool toDriver) {
  if (text.empty()) return;
  std::string out(text.size(), '\0');
  auto rc = toDriver ? ZqeAnsiToNative(driver, &out[0], text.c_str(), DWORD(text.size()), nullptr)
                     : ZqeNativeToAnsi(driver, &out[0], text.c_str(), DWORD(text.size()), nullptr);
  if (rc == ZQE_OK) text = out;
}

}  // namespace

SRVAPI const char* _numberpix = k_numberpix;
SRVAPI const char* _intpix = k_intpix;
SRVAPI const char* _unsignedpix = k_unsignedpix;
SRVAPI const char* _dBaseIntPix = k_dBaseIntPix;
SRVAPI const char* _typepix = k_typepix;
SRVAPI const char* _arangepix = k_arangepix;

SRVAPI void pixInit(void) {
  char point[8] = ".", thousand[8] = ",";
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, point, sizeof point) <= 0 || !point[0]) strcpy(point, ".");
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, sizeof thousand) <= 0 || !thousand[0])
    strcpy(thousand, ",");
  if (point[0] == '.' && thousand[0] == ',') {
    strcpy(g_numberPicture, k_numberpix);
  } else {
    // The picture with s standing for the thousands separator (each ";,") and d for the
    // decimal point (each "."), both written after a ';' so that they stay literal.
    std::string placeholder;
    // With ',' as decimal point and '.' as thousands separator, the fragment "#;,#.#" first
    // becomes "#;s#;d#" and then "#;.#;,#". Without the ';' the new ',' would split the picture
    // into alternatives.
    for (const char* p = k_numberpix; *p; ++p) {
      if (p[0] == ';' && p[1] == ',') {
        placeholder += ";s";
        ++p;
      } else if (p[0] == '.') {
        placeholder += ";d";
      } else {
        placeholder += *p;
      }
    }
    // Going backwards, each test sees characters not yet replaced. Going forwards, a separator
    // that is itself ';' would make the character after it look escaped.
    for (size_t i = placeholder.size(); i-- > 0;) {
      if (i > 0 && placeholder[i - 1] == ';' && placeholder[i] == 's')
        placeholder[i] = thousand[0];
      else if (i > 0 && placeholder[i - 1] == ';' && placeholder[i] == 'd')
        placeholder[i] = point[0];
    }
    strncpy(g_numberPicture, placeholder.c_str(), sizeof g_numberPicture - 1);
    g_numberPicture[sizeof g_numberPicture - 1] = 0;
  }
  _numberpix = g_numberPicture;
}

SRVAPI void pixMsg(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_WININICHANGE) return;
  if (!lParam || strcmp(reinterpret_cast<const char*>(lParam), "[intl]") == 0) pixInit();
}

SRVAPI int pixCheckPicture(hZqeLd driver, const char* picture) {
  if (!driver) return PIX_NO_DRIVER;
  BYTE* area = static_cast<BYTE*>(fastmalloc(PIX_SCRATCH_SIZE));
  if (!area) return PIX_NO_MEMORY;
  Stop stop = Stop::None;
  Compile(driver, picture, area, &stop);
  fastfree(area);
  if (stop == Stop::Full) return PIX_NO_MEMORY;
  return stop == Stop::Syntax ? PIX_SYNTAX_ERROR : 0;
}

// A non-null output needs room for PIX_TEXT_LIMIT characters and a terminator. It is emptied
// early, so PIX_NO_FIT leaves an empty string there.
SRVAPI int pixMatchPicture(hZqeLd driver, const char* picture, char* output, const char* text, DWORD flags,
                           BOOL complete) {
  if (!driver) return PIX_NO_DRIVER;
  BYTE* area = static_cast<BYTE*>(fastmalloc(PIX_SCRATCH_SIZE));
  if (!area) return PIX_NO_MEMORY;
  if (output) output[0] = 0;
  std::string work = text ? text : "";
  if (work.size() > PIX_TEXT_LIMIT) {
    fastfree(area);
    return PIX_NO_FIT;  // longer than any text a field takes
  }
  // Conversion needs a pair of flag bits, 1 with 8 or 2 with 4. Bit 1 sets the direction, and the
  // result is converted back the other way; the picture is compiled as given.
  bool converted = ((flags & 1) && (flags & 8)) || ((flags & 2) && (flags & 4));
  bool toDriver = (flags & 1) != 0;
  if (converted) Convert(driver, work, toDriver);
  Stop stop = Stop::None;
  LONG root = Compile(driver, picture, area, &stop);
  int r = -1;
  std::string out;
  if (root >= 0) {
    Matcher m{driver, area, work, complete != FALSE};
    r = m.Match(root, 0, out);
  }
  fastfree(area);
  if (stop == Stop::Full) return PIX_NO_MEMORY;
  // A picture with a syntax error also ends as PIX_NO_FIT; pixCheckPicture is the call that
  // reports it separately.
  if (root < 0 || r == -1) return PIX_NO_FIT;
  if (converted) Convert(driver, out, !toDriver);
  if (output) {
    memcpy(output, out.c_str(), out.size() + 1);
  }
  // Characters left over mean no fit: "#" on "12" uses 1 of 2. A -2 passes both tests and ends as
  // PIX_BEGINNING, with the text built so far in output.
  if (r >= 0 && size_t(r) == work.size()) return PIX_FITS;
  if (r > 0) return PIX_NO_FIT;
  return complete ? PIX_INCOMPLETE : PIX_BEGINNING;
}
