// The tool's own texts on screen: stored as code page 932 (Shift_JIS) bytes,
// shown through the wide calls so that they read right whatever the system's
// ANSI code page is.
#pragma once

#include <windows.h>

#include <cstddef>

// The code page 932 text as UTF-16 into `wide`, NUL-terminated. No character
// of the code page takes more units than bytes, so a text always fits in a
// capacity of its byte length plus one; one that does not is left empty.
void WidenToolText(const char* text, WCHAR* wide, size_t capacity);

// Sets the window text of one of the tool's own windows through the wide call;
// for texts of up to FIELD_LEN - 1 bytes.
BOOL SetToolText(HWND window, const char* text);
