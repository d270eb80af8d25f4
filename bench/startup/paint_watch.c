// Watches screen points until each shows its colour, and prints when: one line per point,
// "<x> <y> <CLOCK_MONOTONIC seconds>", in the order given. Reads one pixel per point every
// millisecond, so the start-up benchmark sees a paint within about a millisecond of the screen
// holding it, far finer than a screenshot tool.
//
// usage: paint_watch TIMEOUT_S X Y RRGGBB [X Y RRGGBB ...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { TOLERANCE = 6 };

static double now_s(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static int near(unsigned long a, unsigned long b) {
    long d = (long)a - (long)b;
    return d >= -TOLERANCE && d <= TOLERANCE;
}

static int shows(Display* display, Window root, int x, int y, unsigned long rgb) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return near((pixel >> 16) & 255, (rgb >> 16) & 255) && near((pixel >> 8) & 255, (rgb >> 8) & 255) &&
           near(pixel & 255, rgb & 255);
}

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 2) % 3 != 0) {
        fprintf(stderr, "usage: paint_watch TIMEOUT_S X Y RRGGBB [X Y RRGGBB ...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "paint_watch: cannot open the display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    double deadline = now_s() + atof(argv[1]);
    for (int i = 2; i < argc; i += 3) {
        int x = atoi(argv[i]), y = atoi(argv[i + 1]);
        unsigned long rgb = strtoul(argv[i + 2], NULL, 16);
        while (!shows(display, root, x, y, rgb)) {
            if (now_s() > deadline) {
                fprintf(stderr, "paint_watch: %d %d never showed %06lx\n", x, y, rgb);
                return 1;
            }
            struct timespec pause = {0, 1000000};
            nanosleep(&pause, NULL);
        }
        printf("%d %d %.6f\n", x, y, now_s());
        fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
