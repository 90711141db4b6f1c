// Makes the demo's falling bodies, which the renderer also uses: the cube
// (edge 10), the sphere (radius 5; also the point lights' proxy, so it is
// closed and wound outwards) and the torus (outer radius 7, tube 2.5), all
// centred at their origins.
//
//   make_bodies [output directory]      (default data/meshes)
//
// The grid texture shows 4 x 4 cells per repeat; every body maps cells of
// about 2.5 units so that they look alike side by side.
#include "content/mesh.h"
#include "content/shapes.h"

#include <cmath>
#include <filesystem>
#include <string>

using namespace content;

namespace {

Mesh cube()
{
    Mesh mesh;
    box(mesh.subset("cube"), V3{-5, -5, -5}, V3{5, 5, 5}, 10);
    return mesh;
}

Mesh sphere()
{
    // Rings of latitude from pole to pole; 48 x 24 keeps the polygon within
    // 0.3 % of the radius.
    const int sides = 48, rings = 24;
    const double radius = 5;
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= rings; ++i) {
        const double a = -0.5 * kPi + kPi * i / rings;
        profile.push_back({i == 0 || i == rings ? 0.0 : radius * std::cos(a), radius * std::sin(a), true});
    }
    Mesh mesh;
    // 12 cells around the equator, 6 from pole to pole.
    lathe(mesh.subset("sphere"), V3{0, 0, 0}, profile, sides, 3, kPi * radius / 1.5);
    return mesh;
}

Mesh torus()
{
    const double ring = 4.5, tube = 2.5; // outer radius 7
    const int around = 48, across = 24;
    Mesh mesh;
    grid(mesh.subset("torus"), around, across, [&](int i, int j) {
        const double u = 2 * kPi * i / around, v = 2 * kPi * j / across;
        const V3 n{std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u)};
        const V3 p = V3{ring * std::cos(u), 0, ring * std::sin(u)} + n * tube;
        return MeshVertex{p, n, 3.0 * i / around, 1.5 * j / across};
    });
    return mesh;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "data/meshes";
    std::filesystem::create_directories(dir);
    const bool ok = cube().write(dir + "/cube.qmdl") && sphere().write(dir + "/sphere.qmdl") &&
                    torus().write(dir + "/torus.qmdl");
    return ok ? 0 : 1;
}
