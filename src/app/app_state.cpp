// Bounded formatting into the tool's text buffers (C runtime only). Every
// format goes through msvcrt's _vsnprintf: MinGW's own printf family would
// add its floating-point formatter to the exe, and the tool formats only
// integers and strings.
#include "app/app_state.h"

#include <cstdarg>
#include <cstdio>

// _vsnprintf does not terminate a text it had to cut, and reports the cut
// with a negative result (or one equal to the room given).
static size_t FormatBounded(char* buffer, size_t size, const char* format, va_list args)
{
    const int written = _vsnprintf(buffer, size - 1, format, args);
    if (written < 0 || (size_t)written >= size - 1) {
        buffer[size - 1] = '\0';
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

size_t FormatText(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t length = FormatBounded(buffer, size, format, args);
    va_end(args);
    return length;
}
