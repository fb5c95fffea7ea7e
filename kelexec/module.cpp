// Compiled modules: the name list, the writer (in-memory blocks and the module file), the module
// loaded from a file, and binding a module for the executor.
#include "kelexec/module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "EXECUTE/interp.h"
#include "kelenv.h"
#include "kelrun/RTL/cells.h"
#include "vrplat/lebytes.h"

namespace kelexec {

namespace {

using vrplat::le::Append16;
using vrplat::le::Append32;
using vrplat::le::Get16;
using vrplat::le::Get32;
using vrplat::le::Put16;
using vrplat::le::Put32;

// Stores a length byte followed by the characters, so "WEP" becomes 3, 'W', 'E', 'P'. An empty
// name still takes one zero byte and so keeps its position in a table. Longer names are cut at
// kMaxNameLength, the same cut that kelNameList::add makes.
void putName(std::vector<std::uint8_t>& b, const std::string& s) {
  const std::size_t n = std::min(s.size(), kMaxNameLength);
  b.push_back(std::uint8_t(n));
  b.insert(b.end(), s.begin(), s.begin() + std::ptrdiff_t(n));
}

// The 220-byte module header image.
void putHeader(std::vector<std::uint8_t>& b, const kelModuleHeader& h) {
  // The start is kept as an index because the resize may move the vector's storage. Bytes of the
  // header that are not set below stay zero. kelReadModuleHeader reads the fields back from the
  // same offsets, so the two must change together.
  const std::size_t at = b.size();
  b.resize(at + kModuleHeaderBytes, 0);
  Put16(&b[at + 0], h.signature);
  Put16(&b[at + 2], h.version);
  Put16(&b[at + 4], h.debugValid);
  b[at + 8] = h.compiledWithErrors;
  b[at + 9] = h.sourcePresent;
  Put16(&b[at + 10], 0x00FF);
  Put32(&b[at + 12], h.debugWord);
  Put32(&b[at + 16], h.codeSize);
  Put32(&b[at + 20], h.dataSize);
  Put32(&b[at + 24], h.extraCount);
  Put32(&b[at + 28], h.extraSize);
  Put32(&b[at + 32], h.datumCount);
  Put32(&b[at + 36], h.datumOffset);
  Put32(&b[at + 40], h.symbolSize);
}

// The header as the writer records it: sizes from the blocks.
kelModuleHeader headerOf(const kelModule& m) {
  kelModuleHeader h = m.header;
  h.codeSize = std::uint32_t(m.code.size());
  h.symbolSize = m.delivered ? 0 : std::uint32_t(m.symbols.size());
  // With a count of 0, kelBindModule skips 0 * 10 = 0 bytes after the header and finds the object
  // count right behind it. Anything but 0 here would need that many records written by
  // directoryImage.
  h.extraCount = 0, h.extraSize = 10;
  if (m.delivered) h.sourcePresent = 0;
  return h;
}

// The module directory in its in-memory form (no size word).
std::vector<std::uint8_t> directoryImage(const kelModule& m) {
  // The order and widths here are the ones kelBindModule reads back. After the header come three
  // 32-bit words, then 14 bytes per object and 32 bytes per method, each method followed by its
  // attached data and its list. One object with two plain methods gives 220 + 12 + 14 + 64 = 310
  // bytes.
  std::vector<std::uint8_t> b;
  putHeader(b, headerOf(m));
  Append32(b, std::uint32_t(m.objects.size()));
  Append32(b, m.initialiser);
  Append32(b, m.finaliser);
  for (const kelModuleObject& o : m.objects) {
    Append16(b, kModuleSignature);
    Append16(b, o.number);
    Append16(b, std::uint16_t(o.methods.size()));
    b.resize(b.size() + 8, 0);
    for (const kelModuleMethod& e : o.methods) {
      // The flag byte and the list itself must agree, since the reader takes a count word whenever
      // the flag is 1. A delivered module drops both.
      const bool list = e.hasList && !m.delivered;
      Append32(b, e.id);
      Append32(b, e.entry);
      Append32(b, e.second);
      Append32(b, e.value);
      Append32(b, e.attachedKind);
      b.push_back(e.hasAttached ? 1 : 0);
      b.push_back(list ? 1 : 0);
      b.resize(b.size() + 10, 0);
      // The attached bytes go out as they are, without a length in front. kelBindModule expects
      // them to begin with a 16-bit count n followed by 16 * n bytes, so e.attached must already
      // have that form.
      if (e.hasAttached) b.insert(b.end(), e.attached.begin(), e.attached.end());
      if (list) {
        Append32(b, std::uint32_t(e.list.size()));
        for (std::uint32_t v : e.list) Append32(b, v);
      }
    }
  }
  return b;
}

// Library import tables in their file form: a table takes entries while their bytes stay at or
// below 32767.
std::vector<std::vector<std::uint8_t>> importImages(const std::vector<kelModuleImport>& imports) {
  std::vector<std::vector<std::uint8_t>> tables;
  std::size_t i = 0;
  while (i < imports.size()) {
    std::vector<std::uint8_t> t;
    // Holds the place of the entry count, which is known once the table is full and is patched in
    // below.
    Append16(t, 0);
    std::uint32_t bytes = 0, count = 0;
    while (i < imports.size()) {
      const kelModuleImport& e = imports[i];
      // Counts the bytes one entry takes: both names, their two length bytes and the 16-bit code
      // offset. "Beep" from "USER" takes 4 + 4 + 4 = 12. This holds because addImport refuses
      // names that putName would have to cut.
      const std::uint32_t n = std::uint32_t(e.procedure.size() + e.library.size() + 4);
      // The test of count lets the first entry into a table whatever its size. Without it an
      // oversized entry would never be taken and the outer loop would not end.
      if (count && bytes + n > 32767) break;
      putName(t, e.procedure);
      putName(t, e.library);
      Append16(t, e.codeOffset);
      bytes += n, ++count, ++i;
    }
    Put16(&t[0], std::uint16_t(count));
    tables.push_back(std::move(t));
  }
  return tables;
}

std::vector<std::vector<std::uint8_t>> nameImages(const kelNameList& names) {
  std::vector<std::vector<std::uint8_t>> tables;
  for (std::uint32_t t = 0; t < names.tableCount(); ++t) tables.push_back(names.table(t));
  return tables;
}

// Name n of name tables in the file form: the length byte and the characters.
const std::uint8_t* nameIn(const std::vector<std::vector<std::uint8_t>>& tables, std::uint32_t n) {
  // The number splits into a table and a position within it. The position is reached by hopping
  // over length bytes, since the names have no fixed size. In the bytes 1, '0', 3, 'W', 'E', 'P',
  // name 1 skips 1 + 1 bytes and starts at offset 2.
  const std::uint32_t t = n / kNamesPerTable;
  if (t >= tables.size()) return nullptr;
  const std::vector<std::uint8_t>& b = tables[t];
  std::size_t p = 0;
  for (std::uint32_t k = n % kNamesPerTable; k > 0; --k) {
    if (p >= b.size()) return nullptr;
    p += 1 + std::size_t(b[p]);
  }
  // The first test keeps the subtraction from wrapping; the second refuses a name whose characters
  // run past the end of the table.
  if (p >= b.size() || b.size() - p - 1 < b[p]) return nullptr;
  return b.data() + p;
}

// Answers the number of characters copied, without the closing zero: a six-character name and a
// buffer of 4 give 3 characters and the answer 3. With no name or no room the answer is 0 and the
// buffer is left untouched, whereas an empty name also answers 0 but does write the zero.
int copyOut(const std::uint8_t* name, char* buffer, int length) {
  if (!name || !buffer || length <= 0) return 0;
  const int n = std::min(int(name[0]), length - 1);
  std::memcpy(buffer, name + 1, std::size_t(n));
  buffer[n] = 0;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Name list.
kelNameList::kelNameList() { clear(); }

// The seed occupies index 0 so that 0 can mean "no such name" in find and "end of chain" in
// chain_. names_ and chain_ run in parallel, one link for each name, and must grow together.
void kelNameList::clear() {
  names_.clear();
  chain_.clear();
  std::memset(buckets_, 0, sizeof buckets_);
  names_.push_back("0");
  chain_.push_back(0);
}

namespace {
// Sums each byte less one and keeps the low 8 bits: "AB" gives 64 + 65 = 129. The result ranges
// over 0 to 255, so buckets_ needs 256 places. The sum ignores the order of characters, which is
// why find still compares whole names.
std::uint8_t bucketOf(const std::string& s) {
  std::uint32_t sum = 0;
  for (unsigned char c : s) sum += std::uint32_t(c) - 1;
  return std::uint8_t(sum);
}
}  // namespace

// The name is cut as add cuts it, so a long name is found again by its full text. Two names that
// agree up to kMaxNameLength count as one. The answer 0 means that the name is not in the list.
std::uint32_t kelNameList::find(const std::string& name) const {
  const std::string key = name.substr(0, kMaxNameLength);
  for (std::uint32_t i = buckets_[bucketOf(key)]; i != 0; i = chain_[i])
    if (names_[i] == key) return i;
  return 0;
}

// Adding a name twice gives the same index both times. Names are appended and not moved, so an
// index stays good until clear.
std::uint32_t kelNameList::add(const std::string& name) {
  const std::string key = name.substr(0, kMaxNameLength);
  // The seed "0" at index 0 is on no chain: the text "0" is added like any other name.
  if (std::uint32_t i = find(key)) return i;
  if (names_.size() % 512 == 0) names_.reserve(names_.size() + 512), chain_.reserve(chain_.size() + 512);
  const std::uint32_t index = std::uint32_t(names_.size());
  const std::uint8_t h = bucketOf(key);
  names_.push_back(key);
  // The new entry must take over the old head before it becomes the head itself. In the other
  // order it would link to itself and find would loop forever on a name it does not hold.
  chain_.push_back(buckets_[h]);
  buckets_[h] = index;
  return index;
}

// The pointer goes straight into names_, so a later add or clear can leave it dangling. Index 0
// gives the seed; an index past the end gives null.
const std::string* kelNameList::at(std::uint32_t index) const {
  return index < names_.size() ? &names_[index] : nullptr;
}

// Table t holds the names from t * kNamesPerTable up to the next multiple, fewer in the last
// table. Past the last name the result is empty. nameIn relies on this division to find a name by
// its number.
std::vector<std::uint8_t> kelNameList::table(std::uint32_t t) const {
  std::vector<std::uint8_t> b;
  for (std::uint32_t i = t * kNamesPerTable; i < names_.size() && i < (t + 1) * kNamesPerTable; ++i)
    putName(b, names_[i]);
  return b;
}

// Must be the first thing in the code: kelEmitNativeEntry aims its calls at offset 3, the 0xE9
// jump behind the three 0x90 bytes. With the stub there, offset 0 is free to mean "none" for an
// initialiser, a finaliser or a second entry.
void kelEmitModuleStub(std::vector<std::uint8_t>& code) {
  const std::uint8_t stub[kModuleStubBytes] = {0x90, 0x90, 0x90, 0xE9, 0, 0, 0, 0};
  code.insert(code.end(), stub, stub + kModuleStubBytes);
}

void kelEmitNativeEntry(std::vector<std::uint8_t>& code) {
  // A near call counts from the byte after its own five bytes. With 8 bytes of code so far the
  // distance is 3 - 13 = -10, which lands on offset 3. takesArguments steps over these five bytes
  // when it looks at a method's first instruction.
  const std::int32_t rel = 3 - std::int32_t(code.size() + 5);
  code.push_back(0xE8);
  Append32(code, std::uint32_t(rel));
}

// ---------------------------------------------------------------------------------------------
// The base of every module.
kelDLL::~kelDLL() = default;

// Two counts keep a module alive, and it deletes itself when both are zero. A caller must not
// touch the pointer after giving up its reference.
void kelDLL::release() {
  if (refs_ > 0) --refs_;
  if (refs_ == 0 && keepAlive_ == 0) delete this;
}

// The base has nothing to write or build and answers an error for both; kelDLLComp has the working
// bodies.
int kelDLL::writeFile(const char*, const char*) { return kErrModuleInternal; }
int kelDLL::build() { return kErrModuleInternal; }
void kelDLL::finishLoading() {}

int kelDLL::copyName(std::uint32_t n, char* buffer, int length) {
  return copyOut(nameIn(nameTables_, n), buffer, length);
}

// The characters lie inside the name table and are not closed by a zero, so a caller needs the
// length. nameText gives the zero-terminated form.
const char* kelDLL::name(std::uint32_t n, std::uint8_t* length) {
  const std::uint8_t* p = nameIn(nameTables_, n);
  if (!p) return nullptr;
  if (length) *length = p[0];
  return reinterpret_cast<const char*>(p + 1);
}

const char* kelDLL::nameText(std::uint32_t n) {
  // A writer whose code changed drops its index; it builds its tables when a name is asked for.
  if (n >= nameStarts_.size() && (!name(n) || n >= nameStarts_.size())) return nullptr;
  // A start of kNoName marks a number inside the tables' range that has no name. The text lies in
  // nameTexts_, so the pointer lasts until indexNames runs again.
  return nameStarts_[n] != kNoName ? nameTexts_.data() + nameStarts_[n] : nullptr;
}

// Copies the names into one buffer, each closed by a zero, and notes where each begins. Offsets
// are stored instead of pointers because the buffer moves while it grows.
void kelDLL::indexNames() {
  nameTexts_.clear();
  // Each table gets a full kNamesPerTable places even when it holds fewer names, so that a name's
  // number indexes nameStarts_ directly. Places without a name keep kNoName.
  nameStarts_.assign(nameTables_.size() * kNamesPerTable, kNoName);
  for (std::size_t t = 0; t < nameTables_.size(); ++t) {
    const std::vector<std::uint8_t>& b = nameTables_[t];
    std::size_t p = 0;
    // As nameIn reads a table: the names up to the first that does not fit in it.
    for (std::uint32_t k = 0; k < kNamesPerTable && p < b.size() && b.size() - p - 1 >= b[p]; ++k) {
      nameStarts_[t * kNamesPerTable + k] = std::uint32_t(nameTexts_.size());
      nameTexts_.insert(nameTexts_.end(), b.begin() + std::ptrdiff_t(p + 1), b.begin() + std::ptrdiff_t(p + 1 + b[p]));
      nameTexts_.push_back(0);
      p += 1 + std::size_t(b[p]);
    }
  }
}

// An empty block stands for "no directory". current_ notes the kind of block last handed out: 7
// here, 8 for symbols, 9 for an import table. The bytes belong to the module and must not be freed
// by the caller.
kelModuleBlock kelDLL::directory() {
  if (directory_.empty()) return {};
  current_ = 7;
  return {directory_.data(), std::uint32_t(directory_.size())};
}

kelModuleBlock kelDLL::symbolBlock() {
  if (symbols_.empty()) return {};
  current_ = 8;
  return {symbols_.data(), std::uint32_t(symbols_.size())};
}

// Tables are numbered from 1, so 0 and numbers past the last give an empty block. kelBindModule
// depends on this when it uses 0 as "no table".
kelModuleBlock kelDLL::importTable(std::uint32_t i) {
  if (i == 0 || i > imports_.size()) return {};
  current_ = 9;
  return {imports_[i - 1].data(), std::uint32_t(imports_[i - 1].size())};
}

// Clears the mark and nothing else. The bytes stay where they are, which is why kelBindModule can
// go on reading the directory and the code after this call.
void kelDLL::releaseBlock() { current_ = 0; }

// The reference is raised and dropped again so that release makes the decision to delete. With no
// references and a keep-alive count of 1, the count falls to 0, the reference goes 0, 1, 0 and the
// module is deleted; with two references left it survives.
void kelDLL::destroyLongLived() {
  if (keepAlive_ > 0) --keepAlive_;
  ++refs_;
  release();
}

// ---------------------------------------------------------------------------------------------
// The writer.
kelDLLComp::kelDLLComp(bool complete, std::uint32_t, std::uint16_t resourceId)
    : complete_(complete), resourceId_(resourceId) {
  // The values are offsets into the first segment, for which writeFile emits two routines of four
  // bytes each: one at 0 and one at 4. A change to those eight bytes must be matched here.
  if (complete_) {
    addResidentName("LIBENTRY", 0);
    addResidentName("WEP", 4);
  }
}

std::uint32_t kelDLLComp::addName(const std::string& n) { return module.names.add(n); }

// Takes the last part of the path and drops its last extension: "C:\forms\orders.v2.frm" gives
// "orders.v2". A dot in first place is kept, so ".frm" stays whole. A null path gives an empty
// name.
void kelDLLComp::setModuleName(const char* documentPath) {
  std::string p = documentPath ? documentPath : "";
  const std::size_t slash = p.find_last_of("/\\:");
  if (slash != std::string::npos) p.erase(0, slash + 1);
  const std::size_t dot = p.find_last_of('.');
  if (dot != std::string::npos && dot > 0) p.erase(dot);
  module.name = p.substr(0, kMaxNameLength);
}

// writeFile stores the number of these names in one byte of the entry table, so the list has to
// stay within 255.
int kelDLLComp::addResidentName(const std::string& n, std::uint16_t value) {
  residents_.push_back({n.substr(0, kMaxNameLength), value});
  return 0;
}

// codeOffset is the place in the code of a four-byte operand. The compiler leaves the call's shape
// there, and kelBindModule checks it and replaces it with the index of the registered procedure.
// Being 16 bits wide, it reaches the first 64K of code.
int kelDLLComp::addImport(const std::string& procedure, const std::string& library, std::uint16_t codeOffset) {
  // The loader refuses longer names; none is written.
  if (procedure.empty() || procedure.size() > kMaxImportNameLength || library.empty() ||
      library.size() > kMaxImportNameLength)
    return kErrModuleInternal;
  module.imports.push_back({procedure, library, codeOffset});
  return 0;
}

void kelDLLComp::setCode(std::vector<std::uint8_t> code) {
  module.code = std::move(code);
  // A second copy serves readers of the code block before build has run; build then decides
  // whether the block is kept.
  code_ = module.code;
  built_ = false;  // the blocks of an earlier compile are built again from this one
  // Emptying the index sends the next nameText through name, which builds the tables again with
  // names added since.
  nameStarts_.clear();
}

// Belongs before build, which copies the symbols into the block it hands out. Setting them does
// not by itself make an existing build stale; setCode does.
void kelDLLComp::setSymbols(std::vector<std::uint8_t> symbols) { module.symbols = std::move(symbols); }

// Before a build the name comes straight from the list, so asking for one does not force the
// tables to be made. The result and the cutting are the same as in copyOut.
int kelDLLComp::copyName(std::uint32_t n, char* buffer, int length) {
  if (built_) return kelDLL::copyName(n, buffer, length);
  const std::string* s = module.names.at(n);
  if (!s || !buffer || length <= 0) return 0;
  const int k = std::min(int(s->size()), length - 1);
  std::memcpy(buffer, s->data(), std::size_t(k));
  buffer[k] = 0;
  return k;
}

// The tables are made on first use. If they cannot be built there is no name.
const char* kelDLLComp::name(std::uint32_t n, std::uint8_t* length) {
  if (!built_ && build() != 0) return nullptr;
  return kelDLL::name(n, length);
}

int kelDLLComp::build() {
  if (built_) return 0;
  // Everything is prepared in locals and checked first; the members are replaced after the last
  // check. A build that fails therefore leaves the blocks of an earlier one as they were.
  std::vector<std::uint8_t> dir = directoryImage(module);
  std::vector<std::vector<std::uint8_t>> imports = importImages(module.imports);
  std::vector<std::vector<std::uint8_t>> names = nameImages(module.names);
  // No block built in memory is larger than 65520 bytes.
  if (dir.size() > kMaxMemoryBlock) return kErrModuleInternal;
  for (auto& t : imports)
    if (t.size() > kMaxMemoryBlock) return kErrModuleInternal;
  // The directory is kept trimmed to a multiple of 16 bytes.
  dir.resize((dir.size() + 15) / 16 * 16, 0);
  directory_ = std::move(dir);
  imports_ = std::move(imports);
  nameTables_ = std::move(names);
  // Needs the new nameTables_ in place, since it reads them and not the name list.
  indexNames();
  symbols_ = module.delivered ? std::vector<std::uint8_t>{} : module.symbols;
  // Code from a compile with errors is withheld. kelBindModule then finds no code block and
  // reports that the document needs compiling.
  code_ = module.header.compiledWithErrors ? std::vector<std::uint8_t>{} : module.code;
  built_ = true;
  return 0;
}

namespace {

// A resource's entry in the resource table, and a type's entries.
struct ResEntry {
  // Both stay 0 until the resource is placed; the table in the file is patched from them at the
  // very end.
  std::uint32_t offset = 0, length = 0;  // in units
  std::uint16_t id = 0;
};
struct ResType {
  std::uint16_t id;
  std::vector<ResEntry> entries;
};

// The DOS header, its stub and the NE header (its tables' places are filled in as they are
// written); answers where the NE header stands.
std::size_t putStubAndHeader(std::vector<std::uint8_t>& f, std::uint16_t shift, bool complete) {
  // DOS header and stub.
  f.resize(0x90, 0);
  f[0] = 'M', f[1] = 'Z';
  Put16(&f[0x02], 0x0050);
  Put16(&f[0x04], 2);
  Put16(&f[0x08], 4);
  Put16(&f[0x0A], 0x000F);
  Put16(&f[0x0C], 0xFFFF);
  Put16(&f[0x10], 0x00B8);
  Put16(&f[0x18], 0x0040);
  // The offset of the NE header, where kelDLLFile looks for it. It must equal the size the file
  // was given above.
  Put32(&f[0x3C], 0x90);
  static const std::uint8_t stub[16] = {0xBA, 0x10, 0x00, 0x0E, 0x1F, 0xB4, 0x09, 0xCD,
                                        0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21, 0x90, 0x90};
  std::memcpy(&f[0x40], stub, 16);
  static const char text[] = "This program must be run under Microsoft Windows.\r\n$";
  // The closing zero of the C string is left out, as "$" ends the text. Its 52 bytes from 0x50 end
  // at 0x84, clear of the NE header at 0x90.
  std::memcpy(&f[0x50], text, sizeof text - 1);
  // NE header (completed below) and segment table.
  const std::size_t ne = 0x90;
  // Room for the 64-byte header and two segment entries of 8 bytes. That fixes the offsets stored
  // below, counted from the header: the segment table at 0x40 and the resource table at 0x40 + 16
  // = 0x50.
  f.resize(ne + 64 + 16, 0);
  f[ne] = 'N', f[ne + 1] = 'E';
  f[ne + 2] = 5, f[ne + 3] = 10;
  Put16(&f[ne + 0x0C], 0x8309);
  Put16(&f[ne + 0x0E], 2);
  Put16(&f[ne + 0x10], 0x0400);
  Put32(&f[ne + 0x14], complete ? 0x00010000u : 0);
  Put16(&f[ne + 0x1C], 2);
  Put16(&f[ne + 0x22], 0x40);
  Put16(&f[ne + 0x24], 0x50);
  Put16(&f[ne + 0x32], shift);
  f[ne + 0x36] = 2;
  Put16(&f[ne + 0x3E], 0x0300);
  return ne;
}

// The compatibility resource: the module's signature, source and debugging marks, version.
std::vector<std::uint8_t> compatImage(const kelModuleHeader& header) {
  std::vector<std::uint8_t> c(115, 0);
  Put16(&c[4], kModuleSignature);
  Put16(&c[6], 1);
  Put16(&c[8], header.sourcePresent);
  Put16(&c[10], 0x00FF);
  Put16(&c[13], std::uint16_t(header.debugWord));
  Put16(&c[19], kModuleVersion);
  return c;
}

}  // namespace

// Composes the whole file in memory and writes it in one call, straight from module, so build need
// not have run. The source and the target must be different files: opening the target empties it
// before the source is read. An error after that leaves the target there, empty or partly written.
int kelDLLComp::writeFile(const char* sourcePath, const char* targetPath) {
  if (!sourcePath || !targetPath) return kErrModuleInternal;
  std::FILE* out = std::fopen(targetPath, "wb");
  if (!out) return kErrModuleOpen;
  std::FILE* src = std::fopen(sourcePath, "rb");
  if (!src) {
    std::fclose(out);
    return kErrModuleOpen;
  }
  // Holds references to the two file pointers, not copies. Setting out to null further down is
  // what stops a second close.
  struct Close {
    std::FILE*& f;
    ~Close() {
      if (f) std::fclose(f);
    }
  } closeSrc{src}, closeOut{out};
  if (module.name.empty()) setModuleName(sourcePath);

  // The embedded document's size fixes the alignment unit.
  if (std::fseek(src, 0, SEEK_END) != 0) return kErrModuleInternal;
  const long measured = std::ftell(src);
  // The return to the start matters, because the chunks are read from here in sequence later on.
  if (measured < 0 || std::fseek(src, 0, SEEK_SET) != 0) return kErrModuleInternal;
  const std::uint64_t S = std::uint64_t(measured);
  // The division rounds down and one chunk is added, so even an empty document has a chunk. A
  // document that is an exact multiple of the chunk size ends with a chunk of length 0.
  const std::uint32_t chunks = complete_ ? std::uint32_t(S / kDocumentChunkBytes + 1) : 0;
  if (chunks > 0x7FFF) return kErrModuleInternal;  // ids 0x8001 ... 0xFFFF
  std::uint32_t high = std::uint32_t((S / 65536) % 32768), bits = 0;
  while (high) ++bits, high >>= 1;
  // File positions are stored as 16-bit counts of units, so a larger document needs larger units.
  // For 10,000,000 bytes high is 152, which has 8 bits, giving a shift of 9 and units of 512
  // bytes. For 200,000 bytes high is 3, and 1 + 2 is raised to 4, units of 16.
  const std::uint16_t shift = std::uint16_t(std::clamp<std::uint32_t>(1 + bits, 4, 15));
  const std::uint32_t unit = 1u << shift;

  const kelModuleHeader header = headerOf(module);
  std::vector<std::uint8_t> dir = directoryImage(module);
  if (dir.size() > kMaxMemoryBlock) return kErrModuleInternal;
  const std::vector<std::vector<std::uint8_t>> imports = importImages(module.imports);
  const std::vector<std::vector<std::uint8_t>> names =
      complete_ ? nameImages(module.names) : std::vector<std::vector<std::uint8_t>>{};
  // The single resources carry this id. kelDLLFile accepts a type's first entry when its id is
  // 0x8001, so a file it is to load needs a resource id of 1.
  const std::uint16_t rid = std::uint16_t(0x8000 | resourceId_);

  std::vector<ResType> types;
  auto addType = [&](std::uint16_t id, std::uint32_t count, bool fixed) {
    ResType t{id, {}};
    for (std::uint32_t k = 1; k <= count; ++k) t.entries.push_back({0, 0, std::uint16_t(fixed ? rid : 0x8000 | k)});
    types.push_back(std::move(t));
  };
  // The order of these calls is the order in which the resources are written below, where ti steps
  // through the same list. Adding or moving a type here needs the same change there.
  if (complete_) addType(kResDocument, chunks, false);
  if (!imports.empty()) addType(kResImports, std::uint32_t(imports.size()), false);
  addType(kResMarker, 1, true);
  addType(kResSymbols, 1, true);
  addType(kResCompat, 1, true);
  addType(kResDirectory, 1, true);
  addType(kResCode, 1, true);
  if (!names.empty()) addType(kResNames, std::uint32_t(names.size()), false);

  std::vector<std::uint8_t> f;
  const std::size_t ne = putStubAndHeader(f, shift, complete_);
  // Resource table (entries patched at the end).
  const std::size_t resTable = f.size();
  Append16(f, shift);
  std::vector<std::size_t> typeAt;
  for (const ResType& t : types) {
    // Remembers where each type's record starts so that its entries can be filled in later.
    // Indexes survive the growth of f; pointers would not.
    typeAt.push_back(f.size());
    Append16(f, t.id);
    Append16(f, std::uint16_t(t.entries.size()));
    Append32(f, 0);
    f.resize(f.size() + 12 * t.entries.size(), 0);
  }
  // A zero type ends the table, and the resident names must follow at once. The reader takes the
  // distance between the two as the table's size and refuses a file with anything left over.
  Append16(f, 0);
  // Resident names.
  Put16(&f[ne + 0x26], std::uint16_t(f.size() - ne));
  putName(f, module.name);
  Append16(f, 0);
  for (const Resident& r : residents_) {
    putName(f, r.name);
    Append16(f, 0);
  }
  f.push_back(0);
  // Module references and imported names: empty.
  Put16(&f[ne + 0x28], std::uint16_t(f.size() - ne));
  Put16(&f[ne + 0x2A], std::uint16_t(f.size() - ne));
  // Entry table.
  const std::size_t entryAt = f.size();
  Put16(&f[ne + 0x04], std::uint16_t(entryAt - ne));
  if (!residents_.empty()) {
    // One bundle of the entry table: the number of entries, the segment they lie in (1), then
    // three bytes for each, a flag byte and the offset in the segment.
    f.push_back(std::uint8_t(residents_.size()));
    f.push_back(1);
    for (const Resident& r : residents_) {
      f.push_back(0x03);
      Append16(f, r.value);
    }
  }
  if (complete_) {
    Append16(f, 0);
    Put16(&f[ne + 0x06], std::uint16_t(f.size() - entryAt));
  }
  // Non-resident names: empty.
  Put32(&f[ne + 0x2C], std::uint32_t(f.size()));

  bool overflow = false;
  auto align = [&]() {
    // The padding runs from 1 to unit bytes, so a file already on a boundary gains a whole unit:
    // 512 bytes with units of 16 become 528.
    const std::size_t pad = unit - f.size() % unit;
    f.resize(f.size() + pad, 0);
    // The position would be cut when narrowed to 16 bits. The flag records that, and the function
    // gives up before any byte is written.
    if ((f.size() >> shift) > 0xFFFF) overflow = true;
    return std::uint16_t(f.size() >> shift);
  };
  auto units = [&](std::size_t bytes) {
    // Rounds up: 17 bytes in units of 16 take 2 units.
    const std::size_t u = (bytes + unit - 1) / unit;
    if (u > 0xFFFF) overflow = true;
    return std::uint16_t(u);
  };
  // Segments.
  const std::size_t seg = ne + 64;
  Put16(&f[seg + 0], align());
  Put16(&f[seg + 2], complete_ ? 8 : 0);
  Put16(&f[seg + 4], 0x0C50);
  Put16(&f[seg + 6], complete_ ? 8 : 0);
  if (complete_) {
    static const std::uint8_t entries[8] = {0xB8, 0x01, 0x00, 0xCB, 0xB8, 0x01, 0x00, 0xCB};
    f.insert(f.end(), entries, entries + 8);
  }
  Append16(f, 0);
  Put16(&f[seg + 8], align());
  Put16(&f[seg + 10], 0x10);
  Put16(&f[seg + 12], 0x0C71);
  Put16(&f[seg + 14], 0x10);
  f.resize(f.size() + 16, 0);
  Append16(f, 0);

  // Resources.
  auto place = [&](ResEntry& e, const std::vector<std::uint8_t>& bytes) {
    e.offset = align();
    f.insert(f.end(), bytes.begin(), bytes.end());
    // The stored length is in whole units, so a reader gets the zero padding along with the data.
    // For this reason the images of chunks, imports, symbols, directory and code carry their own
    // size or count at the front.
    e.length = units(bytes.size());
  };
  std::size_t ti = 0;
  if (complete_) {
    std::vector<std::uint8_t> buffer(kDocumentChunkBytes);
    for (ResEntry& e : types[ti].entries) {
      const std::size_t n = std::fread(buffer.data(), 1, kDocumentChunkBytes, src);
      // A short read is normal for the last chunk; it counts as a failure when the stream reports
      // an error.
      if (n < kDocumentChunkBytes && std::ferror(src)) return kErrModuleInternal;
      std::vector<std::uint8_t> c;
      // The chunk's true length, which documentChunk uses to drop the padding.
      Append16(c, std::uint16_t(n));
      c.insert(c.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
      place(e, c);
    }
    ++ti;
  }
  if (!imports.empty()) {
    for (std::size_t k = 0; k < imports.size(); ++k) place(types[ti].entries[k], imports[k]);
    ++ti;
  }
  {
    std::vector<std::uint8_t> marker;
    Append16(marker, 0);
    place(types[ti++].entries[0], marker);
  }
  {
    std::vector<std::uint8_t> sym;
    // For a delivered module headerOf has set this size to 0. The resource is then a bare zero
    // word, and readSized reports no block.
    Append32(sym, header.symbolSize);
    if (header.symbolSize) sym.insert(sym.end(), module.symbols.begin(), module.symbols.end());
    place(types[ti++].entries[0], sym);
  }
  place(types[ti++].entries[0], compatImage(header));
  {
    std::vector<std::uint8_t> d;
    // This size word counts itself, unlike those of the symbols and the code: a directory of 310
    // bytes is recorded as 314. readSized treats the directory separately because of it.
    Append32(d, std::uint32_t(dir.size() + 4));
    d.insert(d.end(), dir.begin(), dir.end());
    place(types[ti++].entries[0], d);
  }
  {
    const bool none = header.compiledWithErrors != 0;
    std::vector<std::uint8_t> c;
    Append32(c, none ? 0 : std::uint32_t(module.code.size()));
    if (!none) c.insert(c.end(), module.code.begin(), module.code.end());
    place(types[ti++].entries[0], c);
  }
  if (!names.empty()) {
    for (std::size_t k = 0; k < names.size(); ++k) place(types[ti].entries[k], names[k]);
    ++ti;
  }
  // The last resource's entry covers whole units: the file ends on a unit boundary.
  if (f.size() % unit) f.resize((f.size() + unit - 1) / unit * unit, 0);
  if (overflow) return kErrModuleInternal;
  // The resource entries, now that their places are known.
  for (std::size_t t = 0; t < types.size(); ++t)
    for (std::size_t k = 0; k < types[t].entries.size(); ++k) {
      // A type's record is an 8-byte head followed by 12 bytes for each entry, so its second entry
      // (k = 1) lies 20 bytes in.
      const std::size_t at = typeAt[t] + 8 + 12 * k;
      Put16(&f[at + 0], std::uint16_t(types[t].entries[k].offset));
      Put16(&f[at + 2], std::uint16_t(types[t].entries[k].length));
      Put16(&f[at + 4], 0x1C30);
      Put16(&f[at + 6], types[t].entries[k].id);
    }
  (void)resTable;
  if (std::fwrite(f.data(), 1, f.size(), out) != f.size()) return kErrModuleWrite;
  std::FILE* done = out;
  // Taken out of the guard's hands so that the result of closing can be checked. Buffered bytes
  // may reach the disk as late as that, and a failure there means the file is incomplete.
  out = nullptr;
  if (std::fclose(done) != 0) return kErrModuleWrite;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// A module read from a file.
kelDLLFile::kelDLLFile(const char* path) {
  // A constructor cannot answer an error, so failures are left in error_ for LoadPDllFile to turn
  // into a null module. Apart from the document, everything is read into memory here and does not
  // need the file again.
  file_ = path ? std::fopen(path, "rb") : nullptr;
  if (!file_) {
    error_ = kErrModuleNotFound;
    return;
  }
  auto bad = [&]() {
    error_ = kErrModuleInternal;
    // With the list emptied, find has nothing to give, so a damaged file offers no document chunks
    // either.
    resources_.clear();
  };
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    bad();
    return;
  }
  const long size = std::ftell(file_);
  if (size < 0) {
    bad();
    return;
  }
  // Must be set before the first readAt, which checks each request against it.
  fileSize_ = std::uint64_t(size);
  std::uint8_t dos[64], ne[64];
  if (!readAt(0, dos, 64) || dos[0] != 'M' || dos[1] != 'Z') {
    bad();
    return;
  }
  const std::uint32_t neAt = Get32(dos + 0x3C);
  if (!readAt(neAt, ne, 64) || ne[0] != 'N' || ne[1] != 'E') {
    bad();
    return;
  }
  // The resource table runs from its offset to the resident names.
  const std::uint16_t resOff = Get16(ne + 0x24), residentOff = Get16(ne + 0x26);
  // At least four bytes are needed, the shift word and the zero type that ends the table. The
  // first comparison also keeps the difference from going negative.
  if (residentOff <= resOff || residentOff - resOff <= 3) {
    bad();
    return;
  }
  std::vector<std::uint8_t> table(residentOff - resOff);
  if (!readAt(std::uint64_t(neAt) + resOff, table.data(), std::uint32_t(table.size()))) {
    bad();
    return;
  }
  shift_ = Get16(table.data());
  // With a shift of at most 15 the largest 16-bit position, 65535 << 15, still fits in 32 bits.
  if (shift_ > 15) {
    bad();
    return;
  }
  std::size_t p = 2;
  for (;;) {
    if (table.size() - p < 2) {
      bad();
      return;
    }
    const std::uint16_t type = Get16(&table[p]);
    if (type == 0) {
      if (p + 2 != table.size()) {
        bad();
        return;
      }  // the zero type word ends the table exactly
      break;
    }
    if (table.size() - p < 8) {
      bad();
      return;
    }
    const std::uint16_t count = Get16(&table[p + 2]);
    p += 8;
    // Counts the whole entries that remain: 30 bytes allow a count of 2 and no more. This keeps p
    // within the table, on which the unsigned subtractions above rely.
    if ((table.size() - p) / 12 < count) {
      bad();
      return;
    }
    Resource r{type, {}};
    for (std::uint16_t k = 1; k <= count; ++k, p += 12) {
      // Ids must run 0x8001, 0x8002 and so on without a gap, so that entry i of a type can be
      // found by its position.
      if (Get16(&table[p + 6]) != (0x8000 | k)) {
        bad();
        return;
      }
      // Units become bytes here, and the rest of the class works in bytes. With a shift of 4, a
      // stored 0x20 means offset 512.
      r.entries.push_back({std::uint32_t(Get16(&table[p])) << shift_, std::uint32_t(Get16(&table[p + 2])) << shift_});
    }
    resources_.push_back(std::move(r));
  }
  // Name tables, each read whole.
  if (const Resource* r = find(kResNames)) {
    for (auto [off, len] : r->entries) {
      if (len > kMaxMemoryBlock) {
        bad();
        return;
      }
      // The table arrives with its padding. It has no count of its own, so the zero bytes at its
      // end read as empty names after the last real one.
      std::vector<std::uint8_t> t(len);
      if (!readAt(off, t.data(), len)) {
        bad();
        return;
      }
      nameTables_.push_back(std::move(t));
    }
    indexNames();
  }
  bool present = false;
  if (!readSized(kResCode, code_, present)) {
    bad();
    return;
  }
  if (!readSized(kResSymbols, symbols_, present)) {
    bad();
    return;
  }
  // Read last of the three, because present is shared and the check below needs its value for the
  // directory.
  if (!readSized(kResDirectory, directory_, present)) {
    bad();
    return;
  }
  // The file's directory size word counts itself.
  if (present && directory_.size() > kMaxMemoryBlock + 4) {
    bad();
    return;
  }
  if (const Resource* r = find(kResImports)) {
    for (auto [off, len] : r->entries) {
      if (len > kMaxMemoryBlock) {
        bad();
        return;
      }
      std::vector<std::uint8_t> t(len);
      if (!readAt(off, t.data(), len)) {
        bad();
        return;
      }
      imports_.push_back(std::move(t));
    }
  }
}

kelDLLFile::~kelDLLFile() {
  if (file_) std::fclose(file_);
}

// The first record of a type wins if the file holds several.
const kelDLLFile::Resource* kelDLLFile::find(std::uint16_t type) const {
  for (const Resource& r : resources_)
    if (r.type == type) return &r;
  return nullptr;
}

bool kelDLLFile::readAt(std::uint64_t offset, void* out, std::uint32_t bytes) {
  // The order of the tests matters: once offset is known to lie within the file, the subtraction
  // cannot wrap, and a huge byte count is refused instead of overflowing a sum. After
  // finishLoading there is no file and each read fails.
  if (!file_ || offset > fileSize_ || bytes > fileSize_ - offset) return false;
  if (bytes == 0) return true;
  if (std::fseek(file_, long(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, bytes, file_) == bytes;
}

// Entry 1 of a type as d32 size and that many bytes; a size of 0 gives no block. A size that does
// not fit its resource entry or the file means a damaged file.
bool kelDLLFile::readSized(std::uint16_t type, std::vector<std::uint8_t>& out, bool& present) {
  // The return value and present say different things: true with present false is a sound file
  // without this block, false is a damaged one.
  out.clear();
  present = false;
  const Resource* r = find(type);
  if (!r || r->entries.empty()) return true;
  const auto [off, len] = r->entries[0];
  std::uint8_t word[4];
  if (len < 4 || !readAt(off, word, 4)) return false;
  std::uint32_t size = Get32(word);
  if (size == 0) return true;
  if (type == kResDirectory) {
    // The directory's size word counts itself; the word is kept in front of the block.
    if (size < 4 || size > len) return false;
    out.resize(size);
    // The word stays in front of the directory, so a size of 314 gives 314 bytes of which 310 are
    // directory. directoryBody takes the four bytes off again.
    std::memcpy(out.data(), word, 4);
    if (!readAt(std::uint64_t(off) + 4, out.data() + 4, size - 4)) return false;
    present = true;
    return true;
  }
  if (size > len - 4) return false;
  out.resize(size);
  if (!readAt(std::uint64_t(off) + 4, out.data(), size)) return false;
  present = true;
  return true;
}

// The document has to be read before this call, as its chunks come from the file on demand. Names,
// code, symbols, directory and import tables are held in memory and stay usable.
void kelDLLFile::finishLoading() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  chunk_.clear();
  chunk_.shrink_to_fit();
}

std::uint32_t kelDLLFile::documentChunkCount() const {
  const Resource* r = find(kResDocument);
  return r ? std::uint32_t(r->entries.size()) : 0;
}

// Chunks are numbered from 1. The block points into a buffer shared by all calls and lasts until
// the next call or finishLoading. A number out of range frees that buffer and gives an empty block
// without setting an error, which is how it differs from a damaged chunk.
kelModuleBlock kelDLLFile::documentChunk(std::uint32_t i) {
  const Resource* r = find(kResDocument);
  if (!r || i == 0 || i > r->entries.size()) {
    chunk_.clear();
    chunk_.shrink_to_fit();
    return {};
  }
  const auto [off, len] = r->entries[i - 1];
  if (len < 2 || len > 0x10000 + kDocumentChunkBytes) {
    error_ = kErrModuleInternal;
    return {};
  }
  if (chunk_.size() < len) chunk_.resize(len);
  if (!readAt(off, chunk_.data(), len)) {
    error_ = kErrModuleInternal;
    return {};
  }
  const std::uint16_t n = Get16(chunk_.data());
  // The length word must fit in what the resource holds behind it, or the block would reach past
  // the bytes just read.
  if (n > len - 2) {
    error_ = kErrModuleInternal;
    return {};
  }
  return {chunk_.data() + 2, n};
}

// Reads the two length bytes alone, leaving the shared chunk buffer as it is. Unlike
// documentChunk, a number out of range is recorded as an error here.
std::uint32_t kelDLLFile::documentChunkLength(std::uint32_t i) {
  const Resource* r = find(kResDocument);
  std::uint8_t word[2];
  if (!r || i == 0 || i > r->entries.size() || r->entries[i - 1].second < 2 ||
      !readAt(r->entries[i - 1].first, word, 2)) {
    error_ = kErrModuleInternal;
    return 0;
  }
  return Get16(word);
}

std::vector<std::uint8_t> kelDLLFile::document() {
  std::vector<std::uint8_t> doc;
  for (std::uint32_t i = 1; i <= documentChunkCount(); ++i) {
    const kelModuleBlock b = documentChunk(i);
    // An empty chunk is legitimate, so it ends the reading when an error is recorded as well. A
    // caller tells a failed read from an empty document by error().
    if (!b && error_) return {};
    if (b) doc.insert(doc.end(), b.data, b.data + b.size);
  }
  return doc;
}

// ---------------------------------------------------------------------------------------------
// Entry points.
int NewKelDLLComp(int complete, std::uint32_t firstName, std::uint16_t resourceId, kelDLLComp** out) {
  if (!out) return kErrModuleInternal;
  *out = new (std::nothrow) kelDLLComp(complete != 0, firstName, resourceId);
  return *out ? 0 : kErrModuleMemory;
}

// A module that recorded an error is released here and null returned, so a caller that gets a
// pointer has a module that loaded fully. The error value is written on success too, as 0.
kelDLLFile* LoadPDllFile(const char* path, int* error) {
  auto* m = new (std::nothrow) kelDLLFile(path);
  const int e = m ? m->error() : kErrModuleMemory;
  if (error) *error = e;
  if (m && e) {
    m->release();
    return nullptr;
  }
  return m;
}

// This function and the ones below accept a null module and then do nothing, or answer 0.
void LoadPDllFileDone(kelDLL* module) {
  if (module) module->finishLoading();
}
void FreePDllFile(kelDLL* module) {
  if (module) module->release();
}
void dllMakeLongLived(kelDLL* module) {
  if (module) module->makeLongLived();
}
void dllDestroyLongLivedDLL(kelDLL* module) {
  if (module) module->destroyLongLived();
}
int LoadPDllString(kelDLL* module, std::uint32_t index, char* buffer, int length) {
  return module ? module->copyName(index, buffer, length) : 0;
}

// Expects the directory without the file form's size word. The offsets mirror putHeader. On a
// wrong signature h has its signature field changed and the rest untouched.
bool kelReadModuleHeader(kelModuleBlock directory, kelModuleHeader& h) {
  if (!directory || directory.size < kModuleHeaderBytes) return false;
  const std::uint8_t* p = directory.data;
  h.signature = Get16(p);
  if (h.signature != kModuleSignature) return false;
  h.version = Get16(p + 2);
  h.debugValid = Get16(p + 4);
  h.compiledWithErrors = p[8];
  h.sourcePresent = p[9];
  h.debugWord = Get32(p + 12);
  h.codeSize = Get32(p + 16);
  h.dataSize = Get32(p + 20);
  h.extraCount = Get32(p + 24);
  h.extraSize = Get32(p + 28);
  h.datumCount = Get32(p + 32);
  h.datumOffset = Get32(p + 36);
  h.symbolSize = Get32(p + 40);
  return true;
}

namespace {
// The directory as the loader holds it: the file form keeps the size word in front.
kelModuleBlock directoryBody(kelDLL* module) {
  // The writer's directory starts with the header while the file's starts with its size word, and
  // the class of the module tells which one this is. Without the step of 4 the signature check
  // would read the size instead.
  kelModuleBlock d = module->directory();
  if (d && dynamic_cast<kelDLLFile*>(module)) {
    if (d.size < 4) return {};
    d.data += 4, d.size -= 4;
  }
  return d;
}
}  // namespace

int dllLoadDebugInfo(kelDLL* module, bool hasScriptMethods, bool isReport, std::uint32_t* debugWord) {
  if (!module) return kErrModuleInternal;
  kelModuleHeader h;
  const bool ok = kelReadModuleHeader(directoryBody(module), h);
  module->releaseBlock();
  if (!ok) return kErrModuleInternal;
  // A module of another version has to be compiled again, which needs its source. Without source,
  // and with methods that would need it, loading is refused. In the other cases the debug word is
  // passed on if marked valid, and otherwise the caller's variable is left alone.
  if (!h.sourcePresent && h.version != kModuleVersion && hasScriptMethods)
    return isReport ? kErrOldDeliveredReport : kErrOldDeliveredForm;
  if (h.debugValid == 1 && debugWord) *debugWord = h.debugWord;
  return 0;
}

int kelLibrarySymbols(const char* path, std::vector<std::uint8_t>& symbols) {
  symbols.clear();
  kelDLLFile* m = LoadPDllFile(path);
  if (!m) return kErrLibraryNotFound;
  kelModuleHeader h;
  int rc = 0;
  if (!kelReadModuleHeader(directoryBody(m), h)) {
    rc = kErrLibraryNoSymbols;
  } else if (h.compiledWithErrors) {
    rc = kErrLibraryHasErrors;
  } else if (h.version != kModuleVersion) {
    rc = kErrLibraryVersion;
  } else {
    // The bytes must be copied out, because they belong to the module and it is released before
    // the function returns.
    kelModuleBlock s = m->symbolBlock();
    if (!s)
      rc = kErrLibraryNoSymbols;
    else
      symbols.assign(s.data, s.data + s.size);
  }
  m->releaseBlock();
  m->release();
  return rc;
}

// ---------------------------------------------------------------------------------------------
// Binding.
kelBoundModule::~kelBoundModule() {
  // The area gives up its module before anything is unmapped, so stringConstant cannot reach a
  // module that is about to go.
  if (codeBase) {
    kelSetAreaModule(codeBase, nullptr);
    kelUnmapArea(codeBase);
  }
  // data is filled when the module has its own data area. When the block was given to a form's
  // environment the vector is empty, and that area is not this object's to unmap.
  if (dataBase && !data.empty()) kelUnmapArea(dataBase);
  // Outside entries hold addresses inside the libraries, so they are withdrawn before the
  // libraries are freed.
  for (std::uint32_t e : externals)
    if (e) kelUnregisterExternal(e);
  for (HMODULE h : libraries)
    if (h) FreeLibrary(h);
  if (module) module->release();
}

const kelCompiledMethod* kelBoundModule::method(std::uint16_t object, std::uint32_t id) const {
  for (const kelBoundMethod& m : methods)
    if (m.object == object && m.id == id) return &m.method;
  return nullptr;
}

// The key holds mode and class bytes behind the name and not just text, so the length is passed
// and not found by a zero byte.
const kelCompiledMethod* kelBoundModule::exportedMethod(const char* mangled, std::size_t length) const {
  if (!mangled) return nullptr;
  const auto it = exported.find(std::string(mangled, length));
  return it == exported.end() ? nullptr : &it->second;
}

namespace {
// The methods of a module's symbol block that other modules may call: the routines flagged
// callable from other modules that are methods, under the mangled name of their prototype.
void readExported(kelBoundModule& module, kelModuleBlock symbols) {
  const std::uint8_t* p = symbols.data;
  const std::uint32_t n = symbols.size;
  // Written so that at + len is never formed and cannot wrap. The readers below answer 0 outside
  // the block, which makes a damaged offset end a chain or fail a test instead of reading beyond
  // the symbols.
  auto has = [&](std::uint32_t at, std::uint32_t len) { return at <= n && len <= n - at; };
  auto u8 = [&](std::uint32_t at) -> std::uint32_t { return has(at, 1) ? p[at] : 0; };
  auto u32 = [&](std::uint32_t at) -> std::uint32_t {
    std::uint32_t v = 0;
    if (has(at, 4)) std::memcpy(&v, p + at, 4);
    return v;
  };
  auto classOf = [&](std::uint32_t at) -> int {
    // A class reference is five bytes: a table number, then a 32-bit offset whose top byte comes
    // last. In table 1 the offset is the class itself, so the bytes 1, 7, 0, 0, 0 mean class 7. In
    // table 0 it is the place in this block where the class byte stands. Anything else is -1.
    const std::uint32_t w = u32(at), table = w & 0xFF, offset = (w >> 8) | u8(at + 4) << 24;
    if (table == 1) return offset <= 255 ? int(offset) : -1;
    return table == 0 && has(offset, 1) ? int(p[offset]) : -1;
  };
  const std::uint32_t scope = u32(6);
  const std::uint32_t mask = u8(scope);
  // The mask is one less than the number of chains, whose heads start 22 bytes into the scope: a
  // mask of 15 means 16 heads and needs 22 + 64 bytes.
  if ((mask != 1 && mask != 15 && mask != 63) || !has(scope, 22 + 4 * (mask + 1))) return;
  for (std::uint32_t b = 0; b <= mask; ++b) {
    std::uint32_t e = u32(scope + 22 + 4 * b);
    // Each entry begins with the offset of the next, 0 at the end. The step limit ends a chain
    // that leads back into itself.
    for (std::uint32_t steps = 0; e && steps < n / 8 + 1 && has(e, 7); ++steps, e = u32(e)) {
      const std::uint32_t len = u8(e + 5);
      if (u8(e + 4) != 3 || len == 0 || len > 64 || !has(e, 7 + len)) continue;
      std::uint32_t at = e + 7 + len;
      const std::uint32_t count = u8(at++);
      if (count > 30 || !has(at, 6 * count + 5 + 10)) continue;
      std::string mangled(reinterpret_cast<const char*>(p + e + 6), len);
      // Adds one for self, matching the count that displayName and takesArguments expect: two
      // arguments are recorded as 3. A mode byte and a class byte follow for each argument, and
      // the result's class if there is one.
      mangled += char(count + 1);
      bool ok = true;
      for (std::uint32_t k = 0; k < count; ++k, at += 6) {
        const int c = classOf(at);
        // An argument must have a class, so 0 is refused here, while for the result below 0 means
        // that the method returns nothing.
        if (c <= 0) ok = false;
        mangled += char(u8(at + 5)), mangled += char(c);
      }
      const int result = classOf(at);
      at += 5;
      if (!ok || result < 0 || u8(at) != 1 || u8(at + 9) != 1) continue;
      if (result) mangled += char(result);
      const std::uint32_t entry = u32(at + 1);
      if (entry >= module.code.size()) continue;
      // The addresses are final ones, so the code and data must already be mapped. If two routines
      // give the same mangled name, emplace keeps the first.
      module.exported.emplace(mangled, kelCompiledMethod{kelExecuteMethod, module.codeBase + entry, module.dataBase});
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// String constants of the running module.
const void* gConstantSite = nullptr;

namespace {
// One place for each area of the cell address space, found by bits 24 to 29 of an address. The
// pointers are borrowed: kelBoundModule's destructor clears its place before it releases the
// module.
kelDLL* gAreaModules[kAreaCount];

// The name a String constant's image refers to: in the module whose code holds the datum list
// being built (so a library's constants come from the library), else in the module of the
// running form's environment.
const char* stringConstant(std::uint32_t id) {
  kelDLL* m = nullptr;
  if (gConstantSite)
    if (const std::uint32_t cell = kelCellAddressOf(gConstantSite)) m = gAreaModules[(cell >> 24) & 63];
  if (!m)
    if (kelEnvironment* env = kelRunEnvironment()) m = env->module;
  return m ? m->nameText(id) : nullptr;
}
// Registers the function during static initialisation; the variable exists to give the call a
// place to run. kelBindModule registers it again.
const bool gSourceSet = (kelSetStringConstSource(&stringConstant), true);
}  // namespace

void kelSetAreaModule(std::uint32_t base, kelDLL* module) {
  // Accepts nothing but the start of an area, where the low 24 bits are zero. The base
  // kAddressBase + 0x05000000 sets place 5. Other values are ignored without an error.
  if ((base & 0xC0FFFFFFu) == kAddressBase) gAreaModules[(base >> 24) & 63] = module;
}

namespace {

// Reads little-endian fields and fails for good: after the first read past the end, ok stays false
// and later reads give 0 without moving. A caller can thus read several fields and test ok once,
// before it uses them.
struct Reader {
  const std::uint8_t* p;
  std::uint32_t left;
  bool ok = true;
  bool take(std::uint32_t n) {
    if (!ok || n > left) return ok = false;
    return true;
  }
  std::uint32_t d32() {
    if (!take(4)) return 0;
    const std::uint32_t v = Get32(p);
    p += 4, left -= 4;
    return v;
  }
  std::uint16_t w16() {
    if (!take(2)) return 0;
    const std::uint16_t v = Get16(p);
    p += 2, left -= 2;
    return v;
  }
  std::uint8_t b8() {
    if (!take(1)) return 0;
    const std::uint8_t v = *p;
    ++p, --left;
    return v;
  }
  const std::uint8_t* bytes(std::uint32_t n) {
    if (!take(n)) return nullptr;
    const std::uint8_t* q = p;
    p += n, left -= n;
    return q;
  }
};

// The default way to find an outside procedure: the form's `Uses` library, then its entry.
struct DefaultImports {
  // Each library is bound once for a module and its handle kept in loaded. The same handle goes to
  // keep, which is the bound module's list, so the library is freed when that module goes,
  // including after a failed bind.
  std::uint32_t form;
  std::vector<std::pair<std::string, HMODULE>> loaded;
  std::vector<HMODULE>* keep;
  void* resolve(const std::string& library, const char* procedure, int* error) {
    HMODULE h = nullptr;
    for (auto& [name, m] : loaded)
      if (name == library) h = m;
    if (!h) {
      int missing = 0;
      *error = kelBindLibrary(form, library.c_str(), 0, &h, &missing);
      // Two outcomes are kept apart: an error set here ends the whole bind, while a null address
      // without an error, also when GetProcAddress finds nothing, is treated as a missing import.
      if (*error || !h) return nullptr;
      loaded.push_back({library, h});
      keep->push_back(h);
    }
    return reinterpret_cast<void*>(GetProcAddress(h, procedure));
  }
};

}  // namespace

bool kelModuleHeaderOf(kelDLL* module, kelModuleHeader& header) {
  if (!module) return false;
  const bool ok = kelReadModuleHeader(directoryBody(module), header);
  module->releaseBlock();
  return ok;
}

namespace {
// Whether the byte-code checker passes a bound module's code: every method entry and second code
// offset, the module initialiser and the finaliser. Imports without code that could call them
// do not pass.
bool moduleCodeChecks(const kelBoundModule& b, std::uint32_t init, std::uint32_t fini,
                      const std::vector<std::uint8_t>& sites, bool anyImports) {
  // Works with offsets from the start of the code, so it has to run before kelBindModule adds
  // codeBase to the entries. Equal starts are merged, as are an initialiser and finaliser at one
  // offset. A second offset of 0 means none.
  std::vector<std::uint32_t> starts, routines;
  for (const kelBoundMethod& m : b.methods) {
    starts.push_back(m.method.nativeEntry);
    if (m.second) starts.push_back(m.second);
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  if (init) routines.push_back(init);
  if (fini && fini != init) routines.push_back(fini);
  if (starts.empty() && routines.empty()) return !anyImports;
  const kelCheckReport rep =
      kelCheckModuleCodeAt(b.code.data(), std::uint32_t(b.code.size()), starts.data(), int(starts.size()),
                           routines.data(), int(routines.size()), b.header.dataSize, sites);
  return rep.result == kCheckOk;
}
}  // namespace

int kelBindModule(kelDLL* module, std::uint32_t form, kelImportResolver resolver, std::unique_ptr<kelBoundModule>& out,
                  const kelBindDocument& document) {
  // out stays null on each error return. Work done up to that point hangs on b, whose destructor
  // unmaps, unregisters and frees it; the module's reference count is not touched until the end.
  out.reset();
  if (!module) return kErrModuleInternal;
  const int oldDelivered = document.report ? kErrOldDeliveredReport : kErrOldDeliveredForm;
  auto b = std::make_unique<kelBoundModule>();
  const kelModuleBlock dir = directoryBody(module);
  const kelModuleBlock code = module->codeBlock();
  module->releaseBlock();
  if (!dir || !code || !kelReadModuleHeader(dir, b->header)) {
    // Nothing to bind: a source document needs compiling; a delivered one cannot be.
    if (dir && !kelReadModuleHeader(dir, b->header)) return kErrModuleInternal;
    b->needsCompile = true;
    out = std::move(b);
    return document.delivered ? oldDelivered : 0;
  }
  kelModuleHeader& h = b->header;
  // Binding goes on for now, so that the methods with their attached data and lists are still
  // filled in. Nothing is mapped for such a module; the function returns after the directory.
  if (h.compiledWithErrors) b->needsCompile = true;
  if (h.version != kModuleVersion && document.hasScriptMethods) {
    b->needsCompile = true;
    out = std::move(b);
    return h.sourcePresent ? 0 : oldDelivered;
  }
  // Directory.
  Reader r{dir.data + kModuleHeaderBytes, dir.size - kModuleHeaderBytes};
  // The product is formed in 64 bits, since two 32-bit values could wrap and pass the test.
  const std::uint64_t extra = std::uint64_t(h.extraCount) * h.extraSize;
  if (extra > r.left) return kErrModuleInternal;
  r.bytes(std::uint32_t(extra));
  const std::uint32_t objects = r.d32();
  const std::uint32_t init = r.d32(), fini = r.d32();
  if (!r.ok) return kErrModuleInternal;
  const std::uint32_t codeSize = code.size;
  // No compiler makes more code than its buffer holds: a larger module is refused before it is read.
  if (codeSize > kMaxModuleCode) return kErrModuleTooLarge;
  for (std::uint32_t o = 0; o < objects && r.ok; ++o) {
    if (r.w16() != kModuleSignature) return kErrModuleInternal;
    const std::uint16_t number = r.w16();
    const std::uint16_t count = r.w16();
    r.bytes(8);
    for (std::uint16_t k = 0; k < count && r.ok; ++k) {
      kelBoundMethod m;
      m.object = number;
      m.id = r.d32();
      const std::uint32_t entry = r.d32(), second = r.d32();
      m.value = r.d32();
      const std::uint32_t kind = r.d32();
      const std::uint8_t hasAttached = r.b8(), hasList = r.b8();
      r.bytes(10);
      if (!r.ok) break;
      // Entries must lie within the code; 0 is allowed for second, where it means none. Flags
      // other than 0 and 1 are taken as damage.
      if (entry >= codeSize || second >= codeSize || hasAttached > 1 || hasList > 1) return kErrModuleInternal;
      if (hasAttached) {
        if (kind != kAttachedCalcField) return kErrModuleInternal;
        const std::uint16_t n = r.w16();
        const std::uint8_t* a = r.bytes(16u * n);
        if (!a) break;
        // Puts the count word back in front, so that the kept bytes have the form directoryImage
        // writes.
        Append16(m.attached, n);
        m.attached.insert(m.attached.end(), a, a + 16u * n);
      }
      if (hasList) {
        const std::uint32_t n = r.d32();
        // Compared with the bytes that are left before the loop starts, so a damaged count cannot
        // make the list grow without end.
        if (!r.ok || n > r.left / 4) return kErrModuleInternal;
        for (std::uint32_t v = 0; v < n; ++v) m.list.push_back(r.d32());
      }
      // The entry is still an offset and the data base still 0; both are completed once the areas
      // are mapped.
      m.method = kelCompiledMethod{kelExecuteMethod, entry, 0};
      m.second = second;
      b->methods.push_back(std::move(m));
    }
  }
  if (!r.ok) return kErrModuleInternal;
  if ((init && init >= codeSize) || (fini && fini >= codeSize)) return kErrModuleInternal;
  if (h.compiledWithErrors) {
    out = std::move(b);
    return 0;
  }
  if (h.dataSize > kAreaSpan || codeSize > kAreaSpan) return kErrModuleInternal;
  // The list of nine-byte items must lie within the code. The first test keeps the subtraction
  // from wrapping, and the product is 64 bits wide.
  if (h.datumCount && (h.datumOffset >= codeSize || std::uint64_t(h.datumCount) * 9 > codeSize - h.datumOffset))
    return kErrModuleInternal;
  // Works on its own copy, because the import operands are overwritten below and the module's code
  // block must stay as loaded.
  if (!b->code.assign(code.data, code.size)) return kErrModuleMemory;

  // Outside procedures: the import tables are read first, each call's operand (where the
  // compiler left the call's shape) marked for the checker.
  struct Import {
    std::string procedure, library;
    std::uint16_t at;
    std::uint32_t shape;
    std::uint32_t table;
  };
  std::vector<Import> imports;
  // One byte for each byte of code, with a 1 where an import's operand begins. The checker
  // receives it alongside the code.
  std::vector<std::uint8_t> sites(codeSize, 0);
  for (std::uint32_t t = 1; t <= module->importTableCount(); ++t) {
    const kelModuleBlock tb = module->importTable(t);
    Reader ir{tb.data, tb.size};
    const std::uint16_t n = ir.w16();
    for (std::uint16_t k = 0; k < n && ir.ok; ++k) {
      const std::uint8_t pl = ir.b8();
      const std::uint8_t* pn = ir.bytes(pl);
      const std::uint8_t ll = ir.ok ? ir.b8() : 0;
      const std::uint8_t* ln = ir.bytes(ll);
      const std::uint16_t at = ir.w16();
      if (!ir.ok) break;
      // Names longer than 127 characters are refused, as are offsets whose word is not in the code.
      if (pl == 0 || pl > kMaxImportNameLength || ll == 0 || ll > kMaxImportNameLength ||
          std::uint32_t(at) + 4 > codeSize) {
        module->releaseBlock();
        return kErrModuleInternal;
      }
      // The shape packs the argument words in the low byte, the kind in the next and a flag in bit
      // 16; higher bits must be zero. By this division 0x00010203 is 3 words, kind 2, flag set. It
      // is kept in the Import because the operand itself is replaced later.
      const std::uint32_t shape = Get32(&b->code[at]);
      const int words = int(shape & 0xFF), kind = int((shape >> 8) & 0xFF);
      if (words > 8 || (kind != kExternalWord && kind != kExternalDouble && kind != kExternalExtended) ||
          (shape >> 17)) {
        module->releaseBlock();
        return kErrModuleInternal;
      }
      sites[at] = 1;
      imports.push_back(Import{std::string(reinterpret_cast<const char*>(pn), pl),
                               std::string(reinterpret_cast<const char*>(ln), ll), at, shape, t});
    }
    module->releaseBlock();
    if (!ir.ok) return kErrModuleInternal;
  }

  // The byte-code checker passes the whole module before any of it can run, and before any
  // library of its imports is loaded.
  if (!moduleCodeChecks(*b, init, fini, sites, !imports.empty())) return kErrBadModule;

  // Then each import's library is loaded and its procedure becomes an outside entry.
  DefaultImports defaults{form, {}, &b->libraries};
  // Tables are numbered from 1, so 0 matches none of them.
  std::uint32_t missingTable = 0;
  for (const Import& im : imports) {
    if (missingTable == im.table) {  // the rest of a table whose procedure is missing stays unbound
      // Index 0 is what kelRegisterExternal answers on failure, so it never names a registered
      // procedure. Writing it also removes the shape from the operand.
      wr32(&b->code[im.at], 0);
      continue;
    }
    int error = 0;
    void* address = resolver ? resolver(im.library.c_str(), im.procedure.c_str(), &error)
                             : defaults.resolve(im.library, im.procedure.c_str(), &error);
    if (error) return error;
    if (!address) {
      // A missing procedure does not end the bind. It is logged once for its table, later tables
      // are still tried, and the module ends up bound but not runnable.
      kelTFObjectLog(form, kErrImportMissing, im.procedure.c_str(), im.library.c_str());
      b->importMissing = true;
      missingTable = im.table;
      wr32(&b->code[im.at], 0);
      continue;
    }
    const int words = int(im.shape & 0xFF), kind = int((im.shape >> 8) & 0xFF);
    const std::uint32_t index = kelRegisterExternal({address, words, kind, (im.shape & 0x10000) ? 1 : 0});
    if (!index) return kErrModuleMemory;
    // Noted before anything else can fail, so that the destructor can withdraw the entry.
    b->externals.push_back(index);
    wr32(&b->code[im.at], index);
  }
  // Code and data into the cell address space; the code runs execute-read.
  if (!b->code.seal()) return kErrModuleMemory;
  // Follows the last write to the code: each import operand has to be patched before the code is
  // sealed.
  b->codeBase = kelMapArea(b->code.data(), codeSize, false);
  if (!b->codeBase) return kErrModuleMemory;
  kelSetAreaModule(b->codeBase, module);
  kelSetStringConstSource(&stringConstant);
  kelEnvironment* env = nullptr;
  if (const kelFormServices* fs = kelGetFormServices(); fs && fs->environmentOf && form) env = fs->environmentOf(form);
  if (h.dataSize) {
    if (env) {
      // calloc gives the zeroed memory that the vector in the other branch also provides. The
      // block is passed to the environment, and b->data stays empty so that the destructor leaves
      // the area alone.
      void* block = std::calloc(1, h.dataSize);
      if (!block) return kErrModuleMemory;
      env->setDataBlock(block, h.dataSize);
      b->dataBase = env->dataAddress;
    } else {
      b->data.assign(h.dataSize, 0);
      // The mapping refers to the vector's storage, so data must not be resized from here on.
      b->dataBase = kelMapArea(b->data.data(), h.dataSize, true);
    }
    if (!b->dataBase) return kErrModuleMemory;
  }
  for (kelBoundMethod& m : b->methods) {
    // Turns offsets into cell addresses. It must happen once, and after the checker has seen the
    // offsets.
    m.method.nativeEntry += b->codeBase;
    m.method.dataBase = b->dataBase;
    if (m.second) m.second += b->codeBase;
  }
  if (init) b->initialiser = kelCompiledMethod{kelExecuteMethod, b->codeBase + init, b->dataBase};
  if (fini) b->finaliser = kelCompiledMethod{kelExecuteMethod, b->codeBase + fini, b->dataBase};
  // Needs the code, codeBase and dataBase in place, since it checks entries against the code and
  // stores finished addresses.
  if (const kelModuleBlock symbols = module->symbolBlock()) readExported(*b, symbols);
  module->releaseBlock();
  b->runnable = !b->importMissing;
  // The reference is taken when nothing can fail any more and is paired with setting b->module,
  // which is what makes the destructor release it.
  module->addRef();
  b->module = module;
  // Lets stringConstant find this module through the running environment when no constant site
  // leads to an area.
  if (env) env->setModule(module);
  out = std::move(b);
  return 0;
}

}  // namespace kelexec
