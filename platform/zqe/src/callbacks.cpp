// The engine's questions to its client: the input request of a table that was not found and
// the opening and closing of an alias's database. The record goes into the buffer the client
// registered with the callback (a record of the engine's own when that buffer is too small).
#include "callbacks.h"

#include <cstdio>
#include <cstring>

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

void Put(char* out, size_t size, const char* text) {
  std::snprintf(out, size, "%s", text);
}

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

}  // namespace zqe
