// Toolbar button images of commands: a fixed table maps commands to an image of one of seven
// bitmap strips of the resource library; a strip's image list is loaded on first use and then
// kept in the shared image-list cache.
#include <vector>
#include "coresvc/bmpcache.h"
#include "coresvc/resload.h"
#include "coresvc/strutil.h"

namespace {

struct Strip {
  DWORD bitmapId;
  DWORD imageWidth;
  COLORREF mask;
  HIMAGELIST imageList;
};

struct Entry {
  DWORD command;
  int image;
  Strip* strip;
};

#define STRIP(id, ...) {id, {__VA_ARGS__}},
struct StripCommands {
  DWORD bitmapId;
  std::vector<DWORD> commands;
};
const StripCommands kStripCommands[] = {
#include "buttonimages.inc"
};
#undef STRIP

Strip strips[7];

const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = [] {
    std::vector<Entry> made;
    int s = 0;
    for (const StripCommands& source : kStripCommands) {
      strips[s] = {source.bitmapId, 16, 0xFF00FF, nullptr};
      int image = 0;
      for (DWORD command : source.commands) made.push_back({command, image++, &strips[s]});
      ++s;
    }
    return made;
  }();
  return table;
}

const Entry* FindButtonImageEntry(UINT commandId) {
  for (const Entry& e : Table())
    if (e.command == commandId) return &e;
  return nullptr;
}

}  // namespace

BOOL FindButtonImage(UINT commandId, ButtonImageRef* result) {
  const Entry* entry = FindButtonImageEntry(commandId);
  if (!entry) return 0;
  Strip* strip = entry->strip;
  if (!strip->imageList) {
    strip->imageList = static_cast<HIMAGELIST>(APimageList_LoadImage(
        GetResourceInst(), MAKEINTRESOURCEA(strip->bitmapId), 16, 0, strip->mask, IMAGE_BITMAP, LR_DEFAULTCOLOR));
    if (strip->imageList) SetImageList(strip->bitmapId, strip->imageList);
  }
  if (result) {
    result->imageList = strip->imageList;
    result->imageIndex = entry->image;
  }
  return 1;
}
