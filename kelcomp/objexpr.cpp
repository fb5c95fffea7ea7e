// Member chains, object expressions and properties: calls of the class library's methods on
// values, fields of records and of cursors, the named objects of the form, properties read and
// assigned, and automation members bound by name at run time.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "kelexec/EXECUTE/opcodes.h"
#include "kelrun/Grammar/kellibry.h"

namespace kelcomp {

using namespace kelexec;

namespace {
constexpr std::uint32_t kLateBoundMark = 0x4200000;

bool isSeparator(int t) { return t == tDOT || t == tQUOTE || t == tCARET; }

// Whether the class itself (not a class it converts to) has a method of the name.
bool classOwnsMethod(int classId, const std::string& upperName) {
  const kelExternalClassDefinition* c = classId >= 0 && classId < kelClassIdSlots ? GetRtlClassInfo()[classId] : nullptr;
  if (!c) return false;
  for (int32_t i = 0; i < c->cMethods; ++i)
    if (c->classMethods[i].methodName && upperOf(c->classMethods[i].methodName, std::strlen(c->classMethods[i].methodName)) == upperName)
      return true;
  return false;
}
bool isMemberName(int t) { return isNameTerm(t) || t == tTYPE || t == tCREATE; }

bool isUserInterfaceClass(int c) {
  return c == kelClassUIObject || c == kelClassForm || c == kelClassTableView || c == kelClassReport ||
         (c >= 53 && c <= 59) || c == 71;
}

// The object words, which the caller declares as objects of the document's root.
bool isObjectWord(const std::string& u) {
  return u == "SELF" || u == "CONTAINER" || u == "ACTIVE" || u == "SUBJECT" || u == "LASTMOUSECLICKED" ||
         u == "LASTMOUSERIGHTCLICKED";
}

std::string joined(const std::vector<std::string>& names, size_t from, size_t to) {
  std::string r;
  for (size_t k = from; k < to; ++k) r += (k > from ? "." : "") + names[k];
  return r;
}

std::uint8_t argClass(const Value& v) { return std::uint8_t(v.type.classId | (v.assignable ? kelVarClassBit : 0)); }
}  // namespace

// A call stands as a statement when it is the statement's leading operand and nothing follows
// it that uses its value.
bool Compiler::statementCall() const {
  return assignTarget && tok.term != tEQ && !isSeparator(tok.term) && tok.term != tLBRACK;
}

// name { separator name }, up to a name followed by "(" (a method) or a computed name.
Compiler::NameRun Compiler::gatherNames(bool afterCaret) {
  NameRun run;
  for (;;) {
    if (tok.term == tSTRING) {
      run.names.push_back(decodeString(tok));
      run.toks.push_back(tok);
      next();
    } else if (isMemberName(tok.term)) {
      const Token m = tok;
      next();
      if (tok.term == tLPAREN) {
        run.method = true;
        run.methodTok = m;
        run.methodLate = afterCaret;
        return run;
      }
      run.names.push_back(m.upper());
      run.toks.push_back(m);
    } else {
      syntaxError({tIDENTIFIER});
    }
    if (!isSeparator(tok.term)) return run;
    afterCaret = tok.term == tCARET;
    if (afterCaret && run.caretAt < 0) {
      run.caretAt = int(run.names.size());
      run.caretTok = tok;
    }
    next();
    if (tok.term == tLPAREN) {
      run.computedNext = true;
      return run;
    }
  }
}

// The member chain after a value: indexes, fields, bound names, properties and method calls.
Value Compiler::parseChain(Value v) {
  // A method call in the chain parses the rest of the chain inside it.
  const Nest nest(*this);
  for (;;) {
    if (tok.term == tLBRACK) {
      if (v.type.classId != kelClassArray && v.type.classId != kelClassDynArray) return v;
      v = parseIndexed(v);
      continue;
    }
    if (!isSeparator(tok.term)) return v;
    // The caret marks a member bound late by name: an automation value's (an AnyType may hold
    // one at run time), or on an object the members of an OLE control.
    const int c = v.type.classId;
    if (tok.term == tCARET && c != kelClassOleAuto && c != kelClassAnyType && !v.oleControl)
      errorAt(isUserInterfaceClass(c) ? mOleControlExpected : mOleAutoExpected, tok);
    const bool caret = tok.term == tCARET;
    next();
    bool computed = tok.term == tLPAREN;
    if (!computed) {
      const NameRun run = gatherNames(caret);
      v = applyNames(v, run, 0, caret && v.oleControl);
      computed = run.computedNext;
    }
    if (computed) {
      const bool saved = assignTarget;
      assignTarget = false;
      next();
      Value key = parseExpr();
      if (tok.term != tRPAREN) syntaxError({tRPAREN, tOR});
      next();
      assignTarget = saved;
      v = bindKey(v, key);
    }
  }
}

// The names of a run applied to a value, by the value's class.
Value Compiler::applyNames(Value v, const NameRun& run, size_t i, bool members) {
  const size_t end = run.names.size();
  bool hadProperty = false;
  if (members && i < end) {
    // The control's own property, by its whole dotted name.
    v = propertyPart(v, joined(run.names, i, end), run.toks[i], run.method, true);
    i = end;
    hadProperty = true;
  }
  while (i < end) {
    const int c = v.type.classId;
    if (hadProperty) errorAt(mNoSuchProperty, run.toks[i]);
    if (c == kelClassRecord) {
      v = recordField(v, run.names[i], run.toks[i]);
      ++i;
      continue;
    }
    if (c == kelClassOleAuto) {
      // Every name of an automation value is a member bound by name.
      v = propertyPart(v, joined(run.names, i, end), run.toks[i], run.method);
      i = end;
      hadProperty = true;
      continue;
    }
    bool takes = false;
    const std::vector<std::string> rest(run.names.begin() + std::ptrdiff_t(i), run.names.end());
    const int at = PropertyPartStart(rest, c, &takes);
    if (!takes) errorAt(mNoSuchProperty, run.toks[i]);
    if (at != 0) {
      // The object part, bound by its text at run time.
      const size_t stop = at < 0 ? end : i + size_t(at);
      v = bindText(v, joined(run.names, i, stop), run.toks[i]);
      i = stop;
      continue;
    }
    v = propertyPart(v, joined(run.names, i, end), run.toks[i], run.method);
    i = end;
    hadProperty = true;
  }
  if (run.method) {
    if (hadProperty && v.type.classId != kelClassOleAuto && !v.property) errorAt(mPropertyBeforeMethod, run.methodTok);
    v = callOnValue(v, run.methodTok, run.methodLate);
    v = parseChain(v);
  }
  return v;
}

// A named object of the form: a hidden UIObject local initialised with the object's dotted path,
// attached to the object lazily at run time. Names of its child objects extend the path at
// compile time; the rest is a property or a method.
Value Compiler::parseObjectExpr(Symbol* object, const Token& t) {
  const std::uint32_t start = here();
  // After the names, a computed name in parentheses binds the object by it.
  auto finish = [this](Value v, const NameRun& run) {
    if (run.computedNext) {
      next();
      Value key = parseExpr();
      if (tok.term != tRPAREN) syntaxError({tRPAREN, tOR});
      next();
      v = bindKey(v, key);
    }
    return parseChain(v);
  };
  std::string text;
  if (isObjectWord(object->name)) {
    text = object->name;
  } else {
    for (const std::string& n : object->path) text += (text.empty() ? "" : ".") + upperOf(n.data(), n.size());
  }
  if (!isSeparator(tok.term)) return hiddenObject(text, start);
  if (tok.term == tCARET) {
    // The members of an OLE control, right after the object's name.
    if (!isOleControl(object)) errorAt(mOleControlExpected, tok);
    next();
    if (tok.term == tLPAREN) return parseChain(hiddenObject(text, start));
    const NameRun run = gatherNames(true);
    Value v = hiddenObject(text, start);
    v.object = object->name == "SELF" ? self : object;
    v.oleControl = true;
    return finish(applyNames(v, run, 0, true), run);
  }
  next();
  if (tok.term == tLPAREN) return parseChain(hiddenObject(text, start));
  NameRun run = gatherNames();
  // Names after a caret are members, never child objects.
  const size_t objectsEnd = run.caretAt < 0 ? run.names.size() : size_t(run.caretAt);
  size_t i = 0;
  Symbol* o = object;
  if (isObjectWord(object->name)) {
    // The object a word names is known at run time only: the names before the property part
    // (all of them when there is none) are objects found from it by their text then.
    bool takes = false;
    const int at = PropertyPartStart(run.names, kelClassUIObject, &takes);
    const size_t stop = std::min(at < 0 ? run.names.size() : size_t(at), objectsEnd);
    for (; i < stop; ++i) text += "." + run.names[i];
  }
  while (i < objectsEnd && o->objectScope) {
    Symbol* child = o->objectScope->find(run.names[i]);
    if (!child || child->kind != kObject) break;
    o = child;
    text += "." + run.names[i];
    ++i;
  }
  Value v = hiddenObject(text, start);
  // The object the expression designates at compile time: a named object, or the object that
  // owns the method being compiled for the word SELF.
  v.object = object->name == "SELF" && i == 0 ? self : o;
  if (isObjectWord(o->name) && o->name != "SELF") v.object = nullptr;
  if (run.caretAt >= 0 && size_t(run.caretAt) == i) {
    // A caret right after the object path: the rest are the members of an OLE control. An
    // object reached from a word by its text is known only at run time, so it is not one.
    if (isObjectWord(o->name) || !isOleControl(o)) errorAt(mOleControlExpected, run.caretTok);
    v.oleControl = true;
    return finish(applyNames(v, run, i, true), run);
  }
  if (i < run.names.size()) {
    bool takes = false;
    const std::vector<std::string> rest(run.names.begin() + std::ptrdiff_t(i), run.names.end());
    const int at = PropertyPartStart(rest, kelClassUIObject, &takes);
    // The names before the property part (all of them when there is none) must be objects: a
    // property there is one left where only an object may stand.
    if (at != 0 && kelGetFullPropertyId(run.names[i].c_str()) != 0) errorAt(mNotProperty, run.toks[i]);
    if (at < 0) errorAt(mObjectOrProperty, run.toks[i]);
    if (at > 0) errorAt(mObjectExpected, run.toks[i]);
  }
  (void)t;
  return finish(applyNames(v, run, i), run);
}

// Whether a named object (or the word SELF, for the object that owns the method) is an OLE
// control; the other object words designate objects known only at run time.
bool Compiler::isOleControl(const Symbol* object) const {
  if (object->name == "SELF") return self && self->oleControl;
  return !isObjectWord(object->name) && object->oleControl;
}

// '' name { . name }: an object named by its text, bound at run time from self.
Value Compiler::parseQuotedName() {
  const std::uint32_t start = here();
  next();
  std::string text;
  for (;;) {
    if (!isMemberName(tok.term) && tok.term != tSTRING) syntaxError({tIDENTIFIER});
    text += (text.empty() ? "" : ".") + (tok.term == tSTRING ? decodeString(tok) : tok.upper());
    next();
    if (tok.term != tDOT) break;
    next();
  }
  return parseChain(hiddenObject(text, start));
}

Value Compiler::hiddenObject(const std::string& text, std::uint32_t start) {
  if (!rs) internalError("genstart");
  auto it = rs->hiddenObjects.find(text);
  std::int32_t at;
  if (it != rs->hiddenObjects.end()) {
    at = it->second;
  } else {
    at = allocLocal(sizeOf(TypeRef{kelClassUIObject, nullptr}));
    Datum d{at, kelClassUIObject, {}};
    d.image.assign(text.begin(), text.end());
    d.image.push_back(0);
    rs->data.push_back(d);
    rs->hiddenObjects[text] = at;
  }
  flushDebug();
  emitPushRefStack(at);
  Value v{TypeRef{kelClassUIObject, nullptr}};
  v.codeStart = start;
  v.assignable = true;
  return v;
}

// value.name bound by its text at run time: "KEL$BIND" of (class, String) into a UIObject.
Value Compiler::bindText(Value v, const std::string& text, const Token& at) {
  if (text.size() > 255) errorAt(mStringTooLong, at);
  const std::int32_t c = constant(kelClassString, 0, 0, text);
  emitPushRefData(c);
  int dispatch = 0, result = 0, flags = 0;
  if (lookupMethod("KEL$BIND", {argClass(v), kelClassString, kelClassUIObject}, &dispatch, &result, &flags) != 0 ||
      !(flags & kelMethodVirtual))
    errorAt(mObjectProperty, at);
  const std::int32_t t = temp(TypeRef{kelClassUIObject, nullptr});
  emitSwitchStack();
  emitCallTempTWO(t, dispatch, kelClassUIObject);
  Value r{TypeRef{kelClassUIObject, nullptr}};
  r.codeStart = v.codeStart;
  r.assignable = true;
  return r;
}

// value.(expression): bound by the computed name or number.
Value Compiler::bindKey(Value v, const Value& key) {
  if (key.noValue) error(noValueMessage(key));
  int dispatch = 0, result = 0, flags = 0;
  if (lookupMethod("KEL$BIND", {argClass(v), std::uint8_t(scalarOf(key.type.classId)), kelClassUIObject}, &dispatch,
                   &result, &flags) != 0 ||
      !(flags & kelMethodVirtual))
    error(mObjectProperty);
  const std::int32_t t = temp(TypeRef{kelClassUIObject, nullptr});
  emitSwitchStack();
  emitCallTempTWO(t, dispatch, kelClassUIObject);
  Value r{TypeRef{kelClassUIObject, nullptr}};
  r.codeStart = v.codeStart;
  r.assignable = true;
  return r;
}

// record.field: the field's number through the element operator of Record.
Value Compiler::recordField(Value v, const std::string& name, const Token& at) {
  if (!v.type.rec) errorAt(mRecordElement, at);
  int number = 0;
  TypeRef fieldType;
  for (size_t k = 0; k < v.type.rec->fields.size(); ++k)
    if (v.type.rec->fields[k].first == name) {
      number = int(k + 1);
      fieldType = v.type.rec->fields[k].second;
      break;
    }
  if (!number) errorAt(mRecordElement, at);
  const std::int32_t c = constant(kelClassSmallInt, number, 0, "");
  emitPushRefData(c);
  const bool store = assignTarget && tok.term == tEQ;
  int slot = 0, result = 0;
  if (!lookupOperator(store ? 24 : 23, kelClassRecord, kelClassSmallInt, &slot, &result)) errorAt(mRecordElement, at);
  emitCallProp(slot, fieldType.classId);
  Value e{fieldType};
  e.codeStart = v.codeStart;
  e.assignable = v.assignable;
  return e;
}

// A property part: the id from the property table (late-bound by name on automation values),
// then the read, or the object and the id left for an assignment.
Value Compiler::propertyPart(Value v, const std::string& name, const Token& at, bool beforeMethod, bool member) {
  const int c = v.type.classId;
  std::uint32_t id = 0;
  if (member) {
    // An OLE control's own property: bound by its name at run time, never from the table.
    if (beforeMethod) errorAt(mPropertyBeforeMethod, at);
    const std::uint32_t index = addName(name);
    if (!index) error(mOutOfMemory);
    id = index | kLateBoundMark;
  } else if (c == kelClassOleAuto) {
    if (beforeMethod) {
      // The last name is the member called; the names before it bind the value by text.
      return bindText(v, name, at);
    }
    const std::uint32_t index = addName(name);
    if (!index) error(mOutOfMemory);
    id = index | kLateBoundMark;
  } else {
    id = kelGetFullPropertyId(name.c_str());
    if (!id) errorAt(mPropertyExpected, at);
    if (beforeMethod) errorAt(mPropertyBeforeMethod, at);
  }
  const std::uint32_t idAt = here() + 1;
  emitPushLong(id);
  if (assignTarget && tok.term == tEQ) {
    Value p{TypeRef{kelClassAnyType, nullptr}};
    p.codeStart = v.codeStart;
    p.assignable = true;
    p.property = true;
    p.propertyObject = c;
    return p;
  }
  int dispatch = 0, result = 0, flags = 0;
  if (lookupMethod("KEL$GETPROPERTY", {std::uint8_t(c), kelClassCLONG, kelClassAnyType}, &dispatch, &result, &flags) !=
          0 ||
      !(flags & kelMethodVirtual))
    errorAt(mGetProperty, at);
  const std::int32_t t = temp(TypeRef{kelClassAnyType, nullptr});
  emitSwitchStack();
  const std::uint32_t callAt = here();
  emitCallTempTWO(t, dispatch, kelClassAnyType);
  Value r{TypeRef{kelClassAnyType, nullptr}};
  r.codeStart = v.codeStart;
  if (c == kelClassOleAuto) {
    r.lateRead = true;
    r.lateIdAt = idAt;
    r.lateCallAt = callAt;
  }
  return r;
}

// receiver.name(arguments): a built-in method of the receiver's class; on an automation value a
// member called by name unless a built-in method of the class matches (always after a caret);
// on a form object a custom method found by its mangled name; on a Library value a method of a
// script library.
Value Compiler::callOnValue(Value receiver, const Token& nameTok, bool late) {
  if (receiver.noValue) errorAt(noValueMessage(receiver), nameTok);
  const bool automation = receiver.type.classId == kelClassOleAuto;
  const bool saved = assignTarget;
  assignTarget = false;
  std::vector<Value> args = parseArguments();
  assignTarget = saved;
  // After a caret on an automation value or an OLE control the member is always called by name.
  if ((automation || receiver.oleControl) && late) return automationCall(receiver, nameTok, args.size());
  std::vector<std::uint8_t> classes{argClass(receiver)};
  for (const Value& a : args) classes.push_back(argClass(a));
  int dispatch = 0, result = 0, flags = 0;
  const std::string name = nameTok.upper();
  // The custom methods of a named object come first: those of the object, then those of the
  // objects that contain it.
  bool customNamed = false;
  for (const Symbol* o = receiver.object; o; o = o->parent)
    for (const auto& r : routines)
      if (r->method && r->owner == o && r->name == name) {
        customNamed = true;
        if (argumentsMatch(r.get(), args)) return objectMethodCall(receiver, r.get(), args);
      }
  int rc = lookupMethod(name.c_str(), classes, &dispatch, &result, &flags);
  if (automation && (rc != 0 || !classOwnsMethod(kelClassOleAuto, name)))
    return automationCall(receiver, nameTok, args.size());
  if (rc != 0 && customNamed) errorAt(mParamMismatch, nameTok);
  if (rc == kelErrUnknownMethod && isUserInterfaceClass(receiver.type.classId))
    return customMethodCall(receiver, nameTok, args);
  // A Library value's own methods come first; any other name is a method of its library.
  if (rc != 0 && receiver.type.classId == kelClassLibrary &&
      (rc == kelErrUnknownMethod || libraryMethods.count(name) != 0))
    return libraryCall(receiver, nameTok, args);
  if (rc == kelErrParameterMismatch || rc == kelErrNotByReference) errorAt(mParamMismatch, nameTok);
  if (rc != 0) errorAt(mUnknownIdent, nameTok);
  const bool hasResult = result != 0 && result != 255;
  const size_t words = 1 + args.size();
  Value v;
  v.codeStart = receiver.codeStart;
  v.isCall = true;
  std::vector<Value> all{receiver};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::uint32_t> starts;
  for (const Value& a : all) starts.push_back(a.codeStart);
  std::int32_t t = 0;
  // A variable argument list is a procedure's: the slot of a method takes a fixed number of words.
  if ((flags & kelMethodVarArgs) && (flags & kelMethodVirtual)) internalError("GenMethodOneCall");
  if (!(flags & kelMethodVirtual)) {
    // A procedure of the class: the receiver is its first argument, the first on top and the
    // result's temporary below them all.
    reorderSpans(starts, here());
    if (hasResult) {
      t = temp(TypeRef{result, nullptr});
      const std::uint32_t at = here();
      emitPushRefStack(t);
      swapSpans(starts.front(), at, here());
    }
    // A variable list: the count of the words the procedure receives (the receiver with the
    // arguments) right before the call, which takes the count with its words.
    if (flags & kelMethodVarArgs) emitPushWord(words);
    emitCallProc(4 * words, dispatch);
    if (hasResult) emitPushRefStack(t);
  } else {
    // A method called through its slot: the receiver first, the result's temporary last.
    size_t n = words;
    if (hasResult) {
      t = temp(TypeRef{result, nullptr});
      emitPushRefStack(t);
      ++n;
    }
    const std::uint8_t kind = std::uint8_t(hasResult ? result : 0);
    if (n == 1) {
      emitCallONE(dispatch, kind);
    } else if (n == 2) {
      emitCallTWO(dispatch, kind);
    } else if (n == 3) {
      emitCallTHREE(dispatch, kind);
    } else {
      // More words: the slot takes them as they stand, the receiver deepest.
      if (n > 8) errorAt(mTooManyArgs, nameTok);
      emitCallRun(4 * n, dispatch, kind);
    }
    if (hasResult) emitPushRefStack(t);
  }
  if (hasResult)
    v.type = TypeRef{result, nullptr};
  else
    v.noValue = true;
  v.builtIn = true;
  return v;
}

// A custom method of a named object of the document, matched against its prototype: the
// object's value turned into the object (opGetSelf) deepest, the arguments (by-value ones
// copied), the result's temporary below them all; called by its method id, or by its mangled
// name when it has no id, and self restored after it.
Value Compiler::objectMethodCall(const Value& receiver, Routine* r, std::vector<Value> args) {
  const bool byId = r->requestMethodId >= 0 && r->requestMethodId <= 0xFFFF;
  if (byId) {
    // opGetSelf right after the receiver's code.
    const std::uint32_t insertAt = args.empty() ? here() : args.front().codeStart;
    const std::uint32_t at = here();
    emitGetSelf();
    swapSpans(insertAt, at, here());
    for (Value& a : args) a.codeStart += 1;
  }
  emitArgumentCopies(r, args);
  return emitMethodCall(receiver, r, args.size(), byId);
}

// The call of a method whose receiver and arguments are in place: the result's temporary below
// them all, the call by the method id (byId) or by the mangled name, and self restored after it.
Value Compiler::emitMethodCall(const Value& receiver, const Routine* r, size_t argCount, bool byId) {
  if (r->hasResult) {
    const std::int32_t t = temp(TypeRef{scalarOf(r->result.classId), r->result.rec});
    const std::uint32_t at = here();
    emitPushRefStack(t);
    swapSpans(receiver.codeStart, at, here());
  }
  const std::uint32_t bytes = 4 * std::uint32_t(1 + argCount);
  if (byId) {
    emitCallDsvt(bytes, r->requestMethodId);
  } else {
    emitCallDsvtName(bytes, r->mangled.size() + 1);
    code.insert(code.end(), r->mangled.begin(), r->mangled.end());
    u8(0);
  }
  emitRestoreSelf();
  Value v;
  v.codeStart = receiver.codeStart;
  v.isCall = true;
  if (r->hasResult)
    v.type = r->result;
  else
    v.noValue = true;
  return v;
}

// A custom method of a form object, found at run time by its mangled name; the arguments are
// passed by reference, the object's value deepest.
Value Compiler::customMethodCall(Value receiver, const Token& nameTok, std::vector<Value> args) {
  std::vector<std::uint8_t> classes, modes;
  for (const Value& a : args) {
    classes.push_back(std::uint8_t(a.type.classId));
    modes.push_back(std::uint8_t(a.assignable ? 1 : 0));
  }
  std::string mangled;
  MangleMethodName(&mangled, nameTok.upper().c_str(), classes.data(), modes.data(), int(args.size()), 0);
  if (mangled.size() + 1 > 255) errorAt(mTooManyArgs, nameTok);
  const std::uint32_t bytes = 4 * std::uint32_t(1 + args.size());
  emitCallDsvtName(bytes, mangled.size() + 1);
  code.insert(code.end(), mangled.begin(), mangled.end());
  u8(0);
  emitRestoreSelf();
  Value v;
  v.codeStart = receiver.codeStart;
  v.isCall = true;
  v.noValue = true;
  return v;
}

// An automation member called by name, its arguments parsed already: opIDispatch over them and
// the OLE value, with an AnyType result below them when the value is used.
Value Compiler::automationCall(Value receiver, const Token& nameTok, size_t argCount) {
  const bool used = !statementCall();
  const std::uint32_t index = addName(nameTok.text());
  if (!index) error(mOutOfMemory);
  std::int32_t t = 0;
  if (used) {
    t = temp(TypeRef{kelClassAnyType, nullptr});
    const std::uint32_t at = here();
    emitPushRefStack(t);
    swapSpans(receiver.codeStart, at, here());
  }
  emitIDispatch(argCount, used ? 0x80000000u : 0u, index);
  Value v;
  v.codeStart = receiver.codeStart;
  v.isCall = true;
  if (used)
    v.type = TypeRef{kelClassAnyType, nullptr};
  else
    v.noValue = true;
  return v;
}

// ---------------------------------------------------------------------------------------------
// Intrinsic calls of the statement blocks.

// A procedure of the class library: the arguments were pushed in source order since `start`;
// they are put first on top and the result's temporary below them.
int Compiler::callIntrinsicProc(const char* name, const std::vector<Value>& args, bool keepResult, int missingMsg,
                                std::uint32_t start) {
  std::vector<std::uint8_t> classes;
  for (const Value& a : args) classes.push_back(argClass(a));
  int dispatch = 0, result = 0, flags = 0;
  if (lookupMethod(name, classes, &dispatch, &result, &flags) != 0 || (flags & kelMethodVirtual)) {
    if (missingMsg) error(missingMsg);
    internalError(name);
  }
  std::vector<std::uint32_t> starts;
  for (const Value& a : args) starts.push_back(a.codeStart);
  reorderSpans(starts, here());
  const bool hasResult = result != 0 && result != 255;
  std::int32_t t = 0;
  if (hasResult) {
    t = temp(TypeRef{result, nullptr});
    const std::uint32_t at = here();
    emitPushRefStack(t);
    swapSpans(start, at, here());
  }
  emitCallProc(4 * args.size(), dispatch);
  if (hasResult && keepResult) emitPushRefStack(t);
  return hasResult ? result : 0;
}

// A method of the class library through its slot, its words pushed in call order (the object
// first): opCallONE, opCallTWO or opCallTHREE.
void Compiler::callIntrinsicMethod(const char* name, const std::vector<int>& classes, int words, int missingMsg) {
  std::vector<std::uint8_t> c;
  for (int k : classes) c.push_back(std::uint8_t(k));
  int dispatch = 0, result = 0, flags = 0;
  if (lookupMethod(name, c, &dispatch, &result, &flags) != 0 || !(flags & kelMethodVirtual)) {
    if (missingMsg) error(missingMsg);
    internalError(name);
  }
  u8(words == 1 ? opCallONE : words == 2 ? opCallTWO : opCallTHREE), u16(std::uint16_t(dispatch)), u8(0);
}

}  // namespace kelcomp
