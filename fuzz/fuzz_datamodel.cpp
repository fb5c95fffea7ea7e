// The data-model records of documents: the bodies of the link records (every data-model
// version), the saved-structure continuations and the monikers, placed into a data model
// the way a document loads them, then written back.
//
// Input: byte 0 the data-model version (modulo 24), byte 1 the load mode (0, 1 or 3), then
// records of a tag byte, a 16-bit little-endian length and the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coresvc/biostream.h"
#include "coresvc/tablelink.h"

namespace {

TableLink* g_model = nullptr;

TableLinkOwnerHooks Hooks() {
  TableLinkOwnerHooks h{};
  h.dataModel = [](FormMgr*) { return &g_model; };
  return h;
}

FormMgr* Owner() {
  static char record[16];
  return reinterpret_cast<FormMgr*>(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    if (!std::getenv("VANDREL_HEADLESS")) setenv("VANDREL_HEADLESS", "1", 0);
    TableLinkOwnerHooks h = Hooks();
    TLsetOwnerHooks(&h);
    return true;
  }();
  (void)once;
  if (size < 2) return 0;
  LONG version = data[0] % 24;
  LONG mode = data[1] % 3 == 2 ? 3 : data[1] % 3;
  size_t at = 2;
  g_model = nullptr;
  TableLink* current = nullptr;
  TableLink* loose = nullptr;  // links loaded for mode 0 are not placed anywhere
  while (at + 3 <= size) {
    uint8_t tag = data[at];
    size_t length = size_t(data[at + 1]) | (size_t(data[at + 2]) << 8);
    at += 3;
    if (length > size - at) length = size - at;
    const BYTE* body = data + at;
    at += length;
    if (tag == 1) {
      TableLink* link = nullptr;
      if (TLloadTableLink(Owner(), body, DWORD(length), mode, nullptr, &link, version) == 0) {
        current = link;
        if (!FMtablePointerWalk(g_model, link)) {
          // Not placed in the data model: kept beside it for freeing.
          link->next = loose;
          loose = link;
        }
      }
    } else if (tag == 42 || tag == 43) {
      TLloadSRInfo(current, body, DWORD(length), tag == 43 ? 2 : 1);
    } else if (tag == 53) {
      std::string text(reinterpret_cast<const char*>(body), length);
      TLloadMonicker(current, text.c_str());
    }
  }
  for (TableLink* l : {g_model, loose}) {
    BIOSTRUCT* s = nullptr;
    BIOMEMSOURCE src{nullptr};
    if (bioOpen(0, &src, &s, BIO_WRITE | BIO_SRC_MEMORY) == 0) {
      TLsaveTableWalk(l, s);
      HGLOBAL memory = nullptr;
      bioClose(s, &memory);
      if (memory) GlobalFree(memory);
    }
  }
  TLfreeTableLink(g_model);
  TLfreeTableLink(loose);
  g_model = nullptr;
  return 0;
}
