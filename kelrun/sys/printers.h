// What the printer procedures decide without a printer: the options a settings Record asks for,
// checked against the printer's support mask, and the texts of the paper-size list.
#pragma once
#include "kelrun/kelrunapi.h"
#include <string>
#include <vector>

#include "coresvc/printing.h"

namespace kelsys {

// The options a script names, with their mask bits and the value that needs no support
// (-1: none).
struct PrinterOption {
  const char* name;
  DWORD bit;
  int defaultValue;
};
extern KELTESTAPI const PrinterOption kPrinterOptions[10];

// The option values read from a Record, by the order of kPrinterOptions.
struct OptionValues {
  bool found[10] = {};
  std::int32_t value[10] = {};
};

// The settings to hand back: each found, non-zero option that the printer supports (a length or
// width also when the paper is the user-defined size 256 and the printer has it), with its bit
// in the mask. The names of the options refused, in order.
KELTESTAPI std::vector<std::string> applyPrinterOptions(const PrinterSettings& current, const OptionValues& values,
                                                        const std::vector<WORD>& paperIds, PrinterSettings* out);

// "id|name|width|height" for each paper of the lists.
KELTESTAPI std::vector<std::string> paperSizeTexts(const WORD* ids, const char (*names)[64], const LONG (*sizes)[2],
                                                   LONG count);

}  // namespace kelsys
