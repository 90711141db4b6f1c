// The GUI: skin and glyph sheet loading, text layout, the widgets' reaction
// to pointer and button sequences, and what they draw on the real driver.
#include "core/log.h"
#include "gl/gl.h"
#include "gl/il_image.h"
#include "gl/texture.h"
#include "gui/gui_draw.h"
#include "gui/gui_system.h"
#include "gui/widget.h"
#include "platform/win32.h"
#include "platform/window_system.h"
#include "support/allocation_counter.h"
#include "support/content_support.h"
#include "support/test_support.h"
#ifndef _WIN32
#include "support/x_support.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <vector>

using namespace QELEngine;

namespace {

struct Rgb {
    int r, g, b;
};

// The test skin: flat colours that make every blend visible in a read-back.
// Colours are premultiplied: the unchecked box is half-transparent green.
const Rgb kClear = {51, 102, 153};
const Rgb kWindowSkin = {0, 0, 200};
const Rgb kBoxSkin = {0, 100, 0}; // alpha 128
const int kBoxAlpha = 128;
const Rgb kBoxCheckedSkin = {200, 200, 0};

// Font cell of byte b: red from its column, green from its row, opaque, so
// a read-back tells which cell was drawn.
Rgb cellColor(int b)
{
    return {(b % 16) * 16 + 8, (b / 16) * 16 + 8, 77};
}

void writeTestSkin(const std::string& dir)
{
    QELTest::makeImage("-size 8x8 xc:'rgba(0,0,200,1)'", "PNG32:" + dir + "/window.png");
    QELTest::makeImage("-size 8x8 xc:'rgba(200,0,0,1)'", "PNG32:" + dir + "/button.png");
    QELTest::makeImage("-size 8x8 xc:'rgba(0,200,0,1)'", "PNG32:" + dir + "/button_pressed.png");
    QELTest::makeImage("-size 8x8 xc:'rgba(0,100,0,0.50196)'", "PNG32:" + dir + "/check_box.png");
    QELTest::makeImage("-size 8x8 xc:'rgba(200,200,0,1)'", "PNG32:" + dir + "/check_box_checked.png");
    QELTest::makeImage("-size 8x4 xc:'rgba(9,9,9,1)'", "PNG32:" + dir + "/hslider.png");
    // A 256 x 256 sheet of 16-pixel cells.
    std::vector<unsigned char> raw(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Rgb c = cellColor((y / 16) * 16 + x / 16);
            unsigned char* p = &raw[(static_cast<size_t>(y) * 256 + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = 255;
        }
    std::ofstream("font.rgba", std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), raw.size());
    QELTest::makeImage("-size 256x256 -depth 8 rgba:font.rgba", "PNG32:" + dir + "/font.png");
}

// Engine, image system and the GUI on the test skin.
GUISystem* startGui(float alpha = 1.0f)
{
    QELTest::startContentEngine();
    writeTestSkin("skin");
    GUISystem* gui = GUISystem::create("skin");
    gui->alpha = alpha;
    return gui;
}

// One frame of input as WindowSystem::update leaves it, then the GUI's draw.
void frame(int x, int y, bool held)
{
    WindowSystem* ws = WindowSystem::get();
    ws->prevPointerX = ws->pointerX;
    ws->prevPointerY = ws->pointerY;
    ws->prevButtons[0] = ws->buttons[0];
    ws->pointerX = x;
    ws->pointerY = y;
    ws->buttons[0] = held;
    GUISystem::get()->render();
}

void clearWindow()
{
    glClearColor(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A pixel of the back buffer, (x, y) from the top-left as the GUI counts.
Rgb pixel(int x, int y)
{
    unsigned char p[4] = {};
    glReadPixels(x, WindowSystem::get()->height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// src * alpha over dst with the GUI's blend: premultiplied source, then
// GL_ONE, GL_ONE_MINUS_SRC_ALPHA.
Rgb blend(const Rgb& src, int srcAlpha, float alpha, const Rgb& dst)
{
    const float keep = 1.0f - alpha * srcAlpha / 255.0f;
    return {static_cast<int>(src.r * alpha + dst.r * keep + 0.5f), static_cast<int>(src.g * alpha + dst.g * keep + 0.5f),
            static_cast<int>(src.b * alpha + dst.b * keep + 0.5f)};
}

void expectPixel(int x, int y, const Rgb& want)
{
    const Rgb got = pixel(x, y);
    EXPECT_NEAR(got.r, want.r, 2) << "red at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, 2) << "green at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, 2) << "blue at " << x << "," << y;
}

bool isClear(const Rgb& c)
{
    return std::abs(c.r - kClear.r) <= 2 && std::abs(c.g - kClear.g) <= 2 && std::abs(c.b - kClear.b) <= 2;
}

// The window's colour buffer, RGBA rows from the bottom.
std::vector<unsigned char> readWindow()
{
    const WindowSystem* ws = WindowSystem::get();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(ws->width) * ws->height * 4);
    glReadPixels(0, 0, ws->width, ws->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Text as the font's lists draw it, one list call per byte, in drawText's
// state: the reference for drawText, which draws the same quads from one
// vertex array.
void drawTextWithLists(const Font* font, int x, int y, int size, const std::string& text, const Vec3& color,
                       float alpha)
{
    beginText(font, x, y, size, color, alpha);
    for (unsigned char byte : text)
        glCallList(font->glyphs[byte]);
    endText(font);
}

// Offset of a virtual function in the vtable, in slots (Itanium C++ ABI:
// a pointer to a virtual member holds 1 + the byte offset).
template <typename F>
long vtableSlot(F member)
{
    std::uintptr_t raw[2];
    static_assert(sizeof member == sizeof raw, "pointer to member of the Itanium ABI");
    std::memcpy(raw, &member, sizeof raw);
    return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

} // namespace

TEST(GuiWidgets, VirtualOperationsKeepTheirSlotOrder)
{
    EXPECT_EQ(vtableSlot(&Widget::addChild), 0);
    EXPECT_EQ(vtableSlot(&Widget::removeChild), 1);
    EXPECT_EQ(vtableSlot(&Widget::isDown), 2);
    EXPECT_EQ(vtableSlot(&Widget::wasPressed), 3);
    EXPECT_EQ(vtableSlot(&Widget::wasReleased), 4);
    EXPECT_EQ(vtableSlot(&Widget::isMouseOver), 5);
    EXPECT_EQ(vtableSlot(&Widget::draw), 6);
    EXPECT_EQ(vtableSlot(&Widget::noop), 7);
    EXPECT_EQ(vtableSlot(&Widget::setPosition), 8);
    EXPECT_EQ(vtableSlot(&Widget::getX), 9);
    EXPECT_EQ(vtableSlot(&Widget::getY), 10);
    EXPECT_EQ(vtableSlot(&Widget::setSize), 11);
    EXPECT_EQ(vtableSlot(&Widget::getWidth), 12);
    EXPECT_EQ(vtableSlot(&Widget::getHeight), 13);
    EXPECT_EQ(vtableSlot(&Widget::getParent), 14);
    EXPECT_EQ(vtableSlot(&Widget::setParent), 15);
    EXPECT_EQ(vtableSlot(&Widget::setVisible), 16);
    EXPECT_EQ(vtableSlot(&Widget::toggleVisible), 17);
    EXPECT_EQ(vtableSlot(&Widget::isVisible), 18);
    // Every class overrides draw in the same slot.
    EXPECT_EQ(vtableSlot(&WidgetRadioGroup::draw), 6);
}

TEST(GuiWidgets, SizesPositionsAndTextLayout)
{
    struct Case {
        const char* name;
        Widget* widget;
        int width, height;
    };
    WidgetButton exitButton("Exit");
    WidgetCheckBox box("specular");
    WidgetLabel label("FPS: ");
    WidgetWindow window;
    WidgetRadioGroup group;
    const Case cases[] = {{"button 'Exit'", &exitButton, 80, 30},
                          {"check box", &box, 15, 15},
                          {"label of 5 bytes", &label, 75, 15},
                          {"window", &window, 400, 300},
                          {"radio group", &group, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.widget->getWidth(), c.width) << c.name;
        EXPECT_EQ(c.widget->getHeight(), c.height) << c.name;
        EXPECT_FALSE(c.widget->isVisible()) << c.name;
        EXPECT_EQ(c.widget->getX(), 0) << c.name;
        EXPECT_EQ(c.widget->getParent(), nullptr) << c.name;
    }

    // Positions add up through the parents.
    window.setPosition(500, 300);
    window.addChild(&exitButton);
    exitButton.setPosition(300, 250);
    EXPECT_EQ(exitButton.getParent(), &window);
    EXPECT_EQ(exitButton.getX(), 800);
    EXPECT_EQ(exitButton.getY(), 550);
    const WidgetButton::TextPlacement text = exitButton.textPlacement();
    EXPECT_EQ(text.x, 800 + 16);
    EXPECT_EQ(text.y, 550 + 7);
    EXPECT_EQ(text.size, 15);

    // A radio option is placed by the group but is not its child.
    WidgetCheckBox option("sm shadows");
    window.addChild(&group);
    group.setPosition(10, 10);
    group.addOption(&option);
    option.setPosition(10, 60);
    EXPECT_EQ(option.getY(), 300 + 10 + 60);
    EXPECT_TRUE(group.children.empty());

    label.setText("FPS: 62");
    EXPECT_EQ(label.getWidth(), 105);

    // Removing a child empties its entry; the others keep their places.
    window.addChild(&box);
    window.removeChild(&group);
    ASSERT_EQ(window.children.size(), 3u);
    EXPECT_EQ(window.children[0], &exitButton);
    EXPECT_EQ(window.children[1], nullptr);
    EXPECT_EQ(window.children[2], &box);
    EXPECT_EQ(group.getParent(), nullptr);

    EXPECT_TRUE(window.toggleVisible());
    EXPECT_FALSE(window.toggleVisible());
}

TEST(GuiWidgets, PointerAndButtonSequences)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    GUISystem* gui = startGui();
    WindowSystem* ws = WindowSystem::get();

    // As in the settings window: absolute box (110, 230)-(125, 245),
    // options (120, 90)-(135, 105) and (120, 120)-(135, 135), "Exit"
    // (400, 300)-(480, 330), window (100, 50)-(500, 350).
    struct Step {
        int x, y;
        bool held;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps; // the pointer first hovers at the first step's place
        bool captured, hidden;
        bool box, option0, option1;
        int windowX, windowY;
        bool exitDown;
    };
    const Case cases[] = {
        {"click inside the box toggles it", {{117, 237, true}, {117, 237, false}}, false, false, true, false, true, 100, 50, false},
        {"the innermost top-left pixel is over", {{111, 231, true}, {111, 231, false}}, false, false, true, false, true, 100, 50, false},
        {"the innermost bottom-right pixel is over", {{124, 244, true}, {124, 244, false}}, false, false, true, false, true, 100, 50, false},
        {"on the left edge is not over", {{110, 237, true}, {110, 237, false}}, false, false, false, false, true, 100, 50, false},
        {"on the top edge is not over", {{117, 230, true}, {117, 230, false}}, false, false, false, false, true, 100, 50, false},
        {"on the right edge is not over", {{125, 237, true}, {125, 237, false}}, false, false, false, false, true, 100, 50, false},
        {"on the bottom edge is not over", {{117, 245, true}, {117, 245, false}}, false, false, false, false, true, 100, 50, false},
        {"held over the box without release", {{117, 237, true}, {117, 237, true}}, false, false, false, false, true, 100, 50, false},
        {"pressed over the box, released outside", {{117, 237, true}, {20, 20, true}, {20, 20, false}}, false, false, false, false, true, 100, 50, false},
        {"click an option checks only it", {{127, 97, true}, {127, 97, false}}, false, false, false, true, false, 100, 50, false},
        {"click the checked option keeps it", {{127, 127, true}, {127, 127, false}}, false, false, false, false, true, 100, 50, false},
        {"pressing an option clears all", {{127, 97, true}}, false, false, false, false, false, 100, 50, false},
        {"option pressed, released outside", {{127, 97, true}, {20, 20, true}, {20, 20, false}}, false, false, false, false, false, 100, 50, false},
        {"drag by a child moves it along", {{117, 237, true}, {147, 257, true}, {147, 257, false}}, false, false, true, false, true, 130, 70, false},
        {"drag by the window's own area", {{300, 100, true}, {290, 95, true}, {280, 90, true}, {280, 90, false}}, false, false, false, false, true, 80, 40, false},
        {"button held over Exit", {{440, 315, true}}, false, false, false, false, true, 100, 50, true},
        // A move and a press seen in the same frame: the press acts where it
        // happens, the travel before it moves nothing.
        {"press right after a move clicks the box", {{300, 100, false}, {117, 237, true}, {117, 237, false}}, false, false, true, false, true, 100, 50, false},
        {"press right after a move on the window's area", {{300, 100, false}, {150, 120, true}, {150, 120, false}}, false, false, false, false, true, 100, 50, false},
        {"pressed outside, then held onto the window", {{20, 20, true}, {120, 70, true}, {140, 80, true}, {140, 80, false}}, false, false, false, false, true, 100, 50, false},
        {"a drag goes on where the pointer leaves the window", {{110, 60, true}, {50, 30, true}, {50, 30, false}}, false, false, false, false, true, 40, 20, false},
        // The client area is 320 x 240 and the window 400 x 300: a drag keeps
        // 48 pixels of it inside, and its top row unless it is the taller.
        {"dragged far right and down, a corner stays", {{300, 100, true}, {1000, 900, true}, {1000, 900, false}}, false, false, false, false, true, 272, 192, false},
        {"dragged far left and up, its bottom stays", {{300, 100, true}, {-1000, -1000, true}, {-1000, -1000, false}}, false, false, false, false, true, -352, -60, false},
        // Held at the corner, the window lets the pointer slide over it:
        // nothing on it reacts until the button is released.
        {"pointer slides over Exit while the window is held", {{300, 100, true}, {612, 457, true}}, false, false, false, false, true, 272, 192, false},
        {"pointer slides over the box while the window is held", {{300, 100, true}, {-335, 379, true}, {-335, 379, false}}, false, false, false, false, true, -352, 192, false},
        {"dragged back by the corner, it follows all the way", {{300, 100, true}, {1000, 900, true}, {1000, 900, false}, {300, 220, false}, {300, 220, true}, {200, 160, true}, {100, 100, true}, {100, 100, false}}, false, false, false, false, true, 72, 72, false},
        {"captured: no click, no drag", {{117, 237, true}, {117, 237, false}, {127, 97, true}, {127, 97, false}, {300, 100, true}, {330, 120, true}, {330, 120, false}, {440, 315, true}}, true, false, false, false, true, 100, 50, false},
        {"hidden window: no click, no drag", {{117, 237, true}, {117, 237, false}, {127, 97, true}, {127, 97, false}, {300, 100, true}, {330, 120, true}, {330, 120, false}, {440, 315, true}}, false, true, false, false, true, 100, 50, false},
    };

    for (const Case& c : cases) {
        WidgetWindow window;
        window.setVisible(!c.hidden);
        window.setPosition(100, 50);
        WidgetCheckBox box("specular");
        window.addChild(&box);
        box.setPosition(10, 180);
        WidgetRadioGroup group;
        window.addChild(&group);
        group.setPosition(10, 10);
        WidgetCheckBox option0("no shadows"), option1("sm shadows");
        group.addOption(&option0);
        option0.setPosition(10, 30);
        group.addOption(&option1);
        option1.setPosition(10, 60);
        option1.checked = true;
        WidgetButton exitButton("Exit");
        window.addChild(&exitButton);
        exitButton.setPosition(300, 250);
        gui->widgets.assign({&window});

        ws->pointerCaptured = c.captured;
        ws->buttons[0] = false;
        frame(c.steps[0].x, c.steps[0].y, false);
        for (const Step& s : c.steps)
            frame(s.x, s.y, s.held);

        EXPECT_EQ(box.checked, c.box) << c.name;
        EXPECT_EQ(option0.checked, c.option0) << c.name;
        EXPECT_EQ(option1.checked, c.option1) << c.name;
        EXPECT_EQ(window.x, c.windowX) << c.name;
        EXPECT_EQ(window.y, c.windowY) << c.name;
        EXPECT_EQ(exitButton.isDown(), c.exitDown) << c.name;
        EXPECT_EQ(box.getX(), c.windowX + 10) << c.name;
    }
    gui->widgets.clear();
    EXPECT_NO_GL_ERROR();
}

TEST(GuiWidgets, HiddenWindowHidesItsChildrenInTheSameFrame)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    GUISystem* gui = startGui();
    WidgetWindow window;
    WidgetLabel title("Settings");
    WidgetCheckBox box("wireframe"), removed("removed");
    window.addChild(&removed);
    window.addChild(&title);
    window.addChild(&box);
    window.removeChild(&removed); // leaves an empty entry, which is skipped
    gui->widgets.push_back(&window);

    struct Step {
        bool windowVisible, childrenVisible;
    } steps[] = {{true, true}, {false, false}, {true, true}};
    for (const Step& s : steps) {
        window.setVisible(s.windowVisible);
        gui->render();
        EXPECT_EQ(title.isVisible(), s.childrenVisible);
        EXPECT_EQ(box.isVisible(), s.childrenVisible);
        EXPECT_FALSE(removed.isVisible());
    }
    gui->widgets.clear();
    EXPECT_NO_GL_ERROR();
}

TEST(GuiDraw, WindowCheckBoxAndLabelBlendAtTheGuiAlpha)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    const float alpha = 0.8f;
    GUISystem* gui = startGui(alpha);

    WidgetWindow window;
    window.setVisible(true);
    window.setPosition(20, 30);
    window.setSize(200, 150);
    WidgetCheckBox box("A");
    window.addChild(&box);
    box.setPosition(10, 100); // (30, 130)-(45, 145), its text at (45, 130) size 12
    WidgetLabel label("HI");
    label.setVisible(true);
    label.setPosition(240, 190); // cells (240, 190) and (252, 190), size 15
    gui->widgets = {&window, &label};

    clearWindow();
    frame(0, 0, false);
    const Rgb panel = blend(kWindowSkin, 255, alpha, kClear);
    // The window covers its rectangle exactly, y counted down from the top.
    expectPixel(20, 30, panel);
    expectPixel(219, 179, panel);
    expectPixel(100, 60, panel);
    expectPixel(19, 30, kClear);
    expectPixel(20, 29, kClear);
    expectPixel(220, 179, kClear);
    expectPixel(219, 180, kClear);
    // A half-transparent skin over the window.
    expectPixel(37, 137, blend(kBoxSkin, kBoxAlpha, alpha, panel));
    expectPixel(45 + 5, 130 + 5, blend(cellColor('A'), 255, alpha, panel));
    expectPixel(240 + 7, 190 + 7, blend(cellColor('H'), 255, alpha, kClear));
    expectPixel(252 + 7 + 3, 190 + 7, blend(cellColor('I'), 255, alpha, kClear));
    expectPixel(239, 197, kClear);
    expectPixel(240 + 12 + 15, 197, kClear);

    // Clicked: the checked skin from the frame of the release on.
    frame(37, 137, false);
    frame(37, 137, true);
    clearWindow();
    frame(37, 137, false);
    EXPECT_TRUE(box.checked);
    expectPixel(37, 137, blend(kBoxCheckedSkin, 255, alpha, panel));

    // A hidden window draws nothing, nor do its children.
    window.setVisible(false);
    clearWindow();
    frame(37, 137, false);
    expectPixel(100, 60, kClear);
    expectPixel(37, 137, kClear);
    expectPixel(45 + 5, 130 + 5, kClear);
    gui->widgets.clear();
    EXPECT_NO_GL_ERROR();
}

TEST(GuiDraw, TextCoversItsWidthAndDrawsEachBytesOwnCell)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    GUISystem* gui = startGui();
    const Vec3 white(1, 1, 1);

    // Seven glyphs at size 15: 0.8 * 15 * 6 + 15 = 87 pixels from x = 10.
    clearWindow();
    drawText(gui->font, 10, 20, 15, "QEL 0.2", white, 1.0f);
    for (int y : {19, 20, 34, 35}) {
        int covered = 0, first = -1, last = -1;
        for (int x = 0; x < 150; ++x)
            if (!isClear(pixel(x, y))) {
                ++covered;
                first = first < 0 ? x : first;
                last = x;
            }
        const bool inside = y >= 20 && y < 35;
        EXPECT_EQ(covered, inside ? 87 : 0) << "row " << y;
        if (inside) {
            EXPECT_EQ(first, 10);
            EXPECT_EQ(last, 96);
        }
    }

    // Byte b comes from column b % 16 and row b / 16 of the sheet, rows
    // counted from the top; bytes above 127 are no exception.
    for (int b : {0, 1, 15, 16, 65, 127, 128, 200, 255}) {
        clearWindow();
        drawText(gui->font, 40, 40, 32, std::string(1, static_cast<char>(b)), white, 1.0f);
        expectPixel(40 + 16, 40 + 16, cellColor(b));
    }
    // The text colour and alpha modulate the premultiplied glyph.
    clearWindow();
    drawText(gui->font, 40, 40, 32, "A", Vec3(1, 0.5f, 0), 0.5f);
    const Rgb a = cellColor('A');
    expectPixel(56, 56, blend({a.r, a.g / 2, 0}, 255, 0.5f, kClear));
    // drawText leaves the colour white and culling on.
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[1], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_NO_GL_ERROR();
}

// drawText against the lists on the shipped glyph sheet, whose soft edges
// show any shift of a position or texture coordinate under linear filtering.
TEST(GuiDraw, TextMatchesThePerGlyphListsOnTheDriver)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    dir.linkRepositoryData();
    QELTest::startContentEngine();
    const Font* font = GUISystem::create("data/textures/gui")->font;

    struct Case {
        const char* name;
        std::string text;
        int x, y, size;
        Vec3 color;
        float alpha;
    };
    const Case cases[] = {
        {"label", "Settings", 10, 10, 15, Vec3(1, 1, 1), 1.0f},
        {"check box text at the GUI alpha", "sm shadows with PCF 3x3", 45, 130, 12, Vec3(1, 1, 1), 0.8f},
        {"Windows-1252 bytes above 127", "\xC4rger \xFC\xDF \x80 5\xB0" "C \xA9\xE9", 3, 40, 23, Vec3(1, 0.5f, 0.2f), 0.5f},
        {"large, faint and coloured", "FPS: 62", 5, 100, 32, Vec3(0.2f, 0.7f, 1), 0.35f},
        {"the last row of the sheet, small", "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF", 17, 150, 8, Vec3(1, 1, 0), 0.9f},
        {"smaller than the sheet's cells", "Exit 0123456789", 200, 170, 7, Vec3(1, 1, 1), 1.0f},
        {"clipped at the right edge", "W\xFFg|", 280, 190, 40, Vec3(0.6f, 1, 0.6f), 0.7f},
    };
    for (const Case& c : cases) {
        clearWindow();
        const std::vector<unsigned char> background = readWindow();
        drawTextWithLists(font, c.x, c.y, c.size, c.text, c.color, c.alpha);
        const std::vector<unsigned char> lists = readWindow();
        clearWindow();
        // A model draw leaves client texture unit 2 selected.
        ext::glClientActiveTextureARB(GL_TEXTURE2_ARB);
        drawText(font, c.x, c.y, c.size, c.text, c.color, c.alpha);
        const std::vector<unsigned char> arrays = readWindow();

        long inked = 0, differing = 0;
        int largest = 0;
        for (std::size_t p = 0; p < lists.size(); p += 4) {
            inked += std::memcmp(&lists[p], &background[p], 3) != 0;
            int worst = 0;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(lists[p + k] - arrays[p + k]));
            differing += worst > 0;
            largest = std::max(largest, worst);
        }
        const long pixels = static_cast<long>(lists.size() / 4);
        EXPECT_GT(inked, 20L * c.size) << c.name << ": the reference drew (almost) nothing";
        EXPECT_LE(largest, 5) << c.name;
        EXPECT_LE(differing, pixels / 1000) << c.name;
    }
    // The arrays are switched off again.
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_NO_GL_ERROR();
}

// Frames must not allocate: drawText's vertex buffer grows to the longest
// text and is reused, and the widgets draw from what they hold.
TEST(GuiDraw, FramesAllocateOnlyToGrowTheTextBuffer)
{
    QEL_REQUIRE_DISPLAY();
    QEL_REQUIRE_ALLOCATION_COUNTING();
    QELTest::TempDir dir;
    GUISystem* gui = startGui(0.8f);
    const std::string shortText = "FPS: 60", longText(40, 'W');
    const Vec3 white(1, 1, 1);
    WidgetWindow window;
    window.setVisible(true);
    WidgetCheckBox box("specular");
    window.addChild(&box);
    WidgetRadioGroup group;
    window.addChild(&group);
    WidgetCheckBox option("sm shadows with PCF 2x2");
    group.addOption(&option);
    WidgetButton exitButton("Exit");
    window.addChild(&exitButton);
    WidgetLabel label("FPS: 60");
    label.setVisible(true);
    gui->widgets = {&label, &window};
    frame(0, 0, false);

    QELTest::AllocationCounts& counts = QELTest::allocations;
    counts.cpp = 0;
    counts.counting = true;
    drawText(gui->font, 0, 0, 15, longText, white, 1.0f);
    counts.counting = false;
    EXPECT_GE(counts.cpp, 1) << "a longer text than any before grows the buffer";

    auto frames = [&] {
        for (int i = 0; i < 3; ++i) {
            drawText(gui->font, 0, 0, 15, longText, white, 1.0f);
            drawText(gui->font, 0, 0, 15, shortText, white, 1.0f);
            frame(300, 20 + i, i == 1);
        }
    };
    // Once uncounted: the driver compiles (in C++) its shader variants on
    // first use of each state.
    frames();
    counts.cpp = 0;
    counts.counting = true;
    frames();
    counts.counting = false;
    EXPECT_EQ(counts.cpp, 0);
    gui->widgets.clear();
    EXPECT_NO_GL_ERROR();
}

TEST(GuiSystem, CreatesOnceAndDestroysItsTexturesAndLists)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    GUISystem* gui = startGui();
    EXPECT_EQ(GUISystem::create("elsewhere"), gui);
    EXPECT_EQ(GUISystem::get(), gui);
    EXPECT_EQ(gui->alpha, 1.0f);

    const std::vector<std::string> log = QELTest::readLines("qel_log.txt");
    int at = -1;
    for (std::size_t i = 0; i + 2 < log.size(); ++i)
        if (log[i] == "GUISystem::create()")
            at = static_cast<int>(i);
    ASSERT_GE(at, 0);
    EXPECT_EQ(log[at + 1], "{");
    EXPECT_EQ(log[at + 2], "}");

    const GLTexture* skins[] = {gui->windowTexture,         gui->buttonTexture,  gui->buttonPressedTexture,
                                gui->checkBoxTexture,       gui->checkBoxCheckedTexture, gui->sliderTexture};
    std::vector<GLuint> textures;
    for (const GLTexture* t : skins) {
        EXPECT_EQ(t->wrap, static_cast<GLenum>(GL_CLAMP_TO_EDGE));
        textures.push_back(t->id);
    }
    const GLTexture* sheet = gui->font->texture;
    textures.push_back(sheet->id);
    EXPECT_EQ(sheet->wrap, static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(sheet->minFilter, static_cast<GLenum>(GL_LINEAR));
    GLint minFilter = 0;
    glBindTexture(GL_TEXTURE_2D, sheet->id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minFilter, GL_LINEAR);
    const std::vector<GLuint> lists(gui->font->glyphs, gui->font->glyphs + 256);
    for (GLuint id : textures)
        EXPECT_TRUE(glIsTexture(id));
    for (GLuint list : lists)
        ASSERT_TRUE(glIsList(list));

    // The widgets stay the application's.
    struct Tracked : WidgetLabel {
        bool* deleted;
        Tracked(bool* flag) : WidgetLabel("x"), deleted(flag) {}
        ~Tracked() override { *deleted = true; }
    };
    bool deleted = false;
    Tracked label(&deleted);
    label.setVisible(true);
    gui->widgets = {nullptr, &label, nullptr};
    gui->render();

    delete gui;
    EXPECT_EQ(GUISystem::get(), nullptr);
    EXPECT_FALSE(deleted);
    for (GLuint id : textures)
        EXPECT_FALSE(glIsTexture(id));
    for (GLuint list : lists)
        ASSERT_FALSE(glIsList(list));
    EXPECT_NO_GL_ERROR();
}

TEST(GuiSystem, MissingSkinImageIsFatal)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    QELTest::startContentEngine();
    writeTestSkin("skin");
    ASSERT_EQ(unlink("skin/check_box_checked.png"), 0);
    EXPECT_EXIT(GUISystem::create("skin"), testing::ExitedWithCode(1),
                "ILImage::create2d\\(\\) error: image file 'skin/check_box_checked.png' not found");
}

// The shipped skin: loads, is premultiplied, and its glyphs keep to the
// part of their cell that the pen's 0.8-cell step leaves them.
TEST(GuiSkin, RepositorySkinIsPremultipliedAndGlyphsFitTheirSlots)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    dir.linkRepositoryData();
    QELTest::startContentEngine();
    ASSERT_NE(GUISystem::create("data/textures/gui"), nullptr);

    for (const char* name : {"window", "button", "button_pressed", "check_box", "check_box_checked", "hslider", "font"}) {
        const std::string path = std::string("data/textures/gui/") + name + ".png";
        std::unique_ptr<ILImage> image(ILImage::create2d(path));
        ASSERT_NE(image, nullptr) << path;
        ASSERT_EQ(image->bytesPerPixel, 4) << path;
        int over = 0;
        for (std::size_t i = 0; i < image->data.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                over += image->data[i + c] > image->data[i + 3];
        EXPECT_EQ(over, 0) << path << ": colour above alpha";
    }

    std::unique_ptr<ILImage> sheet(ILImage::create2d("data/textures/gui/font.png"));
    ASSERT_EQ(sheet->width, sheet->height);
    ASSERT_EQ(sheet->width % 16, 0);
    const int cell = sheet->width / 16;
    const int slot = (cell * 4) / 5; // columns from here on belong to the next glyph
    auto inkIn = [&](int b, int x0, int x1) {
        int ink = 0;
        for (int y = (b / 16) * cell; y < (b / 16 + 1) * cell; ++y)
            for (int x = (b % 16) * cell + x0; x < (b % 16) * cell + x1; ++x)
                ink += sheet->data[(static_cast<std::size_t>(y) * sheet->width + x) * 4 + 3] > 0;
        return ink;
    };
    for (int b = 0; b < 256; ++b) {
        // Control codes, space, no-break space and the bytes that
        // Windows-1252 leaves undefined show nothing.
        const bool blank = b <= ' ' || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 ||
                           b == 0x9D || b == 0xA0;
        EXPECT_EQ(inkIn(b, 0, cell) == 0, blank) << "byte " << b;
        EXPECT_EQ(inkIn(b, slot, cell), 0) << "byte " << b << " reaches into the next glyph";
    }
    EXPECT_NO_GL_ERROR();
}

#ifndef _WIN32 // Not on Windows: input through xdotool, pixels read from the X server.
// Clicks and a drag from the X server through SDL, the window procedure and
// WindowSystem::update to the widgets, and the moved window on screen.
TEST(GuiWidgets, RealClicksAndDragThroughThePlatformLayer)
{
    QEL_REQUIRE_DISPLAY();
    QELTest::TempDir dir;
    GUISystem* gui = startGui();
    WindowSystem* ws = WindowSystem::get();
    const unsigned long xwindow = QELTest::waitForWindow("QEL engine", getpid());
    ASSERT_NE(xwindow, 0u);
    const std::string target = std::to_string(xwindow);
    QELTest::xdotool("windowfocus --sync " + target);

    WidgetWindow window;
    window.setVisible(true);
    window.setPosition(20, 20);
    window.setSize(200, 150);
    WidgetCheckBox box("specular");
    window.addChild(&box);
    box.setPosition(10, 100); // (30, 120)-(45, 135)
    gui->widgets.push_back(&window);

    auto step = [&](const std::string& command) {
        QELTest::xdotool(command);
        QELTest::settle();
        ws->update();
        clearWindow();
        gui->render();
        glFlush();
        win32::SwapBuffers(ws->deviceContext);
    };
    step("mousemove --window " + target + " 37 127");
    step("mousedown 1");
    EXPECT_FALSE(box.checked);
    step("mouseup 1");
    EXPECT_TRUE(box.checked);

    // Off the window's right edge before, on the moved window after.
    const long before = QELTest::windowPixel(xwindow, 235, 100);
    step("mousemove --window " + target + " 100 60");
    step("mousedown 1");
    step("mousemove --window " + target + " 115 70");
    step("mousemove --window " + target + " 130 80");
    step("mouseup 1");
    EXPECT_EQ(window.x, 50);
    EXPECT_EQ(window.y, 40);
    EXPECT_TRUE(box.checked);
    step("mousemove --window " + target + " 300 200"); // one more frame on screen
    const long after = QELTest::windowPixel(xwindow, 235, 100);
    EXPECT_EQ(before, (kClear.r << 16) | (kClear.g << 8) | kClear.b);
    const Rgb w = blend(kWindowSkin, 255, 1.0f, kClear);
    EXPECT_EQ(after, (w.r << 16) | (w.g << 8) | w.b);

    // A quick move-and-click, both seen by one frame, clicks the box (now at
    // (60, 140)-(75, 155)) and leaves the window where it is.
    step("mousemove --window " + target + " 67 147 mousedown 1");
    step("mouseup 1");
    EXPECT_FALSE(box.checked);
    EXPECT_EQ(window.x, 50);
    EXPECT_EQ(window.y, 40);
    gui->widgets.clear();
    EXPECT_NO_GL_ERROR();
}
#endif
