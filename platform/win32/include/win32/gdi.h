// The drawing layer of the Windows substitute: the table of drawing objects (bitmaps,
// brushes, pens, fonts, regions, palettes and device contexts), stock objects, device
// capabilities of the headless display and of printers, bitmaps and DIBs, raster
// operations, lines and shapes, regions and clipping, mapping modes, saved context states,
// palettes, printed pages, and the three-dimensional edges and frames of controls.
#pragma once
#include "win32/types.h"

// Refused: the object is still selected into a device context.
#ifndef ERROR_BUSY
#define ERROR_BUSY 170
#endif

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// Stock objects (GetStockObject).
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Device capabilities (GetDeviceCaps).
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119

#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_GDI20_STATE 0x0020
#define RC_SAVEBITMAP 0x0040
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define RC_OP_DX_OUTPUT 0x4000
#define RC_DEVBITS 0x8000

// CLIPCAPS
#define CP_NONE 0
#define CP_RECTANGLE 1
#define CP_REGION 2

// CURVECAPS, LINECAPS and POLYGONALCAPS: what the drawing code draws itself.
#define CC_CIRCLES 0x0001
#define CC_PIE 0x0002
#define CC_CHORD 0x0004
#define CC_ELLIPSES 0x0008
#define CC_WIDE 0x0010
#define CC_STYLED 0x0020
#define CC_WIDESTYLED 0x0040
#define CC_INTERIORS 0x0080
#define CC_ROUNDRECT 0x0100
#define LC_POLYLINE 0x0002
#define LC_MARKER 0x0004
#define LC_POLYMARKER 0x0008
#define LC_WIDE 0x0010
#define LC_STYLED 0x0020
#define LC_WIDESTYLED 0x0040
#define LC_INTERIORS 0x0080
#define PC_POLYGON 0x0001
#define PC_RECTANGLE 0x0002
#define PC_WINDPOLYGON 0x0004
#define PC_SCANLINE 0x0008
#define PC_WIDE 0x0010
#define PC_STYLED 0x0020
#define PC_WIDESTYLED 0x0040
#define PC_INTERIORS 0x0080

// Brush and pen styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define BS_MONOPATTERN 9

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F
// ExtCreatePen: pen types, end caps and joins.
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000

// Font record fields.
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_STROKE_PRECIS 3
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;
static_assert(sizeof(BITMAP) == 32 && offsetof(BITMAP, bmWidthBytes) == 12 && offsetof(BITMAP, bmPlanes) == 16 &&
                  offsetof(BITMAP, bmBitsPixel) == 18 && offsetof(BITMAP, bmBits) == 24,
              "BITMAP layout");

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;
static_assert(sizeof(LOGBRUSH) == 16 && offsetof(LOGBRUSH, lbHatch) == 8, "LOGBRUSH layout");

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;
static_assert(sizeof(LOGPEN) == 16 && offsetof(LOGPEN, lopnColor) == 12, "LOGPEN layout");

typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
static_assert(sizeof(LOGFONTA) == 60 && offsetof(LOGFONTA, lfItalic) == 20 &&
                  offsetof(LOGFONTA, lfPitchAndFamily) == 27 && offsetof(LOGFONTA, lfFaceName) == 28,
              "LOGFONTA layout");

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;
static_assert(sizeof(PALETTEENTRY) == 4 && offsetof(LOGPALETTE, palPalEntry) == 4, "palette layout");

// The device mode record that CreateDCA/CreateICA accept; displays ignore it.
struct _devicemodeA;
typedef struct _devicemodeA DEVMODEA, *LPDEVMODEA;

// Hatch styles.
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Binary raster operations (SetROP2).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations: the operation index is bits 16..23.
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Polygon fill modes and stretch modes.
#define ALTERNATE 1
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

#define CLR_INVALID 0xFFFFFFFF

// Device-independent bitmaps.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD layout");

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biBitCount) == 14 &&
                  offsetof(BITMAPINFOHEADER, biSizeImage) == 20 && offsetof(BITMAPINFOHEADER, biClrUsed) == 32,
              "BITMAPINFOHEADER layout");

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;
static_assert(offsetof(BITMAPINFO, bmiColors) == 40, "BITMAPINFO layout");

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;
static_assert(sizeof(DIBSECTION) == 104 && offsetof(DIBSECTION, dsBmih) == 32 && offsetof(DIBSECTION, dshSection) == 88,
              "DIBSECTION layout");

WINBASEAPI DWORD WINAPI GetObjectType(HGDIOBJ object);
WINBASEAPI BOOL WINAPI DeleteObject(HGDIOBJ object);
WINBASEAPI HGDIOBJ WINAPI GetStockObject(int index);
WINBASEAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
#define GetObject GetObjectA

// Device contexts. The display is named "DISPLAY".
WINBASEAPI HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);
// A printer context takes new device settings (paper, orientation, source) for the pages
// after the current one; refused inside a page. Answers the context, or null.
WINBASEAPI HDC WINAPI ResetDCA(HDC dc, const DEVMODEA* mode);
WINBASEAPI HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);
WINBASEAPI HDC WINAPI CreateCompatibleDC(HDC dc);
WINBASEAPI BOOL WINAPI DeleteDC(HDC dc);
WINBASEAPI HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
WINBASEAPI HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);
WINBASEAPI int WINAPI GetDeviceCaps(HDC dc, int index);
// Printer escapes: QUERYESCSUPPORT answers whether the escape named by the input word is
// served; no other escape is served.
#define QUERYESCSUPPORT 8
#define FLUSHOUTPUT 6
#define PASSTHROUGH 19
// DRAWPATTERNRECT: a printer context fills the rectangle of a DRAWPATRECT black (style 0),
// white (1) or grey (2, the pattern's percentage); it is served on printer contexts only.
#define DRAWPATTERNRECT 25
typedef struct _DRAWPATRECT {
  POINT ptPosition;
  POINT ptSize;
  WORD wStyle;
  WORD wPattern;
} DRAWPATRECT;
// Text capabilities (GetDeviceCaps TEXTCAPS): character rotation by 90 degrees, by any angle.
#define TC_CR_90 0x00000008
#define TC_CR_ANY 0x00000010
WINBASEAPI int WINAPI Escape(HDC dc, int escape, int inSize, LPCSTR in, void* out);

// Device-dependent bitmaps: rows top-down, each padded to a 16-bit boundary.
WINBASEAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
WINBASEAPI HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bitmap);
WINBASEAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
WINBASEAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
WINBASEAPI LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);

WINBASEAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINBASEAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
// A pattern brush from a packed device-independent bitmap (header, colour table, rows) of
// 1, 4, 8, 24 or 32 bits per pixel; the colours come from its table, not from the context.
WINBASEAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packed, UINT usage);
WINBASEAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color);
// A cosmetic pen (one pixel) or a geometric one of the brush's solid colour; geometric pens
// with square or flat ends draw with a square brush, so frames get square corners (exact for
// horizontal and vertical lines). User styles are not kept.
WINBASEAPI HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                                    const DWORD* styles);

WINBASEAPI HBRUSH WINAPI CreateHatchBrush(int style, COLORREF color);
WINBASEAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
WINBASEAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);

// Context state.
WINBASEAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
WINBASEAPI COLORREF WINAPI GetBkColor(HDC dc);
WINBASEAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
WINBASEAPI COLORREF WINAPI GetTextColor(HDC dc);
WINBASEAPI int WINAPI SetBkMode(HDC dc, int mode);
WINBASEAPI int WINAPI GetBkMode(HDC dc);
WINBASEAPI int WINAPI SetROP2(HDC dc, int rop);
WINBASEAPI int WINAPI GetROP2(HDC dc);
WINBASEAPI int WINAPI SetPolyFillMode(HDC dc, int mode);
WINBASEAPI int WINAPI GetPolyFillMode(HDC dc);
WINBASEAPI int WINAPI SetStretchBltMode(HDC dc, int mode);
WINBASEAPI int WINAPI GetStretchBltMode(HDC dc);
WINBASEAPI BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
WINBASEAPI BOOL WINAPI GetBrushOrgEx(HDC dc, LPPOINT origin);

// Pixels, lines and shapes. Coordinates are logical units of the context's mapping.
WINBASEAPI COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
WINBASEAPI COLORREF WINAPI GetPixel(HDC dc, int x, int y);
WINBASEAPI BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
WINBASEAPI BOOL WINAPI GetCurrentPositionEx(HDC dc, LPPOINT position);
WINBASEAPI BOOL WINAPI LineTo(HDC dc, int x, int y);
WINBASEAPI BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
WINBASEAPI BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
WINBASEAPI BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
WINBASEAPI BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
WINBASEAPI BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
WINBASEAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WINBASEAPI int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
WINBASEAPI BOOL WINAPI InvertRect(HDC dc, const RECT* rect);

// Block transfers.
WINBASEAPI BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
WINBASEAPI BOOL WINAPI BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                              DWORD rop);
WINBASEAPI BOOL WINAPI StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                                  int sourceWidth, int sourceHeight, DWORD rop);

// Device-independent bitmaps.
WINBASEAPI HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                           DWORD offset);
WINBASEAPI HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                         const BITMAPINFO* info, UINT usage);
WINBASEAPI int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                                UINT usage);
WINBASEAPI int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                                const BITMAPINFO* info, UINT usage);
WINBASEAPI int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                                        UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
WINBASEAPI int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                                    int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info,
                                    UINT usage, DWORD rop);
#define CBM_INIT 0x04

// Mapping modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

WINBASEAPI int WINAPI SetMapMode(HDC dc, int mode);
WINBASEAPI int WINAPI GetMapMode(HDC dc);
WINBASEAPI BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
WINBASEAPI BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT origin);
WINBASEAPI BOOL WINAPI SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
WINBASEAPI BOOL WINAPI GetWindowExtEx(HDC dc, LPSIZE extent);
WINBASEAPI BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
WINBASEAPI BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT origin);
WINBASEAPI BOOL WINAPI SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
WINBASEAPI BOOL WINAPI GetViewportExtEx(HDC dc, LPSIZE extent);
WINBASEAPI BOOL WINAPI OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
WINBASEAPI BOOL WINAPI OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
WINBASEAPI BOOL WINAPI ScaleViewportExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous);
WINBASEAPI BOOL WINAPI ScaleWindowExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous);
WINBASEAPI BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count);
WINBASEAPI BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count);

// Saved context states.
WINBASEAPI int WINAPI SaveDC(HDC dc);
WINBASEAPI BOOL WINAPI RestoreDC(HDC dc, int saved);

// Regions.
#ifndef ERROR
#define ERROR 0
#endif
#ifndef NULLREGION
#define NULLREGION 1
#endif
#ifndef SIMPLEREGION
#define SIMPLEREGION 2
#endif
#ifndef COMPLEXREGION
#define COMPLEXREGION 3
#endif
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RDH_RECTANGLES 1

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;
static_assert(sizeof(RGNDATAHEADER) == 32 && offsetof(RGNDATAHEADER, nCount) == 8 &&
                  offsetof(RGNDATAHEADER, rcBound) == 16,
              "RGNDATAHEADER layout");

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;
static_assert(offsetof(RGNDATA, Buffer) == 32, "RGNDATA layout");

typedef struct tagXFORM {
  float eM11;
  float eM12;
  float eM21;
  float eM22;
  float eDx;
  float eDy;
} XFORM, *PXFORM, *LPXFORM;
static_assert(sizeof(XFORM) == 24, "XFORM layout");

WINBASEAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
WINBASEAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
WINBASEAPI HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
WINBASEAPI HRGN WINAPI CreateEllipticRgn(int left, int top, int right, int bottom);
WINBASEAPI HRGN WINAPI CreateEllipticRgnIndirect(const RECT* rect);
WINBASEAPI HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int mode);
WINBASEAPI HRGN WINAPI CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int mode);
WINBASEAPI HRGN WINAPI ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data);
WINBASEAPI int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
WINBASEAPI BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom);
WINBASEAPI int WINAPI OffsetRgn(HRGN region, int x, int y);
WINBASEAPI int WINAPI GetRgnBox(HRGN region, LPRECT box);
WINBASEAPI BOOL WINAPI PtInRegion(HRGN region, int x, int y);
WINBASEAPI BOOL WINAPI RectInRegion(HRGN region, const RECT* rect);
WINBASEAPI BOOL WINAPI EqualRgn(HRGN region1, HRGN region2);
WINBASEAPI DWORD WINAPI GetRegionData(HRGN region, DWORD size, LPRGNDATA data);
WINBASEAPI BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush);
WINBASEAPI BOOL WINAPI FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
WINBASEAPI BOOL WINAPI InvertRgn(HDC dc, HRGN region);
WINBASEAPI BOOL WINAPI PaintRgn(HDC dc, HRGN region);

// Clipping. Clip regions are kept in device pixels.
WINBASEAPI int WINAPI SelectClipRgn(HDC dc, HRGN region);
WINBASEAPI int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode);
WINBASEAPI int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
WINBASEAPI int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
WINBASEAPI int WINAPI OffsetClipRgn(HDC dc, int x, int y);
WINBASEAPI int WINAPI GetClipBox(HDC dc, LPRECT box);
WINBASEAPI int WINAPI GetClipRgn(HDC dc, HRGN region);
WINBASEAPI BOOL WINAPI PtVisible(HDC dc, int x, int y);
WINBASEAPI BOOL WINAPI RectVisible(HDC dc, const RECT* rect);

// Arcs, pies, chords and more shapes.
#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

WINBASEAPI int WINAPI SetArcDirection(HDC dc, int direction);
WINBASEAPI int WINAPI GetArcDirection(HDC dc);
WINBASEAPI BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                           int yEnd);
WINBASEAPI BOOL WINAPI ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                             int yEnd);
WINBASEAPI BOOL WINAPI Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                             int yEnd);
WINBASEAPI BOOL WINAPI Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                           int yEnd);
WINBASEAPI BOOL WINAPI PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
WINBASEAPI BOOL WINAPI PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
WINBASEAPI BOOL WINAPI PolyBezier(HDC dc, const POINT* points, DWORD count);
WINBASEAPI BOOL WINAPI FloodFill(HDC dc, int x, int y, COLORREF color);
WINBASEAPI BOOL WINAPI ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
WINBASEAPI BOOL WINAPI ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                                LPRECT updateRect);

// Palettes, as on a true-colour screen.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define DIBINDEX(n) ((COLORREF)(0x10FF0000 | (DWORD)(WORD)(n)))
#define GDI_ERROR 0xFFFFFFFF

WINBASEAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
WINBASEAPI HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
WINBASEAPI UINT WINAPI RealizePalette(HDC dc);
WINBASEAPI UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
WINBASEAPI UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
WINBASEAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
WINBASEAPI COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color);
WINBASEAPI UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);

// Three-dimensional edges, focus rectangles and the frames of standard controls, drawn in
// the system colours.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_DIAGONAL_ENDTOPRIGHT (BF_DIAGONAL | BF_TOP | BF_RIGHT)
#define BF_DIAGONAL_ENDTOPLEFT (BF_DIAGONAL | BF_TOP | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMLEFT (BF_DIAGONAL | BF_BOTTOM | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMRIGHT (BF_DIAGONAL | BF_BOTTOM | BF_RIGHT)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFC_POPUPMENU 5
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_MENUARROW 0x0000
#define DFCS_MENUCHECK 0x0001
#define DFCS_MENUBULLET 0x0002
#define DFCS_MENUARROWRIGHT 0x0004
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_SCROLLSIZEGRIPRIGHT 0x0010
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

WINBASEAPI BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
WINBASEAPI BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);
WINBASEAPI BOOL WINAPI DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);

// Printing: a printer context records each page of a document.
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, *LPDOCINFOA;
static_assert(sizeof(DOCINFOA) == 40 && offsetof(DOCINFOA, fwType) == 32, "DOCINFOA layout");

WINBASEAPI int WINAPI StartDocA(HDC dc, const DOCINFOA* info);
// The abort procedure runs after each page and while the finished document is sent; a
// zero answer aborts the document (the page call answers SP_APPABORT).
typedef BOOL(CALLBACK* ABORTPROC)(HDC dc, int code);
WINBASEAPI int WINAPI SetAbortProc(HDC dc, ABORTPROC procedure);
WINBASEAPI int WINAPI EndDoc(HDC dc);
WINBASEAPI int WINAPI AbortDoc(HDC dc);
WINBASEAPI int WINAPI StartPage(HDC dc);
WINBASEAPI int WINAPI EndPage(HDC dc);

namespace vrplat::gdi {

// The headless screen: its size in pixels, colour depth and resolution.
struct DisplayFormat {
  int width;
  int height;
  int bitsPerPixel;
  int dpiX;
  int dpiY;
};
VRPLATAPI const DisplayFormat& Display();

// The display context that GetDC hands out for a window (null: the screen). The window
// manager releases it with ReleaseWindowDC, which is false when dc is not a context that
// CreateWindowDC made for that window (and then leaves it alone).
VRPLATAPI HDC CreateWindowDC(HWND window);
VRPLATAPI bool ReleaseWindowDC(HWND window, HDC dc);

// DeleteDC of a context the window manager handed out is passed to the window manager,
// which gives a cache context back as ReleaseDC does and answers 0 for an own or class
// context (which stays). The window manager registers the function when it starts (null:
// none); without one, DeleteDC frees such a context itself.
typedef int(WINAPI* WindowDcRelease)(HWND window, HDC dc);
VRPLATAPI void SetWindowDcRelease(WindowDcRelease release);

// A solid brush that belongs to the system: DeleteObject leaves it alone.
VRPLATAPI HBRUSH CreateSystemBrush(COLORREF color);
// Gives a system brush a new colour (the system colours changed); false for any other handle.
VRPLATAPI bool RecolourSystemBrush(HBRUSH brush, COLORREF color);

// The system colours (COLOR_* indexes) belong to the window manager, which registers the
// function that answers them when it starts; brushes given as COLOR_* + 1 and the edges
// and frames of controls are drawn in them.
typedef DWORD(WINAPI* SystemColourSource)(int index);
VRPLATAPI void SetSystemColourSource(SystemColourSource source);
COLORREF SystemColour(int index);

}  // namespace vrplat::gdi

#if __has_include("win32/gditext.h")
#include "win32/gditext.h"
#endif
