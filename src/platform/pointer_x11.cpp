/*
 * Warps the pointer over SDL's own X connection, relative to the root window, and flushes because
 * Xlib would otherwise leave the request in its buffer.
 */
#include "platform/pointer_warp.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace QELEngine {
namespace win32 {

bool warpPointerDirect(SDL_Window* window, int x, int y)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XFlush(display);
    return true;
}

} // namespace win32
} // namespace QELEngine
