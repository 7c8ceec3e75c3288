// The one conversion of the tool's own code page 932 texts into UTF-16, and
// the window texts set from them (kernel32 conversion, user32 window texts).
#include "app/tool_text.h"

#include "app/app_state.h"

// The sources are compiled into this code page, whatever the system's is.
constexpr UINT TOOL_CODE_PAGE = 932;

void WidenToolText(const char* text, WCHAR* wide, size_t capacity)
{
    if (MultiByteToWideChar(TOOL_CODE_PAGE, 0, text, -1, wide, (int)capacity) == 0) wide[0] = 0;
}

BOOL SetToolText(HWND window, const char* text)
{
    WCHAR wide[FIELD_LEN];
    WidenToolText(text, wide, FIELD_LEN);
    return SetWindowTextW(window, wide);
}
