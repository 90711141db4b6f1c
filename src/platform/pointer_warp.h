#pragma once
// Pointer warping straight through the window system under an SDL window
// (pointer_x11.cpp or pointer_windows.cpp, chosen by the build).
struct SDL_Window;

namespace QELEngine {
namespace win32 {

// Moves the pointer to screen position (x, y) without the round trip of
// SDL's warp (on X11 it waits for the server and allocates reply buffers
// every time): capture mode warps once per frame. False when the window is
// not on the window system this build was made for.
bool warpPointerDirect(SDL_Window* window, int x, int y);

} // namespace win32
} // namespace QELEngine
