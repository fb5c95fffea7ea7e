// Catalogues: the public header of the service, kept here for the sources that include it by
// its short name.
#pragma once
#include "coresvc/catalog.h"
