// What the window test needs of the X server beyond xdotool:
//   xprobe names          one line per top-level window: its id and its UTF-8 title
//   xprobe close WINDOW   asks the window to close, as a window manager's close button does
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns an empty string when the property is missing or has another type. The length of 1024
// counts 32-bit units, so up to 4096 bytes of title are read.
std::string Title(Display* display, Window window) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count,
                           &rest, &data) == Success &&
        data) {
        // UTF8_STRING data comes in 8-bit items, so the item count is the length in bytes.
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// Walks the direct children of the root window and prints those that are viewable; a window that
// is unmapped is left out.
int Names(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 1;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        std::printf("%lu\t%s\n", static_cast<unsigned long>(children[i]),
                    Title(display, children[i]).c_str());
    }
    // Xlib allocates the list and the caller frees it; it is null when the root has no children.
    if (children) XFree(children);
    return 0;
}

// Sends the WM_DELETE_WINDOW message and destroys nothing itself: the program that owns the window
// decides what to do.
int Close(Display* display, Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request; XSync sends it and waits until the server has handled
    // it.
    XSync(display, False);
    return 0;
}

}  // namespace

// Exit code 0 means done, 1 that the window tree could not be read, 2 no display or unusable
// arguments. The window id may be decimal or hexadecimal with 0x, as strtoul gets base 0.
int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display || argc < 2) return 2;
    int result = 2;
    if (std::strcmp(argv[1], "names") == 0)
        result = Names(display);
    else if (std::strcmp(argv[1], "close") == 0 && argc > 2)
        result = Close(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    XCloseDisplay(display);
    return result;
}
