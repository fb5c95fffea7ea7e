// The desktop's command-string parser: the command-string map and the texts it finds in the
// resource library.
#include <gtest/gtest.h>

#include <string>

#include "parser.h"
#include "maker/tlvui90.h"

namespace parser_test {

TEST(CommandStrings, TheMapFindsEachCommandsTextId) {
  const struct {
    UINT command;
    UINT mode;
    int text;
  } cases[] = {
      {30743, 0, 923},      {30951, 0, 871},  {30620, 0, 876},   {30653, 0, 892},     {100, 0, 500},
      {104, 0, 504},        {7520, 0, 610},   {30751, 0, 30751}, {15164, 12000, 720}, {15164, 0, 1025},
      {10703, 10679, 1085}, {10703, 0, 1086}, {40005, 0, -1},    {105, 0, -1},        {65280, 0, 1036},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, deskrun::CommandStringId(c.command, c.mode)) << c.command;
}

TEST(CommandStrings, TooltipsAndPromptsComeFromTheResourceLibrary) {
  HINSTANCE resources = LoadLibraryA("vrres09.dll");
  ASSERT_NE(nullptr, resources);
  HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(resources);
  deskrun::VdlParser parser;
  CString text;
  EXPECT_TRUE(parser.GetToolTipText(30620, text, CSP_STRIPMNEMONIC));
  EXPECT_STREQ("Save", text);
  EXPECT_TRUE(parser.GetStatusBarText(30620, text));
  EXPECT_STREQ("Saves the active document", text);
  EXPECT_TRUE(parser.GetButtonText(30651, text));
  EXPECT_STREQ("Cut", text);
  EXPECT_TRUE(parser.GetMenuTipText(30652, text));
  EXPECT_STREQ("Copies the selection to the Clipboard.", text);
  // The Open button of the mode takes the texts of the command it stands for.
  EXPECT_TRUE(parser.GetToolTipText(30951, text));
  EXPECT_STREQ("Open", text);
  // Outside the map: no tooltip and no menu tip.
  EXPECT_FALSE(parser.GetToolTipText(40005, text));
  EXPECT_STREQ("", text);
  EXPECT_FALSE(parser.GetMenuTipText(40005, text));
  AfxSetResourceHandle(before);
  FreeLibrary(resources);
}

}  // namespace parser_test
