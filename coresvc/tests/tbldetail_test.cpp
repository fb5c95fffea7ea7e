// Details that follow their masters' records over the real engine (navigated, inserted into
// and refreshed; links that cannot be made), and the new-table dialog that rebinds a link
// that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "coresvc/fsselect.h"
#include "coresvc/tablelink.h"
#include "tblfixture.h"
#include "tblintern.h"
#include "uidriver/uidriver.h"
#include "win32/headless.h"

using coresvc::tbl::Calls;
namespace hl = vrplat::headless;
namespace ui = vrplat::uidriver;

namespace tbldetail_test {

using Line = std::pair<LONG, LONG>;  // Order, Line

class Details : public TblTest {
 protected:
  void SetUp() override {
    TblTest::SetUp();
    Create("ORDERS", 3);  // Id 1..3
    // LINES: Order, Line (long), Text; primary key Order, Line.
    MakeTable("LINES", {Field("Order", ZQE_FLD_LONG), Field("Line", ZQE_FLD_LONG), Field("Text", ZQE_FLD_ALPHA, 20)}, 2,
              {{"1", "1", "a"}, {"1", "2", "b"}, {"2", "1", "c"}});
  }
  // ORDERS with LINES as its one-to-many detail on master field `masterField` and detail
  // field `detailField`, both opened for data access.
  void Open(WORD masterField = 1, WORD detailField = 1) {
    root = Link("ORDERS");
    detail = Link("LINES");
    ASSERT_EQ(0, FMcloneFieldArray(&detail->masterFields, &masterField, 1));
    ASSERT_EQ(0, FMcloneFieldArray(&detail->detailFields, &detailField, 1));
    detail->linkFieldCount = 1;
    FMaddTableLink(detail, root, TLO_ONE_TO_MANY);
    ASSERT_EQ(0, FMopenTable(root, TLOPEN_DATA | TLOPEN_DETAILS));
  }
  void TearDown() override {
    TLfreeTableLink(root);
    TblTest::TearDown();
  }
  LONG FieldOf(TableLink* l, WORD n) {
    LONG v = 0;
    WORD blank = 0;
    EXPECT_EQ(ZQE_OK, ZqeGetField(l->cursor, n, l->recordBuffer, &v, &blank));
    return v;
  }
  // The lines the detail shows, walked from its first record.
  std::vector<Line> Lines() {
    std::vector<Line> out;
    if (FMfirstRecord(detail) != 0) return out;
    LONG moved = 0;
    do out.emplace_back(FieldOf(detail, 1), FieldOf(detail, 2));
    while (FMmoveRecord(detail, 1, &moved) == 0);
    return out;
  }
  // Puts a record into LINES through the cursor given.
  void Insert(hZqeCur c, LONG order, LONG line) {
    ZqeCursorProps p;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
    ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), &order));
    ASSERT_EQ(ZQE_OK, ZqePutField(c, 2, rec.data(), &line));
    ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
  }
  std::vector<DWORD> StackCodes() {
    std::vector<DWORD> codes;
    for (LONG i = 0; i < app->errorStack.count; i++) {
      DWORD code = 0;
      LONG isError = 0, native = 0;
      LPSTR text = nullptr;
      GetErrorStack(app, i, &code, &isError, &text, &native);
      codes.push_back(code);
    }
    return codes;
  }

  TableLink* root = nullptr;
  TableLink* detail = nullptr;
};

TEST_F(Details, FollowTheirMastersRecords) {
  Open();
  ASSERT_EQ(0, TLopenLinkedTable(root));
  EXPECT_EQ(DWORD(TLS_LINKED | TLS_LINKED_MODE), detail->openState & (TLS_LINKED | TLS_LINKED_MODE));
  EXPECT_EQ(DWORD(TLS_LINKED_MODE), root->openState & (TLS_LINKED | TLS_LINKED_MODE));
  EXPECT_EQ(DWORD(TLR_BOF), detail->recordState & TLR_BOF);
  // Linking twice changes nothing.
  EXPECT_EQ(0, TLopenLinkedTable(root));
  ASSERT_EQ(0, FMfirstRecord(root));
  struct Case {
    LONG masterMove;  // relative move of the master before the detail is walked
    LONG order;
    std::vector<Line> lines;
  } cases[] = {
      {0, 1, {{1, 1}, {1, 2}}},
      {1, 2, {{2, 1}}},
      {1, 3, {}},
      {-2, 1, {{1, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    LONG moved = 0;
    ASSERT_EQ(0, FMmoveRecord(root, c.masterMove, &moved));
    ASSERT_EQ(c.order, Id(root));
    EXPECT_EQ(c.lines, Lines());
    EXPECT_EQ(LONG(c.lines.size()), FMnumberRecords(detail));
  }
  // A detail moved by 0 after its master moved stands on the first record of the master's
  // record, wherever it stood before.
  LONG moved = 0;
  ASSERT_EQ(0, FMlastRecord(detail));
  EXPECT_EQ(2, FieldOf(detail, 2));
  ASSERT_EQ(0, FMmoveRecord(root, 1, &moved));
  ASSERT_EQ(0, FMmoveRecord(detail, 0, &moved));
  EXPECT_EQ(Line(2, 1), Line(FieldOf(detail, 1), FieldOf(detail, 2)));
  // A master without a current record leaves its details without records.
  ASSERT_EQ(0, FMmoveBOF(root));
  EXPECT_EQ(ZQE_EOF, FMmoveRecord(detail, 0, &moved));
  EXPECT_EQ(DWORD(TLR_EOF), detail->recordState & TLR_EOF);
  EXPECT_EQ(0, FMnumberRecords(detail));
  EXPECT_EQ(TL_INTERNAL_ERROR, FMfirstRecord(detail));
  // Closing undoes the link.
  FMcloseTable(root);
  EXPECT_EQ(0u, detail->openState & (TLS_LINKED | TLS_LINKED_MODE));
  EXPECT_EQ(0u, root->openState & TLS_LINKED_MODE);
}

TEST_F(Details, InsertedIntoAndRefreshed) {
  Open();
  ASSERT_EQ(0, TLopenLinkedTable(root));
  ASSERT_EQ(0, FMfirstRecord(root));
  LONG moved = 0;
  ASSERT_EQ(0, FMmoveRecord(root, 2, &moved));
  ASSERT_EQ(3, Id(root));
  EXPECT_EQ(std::vector<Line>{}, Lines());
  // Records put in by another cursor: the detail shows those of its master's record once it
  // is read again.
  hZqeCur other = 0;
  ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "LINES", "VANDREL", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &other));
  Insert(other, 3, 1);
  Insert(other, 2, 5);
  ZqeCloseCursor(&other);
  EXPECT_EQ(0, FMresynchRecord(detail, 0));
  EXPECT_EQ((std::vector<Line>{{3, 1}}), Lines());
  // A record put in through the detail's own cursor.
  Insert(detail->cursor, 3, 2);
  EXPECT_EQ(0, FDMforceRefresh(nullptr, detail, 1, 0, 0));
  EXPECT_EQ(0, FMresynchRecord(detail, 0));
  EXPECT_EQ((std::vector<Line>{{3, 1}, {3, 2}}), Lines());
  // In a document: a move of the master marks the detail, which then reads the first record
  // of the master's new record; a refresh of the whole data model keeps them together.
  root->owner = detail->owner = TestOwner();
  root->callbacks = TestCallbacks();
  ASSERT_EQ(0, FMmoveRecord(root, -1, &moved));
  ASSERT_EQ(2, Id(root));
  EXPECT_EQ(DWORD(TLR_BOF), detail->recordState & TLR_BOF);
  ASSERT_EQ(0, FMmoveRecord(detail, 0, &moved));
  EXPECT_EQ(Line(2, 1), Line(FieldOf(detail, 1), FieldOf(detail, 2)));
  EXPECT_EQ(0, FDMenterRefresh(root));
  EXPECT_EQ(0, FDMexitRefresh(root));
  EXPECT_EQ(0, FDMforceRefresh(TestOwner(), root, 1, 1, 1));
  EXPECT_EQ(2, Id(root));
  EXPECT_EQ((std::vector<Line>{{2, 1}, {2, 5}}), Lines());
  root->owner = detail->owner = nullptr;
}

TEST_F(Details, LinksThatCannotBeMade) {
  struct Case {
    const char* what;
    WORD masterField, detailField;
    const char* expression;
    DWORD cause;
  } cases[] = {
      {"the index does not begin with the link field", 2, 3, nullptr, ZQE_INDEXNOTFOUND},
      {"a text field linked to a number field", 2, 1, nullptr, ZQE_INVALIDPARAM},
      {"no such field", 9, 1, nullptr, ZQE_INVALIDFIELDNO},
      {"an expression over an index that keys none", 1, 1, "Id", ZQE_NOTSUPPORTED},
      {"an expression of more than a field", 1, 1, "Id+1", ZQE_NOTSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.masterField, c.detailField);
    if (c.expression) detail->linkExpression = coresvc::tbl::DupText(c.expression);
    ClearErrorStack(app);
    EXPECT_EQ(TL_INDEX_NOT_VALID, TLopenLinkedTable(root));
    EXPECT_EQ(0u, detail->openState & TLS_LINKED);
    std::vector<DWORD> codes = StackCodes();
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), c.cause));
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), DWORD(TL_INDEX_NOT_VALID)));
    // The detail still reads its whole table.
    EXPECT_EQ(3, FMnumberRecords(detail));
    TLfreeTableLink(root);
    root = nullptr;
  }
}

// A dBASE detail on an expression index follows its master's value: a text the keys begin
// with (through an expression ordered as its field, and one computed), a number.
class ExpressionDetails : public TblTest {
 protected:
  void SetUp() override {
    TblTest::SetUp();
    MakeTable("CUST", {Field("Id", ZQE_FLD_LONG), Field("Name", ZQE_FLD_ALPHA, 8)}, 1,
              {{"1", "N1"}, {"2", "N2"}, {"3", "N3"}});
    std::vector<ZqeFieldDesc> f = {Field("NAME", ZQE_FLD_ALPHA, 8), Field("QTY", ZQE_FLD_NUMBER, 5),
                                   Field("MARK", ZQE_FLD_ALPHA, 2)};
    f[1].units2 = 1;  // a number with a decimal, which the engine keeps a floating number
    auto tag = [](const char* name, const char* expr) {
      ZqeIndexDesc d;
      std::memset(&d, 0, sizeof d);
      std::strcpy(d.name, "ITEMS.MDX");
      std::strcpy(d.tagName, name);
      std::strcpy(d.keyExp, expr);
      d.expIdx = 1;
      d.maintained = 1;
      return d;
    };
    std::vector<ZqeIndexDesc> tags = {tag("UPNAME", "UPPER(NAME)"), tag("NQ", "NAME+STR(QTY,5)"), tag("QPLUS", "QTY+0")};
    ZqeCreateBlock b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.tableName, "ITEMS.DBF");
    std::strcpy(b.tableType, "DBASE");
    b.fieldCount = WORD(f.size());
    b.fields = f.data();
    b.indexCount = WORD(tags.size());
    b.indexes = tags.data();
    ASSERT_EQ(ZQE_OK, ZqeCreateTable(db, 1, &b));
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, "ITEMS.DBF", "DBASE", nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c));
    ZqeCursorProps p;
    ASSERT_EQ(ZQE_OK, ZqeGetCursorProps(c, &p));
    const struct {
      const char* name;
      double qty;
      const char* mark;
    } rows[] = {{"n1", 1, "a"}, {"N1", 2, "b"}, {"N2", 1, "c"}, {"N1", 3, "d"}, {"N3", 5, "e"}};
    for (const auto& w : rows) {
      std::vector<BYTE> rec(p.recBufSize);
      ASSERT_EQ(ZQE_OK, ZqeInitRecord(c, rec.data()));
      ASSERT_EQ(ZQE_OK, ZqePutField(c, 1, rec.data(), w.name));
      ASSERT_EQ(ZQE_OK, ZqePutField(c, 2, rec.data(), &w.qty));
      ASSERT_EQ(ZQE_OK, ZqePutField(c, 3, rec.data(), w.mark));
      ASSERT_EQ(ZQE_OK, ZqeInsertRecord(c, 0, rec.data()));
    }
    ZqeCloseCursor(&c);
  }
  void TearDown() override {
    TLfreeTableLink(root);
    TblTest::TearDown();
  }
  // CUST with ITEMS as its detail over tag `tag`, on master field `masterField`.
  void Open(const char* tag, WORD masterField) {
    root = Link("CUST");
    detail = Link("ITEMS.DBF");
    std::strcpy(detail->indexDesc.name, "ITEMS.MDX");
    std::strcpy(detail->indexDesc.tagName, tag);
    detail->indexDesc.expIdx = 1;
    WORD none = 0;
    ASSERT_EQ(0, FMcloneFieldArray(&detail->masterFields, &masterField, 1));
    ASSERT_EQ(0, FMcloneFieldArray(&detail->detailFields, &none, 1));
    detail->linkFieldCount = 1;
    FMaddTableLink(detail, root, TLO_ONE_TO_MANY);
    ASSERT_EQ(0, FMopenTable(root, TLOPEN_DATA | TLOPEN_DETAILS));
  }
  // The marks of the records the detail shows, sorted.
  std::string Marks() {
    std::vector<std::string> out;
    LONG moved = 0;
    if (FMfirstRecord(detail) != 0) return "";
    do {
      char mark[8] = {};
      WORD blank = 0;
      EXPECT_EQ(ZQE_OK, ZqeGetField(detail->cursor, 3, detail->recordBuffer, mark, &blank));
      out.push_back(mark);
    } while (FMmoveRecord(detail, 1, &moved) == 0);
    std::sort(out.begin(), out.end());
    std::string s;
    for (auto& m : out) s += m;
    return s;
  }

  TableLink* root = nullptr;
  TableLink* detail = nullptr;
};

TEST_F(ExpressionDetails, FollowTheirMastersValues) {
  struct Case {
    const char* tag;
    WORD masterField;
    const char* marks[3];  // for the masters 1, 2 and 3
  } cases[] = {
      {"UPNAME", 2, {"abd", "c", "e"}},
      {"NQ", 2, {"bd", "c", "e"}},
      {"QPLUS", 1, {"ac", "b", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Open(c.tag, c.masterField);
    ASSERT_EQ(0, TLopenLinkedTable(root));
    EXPECT_EQ(DWORD(TLS_LINKED), detail->openState & TLS_LINKED);
    ASSERT_EQ(0, FMfirstRecord(root));
    LONG moved = 0;
    for (int m = 0; m < 3; m++) {
      if (m) ASSERT_EQ(0, FMmoveRecord(root, 1, &moved));
      EXPECT_EQ(c.marks[m], Marks()) << "master " << m + 1;
      EXPECT_EQ(LONG(std::strlen(c.marks[m])), FMnumberRecords(detail));
    }
    // A master without a current record leaves the detail without records.
    ASSERT_EQ(0, FMmoveBOF(root));
    EXPECT_EQ(0, FMnumberRecords(detail));
    TLfreeTableLink(root);
    root = nullptr;
  }
  // A text cannot be a numeric key: the link is refused and the detail reads its whole table.
  Open("QPLUS", 2);
  ClearErrorStack(app);
  EXPECT_EQ(TL_INDEX_NOT_VALID, TLopenLinkedTable(root));
  EXPECT_EQ(0u, detail->openState & TLS_LINKED);
  EXPECT_EQ(5, FMnumberRecords(detail));
}

// ---- The new-table dialog --------------------------------------------------------------

// The error report that asks the repair questions, and its two text fields.
const UINT kReport = 24900;
const int kFirstText = 24906, kSecondText = 24907;
std::string TextOf(HWND dialog, int id) {
  char text[512] = "";
  GetWindowTextA(ui::FindControl(dialog, id), text, sizeof text);
  return text;
}

struct SelectLog {
  int calls = 0;
  DWORD options = 0, lead = 0;
  std::vector<DWORD> kinds;
  bool desktopEnabled = true;
  std::string answer;  // the name the user picks; empty: cancelled
};
SelectLog g_select;
HWND g_desktop = nullptr;

int Pick(HWND, FSINFO* fs) {
  g_select.calls++;
  g_select.options = DWORD(fs->flags);
  g_select.lead = DWORD(fs->curKind);
  g_select.kinds.assign(fs->types, fs->types + fs->typeCount + 1);
  g_select.desktopEnabled = IsWindowEnabled(g_desktop) != FALSE;
  if (g_select.answer.empty()) return 0;
  std::strcpy(fs->fileName, g_select.answer.c_str());
  return 1;
}

DWORD g_ownerState = 0;

ZqeResult WINAPI OpenUnlessGone(hZqeDb db, const char* name, const char* type, const char* index, const char* tag,
                                WORD id, WORD mode, WORD share, WORD xlt, WORD uni, const void* params, hZqeCur* cur) {
  if (std::strstr(name, "GONE")) return ZQE_OPENFAILED;
  return ZqeOpenTable(db, name, type, index, tag, id, mode, share, xlt, uni, params, cur);
}

class NewTable : public Details {
 protected:
  void SetUp() override {
    Details::SetUp();
    g_select = SelectLog{};
    g_desktop = session->desktop;
    g_ownerState = 0;
    FSsetSelectSeam(&Pick);
    TableLinkOwnerHooks hooks{};
    hooks.setState = [](FormMgr*, DWORD bits) { g_ownerState |= bits; };
    TLsetOwnerHooks(&hooks);
  }
  void TearDown() override {
    FSsetSelectSeam(nullptr);
    TLsetOwnerHooks(nullptr);
    if (g_desktop) EnableWindow(g_desktop, TRUE);
    Details::TearDown();
  }
};

TEST_F(NewTable, AsksForATableAndRebindsTheLink) {
  ASSERT_NE(nullptr, g_desktop);
  root = Link("OLD.DB");
  detail = Link("LINES");
  FMaddTableLink(detail, root, TLO_ONE_TO_MANY);
  struct Case {
    bool forRoot;
    bool desktopEnabled;
    const char* answer;
    int result;
    std::vector<DWORD> kinds;
  } cases[] = {
      {true, true, "C:\\DATA\\NEW.DB", 1, {1, 2, 0}},    // tables and queries for a root
      {false, true, "C:\\DATA\\PART.DB", 1, {1, 0}},     // only tables for a detail
      {true, true, "", 0, {1, 2, 0}},                    // cancelled: the link keeps its table
      {true, false, "C:\\DATA\\LAST.DB", 1, {1, 2, 0}},  // a disabled desktop stays disabled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TableLink* l = c.forRoot ? root : detail;
    std::string before = l->tableName;
    EnableWindow(g_desktop, c.desktopEnabled ? TRUE : FALSE);
    g_select.answer = c.answer;
    g_select.calls = 0;
    EXPECT_EQ(c.result, FMgetNewTableDlg(l));
    EXPECT_EQ(1, g_select.calls);
    EXPECT_EQ(18u, g_select.options);
    EXPECT_EQ(1u, g_select.lead);
    EXPECT_EQ(c.kinds, g_select.kinds);
    EXPECT_FALSE(g_select.desktopEnabled);
    EXPECT_EQ(c.desktopEnabled, IsWindowEnabled(g_desktop) != FALSE);
    EXPECT_STREQ(c.result ? c.answer : before.c_str(), l->tableName);
  }
}

TEST_F(NewTable, RepairsATableThatCannotBeOpened) {
  Calls().openTable = &OpenUnlessGone;
  struct Case {
    int answer;        // to the question whether to replace the table
    const char* pick;  // the table picked; empty: cancelled
    int result;
    bool asked;
  } cases[] = {
      {IDNO, "", TL_CANNOT_OPEN_TABLE, false},
      {IDYES, "", TL_CANCELLED, true},
      {IDYES, "ORDERS", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    std::string first, second;
    ui::ClearDialogRules();
    ui::AddDialogRule({"", kReport}, {ui::Run([&](HWND d) {
                                        first = TextOf(d, kFirstText);
                                        second = TextOf(d, kSecondText);
                                      }),
                                      ui::PressButton(c.answer)});
    ui::TakeDialogLog();
    g_select = SelectLog{};
    g_select.answer = c.pick[0] ? Path(c.pick) : "";
    g_ownerState = 0;
    TableLink* l = Link("GONE");
    l->owner = TestOwner();
    l->openState |= TLS_STRUCTURE;  // a table whose structure is known
    EXPECT_EQ(c.result, FMopenTable(l, TLOPEN_DATA));
    EXPECT_EQ(1u, ui::TakeDialogLog().size());
    EXPECT_EQ("Cannot open " + Path("GONE") + ".", first);
    EXPECT_EQ("Do you want to replace " + Path("GONE") + " in the data model?", second);
    EXPECT_EQ(c.asked ? 1 : 0, g_select.calls);
    if (c.result == 0) {
      EXPECT_NE(0u, l->cursor);
      EXPECT_EQ(0u, std::string(l->tableName).rfind(Path("ORDERS"), 0)) << l->tableName;
      EXPECT_EQ(DWORD(TLF_DM_CHANGED), g_ownerState & TLF_DM_CHANGED);
      EXPECT_EQ(0u, l->openState & TLS_OPEN_FAILED);
    } else {
      EXPECT_EQ(0u, l->cursor);
      EXPECT_EQ(DWORD(TLS_OPEN_FAILED), l->openState & TLS_OPEN_FAILED);
      EXPECT_EQ(DWORD(TLF_TABLE_FAILED), g_ownerState & TLF_TABLE_FAILED);
    }
    TLfreeTableLink(l);
  }
  ui::ClearDialogRules();
  Calls() = calls;
}

// A detail whose index cannot be opened: its table's own index list gives another index whose
// key holds the detail's link field; when none does, the user is asked whether to open the
// table without an index.
TEST_F(NewTable, ADetailWhoseIndexIsGoneTakesAnotherOrNone) {
  // LINES gets a second index on Text, so that a list with more than one entry is walked.
  hZqeDb db = 0;
  ASSERT_EQ(ZQE_OK, VNMopenDBextended(session, VNMprojectString(), nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db));
  {
    hZqeCur cur = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("LINES").c_str(), nullptr, nullptr, nullptr, 0, 0, 1, 2, 0, nullptr, &cur));
    ZqeIndexDesc byText;
    std::memset(&byText, 0, sizeof byText);
    std::strcpy(byText.name, "ByText");
    byText.keyFieldCount = 1;
    byText.keyFields[0] = 3;
    byText.maintained = 1;
    ASSERT_EQ(ZQE_OK, ZqeAddIndex(db, cur, nullptr, nullptr, &byText, nullptr));
    ZqeCloseCursor(&cur);
  }
  VNMcloseDatabase(session, db);
  struct Case {
    const char* what;
    WORD detailField;
    const char* indexName;  // the index the detail opens with
  } cases[] = {
      {"the primary key holds Order", 1, ""},
      {"the index on Text holds Text", 3, "ByText"},
      {"the primary key holds Line as its second field", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::ClearDialogRules();
    ui::AddDialogRule({"", kReport}, {ui::PressButton(IDNO)});
    ui::TakeDialogLog();
    root = Link("ORDERS");
    detail = Link("LINES");
    WORD masterField = 1;
    ASSERT_EQ(0, FMcloneFieldArray(&detail->masterFields, &masterField, 1));
    ASSERT_EQ(0, FMcloneFieldArray(&detail->detailFields, &c.detailField, 1));
    detail->linkFieldCount = 1;
    FMaddTableLink(detail, root, TLO_ONE_TO_MANY);
    detail->owner = TestOwner();
    std::strcpy(detail->indexDesc.name, "Missing");
    EXPECT_EQ(0, FMopenTable(detail, TLOPEN_DATA));
    EXPECT_TRUE(ui::TakeDialogLog().empty());
    EXPECT_NE(0u, detail->cursor);
    EXPECT_STREQ(c.indexName, detail->indexDesc.name);
    TLfreeTableLink(root);
    root = nullptr;
  }
  // A detail without a master field in any key: the question, answered No and then Yes.
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    std::string second;
    ui::ClearDialogRules();
    ui::AddDialogRule({"", kReport}, {ui::Run([&](HWND d) { second = TextOf(d, kSecondText); }),
                                      ui::PressButton(answer)});
    ui::TakeDialogLog();
    root = Link("ORDERS");
    detail = Link("LINES");
    WORD masterField = 1, detailField = 9;
    ASSERT_EQ(0, FMcloneFieldArray(&detail->masterFields, &masterField, 1));
    ASSERT_EQ(0, FMcloneFieldArray(&detail->detailFields, &detailField, 1));
    detail->linkFieldCount = 1;
    FMaddTableLink(detail, root, TLO_ONE_TO_MANY);
    detail->owner = TestOwner();
    std::strcpy(detail->indexDesc.name, "Missing");
    int r = FMopenTable(detail, TLOPEN_DATA);
    // No index qualifies: the question comes at once.
    EXPECT_EQ(1u, ui::TakeDialogLog().size());
    EXPECT_EQ("Do you want to open it without this index?", second);
    if (answer == IDYES) {
      EXPECT_EQ(0, r);
      EXPECT_NE(0u, detail->cursor);
      EXPECT_STREQ("", detail->indexDesc.name);
    } else {
      EXPECT_EQ(TL_CANCELLED, r);
      EXPECT_EQ(0u, detail->cursor);
      EXPECT_EQ(DWORD(TLS_OPEN_FAILED), detail->openState & TLS_OPEN_FAILED);
    }
    TLfreeTableLink(root);
    root = nullptr;
  }
  ui::ClearDialogRules();
}

}  // namespace tbldetail_test
