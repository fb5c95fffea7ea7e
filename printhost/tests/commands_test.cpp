// The command reader and the byte layouts it reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "printhost/commands.h"
#include "printhost/layouts.h"

namespace commands_test {

using namespace printhost;

TEST(Layouts, FieldsSitAtTheirBytes) {
  SubmitBlock block{};
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&block);
  block.pending = 1;
  std::strcpy(block.command.name, "PRINT");
  block.command.clientCode = ClientCode("VR9");
  block.command.jobId = 0x01020304;
  block.command.copies = 2;
  EXPECT_EQ(bytes[20], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 32)), "PRINT");
  EXPECT_EQ(bytes[32 + 10], 'V');
  EXPECT_EQ(bytes[32 + 12], '9');
  EXPECT_EQ(bytes[32 + 13], 0);
  EXPECT_EQ(bytes[32 + 34], 0x04);
  EXPECT_EQ(bytes[32 + 1346], 2);

  JobRecord r{};
  uint8_t* rb = reinterpret_cast<uint8_t*>(&r);
  r.state = kStatePaused;
  r.submitTime.wYear = 2026;
  r.kind = kJobUnregister;
  EXPECT_EQ(rb[31] | rb[32] << 8, 32802);
  EXPECT_EQ(rb[47] | rb[48] << 8, 2026);
  EXPECT_EQ(rb[1203], 2);

  StatusBlock s{};
  uint8_t* sb = reinterpret_cast<uint8_t*>(&s);
  s.submitDate = 1.0;
  s.copies = 3;
  EXPECT_EQ(sb[532 + 7], 0x3F);  // 1.0 is 3FF0000000000000
  EXPECT_EQ(sb[552], 3);
}

CommandBlock Command(const char* name) {
  CommandBlock c{};
  std::strncpy(c.name, name, sizeof(c.name));
  return c;
}

TEST(Commands, NamesAreExact) {
  EXPECT_EQ(CommandKindOf(Command("PRINT")), CommandKind::Print);
  EXPECT_EQ(CommandKindOf(Command("STATFLTR")), CommandKind::StatusFilter);
  EXPECT_EQ(CommandKindOf(Command("print")), CommandKind::Unknown);
  EXPECT_EQ(CommandKindOf(Command("PRINTX")), CommandKind::Unknown);
  CommandBlock unterminated = Command("");
  std::memset(unterminated.name, 'A', sizeof(unterminated.name));
  EXPECT_EQ(CommandKindOf(unterminated), CommandKind::Unknown);
}

TEST(Commands, PrintRecordTakesItsFields) {
  CommandBlock c = Command("PRINT");
  c.clientCode = ClientCode("NW9");
  std::memcpy(c.clientName, "Writer", 6);
  c.jobId = 77;
  c.flags = 1;
  std::strcpy(c.path, "C:\\SPOOL\\JOB1.QC");
  std::strcpy(c.text1, "one");
  std::strcpy(c.language, "fr");
  c.copies = 0;
  c.values[2] = 9;
  c.title[0] = 'T', c.title[2] = 'i';
  SYSTEMTIME now{};
  now.wYear = 2026;
  JobRecord r;
  EXPECT_EQ(BuildJobRecord(c, CommandKind::Print, now, u"", &r), 0u);
  EXPECT_EQ(+r.jobId, 77u);
  EXPECT_EQ(+r.copies, 1u) << "copies 0 are one copy";
  EXPECT_STREQ(r.language, "fr");
  EXPECT_STREQ(r.path, "C:\\SPOOL\\JOB1.QC");
  EXPECT_EQ(+r.values[2], 9u);
  EXPECT_EQ(+r.flags, 1u);
  EXPECT_EQ(+r.submitTime.wYear, 2026);
  EXPECT_EQ(TitleText(r), "Ti");
  EXPECT_EQ(+r.kind, kJobPrint);
}

TEST(Commands, EmptyTitleTakesTheDefaultThenTheFixedOne) {
  CommandBlock c = Command("PRINT");
  std::strcpy(c.language, "EN");
  JobRecord r;
  SYSTEMTIME now{};
  BuildJobRecord(c, CommandKind::Print, now, u"From the bundle", &r);
  EXPECT_EQ(TitleText(r), "From the bundle");
  BuildJobRecord(c, CommandKind::Print, now, u"", &r);
  EXPECT_EQ(TitleText(r), "Tolvo Office Document");
  BuildJobRecord(Command("QUIT"), CommandKind::Quit, now, u"", &r);
  EXPECT_EQ(+r.kind, kJobQuit);
  EXPECT_EQ(+r.jobId, 0u);
}

TEST(Commands, OverLongFieldsAreCutAndReported) {
  CommandBlock c = Command("PRINT");
  std::memset(c.path, 'p', sizeof(c.path));
  std::memset(c.text1, 'a', 200);
  std::memset(c.text2, 'b', 103);
  for (size_t i = 0; i < sizeof(c.title); i += 2) c.title[i] = 'x';
  std::strcpy(c.language, "ENG");
  JobRecord r;
  SYSTEMTIME now{};
  uint32_t cuts = BuildJobRecord(c, CommandKind::Print, now, u"", &r);
  EXPECT_EQ(cuts, kCutPath | kCutText1 | kCutTitle | kCutLanguage);
  EXPECT_EQ(std::strlen(r.path), 259u);
  EXPECT_EQ(std::strlen(r.text1), 159u);
  EXPECT_EQ(std::strlen(r.text2), 103u) << "103 characters fit";
  EXPECT_EQ(TitleText(r).size(), 129u);
  EXPECT_STREQ(r.language, "") << "a bad language code is refused";
}

TEST(Commands, LanguageCodesAreTwoLetters) {
  struct Case {
    const char* code;
    bool valid;
  } cases[] = {{"EN", true}, {"fr", true}, {"E1", false}, {"E", false}, {"ENG", false}, {"..", false}, {"", false}};
  for (const Case& c : cases) {
    char field[260] = {};
    std::strcpy(field, c.code);
    EXPECT_EQ(LanguageCodeValid(field, sizeof(field)), c.valid) << c.code;
  }
}

TEST(Commands, SpoolPathsStayInsideTheirFolder) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"C:\\SPOOL\\JOB.QC", true},
      {"c:\\spool\\job.qc", true},
      {"C:\\SPOOL\\..\\AUTOEXEC.BAT", false},
      {"C:\\SPOOL\\SUB\\JOB.QC", false},
      {"C:\\SPOOLED\\JOB.QC", false},
      {"C:\\SPOOL\\", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PathInsideFolder(c.path, "C:\\SPOOL"), c.inside) << c.path;
}

}  // namespace commands_test
