// Whole-table checks of the built-in vocabulary: hashes, class records, class-id table and the
// constant groups with their hash chains.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "kelrun/Grammar/kellibry.h"
#include "kelrun/Grammar/kelvocabdata.h"

namespace vocab_tables_test {

// Folds ASCII letters alone and does not depend on the locale, like the hash, which leaves bytes
// above 127 as they are.
std::string upper(const char* s) {
  std::string r(s);
  for (char& c : r) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return r;
}

// The bucket is the remainder of the hash by the bucket count, 2048: 60202 is 29 * 2048 + 810, so
// "abc" and "ABC" share bucket 810.
TEST(VocabHash, KnownVectors) {
  struct Case {
    const char* name;
    uint32_t hash;
    unsigned bucket;
  } cases[] = {{"abc", 60202, 810},   {"ABC", 60202, 810},         {"graphicPCX", 11164244, 596},
               {"peOk", 176702, 574}, {"prnLetter", 6500748, 396}, {"", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(kelNameHash(c.name), c.hash) << c.name;
    EXPECT_EQ(kelNameHash(c.name) % kelHashBuckets, c.bucket) << c.name;
  }
  EXPECT_EQ(kelNameHash(nullptr), 0u);
  EXPECT_EQ(kelNameHashN(nullptr, 5), 0u);
  // The counted form stops after three characters, so this equals the hash of "abc" and needs no
  // terminator there.
  EXPECT_EQ(kelNameHashN("abcdef", 3), 60202u);
  // Bytes above 127 are taken unsigned and not case-folded.
  EXPECT_EQ(kelNameHash("\xE9"), (0xE9u * 0xE9u) << 1);
  EXPECT_NE(kelNameHash("\xE9"), kelNameHash("\xC9"));
}

TEST(VocabClasses, RecordsOfAllClasses) {
  ASSERT_EQ(kelLibraryCount(), 1);
  ASSERT_EQ(kelLibraryClassCount(0), 62);
  ASSERT_EQ(kelBuiltinClassTotalsCount, 62);
  kelExternalClassDefinition* const* info = GetRtlClassInfo();
  long methods = 0, operators = 0, docs = 0;
  for (int i = 0; i < 62; ++i) {
    const kelExternalClassDefinition* c = kelGetClass(0, i);
    SCOPED_TRACE(c->className);
    EXPECT_EQ(c->classVersion, 0);
    EXPECT_TRUE(c->userlevel == 1 || c->userlevel == 3);
    if (c->classAttributes & kelClassExternalType) {
      EXPECT_EQ(c->cConstructors, 0);
    } else
      EXPECT_TRUE(c->cConstructors == 2 || c->cConstructors == 4);
    EXPECT_EQ(c->classConstructors != nullptr, c->cConstructors != 0);
    ASSERT_GE(c->classId, 0);
    ASSERT_LT(c->classId, kelClassIdSlots);
    // The id table must lead back to this very record, which also rules out two classes claiming
    // the same id.
    EXPECT_EQ(info[c->classId], c);
    EXPECT_EQ(kelDatumSize(c->classId), c->classSize);
    // Searching by the upper-case spelling checks that class names are matched without regard to
    // case.
    EXPECT_EQ(kelFindClassIdOf(upper(c->className).c_str()), c->classId);

    // The full tables obey the numbering invariants; a table present must be complete.
    const kelClassTotals& t = kelBuiltinClassTotals[i];
    // A method vector holds the operators first and then the virtual methods. Methods that are not
    // procedures are virtual, hence the subtraction.
    EXPECT_EQ(t.cMethodVector, t.cOperators + (t.cMethods - t.cProcVector));
    // A procedure number shares its dispatch id with the class id as class * 256 + number, so it
    // has to stay within one byte. A count of 255 makes 254 the highest number.
    EXPECT_LE(t.cProcVector, 255);
    EXPECT_LE(t.cProcVector, t.cMethods);
    methods += t.cMethods;
    operators += t.cOperators;
    docs += t.cDocs;
    // A zero count means the record carries no such table, and that is accepted here. A table that
    // is present must have the full count, so a partly filled one fails.
    if (c->cMethods) {
      EXPECT_EQ(c->cMethods, t.cMethods);
    }
    if (c->cOperators) {
      EXPECT_EQ(c->cOperators, t.cOperators);
    }
    if (c->cDocs) {
      EXPECT_EQ(c->cDocs, t.cDocs);
    }
    EXPECT_EQ(c->classOperators == nullptr, c->cOperators == 0);
    EXPECT_EQ(c->classMethodVector == nullptr, c->cMethodVector == 0);
    // The invariants of the records as they stand.
    int virtuals = 0;
    // Procedures and virtual methods are numbered separately, so the same number may occur once in
    // each set.
    std::set<int> procNumbers, slotNumbers;
    for (int m = 0; m < c->cMethods; ++m) {
      const kelMethodEntry& e = c->classMethods[m];
      const int number = e.methodNumber;  // packed: read by value
      EXPECT_NE((e.methodFlags & 3), 3);
      // Copied to a local first, because the macros bind references and the entry is packed.
      const kelExternalClassDefinition* owner = e.methodClass;
      EXPECT_EQ(owner, c);
      EXPECT_EQ(+e.nameHash, kelNameHash(e.methodName));
      if (e.methodFlags & kelMethodVirtual) {
        ++virtuals;
        // Slots below cOperators belong to the operators. A virtual method numbered there would
        // share an operator's dispatch entry.
        EXPECT_GE(number, c->cOperators);
        EXPECT_LT(number, c->cMethodVector);
        EXPECT_TRUE(slotNumbers.insert(number).second);
      } else {
        EXPECT_GE(number, 0);
        EXPECT_LT(number, c->cProcVector);
        EXPECT_TRUE(procNumbers.insert(number).second);
      }
    }
    // Together with the range and uniqueness checks above, this leaves no gaps: n different
    // numbers in a range of n slots must fill every slot.
    EXPECT_EQ(c->cMethodVector, c->cOperators + virtuals);
    EXPECT_EQ(c->cMethods, c->cProcVector + virtuals);
  }
  // These sums come from the totals table and not from the records, so they hold even for classes
  // whose own tables are empty.
  EXPECT_EQ(methods, 2577);
  EXPECT_EQ(operators, 1407);
  EXPECT_EQ(docs, 1947);
}

TEST(VocabClasses, ClassIdTable) {
  kelExternalClassDefinition* const* info = GetRtlClassInfo();
  // Ids with no class behind them. Their slot in the table must be null, and the lookups by id
  // must answer 0 for them.
  const std::set<int> none = {0, 13, 15, 19, 33, 37, 54, 55, 56, 57, 58, 59, 60, 63, 67, 72};
  // These four ids are aliases: their slots lead to the record whose own id is 39, so the id read
  // back differs from the id asked for.
  const std::set<int> cword = {35, 53, 71, 74};
  for (int id = 0; id < kelClassIdSlots; ++id) {
    SCOPED_TRACE(id);
    if (none.count(id)) {
      EXPECT_EQ(info[id], nullptr);
      EXPECT_EQ(kelHasClassName(uint8_t(id)), 0);
      EXPECT_EQ(kelGetClassAttributes(id), 0u);
    } else {
      ASSERT_NE(info[id], nullptr);
      EXPECT_EQ(kelHasClassName(uint8_t(id)), 1);
      EXPECT_EQ(info[id]->classId, cword.count(id) ? 39 : id);
    }
  }
  // The 62 classes, 4 aliases and 16 empty ids make 82 slots, numbered 0 to 81, so 82 is the first
  // id past the table.
  EXPECT_EQ(kelHasClassName(82), 0);
  EXPECT_EQ(kelHasClassName(255), 0);
  EXPECT_EQ(kelGetClassAttributes(20), kelClassDesignObject);
  EXPECT_EQ(kelGetClassAttributes(66), kelClassUnlisted);
  EXPECT_EQ(kelGetClassAttributes(21), kelClassAggregate);
}

TEST(VocabClasses, NameFunctions) {
  EXPECT_EQ(kelFindClassIdOf("tcursor"), 31);
  EXPECT_EQ(kelFindClassIdOf("Kel$DynIterator"), 66);
  EXPECT_EQ(kelFindClassIdOf("NoSuchClass"), -1);
  EXPECT_EQ(kelFindClassIdOf(nullptr), -1);

  char* first = kelGetClassNameOf(1);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "AnyType");
  char* second = kelGetClassNameOf(31);
  // Both calls answer the same buffer, so the second overwrites the first result. A caller that
  // needs two names at once has to copy the first.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "TCursor");
  first[0] = 't';  // callers may change the copy; the record keeps its name
  // The second argument is a position in the library, not a class id: TCursor sits at position 39
  // but has id 31.
  EXPECT_STREQ(kelGetClassName(0, 39), "TCursor");

  // The last error stays recorded until it is reset, so without this an earlier failure could be
  // mistaken for the one tested next.
  kelResetLibraryError();
  int line = 0;
  EXPECT_EQ(kelGetClassNameOf(13), nullptr);
  EXPECT_EQ(kelLastLibraryError(&line), kelErrInternal);
  EXPECT_EQ(line, 691);
  EXPECT_EQ(kelGetClassNameOf(500), nullptr);
}

TEST(VocabClasses, BadLibraryIndex) {
  struct Case {
    // Lambdas that capture nothing convert to plain function pointers, which lets one table hold
    // calls with different result types. Pointer results are turned into 1 or 0 so that null
    // compares as a failure value.
    int (*call)(int);
    int failure;
    // Each function records its own number with the error, so a match proves which of them refused
    // the index.
    int line;
  } cases[] = {
      {[](int l) { return kelGetClassDefinitions(l, nullptr, 0); }, -1, 72},
      {[](int l) { return kelGetClass(l, 0) ? 1 : 0; }, 0, 97},
      {[](int l) { return kelGetClassName(l, 0) ? 1 : 0; }, 0, 108},
      {[](int l) { return kelGetClassId(l, 0); }, 0, 122},
      {[](int l) { return kelGetMethods(l, 0) ? 1 : 0; }, 0, 135},
      {[](int l) { return kelGetConstants(l) ? 1 : 0; }, 0, 148},
      {[](int l) { return kelGetDocs(l, 0) ? 1 : 0; }, 0, 160},
      {[](int l) { return kelGetMethodsCount(l, 0); }, 0, 173},
      {[](int l) { return kelGetDocsCount(l, 0); }, 0, 186},
      {[](int l) { return kelGetConstantsCount(l); }, 0, 199},
  };
  for (const Case& c : cases) {
    // There is one library, index 0, so these are the nearest invalid indexes on either side.
    for (int library : {-1, 1}) {
      kelResetLibraryError();
      int line = 0;
      EXPECT_EQ(c.call(library), c.failure);
      EXPECT_EQ(kelLastLibraryError(&line), kelErrInternal);
      EXPECT_EQ(line, c.line);
    }
  }
  // A class position outside the library is refused the same way.
  for (int position : {-1, 62, 1000}) {
    kelResetLibraryError();
    int line = 0;
    EXPECT_EQ(kelGetClass(0, position), nullptr);
    EXPECT_EQ(kelGetMethodsCount(0, position), 0);
    EXPECT_EQ(kelLastLibraryError(&line), kelErrInternal);
    // Two calls failed since the reset, and the number kept is that of the later one,
    // kelGetMethodsCount, not the 97 of kelGetClass.
    EXPECT_EQ(line, 173);
  }
  kelResetLibraryError();
  EXPECT_EQ(kelGetClassId(0, 6), 1);
  // A successful call must leave the error at 0. Passing null for the line is allowed when the
  // caller wants just the code.
  EXPECT_EQ(kelLastLibraryError(nullptr), 0);
}

TEST(VocabClasses, CompilerClassDefinitions) {
  kelCompilerClassDefinition defs[64];
  // The 0xAB fill marks every byte, so a field or element the call did not write can be recognised
  // afterwards. The array has 64 elements for 62 classes to leave room for that check at the end.
  std::memset(defs, 0xAB, sizeof defs);
  ASSERT_EQ(kelGetClassDefinitions(0, defs, 64), 0);
  EXPECT_STREQ(defs[6].className, "AnyType");
  EXPECT_EQ(defs[6].classId, 1);
  EXPECT_EQ(defs[6].classSize, 62);
  EXPECT_EQ(defs[43].classAttributes, kelClassDesignObject);
  EXPECT_EQ(uint32_t(defs[6].reserved), 0xABABABABu);  // the fourth field is not written
  EXPECT_EQ(uint32_t(defs[62].classId), 0xABABABABu);  // nothing past the 62 classes
  std::memset(defs, 0xAB, sizeof defs);
  // The last argument caps the number of elements written: with 2, elements 0 and 1 may be filled
  // and element 2 must keep the pattern.
  ASSERT_EQ(kelGetClassDefinitions(0, defs, 2), 0);
  EXPECT_EQ(uint32_t(defs[2].classId), 0xABABABABu);
}

TEST(VocabConstants, GroupsAndChains) {
  const int groups = kelGetConstantsCount(0);
  kelConstantHeader* headers = kelGetConstants(0);
  ASSERT_GT(groups, 0);
  ASSERT_LE(groups, 90);
  const kelVocabulary& v = kelBuiltinVocabulary();
  std::set<int> ids;
  std::set<std::string> names;
  long total = 0;
  for (int g = 0; g < groups; ++g) {
    SCOPED_TRACE(headers[g].groupName);
    EXPECT_TRUE(ids.insert(headers[g].groupId).second);
    EXPECT_TRUE(headers[g].groupId >= 0 && headers[g].groupId <= 92 && headers[g].groupId != 28 &&
                headers[g].groupId != 74 && headers[g].groupId != 84);
    for (int k = 0; k < headers[g].cConstants; ++k) {
      const kelConstantEntry& e = headers[g].groupConstants[k];
      // Names must be unique across all groups and regardless of case. Lookup goes by name alone,
      // so of two equal names the one later on the chain could never be reached.
      EXPECT_TRUE(names.insert(upper(e.constantName)).second) << e.constantName;
      EXPECT_EQ(+e.nameHash, kelNameHash(e.constantName));
      EXPECT_EQ(e.nameLength, std::strlen(e.constantName));
      // These are the ids for Number, LongInt, SmallInt and Logical. The class decides how many
      // bytes lie behind constantValue: 8, 4, 2 or 1.
      EXPECT_TRUE(e.constantClass == 14 || e.constantClass == 16 || e.constantClass == 17 || e.constantClass == 18);
      EXPECT_TRUE(e.constantLevel == 0 || e.constantLevel == 1 || e.constantLevel == 3);
      ++total;
    }
  }
  // Every entry sits on the chain of its bucket exactly once, in header and entry order.
  long chained = 0;
  for (int b = 0; b < kelHashBuckets; ++b) {
    // An even hash leaves an even remainder when divided by 2048, so odd buckets have to stay
    // empty.
    if (b % 2) {
      EXPECT_EQ(v.constantBuckets[b], nullptr);
    }
    const kelConstantEntry* prev = nullptr;
    for (const kelConstantEntry* e = v.constantBuckets[b]; e; e = e->nextConstant) {
      EXPECT_EQ(int(e->nameHash % kelHashBuckets), b);
      if (prev) {
        // Strictly rising addresses also mean that no entry comes up twice on a chain and that the
        // walk cannot run in a circle.
        EXPECT_LT(prev, e);
      }  // entries are laid out in header order, then entry order
      prev = e;
      ++chained;
    }
  }
  // The empty name hashes to 0, so this is the bucket it would be looked up in.
  EXPECT_EQ(v.constantBuckets[0], nullptr);
  // No entry can be on two chains, since its hash fixes the bucket, nor twice on one. Equal counts
  // therefore mean that none was left off.
  EXPECT_EQ(chained, total);
}

// Matches the exact spelling, case included, and answers null when the group is missing. Callers
// assert on that before they use the pointer, which leads into the library's own table.
const kelConstantHeader* groupNamed(const char* name) {
  kelConstantHeader* h = kelGetConstants(0);
  for (int g = 0; g < kelGetConstantsCount(0); ++g) {
    if (std::strcmp(h[g].groupName, name) == 0) return &h[g];
  }
  return nullptr;
}

TEST(VocabConstants, GroupContents) {
  // Every group of the header order is present, in that order.
  ASSERT_EQ(kelGetConstantsCount(0), 90);
  EXPECT_STREQ(kelGetConstants(0)[0].groupName, "GfxConvGrp");
  EXPECT_STREQ(kelGetConstants(0)[89].groupName, "MailReadOptions");
  long total = 0;
  for (int g = 0; g < 90; ++g) total += kelGetConstants(0)[g].cConstants;
  EXPECT_EQ(total, 2375);

  // The keyboard group carries the virtual-key codes under their names.
  const kelConstantHeader* keys = groupNamed("Keyboard");
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->groupId, 11);
  ASSERT_EQ(keys->cConstants, 66);
  EXPECT_STREQ(keys->groupConstants[0].constantName, "VK_RWIN");
  EXPECT_STREQ(keys->groupConstants[65].constantName, "VK_LBUTTON");
  struct Key {
    const char* name;
    int16_t code;
  } codes[] = {{"VK_LBUTTON", 1},    {"VK_RETURN", 13},    {"VK_ESCAPE", 27}, {"VK_F1", 0x70},    {"VK_F16", 0x7F},
               {"VK_NUMPAD0", 0x60}, {"VK_NUMLOCK", 0x90}, {"VK_RWIN", 0x5C}, {"VK_DIVIDE", 0x6F}};
  for (const Key& k : codes) {
    kelSearchConstantReturn r{};
    ASSERT_EQ(kelLookupConstant(k.name, &r), 0) << k.name;
    EXPECT_EQ(r.constantClass, 17);
    int16_t code;
    // constantValue is an address, and class 17 means a two-byte cell behind it. Copying the bytes
    // avoids assumptions about alignment.
    std::memcpy(&code, r.constantValue, 2);
    EXPECT_EQ(code, k.code) << k.name;
  }

  const kelConstantHeader* errors = groupNamed("Errors");
  ASSERT_NE(errors, nullptr);
  EXPECT_EQ(errors->groupId, 18);
  ASSERT_EQ(errors->cConstants, 1093);
  EXPECT_STREQ(errors->groupConstants[0].constantName, "peStringListSavingError");
  EXPECT_STREQ(errors->groupConstants[1091].constantName, "peOk");
  EXPECT_STREQ(errors->groupConstants[1092].constantName, "peInvalidRecNum");
  EXPECT_STREQ(errors->groupConstants[116].constantName, "peSrvMemoryAllocation");
  EXPECT_STREQ(errors->groupConstants[280].constantName, "peOutOfMemory");
  int16_t cell;
  std::memcpy(&cell, errors->groupConstants[1092].constantValue, 2);
  EXPECT_EQ(cell, -1);  // 65535 as a SmallInt
  std::memcpy(&cell, errors->groupConstants[0].constantValue, 2);
  // 39430 does not fit a signed 16-bit cell and reads back as 39430 - 65536 = -26106. The cast to
  // unsigned restores the listed number.
  EXPECT_EQ(uint16_t(cell), 39430);

  const kelConstantHeader* sizes = groupNamed("PrinterSizes");
  ASSERT_NE(sizes, nullptr);
  ASSERT_EQ(sizes->cConstants, 66);
  for (int k = 0; k < 66; ++k) {
    int32_t v;
    std::memcpy(&v, sizes->groupConstants[k].constantValue, 4);
    // Sizes 1 to 68 without 48 and 49 leave 66 permitted values, the same as the number of entries
    // in the group.
    EXPECT_TRUE(v >= 1 && v <= 68 && v != 48 && v != 49) << v;
  }
  const kelConstantHeader* bitmaps = groupNamed("ToolbarBitmap");
  ASSERT_NE(bitmaps, nullptr);
  EXPECT_EQ(bitmaps->cConstants, 127);

  // Bucket 1556 holds twelve names of four groups, in header order.
  const char* chain[] = {"WinStyleModal",
                         "peOle2PropertyMismatch",
                         "peOle2TypeMismatch",
                         "peIXTypeMismatch",
                         "peNoHour",
                         "peTableMismatch",
                         "peCannotOpenClip",
                         "peEngineQueryMismatch",
                         "peLanguageDriveMisMatch",
                         "peKeyFieldTypeMismatch",
                         "prnEnvMonarch",
                         "prnLargeFmt"};
  const kelConstantEntry* e = kelBuiltinVocabulary().constantBuckets[1556];
  for (const char* name : chain) {
    // A chain that is too short has to stop the test here, because the next line reads through the
    // pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->constantName, name);
    e = e->nextConstant;
  }
  EXPECT_EQ(e, nullptr);

  kelSearchConstantReturn r{};
  ASSERT_EQ(kelLookupConstant("PI", &r), 0);
  double pi;
  std::memcpy(&pi, r.constantValue, 8);
  // Exact equality is intended: the stored eight bytes must be the same double as this literal,
  // not merely close to it.
  EXPECT_EQ(pi, 3.141592653589793);
  EXPECT_EQ(r.constantClass, 14);
  ASSERT_EQ(kelLookupConstant("Yes", &r), 0);
  EXPECT_EQ(r.constantClass, 18);
  EXPECT_EQ(*static_cast<const uint8_t*>(r.constantValue), 1);
}

TEST(VocabConstants, FindConstantByPrefix) {
  const char text[] = "YellowSubmarine";
  // The length selects how much of the text counts, so a name can be found inside longer text
  // without a terminator. Six characters of "YellowSubmarine" give "Yellow".
  kelConstantEntry* e = kelFindConstant(text, 6);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->constantName, "Yellow");
  EXPECT_EQ(kelFindConstant("YELLOW", 6), e);
  EXPECT_EQ(kelFindConstant(text, 0), nullptr);
  EXPECT_EQ(kelFindConstant(text, 7), nullptr);  // "YellowS" is no constant
  // "Yello" is merely the beginning of a constant's name. The selected characters must make up the
  // whole name.
  EXPECT_EQ(kelFindConstant(text, 5), nullptr);
  EXPECT_EQ(kelFindConstant(nullptr, 6), nullptr);
  EXPECT_EQ(kelFindConstant(text, -3), nullptr);
  kelConstantEntry* pcx = kelFindConstant("graphicpcx", 10);
  ASSERT_NE(pcx, nullptr);
  EXPECT_EQ(+pcx->nameHash, 11164244u);
  int16_t cell;
  std::memcpy(&cell, pcx->constantValue, 2);
  EXPECT_EQ(cell, 553);
}

// Every constant of every group is found by its name in any case, and answers its own entry.
TEST(VocabConstants, LookupFindsEveryConstant) {
  const kelConstantHeader* h = kelGetConstants(0);
  long found = 0;
  for (int g = 0; g < kelGetConstantsCount(0); ++g) {
    for (int k = 0; k < h[g].cConstants; ++k) {
      const kelConstantEntry& e = h[g].groupConstants[k];
      kelSearchConstantReturn r{};
      ASSERT_EQ(kelLookupConstant(upper(e.constantName).c_str(), &r), 0) << e.constantName;
      // This compares addresses, not values. Many constants may hold equal numbers, but the same
      // address proves that the lookup ended at this entry.
      EXPECT_EQ(+r.constantValue, +e.constantValue) << e.constantName;
      EXPECT_EQ(r.constantClass, e.constantClass) << e.constantName;
      ++found;
    }
  }
  EXPECT_EQ(found, 2375);
  kelSearchConstantReturn r{};
  // Two letters are swapped compared with the real prnLargeFmt, so a near miss must still be
  // refused, with class 255 in the result.
  EXPECT_EQ(kelLookupConstant("prnLargeFtm", &r), -1);
  EXPECT_EQ(r.constantClass, 255);
  EXPECT_EQ(kelLookupConstant("", &r), -1);
  EXPECT_EQ(kelLookupConstant(nullptr, &r), -1);
}

TEST(VocabConstants, LookupByNameAndGroup) {
  kelSearchConstantReturn r{};
  ASSERT_EQ(kelLookupConstant("yellow", &r), 0);
  EXPECT_EQ(r.constantClass, 16);
  EXPECT_EQ(+r.constantValue, +kelFindConstant("Yellow", 6)->constantValue);
  EXPECT_EQ(kelLookupConstant("NoSuchConstant", &r), -1);
  EXPECT_EQ(r.constantClass, 255);
  EXPECT_EQ(+r.constantValue, nullptr);

  // The -7 shows whether the call wrote the id: a failed group lookup must leave it alone. This
  // function answers 1 for found and 0 for not found, unlike the constant lookup with its 0 and
  // -1.
  kelConstantId id = -7;
  EXPECT_EQ(kelLookupConstantsGroup("colors", &id), 1);
  EXPECT_EQ(id, 15);
  id = -7;
  EXPECT_EQ(kelLookupConstantsGroup("NoGroup", &id), 0);
  EXPECT_EQ(id, -7);
}

TEST(VocabConstants, ValueToName) {
  const int32_t hilight = int32_t(0x80000014u), face = int32_t(0x8000000Fu), desktop = int32_t(0x80000001u);
  // The lookup takes the address of a value, so each case needs a variable whose width fits the
  // class it is passed with.
  const int16_t s0 = 0, s585 = 585, s3 = 3, s2 = 2, s11 = 11, s41 = 41, s10 = 10, s4 = 4, s1 = 1;
  const int32_t l33907 = 33907, l0 = 0;
  const double d585 = 585.0, cur = 0, dpi = 3.141592653589793;
  // 33025 is stored as -32511 in 16 bits. Both this form and the LongInt 33025 must find the same
  // error name, so the sign of the short form must not matter.
  const int16_t s33025 = int16_t(33025), s36677 = int16_t(36677);
  const int32_t l33025 = 33025, l1 = 1, lm1 = -1;
  const uint8_t b1 = 1;
  struct Case {
    int group;
    int cls;
    const void* value;
    const char* name;
  } cases[] = {
      {15, 16, &hilight, "clBtnHilight"},
      {15, 16, &face, "cl3dFace"},
      {15, 16, &desktop, "clDesktop"},
      {92, 17, &s585, "graphicDXV9"},
      {25, 17, &s0, "TextFixedSize"},
      {14, 17, &s0, "Can_Arrive"},
      {14, 16, &l33907, "CanNotArrive"},
      {88, 17, &s3, "PublishToWord95"},
      {88, 17, &s2, "PublishToNW"},
      {88, 17, &s11, "PublishToExcel4"},
      {76, 17, &s41, "dtExcelAny"},
      {76, 17, &s10, "dtVandrelAny"},
      {76, 17, &s4, "dtdBaseAny"},
      {32, 16, &l0, "fbInkwrightMrg8"},
      {44, 17, &s1, "PrintHorizontalPanel"},
      {92, 14, &d585, nullptr},
      {92, 12, &cur, nullptr},
      {999, 17, &s0, nullptr},
      {18, 17, &s33025, "peSrvMemoryAllocation"},
      {18, 16, &l33025, "peSrvMemoryAllocation"},
      {61, 16, &l1, "prnOnlyOne"},
      {62, 16, &lm1, "prnDraft"},
      {72, 17, &s0, "TrackBarRight"},
      {72, 17, &s4, "TrackBarLeft"},
      {86, 17, &s36677, "peIXInva"},
      {17, 18, &b1, "On"},
      {17, 14, &dpi, "PI"},
      {17, 17, &s0, "Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(none)");
    // The class tells the lookup how to read the value and also limits what matches: in group 92
    // the SmallInt 585 has a name, while the Number 585.0 has none.
    const char* got = kelLookupConstantName(c.group, c.cls, c.value);
    if (c.name) {
      EXPECT_STREQ(got, c.name);
    } else
      EXPECT_EQ(got, nullptr);
  }
  EXPECT_EQ(kelLookupConstantName(15, 16, nullptr), nullptr);
}

// Shape of the constant hash chains: only even buckets, the longest chains, the mean length.
TEST(VocabConstants, ChainStatistics) {
  const kelVocabulary& v = kelBuiltinVocabulary();
  // The map is ordered by length, so its last key is the longest chain.
  std::map<int, int> lengths;  // chain length -> number of chains
  int used = 0;
  long entries = 0;
  for (int b = 0; b < kelHashBuckets; ++b) {
    int n = 0;
    for (const kelConstantEntry* e = v.constantBuckets[b]; e; e = e->nextConstant) ++n;
    // Empty buckets are left out, so the mean below is taken over chains that exist, not over all
    // buckets.
    if (n) {
      ++used;
      ++lengths[n];
      entries += n;
    }
  }
  EXPECT_EQ(entries, 2375);
  EXPECT_EQ(lengths.rbegin()->first, 12);
  EXPECT_EQ(lengths[12], 2);
  EXPECT_EQ(lengths[11], 1);
  // With 2375 entries this tolerance admits 802 or 803 used buckets: 2375 / 802 is about 2.961 and
  // 2375 / 803 about 2.958.
  EXPECT_NEAR(double(entries) / used, 2.96, 0.005);
  // Half of the 2048 buckets, since the odd ones stay empty.
  EXPECT_LE(used, 1024);
}

// The twenty value classes (positions 6 to 25) carry their whole tables.
TEST(VocabClasses, ValueClassTablesComplete) {
  // Starts below 0 so that a procedure numbered 0 still counts as larger.
  int largestProcedure = -1;
  for (int i = 6; i <= 25; ++i) {
    const kelExternalClassDefinition* c = kelGetClass(0, i);
    SCOPED_TRACE(c->className);
    const kelClassTotals& t = kelBuiltinClassTotals[i];
    // Compared without first asking whether the table is present, unlike in RecordsOfAllClasses. A
    // missing table therefore fails here unless its expected count is 0.
    EXPECT_EQ(c->cOperators, t.cOperators);
    EXPECT_EQ(c->cMethods, t.cMethods);
    EXPECT_EQ(c->cProcVector, t.cProcVector);
    EXPECT_EQ(c->cMethodVector, t.cMethodVector);
    EXPECT_EQ(c->cDocs, t.cDocs);
    EXPECT_EQ(c->classProcVector == nullptr, c->cProcVector == 0);
    for (int k = 0; k < c->cOperators; ++k) {
      const kelOperatorEntry& o = c->classOperators[k];
      const int kind = o.operatorKind;
      EXPECT_TRUE((kind >= 5 && kind <= 9) || (kind >= 11 && kind <= 24)) << kind;
      int32_t offset = c->classMethodVector[k];
      // Vector entries are byte offsets of four-byte slots, so an offset of 1096 stands for slot
      // 274. One that is not a multiple of 4 would point into the middle of a slot.
      EXPECT_EQ(offset % 4, 0);
      EXPECT_GE(offset, 0);
    }
    for (int m = 0; m < c->cMethods; ++m) {
      const kelMethodEntry& e = c->classMethods[m];
      const int number = e.methodNumber;
      // Virtual methods are skipped because their numbers are vector slots, which start after the
      // operators and say nothing about procedure numbering.
      if (!(e.methodFlags & kelMethodVirtual) && number > largestProcedure) largestProcedure = number;
    }
  }
  EXPECT_EQ(largestProcedure, 100);  // in Number
  EXPECT_STREQ(kelGetClass(0, 22)->className, "Kel$DynIterator");
  // This class is an example of a record without a vector or docs: both pointers are null instead
  // of leading to empty tables.
  EXPECT_EQ(kelGetClass(0, 22)->classMethodVector, nullptr);
  EXPECT_EQ(kelGetClass(0, 22)->classDocs, nullptr);
}

}  // namespace vocab_tables_test
