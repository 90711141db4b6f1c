#include "gui/gui_system.h"

#include "core/log.h"
#include "gl/draw.h"
#include "gl/gl.h"
#include "gl/texture.h"
#include "gui/gui_draw.h"
#include "gui/widget.h"
#include "math/matrix.h"
#include "platform/window_system.h"

namespace QELEngine {

namespace {

GUISystem* g_gui = nullptr;

GLTexture* loadSkinTexture(const std::string& path)
{
    GLTexture* texture = loadTexture2D(path);
    // Stretched whole over a widget: repeating would bleed the opposite
    // edge into the border under linear filtering.
    setClampToEdge(texture);
    return texture;
}

// The sheet cell of byte value b: column b % 16, row b / 16, the smaller t
// along the glyph's top edge.
struct GlyphCell {
    float s0, t0, s1, t1;
};

GlyphCell glyphCell(int b)
{
    const float s0 = static_cast<float>(b % 16) / 16.0f;
    const float t0 = static_cast<float>(b / 16) / 16.0f;
    return {s0, t0, s0 + 1.0f / 16.0f, t0 + 1.0f / 16.0f};
}

// The pen's step in glyph units; the lists translate by it after each quad.
const float kAdvance = 0.8f;

} // namespace

Font::Font(const std::string& fileName)
{
    texture = loadTexture2D(fileName);
    // No mipmaps: glyphs are drawn near the sheet's cell size, and the
    // cells' neighbours would bleed into each other in the smaller levels.
    texture->minFilter = GL_LINEAR;
    texture->magFilter = GL_LINEAR;
    glBindTexture(texture->target, texture->id);
    glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(texture->target, 0);

    for (int b = 0; b < 256; ++b) {
        const GlyphCell c = glyphCell(b);
        glyphs[b] = glGenLists(1);
        glNewList(glyphs[b], GL_COMPILE);
        drawQuad(0, 0, 1, 1, c.s0, c.t0, c.s1, c.t1);
        glTranslatef(kAdvance, 0, 0);
        glEndList();
    }
}

std::size_t Font::layOut(const std::string& text) const
{
    const std::size_t corners = 4 * text.size();
    if (textVertices.size() < corners)
        textVertices.resize(corners);
    Vertex* v = textVertices.data();
    // The pen adds up step by step, as the lists' translations do.
    float pen = 0;
    // Bytes index the cells as unsigned values: a plain char would make
    // bytes above 127 negative.
    for (unsigned char byte : text) {
        const GlyphCell c = glyphCell(byte);
        // drawQuad's corner order: (0,0), (0,1), (1,1), (1,0).
        *v++ = {c.s0, c.t0, pen, 0};
        *v++ = {c.s0, c.t1, pen, 1};
        *v++ = {c.s1, c.t1, pen + 1, 1};
        *v++ = {c.s1, c.t0, pen + 1, 0};
        pen += kAdvance;
    }
    return corners;
}

Font::~Font()
{
    for (GLuint& list : glyphs) {
        if (list)
            glDeleteLists(list, 1);
        list = 0;
    }
    deleteTexture(texture);
}

GUISystem* GUISystem::create(const std::string& skinDir)
{
    if (g_gui)
        return g_gui;
    GUISystem* gui = g_gui = new GUISystem();
    logMessage("GUISystem::create()");
    logMessage("{");
    gui->windowTexture = loadSkinTexture(skinDir + "/window.png");
    gui->buttonTexture = loadSkinTexture(skinDir + "/button.png");
    gui->buttonPressedTexture = loadSkinTexture(skinDir + "/button_pressed.png");
    gui->checkBoxTexture = loadSkinTexture(skinDir + "/check_box.png");
    gui->checkBoxCheckedTexture = loadSkinTexture(skinDir + "/check_box_checked.png");
    gui->sliderTexture = loadSkinTexture(skinDir + "/hslider.png");
    gui->font = new Font(skinDir + "/font.png");
    logMessage("}\n");
    return gui;
}

GUISystem* GUISystem::get()
{
    return g_gui;
}

GUISystem::~GUISystem()
{
    deleteTexture(windowTexture);
    deleteTexture(buttonTexture);
    deleteTexture(buttonPressedTexture);
    deleteTexture(checkBoxTexture);
    deleteTexture(checkBoxCheckedTexture);
    deleteTexture(sliderTexture);
    delete font;
    font = nullptr;
    std::vector<Widget*>().swap(widgets);
    if (g_gui == this)
        g_gui = nullptr;
}

void GUISystem::render()
{
    // By index: a widget's draw may append to the list.
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i])
            widgets[i]->draw();
    }
}

void pushGuiMatrices()
{
    const WindowSystem* ws = WindowSystem::get();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(orthoMatrix(0, static_cast<float>(ws->width), static_cast<float>(ws->height), 0, 0, 1).data());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popGuiMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void drawSkinQuad(const GLTexture* texture, int x, int y, int width, int height)
{
    const float alpha = g_gui ? g_gui->alpha : 1.0f;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(texture->target);
    glBindTexture(texture->target, texture->id);
    glColor4f(alpha, alpha, alpha, alpha);
    pushGuiMatrices();
    drawQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
             static_cast<float>(y + height), 0, 0, 1, 1);
    popGuiMatrices();
    glBindTexture(texture->target, 0);
    glDisable(texture->target);
    glDisable(GL_BLEND);
}

void beginText(const Font* font, int x, int y, int size, const Vec3& color, float alpha)
{
    pushGuiMatrices();
    glDisable(GL_CULL_FACE);
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    glScalef(static_cast<float>(size), static_cast<float>(size), 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(color.x * alpha, color.y * alpha, color.z * alpha, alpha);
    const GLTexture* texture = font->texture;
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(texture->target);
    glBindTexture(texture->target, texture->id);
}

void endText(const Font* font)
{
    const GLTexture* texture = font->texture;
    glBindTexture(texture->target, 0);
    glDisable(texture->target);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    popGuiMatrices();
}

void drawText(const Font* font, int x, int y, int size, const std::string& text, const Vec3& color,
              float alpha)
{
    beginText(font, x, y, size, color, alpha);
    const std::size_t corners = font->layOut(text);
    const Font::Vertex* v = font->textVertices.data();
    // Client memory, not a buffer object; and unit 0's coordinates, whichever
    // client unit a model draw left selected.
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Font::Vertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Font::Vertex), &v->s);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    endText(font);
}

} // namespace QELEngine
