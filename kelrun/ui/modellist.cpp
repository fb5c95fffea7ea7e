// The listings of a form's data model that scripts have written into new tables: one row per
// table link (enumTableLinks) and one row per property of every link (enumDataModel), in the
// order of the model's tree; and the field names of the table a bound object shows
// (EnumFieldNames).
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fltstruct.h"
#include "coresvc/startup.h"
#include "coresvc/tablelink.h"
#include "DB/keldb.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/ui/display.h"
#include "kelrun/ui/events.h"
#include "sys/resulttable.h"
#include "sys/sysvalues.h"

namespace krmodellist {

using D = kelDatum;
using A = D* const*;
// Ids of resource texts that text() loads as words for the rows. kTableName is the exception:
// enumModel passes it to kelWriteEnumTable, which makes a column name of it.
constexpr int kNone = 20009, kOneToMany = 20010, kOneToOne = 20011, kParent = 20012, kIndex = 20013,
              kTagName = 20014, kFilter = 20015, kLinkFields = 20016, kLinkType = 20017, kTableName = 20018,
              kTrue = 20019, kFalse = 20020, kRangePartial = 20024, kRange = 20025;
constexpr int kFieldTable = 27194, kFieldParent = 27195, kFieldLinkType = 27196, kFieldProperty = 27215,
              kFieldValue = 27219;
// Equals the size of the value column that enumModel declares for the data model listing, so a
// value trimmed by cut() fits it.
constexpr std::size_t kValueLimit = 255;

// A text of the resource library, at most 30 characters.
std::string text(int id) {
  const char* t = GetRCString(nullptr, UINT(id));
  // An id without a text gives an empty string, since a std::string must not be built from a null
  // pointer.
  return std::string(t ? t : "").substr(0, 30);
}
std::string monikerOf(TableLink* link) {
  char buffer[300] = {};
  FMgetTableMonicker(link, buffer);
  return buffer;
}
std::string cut(std::string s) {
  if (s.size() > kValueLimit) s.resize(kValueLimit);
  return s;
}

// The root link of the document a Form value designates, or of the running form; false when
// there is no document.
bool rootOf(A a, bool withForm, TableLink** root) {
  // True says only that a document was found. *root may still be null, in which case walk() visits
  // nothing and the listing has no rows.
  const kelDisplayServices* s = kelGetDisplayServices();
  if (!s || !s->documentOf || !s->objectTable) return false;
  std::uint32_t document = 0;
  if (withForm) {
    kelDisplay* v = kelDisplayOf(a[0]);
    if (!v || !kelDisplay::hasDocumentWindow(v)) return false;
    document = s->documentOf(v->scope);
  } else if (const std::uint32_t self = kelHostCurrentSelf()) {
    document = s->documentOf(self);
  }
  // Still 0 when no form value was asked for and no form is running.
  if (!document) return false;
  *root = s->objectTable(document);
  return true;
}

// Each link of the model in the tree's order: a link, its one-to-many details, its one-to-one
// details, then its next sibling.
template <class Visit>
void walk(TableLink* link, Visit& visit) {
  // Siblings are taken by the loop and details by recursion, so the stack grows with the nesting
  // of the model and not with its width. For a root A with one-to-many details B and C and a
  // one-to-one detail D the order is A, B, C, D.
  for (TableLink* l = link; l; l = l->next) {
    visit(l);
    walk(l->firstOneToMany, visit);
    walk(l->firstOneToOne, visit);
  }
}

// byMaster picks the test for the "none" word: a missing master, or no detail kind bit in the
// options. The two can differ: a link with a master but no such bit is "none" in enumTableLinks
// and one-to-many in enumDataModel.
std::string linkTypeOf(TableLink* l, bool byMaster) {
  if (byMaster ? !l->master : !(l->linkOptions & TLO_DETAIL_KINDS)) return text(kNone);
  return text((l->linkOptions & TLO_ONE_TO_ONE) ? kOneToOne : kOneToMany);
}

std::vector<kelsys::ResultRow> tableLinkRows(TableLink* root) {
  std::vector<kelsys::ResultRow> rows;
  auto visit = [&](TableLink* l) {
    // The cells stand in the order of the columns enumModel declares: table, parent, link type. A
    // link without a master keeps its row with a blank parent.
    rows.push_back({monikerOf(l), l->master ? monikerOf(l->master) : "", linkTypeOf(l, false)});
  };
  walk(root, visit);
  return rows;
}

std::vector<kelsys::ResultRow> dataModelRows(TableLink* root) {
  std::vector<kelsys::ResultRow> rows;
  auto visit = [&](TableLink* l) {
    const std::string name = monikerOf(l);
    auto row = [&](const std::string& property, const std::string& value) {
      rows.push_back({name, property, cut(value)});
    };
    // The row is written in both cases; a moniker number of 65535 or less only leaves its value
    // blank.
    row("Name", l->moniker > 65535 ? name : "");
    row("FullName", l->tableName ? l->tableName : "");
    // These four rows appear only where the neighbour exists. Only the first detail of each kind
    // is named here; the others follow from the "Next" rows of their siblings.
    if (l->master) row(text(kParent), monikerOf(l->master));
    if (l->next) row("Next", monikerOf(l->next));
    if (l->firstOneToOne) row(text(kOneToOne), monikerOf(l->firstOneToOne));
    if (l->firstOneToMany) row(text(kOneToMany), monikerOf(l->firstOneToMany));
    row(text(kIndex), l->indexDesc.name);
    if (strcasecmp(l->tableType, "dBASE") == 0) row(text(kTagName), l->indexDesc.tagName);
    // Ranges are listed only for links without a master. The values lie one after another, each
    // ended by a zero byte: the six bytes of "10" and "20" with their zeros give two rows under
    // the same word.
    if (!l->master && l->rangeValues && l->rangeValuesSize) {
      const std::string word = text((l->linkOptions & TLO_PARTIAL_RANGE) ? kRangePartial : kRange);
      const char* p = reinterpret_cast<const char*>(l->rangeValues);
      const char* end = p + l->rangeValuesSize;
      for (; p < end; p += std::strlen(p) + 1) row(word, std::string(p, strnlen(p, std::size_t(end - p))));
    }
    // Filter fields count from 1, and a field with no expression gets no row. A field Qty with the
    // expression > 5 gives the value "Qty, > 5".
    if (FilterStruct* fs = l->filter)
      for (WORD n = 1; n <= fs->fieldCount; ++n) {
        const char* expression = FLgetFldFilterExpr(fs, n);
        if (!expression || !expression[0]) continue;
        char field[300] = {};
        FMfieldName(l, n, field);
        row(text(kFilter), std::string(field) + ", " + expression);
      }
    row(text(kLinkType), linkTypeOf(l, true));
    if (l->master)
      for (const auto& [master, detail] : kelLinkFieldTexts(l)) row(text(kLinkFields), master + "," + detail);
    row("Readonly", text((l->linkOptions & TLO_READ_ONLY) ? kTrue : kFalse));
    // This bit works in the negative: when it is set the row says false, while the bits of the
    // rows before and after it say true.
    row("AutoAppend", text((l->linkOptions & 0x0040) ? kFalse : kTrue));
    row("StrictTranslation", text((l->linkOptions & 0x0800) ? kTrue : kFalse));
  };
  walk(root, visit);
  return rows;
}

enum Listing { kTableLinks, kDataModel };
template <Listing L, bool WithForm>
int enumModel(int, A a, D* r) {
  TableLink* root = nullptr;
  std::string table;
  // With a form value in a[0] the table name moves to a[1]; otherwise the name is the first
  // argument.
  D* name = kelResolveOperand(a[WithForm ? 1 : 0]);
  char buffer[261] = {};
  // Everything is checked before the rows are gathered, so a failure here answers 0 and leaves no
  // table written.
  if (!rootOf(a, WithForm, &root) || !name || !kelIsPlainAssigned(name) ||
      !kelArgToString(name, buffer, int(sizeof buffer)))
    return kelsys::answerCode(r, 0);
  table = buffer;
  const int rc = L == kTableLinks ? kelWriteEnumTable(table.c_str(),
                                                      {{kFieldTable, 255}, {kFieldParent, 255}, {kFieldLinkType, 24}},
                                                      3, tableLinkRows(root))
                                  : kelWriteEnumTable(table.c_str(),
                                                      {{kTableName, 128}, {kFieldProperty, 64}, {kFieldValue, 255}}, 0,
                                                      dataModelRows(root));
  return kelsys::answerCode(r, rc);
}

// EnumFieldNames(var Array): the field names of the table the object shows, appended.
template <bool OfCursor>
int enumFieldNames(int, A a, D* r) {
  // The result is set to 1 before the checks, so a call that finds no table or no array still
  // answers 1 and adds nothing.
  if (r) {
    kelRetype(r, kelClassLogical);
    kelAssignLong(r, 1);
  }
  TableLink* link = nullptr;
  if (OfCursor) {
    link = kelCursorLinkOf(a[0]);
  } else if (kelAttachReference(a[0], 2)) {
    const kelDisplayServices* s = kelGetDisplayServices();
    link = s && s->objectTable ? s->objectTable(static_cast<kelReference*>(a[0])->object) : nullptr;
  }
  D* array = kelResolve(a[1]);
  if (!link || !link->cursor || !array || array->classId != kelClassArray) return 1;
  for (WORD n = 1; n <= link->cursorProps.fields; ++n) {
    char name[300] = {};
    FMfieldName(link, n, name);
    kelArrayAddText(array, name);
  }
  return 1;
}

constexpr std::uint8_t Fm = kelClassForm, Rp = kelClassReport, U = kelClassUIObject;
// Entries sharing a name differ in the template argument: true reads the form from a[0], false
// uses the running form. The report class has only the true variants.
const kelRoutineBinding kBindings[] = {
    {Fm, 97, "enumTableLinks", enumModel<kTableLinks, false>},
    {Fm, 98, "enumTableLinks", enumModel<kTableLinks, true>},
    {Fm, 99, "enumDataModel", enumModel<kDataModel, false>},
    {Fm, 100, "enumDataModel", enumModel<kDataModel, true>},
    {Rp, 63, "enumDataModel", enumModel<kDataModel, true>},
    {Rp, 64, "enumTableLinks", enumModel<kTableLinks, true>},
    {U, 178, "EnumFieldNames", enumFieldNames<false>},
    {U, 179, "EnumFieldNames", enumFieldNames<true>},
};

}  // namespace krmodellist

std::vector<std::pair<std::string, std::string>> kelLinkFieldTexts(TableLink* link) {
  std::vector<std::pair<std::string, std::string>> pairs;
  TableLink* master = link ? link->master : nullptr;
  if (!master) return pairs;
  // With an index expression the detail side is the same text in every pair, the index name with
  // its tag, such as "<ORDERS;CUSTNO>", or "<ORDERS>" when the tag is empty.
  const bool throughIndex = link->indexDesc.expIdx != 0;
  for (DWORD i = 0; i < link->linkFieldCount; ++i) {
    std::string masterSide, detailSide;
    if (link->linkExpression) {
      masterSide = "<" + std::string(link->linkExpression).substr(0, 255) + ">";
    } else {
      char name[300] = {};
      FMfieldName(master, link->masterFields ? link->masterFields[i] : 0, name);
      masterSide = name;
    }
    if (throughIndex) {
      detailSide = "<" + std::string(link->indexDesc.name) +
                   (link->indexDesc.tagName[0] ? ";" + std::string(link->indexDesc.tagName) : "") + ">";
    } else {
      char name[300] = {};
      FMfieldName(link, link->detailFields ? link->detailFields[i] : 0, name);
      detailSide = name;
    }
    pairs.emplace_back(masterSide, detailSide);
  }
  return pairs;
}

int kelWriteEnumTable(const char* tableName, const std::vector<kelEnumField>& fields, int keyFields,
                      const std::vector<std::vector<std::string>>& rows, bool append) {
  // Every column gets type 'A', so rows carry texts only, and their cells must follow the order of
  // fields.
  std::vector<kelsys::ResultField> made;
  for (const kelEnumField& f : fields) made.push_back({kelsys::resultFieldName(f.nameId), 'A', f.size});
  return kelsys::writeResultTable(tableName ? tableName : "", made, keyFields, rows, nullptr, nullptr, append);
}

const kelRoutineBinding* kelModelListingBindings(int* count) {
  *count = int(sizeof krmodellist::kBindings / sizeof krmodellist::kBindings[0]);
  return krmodellist::kBindings;
}
