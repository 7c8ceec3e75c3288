// The performance counter as milliseconds since a moment taken from it
// (kernel32 QueryPerformanceCounter and QueryPerformanceFrequency).
#include "platform/clock.h"

LARGE_INTEGER ClockNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

// In floating point: a 64-bit integer division would bring in the runtime's
// helper and its unwind tables.
DWORD MsSince(LARGE_INTEGER start)
{
    static double msPerCount;
    if (msPerCount == 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        msPerCount = 1000.0 / (double)frequency.QuadPart;
    }
    return (DWORD)(LONG)((double)(ClockNow().QuadPart - start.QuadPart) * msPerCount);
}
