// Fuzz target: the layout analysis of a text file. The first byte chooses the separator and
// the delimiter and whether the first line holds names; the rest is the file, which is
// guessed, scanned as delimited text, and guessed and scanned as fixed-length text.
#include <cstdint>
#include <cstring>

#include "coresvc/fastmem.h"
#include "xfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char kSeparators[] = {',', ';', '\t', '|'};
  static const char kDelimiters[] = {'"', '\'', 0, '"'};
  TRANSINFO t;
  std::memset(&t, 0, sizeof t);
  t.Separator = kSeparators[data[0] & 3];
  t.Delimiter = kDelimiters[(data[0] >> 2) & 3];
  t.DelimitAllFields = (data[0] >> 4) & 1;
  t.FieldNamesFromFirst = (data[0] >> 5) & 1;
  t.TableType = (data[0] & 0x40) ? 10 : (data[0] & 0x80) ? 4 : 1;
  t.Currency = '$';
  t.Thousands = ',';
  t.Decimal = '.';
  const BYTE* text = data + 1;
  const size_t n = size - 1;
  TRANSINFO guess = t;
  xfer::GuessTextLayout(&guess, text, n, n >= 32000);
  ZqeFieldDesc* fields = nullptr;
  int count = 0;
  xfer::ScanDelimitedBytes(&t, text, n, &fields, &count, (data[0] & 8) ? 2 : 0);
  fastfree(fields);
  fields = nullptr;
  if (xfer::GuessFixedBytes(&t, text, n, &fields, &count) == 0) xfer::ScanFixedBytes(&t, text, n, fields, count);
  fastfree(fields);
  return 0;
}
