// Pick and send: mouse capture and cursors during a pick, reading the strip,
// and delivering the user's message, with typed numbers or a typed text in
// buffers of the tool's own, by send or post through the window-system seam
// (user32).
#include "dispatch/pick_send.h"

#include "core/text.h"
#include "dispatch/catalog.h"
#include "dispatch/typed_param.h"
#include "platform/window_system.h"

#include <windowsx.h>
#include <cstring>

// Shown instead of a number when a synchronous send was abandoned because the
// target did not answer; and, followed by the platform's error code in
// decimal, when a message was refused or could not be delivered.
static const char sendTimeoutText[] = "タイムアウト";
static const char sendErrorText[]   = "送信エラー";

static HCURSOR SharedCursor(LPCSTR id)
{
    return (HCURSOR)LoadImageA(nullptr, id, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
}

static POINT ScreenPosition(LPARAM position)
{
    POINT point = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ClientToScreen(app.mainWindow, &point);
    return point;
}

static bool HoldsCapture() { return ws::GetCapture() == app.mainWindow; }

bool ArmPick()
{
    app.pickMode = ID_MODE_FIXED;
    if (HoldsCapture()) return false;
    ws::GetCursorPos(&app.point);
    ws::SetCapture(app.mainWindow);
    SetCursor(SharedCursor(IDC_CROSS));
    return true;
}

bool MovePick(LPARAM position)
{
    if (!HoldsCapture()) return false;
    app.point = ScreenPosition(position);
    return true;
}

bool EndPick(LPARAM position)
{
    if (!HoldsCapture()) return false;
    ws::ReleaseCapture();
    HWND target = ws::WindowFromPoint(ScreenPosition(position));
    DispatchUserMessage(target);
    FollowCursor();
    return true;
}

void FollowCursor()
{
    SetCursor(SharedCursor(IDC_ARROW));
    app.pickMode = ID_MODE_FOLLOW;
}

void FixPoint()
{
    app.pickMode = ID_MODE_FIXED;
    ws::GetCursorPos(&app.point);
}

static void ReadName(char* name)
{
    name[0] = '\0';
    GetWindowTextA(GetDlgItem(app.mainWindow, IDC_MSG), name, FIELD_LEN);
}

// The parameter fields are read in UTF-16, so that a text goes out as typed.
// False when the field holds more than the buffer takes: a number is read
// from what it takes, a text is not sent.
static bool ReadParamField(int id, WCHAR* buffer)
{
    HWND field = GetDlgItem(app.mainWindow, id);
    buffer[0]  = L'\0';
    GetWindowTextW(field, buffer, FIELD_LEN);
    return GetWindowTextLengthW(field) < FIELD_LEN;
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

static void FormatFailure(WCHAR* resultText, DWORD code)
{
    char text[FIELD_LEN];
    if (code == ERROR_TIMEOUT)
        FormatField(text, "%s", sendTimeoutText);
    else
        FormatField(text, "%s %lu", sendErrorText, (unsigned long)code);
    WidenToolText(text, resultText, FIELD_LEN);
}

static void FormatAnswer(WCHAR* resultText, LRESULT answer)
{
    FormatWideText(resultText, FIELD_LEN, L"%d", (int)answer);
}

static bool SendChosen() { return IsDlgButtonChecked(app.mainWindow, IDC_SEND) == BST_CHECKED; }

static void Deliver(HWND target, const MessageEntry& entry, WPARAM wParam, LPARAM lParam,
                    WCHAR* resultText)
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
    if (!SendChosen()) {
        FormatAnswer(resultText, ws::PostUserMessage(target, entry.code, wParam, lParam));
        return;
    }
    LRESULT result = 0;
    DWORD failure  = 0;
    HoldTicks();
    const bool answered =
        ws::SendUserMessage(target, entry.code, wParam, lParam, &result, &failure);
    ReleaseTicks();
    if (answered)
        FormatAnswer(resultText, result);
    else
        FormatFailure(resultText, failure);
}

// A text goes out from a parcel of the tool's own, never smaller than the
// target is told. A send's parcel is its own, from the heap: a send that was
// abandoned keeps it until the platform is done with it. A post (which the
// platform refuses for these messages) uses the one static parcel.
constexpr WPARAM TEXT_OUT_MAX = 32767;

struct TextParcel {
    COPYDATASTRUCT copyData;
    WCHAR in[FIELD_LEN];
    WCHAR out[TEXT_OUT_MAX + 1];
};

static TextParcel postedParcel;

// Puts the text where the message takes it and sets lParam (and for
// WM_COPYDATA wParam, the sender's window) to it. Returns the error code of a
// refusal, or 0: only messages whose text the platform carries take one, and
// a buffer to write into needs a size the platform copies.
static DWORD PlaceText(const MessageEntry& entry, const TypedParam& text, TextParcel* parcel,
                       WPARAM* wParam, LPARAM* lParam)
{
    const size_t bytes = (text.length + 1) * sizeof(WCHAR);
    switch (entry.textUse) {
    case TEXT_NONE: return ERROR_INVALID_PARAMETER;
    case TEXT_IN:
        memcpy(parcel->in, text.text, bytes);
        *lParam = (LPARAM)parcel->in;
        return 0;
    case TEXT_OUT: {
        if (*wParam == 0 || *wParam > TEXT_OUT_MAX) return ERROR_INVALID_PARAMETER;
        if (text.length >= *wParam) return ERROR_INSUFFICIENT_BUFFER;
        memset(parcel->out, 0, (*wParam + 1) * sizeof(WCHAR));
        memcpy(parcel->out, text.text, text.length * sizeof(WCHAR));
        *lParam = (LPARAM)parcel->out;
        return 0;
    }
    case TEXT_COPYDATA:
        memcpy(parcel->in, text.text, bytes);
        parcel->copyData = {0, (DWORD)bytes, parcel->in};
        *wParam          = (WPARAM)app.mainWindow;
        *lParam          = (LPARAM)&parcel->copyData;
        return 0;
    }
    return ERROR_INVALID_PARAMETER;
}

// The answer, then the text the target wrote, in double quotes. A text too
// long for the field loses its end and closing quote, and never keeps half of
// a surrogate pair.
static void FormatTextOut(WCHAR* resultText, LRESULT answer, WCHAR* out, WPARAM size)
{
    out[size]           = L'\0';
    const size_t length = FormatWideText(resultText, FIELD_LEN, L"%d \"%ls\"", (int)answer, out);
    resultText[CutWithoutSplittingPair(resultText, length, FIELD_LEN - 1)] = L'\0';
}

static void PostText(HWND target, const MessageEntry& entry, WPARAM wParam, const TypedParam& text,
                     WCHAR* resultText)
{
    LPARAM lParam       = 0;
    const DWORD refused = PlaceText(entry, text, &postedParcel, &wParam, &lParam);
    if (refused)
        FormatFailure(resultText, refused);
    else if (ws::PostUserText(target, entry.code, wParam, lParam))
        FormatAnswer(resultText, 1);
    else
        FormatFailure(resultText, GetLastError());
}

static void SendText(HWND target, const MessageEntry& entry, WPARAM wParam, const TypedParam& text,
                     WCHAR* resultText)
{
    void* parcel = HeapAlloc(GetProcessHeap(), 0, sizeof(TextParcel));
    if (!parcel) {
        FormatFailure(resultText, ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    LPARAM lParam       = 0;
    const DWORD refused = PlaceText(entry, text, (TextParcel*)parcel, &wParam, &lParam);
    LRESULT result      = 0;
    DWORD failure       = refused;
    HoldTicks();
    const bool answered = !refused && ws::SendUserText(target, entry.code, wParam, lParam, &parcel,
                                                       &result, &failure);
    ReleaseTicks();
    if (!answered)
        FormatFailure(resultText, failure);
    else if (entry.textUse == TEXT_OUT)
        FormatTextOut(resultText, result, ((TextParcel*)parcel)->out, wParam);
    else
        FormatAnswer(resultText, result);
    if (parcel) HeapFree(GetProcessHeap(), 0, parcel);
}

// A send waits for its answer while the tool answers other programs; no pick
// ends meanwhile, so that no send runs inside another's wait.
static bool dispatching;

void DispatchUserMessage(HWND target)
{
    if (dispatching) return;
    HWND resultField = GetDlgItem(app.mainWindow, IDC_RESULT);
    SetWindowTextA(resultField, "");

    char name[FIELD_LEN];
    WCHAR wText[FIELD_LEN], lText[FIELD_LEN];
    ReadName(name);
    ReadParamField(IDC_WPARAM, wText);
    const bool lWhole = ReadParamField(IDC_LPARAM, lText);

    const MessageEntry* entry = FindMessage(name);
    if (!entry) {
        WCHAR text[FIELD_LEN], caption[FIELD_LEN];
        WidenToolText("MSGコードエラー", text, FIELD_LEN);
        WidenToolText("メッセージ", caption, FIELD_LEN);
        MessageBoxW(app.mainWindow, text, caption, MB_OK);
        return;
    }
    TypedParam lTyped, wTyped;
    ParseParam(lText, &lTyped);
    ParseParam(wText, &wTyped);

    // No message takes a text in wParam.
    WCHAR resultText[FIELD_LEN];
    dispatching = true;
    if (wTyped.isText)
        FormatFailure(resultText, ERROR_INVALID_PARAMETER);
    else if (lTyped.isText && !lWhole)
        FormatFailure(resultText, ERROR_INSUFFICIENT_BUFFER);
    else if (lTyped.isText && SendChosen())
        SendText(target, *entry, (WPARAM)wTyped.number, lTyped, resultText);
    else if (lTyped.isText)
        PostText(target, *entry, (WPARAM)wTyped.number, lTyped, resultText);
    else
        Deliver(target, *entry, (WPARAM)wTyped.number, (LPARAM)lTyped.number, resultText);
    dispatching = false;
    SetWindowTextW(resultField, resultText);
}
