// The TextStream class: text files read and written by lines, characters and 1-based positions
// through a buffer of its own over the platform's files, and the pattern search over a file.
#include "sys/textstream.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RTL/pattern.h"
#include "kelrun/RTL/classhooks.h"
#include "kelrun/Grammar/kelvocabdata.h"
#include "kelrun/RTL/array.h"
#include "kelrun/RTL/strings.h"
#include "sys/sysvalues.h"
#include "win32/file.h"

namespace kelsys {

namespace krtextstream {

using D = kelDatum;
using A = kelDatum* const*;
constexpr std::size_t kBuffer = 64 * 1024;
constexpr std::size_t kLineCapacity = 32768;  // at most 32 767 characters of a line are kept
// The mode value is added to kStateOpen, so a file opened with "w" has state 0x102 and one with
// "a" has 0x112. kStateOpening stands from the start of create or open until the outcome is known.
constexpr std::uint32_t kStateOpening = 0x8000, kStateOpen = 0x0100, kStateEnd = 0x1000, kStateAppend = 0x10;
constexpr int kReasonPath = 3, kReasonWrite = 28, kReasonRead = 29, kReasonMode = 72, kReasonReadOnly = 73;
constexpr int kReasonBase = 27459;

}  // namespace krtextstream

// One stream's file and buffer. The buffer holds the bytes [base, base + length) of the file;
// bytes written into it are written back before the buffer moves or the file closes.
struct TextFile {
  std::string name;
  HANDLE file = INVALID_HANDLE_VALUE;
  // The mode outlives close, which resets the state but not the mode. The state also carries the
  // end bit set by line reads.
  std::uint32_t state = 0, mode = 0;
  std::vector<char> buffer;
  std::int64_t base = 0;
  std::size_t length = 0;
  // The byte offset the next read or write uses, counted from 0. Scripts see it plus one. It may
  // lie outside the buffer after a seek; get and put then move the buffer.
  std::int64_t pos = 0;
  bool dirty = false;
  int lastError = 0;

  bool open() const { return file != INVALID_HANDLE_VALUE; }
  // Modes 1, 2 and 18 all have one of the low two bits set (18 is 16 + 2), and mode 0 has none.
  // State 257 is what createIn leaves, so a newly created file can be written whatever its mode
  // field holds.
  bool writable() const { return (mode & 3) != 0 || state == 257; }

  // Writes the whole buffer back at its base, including bytes that were only read, because a
  // single flag covers all of it. The buffer stays valid afterwards, so reading and writing can go
  // on in it.
  bool flush() {
    if (!dirty) return true;
    dirty = false;
    LARGE_INTEGER at;
    at.QuadPart = base;
    DWORD written = 0;
    // The file pointer is set each time, since the last read or write left it elsewhere. A short
    // write counts as a failure too.
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !WriteFile(file, buffer.data(), DWORD(length), &written, nullptr) || written != length) {
      lastError = 262;
      return false;
    }
    return true;
  }
  // Moves the buffer to the position and reads what the file holds there.
  bool refill() {
    // Pending bytes must go out first, because the read below overwrites the buffer that holds
    // them.
    if (!flush()) return false;
    if (buffer.empty()) buffer.resize(krtextstream::kBuffer);
    base = pos;
    // The length stays 0 if the read fails, so stale bytes in the buffer are not taken for file
    // content.
    length = 0;
    LARGE_INTEGER at;
    at.QuadPart = base;
    DWORD got = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !ReadFile(file, buffer.data(), DWORD(krtextstream::kBuffer), &got, nullptr)) {
      lastError = 261;
      return false;
    }
    length = got;
    return true;
  }
  // The next byte, or -1 at the end of the file (or on a read failure).
  int get() {
    // An offset equal to base + length is already outside the buffer. With base 0 and length 100,
    // offset 99 is served from memory and offset 100 causes a refill. A refill that brings nothing
    // means the end, and the position does not move.
    if (pos < base || pos >= base + std::int64_t(length)) {
      if (!refill() || length == 0) return -1;
    }
    return static_cast<unsigned char>(buffer[std::size_t(pos++ - base)]);
  }
  // Copies bytes into the buffer and advances the position; the file itself is written only when
  // the buffer has to move, or at a flush. Writing 70000 bytes from offset 0 of an empty file
  // copies 65536, flushes, moves the base to 65536 and copies the remaining 4464.
  bool put(const char* p, std::size_t n) {
    if (buffer.empty()) buffer.resize(krtextstream::kBuffer);
    while (n) {
      // Writing right at the end of the held bytes is allowed and extends them. Starting beyond it
      // would leave a gap of undefined bytes in the buffer, so the buffer is restarted at the
      // position instead.
      if (pos < base || pos > base + std::int64_t(length) || pos - base >= std::int64_t(krtextstream::kBuffer)) {
        if (!flush()) return false;
        base = pos;
        length = 0;
      }
      const std::size_t at = std::size_t(pos - base);
      std::size_t k = krtextstream::kBuffer - at;
      if (k > n) k = n;
      std::memcpy(buffer.data() + at, p, k);
      // Overwriting inside the held bytes keeps the length; only a write that passes their end
      // makes it grow.
      if (at + k > length) length = at + k;
      dirty = true;
      pos += std::int64_t(k);
      p += k;
      n -= k;
    }
    return true;
  }
  // Counts bytes still waiting in the buffer: a 10-byte file with unsaved bytes held up to offset
  // 25 has size 25. Without this, seek would clamp positions to the shorter size on disk.
  std::int64_t size() {
    LARGE_INTEGER s{};
    if (!GetFileSizeEx(file, &s)) return 0;
    std::int64_t n = s.QuadPart;
    if (dirty && base + std::int64_t(length) > n) n = base + std::int64_t(length);
    return n;
  }
  // Clamps to the range from 0 to the size, so a seek neither fails nor lengthens the file.
  void seek(std::int64_t to) {
    const std::int64_t n = size();
    pos = to < 0 ? 0 : to > n ? n : to;
  }
  // Harmless on a record without a file, which is why create, open and dup call it
  // unconditionally. The flush needs the handle and so comes before CloseHandle.
  bool close() {
    bool ok = true;
    if (open()) {
      ok = flush();
      // CloseHandle stands on the left of && so that the handle is released even when the flush
      // failed.
      ok = CloseHandle(file) && ok;
    }
    file = INVALID_HANDLE_VALUE;
    name.clear();
    state = 0;
    buffer.clear();
    buffer.shrink_to_fit();
    base = 0, length = 0, pos = 0, dirty = false;
    return ok;
  }
};

namespace krtextstream {

// Owns the file records. A script value holds only a handle into this table, and clearStream takes
// the record out and deletes it.
kelHandleTable<TextFile> gFiles;
// Every sixth read or write lets a pending Ctrl+Break through.
int gPacing = 0;
// Set through kelSetBreakCheck; while it is null, pacing only counts. The count is shared by all
// streams and goes up once per read or write call, not per character.
void (*gBreakCheck)() = nullptr;
void pace() {
  if (++gPacing % 6 == 0 && gBreakCheck) gBreakCheck();
}

// Finds the record behind a value and makes one on first use, so a stream that was never opened
// still has a record to carry a name, state and error. The class is checked before the cast
// because the handle is read from the value's own layout.
TextFile* fileOf(kelDatum* v) {
  v = kelResolveOperand(v);
  if (!v || v->classId != kelClassTextStream) kelValueInternalError(34818, "kelstream", __LINE__);
  auto* t = static_cast<kelTextStreamValue*>(v);
  if (!t->object) {
    auto* f = new TextFile;
    t->object = gFiles.add(f);
    if (!t->object) {
      delete f;
      kelValueInternalError(33025, "kelstream", __LINE__);
    }
    return f;
  }
  TextFile* f = gFiles.get(t->object);
  if (!f) kelValueInternalError(34818, "kelstream", __LINE__);
  return f;
}
// Mirrors the stream's state into the value's image, where the value model reads it.
void mirror(kelDatum* v, TextFile* f) {
  // The image is a copy, so a method that changes the state, the mode or the open file has to call
  // this before it returns.
  auto* t = static_cast<kelTextStreamValue*>(kelResolveOperand(v));
  t->state = f->state;
  t->mode = f->mode;
  t->open = f->open() ? 1 : 0;
}

// Closes the file, which writes pending bytes, and deletes the record. With the handle back at 0,
// the next fileOf call starts a fresh record. The value must already be resolved, as it is cast
// directly.
void clearStream(kelDatum* v) {
  auto* t = static_cast<kelTextStreamValue*>(v);
  if (t->object) {
    if (TextFile* f = gFiles.release(t->object)) {
      f->close();
      delete f;
    }
    t->object = 0;
  }
  t->state = t->mode = t->open = 0;
  v->flags = std::uint8_t(v->flags & ~(kelFlagAssigned | kelFlagBlank | kelFlagError));
}

const char* reasonName(const TextFile* f) { return f->name.empty() ? "" : f->name.c_str(); }
// Maps a reason to a message number. Small reasons are added to the base, so 3 gives 27462; those
// from 257 up are first lowered by 181, so 257 becomes 76 and gives 27535.
int reasonOf(int systemCode) { return kReasonBase + (systemCode >= 257 ? systemCode - 181 : systemCode); }
void fileWarning(int code, const char* method, TextFile* f, int reason) {
  warn(code, "TextStream", method, reasonName(f), reasonOf(reason));
}
// Methods that need an open file raise 34875 without one.
TextFile* openFile(kelDatum* v, const char* method) {
  // The value gets its record even when this raises, since fileOf runs first.
  TextFile* f = fileOf(v);
  if (!f->open()) raise(34875, "TextStream", method);
  return f;
}

// The platform's answer for a failed open, as a reason.
int openFailure() {
  // Must be read straight after the failed CreateFileA, before another system call replaces the
  // thread's last error.
  const DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND) return 257;
  if (e == ERROR_PATH_NOT_FOUND) return kReasonPath;
  return 259;
}

// Creates the file or empties an existing one. The caller must have closed the record before,
// because the handle is simply overwritten. After a failure the name stays set so that the
// caller's warning can show it; the caller clears it then.
bool createIn(TextFile* f, const std::string& full) {
  f->name = full;
  f->file = CreateFileA(full.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!f->open()) {
    f->lastError = openFailure();
    return false;
  }
  f->state = 257;
  f->pos = 0;
  return true;
}

std::string nameArg(kelDatum* arg, const char* method) {
  std::string name;
  kelDatum* v = kelResolveOperand(arg);
  // An unassigned or blank argument leaves the name empty and so ends in the same parameter error
  // as an empty text.
  if (kelIsAssigned(v) && !kelIsBlank(v)) name = textArg(v);
  if (name.empty()) raiseParameter("TextStream", method, "fileName", 27440);
  if (name.size() > 260) name.resize(260);
  return name;
}

int create(int, A a, D* r) {
  keldb::MethodBracket bracket;
  TextFile* f = fileOf(a[0]);
  // The previous file is closed before the new one is created, so its pending bytes are written
  // while its handle is still valid, even when both names mean the same file.
  f->close();
  f->state = kStateOpening;
  const std::string name = nameArg(a[1], "create");
  std::string full;
  if (int rc = expandName(name, &full)) {
    f->name = name;
    warn(rc);
    fileWarning(34876, "create", f, kReasonPath);
    f->state = 0;
    mirror(a[0], f);
    return setLogical(r, false);
  }
  const bool ok = createIn(f, full);
  if (!ok) {
    fileWarning(34876, "create", f, f->lastError);
    f->name.clear();
    f->state = 0;
  }
  f->mode = 1;
  mirror(a[0], f);
  bracket.leave();
  return setLogical(r, ok);
}

// The comparison ignores case but is otherwise exact. The results are bit values: 18 for "a" is
// the append bit 16 plus the write bit 2.
int modeOf(const std::string& text) {
  if (strcasecmp(text.c_str(), "r") == 0) return 0;
  if (strcasecmp(text.c_str(), "w") == 0) return 2;
  if (strcasecmp(text.c_str(), "nw") == 0) return 1;
  if (strcasecmp(text.c_str(), "a") == 0) return 18;
  return -1;
}

// Opens a file by its full name in a mode (never emptying it unless the mode is "nw").
bool openIn(TextFile* f, const std::string& full, int mode, bool truncateNew) {
  f->name = full;
  f->mode = std::uint32_t(mode);
  // An existing file is tried first, except for "nw" coming from the open method, which goes
  // straight to createIn. With "w" or "a" a missing file gives warning 35063 and is then created;
  // with "r" the open fails.
  if (mode != 1 || !truncateNew) {
    const DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (mode != 1 || !truncateNew) warn(35063, full.c_str());
    } else {
      const DWORD access = (mode & 3) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
      f->file = CreateFileA(full.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
      if (f->open()) {
        f->state = std::uint32_t(mode) | kStateOpen;
        // Append starts at the end: in a 120-byte file the offset is 120, which the script sees as
        // position 121.
        f->pos = mode == 18 ? f->size() : 0;
        return true;
      }
      f->lastError = openFailure();
    }
  }
  if (mode == 0) {
    // A reason recorded by the failed open is kept; 257 covers the case where no usable file was
    // found by that name.
    if (!f->lastError) f->lastError = 257;
    return false;
  }
  if (!createIn(f, full)) return false;
  // createIn leaves state 257 whatever was asked for, so the requested mode is recorded here.
  f->mode = std::uint32_t(mode);
  return true;
}

int open(int, A a, D* r) {
  keldb::MethodBracket bracket;
  TextFile* f = fileOf(a[0]);
  const std::string modeText = textArg(a[2]);
  const int mode = modeOf(modeText);
  // The mode is checked before the old file is closed, so a bad mode text leaves a stream that is
  // already open as it was.
  if (mode < 0) {
    fileWarning(34877, "open", f, kReasonMode);
    bracket.leave();
    return setLogical(r, false);
  }
  f->close();
  f->state = kStateOpening;
  f->mode = std::uint32_t(mode);
  // Reset so that an error left from earlier use of this stream is not reported as the reason for
  // this open.
  f->lastError = 0;
  const std::string name = nameArg(a[1], "open");
  std::string full;
  if (int rc = expandName(name, &full)) {
    f->name = name;
    warn(rc);
    fileWarning(34877, "open", f, kReasonPath);
    f->state = 0;
    mirror(a[0], f);
    return setLogical(r, false);
  }
  const bool ok = openIn(f, full, mode, true);
  if (!ok) {
    fileWarning(34877, "open", f, f->lastError ? f->lastError : 259);
    f->name.clear();
    f->state = 0;
  }
  mirror(a[0], f);
  bracket.leave();
  return setLogical(r, ok);
}

int close(int, A a, D* r) {
  // Closing a stream that is not open raises 34875, so a second close in a row raises. False means
  // that the last flush or the closing itself failed.
  TextFile* f = openFile(a[0], "close");
  const bool ok = f->close();
  mirror(a[0], f);
  return setLogical(r, ok);
}

int size(int, A a, D* r) { return setLong(r, std::int32_t(openFile(a[0], "size")->size())); }
int position(int, A a, D* r) { return setLong(r, std::int32_t(openFile(a[0], "position")->pos + 1)); }
int eof(int, A a, D* r) {
  TextFile* f = openFile(a[0], "eof");
  const std::int64_t at = f->pos;
  // Tests for the end by reading one byte and putting the position back. This may move the buffer,
  // and a read failure also counts as the end. The end bit of line reads plays no part.
  const bool end = f->get() < 0;
  f->pos = at;
  return setLogical(r, end);
}

// Moving the position clears the end bit of line reads, so a read after a seek reads again.
void moveTo(kelDatum* v, TextFile* f, std::int64_t to) {
  f->seek(to);
  f->state &= ~kStateEnd;
  mirror(v, f);
}
int setPosition(int, A a, D*) {
  TextFile* f = openFile(a[0], "setPosition");
  kelDatum* v = kelResolveOperand(a[1]);
  if (!kelIsAssigned(v)) {
    kelScriptError e{kelMsgClass, 34832};
    kelRaise(e);
  }
  std::int64_t offset = 0;
  if (v->classId == kelClassNumber) {
    double d = static_cast<kelNumber*>(v)->value;
    // Turns the 1-based position into an offset and drops any fraction: 1 gives 0, 2.5 gives 1,
    // and 0 or a negative number gives 0. moveTo then clamps large values to the end of the file.
    if (d >= 1) d -= 1;
    offset = d < 0 ? 0 : std::int64_t(d);
  } else {
    std::int32_t n = 0;
    try {
      n = longArg(v);
    } catch (const kelScriptError&) {
      // Errors from the two integer classes are passed on; only a failed conversion from another
      // class is ignored.
      if (v->classId == kelClassLongInt || v->classId == kelClassSmallInt) throw;
      return 1;  // an offset that is not a number moves nothing
    }
    offset = n > 0 ? n - 1 : 0;
  }
  moveTo(a[0], f, offset);
  return 1;
}
int home(int, A a, D*) {
  moveTo(a[0], openFile(a[0], "home"), 0);
  return 1;
}
int end(int, A a, D*) {
  TextFile* f = openFile(a[0], "end");
  moveTo(a[0], f, f->size());
  return 1;
}
int commit(int, A a, D*) {
  TextFile* f = openFile(a[0], "commit");
  // The stream's own buffer has to reach the platform first, since FlushFileBuffers knows nothing
  // of bytes still held here.
  f->flush();
  FlushFileBuffers(f->file);
  return 1;
}

// Reads one line into the text (at most 32 767 characters kept); answers the characters kept,
// -1 when not a single byte could be read (the end bit is then set).
long readLineInto(TextFile* f, std::string* line) {
  line->clear();
  // Once the end bit is set, further line reads answer -1 without touching the file until moveTo
  // clears the bit or the file is opened anew.
  if (f->state & kStateEnd) return -1;
  pace();
  // cr marks a carriage return that has been read but not yet stored, as it may belong to a line
  // end. "a\r\n" gives "a", "a\rb\n" gives "a\rb", and a carriage return as the last byte of the
  // file is dropped.
  bool any = false, cr = false;
  for (;;) {
    // The plain characters up to the next line end or carriage return are taken at once.
    if (!cr && f->pos >= f->base && f->pos < f->base + std::int64_t(f->length)) {
      const char* from = f->buffer.data() + (f->pos - f->base);
      const std::size_t left = std::size_t(f->base + std::int64_t(f->length) - f->pos);
      std::size_t n = 0;
      while (n < left && from[n] != '\n' && from[n] != '\r') ++n;
      if (n) {
        any = true;
        // Characters beyond the limit are consumed but not kept, so the rest of an overlong line
        // does not turn up as the next line.
        const std::size_t room = kLineCapacity - 1 - std::min(line->size(), kLineCapacity - 1);
        line->append(from, std::min(n, room));
        f->pos += std::int64_t(n);
        // The run reached the end of the buffer, so the line may go on in the next part of the
        // file. The next pass falls through to get, which refills.
        if (n == left) continue;
      }
    }
    const int c = f->get();
    if (c < 0) break;
    any = true;
    if (c == '\n') {
      cr = false;
      break;
    }
    if (cr) {
      if (line->size() < kLineCapacity - 1) line->push_back('\r');
      cr = false;
    }
    if (c == '\r') {
      cr = true;
      continue;
    }
    if (line->size() < kLineCapacity - 1) line->push_back(char(c));
  }
  // An empty line has consumed its line end and answers 0; only a call that consumed nothing sets
  // the end bit. A last line without a line end is therefore returned normally, and the call after
  // it answers -1.
  if (!any) {
    f->state |= kStateEnd;
    return -1;
  }
  return long(line->size());
}

int readLineValue(int, A a, D* r) {
  TextFile* f = openFile(a[0], "readLine");
  std::string line;
  const long n = readLineInto(f, &line);
  // Done before the assignment so that the end bit reaches the value even if storing the text
  // raises.
  mirror(a[0], f);
  kelDatum* target = kelResolveOperand(a[1]);
  if (n > 0) {
    if (target->classId == kelClassString) {
      kelStringAssignText(target, line.data(), line.size());
    } else {
      // A target of another class receives the line by conversion from a temporary string.
      Temp t(kelInitString);
      kelStringSetText(t.v(), line.data(), line.size(), false);
      kelAssign(target, t.v(), 0);
    }
    return setLogical(r, true);
  }
  // An empty line and the end both blank the target; the result tells them apart, True for the
  // empty line and False with a warning at the end.
  kelClear(target);
  kelSetToBlankValue(target);
  if (n < 0) fileWarning(34879, "readLine", f, kReasonRead);
  return setLogical(r, n == 0);
}

int readLineArray(int, A a, D* r) {
  TextFile* f = openFile(a[0], "readLine");
  kelDatum* arr = kelResolveOperand(a[1]);
  if (arr->classId != kelClassArray) kelValueInternalError(34818, "kelstream", __LINE__);
  std::string line;
  Temp t(kelInitString);
  // A resizable array is emptied and takes all lines left in the file, without a warning at the
  // end. A fixed array takes one line per element: with 5 elements and 3 lines left, the last two
  // become blank and each gives a warning. The result is True either way.
  if (kelArrayIsResizable(arr)) {
    kelArrayClearElements(arr);
    while (readLineInto(f, &line) >= 0) {
      kelStringSetText(t.v(), line.data(), line.size(), false);
      kelArrayAddLast(arr, t.v());
    }
  } else {
    const std::uint32_t n = kelArrayCount(arr);
    for (std::uint32_t i = 0; i < n; ++i) {
      kelDatum* e = kelArrayElementAt(arr, i, 0);
      const long k = readLineInto(f, &line);
      if (k < 0) {
        fileWarning(34879, "readLine", f, kReasonRead);
        kelSetToBlankValue(e);
        continue;
      }
      kelStringSetText(t.v(), line.data(), line.size(), false);
      kelAssign(e, t.v(), 0);
    }
  }
  mirror(a[0], f);
  return setLogical(r, true);
}

int readChars(int, A a, D* r) {
  TextFile* f = openFile(a[0], "readChars");
  std::int32_t n = smallArg(a[2]);
  // A negative count asks for the largest amount, 32767 characters.
  if (n < 0) n = 32767;
  pace();
  std::string text;
  text.reserve(std::size_t(n));
  // Bytes are taken as they are, line ends included. Reaching the end early is no failure: the
  // shorter text, even an empty one, is stored.
  for (std::int32_t i = 0; i < n; ++i) {
    const int c = f->get();
    if (c < 0) {
      if (f->lastError == 261) fileWarning(34879, "readChars", f, kReasonRead);
      break;
    }
    text.push_back(char(c));
  }
  Temp t(kelInitString);
  kelStringSetText(t.v(), text.data(), text.size(), false);
  bool ok = true;
  try {
    kelAssign(kelResolveOperand(a[1]), t.v(), 0);
  } catch (const kelScriptError&) {
    // The characters have been consumed by now, so a failed conversion answers False with the
    // position already moved on.
    ok = false;
  }
  return setLogical(r, ok);
}

// Writes bytes; a stream opened for reading refuses (reason 73), a failed write gives reason 28.
bool writeBytes(TextFile* f, const char* p, std::size_t n, const char* method) {
  pace();
  if (!f->writable()) {
    fileWarning(34878, method, f, kReasonReadOnly);
    return false;
  }
  // Writing nothing answers False without a warning, which is why an empty string makes
  // writeString answer False.
  if (n == 0) return false;
  // Success means that the bytes are in the buffer; the disk may see them only at a later flush.
  if (!f->put(p, n)) {
    fileWarning(34878, method, f, kReasonWrite);
    return false;
  }
  return true;
}

bool writeValue(TextFile* f, kelDatum* arg, const char* method) {
  kelDatum* v = kelResolveOperand(arg);
  // An error value passes this test although it is not assigned; other unassigned values raise
  // 34832.
  if (!kelIsAssigned(v) && !kelIsError(v)) {
    kelScriptError e{kelMsgClass, 34832};
    kelRaise(e);
  }
  if (v->classId == kelClassArray) {
    bool any = false;
    const std::uint32_t n = kelArrayCount(v);
    for (std::uint32_t i = 0; i < n; ++i) {
      kelDatum* e = kelArrayElementAt(v, i, 0);
      if (kelIsAssigned(e) && !kelIsBlank(e)) {
        const std::string t = textArg(e);
        // The write stands before || so that it runs for each element; the result is True once any
        // element has written text. Blank or unassigned elements still get their line end.
        any = writeBytes(f, t.data(), t.size(), method) || any;
      }
      writeBytes(f, "\r\n", 2, method);
    }
    return any;
  }
  if (v->classId > kelClassUIObject) {
    kelScriptError e{kelMsgClass, 34835};
    e.classA = v->classId;
    e.classB = kelClassString;
    kelRaise(e);
  }
  if (v->classId == kelClassString) {
    const char* t = kelStringText(v);
    return writeBytes(f, t ? t : "", t ? kelStringLength(v) : 0, method);
  }
  if (kelIsBlank(v)) return false;
  if ((v->classId == kelClassLongInt || v->classId == kelClassSmallInt) && kelIsPlainAssigned(v)) {
    // Room enough for the longest 32-bit value, "-2147483648", which takes 11 characters and the
    // terminator.
    char digits[16];
    const int k = std::snprintf(digits, sizeof digits, "%d",
                                v->classId == kelClassLongInt ? int(kelLongIntValue(v)) : int(kelSmallIntValue(v)));
    return writeBytes(f, digits, std::size_t(k), method);
  }
  const std::string t = textArg(v);
  return writeBytes(f, t.data(), t.size(), method);
}

int writeString(int n, A a, D* r) {
  TextFile* f = openFile(a[0], "writeString");
  // The argument count includes the stream itself, so fewer than two means there is nothing to
  // write.
  if (n < 2) return setLogical(r, false);
  bool ok = true;
  // The result is that of the last value: after "a" and then an empty string it is False, though
  // "a" was written.
  for (int i = 1; i < n; ++i) ok = writeValue(f, a[i], "writeString");
  return setLogical(r, ok);
}
int writeLine(int n, A a, D* r) {
  TextFile* f = openFile(a[0], "writeLine");
  bool ok = true;
  for (int i = 1; i < n; ++i) ok = writeValue(f, a[i], "writeString");
  const bool eol = writeBytes(f, "\r\n", 2, "WriteEOL");
  // Without values only the line end decides the result, since writeLine may be called just to end
  // a line.
  return setLogical(r, n < 2 ? eol : ok && eol);
}

// The text of the file from an offset to its end, read through the stream's buffer.
std::string textFrom(TextFile* f, std::int64_t offset) {
  std::string text;
  f->seek(offset);
  // seek clamps to the file, so a different position means that the offset lies past the end and
  // there is no text to search. Otherwise the position is left at the end of the file, and the
  // caller has to set it again.
  if (f->pos != offset) return text;
  for (int c; (c = f->get()) >= 0;) text.push_back(char(c));
  return text;
}

int advMatch(int, A a, D* r) {
  TextFile* f = openFile(a[0], "advMatch");
  kelDatum* startV = kelResolveOperand(a[1]);
  kelDatum* endV = kelResolveOperand(a[2]);
  std::int64_t start = 0;
  if (kelIsPlainAssigned(startV)) {
    const std::int32_t s = longArg(startV);
    // The script's start counts from 1; an unassigned start searches from the beginning.
    start = s > 0 ? s - 1 : 0;
  }
  const std::string pattern = textArg(a[3]);
  const std::int64_t remembered = f->pos;
  // Not built: the executor's pattern engine reading the file in portions; the least form
  // matches over the text from the start offset to the end, read at once.
  std::int64_t from = 0, to = 0;
  bool found = false;
  {
    kelPattern p;
    // A pattern that does not compile is treated like one that does not match.
    if (p.compile(pattern.c_str(), false) == 0) {
      p.setIgnoreCase(kelIsIgnoreCase());
      const std::string text = textFrom(f, start);
      if (p.exec(text.data(), text.size())) {
        found = true;
        // Group offsets count from the start of the searched text, so the start offset is added
        // back. With script start 3 the offset is 2, and a match at 4 in the text lies at 6 in the
        // file, which the script receives as 7.
        from = start + std::int64_t(p.groupStart(0));
        to = start + std::int64_t(p.groupEnd(0));
      }
    }
  }
  Temp n(kelInitLongInt);
  if (found) {
    kelAssignLong(n.v(), std::int32_t(from + 1));
    kelAssign(startV, n.v(), 0);
    kelAssignLong(n.v(), std::int32_t(to + 1));
    kelAssign(endV, n.v(), 0);
    // After a match the stream stands at its first character.
    f->seek(from);
    return setLogical(r, true);
  }
  // textFrom moved the position, so it is put back. The script then gets its start in normalized
  // form, 1 if it was unassigned, and an end of 1.
  f->pos = remembered;
  kelAssignLong(n.v(), std::int32_t(start + 1));
  kelAssign(startV, n.v(), 0);
  kelAssignLong(n.v(), 1);
  kelAssign(endV, n.v(), 0);
  return setLogical(r, false);
}

int unAssign(int, A a, D*) {
  clearStream(kelResolveOperand(a[0]));
  return 1;
}
int isFixedType(int, A, D* r) { return setLogical(r, true); }
int dataType(int, A, D* r) { return setText(r, "TextStream"); }
int isAssigned(int, A a, D* r) {
  kelDatum* v = kelResolveOperand(a[0]);
  auto* t = static_cast<kelTextStreamValue*>(v);
  // Looks the record up directly instead of through fileOf, so that asking does not create a
  // record.
  TextFile* f = t->object ? gFiles.get(t->object) : nullptr;
  return setLogical(r, f && f->open());
}

// Duplicating: the target opens the source's file in its mode at its position; a stream of mode
// "nw" is opened again without emptying the file it writes.
int dup(D* source, D* target) {
  TextFile* s = fileOf(source);
  TextFile* t = fileOf(target);
  t->close();
  if (!s->name.empty() && s->open()) {
    // The target reads through a handle and buffer of its own, so the source's pending bytes must
    // be in the file before it opens.
    s->flush();
    // Passing false keeps a file in mode "nw" from being emptied while the source still uses it.
    // The seek also replaces the append mode's start at the end with the source's position.
    if (openIn(t, s->name, int(s->mode), false)) t->seek(s->pos);
  } else {
    t->name = s->name;
  }
  mirror(target, t);
  target->flags = source->flags;
  return 1;
}

void destructor(kelDatum* v, int flags) {
  // The file is released first; then the table is reset to the plain one. Bit 0 of the flags says
  // that the storage is to be freed as well.
  clearStream(v);
  v->table = kelDatumTable();
  if (flags & 1) std::free(v);
}
// A stream cannot be copied through this slot; duplicating goes through dup, which opens the file
// again.
kelDatum* refuseCopy(kelDatum*, void*) { kelValueInternalError(34818, "kelstream", __LINE__); }
int refuseProperty(kelDatum*, std::int32_t, kelDatum*) { kelValueInternalError(34818, "kelstream", __LINE__); }
int classIdOf(kelDatum*) { return kelClassTextStream; }
int sizeOf(kelDatum*) { return int(sizeof(kelTextStreamValue)); }
int hasLinks(kelDatum*) { return 1; }
void getLinks(kelDatum* v, std::uint32_t* x, std::uint32_t* y) {
  auto* t = static_cast<kelTextStreamValue*>(v);
  if (x) *x = t->pair1;
  if (y) *y = t->pair2;
}
void setLinks(kelDatum* v, std::uint32_t x, std::uint32_t y) {
  auto* t = static_cast<kelTextStreamValue*>(v);
  t->pair1 = x, t->pair2 = y;
}
const kelClassDescription kDesc{kelClassTextStream, "TextStream"};
const kelClassDescription* descOf(kelDatum*) { return &kDesc; }

const kelSlotTable kTable = [] {
  kelSlotTable t{};
  kelFillHandleClassSlots(t, {kelAsSlot(&descOf), kelAsSlot(&destructor), kelAsSlot(&clearStream), kelAsSlot(&sizeOf),
                              kelAsSlot(&refuseCopy), kelAsSlot(&classIdOf), kelAsSlot(&refuseProperty),
                              kelAsSlot(&hasLinks), kelAsSlot(&getLinks), kelAsSlot(&setLinks), kelAsSlot(&dup)});
  return t;
}();

void* construct(void* storage, std::uintptr_t) {
  kelInitHeader(static_cast<kelDatum*>(storage), &kTable, kelClassTextStream,
                kelFlagFixedClass | kelFlagAssigned | kelFlagOwnsStorage, sizeof(kelTextStreamValue));
  return storage;
}
// Defined after kTable, so the slot table is filled before this object is constructed; keep that
// order.
const kelConstructorHooks<kelClassTextStream, sizeof(kelTextStreamValue), &construct> gInstaller;

constexpr std::uint8_t TS = kelClassTextStream;
// The four setPosition entries share one function, as it examines the argument's class itself. The
// two readLine entries need separate functions: 13 fills an array and 14 a single value.
const kelRoutineBinding kBindings[] = {
    {TS, 0, "create", create},
    {TS, 1, "open", open},
    {TS, 2, "close", close},
    {TS, 3, "size", size},
    {TS, 4, "position", position},
    {TS, 5, "eof", eof},
    {TS, 6, "setPosition", setPosition},
    {TS, 7, "setPosition", setPosition},
    {TS, 8, "setPosition", setPosition},
    {TS, 9, "setPosition", setPosition},
    {TS, 10, "writeString", writeString},
    {TS, 11, "writeLine", writeLine},
    {TS, 12, "readChars", readChars},
    {TS, 13, "readLine", readLineArray},
    {TS, 14, "readLine", readLineValue},
    {TS, 15, "home", home},
    {TS, 16, "end", end},
    {TS, 17, "commit", commit},
    {TS, 18, "advMatch", advMatch},
    {TS, 19, "unAssign", unAssign},
    {TS, 20, "isFixedType", isFixedType},
    {TS, 21, "DataType", dataType},
    {TS, 22, "isAssigned", isAssigned},
};

}  // namespace krtextstream

// The array is static, so the pointer stays valid for the whole run and the caller must not free
// it.
const kelRoutineBinding* kelTextStreamBindings(int* count) {
  *count = int(sizeof krtextstream::kBindings / sizeof krtextstream::kBindings[0]);
  return krtextstream::kBindings;
}

}  // namespace kelsys

// Passing null switches the check off again.
void kelSetBreakCheck(void (*check)()) { kelsys::krtextstream::gBreakCheck = check; }
