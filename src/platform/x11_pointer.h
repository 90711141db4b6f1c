#pragma once
// Pointer warping straight through the X connection of an SDL window.
struct SDL_Window;

namespace QELEngine {
namespace win32 {

// Moves the pointer to screen position (x, y) without waiting for the
// server, unlike SDL's warp, which makes a round trip (and allocates reply
// buffers) every time: capture mode warps once per frame. False when the
// window is not on X11.
bool warpPointerX11(SDL_Window* window, int x, int y);

} // namespace win32
} // namespace QELEngine
