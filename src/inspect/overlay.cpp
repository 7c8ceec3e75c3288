// The highlight overlay: a modeless, item-less dialog from an in-memory
// template, layered with a colour key, that over-draws its previous frame and
// ring in the key colour and draws the new ones in red (user32 dialogs and
// regions, gdi32 drawing).
//
// Its window region is exactly what it draws, because some window systems
// (Wine among them) hit-test a colour-keyed window everywhere: outside the
// red pixels, the overlay is then neither hit nor clicked, from any process.
#include "inspect/overlay.h"

#include "app/dpi.h"
#include "app/message_source.h"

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

// The state is taken here, from the first creation, and never from a message.
HWND CreateOverlay(AppState* state, HWND owner)
{
    if (!app) app = state;
    return CreateDialogIndirectParamA(app->instance, &overlayTemplate.dialog, owner, OverlayDlgProc,
                                      (LPARAM)app);
}

// Sizes at 96 DPI; the frame, the ring and their lines grow with the layout's DPI.
static int LineWidth() { return Scale(app->borderChoice == ID_BORDER_1 ? 1 : 2); }
static int RingSize() { return Scale(RING_SIZE); }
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

// The ring's pixels lie inside a disc one pixel wider than the ring on every
// side; its centre stays out of the region so that the point being picked is
// never covered.
static HRGN RingRegion(POINT centre, int size, int width)
{
    HRGN outer = CreateEllipticRgn(centre.x - size - 1, centre.y - size - 1, centre.x + size + 2,
                                   centre.y + size + 2);
    const int hole = size - width - 1;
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
        HRGN ring = RingRegion(app->point, RingSize(), LineWidth());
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
        const int r   = overlayPaint.lastMarkSize;
        Ellipse(dc, m.x - r, m.y - r, m.x + r, m.y + r);
        overlayPaint.markDrawn = 0;
    }
    SetDCPenColor(dc, RED);
    // A line several pixels wide is drawn as nested one-pixel outlines, each
    // one pixel further in.
    const int width = LineWidth();
    const RECT f    = app->targetRect;
    // An empty rectangle has no frame; its inner outline, turned inside out,
    // would leave a red dot at the screen's origin.
    if (!IsRectEmpty(&f)) {
        overlayPaint.lastFrame = f;
        for (int i = 0; i < width; ++i)
            Rectangle(dc, f.left + i, f.top + i, f.right - i, f.bottom - i);
        overlayPaint.frameDrawn = 1;
    }
    if (RingShown()) {
        const POINT p             = app->point;
        const int r               = RingSize();
        overlayPaint.lastMark     = p;
        overlayPaint.lastMarkSize = r;
        for (int i = 0; i < width; ++i)
            Ellipse(dc, p.x - r + i, p.y - r + i, p.x + r - i, p.y + r - i);
        overlayPaint.markDrawn = 1;
    }
}

// Where a paint must reach when the shape goes from what is shown to `next`:
// every pixel of either, and no other.
static HRGN ChangedArea(HRGN next)
{
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(both, shownRegion, next, RGN_OR);
    return both;
}

// Only a frame or ring that moved, changed width or came or went costs a
// paint, and only over the old and the new shape: a paint of a colour-keyed
// window makes some window systems (Wine among them) scan and upload the
// whole window again. Before the first paint the whole window is painted.
void RepaintOverlay(UINT flags)
{
    if (!app || !app->overlayWindow) return;
    if (!shownRegion) {
        RedrawWindow(app->overlayWindow, nullptr, nullptr, flags);
        return;
    }
    HRGN next = NextShape();
    if (!EqualRgn(shownRegion, next)) {
        HRGN both = ChangedArea(next);
        RedrawWindow(app->overlayWindow, nullptr, both, flags);
        DeleteObject(both);
    }
    DeleteObject(next);
}

static INT_PTR OnOverlayPaint(HWND dialog)
{
    // Paint over the old shape and the new one, then keep only the new one.
    // The shape is taken again here: it may have moved since the repaint was
    // asked for. A paint that frames the same window again changes nothing;
    // setting an equal region would still cost Wine a reshaping of the
    // whole-screen window.
    HRGN next          = NextShape();
    const bool reshape = !shownRegion || !EqualRgn(shownRegion, next);
    if (shownRegion && reshape) {
        HRGN both = ChangedArea(next);
        ApplyRegion(dialog, both);
        InvalidateRgn(dialog, both, FALSE);
        DeleteObject(both);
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

// A second WM_INITDIALOG, sent by the tool to its own overlay, sets up nothing again.
static INT_PTR OnOverlayInit(HWND dialog)
{
    if (app->overlayWindow == dialog) return FALSE;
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

// A message forged from outside counts as handled, so that the dialog manager
// does not act on it either.
INT_PTR CALLBACK OverlayDlgProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    const IncomingMessage incoming(dialog, message, lParam);
    if (incoming.Forged()) return TRUE;
    // clang-format off
    switch (message) {
    case WM_INITDIALOG:    return OnOverlayInit(dialog);
    case WM_PAINT:         return OnOverlayPaint(dialog);
    case WM_CLOSE:         return OnOverlayClose(dialog);
    case WM_DPICHANGED:    CoverPrimaryScreen(dialog); return TRUE; // never the scaled rectangle
    case WM_DISPLAYCHANGE: CoverPrimaryScreen(dialog); return FALSE;
    default:               return FALSE;
    }
    // clang-format on
}
