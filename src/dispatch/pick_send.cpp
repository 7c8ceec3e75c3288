// Pick and send: mouse capture and cursors during a pick, reading the strip,
// and delivering the user's message by send or post through the
// window-system seam (user32).
#include "dispatch/pick_send.h"

#include "app/tool_text.h"
#include "dispatch/catalog.h"
#include "inspect/overlay.h"
#include "inspect/tick.h"
#include "platform/window_system.h"

#include <windowsx.h>
#include <cstdlib>

const char sendTimeoutText[] = "タイムアウト";
const char sendErrorText[]   = "送信エラー";

static AppState* app;

void InitPickSend(AppState* state) { app = state; }

static HCURSOR SharedCursor(LPCSTR id)
{
    return (HCURSOR)LoadImageA(nullptr, id, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
}

static POINT ScreenPosition(LPARAM position)
{
    POINT point = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ClientToScreen(app->mainWindow, &point);
    return point;
}

static bool HoldsCapture() { return ws::GetCapture() == app->mainWindow; }

LRESULT OnListClick()
{
    app->pickMode = ID_MODE_FIXED;
    if (!HoldsCapture()) {
        ws::GetCursorPos(&app->point);
        ws::SetCapture(app->mainWindow);
        SetCursor(SharedCursor(IDC_CROSS));
        RepaintOverlay(RDW_INVALIDATE);
    }
    return 1;
}

LRESULT OnPickMouseMove(LPARAM position)
{
    if (!HoldsCapture()) return 0;
    app->point = ScreenPosition(position);
    RepaintOverlay(RDW_INVALIDATE);
    return 0;
}

LRESULT OnPickButtonUp(LPARAM position)
{
    if (!HoldsCapture()) return 0;
    ws::ReleaseCapture();
    HWND target = ws::WindowFromPoint(ScreenPosition(position));
    DispatchUserMessage(target);
    OnModeFollow();
    return 0;
}

void OnModeFollow()
{
    SetCursor(SharedCursor(IDC_ARROW));
    app->pickMode = ID_MODE_FOLLOW;
    RepaintOverlay(RDW_INVALIDATE);
}

void OnModeFixed()
{
    app->pickMode = ID_MODE_FIXED;
    ws::GetCursorPos(&app->point);
}

long ParseNumber(const char* text) { return strtol(text, nullptr, 0); }

static void ReadField(int id, char* buffer)
{
    buffer[0] = '\0';
    GetWindowTextA(GetDlgItem(app->mainWindow, id), buffer, FIELD_LEN);
}

// A typed number is never taken as an address in this process: where the
// platform follows a parameter, only 0 goes out, and to the tool's own windows
// only where the platform expects NULL too (their procedures follow the
// address directly). Returns the error code of a refusal, or 0.
static DWORD RefusedParam(ParamUse use, UINT_PTR value, bool ownWindow)
{
    if (use == PARAM_VALUE) return 0;
    if (value != 0) return ERROR_INVALID_ADDRESS;
    if (ownWindow && use == PARAM_ADDRESS) return ERROR_INVALID_ADDRESS;
    return 0;
}

static void FormatFailure(char* resultText, DWORD code)
{
    if (code == ERROR_TIMEOUT)
        FormatField(resultText, "%s", sendTimeoutText);
    else
        FormatField(resultText, "%s %lu", sendErrorText, (unsigned long)code);
}

static void Deliver(HWND target, const MessageEntry& entry, WPARAM wParam, LPARAM lParam,
                    char* resultText)
{
    DWORD process = 0;
    ws::GetWindowThreadAndProcess(target, &process);
    const bool own = process == GetCurrentProcessId();
    DWORD refused  = RefusedParam(entry.wParamUse, wParam, own);
    if (!refused) refused = RefusedParam(entry.lParamUse, (UINT_PTR)lParam, own);
    if (refused) {
        FormatFailure(resultText, refused);
        return;
    }
    if (IsDlgButtonChecked(app->mainWindow, IDC_SEND) != BST_CHECKED) {
        FormatField(resultText, "%d", (int)ws::PostUserMessage(target, entry.code, wParam, lParam));
        return;
    }
    LRESULT result = 0;
    DWORD failure  = 0;
    HoldTicks();
    const bool answered =
        ws::SendUserMessage(target, entry.code, wParam, lParam, &result, &failure);
    ReleaseTicks();
    if (answered)
        FormatField(resultText, "%d", (int)result);
    else
        FormatFailure(resultText, failure);
}

void DispatchUserMessage(HWND target)
{
    HWND resultField = GetDlgItem(app->mainWindow, IDC_RESULT);
    SetWindowTextA(resultField, "");

    char name[FIELD_LEN], wText[FIELD_LEN], lText[FIELD_LEN];
    ReadField(IDC_MSG, name);
    ReadField(IDC_WPARAM, wText);
    ReadField(IDC_LPARAM, lText);

    const MessageEntry* entry = FindMessage(name);
    if (!entry) {
        WCHAR text[FIELD_LEN], caption[FIELD_LEN];
        WidenToolText("MSGコードエラー", text, FIELD_LEN);
        WidenToolText("メッセージ", caption, FIELD_LEN);
        MessageBoxW(app->mainWindow, text, caption, MB_OK);
        return;
    }
    const LPARAM lParam = (LPARAM)ParseNumber(lText);
    const WPARAM wParam = (WPARAM)ParseNumber(wText);

    char resultText[FIELD_LEN];
    Deliver(target, *entry, wParam, lParam, resultText);
    SetToolText(resultField, resultText);
}
