// The export grid of placed objects: the rows, cells and columns that the text, HTML, XML and
// RTF writers of forms and report pages arrange a page's objects into, and the writers of a grid.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coresvc/fonts.h"
#include "layoutrt/formpublish.h"
#include "layoutrt/layoutrtapi.h"

struct UIObject;
struct UIManager;
struct BIOSTRUCT;
struct FormField;
struct FormPattern;
struct FormFrame;
struct FormTable;
struct FormHeader;
struct TableLink;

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
  kGridWholeFrames = 0x80,  // a table frame enters as one cell; its writer walks its records
  kGridWholeRecords = 0x100,  // a Record (not a frame's row) and a Multirecord enter as one cell too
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
// 0x1 centred, 0x2 right), a single character (buttons), or one entry a line (lists, each cut
// before the next object); nothing for the rest.
struct ExportTextItem {
  enum Kind { None, Wrapped, Character, Entries } kind = None;
  std::string text;
  std::uint8_t alignment = 0;
  std::vector<std::string> entries;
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
// The walk of a text export: the shown objects under a container that write text enter the grid
// where they stand; a record container enters through its class's export operation (slot 62,
// called with kGridText, the grid and its columns). 0 or 33025.
LRTTESTAPI int FMenterTextObjects(ExportCell* grid, ExportColumns& columns, UIObject* container);
// A text line of its own at a rectangle, placed after the rows above it, that the shown objects
// writing text under the container join in their left-to-right order whatever their own height
// (a table frame's row). 0 or 33025.
LRTTESTAPI int FMenterTextLine(ExportCell* grid, ExportColumns& columns, UIObject* container, std::int32_t left,
                               std::int32_t top, std::int32_t right, std::int32_t bottom);

// ---- Publishing ------------------------------------------------------------------------------
struct RtfDoc;
struct RMplacedBand;

// An object where it stands on the page being written (twips), and, on a composed report page,
// the band it was composed in.
struct ExportPlaced {
  UIObject* object = nullptr;
  const RMplacedBand* placed = nullptr;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct ExportPlacedRow {
  std::int32_t top = 0, bottom = 0;
  std::vector<ExportPlaced> objects;
};

// The RTF of a page's rows: each row a paragraph with a tab stop at each object, or a table row
// when one of several objects takes more than a line; the gap above a row its space before or
// empty paragraphs. `left`, `right` and `top` are the page's printable edges (with `gaps` clear
// rows stand without gaps); `lastRowParagraph` whether the last row ends with an empty
// paragraph. `content` writes one object's own RTF.
using ExportRtfContent = std::function<int(const ExportPlaced&)>;
LRTTESTAPI int FOBrtfRows(BIOSTRUCT* s, RtfDoc* doc, const std::vector<ExportPlacedRow>& rows, std::int32_t left,
                          std::int32_t right, std::int32_t top, bool gaps, bool lastRowParagraph,
                          const ExportRtfContent& content);
// An object's own RTF: a field's text (as given) in its font, a Text object's laid-out lines, a
// picture; nothing for the rest.
LRTTESTAPI int FOBrtfObject(BIOSTRUCT* s, RtfDoc* doc, UIObject* o, const std::string& fieldText);

// A Text object's plain text (paragraphs ended by CR LF) and its paragraphs without line ends;
// whether it, or a picture, must stand in a paragraph of its own (more than one line).
LRTTESTAPI std::string FOBtextObjectText(UIObject* o);
LRTTESTAPI std::vector<std::string> FOBtextLines(const std::string& text);
// A Text object's text as HTML: escaped, its line ends as line breaks; empty for no text.
LRTTESTAPI std::string FMtextObjectHtml(UIObject* o);
LRTTESTAPI bool FOBtextFitsLine(UIObject* o);
// Writes an RTF document into a file given by its DOS path: `body` first, into a private
// scratch file while the fonts and colours it uses are collected, then the head with their
// tables, then the body after it. 0 or the first error.
LRTTESTAPI int FOBwriteRtfDocument(const char* dosFile, const std::function<int(BIOSTRUCT*, RtfDoc*)>& body);

// The XML property writers: pixels at the screen's resolution (its horizontal one for every
// length), to the nearest pixel.
class LRTTESTAPI ExportXmlScale {
 public:
  ExportXmlScale();
  explicit ExportXmlScale(int perInch);
  int px(std::int32_t twips) const { return int((std::int64_t(twips) * scale_ + 0x8000) >> 16); }

 private:
  std::int64_t scale_ = 0;
};
// A text inside an attribute's double quotes or an element: the reserved characters as
// references, Windows-1252 characters above 127 as their Unicode characters' references,
// control characters left out.
LRTTESTAPI std::string FOBxmlQuoted(const std::string& text);
// "0x" and the colour's low 24 bits as six upper-case digits (blue first for a Windows colour).
LRTTESTAPI std::string FOBxmlColor(std::uint32_t colour);
LRTTESTAPI const char* FOBxmlFrameStyle(unsigned style);
LRTTESTAPI std::string FOBxmlPositionSize(const ExportXmlScale& sc, const ExportPlaced& o);
LRTTESTAPI std::string FOBxmlFrame(const ExportXmlScale& sc, const FormFrame& frame);
// The PATTERN element with the pattern's own style (NONE for the empty pattern).
LRTTESTAPI std::string FOBxmlPattern(const FormPattern& pattern);
LRTTESTAPI std::string FOBxmlFont(FontId font);
// The characters that stand for the page number and the number of pages in a Text object
// composed for a file, and what they stand for on the page being written.
constexpr char kExportPageNumberMark = 7, kExportPageCountMark = 8;
struct ExportPageMarks {
  std::string number;
  std::function<std::string()> count;  // asked when a page count is met
};
// The element of an object: fields with their text (as given), Text objects (their page marks
// as the page's numbers when given), boxes, and pictures by the name of the file written beside
// the document; nothing for the rest.
LRTTESTAPI std::string FOBxmlElement(const ExportXmlScale& sc, const ExportPlaced& o, const std::string& fieldText,
                                     const std::string& pictureName, const ExportPageMarks* marks = nullptr);

// The picture an object exports (a packed DIB), or none. Bitmaps give theirs; a class that draws
// a picture of its own (graphs) registers the routine that makes it.
using ExportPictureOf = std::vector<std::uint8_t> (*)(UIObject* o);
LRTAPI void FMsetExportPicture(const char* className, ExportPictureOf make);
LRTTESTAPI std::vector<std::uint8_t> FMexportPicture(UIObject* o);
// Writes an object's picture as a BMP file in `folder` (host path, ending in "/"), named after
// the object: answers the name relative to the published file, empty when the object has no
// picture or it could not be written whole (the element is then left out).
LRTTESTAPI std::string FMwriteExportPicture(UIObject* o, const std::string& folder);

// The client-side script that prints today's date (month/day/year) or the time on the 12-hour
// clock with AM or PM.
LRTTESTAPI std::string FFwriteDateTimeScript(bool time);
// A field as HTML: a server tag for what a server fills (reports, computed and read-only
// fields, pictures, fields of repeated records) or a form control named after the field;
// every text escaped. A table field's server tag carries its format's picture (FORMAT); with
// `serverTags` a form control takes its value from the server's tag of its name.
LRTTESTAPI std::string FFwriteHTMLField(FormField* field, bool serverTags = false);
// The picture of the field's format for its value type as the server's tags take it; empty for
// types without one.
LRTTESTAPI std::string FFformatPattern(FormField* field);

// The JSP page writers' state of one run: the indentation, the queries written and the group
// being published. Query ids count within the run.
struct ExportJspQuery {
  std::string id, text;
  bool hasText = false;
  int written = 0;
};
struct LRTTESTAPI ExportJspRun {
  std::string out;
  int level = 0;
  std::vector<ExportJspQuery> queries;
  std::vector<std::pair<const TableLink*, int>> identities;
  bool inGroup = false, groupActive = false;
  bool form = false;           // a form's page: fields of the master table are its inputs
  TableLink* master = nullptr;
  std::string groupPath, groupField;
  std::string publishDir;
  bool submitWritten = false;  // an object wrote its own submit controls

  // A text on its own indented line: a start tag raises the level first, an end tag or an empty
  // element lowers it afterwards; a tag begins a line of its own.
  void indented(const std::string& text);
  ExportJspQuery* query(const std::string& id);
  ExportJspQuery& addQuery(const std::string& id);
  // The id of a table's query: "Query_", its moniker, for an SQL or query link the link's
  // number within the run, then "_" and the suffix when given.
  std::string queryName(TableLink* link, const std::string& suffix);
  // The query element of a table, once in a run: a detail table's first the field references of
  // its master's link fields, then its statement joined to them; `condition` is added.
  void writeQueryTag(TableLink* link, const std::string& condition, const std::string& given);
  // The field references of a detail table's master link fields (written), and the condition
  // that joins the detail's fields to them; empty for a table without a master.
  std::string linkCondition(TableLink* link);
  // The query element of a table and the tables below it, once in a run: the fields a laid-out
  // record shows (all when it shows every field), the tables, their joins and the link to the
  // master, then `condition`. Names are quoted as SQL identifiers.
  void writeLinkQuery(TableLink* link, UIObject* record, const std::string& condition, const std::string& id);
  // A field as a JSP tag.
  void writeField(FormField* field);
  // A Text object's text on its own indented line, escaped, its line ends as line breaks;
  // nothing for an empty text.
  void writeText(UIObject* text);
  // The group's sub-query of a table inside a published group; its id.
  std::string groupSubQuery(TableLink* link);
  // A table frame as the tag library's table: the query of its rows' table (inside a group
  // grouped on another field, only the current group's records), then the table element that
  // shows it, with its heading row when its header stands inside it.
  void writeTable(FormTable* frame);
  std::vector<const void*> frames;  // the record containers written, numbered in this run
  // The container's number in this run (from 1), the same for the same object.
  std::size_t identityOf(const void* object);
  // The condition that keeps the current group's records: the field compared with the value of
  // the group's field reference, which reaches the statement through the page's quoting helper.
  std::string groupCondition(const std::string& field, const std::string& reference);
  // The suffix of a container's query inside a group grouped on the field.
  std::string groupSuffix(const std::string& field, std::size_t identity, bool hex);
  // An object as the page writes it (a container with a JSP operation of its own through it),
  // and the objects of a container.
  void writeObject(UIObject* object);
  void writeChildren(UIObject* container);
};
// The page's own quoting helpers (declared once at its top): every value a condition takes from
// the request passes through one of them.
LRTTESTAPI const char* FMjspQuoteHelpers();
// The alias of the link's session whose path begins the table's path, and the path after it.
LRTTESTAPI void FMsplitAliasPath(TableLink* link, std::string* alias, std::string* rest);
// A table link's moniker and the name of its field (from 1); empty without a link.
LRTTESTAPI std::string FMlinkMoniker(TableLink* link);
LRTTESTAPI std::string FMlinkFieldName(TableLink* link, std::uint32_t field);
// Logs an error code on the application's error stack and shows it (nothing for 0).
LRTTESTAPI void FMshowPublishError(int rc);
// A name of the engine's SQL in double quotes (inner quotes doubled).
LRTTESTAPI std::string FMsqlName(const std::string& name);
LRTTESTAPI std::string FMjspLocalHost();

// The file kinds of HTML and RTF files in the file dialog.
constexpr int kFMKindHtml = 29, kFMKindRtf = 35;
// Asks for the file an output of the document goes to among the kinds offered (ended by 0),
// the dialog made for the target document's desktop and opening in the working folder; a file
// another program holds open is refused with a message. 1 with the full path (at least
// MAX_PATH + 1 bytes) and the chosen kind in kinds[0]; 0 when none was chosen.
LRTAPI int FMaskPublishFile(UIManager* document, UIManager* target, int* kinds, char* path);

// One HTML publishing run: the document, where its pictures go (host path ending in "/"),
// whether an object wrote its own submit control, and whether form controls take their values
// from the database server's tags.
struct ExportHtmlRun {
  UIManager* document = nullptr;
  std::string folder = "./";
  bool submitWritten = false;
  bool serverTags = false;
};
// The HTML of a container's children laid out in their grid (a report band's content): each
// object's own HTML operation where its class has one, else what the page writers write for it.
LRTTESTAPI std::string FMcontainerHtml(ExportHtmlRun* run, UIObject* container);
// The HTML of one object as the page writers write it.
LRTTESTAPI std::string FMobjectHtml(ExportHtmlRun* run, UIObject* object);
// A table frame's heading row as published: a heading cell per column.
LRTTESTAPI std::string FMheaderHtml(ExportHtmlRun* run, FormHeader* header);

// The HTML of a form: an HTML form posting its fields, or an HTML page; with `serverTags` the
// form's controls take their values from the database server's tags.
LRTTESTAPI std::string FMformHtml(UIManager* document, bool asForm, bool serverTags = false);
// The run time's publishing settings: texts by name that the publishing commands leave for the
// writers (a null value removes one; an absent one reads empty).
LRTAPI void FMsetPublishSetting(const char* name, const char* value);
LRTAPI std::string FMpublishSetting(const char* name);
// The HTML that publishing writes for a document or one of its objects, collected in memory,
// with renderers of the output kind given: a report's page (`doctype` its first line), a form's
// HTML form with its controls and a submit button, or the object's own element. Empty when
// nothing publishes or the writing failed.
LRTTESTAPI std::string FMhtmlTemplate(UIObject* object, int kind, const std::string& doctype);
// Publishes a form as an HTML form whose controls take their values from the database server's
// tags: 1 on success, 0 on failure (shown on the error stack).
LRTAPI int FMwriteHtmlFileWithServerTags(UIManager* document, const char* fileName);

}  // namespace layoutrt
