// The report data engine: the unique filter tables and the value spool that the aggregators and
// a report run share, the group breaks, the run's data over its master, and the summary query.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coresvc/dbsvc.h"
#include "coresvc/tablelink.h"
#include "objsvc/aggregate.h"
#include "objsvc/props.h"
#include "objsvc/reportvalue.h"
#include "zqe/zqe.h"

namespace objsvc {

// A unique filter: a temporary engine table of one key field "u" with a unique primary index,
// in the session's private folder. A value is new exactly when inserting it is not refused
// with a key violation, so the engine's own key equality decides what counts as distinct.
class OBJTESTAPI UniqueTable {
 public:
  ~UniqueTable();
  // Makes the table of a key field of the engine type (its length for texts) in the session's
  // private database: 0, 33025 without memory, 34078 for a type the engine refuses (its 10000),
  // or the engine's error.
  static int make(VNMSession* session, WORD fieldType, WORD length, UniqueTable** out);
  // Puts the value (in the record's form; null for blank) and inserts it: 1 new, 0 seen
  // before, or the engine's error code (above 1) for any other refusal.
  int test(const void* value);
  // Deletes every value taken: 0 or the engine's error (its end of table is not one).
  int empty();
  WORD fieldType() const { return fieldType_; }
  // The key's length: a text's, else 0.
  WORD keyLength() const { return length_; }

 private:
  UniqueTable() = default;
  WORD length_ = 0;
  VNMSession* session_ = nullptr;
  hZqeDb db_ = 0;
  hZqeCur cursor_ = 0;
  WORD fieldType_ = 0;
  bool taken_ = false;  // values were inserted since the table was last emptied
  std::vector<BYTE> record_;
};

// Context kinds of spool records: what instance of a summary a value belongs to.
enum SpoolContextKind : std::uint32_t { kCtxRecord = 0, kCtxGroup = 1, kCtxPage = 2, kCtxWhole = 3, kCtxDetail = 4 };
// States of a spool record.
enum SpoolState : std::uint32_t { kSpoolValue = 0, kSpoolOffset = 1, kSpoolReserved = 2, kSpoolBlank = 3 };
// A summary's side of the spool: its key, the context of the instance it works on, its value
// type and its reservation.
struct SpoolSlot {
  std::uint32_t key = 0;
  std::uint32_t contextKind = kCtxWhole;
  std::vector<std::uint8_t> context;  // the live context (4-byte counters or numbers)
  int valueType = 0;                  // report value type
  std::uint32_t flags = 0;            // kSpoolReservedFlag, kSpoolHoldingFlag, kSpoolHeaderFlag
  std::uint32_t offset = 0;           // the reserved record's offset
};
// A reservation of the level's own (1); one is held (2); a reservation for a header, whose value
// always goes through an offset (4, set by the caller before reserving).
constexpr std::uint32_t kSpoolReservedFlag = 1, kSpoolHoldingFlag = 2, kSpoolHeaderFlag = 4;

// The run's value spool: a temporary file, private to the run, behind a memory buffer used
// instead of it while memory can be had. Records of 20-byte headers {key, context kind, context
// length, state, value length}, the context, the value; only appended or rewritten in place.
class OBJTESTAPI ValueSpool {
 public:
  ValueSpool() = default;
  ~ValueSpool() { close(); }
  ValueSpool(const ValueSpool&) = delete;
  ValueSpool& operator=(const ValueSpool&) = delete;
  // 0, 33025 without a name, 33026 when the file cannot be made. With fileMode every access goes
  // to the file (as when the first buffer cannot be had).
  int open(bool fileMode = false);
  // Closes and deletes the file.
  void close();
  bool isOpen() const { return file_ != nullptr; }
  bool fileMode() const { return fileMode_; }
  const std::string& fileName() const { return name_; }

  int write(const void* bytes, int n);
  int writeFiller(std::uint8_t byte, int n);
  int writeValueProp(const ValueProp* v, std::uint32_t* size);
  int read(void* bytes, int n);
  int readValueProp(ValueProp* v);
  std::uint32_t writePosition() const { return write_; }
  std::uint32_t readPosition() const { return read_; }
  int setWritePosition(std::int64_t offset) { return seekWrite(offset, 0); }
  int setReadPosition(std::int64_t offset) { return seekRead(offset, 0); }
  // origin 0 absolute, 1 relative, 2 the end (the file's, or the end mark in memory).
  int seekWrite(std::int64_t offset, int origin);
  int seekRead(std::int64_t offset, int origin);

  // What a lookup found.
  struct Found {
    bool blank = true;
    std::vector<std::uint8_t> value;  // the value's bytes (texts with their zero)
    ValueProp prop{};                 // value-property types: the value, owning its text
    bool hasProp = false;
  };
  // Looks for the slot's key and live context from the offset where its instance begins:
  // 1 found (into *found when given), 0 not found (also when a reservation of it is met).
  int lookup(std::uint32_t start, const SpoolSlot& slot, Found* found);
  // Reserves the slot's record unless it holds one or a value is already there: 0 or an error.
  // The slot's context is the one captured for it, written again when it is finished.
  int reserve(SpoolSlot& slot, std::uint32_t start, int payloadSize);
  // Writes the finished value (null or blank: a blank value) for the slot's context: 0 or an
  // error. The slot's flags are cleared.
  int finish(SpoolSlot& slot, std::uint32_t start, RPValue* value);

 private:
  int grow(std::uint32_t need);
  int writeHeader(std::uint32_t key, std::uint32_t kind, std::uint32_t contextLength, std::uint32_t state,
                  std::uint32_t valueLength);
  int valueBytes(RPValue* value, std::vector<std::uint8_t>& out);

  HANDLE file_ = nullptr;
  std::string name_;
  std::vector<std::uint8_t> buffer_;
  bool fileMode_ = false;
  std::uint32_t end_ = 0, write_ = 0, read_ = 0;
};

// A group band's break test over the master's records: whether the next record starts a new
// group, by a field's value, a range of it, its first characters, or a count of records.
class OBJTESTAPI GroupBreak {
 public:
  // Group kinds of a band.
  enum Kind { kValue = 0, kNumberRange = 1, kDateRange = 2, kIntegerRange = 3, kTextPrefix = 4, kRecordCount = 5, kLongRange = 6 };
  virtual ~GroupBreak();
  // The group object of a kind for the link's field: 0 or 33025. The range parameter is the
  // interval, the date range's unit (0 day .. 4 year), the prefix length or the record count.
  static int make(TableLink* link, WORD field, int kind, double range, bool descending, GroupBreak** out);

  // Whether the next record buffer starts a new group after the current one.
  virtual bool breaks(const BYTE* current, const BYTE* next) = 0;
  // 1 when the group goes by a field's values (all kinds but the record count).
  virtual int groupsByField() const { return 1; }
  virtual void resetRange() {}
  virtual void saveRange() {}
  virtual void restoreRange() {}
  virtual void rememberState(int position) {}
  virtual void restoreState(int position) {}
  virtual void recordAdvanced() {}
  virtual void recordSteppedBack() {}
  virtual void restartCount() {}
  // The state a page starts with, stored at its start and restored when the page is composed
  // again: 0 (kinds without state answer 0 and keep nothing).
  virtual int storePageState() { return 0; }
  virtual int restorePageState(int page) { return 0; }

  TableLink* link() const { return link_; }
  WORD field() const { return field_; }
  bool descending() const { return descending_; }
  void bind(TableLink* link, WORD field) { link_ = link, field_ = field, desc_ = nullptr; }

  // The level of the first group (1-based, outermost first) that breaks between the records,
  // 0 when none does; every group is asked, and every group inside the breaking one is reset.
  static int breakLevel(const std::vector<GroupBreak*>& groups, const BYTE* current, const BYTE* next);

 protected:
  GroupBreak(TableLink* link, WORD field, bool descending) : link_(link), field_(field), descending_(descending) {}
  // A field of a record buffer: false for a blank (or unreadable) value; its bytes in *buffer.
  bool read(const BYTE* record, std::vector<std::uint8_t>& buffer) const;
  // The field's descriptor, looked up once (the link's fields stay as they are while the run
  // reads it).
  const ZqeFieldDesc* fieldDesc() const {
    if (!desc_) desc_ = FMfldDesc(link_, field_);
    return desc_;
  }
  TableLink* link_;
  WORD field_;
  bool descending_;

 private:
  mutable const ZqeFieldDesc* desc_ = nullptr;
};

// The type of a calculated term's value that came out without one (type 0: no record to
// evaluate it on), guessed from the table fields of the summaries of the design object's
// calculation: any text field an empty text, else any floating or BCD field Number 0, else any
// date or integer field LongInt 0; each made blank. 1 when a type was set, else 0 and the value
// unchanged.
OBJTESTAPI int RPGuessTermType(ValueProp* value, UIObject* object);

// The result value of an aggregator, prepared from its running values (reading it does not
// disturb them); clear it once it has been written.
OBJTESTAPI RPValue* AggregateResult(RPAggregator* aggregator);
// The key length of an aggregator's unique filter (-1: it has none).
OBJTESTAPI int RPuniqueKeyLength(RPAggregator* aggregator);

class ReportRun;
class SummaryQuery;

// A summary over a term of a calculated field's expression (a Sum of [A] * [B]) in a report run:
// the term's type is known only once it has been evaluated, so the aggregator is made at the
// first record it is given. A term that gives no aggregator leaves the summary blank for the
// rest of the run; it is not tried again.
class OBJTESTAPI RPLazyAggregator {
 public:
  // The term of the design object's calculation (its group's entry number + 1) over the records
  // of a design link, read by the run; the descriptor is the caller's and outlives the node.
  RPLazyAggregator(ReportRun* run, UIObject* object, int term, TableLink* design, RPSummaryDescriptor* descriptor)
      : run_(run), object_(object), term_(term), design_(design), descriptor_(descriptor) {}
  ~RPLazyAggregator();
  RPLazyAggregator(const RPLazyAggregator&) = delete;
  RPLazyAggregator& operator=(const RPLazyAggregator&) = delete;
  // Adds the current record (making the aggregator at the first).
  void accumulate();
  void clear();
  // Null until made, and for good when making it failed.
  RPAggregator* aggregator() const { return made_; }
  bool failed() const { return failed_; }

 private:
  int make();
  ReportRun* run_;
  UIObject* object_;
  int term_;
  TableLink* design_;
  RPSummaryDescriptor* descriptor_;
  RPAggregator* made_ = nullptr;
  bool failed_ = false;
};

// Record ordinal -> the spool's write position when that record became current, so that lookups
// start near the current record. Entry i stands for record i x step + 1; when the entries fill
// up with values far apart (or reach 1024), every second one goes and the step doubles.
class OBJTESTAPI PageIndex {
 public:
  // Records the ordinal when it is the next to be recorded: 0 or 33025.
  int add(std::uint32_t ordinal, std::uint32_t spoolOffset);
  // The spool offset recorded for the nearest ordinal at or below the one asked for (0: none).
  std::uint32_t seek(std::uint32_t ordinal) const;
  std::uint32_t step() const { return step_; }

 private:
  std::vector<std::uint32_t> entries_;  // its size is the capacity
  std::uint32_t count_ = 0, step_ = 1;
};

// One table that a run reads: its current record (in the link's record buffer, where field
// objects and summaries read it), the next record read ahead, and the record counter.
class OBJTESTAPI RecordSource {
 public:
  RecordSource(ReportRun* run, TableLink* link, int level);
  ~RecordSource();
  // Moves: 0, 8706 at an end, or the engine's code. A failed read empties the slot.
  int first();
  int next();
  int previous();
  // Reads the next record into the next-record slot (once until the source moves).
  int readAhead();
  bool empty() const { return !holds_; }
  const BYTE* current() const { return link_->recordBuffer; }
  const BYTE* nextRecord() const { return nextHolds_ ? next_.data() : nullptr; }
  std::uint32_t counter() const { return counter_; }
  int level() const { return level_; }
  TableLink* link() const { return link_; }
  // The source of the link's master (null for the run's master and unlinked tables) and the
  // sources of its details, which every move of this source puts on their first records.
  RecordSource* masterSource() const { return masterSource_; }
  const std::vector<RecordSource*>& details() const { return details_; }

 private:
  friend class ReportRun;
  int fill(int rc);
  void firstDetails();
  // A linked detail's range set for its master's current record, its cursor not moved on: 0, or
  // the range's code.
  int range();
  RecordSource* masterSource_ = nullptr;
  std::vector<RecordSource*> details_;
  ReportRun* run_;
  TableLink* link_;
  int level_;
  std::uint32_t counter_ = 0;
  bool holds_ = false, nextHolds_ = false;
  int putBack();
  bool ahead_ = false;  // the cursor stands on the record read ahead (or past the end)
  int aheadCode_ = 0;
  std::vector<BYTE> next_, bookmark_, nextBookmark_;
  std::uint32_t lastSummed_ = 0;  // the counter of the last record added to the summaries
  bool finished_ = false;         // a detail's summaries were finished for its master's record
  // A detail's: the master's counter up to which its records were added to the summaries of
  // outer levels (a group, the page, the report), so that a walk over them again adds nothing.
  std::uint32_t outerSummed_ = 0;
  // A detail's: the master's counter of the record whose detail records, from the one after the
  // last added on, a frame goes on showing on the pages after this one.
  std::uint32_t shownOn_ = 0;
  PageIndex pageIndex_;
};

// The data side of one run of a report over a master table: its record source, the group
// breaks of its group bands, its summaries at their band levels and the value spool where each
// finished summary is kept with the instance of its level.
//
// Levels: 0 the record band, 1 .. N the group bands (outermost first), N + 1 the page band, N + 2
// the report band and the master's source.
class OBJTESTAPI ReportRun {
 public:
  struct Group {
    WORD field;
    int kind;
    double range;
    bool descending;
  };
  // A field of the record band's sort.
  struct Sort {
    WORD field;
    bool descending;
  };
  // The report's restart options: restart when data change, lock the tables, lock and copy them
  // and run from the copies, ignore data changes (the default when none of them is set).
  enum : DWORD { kRestartOnChange = 0x40, kLockTables = 0x10, kCopyTables = 0x80, kIgnoreChanges = 0x20 };
  // What a report's run reads: its data model, groups and record sort, restart option and the
  // report's session, and the question whether the user cancelled while an answer is made.
  struct Setup {
    TableLink* master = nullptr;  // the design master with its data model; null: no table
    std::vector<Group> groups;    // design field numbers of the master
    std::vector<Sort> sort;
    DWORD restart = 0;
    VNMSession* session = nullptr;
    int (*cancelled)(void* data) = nullptr;  // nonzero: the run was cancelled
    void* cancelData = nullptr;
    // With kRestartOnChange: told, with the cancel question's data, when records of a table the
    // run reads were written by another cursor or, as the engine's refresh finds, another user.
    void (*changed)(void* data) = nullptr;
  };
  // A design link and the link the run reads for it.
  struct TableMapEntry {
    TableLink* run = nullptr;
    TableLink* design = nullptr;
  };
  ~ReportRun();
  // A run over the master (null: a report without a table) with its groups: 0, 33025, or the
  // spool's code. The master stands on its first record.
  static int start(TableLink* master, const std::vector<Group>& groups, ReportRun** out);
  // A run over a report's data model. Without groups, sort or copies it reads the design master;
  // otherwise from temporary tables in the private folder, deleted when the run ends: a copy of
  // the master ("__C" + hex) with kCopyTables, the answer ("__R" + hex + ".DB", ".DBF" for a
  // dBASE master) of the master's query, or of a query over the master ordered by the group and
  // sort fields. 0, 34077 for a query or SQL table among the top-level tables after the master,
  // 34050 when the user cancelled while the answer was made, 33025, or the engine's code.
  static int begin(const Setup& setup, ReportRun** out);
  // The design master and the link the run reads as its master.
  TableLink* designMaster() const { return designMaster_; }
  TableLink* runMaster() const { return runMaster_; }
  // The link the run reads for a design link (itself without a table map, or when it is a run
  // link already), and the design link of a run link (itself when it is not in the map).
  TableLink* runLink(TableLink* design) const;
  TableLink* designLink(TableLink* run) const;
  // The run's field number of a design link's field: the answer field of the master's query,
  // else the number unchanged.
  WORD runField(TableLink* design, WORD field) const;
  bool hasTableMap() const { return tableMap_ != nullptr; }
  // Makes this run refer to the other's table map; the map goes with the last run holding it.
  void copyTableMapsRef(const ReportRun& from) { tableMap_ = from.tableMap_; }
  long tableMapUses() const { return tableMap_.use_count(); }
  // The answer table the run reads (empty: none) and its type.
  const std::string& answerName() const { return answerName_; }
  DWORD restartOption() const { return restart_; }
  // With kRestartOnChange: whether another cursor changed records of a run table since the start.
  bool dataChanged() const { return dataChanged_; }
  int groupCount() const { return int(groups_.size()); }
  // The record band, the groups, the page and the report; then one level per detail source.
  int levelCount() const { return groupCount() + 3 + int(details_.size()); }
  int pageLevel() const { return groupCount() + 1; }
  int reportLevel() const { return groupCount() + 2; }
  // The reversed numbering of group levels: group g is N - g + 1; other levels stay.
  int reversed(int level) const { return level >= 1 && level <= groupCount() ? groupCount() - level + 1 : level; }
  RecordSource* master() const { return master_.get(); }
  ValueSpool& spool() { return spool_; }

  // A summary of a field of the master at a level (kRPUnique, kRPCumulative in flags): its key.
  int addSummary(WORD field, std::uint32_t kind, std::uint32_t flags, int level, std::uint32_t* key);
  // The same for a summary shown in the header of its own level's band (not the page's): it
  // reserves its spool record whenever an instance of its level starts, from the next start on
  // (reserveStarts() reserves for the instances under way).
  int addHeaderSummary(WORD field, std::uint32_t kind, std::uint32_t flags, int level, std::uint32_t* key);
  // A summary of a field of one of the master's own details over the detail's records of the
  // current master record, at the detail's level: its key, or 33026 for a table that is not a
  // detail of the master. Its value for a master record (value() with the master's record
  // counter as the instance) is finished when the master moves on or its break is asked, after
  // the detail has been read to its end; a field object showing it before (headerValue) reads
  // the detail ahead and puts it back. With a level of a group, the page or the report (1 ..
  // reportLevel()) it sums the detail's records of every master record of that level's instance
  // instead, finished with the level; shown before (headerValue), the master is read ahead to
  // the instance's end with the details of each of its records (never for the page level).
  int addDetailSummary(TableLink* link, WORD field, std::uint32_t kind, std::uint32_t flags, std::uint32_t* key,
                       int level = 0);
  // Adds a detail's current record to its summaries, once however often it is asked.
  void aggregate(TableLink* link);
  // A frame showing a detail's records of the master's current record goes on with them on the
  // next page: the records not added yet belong to the pages that show them. When the master's
  // record is left, the page's summaries leave them out (those of the other levels take them);
  // the frame adds each to the page it shows it on with aggregateShown().
  void goesOn(TableLink* link);
  // Adds a detail's record that a frame going on from an earlier master record shows on this
  // page (in the link's record buffer) to the page's summaries of the detail: the other levels
  // took it when the master's record was left.
  void aggregateShown(TableLink* link);
  // Every header summary reserves its record for the current instance of its level, the report's
  // first, then the page's and the groups' from the outermost in: 0 or the spool's code.
  int reserveStarts();
  int recFirst();
  // The master's next record; a group break pending from the last question starts the new
  // instances of its levels here.
  int recNext();
  // The record source of a link, design or run link: null when the run does not read it. The
  // master's details (one-to-one, then one-to-many, depth first) have sources of their own at
  // the levels after the report's, in that order.
  RecordSource* source(TableLink* link) const;
  int sourceCount() const { return master_ ? 1 + int(details_.size()) : 0; }
  // Moves of a link's source: 0, 8706 at an end, or the engine's code; 33026 for a link the run
  // does not read. The master's go through recFirst() and recNext().
  int recFirst(TableLink* link);
  int recNext(TableLink* link);
  int recPrev(TableLink* link);
  // The number of records of a link the run reads: 0, or 33026 for a link it does not read.
  int numRecords(TableLink* link, long* count);
  // The number of the source's current record: the engine's sequence number where the cursor
  // keeps them, else its physical record number. 0, or 33026 for a cursor with neither, a source
  // without a current record, or a link the run does not read.
  int currentRecord(TableLink* link, DWORD* number);
  // The level whose instance bounds the walk of a graph or crosstab over a link's records, for
  // the band it is placed in: the band's level (0 the record band) and its range value (1: a
  // record band of one record).
  int walkRange(TableLink* link, int bandLevel, int rangeValue) const;
  // The walk itself: its first record (the start of the range's instance), and the next one, or
  // 8706 where the range ends; a detail at its end moves its master on when the range allows it.
  int gmRecFirst(TableLink* link, int bandLevel, int rangeValue);
  int gmRecNext(TableLink* link, int bandLevel, int rangeValue);
  // The level that ends after a source's current record: for the master the outermost group
  // that breaks (the report level at its end), for a detail its own level at its end; 0 none.
  int breakLevelOf(RecordSource* source);
  // Back to the start of the current instance of a group level (1 .. N): 0 or the restore's code.
  int gotoGroup(int level);
  // What one element of a calculated field's array holds: a summary of the run, a design link's
  // field on the record the run reads for it, or an object's Value (a calculated field of this
  // run: its value for the current instances).
  struct CalcElement {
    enum Kind { kNone = 0, kSummary = 1, kTableField = 2, kObject = 3 } kind = kNone;
    std::uint32_t key = 0;
    TableLink* link = nullptr;
    WORD field = 0;
    UIObject* object = nullptr;
  };
  // A calculated field over summaries of the run: the design object whose calculation combines
  // them and its elements in the order its calculation numbers them (1 .. n): 0 and its number,
  // or 33026 for an object missing or a summary key the run does not have.
  // A field whose whole expression is one summary (of a term) has that summary as its only
  // element and shows its value, without a calculation.
  int addCalculatedField(UIObject* object, const std::vector<CalcElement>& elements, std::uint32_t* id,
                         bool fixedSummary = false);
  // The same over summaries alone, given by their keys.
  int addCalculated(UIObject* object, const std::vector<std::uint32_t>& keys, std::uint32_t* id);
  // The number of the design object's calculated field in this run: 1 and *id, or 0.
  int calculatedOf(UIObject* object, std::uint32_t* id) const;
  // Its value for the current instances: the elements' values (summaries read ahead when a
  // header shows them; a small integer as a long one, a blank number as 0 with blank-as-zero) as
  // elements 1 .. n of an array, the selector 1 as element 0, and the design object's
  // calculation run over it; element 0 is the value. A failed calculation, or one that asks for
  // its own value (also through another calculated field), gives blank. 0, 33025, or 33026 for
  // an unknown number.
  int calculatedValue(std::uint32_t id, ValueProp* out);
  // A summary over a term of a calculated field's expression (term: the entry number of its
  // group + 1) of the records of a design link (the master, or one of its own details: see
  // addDetailSummary) at a level; with header, shown in its level's header. Its aggregator is
  // made at the first record the run adds (RPLazyAggregator). 0 and its key, 33026 for a level
  // or link the run does not have, 33025.
  int addTermSummary(UIObject* object, int term, TableLink* link, std::uint32_t kind, std::uint32_t flags, int level,
                     bool header, std::uint32_t* key);
  // A term of a calculated field's expression (term: its group's entry number + 1) on the
  // records the run reads: the group's table fields, read from the run's links, handed to the
  // object's calculation with the group's selector. 0 and the value (of type 0, found without a
  // record, when the table has none), 33026 for a term the object does not have, 33025.
  static int readTerm(void* run, UIObject* object, int term, ValueProp* value);
  // The design link of a data model's link number (null: none).
  TableLink* designLinkOf(std::int32_t number) const;
  // Adds the master's current record to the summaries, once however often it is asked.
  void aggregate();
  // Whether the next record starts new groups, in the reversed numbering (0 none, N + 2 at the
  // end); the levels that end are finished into the spool and reset.
  int groupBreak();
  // The same answer for a page composed again, nothing finished or reset: the groups that end
  // start their next instances with the next record, as when the page was first composed.
  int replayBreak();
  // The spool's value of a summary for an instance of its level (the group instance number, the
  // record counter; nothing for the report level): 1 found, 0 not.
  int value(std::uint32_t key, std::uint32_t instance, ValueSpool::Found* found);
  // The value of a summary for the current instance of its level as a field object shows it:
  // from the spool, or, when it is not there yet (a header), after reading ahead to the end of
  // the instance and putting the master back. 1 found, 0 not (a cumulative summary is not read
  // ahead: its value in a header stays blank).
  int headerValue(std::uint32_t key, ValueSpool::Found* found);
  // Pages: n the page just composed (the newest) ends it, storing the start of the next; an
  // older page only becomes current. 0 or an error.
  int pageBreak(int page);
  // Goes back to the start of a page, the group levels that ended before it given as a count in
  // the reversed numbering (the pending break; page 0 has none). 0 or the restore's code.
  int gotoPage(int page, int endingGroups);
  int pageCount() const { return int(pages_.size()); }
  int currentPage() const { return currentPage_; }
  int pendingBreak() const { return pending_; }
  // Remembered moments of the run: a number for each, the way back to it, and forgetting them.
  int rememberPosition(int* position);
  int gotoPosition(int position);
  int clearAllPositions();
  // Where the lookups of the master's record band start for a record ordinal.
  std::uint32_t recordStart(std::uint32_t ordinal) const { return master_ ? master_->pageIndex_.seek(ordinal) : 0; }
  int lookAheads() const { return lookAheads_; }
  int lookAheadMoves() const { return lookAheadMoves_; }

 private:
  struct Summary {
    RPSummaryDescriptor descriptor;
    RPAggregator* aggregator = nullptr;
    int level = 0;
    bool header = false;  // shown in its level's header: reserved at the level's start
    RecordSource* source = nullptr;  // a detail's summary: the detail; else the master's
    SpoolSlot slot;
    std::unique_ptr<RPLazyAggregator> lazy;  // a summary over a calculated term
    void accumulate();
    void clear();
    // The result prepared (null while a term summary has no aggregator).
    RPValue* result();
  };
  int reserveLevel(int level);
  int makeSummary(RecordSource* source, WORD field, std::uint32_t kind, std::uint32_t flags, int level,
                  std::uint32_t contextKind, std::uint32_t* key, UIObject* termObject = nullptr, int term = 0,
                  TableLink* termLink = nullptr);
  std::uint32_t contextKindOf(int level) const;
  void aggregateSource(RecordSource* d);
  // The master's record is left (with `perMasterOnly`, read ahead for a summary per master
  // record: the other levels are left to the walk).
  void finishDetails(bool lookAhead, bool perMasterOnly = false);
  // The master's own detail a detail hangs under (itself for one of them).
  RecordSource* rootOf(RecordSource* d) const;
  bool hasSummaries(const RecordSource* d) const;
  void walkDetail(RecordSource* d, const std::function<bool(const Summary&)>& take);
  void markSummed(RecordSource* d);
  struct DetailState {
    std::vector<BYTE> bookmark;
    std::uint32_t counter, lastSummed;
    bool holds, finished;
  };
  std::vector<DetailState> saveDetails() const;
  void restoreDetails(const std::vector<DetailState>& states);
  // A detail back on the record it stood on (its own details on their first records of it):
  // 0 or the engine's code.
  static int restoreSource(RecordSource* d, const DetailState& state);
  friend class RecordSource;
  struct Snapshot {
    std::vector<BYTE> bookmark;  // the master's; empty: it had no record
    std::uint32_t counter = 0;
    std::vector<DetailState> details;  // every other record source, in the order of details_
    std::uint32_t spoolOffset = 0;
    std::vector<std::uint32_t> instances;  // the group instances under way (a page's start)
  };
  ReportRun() = default;
  int init(TableLink* master, const std::vector<Group>& groups);
  int buildModel(const Setup& setup, std::vector<Group>* groups);
  int copyTable(TableLink* link, TableLink** copy);
  int cloneDetails(TableLink* master);
  int runAnswer(hZqeStmt stmt, bool dbase, const std::vector<WORD>& sort);
  int openRunLink(const std::string& name, TableLink** out);
  void walkRunTables(TableLink* link, bool top);
  void endModel();
  Snapshot capture() const;
  int restore(const Snapshot& s);
  std::vector<std::uint8_t> contextOf(int level) const;
  void finishLevel(int level);
  void resetLevel(int level);
  bool inLookAhead(const Summary& s) const;
  SpoolSlot slotFor(const Summary& s, std::uint32_t instance) const;
  // Where the spool records of a level's instance begin (a lookup of them scans from there): a
  // group instance's or a page's start, else the spool's start.
  std::uint32_t lookupStart(int level, std::uint32_t instance) const;
  void noteInstanceStart(int level, std::uint32_t instance, std::uint32_t offset);

  std::unique_ptr<RecordSource> master_;
  std::vector<std::unique_ptr<RecordSource>> details_;  // in creation order
  int addDetails(RecordSource* master, TableLink* first);
  std::vector<Snapshot> groupStarts_;  // per group level: where its current instance started
  std::vector<std::vector<Snapshot>> pageGroupStarts_;  // per page: the group starts at its start
  std::vector<std::unique_ptr<GroupBreak>> groups_;
  std::vector<std::uint32_t> instances_;  // per group level: the number of its current instance
  // Per group level, by instance number - 1: the spool's end when the instance first began.
  std::vector<std::vector<std::uint32_t>> instanceStarts_;
  std::vector<std::unique_ptr<Summary>> summaries_;
  ValueSpool spool_;
  int pending_ = 0;
  std::vector<Snapshot> pages_, positions_;
  int currentPage_ = 0;
  bool lookingAhead_ = false;
  int lookAheadLevel_ = 0;
  std::uint32_t lookAheadSummed_ = 0;
  std::uint32_t lookAheadDetailsSummed_ = 0;  // the master's counter whose details a look-ahead added
  // In a look-ahead: the details of the master's current record, read from where they stand to
  // their ends, added to the summaries of outer levels that the look-ahead takes.
  void aggregateDetailsAhead();
  bool outerOf(const Summary& s, const RecordSource* d) const;
  int lookAheads_ = 0, lookAheadMoves_ = 0;

  // A calculated field of the run: its object, its elements, and whether it is being evaluated
  // (its own value asked for from inside its calculation is blank).
  struct RPCalcNode {
    UIObject* object;
    std::vector<CalcElement> elements;
    bool evaluating = false;
    bool fixed = false;
  };
  std::vector<RPCalcNode> calculated_;
  int elementValue(const CalcElement& e, ValueProp* out);
  // The object's calculation over the elements with a selector in element 0: its answer.
  int evaluate(UIObject* object, const std::vector<CalcElement>& elements, int selector, ValueProp* out);

  // The data model the run reads.
  DWORD restart_ = kIgnoreChanges;
  VNMSession* session_ = nullptr;
  int (*cancelled_)(void*) = nullptr;
  void* cancelData_ = nullptr;
  void (*changed_)(void*) = nullptr;
  TableLink* designMaster_ = nullptr;
  TableLink* runMaster_ = nullptr;  // owned when it is not the design master
  std::vector<TableLink*> designLinks_;  // by design link number - 1
  std::shared_ptr<std::vector<TableMapEntry>> tableMap_;
  std::unique_ptr<SummaryQuery> query_;
  TableLink* queryTable_ = nullptr;  // the table the query reads (the master or its copy)
  std::vector<TableLink*> ownedLinks_;  // copies, then the answer's link
  struct Temporary {
    hZqeDb db;
    std::string name, type;
  };
  std::vector<Temporary> temporaries_;  // the tables the run made, deleted at its end
  hZqeDb answerDb_ = 0;                 // the run's own database for its answer (db 0 above)
  hZqeStmt ownStatement_ = 0;           // an SQL master's statement made by the run
  std::string answerName_;
  std::vector<hZqeCur> locked_, watched_;
  bool dataChanged_ = false;
  bool cancelledNow_ = false;
  static DWORD WINAPI recordsChanged(DWORD kind, ULONG_PTR client, void* buffer);
};

// The order in which the summaries of one band level are computed: a node per requirement (a
// field object, a summary, a table field), edges from what a calculated field uses to the field,
// and a topological order in which every value comes after the values it depends on. Nodes on a
// cycle never become ready and get no summary.
class OBJTESTAPI SummaryPlan {
 public:
  // What a node stands for: kind (0 table field, 1 object, 2 summary), sub-field, number and
  // value; objects are told apart by their number alone.
  struct Requirement {
    std::uint32_t kind = 0, subField = 0, number = 0, value = 0;
    bool operator==(const Requirement& o) const {
      return kind == o.kind && subField == o.subField && number == o.number && (kind == 1 || value == o.value);
    }
  };
  // How an item of a calculated field counts: not a dependency, a dependency, or the field itself.
  enum ItemKind { kNoDependency = 0, kDependency = 1, kSelf = 2 };
  struct Item {
    Requirement requirement;
    ItemKind kind;
  };
  // The node of a requirement, found or added (numbers from 1): 0 and its number, or 33025.
  int node(const Requirement& r, int* number);
  // A calculated field's node and the edges from the nodes of its items. A field that names
  // itself is marked self-referencing and waits only for the dependencies met before that item.
  // 0, or 33025 when a node cannot be added (nothing of the field is kept then).
  int addCalculated(const Requirement& field, const std::vector<Item>& items, int* number);
  // The nodes in the order their values are computed.
  std::vector<int> order() const;
  int nodeCount() const { return int(nodes_.size()); }
  const Requirement& requirement(int number) const { return nodes_[std::size_t(number - 1)].requirement; }
  bool selfReferencing(int number) const { return nodes_[std::size_t(number - 1)].self; }

 private:
  struct Node {
    Requirement requirement;
    int inDegree = 0;
    std::vector<int> successors;
    bool self = false;
  };
  std::vector<Node> nodes_;
};

// The summary query of a data model's tuple: one row of fields per table, example elements that
// join each detail to its master, "calc" operators for summaries, and the master's current
// values for a detail tuple; the map between answer fields and their tables, fields and
// operators.
class OBJTESTAPI SummaryQuery {
 public:
  // Entry flags.
  enum : std::uint8_t {
    kDuplicates = 0x02,
    kRange = 0x04,
    kJoined = 0x08,
    kDescending = 0x10,
    kHidden = 0x20,
    kDetailLink = 0x40,
    kMasterLink = 0x80
  };
  struct Entry {
    WORD field = 0;
    std::uint8_t table = 0;
    std::uint8_t operators = 0;  // bit k - 1 for operator k (1 Sum .. 7 Var)
    std::uint8_t example = 0;
    std::uint8_t flags = 0;
    std::string condition;  // what the field's values must meet, as the query writes it
  };
  // One cell of the query: the table's name and occurrence, the field's name, the check kind (0
  // not shown, 1 shown, 2 with duplicates, 3 descending) and the condition.
  struct Cell {
    std::string table;
    WORD occurrence;
    std::string field;
    WORD check;
    std::string text;
  };
  // The current value of a master's field as the condition writes it: 0, or an error.
  using MasterValue = int (*)(TableLink* master, WORD field, std::string* text);

  // The next table of the query: its index, or 33826 past 16 tables (as a negative answer).
  int addTable(TableLink* link);
  // An entry of a field with an operator (0 none): its index, or -1 (the algorithm of the
  // builder: a second operator on a field joins the first one's entry).
  int addEntry(WORD field, int op, bool add, std::uint8_t flags, int table);
  // The entry's values must also meet the condition (the query's criteria of a cell, such as
  // ">=1/4/2027,<=30/6/2027"): 0, or 33026 for an entry of summaries (whose criteria would
  // select the groups, not the records).
  int addCondition(int entry, const std::string& condition);
  // Joins a detail table to its master on pairs of (detail field, master field).
  int join(int detail, int master, const std::vector<std::pair<WORD, WORD>>& fields);
  const std::vector<Entry>& entries() const { return entries_; }
  // Answer fields: the plain shown entries in order, then one per operator of each entry.
  int answerFieldCount() const;
  int mapQueryFieldToSource(int answerField, TableLink** link, WORD* field, int* op) const;
  int mapFieldToQueryField(TableLink* link, WORD field, int op) const;
  // The cells of the query, table by table: 0 or 33807 (a field number 0), 33827 (no master
  // value for a detail tuple) or the master value's error.
  int cells(std::vector<Cell>* out, MasterValue masterValue = nullptr);
  // The query through the engine: its statement, completed. 0 or the engine's code (a text
  // it refuses: 33847).
  int compose(hZqeDb db, WORD answerKind, hZqeStmt* stmt, MasterValue masterValue = nullptr);
  // A value as a condition writes it: texts quoted, their quotes and backslashes escaped.
  static std::string quoted(const char* text);
  // One query over a whole data model: the top link (its first field shown), then every detail
  // with its link fields, one-to-one details before one-to-many ones, depth first; the link
  // fields only join unless `showLinks`. The statement (and, when asked, its text) is handed
  // out by the arguments. 0, 33090 without a top link, 33875 for a top that is a query or an
  // SQL statement, 33886 for a detail with a range of its own, 33826 past 16 tables, or the
  // composition's code.
  static int makeTreeQuery(TableLink* top, bool showLinks, hZqeStmt* stmt, std::string* text);
  // Every shown field and every summary named in the answer by its query field number's name
  // (answerName), so that the answer's fields are found whatever order the engine gives them.
  void nameAnswerFields(bool on) { letters_ = on; }
  // The answer name of a query field number: A, B, ... Z, then A27, A28, ...
  static std::string answerName(int n);

 private:
  int collectTree(TableLink* link, int masterTable, bool showLinks);
  std::string nameOf(TableLink* link) const;
  std::vector<TableLink*> tables_;
  std::vector<Entry> entries_;  // grouped by table, in table order
  std::vector<std::pair<int, std::vector<std::pair<WORD, WORD>>>> masters_;  // per detail: its master and pairs
  bool letters_ = false;    // answer fields named (nameAnswerFields)
};

}  // namespace objsvc
