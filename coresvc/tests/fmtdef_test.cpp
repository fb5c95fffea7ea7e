// The format specification language: compiling, checking, writing back and comparing.
#include "coresvc/fmtdef.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <string>

namespace fmtdef_test {

// With these options a name that the look-up does not find is still accepted, and the width and
// alignment sections are allowed. The error table below shows what is refused when they are
// missing.
const DWORD kAll = FMT_OPT_ACCEPT_UNKNOWN_NAMES | FMT_OPT_LOOKUP_NAMES | FMT_OPT_DISPLAY;

// Compiles a specification that is expected to be good. A failure is recorded with the text and
// the definition is still returned, because the fatal ASSERT macros cannot be used in a function
// that returns a value. With no preset the sections themselves decide the kind.
FormatDef Compiled(const char* spec, int preset = FMT_KIND_NONE, DWORD options = kAll, DWORD* display = nullptr) {
  FormatDef def;
  DWORD code = FmtCompile(spec, preset, &def, display, options);
  EXPECT_EQ(code, 0u) << spec;
  return def;
}

// Writes a definition back to text. The name is left out unless withName is set, so that results
// can be compared without the N section.
std::string Written(const FormatDef& def, BOOL withName = FALSE) {
  char buffer[FMT_SPEC_CAPACITY];
  EXPECT_EQ(FmtWriteSpec(&def, buffer, withName), 0u);
  return buffer;
}

// Picks the normaliser by the kind found in the definition. A timestamp goes through
// FmtNormalizeTime just as a plain time does; a kind without a case, such as text, is left as it
// was compiled.
void Normalize(FormatDef& def) {
  switch (FmtKindOf(def)) {
    case FMT_KIND_NUMBER: FmtNormalizeNumber(&def); break;
    case FMT_KIND_DATE: FmtNormalizeDate(&def); break;
    case FMT_KIND_TIMESTAMP:
    case FMT_KIND_TIME: FmtNormalizeTime(&def); break;
    case FMT_KIND_LOGICAL: FmtNormalizeLogical(&def); break;
  }
}

// Cuts one packed style out of the date flags. The caller must pass the mask and the shift of the
// same field.
int Style(const FormatDef& def, WORD mask, int shift) { return FmtDateField(def, mask, shift); }

TEST(FmtSpec, WindowsNumberCompilesAndWritesBackWithItsName) {
  // Blanks after a section's comma are skipped, and the items of the E section may come in any
  // order. The writer uses a fixed order of its own, which is why $W has moved to the front and N
  // stands before D in the text expected at the end.
  FormatDef def = Compiled("N(Windows $),      W.$,EDWNWLWPW$W,S+W-W");
  EXPECT_EQ(FmtKindOf(def), FMT_KIND_NUMBER);
  EXPECT_STREQ(def.name, "Windows $");
  const FmtNumberBody& n = def.number;
  // W.$ and $W store mode 0, whereas DW, NW and LW store mode 1 below. Signs and spacing given as
  // W are stored as 0.
  EXPECT_EQ(n.decMode, 0);
  EXPECT_EQ(n.symbolMode, 0);
  EXPECT_EQ(n.posSign, 0);
  EXPECT_EQ(n.negSign, 0);
  EXPECT_EQ(n.spacing, 0);
  EXPECT_EQ(n.pointMode, 1);
  EXPECT_EQ(n.thousandMode, 1);
  EXPECT_EQ(n.leadMode, 1);
  EXPECT_EQ(Written(def, TRUE), "N(Windows $),W.$,E$WNWDWLWPW,S+W-W");
}

TEST(FmtSpec, NumberSectionsSetTheBody) {
  // Sign digits are stored two higher than written, so S-0 gives 2. The positive sign was not
  // given and has the value 2 as well.
  FormatDef a = Compiled("W.2,EC,S-0");
  EXPECT_EQ(a.number.decimals, 2);
  EXPECT_EQ(a.number.pointChar, '.');
  EXPECT_EQ(a.number.thousandChar, ',');
  EXPECT_EQ(a.number.negSign, 2);
  EXPECT_EQ(a.number.posSign, 2);

  // The + and - inside the E section are the scale, while those of the S section are signs: +2
  // gives scale 2, but S+4-5 gives styles 6 and 7.
  FormatDef b = Compiled("W.1,E(%)PB+2L1,S+4-5");
  EXPECT_EQ(b.number.decimals, 1);
  EXPECT_STREQ(b.number.symbol, "%");
  EXPECT_EQ(b.number.spacing, 5);
  EXPECT_EQ(b.number.scale, 2);
  EXPECT_EQ(b.number.leadDigits, 1);
  EXPECT_EQ(b.number.posSign, 6);
  EXPECT_EQ(b.number.negSign, 7);

  // The pairs pin down the shorthand forms. A digit adds two, so S-8 gives 10 and S+1P gives a
  // positive 3, while a bare + or - stands for 3. S+9 does not become 11: the positive style is
  // then 2.
  struct Case {
    const char* spec;
    int pos, neg;
  } signs[] = {{"S+", 3, 3},  {"S+9", 2, 3},  {"S-", 2, 3},  {"S-8", 2, 10},
               {"SC", 2, 10}, {"SD", 10, 10}, {"S+1P", 3, 2}};
  for (const Case& c : signs) {
    FormatDef def = Compiled(c.spec);
    EXPECT_EQ(def.number.posSign, c.pos) << c.spec;
    EXPECT_EQ(def.number.negSign, c.neg) << c.spec;
  }

  // The comma and international conventions swap each other's characters.
  FormatDef ci = Compiled("EIC");
  EXPECT_EQ(ci.number.pointChar, ',');
  EXPECT_EQ(ci.number.thousandChar, '.');
  FormatDef ic = Compiled("ECI");
  EXPECT_EQ(ic.number.pointChar, ',');
  EXPECT_EQ(ic.number.thousandChar, '.');
  FormatDef i = Compiled("EI");
  EXPECT_EQ(i.number.pointChar, ',');
  EXPECT_EQ(i.number.thousandChar, 0);

  // Width, fill and scale limits.
  DWORD display = 0;
  // Values that are too large are cut to the limit and not refused: width 300 becomes 255, 99
  // decimals become 15 and scale -200 becomes -127. The alignment reads as right although the text
  // has no A section.
  FormatDef w = Compiled("W300.99,E*-200", FMT_KIND_NONE, kAll, &display);
  EXPECT_EQ(display & FMT_DISP_WIDTH_MASK, 255u);
  EXPECT_EQ((display & FMT_DISP_FILL_MASK) >> FMT_DISP_FILL_SHIFT, DWORD(FMT_FILL_ASTERISKS));
  EXPECT_EQ((display & FMT_DISP_ALIGN_MASK) >> FMT_DISP_ALIGN_SHIFT, DWORD(FMT_ALIGN_RIGHT));
  EXPECT_EQ(w.number.decimals, 15);
  EXPECT_EQ(w.number.scale, -127);
  // A long run of digits ends at the same limit of 15.
  FormatDef big = Compiled("W.123456");
  EXPECT_EQ(big.number.decimals, 15);
}

TEST(FmtSpec, DateAndTimeSections) {
  // A preset number sets the order and the styles together. D3 has no year in its order, yet the
  // year style is filled in too.
  FormatDef p3 = Compiled("D3");
  EXPECT_EQ(FmtKindOf(p3), FMT_KIND_DATE);
  EXPECT_STREQ(p3.date.dateOrder, "%M/%D");
  EXPECT_EQ(Style(p3, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT), 3);
  EXPECT_EQ(Style(p3, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT), 3);
  EXPECT_EQ(Style(p3, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT), 3);

  // Item digits are stored one higher than written: Y3 gives 4, M2 and D2 give 3. Order letters
  // may be typed in lower case and are stored in upper case.
  FormatDef ymd = Compiled("DY3M2D2O(%y.%m.%D)");
  EXPECT_STREQ(ymd.date.dateOrder, "%Y.%M.%D");
  EXPECT_EQ(Style(ymd, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT), 4);
  EXPECT_EQ(Style(ymd, FMT_DATE_MONTH_MASK, FMT_DATE_MONTH_SHIFT), 3);
  EXPECT_EQ(Style(ymd, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT), 3);

  // The extra D before an item letter.
  FormatDef extra = Compiled("DDY3DD1");
  EXPECT_EQ(Style(extra, FMT_DATE_YEAR_MASK, FMT_DATE_YEAR_SHIFT), 4);
  EXPECT_EQ(Style(extra, FMT_DATE_DAY_MASK, FMT_DATE_DAY_SHIFT), 2);

  // S in a date and W in a time take the setting from Windows, which is stored as 0. Having both
  // sections is enough to make the definition a timestamp.
  FormatDef windows = Compiled("DWSMSDSYSOS,THWMWSWNWOW");
  EXPECT_EQ(FmtKindOf(windows), FMT_KIND_TIMESTAMP);
  EXPECT_EQ(windows.date.dateFlags & (FMT_DATE_WEEKDAY_MASK | FMT_DATE_MONTH_MASK | FMT_DATE_DAY_MASK |
                                      FMT_DATE_YEAR_MASK | FMT_DATE_SOURCE_MASK),
            0);
  EXPECT_EQ(windows.time.timeFlags, 0);

  FormatDef stamp = Compiled("DM2,TH2");
  EXPECT_EQ(FmtKindOf(stamp), FMT_KIND_TIMESTAMP);
  // No order was given, so the timestamp's default is filled in. Its %D stands for the whole date,
  // not for the day.
  EXPECT_STREQ(stamp.time.timeOrder, "%H:%M:%S %N, %D");
  // A time order given before the date keeps its order.
  FormatDef given = Compiled("TO(%H.%M %N),D1");
  EXPECT_EQ(FmtKindOf(given), FMT_KIND_TIMESTAMP);
  EXPECT_STREQ(given.time.timeOrder, "%H.%M %N");

  FormatDef am = Compiled("TNA(vorm)");
  EXPECT_TRUE(am.time.timeFlags & FMT_TIME_OWN_AMPM);
  EXPECT_STREQ(am.time.amText, "vorm");
  // An order without %N and no N item empties the AM/PM texts.
  FormatDef h24 = Compiled("TO(%H:%M)");
  EXPECT_STREQ(h24.time.amText, "");
  EXPECT_STREQ(h24.time.pmText, "");

  // A preset time kind refuses a date section; no preset makes a timestamp.
  FormatDef out;
  EXPECT_EQ(FmtCompile("D1", FMT_KIND_TIME, &out, nullptr, kAll), DWORD(FMTERR_INVALID_CHAR));
  // Here the time section comes first and the kind is widened when the date section follows.
  EXPECT_EQ(FmtKindOf(Compiled("T,D1")), FMT_KIND_TIMESTAMP);
  EXPECT_EQ(FmtKindOf(Compiled("D1", FMT_KIND_TIMESTAMP)), FMT_KIND_TIMESTAMP);

  // Era texts stay only when the era is on or the order shows it.
  FormatDef era = Compiled("DEYEA(AD)EB(BC)O(%D.%M.%Y %E)");
  EXPECT_TRUE(era.date.dateFlags & FMT_DATE_ERA);
  EXPECT_STREQ(era.date.eraAD, "AD");
  FormatDef noEra = Compiled("DEA(AD)O(%D.%M.%Y)");
  EXPECT_STREQ(noEra.date.eraAD, "");
}

TEST(FmtSpec, LogicalsTextsAndDisplaySections) {
  // A bare L means the pair True and False; Y and O choose the pairs Yes/No and On/Off.
  FormatDef a = Compiled("LT(True)F(False)");
  FormatDef b = Compiled("L");
  EXPECT_TRUE(FmtEqualLogical(&a, &b));
  FormatDef y1 = Compiled("LT(Yes)F(No)");
  FormatDef y2 = Compiled("LY");
  EXPECT_TRUE(FmtEqualLogical(&y1, &y2));
  EXPECT_FALSE(FmtEqualLogical(&a, &y1));
  EXPECT_STREQ(Compiled("LO").logical.falseText, "Off");

  // The odd start value shows that compiling an empty specification really stores 0 in the display
  // word.
  DWORD display = 123;
  FormatDef text = Compiled("", FMT_KIND_NONE, kAll, &display);
  EXPECT_EQ(FmtKindOf(text), FMT_KIND_TEXT);
  EXPECT_EQ(display, 0u);
  // Options are 0 here, so a case section on a text needs no display option. The same section on a
  // number does, as the error table shows with W.2,CU.
  FormatDef upper = Compiled("CU", FMT_KIND_NONE, 0, &display);
  EXPECT_EQ(FmtKindOf(upper), FMT_KIND_TEXT);
  EXPECT_EQ((display & FMT_DISP_CASE_MASK) >> FMT_DISP_CASE_SHIFT, DWORD(FMT_CASE_UPPER));
  // A case section on a date sets the date's own case too, without the display option.
  FormatDef lowerDate = Compiled("D1,CL", FMT_KIND_NONE, 0);
  EXPECT_EQ(Style(lowerDate, FMT_DATE_CASE_MASK, FMT_DATE_CASE_SHIFT), 1);
  Compiled("AC,W12", FMT_KIND_NONE, kAll, &display);
  EXPECT_EQ(display & FMT_DISP_WIDTH_MASK, 12u);
  EXPECT_EQ((display & FMT_DISP_ALIGN_MASK) >> FMT_DISP_ALIGN_SHIFT, DWORD(FMT_ALIGN_CENTRE));
  // The display word is stored when compiling fails.
  FormatDef out;
  EXPECT_EQ(FmtCompile("W7,Q", FMT_KIND_NONE, &out, &display, kAll), DWORD(FMTERR_INVALID_FORMAT));
  EXPECT_EQ(display & FMT_DISP_WIDTH_MASK, 7u);
}

TEST(FmtSpec, ErrorsOfTheLanguageAndTheChecks) {
  // Some codes come from reading the text and others from checking the finished definition.
  // ED$,E($) needs the later check, since the symbol is not yet known when D$ is read. EN. fails
  // because the decimal point, which was not given, is already a full stop. LT(ja)F(JA) shows that
  // true and false texts are compared without regard to case.
  struct Case {
    const char* spec;
    // FMT_KIND_NONE leaves the choice of kind to the sections. A preset kind refuses sections that
    // belong to another one, as with T under a date.
    int preset;
    DWORD options;
    // FMTERR_INVALID_FORMAT marks a section that is unknown or not allowed by the options.
    // FMTERR_INVALID_CHAR marks trouble inside a section, a clash of kinds or a name that was not
    // found.
    DWORD code;
  } cases[] = {
      {"W12", FMT_KIND_NONE, 0, FMTERR_INVALID_FORMAT},  // width without the display option
      {"AC", FMT_KIND_NONE, 0, FMTERR_INVALID_FORMAT},
      {"W.2,CU", FMT_KIND_NONE, 0, FMTERR_INVALID_FORMAT},  // case of a number without the option
      {"X", FMT_KIND_NONE, kAll, FMTERR_INVALID_FORMAT},
      {"W", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"W.x", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"W.2 x", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},  // text after the last item
      {"E(abc", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},  // unclosed text
      {"ED", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"EL", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"Elw", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},  // W after L is upper case only
      {"EPX", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"E+", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"EQ", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"W.2,D1", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},  // kind clash
      {"L,T", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"DM6", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"DW4", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"DY5", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"D12", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"DEy", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},  // era Y is upper case only
      {"DOX", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"TH3", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"TOw", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"T", FMT_KIND_DATE, kAll, FMTERR_INVALID_CHAR},
      {"W.2", FMT_KIND_TEXT, kAll, FMTERR_INVALID_CHAR},
      {"N(Unknown)", FMT_KIND_NONE, FMT_OPT_LOOKUP_NAMES, FMTERR_INVALID_CHAR},
      {"N", FMT_KIND_NONE, kAll, FMTERR_INVALID_CHAR},
      {"ED5", FMT_KIND_NONE, kAll, FMTERR_BAD_POINT},
      {"ED$,E($)", FMT_KIND_NONE, kAll, FMTERR_BAD_POINT},  // the symbol's first character
      {"EN-", FMT_KIND_NONE, kAll, FMTERR_BAD_THOUSAND},
      {"EN.", FMT_KIND_NONE, kAll, FMTERR_POINT_IS_THOUSAND},
      {"TNA()NP()O(%H:%M %N)", FMT_KIND_NONE, kAll, FMTERR_REMOVE_N},
      {"DO(%D.%M.%D)", FMT_KIND_NONE, kAll, FMTERR_ORDER_TWICE},
      {"DO(%D.%M.%Q)", FMT_KIND_NONE, kAll, FMTERR_ORDER_BAD_SYMBOL},
      {"DO(today)", FMT_KIND_NONE, kAll, FMTERR_ORDER_NO_SYMBOL},
      {"TO(%H %D)", FMT_KIND_NONE, kAll, FMTERR_ORDER_BAD_SYMBOL},  // %D only in timestamps
      {"LT()", FMT_KIND_NONE, kAll, FMTERR_LOGICAL_MISSING},
      {"LT(ja)F(JA)", FMT_KIND_NONE, kAll, FMTERR_LOGICAL_EQUAL},
  };
  for (const Case& c : cases) {
    FormatDef def;
    EXPECT_EQ(FmtCompile(c.spec, c.preset, &def, nullptr, c.options), c.code) << c.spec;
  }
  // D followed by W leaves the decimal point unchecked; a timestamp order may hold %D.
  FormatDef def;
  EXPECT_EQ(FmtCompile("EDW", FMT_KIND_NONE, &def, nullptr, kAll), 0u);
  EXPECT_EQ(FmtCompile("D1,TO(%D %H:%M)", FMT_KIND_NONE, &def, nullptr, kAll), 0u);
  // Adding an own AM text without %N in the order fails the time check.
  def = Compiled("TO(%H:%M)");
  // The compiler emptied this text because the order has no %N, so the test writes it into the
  // field by hand and runs the check directly.
  std::strcpy(def.time.amText, "am");
  EXPECT_EQ(FmtCheckTime(&def), DWORD(FMTERR_ADD_N));
}

TEST(FmtSpec, WrittenStringsCompileBackToTheNormalisedDefinition) {
  struct Case {
    // Many inputs are shorthand, so the text written back may differ: D1 becomes DM2 and D2 is
    // spelled out with its order.
    const char* spec;
    // The writer's preferred form. In EN, the comma is the separator character itself, so
    // W.2,EN,,S-0 has two in a row: one is the value and the other ends the section.
    const char* written;
  } cases[] = {
      {"W.2,EC,S-0", "W.2,EN,,S-0"},
      {"W.1,E(%)PB+2L1,S+4-5", "W.1,E(%)L1PB+2,S+4-5"},
      {"W.$,E$WNWDWLWPW,S+W-W", "W.$,E$WNWDWLWPW,S+W-W"},
      {"W.3,EI-3ST,S+1", "W.3,ED,ST-3,S+1"},
      {"W.0,E$P-", "W.0,E($)P-"},
      {"DM2", "DM2"},
      {"D1", "DM2"},
      {"D2", "DM4Y3O(%M %D,%Y)"},
      {"DWSMLD1YS", "DWSMLD1YS"},
      {"DOL,CU", "DOL,CU"},
      {"DEYEA(A.D.)EB(B.C.)O(%D %M %Y %E)", "DEYEA(A.D.)EB(B.C.)O(%D %M %Y %E)"},
      {"T", "TH2"},
      {"TH1MWS1NA(vm)NP(nm)", "TH1MWS1NA(vm)NP(nm)"},
      {"TNWOW", "TNWOW"},
      {"TO(%H:%M)", "TO(%H:%M)"},
      {"DM2,TH2", "DM2,TO(%H:%M:%S %N, %D)"},
      {"D9,CL,TO(%D %H.%M)", "DO(%D.%M.%Y),CL,TO(%D %H.%M)"},
      {"L", "LT(True)"},
      {"LY", "LT(Yes)F(No)"},
  };
  for (const Case& c : cases) {
    FormatDef def = Compiled(c.spec);
    // Both sides must be normalised before the byte comparison below, because leftovers in unused
    // fields or behind the end of a text would count as differences.
    Normalize(def);
    std::string written = Written(def);
    EXPECT_EQ(written, c.written) << c.spec;
    FormatDef again = Compiled(written.c_str());
    Normalize(again);
    // This compares the whole structure, name included, which works because none of the
    // specifications in the table has an N section.
    EXPECT_EQ(std::memcmp(&def, &again, sizeof def), 0) << c.spec << " -> " << written;
  }
  FormatDef text = Compiled("");
  char buffer[FMT_SPEC_CAPACITY];
  // An empty specification compiles to a text, but the way back does not exist: the writer answers
  // with an error and not with an empty string.
  EXPECT_EQ(FmtWriteSpec(&text, buffer, FALSE), DWORD(FMTERR_INTERNAL));
}

TEST(FmtSpec, NormalisingAndEquality) {
  // An empty own symbol no longer tells the sign styles apart.
  FormatDef a = Compiled("S+2-3,EPB");
  // The compiled styles are 4 and 5 and the spacing is 5. With no symbol to place, the spacing
  // falls back to 2 as well.
  FmtNormalizeNumber(&a);
  EXPECT_EQ(a.number.posSign, 3);  // 4 -> 3
  EXPECT_EQ(a.number.negSign, 9);  // 5 -> 9
  EXPECT_EQ(a.number.spacing, 2);
  FormatDef b = Compiled("S+4");
  FmtNormalizeNumber(&b);
  EXPECT_EQ(b.number.posSign, 2);  // 6 -> 2

  // Values taken from Windows are cleared, so leftovers do not make definitions differ.
  FormatDef c = Compiled("W.2,ED;L3");
  FormatDef d = Compiled("W.5,ED:L3");
  // The definitions differ in decimals, 2 against 5, and in the decimal point, ; against a colon.
  // Once both modes point to Windows these values have no effect, but the comparison still sees
  // them until they are normalised.
  c.number.decMode = d.number.decMode = FMT_MODE_NUMBER;
  c.number.pointMode = d.number.pointMode = FMT_MODE_NUMBER;
  EXPECT_FALSE(FmtEqualNumber(&c, &d));
  FmtNormalizeNumber(&c);
  FmtNormalizeNumber(&d);
  EXPECT_TRUE(FmtEqualNumber(&c, &d));

  // Names never count; bytes after a text's end are zero-filled.
  FormatDef e = Compiled("N(One),LY");
  FormatDef f = Compiled("N(Two),LY");
  // Yes and its terminator take four bytes, so the filling starts right behind them and the text
  // itself stays intact.
  std::memset(f.logical.trueText + 4, 'x', sizeof f.logical.trueText - 4);
  FmtNormalizeLogical(&f);
  EXPECT_EQ(f.logical.trueText[5], 0);
  EXPECT_TRUE(FmtEqualLogical(&e, &f));

  // Kinds must agree; a time compares only its time body.
  FormatDef t1 = Compiled("T");
  FormatDef t2 = Compiled("T");
  t2.date.dateFlags = 0x1234;
  EXPECT_TRUE(FmtEqualTime(&t1, &t2));
  // The time sections are the same, but one definition is a time and the other a timestamp, and
  // that alone makes them unequal.
  FormatDef s1 = Compiled("D1,T");
  EXPECT_FALSE(FmtEqualTime(&t1, &s1));
  // TH1 changes only the time part: the date comparison still succeeds and the timestamp
  // comparison does not.
  FormatDef s2 = Compiled("D1,TH1");
  EXPECT_TRUE(FmtEqualDate(&s1, &s2));
  EXPECT_FALSE(FmtEqualTimeStamp(&s1, &s2));

  // Source 0 empties the date order; the era off empties the era texts.
  FormatDef g = Compiled("DEA(x)OS");
  std::strcpy(g.date.dateOrder, "%D");
  FmtNormalizeDate(&g);
  EXPECT_STREQ(g.date.dateOrder, "");
  EXPECT_STREQ(g.date.eraAD, "");
  FormatDef h = Compiled("TNWOW");
  FmtNormalizeTime(&h);
  EXPECT_STREQ(h.time.timeOrder, "");
  EXPECT_STREQ(h.time.amText, "");
}

TEST(FmtSpec, OrderStringHelpers) {
  // The second argument lists the letters that may follow a percent sign.
  EXPECT_EQ(FmtCheckOrder("%D.%M.%Y", "WDMYE"), 0u);
  EXPECT_EQ(FmtCheckOrder("%d.%m", "WDMYE"), 0u);
  // %D stands here twice, yet this is no FMTERR_ORDER_TWICE, because the second one lies behind
  // the point where the check stops.
  EXPECT_EQ(FmtCheckOrder("%D%%%D", "WDMYE"), 0u);  // "%%" ends the walk
  EXPECT_EQ(FmtCheckOrder("%", "WDMYE"), DWORD(FMTERR_ORDER_NO_SYMBOL));
  EXPECT_TRUE(FmtOrderHas("%H %N", 'N'));
  EXPECT_FALSE(FmtOrderHas("%%N", 'N'));
  // Unlike the check, this function goes on after %%: the m behind the pair is plain text and
  // stays small, while the later %y is changed.
  char order[] = "%d%%m%y";
  FmtUpperOrderLetters(order);
  EXPECT_STREQ(order, "%D%%m%Y");

  // Bare letters become symbols, a plain percent sign is doubled so that it is not read as one,
  // and a backslash keeps the next letter as text and is itself dropped. The capacity includes the
  // terminator: with 8, the result is cut after seven characters.
  struct Case {
    const char* text;
    int capacity;
    const char* result;
  } cases[] = {{"M/D/Y", 24, "%M/%D/%Y"},
               {"D.M.Y \\Day", 24, "%D.%M.%Y Day"},
               {"100% Y", 24, "100%% %Y"},
               {"W, M D, Y", 8, "%W, %M "}};
  for (const Case& c : cases) {
    char field[32];
    // The x filling makes the last check meaningful: every byte from the end of the result up to
    // the capacity must have been cleared.
    std::memset(field, 'x', sizeof field);
    std::strcpy(field, c.text);
    FmtOrderFromLetters(field, "WDMYE", c.capacity);
    EXPECT_STREQ(field, c.result) << c.text;
    for (int i = int(std::strlen(c.result)); i < c.capacity; ++i) EXPECT_EQ(field[i], 0) << c.text;
  }
}

// The look-up is a plain function without a context argument, so the format it returns has to be
// kept outside the test.
FormatDef storedLookupFormat;
// Answers 1 and copies the whole stored definition if the name matches in any case, and 0 without
// touching the output if it does not.
int LookUp(const char* name, FormatDef* out) {
  if (strcasecmp(name, "Geld") != 0) return 0;
  *out = storedLookupFormat;
  return 1;
}

TEST(FmtSpec, NamedFormatsAreLookedUpAndAmended) {
  // This must be compiled before LookUp is installed; otherwise N(Geld) would be answered from the
  // very definition that is still to be filled.
  storedLookupFormat = Compiled("N(Geld),W.2,E(EUR)");
  FmtSetNameLookup(LookUp);
  // The stored format is the starting point and EC is applied on top of it: the symbol EUR
  // survives, the thousand separator is new, and the name has the stored spelling, not the typed
  // one.
  FormatDef def = Compiled("N(geld),EC");
  EXPECT_STREQ(def.name, "Geld");
  EXPECT_STREQ(def.number.symbol, "EUR");
  EXPECT_EQ(def.number.thousandChar, ',');
  FormatDef out;
  // A name has to come before the other sections, since the format found would replace what they
  // had set.
  EXPECT_EQ(FmtCompile("D1,N(Geld)", FMT_KIND_NONE, &out, nullptr, kAll), DWORD(FMTERR_INVALID_FORMAT));
  // Without the look-up option the name is only recorded.
  def = Compiled("N(Geld),D1", FMT_KIND_NONE, FMT_OPT_ACCEPT_UNKNOWN_NAMES);
  EXPECT_EQ(FmtKindOf(def), FMT_KIND_DATE);
  // The hook outlives the test, so it is taken out again to keep later tests from finding Geld.
  FmtSetNameLookup(nullptr);
}

}  // namespace fmtdef_test
