#pragma once
/// @file
/// The window, context, message, cursor, timer and message-box services the
/// engine was written against, under their Win32/WGL names, implemented by us
/// over SDL2 and the window system (win32_sdl.cpp; message_box_x11.cpp or
/// message_box_windows.cpp). Only what the engine uses is declared. Handles
/// are opaque pointers to our own records.
#include <cstdint>
#include <string>

namespace QELEngine {
namespace win32 {

///@{
/// Win32's integer types, with their Win32 widths.
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using ATOM = std::uint16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
///@}

///@{
///@{
/// Win32's BOOL values.
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
///@}
///@}

struct Module;
struct Window;
struct DeviceContext;
struct RenderContext;
struct StockObject;
///@{
/// Handles: opaque pointers to the layer's own records (the module, a
/// window, its device and GL contexts, the stock icon, cursor, brush and
/// menu, which stand for nothing here).
using HINSTANCE = Module*;
using HWND = Window*;
using HDC = DeviceContext*;
using HGLRC = RenderContext*;
using HICON = StockObject*;
using HCURSOR = StockObject*;
using HBRUSH = StockObject*;
using HMENU = StockObject*;
///@}

/// A window procedure: receives the window's messages from DispatchMessageA.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

/// A window class, as RegisterClassA takes it; the fields are Win32's.
struct WNDCLASSA {
    ///@{
    /// As in Win32; the layer uses the procedure and the class name.
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
    ///@}
};

/// A rectangle in pixels; right and bottom are exclusive.
struct RECT {
    ///@{
    /// The edges.
    LONG left, top, right, bottom;
    ///@}
};

/// A point in pixels.
struct POINT {
    ///@{
    /// The coordinates.
    LONG x, y;
    ///@}
};

/// A queued window message, as PeekMessageA fills it.
struct MSG {
    ///@{
    /// As in Win32: the window, the message code (WM_...), its two
    /// parameters, when it was posted and where the pointer was.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    ///@}
};

/// What ChoosePixelFormat is asked for and SetPixelFormat is given.
struct PIXELFORMATDESCRIPTOR {
    ///@{
    /// As in Win32; the layer reads the flags and the colour, depth and
    /// stencil bits.
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
    BYTE cAlphaBits, cAlphaShift;
    BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask, dwVisibleMask, dwDamageMask;
    ///@}
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "pixel format descriptor is 40 bytes");

/// Display mode record: only the fields the engine sets are named; the rest
/// keep their places so that the record has its customary 156 bytes.
struct DEVMODEA {
    ///@{
    /// As in Win32 (reserved* are the fields not named here).
    BYTE reserved0[36];
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    BYTE reserved1[60];
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    BYTE reserved2[40];
    ///@}
};
static_assert(sizeof(DEVMODEA) == 156, "display mode record is 156 bytes");

///@{
/// Class and window styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_OWNDC = 0x0020;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
///@}

///@{
/// Pixel formats.
constexpr DWORD PFD_DOUBLEBUFFER = 0x01;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x04;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x20;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_MAIN_PLANE = 0;
///@}

///@{
/// Display modes.
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD CDS_FULLSCREEN = 0x00000004;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
///@}

///@{
/// ShowWindow's commands and PeekMessageA's removal flag.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr UINT PM_REMOVE = 0x0001;
///@}

///@{
/// Message boxes.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr int IDOK = 1;
///@}

///@{
/// Stock resources, passed as integer resource names.
constexpr std::uintptr_t IDI_WINLOGO = 32517;
constexpr std::uintptr_t IDC_ARROW = 32512;
///@}

///@{
/// Window messages.
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
///@}

///@{
/// Virtual-key codes. Letters and digits are their upper-case ASCII codes.
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12; ///< Alt
constexpr WPARAM VK_PAUSE = 0x13;
constexpr WPARAM VK_CAPITAL = 0x14;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_INSERT = 0x2D;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_NUMPAD0 = 0x60;
constexpr WPARAM VK_MULTIPLY = 0x6A;
constexpr WPARAM VK_ADD = 0x6B;
constexpr WPARAM VK_SUBTRACT = 0x6D;
constexpr WPARAM VK_DECIMAL = 0x6E;
constexpr WPARAM VK_DIVIDE = 0x6F;
constexpr WPARAM VK_F1 = 0x70;
constexpr WPARAM VK_F10 = 0x79;
///@}

///@{
/// The low and high 16 bits of a message parameter, and the parameter made
/// from them (pointer positions travel so).
constexpr WORD LOWORD(LPARAM v) { return static_cast<WORD>(static_cast<std::uintptr_t>(v) & 0xFFFF); }
constexpr WORD HIWORD(LPARAM v) { return static_cast<WORD>((static_cast<std::uintptr_t>(v) >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int low, int high)
{
    return static_cast<LPARAM>((static_cast<DWORD>(low) & 0xFFFF) | ((static_cast<DWORD>(high) & 0xFFFF) << 16));
}
///@}

///@{
/// The Win32 and WGL calls the engine makes, with the meaning, arguments and
/// results Win32 gives them, as far as the engine relies on them: one
/// window of one class, its one GL context, messages for the keys, buttons,
/// pointer, size and close, the cursor, the millisecond tick count and a
/// modal message box. A failing call returns Win32's failure value and
/// leaves its reason for takeLastError.
HINSTANCE GetModuleHandleA(const char* moduleName);
HICON LoadIconA(HINSTANCE instance, std::uintptr_t iconName);
HCURSOR LoadCursorA(HINSTANCE instance, std::uintptr_t cursorName);
ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
HGLRC wglCreateContext(HDC dc);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
void* wglGetProcAddress(const char* name);
BOOL SwapBuffers(HDC dc);
BOOL ShowWindow(HWND window, int command);
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);
int ShowCursor(BOOL show);
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetTickCount();
BOOL ClientToScreen(HWND window, POINT* point);
BOOL SetCursorPos(int x, int y);
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
///@}

/// Why the last failing call of this layer failed, in the platform's own
/// words (what GetLastError with FormatMessage gives on Win32); "" when
/// nothing failed since the last call. Clears what it returns.
std::string takeLastError();

///@{
/// Seams for tests. A message-box handler replaces the modal box; a tick
/// source replaces the clock behind GetTickCount (to reach the wrap of the
/// 32-bit counter without waiting 49 days). Null restores either.
using MessageBoxHandler = int (*)(HWND owner, const char* text, const char* caption, UINT type);
void setMessageBoxHandler(MessageBoxHandler handler);
using TickSource = DWORD (*)();
void setTickSource(TickSource source);
///@}

} // namespace win32
} // namespace QELEngine
