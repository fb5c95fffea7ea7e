// The table of drawing objects: typed handles, stock objects, and the calls that work on
// any kind of object (GetObjectType, DeleteObject, GetStockObject, GetObjectA).
//
// A handle is index | type << 16 | reuse count << 24, so a stale handle or one of the
// wrong kind is recognised and refused instead of being followed. The reuse count runs
// from 1 to 127, so every handle is below 2^31: kept in a 32-bit field and widened again
// (with or without the sign) it is the same handle.
#include <cstring>
#include "gdiobj.h"
#include "emfrecord.h"

namespace vrgdi {
namespace {

constexpr int kStockCount = DC_PEN + 1;
constexpr size_t kMaxObjects = 0xFFFF;
constexpr BYTE kMaxReuse = 0x7F;

struct Slot {
  std::unique_ptr<GdiObject> object;
  HGDIOBJ handle = nullptr;
  BYTE reuse = 0;
};

DWORD LowHalf(HGDIOBJ handle) { return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(handle)); }

class Table {
 public:
  std::recursive_mutex lock;

  HGDIOBJ Add(std::unique_ptr<GdiObject> object) {
    size_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= kMaxObjects) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      if (slots_.empty()) slots_.emplace_back();  // index 0 is never a handle
      index = slots_.size();
      slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.reuse = static_cast<BYTE>(slot.reuse >= kMaxReuse ? 1 : slot.reuse + 1);
    DWORD value = static_cast<DWORD>(index) | ((object->type & 0xFF) << 16) | (DWORD(slot.reuse) << 24);
    slot.handle = reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(value));
    slot.object = std::move(object);
    return slot.handle;
  }

  // As on 64-bit Windows only the low 32 bits of a handle count: one that was cut to 32
  // bits and widened again (sign- or zero-extended) is the same handle.
  GdiObject* Find(HGDIOBJ handle) {
    DWORD value = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(handle));
    size_t index = value & 0xFFFF;
    if (value == 0 || index == 0 || index >= slots_.size() || LowHalf(slots_[index].handle) != value ||
        !slots_[index].object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return slots_[index].object.get();
  }

  // The table's own form of a handle that Find takes.
  HGDIOBJ Canonical(HGDIOBJ handle) {
    DWORD value = LowHalf(handle);
    size_t index = value & 0xFFFF;
    if (index == 0 || index >= slots_.size() || LowHalf(slots_[index].handle) != value) return handle;
    return slots_[index].handle;
  }

  void Remove(HGDIOBJ handle) {
    DWORD value = LowHalf(handle);
    size_t index = value & 0xFFFF;
    if (index == 0 || index >= slots_.size() || LowHalf(slots_[index].handle) != value) return;
    slots_[index].object.reset();
    slots_[index].handle = nullptr;
    free_.push_back(index);
  }

  HGDIOBJ stock[kStockCount] = {};
  HBITMAP defaultBitmap = nullptr;

 private:
  std::vector<Slot> slots_;
  std::vector<size_t> free_;
};

HGDIOBJ AddStock(Table& table, std::unique_ptr<GdiObject> object) {
  object->stock = true;
  return table.Add(std::move(object));
}

HGDIOBJ StockBrush(Table& table, UINT style, COLORREF color) {
  auto brush = std::make_unique<BrushObject>();
  brush->log.lbStyle = style;
  brush->log.lbColor = color;
  return AddStock(table, std::move(brush));
}

HGDIOBJ StockPen(Table& table, UINT style, COLORREF color) {
  auto pen = std::make_unique<PenObject>();
  pen->log.lopnStyle = style;
  pen->log.lopnWidth = POINT{0, 0};
  pen->log.lopnColor = color;
  return AddStock(table, std::move(pen));
}

// The stock fonts are described by the classic faces; the font layer maps those names to
// the host's metric-compatible faces when it draws.
HGDIOBJ StockFont(Table& table, LONG height, LONG width, LONG weight, BYTE charSet, BYTE pitchAndFamily,
                  const char* face) {
  auto font = std::make_unique<FontObject>();
  font->log.lfHeight = height;
  font->log.lfWidth = width;
  font->log.lfWeight = weight;
  font->log.lfCharSet = charSet;
  font->log.lfOutPrecision = OUT_STROKE_PRECIS;
  font->log.lfClipPrecision = CLIP_STROKE_PRECIS;
  font->log.lfQuality = DRAFT_QUALITY;
  font->log.lfPitchAndFamily = pitchAndFamily;
  std::strncpy(font->log.lfFaceName, face, LF_FACESIZE - 1);
  return AddStock(table, std::move(font));
}

// The default palette: the twenty static colours of a palette display.
HGDIOBJ StockPalette(Table& table) {
  static const BYTE colours[20][3] = {
      {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00}, {0x00, 0x00, 0x80},
      {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0},
      {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00},
      {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
  };
  auto palette = std::make_unique<PaletteObject>();
  for (const auto& c : colours) palette->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  return AddStock(table, std::move(palette));
}

Table* MakeTable() {
  auto* table = new Table;  // lives as long as the process: objects may be used at exit
  HGDIOBJ* s = table->stock;
  s[WHITE_BRUSH] = StockBrush(*table, BS_SOLID, RGB(255, 255, 255));
  s[LTGRAY_BRUSH] = StockBrush(*table, BS_SOLID, RGB(192, 192, 192));
  s[GRAY_BRUSH] = StockBrush(*table, BS_SOLID, RGB(128, 128, 128));
  s[DKGRAY_BRUSH] = StockBrush(*table, BS_SOLID, RGB(64, 64, 64));
  s[BLACK_BRUSH] = StockBrush(*table, BS_SOLID, RGB(0, 0, 0));
  s[NULL_BRUSH] = StockBrush(*table, BS_NULL, 0);
  s[WHITE_PEN] = StockPen(*table, PS_SOLID, RGB(255, 255, 255));
  s[BLACK_PEN] = StockPen(*table, PS_SOLID, RGB(0, 0, 0));
  s[NULL_PEN] = StockPen(*table, PS_NULL, 0);
  s[OEM_FIXED_FONT] = StockFont(*table, 12, 8, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal");
  s[ANSI_FIXED_FONT] = StockFont(*table, 12, 9, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier");
  s[ANSI_VAR_FONT] = StockFont(*table, 12, 9, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  s[SYSTEM_FONT] = StockFont(*table, 16, 7, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
  s[DEVICE_DEFAULT_FONT] = StockFont(*table, 16, 7, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
  s[DEFAULT_PALETTE] = StockPalette(*table);
  s[SYSTEM_FIXED_FONT] = StockFont(*table, 15, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys");
  s[DEFAULT_GUI_FONT] =
      StockFont(*table, -11, 0, FW_NORMAL, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg");
  s[DC_BRUSH] = StockBrush(*table, BS_SOLID, RGB(255, 255, 255));
  s[DC_PEN] = StockPen(*table, PS_SOLID, RGB(0, 0, 0));

  auto bitmap = std::make_unique<BitmapObject>();
  MakeImage(bitmap->image, 1, 1, 1, nullptr);
  table->defaultBitmap = static_cast<HBITMAP>(AddStock(*table, std::move(bitmap)));
  return table;
}

Table& Objects() {
  static Table* table = MakeTable();
  return *table;
}

// Copies a record of `needed` bytes into the caller's buffer: with no buffer the size is
// the answer; a buffer too small for the whole record gets nothing.
int CopyRecord(const void* record, int needed, int size, LPVOID buffer) {
  if (buffer == nullptr) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, record, needed);
  return needed;
}

}  // namespace

std::recursive_mutex& TableLock() { return Objects().lock; }
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) { return Objects().Add(std::move(object)); }
GdiObject* FindObject(HGDIOBJ handle) { return Objects().Find(handle); }
HGDIOBJ CanonicalHandle(HGDIOBJ handle) { return Objects().Canonical(handle); }
void RemoveObject(HGDIOBJ handle) { Objects().Remove(handle); }
HBITMAP DefaultBitmap() { return Objects().defaultBitmap; }

DcObject* FindDc(HDC dc) {
  GdiObject* object = FindObject(dc);
  if (object == nullptr) return nullptr;
  if (object->type != OBJ_DC && object->type != OBJ_MEMDC && object->type != OBJ_ENHMETADC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<DcObject*>(object);
}

}  // namespace vrgdi

using namespace vrgdi;

WINBASEAPI DWORD WINAPI GetObjectType(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  GdiObject* found = FindObject(object);
  return found ? found->type : 0;
}

WINBASEAPI HGDIOBJ WINAPI GetStockObject(int index) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  if (index < 0 || index >= kStockCount || Objects().stock[index] == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Objects().stock[index];
}

// Objects still selected into a context are refused rather than freed under it; stock
// objects are left alone and the call succeeds, as on Windows.
WINBASEAPI BOOL WINAPI DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  GdiObject* found = FindObject(object);
  if (found == nullptr) return FALSE;
  if (found->type == OBJ_DC || found->type == OBJ_MEMDC || found->type == OBJ_ENHMETADC) {
    SetLastError(ERROR_INVALID_HANDLE);  // contexts are freed with DeleteDC
    return FALSE;
  }
  if (found->stock) return TRUE;
  if (found->selections > 0) {
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  EmfObjectDeleted(object);  // pictures being recorded that hold it record its end
  RemoveObject(object);
  return TRUE;
}

WINBASEAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  GdiObject* found = FindObject(object);
  if (found == nullptr) return 0;
  if (buffer != nullptr && size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  switch (found->type) {
    case OBJ_BITMAP: {
      const BitmapImage& image = static_cast<BitmapObject*>(found)->image;
      BITMAP record{};
      record.bmType = 0;
      record.bmWidth = image.width;
      record.bmHeight = image.height;
      record.bmWidthBytes = image.widthBytes;
      record.bmPlanes = 1;
      record.bmBitsPixel = image.bitsPixel;
      record.bmBits = nullptr;  // device-dependent bitmaps do not show their pixels
      if (image.dib) {
        // A section shows its pixels, and its whole description when there is room.
        record.bmBits = const_cast<BYTE*>(image.bits.data());
        if (buffer != nullptr && size >= int(sizeof(DIBSECTION))) {
          DIBSECTION section{};
          section.dsBm = record;
          section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
          section.dsBmih.biWidth = image.width;
          section.dsBmih.biHeight = image.topDown ? -image.height : image.height;
          section.dsBmih.biPlanes = 1;
          section.dsBmih.biBitCount = image.bitsPixel;
          section.dsBmih.biCompression = BI_RGB;
          section.dsBmih.biSizeImage = DWORD(image.bits.size());
          section.dsBmih.biClrUsed = DWORD(image.colours.size());
          std::memcpy(buffer, &section, sizeof section);
          return sizeof section;
        }
      }
      return CopyRecord(&record, sizeof record, size, buffer);
    }
    case OBJ_BRUSH: {
      LOGBRUSH record = static_cast<BrushObject*>(found)->log;
      return CopyRecord(&record, sizeof record, size, buffer);
    }
    case OBJ_PEN: {
      LOGPEN record = static_cast<PenObject*>(found)->log;
      return CopyRecord(&record, sizeof record, size, buffer);
    }
    case OBJ_FONT: {
      // A font record may be asked for in part (the face name is often left out).
      const LOGFONTA& record = static_cast<FontObject*>(found)->log;
      if (buffer == nullptr) return sizeof record;
      int count = size < int(sizeof record) ? size : int(sizeof record);
      std::memcpy(buffer, &record, count);
      return count;
    }
    case OBJ_PAL: {
      WORD count = static_cast<WORD>(static_cast<PaletteObject*>(found)->entries.size());
      return CopyRecord(&count, sizeof count, size, buffer);
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

namespace vrplat::gdi {

HBRUSH CreateSystemBrush(COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto brush = std::make_unique<BrushObject>();
  brush->stock = true;
  brush->log.lbStyle = BS_SOLID;
  brush->log.lbColor = color & 0x00FFFFFF;
  return static_cast<HBRUSH>(AddObject(std::move(brush)));
}

}  // namespace vrplat::gdi
