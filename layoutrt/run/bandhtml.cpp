// What a report band writes when its report is published as HTML with the database server's
// tags: the record band's scan of the master table, a group's index, group, field and break
// tags around its content, and the scan tag that record containers also use. Every text is
// measured (flags bit 0x1 set, nothing written) and written with the same length.
#include <cstdio>
#include <cstring>
#include <string>

#include "coresvc/fmttyped.h"
#include "coresvc/tablelink.h"
#include "formexport.h"
#include "layoutrt/band.h"
#include "layoutrt/render.h"
#include "layoutrt/reportmode.h"
#include "shapeops.h"

namespace layoutrt {
namespace lrbandhtml {
// A value inside an attribute's double quotes.
std::string bandQuoted(const char* text) { return RMattributeText(text); }
std::string bandMoniker(TableLink* link) { return FMlinkMoniker(link); }
std::string bandFieldName(TableLink* link, std::uint32_t field) { return FMlinkFieldName(link, field); }
// Writes the text at the position when writing (checked against the run's buffer); its length.
int bandEmit(char* at, bool write, const std::string& text) {
  const int n = int(text.size());
  if (write && n && RendererBuilder::Fits(at, n + 1)) {
    std::memcpy(at, text.data(), std::size_t(n));
    at[n] = 0;
  }
  return n;
}
char* bandAt(char* p, int n) { return p ? p + n : nullptr; }

// The band's content: its children laid out in their grid, each writing its own HTML (fields
// the server's tags); the same text is made when measuring and when writing.
int bandContent(UIObject* band, void* context, char* out, std::uint32_t flags) {
  return bandEmit(out, !(flags & 0x1), FMcontainerHtml(static_cast<ExportHtmlRun*>(context), band));
}
std::string bandPlainName(UIObject* o) {
  char name[256] = {};
  UIOgetName(o, name);
  return name[0] == '#' ? name + 1 : name;
}
}  // namespace lrbandhtml

using namespace lrbandhtml;

int RMwriteScanTag(UIObject* object, TableLink* link, char* out, int write) {
  if (!link) return 0;
  ReportBand* band = FMasBand(object);
  UIManager* m = object ? shapeForm(object) : nullptr;
  // A running report reads its own table for the design's (its answer or a copy): the scan
  // names that one. The sort list and the master chain stay the design's.
  TableLink* source = RPrunTableOf(object, link);
  const std::string src = bandQuoted(bandMoniker(source ? source : link).c_str());
  TableLink* master = FMrecord(m) ? FMrecord(m)->dataModel : nullptr;
  std::string text;
  if (band && band->bandKind == kBandRecord && band->sortList && RMchainTop(link) == master) {
    text = "<ZQE_SCAN SRC=\"" + src + "\"";
    std::string fields, sort;
    for (const BandSortEntry& e : band->sortList->entries) {
      if (e.link != link) continue;
      if (!fields.empty()) fields += ",", sort += ",";
      fields += bandFieldName(e.link, e.fieldNumber);
      sort += e.direction ? "-" : "+";
    }
    if (!fields.empty()) text += " FLDS=\"" + bandQuoted(fields.c_str()) + "\" SORT=\"" + sort + "\"";
    text += ">";
  } else {
    text = "<ZQE_SCAN SRC=\"" + src + "\">";
  }
  return bandEmit(out, write != 0, text);
}

int RMbandHtml(UIObject* o, void* context, char* out, std::uint32_t flags) {
  ReportBand* b = FMasBand(o);
  if (!b) return 0;
  const bool write = !(flags & 0x1);
  UIManager* m = shapeForm(o);
  TableLink* master = FMrecord(m) ? FMrecord(m)->dataModel : nullptr;
  const bool header = (b->bandFlags & kBandHeader) != 0;
  int n = 0;
  auto text = [&](const std::string& t) { n += bandEmit(bandAt(out, n), write, t); };
  auto element = [&]() {
    RMselectBandRenderer(b);
    n += RMbandGenerateHead(bandAt(out, n));
    n += RMbandGenerateTail(bandAt(out, n));
  };
  switch (b->bandKind) {
    case kBandRecord: {
      element();
      if (b->recordCount == 0 && BandRangeLong(b) == 1) {
        const int start = n;
        const int tag = RMwriteScanTag(o, master, bandAt(out, n), write);
        n += tag;
        const int body = bandContent(o, context, bandAt(out, n), flags);
        if (body == 0) {
          // An empty band takes its scan back.
          n = start;
          if (write && out && RendererBuilder::Fits(out + n, 1)) out[n] = 0;
        } else {
          n += body;
          if (tag) text("</ZQE_SCAN>");
        }
      } else {
        // The repeating container inside writes its own scan.
        n += bandContent(o, context, bandAt(out, n), flags);
      }
      RMselectBandRenderer(b);
      n += RMbandCloseBlockElement(bandAt(out, n));
      return n;
    }
    case kBandGroup: {
      const bool drill = (b->bandFlags & kBandDrillDown) != 0;
      if (!header) {
        n += bandContent(o, context, bandAt(out, n), flags);
        if (drill) text("<ZQE_BREAK>");
        text("</ZQE_GROUP>");
        RMselectBandRenderer(b);
        n += RMbandCloseBlockElement(bandAt(out, n));
        if (drill) text("</ZQE_INDEX>\r\n");
        return n;
      }
      TableLink* run = RPrunTableOf(o, b->groupTable);
      const std::string table = bandQuoted(bandMoniker(run ? run : b->groupTable).c_str());
      const std::string field =
          b->rangeKind == kRangeRecords ? "#" : bandQuoted(bandFieldName(b->groupTable, b->groupField).c_str());
      if (drill) {
        text("<ZQE_INDEX NAME=\"" + bandQuoted(bandPlainName(o).c_str()) + "\"");
        text(b->recordCount == 2 ? " FILES=MULTI>\r\n" : b->recordCount == 3 ? " FILES=ATBREAK>\r\n" : ">\r\n");
      }
      element();
      std::string group = "<ZQE_GROUP SRC=\"" + table + "\" FLDS=\"" + field + "\"";
      switch (b->rangeKind) {
        case kRangeValue: group += ">"; break;
        case kRangeNumeric: {
          char number[64] = {};
          DWORD flag = 0;
          FormatDouble(number, &flag, BandRangeDouble(b), 4);
          group += std::string(" INCR=") + number + ">";
          break;
        }
        case kRangeDate: {
          static const char* const kPeriods[5] = {"DAY", "WEEK", "MONTH", "QUARTER", "YEAR"};
          const std::int32_t p = BandRangeLong(b);
          group += p >= 0 && p <= 4 ? std::string(" DATE=") + kPeriods[p] + ">" : std::string(">");
          break;
        }
        case kRangeSmallInt: group += " INCR=" + std::to_string(BandRangeShort(b)) + ">"; break;
        case kRangeChars: group += " CHARS=" + std::to_string(BandRangeLong(b)) + ">"; break;
        default: group += " INCR=" + std::to_string(BandRangeLong(b)) + ">"; break;
      }
      text(group);
      if (drill) text("<ZQE_FIELD SRC=\"" + table + "\" INDEX=\"" + field + "\">\r\n");
      n += bandContent(o, context, bandAt(out, n), flags);
      return n;
    }
    case kBandPage:
    case kBandReport: {
      const int body = bandContent(o, context, out, flags);
      if (body == 0 && header && write && out && RendererBuilder::Fits(out, 1)) out[0] = 0;
      return body;
    }
    default: return 0;
  }
}
}  // namespace layoutrt
