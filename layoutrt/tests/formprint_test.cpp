// Printing forms: the passes for copies, collation, the printer's own copies, reverse order,
// page ranges beyond the form, forms shown one page at a time, printing without the dialog, and
// a running form's print command; the pages are taken from a print path of the test's, each
// page's colour telling which page of the form it shows.
#include <cstring>
#include <vector>

#include "coresvc/printing.h"
#include "docfixture.h"
#include "layoutrt/formprint.h"
#include "layoutrt/runmode.h"
#include "layoutrt/shapes.h"
#include "win32/gdisurface.h"
#include "uidriver/uidriver.h"
#include "win32/winspool.h"

namespace formprint_test {
// Page numbers in the order the pages reached TakePages: 1 to 3 by colour, 0 for a colour that
// matches no page, -1 for a page that could not be read or is under 40 pixels a side. It is global
// because the print path is a plain function with no fixture to store into.
std::vector<int> gPrinted;
const COLORREF kColours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

int TakePages(HDC printer, const char*, int pages) {
  for (int i = 0; i < pages; ++i) {
    vrplat::gdi::PrintedPage page;
    // The size check keeps the sample at column 30, row 30 inside the pixel buffer; a failed page
    // still adds an entry, so the order and count of the others stay visible.
    if (!vrplat::gdi::GetPrintedPage(printer, i, page) || page.width < 40 || page.height < 40) {
      gPrinted.push_back(-1);
      continue;
    }
    const std::uint32_t pixel = page.pixels[30 * page.width + 30] & 0xFFFFFF;
    int which = 0;
    for (int n = 0; n < 3; ++n) {
      const COLORREF c = kColours[n];
      // A COLORREF holds red in its low byte, the page pixels hold it in the third, so the
      // channels are put together again: RGB(255, 0, 0) is 0x0000FF but is compared as 0xFF0000
      // and gives page 1.
      if (pixel == ((std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c)))
        which = n + 1;
    }
    gPrinted.push_back(which);
  }
  return 1;
}

class FormPrint : public docfile_test::DocFileBase {
 protected:
  void SetUp() override {
    DocFileBase::SetUp();
    vrplat::spool::SetPrinterSource(vrplat::spool::PrinterSource::TestOnly);
    vrplat::spool::RemoveTestPrinters();
    vrplat::spool::TestPrinter t;
    t.name = "Form Printer";
    t.isDefault = true;
    t.pdf = false;
    t.dpi = t.quality = 300;
    vrplat::spool::AddTestPrinter(t);
    for (int i = 0; i < 3; ++i) prnDeinitPrinter(desk->window());
    ASSERT_NE(0, prnInitPrinter(desk->window()));
    vrplat::gdi::SetPrintPath(&TakePages);
    gPrinted.clear();
  }
  void TearDown() override {
    // The path is cleared first, so nothing printed after this test reaches TakePages.
    vrplat::gdi::SetPrintPath(nullptr);
    for (int i = 0; i < 3; ++i) prnDeinitPrinter(desk->window());
    vrplat::spool::RemoveTestPrinters();
    DocFileBase::TearDown();
  }
  // A form of three pages, each with a box of its own colour in its top-left corner.
  UIManager* threePages() {
    UIManager* d = newDocument();
    for (int i = 0; i < 3; ++i) {
      UIObject* page = FormPageAdd(d);
      UIObject* box = add(page, "Box");
      LongRect r{0, 0, 2880, 2880};
      UIop<UICsetChildBoundsOp>(page, kSlotSetChildBounds)(page, box, &r);
      auto* b = static_cast<FormBox*>(box);
      // The colour's index ties the box to its page: page i is filled with kColours[i], which
      // TakePages reports as i + 1.
      b->fill = kColours[i];
      b->frame.style = 5;
    }
    return d;
  }
  // Runs one job on a device context of its own and returns its pages. The options come by value,
  // so the caller's copy stays as it was, and the list is emptied afterwards so that the next job
  // starts from nothing.
  std::vector<int> print(UIManager* d, PrintOptions o, int collated) {
    HDC dc = nullptr;
    char name[] = "Form";
    EXPECT_EQ(0, prnNoDlgBeginPrint(desk->window(), 0, name, &dc));
    if (!dc) return {};
    EXPECT_GE(FMprintPagesOf(d, &o, dc, collated), 0);
    prnEndPrint(desk->window(), dc, 0);
    std::vector<int> out = gPrinted;
    gPrinted.clear();
    return out;
  }
  // Fields not named here are zero, so pageRange is empty unless a test fills it. Of the flags,
  // 0x8 prints in reverse and 0x10 leaves the copies to the printer.
  static PrintOptions options(int copies, int first, int last, std::uint8_t flags = 0) {
    PrintOptions o{};
    o.copies = WORD(copies);
    o.firstPage = first;
    o.lastPage = last;
    o.step = 1;
    o.flags = flags;
    return o;
  }
};

TEST_F(FormPrint, CopiesCollationReverseOrderAndRanges) {
  UIManager* d = threePages();
  using V = std::vector<int>;
  EXPECT_EQ((V{1, 1, 1, 2, 2, 2}), print(d, options(3, 1, 2), 0));
  EXPECT_EQ((V{1, 2, 1, 2, 1, 2}), print(d, options(3, 1, 2), 1));
  // Three copies are asked for, yet each page is sent once.
  EXPECT_EQ((V{1, 2}), print(d, options(3, 1, 2, 0x10), 0)) << "the printer makes the copies";
  EXPECT_EQ((V{3, 2, 1}), print(d, options(1, 1, 3, 0x8), 1));
  EXPECT_EQ((V{2, 3}), print(d, options(1, 2, 5), 1)) << "pages past the form are skipped";
  PrintOptions ranged = options(1, 1, 3);
  // The list selects within first to last: of pages 1 to 3, page 2 is dropped.
  std::strcpy(ranged.pageRange, "1,3");
  EXPECT_EQ((V{1, 3}), print(d, ranged, 1));
  EXPECT_EQ(0u, FMrecord(d)->windowState & 0x1) << "the printing state is left";
  EXPECT_EQ(nullptr, d->dc);
}

TEST_F(FormPrint, AFormShownOnePageAtATimePrintsAllItsPages) {
  UIManager* d = threePages();
  FMrecord(d)->displayFlags |= kFMDispStacked;
  FormPageGoto(d, 2);
  // First and last are both 0 here, which prints the whole form and not just page 2, the one gone
  // to.
  EXPECT_EQ((std::vector<int>{1, 2, 3}), print(d, options(1, 0, 0), 1));
}

TEST_F(FormPrint, WithoutTheDialogTheGivenOrStoredSettingsPrintWithCopiesCollated) {
  UIManager* d = threePages();
  ASSERT_TRUE(CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr));
  FormMgr* f = FMrecord(d);
  using V = std::vector<int>;
  // Unlike print(), this opens no device context; the call must return 0 even when nothing is
  // printed.
  auto printed = [&](PrintOptions* o) {
    EXPECT_EQ(0, FMnoDlgPrintForm(d, o, nullptr, nullptr, nullptr));
    V out = gPrinted;
    gPrinted.clear();
    return out;
  };
  PrintOptions two = options(2, 1, 3);
  EXPECT_EQ((V{1, 2, 3, 1, 2, 3}), printed(&two)) << "copies always collated";
  EXPECT_EQ(2, f->printCopies) << "the settings are kept by the form";
  PrintOptions back = options(1, 1, 3, 0x8);
  EXPECT_EQ((V{3, 2, 1}), printed(&back));
  // No options: the form's own; a last page of 0 is the last page of the form.
  f->printCopies = 1;
  f->printFirst = 2;
  f->printLast = 0;
  // The job before this one ran in reverse and a form keeps its settings, so the flag is cleared
  // to get 2, 3 and not 3, 2.
  f->printFlags &= ~0x8u;
  EXPECT_EQ((V{2, 3}), printed(nullptr));
  EXPECT_EQ(1, f->printFirstNumber);
  // A form that is printing already prints nothing more.
  f->windowState |= 0x1;
  EXPECT_EQ(V{}, printed(&two));
  f->windowState &= ~0x1u;
  EXPECT_EQ(nullptr, d->dc);
}

TEST_F(FormPrint, ARunningFormPrintsFromItsPrintCommandThroughTheDialog) {
  UIManager* d = threePages();
  HWND window = CreateFormMgrWindow(desk->window(), nullptr, 1, d, 0x20, nullptr);
  ASSERT_TRUE(window);
  ASSERT_EQ(0, FDMdataMode(d));
  ASSERT_TRUE(FMrecord(d)->runState & kFMRunMode);
  namespace ui = vrplat::uidriver;
  // The rule has to exist before the command is sent, because SendMessageA returns only once the
  // command is handled, dialog included.
  ui::AddDialogRule({"Print File", 0}, {ui::PressButton(IDOK)}, true);
  SendMessageA(window, WM_COMMAND, 30638, 0);
  ui::ClearDialogRules();
  EXPECT_EQ((std::vector<int>{1, 2, 3}), gPrinted);
  EXPECT_EQ(0u, FMrecord(d)->windowState & 0x1);
  FDMexitDataMode(d, 1);
}
}  // namespace formprint_test
