// The export grid of placed objects: rows from top to bottom, cells from left to right, cells
// spanning columns and cells that hold a nested grid of rows stacked inside one row; and the
// HTML tables written from a grid.
#include "formexport.h"

#include <algorithm>
#include <new>

#include "coresvc/fonts.h"
#include "fasttext.h"
#include "internal.h"
#include "layoutrt/field.h"
#include "layoutrt/fieldedit.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/records.h"
#include "layoutrt/render.h"
#include "reportcrosstab.h"

namespace layoutrt {
namespace {

void freeRows(ExportRow* row) {
  while (row) {
    ExportRow* nextRow = row->next;
    for (ExportCell* c = row->cells; c;) {
      ExportCell* nextCell = c->next;
      freeRows(c->rows);
      delete c;
      c = nextCell;
    }
    delete row;
    row = nextRow;
  }
}

// The boundary at index `at` is made room for: the entries from it move up one place and every
// cell of the grid numbered from it on is renumbered, the cell being assigned excepted.
void insertBoundary(ExportCell* grid, ExportColumns& b, int at, std::int32_t x, const ExportCell* except) {
  for (int k = 255; k > at; --k) b[std::size_t(k)] = b[std::size_t(k - 1)];
  b[std::size_t(at)] = x;
  for (ExportRow* r = grid->rows; r; r = r->next)
    for (ExportCell* c = r->cells; c; c = c->next) {
      if (c == except) continue;
      if (c->firstColumn > at) ++c->firstColumn;
      if (c->lastColumn >= at) ++c->lastColumn;
    }
}

bool isText(std::uint32_t flags) { return flags & (kGridText | kGridEvery); }

ExportCell* newCell(UIObject* object, std::int32_t left, std::int32_t right) {
  ExportCell* c = new (std::nothrow) ExportCell;
  if (!c) return nullptr;
  c->object = object;
  c->left = left;
  c->right = right;
  return c;
}


ExportRow* newRow(std::int32_t top, std::int32_t bottom, ExportCell* cell) {
  ExportRow* r = new (std::nothrow) ExportRow;
  if (!r) return nullptr;
  r->top = top;
  r->bottom = bottom;
  r->cells = cell;
  return r;
}

// Whether a text of a record object may go on in the next row: an object outside record objects
// may; one inside may when the next row's first object lies in a record object at the same
// height (another copy of its record, or the same one), not in another record's row.
bool continuesInto(const ExportCell* cell, const ExportRow* next) {
  const FormRecord* mine = FRenclosingRecord(cell->object);
  if (!mine) return true;
  const FormRecord* theirs = next->cells ? FRenclosingRecord(next->cells->object) : nullptr;
  return theirs && theirs->top == mine->top;
}

// Where a text that goes on continues: in the next row when it lies within one and a half lines
// below (placed by its left, the cells after it that it would overlap moved to start at its
// right), else in a row of its own one line below the current one.
void continueCell(ExportRow* row, ExportCell* cell, std::int32_t y, const ExportTextUnits& u) {
  ExportRow* next = row->next;
  if (next && next->top < y + u.lineHeight * 3 / 2 && continuesInto(cell, next)) {
    ExportCell** at = &next->cells;
    while (*at && (*at)->left < cell->left) at = &(*at)->next;
    cell->next = *at;
    *at = cell;
    std::int32_t edge = cell->right;
    for (ExportCell* c = cell->next; c && c->left < edge - kExportNear; c = c->next) {
      const std::int32_t width = c->right - c->left;
      c->left = edge;
      c->right = edge + width;
      edge = c->right;
    }
    return;
  }
  cell->next = nullptr;
  ExportRow* made = newRow(y + u.lineHeight, y + 2 * u.lineHeight, cell);
  if (!made) {
    delete cell;  // the rest of that text is left out
    return;
  }
  made->next = next;
  row->next = made;
}

// A row's bottom moved down to `bottom`, or to the next row's top when that lies above it (the
// object's bottom then becomes that top).
void growRow(ExportRow* row, std::int32_t& bottom) {
  if (row->next && row->next->top < bottom) bottom = row->next->top;
  row->bottom = std::max(row->bottom, bottom);
}

ExportCell* insertInto(ExportCell* grid, ExportColumns& columns, UIObject* object, std::int32_t left,
                       std::int32_t top, std::int32_t right, std::int32_t bottom, std::uint32_t flags);

// Enters an object into a nested grid, its columns rebuilt first.
ExportCell* insertNested(ExportCell* nested, UIObject* object, std::int32_t left, std::int32_t top,
                         std::int32_t right, std::int32_t bottom, std::uint32_t flags) {
  ExportColumns inner{};
  FOBrebuildColumns(nested, inner);
  return insertInto(nested, inner, object, left, top, right, bottom, flags & ~std::uint32_t(kGridNoScan));
}

// The object joins a row: it goes before the first cell that lies right of it, or (publishing)
// into a nested grid that it overlaps; an object much shorter than the row stacks in a nested grid.
ExportCell* joinRow(ExportCell* grid, ExportColumns& columns, ExportRow* row, UIObject* object, std::int32_t left,
                    std::int32_t top, std::int32_t right, std::int32_t bottom, std::uint32_t flags) {
  const bool text = isText(flags);
  ExportCell** at = &row->cells;
  ExportCell* before = nullptr;
  for (ExportCell* c = *at; c; before = c, at = &c->next, c = *at) {
    if (c->left >= right) break;
    if (c->left > left + kExportNear && right - c->left <= kExportNear && right >= c->left - kExportNear) break;
    if (c->right > left + kExportNear) {
      if (text) break;
      if (!c->object && c->rows) {
        ExportCell* made = insertNested(c, object, left, top, right, bottom, flags);
        const bool beyond = left < c->left - kExportNear || right > c->right + kExportNear;
        c->left = std::min(c->left, left);
        c->right = std::max(c->right, right);
        if (beyond) FOBrebuildColumns(grid, columns);
        return made;
      }
      if (c->left > left) break;
    }
  }
  if (!text && (top - row->top > kExportNear || row->bottom - bottom > kExportNear)) {
    ExportCell* neighbour = before && !before->object && before->rows ? before
                            : *at && !(*at)->object && (*at)->rows ? *at
                                                                    : nullptr;
    if (neighbour && !(flags & kGridNoScan)) {
      ExportCell* made = insertNested(neighbour, object, left, top, right, bottom, flags);
      neighbour->left = std::min(neighbour->left, left);
      neighbour->right = std::max(neighbour->right, right);
      FOBrebuildColumns(grid, columns);
      return made;
    }
    ExportCell* nested = newCell(nullptr, left, right);
    ExportCell* cell = newCell(object, left, right);
    ExportRow* inner = newRow(top, bottom, cell);
    if (!nested || !cell || !inner) {
      delete nested;
      delete cell;
      delete inner;
      return nullptr;
    }
    nested->rows = inner;
    nested->next = *at;
    *at = nested;
    ExportColumns innerColumns{};
    FOBassignColumns(nested, innerColumns, cell);
    FOBassignColumns(grid, columns, nested);
    return cell;
  }
  ExportCell* cell = newCell(object, left, right);
  if (!cell) return nullptr;
  cell->next = *at;
  *at = cell;
  if (!text) FOBassignColumns(grid, columns, cell);
  return cell;
}

// The left and right of a nested grid: those of all its cells.
void coverCells(ExportCell* nested) {
  bool any = false;
  for (ExportRow* r = nested->rows; r; r = r->next)
    for (ExportCell* c = r->cells; c; c = c->next) {
      nested->left = any ? std::min(nested->left, c->left) : c->left;
      nested->right = any ? std::max(nested->right, c->right) : c->right;
      any = true;
    }
}

// An object that spans rows takes one row in their place: the parts of the rows on its left in a
// nested grid before it, the parts on its right in one after it.
ExportCell* spanRows(ExportCell* grid, ExportColumns& columns, ExportRow** firstLink, int spanned, UIObject* object,
                     std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  ExportCell* leftGrid = newCell(nullptr, left, left);
  ExportCell* rightGrid = newCell(nullptr, right, right);
  ExportCell* cell = newCell(object, left, right);
  ExportRow* made = newRow(std::min((*firstLink)->top, top), bottom, nullptr);
  if (!leftGrid || !rightGrid || !cell || !made) {
    delete leftGrid;
    delete rightGrid;
    delete cell;
    delete made;
    return nullptr;
  }
  // On the left: a cell that starts left of the object, or that ends within it nearer its left.
  auto onLeft = [&](const ExportCell* c) {
    return c->left < left || (c->right <= right && c->left - left < right - c->right);
  };
  ExportRow** leftTail = &leftGrid->rows;
  ExportRow** rightTail = &rightGrid->rows;
  ExportRow* row = *firstLink;
  for (int k = 0; k < spanned && row; ++k) {
    ExportRow* following = row->next;
    made->bottom = std::max(made->bottom, row->bottom);
    row->next = nullptr;
    if (row->cells && onLeft(row->cells)) {
      ExportCell** split = &row->cells;
      while (*split && onLeft(*split)) split = &(*split)->next;
      ExportCell* rest = *split;
      ExportRow* rightPart = rest ? newRow(row->top, row->bottom, rest) : nullptr;
      if (rightPart) *split = nullptr;  // without memory for its right part the row stays whole
      *leftTail = row;
      leftTail = &row->next;
      if (rightPart) {
        *rightTail = rightPart;
        rightTail = &rightPart->next;
      }
    } else {
      *rightTail = row;
      rightTail = &row->next;
    }
    row = following;
  }
  made->next = row;
  *firstLink = made;
  ExportCell** at = &made->cells;
  for (ExportCell* nested : {leftGrid, static_cast<ExportCell*>(nullptr), rightGrid}) {
    if (!nested) {
      *at = cell;
      at = &cell->next;
      continue;
    }
    if (!nested->rows) {
      delete nested;
      continue;
    }
    coverCells(nested);
    ExportColumns inner{};
    FOBrebuildColumns(nested, inner);
    *at = nested;
    at = &nested->next;
  }
  FOBrebuildColumns(grid, columns);
  return cell;
}

ExportCell* insertInto(ExportCell* grid, ExportColumns& columns, UIObject* object, std::int32_t left,
                       std::int32_t top, std::int32_t right, std::int32_t bottom, std::uint32_t flags) {
  const bool text = isText(flags);
  if (!grid->rows && !grid->left && !grid->right) {
    grid->left = left;
    grid->right = right;
  }
  grid->left = std::min(grid->left, left);
  grid->right = std::max(grid->right, right);

  if (flags & kGridNoScan) {
    if (grid->rows) return joinRow(grid, columns, grid->rows, object, left, top, right, bottom, flags);
    ExportCell* cell = newCell(object, left, right);
    ExportRow* row = cell ? newRow(top, bottom, cell) : nullptr;
    if (!row) {
      delete cell;
      return nullptr;
    }
    grid->rows = row;
    if (!(flags & kGridText)) FOBassignColumns(grid, columns, cell);
    return cell;
  }

  ExportRow* join = nullptr;
  int spanned = 0;
  bool first = true;
  ExportRow** place = &grid->rows;  // where a row of its own goes: after the last row above it
  ExportRow** spanLink = nullptr;  // the first row the object spans
  for (ExportRow** rowLink = &grid->rows; *rowLink; rowLink = &(*rowLink)->next) {
    ExportRow* row = *rowLink;
    if (row->top >= bottom) break;
    if (row->bottom <= top) {
      place = &row->next;
      continue;
    }
    const bool wasFirst = first;
    first = false;
    if (row->bottom < bottom) {
      // The object reaches below the row.
      if (wasFirst) {
        if (top >= row->top && row->bottom - top < kExportNear) {
          const std::int32_t overlap = row->bottom - top;
          top += overlap;
          bottom += overlap;
          place = &row->next;
          first = true;
          continue;
        }
        if (top >= row->top && !text && bottom - row->bottom < kExportNear) {
          growRow(row, bottom);
          join = row;
          break;
        }
        if (top < row->top && row->top - top < kExportNear) {
          row->top = top;
          if (text) {
            join = row;
            break;
          }
        }
      }
      if (bottom - row->bottom < kExportNear) {
        if (top > row->top + kExportNear) {
          if (!spanLink) spanLink = rowLink;
          ++spanned;
          break;
        }
        growRow(row, bottom);
        join = row;
        break;
      }
      if (!spanLink) spanLink = rowLink;
          ++spanned;
      if (text) {
        if (top <= row->top + kExportNear) join = row;
        break;
      }
      continue;
    }
    // The object ends inside the row.
    if (top >= row->top) {
      join = row;
      break;
    }
    if (wasFirst && row->top - top < kExportNear) {
      row->top = top;
      join = row;
      break;
    }
    if (bottom - row->top < kExportNear)
      bottom = row->top;
    else
      if (!spanLink) spanLink = rowLink;
          ++spanned;
    break;
  }
  if (join) return joinRow(grid, columns, join, object, left, top, right, bottom, flags);
  if (spanned > 0 && spanLink && !text) return spanRows(grid, columns, spanLink, spanned, object, left, top, right, bottom);
  ExportCell* cell = newCell(object, left, right);
  ExportRow* row = cell ? newRow(top, bottom, cell) : nullptr;
  if (!row) {
    delete cell;
    return nullptr;
  }
  row->next = *place;
  *place = row;
  if (!(flags & kGridText)) FOBassignColumns(grid, columns, cell);
  return cell;
}

// One table of a grid; `kept` says whether any row wrote content.
struct TableText {
  std::string text;
  bool kept = false;
};

std::string cellContent(const ExportCell& cell, const ExportHtmlContent& content);

std::string tableOf(const ExportCell& grid, const ExportHtmlContent& content) {
  const ExportRow* rows = grid.rows;
  if (!rows) return {};
  if (!rows->next && rows->cells && !rows->cells->next) return cellContent(*rows->cells, content);
  std::string out = "<TABLE>\r\n";
  bool any = false;
  for (const ExportRow* r = rows; r; r = r->next) {
    std::string row = "<TR>\r\n";
    bool wrote = false;
    std::int32_t previousLast = 0;
    for (const ExportCell* c = r->cells; c; c = c->next) {
      for (std::int32_t col = previousLast + 1; col < c->firstColumn; ++col) row += "<TD>&nbsp;</TD>";
      const std::int32_t from = std::max(c->firstColumn, previousLast + 1);
      const std::int32_t span = c->lastColumn - from + 1;
      row += span > 1 ? "<TD COLSPAN=" + std::to_string(span) + ">" : std::string("\r\n<TD>");
      const std::string inner = cellContent(*c, content);
      wrote = wrote || !inner.empty();
      row += inner + "</TD>";
      previousLast = std::max(previousLast, c->lastColumn);
    }
    if (!wrote) continue;
    any = true;
    out += row + "\r\n</TR>\r\n";
  }
  return any ? out + "</TABLE>\r\n" : std::string();
}

std::string cellContent(const ExportCell& cell, const ExportHtmlContent& content) {
  if (cell.object) return content(cell);
  return tableOf(cell, content);
}

void indented(std::string& out, int depth, const std::string& text) {
  out.append(std::size_t(std::max(depth, 0)), '\t');
  out += text;
  out += "\r\n";
}

std::string indentedOf(const ExportCell& grid, const ExportHtmlContent& content, int depth);

std::string indentedContent(const ExportCell& cell, const ExportHtmlContent& content, int depth) {
  if (!cell.object) return indentedOf(cell, content, depth);
  std::string out;
  const std::string text = content(cell);
  if (!text.empty()) indented(out, depth, text);
  return out;
}

std::string indentedOf(const ExportCell& grid, const ExportHtmlContent& content, int depth) {
  const ExportRow* rows = grid.rows;
  if (!rows) return {};
  if (!rows->next && rows->cells && !rows->cells->next) return indentedContent(*rows->cells, content, depth);
  std::string out;
  indented(out, depth, "<TABLE>");
  for (const ExportRow* r = rows; r; r = r->next) {
    indented(out, depth + 1, "<TR>");
    std::int32_t previousLast = 0;
    for (const ExportCell* c = r->cells; c; c = c->next) {
      for (std::int32_t col = previousLast + 1; col < c->firstColumn; ++col) {
        indented(out, depth + 2, "<TD>");
        indented(out, depth + 3, "&nbsp");
        indented(out, depth + 2, "</TD>");
      }
      const std::int32_t from = std::max(c->firstColumn, previousLast + 1);
      const std::int32_t span = c->lastColumn - from + 1;
      indented(out, depth + 2, span > 1 ? "<TD COLSPAN=" + std::to_string(span) + ">" : std::string("<TD>"));
      out += indentedContent(*c, content, depth + 3);
      indented(out, depth + 2, "</TD>");
      previousLast = std::max(previousLast, c->lastColumn);
    }
    indented(out, depth + 1, "</TR>");
  }
  indented(out, depth, "</TABLE>");
  return out;
}

// What a placed object of a running form writes as text: fields and edit regions their values,
// text objects their text, lists their entries, buttons their mark.
ExportTextItem pageItem(const ExportCell& cell) {
  ExportTextItem item;
  UIObject* o = cell.object;
  const std::uint32_t type = o && o->cls ? o->cls->key : 0;
  if (type == kFMTypeText) {
    item.kind = ExportTextItem::Wrapped;
    item.text = FOBtextObjectText(o);
    int alignment = 0;
    if (const FMtextEditorHooks* hooks = FMtextEditorHooksOf(); hooks && hooks->exportLines)
      hooks->exportLines(o, &alignment, nullptr, nullptr);
    item.alignment = alignment == 2 ? 0x2 : alignment == 1 ? 0x1 : 0;
  } else if (type == kFMTypeList) {
    item.kind = ExportTextItem::Entries;
    const auto* list = static_cast<const FormList*>(o);
    for (std::uint32_t i = 0; i < list->items.count; ++i) {
      const ValueProp& entry = list->items.items[i];
      // Only texts are written; an entry of another kind keeps its line empty.
      const char* text = entry.type == kVTText ? VPtext(&entry) : nullptr;
      item.entries.push_back(text ? text : "");
    }
  } else if (type == kFMTypeField || type == kFMTypeEditRegion) {
    FormField* f = FFfield(o);
    char text[256] = {};
    if (f && !FFgetValueText(f, text)) {
      item.kind = ExportTextItem::Wrapped;
      item.text = text;
      item.alignment = f->alignment == 2 ? 0x2 : f->alignment == 1 ? 0x1 : 0;
    }
  } else if (type == kFMTypeButton) {
    const auto* b = static_cast<const FormButton*>(o);
    if (b->buttonType != kBtnPush) {
      item.kind = ExportTextItem::Character;
      item.text = (b->buttonState & kBtnOn) ? "X" : b->buttonType == kBtnRadio ? "O" : " ";
    }
  }
  return item;
}

bool writesText(const UIObject* o) {
  const std::uint32_t type = o->cls ? o->cls->key : 0;
  return type == kFMTypeField || type == kFMTypeEditRegion || type == kFMTypeButton || type == kFMTypeText ||
         type == kFMTypeList;
}

bool takesPart(const UIObject* o) { return (o->objectFlags & kUIOVisible) && !(o->modeBits & 0x6); }

// Where an object stands in window coordinates; false when it takes no room.
bool shownAt(UIObject* o, LongRect* r) {
  GlobalObjectBounds(o, r);
  return r->right > r->left && r->bottom > r->top;
}

// A container that is walked for the objects it holds: not a script or library, and not a
// crosstab, which writes itself only as a whole table (XML, RTF), never as text.
bool walked(UIObject* o) {
  return o->cls && o->cls->key != kFMTypeScript && o->cls->key != kFMTypeLibrary && !RMisCrosstab(o);
}

// A record container exports as text through its class's operation.
FOexportDispatchOp recordExport(const UIObject* o) {
  return o->cls && o->cls->key == kFMTypeRecord ? reinterpret_cast<FOexportDispatchOp>(o->cls->ops[kFOSlotExportDispatch])
                                                : nullptr;
}

// Enters the objects under a container that write text into a line of the grid.
int enterLine(ExportCell* grid, ExportColumns& columns, ExportRow* line, UIObject* container) {
  for (UIObject* o = static_cast<UIContainer*>(container)->first; o; o = o->next) {
    if (!takesPart(o)) continue;
    LongRect r{};
    if (writesText(o)) {
      if (!shownAt(o, &r)) continue;
      grid->left = std::min(grid->left, r.left);
      grid->right = std::max(grid->right, r.right);
      ExportCell* cell = joinRow(grid, columns, line, o, r.left, r.top, r.right, r.bottom, kGridText);
      if (!cell) return kFMOutOfMemory;
      cell->height = r.bottom - r.top;
    } else if (walked(o)) {
      if (int rc = enterLine(grid, columns, line, o)) return rc;
    }
  }
  return 0;
}

}  // namespace

int FMenterTextObjects(ExportCell* grid, ExportColumns& columns, UIObject* container) {
  for (UIObject* o = static_cast<UIContainer*>(container)->first; o; o = o->next) {
    if (!takesPart(o)) continue;
    LongRect r{};
    if (writesText(o)) {
      if (!shownAt(o, &r)) continue;
      if (!FMinsertExportObject(grid, columns, o, r.left, r.top, r.right, r.bottom, kGridText)) return kFMOutOfMemory;
    } else if (FOexportDispatchOp op = recordExport(o)) {
      if (int rc = op(o, kGridText, grid, &columns)) return rc;
    } else if (walked(o)) {
      if (int rc = FMenterTextObjects(grid, columns, o)) return rc;
    }
  }
  return 0;
}

int FMenterTextLine(ExportCell* grid, ExportColumns& columns, UIObject* container, std::int32_t left,
                    std::int32_t top, std::int32_t right, std::int32_t bottom) {
  ExportRow* line = newRow(top, bottom, nullptr);
  if (!line) return kFMOutOfMemory;
  if (!grid->rows && !grid->left && !grid->right) {
    grid->left = left;
    grid->right = right;
  }
  grid->left = std::min(grid->left, left);
  grid->right = std::max(grid->right, right);
  ExportRow** place = &grid->rows;
  while (*place && (*place)->top <= top) place = &(*place)->next;
  line->next = *place;
  *place = line;
  return enterLine(grid, columns, line, container);
}


ExportTextUnits FMtextUnits() {
  ExportTextUnits u;
  int dpiX = 0, dpiY = 0;
  fonLogPixels(2, &dpiX, &dpiY);
  const TEXTMETRICA* tm = fonGetTextMetrics(FontId(1), 2);
  if (!tm || dpiX <= 0 || dpiY <= 0) return u;
  u.charWidth = std::max(1, int(std::int64_t(tm->tmAveCharWidth) * 1440 / dpiX));
  u.lineHeight = std::max(1, int((std::int64_t(tm->tmHeight) * 1440 + dpiY / 2) / dpiY));
  return u;
}

int FMpageTextLines(UIManager* document, UIObject* page, std::string& out) {
  ExportCell grid;
  ExportColumns columns{};
  int rc = FMenterTextObjects(&grid, columns, page);
  if (!rc) FMwriteTextLines(out, &grid, FMtextUnits(), pageItem, 0);
  FMfreeTextLines(&grid);
  return rc;
}

int FOBwrapText(std::string& out, const std::string& text, ExportCell* cell, const ExportCell* nextInRow,
                const ExportTextUnits& u, std::uint8_t alignment, bool* more) {
  *more = false;
  const std::int32_t cw = std::max<std::int32_t>(u.charWidth, 1);
  const std::int32_t lh = std::max<std::int32_t>(u.lineHeight, 1);
  std::size_t from = 0;
  std::int32_t n = std::int32_t(text.size());
  if (cell->continuation < 1) {
    const std::int32_t lines = std::max<std::int32_t>(1, (lh / 2 + cell->height) / lh);
    std::int32_t edge = cell->left + std::int32_t(std::int64_t(cw) * n / lines);
    if (edge > cell->right) {
      if (nextInRow && nextInRow->left < edge - kExportNear)
        edge = std::max(nextInRow->left + kExportNear, cell->right);
      else if (edge > 12240)
        edge = std::max<std::int32_t>(12240, cell->right);
      cell->right = edge;
    }
    for (const ExportCell* c = nextInRow; c; c = c->next)
      if (c->continuation > 0) {
        if (nextInRow) cell->right = std::min(cell->right, nextInRow->left);
        break;
      }
  } else {
    from = std::size_t(std::min<std::int32_t>(cell->continuation, n));
    n -= std::int32_t(from);
  }
  const std::int32_t capacity = std::max<std::int32_t>(2, (cell->right - cell->left) / cw);
  std::int32_t take = 0;
  while (take < n && take < capacity && text[from + std::size_t(take)] != '\n') ++take;
  if (take < n && text[from + std::size_t(take)] == '\n') {
    ++take;  // the line feed ends the line
  } else if (n > capacity && take == capacity) {
    for (std::int32_t k = take - 1; k > 0; --k) {
      const char c = text[from + std::size_t(k)];
      if (c == ' ' || c == '\t' || c == ',') {
        take = k + 1;
        break;
      }
    }
  }
  std::int32_t shown = take;
  while (shown > 0 && (text[from + std::size_t(shown - 1)] == '\r' || text[from + std::size_t(shown - 1)] == '\n'))
    --shown;
  std::int32_t blanks = 0;
  const std::int32_t room = capacity - shown;
  if (room > 0) blanks = (alignment & 0x2) ? room : (alignment & 0x1) ? room / 2 : 0;
  out.append(std::size_t(blanks), ' ');
  out.append(text, from, std::size_t(shown));
  if (take < n) {
    *more = true;
    cell->continuation += take;
  }
  return shown + blanks;
}

void FMwriteTextLines(std::string& out, ExportCell* grid, const ExportTextUnits& u, const ExportTextOf& textOf,
                      std::int32_t fillTo) {
  const std::int32_t cw = std::max<std::int32_t>(u.charWidth, 1);
  const std::int32_t lh = std::max<std::int32_t>(u.lineHeight, 1);
  std::int32_t y = 0;
  const ExportRow* previous = nullptr;
  for (ExportRow* row = grid->rows; row; previous = row, row = row->next) {
    if (y < row->top && (!previous || row->top >= previous->top + lh * 5 / 4))
      for (std::int32_t k = (row->top + lh / 2 - y) / lh; k > 0; --k) {
        out += "\r\n";
        y += lh;
      }
    std::int32_t x = 0;
    ExportCell** link = &row->cells;
    while (ExportCell* cell = *link) {
      while (x < cell->left - cw / 2) {
        out += ' ';
        x += cw;
      }
      cell->left = x;
      const ExportTextItem item = textOf(*cell);
      bool more = false;
      int written = 0;
      if (item.kind == ExportTextItem::Wrapped && !item.text.empty()) {
        written = FOBwrapText(out, item.text, cell, cell->next, u, item.alignment, &more);
      } else if (item.kind == ExportTextItem::Character && !item.text.empty()) {
        out += item.text[0];
        written = 1;
      } else if (item.kind == ExportTextItem::Entries) {
        // The entry at the continuation index, cut before the next object; the list goes on
        // while entries remain.
        const std::size_t at = std::size_t(std::max<std::int32_t>(cell->continuation, 0));
        if (at < item.entries.size()) {
          std::size_t room = item.entries[at].size();
          if (cell->next) room = std::min(room, std::size_t(std::max<std::int32_t>(0, (cell->next->left - x) / cw)));
          out.append(item.entries[at], 0, room);
          written = int(room);
          ++cell->continuation;
          more = std::size_t(cell->continuation) < item.entries.size();
        }
      }
      x += written * cw;
      if (more) {
        *link = cell->next;
        continueCell(row, cell, y, u);
      } else {
        link = &cell->next;
      }
    }
    out += "\r\n";
    y += lh;
  }
  while (fillTo > 0 && y < fillTo) {
    out += "\r\n";
    y += lh;
  }
}

void FMfreeTextLines(ExportCell* grid) {
  if (!grid) return;
  freeRows(grid->rows);
  grid->rows = nullptr;
}

void FOBassignColumns(ExportCell* grid, ExportColumns& b, ExportCell* cell) {
  const std::int32_t l = cell->left ? cell->left : 1;
  const std::int32_t r = cell->right;
  if (!b[0]) {
    b[0] = l;
    b[1] = r;
    cell->firstColumn = cell->lastColumn = 1;
    return;
  }
  int i = 0;
  while (i < 256 && b[std::size_t(i)] && b[std::size_t(i)] <= l) ++i;
  if (i == 256) {
    cell->firstColumn = cell->lastColumn = 256;
    return;
  }
  int j = i;
  while (j < 256 && b[std::size_t(j)] && b[std::size_t(j)] <= r) ++j;
  const bool full = b[255] != 0;
  if (full) {
    if (i == 0) {
      b[0] = l;
      i = 1;
    }
    cell->firstColumn = i;
    cell->lastColumn = j;
    return;
  }
  if (!b[std::size_t(i)]) {
    // The cell starts right of every boundary.
    if (l - b[std::size_t(i - 1)] < kExportColumnGap || i == 255) {
      b[std::size_t(i)] = r;
      cell->firstColumn = cell->lastColumn = i;
    } else {
      b[std::size_t(i)] = l;
      b[std::size_t(i + 1)] = r;
      cell->firstColumn = cell->lastColumn = i + 1;
    }
    return;
  }
  if (b[std::size_t(i)] - l < kExportColumnGap && j > i) {
    cell->firstColumn = i + 1;
    if (i == 0) b[0] = l;
  } else if (i > 0 && l - b[std::size_t(i - 1)] < kExportColumnGap) {
    cell->firstColumn = i;
  } else {
    insertBoundary(grid, b, i, l, cell);
    ++j;
    cell->firstColumn = i + 1;
    ++i;
  }
  if (j > i && r - b[std::size_t(j - 1)] < kExportColumnGap) {
    cell->lastColumn = j - 1;
  } else if (j >= 256 || !b[std::size_t(j)] || b[std::size_t(j)] - r < kExportColumnGap || b[255]) {
    cell->lastColumn = j;
  } else {
    insertBoundary(grid, b, j, r, cell);
    cell->lastColumn = j;
  }
}

void FOBrebuildColumns(ExportCell* grid, ExportColumns& columns) {
  columns.fill(0);
  for (ExportRow* r = grid->rows; r; r = r->next)
    for (ExportCell* c = r->cells; c; c = c->next) FOBassignColumns(grid, columns, c);
}

ExportCell* FMinsertExportObject(ExportCell* grid, ExportColumns& columns, UIObject* object, std::int32_t left,
                                 std::int32_t top, std::int32_t right, std::int32_t bottom, std::uint32_t flags) {
  ExportCell* cell = insertInto(grid, columns, object, left, top, right, bottom, flags);
  if (cell) cell->height = bottom - top;
  return cell;
}

std::string FMgridHtml(const ExportCell& grid, const ExportHtmlContent& content) { return tableOf(grid, content); }

std::string FMgridHtmlIndented(const ExportCell& grid, const ExportHtmlContent& content, int depth) {
  return indentedOf(grid, content, depth);
}

}  // namespace layoutrt
