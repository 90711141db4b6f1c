/*
 * Draws quads under the current state, saves and restores the matrix pair around a caller's
 * drawing, and reads matrices back. Each pushMatrices needs a matching popMatrices.
 */
#include "gl/draw.h"

#include "gl/gl.h"

namespace QELEngine {

void drawQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex3f(x0, y0, 0);
    glTexCoord2f(s0, t1);
    glVertex3f(x0, y1, 0);
    glTexCoord2f(s1, t1);
    glVertex3f(x1, y1, 0);
    glTexCoord2f(s1, t0);
    glVertex3f(x1, y0, 0);
    glEnd();
}

void pushMatrices(const Mat4& projection)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(projection.data());
    // Modelview comes second so that it stays selected for the caller's matrix calls.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

namespace {
Mat4 readMatrix(GLenum which)
{
    // A successful query overwrites all sixteen values; the identity remains only if it fails.
    Mat4 m = identityMatrix();
    glGetFloatv(which, m.data());
    return m;
}
} // namespace

Mat4 currentModelviewMatrix()
{
    return readMatrix(GL_MODELVIEW_MATRIX);
}

Mat4 currentProjectionMatrix()
{
    return readMatrix(GL_PROJECTION_MATRIX);
}

Mat4 currentMvpMatrix()
{
    return currentProjectionMatrix() * currentModelviewMatrix();
}

} // namespace QELEngine
