// The print options a script hands to the report engine with a report to print: one record of
// fixed layout that the run time fills and the report engine reads (938 bytes, packed, every
// number little-endian). A field that holds its unset marker leaves the engine's own default.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint16_t kPrintUnset16 = 0x7FFF;
constexpr std::int32_t kPrintUnset32 = 0x7FFFFFFF;

#pragma pack(push, 1)
struct ReportPrintInfo {
  std::uint16_t reserved;
  std::uint16_t useFormFeed;
  std::uint16_t waitEachPage;
  std::uint16_t printBackwards;
  std::uint16_t printerMakesCopies;  // 1: the printer makes the copies, 0: the engine prints each
  std::uint16_t panelOptions;
  std::uint16_t nCopies;
  std::int32_t startPage;
  std::int32_t endPage;
  std::int32_t startPageNum;
  std::uint16_t pageIncrement;
  std::uint16_t scaling;
  std::int32_t xOffset;
  std::int32_t yOffset;
  std::int32_t xBound;
  std::int32_t yBound;
  std::int32_t rightBound;
  std::int32_t bottomBound;
  std::int32_t paperWidth;
  std::int32_t paperHeight;
  std::uint16_t orient;
  char reservedText[260];
  std::uint16_t showDialog;
  std::int32_t scale;
  char paperSource[64];
  std::int32_t paperBin;
  std::int32_t printQuality;
  std::int32_t color;
  std::int32_t duplex;
  std::int32_t paperSize;
  char printToFile[260];
  std::uint16_t collate;
  std::uint16_t fontOption;
  char pageRanges[260];
};
#pragma pack(pop)
static_assert(sizeof(ReportPrintInfo) == 938, "ReportPrintInfo layout");
static_assert(offsetof(ReportPrintInfo, startPage) == 14 && offsetof(ReportPrintInfo, pageIncrement) == 26 &&
                  offsetof(ReportPrintInfo, xOffset) == 30 && offsetof(ReportPrintInfo, orient) == 62 &&
                  offsetof(ReportPrintInfo, reservedText) == 64 && offsetof(ReportPrintInfo, showDialog) == 324 &&
                  offsetof(ReportPrintInfo, paperSource) == 330 && offsetof(ReportPrintInfo, paperBin) == 394 &&
                  offsetof(ReportPrintInfo, printToFile) == 414 && offsetof(ReportPrintInfo, collate) == 674 &&
                  offsetof(ReportPrintInfo, pageRanges) == 678,
              "ReportPrintInfo layout");

// The record with every option unset: zero-filled, then each field its marker (the first page
// number and the page increment 1, copies and collation as the caller decides).
inline void ReportPrintInfoUnset(ReportPrintInfo* p) {
  std::memset(p, 0, sizeof *p);
  p->panelOptions = p->nCopies = kPrintUnset16;
  p->startPage = p->endPage = kPrintUnset32;
  p->startPageNum = 1;
  p->pageIncrement = 1;
  p->scaling = kPrintUnset16;
  p->xOffset = p->yOffset = p->xBound = p->yBound = p->rightBound = p->bottomBound = kPrintUnset32;
  p->paperWidth = p->paperHeight = kPrintUnset32;
  p->orient = kPrintUnset16;
  p->showDialog = kPrintUnset16;
  p->scale = p->paperBin = p->printQuality = p->color = p->duplex = p->paperSize = kPrintUnset32;
  p->collate = p->fontOption = kPrintUnset16;
}
