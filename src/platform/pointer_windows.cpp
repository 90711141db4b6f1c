/*
 * Moves the cursor through the Win32 API once SDL, given the version it was compiled against,
 * confirms a native Windows window.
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
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return false;
    return ::SetCursorPos(x, y) != 0;
}

} // namespace win32
} // namespace QELEngine
