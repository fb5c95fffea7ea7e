// Crosstabs: the layout a new crosstab starts from.
#pragma once
#include "layoutrt/layoutrtapi.h"

struct UIObject;
struct UIManager;
struct TableLink;

namespace layoutrt {
// The three cells of a crosstab placed by the user: the column cell at (1740, 75), the
// categories cell 75 twips below it at the left, the summaries cell under the column cell, each
// 1590 by 390 twips and holding an unbound Field at (75, 75). 0, or 33025 when an object cannot
// be made (nothing is left behind); 33883 when the crosstab holds cells already.
LRTAPI int FMcrosstabDefaultLayout(UIObject* crosstab);
// True for a crosstab without one of its three cells: one placed whose layout could not be made
// (the placement reports 33025 and takes it away); false for any other object.
LRTAPI bool FMcrosstabLacksCells(UIObject* object);

// The dependents of a table link: the Graphs and Crosstabs of a running form that summarise its
// data. Adding: 0 (also when it is there already), or 33025 when the link has 32 already.
// Removing from the link's list, or from every list without a link (an object that goes).
LRTAPI int FLaddDependent(UIObject* object, TableLink* link);
LRTAPI void FLremoveDependent(UIObject* object, TableLink* link);
LRTAPI void FLfreeDependents(TableLink* link);
LRTAPI int FLdependentCount(TableLink* link);
// Every dependent of a link of the document's data model hears notice 32 (the data it
// summarises may have changed), the links taken depth first.
LRTAPI void FLnotifyDependents(UIManager* document);
}  // namespace layoutrt
