/*
 * Turns the text of a ".qmdl" file into subsets of vertices and indices, prepares them for
 * drawing, and draws them whole or cluster by cluster from near to far. The constructor runs the
 * steps in a fixed order: the tangent step rewrites the vertices before they are copied into GL
 * buffers, and the bounds must exist before the clustering lays its grid over them. Clustering may
 * come after the upload because it reorders the indices, which stay in client memory, and leaves
 * the vertices alone. The draw methods and the distance query then work on that prepared data.
 */
#include "scene/model.h"

#include "core/file.h"
#include "core/log.h"
#include "core/text.h"
#include "math/geometry.h"
#include "scene/model_limits.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace QELEngine {

namespace {

// Reads the whole file into memory and walks it with the rules of C's
// formatted input. Everything it reports is fatal and names the file and
// the line, so bad content never turns into out-of-range reads later.
class ModelReader {
public:
    // Keeps a reference to the file name, so the caller's string must outlive the reader. The text
    // is moved in, and the cursor and end pointers are taken from the member copy.
    ModelReader(const std::string& fileName, std::string text)
        : fileName_(fileName), text_(std::move(text)), p_(text_.c_str()), end_(text_.c_str() + text_.size())
    {
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        // The line is worked out here by counting the newlines before the cursor, so parsing
        // carries no line counter. This is why the readers skip white space before they report,
        // and why real() moves the cursor only after its value is accepted.
        const int line = 1 + static_cast<int>(std::count(text_.c_str(), p_, '\n'));
        fatalError("Model::Model() error: object file '" + fileName_ + "' line " + intToString(line) + ": " + what);
    }

    // "%s": a run of non-blank characters. Only the first `keep` are kept;
    // the rest of the word is skipped, so no length can overflow anything.
    std::string word(size_t keep, const std::string& what)
    {
        // White space is skipped first, so a file that ends in blanks is reported as ending early
        // instead of yielding an empty word.
        skipSpace();
        if (p_ == end_)
            fail("file ends early: expected " + what);
        const char* start = p_;
        while (p_ < end_ && !std::isspace(static_cast<unsigned char>(*p_)))
            ++p_;
        // With `keep` 0 the word is still consumed and an empty string comes back, which is how a
        // word is skipped.
        return std::string(start, std::min(keep, static_cast<size_t>(p_ - start)));
    }

    // A literal keyword, after any white space.
    void keyword(const char* keyword)
    {
        skipSpace();
        const size_t length = std::strlen(keyword);
        // The remaining length is tested before the comparison, so memcmp stays inside the text.
        // The match is by prefix: no blank is required after the keyword.
        if (static_cast<size_t>(end_ - p_) < length || std::memcmp(p_, keyword, length) != 0)
            fail(p_ == end_ ? std::string("file ends early: expected '") + keyword + "'"
                            : std::string("expected '") + keyword + "'");
        p_ += length;
    }

    // "%i": decimal, octal with a leading 0, hexadecimal with 0x. `what`
    // describes the value for a message; it is only called on failure, so
    // the hot loops build no strings.
    template <typename Describe>
    long long integer(Describe what)
    {
        skipSpace();
        if (p_ == end_)
            fail("file ends early: expected " + what());
        char* after = nullptr;
        // A number too large for long long comes back as the nearest limit of the type, which the
        // range checks in count() and readText() then refuse.
        const long long value = std::strtoll(p_, &after, 0);
        if (after == p_)
            fail("expected an integer for " + what());
        p_ = after;
        return value;
    }

    // "%f", refused when not finite or beyond kMaxModelValue: such a value
    // loads, and then the bounds, the tangents and the physics turn it into
    // bodies that vanish from the scene.
    template <typename Describe>
    float real(Describe what)
    {
        skipSpace();
        if (p_ == end_)
            fail("file ends early: expected " + what());
        char* after = nullptr;
        const float value = std::strtof(p_, &after);
        if (after == p_)
            fail("expected a number for " + what());
        // strtof accepts "nan" and "inf" as words and gives infinity for something like 1e39, so
        // the test is on the value and not on the spelling.
        if (!std::isfinite(value) || std::fabs(value) > kMaxModelValue) {
            const std::string text = quoteForMessage(std::string(p_, static_cast<size_t>(after - p_)));
            fail(what() + ": " + text +
                 (std::isfinite(value) ? " is beyond 1e6 either way, the largest number a model may hold"
                                       : " is not a finite number"));
        }
        p_ = after;
        return value;
    }

    // A count read after `keyword`, refused when negative or larger than the
    // rest of the file could hold at `minBytes` bytes per element.
    int count(const char* keywordText, long long minBytes)
    {
        keyword(keywordText);
        const long long value = integer([keywordText] { return std::string("'") + keywordText + "'"; });
        if (value < 0)
            fail(std::string(keywordText) + " " + std::to_string(value) + " is negative");
        // Checked before the caller allocates, so a wrong count cannot ask for far more memory
        // than the file's size justifies. With 60 bytes left and 6 per face, room is 60 / 6 + 1 =
        // 11; the extra one is slack for the rounding down.
        const long long room = (end_ - p_) / minBytes + 1;
        // The INT_MAX / 3 limit lets readText() multiply a face count by three and stay within
        // int.
        if (value > room || value > INT_MAX / 3)
            fail(std::string(keywordText) + " " + std::to_string(value) + " is more than the file can hold");
        return static_cast<int>(value);
    }

private:
    void skipSpace()
    {
        while (p_ < end_ && std::isspace(static_cast<unsigned char>(*p_)))
            ++p_;
    }

    const std::string& fileName_;
    // Must stay declared before the two pointers: members are initialised in declaration order,
    // and both pointers are taken from this string.
    const std::string text_; // NUL-terminated, which strtoll and strtof rely on
    const char* p_;
    const char* end_;
};

std::string readWholeFile(FILE* file)
{
    std::string text;
    struct stat info;
    // The size is just a hint for the reservation. The loop below reads until fread returns
    // nothing, so a size of zero or a failed fstat costs speed, not content.
    if (fstat(fileno(file), &info) == 0 && info.st_size > 0)
        text.reserve(static_cast<size_t>(info.st_size)); // one allocation, no regrowth copies
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

} // namespace

Model::Model(const std::string& fileName)
{
    // A name with another extension leaves the model without subsets, and the later steps are
    // skipped.
    if (!read(fileName))
        return;
    computeTangentSpace();
    createVertexBuffers();
    computeBounds();
    clusterTriangles();
}

// False means the extension is not "qmdl". A file that cannot be opened or parsed ends in
// fatalError instead of a return value.
bool Model::read(const std::string& fileName)
{
    if (getExtension(fileName) != "qmdl")
        return false;
    std::string text;
    {
        const FilePtr file(openForReading(fileName, "r"));
        if (!file)
            fatalError("Model::Model() error: object file '" + fileName + "' " + whyUnreadable(fileName));
        text = readWholeFile(file.get());
    }
    readText(fileName, std::move(text));
    return true;
}

void Model::readText(const std::string& fileName, std::string text)
{
    ModelReader in(fileName, std::move(text));
    // The header word must be present, but its content is dropped unexamined.
    in.word(0, "a header word");
    // Smallest encodings: a subset block "subset a num_vertices 0 num_faces 0"
    // and more, a vertex line of eight one-digit numbers, a face of three.
    const int numSubsets = in.count("num_subsets", 32);
    subsets.reserve(numSubsets);
    for (int s = 0; s < numSubsets; ++s) {
        subsets.emplace_back();
        ModelSubset& subset = subsets.back();
        in.keyword("subset");
        // One byte is held back for the terminating NUL that the memcpy below copies along. A
        // longer name is cut to fit, and messages then show the cut form.
        const std::string name = in.word(sizeof subset.name - 1, "a subset name");
        std::memcpy(subset.name, name.c_str(), name.size() + 1);
        const std::string where = "subset '" + name + "'";

        subset.numVertices = in.count("num_vertices", 16);
        subset.vertices.resize(subset.numVertices);
        for (int v = 0; v < subset.numVertices; ++v) {
            ModelVertex& vertex = subset.vertices[v];
            auto what = [&] { return "vertex " + intToString(v) + " of " + where; };
            vertex.position.x = in.real(what);
            vertex.position.y = in.real(what);
            vertex.position.z = in.real(what);
            vertex.normal.x = in.real(what);
            vertex.normal.y = in.real(what);
            vertex.normal.z = in.real(what);
            vertex.texCoord.x = in.real(what);
            vertex.texCoord.y = in.real(what);
        }

        const int numFaces = in.count("num_faces", 6);
        subset.numIndices = 3 * numFaces;
        subset.indices.resize(subset.numIndices);
        for (int i = 0; i < subset.numIndices; ++i) {
            const long long index = in.integer([&] { return "face " + intToString(i / 3) + " of " + where; });
            // Compared as long long, before the narrowing to unsigned int, so a negative or huge
            // index cannot wrap into range. A subset with no vertices therefore accepts no faces.
            // The later loops index the vertices without checking and rely on this test.
            if (index < 0 || index >= subset.numVertices)
                in.fail("face " + intToString(i / 3) + " of " + where + ": index " + std::to_string(index) +
                        " is not below num_vertices " + intToString(subset.numVertices));
            subset.indices[i] = static_cast<unsigned int>(index);
        }
    }
}

// Works in two rounds per subset: the normals are summed and normalised first, because the tangent
// basis of a corner takes its vertex's finished normal. Vertices shared by several triangles
// collect a contribution from each of them.
void Model::computeTangentSpace()
{
    for (ModelSubset& subset : subsets) {
        std::vector<ModelVertex>& v = subset.vertices;
        const std::vector<unsigned int>& idx = subset.indices;
        // Face normals are not normalised: their length, twice the area,
        // weights them. The sums start from the file's normals.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const Vec3& p0 = v[idx[t]].position;
            // For corners (0,0,0), (2,0,0) and (0,2,0) the cross product is (0,0,4), twice the
            // area of 2. Large faces thus outweigh small ones, and also the normal read from the
            // file.
            const Vec3 n = cross(v[idx[t + 1]].position - p0, v[idx[t + 2]].position - p0);
            for (int k = 0; k < 3; ++k)
                v[idx[t + k]].normal = v[idx[t + k]].normal + n;
        }
        for (ModelVertex& vertex : v)
            vertex.normal = normalize(vertex.normal);

        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            for (int corner = 0; corner < 3; ++corner) {
                ModelVertex& a = v[idx[t + corner]];
                // The other two corners are taken cyclically, so corner 1 uses 1, 2, 0. The
                // winding stays the same whichever corner comes first.
                const ModelVertex& b = v[idx[t + (corner + 1) % 3]];
                const ModelVertex& c = v[idx[t + (corner + 2) % 3]];
                const TangentBasis basis = computeTangentBasis(a.position, b.position, c.position, a.normal,
                                                               a.texCoord, b.texCoord, c.texCoord);
                a.tangent = a.tangent + basis.tangent;
                a.binormal = a.binormal + basis.binormal;
            }
        }
        for (ModelVertex& vertex : v) {
            vertex.tangent = normalize(vertex.tangent);
            vertex.binormal = normalize(vertex.binormal);
        }
    }
}

// Needs a current GL context. The buffer receives a copy, so a later change to `vertices` does not
// show in drawing until it is uploaded again.
void Model::createVertexBuffers()
{
    for (ModelSubset& subset : subsets) {
        VertexBuffer& vb = subset.vertexBuffer;
        vb.count = subset.numVertices;
        vb.stride = sizeof(ModelVertex);
        vb.componentType = GL_FLOAT;
        vb.target = GL_ARRAY_BUFFER_ARB;
        vb.usage = GL_STATIC_DRAW_ARB;
        ext::glGenBuffersARB(1, &vb.glName);
        ext::glBindBufferARB(vb.target, vb.glName);
        ext::glBufferDataARB(vb.target, static_cast<GLsizeiptrARB>(vb.stride) * vb.count, subset.vertices.data(),
                             vb.usage);
        // With no buffer bound, vertex pointers set elsewhere are again read as client memory and
        // not as offsets into this buffer.
        ext::glBindBufferARB(vb.target, 0);
    }
}

void Model::computeBounds()
{
    for (ModelSubset& subset : subsets) {
        // An empty subset keeps zero bounds.
        if (subset.vertices.empty())
            continue;
        subset.min = subset.max = subset.vertices[0].position;
        for (const ModelVertex& vertex : subset.vertices) {
            const Vec3& p = vertex.position;
            subset.min = {std::min(subset.min.x, p.x), std::min(subset.min.y, p.y), std::min(subset.min.z, p.z)};
            subset.max = {std::max(subset.max.x, p.x), std::max(subset.max.y, p.y), std::max(subset.max.z, p.z)};
        }
        subset.center = (subset.min + subset.max) * 0.5f;
        // Measured to the farthest vertex, which can be tighter than the box's half diagonal: for
        // points at 1 and -1 on the x and y axes it gives 1, not 1.41.
        subset.radius = 0;
        for (const ModelVertex& vertex : subset.vertices)
            subset.radius = std::max(subset.radius, length(vertex.position - subset.center));
    }

    if (subsets.empty())
        return;
    min = subsets[0].min;
    max = subsets[0].max;
    for (const ModelSubset& subset : subsets) {
        min = {std::min(min.x, subset.min.x), std::min(min.y, subset.min.y), std::min(min.z, subset.min.z)};
        max = {std::max(max.x, subset.max.x), std::max(max.y, subset.max.y), std::max(max.z, subset.max.z)};
    }
    center = (min + max) * 0.5f;
    // Measured afresh from the vertices, since the model's center generally differs from the
    // subsets' centers and their radii cannot be reused.
    radius = 0;
    for (const ModelSubset& subset : subsets)
        for (const ModelVertex& vertex : subset.vertices)
            radius = std::max(radius, length(vertex.position - center));
}

// Sorts the triangles by the grid cell their middle falls in, then makes one cluster of each run
// with the same cell. Afterwards a cluster is a contiguous range of `indices`, which
// drawSubsetNearFirst() copies in one piece. Rewriting the indices later would invalidate the
// clusters.
void Model::clusterTriangles()
{
    for (ModelSubset& subset : subsets) {
        subset.clusters.clear();
        const int triangles = subset.numIndices / 3;
        if (triangles == 0)
            continue;
        // A grid over the subset's box with about one cell for every
        // kClusterTriangles triangles, cubic cells along its longest side.
        const Vec3 extent = subset.max - subset.min;
        const float longest = std::max(extent.x, std::max(extent.y, extent.z));
        // Twenty times kClusterTriangles gives a cube root of about 2.7, so 3 cells along the
        // longest side. Small subsets, and those whose vertices all coincide, get a single cell.
        const int perSide =
            triangles < 2 * kClusterTriangles || longest <= 0
                ? 1
                : std::max(1, static_cast<int>(std::ceil(std::cbrt(double(triangles) / kClusterTriangles))));
        const float cell = longest > 0 ? longest / perSide : 1;
        // With extents 10, 4 and 0 and three cells per side, a cell is 3.33 wide and the grid 3 by
        // 2 by 1. The lower clamp gives a flat axis its one cell; the upper one absorbs rounding
        // in the division.
        auto cells = [&](float e) { return std::max(1, std::min(perSide, static_cast<int>(std::ceil(e / cell)))); };
        const int nx = cells(extent.x), ny = cells(extent.y), nz = cells(extent.z);
        auto cellOf = [&](int t) {
            const Vec3& a = subset.vertices[subset.indices[3 * t]].position;
            const Vec3& b = subset.vertices[subset.indices[3 * t + 1]].position;
            const Vec3& c = subset.vertices[subset.indices[3 * t + 2]].position;
            const Vec3 middle = (a + b + c) * (1.0f / 3) - subset.min;
            // A middle lying on the far side of the box would land one past the last cell, so it
            // is clamped back into it.
            auto along = [&](float v, int n) { return std::max(0, std::min(n - 1, static_cast<int>(v / cell))); };
            // Numbers the cells with x fastest, then y, then z: in a 3 by 2 by 1 grid, cell x 2, y
            // 1, z 0 is (0 * 2 + 1) * 3 + 2 = 5.
            return (along(middle.z, nz) * ny + along(middle.y, ny)) * nx + along(middle.x, nx);
        };
        // Stable: a subset of one cell keeps the file's order.
        std::vector<std::pair<int, int>> byCell(triangles);
        for (int t = 0; t < triangles; ++t)
            byCell[t] = {cellOf(t), t};
        std::stable_sort(byCell.begin(), byCell.end(),
                         [](const std::pair<int, int>& l, const std::pair<int, int>& r) { return l.first < r.first; });
        std::vector<unsigned int> sorted(subset.indices.size());
        for (int i = 0; i < triangles; ++i)
            for (int k = 0; k < 3; ++k)
                sorted[3 * i + k] = subset.indices[3 * byCell[i].second + k];
        subset.indices.swap(sorted);
        for (int i = 0; i < triangles;) {
            int end = i;
            // The box is built from the triangles' own corners, not from the cell, because a
            // triangle sorted by its middle can reach into neighbouring cells.
            Vec3 low = subset.vertices[subset.indices[3 * i]].position, high = low;
            while (end < triangles && byCell[end].first == byCell[i].first) {
                for (int k = 0; k < 3; ++k) {
                    const Vec3& p = subset.vertices[subset.indices[3 * end + k]].position;
                    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                }
                ++end;
            }
            ModelCluster cluster;
            // Both values count indices, not triangles: triangles 5 to 8 give first 15 and count
            // 12.
            cluster.first = 3 * i;
            cluster.count = 3 * (end - i);
            cluster.center = (low + high) * 0.5f;
            for (int t = cluster.first; t < cluster.first + cluster.count; ++t)
                cluster.radius =
                    std::max(cluster.radius, length(subset.vertices[subset.indices[t]].position - cluster.center));
            subset.clusters.push_back(cluster);
            i = end;
        }
    }
}

// Distance from `eye`, in the model's own space, to the nearest cluster sphere. Spheres at
// distances 10 and 8 with radii 3 and 2 give 7 and 6, so the result is 6. It is negative when the
// eye is inside a sphere, and no triangle of the subset is nearer than the result.
float Model::subsetDistance(int index, const Vec3& eye) const
{
    const ModelSubset& subset = subsets[index];
    if (subset.clusters.empty())
        return length(eye - subset.center) - subset.radius;
    float nearest = length(eye - subset.clusters[0].center) - subset.clusters[0].radius;
    for (const ModelCluster& cluster : subset.clusters)
        nearest = std::min(nearest, length(eye - cluster.center) - cluster.radius);
    return nearest;
}

// Draws the picked clusters, or the whole set without a selection, nearest sphere surface first,
// and returns how many clusters were drawn. The order is by cluster; triangles within one keep
// their stored order. It fills scratch members although it is const, so two threads must not call
// it on the same model at once.
int Model::drawSubsetNearFirst(int index, const Vec3& eye, const SphereSelection* selection) const
{
    const ModelSubset& subset = subsets[index];
    // With at most one cluster and nothing to filter there is no order to establish, so the stored
    // indices are drawn without a copy.
    if (subset.clusters.size() <= 1 && !selection) {
        drawSubset(index);
        return static_cast<int>(subset.clusters.size());
    }
    order_.clear();
    for (size_t c = 0; c < subset.clusters.size(); ++c) {
        const ModelCluster& cluster = subset.clusters[c];
        if (!selection || selection->picks(cluster.center, cluster.radius))
            order_.emplace_back(length(eye - cluster.center) - cluster.radius, static_cast<int>(c));
    }
    if (order_.empty())
        return 0;
    // Pairs compare by distance and then by cluster number, so equal distances give the same order
    // from call to call.
    std::sort(order_.begin(), order_.end());
    // Sized for the full subset, the upper limit of what the picked clusters can fill. The count
    // drawn comes from `out`, so leftovers from an earlier call past that point are not used.
    nearFirst_.resize(subset.indices.size());
    unsigned int* out = nearFirst_.data();
    for (const std::pair<float, int>& entry : order_) {
        const ModelCluster& cluster = subset.clusters[entry.second];
        std::copy_n(subset.indices.data() + cluster.first, cluster.count, out);
        out += cluster.count;
    }
    drawIndices(subset, nearFirst_.data(), static_cast<int>(out - nearFirst_.data()));
    return static_cast<int>(order_.size());
}

void Model::drawSubset(int index) const
{
    const ModelSubset& subset = subsets[index];
    drawIndices(subset, subset.indices.data(), subset.numIndices);
}

// The byte offsets must match the layout of ModelVertex: position at 0, texture coordinates at 12,
// normal at 20, and two further three-float vectors at 32 and 44, sent as texture coordinates of
// units 1 and 2. Reordering or inserting members there means changing them here.
void Model::drawIndices(const ModelSubset& subset, const unsigned int* indices, int count) const
{
    const VertexBuffer& vb = subset.vertexBuffer;
    auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };

    // Must precede the pointer calls: each takes the buffer bound at that moment, and its last
    // argument then counts bytes into that buffer.
    ext::glBindBufferARB(vb.target, vb.glName);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, vb.componentType, vb.stride, offset(12));
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(vb.componentType, vb.stride, offset(20));
    ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, vb.componentType, vb.stride, offset(32));
    ext::glClientActiveTextureARB(GL_TEXTURE2_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, vb.componentType, vb.stride, offset(44));
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, vb.componentType, vb.stride, offset(0));
    // Indices come from client memory: no element buffer is bound.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
    ext::glBindBufferARB(vb.target, 0);

    // Texture coordinate arrays are enabled per unit, so each is switched off with its own unit
    // selected. An array left on would be read by the next draw from elsewhere.
    glDisableClientState(GL_VERTEX_ARRAY);
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    ext::glClientActiveTextureARB(GL_TEXTURE2_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Returns the first subset with that name, or 0 when none matches, which is also the first
// subset's index. Names are compared as stored, after the cut made on loading.
int Model::findSubset(const std::string& name) const
{
    for (size_t i = 0; i < subsets.size(); ++i)
        if (name == subsets[i].name)
            return static_cast<int>(i);
    return 0;
}

} // namespace QELEngine
