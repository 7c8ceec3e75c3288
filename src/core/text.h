// The tool's text buffers and their bounded formatting, and the tool's own
// texts on screen: stored as code page 932 (Shift_JIS) bytes, shown through
// the wide calls so that they read right whatever the system's ANSI code page
// is.
#pragma once

#include "platform/wide_text.h"

#include <windows.h>

#include <cstddef>

// Every text buffer the tool fills from the platform or formats itself.
constexpr int FIELD_LEN = 260;

// printf-style formatting into a FIELD_LEN buffer; output that would not fit
// is cut at FIELD_LEN - 1 bytes and always NUL-terminated.
void FormatField(char* buffer, const char* format, ...);
// The same for UTF-16 text into a buffer of `size` units (at least 1), in
// msvcrt's wide conventions: "%ls" for a UTF-16 string argument; returns the
// length written, at most size - 1.
size_t FormatWideText(WCHAR* buffer, size_t size, const WCHAR* format, ...);

// The code page 932 text as UTF-16 into `wide`, NUL-terminated. No character
// of the code page takes more units than bytes, so a text always fits in a
// capacity of its byte length plus one; one that does not is left empty.
void WidenToolText(const char* text, WCHAR* wide, size_t capacity);
