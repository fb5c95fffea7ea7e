// The Data Source Manager TWAIN_32.DLL: its one entry point DSM_Entry (ordinal 1) takes the
// triplets of the published TWAIN protocol (version 1.8) from an application and answers for
// the sources, which are the scanners of the host's scanner access library. Only the triplets a
// scanning application needs are served; any other answers TWRC_FAILURE.
#pragma once
#include <cstdint>

#include "win32/memory.h"
#include "win32/types.h"

typedef std::uint16_t TW_UINT16;
typedef std::int16_t TW_INT16;
typedef std::uint32_t TW_UINT32;
typedef std::int32_t TW_INT32;
typedef TW_UINT16 TW_BOOL;
typedef void* TW_MEMREF;
typedef HGLOBAL TW_HANDLE;
typedef char TW_STR32[34];
typedef char TW_STR255[256];

#pragma pack(push, 2)
struct TW_VERSION {
  TW_UINT16 MajorNum, MinorNum, Language, Country;
  TW_STR32 Info;
};
struct TW_IDENTITY {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor, ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer, ProductFamily, ProductName;
};
struct TW_FIX32 {
  TW_INT16 Whole;
  TW_UINT16 Frac;
};
struct TW_ONEVALUE {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
};
struct TW_IMAGEINFO {
  TW_FIX32 XResolution, YResolution;
  TW_INT32 ImageWidth, ImageLength;
  TW_INT16 SamplesPerPixel;
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};
struct TW_SETUPMEMXFER {
  TW_UINT32 MinBufSize, MaxBufSize, Preferred;
};
struct TW_SETUPFILEXFER {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
};
struct TW_PENDINGXFERS {
  TW_UINT16 Count;
  TW_UINT32 Reserved;
};
#pragma pack(pop)
static_assert(sizeof(TW_IDENTITY) == 156, "TW_IDENTITY layout");

// The records that carry pointers and handles, at their natural alignment.
struct TW_CAPABILITY {
  TW_UINT16 Cap, ConType;
  TW_HANDLE hContainer;
};
struct TW_MEMORY {
  TW_UINT32 Flags, Length;
  TW_MEMREF TheMem;
};
struct TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow, Columns, Rows, XOffset, YOffset, BytesWritten;
  TW_MEMORY Memory;
};
struct TW_USERINTERFACE {
  TW_BOOL ShowUI, ModalUI;
  HWND hParent;
};
struct TW_EVENT {
  TW_MEMREF pEvent;
  TW_UINT16 TWMessage;
};

enum : TW_UINT32 { DG_CONTROL = 1, DG_IMAGE = 2 };
enum : TW_UINT16 {
  DAT_CAPABILITY = 1, DAT_EVENT = 2, DAT_IDENTITY = 3, DAT_PARENT = 4, DAT_PENDINGXFERS = 5,
  DAT_SETUPMEMXFER = 6, DAT_SETUPFILEXFER = 7, DAT_USERINTERFACE = 9,
  DAT_IMAGEINFO = 0x0101, DAT_IMAGEMEMXFER = 0x0103, DAT_IMAGENATIVEXFER = 0x0104, DAT_IMAGEFILEXFER = 0x0105,
  DAT_PALETTE8 = 0x0109,
};
enum : TW_UINT16 {
  MSG_NULL = 0, MSG_GET = 1, MSG_GETCURRENT = 2, MSG_GETDEFAULT = 3, MSG_GETFIRST = 4, MSG_GETNEXT = 5, MSG_SET = 6,
  MSG_XFERREADY = 0x0101, MSG_CLOSEDSREQ = 0x0102, MSG_CLOSEDSOK = 0x0103,
  MSG_OPENDSM = 0x0301, MSG_CLOSEDSM = 0x0302, MSG_OPENDS = 0x0401, MSG_CLOSEDS = 0x0402, MSG_USERSELECT = 0x0403,
  MSG_DISABLEDS = 0x0501, MSG_ENABLEDS = 0x0502, MSG_PROCESSEVENT = 0x0601, MSG_ENDXFER = 0x0701,
};
constexpr TW_UINT16 TWRC_SUCCESS = 0, TWRC_FAILURE = 1, TWRC_CHECKSTATUS = 2, TWRC_CANCEL = 3, TWRC_DSEVENT = 4,
                    TWRC_NOTDSEVENT = 5, TWRC_XFERDONE = 6, TWRC_ENDOFLIST = 7;
enum : TW_UINT16 {
  CAP_XFERCOUNT = 0x0001, ICAP_UNITS = 0x0102, ICAP_XFERMECH = 0x0103, ICAP_PIXELFLAVOR = 0x111F,
};
enum : TW_UINT16 { TWON_ONEVALUE = 5, TWON_DONTCARE16 = 0xFFFF };
enum : TW_UINT16 { TWTY_INT16 = 1, TWTY_UINT16 = 4 };
enum : TW_UINT16 { TWSX_NATIVE = 0, TWSX_FILE = 1, TWSX_MEMORY = 2 };
enum : TW_UINT16 { TWUN_INCHES = 0, TWUN_CENTIMETERS = 1 };
enum : TW_INT16 { TWPT_BW = 0, TWPT_GRAY = 1, TWPT_RGB = 2 };
enum : TW_UINT16 { TWPF_CHOCOLATE = 0, TWPF_VANILLA = 1 };
enum : TW_UINT16 { TWFF_BMP = 2 };
enum : TW_UINT32 { TWMF_APPOWNS = 1, TWMF_POINTER = 8 };
enum : TW_UINT32 { DG_SUPPORTED = DG_CONTROL | DG_IMAGE };

// A capability's container of one value, in movable global memory (its receiver frees it); null
// when it cannot be had.
inline TW_HANDLE OneValueContainer(TW_UINT16 type, TW_UINT32 value) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof(TW_ONEVALUE));
  if (!g) return nullptr;
  auto* v = static_cast<TW_ONEVALUE*>(GlobalLock(g));
  v->ItemType = type;
  v->Item = value;
  GlobalUnlock(g);
  return g;
}

typedef TW_UINT16(WINAPI* DSMENTRYPROC)(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 group, TW_UINT16 dat,
                                        TW_UINT16 msg, TW_MEMREF data);

#include <sane/sane.h>

namespace vrplat {

// The scanner access library's calls the manager makes. A stand-in (a program's own table, for
// a scanner that misbehaves) replaces the host's library while no source is open; null puts
// the host's back.
struct ScannerLibrary {
  SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback);
  SANE_Status (*devices)(const SANE_Device***, SANE_Bool);
  SANE_Status (*open)(SANE_String_Const, SANE_Handle*);
  void (*close)(SANE_Handle);
  SANE_Status (*start)(SANE_Handle);
  SANE_Status (*parameters)(SANE_Handle, SANE_Parameters*);
  SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
  void (*cancel)(SANE_Handle);
  const SANE_Option_Descriptor* (*option)(SANE_Handle, SANE_Int);  // may be null
  SANE_Status (*control)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*);  // may be null
};
VRPLATAPI void UseScannerLibrary(const ScannerLibrary* standIn);

}  // namespace vrplat
