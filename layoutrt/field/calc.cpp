// Calculated fields: the field-reference service of their compile, replacing an expression (the
// old one kept when the new one does not compile), evaluating one into the binding's stored value
// (the references' values handed to the compiled calcField method in a script array), their
// summaries, and their invalidation when the data they use changes. The Field's calculation and
// summary parts are filled here when the library loads.
#include "layoutrt/calc.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "coresvc/apputil.h"
#include "coresvc/errstack.h"
#include "coresvc/tablelink.h"
#include "dataint.h"
#include "fieldint.h"
#include "kelcomp/kelcomp.h"
#include "kelexec/kelexec.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/slots.h"
#include "kelrun/RTL/strings.h"
#include "kelrun/kelclass.h"
#include "layoutrt/data.h"
#include "layoutrt/fieldedit.h"
#include "runcalls.h"
#include "layoutrt/summary.h"
#include "objsvc/methods.h"

namespace layoutrt {
namespace lrcalc {

constexpr std::uint32_t kCalcMethod = 24;
// The field's event-word bits: the calculation is being evaluated, and it must be evaluated
// again before its next read.
constexpr std::uint32_t kEvaluating = 0x10, kNeedsRecalc = 0x40;
constexpr DWORD kDocNeedsCompileBits = 0x2040;

const AggregatorInfo* referencesOf(FormField* f) {
  return static_cast<const AggregatorInfo*>(dsvtGetMethodParam(f, kCalcMethod));
}

bool usesSummaries(const AggregatorInfo& info) {
  for (const auto& e : info.entries)
    if ((e.kind == 0 && (e.code & 0x1F)) || (e.kind == 2 && e.code)) return true;
  return false;
}

// A field of a running report (a report out of design): its bands' records are put in place
// while each band is composed, drawn or written, with no notice to the fields, so a calculation
// that does not use summaries (the run computes those) is worked out again on every read, on
// the record its band shows then.
bool inRunningReport(const FormField* f) {
  const FormMgr* m = FMrecord(fieldDocument(f));
  return m && (m->documentFlags & kFMDocReport) && !(m->documentFlags & kFMDocDesign);
}
bool followsShownRecord(FormField* f) {
  const AggregatorInfo* info = referencesOf(f);
  return inRunningReport(f) && !(info && usesSummaries(*info));
}

// ---- The field-reference service of the compile ----------------------------------------------
bool fieldReference(const kelCompileDocument* unit, const char* table, const char* field, int code,
                    std::int32_t* link, std::int32_t* number, std::int32_t* type) {
  auto* document = unit ? static_cast<UIManager*>(unit->owner) : nullptr;
  if (!document || !FMrecord(document)) return false;
  std::uint32_t linkNumber = 0, fieldType = 0;
  std::uint16_t fieldNumber = 0;
  // Modifiers are refused when the summary is registered, with an error of their own.
  const std::uint64_t r =
      FMparseTableField(document, table, field, std::uint32_t(code) & 0x1F, 0, &linkNumber, &fieldNumber, &fieldType);
  const std::uint32_t status = std::uint32_t(r);
  if (status > 1 || (status == 1 && table && table[0])) return false;
  TableLink* l = FMtableFromID(document, linkNumber);
  *link = std::int32_t(linkNumber);
  *number = fieldNumber;
  const ZqeFieldDesc* d = l ? FMfldDesc(l, fieldNumber) : nullptr;
  *type = d ? std::int32_t(d->type | (std::uint32_t(d->subType) << 16)) : 0;
  return true;
}

// ---- Values into and out of the script array ------------------------------------------------
// Stores a value into element i of the array (a blank as a blank value of its class). Memos,
// pictures and binary blocks go through their class's own record store, which copies what the
// value holds, so the value stays the caller's.
void storeRecord(kelDatum* array, std::uint32_t i, const ValueProp& v) {
  const unsigned cls = kelValuePropClassIdOfType(std::int32_t(v.type), 0);
  if (!cls) return;
  kelDatum* e = kelArrayElementAt(array, i, 0);
  if (!e) return;
  if (!kelIsFixedClass(e)) kelRetype(e, cls);
  std::uint8_t record[sizeof(ValueProp)];
  ValueProp lent = v;
  lent.flags &= ~kVPOwns;
  if (!VPget<void*>(&lent)) lent.flags |= kVPBlank;
  std::memcpy(record, &lent, sizeof record);
  kelSlotOf<int (*)(kelDatum*, std::uint8_t*, int)>(e, kelSlotAssignValueProp)(e, record, 0);
}

void storeElement(kelDatum* array, std::uint32_t i, const ValueProp& v) {
  const bool blank = (v.flags & (kVPBlank | kVPError)) != 0;
  alignas(8) std::uint8_t cell[64] = {};
  auto* d = reinterpret_cast<kelDatum*>(cell);
  switch (v.type) {
    case kVTLogical: kelInitLongIntWith(d, VPget<std::int16_t>(&v) ? 1 : 0); break;
    case kVTShort: kelInitSmallIntWith(d, VPget<std::int16_t>(&v)); break;
    case kVTLong: kelInitLongIntWith(d, VPget<std::int32_t>(&v)); break;
    case kVTNumber:
    case kVTNumber5: kelInitNumberWith(d, VPget<double>(&v)); break;
    case kVTDate:
      kelInitDate(d);
      reinterpret_cast<kelDate*>(d)->value = VPget<std::int32_t>(&v);
      kelSetPlainAssigned(d);
      break;
    case kVTTime:
      kelInitTime(d);
      reinterpret_cast<kelTime*>(d)->value = VPget<std::int32_t>(&v);
      kelSetPlainAssigned(d);
      break;
    case kVTTimestamp:
      kelInitDateTime(d);
      reinterpret_cast<kelDateTime*>(d)->value = VPget<double>(&v);
      kelSetPlainAssigned(d);
      break;
    case kVTText: {
      kelInitString(d);
      const char* t = blank ? nullptr : VPtext(&v);
      kelStringAssignText(d, t ? t : "", t ? std::strlen(t) : 0);
      break;
    }
    case kVTMemo:
    case kVTGraphic:
    case kVTBinary: storeRecord(array, i, v); return;
    default: return;
  }
  if (blank) {
    kelSetPlainAssigned(d);
    kelSetBlank(d);
  }
  kelArrayStoreAt(array, i, d);
  kelDestroy(d);
}

// The result in element 0 as a value property that owns what it holds: a memo a copy of the
// result's store, a picture or binary block taken out of the result (the array goes next).
void readResult(kelDatum* array, ValueProp* out) {
  FreeValueProp(out);
  kelDatum* r = kelArrayElementAt(array, 0, 0);
  if (r) r = kelResolveOperand(r);
  if (!r || !kelIsAssigned(r) || kelIsBlank(r) || kelIsError(r)) {
    out->type = kVTNumber;
    out->flags |= kVPBlank;
    return;
  }
  switch (r->classId) {
    case kelClassSmallInt: out->type = kVTShort, VPset(out, reinterpret_cast<kelSmallInt*>(r)->value); break;
    case kelClassLongInt: out->type = kVTLong, VPset(out, reinterpret_cast<kelLongInt*>(r)->value); break;
    case kelClassLogical:
      out->type = kVTLogical, VPset(out, std::int16_t(reinterpret_cast<kelLogical*>(r)->value ? 1 : 0));
      break;
    case kelClassNumber: out->type = kVTNumber, VPset(out, reinterpret_cast<kelNumber*>(r)->value); break;
    case kelClassCurrency: out->type = kVTNumber, VPset(out, reinterpret_cast<kelMoney*>(r)->value / 1000000.0); break;
    case kelClassDate: out->type = kVTDate, VPset(out, reinterpret_cast<kelDate*>(r)->value); break;
    case kelClassTime: out->type = kVTTime, VPset(out, reinterpret_cast<kelTime*>(r)->value); break;
    case kelClassDateTime: out->type = kVTTimestamp, VPset(out, reinterpret_cast<kelDateTime*>(r)->value); break;
    case kelClassString: {
      const char* t = kelStringText(r);
      char* copy = static_cast<char*>(std::malloc((t ? std::strlen(t) : 0) + 1));
      if (copy) std::strcpy(copy, t ? t : "");
      out->type = kVTText;
      VPset(out, copy);
      out->flags |= kVPOwns;
      if (!copy) out->flags |= kVPBlank;
      break;
    }
    case kelClassMemo: {
      // The result lends its store; the field keeps a copy with its formatting.
      std::uint8_t record[sizeof(ValueProp)];
      kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(r, kelSlotToValueProp)(r, record);
      ValueProp lent;
      std::memcpy(&lent, record, sizeof lent);
      lent.flags &= ~kVPOwns;
      out->type = kVTMemo;
      RichTextStore* store = nullptr;
      const PRmemoCalls* m = PRmemoCallsOf();
      if (m && VPget<RichTextStore*>(&lent) && m->duplicate(VPget<RichTextStore*>(&lent), &store) == 0 && store) {
        VPset(out, store);
        out->flags |= kVPOwns;
      } else {
        out->flags |= m ? kVPBlank : kVPError;
      }
      break;
    }
    case kelClassGraphic:
    case kelClassBinary: {
      const bool picture = r->classId == kelClassGraphic;
      void* record = picture ? kelDetachGraphicRecord(reinterpret_cast<kelGraphic*>(r))
                             : kelDetachBinaryRecord(reinterpret_cast<kelBinary*>(r));
      out->type = picture ? kVTGraphic : kVTBinary;
      VPset(out, record);
      out->flags |= record ? kVPOwns : kVPBlank;
      break;
    }
    case kelClassValueProp: {
      // A property's value handed on as it was read: its record, copied where it holds a text.
      std::uint8_t record[sizeof(ValueProp)];
      kelSlotOf<void (*)(kelDatum*, std::uint8_t*)>(r, kelSlotToValueProp)(r, record);
      ValueProp lent;
      std::memcpy(&lent, record, sizeof lent);
      lent.flags &= ~kVPOwns;
      if (lent.type == kVTText || lent.type == kVTMemo) {
        if (ConvertValueProp(&lent, out, lent.type, 0, nullptr)) out->flags |= kVPError;
      } else if (lent.type && lent.type != kVTGraphic && lent.type != kVTOle && lent.type != kVTBinary) {
        *out = lent;
      } else {
        out->type = kVTNumber;
        out->flags |= kVPError;
      }
      break;
    }
    default:
      // Values that no field shows (points, arrays, objects) make the calculation fail.
      out->type = kVTNumber;
      out->flags |= kVPError;
      break;
  }
}

// The value of a table-field reference on the current record (blank at an end or on an empty
// table; a logical column enters as 0 or 1).
void tableValue(UIManager* document, const AggregatorInfo::Entry& e, ValueProp* v) {
  NewValueProp(v);
  TableLink* l = FMtableFromID(document, std::uint32_t(e.link));
  if (!l || FMfieldGetValueProp(l, std::uint16_t(e.field), v) != 0) {
    FreeValueProp(v);
    v->type = kVTNumber;
    v->flags |= kVPBlank;
  }
}

// The value of an object reference: the object's Value (88) by its own value operation, else the
// property; blank when the object is gone.
void objectValue(UIManager* document, FormField* f, const AggregatorInfo::Entry& e, ValueProp* v) {
  NewValueProp(v);
  UIObject* o = FFcalcObjectFromId(document, f, std::uint32_t(e.link));
  int rc = kCalcBadExpression;
  if (o && std::uint32_t(e.field) == 88 && FFisField(o))
    rc = FFgetValue(FFfield(o), v);
  else if (o)
    rc = PRgetPropValue(o, std::uint32_t(e.field), v);
  if (rc) {
    FreeValueProp(v);
    v->type = kVTNumber;
    v->flags |= kVPBlank;
  }
}

// A summary's value; one not worked out yet (its pass has not run) is a blank number, which
// the expression takes as any blank.
void summaryValueAt(FormField* f, std::size_t i, ValueProp* v) {
  NewValueProp(v);
  const FieldBinding* sb = f->binding.summaryBindings;
  FFgetSummaryEntryValue(sb && std::int32_t(i) < f->binding.paramCount ? sb[i].summaryEntry : nullptr, v);
  if (!v->type) {
    FreeValueProp(v);
    v->type = kVTNumber;
    v->flags |= kVPBlank;
  }
}

bool isHeader(const AggregatorInfo& info) {
  return !info.entries.empty() && info.entries[0].kind == 2 && info.entries[0].code == 0;
}
// A summary over the whole expression, as SUM([T.F] * 2): the field shows the summary.
bool isWholeSummary(const AggregatorInfo& info) {
  return !info.entries.empty() && info.entries[0].kind == 2 && info.entries[0].code != 0;
}

// The values the array gets (element 1 onwards) and the selector, by the compiled form.
int collect(FormField* f, UIManager* document, const AggregatorInfo& info, int index, std::vector<ValueProp>& values,
            int* selector) {
  const auto& es = info.entries;
  auto value = [&](std::size_t i) {
    ValueProp v;
    if (es[i].kind == 1)
      objectValue(document, f, es[i], &v);
    else if (es[i].code & 0x1F)
      summaryValueAt(f, i, &v);
    else
      tableValue(document, es[i], &v);
    values.push_back(v);
  };
  if (index > 0) {
    // One summary group: its members in order; the selector is the number of groups before it, plus one.
    const std::size_t g = std::size_t(index - 1);
    if (g >= es.size() || es[g].kind != 2) return kCalcBadExpression;
    int before = 0;
    for (std::size_t i = 0; i < g; ++i) before += es[i].kind == 2;
    *selector = before + 1;
    for (std::size_t i = g + 1; i <= g + es[g].count && i < es.size(); ++i) value(i);
    return 0;
  }
  *selector = 1;
  if (isHeader(info)) {
    // Each part of the expression one element: a summary group by its value, a reference by its own.
    for (std::size_t i = 1; i < es.size(); ++i) {
      if (es[i].kind == 2) {
        ValueProp v;
        summaryValueAt(f, i, &v);
        values.push_back(v);
        i += es[i].count;
      } else {
        value(i);
      }
    }
    return 0;
  }
  // A summary over the whole expression: its members; otherwise every reference in order.
  for (std::size_t i = 0; i < es.size(); ++i)
    if (es[i].kind != 2) value(i);
  return 0;
}

// ---- Registration and invalidation ---------------------------------------------------------------
// The documents whose fields calculate (only they walk their objects for each notice).
std::vector<UIManager*>& calcDocuments() {
  static std::vector<UIManager*> v;
  return v;
}

std::uint16_t registerField(UIObject* o, void*) {
  FormField* f = FFfield(o);
  if (!f) return 0;
  FieldBinding& b = f->binding;
  if (b.kind == kFBTable && (b.summaryOp & kFBSummaryMask)) {
    FFregisterSummary(f, &b, nullptr);
  } else if (b.kind == kFBCalculated) {
    FreeValueProp(&b.value);
    NewValueProp(&b.value);
    b.value.type = kVTNumber;
    b.value.flags = kVPBlank;
    f->eventState |= kNeedsRecalc;
    if (UIManager* d = fieldDocument(f))
      if (std::find(calcDocuments().begin(), calcDocuments().end(), d) == calcDocuments().end())
        calcDocuments().push_back(d);
    FFregisterCalcSummaries(f);
  }
  return 0;
}

void freeCalcArrays(FormField* f) {
  FieldBinding& b = f->binding;
  if (b.summaryBindings) {
    if (FormMgr* m = FMrecord(fieldDocument(f))) FFunregisterField(f, m->dataModel);
    delete[] b.summaryBindings;
    b.summaryBindings = nullptr;
  }
  delete static_cast<AggregatorInfo*>(b.paramCopy);
  b.paramCopy = nullptr;
  b.paramCount = 0;
}

// A summary's term on the current record, for the summary's pass: the field keeps the value it
// shows (the term is worked out in its place, then that value is put back).
int termEval(UIObject* o, int term, ValueProp* value) {
  FormField* f = FFfield(o);
  if (!f) return kCalcBadExpression;
  const ValueProp shown = f->binding.value;
  NewValueProp(&f->binding.value);
  const int rc = CallFFCalcEval(f, term);
  NewValueProp(value);
  *value = f->binding.value;
  f->binding.value = shown;
  if (rc) {
    FreeValueProp(value);
    NewValueProp(value);
  }
  return rc;
}

// A summary the field uses has a new value: a calculation over it is worked out again at its
// next read.
void redrawField(UIObject* o) {
  FormField* f = FFfield(o);
  if (!f) return;
  if (f->binding.kind == kFBCalculated) f->eventState |= kNeedsRecalc;
  FFinvalidate(f, 1);
}

int summaryValue(FormField* f, void* target, std::uint32_t* flags) {
  SummaryEntry* e = f->binding.summaryEntry;
  int blank = 1;
  if (e && (e->flags & kSummaryShown)) {
    // A report band's summary: the value its run kept for the band's instance.
    if (!e->shown.empty()) std::memcpy(target, e->shown.data(), e->shown.size()), blank = 0;
  } else if (e && e->aggregator) {
    FMgetAggValue(e->aggregator, target, &blank);
  }
  if (blank) *flags |= kVPBlank;
  return 0;
}

// A library document's own name: its file's, without folder and extension.
bool libraryName(UIManager* document, char* name, int size) {
  if (!document || !DescendedFrom(document, kFMTypeLibrary)) return false;
  const char* file = static_cast<FormDocument*>(static_cast<UIObject*>(document))->fileName;
  if (!file || !*file || size <= 0) return false;
  std::string base = file;
  const std::size_t cut = base.find_last_of("\\:/");
  if (cut != std::string::npos) base.erase(0, cut + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  if (base.empty()) return false;
  std::snprintf(name, std::size_t(size), "%s", base.c_str());
  return true;
}

const bool gRegistered = [] {
  dsvtSetFieldReferenceService(&fieldReference);
  dsvtSetLibraryNameService(&libraryName);
  FFsetSummaryTermEval(&termEval);
  FFsetSummaryRedraw(&redrawField);
  FFparts& p = FFfieldParts();
  p.evaluate = [](FormField* f) { return CallFFCalcEval(f, 0); };
  p.setCalculation = [](FormField* f, const char* text) { return FFsetCalculation(f, text); };
  p.summaryValue = &summaryValue;
  p.registerSummary = [](FormField* f) { return FFregisterSummary(f, &f->binding, nullptr); };
  p.unregisterField = [](FormField* f) {
    if (FormMgr* m = FMrecord(fieldDocument(f))) FFunregisterField(f, m->dataModel);
    f->binding.summaryEntry = nullptr;
  };
  p.freeCalc = [](FormField* f, int) { freeCalcArrays(f); };
  return true;
}();

}  // namespace lrcalc
}  // namespace layoutrt

using namespace layoutrt;

int CallFFCalcEval(FormField* f, int index) {
  if (!f) return kCalcBadExpression;
  // A whole evaluation asked for while one is under way refers to itself; a summary's term of
  // the expression may be worked out in the middle of one (when the summary is read).
  const bool within = (f->eventState & lrcalc::kEvaluating) != 0;
  if (within && index == 0) return kCalcSelfReference;
  UIManager* document = fieldDocument(f);
  if (!fieldRunning(f) && !lrcalc::inRunningReport(f)) return kFDMNotRunMode;
  const AggregatorInfo* info = lrcalc::referencesOf(f);
  if (!info) return kCalcBadExpression;
  // The field is being evaluated from before its references are read: a field they use that
  // uses this one in turn reads its stored value instead of evaluating it again.
  f->eventState |= lrcalc::kEvaluating;
  if (index == 0 && lrcalc::isWholeSummary(*info) && !lrcalc::inRunningReport(f)) {
    // The whole expression is the summary's term: the value is the summary's, not the term's
    // on the current record.
    FreeValueProp(&f->binding.value);
    lrcalc::summaryValueAt(f, 0, &f->binding.value);
    f->eventState &= ~lrcalc::kNeedsRecalc;
    if (!within) f->eventState &= ~lrcalc::kEvaluating;
    return 0;
  }
  std::vector<ValueProp> values;
  int selector = 1;
  int rc = lrcalc::collect(f, document, *info, index, values, &selector);
  // The array in a block the compiled code can address.
  auto* block = rc ? nullptr : static_cast<std::uint8_t*>(std::calloc(1, 64));
  const std::uint32_t base = block ? kelexec::kelMapArea(block, 64, true) : 0;
  if (rc || !base) {
    std::free(block);
    for (ValueProp& v : values) FreeValueProp(&v);
    if (!within) f->eventState &= ~lrcalc::kEvaluating;
    return rc ? rc : kFMOutOfMemory;
  }
  auto* array = reinterpret_cast<kelDatum*>(block);
  kelInitArrayOf(array, kelClassAnyType, std::uint32_t(values.size() + 1));
  alignas(8) std::uint8_t cell[64] = {};
  auto* s = reinterpret_cast<kelDatum*>(cell);
  kelInitSmallIntWith(s, std::int16_t(selector));
  kelArrayStoreAt(array, 0, s);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (kelIsBlankZero()) PRblankToZero(&values[i]);
    lrcalc::storeElement(array, std::uint32_t(i + 1), values[i]);
    FreeValueProp(&values[i]);
  }
  rc = dsvtCallCalculation(f, array);
  ValueProp result;
  NewValueProp(&result);
  lrcalc::readResult(array, &result);
  FreeValueProp(&f->binding.value);
  f->binding.value = result;
  if (rc) {
    f->binding.value.flags &= ~kVPBlank;
    f->binding.value.flags |= kVPError;
  }
  kelDestroy(array);
  kelexec::kelUnmapArea(base);
  std::free(block);
  if (index == 0 && !lrcalc::followsShownRecord(f)) f->eventState &= ~lrcalc::kNeedsRecalc;
  if (!within) f->eventState &= ~lrcalc::kEvaluating;
  return rc;
}

int FFcalcUsesSummaries(FormField* f) {
  const AggregatorInfo* info = f && f->binding.kind == kFBCalculated ? lrcalc::referencesOf(f) : nullptr;
  return info && lrcalc::usesSummaries(*info) ? 1 : 0;
}

void FFcalcReportRunStarts(FormField* f) {
  if (!f || f->binding.kind != kFBCalculated || !lrcalc::followsShownRecord(f)) return;
  FreeValueProp(&f->binding.value);
  NewValueProp(&f->binding.value);
  f->binding.value.type = kVTNumber;
  f->binding.value.flags = kVPBlank;
  f->eventState |= lrcalc::kNeedsRecalc;
}

int FFsetCalculation(FormField* f, const char* source) {
  UIManager* document = fieldDocument(f);
  if (!f || !document) return 0;
  const char* current = nullptr;
  std::string previous;
  const bool hadSource = dsvtGetSource(f, lrcalc::kCalcMethod, &current) == 0 && current;
  if (hadSource) previous = current;
  if (source && source[0])
    dsvtNewSource(f, lrcalc::kCalcMethod, "calcField", source);
  else
    dsvtRemoveSource(f, lrcalc::kCalcMethod);
  DsvtDocumentInfo* info = DsvtDocumentOf(document);
  if (info) info->state |= kDocNeedsCompile | lrcalc::kDocNeedsCompileBits;
  int errors = 0;
  kelexec::kelDLLComp* writer = nullptr;
  const int rc = dsvtCompile(document, 0, &errors, 1, &writer);
  if (info) info->state |= kDocNeedsCompile;
  if (rc) return 0;
  const DSTerrors* list = f->sources ? f->sources->errors(lrcalc::kCalcMethod) : nullptr;
  if (!errors || !list || !list->first()) return 1;
  // The compiler's first message, then the old expression back.
  FMopenErrors(document);
  const DSTerrors::Entry* first = list->first();
  if (first && first->text[0])
    LogErrorStackString(AppGetInfo(), kCalcCompileError, 1, first->text);
  else
    LogErrorStack(AppGetInfo(), kCalcOtherMethodError, 1);
  FMcloseErrors(document);
  if (hadSource)
    dsvtReplaceSource(f, lrcalc::kCalcMethod, previous.c_str());
  else
    dsvtRemoveSource(f, lrcalc::kCalcMethod);
  return 0;
}

int FFregisterSummary(FormField* f, FieldBinding* b, TableLink* context) {
  if (!b || !b->tableLink) return 0;
  SummaryEntry* e = nullptr;
  const int rc = FFregisterSummaryFor(f, b, b->tableLink, b->fieldNumber, b->summaryOp & kFBSummaryMask,
                                      b->summaryModifiers, context, 1, 0, &e);
  b->summaryEntry = e;
  if (e && e->aggregator) b->valueType = std::uint16_t(FMgetAggType(e->aggregator));
  if (rc == kSummaryModifierRefused)
    if (UIManager* d = fieldDocument(f)) FMlogError(d, rc, 1);
  return rc;
}

int FFregisterCalcSummaries(FormField* f) {
  const AggregatorInfo* info = lrcalc::referencesOf(f);
  if (!info || !lrcalc::usesSummaries(*info)) return 0;
  lrcalc::freeCalcArrays(f);
  UIManager* document = fieldDocument(f);
  const std::size_t n = info->entries.size();
  FieldBinding* sb = new (std::nothrow) FieldBinding[n]();
  auto* copy = new (std::nothrow) AggregatorInfo(*info);
  if (!sb || !copy) {
    delete[] sb;
    delete copy;
    return kFMOutOfMemory;
  }
  f->binding.summaryBindings = sb;
  f->binding.paramCount = std::int32_t(n);
  f->binding.paramCopy = copy;
  f->editorFlags |= kFERefersToSummaries;
  int rc = 0;
  for (std::size_t i = 0; i < n && !rc; ++i) {
    const auto& e = info->entries[i];
    if (e.kind == 0 && (e.code & 0x1F)) {
      sb[i].kind = kFBTable;
      sb[i].tableLink = FMtableFromID(document, std::uint32_t(e.link));
      sb[i].fieldNumber = std::uint16_t(e.field);
      sb[i].summaryOp = e.code & 0x1F;
      sb[i].summaryModifiers = e.code & 0xC0;
      rc = FFregisterSummary(f, &sb[i], nullptr);
    } else if (e.kind == 2 && e.code) {
      // A summary over an expression: positions past the ten operators carry a modifier.
      if (e.code > 10) {
        rc = kSummaryModifierRefused;
        if (document) FMlogError(document, rc, 1);
        break;
      }
      if (i + 1 >= n || info->entries[i + 1].kind != 0) continue;
      const auto& member = info->entries[i + 1];
      SummaryEntry* entry = nullptr;
      TableLink* link = FMtableFromID(document, std::uint32_t(member.link));
      rc = FFregisterSummaryFor(f, &sb[i], link, std::uint16_t(member.field), e.code, 0, nullptr, 0,
                                std::int32_t(i + 1), &entry);
      sb[i].kind = kFBTable;
      sb[i].tableLink = link;
      sb[i].summaryOp = e.code;
      sb[i].summaryEntry = entry;
      if (i == 0) f->binding.summaryEntry = entry;
    }
  }
  return rc;
}

void FFregisterFormSummaries(UIManager* document) {
  if (document) UIOenumerate(document, lrcalc::registerField, nullptr, 0, 1);
}

int FFcalcHasTableReference(FormField* f) {
  const AggregatorInfo* info = f ? lrcalc::referencesOf(f) : nullptr;
  if (!info) return 0;
  for (std::size_t i = 0; i < info->entries.size(); ++i) {
    const auto& e = info->entries[i];
    if (e.kind == 0) return 1;
    if (e.kind == 2 && e.code) i += e.count;
  }
  return 0;
}

int FFcalcReferencesTable(FormField* f, TableLink* link) {
  const AggregatorInfo* info = f ? lrcalc::referencesOf(f) : nullptr;
  UIManager* document = f ? fieldDocument(f) : nullptr;
  if (!info || !link) return 0;
  for (const auto& e : info->entries) {
    if (e.kind != 0) continue;
    TableLink* l = FMtableFromID(document, std::uint32_t(e.link));
    if (l == link || (l && FMdependsOnTable(l, link))) return 2;
  }
  return 0;
}

int FFcalcFirstTableReference(FormField* f, TableLink** link, std::uint16_t* fieldNumber, std::int32_t* recordIndex) {
  const AggregatorInfo* info = f ? lrcalc::referencesOf(f) : nullptr;
  if (!info) return 0;
  for (const auto& e : info->entries) {
    if (e.kind != 0) continue;
    if (link) *link = FMtableFromID(fieldDocument(f), std::uint32_t(e.link));
    if (fieldNumber) *fieldNumber = std::uint16_t(e.field);
    if (recordIndex) *recordIndex = f->binding.recordIndex;
    return 1;
  }
  return 0;
}

int FFcalcNewFieldNumber(FormField* f, std::int32_t paramIndex, std::uint16_t newNumber) {
  auto* info = const_cast<AggregatorInfo*>(f ? lrcalc::referencesOf(f) : nullptr);
  if (!info) return 0;
  if (paramIndex <= 0 || std::size_t(paramIndex) > info->entries.size()) {
    OutputDebugStringA("FFcalcNewFieldNumber: bad index\r\n");
    return kFMInternal;
  }
  AggregatorInfo::Entry& e = info->entries[std::size_t(paramIndex) - 1];
  if (e.kind != 0) return kFMInternal;
  e.field = newNumber;
  return 0;
}

int FFcalcDependency(FormField* f, TableLink* link, TableLink** deepest) {
  const AggregatorInfo* info = f ? lrcalc::referencesOf(f) : nullptr;
  if (deepest) *deepest = nullptr;
  if (!info || !link) return 0;
  int strongest = 0;
  for (const auto& e : info->entries) {
    if (e.kind != 0) continue;
    TableLink* l = FMtableFromID(fieldDocument(f), std::uint32_t(e.link));
    const int dependency = l ? FMdependsOnTable(l, link) : 0;
    if (dependency > strongest) {
      strongest = dependency;
      if (deepest) *deepest = l;
    }
  }
  return strongest;
}

int FFcalcUsesField(FormField* f, TableLink* link, std::uint16_t fieldNumber, std::int32_t recordIndex) {
  const AggregatorInfo* info = f ? lrcalc::referencesOf(f) : nullptr;
  if (!info || !link) return 0;
  for (const auto& e : info->entries) {
    if (e.kind != 0) continue;
    TableLink* l = FMtableFromID(fieldDocument(f), std::uint32_t(e.link));
    if (!l) continue;
    if (l == link && e.field == fieldNumber && f->binding.recordIndex == recordIndex) return 1;
    if (l != link && FMdependsOnTable(l, link) && FMisLinkField(link, l, fieldNumber)) return 1;
  }
  return 0;
}

namespace layoutrt {
namespace lrcalc {
// Each table-field reference with the operator it is summarised by (its own, or its group's).
template <typename Visit>
int eachTableReference(FormField* f, Visit visit) {
  const AggregatorInfo* info = f ? referencesOf(f) : nullptr;
  if (!info) return 0;
  const auto& es = info->entries;
  std::size_t groupEnd = 0;
  std::uint32_t groupOp = 0;
  for (std::size_t i = 0; i < es.size(); ++i) {
    const auto& e = es[i];
    if (e.kind == 2) {
      groupOp = e.code;
      groupEnd = i + 1 + e.count;
      continue;
    }
    if (i >= groupEnd) groupOp = 0;
    if (e.kind != 0) continue;
    const std::uint32_t op = (e.code & 0x1F) ? e.code & 0x1F : groupOp;
    if (const int r = visit(e, op)) return r;
  }
  return 0;
}
TableLink* aliasTop(TableLink* l) {
  while (l && (l->linkOptions & TLO_ONE_TO_ONE) && l->master) l = l->master;
  return l;
}
}  // namespace lrcalc
}  // namespace layoutrt

int FFcalcForEachTableReference(FormField* f, FFcalcTableVisit visit, void* data) {
  if (!visit) return 0;
  UIManager* document = f ? fieldDocument(f) : nullptr;
  return lrcalc::eachTableReference(f, [&](const AggregatorInfo::Entry& e, std::uint32_t op) {
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = FMtableFromID(document, std::uint32_t(e.link));
    b.fieldNumber = std::uint16_t(e.field);
    b.recordIndex = f->binding.recordIndex;
    b.summaryOp = op;
    return visit(&b, data);
  });
}

int FFcalcReportReferences(FormField* f, FFcalcReferenceReport report, void* data) {
  if (!report) return 0;
  UIManager* document = f ? fieldDocument(f) : nullptr;
  return lrcalc::eachTableReference(f, [&](const AggregatorInfo::Entry& e, std::uint32_t) {
    report(f, FMtableFromID(document, std::uint32_t(e.link)), std::uint16_t(e.field), f->binding.recordIndex, data);
    return 0;
  });
}

int FFcalcCollectTables(FormField* f, std::vector<TableLink*>* tables) {
  if (!tables) return 0;
  UIManager* document = f ? fieldDocument(f) : nullptr;
  lrcalc::eachTableReference(f, [&](const AggregatorInfo::Entry& e, std::uint32_t) {
    TableLink* l = FMtableFromID(document, std::uint32_t(e.link));
    if (l && std::find(tables->begin(), tables->end(), l) == tables->end()) tables->push_back(l);
    return 0;
  });
  return 0;
}

UIObject* FFcalcObjectFromId(UIManager* document, FormField*, std::uint32_t id) {
  // Objects inside Record containers are their own copies until record containers are built.
  return document && document->ids ? UIDlistByIndex(document->ids, id) : nullptr;
}

int FFcalcForEachObjectReference(FormField* f, FFcalcObjectVisit visit, void* data) {
  const AggregatorInfo* info = f ? lrcalc::referencesOf(f) : nullptr;
  if (!info || !visit || (f->editorFlags & kFEWalkingRefs)) return 0;
  f->editorFlags |= kFEWalkingRefs;
  UIManager* document = fieldDocument(f);
  int r = 0;
  for (const auto& e : info->entries) {
    if (e.kind != 1) continue;
    if (UIObject* o = FFcalcObjectFromId(document, f, std::uint32_t(e.link)))
      if ((r = visit(o, data)) != 0) break;
  }
  f->editorFlags &= ~kFEWalkingRefs;
  return r;
}

int FFcalcUsesObject(FormField* f, UIObject* object) {
  if (!object) return 0;
  return FFcalcForEachObjectReference(
      f, [](UIObject* o, void* wanted) { return o == static_cast<UIObject*>(wanted) ? 1 : 0; }, object);
}

int FFcalcNextSourceReference(UIManager* document, FFcalcSourceQuery* q) {
  if (!q || !q->field) return 0;
  std::uint32_t at = 0;
  const int r = lrcalc::eachTableReference(q->field, [&](const AggregatorInfo::Entry& e, std::uint32_t op) {
    if (at++ < q->position) return 0;
    q->position = at;
    q->link = FMtableFromID(document, std::uint32_t(e.link));
    q->fieldNumber = std::uint16_t(e.field);
    q->recordIndex = q->field->binding.recordIndex;
    return op ? 520 : 136;
  });
  if (!r) q->link = nullptr, q->fieldNumber = 0;
  return r;
}

int FFcalcRemapLinks(FormField* f, TableLink* fromTree) {
  auto* info = const_cast<AggregatorInfo*>(f ? lrcalc::referencesOf(f) : nullptr);
  UIManager* document = f ? fieldDocument(f) : nullptr;
  FormMgr* m = FMrecord(document);
  if (!info || !m) return 0;
  if (m->documentFlags & kFMDocReport) m->state |= kFMStNeedsCompile;
  int rc = 0;
  for (auto& e : info->entries) {
    if (e.kind != 0) continue;
    TableLink* old = TLtableFromID(fromTree, std::uint32_t(e.link));
    TableLink* now = old && m->dataModel ? FMtableInDataModel(m->dataModel, old) : nullptr;
    if (!now) {
      e.link = 0;
      rc = kFMInternal;
      continue;
    }
    if (std::strcmp(now->tableName ? now->tableName : "", old->tableName ? old->tableName : "") != 0)
      m->state |= kFMStModified;
    e.link = std::int32_t(now->linkId);
  }
  return rc;
}

int FFcalcRebind(FormField* f, int resolve, int final) {
  if (!f || !lrcalc::referencesOf(f)) return 0;
  UIManager* document = fieldDocument(f);
  const FormMgr* m = FMrecord(document);
  TableLink* root = m ? m->dataModel : nullptr;
  UIObject* governing = nullptr;
  TableLink* source = nullptr;
  const std::uint32_t answer = FOBrecordSource(f, resolve, &governing, &source);
  source = lrcalc::aliasTop(source);
  std::uint32_t mode = resolve ? 0x2 : 0x4;
  if (!source || !root || FMdependsOnTable(source, root) == 0) mode |= 0x1;
  if (final) mode |= 0x10;
  bool refused = false;
  const int r = lrcalc::eachTableReference(f, [&](const AggregatorInfo::Entry& e, std::uint32_t op) {
    TableLink* link = lrcalc::aliasTop(FMtableFromID(document, std::uint32_t(e.link)));
    if (FOBrebindTo(f, governing, link, source, op ? 520 : 136, answer, mode)) return 0;
    refused = true;
    return resolve ? 32 : 0;
  });
  if (r) return r;
  if (!refused) return 0;
  if (document) FMcloneToUndoStack(document, f);
  FOnotice n{source, 0, 0, f, 12};
  FOnotify(f, &n);
  return 32;
}

void FFmarkCalcSummariesDirty(FormField* f) {
  const FieldBinding* sb = f ? f->binding.summaryBindings : nullptr;
  if (!sb) return;
  for (std::int32_t i = 0; i < f->binding.paramCount; ++i)
    if (SummaryEntry* e = sb[i].summaryEntry) e->flags |= kSummaryDirty;
}

namespace layoutrt {
namespace lrcalc {
struct Notice {
  TableLink* link;
  int code;
  std::uint16_t field;
};
std::uint16_t hearNotice(UIObject* o, void* data) {
  FormField* f = FFfield(o);
  if (!f || f->binding.kind != kFBCalculated) return 0;
  const auto* n = static_cast<const Notice*>(data);
  const AggregatorInfo* info = referencesOf(f);
  if (!info) return 0;
  bool touched = false;
  UIManager* document = fieldDocument(f);
  for (const auto& e : info->entries) {
    if (e.kind != 0) continue;
    TableLink* l = FMtableFromID(document, std::uint32_t(e.link));
    if (!l) continue;
    const bool field = n->code == 21 || n->code == 39 || n->code == 42;
    if (field ? (l == n->link && (n->field == 0 || n->field == e.field)) || FMdependsOnTable(l, n->link)
              : l == n->link || FMdependsOnTable(l, n->link))
      touched = true;
  }
  if (touched) {
    // The summaries inside the expression are recalculated in a full pass.
    if (f->binding.summaryBindings) {
      FFmarkCalcSummariesDirty(f);
      FMrunCalls().deferPaint(document);
    }
    f->eventState |= kNeedsRecalc;
    FFinvalidate(f, 1);
  }
  return 0;
}
}  // namespace lrcalc
}  // namespace layoutrt

void FFcalcHearNotice(UIManager* document, TableLink* link, int code, std::uint16_t fieldNumber) {
  switch (code) {
    case 21:
    case 39:
    case 42:
    case 24:
    case 36:
    case 25:
    case 26:
    case 27:
    case 28:
    case 31:
    case 37:
    case 40:
    case 41: break;
    default: return;
  }
  auto& docs = lrcalc::calcDocuments();
  if (std::find(docs.begin(), docs.end(), document) == docs.end()) return;
  lrcalc::Notice n{link, code, fieldNumber};
  if (document && link) UIOenumerate(document, lrcalc::hearNotice, &n, 0, 1);
}
