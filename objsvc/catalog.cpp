// The property catalog: one record per property id, the compound properties' components, the
// choice tables, the names from the resource library, full property codes and their lookups.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "internal.h"

namespace objsvc {
namespace {
// The routines that choice rows name. The palettes and the property page do nothing in this
// system; the value menus and pickers belong to the designer.
std::uint32_t routineNothing() { return 0; }
std::uint32_t routineMenu() {
  // Not built: the property value menus of the designer.
  return 0;
}
// Addresses are held as plain integers and defined ahead of the include, so that its rows can name
// them. The picker and the menu share one address and cannot be told apart by it.
const std::uintptr_t kRoutine_hidden = reinterpret_cast<std::uintptr_t>(&routineNothing);
const std::uintptr_t kRoutine_picker = reinterpret_cast<std::uintptr_t>(&routineMenu);
const std::uintptr_t kRoutine_menu = reinterpret_cast<std::uintptr_t>(&routineMenu);
#include "objsvc_catalog.inc"

// Two flag bits hold the level: 0x800 gives 3, 0x1000 gives 2, and neither or both give 1. A
// minimum level of 1 therefore filters nothing out.
int levelOf(std::uint32_t flags) {
  switch (flags & 0x1800) {
    case 0x800: return 3;
    case 0x1000: return 2;
    default: return 1;
  }
}

// A record that lacks a required flag is passed over, and a later one with the same id can still
// match. With required 0 the id alone decides.
const PRpropEntry* findIn(const PRpropEntry* entries, int count, std::uint32_t id, std::uint32_t required) {
  for (int i = 0; i < count; ++i)
    if (entries[i].id == id && (entries[i].flags & required) == required) return &entries[i];
  return nullptr;
}

// The ids of a full code, outermost first (zeros left out).
int levelsOf(std::uint32_t code, std::uint32_t out[4]) {
  int n = 0;
  // The three enclosing ids take 5 bits each at bits 26, 21 and 16; the property's own id takes
  // the low 16. For 0x00670009 the fields are 0, 3, 7 and 9, so out becomes 3, 7, 9. The last
  // field is kept even when zero, so there is at least one level.
  const std::uint32_t ids[4] = {(code >> 26) & 31, (code >> 21) & 31, (code >> 16) & 31, code & 0xFFFF};
  for (int i = 0; i < 4; ++i)
    if (ids[i] || i == 3) out[n++] = ids[i];
  return n;
}

bool isReport(UIObject* o) {
  // Not built: the document flag 0x800 of report documents (the forms engine's document class).
  (void)o;
  return false;
}
}  // namespace
}  // namespace objsvc

using namespace objsvc;

extern "C" {
const PRcatalogRecord* PRgetPropertyCatalog() { return kCatalog; }
int PRgetPropertyCatalogCount() { return kPRCount; }
char* PRgetKELPropName(int id, char* buffer) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  if (id >= 0 && id < kPRCount) loadString(5000u + unsigned(id), buffer, 48);
  return buffer;
}
}

// The mask lets callers pass a full code: the enclosing levels fall away and the innermost
// property's record answers.
std::uint32_t GetCatalogEntryInfo(std::uint32_t id) {
  id &= 0xFFFF;
  return id < kPRCount ? kCatalog[id].flags : 0;
}
std::uint32_t PRgetPropAccess(std::uint32_t id) {
  id &= 0xFFFF;
  return id < kPRCount ? kCatalog[id].accessor : 0;
}
// The mask field of a compound's record holds its number of components. PRgetPropCompProperty
// returns the list without a length, so the two belong together.
std::uint32_t PRgetPropCompNumber(std::uint32_t id) {
  id &= 0xFFFF;
  return id < kPRCount && kCatalog[id].type == kVTCompound ? kCatalog[id].mask : 0;
}
const PRpropEntry* PRgetPropCompProperty(std::uint32_t id) {
  id &= 0xFFFF;
  return id < kPRCount ? kCatalog[id].components : nullptr;
}

int PRgetPropType(UIObject* o, std::uint32_t code) {
  if (o) return UIop<UIOpropertyTypeOp>(o, kSlotPropertyType)(o, code) & 0xFF;
  const std::uint32_t id = code & 0xFFFF;
  return id < kPRCount ? int(kCatalog[id].type) : 0;
}

char* PRgetPropName(int id, char* buffer) {
  buffer[0] = 0;
  if (id >= 0 && id < kPRCount) loadString(4000u + unsigned(id), buffer, 48);
  return buffer;
}

// The result counts the closing zero, so an empty name gives 1. Four names of at most 47
// characters and three dots make 191, which fits the 256 bytes expected of the buffer.
int PRgetFullPropName(std::uint32_t code, char* buffer) {
  std::uint32_t ids[4];
  const int n = levelsOf(code, ids);
  std::string out;
  for (int i = 0; i < n; ++i) {
    char name[48];
    PRgetPropName(int(ids[i]), name);
    if (i) out += '.';
    out += name;
  }
  std::snprintf(buffer, 256, "%s", out.c_str());
  return int(std::strlen(buffer)) + 1;
}

void PRgetKELFullPropName(std::uint32_t code, char* buffer) {
  std::uint32_t ids[4];
  const int n = levelsOf(code, ids);
  std::string out;
  for (int i = 0; i < n; ++i) {
    char name[48];
    PRgetKELPropName(int(ids[i]), name);
    if (i) out += '.';
    out += name;
  }
  std::snprintf(buffer, 256, "%s", out.c_str());
}

int PRgetPropIndex(const char* displayName) {
  if (!displayName) return kPRCount;
  char name[48];
  for (int id = 0; id < kPRCount; ++id)
    if (std::strcmp(PRgetPropName(id, name), displayName) == 0) return id;
  return kPRCount;
}

int PRgetKELpropIndex(const char* scriptName) {
  if (!scriptName || !*scriptName) return kPRCount;
  char name[48];
  for (int id = 0; id < kPRCount; ++id)
    if (PRgetKELPropName(id, name)[0] && compareNoCase(name, scriptName) == 0) return id;
  return kPRCount;
}

char* PRmethodName(char* buffer, int id) {
  buffer[0] = 0;
  if (id >= 0 && id < kDsvtBuiltIns) loadString(4700u + unsigned(id), buffer, 48);
  return buffer;
}

// Turns a property's code into the prefix for its components: each level moves one place outwards
// and the low 16 bits become free. 0x00030007 (7 inside 3) becomes 0x00670000, and or-ing in 9
// gives 3.7.9. Only 5 bits of the id survive, so an enclosing property needs an id below 32; the
// outermost level of a full code is dropped.
std::uint32_t PRfullPropIncLevel(std::uint32_t code) {
  const std::uint32_t enclosing = (code >> 16) & 0x3FF;  // levels 2 and 3
  return (enclosing << 21) | ((code & 31) << 16);
}

// Goes from a component back to the compound that holds it, dropping the low 16 bits: 0x00670009
// gives 0x00030007.
std::uint32_t PRfullPropDecLevel(std::uint32_t code) {
  const std::uint32_t id = (code >> 16) & 31;
  const std::uint32_t outer = (code >> 21) & 0x3FF;
  return (outer << 16) | id;
}

const PRpropEntry* PRfindPropInfo(std::uint32_t code, const PRpropEntry* entries, int count) {
  if (!code) return nullptr;
  std::uint32_t ids[4];
  const int n = levelsOf(code, ids);
  const PRpropEntry* list = entries;
  int listCount = count;
  const PRpropEntry* e = nullptr;
  // Each level is searched in the list the level before it opened, and each must be readable by
  // scripts. An enclosing id that is not compound has a component count of 0, so the next search
  // fails and the result is null.
  for (int i = 0; i < n; ++i) {
    e = findIn(list, listCount, ids[i], kPRScriptRead);
    if (!e) return nullptr;
    if (i + 1 < n) {
      list = PRgetPropCompProperty(ids[i]);
      listCount = int(PRgetPropCompNumber(ids[i]));
    }
  }
  return e;
}

const PRpropEntry* PRpropInfo(UIObject* o, std::uint32_t code) {
  if (!o) return nullptr;
  return PRfindPropInfo(code, o->cls->properties, o->cls->propertyCount);
}

// The required flags must be present on each level, enclosing compounds included. The flags output
// holds those of the last entry found, even when the check then fails on that entry; callers must
// look at the result first.
int PRisValidProperty(UIObject* o, std::uint32_t code, std::uint32_t required, std::uint32_t* flags) {
  if (flags) *flags = 0;
  if (!o || !code) return kPRNotValid;
  std::uint32_t ids[4];
  const int n = levelsOf(code, ids);
  const PRpropEntry* list = o->cls->properties;
  int listCount = o->cls->propertyCount;
  for (int i = 0; i < n; ++i) {
    const PRpropEntry* e = findIn(list, listCount, ids[i], 0);
    if (!e) return kPRNotValid;
    if (flags) *flags = e->flags;
    // A request that includes write access is answered with kPRReadOnly even if it is the read
    // flag that is missing.
    if ((e->flags & required) != required) return (required & kPRScriptWrite) ? kPRReadOnly : kPRWriteOnly;
    const bool excluded = isReport(o) ? (e->flags & kPRNotInReports) : (e->flags & kPRNotInForms);
    if (excluded) return kPRCannotAccess;
    if (i + 1 < n) {
      list = PRgetPropCompProperty(ids[i]);
      listCount = int(PRgetPropCompNumber(ids[i]));
    }
  }
  return 0;
}

namespace {
bool listed(const PRpropEntry& e, int minimumLevel) {
  return levelOf(e.flags) >= minimumLevel && (e.flags & (kPRScriptRead | kPRScriptWrite));
}
// Lists the leaves in place of the compounds that hold them. A null out only counts, and a fill
// needs room for the count taken with the same entries and minimumLevel.
int enumProperties(std::uint32_t code, const PRpropEntry* entries, int count, std::uint32_t* out, int minimumLevel,
                   int depth) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const PRpropEntry& e = entries[i];
    if (!listed(e, minimumLevel)) continue;
    const std::uint32_t full = code | e.id;
    // A compound without a component list, or one met at depth 4, is listed as a leaf. The limit
    // also ends the recursion if a compound contains itself.
    if (e.id < kPRCount && kCatalog[e.id].type == kVTCompound && kCatalog[e.id].components && depth < 4) {
      n += enumProperties(PRfullPropIncLevel(full), kCatalog[e.id].components, int(kCatalog[e.id].mask),
                          out ? out + n : nullptr, minimumLevel, depth + 1);
    } else {
      if (out) out[n] = full;
      ++n;
    }
  }
  return n;
}
}  // namespace

int PRcountEnumProperties(const PRpropEntry* entries, int count, int minimumLevel) {
  return enumProperties(0, entries, count, nullptr, minimumLevel, 0);
}

int PRenumProperties(std::uint32_t code, const PRpropEntry* entries, int count, std::uint32_t* out, int minimumLevel) {
  return enumProperties(code, entries, count, out, minimumLevel, 0);
}

int PRcountEnumCategories(const PRpropEntry* entries, int count, int minimumLevel) {
  return PRenumCategories(0, entries, count, nullptr, minimumLevel);
}

// Lists the compounds of this one level as prefixes, without going into them: id 3 under code 0
// gives 0x00030000.
int PRenumCategories(std::uint32_t code, const PRpropEntry* entries, int count, std::uint32_t* out, int minimumLevel) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const PRpropEntry& e = entries[i];
    if (!listed(e, minimumLevel) || e.id >= kPRCount || kCatalog[e.id].type != kVTCompound) continue;
    if (out) out[n] = PRfullPropIncLevel(code | e.id);
    ++n;
  }
  return n;
}

// The first row's flags decide for the whole table: without kPRRowFlags the text must equal one
// script name, case aside; with it, several names are combined by or. A text id of -1 ends the
// rows.
int PRchoice2ValueFromInfo(const PRpropEntry* entry, std::uint32_t code, const char* text, ValueProp* v) {
  const PRchoiceRow* rows = entry ? entry->choices : nullptr;
  bool found = false;
  std::uint32_t value = 0;
  if (rows && text && *text) {
    if (!(rows[0].flags & kPRRowFlags)) {
      for (const PRchoiceRow* r = rows; r->textId != -1; ++r)
        if ((r->flags & kPRRowScript) && r->textId && r->script[0] && compareNoCase(r->script, text) == 0) {
          value = std::uint32_t(r->value);
          found = true;
          break;
        }
    } else {
      char rest[256];
      std::snprintf(rest, sizeof rest, "%s", text);
      upperAnsi(rest);
      // Each name found is cut out of the copy with the separators after it. With rows A = 1 and B
      // = 2, "B, A" first loses A, leaving "B, ", then loses B and is empty, giving 3. The search
      // also matches inside words, so a name that contains another must stand before it in the
      // table.
      for (const PRchoiceRow* r = rows; r->textId != -1 && rest[0]; ++r) {
        if (!(r->flags & kPRRowScript) || !r->textId || !r->script[0]) continue;
        char name[80];
        std::snprintf(name, sizeof name, "%s", r->script);
        upperAnsi(name);
        char* at = std::strstr(rest, name);
        if (!at) continue;
        value |= std::uint32_t(r->value);
        char* after = at + std::strlen(name);
        while (*after == '\t' || *after == ' ' || *after == ',') ++after;
        std::memmove(at, after, std::strlen(after) + 1);
      }
      // Separators left at the front of the text count as nothing.
      const char* p = rest;
      while (*p == '\t' || *p == ' ' || *p == ',') ++p;
      // Any text left over makes the whole input illegal, even if some names matched. Separators
      // alone count as found, with value 0.
      found = *p == 0;
    }
  }
  if (!found) {
    NewValueProp(v);
    v->flags = kVPEmpty;
    return kPRIllegalValue;
  }
  const std::uint32_t id = code & 0xFFFF;
  if (!v->type && id < kPRCount) v->type = kCatalog[id].type;
  v->flags = 0;
  std::memset(v->data, 0, sizeof v->data);
  VPset<std::uint32_t>(v, value);
  return 0;
}

int PRchoice2Value(UIObject* o, std::uint32_t code, const char* text, ValueProp* v) {
  return PRchoice2ValueFromInfo(PRpropInfo(o, code), code, text, v);
}

int PRvalue2ChoiceFromInfo(const PRpropEntry* entry, std::uint32_t code, const ValueProp* v, char* buffer) {
  buffer[0] = 0;
  const PRchoiceRow* rows = entry ? entry->choices : nullptr;
  if (!rows) return kUIRefused;
  const std::uint32_t value = VPget<std::uint32_t>(v);
  if (rows[0].flags & kPRRowFlags) {
    std::string out;
    for (const PRchoiceRow* r = rows; r->textId != -1; ++r) {
      if (!(r->flags & kPRRowScript) || !r->textId) continue;
      const std::uint32_t rv = std::uint32_t(r->value);
      // The equality serves a row of value 0, which shares no bit with anything and is named only
      // when the value itself is 0. The comma-joined result can be read back by
      // PRchoice2ValueFromInfo.
      if ((rv & value) || rv == value) {
        if (!out.empty()) out += ',';
        out += r->script;
      }
    }
    std::snprintf(buffer, 256, "%s", out.c_str());
    return out.empty() ? kUIRefused : 0;
  }
  const std::uint32_t id = code & 0xFFFF;
  // Only the bytes the property stores are compared, at most 4. On a little-endian machine these
  // are the low ones, so a 2-byte property matches a row on its low 16 bits.
  std::uint32_t n = id < kPRCount ? kCatalog[id].size : 4;
  if (n > 4) n = 4;
  for (const PRchoiceRow* r = rows; r->textId != -1; ++r) {
    if (!(r->flags & kPRRowScript) || !r->textId) continue;
    const std::uint32_t rv = std::uint32_t(r->value);
    if (std::memcmp(&rv, v->data, n) == 0) {
      std::snprintf(buffer, 256, "%s", r->script);
      return 0;
    }
  }
  return kUIRefused;
}

int PRvalue2Choice(UIObject* o, std::uint32_t code, const ValueProp* v, char* buffer) {
  return PRvalue2ChoiceFromInfo(PRpropInfo(o, code), code, v, buffer);
}

namespace {
// The row of a text id in the choice tables, or null. The labels of the rows are kept with them;
// the rows that only name a resource string (the pickers and hidden rows) take it from there.
const PRchoiceRow* rowOfText(std::int32_t textId) {
  for (const auto& t : kChoiceTables)
    for (const PRchoiceRow* r = t.rows; r->textId != -1; ++r)
      if (r->textId == textId && r->label) return r;
  return nullptr;
}
}  // namespace

char* PRloadPropValue(std::int32_t textId, char* buffer) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  const PRchoiceRow* r = rowOfText(textId);
  if (r && r->label[0])
    std::snprintf(buffer, 48, "%s", r->label);
  else if (textId > 0)
    loadString(unsigned(textId), buffer, 48);
  return buffer;
}

// The resource for a script text lies 1000 above the one for the label. It is used only when the
// row is missing or has no script name.
char* PRloadKELPropValue(std::int32_t textId, char* buffer) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  const PRchoiceRow* r = rowOfText(textId);
  if (r && r->script && r->script[0])
    std::snprintf(buffer, 48, "%s", r->script);
  else if (textId > 0)
    loadString(unsigned(textId) + 1000u, buffer, 48);
  return buffer;
}

namespace {
// The row of a custom colour slot: the slot-th row of kind 5 of the colour table.
PRchoiceRow* customColorRow(int slot) {
  if (slot < 0 || slot >= kPRCustomColors) return nullptr;
  // The slot is counted down only on rows of kind 5, since the test stops early on others; slot 2
  // ends on the third such row.
  for (PRchoiceRow* r = kChoice_PRcolorValue; r->textId != -1; ++r)
    if (r->kind == 5 && slot-- == 0) return r;
  return nullptr;
}
}  // namespace

std::uint32_t PRcustomColor(int slot) {
  const PRchoiceRow* r = customColorRow(slot);
  return r ? std::uint32_t(r->value) : 0xFFFFFFu;
}

// Writes into the colour table itself, so the new colour holds for the whole process, not for one
// document.
int PRsetCustomColor(int slot, std::uint32_t colour) {
  PRchoiceRow* r = customColorRow(slot);
  if (!r) return -1;
  r->value = colour;
  return 0;
}

void PRputLine() {}
void PRdebugSave() {}

const PRchoiceRow* PRchoiceTable(const char* name) {
  if (!name) return nullptr;
  for (const auto& t : kChoiceTables)
    if (std::strcmp(t.name, name) == 0) return t.rows;
  return nullptr;
}

extern "C" OBJAPI int PRgetCompilerPropertyNames(void (*add)(const char* name, std::uint32_t code, void* data),
                                                 void* data) {
  int n = 0;
  for (int i = 0; i < GetUIClassInfoCount(); ++i) {
    const UIClassInfo* c = GetUIClassInfoAtIndex(i);
    if (c->flags & kUIClassNoCompilerNames) continue;
    const int count = PRcountEnumProperties(c->properties, c->propertyCount, 1);
    std::vector<std::uint32_t> codes(size_t(count > 0 ? count : 0));
    PRenumProperties(0, c->properties, c->propertyCount, codes.data(), 1);
    for (std::uint32_t code : codes) {
      char name[256];
      PRgetKELFullPropName(code, name);
      if (name[0]) add(name, code, data);
      // A code without a script name is counted although add was not called, so the result can
      // exceed the number of names delivered.
      ++n;
    }
  }
  return n;
}

namespace {
// Unlike enumProperties it has no level filter and asks the object for each leaf, so a count and a
// later fill agree only if the object has not changed in between.
int enumObject(UIObject* o, std::uint32_t code, const PRpropEntry* entries, int count, std::uint32_t* out, int depth) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const PRpropEntry& e = entries[i];
    if (!(e.flags & (kPRScriptRead | kPRScriptWrite))) continue;
    if (isReport(o) ? (e.flags & kPRNotInReports) : (e.flags & kPRNotInForms)) continue;
    const std::uint32_t full = code | e.id;
    if (e.id < kPRCount && kCatalog[e.id].type == kVTCompound && kCatalog[e.id].components && depth < 4) {
      n += enumObject(o, PRfullPropIncLevel(full), kCatalog[e.id].components, int(kCatalog[e.id].mask),
                      out ? out + n : nullptr, depth + 1);
      continue;
    }
    // A leaf counts only when the object answers it.
    alignas(8) std::uint8_t value[320] = {};
    if (UIop<UIOpropertyOp>(o, kSlotGetProperty)(o, full, value) != 0) continue;
    PRfreeProp(value, full);
    if (out) out[n] = full;
    ++n;
  }
  return n;
}
}  // namespace

int PRenumObjectProperties(UIObject* o, std::uint32_t* out) {
  if (!o) return 0;
  return enumObject(o, 0, o->cls->properties, o->cls->propertyCount, out, 0);
}
