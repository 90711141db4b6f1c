#pragma once
/// @file
/// An off-screen square render target on EXT_framebuffer_object.
#include "gl/gl.h"

namespace QELEngine {

class GLTexture;

/// A framebuffer object of `size` x `size` pixels. The renderer draws its
/// scene texture, bloom and shadow maps through these; the owner deletes
/// the GL objects and the record.
class GLFBO {
public:
    /// Generates the framebuffer name; binds nothing.
    explicit GLFBO(int size);

    /// A 24-bit depth renderbuffer of the target's size. Leaves framebuffer 0
    /// bound and the renderbuffer bound.
    void createDepthBuffer();
    /// Binds the target for drawing, attaches its own buffers, checks it and
    /// sets the viewport to its size. The target stays bound. The check sees
    /// the colour attachment left by the previous use, since callers attach
    /// their own texture afterwards.
    void set();

    GLuint framebuffer = 0;             ///< the framebuffer object's GL name
    GLuint colorTexture = 0;            ///< own colour texture, 0 when none
    GLuint stencilBuffer = 0;           ///< 0 when none
    GLuint depthBuffer = 0;             ///< 0 until createDepthBuffer
    GLTexture* attachedTexture = nullptr; ///< the caller's last colour target; not owned
    ///@{
    /// Size in pixels, `size` from the constructor.
    int width = 0;
    int height = 0;
    ///@}
};

} // namespace QELEngine
