// The XML export of a form page of 2 000 boxes (each an element with its position, size, frame
// and pattern), written to a file by the forms engine, beside libxml2's text writer writing the
// same elements with the same values to a file of its own in the same run (aim: within 2 times
// it). Rounds alternate the two ways; each round times `writes` writes of each and prints the
// ratio; the median ratio ends the output.
//
//   formxml_bench [writes [rounds]]
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coresvc/appinfo.h"
#include "coresvc/fmtcat.h"
#include "coresvc/fonts.h"
#include "layoutrt/formpublish.h"
#include "layoutrt/layoutrt.h"
#include "layoutrt/shapes.h"
#include "vrplat/hostpath.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM, LPARAM);

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBoxes = 2000, kColumns = 50;

struct Box {
  std::int32_t x, y, w, h;
};
Box place(int i) { return Box{200 * (i % kColumns), 200 * (i / kColumns), 150, 150}; }

// The page's boxes written by libxml2: the same elements and attributes, the values converted as
// the engine converts them (twips to pixels at 96 per inch, colours as hexadecimal).
bool peerWrite(const char* file) {
  xmlTextWriterPtr w = xmlNewTextWriterFilename(file, 0);
  if (!w) return false;
  xmlTextWriterSetIndent(w, 1);
  xmlTextWriterSetIndentString(w, BAD_CAST "\t");
  xmlTextWriterStartDocument(w, "1.0", nullptr, nullptr);
  xmlTextWriterStartElement(w, BAD_CAST "FORM");
  xmlTextWriterStartElement(w, BAD_CAST "PAGE");
  const std::int64_t scale = std::int64_t(96) * 65536 / 1440;
  auto px = [&](std::int32_t t) { return int((std::int64_t(t) * scale + 0x8000) >> 16); };
  for (int i = 0; i < kBoxes; ++i) {
    const Box b = place(i);
    xmlTextWriterStartElement(w, BAD_CAST "BOX");
    xmlTextWriterWriteAttribute(w, BAD_CAST "BackColor", BAD_CAST "0xFFDCC8");
    xmlTextWriterStartElement(w, BAD_CAST "POSITION");
    xmlTextWriterWriteFormatAttribute(w, BAD_CAST "X", "%d", px(b.x));
    xmlTextWriterWriteFormatAttribute(w, BAD_CAST "Y", "%d", px(b.y));
    xmlTextWriterEndElement(w);
    xmlTextWriterStartElement(w, BAD_CAST "SIZE");
    xmlTextWriterWriteFormatAttribute(w, BAD_CAST "width", "%d", px(b.w));
    xmlTextWriterWriteFormatAttribute(w, BAD_CAST "height", "%d", px(b.h));
    xmlTextWriterEndElement(w);
    xmlTextWriterStartElement(w, BAD_CAST "FRAME");
    xmlTextWriterWriteAttribute(w, BAD_CAST "style", BAD_CAST "SOLID_LINE");
    xmlTextWriterWriteAttribute(w, BAD_CAST "COLOR", BAD_CAST "0x000000");
    xmlTextWriterWriteFormatAttribute(w, BAD_CAST "THICKNESS", "%d", px(15));
    xmlTextWriterEndElement(w);
    xmlTextWriterStartElement(w, BAD_CAST "PATTERN");
    xmlTextWriterWriteAttribute(w, BAD_CAST "style", BAD_CAST "NONE");
    xmlTextWriterWriteAttribute(w, BAD_CAST "COLOR", BAD_CAST "0x000000");
    xmlTextWriterEndElement(w);
    xmlTextWriterEndElement(w);
  }
  xmlTextWriterEndDocument(w);
  xmlFreeTextWriter(w);
  return true;
}

long whole(const char* text, long fallback) {
  if (!text) return fallback;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end && !*end && v > 0 && v < 100000 ? v : -1;
}
}  // namespace

int main(int argc, char** argv) {
  const long writes = whole(argc > 1 ? argv[1] : nullptr, 20), rounds = whole(argc > 2 ? argv[2] : nullptr, 5);
  if (writes < 0 || rounds < 0) {
    std::fprintf(stderr, "usage: formxml_bench [writes [rounds]]\n");
    return 2;
  }
  char folder[] = "/tmp/formxmlXXXXXX";
  if (!mkdtemp(folder)) return 1;
  APinit(nullptr);
  DriftalEntry(nullptr, 0, 0, 0);
  fonInitFonts(nullptr);
  FmtInit(nullptr);
  RegisterFormObjects(nullptr);
  UIManager* d = CreateDesignManager(nullptr, nullptr, 0, 1, 1, nullptr, nullptr);
  UIObject* page = d ? FormPageNth(d, 1) : nullptr;
  if (!page) {
    std::fprintf(stderr, "no form\n");
    return 1;
  }
  for (int i = 0; i < kBoxes; ++i) {
    UIObject* o = CreateObjectOfClass(0, FindUIClassInfo("Box"));
    o->objectFlags |= kUIOVisible;
    UICinsertChild(page, o, 1, nullptr, 0);
    const Box b = place(i);
    LongRect r{b.x, b.y, b.x + b.w, b.y + b.h};
    UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, o, &r);
    auto* box = static_cast<FormBox*>(o);
    box->fill = RGB(200, 220, 255);
    box->frame = FormFrame{0, 0, 15};
  }
  // The page is published as a running form's.
  FMrecord(d)->documentFlags &= ~kFMDocDesign;
  const std::string ours = std::string(folder) + "/ours.xml", peer = std::string(folder) + "/peer.xml";
  const std::string oursDos = vrplat::DosPathOf(ours);
  if (layoutrt::FMwriteFormXml(d, oursDos.c_str()) || !peerWrite(peer.c_str())) {
    std::fprintf(stderr, "a write failed\n");
    return 1;
  }
  // Both outputs are well formed, and the engine's holds every box.
  xmlDocPtr check = xmlReadFile(ours.c_str(), nullptr, XML_PARSE_NONET);
  int boxes = 0;
  if (check)
    for (xmlNodePtr n = xmlDocGetRootElement(check)->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE)
        for (xmlNodePtr c = n->children; c; c = c->next) boxes += c->type == XML_ELEMENT_NODE;
  if (check) xmlFreeDoc(check);
  if (boxes != kBoxes) {
    std::fprintf(stderr, "the engine's XML holds %d boxes\n", boxes);
    return 1;
  }
  std::vector<double> ratios;
  for (long round = 0; round < rounds; ++round) {
    const auto a = Clock::now();
    for (long i = 0; i < writes; ++i) layoutrt::FMwriteFormXml(d, oursDos.c_str());
    const auto b = Clock::now();
    for (long i = 0; i < writes; ++i) peerWrite(peer.c_str());
    const auto c = Clock::now();
    const double engine = std::chrono::duration<double>(b - a).count() / double(writes);
    const double library = std::chrono::duration<double>(c - b).count() / double(writes);
    ratios.push_back(engine / library);
    std::printf("round %ld: engine %.3f ms, libxml2 %.3f ms, ratio %.2f\n", round + 1, engine * 1e3, library * 1e3,
                engine / library);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("median ratio %.2f (aim 2)\n", ratios[ratios.size() / 2]);
  UIOdestroy(d);
  std::system((std::string("rm -rf '") + folder + "'").c_str());
  return 0;
}
