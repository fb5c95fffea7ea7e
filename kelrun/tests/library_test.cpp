// Library values over documents of a test world: one shared document per name and scope, the
// scope lists, counted references and copies, closing with the last reference, and groups of
// libraries that hold only each other closing together.
#include <gtest/gtest.h>
#include "value_storage.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelrun/Grammar/kellibry.h"
#include "kelrun/RTL/datum.h"
#include "kelrun/RTL/library.h"
#include "kelrun/RTL/slots.h"

namespace library_test {

using Value = kelTestStorage<64>;

// The documents the hooks open: each with its global Library variables.
struct Doc {
  std::string name;
  bool open = true, completed = true;
  int closeEvents = 0;
  std::vector<std::unique_ptr<Value>> globals;
};
struct World {
  std::map<std::uint32_t, Doc> docs;
  std::uint32_t nextDoc = 100;
  std::uint32_t privateHeads[2] = {0, 0};  // the scripting environments of two forms
  std::uint32_t globalHead = 0;            // the application record's
  int form = 0;                            // the running form
  std::vector<std::string> opens;          // the full names the hook was asked to open
  std::vector<std::uint32_t> closeOrder;
};
World* gWorld = nullptr;

int openHook(const char* full, int, std::uint32_t* document) {
  gWorld->opens.push_back(full);
  const std::string n(full);
  if (n.find("BROKEN") != std::string::npos) return 35002;
  if (n.find("MISSING") != std::string::npos) return 34881;
  *document = gWorld->nextDoc++;
  gWorld->docs[*document].name = n;
  return 0;
}
bool closeHook(std::uint32_t document) {
  Doc& d = gWorld->docs.at(document);
  d.open = false;
  gWorld->closeOrder.push_back(document);
  // The document's variables go with it.
  for (auto& g : d.globals) kelClear(g->v());
  return true;
}
bool fullPathHook(const char* name, char* out, std::size_t room) {
  const std::string full = std::string("C:\\LIBS\\") + name;
  if (full.size() >= room) return false;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return true;
}
std::uint32_t* listHeadHook(int scope) {
  return scope == kelLibraryPrivateToForm ? &gWorld->privateHeads[gWorld->form] : &gWorld->globalHead;
}
int variablesHook(std::uint32_t document, kelLibraryValue** out, int room) {
  Doc& d = gWorld->docs.at(document);
  int n = 0;
  for (auto& g : d.globals) {
    if (n < room) out[n] = static_cast<kelLibraryValue*>(g->v());
    ++n;
  }
  return n;
}
bool openCompletedHook(std::uint32_t document) {
  const Doc& d = gWorld->docs.at(document);
  return d.open && d.completed;
}
void closeEventHook(std::uint32_t document) {
  Doc& d = gWorld->docs.at(document);
  ++d.closeEvents;
  d.completed = false;
}
const kelLibraryHooks kHooks{openHook,     closeHook,         fullPathHook,  listHeadHook,
                             variablesHook, openCompletedHook, closeEventHook};

class Libraries : public ::testing::Test {
 protected:
  void SetUp() override {
    gWorld = &world;
    kelSetLibraryHooks(&kHooks);
  }
  void TearDown() override {
    // Values first (they give their references back), then the documents' own variables.
    outside.clear();
    for (auto& [id, d] : world.docs) d.globals.clear();
    kelSetLibraryHooks(nullptr);
    gWorld = nullptr;
  }
  // A Library variable outside every library (a form's).
  kelDatum* variable() {
    outside.push_back(std::make_unique<Value>());
    kelInitLibrary(outside.back()->v());
    return outside.back()->v();
  }
  // A global Library variable of a library document.
  kelDatum* globalOf(std::uint32_t document) {
    auto& g = world.docs.at(document).globals;
    g.push_back(std::make_unique<Value>());
    kelInitLibrary(g.back()->v());
    return g.back()->v();
  }
  // open(name[, scope]) on the variable; answers the Logical result.
  static bool open(kelDatum* library, const std::string& name, int scope = 0) {
    int n = 0;
    const kelRoutineBinding* b = kelLibraryBindings(&n);
    Value text, scopeValue, result;
    kelInitString(text.v());
    kelAssignString(text.v(), name.c_str());
    kelInitSmallInt(scopeValue.v());
    kelSmallIntAssign(scopeValue.v(), scope);
    kelInitLogical(result.v());
    kelDatum* args[] = {library, text.v(), scopeValue.v()};
    const int count = scope ? 3 : 2;
    for (int i = 0; i < n; ++i)
      if (std::string(b[i].name) == "open" && b[i].number == count - 1) b[i].routine(count, args, result.v());
    return kelIsAssigned(result.v()) && static_cast<kelLogical*>(result.v())->value != 0;
  }
  static bool close(kelDatum* library) {
    int n = 0;
    const kelRoutineBinding* b = kelLibraryBindings(&n);
    Value result;
    kelInitLogical(result.v());
    kelDatum* args[] = {library};
    for (int i = 0; i < n; ++i)
      if (std::string(b[i].name) == "close") b[i].routine(1, args, result.v());
    return static_cast<kelLogical*>(result.v())->value != 0;
  }
  static int listed(const std::uint32_t& head) { return kelLibraryListDocuments(&head, nullptr, 0); }
  static std::vector<int> warnings() {
    std::vector<int> codes;
    for (int i = 0; i < kelWarningCount(); ++i) codes.push_back(kelWarningAt(i).messageId);
    return codes;
  }
  bool isOpen(std::uint32_t document) const { return world.docs.at(document).open; }

  World world;
  std::vector<std::unique_ptr<Value>> outside;
};

// GlobalToDesktop gives the forms one document, closed with the second variable; PrivateToForm
// gives each form its own. Names that differ in case or extension find the same library.
TEST_F(Libraries, OneDocumentPerNameAndScope) {
  kelDatum* a = variable();
  kelDatum* b = variable();
  world.form = 0;
  ASSERT_TRUE(open(a, "Tools", kelLibraryGlobalToDesktop));
  world.form = 1;
  ASSERT_TRUE(open(b, "Tools"));  // the scope defaults to GlobalToDesktop
  const std::uint32_t tools = kelLibraryDocument(a);
  EXPECT_EQ(kelLibraryDocument(b), tools);
  EXPECT_EQ(world.opens.size(), 1u);
  EXPECT_EQ(kelLibraryReferences(tools), 2);
  EXPECT_EQ(listed(world.globalHead), 1);
  kelClear(a);
  EXPECT_TRUE(isOpen(tools));
  EXPECT_EQ(kelLibraryReferences(tools), 1);
  kelClear(b);
  EXPECT_FALSE(isOpen(tools));
  EXPECT_EQ(listed(world.globalHead), 0);

  kelDatum* c = variable();
  kelDatum* d = variable();
  world.form = 0;
  ASSERT_TRUE(open(c, "Tools", kelLibraryPrivateToForm));
  world.form = 1;
  ASSERT_TRUE(open(d, "Tools", kelLibraryPrivateToForm));
  EXPECT_NE(kelLibraryDocument(c), kelLibraryDocument(d));
  EXPECT_EQ(listed(world.privateHeads[0]), 1);
  EXPECT_EQ(listed(world.privateHeads[1]), 1);
  EXPECT_EQ(listed(world.globalHead), 0);

  kelDatum* first = variable();
  ASSERT_TRUE(open(first, "tools.LSL"));
  for (const char* name : {"TOOLS", "Tools.lsl", "tools"}) {
    SCOPED_TRACE(name);
    kelDatum* v = variable();
    ASSERT_TRUE(open(v, name));
    EXPECT_EQ(kelLibraryDocument(v), kelLibraryDocument(first));
  }
  EXPECT_EQ(kelLibraryReferences(kelLibraryDocument(first)), 4);
  // Another name is another library; the list keeps both, in open order.
  kelDatum* other = variable();
  ASSERT_TRUE(open(other, "Toolbox"));
  std::uint32_t docs[2] = {};
  ASSERT_EQ(kelLibraryListDocuments(&world.globalHead, docs, 2), 2);
  EXPECT_EQ(docs[0], kelLibraryDocument(first));
  EXPECT_EQ(docs[1], kelLibraryDocument(other));
}

// A copy is one more reference; a variable that opens another library gives the first one back;
// close lets go of the value's reference and warns on a value that designates nothing.
TEST_F(Libraries, CopiesReopensAndClose) {
  kelDatum* a = variable();
  kelDatum* copy = variable();
  ASSERT_TRUE(open(a, "Tools"));
  const std::uint32_t tools = kelLibraryDocument(a);
  kelLibraryDup(a, copy);
  EXPECT_EQ(kelLibraryDocument(copy), tools);
  EXPECT_EQ(kelLibraryReferences(tools), 2);
  // The class table's kel$dup (the copy the compiler plans into a Library slot) goes through the
  // slot its entry names: one more reference; into a value of another class it raises 34835.
  {
    kelSearchMethod request{"kel$dup", 0, 2, {kelClassLibrary, kelClassLibrary}};
    kelSearchMethodReturn entry{};
    ASSERT_EQ(0, kelLookupMethod(&request, &entry, 0));
    using DupSlot = int (*)(kelDatum*, kelDatum*);
    DupSlot dup = kelSlotOf<DupSlot>(a, entry.dispatchId / kelDispatchSlotWidth);
    kelDatum* third = variable();
    EXPECT_EQ(1, dup(a, third));
    EXPECT_EQ(kelLibraryDocument(third), tools);
    EXPECT_EQ(kelLibraryReferences(tools), 3);
    kelClear(third);
    EXPECT_EQ(kelLibraryReferences(tools), 2);
    Value number;
    kelInitSmallInt(number.v());
    EXPECT_EQ(kelRaised([&] { dup(a, number.v()); }).messageId, 34835);
  }
  // Opening the same library again changes nothing.
  ASSERT_TRUE(open(a, "TOOLS"));
  EXPECT_EQ(kelLibraryReferences(tools), 2);
  ASSERT_TRUE(open(a, "Other"));
  EXPECT_EQ(kelLibraryReferences(tools), 1);
  EXPECT_FALSE(close(copy) && isOpen(tools));
  EXPECT_FALSE(isOpen(tools));
  EXPECT_EQ(kelLibraryDocument(copy), 0u);
  EXPECT_FALSE(close(copy));
  EXPECT_EQ(warnings(), std::vector<int>{34995});
}

// What is refused: a document with compile errors (35002) and one that does not open (35003
// naming it) answer False and leave no list entry; names and full paths longer than 260
// characters are refused with 35003 before anything is opened; a scope other than 1 or 2 raises
// 34840.
TEST_F(Libraries, RefusedOpensLeaveNothingListed) {
  struct Case {
    std::string name;
    int code;
    bool asked;  // whether the document was asked to open
  } cases[] = {
      {"BROKEN", 35002, true},
      {"MISSING", 35003, true},
      {std::string(261, 'L'), 35003, false},
      {std::string(255, 'L'), 35003, false},  // the full path is longer than 260
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 12));
    kelDatum* v = variable();
    const std::size_t asked = world.opens.size();
    EXPECT_FALSE(open(v, c.name));
    EXPECT_EQ(world.opens.size(), asked + (c.asked ? 1 : 0));
    EXPECT_EQ(kelLibraryDocument(v), 0u);
    EXPECT_EQ(listed(world.globalHead), 0);
    // The last warning says why; the loader's own reason may come before it.
    ASSERT_FALSE(warnings().empty());
    EXPECT_EQ(warnings().back(), c.code);
    if (c.code == 35003) EXPECT_NE(std::string(kelWarningAt(kelWarningCount() - 1).text).find(c.name), std::string::npos);
  }
  // The longest name whose full path fits opens.
  EXPECT_TRUE(open(variable(), std::string(260 - 8, 'L')));

  kelDatum* v = variable();
  const kelScriptError e = kelRaised([&] { open(v, "Tools", 3); });
  EXPECT_EQ(e.messageId, 34840);
  EXPECT_STREQ(e.texts[0], "Library");
  EXPECT_STREQ(e.texts[2], "open");
  EXPECT_STREQ(e.texts[3], "scope");
  EXPECT_EQ(kelLibraryDocument(v), 0u);
  EXPECT_EQ(listed(world.globalHead), 1);
}

// Libraries holding each other through their global variables close together, both close
// events running, when the last variable outside goes; an outside holder of a member keeps the
// whole group until it goes too.
TEST_F(Libraries, AGroupThatOnlyHoldsItselfClosesTogether) {
  kelDatum* x = variable();
  ASSERT_TRUE(open(x, "A"));
  const std::uint32_t a = kelLibraryDocument(x);
  ASSERT_TRUE(open(globalOf(a), "B"));
  const std::uint32_t b = kelLibraryDocument(world.docs.at(a).globals[0]->v());
  ASSERT_TRUE(open(globalOf(b), "A"));
  kelDatum* y = variable();
  ASSERT_TRUE(open(y, "B"));
  EXPECT_EQ(kelLibraryReferences(a), 2);
  EXPECT_EQ(kelLibraryReferences(b), 2);

  kelClear(x);  // y still holds B
  EXPECT_TRUE(isOpen(a));
  EXPECT_TRUE(isOpen(b));
  EXPECT_EQ(world.docs.at(a).closeEvents + world.docs.at(b).closeEvents, 0);
  EXPECT_EQ(kelLibraryReferences(a), 1);

  kelClear(y);
  EXPECT_FALSE(isOpen(a));
  EXPECT_FALSE(isOpen(b));
  EXPECT_EQ(world.docs.at(a).closeEvents, 1);
  EXPECT_EQ(world.docs.at(b).closeEvents, 1);
  EXPECT_EQ(listed(world.globalHead), 0);
  EXPECT_EQ(kelLibraryReferences(a) + kelLibraryReferences(b), 0);
}

// A ring of 25 libraries takes two blocks of the reference set: it closes whole when its last
// outside variable goes, and a holder of a member that only the second block lists keeps it.
TEST_F(Libraries, ARingOfTwentyFiveClosesAndAnOutsideHolderInTheSecondBlockKeepsIt) {
  for (int holder : {-1, 22}) {
    SCOPED_TRACE(holder);
    const std::string prefix = holder < 0 ? "R" : "H";
    kelDatum* x = variable();
    ASSERT_TRUE(open(x, prefix + "0"));
    std::vector<std::uint32_t> ring{kelLibraryDocument(x)};
    for (int i = 1; i < 25; ++i) {
      kelDatum* link = globalOf(ring.back());
      ASSERT_TRUE(open(link, prefix + std::to_string(i)));
      ring.push_back(kelLibraryDocument(link));
    }
    ASSERT_TRUE(open(globalOf(ring.back()), prefix + "0"));
    kelDatum* keeper = holder < 0 ? nullptr : variable();
    if (keeper) ASSERT_TRUE(open(keeper, prefix + std::to_string(holder)));
    kelClear(x);
    int open = 0, events = 0;
    for (std::uint32_t d : ring) open += isOpen(d) ? 1 : 0, events += world.docs.at(d).closeEvents;
    if (keeper) {
      EXPECT_EQ(open, 25);
      EXPECT_EQ(events, 0);
      kelClear(keeper);
      open = events = 0;
      for (std::uint32_t d : ring) open += isOpen(d) ? 1 : 0, events += world.docs.at(d).closeEvents;
    }
    EXPECT_EQ(open, 0);
    EXPECT_EQ(events, 25);
    EXPECT_EQ(listed(world.globalHead), 0);
  }
}

}  // namespace library_test
