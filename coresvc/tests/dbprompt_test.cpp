// The prompts of the database services driven headless: the password dialog (Add, Remove
// All, OK with nothing typed, Cancel), the user-information dialog of a server alias, the
// table-in-use message and the owner of the dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coresvc/dbconfig.h"
#include "dbprompt.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "dbfixture.h"

namespace ui = vrplat::uidriver;
using coresvc::db::Engine;

namespace dbprompt_test {

// Calls that reached the engine's password functions, as text and in order. An empty list
// therefore proves that a service stopped before the engine.
std::vector<std::string> passwordCalls;

// Notes the call and then passes it on, so the engine's own password list really changes.
ZqeResult WINAPI RecordedAdd(const char* password) {
  passwordCalls.push_back(std::string("add ") + password);
  return ZqeAddPassword(password);
}
// A null password means dropping all of them; it gets its own text because it cannot be appended
// to a string.
ZqeResult WINAPI RecordedDrop(const char* password) {
  passwordCalls.push_back(password ? std::string("drop ") + password : "drop all");
  return ZqeDropPassword(password);
}

// Text longer than 255 characters comes back cut to the buffer.
std::string TextOf(HWND dialog, int id) {
  char text[256] = "";
  GetWindowTextA(ui::FindControl(dialog, id), text, sizeof text);
  return text;
}

class Prompts : public DbTest {
 protected:
  // The recorders go in after the start, and the list is emptied first because it is global.
  void SetUp() override {
    DbTest::SetUp();
    passwordCalls.clear();
    StartOrFail();
    Engine().addPassword = RecordedAdd;
    Engine().dropPassword = RecordedDrop;
    OpenErrorStack(app);
  }
  void TearDown() override {
    CloseErrorStackNoShow(app, nullptr);
    ClearErrorStack(app);
    DbTest::TearDown();
  }
};

// The rule is set before the call because VNMaskPassword returns when the dialog has closed; the
// checks on the open dialog must run as steps inside it. The flag checked proves that they ran at
// all.
TEST_F(Prompts, PasswordDialogAddsRemovesAndKeepsNothing) {
  bool checked = false;
  ui::AddDialogRule({"", IDD_VNM_PASSWORDS},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ("Password for orders.db:", TextOf(d, IDC_VNM_PWLABEL));
                       EXPECT_NE(0, GetWindowLongA(ui::FindControl(d, IDC_VNM_PWEDIT), GWL_STYLE) & ES_PASSWORD);
                       // The desktop is disabled while the dialog is up and enabled again
                       // afterwards.
                       EXPECT_FALSE(IsWindowEnabled(desk->window()));
                     }),
                     ui::TypeInto(IDC_VNM_PWEDIT, "first"), ui::PressButton(IDC_VNM_PWADD),
                     ui::Run([&](HWND d) { EXPECT_EQ("", TextOf(d, IDC_VNM_PWEDIT)); }),
                     ui::PressButton(IDC_VNM_PWREMOVEALL), ui::Run([&](HWND d) {
                       EXPECT_TRUE(IsWindowVisible(d));  // Remove All does not close the dialog
                       checked = true;
                     }),
                     ui::PressButton(IDOK)},
                    true);
  // The label shows the bare file name: ":WORK:sub\orders.db" becomes "orders.db". The answer is 1
  // for OK, even with an empty edit.
  EXPECT_EQ(1, VNMaskPassword(session, ":WORK:sub\\orders.db"));
  EXPECT_TRUE(checked);
  EXPECT_EQ((std::vector<std::string>{"add first", "drop all"}), passwordCalls);  // OK with nothing typed adds nothing
  EXPECT_TRUE(IsWindowEnabled(desk->window()));
}

TEST_F(Prompts, CancelLeavesNoTrace) {
  ui::AddDialogRule({"", IDD_VNM_PASSWORDS}, {ui::TypeInto(IDC_VNM_PWEDIT, "typed"), ui::PressButton(IDCANCEL)}, true);
  // A null table name is accepted, and typed text is dropped on Cancel.
  EXPECT_EQ(0, VNMaskPassword(session, nullptr));
  EXPECT_TRUE(passwordCalls.empty());
  EXPECT_TRUE(IsWindowEnabled(desk->window()));
  // A desktop disabled before stays disabled.
  EnableWindow(desk->window(), FALSE);
  ui::AddDialogRule({"", IDD_VNM_PASSWORDS}, {ui::PressButton(IDCANCEL)}, true);
  // The prompt puts back the state it found instead of enabling the desktop regardless.
  EXPECT_EQ(0, VNMaskPassword(session, "t.db"));
  EXPECT_FALSE(IsWindowEnabled(desk->window()));
  EnableWindow(desk->window(), TRUE);
}

TEST_F(Prompts, PasswordsReachTheSessionAndRefusedOnesAreLogged) {
  // An empty password succeeds without reaching the engine.
  EXPECT_EQ(0, VNMaddPassword(session, ""));
  EXPECT_TRUE(passwordCalls.empty());
  std::string longer(40, 'p');
  EXPECT_EQ(0, VNMaddPassword(session, longer.c_str()));
  ASSERT_EQ(1u, passwordCalls.size());
  // 40 characters go in and 31 reach the engine; the cut is silent, as the call still returns 0.
  EXPECT_EQ("add " + std::string(31, 'p'), passwordCalls[0]);
  EXPECT_EQ(0, VNMdropPassword(session, longer.c_str()));
  EXPECT_EQ(0, VNMdropAllPasswords(session));
  EXPECT_EQ("drop all", passwordCalls.back());
  // A lambda without captures converts to a plain function pointer, so it can stand in for the
  // engine's function.
  Engine().addPassword = [](const char*) -> ZqeResult { return ZQE_INVALIDPASSWORD; };
  EXPECT_EQ(ZQE_INVALIDPASSWORD, VNMaddPassword(session, "x"));
  // The refused call is the one entry, so the earlier calls logged nothing.
  EXPECT_EQ(1, app->errorStack.count);
}

// The optional parameters of a server alias, played: none of the three shown names.
ZqeResult WINAPI PlayedParams(WORD, const char*, WORD* count, ZqeFieldDesc* descs, BYTE* values) {
  const char* names[2] = {"SQLPASSTHRU MODE", "SCHEMA CACHE"};
  for (WORD i = 0; i < 2; i++) {
    std::memset(&descs[i], 0, sizeof descs[i]);
    std::strcpy(descs[i].name, names[i]);
    // Values lie in slots of equal size, the second starting at VNM_PARAM_VALUE; the caller's
    // buffers must have room for both entries.
    descs[i].offset = WORD(i * VNM_PARAM_VALUE);
    descs[i].length = VNM_PARAM_VALUE;
    std::strcpy(reinterpret_cast<char*>(values + i * VNM_PARAM_VALUE), "x");
  }
  *count = 2;
  return ZQE_OK;
}
// The parameter that gets no row comes first, so row and parameter numbers differ: "user name" is
// parameter 1 but row 0. Its lower case shows that names are matched without regard to case.
ZqeResult WINAPI PlayedUserParams(WORD, const char*, WORD* count, ZqeFieldDesc* descs, BYTE* values) {
  const char* names[3] = {"SCHEMA CACHE", "user name", "SERVER NAME"};
  const char* texts[3] = {"8", "scott", "hostA"};
  for (WORD i = 0; i < 3; i++) {
    std::memset(&descs[i], 0, sizeof descs[i]);
    std::strcpy(descs[i].name, names[i]);
    descs[i].offset = WORD(i * VNM_PARAM_VALUE);
    descs[i].length = VNM_PARAM_VALUE;
    std::strcpy(reinterpret_cast<char*>(values + i * VNM_PARAM_VALUE), texts[i]);
  }
  *count = 3;
  return ZQE_OK;
}

// Screen coordinates, so the places of two controls can be compared directly; a hidden control
// still has its place.
RECT Place(HWND d, int id) {
  RECT r;
  GetWindowRect(ui::FindControl(d, id), &r);
  return r;
}

TEST_F(Prompts, UserInformationOfAServerAlias) {
  Engine().databaseOptParams = PlayedParams;
  bool checked = false;
  ui::AddDialogRule({"", IDD_VNM_DBINFO},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ("remote", TextOf(d, IDC_VNM_ALIAS));
                       EXPECT_FALSE(IsWindowVisible(ui::FindControl(d, IDC_VNM_ROWEDIT)));
                       EXPECT_TRUE(IsWindowVisible(ui::FindControl(d, IDC_VNM_PASSEDIT)));
                       RECT pass = Place(d, IDC_VNM_PASSEDIT), row = Place(d, IDC_VNM_ROWEDIT);
                       EXPECT_EQ(row.top, pass.top);  // the password row takes the first row's place
                       EXPECT_NE(0, GetWindowLongA(ui::FindControl(d, IDC_VNM_PASSEDIT), GWL_STYLE) & ES_PASSWORD);
                       EXPECT_EQ(ui::FindControl(d, IDC_VNM_PASSEDIT), GetFocus());
                       checked = true;
                     }),
                     ui::TypeInto(IDC_VNM_PASSEDIT, "tiger"), ui::PressButton(IDOK)},
                    true);
  LONG count = 0;
  ZqeFieldDesc* descs = nullptr;
  BYTE* values = nullptr;
  char password[32] = "";
  EXPECT_EQ(1, VNMaskUser(session, "remote", &count, &descs, &values, password));
  EXPECT_TRUE(checked);
  // Neither played parameter is one the dialog shows, so the count is 0 although the driver gave
  // two.
  EXPECT_EQ(0, count);
  EXPECT_STREQ("tiger", password);
  // The arrays belong to the caller after the call and are released with fastfree, even with a
  // count of 0.
  fastfree(descs);
  fastfree(values);

  // Rows for the named parameters; OK writes the edits back into the values.
  Engine().databaseOptParams = PlayedUserParams;
  ui::AddDialogRule({"", IDD_VNM_DBINFO},
                    {ui::Run([&](HWND d) {
                       EXPECT_EQ("user name:", TextOf(d, IDC_VNM_ROWLABEL));
                       EXPECT_EQ("scott", TextOf(d, IDC_VNM_ROWEDIT));
                       // The rows have consecutive control ids, so row n is the base id plus n.
                       EXPECT_EQ("SERVER NAME:", TextOf(d, IDC_VNM_ROWLABEL + 1));
                       EXPECT_FALSE(IsWindowVisible(ui::FindControl(d, IDC_VNM_ROWEDIT + 2)));
                       // The call below passes no password buffer, and so the password row stays
                       // hidden.
                       EXPECT_FALSE(IsWindowVisible(ui::FindControl(d, IDC_VNM_PASSEDIT)));
                     }),
                     ui::TypeInto(IDC_VNM_ROWEDIT, "adams"), ui::PressButton(IDOK)},
                    true);
  count = 0;
  descs = nullptr;
  values = nullptr;
  EXPECT_EQ(1, VNMaskUser(session, "remote", &count, &descs, &values, nullptr));
  EXPECT_EQ(2, count);
  // The edit is written in place: "user name" had offset 1 * VNM_PARAM_VALUE from the driver and
  // is still found there, though the count is now 2 rather than 3.
  EXPECT_STREQ("adams", reinterpret_cast<char*>(values + VNM_PARAM_VALUE));
  fastfree(descs);
  fastfree(values);

  ui::AddDialogRule({"", IDD_VNM_DBINFO}, {ui::PressButton(IDCANCEL)}, true);
  // The old arrays were freed above, so the pointers are cleared before they are handed in again
  // and freed after the Cancel.
  descs = nullptr;
  values = nullptr;
  EXPECT_EQ(0, VNMaskUser(session, "remote", &count, &descs, &values, password));
  fastfree(descs);
  fastfree(values);
}

TEST_F(Prompts, TableInUseMessage) {
  HWND user = desk->addChild("Orders form");
  VNMTransRequest request = {"orders.db", 0, 2};
  // The message is put together from the request and the caption of the window using the table;
  // the request's numbers 0 and 2 give the word "rename". The code is returned as well as logged.
  EXPECT_EQ(VNM_TABLE_IN_USE, VNMlogTransError(desk->window(), &request, user));
  ASSERT_EQ(1, app->errorStack.count);
  DWORD code = 0;
  LONG isError = 0, native = 0;
  LPSTR text = nullptr;
  GetErrorStack(app, 0, &code, &isError, &text, &native);
  EXPECT_EQ(DWORD(VNM_TABLE_IN_USE), code);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("Cannot perform rename on orders.db while table is in use by [Orders form].", text);
}

TEST_F(Prompts, TheOwnerOfTheDialogs) {
  HWND loose = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(loose, VNMgetFocusWindow(loose));  // no desktop: the window itself
  DestroyWindow(loose);
  // With no window focused, the desktop itself is the owner.
  SetFocus(nullptr);
  EXPECT_EQ(desk->window(), VNMgetFocusWindow(desk->window()));
}

}  // namespace dbprompt_test
