// Text of the drawing layer: logical fonts, their metrics, face enumeration, text output,
// formatted text (DrawText) and tabbed text. Text is in the ANSI code page (1252).
#pragma once
#include "win32/gdi.h"

// Font record fields beyond those in gdi.h.
#define LF_FULLFACESIZE 64

#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT 200
#define FW_LIGHT 300
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD 800
#define FW_HEAVY 900
#define FW_BLACK 900

#define MAC_CHARSET 77
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238

#define OUT_CHARACTER_PRECIS 2
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define OUT_SCREEN_OUTLINE_PRECIS 9
#define OUT_PS_ONLY_PRECIS 10

#define CLIP_CHARACTER_PRECIS 1
#define CLIP_MASK 0x0F
#define CLIP_LH_ANGLES 0x10
#define CLIP_TT_ALWAYS 0x20
#define CLIP_DFA_DISABLE 0x40
#define CLIP_EMBEDDED 0x80

#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define CLEARTYPE_NATURAL_QUALITY 6

#define MONO_FONT 8

// tmPitchAndFamily bits. TMPF_FIXED_PITCH set means the font is NOT fixed pitch.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// Font types given to the enumeration callbacks.
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// ntmFlags.
#define NTM_ITALIC 0x00000001
#define NTM_BOLD 0x00000020
#define NTM_REGULAR 0x00000040

// Text alignment (SetTextAlign).
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)
#ifndef GDI_ERROR
#define GDI_ERROR 0xFFFFFFFF
#endif

// ExtTextOut options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_NUMERICSLOCAL 0x0400
#define ETO_NUMERICSLATIN 0x0800
#define ETO_IGNORELANGUAGE 0x1000
#define ETO_PDY 0x2000

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;
static_assert(sizeof(TEXTMETRICA) == 56 && offsetof(TEXTMETRICA, tmFirstChar) == 44 &&
                  offsetof(TEXTMETRICA, tmPitchAndFamily) == 51 && offsetof(TEXTMETRICA, tmCharSet) == 52,
              "TEXTMETRICA layout");

typedef struct tagNEWTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICA, *PNEWTEXTMETRICA, *LPNEWTEXTMETRICA;
static_assert(sizeof(NEWTEXTMETRICA) == 72 && offsetof(NEWTEXTMETRICA, ntmFlags) == 56, "NEWTEXTMETRICA layout");

typedef struct tagFONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
} FONTSIGNATURE, *PFONTSIGNATURE, *LPFONTSIGNATURE;

typedef struct tagNEWTEXTMETRICEXA {
  NEWTEXTMETRICA ntmTm;
  FONTSIGNATURE ntmFontSig;
} NEWTEXTMETRICEXA;
static_assert(sizeof(NEWTEXTMETRICEXA) == 96, "NEWTEXTMETRICEXA layout");

typedef struct tagENUMLOGFONTA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
} ENUMLOGFONTA, *LPENUMLOGFONTA;
static_assert(sizeof(ENUMLOGFONTA) == 156 && offsetof(ENUMLOGFONTA, elfStyle) == 124, "ENUMLOGFONTA layout");

typedef struct tagENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
} ENUMLOGFONTEXA, *LPENUMLOGFONTEXA;
static_assert(sizeof(ENUMLOGFONTEXA) == 188 && offsetof(ENUMLOGFONTEXA, elfScript) == 156, "ENUMLOGFONTEXA layout");

typedef struct _ABC {
  int abcA;
  UINT abcB;
  int abcC;
} ABC, *PABC, *LPABC;
static_assert(sizeof(ABC) == 12, "ABC layout");

typedef struct tagDRAWTEXTPARAMS {
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;
static_assert(sizeof(DRAWTEXTPARAMS) == 20 && offsetof(DRAWTEXTPARAMS, uiLengthDrawn) == 16, "DRAWTEXTPARAMS layout");

// The callback of the face enumerations: the record is an ENUMLOGFONTEXA (ENUMLOGFONTA for
// EnumFontFamiliesA/EnumFontsA) and the metrics a NEWTEXTMETRICEXA; a zero answer stops.
typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);
typedef FONTENUMPROCA FONTENUMPROC;

// Logical fonts.
WINBASEAPI HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                    DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
WINBASEAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
WINBASEAPI BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
WINBASEAPI int WINAPI GetTextFaceA(HDC dc, int count, LPSTR face);
WINBASEAPI UINT WINAPI GetTextCharset(HDC dc);

// Face enumeration.
WINBASEAPI int WINAPI EnumFontFamiliesExA(HDC dc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM data, DWORD flags);
WINBASEAPI int WINAPI EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);
WINBASEAPI int WINAPI EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA proc, LPARAM data);

// Measuring.
WINBASEAPI BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
WINBASEAPI BOOL WINAPI GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size);
WINBASEAPI BOOL WINAPI GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT extents,
                                             LPSIZE size);
WINBASEAPI BOOL WINAPI GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths);
WINBASEAPI BOOL WINAPI GetCharWidth32A(HDC dc, UINT first, UINT last, LPINT widths);
WINBASEAPI BOOL WINAPI GetCharABCWidthsA(HDC dc, UINT first, UINT last, LPABC widths);

// Glyph outlines: 16.16 fixed-point values, the matrix the outline is taken under, and the
// outline as polygons of line and spline records, in device units from the glyph's origin on
// the baseline, y up.
typedef struct _FIXED {
  WORD fract;
  short value;
} FIXED;
typedef struct _MAT2 {
  FIXED eM11, eM12, eM21, eM22;
} MAT2, *LPMAT2;
typedef struct tagPOINTFX {
  FIXED x, y;
} POINTFX, *LPPOINTFX;
typedef struct _GLYPHMETRICS {
  UINT gmBlackBoxX, gmBlackBoxY;
  POINT gmptGlyphOrigin;
  short gmCellIncX, gmCellIncY;
} GLYPHMETRICS, *LPGLYPHMETRICS;
typedef struct tagTTPOLYGONHEADER {
  DWORD cb;  // bytes of the polygon, header and curves
  DWORD dwType;
  POINTFX pfxStart;
} TTPOLYGONHEADER, *LPTTPOLYGONHEADER;
typedef struct tagTTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
} TTPOLYCURVE, *LPTTPOLYCURVE;
#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_BEZIER 3
#define GGO_GLYPH_INDEX 0x0080
#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2
#define TT_PRIM_CSPLINE 3
// The metrics (GGO_METRICS) or the outline (GGO_NATIVE; with no buffer, the bytes it takes)
// of a character of the selected font under `matrix`; GDI_ERROR when the font has no outline.
// Bitmaps and the Bézier form are not built.
WINBASEAPI DWORD WINAPI GetGlyphOutlineA(HDC dc, UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD size,
                                         LPVOID buffer, const MAT2* matrix);

// Kerning pairs of the selected font: the characters (bytes of the code page) and the
// amount the second moves towards the first, in logical units. With no buffer the answer is
// the number of pairs the font has; else the number copied, at most `count`.
typedef struct tagKERNINGPAIR {
  WORD wFirst;
  WORD wSecond;
  int iKernAmount;
} KERNINGPAIR, *LPKERNINGPAIR;
static_assert(sizeof(KERNINGPAIR) == 8, "KERNINGPAIR layout");
WINBASEAPI DWORD WINAPI GetKerningPairsA(HDC dc, DWORD count, LPKERNINGPAIR pairs);

// The outline metrics of the selected font: figures of the face's own tables at the font's
// size in logical units, the em square in font units, and the face's names as offsets from
// the record's start to texts that follow it in the buffer.
typedef struct tagPANOSE {
  BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform, bMidline,
      bXHeight;
} PANOSE, *LPPANOSE;
static_assert(sizeof(PANOSE) == 10, "PANOSE layout");
typedef struct _OUTLINETEXTMETRICA {
  UINT otmSize;
  TEXTMETRICA otmTextMetrics;
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  int otmsCharSlopeRise;
  int otmsCharSlopeRun;
  int otmItalicAngle;  // tenths of a degree, counter-clockwise from upright
  UINT otmEMSquare;
  int otmAscent;
  int otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  int otmMacAscent;
  int otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  int otmsStrikeoutPosition;
  int otmsUnderscoreSize;
  int otmsUnderscorePosition;
  PSTR otmpFamilyName;
  PSTR otmpFaceName;
  PSTR otmpStyleName;
  PSTR otmpFullName;
} OUTLINETEXTMETRICA, *LPOUTLINETEXTMETRICA;
static_assert(offsetof(OUTLINETEXTMETRICA, otmPanoseNumber) == 61 && offsetof(OUTLINETEXTMETRICA, otmEMSquare) == 92 &&
                  offsetof(OUTLINETEXTMETRICA, otmpFamilyName) == 200 && sizeof(OUTLINETEXTMETRICA) == 232,
              "OUTLINETEXTMETRICA layout");
// With no buffer the answer is the bytes the record and its names take. Else as much of it as
// `size` holds is copied and the bytes copied are the answer; a buffer too small for the
// names gets their offsets as 0. 0 on failure.
WINBASEAPI UINT WINAPI GetOutlineTextMetricsA(HDC dc, UINT size, LPOUTLINETEXTMETRICA metrics);

// Context text state.
WINBASEAPI UINT WINAPI SetTextAlign(HDC dc, UINT align);
WINBASEAPI UINT WINAPI GetTextAlign(HDC dc);
WINBASEAPI int WINAPI SetTextCharacterExtra(HDC dc, int extra);
WINBASEAPI int WINAPI GetTextCharacterExtra(HDC dc);
WINBASEAPI BOOL WINAPI SetTextJustification(HDC dc, int extra, int breaks);

// Output.
WINBASEAPI BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
WINBASEAPI BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                                   const INT* dx);
WINBASEAPI LONG WINAPI TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops,
                                      int tabOrigin);
WINBASEAPI DWORD WINAPI GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabStops);

// Formatted text: the answer is the height of the text drawn (0 on failure). With
// DT_MODIFYSTRING and an ellipsis the caller's buffer (at least count + 4 bytes) receives
// the shortened text.
WINBASEAPI int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
WINBASEAPI int WINAPI DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params);

#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define GetTextMetrics GetTextMetricsA
#define GetTextFace GetTextFaceA
#define EnumFontFamiliesEx EnumFontFamiliesExA
#define EnumFontFamilies EnumFontFamiliesA
#define EnumFonts EnumFontsA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPointA
#define GetTextExtentExPoint GetTextExtentExPointA
#define GetCharWidth GetCharWidthA
#define GetCharWidth32 GetCharWidth32A
#define GetCharABCWidths GetCharABCWidthsA
#define GetKerningPairs GetKerningPairsA
#define GetOutlineTextMetrics GetOutlineTextMetricsA
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA
#define TabbedTextOut TabbedTextOutA
#define GetTabbedTextExtent GetTabbedTextExtentA
#define DrawText DrawTextA
#define DrawTextEx DrawTextExA
