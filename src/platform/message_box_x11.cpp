// A small modal message box drawn with Xlib.
//
// SDL's own box tries an external dialog program first and was seen to die
// with an X I/O error on headless servers; this one needs nothing but the
// X server and its built-in "fixed" font.
#include "platform/message_box.h"
#include "platform/win32.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace QELEngine {
namespace win32 {

namespace {

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
// Counted in bytes, not pixels or characters; layoutLines breaks lines by it before any font is
// measured.
constexpr std::size_t kWrapColumn = 96;

// Stands in for Xlib's default handler, which would print the protocol error and end the process.
// showMessageBox installs it only around its focus request.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Splits at line breaks and wraps long lines at spaces (or hard, when a
// word alone is too long).
std::vector<std::string> layoutLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (line.size() > kWrapColumn) {
            // The search includes index 96 itself, so a space right after 96 full bytes still
            // counts. A 100-byte line whose last space is at 96 gives a 96-byte line and a 3-byte
            // rest.
            std::string::size_type cut = line.rfind(' ', kWrapColumn);
            // A space at index 0 would yield an empty line, so it is treated like no space at all
            // and the line is cut hard at 96.
            if (cut == std::string::npos || cut == 0)
                cut = kWrapColumn;
            lines.push_back(line.substr(0, cut));
            // Drops only the one space at the break. At least one byte goes on every pass, so the
            // loop ends.
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Trailing line breaks would only add height: "a\n\n" becomes one line. The first line stays
    // even when empty, so the result always has one.
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Everything draw and the event loop share about one open box; positions are pixels within the
// window. It has no destructor: showMessageBox releases the font, GC, window and connection
// itself.
struct Box {
    Display* display;
    ::Window window; // X11 window, not the engine's record
    GC gc;
    XFontStruct* font;
    std::vector<std::string> lines;
    int width, height;
    int buttonX, buttonY;
    bool errorIcon;
    bool buttonHeld = false;

    unsigned long rgb(unsigned r, unsigned g, unsigned b) const
    {
        XColor colour;
        // X colour channels have 16 bits. Multiplying by 257 spreads 0..255 over the full range:
        // 255 becomes 65535 and 240 becomes 61680.
        colour.red = static_cast<unsigned short>(r * 257);
        colour.green = static_cast<unsigned short>(g * 257);
        colour.blue = static_cast<unsigned short>(b * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
        const Colormap map = DefaultColormap(display, DefaultScreen(display));
        return XAllocColor(display, map, &colour) ? colour.pixel : BlackPixel(display, DefaultScreen(display));
    }

    bool overButton(int x, int y) const
    {
        return x >= buttonX && x < buttonX + kButtonWidth && y >= buttonY && y < buttonY + kButtonHeight;
    }

    // Repaints the whole box from the current state, back to front. The button comes last, so it
    // covers any text that reaches it when the screen limits the height.
    void draw()
    {
        XSetForeground(display, gc, rgb(240, 240, 240));
        XFillRectangle(display, window, gc, 0, 0, width, height);

        const int textX = kMargin + kIconSize + kMargin;
        if (errorIcon) {
            XSetForeground(display, gc, rgb(200, 30, 30));
            // Arc angles are in 64ths of a degree, so this is a full circle.
            XFillArc(display, window, gc, kMargin, kMargin, kIconSize, kIconSize, 0, 360 * 64);
            XSetForeground(display, gc, rgb(255, 255, 255));
            XSetLineAttributes(display, gc, 3, LineSolid, CapRound, JoinRound);
            // The cross runs from 26 to 38 on both axes, inside the disc that spans 16 to 48.
            const int a = kMargin + 10, b = kMargin + kIconSize - 10;
            XDrawLine(display, window, gc, a, a, b, b);
            XDrawLine(display, window, gc, a, b, b, a);
            // The GC is shared, so the thin line is put back for the button's border.
            XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
        }

        XSetForeground(display, gc, rgb(0, 0, 0));
        // Must match the line height showMessageBox uses to size the window, including the
        // fallback of 14 without a font.
        const int lineHeight = font ? font->ascent + font->descent + 2 : 14;
        // XDrawString takes the baseline, so the first one lies an ascent below the margin.
        int y = kMargin + (font ? font->ascent : 11);
        for (const std::string& line : lines) {
            XDrawString(display, window, gc, textX, y, line.c_str(), static_cast<int>(line.size()));
            y += lineHeight;
        }

        XSetForeground(display, gc, buttonHeld ? rgb(190, 200, 215) : rgb(225, 225, 225));
        XFillRectangle(display, window, gc, buttonX, buttonY, kButtonWidth, kButtonHeight);
        XSetForeground(display, gc, rgb(0, 90, 200));
        // XDrawRectangle covers one pixel more than the size given, hence the -1 to stay on the
        // filled area.
        XDrawRectangle(display, window, gc, buttonX, buttonY, kButtonWidth - 1, kButtonHeight - 1);
        XSetForeground(display, gc, rgb(0, 0, 0));
        const int labelWidth = font ? XTextWidth(font, "OK", 2) : 12;
        const int labelY = buttonY + (kButtonHeight + (font ? font->ascent - font->descent : 8)) / 2;
        XDrawString(display, window, gc, buttonX + (kButtonWidth - labelWidth) / 2, labelY, "OK", 2);
        XFlush(display);
    }
};

} // namespace

// Runs its own event loop until the box is dismissed, and IDOK is the only result. Both strings
// must be non-null; MessageBoxA passes "" in place of null.
int showMessageBox(const char* text, const char* caption, bool errorIcon)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return IDOK;
    const int screen = DefaultScreen(display);
    const ::Window root = RootWindow(display, screen);

    Box box{};
    box.display = display;
    box.errorIcon = errorIcon;
    box.lines = layoutLines(text);
    box.font = XLoadQueryFont(display, "fixed");

    const int lineHeight = box.font ? box.font->ascent + box.font->descent + 2 : 14;
    int textWidth = 0;
    for (const std::string& line : box.lines)
        textWidth = std::max(textWidth, box.font ? XTextWidth(box.font, line.c_str(), static_cast<int>(line.size()))
                                                 : static_cast<int>(line.size()) * 6);
    const int textHeight = std::max(kIconSize, static_cast<int>(box.lines.size()) * lineHeight);
    const int screenWidth = DisplayWidth(display, screen), screenHeight = DisplayHeight(display, screen);
    // One 20-byte line without a font is 120 wide: 48 + 32 + 120 = 200, raised to 280. The height
    // is 48 + 32 + 28 = 108, which puts the button at (176, 64).
    box.width = std::min(std::max(kMargin * 3 + kIconSize + textWidth, 280), std::max(screenWidth - 40, 200));
    box.height = std::min(kMargin * 3 + textHeight + kButtonHeight, std::max(screenHeight - 40, 120));
    box.buttonX = box.width - kMargin - kButtonWidth;
    box.buttonY = box.height - kMargin - kButtonHeight;

    box.window = XCreateSimpleWindow(display, root, (screenWidth - box.width) / 2, (screenHeight - box.height) / 2,
                                     box.width, box.height, 1, BlackPixel(display, screen),
                                     WhitePixel(display, screen));
    XStoreName(display, box.window, caption);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // XStoreName sets the older title property; this one tells window managers that the title is
    // UTF-8.
    XChangeProperty(display, box.window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption), static_cast<int>(std::strlen(caption)));
    XClassHint classHint;
    char resName[] = "qel", resClass[] = "QEL";
    classHint.res_name = resName;
    classHint.res_class = resClass;
    XSetClassHint(display, box.window, &classHint);
    const Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib reads format 32 data as an array of long, which is the size of an Atom, even where long
    // has 64 bits.
    XChangeProperty(display, box.window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dialogType), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With this protocol set, closing the box arrives as a ClientMessage; otherwise a window
    // manager may simply break the connection.
    XSetWMProtocols(display, box.window, &deleteWindow, 1);
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | PMinSize | PMaxSize;
    // Equal limits fix the size, as the layout is computed once and no resize is handled.
    hints->min_width = hints->max_width = box.width;
    hints->min_height = hints->max_height = box.height;
    XSetWMNormalHints(display, box.window, hints);
    XFree(hints);

    box.gc = XCreateGC(display, box.window, 0, nullptr);
    if (box.font)
        XSetFont(display, box.gc, box.font->fid);
    // Selected before mapping, or the first MapNotify and Expose could be missed and the box would
    // stay blank.
    XSelectInput(display, box.window,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    XMapRaised(display, box.window);

    bool done = false;
    while (!done) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapNotify: {
            // Take the keyboard so that Return dismisses the box at once. The
            // window may not be viewable yet under a window manager; a failed
            // attempt is harmless.
            XErrorHandler previous = XSetErrorHandler(ignoreXError);
            XSetInputFocus(display, box.window, RevertToParent, CurrentTime);
            // Errors arrive asynchronously. Waiting for the server here brings a BadMatch from the
            // focus request in while ignoreXError is still installed.
            XSync(display, False);
            XSetErrorHandler(previous);
            break;
        }
        case Expose:
            // The count tells how many Expose events still follow; one full repaint on the last
            // covers them all.
            if (event.xexpose.count == 0)
                box.draw();
            break;
        case KeyPress: {
            // Index 0 is the unshifted symbol, so Shift or Caps Lock makes no difference.
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space)
                done = true;
            break;
        }
        case ButtonPress:
            if (event.xbutton.button == Button1 && box.overButton(event.xbutton.x, event.xbutton.y)) {
                box.buttonHeld = true;
                box.draw();
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1) {
                // Closes only if the press and the release both hit the button; letting go
                // elsewhere cancels. X keeps reporting to this window while the button is down, so
                // a release outside it arrives too.
                done = box.buttonHeld && box.overButton(event.xbutton.x, event.xbutton.y);
                box.buttonHeld = false;
                box.draw();
            }
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                done = true;
            break;
        default:
            break;
        }
    }

    if (box.font)
        XFreeFont(display, box.font);
    XFreeGC(display, box.gc);
    XDestroyWindow(display, box.window);
    // Comes last, since the calls above still need the connection.
    XCloseDisplay(display);
    return IDOK;
}

} // namespace win32
} // namespace QELEngine
