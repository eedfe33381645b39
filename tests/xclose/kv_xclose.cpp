// Asks a window to close as a window manager's close button does: sends it
// the WM_DELETE_WINDOW message of the WM_PROTOCOLS it takes part in. The
// window's id is the only argument; the display comes from DISPLAY.
// Exit code 0 when the message was sent.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_xclose WINDOW\n");
        return 2;
    }
    char *end = nullptr;
    const unsigned long win = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || win == 0) {
        std::fprintf(stderr, "kv_xclose: bad window id \"%s\"\n", argv[1]);
        return 2;
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "kv_xclose: cannot open the display\n");
        return 1;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = (Window)win;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(dpy, (Window)win, False, NoEventMask, &ev);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return sent != 0 ? 0 : 1;
}
