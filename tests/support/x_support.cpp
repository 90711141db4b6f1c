#include "support/x_support.h"

#include "support/test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace QELTest {

std::string xdotool(const std::string& arguments)
{
    std::string output;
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
    query += " --name '^" + title + "$'";
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string found = xdotool(query);
        if (!found.empty())
            return std::stoul(found.substr(0, found.find('\n')));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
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
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

void pointerPosition(int& x, int& y)
{
    std::istringstream in(xdotool("getmouselocation --shell"));
    x = y = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("X=", 0) == 0)
            x = std::stoi(line.substr(2));
        else if (line.rfind("Y=", 0) == 0)
            y = std::stoi(line.substr(2));
    }
}

void windowPosition(unsigned long window, int& x, int& y)
{
    std::istringstream in(xdotool("getwindowgeometry --shell " + std::to_string(window)));
    x = y = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("X=", 0) == 0)
            x = std::stoi(line.substr(2));
        else if (line.rfind("Y=", 0) == 0)
            y = std::stoi(line.substr(2));
    }
}

long windowPixel(unsigned long window, int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    long colour = -1;
    if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
        colour = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colour;
}

void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace QELTest
