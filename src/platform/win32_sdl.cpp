// The Win32/WGL services of platform/win32.h over SDL2.
//
// A window record exists from CreateWindowExA on, but its SDL window is made
// only when SetPixelFormat fixes the pixel format: on X11 the visual of a GL
// window is chosen when the window is created, so the format must be known
// by then. Window messages are made from SDL events when PeekMessageA finds
// its small queue empty, and DispatchMessageA hands them to the class's
// window procedure, as on Win32.
#include "platform/win32.h"

#include "core/log.h"
#include "platform/message_box.h"
#include "platform/display_lost.h"
#include "platform/pointer_warp.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace QELEngine {
namespace win32 {

struct Module {};

struct StockObject {
    std::uintptr_t id;
};

struct DeviceContext {
    Window* window;
};

struct Window {
    std::string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string title;
    int clientX = 0, clientY = 0;
    int width = 0, height = 0; // client area
    SDL_Window* sdl = nullptr;
    int pixelFormat = 0;
    DeviceContext dc{nullptr};
};

struct RenderContext {
    SDL_GLContext context;
};

namespace {

struct PixelFormat {
    int colorBits, red, green, blue, alpha, depth, stencil;
};

// The formats offered to ChoosePixelFormat, all double-buffered RGBA. Index
// i of this table is pixel format i + 1.
const PixelFormat kPixelFormats[] = {
    {32, 8, 8, 8, 8, 24, 8}, {32, 8, 8, 8, 8, 24, 0}, {32, 8, 8, 8, 8, 16, 0},
    {32, 8, 8, 8, 8, 32, 0}, {32, 8, 8, 8, 8, 0, 0},  {24, 8, 8, 8, 0, 24, 0},
    {24, 8, 8, 8, 0, 16, 0}, {16, 5, 6, 5, 0, 16, 0}, {16, 5, 6, 5, 0, 24, 0},
    {16, 5, 6, 5, 0, 0, 0},
};
constexpr int kPixelFormatCount = sizeof kPixelFormats / sizeof kPixelFormats[0];

// The frame a window of a given style has around its client area. Window
// managers draw their own decorations; these nominal sizes only keep
// AdjustWindowRectEx and CreateWindowExA consistent with each other.
constexpr int kSizingBorder = 8;
constexpr int kFixedBorder = 3;
constexpr int kCaptionHeight = 23;
constexpr int kMenuHeight = 20;

struct RegisteredClass {
    std::string name;
    WNDCLASSA windowClass;
};

constexpr int kQueueCapacity = 16;

struct Platform {
    Module module;
    StockObject icon{IDI_WINLOGO};
    StockObject cursor{IDC_ARROW};
    std::vector<RegisteredClass> classes;
    std::vector<Window*> windows;
    bool videoReady = false;
    int cursorCount = 0;
    bool fullscreenPending = false;
    SDL_DisplayMode fullscreenMode{};
    // Ring buffer of translated messages; fixed so that pumping allocates nothing.
    MSG queue[kQueueCapacity];
    int queueHead = 0;
    int queueCount = 0;
    // Where the pointer is on the screen, as far as the motion messages and
    // our own warps tell; lets SetCursorPos skip a warp to where it already is.
    bool pointerKnown = false;
    int pointerScreenX = 0, pointerScreenY = 0;
    MessageBoxHandler messageBoxHandler = nullptr;
    TickSource tickSource = nullptr;
    std::string lastError; // why the last failing call failed, "" if none since taken
};

Platform g_platform;

// Kept for the caller, whose error message names the real cause: a failed
// call here otherwise reads only as "can't set the pixel format".
void reportSdlError(const char* what)
{
    g_platform.lastError = std::string(what) + ": " + SDL_GetError();
}

// Video drivers that draw nowhere. SDL falls back to one when no display
// can be reached, and the program would then run unseen, at full speed,
// with no way to close it.
bool drawsNowhere(const char* driver)
{
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

bool ensureVideo()
{
    if (g_platform.videoReady)
        return true;
    // Ctrl+C and SIGTERM end the process as usual instead of becoming a
    // quit event that nothing in the engine reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that activates the window is still a click, as on Win32, and
    // a held button does not grab the pointer (Win32 needs SetCapture for that).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        g_platform.lastError = std::string("no display could be opened: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (drawsNowhere(driver)) {
        g_platform.lastError = std::string("no display could be opened (the only video driver left, '") +
                               (driver ? driver : "none") + "', shows nothing)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // No character messages are made, so no text input either: it would
    // run the input method and character conversion for every key.
    SDL_StopTextInput();
    watchForLostDisplay();
    g_platform.videoReady = true;
    return true;
}

const RegisteredClass* findClass(const char* name)
{
    if (!name)
        return nullptr;
    for (const RegisteredClass& c : g_platform.classes)
        if (c.name == name)
            return &c;
    return nullptr;
}

bool isWindow(HWND window)
{
    return window && std::find(g_platform.windows.begin(), g_platform.windows.end(), window) !=
                         g_platform.windows.end();
}

HWND windowFromSdlId(Uint32 id)
{
    for (Window* w : g_platform.windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == id)
            return w;
    return nullptr;
}

void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_platform.queueCount == kQueueCapacity)
        return; // never reached: one SDL event yields at most one message
    MSG& msg = g_platform.queue[(g_platform.queueHead + g_platform.queueCount) % kQueueCapacity];
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = {0, 0};
    ++g_platform.queueCount;
}

void dropMessagesFor(HWND window)
{
    int kept = 0;
    for (int i = 0; i < g_platform.queueCount; ++i) {
        const MSG msg = g_platform.queue[(g_platform.queueHead + i) % kQueueCapacity];
        if (msg.hwnd != window)
            g_platform.queue[(g_platform.queueHead + kept++) % kQueueCapacity] = msg;
    }
    g_platform.queueCount = kept;
}

// Win32 virtual-key code of an SDL key, 0 for keys without one. Letters and
// digits follow the keyboard layout, as Win32 virtual keys do; the others
// follow the physical key.
WPARAM virtualKey(const SDL_Keysym& key)
{
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 'A' + (key.sym - SDLK_a);
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9)
        return '0' + (key.sym - SDLK_0);
    const SDL_Scancode sc = key.scancode;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return VK_F1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
        return VK_F1 + 12 + (sc - SDL_SCANCODE_F13);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    default: return 0;
    }
}

void translateKey(HWND window, const SDL_KeyboardEvent& e)
{
    const WPARAM vk = virtualKey(e.keysym);
    if (vk == 0)
        return;
    const bool down = e.type == SDL_KEYDOWN;
    // Alt, F10 and anything typed with Alt held are system keys on Win32.
    const bool system = vk == VK_MENU || vk == VK_F10 || (e.keysym.mod & KMOD_ALT);
    LPARAM flags = 1 | (static_cast<LPARAM>(e.keysym.scancode & 0xFF) << 16);
    if (e.repeat)
        flags |= LPARAM(1) << 30;
    if (!down)
        flags |= LPARAM(3) << 30;
    const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    postMessage(window, message, vk, flags);
}

void translateEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: {
        HWND window = windowFromSdlId(e.window.windowID);
        if (!window)
            return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window->width = e.window.data1;
            window->height = e.window.data2;
            postMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(e.window.data1, e.window.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            postMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            SDL_GetWindowSize(window->sdl, &window->width, &window->height);
            postMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width, window->height));
            break;
        case SDL_WINDOWEVENT_CLOSE:
            postMessage(window, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_MOVED:
            g_platform.pointerKnown = false;
            break;
        default:
            break;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (HWND window = windowFromSdlId(e.key.windowID))
            translateKey(window, e.key);
        break;
    case SDL_MOUSEMOTION:
        if (HWND window = windowFromSdlId(e.motion.windowID)) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(window->sdl, &x, &y);
            g_platform.pointerKnown = true;
            g_platform.pointerScreenX = x + e.motion.x;
            g_platform.pointerScreenY = y + e.motion.y;
            WPARAM held = 0;
            if (e.motion.state & SDL_BUTTON_LMASK) held |= 0x0001;
            if (e.motion.state & SDL_BUTTON_RMASK) held |= 0x0002;
            postMessage(window, WM_MOUSEMOVE, held, MAKELPARAM(e.motion.x, e.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (HWND window = windowFromSdlId(e.button.windowID)) {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT message;
            switch (e.button.button) {
            case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
            case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
            case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
            default: return;
            }
            // Each click is its own down/up pair: the engine's class has no
            // double-click style.
            postMessage(window, message, 0, MAKELPARAM(e.button.x, e.button.y));
        }
        break;
    case SDL_MOUSEWHEEL:
        if (HWND window = windowFromSdlId(e.wheel.windowID))
            postMessage(window, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(e.wheel.y * 120)) << 16, 0);
        break;
    default:
        break;
    }
}

// Makes the SDL window of a record, with the GL attributes of `format` when
// it has one.
bool realizeWindow(Window* window, const PixelFormat* format)
{
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (format) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format->red);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format->green);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format->blue);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format->alpha);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format->depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format->stencil);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        flags |= SDL_WINDOW_OPENGL;
    }
    if (window->style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    const bool popup = (window->style & WS_POPUP) && !(window->style & WS_CAPTION);
    if (popup)
        flags |= SDL_WINDOW_BORDERLESS;
    const bool fullscreen = popup && g_platform.fullscreenPending;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    window->sdl = SDL_CreateWindow(window->title.c_str(), window->clientX, window->clientY,
                                   std::max(window->width, 1), std::max(window->height, 1), flags);
    if (!window->sdl) {
        reportSdlError("cannot create the window");
        return false;
    }
    if (fullscreen)
        SDL_SetWindowDisplayMode(window->sdl, &g_platform.fullscreenMode);
    return true;
}

bool sameBitsPerPixel(Uint32 format, DWORD bits)
{
    // Win32 reports the 24-bit colour modes of a 4-byte framebuffer as 32 bits.
    return SDL_BITSPERPIXEL(format) == bits || (bits == 32 && SDL_BYTESPERPIXEL(format) == 4);
}

} // namespace

HINSTANCE GetModuleHandleA(const char* moduleName)
{
    return moduleName ? nullptr : &g_platform.module;
}

HICON LoadIconA(HINSTANCE instance, std::uintptr_t iconName)
{
    return !instance && iconName == IDI_WINLOGO ? &g_platform.icon : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, std::uintptr_t cursorName)
{
    return !instance && cursorName == IDC_ARROW ? &g_platform.cursor : nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc ||
        findClass(windowClass->lpszClassName))
        return 0;
    g_platform.classes.push_back({windowClass->lpszClassName, *windowClass});
    g_platform.classes.back().windowClass.lpszClassName = g_platform.classes.back().name.c_str();
    return static_cast<ATOM>(0xC000 + g_platform.classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE instance)
{
    const RegisteredClass* registered = findClass(className);
    if (!registered)
        return FALSE;
    for (const Window* w : g_platform.windows)
        if (w->className == className)
            return FALSE; // a class in use stays registered
    g_platform.classes.erase(g_platform.classes.begin() + (registered - g_platform.classes.data()));
    if (g_platform.classes.empty() && g_platform.windows.empty() && g_platform.videoReady) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_platform.videoReady = false;
    }
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    if (!mode) {
        g_platform.fullscreenPending = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (mode->dmSize != sizeof(DEVMODEA))
        return DISP_CHANGE_BADMODE;
    if (!ensureVideo())
        return DISP_CHANGE_FAILED;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode candidate;
        if (SDL_GetDisplayMode(0, i, &candidate) != 0)
            continue;
        if ((mode->dmFields & DM_PELSWIDTH) && candidate.w != static_cast<int>(mode->dmPelsWidth))
            continue;
        if ((mode->dmFields & DM_PELSHEIGHT) && candidate.h != static_cast<int>(mode->dmPelsHeight))
            continue;
        if ((mode->dmFields & DM_BITSPERPEL) && !sameBitsPerPixel(candidate.format, mode->dmBitsPerPel))
            continue;
        if (flags & CDS_FULLSCREEN) {
            g_platform.fullscreenPending = true;
            g_platform.fullscreenMode = candidate;
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    return DISP_CHANGE_BADMODE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    int border = 0;
    if (style & WS_THICKFRAME)
        border = kSizingBorder;
    else if (style & WS_CAPTION)
        border = kFixedBorder;
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    rect->left -= border;
    rect->right += border;
    rect->top -= border + caption + (menu ? kMenuHeight : 0);
    rect->bottom += border;
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param)
{
    const RegisteredClass* registered = findClass(className);
    if (!registered || !ensureVideo())
        return nullptr;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, menu != nullptr, exStyle);
    Window* window = new Window();
    window->className = registered->name;
    window->proc = registered->windowClass.lpfnWndProc;
    window->style = style;
    window->exStyle = exStyle;
    window->title = windowName ? windowName : "";
    window->clientX = x - frame.left;
    window->clientY = y - frame.top;
    window->width = std::max(0, width - (frame.right - frame.left));
    window->height = std::max(0, height - (frame.bottom - frame.top));
    window->dc.window = window;
    g_platform.windows.push_back(window);
    // Win32 sends a size message while creating the window; it arrives here
    // with the first pump.
    postMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width, window->height));
    return window;
}

BOOL DestroyWindow(HWND window)
{
    if (!isWindow(window))
        return FALSE;
    if (window->sdl)
        SDL_DestroyWindow(window->sdl);
    dropMessagesFor(window);
    g_platform.windows.erase(std::find(g_platform.windows.begin(), g_platform.windows.end(), window));
    delete window;
    return TRUE;
}

HDC GetDC(HWND window)
{
    return isWindow(window) ? &window->dc : nullptr;
}

int ReleaseDC(HWND window, HDC dc)
{
    return isWindow(window) && dc == &window->dc ? 1 : 0;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    if (!dc || !descriptor || descriptor->nSize != sizeof(PIXELFORMATDESCRIPTOR))
        return 0;
    const DWORD required = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if ((descriptor->dwFlags & required) != required || descriptor->iPixelType != PFD_TYPE_RGBA)
        return 0;
    // The closest format: colour bits first, then depth, then stencil; a
    // format that meets a request beats one that falls short of it.
    auto distance = [](int offered, int wanted) {
        return offered >= wanted ? offered - wanted : 1000 + wanted - offered;
    };
    int best = 0;
    long bestScore = 0;
    for (int i = 0; i < kPixelFormatCount; ++i) {
        const PixelFormat& f = kPixelFormats[i];
        const long score = distance(f.colorBits, descriptor->cColorBits) * 1000000L +
                           distance(f.depth, descriptor->cDepthBits) * 1000L +
                           distance(f.stencil, descriptor->cStencilBits);
        if (best == 0 || score < bestScore) {
            best = i + 1;
            bestScore = score;
        }
    }
    return best;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor)
{
    if (!dc || !isWindow(dc->window) || format < 1 || format > kPixelFormatCount)
        return FALSE;
    Window* window = dc->window;
    if (window->pixelFormat != 0 || window->sdl)
        return FALSE; // a window's pixel format is set once
    if (!realizeWindow(window, &kPixelFormats[format - 1]))
        return FALSE;
    window->pixelFormat = format;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc)
{
    if (!dc || !isWindow(dc->window) || !dc->window->sdl || dc->window->pixelFormat == 0)
        return nullptr;
    // SDL makes a new context current; WGL does not, so put back what was current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(dc->window->sdl);
    if (!context) {
        // The request names OpenGL 2.1 with the compatibility profile, which
        // a driver of an older version refuses outright (GLXBadFBConfig).
        // The engine needs only 1.x with its extensions, checked once a
        // context exists: ask again for whatever version the driver has.
        const std::string refused = SDL_GetError();
        int major = 0, minor = 0;
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
        const std::string asked = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                                  " (compatibility profile)";
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        context = SDL_GL_CreateContext(dc->window->sdl);
        if (!context) {
            g_platform.lastError = "cannot create the GL context: the driver refused " + asked + " (" + refused +
                                   ") and any other version (" + SDL_GetError() + ")";
            return nullptr;
        }
        logMessage("Context:    the driver refused " + asked + " (" + refused +
                   "); using the version it offers");
    }
    SDL_GL_MakeCurrent(previousContext ? previousWindow : dc->window->sdl, previousContext);
    return new RenderContext{context};
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    if (!context) {
        if (g_platform.videoReady)
            SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        return TRUE;
    }
    if (!dc || !isWindow(dc->window) || !dc->window->sdl)
        return FALSE;
    if (SDL_GL_MakeCurrent(dc->window->sdl, context->context) != 0) {
        reportSdlError("cannot make the GL context current");
        return FALSE;
    }
    return TRUE;
}

BOOL wglDeleteContext(HGLRC context)
{
    if (!context)
        return FALSE;
    if (SDL_GL_GetCurrentContext() == context->context)
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(context->context);
    delete context;
    return TRUE;
}

void* wglGetProcAddress(const char* name)
{
    if (!g_platform.videoReady || !name || !SDL_GL_GetCurrentContext())
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

BOOL SwapBuffers(HDC dc)
{
    if (!dc || !isWindow(dc->window) || !dc->window->sdl)
        return FALSE;
    SDL_GL_SwapWindow(dc->window->sdl);
    return TRUE;
}

BOOL ShowWindow(HWND window, int command)
{
    if (!isWindow(window))
        return FALSE;
    if (!window->sdl && !realizeWindow(window, nullptr))
        return FALSE;
    const BOOL wasVisible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    if (command == SW_HIDE)
        SDL_HideWindow(window->sdl);
    else
        SDL_ShowWindow(window->sdl);
    return wasVisible;
}

BOOL SetForegroundWindow(HWND window)
{
    if (!isWindow(window) || !window->sdl)
        return FALSE;
    SDL_RaiseWindow(window->sdl);
    return TRUE;
}

HWND SetFocus(HWND window)
{
    if (!isWindow(window) || !window->sdl)
        return nullptr;
    HWND previous = windowFromSdlId(SDL_GetWindowID(SDL_GetKeyboardFocus()));
    SDL_SetWindowInputFocus(window->sdl);
    return previous;
}

int ShowCursor(BOOL show)
{
    g_platform.cursorCount += show ? 1 : -1;
    if (g_platform.videoReady)
        SDL_ShowCursor(g_platform.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_platform.cursorCount;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    SDL_Event event;
    while (g_platform.queueCount == 0 && g_platform.videoReady && SDL_PollEvent(&event))
        translateEvent(event);
    if (g_platform.queueCount == 0)
        return FALSE;
    *msg = g_platform.queue[g_platform.queueHead];
    if (removeFlags & PM_REMOVE) {
        g_platform.queueHead = (g_platform.queueHead + 1) % kQueueCapacity;
        --g_platform.queueCount;
    }
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    return FALSE; // no character messages: nothing in the engine reads them
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !isWindow(msg->hwnd) || !msg->hwnd->proc)
        return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

DWORD GetTickCount()
{
    if (g_platform.tickSource)
        return g_platform.tickSource();
    // Milliseconds truncated to 32 bits: the counter wraps like Win32's.
    return static_cast<DWORD>(SDL_GetTicks64());
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    if (!isWindow(window) || !point)
        return FALSE;
    int x = window->clientX, y = window->clientY;
    if (window->sdl)
        SDL_GetWindowPosition(window->sdl, &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    if (!g_platform.videoReady)
        return FALSE;
    // Capture mode re-centres the cursor every frame; while the mouse is
    // still it is already there, and a warp would only make the X server work.
    if (g_platform.pointerKnown && g_platform.pointerScreenX == x && g_platform.pointerScreenY == y)
        return TRUE;
    bool warped = false;
    for (Window* w : g_platform.windows)
        if (w->sdl && warpPointerDirect(w->sdl, x, y)) {
            warped = true;
            break;
        }
    if (!warped && SDL_WarpMouseGlobal(x, y) != 0)
        return FALSE;
    g_platform.pointerKnown = true;
    g_platform.pointerScreenX = x;
    g_platform.pointerScreenY = y;
    return TRUE;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    if (g_platform.messageBoxHandler)
        return g_platform.messageBoxHandler(owner, text, caption, type);
    return showMessageBox(text ? text : "", caption ? caption : "", (type & MB_ICONERROR) != 0);
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    g_platform.messageBoxHandler = handler;
}

std::string takeLastError()
{
    std::string error;
    error.swap(g_platform.lastError);
    return error;
}

void setTickSource(TickSource source)
{
    g_platform.tickSource = source;
}

} // namespace win32
} // namespace QELEngine
