// What a band placed on a composed page shows while it is drawn or published: the record it
// was composed with in the design's master, and its summary fields' values for its instance.
#pragma once
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "coresvc/tablelink.h"
#include "internal.h"
#include "layoutrt/data.h"
#include "layoutrt/reportcompose.h"
#include "layoutrt/summary.h"
#include "objsvc/reportdata.h"
#include "zqe/zqe.h"

namespace layoutrt {
// While a band is drawn, the design's master shows the record the band was composed with; the
// master's own record comes back afterwards. A run that reads its own copy or answer of the
// master gives its fields to the design master field by field.
class RMshownRecord {
 public:
  RMshownRecord(objsvc::ReportRun* run, const std::vector<std::uint8_t>& values) {
    TableLink* runLink = run && run->master() ? run->master()->link() : nullptr;
    design_ = run ? run->designMaster() : nullptr;
    if (!runLink || !design_ || !design_->recordBuffer || values.empty()) return;
    // A read again of the design's table that a change of it left owed is made first: made by
    // the first field the band reads, it would put the table's own record in place of the
    // band's (its header shows the first record's group).
    if (design_->openState & TLS_RECORDS_PENDING) FMvalidBuffer(design_, 0);
    const std::size_t size = design_->cursorProps.recBufSize;
    saved_.assign(design_->recordBuffer, design_->recordBuffer + size);
    // The buffer holds a record meanwhile, whatever the run's cursor stands on.
    savedState_ = design_->recordState;
    design_->recordState = (design_->recordState | TLR_CURRENT) & ~DWORD(TLR_BOF | TLR_EOF);
    if (runLink == design_) {
      std::memcpy(design_->recordBuffer, values.data(), std::min(size, values.size()));
      shown_.assign(design_->recordBuffer, design_->recordBuffer + size);
      return;
    }
    const std::size_t runSize = runLink->cursorProps.recBufSize;
    if (!runLink->cursor || !design_->cursor || values.size() < runSize) return;
    std::vector<BYTE> field(values.size() + 8);
    ZqeInitRecord(design_->cursor, design_->recordBuffer);
    const WORD designFields = design_->cursorProps.fields, runFields = runLink->cursorProps.fields;
    const WORD fields = std::min(designFields, runFields);
    for (WORD i = 1; i <= fields; ++i) {
      WORD blank = 0;
      const WORD from = run->runField(design_, i);
      if (ZqeGetField(runLink->cursor, from, values.data(), field.data(), &blank) != ZQE_OK) continue;
      ZqePutField(design_->cursor, i, design_->recordBuffer, blank ? nullptr : field.data());
    }
    shown_.assign(design_->recordBuffer, design_->recordBuffer + size);
  }
  ~RMshownRecord() {
    if (saved_.empty()) return;
    // An object of the band that moved the master on (a grid over the report's own table) left
    // the record it moved to: the master's cursor stands there.
    if (!shown_.empty() && std::memcmp(design_->recordBuffer, shown_.data(), shown_.size()) != 0) return;
    std::memcpy(design_->recordBuffer, saved_.data(), saved_.size());
    design_->recordState = savedState_;
  }
  RMshownRecord(const RMshownRecord&) = delete;
  RMshownRecord& operator=(const RMshownRecord&) = delete;

 private:
  TableLink* design_ = nullptr;
  std::vector<BYTE> saved_, shown_;
  DWORD savedState_ = 0;
};

// While a band is drawn, its summary fields show the values the run kept for the instances the
// band was composed in; their own entries come back afterwards.
class RMshownSummaries {
 public:
  explicit RMshownSummaries(const std::vector<RMshownSummary>& summaries) : entries_(summaries.size()) {
    saved_.reserve(summaries.size());
    for (std::size_t i = 0; i < summaries.size(); ++i) {
      FormField* f = summaries[i].field;
      if (summaries[i].isCalculated) {
        // A calculated field shows the run's value, not one it would work out itself.
        Calculated c{f, f->binding.value, f->eventState};
        NewValueProp(&f->binding.value);
        if (summaries[i].calculated) PRcloneValueProp(&f->binding.value, const_cast<ValueProp*>(summaries[i].calculated.get()));
        else f->binding.value.type = kVTNumber, f->binding.value.flags |= kVPBlank;
        f->eventState &= ~kNeedsEvaluation;
        calculated_.push_back(c);
        continue;
      }
      entries_[i].flags = kSummaryShown;
      entries_[i].shown = summaries[i].value;
      saved_.push_back({f, f->binding.summaryEntry});
      f->binding.summaryEntry = &entries_[i];
    }
  }
  ~RMshownSummaries() {
    for (auto& [field, entry] : saved_) field->binding.summaryEntry = entry;
    for (Calculated& c : calculated_) {
      FreeValueProp(&c.field->binding.value);
      c.field->binding.value = c.value;
      c.field->eventState = c.eventState;
    }
  }
  RMshownSummaries(const RMshownSummaries&) = delete;
  RMshownSummaries& operator=(const RMshownSummaries&) = delete;

 private:
  // The field's calculation waits to be evaluated before its next read.
  static constexpr std::uint32_t kNeedsEvaluation = 0x40;
  struct Calculated {
    FormField* field;
    ValueProp value;
    std::uint32_t eventState;
  };
  std::vector<SummaryEntry> entries_;
  std::vector<std::pair<FormField*, SummaryEntry*>> saved_;
  std::vector<Calculated> calculated_;
};

}  // namespace layoutrt
