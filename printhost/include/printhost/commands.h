// Reading a client's command block: its name, and the job record a PRINT, QUIT or UREGCLNT
// becomes, with every field checked and cut to the record's sizes.
#pragma once
#include <cstdint>
#include <string>

#include "printhost/layouts.h"
#include "printhost/phapi.h"

namespace printhost {

enum class CommandKind { Unknown, Connect, Register, Unregister, Print, Quit, Pause, Unpause, Cancel, StatusFilter };

// The command by its exact name (a name that is not terminated within its field is unknown).
PHAPI CommandKind CommandKindOf(const CommandBlock& command);

// Fields of a command that were longer than the record keeps or not terminated in the block.
enum FieldCut : uint32_t {
  kCutPath = 1,
  kCutText1 = 2,
  kCutText2 = 4,
  kCutTitle = 8,
  kCutLanguage = 16,  // not two letters: the record's code is left empty and the run refused
};

// Builds the record of a PRINT, QUIT or UREGCLNT; `defaultTitle` (document characters) stands
// in for an empty title. Returns the FieldCut bits.
PHAPI uint32_t BuildJobRecord(const CommandBlock& command, CommandKind kind, const SYSTEMTIME& now,
                              const std::u16string& defaultTitle, JobRecord* record);

// Two letters A to Z or a to z, and nothing more.
PHAPI bool LanguageCodeValid(const char* code, size_t size);

// Whether `path` names a file inside `folder` (both DOS paths; compared after making them
// full, without regard to case). The folder itself and ".." escapes are outside.
PHAPI bool PathInsideFolder(const std::string& path, const std::string& folder);

// Text of two-byte document characters from ANSI text (character set 0).
PHAPI std::u16string DocumentText(const std::string& ansi, size_t limit);
// The ANSI form of a record's title.
PHAPI std::string TitleText(const JobRecord& record);

}  // namespace printhost
