// Fixed data of the class ids: vocabulary name and image size.
#include "Include/kelclass.h"

namespace {
struct ClassInfo {
    unsigned id;
    const char* name;
    int size;
};
// Generated from the class id table; do not edit by hand.
const ClassInfo kClassInfo[] = {
    {0, "", 0},
    {1, "AnyType", 62},
    {2, "Point", 14},
    {3, "Binary", 18},
    {4, "Ole", 34},
    {5, "OleAuto", 34},
    {6, "Graphic", 18},
    {7, "Memo", 18},
    {8, "String", 26},
    {9, "DateTime", 14},
    {10, "Time", 10},
    {11, "Date", 10},
    {12, "Currency", 16},
    {13, "", 0},
    {14, "Number", 16},
    {15, "", 0},
    {16, "LongInt", 10},
    {17, "SmallInt", 8},
    {18, "Logical", 10},
    {19, "ValueProp", 54},
    {20, "UIObject", 98},
    {21, "Array", 54},
    {22, "DynArray", 30},
    {23, "Record", 30},
    {24, "TextStream", 30},
    {25, "DDE", 142},
    {26, "Form", 126},
    {27, "TableView", 126},
    {28, "Report", 126},
    {29, "Menu", 58},
    {30, "PopUpMenu", 46},
    {31, "TCursor", 72},
    {32, "Database", 62},
    {33, "", 0},
    {34, "Query", 118},
    {36, "Table", 96},
    {38, "Session", 34},
    {39, "CWORD", 2},
    {40, "CLONG", 4},
    {41, "CDOUBLE", 8},
    {42, "CPTR", 4},
    {43, "Event", 38},
    {44, "MouseEvent", 54},
    {45, "KeyEvent", 54},
    {46, "ActionEvent", 46},
    {47, "MenuEvent", 46},
    {48, "ValueEvent", 70},
    {49, "StatusEvent", 70},
    {50, "MoveEvent", 42},
    {51, "ErrorEvent", 38},
    {52, "TimerEvent", 38},
    {61, "FileSystem", 18},
    {62, "Application", 126},
    {64, "MSWindow", 10},
    {65, "System", 6},
    {66, "Kel$DynIterator", 30},
    {68, "Library", 146},
    {69, "CLONGDOUBLE", 8},
    {70, "CHANDLE", 4},
    {73, "SQL", 118},
    {75, "Script", 126},
    {76, "Toolbar", 31},
    {77, "Mail", 26},
    {78, "DataTransfer", 46},
    {79, "AddInForm", 10},
    {80, "Twain", 46},
    {81, "StringList", 36},
};

const ClassInfo* findClass(unsigned id) {
    for (const ClassInfo& c : kClassInfo)
        if (c.id == id) return &c;
    return nullptr;
}
}  // namespace

extern "C" int kelDatumSize(unsigned classId) {
    const ClassInfo* c = findClass(classId);
    return c ? c->size : 0;
}

extern "C" const char* kelGetClassNameOf(unsigned classId) {
    const ClassInfo* c = findClass(classId);
    return c ? c->name : "";
}
