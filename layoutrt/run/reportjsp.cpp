// A report published as a JSP page: the page and tag-library directives, the database element
// of the master table's alias, and the bands written once with the tag library's queries and
// scans that make the server repeat them for every group and record.
//
// The page is built in a growing text, so that nothing written (query and field-reference
// elements included) can run past its end; it replaces the target only when complete.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "formexport.h"
#include "layoutrt/shapes.h"
#include "shapeops.h"
#include "layoutrt/listbutton.h"
#include "layoutrt/records.h"
#include "layoutrt/render.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportpublish.h"
#include "containerpub.h"
#include "reportfiles.h"

namespace layoutrt {
namespace lrjsp {
constexpr int kFailed = 33026;
using JspRun = ExportJspRun;

// A value inside an attribute's double quotes.
std::string attrQuoted(const std::string& text) { return RMattributeText(text.c_str()); }
// A text of an element's content: the characters that would start markup as references.
std::string jspText(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  return out;
}

std::string moniker(TableLink* link) { return FMlinkMoniker(link); }
std::string fieldName(TableLink* link, std::uint32_t field) { return FMlinkFieldName(link, field); }
// The engine type of a table's field (0 when it has none).
std::uint16_t fieldType(const TableLink* link, std::uint32_t field) {
  if (!link || !link->fieldDescs || !field || field > link->cursorProps.fields) return 0;
  return link->fieldDescs[field - 1].type;
}
bool numericType(std::uint16_t type) {
  return type == kFTShort || type == kFTLong || type == kFTNumber || type == kFTUnsigned16 || type == kFTUnsigned32 ||
         type == kFTFloat;
}
// A table's path as its statement names it: inside single quotes, inner ones doubled.
std::string quotedPath(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// A name that the page's expressions use as a Java identifier: characters that cannot stand in
// one become "_".
std::string jspIdentifier(std::string id) {
  for (char& c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  return id;
}

void writeContent(JspRun& r, UIObject* parent) { r.writeChildren(parent); }

// The record containers, boxes and ellipses write their own elements.
bool writesOwnJsp(const UIObject* c) {
  return c->cls && c->cls->ops[kFOSlotExportJsp] &&
         (c->cls->key == kFMTypeTableFrame || c->cls->key == kFMTypeRecord || c->cls->key == kCPMultiRecordType ||
          c->cls->key == kFMTypeBox || c->cls->key == kFMTypeEllipse);
}

// A shape's table of one cell around its contents, each tag on its own indented line: when the
// contents write nothing the opening tags are taken back and nothing is written. Measuring
// (flag bit 0x1) writes into a copy of the run. The length written.
int cellAround(UIObject* o, ExportJspRun* run, std::uint32_t flags, const char* table) {
  if (!run) return 0;
  if (flags & 0x1) {
    ExportJspRun copy = *run;
    return cellAround(o, &copy, flags & ~0x1u, table);
  }
  const std::size_t start = run->out.size();
  const int level = run->level;
  for (const char* tag : {table, "<TR>", "<TD>"}) run->indented(tag);
  const std::size_t contents = run->out.size();
  run->writeChildren(o);
  if (run->out.size() == contents) {
    run->out.resize(start);
    run->level = level;
    return 0;
  }
  for (const char* tag : {"</TD>", "</TR>", "</TABLE>"}) run->indented(tag);
  return int(run->out.size() - start);
}
}  // namespace lrjsp

int FOboxIndentedHtml(UIObject* o, ExportJspRun* run, std::uint32_t flags) {
  const FormMgr* f = FMrecord(static_cast<UIContainer*>(o)->manager);
  if (f && (f->documentFlags & kFMDocReport) && (f->runState & kFMRunMode) && (o->layoutFlags & kFOInvisible)) {
    // An invisible box of a running report: its contents only.
    if (!run || (flags & 0x1)) {
      ExportJspRun copy = run ? *run : ExportJspRun{};
      const std::size_t start = copy.out.size();
      copy.writeChildren(o);
      return int(copy.out.size() - start);
    }
    const std::size_t start = run->out.size();
    run->writeChildren(o);
    return int(run->out.size() - start);
  }
  return lrjsp::cellAround(o, run, flags, "<TABLE BORDER>");
}
int FOellipseIndentedHtml(UIObject* o, ExportJspRun* run, std::uint32_t flags) {
  return lrjsp::cellAround(o, run, flags, "<TABLE>");
}

namespace lrjsp {
}  // namespace lrjsp

void ExportJspRun::writeObject(UIObject* c) {
  if (!c || !(c->objectFlags & kUIOVisible) || (c->objectFlags & kUIODestroyed)) return;
  if (FormField* f = FFfield(c))
    writeField(f);
  else if (lrjsp::writesOwnJsp(c))
    UIop<FObandJspOp>(c, kFOSlotExportJsp)(c, this, 0);
  else if (c->cls && c->cls->key == kFMTypeTableFrame)
    writeTable(static_cast<FormTable*>(c));
  else if (c->cls && c->cls->key == kFMTypeText)
    writeText(c);
  else if (c->objectFlags & kUIOContainer)
    writeChildren(c);
}
void ExportJspRun::writeChildren(UIObject* parent) {
  for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) writeObject(c);
}

std::size_t ExportJspRun::identityOf(const void* object) {
  std::size_t number = 0;
  while (number < frames.size() && frames[number] != object) ++number;
  if (number == frames.size()) frames.push_back(object);
  return number + 1;
}

std::string ExportJspRun::groupSuffix(const std::string& field, std::size_t identity, bool hex) {
  char number[32];
  std::snprintf(number, sizeof number, hex ? "%lx" : "%lu", static_cast<unsigned long>(identity));
  return "GroupOn" + lrjsp::jspIdentifier(field) + "_" + number;
}
std::string ExportJspRun::groupCondition(const std::string& field, const std::string& reference) {
  return lrjsp::jspText(FMsqlName(field)) + " = <%= vdlQuote(" + reference + ") %>";
}

using namespace lrjsp;

const char* FMjspQuoteHelpers() {
  return "<%!\r\n"
         "  // A value of the request as an SQL string: inside single quotes, its quotes doubled.\r\n"
         "  static String vdlQuote(Object value) {\r\n"
         "    return \"'\" + String.valueOf(value).replace(\"'\", \"''\") + \"'\";\r\n"
         "  }\r\n"
         "  // A value of the request as an SQL number: a number as it is, anything else NULL.\r\n"
         "  static String vdlNumber(Object value) {\r\n"
         "    String text = String.valueOf(value).trim();\r\n"
         "    try {\r\n"
         "      new java.math.BigDecimal(text);\r\n"
         "      return text;\r\n"
         "    } catch (NumberFormatException e) {\r\n"
         "      return \"NULL\";\r\n"
         "    }\r\n"
         "  }\r\n"
         "%>\r\n";
}

std::string FMlinkMoniker(TableLink* link) {
  char name[260] = {};
  if (link) FMgetTableMonicker(link, name);
  return name;
}
std::string FMlinkFieldName(TableLink* link, std::uint32_t field) {
  char name[260] = {};
  if (link && field) FMfieldName(link, WORD(field), name);
  return name;
}

std::string FMsqlName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

void FMsplitAliasPath(TableLink* link, std::string* alias, std::string* rest) {
  char full[VNM_PATH_MAX * 2] = {};
  if (!link || !link->session || FMfullTableName(link, full, 0) != 0) return;
  const std::size_t length = std::strlen(full);
  for (VNMAlias* a = link->session->aliases; a; a = a->next) {
    const std::size_t n = std::strlen(a->desc.phyName);
    if (!n || n > length || strncasecmp(full, a->desc.phyName, n) != 0) continue;
    *alias = a->desc.name;
    *rest = n < length ? full + n + 1 : "";
    return;
  }
}

std::string FMjspLocalHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

void ExportJspRun::indented(const std::string& text) {
  if (text.empty() || (text[0] == '<' && text.size() == 1)) return;
  const bool tag = text[0] == '<';
  if (tag && text[1] != '/') ++level;
  if (tag && !out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
  out.append(std::size_t(level + 1), '\t');
  out += text;
  out += "\r\n";
  const bool closes = text.compare(0, 2, "</") == 0 || (text.size() >= 2 && text.compare(text.size() - 2, 2, "/>") == 0);
  if (closes && level > 0) --level;
}

ExportJspQuery* ExportJspRun::query(const std::string& id) {
  for (ExportJspQuery& q : queries)
    if (q.id == id) return &q;
  return nullptr;
}
ExportJspQuery& ExportJspRun::addQuery(const std::string& id) {
  if (ExportJspQuery* q = query(id)) return *q;
  queries.push_back({id, {}, false, 0});
  return queries.back();
}

std::string ExportJspRun::queryName(TableLink* link, const std::string& suffix) {
  std::string id = "Query_" + moniker(link);
  if (link && (link->linkOptions & (TLO_SQL | TLO_QBE))) {
    // The link's number within the run: the same link keeps it, a page names no addresses.
    int number = 0;
    for (const auto& [known, n] : identities)
      if (known == link) number = n;
    if (!number) {
      number = int(identities.size()) + 1;
      identities.emplace_back(link, number);
    }
    id += (link->linkOptions & TLO_SQL) ? "_SQL_" + std::to_string(number) : std::to_string(number);
  }
  if (!suffix.empty()) id += "_" + suffix;
  return id;
}

std::string ExportJspRun::linkCondition(TableLink* link) {
  // A detail table: the field references of its master's link fields, and the join of its own
  // fields to them, each value passing through the page's quoting helpers.
  std::string join;
  if (!link || !link->master || !link->linkFieldCount || !link->masterFields || !link->detailFields) return join;
  const std::string masterId = queryName(link->master, "");
  for (DWORD i = 0; i < link->linkFieldCount; ++i) {
    const std::string masterField = fieldName(link->master, link->masterFields[i]);
    const std::string ref = jspIdentifier("fieldRef_" + masterId + "_" + masterField);
    out += "<vdl:fieldRef id=\"" + attrQuoted(ref) + "\" fieldName=\"" + attrQuoted(masterField) + "\" query=\"" +
           attrQuoted(masterId) + "\"/>\n";
    const char* helper = numericType(fieldType(link->master, link->masterFields[i])) ? "vdlNumber" : "vdlQuote";
    if (!join.empty()) join += " AND ";
    join += jspText(FMsqlName(fieldName(link, link->detailFields[i]))) + "=<%= " + helper + "(" + ref + ") %>";
  }
  return join;
}

namespace lrjsp {
// The file name of a link's table (its extension kept), as the statements of a joined query
// name the table.
std::string FMlinkFileName(TableLink* link) {
  char full[VNM_PATH_MAX * 2] = {};
  std::string path;
  if (link && FMfullTableName(link, full, 0) == 0 && full[0])
    path = full;
  else if (link && link->tableName)
    path = link->tableName;
  const std::size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
// The table fields that a laid-out record shows, in the order of its objects.
void recordFields(UIObject* parent, std::vector<FormField*>& fields) {
  for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) {
    if (FormField* f = FFfield(c)) {
      if (f->binding.kind == kFBTable && f->binding.tableLink && f->binding.fieldNumber) fields.push_back(f);
    } else if (c->objectFlags & kUIOContainer) {
      recordFields(c, fields);
    }
  }
}
// The number of fields of a link and of every link below it.
std::uint32_t FMcountTreeFields(const TableLink* link) {
  if (!link) return 0;
  return link->cursorProps.fields + FMcountTreeFields(link->firstOneToOne) + FMcountTreeFields(link->firstOneToMany);
}
// A link's table, then those below it, depth first.
void FMwriteFromList(TableLink* link, std::string& text) {
  if (!link) return;
  if (!text.empty()) text += ", ";
  text += FMsqlName(FMlinkFileName(link));
  FMwriteFromList(link->firstOneToOne, text);
  FMwriteFromList(link->firstOneToMany, text);
}
// A detail's link fields compared with its master's, each name qualified by its table.
std::string FMwriteJoinTerms(TableLink* detail, const std::string& master) {
  std::string text;
  if (!detail->linkFieldCount || !detail->masterFields || !detail->detailFields) return text;
  const std::string file = FMsqlName(FMlinkFileName(detail));
  for (DWORD k = 0; k < detail->linkFieldCount; ++k) {
    if (k) text += " AND ";
    text += FMsqlName(master) + "." + FMsqlName(fieldName(detail->master, detail->masterFields[k])) + " = " + file + "." +
            FMsqlName(fieldName(detail, detail->detailFields[k]));
  }
  return text;
}
// The joins of the links below a link to it, then theirs to those below them.
std::string FMwriteJoinConditions(TableLink* link) {
  std::string text;
  auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += " AND ";
    text += part;
  };
  const std::string file = FMlinkFileName(link);
  for (TableLink* sub : {link->firstOneToOne, link->firstOneToMany})
    if (sub) add(FMwriteJoinTerms(sub, file));
  for (TableLink* sub : {link->firstOneToOne, link->firstOneToMany})
    if (sub) add(FMwriteJoinConditions(sub));
  return text;
}
}  // namespace lrjsp

void ExportJspRun::writeLinkQuery(TableLink* link, UIObject* record, const std::string& condition,
                                  const std::string& id) {
  if (!link) return;
  ExportJspQuery& q = addQuery(id);
  if (q.written) return;
  q.written = 1;
  const bool joined = link->firstOneToOne || link->firstOneToMany;
  std::string alias, path;
  FMsplitAliasPath(link, &alias, &path);
  if (alias.empty()) alias = "Sample";
  const std::string linkTerms = linkCondition(link);
  std::vector<FormField*> fields;
  if (record) recordFields(record, fields);
  // Every field of the tables shown: all of them; else the record's fields, each named by its
  // table when the query joins several.
  std::string select;
  if (fields.size() == FMcountTreeFields(link)) {
    select = " * ";
  } else {
    for (FormField* f : fields) {
      if (!select.empty()) select += ", ";
      if (joined) select += FMsqlName(FMlinkFileName(f->binding.tableLink)) + ".";
      select += FMsqlName(fieldName(f->binding.tableLink, f->binding.fieldNumber));
    }
  }
  std::string from;
  FMwriteFromList(link, from);
  std::string text = "\tSELECT " + jspText(select) + "\n\tFROM " + jspText(from);
  const std::string joins = jspText(FMwriteJoinConditions(link));
  const bool where = !joins.empty() || !linkTerms.empty();
  if (where) text += "\n\tWHERE " + joins + (!joins.empty() && !linkTerms.empty() ? "\n\t\tAND " : "") + linkTerms;
  if (!condition.empty()) text += (where ? "\n\t\tAND " : "\n\tWHERE ") + condition;
  out += "<vdl:query id=\"" + attrQuoted(id) + "\" database=\"" + attrQuoted(alias) + "\">\n" + text + "\n</vdl:query>\n";
}

void ExportJspRun::writeQueryTag(TableLink* link, const std::string& condition, const std::string& given) {
  if (!link) return;
  const std::string id = given.empty() ? queryName(link, "") : given;
  ExportJspQuery& q = addQuery(id);
  if (q.written) return;
  q.written = 1;
  std::string alias, path;
  FMsplitAliasPath(link, &alias, &path);
  if (alias.empty()) alias = "Sample";
  if (path.empty()) path = link->tableName ? link->tableName : "";
  std::string where = linkCondition(link);
  if (!condition.empty()) where = where.empty() ? condition : where + " AND " + condition;
  // The keywords are the statement's upper case; names keep theirs.
  std::string statement;
  if ((link->linkOptions & TLO_SQL) && link->queryText && *link->queryText) {
    const char* text = link->queryText;
    const char* end = std::strstr(text, "*/");
    statement = end ? end + 2 : "";
  } else {
    statement = "SELECT * FROM " + quotedPath(path);
  }
  std::string element = "<vdl:query id=\"" + attrQuoted(id) + "\" database=\"" + attrQuoted(alias) + "\">\n   " +
                        jspText(statement);
  if (where.empty())
    element += "\n";
  else
    element += (statement.find(" WHERE ") != std::string::npos ? " AND " : " WHERE ") + where + "\n";
  out += element + "</vdl:query>\n";
}

std::string ExportJspRun::groupSubQuery(TableLink* link) {
  const ExportJspQuery* group = query(queryName(link, "GroupQuery"));
  const ExportJspQuery* ref = group && group->hasText ? query(group->text) : nullptr;
  if (!ref || !ref->hasText) {
    writeQueryTag(link, "", "");
    return {};
  }
  const std::string field = ref->text;
  const std::string refId = group->text;
  const std::string id = queryName(link, "subGroupOn" + field);
  // The group's value reaches the statement through the page's quoting helper.
  writeQueryTag(link, jspText(FMsqlName(field)) + " = <%= vdlQuote(" + refId + ") %>", id);
  return id;
}
void ExportJspRun::writeTable(FormTable* t) {
  // While a report runs, the table its run reads.
  TableLink* link = t->rowRecord ? RPrunTableOf(t, t->rowRecord->link) : nullptr;
  if (!link) return;
  // The frame's number in this run (a page names no addresses).
  const std::size_t number = identityOf(t);
  std::string suffix = std::to_string(number), condition;
  if (inGroup) {
    suffix = "GroupQuery";
    // Grouped on a field of this table: only the current group's records, the group's value
    // passing through the page's quoting helper, never into the query's text.
    const ExportJspQuery* group = query(queryName(link, "GroupQuery"));
    const ExportJspQuery* ref = group && group->hasText ? query(group->text) : nullptr;
    if (ref && ref->hasText) {
      suffix = groupSuffix(ref->text, number, false);
      condition = groupCondition(ref->text, group->text);
    }
  }
  const std::string id = queryName(link, suffix);
  writeLinkQuery(link, t->rowRecord, condition, id);
  const bool headings = t->header && !(t->header->headerFlags & kTHDetached) &&
                        (static_cast<UIObject*>(t->header)->objectFlags & kUIOVisible);
  indented("<vdl:table query=\"" + attrQuoted(id) + "\" showHeaders=\"" + (headings ? "yes" : "no") + "\"" +
           (t->gridStyle == 4 ? "/>" : " BORDER=2/>"));
}

namespace lrjsp {
// A drop-down or list field: a select element of its list's texts; a list holding anything but
// texts writes nothing.
void writeSelect(ExportJspRun& r, FormField* f) {
  TableLink* link = f->binding.kind == kFBTable ? f->binding.tableLink : nullptr;
  const auto* list = f->linked && f->linked->cls && std::strcmp(f->linked->cls->className, "List") == 0
                         ? static_cast<const FormList*>(f->linked)
                         : nullptr;
  std::string out = "<vdl:select fieldName=\"" + attrQuoted(link ? fieldName(link, f->binding.fieldNumber) : "") + "\">";
  for (std::uint32_t i = 0; list && i < list->items.count; ++i) {
    const ValueProp& item = list->items.items[i];
    const char* text = item.type == kVTText ? VPtext(&item) : nullptr;
    if (!text) return;
    out += "<vdl:option value=\"" + attrQuoted(text) + "\"/>";
  }
  r.indented(out + "</vdl:select>");
}

// What a server fills in rather than a form control: any field of a report, a computed or
// read-only one, a picture, one that is not a table's, one inside a repeated record.
bool serverFilled(const ExportJspRun& r, FormField* f) {
  return !r.form || (f->marks & kFFComputed) || (f->fieldFlags & kFFReadOnly) ||
         FFrealDisplayType(f) == kFDGraphic || f->binding.kind != kFBTable || FRenclosingRecord(f);
}

// The number of the form's page that holds the object (from the form's first page number), and
// the form's page count.
std::int32_t pageNumberOf(UIObject* o, std::int32_t* count) {
  UIObject* page = o;
  while (page && page->container && !(page->container->objectFlags & kUIOManager)) page = page->container;
  UIManager* m = page && page->container ? static_cast<UIManager*>(page->container) : nullptr;
  std::int32_t n = 0, at = 0;
  for (UIObject* p = m ? m->first : nullptr; p; p = p->next) {
    if (!p->cls || p->cls->key != kFMTypePage) continue;
    ++n;
    if (p == page) at = n;
  }
  const FormMgr* f = FMrecord(m);
  *count = n;
  return at + (f && f->printFirstNumber ? f->printFirstNumber : 1) - 1;
}
}  // namespace lrjsp

void ExportJspRun::writeField(FormField* f) {
  const int display = FFrealDisplayType(f);
  if (display == kFDCombo || display == kFDList) return writeSelect(*this, f);
  if (display == kFDLabeled) {
    // Its edit region writes the field; a framed one stands in a table.
    const bool framed = f->frame.style != 5;
    if (framed) {
      indented("<TABLE BORDER>");
      indented("<TR>");
      indented("<TD>");
    }
    if (FFgetEditRegion(f)) {
      FormField plain = *f;
      plain.displayType = kFDEdit;
      writeField(&plain);
    }
    if (framed) {
      indented("</TD>");
      indented("</TR>");
      indented("</TABLE>");
    }
    return;
  }
  if (display != kFDEdit && display != kFDGraphic) return;
  if (f->binding.kind == kFBSpecial) {
    TableLink* table = f->binding.tableLink;
    switch (f->binding.specialCode) {
      case kFSToday: out += FFwriteDateTimeScript(false); return;
      case kFSNow: case kFSTimestamp: out += FFwriteDateTimeScript(true); return;
      case kFSTableName:
        if (table && table->tableName) indented(attrQuoted(table->tableName));
        return;
      case kFSRecordNumber:
        if (table) indented("<vdl:recordNumber/>");
        return;
      case kFSFieldCount:
        if (table) indented(std::to_string(table->cursorProps.fields));
        return;
      case kFSPageNumber: case kFSPageCount: {
        if (!form) return;
        std::int32_t count = 0;
        const std::int32_t number = pageNumberOf(f, &count);
        indented(std::to_string(f->binding.specialCode == kFSPageNumber ? number : count));
        return;
      }
      default: return;
    }
  }
  TableLink* link = f->binding.kind == kFBTable ? RPrunTableOf(f, f->binding.tableLink) : nullptr;
  if (!link) return;
  std::string queryId;
  if (inGroup) queryId = groupSubQuery(link);
  if (queryId.empty()) {
    writeQueryTag(link, "", "");
    queryId = queryName(link, "");
  }
  const std::string name = attrQuoted(fieldName(link, f->binding.fieldNumber));
  const bool ofMaster = form && master && moniker(link) == moniker(master);
  if (ofMaster && !serverFilled(*this, f)) {
    std::uint16_t type = 0, sub = 0;
    FFbindingType(&f->binding, &type, &sub);
    const bool memo = type == kFTBlob && (sub == kFSubMemo || sub == kFSubFormattedMemo);
    indented(std::string(memo ? "<vdl:textarea" : "<vdl:input") + " fieldName=\"" + name + "\"/>");
    return;
  }
  // A field of the form's own table names no query; others the query that reads their table.
  if (ofMaster)
    indented("<vdl:field fieldName=\"" + name + "\"/>");
  else
    indented("<vdl:field fieldName=\"" + name + "\" query=\"" + attrQuoted(queryId) + "\"/>");
}

void ExportJspRun::writeText(UIObject* text) {
  // A line of content, never taken for a tag (a text may begin with a line break).
  const std::string html = FMtextObjectHtml(text);
  if (html.empty()) return;
  out.append(std::size_t(level + 1), '\t');
  out += html + "\r\n";
}

namespace lrjsp {
// What a band writes: the record band its table's query (a group's sub-query inside a group)
// and its content; a group header grouped on each value the query of the group's values, the
// field reference of the current value and the scan that repeats the group; its footer the
// scan's end; page and report bands their content.
void writeBand(JspRun& r, ReportBand* b, TableLink* master) {
  // While the report runs, the tables its run reads.
  TableLink* table = RPrunTableOf(b, b->groupTable ? b->groupTable : master);
  switch (b->bandKind) {
    case kBandRecord:
      table = RPrunTableOf(b, master);
      if (r.inGroup)
        r.groupSubQuery(table);
      else
        r.writeQueryTag(table, "", "");
      writeContent(r, b);
      return;
    case kBandGroup: {
      if (!(b->bandFlags & kBandHeader)) {
        r.inGroup = false;
        // Only a header that opened a scan is closed.
        const ReportBand* header = FMasBand(b->partnerBand);
        if (header && header->rangeKind == kRangeValue && header->groupTable) r.indented("</vdl:scan>");
        return;
      }
      r.inGroup = r.groupActive = true;
      std::string alias, path;
      FMsplitAliasPath(table, &alias, &path);
      if (path.empty() && table && table->tableName) path = table->tableName;
      r.groupPath = path;
      r.groupField.clear();
      if (b->rangeKind != kRangeValue || !table) return;
      const std::string field = fieldName(table, b->groupField);
      r.groupField = field;
      const std::string id = r.queryName(table, "GroupQuery");
      const std::string ref = jspIdentifier("fieldRef_" + id + "_" + field);
      if (ExportJspQuery& q = r.addQuery(id); !q.written) {
        r.out += "<vdl:query database=\"" + attrQuoted(alias.empty() ? "Sample" : alias) + "\" id=\"" + attrQuoted(id) +
                 "\">\r\n   SELECT DISTINCT " + jspText(FMsqlName(field)) + " FROM " + jspText(FMsqlName(path)) + "\r\n</vdl:query>\r\n";
        q.written = 1;
      }
      if (ExportJspQuery& q = r.addQuery(ref); !q.written) {
        r.out += "\r\n<vdl:fieldRef id=\"" + attrQuoted(ref) + "\" fieldname=\"" + attrQuoted(field) + "\" query=\"" +
                 attrQuoted(id) + "\"/>";
        q.written = 1;
      }
      ExportJspQuery& q = *r.query(id);
      q.text = ref;
      q.hasText = true;
      ExportJspQuery& rq = *r.query(ref);
      rq.text = field;
      rq.hasText = true;
      r.indented("<vdl:scan query=\"" + attrQuoted(id) + "\">");
      writeContent(r, b);
      return;
    }
    case kBandPage:
    case kBandReport: writeContent(r, b); return;
    default: return;
  }
}

}  // namespace lrjsp

int RMbandJsp(UIObject* o, ExportJspRun* run, std::uint32_t flags) {
  ReportBand* b = FMasBand(o);
  if (!b || !run) return 0;
  UIManager* m = static_cast<const UIContainer*>(o)->manager;
  TableLink* master = FMrecord(m) ? FMrecord(m)->dataModel : nullptr;
  // One path for both passes: the band writes into a copy of the run; the measure leaves the
  // run as it was, the write keeps what the copy wrote and the queries it marked.
  ExportJspRun pass = *run;
  lrjsp::writeBand(pass, b, master);
  const int n = int(pass.out.size() - run->out.size());
  if (!(flags & 0x1)) *run = std::move(pass);
  return n;
}

int RMwriteJsp(UIManager* page, UIManager* design, const char* file) {
  namespace j = lrjsp;
  FormMgr* d = FMrecord(design);
  if (!d || !file || !*file) return j::kFailed;
  j::JspRun r;
  {
    const std::string f = file;
    const std::size_t slash = f.find_last_of("\\/");
    r.publishDir = slash == std::string::npos ? std::string() : f.substr(0, slash + 1);
  }
  TableLink* master = d->dataModel;
  std::string alias, path;
  FMsplitAliasPath(master, &alias, &path);
  r.out = "<%@ page language=\"java\" %>\r\n\r\n<%@ taglib uri=\"/WEB-INF/lib/vdltags.jar\" prefix=\"vdl\" %>\r\n\r\n";
  r.out += "<vdl:database id=\"" + j::attrQuoted(alias) + "\" url=\"jdbc:zqea://" + j::attrQuoted(FMjspLocalHost()) + "/" +
           j::attrQuoted(alias) + ";SM=SessionMgr\" />\r\n\r\n";
  r.out += FMjspQuoteHelpers();
  r.master = master;
  std::vector<UIObject*> bands;
  for (UIObject* o = design->first; o; o = o->next)
    if (FMasBand(o)) bands.push_back(o);
  // Each band writes through its class's JSP operation: the whole page is measured first (its
  // queries and field references counted), then written into a text of that size.
  auto jsp = [](UIObject* b, ExportJspRun& run, std::uint32_t flags) {
    auto op = UIop<FObandJspOp>(b, kFOSlotExportJsp);
    return op ? op(b, &run, flags) : 0;
  };
  if (!bands.empty()) {
    std::size_t measured = 0;
    {
      j::JspRun probe = r;
      for (UIObject* b : bands) {
        const int n = jsp(b, probe, 0x1);
        measured += std::size_t(n);
        jsp(b, probe, 0);  // later bands measure with the queries the earlier ones wrote
      }
    }
    r.out.reserve(r.out.size() + measured + 4096);
    r.indented("<HTML>");
    r.indented("<HEAD>");
    jsp(bands.front(), r, 0);
    r.indented("</HEAD>");
    r.indented("<BODY>");
    for (std::size_t i = 1; i < bands.size(); ++i) {
      jsp(bands[i], r, 0);
      r.out += "<BR>\r\n";
    }
    r.indented("</BODY>");
    r.indented("</HTML>");
  }
  (void)page;
  RMtargetFile out(file);
  if (!out.made()) return j::kFailed;
  std::FILE* f = std::fopen(out.host().c_str(), "wb");
  if (!f) return j::kFailed;
  bool ok = std::fwrite(r.out.data(), 1, r.out.size(), f) == r.out.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? out.commit() : j::kFailed;
}
}  // namespace layoutrt
