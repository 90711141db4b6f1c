// Our frame beside Irrlicht 1.8's on the same picture: the demo's atrium
// with its materials at 1024 x 768, one point light lighting each pixel
// through a normal map made from the same height maps, no shadows, no
// water, from bench_render's camera. Both run in this process, each with its
// own window and GL context, made current in turn; every frame ends with
// glFinish. Reports the medians of 200 frames of each (`qel_ms`, `peer_ms`,
// `peer_ratio` = qel / peer, three alternating repetitions), how each
// frame splits, and what changes when the level's indices are fed
// differently. Saves a picture of each side and refuses to measure when
// either draws (next to) nothing. Needs an X display (run under xvfb-run).
#include "core/config.h"
#include "core/engine.h"
#include "core/file.h"
#include "core/text.h"
#include "gl/gl.h"
#include "gl/screenshot.h"
#include "platform/win32.h"
#include "platform/window_system.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/object.h"
#include "scene/resource_manager.h"

#include "frame_measure.h"
#include "peer_irrlicht.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QELEngine;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 200;
constexpr int kBlock = 20; // frames of one side before the other draws

class StillCamera : public CameraFree {
public:
    void update() override {}
};

// The atrium as the renderer sees it, with the engine's own drawing or with
// its indices fed from element buffers on the card (32- or 16-bit): a
// measurement of how the level is fed, not a change to the engine. Counts
// the draws it is asked for.
class FedLevel : public Object {
public:
    enum Feed { kEngine, kStatic32, kStatic16 };

    explicit FedLevel(ObjectMesh* mesh) : mesh_(mesh)
    {
        const Model& model = *mesh->model;
        for (const ModelSubset& subset : model.subsets) {
            GLuint buffers[2] = {};
            ext::glGenBuffersARB(2, buffers);
            ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[0]);
            ext::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, subset.indices.size() * sizeof(unsigned),
                                 subset.indices.data(), GL_STATIC_DRAW_ARB);
            const std::vector<unsigned short> shorts(subset.indices.begin(), subset.indices.end());
            ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
            ext::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, shorts.size() * sizeof(unsigned short),
                                 shorts.data(), GL_STATIC_DRAW_ARB);
            elements32_.push_back(buffers[0]);
            elements16_.push_back(buffers[1]);
        }
        ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }

    Feed feed = kEngine;
    long draws = 0;

    void drawSubset(int index) override
    {
        ++draws;
        if (feed == kEngine) {
            mesh_->drawSubset(index);
            return;
        }
        // The engine's vertex layout and client state, as Model::drawSubset
        // sets them; only the indices come from elsewhere.
        const ModelSubset& subset = mesh_->model->subsets[index];
        const VertexBuffer& vb = subset.vertexBuffer;
        auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
        ext::glBindBufferARB(vb.target, vb.glName);
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, vb.stride, offset(12));
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, vb.stride, offset(20));
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, vb.stride, offset(32));
        ext::glClientActiveTextureARB(GL_TEXTURE2_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, vb.stride, offset(44));
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, vb.stride, offset(0));
        const bool shorts = feed == kStatic16;
        ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, shorts ? elements16_[index] : elements32_[index]);
        glDrawElements(GL_TRIANGLES, subset.numIndices, shorts ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, offset(0));
        ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        ext::glBindBufferARB(vb.target, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        ext::glClientActiveTextureARB(GL_TEXTURE2_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    int getNumSubsets() const override { return mesh_->getNumSubsets(); }
    const Vec3& getSubsetMax(int i) const override { return mesh_->getSubsetMax(i); }
    const Vec3& getMax() const override { return mesh_->getMax(); }
    const Vec3& getSubsetMin(int i) const override { return mesh_->getSubsetMin(i); }
    const Vec3& getMin() const override { return mesh_->getMin(); }
    const Vec3& getSubsetCenter(int i) const override { return mesh_->getSubsetCenter(i); }
    const Vec3& getCenter() const override { return mesh_->getCenter(); }
    float getSubsetRadius(int i) const override { return mesh_->getSubsetRadius(i); }
    float getRadius() const override { return mesh_->getRadius(); }
    Material* getSubsetMaterial(int i) const override { return mesh_->getSubsetMaterial(i); }
    void setTransform(const Mat4& m) override { mesh_->setTransform(m); }
    Mat4 getTransform() const override { return mesh_->getTransform(); }
    PhysBody* getBody() const override { return mesh_->getBody(); }
    bool isDrawable() const override { return true; }

private:
    ObjectMesh* mesh_;
    std::vector<GLuint> elements32_, elements16_;
};

Engine* g_engine = nullptr;
ObjectMesh* g_levelMesh = nullptr;
FedLevel* g_level = nullptr;
LightOmni* g_light = nullptr;
IrrlichtPeer* g_peer = nullptr;
std::string g_workDir;

// Bench_render's camera, along the court over the basin.
const Vec3 kEye(0, 35, -95);
const Vec3 kAhead = normalize(Vec3(0, -22, 90));
const Vec3 kLightPosition(0, 60, 0);
const float kLightRadius = 200;
const Vec3 kLevelOffset(0, -10, 0);

// Each GL context is made current before its side draws. Releasing first
// matters: the window layer skips a switch to the context it believes is
// current, and Irrlicht's calls went behind its back.
void useQel()
{
    WindowSystem* ws = g_engine->windowSystem;
    win32::wglMakeCurrent(ws->deviceContext, nullptr);
    win32::wglMakeCurrent(ws->deviceContext, ws->renderContext);
}

void usePeer()
{
    WindowSystem* ws = g_engine->windowSystem;
    win32::wglMakeCurrent(ws->deviceContext, nullptr);
    g_peer->makeCurrent();
}

double qelFrame()
{
    const double start = nowMs();
    g_engine->frame();
    win32::SwapBuffers(g_engine->windowSystem->deviceContext);
    glFinish();
    return nowMs() - start;
}

double peerFrame()
{
    const double start = nowMs();
    g_peer->beginFrame();
    g_peer->drawScene();
    g_peer->endFrame();
    glFinish();
    return nowMs() - start;
}

// What Irrlicht needs of a material: the colour map and the height map of
// its point-light pass (the normal map is made from the latter), and whether
// its Ambient pass blends, which makes the subset translucent.
bool readMaterial(const std::string& materialFile, PeerSubset& out, std::string& error)
{
    const std::string path = "data/materials/" + materialFile;
    FilePtr file(openForReading(path, "r"));
    if (!file) {
        error = path + ": cannot be opened";
        return false;
    }
    std::string pass;
    while (!std::feof(file.get())) {
        const std::string line = readLine(file.get());
        const std::string keyword = getWord(line, 1);
        if (keyword == "pass")
            pass = getWord(line, 2);
        else if (pass == "Ambient" && keyword == "blending")
            out.translucent = true;
        else if (pass == "LightOmni" && keyword == "sampler2D") {
            if (getWord(line, 4) == "normal_map()")
                out.heightFile = "data/textures/" + getWord(line, 5);
            else if (getWord(line, 2) == "diffuseMap")
                out.diffuseFile = "data/textures/" + getWord(line, 4);
        }
    }
    if (out.diffuseFile.empty() || out.heightFile.empty()) {
        error = path + ": pass LightOmni has no " +
                (out.diffuseFile.empty() ? "diffuseMap" : "normalMap made with normal_map()");
        return false;
    }
    return true;
}

// The atrium for Irrlicht: the model's vertices as our engine draws them
// (normals smoothed at load), the material list's textures, the same light
// and camera.
bool peerScene(const ObjectMesh& level, PeerScene& scene, std::string& error)
{
    const std::string listPath = "data/meshes/sponza.qmtrlst";
    FilePtr list(openForReading(listPath, "r"));
    if (!list) {
        error = listPath + ": cannot be opened";
        return false;
    }
    const std::vector<MaterialAssignment> assignments = readMaterialList(list.get(), listPath);
    for (const ModelSubset& subset : level.model->subsets) {
        PeerSubset out;
        out.name = subset.name;
        std::string material;
        for (const MaterialAssignment& a : assignments)
            if (a.subset == "*" || a.subset == out.name)
                material = a.material;
        if (material.empty()) {
            error = listPath + ": no material for subset '" + out.name + "'";
            return false;
        }
        if (!readMaterial(material, out, error))
            return false;
        for (const ModelVertex& v : subset.vertices)
            out.vertices.push_back({{v.position.x, v.position.y, v.position.z},
                                    {v.normal.x, v.normal.y, v.normal.z},
                                    {v.texCoord.x, v.texCoord.y}});
        out.indices.assign(subset.indices.begin(), subset.indices.end());
        scene.subsets.push_back(std::move(out));
    }
    const auto copy = [](const Vec3& v, float* to) {
        to[0] = v.x;
        to[1] = v.y;
        to[2] = v.z;
    };
    copy(kLevelOffset, scene.meshOffset);
    copy(kEye, scene.cameraPosition);
    copy(kAhead, scene.cameraDirection);
    copy(kLightPosition, scene.lightPosition);
    scene.lightRadius = kLightRadius;
    scene.fovDegrees = 60;
    return true;
}

bool buildQel()
{
    char pattern[] = "/tmp/qel_bench_peer_XXXXXX";
    if (!mkdtemp(pattern) || symlink(QEL_SOURCE_DIR "/data", (std::string(pattern) + "/data").c_str()) != 0 ||
        chdir(pattern) != 0)
        return false;
    g_workDir = pattern;
    std::ofstream("qel_conf.txt") << "window_width = 1024\nwindow_height = 768\nwindow_bpp = 32\nwindow_zdepth = 24\n"
                                     "window_fullscreen = 0\nlight_specular = 1\nlight_shadowtype = 0\n"
                                     "light_shadowsize = 512\neffect_hdr = 0\ndebug_wireframe = 0\n";
    g_engine = Engine::create();
    Renderer* r = Renderer::create();
    delete r->camera;
    StillCamera* camera = new StillCamera();
    camera->position = kEye;
    camera->direction = kAhead;
    camera->fov = 60;
    r->camera = camera;

    ObjectMesh* level = new ObjectMesh("sponza.qmdl");
    level->setMaterialList("sponza.qmtrlst");
    level->setTransform(translationMatrix(kLevelOffset));
    g_levelMesh = level;
    g_level = new FedLevel(level);
    r->objects.push_back(g_level);

    g_light = new LightOmni();
    g_light->position = kLightPosition;
    g_light->radius = kLightRadius;
    r->lights.push_back(g_light);
    r->ambientColor = Vec3(0.2f, 0.2f, 0.2f);
    return true;
}

// The back buffer of the current context as bottom-up RGB rows.
std::vector<unsigned char> readBack()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The check frame's clear colour, which no surface of the atrium has.
constexpr unsigned char kSky[3] = {255, 0, 255};

bool isSky(const std::vector<unsigned char>& p, size_t i)
{
    return p[3 * i] == kSky[0] && p[3 * i + 1] == kSky[1] && p[3 * i + 2] == kSky[2];
}

bool isLit(const std::vector<unsigned char>& p, size_t i)
{
    return !isSky(p, i) && p[3 * i] + p[3 * i + 1] + p[3 * i + 2] > 30;
}

// A picture of each side, saved beside the working files, cleared to a
// colour of its own so that the sky shows where the atrium is not. The two
// must leave the same pixels to the sky (same geometry, same camera) and
// each must light most of the window: otherwise they do not draw the same
// thing and their times mean nothing.
bool checkPictures()
{
    useQel();
    glClearColor(kSky[0] / 255.0f, kSky[1] / 255.0f, kSky[2] / 255.0f, 1);
    g_engine->frame();
    const std::vector<unsigned char> qel = readBack();
    win32::SwapBuffers(g_engine->windowSystem->deviceContext);
    glClearColor(0, 0, 0, 0);
    usePeer();
    g_peer->setClearColor(kSky[0], kSky[1], kSky[2]);
    g_peer->beginFrame();
    g_peer->drawScene();
    const std::vector<unsigned char> peer = readBack();
    g_peer->endFrame();
    g_peer->setClearColor(0, 0, 0);
    useQel();

    std::string error;
    const std::string qelPath = g_workDir + "/qel.png", peerPath = g_workDir + "/peer.png";
    if (!writeScreenshotPng(qelPath, qel.data(), kWidth, kHeight, error) ||
        !writeScreenshotPng(peerPath, peer.data(), kWidth, kHeight, error)) {
        std::fprintf(stderr, "bench_peer: cannot save the pictures: %s\n", error.c_str());
        return false;
    }
    const size_t n = static_cast<size_t>(kWidth) * kHeight;
    size_t qelLit = 0, peerLit = 0, sameSky = 0;
    for (size_t i = 0; i < n; ++i) {
        qelLit += isLit(qel, i);
        peerLit += isLit(peer, i);
        sameSky += isSky(qel, i) == isSky(peer, i);
    }
    const double qelPct = 100.0 * qelLit / n, peerPct = 100.0 * peerLit / n, samePct = 100.0 * sameSky / n;
    std::fprintf(stderr,
                 "bench_peer: pictures %s and %s; lit pixels: ours %.1f %%, Irrlicht %.1f %%; "
                 "sky or atrium alike in both: %.2f %% of the pixels\n",
                 qelPath.c_str(), peerPath.c_str(), qelPct, peerPct, samePct);
    if (qelPct < 50 || peerPct < 50 || samePct < 99.5) {
        std::fprintf(stderr, "bench_peer: the two pictures differ too much to compare their times\n");
        return false;
    }
    return true;
}

// One way of drawing the frame: what to switch before its frames, and one frame.
struct Variant {
    std::function<void()> select;
    std::function<double()> frame;
};

// Runs the variants in turn, kBlock frames at a time, until each has drawn
// kFrames; returns the median frame of each. Short alternating blocks spread
// the changing load of a shared machine over all of them alike, so their
// ratios hold better than their absolute times.
std::vector<double> alternate(const std::vector<Variant>& variants)
{
    std::vector<std::vector<double>> times(variants.size());
    for (int done = 0; done < kFrames; done += kBlock)
        for (size_t v = 0; v < variants.size(); ++v) {
            variants[v].select();
            for (int i = 0; i < kBlock; ++i)
                times[v].push_back(variants[v].frame());
        }
    std::vector<double> medians;
    for (const std::vector<double>& series : times)
        medians.push_back(median(series));
    return medians;
}

// The point light in the renderer's list or out of it: without it the frame
// is the Ambient passes alone.
void setLight(bool on)
{
    std::vector<Light*>& lights = Renderer::get()->lights;
    if (on && lights.empty())
        lights.push_back(g_light);
    else if (!on)
        lights.clear();
}

void setSpecular(bool on)
{
    Config* config = Config::get();
    if (config->getBool("light_specular") == on)
        return;
    config->setBool("light_specular", on);
    ResourceManager::create()->reloadShaders();
}

const Variant kQel{[] {
                       useQel();
                       setLight(true);
                       setSpecular(true);
                       g_level->feed = FedLevel::kEngine;
                   },
                   qelFrame};
const Variant kPeer{[] {
                        usePeer();
                        g_peer->setStaticBuffers(true);
                    },
                    peerFrame};

// Ours against Irrlicht's, 200 frames each in alternating blocks: one
// repetition of three.
void BM_PeerFrames(benchmark::State& state)
{
    for (auto _ : state) {
        const std::vector<double> ms = alternate({kQel, kPeer});
        state.counters["qel_ms"] = ms[0];
        state.counters["peer_ms"] = ms[1];
        state.counters["peer_ratio"] = ms[0] / ms[1];
    }
    useQel();
}
BENCHMARK(BM_PeerFrames)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// Our frame split by the renderer's stages, every stage ending with glFinish,
// and the draws the atrium is asked for per frame.
void BM_QelStages(benchmark::State& state)
{
    useQel();
    g_level->feed = FedLevel::kEngine;
    Renderer* r = Renderer::get();
    r->timeStages = true;
    StageSeries stages;
    std::vector<double> whole, other;
    const long drawsBefore = g_level->draws;
    for (auto _ : state) {
        const double total = qelFrame();
        const RenderStageTimes& t = r->stageTimes;
        stages.add(t);
        whole.push_back(total);
        other.push_back(total - t.camera - t.shadows - t.windowScene - t.sceneTexture - t.particles - t.water -
                        t.bloom);
    }
    r->timeStages = false;
    stages.report(state);
    state.counters["frame_ms"] = median(whole);
    state.counters["other_ms"] = median(other);
    state.counters["level_draws"] = static_cast<double>(g_level->draws - drawsBefore) / state.iterations();
}
BENCHMARK(BM_QelStages)->Iterations(60)->Unit(benchmark::kMillisecond);

// Irrlicht's frame in its three steps, each ending with glFinish: events and
// clear, the scene, the swap; and the scene's CPU time alone (no glFinish
// before the clock stops: what drawAll costs before the driver works).
void BM_PeerStages(benchmark::State& state)
{
    usePeer();
    g_peer->setStaticBuffers(true);
    std::vector<double> clear, scene, swap, submit;
    for (auto _ : state) {
        double t0 = nowMs();
        g_peer->beginFrame();
        glFinish();
        double t1 = nowMs();
        g_peer->drawScene();
        const double t2 = nowMs();
        glFinish();
        const double t3 = nowMs();
        g_peer->endFrame();
        glFinish();
        const double t4 = nowMs();
        clear.push_back(t1 - t0);
        submit.push_back(t2 - t1);
        scene.push_back(t3 - t1);
        swap.push_back(t4 - t3);
    }
    useQel();
    const PeerDrawInfo info = g_peer->drawInfo();
    state.counters["clear_ms"] = median(clear);
    state.counters["scene_ms"] = median(scene);
    state.counters["scene_cpu_ms"] = median(submit);
    state.counters["swap_ms"] = median(swap);
    state.counters["passes"] = info.passes;
    state.counters["draws"] = info.drawCalls;
    state.counters["triangles"] = info.triangles;
    state.counters["index_bytes"] = info.indexBytes;
    state.counters["shader_path"] = info.shaderPath;
}
BENCHMARK(BM_PeerStages)->Iterations(60)->Unit(benchmark::kMillisecond);

// Our frame as shipped (`qel_ms`) beside ways of feeding or shading the
// same picture, in alternating blocks: the level's indices from element
// buffers on the card, 32-bit and 16-bit (Irrlicht's), and the light pass
// without the specular term, the one thing in it that Irrlicht's normal-map
// material does not compute; and, to split the frame, without the light
// (the Ambient passes alone).
void BM_QelVariants(benchmark::State& state)
{
    auto feed = [](FedLevel::Feed f) {
        return Variant{[f] {
                           useQel();
                           setLight(true);
                           setSpecular(true);
                           g_level->feed = f;
                       },
                       qelFrame};
    };
    const Variant noSpecular{[] {
                                 useQel();
                                 g_level->feed = FedLevel::kEngine;
                                 setLight(true);
                                 setSpecular(false);
                             },
                             qelFrame};
    const Variant noLight{[] {
                              useQel();
                              g_level->feed = FedLevel::kEngine;
                              setSpecular(true);
                              setLight(false);
                          },
                          qelFrame};
    for (auto _ : state) {
        const std::vector<double> ms =
            alternate({kQel, feed(FedLevel::kStatic32), feed(FedLevel::kStatic16), noSpecular, noLight});
        state.counters["qel_ms"] = ms[0];
        state.counters["static32_ms"] = ms[1];
        state.counters["static16_ms"] = ms[2];
        state.counters["no_specular_ms"] = ms[3];
        state.counters["no_light_ms"] = ms[4];
    }
    kQel.select();
}
BENCHMARK(BM_QelVariants)->Iterations(1)->Unit(benchmark::kMillisecond);

// Irrlicht with static buffers (`peer_ms`, as measured above) and with its
// default feed, vertices and indices from client memory on every draw.
void BM_PeerVariants(benchmark::State& state)
{
    const Variant clientArrays{[] {
                                   usePeer();
                                   g_peer->setStaticBuffers(false);
                               },
                               peerFrame};
    for (auto _ : state) {
        const std::vector<double> ms = alternate({kPeer, clientArrays});
        state.counters["peer_ms"] = ms[0];
        state.counters["client_arrays_ms"] = ms[1];
    }
    kPeer.select();
    useQel();
}
BENCHMARK(BM_PeerVariants)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_peer needs an X display: run it under xvfb-run\n");
        return 1;
    }
    if (!buildQel()) {
        std::fprintf(stderr, "bench_peer: could not write the scene files\n");
        return 1;
    }
    PeerScene scene;
    std::string error;
    g_peer = new IrrlichtPeer();
    if (!peerScene(*g_levelMesh, scene, error) || !g_peer->open(kWidth, kHeight, error) ||
        !g_peer->build(scene, error)) {
        std::fprintf(stderr, "bench_peer: %s\n", error.c_str());
        return 1;
    }
    // Warm up: shaders compiled, textures and buffers resident.
    for (int i = 0; i < 10; ++i) {
        useQel();
        qelFrame();
        usePeer();
        peerFrame();
    }
    if (!checkPictures())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
