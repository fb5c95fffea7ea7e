// The spooler's output module, loaded only when a printer list or a PDF is needed, so that
// CUPS and cairo (and what they load) stay out of every program that merely links the spooler:
// the host's CUPS destinations, a PDF of page pictures with their texts set as text through
// cairo, and a CUPS job.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "vrplat/printout.h"

namespace {

// The faces one PDF sets its texts in, open until the PDF is finished (cairo embeds them then).
class Faces {
 public:
  ~Faces() {
    for (auto& [key, face] : faces_) cairo_font_face_destroy(face);
    for (auto& [key, face] : ft_) FT_Done_Face(face);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  // The cairo face of a file, with bold or slant made where the face has none; null when
  // the file does not open.
  cairo_font_face_t* Of(const VrPrintOutText& text) {
    std::string file = std::string(text.facePath) + "#" + std::to_string(text.faceIndex);
    std::string key = file + (text.embolden ? "b" : "") + (text.oblique ? "i" : "");
    auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;
    FT_Face ft = nullptr;
    auto open = ft_.find(file);
    if (open != ft_.end()) {
      ft = open->second;
    } else {
      if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) return nullptr;
      if (FT_New_Face(library_, text.facePath, text.faceIndex, &ft) != 0) return nullptr;
      ft_[file] = ft;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    unsigned int synthesize =
        (text.embolden ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (text.oblique ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
    if (synthesize != 0) cairo_ft_font_face_set_synthesize(face, synthesize);
    faces_[key] = face;
    return face;
  }

 private:
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> ft_;
  std::map<std::string, cairo_font_face_t*> faces_;
};

// The UTF-8 form of one character.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Texts as text: each glyph of its face where the layout placed it, one cluster a character,
// so that the PDF's readers find the characters.
void SetTexts(cairo_t* cr, Faces& faces, const VrPrintOutText* texts, int count) {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  for (int t = 0; t < count; t++) {
    const VrPrintOutText& text = texts[t];
    cairo_font_face_t* face = faces.Of(text);
    if (face == nullptr || text.count <= 0) continue;
    glyphs.clear();
    clusters.clear();
    utf8.clear();
    for (int g = 0; g < text.count; g++) {
      glyphs.push_back({text.glyphs[g].index, double(text.glyphs[g].x), double(text.glyphs[g].y)});
      size_t before = utf8.size();
      AppendUtf8(utf8, text.glyphs[g].unicode);
      clusters.push_back({int(utf8.size() - before), 1});
    }
    cairo_save(cr);
    cairo_rectangle(cr, text.clip[0], text.clip[1], text.clip[2] - text.clip[0], text.clip[3] - text.clip[1]);
    cairo_clip(cr);
    cairo_set_font_face(cr, face);
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, text.ppemX, text.ppemY);
    cairo_set_font_matrix(cr, &size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr, ((text.colour >> 16) & 255) / 255.0, ((text.colour >> 8) & 255) / 255.0,
                         (text.colour & 255) / 255.0);
    cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                           int(clusters.size()), cairo_text_cluster_flags_t(0));
    cairo_restore(cr);
  }
}

cairo_status_t WriteTo(void* closure, const unsigned char* data, unsigned int length) {
  FILE* file = static_cast<FILE*>(closure);
  return fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VrPrintOutDests(VrPrintOutDest add, void* context) {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; i++) {
    if (dests[i].instance != nullptr) continue;
    add(context, dests[i].name, dests[i].is_default, cupsGetOption("media", dests[i].num_options, dests[i].options));
  }
  cupsFreeDests(count, dests);
  return count;
}

extern "C" __attribute__((visibility("default"))) int VrPrintOutPdf(const VrPrintOutJob* job) {
  FILE* file = fopen(job->path, "wb");
  if (file == nullptr) return -1;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(WriteTo, file, job->width, job->height);
  cairo_t* cr = cairo_create(pdf);
  Faces faces;
  int result = 1;
  for (int i = 0; i < job->pages && result > 0; i++) {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    if (!job->page(job->context, i, &pixels, &width, &height)) {
      result = -1;
      break;
    }
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_save(cr);
    cairo_translate(cr, job->offsetX, job->offsetY);
    cairo_scale(cr, job->scaleX, job->scaleY);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    const VrPrintOutText* texts = nullptr;
    int count = 0;
    if (job->texts != nullptr && job->texts(job->context, i, &texts, &count)) SetTexts(cr, faces, texts, count);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    cairo_show_page(cr);
    if (!job->goOn(job->context)) result = -2;
  }
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  bool written = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  written = (fclose(file) == 0) && written;
  if (result > 0 && !written) result = -3;
  return result;
}

extern "C" __attribute__((visibility("default"))) int VrPrintOutSend(const char* printer, const char* file,
                                                                     const char* title, int copies, const char* media,
                                                                     const char* orientation, const char* sides) {
  cups_option_t* options = nullptr;
  int count = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", copies > 0 ? copies : 1);
  count = cupsAddOption("copies", text, count, &options);
  count = cupsAddOption("media", media, count, &options);
  count = cupsAddOption("orientation-requested", orientation, count, &options);
  count = cupsAddOption("sides", sides, count, &options);
  count = cupsAddOption("document-format", CUPS_FORMAT_PDF, count, &options);
  int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer, file, title, count, options);
  cupsFreeOptions(count, options);
  return id;
}
