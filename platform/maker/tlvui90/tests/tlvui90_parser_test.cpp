// The command-string parser: both text layouts, their parts, mnemonics, missing texts.
#include <gtest/gtest.h>

#include "maker/tlvui90.h"

namespace tlvui90_parser_test {

struct PartCase {
  const char* source;
  int part;
  int flag;
  BOOL found;
  const char* text;
};

TEST(CommandStrings, BothLayoutsSplitIntoTheirParts) {
  const PartCase cases[] = {
      {"File New\nNew\nNew document", CSP_STATUSBAR, 0, TRUE, "File New"},
      {"File New\nNew\nNew document", CSP_BUTTON, 0, TRUE, "New"},
      {"File New\nNew\nNew document", CSP_TOOLTIP, 0, TRUE, "New document"},
      {"File New\nNew\nNew document", CSP_MENUTIP, 0, TRUE, "File New"},  // the status text
      {"Status only", CSP_TOOLTIP, 0, FALSE, ""},
      {"Status only", CSP_STATUSBAR, 0, TRUE, "Status only"},
      {"Cuts\nCu&t\nCut && paste", CSP_BUTTON, CSP_STRIPMNEMONIC, TRUE, "Cut"},
      {"Cuts\nCu&t\nCut && paste", CSP_TOOLTIP, CSP_STRIPMNEMONIC, TRUE, "Cut & paste"},
      {"Cuts\nCu&t\n", CSP_TOOLTIP, 0, TRUE, ""},
      // Keyed parts run to the next 0x01 or the end; an empty part is found and empty.
      {"\001SB=\001BT=\001TT=Declares data types. \001MT=Declares data types.", CSP_TOOLTIP, 0, TRUE,
       "Declares data types. "},
      {"\001SB=\001BT=\001TT=Declares data types. \001MT=Declares data types.", CSP_MENUTIP, 0, TRUE,
       "Declares data types."},
      {"\001SB=\001BT=\001TT=Declares data types. \001MT=Declares data types.", CSP_STATUSBAR, 0, TRUE, ""},
      {"\001TT=Tip only", CSP_BUTTON, 0, FALSE, ""},
      {"\001BT=&Insert Page\001TT=x", CSP_BUTTON, CSP_STRIPMNEMONIC, TRUE, "Insert Page"},
      {"anything", 0, 0, FALSE, ""},
      {"anything", 5, 0, FALSE, ""},
  };
  for (const PartCase& c : cases) {
    CString text = "old";
    EXPECT_EQ(WCmdStringParser::ParseString(c.source, c.part, text, c.flag), c.found) << c.source << " " << c.part;
    EXPECT_STREQ(text, c.text) << c.source << " " << c.part;
  }
  CString text = "old";
  EXPECT_FALSE(WCmdStringParser::ParseString(nullptr, CSP_BUTTON, text));
  EXPECT_STREQ(text, "");
}

// A parser of the application's own that maps ids is used by the items.
class MappingParser : public WCmdStringParser {
 public:
  BOOL GetToolTipText(UINT id, CString& text, int flag) override {
    return id == 7 ? GetString(500, CSP_TOOLTIP, text, flag) : WCmdStringParser::GetToolTipText(id, text, flag);
  }
};

TEST(CommandStrings, ItemsAskTheParserOfTheStartRecord) {
  HMODULE resources = LoadLibraryA("MKRTST.DLL");
  ASSERT_NE(resources, nullptr);
  AfxSetResourceHandle(resources);
  MappingParser parser;
  TTlvUiInitData init;
  init.pParser = &parser;
  ASSERT_TRUE(TLVUIInit(&init));
  EXPECT_EQ(TLVUIGetParser(), &parser);
  WTolvoToolBarButton button;
  button.SetCommandId(7);
  CString text;
  button.GetToolTipText(text, 0);
  EXPECT_STREQ(text, "Keyed tip. ");
  button.SetCommandId(205);
  button.GetHelpText(text);
  EXPECT_STREQ(text, "Copies the selection");
  button.GetButtonText(text);
  EXPECT_STREQ(text, "Copy");
  EXPECT_FALSE(parser.GetString(499, CSP_STATUSBAR, text));  // no such text
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(TLVUIInit(nullptr));
  TLVUIExit();
  EXPECT_NE(TLVUIGetParser(), &parser);  // the library's own again
  AfxSetResourceHandle(AfxGetInstanceHandle());
  FreeLibrary(resources);
}

}  // namespace tlvui90_parser_test
