// The Memo value over the plain-text store: the variadic memo procedure, append and "+",
// comparisons refused, files and the clipboard.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "kelrun/RTL/routines.h"
#include "kelrun/RTL/strings.h"
#include "RTL/strprocs.h"
#include "numeric_fixtures.h"

namespace {
using namespace kelnum;

kelDatum* text(Slot& s, const char* t) {
    if (s.v()->table.handle) kelDestroy(s.v());
    kelInitString(s.v());
    kelAssignString(s.v(), t);
    return s.v();
}
kelDatum* memoOf(Slot& s, const char* t) {
    if (s.v()->table.handle) kelDestroy(s.v());
    kelInitMemo(s.v());
    kelAssignString(s.v(), t);
    return s.v();
}
int call(int number, int n, kelDatum** args, kelDatum* result) {
    return kelCallProcedure(std::uint16_t(kelClassMemo * 256 + number), n, args, result);
}

TEST(MemoValue, VariadicMemoJoinsItsArguments) {
    Slot a, b, c, r, bin, num;
    text(a, "a");
    text(b, "b");
    text(c, "c");
    kelInitAnyType(r.v());
    kelDatum* args[3] = {a.v(), b.v(), c.v()};
    ASSERT_EQ(call(6, 3, args, r.v()), 1);
    EXPECT_EQ(r.v()->classId, kelClassMemo);
    EXPECT_STREQ(kelTextOf(r.v()), "abc");
    // Numbers join as their text; a Binary is refused.
    smallInt(num, 42);
    kelDatum* mixed[2] = {a.v(), num.v()};
    call(6, 2, mixed, r.v());
    EXPECT_STREQ(kelTextOf(r.v()), "a42");
    kelInitBinary(bin.v());
    kelMarkAssigned(bin.v());
    kelDatum* refused[2] = {a.v(), bin.v()};
    EXPECT_EQ(raisedId([&] { call(6, 2, refused, r.v()); }), 34837);
    EXPECT_EQ(call(6, 0, nullptr, r.v()), 1);  // no arguments: nothing happens
}

TEST(MemoValue, PlusAppendAndComparisons) {
    Slot l, r, z, e;
    memoOf(l, "first ");
    memoOf(r, "second");
    kelInitMemo(z.v());
    ASSERT_EQ(kelCallBinary(100, l.v(), r.v(), z.v()), 1);
    EXPECT_STREQ(kelTextOf(z.v()), "first second");
    EXPECT_STREQ(kelTextOf(l.v()), "first ");
    // Appending a blank value to an assigned Memo makes it blank.
    text(e, "");
    ASSERT_TRUE(kelIsBlank(e.v()));
    kelMemoAppendValue(z.v(), e.v(), 0);
    EXPECT_TRUE(kelIsBlank(z.v()));
    Slot lg;
    kelInitLogical(lg.v());
    for (int kind : {kelOpEqual, kelOpNotEqual, kelOpLess, kelOpGreater, kelOpLessEqual, kelOpGreaterEqual})
        EXPECT_EQ(raisedId([&] { kelDispatchBinary(kind, l.v(), r.v(), lg.v()); }), 34838) << kind;
    // The copy owns its own store.
    Slot copy;
    kelInitAnyType(copy.v());
    kelConvertInto(l.v(), copy.v());
    ASSERT_EQ(copy.v()->classId, kelClassMemo);
    kelAssignString(l.v(), "changed");
    EXPECT_STREQ(kelTextOf(copy.v()), "first ");
}

TEST(MemoValue, FilesAndClipboard) {
    const char* home = std::getenv("VANDREL_HOME");
    std::string path = std::string(home ? home : "/tmp") + "/memo_round_trip.txt";
    Slot m, name, back, r;
    memoOf(m, "several\r\nlines");
    text(name, path.c_str());
    kelInitAnyType(r.v());
    kelDatum* w[2] = {m.v(), name.v()};
    call(1, 2, w, r.v());
    EXPECT_EQ(lg(r.v()), 1u);
    kelInitAnyType(back.v());
    kelDatum* rd[2] = {back.v(), name.v()};
    call(0, 2, rd, r.v());
    EXPECT_EQ(lg(r.v()), 1u);
    EXPECT_STREQ(kelTextOf(back.v()), "several\r\nlines");
    std::remove(path.c_str());
    // A missing file: false, the warning 35063, the Memo unassigned.
    kelClearErrorStack();
    call(0, 2, rd, r.v());
    EXPECT_EQ(lg(r.v()), 0u);
    EXPECT_FALSE(kelIsAssigned(back.v()));
    ASSERT_EQ(kelWarningCount(), 1);
    EXPECT_EQ(kelWarningAt(0).messageId, 35063);
    kelClearErrorStack();

    Slot clip;
    kelDatum* c[1] = {m.v()};
    call(2, 1, c, r.v());
    EXPECT_EQ(lg(r.v()), 1u);
    kelInitMemo(clip.v());
    kelDatum* cr[1] = {clip.v()};
    call(3, 1, cr, r.v());
    EXPECT_EQ(lg(r.v()), 1u);
    EXPECT_STREQ(kelTextOf(clip.v()), "several\r\nlines");
}
}  // namespace

namespace {
using namespace kelnum;

// Binary: operators refused without promotion, a blank size of 0, a file round trip.
TEST(BinaryValue, OperatorsSizeAndFiles) {
    Slot a, b, z, r, name, back;
    kelInitBinary(a.v());
    kelSetToBlankValue(a.v());
    kelInitBinary(b.v());
    kelSetToBlankValue(b.v());
    kelInitLogical(z.v());
    for (int kind : {kelOpEqual, kelOpNotEqual, kelOpAnd}) {
        kelScriptError e = kelRaised([&] { kelDispatchBinary(kind, a.v(), b.v(), z.v()); });
        EXPECT_EQ(e.messageId, 34838) << kind;
        EXPECT_STREQ(e.text, kelOperatorName(kind));
        EXPECT_EQ(e.classA, unsigned(kelClassBinary));
        EXPECT_EQ(e.classB, unsigned(kelClassBinary));
    }
    EXPECT_EQ(raisedId([&] { kelDispatchNot(kelOpNot, a.v(), z.v()); }), 34838);
    kelInitAnyType(r.v());
    kelDatum* s[1] = {a.v()};
    kelCallProcedure(kelClassBinary * 256 + 8, 1, s, r.v());
    EXPECT_EQ(li(r.v()), 0);

    const char* home = std::getenv("VANDREL_HOME");
    std::string path = std::string(home ? home : "/tmp") + "/binary_round_trip.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("\x01\x02\x00\x03", 1, 4, f);
    std::fclose(f);
    kelInitString(name.v());
    kelAssignString(name.v(), path.c_str());
    kelInitAnyType(back.v());
    kelDatum* rd[2] = {back.v(), name.v()};
    kelCallProcedure(kelClassBinary * 256 + 0, 2, rd, r.v());
    EXPECT_EQ(lg(r.v()), 1u);
    ASSERT_EQ(back.v()->classId, kelClassBinary);
    kelDatum* sz[1] = {back.v()};
    kelCallProcedure(kelClassBinary * 256 + 8, 1, sz, r.v());
    EXPECT_EQ(li(r.v()), 4);
    // A copy owns its own Blob.
    Slot copy;
    kelInitAnyType(copy.v());
    kelConvertInto(back.v(), copy.v());
    kelClear(back.v());
    kelDatum* cz[1] = {copy.v()};
    kelCallProcedure(kelClassBinary * 256 + 8, 1, cz, r.v());
    EXPECT_EQ(li(r.v()), 4);
    std::remove(path.c_str());
    kelClearErrorStack();
}
}  // namespace
