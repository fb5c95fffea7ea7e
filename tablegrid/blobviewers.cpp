// The binary, graphic and OLE field viewers: the binary viewer shows whether a binary field
// holds a value and moves it to and from files; the graphic viewer draws a picture field at the
// column's magnification, or at full size with scroll bars in field view; the OLE viewer draws
// the picture of an OLE field's object through the desktop's OLE bridge.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/bitmap.h"
#include "coresvc/blob.h"
#include "coresvc/dbsvc.h"
#include "coresvc/fonts.h"
#include "coresvc/fsselect.h"
#include "coresvc/resload.h"
#include "layoutrt/data.h"
#include "maker/vnkole32.h"
#include "objsvc/ole2store.h"
#include "kelrun/RTL/olevalue.h"
#include "tgedit.h"
#include "tgole.h"
#include "tgviewers.h"
#include "deskproto/commands.h"

namespace tablegrid {

// ---- Blob values through the engine -----------------------------------------------------------------
int ReadBlobBytes(TableLink* link, BYTE* record, WORD field, bool readOnly, std::vector<BYTE>& out) {
  out.clear();
  hZqeCur cur = link->cursor;
  int r = Engine().openBlob(cur, record, field, readOnly ? ZQE_BLOB_READONLY : ZQE_BLOB_READWRITE);
  if (r) return r;
  DWORD size = 0;
  r = Engine().blobSize(cur, record, field, &size);
  if (!r && size) {
    out.resize(size);
    DWORD got = 0;
    r = Engine().getBlob(cur, record, field, 0, size, out.data(), &got);
    out.resize(r ? 0 : got);
  }
  if (readOnly) Engine().freeBlob(cur, record, field);
  return r;
}

int WriteBlobBytes(TableLink* link, BYTE* record, WORD field, const void* data, DWORD size) {
  hZqeCur cur = link->cursor;
  int r = Engine().openBlob(cur, record, field, ZQE_BLOB_READWRITE);
  if (r) return r;
  r = Engine().truncateBlob(cur, record, field, 0);
  if (!r && size) r = Engine().putBlob(cur, record, field, 0, size, data);
  return r;
}

void DrawPictureIn(BitmapRec* p, HDC dc, const RECT& area, LONG magnification, DWORD a) {
  const int zoom = magnification == -1 ? Bitmap_bestFit(p, area.right - area.left, area.bottom - area.top)
                   : magnification > 0 ? int(magnification)
                                       : 100;
  const DWORD size = Bitmap_dimensions(p, zoom, zoom);
  Bitmap_draw(p, dc, &area, PlaceIn(area, LOWORD(size), HIWORD(size), a), zoom, zoom, SRCCOPY);
}

POINT PlaceIn(const RECT& area, LONG width, LONG height, DWORD a) {
  const LONG roomX = area.right - area.left, roomY = area.bottom - area.top;
  POINT offset;
  offset.x = (a & VIEWER_CENTRE) ? roomX / 2 - width / 2 : (a & VIEWER_RIGHT) ? roomX - width : 0;
  offset.y = (a & VIEWER_VCENTRE) ? roomY / 2 - height / 2 : (a & VIEWER_BOTTOM) ? roomY - height : 0;
  return offset;
}

// ---- OLE objects through the bridge -------------------------------------------------------------------
namespace {

// The short-lived site of one drawing of a stored object: the bridge's part is bound to the
// object's storage on it, draws the picture cached with the object, and goes with the site.
class OleCellSite final : public IKSite {
 public:
  explicit OleCellSite(const RECT& area) : area_(area) {}
  // Binds the bridge's part to the object's storage: false when the bridge refuses either.
  bool bind(IKClassMgr* manager, OLE2STORAGE* object) {
    if (FAILED(manager->CreateObject(kVnkPart, static_cast<IKSite*>(this), &inner_)) || !inner_) return false;
    void* p = nullptr;
    if (FAILED(inner_->QueryInterface(IID_IKPart, &p)) || !p) return false;
    part_ = static_cast<IKPart*>(p);
    part_->Release();  // the inner object counts on the site
    const VnkCreation from{1, 8, nullptr, 0, object->storage};
    return SUCCEEDED(part_->Initialize(static_cast<IKSite*>(this), &from));
  }
  IKPart* part() const { return part_; }
  SIZE extent() const { return extent_; }
  void close() {
    if (part_) part_->Close();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IKSite) {
      *out = static_cast<IKSite*>(this);
      AddRef();
      return S_OK;
    }
    return inner_ ? inner_->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE InPlaceStateChange(BOOL) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSiteRects(RECT* position, RECT* clip) override {
    RECT r = area_;
    if (extent_.cx) r.right = r.left + extent_.cx;
    if (extent_.cy) r.bottom = r.top + extent_.cy;
    if (position) *position = r;
    if (clip) *clip = r;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSiteRect(const RECT*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE SetSiteExtent(const SIZE* size) override {
    if (size) extent_ = *size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetZoom(LONG* scale) override {
    if (scale)
      for (int i = 0; i < 4; ++i) scale[i] = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invalidate(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Focus(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reserved11(DWORD, DWORD, DWORD, DWORD) override { return E_FAIL; }
  void STDMETHODCALLTYPE Reserved12() override {}

 private:
  ~OleCellSite() {
    part_ = nullptr;
    if (inner_) inner_->Release();
  }
  RECT area_;
  SIZE extent_{};
  IUnknown* inner_ = nullptr;
  IKPart* part_ = nullptr;  // not counted
  ULONG refs_ = 1;
};

IKClassMgr* OleBridge() {
  APInfo* app = AppGetInfo();
  return app ? static_cast<IKClassMgr*>(app->oleClassManager) : nullptr;
}

// Pixels of a size in hundredths of a millimetre (a height is stored negative), and back.
LONG HimetricToPixels(LONG v, LONG dpi) { return LONG((std::int64_t(std::labs(v)) * dpi + 1270) / 2540); }
LONG PixelsToHimetric(LONG v, LONG dpi) { return LONG((std::int64_t(v) * 2540 + dpi / 2) / dpi); }

}  // namespace

namespace {
// The object's size in pixels at a resolution: the extent the bridge gives the site of a bound
// part, else the one stored with the object (0 where neither is known).
SIZE NaturalSize(OleCellSite* site, const OLE2STORAGE* object, LONG dpiX, LONG dpiY) {
  const SIZE told = site->extent();
  return SIZE{told.cx ? told.cx : HimetricToPixels(object->extentX, dpiX),
              told.cy ? told.cy : HimetricToPixels(object->extentY, dpiY)};
}
}  // namespace

bool DrawOleObjectIn(OLE2STORAGE* object, HDC dc, const RECT& area, LONG magnification, DWORD a) {
  IKClassMgr* manager = OleBridge();
  if (!object || !object->storage || !manager || !dc) return false;
  auto* site = new (std::nothrow) OleCellSite(area);
  if (!site) return false;
  bool drawn = false;
  if (site->bind(manager, object)) {
    LONG dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpiX <= 0) dpiX = 96;
    if (dpiY <= 0) dpiY = 96;
    const SIZE natural = NaturalSize(site, object, dpiX, dpiY);
    const LONG extentX = natural.cx, extentY = natural.cy;
    const LONG roomX = area.right - area.left, roomY = area.bottom - area.top;
    LONG zoom = magnification > 0 ? magnification : 100;
    if (magnification == -1 && extentX && extentY) zoom = std::min(roomX * 100 / extentX, roomY * 100 / extentY);
    SIZE size{extentX * zoom / 100, extentY * zoom / 100};
    // An object whose size is not known fills the area.
    if (!extentX || !extentY) size = SIZE{roomX, roomY};
    site->SetSiteExtent(&size);
    const POINT offset = PlaceIn(area, size.cx, size.cy, a);
    POINT corner{area.left + offset.x, area.top + offset.y};
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    LPtoDP(dc, &corner, 1);
    // The part draws in hundredths of a millimetre from the object's corner.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, corner.x, corner.y, nullptr);
    SetWindowExtEx(dc, 2540, 2540, nullptr);
    SetViewportExtEx(dc, dpiX, dpiY, nullptr);
    const RECT units{0, 0, PixelsToHimetric(size.cx, dpiX), PixelsToHimetric(size.cy, dpiY)};
    drawn = site->part()->Draw(dc, &units, &units, 16, 0) == S_OK;
    RestoreDC(dc, saved);
  }
  site->close();
  site->Release();
  CoFreeUnusedLibraries();
  return drawn;
}

SIZE OleObjectSize(OLE2STORAGE* object, LONG dpiX, LONG dpiY) {
  IKClassMgr* manager = OleBridge();
  if (!object) return SIZE{};
  if (!object->storage || !manager) return SIZE{HimetricToPixels(object->extentX, dpiX), HimetricToPixels(object->extentY, dpiY)};
  auto* site = new (std::nothrow) OleCellSite(RECT{});
  if (!site) return SIZE{};
  SIZE size{};
  if (site->bind(manager, object)) size = NaturalSize(site, object, dpiX, dpiY);
  site->close();
  site->Release();
  CoFreeUnusedLibraries();
  return size;
}

namespace {

// Runs a verb of a stored object through the bridge's part: the part's answer, E_FAIL without
// the bridge.
HRESULT RunOleVerb(OLE2STORAGE* object, LONG verb) {
  IKClassMgr* manager = OleBridge();
  if (!object || !object->storage || !manager) return E_FAIL;
  auto* site = new (std::nothrow) OleCellSite(RECT{});
  if (!site) return E_OUTOFMEMORY;
  const HRESULT rc = site->bind(manager, object) ? site->part()->DoVerb(verb) : E_FAIL;
  site->close();
  site->Release();
  CoFreeUnusedLibraries();
  return rc;
}

}  // namespace

namespace {

struct BinaryState {
  ViewerState base;
};

struct GraphicState {
  ViewerState base;
  LONG hScroll, vScroll;
};

Blob* BinaryValue(ViewerState* s) { return static_cast<Blob*>(s->value); }
BitmapRec* Picture(ViewerState* s) { return static_cast<BitmapRec*>(s->value); }

void Report(ViewerState* s, int code) { SendMessageA(s->view, TVM_REPORT_ERROR, WPARAM(code), 0); }

// ---- Files ------------------------------------------------------------------------------------------
// What a viewer's file commands differ in: the file kind and dialog texts, and how the value
// goes to and from a file (0 or the code to report).
struct FileCommands {
  LONG saveKind, openKind;
  UINT copyTitle, cutTitle, pasteTitle;
  LONG copyOption, cutOption, pasteOption;
  bool (*blank)(ViewerState* s);
  int (*write)(ViewerState* s, const char* path);
  int (*read)(ViewerState* s, const char* path);
  void (*empty)(ViewerState* s);    // the value emptied by a cut
  void (*changed)(ViewerState* s);  // after the viewer changed its value itself
};

// The file the user chooses in the file dialog, as a full path (FS_NAME_MAX characters):
// 0, 33091 when the dialog was cancelled or gave no name, 33025 (reported) without memory.
int ChooseFile(ViewerState* s, LONG kind, UINT title, LONG option, bool save, char* path) {
  path[0] = 0;
  FSINFO* record = FScreateFSinfo(s->info.desktop, FSF_DATABASES | FSF_NOSERVERS, 1, 0, 0);
  if (!record) {
    Report(s, TV_OUT_OF_MEMORY);
    return TV_OUT_OF_MEMORY;
  }
  if (record->types) record->types[0] = kind;
  char text[256] = "";
  APloadStringA(nullptr, title, text, sizeof text);
  record->title = text;
  record->titleOwned = 0;
  record->helpId = option;
  record->fileName[0] = 0;
  const int chosen = save ? FSfileSave(s->window, record) : FSfileSelect(s->window, record);
  int r = TV_USER_CANCELLED;
  if (chosen && record->fileName[0]) {
    VNMSession* session = nullptr;
    if (s->info.desktop) SendMessageA(s->info.desktop, WM_GETDESKINFO, DESKINFO_SESSION, (LPARAM)&session);
    char name[FS_NAME_MAX];
    lstrcpynA(name, record->fileName, sizeof name);
    if (!session || VNMfullPathname(session, name, path) != 0 || !path[0]) lstrcpynA(path, name, FS_NAME_MAX);
    r = 0;
  }
  record->title = nullptr;
  FSdestroyFSinfo(record);
  return r;
}

// Copy to file (DESKCMD_EDIT_COPY_TO) and cut to file (DESKCMD_EDIT_CUT_TO).
int ToFile(ViewerState* s, const FileCommands& f, bool cut) {
  if (cut && !s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (f.blank(s)) return 0;  // nothing to write: no dialog
  if (cut && !ViewerMayChange(s)) return TV_ACTION_DOES_NOT_APPLY;
  char path[FS_NAME_MAX];
  int r = ChooseFile(s, f.saveKind, cut ? f.cutTitle : f.copyTitle, cut ? f.cutOption : f.copyOption, true, path);
  if (r) return r;
  if ((r = f.write(s, path)) != 0) {
    Report(s, r);
    return r;
  }
  if (cut) {
    f.empty(s);
    if (f.changed) f.changed(s);
  }
  InvalidateRect(s->window, nullptr, TRUE);
  return 0;
}

// Paste from file (DESKCMD_EDIT_PASTE_FROM).
int FromFile(ViewerState* s, const FileCommands& f) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (!s->value) return 0;
  if (!ViewerMayChange(s)) return TV_ACTION_DOES_NOT_APPLY;
  char path[FS_NAME_MAX];
  int r = ChooseFile(s, f.openKind, f.pasteTitle, f.pasteOption, false, path);
  if (r) return r;
  if ((r = f.read(s, path)) != 0) {
    Report(s, r);
    return r;
  }
  if (f.changed) f.changed(s);
  InvalidateRect(s->window, nullptr, TRUE);
  return 0;
}

// The file actions of scripts: 2578 cut to file, 2579 copy to file, 2580 paste from file.
LRESULT FileAction(ViewerState* s, const FileCommands& f, WPARAM action) {
  switch (action) {
    case 2578: return ViewerMayChange(s) ? ToFile(s, f, true) : TV_ACTION_DOES_NOT_APPLY;
    case 2579: return ToFile(s, f, false);
    case 2580: return ViewerMayChange(s) ? FromFile(s, f) : TV_ACTION_DOES_NOT_APPLY;
    default: return TV_ACTION_DOES_NOT_APPLY;
  }
}

// ---- The binary viewer ------------------------------------------------------------------------------
void BinaryPaint(ViewerState* s, HDC dc, const RECT& client) {
  char text[256] = "";
  Blob* b = BinaryValue(s);
  APloadStringA(nullptr, !b || Blob_blank(b) ? 10112 : 10111, text, sizeof text);
  FillRect(dc, &client, GetCachedBrush(s->info.color));
  COLORREF oldColor = SetTextColor(dc, ResolveColor(s->info.textColor));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, ScreenFont(WORD(s->info.fontId)));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  DWORD a = s->info.alignment;
  UINT align = (a & VIEWER_CENTRE) ? TA_CENTER : (a & VIEWER_RIGHT) ? TA_RIGHT : TA_LEFT;
  LONG x = (a & VIEWER_CENTRE) ? (client.left + client.right) / 2 : (a & VIEWER_RIGHT) ? client.right : client.left;
  LONG y = client.top;
  if (a & VIEWER_VCENTRE) {
    y = (client.top + client.bottom - tm.tmHeight) / 2;
  } else if (a & VIEWER_BOTTOM) {
    y = client.bottom;
    align |= TA_BOTTOM;
  }
  UINT oldAlign = SetTextAlign(dc, align);
  ExtTextOutA(dc, x, y, 0, nullptr, text, UINT(std::strlen(text)), nullptr);
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

int BinaryRead(ViewerState* s, const ViewerRecordArgs& args, bool readOnly, void** value) {
  std::vector<BYTE> bytes;
  int r = ReadBlobBytes(args.link, args.record, s->info.fieldNumber, readOnly, bytes);
  if (r) return r;
  Blob* b = bytes.empty() ? Blob_new() : Blob_newOfSize(DWORD(bytes.size()));
  if (!b) return TV_OUT_OF_MEMORY;
  if (!bytes.empty()) {
    void* p = GlobalLock(b->memory);
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(b->memory);
  }
  *value = b;
  s->editBegun = 0;
  return 0;
}

void BinaryReplace(ViewerState* s, void* value) {
  if (s->value) Blob_free(BinaryValue(s));
  s->value = value;
}

void BinaryRelease(ViewerState* s) {
  if (s->value) Blob_free(BinaryValue(s));
  s->value = nullptr;
}

int BinaryWrite(ViewerState* s, const ViewerRecordArgs& args) {
  Blob* b = BinaryValue(s);
  if (!b || Blob_blank(b)) return WriteBlobBytes(args.link, args.record, s->info.fieldNumber, nullptr, 0);
  const void* p = GlobalLock(b->memory);
  int r = WriteBlobBytes(args.link, args.record, s->info.fieldNumber, p, b->size);
  GlobalUnlock(b->memory);
  return r;
}

bool BinaryBlank(ViewerState* s) { return !BinaryValue(s) || Blob_blank(BinaryValue(s)); }

int BinaryClear(ViewerState* s) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (BinaryBlank(s) || !ViewerMayChange(s)) return 0;
  Blob_unbind(BinaryValue(s));
  InvalidateRect(s->window, nullptr, TRUE);
  return 0;
}

int BinaryWriteFile(ViewerState* s, const char* path) { return Blob_writeBlobFile(BinaryValue(s), path) ? 0 : 33044; }
int BinaryReadFile(ViewerState* s, const char* path) { return Blob_readBlobFile(BinaryValue(s), path) ? 0 : 33042; }
void BinaryEmpty(ViewerState* s) { Blob_unbind(BinaryValue(s)); }

// Any file; "Copy To File", "Cut To File", "Paste From File".
const FileCommands kBinaryFiles = {0, 0, 10128, 10129, 10127, 19, 115, 78,
                                   BinaryBlank, BinaryWriteFile, BinaryReadFile, BinaryEmpty, nullptr};

LRESULT BinaryCommand(ViewerState* s, WPARAM id) {
  switch (id) {
    case DESKCMD_EDIT_DELETE: return BinaryClear(s);
    case DESKCMD_EDIT_CUT_TO: return ToFile(s, kBinaryFiles, true);
    case DESKCMD_EDIT_COPY_TO: return ToFile(s, kBinaryFiles, false);
    case DESKCMD_EDIT_PASTE_FROM: return FromFile(s, kBinaryFiles);
    default: return 0;
  }
}

LRESULT BinaryAvailable(ViewerState* s, WPARAM id) {
  switch (id) {
    case DESKCMD_EDIT_DELETE:
    case DESKCMD_EDIT_CUT_TO: return s->info.editable && !BinaryBlank(s);
    case DESKCMD_EDIT_COPY_TO: return !BinaryBlank(s);
    case DESKCMD_EDIT_PASTE_FROM: return s->info.editable && s->value != nullptr;
    default: return 0;
  }
}

bool BinaryKey(ViewerState* s, UINT message, WPARAM key, LPARAM) {
  if (message != WM_KEYDOWN || key != VK_BACK) return false;
  BinaryClear(s);
  return true;
}

LRESULT BinaryMessage(ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case FVM_FIELD_VIEW: return 0;
    case FVM_COMMAND_AVAILABLE: return BinaryAvailable(s, wParam);
    case TV_MENU_COMMAND: return BinaryCommand(s, wParam);
    case FVM_WRITE_VALUE: return BinaryWrite(s, *reinterpret_cast<const ViewerRecordArgs*>(lParam));
    case FVM_IS_BLANK: return BinaryBlank(s) ? 1 : 0;
    case FVM_CHAR: return 0;
    case FVM_KEY_DOWN: return BinaryKey(s, WM_KEYDOWN, wParam, 0) ? 1 : 0;
    case FVM_TAKE_VALUE:
      BinaryReplace(s, reinterpret_cast<void*>(lParam));
      s->editBegun = 0;
      InvalidateRect(s->window, nullptr, TRUE);
      return 1;
    case FVM_ACTION: return FileAction(s, kBinaryFiles, wParam);
    default: *handled = false; return 0;
  }
}

const ViewerClass kBinaryViewer = {sizeof(BinaryState), false, false, false, 0,           nullptr,       BinaryRelease,
                                   nullptr,             BinaryKey, BinaryPaint, BinaryMessage, BinaryRead, BinaryReplace};

// ---- The graphic viewer -----------------------------------------------------------------------------
bool InFieldView(ViewerState* s) { return s->info.fieldView != 0; }

// The scroll bars of field view over content of a size (pixels at 100 percent); out of field
// view none. A width below 0 takes the client's size.
void UpdateScrollBars(GraphicState* g, LONG width, LONG height, SIZE content) {
  HWND w = g->base.window;
  if (!InFieldView(&g->base)) {
    SetScrollRange(w, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    return;
  }
  if (width < 0) {
    RECT r;
    GetClientRect(w, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  auto axis = [&](int bar, LONG excess, LONG& position) {
    if (excess <= 0) {
      SetScrollRange(w, bar, 0, 0, TRUE);
      position = 0;
    } else {
      SetScrollRange(w, bar, 0, excess, TRUE);
      if (position > excess) position = excess;
      SetScrollPos(w, bar, position, TRUE);
    }
  };
  axis(SB_HORZ, content.cx - width, g->hScroll);
  axis(SB_VERT, content.cy - height, g->vScroll);
  // A bar that came or went changes the room of the other axis: once more over what is left.
  RECT r;
  GetClientRect(w, &r);
  if (r.right - r.left != width || r.bottom - r.top != height) {
    axis(SB_HORZ, content.cx - (r.right - r.left), g->hScroll);
    axis(SB_VERT, content.cy - (r.bottom - r.top), g->vScroll);
  }
}

SIZE PictureSize(ViewerState* s) {
  BitmapRec* p = Picture(s);
  return p ? SIZE{Bitmap_width(p), Bitmap_height(p)} : SIZE{};
}
void UpdateScrollBars(GraphicState* g, LONG width, LONG height) { UpdateScrollBars(g, width, height, PictureSize(&g->base)); }

void GraphicPaint(ViewerState* s, HDC dc, const RECT& client) {
  GraphicState* g = reinterpret_cast<GraphicState*>(s);
  FillRect(dc, &client, GetCachedBrush(s->info.color));
  BitmapRec* p = Picture(s);
  if (!p || Bitmap_blank(p)) return;
  if (!InFieldView(s)) {
    DrawPictureIn(p, dc, client, s->info.magnification, s->info.alignment);
    return;
  }
  Bitmap_draw(p, dc, &client, POINT{-g->hScroll, -g->vScroll}, 100, 100, SRCCOPY);
}

int GraphicRead(ViewerState* s, const ViewerRecordArgs& args, bool readOnly, void** value) {
  std::vector<BYTE> bytes;
  int r = ReadBlobBytes(args.link, args.record, s->info.fieldNumber, readOnly, bytes);
  if (r) return r;
  // The field's layout, as forms read and write it (a bare packed DIB is taken too).
  BitmapRec* p = nullptr;
  if ((r = FBbitmapFromBytes(bytes.data(), bytes.size(), &p)) != 0) return r;
  *value = p;
  s->editBegun = 0;
  return 0;
}

void GraphicReplace(ViewerState* s, void* value) {
  if (s->value) Bitmap_free(Picture(s));
  s->value = value;
}

void GraphicRelease(ViewerState* s) {
  if (s->value) Bitmap_free(Picture(s));
  s->value = nullptr;
}

bool GraphicBlank(ViewerState* s) { return !Picture(s) || Bitmap_blank(Picture(s)); }

int GraphicWrite(ViewerState* s, const ViewerRecordArgs& args) {
  HGLOBAL stored = nullptr;
  std::uint32_t size = 0;
  if (int r = FBbitmapToBytes(Picture(s), &stored, &size)) return r;
  const void* bytes = stored ? GlobalLock(stored) : nullptr;
  int r = WriteBlobBytes(args.link, args.record, s->info.fieldNumber, bytes, bytes ? DWORD(size) : 0);
  if (stored) {
    GlobalUnlock(stored);
    GlobalFree(stored);
  }
  return r;
}

int GraphicClear(ViewerState* s) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (GraphicBlank(s) || !ViewerMayChange(s)) return 0;
  Bitmap_unbind(Picture(s));
  UpdateScrollBars(reinterpret_cast<GraphicState*>(s), -1, -1);
  InvalidateRect(s->window, nullptr, TRUE);
  return 0;
}

int GraphicWriteFile(ViewerState* s, const char* path) { return Bitmap_writeBmpFile(Picture(s), path); }
int GraphicReadFile(ViewerState* s, const char* path) { return Bitmap_readBmpFile(Picture(s), path); }
void GraphicEmpty(ViewerState* s) { Bitmap_unbind(Picture(s)); }
void GraphicChanged(ViewerState* s) { UpdateScrollBars(reinterpret_cast<GraphicState*>(s), -1, -1); }

// Graphic files; "Copy To Graphic File", "Cut To Graphic File", "Paste From Graphic File".
const FileCommands kGraphicFiles = {23, 7, 10125, 10126, 10124, 23, 23, 79,
                                    GraphicBlank, GraphicWriteFile, GraphicReadFile, GraphicEmpty, GraphicChanged};

LRESULT GraphicCommand(ViewerState* s, WPARAM id) {
  GraphicState* g = reinterpret_cast<GraphicState*>(s);
  switch (id) {
    case DESKCMD_EDIT_COPY:
      if (!GraphicBlank(s)) Bitmap_copy(Picture(s), s->window, 1);
      return 0;
    case DESKCMD_EDIT_CUT:
      if (!s->info.editable) {
        ViewerNotify(s, VN_READ_ONLY);
        return 0;
      }
      if (GraphicBlank(s) || !ViewerMayChange(s)) return 0;
      Bitmap_copy(Picture(s), s->window, 1);
      Bitmap_unbind(Picture(s));
      UpdateScrollBars(g, -1, -1);
      InvalidateRect(s->window, nullptr, TRUE);
      return 0;
    case DESKCMD_EDIT_PASTE:
      if (!s->info.editable) {
        ViewerNotify(s, VN_READ_ONLY);
        return 0;
      }
      if (!Picture(s) || !ViewerMayChange(s)) return 0;
      if (!Bitmap_paste(Picture(s), s->window)) Report(s, 33071);
      UpdateScrollBars(g, -1, -1);
      InvalidateRect(s->window, nullptr, TRUE);
      return 0;
    case DESKCMD_EDIT_DELETE: return GraphicClear(s);
    case DESKCMD_EDIT_CUT_TO: return ToFile(s, kGraphicFiles, true);
    case DESKCMD_EDIT_COPY_TO: return ToFile(s, kGraphicFiles, false);
    case DESKCMD_EDIT_PASTE_FROM: return FromFile(s, kGraphicFiles);
    default: return 0;
  }
}

LRESULT GraphicAvailable(ViewerState* s, WPARAM id, LPARAM report) {
  switch (id) {
    case DESKCMD_EDIT_CUT:
    case DESKCMD_EDIT_DELETE:
    case DESKCMD_EDIT_CUT_TO: return s->info.editable && !GraphicBlank(s);
    case DESKCMD_EDIT_COPY:
    case DESKCMD_EDIT_COPY_TO: return !GraphicBlank(s);
    case DESKCMD_EDIT_PASTE:
      if (s->info.editable && Picture(s) && Bitmap_canPaste(s->window)) return 1;
      if (report) Report(s, 33071);
      return 0;
    case DESKCMD_EDIT_PASTE_FROM: return s->info.editable && Picture(s);
    default: return 0;
  }
}

void Scroll(GraphicState* g, int bar, int code, int thumb) {
  RECT r;
  GetClientRect(g->base.window, &r);
  LONG page = bar == SB_HORZ ? r.right - r.left : r.bottom - r.top;
  int low = 0, high = 0;
  GetScrollRange(g->base.window, bar, &low, &high);
  LONG& position = bar == SB_HORZ ? g->hScroll : g->vScroll;
  LONG next = position;
  switch (code) {
    case SB_LINEUP: next -= 1; break;
    case SB_LINEDOWN: next += 1; break;
    case SB_PAGEUP: next -= page; break;
    case SB_PAGEDOWN: next += page; break;
    case SB_THUMBPOSITION: next = thumb; break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = high; break;
    default: return;
  }
  if (next < low) next = low;
  if (next > high) next = high;
  if (next == position || !g->base.redraw) return;
  LONG delta = position - next;
  position = next;
  SetScrollPos(g->base.window, bar, next, TRUE);
  if (bar == SB_HORZ)
    ScrollWindow(g->base.window, delta, 0, nullptr, nullptr);
  else
    ScrollWindow(g->base.window, 0, delta, nullptr, nullptr);
  InvalidateRect(g->base.window, nullptr, FALSE);
}

bool GraphicKey(ViewerState* s, UINT message, WPARAM key, LPARAM) {
  if (message != WM_KEYDOWN) return false;
  GraphicState* g = reinterpret_cast<GraphicState*>(s);
  if (key == VK_BACK) {
    GraphicClear(s);
    return true;
  }
  if (!InFieldView(s)) return false;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_HOME: Scroll(g, SB_VERT, SB_TOP, 0); Scroll(g, SB_HORZ, SB_TOP, 0); return true;
    case VK_END: Scroll(g, SB_VERT, SB_BOTTOM, 0); Scroll(g, SB_HORZ, SB_BOTTOM, 0); return true;
    case VK_LEFT: Scroll(g, SB_HORZ, ctrl ? SB_PAGEUP : SB_LINEUP, 0); return true;
    case VK_RIGHT: Scroll(g, SB_HORZ, ctrl ? SB_PAGEDOWN : SB_LINEDOWN, 0); return true;
    default: return false;
  }
}

LRESULT GraphicMessage(ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  GraphicState* g = reinterpret_cast<GraphicState*>(s);
  *handled = true;
  switch (message) {
    case WM_SIZE: UpdateScrollBars(g, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_HSCROLL: Scroll(g, SB_HORZ, LOWORD(wParam), SHORT(HIWORD(wParam))); return 0;
    case WM_VSCROLL: Scroll(g, SB_VERT, LOWORD(wParam), SHORT(HIWORD(wParam))); return 0;
    case WM_LBUTTONDBLCLK: SendMessageA(s->view, InFieldView(s) ? 1304 : 1303, 0, 0); return 0;
    case FVM_FIELD_VIEW:
      s->info.fieldView = LONG(wParam);
      ViewerNotify(s, wParam ? VN_FIELD_VIEW_ON : VN_FIELD_VIEW_OFF);
      UpdateScrollBars(g, -1, -1);
      InvalidateRect(s->window, nullptr, TRUE);
      return 0;
    case FVM_COMMAND_AVAILABLE: return GraphicAvailable(s, wParam, lParam);
    case TV_MENU_COMMAND: return GraphicCommand(s, wParam);
    case FVM_WRITE_VALUE: return GraphicWrite(s, *reinterpret_cast<const ViewerRecordArgs*>(lParam));
    case FVM_IS_BLANK: return GraphicBlank(s) ? 1 : 0;
    case FVM_CHAR: return 0;
    case FVM_KEY_DOWN: return GraphicKey(s, WM_KEYDOWN, wParam, 0) ? 1 : 0;
    case FVM_TAKE_VALUE:
      GraphicReplace(s, reinterpret_cast<void*>(lParam));
      s->editBegun = 0;
      InvalidateRect(s->window, nullptr, TRUE);
      return 1;
    case 1495: return s->info.editable ? 2 : 0;
    case FVM_ACTION: return FileAction(s, kGraphicFiles, wParam);
    default: *handled = false; return 0;
  }
}

bool GraphicFieldView(ViewerState* s) { return InFieldView(s); }

const ViewerClass kGraphicViewer = {sizeof(GraphicState), false, false, true, 0, nullptr, GraphicRelease,
                                    GraphicFieldView, GraphicKey, GraphicPaint, GraphicMessage, GraphicRead,
                                    GraphicReplace};

// ---- The OLE viewer ---------------------------------------------------------------------------------
// The object of an OLE field, its storage record, drawn through the bridge at the column's
// magnification (at full size in field view). No OLE server can be reached here: opening the
// object or running a verb says so and the insert dialog of the bridge is not there. Objects
// travel through the clipboard of OLE objects as their storages, and what is read or pasted is
// written back as it stands.
// Its field view scrolls as the graphic viewer's does, over the object at its full size.
struct OleState {
  GraphicState scrolled;
  LONG pasteLink;  // the last paste was a paste link: "Link Source" is the first drop format
};

OLE2STORAGE* OleObject(ViewerState* s) { return static_cast<OLE2STORAGE*>(s->value); }
OleState* OleOf(ViewerState* s) { return reinterpret_cast<OleState*>(s); }

constexpr int kOleCutFailed = 33811, kOleCopyFailed = 33812, kOlePasteFailed = 33068, kOlePasteLinkFailed = 33069,
              kOleInsertFailed = 33070, kOleUpdateFailed = 33073, kOleNoServer = 33051;
constexpr LONG kPrimaryVerb = 0;
constexpr DWORD kLinkedObject = 1;

// The object's size at 100 percent on the screen; none when its size is not known.
SIZE OleSize(ViewerState* s) {
  if (!OleObject(s)) return SIZE{};
  HDC screen = GetDC(nullptr);
  LONG dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0, dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return OleObjectSize(OleObject(s), dpiX > 0 ? dpiX : 96, dpiY > 0 ? dpiY : 96);
}
void OleScrollBars(ViewerState* s) { UpdateScrollBars(&OleOf(s)->scrolled, -1, -1, OleSize(s)); }

void OlePaint(ViewerState* s, HDC dc, const RECT& client) {
  FillRect(dc, &client, GetCachedBrush(s->info.color));
  if (!OleObject(s)) return;
  if (!InFieldView(s)) {
    DrawOleObjectIn(OleObject(s), dc, client, s->info.magnification, s->info.alignment);
    return;
  }
  // At full size, moved by the scroll positions; an object without a size fills the window.
  const GraphicState& g = OleOf(s)->scrolled;
  const SIZE size = OleSize(s);
  RECT area = client;
  if (size.cx && size.cy) {
    area.left -= g.hScroll, area.top -= g.vScroll;
    area.right = area.left + std::max(size.cx, client.right - client.left);
    area.bottom = area.top + std::max(size.cy, client.bottom - client.top);
  }
  DrawOleObjectIn(OleObject(s), dc, area, 100, 0);
}

int OleRead(ViewerState* s, const ViewerRecordArgs& args, bool readOnly, void** value) {
  OLE2STORAGE* object = nullptr;
  std::uint32_t flags = 0;
  const int r = FBreadOle2ObjBlob(std::uint32_t(args.link->cursor), args.record, s->info.fieldNumber,
                                  s->info.field.subType, &object, &flags, readOnly ? 1 : 0);
  if (r) return r;  // a failed read keeps the old object
  *value = object;
  s->editBegun = 0;
  return 0;
}

void OleReplace(ViewerState* s, void* value) {
  if (s->value) KillOLE2(OleObject(s));
  s->value = value;
  OleScrollBars(s);
}

void OleRelease(ViewerState* s) { OleReplace(s, nullptr); }

// The object read or pasted is written back as it stands: no server can have changed it here.
int OleWrite(ViewerState* s, const ViewerRecordArgs& args) {
  return FBwriteOle2ObjBlob(std::uint32_t(args.link->cursor), args.record, s->info.fieldNumber, s->info.field.subType,
                            OleObject(s));
}

// A new object in place of the old one (paste, drop): the old one goes only when there is one.
bool OleTakeNew(ViewerState* s, OLE2STORAGE* object) {
  if (!object) return false;
  OleReplace(s, object);
  InvalidateRect(s->window, nullptr, TRUE);
  UpdateWindow(s->window);
  return true;
}

int OleDelete(ViewerState* s) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (!OleObject(s) || !ViewerMayChange(s)) return 0;
  OleRelease(s);
  InvalidateRect(s->window, nullptr, TRUE);
  return 0;
}

// The object onto the clipboard of OLE objects, as a link too when it is linked.
int OleCopy(ViewerState* s) {
  OLE2STORAGE* object = OleObject(s);
  if (!object) return 0;
  return kelOleClipboardPut(object, object->kind == kLinkedObject) ? 0 : kOleCopyFailed;
}

// A cut deletes the object only once it is on the clipboard.
int OleCut(ViewerState* s) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (!OleObject(s) || !ViewerMayChange(s)) return 0;
  if (OleCopy(s)) return kOleCutFailed;
  OleRelease(s);
  InvalidateRect(s->window, nullptr, TRUE);
  return 0;
}

// The clipboard's object in place of the field's; a failed paste keeps the old object.
int OlePaste(ViewerState* s, bool link, bool report = true) {
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (!ViewerMayChange(s)) return 0;
  OleOf(s)->pasteLink = link ? 1 : 0;
  if (OleTakeNew(s, static_cast<OLE2STORAGE*>(kelOleClipboardTake(link ? 1 : 0)))) return 0;
  const int r = link ? kOlePasteLinkFailed : kOlePasteFailed;
  if (report) Report(s, r);
  return r;
}

// Opening the object (double click, 1489): its server is started through the bridge.
int OleOpen(ViewerState* s) {
  if (!OleObject(s)) return 1;
  if (!s->info.editable) {
    ViewerNotify(s, VN_READ_ONLY);
    return 0;
  }
  if (!ViewerMayChange(s)) return 0;
  if (FAILED(RunOleVerb(OleObject(s), kPrimaryVerb))) {
    Report(s, kOleNoServer);
    return 0;
  }
  return 1;
}

// A paste goes through the drop target of the view's container: without one nothing is pasted.
bool OleCanPaste(ViewerState* s, int link) {
  if (!s->info.editable) return false;
  IUnknown* target = OleDropTargetOf(ViewOf(s->view));
  const bool can = CanPasteOLE2(s->info.desktop, link, nullptr, target) != 0;
  if (target) target->Release();
  return can;
}

// The two formats a drop takes, the one of the last paste first.
LRESULT OleDropFormat(ViewerState* s, WPARAM index, void* entry) {
  if (!s->info.editable || index > 1 || !entry) return 0;
  const bool linkFirst = OleOf(s)->pasteLink != 0;
  const char* name = (index == 0) == linkFirst ? "Link Source" : "Embed Source";
  auto* e = static_cast<std::uint8_t*>(entry);
  std::memset(e, 0, 140);
  const std::uint32_t format = RegisterClipboardFormatA(name), medium = 8, linkable = 1;
  std::memcpy(e, &format, 4);
  static constexpr WCHAR kPlaceholder[] = {'%', 's', 0};
  std::memcpy(e + 4, kPlaceholder, sizeof kPlaceholder);
  std::memcpy(e + 68, kPlaceholder, sizeof kPlaceholder);
  std::memcpy(e + 132, &medium, 4);
  std::memcpy(e + 136, &linkable, 4);
  return 1;
}

LRESULT OleDragFeedback(ViewerState* s, const POINT* at) {
  if (!at) return 0;
  if (HDC dc = GetDC(s->window)) {
    const RECT r{at->x - 5, at->y - 5, at->x + 5, at->y + 5};
    InvertRect(dc, &r);
    ReleaseDC(s->window, dc);
  }
  return 1;
}

// A dropped object's storage takes the field's object's place.
LRESULT OleDrop(ViewerState* s, const OleDropRecord* drop) {
  if (!drop || !s->info.editable || !ViewerMayChange(s)) return 0;
  return OleTakeNew(s, OleStorageOfDrop(drop->data)) ? 1 : 0;
}

LRESULT OleAvailable(ViewerState* s, WPARAM id, LPARAM report) {
  const bool object = OleObject(s) != nullptr;
  switch (id) {
    case DESKCMD_EDIT_CUT:
    case DESKCMD_EDIT_DELETE: return s->info.editable && object;
    case DESKCMD_EDIT_COPY: return object;
    case DESKCMD_EDIT_PASTE:
    case DESKCMD_EDIT_PASTE_LINK:
      if (OleCanPaste(s, id == DESKCMD_EDIT_PASTE_LINK)) return 1;
      if (report) Report(s, id == DESKCMD_EDIT_PASTE_LINK ? kOlePasteLinkFailed : kOlePasteFailed);
      return 0;
    case DESKCMD_EDIT_INSERT_OBJECT: return s->info.editable;
    default: return 0;  // links: no link of an object can be followed here
  }
}

LRESULT OleCommand(ViewerState* s, WPARAM id) {
  switch (id) {
    case DESKCMD_EDIT_COPY:
      if (const int r = OleCopy(s)) Report(s, r);
      return 0;
    case DESKCMD_EDIT_CUT:
      if (const int r = OleCut(s)) Report(s, r);
      return 0;
    case DESKCMD_EDIT_DELETE: return OleDelete(s);
    case DESKCMD_EDIT_PASTE: return OlePaste(s, false);
    case DESKCMD_EDIT_PASTE_LINK: return OlePaste(s, true);
    case DESKCMD_EDIT_INSERT_OBJECT:
      if (!s->info.editable || !ViewerMayChange(s)) return 0;
      Report(s, kOleInsertFailed);  // the bridge has no insert dialog
      return 0;
    default: return 0;
  }
}

// Scripts' editing actions: 0 on success, else the action's failure code; 34366 for others.
LRESULT OleAction(ViewerState* s, WPARAM action) {
  if (const int gate = ViewerActionGate(s, LONG(action))) return gate;
  switch (action) {
    case 2568: OleDelete(s); return 0;
    case 2569: return OleCut(s);
    case 2570: return OleCopy(s);
    case 2573: return OlePaste(s, false, false);
    case 2586: return OleOpen(s) ? 0 : kOleNoServer;
    case 2595: return OlePaste(s, true, false);
    case 2596: return kOleInsertFailed;
    case 2597: return kOleUpdateFailed;  // no object here is linked
    default: return TV_ACTION_DOES_NOT_APPLY;
  }
}

// Backspace deletes the object; in field view Home, End, Left and Right scroll as the graphic
// viewer's keys do.
bool OleKey(ViewerState* s, UINT message, WPARAM key, LPARAM) {
  if (message != WM_KEYDOWN || GetKeyState(VK_MENU) < 0) return false;
  if (key == VK_BACK) {
    OleDelete(s);
    return true;
  }
  if (!InFieldView(s) || GetKeyState(VK_SHIFT) < 0) return false;
  GraphicState* g = &OleOf(s)->scrolled;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_HOME:
    case VK_END:
      if (ctrl) return false;
      Scroll(g, SB_VERT, key == VK_HOME ? SB_TOP : SB_BOTTOM, 0);
      Scroll(g, SB_HORZ, key == VK_HOME ? SB_TOP : SB_BOTTOM, 0);
      return true;
    case VK_LEFT: Scroll(g, SB_HORZ, ctrl ? SB_PAGEUP : SB_LINEUP, 0); return true;
    case VK_RIGHT: Scroll(g, SB_HORZ, ctrl ? SB_PAGEDOWN : SB_LINEDOWN, 0); return true;
    default: return false;
  }
}

LRESULT OleMessage(ViewerState* s, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case WM_LBUTTONDBLCLK: OleOpen(s); return 0;
    case WM_SIZE: UpdateScrollBars(&OleOf(s)->scrolled, LOWORD(lParam), HIWORD(lParam), OleSize(s)); return 0;
    case WM_HSCROLL: Scroll(&OleOf(s)->scrolled, SB_HORZ, LOWORD(wParam), SHORT(HIWORD(wParam))); return 0;
    case WM_VSCROLL: Scroll(&OleOf(s)->scrolled, SB_VERT, LOWORD(wParam), SHORT(HIWORD(wParam))); return 0;
    case FVM_FIELD_VIEW:
      s->info.fieldView = LONG(wParam);
      ViewerNotify(s, wParam ? VN_FIELD_VIEW_ON : VN_FIELD_VIEW_OFF);
      OleScrollBars(s);
      InvalidateRect(s->window, nullptr, TRUE);
      return 0;
    case FVM_COMMAND_AVAILABLE: return OleAvailable(s, wParam, lParam);
    case TV_MENU_COMMAND: return OleCommand(s, wParam);
    case FVM_WRITE_VALUE: return OleWrite(s, *reinterpret_cast<const ViewerRecordArgs*>(lParam));
    case FVM_IS_BLANK: return OleObject(s) ? 0 : 1;
    case FVM_CHAR: return 0;
    case FVM_KEY_DOWN: return OleKey(s, WM_KEYDOWN, wParam, 0) ? 1 : 0;
    case FVM_TAKE_VALUE:
      OleReplace(s, reinterpret_cast<void*>(lParam));
      s->editBegun = 0;
      InvalidateRect(s->window, nullptr, TRUE);
      return 1;
    case FVM_OPEN_OBJECT: return OleOpen(s);
    case FVM_ACTION: return OleAction(s, wParam);
    case FVM_DEACTIVATE: return 0;  // no object is ever active here
    case FVM_DROP_FORMAT_COUNT: return s->info.editable ? 2 : 0;
    case FVM_DROP_FORMAT: return OleDropFormat(s, wParam, reinterpret_cast<void*>(lParam));
    case FVM_DRAG_FEEDBACK: return OleDragFeedback(s, reinterpret_cast<const POINT*>(lParam));
    case FVM_DROP: return OleDrop(s, reinterpret_cast<const OleDropRecord*>(lParam));
    case 1499: return 0;  // the bridge's parts have no verbs
    case 1500: return 0;
    case FVM_IN_PLACE_ACTIVE: return 0;
    default: *handled = false; return 0;
  }
}

const ViewerClass kOleViewer = {sizeof(OleState), false, true, true, 0, nullptr, OleRelease, GraphicFieldView,
                                OleKey, OlePaint, OleMessage, OleRead, OleReplace};

LRESULT WINAPI BinaryProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ViewerWindowProc(kBinaryViewer, w, m, wp, lp); }
LRESULT WINAPI GraphicProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ViewerWindowProc(kGraphicViewer, w, m, wp, lp); }
LRESULT WINAPI OleProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ViewerWindowProc(kOleViewer, w, m, wp, lp); }

}  // namespace

bool RegisterBlobViewerClasses(HINSTANCE instance) {
  return RegisterViewerClass(instance, BINARY_VIEWER_CLASS, BinaryProc, IDC_ARROW) &&
         RegisterViewerClass(instance, GRAPHIC_VIEWER_CLASS, GraphicProc, IDC_ARROW) &&
         RegisterViewerClass(instance, OLE_VIEWER_CLASS, OleProc, IDC_ARROW) &&
         RegisterMemoViewerClass(instance);
}

const char* ViewerClassFor(const ZqeFieldDesc& d) {
  if (d.type != ZQE_FLD_BLOB) return FIELD_EDITOR_CLASS;
  switch (d.subType) {
    case 23:
    case 28: return BINARY_VIEWER_CLASS;
    case 26: return GRAPHIC_VIEWER_CLASS;
    case 22:
    case 24: return MEMO_VIEWER_CLASS;
    case 25:
    case 27: return OLE_VIEWER_CLASS;
    default: return nullptr;
  }
}

}  // namespace tablegrid
