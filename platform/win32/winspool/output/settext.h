// Texts set as text on a cairo surface from FreeType faces: what the spooler's output module
// and the print server's PDF engine share, so that both write a run's glyphs the same way.
#pragma once
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <map>
#include <memory>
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
  // Each face goes when cairo lets go of it: cairo keeps faces (and their glyphs) for a while
  // after their last use, and finds them again by their FreeType face.
  ~Faces() {
    for (auto& [key, face] : faces_) cairo_font_face_destroy(face);
  }
  bool Fitted(const VrPrintOutText& text) const { return fitted_ && !text.embolden && text.ppemX > 0; }
  // The cairo face of a file (fitted to the text's size where the faces are), with bold or
  // slant made where the face has none; null when the file does not open.
  cairo_font_face_t* Of(const VrPrintOutText& text);

 private:
  // A FreeType library, and a face open in it with the bytes it was opened from (a fitted
  // copy), given back when the last cairo face made from it is gone.
  struct Library {
    FT_Library library = nullptr;
    ~Library() {
      if (library != nullptr) FT_Done_FreeType(library);
    }
  };
  struct Face {
    std::shared_ptr<Library> library;
    FT_Face face = nullptr;
    std::vector<uint8_t> bytes;
    ~Face() {
      if (face != nullptr) FT_Done_Face(face);
    }
  };
  // The face of the file's copy fitted to the text's size, or null.
  std::shared_ptr<Face> OpenFitted(const VrPrintOutText& text);

  bool fitted_ = false;
  std::shared_ptr<Library> library_;
  std::map<std::string, std::shared_ptr<Face>> ft_;
  std::map<std::string, cairo_font_face_t*> faces_;
  std::map<std::string, std::vector<uint8_t>> files_;  // the font files read, by path
};

// The UTF-8 form of one character.
void AppendUtf8(std::string& out, uint32_t c);
// Texts as text: each glyph of its face where the layout placed it, one cluster a character,
// so that the PDF's readers find the characters; a turned run's glyphs turned with its
// baseline. Face, size, turn, colour and clip are set again only when a run changes them; a
// clip that holds the whole page, or the ink of the run's glyphs, is none.
void SetTexts(cairo_t* cr, Faces& faces, const VrPrintOutText* texts, int count, int width, int height);

}  // namespace vrprintout
