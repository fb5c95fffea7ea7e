// Memos as plain text for the cells' first lines: the forms engine hands memos out as rich-text
// stores.
#include "layoutrt/data.h"
#include "objsvc/props.h"
#include "tgviewer.h"

namespace tablegrid {

// A nonzero return is the fetch's own error. A failed text conversion still returns 0, with the
// text left empty.
int ReadMemoText(TableLink* link, std::uint16_t field, std::uint8_t* record, int subType, int readOnly,
                 std::string* text) {
  text->clear();
  RichTextStore* store = nullptr;
  std::uint32_t flags = 0;
  const int r = FPgetMemoBlob(link, field, record, subType, &store, &flags, readOnly);
  const PRmemoCalls* calls = PRmemoCallsOf();
  if (r == 0 && store) *text = MemoPlainText(store);
  // Closed even when the fetch reported an error, as long as it handed out a store.
  if (store && calls) calls->close(store);
  return r;
}

// The store stays open for the caller to close.
std::string MemoPlainText(RichTextStore* store) {
  std::string text;
  const PRmemoCalls* calls = PRmemoCallsOf();
  if (!store || !calls) return text;
  // One byte over the reported size: 5 gives a 6-byte buffer, and any trailing NULs are stripped
  // at the end.
  std::int32_t length = calls->size(store) + 1;
  text.assign(std::size_t(length), '\0');
  if (calls->toText(store, text.data(), &length) == 0)
    text.resize(std::size_t(length > 0 ? length : 0));
  else
    text.clear();
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace tablegrid
