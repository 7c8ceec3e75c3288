// The tool's menu as the user reads it, on a system of whichever ANSI code
// page this case runs under (CTest runs it in Japanese, English and Korean):
// opened by the real main window inside this process and read in UTF-16
// while it is shown (user32 menus).
#include "driver.h"
#include "in_process.h"

#include "core/app_state.h"
#include "inspect/hierarchy.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// The platform does not let another process read a menu's items, so the menu
// is opened by the real main window inside this process and read in UTF-16
// while it is shown.
struct MenuItem {
    UINT id;
    std::wstring text; // empty: a separator
};

std::vector<MenuItem> shownItems;
WNDPROC mainProc;

LRESULT CALLBACK ReadMenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITMENUPOPUP) {
        HMENU menu = (HMENU)wParam;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64]   = L"";
            MENUITEMINFOW item = {};
            item.cbSize        = sizeof item;
            item.fMask         = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
            item.dwTypeData    = text;
            item.cch           = std::size(text);
            GetMenuItemInfoW(menu, i, TRUE, &item);
            shownItems.push_back({item.wID, item.fType & MFT_SEPARATOR ? L"" : text});
        }
    }
    // The menu has taken its first messages and waits for input: it closes.
    if (message == WM_ENTERIDLE && wParam == MSGF_MENU) EndMenu();
    return CallWindowProcA(mainProc, window, message, wParam, lParam);
}

TEST(ToolMenu, EveryItemText)
{
    drv::ExpectRunsInItsLocale();
    HWND main = StartInProcessMainWindow();
    ASSERT_NE(nullptr, main);
    mainProc = (WNDPROC)SetWindowLongPtrA(main, GWLP_WNDPROC, (LONG_PTR)ReadMenuProc);
    SendMessageA(main, WM_CONTEXTMENU, (WPARAM)app.listView, MAKELPARAM(100, 100));

    // clang-format off
    static const MenuItem expected[] = {
        {11,   L"メニュー閉じる"},
        {0,    L""},
        {1034, L"0.25秒"},
        {1035, L"0.5秒"},
        {1036, L"1秒"},
        {0,    L""},
        {1032, L"枠線幅 = 1"},
        {1033, L"枠線幅 = 2"},
        {0,    L""},
        {1028, L"主画面表示"},
        {1027, L"主画面非表示"},
        {0,    L""},
        {1038, L"普通"},
        {1039, L"最前面"},
        {0,    L""},
        {3,    L"終了"},
        {9,    L"バージョン情報"},
    };
    // clang-format on
    ASSERT_EQ(std::size(expected), shownItems.size()) << "items of the menu";
    for (size_t i = 0; i < shownItems.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i + 1);
        EXPECT_EQ(expected[i].id, shownItems[i].id);
        EXPECT_EQ(expected[i].text, shownItems[i].text);
    }
    DestroyWindow(main);
}

} // namespace
