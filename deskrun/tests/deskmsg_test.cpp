// The private desktop messages answered from the desktop record.
#include "deskrun/deskmsg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "coresvc/appinfo.h"
#include "coresvc/fastmem.h"
#include "deskproto/messages.h"

namespace deskmsg_test {

using namespace deskrun;

struct Desk {
  StartupOptions options;
  // Declared after options, so it is destroyed first: the record and its project hold pointers to
  // options, which must outlive them.
  DesktopRecord record;
  Desk() {
    options.workingDirectory = "C:\\abcd";
    options.privateDirectory = "";
    record.options = &options;
    record.project = std::make_unique<DesktopProject>(nullptr, &options, nullptr, nullptr);
  }
  // The answer starts at -1, so a message that is handled but sets no answer shows up as -1
  // instead of passing for a 0 or 1.
  LRESULT send(UINT message, WPARAM w = 0, LPARAM l = 0) {
    LRESULT r = -1;
    EXPECT_TRUE(HandlePrivateMessage(record, message, w, l, &r)) << message;
    return r;
  }
};

TEST(PrivateMessages, TheTableNamesEveryNumber) {
  EXPECT_EQ(74u, PrivateMessageCount());
  EXPECT_STREQ("WM_DODEFAULT", PrivateMessageName(WM_DODEFAULT));
  EXPECT_STREQ("WM_IDENTIFY", PrivateMessageName(WM_IDENTIFY));
  EXPECT_STREQ("WM_RESERVED4", PrivateMessageName(40500));
  EXPECT_STREQ("WM_CUSTOMIZENOTIFY", PrivateMessageName(21512));
  // The number just below WM_STARTDESKTOP has no name, and the lookup answers null for it, so
  // callers must check before printing.
  EXPECT_EQ(nullptr, PrivateMessageName(WM_STARTDESKTOP - 1));
  Desk d;
  LRESULT r = 0;
  EXPECT_FALSE(HandlePrivateMessage(d.record, WM_USER, 0, 0, &r)) << "not a private message: the frame's default";
}

TEST(PrivateMessages, DesktopInformationAndIdentity) {
  Desk d;
  char buffer[64];
  // The fill makes a missing terminator visible: without one the comparison below would run on
  // into the x bytes.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(7, d.send(WM_GETDESKINFO, 6, reinterpret_cast<LPARAM>(buffer)));
  EXPECT_STREQ("C:\\abcd", buffer) << "with its terminator";
  EXPECT_EQ(7, d.send(WM_GETDESKINFOLEN, 6));
  // The given length 8 counts the 7 characters and the terminator. The answer repeats it, yet the
  // stored directory is the bare 7-character text.
  DeskInfoText work{8, "C:\\newd"};
  EXPECT_EQ(8, d.send(WM_SETDESKINFO, 6, reinterpret_cast<LPARAM>(&work)));
  EXPECT_EQ("C:\\newd", d.options.workingDirectory);
  // Item 11 is kept as counted bytes: length 3 covers "abc" without its terminator, and the length
  // query gives 3 back.
  DeskInfoText bytes{3, "abc"};
  EXPECT_EQ(3, d.send(WM_SETDESKINFO, 11, reinterpret_cast<LPARAM>(&bytes)));
  EXPECT_EQ(3, d.send(WM_GETDESKINFOLEN, 11));
  EXPECT_EQ(0, d.send(WM_GETDESKINFOLEN, 13)) << "no such item";
  EXPECT_EQ(kIdentifyAnswer, d.send(WM_IDENTIFY, 5, 7));
  EXPECT_EQ(0, d.send(WM_DODEFAULT, 0, reinterpret_cast<LPARAM>("C:\\a.fsl"))) << "no modules yet";
}

TEST(PrivateMessages, SettingsThroughTheMessages) {
  Desk d;
  // The wParam of WM_SETPROJVAL is the number of entries in this array.
  ProjVal write[2] = {{"Desktop", "Title", const_cast<LPSTR>("Hello"), 0},
                      {"Desktop", "Gone", const_cast<LPSTR>("x"), 0}};
  d.send(WM_SETPROJVAL, 2, reinterpret_cast<LPARAM>(write));
  // With a null key the message only asks whether the section exists; the value pointer is left as
  // it was.
  ProjVal read{"Desktop", nullptr, const_cast<LPSTR>("untouched"), 0};
  EXPECT_EQ(1, d.send(WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&read)));
  EXPECT_STREQ("untouched", read.value);
  // Keys match without regard to case. A null value pointer is filled with a fastmem copy that the
  // caller must free.
  read.key = "title";
  read.value = nullptr;
  EXPECT_EQ(1, d.send(WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&read)));
  EXPECT_STREQ("Hello", read.value);
  fastfree(read.value);
  char buffer[8] = "keep";
  ProjVal read2{"Desktop", "Title", buffer, 0};
  // The wParam is the buffer size including the terminator: "Hello" needs 6, so 5 is refused and
  // the buffer stays unchanged.
  EXPECT_EQ(0, d.send(WM_GETPROJVAL2, 5, reinterpret_cast<LPARAM>(&read2))) << "a value of exactly w characters";
  EXPECT_STREQ("keep", buffer);
  EXPECT_EQ(1, d.send(WM_GETPROJVAL2, 6, reinterpret_cast<LPARAM>(&read2)));
  EXPECT_STREQ("Hello", buffer);
  // The handler fills key and value through this layout, and both come back as fastmem blocks for
  // the caller to free.
  struct {
    LPCSTR section;
    LPSTR key, value;
  } entry{"Desktop", nullptr, nullptr};
  EXPECT_EQ(1, d.send(WM_ENUMPROJVAL, 1, reinterpret_cast<LPARAM>(&entry)));
  EXPECT_STREQ("Gone", entry.key);
  fastfree(entry.key);
  fastfree(entry.value);
  ProjVal remove[2] = {{"Desktop", "Gone", const_cast<LPSTR>(""), 0}, {"Desktop", "Title", nullptr, 0}};
  d.send(WM_SETPROJVAL, 2, reinterpret_cast<LPARAM>(remove));
  ProjVal section{"Desktop", nullptr, nullptr, 0};
  EXPECT_EQ(0, d.send(WM_GETPROJVAL, 0, reinterpret_cast<LPARAM>(&section))) << "the emptied section is gone";
}

TEST(PrivateMessages, StatusPanesCatalogueAndWindows) {
  Desk d;
  // Widths 10 and 20 are stored as 16 and 26, 6 more each, while the 70 further down stays 70.
  // There is one text more than there are widths, as pane 0 has no width in the list.
  LONG widths[2] = {10, 20};
  d.send(WM_STATUSFORMAT, 2, reinterpret_cast<LPARAM>(widths));
  EXPECT_EQ((std::vector<LONG>{16, 26}), d.record.paneWidths);
  EXPECT_EQ(3u, d.record.paneTexts.size());
  // The pane number sits in the second byte of wParam, so 2 << 8 addresses pane 2; its 200
  // characters are cut to 127. The temporary string lives until the call returns.
  d.send(WM_SETSTATUS, 2 << 8, reinterpret_cast<LPARAM>(std::string(200, 's').c_str()));
  EXPECT_EQ(127u, d.record.paneTexts[2].size());
  LONG wide[1] = {70};
  d.send(WM_STATUSFORMAT, 1, reinterpret_cast<LPARAM>(wide));
  EXPECT_EQ(std::vector<LONG>{70}, d.record.paneWidths);

  // An empty catalogue, an empty working directory and the same private one: null at once.
  d.options.workingDirectory = d.options.privateDirectory = "";
  EXPECT_EQ(0, d.send(WM_ENUMPROJCAT, 0, 0));
  ProjCatItem items[2] = {};
  std::strcpy(items[0].name, "C:\\x\\one.fsl");
  std::strcpy(items[1].name, "C:\\x\\two.fsl");
  items[0].x = items[1].x = -1;
  EXPECT_EQ(2, d.send(WM_ADDPROJITEM, 2, reinterpret_cast<LPARAM>(items)));
  // The path is found despite its different case, and the answer is an allocated iterator that the
  // caller frees.
  auto* found = reinterpret_cast<CatalogIterator*>(d.send(WM_FINDPROJITEM, 0, reinterpret_cast<LPARAM>("c:\\X\\two.fsl")));
  ASSERT_NE(nullptr, found);
  fastfree(found);
  EXPECT_EQ(1, d.send(WM_DELPROJITEM, 0, reinterpret_cast<LPARAM>("C:\\x\\one.fsl")));
  EXPECT_EQ(0, d.send(WM_DELPROJITEM, 0, reinterpret_cast<LPARAM>("C:\\x\\one.fsl")));

  // No window stands behind this handle; the test only checks that its value is listed and removed
  // again.
  HWND fake = reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x10001));
  d.send(WM_CHILDNOTIFY, 1, reinterpret_cast<LPARAM>(fake));
  const HWND* list = nullptr;
  // The answer is the number of windows, and the list pointer is lent by the desktop, so it is not
  // freed here.
  EXPECT_EQ(1, d.send(WM_GETCHILDLIST, 0, reinterpret_cast<LPARAM>(&list)));
  EXPECT_EQ(fake, list[0]);
  d.send(WM_CHILDNOTIFY, 16, reinterpret_cast<LPARAM>(fake));
  EXPECT_EQ(0, d.send(WM_GETCHILDLIST, 0, reinterpret_cast<LPARAM>(&list)));
}

TEST(PrivateMessages, MenuIdsMapBetweenOwnersAndTheDesktop) {
  Desk d;
  MenuEntry open;
  open.hasText = true;
  open.text = "&Open";
  open.ownId = 101;
  d.record.objectMenu.tree.children.push_back(open);
  // Numbering must follow the insertion, because it gives numbers to the entries already in the
  // tree. In the slot tree below, base 23100 makes the first entry 23101.
  NumberTree(d.record.objectMenu.tree, kObjectMenuFirst);
  MenuEntry item = open;
  item.ownId = 7;
  d.record.slotTrees[2].children.push_back(item);
  NumberTree(d.record.slotTrees[2], 23100);
  EXPECT_EQ(7, d.send(WM_GETREALMENUID, 23101));
  EXPECT_EQ(23188, d.send(WM_GETREALMENUID, 23188)) << "not found: the id itself";
  // The reverse lookup covers the object menu (101 gives 25001) and the slot trees (7 gives
  // 23101); an id found in neither, such as 555, comes back unchanged.
  EXPECT_EQ(25001, d.send(WM_GETFAKEMENUID, 101));
  EXPECT_EQ(23101, d.send(WM_GETFAKEMENUID, 7));
  EXPECT_EQ(555, d.send(WM_GETFAKEMENUID, 555));
}

}  // namespace deskmsg_test
