// Compiled modules: a module assembled by hand is built in memory and written as a module file,
// loaded back, bound and run; the file's layout; document chunks; damaged files; replacing a
// compiled file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "kelexec/module.h"
#include "kelrun/RTL/datum.h"
#include "kx_support.h"
#include "vrplat/lebytes.h"
#include "win32/sync.h"

namespace kxtest {
namespace module_test {

namespace fs = std::filesystem;

// Log shared by the tests: recordArg appends to it whenever compiled code reaches the outside
// procedure. It outlives a single test, so SetUp empties it, and the load-back test empties it
// again before its second pass.
std::vector<std::int64_t>& calls() {
  static std::vector<std::int64_t> l;
  return l;
}
// Takes a 32-bit argument and widens it into the log, so the argument 42 comes back as the element
// 42. The order of the entries is the order in which the compiled calls ran.
int recordArg(std::int32_t v) {
  calls().push_back(v);
  return 0;
}
void* resolveTest(const char* library, const char* procedure, int* error) {
  if (std::string(library) == "BROKEN.DLL") {
    *error = 35046;
    return nullptr;
  }
  if (std::string(library) == "TESTLIB.DLL" && std::string(procedure) == "record")
    return reinterpret_cast<void*>(recordArg);
  return nullptr;
}

// A file that cannot be opened gives an empty vector, not an error, so a caller that indexes into
// the result has to check its size first.
std::vector<std::uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Replaces the whole content. The stream is closed on return, so the bytes can be read back, or
// given to the module code, straight afterwards.
void writeFile(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
// The offset is not checked against the vector's size; tests assert a minimum size or follow
// offsets that the writer itself stored.
std::uint16_t w16(const std::vector<std::uint8_t>& b, std::size_t at) { return vrplat::le::Get16(&b[at]); }
std::uint32_t d32(const std::vector<std::uint8_t>& b, std::size_t at) { return vrplat::le::Get32(&b[at]); }

// The module of a small script: a method of object 3 that passes 7 and its argument to an outside
// procedure, and the module initialiser and finaliser over one LongInt module variable.
struct Script {
  std::vector<std::uint8_t> code;
  // Byte offsets from the start of the code, not addresses. The tests hand them to the writer as
  // entries and also use them to aim damage at a particular instruction.
  std::uint32_t method = 0, init = 0, fini = 0, list = 0, call1 = 0, call2 = 0;
  Script() {
    Asm a;
    // The stub comes first, so the offsets taken after it already include its length and can be
    // used as entries unchanged.
    kelEmitModuleStub(a.b);
    method = a.here();
    a.method(0);
    a.op(opPushLong), a.u32(7);
    // One byte past the call's opcode lies its operand, the import shape. An import entry names
    // this operand position and not the start of the instruction; the binder refuses an offset
    // that is no call's operand.
    call1 = a.here() + 1;
    a.op(opCallExt), a.u32(kelImportShape(1, kExternalWord, false));
    // Passes on the method's own argument, which is why the second logged value is 42 when the
    // test calls with 42. The matching return gives up four bytes, the size of that one argument.
    a.op(opPushValRef), a.u32(8);
    call2 = a.here() + 1;
    a.op(opCallExt), a.u32(kelImportShape(1, kExternalWord, false));
    a.ret(4);
    init = a.here();
    kelEmitNativeEntry(a.b);
    a.op(opPushRefStack), a.u32(8);
    a.op(opSetSelf), a.u16(4);
    a.op(opPushRefData), a.u32(0);
    // The datum list is only placed later, inside the finaliser, so the initialiser's displacement
    // is emitted as 0 and this offset is kept for filling it in at the end.
    const std::uint32_t initList = a.here();
    a.op(opInitList), a.u16(1), a.u32(0);
    a.op(opReturn), a.u16(4);
    fini = a.here();
    kelEmitNativeEntry(a.b);
    a.op(opPushRefStack), a.u32(8);
    a.op(opSetSelf), a.u16(4);
    a.op(opPushRefData), a.u32(0);
    // The operand 9 is the length of the record that follows inline, 4 + 1 + 4 bytes, after which
    // the return instruction comes. A change to the record's size has to change this number too.
    a.op(opUnInitList), a.u16(1), a.u32(9);
    list = a.here();
    // The first word is the variable's offset in the data area. With a data size of 64, offset 0
    // fits, while the damaged-file test writes 60 here to push the variable past the end.
    a.u32(0), a.u8(kelClassLongInt), a.u32(0);
    a.op(opReturn), a.u16(4);
    // The displacement counts from the end of the instruction: one opcode byte, two count bytes
    // and four displacement bytes make 7. The result is positive because the list lies behind the
    // initialiser.
    const std::int32_t rel = std::int32_t(list) - std::int32_t(initList + 7);
    // Skips the opcode and the two-byte count to reach the displacement. The bytes are copied
    // because this position in the code need not be aligned for a 32-bit store.
    std::memcpy(&a.b[initList + 3], &rel, 4);
    code = a.b;
  }
};

// Makes a complete writer that has not been built yet, so a test can still damage its fields
// before build or writeFile. The caller holds the reference and has to release it. The checks are
// EXPECT since GoogleTest's ASSERT macros cannot be used in a function that returns a value.
kelDLLComp* newWriter(const Script& s) {
  kelDLLComp* w = nullptr;
  EXPECT_EQ(NewKelDLLComp(1, 0, 1, &w), 0);
  w->setCompileStarted();
  // Numbers start at 1 because 0 is taken by the seed name "0". A text added a second time gets
  // the number it already has, so the third call answers 1 again.
  EXPECT_EQ(w->addName("Caption"), 1u);
  EXPECT_EQ(w->addName("Hello"), 2u);
  EXPECT_EQ(w->addName("Caption"), 1u);
  // The same procedure is entered twice, once for each call instruction, with that call's operand
  // offset. The binder resolves the two entries separately, which is why the counting test expects
  // 2.
  EXPECT_EQ(w->addImport("record", "TESTLIB.DLL", std::uint16_t(s.call1)), 0);
  EXPECT_EQ(w->addImport("record", "TESTLIB.DLL", std::uint16_t(s.call2)), 0);
  w->setCode(s.code);
  w->setSymbols({1, 2, 3, 4, 5});
  w->setDataSize(64);
  // One datum, described by the record inside the finaliser; the bound module's header later
  // reports this count as 1.
  w->setDatumList(1, s.list);
  w->module.initialiser = s.init;
  w->module.finaliser = s.fini;
  kelModuleMethod m;
  // Both methods share one entry in the code and differ only in what hangs on them: this one
  // carries a value and a list of three words, the next one an attached block of 18 bytes. Their
  // sizes show up again in the directory size that the layout test adds up.
  m.id = 7, m.entry = s.method, m.value = 0x55, m.hasList = true, m.list = {1, 2, 3};
  kelModuleMethod calc;
  calc.id = 9, calc.entry = s.method, calc.attachedKind = kAttachedCalcField, calc.hasAttached = true;
  calc.attached = {1, 0};
  // Filled with a recognisable byte, so that reading back attached[2] as 0xAB proves that the
  // block's body survived and not just its length.
  calc.attached.resize(18, 0xAB);
  w->setObjects({{3, {m, calc}}});
  return w;
}

class ModuleTest : public ExecTest {
 protected:
  // The base fixture is set up first and torn down last, so its environment is there for as long
  // as the files of this one exist.
  void SetUp() override {
    ExecTest::SetUp();
    calls().clear();
    // The process number keeps test programs running at the same time out of each other's files.
    // Anything left under the same name by an earlier run is removed before the directory is made.
    dir = fs::temp_directory_path() / ("kelmodule_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    document = dir / "Orders.fsl";
    // 300 bytes fit in one document chunk, and the content varies so that a shifted or cut copy
    // would not compare equal.
    std::vector<std::uint8_t> doc(300);
    for (std::size_t i = 0; i < doc.size(); ++i) doc[i] = std::uint8_t(i * 7);
    writeFile(document, doc);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ExecTest::TearDown();
  }
  // Writes the script's module file; answers its bytes.
  std::vector<std::uint8_t> writeScript(const fs::path& target) {
    // The document path is read at the time of writing, so a test that wants other document
    // content rewrites that file before calling this. The writer is gone before the file is read
    // back.
    kelDLLComp* w = newWriter(script);
    EXPECT_EQ(w->writeFile(document.c_str(), target.c_str()), 0);
    w->release();
    return readFile(target);
  }
  fs::path dir, document;
  Script script;
};

// The in-memory module and the one read back from its file bind and run alike.
TEST_F(ModuleTest, ModuleBuiltInMemoryOrWrittenAndLoadedBackBindsAndRuns) {
  const fs::path file = dir / "Orders.FTL";
  writeScript(file);
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "memory");
    calls().clear();
    kelDLL* mod = nullptr;
    if (fromFile) {
      // Starts at -1 so that the 0 expected below shows that the loader stored it on success.
      int error = -1;
      kelDLLFile* f = LoadPDllFile(file.c_str(), &error);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(error, 0);
      EXPECT_EQ(f->document(), readFile(document));
      mod = f;
    } else {
      kelDLLComp* w = newWriter(script);
      ASSERT_EQ(w->build(), 0);
      mod = w;
    }
    // Eight bytes hold "Caption" and its terminator exactly. The answer counts characters without
    // the terminator, so a buffer of 4 gives 3 and the text "Hel". A number past the last name
    // gives 0.
    char name[8];
    EXPECT_EQ(LoadPDllString(mod, 1, name, sizeof name), 7);
    EXPECT_STREQ(name, "Caption");
    EXPECT_EQ(LoadPDllString(mod, 2, name, 4), 3);
    EXPECT_STREQ(name, "Hel");
    EXPECT_EQ(LoadPDllString(mod, 0, name, sizeof name), 1);
    EXPECT_STREQ(name, "0");
    EXPECT_EQ(LoadPDllString(mod, 40, name, sizeof name), 0);
    const kelModuleBlock sym = mod->symbolBlock();
    ASSERT_TRUE(sym);
    // The bytes are copied out and compared while the block is held, before releaseBlock gives it
    // back.
    EXPECT_EQ(std::vector<std::uint8_t>(sym.data, sym.data + sym.size), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    mod->releaseBlock();

    std::unique_ptr<kelBoundModule> b;
    ASSERT_EQ(kelBindModule(mod, kForm, resolveTest, b), 0);
    mod->release();  // the bound module keeps its own reference
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->runnable);
    EXPECT_FALSE(b->needsCompile);
    EXPECT_EQ(b->header.codeSize, script.code.size());
    EXPECT_EQ(kelProtectedType(b->code.data()), DWORD(PAGE_EXECUTE_READ)) << "the bound code runs execute-read";
    EXPECT_EQ(b->header.datumCount, 1u);
    ASSERT_EQ(b->methods.size(), 2u);
    EXPECT_EQ(b->methods[0].value, 0x55u);
    EXPECT_EQ(b->methods[0].list, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(b->methods[1].attached.size(), 18u);
    EXPECT_EQ(b->methods[1].attached[2], 0xAB);
    const std::uint32_t form = kForm;
    ASSERT_NE(b->initialiser.entry, nullptr);
    // The initialiser has to run before the variable is looked at: it is what turns the start of
    // the data area into a LongInt datum. The finaliser further down undoes this, and so comes
    // after the last use.
    EXPECT_EQ(kelCallMethodGuarded(&b->initialiser, kForm, &form, 1), 0u);
    auto* var = static_cast<kelDatum*>(kelCellPointer(b->dataBase, sizeof(kelDatum)));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->classId, kelClassLongInt);
    const kelCompiledMethod* m = b->method(3, 7);
    ASSERT_NE(m, nullptr);
    const std::uint32_t arg = 42;
    EXPECT_EQ(kelCallMethodGuarded(m, kField, &arg, 1), 0u);
    // The 7 is the constant pushed by the code and only happens to equal the method's id; 42 is
    // the argument. Together they show that both import sites were connected and ran in order.
    EXPECT_EQ(calls(), (std::vector<std::int64_t>{7, 42}));
    EXPECT_EQ(kelCallMethodGuarded(&b->finaliser, kForm, &form, 1), 0u);
  }
}

TEST_F(ModuleTest, FileHasTheLibraryFrameAndTheResourceTable) {
  const std::vector<std::uint8_t> f = writeScript(dir / "Orders.FTL");
  // The reads below index into the file without checks, so a file that is too short has to stop
  // the test here.
  ASSERT_GT(f.size(), 0x200u);
  EXPECT_EQ(f[0], 'M');
  EXPECT_EQ(f[1], 'Z');
  EXPECT_EQ(w16(f, 0x02), 0x0050);
  EXPECT_EQ(w16(f, 0x10), 0x00B8);
  // The word at 0x3C of an MZ header gives the position of the new header, here 0x90. The message
  // at 0x50 is 52 characters long and ends at 0x84, so it fits in front. Its closing dollar sign
  // is the end mark of a DOS string.
  EXPECT_EQ(d32(f, 0x3C), 0x90u);
  EXPECT_EQ(f[0x40], 0xBA);
  EXPECT_EQ(f[0x4D], 0x21);
  EXPECT_EQ(std::string(f.begin() + 0x50, f.begin() + 0x50 + 52),
            "This program must be run under Microsoft Windows.\r\n$");
  const std::size_t ne = 0x90;
  EXPECT_EQ(f[ne], 'N');
  EXPECT_EQ(f[ne + 1], 'E');
  EXPECT_EQ(f[ne + 2], 5);
  EXPECT_EQ(f[ne + 3], 10);
  // From here on, fields of the NE header are read at its standard offsets: 0x1C is the number of
  // segments, 0x14 the entry point as segment 1 offset 0, 0x36 the target system and 0x32 the
  // alignment shift.
  EXPECT_EQ(w16(f, ne + 0x0C), 0x8309);
  EXPECT_EQ(w16(f, ne + 0x1C), 2);
  EXPECT_EQ(d32(f, ne + 0x14), 0x00010000u);
  EXPECT_EQ(w16(f, ne + 0x3E), 0x0300);
  EXPECT_EQ(f[ne + 0x36], 2);
  EXPECT_EQ(w16(f, ne + 0x32), 4);  // a small document: 16-byte units
  // Segment table as rewritten at the end.
  EXPECT_EQ(w16(f, ne + 0x40 + 2), 8);
  EXPECT_EQ(w16(f, ne + 0x40 + 4), 0x0C50);
  EXPECT_EQ(w16(f, ne + 0x48 + 2), 16);
  EXPECT_EQ(w16(f, ne + 0x48 + 4), 0x0C71);
  // The segment table follows the 64-byte header, with 8 bytes for an entry. Positions in it are
  // counted in alignment units, so the shift of 4 turns them into byte offsets.
  const std::size_t seg1 = std::size_t(w16(f, ne + 0x40)) << 4;
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + std::ptrdiff_t(seg1), f.begin() + std::ptrdiff_t(seg1) + 8),
            (std::vector<std::uint8_t>{0xB8, 0x01, 0x00, 0xCB, 0xB8, 0x01, 0x00, 0xCB}));
  // Padding before a segment is never empty, even on a boundary.
  EXPECT_GT(seg1, d32(f, ne + 0x2C));
  // Resident names: the module name, "LIBENTRY", "WEP".
  const std::size_t res = ne + w16(f, ne + 0x26);
  EXPECT_EQ(std::string(f.begin() + std::ptrdiff_t(res) + 1, f.begin() + std::ptrdiff_t(res) + 1 + f[res]), "Orders");
  // A resident name is a length byte, the text and a two-byte ordinal. For "Orders" the next entry
  // therefore starts 1 + 6 + 2 = 9 bytes further on.
  const std::size_t r2 = res + 1 + f[res] + 2;
  EXPECT_EQ(std::string(f.begin() + std::ptrdiff_t(r2) + 1, f.begin() + std::ptrdiff_t(r2) + 9), "LIBENTRY");
  // Resource table: shift, then the types in order, entries numbered from 0x8001.
  std::size_t p = ne + w16(f, ne + 0x24);
  EXPECT_EQ(w16(f, p), 4);
  p += 2;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> types;
  while (w16(f, p) != 0) {
    const std::uint16_t count = w16(f, p + 2);
    types.push_back({w16(f, p), count});
    for (std::uint16_t k = 0; k < count; ++k) {
      // A type block has 8 bytes of head and 12 bytes for an entry, in which the flags lie at 4
      // and the id at 6. Ids start again from 0x8001 in the next type.
      EXPECT_EQ(w16(f, p + 8 + 12 * k + 6), 0x8001 + k);
      EXPECT_EQ(w16(f, p + 8 + 12 * k + 4), 0x1C30);
    }
    if (w16(f, p) == kResDirectory) {
      const std::size_t at = std::size_t(w16(f, p + 8)) << 4;
      const std::uint32_t size = d32(f, at);
      EXPECT_EQ(w16(f, at + 4), 0x8272);
      EXPECT_EQ(w16(f, at + 6), 0x1101);
      // The sum is 348: the size word, 220 and 12 bytes ahead of the objects, one object record of
      // 14, two method records of 32, then 16 for the first method's list and 18 for the second
      // one's attached block. Changing newWriter's methods changes this number.
      EXPECT_EQ(size, 4 + 220 + 12 + 14 + 2 * 32 + 16 + 18);  // the size word counts itself
    }
    if (w16(f, p) == kResCompat) {
      const std::size_t at = std::size_t(w16(f, p + 8)) << 4;
      EXPECT_EQ(w16(f, at + 4), 0x8272);
      EXPECT_EQ(w16(f, at + 19), 0x1101);
    }
    p += 8 + 12 * count;
  }
  EXPECT_EQ(p + 2, ne + w16(f, ne + 0x26));  // the zero type word ends the table
  // The order is part of the check. 0x8105 is the import type: a module without imports has this
  // same list without it.
  EXPECT_EQ(
      types,
      (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
          {0x8102, 1}, {0x8105, 1}, {0x8101, 1}, {0x8107, 1}, {0x8100, 1}, {0x8108, 1}, {0x8109, 1}, {0x8006, 1}}));
}

TEST_F(ModuleTest, DocumentIsCarriedInChunksOf32767Bytes) {
  // A full chunk means that another follows, so a document of exactly 32767 bytes ends with an
  // empty chunk, and an empty document still has one. 70000 bytes give two full chunks, 65534
  // bytes, and a last one of 4466.
  struct Case {
    std::size_t size;
    std::vector<std::uint32_t> lengths;
  } cases[] = {
      {0, {0}}, {100, {100}}, {32767, {32767, 0}}, {2 * 32767, {32767, 32767, 0}}, {70000, {32767, 32767, 4466}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<std::uint8_t> doc(c.size);
    // i * 13 alone would repeat after 256 bytes; the slowly growing second term makes later
    // stretches differ from earlier ones, so misplaced data is noticed.
    for (std::size_t i = 0; i < doc.size(); ++i) doc[i] = std::uint8_t(i * 13 + i / 251);
    writeFile(document, doc);
    const fs::path file = dir / "Big.FTL";
    writeScript(file);
    kelDLLFile* f = LoadPDllFile(file.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->documentChunkCount(), c.lengths.size());
    for (std::size_t k = 0; k < c.lengths.size(); ++k) {
      EXPECT_EQ(f->documentChunkLength(std::uint32_t(k + 1)), c.lengths[k]);
      EXPECT_EQ(f->documentChunk(std::uint32_t(k + 1)).size, c.lengths[k]);
    }
    // Chunk numbers start at 1. Both 0 and one past the last give an empty block, unlike a valid
    // empty chunk, which the chunk count includes.
    EXPECT_FALSE(f->documentChunk(0));
    EXPECT_FALSE(f->documentChunk(std::uint32_t(c.lengths.size() + 1)));
    EXPECT_EQ(f->document(), doc);
    f->release();
  }
}

TEST_F(ModuleTest, DamagedFilesAreRefusedWithTheirCodes) {
  const fs::path good = dir / "Good.FTL";
  const std::vector<std::uint8_t> f = writeScript(good);
  const std::size_t ne = 0x90;
  const std::size_t resTable = ne + w16(f, ne + 0x24);
  // Finds the code by its content. A failed search gives the end of the file, which the next check
  // catches before damage is aimed with it.
  const std::size_t codeAt =
      std::size_t(std::search(f.begin(), f.end(), script.code.begin(), script.code.end()) - f.begin());
  ASSERT_LT(codeAt, f.size());
  // The import table: the first entry's procedure-name length byte follows its count word.
  std::size_t importAt = 0;
  // Steps from type to type as the layout test does; the 2 skips the shift word. In the first
  // import entry a length byte, "record", another length byte and "TESTLIB.DLL" take 1 + 6 + 1 +
  // 11 = 19 bytes, so its code offset is found at importAt + 19.
  for (std::size_t p = resTable + 2; w16(f, p) != 0; p += 8 + 12 * w16(f, p + 2))
    if (w16(f, p) == kResImports) importAt = (std::size_t(w16(f, p + 8)) << 4) + 2;
  ASSERT_NE(importAt, 0u);
  std::size_t directoryAt = 0;
  // The added 4 steps over the size word, so the 220 and 12 bytes that follow lead straight to the
  // first object record, and its 14 bytes to the first method.
  for (std::size_t p = resTable + 2; w16(f, p) != 0; p += 8 + 12 * w16(f, p + 2))
    if (w16(f, p) == kResDirectory) directoryAt = (std::size_t(w16(f, p + 8)) << 4) + 4;
  ASSERT_NE(directoryAt, 0u);
  const std::size_t objectAt = directoryAt + 220 + 12, methodAt = objectAt + 14;
  std::size_t namesEntry = 0;
  // This is the place of the entry in the resource table, not of the names themselves. Its length
  // word counts 16-byte units: 0x1000 would be 65536 bytes, over the limit, while 0x0FFF is
  // exactly 65520. Both cases lengthen the file so that only the limit decides.
  for (std::size_t p = resTable + 2; w16(f, p) != 0; p += 8 + 12 * w16(f, p + 2))
    if (w16(f, p) == kResNames) namesEntry = p + 8;
  ASSERT_NE(namesEntry, 0u);

  // A file can be refused in two stages. A broken frame, resource table or block size stops the
  // load, while damage to code, imports or directory records passes the load and is only found
  // when binding.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int loadCode;  // error of LoadPDllFile
    int bindCode;  // error of binding when the load succeeds
  } cases[] = {
      {"no MZ", [](auto& b) { b[0] = 'X'; }, kErrModuleInternal, 0},
      {"no NE", [&](auto& b) { b[ne + 1] = 'X'; }, kErrModuleInternal, 0},
      {"NE header beyond the file", [](auto& b) { b[0x3C] = 0xF0, b[0x3D] = 0xFF; }, kErrModuleInternal, 0},
      {"truncated", [&](auto& b) { b.resize(codeAt + 10); }, kErrModuleInternal, 0},
      {"zero type word not last", [&](auto& b) { b[ne + 0x26] += 2; }, kErrModuleInternal, 0},
      {"resource table too small", [&](auto& b) { b[ne + 0x26] = b[ne + 0x24], b[ne + 0x27] = b[ne + 0x25]; },
       kErrModuleInternal, 0},
      {"resource id out of order", [&](auto& b) { b[resTable + 2 + 8 + 6] = 0x02; }, kErrModuleInternal, 0},
      {"alignment shift 40", [&](auto& b) { b[resTable] = 40; }, kErrModuleInternal, 0},
      {"name table over 65520 bytes",  // the file holds it, but no block in memory is that large
       [&](auto& b) { b.resize(b.size() + 70000, 0), b[namesEntry + 2] = 0x00, b[namesEntry + 3] = 0x10; },
       kErrModuleInternal, 0},
      {"name table of 65520 bytes",
       [&](auto& b) { b.resize(b.size() + 70000, 0), b[namesEntry + 2] = 0xFF, b[namesEntry + 3] = 0x0F; }, 0, 0},
      {"code size beyond its resource", [&](auto& b) { b[codeAt - 2] = 0x7F; }, kErrModuleInternal, 0},
      {"bad opcode in a method", [&](auto& b) { b[codeAt + script.method + 5] = 0xFF; }, 0, kErrBadModule},
      {"initialiser without its prologue", [&](auto& b) { b[codeAt + script.init + 5] = opJump; }, 0, kErrBadModule},
      {"import name of 128", [&](auto& b) { b[importAt] = 128; }, 0, kErrModuleInternal},
      {"import word beyond the code", [&](auto& b) { b[importAt + 19] = 0xFF, b[importAt + 20] = 0xFF; }, 0,
       kErrModuleInternal},
      {"object record unsigned", [&](auto& b) { b[objectAt] = 0; }, 0, kErrModuleInternal},
      {"method entry beyond the code", [&](auto& b) { b[methodAt + 7] = 0x40; }, 0, kErrModuleInternal},
      {"entry not a method", [&](auto& b) { b[methodAt + 4] += 1; }, 0, kErrBadModule},
      {"module datum list beyond the data area", [&](auto& b) { b[codeAt + script.list] = 60; }, 0, kErrBadModule},
      {"bad import shape", [&](auto& b) { b[codeAt + script.call1] = 9; }, 0, kErrModuleInternal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Damage starts from a fresh copy of the good file, so one case cannot influence the next.
    std::vector<std::uint8_t> b = f;
    c.damage(b);
    const fs::path bad = dir / "Bad.FTL";
    writeFile(bad, b);
    int error = -1;
    kelDLLFile* m = LoadPDllFile(bad.c_str(), &error);
    EXPECT_EQ(error, c.loadCode);
    // A refused load has to give no module, and then there is nothing to bind or release.
    if (c.loadCode) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr);
    std::unique_ptr<kelBoundModule> bound;
    EXPECT_EQ(kelBindModule(m, kForm, resolveTest, bound), c.bindCode);
    // Here a failed bind leaves no bound module. This is not so for version or missing-code
    // refusals, where the header tests still get one that asks for a compile.
    EXPECT_EQ(bool(bound), c.bindCode == 0);
    m->release();
  }
  int error = 0;
  EXPECT_EQ(LoadPDllFile((dir / "None.FTL").c_str(), &error), nullptr);
  EXPECT_EQ(error, kErrModuleNotFound);
}

TEST_F(ModuleTest, ImportsThatCannotBeResolved) {
  // A missing procedure is logged and leaves the module bound but not runnable; a library that
  // cannot be loaded ends the binding with its error.
  struct Case {
    const char* procedure;
    const char* library;
    int result;
    bool runnable;
  } cases[] = {
      {"record", "TESTLIB.DLL", 0, true}, {"absent", "TESTLIB.DLL", 0, false}, {"record", "BROKEN.DLL", 35046, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure + std::string(" ") + c.library);
    // Empties the record of messages, so that the newest code and text read below belong to this
    // case.
    clearStack();
    kelDLLComp* w = newWriter(script);
    // Only the first import is changed; the second still resolves. One missing procedure is thus
    // enough to make the whole module not runnable.
    w->module.imports[0].procedure = c.procedure;
    w->module.imports[0].library = c.library;
    ASSERT_EQ(w->build(), 0);
    std::unique_ptr<kelBoundModule> b;
    EXPECT_EQ(kelBindModule(w, kForm, resolveTest, b), c.result);
    w->release();
    if (c.result) {
      EXPECT_FALSE(b);
      continue;
    }
    ASSERT_TRUE(b);
    EXPECT_EQ(b->runnable, c.runnable);
    EXPECT_EQ(b->importMissing, !c.runnable);
    if (!c.runnable) {
      EXPECT_EQ(newestCode(), DWORD(kErrImportMissing));
      EXPECT_NE(newestText().find("absent"), std::string::npos);
    }
  }
}

// The checker passes a module before any library of its imports is loaded: damaged code, a
// damaged second code offset or an import whose offset is not a call's operand gives 35049 and
// no library is asked for. A module over the compiler's code limit is refused (33025) before
// anything is read.
int gResolves = 0;
// Counts requests before passing them on, so a test can tell a module refused by its check from
// one refused after library lookup had begun.
void* countingResolver(const char* library, const char* procedure, int* error) {
  ++gResolves;
  return resolveTest(library, procedure, error);
}

TEST_F(ModuleTest, ModulesAreCheckedBeforeTheirLibrariesLoadAndRefusedOverTheCodeLimit) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and get the writer and the script's
    // offsets as arguments.
    void (*damage)(kelDLLComp* w, const Script& s);
    int result;
    int resolves;
  } cases[] = {
      {"sound", [](kelDLLComp*, const Script&) {}, 0, 2},
      {"an undefined opcode", [](kelDLLComp* w, const Script& s) { w->module.code[s.method + 5] = 46; }, kErrBadModule,
       0},
      {"a second code offset inside an instruction",
       [](kelDLLComp* w, const Script& s) { w->module.objects[0].methods[0].second = s.method + 6; }, kErrBadModule, 0},
      {"an import offset that is no call's operand",
       [](kelDLLComp* w, const Script& s) { w->module.imports[1].codeOffset = std::uint16_t(s.method + 6); },
       kErrBadModule, 0},
      {"code over the compiler's limit",
       [](kelDLLComp* w, const Script&) { w->module.code.resize(kMaxModuleCode + 1, opPopTemp); }, kErrModuleTooLarge,
       0},
      {"16 MiB of code", [](kelDLLComp* w, const Script&) { w->module.code.resize(16u << 20, opPopTemp); },
       kErrModuleTooLarge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kelDLLComp* w = newWriter(script);
    c.damage(w, script);
    // The writer builds the damaged modules without complaint; refusing them is the binder's work.
    ASSERT_EQ(w->build(), 0);
    gResolves = 0;
    std::unique_ptr<kelBoundModule> b;
    EXPECT_EQ(kelBindModule(w, kForm, countingResolver, b), c.result);
    EXPECT_EQ(gResolves, c.resolves);
    b.reset();
    w->release();
  }
}

TEST_F(ModuleTest, WriterEdges) {
  // No imports: no import type; no names beyond the seed: one name table holding "0".
  {
    kelDLLComp* w = nullptr;
    ASSERT_EQ(NewKelDLLComp(1, 0, 1, &w), 0);
    w->setCode(script.code);
    const fs::path file = dir / "Plain.FTL";
    ASSERT_EQ(w->writeFile(document.c_str(), file.c_str()), 0);
    w->release();
    const std::vector<std::uint8_t> f = readFile(file);
    std::vector<std::uint16_t> types;
    for (std::size_t p = 0x90 + w16(f, 0x90 + 0x24) + 2; w16(f, p) != 0; p += 8 + 12 * w16(f, p + 2)) {
      types.push_back(w16(f, p));
      if (w16(f, p) == kResNames) {
        const std::size_t at = std::size_t(w16(f, p + 8)) << 4;
        // The table's first byte is the length of the seed name and the second its only character,
        // so the seed is stored like any other name.
        EXPECT_EQ(f[at], 1);
        EXPECT_EQ(f[at + 1], '0');
      }
    }
    EXPECT_EQ(types, (std::vector<std::uint16_t>{0x8102, 0x8101, 0x8107, 0x8100, 0x8108, 0x8109, 0x8006}));
    int error = -1;
    kelDLLFile* m = LoadPDllFile(file.c_str(), &error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->importTableCount(), 0u);
    EXPECT_EQ(m->nameTableCount(), 1u);
    // No directory entries to bind: a module without methods binds nothing but is no error.
    m->release();
  }
  // A directory that would exceed 65520 bytes is not produced.
  {
    kelDLLComp* w = newWriter(script);
    // 2100 method records of 32 bytes are 67200 bytes, past the 65520 that a block may hold. Both
    // build and writeFile have to report it.
    std::vector<kelModuleMethod> many(2100);
    for (auto& m : many) m.entry = script.method;
    w->setObjects({{1, many}});
    EXPECT_EQ(w->build(), kErrModuleInternal);
    EXPECT_EQ(w->writeFile(document.c_str(), (dir / "Huge.FTL").c_str()), kErrModuleInternal);
    w->release();
  }
  // Import names longer than 127 characters are refused; names are cut to 255.
  {
    kelDLLComp* w = newWriter(script);
    EXPECT_EQ(w->addImport(std::string(128, 'p'), "LIB.DLL", 8), kErrModuleInternal);
    EXPECT_EQ(w->addImport(std::string(127, 'p'), "LIB.DLL", 8), 0);
    // 300 characters are cut to 255 before the lookup, so the 255-character text is the same name
    // and gets the same number.
    const std::uint32_t n = w->addName(std::string(300, 'n'));
    EXPECT_EQ(w->addName(std::string(255, 'n')), n);
    w->release();
  }
  // Compiled with errors: the code block is empty and binding asks for a compile.
  {
    kelDLLComp* w = newWriter(script);
    w->setCompiledWithErrors(true);
    const fs::path file = dir / "Errors.FTL";
    ASSERT_EQ(w->writeFile(document.c_str(), file.c_str()), 0);
    w->release();
    kelDLLFile* m = LoadPDllFile(file.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->codeBlock());
    std::unique_ptr<kelBoundModule> b;
    // Having to compile is not a failure: the bind answers 0 and says so through needsCompile. The
    // same file read as a library is refused, since its symbols come from a compile with errors.
    EXPECT_EQ(kelBindModule(m, kForm, resolveTest, b), 0);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->needsCompile);
    EXPECT_FALSE(b->runnable);
    m->release();
    std::vector<std::uint8_t> symbols;
    EXPECT_EQ(kelLibrarySymbols(file.c_str(), symbols), kErrLibraryHasErrors);
  }
  // Reference counts: a long-lived module outlives its last reference.
  {
    kelDLLComp* w = newWriter(script);
    dllMakeLongLived(w);
    // Dropping the last reference would normally end the module. Being long-lived it stays, so its
    // count can still be read as 0, and it has to be destroyed by its own call.
    FreePDllFile(w);
    EXPECT_EQ(w->references(), 0);
    dllDestroyLongLivedDLL(w);  // destroys it (LeakSanitizer would see it otherwise)
  }
}

// A running module finds a constant's text in one step; it answers what the name tables hold,
// in every table, for a module built in memory or read from its file, and a writer whose code
// changed builds its tables again for a name added since.
TEST_F(ModuleTest, NamesAreFoundInPlaceAsTheirTablesHoldThem) {
  kelDLLComp* w = newWriter(script);
  EXPECT_STREQ(w->nameText(1), "Caption");  // builds the writer's tables
  std::vector<std::uint32_t> added;
  // Enough names to look beyond the first few, with one of the greatest length, 255, in the middle
  // to test the names stored after it.
  for (int i = 0; i < 40; ++i) added.push_back(w->addName(i == 17 ? std::string(255, 'z') : "n" + std::to_string(i)));
  // Setting the code again, even to the same bytes, makes the writer drop the tables built above;
  // without it the file might lack the names just added.
  w->setCode(script.code);
  const fs::path file = dir / "Names.FTL";
  ASSERT_EQ(w->writeFile(document.c_str(), file.c_str()), 0);
  kelDLLFile* f = LoadPDllFile(file.c_str());
  ASSERT_NE(f, nullptr);
  for (kelDLL* m : {static_cast<kelDLL*>(w), static_cast<kelDLL*>(f)}) {
    // Covers the seed name 0 and runs 19 numbers past the last one added, so the two lookups must
    // also agree on where there is no name.
    for (std::uint32_t n = 0; n < added.back() + 20; ++n) {
      SCOPED_TRACE(n);
      std::uint8_t length = 0;
      const char* held = m->name(n, &length);
      const char* text = m->nameText(n);
      ASSERT_EQ(text == nullptr, held == nullptr);
      // The first lookup answers text with a separate length, the second a terminated string;
      // comparing them as strings also checks that the terminator is in the right place.
      if (held) EXPECT_EQ(std::string(text), std::string(held, length));
    }
  }
  EXPECT_EQ(std::string(f->nameText(added[17])), std::string(255, 'z'));
  EXPECT_STREQ(f->nameText(added[39]), "n39");
  f->release();
  w->setCode(script.code);
  const std::uint32_t later = w->addName("Later");
  EXPECT_STREQ(w->nameText(later), "Later");
  w->release();
}

TEST_F(ModuleTest, LibrarySymbolBlock) {
  const fs::path file = dir / "Lib.LTL";
  writeScript(file);
  std::vector<std::uint8_t> symbols;
  EXPECT_EQ(kelLibrarySymbols(file.c_str(), symbols), 0);
  EXPECT_EQ(symbols, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  // A missing library has its own code, different from the one that LoadPDllFile gives for a
  // missing module file.
  EXPECT_EQ(kelLibrarySymbols((dir / "Absent.LTL").c_str(), symbols), kErrLibraryNotFound);
}

TEST_F(ModuleTest, CompiledFileIsReplacedWholeOrNotAtAll) {
  const fs::path target = dir / "Orders.FTL";
  auto leftovers = [&]() {
    int n = 0;
    // Counts files whose name begins with "__Q", the working files of a replacement; rfind from
    // position 0 is a test for a prefix. At the end none may be left, including after the failed
    // attempts.
    for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("__Q", 0) == 0;
    return n;
  };
  kelDLLComp* w = newWriter(script);
  // Carries the stamp of the file last written from one call to the next. That is how a later call
  // recognises whether the target is still its own.
  kelReplaceState state;
  ASSERT_EQ(kelReplaceCompiledFile(w, document.c_str(), target.c_str(), false, state), 0);
  EXPECT_NE(state.recordedStamp, 0u);
  const std::vector<std::uint8_t> first = readFile(target);
  // Going through the replacement gives byte for byte what a direct write gives.
  EXPECT_EQ(first, writeScript(dir / "Reference.FTL"));
  fs::remove(dir / "Reference.FTL");
  // Written again by this document: replaced, and the stamp moves on.
  const std::uint64_t before = state.recordedStamp;
  ASSERT_EQ(kelReplaceCompiledFile(w, document.c_str(), target.c_str(), false, state), 0);
  EXPECT_NE(state.recordedStamp, before);
  // Somebody else wrote the file meanwhile: refused unless forced; the file stays theirs.
  writeFile(target, {'t', 'h', 'e', 'i', 'r', 's'});
  // Moves the file's time clearly forward, so the foreign write is noticed even where file times
  // are coarse or both writes fall close together.
  fs::last_write_time(target, fs::last_write_time(target) + std::chrono::seconds(5));
  EXPECT_EQ(kelReplaceCompiledFile(w, document.c_str(), target.c_str(), false, state), kErrModuleReplaced);
  EXPECT_EQ(readFile(target), (std::vector<std::uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
  EXPECT_EQ(kelReplaceCompiledFile(w, document.c_str(), target.c_str(), true, state), 0);
  EXPECT_EQ(readFile(target), first);
  // A failure while writing (the document cannot be read) leaves the old file as it was.
  writeFile(target, {'o', 'l', 'd'});
  // Forcing only overrides the check for a foreign file; an unreadable document still fails, and
  // the old content must survive.
  EXPECT_EQ(kelReplaceCompiledFile(w, (dir / "Missing.fsl").c_str(), target.c_str(), true, state), kErrModuleOpen);
  EXPECT_EQ(readFile(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // A target this call created is removed again on failure.
  const fs::path fresh = dir / "Fresh.FTL";
  EXPECT_EQ(kelReplaceCompiledFile(w, (dir / "Missing.fsl").c_str(), fresh.c_str(), true, state), kErrModuleOpen);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(leftovers(), 0);
  w->release();
  EXPECT_STREQ(kelCompiledExtension(2), "RTL");
  EXPECT_STREQ(kelCompiledExtension(5), "LTL");
  EXPECT_STREQ(kelCompiledExtension(1), "FTL");
}

}  // namespace module_test
}  // namespace kxtest

namespace kxtest {
namespace module_test {

TEST(ModuleHeader, DebugInfoAndDeliveredModulesOfAnotherVersion) {
  // A refusal needs three things together: another version, no source present and a script. Take
  // one away and the call answers 0 with the debug word; isReport only chooses between the two
  // codes.
  struct Case {
    std::uint16_t version;
    bool sourcePresent, hasScript, isReport;
    int result;
    std::uint32_t debugWord;
  } cases[] = {
      {kModuleVersion, false, true, false, 0, 4},
      {0x1000, false, true, false, kErrOldDeliveredForm, 99},
      {0x1000, false, true, true, kErrOldDeliveredReport, 99},
      {0x1000, false, false, true, 0, 4},
      {0x1000, true, true, true, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    kelDLLComp* w = nullptr;
    ASSERT_EQ(NewKelDLLComp(1, 0, 1, &w), 0);
    w->module.header.version = c.version;
    w->module.header.debugWord = 4;
    w->setSourcePresent(c.sourcePresent);
    ASSERT_EQ(w->build(), 0);
    // 99 marks an output that was not written: a refused call leaves it, while a successful one
    // replaces it with the header's 4.
    std::uint32_t debug = 99;
    EXPECT_EQ(dllLoadDebugInfo(w, c.hasScript, c.isReport, &debug), c.result);
    EXPECT_EQ(debug, c.debugWord);
    // Another version binds nothing; a delivered one is refused.
    if (c.version != kModuleVersion) {
      // Code is supplied so that the version, and not missing code, decides the outcome. No
      // document description is passed here, so a delivered module gets the form's code even in
      // the case marked as a report.
      w->setCode(Script().code);
      std::unique_ptr<kelBoundModule> b;
      EXPECT_EQ(kelBindModule(w, 0, resolveTest, b), c.sourcePresent ? 0 : kErrOldDeliveredForm);
      ASSERT_TRUE(b);
      EXPECT_TRUE(b->needsCompile);
      EXPECT_FALSE(b->runnable);
    }
    w->release();
  }
}

// What a module binds to depends on the document: a delivered one without code, or of another
// version, cannot be compiled again; a document without script methods takes any version.
TEST(ModuleHeader, BindingAnswersForTheDocumentItIsBoundTo) {
  // The three flags of the document are, in order, delivered, report and with script methods. In
  // the last case the third is false, and the foreign version is then accepted with no compile
  // asked for.
  struct Case {
    const char* what;
    bool code;
    std::uint16_t version;
    bool sourcePresent;
    kelBindDocument document;
    int result;
    bool needsCompile;
  } cases[] = {
      {"no code, a source document", false, kModuleVersion, true, {false, false, true}, 0, true},
      {"no code, a delivered form", false, kModuleVersion, false, {true, false, true}, kErrOldDeliveredForm, true},
      {"no code, a delivered report", false, kModuleVersion, false, {true, true, true}, kErrOldDeliveredReport, true},
      {"another version, a delivered report", true, 0x1000, false, {true, true, true}, kErrOldDeliveredReport, true},
      {"another version, a delivered form", true, 0x1000, false, {true, false, true}, kErrOldDeliveredForm, true},
      {"another version with its source", true, 0x1000, true, {false, false, true}, 0, true},
      {"another version, no script methods", true, 0x1000, false, {true, false, false}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kelDLLComp* w = nullptr;
    ASSERT_EQ(NewKelDLLComp(1, 0, 1, &w), 0);
    w->module.header.version = c.version;
    w->setSourcePresent(c.sourcePresent);
    ASSERT_EQ(w->build(), 0);
    if (c.code) w->setCode(Script().code);
    std::unique_ptr<kelBoundModule> b;
    EXPECT_EQ(kelBindModule(w, 0, resolveTest, b, c.document), c.result);
    // Even a refusal hands back a bound module, so the caller can read needsCompile next to the
    // error code.
    ASSERT_TRUE(b);
    EXPECT_EQ(b->needsCompile, c.needsCompile);
    b.reset();
    w->release();
  }
}

}  // namespace module_test
}  // namespace kxtest
