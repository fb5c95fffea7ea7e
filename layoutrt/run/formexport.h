// The export grid of placed objects: the rows, cells and columns that the text, HTML, XML and
// RTF writers of forms and report pages arrange a page's objects into, and the writers of a grid.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "layoutrt/layoutrtapi.h"

struct UIObject;
struct UIManager;

namespace layoutrt {

struct ExportRow;

// A cell of a row: an object, or (object null) a nested grid whose rows stack inside the row.
// A grid's root is a cell without object whose left and right cover everything inserted.
struct ExportCell {
  UIObject* object = nullptr;
  ExportRow* rows = nullptr;
  std::int32_t firstColumn = 0, lastColumn = 0;
  std::int32_t left = 0, right = 0;  // twips, window coordinates
  std::int32_t height = 0;           // the object's height, for its line count in text
  std::int32_t continuation = 0;     // text written so far by the plain-text writer
  ExportCell* next = nullptr;
};

struct ExportRow {
  std::int32_t top = 0, bottom = 0;
  ExportCell* cells = nullptr;
  ExportRow* next = nullptr;
};

// Column boundaries: the leading non-zero entries in increasing order; column c (from 1) lies
// between entries c-1 and c.
using ExportColumns = std::array<std::int32_t, 256>;

// Flags of a grid insertion.
enum : std::uint32_t {
  kGridText = 0x1,       // plain-text export: rows by overlap, no nested grids, no columns
  kGridPublish = 0x2,    // passed on to the objects' writers
  kGridEvery = 0x4,      // every object takes part and counts as text; cells compared by left edges
  kGridSelf = 0x8,       // the object enters the grid itself
  kGridNoScan = 0x10,    // the object joins the first row
  kGridFlat = 0x40,      // a container's children join the same grid
};

constexpr std::int32_t kExportNear = 75;       // overlap and nearness that still count as one
constexpr std::int32_t kExportColumnGap = 600;  // boundaries closer than this are one

// Frees every row and cell below `grid` (the root itself is the caller's).
LRTTESTAPI void FMfreeTextLines(ExportCell* grid);
// Enters an object with its rectangle into a grid; answers the new cell, null when memory ran out.
LRTTESTAPI ExportCell* FMinsertExportObject(ExportCell* grid, ExportColumns& columns, UIObject* object, std::int32_t left,
                                        std::int32_t top, std::int32_t right, std::int32_t bottom, std::uint32_t flags);
LRTTESTAPI void FOBassignColumns(ExportCell* grid, ExportColumns& columns, ExportCell* cell);
LRTTESTAPI void FOBrebuildColumns(ExportCell* grid, ExportColumns& columns);

// The HTML of a cell's object; it is called once to measure and once to write, and must answer
// the same text both times (already escaped).
using ExportHtmlContent = std::function<std::string(const ExportCell&)>;
// The HTML table of a grid's rows: one row with one cell writes only its content; a row none of
// whose cells wrote anything is left out, and a table without rows writes nothing.
LRTTESTAPI std::string FMgridHtml(const ExportCell& grid, const ExportHtmlContent& content);
// The same table one text a line, each line indented by `depth` tab characters and its nesting.
LRTTESTAPI std::string FMgridHtmlIndented(const ExportCell& grid, const ExportHtmlContent& content, int depth);

// What an object writes in a plain-text export: a text wrapped within its width (aligned by bit
// 0x1 centred, 0x2 right), or a single character (buttons); nothing for the rest.
struct ExportTextItem {
  enum Kind { None, Wrapped, Character } kind = None;
  std::string text;
  std::uint8_t alignment = 0;
};
using ExportTextOf = std::function<ExportTextItem(const ExportCell&)>;

// The units of a text export, in twips: the average character width and the line height.
struct ExportTextUnits {
  std::int32_t charWidth = 120;
  std::int32_t lineHeight = 240;
};

// Writes one line of an object's text from its continuation offset, wrapped within the cell
// (widened on its first line to hold the text in its line count, up to the next cell or 8.5
// inches); `more` says whether text remains. Answers the characters written, blanks included.
LRTTESTAPI int FOBwrapText(std::string& out, const std::string& text, ExportCell* cell, const ExportCell* nextInRow,
                           const ExportTextUnits& units, std::uint8_t alignment, bool* more);
// Writes a text-mode grid as lines of characters ending in CR LF: blank lines for the gaps,
// blanks up to each object's column, texts that go on continued on the following lines, and
// empty lines up to `fillTo` twips when it is above 0.
LRTTESTAPI void FMwriteTextLines(std::string& out, ExportCell* grid, const ExportTextUnits& units,
                                 const ExportTextOf& textOf, std::int32_t fillTo);

// The units of a document's text export: the average character width and line height of the
// default font at the printer's resolution.
LRTTESTAPI ExportTextUnits FMtextUnits();
// The plain text of a page of a running form: its visible fields, text objects and buttons in a
// text-mode grid, written as lines.
LRTTESTAPI int FMpageTextLines(UIManager* document, UIObject* page, std::string& out);

}  // namespace layoutrt
