// Binding a design to its data: the document's data model changed by the designer (tables added
// and removed, a table linked one-to-many under another on a field of the same name) and the
// "Define" dialog that binds a field, a table frame, a multi-record, a graph or a crosstab to the
// tables of the data model.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "layoutrt/layoutrtapi.h"

struct TableLink;
struct UIManager;
struct UIObject;

// The errors of the data model's changes (resource texts of the same numbers take the table
// names).
constexpr int kDMNoCommonField = 7338;  // "%s and %s have no field of the same name to link on."
constexpr int kDMTableInUse = 7339;     // "%s is shown by objects of the form ..."
constexpr int kDMAlreadyThere = 7341;   // "%s is already in the data model."
constexpr int kDMInvalidLink = 7346;    // a table linked to itself or to one of its own details

// The field of the master a detail is linked on: the first field of the master whose name (without
// regard to case) is also a field of the detail; -1 when none is. The answer is an index into
// `master`; the detail's field of that name is `detailIndex`.
LRTAPI int DMcommonField(const std::vector<std::string>& master, const std::vector<std::string>& detail,
                         int* detailIndex);
// The field names of a link, opened for them when it is not open (and closed again).
LRTAPI std::vector<std::string> DMlinkFields(TableLink* link);
// The field names of a table by its name, through a link of its own; empty when it does not open.
LRTAPI std::vector<std::string> DMtableFields(UIManager* document, const char* name);

// Makes `detail` a one-to-many detail of `master` linked on their common field: 0, or
// kDMInvalidLink (the same link, or the master below the detail), kDMNoCommonField. The data model
// is closed while it changes and opened again; the document is marked changed.
LRTAPI int DMlinkOneToMany(UIManager* document, TableLink* master, TableLink* detail);
// A detail becomes a table at the top of the data model again, its own details with it.
LRTAPI int DMunlink(UIManager* document, TableLink* detail);

// The "Data Model" dialog of a document in design (the design window's Data Model command): the
// tables of the working folder to add, the data model's tables to remove, and a chosen table's
// master to link it under. Nothing changes until OK. A removal or link that cannot be made is
// refused (and shown) when it is chosen; on OK the removals are checked before anything changes,
// and a table that does not open stops the rest, the list then showing the data model as it is.
// 1 when OK changed it, else 0.
LRTAPI int FMdataModelDialog(UIManager* document);

// The "Define" dialog of an object of a design: a field gets a table and a field of the data model,
// a table frame or multi-record a table, a graph a table with its category and value fields, a
// crosstab a table with its column, category and summary fields. 1 when OK bound it, else 0.
LRTAPI int FMdefineObjectDialog(UIManager* document, UIObject* object);
// Whether the object has a Define dialog (the classes above).
LRTAPI bool FMcanDefineObject(const UIObject* object);
// The text of the object's Define item in its property menu ("&Define Field..." and the like);
// 0 for an object without a Define dialog.
LRTAPI unsigned FMdefineItemText(const UIObject* object);
