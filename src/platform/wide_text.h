// UTF-16 texts cut to fit a buffer: the one rule that a cut never keeps the
// first half of a character written with a surrogate pair.
#pragma once

#include <windows.h>

#include <cstddef>

// The length to keep of a text of `length` units in a buffer that holds `room`
// of them. A text that fills the room may have been cut there, by the window
// that gave it or by the buffer; it then loses a first half left at its end.
inline size_t CutWithoutSplittingPair(const WCHAR* text, size_t length, size_t room)
{
    if (length < room) return length;
    return room > 0 && IS_HIGH_SURROGATE(text[room - 1]) ? room - 1 : room;
}
