#pragma once
// Drawing steps that the GUI system and the widgets share; not for use
// outside gui/.
namespace QELEngine {

class GLTexture;

// Pushes both matrices and loads the GUI's window-pixel projection (origin
// top-left, y down) and an identity modelview; leaves the modelview current.
void pushGuiMatrices();
// Pops both matrices and leaves the modelview current.
void popGuiMatrices();
// The whole of `texture` stretched over the rectangle, blended as
// premultiplied colour with the GUI's alpha.
void drawSkinQuad(const GLTexture* texture, int x, int y, int width, int height);

} // namespace QELEngine
