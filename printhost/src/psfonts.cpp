// The PostScript names of job fonts, the font downloader's bookkeeping, printer-font-binary
// files and the Type 1 format's numbers and encryption.
#include "printhost/psfonts.h"

#include <cctype>
#include <cstring>

#include "vrplat/lebytes.h"

namespace printhost {

namespace {

// The characters a PostScript name may hold: printable, not white space, not a delimiter.
bool NameCharacter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && !std::strchr("()<>[]{}/%", c);
}

std::string NameOf(const std::string& text) {
  std::string out;
  for (char c : text)
    if (NameCharacter(c)) out += c;
  return out;
}

}  // namespace

std::string PostScriptFontName(const PsFont& font, uint32_t options) {
  std::string name;
  if (font.kind == 3) {
    name = NameOf(font.driverName);
  } else if (font.kind == 2 || font.kind == 4 || font.kind == 5) {
    name = NameOf(font.face);
    switch (font.weight) {
      case 100: name += "-Thin"; break;
      case 200: name += "-ExtraLight"; break;
      case 300: name += "-Light"; break;
      case 400: if (font.italic) name += "-NormalItalic"; break;
      case 500: name += "-Medium"; break;
      case 600: name += "-SemiBold"; break;
      case 700: name += "-Bold"; break;
      case 800: name += "-ExtraBold"; break;
      case 900: name += "-Black"; break;
      default: break;
    }
    if (font.italic && font.weight != 400) name += "Italic";
    if (font.kind != 4 || (options & kPsOutlinesAsBitmaps)) name += "-" + std::to_string(font.size);
  }
  if (name.size() > 63) name.resize(63);
  return name;
}

uint32_t PostScriptFontKey(const std::string& name, uint8_t kind) {
  uint32_t h = 0;
  for (char c : name) h = h * 33 + uint32_t(std::tolower(static_cast<unsigned char>(c))) + 8u * kind;
  return h;
}

bool FontDownloader::Sent(const PsFont& font, uint8_t code) const {
  if (code == 32 || font.kind == 3) return true;
  auto it = fonts_.find(PostScriptFontKey(PostScriptFontName(font, options), font.kind));
  return it != fonts_.end() && ((it->second.flags & 1) || it->second.sent.test(code));
}

int FontDownloader::Prepare(const PsFont& font, const std::string& text) {
  // A resident font is the printer's own.
  if (font.kind == 3) return 1;
  const std::string name = PostScriptFontName(font, options);
  const uint32_t key = PostScriptFontKey(name, font.kind);
  auto it = fonts_.find(key);
  if (it != fonts_.end() && (it->second.flags & 1)) return 1;
  const bool type1 = font.kind == 4 && !(options & kPsOutlinesAsBitmaps);
  const bool type3 = font.kind == 2 || font.kind == 5 || (font.kind == 4 && (options & kPsOutlinesAsBitmaps));
  // The characters to send: the text's not sent yet, without spaces; without a text the range.
  std::vector<uint8_t> codes;
  std::bitset<256> wanted;
  if (!text.empty()) {
    for (char c : text) {
      uint8_t code = static_cast<uint8_t>(c);
      if (code == 32 || wanted.test(code) || (it != fonts_.end() && it->second.sent.test(code))) continue;
      wanted.set(code);
      codes.push_back(code);
    }
    if (codes.empty()) return 1;
  } else {
    int first = font.first, last = font.last;
    if (first == 0 && last == 0) last = 255;
    if (first > last) std::swap(first, last);
    for (int c = first; c <= last; ++c) codes.push_back(uint8_t(c));
  }
  if (!type1 && !type3) return it == fonts_.end() ? 1 : 0;
  if (!send || !send(font, name, codes, it == fonts_.end(), type1)) return 0;
  Entry& entry = fonts_[key];
  entry.flags |= text.empty() ? 1 : 2;
  for (uint8_t c : codes) entry.sent.set(c);
  return 1;
}

bool SendPrinterFontBinary(const std::vector<uint8_t>& file, const std::function<bool(const std::string&)>& write) {
  struct Segment {
    uint8_t type;
    size_t at, length;
  };
  std::vector<Segment> segments;
  size_t at = 0;
  for (;;) {
    if (file.size() - at < 2 || file[at] != 0x80) return false;
    uint8_t type = file[at + 1];
    if (type == 3) break;
    if ((type != 1 && type != 2) || file.size() - at < 6) return false;
    size_t length = vrplat::le::Get32(&file[at + 2]);
    if (length > file.size() - at - 6) return false;
    segments.push_back({type, at + 6, length});
    at += 6 + length;
  }
  static const char kHex[] = "0123456789ABCDEF";
  for (const Segment& s : segments) {
    if (s.type == 1) {
      for (size_t from = 0; from < s.length; from += 512)
        if (!write(std::string(reinterpret_cast<const char*>(&file[s.at + from]), std::min<size_t>(512, s.length - from))))
          return false;
    } else {
      for (size_t from = 0; from < s.length; from += 256) {
        size_t n = std::min<size_t>(256, s.length - from);
        std::string line;
        for (size_t i = 0; i < n; ++i) line += kHex[file[s.at + from + i] >> 4], line += kHex[file[s.at + from + i] & 15];
        if (n == 256) line += '\n';
        if (!write(line)) return false;
      }
    }
    if (!write("\n")) return false;
  }
  return true;
}

void AppendCharstringNumber(std::string& out, int32_t v) {
  if (v >= -107 && v <= 107) {
    out += char(v + 139);
  } else if (v >= 108 && v <= 1131) {
    out += char(((v - 108) >> 8) + 247), out += char((v - 108) & 0xFF);
  } else if (v >= -1131 && v <= -108) {
    out += char(((-v - 108) >> 8) + 251), out += char((-v - 108) & 0xFF);
  } else {
    uint32_t u = uint32_t(v);
    out += char(255), out += char(u >> 24), out += char(u >> 16), out += char(u >> 8), out += char(u);
  }
}

void Type1Encrypt(std::string& bytes, uint16_t& r) {
  for (char& ch : bytes) {
    uint8_t c = uint8_t(static_cast<uint8_t>(ch) ^ (r >> 8));
    r = uint16_t((c + r) * 52845u + 22719u);
    ch = char(c);
  }
}

}  // namespace printhost
