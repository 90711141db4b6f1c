/*
 * Rebuilds a scene described by a PeerScene in Irrlicht and draws it through Irrlicht's OpenGL
 * driver. open() must succeed first, since build() works through the driver and scene manager it
 * fetches; build() then makes one mesh of the subsets and adds materials, a light and the camera.
 * A frame is beginFrame(), drawScene(), endFrame(), after makeCurrent() if another OpenGL context
 * was current in between. State carries the handles from call to call, and open() and build()
 * report failure as false with a reason in error.
 */
#include "peer_irrlicht.h"

#include <irrlicht.h>

#include <GL/glx.h>

#include <map>

using namespace irr;

// The driver, scene manager and node belong to the device and go with it; only the device and the
// mesh are dropped by hand.
struct IrrlichtPeer::State {
    IrrlichtDevice* device = nullptr;
    video::IVideoDriver* driver = nullptr;
    scene::ISceneManager* scene = nullptr;
    scene::IMesh* mesh = nullptr; // with tangents; owned
    scene::IMeshSceneNode* node = nullptr;
    Display* display = nullptr;
    GLXDrawable drawable = 0;
    GLXContext context = nullptr;
    bool staticBuffers = false;
    video::SColor clearColor{255, 0, 0, 0};
};

IrrlichtPeer::IrrlichtPeer() : state_(new State) {}

IrrlichtPeer::~IrrlichtPeer()
{
    if (state_->mesh)
        state_->mesh->drop();
    if (state_->device) {
        // Closing frees the driver's textures and buffers, which must happen in the context that
        // made them.
        makeCurrent();
        state_->device->closeDevice();
        // Lets the device process the close request before its reference is given up.
        state_->device->run();
        state_->device->drop();
    }
}

bool IrrlichtPeer::open(int width, int height, std::string& error)
{
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = core::dimension2d<u32>(static_cast<u32>(width), static_cast<u32>(height));
    p.Bits = 32;
    p.ZBufferBits = 24;
    p.Fullscreen = false;
    p.Stencilbuffer = false;
    // Frames must not wait for the display's refresh.
    p.Vsync = false;
    p.Doublebuffer = true;
    p.AntiAlias = 0;
    State& s = *state_;
    s.device = createDeviceEx(p);
    if (!s.device) {
        error = "Irrlicht could not open an OpenGL window";
        return false;
    }
    s.device->getLogger()->setLogLevel(ELL_WARNING);
    s.driver = s.device->getVideoDriver();
    s.scene = s.device->getSceneManager();
    // The device leaves its context current; keep it to come back to.
    s.display = glXGetCurrentDisplay();
    s.drawable = glXGetCurrentDrawable();
    s.context = glXGetCurrentContext();
    if (!s.display || !s.context) {
        error = "Irrlicht's OpenGL context is not current after the device opened";
        return false;
    }
    return true;
}

bool IrrlichtPeer::build(const PeerScene& in, std::string& error)
{
    State& s = *state_;
    // The creation flags act only on textures loaded afterwards, so they come before the first
    // getTexture().
    s.driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
    s.driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, true);

    // Irrlicht is left-handed with clockwise front faces: z is mirrored and
    // each triangle turned round, which gives the same picture from the
    // mirrored camera.
    scene::SMesh* raw = new scene::SMesh();
    for (const PeerSubset& subset : in.subsets) {
        // With 65,535 vertices the highest index is 65,534, so the u16 casts below lose nothing.
        if (subset.vertices.size() > 65535) {
            error = "subset '" + subset.name + "' has more vertices than 16-bit indices reach";
            raw->drop();
            return false;
        }
        scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
        buffer->Vertices.reallocate(static_cast<u32>(subset.vertices.size()));
        for (const PeerVertex& v : subset.vertices)
            buffer->Vertices.push_back(video::S3DVertex(v.position[0], v.position[1], -v.position[2], v.normal[0],
                                                        v.normal[1], -v.normal[2], video::SColor(255, 255, 255, 255),
                                                        v.texCoord[0], v.texCoord[1]));
        buffer->Indices.reallocate(static_cast<u32>(subset.indices.size()));
        // Swapping the last two corners turns (0, 1, 2) into (0, 2, 1). Writing the test as i + 2
        // < size copes with an empty list and leaves out an incomplete last triangle: 7 indices
        // give two triangles.
        for (size_t i = 0; i + 2 < subset.indices.size(); i += 3) {
            buffer->Indices.push_back(static_cast<u16>(subset.indices[i]));
            buffer->Indices.push_back(static_cast<u16>(subset.indices[i + 2]));
            buffer->Indices.push_back(static_cast<u16>(subset.indices[i + 1]));
        }
        buffer->recalculateBoundingBox();
        raw->addMeshBuffer(buffer);
        // The mesh took its own reference, so dropping raw later frees the buffers too.
        buffer->drop();
    }
    // Unites the buffers' boxes, so each of those has to be computed first.
    raw->recalculateBoundingBox();
    // Our smoothed normals are kept; tangents are smoothed over shared vertices.
    s.mesh = s.scene->getMeshManipulator()->createMeshWithTangents(raw, false, true, false, true);
    // The tangent mesh is a separate copy with its own buffers.
    raw->drop();
    if (!s.mesh) {
        error = "createMeshWithTangents failed";
        return false;
    }

    s.node = s.scene->addMeshSceneNode(
        s.mesh, nullptr, -1, core::vector3df(in.meshOffset[0], in.meshOffset[1], -in.meshOffset[2]));
    std::map<std::string, video::ITexture*> normalMaps; // a height map is converted once
    // Subset i has material i because each subset, even an empty one, added exactly one buffer, in
    // order.
    for (u32 i = 0; i < in.subsets.size(); ++i) {
        const PeerSubset& subset = in.subsets[i];
        video::ITexture* diffuse = s.driver->getTexture(subset.diffuseFile.c_str());
        if (!diffuse) {
            error = "Irrlicht could not load '" + subset.diffuseFile + "'";
            return false;
        }
        // A reference into the map, so the loaded texture is remembered for later subsets.
        // makeNormalMapTexture() rewrites the texture in place; a second conversion would read
        // normals as heights.
        video::ITexture*& normal = normalMaps[subset.heightFile];
        if (!normal) {
            normal = s.driver->getTexture(subset.heightFile.c_str());
            if (!normal) {
                error = "Irrlicht could not load '" + subset.heightFile + "'";
                return false;
            }
            s.driver->makeNormalMapTexture(normal, in.bumpAmplitude);
        }
        video::SMaterial& m = s.node->getMaterial(i);
        m.Lighting = true;
        if (subset.translucent) {
            // Ambient light only: the light adds nothing to a black diffuse colour.
            m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
            m.setTexture(0, diffuse);
            m.ColorMaterial = video::ECM_NONE; // not the white vertex colour as diffuse
            m.AmbientColor = video::SColor(255, 255, 255, 255);
            m.DiffuseColor = video::SColor(255, 0, 0, 0);
            m.SpecularColor = video::SColor(255, 0, 0, 0);
        } else {
            // This material reads the tangents made above and expects colour in layer 0 and
            // normals in layer 1.
            m.MaterialType = video::EMT_NORMAL_MAP_SOLID;
            m.setTexture(0, diffuse);
            m.setTexture(1, normal);
        }
        m.setFlag(video::EMF_BILINEAR_FILTER, true);
        m.setFlag(video::EMF_TRILINEAR_FILTER, true); // as our textures: linear between mipmap levels
    }

    s.scene->addLightSceneNode(nullptr,
                               core::vector3df(in.lightPosition[0], in.lightPosition[1], -in.lightPosition[2]),
                               video::SColorf(1, 1, 1, 1), in.lightRadius);
    s.scene->setAmbientLight(video::SColorf(in.ambient, in.ambient, in.ambient, 1));

    const core::vector3df eye(in.cameraPosition[0], in.cameraPosition[1], -in.cameraPosition[2]);
    const core::vector3df ahead(in.cameraDirection[0], in.cameraDirection[1], -in.cameraDirection[2]);
    // The camera takes a target point, not a direction: eye (0, 5, 10) looking along (0, 0, -1)
    // becomes eye (0, 5, -10) with target (0, 5, -9).
    scene::ICameraSceneNode* camera = s.scene->addCameraSceneNode(nullptr, eye, eye + ahead);
    camera->setFOV(in.fovDegrees * core::DEGTORAD);
    camera->setAspectRatio(in.aspect);
    camera->setNearValue(in.nearPlane);
    camera->setFarValue(in.farPlane);
    setStaticBuffers(true);
    return true;
}

// On keeps vertices and indices in buffer objects; off sends them from main memory at each draw.
// Before build() it has no lasting effect, as build() ends by switching it on.
void IrrlichtPeer::setStaticBuffers(bool on)
{
    State& s = *state_;
    s.staticBuffers = on;
    if (s.mesh)
        s.mesh->setHardwareMappingHint(on ? scene::EHM_STATIC : scene::EHM_NEVER);
}

void IrrlichtPeer::makeCurrent()
{
    glXMakeCurrent(state_->display, state_->drawable, state_->context);
}

// False once the window is closed or the scene cannot begin; run() also handles pending window
// events.
bool IrrlichtPeer::beginFrame()
{
    if (!state_->device->run())
        return false;
    return state_->driver->beginScene(true, true, state_->clearColor);
}

// Takes effect at the next beginFrame(); components run from 0 to 255.
void IrrlichtPeer::setClearColor(int red, int green, int blue)
{
    state_->clearColor = video::SColor(255, static_cast<u32>(red), static_cast<u32>(green), static_cast<u32>(blue));
}

void IrrlichtPeer::drawScene()
{
    state_->scene->drawAll();
}

void IrrlichtPeer::endFrame()
{
    state_->driver->endScene();
}

// Needs an opened device, and a finished frame for the triangle count, which the driver measures;
// the draw calls are derived from the mesh instead.
PeerDrawInfo IrrlichtPeer::drawInfo() const
{
    const State& s = *state_;
    PeerDrawInfo info;
    info.passes = 1; // the normal-map material is one pass for up to two lights
    // One draw per part; the translucent ones in a pass of their own after
    // the solid ones, which is the same count.
    info.drawCalls = s.mesh ? static_cast<int>(s.mesh->getMeshBufferCount()) : 0;
    info.triangles = static_cast<int>(s.driver->getPrimitiveCountDrawn());
    info.indexBytes = 2;
    info.staticBuffers = s.staticBuffers;
    // The normal-map material needs both program types and falls back to a simpler one without
    // them.
    info.shaderPath = s.driver->queryFeature(video::EVDF_ARB_VERTEX_PROGRAM_1) &&
                      s.driver->queryFeature(video::EVDF_ARB_FRAGMENT_PROGRAM_1);
    return info;
}
