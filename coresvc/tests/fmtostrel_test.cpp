// Formats written as Ostrel picture strings.
#include "coresvc/fmtostrel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fmtfixture.h"

namespace fmtostrel_test {

class FmtOstrel : public FmtCatalogTest {
 protected:
  std::string Picture(const char* spec, int kind) {
    FormatDef def;
    std::memset(&def, 0, sizeof def);
    EXPECT_EQ(FmtCompile(spec, FMT_KIND_NONE, &def, nullptr, FMT_OPT_LOOKUP_NAMES), 0u) << spec;
    char buffer[256];
    int length = FmtOstrelPicture(buffer, &def, kind);
    EXPECT_EQ(length, int(std::strlen(buffer))) << spec;
    return buffer;
  }
};

TEST_F(FmtOstrel, Pictures) {
  struct Case {
    const char* spec;
    int kind;
    const char* picture;
  } cases[] = {
      {"DD2M2Y3O(%D.%M.%Y)", FMT_KIND_DATE, "dd.mm.yyyy"},
      {"DD1M1Y2O(%M/%D/%Y)", FMT_KIND_DATE, "m/d/yy"},
      {"DW1M3D1Y3O(%W, %M %D, %Y)", FMT_KIND_DATE, "ddd, mmm d, yyyy"},
      {"DW2M4D2Y3O(%W %M %D %Y)", FMT_KIND_DATE, "dddd mmmm dd yyyy"},
      {"DEYEA(AD)EB(BC)O(%M/%D/%Y %E)", FMT_KIND_DATE, "mm/dd/yy"},
      {"DEYEA(AD)EB(BC)O(%D.%M %E/%Y)", FMT_KIND_DATE, "dd.mm yy"},
      {"DEYEA(AD)EB(BC)O(%D.%M%E/%Y)", FMT_KIND_DATE, "dd.mm/yy"},
      {"DEYEA(AD)EB(BC)O(%E)", FMT_KIND_DATE, ""},
      {"DO(%D%%%M)", FMT_KIND_DATE, "dd%mm"},
      {"TH1NA(AM)NP(PM)O(%H:%M %N)", FMT_KIND_TIME, "h:nn AM/PM"},
      {"TH2M1S1NA(a)NP(p)O(%H:%M:%S %N)", FMT_KIND_TIME, "hh:n:s a/p"},
      {"TH1NA(Am)NP(x)O(%H %N)", FMT_KIND_TIME, "h Am/Pm"},
      {"TH1NA(x)NP(pM)O(%H %N)", FMT_KIND_TIME, "h aM/pM"},
      {"TH1NA(vorm)NP(nachm)O(%H %N)", FMT_KIND_TIME, "h am/pm"},
      {"TH1NA(V)NP(N)O(%H %N)", FMT_KIND_TIME, "h V/N"},
      {"TH1NA(V)NP(nachm)O(%H %N)", FMT_KIND_TIME, "h A/P"},
      {"TH2O(%H:%M)", FMT_KIND_TIME, "hh:nn"},
      {"DD2M2Y3O(%D.%M.%Y),TH2O(%D %H:%M)", FMT_KIND_TIMESTAMP, "dd.mm.yyyy hh:nn"},
      {"LT(Yes)F(No)", FMT_KIND_LOGICAL, "Yes/No"},
      {"W.2,EL0T", FMT_KIND_NUMBER, ",.##;,-.##"},
      {"W.2,EL1,S-1", FMT_KIND_NUMBER, ",0.00;,-0.00"},
      {"W.2,EL1,ES", FMT_KIND_NUMBER, ",0.00e+;,-0.00e+"},
      {"W.2,E(DM)PB,S+1-4", FMT_KIND_NUMBER, ",+DM .00;,(.00 DM)"},
      {"W.1,E(%)PB+2L1,S+4-5", FMT_KIND_NUMBER, ",0.0 %;,-0.0 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(Picture(c.spec, c.kind), c.picture) << c.spec;
  // A picture of another kind than asked for is empty.
  EXPECT_EQ(Picture("LT(Yes)F(No)", FMT_KIND_DATE), "");
}

TEST_F(FmtOstrel, ByHandle) {
  char buffer[256];
  EXPECT_EQ(GetOstrelBoolFormat(buffer, 0), 10);
  EXPECT_STREQ(buffer, "True/False");
  EXPECT_GT(GetOstrelDateFormat(buffer, 0), 0);
  EXPECT_STREQ(buffer, "m/d/yyyy");  // the Windows short date of the default locale
  GetOstrelDateFormat(buffer, Slot(21));
  EXPECT_STREQ(buffer, "yyyy.mm.dd");
  GetOstrelTimeFormat(buffer, Slot(12));
  EXPECT_STREQ(buffer, "hh:nn:ss AM/PM");
  EXPECT_EQ(GetOstrelDoubleFormat(buffer, Slot(FMT_SLOT_DATE)), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetOstrelLongIntFormat(buffer, 999), 0);
}

}  // namespace fmtostrel_test
