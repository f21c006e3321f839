/* Asks the top-level window with the given title to close, as a window manager does
   (WM_DELETE_WINDOW), and prints its id. Exits 1 when no such window appears in 20 seconds. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Searches the window tree depth first from window and compares each window's name with title;
   returns the first window that matches, or 0 when no window in that subtree matches. */
static Window find_named(Display* display, Window window, const char* title)
{
    char* name = NULL;
    /* A window without a name can leave name NULL, so name is tested as well as the return value. */
    if (XFetchName(display, window, &name) && name) {
        const int same = strcmp(name, title) == 0;
        XFree(name);
        if (same)
            return window;
    }
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        /* The loop stops at the first match, so a later child with the same title is never
           reached. */
        for (unsigned int i = 0; i < count && !found; ++i)
            found = find_named(display, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

int main(int argc, char** argv)
{
    /* Wrong arguments exit with 2, so that 1 stays reserved for a window that never appeared. */
    if (argc != 3 || (strcmp(argv[1], "find") != 0 && strcmp(argv[1], "close") != 0)) {
        fprintf(stderr, "usage: %s find|close TITLE\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display)
        return 2;
    Window window = 0;
    /* 200 attempts at 100 ms each give the 20 seconds. */
    for (int attempt = 0; attempt < 200 && !window; ++attempt) {
        window = find_named(display, DefaultRootWindow(display), argv[2]);
        if (!window)
            usleep(100000);
    }
    if (!window)
        return 1;
    printf("0x%lx\n", (unsigned long)window);
    if (strcmp(argv[1], "close") == 0) {
        XEvent event;
        memset(&event, 0, sizeof event);
        /* WM_PROTOCOLS with WM_DELETE_WINDOW in the first long; format 32 makes data.l the part
           that is read. */
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    return 0;
}
