// What the record containers (Record, Multirecord, TableFrame) share when they publish: the
// writer of an HTML text that measures and writes through one path, the lines of a part's
// objects, and the RTF texts of frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layoutrt/render.h"

struct BIOSTRUCT;
struct FormTable;
struct FormRecord;
struct UIObject;

namespace layoutrt {
struct ExportHtmlRun;
struct ExportJspRun;
struct RtfDoc;

// The Multirecord's class type.
constexpr std::uint32_t kCPMultiRecordType = 38;

// An HTML text written at a position, or only counted: every piece goes through the same calls
// in both passes, so the length counted is the length written.
class ContainerHtml {
 public:
  ContainerHtml(char* out, bool write) : out_(out), write_(write) {}
  char* at() const { return out_ && write_ ? out_ + n_ : nullptr; }
  bool writing() const { return write_; }
  int length() const { return n_; }
  void text(const std::string& t);
  // The renderer's head, tail and block close at the running position.
  void head(Renderer* r);
  void tail(Renderer* r);
  void close(Renderer* r);
  // A nested writer's length (it wrote at at() when writing).
  void add(int n) { n_ += n; }
  // Failure: an empty text at the start, length 0.
  int failed();

 private:
  char* out_;
  bool write_;
  int n_ = 0;
};

// Runs an HTML writer in the pass its flags ask for (bit 0x1 measures): a run whose renderer
// already writes has no measuring left, so the writer then writes into a scratch buffer and its
// length is answered.
int CPtwoPass(char* out, std::uint32_t flags, const std::function<int(ContainerHtml&)>& body);
// A JSP writer on a copy of the run: the length of what it adds; the run keeps it (and the
// queries it marked) only when writing.
int CPjspPass(ExportJspRun* run, std::uint32_t flags, const std::function<void(ExportJspRun&)>& body);

// Whether an object takes part in publishing: shown, not destroyed, not internal.
bool CPexportable(const UIObject* o);
// The report band around an object of a report being run; null elsewhere.
UIObject* CPrunningBand(UIObject* o);
// A part's objects in lines: by their tops, each line from left to right. The HTML and JSP
// writers take the objects that take part in publishing; the RTF writers, which walk the record
// copies themselves, a copy's objects too.
enum class CPparts { Exportable, Copies };
// Whether an object of a copy is written with it: a copy's objects were made for it (a report
// page's copies are not stored), and of those the shown ones that are not internal are.
inline bool CPcopyShows(const UIObject* o) {
  return (o->objectFlags & kUIOVisible) && !(o->objectFlags & kUIODestroyed) && !(o->modeBits & 0x4);
}
std::vector<std::vector<UIObject*>> CPlinesOf(UIObject* part, CPparts which = CPparts::Exportable);
// The text a field shows (empty for another object).
std::string CPshownText(UIObject* o);
// An object's own RTF as the frame's and record's cells hold it: a record container or table
// frame its own, a field the text given (by default the value it shows).
bool CPwritesOwnRtf(const UIObject* o);
int CPobjectRtf(BIOSTRUCT* s, RtfDoc* doc, UIObject* o);
int CPobjectRtf(BIOSTRUCT* s, RtfDoc* doc, UIObject* o, const std::string& fieldText);
// The line words of an RTF drawing object's frame: nothing for frame style 5.
std::string CPdrawingLine(const FormFrame& frame);
// Writes a text to a record stream: 0 or its error.
int CPput(BIOSTRUCT* s, const std::string& text);
// A number in an RTF control word.
inline std::string CPnum(long long v) { return std::to_string(v); }

// Puts a chain of record copies' table back on the copy it stood on when the writers opened
// each copy's record in turn.
class CPkeptRecord {
 public:
  explicit CPkeptRecord(FormRecord* first);
  ~CPkeptRecord();
  CPkeptRecord(const CPkeptRecord&) = delete;
  CPkeptRecord& operator=(const CPkeptRecord&) = delete;

 private:
  FormRecord* at_ = nullptr;
};

// The HTML of a table frame's row record: one cell per column of its frame.
int FRrowHtml(FormRecord* record, FormTable* frame, ExportHtmlRun* run, ContainerHtml& w);
}  // namespace layoutrt
