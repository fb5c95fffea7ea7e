// What the forms engine does for a scan acquired into one of its objects (Twain's acquire to a
// UIObject): a table it registers when it starts (the forms engine stands above the class
// library). Without it no object can be designated and such an acquisition answers False.
#pragma once
#include "kelrun/kelrunapi.h"
#include <cstdint>

#include "kelrun/RTL/datum.h"

struct BitmapRec;

// Object types of the forms engine that take a picture.
constexpr int kelObjectTypeField = 8, kelObjectTypeGraphic = 27;

struct kelPictureTargetServices {
  // The object a UIObject value designates, attached relative to the current self (its attach
  // check); 0 when it designates none (the check has logged why).
  std::uint32_t (*attach)(kelDatum* value);
  int (*objectType)(std::uint32_t object);
  // Whether the form that holds the object is in edit mode.
  bool (*inEditMode)(std::uint32_t object);
  // Writes a picture (borrowed: the object keeps a copy) as the object's Value; false when the
  // object refuses it.
  bool (*putPicture)(std::uint32_t object, const BitmapRec* picture);
};
// Registers the table (null withdraws it).
KELCPPAPI void kelSetPictureTargetServices(const kelPictureTargetServices* services);
KELCPPAPI const kelPictureTargetServices* kelGetPictureTargetServices();
