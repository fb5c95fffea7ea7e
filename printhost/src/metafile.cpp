// Metafiles in a job: a start record with the target rectangle and the size, data records that
// fill the buffer, and an end record that plays the picture into the rectangle on the device.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "printhost/records.h"
#include "printhost/translator.h"
#include "win32/metafile.h"

namespace printhost {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableHeader = 22;

struct FilterData {
  uint32_t option;
};

// Palette and viewport records would undo the placing of the picture; they are played only
// when the job asks for them. An escape is played only where the device does not take it.
int CALLBACK Filter(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
  const auto* f = reinterpret_cast<const FilterData*>(data);
  if (!(f->option & 0x4000)) {
    switch (record->rdFunction) {
      case META_REALIZEPALETTE:
      case META_SETPALENTRIES:
      case META_RESIZEPALETTE:
      case META_SETVIEWPORTORG:
      case META_SETVIEWPORTEXT:
      case META_OFFSETVIEWPORTORG:
      case META_SELECTPALETTE:
      case META_ANIMATEPALETTE:
        return 1;
      default: break;
    }
  }
  if (record->rdFunction == META_ESCAPE && record->rdSize >= 4) {
    int escape = record->rdParm[0];
    if (Escape(dc, QUERYESCSUPPORT, sizeof(int), reinterpret_cast<LPCSTR>(&escape), nullptr) > 0) return 1;
  }
  PlayMetaFileRecord(dc, table, record, UINT(objects));
  return 1;
}

}  // namespace

void PagePass::Metafile(GdiGraphics* gfx, uint8_t code, const uint8_t* payload, size_t length) {
  MetafileState& m = metafile_;
  switch (code) {
    case kQcMetafileStart: {
      if (length < 21) {
        Report(kErrRead, false);
        return;
      }
      m = MetafileState{};
      m.kind = payload[0];
      for (int i = 0; i < 4; ++i) m.rect[i] = int32_t(Get32(payload + 1 + 4 * i));
      m.expected = Get32(payload + 17);
      // The picture is at most what a page may keep.
      if (m.expected > kPageBytes) {
        Report(kErrNoMemory, false);
        return;
      }
      m.bytes.reserve(std::min<size_t>(m.expected, size_t(1) << 20));
      m.open = true;
      return;
    }
    case kQcMetafileData: {
      if (!m.open) return;
      size_t n = length >= 4 ? Get32(payload) : 0;
      if (length < 4 || n > length - 4 || n > m.expected) {
        // More than the start record announced, or a chunk its record does not hold.
        Report(kErrRead, false);
        m = MetafileState{};
        return;
      }
      m.bytes.insert(m.bytes.end(), payload + 4, payload + 4 + n);
      m.expected -= n;
      return;
    }
    case kQcMetafileEnd:
      if (m.open) PlayMetafile(gfx);
      m = MetafileState{};
      return;
  }
}

void PagePass::PlayMetafile(GdiGraphics* gfx) {
  MetafileState& m = metafile_;
  HDC dc = gfx->Context();
  const std::vector<uint8_t>& b = m.bytes;
  HMETAFILE wmf = nullptr;
  HENHMETAFILE emf = nullptr;
  bool placeable = false;
  int16_t box[4] = {};
  if (m.kind) {
    emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
  } else if (b.size() >= kPlaceableHeader && Get32(b.data()) == kPlaceableKey) {
    placeable = true;
    for (int i = 0; i < 4; ++i) box[i] = int16_t(Get16(&b[6 + 2 * size_t(i)]));
    wmf = SetMetaFileBitsEx(UINT(b.size() - kPlaceableHeader), b.data() + kPlaceableHeader);
  } else {
    wmf = SetMetaFileBitsEx(UINT(b.size()), b.data());
  }
  if (!wmf && !emf) return;
  int32_t left = std::min(m.rect[0], m.rect[2]), right = std::max(m.rect[0], m.rect[2]);
  int32_t top = std::min(m.rect[1], m.rect[3]), bottom = std::max(m.rect[1], m.rect[3]);
  auto fail = [&](const char* call) {
    if (reportCall) reportCall(call);
    return false;
  };

  int oldMode = 0;
  POINT oldWindowOrg{}, oldViewportOrg{};
  SIZE oldWindowExt{}, oldViewportExt{};
  bool mapped = false, play = true;
  if (wmf) {
    oldMode = SetMapMode(dc, MM_ANISOTROPIC);
    if (!oldMode) {
      fail("SetMapMode");
      play = false;
    }
    GfxPoint a = gfx->DeviceOf(left, top), c = gfx->DeviceOf(right, bottom);
    int dl = std::min(a.x, c.x), dr = std::max(a.x, c.x), dt = std::min(a.y, c.y), db = std::max(a.y, c.y);
    // An empty place, or one wider or taller than a coordinate can say, is not played.
    const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
    const int64_t deviceWidth = int64_t(dr) - dl, deviceHeight = int64_t(db) - dt;
    if (play && (dr == dl || db == dt || width > INT32_MAX || height > INT32_MAX ||
                 deviceWidth > INT32_MAX || deviceHeight > INT32_MAX))
      play = false;
    if (play) {
      int wl = left, wt = top, ww = int(width), wh = int(height);
      if (placeable) wl = box[0], wt = box[1], ww = box[2] - box[0], wh = box[3] - box[1];
      mapped = true;
      play = (SetWindowOrgEx(dc, wl, wt, &oldWindowOrg) || fail("SetWindowOrgEx")) &&
             (SetWindowExtEx(dc, ww, wh, &oldWindowExt) || fail("SetWindowExtEx")) &&
             (SetViewportOrgEx(dc, dl, dt, &oldViewportOrg) || fail("SetViewportOrgEx")) &&
             (SetViewportExtEx(dc, dr - dl, db - dt, &oldViewportExt) || fail("SetViewportExtEx"));
    }
  }
  int oldBk = SetBkMode(dc, OPAQUE);
  if (!oldBk) fail("SetBkMode");
  COLORREF oldText = SetTextColor(dc, 0x02000000);
  if (oldText == CLR_INVALID) fail("SetTextColor");
  UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  if (oldAlign == GDI_ERROR) fail("SetTextAlign");

  if (emf) {
    // Placed through the block's transform like a Windows metafile, so that it sits at its
    // object's place on the page.
    GfxPoint a = gfx->DeviceOf(left, top), c = gfx->DeviceOf(right, bottom);
    RECT r{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    if (r.right > r.left && r.bottom > r.top) PlayEnhMetaFile(dc, emf, &r);
    DeleteEnhMetaFile(emf);
  } else {
    FilterData data{job_.printOption};
    if (play && !EnumMetaFile(dc, wmf, Filter, LPARAM(&data))) fail("EnumMetaFile");
    DeleteMetaFile(wmf);
    if (mapped) {
      // A failure while putting the mapping back stops the putting back.
      (void)((SetWindowOrgEx(dc, oldWindowOrg.x, oldWindowOrg.y, nullptr) || fail("SetWindowOrgEx")) &&
             (SetWindowExtEx(dc, oldWindowExt.cx, oldWindowExt.cy, nullptr) || fail("SetWindowExtEx")) &&
             (SetViewportOrgEx(dc, oldViewportOrg.x, oldViewportOrg.y, nullptr) || fail("SetViewportOrgEx")) &&
             (SetViewportExtEx(dc, oldViewportExt.cx, oldViewportExt.cy, nullptr) || fail("SetViewportExtEx")));
    }
    if (oldMode && !SetMapMode(dc, oldMode)) fail("SetMapMode");
  }
  if (oldBk) SetBkMode(dc, oldBk);
  if (oldText != CLR_INVALID) SetTextColor(dc, oldText);
  if (oldAlign != GDI_ERROR) SetTextAlign(dc, oldAlign);
}

}  // namespace printhost
