// The engine's questions to its client: the input request of a table that was not found and
// the opening and closing of an alias's database. The record goes into the buffer the client
// registered with the callback (a record of the engine's own when that buffer is too small).
#include "callbacks.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core.h"

namespace zqe {

namespace {

// A copy of the current session's callback of a kind, so that the client may register
// again while it answers.
bool SessionCallback(DWORD kind, Callback& out) {
  Session* s = CurrentSessionRec();
  if (!s) return false;
  auto it = s->callbacks.find(kind);
  if (it == s->callbacks.end() || !it->second.fn) return false;
  out = it->second;
  return true;
}

template <typename Record>
Record* RecordOf(const Callback& cb, Record& local) {
  Record* r = cb.buf && cb.bufLen >= sizeof(Record) ? static_cast<Record*>(cb.buf) : &local;
  std::memset(r, 0, sizeof(Record));
  return r;
}

void Put(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

}  // namespace

bool AskRetryTableNotFound(const std::string& name) {
  Callback cb;
  if (!SessionCallback(ZQE_CB_INPUTREQUEST, cb)) return false;
  ZqeInputRequest local;
  ZqeInputRequest* r = RecordOf(cb, local);
  r->request = ZQE_IR_TABLENOTFOUND;
  r->count = 2;
  r->selected = ZQE_IR_CANCEL;
  r->remember = 0;
  std::string shown = name.size() > 100 ? "..." + name.substr(name.size() - 97) : name;
  std::snprintf(r->message, sizeof r->message, "Table %s was not found.", shown.c_str());
  Put(r->choices[0].keyword, sizeof r->choices[0].keyword, "Cancel");
  Put(r->choices[0].help, sizeof r->choices[0].help, "Do not go on; the operation fails.");
  Put(r->choices[1].keyword, sizeof r->choices[1].keyword, "Retry");
  Put(r->choices[1].help, sizeof r->choices[1].help, "Look for the table again.");
  DWORD answer = cb.fn(ZQE_CB_INPUTREQUEST, cb.client, r);
  return answer == ZQE_IR_ANSWERED && r->selected == ZQE_IR_RETRY;
}

hZqeDb LoginOpen(const char* alias, WORD openMode, WORD shareMode, const char* password) {
  Callback cb;
  if (!alias || !*alias || !SessionCallback(ZQE_CB_DBLOGIN, cb)) return 0;
  ZqeLoginRecord local;
  ZqeLoginRecord* r = RecordOf(cb, local);
  Put(r->alias, sizeof r->alias, alias);
  r->openMode = openMode;
  r->shareMode = shareMode;
  if (password) Put(r->password, sizeof r->password, password);
  DWORD answer = cb.fn(ZQE_CB_DBLOGIN, cb.client, r);
  hZqeDb db = answer == ZQE_LOGIN_DONE && r->opened ? r->db : 0;
  volatile char* p = r->password;  // the password is not kept
  for (size_t i = 0; i < sizeof r->password; i++) p[i] = 0;
  return GetDb(db) ? db : 0;
}

void LoginClose(hZqeDb db) {
  Callback cb;
  if (!db || !SessionCallback(ZQE_CB_DBLOGIN, cb)) return;
  ZqeLoginRecord local;
  ZqeLoginRecord* r = RecordOf(cb, local);
  r->db = db;
  r->opened = 1;
  cb.fn(ZQE_CB_DBLOGIN, cb.client, r);
}

namespace {

bool HaveResolver() { return S().refData && S().refCall; }

}  // namespace

bool LocateMemoText(const std::string& value, size_t* offset, size_t* length) {
  Callback cb;
  if (!HaveResolver() || !SessionCallback(ZQE_CB_MEMOTEXT, cb)) return false;
  // The record is the client's (its version and size are its own); without one, the
  // engine's layout.
  ZqeMemoLocator local{3, sizeof(ZqeMemoLocator), 0, 0, 0, 0, 0, 0};
  ZqeMemoLocator* r = cb.buf && cb.bufLen >= sizeof(ZqeMemoLocator) ? static_cast<ZqeMemoLocator*>(cb.buf) : &local;
  const WORD kWindow = 16;
  r->sizeA = r->sizeB = kWindow;
  if (cb.fn(ZQE_MEMO_SETUP, cb.client, r) != 1) return false;
  bool found = false;
  DWORD reader = r->reader;
  auto* w = reinterpret_cast<ZqeMemoWindow*>(S().refData(r->windowA));
  if (w && reader && cb.fn(ZQE_MEMO_RESTART, cb.client, r) == 6) {
    // The reader asks for the header first, then points the window at the text.
    for (int round = 0; round < 3 && !found; round++) {
      BYTE* buffer = S().refData(w->buffer);
      if (!buffer) break;
      size_t at = w->offset, n = std::min<size_t>(w->length, kWindow);
      std::memset(buffer, 0, n);
      if (at < value.size()) std::memcpy(buffer, value.data() + at, std::min(n, value.size() - at));
      if (S().refCall(reader, w) != ZQE_MEMO_WINDOW) break;
      if (w->offset == 0) continue;
      if (w->offset > value.size()) break;
      *offset = w->offset;
      *length = std::min<size_t>(w->length, value.size() - w->offset);
      found = true;
    }
  }
  cb.fn(ZQE_MEMO_TEARDOWN, cb.client, r);
  return found;
}

BlobConversion ConvertBlob(WORD sourceType, WORD targetType, WORD targetSubtype, const std::string& source,
                           std::string& target) {
  Callback cb;
  if (!HaveResolver() || !SessionCallback(ZQE_CB_BLOBCONVERT, cb)) return BlobConversion::NotHere;
  ZqeBlobConvRequest local;
  ZqeBlobConvRequest* r = RecordOf(cb, local);
  r->code = ZQE_BCR_CHOOSE;
  r->sourceType = sourceType;
  r->targetType = targetType;
  if (cb.fn(ZQE_CB_BLOBCONVERT, cb.client, r) != ZQE_BC_CONVERTER || !r->converter) return BlobConversion::NotHere;
  const DWORD converter = r->converter;
  r->code = ZQE_BCR_BEGIN;
  DWORD began = cb.fn(ZQE_CB_BLOBCONVERT, cb.client, r);
  BYTE* base = began == ZQE_BC_BEGUN ? S().refData(r->data) : nullptr;
  const size_t size = r->bufferSize;
  bool failed = !base || !size;
  // What the conversion writes goes into a target of its own; a client that never finishes
  // or writes far beyond any converted form is stopped.
  std::string out;
  const size_t stepLimit = 1024 + 4 * source.size(), outLimit = (1u << 20) + 4 * source.size();
  for (size_t step = 0; !failed; step++) {
    if (step > stepLimit) {
      failed = true;
      break;
    }
    LONG answer = S().refCall(converter, r);
    if (answer != LONG(ZQE_BC_CONTINUE)) break;
    BYTE* data = S().refData(r->data);
    auto inBuffer = [&](size_t n) { return data && data >= base && size_t(data - base) + n <= size; };
    size_t from = r->sourcePos < source.size() ? r->sourcePos : source.size();
    switch (r->code) {
      case ZQE_BCOP_READ: {
        size_t n = std::min<size_t>(r->count, source.size() - from);
        if (!inBuffer(n)) {
          failed = true;
          break;
        }
        if (n) std::memcpy(data, source.data() + from, n);
        r->count = DWORD(n);
        r->sourcePos = DWORD(from + n);
        break;
      }
      case ZQE_BCOP_WRITE:
      case ZQE_BCOP_COPY: {
        bool copy = r->code == ZQE_BCOP_COPY;
        size_t n = copy ? std::min<size_t>(r->count, source.size() - from) : r->count;
        if ((!copy && !inBuffer(n)) || size_t(r->targetPos) + n > outLimit) {
          failed = true;
          break;
        }
        if (out.size() < r->targetPos + n) out.resize(r->targetPos + n, '\0');
        if (n) std::memcpy(&out[r->targetPos], copy ? source.data() + from : reinterpret_cast<const char*>(data), n);
        r->targetPos += DWORD(n);
        if (copy) r->sourcePos = DWORD(from + n);
        break;
      }
      case ZQE_BCOP_LENGTH: r->sourcePos = DWORD(source.size()); break;
      case ZQE_BCOP_GIVEUP: failed = true; break;
      // Each side's text comes and goes in its own table's code page: no table is needed.
      case ZQE_BCOP_TABLE: r->count = 0; break;
      case ZQE_BCOP_SUBTYPE:
        if (!inBuffer(2)) {
          failed = true;
          break;
        }
        data[0] = BYTE(targetSubtype);
        data[1] = BYTE(targetSubtype >> 8);
        break;
      default: failed = true; break;
    }
  }
  r->code = ZQE_BCR_END;
  cb.fn(ZQE_CB_BLOBCONVERT, cb.client, r);
  if (failed) return BlobConversion::Failed;
  target = std::move(out);
  return BlobConversion::Converted;
}

void TraceSql(hZqeDb db, const std::string& text) {
  Database* d = GetDb(db);
  Callback cb;
  if (!d || !d->sqlTrace || !SessionCallback(ZQE_CB_SQLTRACE, cb)) return;
  constexpr size_t kHeader = 6, kRecord = 8198;
  std::vector<char> local;
  char* record = static_cast<char*>(cb.buf);
  size_t size = cb.bufLen;
  if (!record || size <= kHeader) {
    local.assign(kRecord, 0);
    record = local.data();
    size = kRecord;
  }
  std::memset(record, 0, kHeader);
  size_t n = std::min(text.size(), size - kHeader - 1);
  std::memcpy(record + kHeader, text.data(), n);
  record[kHeader + n] = 0;
  cb.fn(ZQE_CB_SQLTRACE, cb.client, record);
}

}  // namespace zqe

using namespace zqe;

ZQEAPI ZqeSetClientReferences(ZqeRefDataFn data, ZqeRefCallFn call) {
  LOCKED_STATE;
  if (!data != !call) return Report(ZQE_INVALIDPARAM, "");
  S().refData = data;
  S().refCall = call;
  return Report(ZQE_OK, "");
}
