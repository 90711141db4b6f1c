// HDR bloom: the bright parts of the scene texture are extracted, blurred,
// and blurred again while they are added onto the window.
#include "gl/draw.h"
#include "gl/fbo.h"
#include "gl/gl.h"
#include "render/render_local.h"
#include "render/renderer.h"
#include "scene/material.h"

namespace QELEngine {

namespace {

// The unit square with y down, the quad facing the viewer.
void beginFullScreen()
{
    pushMatrices(orthoMatrix(0, 1, 1, 0, 0, 1));
}

void fullScreenQuad()
{
    drawQuad(0, 0, 1, 1, 0, 1, 1, 0);
}

} // namespace

void Renderer::bloom()
{
    struct Step {
        GLTexture* input;
        GLTexture* target;
        const std::string& pass;
    };
    const Step steps[2] = {{sceneTexture, brightTexture, kBrightPass}, {brightTexture, blurTexture, kBlurPass}};
    for (const Step& step : steps) {
        sceneFbo->set();
        attachTexture(sceneFbo, step.target);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        beginFullScreen();
        viewportMap = step.input;
        hdrMaterial->bindPass(step.pass);
        fullScreenQuad();
        hdrMaterial->unbindPass();
        popMatrices();
        finishTargetPass();
    }

    // The second blur runs at the window's size while it adds the glow.
    beginFullScreen();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    viewportMap = blurTexture;
    hdrMaterial->bindPass(kBlurPass);
    fullScreenQuad();
    hdrMaterial->unbindPass();
    glDisable(GL_BLEND);
    popMatrices();
}

} // namespace QELEngine
