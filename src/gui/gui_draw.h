#pragma once
// Drawing steps that the GUI system and the widgets share; not for use
// outside gui/ and its tests.
#include "math/vector.h"

namespace QELEngine {

class Font;
class GLTexture;

// Pushes both matrices and loads the GUI's window-pixel projection (origin
// top-left, y down) and an identity modelview; leaves the modelview current.
void pushGuiMatrices();
// Pops both matrices and leaves the modelview current.
void popGuiMatrices();
// The whole of `texture` stretched over the rectangle, blended as
// premultiplied colour with the GUI's alpha.
void drawSkinQuad(const GLTexture* texture, int x, int y, int width, int height);
// The state drawText draws its glyphs in: the GUI matrices with the pen at
// pixel (x, y) and one glyph cell `size` pixels square, premultiplied
// blending at colour x alpha, the font's sheet bound on unit 0. endText
// puts it all back.
void beginText(const Font* font, int x, int y, int size, const Vec3& color, float alpha);
void endText(const Font* font);

} // namespace QELEngine
