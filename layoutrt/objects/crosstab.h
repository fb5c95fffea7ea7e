// The Crosstab (class 33) and its Cells (class 32): their instance records and the class set-up.
#pragma once
#include <cstdint>

#include "internal.h"
#include "objsvc/props.h"

struct TableLink;

namespace layoutrt {
// Kinds of cells.
constexpr std::int32_t kCellSummaries = 0, kCellCategories = 1, kCellColumn = 2;
// Grid styles: Single, Double, Triple, 3D, None.
constexpr std::uint32_t kCrossGridSingle = 0, kCrossGridDouble = 1, kCrossGridTriple = 2, kCrossGrid3D = 3,
                        kCrossGridNone = 4;
// State bits: the crosstab runs (its answer and copies exist); Touched.
constexpr std::uint32_t kCrossRunning = 0x1, kCrossTouched = 0x8;
// What a property answers whose work is not built yet: the property cannot be reached.
constexpr int kFMCrosstabNotBuilt = kPRCannotAccess;

struct FormCell;
struct FormCrosstab : FormObj {
  TableLink* table;  // the defining table's link
  FormCell* columnCell;
  FormCell* categoriesCell;
  FormCell* summariesCell;
  std::uint32_t colour;  // the top byte is Translucent
  std::uint32_t gridStyle;
  std::uint32_t gridColour;
  std::uint32_t recordDivider;
  std::uint32_t rememberedRecord;  // the record of the last notice on the source table
  void* bindings;
  std::uint32_t state;
  void* answer;
  // While a document is read: the stored ids of the cells by kind and the table's number.
  std::uint16_t cellIds[3];
  std::uint8_t tableNumber;
};
struct FormCell : FormObj {
  std::int32_t kind;
  std::int32_t row;     // the answer row a copy shows (categories and summaries copies)
  std::int32_t column;  // the answer column a copy shows (column and summaries copies)
  std::uint32_t reserved[2];
  UIObject* headingField;   // the column cell's heading made for a run
  UIObject* setAsideField;  // the column cell's design field set aside meanwhile
  std::uint32_t colour;
  FormCell* nextCopy;
};

void FMsetupCrosstabClass(UIClassInfo* cls);
}  // namespace layoutrt
