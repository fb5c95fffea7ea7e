// The document record: creation values of forms and reports, its records in files and the
// rules for older files, and the properties a document answers itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docfixture.h"
#include "coresvc/fastmem.h"
#include "coresvc/fltstruct.h"
#include "coresvc/tablelink.h"
#include "coresvc/printing.h"
#include "win32/winspool.h"
#include "maker/txtlist.h"
#include "kelrun/sys/formlists.h"
#include "kelrun/sys/sourcelists.h"
#include "objsvc/methods.h"
#include "uidriver/uidriver.h"
#include "objsvc/props.h"
#include "objsvc/scroll_forms.h"

namespace formdoc_test {
using docfile_test::Bytes;
using docfile_test::u16;
using docfile_test::u32;

class FormDoc : public docfile_test::DocFileBase {
 protected:
  UIManager* newOf(const char* cls) {
    auto* d = static_cast<UIManager*>(CreateObjectOfClass(0, FindUIClassInfo(cls)));
    docs.push_back(d);
    return d;
  }
  // The document's own records in a written file: (tag, body) from the settings record to the
  // end record.
  struct Record {
    std::uint16_t tag;
    std::size_t at;  // of the head
    Bytes body;
  };
  static std::vector<Record> ownRecords(const Bytes& b) {
    std::vector<Record> out;
    std::size_t at = 0;
    while (at + 4 <= b.size() && !(u16(b, at) == 14 && u16(b, at + 2) == 93)) ++at;
    while (at + 4 <= b.size()) {
      const std::uint16_t tag = u16(b, at), length = u16(b, at + 2);
      if (length < 4 || at + length > b.size()) break;
      out.push_back({tag, at, Bytes(b.begin() + long(at) + 4, b.begin() + long(at) + length)});
      if (tag == 0) break;
      at += length;
    }
    return out;
  }
  static std::vector<std::uint16_t> tags(const Bytes& b) {
    std::vector<std::uint16_t> t;
    for (const Record& r : ownRecords(b)) t.push_back(r.tag);
    return t;
  }
  // Replaces `count` bytes at `at` with `with`, mending the record lengths around the place:
  // the short record whose head is at `recordHead` (none: SIZE_MAX) and the long records
  // (object, object tree) that enclose the place.
  static void splice(Bytes& b, std::size_t recordHead, std::size_t at, std::size_t count, const Bytes& with) {
    const long delta = long(with.size()) - long(count);
    for (std::size_t i = 0; i + 6 <= at; ++i) {
      const std::uint16_t tag = u16(b, i), high = u16(b, i + 2);
      if (!(high & 0x8000) || !((tag >= 0xFE00 && tag <= 0xFE09) || (tag >= 0xFF00 && tag <= 0xFF31))) continue;
      const std::uint32_t length = std::uint32_t(high & 0x7FFF) << 16 | u16(b, i + 4);
      if (i + length < at || length > b.size()) continue;
      const std::uint32_t n = std::uint32_t(long(length) + delta);
      b[i + 2] = std::uint8_t(n >> 16);
      b[i + 3] = std::uint8_t(0x80 | (n >> 24));
      b[i + 4] = std::uint8_t(n);
      b[i + 5] = std::uint8_t(n >> 8);
    }
    if (recordHead != SIZE_MAX) {
      const std::uint16_t shortLength = std::uint16_t(u16(b, recordHead + 2) + delta);
      b[recordHead + 2] = std::uint8_t(shortLength);
      b[recordHead + 3] = std::uint8_t(shortLength >> 8);
    }
    b.erase(b.begin() + long(at), b.begin() + long(at + count));
    b.insert(b.begin() + long(at), with.begin(), with.end());
  }
  // A class's version in the class table (from 196: names, each with four version bytes).
  static void setClassVersion(Bytes& b, const char* cls, std::uint8_t version) {
    for (std::size_t at = 196; at + 9 < b.size();) {
      const std::string name(reinterpret_cast<const char*>(&b[at]));
      if (name == cls) {
        b[at + name.size() + 1] = version;
        return;
      }
      if (name.empty()) break;
      at += name.size() + 5;
    }
    FAIL() << "no " << cls << " in the class table";
  }
  static void setFormVersion(Bytes& b, std::uint8_t version) { setClassVersion(b, "Form", version); }
  static FormMgr* rec(UIManager* d) { return FMrecord(d); }
};

TEST_F(FormDoc, NewFormsAndReportsStartWithTheirValues) {
  UIManager* form = newOf("Form");
  UIManager* report = newOf("Report");
  ASSERT_TRUE(rec(form) && rec(report));
  EXPECT_EQ(0xFFFFFFFFu, rec(form)->colour);
  EXPECT_EQ(0xFFFFFFu, rec(report)->colour);
  EXPECT_EQ(kFMDocReport, rec(report)->documentFlags & kFMDocReport);
  for (UIManager* d : {form, report}) {
    const FormMgr* f = rec(d);
    EXPECT_EQ(12240, f->pageWidth);
    EXPECT_EQ(15840, f->pageHeight);
    EXPECT_EQ(kFMDocDesign | kFMDocSizeToFit, f->documentFlags & (kFMDocDesign | kFMDocSizeToFit));
    EXPECT_EQ(0x13DEu, f->designFlags2);
    EXPECT_EQ(0x183Fu, f->rulerFlags);
    EXPECT_EQ(0xCF0000u, f->windowStyle);
    EXPECT_EQ(0x808080, f->designValue6);
    EXPECT_EQ(kFMOptToolbar, f->optionFlags);
    EXPECT_STREQ("POST", f->htmlMethod);
    EXPECT_EQ(3u, f->htmlParamsThird);
    EXPECT_EQ(0x7Fu, d->scrollFlags & 0x7F);
    // Grid from the locale: 90 twips for inches, a millimetre for centimetres (in sixteenths).
    EXPECT_TRUE((f->gridUnits == 1 && f->gridX == 1440 && f->gridSubdivisions == 16) ||
                (f->gridUnits == 2 && f->gridX == 907 && f->gridSubdivisions == 10))
        << f->gridUnits << " " << f->gridX;
  }
  EXPECT_EQ(0x9413u, rec(form)->displayFlags);
  EXPECT_EQ(0u, rec(report)->displayFlags & kFMDispScreen) << "reports are laid out for the printer";
  // Forms are named after "Formdata", the first one and those after it.
  UIManager* second = newOf("Form");
  char a[300], b[300];
  UIOgetName(form, a);
  UIOgetName(second, b);
  EXPECT_EQ(0, std::strncmp(a, "#Formdata", 9)) << a;
  EXPECT_EQ(0, std::strncmp(b, "#Formdata", 9)) << b;
  EXPECT_STREQ(a + 1, rec(form)->htmlAction) << "the action starts as the document's name, without its mark";
}

TEST_F(FormDoc, RecordsAreWrittenOnlyWhenSetAndReadBack) {
  UIManager* d = newOf("Form");
  FormMgr* f = rec(d);
  f->htmlAction[0] = f->htmlMethod[0] = 0;
  // An empty document: settings, type, colour and the end.
  EXPECT_EQ((std::vector<std::uint16_t>{14, 46, 62, 0}), tags(write(d)));

  ASSERT_EQ(0, UIOputProperty(d, 197, const_cast<char*>("Orders entry")));
  ASSERT_EQ(0, UIOputProperty(d, 285, const_cast<char*>("/cgi/orders")));
  f->htmlParams = static_cast<std::uint8_t*>(std::malloc(3));
  std::memcpy(f->htmlParams, "a=1", 3);
  f->htmlParamsLength = 3;
  f->htmlParamsThird = 7;
  f->stringListFile = static_cast<char*>(std::malloc(16));
  std::strcpy(f->stringListFile, "C:\\texts.vnr");
  f->titleStringId = 12;
  f->stringListTime = 0x0102030405060708ull;
  f->colour = 0x00336699;
  f->pattern = 5;
  f->patternStyle = 2;
  f->pageWidth = 20000;
  f->printable = LongRect{100, 200, 19000, 15000};
  f->windowStyle = 0x800082;
  f->designOffset[1] = -7;
  const Bytes first = write(d);
  const std::vector<Record> records = ownRecords(first);
  EXPECT_EQ((std::vector<std::uint16_t>{14, 15, 46, 66, 67, 62, 71, 0}), tags(first));
  for (const Record& r : records) {
    if (r.tag == 15) {
      EXPECT_EQ(Bytes({13, 0, 'O', 'r', 'd', 'e', 'r', 's', ' ', 'e', 'n', 't', 'r', 'y', 0}), r.body);
    } else if (r.tag == 62) {
      EXPECT_EQ(Bytes({0x99, 0x66, 0x33, 0, 5, 0, 0, 0, 2}), r.body);
    } else if (r.tag == 67) {
      EXPECT_EQ(Bytes({3, 0, 'a', '=', '1', 7, 0}), r.body);
    } else if (r.tag == 14) {
      EXPECT_EQ(20000u, u32(r.body, 4));
      EXPECT_EQ(0x800082u, u32(r.body, 85));
      EXPECT_EQ(0u, u16(r.body, 36)) << "a screen design has no orientation";
    }
  }
  UIManager* back = read(first);
  ASSERT_TRUE(back);
  const FormMgr* g = rec(back);
  EXPECT_STREQ("Orders entry", g->title);
  EXPECT_STREQ("/cgi/orders", g->htmlAction);
  EXPECT_STREQ("", g->htmlMethod);
  ASSERT_EQ(3u, g->htmlParamsLength);
  EXPECT_EQ(0, std::memcmp(g->htmlParams, "a=1", 3));
  EXPECT_EQ(7u, g->htmlParamsThird);
  EXPECT_STREQ("C:\\texts.vnr", g->stringListFile);
  EXPECT_EQ(12u, g->titleStringId);
  EXPECT_EQ(0x0102030405060708ull, g->stringListTime);
  EXPECT_EQ(0x00336699u, g->colour);
  EXPECT_EQ(2, g->patternStyle);
  EXPECT_EQ(-7, g->designOffset[1]);
  EXPECT_EQ(kFMStLoaded, g->state & kFMStLoaded);
  EXPECT_TRUE(write(back) == first) << docfile_test::difference(write(back), first);
}

// A data model of two tables: Orders (moniker, the 16 stored range bytes, its language driver)
// and its detail Lines by one field, with a filter on Lines' second field.
TableLink* twoTables(FormMgr* f) {
  TableLink* root = FMnewTableLink("C:\\DATA\\orders");
  std::strcpy(root->tableType, "VANDREL");
  std::strcpy(root->cursorProps.langDriver, "ascii");
  std::memcpy(root->extra, "0123456789ABCDEF", 16);
  root->extraPresent = 1;
  TableLink* lines = FMnewTableLink("C:\\DATA\\lines");
  std::strcpy(lines->tableType, "VANDREL");
  const WORD m[1] = {1}, l[1] = {2};
  FMcloneFieldArray(&lines->masterFields, m, 1);
  FMcloneFieldArray(&lines->detailFields, l, 1);
  lines->linkFieldCount = 1;
  FMaddTableLink(lines, root, TLO_ONE_TO_MANY);
  TLloadMonicker(root, "Ord");
  lines->filter = FLgetFilterStruct(lines, 3);
  int position = 0;
  EXPECT_EQ(0, FLsetFldFilterExpr(lines->filter, AppGetInfo(), 2, ">5", &position));
  f->dataModel = root;
  return root;
}

TEST_F(FormDoc, DataModelIsReadIntoItsLinksAndWrittenAgainByteForByte) {
  UIManager* d = newOf("Form");
  twoTables(rec(d));
  const Bytes first = write(d);
  UIManager* back = read(first);
  ASSERT_TRUE(back) << FMlastReadError();
  FormMgr* g = rec(back);
  TableLink* root = g->dataModel;
  ASSERT_TRUE(root);
  EXPECT_STREQ("C:\\DATA\\orders", root->tableName);
  EXPECT_EQ(1u, root->linkId);
  EXPECT_EQ(g, root->owner);
  EXPECT_EQ(0u, root->linkState & TLL_PLACEHOLDER) << "the reload mark is cleared";
  ASSERT_GT(root->moniker, 65535u) << "a text moniker";
  EXPECT_STREQ("Ord", reinterpret_cast<const char*>(root->moniker));
  EXPECT_EQ(1u, root->extraPresent);
  EXPECT_EQ(0, std::memcmp("0123456789ABCDEF", root->extra, 16));
  ASSERT_TRUE(root->savedStructure);
  EXPECT_STREQ("ascii", root->savedStructure->ldName);
  TableLink* lines = root->firstOneToMany;
  ASSERT_TRUE(lines);
  EXPECT_EQ(root, lines->master);
  EXPECT_EQ(2u, lines->linkId);
  ASSERT_EQ(1u, lines->linkFieldCount);
  EXPECT_EQ(2, lines->detailFields[0]);
  ASSERT_TRUE(lines->filter);
  EXPECT_STREQ(">5", FLgetFldFilterExpr(lines->filter, 2));
  EXPECT_EQ(lines, g->lastLoaded);
  EXPECT_TRUE(write(back) == first) << docfile_test::difference(write(back), first);
  // A copy of the document owns a copy of the data model.
  auto* copy = static_cast<UIManager*>(UIop<UIOcloneOp>(back, kSlotClone)(back, 0, nullptr));
  ASSERT_TRUE(copy);
  docs.push_back(copy);
  TableLink* copied = rec(copy)->dataModel;
  ASSERT_TRUE(copied && copied != root);
  EXPECT_STREQ("C:\\DATA\\orders", copied->tableName);
  EXPECT_EQ(rec(copy), copied->owner);
  ASSERT_TRUE(copied->firstOneToMany && copied->firstOneToMany != lines);
  EXPECT_EQ(rec(copy), copied->firstOneToMany->owner);
  EXPECT_TRUE(write(copy) == first) << docfile_test::difference(write(copy), first);
}

TEST_F(FormDoc, ClearingFieldFiltersDropsThoseOfTheDetails) {
  UIManager* d = newOf("Form");
  TableLink* root = twoTables(rec(d));
  TableLink* lines = root->firstOneToMany;
  TableLink* stock = FMnewTableLink("C:\\DATA\\stock");
  FMaddTableLink(stock, root, TLO_ONE_TO_ONE);
  int position = 0;
  for (TableLink* l : {root, stock}) {
    l->filter = FLgetFilterStruct(l, 3);
    ASSERT_EQ(0, FLsetFldFilterExpr(l->filter, AppGetInfo(), 1, "A..", &position));
  }
  // Not dropped, tables not open: the root and its one-to-one link keep theirs; the details
  // below are dropped whole.
  FMclearFieldFilters(d, root, 0);
  ASSERT_TRUE(root->filter);
  EXPECT_STREQ("A..", FLgetFldFilterExpr(root->filter, 1));
  EXPECT_EQ(nullptr, lines->filter);
  ASSERT_TRUE(stock->filter);
  // Dropped: the link itself loses its filter, the one-to-one link below is not dropped.
  FMclearFieldFilters(d, root, 1);
  EXPECT_EQ(nullptr, root->filter);
  ASSERT_TRUE(stock->filter);
  EXPECT_STREQ("A..", FLgetFldFilterExpr(stock->filter, 1));
}

TEST_F(FormDoc, DataModelOfOlderFilesAndDamagedRecords) {
  UIManager* d = newOf("Form");
  TableLink* root = twoTables(rec(d));
  // Tracked structure: the first two fields' entries go with the link's record.
  root->openState |= TLS_STRUCTURE;
  root->cursorProps.fields = 2;
  root->fieldDescs = static_cast<ZqeFieldDesc*>(fastmalloc(2 * sizeof(ZqeFieldDesc)));
  std::memset(root->fieldDescs, 0, 2 * sizeof(ZqeFieldDesc));
  std::strcpy(root->fieldDescs[0].name, "Order No");
  std::strcpy(root->fieldDescs[1].name, "Date");
  root->restructuredFields = static_cast<BYTE*>(fastmalloc(2));
  root->restructuredFields[0] = root->restructuredFields[1] = 1;
  const Bytes b = write(d);
  for (std::uint8_t version : {22, 21, 20}) {
    SCOPED_TRACE(int(version));
    Bytes old = b;
    setFormVersion(old, version);
    UIManager* back = read(old);
    ASSERT_TRUE(back) << FMlastReadError();
    const TLSavedStructure* saved = rec(back)->dataModel->savedStructure;
    ASSERT_TRUE(saved);
    // Versions 20 and 21 keep no entries of the link's record.
    EXPECT_EQ(version >= 22 ? 2u : 0u, saved->count);
    if (version >= 22) {
      EXPECT_STREQ("Date", saved->entries[1].name);
    }
  }
  // Records of the data model refused with 33042: those that come before any link, and a link
  // record cut short; nothing is read past a record.
  UIManager* empty = newOf("Form");
  const Bytes plain = write(empty);
  const std::size_t end = ownRecords(plain).back().at;
  const Bytes damaged[] = {
      {53, 0, 8, 0, 'A', 'b', 'c', 0},                 // a moniker without a link
      {56, 0, 9, 0, 'a', 's', 'c', 'i', 0},            // a driver name without a link
      {68, 0, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},  // a range without a link
      {42, 0, 6, 0, 1, 0},                             // a structure entry without a link
      {1, 0, 10, 0, 9, 0, 'C', ':', 'x', 0},           // a link whose name runs past its record
  };
  for (const Bytes& record : damaged) {
    SCOPED_TRACE(int(record[0]));
    Bytes bad = plain;
    splice(bad, SIZE_MAX, end, 0, record);
    EXPECT_EQ(nullptr, read(bad));
    EXPECT_EQ(33042, FMlastReadError());
  }
}

// Record 14 in its three sizes: 89 bytes, 87 before version 18 (no orientation), 83 before
// version 16 (no window style), with the rules for older files.
TEST_F(FormDoc, SettingsRecordOfOlderVersions) {
  struct Case {
    std::uint8_t version;
    std::size_t size;
    std::int32_t width, height;
    std::uint16_t rulers;
    std::uint32_t orientation, windowStyle, rulerFlags;
  };
  const Case cases[] = {
      {26, 89, 12240, 15840, 0x1234, 1, 0x800082, 0x1234},  // as written
      {17, 87, 15840, 12240, 0x1234, 2, 0x800082, 0x1234},  // wider than high: landscape
      {17, 87, 12240, 15840, 0x1234, 1, 0x800082, 0x1234},
      {15, 83, 12240, 15840, 0x1234, 1, 0, 0x1234},         // no window style: 0
      {14, 83, 12240, 15840, 0x1234, 1, 0, 0x183F},         // ruler flags as created
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    UIManager* d = newOf("Form");
    FormMgr* f = rec(d);
    f->pageWidth = c.width;
    f->pageHeight = c.height;
    f->rulerFlags = c.rulers;
    f->windowStyle = 0x800082;
    f->colour = 0x123456;
    f->printable = LongRect{0, 300, 0, 200};  // empty across and down
    f->displayFlags &= ~kFMDispScreen;
    f->orientation = 1;
    Bytes b = write(d);
    setFormVersion(b, c.version);
    std::vector<Record> r = ownRecords(b);
    ASSERT_EQ(14, r.at(0).tag);
    const std::size_t head = r[0].at, body = head + 4;
    if (c.size < 89) splice(b, head, body + 36, 2, {});   // the orientation
    if (c.size < 87) splice(b, head, body + 83, 4, {});   // the window style
    ASSERT_EQ(c.size + 4, u16(b, head + 2));
    UIManager* back = read(b);
    ASSERT_TRUE(back) << FMlastReadError();
    const FormMgr* g = rec(back);
    EXPECT_EQ(c.width, g->pageWidth);
    EXPECT_EQ(c.orientation, std::uint32_t(g->orientation));
    EXPECT_EQ(c.windowStyle, g->windowStyle);
    EXPECT_EQ(c.rulerFlags, g->rulerFlags);
    EXPECT_EQ(kFMDocDesign, g->documentFlags & kFMDocDesign);
    // The empty printable area: the page across, all but the last half inch down.
    EXPECT_EQ(0, g->printable.left);
    EXPECT_EQ(c.width, g->printable.right);
    EXPECT_EQ(0, g->printable.top);
    EXPECT_EQ(c.height - 720, g->printable.bottom);
    // Files before version 26 keep the default colour, whatever their colour record says.
    EXPECT_EQ(c.version >= 26 ? 0x123456u : 0xFFFFFFFFu, g->colour);
    EXPECT_EQ(c.version >= 26 ? 0u : kFMStOldColour, g->state & kFMStOldColour);
  }
}

TEST_F(FormDoc, ShortTypeRecordSetsTheToolbarAndDamagedRecordsAreRefused) {
  UIManager* d = newOf("Form");
  rec(d)->optionFlags = 0;
  Bytes b = write(d);
  std::vector<Record> r = ownRecords(b);
  const Record* type = nullptr;
  for (const Record& x : r)
    if (x.tag == 46) type = &x;
  ASSERT_TRUE(type);
  Bytes shortType = b;
  splice(shortType, type->at, type->at + 6, 2, {});  // the option flags gone
  UIManager* back = read(shortType);
  ASSERT_TRUE(back);
  EXPECT_EQ(kFMOptToolbar, rec(back)->optionFlags & kFMOptToolbar);
  // A settings record cut short and a title longer than its record are refused, not read past.
  Bytes cut = b;
  splice(cut, r[0].at, r[0].at + 4 + 80, 9, {});
  EXPECT_EQ(nullptr, read(cut));
  Bytes title = b;
  const Bytes record15 = {15, 0, 8, 0, 200, 0, 'a', 'b'};
  splice(title, SIZE_MAX, r[0].at + 93, 0, record15);
  EXPECT_EQ(nullptr, read(title));
  EXPECT_NE(0, FMlastReadError());
}
}  // namespace formdoc_test

namespace formprops_test {
class FormProps : public formdoc_test::FormDoc {
 protected:
  static int putText(UIManager* d, std::uint32_t id, const std::string& text) {
    char buffer[300] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    return UIOputProperty(d, id, buffer);
  }
  static std::string getText(UIManager* d, std::uint32_t id) {
    char buffer[300] = {};
    EXPECT_EQ(0, UIOgetProperty(d, id, buffer));
    return buffer;
  }
  static int putFlag(UIManager* d, std::uint32_t id, bool on) {
    std::int32_t v = on ? 1 : 0;  // 16-bit logicals read the low half
    return UIOputProperty(d, id, &v);
  }
  static bool getFlag(UIManager* d, std::uint32_t id) {
    std::int32_t v = 0;
    EXPECT_EQ(0, UIOgetProperty(d, id, &v));
    return (v & 0xFFFF) != 0;
  }
};

TEST_F(FormProps, TextsTilingSizeAndTitle) {
  UIManager* d = newOf("Form");
  // HTMLAction and HTMLMethod hold 127 characters.
  EXPECT_EQ(0, putText(d, 285, std::string(127, 'a')));
  EXPECT_EQ(std::string(127, 'a'), getText(d, 285));
  EXPECT_EQ(kPRIllegalValue, putText(d, 285, std::string(128, 'b')));
  EXPECT_EQ(std::string(127, 'a'), getText(d, 285)) << "a refused value leaves the old one";
  EXPECT_EQ(0, putText(d, 286, "GET"));
  EXPECT_EQ("GET", getText(d, 286));
  // PageTiling: three values; a report has none.
  for (std::uint16_t v : {std::uint16_t(8192), std::uint16_t(16384), std::uint16_t(0)}) {
    EXPECT_EQ(0, UIOputProperty(d, 246, &v));
    std::uint16_t back = 1;
    EXPECT_EQ(0, UIOgetProperty(d, 246, &back));
    EXPECT_EQ(v, back);
  }
  std::uint16_t five = 5;
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(d, 246, &five));
  UIManager* report = newOf("Report");
  std::uint16_t stacked = 8192;
  EXPECT_EQ(kPRNotValid, UIOputProperty(report, 246, &stacked));
  // Size is the pages', never the document's.
  std::int32_t size[2] = {100, 100};
  EXPECT_EQ(kPRReadOnly, UIOputProperty(d, 32, size));
  // The title: kept up to 127 characters; ignored while a string-list id names it.
  EXPECT_EQ(0, putText(d, 197, std::string(140, 't')));
  EXPECT_EQ(std::string(127, 't'), getText(d, 197));
  std::int32_t id = 4;
  EXPECT_EQ(0, UIOputProperty(d, 293, &id));
  EXPECT_EQ(0, putText(d, 197, "Other"));
  EXPECT_EQ(std::string(127, 't'), getText(d, 197));
  std::int32_t negative = -1;
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(d, 293, &negative));
}

TEST_F(FormProps, WindowStyleBitsReadOnlyForDialogForms) {
  UIManager* d = newOf("Form");
  FormMgr* f = rec(d);
  f->windowStyle = 0;
  struct Step {
    std::uint32_t id;
    bool on;
    std::uint32_t style;
  };
  const Step steps[] = {
      {192, true, 0x800000},             // Border
      {194, true, 0x000080},             // DialogFrame clears the plain border
      {194, false, 0x800000},            // and its removal brings the border back
      {193, true, 0xC00000},             // Caption
      {192, false, 0xC00000},            // no border leaves a caption alone
      {192, true, 0x800000},             // a border replaces the caption
      {190, true, 0x820000},             // MinimizeButton
      {204, true, 0x820002},             // Modal
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(0, putFlag(d, s.id, s.on));
    EXPECT_EQ(s.style, f->windowStyle);
  }
  EXPECT_FALSE(getFlag(d, 190)) << "not a dialog form: the window-style properties read false";
  EXPECT_EQ(0, putFlag(d, 189, true));
  EXPECT_TRUE(getFlag(d, 190));
  EXPECT_TRUE(getFlag(d, 192));
  EXPECT_FALSE(getFlag(d, 193));
  EXPECT_TRUE(getFlag(d, 204));
  // MouseActivate and StandardMenu are stored inverted.
  EXPECT_EQ(0, putFlag(d, 207, false));
  EXPECT_EQ(kFMDocNoMouseActivate, f->documentFlags & kFMDocNoMouseActivate);
  EXPECT_FALSE(getFlag(d, 207));
  EXPECT_EQ(0, putFlag(d, 212, false));
  EXPECT_FALSE(getFlag(d, 212));
}

TEST_F(FormProps, ReportMarginsAndPageSize) {
  UIManager* report = newOf("Report");
  FormMgr* f = rec(report);
  f->printable = LongRect{720, 720, 11520, 15120};
  // Top: the printable area must stay at least 361 twips high.
  std::int32_t top = 15120 - 360;
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(report, 224, &top));
  top = 15120 - 361;
  EXPECT_EQ(0, UIOputProperty(report, 224, &top));
  EXPECT_EQ(15120 - 361, f->printable.top);
  std::int32_t bottom = 0;
  EXPECT_EQ(0, UIOgetProperty(report, 225, &bottom));
  EXPECT_EQ(720, bottom);
  // A 1000 x 1000 page keeps 1440 twips between the edges, clamped into the page.
  f->printable = LongRect{720, 720, 11520, 15120};
  std::int32_t size[2] = {1000, 1000};
  EXPECT_EQ(0, UIOputProperty(report, 226, size));
  EXPECT_EQ(1000, f->pageWidth);
  EXPECT_EQ(1000, f->printable.right);
  EXPECT_EQ(0, f->printable.left);
  EXPECT_EQ(1000, f->printable.bottom);
  EXPECT_EQ(0, f->printable.top);
  std::int32_t tiny[2] = {360, 5000};
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(report, 226, tiny));
  // A form has no margins of its own, and its page size is its first page's.
  UIManager* form = newOf("Form");
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(form, 224, &top));
  EXPECT_EQ(kPRNotValid, UIOgetProperty(form, 225, &bottom));
  EXPECT_EQ(kPRCannotAccess, UIOputProperty(form, 226, size)) << "no page yet";
  EXPECT_EQ(kPRNotValid, putFlag(form, 218, true)) << "RemoveGroupRepeats is a report's";
}

TEST_F(FormProps, GridAndStringListFile) {
  UIManager* d = newOf("Form");
  std::int32_t grid[2] = {1, 100};
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(d, 231, grid));
  grid[0] = 12240 / 2 + 1;  // more than half the page across
  EXPECT_EQ(kPRIllegalValue, UIOputProperty(d, 231, grid));
  grid[0] = 2;
  grid[1] = 400;
  EXPECT_EQ(0, UIOputProperty(d, 231, grid));
  std::int32_t back[2] = {};
  EXPECT_EQ(0, UIOgetProperty(d, 231, back));
  EXPECT_EQ(2, back[0]);
  EXPECT_EQ(400, back[1]);
  // A string-list file must exist; "Blank" and "" name none.
  char dir[MAX_PATH], path[MAX_PATH + 40];
  GetTempPathA(MAX_PATH, dir);
  std::snprintf(path, sizeof path, "%sformprops_%u.vnr", dir, unsigned(GetCurrentProcessId()));
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, "VNR1\n", 5, &written, nullptr);
  CloseHandle(file);
  EXPECT_EQ(0, putText(d, 292, path));
  EXPECT_EQ(path, getText(d, 292));
  EXPECT_EQ(39426, putText(d, 292, std::string(path) + ".missing"));
  EXPECT_EQ(path, getText(d, 292)) << "a missing file leaves the old name";
  DWORD code = 0;
  EXPECT_EQ("String List : The specified file cannot be found.", lastMessage(&code));
  EXPECT_EQ(kPRIllegalValue, putText(d, 292, std::string(261, 'x')));
  EXPECT_EQ(0, putText(d, 292, "Blank"));
  EXPECT_EQ("", getText(d, 292));
  EXPECT_EQ(nullptr, rec(d)->stringListFile);
  DeleteFileA(path);
}
}  // namespace formprops_test

namespace pages_test {
using docfile_test::Bytes;
class Pages : public formdoc_test::FormDoc {
 protected:
  UIManager* threePages(std::uint32_t view) {
    UIManager* d = newOf("Form");
    SetPageView(d, view);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(FormPageAdd(d));
    return d;
  }
  static FormPage* page(UIManager* d, int n) { return static_cast<FormPage*>(FormPageNth(d, n)); }
};

TEST_F(Pages, TiledPagesFollowEachOtherAndCloseUpWhenOneGoes) {
  UIManager* d = threePages(0);
  const FormMgr* f = rec(d);
  EXPECT_EQ(3u, f->pageCount);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(0, page(d, n)->left);
    EXPECT_EQ((n - 1) * 15840, page(d, n)->top);
    EXPECT_EQ(12240, page(d, n)->width);
    EXPECT_EQ(n, FormPageByObject(d, page(d, n)));
    EXPECT_EQ(kFMPageSeveral, page(d, n)->windowState & kFMPageSeveral);
  }
  EXPECT_EQ(page(d, 3), FormPageNth(d, 5)) << "past the last page: the last";
  EXPECT_EQ(3, FormPageCurrent(d)) << "the page added last is shown";
  // Removing the first page: the second moves to where it began and the third follows.
  UIObject* first = page(d, 1);
  UIObject* second = page(d, 2);
  UIObject* third = page(d, 3);
  UICinsertChild(d, first, 0, nullptr, 0);
  UIOdestroy(first);
  EXPECT_EQ(0, second->top);
  EXPECT_EQ(15840, third->top);
  EXPECT_EQ(2u, f->pageCount);
  EXPECT_EQ(1, FormPageByObject(d, second));
  // A taller page pushes the ones after it down.
  LongRect taller{0, 0, 12240, 20000};
  UIop<UICsetChildBoundsOp>(d, kSlotSetChildBounds)(d, second, &taller);
  EXPECT_EQ(20000, third->top);
  // Down to one page: it is alone, current and shown.
  UICinsertChild(d, third, 0, nullptr, 0);
  UIOdestroy(third);
  EXPECT_EQ(0u, static_cast<FormPage*>(second)->windowState & kFMPageSeveral);
  EXPECT_EQ(1, FormPageCurrent(d));
}

TEST_F(Pages, AcrossAndOnePageAtATime) {
  UIManager* across = threePages(kFMDispHorizontal);
  EXPECT_EQ(0, page(across, 1)->left);
  EXPECT_EQ(12240, page(across, 2)->left);
  EXPECT_EQ(24480, page(across, 3)->left);
  EXPECT_EQ(0, page(across, 3)->top);

  UIManager* d = threePages(kFMDispStacked);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(0, page(d, n)->top) << "stacked pages lie on each other";
  EXPECT_EQ(0, FormPageGoto(d, 2));
  EXPECT_EQ(2, FormPageCurrent(d));
  EXPECT_EQ(kFMPageHidden, page(d, 1)->modeBits & kFMPageHidden);
  EXPECT_EQ(0u, page(d, 2)->modeBits & kFMPageHidden);
  EXPECT_EQ(kFMPageHidden, page(d, 3)->modeBits & kFMPageHidden);
  EXPECT_EQ(kFMPageDisplayed, page(d, 2)->windowState & kFMPageDisplayed);
  EXPECT_EQ(0, FormPageGoto(d, 2)) << "the page shown already";
  // Moving a stacked page re-tiles nothing.
  LongRect moved{0, 500, 12240, 500 + 15840};
  UIop<UICsetChildBoundsOp>(d, kSlotSetChildBounds)(d, page(d, 1), &moved);
  EXPECT_EQ(0, page(d, 2)->top);
  // Tiled again through PageTiling: the pages end to end from the first, all shown, page 2 current.
  std::uint16_t down = 0;
  EXPECT_EQ(0, UIOputProperty(d, 246, &down));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ((n - 1) * 15840, page(d, n)->top) << n;
    EXPECT_EQ(0u, page(d, n)->modeBits & kFMPageHidden) << n;
  }
  EXPECT_EQ(2, FormPageCurrent(d));
  // A report's pages: going to a page needs the preview.
  UIManager* report = newOf("Report");
  EXPECT_TRUE(FormPageAdd(report));
  EXPECT_EQ(34055, FormPageGoto(report, 2));
  EXPECT_EQ(0u, rec(report)->pageCount) << "a report counts no pages";
}

TEST_F(Pages, PagesOfADocumentAreWrittenAndReadInOrder) {
  UIManager* d = threePages(0);
  ASSERT_EQ(0, FormPageGoto(d, 2));
  page(d, 2)->colour = 0x40123456;
  page(d, 2)->patternColour = 0x0000FF;
  page(d, 2)->patternStyle = 3;
  const Bytes b = write(d);
  UIManager* back = read(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(3u, rec(back)->pageCount);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ((n - 1) * 15840, page(back, n)->top) << n;
  EXPECT_EQ(2, FormPageCurrent(back)) << "the current page is stored";
  EXPECT_EQ(0x40123456u, page(back, 2)->colour);
  EXPECT_EQ(0x0000FFu, page(back, 2)->patternColour);
  EXPECT_EQ(3, page(back, 2)->patternStyle);
  EXPECT_EQ(kFMPageSeveral, page(back, 1)->windowState & kFMPageSeveral);
  EXPECT_TRUE(write(back) == b);
  // A page of version 3 holds no page state; one of version 2 no pattern.
  Bytes v3 = b;
  setClassVersion(v3, "Page", 3);
  back = read(v3);
  ASSERT_TRUE(back) << FMlastReadError();
  EXPECT_EQ(0, FormPageCurrent(back));
  EXPECT_EQ(3, page(back, 2)->patternStyle);
  Bytes v2 = b;
  setClassVersion(v2, "Page", 2);
  back = read(v2);
  ASSERT_TRUE(back) << FMlastReadError();
  EXPECT_EQ(0x40123456u, page(back, 2)->colour);
  EXPECT_EQ(0, page(back, 2)->patternStyle);
  // A document of one page: that page is alone.
  UIManager* single = newOf("Form");
  FormPageAdd(single);
  back = read(write(single));
  ASSERT_TRUE(back);
  EXPECT_EQ(0u, page(back, 1)->windowState & kFMPageSeveral);
}
// The current page moved to the end keeps its place there in the file; the page that takes its
// number is shown. A current page already last stays. The first page given the form's page
// size hands that size on to the pages after it.
TEST_F(Pages, TheCurrentPageMovesLastAndTheFirstPageTakesThePageSize) {
  UIManager* d = threePages(0);
  for (int n = 1; n <= 3; ++n) page(d, n)->colour = std::uint32_t(n);
  const auto colours = [&](UIManager* m) {
    std::vector<std::uint32_t> out;
    for (int n = 1; n <= 3; ++n) out.push_back(page(m, n)->colour);
    return out;
  };
  ASSERT_EQ(0, FormPageGoto(d, 1));
  MoveCurrentPageLast(d);
  EXPECT_EQ((std::vector<std::uint32_t>{2, 3, 1}), colours(d));
  EXPECT_EQ(1, FormPageCurrent(d));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ((n - 1) * 15840, page(d, n)->top) << n;
  ASSERT_EQ(0, FormPageGoto(d, 2));
  MoveCurrentPageLast(d);
  EXPECT_EQ((std::vector<std::uint32_t>{2, 1, 3}), colours(d));
  EXPECT_EQ(2, FormPageCurrent(d));
  UIManager* back = read(write(d));
  ASSERT_TRUE(back);
  EXPECT_EQ((std::vector<std::uint32_t>{2, 1, 3}), colours(back));
  ASSERT_EQ(0, FormPageGoto(d, 3));
  MoveCurrentPageLast(d);
  EXPECT_EQ((std::vector<std::uint32_t>{2, 1, 3}), colours(d)) << "the last page stays";
  EXPECT_EQ(3, FormPageCurrent(d));
  FormMgr* f = rec(d);
  f->pageWidth = 10000;
  f->pageHeight = 12000;
  ResizeFirstPage(d);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ((n - 1) * 12000, page(d, n)->top);
    EXPECT_EQ(10000, page(d, n)->width);
    EXPECT_EQ(12000, page(d, n)->height);
  }
}

}  // namespace pages_test

static bool operator==(const LongRect& a, const LongRect& b) { return EqualLongRect(&a, &b) != 0; }

namespace design_test {
class NewDesign : public formdoc_test::FormDoc {
 protected:
  UIManager* create(int kind) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, kind, kind, nullptr, nullptr);
    if (d) docs.push_back(d);
    return d;
  }
};

TEST_F(NewDesign, KindsPagesAndTheReportsPaper) {
  EXPECT_EQ(nullptr, create(9)) << "no such kind";
  UIManager* form = create(1);
  ASSERT_TRUE(form);
  const FormMgr* f = rec(form);
  EXPECT_EQ(1, FormPageByObject(form, FormPageNth(form, 1))) << "a new form has its first page";
  EXPECT_EQ(1u, f->pageCount);
  EXPECT_EQ(f->pageWidth, FormPageNth(form, 1)->width);
  EXPECT_EQ(kFMDispScreen, f->displayFlags & kFMDispScreen) << "a form is laid out for the screen";
  EXPECT_EQ(0x804u, f->windowState & 0x804);
  EXPECT_EQ(kDocNeedsCompile, DsvtDocumentOf(form)->state & kDocNeedsCompile);
  EXPECT_EQ(1u, static_cast<FormDocument*>(static_cast<UIObject*>(form))->documentType);
  // A report without a printer: the paper of the user's language, half an inch inside.
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
  vrplat::spool::RemoveTestPrinters();
  for (int i = 0; i < 3; i++) prnDeinitPrinter(desk->window());
  ASSERT_EQ(0, prnIsPrinterAvailable());
  UIManager* report = create(2);
  vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::Host);
  ASSERT_TRUE(report);
  const FormMgr* r = rec(report);
  std::int32_t w = 0, h = 0;
  FMpaperOfLanguage(GetUserDefaultLangID(), &w, &h);
  EXPECT_EQ(w, r->pageWidth);
  EXPECT_EQ(h, r->pageHeight);
  EXPECT_EQ((LongRect{720, 720, w - 720, h - 720}), r->printable);
  EXPECT_EQ(0u, r->displayFlags & kFMDispScreen);
  EXPECT_EQ(1, r->orientation);
  EXPECT_EQ(0xFFFFFFu, r->colour);
  EXPECT_EQ(2u, static_cast<FormDocument*>(static_cast<UIObject*>(report))->documentType);
}

TEST_F(NewDesign, PaperByLanguageAndTheSmallestScreenPage) {
  struct Case {
    LANGID language;
    std::int32_t width, height;
  };
  for (const Case& c : {Case{0x0409, 12240, 15840}, Case{0x1009, 12240, 15840}, Case{0x0809, 11908, 16833},
                        Case{0x0407, 11908, 16833}, Case{0x0c0c, 11908, 16833}}) {
    std::int32_t w = 0, h = 0;
    FMpaperOfLanguage(c.language, &w, &h);
    EXPECT_EQ(c.width, w) << std::hex << c.language;
    EXPECT_EQ(c.height, h) << std::hex << c.language;
  }
  // A desktop under two inches each way gives a page of two inches each way.
  MoveWindow(desk->mdiClient(), 0, 0, 100, 100, FALSE);
  UIManager* form = create(1);
  ASSERT_TRUE(form);
  EXPECT_EQ(2880, rec(form)->pageWidth);
  EXPECT_EQ(2880, rec(form)->pageHeight);
  // A larger one: its client area less two scroll bars, in twips.
  MoveWindow(desk->mdiClient(), 0, 0, 960 + 2 * GetSystemMetrics(SM_CXVSCROLL), 480, FALSE);
  FMpageLayout layout{};
  layout.margins = LongRect{100, 100, 100, 100};
  FMscreenDimensions(desk->window(), &layout);
  HDC dc = GetDC(desk->window());
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(desk->window(), dc);
  EXPECT_EQ(960 * 1440 / dpi, layout.pageWidth);
  EXPECT_EQ((LongRect{100, 100, layout.pageWidth - 100, layout.pageHeight - 100}), layout.printable);
}

TEST_F(NewDesign, ScrollBarsFromTheDesktopSetting) {
  constexpr std::uint32_t bars = 0x3C;
  struct Case {
    const char* value;  // null: no setting
    std::uint32_t expected;
  };
  for (const Case& c : {Case{"tRUE", bars}, Case{"no", 0}, Case{nullptr, bars}}) {
    if (c.value)
      desk->setSetting("Properties", "ScrollBarsInForms", c.value);
    else
      desk->removeSetting("Properties", "ScrollBarsInForms");
    UIManager* d = create(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(c.expected, d->scrollFlags & bars) << (c.value ? c.value : "none");
  }
}

TEST_F(NewDesign, KindServices) {
  UIManager* script = create(4);
  ASSERT_TRUE(script);
  for (int mode : {1, 2, 3}) EXPECT_EQ(0, FMtoolBarResId(script, mode)) << mode;
  EXPECT_EQ(29, FMctnClass(script));
  UIManager* form = create(1);
  EXPECT_EQ(7000, FMtoolBarResId(form, 2));
  EXPECT_EQ(7001, FMtoolBarResId(form, 1));
  EXPECT_EQ(27, FMctnClass(form));
  struct Row {
    int type, file;
  };
  for (const Row& r : {Row{1, 3}, Row{2, 4}, Row{4, 6}, Row{5, 22}, Row{3, 0}}) EXPECT_EQ(r.file, FMdesignToFileType(r.type));
  FMsetNeedsCompile(form, 0);
  EXPECT_EQ(0u, DsvtDocumentOf(form)->state & kDocNeedsCompile);
}
}  // namespace design_test

namespace placed_test {
using docfile_test::Bytes;
using docfile_test::u16;
class Placed : public formdoc_test::FormDoc {
 protected:
  // A form with a page holding a box and a button.
  UIManager* boxAndButton(FormObj** box, FormObj** button) {
    UIManager* d = newOf("Form");
    UIObject* page = add(d, "Page", "Page1");
    *box = static_cast<FormObj*>(add(page, "Box", "Box1"));
    *button = static_cast<FormObj*>(add(page, "Button", "OK"));
    return d;
  }
  // The placed-object records of the object whose flags record carries `flags`: from the first
  // record before it (a tooltip) to its end record.
  static std::vector<Record> placedRecords(const Bytes& b, std::uint16_t flags, std::size_t from = 0) {
    std::vector<Record> out;
    for (std::size_t at = from; at + 10 <= b.size(); ++at) {
      if (!(u16(b, at) == 21 && u16(b, at + 2) == 10 && u16(b, at + 4) == flags)) continue;
      // Back over a tooltip id and a tooltip record, when there are.
      std::size_t start = at;
      if (start >= 8 && u16(b, start - 8) == 73 && u16(b, start - 6) == 8) start -= 8;
      for (std::size_t back = 12; back < 400 && back <= start; ++back)
        if (u16(b, start - back) == 69 && u16(b, start - back + 2) == back) {
          start -= back;
          break;
        }
      for (std::size_t p = start; p + 4 <= b.size();) {
        const std::uint16_t tag = u16(b, p), length = u16(b, p + 2);
        if (length < 4 || p + length > b.size()) break;
        out.push_back({tag, p, Bytes(b.begin() + long(p) + 4, b.begin() + long(p) + length)});
        if (tag == 0) break;
        p += length;
      }
      break;
    }
    return out;
  }
  static std::vector<std::uint16_t> tagsOf(const std::vector<Record>& r) {
    std::vector<std::uint16_t> t;
    for (const Record& x : r) t.push_back(x.tag);
    return t;
  }
};

TEST_F(Placed, NewObjectsAndTheirRecordsOnlyWhenSet) {
  FormObj *box = nullptr, *button = nullptr;
  UIManager* d = boxAndButton(&box, &button);
  EXPECT_EQ(kFONew, box->formFlags);
  EXPECT_EQ(kFOSelectable | kFOContainObjects, box->formFlags & (kFOSelectable | kFOContainObjects | kFOTabStop))
      << "Selectable and ContainObjects, not TabStop";
  // Nothing set: flags, tab links, more flags, end.
  box->formFlags = 0x1003;
  EXPECT_EQ((std::vector<std::uint16_t>{21, 48, 50, 60, 0}), tagsOf(placedRecords(write(d), 0x1003)));
  // A tooltip and its string id, an owner, a tab link, high flag bits and the disabled bit.
  box->tooltipText = static_cast<char*>(std::malloc(8));
  std::strcpy(box->tooltipText, "Orders");
  box->tooltip = 0x11223344;
  box->toolTipStringId = 9;
  box->owner = button;
  box->nextTab = button;
  button->prevTab = box;
  box->formFlags = 0x50003;
  box->modeBits |= kUIMDisabled;
  const Bytes b = write(d);
  const std::vector<Record> r = placedRecords(b, 0x0003);
  ASSERT_EQ((std::vector<std::uint16_t>{69, 73, 21, 48, 50, 60, 0}), tagsOf(r));
  EXPECT_EQ(Bytes({15, 0, 0x44, 0x33, 0x22, 0x11, 7, 0, 'O', 'r', 'd', 'e', 'r', 's', 0}), r[0].body);
  EXPECT_EQ(Bytes({4, 0, 5, 0, 0, 0, 0, 0}), r[5].body);
  UIManager* back = read(b);
  ASSERT_TRUE(back) << FMlastReadError();
  auto* page = static_cast<UIContainer*>(FormPageNth(back, 1));
  auto* box2 = static_cast<FormObj*>(page->first);
  auto* button2 = static_cast<FormObj*>(box2->next);
  EXPECT_STREQ("Orders", box2->tooltipText);
  EXPECT_EQ(0x11223344u, box2->tooltip);
  EXPECT_EQ(9, box2->toolTipStringId);
  EXPECT_EQ(button2, box2->owner);
  EXPECT_EQ(button2, box2->nextTab);
  EXPECT_EQ(box2, button2->prevTab);
  EXPECT_EQ(0x50003u, box2->formFlags);
  EXPECT_EQ(kUIMDisabled, box2->modeBits & kUIMDisabled);
  EXPECT_TRUE(write(back) == b);
}

TEST_F(Placed, OlderRecordsAndLinksOutsideTheDocument) {
  FormObj *box = nullptr, *button = nullptr;
  UIManager* d = boxAndButton(&box, &button);
  box->formFlags = 0x0043;  // a tab target
  box->tooltipText = static_cast<char*>(std::malloc(4));
  std::strcpy(box->tooltipText, "ab");
  const Bytes b = write(d);
  const std::vector<Record> r = placedRecords(b, 0x0043);
  ASSERT_EQ(69, r.at(0).tag);
  // The old tooltip layout: a data size of 262, the value and a 256-byte text block.
  Bytes old = b;
  Bytes record69 = {69, 0, 0x0A, 0x01, 0x06, 0x01, 7, 0, 0, 0};  // 266 bytes: size 262
  record69.resize(4 + 262, 0);
  const char text[] = "An old tooltip";
  std::memcpy(&record69[10], text, sizeof text);
  splice(old, SIZE_MAX, r[0].at, r[0].body.size() + 4, record69);
  UIManager* back = read(old);
  ASSERT_TRUE(back) << FMlastReadError();
  auto* box2 = static_cast<FormObj*>(static_cast<UIContainer*>(FormPageNth(back, 1))->first);
  EXPECT_STREQ("An old tooltip", box2->tooltipText);
  EXPECT_EQ(7u, box2->tooltip);
  EXPECT_EQ(0x43u, box2->formFlags) << "version 4 keeps the tab-target bit";
  // Class version 2 drops it.
  Bytes v2 = b;
  setClassVersion(v2, "FormObj", 2);
  back = read(v2);
  ASSERT_TRUE(back) << FMlastReadError();
  box2 = static_cast<FormObj*>(static_cast<UIContainer*>(FormPageNth(back, 1))->first);
  EXPECT_EQ(0x03u, box2->formFlags);
  // An owner past the object count is refused.
  Bytes far = b;
  const std::size_t flags = r[1].at;
  ASSERT_EQ(21, u16(far, flags));
  far[flags + 6] = 200;
  EXPECT_EQ(nullptr, read(far));
  EXPECT_EQ(kFMBadFile, FMlastReadError());
}
}  // namespace placed_test

namespace strings_test {
class StringLists : public formprops_test::FormProps {
 protected:
  std::string writeList(const char* name, const char* text) { return writeScratch(name, ".vnr", text); }
};

TEST_F(StringLists, TheTitleComesFromTheListByItsId) {
  UIManager* d = newOf("Form");
  const std::string path = writeList("titles", "VNR1\n7=Orders by region\n");
  // A name without its extension is looked for with ".vnr".
  const std::string bare = path.substr(0, path.size() - 4);
  EXPECT_EQ(0, putText(d, 292, path));
  std::int32_t id = 7;
  EXPECT_EQ(0, UIOputProperty(d, 293, &id));
  EXPECT_EQ("Orders by region", getText(d, 197));
  EXPECT_EQ(0, FMCheckStringList(d)) << "read once, not again until the file changes";
  rec(d)->optionFlags |= kFMOptStringListRefresh;
  EXPECT_EQ(1, FMCheckStringList(d));
  rec(d)->optionFlags &= ~kFMOptStringListRefresh;
  // An id the list does not hold: logged, not fatal, the title stays.
  id = 8;
  EXPECT_EQ(0, UIOputProperty(d, 293, &id));
  DWORD code = 0;
  EXPECT_EQ("String List : The specified string identifier is invalid.", lastMessage(&code));
  EXPECT_EQ(39425u, code);
  EXPECT_EQ("Orders by region", getText(d, 197));
  // The same list by its bare name; the document reads it itself.
  UIManager* other = newOf("Form");
  std::free(rec(other)->stringListFile);
  rec(other)->stringListFile = static_cast<char*>(std::malloc(bare.size() + 1));
  std::strcpy(rec(other)->stringListFile, bare.c_str());
  rec(other)->titleStringId = 7;
  EXPECT_EQ(1, FMCheckStringList(other));
  EXPECT_EQ(0, FMLoadStringList(other));
  EXPECT_EQ(0, FMSetSLIDTextAll(other));
  EXPECT_EQ("Orders by region", getText(other, 197));
  // A damaged list file is refused with its code.
  const std::string bad = writeList("damaged", "not a list\n");
  EXPECT_EQ(39427, putText(other, 292, bad));
  int fatal = 0;
  EXPECT_EQ(39426, FMcategorizeSLErr(SL_ERR_NO_FILE, &fatal));
  EXPECT_EQ(1, fatal);
  EXPECT_EQ(39425, FMcategorizeSLErr(SL_ERR_NO_STRING, &fatal));
  EXPECT_EQ(0, fatal);
  lastMessage();
}

TEST_F(StringLists, ScriptsReachTheListOfTheFormAnObjectBelongsTo) {
  const kelFormStringLists* lists = kelFormStringListEntries();
  ASSERT_TRUE(lists && lists->listOf) << "the engine registers its lists when it loads";
  UIManager* d = newOf("Form");
  UIObject* box = add(d, "Box", "Model");
  char name[300] = "x";
  HTXTLIST list = 1;
  EXPECT_EQ(34832, lists->listOf(UIOhandle(box), name, sizeof name, &list)) << "no list loaded yet";
  EXPECT_EQ(0u, list);
  EXPECT_EQ(34818, lists->listOf(0, name, sizeof name, &list)) << "no form";
  const std::string path = writeList("captions", "VNR1\n3=Orders\n");
  const std::string bare = path.substr(0, path.size() - 4);
  std::free(rec(d)->stringListFile);
  rec(d)->stringListFile = static_cast<char*>(std::malloc(bare.size() + 1));
  std::strcpy(rec(d)->stringListFile, bare.c_str());
  ASSERT_EQ(0, FMLoadStringList(d));
  for (UIObject* o : {static_cast<UIObject*>(d), box}) {
    EXPECT_EQ(0, lists->listOf(UIOhandle(o), name, sizeof name, &list));
    EXPECT_EQ(bare, name) << "the name as the form gives it";
    EXPECT_EQ(HTXTLIST(std::uintptr_t(rec(d)->stringList)), list);
  }
}

TEST_F(StringLists, ScriptsReachTheSourcesOfTheObjectsOfADocument) {
  const kelSourceObjects* src = kelSourceObjectEntries();
  ASSERT_TRUE(src && src->walk) << "the engine registers its sources when it loads";
  UIManager* d = newOf("Form");
  UIObject* box = add(d, "Box", "Model");
  std::vector<std::uint32_t> seen;
  auto visit = [](std::uint32_t o, void* data) { static_cast<std::vector<std::uint32_t>*>(data)->push_back(o); };
  src->walk(UIOhandle(d), 1, visit, &seen);
  EXPECT_TRUE(seen.empty()) << "a tree without script methods lists nothing";
  DsvtDocumentInfo* info = DsvtDocumentOf(d);
  ASSERT_TRUE(info);
  if (!info->catalog) info->catalog = DsvtNewCatalog();  // the document's own, freed with it
  DsvtCatalog* catalog = DsvtCatalogOf(d);
  ASSERT_TRUE(catalog);
  std::uint32_t id = 0;
  ASSERT_NE(0, catalog->addName("report", &id, false));
  dsvtNewSource(box, id, "report", "method report()\r\nendMethod");
  dsvtNewSource(box, 0x8000 | 5, "hidden", "x");
  src->walk(UIOhandle(d), 1, visit, &seen);
  EXPECT_EQ((std::vector<std::uint32_t>{UIOhandle(d), UIOhandle(box)}), seen) << "the document first";
  seen.clear();
  src->walk(UIOhandle(d), 0, visit, &seen);
  EXPECT_EQ((std::vector<std::uint32_t>{UIOhandle(d)}), seen) << "without recurse the object alone";
  EXPECT_EQ(UIOhandle(d), src->documentOf(UIOhandle(box)));
  EXPECT_EQ(id, src->highestMethodId(UIOhandle(box))) << "ids with bit 0x8000 are not counted";
  EXPECT_STREQ("method report()\r\nendMethod", src->source(UIOhandle(box), id));
  EXPECT_STREQ("report", src->methodName(UIOhandle(box), id));
  char name[256];
  src->fullName(UIOhandle(box), name);
  EXPECT_STREQ("Model", name) << "named within its document";
  EXPECT_EQ(0, src->isSkipped(UIOhandle(box)));
  box->modeBits |= 0x2;
  EXPECT_EQ(1, src->isSkipped(UIOhandle(box)));
  EXPECT_EQ(0, src->isDelivered(UIOhandle(d)));
  static_cast<FormDocument*>(static_cast<UIObject*>(d))->documentFlags |= kFMDelivered;
  EXPECT_EQ(1, src->isDelivered(UIOhandle(d)));
}

TEST_F(StringLists, NewObjectsCopyThePrototypeAndCachesAreDropped) {
  UIManager* d = newOf("Form");
  UIObject* box = add(d, "Box", "Model");
  box->width = 1234;
  StyleSheet* sheet = StyleSheetFetch(desk->window(), app, -1);
  ASSERT_TRUE(sheet);
  UIObject* proto = FMmakePrototype(box, 0);
  ASSERT_EQ(0, StyleSheetStore(sheet, proto));
  UIObject* made = FMcreateObjectOfClass(d, FindUIClassInfo("Box"));
  ASSERT_TRUE(made);
  EXPECT_EQ(1234, made->width) << "a copy of the prototype";
  EXPECT_EQ(nullptr, static_cast<FormObj*>(proto)->twin) << "the prototype keeps no pair";
  EXPECT_EQ(nullptr, static_cast<UIContainer*>(made)->manager);
  UIOdestroy(made);
  UIObject* plain = FMcreateObjectOfClass(nullptr, FindUIClassInfo("Box"));
  ASSERT_TRUE(plain);
  EXPECT_NE(1234, plain->width) << "without a document: a fresh object";
  UIOdestroy(plain);
  // A new button drops the tab-order caches: links not set by NextTab go.
  auto* a = static_cast<FormObj*>(add(d, "Button", "A"));
  auto* b = static_cast<FormObj*>(add(d, "Button", "B"));
  auto* c = static_cast<FormObj*>(add(d, "Button", "C"));
  a->nextTab = b;
  b->prevTab = a;
  b->nextTab = c;
  b->formFlags |= 0x8000;  // set by NextTab
  c->prevTab = b;
  rec(d)->state &= ~kFMStCachesStale;
  UIObject* button = FMcreateObjectOfClass(d, FindUIClassInfo("Button"));
  EXPECT_EQ(nullptr, a->nextTab);
  EXPECT_EQ(nullptr, b->prevTab);
  EXPECT_EQ(c, b->nextTab);
  EXPECT_EQ(kFMStCachesStale, rec(d)->state & kFMStCachesStale);
  UIOdestroy(button);
  // Deleting to the undo stack destroys at once.
  UIObject* gone = add(d, "Box", "Gone");
  EXPECT_EQ(0, FMdeleteToUndoStack(d, gone));
  EXPECT_EQ(nullptr, UICfindName(d, "Gone", 1, 0));
}
}  // namespace strings_test

namespace window_test {
class DocWindow : public formdoc_test::FormDoc {};

// A document that gets no window is destroyed, as one whose window cannot be made is: without a
// parent there is nothing to show it in.
TEST_F(DocWindow, ADocumentWithoutAParentIsDestroyed) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  const std::uint32_t handle = UIOhandle(d);
  EXPECT_EQ(nullptr, CreateFormMgrWindow(nullptr, GetModuleHandleA(nullptr), 1, d, 2, nullptr));
  EXPECT_EQ(nullptr, UIOfromHandle(handle)) << "the document is gone";
}

// A form whose table cannot be opened still opens in design, where its data model can be put
// right: the error is shown and the window stays. In run mode the same form does not open.
TEST_F(DocWindow, AFormWhoseTableIsMissingOpensInDesignOnly) {
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(frame);
  const FMplacement fill{0x2000, 0, 0, 400, 400};
  struct Case {
    int mode;
    bool opens;
  };
  for (const Case& c : {Case{2, true}, Case{0, false}}) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(d);
    TableLink* root = FMnewTableLink("C:\\NOWHERE\\missing");
    std::strcpy(root->tableType, "VANDREL");
    rec(d)->dataModel = root;
    const std::uint32_t handle = UIOhandle(d);
    vrplat::uidriver::TakeDialogLog();
    HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, c.mode, &fill);
    EXPECT_EQ(1u, vrplat::uidriver::TakeDialogLog().size()) << "mode " << c.mode << ": the error is shown";
    EXPECT_EQ(c.opens, window != nullptr && IsWindow(window)) << "mode " << c.mode;
    if (UIOfromHandle(handle)) docs.push_back(d);
  }
  DestroyWindow(frame);
}

// A window made larger or smaller takes the document along: its extent is the new client
// area's, and a zoom that fits the width is worked out again for the new width.
TEST_F(DocWindow, TheDocumentFollowsItsWindowsSize) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  FormMgr* f = rec(d);
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(frame);
  const FMplacement fill{0x2000, 0, 0, 400, 400};
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, &fill);
  ASSERT_TRUE(window);
  const std::int32_t wide = d->width, high = d->height;
  EXPECT_GT(wide, 0);
  MoveWindow(window, 0, 0, 200, 100, TRUE);
  EXPECT_NEAR(wide / 2, d->width, 30) << "half as wide";
  EXPECT_NEAR(high / 4, d->height, 30) << "a quarter as high";
  FMzoom(d, 3);
  const int fitted = f->zoomScale;
  MoveWindow(window, 0, 0, 400, 100, TRUE);
  EXPECT_EQ(3, f->zoom);
  EXPECT_GT(f->zoomScale, fitted) << "the fitted width is worked out again";
  DestroyWindow(frame);
}

TEST_F(DocWindow, AThreePageFormPaintsItsPagesAndZooms) {
  UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, 1, 1, nullptr, nullptr);
  ASSERT_TRUE(d);
  docs.push_back(d);
  FormMgr* f = rec(d);
  // Small pages, one colour each, on a grey form.
  f->pageWidth = 2880;
  f->pageHeight = 1440;
  FormPage* first = static_cast<FormPage*>(FormPageNth(d, 1));
  LongRect small{0, 0, 2880, 1440};
  UIop<UICsetChildBoundsOp>(d, kSlotSetChildBounds)(d, first, &small);
  static_cast<FormPage*>(FormPageAdd(d))->colour = 0x0000FF;
  static_cast<FormPage*>(FormPageAdd(d))->colour = 0xFF0000;
  f->colour = 0x808080;
  // A shown frame of its own (the test desktop is hidden).
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(frame);
  // The window fills the frame (by default it would be sized to the pages).
  const FMplacement fill{0x2000, 0, 0, 400, 400};
  HWND window = CreateFormMgrWindow(frame, GetModuleHandleA(nullptr), 1, d, 2, &fill);
  ASSERT_TRUE(window);
  EXPECT_EQ(window, d->window);
  UpdateWindow(window);
  const char* out = std::getenv("VR_TEST_OUTPUT");
  EXPECT_TRUE(vrplat::uidriver::SavePng(window, std::string(out ? out : ".") + "/layoutrt_three_pages.png"));
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  const int pageHigh = 1440 * dpi / 1440, pageWide = 2880 * dpi / 1440;
  EXPECT_EQ(RGB(255, 255, 255), vrplat::uidriver::PixelAt(window, 10, pageHigh / 2)) << "page 1 white";
  EXPECT_EQ(COLORREF(0x0000FF), vrplat::uidriver::PixelAt(window, 10, pageHigh + pageHigh / 2)) << "page 2";
  EXPECT_EQ(COLORREF(0xFF0000), vrplat::uidriver::PixelAt(window, 10, 2 * pageHigh + pageHigh / 2)) << "page 3";
  EXPECT_EQ(COLORREF(0x808080), vrplat::uidriver::PixelAt(window, pageWide + 20, 10)) << "the form around them";
  // Zoom index 2: four times as large, the scale 4096.
  const int scales[] = {256, 512, 1024, 2048, 4096};
  for (int i = -2; i <= 2; ++i) EXPECT_EQ(scales[i + 2], FMzoomScale(d, i)) << i;
  FMzoom(d, 2);
  EXPECT_EQ(4096, f->zoomScale);
  UpdateWindow(window);
  EXPECT_TRUE(vrplat::uidriver::SavePng(window, std::string(out ? out : ".") + "/layoutrt_three_pages_zoom2.png"));
  EXPECT_EQ(RGB(255, 255, 255), vrplat::uidriver::PixelAt(window, 10, 4 * pageHigh - 10));
  EXPECT_EQ(COLORREF(0x0000FF), vrplat::uidriver::PixelAt(window, 10, 4 * pageHigh + 10));
  EXPECT_EQ(RGB(255, 255, 255), vrplat::uidriver::PixelAt(window, 390, 10)) << "page 1 now fills the width";
  // Fitting: the width over the pages' right edge, the height over their bottom edge.
  const int width = FMzoomScale(d, 3), height = FMzoomScale(d, 4);
  EXPECT_GT(width, 1024);
  EXPECT_LT(height, width) << "three pages down are higher than wide";
  EXPECT_EQ(std::min(width, height), FMzoomScale(d, 5));
  // The zoom commands: 7303 is 100 %.
  SendMessageA(window, WM_COMMAND, 7303, 0);
  EXPECT_EQ(0, f->zoom);
  EXPECT_EQ(1024, f->zoomScale);
  SendMessageA(window, WM_COMMAND, 7301, 0);
  EXPECT_EQ(-2, f->zoom);
  EXPECT_EQ(256, f->zoomScale);
  // The device context: nested gets share one, released at the outermost release.
  EXPECT_EQ(1, FMreleaseDC(d)) << "none held";
  EXPECT_EQ(0, f->dcCount);
  HDC held = FMgetDC(d);
  EXPECT_TRUE(held);
  EXPECT_EQ(held, FMgetDC(d));
  EXPECT_EQ(2, f->dcCount);
  EXPECT_EQ(0, FMreleaseDC(d));
  EXPECT_EQ(1, FMreleaseDC(d));
  EXPECT_EQ(nullptr, d->dc);
  // The title: the built one, " *" while there are unsaved changes; a Title replaces it.
  char caption[256];
  GetWindowTextA(frame, caption, sizeof caption);
  char built[520];
  DSGNbuildTitle(d, built, sizeof built);
  EXPECT_STREQ("Form Design : New", built) << "the design kind and a document without a file";
  EXPECT_STREQ(built, caption);
  std::int32_t yes = 1;
  UIOputProperty(d, 216, &yes);
  GetWindowTextA(frame, caption, sizeof caption);
  EXPECT_EQ(std::string(built) + " *", caption);
  char title[32] = "Orders";
  UIOputProperty(d, 197, title);
  GetWindowTextA(frame, caption, sizeof caption);
  EXPECT_STREQ("Orders", caption);
  // Ctrl+C with nothing selected says so (the message is shown) and copies nothing.
  SetFocus(window);
  ClearErrorStack(app);
  app->errorStack.flags |= ERRSTACK_SILENT;
  vrplat::uidriver::PressKey('C', vrplat::uidriver::kControl);
  app->errorStack.flags &= ~ERRSTACK_SILENT;
  ASSERT_EQ(1, app->prevErrorStack.count);
  const DWORD code = app->prevErrorStack.entries[0].code;
  EXPECT_EQ(33819u, code);
  LPSTR text = ErrorToString(app, code);
  ASSERT_TRUE(text);
  EXPECT_STREQ("There is no object selected to cut or copy.", text);
  fastfree(text);
  DestroyWindow(window);
  DestroyWindow(frame);
}
}  // namespace window_test

namespace scroll_test {
class ScrollBars : public formdoc_test::FormDoc {};

TEST_F(ScrollBars, WindowStyleFromTheDocumentOrGivenToIt) {
  UIManager* d = newOf("Form");
  FormMgr* f = rec(d);
  d->scrollFlags = (d->scrollFlags & ~0x3Cu) | 0x04 | 0x10;  // the horizontal bar only
  const std::uint32_t fromDocument = FMwinStyle(d, WS_CHILD);
  EXPECT_EQ(std::uint32_t(WS_CHILD | WS_HSCROLL | 0x2000), fromDocument & (WS_CHILD | WS_HSCROLL | WS_VSCROLL | 0x2000));
  // A style the caller chose gives the document its bars.
  FMwinStyle(d, WS_CHILD | WS_VSCROLL | WS_VISIBLE);
  EXPECT_EQ(0x08u | 0x20u, d->scrollFlags & 0x3C);
  EXPECT_EQ(0u, FMwinStyle(d, WS_CHILD | WS_VISIBLE | 0x4000) & WS_VISIBLE) << "hidden";
  // A pop-up dialog form: its own window style, as a pop-up.
  f->windowState |= 0x1000;
  f->windowStyle = 0x00C80000;  // caption and system menu
  const std::uint32_t popup = FMwinStyle(d, 0x2000 | WS_VISIBLE);
  EXPECT_EQ(std::uint32_t(WS_POPUP), popup & WS_POPUP);
  EXPECT_EQ(0x00C80000u, popup & 0x00C80000u);
  EXPECT_EQ(0u, popup & WS_CHILD);
}

TEST_F(ScrollBars, TheThumbAndWhatLiesUnderThePoint) {
  // Ten pages of content in a 200-pixel track: a thumb of 20 pixels; a hundred: at least 16.
  UIManager* d = newOf("Form");
  struct Case {
    std::int32_t range, length;
  };
  for (const Case& c : {Case{10000, 20}, Case{100000, 16}, Case{500, 200}}) {
    UIScrollBarRecord r{};
    r.code = kSBVertical;
    r.bottom = 200;
    r.arrow = 1;  // the track is the whole bar
    r.page = 1000;
    r.range = c.range;
    UICcalculateThumb(d, &r);
    EXPECT_EQ(c.length, r.thumbLength) << c.range;
    EXPECT_EQ(0, r.thumbPosition);
  }
  UIScrollBarRecord end{};
  end.code = kSBVertical;
  end.bottom = 200;
  end.arrow = 1;
  end.page = 1000;
  end.range = 10000;
  d->scrollY = 9000;  // scrolled to the end: the thumb at the end of the track
  UICcalculateThumb(d, &end);
  EXPECT_EQ(180, end.thumbPosition);
  d->scrollY = 0;
  // A window of 300 x 200 pixels at 96 dpi with a vertical bar shown beside it.
  UIMsetScaleFactors(d, 96, 96, 0);
  d->width = 300 * 15;
  d->height = 200 * 15;
  d->extentH = 10 * d->height;
  d->scrollFlags = (d->scrollFlags & ~0x3Cu) | 0x8 | 0x20;
  UIScrollBarRecord g{};
  UICscrollBarGeometry(d, kSBVertical, &g);
  EXPECT_EQ(300, g.left);
  EXPECT_EQ(200, g.bottom - g.top);
  EXPECT_EQ((200 - (2 * g.arrow - 2)) / 10, g.thumbLength);
  EXPECT_EQ(0x4000u, UICscrollBarHit(d, kSBVertical | kSBHorizontal, (300 + 2) * 15, 1 * 15)) << "the up arrow";
  EXPECT_EQ(0x4005u, UICscrollBarHit(d, kSBVertical | kSBHorizontal, (300 + 2) * 15, (g.arrow + 3) * 15))
      << "the thumb";
  EXPECT_EQ(0x4003u, UICscrollBarHit(d, kSBVertical, (300 + 2) * 15, 150 * 15)) << "the page after it";
  EXPECT_EQ(0u, UICscrollBarHit(d, kSBVertical, 100 * 15, 100 * 15)) << "inside the window";
}
}  // namespace scroll_test
