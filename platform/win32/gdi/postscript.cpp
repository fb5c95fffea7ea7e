// PostScript printer contexts: the escapes that send PostScript into the page, and each page,
// the document's head with its procedure set, and its tail as PostScript text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>
#include "gdiobj.h"
#include "win32/gdisurface.h"

namespace vrgdi {
namespace {

// Bytes a page's escapes may send, beyond which the page refuses more.
constexpr size_t kMaxPostScriptPageBytes = size_t(256) << 20;

// The procedures the print server's pages call, as its PostScript writer writes them: path
// building and painting, colours (0 to 255 each, or a grey), dashes, caps, widths, transforms,
// the pattern fill of a tiled one-bit bitmap and the gradient fill of the current path.
const char kProcedureSet[] =
    "/vrdict 64 dict def vrdict begin\n"
    "/m {moveto} bind def /li {lineto} bind def /cv {curveto} bind def\n"
    "/np {newpath} bind def /cp {closepath} bind def\n"
    "/s {stroke} bind def /bzcl {newpath} bind def\n"
    "/f {eofill} bind def\n"
    "/c {255 div 3 1 roll 255 div 3 1 roll 255 div 3 1 roll setrgbcolor} bind def\n"
    "/g {setgray} bind def\n"
    "/gs {gsave} bind def /gr {grestore} bind def\n"
    "/sd {setdash} bind def /lc {setlinecap} bind def /w {setlinewidth} bind def\n"
    "/tr {translate} bind def /sc {scale} bind def\n"
    // [back fore] <bits> cellWidth cellHeight width height setpat: the bitmap (one bit a pixel,
    // rows of whole bytes, set bits the foreground) tiled in cells of the given size; a null
    // colour leaves its pixels as they are.
    "/vrrgb {aload pop 255 div 3 1 roll 255 div 3 1 roll 255 div 3 1 roll setrgbcolor} bind def\n"
    "/setpat {/vrph exch def /vrpw exch def /vrpch exch def /vrpcw exch def /vrpbits exch def /vrpcols exch def\n"
    " << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 vrpcw vrpch] /XStep vrpcw /YStep vrpch\n"
    "    /vrcols vrpcols /vrbits vrpbits /vrw vrpw /vrh vrph /vrcw vrpcw /vrch vrpch\n"
    "    /PaintProc {begin vrcols 0 get dup null ne {vrrgb 0 0 vrcw vrch rectfill} {pop} ifelse\n"
    "      vrcols 1 get dup null ne {vrrgb vrcw vrch scale vrw vrh true [vrw 0 0 vrh 0 0] vrbits imagemask}\n"
    "      {pop} ifelse end} >>\n"
    " matrix makepattern setpattern} bind def\n"
    "/unsetpat {0 setgray} bind def\n"
    // first-stop last-stop (grey 0 to 255, or red green blue 0 to 65535 by /cml) centreX
    // centreY kind angle steps [box] gf: the current path filled with the stops' blend, along
    // the angle (kind 0) or around the centre (kind 2), over the path's box.
    "/gf {/vrgbox exch def /vrgn exch def /vrga exch def /vrgk exch def /vrgy exch def /vrgx exch def\n"
    " cml 1 eq {3 array astore {65535 div} forall 3 array astore /vrg1 exch def\n"
    "   3 array astore {65535 div} forall 3 array astore /vrg0 exch def /vrgcs /DeviceRGB def}\n"
    "  {255 div 1 array astore /vrg1 exch def 255 div 1 array astore /vrg0 exch def /vrgcs /DeviceGray def} ifelse\n"
    " gsave clip pathbbox /vrgy1 exch def /vrgx1 exch def /vrgy0 exch def /vrgx0 exch def\n"
    " /vrgf << /FunctionType 2 /Domain [0 1] /C0 vrg0 /C1 vrg1 /N 1 >> def\n"
    " vrgk 2 eq {\n"
    "  /vrgcx vrgx0 vrgx1 vrgx0 sub vrgx mul add def /vrgcy vrgy0 vrgy1 vrgy0 sub vrgy mul add def\n"
    "  << /ShadingType 3 /ColorSpace vrgcs /Extend [true true] /Function vrgf\n"
    "     /Coords [vrgcx vrgcy 0 vrgcx vrgcy vrgx1 vrgx0 sub dup mul vrgy1 vrgy0 sub dup mul add sqrt 2 div] >> shfill}\n"
    " {/vrgmx vrgx0 vrgx1 add 2 div def /vrgmy vrgy0 vrgy1 add 2 div def\n"
    "  /vrgux vrga cos def /vrguy vrga sin def\n"
    "  /vrgh vrgux abs vrgx1 vrgx0 sub mul vrguy abs vrgy1 vrgy0 sub mul add 2 div def\n"
    "  << /ShadingType 2 /ColorSpace vrgcs /Extend [true true] /Function vrgf\n"
    "     /Coords [vrgmx vrgux vrgh mul sub vrgmy vrguy vrgh mul sub vrgmx vrgux vrgh mul add vrgmy vrguy vrgh mul add] >>\n"
    "  shfill} ifelse\n"
    " grestore newpath} bind def\n"
    "/cml 1 def\n"
    "end\n";

// A text made safe between a comment's parentheses: printable characters other than
// parentheses and backslashes, at most 200.
std::string PsCommentText(const char* text) {
  std::string out;
  for (const char* c = text; c != nullptr && *c != 0 && out.size() < 200; ++c) {
    unsigned char ch = static_cast<unsigned char>(*c);
    if (ch >= 32 && ch < 127 && ch != '(' && ch != ')' && ch != '\\') out += char(ch);
  }
  return out;
}

// The selected font's PostScript name: its face without characters a name may not hold, and
// its weight and slant, in at most 63 characters.
std::string PsFaceNameOf(DcObject* dc) {
  auto* font = FindAs<FontObject>(dc->font, OBJ_FONT);
  if (font == nullptr) font = FindAs<FontObject>(GetStockObject(SYSTEM_FONT), OBJ_FONT);
  std::string name;
  if (font != nullptr) {
    for (const char* c = font->log.lfFaceName; *c != 0 && c < font->log.lfFaceName + LF_FACESIZE; ++c) {
      unsigned char ch = static_cast<unsigned char>(*c);
      if (ch > 32 && ch < 127 && !std::strchr("()<>[]{}/%", ch)) name += char(ch);
    }
    bool bold = font->log.lfWeight >= FW_BOLD, italic = font->log.lfItalic != 0;
    if (bold || italic) name += std::string("-") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
  }
  if (name.empty()) name = "Courier";
  if (name.size() > 63) name.resize(63);
  return name;
}

// Bytes in ASCII85, in lines of at most 75 characters, ended by "~>".
void PsAscii85(const unsigned char* bytes, size_t n, std::string& out) {
  size_t column = 0;
  auto put = [&](char c) {
    out += c;
    if (++column == 75) out += '\n', column = 0;
  };
  for (size_t at = 0; at < n; at += 4) {
    size_t k = std::min<size_t>(4, n - at);
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | (i < k ? bytes[at + i] : 0);
    if (v == 0 && k == 4) {
      put('z');
      continue;
    }
    char group[5];
    for (int i = 4; i >= 0; --i) group[i] = char('!' + v % 85), v /= 85;
    for (size_t i = 0; i < k + 1; ++i) put(group[i]);
  }
  out += "~>\n";
}

}  // namespace

bool PostScriptEscape(DcObject* dc, int escape, int inSize, LPCSTR in, void* out, int& answer) {
  PrintJob* job = dc->print.get();
  if (job == nullptr || !job->geometry.postScript || job->information) return false;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (in == nullptr || inSize < int(sizeof(int))) {
        answer = -1;
        return true;
      }
      int asked;
      std::memcpy(&asked, in, sizeof asked);
      // The device downloads no faces of its own: DOWNLOADFACE is not served, so that fonts
      // are sent as the job's own.
      answer = (asked == QUERYESCSUPPORT || asked == PASSTHROUGH || asked == POSTSCRIPT_DATA || asked == EPSPRINTING ||
                asked == GETFACENAME || asked == DRAWPATTERNRECT)
                   ? 1
                   : 0;
      return true;
    }
    case PASSTHROUGH:
    case POSTSCRIPT_DATA: {
      // The count, then that many bytes, all within the input; nothing is taken otherwise.
      if (in == nullptr || inSize < 2 || !job->inDocument) {
        answer = -1;
        return true;
      }
      uint16_t count;
      std::memcpy(&count, in, 2);
      if (int(count) > inSize - 2) {
        answer = -1;
        return true;
      }
      std::string& to = job->inPage ? job->psPage : job->psPending;
      if (to.size() + count > kMaxPostScriptPageBytes) {
        answer = -1;
        return true;
      }
      to.append(in + 2, count);
      answer = count;
      return true;
    }
    case EPSPRINTING: {
      if (in == nullptr || inSize < 2) {
        answer = -1;
        return true;
      }
      uint16_t on;
      std::memcpy(&on, in, 2);
      job->epsPrinting = on != 0;
      answer = 1;
      return true;
    }
    case GETFACENAME: {
      if (out == nullptr) {
        answer = -1;
        return true;
      }
      std::string name = PsFaceNameOf(dc);
      char* text = static_cast<char*>(out);
      std::memset(text, 0, 64);
      std::memcpy(text, name.data(), name.size());
      answer = 1;
      return true;
    }
    default: return false;
  }
}

std::string PostScriptPage(const PrintJob& job, int number, const uint32_t* picture, const RECT& box, int divisor,
                           int scale) {
  const vrplat::gdi::PrinterGeometry& g = job.geometry;
  char line[256];
  std::string out;
  std::snprintf(line, sizeof line,
                "%%%%Page: %d %d\n%%%%BeginPageSetup\n/vrpagesave save def vrdict begin\n"
                "0 %.4f translate %.6f %.6f scale %d %d translate\n%%%%EndPageSetup\n",
                number, number, g.paperHeight * 72.0 / g.dpiY, 72.0 / g.dpiX, -72.0 / g.dpiY, g.offsetX, g.offsetY);
  out += line;
  const LONG bw = box.right - box.left, bh = box.bottom - box.top;
  const LONG w = bw * std::max(1, scale), h = bh * std::max(1, scale);
  if (picture != nullptr && w > 0 && h > 0) {
    // GDI's drawing: the picture of its box, its rows from the top, compressed and in ASCII85.
    std::snprintf(line, sizeof line,
                  "gsave %ld %ld translate %ld %ld scale\n"
                  "%ld %ld 8 [%ld 0 0 %ld 0 0] currentfile /ASCII85Decode filter /FlateDecode filter false 3 "
                  "colorimage\n",
                  long(box.left) * divisor, long(box.top) * divisor, long(bw) * divisor, long(bh) * divisor, long(w),
                  long(h), long(w), long(h));
    out += line;
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    unsigned char* to = rgb.data();
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
      uint32_t p = picture[i];
      *to++ = (unsigned char)(p >> 16), *to++ = (unsigned char)(p >> 8), *to++ = (unsigned char)p;
    }
    uLongf packed = compressBound(uLong(rgb.size()));
    std::vector<unsigned char> deflated(packed);
    if (compress2(deflated.data(), &packed, rgb.data(), uLong(rgb.size()), Z_BEST_SPEED) != Z_OK) packed = 0;
    PsAscii85(deflated.data(), size_t(packed), out);
    out += "grestore\n";
  }
  out += job.psPage;
  if (!job.psPage.empty() && job.psPage.back() != '\n') out += "\n";
  out += "end vrpagesave restore\nshowpage\n";
  return out;
}

}  // namespace vrgdi

namespace vrplat::gdi {

std::string PostScriptDocumentHead(const char* title, const PrinterGeometry& geometry) {
  char line[512];
  const double w = geometry.dpiX > 0 ? geometry.paperWidth * 72.0 / geometry.dpiX : 612;
  const double h = geometry.dpiY > 0 ? geometry.paperHeight * 72.0 / geometry.dpiY : 792;
  std::snprintf(line, sizeof line,
                "%%!PS-Adobe-3.0\n%%%%Title: (%s)\n%%%%BoundingBox: 0 0 %d %d\n%%%%LanguageLevel: 3\n"
                "%%%%Pages: (atend)\n%%%%EndComments\n%%%%BeginProlog\n",
                vrgdi::PsCommentText(title).c_str(), int(w + 0.5), int(h + 0.5));
  std::string head = std::string(line) + vrgdi::kProcedureSet + "%%EndProlog\n%%BeginSetup\n";
  std::snprintf(line, sizeof line, "<< /PageSize [%d %d] >> setpagedevice\n%%%%EndSetup\n", int(w + 0.5), int(h + 0.5));
  return head + line;
}

std::string PostScriptDocumentTail(int pages) {
  return "%%Trailer\n%%Pages: " + std::to_string(pages < 0 ? 0 : pages) + "\n%%EOF\n";
}

}  // namespace vrplat::gdi
