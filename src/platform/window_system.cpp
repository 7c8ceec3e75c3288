// Window-system calls that need more than a forward: bounded WM_GETTEXT, and
// the user's send, awaited until answered, the target hangs or the user
// presses Esc; a send that carries a pointer is made by a short-lived thread
// of its own (user32, kernel32 threads).
#include "platform/window_system.h"

#include "platform/system_proc.h"
#include "platform/wide_text.h"
#include "platform/worker.h"

#include <cstring>

static_assert(sizeof(GUITHREADINFO) == 48, "GUITHREADINFO is 48 bytes on this platform");

namespace ws {

void GetClassName(HWND window, WCHAR* buffer, size_t size)
{
    buffer[0] = L'\0';
    if (::GetClassNameW(window, buffer, (int)size) == 0) buffer[0] = L'\0';
}

// A send to another thread of this process passes the buffer unmarshalled; if
// it times out, that thread may still write the text later. It then lands in
// this scratch buffer, never in a caller's stack frame.
static WCHAR textScratch[WINDOW_TEXT_MAX];

bool GetWindowText(HWND window, WCHAR* buffer, size_t size, UINT timeoutMs)
{
    if (size > WINDOW_TEXT_MAX) size = WINDOW_TEXT_MAX;
    buffer[0]        = L'\0';
    DWORD_PTR length = 0;
    // A window may answer a length without writing its zero there, or write
    // less than it answers: what an earlier read left must not show through.
    memset(textScratch, 0, sizeof textScratch);
    // A timeout of 0 would wait for a hung window without bound.
    if (timeoutMs == 0) timeoutMs = 1;
    ::SetLastError(0);
    LRESULT answered = ::SendMessageTimeoutW(window, WM_GETTEXT, size, (LPARAM)textScratch,
                                             SMTO_ABORTIFHUNG, timeoutMs, &length);
    if (answered == 0) return ::GetLastError() != ERROR_TIMEOUT;
    const size_t answeredLength = length < size - 1 ? length : size - 1;
    size_t copied               = 0;
    while (copied < answeredLength && textScratch[copied]) ++copied;
    copied = CutWithoutSplittingPair(textScratch, copied, size - 1);
    memcpy(buffer, textScratch, copied * sizeof(WCHAR));
    buffer[copied] = L'\0';
    return true;
}

BOOL GetGUIThreadInfo(DWORD thread, GUITHREADINFO* info)
{
    memset(info, 0, sizeof *info);
    info->cbSize = sizeof *info;
    return ::GetGUIThreadInfo(thread, info);
}

// The send is made asynchronous and awaited here because Wine ends a
// SendMessageTimeoutA after its timeout even when the target keeps pumping
// messages (SMTO_NOTIMEOUTIFNOTHUNG is ignored there), which would report a
// slow but healthy window as hung. While waiting, only sent messages are
// handled, as a synchronous send does: the tool's own window neither repaints
// nor ticks, but it answers the system and other programs. The wait ends with
// the answer, or when the target's thread is hung (no message taken for five
// seconds), or when the target window is gone and no answer came within
// sendTimeoutMs of the send, or when the user presses Esc in the tool: a
// target in a modal loop (a dialog it opened, a move loop) pumps, so it is
// never hung, and may not answer for as long as the loop lasts.
static ULONG_PTR sendSerial; // the send being waited for
static bool sendAnswered;
static LRESULT sendAnswer;

static void CALLBACK OnSendAnswered(HWND, UINT, ULONG_PTR serial, LRESULT answer)
{
    // An abandoned send may still be answered later; only the current one counts.
    if (serial != sendSerial) return;
    sendAnswered = true;
    sendAnswer   = answer;
}

// A send that fails without a last error has left its status in the result
// (Wine does so when copying a parameter faults); the user sees its Win32 code.
static DWORD FailureCode(DWORD error, DWORD_PTR status)
{
    if (error != 0 || status == 0) return error;
    typedef ULONG(WINAPI * StatusToErrorFn)(LONG);
    auto toError = LoadedProc<StatusToErrorFn>("ntdll.dll", "RtlNtStatusToDosError");
    return toError ? toError((LONG)status) : 0;
}

// Esc pressed in the tool, seen without taking any other input but keys: a
// key press waiting in the queue (keys go to this queue only while a window
// of this thread is in front), or the key held down now while one is. The
// key presses that came before it are taken from the queue too: keys pressed
// at the waiting tool would otherwise hide an Esc behind them.
static bool EscapePressed()
{
    MSG key;
    while (::PeekMessageA(&key, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | PM_QS_INPUT))
        if (key.wParam == VK_ESCAPE) return true;
    HWND front = ::GetForegroundWindow();
    return front && ::GetWindowThreadProcessId(front, nullptr) == ::GetCurrentThreadId() &&
           (::GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

// Set once the tool closes: nothing is left to show an answer in, nor to
// press Esc in, so no wait goes on.
static bool closing;

void AbandonWaits() { closing = true; }

// Waits for the send's end: the thread that makes it (`sender`), or, with no
// sender, the answer to the asynchronous send. False when the wait ended
// otherwise, with *failure set; ERROR_TIMEOUT as set by the caller when the
// target hung or the user abandoned the send.
static bool AwaitSend(HWND target, HANDLE sender, DWORD* failure)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (WaitAnswering(sender, ::GetTickCount(), 50, &sendAnswered)) return true;
        // An answer that comes later is ignored: the next send waits for a serial of its own.
        if (closing || EscapePressed()) return false;
        if (::IsHungAppWindow(target)) return false;
        if (!::IsWindow(target) && ::GetTickCount() - start >= sendTimeoutMs) {
            *failure = ERROR_INVALID_WINDOW_HANDLE;
            return false;
        }
    }
}

// A message that carries a pointer goes to another thread only by a
// synchronous send, which waits for as long as the target takes; a thread of
// the tool's own makes it, so that the tool's wait ends as an asynchronous
// send's does. Shared by the two threads; whichever lets go of it last frees
// it, and the parcel with it once the wait was abandoned: the send may still
// read it, and a late answer write into it.
struct PointerSend {
    WorkerJob job;
    HWND target;
    UINT code;
    WPARAM wParam;
    LPARAM lParam;
    bool wide;
    void* parcel;
    LRESULT sent;
    DWORD_PTR answer;
    DWORD error;
    LONG abandoned;
};

static void ReleasePointerSend(WorkerJob* job)
{
    PointerSend* send = (PointerSend*)job;
    if (send->abandoned && send->parcel) ::HeapFree(::GetProcessHeap(), 0, send->parcel);
    ::HeapFree(::GetProcessHeap(), 0, send);
}

static void RunPointerSend(WorkerJob* job)
{
    PointerSend* send = (PointerSend*)job;
    ::SetLastError(0);
    send->sent  = send->wide
                      ? ::SendMessageTimeoutW(send->target, send->code, send->wParam, send->lParam,
                                              SMTO_NORMAL, INFINITE, &send->answer)
                      : ::SendMessageTimeoutA(send->target, send->code, send->wParam, send->lParam,
                                              SMTO_NORMAL, INFINITE, &send->answer);
    send->error = ::GetLastError();
}

static bool SendFromThread(HWND target, UINT code, WPARAM wParam, LPARAM lParam, bool wide,
                           void** parcel, LRESULT* result, DWORD* failure)
{
    PointerSend* send =
        (PointerSend*)NewJob(sizeof(PointerSend), RunPointerSend, ReleasePointerSend);
    if (!send) {
        *failure = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    send->target  = target;
    send->code    = code;
    send->wParam  = wParam;
    send->lParam  = lParam;
    send->wide    = wide;
    send->parcel  = *parcel;
    HANDLE thread = StartWorker(&send->job);
    if (!thread) {
        *failure = ::GetLastError();
        return false;
    }
    const bool ended     = AwaitSend(target, thread, failure);
    const bool delivered = ended && send->sent != 0;
    if (delivered)
        *result = (LRESULT)send->answer;
    else if (ended)
        *failure = FailureCode(send->error, send->answer);
    if (!ended) {
        InterlockedExchange(&send->abandoned, 1);
        *parcel = nullptr;
    }
    ::CloseHandle(thread);
    LetGoOfJob(&send->job);
    return delivered;
}

bool SendUserMessage(HWND target, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result,
                     DWORD* failure)
{
    *result  = 0;
    *failure = ERROR_TIMEOUT;
    if (::GetWindowThreadProcessId(target, nullptr) == ::GetCurrentThreadId()) {
        *result = ::SendMessageA(target, code, wParam, lParam);
        return true;
    }
    if (::IsHungAppWindow(target)) return false;

    const ULONG_PTR serial = ++sendSerial;
    sendAnswered           = false;
    ::SetLastError(0);
    if (!::SendMessageCallbackA(target, code, wParam, lParam, OnSendAnswered, serial)) {
        const DWORD error = ::GetLastError();
        void* noParcel    = nullptr;
        if (error == ERROR_MESSAGE_SYNC_ONLY)
            return SendFromThread(target, code, wParam, lParam, false, &noParcel, result, failure);
        *failure = FailureCode(error, 0);
        return false;
    }
    if (!AwaitSend(target, nullptr, failure)) return false;
    *result = sendAnswer;
    return true;
}

bool SendUserText(HWND target, UINT code, WPARAM wParam, LPARAM lParam, void** parcel,
                  LRESULT* result, DWORD* failure)
{
    *result  = 0;
    *failure = ERROR_TIMEOUT;
    if (::GetWindowThreadProcessId(target, nullptr) == ::GetCurrentThreadId()) {
        *result = ::SendMessageW(target, code, wParam, lParam);
        return true;
    }
    if (::IsHungAppWindow(target)) return false;
    return SendFromThread(target, code, wParam, lParam, true, parcel, result, failure);
}

} // namespace ws
