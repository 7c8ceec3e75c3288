// Bounded formatting into the tool's text buffers, and the one conversion of
// the tool's own code page 932 texts into UTF-16 (C runtime formatting,
// kernel32 conversion). Every format goes through
// msvcrt's _vsnprintf or _vsnwprintf: MinGW's own printf family would add its
// floating-point formatter to the exe, and the tool formats only integers and
// strings.
#include "core/text.h"

#include <cstdarg>
#include <cstdio>

static int FormatInto(char* buffer, size_t room, const char* format, va_list args)
{
    return _vsnprintf(buffer, room, format, args);
}

static int FormatInto(WCHAR* buffer, size_t room, const WCHAR* format, va_list args)
{
    return _vsnwprintf(buffer, room, format, args);
}

// Neither call terminates a text it had to cut, and both report the cut with
// a negative result (or one equal to the room given).
template <typename Char>
static size_t FormatBounded(Char* buffer, size_t size, const Char* format, va_list args)
{
    const int written = FormatInto(buffer, size - 1, format, args);
    if (written < 0 || (size_t)written >= size - 1) {
        buffer[size - 1] = 0;
        return size - 1;
    }
    return (size_t)written;
}

void FormatField(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatBounded(buffer, FIELD_LEN, format, args);
    va_end(args);
}

size_t FormatWideText(WCHAR* buffer, size_t size, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t length = FormatBounded(buffer, size, format, args);
    va_end(args);
    return length;
}

// The sources are compiled into this code page, whatever the system's is.
constexpr UINT TOOL_CODE_PAGE = 932;

void WidenToolText(const char* text, WCHAR* wide, size_t capacity)
{
    if (MultiByteToWideChar(TOOL_CODE_PAGE, 0, text, -1, wide, (int)capacity) == 0) wide[0] = 0;
}
