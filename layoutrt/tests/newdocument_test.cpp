// Documents made and opened through the desktop's Open command: a name that no file has yet,
// typed for the design of a report, gives a new report over the table chosen with Change table,
// laid out by default, saved under the name and read back; a form opened as a report is one,
// without the objects the form never shows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/fsselect.h"
#include "designframe.h"
#include "layoutrt/band.h"
#include "layoutrt/designwin.h"
#include "reportfixture.h"
#include "uidriver/uidriver.h"

extern "C" LRESULT DriftalEntry(HWND desktop, UINT code, WPARAM wParam, LPARAM lParam);

namespace newdocument_test {
namespace ui = vrplat::uidriver;
using namespace layoutrt;

const char* gTable = nullptr;  // what the Change-table choice answers (null: cancelled)
int answerTable(HWND, FSINFO* fs) {
  if (!gTable) return 0;
  std::strcpy(fs->fileName, gTable);
  return 1;
}

// Clicks a button of the open-document dialog's own part (a radio button or check box checked).
ui::DialogStep press(int id, bool check = true) {
  return ui::Run([id, check](HWND dialog) {
    HWND control = ui::FindControl(dialog, id);
    ASSERT_NE(nullptr, control) << id;
    if (check) SendMessageA(control, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  });
}

class NewDocuments : public report_test::ReportModes {
 protected:
  void SetUp() override {
    ReportModes::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(frame.Open(desk->window()));
    designframe::testDesktop() = desk->window();
    ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "CUST.DB",
                                                {testsupport::ZqeField("CustNo", ZQE_FLD_LONG),
                                                 testsupport::ZqeField("Name", ZQE_FLD_ALPHA, 20)},
                                                {{"", {1}}}, {{"1", "Harbour"}, {"2", "Keel"}}));
    FSsetSelectSeam(answerTable);
  }
  void TearDown() override {
    FSsetSelectSeam(nullptr);
    gTable = nullptr;
    ui::ClearDialogRules();
    frame.Close();
    for (const char* f : {"NEWREP.rsl", "SHOWN.fsl"}) DeleteFileA(Path(f).c_str());
    ReportModes::TearDown();
  }
  // The document of the design window the desktop's Open command made active.
  UIManager* activeDocument() {
    HWND window = reinterpret_cast<HWND>(SendMessageA(designframe::client(), WM_MDIGETACTIVE, 0, 0));
    return window ? DSGNgetFormMgr(window) : nullptr;
  }
  // The numbers of the table fields a container holds, at any depth.
  static std::vector<int> boundFields(UIObject* container) {
    std::vector<int> out;
    UIOenumerate(
        container,
        [](UIObject* o, void* data) -> std::uint16_t {
          if (o->cls && std::strcmp(o->cls->className, "Field") == 0) {
            const auto* f = static_cast<FormField*>(o);
            if (f->binding.kind == kFBTable) static_cast<std::vector<int>*>(data)->push_back(f->binding.fieldNumber);
          }
          return 0;
        },
        &out, 0, 1);
    std::sort(out.begin(), out.end());
    return out;
  }
  designframe::DesignFrame frame;
};

TEST_F(NewDocuments, ANewNameForTheDesignMakesAReportOverTheChosenTableThatSavesAndReadsBack) {
  gTable = ":WORK:CUST.DB";
  const std::string name = Path("NEWREP.rsl");
  ui::AddDialogRule({"Open Report", 0},
                    {press(7004), press(7007, false), ui::TypeInto(1152, name.c_str()), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, DriftalEntry(frame.frame, 9, 7852, 0)) << lastMessage();
  UIManager* made = activeDocument();
  ASSERT_NE(nullptr, made) << "a design window of the new report";
  FormMgr* f = FMrecord(made);
  EXPECT_NE(0u, f->documentFlags & kFMDocReport);
  EXPECT_NE(0u, f->documentFlags & kFMDocDesign);
  ASSERT_NE(nullptr, f->dataModel) << "its data model is the table chosen";
  EXPECT_NE(nullptr, std::strstr(f->dataModel->tableName, "CUST.DB")) << f->dataModel->tableName;
  EXPECT_EQ((std::vector<int>{1, 2}), boundFields(FMrecordBand(made))) << "every field in the record band";
  const auto* d = static_cast<FormDocument*>(static_cast<UIObject*>(made));
  ASSERT_NE(nullptr, d->fileName);
  EXPECT_STREQ("NEWREP.rsl", d->fileName) << "the name typed, in the working folder as a read document has it";
  EXPECT_NE(0u, f->state & kFMStModified) << "a new document has its changes to save";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name.c_str())) << "nothing written before a save";

  ASSERT_EQ(1, SaveDesign(made, 0)) << lastMessage();
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name.c_str()));
  frame.Close();
  ASSERT_TRUE(frame.Open(desk->window()));

  // Opened again by the same name, the file is read: a report over the same table and fields.
  gTable = nullptr;
  ui::AddDialogRule({"Open Report", 0}, {press(7004), ui::TypeInto(1152, name.c_str()), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, DriftalEntry(frame.frame, 9, 7852, 0)) << lastMessage();
  UIManager* again = activeDocument();
  ASSERT_NE(nullptr, again);
  ASSERT_NE(nullptr, FMrecord(again)->dataModel);
  EXPECT_NE(nullptr, std::strstr(FMrecord(again)->dataModel->tableName, "CUST.DB"));
  EXPECT_EQ((std::vector<int>{1, 2}), boundFields(FMrecordBand(again)));
  EXPECT_EQ(0u, FMrecord(again)->state & kFMStModified);
}

TEST_F(NewDocuments, ANewNameWithoutATableGivesTheEmptyDefaultDesignAndViewingItFindsNothing) {
  const std::string name = Path("NEWREP.rsl");
  ui::AddDialogRule({"Open Report", 0}, {press(7004), ui::TypeInto(1152, name.c_str()), ui::PressButton(IDOK)}, true);
  ASSERT_EQ(1, DriftalEntry(frame.frame, 9, 7852, 0));
  UIManager* made = activeDocument();
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(nullptr, FMrecord(made)->dataModel);
  EXPECT_NE(nullptr, FMrecordBand(made)) << "the default bands";
  frame.Close();
  ASSERT_TRUE(frame.Open(desk->window()));
  // Viewing a name that is not there makes nothing: the dialog refuses it and stays until
  // cancelled.
  ui::AddDialogRule({"Open Report", 0},
                    {ui::TypeInto(1152, name.c_str()), ui::PressButton(IDOK),
                     ui::Run([](HWND dialog) { EXPECT_TRUE(IsWindowVisible(dialog)) << "the name was refused"; }),
                     ui::PressButton(IDCANCEL)},
                    true);
  EXPECT_EQ(0, DriftalEntry(frame.frame, 9, 7852, 0));
  EXPECT_EQ(nullptr, GetWindow(designframe::client(), GW_CHILD));
}

TEST_F(NewDocuments, AFormOpenedAsAReportIsAReportWithoutItsHiddenObjects) {
  // A saved form with a shown and a hidden field.
  UIManager* form = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_NE(nullptr, form);
  UIObject* page = FormPageNth(form, 1);
  UIObject* shown = add(page, "Field", "Shown");
  UIObject* hidden = add(page, "Field", "Hidden");
  ASSERT_TRUE(shown && hidden);
  shown->left = hidden->left = 720, shown->top = 720, hidden->top = 1440;
  hidden->objectFlags &= ~kUIOVisible;
  const std::string file = Path("SHOWN.fsl");
  const std::string bare = file.substr(0, file.size() - 4);
  FMsetDocumentPath(form, bare.c_str(), bare.c_str());
  ASSERT_EQ(1, SaveDesign(form, 0)) << lastMessage();
  UIOdestroy(form);

  struct Case {
    bool asReport;
    bool report;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    std::vector<ui::DialogStep> steps{press(7004)};
    if (c.asReport) steps.push_back(press(7014));
    steps.push_back(ui::TypeInto(1152, file.c_str()));
    steps.push_back(ui::PressButton(IDOK));
    ui::AddDialogRule({"Open Form", 0}, steps, true);
    ASSERT_EQ(1, DriftalEntry(frame.frame, 9, 7851, 0)) << lastMessage();
    UIManager* opened = activeDocument();
    ASSERT_NE(nullptr, opened) << c.asReport;
    EXPECT_EQ(c.report, (FMrecord(opened)->documentFlags & kFMDocReport) != 0) << c.asReport;
    std::vector<std::string> names;
    UIOenumerate(
        opened,
        [](UIObject* o, void* data) -> std::uint16_t {
          char n[300] = {};
          UIOgetName(o, n);
          static_cast<std::vector<std::string>*>(data)->push_back(n);
          return 0;
        },
        &names, 0, 1);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "Shown")) << c.asReport;
    EXPECT_EQ(!c.asReport, std::find(names.begin(), names.end(), "Hidden") != names.end())
        << "the hidden field stays in the form, and only there";
    EXPECT_EQ(0, IsAsReport()) << "the question is answered once";
    frame.Close();
    ASSERT_TRUE(frame.Open(desk->window()));
  }
}

}  // namespace newdocument_test
