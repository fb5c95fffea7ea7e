// Number formats made ready for many values: the plans' own layout against the general one, and
// the formats' generation that tells a kept plan when to be made again.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "coresvc/fmttyped.h"
#include "fmtdlg.h"
#include "fmtfixture.h"
#include "uidriver/uidriver.h"

namespace ui = vrplat::uidriver;

namespace fmtplan_test {

const DWORD kAll = FMT_OPT_ACCEPT_UNKNOWN_NAMES | FMT_OPT_LOOKUP_NAMES | FMT_OPT_DISPLAY;

// Formats of every sign style, spacing, currency, lead and decimal count the plans lay out
// themselves, and some they leave to the general layout.
const char* const kSpecs[] = {
    "W.0",          "W.2",           "W.2,EC,S-0",     "W.2,EL1",       "W.2,EL3",          "W.0,EL4",
    "W.1,EC",       "W.3,EC",        "W.5",            "W.7,EL1",       "W.15,EL1",         "W.2,E(DM)",
    "W.2,E(DM),SD", "W.2,E(DM)P+,S+", "W.2,E(DM)PB,S-7", "W.2,E(DM)PB,S-6", "W.2,E(kr),S+4",  "W.2,EN.D,",
    "W.1,E(%)PB+2L1,S+4-5", "W.W,EDWNWLWPW,S", "W.$,EDWNWLWPW$W,S+W-W", "W.0,EC,S-0", "W.4,ES", "W.2,ET",
    "W.2,E-3",      "W.3,ET",        "W.12,EC",        "W.0,EL0",       "W.6,S-2",          "W.2,E(CHF)PB,S-3",
};

// Values at the edges: halves of the last decimal, negative zero, values that round to zero or to
// the next power of ten, the limits of the fixed layout, very large and very small values, NaN and
// the infinities.
std::vector<double> EdgeValues() {
  std::vector<double> v = {0.0,      -0.0,      0.5,      -0.5,     0.125,     2.675,     1.005,     0.045,
                           1.5,      2.5,       -2.5,     0.004,    0.005,     -0.004,    -0.0004,   0.0049999,
                           9.995,    99.995,    999.9996, 0.99999,  -0.99999,  1.0,       -1.0,      7.0,
                           32767.0,  32768.0,   -32767.0, -32768.0, 40000.0,   1e14,      1e14 - 1,  99999999999999.5,
                           1e15,     1e15 - 1,  1e15 + 1, 1e16,     1e20,      -1e20,     1e-5,      1e-300,
                           -1e-300,  4.9e-324,  1.7e308,  -1.7e308, 0.1,       0.2,       0.3,       0.1 + 0.2,
                           1234.5,   -1234.5,   1234567.891, 123456789012.345, 0.000123, 12345.678, 3.14159265358979,
                           std::nextafter(0.125, 1.0), std::nextafter(0.125, 0.0), std::nextafter(2.5, 3.0),
                           std::nextafter(2.5, 2.0), std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // Every value of two decimals and its halves around a few magnitudes.
  for (int i = -120; i <= 120; ++i) {
    v.push_back(i / 100.0);
    v.push_back(i / 100.0 + 0.005);
    v.push_back(i / 1000.0 + 0.0005);
    v.push_back(i * 1000.0 + 0.5);
  }
  return v;
}

std::vector<double> RandomValues() {
  std::mt19937_64 random(20261230);
  std::vector<double> v;
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> power(-12, 16);
  std::uniform_int_distribution<long long> cents(-100000000, 100000000);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 500; ++i) {
    v.push_back(unit(random) * std::pow(10.0, power(random)));
    v.push_back(double(cents(random)) / 100.0);  // money as a report holds it
    v.push_back(double(cents(random)) / 1000.0 + 0.0005);
    double any = 0;
    const std::uint64_t b = bits(random);
    std::memcpy(&any, &b, sizeof any);  // any double at all
    v.push_back(any);
  }
  return v;
}

struct Compiled {
  FormatDef def{};
  explicit Compiled(const char* spec) {
    DWORD display = 0;  // the plans lay out without one
    EXPECT_EQ(FmtCompile(spec, FMT_KIND_NONE, &def, &display, kAll), 0u) << spec;
  }
};

// The text, answer and flag of one value both ways; the flag asked for or not.
void ExpectSame(const FormatDef& def, const void* value, int type, const char* spec, const std::string& shown) {
  for (int asked = 0; asked < 2; ++asked) {
    char general[256], planned[256];
    std::memset(general, 0x55, sizeof general);
    std::memset(planned, 0x55, sizeof planned);
    DWORD generalFlag = 1, plannedFlag = 1;
    const DWORD a = FmtFormatNumberLaidOut(general, asked ? &generalFlag : nullptr, 0, value, &def, type);
    const DWORD b = FmtFormatNumber(planned, asked ? &plannedFlag : nullptr, 0, value, &def, type);
    ASSERT_EQ(a, b) << spec << " " << shown << " type " << type;
    ASSERT_STREQ(general, planned) << spec << " " << shown << " type " << type;
    ASSERT_EQ(generalFlag, plannedFlag) << spec << " " << shown << " type " << type << " " << general;
  }
}

class FmtPlan : public FmtCatalogTest {};

TEST_F(FmtPlan, ThePlansOwnLayoutGivesTheGeneralLayoutsText) {
  std::vector<double> values = EdgeValues();
  const std::vector<double> random = RandomValues();
  values.insert(values.end(), random.begin(), random.end());
  for (const char* spec : kSpecs) {
    Compiled f(spec);
    for (double v : values) {
      char shown[40];
      std::snprintf(shown, sizeof shown, "%.17g", v);
      ExpectSame(f.def, &v, FMT_VALUE_DOUBLE, spec, shown);
      ExpectSame(f.def, &v, FMT_VALUE_LONGDOUBLE, spec, shown);
      ExpectSame(f.def, &v, FMT_VALUE_DOUBLE10, spec, shown);
      const float single = float(v);
      ExpectSame(f.def, &single, FMT_VALUE_FLOAT, spec, shown);
      if (HasFatalFailure()) return;
    }
    // Integers of both widths, and the split of FormatLongInt between its two paths.
    std::mt19937 random32(7);
    std::vector<int32_t> whole = {0, 1, -1, 9, 10, 99, 100, 999, 1000, 32767, -32767, 32768, -32768, 99999,
                                  100000, 999999999, 2147483647, -2147483647 - 1};
    for (int i = 0; i < 120; ++i) whole.push_back(int32_t(random32()) >> (i % 31));
    for (int32_t v : whole) {
      const std::string shown = std::to_string(v);
      ExpectSame(f.def, &v, FMT_VALUE_LONG, spec, shown);
      const int16_t narrow = int16_t(v);
      ExpectSame(f.def, &narrow, FMT_VALUE_SHORT, spec, std::to_string(narrow));
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(FmtPlan, APlanFormatsAsTheHandlesFormatDoes) {
  const WORD money = Store("W.2,E(DM)PB,S-7", "Money");
  const WORD handles[] = {0, Slot(FMT_SLOT_NUMBER), Slot(FMT_SLOT_INTEGER), Slot(FMT_SLOT_CURRENCY), Slot(2), money};
  const int slots[] = {FMT_SLOT_INTEGER, FMT_SLOT_NUMBER};
  const LONG longs[] = {0, 5, -5, 32767, 32768, -40000, 1234567, 2147483647, -2147483647 - 1};
  const double doubles[] = {0.0, -0.0, 2.675, -1234.5, 0.125, 1e20, 1e-20, std::nan("")};
  for (WORD handle : handles)
    for (int slot : slots) {
      FmtNumberPlan plan;
      FmtPlanNumber(&plan, handle, slot);
      EXPECT_TRUE(FmtPlanCurrent(&plan, handle, slot));
      const WORD resolved = handle ? handle : Slot(slot);
      for (LONG v : longs) {
        char byHandle[256], byPlan[256];
        DWORD f1 = 1, f2 = 1;
        EXPECT_EQ(FormatLongInt(byHandle, &f1, v, resolved), FmtPlanLongInt(byPlan, &f2, &plan, v));
        EXPECT_STREQ(byHandle, byPlan) << handle << " " << v;
        EXPECT_EQ(f1, f2);
      }
      for (double v : doubles) {
        char byHandle[256], byPlan[256];
        EXPECT_EQ(FormatDouble(byHandle, nullptr, v, resolved), FmtPlanFormat(byPlan, nullptr, &plan, &v, FMT_VALUE_DOUBLE));
        EXPECT_STREQ(byHandle, byPlan) << handle << " " << v;
      }
    }
  // A handle without a format, or of another kind, answers as the handle's formatting does.
  for (WORD handle : {WORD(999), Slot(FMT_SLOT_DATE)}) {
    FmtNumberPlan plan;
    FmtPlanNumber(&plan, handle, FMT_SLOT_NUMBER);
    char byHandle[256], byPlan[256];
    const double v = 1.5;
    EXPECT_EQ(FormatDouble(byHandle, nullptr, v, handle), DWORD(FMTERR_INVALID_FORMAT));
    EXPECT_EQ(FmtPlanFormat(byPlan, nullptr, &plan, &v, FMT_VALUE_DOUBLE), DWORD(FMTERR_INVALID_FORMAT));
    EXPECT_STREQ(byHandle, byPlan);
    EXPECT_EQ(FmtPlanLongInt(byPlan, nullptr, &plan, 3), DWORD(FMTERR_INVALID_FORMAT));
    EXPECT_STREQ(byHandle, byPlan);
  }
}

// A plan kept by its caller as a report keeps it: made again when it is no longer current.
struct Kept {
  FmtNumberPlan plan{};
  std::string text(WORD handle, double value) {
    if (!FmtPlanCurrent(&plan, handle, FMT_SLOT_NUMBER)) FmtPlanNumber(&plan, handle, FMT_SLOT_NUMBER);
    char out[256];
    FmtPlanFormat(out, nullptr, &plan, &value, FMT_VALUE_DOUBLE);
    return out;
  }
};

TEST_F(FmtPlan, EveryChangeOfTheFormatsOrTheSettingsMovesTheGeneration) {
  Kept kept;
  const WORD number = Slot(FMT_SLOT_NUMBER), currency = Slot(FMT_SLOT_CURRENCY);
  EXPECT_EQ(kept.text(number, 1234.5), "1,234.50");
  DWORD was = FmtGeneration();
  const auto moved = [&](const char* what) {
    const DWORD now = FmtGeneration();
    EXPECT_NE(now, was) << what;
    EXPECT_NE(now, 0u) << what;
    was = now;
  };

  // The settings' separators, decimals and currency, seen after the settings are read again.
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  vrplat::SetLocaleValue(LOCALE_STHOUSAND, ".");
  GetSystemFormats();
  moved("separators");
  EXPECT_EQ(kept.text(number, 1234.5), "1.234,50");
  vrplat::SetLocaleValue(LOCALE_IDIGITS, "3");
  GetSystemFormats();
  moved("decimals of the settings");
  EXPECT_EQ(kept.text(number, 1234.5), "1.234,500");
  EXPECT_EQ(kept.text(currency, 1234.5), "$1.234,50");
  vrplat::SetLocaleValue(LOCALE_SCURRENCY, "kr");
  vrplat::SetLocaleValue(LOCALE_ICURRENCY, "3");
  GetSystemFormats();
  moved("currency");
  EXPECT_EQ(kept.text(currency, 1234.5), "1.234,50 kr");
  vrplat::ResetLocaleValues();
  GetSystemFormats();
  moved("settings back");

  // A format added by a script (named) and by a specification string (hidden), deleted.
  const WORD rate = Store("W.4", "Rate");
  moved("added");
  EXPECT_EQ(kept.text(rate, 2.0), "2.0000");
  Store("W.7,ES");
  moved("added hidden");
  ASSERT_EQ(FmtDelFormat(desk->window(), "Rate"), 0u);
  moved("deleted");

  // The formats dialog changes a format in place: its decimals and its name.
  const WORD mine = Store("W.3", "Mine");
  moved("added for the dialog");
  EXPECT_EQ(kept.text(mine, 2.0), "2.000");
  WORD handle = mine;
  ui::AddDialogRule({"", IDD_FMT_NUMBER},
                    {ui::PressButton(IDC_FMT_CHANGE), ui::TypeInto(IDC_FMT_NAME, "Renamed"),
                     ui::TypeInto(IDC_FMT_DECIMALS, "1"), ui::PressButton(IDC_FMT_ACCEPT), ui::PressButton(IDOK)},
                    true);
  ASSERT_EQ(FmtAddFormat(desk->window(), FMT_KIND_NUMBER, &handle), 0u);
  ui::ClearDialogRules();
  ASSERT_EQ(handle, mine);
  ASSERT_EQ(Name(mine), "Renamed");
  moved("changed in the dialog");
  EXPECT_EQ(kept.text(mine, 2.0), "2.0");

  // A document's formats loaded; the catalogue ended and made again (its handles given anew).
  ASSERT_EQ(FmtPreSave(), 0u);
  BIOMEMSOURCE target{nullptr};
  BIOSTRUCT* out = nullptr;
  ASSERT_EQ(bioOpen(7, &target, &out, BIO_WRITE | BIO_SRC_MEMORY), 0);
  WORD id = mine;
  ASSERT_EQ(FmtGetSaveID(&id), 0u);
  ASSERT_EQ(FmtSave(out), 0u);
  FmtSaveDone();
  const LONG size = bioGetPosition(out);
  HGLOBAL memory = nullptr;
  ASSERT_EQ(bioClose(out, &memory), 0);
  BIOMEMSOURCE source{memory};
  BIOSTRUCT* in = nullptr;
  ASSERT_EQ(bioOpen(0, &source, &in, BIO_READ | BIO_SRC_MEMORY), 0);
  in->version = 3;
  in->sourceSize = size;
  EXPECT_EQ(FmtLoad(in, 3), 0u);
  FmtLoadDone();
  bioClose(in, nullptr);
  GlobalFree(memory);
  moved("loaded");
  FmtExit();
  moved("ended");
  ASSERT_EQ(FmtInit(desk->window()), 0u);
  moved("made again");
  // Looking up and formatting change nothing.
  char text[256];
  FormatDouble(text, nullptr, 1.0, number);
  FmtNumberPlan plan;
  FmtPlanNumber(&plan, number, FMT_SLOT_NUMBER);
  EXPECT_EQ(FmtGeneration(), was);
}

}  // namespace fmtplan_test
