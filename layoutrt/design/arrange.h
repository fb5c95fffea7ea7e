// The design window's arranging commands (arrange.cpp): each answers the command's result.
#pragma once
#include <cstdint>

#include "internal.h"

namespace layoutrt::lrarrange {
int alignSelection(UIManager* d, std::uint32_t command);
int restackSelection(UIManager* d, bool front);
int saveDesignAs(UIManager* d);
int toggleGrid(UIManager* d, std::uint32_t command);
int undoCommand(UIManager* d, bool redo);
}  // namespace layoutrt::lrarrange
