// Texts set as text on a cairo surface from FreeType faces: what the spooler's output module
// and the print server's PDF engine share, so that both write a run's glyphs the same way.
#pragma once
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <map>
#include <string>
#include <vector>

#include "vrplat/printout.h"

namespace vrprintout {

// The faces one PDF sets its texts in, open until the PDF is finished (cairo embeds them then).
// Fitted, a face is opened for each size from a copy of its file fitted to that size
// (fitfont.h), for texts laid out on a printer context's whole-pixel advances; a face made
// bold here keeps its file, whose widened glyphs advance further anyway.
class Faces {
 public:
  explicit Faces(bool fitted = false) : fitted_(fitted) {}
  Faces(const Faces&) = delete;
  Faces& operator=(const Faces&) = delete;
  ~Faces() {
    for (auto& [key, face] : faces_) cairo_font_face_destroy(face);
    for (auto& [key, face] : ft_) FT_Done_Face(face);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  bool Fitted(const VrPrintOutText& text) const { return fitted_ && !text.embolden && text.ppemX > 0; }
  // The cairo face of a file (fitted to the text's size where the faces are), with bold or
  // slant made where the face has none; null when the file does not open.
  cairo_font_face_t* Of(const VrPrintOutText& text) {
    std::string file = std::string(text.facePath) + "#" + std::to_string(text.faceIndex);
    if (Fitted(text)) file.append("@").append(std::to_string(text.ppemX));
    std::string key = file + (text.embolden ? "b" : "") + (text.oblique ? "i" : "");
    auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;
    FT_Face ft = nullptr;
    auto open = ft_.find(file);
    if (open != ft_.end()) {
      ft = open->second;
    } else {
      if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) return nullptr;
      if (Fitted(text)) ft = OpenFitted(text, file);
      if (ft == nullptr && FT_New_Face(library_, text.facePath, text.faceIndex, &ft) != 0) return nullptr;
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
  // The face of the file's copy fitted to the text's size (kept as long as the face), or null.
  FT_Face OpenFitted(const VrPrintOutText& text, const std::string& key);

  bool fitted_ = false;
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> ft_;
  std::map<std::string, cairo_font_face_t*> faces_;
  std::map<std::string, std::vector<uint8_t>> files_;   // the font files read, by path
  std::map<std::string, std::vector<uint8_t>> fittedFiles_;  // their fitted copies, by face and size
};

// The UTF-8 form of one character.
void AppendUtf8(std::string& out, uint32_t c);
// Texts as text: each glyph of its face where the layout placed it, one cluster a character,
// so that the PDF's readers find the characters; a turned run's glyphs turned with its
// baseline. Face, size, turn, colour and clip are set again only when a run changes them; a
// clip that holds the whole page, or the ink of the run's glyphs, is none.
void SetTexts(cairo_t* cr, Faces& faces, const VrPrintOutText* texts, int count, int width, int height);

}  // namespace vrprintout
