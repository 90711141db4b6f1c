#include "platform/display_lost.h"

#include "core/log.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace QELEngine {
namespace win32 {

namespace {
XIOErrorHandler g_previousHandler = nullptr;

// Xlib ends the process when this returns, or calls it from any request on
// the broken connection, so it must not come back into Xlib.
int onDisplayLost(Display* display)
{
    const char* name = display ? DisplayString(display) : nullptr;
    const std::string message = std::string("WindowSystem error: lost the display '") + (name ? name : "") +
                                "': its X server ended or the session was closed; the program ends";
    logMessage(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    if (g_previousHandler)
        return g_previousHandler(display);
    std::exit(1);
}
} // namespace

void watchForLostDisplay()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_previousHandler = XSetIOErrorHandler(onDisplayLost);
}

} // namespace win32
} // namespace QELEngine
