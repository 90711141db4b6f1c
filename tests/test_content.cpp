// The demo's content as the engine reads it: everything under data/ that
// the tools make comes out of them unchanged, the models are closed solids
// in the places the demo expects, the sound is a short clean knock, and
// every surface material binds under every shader variant.
#include "audio/al_sound.h"
#include "audio/al_system.h"
#include "core/config.h"
#include "gl/texture.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/resource_manager.h"
#include "scene/scene_values.h"
#include "support/content_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <tuple>

using namespace QELEngine;
namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(QEL_SOURCE_DIR) / "data";

// What each tool makes, below data/. The renderer's own materials and the
// shaders other than the lit surfaces' light passes are written by hand and
// are not compared.
struct Tool {
    const char* program;
    const char* output; // directory below data/ given as its argument
};
const Tool kTools[] = {
    {"make_bodies", "meshes"},   {"make_level", "meshes"},        {"make_textures", ""},
    {"make_logos", "textures/logos"}, {"make_sound", "sounds"}, {"make_gui_skin", "textures/gui"},
    {"make_shaders", "shaders"},
};
// The shaders make_shaders writes; the rest of data/shaders is written by hand.
const char* const kMadeShaders[] = {"lit_direct.glsl",         "lit_omni.glsl",         "lit_spot.glsl",
                                    "lit_ambient_direct.glsl", "lit_ambient_omni.glsl", "lit_ambient_spot.glsl"};

// Files below `root` that the tools own, as paths relative to it.
std::set<std::string> generatedFiles(const fs::path& root)
{
    std::set<std::string> files;
    for (const char* shader : kMadeShaders)
        if (fs::exists(root / "shaders" / shader))
            files.insert((fs::path("shaders") / shader).string());
    for (const char* dir : {"meshes", "textures", "sounds"})
        if (fs::exists(root / dir))
            for (const auto& entry : fs::recursive_directory_iterator(root / dir))
                if (entry.is_regular_file())
                    files.insert(fs::relative(entry.path(), root).string());
    if (fs::exists(root / "materials"))
        for (const auto& entry : fs::directory_iterator(root / "materials"))
            if (entry.is_regular_file())
                files.insert(fs::relative(entry.path(), root).string());
    return files;
}

} // namespace

TEST(ContentFilesTest, ToolsRemakeEveryFileUnderDataByteForByte)
{
    QELTest::TempDir dir;
    const fs::path out = fs::path(dir.path()) / "data";
    for (const Tool& tool : kTools) {
        const QELTest::ProcessResult result = QELTest::runProcess(
            {std::string(QEL_TOOLS_DIR) + "/" + tool.program, (out / tool.output).string()}, dir.path(), 100);
        ASSERT_EQ(result.exitCode, 0) << tool.program << ": " << result.output;
    }
    const std::set<std::string> made = generatedFiles(out), kept = generatedFiles(kData);
    EXPECT_EQ(made, kept) << "data/ holds files no tool makes, or misses some a tool makes";
    // A shader the tool starts to make must join the list, or it would not be compared.
    size_t shaders = 0;
    for (const auto& entry : fs::directory_iterator(out / "shaders"))
        shaders += entry.is_regular_file();
    EXPECT_EQ(shaders, std::size(kMadeShaders)) << "make_shaders writes a shader that kMadeShaders does not list";
    for (const std::string& file : made) {
        if (!kept.count(file))
            continue;
        EXPECT_TRUE(QELTest::readFile((out / file).string()) == QELTest::readFile((kData / file).string()))
            << file << " differs from what its tool makes now";
    }
}

namespace {

struct Triangle {
    Vec3 a, b, c;
};

std::vector<Triangle> triangles(const Model& model, const std::set<std::string>& skip = {})
{
    std::vector<Triangle> all;
    for (const ModelSubset& s : model.subsets) {
        if (skip.count(s.name))
            continue;
        for (size_t i = 0; i + 2 < s.indices.size(); i += 3)
            all.push_back({s.vertices[s.indices[i]].position, s.vertices[s.indices[i + 1]].position,
                           s.vertices[s.indices[i + 2]].position});
    }
    return all;
}

using Key = std::tuple<float, float, float>;
Key key(const Vec3& v) { return {v.x, v.y, v.z}; }

// Edges matched by position, since texture seams and sharp edges split
// vertices: a closed surface with one winding runs every edge once each
// way. Returns the number of edges without their reverse.
int unmatchedEdges(const std::vector<Triangle>& tris)
{
    std::map<std::pair<Key, Key>, int> edges;
    for (const Triangle& t : tris) {
        const Vec3 p[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k)
            ++edges[{key(p[k]), key(p[(k + 1) % 3])}];
    }
    int unmatched = 0;
    for (const auto& edge : edges) {
        const auto reverse = edges.find({edge.first.second, edge.first.first});
        if (reverse == edges.end() || reverse->second != edge.second)
            ++unmatched;
    }
    return unmatched;
}

// Positive when the closed surface winds counter-clockwise seen from outside.
double signedVolume(const std::vector<Triangle>& tris)
{
    double volume = 0;
    for (const Triangle& t : tris)
        volume += dot(t.a, cross(t.b, t.c)) / 6.0;
    return volume;
}

int degenerate(const std::vector<Triangle>& tris)
{
    int count = 0;
    for (const Triangle& t : tris)
        count += length(cross(t.b - t.a, t.c - t.a)) < 1e-6f;
    return count;
}

class ModelContentTest : public QELTest::ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        if (!IsSkipped())
            dir.linkRepositoryData();
    }
    Model* load(const std::string& name) { return ResourceManager::get()->getModel("data/meshes/" + name); }
};

} // namespace

TEST_F(ModelContentTest, EveryModelIsAClosedOutwardSolid)
{
    const struct {
        const char* file;
        float minVolume, maxVolume; // the exact solid's, less a little for the polygon
    } models[] = {
        {"cube.qmdl", 999, 1001},
        {"sphere.qmdl", 0.99f * 4 / 3 * float(M_PI) * 125, 4 / 3.0f * float(M_PI) * 125},
        {"torus.qmdl", 0.98f * 2 * float(M_PI * M_PI) * 4.5f * 6.25f, 2 * float(M_PI * M_PI) * 4.5f * 6.25f},
        {"sponza.qmdl", 1e5f, 1e7f},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.file);
        const std::vector<Triangle> tris = triangles(*load(m.file));
        ASSERT_FALSE(tris.empty());
        EXPECT_EQ(unmatchedEdges(tris), 0);
        EXPECT_EQ(degenerate(tris), 0);
        const double volume = signedVolume(tris);
        EXPECT_GT(volume, m.minVolume);
        EXPECT_LT(volume, m.maxVolume);
    }
}

TEST_F(ModelContentTest, BodiesHaveTheDemosSizesAndUnitNormals)
{
    const struct {
        const char* file;
        Vec3 max;
    } bodies[] = {{"cube.qmdl", {5, 5, 5}}, {"sphere.qmdl", {5, 5, 5}}, {"torus.qmdl", {7, 2.5f, 7}}};
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.file);
        const Model* model = load(b.file);
        EXPECT_NEAR(model->max.x, b.max.x, 0.01f);
        EXPECT_NEAR(model->max.y, b.max.y, 0.01f);
        EXPECT_NEAR(model->max.z, b.max.z, 0.01f);
        EXPECT_NEAR(model->center.x, 0, 0.01f);
        EXPECT_NEAR(model->center.y, 0, 0.01f);
        EXPECT_NEAR(model->center.z, 0, 0.01f);
        for (const ModelSubset& s : model->subsets)
            for (const ModelVertex& v : s.vertices) {
                ASSERT_NEAR(length(v.normal), 1, 1e-3f);
                ASSERT_NEAR(length(v.tangent), 1, 1e-3f);
            }
    }
}

TEST_F(ModelContentTest, SphereCoversItsRadiusAndItsNormalsPointOut)
{
    // The renderer scales it as a light's volume: its faces must come close
    // to radius 5 from outside, and its normals must be the exact radial
    // ones, seams included.
    const Model* model = load("sphere.qmdl");
    for (const Triangle& t : triangles(*model)) {
        const Vec3 n = normalize(cross(t.b - t.a, t.c - t.a));
        ASSERT_GT(dot(n, t.a), 4.95f);
    }
    for (const ModelVertex& v : model->subsets[0].vertices) {
        ASSERT_NEAR(length(v.position), 5, 1e-3f);
        ASSERT_GT(dot(v.normal, normalize(v.position)), 0.9999f);
    }
}

TEST_F(ModelContentTest, LevelFitsTheDemoAndLeavesTheBodiesRoom)
{
    const Model* level = load("sponza.qmdl");
    size_t count = 0;
    for (const ModelSubset& s : level->subsets)
        count += s.indices.size() / 3;
    EXPECT_GE(count, 20000u);
    EXPECT_LE(count, 40000u);
    // About 100 wide, 240 long and 80 high, floor at height 0.
    EXPECT_NEAR(level->max.x - level->min.x, 110, 15);
    EXPECT_NEAR(level->max.z - level->min.z, 240, 15);
    EXPECT_NEAR(level->max.y, 80, 5);
    EXPECT_GE(level->min.y, -3);

    // The basin floor is the lowest walkable surface: at the middle, the
    // highest face below height 1 is at 0; the water (model 20) stays under
    // the rim and walkways.
    float floor = -100, rimLow = 1000;
    for (const Triangle& t : triangles(*level)) {
        const float ymax = std::max({t.a.y, t.b.y, t.c.y});
        const float xmin = std::min({t.a.x, t.b.x, t.c.x}), xmax = std::max({t.a.x, t.b.x, t.c.x});
        if (ymax < 1 && xmin < 0 && xmax > 0)
            floor = std::max(floor, ymax);
        // Upward faces outside the basin are walkways and rims.
        const Vec3 n = normalize(cross(t.b - t.a, t.c - t.a));
        if (n.y > 0.99f && (xmin >= 40 || xmax <= -40))
            rimLow = std::min(rimLow, ymax);
    }
    EXPECT_FLOAT_EQ(floor, 0);
    EXPECT_GT(rimLow, 22);

    // The bodies fall from world height 100 (model 110) between x -20 and
    // 30, z -10 and -5: with their sizes and a margin, nothing of the level
    // may reach into x -30 to 39, z -25 to 10, above the floor.
    for (const Triangle& t : triangles(*level)) {
        const Vec3 lo{std::min({t.a.x, t.b.x, t.c.x}), std::min({t.a.y, t.b.y, t.c.y}),
                      std::min({t.a.z, t.b.z, t.c.z})};
        const Vec3 hi{std::max({t.a.x, t.b.x, t.c.x}), std::max({t.a.y, t.b.y, t.c.y}),
                      std::max({t.a.z, t.b.z, t.c.z})};
        const bool inside = hi.x > -30 && lo.x < 39 && hi.z > -25 && lo.z < 10 && hi.y > 0.01f;
        ASSERT_FALSE(inside) << "a triangle at (" << lo.x << ", " << lo.y << ", " << lo.z << ") is in the bodies' way";
    }
}

TEST_F(ModelContentTest, MaterialListNamesEverySubsetOnceWithNoEmptyLine)
{
    const Model* level = load("sponza.qmdl");
    const std::string text = QELTest::readFile("data/meshes/sponza.qmtrlst");
    ASSERT_FALSE(text.empty());
    // The list reader applies every line, an empty one too.
    EXPECT_NE(text.back(), '\n');
    std::map<std::string, int> named;
    for (const std::string& line : QELTest::readLines("data/meshes/sponza.qmtrlst")) {
        const size_t sep = line.find(" = ");
        ASSERT_NE(sep, std::string::npos) << "'" << line << "'";
        const std::string subset = line.substr(0, sep), material = line.substr(sep + 3);
        ++named[subset];
        EXPECT_TRUE(fs::exists("data/materials/" + material)) << material;
    }
    for (const ModelSubset& s : level->subsets)
        EXPECT_EQ(named[s.name], 1) << s.name;
    EXPECT_EQ(named.size(), level->subsets.size());
}

TEST(SoundContentTest, ImpactIsAShortMonoKnockWithQuietEnds)
{
    QELTest::TempDir dir;
    ALSystem::create();
    ALSound* sound = ALSound::create((kData / "sounds/impact.ogg").string());
    EXPECT_EQ(sound->format, AL_FORMAT_MONO16);
    const int frames = sound->size / 2;
    ASSERT_GT(sound->frequency, 0);
    EXPECT_NEAR(double(frames) / sound->frequency, 0.3, 0.02);

    auto peak = [&](int from, int to) {
        int p = 0;
        for (int i = std::max(0, from); i < std::min(frames, to); ++i)
            p = std::max(p, std::abs(int(sound->data[i])));
        return p;
    };
    const int loudest = peak(0, frames), ms = sound->frequency / 1000;
    EXPECT_GT(loudest, 32767 / 5) << "the knock is nearly silent";
    EXPECT_LT(peak(0, ms / 4), loudest / 20) << "the start clicks";
    EXPECT_LT(peak(frames - 5 * ms, frames), loudest / 50) << "the end clicks";
    sound->release();
}

namespace {

// Every material the demo's surfaces use.
std::vector<std::string> demoMaterials()
{
    std::vector<std::string> names = {"grid.qmtr"};
    for (const std::string& line : QELTest::readLines((kData / "meshes/sponza.qmtrlst").string())) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// (light_specular, light_shadowtype)
class MaterialVariantTest : public QELTest::ContentTest,
                            public testing::WithParamInterface<std::tuple<int, int>> {
protected:
    std::string extraConfig() const override
    {
        return "light_specular = " + std::to_string(std::get<0>(GetParam())) +
               "\nlight_shadowtype = " + std::to_string(std::get<1>(GetParam())) + "\n";
    }
    void SetUp() override
    {
        // The lit shaders come with the renderer.
        if (!fs::exists(kData / "shaders/lit_omni.glsl"))
            GTEST_SKIP() << "data/shaders/lit_omni.glsl is not there yet (the renderer's lit shaders)";
        ContentTest::SetUp();
        if (IsSkipped())
            return;
        dir.linkRepositoryData();
        cube.reset(GLTexture::create(RGBA8, 4, 4, 1, GL_TEXTURE_CUBE_MAP, nullptr));
        flat.reset(GLTexture::create(RGBA8, 4, 4, 1, GL_TEXTURE_2D, nullptr));
        values.viewportMap = flat.get();
        values.spotMap = flat.get();
        publishSceneValues(&values);
    }
    void TearDown() override
    {
        publishSceneValues(nullptr);
        ContentTest::TearDown();
    }

    std::unique_ptr<GLTexture> cube, flat;
    SceneValues values;
};

} // namespace

TEST_P(MaterialVariantTest, EveryPassOfEveryMaterialBinds)
{
    for (const std::string& name : demoMaterials()) {
        SCOPED_TRACE(name);
        Material* material = ResourceManager::get()->getMaterial(name);
        for (const char* pass : {"Ambient", "LightOmni", "LightSpot", "LightDirect"}) {
            SCOPED_TRACE(pass);
            // The omni light's shadow map is a cube, the spot light's flat.
            values.shadowMap = std::string(pass) == "LightOmni" ? cube.get() : flat.get();
            ASSERT_TRUE(material->bindPass(pass));
            EXPECT_NO_GL_ERROR();
            material->unbindPass();
            EXPECT_NO_GL_ERROR();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllDefines, MaterialVariantTest,
                         testing::Combine(testing::Values(0, 1), testing::Values(0, 1, 2, 3)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return "specular" + std::to_string(std::get<0>(info.param)) + "_shadows" +
                                    std::to_string(std::get<1>(info.param));
                         });
