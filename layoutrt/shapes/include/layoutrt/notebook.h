// Notebooks: a container of tabbed pages (NotePages), one of them current, the tabs laid out
// in rows or in one scrolling row with two arrows.
#pragma once
#include "layoutrt/docwindow.h"
#include "layoutrt/layoutrt.h"

struct FormNotebook : FormObj {
  std::uint32_t notebookFlags;  // kNBTabsOnTop ...
  std::int32_t tabsAcross;
  std::int32_t pageCount;
  std::int32_t rows;
  std::int32_t tabHeight;
  std::int32_t tabWidth;
  std::int32_t firstVisible;
  std::uint32_t pressTick;
};
constexpr std::uint32_t kNBTabsOnTop = 0x1, kNBSquareTabs = 0x2, kNBScrolling = 0x4, kNBRepeatAfterPaint = 0x4000000,
                        kNBArrowHeld = 0x10000000, kNBLayoutPending = 0x20000000, kNBLeftArrow = 0x40000000,
                        kNBRightArrow = 0x80000000;
struct FormNotePage : FormObj {
  std::uint32_t pageFlags;  // kNPCurrent ...
  std::int32_t tabOffset;
  std::int32_t column;
  std::int32_t row;
  std::uint32_t colour;
  std::uint32_t inactiveColour;
  UIObject* label;
};
constexpr std::uint32_t kNPCurrent = 0x1, kNPCenterLabel = 0x2, kNPBusy = 0x80000000;
constexpr std::uint32_t kFMTypeNotebook = 47, kFMTypeNotePage = 48;

LRTAPI void NotebookCountPages(UIObject* notebook);
LRTAPI UIObject* NotebookNthPage(UIObject* notebook, int n);
LRTAPI int NotePageIndex(UIObject* page);
LRTAPI UIObject* NotebookCurrentPage(UIObject* notebook);
LRTAPI void NotebookLayout(UIObject* notebook, int renumber);
LRTAPI UIObject* NotebookAddPage(UIObject* notebook);
// Removes the page (none: the current one): 0, or 33834 for the only page.
LRTAPI int NotebookRemovePage(UIObject* notebook, UIObject* page);
LRTAPI int NotebookShowPage(UIObject* notebook, int n);
// Scrolls the single row of tabs by one tab (right: towards the last): 0 or 33878.
LRTAPI int NotebookScrollTabs(UIObject* notebook, int right);
// The tab rectangle of a page in the page's coordinates.
LRTAPI LongRect NotePageTabRect(UIObject* page, int forDrawing);
// 1 when the tabs are shown (a tab height of 20 twips or more).
LRTAPI int NotebookTabsShown(UIObject* notebook);

// The arrow of the scrolling row under a point of the notebook (its own coordinates):
// kNBRightArrow, kNBLeftArrow, or 0 off them or outside the scrolling mode.
LRTAPI std::uint32_t NotebookArrowAt(UIObject* notebook, LongPoint point);
// Goes to page n: shows it, or in a running form moves the focus to it (mode of KELmoveTo);
// 33834 for a page that does not exist.
LRTAPI int NotebookGoToPage(UIObject* notebook, int n, int mode);
// Page navigation in tab order (row by row, each row by column), skipping disabled pages
// outside design; 33878 when there is no page that way.
LRTAPI int NotebookNextPage(UIObject* notebook);
LRTAPI int NotebookPriorPage(UIObject* notebook);
LRTAPI int NotebookFirstPage(UIObject* notebook);
LRTAPI int NotebookLastPage(UIObject* notebook);
// The current page goes to the end of the page order; the next one becomes current.
LRTAPI int NotebookRotatePages(UIObject* notebook);
// 1 when the document's active object (none: its first selected object) is a notebook or
// lies in one.
LRTAPI int FMfocusInNotebook(UIManager* document);
// The handling of the private command a held arrow posts to its document's window
// (kNotebookRepeatCommand, layoutrt/docwindow.h).
LRTAPI void NotebookRepeatCommand(UIManager* document, std::uint32_t notebookHandle);
