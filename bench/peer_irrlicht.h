#pragma once
// Irrlicht 1.8 as a peer for bench_peer: it opens its own X11 window and
// GL context and draws a mesh handed over in our engine's coordinates
// (right-handed, y up) with its normal-map material and one point light.
// Kept apart from the engine's headers so that Irrlicht's and X11's names
// stay out of them.
#include <memory>
#include <string>
#include <vector>

struct PeerVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
};

// One part of the mesh with its own textures: the colour map and the height
// map that the normal map is made from. A translucent part is drawn as our
// window shows it: after the opaque ones, blended by the colour map's alpha,
// in the ambient light alone.
struct PeerSubset {
    std::string name;
    std::vector<PeerVertex> vertices;
    std::vector<unsigned> indices; // three per triangle, counter-clockwise from the front
    std::string diffuseFile, heightFile;
    bool translucent = false;
};

struct PeerScene {
    std::vector<PeerSubset> subsets;
    float meshOffset[3] = {};      // where the mesh is placed
    float cameraPosition[3] = {};
    float cameraDirection[3] = {};
    float fovDegrees = 60;         // vertical
    float aspect = 4.0f / 3.0f;
    float nearPlane = 0.1f, farPlane = 10000;
    float lightPosition[3] = {};
    float lightRadius = 200;
    float ambient = 0.2f;          // grey level
    float bumpAmplitude = 8;       // Irrlicht's height-to-normal scale that gives our slopes
};

// What one of Irrlicht's frames asks of the driver, counted from the mesh.
struct PeerDrawInfo {
    int passes = 0;          // drawings of the scene per frame
    int drawCalls = 0;       // per frame
    int triangles = 0;
    int indexBytes = 0;      // bytes per index
    bool staticBuffers = false;
    bool shaderPath = false; // the normal-map shader ran, not its fixed-function fallback
};

class IrrlichtPeer {
public:
    IrrlichtPeer();
    ~IrrlichtPeer();
    IrrlichtPeer(const IrrlichtPeer&) = delete;
    IrrlichtPeer& operator=(const IrrlichtPeer&) = delete;

    // Opens the device (OpenGL, windowed, 24-bit depth, no vsync) and leaves
    // its context current. False with the reason in `error`.
    bool open(int width, int height, std::string& error);
    // Makes the mesh, the textures, the light and the camera. False with the
    // file or the part that failed in `error`.
    bool build(const PeerScene& scene, std::string& error);
    // Static vertex and index buffers on the card (Irrlicht's EHM_STATIC), or
    // arrays sent from client memory on every draw (EHM_NEVER, its default).
    void setStaticBuffers(bool on);

    // Makes Irrlicht's GL context current on this thread.
    void makeCurrent();

    // One frame in three steps, as Irrlicht's own loop runs it: the window's
    // events and the clear, the scene, and the swap.
    bool beginFrame();
    // RGB, 0 to 255; black at first.
    void setClearColor(int red, int green, int blue);
    void drawScene();
    void endFrame();

    PeerDrawInfo drawInfo() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
