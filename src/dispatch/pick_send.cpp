// Pick and send: mouse capture and cursors during a pick, reading the strip,
// and delivering the user's message by send or post through the
// window-system seam (user32).
#include "dispatch/pick_send.h"

#include "dispatch/catalog.h"
#include "inspect/overlay.h"
#include "platform/window_system.h"

#include <windowsx.h>
#include <cstdlib>

const char sendTimeoutText[] = "タイムアウト";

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

void DispatchUserMessage(HWND target)
{
    HWND resultField = GetDlgItem(app->mainWindow, IDC_RESULT);
    SetWindowTextA(resultField, "");

    char name[FIELD_LEN], wText[FIELD_LEN], lText[FIELD_LEN];
    ReadField(IDC_MSG, name);
    ReadField(IDC_WPARAM, wText);
    ReadField(IDC_LPARAM, lText);

    uint32_t code = 0;
    if (!LookupMessage(name, &code)) {
        MessageBoxA(app->mainWindow, "MSGコードエラー", "メッセージ", MB_OK);
        return;
    }
    const LPARAM lParam = (LPARAM)ParseNumber(lText);
    const WPARAM wParam = (WPARAM)ParseNumber(wText);

    char resultText[FIELD_LEN];
    if (IsDlgButtonChecked(app->mainWindow, IDC_SEND) == BST_CHECKED) {
        LRESULT result = 0;
        if (ws::SendUserMessage(target, code, wParam, lParam, &result))
            FormatField(resultText, "%d", (int)result);
        else
            FormatField(resultText, "%s", sendTimeoutText);
    } else {
        FormatField(resultText, "%d", (int)ws::PostUserMessage(target, code, wParam, lParam));
    }
    SetWindowTextA(resultField, resultText);
}
