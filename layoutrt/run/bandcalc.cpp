// Calculated fields of a report's bands over summaries: their requirements put in order level
// by level, the summaries their expressions name made at their band's level, and the elements
// of their calculations handed to the run.
#include "bandcalc.h"

#include <map>

#include "internal.h"
#include "kelcomp/kelcomp.h"
#include "layoutrt/calc.h"
#include "layoutrt/data.h"
#include "layoutrt/field.h"
#include "objsvc/methods.h"
#include "objsvc/reportdata.h"

namespace layoutrt {
namespace lrbandcalc {
using Entry = AggregatorInfo::Entry;
using Plan = objsvc::SummaryPlan;
constexpr std::uint32_t kCalcMethod = 24, kValueProperty = 88;

const AggregatorInfo* referencesOf(FormField* f) {
  return static_cast<const AggregatorInfo*>(dsvtGetMethodParam(f, kCalcMethod));
}

// The summary kind and modifiers of a group of the expression, by its summary's position among
// the names (1 .. 10 the plain kinds; then cumulative and unique Sum, Count, Avg, Std and Var).
std::uint32_t groupCode(std::uint32_t position) {
  if (position >= 1 && position <= 10) return position;
  if (position < 11 || position > 20) return 0;
  static const std::uint32_t kinds[] = {kRPSum, kRPCount, kRPAvg, kRPStd, kRPVar};
  const std::uint32_t q = position - 11;
  return kinds[q / 2] | (q % 2 ? kRPUnique : kRPCumulative);
}

bool isLeading(const AggregatorInfo& info) {
  return !info.entries.empty() && info.entries[0].kind == 2 && info.entries[0].code == 0;
}

// The entries whose values become the array's elements, in order: with a leading entry each
// group by its summary and each other reference; else every reference (the form's own order).
std::vector<std::size_t> elementEntries(const AggregatorInfo& info) {
  std::vector<std::size_t> out;
  const auto& es = info.entries;
  if (isLeading(info)) {
    for (std::size_t i = 1; i < es.size(); ++i) {
      out.push_back(i);
      if (es[i].kind == 2) i += es[i].count;
    }
  } else {
    for (std::size_t i = 0; i < es.size(); ++i)
      if (es[i].kind != 2) out.push_back(i);
  }
  return out;
}

struct Walk {
  objsvc::ReportRun* run;
  UIManager* design;
  std::map<const UIObject*, std::uint32_t> numbers;  // objects by the number of their requirement
  std::uint32_t numberOf(const UIObject* o) {
    auto it = numbers.find(o);
    if (it != numbers.end()) return it->second;
    const std::uint32_t n = std::uint32_t(numbers.size() + 1);
    numbers[o] = n;
    return n;
  }
  Plan::Requirement objectRequirement(const UIObject* o) { return {1, 0, numberOf(o), kValueProperty}; }

  // The plan's node of the field, with an edge from each item it waits for.
  int addRequirements(Plan& plan, FormField* f, const AggregatorInfo& info, int* node) {
    std::vector<Plan::Item> items;
    const auto& es = info.entries;
    for (std::size_t i = 0; i < es.size(); ++i) {
      const Entry& e = es[i];
      Plan::Item item{{e.kind, e.code, std::uint32_t(e.link), std::uint32_t(e.field)}, Plan::kDependency};
      if (e.kind == 2) {
        // A group is one summary, known by its place.
        item.requirement = {2, e.code, e.count, std::uint32_t(i)};
        if (!e.code) item.kind = Plan::kNoDependency;
      } else if (e.kind == 1) {
        UIObject* o = FFcalcObjectFromId(design, f, std::uint32_t(e.link));
        if (!o || !FFisField(o) || std::uint32_t(e.field) != kValueProperty) {
          item.kind = Plan::kNoDependency;
        } else {
          item.requirement = objectRequirement(o);
          if (o == f) item.kind = Plan::kSelf;
        }
      }
      items.push_back(item);
    }
    return plan.addCalculated(objectRequirement(f), items, node);
  }

  // The summaries the field's expression names, made at its level, and its elements.
  int registerField(RMcalcField& c, const AggregatorInfo& info) {
    const auto& es = info.entries;
    std::vector<objsvc::ReportRun::CalcElement> elements;
    // A field whose expression is one summary of its terms shows that summary.
    const bool fixed = !es.empty() && es[0].kind == 2 && es[0].code;
    for (std::size_t i : fixed ? std::vector<std::size_t>{0} : elementEntries(info)) {
      const Entry& e = es[i];
      objsvc::ReportRun::CalcElement element;
      if (e.kind == 1) {
        element.kind = element.kObject;
        element.object = FFcalcObjectFromId(design, c.field, std::uint32_t(e.link));
      } else if (e.kind == 0 && !(e.code & 0x1F)) {
        element.kind = element.kTableField;
        element.link = FMtableFromID(design, std::uint32_t(e.link));
        element.field = WORD(e.field);
      } else {
        // A summary of a field, or of a group's term (the group's first reference names the table).
        const bool group = e.kind == 2;
        const std::uint32_t code = group ? groupCode(e.code) : e.code;
        const std::uint32_t kind = code & 0x1F;
        const std::uint32_t flags = code & (kRPUnique | kRPCumulative);
        const Entry* operand = group && i + 1 < es.size() && es[i + 1].kind == 0 ? &es[i + 1] : group ? nullptr : &e;
        TableLink* link = operand ? FMtableFromID(design, std::uint32_t(operand->link)) : nullptr;
        std::uint32_t key = 0;
        int rc = 33026;
        if (group && link && kind) {
          rc = run->addTermSummary(c.field, int(i + 1), link, kind, flags, c.level, c.header, &key);
        } else if (!group && link == run->designMaster()) {
          rc = c.header ? run->addHeaderSummary(WORD(e.field), kind, flags, c.level, &key)
                        : run->addSummary(WORD(e.field), kind, flags, c.level, &key);
        } else if (!group && link) {
          rc = run->addDetailSummary(link, WORD(e.field), kind, flags, &key, c.level);
        }
        // A summary the run does not compute (of a table that is no linked detail, or at a level
        // deeper than the report's) enters blank.
        if (rc && rc != 33026) return rc;
        if (rc == 0) element.kind = element.kSummary, element.key = key;
      }
      elements.push_back(element);
    }
    if (fixed && elements[0].kind != elements[0].kSummary) return 0;  // no table to sum: blank
    const int rc = run->addCalculatedField(c.field, elements, &c.id, fixed);
    c.registered = rc == 0;
    return rc;
  }
};

}  // namespace lrbandcalc

namespace lrbandcalc {
// Whether a calculated field below the object has an expression that is not compiled, or,
// with `bound` false, one at all (its calculation cannot run without the document's module).
bool uncompiled(UIObject* parent, bool bound) {
  if (!parent || !(parent->objectFlags & kUIOContainer)) return false;
  for (UIObject* o = static_cast<UIContainer*>(parent)->first; o; o = o->next) {
    FormField* f = FFfield(o);
    const char* source = nullptr;
    if (f && f->binding.kind == kFBCalculated && (!bound || !referencesOf(f)) &&
        dsvtGetSource(f, kCalcMethod, &source) == 0 && source && source[0])
      return true;
    if (uncompiled(o, bound)) return true;
  }
  return false;
}
}  // namespace lrbandcalc

int RMcompileCalculations(UIManager* design) {
  DsvtDocumentInfo* info = design ? DsvtDocumentOf(design) : nullptr;
  if (!info || !lrbandcalc::uncompiled(design, info->bound != nullptr)) return 0;
  info->state |= kDocNeedsCompile;
  int errors = 0;
  kelexec::kelDLLComp* writer = nullptr;
  const int rc = dsvtCompile(design, 0, &errors, 1, &writer);
  return rc ? rc : errors ? 34060 : 0;
}

bool RMcalcUsesSummaries(FormField* f) { return FFcalcUsesSummaries(f) != 0; }

int RMaddCalculatedFields(objsvc::ReportRun* run, UIManager* design, std::vector<RMcalcField>& fields) {
  if (!run) return 0;
  lrbandcalc::Walk walk{run, design, {}};
  std::map<int, lrbandcalc::Plan> plans;
  std::map<std::uint32_t, std::size_t> byNumber;  // requirement number of a field -> its place in `fields`
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const AggregatorInfo* info = lrbandcalc::referencesOf(fields[i].field);
    if (!info) continue;
    int node = 0;
    // A field whose nodes cannot all be added is left out, as are those after it.
    if (const int rc = walk.addRequirements(plans[fields[i].level], fields[i].field, *info, &node)) return rc;
    byNumber[walk.numberOf(fields[i].field)] = i;
  }
  for (auto& [level, plan] : plans) {
    for (int n : plan.order()) {
      const lrbandcalc::Plan::Requirement& r = plan.requirement(n);
      if (r.kind != 1) continue;
      auto it = byNumber.find(r.number);
      if (it == byNumber.end()) continue;
      RMcalcField& c = fields[it->second];
      if (c.level != level || c.registered) continue;
      if (const int rc = walk.registerField(c, *lrbandcalc::referencesOf(c.field))) return rc;
    }
  }
  return 0;
}
}  // namespace layoutrt
