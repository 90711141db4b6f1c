/*
 * Drives and observes windows, including those of other processes, through two channels: the
 * xdotool program for searches, input and positions, and Xlib for close requests, pixels, the
 * cursor and damage events. The one-shot Xlib functions open a connection of their own and close
 * it before returning. FrameWatch keeps its connection for its whole life, because damage events
 * go to the connection that asked for them. Where a window may vanish in the middle of the work,
 * an IgnoredErrors object keeps Xlib from ending the program.
 */
#include "support/x_support.h"

#include "support/test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <poll.h>
#include <sstream>
#include <thread>

namespace QELTest {

std::string xdotool(const std::string& arguments)
{
    std::string output;
    // Error text is dropped so that callers parse results only; a failed command usually shows as
    // an empty string.
    shell("xdotool " + arguments + " 2>/dev/null", &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

unsigned long waitForWindow(const std::string& title, int pid, int timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::string query = "search";
    if (pid > 0)
        query += " --pid " + std::to_string(pid);
    // The anchors make the match cover the whole title. xdotool reads it as a regular expression,
    // so characters such as dots or brackets in a title keep their special meaning.
    query += " --name '^" + title + "$'";
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string found = xdotool(query);
        // Several matches come one to a line and the first is taken: "4194307\n4194311" gives
        // 4194307.
        if (!found.empty())
            return std::stoul(found.substr(0, found.find('\n')));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool dismissErrorBox(int timeoutSeconds)
{
    const unsigned long box = waitForWindow("QEL engine error", 0, timeoutSeconds);
    if (!box)
        return false;
    // --sync waits until the focus has moved; without it the key press could go to another window.
    xdotool("windowfocus --sync " + std::to_string(box));
    xdotool("key Return");
    return true;
}

void requestClose(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

namespace {
// X= and Y= of xdotool's --shell output.
void readShellPosition(const std::string& shellOutput, int& x, int& y)
{
    std::istringstream in(shellOutput);
    // A coordinate stays -1 when its line is absent, as when xdotool failed and printed nothing.
    x = y = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("X=", 0) == 0)
            x = std::stoi(line.substr(2));
        else if (line.rfind("Y=", 0) == 0)
            y = std::stoi(line.substr(2));
    }
}
} // namespace

void pointerPosition(int& x, int& y)
{
    readShellPosition(xdotool("getmouselocation --shell"), x, y);
}

void windowPosition(unsigned long window, int& x, int& y)
{
    readShellPosition(xdotool("getwindowgeometry --shell " + std::to_string(window)), x, y);
}

long windowPixel(unsigned long window, int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    long colour = -1;
    if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
        // The mask drops bits above the 24 colour bits, such as alpha: 0xFF336699 becomes
        // 0x336699. This also keeps a real colour from being mistaken for -1.
        colour = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colour;
}

void settle()
{
    // A fixed pause; nothing here confirms that the events have arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

namespace {
// A window of another process may go away at any time, taking its damage
// object with it: requests that then fail must not end the test program,
// as Xlib's default handler would.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Silences X errors for the scope of an object. The handler belongs to the process and not to one
// connection, so errors on other connections are swallowed meanwhile too. The connection must stay
// open until the object is gone.
class IgnoredErrors {
public:
    explicit IgnoredErrors(Display* display) : display_(display), previous_(XSetErrorHandler(ignoreError)) {}
    ~IgnoredErrors()
    {
        // Errors arrive some time after the request that caused them. The round trip brings them
        // in while the quiet handler is still installed.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

// The window's pixels through an open connection.
Image readWindowImage(Display* display, unsigned long window)
{
    Image image;
    const IgnoredErrors ignored(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return image;
    // The window may shrink or close after its size was read; the request then fails and the image
    // stays empty.
    XImage* x = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!x)
        return image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        for (int px = 0; px < image.width; ++px) {
            const unsigned long pixel = XGetPixel(x, px, y);
            // Rows are stored bottom first: in a window 240 high, the top row y = 0 goes to row
            // 239 and y = 239 to row 0.
            unsigned char* out = &image.rgb[(static_cast<size_t>(image.height - 1 - y) * image.width + px) * 3];
            // Red is taken from bits 16 to 23, so 0x336699 gives the bytes 0x33, 0x66 and 0x99.
            out[0] = static_cast<unsigned char>(pixel >> 16);
            out[1] = static_cast<unsigned char>(pixel >> 8);
            out[2] = static_cast<unsigned char>(pixel);
        }
    XDestroyImage(x);
    return image;
}

} // namespace

Image captureWindow(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return Image();
    const Image image = readWindowImage(display, window);
    XCloseDisplay(display);
    return image;
}

bool cursorShown()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool shown = false;
    int eventBase, errorBase;
    // Without the extension or a cursor image the answer stays false.
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        if (XFixesCursorImage* cursor = XFixesGetCursorImage(display)) {
            // ARGB pixels in longs; a hidden cursor is wholly transparent.
            for (int i = 0; i < cursor->width * cursor->height && !shown; ++i)
                shown = (cursor->pixels[i] >> 24) != 0;
            XFree(cursor);
        }
    }
    XCloseDisplay(display);
    return shown;
}

FrameWatch::FrameWatch(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    int errorBase;
    // The server assigns extension event numbers at run time, so wait() needs this base to
    // recognise damage events. On failure display_ stays null, which makes wait() return false at
    // once.
    if (!XDamageQueryExtension(display, &eventBase_, &errorBase)) {
        XCloseDisplay(display);
        return;
    }
    display_ = display;
    // If the window is already gone, creating the damage object fails quietly and wait() later
    // runs into its time limit.
    const IgnoredErrors ignored(display);
    // An event for every rectangle drawn; the last of one drawing request
    // has `more` unset. Nothing needs re-arming, so no drawing is missed.
    damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
}

FrameWatch::~FrameWatch()
{
    // Closing the connection frees the damage object, if the window has
    // not taken it already.
    if (Display* display = static_cast<Display*>(display_))
        XCloseDisplay(display);
}

bool FrameWatch::wait(int count, int timeoutSeconds)
{
    Display* display = static_cast<Display*>(display_);
    if (!display)
        return false;
    const IgnoredErrors ignored(display);
    // After the round trip every event of drawing done before this call is
    // in the queue: those do not count.
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (count > 0) {
        while (count > 0 && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // One drawing request can report several rectangles: with three, the first two have
            // `more` set and only the last lowers the count.
            if (event.type == eventBase_ + XDamageNotify &&
                !reinterpret_cast<const XDamageNotifyEvent&>(event).more)
                --count;
        }
        if (count == 0)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Running out of time has to end here, as poll() would take a negative time as no limit.
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // Sleeps until the connection has data, for at most 100 ms at a time; with 30 ms left it
        // sleeps no longer than 30.
        poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    return true;
}

} // namespace QELTest
