// The symbol block: the module's symbol table as one heap addressed by 32-bit offsets, written
// into the compiled module and read back for `Uses` script libraries and by the debugger
// (symGetDataPtr).
//
// Layout: the root scope at 0 (the document's objects) and the module scope at 86 (constants,
// types, variables and routines), 16 buckets each, two 8-byte list heads, then the symbols, the
// nested scopes (routine locals, object members, record fields), the type records and the
// relocation list. A scope record: mask byte, import count byte, import list head, three words
// the root scope alone uses (module scope, relocation list, root object; else 0, 0, -1), the
// enclosing scope (-1 for none), one bucket head per bucket. A symbol: next symbol of its bucket,
// kind byte, name length byte, the name and a zero byte, then the payload of its kind.
// A class reference is 5 bytes: table index in the low byte of a word whose upper 24 bits are
// the low bits of the offset, then the offset's top byte. Table 1 (the system table, which the
// block does not hold) is named by the class id itself; table 0 offsets are type records.
#include <algorithm>
#include <cstring>
#include <map>

#include "internal.h"
#include "kelexec/kelexec.h"
#include "kelexec/module.h"
#include "kelrun/Grammar/kellibry.h"
#include "vrplat/hostpath.h"
#include "vrplat/lebytes.h"

namespace kelcomp {

namespace {

constexpr std::uint32_t kRootScope = 0, kModuleScope = 86, kScopeHeader = 22;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr int kMaxLibraries = 141, kMaxImports = 80;

std::uint16_t nameHash(const std::string& name) {
  std::uint16_t h = 0;
  for (size_t i = 0; i + 1 < name.size(); i += 2)
    h = std::uint16_t(h + (std::uint8_t(name[i]) | std::uint8_t(name[i + 1]) << 8));
  return std::uint16_t(h - name.size());
}
std::uint32_t bucketOf(const std::string& name, std::uint32_t mask) {
  const std::uint16_t h = nameHash(name);
  return std::uint32_t(h + h / 256) & mask;
}
// Bucket order: by name length, then by bytes.
bool before(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

struct Writer {
  std::vector<std::uint8_t> h;
  std::vector<std::uint32_t> relocs;
  std::map<const TypeRec*, std::uint32_t> records;
  std::vector<std::pair<std::uint32_t, const TypeRec*>> recordRefs;  // reference positions
  std::map<const Symbol*, std::uint32_t> entries;
  struct Pending {
    const Scope* scope;
    std::uint32_t patchAt;  // where the scope's offset goes
    std::uint32_t enclosing;
    int buckets;
  };
  std::vector<Pending> pending;

  std::uint32_t at() const { return std::uint32_t(h.size()); }
  void u8(std::uint8_t v) { h.push_back(v); }
  void u16(std::uint16_t v) { vrplat::le::Append16(h, v); }
  void u32(std::uint32_t v) { vrplat::le::Append32(h, v); }
  void put32(std::uint32_t pos, std::uint32_t v) { vrplat::le::Put32(&h[pos], v); }
  void ref(std::uint8_t table, std::uint32_t offset) {
    if (table != 0) relocs.push_back(at());
    u32(table | (offset & 0xFFFFFFu) << 8);
    u8(std::uint8_t(offset >> 24));
  }
  void typeRef(const TypeRef& t) {
    if (t.rec && (t.rec->members || t.classId == kelClassArray || t.classId == kelClassDynArray)) {
      recordRefs.push_back({at(), t.rec});
      ref(0, 0);
    } else {
      ref(1, std::uint32_t(t.classId));
    }
  }
  std::uint32_t scopeHeader(int buckets, std::uint32_t enclosing, bool root) {
    const std::uint32_t pos = at();
    u8(std::uint8_t(buckets - 1)), u8(0), u32(0);
    u32(0), u32(0), u32(root ? kNone : kNone);
    u32(enclosing);
    for (int b = 0; b < buckets; ++b) u32(0);
    return pos;
  }
  void later(const Scope* s, std::uint32_t patchAt, std::uint32_t enclosing, int buckets) {
    if (s) pending.push_back({s, patchAt, enclosing, buckets});
  }

  void value(const Symbol& s) {
    switch (s.type.classId) {
      case kelClassSmallInt: u16(std::uint16_t(s.i)); break;
      case kelClassTime:
      case kelClassDate:
      case kelClassLongInt:
      case kelClassLogical: u32(std::uint32_t(s.i)); break;
      case kelClassDateTime:
      case kelClassCurrency:
      case kelClassNumber: {
        std::uint8_t x[10] = {};
        putExtendedValue(s.d, x);
        for (std::uint8_t b : x) u8(b);
        break;
      }
      case kelClassString:
        for (char c : s.text) u8(std::uint8_t(c));
        u8(0);
        break;
      default: break;
    }
  }

  void payload(const Symbol& s, std::uint32_t scope) {
    switch (s.kind) {
      case kConst: typeRef(s.type), value(s); break;
      case kType: typeRef(s.type); break;
      case kVar:
      case kRecVar: u8(s.local ? 1 : 0), u8(s.byRef ? 1 : 0), u32(std::uint32_t(s.offset)), typeRef(s.type); break;
      case kRoutine: {
        const Routine& r = *s.routine;
        u8(std::uint8_t(r.params.size()));
        for (const Param& p : r.params) typeRef(p.type), u8(std::uint8_t(p.mode));
        if (r.hasResult)
          typeRef(r.result);
        else
          ref(1, 0);
        u8(r.outside ? 0 : 1);
        u32(std::uint32_t(r.entry));
        later(r.locals.get(), at(), scope, 16);
        u32(0);  // the routine's scope
        u8(r.outside ? 2 : r.method ? 1 : 0);
        break;
      }
      case kObject: {
        auto parent = s.parent ? entries.find(s.parent) : entries.end();
        ref(0, parent != entries.end() ? parent->second : kNone);
        later(s.objectScope.get(), at(), scope, s.hasMethods ? 16 : 2);
        u32(0);  // member scope
        u32(0);  // scope position at declaration
        u16(s.module);
        ref(0, 0);  // method table
        u32(kNone);
        u8(0);
        break;
      }
      default: break;
    }
  }

  // The symbols of a scope into the record at `pos` (its buckets already reserved).
  // `which`: 0 every symbol, 1 objects only, 2 all but objects.
  void fill(const Scope& scope, std::uint32_t pos, int which = 0) {
    const std::uint32_t mask = h[pos];
    std::vector<std::vector<const Symbol*>> buckets(mask + 1);
    for (const auto& [name, sym] : scope.names) {
      if ((which == 1 && sym->kind != kObject) || (which == 2 && sym->kind == kObject)) continue;
      buckets[bucketOf(name, mask)].push_back(sym.get());
    }
    for (std::uint32_t b = 0; b <= mask; ++b) {
      auto& list = buckets[b];
      std::stable_sort(list.begin(), list.end(),
                       [](const Symbol* x, const Symbol* y) { return before(x->name, y->name); });
      std::uint32_t link = pos + kScopeHeader + 4 * b;
      for (const Symbol* s : list) {
        if (s->name.empty() || s->name.size() > 64) continue;
        const std::uint32_t e = at();
        put32(link, e);
        entries[s] = e;
        u32(0);
        u8(std::uint8_t(s->kind)), u8(std::uint8_t(s->name.size()));
        for (char c : s->name) u8(std::uint8_t(c));
        u8(0);
        payload(*s, pos);
        link = e;
      }
    }
  }

  void drain() {
    while (!pending.empty()) {
      const Pending p = pending.front();
      pending.erase(pending.begin());
      const std::uint32_t pos = scopeHeader(p.buckets, p.enclosing, false);
      put32(p.patchAt, pos);
      fill(*p.scope, pos);
    }
  }

  void writeRecords() {
    for (size_t k = 0; k < recordRefs.size(); ++k) {
      const TypeRec* rec = recordRefs[k].second;
      auto found = records.find(rec);
      std::uint32_t pos;
      if (found != records.end()) {
        pos = found->second;
      } else {
        pos = at();
        records[rec] = pos;
        u8(std::uint8_t(rec->classId)), u32(std::uint32_t(rec->size));
        if (rec->members) {
          // A record: its member scope and its fields in field-number order.
          later(rec->members.get(), at(), kNone, 16);
          u32(0);
          u16(std::uint16_t(rec->fields.size()));
          for (const auto& f : rec->fields) {
            for (size_t c = 0; c < 64; ++c) u8(c < f.first.size() ? std::uint8_t(f.first[c]) : 0);
            typeRef(f.second);
          }
          drain();
        } else {
          typeRef(rec->element);
          u32(std::uint32_t(rec->count));
          for (int pad = 0; pad < 7; ++pad) u8(0);
        }
      }
      const std::uint32_t refAt = recordRefs[k].first;
      put32(refAt, (pos & 0xFFFFFFu) << 8);
      h[refAt + 4] = std::uint8_t(pos >> 24);
    }
  }
};

}  // namespace

// A read-only view over a symbol block, every read bounds-checked.
struct View {
  const std::uint8_t* p;
  std::uint32_t n;
  bool has(std::uint32_t at, std::uint32_t len) const { return at <= n && len <= n - at; }
  std::uint32_t u32(std::uint32_t at) const { return has(at, 4) ? vrplat::le::Get32(p + at) : 0; }
  std::uint8_t u8(std::uint32_t at) const { return has(at, 1) ? p[at] : 0; }
  // A class reference: table index and offset.
  std::pair<std::uint8_t, std::uint32_t> ref(std::uint32_t at) const {
    const std::uint32_t w = u32(at);
    return {std::uint8_t(w), (w >> 8) | std::uint32_t(u8(at + 4)) << 24};
  }
  bool scope(std::uint32_t at) const {
    if (!has(at, kScopeHeader)) return false;
    const std::uint8_t mask = p[at];
    return (mask == 1 || mask == 15 || mask == 63) && has(at, kScopeHeader + 4 * (mask + 1u));
  }
  // The symbol of a name in one scope (0 when absent); `payload` gets its payload's offset.
  std::uint32_t find(std::uint32_t scopeAt, const std::string& name, std::uint32_t* payload) const {
    if (!scope(scopeAt) || name.empty() || name.size() > 64) return 0;
    const std::uint32_t mask = p[scopeAt];
    std::uint32_t e = u32(scopeAt + kScopeHeader + 4 * bucketOf(name, mask));
    for (std::uint32_t steps = 0; e && steps < n / 8 + 1; ++steps) {
      const std::uint32_t len = u8(e + 5);
      if (!has(e, 6 + len + 1) || len == 0 || len > 64) return 0;
      const std::string here(reinterpret_cast<const char*>(p + e + 6), len);
      if (here == name) {
        *payload = e + 6 + len + 1;
        return e;
      }
      if (before(name, here)) return 0;  // passed the name's place
      e = u32(e);
    }
    return 0;
  }
  // The symbols of a scope, every bucket.
  std::vector<std::uint32_t> all(std::uint32_t scopeAt) const {
    std::vector<std::uint32_t> out;
    if (!scope(scopeAt)) return out;
    const std::uint32_t mask = p[scopeAt];
    for (std::uint32_t b = 0; b <= mask; ++b) {
      std::uint32_t e = u32(scopeAt + kScopeHeader + 4 * b);
      for (std::uint32_t steps = 0; e && steps < n / 8 + 1 && has(e, 7); ++steps) {
        out.push_back(e);
        e = u32(e);
      }
    }
    return out;
  }
};

namespace {

// The types of a library's symbol block rebuilt as the compiler's own: a class of the system
// table stays its class id; a type record (table 0) becomes a record of this compilation, which
// the importing module's symbol block then holds a copy of. Records met twice are read once;
// anything malformed (a class without a name where a declared type needs one, an aggregate
// element, a field list past the end, nesting deeper than the compiler's own bound, which a
// cycle also is) refuses the type.
struct TypeReader {
  const View& v;
  std::vector<std::unique_ptr<TypeRec>>& owner;
  bool anyClass = false;                          // routine prototypes take any class of the system table
  std::map<std::uint32_t, const TypeRec*> built;  // a null record: refused
  static constexpr int kMaxDepth = 200;
  static constexpr std::uint32_t kFieldBytes = 64 + 5;

  bool read(std::uint32_t refAt, TypeRef& out, int depth = 0) {
    if (!v.has(refAt, 5) || depth > kMaxDepth) return false;
    const auto [table, offset] = v.ref(refAt);
    if (table == 1) {
      if (offset == 0 || offset > 255 || (!anyClass && !kelHasClassName(std::uint8_t(offset)))) return false;
      out = TypeRef{int(offset), nullptr};
      return true;
    }
    if (table != 0 || !v.has(offset, 5)) return false;
    if (auto b = built.find(offset); b != built.end()) {
      if (!b->second) return false;
      out = TypeRef{b->second->classId, b->second};
      return true;
    }
    built[offset] = nullptr;  // until it is read whole
    const int classId = v.u8(offset);
    auto rec = std::make_unique<TypeRec>();
    rec->classId = classId;
    rec->size = (kelDatumSize(unsigned(classId)) + 3) / 4 * 4;
    if (classId == kelClassRecord) {
      if (!v.has(offset, 11)) return false;
      const std::uint32_t count = std::uint32_t(v.u8(offset + 9) | v.u8(offset + 10) << 8);
      if (count == 0 || !v.has(offset + 11, count * kFieldBytes)) return false;
      rec->members = std::make_unique<Scope>();
      for (std::uint32_t f = 0; f < count; ++f) {
        const std::uint32_t at = offset + 11 + f * kFieldBytes;
        std::string name(reinterpret_cast<const char*>(v.p + at), 64);
        name.resize(std::strlen(name.c_str()));
        if (name.empty()) return false;
        for (const auto& other : rec->fields)
          if (other.first == name) return false;
        TypeRef t;
        if (!read(at + 64, t, depth + 1)) return false;
        rec->fields.push_back({name, t});
      }
    } else if (classId == kelClassArray || classId == kelClassDynArray) {
      if (!v.has(offset, 21)) return false;
      TypeRef element;
      if (!read(offset + 5, element, depth + 1) || element.rec) return false;
      const std::uint32_t count = v.u32(offset + 10);
      if (classId == kelClassArray ? count < 1 || count > 65535 : count != 0) return false;
      rec->element = element;
      rec->count = int(count);
    } else {
      return false;
    }
    out = TypeRef{classId, rec.get()};
    built[offset] = rec.get();
    owner.push_back(std::move(rec));
    return true;
  }
};

}  // namespace

std::vector<std::uint8_t> Compiler::symbolBlock() {
  Writer w;
  w.scopeHeader(16, kNone, true);
  w.scopeHeader(16, kNone, false);
  for (int k = 0; k < 16; ++k) w.u8(0);  // two list heads
  w.put32(kRootScope + 6, kModuleScope);
  w.put32(kModuleScope + 18, kRootScope);  // the module scope lies inside the root scope
  // The objects of the document go into the root scope, the module's own names into the
  // module scope (the compiler keeps both in one scope).
  if (module == &root || !module) {
    w.fill(root, kRootScope, 1);
    w.fill(root, kModuleScope, 2);
  } else {
    w.fill(root, kRootScope);
    w.fill(*module, kModuleScope);
  }
  w.drain();
  w.writeRecords();
  w.drain();
  // The module's root object: the first object declared with a name.
  for (Symbol* o : namedObjects) {
    auto e = w.entries.find(o);
    if (e != w.entries.end()) {
      w.put32(kRootScope + 14, e->second);
      break;
    }
  }
  const std::uint32_t list = w.at();
  w.u32(std::uint32_t(w.relocs.size())), w.u32(std::uint32_t(w.relocs.size()));
  for (std::uint32_t r : w.relocs) w.u32(r);
  w.put32(kRootScope + 10, list);
  return w.h;
}

// A routine of a library's symbol block that other modules call: a method (not a procedure,
// which has no self, nor an outside procedure) flagged callable from other modules. Its classes
// are the class library's or the library's own array and record types, by their class id.
void Compiler::libraryRoutine(const View& v, std::uint32_t e) {
  const std::uint8_t len = v.u8(e + 5);
  std::uint32_t at = e + 7 + len;
  const std::uint32_t count = v.u8(at++);
  if (count > 30 || !v.has(at, 6 * count + 5 + 1 + 4 + 4 + 1)) return;
  TypeReader types{v, typeRecs, true, {}};
  auto r = std::make_unique<Routine>();
  r->method = true;
  r->name.assign(reinterpret_cast<const char*>(v.p + e + 6), len);
  for (std::uint32_t k = 0; k < count; ++k, at += 6) {
    Param p;
    p.mode = v.u8(at + 5);
    if (!types.read(at, p.type) || p.mode > 2) return;
    r->params.push_back(p);
  }
  // No result is class 0 of the system table.
  const auto [resultTable, resultOffset] = v.ref(at);
  r->hasResult = !(resultTable == 1 && resultOffset == 0);
  if (r->hasResult && !types.read(at, r->result)) return;
  const int result = r->result.classId;
  at += 5;
  const std::uint8_t flags = v.u8(at), kindOfRoutine = v.u8(at + 9);
  if (flags != 1 || kindOfRoutine != 1) return;
  std::vector<std::uint8_t> classes, modes;
  for (const Param& p : r->params)
    classes.push_back(std::uint8_t(p.type.classId)), modes.push_back(std::uint8_t(p.mode));
  MangleMethodName(&r->mangled, r->name.c_str(), classes.data(), modes.data(), int(r->params.size()), result);
  addLibraryMethod(std::move(r), nullptr);
}

// Uses KELSCRIPT "name": the library's compiled file, resolved where `Uses` libraries are, its
// symbol block read and its constants and types imported into the current scope.
void Compiler::loadScriptLibrary(const std::string& name) {
  std::string path;
  if (name.empty() || kelexec::kelResolveScriptLibrary(name.c_str(), path) != 0) error(mInvalidAlias);
  LibraryTable* table = nullptr;
  for (auto& t : libraryTables)
    if (t->path == path) table = t.get();
  if (!table) {
    if (int(libraryTables.size()) >= kMaxLibraries) error(mTooManyLibraries);
    std::vector<std::uint8_t> symbols;
    std::string host;
    if (!vrplat::HostPathOf(path.c_str(), host)) error(mInvalidAlias);
    const int rc = kelexec::kelLibrarySymbols(host.c_str(), symbols);
    if (rc != 0) error(rc);
    const View v{symbols.data(), std::uint32_t(symbols.size())};
    const std::uint32_t moduleScope = v.u32(kRootScope + 6);
    if (!v.scope(kRootScope) || !v.scope(moduleScope)) error(kelexec::kErrLibraryNoSymbols);
    auto t = std::make_unique<LibraryTable>();
    t->path = path;
    TypeReader types{v, typeRecs, false, {}};
    for (std::uint32_t e : v.all(moduleScope)) {
      const std::uint8_t kindByte = v.u8(e + 4), len = v.u8(e + 5);
      if (kindByte == kRoutine && len > 0 && len <= 64 && v.has(e, 7u + len)) {
        libraryRoutine(v, e);
        continue;
      }
      if ((kindByte != kConst && kindByte != kType) || len == 0 || len > 64 || !v.has(e, 7u + len)) continue;
      const std::uint32_t pay = e + 7 + len;
      // A type travels with its Record, Array or DynArray record; a constant is of a class.
      TypeRef type;
      if (!types.read(pay, type) || (kindByte == kConst && type.rec)) continue;
      auto s = std::make_unique<Symbol>();
      s->name.assign(reinterpret_cast<const char*>(v.p + e + 6), len);
      s->kind = kindByte;
      s->type = type;
      if (kindByte == kConst) {
        const std::uint32_t at = pay + 5;
        switch (s->type.classId) {
          case kelClassSmallInt:
            if (!v.has(at, 2)) continue;
            s->i = std::int16_t(vrplat::le::Get16(v.p + at));
            break;
          case kelClassTime:
          case kelClassDate:
          case kelClassLongInt:
          case kelClassLogical:
            if (!v.has(at, 4)) continue;
            s->i = std::int32_t(v.u32(at));
            break;
          case kelClassDateTime:
          case kelClassCurrency:
          case kelClassNumber: {
            if (!v.has(at, 10)) continue;
            long double d = 0;
            std::memcpy(&d, v.p + at, 10);
            s->d = d;
            break;
          }
          case kelClassString: {
            std::uint32_t end = at;
            while (v.has(end, 1) && v.p[end]) ++end;
            if (!v.has(end, 1)) continue;
            s->text.assign(reinterpret_cast<const char*>(v.p + at), end - at);
            break;
          }
          default: continue;
        }
      }
      if (t->scope.find(s->name)) continue;
      const std::string key = s->name;
      t->scope.names.emplace(key, std::move(s));
    }
    libraryTables.push_back(std::move(t));
    table = libraryTables.back().get();
  }
  if (std::find(current->imports.begin(), current->imports.end(), &table->scope) != current->imports.end()) return;
  if (int(current->imports.size()) >= kMaxImports) error(mTooManyLibraries);
  current->imports.push_back(&table->scope);
}

}  // namespace kelcomp

// ---------------------------------------------------------------------------------------------
using kelcomp::View;

std::uint32_t symRoutineScope(const std::uint8_t* symbols, std::uint32_t size, const char* name) {
  if (!symbols || !name) return 0;
  const kelcomp::View v{symbols, size};
  const std::string upper = kelcomp::upperOf(name, std::strlen(name));
  std::uint32_t payload = 0;
  const std::uint32_t e = v.find(kelcomp::kModuleScope, upper, &payload);
  if (!e || v.u8(e + 4) != kelcomp::kRoutine) return 0;
  const std::uint32_t count = v.u8(payload);
  const std::uint32_t scopeAt = payload + 1 + 6 * count + 5 + 1 + 4;
  const std::uint32_t s = v.u32(scopeAt);
  return v.has(scopeAt, 4) && v.scope(s) ? s : 0;
}

void* symGetDataPtr(const std::uint8_t* symbols, std::uint32_t size, std::uint32_t data, std::uint32_t frame,
                    std::uint32_t scope, const char* name, std::uint8_t* classId) {
  if (!symbols || !name || !*name) return nullptr;
  const kelcomp::View v{symbols, size};
  const std::string upper = kelcomp::upperOf(name, std::strlen(name));
  std::uint32_t s = scope;
  for (int depth = 0; depth < 64 && s != kelcomp::kNone && v.scope(s); ++depth) {
    std::uint32_t payload = 0;
    const std::uint32_t e = v.find(s, upper, &payload);
    if (e) {
      const std::uint8_t kind = v.u8(e + 4);
      if (kind == kelcomp::kConst) {
        const auto [table, offset] = v.ref(payload);
        if (table != 1 || offset == 0 || offset > 255 || !v.has(payload + 5, 1)) return nullptr;
        if (classId) *classId = std::uint8_t(offset);
        return const_cast<std::uint8_t*>(symbols + payload + 5);
      }
      if (kind != kelcomp::kVar && kind != kelcomp::kRecVar) return nullptr;
      if (!v.has(payload, 11)) return nullptr;
      const bool local = v.u8(payload) != 0, byRef = v.u8(payload + 1) != 0;
      const std::int32_t offset = std::int32_t(v.u32(payload + 2));
      const auto [table, cls] = v.ref(payload + 6);
      if (classId) *classId = table == 1 ? std::uint8_t(cls) : v.u8(cls);
      // Every address is a cell of the run time's address space, so nothing outside its mapped
      // areas is answered or read.
      const std::uint32_t base = local ? frame : data;
      if (!base) return nullptr;
      void* at = kelexec::kelCellPointer(base + std::uint32_t(offset), 4);
      if (!at || !local || !byRef) return at;
      std::uint32_t cell;
      std::memcpy(&cell, at, 4);
      return kelexec::kelCellPointer(cell, 4);
    }
    s = v.u32(s + 18);
  }
  return nullptr;
}
