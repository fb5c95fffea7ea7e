// Publishing the Record and the Multirecord: a record as a table (or as a table frame's row),
// a grid of records as a table whose server group and scan repeat the master record, the tag
// library's multiRecord element with the query of its table, and both as RTF drawing objects.
// Every HTML writer measures and writes through one path (ContainerHtml), so the two lengths
// are equal.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "containerpub.h"
#include "coresvc/biostream.h"
#include "coresvc/tablelink.h"
#include "fasttext.h"
#include "formexport.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "layoutrt/reportmode.h"
#include "recordsint.h"
#include "shapeops.h"

namespace layoutrt {

// ---- Shared writers ---------------------------------------------------------------------------
void ContainerHtml::text(const std::string& t) {
  const int n = int(t.size());
  if (write_ && n && RendererBuilder::Fits(at(), n + 1)) {
    std::memcpy(at(), t.data(), std::size_t(n));
    at()[n] = 0;
  }
  n_ += n;
}
void ContainerHtml::head(Renderer* r) {
  if (r) n_ += r->GenerateHead(at());
}
void ContainerHtml::tail(Renderer* r) {
  if (r) n_ += r->GenerateTail(at());
}
void ContainerHtml::close(Renderer* r) {
  if (r) n_ += r->CloseBlockElement(at());
}
int ContainerHtml::failed() {
  if (write_ && out_ && RendererBuilder::Fits(out_, 1)) out_[0] = 0;
  n_ = 0;
  return 0;
}

int CPtwoPass(char* out, std::uint32_t flags, const std::function<int(ContainerHtml&)>& body) {
  const bool measure = (flags & 0x1) != 0;
  if (!measure) {
    ContainerHtml w(out, true);
    return body(w);
  }
  if (!RendererBuilder::instance || RendererBuilder::instance->mode() == 0) {
    ContainerHtml w(nullptr, false);
    return body(w);
  }
  // The renderer writes already: the same calls into a scratch buffer, given back afterwards
  // with the nesting counters and the caller's limit.
  const auto noPosition = Renderer::iNoPosition, relative = Renderer::iRelativePosition;
  char* const callers = RendererBuilder::OutputLimit();
  int answer = 0;
  for (std::size_t size = 1 << 16; size <= (std::size_t(1) << 30); size *= 4) {
    std::vector<char> scratch(size, 0);
    Renderer::iNoPosition = noPosition;
    Renderer::iRelativePosition = relative;
    RendererBuilder::SetOutputLimit(scratch.data() + scratch.size() - 1);
    ContainerHtml w(scratch.data(), true);
    answer = body(w);
    if (answer >= 0 && std::size_t(answer) + 1 < size) break;
  }
  RendererBuilder::SetOutputLimit(callers);
  Renderer::iNoPosition = noPosition;
  Renderer::iRelativePosition = relative;
  return answer;
}

int CPjspPass(ExportJspRun* run, std::uint32_t flags, const std::function<void(ExportJspRun&)>& body) {
  if (!run) return 0;
  ExportJspRun pass = *run;
  body(pass);
  const int n = int(pass.out.size()) - int(run->out.size());
  if (!(flags & 0x1)) *run = std::move(pass);
  return std::max(n, 0);
}

UIObject* CPrunningBand(UIObject* o) {
  const FormMgr* f = FMrecord(shapeForm(o));
  if (!f || !(f->documentFlags & kFMDocReport) || (f->documentFlags & kFMDocDesign)) return nullptr;
  for (UIObject* c = o->container; c && !(c->objectFlags & kUIOManager); c = c->container)
    if (FMasBand(c)) return c;
  return nullptr;
}

bool CPexportable(const UIObject* o) {
  return o && (o->objectFlags & kUIOVisible) && !(o->objectFlags & kUIODestroyed) && !(o->modeBits & 0x6);
}

std::vector<std::vector<UIObject*>> CPlinesOf(UIObject* part, CPparts which) {
  const auto takes = [which](const UIObject* o) { return which == CPparts::Copies ? CPcopyShows(o) : CPexportable(o); };
  std::vector<UIObject*> objects;
  for (UIObject* o = part ? static_cast<UIContainer*>(part)->first : nullptr; o; o = o->next)
    if (takes(o)) objects.push_back(o);
  std::stable_sort(objects.begin(), objects.end(), [](const UIObject* a, const UIObject* b) {
    return a->top != b->top ? a->top < b->top : a->left < b->left;
  });
  std::vector<std::vector<UIObject*>> lines;
  for (UIObject* o : objects) {
    if (lines.empty() || lines.back().front()->top != o->top) lines.emplace_back();
    lines.back().push_back(o);
  }
  return lines;
}

std::string CPshownText(UIObject* o) {
  FormField* f = FFfield(o);
  char text[256] = {};
  return f && FFgetValueText(f, text) == 0 ? std::string(text) : std::string();
}

int CPput(BIOSTRUCT* s, const std::string& text) {
  return text.empty() || !s ? 0 : bioWrite(s, text.data(), LONG(text.size()));
}

CPkeptRecord::CPkeptRecord(FormRecord* first) {
  if (!first || !first->link) return;
  at_ = first;
  for (FormRecord* c = first; c; c = c->nextCopy)
    if (c->row == first->link->windowRow) at_ = c;
}
CPkeptRecord::~CPkeptRecord() {
  if (at_) FRopenRecord(at_, 0);
}

bool CPwritesOwnRtf(const UIObject* o) {
  return o && o->cls && o->cls->ops[kFOSlotExportRtf] &&
         (o->cls->key == kFMTypeRecord || o->cls->key == kCPMultiRecordType || o->cls->key == kFMTypeTableFrame);
}
int CPobjectRtf(BIOSTRUCT* s, RtfDoc* doc, UIObject* o, const std::string& fieldText) {
  // A container inside writes its own drawing object or table.
  if (CPwritesOwnRtf(o)) return UIop<FOexportRtfOp>(o, kFOSlotExportRtf)(o, s, doc, 0x10);
  return FOBrtfObject(s, doc, o, fieldText);
}
int CPobjectRtf(BIOSTRUCT* s, RtfDoc* doc, UIObject* o) { return CPobjectRtf(s, doc, o, CPshownText(o)); }

std::string CPdrawingLine(const FormFrame& frame) {
  const FormFrame f = frame;
  if (f.style == 5) return {};
  static const char* const kStyles[5] = {"\\dplinesolid", "\\dplinedash", "\\dplinedot", "\\dplinedado",
                                         "\\dplinedadodo"};
  const std::string style = f.style < 5 ? kStyles[f.style] : "\\dplinesolid";
  const std::uint32_t c = f.colour;
  return style + "\\dplinecor" + CPnum(c & 0xFF) + "\\dplinecog" + CPnum((c >> 8) & 0xFF) + "\\dplinecob" +
         CPnum((c >> 16) & 0xFF) + "\\dplinew" + CPnum(f.thickness);
}

namespace lrrecpub {
FormRecord* recordOf(UIObject* o) {
  return o && o->cls && o->cls->key == kFMTypeRecord ? static_cast<FormRecord*>(o) : nullptr;
}
// The table frame a row record is the row of, or null.
FormTable* frameOfRow(FormRecord* r) {
  if (!r || !(r->recordFlags & kFRTableRow)) return nullptr;
  UIObject* c = static_cast<UIObject*>(r)->container;
  return c && c->cls && c->cls->key == kFMTypeTableFrame ? static_cast<FormTable*>(c) : nullptr;
}
ExportHtmlRun* htmlRunOf(void* context) { return static_cast<ExportHtmlRun*>(context); }

// The number of Field objects bound to a table in a record and what it holds.
std::uint32_t FMcountFieldObjects(UIObject* parent) {
  std::uint32_t n = 0;
  for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) {
    if (FormField* f = FFfield(c))
      n += f->binding.kind == kFBTable && f->binding.tableLink && f->binding.fieldNumber ? 1 : 0;
    else if (c->objectFlags & kUIOContainer)
      n += FMcountFieldObjects(c);
  }
  return n;
}

// A record not in a table frame: its children's grid in the one cell of a table.
int recordTableHtml(FormRecord* r, ExportHtmlRun* run, ContainerHtml& w) {
  Renderer* renderer = RendererBuilder::GetInstance(r, 1);
  w.head(renderer);
  w.text("<TABLE><TR><TD>");
  w.tail(renderer);
  w.text(FMcontainerHtml(run, r));
  w.text("</TD></TR></TABLE>\r\n");
  w.close(renderer);
  return w.length();
}

int recordHtml(UIObject* o, void* context, char* out, std::uint32_t flags) {
  FormRecord* r = recordOf(o);
  if (!r) return 0;
  return CPtwoPass(out, flags, [&](ContainerHtml& w) {
    if (FormTable* t = frameOfRow(r)) return FRrowHtml(r, t, htmlRunOf(context), w);
    return recordTableHtml(r, htmlRunOf(context), w);
  });
}

// The indented HTML of a record: a table frame's row a cell per column (no filler); another
// record a table of one cell (a bordered one from frame style 6 on), or its content alone when
// it has no frame.
int recordJsp(UIObject* o, ExportJspRun* run, std::uint32_t flags) {
  FormRecord* r = recordOf(o);
  if (!r) return 0;
  return CPjspPass(run, flags, [&](ExportJspRun& j) {
    if (FormTable* t = frameOfRow(r)) {
      const auto lines = CPlinesOf(r);
      j.indented("<TR>");
      for (std::uint32_t column = 1; column <= t->columnCount; ++column) {
        j.indented("<TD>");
        bool wrote = false;
        for (const auto& line : lines) {
          bool inLine = false;
          for (UIObject* e : line) {
            if (FormTableColumnAt(t, e->left) != column) continue;
            if (wrote && !inLine) j.indented("<BR>");
            j.writeObject(e);
            wrote = inLine = true;
          }
        }
        j.indented("</TD>");
      }
      j.indented("</TR>");
      return;
    }
    const std::uint8_t style = r->frame.style;
    if (style == 5) return j.writeChildren(r);
    j.indented(style < 6 ? "<TABLE>" : "<TABLE BORDER=10>");
    j.indented("<TR>");
    j.indented("<TD>");
    j.writeChildren(r);
    j.indented("</TD>");
    j.indented("</TR>");
    j.indented("</TABLE>");
  });
}

// A record not in a table frame: a text box drawing object at the record's place on the page
// holding its objects, framed unless it has no frame.
int recordRtf(UIObject* o, BIOSTRUCT* s, RtfDoc* doc, std::uint32_t) {
  FormRecord* r = recordOf(o);
  if (!r || frameOfRow(r)) return 0;
  int rc = CPput(s, "\r\n\r\n{\\*\\do\\dobxpage\\dobypage\\dolock\\dodhgt1\\dptxbx\\dptxbxmar0{\\dptxbxtext");
  for (const auto& line : CPlinesOf(r, CPparts::Copies))
    for (UIObject* c : line)
      if (!rc) rc = CPobjectRtf(s, doc, c);
  LongRect at{};
  GlobalObjectBounds(r, &at);
  if (!rc)
    rc = CPput(s, "\\par}\\dpx" + CPnum(at.left) + "\\dpy" + CPnum(at.top) + "\\dpxsize" + CPnum(at.right - at.left) +
                      "\\dpysize" + CPnum(at.bottom - at.top) + CPdrawingLine(r->frame) + "}");
  return rc;
}

// ---- Multirecord ---------------------------------------------------------------------------------
FormMultiRecord* multiOf(UIObject* o) {
  return o && o->cls && o->cls->key == kCPMultiRecordType ? static_cast<FormMultiRecord*>(o) : nullptr;
}
std::int32_t atLeast0(std::int32_t v) { return std::max<std::int32_t>(v, 0); }

// The master record's HTML at the running position: its length, 0 when it failed.
int masterHtml(FormRecord* master, ExportHtmlRun* run, ContainerHtml& w) {
  const int n = recordHtml(master, run, w.at(), w.writing() ? 0 : 0x1);
  w.add(n);
  return n;
}

int multiHtml(UIObject* o, void* context, char* out, std::uint32_t flags) {
  FormMultiRecord* m = multiOf(o);
  if (!m) return 0;
  FormRecord* master = m->master;
  if (!CPexportable(master)) return 0;
  ExportHtmlRun* run = htmlRunOf(context);
  return CPtwoPass(out, flags, [&](ContainerHtml& w) {
    Renderer* renderer = RendererBuilder::GetInstance(m);
    w.head(renderer);
    w.text("<TABLE>");
    w.tail(renderer);
    if (!master->link) {
      // Every cell of the grid repeats the master's output.
      for (std::int32_t row = 0; row < atLeast0(m->rows); ++row) {
        w.text("<TR>");
        for (std::int32_t column = 0; column < atLeast0(m->columns); ++column) {
          w.text("<TD>");
          if (!masterHtml(master, run, w)) {
            w.close(renderer);
            return w.failed();
          }
          w.text("</TD>");
        }
        w.text("</TR>\r\n");
      }
      w.text("</TABLE>\r\n");
      w.close(renderer);
      return w.length();
    }
    // The server repeats the master in a group of a grid row's records.
    TableLink* source = RPrunTableOf(m, master->link);
    w.text("\r\n<ZQE_GROUP SRC=\"" + RMattributeText(FMlinkMoniker(source ? source : master->link).c_str()) +
           "\" FLDS=\"#\" INCR=" + std::to_string(m->columns) + ">\r\n");
    w.text("<TR>");
    w.add(RMwriteScanTag(CPrunningBand(m), master->link, w.at(), w.writing()));
    w.text("<TD>");
    if (!masterHtml(master, run, w)) {
      w.close(renderer);
      return w.failed();
    }
    w.text("</TD></ZQE_SCAN></TR>\r\n</ZQE_GROUP></TABLE>\r\n");
    w.close(renderer);
    return w.length();
  });
}

std::string hex(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(n));
  return text;
}

int multiJsp(UIObject* o, ExportJspRun* run, std::uint32_t flags) {
  FormMultiRecord* m = multiOf(o);
  if (!m || !CPexportable(m->master)) return 0;
  FormRecord* master = m->master;
  return CPjspPass(run, flags, [&](ExportJspRun& j) {
    if (!master->link) {
      j.indented("<TABLE>");
      for (std::int32_t row = 0; row < atLeast0(m->rows); ++row) {
        j.indented("<TR>");
        for (std::int32_t column = 0; column < atLeast0(m->columns); ++column) {
          j.indented("<TD>");
          recordJsp(master, &j, 0);
          j.indented("</TD>");
        }
        j.indented("</TR>");
      }
      j.indented("</TABLE>");
      return;
    }
    TableLink* link = RPrunTableOf(m, master->link);
    const std::size_t number = j.identityOf(m);
    std::string suffix = hex(number), condition;
    if (j.inGroup && FMcountFieldObjects(master) != (link ? link->cursorProps.fields : 0)) {
      // Only the current group's records: the group's value reaches the statement through the
      // page's quoting helper.
      const ExportJspQuery* group = j.query(j.queryName(link, "GroupQuery"));
      const ExportJspQuery* ref = group && group->hasText ? j.query(group->text) : nullptr;
      if (ref && ref->hasText) {
        suffix = j.groupSuffix(ref->text, number, true);
        condition = j.groupCondition(ref->text, group->text);
      }
    }
    const std::string id = j.queryName(link, suffix);
    j.writeLinkQuery(link, master, condition, id);
    const char* layout = m->layout == kMRColumnar ? "fillDown" : "fillAcross";
    const std::string count =
        m->columns == 0 ? "\" rows=\"" + std::to_string(m->rows) : "\" columns=\"" + std::to_string(m->columns);
    j.indented("<vdl:multiRecord query=\"" + RMattributeText(id.c_str()) + count + "\" layout=\"" + layout + "\"/>");
  });
}

// A rectangle drawing object at the grid's place on the page, then each record it shows.
int multiRtf(UIObject* o, BIOSTRUCT* s, RtfDoc* doc, std::uint32_t) {
  FormMultiRecord* m = multiOf(o);
  if (!m || !CPexportable(m->master)) return 0;
  LongRect at{};
  GlobalObjectBounds(m, &at);
  int rc = CPput(s, "\r\n{\\*\\do\\dobxpage\\dobypage\\dolock\\dodhgt0\\dprect\\dpx" + CPnum(at.left) + "\\dpy" +
                        CPnum(at.top) + "\\dpxsize" + CPnum(at.right - at.left) + "\\dpysize" +
                        CPnum(at.bottom - at.top) + CPdrawingLine(m->frame) + "}");
  // Each copy shows its own record; one that shows none is left out.
  CPkeptRecord kept(m->master);
  for (FormRecord* r = m->master; !rc && r; r = r->nextCopy) {
    if (r->link && FRopenRecord(r, 0) != 0) continue;
    rc = recordRtf(r, s, doc, 0);
  }
  return rc;
}

// The plain-text export of a record: a copy exports nothing (its rows are the table frame's or
// the multi-record's to show); a table frame's row is one text line at its rectangle that its
// shown objects join in column order; any other record's objects enter the text where they
// stand.
int recordText(UIObject* o, std::uint32_t flags, void* grid, void* columns) {
  FormRecord* r = recordOf(o);
  if (!r || !(flags & kGridText) || !grid || !columns) return 0;
  if (r->recordFlags & kFRCopy) return 0;
  auto* g = static_cast<ExportCell*>(grid);
  auto& c = *static_cast<ExportColumns*>(columns);
  if (!(r->recordFlags & kFRTableRow)) return FMenterTextObjects(g, c, o);
  LongRect at{};
  GlobalObjectBounds(o, &at);
  return FMenterTextLine(g, c, o, at.left, at.top, at.right, at.bottom);
}
}  // namespace lrrecpub

void setupRecordPublishing(UIClassInfo* c) {
  c->ops[kFOSlotExportDispatch] = reinterpret_cast<UIOpSlot>(lrrecpub::recordText);
  c->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(lrrecpub::recordHtml);
  c->ops[kFOSlotExportRtf] = reinterpret_cast<UIOpSlot>(lrrecpub::recordRtf);
  c->ops[kFOSlotExportJsp] = reinterpret_cast<UIOpSlot>(lrrecpub::recordJsp);
}
void setupMultiRecordPublishing(UIClassInfo* c) {
  c->ops[kFOSlotExportHtml] = reinterpret_cast<UIOpSlot>(lrrecpub::multiHtml);
  c->ops[kFOSlotExportRtf] = reinterpret_cast<UIOpSlot>(lrrecpub::multiRtf);
  c->ops[kFOSlotExportJsp] = reinterpret_cast<UIOpSlot>(lrrecpub::multiJsp);
}
}  // namespace layoutrt
