// The document's data model in its file: the table links written after the document's own
// records and read back from them, their numbering, copy and release, and the links' hooks
// into the document record.
#include <cstring>
#include <string>

#include "coresvc/appinfo.h"
#include "coresvc/biostream.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
#include "internal.h"

namespace layoutrt {
namespace {

HWND ownerWindow(FormMgr* owner) { return owner ? owner->frame : nullptr; }
// Hands out the address of the owner's root pointer, so the link code can replace the root itself.
TableLink** ownerDataModel(FormMgr* owner) { return owner ? &owner->dataModel : nullptr; }
void ownerSetLastLoaded(FormMgr* owner, TableLink* link) {
  if (owner) owner->lastLoaded = link;
}

// Numbers the links in walk order from `next`; a private copy of an object ends its branch.
std::uint32_t numberWalk(TableLink* link, std::uint32_t next) {
  // A link comes first, then its one-to-one branch, its one-to-many branch and its next sibling.
  // With one-to-one B, one-to-many C and sibling D, a root A gets 1, B 2, C 3 and D 4.
  for (; link; link = link->next) {
    // A borrowed link uses up no number, and its later siblings stay unnumbered along with its
    // details.
    if (link->openState & TLS_BORROWED) return next;
    link->linkId = next++;
    next = numberWalk(link->firstOneToOne, next);
    next = numberWalk(link->firstOneToMany, next);
  }
  return next;
}

void ownerWalk(TableLink* link, FormMgr* owner) {
  for (; link; link = link->next) {
    link->owner = owner;
    ownerWalk(link->firstOneToOne, owner);
    ownerWalk(link->firstOneToMany, owner);
  }
}

void forgetWalk(TableLink* link, const void* object) {
  for (; link; link = link->next) {
    if (link->boundObject == object) link->boundObject = nullptr;
    forgetWalk(link->firstOneToOne, object);
    forgetWalk(link->firstOneToMany, object);
  }
}

std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// A zero-terminated text of a record, never read past its end (an unterminated one ends there).
std::string textOf(const std::uint8_t* p, std::size_t n) {
  const void* zero = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p), zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - p) : n);
}

int fieldFilter(TableLink* link, const std::uint8_t* body, std::size_t n) {
  if (!link) return TL_READ_ERROR;
  // Bytes 0 and 1 are not read; 2 and 3 hold the field count, 4 and 5 the field, and the text
  // starts at 6, so a body of exactly 6 bytes gives an empty expression.
  if (n < 6) return TL_READ_ERROR;
  const std::uint16_t fieldCount = le16(body + 2), field = le16(body + 4);
  // The first filter record of a link creates the structure with its field count; later ones add
  // to it, and their own count is ignored.
  if (!link->filter) {
    link->filter = FLgetFilterStruct(link, fieldCount);
    if (!link->filter) return TL_NO_MEMORY;
  }
  const std::string text = textOf(body + 6, n - 6);
  int position = 0;
  return FLsetFldFilterExpr(link->filter, AppGetInfo(), field, text.c_str(), &position);
}

}  // namespace

void installLinkHooks() {
  static const TableLinkOwnerHooks hooks = {ownerWindow, nullptr, nullptr, nullptr, ownerDataModel,
                                            ownerSetLastLoaded, nullptr};
  // The static initialiser runs once, so each record load may call this function. The table is
  // static too because it is passed by address.
  static const bool once = (TLsetOwnerHooks(&hooks), true);
  (void)once;
}

// numberWalk returns the next free number, so one less is the count, 0 for a null root.
std::uint32_t FMnumberTableLinks(TableLink* root) { return numberWalk(root, 1) - 1; }

void FMsetLinkOwner(TableLink* root, FormMgr* owner) { ownerWalk(root, owner); }

void forgetGoverningObject(TableLink* root, const void* object) {
  if (object) forgetWalk(root, object);
}

void FMfreeDataModel(FormMgr* f) {
  if (!f) return;
  // Freeing a link closes its table first.
  if (f->dataModel) TLfreeTableLink(f->dataModel);
  // Both pointers are cleared, since lastLoaded may point into the tree just freed.
  f->dataModel = nullptr;
  f->lastLoaded = nullptr;
}

int cloneDataModel(const FormMgr* from, FormMgr* to) {
  to->dataModel = nullptr;
  to->lastLoaded = nullptr;
  if (!from->dataModel) return 0;
  // This writes the link ids of the source, although `from` is const.
  FMnumberTableLinks(from->dataModel);
  to->dataModel = FMcloneTableLink(from->dataModel);
  if (!to->dataModel) return TL_NO_MEMORY;
  FMsetLinkOwner(to->dataModel, to);
  return 0;
}

int FMsaveTableLinks(FormMgr* f, BIOSTRUCT* s) {
  if (!f->dataModel) return 0;
  // Not built: the used-field marks asked of the objects (they bind no fields yet).
  FMnumberTableLinks(f->dataModel);
  SetDataModelWrite();
  // The result is held so that ClearDataModelWrite also runs after a failed walk.
  const int rc = TLsaveTableWalk(f->dataModel, s);
  ClearDataModelWrite();
  return rc;
}

bool isDataModelTag(std::uint16_t tag) {
  // These are the tags loadDataModelRecord handles, and the two lists must change together: the
  // clipboard loader refuses a tag missing here, while the switch below passes over an unknown one
  // and answers 0.
  return tag == 1 || tag == 42 || tag == 43 || tag == 53 || tag == 55 || tag == 56 || tag == 68;
}

int loadDataModelRecord(FormDocument* d, std::uint16_t tag, const std::uint8_t* body, std::size_t n, int version) {
  FormMgr* f = d->record;
  installLinkHooks();
  // Tag 1 reads a link and stores it as lastLoaded; the other tags apply to that link, so records
  // must be loaded in the order they were written.
  TableLink* link = f->lastLoaded;
  switch (tag) {
    case 1: {
      TableLink* read = nullptr;
      const int rc = TLloadTableLink(f, body, DWORD(n), 1, static_cast<VNMSession*>(d->session), &read, version);
      if (rc) return rc;
      if (read->owner != f) read->owner = f;
      read->linkState &= ~DWORD(TLL_PLACEHOLDER);
      if ((version == 20 || version == 21) && read->savedStructure) read->savedStructure->count = 0;
      f->lastLoaded = read;
      return 0;
    }
    case 42:
    case 43: return TLloadSRInfo(link, body, DWORD(n), tag == 42 ? 1 : 2);
    case 53: {
      if (!link) return TL_READ_ERROR;
      return TLloadMonicker(link, textOf(body, n).c_str());
    }
    case 55: return fieldFilter(link, body, n);
    case 56: {
      if (!link || !link->savedStructure) return TL_READ_ERROR;
      char* into = link->savedStructure->ldName;
      const std::string text = textOf(body, n);
      // Clearing first and copying at most one byte less than the array keeps the name
      // zero-terminated; a text exactly as long as the array loses its last character.
      std::memset(into, 0, sizeof link->savedStructure->ldName);
      const std::size_t keep = text.size() < sizeof link->savedStructure->ldName ? text.size()
                                                                                 : sizeof link->savedStructure->ldName - 1;
      std::memcpy(into, text.data(), keep);
      // A link whose table is not open writes its driver from its cursor's properties: they
      // keep the stored name until the table is opened, so a save before that loses nothing.
      if (!link->cursor && !link->cursorProps.langDriver[0]) std::memcpy(link->cursorProps.langDriver, text.data(), keep);
      return 0;
    }
    case 68:
      if (!link) return TL_READ_ERROR;
      // A shorter body is refused; of a longer one the rest is ignored.
      if (n < sizeof link->extra) return TL_READ_ERROR;
      std::memcpy(link->extra, body, sizeof link->extra);
      link->extraPresent = 1;
      return 0;
    default: return 0;
  }
}

}  // namespace layoutrt

using namespace layoutrt;

void FMclearFieldFilters(UIManager* document, TableLink* link, int drop) {
  FormMgr* f = FMrecord(document);
  for (; link; link = link->next) {
    if (drop) {
      FLdropFilterStruct(link);
    } else if (link->cursor) {
      FilterStruct* fs = FLgetFilterStruct(link, -1);
      if (fs) {
        bool cleared = false;
        for (WORD n = 1; n <= fs->fieldCount; n++) {
          const char* text = FLgetFldFilterExpr(fs, n);
          if (!text || !text[0]) continue;
          int position = 0;
          FLsetFldFilterExpr(fs, AppGetInfo(), n, "", &position);
          cleared = true;
        }
        // A link whose fields had no filter text skips the apply call and just releases the
        // structure.
        if (cleared) {
          FLsetFilterIndex(fs, 3, &link->indexDesc);
          int position = 0;
          FLapplyFilterStruct(link, f, f && (f->documentFlags & kFMDocDesign) ? 1 : 0, fs, &position);
          // The link owns fs once it has become its filter; otherwise it is freed here.
          if (link->filter != fs) FLfreeFilterStruct(fs);  // not taken
        } else {
          FLfreeFilterStruct(fs);
        }
      }
    }
    // One-to-many details drop their filter structures whatever `drop` was, while one-to-one links
    // are cleared field by field, even below a link that dropped its own.
    FMclearFieldFilters(document, link->firstOneToMany, 1);
    FMclearFieldFilters(document, link->firstOneToOne, 0);
  }
}
