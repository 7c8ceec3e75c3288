// Main window layout: the ten-control strip laid out by weight, the radio
// button tooltips, the status bar, the list's place, the minimum size and the
// font every control shares (user32 windows, comctl32 status bar and tooltip,
// gdi32 fonts).
#include "app/layout.h"

#include "core/dpi.h"
#include "core/text.h"
#include "inspect/hierarchy.h"
#include "inspect/overlay.h"

#include <commctrl.h>
#include <cstring>
#include <iterator>

constexpr DWORD RADIO_STYLE = BS_VCENTER | BS_AUTORADIOBUTTON;
constexpr DWORD LABEL_STYLE = SS_CENTERIMAGE;
constexpr DWORD FIELD_STYLE = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD LIST_STYLE  = WS_VSCROLL | WS_TABSTOP | CBS_SORT | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST;

// clang-format off
const ControlSpec controlTable[] = {
    // weight caption    id                className   style                    check tip
    {1, "Send",    IDC_SEND,         "Button",   WS_GROUP | RADIO_STYLE,  1,    ""},
    {1, "Post",    IDC_POST,         "Button",   RADIO_STYLE,             0,    ""},
    {1, "Lresult", IDC_RESULT_LABEL, "Static",   LABEL_STYLE,             0,    ""},
    {1, "",        IDC_RESULT,       "Edit",     ES_AUTOHSCROLL,          0,    ""},
    {1, "Msg",     IDC_MSG_LABEL,    "Static",   LABEL_STYLE,             0,    ""},
    {4, "",        IDC_MSG,          "ComboBox", LIST_STYLE,              0,    ""},
    {1, "wParam",  IDC_WPARAM_LABEL, "Static",   LABEL_STYLE,             0,    ""},
    {1, "",        IDC_WPARAM,       "Edit",     FIELD_STYLE,             0,    ""},
    {1, "lParam",  IDC_LPARAM_LABEL, "Static",   LABEL_STYLE,             0,    ""},
    {1, "",        IDC_LPARAM,       "Edit",     FIELD_STYLE,             0,    ""},
};
// clang-format on
static_assert(std::size(controlTable) == CONTROL_COUNT, "the strip has ten controls");
// The combo box cell with its list dropped down.
constexpr int DROPPED_HEIGHT   = 6 * STRIP_HEIGHT;
constexpr int MIN_CLIENT_EXTRA = 104; // client height above the status bar, at least
constexpr int TIP_MAX_WIDTH    = 200;
static_assert(sizeof(TOOLINFOA) == 48, "TOOLINFOA is 48 bytes on this platform");

static int32_t statusBarHeight;
static int32_t listHeight;
static int32_t minTrackWidth;
static int32_t minTrackHeight;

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
    SendMessageA(app.tooltip, TTM_DELTOOLA, 0, (LPARAM)&info);
    SendMessageA(app.tooltip, TTM_ADDTOOLA, 0, (LPARAM)&info);
}

// The edit fields are Unicode windows: the result field shows the tool's own
// texts and texts read from other windows, and the wParam and lParam fields
// take whatever the user types; an ANSI window would take them through the
// system's code page.
static HWND CreateStripControl(HWND main, const ControlSpec& entry, const RECT& cell)
{
    const HINSTANCE instance = app.instance;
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

void CreateControlStrip(HWND main)
{
    RECT client;
    GetClientRect(main, &client);
    const int width = client.right - client.left;
    for (size_t i = 0; i < CONTROL_COUNT; ++i) {
        const ControlSpec& entry = controlTable[i];
        RECT cell                = StripCell(client.left, width, i);
        HWND control             = CreateStripControl(main, entry, cell);
        app.controls[i]          = control;
        SendMessageA(control, WM_SETFONT, (WPARAM)app.uiFont, TRUE);
        if (strcmp(entry.className, "Button") == 0) {
            SendMessageA(control, BM_SETCHECK, entry.initialCheck, 0);
            if (app.tooltip) AddTooltip(main, control, entry);
        }
    }
}

void LayoutControlStrip(HWND main)
{
    RECT client;
    GetClientRect(main, &client);
    for (size_t i = 0; i < CONTROL_COUNT; ++i) {
        RECT cell = StripCell(client.left, client.right - client.left, i);
        MoveWindow(app.controls[i], cell.left, cell.top, cell.right - cell.left,
                   cell.bottom - cell.top, TRUE);
    }
}

static void MeasureStatusBar()
{
    RECT bar;
    if (GetWindowRect(app.statusBar, &bar)) statusBarHeight = bar.bottom - bar.top;
}

void CreateStatusBarAndStrip(HWND main)
{
    app.statusBar = CreateWindowExA(WS_EX_CLIENTEDGE, STATUSCLASSNAMEA, "",
                                    WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    main, nullptr, app.instance, nullptr);
    MeasureStatusBar();

    app.tooltip =
        CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, main, nullptr, app.instance, nullptr);
    SendMessageA(app.tooltip, TTM_SETMAXTIPWIDTH, 0, Scale(TIP_MAX_WIDTH));
    SendMessageA(app.tooltip, TTM_ACTIVATE, FALSE, 0);
    CreateControlStrip(main);
    SendMessageA(app.tooltip, TTM_ACTIVATE, TRUE, 0);
}

static void ComputeListHeight(HWND main)
{
    RECT client;
    GetClientRect(main, &client);
    listHeight = client.bottom - statusBarHeight - client.top - Scale(STRIP_HEIGHT);
}

void PlaceHierarchyList(HWND main)
{
    ComputeListHeight(main);
    RECT client;
    GetClientRect(main, &client);
    CreateHierarchyList(main, client.left, Scale(STRIP_HEIGHT), client.right - client.left,
                        listHeight);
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

LRESULT OnSize(HWND main)
{
    RECT client;
    GetClientRect(main, &client);
    ComputeListHeight(main);
    LayoutControlStrip(main);
    MoveWindow(app.listView, client.left, Scale(STRIP_HEIGHT), client.right - client.left,
               listHeight, TRUE);
    MoveWindow(app.statusBar, client.left, client.bottom - statusBarHeight,
               client.right - client.left, statusBarHeight, TRUE);
    return 0;
}

// The windows that exist take the new font before the old one is deleted;
// the status bar measures its height anew in it.
void UseFontForDpi(int dpi)
{
    const HFONT old = app.uiFont;
    app.uiFont      = CreateUiFont(dpi);
    const WPARAM font = (WPARAM)app.uiFont;
    for (HWND control : app.controls) SendMessageA(control, WM_SETFONT, font, TRUE);
    SendMessageA(app.listView, WM_SETFONT, font, TRUE);
    SendMessageA(app.tooltip, WM_SETFONT, font, TRUE);
    SendMessageA(app.statusBar, WM_SETFONT, font, TRUE);
    SendMessageA(app.statusBar, WM_SIZE, 0, 0);
    MeasureStatusBar();
    if (old) DeleteObject(old);
}

void DeleteUiFont()
{
    if (app.uiFont) DeleteObject(app.uiFont);
    app.uiFont = nullptr;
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
        const int width = (int)SendMessageA(app.listView, LVM_GETCOLUMNWIDTH, i, 0);
        if (!columnsKnown || width != columnSet[i])
            columnBase[i] = MulDiv(width, BASE_UNITS, fromDpi);
        int scaled = MulDiv(columnBase[i], toDpi, BASE_UNITS);
        if (scaled < 1 && columnBase[i] > 0) scaled = 1;
        SendMessageA(app.listView, LVM_SETCOLUMNWIDTH, i, scaled);
        columnSet[i] = (int)SendMessageA(app.listView, LVM_GETCOLUMNWIDTH, i, 0);
    }
    columnsKnown = true;
}

// A DPI no display has, or the one the layout is at already, changes nothing.
constexpr int MIN_DPI = 48;
constexpr int MAX_DPI = 960;

LRESULT OnDpiChanged(HWND main, int dpi, const RECT* suggested)
{
    const int oldDpi = LayoutDpi();
    if (dpi < MIN_DPI || dpi > MAX_DPI || dpi == oldDpi || !suggested) return 0;
    SetLayoutDpi(dpi);
    UseFontForDpi(dpi);
    ScaleListColumns(oldDpi, dpi);
    SendMessageA(app.tooltip, TTM_SETMAXTIPWIDTH, 0, Scale(TIP_MAX_WIDTH));
    // The old minimum would hold the window back from a smaller suggestion;
    // measured again once the frame is at the new DPI.
    ComputeMinimumSize(main);
    SetWindowPos(main, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The suggested rectangle may be the current one, which sends no WM_SIZE.
    OnSize(main);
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
