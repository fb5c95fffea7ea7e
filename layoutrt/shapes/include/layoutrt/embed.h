// Automatic embedding: the container that should hold an object placed over it. Flag 1: the
// object's current container is no candidate; flag 2: the object is moved into the container
// found. Without a first container the search starts at the object's document.
#pragma once
#include "layoutrt/layoutrt.h"

LRTAPI UIObject* FMautoEmbedSelf(UIObject* object, int flags, UIObject* first);
