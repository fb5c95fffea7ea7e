// Start and end of the application services for a desktop: the application record is made
// and installed, then the services above it (error stack, notifications, automation objects,
// state) are started; at the end they are stopped in turn and the record goes.
#include "coresvc/appinfo.h"

#include <cstring>

#include "coresvc/ansidrv.h"
#include "coresvc/appauto.h"
#include "apprecord.h"
#include "coresvc/appstate.h"
#include "coresvc/errstack.h"
#include "coresvc/fastmem.h"
#include "notify.h"

SRVAPI void APinit(HWND desktop) {
  APInfo* app = static_cast<APInfo*>(fastmalloc(sizeof(APInfo)));
  if (!app) return;
  memset(app, 0, sizeof(APInfo));

  app->hwndDesktop = desktop;
  SendMessageA(desktop, WM_GETDESKINFO, DESKINFO_SESSION, (LPARAM)&app->session);

  app->formCount = 0;
  app->forms = nullptr;
  app->tableViewFlag = 0;
  for (int i = 0; i < 5; ++i) app->styleSheetSlots[i] = i;

  app->extInfo = static_cast<AppExtInfo*>(fastmalloc(sizeof(AppExtInfo)));
  if (app->extInfo) memset(app->extInfo, 0, sizeof(AppExtInfo));

  coresvc::InstallAppRecord(app);
  SetWindowLongPtrA(desktop, DESKTOP_WORD_APINFO, reinterpret_cast<LONG_PTR>(app));

  RegisterErrorCallback(app, 129, coresvc::GeneralErrorCallback);
  RegisterErrorCallback(app, 130, coresvc::GeneralErrorCallback);
  RegisterErrorCallback(app, 150, coresvc::GeneralErrorCallback);
  // Category 140 belongs to the printing services' handler, registered when they exist.
  RegisterErrorCallback(app, 153, coresvc::MailErrorCallback);

  char measure[2] = "";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, sizeof(measure));
  app->metricMeasure = (measure[0] == '0') ? 1 : 0;
  app->measureUnit = 3;

  APNinit(desktop);
  // The ansi functions serve from here to the end of the record (counted start).
  ansiInit();

  app->runFlags = 0x1A00;
  app->traceOptions = 0;
  for (DWORD& word : app->runSettings) word = 0;
}

SRVAPI void APfini(HWND desktop) {
  APInfo* app = AppGetInfo();
  if (app) {
    APNfini(desktop);
    coresvc::ReleaseAutoObjects(app);
    ClearStack(app, 1);
    ClearStack(app, 0);
    fastfree(app->forms);
    app->forms = nullptr;
    app->formCount = 0;
    fastfree(app->errorStack.entries);
    fastfree(app->errorStack.callbacks);
    fastfree(app->prevErrorStack.entries);
    fastfree(app->fsNotify);
    app->fsNotify = nullptr;
    app->fsNotifyCount = 0;
    if (app->editorSettings) fastfree(app->editorSettings);
    fastfree(app->statusSlots);
    app->statusSlots = nullptr;
    fastfree(app->styleSheets);
    app->styleSheets = nullptr;
    app->styleSheetCount = 0;
    coresvc::DestroyExtInfo(app->extInfo);
    app->extInfo = nullptr;
    APcbtSetState(0, 0, 0);
    fastfree(app);
    ansiFini();
  }
  if (IsWindow(desktop)) SetWindowLongPtrA(desktop, DESKTOP_WORD_APINFO, 0);
  coresvc::InstallAppRecord(nullptr);
}
