// The registry file: one UTF-8 text file holding every hive.
//
//   VandrelRegistry 1
//   # comment lines start with '#'
//   key "HKEY_CURRENT_USER\Software\Tolvo" time 133475000000000000 class "REG_SZ"
//   value "LANGUAGE" dword 0x00000009
//   value "" sz "C:\Program Files"
//   value "Bits" binary 00FF7F
//   value "List" multi_sz "one" "two"
//   value "Odd" hex(0x80000008) 41004200
//   end 5 1C291CA3
//
// Keys come parent first; the value lines after a key line belong to it. Text inside quotes
// is Windows-1252 shown as UTF-8; control bytes, '"', '%', the five bytes that 1252 leaves
// undefined (and '\' inside a key name) are written %HH, so every byte survives. `sz` and
// `expand_sz` hold the text without its final zero; `multi_sz` lists the strings of a
// well-formed list (each ends with a zero, plus one zero after the last). Data that does not
// have the canonical form of its type is written as hex(type) with its bytes. The end line
// gives the number of key and value lines and the CRC-32 of every byte before it, so a file
// that was cut short or damaged is recognised.
#include "win32/string.h"
#include "win32/textconv.h"
#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "regstore.h"
#include "vrplat/lebytes.h"

namespace vrreg {

// The position is the hive's index: Tree names roots[i] from it, WriteTree starts the paths with
// it and ReadTree looks the first path part up in it. The order must stay in step with the roots
// array.
const char* const kHiveNames[kHiveCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                            "HKEY_USERS"};

namespace {

const char kHeader[] = "VandrelRegistry";
const int kVersion = 1;

// Code points of Windows-1252 bytes and back come from the platform's code-page tables.
// The C1 code points, which stand for the bytes that 1252 leaves undefined, are written
// escaped.
unsigned CodePointOf(unsigned char b) {
  // A result of 0 tells AppendEscaped to write the byte as %HH, and Unescape to refuse it when it
  // stands unescaped.
  unsigned cp = vrplat::AnsiCharToUnicode(b);
  return (cp >= 0x80 && cp < 0xA0) ? 0 : cp;
}

// The 1252 byte of a code point, or -1 when the code page has none.
int ByteOfCodePoint(uint32_t cp) {
  // The cast below keeps 16 bits, so a larger code point would turn into an unrelated character if
  // it were let through.
  if (cp > 0xFFFF || (cp >= 0x80 && cp < 0xA0)) return -1;
  return vrplat::UnicodeToAnsiChar((char16_t)cp);
}

// The reflected CRC-32, one table lookup per byte. The table is built on the first call. WriteTree
// and ReadTree both use this function, so a change here makes existing files fail their checksum.
uint32_t Crc32(const char* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ (unsigned char)data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

const char kHexDigits[] = "0123456789ABCDEF";

// Writes each byte as %HH, as plain ASCII or as two or three bytes of UTF-8. "50%" becomes 50%25,
// and the euro sign, U+20AC, becomes E2 82 AC.
void AppendEscaped(std::string& out, const char* text, size_t size, bool escapeBackslash) {
  for (size_t i = 0; i < size; ++i) {
    unsigned char b = (unsigned char)text[i];
    unsigned cp = CodePointOf(b);
    // Quoted ends a text at the first '"' and Unescape takes every '%' for an escape, so neither
    // may appear as itself. Escaped control bytes also keep a line break in the data from
    // splitting the record.
    if (b < 0x20 || b == 0x7F || b == '"' || b == '%' || (escapeBackslash && b == '\\') || cp == 0) {
      out += '%';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
    } else if (cp < 0x80) {
      out += (char)cp;
    } else if (cp < 0x800) {
      out += (char)(0xC0 | (cp >> 6));
      out += (char)(0x80 | (cp & 0x3F));
    } else {
      out += (char)(0xE0 | (cp >> 12));
      out += (char)(0x80 | ((cp >> 6) & 0x3F));
      out += (char)(0x80 | (cp & 0x3F));
    }
  }
}

void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  // A backslash stays as it is here; it is a separator only in key paths, which WriteKey escapes
  // by itself.
  AppendEscaped(out, text.data(), text.size(), false);
  out += '"';
}

void AppendHex(std::string& out, const std::string& data) {
  for (unsigned char b : data) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  }
}

void AppendDataHex(std::string& out, const char* keyword, const std::string& data) {
  out += keyword;
  // Empty data leaves the keyword alone, without a blank: OptionalHex refuses a blank that no
  // digits follow.
  if (!data.empty()) {
    out += ' ';
    AppendHex(out, data);
  }
}

// Needs at least four bytes; the caller checks for exactly four.
uint32_t Be32(const std::string& d) {
  return (uint32_t)(unsigned char)d[3] | (uint32_t)(unsigned char)d[2] << 8 | (uint32_t)(unsigned char)d[1] << 16 |
         (uint32_t)(unsigned char)d[0] << 24;
}

void AppendNumber(std::string& out, const char* keyword, uint32_t n) {
  char buf[32];
  snprintf(buf, sizeof buf, "%s 0x%08X", keyword, (unsigned)n);
  out += buf;
}

// The strings of a well-formed multi-string, or false when the data is not one.
bool SplitMultiString(const std::string& data, std::vector<std::string>& parts) {
  // Takes the list's final zero off, then the zero of the last string, and splits the rest at the
  // zeros between. "one\0two\0\0" becomes "one\0two" and gives two parts. A lone zero is an empty
  // list, and two zeros are a list with one empty string.
  parts.clear();
  if (data.empty() || data.back() != '\0') return false;
  std::string body = data.substr(0, data.size() - 1);
  if (body.empty()) return true;
  // The last string lacks its own zero, so a multi_sz line could not give back the same bytes.
  if (body.back() != '\0') return false;
  body.pop_back();
  size_t start = 0;
  for (;;) {
    size_t zero = body.find('\0', start);
    if (zero == std::string::npos) {
      parts.push_back(body.substr(start));
      return true;
    }
    parts.push_back(body.substr(start, zero - start));
    start = zero + 1;
  }
}

// A case that returns has written the canonical form. One that breaks found data of the wrong
// shape and goes on to the hex form below, which keeps type and bytes: a REG_DWORD of three bytes
// is written as hex(0x00000004) and its six digits.
void AppendValueData(std::string& out, const Value& v) {
  const std::string& d = v.data;
  switch (v.type) {
    case 1:  // REG_SZ
    case 2:  // REG_EXPAND_SZ
      if (!d.empty() && d.back() == '\0') {
        out += v.type == 1 ? "sz \"" : "expand_sz \"";
        // One final zero is left out and ReadValueData puts it back. Zeros before it stay in the
        // text as %00.
        AppendEscaped(out, d.data(), d.size() - 1, false);
        out += '"';
        return;
      }
      break;
    case 3:  // REG_BINARY
      AppendDataHex(out, "binary", d);
      return;
    case 4:  // REG_DWORD
      if (d.size() == 4) {
        AppendNumber(out, "dword", vrplat::le::Get32(d.data()));
        return;
      }
      break;
    case 5:  // REG_DWORD_BIG_ENDIAN
      if (d.size() == 4) {
        AppendNumber(out, "dword_be", Be32(d));
        return;
      }
      break;
    case 7: {  // REG_MULTI_SZ
      std::vector<std::string> parts;
      if (SplitMultiString(d, parts)) {
        out += "multi_sz";
        for (const std::string& p : parts) {
          out += ' ';
          AppendQuoted(out, p);
        }
        return;
      }
      break;
    }
    case 0:  // REG_NONE
      AppendDataHex(out, "none", d);
      return;
    default: break;
  }
  char keyword[24];
  snprintf(keyword, sizeof keyword, "hex(0x%08X)", (unsigned)v.type);
  AppendDataHex(out, keyword, d);
}

// Writes the key, its values and then its subkeys, so each parent stands before its children, as
// ReadTree demands. `path` is already escaped. `records` counts key and value lines together
// across the whole recursion.
void WriteKey(std::string& out, const Key& key, const std::string& path, size_t& records) {
  bool isRoot = key.hive >= 0;
  // A hive root without values or class gets no line; Tree creates the roots anyway, so its
  // subkeys can still be read back.
  if (!isRoot || !key.values.empty() || !key.keyClass.empty()) {
    out += "key \"";
    out += path;
    out += "\" time ";
    out += std::to_string(key.lastWrite);
    if (!key.keyClass.empty()) {
      out += " class ";
      AppendQuoted(out, key.keyClass);
    }
    out += '\n';
    ++records;
    for (const Value& v : key.values) {
      out += "value ";
      AppendQuoted(out, v.name);
      out += ' ';
      AppendValueData(out, v);
      out += '\n';
      ++records;
    }
  }
  for (const auto& [fold, sub] : key.subkeys) {
    std::string subPath = path;
    subPath += '\\';
    // Only the new name is escaped. Escaping the whole path again would turn each '%' in it into
    // %25 and its separators into %5C.
    AppendEscaped(subPath, sub->name.data(), sub->name.size(), true);
    WriteKey(out, *sub, subPath, records);
  }
}

// ---- reading ----

struct LineReader {
  const char* p;
  const char* end;
  std::string* error;

  bool Fail(const char* what) {
    // The first message wins, so the most exact reason survives when callers further out fail as
    // well. The false result lets it stand in a return or at the end of an || chain.
    if (error->empty()) *error = what;
    return false;
  }
  bool AtEnd() const { return p == end; }
  // Moves `p` only on a full match, so keywords can be tried one after the other without stepping
  // back.
  bool Take(const char* word) {
    size_t n = strlen(word);
    if ((size_t)(end - p) < n || memcmp(p, word, n) != 0) return false;
    p += n;
    return true;
  }
  bool Space() { return Take(" ") || Fail("a blank is missing"); }

  // The raw (still escaped) text between quotes.
  bool Quoted(std::string& raw) {
    if (!Take("\"")) return Fail("a quoted text is expected");
    const char* q = p;
    while (q < end && *q != '"') ++q;
    if (q == end) return Fail("a quoted text is not closed");
    // Left escaped because ReadTree has to split key paths first: in A%5CB the backslash belongs
    // to the name and must not look like a separator.
    raw.assign(p, q);
    p = q + 1;
    return true;
  }

  // The reverse of AppendEscaped: %HH gives the byte itself, ASCII is copied, and longer UTF-8
  // sequences go back to their one byte. It is stricter than a plain decoder, so what it accepts
  // unescaped is what the writer would leave unescaped, save for a backslash.
  bool Unescape(const std::string& raw, std::string& out) {
    out.clear();
    const unsigned char* s = (const unsigned char*)raw.data();
    const unsigned char* e = s + raw.size();
    while (s < e) {
      unsigned c = *s;
      if (c == '%') {
        // At least three characters must remain, the '%' and two digits; "%4" at the end of a text
        // fails here instead of reading past it.
        int hi = e - s > 2 ? HexValue(s[1]) : -1, lo = e - s > 2 ? HexValue(s[2]) : -1;
        if (hi < 0 || lo < 0) return Fail("a % escape is not followed by two hex digits");
        out += (char)(hi << 4 | lo);
        s += 3;
        continue;
      }
      if (c < 0x20 || c == 0x7F) return Fail("a control character stands unescaped in a text");
      if (c < 0x80) {
        out += (char)c;
        ++s;
        continue;
      }
      uint32_t cp;
      int more;
      if ((c & 0xE0) == 0xC0)
        cp = c & 0x1F, more = 1;
      else if ((c & 0xF0) == 0xE0)
        cp = c & 0x0F, more = 2;
      else if ((c & 0xF8) == 0xF0)
        cp = c & 0x07, more = 3;
      else
        return Fail("a text is not valid UTF-8");
      // The lead byte and its `more` followers must all lie inside the text before they are read.
      if (e - s <= more) return Fail("a text is not valid UTF-8");
      for (int i = 1; i <= more; ++i) {
        if ((s[i] & 0xC0) != 0x80) return Fail("a text is not valid UTF-8");
        cp = cp << 6 | (s[i] & 0x3F);
      }
      s += more + 1;
      int b = ByteOfCodePoint(cp);
      // Below 0x80 means either no byte at all (-1) or an ASCII character written in too many
      // bytes: C1 81 decodes to 0x41, 'A', and is refused.
      if (b < 0x80 || CodePointOf((unsigned char)b) == 0)
        return Fail("a text holds a character outside the Windows-1252 code page");
      out += (char)b;
    }
    return true;
  }

  static int HexValue(unsigned c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

  // Stops at a blank or at the end of the line, and may return no bytes at all; OptionalHex turns
  // that into an error.
  bool HexBytes(std::string& out) {
    out.clear();
    while (p < end && *p != ' ') {
      if (end - p < 2) return Fail("hex data has an odd number of digits");
      int hi = HexValue((unsigned char)p[0]), lo = HexValue((unsigned char)p[1]);
      if (hi < 0 || lo < 0) return Fail("hex data holds a character that is not a hex digit");
      out += (char)(hi << 4 | lo);
      p += 2;
    }
    return true;
  }

  // Optional hex data after a keyword: nothing, or a blank and the digits.
  bool OptionalHex(std::string& out) {
    out.clear();
    if (AtEnd()) return true;
    return Space() && HexBytes(out) && (out.empty() ? Fail("hex data is missing") : true);
  }

  // Takes one to eight digits in either case, although AppendNumber writes eight. The limit keeps
  // the shift from pushing bits out of `n`.
  bool Number32(uint32_t& n) {
    if (!Take("0x")) return Fail("a number must be written 0xHHHHHHHH");
    n = 0;
    int digits = 0;
    while (p < end && HexValue((unsigned char)*p) >= 0) {
      if (++digits > 8) return Fail("a number has more than 8 hex digits");
      n = n << 4 | (uint32_t)HexValue((unsigned char)*p++);
    }
    return digits > 0 || Fail("a number has no digits");
  }

  bool Decimal64(uint64_t& n) {
    n = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      uint64_t next = n * 10 + (uint64_t)(*p++ - '0');
      // Finds the overflow by dividing back: 18446744073709551616 wraps to 0, and 0 / 10 is not
      // the 1844674407370955161 read so far.
      if (next / 10 != n) return Fail("a number is too large");
      n = next;
      ++digits;
    }
    return digits > 0 || Fail("a number is expected");
  }
};

// Lowest byte first, whatever the machine's byte order: 9 gives 09 00 00 00.
std::string Le32Bytes(uint32_t n) {
  std::string d(4, '\0');
  for (int i = 0; i < 4; ++i) d[i] = (char)(n >> (8 * i));
  return d;
}

// The reverse of AppendValueData. Keywords that must have an operand are matched with their blank,
// so "dword " can't match dword_be. Those whose data may be empty are matched without it and leave
// the blank to OptionalHex or to the loop.
bool ReadValueData(LineReader& r, Value& v) {
  std::string raw, text;
  bool expand = r.Take("expand_sz ");
  if (expand || r.Take("sz ")) {
    v.type = expand ? 2 : 1;
    if (!r.Quoted(raw) || !r.Unescape(raw, text)) return false;
    v.data = text;
    v.data += '\0';
    return true;
  }
  uint32_t n;
  if (r.Take("dword_be ")) {
    if (!r.Number32(n)) return false;
    v.type = 5;
    v.data.assign(4, '\0');
    // Highest byte first, as Be32 reads it: 1 gives 00 00 00 01.
    for (int i = 0; i < 4; ++i) v.data[3 - i] = (char)(n >> (8 * i));
    return true;
  }
  if (r.Take("dword ")) {
    if (!r.Number32(n)) return false;
    v.type = 4;
    v.data = Le32Bytes(n);
    return true;
  }
  if (r.Take("binary")) {
    v.type = 3;
    return r.OptionalHex(v.data);
  }
  if (r.Take("none")) {
    v.type = 0;
    return r.OptionalHex(v.data);
  }
  if (r.Take("multi_sz")) {
    v.type = 7;
    v.data.clear();
    // Each string gets its zero and the list one more after the loop: "one" "two" becomes
    // "one\0two\0\0". With no strings a single zero remains, which SplitMultiString reads as the
    // empty list.
    while (!r.AtEnd()) {
      if (!r.Space() || !r.Quoted(raw) || !r.Unescape(raw, text)) return false;
      v.data += text;
      v.data += '\0';
    }
    v.data += '\0';
    return true;
  }
  if (r.Take("hex(")) {
    if (!r.Number32(n) || !(r.Take(")") || r.Fail("hex( is not closed"))) return false;
    // Any type number is accepted, the known ones too, since the writer uses this form for known
    // types whose data has the wrong shape.
    v.type = n;
    return r.OptionalHex(v.data);
  }
  return r.Fail("the value's type is not known");
}

}  // namespace

// The form in which names are compared and subkeys are indexed. It is changed in place and keeps
// its length, which FindValue relies on.
std::string FoldName(const std::string& name) {
  std::string f = name;
  if (!f.empty()) CharUpperBuffA(f.data(), (DWORD)f.size());
  return f;
}

// A search through the values in order, ignoring case. Comparing the sizes first saves folding
// names that can't match. Null when there is none.
Value* Key::FindValue(const std::string& name) {
  std::string fold = FoldName(name);
  for (Value& v : values)
    if (v.name.size() == name.size() && FoldName(v.name) == fold) return &v;
  return nullptr;
}

// Finds a key only if it was stored under FoldName of its name, so whatever adds to `subkeys` must
// use the same form. The map keeps ownership; the result is a plain pointer.
Key* Key::FindSubkey(const std::string& name) const {
  auto it = subkeys.find(FoldName(name));
  return it == subkeys.end() ? nullptr : it->second.get();
}

Tree::Tree() {
  for (int i = 0; i < kHiveCount; ++i) {
    roots[i] = std::make_shared<Key>();
    roots[i]->name = kHiveNames[i];
    // An index of 0 or more is what WriteKey takes as the mark of a root.
    roots[i]->hive = i;
  }
}

std::string WriteTree(const Tree& tree) {
  std::string out;
  out += kHeader;
  out += ' ';
  out += std::to_string(kVersion);
  out += "\n# Written by the registry calls; the end line holds the record count and a CRC-32.\n";
  size_t records = 0;
  for (int i = 0; i < kHiveCount; ++i) WriteKey(out, *tree.roots[i], kHiveNames[i], records);
  char endLine[64];
  // The checksum is taken before the end line is added, so it covers everything up to the line
  // break in front of "end", header and comments included.
  snprintf(endLine, sizeof endLine, "end %zu %08X\n", records, (unsigned)Crc32(out.data(), out.size()));
  out += endLine;
  return out;
}

// Checks the end line and the checksum over the whole text first, then reads the records from the
// top. `tree` is emptied at the start and filled on the way, so after a false result it may hold a
// part of the file and should not be used.
bool ReadTree(const std::string& text, Tree& tree, std::string& error) {
  error.clear();
  tree = Tree();
  auto failAt = [&](size_t line, const std::string& what) {
    // `what` may be `error` itself; the new text is put together in full before it is assigned, so
    // the old message is still there to be read.
    error = "line " + std::to_string(line) + ": " + what;
    return false;
  };

  // The end line comes first: without it the file was cut short.
  if (text.empty() || text.back() != '\n') return failAt(0, "the file does not end with its end line (cut short?)");
  // Looks for the line break before the last one. A text of one character has none, and size() - 2
  // would wrap around.
  size_t endStart = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
  endStart = endStart == std::string::npos ? 0 : endStart + 1;
  size_t lineCount = 1;
  for (size_t i = 0; i < endStart; ++i) lineCount += text[i] == '\n';
  uint64_t expectedRecords = 0;
  {
    LineReader r{text.data() + endStart, text.data() + text.size() - 1, &error};
    uint32_t crc = 0;
    if (!r.Take("end ")) return failAt(lineCount, "the file does not end with its end line (cut short?)");
    if (!r.Decimal64(expectedRecords) || !r.Space()) return failAt(lineCount, "bad end line");
    int digits = 0;
    // Exactly eight digits are required; a shorter or longer number is a bad end line, not a
    // different checksum.
    while (!r.AtEnd() && LineReader::HexValue((unsigned char)*r.p) >= 0 && digits < 8) {
      crc = crc << 4 | (uint32_t)LineReader::HexValue((unsigned char)*r.p++);
      ++digits;
    }
    if (digits != 8 || !r.AtEnd()) return failAt(lineCount, "bad end line");
    if (Crc32(text.data(), endStart) != crc)
      return failAt(lineCount, "the checksum does not match the contents (the file was changed or damaged)");
  }

  uint64_t records = 0;
  Key* current = nullptr;
  // Roots exist before any line is read, so a root listed twice can't be noticed by finding it in
  // the tree. This set catches it.
  std::unordered_set<const Key*> listed;
  size_t lineNo = 0;
  size_t pos = 0;
  while (pos < endStart) {
    // Always finds one: the text before the end line is either empty or closes with a line break.
    size_t nl = text.find('\n', pos);
    ++lineNo;
    LineReader r{text.data() + pos, text.data() + nl, &error};
    pos = nl + 1;
    if (lineNo == 1) {
      uint64_t version = 0;
      if (!r.Take(kHeader) || !r.Take(" ") || !r.Decimal64(version) || !r.AtEnd())
        return failAt(lineNo, "this is not a registry file (no header line)");
      if (version != (uint64_t)kVersion)
        return failAt(lineNo, "format version " + std::to_string(version) + " is not known");
      continue;
    }
    // Blank lines and comments don't count as records, but the checksum covers them, so even an
    // edited comment makes the file fail.
    if (r.AtEnd() || *r.p == '#') continue;
    if (r.Take("key ")) {
      std::string raw;
      if (!r.Quoted(raw)) return failAt(lineNo, error);
      // Split the path at its separators before unescaping its names.
      std::vector<std::string> parts;
      size_t s = 0;
      for (;;) {
        size_t b = raw.find('\\', s);
        parts.push_back(raw.substr(s, b == std::string::npos ? std::string::npos : b - s));
        if (b == std::string::npos) break;
        s = b + 1;
      }
      int hive = -1;
      // Compared byte for byte and still escaped, unlike the names below it, which are looked up
      // without regard to case.
      for (int i = 0; i < kHiveCount; ++i)
        if (parts[0] == kHiveNames[i]) hive = i;
      if (hive < 0) return failAt(lineNo, "the key's hive is not known");
      Key* key = tree.roots[hive].get();
      // Walks down from the root. Every part but the last must already exist; the last must be new
      // and is created. A path that is only a hive name skips the loop and means the root itself.
      for (size_t i = 1; i < parts.size(); ++i) {
        std::string name;
        if (!r.Unescape(parts[i], name)) return failAt(lineNo, error);
        if (name.empty()) return failAt(lineNo, "a key name is empty");
        Key* sub = key->FindSubkey(name);
        if (i + 1 < parts.size()) {
          if (!sub) return failAt(lineNo, "the key comes before its parent");
          key = sub;
          continue;
        }
        if (sub) return failAt(lineNo, "the key is listed twice");
        auto made = std::make_shared<Key>();
        made->name = name;
        // The parent's map owns the key, while this link back is a plain pointer and owns nothing.
        made->parent = key;
        key->subkeys[FoldName(name)] = made;
        key = made.get();
      }
      if (!listed.insert(key).second) return failAt(lineNo, "the key is listed twice");
      // Time and class may each be left out, but must come in this order; otherwise the AtEnd
      // check below refuses the line.
      if (r.Take(" time ") && !r.Decimal64(key->lastWrite)) return failAt(lineNo, error);
      if (r.Take(" class ")) {
        if (!r.Quoted(raw) || !r.Unescape(raw, key->keyClass)) return failAt(lineNo, error);
      }
      if (!r.AtEnd()) return failAt(lineNo, "unexpected text after the key");
      // The value lines that follow go to this key until the next key line.
      current = key;
      ++records;
      continue;
    }
    if (r.Take("value ")) {
      if (!current) return failAt(lineNo, "a value comes before any key");
      std::string raw;
      Value v;
      if (!r.Quoted(raw) || !r.Unescape(raw, v.name) || !r.Space() || !ReadValueData(r, v))
        return failAt(lineNo, error);
      if (!r.AtEnd()) return failAt(lineNo, "unexpected text after the value");
      // FindValue ignores case, so "Bits" and "BITS" in one key count as the same value.
      if (current->FindValue(v.name)) return failAt(lineNo, "the value is listed twice");
      current->values.push_back(std::move(v));
      ++records;
      continue;
    }
    return failAt(lineNo, "the line is neither a key nor a value");
  }
  // Reached when the end line is the only line, even if its checksum is right.
  if (lineNo == 0) return failAt(1, "this is not a registry file (no header line)");
  // Compares with the count that WriteKey kept, one for each key line and each value line.
  if (records != expectedRecords)
    return failAt(lineCount, "the end line counts " + std::to_string(expectedRecords) + " records but the file holds " +
                                 std::to_string(records));
  return true;
}

}  // namespace vrreg
