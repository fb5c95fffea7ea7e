// Crosstabs on report pages: each Crosstab of a band summarises its table when the band is
// composed; the print holds its headings and the rows that fit its height, and says where a
// Breakable crosstab goes on. A published page writes the print as an RTF table.
#include "reportcrosstab.h"

#include <algorithm>
#include <memory>

#include "coresvc/tablelink.h"
#include "crosstab.h"
#include "formexport.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/rtfdoc.h"
#include "layoutrt/shapes.h"
#include "objsvc/summaryanswer.h"

namespace layoutrt {
namespace lrreportcross {
constexpr int kTypeCrosstab = 33;

void crosstabsIn(UIObject* container, std::vector<UIObject*>* out) {
  for (UIObject* o = static_cast<UIContainer*>(container)->first; o; o = o->next) {
    if (RMisCrosstab(o)) out->push_back(o);
    else if (o->objectFlags & kUIOContainer) crosstabsIn(o, out);
  }
}

// The print of one crosstab from answer record `first` on, or null when it prints nothing.
std::shared_ptr<RMcrosstabPrint> printOf(UIObject* o, std::int32_t first) {
  auto* x = static_cast<FormCrosstab*>(o);
  // A running crosstab (in a form) shows its own copies; a report's design never runs.
  if (!x->summariesCell || (x->state & kCrossRunning)) return nullptr;
  CrosstabDefinition def;
  if (FMcrosstabDefinition(o, &def)) return nullptr;
  objsvc::SummaryAnswer* answer = nullptr;
  std::vector<std::string> names;
  if (FMcrosstabAnswer(def, &answer, &names)) return nullptr;
  auto print = std::make_shared<RMcrosstabPrint>();
  print->headings = FMcrosstabHeadings(answer, names);
  print->firstRecord = first;
  TableLink* link = answer->link();
  const LONG records = FMnumberRecords(link);
  // Rows stand one under the other from the summaries cell's top, each a twip below the one
  // before, while they fit the crosstab's height.
  const std::int32_t rowHeight = FMcrosstabRowStep(x);
  std::int32_t top = x->summariesCell->top;
  LONG at = first;
  if (FMfirstRecord(link) == 0 && at > 0) {
    LONG moved = 0;
    if (FMmoveRecord(link, at, &moved) || moved != at) at = records;
  }
  for (; at < records; ++at) {
    if (top + rowHeight > o->height && !print->rows.empty()) break;
    if (at > first) {
      LONG moved = 0;
      if (FMmoveRecord(link, 1, &moved) || moved != 1) break;
    }
    print->rows.push_back(FMcrosstabRecordTexts(def, answer));
    top += rowHeight;
  }
  if (at < records && (x->layoutFlags & kFOBreakable)) {
    print->continues = true;
    print->nextRecord = std::int32_t(at);
  }
  objsvc::SummaryAnswer::free(answer);
  return print;
}

int put(BIOSTRUCT* s, const std::string& text) {
  return text.empty() ? 0 : bioWrite(s, text.data(), LONG(text.size()));
}
std::string num(long long v) { return std::to_string(v); }

// The border of the table's outer edges by the grid style, in the grid colour.
std::string borderOf(RtfDoc* doc, const FormCrosstab* x) {
  std::string b;
  switch (x->gridStyle) {
    case kCrossGridSingle:
    case kCrossGrid3D: b = "\\brdrs"; break;
    case kCrossGridDouble: b = "\\brdrdb"; break;
    case kCrossGridTriple: b = "\\brdrtriple"; break;
    default: return b;
  }
  return b + "\\brdrcf" + num(GetDocColorIndex(doc, x->gridColour & 0xFFFFFFu));
}
// The first and last rows (columns) take the outer border on both their edges; the others a
// single line on their far edge.
std::string edges(std::size_t i, std::size_t n, const char* nearEdge, const char* farEdge, const std::string& b) {
  if (i == 0) return std::string(nearEdge) + b + farEdge + b;
  if (i + 1 == n) return farEdge + b;
  return std::string(farEdge) + "\\brdrs";
}

// The texts of one table cell, each written as the field that shows it.
int cellContent(BIOSTRUCT* s, RtfDoc* doc, const std::vector<FormField*>& fields,
                const std::vector<std::string>& texts, std::size_t from) {
  int rc = 0;
  for (std::size_t k = 0; k < fields.size() && from + k < texts.size() && !rc; ++k) {
    if (k) rc = put(s, "\\line ");
    if (!rc) rc = FOBrtfObject(s, doc, fields[k], texts[from + k]);
  }
  return rc;
}
}  // namespace lrreportcross

using namespace lrreportcross;

bool RMisCrosstab(const UIObject* o) { return o && o->cls && o->cls->key == kTypeCrosstab; }

void RMcaptureCrosstabs(UIManager* design, RMplacedBand* placed, const RMplacedBand* before) {
  placed->crosstabs.clear();
  if (!design || !placed->band) return;
  std::vector<UIObject*> crosstabs;
  crosstabsIn(placed->band, &crosstabs);
  for (UIObject* o : crosstabs) {
    // A crosstab that went on past the band's last placing begins where it stopped.
    const RMcrosstabPrint* was = before ? RMcrosstabPrinted(*before, o) : nullptr;
    if (auto print = printOf(o, was && was->continues ? was->nextRecord : 0))
      placed->crosstabs.push_back({o, std::move(print)});
  }
}

const RMcrosstabPrint* RMcrosstabPrinted(const RMplacedBand& placed, const UIObject* crosstab) {
  for (const RMshownChart& c : placed.crosstabs)
    if (c.object == crosstab) return static_cast<const RMcrosstabPrint*>(c.data.get());
  return nullptr;
}

bool RMcrosstabsGoOn(const RMplacedBand& placed) {
  for (const RMshownChart& c : placed.crosstabs)
    if (static_cast<const RMcrosstabPrint*>(c.data.get())->continues) return true;
  return false;
}

RMshownCrosstabs::RMshownCrosstabs(const std::vector<RMshownChart>& crosstabs) {
  for (const RMshownChart& c : crosstabs) {
    FMcrosstabShowPrint(c.object, static_cast<const RMcrosstabPrint*>(c.data.get()));
    shown_.push_back(c.object);
  }
}
RMshownCrosstabs::~RMshownCrosstabs() {
  for (UIObject* o : shown_) FMcrosstabShowPrint(o, nullptr);
}

int RMrtfCrosstab(BIOSTRUCT* s, RtfDoc* doc, UIObject* o, const RMcrosstabPrint& print, std::int32_t left) {
  auto* x = static_cast<FormCrosstab*>(o);
  const FormCell *cats = x->categoriesCell, *col = x->columnCell;
  if (!cats || !x->summariesCell) return 0;
  CrosstabDefinition def;
  if (FMcrosstabDefinition(o, &def)) return 0;
  const std::string b = borderOf(doc, x);
  const bool wide = x->gridStyle == kCrossGridDouble || x->gridStyle == kCrossGridTriple;
  const std::int32_t L = std::max<std::int32_t>(0, left - (wide ? 50 : 0));
  const std::int32_t H = cats->height;
  const std::int32_t Wc = std::max<std::int32_t>(1, col ? col->width : x->summariesCell->width);
  // The row headings' column, then one a printed column: the first ends where the column cell
  // begins, each further one a column's width on.
  const std::size_t columns = 1 + print.headings.size(), rows = 1 + print.rows.size();
  const std::int32_t firstEdge = left + (col ? col->left : x->summariesCell->left);
  std::vector<FormField*> headingField;
  if (def.column) headingField.push_back(def.column);
  const std::size_t C = def.categories.size(), S = def.summaries.size();
  int rc = put(s, "\r\n");
  for (std::size_t r = 0; r < rows && !rc; ++r) {
    const std::int32_t height = r == 0 ? cats->top : H;
    std::string head = "\\trowd\\trrh-" + num(height) + "\\trleft" + num(L) + "\r\n";
    for (std::size_t c = 0; c < columns; ++c)
      head += edges(r, rows, "\\clbrdrt", "\\clbrdrb", b) + edges(c, columns, "\\clbrdrl", "\\clbrdrr", b) +
              "\\cellx" + num(firstEdge + std::int32_t(c) * Wc);
    rc = put(s, head + "\r\n\\pard\\intbl{");
    for (std::size_t c = 0; c < columns && !rc; ++c) {
      if (r == 0 && c > 0) rc = cellContent(s, doc, headingField, print.headings, c - 1);
      else if (r > 0 && c == 0) rc = cellContent(s, doc, def.categories, print.rows[r - 1], 0);
      else if (r > 0) rc = cellContent(s, doc, def.summaries, print.rows[r - 1], C + (c - 1) * S);
      if (!rc) rc = put(s, "\\cell");
    }
    if (!rc) rc = put(s, "}\\pard\\intbl\\row\r\n");
  }
  if (!rc) rc = put(s, "\\pard");
  return rc;
}
}  // namespace layoutrt
