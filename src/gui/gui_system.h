#pragma once
/// @file
/// The GUI's singleton: the skin textures, the bitmap font and the top-level
/// widgets, drawn over the finished frame once per frame.
#include "math/vector.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QELEngine {

class GLTexture;
class Widget;

/// A bitmap font from a 16 x 16 sheet of equal square cells: byte b is the
/// cell in column b % 16 and row b / 16, counted from the sheet's top-left.
/// Each byte has a display list that draws its cell as a 1 x 1 quad and
/// advances the pen by 0.8, so neighbouring glyphs overlap by a fifth of a
/// cell. The sheet's colours are expected premultiplied by alpha.
///
/// drawText does not call the lists: it draws the same quads of a whole
/// string from one vertex array, because replaying a list per byte costs the
/// software rasteriser about 0.1 ms each.
class Font {
public:
    /// Loads the sheet (fatal when missing) and compiles the 256 lists.
    explicit Font(const std::string& fileName);
    /// Deletes the lists and the texture.
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// One corner of a glyph quad, as drawText hands it to GL: texture
    /// coordinate, then position in glyph units (1 = one cell).
    struct Vertex {
        ///@{
        /// Texture coordinate (s, t) on the sheet, then position (x, y) in glyph units.
        float s, t, x, y;
        ///@}
    };
    /// The glyph quads of `text`, four corners each in the lists' order,
    /// written into `textVertices`; returns the number of corners. The buffer
    /// only grows, to the longest text seen, so steady frames allocate nothing.
    std::size_t layOut(const std::string& text) const;

    GLTexture* texture = nullptr; ///< owned
    unsigned int glyphs[256] = {}; ///< display-list names, by byte value
    mutable std::vector<Vertex> textVertices; ///< drawText's scratch space
};

/// The GUI: made by the application after the engine (the demo passes
/// "data/textures/gui"), drawn by Engine::frame after the overlay callback,
/// deleted by Engine::destroy.
class GUISystem {
public:
    /// First call loads the skin from `skinDir` ("/window.png" and the other
    /// skin images, "/font.png" for the font); later calls return the
    /// instance and ignore the argument.
    static GUISystem* create(const std::string& skinDir);
    /// The instance, or null before create and after destruction.
    static GUISystem* get();
    /// Deletes the skin textures and the font; the widgets are the
    /// application's and are left alone.
    ~GUISystem();
    GUISystem(const GUISystem&) = delete;
    GUISystem& operator=(const GUISystem&) = delete;

    /// Draws every non-null top-level widget in insertion order; widgets
    /// react to the frame's input while they draw.
    void render();

    ///@{
    /// The skin's images, owned: "/window.png", "/button.png",
    /// "/button_pressed.png", "/check_box.png" and "/check_box_checked.png"
    /// under the skin directory.
    GLTexture* windowTexture = nullptr;
    GLTexture* buttonTexture = nullptr;
    GLTexture* buttonPressedTexture = nullptr;
    GLTexture* checkBoxTexture = nullptr;
    GLTexture* checkBoxCheckedTexture = nullptr;
    ///@}
    GLTexture* sliderTexture = nullptr; ///< "/hslider.png", loaded for skins that have one; no widget uses it
    Font* font = nullptr; ///< owned; "/font.png" under the skin directory
    float alpha = 1.0f; ///< opacity of the whole GUI
    std::vector<Widget*> widgets; ///< not owned; the application appends to it

private:
    GUISystem() = default;
};

/// Draws `text` on one line with its top-left corner at window pixel (x, y),
/// each glyph `size` pixels square and the pen advancing 0.8 * size per
/// byte: n bytes cover 0.8 * size * (n - 1) + size pixels. No wrapping,
/// kerning or clipping.
void drawText(const Font* font, int x, int y, int size, const std::string& text, const Vec3& color,
              float alpha);

} // namespace QELEngine
