// Memos as plain text for the cells and the one-line editor: the forms engine hands memos out
// and takes them as rich-text stores.
#include "layoutrt/data.h"
#include "objsvc/props.h"
#include "tgviewer.h"

namespace tablegrid {

int ReadMemoText(TableLink* link, std::uint16_t field, std::uint8_t* record, int subType, int readOnly,
                 std::string* text) {
  text->clear();
  RichTextStore* store = nullptr;
  std::uint32_t flags = 0;
  const int r = FPgetMemoBlob(link, field, record, subType, &store, &flags, readOnly);
  const PRmemoCalls* calls = PRmemoCallsOf();
  if (r == 0 && store) *text = MemoPlainText(store);
  if (store && calls) calls->close(store);
  return r;
}

std::string MemoPlainText(RichTextStore* store) {
  std::string text;
  const PRmemoCalls* calls = PRmemoCallsOf();
  if (!store || !calls) return text;
  std::int32_t length = calls->size(store) + 1;
  text.assign(std::size_t(length), '\0');
  if (calls->toText(store, text.data(), &length) == 0)
    text.resize(std::size_t(length > 0 ? length : 0));
  else
    text.clear();
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

int WriteMemoText(TableLink* link, std::uint16_t field, std::uint8_t* record, int subType, const char* text) {
  const PRmemoCalls* calls = PRmemoCallsOf();
  if (!calls) return FPputMemoBlob(link, field, record, subType, nullptr);
  RichTextStore* store = nullptr;
  if (int rc = calls->load(nullptr, 7, 0, 0, &store, nullptr)) return rc;
  int rc = text && *text ? calls->fromText(store, text, -1) : 0;
  if (rc == 0) rc = FPputMemoBlob(link, field, record, subType, store);
  calls->close(store);
  return rc;
}

}  // namespace tablegrid
