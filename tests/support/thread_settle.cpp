// Keeps a program from ending while one of its threads is still starting: a
// TLS callback records each thread that has finished its attach step, and a
// thread snapshot (kernel32 tool help) lists those the system already knows.
//
// Under Wine on i386, ending a process stops every other thread of it. A
// thread caught in its first moments (the server knows it, but its %gs is not
// saved yet) takes the stop signal with a %gs of 0 and faults, and the whole
// process then dies of SIGSEGV after its work is done. GoogleTest starts such
// threads itself (a watcher for thread-local values, the first time a thread
// reports a result), often in a short test's last millisecond.
#include "thread_settle.h"

#include <windows.h>
#include <tlhelp32.h>

#include <iterator>

// Ids of the threads that have run DLL_THREAD_ATTACH and not yet detached;
// the main thread never attaches. A test program runs a few dozen at most.
static volatile LONG attachedThreads[1024];

static void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID)
{
    const LONG self = (LONG)GetCurrentThreadId();
    if (reason == DLL_THREAD_ATTACH) {
        for (volatile LONG& slot : attachedThreads)
            if (InterlockedCompareExchange(&slot, self, 0) == 0) return;
    } else if (reason == DLL_THREAD_DETACH) {
        for (volatile LONG& slot : attachedThreads)
            if (InterlockedCompareExchange(&slot, 0, self) == self) return;
    }
}

// Run by the C runtime's TLS directory for every thread of the process; the
// section name places it among the image's TLS callbacks.
extern "C" __attribute__((used, section(".CRT$XLT")))
const PIMAGE_TLS_CALLBACK threadSettleCallback = OnThreadEvent;

static bool HasAttached(DWORD thread)
{
    for (volatile LONG& slot : attachedThreads)
        if ((DWORD)slot == thread) return true;
    return false;
}

// True when every thread of this process but the caller has attached (or
// when no snapshot can be taken: there is then nothing to wait for).
static bool AllThreadsAttached()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return true;
    const DWORD process = GetCurrentProcessId(), self = GetCurrentThreadId();
    THREADENTRY32 entry = {};
    entry.dwSize        = sizeof entry;
    bool settled        = true;
    BOOL more           = Thread32First(snapshot, &entry);
    while (more && settled) {
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self)
            settled = HasAttached(entry.th32ThreadID);
        more = Thread32Next(snapshot, &entry);
    }
    CloseHandle(snapshot);
    return settled;
}

void WaitForThreadsToSettle()
{
    const DWORD start = GetTickCount();
    while (!AllThreadsAttached() && GetTickCount() - start < 10000) Sleep(1);
}
