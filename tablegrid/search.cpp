// Locating in the grid: locate by value, onward, by record number and by field, locate and
// replace field by field, and the incremental locate of the lookup list, whose pattern grows
// with every character typed and shrinks with Backspace. The dialogs and the matching are the
// forms engine's; the view prepares, runs and ends the search and follows what it found.
#include <cstdio>
#include <cstring>

#include "coresvc/errstack.h"
#include "coresvc/resload.h"
#include "kelrun/DB/tablesearch.h"
#include "layoutrt/data.h"
#include "tgsearch.h"

namespace tablegrid {

namespace {

const char kMetacharacters[] = "\\[]()^$.@*+?|";

}  // namespace

bool PatternAppend(std::string& pattern, char ch) {
  std::string grown = pattern.empty() ? "^" : pattern;
  if (std::strchr(kMetacharacters, ch)) grown += '\\';
  grown += ch;
  if (grown.size() >= 256) return false;
  pattern = grown;
  return true;
}

void PatternBackspace(std::string& pattern) {
  if (pattern.empty()) return;
  size_t n = pattern.size();
  if (n >= 2 && pattern[n - 2] == '\\' && std::strchr(kMetacharacters, pattern[n - 1]))
    pattern.resize(n - 2);
  else
    pattern.resize(n - 1);
  if (pattern == "^") pattern.clear();
}

namespace {

constexpr int kNotFound = 33822, kCannotReplace = 34322, kUnableToPerform = 34366;
constexpr UINT kReplaceProblemText = 10092;
// The search flags: from the first record and forward, onward, and the replace loop's.
constexpr DWORD kFromFirst = 3, kOnward = 2, kReplaceFirst = 19, kReplaceNext = 18;
constexpr DWORD kPatternOption = 4;

APInfo* AppOf(TVWindow* v) { return v->app ? v->app : AppGetInfo(); }

// The owner of the view's dialogs: the parent of a dialog control, else the desktop.
HWND DialogOwner(TVWindow* v) { return (v->style & TV_STYLE_DIALOG_BITS) ? v->parent : v->desktop; }

// The column showing a field, or -1.
LONG ColumnOfField(TVWindow* v, WORD field) {
  for (LONG i = 0; i < v->columnCount; ++i)
    if (v->columns[i].fieldNumber == field) return i;
  return -1;
}

WORD CurrentField(TVWindow* v) {
  if (v->currentColumn < 0 || v->currentColumn >= v->columnCount) return 0;
  return v->columns[v->currentColumn].fieldNumber;
}

// What every search needs first: rows, a posted record, and field view closed on a memo.
int BeforeSearch(TVWindow* v) {
  if (v->rowsInView <= 0 || !v->link) return TV_TABLE_EMPTY;
  if (int r = PostIfLocked(v)) return r;
  if (v->child && (v->editorFlags & ES_FIELD_VIEW) && v->currentColumn >= 0 &&
      v->currentColumn < v->columnCount && IsMemo(v->columns[v->currentColumn].desc))
    SendMessageA(v->child, FVM_FIELD_VIEW, 0, 0);
  return 0;
}

// A search request from the prepared search, or an empty one on the current column.
void FillRequest(TVWindow* v, FMsearchRecord* r, bool replace, DWORD emptyOptions) {
  *r = FMsearchRecord{};
  r->link = v->link;
  r->owner = DialogOwner(v);
  WORD field = CurrentField(v);
  r->field = field ? field : 1;
  r->options = emptyOptions;
  if (!v->search) return;
  r->field = srchField(v->search) ? srchField(v->search) : r->field;
  std::snprintf(r->text, sizeof r->text, "%s", v->lastText);
  if (replace) std::snprintf(r->replacement, sizeof r->replacement, "%s", v->lastReplacement);
  r->options = v->lastOptions;
}

// Prepares the search of a request; errors go to the error stack as errors, or as warnings for
// message 1339, and a dialog control drops them.
int Prepare(TVWindow* v, WORD field, WORD format, bool ownFormat, const char* text, const char* replacement,
            DWORD options, bool warning) {
  EndSearch(v);
  LONG column = ColumnOfField(v, field);
  if (column < 0) column = v->currentColumn;
  if (column < 0 || column >= v->columnCount) return TV_BAD_FIELD_NUMBER;
  if (!ownFormat) format = WORD(v->columns[column].props.format);
  APInfo* app = AppOf(v);
  if (app) OpenErrorStack(app);
  FMsearch* h = nullptr;
  int r = srchPrepare(v->link, v->columns[column].fieldNumber, format, text ? text : "", replacement, options, &h);
  if (r && app) {
    if (v->style & TV_STYLE_DIALOG_BITS)
      ClearErrorStack(app);
    else
      LogErrorStack(app, DWORD(r), warning ? 0 : 1);
  }
  if (app) CloseErrorStack(app);
  if (r) return r;
  v->search = h;
  std::snprintf(v->lastText, sizeof v->lastText, "%s", text ? text : "");
  std::snprintf(v->lastReplacement, sizeof v->lastReplacement, "%s", replacement ? replacement : "");
  v->lastOptions = options;
  return 0;
}

// Shows a value dialog until what it gives can be prepared; 0 prepared, else the dialog's answer.
int AskAndPrepare(TVWindow* v, bool replace) {
  FMsearchRecord request;
  FillRequest(v, &request, replace, 0);
  for (;;) {
    int shown = replace ? SearchReplace(v->window, request.owner, v->link, &request)
                        : SearchValue(v->window, request.owner, v->link, &request);
    if (shown) return shown;
    if (Prepare(v, WORD(request.field), 0, false, request.text, replace ? request.replacement : nullptr,
                request.options, false) == 0)
      return 0;
  }
}

// Asks for the replacement of a match again and again while posting it fails and the user
// retries; false when the loop ends.
bool ReplaceCurrent(TVWindow* v, const char* text) {
  for (;;) {
    bool posted = false;
    if (OpenEditor(v) && v->child && LockRecord(v) == 0) {
      SendMessageA(v->child, FVM_SET_TEXT, 0, (LPARAM)text);
      v->editorFlags |= ES_CHANGED;
      v->viewFlags |= RS_CHANGED;
      posted = PostAndUnlock(v) == 0;
    }
    if (posted) return true;
    char message[128] = "";
    APloadStringA(nullptr, kReplaceProblemText, message, sizeof message);
    int answer = MessageBoxA(v->window, message, "Vandrel", MB_ABORTRETRYIGNORE);
    if (answer == IDRETRY) continue;
    // Ignore and Abort leave no typing pending.
    CancelFieldEdit(v);
    if (v->pendingRecord) CancelRecord(v);
    return answer == IDIGNORE;
  }
}

int ReplaceLoop(TVWindow* v) {
  if (!InEditMode(v)) return ReportViewError(v, TV_NOT_IN_EDIT);
  LONG column = ColumnOfField(v, srchField(v->search));
  if (column < 0) return ReportViewError(v, TV_BAD_FIELD_NUMBER);
  // Only a column whose cells are texts takes a replacement; a placeholder's cannot.
  if (!v->columns[column].dataRenderer || v->columns[column].desc.type == ZQE_FLD_BLOB) {
    APInfo* app = AppOf(v);
    if (app) {
      OpenErrorStack(app);
      LogErrorStack(app, kCannotReplace, 1);
      LogErrorStack(app, kUnableToPerform, 1);
      CloseErrorStack(app);
    }
    return kCannotReplace;
  }
  if (int r = GoToColumn(v, column, true)) return ReportViewError(v, r);
  bool all = false, replaced = false;
  int r = RunSearch(v, kReplaceFirst);
  while (r == 0) {
    int choice = kFMReplaceThis;
    if (!all) {
      if (!ReplaceThis(v->window, &choice)) break;
      all = choice == kFMReplaceAll;
    }
    if (choice != kFMReplaceSkip) {
      if (!ReplaceCurrent(v, v->lastReplacement)) break;
      replaced = true;
    }
    r = RunSearch(v, kReplaceNext);
  }
  if (!replaced) return r;
  ShowRecordStatus(v);
  return 0;
}

}  // namespace

void EndSearch(TVWindow* v) {
  if (!v->search) return;
  srchEnd(v->search);
  v->search = nullptr;
}

LRESULT PrepareSearchMessage(TVWindow* v, const TVSearchRequest* request) {
  EndSearch(v);
  if (!request) return 0;
  if (!v->link) return TV_TABLE_EMPTY;
  return Prepare(v, request->field, request->format, true, request->text, request->replacement, request->options,
                 true);
}

int RunSearch(TVWindow* v, DWORD flags) {
  if (!v->search) return 0;
  if (v->window) UpdateWindow(v->window);
  int r = srchFind2(v->search, flags);
  if (r == 0) {
    // The view follows the search cursor of the link's Locate when it has one.
    TableLink* found = v->link ? getpTableOfLocate(v->link) : nullptr;
    SyncToCursor(v, srchField(v->search), found && found != v->link ? found->cursor : 0);
    return 0;
  }
  if (r == 1) {
    if (v->style & TV_STYLE_WINDOW) ShowNotFound(v, v->lastText);
    return kNotFound;
  }
  return ReportViewError(v, r);
}

int LocateValue(TVWindow* v) {
  if (int r = BeforeSearch(v)) return ReportViewError(v, r);
  if (int r = AskAndPrepare(v, false)) return r;
  return RunSearch(v, kFromFirst);
}

int LocateNext(TVWindow* v) {
  if (!v->search) return LocateValue(v);
  if (int r = BeforeSearch(v)) return ReportViewError(v, r);
  if (int r = srchUpdate(v->search, v->link)) return ReportViewError(v, r);
  return RunSearch(v, kOnward);
}

int LocateAndReplace(TVWindow* v) {
  if (!InEditMode(v)) return ReportViewError(v, TV_NOT_IN_EDIT);
  if (int r = BeforeSearch(v)) return ReportViewError(v, r);
  if (int r = AskAndPrepare(v, true)) return r;
  return ReplaceLoop(v);
}

int LocateRecordNumber(TVWindow* v) {
  if (int r = BeforeSearch(v)) return ReportViewError(v, r);
  // The link's buffer holds the current record, whose number the dialog shows.
  FMresynchRecord(v->link, 1);
  int r = SearchSeq(v->window, DialogOwner(v), v->link);
  if (r) return ReportViewError(v, r);
  WORD field = CurrentField(v);
  return SyncToCursor(v, field ? field : v->columns[0].fieldNumber, 0);
}

int LocateField(TVWindow* v) {
  if (int r = BeforeSearch(v)) return ReportViewError(v, r);
  std::int32_t field = CurrentField(v);
  if (int r = SearchField(v->window, DialogOwner(v), v->link, &field)) return r;
  if (field == CurrentField(v)) return 0;
  LONG column = ColumnOfField(v, WORD(field));
  if (column < 0) return ReportViewError(v, TV_BAD_FIELD_NUMBER);
  return GoToColumn(v, column, true);
}

int IncrementalLocate(TVWindow* v, WPARAM key, bool backspace) {
  if (PostIfLocked(v)) return 0;
  std::string pattern = v->locatePattern;
  if (backspace)
    PatternBackspace(pattern);
  else if (!PatternAppend(pattern, char(key)))
    return 0;
  lstrcpynA(v->locatePattern, pattern.c_str(), sizeof v->locatePattern);
  if (!v->locatePattern[0]) {
    EndSearch(v);
    FirstRecord(v, 1);
    return 0;
  }
  DWORD options = v->search ? v->lastOptions : kPatternOption;
  WORD field = CurrentField(v);
  if (Prepare(v, field ? field : 1, 0, false, v->locatePattern, nullptr, options, false)) return 0;
  int r = RunSearch(v, kFromFirst);
  if (r == kNotFound && backspace) FirstRecord(v, 1);
  return 0;
}

void ShowNotFound(TVWindow* v, const char* text) {
  if (!(v->style & TV_STYLE_WINDOW)) return;
  char tail[64] = "";
  APloadStringA(nullptr, 10090, tail, sizeof tail);
  std::string pane = std::string("\"") + text + "\"" + tail;
  ShowStatusText(v, pane.c_str(), 3);
}

}  // namespace tablegrid
