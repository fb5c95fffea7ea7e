// Filter structures over the real engine: apply, switch and drop; unusable structures;
// the messages of a failing field; deferred applies and the owner's resynchronisation.
#include <gtest/gtest.h>

#include "coresvc/fastmem.h"
#include "coresvc/fltcomp.h"
#include "coresvc/fltstruct.h"
#include "coresvc/fmtcat.h"
#include "tblfixture.h"

namespace fltstruct_test {

struct EngineLog {
  int adds = 0, drops = 0, activates = 0;
};
EngineLog g_engine;

class FilterStructs : public TblTest {
 protected:
  void SetUp() override {
    TblTest::SetUp();
    ASSERT_EQ(0u, FmtInit(desk->window()));  // the values of the expressions are read by the formats
    g_engine = EngineLog{};
    saved = coresvc::flt::Calls();
    coresvc::flt::Calls().addFilter = [](hZqeCur c, ULONG_PTR client, WORD prio, WORD abort, const BYTE* e,
                                         ZqeFilterFn fn, hZqeFilter* h) {
      g_engine.adds++;
      return ZqeAddFilter(c, client, prio, abort, e, fn, h);
    };
    coresvc::flt::Calls().dropFilter = [](hZqeCur c, hZqeFilter h) {
      g_engine.drops++;
      return ZqeDropFilter(c, h);
    };
    coresvc::flt::Calls().activateFilter = [](hZqeCur c, hZqeFilter h) {
      g_engine.activates++;
      return ZqeActivateFilter(c, h);
    };
    // Name, City (text) and Qty (long) with five records; primary key on Name.
    MakeTable("CUST", {Field("Name", ZQE_FLD_ALPHA, 20), Field("City", ZQE_FLD_ALPHA, 20), Field("Qty", ZQE_FLD_LONG)},
              1,
              {{"Adams", "Boston", "10"},
               {"Baker", "New York", "20"},
               {"Clark", "Boston", "30"},
               {"Smith", "Denver", "40"},
               {"Young", "New York", "50"}});
    link = Link("CUST");
    ASSERT_EQ(0, FMopenTable(link, TLOPEN_DATA));
    ClearErrorStack(app);
  }
  void TearDown() override {
    TLfreeTableLink(link);
    coresvc::flt::Calls() = saved;
    FmtExit();
    TblTest::TearDown();
  }
  // The names of the records the cursor now shows.
  std::vector<std::string> Names() { return FirstFieldTexts(link); }
  FilterStruct* With(std::vector<std::pair<WORD, const char*>> texts) {
    FilterStruct* fs = FLgetFilterStruct(link, -1);
    EXPECT_NE(nullptr, fs);
    for (auto& t : texts) {
      int pos = 0;
      EXPECT_EQ(0, FLsetFldFilterExpr(fs, app, t.first, t.second, &pos)) << t.second;
    }
    return fs;
  }
  std::string Stack() {
    std::string all;
    for (LONG i = 0; i < app->errorStack.count; i++) {
      DWORD code = 0;
      LPSTR t = nullptr;
      GetErrorStack(app, i, &code, nullptr, &t, nullptr);
      all += std::to_string(code) + " " + (t ? t : "") + "; ";
    }
    return all;
  }
  bool Stacked(DWORD code) { return HasStackedError(app, code, nullptr) != 0; }

  coresvc::flt::FilterCalls saved;
  TableLink* link = nullptr;
};

using NameList = std::vector<std::string>;

TEST_F(FilterStructs, ApplySwitchAndDropThroughTheEngine) {
  FilterStruct* fs = With({{3, "> 20"}, {2, "New York or Boston"}});
  int pos = -1;
  ASSERT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, fs, &pos)) << Stack();
  EXPECT_EQ(fs, link->filter);
  EXPECT_EQ(0u, fs->flags & (FLT_APPLYING | FLT_SWITCHING));
  EXPECT_EQ((NameList{"Clark", "Young"}), Names());
  EXPECT_EQ(1, g_engine.drops);
  EXPECT_EQ(2, g_engine.adds);
  EXPECT_EQ(2, g_engine.activates);
  // Another structure replaces it (the old one is freed); clearing a field drops its filter.
  FilterStruct* next = FLgetFilterStruct(link, -1);
  ASSERT_NE(nullptr, next);
  EXPECT_STREQ("> 20", FLgetFldFilterExpr(next, 3));
  EXPECT_EQ(0, FLsetFldFilterExpr(next, app, 3, "", &pos));
  EXPECT_EQ(nullptr, FLgetFldFilterExpr(next, 3));
  ASSERT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, next, &pos));
  EXPECT_EQ(next, link->filter);
  EXPECT_EQ((NameList{"Adams", "Baker", "Clark", "Young"}), Names());
  // A switch after a re-open installs the same filters again.
  ASSERT_EQ(0, FLswitchFilterStruct(link, next));
  EXPECT_EQ((NameList{"Adams", "Baker", "Clark", "Young"}), Names());
  EXPECT_EQ(ZQE_OK, FLdropFilterStruct(link));
  EXPECT_EQ(nullptr, link->filter);
  EXPECT_EQ((NameList{"Adams", "Baker", "Clark", "Smith", "Young"}), Names());
  EXPECT_EQ(0, FLdropFilterStruct(link));  // none left
}

TEST_F(FilterStructs, AnUnusableStructureMakesNoEngineCall) {
  FilterStruct* wrong = FLgetFilterStruct(link, 2);
  ASSERT_NE(nullptr, wrong);
  EXPECT_NE(0u, wrong->flags & FLT_UNUSABLE);
  int pos = 0;
  EXPECT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, wrong, &pos));
  EXPECT_EQ(nullptr, link->filter);
  // A usable one made unusable by a changed field count.
  FilterStruct* fs = With({{1, "Smith"}});
  fs->fieldCount = 2;
  EXPECT_EQ(0, FLswitchFilterStruct(link, fs));
  EXPECT_NE(0u, fs->flags & FLT_UNUSABLE);
  fs->fieldCount = 3;
  EXPECT_EQ(0, g_engine.adds + g_engine.drops + g_engine.activates);
  EXPECT_EQ(5u, Names().size());
  FLfreeFilterStruct(fs);
  FLfreeFilterStruct(wrong);
}

TEST_F(FilterStructs, AFailingFieldIsNamedInTheMessage) {
  FilterStruct* fs = With({{1, "Smith"}, {3, "abc"}});
  OpenErrorStack(app);
  EXPECT_EQ(FLTERR_INVALID_FIELD, FLswitchFilterStruct(link, fs));
  EXPECT_TRUE(Stacked(FLTERR_INVALID));
  LONG at = -1;
  ASSERT_TRUE(HasStackedError(app, FLTERR_INVALID_FIELD, &at));
  LPSTR text = nullptr;
  LONG isError = 0;
  GetErrorStack(app, at, nullptr, &isError, &text, nullptr);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("The filter expression in field Qty is not valid.", text);
  EXPECT_EQ(1, isError);
  EXPECT_EQ(0, g_engine.adds);
  ClearErrorStack(app);
  CloseErrorStackNoShow(app, nullptr);
  // Apply compiles first: the compiler's code, the link keeps no structure.
  int pos = -1;
  EXPECT_EQ(FLTERR_INVALID, FLapplyFilterStruct(link, nullptr, 0, fs, &pos));
  EXPECT_EQ(3, pos);
  EXPECT_EQ(nullptr, link->filter);
  EXPECT_EQ(0u, fs->flags & FLT_APPLYING);
  ClearErrorStack(app);
  FLfreeFilterStruct(fs);
}

TEST_F(FilterStructs, AStructureWithoutTextIsFreedAfterItsApply) {
  FilterStruct* fs = With({{2, "Boston"}});
  int pos = 0;
  ASSERT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, fs, &pos));
  FilterStruct* empty = FLgetFilterStruct(link, -1);
  ASSERT_EQ(0, FLsetFldFilterExpr(empty, app, 2, nullptr, &pos));
  ASSERT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, empty, &pos));
  EXPECT_EQ(nullptr, link->filter);
  EXPECT_EQ(5u, Names().size());
}

TEST_F(FilterStructs, DeferredApplyOnlyUpdatesTheLink) {
  FilterStruct* fs = With({{2, "Boston"}});
  ZqeIndexDesc other = link->indexDesc;
  std::strcpy(other.name, "Other");
  fs->index = &other;
  fs->flags |= FLT_ORDER_OWN | FLT_RANGE_CHANGED | FLT_EXPLICIT_RANGE;
  const char range[] = "Baker\0\0\0";
  fs->range = static_cast<char*>(fastmalloc(sizeof range));
  std::memcpy(fs->range, range, sizeof range);
  fs->rangeLength = 7;
  fs->partial = 1;
  int pos = 0;
  ASSERT_EQ(0, FLapplyFilterStruct(link, nullptr, 1, fs, &pos));
  EXPECT_EQ(0, g_engine.adds + g_engine.drops + g_engine.activates);
  EXPECT_EQ(fs, link->filter);
  EXPECT_STREQ("Other", link->indexDesc.name);
  EXPECT_EQ(&link->indexDesc, fs->index);
  ASSERT_EQ(7u, link->rangeValuesSize);
  EXPECT_EQ(0, std::memcmp(link->rangeValues, range, 8));
  EXPECT_NE(0u, link->linkOptions & TLO_PARTIAL_RANGE);
  EXPECT_EQ(5u, Names().size());
}

TEST_F(FilterStructs, AnOwnerResynchronisesAndARefusalKeepsTheOldStructure) {
  link->callbacks = TestCallbacks();
  FilterStruct* fs = With({{2, "Boston"}});
  int pos = 0;
  ASSERT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, fs, &pos));
  ASSERT_EQ(fs, link->filter);
  static int answer;
  answer = 0;
  link->callbacks->resynchDataModel = [](FormMgr*, TableLink*, TableLink* clone, LONG kind) {
    g_owner.resynch++;
    EXPECT_EQ(23, kind);
    EXPECT_NE(nullptr, clone);
    int r = answer;
    answer = 0;  // the retry with the old structure succeeds
    return r;
  };
  FilterStruct* next = With({{2, "Denver"}});
  answer = ZQE_EOF;  // the end of the table counts as success
  ASSERT_EQ(0, FLapplyFilterStruct(link, TestOwner(), 0, next, &pos));
  EXPECT_EQ(next, link->filter);
  EXPECT_EQ(1, g_owner.resynch);
  FilterStruct* third = With({{2, "Boston"}});
  answer = 10241;
  OpenErrorStack(app);
  EXPECT_EQ(10241, FLapplyFilterStruct(link, TestOwner(), 0, third, &pos));
  EXPECT_EQ(next, link->filter);
  EXPECT_EQ(3, g_owner.resynch);
  EXPECT_TRUE(Stacked(10241));
  ClearErrorStack(app);
  CloseErrorStackNoShow(app, nullptr);
  FLfreeFilterStruct(third);
}

TEST_F(FilterStructs, ADerivedRangeGoesWithTheFilterAUserRangeStays) {
  // Smith on the primary key's field: the range Smith, installed since the range is to be
  // reinstalled, and the engine shows that record only. The document puts the range values.
  link->callbacks = TestCallbacks();
  FilterStruct* fs = With({{1, "Smith"}});
  fs->flags |= FLT_RANGE_CHANGED;
  int pos = 0;
  ASSERT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, fs, &pos)) << Stack();
  ASSERT_EQ(8u, link->rangeValuesSize);
  EXPECT_EQ(0, std::memcmp(link->rangeValues, "Smith\0\0\0", 9));
  EXPECT_NE(0u, link->linkState & FLT_LINK_DERIVED_RANGE);
  EXPECT_EQ(0u, fs->flags & FLT_EXPLICIT_RANGE);
  EXPECT_EQ((NameList{"Smith"}), Names());
  EXPECT_EQ(0, FLdropFilterStruct(link));
  EXPECT_EQ(0u, link->rangeValuesSize);
  EXPECT_EQ(nullptr, link->rangeValues);
  EXPECT_EQ(0u, link->linkState & FLT_LINK_DERIVED_RANGE);
  // A range of the user's is carried into the structure as explicit and stays on a drop.
  link->rangeValues = static_cast<BYTE*>(fastmalloc(8));
  std::memcpy(link->rangeValues, "Baker\0\0\0", 8);
  link->rangeValuesSize = 7;
  FilterStruct* user = With({{2, "Boston"}});
  EXPECT_NE(0u, user->flags & FLT_EXPLICIT_RANGE);
  ASSERT_EQ(7, user->rangeLength);
  ASSERT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, user, &pos)) << Stack();
  EXPECT_EQ(0, FLdropFilterStruct(link));
  EXPECT_EQ(7u, link->rangeValuesSize);
  ASSERT_NE(nullptr, link->rangeValues);
  EXPECT_EQ(0, std::memcmp(link->rangeValues, "Baker", 6));
}

// A data model stores a link's range without saying whether the field filters gave it: a
// loaded range is taken as derived at the first switch when the filters give it, so that it
// goes with them; another one, or one the user set, stays.
TEST_F(FilterStructs, ALoadedRangeIsDerivedWhenTheFiltersGiveIt) {
  link->callbacks = TestCallbacks();
  struct Case {
    const char* what;
    const char* range;
    DWORD loaded;
    bool derived;
    NameList names;
  } cases[] = {
      {"loaded, what the filter gives", "Smith", TLL_LOADED_RANGE, true, {"Smith"}},
      {"loaded, another range", "Baker", TLL_LOADED_RANGE, false, {}},
      {"the user's, what the filter gives", "Smith", 0, false, {"Smith"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // As a data model is loaded: the range, then the field filters, then the open's switch.
    std::string range = std::string(c.range) + std::string(3, '\0');
    link->rangeValues = static_cast<BYTE*>(fastmalloc(DWORD(range.size())));
    std::memcpy(link->rangeValues, range.data(), range.size());
    link->rangeValuesSize = DWORD(range.size());
    link->linkState |= c.loaded;
    link->filter = With({{1, "Smith"}});
    ASSERT_EQ(0, FLswitchFilterStruct(link, link->filter)) << Stack();
    EXPECT_EQ(c.derived, (link->linkState & TLL_DERIVED_RANGE) != 0);
    EXPECT_EQ(0u, link->linkState & TLL_LOADED_RANGE);  // asked once
    ASSERT_EQ(range.size(), link->rangeValuesSize);
    EXPECT_EQ(0, std::memcmp(link->rangeValues, range.data(), range.size()));
    EXPECT_EQ(c.names, Names());
    EXPECT_EQ(0, FLdropFilterStruct(link));
    EXPECT_EQ(c.derived ? 0u : DWORD(range.size()), link->rangeValuesSize);
    if (link->rangeValues) fastfree(link->rangeValues);
    link->rangeValues = nullptr;
    link->rangeValuesSize = 0;
    link->linkState &= ~DWORD(TLL_DERIVED_RANGE | TLL_LOADED_RANGE);
  }
}

TEST_F(FilterStructs, NoRangeIsDerivedForADescendingCaseBlindOrExpressionIndex) {
  // The order is the structure's own index; re-indexing is kept out of the engine, so only
  // the derivation is seen.
  link->callbacks = TestCallbacks();
  link->linkState |= TLL_NO_INDEX_SWITCH;
  const ZqeIndexDesc primary = link->indexDesc;
  for (int kind = 0; kind < 4; kind++) {
    SCOPED_TRACE(kind);
    ZqeIndexDesc d = primary;
    if (kind == 0) d.descending = 1;
    if (kind == 1) d.caseInsensitive = 1;
    if (kind == 2) d.expIdx = 1;
    FilterStruct* fs = With({{1, "Smith"}});
    fs->index = &d;
    fs->flags |= FLT_ORDER_OWN | FLT_RANGE_CHANGED;
    int pos = 0;
    OpenErrorStack(app);
    EXPECT_EQ(0, FLapplyFilterStruct(link, nullptr, 0, fs, &pos)) << Stack();
    ClearErrorStack(app);
    CloseErrorStackNoShow(app, nullptr);
    // the plain index (kind 3) gets the range Smith
    EXPECT_EQ(kind == 3 ? 8u : 0u, link->rangeValuesSize);
    EXPECT_EQ(kind == 3, fs->range != nullptr);
    EXPECT_EQ(0, FLdropFilterStruct(link));
  }
}

TEST_F(FilterStructs, SettingAnExpressionChecksTypeAndSyntax) {
  std::vector<ZqeFieldDesc> f = {Field("Id", ZQE_FLD_LONG), Field("Pic", ZQE_FLD_BLOB)};
  f[1].subType = ZQE_SUB_BINARY;
  ZqeCreateBlock b;
  std::memset(&b, 0, sizeof b);
  std::strcpy(b.tableName, "PICS");
  std::strcpy(b.tableType, "VANDREL");
  b.fieldCount = 2;
  b.fields = f.data();
  ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
  TableLink* pics = Link("PICS");
  ASSERT_EQ(0, FMopenTable(pics, TLOPEN_DATA));
  FilterStruct* fs = FLgetFilterStruct(pics, -1);
  int pos = -1;
  EXPECT_EQ(FLTERR_FIELD_TYPE, FLsetFldFilterExpr(fs, app, 2, "x", &pos));
  EXPECT_EQ(nullptr, fs->slots[1]);
  OpenErrorStack(app);
  EXPECT_EQ(FLTERR_INVALID, FLsetFldFilterExpr(fs, app, 1, "(5", &pos));
  EXPECT_EQ(2, pos);
  ClearErrorStack(app);
  CloseErrorStackNoShow(app, nullptr);
  EXPECT_EQ(nullptr, FLgetFldFilterExpr(fs, 1));
  // A value error shows only when the structure is applied.
  EXPECT_EQ(0, FLsetFldFilterExpr(fs, app, 1, "abc", &pos));
  EXPECT_STREQ("abc", FLgetFldFilterExpr(fs, 1));
  EXPECT_EQ(nullptr, FLgetFldFilterExpr(fs, 3));
  EXPECT_EQ(FLTSLOT_CHANGED, fs->slots[0]->state);
  FLfreeFilterStruct(fs);
  TLfreeTableLink(pics);
}

}  // namespace fltstruct_test
