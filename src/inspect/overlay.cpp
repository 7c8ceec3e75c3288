// The highlight overlay: a modeless, item-less dialog from an in-memory
// template, layered with a colour key, that over-draws its previous frame and
// ring in the key colour and draws the new ones in red (user32 dialogs and
// regions, gdi32 drawing).
//
// Its window region is exactly what it draws, because some window systems
// (Wine among them) hit-test a colour-keyed window everywhere: outside the
// red pixels, the overlay is then neither hit nor clicked, from any process.
#include "inspect/overlay.h"

OverlayPaintState overlayPaint;

static AppState* app;

struct alignas(4) OverlayTemplate {
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
};

static const OverlayTemplate overlayTemplate = {
    {WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST, 0, 0, 0, 100, 100}, 0, 0, 0};

static constexpr COLORREF RED  = RGB(255, 0, 0);
static constexpr int RING_SIZE = 5;

// The region before the first paint is the whole window, so that the first
// paint can fill the background with the key colour.
static HRGN shownRegion;

HWND CreateOverlay(AppState* state, HWND owner)
{
    return CreateDialogIndirectParamA(state->instance, &overlayTemplate.dialog, owner,
                                      OverlayDlgProc, (LPARAM)state);
}

void RepaintOverlay(UINT flags)
{
    if (app && app->overlayWindow) RedrawWindow(app->overlayWindow, nullptr, nullptr, flags);
}

static int LineWidth() { return app->borderChoice == ID_BORDER_1 ? 1 : 2; }
static bool RingShown() { return app->pickMode != ID_MODE_FOLLOW; }

static HRGN FrameRegion(const RECT& frame, int width)
{
    HRGN outer = CreateRectRgnIndirect(&frame);
    HRGN inner = CreateRectRgn(frame.left + width, frame.top + width, frame.right - width,
                               frame.bottom - width);
    CombineRgn(outer, outer, inner, RGN_DIFF);
    DeleteObject(inner);
    return outer;
}

// The ring's pixels lie inside a 12-pixel disc; its centre stays out of the
// region so that the point being picked is never covered.
static HRGN RingRegion(POINT centre, int width)
{
    HRGN outer     = CreateEllipticRgn(centre.x - RING_SIZE - 1, centre.y - RING_SIZE - 1,
                                       centre.x + RING_SIZE + 2, centre.y + RING_SIZE + 2);
    const int hole = RING_SIZE - width - 1;
    HRGN inner     = CreateEllipticRgn(centre.x - hole, centre.y - hole, centre.x + hole + 1,
                                       centre.y + hole + 1);
    CombineRgn(outer, outer, inner, RGN_DIFF);
    DeleteObject(inner);
    return outer;
}

static HRGN NextShape()
{
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    if (!IsRectEmpty(&app->targetRect)) {
        HRGN frame = FrameRegion(app->targetRect, LineWidth());
        CombineRgn(shape, shape, frame, RGN_OR);
        DeleteObject(frame);
    }
    if (RingShown()) {
        HRGN ring = RingRegion(app->point, LineWidth());
        CombineRgn(shape, shape, ring, RGN_OR);
        DeleteObject(ring);
    }
    return shape;
}

// The window owns a region once it is set; a copy goes to the platform.
static void ApplyRegion(HWND dialog, HRGN region)
{
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    SetWindowRgn(dialog, copy, FALSE);
}

static void DrawFrameAndRing(HDC dc)
{
    if (overlayPaint.frameDrawn) {
        Rectangle(dc, overlayPaint.lastFrame.left, overlayPaint.lastFrame.top,
                  overlayPaint.lastFrame.right, overlayPaint.lastFrame.bottom);
        overlayPaint.frameDrawn = 0;
    }
    if (overlayPaint.markDrawn) {
        const POINT m = overlayPaint.lastMark;
        Ellipse(dc, m.x - RING_SIZE, m.y - RING_SIZE, m.x + RING_SIZE, m.y + RING_SIZE);
        overlayPaint.markDrawn = 0;
    }
    SetDCPenColor(dc, RED);
    const RECT f = app->targetRect;
    // An empty rectangle has no frame; its inner outline, turned inside out,
    // would leave a red dot at the screen's origin.
    if (!IsRectEmpty(&f)) {
        overlayPaint.lastFrame = f;
        Rectangle(dc, f.left, f.top, f.right, f.bottom);
        if (app->borderChoice != ID_BORDER_1)
            Rectangle(dc, f.left + 1, f.top + 1, f.right - 1, f.bottom - 1);
        overlayPaint.frameDrawn = 1;
    }
    if (RingShown()) {
        const POINT p         = app->point;
        overlayPaint.lastMark = p;
        Ellipse(dc, p.x - RING_SIZE, p.y - RING_SIZE, p.x + RING_SIZE, p.y + RING_SIZE);
        if (app->borderChoice != ID_BORDER_1)
            Ellipse(dc, p.x - RING_SIZE + 1, p.y - RING_SIZE + 1, p.x + RING_SIZE - 1,
                    p.y + RING_SIZE - 1);
        overlayPaint.markDrawn = 1;
    }
}

static INT_PTR OnOverlayPaint(HWND dialog)
{
    // Paint over the old shape and the new one, then keep only the new one.
    // A tick that frames the same window again changes nothing; setting an
    // equal region would still cost Wine a reshaping of the whole-screen window.
    HRGN next          = NextShape();
    const bool reshape = !shownRegion || !EqualRgn(shownRegion, next);
    if (shownRegion && reshape) {
        HRGN both = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(both, shownRegion, next, RGN_OR);
        ApplyRegion(dialog, both);
        DeleteObject(both);
        InvalidateRect(dialog, nullptr, FALSE);
    }

    PAINTSTRUCT paint;
    HDC dc           = BeginPaint(dialog, &paint);
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldPen   = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFrameAndRing(dc);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EndPaint(dialog, &paint);

    if (reshape) ApplyRegion(dialog, next);
    if (shownRegion) DeleteObject(shownRegion);
    shownRegion = next;
    return FALSE;
}

static void CoverPrimaryScreen(HWND dialog)
{
    MoveWindow(dialog, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
}

static INT_PTR OnOverlayInit(HWND dialog, LPARAM param)
{
    // Only the dialog manager's own WM_INITDIALOG carries the state; one sent
    // later from outside carries any number.
    if (app && app->overlayWindow == dialog) return FALSE;
    app                = (AppState*)param;
    app->overlayWindow = dialog;
    if (shownRegion) DeleteObject(shownRegion);
    shownRegion = nullptr;
    CoverPrimaryScreen(dialog);
    SetLayeredWindowAttributes(dialog, GetSysColor(COLOR_BTNFACE), 255, LWA_COLORKEY | LWA_ALPHA);
    return FALSE;
}

static INT_PTR OnOverlayClose(HWND dialog)
{
    app->overlayWindow = nullptr;
    DestroyWindow(dialog);
    return TRUE;
}

INT_PTR CALLBACK OverlayDlgProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    // clang-format off
    switch (message) {
    case WM_INITDIALOG:    return OnOverlayInit(dialog, lParam);
    case WM_PAINT:         return OnOverlayPaint(dialog);
    case WM_CLOSE:         return OnOverlayClose(dialog);
    case WM_DISPLAYCHANGE: CoverPrimaryScreen(dialog); return FALSE;
    default:               return FALSE;
    }
    // clang-format on
}
