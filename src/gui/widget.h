#pragma once
/// @file
/// Skinned widgets in immediate style: a widget's draw both renders it and
/// reacts to this frame's pointer and left button; the application reads
/// widget states in its update callback, before the GUI draws.
///
/// Positions are window pixels from the top-left corner, y down, each
/// relative to the parent. Widgets are the application's: nothing here
/// deletes them, and a parent does not own its children.
#include <string>
#include <vector>

namespace QELEngine {

/// The base of every widget: a rectangle with a parent, children and
/// pointer tests. It draws nothing itself. The virtual operations keep
/// this declaration order; only draw differs between the classes.
class Widget {
public:
    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    /// Appends `child` (not owned) and makes this widget its parent.
    virtual void addChild(Widget* child);
    /// Empties the child's entry (other entries keep their places) and clears its parent.
    virtual void removeChild(Widget* child);
    virtual bool isDown();      ///< over, left button held, visible
    virtual bool wasPressed();  ///< over, left button went down this frame
    virtual bool wasReleased(); ///< over, left button went up this frame
    /// Strictly inside on all four sides and visible; never while the
    /// pointer is captured.
    virtual bool isMouseOver();
    /// Draws the widget and reacts to this frame's input; the GUI calls it
    /// for top-level widgets, and each widget for its children.
    virtual void draw();
    /// Does nothing: a slot kept for the order of the operations.
    virtual void noop();
    /// Moves the widget, relative to its parent.
    virtual void setPosition(int x, int y);
    ///@{
    /// Absolute window position, through the parents.
    virtual int getX();
    virtual int getY();
    ///@}
    /// Resizes the widget, in pixels.
    virtual void setSize(int width, int height);
    ///@{
    /// Size in pixels.
    virtual int getWidth();
    virtual int getHeight();
    ///@}
    ///@{
    /// The parent, or null for a top-level widget; setParent does not add
    /// the widget to the parent's children (addChild does both).
    virtual Widget* getParent();
    virtual void setParent(Widget* parent);
    ///@}
    ///@{
    /// Hidden widgets neither draw nor react; widgets start hidden.
    virtual void setVisible(bool visible);
    virtual bool toggleVisible(); ///< returns the new value
    virtual bool isVisible();
    ///@}
    /// Gives up the pointer if a drag had given it to this widget.
    virtual ~Widget();

    ///@{
    /// Position relative to the parent, or to the window without one.
    int x = 0, y = 0;
    ///@}
    ///@{
    /// Size in pixels.
    int width = 0, height = 0;
    ///@}
    bool visible = false; ///< hidden widgets neither draw nor react
    Widget* parent = nullptr; ///< not owned; null for a top-level widget
    std::vector<Widget*> children; ///< drawn by this widget; entries may be null

protected:
    /// Whether the pointer is inside, as isMouseOver without the drag's owner.
    bool pointerInside();
    /// Shows or hides every child with this widget and draws it.
    void drawChildren();
};

/// A skinned panel that holds other widgets and can be dragged.
class WidgetWindow : public Widget {
public:
    /// 400 x 300 at (0, 0), hidden.
    WidgetWindow();
    /// Ends a drag it is in, giving the pointer back to every widget.
    ~WidgetWindow() override;
    /// Dragged by a press on it, children included: the press itself never
    /// moves it, only the pointer's travel after the press does. Pressed on
    /// its own area (a label counts as area), it follows the pointer
    /// wherever it goes; pressed on a button or box, it follows only while
    /// the pointer stays over it, so that a press can still be taken back by
    /// leaving. A drag keeps at least kDragKeepVisible pixels of it, its top
    /// row included, inside the client area, so that it can be grabbed again.
    /// While it is dragged, only the widget pressed on (the window, or the
    /// button or box) sees the pointer: held at the edge, the window lets
    /// the pointer slide over it, and its Exit button must not take that for
    /// a press. Children are drawn even while it is hidden, so that they hide too.
    void draw() override;

    /// Pixels of a dragged window, each way, that stay inside the client area.
    static constexpr int kDragKeepVisible = 48;

private:
    enum class Drag { None, ByArea, ByControl };

    void keepGrabbable(int clientWidth, int clientHeight);
    void endDrag();

    Drag drag_ = Drag::None;
};

/// A skinned push button with a line of text.
class WidgetButton : public Widget {
public:
    /// 20 pixels per byte of text by 30, at (0, 0), hidden.
    explicit WidgetButton(const std::string& text);
    void draw() override;

    /// Where draw puts the text: centred, at half the height.
    struct TextPlacement {
        ///@{
        /// Window pixel (x, y) of the text's top-left corner, and the glyph size in pixels.
        int x, y, size;
        ///@}
    };
    /// Where draw puts the text now.
    TextPlacement textPlacement();

    std::string text; ///< the caption, one line
};

/// A skinned box that toggles when clicked, with text beside it.
class WidgetCheckBox : public Widget {
public:
    /// 15 x 15 at (0, 0), unchecked, hidden.
    explicit WidgetCheckBox(const std::string& text);
    /// Toggles on the release of the left button over the box; the text
    /// goes to the right of the box.
    void draw() override;

    bool checked = false; ///< the state; the application may set it too
    std::string text;     ///< the caption, one line
};

/// A line of text.
class WidgetLabel : public Widget {
public:
    /// 15 pixels per byte of text by 15, at (0, 0), hidden.
    explicit WidgetLabel(const std::string& text);
    /// Text in white at the label's height; draws no children.
    void draw() override;
    /// Also makes the width the height times the text's length.
    void setText(const std::string& text);

    std::string text; ///< the text, one line; setText keeps the width in step
};

/// Check boxes of which at most one stays checked. The group has no skin of
/// its own and no size that anything reads; a parent window shows it.
class WidgetRadioGroup : public Widget {
public:
    WidgetRadioGroup() = default;
    /// Pressing an option clears them all; releasing over an option checks it.
    void draw() override;
    /// The option is positioned relative to the group but is not its child.
    void addOption(WidgetCheckBox* option);

    std::vector<WidgetCheckBox*> options; ///< not owned; entries may be null
};

} // namespace QELEngine
