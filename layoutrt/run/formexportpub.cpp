// Publishing forms: a running form's pages written as an HTML form or page, as RTF, as XML and
// as a JSP page, each over the export grid of its page; the XML property writers of placed
// objects, the pictures objects write beside the published file, and a field's HTML.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/bitmap.h"
#include "coresvc/dbsvc.h"
#include "coresvc/errstack.h"
#include "coresvc/fmtdef.h"
#include "coresvc/fmtostrel.h"
#include "coresvc/fonts.h"
#include "coresvc/tablelink.h"
#include "containerpub.h"
#include "fasttext.h"
#include "formexport.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/band.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/records.h"
#include "layoutrt/render.h"
#include "layoutrt/reportrun.h"
#include "layoutrt/rtfdoc.h"
#include "layoutrt/shapes.h"
#include "picturefile.h"
#include "crosstab.h"
#include "reportcrosstab.h"
#include "reportfiles.h"
#include "shapeops.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"


namespace layoutrt {
namespace lrformpub {
constexpr int kPubFailed = 33026, kPubNoFile = 33057, kPubNoMemory = 33025;

std::string html(const std::string& text) { return RMattributeText(text.c_str()); }
bool isClass(const UIObject* o, const char* name) { return o && o->cls && std::strcmp(o->cls->className, name) == 0; }
std::uint32_t typeOf(const UIObject* o) { return o && o->cls ? o->cls->key : 0; }

// The object's name without the "#" of generated names.
std::string plainName(UIObject* o) {
  char name[256] = {};
  if (o) UIOgetName(o, name);
  return name[0] == '#' ? name + 1 : name;
}

std::string moniker(TableLink* link) { return FMlinkMoniker(link); }
std::string fieldName(TableLink* link, std::uint32_t field) { return FMlinkFieldName(link, field); }

// Whether an object of a page takes part in its export: visible, not internal, not a script's.
bool exportable(const UIObject* o) {
  if (!(o->objectFlags & kUIOVisible) || (o->objectFlags & kUIODestroyed) || (o->modeBits & 0x6)) return false;
  const std::uint32_t type = typeOf(o);
  return type != kFMTypeScript && type != kFMTypeLibrary;
}
bool hasChildren(UIObject* o) { return static_cast<UIContainer*>(o)->first != nullptr; }
// Objects whose children are theirs to write (a field's label and editor, a button's label), not
// the grid's.
bool writesOwnChildren(UIObject* o) { return FFfield(o) || typeOf(o) == kFMTypeText || typeOf(o) == kFMTypeButton; }
// A table frame's heading row, which a published page writes whole as its heading cells.
bool headingRow(UIObject* o) { return typeOf(o) == kFMTypeHeader && static_cast<FormHeader*>(o)->table; }

// Whether an object's children stand in the grid (in a grid of its own when publishing).
bool ownsGrid(UIObject* o, std::uint32_t flags) {
  return hasChildren(o) && !writesOwnChildren(o) && !(headingRow(o) && (flags & kGridPublish) && !(flags & kGridFlat));
}

// A record container that writes its RTF whole: a Multirecord, or a Record that is not a table
// frame's row.
bool wholeRecord(const UIObject* o) {
  if (typeOf(o) == kCPMultiRecordType) return true;
  return typeOf(o) == kFMTypeRecord && !(static_cast<const FormRecord*>(o)->recordFlags & kFRTableRow);
}

// Enters the objects under a container into a grid. Publishing (no text flags): a container's
// children go into a grid of their own in its cell; otherwise, and with `flat`, into the same grid.
int enter(ExportCell* grid, ExportColumns& columns, UIObject* container, std::uint32_t flags) {
  // The export a shape is asked about: the text-file layout, HTML publishing, or the RTF and XML
  // exports.
  const std::uint32_t kind = (flags & kGridText) ? kFOExportText : (flags & kGridPublish) ? kFOExportPublish : kFOExportPages;
  for (UIObject* o = static_cast<UIContainer*>(container)->first; o; o = o->next) {
    if (!exportable(o)) continue;
    const bool shape = kind != kFOExportText && FOisShape(o);
    if (shape) {
      const std::uint32_t takes = FOshapeExportKinds(o, kind);
      if (!takes) continue;
      if (!(takes & kFOExportSelf)) {
        // Only its children take part, in the grid it stands in.
        if (int rc = enter(grid, columns, o, flags)) return rc;
        continue;
      }
    }
    // A crosstab takes part only whole, as the XML and RTF writers take it; HTML and JSP pages
    // leave it out.
    if (RMisCrosstab(o) && (!(flags & kGridWholeFrames) || (flags & kGridPublish))) continue;
    LongRect r{};
    GlobalObjectBounds(o, &r);
    const bool container_ = ownsGrid(o, flags);
    // The XML and RTF writers take a table frame whole (its rows are the records it shows) and
    // a crosstab whole (its copies are its rows).
    const bool frameWhole = ((typeOf(o) == kFMTypeTableFrame || RMisCrosstab(o)) && (flags & kGridWholeFrames)) ||
                            (wholeRecord(o) && (flags & kGridWholeRecords));
    if (container_ && !frameWhole && (flags & (kGridFlat | kGridEvery))) {
      // A shape that takes part as itself stands in the grid before what it holds.
      if (shape && r.right > r.left && r.bottom > r.top &&
          !FMinsertExportObject(grid, columns, o, r.left, r.top, r.right, r.bottom, flags))
        return kPubNoMemory;
      if (int rc = enter(grid, columns, o, flags)) return rc;
      continue;
    }
    if (r.right <= r.left || r.bottom <= r.top) continue;
    ExportCell* cell = FMinsertExportObject(grid, columns, o, r.left, r.top, r.right, r.bottom, flags);
    if (!cell) return kPubNoMemory;
    if (container_ && !frameWhole) {
      // The container's own grid: its cell is the root, with columns of its own.
      ExportColumns inner{};
      if (int rc = enter(cell, inner, o, flags & ~std::uint32_t(kGridNoScan))) return rc;
    }
  }
  return 0;
}

// A page's grid, freed with it.
struct PageGrid {
  ExportCell root;
  ExportColumns columns{};
  ~PageGrid() { FMfreeTextLines(&root); }
};

// ---- Pictures ----------------------------------------------------------------------------------
std::map<std::string, ExportPictureOf>& pictureMakers() {
  static std::map<std::string, ExportPictureOf> makers;
  return makers;
}

std::vector<std::uint8_t> bitmapPicture(UIObject* o) {
  auto* b = static_cast<FormBitmap*>(o);
  const BitmapRec* image = FMbitmapImage(b);
  const BITMAPINFOHEADER* dib = Bitmap_lock(image);
  if (!dib) return {};
  const DWORD size = Bitmap_packedSize(dib);
  std::vector<std::uint8_t> packed;
  if (size >= sizeof(BITMAPINFOHEADER)) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(dib);
    packed.assign(bytes, bytes + size);
  }
  Bitmap_unlock(image);
  return packed;
}

// A file name of the object's own: its plain name, the characters a name may not hold as "_".
std::string pictureName(UIObject* o) {
  std::string name = plainName(o);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
  if (name.empty()) name = "picture";
  return name + ".bmp";
}

// ---- HTML ---------------------------------------------------------------------------------------
// An element wrapped by its renderer: the renderer's head before it and its tail after it (which
// may insert attributes into the element's start tag); without a renderer the element alone.
std::string rendered(Renderer* r, const std::string& element) {
  if (!r || !RendererBuilder::instance) return element;
  std::vector<char> buffer(element.size() + 4096, 0);
  char* const end = buffer.data() + buffer.size() - 1;
  char* const callers = RendererBuilder::OutputLimit();
  RendererBuilder::SetOutputLimit(end);
  int n = r->GenerateHead(buffer.data());
  if (n < 0 || std::size_t(n) + element.size() >= buffer.size()) {
    RendererBuilder::SetOutputLimit(callers);
    return element;
  }
  std::memcpy(buffer.data() + n, element.data(), element.size());
  n += int(element.size());
  n += r->GenerateTail(buffer.data() + n);
  RendererBuilder::SetOutputLimit(callers);
  if (RendererBuilder::Overflowed() || n < 0 || std::size_t(n) >= buffer.size()) return element;
  return std::string(buffer.data(), std::size_t(n));
}

// A Text object's text: escaped, its line ends as line breaks.
std::string textHtml(UIObject* o) {
  std::string out;
  const std::vector<std::string> lines = FOBtextLines(FOBtextObjectText(o));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "<BR>\r\n";
    out += html(lines[i]);
  }
  return lines.size() == 1 && lines[0].empty() ? std::string() : out;
}

using HtmlRun = ExportHtmlRun;
}  // namespace lrformpub

std::string FMtextObjectHtml(UIObject* o) { return lrformpub::textHtml(o); }

namespace lrformpub {

// A button as a form control: a push button submits the form (the form then writes no submit of
// its own), a radio button or check box posts its value under its field's name (its own without
// a field) and shows the value beside it; an on button is checked. A check box posts its checked
// value, the others their label's text; without one, TRUE.
std::string buttonHtml(HtmlRun& run, UIObject* o) {
  auto* b = static_cast<FormButton*>(o);
  UIObject* owner = static_cast<FormObj*>(o)->owner;
  const std::string name = html(plainName(owner && FFfield(owner) ? owner : o));
  // The label's text; a radio button whose label shows nothing posts the value it stands for.
  char label[256] = {};
  std::string value = UIOgetProperty(o, kPRidLabelText, label) == 0 ? label : "";
  const char* own = b->checkedValue.type == kVTText ? VPtext(&b->checkedValue) : nullptr;
  if (b->buttonType == kBtnCheckBox || (b->buttonType == kBtnRadio && value.empty())) value = own ? own : "";
  if (value.empty()) value = "TRUE";
  value = html(value);
  if (b->buttonType == kBtnPush) {
    run.submitWritten = true;
    return "<INPUT TYPE=\"SUBMIT\" NAME=\"" + name + "\" VALUE=\"" + value + "\">";
  }
  const char* type = b->buttonType == kBtnRadio ? "RADIO" : "CHECKBOX";
  const char* checked = (b->buttonState & kBtnOn) ? " CHECKED" : "";
  return std::string("<INPUT TYPE=\"") + type + "\" NAME=\"" + name + "\" VALUE=\"" + value + "\"" + checked + ">" + value;
}

std::string objectHtml(HtmlRun& run, const ExportCell& cell);

// A field's drop-down or list: a select of its list's texts; a list holding anything but texts
// writes nothing.
std::string selectHtml(FormField* f) {
  const auto* list = isClass(f->linked, "List") ? static_cast<const FormList*>(f->linked) : nullptr;
  std::string out = "<SELECT NAME=\"" + html(plainName(f)) + "\">";
  for (std::uint32_t i = 0; list && i < list->items.count; ++i) {
    const ValueProp& item = list->items.items[i];
    const char* text = item.type == kVTText ? VPtext(&item) : nullptr;
    if (!text) return {};
    out += "<OPTION>" + html(text);
  }
  return out + "</SELECT>";
}

std::string fieldHtml(HtmlRun& run, FormField* f) {
  switch (FFrealDisplayType(f)) {
    case kFDEdit:
    case kFDGraphic: return FFwriteHTMLField(f, run.serverTags);
    case kFDLabeled: {
      // The label's text and the field's control in a table.
      std::string inner;
      for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(f))->first; c; c = c->next)
        if (typeOf(c) == kFMTypeText) inner += textHtml(c);
      inner += FFwriteHTMLField(f, run.serverTags);
      return rendered(RendererBuilder::GetInstance(f, 1), "<TABLE><TR><TD>") + inner + "</TD></TR></TABLE>";
    }
    case kFDCombo:
    case kFDList: return selectHtml(f);
    case kFDRadio:
    case kFDCheckBox: {
      std::string out;
      for (UIObject* c = static_cast<UIContainer*>(static_cast<UIObject*>(f))->first; c; c = c->next)
        if (typeOf(c) == kFMTypeButton) out += buttonHtml(run, c);
      return out;
    }
    default: return {};
  }
}

// What a writer of the two passes writes after it measured: into a buffer of the measured size,
// every write checked against the buffer's end; a writer that writes more than it measured
// writes again into a buffer that holds what it answered (inside the same open elements). The
// caller's output limit is given back afterwards. False when it fails or never fits.
bool writtenChecked(int measured, const std::function<int(char*)>& write, std::string* out) {
  constexpr std::size_t kSlack = 256, kLargest = std::size_t(1) << 30;
  std::size_t size = std::size_t(std::max(measured, 0)) + kSlack;
  const auto noPosition = Renderer::iNoPosition, relative = Renderer::iRelativePosition;
  char* const callers = RendererBuilder::OutputLimit();
  while (size <= kLargest) {
    Renderer::iNoPosition = noPosition;
    Renderer::iRelativePosition = relative;
    std::vector<char> buffer(size, 0);
    RendererBuilder::SetOutputLimit(buffer.data() + buffer.size() - 1);
    const int n = write(buffer.data());
    RendererBuilder::SetOutputLimit(callers);
    if (n < 0) return false;
    // Within the limit every write was made whole.
    if (std::size_t(n) + 1 < buffer.size()) {
      out->assign(buffer.data(), std::size_t(n));
      return true;
    }
    size = std::max(size * 2, std::size_t(n) + kSlack);
  }
  return false;
}

// What an object's own HTML operation writes (measured, then written); an element is written
// whole or not at all.
std::string ownHtml(HtmlRun& run, UIObject* o, FObandHtmlOp op) {
  const int n = op(o, &run, nullptr, 0x1);
  std::string text;
  if (n <= 0 || !writtenChecked(n, [&](char* at) { return op(o, &run, at, 0); }, &text)) return {};
  return text;
}

// What a renderer writes to close the block element it opened.
std::string closed(Renderer* r) {
  if (!r || !RendererBuilder::instance) return {};
  char buffer[256] = {};
  char* const callers = RendererBuilder::OutputLimit();
  RendererBuilder::SetOutputLimit(buffer + sizeof buffer - 1);
  const int n = r->CloseBlockElement(buffer);
  RendererBuilder::SetOutputLimit(callers);
  return n > 0 && std::size_t(n) < sizeof buffer && !RendererBuilder::Overflowed() ? std::string(buffer, std::size_t(n))
                                                                                   : std::string();
}

FormHeader* attachedHeader(FormTable* t);

// What the objects of a container placed in a table frame's columns write, column by column:
// in each column the objects standing in it by their left edges, a line break between lines.
std::vector<std::string> columnsHtml(HtmlRun& run, FormTable* t, UIObject* container) {
  std::vector<UIObject*> entries;
  for (UIObject* o = static_cast<UIContainer*>(container)->first; o; o = o->next)
    if (exportable(o)) entries.push_back(o);
  std::stable_sort(entries.begin(), entries.end(), [](const UIObject* a, const UIObject* b) {
    return a->top != b->top ? a->top < b->top : a->left < b->left;
  });
  std::vector<std::string> columns(t->columnCount);
  for (std::uint32_t column = 0; column < t->columnCount; ++column) {
    const UIObject* previous = nullptr;
    for (UIObject* o : entries) {
      if (FormTableColumnAt(t, o->left) != column + 1) continue;
      ExportCell entry;
      entry.object = o;
      const std::string text = objectHtml(run, entry);
      if (text.empty()) continue;
      if (previous && previous->top != o->top) columns[column] += "<BR>";
      columns[column] += text;
      previous = o;
    }
  }
  return columns;
}

// A table frame's heading row: one heading cell per column of its frame holding the labels that
// stand in that column, a blank space in a column without any; a detached heading stands in a
// table of its own.
std::string headerHtml(HtmlRun& run, FormHeader* h) {
  FormTable* t = h->table;
  const bool detached = (h->headerFlags & kTHDetached) != 0;
  std::string out = detached ? (t->gridStyle == kTFGridNone ? "<TABLE>" : "<TABLE BORDER>") : "";
  Renderer* row = RendererBuilder::instance ? RendererBuilder::GetInstance(h) : nullptr;
  out += rendered(row, "<TR>");
  const std::vector<std::string> columns = columnsHtml(run, t, h);
  for (std::uint32_t column = 0; column < t->columnCount; ++column) {
    Renderer* cell = RendererBuilder::instance ? RendererBuilder::GetInstance(h, int(column)) : nullptr;
    out += rendered(cell, "<TH>") + (columns[column].empty() ? "&nbsp;" : columns[column]) + "</TH>" + closed(cell);
  }
  out += "</TR>\r\n" + closed(row);
  if (detached) out += "</TABLE>\r\n";
  return out;
}

std::string objectHtml(HtmlRun& run, const ExportCell& cell) {
  UIObject* o = cell.object;
  if (headingRow(o)) return headerHtml(run, static_cast<FormHeader*>(o));
  // An object with an HTML operation of its own (the record containers among them) writes
  // itself whole.
  if (auto op = o ? UIop<FObandHtmlOp>(o, kFOSlotExportHtml) : nullptr) return ownHtml(run, o, op);
  if (cell.rows) {
    // A container: the table of its own grid.
    return FMgridHtml(cell, [&](const ExportCell& c) { return objectHtml(run, c); });
  }
  if (FormField* f = FFfield(o)) return fieldHtml(run, f);
  if (typeOf(o) == kFMTypeText) return textHtml(o);
  if (typeOf(o) == kFMTypeButton) return buttonHtml(run, o);
  if (FMpublishesPicture(o) || !FMexportPicture(o).empty()) {
    const std::string name = FMwriteExportPicture(o, run.folder);
    if (name.empty()) return {};
    Renderer* r = isClass(o, "Bitmap") ? RendererBuilder::GetInstance(static_cast<FormBitmap*>(o)) : nullptr;
    return rendered(r, "<IMG SRC=\"" + html(name) + "\">");
  }
  return {};
}

// The HTML of a page: the table of its grid.
int pageHtml(HtmlRun& run, UIObject* page, std::string& out) {
  PageGrid grid;
  if (int rc = enter(&grid.root, grid.columns, page, kGridPublish)) return rc;
  out = FMgridHtml(grid.root, [&](const ExportCell& c) { return objectHtml(run, c); });
  return 0;
}

std::vector<UIObject*> pagesOf(UIManager* d) {
  std::vector<UIObject*> pages;
  for (UIObject* p = d->first; p; p = p->next)
    if (typeOf(p) == kFMTypePage) pages.push_back(p);
  return pages;
}

std::string folderOf(const std::string& host) {
  const std::size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? "./" : host.substr(0, slash + 1);
}

bool isReportDocument(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && (f->documentFlags & kFMDocReport);
}

// A report as an HTML page with the database server's tags: its bands written once (the server
// repeats them for every group and record), the first in the head, each other one in the body
// followed by a line break. Every band is measured first, then written into a buffer of that
// size, so that the renderer's two passes see the same calls; a running report writes its design.
UIManager* reportDesignOf(UIManager* document) {
  if (RMrunRecord* rec = RMrunOf(document); rec && rec->data && rec->partner) return rec->partner;
  return document;
}
std::vector<UIObject*> bandsOf(UIManager* design) {
  std::vector<UIObject*> bands;
  for (UIObject* o = design->first; o; o = o->next)
    if (FMasBand(o)) bands.push_back(o);
  return bands;
}
std::vector<int> measuredBands(HtmlRun& run, const std::vector<UIObject*>& bands) {
  std::vector<int> sizes;
  for (UIObject* b : bands) sizes.push_back(RMbandHtml(b, &run, nullptr, 0x1));
  return sizes;
}
bool writtenBand(HtmlRun& run, UIObject* band, int size, std::string* out) {
  return writtenChecked(size, [&](char* at) { return RMbandHtml(band, &run, at, 0); }, out);
}
// The bands after the first, as measured: each that wrote anything followed by a line break.
bool writtenLaterBands(HtmlRun& run, const std::vector<UIObject*>& bands, const std::vector<int>& sizes,
                       std::string& body) {
  for (std::size_t i = 1; i < bands.size(); ++i) {
    std::string band;
    if (!writtenBand(run, bands[i], sizes[i], &band)) return false;
    if (!band.empty()) body += band + "<BR>\r\n";
  }
  return true;
}

int reportHtmlPage(HtmlRun& run, std::string& out) {
  const std::vector<UIObject*> bands = bandsOf(reportDesignOf(run.document));
  const std::vector<int> sizes = measuredBands(run, bands);
  if (RendererBuilder::instance) RendererBuilder::ResetInstance();
  std::string head, body;
  if (!bands.empty() && !writtenBand(run, bands[0], sizes[0], &head)) return kPubFailed;
  if (!writtenLaterBands(run, bands, sizes, body)) return kPubFailed;
  out = "<HTML><HEAD>" + head + "</HEAD>\r\n<BODY>" + body + "</BODY></HTML>";
  return 0;
}

// The form as an HTML page: the first page's HTML in the head, the others in the body, each
// followed by a line break.
int htmlPage(HtmlRun& run, std::string& out) {
  if (isReportDocument(run.document)) return reportHtmlPage(run, out);
  out = "<HTML><HEAD>";
  const std::vector<UIObject*> pages = pagesOf(run.document);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::string page;
    if (int rc = pageHtml(run, pages[i], page)) return rc;
    if (i == 0) {
      out += page + "</HEAD>\r\n<BODY>";
    } else if (!page.empty()) {
      out += page + "<BR>\r\n";
    }
  }
  if (pages.empty()) out += "</HEAD>\r\n<BODY>";
  out += "</BODY></HTML>";
  return 0;
}

// The form as an HTML form that posts its fields to its action (the form's name when it has none).
int htmlForm(HtmlRun& run, std::string& out) {
  const FormMgr* f = FMrecord(run.document);
  const std::string action = f->htmlAction[0] ? std::string(f->htmlAction, strnlen(f->htmlAction, sizeof f->htmlAction))
                                              : plainName(run.document);
  const std::string method = std::string(f->htmlMethod, strnlen(f->htmlMethod, sizeof f->htmlMethod));
  out = "<FORM ACTION=\"" + html(action) + "\" METHOD=\"" + (method.empty() ? "POST" : html(method)) + "\">\r\n";
  for (UIObject* p : pagesOf(run.document)) {
    std::string page;
    if (int rc = pageHtml(run, p, page)) return rc;
    if (!page.empty()) out += page + "\r\n";
  }
  if (!run.submitWritten) out += "<BR><INPUT TYPE=\"SUBMIT\" VALUE=\"SUBMIT\">";
  out += "</FORM>";
  return 0;
}

// ---- The HTML template of a document or an object ----------------------------------------------
// Whether any page of a form holds an object that publishes (the template of a form without
// one is empty).
bool publishesAnything(UIManager* d) {
  for (UIObject* page : pagesOf(d))
    for (UIObject* o = static_cast<UIContainer*>(page)->first; o; o = o->next)
      if (exportable(o)) return true;
  return false;
}

// A report page's template, measured and then written: the document type line, the head with
// the style sheet and the first band, the body element with the body renderer's attributes
// and every other band. The style sheet has a buffer of its own, as large as everything
// measured, so that its rules never share space with the body.
int reportTemplate(HtmlRun& run, Renderer* top, const std::string& doctype, std::string& out) {
  UIManager* design = reportDesignOf(run.document);
  const std::vector<UIObject*> bands = bandsOf(design);
  if (bands.empty()) return kPubFailed;
  std::int64_t need = top->GenerateHeader(nullptr);
  Renderer* body = RendererBuilder::GetInstance(design);
  if (body) need += std::int64_t(body->GenerateHead(nullptr)) + body->GenerateTail(nullptr);
  const std::vector<int> sizes = measuredBands(run, bands);
  for (int n : sizes) need += std::max(n, 0);
  need += top->GenerateFooter();
  constexpr std::int64_t kLargest = std::int64_t(1) << 30;
  if (need < 0 || need > kLargest) return kPubNoMemory;
  RendererBuilder::ResetInstance();

  std::vector<char> sheet(std::size_t(need) + 512, 0);
  char* const callers = RendererBuilder::OutputLimit();
  RendererBuilder::SetOutputLimit(sheet.data() + sheet.size() - 1);
  const int reserved = top->GenerateHeader(sheet.data());
  RendererBuilder::SetOutputLimit(callers);
  std::string head, rest;
  if (!writtenBand(run, bands[0], sizes[0], &head)) return kPubFailed;
  body = RendererBuilder::GetInstance(design);
  const std::string bodyStart = rendered(body, "<BODY><BR>");
  if (!writtenLaterBands(run, bands, sizes, rest)) return kPubFailed;
  top->GenerateFooter();
  // What the sheet holds: the rules written within its space (none for the attribute kinds).
  const std::size_t held = strnlen(sheet.data(), std::size_t(std::clamp(reserved, 0, int(sheet.size()) - 1)));
  out = doctype + "<HTML><HEAD>" + std::string(sheet.data(), held) + head + "</HEAD>\r\n" + bodyStart + rest +
        "</BODY></HTML>";
  return 0;
}

// A single object's template: its own element (a container's with its children in their grid).
// A style-sheet kind puts its rules in a sheet of their own, which the element goes without.
int objectTemplate(HtmlRun& run, Renderer* top, UIObject* o, std::string& out) {
  if (!exportable(o)) return kPubFailed;
  std::vector<char> sheet(4096, 0);
  char* const callers = RendererBuilder::OutputLimit();
  RendererBuilder::SetOutputLimit(sheet.data() + sheet.size() - 1);
  top->initHeader(sheet.data());
  RendererBuilder::SetOutputLimit(callers);
  PageGrid grid;
  LongRect r{};
  GlobalObjectBounds(o, &r);
  ExportCell* cell = FMinsertExportObject(&grid.root, grid.columns, o, r.left, r.top, std::max(r.right, r.left + 1),
                                          std::max(r.bottom, r.top + 1), kGridPublish);
  if (!cell) return kPubNoMemory;
  if (ownsGrid(o, kGridPublish)) {
    ExportColumns inner{};
    if (int rc = enter(cell, inner, o, kGridPublish)) return rc;
  }
  out = objectHtml(run, *cell);
  return 0;
}

// Writes a text to the target, which it replaces only when the whole text was written.
int writeWhole(RMtargetFile& target, const std::string& text) {
  std::FILE* f = std::fopen(target.host().c_str(), "wb");
  if (!f) return kPubNoFile;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? target.commit() : kPubFailed;
}

// The full DOS path of a file name of the document's session.
std::string fullName(UIManager* d, const char* name) {
  auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  char path[MAX_PATH + 1] = {};
  std::string given = name;
  VNMfullPathname(static_cast<VNMSession*>(doc->session), given.data(), path);
  return path[0] ? path : name;
}

bool runningForm(UIManager* d) {
  const FormMgr* f = FMrecord(d);
  return f && !(f->documentFlags & (kFMDocDesign | kFMDocReport));
}

int htmlFile(UIManager* d, const char* fileName, int type, bool asForm, bool serverTags = false) {
  if (!FMrecord(d) || !fileName || !*fileName) return kPubFailed;
  RMtargetFile target(fullName(d, fileName).c_str());
  if (!target.made()) return kPubNoFile;
  if (!RendererBuilder::CreateInstance(type, d)) return 1;
  // A form's page is written in one pass, each element whole; a report's bands measure first.
  if (!isReportDocument(d)) RendererBuilder::ResetInstance();
  HtmlRun run;
  run.document = d;
  run.serverTags = serverTags;
  run.folder = folderOf(target.host());
  std::string text;
  int rc = asForm ? htmlForm(run, text) : htmlPage(run, text);
  RendererBuilder::DestroyInstance();
  if (!rc) rc = writeWhole(target, text);
  return rc;
}

// The renderer's kind for a file: HTML 3.2 attributes for ".htm" and ".html", else HTML 4.0.
int rendererFor(const char* fileName) {
  const char* dot = std::strrchr(fileName, '.');
  const char* slash = std::strrchr(fileName, '\\');
  if (dot && (!slash || dot > slash) && strncasecmp(dot, ".HTM", 4) == 0) return 3;
  return 2;
}

// ---- XML ----------------------------------------------------------------------------------------
// An object where it stands on its page.
ExportPlaced placedOf(UIObject* o, const LongRect& page) {
  LongRect r{};
  GlobalObjectBounds(o, &r);
  ExportPlaced p;
  p.object = o;
  p.left = r.left - page.left;
  p.top = r.top - page.top;
  p.right = r.right - page.left;
  p.bottom = r.bottom - page.top;
  return p;
}

std::string fieldValue(FormField* f) {
  char text[256] = {};
  return FFgetValueText(f, text) ? std::string() : std::string(text);
}

// What a field shows: in a record copy (a table frame's row) the value of that copy's record,
// nothing when the copy shows none.
std::string shownValue(FormField* f) {
  FormRecord* r = FRenclosingRecord(f);
  if (r && r->link && FRopenRecord(r, 0) != 0) return {};
  return fieldValue(f);
}

// Puts each table back on the record it stood on before the writers moved it through its rows.
struct KeptRecords {
  std::vector<std::pair<TableLink*, FormRecord*>> kept;
  void keep(FormRecord* first) {
    if (!first || !first->link) return;
    for (const auto& k : kept)
      if (k.first == first->link) return;
    FormRecord* at = first;
    for (FormRecord* c = first; c; c = c->nextCopy)
      if (c->row == first->link->windowRow) at = c;
    kept.emplace_back(first->link, at);
  }
  // Every table frame's rows under the container.
  void keepFrames(UIObject* container) {
    for (UIObject* o = static_cast<UIContainer*>(container)->first; o; o = o->next) {
      if (typeOf(o) == kFMTypeTableFrame) keep(static_cast<FormTable*>(o)->rowRecord);
      if (hasChildren(o)) keepFrames(o);
    }
  }
  ~KeptRecords() {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) FRopenRecord(it->second, 0);
  }
};

std::string xmlOf(const ExportXmlScale& sc, UIObject* o, const LongRect& page, const std::string& folder);

// The heading row of a table frame whose header stands inside it (a detached header is an object
// of the page of its own); none when hidden.
FormHeader* attachedHeader(FormTable* t) {
  FormHeader* h = t->header;
  return h && !(h->headerFlags & kTHDetached) && exportable(h) ? h : nullptr;
}

// A table frame's rows: its heading row's labels first, then each record copy that shows a
// record, each row's objects as a RECORD.
std::string frameXml(const ExportXmlScale& sc, FormTable* t, const LongRect& page, const std::string& folder) {
  KeptRecords kept;
  kept.keep(t->rowRecord);
  std::string out;
  if (FormHeader* h = attachedHeader(t)) {
    std::string heading;
    for (UIObject* o = h->first; o; o = o->next)
      if (exportable(o)) heading += xmlOf(sc, o, page, folder);
    if (!heading.empty()) out += "\t\t\t<RECORD>\n" + heading + "\t\t\t</RECORD>\n";
  }
  for (FormRecord* r = t->rowRecord; r; r = r->nextCopy) {
    if (r->link && FRopenRecord(r, 0) != 0) continue;
    std::string record;
    for (UIObject* o = static_cast<UIContainer*>(static_cast<UIObject*>(r))->first; o; o = o->next)
      if (exportable(o)) record += xmlOf(sc, o, page, folder);
    out += "\t\t\t<RECORD>\n" + record + "\t\t\t</RECORD>\n";
  }
  return out;
}

// ---- Crosstabs --------------------------------------------------------------------------------
// The cells of a crosstab as its grid shows them: the column headings, then each row's heading
// followed by that row's summaries (while it runs, the copies of its cells).
std::vector<FormCell*> crosstabCells(FormCrosstab* x) {
  std::vector<FormCell*> out;
  for (FormCell* c = x->columnCell; c; c = c->nextCopy) out.push_back(c);
  std::vector<std::int32_t> rows;
  for (FormCell* c = x->categoriesCell; c; c = c->nextCopy) rows.push_back(c->row);
  for (FormCell* c = x->summariesCell; c; c = c->nextCopy)
    if (std::find(rows.begin(), rows.end(), c->row) == rows.end()) rows.push_back(c->row);
  for (std::int32_t row : rows) {
    for (FormCell* c = x->categoriesCell; c; c = c->nextCopy)
      if (c->row == row) out.push_back(c);
    for (FormCell* c = x->summariesCell; c; c = c->nextCopy)
      if (c->row == row) out.push_back(c);
  }
  return out;
}

// Whether an object of a crosstab's cell is written: what a page writes, and the heading a
// column copy shows (made for the run, not stored).
bool cellExports(const FormCell* c, UIObject* o) {
  return exportable(o) || (o == c->headingField && (o->objectFlags & kUIOVisible));
}

// The values a cell's fields show, the answer's link put on the cell's row first.
std::vector<std::string> cellValues(FormCell* c) {
  std::vector<std::string> out;
  FMcrosstabPositionCopy(c);
  for (UIObject* o = c->first; o; o = o->next)
    if (FormField* f = FFfield(o); f && cellExports(c, o)) out.push_back(fieldValue(f));
  return out;
}

// Puts the answer back on the row of the copy that holds the focus (the first row without one).
struct KeptCrosstabRow {
  UIObject* crosstab;
  ~KeptCrosstabRow() {
    FormCell* at = FMcrosstabFocusedCopy(crosstab);
    FMcrosstabPositionCopy(at ? at : static_cast<FormCrosstab*>(crosstab)->categoriesCell);
  }
};

// What a running crosstab of a form shows, as a report's crosstab prints it: the column
// headings, and per row its categories followed by each column's summaries.
RMcrosstabPrint crosstabShown(UIObject* o) {
  auto* x = static_cast<FormCrosstab*>(o);
  KeptCrosstabRow kept{o};
  RMcrosstabPrint print;
  for (FormCell* c = x->columnCell; c; c = c->nextCopy) {
    const std::vector<std::string> v = cellValues(c);
    print.headings.push_back(v.empty() ? std::string() : v.front());
  }
  for (FormCell* r = x->categoriesCell; r; r = r->nextCopy) {
    std::vector<std::string> row = cellValues(r);
    for (std::size_t column = 0; column < std::max<std::size_t>(print.headings.size(), 1); ++column)
      for (FormCell* c = x->summariesCell; c; c = c->nextCopy)
        if (c->row == r->row && c->column == std::int32_t(column)) {
          const std::vector<std::string> v = cellValues(c);
          row.insert(row.end(), v.begin(), v.end());
        }
    print.rows.push_back(std::move(row));
  }
  return print;
}

// A crosstab's XML: the elements of its cells' objects in the order of its grid, each field
// with the value its cell's row shows.
std::string crosstabXml(const ExportXmlScale& sc, UIObject* o, const LongRect& page, const std::string& folder) {
  KeptCrosstabRow kept{o};
  std::string out;
  for (FormCell* c : crosstabCells(static_cast<FormCrosstab*>(o))) {
    FMcrosstabPositionCopy(c);
    for (UIObject* k = c->first; k; k = k->next)
      if (cellExports(c, k)) out += xmlOf(sc, k, page, folder);
  }
  return out;
}

std::string xmlOf(const ExportXmlScale& sc, UIObject* o, const LongRect& page, const std::string& folder) {
  if (typeOf(o) == kFMTypeTableFrame) return frameXml(sc, static_cast<FormTable*>(o), page, folder);
  if (RMisCrosstab(o)) return crosstabXml(sc, o, page, folder);
  const ExportPlaced p = placedOf(o, page);
  FormField* f = FFfield(o);
  return FOBxmlElement(sc, p, f ? fieldValue(f) : std::string(), f ? std::string() : FMwriteExportPicture(o, folder));
}

// The XML of a page's rows: a row without a table frame, of several objects, holding a text of
// more than one line its objects in order; any other row its one-line objects first, then each
// text of several lines and each table frame inside a TABLE element.
std::string pageXml(const ExportXmlScale& sc, UIObject* page, const std::string& folder, int* rc) {
  PageGrid grid;
  *rc = enter(&grid.root, grid.columns, page, kGridEvery | kGridFlat | kGridWholeFrames);
  if (*rc) return {};
  LongRect bounds{};
  GlobalObjectBounds(page, &bounds);
  std::string out;
  for (const ExportRow* row = grid.root.rows; row; row = row->next) {
    std::vector<UIObject*> plain, marked;
    bool frame = false;
    for (const ExportCell* c = row->cells; c; c = c->next) {
      if (!c->object) continue;
      const bool wraps = typeOf(c->object) == kFMTypeText && !FOBtextFitsLine(c->object);
      const bool whole = typeOf(c->object) == kFMTypeTableFrame || RMisCrosstab(c->object);
      frame = frame || whole;
      (wraps || whole ? marked : plain).push_back(c->object);
    }
    if (!frame && !marked.empty() && plain.size() + marked.size() > 1) {
      for (const ExportCell* c = row->cells; c; c = c->next)
        if (c->object) out += xmlOf(sc, c->object, bounds, folder);
      continue;
    }
    for (UIObject* o : plain) out += xmlOf(sc, o, bounds, folder);
    for (UIObject* o : marked) out += "\t\t<TABLE>\n" + xmlOf(sc, o, bounds, folder) + "\t\t</TABLE>\n";
  }
  return out;
}

// ---- RTF ----------------------------------------------------------------------------------------
// A page's rows of objects; a table frame and a record container stand whole in their row and
// write their own RTF.
int pageRows(UIObject* page, std::vector<ExportPlacedRow>* rows) {
  PageGrid grid;
  if (int rc = enter(&grid.root, grid.columns, page, kGridEvery | kGridFlat | kGridWholeFrames | kGridWholeRecords))
    return rc;
  LongRect bounds{};
  GlobalObjectBounds(page, &bounds);
  for (const ExportRow* row = grid.root.rows; row; row = row->next) {
    ExportPlacedRow r;
    r.top = row->top - bounds.top;
    r.bottom = row->bottom - bounds.top;
    for (const ExportCell* c = row->cells; c; c = c->next)
      if (c->object) r.objects.push_back(placedOf(c->object, bounds));
    if (!r.objects.empty()) rows->push_back(std::move(r));
  }
  return 0;
}
}  // namespace lrformpub

using namespace lrformpub;

// ---- The XML property writers ---------------------------------------------------------------------
ExportXmlScale::ExportXmlScale() {
  int perInch = 96;
  if (HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr)) {
    if (const int p = GetDeviceCaps(ic, LOGPIXELSX); p > 0) perInch = p;
    DeleteDC(ic);
  }
  scale_ = std::int64_t(perInch) * 65536 / 1440;
}
ExportXmlScale::ExportXmlScale(int perInch) : scale_(std::int64_t(perInch > 0 ? perInch : 96) * 65536 / 1440) {}

std::string FOBxmlQuoted(const std::string& text) {
  static const std::uint16_t k1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (unsigned char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else if (c >= 0x80) {
      const unsigned code = c < 0xA0 ? k1252[c - 0x80] : c;
      if (code) out += "&#" + std::to_string(code) + ";";
    } else if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
      out += char(c);
  }
  return out;
}

std::string FOBxmlColor(std::uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", unsigned(colour & 0xFFFFFF));
  return text;
}

const char* FOBxmlFrameStyle(unsigned style) {
  static const char* const names[] = {"SOLID_LINE",   "DASH_LINE",          "DOT_LINE",           "DASHDOT_LINE",
                                      "DASHDOTDOT_LINE", "NONE",            "DOUBLE_LINE",        "DOUBLEWIDEEXT_LINE",
                                      "DOUBLEWIDEINT_LINE", "SHADOW_FRAME", "INSIDE_3D",          "OUTSIDE_3D",
                                      "CTL_3D",       "GROUPCTL_3D",        "CTL_FLAT",           "FLAT"};
  return style < 16 ? names[style] : "NONE";
}

std::string FOBxmlPositionSize(const ExportXmlScale& sc, const ExportPlaced& o) {
  char text[160];
  std::snprintf(text, sizeof text, "\t\t\t<POSITION X=\"%d\" Y=\"%d\"/>\n\t\t\t<SIZE width=\"%d\" height=\"%d\"/>\n",
                sc.px(o.left), sc.px(o.top), sc.px(o.right - o.left), sc.px(o.bottom - o.top));
  return text;
}
std::string FOBxmlFrame(const ExportXmlScale& sc, const FormFrame& f) {
  return std::string("\t\t\t<FRAME style=\"") + FOBxmlFrameStyle(f.style) + "\" COLOR=\"" + FOBxmlColor(f.colour) +
         "\" THICKNESS=\"" + std::to_string(sc.px(f.thickness)) + "\"/>\n";
}
std::string FOBxmlLineProp(const ExportXmlScale& sc, const FormFrame& pen) {
  return std::string("\t\t\t<LINEPROP style=\"") + FOBxmlFrameStyle(pen.style) + "\" COLOR=\"" + FOBxmlColor(pen.colour) +
         "\" THICKNESS=\"" + std::to_string(sc.px(pen.thickness)) + "\"/>\n";
}
std::string FOshapeXml(const ExportXmlScale& sc, const ExportPlaced& o) {
  const std::uint32_t type = typeOf(o.object);
  if (type == kFMTypeBox) {
    const auto* b = static_cast<const FormBox*>(o.object);
    return "\t\t<BOX BackColor=\"" + FOBxmlColor(b->fill) + "\">\n" + FOBxmlPositionSize(sc, o) +
           FOBxmlFrame(sc, b->frame) + FOBxmlPattern(b->pattern) + "\t\t</BOX>\n";
  }
  if (type == kFMTypeEllipse) {
    const auto* e = static_cast<const FormBox*>(o.object);
    return "\t\t<ELLIPSE BackColor=\"" + FOBxmlColor(e->fill) + "\">\n" + FOBxmlPositionSize(sc, o) +
           FOBxmlLineProp(sc, e->frame) + FOBxmlPattern(e->pattern) + "\t\t</ELLIPSE>\n";
  }
  if (type == kFMTypeLine) {
    const auto* l = static_cast<const FormLine*>(o.object);
    static const char* const kTypes[] = {"REGULAR_TYPE", "ORTHOGONAL_TYPE", "ELLIPTICAL_TYPE"};
    static const char* const kEdges[] = {"NO_EDGE", "ARROW_EDGE1", "ARROW_EDGE2"};
    return std::string("\t\t<LINE Type=\"") + kTypes[l->type < 3 ? l->type : 0] + "\"  Edge=\"" +
           kEdges[l->ends < 3 ? l->ends : 0] + "\">\n" + FOBxmlPositionSize(sc, o) + FOBxmlLineProp(sc, l->pen) +
           "\t\t</LINE>\n";
  }
  return {};
}
int FOshapeXmlElement(UIObject* o, HANDLE file) {
  LongRect r{};
  GlobalObjectBounds(o, &r);
  ExportPlaced placed;
  placed.object = o;
  placed.left = r.left, placed.top = r.top, placed.right = r.right, placed.bottom = r.bottom;
  const std::string element = FOshapeXml(ExportXmlScale(), placed);
  DWORD written = 0;
  if (!WriteFile(file, element.data(), DWORD(element.size()), &written, nullptr) || written != element.size()) return -1;
  return 0;
}
std::string FOBxmlPattern(const FormPattern& pattern) {
  const std::string style = pattern.style ? std::to_string(pattern.style) : std::string("NONE");
  return "\t\t\t<PATTERN style=\"" + style + "\" COLOR=\"" + FOBxmlColor(pattern.colour) + "\"/>\n";
}
std::string FOBxmlFont(FontId font) {
  const DWORD a = fonGetAttributes(font);
  std::string style;
  if (a & FONATTR_REGULAR) {
    style = "Regular";
  } else {
    if (a & FONATTR_BOLDITALIC)
      style = "BoldItalic";
    else if (a & FONATTR_ITALIC)
      style = "Italic";
    else if (a & FONATTR_BOLD)
      style = "Bold";
    if (a & FONATTR_UNDERLINE) style = "Underline";
    if (a & FONATTR_STRIKEOUT) style = "Strikeout";
  }
  const LOGFONTA* lf = fonGetLogFont(nullptr, font);
  return "\t\t\t\t<FONT Name=\"" + FOBxmlQuoted(lf ? lf->lfFaceName : "") + "\" Size=\"" +
         std::to_string(fonGetPointSize(font)) + "\" Style=\"" + style + "\"/>\n";
}

namespace lrformpub {
// A Text object's element: its looks, its alignment, the font of its text and its lines as laid
// out over its box (the Text library's export; without it its paragraphs in the system font).
// A line with the page-number and page-count characters as the numbers they stand for.
std::string withPageMarks(const std::string& line, const ExportPageMarks* marks) {
  if (!marks) return line;
  std::string out;
  for (char c : line) {
    if (c == kExportPageNumberMark)
      out += marks->number;
    else if (c == kExportPageCountMark)
      out += marks->count ? marks->count() : std::string();
    else
      out += c;
  }
  return out;
}

std::string xmlTextObject(const ExportXmlScale& sc, const ExportPlaced& o, const ExportPageMarks* marks) {
  std::uint32_t colour = 0xFFFFFF, patternColour = 0;
  FormFrame frame{5, 0, 0};
  const FMtextEditorHooks* hooks = FMtextEditorHooksOf();
  if (hooks && hooks->looks) hooks->looks(o.object, &colour, &patternColour, &frame);
  int alignment = 0;
  WORD font = 1;
  std::vector<std::string> lines;
  if (hooks && hooks->exportLines)
    hooks->exportLines(o.object, &alignment, &font, &lines);
  else if (o.bottom > o.top)
    lines = FOBtextLines(FOBtextObjectText(o.object));
  const char* align = alignment == 1 ? "CENTER" : alignment == 2 ? "RIGHT" : "LEFT";
  std::string out = "\t\t<TEXTOBJECT BackColor=\"" + FOBxmlColor(colour) + "\">\n" + FOBxmlPositionSize(sc, o) +
                    FOBxmlFrame(sc, frame) + FOBxmlPattern(FormPattern{patternColour, 0}) + "\t\t\t<TEXT Align=\"" +
                    align + "\">\n" + FOBxmlFont(FontId(font));
  for (const std::string& line : lines) out += "\t\t\t\t<LINE>" + FOBxmlQuoted(withPageMarks(line, marks)) + "</LINE>\n";
  return out + "\t\t\t</TEXT>\n\t\t</TEXTOBJECT>\n";
}
}  // namespace lrformpub

std::string FOBxmlElement(const ExportXmlScale& sc, const ExportPlaced& o, const std::string& fieldText,
                          const std::string& picture, const ExportPageMarks* marks) {
  if (FormField* f = FFfield(o.object)) {
    const char* align = f->alignment == 1 ? "CENTER" : f->alignment == 2 ? "RIGHT" : "LEFT";
    return "\t\t<FIELD BackColor=\"" + FOBxmlColor(f->colour) + "\">\n" + FOBxmlPositionSize(sc, o) +
           FOBxmlFrame(sc, f->frame) + FOBxmlPattern(f->pattern) + "\t\t\t<DATA Align=\"" + align + "\" Value=\"" +
           FOBxmlQuoted(fieldText) + "\">\n" + FOBxmlFont(FontId(f->font)) + "\t\t\t</DATA>\n" + "\t\t</FIELD>\n";
  }
  if (typeOf(o.object) == kFMTypeText) return xmlTextObject(sc, o, marks);
  if (FTobject(o.object)) return FTxmlText(sc, o);
  if (std::string shape = FOshapeXml(sc, o); !shape.empty()) return shape;
  if (!picture.empty()) {
    // A picture: the file written beside the document. Without it the element is left out.
    FormFrame frame{5, 0, 0};
    if (isClass(o.object, "Bitmap")) frame = static_cast<const FormBitmap*>(o.object)->frame;
    return "\t\t<BITMAP>\n" + FOBxmlPositionSize(sc, o) + FOBxmlFrame(sc, frame) + "\t\t\t<IMAGE File=\"" +
           FOBxmlQuoted(picture) + "\"/>\n\t\t</BITMAP>\n";
  }
  return {};
}

// ---- Pictures -------------------------------------------------------------------------------------
void FMsetExportPicture(const char* className, ExportPictureOf make) {
  if (!className) return;
  if (make)
    pictureMakers()[className] = make;
  else
    pictureMakers().erase(className);
}

std::vector<std::uint8_t> FMexportPicture(UIObject* o) {
  if (!o || !o->cls) return {};
  if (const auto it = pictureMakers().find(o->cls->className); it != pictureMakers().end()) return it->second(o);
  if (isClass(o, "Bitmap")) return bitmapPicture(o);
  return {};
}

std::string FMwriteExportPicture(UIObject* o, const std::string& folder) {
  // A chart is drawn as it shows and written as a picture file of its own name.
  if (FMpublishesPicture(o)) {
    std::string file;
    return FMwriteObjectPicture(o, vrplat::DosPathOf(folder).c_str(), &file) == 0 ? file : std::string();
  }
  const std::vector<std::uint8_t> dib = FMexportPicture(o);
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return {};
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof h);
  if (h.biSize < sizeof h || h.biSize > dib.size()) return {};
  const std::uint32_t colours = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
  const std::uint32_t masks = h.biCompression == BI_BITFIELDS && h.biSize == sizeof h ? 12 : 0;
  const std::uint64_t bitsAt = 14ull + h.biSize + colours * 4ull + masks;
  if (bitsAt > 14ull + dib.size()) return {};
  std::uint8_t head[14] = {'B', 'M'};
  vrplat::le::Put32(head + 2, std::uint32_t(14 + dib.size()));
  vrplat::le::Put32(head + 10, std::uint32_t(bitsAt));
  const std::string name = pictureName(o);
  // The picture is written whole beside the document, or not at all.
  RMtargetFile target(vrplat::DosPathOf(folder + name).c_str());
  if (!target.made()) return {};
  std::FILE* f = std::fopen(target.host().c_str(), "wb");
  if (!f) return {};
  bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head && std::fwrite(dib.data(), 1, dib.size(), f) == dib.size();
  ok = std::fclose(f) == 0 && ok;
  return ok && target.commit() == 0 ? name : std::string();
}

// ---- Fields -----------------------------------------------------------------------------------------
std::string FFwriteDateTimeScript(bool time) {
  std::string out =
      "<SCRIPT LANGUAGE=\"JavaScript\">\r\n \t\t  <!-- Hide the JavaScript from older browsers \r\n"
      "           var now = new Date() \r\n";
  if (!time) {
    out +=
        "month = now.getMonth() + 1 \r\n          if (month < 10) \r\n          { \r\n\t         month = \"0\" + month "
        "\r\n          } \r\n          day = now.getDate() \r\n          if (day < 10)  \r\n          { \r\n\t         "
        "day = \"0\" + day \r\n          } \r\n          f = month + \"/\" + day + \"/\" + now.getFullYear() \r\n";
  } else {
    // The 12-hour clock: 0 and 12 read 12, the hours from 12 on PM.
    out +=
        "hours = now.getHours() \r\n           ampm = \"AM\"  \r\n           if (hours > 11)  \r\n           { \r\n "
        "\t         ampm = \"PM\" \r\n           } \r\n           hours = hours % 12 \r\n           if (hours == 0)  \r\n"
        "           { \r\n \t         hours = 12 \r\n           } \r\n           if (hours < 10) \r\n           { \r\n "
        "\t         hours = \"0\" + hours \r\n           } \r\n           minutes = now.getMinutes() \r\n           if "
        "(minutes < 10)  \r\n           { \r\n \t         minutes = \"0\" + minutes \r\n           } \r\n           "
        "seconds = now.getSeconds() \r\n           if (seconds < 10)  \r\n           { \r\n \t         seconds = \"0\" "
        "+ seconds \r\n           } \r\n           f = hours + \":\" + minutes + \":\" + seconds + \" \" + ampm\r\n";
  }
  return out + "document.write(f)  \r\n \t\t  // End hiding of script -->  \r\n           </SCRIPT>";
}

std::string FFformatPattern(FormField* f) {
  std::uint16_t type = 0, sub = 0;
  FFbindingType(&f->binding, &type, &sub);
  int (*picture)(char*, WORD) = nullptr;
  switch (type) {
    case kFTDate: picture = GetOstrelDateFormat; break;
    case kFTLogical: picture = GetOstrelBoolFormat; break;
    case kFTShort: picture = GetOstrelShortIntFormat; break;
    case kFTLong: picture = GetOstrelLongIntFormat; break;
    case kFTNumber: picture = GetOstrelDoubleFormat; break;
    case kFTFloat: picture = GetOstrelLongDoubleFormat; break;
    case kFTTime: picture = GetOstrelTimeFormat; break;
    case kFTTimestamp: picture = GetOstrelTimeStampFormat; break;
    default: return {};
  }
  char buffer[256] = {};
  const int n = picture(buffer, FFgetFormat(f));
  return n > 0 ? std::string(buffer, strnlen(buffer, std::min<std::size_t>(std::size_t(n), sizeof buffer - 1)))
               : std::string();
}

std::string FFwriteHTMLField(FormField* f, bool serverTags) {
  UIManager* m = static_cast<const UIContainer*>(static_cast<UIObject*>(f))->manager;
  if (!FMrecord(m)) m = nullptr;
  const FormMgr* doc = FMrecord(m);
  const bool report = doc && (doc->documentFlags & kFMDocReport);
  TableLink* link = f->binding.tableLink;
  const bool server = report || (f->fieldFlags & kFFReadOnly) || (f->marks & kFFComputed) ||
                      FFrealDisplayType(f) == kFDGraphic || f->binding.kind != kFBTable || FRenclosingRecord(f);
  std::string element;
  if (server) {
    if (f->binding.kind == kFBTable) {
      if (!link) return {};
      // While a report runs, its field names the table the run reads.
      TableLink* source = RPrunTableOf(f, link);
      element = "<ZQE_FIELD SRC=\"" + html(moniker(source ? source : link)) + "\" FLDS=\"" +
                html(fieldName(link, f->binding.fieldNumber));
      const std::string format = FFformatPattern(f);
      if (!format.empty()) element += "\" FORMAT=\"" + html(format);
      element += "\">";
    } else if (f->binding.kind == kFBSpecial) {
      switch (f->binding.specialCode) {
        case kFSToday: element = "<ZQE_FIELD PARAM=\"DATE\">"; break;
        case kFSNow: element = "<ZQE_FIELD PARAM=\"TIME\">"; break;
        case kFSTimestamp: element = "<ZQE_FIELD PARAM=\"TIMESTAMP\">"; break;
        case kFSTableName:
          if (link && link->tableName) element = html(link->tableName);
          break;
        case kFSRecordNumber:
          if (link) element = "<ZQE_FIELD SRC=\"" + html(moniker(link)) + "\" FLDS=\"#\">";
          break;
        case kFSFieldCount:
          if (link) element = std::to_string(link->cursorProps.fields);
          break;
        case kFSPageNumber:
        case kFSPageCount: {
          if (report || !m) break;
          std::int32_t count = 0, at = 0;
          UIObject* page = f;
          while (page && page->container && page->container != m) page = page->container;
          for (UIObject* p = m->first; p; p = p->next)
            if (typeOf(p) == kFMTypePage) {
              ++count;
              if (p == page) at = count;
            }
          const std::int32_t first = doc->printFirstNumber ? doc->printFirstNumber : 1;
          element = std::to_string(f->binding.specialCode == kFSPageNumber ? at + first - 1 : count);
          break;
        }
        default: break;
      }
    }
  } else {
    std::uint16_t type = 0, sub = 0;
    FFbindingType(&f->binding, &type, &sub);
    const std::string name = html(plainName(f));
    // With server tags the server fills in the control's value under the control's name.
    const std::string value = "<ZQE_FIELD PARAM=\"" + name + "\">";
    if (type == kFTBlob && (sub == kFSubMemo || sub == kFSubFormattedMemo))
      element = "<TEXTAREA NAME=\"" + name + "\">" + (serverTags ? value : std::string()) + "</TEXTAREA>";
    else
      element = "<INPUT TYPE=\"TEXT\" NAME=\"" + name + "\"" + (serverTags ? " VALUE=\"" + value + "\"" : std::string()) + ">";
  }
  if (element.empty()) return {};
  return rendered(RendererBuilder::GetInstance(f, 0), element);
}

void FMshowPublishError(int rc) {
  APInfo* app = rc ? AppGetInfo() : nullptr;
  if (!app) return;
  OpenErrorStack(app);
  LogErrorStack(app, DWORD(rc), 1);
  CloseErrorStack(app);
}

// ---- The document writers ---------------------------------------------------------------------------
std::string FMcontainerHtml(ExportHtmlRun* given, UIObject* container) {
  ExportHtmlRun local;
  ExportHtmlRun& run = given ? *given : local;
  PageGrid grid;
  if (!container || enter(&grid.root, grid.columns, container, kGridPublish)) return {};
  return FMgridHtml(grid.root, [&](const ExportCell& c) { return objectHtml(run, c); });
}

namespace lrformpub {
// Copies a text into the buffer unless measuring (flag bit 0x1); its length.
int htmlInto(const std::string& text, char* out, std::uint32_t flags) {
  if (!(flags & 0x1) && out) std::memcpy(out, text.data(), text.size());
  return int(text.size());
}
}  // namespace lrformpub

// A box is a table of one cell holding its contents, wrapped by its renderer; an invisible box
// of a running report writes only its contents.
int FOboxHtml(UIObject* o, void* context, char* out, std::uint32_t flags) {
  auto* run = static_cast<ExportHtmlRun*>(context);
  const std::string children = FMcontainerHtml(run, o);
  const FormMgr* f = FMrecord(static_cast<UIContainer*>(o)->manager);
  if (f && (f->documentFlags & kFMDocReport) && (f->runState & kFMRunMode) && (o->layoutFlags & kFOInvisible))
    return htmlInto(children, out, flags);
  Renderer* r = RendererBuilder::instance ? RendererBuilder::GetInstance(static_cast<FormBox*>(o)) : nullptr;
  return htmlInto(rendered(r, "<TABLE><TR><TD>") + children + "</TD></TR></TABLE>" + closed(r), out, flags);
}

// An ellipse is a bordered table of one cell holding its contents; without contents nothing.
int FOellipseHtml(UIObject* o, void* context, char* out, std::uint32_t flags) {
  const std::string children = FMcontainerHtml(static_cast<ExportHtmlRun*>(context), o);
  if (children.empty()) return 0;
  return htmlInto("<TABLE BORDER><TR><TD>" + children + "</TD></TR></TABLE>", out, flags);
}

std::string FMobjectHtml(ExportHtmlRun* given, UIObject* o) {
  ExportHtmlRun local;
  ExportCell entry;
  entry.object = o;
  return o ? objectHtml(given ? *given : local, entry) : std::string();
}
std::string FMheaderHtml(ExportHtmlRun* given, FormHeader* h) {
  ExportHtmlRun local;
  return h && h->table ? headerHtml(given ? *given : local, h) : std::string();
}

std::string FMformHtml(UIManager* d, bool asForm, bool serverTags) {
  HtmlRun run;
  run.document = d;
  run.serverTags = serverTags;
  run.folder = "./";
  std::string text;
  return FMrecord(d) && !(asForm ? htmlForm(run, text) : htmlPage(run, text)) ? text : std::string();
}

namespace lrformpub {
std::map<std::string, std::string>& publishSettings() {
  static std::map<std::string, std::string> settings;
  return settings;
}
}  // namespace lrformpub

void FMsetPublishSetting(const char* name, const char* value) {
  if (!name) return;
  if (value)
    publishSettings()[name] = value;
  else
    publishSettings().erase(name);
}

std::string FMpublishSetting(const char* name) {
  const auto found = name ? publishSettings().find(name) : publishSettings().end();
  return found == publishSettings().end() ? std::string() : found->second;
}

std::string FMhtmlTemplate(UIObject* object, int kind, const std::string& doctype) {
  UIManager* d = object ? shapeForm(object) : nullptr;
  if (!FMrecord(d)) return {};
  const bool whole = object == static_cast<UIObject*>(d);
  const bool report = whole && isReportDocument(d);
  // A document without anything to publish has no template.
  if (report && bandsOf(reportDesignOf(d)).empty()) return {};
  if (whole && !report && !publishesAnything(d)) return {};
  Renderer* top = RendererBuilder::CreateInstance(kind, d);
  if (!top) return {};
  HtmlRun run;
  run.document = d;
  run.folder = "./";
  std::string text;
  int rc = 0;
  if (report) {
    rc = reportTemplate(run, top, doctype, text);
  } else {
    // A form's controls and a single object are written element by element, each whole.
    RendererBuilder::ResetInstance();
    run.submitWritten = false;
    rc = whole ? htmlForm(run, text) : objectTemplate(run, top, object, text);
  }
  RendererBuilder::DestroyInstance();
  return rc ? std::string() : text;
}

int FMwriteAsHTMLForOKelClient(UIManager* d, const char* fileName, int flag) {
  return htmlFile(d, fileName, flag ? 2 : 3, false);
}

namespace lrformpub {
int publishHtml(UIManager* d, const char* fileName, bool serverTags) {
  const FormMgr* f = FMrecord(d);
  if (!f || !fileName) return 0;
  const int rc = htmlFile(d, fileName, rendererFor(fileName), !(f->documentFlags & kFMDocReport), serverTags);
  FMshowPublishError(rc);
  return rc ? 0 : 1;
}
}  // namespace lrformpub

int FMwriteHtmlFile(UIManager* d, const char* fileName) { return publishHtml(d, fileName, false); }
int FMwriteHtmlFileWithServerTags(UIManager* d, const char* fileName) { return publishHtml(d, fileName, true); }

int FMwriteFormXml(UIManager* d, const char* fileName) {
  if (!runningForm(d) || !fileName || !*fileName) return kPubFailed;
  RMtargetFile target(fullName(d, fileName).c_str());
  if (!target.made()) return kPubNoFile;
  const ExportXmlScale sc;
  const std::string folder = folderOf(target.host());
  std::string text = "<?xml version=\"1.0\" ?>\n<FORM>\n";
  for (UIObject* page : pagesOf(d)) {
    int rc = 0;
    const std::string body = pageXml(sc, page, folder, &rc);
    if (rc) return rc;
    text += "\t<PAGE>\n" + body + "\t</PAGE>\n";
  }
  return writeWhole(target, text + "</FORM>\n");
}

int FMwriteFormRtf(UIManager* d, const char* fileName) {
  const FormMgr* f = FMrecord(d);
  if (!runningForm(d) || !fileName || !*fileName) return kPubFailed;
  RMtargetFile target(fullName(d, fileName).c_str());
  if (!target.made()) return kPubNoFile;
  const std::vector<UIObject*> pages = pagesOf(d);
  KeptRecords kept;
  for (UIObject* page : pages) kept.keepFrames(page);
  const int rc = FOBwriteRtfDocument(target.dos(), [&](BIOSTRUCT* s, RtfDoc* doc) {
    int rc = 0;
    if (f->pageWidth > 0 && f->pageHeight > 0) {
      const std::string paper = "\\paperw" + std::to_string(f->pageWidth) + "\\paperh" + std::to_string(f->pageHeight) +
                                "\\widowctrl\r\n\r\n\\sectd\r\n\r\n";
      rc = bioWrite(s, paper.data(), LONG(paper.size()));
    }
    for (std::size_t i = 0; !rc && i < pages.size(); ++i) {
      std::vector<ExportPlacedRow> rows;
      rc = pageRows(pages[i], &rows);
      if (!rc && i > 0) rc = bioWrite(s, "\\page\r\n", 7);
      LongRect bounds{};
      GlobalObjectBounds(pages[i], &bounds);
      const std::int32_t width = bounds.right - bounds.left;
      if (!rc)
        rc = FOBrtfRows(s, doc, rows, 0, width, 0, true, true, [&](const ExportPlaced& o) {
          if (RMisCrosstab(o.object)) return RMrtfCrosstab(s, doc, o.object, crosstabShown(o.object), o.left);
          FormField* field = FFfield(o.object);
          return CPobjectRtf(s, doc, o.object, field ? shownValue(field) : std::string());
        });
    }
    return rc;
  });
  return rc ? rc : target.commit();
}

int FMwriteFormJsp(UIManager* d, const char* fileName) {
  const FormMgr* f = FMrecord(d);
  if (!runningForm(d) || !fileName || !*fileName) return kPubFailed;
  RMtargetFile target(fullName(d, fileName).c_str());
  if (!target.made()) return kPubNoFile;
  ExportJspRun r;
  r.form = true;
  r.master = f->dataModel;
  r.publishDir = folderOf(target.host());
  std::string alias, path;
  FMsplitAliasPath(r.master, &alias, &path);
  if (alias.empty()) alias = "Sample";
  const std::string name = plainName(d);
  r.out = "<%@ page language=\"java\" %>\r\n<%@ taglib uri=\"/WEB-INF/lib/vdltags.jar\" prefix=\"vdl\" %>\r\n";
  r.out += FMjspQuoteHelpers();
  r.out += "\n<HTML>\r\n\t<BODY>\r\n\t\t<H1>" + html(name) + "</H1>\r\n<vdl:database id=\"" + html(alias) +
           "\" url=\"jdbc:zqea://" + html(FMjspLocalHost()) + "/" + html(alias) + ";SM=SessionMgr\"/>\r\n";
  if (r.master) {
    r.writeQueryTag(r.master, "", "");
    r.out += "\r\n";
  }
  const std::string rootId = r.master ? r.queryName(r.master, "") : std::string();
  r.out += "\t\t<vdl:form id=\"" + html(name + "_form") + "\" query=\"" + html(rootId) + "\">\r\n";
  for (UIObject* page : pagesOf(d)) {
    PageGrid grid;
    // A table frame is one cell: it writes its query and the table that shows its records.
    if (int rc = enter(&grid.root, grid.columns, page, kGridPublish | kGridWholeFrames)) return rc;
    r.level = 2;
    // Each cell's content is what its object writes through the run, indented at its depth.
    const std::string table = FMgridHtmlIndented(
        grid.root,
        [&](const ExportCell& c) {
          FormField* field = FFfield(c.object);
          // The record containers and table frames write their own elements.
          const bool own = typeOf(c.object) == kFMTypeTableFrame || typeOf(c.object) == kFMTypeRecord ||
                           typeOf(c.object) == kCPMultiRecordType;
          const bool text = typeOf(c.object) == kFMTypeText;
          if (!field && !own && !text) return std::string();
          const std::string before = r.out;
          r.out.clear();
          if (own)
            r.writeObject(c.object);
          else if (text)
            r.writeText(c.object);
          else
            r.writeField(field);
          std::string mine = r.out;
          r.out = before;
          while (!mine.empty() && (mine.back() == '\n' || mine.back() == '\r')) mine.pop_back();
          const std::size_t first = mine.find_first_not_of('\t');
          return first == std::string::npos ? std::string() : mine.substr(first);
        },
        3);
    r.out += table + "\r\n";
  }
  if (!r.submitWritten) {
    r.out += "\t\t\t<TABLE>\r\n\t\t\t\t<TR>\r\n";
    for (const char* action : {"first", "previous", "next", "last", "update", "delete", "submit"})
      r.out += std::string("\t\t\t\t\t<TD><vdl:button action=\"") + action + "\"/></TD>\r\n";
    r.out += "\t\t\t\t</TR>\n\t\t\t</TABLE>\r\n";
  }
  r.out += "\t\t</vdl:form>\r\n\t</BODY>\r\n</HTML>\r\n";
  return writeWhole(target, r.out);
}
}  // namespace layoutrt
