#pragma once
/// @file
/// Driver identity and limits, the fixed GL state the engine assumes, the
/// default projection, the extension entry points and the texture quality
/// settings.
#include <string>

namespace QELEngine {

/// The GL side of the engine, made once by Engine::create after the window.
class GLSystem {
public:
    /// First call (with the window's context current): logs the driver
    /// strings, sets the fixed state and projection, resolves the entry
    /// points. Later calls return the instance.
    static GLSystem* create();
    /// The instance, or null before create and after destruction.
    static GLSystem* get();
    ~GLSystem();

    /// Whether `name` is one of the words of the driver's extension string
    /// (exact, case-sensitive).
    static bool isExtensionSupported(const std::string& name);
    /// Fatal when the extension is missing.
    static void requireExtension(const std::string& name);
    /// For tests of a driver that lacks an extension: from now on the
    /// extension string, and so every check, leaves `name` out.
    static void hideExtension(const std::string& name);
    /// Viewport and default projection (60 degrees, near 1, far 500) for a
    /// client area; a height of 0 counts as 1.
    static void reshape(int width, int height);

    ///@{
    /// The driver's GL_VENDOR, GL_RENDERER, GL_VERSION and GL_EXTENSIONS
    /// strings; "" where it gives none. Need a current context.
    static std::string getVendor();
    static std::string getRenderer();
    static std::string getVersion();
    static std::string getExtensions();
    ///@}

    int textureFilter = 4;     ///< trilinear, driver-generated mipmaps
    int textureAnisotropy = 0; ///< 0 keeps the driver's default

private:
    GLSystem() = default;
};

} // namespace QELEngine
