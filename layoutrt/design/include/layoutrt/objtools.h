// The object toolbars of design mode on the desktop's desk bar: the "Object" group with the
// form tools, the "ActiveX Controls" toolbar and the toolbars that registered tools name, and
// the "Align" toolbar; the tools kept in the registry, their insert commands in the desktop's
// menu and the "Object Toolbar" property page that removes them.
#pragma once
#include <windows.h>
#include "win32/commctrl.h"

#include "layoutrt/layoutrt.h"

struct DeskBar;
struct ToolbarItemDef;

// Toolbar ids of the design tools.
constexpr LONG kObjectGroupBar = 7100, kActiveXBar = 7101, kFormToolsBar = 7102, kAlignBar = 7103;
// Tools with ids up to this one are fixed; above it the user may remove them.
constexpr int kLastFixedTool = 1007;
// The desktop command of a registered ActiveX tool is its id plus this.
constexpr int kActiveXCommandBase = 29951;

// What the property page keeps: the document it was made for and the tree's first root item.
struct ObjectToolPageData {
  UIManager* document;
  HTREEITEM firstRoot;
};

// Switches a toolbar of the desk bar on (its hidden bit cleared) or off; 1 when it exists.
LRTAPI int ShowDeskToolbar(DeskBar* bar, LONG id, int on);
// Adds the "Align" toolbar filled from its definition for the window: 1 when filled, else 0.
LRTAPI int CreateAlignToolbar(HWND window, DeskBar* bar, DWORD flags);
// Adds the "Object" group with its "Form" and "ActiveX Controls" toolbars and the registered
// tools: 1 when made (or there already), 0 when the group could not be made or the tools' key
// is missing.
LRTAPI int CreateObjectToolbars(HWND window, DeskBar* bar, DWORD flags);
// Takes the "Object" group, its pages and the toolbars of registered tools off the desk bar.
LRTAPI void RemoveObjectToolbars(DeskBar* bar);
// Adds every registered tool to its toolbar: 0 when the tools' key is missing, else 1.
LRTAPI int LoadObjectTools(DeskBar* bar, HWND window);
// The tool's button image (its "Bmp" value, a BMP file image) as a device bitmap, or null.
LRTAPI HBITMAP ReadToolBitmap(HKEY toolKey);
// A control's display name (its class key's default value) into 260 bytes; empty when unknown.
LRTAPI void GetControlDisplayName(const char* controlClass, char* buffer);
// The toolbar id that the tools naming `name` go on: the id the name had in this process, or
// the sum of its character codes when no toolbar of another name has that id, else the next id
// free. Names are compared without regard to case.
LRTAPI LONG ObjectToolbarId(DeskBar* bar, const char* name);
// Adds a tool's item to the toolbar its bar name gives ("ActiveX Controls" for an empty name).
LRTAPI BOOL AddToolToBar(DeskBar* bar, const char* barName, const ToolbarItemDef* item);
// Removes a removable tool from the registry, its toolbar and the menu: 1 when removed.
LRTAPI int RemoveObjectTool(ObjectToolPageData* page, int toolId);
// The insert commands of the registered tools at the end of the fourth menu of the menu bar.
LRTAPI void AppendToolMenuItems(HMENU menuBar);
// Takes the registered tools' commands off the desktop's menu and appends them again.
LRTAPI void RebuildToolMenu();
// Fills the page's tree with the toolbars and their tools; answers the first root item.
LRTAPI HTREEITEM FillObjectToolTree(HWND tree);
// Whether a new bar name is neither empty nor a root item's text already.
LRTAPI bool IsNewBarNameUnique(HWND tree, const char* text);
// Describes the "Object Toolbar" page for a document.
LRTAPI void InitObjectToolPage(PROPSHEETPAGEA* page, UIManager* document);
LRTAPI INT_PTR CALLBACK ObjectToolPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
