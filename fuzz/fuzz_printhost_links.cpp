// Fuzz target: the link records of text lines. The first byte chooses: even, one record (93 to
// 96 by the byte) read by the link reader, whose name and target block must lie within the
// record; odd, the rest as a text block's records laid out, whose links must pair up within
// the block.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "printhost/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    const uint8_t code = uint8_t(93 + (data[0] >> 1) % 4);
    printhost::TextLink link;
    if (printhost::ReadTextLink(code, data + 1, size - 1, &link) != 0) {
      if (link.kind != 0) std::abort();
      return 0;
    }
    if (link.name.size() > printhost::kLinkNameChars) std::abort();
    if (!link.target.empty() && (link.target.size() != printhost::kLinkTargetBytes || size - 1 < 7 + 960)) std::abort();
    if (link.kind == 1 && printhost::LinkTargetName(link, 3).size() > 255) std::abort();
    return 0;
  }
  std::vector<uint8_t> records(data + 1, data + size);
  uint32_t error = 0;
  printhost::TextLayout layout = printhost::LayOutTextBlock(
      records, printhost::TextStyle{}, 600, [](uint32_t, uint16_t code) { return int32_t(code % 17); }, &error);
  for (const printhost::TextLink& link : layout.links) {
    if (link.segment >= layout.segments.size() || link.at > layout.segments[link.segment].chars.size()) std::abort();
    if ((link.kind == 2 || link.kind == 4) && (link.match < 0 || size_t(link.match) >= layout.links.size())) std::abort();
    if (link.kind == 2 && layout.links[size_t(link.match)].kind != 1) std::abort();
    if (link.kind == 4 && layout.links[size_t(link.match)].kind != 3) std::abort();
  }
  for (const printhost::TextEmbedded& e : layout.embedded) {
    if (e.segment >= layout.segments.size() || e.at >= layout.segments[e.segment].chars.size()) std::abort();
    if (!(layout.segments[e.segment].chars[e.at].flags & 1)) std::abort();
  }
  return 0;
}
