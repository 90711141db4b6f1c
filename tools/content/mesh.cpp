/*
 * Collects triangles into named subsets and turns them into the model's text. Generators get a
 * subset by name, add vertices to it and join the returned indices; each triangle is checked for
 * area and turned to face its normals on the way in, so writing only formats what is stored.
 * Misuse ends the program through fail(), while a failed write is returned to the caller.
 */
#include "content/mesh.h"
#include "content/text_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace content {

void fail(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

unsigned MeshSubset::add(const MeshVertex& vertex)
{
    vertices.push_back(vertex);
    return static_cast<unsigned>(vertices.size() - 1);
}

void MeshSubset::triangle(unsigned a, unsigned b, unsigned c)
{
    const V3 pa = vertices[a].p, pb = vertices[b].p, pc = vertices[c].p;
    const V3 face = cross(pb - pa, pc - pa);
    const double scale = std::max(length(pb - pa), length(pc - pa));
    // The cross product's length is twice the area, so the limit grows with the square of the
    // longer edge: edges of 10 give about 1e-7. The added 1e-12 catches three coincident points,
    // where the scaled part is 0.
    if (length(face) < 1e-9 * scale * scale + 1e-12)
        fail("subset '" + name + "': triangle without area");
    const V3 normal = vertices[a].n + vertices[b].n + vertices[c].n;
    // Only the sign matters, so the summed normals need no normalizing. Swapping two corners
    // reverses the face.
    if (dot(face, normal) < 0)
        std::swap(b, c);
    triangles.push_back({a, b, c});
}

void MeshSubset::quad(unsigned a, unsigned b, unsigned c, unsigned d)
{
    triangle(a, b, c);
    triangle(a, c, d);
}

void MeshSubset::quad(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d)
{
    const unsigned id = add(d), ic = add(c), ib = add(b), ia = add(a);
    quad(ia, ib, ic, id);
}

MeshSubset& Mesh::subset(const std::string& name)
{
    for (MeshSubset& s : subsets)
        if (s.name == name)
            return s;
    if (name.size() > 31)
        fail("subset name '" + name + "' is longer than 31 characters");
    // Growing the vector can move every subset, so a reference from an earlier call must not be
    // used after a new name is added.
    subsets.push_back(MeshSubset{name, {}, {}});
    return subsets.back();
}

size_t Mesh::triangleCount() const
{
    size_t count = 0;
    for (const MeshSubset& s : subsets)
        count += s.triangles.size();
    return count;
}

namespace {

// A number with at most `decimals` decimals, without trailing zeros, and
// never "-0": short files, and the same text for the same value.
void putNumber(std::string& out, double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    char* end = text + std::strlen(text);
    // Without a decimal point the zeros are significant: "1000" would shrink to "1".
    if (std::strchr(text, '.')) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    *end = 0;
    // A value of -0.0004 at three decimals prints "-0.000" and is stripped to "-0".
    out += std::strcmp(text, "-0") == 0 ? "0" : text;
}

} // namespace

bool Mesh::write(const std::string& path) const
{
    std::string out = "qel_model\nnum_subsets " + std::to_string(subsets.size()) + "\n";
    for (const MeshSubset& s : subsets) {
        out += "subset " + s.name + "\nnum_vertices " + std::to_string(s.vertices.size()) + "\n";
        for (const MeshVertex& v : s.vertices) {
            const double coords[8] = {v.p.x, v.p.y, v.p.z, v.n.x * 1000, v.n.y * 1000, v.n.z * 1000, v.u, v.v};
            for (int i = 0; i < 8; ++i) {
                putNumber(out, coords[i], i < 3 ? 3 : i < 6 ? 0 : 4);
                out += i == 7 ? '\n' : ' ';
            }
        }
        out += "num_faces " + std::to_string(s.triangles.size()) + "\n";
        for (const auto& t : s.triangles)
            out += std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + "\n";
    }
    return writeTextFile(path, out);
}

} // namespace content
