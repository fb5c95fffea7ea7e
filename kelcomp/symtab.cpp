// The symbol table: the system table of the class library's types and constants, the module's
// scopes, objects, mangled method names and method prototypes.
#include <cstring>

#include "internal.h"
#include "kelexec/kelexec.h"
#include "kelrun/Grammar/kellibry.h"

namespace kelcomp {

// Two types are equal when their class ids match and their records are the same or alike in shape.
// Field types are compared through this same operator, so nested records are walked too. Two
// separately built records for Array[3] SmallInt are equal, while Array[3] and Array[4] differ in
// count.
bool TypeRef::operator==(const TypeRef& o) const {
  if (classId != o.classId) return false;
  // Also true when neither side has a record, which settles the simple classes. After the next
  // test both pointers are known to be set.
  if (rec == o.rec) return true;
  if (!rec || !o.rec) return false;
  if (classId == kelClassArray || classId == kelClassDynArray)
    return rec->count == o.rec->count && rec->element == o.rec->element;
  if (rec->fields.size() != o.rec->fields.size()) return false;
  // Fields are compared by position and by exact name, so the same fields in another order make a
  // different type.
  for (size_t i = 0; i < rec->fields.size(); ++i)
    if (rec->fields[i].first != o.rec->fields[i].first || !(rec->fields[i].second == o.rec->fields[i].second))
      return false;
  return true;
}

// A record's size is taken as stored. A simple class takes its datum size rounded up to a multiple
// of four: 2 gives (2 + 3) / 4 * 4 = 4, and 10 gives 12.
int Compiler::sizeOf(const TypeRef& t) const {
  if (t.rec) return t.rec->size;
  int n = kelDatumSize(unsigned(t.classId));
  // A class without a positive datum size counts as 6 bytes, which the rounding turns into 8.
  if (n <= 0) n = 6;
  return (n + 3) / 4 * 4;
}

void Compiler::buildSystemTable() {
  const int libraries = kelLibraryCount();
  for (int l = 0; l < libraries; ++l) {
    const int n = kelLibraryClassCount(l);
    std::vector<kelCompilerClassDefinition> defs(size_t(n > 0 ? n : 0));
    if (n > 0) kelGetClassDefinitions(l, defs.data(), n);
    for (const auto& d : defs) {
      if (!d.className) continue;
      const std::string name = upperOf(d.className, std::strlen(d.className));
      // The first library to define a name keeps it. Leaving here also avoids building an array
      // record that no symbol would use.
      if (system.find(name)) continue;
      auto s = std::make_unique<Symbol>();
      s->name = name;
      s->kind = kType;
      s->type = TypeRef{d.classId, nullptr};
      if (d.classId == kelClassArray) {
        auto rec = std::make_unique<TypeRec>();
        rec->classId = kelClassArray;
        rec->size = (d.classSize + 3) / 4 * 4;
        rec->element = TypeRef{kelClassAnyType, nullptr};
        // The symbol borrows the record and typeRecs owns it, so the raw pointer is taken before
        // the move and typeRecs entries must outlive the types that point to them.
        s->type.rec = rec.get();
        typeRecs.push_back(std::move(rec));
      }
      system.names.emplace(name, std::move(s));
    }
  }
  // The Array of AnyType that calculated fields take.
  auto rec = std::make_unique<TypeRec>();
  rec->classId = kelClassArray;
  rec->size = (kelDatumSize(kelClassArray) + 3) / 4 * 4;
  rec->element = TypeRef{kelClassAnyType, nullptr};
  auto calc = std::make_unique<Symbol>();
  calc->name = "CALCARRAYTYPE";
  calc->kind = kType;
  calc->type = TypeRef{kelClassArray, rec.get()};
  typeRecs.push_back(std::move(rec));
  // The key is read from the symbol being moved. That works because the Symbol object stays at its
  // address when its owning pointer changes hands.
  system.names.emplace(calc->name, std::move(calc));
  for (int v = 0; v < 2; ++v) {
    auto s = std::make_unique<Symbol>();
    s->name = v ? "TRUE" : "FALSE";
    s->kind = kConst;
    s->type = TypeRef{kelClassLogical, nullptr};
    s->i = v;
    system.names.emplace(s->name, std::move(s));
  }
}

// The current scope, its enclosing scopes up to the root, the system table, the class
// library's constants, and last the document's named objects.
Symbol* Compiler::lookup(const std::string& upper) const {
  for (const Scope* s = current; s; s = s->parent) {
    if (Symbol* f = s->find(upper)) return f;
    // Imports are tried after the scope's own names and before the enclosing scope. They yield
    // constants and types alone; a name of another kind is passed over and the search goes on.
    for (const Scope* imported : s->imports)
      if (Symbol* f = imported->find(upper); f && (f->kind == kConst || f->kind == kType)) return f;
  }
  if (Symbol* f = system.find(upper)) return f;
  kelSearchConstantReturn r{};
  if (kelLookupConstant(upper.c_str(), &r) == 0) {
    // A constant of the class library: kept as a symbol of the system table from now on.
    auto s = std::make_unique<Symbol>();
    s->name = upper;
    s->kind = kConst;
    s->type = TypeRef{r.constantClass, nullptr};
    // The class decides how many bytes of the cell are read and whether the value lands in d or i.
    // memcpy reads them without needing the cell to be aligned.
    switch (r.constantClass) {
      case kelClassNumber: {
        double d;
        std::memcpy(&d, r.constantValue, sizeof d);
        s->d = d;
        break;
      }
      case kelClassSmallInt: {
        std::int16_t v;
        std::memcpy(&v, r.constantValue, 2);
        s->i = v;
        break;
      }
      case kelClassLogical: {
        // A logical constant's cell is one byte.
        std::uint8_t v;
        std::memcpy(&v, r.constantValue, 1);
        s->i = v;
        break;
      }
      default: {
        std::int32_t v;
        std::memcpy(&v, r.constantValue, 4);
        s->i = v;
        break;
      }
    }
    Symbol* raw = s.get();
    // Storing the symbol means the next lookup of this name ends at system.find and returns the
    // same pointer. The cast is needed because lookup is const.
    const_cast<Scope&>(system).names.emplace(upper, std::move(s));
    return raw;
  }
  // Objects are tried in order of declaration, so of two objects with one name under different
  // parents the earlier answers.
  for (Symbol* o : namedObjects)
    if (o->name == upper) return o;
  return nullptr;
}

Symbol* Compiler::declare(const std::string& upper, int k, Scope* scope) {
  if (upper.size() > 64) error(mIdentTooLong);
  Scope* s = scope ? scope : current;
  // Only the target scope is searched, so a name may hide one from an enclosing scope. Within the
  // scope a repeat is mDuplicate unless both symbols are routines.
  if (Symbol* existing = s->find(upper)) {
    if (!(k == kRoutine && existing->kind == kRoutine)) error(mDuplicate);
  }
  auto sym = std::make_unique<Symbol>();
  sym->name = upper;
  sym->kind = k;
  Symbol* raw = sym.get();
  s->names.emplace(upper, std::move(sym));
  return raw;
}

// An object of the document: the ancestors must be objects already declared; the last name is
// declared in its parent's member scope.
Symbol* Compiler::declareObject(const std::vector<std::string>& path, const char*, int methods, int* why) {
  *why = mObjectExpected;
  if (path.empty() || path.size() > 128) return nullptr;
  Scope* scope = &root;
  Symbol* parent = nullptr;
  // Stops before the last name: {"#FORM1", "field1"} looks up #FORM1 in the root and leaves its
  // member scope as the place for FIELD1. A path of one name skips the loop and has no parent.
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const std::string u = upperOf(path[i].data(), path[i].size());
    Symbol* p = scope->find(u);
    if (!p || p->kind != kObject) return nullptr;
    parent = p;
    scope = p->objectScope.get();
  }
  const std::string name = upperOf(path.back().data(), path.back().size());
  if (name.empty()) return nullptr;
  *why = name.size() > 64 ? int(mIdentTooLong) : int(mObjectName);
  if (name.size() > 64 || scope->find(name)) return nullptr;
  *why = 0;
  auto sym = std::make_unique<Symbol>();
  sym->name = name;
  sym->kind = kObject;
  sym->parent = parent;
  sym->objectScope = std::make_unique<Scope>();
  // Links the member scope to the one holding the object, so a lookup begun inside climbs through
  // the containing objects to the root.
  sym->objectScope->parent = scope;
  sym->module = moduleNumber;
  sym->path = path;
  sym->hasMethods = methods > 0;
  Symbol* raw = sym.get();
  scope->names.emplace(name, std::move(sym));
  ++objectsDeclared;
  // Names beginning with '#' stay out of the list that lookup tries last; they are found through
  // their scope alone.
  if (name[0] != '#') namedObjects.push_back(raw);
  return raw;
}

// ---------------------------------------------------------------------------------------------
int MangleMethodName(std::string* out, const char* name, const std::uint8_t* argClasses, const std::uint8_t* argModes,
                     int argCount, int resultClass) {
  std::string m;
  for (const char* p = name; *p; ++p) m += char(upperByte(static_cast<unsigned char>(*p)));
  // The count is stored plus one, so a method without arguments still gets a nonzero byte, 1,
  // after its name.
  m += char(argCount + 1);
  for (int i = 0; i < argCount; ++i) {
    m += char(argModes[i]);
    m += char(argClasses[i]);
  }
  if (resultClass) m += char(resultClass);
  *out = m;
  // By-value arguments have mode 0, which puts a zero byte inside the string, so the length has to
  // come from the string object and not from a search for a terminator.
  return int(m.size());
}

// Undoes MangleMethodName. The name ends at the first byte of 32 or less, which is the argument
// count plus one, so the format relies on that count staying below 32.
std::string PrototypeFromMangled(const std::string& mangled, const char* prefix) {
  std::string r = prefix ? prefix : "";
  size_t i = 0;
  while (i < mangled.size() && static_cast<unsigned char>(mangled[i]) > 32) r += mangled[i++];
  r += "(";
  if (i < mangled.size()) {
    const int count = static_cast<unsigned char>(mangled[i++]) - 1;
    // Each argument takes two bytes, mode then class. A string cut short ends the list early
    // instead of being read past its end.
    for (int a = 0; a < count && i + 1 < mangled.size(); ++a) {
      const int mode = static_cast<unsigned char>(mangled[i]), cls = static_cast<unsigned char>(mangled[i + 1]);
      i += 2;
      if (a) r += ",";
      if (mode == 1) r += "var ";
      if (mode == 2) r += "const ";
      const char* n = kelHasClassName(std::uint8_t(cls)) ? kelGetClassNameOf(unsigned(cls)) : nullptr;
      r += n ? n : "?";
    }
  }
  r += ")";
  if (i < mangled.size() && mangled[i]) {
    const int cls = static_cast<unsigned char>(mangled[i]);
    const char* n = kelHasClassName(std::uint8_t(cls)) ? kelGetClassNameOf(unsigned(cls)) : nullptr;
    r += " ";
    r += n ? n : "?";
  }
  return r;
}

bool LoadMethodPrototype(int methodId, char* buffer, int size) {
  // Ids 0 to 32 map to resources 15600 to 15632, so id 22 loads 15622.
  if (methodId < 0 || methodId > 32) return false;
  return kelexec::LoadFromKelResource(15600 + methodId, buffer, size) > 0;
}

}  // namespace kelcomp
