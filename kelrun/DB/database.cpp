// Database and Session: opening databases by alias in a session, their lists of cursors and
// tables, transactions, and the session's name locks.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "DB/args.h"
#include "DB/engine.h"
#include "DB/keldb.h"
#include "coresvc/dbconfig.h"
#include "kelrun/RTL/dynarray.h"
#include "kelrun/ui/trace.h"

namespace keldb {

// ---- Database ----------------------------------------------------------------------------------

namespace {
// The end of an open: the engine's answer as the method's result code (an undefined alias and a
// missing path by their own codes), and on success the handle with its record.
int finishOpen(DatabaseObj& d, WORD r, const char* alias, VNMSession* s, hZqeDb handle) {
  if (r == VNM_INVALID_ALIAS) {
    kelWarnCode(kMsgClass, kAliasUndefined, alias);
    return kAliasUndefined;
  }
  if (r == VNM_INVALID_PATH) {
    kelWarnCode(kMsgClass, kAliasPathMissing, alias);
    return kAliasPathMissing;
  }
  if (r) {
    kelWarnResult(r);
    return r;
  }
  d.db = handle;
  d.record = VNMfindDBbyHandle(s, handle);
  if (!d.record) {
    VNMcloseDatabase(s, handle);
    d.db = 0;
    return kInternal;
  }
  if (const kelSqlTraceHooks* t = kelGetSqlTraceHooks())
    if (t->setOptions) t->setOptions(handle, 0);
  return 0;
}

// The tracer hears of every database before it opens, so that its SQL can be traced.
void announceOpen() {
  if (const kelSqlTraceHooks* t = kelGetSqlTraceHooks())
    if (t->registerTrace) t->registerTrace(0, 1);
}
}  // namespace

int DatabaseObj::openByAlias(const char* alias, VNMSession* s) {
  close(false);
  session = s;
  hZqeDb handle = 0;
  announceOpen();
  WORD r = VNMopenDatabase(s, alias ? alias : "", "", 0, 0, 0, nullptr, &handle);
  return finishOpen(*this, r, alias ? alias : "", s, handle);
}

int DatabaseObj::openWithParams(const char* aliasText, VNMSession* s, kelDatum* params) {
  close(false);
  session = s;
  // The alias: between colons when the text begins with one, else the text itself.
  std::string alias = aliasText ? aliasText : "";
  if (!alias.empty() && alias[0] == ':') {
    const std::size_t end = alias.find(':', 1);
    alias = alias.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  if (alias.size() > VNM_PATH_MAX) alias.resize(VNM_PATH_MAX);
  std::vector<char> oemAlias(alias.size() + 1);
  VNMansiToOem(alias.c_str(), oemAlias.data());
  // The driver's optional parameters, name to value as texts of at most 127 characters.
  std::vector<ZqeFieldDesc> descs;
  std::vector<BYTE> values;
  // Room for every parameter at once: a growing buffer would leave the password's text behind in
  // the freed one.
  descs.reserve(VNM_PARAM_MAX);
  values.reserve(std::size_t(VNM_PARAM_MAX) * VNM_PARAM_VALUE);
  Temp it(kelInitDynIterator);
  kelDynIteratorAttach(it.v(), params);
  const char* key = nullptr;
  kelDatum* value = nullptr;
  bool given = false;
  while (descs.size() < VNM_PARAM_MAX && kelDynIteratorNext(it.v(), &key, &value)) {
    ZqeFieldDesc d;
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.name, key ? key : "", sizeof d.name - 1);
    d.type = ZQE_FLD_ALPHA;
    d.offset = WORD(descs.size() * VNM_PARAM_VALUE);
    d.length = VNM_PARAM_VALUE;
    d.units1 = VNM_PARAM_VALUE;
    std::string text;
    if (value && kelIsAssigned(kelResolveOperand(value))) {
      Temp t(kelInitString);
      try {
        kelAssign(t.v(), kelResolveOperand(value), 0);
        if (kelIsAssigned(t.v())) text = kelTextOf(t.v());
      } catch (const kelScriptError&) {}
      if (char* held = const_cast<char*>(kelTextOf(t.v()))) std::memset(held, 0, std::strlen(held));
    }
    values.resize(values.size() + VNM_PARAM_VALUE, 0);
    std::strncpy(reinterpret_cast<char*>(values.data() + d.offset), text.c_str(), VNM_PARAM_VALUE - 1);
    if (strcasecmp(d.name, "Password") == 0) {
      // The password of this open, kept in the OEM set until close.
      if (!password.empty()) std::fill(password.begin(), password.end(), '\0');
      std::vector<char> oem(text.size() + 1);
      VNMansiToOem(text.c_str(), oem.data());
      password.assign(oem.data());
      std::fill(oem.begin(), oem.end(), '\0');
      hasPassword = given = true;
    }
    std::fill(text.begin(), text.end(), '\0');
    descs.push_back(d);
  }
  hZqeDb handle = 0;
  announceOpen();
  WORD r = VNMopenDBinternal(s, oemAlias.data(), "", 0, 0, given ? password.c_str() : nullptr, LONG(descs.size()),
                             descs.empty() ? nullptr : descs.data(), values.empty() ? nullptr : values.data(), &handle,
                             given ? 0 : 1);
  std::fill(values.begin(), values.end(), 0);
  return finishOpen(*this, r, alias.c_str(), s, handle);
}

int DatabaseObj::openInSession(const char* alias, SessionObj* s) {
  int r = openByAlias(alias, s ? s->session : nullptr);
  owner = s;
  if (r == 0 && s && std::find(s->databases.begin(), s->databases.end(), this) == s->databases.end())
    s->databases.insert(s->databases.begin(), this);
  return r;
}

int DatabaseObj::close(bool keepRegistration) {
  // The cursors closed here may let go of their shares of this Database: the close holds one of
  // its own meanwhile, so that none of them deletes it under the close.
  ++holders;
  if (xact) endTransaction(2);
  if (isOpen()) {
    // Closing a cursor takes it out of the list.
    while (!cursors.empty()) {
      CursorObj* c = cursors.front();
      c->close(false);
      if (!cursors.empty() && cursors.front() == c) cursors.erase(cursors.begin());
    }
    while (!tables.empty()) {
      TableObj* t = tables.front();
      t->unAttach(true);
      if (!tables.empty() && tables.front() == t) tables.erase(tables.begin());
    }
    if (!keepRegistration && owner) {
      auto& list = owner->databases;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (const kelSqlTraceHooks* t = kelGetSqlTraceHooks())
      if (t->registerTrace) t->registerTrace(db, 0);
    VNMcloseDatabase(session, db);
  }
  if (!password.empty()) std::fill(password.begin(), password.end(), '\0');
  password.clear();
  hasPassword = false;
  delete xact;
  xact = nullptr;
  record = nullptr;
  db = 0;
  --holders;
  return 0;
}

DatabaseObj* kelNewPrivateDb() {
  auto* d = new DatabaseObj;
  d->privateShared = true;
  d->holders = 1;
  return d;
}

void kelReleasePrivateDb(DatabaseObj*& d) {
  DatabaseObj* p = d;
  d = nullptr;
  if (!p || --p->holders > 0) return;
  p->close(false);
  if (p->holders <= 0) delete p;
}

void DatabaseObj::registerCursor(CursorObj* c) {
  if (std::find(cursors.begin(), cursors.end(), c) == cursors.end()) cursors.insert(cursors.begin(), c);
}
void DatabaseObj::unregisterCursor(CursorObj* c) {
  auto it = std::find(cursors.begin(), cursors.end(), c);
  if (it != cursors.end()) cursors.erase(it);
}
void DatabaseObj::registerTable(TableObj* t) {
  if (std::find(tables.begin(), tables.end(), t) == tables.end()) tables.insert(tables.begin(), t);
}
void DatabaseObj::unregisterTable(TableObj* t) {
  auto it = std::find(tables.begin(), tables.end(), t);
  if (it != tables.end()) tables.erase(it);
}

bool DatabaseObj::isServer() const { return isOpen() && VNMdbServer(record) != 0; }

// The isolation level of a word, compared without case; -1 for another word.
int kelIsolationOfWord(const char* word) {
  if (!word) return -1;
  if (strcasecmp(word, "RepeatableRead") == 0) return ZQE_XIL_REPEATABLEREAD;
  if (strcasecmp(word, "DirtyRead") == 0) return ZQE_XIL_DIRTYREAD;
  if (strcasecmp(word, "ReadCommitted") == 0) return ZQE_XIL_READCOMMITTED;
  return -1;
}

// The desktop allows transactions on standard databases unless its setting
// "StandardTransactions" is "False".
bool kelStandardTransactionsAllowed() {
  APInfo* a = AppGetInfo();
  return a && (a->flags & APF_STANDARD_TRANSACTIONS) != 0;
}

int DatabaseObj::beginTransaction(int level) {
  if (!isOpen()) return kDbNotOpen;
  if (!isServer() && !kelStandardTransactionsAllowed()) {
    kelWarnCode(kMsgClass, kNoTransactions);
    return kNoTransactions;
  }
  if (xact) {
    kelWarnCode(kMsgClass, kTransactionActive);
    return kTransactionActive;
  }
  xact = new XactDesc;
  int r = xact->begin(db, level, "temp");
  if (r) {
    delete xact;
    xact = nullptr;
    kelWarnCode(kMsgClass, r);
  }
  return r;
}

int DatabaseObj::endTransaction(int mode) {
  if (!xact) return kNoActiveTransaction;
  int r = xact->end(db, mode);
  if (r == 0) {
    xact->reset();
    delete xact;
    xact = nullptr;
  }
  // After a rollback, whatever its result, the cursors of this database count their records
  // again and read what the transaction left.
  if (mode == 2)
    for (CursorObj* c : cursors)
      if (c->isOpen()) {
        c->link->recordCount = -1;
        Engine().forceReread(c->cursor());
        c->reread();
      }
  return r;
}

bool DatabaseObj::transactionActive() const { return xact && xact->isActive(db); }

}  // namespace keldb
