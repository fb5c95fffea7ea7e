// The clipboard of Ole values: an object travels as the bytes of its storage record in the
// native OLE field form, under "Embed Source" (and "Link Source" for a linked object).
#pragma once
#include <cstdint>
#include <vector>

#include <windows.h>

namespace krole {
// Whether the clipboard holds data of the format.
bool clipboardHolds(UINT format);
// Replaces the clipboard's contents with the bytes under each format; false when the clipboard
// could not be opened or took none of them (the clipboard is then left as it was or empty).
bool clipboardPut(const std::vector<UINT>& formats, const std::vector<std::uint8_t>& bytes);
// The bytes held under the format; false when there are none.
bool clipboardGet(UINT format, std::vector<std::uint8_t>* bytes);
}  // namespace krole
