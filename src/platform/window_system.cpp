// Window-system calls that need more than a forward: bounded WM_GETTEXT and
// bounded sends to foreign windows (user32).
#include "platform/window_system.h"

#include "app/app_state.h"

#include <cstring>

static_assert(sizeof(GUITHREADINFO) == 48, "GUITHREADINFO is 48 bytes on this platform");

namespace ws {

void GetClassName(HWND window, char* buffer)
{
    buffer[0] = '\0';
    if (::GetClassNameA(window, buffer, FIELD_LEN) == 0) buffer[0] = '\0';
}

// A send to another thread of this process passes the buffer unmarshalled; if
// it times out, that thread may still write the text later. It then lands in
// this scratch buffer, never in a caller's stack frame.
static char textScratch[FIELD_LEN];

bool GetWindowText(HWND window, char* buffer)
{
    buffer[0]      = '\0';
    textScratch[0] = '\0';
    DWORD_PTR length = 0;
    ::SetLastError(0);
    // The text is taken from the buffer, as a plain SendMessageA caller would.
    LRESULT answered = ::SendMessageTimeoutA(window, WM_GETTEXT, FIELD_LEN, (LPARAM)textScratch,
                                             SMTO_ABORTIFHUNG, textTimeoutMs, &length);
    if (answered == 0) return ::GetLastError() != ERROR_TIMEOUT;
    size_t copied = strnlen(textScratch, FIELD_LEN - 1);
    memcpy(buffer, textScratch, copied);
    buffer[copied] = '\0';
    return true;
}

BOOL GetGUIThreadInfo(DWORD thread, GUITHREADINFO* info)
{
    memset(info, 0, sizeof *info);
    info->cbSize = sizeof *info;
    return ::GetGUIThreadInfo(thread, info);
}

bool SendUserMessage(HWND target, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    DWORD_PTR answer = 0;
    ::SetLastError(0);
    LRESULT sent = ::SendMessageTimeoutA(target, code, wParam, lParam,
                                         SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG,
                                         sendTimeoutMs, &answer);
    *result = (LRESULT)answer;
    return sent != 0 || ::GetLastError() != ERROR_TIMEOUT;
}

} // namespace ws
