// Source listings from compiled scripts, over a small tree of objects the test gives in place of
// the forms engine: the listing order, the table and the marked file, and documents in compiled
// form.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelrun/RTL/library.h"
#include "kelrun/sys/sourcelists.h"
#include "kelrun/ui/display.h"
#include "sys/sysvalues.h"
#include "sysscript.h"

namespace kelsystest {
namespace srclist_test {

// A document (1) holding a field (2), each with its methods by id.
struct Tree {
  // Source texts by object and method id. The members are static because the callbacks are plain
  // functions that carry no pointer to a tree.
  static inline std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> sources;
  static inline bool delivered = false;
  static std::uint32_t documentOf(std::uint32_t) { return 1; }
  static int isDelivered(std::uint32_t) { return delivered; }
  // Visits the starting object first and goes on to the field only from the document and only when
  // recursion is asked for. Starting at the field gives the field alone.
  static void walk(std::uint32_t object, int recurse, void (*visit)(std::uint32_t, void*), void* data) {
    visit(object, data);
    if (recurse && object == 1) visit(2, data);
  }
  static int isSkipped(std::uint32_t) { return 0; }
  static void fullName(std::uint32_t object, char* buffer) {
    std::snprintf(buffer, 256, "%s", object == 1 ? "Orders" : "Amount");
  }
  // The pointer is into the map's own text, so it is good only until sources is assigned again. An
  // id without an entry gives null, while an entry with an empty text gives an empty string.
  static const char* source(std::uint32_t object, std::uint32_t id) {
    auto it = sources.find({object, id});
    return it == sources.end() ? nullptr : it->second.c_str();
  }
  // Ids with bit 0x8000 set, such as 32771 for Var, are not counted, nor are empty texts. With the
  // tree from SetUp both objects answer 7.
  static std::uint32_t highestMethodId(std::uint32_t object) {
    std::uint32_t highest = 0;
    for (const auto& [key, text] : sources)
      if (key.first == object && !(key.second & 0x8000) && !text.empty()) highest = std::max(highest, key.second);
    return highest;
  }
  static const char* methodName(std::uint32_t, std::uint32_t id) {
    switch (id) {
      case 32771: return "Var";
      case 2: return "open";
      // The id 7 below has a control character and more text after its name, to show that the
      // listing cuts the name there.
      case 7: return "changeValue\x01junk";
      default: return "m";
    }
  }
};

class SourceListings : public DbObjectTest {
 protected:
  void SetUp() override {
    DbObjectTest::SetUp();
    // Static because the address is handed over and used after SetUp has returned. The functions
    // are given by position, so their order has to follow the structure's.
    static const kelSourceObjects objects{Tree::documentOf, Tree::isDelivered,      Tree::walk,      Tree::isSkipped,
                                          Tree::fullName,   Tree::source, Tree::highestMethodId, Tree::methodName};
    // Five entries, one of them empty, so a full listing has four rows: three from the document
    // and one from the field. The map orders them by object and id whatever order they are written
    // in.
    Tree::sources = {{{1, 7}, "method changeValue()\r\n\tx = 1\r\nendMethod"},
                     {{1, 2}, "method open()\r\nendMethod"},
                     {{1, 32771}, "var x SmallInt endVar"},
                     {{1, 4}, ""},
                     {{2, 7}, "method changeValue()\r\nendMethod"}};
    Tree::delivered = false;
    kelSetSourceObjects(&objects);
  }
  void TearDown() override {
    // Taken away again so that later tests in the same program do not reach this tree.
    kelSetSourceObjects(nullptr);
    DbObjectTest::TearDown();
  }
  // Reads in binary so that CR LF pairs stay visible. A file that does not exist reads as an empty
  // text.
  std::string read(const char* name) const {
    std::ifstream in(hostRoot + "/work/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

const char* const kSource =
    "proc listTable(w String) String return String(enumSource(w)) endProc\r\n"
    "proc listAlone(w String) String return String(enumSource(w, false)) endProc\r\n"
    "proc listFile(w String) String return String(enumSourceToFile(w)) endProc\r\n";

TEST_F(SourceListings, MethodsInIdOrderIntoATableAndAMarkedFile) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  ASSERT_EQ("True", s.text("listTable", "SRC"));
  const TableText t = ReadTable(db, "SRC");
  EXPECT_EQ("Object A128, MethodName A128, Source M64", t.schema);
  // The module sections first, then the ids upwards; empty sources are left out, tabs become
  // spaces to the next column of three and a name ends at its first control character.
  EXPECT_EQ((std::vector<std::string>{"Orders;Var;var x SmallInt endVar", "Orders;open;method open()\r\nendMethod",
                                      "Orders;changeValue;method changeValue()\r\n   x = 1\r\nendMethod",
                                      "Amount;changeValue;method changeValue()\r\nendMethod"}),
            t.rows);
  // Var, open and changeValue of the document remain; the field's one method is the row that drops
  // out.
  ASSERT_EQ("True", s.text("listAlone", "ALONE"));
  EXPECT_EQ(3u, ReadTable(db, "ALONE").rows.size()) << "without recurse the document alone";

  ASSERT_EQ("True", s.text("listFile", "listing.txt"));
  const std::string first = read("listing.txt");
  EXPECT_EQ(0u, first.find(";|BeginMethod|Orders|Var|\r\nvar x SmallInt endVar\r\n;|EndMethod|Orders|Var|\r\n"
                           ";|BeginMethod|Orders|open|\r\n"))
      << first;
  // Only the table gets the tabs turned into spaces.
  EXPECT_NE(std::string::npos, first.find("\tx = 1")) << "the file keeps the source as stored";
  // Written again, the file holds only the new listing.
  Tree::sources = {{{1, 2}, "method open()\r\nendMethod"}};
  ASSERT_EQ("True", s.text("listFile", "listing.txt"));
  // Compared as a whole, so anything left over from the longer first listing would show.
  EXPECT_EQ(";|BeginMethod|Orders|open|\r\nmethod open()\r\nendMethod\r\n;|EndMethod|Orders|open|\r\n",
            read("listing.txt"));
}

TEST_F(SourceListings, CompiledDocumentsAndUnwritableFilesAnswerFalse) {
  Script s(kSource);
  DBSCRIPT_ASSERT_COMPILED(s);
  Tree::delivered = true;
  EXPECT_EQ("False", s.text("listTable", "SRC"));
  EXPECT_EQ("<no table>", ReadTable(db, "SRC").schema);
  EXPECT_EQ("False", s.text("listFile", "listing.txt"));
  // Holds for a file that was never made as well as for an empty one, since read does not tell
  // them apart.
  EXPECT_TRUE(read("listing.txt").empty());
  Tree::delivered = false;
  // The document can be listed again here, so the False comes from the folder that does not exist.
  EXPECT_EQ("False", s.text("listFile", "missing\\listing.txt"));
  EXPECT_NE(std::string::npos, NewestText().find("could not be opened")) << NewestText();
}


// The method forms over a value: a Form, Script or Library value lists its document, a UIObject
// value the object it is bound to; one that designates nothing live answers False.
TEST_F(SourceListings, ValuesListTheirDocumentOrTheirObject) {
  int count = 0;
  const kelRoutineBinding* b = kelsys::kelSourceListingBindings(&count);
  // Finds a routine by class and number, as the method forms have no script here to call them. No
  // match gives a null routine, which call reports.
  auto routine = [&](std::uint8_t classId, int index) {
    for (int i = 0; i < count; ++i)
      if (b[i].classId == classId && b[i].number == index) return b[i].routine;
    return kelRoutine(nullptr);
  };
  // Raw storage in which the init functions build the values in place; the loop at the end
  // destroys each of the four.
  alignas(8) unsigned char form[sizeof(kelDisplay)], script[sizeof(kelDisplay)], library[64], object[128];
  kelInitDisplay(reinterpret_cast<kelDatum*>(form), kelClassForm);
  kelInitDisplay(reinterpret_cast<kelDatum*>(script), kelClassScript);
  kelInitLibrary(reinterpret_cast<kelDatum*>(library));
  kelInitUIObject(reinterpret_cast<kelDatum*>(object));
  kelDisplay::bindDocument(reinterpret_cast<kelDisplay*>(form), 1);
  kelDisplay::bindDocument(reinterpret_cast<kelDisplay*>(script), 1);
  reinterpret_cast<kelLibraryValue*>(library)->document = 1;
  // Bound to object 2 in document 1, the field of the tree, under the name the tree gives it.
  kelReference::attachTo(reinterpret_cast<kelReference*>(object), "Amount", 1, 2, kelClassUIObject);
  kelsys::Temp name(kelInitString), no(kelInitLogical), answer(kelInitLogical);
  static_cast<kelLogical*>(no.v())->value = 0;
  kelSetPlainAssigned(no.v());
  // The value comes first among the arguments, then the table or file name. The False for recurse
  // is always in the array, but with a count of 2 the routine is told of only two arguments and
  // uses its default, which recurses.
  auto call = [&](std::uint8_t classId, int index, unsigned char* value, const char* table, bool recurse = true) {
    kelAssignString(name.v(), table);
    kelDatum* args[] = {reinterpret_cast<kelDatum*>(value), name.v(), no.v()};
    kelRoutine r = routine(classId, index);
    EXPECT_TRUE(r) << int(classId) << "/" << index;
    // The lambda returns a string, so a fatal assertion cannot be used in it; this return keeps a
    // null routine from being called.
    if (!r) return std::string("<none>");
    r(recurse ? 2 : 3, args, answer.v());
    return std::string(static_cast<kelLogical*>(answer.v())->value ? "True" : "False");
  };
  EXPECT_EQ("True", call(kelClassForm, 8, form, "FRM"));
  // Three sources of the document and one of the field.
  EXPECT_EQ(4u, ReadTable(db, "FRM").rows.size()) << "the document and what it holds";
  EXPECT_EQ("True", call(kelClassForm, 6, form, "FRMA", false));
  EXPECT_EQ(3u, ReadTable(db, "FRMA").rows.size()) << "recurse False: the document alone";
  EXPECT_EQ("True", call(kelClassScript, 5, script, "SCR"));
  EXPECT_EQ("True", call(kelClassLibrary, 16, library, "LIB"));
  EXPECT_EQ(4u, ReadTable(db, "LIB").rows.size());
  EXPECT_EQ("True", call(kelClassUIObject, 195, object, "OBJ"));
  // Object 2 is listed by itself, without the document that contains it.
  EXPECT_EQ((std::vector<std::string>{"Amount;changeValue;method changeValue()\r\nendMethod"}),
            ReadTable(db, "OBJ").rows)
      << "the object's own methods";
  EXPECT_EQ("True", call(kelClassUIObject, 196, object, "object.txt"));
  EXPECT_EQ(0u, read("object.txt").find(";|BeginMethod|Amount|changeValue|\r\n"));
  // Compiled documents and values that designate nothing answer False and write nothing.
  Tree::delivered = true;
  EXPECT_EQ("False", call(kelClassForm, 8, form, "DLV"));
  EXPECT_EQ("False", call(kelClassUIObject, 195, object, "DLV"));
  EXPECT_EQ("<no table>", ReadTable(db, "DLV").schema);
  // Switched back so that the refusals below can come only from the values and not from the
  // compiled document.
  Tree::delivered = false;
  // Zero stands for no document, so the library value no longer designates anything.
  reinterpret_cast<kelLibraryValue*>(library)->document = 0;
  EXPECT_EQ("False", call(kelClassLibrary, 16, library, "NONE"));
  // Clearing the form undoes its binding to document 1, and the file form then has nothing to
  // list.
  kelDisplay::clear(reinterpret_cast<kelDisplay*>(form));
  EXPECT_EQ("False", call(kelClassForm, 9, form, "none.txt"));
  EXPECT_EQ("<no table>", ReadTable(db, "NONE").schema);
  for (unsigned char* v : {form, script, library, object}) kelDestroy(reinterpret_cast<kelDatum*>(v));
}

}  // namespace srclist_test
}  // namespace kelsystest
