// The print server's PDF engine: the publisher's paths, fills, dashes and transforms as cairo
// calls on a PDF surface, texts in the FreeType faces the text output measured (set as the
// spooler's output module sets them), pictures as images, and links and named destinations as
// the PDF surface's tags. Loaded by the server by its path, so that cairo stays out of every
// program that links the server's library without publishing PDF.
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "settext.h"
#include "vrpdfengine.h"

namespace {

// A page unit is 1/1200 inch and a point 1/72 inch, so 1200 units make 72 points: a page of 10200
// by 13200 units becomes 612 by 792 points.
constexpr double kPoints = 72.0 / 1200.0;  // points per page unit

// State behind the void* handle. `surface` and `cr` are made by the first BeginPage and dropped by
// Finish; while `page` is true both exist, which is why the drawing methods test `page` alone.
struct Engine {
  std::string path;
  std::map<int, std::string> info;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double width = 0, height = 0;  // the open page's, page units
  // `failed` is set when the surface cannot be made and stays set, so each later BeginPage answers
  // -1.
  bool page = false, failed = false;
  bool drawn = false;  // the open page has a drawing
  // Cairo has a single source for strokes and fills, so the two colours are kept here and put in
  // by Source just before use.
  uint32_t fill = 0, stroke = 0;
  vrprintout::Faces faces;
};

Engine* Of(void* e) { return static_cast<Engine*>(e); }

// Red is the low byte: 0x0000FF gives (1, 0, 0). Bits 24 and up are ignored.
void Source(cairo_t* cr, uint32_t colour) {
  cairo_set_source_rgb(cr, (colour & 255) / 255.0, ((colour >> 8) & 255) / 255.0, ((colour >> 16) & 255) / 255.0);
}

// Page space on cairo's points: y upwards from the page's lower left corner.
void PageSpace(Engine& e) {
  cairo_matrix_t m;
  // Gives y' = (height - y) * kPoints: on a page 13200 units high, y = 0 lands at 792 points and y
  // = 13200 at 0. Setting the matrix replaces whatever transform the page before left.
  cairo_matrix_init(&m, kPoints, 0, 0, -kPoints, 0, e.height * kPoints);
  cairo_set_matrix(e.cr, &m);
}

// A text made an attribute value of a tag: quoted, its quotes and backslashes escaped.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A bare quote would end the value early and the rest would be read as further attributes:
    // O'Neil becomes 'O\'Neil'.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Three decimals, as 72.000; an infinity or NaN is written as 0.000, because tag attributes take
// plain numbers only.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", std::isfinite(v) ? v : 0.0);
  return text;
}

void* Create() { return new Engine; }

void Destroy(void* engine) {
  Engine* e = Of(engine);
  if (e->cr) cairo_destroy(e->cr);
  if (e->surface) cairo_surface_destroy(e->surface);
  delete e;
}

int SetFile(void* engine, const char* path) {
  Engine* e = Of(engine);
  // The surface is created with its path, so the path cannot change until Finish has dropped the
  // surface.
  if (e->surface || !path || !*path) return -1;
  e->path = path;
  return 0;
}

int SetInfo(void* engine, int key, const char* text) {
  if (key < 0 || key > 4 || !text) return -1;
  // Kept even without a surface: BeginPage hands the stored texts to the surface once it is made.
  // The key is the index into `kinds`, hence the range 0 to 4.
  Of(engine)->info[key] = text;
  if (Of(engine)->surface) {
    static const cairo_pdf_metadata_t kinds[] = {CAIRO_PDF_METADATA_TITLE, CAIRO_PDF_METADATA_AUTHOR,
                                                 CAIRO_PDF_METADATA_SUBJECT, CAIRO_PDF_METADATA_KEYWORDS,
                                                 CAIRO_PDF_METADATA_CREATOR};
    cairo_pdf_surface_set_metadata(Of(engine)->surface, kinds[key], text);
  }
  return 0;
}

int EndPage(void* engine) {
  Engine* e = Of(engine);
  if (!e->page) return -1;
  e->drawn = false;
  cairo_show_page(e->cr);
  // Cleared even when cairo reports an error, so that the page is not ended twice.
  e->page = false;
  return cairo_status(e->cr) == CAIRO_STATUS_SUCCESS ? 0 : -3;
}

int BeginPage(void* engine, double width, double height) {
  Engine* e = Of(engine);
  // The negated comparisons refuse NaN as well as zero and negative sizes; the upper limit also
  // keeps out infinity.
  if (e->failed || e->path.empty() || !(width > 0) || !(height > 0) || width > 1e6 || height > 1e6) return -1;
  if (e->page) EndPage(engine);
  if (!e->surface) {
    e->surface = cairo_pdf_surface_create(e->path.c_str(), width * kPoints, height * kPoints);
    if (cairo_surface_status(e->surface) != CAIRO_STATUS_SUCCESS) {
      e->failed = true;
      return -3;
    }
    // Each key is in the map already, so SetInfo adds no element while the loop walks it.
    for (const auto& [key, text] : e->info) SetInfo(engine, key, text.c_str());
    e->cr = cairo_create(e->surface);
  } else {
    // Cairo takes a new page size only before anything is drawn on that page, so this follows
    // EndPage and precedes all drawing.
    cairo_pdf_surface_set_size(e->surface, width * kPoints, height * kPoints);
  }
  e->width = width, e->height = height;
  e->page = true;
  // Needs the new height, which places the origin.
  PageSpace(*e);
  // Cairo's path outlives a shown page; without this, points left over would join the new page's
  // first path.
  cairo_new_path(e->cr);
  return 0;
}

int Finish(void* engine) {
  Engine* e = Of(engine);
  if (!e->surface) return -1;
  if (e->page) EndPage(engine);
  cairo_destroy(e->cr);
  e->cr = nullptr;
  cairo_surface_finish(e->surface);
  // Read after finishing, when the last output has been written, and before the surface is
  // released. If the surface could not be made, `cr` is null here, which cairo_destroy accepts.
  cairo_status_t status = cairo_surface_status(e->surface);
  cairo_surface_destroy(e->surface);
  e->surface = nullptr;
  return status == CAIRO_STATUS_SUCCESS ? 0 : -3;
}

// The operations below draw on the open page only.
#define OPEN(e)      \
  Engine* e = Of(engine); \
  if (!e->page) return -1

// Path calls answer 0 without asking cairo: its context keeps the first error, and EndPage reports
// it as -3. Points are transformed as they are added, so a later Concat leaves them where they
// are.
int MoveTo(void* engine, double x, double y) {
  OPEN(e);
  cairo_move_to(e->cr, x, y);
  return 0;
}
int LineTo(void* engine, double x, double y) {
  OPEN(e);
  cairo_line_to(e->cr, x, y);
  return 0;
}
int CurveTo(void* engine, double x1, double y1, double x2, double y2, double x3, double y3) {
  OPEN(e);
  cairo_curve_to(e->cr, x1, y1, x2, y2, x3, y3);
  return 0;
}
int ClosePath(void* engine) {
  OPEN(e);
  if (cairo_has_current_point(e->cr)) cairo_close_path(e->cr);
  return 0;
}
int NewPath(void* engine) {
  OPEN(e);
  cairo_new_path(e->cr);
  return 0;
}
// Needs no open page; the colour holds across pages until it is set again.
int SetFillColour(void* engine, uint32_t colour) {
  Of(engine)->fill = colour;
  return 0;
}
int SetStrokeColour(void* engine, uint32_t colour) {
  Of(engine)->stroke = colour;
  return 0;
}
int SetDash(void* engine, const double* lengths, int count, double phase) {
  OPEN(e);
  if (count < 0 || (count > 0 && !lengths)) return -1;
  // A negative length would put the context into a lasting error, so it is refused before cairo
  // sees it; the comparison's form refuses NaN too. A count of 0 gives solid lines.
  for (int i = 0; i < count; ++i)
    if (!(lengths[i] >= 0) || !std::isfinite(lengths[i])) return -1;
  cairo_set_dash(e->cr, lengths, count, std::isfinite(phase) ? phase : 0);
  return cairo_status(e->cr) == CAIRO_STATUS_SUCCESS ? 0 : -1;
}
int SetLineCap(void* engine, int cap) {
  OPEN(e);
  cairo_set_line_cap(e->cr, cap == 1 ? CAIRO_LINE_CAP_ROUND : cap == 2 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
  return 0;
}
int SetLineJoin(void* engine, int join) {
  OPEN(e);
  cairo_set_line_join(e->cr, join == 1 ? CAIRO_LINE_JOIN_ROUND : join == 2 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
  return 0;
}
int SetLineWidth(void* engine, double width) {
  OPEN(e);
  // A zero, negative or non-finite width becomes one page unit, 0.06 points before any Concat.
  cairo_set_line_width(e->cr, std::isfinite(width) && width > 0 ? width : 1);
  return 0;
}
int Stroke(void* engine) {
  OPEN(e);
  Source(e->cr, e->stroke);
  // Uses the path up, as cairo_fill does: outlining and filling one shape takes building its path
  // twice.
  cairo_stroke(e->cr);
  e->drawn = true;
  return 0;
}
// The flag runs opposite to the rule of PdfEngine::Fill, where 1 means winding.
int Fill(void* engine, int evenOdd) {
  OPEN(e);
  Source(e->cr, e->fill);
  cairo_set_fill_rule(e->cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_fill(e->cr);
  e->drawn = true;
  return 0;
}
int Concat(void* engine, const double m[6]) {
  OPEN(e);
  cairo_matrix_t t;
  cairo_matrix_init(&t, m[0], m[1], m[2], m[3], m[4], m[5]);
  // A transform that flattens the page would make every later point undefined.
  double det = m[0] * m[3] - m[1] * m[2];
  // With {1, 2, 2, 4} the determinant is 1*4 - 2*2 = 0, and the transform is refused; a NaN or
  // infinity in the first four values shows up in it as well.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(m[4]) || !std::isfinite(m[5])) return -1;
  cairo_transform(e->cr, &t);
  return 0;
}
int Save(void* engine) {
  OPEN(e);
  cairo_save(e->cr);
  return 0;
}
int Restore(void* engine) {
  OPEN(e);
  // Without a matching Save this sets cairo's lasting error, so EndPage will fail too.
  cairo_restore(e->cr);
  return cairo_status(e->cr) == CAIRO_STATUS_SUCCESS ? 0 : -1;
}

int FillGradient(void* engine, int kind, double angle, const uint32_t* colours, int count) {
  OPEN(e);
  if (count < 1 || !colours) return -1;
  double x1, y1, x2, y2;
  // The colours are spread over the bounds of the current path, which therefore has to be built
  // first.
  cairo_fill_extents(e->cr, &x1, &y1, &x2, &y2);
  double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  cairo_pattern_t* p;
  if (kind == 3) {
    // Half the diagonal as radius, so the last colour is reached at the corners.
    p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, std::hypot(x2 - x1, y2 - y1) / 2);
  } else {
    double a = (std::isfinite(angle) ? angle : 0) * M_PI / 180, ux = std::cos(a), uy = std::sin(a);
    // Half the box's extent along the gradient's direction. For a box 400 by 200, angle 0 gives
    // 200 and angle 90 gives 100; 45 gives about 212, which puts the end colours exactly at
    // opposite corners.
    double half = (std::fabs(ux) * (x2 - x1) + std::fabs(uy) * (y2 - y1)) / 2;
    p = cairo_pattern_create_linear(cx - ux * half, cy - uy * half, cx + ux * half, cy + uy * half);
  }
  for (int i = 0; i < count; ++i) {
    uint32_t c = colours[i];
    // Stops are evenly spaced: three colours sit at 0, 0.5 and 1. A single colour goes to 0,
    // avoiding a division by zero.
    cairo_pattern_add_color_stop_rgb(p, count == 1 ? 0 : double(i) / (count - 1), (c & 255) / 255.0,
                                      ((c >> 8) & 255) / 255.0, ((c >> 16) & 255) / 255.0);
  }
  cairo_set_source(e->cr, p);
  // Fills by the rule already set in the context, as this method sets none.
  cairo_fill(e->cr);
  cairo_pattern_destroy(p);
  e->drawn = true;
  return 0;
}

int DrawTexts(void* engine, const VrPrintOutText* texts, int count) {
  OPEN(e);
  if (count < 0 || (count > 0 && !texts)) return -1;
  // Copied because the clip of each run is overwritten with the whole page, one unit over to cover
  // a fractional size.
  std::vector<VrPrintOutText> runs(texts, texts + count);
  for (VrPrintOutText& t : runs) t.clip[0] = t.clip[1] = 0, t.clip[2] = int(e->width) + 1, t.clip[3] = int(e->height) + 1;
  cairo_save(e->cr);
  cairo_matrix_t down;
  // Text positions run down from the page's top, as cairo's do, so this matrix only scales. It
  // replaces the page's flip and any Concat until the restore.
  cairo_matrix_init_scale(&down, kPoints, kPoints);
  cairo_set_matrix(e->cr, &down);
  vrprintout::SetTexts(e->cr, e->faces, runs.data(), count, int(e->width), int(e->height));
  cairo_restore(e->cr);
  e->drawn = e->drawn || count > 0;
  return 0;
}

int DrawImage(void* engine, const uint32_t* pixels, int width, int height, const double box[4]) {
  OPEN(e);
  if (!pixels || width <= 0 || height <= 0 || width > 32768 || height > 32768) return -1;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return -1;
  }
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  // Copied row by row, since cairo's stride may be wider than the pixels of a row.
  for (int y = 0; y < height; ++y)
    std::copy(pixels + size_t(y) * size_t(width), pixels + size_t(y + 1) * size_t(width),
              reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride)));
  cairo_surface_mark_dirty(image);
  cairo_save(e->cr);
  // The origin moves to the box's top left and y is turned downwards, so row 0 is on top. For 100
  // by 50 pixels in the box 1200, 1200, 2400, 1800 the scale is 12 and -12, and the last row ends
  // at 1800 - 600 = 1200.
  cairo_translate(e->cr, box[0], box[3]);
  cairo_scale(e->cr, (box[2] - box[0]) / width, -(box[3] - box[1]) / height);
  cairo_rectangle(e->cr, 0, 0, width, height);
  cairo_clip(e->cr);
  cairo_set_source_surface(e->cr, image, 0, 0);
  cairo_paint(e->cr);
  cairo_restore(e->cr);
  cairo_surface_destroy(image);
  e->drawn = true;
  return 0;
}

// The surface writes no links or destinations for a page that has no drawing before them: such
// a page gets its white ground painted first.
void Ground(Engine& e) {
  // The paint covers the page, so it may only come before any drawing; later it would hide what is
  // there.
  if (e.drawn) return;
  cairo_save(e.cr);
  cairo_identity_matrix(e.cr);
  cairo_set_source_rgb(e.cr, 1, 1, 1);
  cairo_paint(e.cr);
  cairo_restore(e.cr);
  e.drawn = true;
}

int AddLink(void* engine, const VrPdfLink* link) {
  OPEN(e);
  // Exactly one of destination and address must be given; both or neither is refused.
  if (!link || (!link->destination == !link->uri)) return -1;
  // The area in points from the page's top left, as the surface's tags take it.
  double left = std::min(link->left, link->right) * kPoints, right = std::max(link->left, link->right) * kPoints;
  // On a page 13200 high, an area from y 11400 to 12000 gets top 72 and bottom 108, so a height of
  // 36 points. The corners may come in either order.
  double top = (e->height - std::max(link->top, link->bottom)) * kPoints;
  double bottom = (e->height - std::min(link->top, link->bottom)) * kPoints;
  std::string attributes = "rect=[" + Number(left) + " " + Number(top) + " " + Number(right - left) + " " +
                           Number(bottom - top) + "] " +
                           (link->uri ? "uri=" + Quoted(link->uri) : "dest=" + Quoted(link->destination));
  Ground(*e);
  cairo_save(e->cr);
  // The attributes are already in points from the top left; the page's own transform must not
  // apply to them.
  cairo_identity_matrix(e->cr);
  cairo_tag_begin(e->cr, CAIRO_TAG_LINK, attributes.c_str());
  cairo_tag_end(e->cr, CAIRO_TAG_LINK);
  cairo_restore(e->cr);
  return cairo_status(e->cr) == CAIRO_STATUS_SUCCESS ? 0 : -1;
}

int AddDestination(void* engine, const char* name, double x, double y) {
  OPEN(e);
  if (!name || !*name) return -1;
  // Only y is flipped: 12000 on a page 13200 high becomes 72 points from the top.
  std::string attributes = "name=" + Quoted(name) + " x=" + Number(x * kPoints) + " y=" + Number((e->height - y) * kPoints);
  Ground(*e);
  cairo_save(e->cr);
  cairo_identity_matrix(e->cr);
  cairo_tag_begin(e->cr, CAIRO_TAG_DEST, attributes.c_str());
  cairo_tag_end(e->cr, CAIRO_TAG_DEST);
  cairo_restore(e->cr);
  return cairo_status(e->cr) == CAIRO_STATUS_SUCCESS ? 0 : -1;
}

// Filled by position, so the order must be that of the fields in VrPdfEngineOps; swapping two of
// one signature, such as Save and Restore, would still compile.
const VrPdfEngineOps kOps = {Create,      Destroy,      SetFile,     SetInfo,       BeginPage,       EndPage,
                             Finish,      MoveTo,       LineTo,      CurveTo,       ClosePath,       NewPath,
                             SetFillColour, SetStrokeColour, SetDash, SetLineCap,  SetLineJoin,     SetLineWidth,
                             Stroke,      Fill,         Concat,      Save,          Restore,         FillGradient,
                             DrawTexts,   DrawImage,    AddLink,     AddDestination};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VrPdfEngineOps* VrPdfEngineTable() { return &kOps; }
