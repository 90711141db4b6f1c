// Mesh objects: material assignment by name and by list file, the subset
// bounds the renderer culls with, and the bodies and sounds that bind an
// object to the physics world.
#include "audio/al_sound.h"
#include "core/log.h"
#include "gl/gl.h"
#include "physics/phys_body.h"
#include "physics/phys_system.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/object.h"
#include "scene/resource_manager.h"
#include "support/content_support.h"
#include "support/sound_files.h"
#include "support/scene_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace QELEngine;

namespace {

// A death-test pattern that matches `text` to the letter: every character
// the regular expression would read as an operator is escaped.
std::string literalPattern(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

const char* const kShader = "[GLSL_FRAGMENT_SHADER]\nvoid main() { gl_FragColor = vec4(1.0); }\n";

class ObjectTest : public QELTest::ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        if (IsSkipped())
            return;
        std::filesystem::create_directories("data/meshes");
        std::filesystem::copy_file(QEL_TEST_DIR "/fixtures/two_subsets.qmdl", "data/meshes/two.qmdl",
                                   std::filesystem::copy_options::overwrite_existing);
        dir.write("data/shaders/s.glsl", kShader);
        for (const char* name : {"a.qmtr", "b.qmtr", "c.qmtr"})
            dir.write(std::string("data/materials/") + name, "pass Ambient\nshader = s.glsl\n}\n");
    }

    Material* material(const char* name) { return ResourceManager::create()->getMaterial(name); }
};

} // namespace

TEST_F(ObjectTest, SetMaterialBySubsetNameAllOrFallingBackToTheFirst)
{
    struct Case {
        const char* subset;
        const char* expect[2]; // materials of "floor" and "box_top" afterwards
    } cases[] = {
        {"box_top", {nullptr, "a.qmtr"}},
        {"floor", {"a.qmtr", nullptr}},
        {"*", {"a.qmtr", "a.qmtr"}},
        {"no_such_subset", {"a.qmtr", nullptr}}, // an unknown name means subset 0
    };
    for (const Case& c : cases) {
        ObjectMesh object("two.qmdl");
        ASSERT_EQ(object.getNumSubsets(), 2);
        EXPECT_EQ(object.getSubsetMaterial(0), nullptr);
        object.setMaterial("a.qmtr", c.subset);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(object.getSubsetMaterial(i), c.expect[i] ? material(c.expect[i]) : nullptr)
                << c.subset << ", subset " << i;
    }
}

TEST_F(ObjectTest, StarAssignsOneSharedMaterialCountedOncePerCall)
{
    ObjectMesh object("two.qmdl");
    object.setMaterial("b.qmtr", "*");
    EXPECT_EQ(object.getSubsetMaterial(0), object.getSubsetMaterial(1));
    EXPECT_EQ(ResourceManager::create()->materials["b.qmtr"].count, 1u);
}

TEST_F(ObjectTest, MaterialListsApplyLinesInOrderAndSkipBlankLines)
{
    // A final line break (every editor writes one), blank and blank-looking
    // lines, and a later line overriding an earlier one.
    dir.write("data/meshes/two.qmtrlst", "* = a.qmtr\n\n   \nbox_top = b.qmtr\n\t\nfloor = c.qmtr\nfloor = b.qmtr\n");
    ObjectMesh object("two.qmdl");
    object.setMaterialList("two.qmtrlst");
    EXPECT_EQ(object.getSubsetMaterial(0), material("b.qmtr"));
    EXPECT_EQ(object.getSubsetMaterial(1), material("b.qmtr"));
    dir.write("data/meshes/first.qmtrlst", "* = a.qmtr\nbox_top = c.qmtr");
    object.setMaterialList("first.qmtrlst");
    EXPECT_EQ(object.getSubsetMaterial(0), material("a.qmtr"));
    EXPECT_EQ(object.getSubsetMaterial(1), material("c.qmtr"));
}

TEST_F(ObjectTest, BadMaterialListsAreFatalAndNameTheFile)
{
    // Each fault ends the run, its message naming the list by its path and
    // saying what is wrong.
    dir.write("data/meshes/no_material.qmtrlst", "floor = a.qmtr\nbox_top\n");
    dir.write("data/meshes/folder.qmtrlst/inside", "");
    dir.write("data/meshes/nulbyte.qmtrlst", std::string("floor = a.qmtr\n* = a.qmtr\0tail\n", 31));
    dir.write("data/meshes/noise2.qmtrlst", "\x03\x04\n");
    const struct {
        const char* list;
        const char* fault;
    } faults[] = {
        {"no_material.qmtrlst", "line 2 names no material for subset 'box_top'"},
        {"missing.qmtrlst", "not found"},
        {"folder.qmtrlst", "is a directory, not a file"},
        {"nulbyte.qmtrlst", "line 2 holds a NUL byte"},
        // Control bytes in a name are spelled out.
        {"noise2.qmtrlst", "line 1 names no material for subset '\\x03\\x04'"},
    };
    for (const auto& f : faults)
        EXPECT_EXIT(
            {
                ObjectMesh object("two.qmdl");
                object.setMaterialList(f.list);
            },
            testing::ExitedWithCode(1),
            literalPattern(std::string("ObjectMesh::setMaterialList() error: material list file 'data/meshes/") +
                           f.list + "' " + f.fault));
    // Random bytes: names with control bytes are spelled out, never written
    // raw into the box, the log and the terminal.
    dir.write("data/meshes/noise.qmtrlst", "\x01\x1b[2J = \x02\x7f.qmtr\n");
    {
        ObjectMesh object("two.qmdl");
        EXPECT_EQ(QELTest::fatalErrorOf([&] { object.setMaterialList("noise.qmtrlst"); }),
                  "Material::Material() error: material file 'data/materials/\\x02\\x7F.qmtr' not found");
        const std::string log = QELTest::readFile("qel_log.txt");
        EXPECT_NE(log.find("the model has no subset '\\x01\\x1B[2J'; subset 0 gets '\\x02\\x7F.qmtr'"),
                  std::string::npos)
            << log;
    }
    EXPECT_EXIT(ObjectMesh("missing.qmdl"), testing::ExitedWithCode(1),
                "Model::Model\\(\\) error: object file 'data/meshes/missing.qmdl' not found");
}

// A list that assigns nothing left the whole model undrawn without a word.
TEST_F(ObjectTest, MaterialListWithoutAssignmentIsFatal)
{
    for (const char* text : {"", "\n", "\n  \n\t\n", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        dir.write("data/meshes/empty.qmtrlst", text);
        ObjectMesh object("two.qmdl");
        EXPECT_EQ(QELTest::fatalErrorOf([&] { object.setMaterialList("empty.qmtrlst"); }),
                  "ObjectMesh::setMaterialList() error: material list file 'data/meshes/empty.qmtrlst' holds no assignment");
        EXPECT_EQ(object.getSubsetMaterial(0), nullptr);
    }
}

// A subset name the model does not have still gives subset 0 the material,
// but the log says which line of which list named it.
TEST_F(ObjectTest, MaterialListLineNamingNoSubsetIsLogged)
{
    dir.write("data/meshes/typo.qmtrlst", "* = c.qmtr\nbox_top = a.qmtr\n\nflor = b.qmtr\nfloor = a.qmtr\nBOX_TOP = b.qmtr\n");
    ObjectMesh object("two.qmdl");
    object.setMaterialList("typo.qmtrlst");
    EXPECT_EQ(object.getSubsetMaterial(0), material("b.qmtr")); // from the last line
    EXPECT_EQ(object.getSubsetMaterial(1), material("a.qmtr"));
    std::vector<std::string> warnings;
    for (const std::string& line : QELTest::readLines("qel_log.txt"))
        if (line.find("warning") != std::string::npos)
            warnings.push_back(line);
    const std::vector<std::string> expected = {
        "ObjectMesh::setMaterialList() warning: material list file 'data/meshes/typo.qmtrlst' line 4: the model has no subset "
        "'flor'; subset 0 gets 'b.qmtr'",
        "ObjectMesh::setMaterialList() warning: material list file 'data/meshes/typo.qmtrlst' line 6: the model has no subset "
        "'BOX_TOP'; subset 0 gets 'b.qmtr'",
    };
    EXPECT_EQ(warnings, expected);
}

TEST_F(ObjectTest, ReadMaterialListReadsFromAnyStream)
{
    char text[] = "floor sep a.qmtr\n\n* = b.qmtr";
#ifdef _WIN32
    // No fmemopen on Windows: an unnamed temporary file is such a stream too.
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(text, 1, sizeof text - 1, stream);
    std::rewind(stream);
#else
    FILE* stream = fmemopen(text, sizeof text - 1, "r");
    ASSERT_NE(stream, nullptr);
#endif
    const std::vector<MaterialAssignment> list = readMaterialList(stream, "memory");
    std::fclose(stream);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].subset, "floor");
    EXPECT_EQ(list[0].material, "a.qmtr");
    EXPECT_EQ(list[1].subset, "*");
    EXPECT_EQ(list[1].material, "b.qmtr");
}

TEST_F(ObjectTest, BoundsComeFromTheModelAndBadIndicesReadAsEmpty)
{
    ObjectMesh object("two.qmdl");
    const Model& model = *object.model;
    EXPECT_EQ(object.getSubsetMax(1).x, 5);
    EXPECT_EQ(object.getSubsetCenter(1).x, 2.5f);
    EXPECT_EQ(object.getSubsetRadius(1), model.subsets[1].radius);
    EXPECT_EQ(object.getMax().x, model.max.x);
    EXPECT_EQ(object.getRadius(), model.radius);
    EXPECT_TRUE(object.isDrawable());
    for (int bad : {-1, 2, 100}) {
        EXPECT_EQ(object.getSubsetMax(bad).x, 0) << bad;
        EXPECT_EQ(object.getSubsetRadius(bad), 0) << bad;
        EXPECT_EQ(object.getSubsetMaterial(bad), nullptr) << bad;
        object.drawSubset(bad); // draws nothing, reads nothing out of range
    }
}

TEST_F(ObjectTest, TransformBelongsToTheBodyOnceThereIsOne)
{
    ObjectMesh object("two.qmdl");
    object.setTransform(translationMatrix({1, 2, 3}));
    EXPECT_EQ(object.getTransform()[13], 2);
    EXPECT_EQ(object.getBody(), nullptr);

    // The body starts where the object stands, then owns the placement.
    object.setBody(PhysBody::createBox({1, 1, 1}, 1));
    EXPECT_EQ(object.getTransform()[13], 2);
    object.setTransform(translationMatrix({0, 7, 0}));
    EXPECT_EQ(object.getTransform()[13], 7);
    EXPECT_EQ(object.transform[13], 2); // no longer used
    Mat4 simulated;
    object.getBody()->getMatrix(simulated);
    EXPECT_EQ(simulated[13], 7);
}

TEST_F(ObjectTest, ConvexAndStaticBodiesAreBuiltFromTheModel)
{
    dir.write("data/meshes/tetra.qmdl", "m num_subsets 1 subset t num_vertices 4\n"
                                        "0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0\n0 0 2 0 0 0 0 0\n0 2 0 0 0 0 0 0\n"
                                        "num_faces 4\n0 2 1\n0 1 3\n0 3 2\n1 2 3\n");
    ObjectMesh hull("tetra.qmdl");
    hull.setTransform(translationMatrix({0, 10, 0}));
    hull.createConvexBody(3);
    ASSERT_NE(hull.getBody(), nullptr);
    float mass = 0, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(hull.getBody()->newtonBody, &mass, &ixx, &iyy, &izz);
    EXPECT_EQ(mass, 3);
    EXPECT_EQ(hull.getTransform()[13], 10);

    ASSERT_TRUE(QELTest::writeFloorModel("floor.qmdl", 40, 4));
    ObjectMesh level("floor.qmdl");
    level.createStaticBody();
    NewtonBodyGetMassMatrix(level.getBody()->newtonBody, &mass, &ixx, &iyy, &izz);
    EXPECT_EQ(mass, 1); // a tree never moves, whatever its mass
    // The hull falls onto the static floor and rests on it.
    for (int i = 0; i < 200; ++i) {
        hull.getBody()->addAcceleration({0, -9.8f, 0});
        PhysSystem::get()->update(16);
    }
    EXPECT_NEAR(hull.getTransform()[13], 0, 0.05);
}

TEST_F(ObjectTest, ImpactSoundGivesTheBodyASourceOfTheCachedSound)
{
    QELTest::writeOgg("data/sounds/knock.ogg", 1, 22050, 2205);
    ObjectMesh object("two.qmdl");
    object.setImpactSound("knock.ogg"); // no body yet: logged, nothing to play from
    EXPECT_NE(QELTest::readFile("qel_log.txt").find("needs a body"), std::string::npos);
    object.setBody(PhysBody::createSphere({1, 1, 1}, 1));
    object.setImpactSound("knock.ogg");
    ASSERT_NE(object.getBody()->impactSource, nullptr);
    ALint buffer = 0;
    alGetSourcei(*object.getBody()->impactSource, AL_BUFFER, &buffer);
    EXPECT_EQ(static_cast<ALuint>(buffer), object.impactSound->buffer);
    EXPECT_EQ(object.impactSound, ResourceManager::create()->getSound("data/sounds/knock.ogg"));
}
