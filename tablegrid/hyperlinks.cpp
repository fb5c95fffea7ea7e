// Links stored in cells: web and mail addresses, drawn in the link colour and opened on a
// Ctrl+click in view mode, and DDE links of alpha fields ("@DDE:server!topic!item!@"),
// followed with Shift+F2 by opening a conversation with the server (starting it if need be).
#include <cstdio>
#include <cstring>

#include "coresvc/apputil.h"
#include "coresvc/dde.h"
#include "coresvc/hyperlink.h"
#include "coresvc/resload.h"
#include "tgedit.h"

namespace tablegrid {

namespace {

constexpr UINT kScanning = 10200;      // "Scanning for DDE link information..."
constexpr UINT kInitiating = 10201;    // "Initiating DDE with [%s %s]..."
constexpr UINT kCannotLaunch = 10204;  // "Unable to launch [%s]."

bool CurrentFieldIsAlpha(const TVWindow* v) {
  return v->currentColumn >= 0 && v->currentColumn < v->columnCount && v->columns[v->currentColumn].fieldNumber != 0 &&
         v->columns[v->currentColumn].desc.type == ZQE_FLD_ALPHA;
}

void ShowInitiating(TVWindow* v, const DdeLink& link) {
  char format[128] = "", text[256] = "";
  APloadStringA(nullptr, kInitiating, format, sizeof format);
  std::snprintf(text, sizeof text, format, link.server, link.topic);
  ShowStatusText(v, text, 2);
}

// A part of the link up to the next '!', copied into out; the text after the '!' or null.
const char* TakePart(const char* from, char* out, size_t size) {
  const char* bang = std::strchr(from, '!');
  if (!bang || size_t(bang - from) >= size) return nullptr;
  std::memcpy(out, from, size_t(bang - from));
  out[bang - from] = 0;
  return bang + 1;
}

}  // namespace

bool ParseDdeLink(const char* text, DdeLink* link) {
  *link = DdeLink{};
  static const char kPrefix[] = "@DDE:";
  if (!text || std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char* p = text + sizeof kPrefix - 1;
  p = TakePart(p, link->server, sizeof link->server);
  if (p) p = TakePart(p, link->topic, sizeof link->topic);
  if (p) p = TakePart(p, link->item, sizeof link->item);
  if (!p || std::strcmp(p, "@") != 0) {
    *link = DdeLink{};
    return false;
  }
  return true;
}

int TVFollowDdeLink(TVWindow* v) {
  char text[256] = "";
  GetCurrentFieldText(v, sizeof text, text);
  ShowStatusMessage(v, kScanning, 2);
  DdeLink link;
  if (!ParseDdeLink(text, &link)) return ReportViewError(v, TV_NO_DDE_LINK);
  ShowInitiating(v, link);
  // The server and topic go to the conversation as names; a server that has to be started is
  // found by the DDE client under its name and gets the topic as one argument, never a shell.
  if (HCONV conv = DDEInitiate(v->window, link.server, link.topic, FALSE)) {
    DDETerminate(conv);
    ShowRecordStatus(v);
    return 0;
  }
  char own[MAX_PATH] = "";
  GetAppName(v->window, own);
  if (lstrcmpiA(own, link.server) == 0) {
    ShowRecordStatus(v);
    return 0;
  }
  if (HCONV conv = DDEInitiate(v->window, link.server, link.topic, TRUE)) {
    ShowInitiating(v, link);
    DDETerminate(conv);
    ShowRecordStatus(v);
    return 0;
  }
  char named[sizeof link.server + sizeof link.topic + 1];
  std::snprintf(named, sizeof named, "%s %s", link.server, link.topic);
  return ReportViewErrorWithText(v, TV_CANNOT_LAUNCH_SERVER, kCannotLaunch, named);
}

LONG TVOpenHyperlink(TVWindow* v) {
  if (InEditMode(v) || !CurrentFieldIsAlpha(v)) return 0;
  char text[256] = "";
  GetCurrentFieldText(v, sizeof text, text);
  // Whether the text is a link at all is the browser start's own test; the text is handed over
  // as one argument.
  return StartBrowser(text, nullptr, 0);
}

bool ArmLinkClick(TVWindow* v) {
  if (!v || InEditMode(v) || !CurrentFieldIsAlpha(v)) return false;
  v->linkClick = 1;
  if (v->window) SetCapture(v->window);
  return true;
}

bool CellShowsHyperlink(const char* text) {
  // The desktop's setting is asked only for texts that look like links.
  if (!text || !*text || !(isValidURL(text) || isValidEmailAddress(text))) return false;
  return IsHyperlink(text) != 0;
}

}  // namespace tablegrid
