// Model files: parsing, smooth normals, tangent frames, bounds, drawing and
// every kind of malformed file.
#include "core/log.h"
#include "gl/gl.h"
#include "scene/model.h"
#include "support/content_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

using namespace QELEngine;

namespace {

// Feeds small model files to the Model constructor and checks what comes out: subsets, vertex
// frames, bounds, index clusters, GL buffers and the message of a fatal exit. Most tests write
// their file through the fixture's dir, often with the text built by oneSubset(), then load it by
// the same relative name, so the working directory has to be the one dir writes to. Expected
// values are worked out by hand from the few vertices in the text. Files that must be refused are
// loaded in death tests, because the constructor ends the process instead of returning an error.
constexpr float kTol = 1e-5f;

// The tolerance is absolute, so it suits values near 1, such as unit normals and small bounds. A
// failure is reported at these lines and not at the caller's, which is why a loop over cases needs
// SCOPED_TRACE to tell which case failed.
void expectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, kTol);
    EXPECT_NEAR(v.y, y, kTol);
    EXPECT_NEAR(v.z, z, kTol);
}

// One subset "s" with the given vertex lines and face lines.
std::string oneSubset(const std::string& vertices, int numVertices, const std::string& faces, int numFaces)
{
    return "m\nnum_subsets 1\nsubset s\nnum_vertices " + std::to_string(numVertices) + "\n" + vertices +
           "num_faces " + std::to_string(numFaces) + "\n" + faces;
}

} // namespace

// Adds nothing of its own. The tests rely on the base for dir and for a current GL context, since
// they make GL calls without any setup.
class ModelTest : public QELTest::ContentTest {};

TEST_F(ModelTest, ParsesSubsetsInFileOrder)
{
    Model model(QEL_TEST_DIR "/fixtures/two_subsets.qmdl");
    // An ASSERT, because the lines below index into subsets and would read out of range if the
    // load gave fewer.
    ASSERT_EQ(model.subsets.size(), 2u);
    const ModelSubset& floor = model.subsets[0];
    EXPECT_STREQ(floor.name, "floor");
    EXPECT_EQ(floor.numVertices, 4);
    EXPECT_EQ(floor.numIndices, 6);
    // x y z, then the normal, then u v.
    expectVec(floor.vertices[2].position, 1, 0, 1);
    EXPECT_FLOAT_EQ(floor.vertices[2].texCoord.x, 1);
    EXPECT_FLOAT_EQ(floor.vertices[3].texCoord.y, 1);
    // "0x0 03 0x2": hexadecimal and octal indices.
    EXPECT_EQ(floor.indices, (std::vector<unsigned int>{0, 2, 1, 0, 3, 2}));
    EXPECT_STREQ(model.subsets[1].name, "box_top");
    EXPECT_EQ(model.findSubset("box_top"), 1);
    EXPECT_EQ(model.findSubset("floor"), 0);
    // The lookup is case-sensitive, and a name that is not found gives 0, the same answer as for
    // the real first subset. A caller cannot tell the two apart from the result.
    EXPECT_EQ(model.findSubset("Box_top"), 0);
    EXPECT_EQ(model.findSubset("nothing"), 0);

    // Both floor triangles face +y (counter-clockwise seen from above).
    for (const ModelVertex& v : floor.vertices)
        expectVec(v.normal, 0, 1, 0);

    EXPECT_NE(floor.vertexBuffer.glName, 0u);
    EXPECT_EQ(floor.vertexBuffer.count, 4);
    // The size is asked of GL itself, which answers for the buffer bound at that moment, hence the
    // bind before and the unbind after. The 56 bytes per vertex are fourteen floats: three each
    // for position, normal, tangent and binormal, two for texCoord. A new vertex member changes
    // this number.
    GLint size = 0;
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, floor.vertexBuffer.glName);
    ext::glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    EXPECT_EQ(size, 4 * 56);
}

TEST_F(ModelTest, Bounds)
{
    Model model(QEL_TEST_DIR "/fixtures/two_subsets.qmdl");
    const ModelSubset& top = model.subsets[1];
    expectVec(top.min, 0, 0, 0);
    expectVec(top.max, 5, 1, 0);
    expectVec(top.center, 2.5f, 0.5f, 0);
    // The box is 5 by 1 by 0, so a corner lies 2.5 and 0.5 from the centre: 6.25 + 0.25 = 6.5, and
    // the radius is its root.
    EXPECT_NEAR(top.radius, std::sqrt(6.5f), kTol);
    expectVec(model.subsets[0].center, 0, 0, 0);
    EXPECT_NEAR(model.subsets[0].radius, std::sqrt(2.0f), kTol);

    // The model's box encloses both subset boxes, and its centre is the middle of that box: x =
    // (-1 + 5) / 2 = 2. Averaging the two subset centres would give 1.25 instead.
    expectVec(model.min, -1, 0, -1);
    expectVec(model.max, 5, 1, 1);
    expectVec(model.center, 2, 0.5f, 0);
    // Farthest position from (2, 0.5, 0): (-1, 0, +-1).
    EXPECT_NEAR(model.radius, std::sqrt(9 + 0.25f + 1), kTol);
}

TEST_F(ModelTest, SmoothNormalsAddFileNormals)
{
    // Triangle in the z = 0 plane with area 0.5, so its face normal (0, 0, 1)
    // has length 1, the same weight as the file normal (1, 0, 0) of vertex 0.
    // Vertex 3 is used by no triangle and keeps its file normal, normalised;
    // vertex 4 has none and falls back to (0, 1, 0).
    dir.write("n.qmdl", oneSubset("0 0 0 1 0 0 0 0\n1 0 0 0 0 0 1 0\n0 1 0 0 0 0 0 1\n"
                                  "9 9 9 0 2 0 0 0\n9 9 9 0 0 0 0 0\n",
                                  5, "0 1 2\n", 1));
    Model model("n.qmdl");
    const std::vector<ModelVertex>& v = model.subsets[0].vertices;
    // (1, 0, 0) from the file plus (0, 0, 1) from the face is (1, 0, 1), of length sqrt(2), so
    // each part becomes sqrt(0.5). Vertex 1 has no normal in the file and takes the face's alone.
    expectVec(v[0].normal, std::sqrt(0.5f), 0, std::sqrt(0.5f));
    expectVec(v[1].normal, 0, 0, 1);
    expectVec(v[3].normal, 0, 1, 0);
    expectVec(v[4].normal, 0, 1, 0);
    // No triangle contributes a tangent or binormal here either, and a zero sum normalises to (0,
    // 1, 0) as it does for normals. Such a vertex has three equal axes, not a perpendicular frame.
    expectVec(v[4].tangent, 0, 1, 0);
    expectVec(v[4].binormal, 0, 1, 0);

    // Larger triangles weigh more: a unit-area-2 triangle beside a tiny one.
    dir.write("w.qmdl", oneSubset("0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0\n0 2 0 0 0 0 0 0\n0 0 -0.01 0 0 0 0 0\n", 4,
                                  "0 1 2\n0 3 1\n", 2));
    // A face normal is the cross product of two edges, so its length is twice the area: 4 for the
    // big triangle, 0.02 for the small one. With equal weights the shared vertex would lean
    // halfway, to about (0, -0.71, 0.71), instead of by about 0.005.
    Model weighted("w.qmdl");
    // (0, 0, 4) from the big face plus (0, -0.02, 0) from the small one.
    expectVec(weighted.subsets[0].vertices[0].normal, 0, -0.02f / std::sqrt(16 + 0.0004f), 4 / std::sqrt(16 + 0.0004f));
}

TEST_F(ModelTest, TangentFrames)
{
    // All cases use one triangle in the z = 0 plane with normal (0, 0, 1). Wherever the texture
    // has area, tangent x binormal must equal that normal, and the tangent is the one negated to
    // get there. Mirrored v shows it: the raw pair (1, 0, 0), (0, -1, 0) gives -z, so the tangent
    // becomes (-1, 0, 0) and the binormal stays.
    struct Case {
        const char* name;
        const char* uvs; // u v of the three corners
        Vec3 tangent, binormal;
    } cases[] = {
        {"plain", "0 0|1 0|0 1", {1, 0, 0}, {0, 1, 0}},
        // Mirrored in u: the raw tangent (-1, 0, 0) is flipped, the binormal is not.
        {"mirrored u", "0 0|-1 0|0 1", {1, 0, 0}, {0, 1, 0}},
        {"mirrored v", "0 0|1 0|0 -1", {-1, 0, 0}, {0, -1, 0}},
        // No texture area: zero contributions, normalised to the fallback.
        {"degenerate", "0.5 0.5|0.5 0.5|0.5 0.5", {0, 1, 0}, {0, 1, 0}},
        {"collinear", "0 0|1 1|2 2", {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string uv[3];
        std::string rest = c.uvs;
        for (int i = 0; i < 3; ++i) {
            // The last corner has no '|' after it: find() returns npos and substr() takes all that
            // is left. On the next line npos + 1 wraps to 0, so rest just keeps its text as the
            // loop ends.
            uv[i] = rest.substr(0, rest.find('|'));
            rest = rest.substr(rest.find('|') + 1);
        }
        dir.write("t.qmdl", oneSubset("0 0 0 0 0 0 " + uv[0] + "\n1 0 0 0 0 0 " + uv[1] + "\n0 1 0 0 0 0 " + uv[2] +
                                          "\n",
                                      3, "0 1 2\n", 1));
        Model model("t.qmdl");
        for (const ModelVertex& v : model.subsets[0].vertices) {
            expectVec(v.normal, 0, 0, 1);
            expectVec(v.tangent, c.tangent.x, c.tangent.y, c.tangent.z);
            expectVec(v.binormal, c.binormal.x, c.binormal.y, c.binormal.z);
        }
    }
}

TEST_F(ModelTest, OtherExtensionsGiveAnEmptyModelSilently)
{
    dir.write("m.QMDL", "not read at all");
    const std::string logBefore = QELTest::readFile(kLogFileName);
    // The first name exists, so it is the case of its extension that rules it out. The second does
    // not exist, yet is no error, unlike a missing .qmdl file. The last two hold "qmdl" without
    // the dot or not at the end.
    for (const char* name : {"m.QMDL", "missing.obj", "model_qmdl", "m.qmdl.txt"}) {
        Model model(name);
        EXPECT_TRUE(model.subsets.empty()) << name;
        expectVec(model.max, 0, 0, 0);
        EXPECT_EQ(model.radius, 0);
    }
    // The whole log is compared with its state before the loop, so even a single warning would
    // fail the test.
    EXPECT_EQ(QELTest::readFile(kLogFileName), logBefore);
}

TEST_F(ModelTest, ZeroSubsetsAndEmptySubsets)
{
    // Everything stands on one line: words are separated by any white space, and line breaks only
    // matter for the numbers in messages.
    dir.write("none.qmdl", "m num_subsets 0");
    Model none("none.qmdl");
    EXPECT_TRUE(none.subsets.empty());
    expectVec(none.min, 0, 0, 0);

    dir.write("empty.qmdl", oneSubset("", 0, "", 0));
    Model empty("empty.qmdl");
    ASSERT_EQ(empty.subsets.size(), 1u);
    // With no vertex to measure, the bounds must read as zero, not as whatever start values a
    // minimum and maximum search uses.
    expectVec(empty.subsets[0].max, 0, 0, 0);
    // Nothing to compare afterwards; the draw only has to return with no vertices and no indices.
    empty.drawSubset(0);
}

TEST_F(ModelTest, LongWordsAreCutNotOverflowed)
{
    const std::string longName(40, 'n');
    const std::string header(5000, 'h');
    dir.write("long.qmdl", header + "\nnum_subsets 1\nsubset " + longName +
                               "\nnum_vertices 3\n0 0 0 0 0 0 0 0\n1 0 0 0 0 0 1 0\n0 1 0 0 0 0 0 1\nnum_faces 1\n0 1 2\n");
    Model model("long.qmdl");
    ASSERT_EQ(model.subsets.size(), 1u);
    // 31 characters of the name are kept, but all 40 must be consumed. Were the other nine left in
    // the input, they would be read where num_vertices is expected and the load would fail, so the
    // index count below checks that too.
    EXPECT_EQ(std::string(model.subsets[0].name), longName.substr(0, 31));
    EXPECT_EQ(model.subsets[0].numIndices, 3);
    EXPECT_EQ(model.findSubset(longName.substr(0, 31)), 0);
}

TEST_F(ModelTest, MalformedFilesAreFatal)
{
    const std::string v3 = "0 0 0 0 0 0 0 0\n1 0 0 0 0 0 1 0\n0 1 0 0 0 0 0 1\n";
    // The message is used as part of a regular expression, so a row containing an operator
    // character such as a bracket would need it escaped. Index rows may be hexadecimal or octal:
    // 010 is reported as 8.
    struct Case {
        const char* name;
        std::string content;
        const char* message; // after "Model::Model() error: object file 'bad.qmdl' "
    } cases[] = {
        {"empty file", "", "line 1: file ends early: expected a header word"},
        {"missing keyword", "m\nnum_subset 1\n", "line 2: expected 'num_subsets'"},
        {"misspelt subset keyword", "m\nnum_subsets 1\nsubet s\n", "line 3: expected 'subset'"},
        {"count is no number", "m\nnum_subsets one\n", "line 2: expected an integer for 'num_subsets'"},
        {"negative subset count", "m\nnum_subsets -2\n", "line 2: num_subsets -2 is negative"},
        {"negative vertex count", oneSubset("", -1, "", 0), "line 4: num_vertices -1 is negative"},
        {"absurd vertex count", oneSubset(v3, 1000000, "0 1 2\n", 1),
         "line 4: num_vertices 1000000 is more than the file can hold"},
        {"absurd face count", oneSubset(v3, 3, "0 1 2\n", 2000000000),
         "line 8: num_faces 2000000000 is more than the file can hold"},
        {"truncated vertices", "m\nnum_subsets 1\nsubset s\nnum_vertices 2\n0 0 0 0 0 0 0 0\n1 0 0 0 0",
         "line 6: file ends early: expected vertex 1 of subset 's'"},
        {"vertex value is no number", oneSubset("0 0 zero 0 0 0 0 0\n", 1, "", 0),
         "line 5: expected a number for vertex 0 of subset 's'"},
        {"truncated faces", oneSubset(v3, 3, "0 1", 1),
         "line 9: file ends early: expected face 0 of subset 's'"},
        {"missing num_faces", "m\nnum_subsets 1\nsubset s\nnum_vertices 1\n0 0 0 0 0 0 0 0\n",
         "line 6: file ends early: expected 'num_faces'"},
        {"missing subset block", "m\nnum_subsets 1\n", "line 3: file ends early: expected 'subset'"},
        {"index equal to the vertex count", oneSubset(v3, 3, "0 1 3\n", 1),
         "line 9: face 0 of subset 's': index 3 is not below num_vertices 3"},
        {"negative index", oneSubset(v3, 3, "0 1 2\n2 -1 0\n", 2),
         "line 10: face 1 of subset 's': index -1 is not below num_vertices 3"},
        {"hexadecimal index too large", oneSubset(v3, 3, "0x3 1 2\n", 1), "index 3 is not below"},
        {"octal index too large", oneSubset(v3, 3, "010 1 2\n", 1), "index 8 is not below"},
        {"huge index", oneSubset(v3, 3, "0 1 99999999999\n", 1), "index 99999999999 is not below"},
        // Numbers that load, and then the bounds, tangents and physics turn
        // into bodies that vanish from the scene.
        {"not a number", oneSubset("0 nan 0 0 0 0 0 0\n", 1, "", 0),
         "line 5: vertex 0 of subset 's': 'nan' is not a finite number"},
        {"infinite", oneSubset(v3 + "0 0 -inf 0 0 0 0 0\n", 4, "", 0),
         "line 8: vertex 3 of subset 's': '-inf' is not a finite number"},
        {"beyond float", oneSubset("0 0 0 0 0 1e39 0 0\n", 1, "", 0),
         "line 5: vertex 0 of subset 's': '1e39' is not a finite number"},
        {"huge position", oneSubset("1e30 0 0 0 0 0 0 0\n", 1, "", 0),
         "line 5: vertex 0 of subset 's': '1e30' is beyond 1e6 either way, the largest number a model may hold"},
        {"huge negative texture coordinate", oneSubset("0 0 0 0 0 0 0 -1000001\n", 1, "", 0),
         "line 5: vertex 0 of subset 's': '-1000001' is beyond 1e6"},
        {"hexadecimal infinity", oneSubset("0x1p200 0 0 0 0 0 0 0\n", 1, "", 0),
         "'0x1p200' is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("bad.qmdl", c.content);
        // The constructor runs in a child process, so its exit with code 1 does not end the test
        // run. The pattern is matched against the child's stderr, and the ".*" before the message
        // lets a row leave out its line number.
        EXPECT_EXIT(Model("bad.qmdl"), testing::ExitedWithCode(1),
                    std::string("^Model::Model\\(\\) error: object file 'bad.qmdl' .*") + c.message);
    }
}

// Large subsets are grouped into clusters of nearby triangles: the same
// triangles, each once, cluster by cluster, each inside its sphere; a small
// subset stays one cluster in the file's order. A draw can take the
// clusters that reach into a sphere, or the others.
TEST_F(ModelTest, LargeSubsetsAreClusteredByPlace)
{
    const int n = 40; // 40 x 40 quads: 3,200 triangles over 400 x 400 units
    std::string vertices, faces;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vertices += std::to_string(i * 10 - 200) + " 0 " + std::to_string(j * 10 - 200) + " 0 1 0 0 0\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Vertices are numbered row by row, 41 to a row, so b is the neighbour of a in the
            // next row. Quad (0, 0) becomes the triangles 0 41 42 and 0 42 1.
            const int a = j * (n + 1) + i, b = a + n + 1;
            faces += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 1) + "\n" +
                     std::to_string(a) + " " + std::to_string(b + 1) + " " + std::to_string(a + 1) + "\n";
        }
    dir.write("grid.qmdl", "m\nnum_subsets 2\nsubset grid\nnum_vertices " + std::to_string((n + 1) * (n + 1)) +
                               "\n" + vertices + "num_faces " + std::to_string(2 * n * n) + "\n" + faces +
                               "subset small\nnum_vertices 3\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 1 0 0 0 1 0 0\n"
                               "num_faces 2\n0 1 2\n2 1 0\n");
    // The file is loaded twice: read() on an empty Model supplies the indices to compare with, and
    // the constructor builds the model under test.
    Model file;
    ASSERT_TRUE(file.read("grid.qmdl"));
    Model model("grid.qmdl");
    const ModelSubset& grid = model.subsets[0];

    // A multiset ignores the order of the triangles but counts repeats. The corners within a
    // triangle are not sorted, so a changed winding, or even a rotated triangle, makes the
    // comparison fail.
    auto triangles = [](const std::vector<unsigned int>& indices) {
        std::multiset<std::array<unsigned int, 3>> set;
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
            set.insert({indices[t], indices[t + 1], indices[t + 2]});
        return set;
    };
    EXPECT_EQ(triangles(grid.indices), triangles(file.subsets[0].indices));
    ASSERT_GT(grid.clusters.size(), 4u);
    int next = 0;
    for (const ModelCluster& cluster : grid.clusters) {
        // Each cluster has to start where the one before it ended, and the last must end at
        // numIndices, so no index is left out or drawn twice.
        EXPECT_EQ(cluster.first, next);
        EXPECT_GT(cluster.count, 0);
        // first and count are measured in indices, not triangles, hence the factor 3; the 4 allows
        // up to four times the nominal share.
        EXPECT_LE(cluster.count, 3 * 4 * Model::kClusterTriangles) << "far more than a cluster's share";
        next += cluster.count;
        for (int i = cluster.first; i < cluster.first + cluster.count; ++i)
            EXPECT_LE(length(grid.vertices[grid.indices[i]].position - cluster.center), cluster.radius + 1e-3f);
    }
    EXPECT_EQ(next, grid.numIndices);
    const ModelSubset& small = model.subsets[1];
    ASSERT_EQ(small.clusters.size(), 1u);
    EXPECT_EQ(small.indices, (std::vector<unsigned int>{0, 1, 2, 2, 1, 0}));

    // A sphere at one corner: the clusters it picks and the rest add up,
    // and the subset's distance is measured to its nearest cluster.
    SphereSelection corner{Vec3(-200, 0, -200), 30, true};
    int inside = 0;
    for (const ModelCluster& cluster : grid.clusters)
        inside += corner.picks(cluster.center, cluster.radius) ? 1 : 0;
    // Both checks keep the split below meaningful: the sphere must pick some clusters and leave
    // some out.
    ASSERT_GT(inside, 0);
    ASSERT_LT(inside, static_cast<int>(grid.clusters.size()));
    const Vec3 eye(-200, 10, -200);
    // The return value is the number of clusters drawn. It must agree with picks(), and flipping
    // inside must give exactly the others, so that two draws cover the subset once.
    EXPECT_EQ(model.drawSubsetNearFirst(0, eye, &corner), inside);
    SphereSelection rest = corner;
    rest.inside = false;
    EXPECT_EQ(model.drawSubsetNearFirst(0, eye, &rest), static_cast<int>(grid.clusters.size()) - inside);
    EXPECT_EQ(model.drawSubsetNearFirst(0, eye), static_cast<int>(grid.clusters.size()));
    // The eye is 10 above the corner vertex, and the sphere of the cluster holding that vertex
    // reaches closer still. From (0, 500, 0) even a sphere around the whole grid, of radius about
    // 283, would be 217 away.
    EXPECT_LT(model.subsetDistance(0, eye), 10.0f);
    EXPECT_GT(model.subsetDistance(0, Vec3(0, 500, 0)), 200.0f);
}

TEST_F(ModelTest, ValuesUpToTheLimitLoad)
{
    dir.write("edge.qmdl", oneSubset("1e6 -1000000 0 0 0 1 999999.9 -1e6\n0 0 0 0 0 1 0 0\n1 1 0 0 0 1 0 0\n", 3,
                                     "0 1 2\n", 1));
    Model model("edge.qmdl");
    ASSERT_EQ(model.subsets.size(), 1u);
    // The limit itself is allowed, while -1000001 is refused in the malformed cases. Exact
    // comparison works because a float holds 1000000 without rounding.
    EXPECT_EQ(model.subsets[0].vertices[0].position.x, 1e6f);
    EXPECT_EQ(model.subsets[0].vertices[0].position.y, -1e6f);
    EXPECT_EQ(model.subsets[0].vertices[0].texCoord.y, -1e6f);
    EXPECT_EQ(model.max.x, 1e6f);
}

TEST_F(ModelTest, MissingFileIsFatal)
{
    EXPECT_EXIT(Model("data/meshes/nothing.qmdl"), testing::ExitedWithCode(1),
                "Model::Model\\(\\) error: object file 'data/meshes/nothing.qmdl' not found");
    // A directory carrying the right extension must get its own message instead of being reported
    // as missing or as an empty file.
    std::filesystem::create_directories("data/meshes/folder.qmdl");
    EXPECT_EXIT(Model("data/meshes/folder.qmdl"), testing::ExitedWithCode(1),
                "Model::Model\\(\\) error: object file 'data/meshes/folder.qmdl' is a directory, not a file");
}

TEST_F(ModelTest, DrawSubsetDrawsAndLeavesClientStateClean)
{
    // A triangle over the middle of the window, drawn with fixed-function white.
    dir.write("tri.qmdl", oneSubset("-0.5 -0.5 0 0 0 0 0 0\n0.5 -0.5 0 0 0 0 1 0\n0 0.5 0 0 0 0 0 1\n", 3, "0 1 2\n", 1));
    Model model("tri.qmdl");
    // With both matrices at identity the vertex coordinates are clip coordinates, so the triangle
    // spans half the window each way and leaves the corner pixel at the clear colour.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    model.drawSubset(0);
    unsigned char centre[4] = {};
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    EXPECT_EQ(centre[0], 255);
    unsigned char corner[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(corner[0], 0);

    GLint value = -1;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &value);
    // The draw leaves texture unit 2 selected, not unit 0. Code that sets a texture coordinate
    // array afterwards has to select its unit first.
    EXPECT_EQ(value, GL_TEXTURE2_ARB);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &value);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) {
        // GL_TEXTURE_COORD_ARRAY is kept per unit and glIsEnabled() answers for the selected one,
        // so each has to be selected in turn. Ending on unit 2 leaves the selection as the draw
        // left it.
        ext::glClientActiveTextureARB(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << unit;
    }
}
