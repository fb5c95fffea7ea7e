// The statement blocks compiled into calls of the class library's intrinsics: event statements,
// index blocks, table creation, pop-up menu switches, and query and SQL texts with their
// substitutions.
#include <cctype>
#include <cstring>

#include "internal.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelrun/Grammar/kellibry.h"

namespace kelcomp {

using namespace kelexec;

namespace {
bool anyOf(int c, std::initializer_list<int> classes) {
  for (int k : classes)
    if (c == k) return true;
  return false;
}
}  // namespace

// ENABLEDEFAULT, DISABLEDEFAULT, DODEFAULT and PASSEVENT: only in built-in event methods. The
// first three set the method's hidden flag of the default behaviour.
void Compiler::parseEventStatement(int term) {
  next();
  if (!(rs->routine->method && builtIn && methodId >= 0 && methodId <= 32 && methodId != 27)) error(mEventStmt);
  auto flag = [&]() {
    if (!rs->defaultFlag) {
      rs->defaultFlag = allocLocal(sizeOf(TypeRef{kelClassLogical, nullptr}));
      // True until a statement turns the default off.
      rs->data.push_back(Datum{rs->defaultFlag, kelClassLogical, {1, 0, 0, 0}});
    }
    Value f{TypeRef{kelClassLogical, nullptr}};
    f.codeStart = here();
    f.assignable = true;
    emitPushRefStack(rs->defaultFlag);
    return f;
  };
  auto eventInfo = [&]() {
    Symbol* e = current->find("EVENTINFO");
    for (Scope* s = current; !e && s; s = s->parent) e = s->find("EVENTINFO");
    if (!e || e->kind != kVar) error(mEventStmt);
    Value v{e->type, e, true, true, false, here()};
    pushRef(e);
    return v;
  };
  if (term == tENABLEDEFAULT || term == tDISABLEDEFAULT || term == tDODEFAULT) {
    const Value f = flag();
    callIntrinsicProc(term == tENABLEDEFAULT ? "KEL$SETTRUE" : "KEL$SETFALSE", {f}, false, 0, f.codeStart);
  }
  if (term == tDODEFAULT || term == tPASSEVENT) {
    const Value e = eventInfo();
    callIntrinsicProc(term == tDODEFAULT ? "KEL$DEFAULT" : "KEL$PASS", {e}, false, 0, e.codeStart);
  }
}

// INDEX table { option } ON field { , field } [ TO name | TAG name [ OF file ] [ FOR condition ] ]
// ENDINDEX; the short form INDEX MAINTAINED table ON fields ENDINDEX takes no TO or TAG.
void Compiler::parseIndex() {
  next();
  auto proc = [&](const char* name, const Value* arg) {
    std::vector<Value> args;
    if (arg) args.push_back(*arg);
    callIntrinsicProc(name, args, false, 0, arg ? arg->codeStart : here());
    releaseTemps();
  };
  auto option = [&](int t) -> const char* {
    switch (t) {
      case tMAINTAINED: return "KEL$SETINDEXMAINTAINED";
      case tCASEINSENSITIVE: return "KEL$SETINDEXCASEINSENSITIVE";
      case tDESCENDING: return "KEL$SETINDEXDESCENDING";
      case tUNIQUE: return "KEL$SETINDEXUNIQUE";
      case tPRIMARY: return "KEL$SETINDEXPRIMARY";
      default: return nullptr;
    }
  };
  auto textArg = [&](const char* name) {
    Value v = parseExpr();
    if (!anyOf(v.type.classId, {kelClassString, kelClassAnyType})) error(mExpectString);
    callIntrinsicProc(name, {v}, false, 0, v.codeStart);
    releaseTemps();
  };
  proc("KEL$STARTINDEX", nullptr);
  const bool shortForm = tok.term == tMAINTAINED;
  if (shortForm) {
    next();
    proc("KEL$SETINDEXMAINTAINED", nullptr);
  }
  {
    Value t = parseExpr();
    if (!anyOf(t.type.classId, {kelClassTCursor, kelClassTable, kelClassAnyType, kelClassString}))
      error(mExpectTableTCursorString);
    proc("KEL$SETINDEXSRCTABLE", &t);
  }
  if (!shortForm) {
    while (const char* name = option(tok.term)) {
      next();
      proc(name, nullptr);
    }
  }
  if (tok.term != tON) syntaxError({tON});
  do {
    next();
    Value f = parseExpr();
    if (!anyOf(f.type.classId, {kelClassString, kelClassSmallInt, kelClassAnyType})) error(mExpectStringSmallInt);
    proc("KEL$SETINDEXFIELD", &f);
  } while (tok.term == tCOMMA);
  if (!shortForm) {
    if (accept(tTO)) {
      textArg("KEL$SETINDEXID");
    } else if (accept(tTAG)) {
      textArg("KEL$SETINDEXTAGNAME");
      if (accept(tOF)) textArg("KEL$SETINDEXID");
      if (accept(tFOR)) textArg("KEL$SETINDEXSUBSET");
    }
  }
  if (tok.term != tENDINDEX) syntaxError({tENDINDEX});
  next();
  proc("KEL$ENDINDEX", nullptr);
}

// SWITCHMENU { CASE string : statements } [ OTHERWISE : statements ] ENDSWITCHMENU: a jump to
// the menu table after the cases; the table pushes the case texts and opSwitchMenu continues at
// the chosen case.
void Compiler::parseSwitchMenu() {
  next();
  const std::uint32_t toTable = jumpForward(opJump);
  std::vector<std::pair<std::int32_t, std::uint32_t>> cases;  // text constant, code position
  std::vector<std::uint32_t> ends;
  std::int32_t otherwise = -1;
  while (tok.term == tCASE) {
    next();
    if (tok.term != tSTRING) syntaxError({tSTRING});
    const std::string text = decodeString(tok);
    next();
    if (tok.term != tCOLON) {
      next();
      error(mColon);
    }
    next();
    if (cases.size() >= 64) error(mTooManyArgs);
    cases.push_back({constant(kelClassString, 0, 0, text), here()});
    parseStatements({});
    ends.push_back(jumpForward(opJump));
  }
  if (tok.term == tOTHERWISE) {
    next();
    if (tok.term != tCOLON) {
      next();
      error(mColon);
    }
    next();
    otherwise = std::int32_t(here());
    parseStatements({});
    ends.push_back(jumpForward(opJump));
  }
  if (tok.term != tENDSWITCHMENU && tok.term != tEOF && tok.term != tENDMETHOD && tok.term != tENDPROC &&
      tok.term != tENDIF && tok.term != tENDWHILE && tok.term != tENDFOR && tok.term != tENDSWITCH &&
      tok.term != tENDSCAN && tok.term != tENDFOREACH && tok.term != tENDTRY && tok.term != tONFAIL) {
    next();
    error(mCase);
  }
  closeKeyword(tENDSWITCHMENU, mEndSwitchMenu);
  patchHere(toTable);
  for (const auto& c : cases) emitPushRefData(c.first);
  emitSwitchMenu(cases.size());
  for (const auto& c : cases) {
    const std::uint32_t entry = here();
    u32(std::uint32_t(std::int32_t(c.second) - std::int32_t(entry)));
  }
  {
    const std::uint32_t entry = here();
    u32(otherwise >= 0 ? std::uint32_t(otherwise - std::int32_t(entry)) : 4u);
  }
  for (std::uint32_t at : ends) patchHere(at);
}

// target = CREATE [name] [AS type] [DATABASE db] { clause } ENDCREATE: the Table's intrinsics in
// source order, each on a copy of the target pushed before it.
void Compiler::parseCreate(const Value& target) {
  next();
  if (target.type.classId != kelClassTable) error(mExpectTable);
  const std::uint8_t tc = kelClassTable | kelVarClassBit;
  auto copy = [&]() { emitPushLast(); };
  auto one = [&](const char* name, int noMatch, const std::vector<int>& allowed, int typeMsg) {
    copy();
    Value v = parseExpr();
    if (v.noValue) error(noValueMessage(v));
    if (!allowed.empty()) {
      bool ok = false;
      for (int k : allowed) ok = ok || v.type.classId == k;
      if (!ok) error(typeMsg);
    }
    const int cls = v.type.classId == kelClassUIObject ? kelClassAnyType : v.type.classId;
    callIntrinsicMethod(name, {tc, cls}, 2, noMatch);
    releaseTemps();
  };
  copy();
  callIntrinsicMethod("KEL$STARTTABLE", {tc}, 1, 0);
  // The table name: the first expression after CREATE.
  const int t = tok.term;
  if (t != tAS && t != tDATABASE && t != tLIKE && t != tSTRUCT && t != tINDEXSTRUCT && t != tREFINTSTRUCT &&
      t != tSECSTRUCT && t != tWITH && t != tWHERE && t != tWITHOUT && t != tKEY && t != tLANGUAGEDRIVER &&
      t != tVERSIONLEVEL && t != tENDCREATE)
    one("KEL$SETTABLENAME", mExpectString, {}, 0);
  const std::vector<int> text{kelClassString, kelClassAnyType};
  const std::vector<int> field{kelClassString, kelClassSmallInt, kelClassAnyType};
  for (;;) {
    const int c = tok.term;
    if (c == tENDCREATE) break;
    if (c == tEOF) syntaxError({tENDCREATE});
    next();
    switch (c) {
      case tAS: one("KEL$SETTABLETYPE", 0, text, mExpectString); break;
      case tDATABASE: one("KEL$SETDB", 0, {kelClassDatabase}, mExpectDatabase); break;
      case tLIKE: one("KEL$FROMX", mExpectTable, {}, 0); break;
      case tSTRUCT: one("KEL$STRUCT", mExpectTable, {}, 0); break;
      case tINDEXSTRUCT: one("KEL$INDEXSTRUCT", mExpectTable, {}, 0); break;
      case tREFINTSTRUCT: one("KEL$REFINTSTRUCT", mExpectTable, {}, 0); break;
      case tSECSTRUCT: one("KEL$SECSTRUCT", mExpectTable, {}, 0); break;
      case tLANGUAGEDRIVER: one("SET$LANGUAGEDRIVER", mExpectTable, {}, 0); break;
      case tVERSIONLEVEL: one("SET$TABLEVERSION", mExpectTable, {}, 0); break;
      case tWITHOUT:
      case tKEY:
        for (;;) {
          one(c == tKEY ? "KEL$SETKEYFIELD" : "KEL$WITHOUT", 0, field, mExpectStringSmallInt);
          if (!accept(tCOMMA)) break;
        }
        break;
      case tWITH:
      case tWHERE:
        for (;;) {
          copy();
          Value a = parseExpr();
          if (c == tWITH ? !anyOf(a.type.classId, {kelClassString, kelClassAnyType})
                         : !anyOf(a.type.classId, {kelClassString, kelClassSmallInt, kelClassAnyType}))
            error(c == tWITH ? mExpectString : mExpectStringSmallInt);
          if (c == tWITH) {
            if (tok.term != tCOLON) syntaxError({tCOLON});
          } else if (tok.term != tIS) {
            syntaxError({tIS});
          }
          next();
          Value b = parseExpr();
          if (c == tWITH && !anyOf(b.type.classId, {kelClassString, kelClassAnyType})) error(mExpectString);
          if (b.noValue) error(noValueMessage(b));
          callIntrinsicMethod(c == tWITH ? "KEL$WITH" : "KEL$WHERE",
                              {tc, a.type.classId == kelClassUIObject ? kelClassAnyType : a.type.classId,
                               b.type.classId == kelClassUIObject ? kelClassAnyType : b.type.classId},
                              3, c == tWITH ? mExpectString : 0);
          releaseTemps();
          if (!accept(tCOMMA)) break;
        }
        break;
      default: error(mSyntax);
    }
  }
  next();
  callIntrinsicMethod("KEL$ENDTABLE", {tc}, 1, 0);
}

// target = QUERY ... ENDQUERY or target = SQL ... ENDSQL: the raw text with each "~" substitution
// compiled and pushed; the text goes inline and opQuery runs it with the values.
void Compiler::parseQueryBlock(const Value& target, bool sql) {
  if (target.type.classId != (sql ? kelClassSQL : kelClassQuery)) error(mExpectQuery);
  const char* endWord = sql ? "ENDSQL" : "ENDQUERY";
  const size_t endLen = std::strlen(endWord);
  std::string text;
  std::vector<std::uint16_t> subs;
  // Raw reading starts at the word QUERY itself, or just after the word SQL.
  const char* from = sql ? tok.end : tok.start;
  pos = tok.end;
  line = tok.line, lineStart = tok.lineStart;
  auto advance = [&]() {
    const char c = *pos++;
    if (c == '\r') {
      if (*pos == '\n') ++pos;
      ++line, lineStart = pos;
    } else if (c == '\n') {
      ++line, lineStart = pos;
    }
  };
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*pos);
    if (c == 0) {
      tok = Token{};
      tok.start = tok.end = pos;
      tok.line = line, tok.lineStart = lineStart;
      tok.term = tEOF;
      haveLast = false;
      error(sql ? mEndSql : mEndQuery);
    }
    if (c == '"') {
      advance();
      while (*pos && *pos != '"') {
        if (*pos == '\\' && pos[1]) advance();
        advance();
      }
      if (*pos) advance();
      continue;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c == '#' || c == '!' || c >= 128) {
      const char* w = pos;
      while (std::isalnum(static_cast<unsigned char>(*pos)) || *pos == '_' || *pos == '$' || *pos == '#' ||
             *pos == '!' || static_cast<unsigned char>(*pos) >= 128)
        ++pos;
      if (size_t(pos - w) == endLen && upperOf(w, endLen) == endWord) {
        text.append(from, sql ? w : pos);
        break;
      }
      continue;
    }
    if (c == '~') {
      text.append(from, pos);
      ++pos;
      next();
      if (tok.term != tVAR_IDEN && tok.term != tREC_IDEN && tok.term != tLPAREN && tok.term != tIDENTIFIER)
        syntaxError({tVAR_IDEN});
      const bool saved = assignTarget;
      assignTarget = false;
      Value v = parseOperand();
      assignTarget = saved;
      if (v.noValue || v.type.classId > kelClassUIObject) error(mWrongType);
      if (subs.size() >= 200) error(mQueryVars);
      if (text.size() > 65000) error(mOutOfMemory);
      subs.push_back(std::uint16_t(text.size()));
      // Raw reading goes on at the token the expression stopped before.
      from = pos = tok.start;
      line = tok.line, lineStart = tok.lineStart;
      continue;
    }
    advance();
  }
  text.push_back(0);
  if (text.size() > 65000) error(mOutOfMemory);
  flushDebug();
  emitPushRefCode(text.size());
  code.insert(code.end(), text.begin(), text.end());
  emitQuery(subs.size());
  for (std::uint16_t s : subs) u16(s);
  // The scanner goes on after the end word.
  next();
}

}  // namespace kelcomp
