/*
 * Opens one Win32 window with an OpenGL context and turns its messages into state that is polled
 * once per frame. A file-level pointer holds the single instance, because windowProc is a plain
 * callback and finds the object through it. Messages reach windowProc mainly while update pumps
 * the queue; it records raw keys, buttons, pointer and size, and update then derives the frame's
 * values from them. The resize handler is kept apart from the instance, so it can be installed
 * before create and outlives the object.
 */
#include "platform/window_system.h"

#include "core/log.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace QELEngine {

using namespace win32;

namespace {
WindowSystem* g_windowSystem = nullptr;
WindowSystem::ResizeHandler g_resizeHandler = nullptr;
const char* const kClassName = "OpenGL";

// A creation step failed: the message of that step, followed by what the
// platform gave as the reason, so that the box says why (a window too large
// for the display, no display at all) and not only which step.
[[noreturn]] void creationFailed(const char* message)
{
    const std::string reason = takeLastError();
    fatalError(reason.empty() ? std::string(message) : message + std::string(": ") + reason);
}
} // namespace

WindowSystem* WindowSystem::get()
{
    return g_windowSystem;
}

// release does not clear the global pointer, so get and create keep handing out this object until
// it is deleted.
WindowSystem::~WindowSystem()
{
    if (g_windowSystem == this)
        g_windowSystem = nullptr;
}

void WindowSystem::setResizeHandler(ResizeHandler handler)
{
    g_resizeHandler = handler;
}

WindowSystem* WindowSystem::create(int width, int height, int colorBits, int depthBits, bool fullscreen)
{
    if (g_windowSystem)
        return g_windowSystem;
    // The pointer is published before the window exists, since CreateWindowExA already sends
    // messages to windowProc.
    WindowSystem* ws = g_windowSystem = new WindowSystem();
    logMessage("WindowSystem::create()");
    logMessage("{");

    ws->width = width;
    ws->height = height;
    ws->colorBits = colorBits;
    ws->depthBits = depthBits;
    ws->fullscreen = fullscreen;
    ws->instance = GetModuleHandleA(nullptr);
    takeLastError(); // a reason left from before is not this creation's

    WNDCLASSA windowClass{};
    // CS_OWNDC gives the window a device context of its own, which keeps its pixel format for as
    // long as the GL context draws through it.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = ws->instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass))
        creationFailed("WindowSystem::create() error: failed to register the window class");

    DWORD exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    DWORD style = WS_OVERLAPPEDWINDOW;
    if (fullscreen) {
        DEVMODEA mode;
        std::memset(&mode, 0, sizeof mode);
        mode.dmSize = sizeof mode;
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmBitsPerPel = static_cast<DWORD>(colorBits);
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        // A mode the display cannot take leaves a normal window; not an error.
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
            // A popup has no frame, so its client area fills the whole new mode. If the mode is
            // refused, the framed styles above stay in force.
            exStyle = WS_EX_APPWINDOW;
            style = WS_POPUP;
        }
    }

    // The requested size is meant for the client area, so the rectangle is grown by the frame. Its
    // left and top usually turn negative, which is why the window size is taken as right minus
    // left and bottom minus top.
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    ws->windowHandle = CreateWindowExA(exStyle, kClassName, "QEL engine", style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                       0, 0, rect.right - rect.left, rect.bottom - rect.top,
                                       nullptr, nullptr, ws->instance, nullptr);
    if (!ws->windowHandle)
        creationFailed("WindowSystem::create() error: window creation error");

    ws->deviceContext = GetDC(ws->windowHandle);
    if (!ws->deviceContext)
        creationFailed("WindowSystem::create() error: can't create a GL device context");

    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(colorBits);
    pfd.cDepthBits = static_cast<BYTE>(depthBits);
    pfd.iLayerType = PFD_MAIN_PLANE;
    // This returns the closest format on offer, so the depths obtained can differ from those asked
    // for. The format must be set before wglCreateContext, which builds the context for it.
    const int format = ChoosePixelFormat(ws->deviceContext, &pfd);
    if (!format)
        creationFailed("WindowSystem::create() error: can't find a suitable pixel format");
    if (!SetPixelFormat(ws->deviceContext, format, &pfd))
        creationFailed("WindowSystem::create() error: can't set the pixel format");

    ws->renderContext = wglCreateContext(ws->deviceContext);
    if (!ws->renderContext)
        creationFailed("WindowSystem::create() error: can't create a GL rendering context");
    if (!wglMakeCurrent(ws->deviceContext, ws->renderContext))
        creationFailed("WindowSystem::create() error: can't activate the GL rendering context");

    ShowWindow(ws->windowHandle, SW_SHOW);
    SetForegroundWindow(ws->windowHandle);
    SetFocus(ws->windowHandle);

    ws->buttons[0] = ws->buttons[1] = false;
    std::memset(ws->keys, 0, sizeof ws->keys);
    ws->pointerCaptured = false;

    logMessage("}\n");
    return ws;
}

// The teardown order matters: the context is unbound before it is deleted, the device context goes
// back while its window still exists, and the class can only be unregistered once its window is
// gone.
void WindowSystem::release()
{
    if (fullscreen)
        ShowCursor(TRUE);
    if (renderContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(renderContext);
        renderContext = nullptr;
    }
    if (deviceContext) {
        ReleaseDC(windowHandle, deviceContext);
        deviceContext = nullptr;
    }
    if (windowHandle) {
        DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    UnregisterClassA(kClassName, instance);
    instance = nullptr;
}

void WindowSystem::update()
{
    const std::uint32_t now = GetTickCount();
    // For example, a frameTick of 0xFFFFFFF0 and a now of 0x10 give 32 ms.
    frameTime = static_cast<int>(now - frameTick); // unsigned difference survives the wrap
    frameTick = now;

    // The snapshot has to come before the pump. Taken afterwards, it would equal the current state
    // and the edge queries would never report a change.
    std::memcpy(prevKeys, keys, sizeof keys);
    prevButtons[0] = buttons[0];
    prevButtons[1] = buttons[1];
    pointerMoved = false;

    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    // The pump writes only the raw position, so pointerX and pointerY still hold the last frame's
    // values here.
    prevPointerX = pointerX;
    prevPointerY = pointerY;
    if (pointerCaptured) {
        // Travel is the raw position's offset from the centre. In an 800 by 600 client area, a raw
        // position of 410, 295 adds 10 and -5. Putting the cursor back at 400, 300 makes the next
        // offset start from zero again.
        const int cx = width / 2, cy = height / 2;
        pointerX += rawPointerX - cx;
        pointerY += rawPointerY - cy;
        POINT centre{cx, cy};
        ClientToScreen(windowHandle, &centre);
        SetCursorPos(centre.x, centre.y);
    } else {
        pointerX = rawPointerX;
        pointerY = rawPointerY;
    }
}

void WindowSystem::setPointerCapture(bool capture)
{
    const int cx = width / 2, cy = height / 2;
    // Current and previous are set together so that the switch itself does not show up as travel.
    pointerX = prevPointerX = cx;
    pointerY = prevPointerY = cy;
    if (capture) {
        POINT centre{cx, cy};
        ClientToScreen(windowHandle, &centre);
        SetCursorPos(centre.x, centre.y);
    }
    // ShowCursor adjusts a counter, not a flag, so each capture needs one matching release for the
    // cursor to reappear.
    ShowCursor(capture ? FALSE : TRUE);
    pointerCaptured = capture;
}

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowSystem* ws = g_windowSystem;
    if (!ws)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE: {
        const int w = LOWORD(lParam), h = HIWORD(lParam);
        // The handler runs before width and height are updated, so it must use its arguments.
        // Minimising reports 0 by 0, which it has to accept.
        if (g_resizeHandler)
            g_resizeHandler(w, h);
        ws->width = w;
        ws->height = h;
        return 0;
    }
    case WM_CLOSE:
        if (ws->closeEndsProcess)
            std::exit(0);
        // Returning 0 without default processing keeps the window alive, as DefWindowProcA would
        // destroy it on this message.
        ws->closeRequested = true;
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Auto-repeat sends further key-down messages, which merely store true again, so a held
        // key yields one down edge.
        if (wParam < WindowSystem::kKeyCount)
            ws->keys[wParam] = message == WM_KEYDOWN;
        return 0;
    case WM_MOUSEMOVE:
        ws->rawPointerX = LOWORD(lParam);
        ws->rawPointerY = HIWORD(lParam);
        ws->pointerMoved = true;
        return 0;
    case WM_LBUTTONDOWN: ws->buttons[0] = true; return 0;
    case WM_LBUTTONUP: ws->buttons[0] = false; return 0;
    case WM_RBUTTONDOWN: ws->buttons[1] = true; return 0;
    case WM_RBUTTONUP: ws->buttons[1] = false; return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace QELEngine
