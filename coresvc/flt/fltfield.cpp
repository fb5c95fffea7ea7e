// Field filter expressions across a restructure: carrying the texts to new field positions,
// and rewriting the field names inside them to the fields' new names.
#include <cstring>
#include <new>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltcomp.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"

using namespace coresvc::flt;

namespace {

APInfo* AppOf(TableLink* link) {
  HWND w = link && link->session ? link->session->desktop : nullptr;
  return HWNDtoAPInfo(w);
}

// The new name (ANSI) of a field of the old table, false when it no longer exists.
bool NewName(FLRestructureRecord* record, const char* name, std::string* out) {
  // Every missing piece means false, and out is written only on success, so a caller may keep the
  // old name when this fails.
  TableLink* link = record ? record->link : nullptr;
  if (!link || !link->callbacks || !link->callbacks->fieldNumber || !record->oldFields) return false;
  std::string native = ToTable(link->languageDriver, name);
  if (native.size() > 31) return false;
  for (DWORD i = 0; i < record->oldCount; i++) {
    const ZqeFieldDesc& d = record->oldFields[i];
    char own[33];
    // The descriptor name may fill all 32 bytes without a terminator, so it is copied and closed
    // before the compare.
    std::memcpy(own, d.name, 32);
    own[32] = 0;
    if (lstrcmpiA(own, native.c_str()) != 0) continue;
    // The old field number is passed on only when the record holds real numbers; otherwise the
    // callback gets 0.
    WORD oldNo = record->numbersRecorded ? d.fieldNum : WORD(0);
    int n = link->callbacks->fieldNumber(link, 0, native.c_str(), oldNo, d.type, d.subType);
    if (n <= 0) return false;
    char fresh[64] = {};
    if (FMfieldName(link, WORD(n), fresh) != 0) return false;
    *out = fresh;
    return true;
  }
  return false;
}

// Puts a backslash before each backslash, and before a double quote only when quotes is set: a"b
// becomes a\"b inside a string token and stays a"b in a plain word.
std::string Escaped(const std::string& text, bool quotes) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || (quotes && c == '"')) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// Runs the checker over each stored text and hands the same used array to every call. Stops at the
// first error, so used is complete only when 0 comes back.
SRVAPI WORD FLgetFilterFields(FilterStruct* fs, WORD* used) {
  if (!fs) return 0;
  APInfo* app = AppOf(fs->link);
  for (DWORD i = 0; i < fs->fieldCount; i++) {
    FilterSlot* s = fs->slots[i];
    if (!s || !s->text) continue;
    WORD r = FLcheckFilterExpr(fs, app, WORD(i + 1), s->text, used);
    if (r) return r;
  }
  return 0;
}

SRVAPI WORD FLuserRestructureFilter(HWND window, FilterStruct* old, TableLink* link, FLRestructureMap map,
                                    LONG_PTR user, const WORD* formats) {
  if (!old || !link || !map) return 0;
  APInfo* app = HWNDtoAPInfo(window);
  // The new structure starts from what the link already holds; the old texts are then laid over
  // it, field by field.
  FilterStruct* fs = FLgetFilterStruct(link, link->cursorProps.fields);
  if (!fs) return SRVERR_OUT_OF_MEMORY;
  if (formats) FLsetFilterFldFormats(fs, formats);
  WORD error = 0;
  for (DWORD k = 1; k <= old->fieldCount && !error; k++) {
    // Both numbers count from 1. A result of 0 means the old field has no successor, and its text
    // is dropped.
    WORD n = map(user, old->link, link, WORD(k));
    const char* text = old->slots[k - 1] ? old->slots[k - 1]->text : nullptr;
    if (!n || !text) continue;
    int position = 0;
    error = FLsetFldFilterExpr(fs, app, n, text, &position);
  }
  if (!error) {
    // FLapplyFilterStruct returns 0 without doing anything while FLT_UNUSABLE is set, so the flag
    // has to go first. FLT_RESTRUCTURED lets a switch pass the test for an unsettled owner.
    fs->flags &= ~DWORD(FLT_UNUSABLE);
    fs->flags |= FLT_RESTRUCTURED;
    int position = 0;
    error = FLapplyFilterStruct(link, link->owner, 1, fs, &position);
    if (!error) {
      // link->filter can be null here, since applying frees a structure marked as having no text.
      if (link->filter) link->filter->flags &= ~DWORD(FLT_RESTRUCTURED);
      return 0;
    }
  }
  if (link->filter != fs) FLfreeFilterStruct(fs);
  return error;
}

SRVAPI char* FFrestructureFieldnames(FLRestructureRecord* record, FilterStruct* fs, WORD field, const char* text) {
  if (!text || !text[0]) return nullptr;
  try {
    TableView view = ViewOf(fs);
    // The scanner reaches NewName through this hook, so the tokens carry the new names and the
    // loop below only writes them out again.
    view.renamed = [record](const char* name, std::string* out) { return NewName(record, name, out); };
    std::string out;
    for (const Token& t : ScanAll(view, text)) {
      switch (t.kind) {
        case kTokField:
        case kTokBrField:
          // A name with a space must stand in brackets or it would be read as several words: Due
          // Date is written as [Due Date].
          if (t.kind == kTokBrField || t.text.find(' ') != std::string::npos)
            out += "[" + t.text + "]";
          else
            out += t.text;
          break;
        case kTokString: out += "\"" + Escaped(t.text, true) + "\""; break;
        // An unclosed string stays unclosed, so the rewritten text is as faulty as the user's.
        case kTokBadString: out += "\"" + Escaped(t.text, true); break;
        case kTokWord: out += Escaped(t.text, false); break;
        case kTokDotDot: out += t.text + ".."; break;
        default: out += t.text; break;
      }
      // The blank keeps neighbouring tokens from running together; the result therefore ends in
      // one.
      out += ' ';
    }
    // The block is 1024 bytes, or larger when the text needs it: a text is never cut.
    size_t size = out.size() + 1 > 1024 ? out.size() + 1 : 1024;
    // The caller owns the block and releases it with fastfree. Null stands for an empty text as
    // well as for lack of memory.
    char* block = static_cast<char*>(fastmalloc(DWORD(size)));
    if (!block) return nullptr;
    std::memset(block, 0, size);
    std::memcpy(block, out.data(), out.size());
    return block;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
