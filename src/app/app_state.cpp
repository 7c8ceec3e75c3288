// Bounded formatting into the tool's fixed 260-byte text fields (C runtime only).
#include "app/app_state.h"

#include <cstdarg>
#include <cstdio>

void FormatField(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = _vsnprintf(buffer, FIELD_LEN - 1, format, args);
    va_end(args);
    if (written < 0 || written >= FIELD_LEN - 1) buffer[FIELD_LEN - 1] = '\0';
}
