// Main window layout: the ten-control strip laid out by weight, the radio
// button tooltips, the status bar, the list's place and the minimum size
// (user32 windows, comctl32 status bar and tooltip).
#include "app/layout.h"

#include "app/dpi.h"
#include "app/tool_text.h"
#include "inspect/hierarchy.h"
#include "inspect/overlay.h"

#include <commctrl.h>
#include <cstring>
#include <iterator>

// clang-format off
const ControlSpec controlTable[] = {
    // weight caption    id                className   style       check tip
    {1, "Send",    IDC_SEND,         "Button",   0x00020C09, 1, ""},
    {1, "Post",    IDC_POST,         "Button",   0x00000C09, 0, ""},
    {1, "Lresult", IDC_RESULT_LABEL, "Static",   0x00000200, 0, ""},
    {1, "",        IDC_RESULT,       "Edit",     0x00000080, 0, ""},
    {1, "Msg",     IDC_MSG_LABEL,    "Static",   0x00000200, 0, ""},
    {4, "",        IDC_MSG,          "ComboBox", 0x00210143, 0, ""},
    {1, "wParam",  IDC_WPARAM_LABEL, "Static",   0x00000200, 0, ""},
    {1, "",        IDC_WPARAM,       "Edit",     0x00010080, 0, ""},
    {1, "lParam",  IDC_LPARAM_LABEL, "Static",   0x00000200, 0, ""},
    {1, "",        IDC_LPARAM,       "Edit",     0x00010080, 0, ""},
};
// clang-format on
static_assert(std::size(controlTable) == CONTROL_COUNT, "the strip has ten controls");
// The combo box cell with its list dropped down.
constexpr int DROPPED_HEIGHT   = 6 * STRIP_HEIGHT;
constexpr int MIN_CLIENT_EXTRA = 104; // client height above the status bar, at least
constexpr int TIP_MAX_WIDTH    = 200;
static_assert(sizeof(TOOLINFOA) == 48, "TOOLINFOA is 48 bytes on this platform");

HWND controlWindows[CONTROL_COUNT];
HWND statusBar;
int32_t statusBarHeight;
HWND tooltip;
int32_t listHeight;
int32_t minTrackWidth;
int32_t minTrackHeight;

static int32_t TotalWeight()
{
    int32_t total = 0;
    for (const ControlSpec& entry : controlTable) total += entry.weight;
    return total;
}

static bool IsComboBox(const ControlSpec& entry)
{
    return strcmp(entry.className, "ComboBox") == 0;
}

RECT StripCell(int clientLeft, int clientWidth, size_t index)
{
    const int32_t total = TotalWeight();
    RECT cell           = {clientLeft, 0, clientLeft, Scale(STRIP_HEIGHT)};
    for (size_t i = 0;; ++i) {
        cell.right = cell.left + (clientWidth * controlTable[i].weight) / total;
        if (i == index) break;
        OffsetRect(&cell, cell.right - cell.left, 0);
    }
    if (IsComboBox(controlTable[index])) cell.bottom = cell.top + Scale(DROPPED_HEIGHT);
    return cell;
}

static void AddTooltip(HWND main, HWND control, const ControlSpec& entry)
{
    TOOLINFOA info = {};
    info.cbSize    = sizeof info;
    info.uFlags    = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd      = main;
    info.uId       = (UINT_PTR)control;
    GetClientRect(main, &info.rect);
    info.lpszText = const_cast<char*>(entry.tipText[0] ? entry.tipText : entry.caption);
    SendMessageA(tooltip, TTM_DELTOOLA, 0, (LPARAM)&info);
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, (LPARAM)&info);
}

// The edit fields are Unicode windows: the result field shows the tool's own
// texts and texts read from other windows, and the wParam and lParam fields
// take whatever the user types; an ANSI window would take them through the
// system's code page.
static HWND CreateStripControl(HWND main, const ControlSpec& entry, const RECT& cell,
                               HINSTANCE instance)
{
    const DWORD style = entry.style | WS_CHILD | WS_VISIBLE;
    const int width = cell.right - cell.left, height = cell.bottom - cell.top;
    HMENU id = (HMENU)(INT_PTR)entry.id;
    if (strcmp(entry.className, "Edit") != 0)
        return CreateWindowExA(WS_EX_CLIENTEDGE, entry.className, entry.caption, style, cell.left,
                               cell.top, width, height, main, id, instance, nullptr);
    WCHAR className[sizeof entry.className], caption[sizeof entry.caption];
    WidenToolText(entry.className, className, std::size(className));
    WidenToolText(entry.caption, caption, std::size(caption));
    return CreateWindowExW(WS_EX_CLIENTEDGE, className, caption, style, cell.left, cell.top, width,
                           height, main, id, instance, nullptr);
}

void CreateControlStrip(HWND main, const AppState* state)
{
    RECT client;
    GetClientRect(main, &client);
    const int width = client.right - client.left;
    for (size_t i = 0; i < CONTROL_COUNT; ++i) {
        const ControlSpec& entry = controlTable[i];
        RECT cell                = StripCell(client.left, width, i);
        HWND control             = CreateStripControl(main, entry, cell, state->instance);
        controlWindows[i]        = control;
        SendMessageA(control, WM_SETFONT, (WPARAM)state->uiFont, TRUE);
        if (strcmp(entry.className, "Button") == 0) {
            SendMessageA(control, BM_SETCHECK, entry.initialCheck, 0);
            if (tooltip) AddTooltip(main, control, entry);
        }
    }
}

void LayoutControlStrip(HWND main)
{
    RECT client;
    GetClientRect(main, &client);
    for (size_t i = 0; i < CONTROL_COUNT; ++i) {
        RECT cell = StripCell(client.left, client.right - client.left, i);
        MoveWindow(controlWindows[i], cell.left, cell.top, cell.right - cell.left,
                   cell.bottom - cell.top, TRUE);
    }
}

void CreateStatusBarAndStrip(HWND main, const AppState* state)
{
    statusBar = CreateWindowExA(WS_EX_CLIENTEDGE, STATUSCLASSNAMEA, "",
                                WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, main, nullptr,
                                state->instance, nullptr);
    RECT bar;
    GetWindowRect(statusBar, &bar);
    statusBarHeight = bar.bottom - bar.top;

    tooltip =
        CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, main, nullptr, state->instance, nullptr);
    SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, Scale(TIP_MAX_WIDTH));
    SendMessageA(tooltip, TTM_ACTIVATE, FALSE, 0);
    CreateControlStrip(main, state);
    SendMessageA(tooltip, TTM_ACTIVATE, TRUE, 0);
}

void ComputeListHeight(HWND main)
{
    RECT client;
    GetClientRect(main, &client);
    listHeight = client.bottom - statusBarHeight - client.top - Scale(STRIP_HEIGHT);
}

void ComputeMinimumSize(HWND main)
{
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    minTrackWidth  = (window.right - window.left) - (client.right - client.left);
    minTrackHeight = (window.bottom - window.top) - (client.bottom - client.top) + statusBarHeight +
                     Scale(MIN_CLIENT_EXTRA);
}

LRESULT OnSize(HWND main, HWND listView)
{
    RECT client;
    GetClientRect(main, &client);
    ComputeListHeight(main);
    LayoutControlStrip(main);
    MoveWindow(listView, client.left, Scale(STRIP_HEIGHT), client.right - client.left, listHeight,
               TRUE);
    MoveWindow(statusBar, client.left, client.bottom - statusBarHeight, client.right - client.left,
               statusBarHeight, TRUE);
    return 0;
}

// The children take the new font before the old one is deleted; the status
// bar measures its height anew in it.
static void UseUiFont(AppState* state, HFONT font)
{
    const HFONT old = state->uiFont;
    state->uiFont   = font;
    for (HWND control : controlWindows) SendMessageA(control, WM_SETFONT, (WPARAM)font, TRUE);
    SendMessageA(listView, WM_SETFONT, (WPARAM)font, TRUE);
    SendMessageA(tooltip, WM_SETFONT, (WPARAM)font, TRUE);
    SendMessageA(statusBar, WM_SETFONT, (WPARAM)font, TRUE);
    SendMessageA(statusBar, WM_SIZE, 0, 0);
    RECT bar;
    GetWindowRect(statusBar, &bar);
    statusBarHeight = bar.bottom - bar.top;
    if (old) DeleteObject(old);
}

// Each column's width at 96 DPI, in thousandths of a pixel, taken from its
// width the first time the DPI changes and again whenever the user has
// dragged it since. A width is computed afresh from it at every DPI, so that
// changes back and forth neither drift nor round a width away to nothing.
constexpr int BASE_UNITS = BASE_DPI * 1000;
static int columnBase[LIST_COLUMN_COUNT];
static int columnSet[LIST_COLUMN_COUNT]; // the width each was last set to
static bool columnsKnown;

static void ScaleListColumns(int fromDpi, int toDpi)
{
    for (int i = 0; i < LIST_COLUMN_COUNT; ++i) {
        const int width = (int)SendMessageA(listView, LVM_GETCOLUMNWIDTH, i, 0);
        if (!columnsKnown || width != columnSet[i])
            columnBase[i] = MulDiv(width, BASE_UNITS, fromDpi);
        int scaled = MulDiv(columnBase[i], toDpi, BASE_UNITS);
        if (scaled < 1 && columnBase[i] > 0) scaled = 1;
        SendMessageA(listView, LVM_SETCOLUMNWIDTH, i, scaled);
        columnSet[i] = (int)SendMessageA(listView, LVM_GETCOLUMNWIDTH, i, 0);
    }
    columnsKnown = true;
}

// A DPI no display has, or the one the layout is at already, changes nothing.
constexpr int MIN_DPI = 48;
constexpr int MAX_DPI = 960;

LRESULT OnDpiChanged(HWND main, AppState* state, int dpi, const RECT* suggested)
{
    const int oldDpi = LayoutDpi();
    if (dpi < MIN_DPI || dpi > MAX_DPI || dpi == oldDpi || !suggested) return 0;
    SetLayoutDpi(dpi);
    UseUiFont(state, CreateUiFont(dpi));
    ScaleListColumns(oldDpi, dpi);
    SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, Scale(TIP_MAX_WIDTH));
    // The old minimum would hold the window back from a smaller suggestion;
    // measured again once the frame is at the new DPI.
    ComputeMinimumSize(main);
    SetWindowPos(main, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The suggested rectangle may be the current one, which sends no WM_SIZE.
    OnSize(main, listView);
    ComputeMinimumSize(main);
    RepaintOverlay(RDW_INVALIDATE);
    return 0;
}

LRESULT OnGetMinMaxInfo(MINMAXINFO* info)
{
    info->ptMinTrackSize.x = minTrackWidth;
    info->ptMinTrackSize.y = minTrackHeight;
    return 0;
}
