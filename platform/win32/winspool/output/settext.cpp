// Texts set as text through cairo's FreeType faces.
#include "settext.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "fitfont.h"

namespace vrprintout {

std::shared_ptr<Faces::Face> Faces::OpenFitted(const VrPrintOutText& text) {
  auto read = files_.find(text.facePath);
  if (read == files_.end()) {
    std::ifstream in(text.facePath, std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    read = files_.emplace(text.facePath, std::move(bytes)).first;
  }
  auto held = std::make_shared<Face>();
  held->library = library_;
  if (!FitAdvances(read->second, text.faceIndex, text.ppemX, held->bytes)) return nullptr;
  if (FT_New_Memory_Face(library_->library, held->bytes.data(), FT_Long(held->bytes.size()), text.faceIndex,
                         &held->face) != 0) {
    held->face = nullptr;
    return nullptr;
  }
  return held;
}

cairo_font_face_t* Faces::Of(const VrPrintOutText& text) {
  std::string file = std::string(text.facePath) + "#" + std::to_string(text.faceIndex);
  if (Fitted(text)) file.append("@").append(std::to_string(text.ppemX));
  std::string key = file + (text.embolden ? "b" : "") + (text.oblique ? "i" : "");
  auto found = faces_.find(key);
  if (found != faces_.end()) return found->second;
  std::shared_ptr<Face> ft;
  auto open = ft_.find(file);
  if (open != ft_.end()) {
    ft = open->second;
  } else {
    if (!library_) {
      auto library = std::make_shared<Library>();
      if (FT_Init_FreeType(&library->library) != 0) {
        library->library = nullptr;
        return nullptr;
      }
      library_ = std::move(library);
    }
    if (Fitted(text)) ft = OpenFitted(text);
    if (!ft) {
      ft = std::make_shared<Face>();
      ft->library = library_;
      if (FT_New_Face(library_->library, text.facePath, text.faceIndex, &ft->face) != 0) {
        ft->face = nullptr;
        return nullptr;
      }
    }
    ft_[file] = ft;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft->face, 0);
  // The FreeType face stays while cairo holds this face.
  static const cairo_user_data_key_t kHeld{};
  auto* keep = new std::shared_ptr<Face>(ft);
  if (cairo_font_face_set_user_data(face, &kHeld, keep, [](void* p) { delete static_cast<std::shared_ptr<Face>*>(p); }) !=
      CAIRO_STATUS_SUCCESS) {
    delete keep;
    cairo_font_face_destroy(face);
    return nullptr;
  }
  unsigned int synthesize =
      (text.embolden ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (text.oblique ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
  if (synthesize != 0) cairo_ft_font_face_set_synthesize(face, synthesize);
  faces_[key] = face;
  return face;
}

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

// Whether the ink of a run's glyphs lies inside its clip, so that the clip cuts nothing: the
// glyphs' boxes at the font in force on `cr` (their outlines' bounds, turned with the run),
// with a 64th of a device unit to spare: the outlines are scaled to the size in steps of a
// 64th, so their boxes are off by half a step at most. A face
// made bold or slanted here keeps its clip: its glyphs' boxes are those of the face unmade.
bool InkInside(cairo_t* cr, const VrPrintOutText& text, const cairo_glyph_t* glyphs, int count) {
  if (text.embolden || text.oblique) return false;
  cairo_text_extents_t ink;
  cairo_glyph_extents(cr, glyphs, count, &ink);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
  if (ink.width <= 0 || ink.height <= 0) return true;  // nothing is inked
  double ux = 1, uy = 0;
  cairo_user_to_device_distance(cr, &ux, &uy);
  double unit = std::hypot(ux, uy);
  if (!(unit > 0)) return false;
  double spare = 1.0 / (64 * unit);
  double left = glyphs[0].x + ink.x_bearing, top = glyphs[0].y + ink.y_bearing;
  return left - spare >= text.clip[0] && top - spare >= text.clip[1] && left + ink.width + spare <= text.clip[2] &&
         top + ink.height + spare <= text.clip[3];
}

void SetTexts(cairo_t* cr, Faces& faces, const VrPrintOutText* texts, int count, int width, int height) {
  // A run's glyphs, and those of the unclipped runs waiting to be set together: runs that
  // follow one another in one face, size and colour with no clip are one operation of cairo's.
  std::vector<cairo_glyph_t> glyphs, waiting;
  std::vector<cairo_text_cluster_t> clusters, waitingClusters;
  std::string utf8, waitingUtf8;
  auto show = [cr](const std::vector<cairo_glyph_t>& g, const std::vector<cairo_text_cluster_t>& c,
                   const std::string& u) {
    cairo_show_text_glyphs(cr, u.data(), int(u.size()), g.data(), int(g.size()), c.data(), int(c.size()),
                           cairo_text_cluster_flags_t(0));
  };
  auto setWaiting = [&] {
    if (waiting.empty()) return;
    show(waiting, waitingClusters, waitingUtf8);
    waiting.clear();
    waitingClusters.clear();
    waitingUtf8.clear();
  };
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_save(cr);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  auto sameFont = [](const VrPrintOutText& a, const VrPrintOutText& b) {
    return std::strcmp(a.facePath, b.facePath) == 0 && a.faceIndex == b.faceIndex && a.ppemX == b.ppemX &&
           a.ppemY == b.ppemY && a.embolden == b.embolden && a.oblique == b.oblique &&
           a.escapement == b.escapement && a.colour == b.colour;
  };
  auto sameFace = [&faces](const VrPrintOutText& a, const VrPrintOutText& b) {
    return std::strcmp(a.facePath, b.facePath) == 0 && a.faceIndex == b.faceIndex && a.embolden == b.embolden &&
           a.oblique == b.oblique && (!faces.Fitted(a) || a.ppemX == b.ppemX);
  };
  const VrPrintOutText* set = nullptr;  // the face, size and colour in force
  const VrPrintOutText* faced = nullptr;  // the run whose face was looked up last
  cairo_font_face_t* face = nullptr;
  int clip[4] = {0, 0, 0, 0};  // the clip in force
  bool clipped = false;
  for (int t = 0; t < count; t++) {
    const VrPrintOutText& text = texts[t];
    if (faced == nullptr || !sameFace(*faced, text)) {
      face = faces.Of(text);
      faced = &text;
    }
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
    if (set == nullptr || !sameFont(*set, text)) {
      setWaiting();
      cairo_set_font_face(cr, face);
      // Scaled, then turned counter-clockwise on the page (whose y axis points down).
      cairo_matrix_t size;
      cairo_matrix_init_rotate(&size, -text.escapement * M_PI / 1800.0);
      cairo_matrix_scale(&size, text.ppemX, text.ppemY);
      cairo_set_font_matrix(cr, &size);
      cairo_set_source_rgb(cr, ((text.colour >> 16) & 255) / 255.0, ((text.colour >> 8) & 255) / 255.0,
                           (text.colour & 255) / 255.0);
      set = &text;
    }
    // A clip that holds the whole page, or the ink of the run's glyphs, cuts nothing: the run
    // is set without one, beside the runs before it.
    bool whole = text.clip[0] <= 0 && text.clip[1] <= 0 && text.clip[2] >= width && text.clip[3] >= height;
    bool cuts = !whole && !InkInside(cr, text, glyphs.data(), int(glyphs.size()));
    if (cuts != clipped || (cuts && std::memcmp(clip, text.clip, sizeof clip) != 0)) {
      setWaiting();
      if (clipped) cairo_reset_clip(cr);
      clipped = cuts;
      if (clipped) {
        std::memcpy(clip, text.clip, sizeof clip);
        cairo_rectangle(cr, text.clip[0], text.clip[1], text.clip[2] - text.clip[0], text.clip[3] - text.clip[1]);
        cairo_clip(cr);
      }
    }
    if (clipped) {
      show(glyphs, clusters, utf8);
      continue;
    }
    waiting.insert(waiting.end(), glyphs.begin(), glyphs.end());
    waitingClusters.insert(waitingClusters.end(), clusters.begin(), clusters.end());
    waitingUtf8 += utf8;
  }
  setWaiting();
  cairo_restore(cr);
}

}  // namespace vrprintout
