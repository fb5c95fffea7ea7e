// The font services: catalog ids and face substitution, default fonts from the settings,
// fonts in documents, measuring and line breaking, merge records, device and standard fonts.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fonts.h"
#include "fonint.h"
#include "win32/testhooks.h"

namespace fonts_test {

const char kProperties[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Properties";

void SetProperty(const char* name, const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, kProperties, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  if (value)
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1));
  else
    RegDeleteValueA(key, name);
  RegCloseKey(key);
}

FontRec Record(const char* face, int points, BYTE attributes = FONATTR_REGULAR, SHORT weight = 400) {
  FontRec r{};
  r.size = SHORT(points * 20);
  r.weight = weight;
  r.attributes = attributes;
  r.pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  r.fontType = TRUETYPE_FONTTYPE;
  lstrcpynA(r.faceName, face, sizeof(r.faceName));
  return r;
}

FontId Put(const char* face, int points, BYTE attributes = FONATTR_REGULAR, SHORT weight = 400) {
  FontRec r = Record(face, points, attributes, weight);
  return fonPutCatFont(nullptr, &r);
}

int CatalogCount() {
  int n = 0;
  WORD position = 0;
  void* data = nullptr;
  Catalog* cat = &coresvc::fon::S().catalog;
  for (catEnum(cat, &position, &data); data; catEnum(cat, &position, &data)) ++n;
  return n;
}

class Fonts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, fonInitFonts(nullptr)); }
  void TearDown() override {
    fonDeinitFonts(nullptr);
    vrplat::RemoveTestFaces();
  }
};

TEST_F(Fonts, CatalogSharesEqualRecordsAndKeepsTheRequestedFace) {
  FontRec first = Record("Arial", 12, FONATTR_REGULAR, 400);
  first.escapement = 0;
  FontRec second = first;
  second.weight = 700;
  second.escapement = 900;
  second.orientation = 900;
  second.pitchAndFamily = FIXED_PITCH;
  FontId a = fonPutCatFont(nullptr, &first);
  ASSERT_NE(0, a);
  EXPECT_EQ(a, fonPutCatFont(nullptr, &second));  // only weight, angles and pitch differ
  FontRec stored{};
  ASSERT_EQ(0, fonGetCatFont(nullptr, a, &stored));
  EXPECT_EQ(400, stored.weight);  // the first request's values stay
  EXPECT_EQ(0, stored.escapement);

  // A face the screen lacks keeps its name as requested but draws with a face it has.
  int before = fonSetDesignContext(nullptr, FON_QUERY_CONTEXT);
  FontRec missing = Record("Vr Nonesuch Face", 12);
  FontId m = fonPutCatFont(nullptr, &missing);
  EXPECT_EQ(before, fonSetDesignContext(nullptr, FON_QUERY_CONTEXT));
  EXPECT_STREQ("Vr Nonesuch Face", fonGetFullFaceName(m));
  ASSERT_NE(nullptr, fonGetFaceName(m));
  EXPECT_STRNE("Vr Nonesuch Face", fonGetFaceName(m));
  FontFaceList faces{};
  ASSERT_EQ(0, fonGetFaces(m, FON_SCREEN, &faces));
  EXPECT_EQ(0, faces.index);  // the stored face is not listed
  bool listed = false;
  for (int i = 0; i < faces.count; ++i) listed = listed || std::strcmp(faces.faces[i].name, fonGetFaceName(m)) == 0;
  EXPECT_TRUE(listed);
}

TEST_F(Fonts, DeriveOperationsAndAccessors) {
  FontId base = Put("Arial", 10);
  ASSERT_NE(0, base);
  FontId big = fonPutSize(base, 100);
  FontRec r{};
  ASSERT_EQ(0, fonGetCatFont(nullptr, big, &r));
  EXPECT_EQ(1440, r.size);  // clamped to 72 points
  EXPECT_EQ(72, fonGetPointSize(big));
  EXPECT_EQ(base, fonPutSize(base, 10));

  FontId underline = fonPutAttributes(base, FONATTR_UNDERLINE);
  EXPECT_EQ(FONATTR_UNDERLINE, fonGetAttributes(underline) & 0xFF);  // regular cleared
  EXPECT_EQ(0xFF00u, fonGetAttributes(underline) & 0xFF00);
  FontId plain = fonPutAttributes(underline, 0);
  EXPECT_EQ(FONATTR_REGULAR, fonGetAttributes(plain) & 0xFF);
  FontId bold = fonPutAttributes(base, FONATTR_ADD | FONATTR_BOLD);
  ASSERT_EQ(0, fonGetCatFont(nullptr, bold, &r));
  EXPECT_EQ(700, r.weight);
  EXPECT_EQ(FONATTR_BOLD, r.attributes);

  EXPECT_EQ(base, fonPutFaceName(fonPutFaceName(base, "Courier New"), "Arial"));
  EXPECT_EQ(fonGetDefaultFont(FON_SCREEN), fonPutFaceName(base, "Vr Not A Listed Face"));
  EXPECT_EQ(0, fonPutSize(31000, 12));  // neither 0, a merge id nor a catalog id

  // A merge id is not a catalog font: the record is left untouched.
  FontRec untouched = Record("Sentinel", 1);
  EXPECT_EQ(FONERR_BAD_HANDLE, fonGetCatFont(nullptr, 0x8001, &untouched));
  EXPECT_STREQ("Sentinel", untouched.faceName);
  EXPECT_EQ(255u, fonGetValidAttributes());
  EXPECT_STREQ("swiss", fonGetFamilyName(base, 1));
  EXPECT_STREQ("sans serif", fonGetFamilyName(base, 0));

  char names[4][32] = {};
  FontNameList list{0, names};
  ASSERT_EQ(0, fonGetAttributeList(base, &list));
  ASSERT_EQ(4, list.count);  // a catalog font defines every attribute
  EXPECT_STREQ("Regular", names[0]);
  EXPECT_STREQ("Bold Italic", names[3]);
}

TEST_F(Fonts, FontsAtAZoomAndOnThePrinterSide) {
  FontId id = Put("Arial", 13);
  HFONT plain = fonOpenFont(id, FON_SCREEN, 1024);
  HFONT twice = fonOpenFont(id, FON_SCREEN, 2048);
  ASSERT_TRUE(plain && twice);
  LOGFONTA a{}, b{};
  GetObjectA(plain, sizeof(a), &a);
  GetObjectA(twice, sizeof(b), &b);
  EXPECT_EQ(-(13 * 20 * 96 / 1440), a.lfHeight);  // the exact 13-point height, not a listed 12
  EXPECT_EQ(2 * a.lfHeight, b.lfHeight);
  const TEXTMETRICA* zoomed = fonGetTextMetrics(id, FON_SCREEN);
  EXPECT_EQ(&coresvc::fon::Entry(id)->zoomedMetrics, zoomed);
  DeleteObject(twice);
  HFONT again = fonOpenFont(id, FON_SCREEN, 1024);
  EXPECT_EQ(&coresvc::fon::Entry(id)->screenMetrics, fonGetTextMetrics(id, FON_SCREEN));
  EXPECT_NE(plain, again);  // every request makes a font of its own
  DeleteObject(plain);
  EXPECT_EQ(OBJ_FONT, GetObjectType(again));
  DeleteObject(again);
  // Without a printer the printer side is the screen font at 100 %, whatever the zoom.
  HFONT printer = fonOpenFont(id, FON_PRINTER, 4096);
  GetObjectA(printer, sizeof(b), &b);
  EXPECT_EQ(a.lfHeight, b.lfHeight);
  DeleteObject(printer);
  EXPECT_EQ(fonGetIC(FON_SCREEN), fonGetIC(FON_PRINTER));
  EXPECT_EQ(nullptr, fonOpenFont(31000, FON_SCREEN, 1024));
  EXPECT_EQ(nullptr, fonGetTextMetrics(0x8001, FON_SCREEN));
}

TEST(FontDefaults, SystemFontSettingChoosesTheDefaultFace) {
  struct Case {
    std::vector<int> sizes;
    int listed;  // the size the default font is made at
  } cases[] = {{{8, 10, 12}, 10}, {{12, 14}, 12}};
  for (const Case& c : cases) {
    vrplat::AddTestFace("Vr Raster Sys", RASTER_FONTTYPE, c.sizes.data(), int(c.sizes.size()), nullptr, 0);
    SetProperty("SystemFont", "Vr Raster Sys");
    ASSERT_EQ(0, fonInitFonts(GetDesktopWindow()));
    FontId def = fonGetDefaultFont(FON_SCREEN);
    EXPECT_STREQ("Vr Raster Sys", fonGetFullFaceName(def));
    EXPECT_EQ(10, fonGetPointSize(def));  // the record still says 10 points
    FontSizeList sizes{};
    ASSERT_EQ(0, fonGetSizes(def, FON_SCREEN, &sizes));
    ASSERT_EQ(int(c.sizes.size()), sizes.count);
    EXPECT_EQ(c.listed, sizes.sizes[sizes.index]);
    EXPECT_EQ(8, fonGetPointSize(fonGetDefaultSmallFont(FON_SCREEN)));
    fonDeinitFonts(nullptr);
    vrplat::RemoveTestFaces();
  }
  SetProperty("SystemFont", nullptr);
  // Without the setting the first preferred face the screen has is taken.
  ASSERT_EQ(0, fonInitFonts(GetDesktopWindow()));
  EXPECT_STREQ("Arial", fonGetFullFaceName(fonGetDefaultFont(FON_SCREEN)));
  fonDeinitFonts(nullptr);
}

TEST_F(Fonts, ScriptsOfAFace) {
  const BYTE sets[] = {ANSI_CHARSET, GREEK_CHARSET, RUSSIAN_CHARSET};
  fonDeinitFonts(nullptr);
  vrplat::AddTestFace("Vr Scripted", TRUETYPE_FONTTYPE, nullptr, 0, sets, 3);
  ASSERT_EQ(0, fonInitFonts(nullptr));
  FontRec r = Record("Vr Scripted", 10);
  r.charSet = GREEK_CHARSET;
  FontId id = fonPutCatFont(nullptr, &r);
  FontScriptList scripts{};
  ASSERT_EQ(0, fonGetScripts(id, FON_SCREEN, &scripts));
  ASSERT_EQ(3, scripts.count);
  EXPECT_EQ(GREEK_CHARSET, scripts.scripts[1]);
  EXPECT_EQ(1, coresvc::fon::Entry(id)->scriptIndex);
  EXPECT_EQ(GREEK_CHARSET, fonGetCharSet(id));
  char name[LF_FACESIZE] = {};
  fonGetScriptName("Vr Scripted", RUSSIAN_CHARSET, name);
  EXPECT_STREQ("Cyrillic", name);
  fonGetScriptName("Vr Scripted", HEBREW_CHARSET, name);
  EXPECT_STREQ("", name);
}

// ---- documents ---------------------------------------------------------------------------

struct Stream {
  std::vector<BYTE> bytes;
  size_t at = 0;
};
int WriteStream(void* user, const void* p, DWORD n) {
  auto* s = static_cast<Stream*>(user);
  s->bytes.insert(s->bytes.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
  return 0;
}
int ReadStream(void* user, void* p, DWORD n) {
  auto* s = static_cast<Stream*>(user);
  if (s->at + n > s->bytes.size()) return 33042;
  std::memcpy(p, s->bytes.data() + s->at, n);
  s->at += n;
  return 0;
}

TEST_F(Fonts, DocumentSectionsSaveAndLoad) {
  FontId a = Put("Arial", 10);
  FontId b = Put("Arial", 14);
  FontId c = Put("Courier New", 9);
  ASSERT_EQ(0, fonPreSave());
  // One font in five objects: one record, and every object stores 0x8001.
  for (int i = 0; i < 5; ++i) {
    FontId id = b;
    ASSERT_EQ(0, fonGetSaveID(&id));
    EXPECT_EQ(0x8001, id);
  }
  Stream one;
  ASSERT_EQ(0, fonSave(WriteStream, &one));
  EXPECT_EQ(2u + 54u, one.bytes.size());
  EXPECT_EQ(1, one.bytes[0]);
  EXPECT_EQ(14 * 20, one.bytes[2] | one.bytes[3] << 8);
  EXPECT_STREQ("Arial", reinterpret_cast<const char*>(&one.bytes[2 + 22]));
  FontId ids[] = {a, c};
  for (FontId& id : ids) ASSERT_EQ(0, fonGetSaveID(&id));
  EXPECT_EQ(0x8002, ids[0]);
  EXPECT_EQ(0x8003, ids[1]);
  EXPECT_EQ(162u, fonQuerySize());
  FontId unknown = 30000;
  EXPECT_EQ(CATERR_BADID, fonGetSaveID(&unknown));
  Stream section;
  ASSERT_EQ(0, fonSave(WriteStream, &section));
  fonSaveDone();

  // Loading maps back to the same ids and adds nothing to the catalog.
  int count = CatalogCount();
  ASSERT_EQ(0, fonLoad(ReadStream, &section, 2));
  FontId back[] = {0x8001, 0x8002, 0x8003, 7};
  for (FontId& id : back) fonGetLoadID(&id);
  EXPECT_EQ(b, back[0]);
  EXPECT_EQ(a, back[1]);
  EXPECT_EQ(c, back[2]);
  EXPECT_EQ(7, back[3]);
  FontId beyond = 0x8009;
  EXPECT_EQ(CATERR_BADID, fonGetLoadID(&beyond));  // not mapped: the first font, and says so
  EXPECT_EQ(1, beyond);
  fonLoadDone();
  EXPECT_EQ(count, CatalogCount());
  FontId after = 0x8001;
  EXPECT_EQ(CATERR_BADID, fonGetLoadID(&after));
  EXPECT_EQ(1, after);

  // A section of format version 1 maps every record to the default font.
  Stream old;
  old.bytes = {2, 0};
  old.bytes.resize(2 + 2 * 60, 0x41);
  ASSERT_EQ(0, fonLoad(ReadStream, &old, 1));
  FontId first = 0x8001, second = 0x8002;
  EXPECT_EQ(CAT_LOADID_MAPPED, fonGetLoadID(&first));
  fonGetLoadID(&second);
  EXPECT_EQ(fonGetDefaultFont(FON_SCREEN), first);
  EXPECT_EQ(fonGetDefaultFont(FON_SCREEN), second);
  fonLoadDone();
  // A section cut short reports the reader's error.
  Stream cut;
  cut.bytes = {3, 0};
  cut.bytes.insert(cut.bytes.end(), section.bytes.begin() + 2, section.bytes.begin() + 2 + 54);
  EXPECT_EQ(33042, fonLoad(ReadStream, &cut, 2));
}

// ---- measuring ---------------------------------------------------------------------------

int PixelWidth(FontId id, const char* text) {
  HFONT font = fonOpenFont(id, FON_SCREEN, 1024);
  HDC ic = fonGetIC(FON_SCREEN);
  HGDIOBJ old = SelectObject(ic, font);
  int total = 0;
  for (const char* p = text; *p; ++p) {
    INT w = 0;
    GetCharWidthA(ic, BYTE(*p), BYTE(*p), &w);
    total += w;
  }
  SelectObject(ic, old);
  DeleteObject(font);
  return total;
}

TEST_F(Fonts, LineBreaksAndWidthCache) {
  FontId id = Put("Arial", 10);
  FontBreak b{};
  LONG four = PixelWidth(id, "ab c") * 15;  // 15 twips a pixel at 96 dpi
  fonFindBreak(id, FON_SCREEN, "ab cd", 5, four, 1, &b);
  EXPECT_EQ(4, b.fitCount);
  EXPECT_EQ(2, b.wordEndCount);
  EXPECT_EQ(3, b.breakCount);
  EXPECT_EQ(four, b.fitWidth);
  EXPECT_EQ(PixelWidth(id, "ab") * 15, b.wordEndWidth);
  EXPECT_EQ(PixelWidth(id, "ab ") * 15, b.breakWidth);
  fonFindBreak(id, FON_SCREEN, "    ", 4, 15, 1, &b);
  EXPECT_EQ(4, b.breakCount);  // spaces only: all of them are skipped
  fonFindBreak(id, FON_SCREEN, "abcdefgh", 8, four, 1, &b);
  EXPECT_EQ(0, b.breakCount);  // one word longer than the line
  EXPECT_GT(b.fitCount, 0);

  FontHeight h{};
  LONG line = fonGetHeight(id, FON_SCREEN, &h);
  EXPECT_GT(line, 0);
  EXPECT_EQ(line, h.ascent + h.descent + coresvc::fon::Entry(id)->screenMetrics.tmExternalLeading * 15);
  FontExtent e{};
  ASSERT_EQ(0, fonGetTextExtent(id, FON_SCREEN, "ab cd", 5, &e));
  EXPECT_EQ(PixelWidth(id, "ab cd") * 15, e.width);

  EXPECT_EQ(150, fonRoundDownx(FON_SCREEN, 150));  // already whole pixels
  EXPECT_EQ(150, fonRoundDownx(FON_SCREEN, 160));
  EXPECT_EQ(0, fonDeviceTop(id, FON_SCREEN, FON_SCREEN, 1024));

  // 30 entries; then the replacement runs 0, 29, 28, ...
  std::vector<FontId> ids;
  for (int points = 1; points <= 32; ++points) ids.push_back(fonPutSize(id, WORD(points + 20)));
  coresvc::fon::ResetWidths();
  for (int i = 0; i < 30; ++i) fonGetHeight(ids[i], FON_SCREEN, &h);
  EXPECT_EQ(29, coresvc::fon::WidthCacheSlot(ids[29], FON_SCREEN));
  fonGetHeight(ids[30], FON_SCREEN, &h);
  EXPECT_EQ(0, coresvc::fon::WidthCacheSlot(ids[30], FON_SCREEN));
  EXPECT_EQ(-1, coresvc::fon::WidthCacheSlot(ids[0], FON_SCREEN));
  fonGetHeight(ids[31], FON_SCREEN, &h);
  EXPECT_EQ(29, coresvc::fon::WidthCacheSlot(ids[31], FON_SCREEN));
}

TEST(FontSizes, SizeTexts) {
  struct Case {
    const char* text;
    int answer;
    DWORD value;
  } cases[] = {{"12", 0, 12},     {" 12", 31, 99},     {"-12", 0, 12}, {"\t7", 0, 7},
               {"70000", 32, 99}, {"65535", 0, 65535}, {"1x", 31, 99}, {"", 0, 99}};
  for (const Case& c : cases) {
    DWORD v = 99;
    EXPECT_EQ(c.answer, fonString2Size(&v, c.text)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
  EXPECT_EQ(33, fonString2Size(nullptr, "1"));
  char text[16];
  EXPECT_EQ(33, fonSize2String(nullptr, 1));
  fonSize2String(text, 4000000000u);
  EXPECT_STREQ("4000000000", text);
  LONG twips = 0;
  fonTwips2Points(text, 250, 0);
  EXPECT_STREQ("12.50", text);
  ASSERT_EQ(0, fonPoints2Twips(&twips, text, 0));
  EXPECT_EQ(250, twips);
  EXPECT_EQ(32, fonPoints2Twips(&twips, "-3", 0));
  EXPECT_EQ(0, fonPoints2Twips(&twips, "-3", 1));
  EXPECT_EQ(-60, twips);
}

// ---- merging -----------------------------------------------------------------------------

TEST_F(Fonts, MergeRecordsDescribeWhatASelectionShares) {
  FontId ten = Put("Arial", 10, FONATTR_BOLD, 700);
  FontId twelve = Put("Arial", 12, FONATTR_BOLD, 700);
  FontId plain = Put("Arial", 12, FONATTR_REGULAR);
  FontId s = 0;
  ASSERT_EQ(0, fonMerge(&s, ten));
  EXPECT_EQ(ten, s);
  ASSERT_EQ(0, fonMerge(&s, twelve));
  ASSERT_TRUE(s & 0x8000);
  EXPECT_EQ(0, fonGetPointSize(s));
  EXPECT_STREQ("Arial", fonGetFaceName(s));
  DWORD word = fonGetAttributes(s);
  EXPECT_EQ(FONATTR_BOLD, word & 0xFF & FONATTR_BOLD);
  EXPECT_EQ(FONATTR_BOLD << 8, word & (FONATTR_BOLD << 8));
  ASSERT_EQ(0, fonMerge(&s, plain));
  word = fonGetAttributes(s);
  EXPECT_EQ(0u, word & ((FONATTR_BOLD | FONATTR_REGULAR) << 8));  // bold and regular now mixed
  EXPECT_EQ(11, fonMerge(&ten, s));
  EXPECT_EQ(FONERR_BAD_HANDLE, fonGetCatFont(nullptr, s, nullptr));

  // Applying a record with no size and no face changes attributes and character set only.
  FontId italic = fonPutAttributes(s, FONATTR_ITALIC);
  EXPECT_EQ(s, italic);
  FontId f = twelve;
  ASSERT_EQ(0, fonApply(&f, s));
  FontRec r{};
  ASSERT_EQ(0, fonGetCatFont(nullptr, f, &r));
  EXPECT_EQ(240, r.size);
  EXPECT_STREQ("Arial", r.faceName);
  EXPECT_TRUE(r.attributes & FONATTR_ITALIC);
  // fonPutSize on a merge record changes the record; applying it resizes the font.
  fonPutSize(s, 20);
  f = twelve;
  ASSERT_EQ(0, fonApply(&f, s));
  EXPECT_EQ(20, fonGetPointSize(f));
  fonDestroyMerge(s);
  EXPECT_EQ(0, fonGetAttributes(s));

  // 255 records at most.
  std::vector<FontId> merges;
  for (int i = 0; i < 255; ++i) {
    FontId m = ten;
    ASSERT_EQ(0, fonMerge(&m, twelve)) << i;
    merges.push_back(m);
  }
  FontId full = ten;
  EXPECT_EQ(12, fonMerge(&full, twelve));
  for (FontId m : merges) fonDestroyMerge(m);
  fonPrinterChange(nullptr);
  EXPECT_EQ(0, fonGetAttributes(merges[0]));  // a printer change empties the table

  FontId rtf = 0;
  ASSERT_EQ(0, fonPutRTFFont(nullptr, "Arial", 240, FONATTR_BOLD, VARIABLE_PITCH | FF_SWISS, 0, &rtf));
  ASSERT_EQ(0, fonGetCatFont(nullptr, rtf, &r));
  EXPECT_EQ(700, r.weight);
}

TEST(StandardFonts, FontsOfTheSystemWindows) {
  LOGFONTA log{};
  HFONT message = GetSystemMessageFont(&log, TRUE);
  ASSERT_NE(nullptr, message);
  LOGFONTA made{};
  GetObjectA(message, sizeof(made), &made);
  EXPECT_EQ(700, made.lfWeight);
  EXPECT_EQ(13, made.lfHeight);
  DeleteObject(message);
  EXPECT_TRUE(GetSystemNonClientLogFont(&log, 1));
  EXPECT_EQ(PROOF_QUALITY, log.lfQuality);
  HFONT q = QueryFonts("Arial", -12, 3);
  GetObjectA(q, sizeof(made), &made);
  EXPECT_EQ(700, made.lfWeight);
  EXPECT_EQ(1, made.lfItalic);
  DeleteObject(q);
  HFONT smallest = GetFont(&log, FALSE);
  ASSERT_NE(nullptr, smallest);
  EXPECT_STREQ("MS Sans Serif", log.lfFaceName);
  DeleteObject(smallest);
}

}  // namespace fonts_test
