// Field filter expressions across a restructure: names rewritten to the new names, dropped
// fields written as words, the fields a text names.
#include <gtest/gtest.h>

#include "coresvc/fastmem.h"
#include "fltfixture.h"

using flttest::Field;

namespace fltfield_test {

// Global because the fieldNumber callback is a lambda without captures, so a test has no other way
// to steer it.
bool g_dropCustNo = false;

// Old field list of three, new list of two, with record joining the two sides. Rewrite passes a
// text through FFrestructureFieldnames, which asks the link's fieldNumber callback for the new
// number of an old field.
class FilterRestructure : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    UseFields({Field(1, "Customer Number", ZQE_FLD_SHORT), Field(2, "Name", ZQE_FLD_ALPHA, 20)});
    old = {Field(1, "Cust No", ZQE_FLD_SHORT), Field(2, "Name", ZQE_FLD_ALPHA, 20), Field(3, "Gone", ZQE_FLD_LONG)};
    std::memset(&callbacks, 0, sizeof callbacks);
    // Returns the new field number, or 0 for a field that is gone. "Cust No" gives 1; with
    // g_dropCustNo set it falls through to the last return and gives 0, as "Gone" does.
    callbacks.fieldNumber = [](TableLink*, LONG zero, LPCSTR name, WORD oldNo, WORD type, WORD) {
      EXPECT_EQ(0, zero);
      if (!g_dropCustNo && lstrcmpiA(name, "Cust No") == 0) {
        EXPECT_EQ(1, oldNo);
        EXPECT_EQ(ZQE_FLD_SHORT, type);
        return 1;
      }
      return lstrcmpiA(name, "Name") == 0 ? 2 : 0;
    };
    link->callbacks = &callbacks;
    // The record holds a raw pointer into old, so old must not be resized after this.
    record = {old.data(), DWORD(old.size()), 1, link.get()};
    // Resets what an earlier test may have set, since the flag outlives the fixture.
    g_dropCustNo = false;
  }
  void TearDown() override {
    // callbacks belongs to this class and is destroyed before the base's link, so the link must
    // let go of it first.
    link->callbacks = nullptr;
    FilterTest::TearDown();
  }
  // The caller owns the returned buffer: it is copied, then released with fastfree. A null result
  // becomes "(null)" so it can be compared as text.
  std::string Rewrite(const char* text) {
    char* out = FFrestructureFieldnames(&record, &fs, 1, text);
    if (!out) return "(null)";
    std::string s = out;
    fastfree(out);
    return s;
  }
  std::vector<ZqeFieldDesc> old;
  TableLinkCallbacks callbacks;
  FLRestructureRecord record;
};

TEST_F(FilterRestructure, RewritesFieldNamesToTheirNewNames) {
  struct Case {
    const char* text;
    const char* rewritten;
  };
  // Each token is written with one space after it, hence the trailing space. "name>3" becomes
  // "Name > 3": the name matches regardless of case and takes the new list's spelling. "[Customer
  // Number]" keeps brackets around its space.
  static const Case kCases[] = {
      {"[Cust No] = 5", "[Customer Number] = 5 "},
      {"name>3,\"a\\\"b\\\\\" or Jo..", "Name > 3 , \"a\\\"b\\\\\" or Jo.. "},
      // A field that is gone is a word; a word keeps its backslashes doubled.
      {"Gone <> x\\\\y", "Gone <> x\\\\y "},
      {"blank OR > TODAY", "blank OR > TODAY "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.rewritten, Rewrite(c.text));
  }
  EXPECT_EQ("(null)", Rewrite(""));
  EXPECT_EQ("(null)", Rewrite(nullptr));
}

TEST_F(FilterRestructure, ADroppedFieldIsWrittenAsAWord) {
  g_dropCustNo = true;
  // Written as a word, the name loses its brackets even though it contains a space.
  EXPECT_EQ("Cust No = 5 ", Rewrite("[Cust No] = 5"));
}

TEST_F(FilterRestructure, WithoutTheCallbackNoNameIsAField) {
  link->callbacks = nullptr;
  EXPECT_EQ("Name = 5 ", Rewrite("[Name] = 5"));
}

}  // namespace fltfield_test

namespace fltfield_test {

class FilterCarryOver : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    UseFields({Field(1, "Id", ZQE_FLD_SHORT), Field(2, "Name", ZQE_FLD_ALPHA, 20)});
    std::memset(&oldLink, 0, sizeof oldLink);
    oldFields = {Field(1, "Id", ZQE_FLD_SHORT), Field(2, "Name", ZQE_FLD_ALPHA, 20), Field(3, "Qty", ZQE_FLD_LONG)};
    // The link only points at the descriptors, so oldFields has to live as long as oldLink is
    // used.
    oldLink.fieldDescs = oldFields.data();
    oldLink.cursorProps.fields = 3;
  }
  void TearDown() override {
    // The restructured filter hangs on the new link while the old structure remains the test's
    // own, so each is freed separately.
    FLfreeFilterStruct(link->filter);
    link->filter = nullptr;
    FLfreeFilterStruct(old);
    FilterTest::TearDown();
  }
  TableLink oldLink;
  std::vector<ZqeFieldDesc> oldFields;
  FilterStruct* old = nullptr;
};

TEST_F(FilterCarryOver, TextsMoveToTheNewFieldPositions) {
  old = FLgetFilterStruct(&oldLink, -1);
  ASSERT_NE(nullptr, old);
  int pos = 0;
  ASSERT_EQ(0, FLsetFldFilterExpr(old, app, 1, "> 5", &pos));
  ASSERT_EQ(0, FLsetFldFilterExpr(old, app, 2, "Smith, Name = Qty", &pos));
  ASSERT_EQ(0, FLsetFldFilterExpr(old, app, 3, "< 9", &pos));
  // Filled with 0xFFFF so that an entry left unwritten cannot pass for index 0. The results are
  // zero-based: fields 1, 2 and 3 appear as 0, 1 and 2.
  WORD used[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_EQ(0, FLgetFilterFields(old, used));
  EXPECT_EQ(0, used[0]);
  EXPECT_EQ(1, used[1]);
  EXPECT_EQ(2, used[2]);
  // Id and Name swap places; Qty is dropped.
  auto map = [](LONG_PTR user, TableLink* from, TableLink* to, WORD k) -> WORD {
    EXPECT_EQ(42, user);
    EXPECT_NE(from, to);
    return k == 1 ? 2 : k == 2 ? 1 : 0;
  };
  WORD formats[2] = {Slot(FMT_SLOT_INTEGER), Slot(FMT_SLOT_NUMBER)};
  // Swapping in place keeps link->fieldDescs valid and puts Name first before the texts are
  // compiled against the new list.
  std::swap(fields[0], fields[1]);
  OpenErrorStack(app);
  EXPECT_EQ(0, FLuserRestructureFilter(desk->window(), old, link.get(), map, 42, formats));
  ClearErrorStack(app);
  CloseErrorStackNoShow(app, nullptr);
  FilterStruct* fs = link->filter;
  ASSERT_NE(nullptr, fs);
  // Field 1's old text is now found under 2, as map(1) is 2.
  EXPECT_STREQ("> 5", FLgetFldFilterExpr(fs, 2));
  EXPECT_STREQ("Smith, Name = Qty", FLgetFldFilterExpr(fs, 1));
  EXPECT_EQ(0u, fs->flags & (FLT_RESTRUCTURED | FLT_UNUSABLE));
  ASSERT_NE(nullptr, fs->formats);
  // The formats are expected in the order passed in, already by new position, not moved through
  // map.
  EXPECT_EQ(formats[0], fs->formats[0]);
  EXPECT_EQ(formats[1], fs->formats[1]);
  // Compiled on the way (deferred, no engine call): Qty no longer exists, so the text of
  // Name only compares Name with the word Qty.
  ASSERT_NE(nullptr, fs->slots[0]);
  EXPECT_NE(nullptr, fs->slots[0]->compiled);
}

}  // namespace fltfield_test
