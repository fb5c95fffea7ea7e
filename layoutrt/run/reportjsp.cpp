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
#include "layoutrt/listbutton.h"
#include "layoutrt/render.h"
#include "layoutrt/reportmode.h"
#include "layoutrt/reportpublish.h"
#include "reportfiles.h"

namespace layoutrt {
namespace lrjsp {
constexpr int kFailed = 33026;

// The state of one publishing run: the indentation, the query ids written, and the group being
// published.
struct QueryEntry {
  std::string id, text;
  bool hasText = false;
  int written = 0;
};
struct JspRun {
  std::string out;
  int level = 0;
  std::vector<QueryEntry> queries;
  bool inGroup = false, groupActive = false;
  std::string groupPath, groupField;
  std::string publishDir;
};

// A value inside an attribute's double quotes.
std::string attrQuoted(const std::string& text) { return RMattributeText(text.c_str()); }
// An identifier of the query's SQL in double quotes (inner quotes doubled).
std::string sqlName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A text on its own indented line: a start tag raises the level first, an end tag or an empty
// element lowers it afterwards; a tag begins a line of its own.
void indented(JspRun& r, const std::string& text) {
  if (text.empty() || (text[0] == '<' && text.size() == 1)) return;
  const bool tag = text[0] == '<';
  if (tag && text[1] != '/') ++r.level;
  if (tag && !r.out.empty() && r.out.back() != '\n' && r.out.back() != '\r') r.out += "\r\n";
  r.out.append(std::size_t(r.level + 1), '\t');
  r.out += text;
  r.out += "\r\n";
  const bool closes = text.compare(0, 2, "</") == 0 || (text.size() >= 2 && text.compare(text.size() - 2, 2, "/>") == 0);
  if (closes && r.level > 0) --r.level;
}

QueryEntry* query(JspRun& r, const std::string& id) {
  for (QueryEntry& q : r.queries)
    if (q.id == id) return &q;
  return nullptr;
}
QueryEntry& addQuery(JspRun& r, const std::string& id) {
  if (QueryEntry* q = query(r, id)) return *q;
  r.queries.push_back({id, {}, false, 0});
  return r.queries.back();
}

std::string moniker(TableLink* link) {
  char name[260] = {};
  if (link) FMgetTableMonicker(link, name);
  return name;
}
std::string fieldName(TableLink* link, std::uint32_t field) {
  char name[260] = {};
  if (link && field) FMfieldName(link, WORD(field), name);
  return name;
}

// The id of a table's published query: "Query_", its moniker, for an SQL link or a query link
// the link's identity, then "_" and the suffix when one is given.
std::string queryName(TableLink* link, const std::string& suffix) {
  std::string id = "Query_" + moniker(link);
  char identity[16];
  std::snprintf(identity, sizeof identity, "%08X", unsigned(reinterpret_cast<std::uintptr_t>(link) & 0xFFFFFFFFu));
  if (link && (link->linkOptions & TLO_SQL))
    id += std::string("_SQL_") + identity;
  else if (link && (link->linkOptions & TLO_QBE))
    id += identity;
  if (!suffix.empty()) id += "_" + suffix;
  return id;
}

// The alias of the session whose path begins the table's full path, and the path after it.
void splitAliasPath(TableLink* link, std::string* alias, std::string* rest) {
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

// The query element of a table, once in a run: its statement over the table's path within its
// alias, with the condition given.
// Not built yet: the join of a detail table's query to its master's field references.
void writeQueryTag(JspRun& r, TableLink* link, const std::string& condition, const std::string& given) {
  if (!link) return;
  const std::string id = given.empty() ? queryName(link, "") : given;
  QueryEntry& q = addQuery(r, id);
  if (q.written) return;
  q.written = 1;
  std::string alias, path;
  splitAliasPath(link, &alias, &path);
  if (alias.empty()) alias = "Sample";
  if (path.empty()) path = link->tableName ? link->tableName : "";
  std::string statement = "SELECT * FROM '" + path + "'";
  for (char& c : statement) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::string element = "<vdl:query id=\"" + attrQuoted(id) + "\" database=\"" + attrQuoted(alias) + "\">\n   " + statement;
  if (condition.empty())
    element += "\n";
  else
    element += (statement.find(" WHERE ") != std::string::npos ? " AND " : " WHERE ") + condition + "\n";
  r.out += element + "</vdl:query>\n";
}

// The group's sub-query of a table inside a published group: its id, after its query element
// (comparing the group field with the current group's field reference) is written.
std::string groupSubQuery(JspRun& r, TableLink* link) {
  const QueryEntry* group = query(r, queryName(link, "GroupQuery"));
  const QueryEntry* ref = group && group->hasText ? query(r, group->text) : nullptr;
  if (!ref || !ref->hasText) {
    writeQueryTag(r, link, "", "");
    return {};
  }
  const std::string& field = ref->text;
  const std::string id = queryName(link, "subGroupOn" + field);
  // The group's value reaches the statement as an SQL string with its quotes doubled.
  const std::string condition =
      sqlName(field) + " = '<%= String.valueOf(" + group->text + ").replace(\"'\", \"''\") %>'";
  writeQueryTag(r, link, condition, id);
  return id;
}

// A drop-down or list field: a select element of its list's texts; a list holding anything but
// texts writes nothing.
void writeSelect(JspRun& r, FormField* f) {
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
  indented(r, out + "</vdl:select>");
}

// A field of a band by its display: an edit or graphic field its column of its table's query
// (inside a group, the group's sub-query), a drop-down or list its select element; radio
// buttons, check boxes and other displays nothing of their own. Special fields: the record
// number and the table's field count; calculated and unbound fields write nothing.
// Not built yet: the special fields of the date and time (their script) and the table's name.
void writeField(JspRun& r, FormField* f) {
  const int display = FFrealDisplayType(f);
  if (display == kFDCombo || display == kFDList) return writeSelect(r, f);
  if (display != kFDEdit && display != kFDGraphic) return;
  if (f->binding.kind == kFBSpecial) {
    TableLink* table = f->binding.tableLink;
    if (!table) return;
    if (f->binding.specialCode == kFSRecordNumber) indented(r, "<vdl:recordNumber/>");
    if (f->binding.specialCode == kFSFieldCount) indented(r, std::to_string(table->cursorProps.fields));
    return;
  }
  TableLink* link = f->binding.kind == kFBTable ? f->binding.tableLink : nullptr;
  if (!link) return;
  std::string sub;
  if (r.inGroup) sub = groupSubQuery(r, link);
  indented(r, "<vdl:field fieldName=\"" + attrQuoted(fieldName(link, f->binding.fieldNumber)) + "\" query=\"" +
                  attrQuoted(sub) + "\"/>");
}

void writeContent(JspRun& r, UIObject* parent) {
  for (UIObject* c = static_cast<UIContainer*>(parent)->first; c; c = c->next) {
    if (!(c->objectFlags & kUIOVisible) || (c->objectFlags & kUIODestroyed)) continue;
    if (FormField* f = FFfield(c))
      writeField(r, f);
    else
      writeContent(r, c);
  }
}

// What a band writes: the record band its table's query (a group's sub-query inside a group)
// and its content; a group header grouped on each value the query of the group's values, the
// field reference of the current value and the scan that repeats the group; its footer the
// scan's end; page and report bands their content.
void writeBand(JspRun& r, ReportBand* b, TableLink* master) {
  TableLink* table = b->groupTable ? b->groupTable : master;
  switch (b->bandKind) {
    case kBandRecord:
      table = master;
      if (r.inGroup)
        groupSubQuery(r, table);
      else
        writeQueryTag(r, table, "", "");
      writeContent(r, b);
      return;
    case kBandGroup: {
      if (!(b->bandFlags & kBandHeader)) {
        r.inGroup = false;
        // Only a header that opened a scan is closed.
        const ReportBand* header = FMasBand(b->partnerBand);
        if (header && header->rangeKind == kRangeValue && header->groupTable) indented(r, "</vdl:scan>");
        return;
      }
      r.inGroup = r.groupActive = true;
      std::string alias, path;
      splitAliasPath(table, &alias, &path);
      if (path.empty() && table && table->tableName) path = table->tableName;
      r.groupPath = path;
      r.groupField.clear();
      if (b->rangeKind != kRangeValue || !table) return;
      const std::string field = fieldName(table, b->groupField);
      r.groupField = field;
      const std::string id = queryName(table, "GroupQuery");
      const std::string ref = "fieldRef_" + id + "_" + field;
      if (QueryEntry& q = addQuery(r, id); !q.written) {
        r.out += "<vdl:query database=\"" + attrQuoted(alias.empty() ? "Sample" : alias) + "\" id=\"" + attrQuoted(id) +
                 "\">\r\n   SELECT DISTINCT " + sqlName(field) + " FROM " + sqlName(path) + "\r\n</vdl:query>\r\n";
        q.written = 1;
      }
      if (QueryEntry& q = addQuery(r, ref); !q.written) {
        r.out += "\r\n<vdl:fieldRef id=\"" + attrQuoted(ref) + "\" fieldname=\"" + attrQuoted(field) + "\" query=\"" +
                 attrQuoted(id) + "\"/>";
        q.written = 1;
      }
      QueryEntry& q = *query(r, id);
      q.text = ref;
      q.hasText = true;
      QueryEntry& rq = *query(r, ref);
      rq.text = field;
      rq.hasText = true;
      indented(r, "<vdl:scan query=\"" + attrQuoted(id) + "\">");
      writeContent(r, b);
      return;
    }
    case kBandPage:
    case kBandReport: writeContent(r, b); return;
    default: return;
  }
}

std::string localHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}
}  // namespace lrjsp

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
  j::splitAliasPath(master, &alias, &path);
  r.out = "<%@ page language=\"java\" %>\r\n\r\n<%@ taglib uri=\"/WEB-INF/lib/vdltags.jar\" prefix=\"vdl\" %>\r\n\r\n";
  r.out += "<vdl:database id=\"" + j::attrQuoted(alias) + "\" url=\"jdbc:zqea://" + j::attrQuoted(j::localHost()) + "/" +
           j::attrQuoted(alias) + ";SM=SessionMgr\" />\r\n\r\n";
  std::vector<ReportBand*> bands;
  for (UIObject* o = design->first; o; o = o->next)
    if (ReportBand* b = FMasBand(o)) bands.push_back(b);
  if (!bands.empty()) {
    j::indented(r, "<HTML>");
    j::indented(r, "<HEAD>");
    j::writeBand(r, bands.front(), master);
    j::indented(r, "</HEAD>");
    j::indented(r, "<BODY>");
    for (std::size_t i = 1; i < bands.size(); ++i) {
      j::writeBand(r, bands[i], master);
      r.out += "<BR>\r\n";
    }
    j::indented(r, "</BODY>");
    j::indented(r, "</HTML>");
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
