/*
 * Fakes pointer input over one shared connection, which Open sets, Close clears and
 * ButtonAtTopWindowCentre needs to have any effect.
 */
#include "x_click.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
Display* g_display = nullptr;
}

bool XClick::Open() {
    g_display = XOpenDisplay(nullptr);
    return g_display != nullptr;
}

void XClick::Close() {
    if (g_display) XCloseDisplay(g_display);
    g_display = nullptr;
}

void XClick::ButtonAtTopWindowCentre(bool down) {
    Display* x = g_display;
    if (!x) return;
    Window root = DefaultRootWindow(x), parent, child, *children = nullptr;
    unsigned n = 0, w = 0, h = 0, border, depth;
    int wx = 0, wy = 0, gx, gy;
    // XQueryTree lists children bottom to top, so the last is topmost. At (40, 30), sized 320 by
    // 240, it gets the pointer at (200, 150).
    if (XQueryTree(x, root, &root, &parent, &children, &n) && n > 0) {
        XGetGeometry(x, children[n - 1], &child, &gx, &gy, &w, &h, &border, &depth);
        XTranslateCoordinates(x, children[n - 1], root, 0, 0, &wx, &wy, &child);
    }
    if (children) XFree(children);
    XTestFakeMotionEvent(x, -1, wx + static_cast<int>(w / 2), wy + static_cast<int>(h / 2), CurrentTime);
    XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
    XFlush(x);
}
