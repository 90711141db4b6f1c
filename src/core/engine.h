#pragma once
/// @file
/// The application singleton: start-up and shut-down order of every engine
/// system, and the frame loop with the application's two hooks.
#include <string>

namespace QELEngine {

class ALSystem;
class Config;
class GLSystem;
class ILSystem;
class PhysSystem;
class ResourceManager;
class WindowSystem;

/// The application's entry point to the engine. Made once with create and
/// never freed by the engine: the application calls destroy, then deletes it.
/// The systems it holds are its own, except the resource cache and the
/// configuration, which live until the process ends.
class Engine {
public:
    /// An application hook, called once per frame while enabled.
    using Callback = void (*)();

    /// First call: empties the log, writes the banner, reads "qel_conf.txt",
    /// creates the systems and checks the required GL extensions. Later calls
    /// return the same instance unchanged.
    static Engine* create();
    /// The instance, or null before create.
    static Engine* get();

    /// Runs frames until `running` is cleared.
    void run();
    /// One frame without the buffer swap: input, physics, update callback,
    /// clear, the renderer's frame, overlay callback, GUI, flush.
    void frame();
    /// Releases the systems in reverse order of dependence, inside an
    /// "Engine::destroy()" block of the log; the caller deletes the Engine itself.
    void destroy();
    /// Saves the frame being drawn, GUI included, as a PNG in the working
    /// directory named with the date and time, and logs the name: at the end
    /// of the frame, before the buffers are swapped.
    void requestScreenshot() { screenshotRequested = true; }

    Callback overlayCallback = nullptr; ///< after the scene, before the GUI
    Callback updateCallback = nullptr;  ///< after the physics step, before the clear
    ///@{
    /// Whether the matching callback is called; both start off.
    bool overlayEnabled = false;
    bool updateEnabled = false;
    ///@}
    ///@{
    /// The systems create made, in creation order; destroy frees them and
    /// clears these.
    WindowSystem* windowSystem = nullptr;
    GLSystem* glSystem = nullptr;
    ALSystem* alSystem = nullptr;
    ILSystem* ilSystem = nullptr;
    PhysSystem* physSystem = nullptr;
    ///@}
    ResourceManager* resourceManager = nullptr; ///< never destroyed: content lives to the end
    Config* config = nullptr; ///< the settings read from "qel_conf.txt"; never freed
    /// Set by create; run returns once it is cleared (by the application,
    /// or by the window being closed).
    bool running = false;
    bool screenshotRequested = false; ///< set by requestScreenshot, cleared when the picture is saved

private:
    void takeScreenshot();
    Engine() = default;
};

/// The fatal message for a configured window size larger than the graphics
/// driver can draw (its largest viewport is maxWidth x maxHeight), naming the
/// key, the value and the limit; "" when the size fits.
std::string windowSizeBeyondDriver(int width, int height, int maxWidth, int maxHeight);

} // namespace QELEngine
