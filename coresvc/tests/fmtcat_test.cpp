// The format catalogue: built-in and default formats, handles and names, unique names, the
// desktop settings, the formats section of documents and the error texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "catalog.h"
#include "coresvc/fastmem.h"
#include "coresvc/fmttyped.h"
#include "fmtfixture.h"
#include "zqe/zqe.h"
#include "vrplat/lebytes.h"

namespace fmtcat_test {

using Bytes = std::vector<BYTE>;

class FmtCatalog : public FmtCatalogTest {};

TEST_F(FmtCatalog, BuiltInFormatsFillTheDefaultSlots) {
  const char* names[FMT_SLOT_COUNT] = {
      "Windows $",   "Windows #",  "Fixed",         "Scientific",     "General",        "Comma",
      "Percent",     "Integer",    "Windows Short", "Windows Long",   "mm/dd/yy",       "Windows Time",
      "hh:mm:ss am", "True/False", "Male/Female",   "Win. Timestamp", "h:m:s am m/d/y", "DBNumeric",
      "DBDate",      "DBTime",     "DBTimestamp",   "ISO Date"};
  for (int slot = 0; slot < FMT_SLOT_COUNT; ++slot) EXPECT_EQ(Name(Slot(slot)), names[slot]) << slot;
  WORD none = 7;
  FmtGetDefFormat(22, &none);
  EXPECT_EQ(none, 0);
  // The 23rd built-in has no slot but is still built in.
  WORD yesNo = 0;
  EXPECT_NE(FmtGetFormatOfName("yes/no", FMT_KIND_LOGICAL, &yesNo), 0u);
  EXPECT_EQ(FmtLastBuiltIn(), yesNo);
  EXPECT_EQ(FmtDelFormat(desk->window(), "Fixed"), DWORD(FMTERR_DELETE_DEFAULT));
  EXPECT_EQ(FmtDelFormat(desk->window(), "Yes/No"), DWORD(FMTERR_DELETE_DEFAULT));
  EXPECT_EQ(FmtDelFormat(desk->window(), "NoSuchFormat"), DWORD(FMTERR_INVALID_FORMAT));

  // Handle 0 formats with the default of the value's kind.
  char text[256];
  EXPECT_EQ(FormatDouble(text, nullptr, 1234.5, 0), 0u);
  EXPECT_STREQ(text, "1,234.50");
  EXPECT_EQ(FormatDouble(text, nullptr, 1234.5, Slot(1)), 0u);
  EXPECT_STREQ(text, "1,234.50");
  EXPECT_EQ(FormatDate(text, nullptr, Day(2024, 12, 31), Slot(21)), 0u);
  EXPECT_STREQ(text, "2024.12.31");
  EXPECT_EQ(FormatDouble(text, nullptr, 1.0, 999), DWORD(FMTERR_INVALID_FORMAT));
  EXPECT_EQ(text[0], '*');
}

TEST_F(FmtCatalog, UnnamedStringsShareOneHiddenFormat) {
  WORD first = Store("W.5,ES");
  WORD second = Store("W.5,ES");
  EXPECT_EQ(first, second);
  EXPECT_GT(first, FmtLastBuiltIn());
  // Hidden: never enumerated, never found by name, but working through its handle.
  LONG position = 0;
  char name[16];
  int seen = 0;
  for (FmtEnumFormat(&position, FMT_KIND_NUMBER, name); position; FmtEnumFormat(&position, FMT_KIND_NUMBER, name)) {
    EXPECT_NE(WORD(position), first);
    ++seen;
  }
  EXPECT_EQ(seen, 9);  // the number built-ins
  EXPECT_EQ(FmtGetFormatOfName(Name(first).c_str(), 0, nullptr), 0u);
  EXPECT_EQ(Spec(first), "W.5,ES");
  // An unnamed string equal to a built-in gives the built-in.
  EXPECT_EQ(Store("W.2"), Slot(2));
  EXPECT_EQ(FmtStr2Hdl(nullptr, "Q(", nullptr, &first, FALSE), DWORD(FMTERR_INVALID_FORMAT));
}

TEST_F(FmtCatalog, NamedFormatsGetUniqueNames) {
  // A different format under a taken name gets a counter.
  WORD fixed1 = Store("N(Fixed),W.3");
  EXPECT_EQ(Name(fixed1), "Fixed1");
  EXPECT_NE(fixed1, Slot(2));
  WORD found = 0;
  EXPECT_EQ(FmtGetFormatOfName("FIXED1", FMT_KIND_NUMBER, &found), fixed1);
  // The same format under its name is found again.
  EXPECT_EQ(Store("N(Fixed1),W.3"), fixed1);
  EXPECT_EQ(Store("W.3", "Fixed"), fixed1);

  struct Case {
    const char* taken;
    const char* result;
  } cases[] = {
      {"Fmt9", "Fmt10"},
      {"Total", "Total1"},
      {"Rate19", "Rate20"},
      {"99", "100"},
      {"abcdefghijkl99", "abcdefghijk100"},
      {"abcdefghijklmn", "abcdefghijklm1"},
  };
  for (const Case& c : cases) {
    Store("W.1", c.taken);
    EXPECT_EQ(Name(Store("W.4,ES", c.taken)), c.result) << c.taken;
  }
  // No name is left for fourteen nines: an error, not a handle.
  Store("W.1", "99999999999999");
  WORD handle = 77;
  EXPECT_EQ(FmtStr2Hdl(nullptr, "W.4,ET", "99999999999999", &handle, FALSE), DWORD(FMTERR_INVALID_FORMAT));
  EXPECT_EQ(handle, 77);
  // An empty name becomes the text for new formats, made unique.
  EXPECT_EQ(Name(Store("W.4,EC", "")), "Fmt");
  EXPECT_EQ(Name(Store("W.6,EC", "")), "Fmt1");
}

TEST_F(FmtCatalog, PermanentFormatsLiveInTheDesktopSettings) {
  WORD money = Store("W.3,E(kr)", "Kronor", TRUE);
  EXPECT_EQ(desk->setting("Formats", "Kronor"), Spec(money));
  // A settings key counts as taken for a new name after the first try.
  desk->setSetting("Formats", "Rate1", "W.2");
  Store("W.1", "Rate");
  EXPECT_EQ(Name(Store("W.0,EC", "Rate")), "Rate2");
  // Deleting hides the format and removes its key; the handle keeps working.
  EXPECT_EQ(FmtDelFormat(desk->window(), "kronor"), 0u);
  EXPECT_FALSE(desk->hasSetting("Formats", "Kronor"));
  EXPECT_EQ(FmtGetFormatOfName("Kronor", 0, nullptr), 0u);
  EXPECT_EQ(Spec(money), "W.3,E(kr)");
  // The name is free again.
  EXPECT_EQ(Name(Store("W.1,E(kr)", "Kronor")), "Kronor");
}

TEST_F(FmtCatalog, UserFormatsLoadFromTheSettings) {
  desk->setSetting("Formats", "Fixed", "W.3");
  desk->setSetting("Formats", "Money", "W.2,E(DM)");
  ASSERT_EQ(FmtLoadDefaults(desk->window()), 0u);
  WORD fixed1 = 0, money = 0;
  EXPECT_NE(FmtGetFormatOfName("Fixed1", 0, &fixed1), 0u);
  EXPECT_EQ(Spec(fixed1), "W.3");
  EXPECT_NE(FmtGetFormatOfName("Money", 0, &money), 0u);
  EXPECT_FALSE(desk->hasSetting("Formats", "Fixed"));
  EXPECT_EQ(desk->setting("Formats", "Fixed1"), "W.3");
  EXPECT_EQ(Spec(Slot(2)), "W.2");
  // A value that does not compile ends the walk with the code; what came before stays.
  desk->setSetting("Formats", "Broken", "W.2,Q");
  EXPECT_EQ(FmtLoadDefaults(desk->window()), DWORD(FMTERR_INVALID_FORMAT));
  EXPECT_NE(FmtGetFormatOfName("Money", 0, nullptr), 0u);
}

TEST_F(FmtCatalog, FieldTypesHaveDefaultFormats) {
  struct Case {
    int type, subType, slot, kind;
  } cases[] = {
      {2, 0, FMT_SLOT_DATE, FMT_KIND_DATE},        {4, 0, FMT_SLOT_LOGICAL, FMT_KIND_LOGICAL},
      {5, 0, FMT_SLOT_INTEGER, FMT_KIND_NUMBER},   {13, 0, FMT_SLOT_INTEGER, FMT_KIND_NUMBER},
      {7, 21, FMT_SLOT_CURRENCY, FMT_KIND_NUMBER}, {8, 21, FMT_SLOT_CURRENCY, FMT_KIND_NUMBER},
      {7, 0, FMT_SLOT_NUMBER, FMT_KIND_NUMBER},    {14, 0, FMT_SLOT_NUMBER, FMT_KIND_NUMBER},
      {10, 0, FMT_SLOT_TIME, FMT_KIND_TIME},       {11, 0, FMT_SLOT_TIMESTAMP, FMT_KIND_TIMESTAMP},
  };
  for (const Case& c : cases) {
    WORD handle = 0;
    EXPECT_EQ(FmtGetVdlDef(c.type, c.subType, &handle), 0u) << c.type;
    EXPECT_EQ(handle, Slot(c.slot)) << c.type;
    EXPECT_EQ(FmtGetVdlType(c.type), c.kind) << c.type;
    EXPECT_EQ(FmtFormatMatch(c.type, handle), 1) << c.type;
  }
  WORD handle = 5;
  EXPECT_EQ(FmtGetVdlDef(1, 0, &handle), DWORD(SRVERR_INTERNAL_ERROR));
  EXPECT_EQ(FmtGetVdlType(1), 6);
  EXPECT_EQ(FmtFormatMatch(2, Slot(FMT_SLOT_NUMBER)), 0);
  EXPECT_EQ(FmtFormatMatch(2, 0), 0);
  EXPECT_EQ(FmtFormatMatch(1, Slot(FMT_SLOT_DATE)), 0);
}

// ---- Documents -----------------------------------------------------------------------

HGLOBAL BlockOf(const Bytes& bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  return memory;
}

Bytes SaveSection(const std::vector<WORD>& handles, std::vector<WORD>* ids) {
  BIOMEMSOURCE src{nullptr};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(7, &src, &s, BIO_WRITE | BIO_SRC_MEMORY));
  EXPECT_EQ(FmtPreSave(), 0u);
  for (WORD h : handles) {
    WORD id = h;
    EXPECT_EQ(FmtGetSaveID(&id), 0u);
    ids->push_back(id);
  }
  EXPECT_EQ(FmtSave(s), 0u);
  FmtSaveDone();
  LONG size = bioGetPosition(s);
  HGLOBAL memory = nullptr;
  EXPECT_EQ(0, bioClose(s, &memory));
  Bytes out(static_cast<size_t>(size));
  if (size) std::memcpy(out.data(), GlobalLock(memory), size_t(size));
  GlobalUnlock(memory);
  GlobalFree(memory);
  return out;
}

// Loads a section body and maps the disk ids; answers FmtLoad's result.
DWORD LoadSection(const Bytes& bytes, int version, std::vector<WORD>& ids) {
  HGLOBAL memory = BlockOf(bytes);
  BIOMEMSOURCE src{memory};
  BIOSTRUCT* s = nullptr;
  EXPECT_EQ(0, bioOpen(0, &src, &s, BIO_READ | BIO_SRC_MEMORY));
  s->version = 3;
  s->sourceSize = LONG(bytes.size());
  DWORD rc = FmtLoad(s, version);
  for (WORD& id : ids) EXPECT_EQ(FmtGetLoadID(&id), 0u);
  FmtLoadDone();
  bioClose(s, nullptr);
  GlobalFree(memory);
  return rc;
}

using vrplat::le::Append16;

void PutRecord(Bytes& b, const std::string& spec) {
  Append16(b, int(spec.size()));
  b.insert(b.end(), spec.begin(), spec.end());
}

TEST_F(FmtCatalog, DocumentsSaveEachFormatOnce) {
  WORD user = Store("W.3,E(kr)", "Kronor");
  std::vector<WORD> ids;
  Bytes body = SaveSection({user, user, 0, Slot(2), user}, &ids);
  EXPECT_EQ(ids, (std::vector<WORD>{0x8001, 0x8001, 0, 0x8002, 0x8001}));
  Bytes expected;
  Append16(expected, 2);
  PutRecord(expected, "N(Kronor),W.3,E(kr)");
  PutRecord(expected, "N(Fixed),W.2");
  EXPECT_EQ(body, expected);
  // A handle that names no format can't be saved.
  EXPECT_EQ(FmtPreSave(), 0u);
  WORD bad = 999;
  EXPECT_EQ(FmtGetSaveID(&bad), DWORD(CATERR_BADID));
  FmtSaveDone();

  // Loaded back, equal formats map onto the formats that exist.
  std::vector<WORD> loaded = {0x8001, 0x8002, 0, 0x0005};
  EXPECT_EQ(LoadSection(body, 3, loaded), 0u);
  EXPECT_EQ(loaded, (std::vector<WORD>{user, Slot(2), 0, 0}));
  // Without a load, disk ids map to nothing.
  WORD stale = 0x8001;
  EXPECT_EQ(FmtGetLoadID(&stale), 0u);
  EXPECT_EQ(stale, 0);
}

TEST_F(FmtCatalog, VersionThreeRecordsLoad) {
  Bytes body;
  Append16(body, 4);
  PutRecord(body, "N(Kronor),W.3,E(kr)");  // new: appended
  PutRecord(body, "N(Fixed),W.4");         // a clash with the built-in: renamed
  PutRecord(body, "N(Bad),Q((");           // does not compile: Windows #
  std::string longSpec = "N(Long),W.2,E(" + std::string(200, 'x') + ")";
  PutRecord(body, longSpec);  // longer than the kept 149 bytes
  body.push_back(0xEE);       // what follows the section is not read
  std::vector<WORD> ids = {0x8001, 0x8002, 0x8003, 0x8004};
  EXPECT_EQ(LoadSection(body, 3, ids), 0u);
  EXPECT_EQ(Name(ids[0]), "Kronor");
  EXPECT_EQ(Spec(ids[0]), "W.3,E(kr)");
  EXPECT_EQ(Name(ids[1]), "Fixed1");
  EXPECT_EQ(ids[2], Slot(FMT_SLOT_NUMBER));
  EXPECT_EQ(ids[3], Slot(FMT_SLOT_NUMBER));  // cut at 149 bytes, the rest no longer compiles

  // A truncated section fails and keeps what was loaded before.
  Bytes cut;
  Append16(cut, 2);
  PutRecord(cut, "N(Early),W.1,ET");
  Append16(cut, 40);
  cut.push_back('W');
  std::vector<WORD> none;
  EXPECT_NE(LoadSection(cut, 3, none), 0u);
  EXPECT_NE(FmtGetFormatOfName("Early", 0, nullptr), 0u);
}

TEST_F(FmtCatalog, OlderVersionsLoad) {
  // Version 1: a code in the low four bits of the first word picks a default slot.
  Bytes v1;
  Append16(v1, 4);
  for (int code : {0, 9, 0x36, 13}) {
    Bytes record(50, 0);
    record[0] = BYTE(code);
    v1.insert(v1.end(), record.begin(), record.end());
  }
  std::vector<WORD> ids = {0x8001, 0x8002, 0x8003, 0x8004};
  EXPECT_EQ(LoadSection(v1, 1, ids), 0u);
  EXPECT_EQ(ids, (std::vector<WORD>{Slot(8), Slot(2), Slot(0), Slot(9)}));

  // Version 2: 80-byte records, number fields packed into two words, old date orders.
  Bytes v2;
  Append16(v2, 2);
  Bytes number(80, 0);
  std::memcpy(number.data(), "Old", 3);
  number[15] = FMT_KIND_NUMBER;
  WORD w0 = WORD(3 | 7 << 4 | 2 << 8 | 1 << 11 | 1 << 12);
  WORD w1 = WORD(2 | 2 << 2 | 3 << 4 | 2 << 8 | 2 << 10 | 2 << 12);
  number[16] = BYTE(w0), number[17] = BYTE(w0 >> 8), number[18] = BYTE(w1), number[19] = BYTE(w1 >> 8);
  number[20] = ',', number[21] = '.', number[22] = 0;
  std::memcpy(&number[23], "kr", 2);
  v2.insert(v2.end(), number.begin(), number.end());
  Bytes date(80, 0);
  std::memcpy(date.data(), "OldDate", 7);
  date[15] = FMT_KIND_DATE;
  WORD flags =
      WORD(3 << FMT_DATE_MONTH_SHIFT | 3 << FMT_DATE_DAY_SHIFT | 4 << FMT_DATE_YEAR_SHIFT | 2 << FMT_DATE_SOURCE_SHIFT);
  date[16] = BYTE(flags), date[17] = BYTE(flags >> 8);
  std::memcpy(&date[52], "D\\.M\\.Y", 7);
  v2.insert(v2.end(), date.begin(), date.end());
  ids = {0x8001, 0x8002};
  EXPECT_EQ(LoadSection(v2, 2, ids), 0u);
  char text[256];
  EXPECT_EQ(FormatDouble(text, nullptr, 1234.5, ids[0]), 0u);
  EXPECT_STREQ(text, "+kr1,234.500");
  EXPECT_EQ(FormatDate(text, nullptr, Day(2024, 7, 4), ids[1]), 0u);
  EXPECT_STREQ(text, "04.07.2024");
}

TEST_F(FmtCatalog, EngineConfiguredFormats) {
  // The engine's formats are read when the catalogue starts: start it again over a session
  // with its own settings.
  FmtExit();
  ASSERT_EQ(ZQE_OK, ZqeInit(nullptr));
  ZqeDateFormat date{};
  ZqeGetDateFormat(&date);
  ZqeDateFormat own = date;
  std::memcpy(own.separator, "-", 2);
  own.order = 2;
  own.fourDigitYear = 1;
  own.monthLeadingZero = own.dayLeadingZero = 1;
  ASSERT_EQ(ZQE_OK, ZqeSetDateFormat(&own));
  ZqeTimeFormat time{};
  ZqeGetTimeFormat(&time);
  ZqeTimeFormat ownTime = time;
  ownTime.separator = '.';
  ownTime.twelveHour = 0;
  ownTime.seconds = 0;
  ASSERT_EQ(ZQE_OK, ZqeSetTimeFormat(&ownTime));
  ASSERT_EQ(FmtInit(desk->window()), 0u);
  char text[256];
  EXPECT_EQ(FormatDate(text, nullptr, Day(2024, 12, 31), Slot(18)), 0u);
  EXPECT_STREQ(text, "2024-12-31");
  LONG t = 0;
  ZqeTimeEncode(14, 5, 0, &t);
  EXPECT_EQ(FormatTime(text, nullptr, t, Slot(19)), 0u);
  EXPECT_STREQ(text, "14.05");
  double stamp = 0;
  ZqeTimeStampEncode(Day(2024, 12, 31), t, &stamp);
  EXPECT_EQ(FormatTimeStamp(text, nullptr, stamp, Slot(20)), 0u);
  EXPECT_STREQ(text, "2024-12-31 14.05");
  ZqeSetDateFormat(&date);
  ZqeSetTimeFormat(&time);
  ZqeExit();
}

TEST_F(FmtCatalog, ErrorTexts) {
  struct Case {
    DWORD code;
    const char* text;
  } cases[] = {
      {33537, "Invalid format."},
      {33549, "Format is display only. Need day or month."},
      {33553, "Bad Day Specification"},
      {33552, "Bad Month Specification"},
      {33584, "Month Specification missing."},
      {33616, "Incomplete Month Specification."},
      {33589, "Date Separator  missing."},
      {33630, "Incomplete AM-PM Specification."},
      {33571, "Bad Time Separator "},
      {33637, "Invalid decimal point."},
      {33647, "Cannot delete default format."},
      {33550, "Bad Date Specification"},
  };
  for (const Case& c : cases) {
    char* text = FmtGetErrorMessage(c.code);
    ASSERT_NE(text, nullptr) << c.code;
    EXPECT_STREQ(text, c.text) << c.code;
    fastfree(text);
  }
  for (DWORD code : {33536u, 33648u, 33025u, 33573u}) EXPECT_EQ(FmtGetErrorMessage(code), nullptr) << code;

  // The error stack turns the codes into the same texts.
  char* text = ErrorToString(app, 33553);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Bad Day Specification");
  fastfree(text);
  text = ErrorToString(app, 33647);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Cannot delete default format.");
  fastfree(text);
}

TEST_F(FmtCatalog, NumberSeparatorsFollowTheWindowsSettings) {
  char point = 0, thousand = 0;
  EXPECT_EQ(GetNumberSeparators(0, &point, &thousand), 0u);
  EXPECT_EQ(point, '.');
  EXPECT_EQ(thousand, ',');
  vrplat::SetLocaleValue(LOCALE_SDECIMAL, ",");
  vrplat::SetLocaleValue(LOCALE_STHOUSAND, ".");
  EXPECT_EQ(GetNumberSeparators(Slot(1), &point, &thousand), 0u);
  EXPECT_EQ(point, '.');  // read again only after GetSystemFormats
  GetSystemFormats();
  EXPECT_EQ(GetNumberSeparators(Slot(1), &point, &thousand), 0u);
  EXPECT_EQ(point, ',');
  EXPECT_EQ(thousand, '.');
  // Own separators stay; other kinds have none.
  EXPECT_EQ(GetNumberSeparators(Store("W.2,EN.D,"), &point, &thousand), 0u);
  EXPECT_EQ(point, ',');
  EXPECT_EQ(thousand, '.');
  EXPECT_EQ(GetNumberSeparators(Slot(FMT_SLOT_DATE), &point, &thousand), DWORD(FMTERR_INVALID_FORMAT));
}

}  // namespace fmtcat_test
