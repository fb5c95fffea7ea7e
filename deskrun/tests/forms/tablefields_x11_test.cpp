// A table with a formatted memo, a plain memo and an OLE field, named on the desktop program's
// command line under a virtual X server: its table window shows the memo's red bold word and the
// stored object's picture; in edit mode a double click on the object says that its server
// cannot be started, and the table's object is as it was when the desktop has gone.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coresvc/biostream.h"
#include "objsvc/ole2store.h"
#include "coresvc/fonts.h"
#include "objsvc/props.h"
#include "richtext/richtext.h"
#include "olefixture.h"
#include "xdeskfixture.h"

// The Text library's start (textobj/textobj.h).
int txtInit(int startCount);

namespace tablefields_x11_test {

using xdesk_fixture::Picture;
using xdesk_fixture::readText;

class TableFieldsFromTheDesktop : public xdesk_fixture::DesktopOnXTest {
 protected:
  // The bytes of a field of the table's first record.
  std::vector<std::uint8_t> firstBlob(WORD field) {
    return oletest::firstRecordBlob(db, Path("FIELDS.DB").c_str(), field);
  }
  // Memos of the kinds (8 formatted, 7 plain) with the word "bold" red and bold, written into
  // the fields of the first record, by a process of their own: the stores are the Text
  // library's, which the desktop starts and this test leaves alone.
  void putMemos(const std::vector<std::pair<WORD, int>>& memos) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = fonInitFonts(nullptr) == 0 && txtInit(0) == 0;
      for (const auto& [field, kind] : memos) {
        if (!ok) break;
        putMemo(field, kind);
        ok = !HasFailure();
      }
      std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the memos were not written";
  }
  void putMemo(WORD field, int kind) {
    const PRmemoCalls* calls = PRmemoCallsOf();
    ASSERT_NE(nullptr, calls);
    RichTextStore* s = nullptr;
    ASSERT_EQ(0, calls->load(nullptr, kind, 0, 0, &s, nullptr));
    const std::string text = "plain bold words";
    esInsertText(s, text.data(), std::int32_t(text.size()), 0);
    esSetSelecting(s, 0);
    esMoveCaretTo(s, 0, 6);
    esMoveCaretTo(s, 1, 10);
    esSetFont(s, fonPutAttributes(esFontAt(s, 0), FONATTR_BOLD | FONATTR_ADD), 0);
    esSetColour(s, RGB(255, 0, 0));
    esSetSelecting(s, 0);
    BIOSTRUCT* st = nullptr;
    BIOMEMSOURCE src{nullptr};
    ASSERT_EQ(0, bioOpen(0, &src, &st, BIO_WRITE | BIO_SRC_MEMORY));
    ASSERT_EQ(0, calls->save(s, st, kind, 0, nullptr));
    const LONG size = bioGetPosition(st);
    HGLOBAL memory = nullptr;
    bioClose(st, &memory);
    calls->close(s);
    ASSERT_TRUE(memory);
    std::vector<BYTE> bytes(static_cast<const BYTE*>(GlobalLock(memory)), static_cast<const BYTE*>(GlobalLock(memory)) + size);
    GlobalUnlock(memory);
    GlobalUnlock(memory);
    GlobalFree(memory);
    hZqeCur c = 0;
    ASSERT_EQ(ZQE_OK, ZqeOpenTable(db, Path("FIELDS.DB").c_str(), "", "", "", 0, 0, 0, 0, 0, nullptr, &c));
    ZqeCursorProps p{};
    ZqeGetCursorProps(c, &p);
    std::vector<BYTE> rec(p.recBufSize);
    ASSERT_EQ(ZQE_OK, ZqeGetNextRecord(c, ZQE_RLOCK_WRITE, rec.data(), nullptr));
    ASSERT_EQ(ZQE_OK, ZqeOpenBlob(c, rec.data(), field, ZQE_BLOB_READWRITE));
    ASSERT_EQ(ZQE_OK, ZqeTruncateBlob(c, rec.data(), field, 0));
    ASSERT_EQ(ZQE_OK, ZqePutBlob(c, rec.data(), field, 0, DWORD(bytes.size()), bytes.data()));
    ASSERT_EQ(ZQE_OK, ZqeModifyRecord(c, rec.data(), 1));
    ZqeCloseCursor(&c);
  }
  // The text of the memo of a kind in a field of the first record, with 'r' for each red
  // character and '.' for the others after a tab, read by a process of its own.
  std::string storedMemo(WORD field, int kind) {
    const std::vector<std::uint8_t> bytes = firstBlob(field);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "";
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      std::string out;
      RichTextStore* s = nullptr;
      HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
      std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
      GlobalUnlock(memory);
      BIOMEMSOURCE src{memory};
      BIOSTRUCT* st = nullptr;
      if (fonInitFonts(nullptr) == 0 && txtInit(0) == 0 && bioOpen(0, &src, &st, BIO_READ | BIO_SRC_MEMORY) == 0) {
        if (PRmemoCallsOf()->load(st, kind, LONG(bytes.size()), 0, &s, nullptr) != 0) s = nullptr;
        bioClose(st, nullptr);
      }
      if (s) {
        std::int32_t n = esTextSize(s);
        std::string text(std::size_t(n) + 1, '\0'), red;
        esMoveCaretTo(s, 0, 0);
        esMoveCaretTo(s, 1, n);
        esExtractText(s, text.data(), &n);
        text.resize(std::size_t(std::max<std::int32_t>(0, n)));
        for (std::int32_t i = 0; i < n; ++i) red += (esColourAt(s, i) & 0xFFFFFF) == RGB(255, 0, 0) ? 'r' : '.';
        out = text + "\t" + red;
      }
      if (::write(pipeEnds[1], out.data(), out.size()) < 0) std::_Exit(1);
      std::_Exit(0);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return out;
  }
  // The box around the pixels of a colour from a row down (by default below the window's bars
  // and captions: the table's rows begin lower), empty when there are none.
  static RECT boxOf(const Picture& p, std::uint8_t r, std::uint8_t g, std::uint8_t b, long* count, int top = 100) {
    RECT box{p.width, p.height, 0, 0};
    *count = 0;
    for (int y = top; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        if (q[0] != r || q[1] != g || q[2] != b) continue;
        ++*count;
        box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    return box;
  }
  // The top-level window showing at a point of a window (0: of the screen), and the point in it.
  ::Window topWindowAt(::Window of, int x, int y, int* wx, int* wy) {
    const ::Window root = DefaultRootWindow(display);
    ::Window child = 0, r, parent, *children = nullptr;
    if (of) XTranslateCoordinates(display, of, root, x, y, &x, &y, &child);
    unsigned int count = 0;
    ::Window found = 0;
    if (!XQueryTree(display, root, &r, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count; ++i) {  // bottom to top: the last one holding the point
      XWindowAttributes a{};
      if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
      if (x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height) {
        found = children[i];
        *wx = x - a.x, *wy = y - a.y;
      }
    }
    if (children) XFree(children);
    return found;
  }
  // The same once a window other than the one given shows there, waiting up to ten seconds (a
  // menu opens a moment after the click that asks for it).
  ::Window awaitTopWindowAt(::Window of, int x, int y, ::Window other, int* wx, int* wy) {
    for (int tries = 0; tries < 100; ++tries) {
      const ::Window w = topWindowAt(of, x, y, wx, wy);
      if (w && w != other) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }
};

TEST_F(TableFieldsFromTheDesktop, TheWindowShowsTheMemosAndTheObjectAndADoubleClickSaysNoServerIsThere) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "FIELDS.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Styled", ZQE_FLD_BLOB, 10, ZQE_SUB_FMTMEMO),
                                               testsupport::ZqeField("Notes", ZQE_FLD_BLOB, 10, ZQE_SUB_MEMO),
                                               testsupport::ZqeField("Doc", ZQE_FLD_BLOB, 0, ZQE_SUB_OLE)},
                                              {{"", {1}}}, {{"1", "", "", ""}}));
  putMemos({{2, 8}, {3, 7}});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(oletest::putFirstRecordObject(db, Path("FIELDS.DB").c_str(), 4,
                                            oletest::storedObject(oletest::solidDib(0, 0, 255, 16), "Sheet.Chart.3")));
  const std::vector<std::uint8_t> object = firstBlob(4), styled = firstBlob(2);
  ASSERT_GT(object.size(), 250u);

  xdesk_fixture::Started started;
  startOnDisplay(521, 570, work + "\\FIELDS.DB", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  Picture screen;
  long red = 0, blue = 0;
  RECT objectBox{};
  for (int tries = 0; tries < 100 && blue < 100; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = shot(xid, started.width, started.height);
    objectBox = boxOf(screen, 0, 0, 255, &blue);
  }
  ASSERT_GE(blue, 100) << "the stored object's picture in its cell " << readText(started.errors);

  // Edit mode; the formatted memo as the current cell shows its red bold word.
  key(xid, XK_F9);
  key(xid, XK_Tab);
  screen = settledShot(xid, started.width, started.height);
  xdesk_fixture::DesktopOnXTest::savePng(screen, "table-fields");
  boxOf(screen, 255, 0, 0, &red);
  EXPECT_GE(red, 20) << "the formatted memo's red bold word " << readText(started.errors);

  // A double click on the object: its server cannot be started here.
  const int x = int(objectBox.left + objectBox.right) / 2, y = int(objectBox.top + objectBox.bottom) / 2;
  click(xid, x, y);
  doubleClick(xid, x, y);
  ::Window box = 0;
  for (int tries = 0; tries < 100 && !box; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (::Window w : windowsTitled("Vandrel"))
      if (w != xid) box = w;
  }
  ASSERT_NE(0u, box) << "an error box; clicked at " << x << "," << y << " " << readText(started.errors);
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, box, &a))
    xdesk_fixture::DesktopOnXTest::savePng(settledShot(box, a.width, a.height), "table-fields-no-server");
  key(box, XK_Return);
  endDesktop();
  EXPECT_EQ(object, firstBlob(4)) << "the table's object byte for byte";
  EXPECT_EQ(styled, firstBlob(2)) << "the formatted memo as it was";
}

// F9, a double click on the formatted memo (memo view), typing and F9 again post it: the table
// holds the typed text with the red word where it was.
TEST_F(TableFieldsFromTheDesktop, AFormattedMemoTypedInMemoViewIsPostedWithItsFormatting) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "FIELDS.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("Styled", ZQE_FLD_BLOB, 10, ZQE_SUB_FMTMEMO)},
                                              {{"", {1}}}, {{"1", ""}}));
  putMemos({{2, 8}});
  if (HasFatalFailure()) return;
  ASSERT_EQ("plain bold words\t......rrrr......", storedMemo(2, 8));

  xdesk_fixture::Started started;
  startOnDisplay(521, 570, work + "\\FIELDS.DB", started);
  if (HasFatalFailure()) return;
  const ::Window xid = started.xid;
  settledShot(xid, started.width, started.height);
  key(xid, XK_F9);
  key(xid, XK_Tab);
  // The Styled cell stands where the first test found its words.
  click(xid, 205, 120);
  doubleClick(xid, 205, 120);
  settledShot(xid, started.width, started.height);
  key(xid, XK_Home, ControlMask);
  press(xid, XK_Shift_L, true, 0);
  key(xid, XK_N, ShiftMask);
  press(xid, XK_Shift_L, false, ShiftMask);
  for (KeySym k : {XK_e, XK_w, XK_space}) key(xid, k);
  key(xid, XK_F9);
  const Picture after = settledShot(xid, started.width, started.height);
  xdesk_fixture::DesktopOnXTest::savePng(after, "table-fields-typed");
  endDesktop();
  EXPECT_EQ("New plain bold words\t..........rrrr......", storedMemo(2, 8)) << readText(started.errors);
}

}  // namespace tablefields_x11_test

namespace tablefields_x11_test {

// A right click on a column's cell opens its property menu, whose Color menu shows its colours
// as swatches, with the custom colour that the desktop settings keep; the red swatch repaints the
// column, closing the window offers to save the view's properties, and the table opened again
// shows the column red from its settings file.
TEST_F(TableFieldsFromTheDesktop, AColourChosenFromAColumnsMenuIsSavedAndComesBack) {
  ASSERT_EQ(ZQE_OK, testsupport::MakeZqeTable(db, "FIELDS.DB",
                                              {testsupport::ZqeField("Id", ZQE_FLD_LONG),
                                               testsupport::ZqeField("City", ZQE_FLD_ALPHA, 20)},
                                              {{"", {1}}}, {{"1", "Boston"}, {"2", "Denver"}}));
  // The second custom colour, orange, in the desktop's settings ("Properties" of its key).
  constexpr char kProperties[] = "Software\\Tolvo\\Vandrel Varevur\\11.0\\Vndlwin\\Properties";
  HKEY properties = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kProperties, 0, nullptr, 0, KEY_WRITE, nullptr,
                                           &properties, nullptr));
  RegSetValueExA(properties, "CustomColor2", 0, REG_SZ, reinterpret_cast<const BYTE*>("000080ff"), 9);
  RegCloseKey(properties);
  struct Forget {
    const char* key;
    ~Forget() { RegDeleteKeyA(HKEY_CURRENT_USER, key); }
  } forget{kProperties};
  const RECT city{150, 112, 260, 140};  // the City column's cells in the frame
  auto redIn = [&](const Picture& p) {
    long n = 0;
    for (int y = city.top; y < city.bottom; ++y)
      for (int x = city.left; x < city.right; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        n += q[0] == 255 && q[1] == 0 && q[2] == 0;
      }
    return n;
  };
  {
    xdesk_fixture::Started started;
    startOnDisplay(521, 570, work + "\\FIELDS.DB", started);
    if (HasFatalFailure()) return;
    const ::Window xid = started.xid;
    EXPECT_EQ(0, redIn(settledShot(xid, started.width, started.height)));
    click(xid, 205, 120, Button3);
    int mx = 0, my = 0;
    const ::Window menu = awaitTopWindowAt(xid, 205 + 40, 120 + 10, xid, &mx, &my);
    ASSERT_NE(0u, menu) << "the column's menu";
    XWindowAttributes ma{};
    XGetWindowAttributes(display, menu, &ma);
    click(menu, 40, 224);  // Color
    const ::Window colours = awaitTopWindowAt(0, ma.x + ma.width + 10, ma.y + 224, xid, &mx, &my);
    ASSERT_NE(0u, colours) << "the Color menu";
    ASSERT_NE(menu, colours);
    XWindowAttributes ca{};
    ASSERT_TRUE(XGetWindowAttributes(display, colours, &ca));
    const Picture open = settledShot(colours, ca.width, ca.height);
    xdesk_fixture::DesktopOnXTest::savePng(open, "table-column-colour-menu");
    // The swatches of the named colours (the greys and black and white stand in the menu's own
    // face and frames as well, so they prove nothing).
    struct Swatch {
      const char* name;
      std::uint8_t r, g, b;
    };
    const Swatch kSwatches[] = {{"Dark Red", 128, 0, 0},      {"Dark Green", 0, 128, 0}, {"Dark Blue", 0, 0, 128},
                                {"Brown", 128, 128, 0},       {"Dark Cyan", 0, 128, 128}, {"Dark Magenta", 128, 0, 128},
                                {"Red", 255, 0, 0},           {"Green", 0, 255, 0},      {"Blue", 0, 0, 255},
                                {"Yellow", 255, 255, 0},      {"Light Blue", 0, 255, 255}, {"Magenta", 255, 0, 255},
                                {"the custom orange", 255, 128, 0}};
    RECT redSwatch{};
    for (const Swatch& w : kSwatches) {
      long n = 0;
      const RECT box = boxOf(open, w.r, w.g, w.b, &n, 0);
      EXPECT_GE(n, 60) << w.name << " has its swatch in the Color menu";
      EXPECT_LE(box.bottom - box.top, 20) << w.name << " fills one swatch";
      if (std::strcmp(w.name, "Red") == 0) redSwatch = box;
    }
    ASSERT_LT(redSwatch.left, redSwatch.right) << "the red swatch";
    click(colours, int(redSwatch.left + redSwatch.right) / 2, int(redSwatch.top + redSwatch.bottom) / 2);
    const Picture red = settledShot(xid, started.width, started.height);
    xdesk_fixture::DesktopOnXTest::savePng(red, "table-column-red");
    EXPECT_GT(redIn(red), 500) << "the column repainted red";
    // Closing the window asks whether to save the view's properties: Yes.
    click(xid, 781, 82);  // the table window's close box
    ::Window question = 0;
    for (int tries = 0; tries < 100 && !question; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (::Window w : windowsTitled("Vandrel"))
        if (w != xid) question = w;
    }
    ASSERT_NE(0u, question) << "the question to save " << readText(started.errors);
    key(question, XK_Return);
    endDesktop();
  }
  XCloseDisplay(display);  // the second start opens its own connection
  display = nullptr;
  xdesk_fixture::Started again;
  startOnDisplay(521, 570, work + "\\FIELDS.DB", again);
  if (HasFatalFailure()) return;
  EXPECT_GT(redIn(settledShot(again.xid, again.width, again.height)), 500) << "the column red from the settings file";
  endDesktop();
}

}  // namespace tablefields_x11_test
