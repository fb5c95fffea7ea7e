// Publishing the table frame: an HTML table of its heading row and its row (inside the server's
// scan of its table, and a group of the rows that fit unless it shows all of its data), the tag
// library's table over the query of its rows' table, and an RTF table of its heading row and
// the records its rows show, a continued table without its heading and top borders.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "containerpub.h"
#include "coresvc/tablelink.h"
#include "fasttext.h"
#include "formexport.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/rtfdoc.h"
#include "layoutrt/shapes.h"
#include "recordsint.h"
#include "shapeops.h"
#include "tableframepage.h"

namespace layoutrt {

int FRrowHtml(FormRecord* record, FormTable* t, ExportHtmlRun* run, ContainerHtml& w) {
  Renderer* renderer = RendererBuilder::GetInstance(record, 0);
  w.head(renderer);
  w.text("<TR>");
  w.tail(renderer);
  const auto lines = CPlinesOf(record);
  for (std::uint32_t column = 1; column <= t->columnCount; ++column) {
    w.text("<TD>");
    // The objects standing in the column, line by line, a line break between lines.
    bool wrote = false;
    for (const auto& line : lines) {
      bool inLine = false;
      for (UIObject* e : line) {
        if (FormTableColumnAt(t, e->left) != column) continue;
        const std::string html = FMobjectHtml(run, e);
        if (html.empty()) continue;
        if (wrote && !inLine) w.text("<BR>");
        w.text(html);
        wrote = inLine = true;
      }
    }
    if (!wrote) w.text("&nbsp;");
    w.text("</TD>");
  }
  w.text("</TR>\r\n");
  w.close(renderer);
  return w.length();
}

namespace lrframepub {
FormTable* frameOf(UIObject* o) {
  return o && o->cls && o->cls->key == kFMTypeTableFrame ? static_cast<FormTable*>(o) : nullptr;
}
// The heading row standing inside the frame, or null.
FormHeader* attachedHeader(FormTable* t) {
  FormHeader* h = t->header;
  return h && !(h->headerFlags & kTHDetached) && CPexportable(h) ? h : nullptr;
}
bool includesAllData(const FormTable* t) { return (t->layoutFlags & kFOFitHeight) != 0; }

int frameHtmlText(FormTable* t, ExportHtmlRun* run, ContainerHtml& w) {
  FormRecord* record = t->rowRecord;
  // Unless it shows all of its data, a frame over a table stands in the server's group of as
  // many records as its rows that fit (of the table a running report reads).
  bool group = false;
  if (record && record->link && !includesAllData(t)) {
    TableLink* source = RPrunTableOf(t, record->link);
    const std::int32_t rows = std::max<std::int32_t>(FormTableRowCount(t, 1), 1);
    w.text("<ZQE_GROUP SRC=\"" + RMattributeText(FMlinkMoniker(source ? source : record->link).c_str()) +
           "\" FLDS=\"#\" INCR=\"" + std::to_string(rows) + "\">\r\n");
    group = true;
  }
  Renderer* renderer = RendererBuilder::GetInstance(t);
  w.head(renderer);
  w.text(t->gridStyle == kTFGridNone ? "<TABLE>" : "<TABLE BORDER=2>");
  w.tail(renderer);
  if (FormHeader* h = attachedHeader(t)) w.text(FMheaderHtml(run, h));
  if (!CPexportable(record)) {
    // Without a row nothing of the frame is published.
    w.close(renderer);
    return w.failed();
  }
  if (record->link) {
    // The row once inside the scan of its table, which the server repeats for every record.
    w.add(RMwriteScanTag(CPrunningBand(t), record->link, w.at(), w.writing()));
    FRrowHtml(record, t, run, w);
    w.text("</ZQE_SCAN>\r\n");
  } else {
    const std::int32_t rows = std::max<std::int32_t>(FormTableRowCount(t, 1), 1);
    for (std::int32_t i = 0; i < rows; ++i) FRrowHtml(record, t, run, w);
  }
  w.text("</TABLE>\r\n");
  w.close(renderer);
  if (group) w.text("</ZQE_GROUP>\r\n");
  return w.length();
}

int FormTableWriteHTML(UIObject* o, void* context, char* out, std::uint32_t flags) {
  FormTable* t = frameOf(o);
  if (!t) return 0;
  return CPtwoPass(out, flags,
                   [&](ContainerHtml& w) { return frameHtmlText(t, static_cast<ExportHtmlRun*>(context), w); });
}

int FormTableWriteJSP(UIObject* o, ExportJspRun* run, std::uint32_t flags) {
  FormTable* t = frameOf(o);
  if (!t) return 0;
  return CPjspPass(run, flags, [&](ExportJspRun& j) { j.writeTable(t); });
}

// ---- RTF --------------------------------------------------------------------------------------------
// The spacing of a double or triple grid's lines in twips (across and down): the line
// thickness the grid is drawn with on the screen. The rows take the vertical one.
std::pair<std::int32_t, std::int32_t> lineSpacing() {
  int dpiX = 96, dpiY = 96;
  if (HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr)) {
    if (const int x = GetDeviceCaps(ic, LOGPIXELSX); x > 0) dpiX = x;
    if (const int y = GetDeviceCaps(ic, LOGPIXELSY); y > 0) dpiY = y;
    DeleteDC(ic);
  }
  const std::int32_t gx = std::max(1, kTFColumnBand * dpiX / 1440), gy = std::max(1, kTFGap * dpiY / 1440);
  const std::int32_t thickness = std::max(1, std::min(gx / 7, gy / 5));
  return {thickness * 1440 / dpiX, thickness * 1440 / dpiY};
}

std::string borderText(const FormTable* t, RtfDoc* doc) {
  if (t->gridStyle == kTFGridNone) return {};
  const char* style = t->gridStyle == kTFGridDouble   ? "\\brdrdb"
                      : t->gridStyle == kTFGridTriple ? "\\brdrtriple"
                                                      : "\\brdrs";
  return std::string(style) + "\\brdrcf" + CPnum(doc ? GetDocColorIndex(doc, t->gridColour) : 0);
}

std::string shadingText(const FormTable* t) {
  // Only the hatch patterns have a cell shading of their own.
  if ((t->patternStyle & 0x3) != 1) return {};
  switch (t->patternStyle >> 2) {
    case 0: return "\\clbghorz";
    case 1: return "\\clbgvert";
    case 2: return "\\clbgfdiag";
    case 4: return "\\clbgdcross";
    case 5: return "\\clbgbdiag";
    default: return {};
  }
}

// The frame's left edge from the object it stands in; on a report's page from the page's left
// margin, on a form's page (written without margins of its own) from the page's edge.
std::int32_t rowIndent(FormTable* t) {
  LongRect at{};
  GlobalObjectBounds(t, &at);
  UIObject* enclosing = static_cast<UIObject*>(t)->container;
  const bool page =
      !enclosing || (enclosing->objectFlags & kUIOManager) || (enclosing->cls && enclosing->cls->key == kFMTypePage);
  const FormMgr* f = FMrecord(shapeForm(t));
  if (page && f && (f->documentFlags & kFMDocReport)) return at.left - f->printable.left;
  LongRect outer{};
  if (enclosing && !(enclosing->objectFlags & kUIOManager)) GlobalObjectBounds(enclosing, &outer);
  return std::max<std::int32_t>(at.left - outer.left, 0);
}

// The objects a line of the table shows, from left to right (those beginning at one left edge
// from top to bottom, then in the order they stand in the part), into `out`.
void objectsOf(UIObject* part, std::vector<UIObject*>& out) {
  out.clear();
  for (UIObject* o = static_cast<UIContainer*>(part)->first; o; o = o->next)
    if (CPcopyShows(o)) out.push_back(o);
  const auto before = [](const UIObject* a, const UIObject* b) {
    return a->left != b->left ? a->left < b->left : a->top < b->top;
  };
  // A row's few objects mostly stand in order already: an insertion sort, which keeps the order
  // of equals, moves none of them then.
  if (out.size() > 32) {
    std::stable_sort(out.begin(), out.end(), before);
    return;
  }
  for (std::size_t i = 1; i < out.size(); ++i) {
    UIObject* o = out[i];
    std::size_t j = i;
    for (; j > 0 && before(o, out[j - 1]); --j) out[j] = out[j - 1];
    out[j] = o;
  }
}

// Where a line's objects stand across the page. A part that places its children as a plain
// container does (at their own place in it, less its scrolling) gives the page position of its
// children's origin; inside a frame that places its parts so too, from the frame's own, found
// once. Any other part leaves each object to be asked for its own.
class LineOrigins {
 public:
  explicit LineOrigins(UIObject* frame)
      : plain_(formObjClass()->ops[kSlotChildOrigin]), frame_(frame), plainFrame_(placesPlainly(frame)) {
    if (plainFrame_) frameChildren_ = probe(frame);
  }
  bool of(UIObject* part, std::int32_t* x) const {
    if (!placesPlainly(part)) return false;
    *x = plainFrame_ && part->container == frame_
             ? frameChildren_ + part->left - static_cast<UIContainer*>(part)->scrollX
             : probe(part);
    return true;
  }

 private:
  bool placesPlainly(const UIObject* c) const {
    return c->cls->ops[kSlotChildOrigin] == plain_ && !(c->objectFlags & kUIOManager);
  }
  // The page position of a child of the container standing at its origin.
  static std::int32_t probe(UIObject* c) {
    UIObject child{};
    LongPoint origin{0, 0};
    UIop<UICchildOriginOp>(c, kSlotChildOrigin)(c, &child, &origin);
    return origin.x;
  }
  UIOpSlot plain_;
  UIObject* frame_;
  bool plainFrame_;
  std::int32_t frameChildren_ = 0;
};

// A cell's object: a FastText (a field's copy on a report page is the static text of its value)
// through the writer, in the run style its column kept; any other object its own way. Which of
// the two an object takes its class says: the last class found to be the FastText's is kept.
int cellRtf(RtfOut& out, RtfDoc* doc, UIObject* item, RtfRunStyle& column, const UIClassInfo*& fastText) {
  // The objects of one column grouped for a report run write one after the other in the cell,
  // a line each, from top to bottom.
  if (FormTableIsColumnGroup(item)) {
    std::vector<UIObject*> inside;
    for (UIObject* o = static_cast<UIContainer*>(item)->first; o; o = o->next)
      if (CPcopyShows(o)) inside.push_back(o);
    std::stable_sort(inside.begin(), inside.end(), [](const UIObject* a, const UIObject* b) {
      return a->top != b->top ? a->top < b->top : a->left < b->left;
    });
    for (std::size_t k = 0; k < inside.size() && !out.rc(); ++k) {
      if (k) out << "\\line ";
      if (const int rc = cellRtf(out, doc, inside[k], column, fastText)) return rc;
    }
    return out.rc();
  }
  if (!fastText || item->cls != fastText) {
    if (!FTobject(item) || FFfield(item) || item->cls->ops[kFOSlotExportRtf] != reinterpret_cast<UIOpSlot>(FTrtf))
      return CPobjectRtf(out.stream(), doc, item);
    fastText = item->cls;
  }
  return FTrtfTo(out, static_cast<FormFastText*>(item), doc, 0, column);
}

int FormTableWriteRTF(UIObject* o, BIOSTRUCT* s, RtfDoc* doc, std::uint32_t) {
  FormTable* t = frameOf(o);
  // A report page's copy that shows no record row stands with its heading alone; without a
  // stream nothing is written.
  if (!t || !s || (!t->rowRecord && !attachedHeader(t))) return 0;
  CPkeptRecord kept(t->rowRecord);
  const bool multiple = t->gridStyle == kTFGridDouble || t->gridStyle == kTFGridTriple;
  const std::int32_t sy = multiple ? lineSpacing().second : 0;
  const std::int32_t rowHeight = t->rowRecord ? static_cast<UIObject*>(t->rowRecord)->height : 0;
  const std::string border = borderText(t, doc);
  const std::string shading = shadingText(t);
  const std::int32_t indent = rowIndent(t);
  LongRect frameAt{};
  GlobalObjectBounds(t, &frameAt);
  const bool continued = (t->frameState & 0x400) != 0, continues = (t->frameState & 0x800) != 0;
  FormHeader* header = attachedHeader(t);

  // The lines: the heading row, then the record copies that show a record (or, for rows written
  // straight, the lines the copy's rows took: a line of cells written from its model row's
  // objects as they stood for the line's record).
  std::vector<UIObject*> lines;
  std::vector<const TFwrittenLine*> cellsOf;
  const TFwrittenRows* written = FormTableWrittenRows(t);
  std::size_t copies = 0;
  if (written) {
    copies = written->lines.size();
  } else {
    for (FormRecord* copy = t->rowRecord; copy; copy = copy->nextCopy) ++copies;
  }
  lines.reserve(copies + 1);
  cellsOf.reserve(copies + 1);
  if (header) lines.push_back(header), cellsOf.push_back(nullptr);
  const auto addCopy = [&](FormRecord* copy, const TFwrittenLine* cells) {
    if (copy->link && FRopenRecord(copy, 0) != 0) return;
    lines.push_back(copy);
    cellsOf.push_back(cells);
  };
  if (written) {
    for (const TFwrittenLine& line : written->lines) addCopy(line.row, line.cells >= 0 ? &line : nullptr);
  } else {
    for (FormRecord* copy = t->rowRecord; copy; copy = copy->nextCopy) addCopy(copy, nullptr);
  }
  RtfOut out(s);
  out << "\r\n";
  // A line's definition, built in one buffer; the one the middle lines share, kept.
  std::string def, middleDef;
  def.reserve(64 + std::size_t(t->columnCount) * (4 * border.size() + shading.size() + 48));
  std::vector<UIObject*> objects;
  // A line of cells: the place of each of its objects among its row's, as the cells are kept.
  std::vector<std::int32_t> cellAt;
  UIObject* objectsPart = nullptr;
  // What each column's cells keep of the run style they were written in.
  std::vector<RtfRunStyle> columns(t->columnCount);
  const UIClassInfo* fastText = nullptr;
  const RtfRunStyle* lastStyle = nullptr;
  const LineOrigins origins(t);
  for (std::size_t i = 0; !out.rc() && i < lines.size(); ++i) {
    const bool headingLine = header && i == 0;
    // A table continued from an earlier page leaves its heading to that page.
    if (headingLine && continued) continue;
    const bool last = i + 1 == lines.size();
    // The lines between the first two and the last share one definition.
    const bool middle = i > 1 && !last;
    if (!middle || middleDef.empty()) {
      std::int32_t height = headingLine ? static_cast<UIObject*>(header)->height - 2 * sy : rowHeight;
      if (multiple && ((i == 0 && !header) || (i == 1 && header) || last)) height += sy;
      def.assign("\\trowd\\trrh-").append(CPnum(height)).append("\\trleft").append(CPnum(indent)).append("\r\n");
      for (std::uint32_t j = 0; j < t->columnCount; ++j) {
        if (i == 0 && !continued) def.append("\\clbrdrt").append(border);
        if (!continues) {
          if (headingLine || last)
            def.append("\\clbrdrb").append(border);
          else if (t->recordDivider)
            def += "\\clbrdrb";
        }
        if (j == 0) def.append("\\clbrdrl").append(border);
        def.append("\\clbrdrr").append(border).append(shading).append("\\cellx").append(CPnum(t->edges[j] + indent));
      }
      def += "\r\n\\pard\\intbl{";
      if (!middle) {
        out << def;
      } else {
        middleDef = def;
      }
    }
    if (middle) out << middleDef;
    // A record copy's objects show its record: the copy's record is opened before they write.
    UIObject* part = lines[i];
    if (!headingLine) {
      auto* copy = static_cast<FormRecord*>(part);
      if (copy->link) FRopenRecord(copy, 0);
    }
    const TFwrittenLine* cells = cellsOf[i];
    // The lines of one model row share its objects in order.
    if (!cells || part != objectsPart) {
      objectsOf(part, objects);
      objectsPart = cells ? part : nullptr;
      if (cells) {
        cellAt.clear();
        for (UIObject* item : objects) {
          std::int32_t k = 0;
          for (UIObject* o = static_cast<UIContainer*>(part)->first; o && o != item; o = o->next) ++k;
          cellAt.push_back(k);
        }
      }
    }
    std::int32_t origin = 0;
    const bool plainOrigin = origins.of(part, &origin);
    std::size_t next = 0;
    for (std::uint32_t j = 0; !out.rc() && j < t->columnCount; ++j) {
      if (next < objects.size()) {
        UIObject* item = objects[next];
        std::int32_t left = origin + item->left;
        if (!plainOrigin || item->container != part) {
          LongRect at{};
          GlobalObjectBounds(item, &at);
          left = at.left;
        }
        // At most one object a cell: the next one when it begins left of the column's end.
        if (left < t->edges[j] + frameAt.left) {
          // A column's first cell mostly has the font and colour of the cell written before it:
          // it begins with what that one kept, and finds its own only when they differ.
          RtfRunStyle& style = columns[j];
          if (!style.key && lastStyle && lastStyle->key) style = *lastStyle;
          lastStyle = &style;
          // The FastText's class is neither a group's nor another writer's.
          int rc = 0;
          if (cells && cellAt[next] < cells->count) {
            const TFwrittenCell& cell = written->cells[std::size_t(cells->cells + cellAt[next])];
            rc = FTrtfPlainRunTo(out, doc, FontId(cell.font), cell.colour, written->texts.data() + cell.text, style);
          } else {
            rc = fastText && item->cls == fastText ? FTrtfTo(out, static_cast<FormFastText*>(item), doc, 0, style)
                                                   : cellRtf(out, doc, item, style, fastText);
          }
          if (rc) return rc;
          ++next;
        }
      }
      out << "\\cell";
    }
    out << "}\\row\r\n";
  }
  out << "\\pard";
  return out.rc();
}
}  // namespace lrframepub

void setupTableFramePublishing(UIClassInfo* c) {
  c->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(lrframepub::FormTableWriteHTML);
  c->ops[kFOSlotExportRtf] = reinterpret_cast<UIOpSlot>(lrframepub::FormTableWriteRTF);
  c->ops[kFOSlotExportJsp] = reinterpret_cast<UIOpSlot>(lrframepub::FormTableWriteJSP);
}
}  // namespace layoutrt
