// The data-model methods of forms and reports that read and change the model's tables while the
// document runs: dmAddTable, dmRemoveTable, dmHasTable, dmPut, dmGet, dmGetProperty and
// dmBuildQueryString, each on a Form value (most on a Report value too) or, without one, on the
// running form. A table is named by its name or moniker in the model.
#include <cstring>
#include <strings.h>

#include "coresvc/tablelink.h"
#include "dataint.h"
#include "displayint.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "layoutrt/data.h"
#include "objsvc/props.h"
#include "objsvc/reportdata.h"

namespace layoutrt::display {
namespace {

// Zero stands for success throughout, so the helpers below return these codes directly and their
// callers test for zero before answering True.
constexpr int kInvalidTable = 33090, kInvalidField = 33089, kStringTooLong = 35066, kNoSuchProperty = 33859,
              kMonikerTaken = 33891, kIllegalName = 34997;
// Read by linkProperty and changed by setLinkProperty in the link's linkOptions; both must use the
// same bit.
constexpr DWORD kLinkStrictTranslation = 0x0800;
// Used only as the number shown in the 35066 message; the length test in dmAddTable compares with
// TL_NAME_MAX.
constexpr std::size_t kNameLimit = 260;

// The document a data-model method acts on: the Form value's, or the running form's; null when
// the value's window is gone (the method then does nothing).
UIManager* modelOf(kelDatum* const* a, bool withForm) {
  // Without a Form value a[0] is already the method's first argument, so it must not be read as a
  // display value. The methods shift their argument index by one on the same flag.
  if (!withForm) return realSelfForm();
  kelDisplay* v = kelDisplayOf(a[0]);
  if (!v || !kelDisplay::hasDocumentWindow(v)) return nullptr;
  return documentOf(v->scope);
}
// 34840: a parameter of the method that gives no text.
[[noreturn]] void notText(const char* method, const char* parameter) {
  // The error keeps the pointers it is given, so method and parameter have to outlive this frame;
  // the callers pass string literals.
  kelScriptError e{kelMsgClass, 34840};
  e.texts[0] = "Form";
  e.texts[1] = "Method";
  e.texts[2] = method;
  e.texts[3] = parameter;
  e.number = 27431;
  kelRaise(e);
}
// A name argument as text, else 34840 naming the method's parameter.
std::string nameArg(kelDatum* arg, const char* method, const char* parameter) {
  std::string text;
  if (!argText(arg, text)) notText(method, parameter);
  return text;
}
void warnCode(int code) {
  // Zero is ignored, so a method can hand over its outcome without testing it first.
  if (code) kelexec::kelTFWarning(kelMsgClass, code);
}

// Makes a link for the name, checks that the link kept the whole name, adds it to the model and
// then opens the model's tables. A failure at any step warns and answers False; a failed open also
// takes the new link out again. With no document it answers True and changes nothing.
template <bool WithForm>
int dmAddTable(int, kelDatum* const* a, kelDatum* r) {
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, true);
  kelDatum* name = a[WithForm ? 1 : 0];
  std::string text;
  if (!argText(name, text)) notText("dmAddTable", "tableName");
  // A name longer than a link holds (a link refuses it whole) or one the link cut: 35066 with
  // the limit, and the model stays as it was.
  auto tooLong = [&] {
    // The warning receives the address of the limit, so the variable is static and outlives this
    // call.
    static const std::int32_t limit = std::int32_t(kNameLimit);
    kelexec::kelTFWarning(kelMsgClass, kStringTooLong, &limit);
    return answer(r, false);
  };
  // Tested before a link exists, so this exit has nothing to free, unlike the one after the link
  // is made.
  if (text.size() > TL_NAME_MAX) return tooLong();
  auto* doc = static_cast<FormDocument*>(static_cast<UIObject*>(d));
  TableLink* link = FMcreateTableLink(static_cast<VNMSession*>(doc->session), text.c_str());
  if (!link) {
    warnCode(kInvalidTable);
    return answer(r, false);
  }
  // Both lengths are counted up to the first null character, so a text with an embedded null is
  // not mistaken for a cut name. If 100 characters were given and the link holds 80, the link is
  // freed. It is not in the model yet, so FMfreeTableLink is enough; once KELaddTableLink has
  // succeeded, KELcloseTable is what removes it.
  if (!link->tableName || std::strlen(link->tableName) < std::strlen(text.c_str())) {
    FMfreeTableLink(link);
    return tooLong();
  }
  int code = KELaddTableLink(d, nullptr, link);
  // The new link is in the model but the tables did not all open: it is closed, and the open is
  // run again for the links that remain, its result ignored. The close sets code to 0 when it
  // succeeds, which would read as success, so 33090 is put in its place and the method answers
  // False.
  if (code == 0 && FMopenAllTables(d) != 0) {
    code = KELcloseTable(d, link);
    FMopenAllTables(d);
    if (code == 0) code = kInvalidTable;
  }
  warnCode(code);
  return answer(r, code == 0);
}

// An unknown table warns 33090 and answers False, but a missing document answers True without a
// warning, as in dmAddTable.
template <bool WithForm>
int dmRemoveTable(int, kelDatum* const* a, kelDatum* r) {
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, true);
  const std::string name = nameArg(a[WithForm ? 1 : 0], "dmRemoveTable", "tableName");
  TableLink* link = FMtableFromName(d, name.c_str(), 1);
  const int code = link ? KELcloseTable(d, link) : kInvalidTable;
  warnCode(code);
  return answer(r, code == 0);
}

// A table that is not found is an ordinary answer here, so nothing is warned, unlike the other
// methods that look up a table. A name argument that gives no text still raises 34840.
template <bool WithForm>
int dmHasTable(int, kelDatum* const* a, kelDatum* r) {
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, false);
  const std::string name = nameArg(a[WithForm ? 1 : 0], "dmHasTable", "tableName");
  return answer(r, FMtableFromName(d, name.c_str(), 1) != nullptr);
}

// The link and field a dmPut or dmGet names; a missing one is logged and answers false.
bool fieldOf(UIManager* d, const std::string& table, const std::string& field, TableLink** link, WORD* number) {
  *link = FMtableFromName(d, table.c_str(), 1);
  // Each failed lookup warns here, so dmPut and dmGet simply return, with the False they stored at
  // their start.
  if (!*link) {
    warnCode(kInvalidTable);
    return false;
  }
  *number = FMfieldNumber(*link, field.c_str(), 0);
  // Field number 0 means no field of that name; number is usable only after this test.
  if (!*number) {
    warnCode(kInvalidField);
    return false;
  }
  return true;
}
// Warns the engine's code first, then raises the given message (35008 from dmPut, 35009 from
// dmGet) with the table and field names. It does not return, so a caller must release what it
// holds before calling it.
[[noreturn]] void fieldFailed(int message, int code, const std::string& table, const std::string& field) {
  warnCode(code);
  static std::string t, f;  // the message is written after this frame has gone
  t = table, f = field;
  kelScriptError e{kelMsgClass, message};
  e.texts[0] = t.c_str();
  e.texts[1] = f.c_str();
  e.text = t.c_str();
  kelRaise(e);
}

// Stores False before anything can fail, so each early return of 1 leaves a valid result. The
// value is checked before the names are read: an unassigned value ends the call before a bad name
// argument could raise.
template <bool WithForm>
int dmPut(int, kelDatum* const* a, kelDatum* r) {
  answer(r, false);
  UIManager* d = modelOf(a, WithForm);
  if (!d) return 1;
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  kelDatum* value = kelResolveOperand(p[2]);
  if (!kelCheckAssigned(value)) return 1;
  const std::string table = nameArg(p[0], "DMPut", "tableName"), field = nameArg(p[1], "DMPut", "fieldName");
  TableLink* link = nullptr;
  WORD number = 0;
  if (!fieldOf(d, table, field, &link, &number)) return 1;
  ValueProp v;
  // The value's own conversion slot fills v, so no case for each value class is needed here. The
  // function type in the cast has to match what that slot holds.
  kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(value, kelSlotToValueProp)(value, reinterpret_cast<std::uint8_t*>(&v));
  const int code = FMfieldPutValueProp(link, number, &v);
  if (code) fieldFailed(35008, code, table, field);
  return answer(r, true);
}

// Reads the field into a ValueProp and lets the destination variable's own assign slot take it
// over. As in dmPut, False is stored first and becomes True only at the end.
template <bool WithForm>
int dmGet(int, kelDatum* const* a, kelDatum* r) {
  answer(r, false);
  UIManager* d = modelOf(a, WithForm);
  if (!d) return 1;
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  const std::string table = nameArg(p[0], "DMGet", "tableName"), field = nameArg(p[1], "DMGet", "fieldName");
  TableLink* link = nullptr;
  WORD number = 0;
  if (!fieldOf(d, table, field, &link, &number)) return 1;
  ValueProp v;
  // From here v must be given back with FreeValueProp on both ways out, the failing and the
  // successful one.
  NewValueProp(&v);
  const int code = FMfieldGetValueProp(link, number, &v);
  if (code) {
    // Freed before fieldFailed, which raises and never comes back to this function.
    FreeValueProp(&v);
    fieldFailed(35009, code, table, field);
  }
  kelDatum* out = kelResolve(p[2]);
  // A variable of a fixed class keeps its class; another is retyped first. This has to precede the
  // slot lookup, which works on the variable as it then stands.
  if (!kelIsFixedClass(out)) kelRetype(out, kelClassValueProp);
  kelSlotOf<int (*)(kelDatum*, std::uint8_t*, int)>(out, kelSlotAssignValueProp)(
      out, reinterpret_cast<std::uint8_t*>(&v), 0x05);
  // The assign slot reads v, so it can be freed only after that call.
  FreeValueProp(&v);
  return answer(r, true);
}

// A table link's property: Name, FullName, Readonly, and the model's words Parent, Index and
// LinkType; 0 or the code of the failure.
int linkProperty(TableLink* link, const std::string& name, kelDatum* out) {
  // Writes the result and returns 0, so a branch can set the value and report success in one
  // return. A null text becomes an empty string.
  auto text = [&](const char* t) {
    kelRetype(out, kelClassString);
    kelAssignString(out, t ? t : "");
    return 0;
  };
  auto truth = [&](bool b) {
    kelRetype(out, kelClassLogical);
    kelAssignLong(out, b ? 1 : 0);
    return 0;
  };
  // Zeroed so that a link without a master or neighbour gives an empty text: the buffer is
  // returned even when no moniker was written to it.
  char buffer[300] = {};
  if (strcasecmp(name.c_str(), "Name") == 0) {
    FMgetTableMonicker(link, buffer);
    return text(buffer);
  }
  // A name that contains a colon is returned as stored; another gets the prefix :Work:. So
  // orders.db gives :Work:orders.db, while :Data:orders.db stays as it is.
  if (strcasecmp(name.c_str(), "FullName") == 0) {
    const char* table = link->tableName ? link->tableName : "";
    if (std::strchr(table, ':')) return text(table);
    return text((std::string(":Work:") + table).c_str());
  }
  if (strcasecmp(name.c_str(), "Readonly") == 0) return truth((link->linkOptions & TLO_READ_ONLY) != 0);
  if (strcasecmp(name.c_str(), "Parent") == 0) {
    if (link->master) FMgetTableMonicker(link->master, buffer);
    return text(buffer);
  }
  // The one-to-one bit counts only for a link that has a master; a root table answers None
  // whatever the bit holds.
  if (strcasecmp(name.c_str(), "LinkType") == 0) {
    if (!link->master) return text("None");
    return text((link->linkOptions & TLO_ONE_TO_ONE) ? "One-to-one" : "One-to-many");
  }
  // The moniker of a neighbour in the model: the next link, the first detail of a kind.
  const struct {
    const char* name;
    TableLink* link;
  } neighbours[] = {{"Next", link->next}, {"One-to-one", link->firstOneToOne}, {"One-to-many", link->firstOneToMany}};
  for (const auto& n : neighbours)
    if (strcasecmp(name.c_str(), n.name) == 0) {
      if (n.link) FMgetTableMonicker(n.link, buffer);
      return text(buffer);
    }
  if (strcasecmp(name.c_str(), "Index") == 0) return text(link->indexDesc.name);
  if (strcasecmp(name.c_str(), "TagName") == 0) return text(link->indexDesc.tagName);
  // May be null. The values in the table below are all computed before a name is compared, so each
  // entry that needs the owner tests it first, even when the script asked for a different
  // property.
  const FormMgr* owner = link->owner;
  const struct {
    const char* name;
    bool value;
  } flags[] = {
      {"FlyAway", owner && (linkRun(link).runState & kRunEnds)},
      {"Editing", owner && (owner->runState & kFMRunEditing)},
      {"Touched", (link->recordState & kRecChanged) != 0},
      {"Locked", (link->recordState & TLR_LOCKED) != 0},
      {"Inserting", (link->recordState & kRecNew) != 0},
      {"Refresh", owner && (linkRun(link).runState & kRunGuard)},
      {"AutoAppend", !(link->linkOptions & kLinkNoAutoAppend)},
      {"StrictTranslation", (link->linkOptions & kLinkStrictTranslation) != 0},
  };
  for (const auto& f : flags)
    if (strcasecmp(name.c_str(), f.name) == 0) return truth(f.value);
  // No branch matched, so out has not been written; the caller decides what it holds.
  return kNoSuchProperty;
}

// dmSetProperty's work: the link's Name (a legal name no other link stores) or one of its
// flags; 0 or the code.
int setLinkProperty(TableLink* link, const std::string& name, kelDatum* value) {
  // The name is checked for legality, then for a clash, and stored only after both. The legality
  // check warns by itself, because its message carries the rejected text.
  if (strcasecmp(name.c_str(), "Name") == 0) {
    std::string moniker;
    if (!argText(value, moniker) || !UIOisLegalName(moniker.c_str())) {
      static std::string shown;  // the message is written after this frame has gone
      shown = moniker;
      kelexec::kelTFWarning(kelMsgClass, kIllegalName, "Monicker", shown.c_str());
      return kIllegalName;
    }
    // FMputTableMonicker is given the top link of the tree as well as the link itself. A link
    // without a master is its own root.
    TableLink* root = link;
    while (root->master) root = root->master;
    // Without an owner there is no document to search, so the clash test is skipped and the name
    // is stored directly.
    FormMgr* f = link->owner;
    UIManager* document = f ? layoutrt::documentOf(f) : nullptr;
    TableLink* other = document ? FMtableFromName(document, moniker.c_str(), 1) : nullptr;
    // Giving a link the name it already has is not a clash, and neither is a match whose moniker
    // is 65535 or less.
    if (other && other != link && other->moniker > 65535) return kMonikerTaken;
    return FMputTableMonicker(root, link, moniker.c_str());
  }
  // The flags take the value as a Logical, converted once before the property name is looked at.
  // An unassigned value leaves what kelInitLogical set.
  kelLogical yes;
  kelInitLogical(&yes);
  kelDatum* v = kelResolveOperand(value);
  if (v && kelCheckAssigned(v)) kelAssign(&yes, v, 0);
  // Changes one bit and keeps the others, then returns 0 as the success code. With word 0x0810 and
  // bit 0x0800, off gives 0x0010 and on gives 0x0810 again.
  auto set = [&](DWORD& word, DWORD bit, bool on) {
    word = on ? (word | bit) : (word & ~bit);
    return 0;
  };
  if (strcasecmp(name.c_str(), "Readonly") == 0) return set(link->linkOptions, TLO_READ_ONLY, yes.value != 0);
  if (strcasecmp(name.c_str(), "Touched") == 0) return set(link->recordState, kRecChanged, yes.value != 0);
  // The bit means that appending is off, so the test is reversed: setting False stores the bit,
  // and linkProperty, which negates it, then reads False.
  if (strcasecmp(name.c_str(), "AutoAppend") == 0) return set(link->linkOptions, kLinkNoAutoAppend, yes.value == 0);
  if (strcasecmp(name.c_str(), "StrictTranslation") == 0)
    return set(link->linkOptions, kLinkStrictTranslation, yes.value != 0);
  // Properties that linkProperty can only read, such as Locked, Inserting or LinkType, end here
  // with 33859.
  return kNoSuchProperty;
}

template <bool WithForm>
int dmSetProperty(int, kelDatum* const* a, kelDatum* r) {
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, true);
  const std::string table = nameArg(p[0], "DMputProp", "tableName");
  std::string property;
  // A property argument that gives no text does not raise, unlike the table name.
  argText(p[1], property);
  TableLink* link = FMtableFromName(d, table.c_str(), 1);
  const int code = link ? setLinkProperty(link, property, p[2]) : kInvalidTable;
  // setLinkProperty has already warned this code with the rejected name, so a second warning is
  // held back; the answer is still False.
  if (code != kIllegalName) warnCode(code);
  return answer(r, code == 0);
}

// The texts of an Array argument's elements (an element that gives none is left empty).
std::vector<std::string> texts(kelDatum* array) {
  std::vector<std::string> out;
  // A null argument or one that is not an Array gives an empty list, which dmLink treats as having
  // no fields.
  kelDatum* v = array ? kelResolve(array) : nullptr;
  if (!v || v->classId != kelClassArray) return out;
  const std::uint32_t n = kelArrayCount(v);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string t;
    kelDatum* e = kelArrayElementAt(v, i, 0);
    if (e && kelIsPlainAssigned(kelResolveOperand(e))) argText(e, t);
    // Pushed even when the element gave no text, so positions stay the same as in the script's
    // array and master and detail fields still pair up by index.
    out.push_back(t);
  }
  return out;
}

// dmLinkToFields, dmLinkToIndex and dmUnlink: a detail linked to its master on field lists or
// an index, or unlinked (no master fields).
enum LinkKind { kToFields, kToIndex, kUnlink };
// All three methods end in one FMdmLinkTables call and differ in their arguments. Linking takes
// master, master fields, detail, then detail fields or index, so the detail is p[2]; unlinking
// takes only master and detail, so it is p[1].
template <bool WithForm, LinkKind Kind>
int dmLink(int, kelDatum* const* a, kelDatum* r) {
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, false);
  const std::string master = nameArg(p[0], "DMLink", "masterName");
  const std::string detail = nameArg(p[Kind == kUnlink ? 1 : 2], "DMLink", "detailName");
  std::string index;
  if (Kind == kToIndex) index = nameArg(p[3], "DMLink", "indexName");
  std::vector<std::string> masterFields, detailFields;
  if (Kind != kUnlink) masterFields = texts(p[1]);
  if (Kind == kToFields && !masterFields.empty()) detailFields = texts(p[3]);
  // These hold pointers into the strings of masterFields and detailFields, which must not change
  // until FMdmLinkTables has returned.
  std::vector<const char*> m, dt;
  for (const std::string& t : masterFields) m.push_back(t.c_str());
  for (const std::string& t : detailFields) dt.push_back(t.c_str());
  // With no master fields everything after the two names is passed as null or 0, so dmLinkToFields
  // or dmLinkToIndex with an empty array makes the same call as dmUnlink. With two master fields
  // and an index, the call gets count 2, no detail fields and the index name.
  const bool link = !m.empty();
  const int code = FMdmLinkTables(d, master.c_str(), detail.c_str(), link ? m.data() : nullptr, int(m.size()),
                                  link && !dt.empty() ? dt.data() : nullptr, link ? int(dt.size()) : 0,
                                  link && Kind == kToIndex ? index.c_str() : nullptr);
  warnCode(code);
  return answer(r, code == 0);
}

// dmEnumLinkFields(var master, var masterFields, detail, var detailFields, var index): how a
// detail links to its master; a root table answers empty names and lists.
void setText(kelDatum* variable, const std::string& text) {
  kelDatum* v = kelResolve(variable);
  if (!v) return;
  // A variable of a fixed class keeps its class and is assigned the text; another becomes a
  // String.
  if (!kelIsFixedClass(v)) kelRetype(v, kelClassString);
  kelAssignString(v, text.c_str());
}
void emptyArray(kelDatum* variable) {
  kelDatum* v = variable ? kelResolve(variable) : nullptr;
  // An Array that cannot be resized keeps its elements.
  if (v && v->classId == kelClassArray && kelArrayIsResizable(v)) kelArrayReSize(v, 0);
}
void append(kelDatum* variable, const std::string& text) {
  kelDatum* v = variable ? kelResolve(variable) : nullptr;
  if (!v || v->classId != kelClassArray) return;
  // Raw storage for a temporary String value. No constructor or destructor runs for it, so
  // kelInitString must come before the assignment and kelDestroy after the add.
  alignas(8) unsigned char storage[64] = {};
  auto* s = reinterpret_cast<kelDatum*>(storage);
  kelInitString(s);
  kelAssignString(s, text.c_str());
  kelArrayAddLast(v, s);
  kelDestroy(s);
}
// The four output variables are cleared before the document and the detail are looked up, so a
// failed call leaves no values from an earlier one in them.
template <bool WithForm>
int dmEnumLinkFields(int, kelDatum* const* a, kelDatum* r) {
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  emptyArray(p[1]);
  emptyArray(p[3]);
  setText(p[0], "");
  setText(p[4], "");
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, false);
  const std::string detail = nameArg(p[2], "DMEnum", "detailName");
  TableLink* link = FMtableFromName(d, detail.c_str(), 1);
  if (!link) {
    warnCode(kInvalidTable);
    return answer(r, false);
  }
  if (TableLink* master = link->master) {
    char buffer[300] = {};
    FMgetTableMonicker(master, buffer);
    setText(p[0], buffer);
    // An xBase table's index is reported by its tag, another table's by the index name.
    const std::string index = FMisXbase(link) ? link->indexDesc.tagName : link->indexDesc.name;
    setText(p[4], index);
    // Each pair adds one entry to either list, so element i of the master fields belongs to
    // element i of the detail fields when both variables are Arrays emptied above.
    for (const auto& [masterSide, detailSide] : kelLinkFieldTexts(link)) {
      append(p[1], masterSide);
      append(p[3], detailSide);
    }
  }
  return answer(r, true);
}

// dmAttach(tc, table): the TCursor on a clone of the model's link, in edit mode when the link's
// record is locked; dmResync(table, tc): the link and its dependants move to the cursor's record.
template <bool WithForm>
int dmAttach(int, kelDatum* const* a, kelDatum* r) {
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, true);
  std::string table;
  argText(p[1], table);
  TableLink* link = FMtableFromName(d, table.c_str(), 1);
  // A missing table and a cursor that could not be attached both report 33090.
  const int code = !link ? kInvalidTable : kelAttachCursorToLink(p[0], link) ? 0 : kInvalidTable;
  warnCode(code);
  return answer(r, code == 0);
}
template <bool WithForm>
int dmResync(int, kelDatum* const* a, kelDatum* r) {
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, true);
  std::string table;
  argText(p[0], table);
  TableLink* link = FMtableFromName(d, table.c_str(), 1);
  TableLink* source = kelCursorLinkOf(p[1]);
  int code = !link ? kInvalidTable : FMresynchDataModel(nullptr, link, source, 23);
  // These two codes count as success: no warning is given and the method answers True.
  if (code == 8705 || code == 8706) code = 0;
  warnCode(code);
  return answer(r, code == 0);
}

// One body serves two call forms. With IntoVariable the property goes to the third argument and
// the result tells whether that worked; without it the property itself is the result.
template <bool WithForm, bool IntoVariable>
int dmGetProperty(int, kelDatum* const* a, kelDatum* r) {
  kelDatum* const* p = a + (WithForm ? 1 : 0);
  answer(r, false);
  // The variable becomes a Logical False first, so a failed call does not leave its old value;
  // linkProperty retypes it when it finds the property.
  if (IntoVariable) {
    kelDatum* v = kelResolve(p[2]);
    kelRetype(v, kelClassLogical);
    kelAssignLong(v, 0);
  }
  UIManager* d = modelOf(a, WithForm);
  if (!d) return 1;
  const std::string table = nameArg(p[0], "DMgetProp", "tableName");
  std::string property;
  argText(p[1], property);
  TableLink* link = FMtableFromName(d, table.c_str(), 1);
  kelDatum* out = IntoVariable ? kelResolve(p[2]) : r;
  int code = kInvalidTable;
  if (link && out) code = linkProperty(link, property, out);
  if (code) {
    warnCode(code);
    if (!IntoVariable) answer(r, false);
  }
  // Without IntoVariable r already holds the property, and calling answer would overwrite it with
  // a Logical.
  return IntoVariable ? answer(r, code == 0) : 1;
}

// dmBuildQueryString(var String): the query text over the document's whole data model, its
// link fields shown.
template <bool WithForm>
int dmBuildQueryString(int, kelDatum* const* a, kelDatum* r) {
  UIManager* d = modelOf(a, WithForm);
  if (!d) return answer(r, false);
  kelDatum* v = kelResolve(a[WithForm ? 1 : 0]);
  if (!v) return answer(r, false);
  // Retyped before the query is built, so the variable is a String even when building fails; the
  // text is assigned only on success.
  kelRetype(v, kelClassString);
  const FormMgr* f = FMrecord(d);
  std::string text;
  const int code = objsvc::SummaryQuery::makeTreeQuery(f ? f->dataModel : nullptr, true, nullptr, &text);
  if (code) {
    warnCode(code);
    return answer(r, false);
  }
  kelAssignString(v, text.c_str());
  return answer(r, true);
}

constexpr std::uint8_t Fm = kelClassForm, Rp = kelClassReport;
// The true instances expect the document's value in a[0]; the false ones act on the running form
// and take their arguments from a[0] on. The flag therefore has to agree with the arguments of the
// numbered routine. The two TCursor entries use false, so they too work on the running form.
const kelRoutineBinding kModelBindings[] = {
    {Fm, 113, "dmAddTable", dmAddTable<false>},
    {Fm, 114, "dmAddTable", dmAddTable<true>},
    {Fm, 115, "dmRemoveTable", dmRemoveTable<false>},
    {Fm, 116, "dmRemoveTable", dmRemoveTable<true>},
    {Fm, 117, "dmHasTable", dmHasTable<false>},
    {Fm, 118, "dmHasTable", dmHasTable<true>},
    {Fm, 119, "dmPut", dmPut<false>},
    {Fm, 120, "dmPut", dmPut<true>},
    {Fm, 121, "dmGet", dmGet<false>},
    {Fm, 122, "dmGet", dmGet<true>},
    {Fm, 131, "dmGetProperty", dmGetProperty<true, false>},
    {Fm, 132, "dmGetProperty", dmGetProperty<false, false>},
    {Fm, 133, "dmGetProperty", dmGetProperty<true, true>},
    {Fm, 134, "dmGetProperty", dmGetProperty<false, true>},
    {Fm, 123, "dmLinkToFields", dmLink<true, kToFields>},
    {Fm, 124, "dmLinkToFields", dmLink<false, kToFields>},
    {Fm, 125, "dmLinkToIndex", dmLink<true, kToIndex>},
    {Fm, 126, "dmLinkToIndex", dmLink<false, kToIndex>},
    {Fm, 127, "dmUnlink", dmLink<true, kUnlink>},
    {Fm, 128, "dmUnlink", dmLink<false, kUnlink>},
    {Fm, 129, "dmEnumLinkFields", dmEnumLinkFields<true>},
    {Fm, 130, "dmEnumLinkFields", dmEnumLinkFields<false>},
    {Fm, 135, "dmSetProperty", dmSetProperty<true>},
    {Fm, 136, "dmSetProperty", dmSetProperty<false>},
    {Fm, 155, "dmAttach", dmAttach<false>},
    {Fm, 156, "dmAttach", dmAttach<true>},
    {Fm, 157, "dmResync", dmResync<false>},
    {Fm, 158, "dmResync", dmResync<true>},
    {Fm, 137, "dmBuildQueryString", dmBuildQueryString<true>},
    {Fm, 138, "dmBuildQueryString", dmBuildQueryString<false>},
    // A report's data model is the same record as a form's.
    {Rp, 52, "dmAddTable", dmAddTable<true>},
    {Rp, 53, "dmRemoveTable", dmRemoveTable<true>},
    {Rp, 54, "dmHasTable", dmHasTable<true>},
    {Rp, 55, "dmLinkToFields", dmLink<true, kToFields>},
    {Rp, 56, "dmLinkToIndex", dmLink<true, kToIndex>},
    {Rp, 57, "dmUnlink", dmLink<true, kUnlink>},
    {Rp, 58, "dmEnumLinkFields", dmEnumLinkFields<true>},
    {Rp, 59, "dmGetProperty", dmGetProperty<true, true>},
    {Rp, 60, "dmGetProperty", dmGetProperty<true, false>},
    {Rp, 61, "dmSetProperty", dmSetProperty<true>},
    {Rp, 62, "dmBuildQueryString", dmBuildQueryString<true>},
    {kelClassTCursor, 181, "dmAttach", dmAttach<false>},
    {kelClassTCursor, 182, "dmResync", dmResync<false>},
};
// The attribute makes this run when the module is loaded, so no other code has to call it. The
// count is taken from the array's size, so a row added to the table is registered without a change
// here.
[[gnu::constructor]] void bindModel() {
  kelAddRoutineBindings(kModelBindings, int(sizeof kModelBindings / sizeof kModelBindings[0]));
}

}  // namespace
}  // namespace layoutrt::display
