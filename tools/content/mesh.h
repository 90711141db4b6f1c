#pragma once
// Meshes built in code and written as ".qmdl" files, for the content tools.
//
// Every vertex carries its exact surface normal. The file stores it scaled
// by 1000: the loader adds the area-weighted normals of the triangles that
// share a vertex to the file's normal, so a large file normal keeps that sum
// from bending normals at texture seams and split edges, where the same
// position has several vertices.
#include "content/vec.h"

#include <array>
#include <string>
#include <vector>

namespace content {

struct MeshVertex {
    V3 p;
    V3 n; // unit length, pointing out of the solid
    double u = 0, v = 0;
};

struct MeshSubset {
    std::string name; // at most 31 characters
    std::vector<MeshVertex> vertices;
    std::vector<std::array<unsigned, 3>> triangles;

    unsigned add(const MeshVertex& vertex);
    unsigned add(const V3& p, const V3& n, double u, double v) { return add(MeshVertex{p, n, u, v}); }
    // A triangle wound counter-clockwise seen from the side its vertex
    // normals point to (reordered when given the other way). A triangle of
    // no area is a bug in the generator and ends the program.
    void triangle(unsigned a, unsigned b, unsigned c);
    // Two triangles over a, b, c, d in order around the quad.
    void quad(unsigned a, unsigned b, unsigned c, unsigned d);
    // The same over four new vertices, added in a fixed order: d, c, b,
    // then a, the order the committed meshes were made in. Adding them in
    // the arguments of quad() instead would leave the order, and so the
    // file, to the compiler.
    void quad(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d);
};

class Mesh {
public:
    // The subset named `name`, made at the end of the list when it is new.
    MeshSubset& subset(const std::string& name);
    size_t triangleCount() const;
    // Writes the ".qmdl" text; false (with a message) when the file cannot
    // be written.
    bool write(const std::string& path) const;

    std::vector<MeshSubset> subsets;
};

// Ends the program with a message: the generators only meet this through
// their own bugs.
[[noreturn]] void fail(const std::string& message);

} // namespace content
