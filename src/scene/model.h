#pragma once
/// @file
/// Shared mesh geometry read from ".qmdl" files: named subsets, each with its
/// own interleaved vertices, triangle indices, static vertex buffer and bounds.
#include "gl/gl.h"
#include "math/geometry.h"
#include "math/vector.h"

#include <string>
#include <utility>
#include <vector>

namespace QELEngine {

/// The interleaved vertex, also the GPU buffer layout (56 bytes): position
/// feeds gl_Vertex, texCoord gl_MultiTexCoord0, normal gl_Normal, tangent
/// gl_MultiTexCoord1 and binormal gl_MultiTexCoord2.
struct ModelVertex {
    Vec3 position; ///< offset 0
    Vec2 texCoord; ///< offset 12
    Vec3 normal;   ///< offset 20
    Vec3 tangent;  ///< offset 32
    Vec3 binormal; ///< offset 44
};
static_assert(sizeof(ModelVertex) == 56, "ModelVertex is the vertex buffer layout");

/// One GL buffer object.
struct VertexBuffer {
    GLuint glName = 0; ///< the buffer object's GL name; 0 until made
    int count = 0; ///< elements
    int stride = 56; ///< bytes from one element to the next
    GLenum componentType = GL_FLOAT; ///< of every attribute in it
    GLenum target = GL_ARRAY_BUFFER_ARB; ///< what it is bound to for drawing
    GLenum usage = GL_STATIC_DRAW_ARB;   ///< the hint it was filled with
};

/// Triangles of a subset that lie close together: indices first to
/// first + count - 1 of the subset's `indices`, inside a sphere.
struct ModelCluster {
    int first = 0; ///< into the subset's indices, a multiple of 3
    int count = 0; ///< indices, a multiple of 3
    Vec3 center;   ///< middle of the box of the cluster's positions
    float radius = 0; ///< sphere around center holding them
};

/// A named part of a model, drawn with one material: a "subset" block of the file.
struct ModelSubset {
    char name[32] = {}; ///< at most 31 characters; longer names in a file are cut
    int numVertices = 0; ///< vertices.size()
    int numIndices = 0; ///< 3 x the file's face count
    /// Positions, normals and texture coordinates from the file; normals,
    /// tangents and binormals as computeTangentSpace leaves them.
    std::vector<ModelVertex> vertices;
    /// 0-based into this subset's vertices, three per triangle. Kept in client
    /// memory: drawing reads them from here, and physics builds shapes from them.
    std::vector<unsigned int> indices;
    VertexBuffer vertexBuffer; ///< the vertices on the GPU; empty until createVertexBuffers
    ///@{
    /// Box of the positions and its middle; zero for a subset without vertices.
    Vec3 min, max, center;
    ///@}
    float radius = 0;      ///< sphere around center holding every position
    /// The subset's triangles grouped by place, in the order of `indices`
    /// (which clusterTriangles sorts by cluster): one cluster for a small
    /// subset, and none for a subset without triangles.
    std::vector<ModelCluster> clusters;
};

/// A mesh read from a ".qmdl" file: subsets with vertices, triangles, a
/// vertex buffer each and bounds. The resource cache owns the models it
/// loads; docs/content-guide.md describes the file for content makers.
///
/// File format, token by token with C formatted-input rules (any white space
/// separates tokens; integers as %i reads them, so a leading 0 is octal and
/// 0x hexadecimal):
/// @verbatim
///   header-word
///   num_subsets S
///   S times: subset NAME / num_vertices V / V lines "x y z nx ny nz u v" /
///            num_faces F / F lines "i0 i1 i2"
/// @endverbatim
/// Content that breaks the format is fatal with a message naming the file,
/// the line and what is wrong.
class Model {
public:
    /// Loads the whole model: read, tangent frames, vertex buffers, bounds.
    /// A name whose extension is not exactly "qmdl" gives an empty model
    /// without a message; a missing file is fatal.
    explicit Model(const std::string& fileName);
    /// An empty model; the load steps below fill it.
    Model() = default;

    /// The load steps in the constructor's order, public so that tools and
    /// benchmarks can run and time them one by one. read() returns false (and
    /// reads nothing) for a name whose extension is not "qmdl".
    bool read(const std::string& fileName);
    /// Reads the subsets from `text`, the content of `fileName` (named in
    /// messages), as read() does after opening the file.
    void readText(const std::string& fileName, std::string text);
    /// Smooth normals (file normals plus area-weighted face normals) and
    /// per-vertex tangents and binormals.
    void computeTangentSpace();
    /// One static vertex buffer per subset; needs the GL context.
    void createVertexBuffers();
    /// Fills the bounds of every subset and of the whole model.
    void computeBounds();
    /// Groups each subset's triangles into clusters by place (needs the
    /// bounds) and orders its indices cluster by cluster. A subset of fewer
    /// than 2 x kClusterTriangles triangles is one cluster, in file order.
    void clusterTriangles();
    static constexpr int kClusterTriangles = 256; ///< about how many triangles a cluster holds

    /// Draws subset `index` (0 <= index < subsets.size()) with the current GL
    /// state. Leaves the client active texture unit at unit 2 and all five
    /// client arrays disabled.
    void drawSubset(int index) const;
    /// Draws subset `index` as drawSubset does, its clusters nearest to
    /// `eye` (model coordinates) first: where the depth test then rejects
    /// what lies behind, the costly shading of what is hidden is skipped.
    /// With a `selection`, only the clusters it picks; returns how many
    /// clusters were drawn.
    int drawSubsetNearFirst(int index, const Vec3& eye, const SphereSelection* selection = nullptr) const;
    /// How far `eye` (model coordinates) is from the nearest of the subset's
    /// clusters: from the eye to its sphere, negative inside it.
    float subsetDistance(int index, const Vec3& eye) const;
    /// Index of the first subset named `name` exactly; 0 when there is none.
    int findSubset(const std::string& name) const;

    std::vector<ModelSubset> subsets; ///< file order
    ///@{
    /// Box of every subset's positions and its middle; zero without subsets.
    Vec3 min, max, center;
    ///@}
    float radius = 0; ///< sphere around center holding every position

private:
    void drawIndices(const ModelSubset& subset, const unsigned int* indices, int count) const;
    /// drawSubsetNearFirst's index list, kept to spare an allocation a draw.
    mutable std::vector<unsigned int> nearFirst_;
    mutable std::vector<std::pair<float, int>> order_;
};

} // namespace QELEngine
