// Text-object files: the contents of a Text object or of a field copied to a file the user
// chooses, and a file pasted into one. The file is a standard-file header of 64 bytes with the
// text-object file code and one long record with what the object's save writes for the native
// rich-text kind; a reader also takes RTF and plain text.
#include <cctype>
#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/fsselect.h"
#include "fieldint.h"
#include "internal.h"
#include "layoutrt/fieldedit.h"
#include "privatefile.h"
#include "vrplat/lebytes.h"
#include "layoutrt/field.h"

namespace layoutrt {
namespace {
constexpr char kTfSignature[] = "Kaldorn Standard File";
constexpr std::uint16_t kTfFileCode = 0xFE81, kTfRecordTag = 0xFE82;
constexpr LONG kTfHeaderSize = 64, kTfRecordHead = 6;
constexpr int kTfCancelled = 33091, kTfCannotCopy = 33812, kTfCannotPaste = 33813;
constexpr int kTfKindText = 8;  // the dialog's kind: text files
constexpr int kTfPlain = 3, kTfNative = 4, kTfRtf = 5, kTfOemPlain = 10;

void tfPut16(std::uint8_t* at, std::uint32_t v) { vrplat::le::Put16(at, std::uint16_t(v)); }
void tfPut32(std::uint8_t* at, std::uint32_t v) { vrplat::le::Put32(at, v); }
std::uint32_t tfGet16(const std::uint8_t* at) { return vrplat::le::Get16(at); }

UIObject* tfResolve(UIManager* d, UIObject* o) {
  if (o) return o;
  const FormMgr* m = FMrecord(d);
  return m ? m->activeObject : nullptr;
}

// Asks for the file; 0 with a name, 0 with an empty name when none was chosen, or the dialog's
// error (the cancel among them).
int tfChoose(int mode, char* path, int* oem) {
  path[0] = 0;
  int charset = 0;
  const int rc = FMSelectTextFile(AppGetInfo(), path, mode, kTfKindText, &charset);
  if (oem) *oem = charset != 0;
  return rc;
}

// The failure reported under the operation's own text; the cancel is never shown.
int tfReport(UIManager* d, UIObject* o, int rc, int specific) {
  if (!rc || rc == kTfCancelled) return 0;
  rc = FMsubstituteError(rc, specific);
  FMerror(d, o, rc, 1);
  return rc;
}

int tfWriteBody(BIOSTRUCT* s, UIObject* o) {
  std::uint8_t head[kTfHeaderSize] = {};
  std::memcpy(head, kTfSignature, sizeof kTfSignature - 1);
  tfPut16(head + 32, kTfFileCode);
  tfPut16(head + 42, 1);
  tfPut32(head + 44, std::uint32_t(kTfHeaderSize));
  tfPut32(head + 48, 24);
  if (int rc = bioWrite(s, head, kTfHeaderSize)) return rc;
  BIORECORD r{};
  r.tag = SHORT(kTfRecordTag);
  if (int rc = bioOpenRecord(s, &r)) return rc;
  if (int rc = UIop<UIOsaveOp>(o, kSlotSave)(o, s, kTfNative)) return rc;
  return bioCloseRecord(s, &r);
}

// The file's kind by its first bytes: the text-object file (its record checked against the
// file's size), RTF, or plain text. The stream stands where the loader starts.
int tfKindOf(BIOSTRUCT* s, int* kind) {
  std::uint8_t head[kTfHeaderSize] = {};
  if (int rc = bioRead(s, head, kTfHeaderSize)) return rc;
  const LONG got = s->transferCount;
  if (got == kTfHeaderSize && tfGet16(head + 32) == kTfFileCode) {
    // The record's head is read here: the stream's record reader skips tags it does not know,
    // and this file's tag is one of them.
    std::uint8_t rec[kTfRecordHead] = {};
    if (int rc = bioRead(s, rec, kTfRecordHead)) return rc;
    if (s->transferCount != kTfRecordHead || tfGet16(rec) != kTfRecordTag || !(tfGet16(rec + 2) & 0x8000))
      return BIOERR_READ;
    const LONG length = LONG(((tfGet16(rec + 2) & 0x7FFF) << 16) | tfGet16(rec + 4));
    // A record cut short (or never closed) is refused rather than read in part.
    if (length != kTfRecordHead + bioGetRestSize(s)) return BIOERR_RECLEN;
    *kind = kTfNative;
    return 0;
  }
  static const char rtf[] = "{\\rtf";
  bool isRtf = got >= 5;
  for (int i = 0; i < 5 && isRtf; i++) isRtf = std::tolower(head[i]) == rtf[i];
  *kind = isRtf ? kTfRtf : kTfPlain;
  return 0;
}

int tfLoad(UIObject* o, BIOSTRUCT* s, int kind, int oem) {
  if (kind == kTfPlain && oem) kind = kTfOemPlain;
  if (FormField* f = FFfield(o)) {
    int changed = 0;
    return FFreadTextFile(f, s, kind == kTfOemPlain ? kTfPlain : kind, kind == kTfOemPlain, &changed);
  }
  const FMtextEditorHooks* text = FMtextEditorHooksOf();
  if (o->cls && o->cls->key == kFMTypeText && text && text->loadFile) return text->loadFile(o, s, kind);
  return 0;
}
}  // namespace
}  // namespace layoutrt

using namespace layoutrt;

int FMwriteTextFile(UIManager* d, UIObject* given, int cut) {
  UIObject* o = tfResolve(d, given);
  if (!o) return kFMInternal;
  char path[MAX_PATH + 1] = {};
  int rc = tfChoose(1, path, nullptr);
  if (!rc && !path[0]) return 0;
  if (!rc) {
    // The text goes into a new file that takes the chosen one's place only when written whole:
    // a write that fails leaves the file that was there as it was.
    ReplacementFile target(path);
    BIOSTRUCT* s = nullptr;
    rc = target.made() ? bioOpen(0, target.dos(), &s, BIO_WRITE) : BIOERR_WRITE;
    if (!rc) rc = tfWriteBody(s, o);
    if (s) {
      const int closed = bioClose(s, nullptr);
      if (!rc) rc = closed;
    }
    if (!rc && !target.replace()) rc = BIOERR_WRITE;
  }
  if (!rc && cut) {
    // The object deletes its selection as for the Delete key; a field's is its open editor's.
    FormField* f = FFfield(o);
    UIObject* target = !f ? o : FFhasTextEditor(f) ? f->editor : nullptr;
    if (target) {
      int character = 127;
      FMgetDC(d);
      UIop<UIOkeyboardOp>(target, kSlotKeyboard)(target, VK_DELETE, 0, &character);
      FMreleaseDC(d);
      // The field's value changed as by the user's own deletion.
      if (f) FFsetModified(f, 1);
    }
  }
  return tfReport(d, o, rc, kTfCannotCopy);
}

int FMreadTextFile(UIManager* d, UIObject* given) {
  UIObject* o = tfResolve(d, given);
  if (!o) return kFMInternal;
  char path[MAX_PATH + 1] = {};
  int oem = 0;
  int rc = tfChoose(0, path, &oem);
  if (!rc && !path[0]) return 0;
  if (!rc) {
    BIOSTRUCT* s = nullptr;
    rc = bioOpen(0, path, &s, BIO_READ);
    if (!rc) {
      int kind = kTfPlain;
      rc = tfKindOf(s, &kind);
      if (!rc && kind != kTfNative) {
        // RTF and plain text are read from the file's beginning.
        bioClose(s, nullptr);
        s = nullptr;
        rc = bioOpen(0, path, &s, BIO_READ);
      }
      if (!rc) rc = tfLoad(o, s, kind, oem);
      if (s) bioClose(s, nullptr);
    }
  }
  return tfReport(d, o, rc, kTfCannotPaste);
}

int FFreadTextFile(FormField* f, BIOSTRUCT* s, int format, int oem, int* changed) {
  if (changed) *changed = 0;
  FFswitchEditor(f, format);
  const FMtextEditorHooks* text = FMtextEditorHooksOf();
  if (!FFhasTextEditor(f) || !text || !text->loadFile) return 0;
  const KELeditorText before = KELsaveEditorText(f);
  int rc = text->loadFile(f->editor, s, format == kTfPlain && oem ? kTfOemPlain : format);
  if (!rc) rc = KELcheckEditorPicture(f, before);
  if (!rc) {
    if (changed) *changed = 1;
    FFsetModified(f, 1);
  }
  return rc;
}
