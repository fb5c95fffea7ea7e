// Forms over the data fixture's tables, saved and then run by the desktop program under a
// virtual X server: the program started on its display, its frame found there, mouse and keys
// sent to it, and its pictures read back and compared.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <png.h>
#include <signal.h>
#include <zlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "datafixture.h"
#include "deskrunfixture.h"
#include "featlog/featlog.h"
#include "kelrun/sys/compinfo.h"
#include "layoutrt/band.h"
#include "layoutrt/field.h"
#include "layoutrt/records.h"
#include "objsvc/methods.h"
#include "testsupport/child.h"
#include "testsupport/xvfb.h"
#include "textobj/textobj.h"

extern "C" void kelFiniKelDatabase(HWND window);

namespace xdesk_fixture {

inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// RGB rows.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};
// The heights of the runs of columns of a picture's rows from `top` down that hold the colour
// exactly, left to right (a bar of a chart each).
inline std::vector<int> barHeights(const Picture& p, std::uint8_t r, std::uint8_t g, std::uint8_t b, int top = 0) {
  std::vector<int> heights;
  bool inBar = false;
  for (int x = 0; x < p.width; ++x) {
    int n = 0;
    for (int y = top; y < p.height; ++y) {
      const std::size_t at = (std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3;
      n += p.rgb[at] == r && p.rgb[at + 1] == g && p.rgb[at + 2] == b ? 1 : 0;
    }
    if (n > 0 && !inBar) heights.push_back(n);
    if (n > 0 && inBar) heights.back() = std::max(heights.back(), n);
    inBar = n > 0;
  }
  return heights;
}

inline bool readPng(const std::string& path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// The desktop program started on the display: its frame's title and size from the self-test's
// "ready" file, and its window on the X server.
struct Started {
  std::string folder, errors, title;
  int width = 0, height = 0;
  ::Window xid = 0;
};

class DesktopOnXTest : public data_test::DataTest {
 protected:
  void SetUp() override {
    if (!testsupport::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    DataTest::SetUp();
  }
  void TearDown() override {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    endWindowManager();
    if (display) XCloseDisplay(display);
    xvfb.Stop();
    kelFiniKelDatabase(desk->window());
    DataTest::TearDown();
  }
  // A path as a Kelscript string literal, its backslashes doubled.
  static std::string literal(const std::string& path) {
    std::string out = "\"";
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  }
  // The source of a method (its first line given) that appends a line of an order, with its
  // number and text, to LINES.DB through a TCursor.
  std::string appendLineMethod(const std::string& header, int order, int line, const std::string& text) {
    return appendRowMethod(header, "LINES.DB", {{"Order", std::to_string(order)}, {"Line", std::to_string(line)},
                                                {"Text", "\"" + text + "\""}});
  }
  // The source of a method (its first line given) that appends a record to a table of the
  // working folder through a TCursor, its fields given as (name, Kelscript expression).
  std::string appendRowMethod(const std::string& header, const char* table,
                              const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out = header + "\r\n"
                      "  var tc TCursor endVar\r\n"
                      "  if tc.open(" + literal(Path(table)) + ") then\r\n"
                      "    tc.edit()\r\n"
                      "    tc.insertRecord()\r\n";
    for (const auto& [name, value] : fields) out += "    tc." + name + " = " + value + "\r\n";
    return out +
           "    tc.postRecord()\r\n"
           "    tc.endEdit()\r\n"
           "    tc.close()\r\n"
           "  endIf\r\n"
           "endMethod\r\n";
  }
  // A new document in design (kind 1 a form, 2 a report) over a table of the working folder,
  // in the session and among the documents the test closes; null when it cannot be made.
  UIManager* newDocumentOver(int kind, const char* table) {
    UIManager* d = CreateDesignManager(desk->window(), nullptr, 0, kind, kind, nullptr, nullptr);
    if (!d) return nullptr;
    docs.push_back(d);
    static_cast<FormDocument*>(static_cast<UIObject*>(d))->session = session;
    FormMgr* f = FMrecord(d);
    f->dataModel = FMcreateTableLink(session, Path(table).c_str());
    f->dataModel->linkOptions |= 0x0001;
    layoutrt::FMsetLinkOwner(f->dataModel, f);
    return d;
  }
  // A new form over ORDERS.DB with LINES.DB as its detail, and its first page.
  struct OrdersForm {
    UIManager* document = nullptr;
    TableLink* orders = nullptr;
    TableLink* lines = nullptr;
    UIObject* page = nullptr;
  };
  OrdersForm ordersForm() {
    OrdersForm out;
    UIManager* d = newDocumentOver(1, "ORDERS.DB");
    EXPECT_TRUE(d);
    if (!d) return out;
    FormMgr* f = FMrecord(d);
    out.document = d;
    out.orders = f->dataModel;
    out.lines = Detail(d, f->dataModel, "LINES.DB");
    out.page = static_cast<UIContainer*>(static_cast<UIObject*>(d))->first;
    if (!out.page) out.page = add(d, "Page", "Page1");
    return out;
  }
  // Saves the document as `base` in the working folder and closes every document made here:
  // the file's path without its extension, or nothing when the save fails.
  std::string saveAndClose(UIManager* d, const std::string& base) {
    const std::string file = work + "\\" + base;
    FMsetDocumentPath(d, file.c_str(), file.c_str());
    const int saved = SaveDesign(d, 1);
    EXPECT_EQ(1, saved) << lastMessage();
    for (UIManager* doc : docs) FMcloseAllTables(doc);
    for (UIManager* doc : docs) UIOdestroy(doc);
    docs.clear();
    return saved == 1 ? file : std::string();
  }
  // The desktop's documents are read here as the desktop reads them: with the table of the
  // features their texts record, and the text objects themselves (the labels of fields, the
  // texts of the page). The table and the Text library are started once and stay for the
  // process, as in the desktop (the objects' prototypes of later tests are made with them); the
  // text class is registered with each test's desktop, on its first read. Whether they are.
  bool readAsTheDesktop() {
    static const bool started = InitV10FeaturesQueue() == 1 && txtInit(0) == 0;
    if (!started) return false;
    if (!readingAsTheDesktop) readingAsTheDesktop = FormTextRegister(desk->window()) != nullptr;
    return readingAsTheDesktop;
  }
  // A saved document (kind 1 a form, 2 a report) read in this process as the desktop reads it,
  // in design; null when it cannot be read.
  UIManager* readSaved(const std::string& file, int kind) {
    if (!readAsTheDesktop()) return nullptr;
    return CreateDesignManager(desk->window(), file.c_str(), 0, kind, kind, nullptr, nullptr);
  }
  // The saved form read back and run in this process, before the desktop shows it: a fault then
  // shows here (with the compiler's message), not as a message box that nobody answers on the
  // virtual display. The document, which the caller closes, or null.
  UIManager* readBackAndRun(const std::string& file) {
    UIManager* again = readSaved(file, 1);
    EXPECT_TRUE(again) << "the saved form reads back: " << lastMessage();
    if (!again) return nullptr;
    static_cast<FormDocument*>(static_cast<UIObject*>(again))->session = session;
    const bool runs = CreateFormMgrWindow(desk->window(), nullptr, 1, again, 0, nullptr) != nullptr;
    EXPECT_TRUE(runs) << "the saved form runs: " << lastMessage() << " " << getCompileTimes()->ErrorMessage;
    if (runs) return again;
    UIOdestroy(again);
    return nullptr;
  }
  // Whether the saved form reads back and runs in this process (as readBackAndRun), closed again.
  bool readsBackAndRuns(const std::string& file) {
    UIManager* again = readBackAndRun(file);
    if (!again) return false;
    FMcloseAllTables(again);
    UIOdestroy(again);
    return true;
  }
  // The records of a table as the engine reads them, each as its fields' texts joined by "|"
  // (kinds: L a long field, N a number field, with two decimals, A a text field).
  std::vector<std::string> rows(const char* name, const std::string& kinds) {
    std::vector<std::string> out;
    hZqeCur cur = 0;
    if (ZqeOpenTable(db, Path(name).c_str(), "", "", "", 0, 1, 0, 0, 0, nullptr, &cur)) return out;
    ZqeCursorProps props{};
    ZqeGetCursorProps(cur, &props);
    std::vector<BYTE> rec(props.recBufSize);
    while (ZqeGetNextRecord(cur, 0, rec.data(), nullptr) == ZQE_OK) {
      std::string line;
      for (WORD i = 1; i <= kinds.size(); ++i) {
        if (i > 1) line += "|";
        WORD blank = 0;
        if (kinds[i - 1] == 'L') {
          LONG v = 0;
          ZqeGetField(cur, i, rec.data(), &v, &blank);
          if (!blank) line += std::to_string(v);
        } else if (kinds[i - 1] == 'N') {
          double v = 0;
          ZqeGetField(cur, i, rec.data(), &v, &blank);
          char text[64] = {};
          std::snprintf(text, sizeof text, "%.2f", v);
          if (!blank) line += text;
        } else {
          char text[256] = {};
          ZqeGetField(cur, i, rec.data(), text, &blank);
          if (!blank) line += text;
        }
      }
      out.push_back(line);
    }
    ZqeCloseCursor(&cur);
    return out;
  }
  // The records of a table as rows() reads them, once it holds `count` of them or more (or after so
  // many seconds).
  std::vector<std::string> rowsOnceThere(const char* name, const std::string& kinds, std::size_t count,
                                         int seconds = 10) {
    std::vector<std::string> out = rows(name, kinds);
    for (int tries = 0; tries < seconds * 10 && out.size() < count; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      out = rows(name, kinds);
    }
    return out;
  }
  // A field bound to a table field, at 200 twips from the left and `top` down, 2400 by 300.
  FormField* field(UIObject* page, const char* name, TableLink* link, std::uint16_t number, std::uint16_t type,
                   std::int32_t top) {
    auto* f = FFfield(add(page, "Field", name));
    f->left = 200, f->top = top, f->width = 2400, f->height = 300;
    f->objectFlags |= kUIOVisible;
    f->frame = FormFrame{0, 0, 15};
    FieldBinding b{};
    b.kind = kFBTable;
    b.tableLink = link;
    b.fieldNumber = number;
    b.valueType = type;
    EXPECT_EQ(0, FFdefineField(f, &b));
    UIOputName(f, name);  // the design form names a field after its binding; the scripts use these
    f->left = 200, f->top = top, f->width = 2400, f->height = 300;  // the binding sized it to its font
    return f;
  }
  // The PDF files of a folder.
  static std::vector<std::string> pdfs(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") out.push_back(folder + "/" + name);
      }
      closedir(d);
    }
    return out;
  }
  // The sizes of a PDF's texts, in points: the scale of each text matrix ("a 0 0 -a x y Tm",
  // the font set at size 1) in its compressed content streams.
  static std::vector<double> pdfTextSizes(const std::string& path) {
    std::vector<double> out;
    const std::string pdf = readText(path);
    static const std::regex matrix(R"(([0-9.]+) 0 0 -?([0-9.]+) [-0-9.]+ [-0-9.]+ Tm)");
    for (std::size_t at = 0; (at = pdf.find("stream", at)) != std::string::npos;) {
      std::size_t from = at + 6;
      if (from < pdf.size() && pdf[from] == '\r') ++from;
      if (from < pdf.size() && pdf[from] == '\n') ++from;
      const std::size_t end = pdf.find("endstream", from);
      if (end == std::string::npos) break;
      at = end + 9;
      std::string text(1 << 20, '\0');
      uLongf size = uLongf(text.size());
      if (uncompress(reinterpret_cast<Bytef*>(&text[0]), &size, reinterpret_cast<const Bytef*>(pdf.data() + from),
                     uLong(end - from)) != Z_OK)
        continue;
      text.resize(size);
      for (std::sregex_iterator m(text.begin(), text.end(), matrix), last; m != last; ++m)
        out.push_back(std::atof((*m)[2].str().c_str()));
    }
    return out;
  }
  // What a shell command writes to its output.
  static std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      pclose(p);
    }
    return out;
  }
  // Files of the example application, as the build wrote them, copied into the working folder.
  void copyExample(std::initializer_list<const char*> files) {
    const std::string from = deskrun_fixture::programFolder() + "/../examples/orders";
    for (const char* file : files)
      ASSERT_EQ(0, system(("cp '" + from + "/" + file + "' '" + hostRoot + "/work/'").c_str())) << file;
  }
  // The example's CUSTOMERS form run as startOnDisplay runs a document, once the status line
  // shows its first customer.
  void startCustomersForm(int displayFrom, int displayTo, Started& s,
                          const std::map<std::string, std::string>& more = {}) {
    startOnDisplay(displayFrom, displayTo, work + "\\CUSTOMERS.fsl", s, more);
    if (HasFatalFailure()) return;
    ASSERT_NE(std::string::npos, statusSaying(s.folder, "1 of 5").find("1 of 5")) << readText(s.errors);
  }
  // Starts the virtual display and the desktop on it with the working folder and a document
  // (when one is given) named on its command line (and further settings of its environment), and waits for its frame
  // on the display. `before`: documents named ahead of it (opened first, so they lie behind it).
  void startOnDisplay(int displayFrom, int displayTo, const std::string& document, Started& s,
                      const std::map<std::string, std::string>& more = {}, const std::vector<std::string>& before = {}) {
    ASSERT_TRUE(xvfb.Start(displayFrom, displayTo, "1280x1024x24")) << "Xvfb did not start";
    display = XOpenDisplay(xvfb.name().c_str());
    ASSERT_TRUE(display);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    startAgain(document, s, more, before);
  }
  // Starts the desktop once more on the display that startOnDisplay started, after the last
  // one ended, and waits for its frame there.
  void startAgain(const std::string& document, Started& s, const std::map<std::string, std::string>& more = {},
                  const std::vector<std::string>& before = {}) {
    s = Started{};
    s.folder = hostRoot + "/selftest";
    unlink((s.folder + "/ready").c_str());
    ASSERT_EQ(0, system(("mkdir -p '" + s.folder + "'").c_str()));
    s.errors = s.folder + "/errors.txt";
    std::map<std::string, std::string> settings = {{"DISPLAY", xvfb.name()},
                                                   {"VANDREL_DISPLAY", "x11"},
                                                   {"VANDREL_DESKTOP_SELFTEST", s.folder},
                                                   {"VANDREL_DESKTOP_TRACE", "1"}};
    for (const auto& [k, v] : more) settings[k] = v;
    std::vector<std::string> arguments = {"-w" + work};
    arguments.insert(arguments.end(), before.begin(), before.end());
    if (!document.empty()) arguments.push_back(document);  // none: the desktop alone
    pid = deskrun_fixture::startDesktop(settings, s.errors, arguments);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (access((s.folder + "/ready").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline &&
           waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(0, access((s.folder + "/ready").c_str(), F_OK)) << readText(s.errors);
    std::istringstream in(readText(s.folder + "/ready"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("title ", 0) == 0) s.title = line.substr(6);
      int l, t, r, b;
      if (std::sscanf(line.c_str(), "rect %d %d %d %d", &l, &t, &r, &b) == 4) s.width = r - l, s.height = b - t;
    }
    ASSERT_GT(s.width, 0);
    // The frame reaches the display after the program has said it is ready.
    for (int tries = 0; tries < 600 && !s.xid; ++tries) {
      s.xid = findWindow(s.title);
      if (!s.xid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(0u, s.xid) << s.title;
  }
  // Starts the desktop as startOnDisplay does, with a home folder of its own whose Documents
  // folder takes what "PDF File" prints, and no print server to find: the home's path.
  std::string startPrintingOnDisplay(int displayFrom, int displayTo, const std::string& document, Started& s,
                                     std::map<std::string, std::string> more = {}) {
    const std::string home = hostRoot + "/home";
    EXPECT_EQ(0, system(("mkdir -p '" + home + "/Documents'").c_str()));
    more.insert({{"HOME", home}, {"VANDREL_HOME", home + "/vandrel"}, {"CUPS_SERVER", hostRoot + "/no-cups.sock"}});
    startOnDisplay(displayFrom, displayTo, document, s, more);
    return home;
  }
  // Answers File|Print's dialogs as a user who takes what they offer: OK in the print dialog
  // ("Print File") on the "PDF File" printer, whose port is FILE:, then OK on the name that
  // "Print to File" offers. The PDF file written then, new in the working folder, where the
  // name offered lies (empty when there is not one; nothing is written into the home's
  // Documents).
  std::string printedThroughTheDialogs(const Started& started, const std::string& home) {
    const std::vector<std::string> before = pdfs(hostRoot + "/work");
    const ::Window print = waitWindow("Print File");
    EXPECT_NE(0u, print) << readText(started.errors);
    if (!print) return "";
    key(print, XK_Return);
    const ::Window file = waitWindow("Print to File");
    EXPECT_NE(0u, file) << "print to file asks for the file";
    if (!file) return "";
    key(file, XK_Return);
    std::vector<std::string> made;
    for (int tries = 0; tries < 600 && made.empty(); ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (const std::string& pdf : pdfs(hostRoot + "/work"))
        if (std::find(before.begin(), before.end(), pdf) == before.end()) made.push_back(pdf);
    }
    EXPECT_EQ(1u, made.size()) << readText(started.errors);
    EXPECT_TRUE(pdfs(home + "/Documents").empty()) << "nothing is written to a file the user did not name";
    return made.empty() ? "" : made[0];
  }
  // Clicks File|Print, the toolbar's printer button (the third, at 70, 55 of the frame), answers
  // its dialogs (printedThroughTheDialogs) and reads the PDF file written once its text holds
  // `last` (its path in `file` when asked for; the test stops when there is not one file).
  void printToPdf(const Started& started, const std::string& home, const std::string& last, std::string* text,
                  std::string* file = nullptr) {
    click(started.xid, 70, 55);
    const std::string printed = printedThroughTheDialogs(started, home);
    ASSERT_FALSE(printed.empty());
    if (file) *file = printed;
    for (int tries = 0; tries < 50; ++tries) {
      *text = run("pdftotext -layout '" + printed + "' - 2>/dev/null");
      if (text->find(last) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Text typed as a user types it: lower-case letters, digits and dots.
  void typeText(::Window xid, const std::string& text) {
    for (char c : text) key(xid, c == '.' ? XK_period : XStringToKeysym(std::string(1, c).c_str()));
  }
  // File|Open|Table (`kind` XK_t), File|Open|Form (XK_f) or File|Open|Report (XK_r), the
  // document's name typed into the dialog in lower case.
  void openFromTheFileMenu(const xdesk_fixture::Started& started, KeySym kind, const std::string& name) {
    click(started.xid, 19, 31);
    key(started.xid, XK_o);
    key(started.xid, kind);
    settle(started.xid);
    typeText(started.xid, name);
    key(started.xid, XK_Return);
  }
  // File|Open|Report with the report's file name (lower-case letters and a period) typed into
  // the "Open Report" dialog; waits for the report's window to name it in the frame's title.
  void openReport(const xdesk_fixture::Started& started, const std::string& fileName, const std::string& shown) {
    openFromTheFileMenu(started, XK_r, fileName);
    const std::string title = titleSaying(started.xid, shown);
    ASSERT_NE(std::string::npos, title.find(shown)) << title << readText(started.errors);
  }
  // The page area of the status line once it says `wanted` (or what it says after 30 seconds).
  std::string pageArea(const Started& started, const std::string& wanted) { return paneSaying(started, 1, wanted); }
  // The last text a pane of the status line showed, once it is `wanted` (or after 30 seconds;
  // "" when the pane showed nothing yet).
  std::string paneSaying(const Started& started, int pane, const std::string& wanted) {
    std::string shown;
    for (int tries = 0; tries < 300 && (tries == 0 || shown != wanted); ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      shown = paneNow(started.folder, pane);
    }
    return shown;
  }
  // The last text a pane of the status line showed, as the program's self-test in `folder`
  // keeps it ("" when the pane showed nothing yet).
  static std::string paneNow(const std::string& folder, int pane) {
    const std::string head = std::to_string(pane) + " ";
    std::string shown;
    std::istringstream in(readText(folder + "/status.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(head, 0) == 0) shown = line.substr(head.size());
    return shown;
  }
  // View|Run Report in a report's preview: the frame's title once it names the report's design
  // (or after ten seconds).
  std::string backToReportDesign(const Started& started) {
    key(started.xid, XK_Alt_L);
    key(started.xid, XK_v, Mod1Mask);
    key(started.xid, XK_Return);
    return titleSaying(started.xid, "Design");
  }
  // The window's title once it holds `wanted` (or what it is after ten seconds).
  std::string titleSaying(::Window xid, const std::string& wanted) {
    std::string title;
    for (int tries = 0; tries < 100 && title.find(wanted) == std::string::npos; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (std::string now = titleOf(xid); !now.empty()) title = now;
    }
    return title;
  }
  // The window's title ("" when it has none).
  std::string titleOf(::Window xid) {
    std::string out;
    char* name = nullptr;
    if (XFetchName(display, xid, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  }
  // Whether the desktop program ends by itself within so many seconds (its pid is then -1).
  bool endedWithin(int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Whether the desktop ends by itself after what was sent to its frame: when the program has
  // answered that it is idle with the frame still there it has kept it and goes on (false), else
  // whether it ends within so many seconds.
  bool endsAfterInput(::Window frame, int seconds) {
    settle(frame);
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, frame, &a) && a.map_state == IsViewable && waitpid(pid, nullptr, WNOHANG) == 0)
      return false;
    return endedWithin(seconds);
  }
  // A top-level window of the title besides the frame, once it shows within so many seconds (0
  // if none): a box the input brings shows before the program answers that it is idle, so none
  // comes once it has answered without one.
  ::Window boxOf(::Window frame, const std::string& title, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      for (::Window w : windowsTitled(title))
        if (w != frame) return w;
      const bool idle = testsupport::WaitXIdle(display, frame, 1000);
      for (::Window w : windowsTitled(title))
        if (w != frame) return w;
      if (idle || std::chrono::steady_clock::now() >= deadline) return 0;
    }
  }
  // A window manager (the program `jwm` names) started on the display, once it has taken the
  // frame into a frame of its own (or after five seconds), as a user runs the desktop: whether it
  // started. It ends with the test.
  bool manageFrame(::Window frame, const std::string& jwm) {
    const std::string home = hostRoot + "/jwmhome";
    std::filesystem::create_directories(home);
    windowManager = testsupport::StartChild(
        {jwm}, testsupport::EnvironmentWith({"DISPLAY=" + xvfb.name(), "HOME=" + home}), testsupport::Quiet());
    if (windowManager <= 0) return false;
    auto framed = [&] {
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, frame, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      return parent != root;
    };
    for (int tries = 0; tries < 100 && !framed(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    settle(frame);
    return true;
  }
  void endWindowManager() {
    testsupport::StopChild(windowManager);
    windowManager = -1;
  }
  // Ends the desktop, waiting up to 15 seconds for it.
  void endDesktop() {
    if (pid <= 0) return;  // never a signal to every process of the user
    kill(pid, SIGTERM);
    for (int i = 0; i < 150 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The first top-level window of the title that comes up within 20 s (0 when none does).
  ::Window waitWindow(const std::string& title) {
    for (int tries = 0; tries < 200; ++tries) {
      if (::Window w = findWindow(title)) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }
  // The top-level windows of a title, bottom to top.
  std::vector<::Window> windowsTitled(const std::string& title) {
    std::vector<::Window> out;
    ::Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        if (title == name) out.push_back(children[i]);
        XFree(name);
      }
    }
    if (children) XFree(children);
    return out;
  }
  ::Window findWindow(const std::string& title) {
    const std::vector<::Window> all = windowsTitled(title);
    return all.empty() ? 0 : all.front();
  }
  // The root's children that show, bottom first.
  std::vector<::Window> shownOnRoot() {
    std::vector<::Window> out;
    ::Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable) out.push_back(children[i]);
    }
    if (children) XFree(children);
    return out;
  }
  // What the X server holds of the window.
  Picture shot(::Window xid, int width, int height) {
    Picture out;
    XImage* image = XGetImage(display, xid, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = width, out.height = height;
    out.rgb.resize(std::size_t(width) * height * 3);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        const unsigned long pixel = XGetPixel(image, col, row);
        std::uint8_t* p = &out.rgb[(std::size_t(row) * width + col) * 3];
        p[0] = (pixel >> 16) & 0xFF, p[1] = (pixel >> 8) & 0xFF, p[2] = pixel & 0xFF;
      }
    XDestroyImage(image);
    return out;
  }
  // The main area of the status line, as the program's self-test keeps it, once it says what is
  // asked (or after ten seconds).
  static std::string statusSaying(const std::string& folder, const std::string& wanted) {
    std::string last;
    for (int tries = 0; tries < 100 && last.find(wanted) == std::string::npos; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::istringstream in(readText(folder + "/status.txt"));
      for (std::string line; std::getline(in, line);)
        if (line.rfind("0 ", 0) == 0) last = line.substr(2);
    }
    return last;
  }
  // The window's picture once it has settled: the program has answered that it is idle, and
  // two shots with another idle answer between them agree (a timer of the program may still
  // draw after the first answer).
  Picture settledShot(::Window xid, int width, int height) {
    settle(xid);
    Picture last = shot(xid, width, height);
    const RECT whole{0, 0, width, height};
    for (int tries = 0; tries < 50; ++tries) {
      settle(xid);
      Picture next = shot(xid, width, height);
      const bool same = differing(next, last, whole) == 0;
      last = std::move(next);
      if (same) break;
    }
    return last;
  }
  // The window's first settled picture that differs from `before` within `area`: what input
  // sent to the program changes shows once the program has taken it, which on a busy machine
  // may be long after the input was sent (the last picture taken when none differs within
  // 30 s).
  Picture changedShot(::Window xid, int width, int height, const Picture& before, const RECT& area) {
    Picture next;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      next = settledShot(xid, width, height);
      if (differing(next, before, area) > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return next;
  }
  // Shift+F4 in a report window: its next page, the first settled picture that differs from
  // `before` within `area` (as changedShot).
  Picture nextPageShot(::Window xid, int width, int height, const Picture& before, const RECT& area) {
    press(xid, XK_Shift_L, true, 0);
    key(xid, XK_F4, ShiftMask);
    press(xid, XK_Shift_L, false, ShiftMask);
    return changedShot(xid, width, height, before, area);
  }
  // changedShot, kept as a PNG of the test's output folder.
  Picture keptChangedShot(::Window xid, int width, int height, const Picture& before, const RECT& area,
                          const char* name) {
    Picture p = changedShot(xid, width, height, before, area);
    EXPECT_TRUE(savePng(p, name)) << name;
    return p;
  }
  // A table frame over the record band (7200 x 1500 twips) of the lines' Name (3) and Line (2)
  // fields with their heading; 0 or the error of setting its fields.
  int linesFrame(layoutrt::ReportBand* record, TableLink* lines, FormTable** out) {
    UIObject* frame = add(record, "TableFrame", "Lines");
    LongRect r{0, 0, 7200, 1500};
    UIop<UICsetChildBoundsOp>(record, kSlotSetChildBounds)(record, frame, &r);
    *out = static_cast<FormTable*>(frame);
    FieldBinding fields[2]{};
    for (FieldBinding& b : fields) b.kind = kFBTable, b.tableLink = lines;
    fields[0].fieldNumber = 3, fields[0].valueType = kFTAlpha;
    fields[1].fieldNumber = 2, fields[1].valueType = kFTLong;
    return FormTableSetFields(*out, lines, fields, 2, 1);
  }
  // The window's settled picture, kept as a PNG of the test's output folder.
  Picture keptShot(::Window xid, int width, int height, const char* name) {
    Picture p = settledShot(xid, width, height);
    EXPECT_TRUE(savePng(p, name)) << name;
    return p;
  }
  // The pixels of a rectangle that differ between two pictures (all of them when a picture is
  // missing).
  static long differing(const Picture& a, const Picture& b, const RECT& r) {
    if (a.width != b.width || a.height != b.height) return long(r.right - r.left) * (r.bottom - r.top);
    long n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const std::size_t i = (std::size_t(y) * a.width + x) * 3;
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ++n;
      }
    return n;
  }
  // The pixels in which the X server's picture of the window differs from the program's own
  // picture of it, once the display has caught up (or after 30 seconds).
  long differingFromTheDisplay(::Window xid, const Picture& png) {
    const RECT whole{0, 0, png.width, png.height};
    long differ = -1;
    settle(xid);
    for (int tries = 0; tries < 300 && differ != 0; ++tries) {
      if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      differ = differing(shot(xid, png.width, png.height), png, whole);
    }
    return differ;
  }
  // The dark pixels of a rectangle: text drawn in black.
  static long ink(const Picture& p, const RECT& r) {
    long n = 0;
    for (int y = r.top; y < r.bottom && y < p.height; ++y)
      for (int x = r.left; x < r.right && x < p.width; ++x) {
        const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
        if (q[0] < 96 && q[1] < 96 && q[2] < 96) ++n;
      }
    return n;
  }
  // A key pressed and released; a key pressed or released.
  void key(::Window xid, KeySym symbol, unsigned int state = 0) {
    for (bool down : {true, false}) press(xid, symbol, down, state);
  }
  void press(::Window xid, KeySym symbol, bool down, unsigned int state) {
    testsupport::SendXKey(display, xid, symbol, down, state);
    settle(xid);
  }
  // Waits until the program has taken what was sent to the window and painted what it changed.
  // While a button is held the program may stay busy (a part of a scroll bar that repeats until
  // the button is let go): then the wait ends after two seconds.
  void settle(::Window xid, bool held = false) { testsupport::WaitXIdle(display, xid, held ? 2000 : 20000); }
  // A button pressed or released at a point of the window. A press is one of its own, not the
  // second of a double click: one of the same button near the last press in the same window
  // waits out the program's double-click time (its default, 500 ms) after the program took the
  // last press and release.
  void button(::Window xid, int x, int y, unsigned int which, bool down) {
    if (down) awaitClickGap(xid, x, y, which);
    sendButton(xid, x, y, which, down);
    settle(xid, down);
    lastButton = std::chrono::steady_clock::now();
    if (down) lastPress = Press{xid, x, y, which};
  }
  // Two clicks of the left button in quick succession: the second comes once the program has
  // taken the first (as a hand's would; a handler of the first press may look at the mouse
  // input queued behind it), well within the double-click time.
  void doubleClick(::Window xid, int x, int y) {
    awaitClickGap(xid, x, y, Button1);
    for (int i = 0; i < 4; ++i) {
      sendButton(xid, x, y, Button1, i % 2 == 0);
      if (i == 1) settle(xid);
    }
    settle(xid);
    lastButton = std::chrono::steady_clock::now();
    lastPress = Press{xid, x, y, Button1};
  }
  // The wait on the program's clock before a press that could make a double click with the last
  // one: the same button in the same window within the program's double-click square (4 pixels
  // across; 8 here). Any other press is never a double click and goes at once.
  void awaitClickGap(::Window xid, int x, int y, unsigned int which) {
    const bool near = std::abs(x - lastPress.x) <= 8 && std::abs(y - lastPress.y) <= 8;
    if (xid != lastPress.xid || which != lastPress.which || !near) return;
    const auto apart = lastButton + std::chrono::milliseconds(550);
    if (std::chrono::steady_clock::now() < apart) std::this_thread::sleep_until(apart);
  }
  void sendButton(::Window xid, int x, int y, unsigned int which, bool down) {
    XEvent event{};
    event.xbutton.type = down ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = xid;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x, event.xbutton.y = y;
    event.xbutton.button = which;
    event.xbutton.state = down ? 0 : (Button1Mask << (which - Button1));
    event.xbutton.same_screen = True;
    XSendEvent(display, xid, False, down ? ButtonPressMask : ButtonReleaseMask, &event);
    XSync(display, False);
  }
  // A click at a point of the window: the left button, or another (Button4 and Button5 turn the
  // wheel away from the user and towards the user by one notch).
  void click(::Window xid, int x, int y, unsigned int which = Button1) {
    for (bool down : {true, false}) button(xid, x, y, which, down);
  }
  // A drag with the left button from one point of the window to another, in a few moves.
  void drag(::Window xid, int x0, int y0, int x1, int y1) {
    button(xid, x0, y0, Button1, true);
    for (int step = 1; step <= 4; ++step) moveHeld(xid, x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4);
    button(xid, x1, y1, Button1, false);
  }
  // The pointer moved to a point of the window with the left button held.
  void moveHeld(::Window xid, int x, int y) {
    sendMotion(xid, x, y, Button1Mask);
    settle(xid, true);
  }
  // The pointer moved to a point of the window with no button held, once the program has taken
  // the move.
  void movePointer(::Window xid, int x, int y) {
    sendMotion(xid, x, y, 0);
    settle(xid);
  }
  void sendMotion(::Window xid, int x, int y, unsigned int state) {
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.window = xid;
    event.xmotion.root = DefaultRootWindow(display);
    event.xmotion.time = CurrentTime;
    event.xmotion.x = x, event.xmotion.y = y;
    event.xmotion.state = state;
    event.xmotion.same_screen = True;
    XSendEvent(display, xid, False, state ? PointerMotionMask | ButtonMotionMask : PointerMotionMask, &event);
  }
  // The picture as a PNG of the test's output folder: whether it was written.
  static bool savePng(const Picture& p, const char* name) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = unsigned(p.width), image.height = unsigned(p.height);
    image.format = PNG_FORMAT_RGB;
    const char* out = std::getenv("VR_TEST_OUTPUT");
    const std::string path = std::string(out ? out : ".") + "/" + name + ".png";
    return png_image_write_to_file(&image, path.c_str(), 0, p.rgb.data(), 0, nullptr) != 0;
  }
  // The menu shown on top: the last override-redirect window of the root that is viewable, with
  // its size (0 when none shows).
  ::Window topMenu(int* width, int* height) {
    ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, out = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
        out = children[i], *width = a.width, *height = a.height;
    }
    if (children) XFree(children);
    return out;
  }
  testsupport::Xvfb xvfb;
  Display* display = nullptr;
  bool readingAsTheDesktop = false;
  pid_t pid = -1;
  pid_t windowManager = -1;  // the one manageFrame started
  std::chrono::steady_clock::time_point lastButton{};  // when the program had taken the last button
  struct Press {
    ::Window xid = 0;
    int x = 0, y = 0;
    unsigned int which = 0;
  } lastPress;  // where the last press went
};

// The example application's CUSTOMERS form on the desktop: its files copied into the working
// folder, the customers as the table holds them at the start, and the user's steps on the form.
class CustomersFormOnX : public DesktopOnXTest {
 protected:
  void SetUp() override {
    DesktopOnXTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copyExample({"CUSTOMER.DB", "ORDERS.DB", "TOTALS.DB", "CUSTOMERS.fsl", "ORDERLIB.lsl", "TOTALS.ssl"});
    if (HasFatalFailure()) return;
    customers = rows("CUSTOMER.DB", "LAA");
    ASSERT_EQ(5u, customers.size());
    ASSERT_EQ("1001|Harbour Supplies|Portsmouth", customers[0]);
  }
  // A field of the form clicked (its client area begins at 9, 93 of the frame, its fields at 360
  // twips from the left), the pointer then moved to a blank part of the form.
  void clickField(const std::string& name) {
    const int top = name == "Name" ? 840 : name == "City" ? 1320 : 360;
    click(started.xid, 9 + 360 / 15 + 20, 93 + top / 15 + 10);
    movePointer(started.xid, 600, 450);
  }
  void control(KeySym k) {
    press(started.xid, XK_Control_L, true, 0);
    key(started.xid, k, ControlMask);
    press(started.xid, XK_Control_L, false, ControlMask);
  }
  // The desktop's message box, once it shows within so many seconds (0 if none).
  ::Window messageBox(int seconds) { return boxOf(started.xid, "Vandrel", seconds); }
  // Answers the box with Enter and waits until it has gone.
  void answer(::Window box) {
    key(box, XK_Return);
    for (int tries = 0; tries < 100; ++tries) {
      bool open = false;
      for (::Window w : windowsTitled("Vandrel")) open = open || w == box;
      if (!open) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The first customer once it reads so (or after ten seconds).
  std::string firstCustomerOnceLike(const std::string& expected) {
    std::string now = rows("CUSTOMER.DB", "LAA").at(0);
    for (int tries = 0; tries < 100 && now != expected; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = rows("CUSTOMER.DB", "LAA").at(0);
    }
    return now;
  }
  Started started;
  std::vector<std::string> customers;
};

// The entries of a menu's picture from top to bottom: '+' an entry drawn enabled (black text,
// or the highlight's white), '-' one drawn greyed (grey text only), '|' a separator (a grey line
// across the menu).
inline std::string MenuEntryStates(const Picture& p) {
  auto at = [&](int x, int y) {
    const std::uint8_t* q = &p.rgb[(std::size_t(y) * p.width + x) * 3];
    return (unsigned(q[0]) << 16) | (unsigned(q[1]) << 8) | q[2];
  };
  constexpr unsigned kFace = 0xD4D0C8, kGrey = 0x808080, kBlack = 0, kWhite = 0xFFFFFF, kLit = 0x0A246A;
  std::string out;
  bool inEntry = false, black = false, lit = false, litWhite = false;
  auto close = [&] {
    if (inEntry) out += black || (lit && litWhite) ? '+' : '-';
    inEntry = black = lit = litWhite = false;
  };
  const int from = 6, to = p.width - 6;
  for (int y = 4; y < p.height - 4; ++y) {
    int marked = 0, greys = 0;
    bool rowBlack = false, rowLit = false, rowWhite = false;
    for (int x = from; x < to; ++x) {
      const unsigned c = at(x, y);
      if (c == kFace) continue;
      ++marked;
      greys += c == kGrey;
      rowBlack |= c == kBlack;
      rowLit |= c == kLit;
      rowWhite |= c == kWhite;
    }
    if (greys > (to - from) / 2) {  // a separator's line; the white line under it goes with it
      close();
      out += '|';
      ++y;
      continue;
    }
    if (!marked) {
      close();
      continue;
    }
    inEntry = true;
    black |= rowBlack, lit |= rowLit, litWhite |= rowLit && rowWhite;
  }
  close();
  return out;
}

}  // namespace xdesk_fixture
