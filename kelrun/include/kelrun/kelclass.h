// Class ids and state flags of script values, shared by the value layer, the vocabulary,
// the compiler and the interpreter.
#pragma once
#include <cstdint>

enum kelClassIds : std::uint8_t {
  kelClassObject = 0,
  kelClassAnyType = 1,
  kelClassPoint = 2,
  kelClassBinary = 3,
  kelClassOle = 4,
  kelClassOleAuto = 5,
  kelClassGraphic = 6,
  kelClassMemo = 7,
  kelClassString = 8,
  kelClassDateTime = 9,
  kelClassTime = 10,
  kelClassDate = 11,
  kelClassCurrency = 12,
  kelClassNumber = 14,
  kelClassLongInt = 16,
  kelClassSmallInt = 17,
  kelClassLogical = 18,
  kelClassValueProp = 19,
  kelClassUIObject = 20,
  kelClassArray = 21,
  kelClassDynArray = 22,
  kelClassRecord = 23,
  kelClassTextStream = 24,
  kelClassDDE = 25,
  kelClassForm = 26,
  kelClassTableView = 27,
  kelClassReport = 28,
  kelClassMenu = 29,
  kelClassPopUpMenu = 30,
  kelClassTCursor = 31,
  kelClassDatabase = 32,
  kelClassRecordReference = 33,
  kelClassQuery = 34,
  kelClassTable = 36,
  kelClassSession = 38,
  kelClassCWORD = 39,
  kelClassCLONG = 40,
  kelClassCDOUBLE = 41,
  kelClassCPTR = 42,
  kelClassEvent = 43,
  kelClassMouseEvent = 44,
  kelClassKeyEvent = 45,
  kelClassActionEvent = 46,
  kelClassMenuEvent = 47,
  kelClassValueEvent = 48,
  kelClassStatusEvent = 49,
  kelClassMoveEvent = 50,
  kelClassErrorEvent = 51,
  kelClassTimerEvent = 52,
  kelClassFileSystem = 61,
  kelClassApplication = 62,
  kelClassMSWindow = 64,
  kelClassSystem = 65,
  kelClassDynIterator = 66,
  kelClassLibrary = 68,
  kelClassCLONGDOUBLE = 69,
  kelClassCHANDLE = 70,
  kelClassSQL = 73,
  kelClassScript = 75,
  kelClassToolbar = 76,
  kelClassMail = 77,
  kelClassDataTransfer = 78,
  kelClassAddInForm = 79,
  kelClassTwain = 80,
  kelClassStringList = 81,
};

// State flags byte of every value.
enum : std::uint8_t {
  kelFlagFixedClass = 0x01,
  kelFlagAssigned = 0x02,
  kelFlagBlank = 0x04,
  kelFlagError = 0x08,
  kelFlagOwnsStorage = 0x10,
  kelFlagReadOnly = 0x20,
};

// In a record descriptor, bit 7 of a field's class byte: the field's name is followed by the
// image of its own shape (a nested record's descriptor, an array's element class and size).
constexpr std::uint8_t kelShapedField = 0x80;

// Number of operation slots of a class table: 0-359 are the slots that every value class
// shares, 360 and above the class-specific slots (the Array's and the DynArray's element
// operations, the stores into a TCursor, the Table's create-statement hooks up to 453). Every
// virtual entry of the vocabulary names a slot below this count.
constexpr int kelSlotCount = 454;
// Ids below this one are the value classes an AnyType can become.
constexpr int kelFirstObjectClass = 20;

// Class-id functions of the vocabulary, over its class records.
extern "C" {
// Image size in bytes of a value of the class (the record's classSize), 0 for ids without a record.
__attribute__((visibility("default"))) int kelDatumSize(unsigned classId);
// Class name of a class id in a static buffer that every call overwrites; null (and the internal
// error) for ids without a record.
__attribute__((visibility("default"))) char* kelGetClassNameOf(unsigned classId);
}
