// Publishing a running report: its composed pages written as RTF (the body first into a private
// scratch file while the fonts and colours it uses are collected, then the head with their
// tables), as text converted from that RTF, or as XML; its bands written once as a JSP page
// (reportjsp.cpp). The file kinds of the publish dialog, the export document type they set, and
// the conversion of the report's RTF.
#include "layoutrt/reportpublish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/apputil.h"
#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fonts.h"
#include "coresvc/fsselect.h"
#include "deskproto/messages.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/rtfdoc.h"
#include "layoutrt/shapes.h"
#include "fasttext.h"
#include "formexport.h"
#include "picturefile.h"
#include "shapeops.h"
#include "containerpub.h"
#include "reportfiles.h"
#include "reportchart.h"
#include "reportcrosstab.h"
#include "reportshown.h"
#include "richtext/richtext.h"
#include "vrplat/hostpath.h"

namespace layoutrt {
namespace lrpublish {
constexpr int kPastEnd = 34054, kCancelled = 34050, kNoConverter = 36705, kFailed = 33026;
constexpr std::uint32_t kFileOutput = 0x10000, kMultiRecordPages = 0x20000, kHeaderPass = 0x40000,
                        kFooterPass = 0x80000;
constexpr std::uint32_t kMultiRecordClass = 38;
// Objects closer than this vertically stand in one row of a page.
constexpr std::int32_t kRowTolerance = 75;
// A gap below this before a row is the row's space before; a larger one empty paragraphs.
constexpr std::int32_t kInlineGap = 480;

// Appends one host file to another in blocks: 0 or 33026. Both files go through buffers of
// their own, large enough that a long document is copied in a few reads and writes.
int appendFile(const std::string& to, const std::string& from) {
  constexpr std::size_t kFileBuffer = std::size_t(1) << 18;
  std::vector<char> inBuffer(kFileBuffer), outBuffer(kFileBuffer);
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = in ? std::fopen(to.c_str(), "ab") : nullptr;
  if (in) std::setvbuf(in, inBuffer.data(), _IOFBF, inBuffer.size());
  if (out) std::setvbuf(out, outBuffer.data(), _IOFBF, outBuffer.size());
  int rc = in && out ? 0 : kFailed;
  char block[1024];
  for (std::size_t n; !rc && (n = std::fread(block, 1, sizeof block, in)) > 0;)
    if (std::fwrite(block, 1, n, out) != n) rc = kFailed;
  if (in && std::ferror(in)) rc = kFailed;
  if (out && std::fclose(out) != 0) rc = kFailed;
  if (in) std::fclose(in);
  return rc;
}

int put(BIOSTRUCT* s, const std::string& text) {
  return text.empty() ? 0 : bioWrite(s, text.data(), LONG(text.size()));
}
std::string num(long long v) { return std::to_string(v); }

// Both documents of the run carry the output's flags.
void setRunFlags(UIManager* page, UIManager* design, std::uint32_t bits, bool on) {
  for (UIManager* d : {page, design})
    if (d) {
      if (on)
        RMrunOf(d)->runFlags |= bits;
      else
        RMrunOf(d)->runFlags &= ~bits;
    }
}

// ---- The objects of a composed page -----------------------------------------------------------
// An object of a placed band where it stands on the page (twips from the paper's corner), and
// the band it was composed in.
using PageObject = ExportPlaced;
using PageRow = ExportPlacedRow;

bool isTextObject(const UIObject* o) { return o && o->cls && o->cls->key == kFMTypeText; }
// How the record containers of a page are taken: as objects that write themselves (a table
// frame's page copy its table, a grid's copy its rectangle and records), or through the objects
// they hold.
enum class Containers { Whole, Contents };
void collect(UIObject* parent, const RMplacedBand* placed, std::int32_t x, std::int32_t y, Containers containers,
             std::vector<PageObject>* out);
// An object at its place and, but for the objects that write what they hold themselves (a
// field's parts, label and editor, are the field's; a crosstab's cells its table's; the
// objects embedded in a Text object its text's; a record container's objects its own when it
// is taken whole), the objects it holds.
void collectObject(UIObject* c, const RMplacedBand* placed, std::int32_t left, std::int32_t top, Containers containers,
                   std::vector<PageObject>* out) {
  // A shape takes part as itself, only through what it holds, or not at all.
  const std::uint32_t takes = FOshapeExportKinds(c, kFOExportPages);
  if (!takes) return;
  const bool container = CPwritesOwnRtf(c);
  if ((!container || containers == Containers::Whole) && (takes & kFOExportSelf))
    out->push_back({c, placed, left, top, left + c->width, top + c->height});
  if (container && containers == Containers::Whole) return;
  if ((c->objectFlags & kUIOContainer) && !FFfield(c) && !RMisCrosstab(c) && !isTextObject(c))
    collect(c, placed, left, top, containers, out);
}
void collect(UIObject* parent, const RMplacedBand* placed, std::int32_t x, std::int32_t y, Containers containers,
             std::vector<PageObject>* out) {
  for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) {
    if (!(c->objectFlags & kUIOVisible) || (c->objectFlags & kUIODestroyed)) continue;
    collectObject(c, placed, x + c->left, y + c->top, containers, out);
  }
}
// What a placed band shows at (x, y): composed with its run, the copies of its page instance
// (where they grew, shrank or broke; a field's copy is the static text of its value) and the
// design's objects it draws as themselves; else the band's own objects.
void collectPlaced(const RMplacedBand& placed, std::int32_t x, std::int32_t y, Containers containers,
                   std::vector<PageObject>* out) {
  if (!placed.copies) {
    collect(placed.band, &placed, x, y, containers, out);
    return;
  }
  collect(placed.copies.get(), &placed, x, y, containers, out);
  for (const RMdrawnObject& d : placed.drawn)
    if ((d.object->objectFlags & kUIOVisible) && !(d.object->objectFlags & kUIODestroyed))
      collectObject(d.object, &placed, x + d.x, y + d.y, containers, out);
}

// Which placed bands a pass writes: the page header's, the page footer's, or the rest.
enum class Pass { Body, Header, Footer, All };
bool inPass(const ReportBand* b, Pass pass) {
  const bool pageBand = b->bandKind == kBandPage;
  switch (pass) {
    case Pass::Header: return pageBand && (b->bandFlags & kBandHeader);
    case Pass::Footer: return pageBand && !(b->bandFlags & kBandHeader);
    case Pass::Body: return !pageBand;
    case Pass::All: return true;
  }
  return false;
}

// The page's objects in rows from top to bottom: an object whose top lies inside a row by more
// than the tolerance joins it; each row's objects from left to right.
std::vector<PageRow> rowsOf(UIManager* page, const RMcomposedPage& composed, Pass pass, Containers containers) {
  const FormMgr* p = FMrecord(page);
  RMrunOf(page)->pageNumber = composed.number;
  std::vector<PageObject> objects;
  for (const RMplacedBand& placed : composed.bands) {
    if (placed.height <= 0 || !inPass(placed.band, pass)) continue;
    collectPlaced(placed, p->printable.left + placed.band->left, placed.top, containers, &objects);
  }
  std::stable_sort(objects.begin(), objects.end(),
                   [](const PageObject& a, const PageObject& b) { return a.top < b.top; });
  std::vector<PageRow> rows;
  for (const PageObject& o : objects) {
    if (rows.empty() || o.top >= rows.back().bottom - kRowTolerance)
      rows.push_back({o.top, o.bottom, {}});
    PageRow& row = rows.back();
    row.bottom = std::max(row.bottom, o.bottom);
    row.objects.push_back(o);
  }
  for (PageRow& r : rows)
    std::stable_sort(r.objects.begin(), r.objects.end(),
                     [](const PageObject& a, const PageObject& b) { return a.left < b.left; });
  return rows;
}

// What a field shows for the band it was composed in.
std::string fieldText(UIManager* page, FormField* field, const RMplacedBand& placed) {
  RMrunData* data = RMrunDataOf(page);
  RMshownRecord record(data ? data->data : nullptr, placed.values);
  RMshownSummaries summaries(placed.summaries);
  char text[256] = {};
  if (FFgetValueText(field, text)) return {};
  return text;
}

// A Text object's plain text (paragraphs ended by CR LF), or nothing without the Text library.
std::string textObjectText(UIObject* o) {
  const FMtextEditorHooks* hooks = FMtextEditorHooksOf();
  RichTextStore* store = hooks && hooks->storeOf ? hooks->storeOf(o) : nullptr;
  if (!store || !hooks->textLength || !hooks->memoToText) return {};
  const std::int32_t length = hooks->textLength(store);
  if (length <= 0) return {};
  std::string text(std::size_t(length) + 1, '\0');
  std::int32_t size = length + 1;
  if (hooks->memoToText(store, text.data(), &size)) return {};
  text.resize(std::strlen(text.c_str()));
  return text;
}
// The text's lines: its paragraphs, each without its line end.
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

// The page of the run at the index: 0, 34054 past the end of a report whose end is known
// (nothing logged then), or the composer's error.
int pageAt(UIManager* page, std::int32_t index, RMcomposedPage* out) {
  RMrunData* data = RMrunDataOf(page);
  if (!data || !data->composer) return kFailed;
  RMpageComposer& composer = *data->composer;
  if (composer.pageCount() && index >= composer.pageCount()) return kPastEnd;
  return composer.fetch(index, out);
}

// ---- RTF ----------------------------------------------------------------------------------------
// A text inside an RTF group: tabs and line feeds as their control words, the group and escape
// characters escaped, carriage returns left out; with `pageFields`, bytes 7 and 8 (a Text
// object's page number and page count) as their fields.
std::string rtfText(const std::string& text, bool pageFields = false) {
  std::string out;
  bool word = false;
  for (char c : text) {
    if (c == '\r') continue;
    if (pageFields && (c == 7 || c == 8)) {
      out += c == 7 ? "{\\field{\\*\\fldinst { PAGE  \\\\* MERGEFORMAT }}{\\fldrslt{1}}}"
                    : "{\\field{\\*\\fldinst { NUMPAGES  \\\\* MERGEFORMAT }}{\\fldrslt{1}}}";
      word = false;
      continue;
    }
    if (c == '\t' || c == '\n') {
      out += c == '\t' ? "\\tab" : "\\line";
      word = true;
      continue;
    }
    if (word) {
      out += ' ';
      word = false;
    }
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  if (word) out += ' ';
  return out;
}

// A text already in RTF form in a font, colour and the font's line height.
int rtfStyled(BIOSTRUCT* s, RtfDoc* doc, FontId font, std::uint32_t colour, const std::string& rtf) {
  int rc = put(s, "\\plain\\sl" + num(GetLineHeight(font)));
  if (!rc) rc = ApplyRtfStyleBegin(s, doc, nullptr, font, colour, 0);
  if (!rc) rc = put(s, "{" + rtf + "}");
  if (!rc) rc = EndApplyRtfStyle(s);
  if (!rc) rc = put(s, "\\sl0\\slmult0");
  return rc;
}
// A field's text in its font, colour and line height.
int rtfField(BIOSTRUCT* s, RtfDoc* doc, FormField* field, const std::string& text) {
  return rtfStyled(s, doc, FontId(field->font), field->fontColour, rtfText(text));
}
// The document's font and colour tables as the Text library's export looks them up.
RtfDocTables rtfTables(RtfDoc* doc) {
  return RtfDocTables{[](void* user, FontId font) { return GetDocFontIndex(static_cast<RtfDoc*>(user), font); },
                      [](void* user, COLORREF colour) {
                        return GetDocColorIndex(static_cast<RtfDoc*>(user), std::uint32_t(colour));
                      },
                      doc};
}
// A Text object's text: its lines as laid out over its box, each run in its font and colour,
// the page-number and page-count characters as their fields (the Text library's export);
// without that library its paragraphs as lines in the system font.
int rtfTextObject(BIOSTRUCT* s, RtfDoc* doc, UIObject* o) {
  if (const FMtextEditorHooks* hooks = FMtextEditorHooksOf(); hooks && hooks->exportRtf) {
    const RtfDocTables tables = rtfTables(doc);
    // A failed write shows at the writer's next write to the stream.
    hooks->exportRtf(o, s, &tables, 0);
    return 0;
  }
  return rtfStyled(s, doc, FontId(1), 0, rtfText(textObjectText(o), true));
}
// The alignment of an object's cell in the export grid: 0x1 left, 0x2 right, 0x4 centred, 0x8
// justified, with a Text object's vertical placement 0x80 top, 0x100 centre, 0x200 bottom; a
// Text object's from its Alignment property, a field's from its own.
constexpr int kCellTop = 0x80, kCellMiddle = 0x100, kCellBottom = 0x200;
int cellAlignment(UIObject* o) {
  if (FormField* f = FFfield(o)) return f->alignment == 2 ? 0x2 : f->alignment == 1 ? 0x4 : 0x1;
  if (!isTextObject(o)) return 0x1;
  int a = 0;
  if (const FMtextEditorHooks* hooks = FMtextEditorHooksOf(); hooks && hooks->exportLines)
    hooks->exportLines(o, &a, nullptr, nullptr);
  switch (a) {
    case 1: case 9: return 0x4 | kCellMiddle;
    case 12: return 0x4 | kCellTop;
    case 15: return 0x4 | kCellBottom;
    case 2: return 0x2;
    case 8: return 0x2 | kCellMiddle;
    case 11: return 0x2 | kCellTop;
    case 14: return 0x2 | kCellBottom;
    case 3: return 0x8 | kCellTop;
    default: return 0x1 | kCellTop;
  }
}
bool isBitmap(const UIObject* o) { return o && o->cls && std::strcmp(o->cls->className, "Bitmap") == 0; }
// The boxes, ellipses and lines, which write their pictures.
bool isShape(const UIObject* o) { return FOisShape(o) && o->cls->ops[kFOSlotExportRtf]; }
// A Bitmap's picture at the object's size, in its frame; nothing for a blank one.
int rtfBitmap(BIOSTRUCT* s, RtfDoc* doc, UIObject* o) {
  auto* b = static_cast<FormBitmap*>(o);
  const BitmapRec* image = FMbitmapImage(b);
  const BITMAPINFOHEADER* dib = Bitmap_lock(image);
  if (!dib) return 0;
  const SIZE size{o->width, o->height};
  const int rc = WriteRtfDibPicture(s, doc, dib, &size, &b->frame);
  Bitmap_unlock(image);
  return rc;
}
// A Text object whose text lays out in more than one line, and a picture, stand in a paragraph
// of their own.
bool fitsOneLine(UIObject* o) {
  if (isBitmap(o) || isShape(o) || FMpublishesPicture(o) || RMisCrosstab(o) || CPwritesOwnRtf(o)) return false;
  if (!isTextObject(o)) return true;
  const FMtextEditorHooks* hooks = FMtextEditorHooksOf();
  return !hooks || !hooks->exportRtf || hooks->exportRtf(o, nullptr, nullptr, 0x40) != 0;
}
const char* rtfAlignment(int cell) {
  return (cell & 0x1) ? "\\ql" : (cell & 0x2) ? "\\qr" : (cell & 0x4) ? "\\qc" : "\\qj";
}

// A row of the page as an RTF table row: its definition (each cell up to the next object's left
// when it is left-aligned, else to its own right with a filler cell before a next object that
// neither is right-aligned nor starts there; each cell's vertical placement), then each object's
// content in its cell.
template <typename ObjectAt, typename AlignmentAt, typename Content>
int rtfTableRow(BIOSTRUCT* s, const PageRow& row, std::size_t n, ObjectAt objectAt, AlignmentAt alignmentAt,
                std::int32_t refLeft, Content content) {
  std::string def = "\\trowd\\trleft" + num(objectAt(0).left - refLeft) + "\\trrh-" + num(row.bottom - row.top);
  std::vector<bool> filled(n, false);
  bool filler = false;
  for (std::size_t i = 0; i < n; ++i) {
    const PageObject& o = objectAt(i);
    const int a = alignmentAt(i);
    if (filler) {
      def += "\\cellx" + num(o.left - refLeft);
      filled[i] = true;
    }
    std::int32_t right = o.right;
    filler = false;
    if (i + 1 < n) {
      const PageObject& next = objectAt(i + 1);
      if (a & 0x1)
        right = next.left;
      else
        filler = !(alignmentAt(i + 1) & 0x2) && next.left != o.right;
    }
    def += (a & kCellMiddle) ? "\\clvertalc" : (a & kCellBottom) ? "\\clvertalb" : "\\clvertalt";
    def += "\\cellx" + num(right - refLeft);
  }
  int rc = put(s, def + "\r\n\\pard\\intbl{");
  for (std::size_t i = 0; !rc && i < n; ++i) {
    const int a = alignmentAt(i);
    std::string lead = filled[i] ? "\\cell" : "";
    lead += (a & 0x1) ? "\\ql" : (a & 0x2) ? "\\qr" : (a & 0x4) ? "\\qc" : (a & 0x8) ? "\\qj" : "";
    rc = put(s, lead);
    if (!rc) rc = content(objectAt(i));
    if (!rc) rc = put(s, "\\cell");
  }
  if (!rc) rc = put(s, "}\\row\\pard\r\n");
  return rc;
}
}  // namespace lrpublish

using namespace lrpublish;

int FOBrtfObject(BIOSTRUCT* s, RtfDoc* doc, UIObject* o, const std::string& text) {
  if (FormField* f = FFfield(o)) return rtfField(s, doc, f, text);
  if (FTobject(o)) return UIop<FOexportRtfOp>(o, kFOSlotExportRtf)(o, s, doc, 0);
  if (isTextObject(o)) return rtfTextObject(s, doc, o);
  if (isBitmap(o)) return rtfBitmap(s, doc, o);
  if (isShape(o)) return UIop<FOexportRtfOp>(o, kFOSlotExportRtf)(o, s, doc, 0);
  return 0;
}

// Each row one paragraph with a tab stop at each of its objects (right tabs for right-aligned
// fields, centre tabs for centred ones); a row of several objects of which one takes more than a
// line an RTF table row. Fields and Text objects write their text, pictures themselves, and the
// other objects take their place in the row.
int FOBrtfRows(BIOSTRUCT* s, RtfDoc* doc, const std::vector<ExportPlacedRow>& rows, std::int32_t refLeft,
               std::int32_t refRight, std::int32_t refTop, bool gaps, bool lastRowParagraph,
               const ExportRtfContent& content) {
  std::int32_t previous = refTop;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const PageRow& row = rows[r];
    struct Cell {
      const PageObject* object;
      int alignment;
      bool fits;
    };
    std::vector<Cell> cells;
    for (const PageObject& o : row.objects) cells.push_back({&o, cellAlignment(o.object), fitsOneLine(o.object)});
    // Tab stops for the objects written in the row's line.
    std::string head = "\\pard\\plain";
    for (const Cell& c : cells) {
      if (!c.fits) continue;
      std::int32_t at = c.object->left - refLeft;
      const char* kind = "";
      if (c.alignment & 0x2) {
        kind = "\\tqr";
        at = c.object->right - refLeft;
      } else if (c.alignment & 0x4) {
        kind = "\\tqc";
        at = (c.object->left + c.object->right) / 2 - refLeft;
      }
      if (at > 0) head += std::string(kind) + "\\tx" + num(at);
    }
    // A row of several objects of which one takes more than a line is a table row, unless a
    // crosstab or a table frame or record container, which writes a table or drawing of its own,
    // stands in it.
    const bool table = cells.size() > 1 && std::any_of(cells.begin(), cells.end(), [](const Cell& c) { return !c.fits; }) &&
                       std::none_of(cells.begin(), cells.end(), [](const Cell& c) {
                         return RMisCrosstab(c.object->object) || CPwritesOwnRtf(c.object->object);
                       });
    if (table) head = "\\pard\\plain";
    int rc = put(s, head);
    const std::int32_t gap = row.top - std::max(previous, gaps ? refTop : row.top);
    if (!rc)
      rc = gap <= 0                       ? put(s, "\\sb0")
           : !table && gap < kInlineGap   ? put(s, "\\sb" + num(gap))
                                          : WriteRtfVerticalSpace(s, doc, gap);
    if (table) {
      if (!rc) rc = rtfTableRow(s, row, cells.size(), [&](std::size_t i) -> const PageObject& { return *cells[i].object; },
                                [&](std::size_t i) { return cells[i].alignment; }, refLeft, content);
      if (rc) return rc;
      previous = std::max(previous, row.bottom);
      continue;
    }
    bool inline_ = false;
    for (const Cell& c : cells) {
      if (rc) break;
      if (!c.fits) continue;
      const PageObject& o = *c.object;
      const std::int32_t stop =
          (c.alignment & 0x2) ? o.right : (c.alignment & 0x4) ? (o.left + o.right) / 2 : o.left;
      if (stop > refLeft) rc = put(s, "\\tab");
      if (!rc) rc = content(o);
      if (!rc) rc = put(s, "\r\n");
      inline_ = true;
    }
    // A text of several lines: a paragraph of its own, indented to its place and aligned.
    bool first = true;
    for (const Cell& c : cells) {
      if (rc) break;
      if (c.fits) continue;
      const PageObject& o = *c.object;
      std::string lead = inline_ ? "\\par\\pard" : "\\pard";
      inline_ = true;
      if (first && lead == "\\pard" && gap > 0 && gap < kInlineGap) lead += "\\sb" + num(gap);
      first = false;
      const std::int32_t width = o.right - o.left;
      const std::int32_t right = std::max<std::int32_t>(0, refRight - o.right - width * 3 / 100);
      lead += "\\li" + num(o.left - refLeft) + "\\ri" + num(right) + rtfAlignment(c.alignment);
      rc = put(s, lead);
      if (!rc) rc = content(o);
      if (!rc) rc = put(s, "\r\n");
    }
    if (!rc && (lastRowParagraph || r + 1 < rows.size())) rc = put(s, "\\sb0\\par");
    if (rc) return rc;
    previous = std::max(previous, row.bottom);
  }
  return 0;
}

namespace lrpublish {
// A Page Number or Number of Pages field, or a copy of one on a page (not one taken from a Text
// object): its special code with its font and colour, else 0.
std::uint32_t pageFieldOf(UIObject* o, FontId* font, std::uint32_t* colour) {
  const FormField* f = FFfield(o);
  std::uint32_t fontOf = 0;
  if (FormFastText* t = f ? nullptr : FTobject(o); t && !(t->state & kFTFromText)) {
    f = FFfield(t->source);
    fontOf = t->font;
    *colour = t->fontColour;
  } else if (f) {
    fontOf = f->font;
    *colour = f->fontColour;
  }
  if (!f || f->binding.kind != kFBSpecial) return 0;
  if (f->binding.specialCode != kFSPageNumber && f->binding.specialCode != kFSPageCount) return 0;
  *font = FontId(fontOf ? fontOf : 1);
  return f->binding.specialCode;
}

// While a page is written its band instances stand where the page places them, so that the
// record containers among their copies find their places on the page (twips from the paper's
// corner) from their own bounds; afterwards they stand where they were made.
class PlacedInstances {
 public:
  PlacedInstances(const FormMgr* p, const RMcomposedPage& composed) {
    for (const RMplacedBand& placed : composed.bands) {
      UIObject* inst = placed.copies.get();
      if (!inst) continue;
      kept_.push_back({inst, inst->left, inst->top});
      inst->left = p->printable.left + placed.band->left;
      inst->top = placed.top;
    }
  }
  ~PlacedInstances() {
    for (const Kept& k : kept_) {
      k.inst->left = k.left;
      k.inst->top = k.top;
    }
  }
  PlacedInstances(const PlacedInstances&) = delete;
  PlacedInstances& operator=(const PlacedInstances&) = delete;

 private:
  struct Kept {
    UIObject* inst;
    std::int32_t left, top;
  };
  std::vector<Kept> kept_;
};

int rtfPage(BIOSTRUCT* s, RtfDoc* doc, UIManager* page, const RMcomposedPage& composed, Pass pass, bool multi) {
  const FormMgr* p = FMrecord(page);
  const std::vector<PageRow> rows = rowsOf(page, composed, pass, Containers::Whole);
  const PlacedInstances placedInstances(p, composed);
  auto content = [&](const PageObject& o) {
    if (FMpublishesPicture(o.object)) {
      // A chart shows the data of the band instance it was composed in.
      RMshownCharts charts(o.placed->charts);
      return FMrtfObjectPicture(s, doc, o.object);
    }
    if (const RMcrosstabPrint* print = RMcrosstabPrinted(*o.placed, o.object))
      return RMrtfCrosstab(s, doc, o.object, *print, o.left - p->printable.left);
    // A page's number and the number of pages are the document's page fields, so that a page
    // header written once numbers every page; pages parted by page breaks (a multi-record
    // report) show the numbers of their own.
    FontId font = 0;
    std::uint32_t colour = 0;
    if (const std::uint32_t code = multi ? 0 : pageFieldOf(o.object, &font, &colour))
      return rtfStyled(s, doc, font, colour, rtfText(std::string(1, code == kFSPageNumber ? 7 : 8), true));
    // A record container's copy writes its own table or drawing objects.
    FormField* f = FFfield(o.object);
    return CPobjectRtf(s, doc, o.object, f ? fieldText(page, f, *o.placed) : std::string());
  };
  // The page bands' rows stand without gaps.
  return FOBrtfRows(s, doc, rows, p->printable.left, p->printable.right, pass == Pass::Body ? p->printable.top : 0,
                    pass == Pass::Body, !multi, content);
}

// Writes the run's pages: every page in the body pass (a page break or the rest of the previous
// page's room between them), the first page's page header or footer in the other passes. A page
// past the end completes the output; a cancel answers 34050; a composition error (logged by the
// composer) ends it with what was written.
int rtfPages(BIOSTRUCT* s, RtfDoc* doc, UIManager* page, UIManager* design, Pass pass, bool multi) {
  const FormMgr* p = FMrecord(page);
  const std::int32_t room = p->printable.bottom - p->printable.top;
  std::int32_t previousUsed = -1;
  for (std::int32_t i = 0;; ++i) {
    RMcomposedPage composed;
    const int rc = pageAt(page, i, &composed);
    if (rc == kPastEnd) return 0;
    if (rc) return rc;
    int wrc = 0;
    if (pass == Pass::Body && i > 0) {
      // Each page begins where the printed report begins it.
      wrc = multi ? put(s, "\\page\r\n\r\n") : WriteRtfVerticalSpace(s, doc, std::max(room - previousUsed, 0));
    }
    previousUsed = composed.used;
    if (!wrc) wrc = rtfPage(s, doc, page, composed, pass, multi);
    if (wrc) return wrc;
    if (!checkForCancel(design)) return kCancelled;
    if (pass != Pass::Body) return 0;
  }
}

// Whether the design's record band holds a multi-record object.
bool recordBandHoldsMultiRecord(UIManager* design) {
  ReportBand* record = FMrecordBand(design);
  if (!record) return false;
  for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(record))->first; c; c = c->next)
    if (c->cls && c->cls->key == kMultiRecordClass) return true;
  return false;
}

// The desktop's status line while an output is written: "Writing", cleared afterwards.
class WritingStatus {
 public:
  explicit WritingStatus(UIManager* document) {
    const APInfo* app = AppGetInfo();
    desktop_ = document && document->window ? GetDesktop(document->window) : app ? app->hwndDesktop : nullptr;
    char text[64] = {};
    if (loadText(28961, text, sizeof text) <= 0) std::strcpy(text, "Writing");
    show("");
    show(text);
  }
  ~WritingStatus() { show(""); }
  WritingStatus(const WritingStatus&) = delete;
  WritingStatus& operator=(const WritingStatus&) = delete;

 private:
  void show(const char* text) {
    if (desktop_) SendMessageA(desktop_, WM_SETSTATUS, 257, LPARAM(text));
  }
  HWND desktop_ = nullptr;
};

}  // namespace lrpublish

using namespace lrpublish;

std::string FOBtextObjectText(UIObject* o) { return textObjectText(o); }
std::vector<std::string> FOBtextLines(const std::string& text) { return textLines(text); }
bool FOBtextFitsLine(UIObject* o) { return fitsOneLine(o); }

int FOBwriteRtfDocument(const char* dosFile, const std::function<int(BIOSTRUCT*, RtfDoc*)>& body) {
  RtfDoc* doc = CreateRtfDoc();
  if (!doc) return 33025;
  RMscratchFile scratch;
  BIOSTRUCT* head = nullptr;
  BIOSTRUCT* s = nullptr;
  int rc = scratch.made() ? 0 : lrpublish::kFailed;
  if (!rc) rc = bioOpen(0, dosFile, &head, BIO_WRITE);
  if (!rc) rc = bioOpen(0, scratch.dos(), &s, BIO_WRITE);
  if (!rc) rc = body(s, doc);
  if (!rc) rc = put(s, "}");
  if (!rc) rc = put(head, "{\\rtf1\\ansi\\deff0\r\n\r\n");
  if (!rc) rc = WriteRtfDocTables(doc, head);
  for (BIOSTRUCT** stream : {&head, &s})
    if (*stream) {
      const int closed = bioClose(*stream, nullptr);
      if (!rc) rc = closed;
      *stream = nullptr;
    }
  std::string headHost;
  if (!rc && !vrplat::HostPathOf(dosFile, headHost)) rc = lrpublish::kFailed;
  if (!rc) rc = appendFile(headHost, scratch.host());
  FreeRtfDoc(doc);
  return rc;
}

namespace lrpublish {
// The RTF of the report into a file given by its DOS path (written directly, no replacing).
int writeRtfInto(UIManager* page, UIManager* design, const char* dosFile) {
  const FormMgr* p = FMrecord(page);
  const WritingStatus status(design);
  const bool multi = recordBandHoldsMultiRecord(design);
  if (multi) setRunFlags(page, design, kMultiRecordPages, true);
  const int rc = FOBwriteRtfDocument(dosFile, [&](BIOSTRUCT* s, RtfDoc* doc) {
    int rc = put(s, "\\paperw" + num(p->pageWidth) + "\\paperh" + num(p->pageHeight) + "\\margl" +
                        num(p->printable.left) + "\\margr" + num(p->pageWidth - p->printable.right) + "\\margt" +
                        num(p->printable.top) + "\\margb" + num(p->pageHeight - p->printable.bottom) +
                        "\\widowctrl\r\n\r\n\\sectd\r\n\r\n");
    if (!rc && !multi) {
      rc = put(s, "{\\header\\pard\\plain\r\n");
      setRunFlags(page, design, kHeaderPass, true);
      if (!rc) rc = rtfPages(s, doc, page, design, Pass::Header, false);
      setRunFlags(page, design, kHeaderPass, false);
      if (!rc) rc = put(s, "}\r\n{\\footer\\pard\\plain\r\n");
      setRunFlags(page, design, kFooterPass, true);
      if (!rc) rc = rtfPages(s, doc, page, design, Pass::Footer, false);
      setRunFlags(page, design, kFooterPass, false);
      if (!rc) rc = put(s, "}\r\n\r\n");
    }
    if (!rc) rc = rtfPages(s, doc, page, design, Pass::Body, multi);
    return rc;
  });
  setRunFlags(page, design, kFileOutput | kMultiRecordPages, false);
  return rc;
}

// ---- XML ----------------------------------------------------------------------------------------
// The element of a page object: fields with their text, Text objects, boxes and pictures.
std::string xmlObject(UIManager* page, const ExportXmlScale& sc, const PageObject& o, const std::string& folder,
                      const ExportPageMarks& marks) {
  FormField* f = FFfield(o.object);
  const std::string text = f ? fieldText(page, f, *o.placed) : std::string();
  return FOBxmlElement(sc, o, text, f ? std::string() : FMwriteExportPicture(o.object, folder), &marks);
}

// The number of pages of the run: known once its last page was composed, else found by
// composing to its end (34054 there is the end, not an error of the output).
std::int32_t pageCountOf(UIManager* page) {
  RMrunData* data = RMrunDataOf(page);
  if (!data || !data->composer) return 0;
  RMpageComposer& composer = *data->composer;
  if (!composer.pageCount()) {
    // The page being written keeps the number its fields read.
    const std::int32_t shown = RMrunOf(page)->pageNumber;
    RMcomposedPage last;
    composer.fetch(0x7FFFFFFE, &last);
    RMrunOf(page)->pageNumber = shown;
  }
  return composer.pageCount();
}

// What a page's page-number and page-count marks stand for: its number counted from the
// report's first page number, and the number of pages.
ExportPageMarks pageMarks(UIManager* page, UIManager* design, const RMcomposedPage& composed) {
  const FormMgr* d = FMrecord(design);
  const std::int32_t first = d && d->printFirstNumber > 0 ? std::int32_t(d->printFirstNumber) : 1;
  ExportPageMarks marks;
  marks.number = std::to_string(composed.number + first - 1);
  marks.count = [page] { return std::to_string(pageCountOf(page)); };
  return marks;
}

int writeXmlInto(UIManager* page, UIManager* design, const std::string& host) {
  std::FILE* out = std::fopen(host.c_str(), "wb");
  if (!out) return kFailed;
  const ExportXmlScale sc;
  // Pictures are written beside the document.
  const std::size_t slash = host.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "./" : host.substr(0, slash + 1);
  std::string text = "<?xml version=\"1.0\" ?>\n<REPORT>\n";
  int rc = 0;
  for (std::int32_t i = 0;; ++i) {
    text += "\t<PAGE>\n";
    RMcomposedPage composed;
    rc = pageAt(page, i, &composed);
    if (rc == kPastEnd) {
      text += "\t</PAGE>\n";
      rc = 0;
      break;
    }
    if (rc) break;
    // Every band of the page, page bands included, in reading order.
    const ExportPageMarks marks = pageMarks(page, design, composed);
    for (const PageRow& row : rowsOf(page, composed, Pass::All, Containers::Contents))
      for (const PageObject& o : row.objects) text += xmlObject(page, sc, o, folder, marks);
    text += "\t</PAGE>\n";
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) rc = kFailed;
    text.clear();
    if (rc) break;
    if (!checkForCancel(design)) {
      rc = kCancelled;
      break;
    }
  }
  if (!rc) text += "</REPORT>\n";
  if (!rc && std::fwrite(text.data(), 1, text.size(), out) != text.size()) rc = kFailed;
  if (std::fclose(out) != 0 && !rc) rc = kFailed;
  return rc;
}

// The progress window of an output, up while it is written.
class OutputProgress {
 public:
  explicit OutputProgress(UIManager* document) : document_(document) { RMshowProgress(document, 0); }
  ~OutputProgress() { RMremoveProgress(document_); }
  OutputProgress(const OutputProgress&) = delete;
  OutputProgress& operator=(const OutputProgress&) = delete;

 private:
  UIManager* document_;
};
}  // namespace lrpublish

using namespace lrpublish;


int RMexportFormatCode(int type) {
  switch (type) {
    case kExportText: return kConvertText;
    case 3: return 4;
    case 4: return 69;
    case 7: return 205;
    case 8: return 831;
    case 9: return 67;
    case 10: return 807;
    case 11: return 842;
    default: return -1;
  }
}

int RMpublishKindMode(int kind, int* mode, int* exportType) {
  static const struct {
    int kind, mode, type;
  } kinds[] = {{5, 3, -1}, {35, 4, -1}, {36, 11, 10}, {40, 12, 11}, {45, 5, 3},
               {46, 6, 4}, {47, 9, 7},  {48, 10, 8},  {49, 6, 9},   {51, 8, -1}};
  for (const auto& k : kinds)
    if (k.kind == kind) {
      if (mode) *mode = k.mode;
      if (exportType) *exportType = k.type;
      return 1;
    }
  return 0;
}

int RMconvertFile(const char* source, int sourceFormat, const char* target, int targetFormat) {
  // The conversion library is loaded by name at each conversion and stays loaded.
  HMODULE library = LoadLibraryA("vrdtrn32.dll");
  using Convert = WORD(WINAPI*)(LPCSTR, WORD, LPCSTR, WORD);
  const auto convert = library ? reinterpret_cast<Convert>(GetProcAddress(library, "VdlConvertFile")) : nullptr;
  if (!convert) return lrpublish::kNoConverter;
  return convert(source, WORD(sourceFormat), target, WORD(targetFormat));
}

int RMwriteRtf(UIManager* page, UIManager* design, const char* file) {
  RMtargetFile out(file);
  if (!out.made()) return lrpublish::kFailed;
  const int rc = lrpublish::writeRtfInto(page, design, out.dos());
  return rc ? rc : out.commit();
}

int RMwriteXml(UIManager* page, UIManager* design, const char* file) {
  RMtargetFile out(file);
  if (!out.made()) return lrpublish::kFailed;
  const int rc = lrpublish::writeXmlInto(page, design, out.host());
  lrpublish::setRunFlags(page, design, lrpublish::kFileOutput, false);
  return rc ? rc : out.commit();
}

int RMwriteReportFile(UIManager* page, UIManager* design, const char* file, int type) {
  if (!page || !design || !RMrunDataOf(page)) return lrpublish::kFailed;
  switch (type) {
    case kExportRtf: {
      lrpublish::OutputProgress progress(design);
      return RMwriteRtf(page, design, file);
    }
    case kExportJsp: {
      lrpublish::OutputProgress progress(design);
      return RMwriteJsp(page, design, file);
    }
    case kExportXml: {
      lrpublish::OutputProgress progress(page);
      return RMwriteXml(page, design, file);
    }
    case kExportNothing: return 0;
    default: break;
  }
  const int code = RMexportFormatCode(type);
  if (code < 0) return 0;
  // The report's RTF in a private scratch file, converted into the target.
  RMscratchFile rtf;
  if (!rtf.made()) return lrpublish::kFailed;
  int rc;
  {
    lrpublish::OutputProgress progress(page);
    rc = lrpublish::writeRtfInto(page, design, rtf.dos());
  }
  if (!rc) rc = RMconvertFile(rtf.dos(), kConvertRtf, file, code);
  return rc;
}

const int* RMpublishKinds(std::uint32_t command, bool preview) {
  static const int rtf[] = {35, 0}, nwd[] = {45, 0}, wordPreview[] = {46, 49, 0}, wordDesign[] = {49, 46, 0},
                   xls[] = {36, 0}, sam[] = {47, 0}, wb2[] = {40, 0}, wk4[] = {48, 0}, none[] = {51, 0},
                   text[] = {5, 0};
  switch (command) {
    case 30643: return rtf;
    case 30644: return nwd;
    case 30645: return preview ? wordPreview : wordDesign;
    case 30647: return xls;
    case 30648: return sam;
    case 30649: return wb2;
    case 30618: return wk4;
    case 30613: return none;
    case 7105: return text;
    default: return nullptr;
  }
}

int FMaskPublishFile(UIManager* document, UIManager* target, int* kinds, char* path) {
  if (!target || !kinds || !kinds[0]) return 0;
  auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(target));
  DWORD count = 0;
  while (kinds[count]) ++count;
  HWND owner = document->window ? document->window : doc->owner;
  // The record is made for the desktop, which answers the session and so lists its folders;
  // the dialog opens in the working folder.
  HWND desktop = doc->owner ? doc->owner : owner ? GetDesktop(owner) : nullptr;
  FSINFO* fs = FScreateFSinfo(desktop ? desktop : owner, 6, count, 0, 0);
  if (!fs) return 0;
  for (DWORD i = 0; i < count; ++i) fs->types[i] = kinds[i];
  fs->curKind = kinds[0];
  if (doc->session) fs->session = static_cast<VNMSession*>(doc->session);
  if (const LONG work = FSfindPath(fs, ":WORK:"); work >= 0) fs->curPath = work;
  // The default name: the design's base name with the first kind's extension.
  if (doc->fileName && *doc->fileName) {
    char ext[64] = {};
    VNMfileObjExtension(kinds[0], ext);
    std::string base = doc->fileName;
    if (const std::size_t slash = base.find_last_of("\\/:"); slash != std::string::npos) base = base.substr(slash + 1);
    if (const std::size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
    const char* e = ext[0] == '*' ? ext + 1 : ext;
    std::snprintf(fs->fileName, sizeof fs->fileName, "%s%s", base.c_str(), e);
  }
  char chosen[MAX_PATH + 1] = {};
  const int answer = FSfileSave(owner, fs);
  int kind = kinds[0];
  if (answer > 0) {
    std::snprintf(chosen, sizeof chosen, "%s", fs->fileName);
    kind = fs->curKind;
  }
  FSdestroyFSinfo(fs);
  if (answer <= 0 || !chosen[0]) return 0;
  kinds[0] = kind;
  VNMfullPathname(static_cast<VNMSession*>(doc->session), chosen, path);
  // A file that another program holds open is not overwritten.
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
  } else if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    char caption[128] = {}, text[256] = {};
    if (loadText(28956, caption, sizeof caption) <= 0) std::strcpy(caption, "Publishing Operation Failed");
    if (loadText(28957, text, sizeof text) <= 0)
      std::strcpy(text, "Cannot save file. The file may be in use by another application.");
    const std::string message = std::string(path) + "\r\n" + text;
    MessageBoxA(owner, message.c_str(), caption, MB_OK | MB_ICONWARNING);
    return 0;
  }
  return 1;
}

int RMpublishToFile(UIManager* document, char* name, int size, int* kinds) {
  FormMgr* f = FMrecord(document);
  if (!f || !kinds || !kinds[0]) return 0;
  // A running report's file is named after its design; a form's after itself.
  UIManager* target = (f->documentFlags & kFMDocDesign) ? document : RMrunOf(document)->partner;
  if (!target && !(f->documentFlags & kFMDocReport)) target = document;
  char path[MAX_PATH + 1] = {};
  if (!FMaskPublishFile(document, target, kinds, path)) return 0;
  const int kind = kinds[0];
  int mode = 0, type = -1;
  if (!RMpublishKindMode(kind, &mode, &type)) return 0;
  if (type >= 0) SetExportDocType(type);
  if (RMmodeChange(document, mode, 1, path)) return 0;
  if (name && size > 0) std::snprintf(name, std::size_t(size), "%s", path);
  return 1;
}
}  // namespace layoutrt
