#include "gui/widget.h"

#include "gui/gui_draw.h"
#include "gui/gui_system.h"
#include "platform/window_system.h"

#include <algorithm>

namespace QELEngine {

namespace {

const Vec3 kTextColor(1, 1, 1);

// While a window is dragged, only the widget the press landed on sees the
// pointer (the window itself, or the button or box pressed on it): a
// window held at the client area's edge lets the pointer slide over it,
// and nothing else may take that for a press of its own.
const Widget* g_pointerOwner = nullptr;

// The widget that reacts to a click under the pointer, among these and
// their descendants (a radio group's options are not its children), or null.
Widget* controlUnderPointer(const std::vector<Widget*>& widgets)
{
    for (Widget* widget : widgets) {
        if (!widget)
            continue;
        if (auto* group = dynamic_cast<WidgetRadioGroup*>(widget)) {
            for (WidgetCheckBox* option : group->options)
                if (option && option->isMouseOver())
                    return option;
        } else if ((dynamic_cast<WidgetCheckBox*>(widget) || dynamic_cast<WidgetButton*>(widget)) &&
                   widget->isMouseOver()) {
            return widget;
        }
        if (Widget* inside = controlUnderPointer(widget->children))
            return inside;
    }
    return nullptr;
}

} // namespace

void Widget::addChild(Widget* child)
{
    child->setParent(this);
    children.push_back(child);
}

void Widget::removeChild(Widget* child)
{
    for (Widget*& entry : children) {
        if (entry == child) {
            entry = nullptr;
            child->setParent(nullptr);
            return;
        }
    }
}

bool Widget::isDown()
{
    return isMouseOver() && WindowSystem::get()->buttons[0] && visible;
}

bool Widget::wasPressed()
{
    const WindowSystem* ws = WindowSystem::get();
    return isMouseOver() && ws->buttons[0] && !ws->prevButtons[0];
}

bool Widget::wasReleased()
{
    const WindowSystem* ws = WindowSystem::get();
    return isMouseOver() && !ws->buttons[0] && ws->prevButtons[0];
}

Widget::~Widget()
{
    if (g_pointerOwner == this)
        g_pointerOwner = nullptr;
}

bool Widget::isMouseOver()
{
    if (g_pointerOwner && g_pointerOwner != this)
        return false;
    return pointerInside();
}

bool Widget::pointerInside()
{
    const WindowSystem* ws = WindowSystem::get();
    if (ws->pointerCaptured)
        return false;
    const int left = getX(), top = getY();
    return left < ws->pointerX && ws->pointerX < left + width && top < ws->pointerY &&
           ws->pointerY < top + height && visible;
}

void Widget::draw()
{
}

void Widget::noop()
{
}

void Widget::setPosition(int newX, int newY)
{
    x = newX;
    y = newY;
}

int Widget::getX()
{
    return parent ? parent->getX() + x : x;
}

int Widget::getY()
{
    return parent ? parent->getY() + y : y;
}

void Widget::setSize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
}

int Widget::getWidth()
{
    return width;
}

int Widget::getHeight()
{
    return height;
}

Widget* Widget::getParent()
{
    return parent;
}

void Widget::setParent(Widget* newParent)
{
    parent = newParent;
}

void Widget::setVisible(bool newVisible)
{
    visible = newVisible;
}

bool Widget::toggleVisible()
{
    visible = !visible;
    return visible;
}

bool Widget::isVisible()
{
    return visible;
}

void Widget::drawChildren()
{
    // By index: a child's draw may add children.
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (Widget* child = children[i]) {
            child->setVisible(visible);
            child->draw();
        }
    }
}

WidgetWindow::WidgetWindow()
{
    width = 400;
    height = 300;
}

void WidgetWindow::draw()
{
    // At a few frames a second, a move and a press often arrive in the same
    // frame: the travel up to the press is not part of the drag, or a quick
    // move-and-click would throw the window across the screen.
    const WindowSystem* ws = WindowSystem::get();
    // A release ends the drag only after the children are drawn: the
    // release belongs to the widget the press landed on.
    bool released = false;
    if (!visible || ws->pointerCaptured) {
        endDrag();
    } else if (!ws->buttons[0]) {
        released = true;
    } else if (drag_ == Drag::ByArea || (drag_ == Drag::ByControl && pointerInside())) {
        x += ws->pointerX - ws->prevPointerX;
        y += ws->pointerY - ws->prevPointerY;
        keepGrabbable(ws->width, ws->height);
    } else if (drag_ == Drag::None && wasPressed()) {
        Widget* control = controlUnderPointer(children);
        drag_ = control ? Drag::ByControl : Drag::ByArea;
        g_pointerOwner = control ? control : this;
    }
    if (visible)
        drawSkinQuad(GUISystem::get()->windowTexture, getX(), getY(), width, height);
    drawChildren();
    if (released)
        endDrag();
}

void WidgetWindow::endDrag()
{
    if (drag_ != Drag::None)
        g_pointerOwner = nullptr;
    drag_ = Drag::None;
}

WidgetWindow::~WidgetWindow()
{
    endDrag();
}

void WidgetWindow::keepGrabbable(int clientWidth, int clientHeight)
{
    const int keepX = std::min(kDragKeepVisible, std::min(width, clientWidth));
    const int keepY = std::min(kDragKeepVisible, std::min(height, clientHeight));
    // Relative to the parent, which a nested window may have.
    const int originX = getX() - x, originY = getY() - y;
    const int absX = std::clamp(getX(), keepX - width, clientWidth - keepX);
    // The top row holds the title: it stays inside unless the window is
    // taller than the client area, where its bottom must be reachable.
    const int absY = std::clamp(getY(), std::min(0, clientHeight - height), clientHeight - keepY);
    x = absX - originX;
    y = absY - originY;
}

WidgetButton::WidgetButton(const std::string& buttonText) : text(buttonText)
{
    width = 20 * static_cast<int>(text.size());
    height = 30;
}

WidgetButton::TextPlacement WidgetButton::textPlacement()
{
    const int size = static_cast<int>(height * 0.5);
    const double textWidth = static_cast<double>(text.size()) * size * 0.8;
    return {static_cast<int>(getX() + (width - textWidth) * 0.5), static_cast<int>(getY() + (height - size) * 0.5),
            size};
}

void WidgetButton::draw()
{
    if (!visible)
        return;
    const GUISystem* gui = GUISystem::get();
    drawSkinQuad(isDown() ? gui->buttonPressedTexture : gui->buttonTexture, getX(), getY(), width, height);
    const TextPlacement place = textPlacement();
    drawText(gui->font, place.x, place.y, place.size, text, kTextColor, gui->alpha);
    drawChildren();
}

WidgetCheckBox::WidgetCheckBox(const std::string& boxText) : text(boxText)
{
    width = 15;
    height = 15;
}

void WidgetCheckBox::draw()
{
    if (!visible)
        return;
    if (wasReleased())
        checked = !checked;
    const GUISystem* gui = GUISystem::get();
    drawSkinQuad(checked ? gui->checkBoxCheckedTexture : gui->checkBoxTexture, getX(), getY(), width, height);
    drawChildren();
    drawText(gui->font, getX() + width, getY(), static_cast<int>(height * 0.8), text, kTextColor, gui->alpha);
}

WidgetLabel::WidgetLabel(const std::string& labelText) : text(labelText)
{
    width = 15 * static_cast<int>(text.size());
    height = 15;
}

void WidgetLabel::draw()
{
    if (!visible)
        return;
    const GUISystem* gui = GUISystem::get();
    drawText(gui->font, getX(), getY(), height, text, kTextColor, gui->alpha);
}

void WidgetLabel::setText(const std::string& labelText)
{
    text = labelText;
    width = height * static_cast<int>(text.size());
}

void WidgetRadioGroup::draw()
{
    if (!visible)
        return;
    int selected = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
        WidgetCheckBox* option = options[i];
        if (!option)
            continue;
        if (option->wasPressed()) {
            option->checked = false;
            selected = static_cast<int>(i);
            break;
        }
        if (option->checked)
            selected = static_cast<int>(i);
    }
    if (selected >= 0) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i] && static_cast<int>(i) != selected)
                options[i]->checked = false;
        }
    }
    for (WidgetCheckBox* option : options) {
        if (option) {
            option->setVisible(true);
            option->draw();
        }
    }
}

void WidgetRadioGroup::addOption(WidgetCheckBox* option)
{
    option->setParent(this);
    options.push_back(option);
}

} // namespace QELEngine
