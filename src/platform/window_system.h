#pragma once
/// @file
/// The program's one window, its OpenGL context, and the polled input and
/// frame-timing state that every consumer reads once per frame.
#include "platform/win32.h"

#include <cstdint>

namespace QELEngine {

/// The window and its input, made once by Engine::create (first of the
/// systems) and released by Engine::destroy. Applications read input from
/// its fields in their update callback.
class WindowSystem {
public:
    static constexpr int kKeyCount = 315; ///< virtual-key codes are below 256

    /// Creates the window and makes its GL context current on the first call
    /// (every failure is fatal); later calls return it and ignore their arguments.
    static WindowSystem* create(int width, int height, int colorBits, int depthBits, bool fullscreen);
    /// The instance, or null before create.
    static WindowSystem* get();
    ~WindowSystem();

    /// Releases context, device context, window and class. The display mode
    /// is left as it is.
    void release();
    /// Once per frame: frame time, input snapshot, message pump, pointer capture.
    void update();
    /// Capture hides the cursor and re-centres it every frame; the pointer
    /// then moves in unbounded virtual coordinates. Either switch restarts the
    /// pointer at the window centre.
    void setPointerCapture(bool capture);

    /// Called with the new client size by every size message; the GL system
    /// installs its reshape here so that this layer need not know about GL.
    using ResizeHandler = void (*)(int width, int height);
    /// Installs `handler`; null removes it.
    static void setResizeHandler(ResizeHandler handler);

    ///@{
    /// Edges derived from this frame's and the previous frame's state:
    /// `vk` a virtual-key code (below kKeyCount), `b` 0 for the left button,
    /// 1 for the right.
    bool keyWentDown(int vk) const { return keys[vk] && !prevKeys[vk]; }
    bool keyWentUp(int vk) const { return !keys[vk] && prevKeys[vk]; }
    bool buttonWentDown(int b) const { return buttons[b] && !prevButtons[b]; }
    bool buttonWentUp(int b) const { return !buttons[b] && prevButtons[b]; }
    ///@}

    ///@{
    /// The platform layer's handles (win32.h) for the window and its context.
    win32::HDC deviceContext = nullptr;
    win32::HGLRC renderContext = nullptr;
    win32::HWND windowHandle = nullptr;
    win32::HINSTANCE instance = nullptr;
    ///@}
    ///@{
    /// The client area in pixels, following size changes.
    int width = 0;
    int height = 0;
    ///@}
    ///@{
    /// The colour and depth bits asked for ("window_bpp", "window_zdepth"; 0 the driver's choice).
    int colorBits = 0;
    int depthBits = 0;
    ///@}
    bool fullscreen = false; ///< requested, whether or not the mode change succeeded

    std::uint32_t frameTick = 0; ///< GetTickCount of the last update
    int frameTime = 0;           ///< milliseconds since the update before
    ///@{
    /// The pointer this frame, in client pixels from the top-left corner;
    /// while captured, in unbounded virtual coordinates (see setPointerCapture).
    int pointerX = 0, pointerY = 0;
    ///@}
    ///@{
    /// The pointer at the previous update: the travel is the difference.
    int prevPointerX = 0, prevPointerY = 0;
    ///@}
    bool pointerCaptured = false; ///< see setPointerCapture
    ///@{
    /// Last mouse-move position, client pixels.
    int rawPointerX = 0, rawPointerY = 0;
    ///@}
    bool pointerMoved = false; ///< whether the pointer moved since the previous update
    bool buttons[2] = {};     ///< [0] left, [1] right
    bool prevButtons[2] = {}; ///< buttons at the previous update
    bool keys[kKeyCount] = {}; ///< by virtual-key code
    bool prevKeys[kKeyCount] = {}; ///< keys at the previous update

    /// Set when the window is asked to close (its close box, Alt+F4, the
    /// window manager): Engine::run then ends the loop after the frame, and
    /// the program shuts down in order, as through its own exit.
    bool closeRequested = false;
    /// True ends the process at once with exit code 0 when the window is
    /// closed, with no shut-down at all: nothing is destroyed, the log ends
    /// where it is. For programs that rely on the close being final.
    bool closeEndsProcess = false;

private:
    WindowSystem() = default;
};

/// The window procedure: records sizes, keys, buttons, pointer moves and a
/// request to close into the WindowSystem.
win32::LRESULT windowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

} // namespace QELEngine
