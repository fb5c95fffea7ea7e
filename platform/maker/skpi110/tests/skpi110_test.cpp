// The printing and font library: a document's device, fonts realised for it and what they
// answer, the Type 1 services of a machine without the font manager, and ANSI text to NW codes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>

#include "maker/skpi110.h"
#include "win32/gdi.h"

namespace skpi110_test {

// Exercises the library through a memory context bound in place of a printer, so no real device is
// needed. Request builds cleared font requests, which matters because the document recognises a
// repeated request by comparing its bytes. The first test follows one document from an unbound
// state through font realisation, measurement and release to its deletion; the others cover the
// screen variant of a font, the fixed Type 1 answers and the text conversions. Expected widths and
// ratios are taken from the contexts at run time, so they do not depend on a particular screen.
LOGFONTA Request(const char* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
  return lf;
}

TEST(Document, BindsItsDeviceAndRealisesFontsForIt) {
  CSKTDocument* doc = sktNewDocument(nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(sktdocGetDeviceDC(doc, 2), nullptr) << "no printer bound yet";
  EXPECT_FALSE(sktdocAssociateDevice(doc, "", nullptr));
  HDC screen = GetDC(nullptr);
  // The document is handed this context and does not own it, so the test deletes it itself, after
  // the document is gone.
  HDC memory = CreateCompatibleDC(screen);
  ASSERT_TRUE(sktdocAssociateDevice(doc, "Memory", memory));
  EXPECT_EQ(sktdocGetDeviceDC(doc, 2), memory);
  EXPECT_EQ(sktdocGetDeviceDC(doc, 1), nullptr) << "only the printer's context is asked for";

  LOGFONTA lf = Request("Arial", -40, FW_BOLD);
  CActualFont* font = doc->GetActualFont(&lf, FALSE);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(doc->GetActualFont(&lf, FALSE), font) << "the same request, the same font";
  HFONT handle = sktdocGetFontHandle(doc, font);
  ASSERT_NE(handle, nullptr);
  LOGFONTA back{};
  TEXTMETRICA tm{};
  char face[LF_FACESIZE] = {};
  ASSERT_TRUE(doc->GetWindowsFontMetrics(font, &back, &tm, face));
  // The request comes back as it was asked, while the metrics tell what was realised.
  EXPECT_EQ(back.lfHeight, -40);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 40) << "a scalable face at the height asked for";
  EXPECT_GE(tm.tmWeight, FW_BOLD);
  EXPECT_STRNE(face, "");
  EXPECT_NE(doc->GetActualFont(&lf, TRUE), nullptr) << "exact: the height is the one asked for";

  // Widths by position: set 0 by ANSI code, set 12 behind it, nothing past 511.
  int widths[kSktWidthsLong];
  EXPECT_FALSE(doc->GetFontWidths(font, widths, 100)) << "512 or 835 entries";
  ASSERT_TRUE(doc->GetFontWidths(font, widths, kSktWidthsLong));
  // The expected widths are measured on the same context and with the same handle the document
  // uses; any other context could round them differently.
  HGDIOBJ old = SelectObject(memory, handle);
  INT w = 0, iw = 0;
  GetCharWidth32A(memory, 'W', 'W', &w);
  GetCharWidth32A(memory, 'i', 'i', &iw);
  SelectObject(memory, old);
  EXPECT_EQ(widths['W'], w);
  EXPECT_EQ(widths['i'], iw);
  EXPECT_GT(widths['W'], widths['i']);
  EXPECT_EQ(widths[256 + 'W'], w);
  EXPECT_EQ(widths[600], 0);
  uint8_t map[kSktMapBytes];
  ASSERT_TRUE(doc->GetFontMap(font, map));
  EXPECT_EQ(map[2 * 'A'], 'A');
  EXPECT_EQ(map[2 * 10], 0) << "no glyph below 32 in set 0";
  // Each map entry is two bytes, low byte first, so the index is doubled: position 261 starts at
  // byte 522 and holds code 5.
  EXPECT_EQ(map[2 * (256 + 5)], 5);
  ABC abc[2];
  ASSERT_TRUE(doc->GetFontABCWidths(font, 'A', 'B', abc));
  EXPECT_GT(int(abc[0].abcB), 0);
  EXPECT_FALSE(doc->GetFontABCWidths(font, 'B', 'A', abc));

  SKTFontMetrics m;
  SKTConvert prepare(&m);
  ASSERT_TRUE(doc->GetFontMetrics(font, &m));
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(m.nw.ascent, tm.tmAscent);
  EXPECT_GT(m.nw.defaultWidth, 0);
  // Clearing alone leaves the size at 0, which does not match the record, so the call must refuse
  // it.
  SKTFontMetrics unprepared{};
  EXPECT_FALSE(doc->GetFontMetrics(font, &unprepared)) << "a record SKTConvert has not made ready";
  SKTFontDescriptor d;
  ASSERT_TRUE(doc->GetFontDescriptor(font, &d));
  // The descriptor carries the full cell height as a positive number, where the first request had
  // -40. The two requests differ, so this is a second font, and releasing it further down leaves
  // the first one valid.
  CActualFont* again = doc->GetActualFont(&d, FALSE);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->Face().c_str(), font->Face().c_str()) << "a descriptor asks for the face it names";

  char name[32], style[16];
  CActualFont* fallback = doc->GetDefaultFont(name, style);
  ASSERT_NE(fallback, nullptr);
  EXPECT_STREQ(name, fallback->Face().c_str());
  EXPECT_STREQ(style, "Regular");
  EXPECT_TRUE(doc->SetNWCtoNormal(font));
  EXPECT_TRUE(font->NWCNormal());
  EXPECT_TRUE(doc->SetOrientation(eOrientationLandscape));
  EXPECT_FALSE(doc->SetOrientation(eOrientation(7)));
  EXPECT_TRUE(doc->SetPrintQuality(ePrintQualityMedium, 300, 300));
  EXPECT_FALSE(doc->SetPrintQuality(ePrintQuality(1), 300, 300));
  // A released font goes; asked for again it is made again.
  ASSERT_TRUE(doc->ReleaseFont(again));
  // The pointer is stale by now; the call may only look it up in the list and must not read
  // through it.
  EXPECT_FALSE(doc->ReleaseFont(again));
  EXPECT_NE(doc->GetActualFont(&d, FALSE), nullptr);
  // A font of another document is not this one's.
  CSKTDocument* other = sktNewDocument(nullptr);
  // The font is still alive here, so the refusal comes from ownership alone.
  EXPECT_EQ(sktdocGetFontHandle(other, font), nullptr);
  EXPECT_FALSE(other->GetFontWidths(font, widths, kSktWidthsShort));
  sktDeleteDocument(other);
  sktDeleteDocument(doc);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST(Document, DisplayVariantKeepsThePointSize) {
  CSKTDocument* doc = sktNewDocument(nullptr);
  ASSERT_NE(doc, nullptr);
  HDC screen = GetDC(nullptr);
  HDC printer = CreateCompatibleDC(screen);
  ASSERT_TRUE(sktdocAssociateDevice(doc, "Memory", printer));
  LOGFONTA lf = Request("Times New Roman", -50);
  CActualFont* font = doc->GetActualFont(&lf, FALSE);
  ASSERT_NE(font, nullptr);
  CActualFont* shown = doc->GetDisplayFont(font);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->Display());
  // The ratio is read from both contexts, so the check holds whether or not their resolutions
  // differ.
  int ratioTo = GetDeviceCaps(screen, LOGPIXELSY), ratioFrom = GetDeviceCaps(printer, LOGPIXELSY);
  EXPECT_EQ(shown->Request().lfHeight, std::lround(-50.0 * ratioTo / ratioFrom));
  EXPECT_EQ(doc->GetDisplayFont(shown), shown);
  sktDeleteDocument(doc);
  DeleteDC(printer);
  ReleaseDC(nullptr, screen);
}

TEST(TypeOneServices, AnswerAsWithoutTheFontManager) {
  EXPECT_FALSE(sktATMProperlyLoaded());
  EXPECT_FALSE(sktATMFontSelected(nullptr));
  // Preset to TRUE, as the buffers below are preset to "x", so that the checks prove the calls
  // overwrite what was there.
  BOOL available = TRUE;
  EXPECT_NE(sktATMFontAvailable("Helvetica", FW_NORMAL, FALSE, 0, 0, &available) == 1 && available, true);
  EXPECT_FALSE(available);
  char name[64] = "x", paths[1024] = "x";
  char face[32] = "Helvetica";
  EXPECT_NE(sktATMGetPostScriptName(face, 0, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_NE(sktATMGetFontPaths(face, 2, paths), 0);
  EXPECT_STREQ(paths, "");
}

TEST(Conversions, AnsiTextAndNWCodes) {
  WORD codes[8] = {};
  // A count of -1 takes the length from the text's zero: three characters, the zero not counted.
  ASSERT_EQ(UtlAnsiToNW(codes, -1, "Az\xE9"), 3);
  EXPECT_EQ(codes[0], 'A');
  EXPECT_EQ(codes[2], 0xE9) << "set 0 holds the ANSI code as its index";
  // In place: the codes over the text's own bytes.
  union {
    char text[16];
    WORD codes[8];
  } shared{};
  std::strcpy(shared.text, "abcd");
  ASSERT_EQ(UtlAnsiToNW(shared.codes, 4, shared.text), 4);
  EXPECT_EQ(shared.codes[0], 'a');
  EXPECT_EQ(shared.codes[3], 'd');
  // 0x0C41 is index 0x41 of set 12. Its low byte alone would read as 'A', so the '?' expected
  // below shows that the set is looked at.
  const WORD mixed[] = {'H', 'i', 0x0C41, 0xE9, 0};
  char text[8];
  EXPECT_EQ(UtlNWToAnsi(text, sizeof text, mixed), 4);
  EXPECT_STREQ(text, "Hi?\xE9") << "a code of another set has no ANSI character";
  char small[3];
  EXPECT_EQ(UtlNWToAnsi(small, sizeof small, mixed), 2) << "cut to the room with its zero";
  EXPECT_STREQ(small, "Hi");
  EXPECT_EQ(UtlNWToAnsi(nullptr, 4, mixed), 0);
}

}  // namespace skpi110_test
