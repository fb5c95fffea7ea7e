// The per-object compile record: the chain of an object and its containers, and the names the
// compiler declares them by.
#include "objsvc/objectinfo.h"
#include "objtest.h"

namespace objectinfo_test {

using namespace objtest;

class ObjectInfo : public ObjTest {
 protected:
  void SetUp() override {
    ObjTest::SetUp();
    form = manager();
    UIOputName(form, "Orders");
    page = child(form, UICregister(), "page1");
    box = child(page, UICregister(), "Total_Box");
  }
  UIManager* form = nullptr;
  UIObject *page = nullptr, *box = nullptr;
};

TEST_F(ObjectInfo, TheChainRunsFromTheOutermostContainerInwardsUpperCased) {
  UIObjectInfo info;
  info.setUIObject(box);
  EXPECT_EQ(box, info.object());
  EXPECT_EQ(3, info.depth());
  EXPECT_EQ((std::vector<std::string>{"ORDERS", "PAGE1", "TOTAL_BOX"}), info.path());
  EXPECT_EQ("", info.nameAt(3));  // past the chain
  EXPECT_EQ("", info.nameAt(-1));
  // A top container ends the chain; a new object rebuilds the record.
  info.setUIObject(box, page);
  EXPECT_EQ((std::vector<std::string>{"PAGE1", "TOTAL_BOX"}), info.path());
  info.setUIObject(form);
  EXPECT_EQ((std::vector<std::string>{"ORDERS"}), info.path());
  info.setUIObject(nullptr);
  EXPECT_EQ(0, info.depth());
  EXPECT_EQ(nullptr, info.object());
}

TEST_F(ObjectInfo, AConstantNameStandsForTheWholeChain) {
  UIObjectInfo info;
  info.setUIObject(box);
  info.setConstName("theBox");
  EXPECT_TRUE(info.named());
  EXPECT_EQ(1, info.depth());
  EXPECT_EQ("theBox", info.nameAt(0));
  EXPECT_EQ("", info.nameAt(1));
}

TEST_F(ObjectInfo, ANewFormsGeneratedNameIsDeclaredByItsModuleName) {
  // The generated name is kept as the design gives it (a name being loaded is not legalised).
  UIOsetModeBits(form, kUIMLoading);
  UIOputName(form, "#Form Design1");
  UIOresetModeBits(form, kUIMLoading);
  UIObjectInfo info;
  info.setUIObject(box);
  EXPECT_EQ("#FORM VAREVUR1", info.nameAt(0));
  EXPECT_EQ("PAGE1", info.nameAt(1));
}

TEST_F(ObjectInfo, AChainDeeperThanItsFirstRoomGrows) {
  UIObject* inner = box;
  for (int i = 0; i < 12; ++i) inner = child(inner, UICregister(), ("level" + std::to_string(i)).c_str());
  UIObjectInfo info;
  info.setUIObject(inner);
  ASSERT_EQ(15, info.depth());
  EXPECT_EQ("ORDERS", info.nameAt(0));
  EXPECT_EQ("LEVEL11", info.nameAt(14));
}

}  // namespace objectinfo_test
