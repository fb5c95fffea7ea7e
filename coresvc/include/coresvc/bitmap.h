// The picture record of the whole system: a record that owns or borrows a packed
// device-independent bitmap (the 40-byte header, the colour table, the rows bottom-up) in a
// global memory block; its size and zoom arithmetic, drawing at a zoom with cropping,
// palettes, conversions to and from device-dependent bitmaps, the clipboard and DDE, BMP
// files and streams, and the picture error codes (category 142).
//
// Ownership: a record owns its DIB unless `borrowed` is 1. A borrowed DIB (Bitmap_clone
// without a private copy) holds a counted reference: the block lives until its owner and
// every borrower have let it go, whichever goes first.
#pragma once
#include <windows.h>
#include <cstddef>
#include "coresvc/apputil.h"
#include "coresvc/coresvcapi.h"

struct BIOSTRUCT;
struct ErrorCallbackInfo;
struct ErrorCallbackRegistration;

struct BitmapRec {
  LONG kind;      // -1 blank, 0 a packed DIB
  LONG borrowed;  // 1: the DIB belongs to another record
  HGLOBAL dib;    // null when blank
};
static_assert(sizeof(BitmapRec) == 16 && offsetof(BitmapRec, dib) == 8, "BitmapRec layout");

// Error codes of the picture services (category 142); 33025 reports memory.
#define BMPERR_NO_RECORD 36353
#define BMPERR_NO_DIB 36354
#define BMPERR_OPEN 36356
#define BMPERR_READ 36357
#define BMPERR_WRITE 36358
#define BMPERR_HEADER 36359
#define BMPERR_PALETTE 36360
#define BMPERR_PCX 36361
#define BMPERR_TIF 36362
#define BMPERR_EPS 36363
#define BMPERR_GIF 36364
#define BMPERR_USING 36365

// Record life cycle.
SRVAPI BitmapRec* Bitmap_new(void);
SRVAPI void Bitmap_init(BitmapRec* record);
SRVAPI BitmapRec* Bitmap_unbind(BitmapRec* record);
SRVAPI void Bitmap_free(BitmapRec* record);
SRVAPI int Bitmap_blank(const BitmapRec* record);
SRVAPI int Bitmap_clone(BitmapRec* destination, const BitmapRec* source, int privateCopy, UINT allocationFlags);
SRVAPI int Bitmap_fromDIB(BitmapRec* record, HGLOBAL dib);
SRVAPI HGLOBAL Bitmap_dupDIB(HGLOBAL dib, UINT allocationFlags);
// A picture from bytes of outside (a stored field): checked, copied; nonzero on success, 0
// with the record unchanged when the bytes hold no picture.
SRVAPI int Bitmap_fromPacked(BitmapRec* record, const void* data, size_t size);

// Header queries (0 for a record without a picture).
SRVAPI LONG Bitmap_width(const BitmapRec* record);
SRVAPI LONG Bitmap_height(const BitmapRec* record);
SRVAPI WORD Bitmap_planes(const BitmapRec* record);
SRVAPI DWORD Bitmap_size(const BitmapRec* record);
SRVAPI DWORD Bitmap_Imagesize(const BitmapRec* record);
// The locked header of the record's DIB (null without one) and its whole packed size.
SRVAPI const BITMAPINFOHEADER* Bitmap_lock(const BitmapRec* record);
SRVAPI void Bitmap_unlock(const BitmapRec* record);
SRVAPI DWORD Bitmap_packedSize(const BITMAPINFOHEADER* dib);

// Zoom arithmetic (percent).
SRVAPI DWORD Bitmap_dimensions(const BitmapRec* record, int xZoom, int yZoom);
SRVAPI int Bitmap_bestFit(const BitmapRec* record, int width, int height);

// Drawing and palettes.
SRVAPI int Bitmap_draw(const BitmapRec* record, HDC dc, const RECT* box, POINT offset, int xZoom, int yZoom, DWORD rop);
SRVAPI UINT Bitmap_palette(const BitmapRec* record, HDC dc);
SRVAPI HPALETTE Bitmap_makePalette(const BITMAPINFOHEADER* dib);

// Device-dependent bitmaps.
SRVAPI int Bitmap_toDDB(const BitmapRec* record, HBITMAP* bitmap, HPALETTE* palette, HDC dc);
SRVAPI int Bitmap_fromDDB(BitmapRec* record, HBITMAP bitmap, HPALETTE palette, HDC dc);
SRVAPI DWORD Bitmap_GetDDBEquivalentDIBSize(HBITMAP bitmap);
SRVAPI int Bitmap_EasyDIB_fromDDB(HBITMAP bitmap, void* destination);
SRVAPI HBITMAP Bitmap_DDB_from_PackedDIB(const BITMAPINFOHEADER* dib);
SRVAPI HBITMAP Bitmap_Clone(HBITMAP bitmap);

// The clipboard and DDE.
SRVAPI int Bitmap_canPaste(HWND owner);
SRVAPI int Bitmap_paste(BitmapRec* record, HWND owner);
SRVAPI int Bitmap_copy(const BitmapRec* record, HWND owner, int emptyFirst);
SRVAPI HGLOBAL Bitmap_dibForClip(const BitmapRec* record);
SRVAPI HGLOBAL Bitmap_dibForDDE(const BitmapRec* record, int ackRequest);

// BMP files and streams.
SRVAPI ErrorCallbackRegistration* BitmapInitSubsystem(HWND window);
SRVAPI LONG WINAPI BitmapErrorCB(ErrorCallbackInfo* info);
SRVAPI int Bitmap_writeBmpFile(const BitmapRec* record, const char* path);
SRVAPI int Bitmap_readBmpFile(BitmapRec* record, const char* path);
SRVAPI int Bitmap_writeBmpBio(const BitmapRec* record, BIOSTRUCT* stream);
SRVAPI int Bitmap_readBmpBio(BitmapRec* record, BIOSTRUCT* stream);
SRVAPI int Bitmap_writeBmp(GioChannel* channel, const BitmapRec* record);
SRVAPI int Bitmap_readBmp(GioChannel* channel, BitmapRec* record);

// Picture files by extension: PCX, TIFF, GIF and the TIFF preview of EPS files through the
// decoders here, BMP and JPEG through the outside reader library RVdlGfx.dll of the program's
// folder (229: it lacks its entry, 230: it is missing; the user has seen a message box).
SRVAPI int Bitmap_importPcxFile(BitmapRec* record, const char* path);
SRVAPI int Bitmap_importTifFile(BitmapRec* record, const char* path);
SRVAPI int Bitmap_importEpsFile(BitmapRec* record, const char* path);
SRVAPI int Bitmap_importGifFile(BitmapRec* record, const char* path);
SRVAPI int Bitmap_reportReaderMissing(const char* library, int entryMissing);
// The open dialog's filter of picture files, in a block the caller frees with fastfree.
SRVAPI char* Bitmap_importFilterList(void);
