/*
 * Builds and binds an off-screen target: the constructor makes the framebuffer name,
 * createDepthBuffer allocates depth storage, and set attaches the buffers that exist. The
 * extension pointers must be resolved before an object is constructed.
 */
#include "gl/fbo.h"

#include "core/log.h"

namespace QELEngine {

GLFBO::GLFBO(int size) : width(size), height(size)
{
    ext::glGenFramebuffersEXT(1, &framebuffer);
}

void GLFBO::createDepthBuffer()
{
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    ext::glGenRenderbuffersEXT(1, &depthBuffer);
    ext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
    ext::glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void GLFBO::set()
{
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    // Skipped once a caller's texture is recorded, so the target's own texture does not replace
    // it.
    if (colorTexture != 0 && attachedTexture == nullptr)
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colorTexture, 0);
    // createDepthBuffer only allocates the storage; it becomes part of the framebuffer here.
    if (depthBuffer != 0)
        ext::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                          depthBuffer);
    if (stencilBuffer != 0)
        ext::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                          stencilBuffer);
    if (ext::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_UNSUPPORTED_EXT)
        logMessage("GLFBO::set() error: framebuffer unsupported");
    glViewport(0, 0, width, height);
}

} // namespace QELEngine
