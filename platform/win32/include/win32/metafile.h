// Metafiles: pictures kept as the drawing calls that make them, played back onto a device
// context. Windows metafiles (16-bit records) and enhanced metafiles (32-bit records) are read
// from their bytes; every record is bounded by its own size and by the picture's.
#pragma once
#include "win32/gdi.h"
#include "win32/gditext.h"

VR_DECLARE_HANDLE(HMETAFILE);
VR_DECLARE_HANDLE(HENHMETAFILE);

typedef struct tagHANDLETABLE {
  HGDIOBJ objectHandle[1];
} HANDLETABLE, *LPHANDLETABLE;

// One record of a Windows metafile: its size in 16-bit words (head included), its function
// and its parameters.
typedef struct tagMETARECORD {
  DWORD rdSize;
  WORD rdFunction;
  WORD rdParm[1];
} METARECORD, *LPMETARECORD;

typedef int(CALLBACK* MFENUMPROC)(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);

// Windows metafile functions (the 16-bit function word of a record).
#define META_SETBKCOLOR 0x0201
#define META_SETBKMODE 0x0102
#define META_SETMAPMODE 0x0103
#define META_SETROP2 0x0104
#define META_SETPOLYFILLMODE 0x0106
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETTEXTCOLOR 0x0209
#define META_SETTEXTALIGN 0x012E
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_SETVIEWPORTORG 0x020D
#define META_SETVIEWPORTEXT 0x020E
#define META_OFFSETWINDOWORG 0x020F
#define META_OFFSETVIEWPORTORG 0x0211
#define META_SCALEWINDOWEXT 0x0410
#define META_SCALEVIEWPORTEXT 0x0412
#define META_LINETO 0x0213
#define META_MOVETO 0x0214
#define META_EXCLUDECLIPRECT 0x0415
#define META_INTERSECTCLIPRECT 0x0416
#define META_ELLIPSE 0x0418
#define META_RECTANGLE 0x041B
#define META_ROUNDRECT 0x061C
#define META_ARC 0x0817
#define META_PATBLT 0x061D
#define META_SAVEDC 0x001E
#define META_RESTOREDC 0x0127
#define META_SETPIXEL 0x041F
#define META_TEXTOUT 0x0521
#define META_POLYGON 0x0324
#define META_POLYLINE 0x0325
#define META_POLYPOLYGON 0x0538
#define META_ESCAPE 0x0626
#define META_EXTTEXTOUT 0x0A32
#define META_DIBBITBLT 0x0940
#define META_DIBSTRETCHBLT 0x0B41
#define META_STRETCHDIB 0x0F43
#define META_SELECTOBJECT 0x012D
#define META_DELETEOBJECT 0x01F0
#define META_SELECTPALETTE 0x0234
#define META_REALIZEPALETTE 0x0035
#define META_SETPALENTRIES 0x0037
#define META_RESIZEPALETTE 0x0139
#define META_ANIMATEPALETTE 0x0436
#define META_CREATEPALETTE 0x00F7
#define META_CREATEPATTERNBRUSH 0x01F9
#define META_DIBCREATEPATTERNBRUSH 0x0142
#define META_CREATEPENINDIRECT 0x02FA
#define META_CREATEFONTINDIRECT 0x02FB
#define META_CREATEBRUSHINDIRECT 0x02FC
#define META_CREATEREGION 0x06FF

// A Windows metafile from its bytes (the 18-byte header and the records); null with
// ERROR_INVALID_DATA when a record runs past the bytes or is shorter than its head.
WINBASEAPI HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* data);
WINBASEAPI UINT WINAPI GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data);
WINBASEAPI BOOL WINAPI DeleteMetaFile(HMETAFILE metafile);
WINBASEAPI BOOL WINAPI PlayMetaFile(HDC dc, HMETAFILE metafile);
// Hands each record to `procedure` with the picture's object table; a zero answer stops.
// The objects the picture made and left are deleted at the end.
WINBASEAPI BOOL WINAPI EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC procedure, LPARAM data);
// Plays one record; the parameters read are bounded by the record's size. Records this
// layer does not draw are passed over and answer TRUE.
WINBASEAPI BOOL WINAPI PlayMetaFileRecord(HDC dc, LPHANDLETABLE table, LPMETARECORD record, UINT objects);

// Enhanced metafile records (their 32-bit type).
#define EMR_HEADER 1
#define EMR_POLYBEZIER 2
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_EOF 14
#define EMR_SETMAPMODE 17
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETROP2 20
#define EMR_SETSTRETCHBLTMODE 21
#define EMR_SETTEXTALIGN 22
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_MOVETOEX 27
#define EMR_INTERSECTCLIPRECT 30
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_ROUNDRECT 44
#define EMR_ARC 45
#define EMR_LINETO 54
#define EMR_BITBLT 76
#define EMR_STRETCHDIBITS 81
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTW 84
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
#define EMR_CREATEMONOBRUSH 93
#define EMR_CREATEDIBPATTERNBRUSHPT 94
#define EMR_EXTCREATEPEN 95
#define ENHMETA_SIGNATURE 0x464D4520
#define ENHMETA_STOCK_OBJECT 0x80000000

// An enhanced metafile from its bytes: a header record with the signature, then records of
// at least 8 bytes each, a multiple of 4, within the bytes.
WINBASEAPI HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* data);
WINBASEAPI BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile);
// Plays the picture so that its frame fills `rect` (logical units of `dc`).
WINBASEAPI BOOL WINAPI PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

// Recording: a context whose drawing calls become the records of an enhanced metafile.
// `reference` (null: the display) gives the device the picture is made for; its pixels are
// the records' units. `frame` is the picture's frame in hundredths of a millimetre (null: the
// bounds of what was drawn). Only pictures kept in memory are made: a file name is refused
// with ERROR_NOT_SUPPORTED. Recorded: the state calls (colours, background mode, mix mode,
// fill and stretch modes, SaveDC and RestoreDC), pens and brushes (solid, hatched and
// pattern brushes, cosmetic and geometric pens), MoveToEx, LineTo, Polyline, Polygon,
// Rectangle, Ellipse, Arc, PatBlt, FillRect and StretchDIBits; other calls draw nothing.
WINBASEAPI HDC WINAPI CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description);
// Ends the recording and frees the context: the picture, or null.
WINBASEAPI HENHMETAFILE WINAPI CloseEnhMetaFile(HDC dc);
// The picture's bytes (null data: their size).
WINBASEAPI UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data);
// The picture as a Windows metafile (null data: its size). Only MM_ANISOTROPIC is made: the
// window is the picture's frame in the reference device's pixels, and a player sets the
// viewport. 0 with ERROR_INVALID_PARAMETER for another mode, ERROR_INVALID_DATA for a
// picture whose coordinates do not fit 16 bits, ERROR_INSUFFICIENT_BUFFER for a short buffer.
WINBASEAPI UINT WINAPI GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data, INT mapMode, HDC reference);
