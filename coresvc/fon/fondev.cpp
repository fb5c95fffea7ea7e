// Device fonts: a GDI font made for a font id on the screen at a zoom and angle or on the
// printer, the text metrics of the last font made per entry, and the logical-font view of an
// id. Every font made here belongs to the caller.
#include "coresvc/startup.h"
#include "fonint.h"

namespace coresvc::fon {

namespace {

// Turns a font entry into a GDI font for one device. The open calls find the entry through
// DeviceEntry, then MakeScreenFont or MakePrinterFont works out height, character set and angle,
// DeviceLog fills the LOGFONTA, and MakeAndRead creates the font and reads its metrics. Metrics,
// zoom and angle stay in the entry, where fonGetTextMetrics later uses the zoom and angle to
// choose which metrics to return.
LOGFONTA DeviceLog(const FontRec& r, LONG height, BYTE charSet, const FaceEntry* face, int angle) {
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfEscapement = log.lfOrientation = angle;
  log.lfWeight = (r.attributes & (FONATTR_BOLD | FONATTR_BOLDITALIC)) ? FW_BOLD : FW_NORMAL;
  log.lfItalic = (r.attributes & (FONATTR_ITALIC | FONATTR_BOLDITALIC)) ? 1 : 0;
  log.lfUnderline = (r.attributes & FONATTR_UNDERLINE) ? 1 : 0;
  log.lfStrikeOut = (r.attributes & FONATTR_STRIKEOUT) ? 1 : 0;
  log.lfCharSet = charSet;
  log.lfQuality = DRAFT_QUALITY;
  if (face) {
    log.lfPitchAndFamily = face->log.lfPitchAndFamily;
    lstrcpynA(log.lfFaceName, face->log.lfFaceName, LF_FACESIZE);
  } else {
    log.lfPitchAndFamily = r.pitchAndFamily;
    lstrcpynA(log.lfFaceName, r.faceName, LF_FACESIZE);
  }
  return log;
}

// The new font is selected out again before returning, since a font should not be deleted while a
// context still holds it, and the caller has to delete it. On failure the metrics keep their old
// values.
HFONT MakeAndRead(HDC ic, const LOGFONTA& log, TEXTMETRICA* metrics) {
  HFONT font = CreateFontIndirectA(&log);
  if (!font) return nullptr;
  HGDIOBJ previous = SelectObject(ic, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(ic, &tm);
  SelectObject(ic, previous);
  *metrics = tm;
  return font;
}

void ClearHandles(FontEntry& e) { e.screenFont = e.printerFont = e.zoomedFont = e.rotatedFont = nullptr; }

}  // namespace

HFONT MakeScreenFont(FontEntry& e, LONG zoom, int angle) {
  EnsureICs();
  const FontRec& r = e.record;
  const FaceEntry* face = e.screenFace;
  bool raster = face && (face->fontType & RASTER_FONTTYPE);
  LONG listed = face && face->sizeCount > 0 ? face->heights[e.screenSizeIndex] : 0;
  // Sizes are in 1/1440 inch: 240 at 96 pixels per inch gives 240 * 96 / 1440 = 16 pixels.
  LONG exact = LONG(unsigned(WORD(r.size)) * unsigned(ScreenLogPixelsY) / 1440u);
  LONG height = raster ? listed : exact;
  BYTE charSet = face ? (face->scriptCount > 0 ? BYTE(face->scripts[e.scriptIndex]) : face->log.lfCharSet) : r.charSet;
  if (zoom == 0) zoom = 1024;
  bool zoomed = zoom != 1024, rotated = angle != 0;
  e.zoom = zoomed ? zoom : 1024;
  // 1024 is unscaled, so 2048 turns 16 into 32. The wide product keeps a large height times zoom
  // from overflowing.
  if (zoomed) height = LONG((long long)height * zoom / 1024);
  if (rotated)
    e.screenAngle = SHORT(angle);
  else if (zoomed)
    e.screenAngle = 0;
  // GDI reads a positive height as the cell height and a negative one as the character height, so
  // the sign must follow the same raster test as the value.
  LOGFONTA log = DeviceLog(r, raster ? height : -height, charSet, face, angle);
  HFONT font = MakeAndRead(S().screenIC, log, (zoomed || rotated) ? &e.zoomedMetrics : &e.screenMetrics);
  ClearHandles(e);
  return font;
}

HFONT MakePrinterFont(FontEntry& e, int angle) {
  State& s = S();
  EnsureICs();
  const FontRec& r = e.record;
  const FaceEntry* face = e.printerFace ? e.printerFace : e.screenFace;
  // Must switch together with face, as an index has meaning just in the heights of its own face.
  SHORT index = e.printerFace ? e.printerSizeIndex : e.screenSizeIndex;
  bool raster = face && (face->fontType & RASTER_FONTTYPE);
  LONG listed = face && face->sizeCount > 0 ? face->heights[index] : 0;
  LONG exact = LONG(r.size) * LogPixelsY(FON_PRINTER) / 1440;
  // The reverse of the screen rule: a raster printer face takes the exact height.
  LONG height = raster ? exact : (listed ? listed : exact);
  BYTE charSet = face ? (face->scriptCount > 0 ? BYTE(face->scripts[e.scriptIndex]) : face->log.lfCharSet) : r.charSet;
  if (angle != 0) e.printerAngle = SHORT(angle);
  LOGFONTA log = DeviceLog(r, raster ? height : -height, charSet, face, angle);
  HFONT font =
      MakeAndRead(s.printerIC ? s.printerIC : s.screenIC, log, angle != 0 ? &e.rotatedMetrics : &e.printerMetrics);
  ClearHandles(e);
  return font;
}

}  // namespace coresvc::fon

using namespace coresvc::fon;

namespace {

FontEntry* DeviceEntry(FontId id, int context) {
  // A merge id takes the default of the context asked for; id 0 takes the design context's
  // default, whatever the context.
  if (IsMerge(id)) id = fonGetDefaultFont(context);
  if (id == 0) id = fonGetDefaultFont(S().designContext);
  return Entry(id);
}

}  // namespace

SRVAPI HFONT fonOpenFont(FontId id, int context, LONG zoom) {
  FontEntry* e = DeviceEntry(id, context);
  if (!e) return nullptr;
  if (context == FON_SCREEN) return MakeScreenFont(*e, zoom, 0);
  EnsureICs();
  if (S().havePrinter) return MakePrinterFont(*e, 0);
  // With no printer the screen stands in, unscaled: the caller's zoom is not used here.
  return MakeScreenFont(*e, 1024, 0);
}

SRVAPI HFONT fonOpenRotFont(FontId id, int context, LONG zoom, int angle) {
  FontEntry* e = DeviceEntry(id, context);
  if (!e) return nullptr;
  if (context == FON_SCREEN) return MakeScreenFont(*e, zoom, angle);
  return MakePrinterFont(*e, angle);
}

SRVAPI int fonCloseFont(HWND, FontId id) {
  if (id == 0) return 0;
  FontEntry* e = Entry(id);
  if (!e) return 0;
  if (e->zoomedFont) {
    DeleteObject(e->zoomedFont);
    e->zoomedFont = nullptr;
    e->screenAngle = 0;
    e->zoom = 1024;
  }
  return 1;
}

// The pointer leads into the entry, so a later open of the same id can change what it shows. A
// merge id gives null, while an id without an entry falls back to the design context's default
// font.
SRVAPI const TEXTMETRICA* fonGetTextMetrics(FontId id, int context) {
  if (IsMerge(id)) return nullptr;
  FontEntry* e = Entry(Real(id));
  if (!e) e = Entry(fonGetDefaultFont(S().designContext));
  if (!e) return nullptr;
  if (context == FON_SCREEN) {
    LONG zoom = e->zoom ? e->zoom : 1024;
    return (zoom != 1024 || e->screenAngle != 0) ? &e->zoomedMetrics : &e->screenMetrics;
  }
  return e->printerAngle != 0 ? &e->rotatedMetrics : &e->printerMetrics;
}

// The result sits in one static buffer that the next call overwrites, so callers must copy what
// they keep. Unlike in DeviceLog, weight, angles and face name come straight from the record; the
// face supplies just the height.
SRVAPI const LOGFONTA* fonGetLogFont(HWND, FontId id) {
  static LOGFONTA log;
  FontEntry* e = IsMerge(id) ? nullptr : Entry(Real(id));
  if (!e) e = Entry(fonGetDefaultFont(S().designContext));
  if (!e) return nullptr;
  bool screen = S().designContext == FON_SCREEN;
  const FaceEntry* face = screen ? e->screenFace : (e->printerFace ? e->printerFace : e->screenFace);
  SHORT index = screen || !e->printerFace ? e->screenSizeIndex : e->printerSizeIndex;
  const FontRec& r = e->record;
  log = LOGFONTA{};
  log.lfHeight = face && face->sizeCount > 0 ? face->heights[index] : 0;
  log.lfEscapement = r.escapement;
  log.lfOrientation = r.orientation;
  log.lfWeight = r.weight;
  log.lfItalic = (r.attributes & (FONATTR_ITALIC | FONATTR_BOLDITALIC)) ? 1 : 0;
  log.lfUnderline = (r.attributes & FONATTR_UNDERLINE) ? 1 : 0;
  log.lfStrikeOut = (r.attributes & FONATTR_STRIKEOUT) ? 1 : 0;
  log.lfCharSet = r.charSet;
  log.lfQuality = DRAFT_QUALITY;
  log.lfPitchAndFamily = r.pitchAndFamily;
  lstrcpynA(log.lfFaceName, r.faceName, LF_FACESIZE);
  return &log;
}
