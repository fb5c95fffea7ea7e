// Fonts in documents: the font section (a count and the 54-byte record of each font used)
// and the maps between the document's ids (0x8000 | k) and the ids of the running process.
#include "coresvc/fastmem.h"
#include "fonint.h"

namespace coresvc::fon {
namespace {

struct Channel {
  FontWriteFunc write;
  FontReadFunc read;
  void* user;
};

int WriteThrough(void* user, void* bytes, DWORD count) {
  auto* c = static_cast<Channel*>(user);
  return c->write(c->user, bytes, count);
}

int ReadThrough(void* user, void* buffer, DWORD count) {
  auto* c = static_cast<Channel*>(user);
  return c->read(c->user, buffer, count);
}

}  // namespace
}  // namespace coresvc::fon

using namespace coresvc::fon;

SRVAPI int fonPreSave(void) {
  State& s = S();
  if (!s.catalogMade) return 0;
  if (s.saving) catDestroy(&s.saveMap);
  s.saving = false;
  if (int rc = catPreSave(&s.catalog, &s.saveMap)) return rc;
  s.saving = true;
  return 0;
}

SRVAPI int fonGetSaveID(FontId* id) {
  State& s = S();
  if (!id) return CATERR_BADID;
  if (!s.saving || IsMerge(*id)) return CATERR_BADID;
  FontId real = Real(*id);
  if (!Entry(real)) return CATERR_BADID;
  WORD w = real;
  int rc = catGetSaveID(&s.catalog, &s.saveMap, &w);
  if (rc == 0) *id = w;
  return rc;
}

SRVAPI DWORD fonQuerySize(void) {
  State& s = S();
  return s.saving ? catQuerySize(&s.catalog, &s.saveMap) : 0;
}

SRVAPI int fonSave(FontWriteFunc write, void* user) {
  State& s = S();
  if (!write || !s.saving) return CATERR_BADID;
  Channel channel{write, nullptr, user};
  return catSave(&s.catalog, &s.saveMap, WriteThrough, &channel);
}

SRVAPI int fonSaveDone(void) {
  State& s = S();
  if (s.saving) catDestroy(&s.saveMap);
  s.saving = false;
  return 0;
}

SRVAPI int fonLoad(FontReadFunc read, void* user, int version) {
  State& s = S();
  if (!read || !s.catalogMade) return CATERR_BADID;
  if (s.loadActive) catLoadDone(&s.catalog, &s.loadMap);
  s.loadActive = false;
  s.loadVersion = version;
  Channel channel{nullptr, read, user};
  int rc = catLoad(&s.catalog, &s.loadMap, ReadThrough, &channel);
  if (rc == 0) s.loadActive = true;
  return rc;
}

// A document id that no record of the section maps becomes the catalog's first font; the
// answer then says it was not mapped (33054), not that it was.
SRVAPI int fonGetLoadID(FontId* id) {
  State& s = S();
  if (!id || !(*id & 0x8000)) return 0;
  WORD w = *id;
  if (s.loadActive && catGetLoadID(&s.loadMap, &w) == CAT_LOADID_MAPPED) {
    *id = w;
    return CAT_LOADID_MAPPED;
  }
  *id = 1;
  return CATERR_BADID;
}

SRVAPI int fonLoadDone(void) {
  State& s = S();
  if (s.loadActive) catLoadDone(&s.catalog, &s.loadMap);
  s.loadActive = false;
  return 0;
}

SRVAPI int fonReUse(FontId) { return 0; }
SRVAPI int fonRemove(FontId) { return 0; }
